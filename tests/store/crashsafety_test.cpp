// A child process commits changes in a loop and is killed with SIGKILL at
// a random moment, again and again: after each kill the project opens as
// the program opens it (with its log, every message acknowledged), passes
// SQLite's integrity check and holds every change whose commit had
// returned true.
//
// The child is this test program itself, started on the disabled test
// below. Before each change it writes "BEGIN <n> <kind> <key>" to its
// standard output, after a successful commit "DONE <n> <key> <value>", so
// the parent knows every change that must have reached the file and the one
// change that may or may not have.

#include "projectfixture.h"

#include "common/childreport.h"
#include "common/eventwait.h"
#include "common/scriptedmessages.h"
#include "common/stringtable.h"
#include "common/testutil.h"
#include "document/codingrecord.h"
#include "document/documentedits.h"
#include "document/kordoc.h"
#include "document/storeaccess.h"
#include "document/upgradesteps.h"
#include "document/codings.h"
#include "exchange/tableimports.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "retrieval/lexicalengine.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using projecttest::Project;

namespace {

constexpr char kFileVariable[] = "KORVAN_CRASH_FILE";
constexpr char kSeedVariable[] = "KORVAN_CRASH_SEED";
constexpr char kSetupKey[] = "crash counter";

enum Kind { AddOne = 0, AddThree = 1, Change = 2, Delete = 3, SetCounter = 4 };

/// The codings in the file and the setup counter, as the parent expects them.
struct Expected {
    QMap<qint32, qint32> startByKey;  // coding key -> StartChar
    qint32 counter = 0;
};

Expected ReadState(Project& p)
{
    Expected state;
    QList<qint32> keys;
    p.db.GetAllKeys(ObjectKind::Codings, keys);
    for (qint32 key : keys)
        state.startByKey.insert(key, p.db.GetIntValue(ObjectKind::Codings, key, 5));
    QString counter;
    p.engine.GetSetupValue(QLatin1String(kSetupKey), counter);
    state.counter = counter.toInt();
    return state;
}

/// Opens a copy of the project, with its log as the kill left it, through
/// the document as the program opens a project; the texts shown when that
/// fails. The copy keeps the original as the child left it for the checks
/// that follow.
QString OpenThroughDocument(const QString& path, const QString& copy)
{
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-wal"));
    const QString log = path + QStringLiteral("-wal");
    if (!QFile::copy(path, copy) || (QFile::exists(log) && !QFile::copy(log, copy + QStringLiteral("-wal"))))
        return QStringLiteral("cannot copy %1").arg(path);
    testutil::ScriptedMessages messages;
    CKorDoc doc;
    std::unique_ptr<ProjectDataEngine> engine = doc.OpenProjectFile(copy, QStringLiteral("MAIN"));
    const bool opened = engine && doc.OpenProject(std::move(engine), false);
    doc.CloseDatabase();
    if (opened)
        return {};
    return messages.texts.isEmpty() ? QStringLiteral("refused without a message")
                                    : messages.texts.join(QLatin1Char('\n'));
}

}  // namespace

// Run only as the child of the test below.
TEST(CrashSafety, DISABLED_ChildCommitsUntilKilled)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    ASSERT_FALSE(path.isEmpty());
    QRandomGenerator random(qEnvironmentVariableIntValue(kSeedVariable));
    Project p;
    ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
    // Kept here rather than read back, so the loop spends its time committing.
    QList<qint32> keys = ReadState(p).startByKey.keys();
    for (qint32 n = 1;; ++n) {
        const int kind = keys.isEmpty() ? AddOne : int(random.bounded(5));
        const qint32 existing = keys.isEmpty() ? 0 : keys.first();
        Report("BEGIN %d %d %d", n, kind, kind == Change || kind == Delete ? existing : 0);
        switch (kind) {
        case AddOne:
        case AddThree: {
            StoreTransaction transaction(&p.db);
            qint32 key = 0;
            bool ok = transaction.IsActive();
            for (int i = 0; ok && i < (kind == AddOne ? 1 : 3); ++i) {
                key = storetest::AddObject(p.db, ObjectKind::Codings, -1,
                                           {{5, QString::number(n)}, {10, QStringLiteral("crash %1").arg(n)}});
                ok = key != 0;
                keys.append(key);
            }
            ASSERT_TRUE(ok && transaction.Commit());
            Report("DONE %d %d %d", n, key, n);  // the last key; the others are the two below it
            break;
        }
        case Change: {
            RowBuffer row;
            ASSERT_TRUE(p.db.ReadRow(ObjectKind::Codings, existing, row, false));
            ASSERT_TRUE(row.SetFieldText(5, QString::number(n)));
            Report("DONE %d %d %d", n, existing, n);
            break;
        }
        case Delete: {
            QList<ObjectRef> removed, changed;
            ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Codings, existing, removed, changed));
            keys.removeFirst();
            Report("DONE %d %d 0", n, existing);
            break;
        }
        default:
            ASSERT_TRUE(p.engine.SetSetupValue(QLatin1String(kSetupKey), QString::number(n)));
            Report("DONE %d 0 %d", n, n);
            break;
        }
    }
}

TEST(CrashSafety, EveryCommittedChangeSurvivesAKill)
{
    constexpr int kRounds = 30;
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("crash.kv4"));
    const QString copy = dir.file(QStringLiteral("opened by the program.kv4"));
    // The document's messages come from the language table.
    const testutil::OpenStringTable strings;
    Expected expected;
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
    }
    QRandomGenerator random(20260822);
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        StartChildTest(child, QStringLiteral("CrashSafety.DISABLED_ChildCommitsUntilKilled"),
                       {{kFileVariable, path}, {kSeedVariable, QString::number(random.generate() & 0x7FFFFFFF)}});
        ASSERT_TRUE(child.waitForStarted());
        // Killed after a random number of commits: usually in the middle
        // of the next one.
        const int commits = 1 + int(random.bounded(60));
        QByteArray output;
        while (output.count("DONE") < commits && child.state() == QProcess::Running) {
            child.waitForReadyRead(testutil::kEventWaitMs);
            output += child.readAllStandardOutput();
        }
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        output += child.readAllStandardOutput();

        // Replay what the child reported; the change it began last without
        // reporting it may or may not be in the file.
        qint32 pendingKind = -1;
        qint32 pendingKey = 0;
        qint32 pendingN = 0;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4 && words[0] == "BEGIN") {
                pendingN = words[1].toInt();
                pendingKind = words[2].toInt();
                pendingKey = words[3].toInt();
            } else if (words.size() == 4 && words[0] == "DONE") {
                const qint32 key = words[2].toInt();
                const qint32 value = words[3].toInt();
                switch (pendingKind) {
                case AddThree:
                    expected.startByKey.insert(key - 2, value);
                    expected.startByKey.insert(key - 1, value);
                    [[fallthrough]];
                case AddOne:
                case Change: expected.startByKey.insert(key, value); break;
                case Delete: expected.startByKey.remove(key); break;
                default: expected.counter = value; break;
                }
                pendingKind = -1;
            }
        }

        const QString refusal = OpenThroughDocument(path, copy);
        ASSERT_TRUE(refusal.isEmpty()) << "round " << round << ": " << refusal.toStdString();
        const QList<QVariantList> check = projecttest::QueryFile(path, QStringLiteral("PRAGMA integrity_check;"));
        ASSERT_EQ(check, (QList<QVariantList>{{QStringLiteral("ok")}})) << "round " << round;
        Project p;
        ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
        const Expected actual = ReadState(p);
        const qint32 known = expected.startByKey.isEmpty() ? 0 : expected.startByKey.lastKey();
        for (auto it = expected.startByKey.cbegin(); it != expected.startByKey.cend(); ++it) {
            if (pendingKind == Delete && it.key() == pendingKey && !actual.startByKey.contains(it.key()))
                continue;
            const qint32 value = actual.startByKey.value(it.key(), -1);
            EXPECT_TRUE(value == it.value() || (pendingKind == Change && it.key() == pendingKey && value == pendingN))
                << "round " << round << ": coding " << it.key() << " holds " << value << ", not " << it.value();
        }
        for (auto it = actual.startByKey.cbegin(); it != actual.startByKey.cend(); ++it) {
            const bool fromPendingAdd =
                (pendingKind == AddOne || pendingKind == AddThree) && it.key() > known && it.value() == pendingN;
            EXPECT_TRUE(expected.startByKey.contains(it.key()) || fromPendingAdd)
                << "round " << round << ": coding " << it.key() << " was never committed";
        }
        EXPECT_TRUE(actual.counter == expected.counter || (pendingKind == SetCounter && actual.counter == pendingN))
            << "round " << round;
        if (HasFailure())
            return;
        expected = actual;  // the next child goes on from the file as it is
    }
}

// ---------------------------------------------------------------------------
// Routes that make codings in one batch. A child opens the project through
// the document as the program does, runs one route, prints the codings the
// document then holds (what the windows show) and kills itself: reopened
// through the document, the project holds exactly those. A converted
// project keeps its one-time repairs in memory after the open and writes
// them in slices; the route also runs while they are still kept, and after
// a first slice has left their transaction open.

namespace {

constexpr char kRouteVariable[] = "KORVAN_CRASH_ROUTE";
constexpr char kRepairsVariable[] = "KORVAN_CRASH_REPAIRS";
// Paragraphs of the fixture's document, each "<n> some work here"; every
// paragraph has two codings of the source code, so that the repairs of a
// converted project keep far more writes than one slice takes.
constexpr int kParagraphs = 100;
constexpr int kSelectedCodings = 20;
constexpr char kSourceCode[] = "Source";
constexpr char kTargetCode[] = "Target";
// A setting a window stores; kept in the file like a coding.
constexpr char kSettingKey[] = "crash test setting";

enum class Repairs { None, Held, SliceOpen };

QStringList FixtureParagraphs()
{
    QStringList paragraphs;
    for (int i = 0; i < kParagraphs; ++i)
        paragraphs.append(QStringLiteral("%1 some work here").arg(i, 3, 10, QLatin1Char('0')));
    return paragraphs;
}

QByteArray FixtureRtf()
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " +
           FixtureParagraphs().join(QStringLiteral("\\par ")).toLatin1() + "}";
}

qint32 FindCode(CKorDoc& doc, const QString& name)
{
    TopicDatabase& db = StoreAccess::Writable(doc);
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Codes, keys);
    for (const qint32 key : std::as_const(keys)) {
        RowBuffer row;
        FieldValue value;
        if (db.ReadRow(ObjectKind::Codes, key, row, false) && row.GetFieldValue(CodeField::Name, value) &&
            value.ToStorageText() == name)
            return key;
    }
    return 0;
}

/// The codings the document holds, one line each: key, code, extent.
QStringList CodingLines(const CKorDoc& doc)
{
    const TopicDatabase& db = doc.GetDatabase();
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Codings, keys);
    std::sort(keys.begin(), keys.end());
    QStringList lines;
    for (const qint32 key : std::as_const(keys)) {
        lines.append(QStringLiteral("%1 %2 %3-%4")
                         .arg(key)
                         .arg(db.GetIntValue(ObjectKind::Codings, key, CodingField::Code))
                         .arg(db.GetIntValue(ObjectKind::Codings, key, CodingField::StartChar))
                         .arg(db.GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar)));
    }
    return lines;
}

/// The project every route starts from: one document, a source code with
/// two codings in every paragraph and an empty target code.
void MakeRouteProject(const QString& path)
{
    {
        CKorDoc doc;
        std::unique_ptr<ProjectDataEngine> engine = doc.CreateProjectFile(path, QStringLiteral("MAIN"));
        ASSERT_TRUE(engine && doc.OpenProject(std::move(engine), false));
        const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
        const qint32 document = doc.NewDocument(group, QStringLiteral("D"), FixtureRtf(), QString());
        CodeRecord code;
        code.name = QLatin1String(kSourceCode);
        const qint32 source = doc.NewCode(code);
        code.name = QLatin1String(kTargetCode);
        ASSERT_NE(doc.NewCode(code), 0);
        QList<CodingRecord> records;
        qint32 start = 0;
        for (const QString& paragraph : FixtureParagraphs()) {
            for (const auto& [from, to] : {std::pair{0, 3}, std::pair{9, 13}}) {
                CodingRecord record;
                record.TextID = document;
                record.StartChar = start + from;
                record.FinishChar = start + to;
                // Wrong on purpose below the first paragraph: a repair of
                // a converted project mends it.
                record.StartPara = record.FinishPara = 1;
                record.Text = "{\\rtf1 segment}";
                records.append(record);
            }
            start += qint32(paragraph.size()) + 1;
        }
        ASSERT_EQ(doc.GetCodings().CodeSegments(records, source, 0).made, 2 * kParagraphs);
        doc.CloseDatabase();
    }
}

/// Columns of a table import: none asked for.
class NoColumns : public IImportColumnsChooser {
public:
    bool ChooseColumns(const TopicDatabase&, qint32, QList<ImportColumn>&) override { return true; }
};

/// The batch routes, by name: each runs the document-level operation its
/// command calls and answers how many codings it made.
const std::map<std::string, std::function<qint32(CKorDoc&)>>& Routes()
{
    static const std::map<std::string, std::function<qint32(CKorDoc&)>> routes = {
        // Code all hits of a keyword-in-context list, and autocoding of the
        // hits' sentences.
        {"code all hits", [](CKorDoc& doc) {
             doc.GetRetrievalSettings().hitExtent = 0;
             return doc.GetLexical().AutoCodeSearchHits(doc, FindCode(doc, QLatin1String(kTargetCode)));
         }},
        {"autocoding", [](CKorDoc& doc) {
             doc.GetRetrievalSettings().hitExtent = 1;
             return doc.GetLexical().AutoCodeSearchHits(doc, FindCode(doc, QLatin1String(kTargetCode)));
         }},
        // Code the selected rows of a list of codings.
        {"code selected rows", [](CKorDoc& doc) {
             QList<qint32> codings;
             doc.GetDatabase().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes,
                                                FindCode(doc, QLatin1String(kSourceCode)), codings);
             std::sort(codings.begin(), codings.end());
             return doc.GetCodings().CodeSegments(codings.mid(0, kSelectedCodings), FindCode(doc, QLatin1String(kTargetCode)), 0).made;
         }},
        // Cut the codings of a code and move them onto another.
        {"move codings", [](CKorDoc& doc) {
             const qint32 source = FindCode(doc, QLatin1String(kSourceCode));
             doc.GetCodings().SetPendingCodings(source, false);
             const qint32 moved = doc.GetCodings().PastePendingCodings(FindCode(doc, QLatin1String(kTargetCode))) == source
                                      ? doc.GetDatabase().GetIntValue(ObjectKind::Codes,
                                                                      FindCode(doc, QLatin1String(kTargetCode)),
                                                                      CodeField::Codes)
                                      : 0;
             return moved;
         }},
        // Not a batch: a setting stored before any other change, while the
        // repairs of a converted project may still be kept.
        {"store a setting", [](CKorDoc& doc) {
             return doc.WriteSettingString(QLatin1String(kSettingKey), QStringLiteral("stored")) ? 1 : 0;
         }},
        // A table of coded segments: new documents, codes and codings.
        {"import coded segments", [](CKorDoc& doc) {
             QString table = QStringLiteral("Textgroup\tTextname\tA\tB\r\n");
             for (int i = 0; i < kSelectedCodings; ++i)
                 table += QStringLiteral("H\tN%1\tfirst %1\tsecond %1\r\n").arg(i);
             NoColumns chooser;
             return TableImports(doc, chooser).ImportCodedSegmentsTable(table, false, true)
                        ? qint32(CodingLines(doc).size()) - 2 * kParagraphs
                        : 0;
         }},
    };
    return routes;
}

/// The hits the keyword-in-context list shows: every "work" of the document.
void FindWork(CKorDoc& doc)
{
    QList<qint32> documents;
    doc.GetDatabase().GetAllKeys(ObjectKind::Documents, documents);
    QList<SearchHitRow> hits;
    qint32 start = 0;
    int paragraph = 1;
    for (const QString& text : FixtureParagraphs()) {
        SearchHitRow hit;
        hit.document = documents.value(0);
        hit.start = start + qint32(text.indexOf(QStringLiteral("work")));
        hit.end = hit.start + 4;
        hit.page = 1;
        hit.paragraph = paragraph++;
        hit.text = QStringLiteral("work");
        hits.append(hit);
        start += qint32(text.size()) + 1;
    }
    doc.ReplaceSearchHits(hits, false);
}

}  // namespace

// Run only as the child of the test below.
TEST(CrashSafety, DISABLED_ChildRunsABatchRouteThenDies)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    const std::string route = qEnvironmentVariable(kRouteVariable).toStdString();
    const auto repairs = Repairs(qEnvironmentVariableIntValue(kRepairsVariable));
    ASSERT_TRUE(Routes().count(route)) << route;
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    testutil::ScriptedMessages messages;
    retrieval::LexicalEngine lexical;
    CKorDoc doc;
    doc.SetLexicalService(&lexical);
    std::unique_ptr<ProjectDataEngine> engine = doc.OpenProjectFile(path, QStringLiteral("MAIN"));
    ASSERT_TRUE(engine && doc.OpenProject(std::move(engine), false)) << messages.texts.join(u'\n').toStdString();
    ASSERT_EQ(doc.GetEngine()->HasHeldWrites(), repairs != Repairs::None);
    if (repairs == Repairs::SliceOpen) {
        // The first slice the program's events would run.
        bool done = true;
        ASSERT_TRUE(doc.GetEngine()->WriteHeldPart(0, done));
        ASSERT_FALSE(done);
    }
    FindWork(doc);
    const qint32 made = Routes().at(route)(doc);
    ASSERT_GT(made, 0) << messages.texts.join(u'\n').toStdString();
    Report("MADE %d", made);
    for (const QString& line : CodingLines(doc))
        Report("CODING %s", qPrintable(line));
    QString setting;
    // An absent setting is reported empty.
    static_cast<void>(doc.ReadSetting(QLatin1String(kSettingKey), setting));
    Report("SETTING %s", qPrintable(setting));
    Report("END");
    ::raise(SIGKILL);
}

namespace {

/// Runs every route in a child that dies once it returns, on the project
/// as made or as converted, and checks the reopened project against what
/// the child acknowledged.
void KillAfterEachRoute(const std::vector<Repairs>& cases)
{
    testutil::TempDir dir;
    const testutil::OpenStringTable strings;
    testutil::ScriptedMessages messages;
    const QString made = dir.file(QStringLiteral("made.kv4"));
    const QString converted = dir.file(QStringLiteral("converted.kv4"));
    MakeRouteProject(made);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // As a converted file: every one-time repair's key taken away.
    ASSERT_TRUE(QFile::copy(made, converted));
    {
        ProjectDataEngine engine;
        ASSERT_TRUE(engine.Open(converted));
        ASSERT_TRUE(UpgradeSteps::ForgetAll(engine));
    }
    const QString path = dir.file(QStringLiteral("crash.kv4"));
    const QString copy = dir.file(QStringLiteral("opened by the program.kv4"));
    for (const auto& [route, run] : Routes()) {
        for (const Repairs repairs : cases) {
            const std::string name = route + (repairs == Repairs::None   ? ""
                                              : repairs == Repairs::Held ? ", repairs kept"
                                                                         : ", a slice of the repairs written");
            SCOPED_TRACE(name);
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-wal"));
            ASSERT_TRUE(QFile::copy(repairs == Repairs::None ? made : converted, path));
            QProcess child;
            StartChildTest(child, QStringLiteral("CrashSafety.DISABLED_ChildRunsABatchRouteThenDies"),
                           {{kFileVariable, path},
                            {kRouteVariable, QString::fromStdString(route)},
                            {kRepairsVariable, QString::number(int(repairs))}});
            ASSERT_TRUE(child.waitForStarted());
            ASSERT_TRUE(child.waitForFinished(testutil::kEventWaitMs));
            const QByteArray output = child.readAllStandardOutput();
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
                << output.toStdString() << child.readAllStandardError().toStdString();
            ASSERT_TRUE(output.contains("\nEND\n")) << output.toStdString();
            QStringList acknowledged;
            QString setting;
            for (const QByteArray& line : output.split('\n')) {
                if (line.startsWith("CODING "))
                    acknowledged.append(QString::fromLatin1(line.mid(7)));
                else if (line.startsWith("SETTING "))
                    setting = QString::fromLatin1(line.mid(8));
            }

            QFile::remove(copy);
            QFile::remove(copy + QStringLiteral("-wal"));
            ASSERT_TRUE(QFile::copy(path, copy));
            if (QFile::exists(path + QStringLiteral("-wal"))) {
                ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
            }
            {
                CKorDoc doc;
                std::unique_ptr<ProjectDataEngine> engine = doc.OpenProjectFile(copy, QStringLiteral("MAIN"));
                ASSERT_TRUE(engine && doc.OpenProject(std::move(engine), false))
                    << messages.texts.join(u'\n').toStdString();
                EXPECT_EQ(CodingLines(doc), acknowledged);
                QString stored;
                EXPECT_TRUE(doc.ReadSetting(QLatin1String(kSettingKey), stored));
                EXPECT_EQ(stored, setting);
                doc.CloseDatabase();
            }
            EXPECT_EQ(projecttest::QueryFile(path, QStringLiteral("PRAGMA integrity_check;")),
                      (QList<QVariantList>{{QStringLiteral("ok")}}));
        }
    }
}

}  // namespace

TEST(CrashSafety, EveryBatchOfCodingsAcknowledgedSurvivesAKill)
{
    KillAfterEachRoute({Repairs::None});
}

// The repairs of a converted project are kept in memory after the open and
// written in slices between events, in a transaction that stays open from
// the first slice to the last.
TEST(CrashSafety, WhatARouteAcknowledgesSurvivesAKillWhileTheRepairsAreKept)
{
    KillAfterEachRoute({Repairs::Held, Repairs::SliceOpen});
}
