// The teamwork exchange: a small project sent through an exchange file into
// a stripped copy of itself, compared by names, paths, positions and texts;
// the coding modes; imported codings kept out of the project's coding
// actions; the text-length question; the protocol's bytes; and files and
// failures that must leave project and exchange file as they were.

#include "exchange/exchangetesting.h"
#include "common/filesizelimit.h"
#include "common/leftcompanions.h"
#include "document/docfixture.h"
#include "document/listnotifyinfo.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/codings.h"
#include "exchange/exchangeids.h"
#include "exchange/teamexchange.h"
#include "store/projectdataengine.h"
#include "store/projectschema.h"
#include "store/storeids.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

using namespace doctest;
using testutil::FailingEngine;
using namespace exchangetest;

/// Tells how many writes it was asked for when it goes.
class CountingEngine : public FailingEngine {
public:
    // The total is a variable of the test, held by reference, so it must outlive the engine.
    explicit CountingEngine(qint64& total) : m_total(total) {}
    // A test hands the exchange a factory and keeps no pointer to the engine it makes, so the
    // count has to leave the engine before it is destroyed. It is assigned, not added: the total
    // holds the writes of the engine destroyed last.
    ~CountingEngine() override { m_total = writes; }

private:
    qint64& m_total;
};

/// Answers the import's choices as the dialog would preassign them (by
/// name), with the choices the test sets; records what it was given.
class FakeHost : public IExchangeImportHost {
public:
    // The call is recorded before the decision, so asked, sourceProject and offered are filled
    // even when the import is then cancelled.
    bool ChooseExchangeImport(const TopicDatabase& exchange, const TopicDatabase& project, const QString& source,
                              const QList<qint32>& candidates, ExchangeChoices& choices) override
    {
        ++asked;
        sourceProject = source;
        offered = candidates.size();
        // A cancel returns before the choices are touched, as a dismissed dialog would.
        if (!confirm)
            return false;
        const QMap<qint32, qint32> assignment = choices.assignment;
        // The test's answer replaces the choices whole, its assignment included. The loops below
        // then pair each exchange document with the project document of the same displayed name.
        // One without a namesake stays unassigned, and of two candidates with the same name the
        // later one wins, because insert overwrites: candidates 3 and 7, both "D", leave 7.
        choices = answer;
        QList<qint32> documents;
        exchange.GetAllKeys(ObjectKind::Documents, documents);
        for (const qint32 document : std::as_const(documents))
            for (const qint32 candidate : candidates)
                if (exchange.FormatRowDisplay(ObjectKind::Documents, document, false) ==
                    project.FormatRowDisplay(ObjectKind::Documents, candidate, false))
                    choices.assignment.insert(document, candidate);
        return true;
    }
    // Only the path is kept, so a test can check that the protocol was offered for opening, and
    // how often, without anything being shown.
    void OpenProtocol(const QString& path) override { opened.append(path); }

    // Lives as long as the test, so what one import sets also holds for the next. A loop over
    // modes changes codingMode alone and keeps the rest.
    ExchangeChoices answer;
    // Set to false, it makes the host answer like a user who cancels.
    bool confirm = true;
    int asked = 0;
    qsizetype offered = 0;
    QString sourceProject;
    QStringList opened;
};

// Fixture that drives exports directly through the exchange and imports through the document, with
// FakeHost in the place of the dialog. Helpers build the projects, and Describe turns an open
// project into sorted text lines that two projects can be compared by. The member path must name
// the project file before NewProject or OpenCommand runs, which is why it is assigned before each
// of them.
class TeamExchangeTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Imports are started on the document, so it must know the same exchange object whose
        // protocol folder and engine factory the tests set.
        doc.SetExchangeService(&exchange);
        exchange.SetProtocolFolder(dir.path());
        // The protocol begins with the current date and time. A fixed clock makes its text
        // predictable, so that one test can compare it byte for byte.
        doc.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }

    // ---- Building P ----------------------------------------------------------

    /// P: a group, rich-text documents, a PDF and a picture, a code tree,
    /// and, when full, overlapping codings, document, code and in-text
    /// memos, a value of each variable type, a link pair and an external link.
    void BuildP(const QString& file, bool full)
    {
        path = file;
        NewProject();
        const qint32 interviews = doc.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        anna = doc.NewDocument(interviews, QStringLiteral("Anna"),
                               RtfOf({QStringLiteral("First paragraph of the interview with some words in it"),
                                      QStringLiteral("Second paragraph, longer than fifty characters for sure")}),
                               {});
        ben = doc.NewDocument(0, QStringLiteral("Ben"), RtfOf({QStringLiteral("Ben speaks")}), {});
        pdf = doc.NewExternalDocument(interviews, QStringLiteral("Paper"), QByteArray("%PDF-1.4 a paper", 16),
                                      DocumentKind::Pdf);
        // A key of 0 means that nothing was created. As in all helpers returning void, a failed
        // ASSERT leaves the helper only: the calling test records the failure and runs on.
        ASSERT_TRUE(anna && ben && pdf);
        for (const auto& [name, type] : {std::pair{QStringLiteral("Age"), FieldType::Integer},
                                         {QStringLiteral("City"), FieldType::ShortText},
                                         {QStringLiteral("Score"), FieldType::Real},
                                         {QStringLiteral("Seen"), FieldType::DateTime},
                                         {QStringLiteral("Member"), FieldType::Boolean}})
            AddVariable(name, type);
        // The tree is Emotions with Joy and Anger below it, and Topics beside it. Tests refer to
        // codes by path, such as Emotions\Joy, and rely on Anna using the two lower codes but not
        // Topics.
        emotions = NewCode(0, QStringLiteral("Emotions"), 3);
        joy = NewCode(emotions, QStringLiteral("Joy"), 0);
        anger = NewCode(emotions, QStringLiteral("Anger"), 5);
        topics = NewCode(0, QStringLiteral("Topics"), 0);
        ASSERT_TRUE(emotions && joy && anger && topics);
        // The stripped project stops here. It has the same documents, variables and codes by name,
        // so an import can match them, but no values, codings, memos or links, so whatever
        // Describe finds of those afterwards came from the exchange file.
        if (!full) {
            frame.ExitCommand();
            return;
        }
        SetValues(anna, {{QStringLiteral("Age"), QStringLiteral("42")},
                         {QStringLiteral("City"), QStringLiteral("Köln")},
                         {QStringLiteral("Score"), QStringLiteral("2.5")},
                         {QStringLiteral("Seen"), QStringLiteral("2020-05-06 07:08:09")},
                         {QStringLiteral("Member"), QStringLiteral("1")}});
        SetValues(ben, {{QStringLiteral("Age"), QStringLiteral("0")}});   // a 0, and no Score at all
        // Joy is coded at 0-5 and at 3-20 in the same document. This pair matters when P is
        // imported into itself: each incoming coding then has both an equal and an overlapping
        // partner.
        Code(anna, joy, 0, 5);
        Code(anna, joy, 3, 20);  // overlaps the first: both travel as they are
        Code(anna, anger, 3, 20);
        Code(ben, topics, 0, 4);
        ASSERT_TRUE(AddPdfArea(doc, pdf, topics, 0));
        bool created = false;
        ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created, true, RtfOf({QStringLiteral("Joy memo")})));
        ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, anna, created, true, RtfOf({QStringLiteral("Anna memo")})));
        ASSERT_TRUE(doc.GetMemosAndLinks().NewDocumentMemo(anna, 1, 30, 2));
        ASSERT_TRUE(AddLinks(doc, anna, ben));
        // The project is closed at the end in both variants, so a caller that wants to work with
        // it has to open it again.
        frame.ExitCommand();
    }

    // Returns the key of the new code, or 0 on failure. A parent of 0 puts the code at the top
    // level.
    qint32 NewCode(qint32 parent, const QString& name, qint32 color)
    {
        CodeRecord record;
        record.parent = parent;
        record.name = name;
        record.color = color;
        return doc.NewCode(record);
    }

    void AddVariable(const QString& name, qint32 type) { AddDocumentVariable(doc, name, type); }
    void SetValues(qint32 document, const QList<std::pair<QString, QString>>& values)
    {
        SetVariableValues(db(), document, values);
    }

    // Adds a coding and insists that it was written. An overlap mode that merged or dropped it
    // would leave the project with other codings than the test describes.
    void Code(qint32 document, qint32 code, qint32 start, qint32 finish)
    {
        CodingRecord record = doctest::TextCoding(document, code, start, finish);
        record.Weight = 40;
        // The segment's text is made from the extent and not taken from the document: a coding at
        // 10-50 carries "segment 10-50". Should the import cut the text anew from the document,
        // this marker is gone, which is how a test tells a kept segment from a renewed one.
        record.Text = RtfOf({QStringLiteral("segment %1-%2").arg(start).arg(finish)});
        qint32 action = -1;
        bool written = false;
        // Free: overlapping codings of one code stay apart.
        doc.GetCodings().AddCoding(record, action, OverlapMode(-1), &written, false);
        ASSERT_TRUE(written);
    }

    // ---- Describing a project without keys ----------------------------------

    QList<qint32> Keys(qint32 topic) { return KeysOf(db(), topic); }
    QString Int(qint32 topic, qint32 key, qint32 field) { return QString::number(db().GetIntValue(topic, key, field)); }
    QString Text(qint32 topic, qint32 key, qint32 field) { return rowfields::TextOfKey(db(), topic, key, field); }
    // Hex keeps a formatted text with its line breaks on one line of the description, and still
    // shows a difference of a single byte.
    QString Blob(qint32 topic, qint32 key, qint32 field)
    {
        return QString::fromLatin1(BlobOf(db(), topic, key, field).toHex());
    }
    QString CodePath(qint32 code) { return CodePathIn(db(), code); }
    QString DocumentName(qint32 document) { return Text(ObjectKind::Documents, document, DocumentField::Name); }

    /// What the exchange carries, sorted: codings, document and code memos,
    /// variable values and external links.
    QStringList Describe()
    {
        QStringList lines;
        QList<qint32> variables;
        db().GetUserFieldIds(ObjectKind::Documents, variables);
        for (const qint32 document : Keys(ObjectKind::Documents)) {
            QStringList values;
            for (const qint32 field : std::as_const(variables)) {
                FieldDescriptor descriptor;
                db().GetFieldDescriptor(ObjectKind::Documents, field, descriptor);
                values << descriptor.Name + u'=' + ValueOf(db(), ObjectKind::Documents, document, field);
            }
            // The variables may have been created in another order in the other project, so their
            // values are put in order by name.
            values.sort();
            // A memo key of 0 means no memo and is shown as an empty text, so it can't be mistaken
            // for a memo row.
            const qint32 memo = db().GetIntValue(ObjectKind::Documents, document, DocumentField::MemoID);
            lines << QStringLiteral("document %1 values %2 memo %3")
                         .arg(DocumentName(document), values.join(u','),
                              memo ? Blob(ObjectKind::Memos, memo, MemoField::Text) : QString());
        }
        for (const qint32 code : Keys(ObjectKind::Codes)) {
            const qint32 memo = db().GetIntValue(ObjectKind::Codes, code, CodeField::MemoID);
            lines << QStringLiteral("code %1 memo %2")
                         .arg(CodePath(code), memo ? Blob(ObjectKind::Memos, memo, MemoField::Text) : QString());
        }
        for (const qint32 coding : Keys(ObjectKind::Codings)) {
            QStringList fields;
            // The extent is compared in characters and in paragraphs, and for areas by position
            // and page, along with the weight. A coding that kept its place but lost one of these
            // would show here.
            for (const qint32 field : {CodingField::StartChar, CodingField::FinishChar, CodingField::StartPara,
                                       CodingField::FinishPara, CodingField::Weight, CodingField::PosX1,
                                       CodingField::PosX2, CodingField::Page, CodingField::IsText})
                fields << Int(ObjectKind::Codings, coding, field);
            lines << QStringLiteral("coding %1 %2 %3 text %4")
                         .arg(DocumentName(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Document)),
                              CodePath(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code)),
                              fields.join(u' '), Blob(ObjectKind::Codings, coding, CodingField::Text));
        }
        for (const qint32 memo : Keys(ObjectKind::Memos)) {
            const qint32 document = db().GetIntValue(ObjectKind::Memos, memo, MemoField::Document);
            // Memos without a document are passed over here. The memos of codes and documents have
            // already been described with their owners, through the MemoID above.
            if (document)
                lines << QStringLiteral("memo %1 of %2 pos %3 page %4")
                             .arg(Text(ObjectKind::Memos, memo, MemoField::Title), DocumentName(document),
                                  Int(ObjectKind::Memos, memo, MemoField::Pos),
                                  Int(ObjectKind::Memos, memo, MemoField::Page));
        }
        // A LinkID of -1 marks an external link. The two ends of a link pair carry another number
        // and are skipped, so a project with a pair and its copy without one still give the same
        // description.
        for (const qint32 link : Keys(ObjectKind::Links))
            if (db().GetIntValue(ObjectKind::Links, link, LinkField::LinkID) == -1)
                lines << QStringLiteral("link %1@%2-%3 text %4")
                             .arg(DocumentName(db().GetIntValue(ObjectKind::Links, link, LinkField::Document)),
                                  Int(ObjectKind::Links, link, LinkField::StartChar),
                                  Int(ObjectKind::Links, link, LinkField::FinishChar),
                                  Blob(ObjectKind::Links, link, LinkField::Text));
        // Rows arrive in key order, which differs between a project and its copy. Sorting leaves
        // the contents alone to decide whether two descriptions are equal.
        lines.sort();
        return lines;
    }

    // Opens the file, describes it and closes it again, for projects and exchange files alike. It
    // leaves path pointing at this file, so a test that goes on with another project must set path
    // again. The check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value.
    QStringList DescribeFile(const QString& file)
    {
        path = file;
        EXPECT_TRUE(frame.OpenCommand(file));
        QStringList lines = Describe();
        frame.ExitCommand();
        return lines;
    }

    void ExpectCountersRecounted() { exchangetest::ExpectCountersRecounted(db()); }

    /// P exported whole into kex, and a stripped copy of P at target,
    /// opened and closed once: from then on its bytes stay as they are.
    void ExportPAndStripCopy(const QString& kex, const QString& target)
    {
        // The name is fixed: a test that needs P itself later finds it as P.kv4 in the test's
        // folder.
        const QString p = dir.file(QStringLiteral("P.kv4"));
        BuildP(p, true);
        path = p;
        ASSERT_TRUE(frame.OpenCommand(p));
        ASSERT_TRUE(Export(kex));
        frame.ExitCommand();
        BuildP(target, false);
        path = target;
        // Opening and closing may still write to a freshly made project. Doing both here once lets
        // a test read the bytes afterwards and blame any later change on the import.
        ASSERT_TRUE(frame.OpenCommand(target));
        frame.ExitCommand();
    }

    /// Exports the open project's documents of the scope into the file;
    /// the reason of a refusal goes into exportError.
    bool Export(const QString& file, qint32 scope = 0, qint32 id = 0,
                ExchangeWrite write = ExchangeWrite::AddToFile)
    {
        // Cleared first, so a reason left by an earlier refusal can't satisfy a later check that a
        // reason was given. The tests use scope 0 with id 0 for the whole project, and scope 2
        // with a document's key for that document alone.
        exportError.clear();
        return exchange.ExportDocumentsToExchange(doc, file, write, scope, id, {}, {}, exportError);
    }
    bool Import(const QString& file, qint32 scope = 0, qint32 id = 0)
    {
        // Each import starts with fresh choices. What the host makes of them is dropped
        // afterwards, so nothing carries over to the next import except what stands in
        // host.answer.
        ExchangeChoices choices;
        return doc.ImportExchangeFile(file, scope, id, host, choices);
    }

    // Exports call this object directly; imports reach it through the document, which was given
    // its address in SetUp.
    TeamExchange exchange;
    QString exportError;
    FakeHost host;
    // BuildP sets these keys anew for each project it builds, so they belong to the project built
    // last. After a stripped copy has been made they are the copy's keys, not P's.
    qint32 anna = 0;
    qint32 ben = 0;
    qint32 pdf = 0;
    qint32 emotions = 0;
    qint32 joy = 0;
    qint32 anger = 0;
    qint32 topics = 0;
};

// Exports P, imports it into the stripped copy and expects the copy to read exactly like P. The
// import is then repeated, the copy reopened, and the file finally imported into P itself, and
// none of these steps may change the description.
TEST_F(TeamExchangeTest, ARoundTripBringsEverythingIntoAStrippedCopyOnce)
{
    const QString p = dir.file(QStringLiteral("P.kv4"));
    const QString kex = dir.file(QStringLiteral("P.kex"));
    BuildP(p, true);
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    // Taken from P before the export, as the one list that every later state is measured against.
    const QStringList expected = Describe();
    // A number never given travels as none, a 0 as 0.
    const QString ben = expected.filter(QRegularExpression(QStringLiteral("^document \\S*Ben "))).value(0);
    // The values are sorted by name, so Score stands before Seen, and a missing score reads
    // "Score=," and not "Score=0,".
    EXPECT_TRUE(ben.contains(QStringLiteral("Age=0")) && ben.contains(QRegularExpression(QStringLiteral("Score=(,|$)"))))
        << ben.toStdString();
    ASSERT_TRUE(Export(kex)) << messages.texts.join(u'\n').toStdString();
    frame.ExitCommand();
    // Read once the project is closed. The same bytes are expected at the end, after all the
    // imports.
    const QByteArray exchangeBytes = BytesOf(kex);
    QString type;
    ASSERT_TRUE(ProjectDataEngine::ReadDataType(kex, type));
    EXPECT_EQ(type, QStringLiteral("EXCHANGE"));

    const QString copy = dir.file(QStringLiteral("Copy.kv4"));
    BuildP(copy, false);
    path = copy;
    ASSERT_TRUE(frame.OpenCommand(copy));
    host.answer.protocol = false;
    ASSERT_TRUE(Import(kex)) << messages.texts.join(u'\n').toStdString();
    // The host is told the file name of the project the export came from, without its folder.
    EXPECT_EQ(host.sourceProject, QStringLiteral("P.kv4"));
    EXPECT_EQ(Describe(), expected);
    ExpectCountersRecounted();
    // Link pairs are not exchanged.
    for (const qint32 link : Keys(ObjectKind::Links))
        EXPECT_EQ(db().GetIntValue(ObjectKind::Links, link, LinkField::LinkID), -1);
    // The same file again adds nothing; the file itself was never written.
    ASSERT_TRUE(Import(kex));
    EXPECT_EQ(Describe(), expected);
    frame.ExitCommand();
    // Describes the copy from disk after closing it, which shows that the import was stored and
    // not merely held in memory.
    EXPECT_EQ(DescribeFile(copy), expected);
    EXPECT_EQ(BytesOf(kex), exchangeBytes);

    // Into P itself, in every mode, every coding stays once.
    path = p;
    for (const OverlapMode mode :
         {OverlapMode::Replace, OverlapMode::Drop, OverlapMode::Union, OverlapMode::Intersection}) {
        SCOPED_TRACE(qint32(mode));
        ASSERT_TRUE(frame.OpenCommand(p));
        host.answer.codingMode = mode;
        // Each incoming coding meets its equal here, but Joy 0-5 also overlaps Joy 3-20. The equal
        // one has to be recognised before the mode is applied: otherwise Union would turn the two
        // into 0-20, and Drop or Intersection would treat 0-5 as a clash.
        ASSERT_TRUE(Import(kex));
        EXPECT_EQ(Describe(), expected);
        frame.ExitCommand();
    }
}

// Runs a table of shapes and modes, each against a fresh copy of the same small project, and
// compares all codings left after the import.
TEST_F(TeamExchangeTest, IncomingCodingsMeetExistingOnesByMode)
{
    // The project holds C at 30-80. Each exchange file brings one coding;
    // a coding is described by code, extent and where its text came from:
    // the incoming coding's own segment, or "renewed" from the project's
    // document when the extent is neither the incoming nor the stored one.
    const QByteArray text = RtfOf({QString(100, u'x')});
    struct Incoming {
        const char* name;
        const char* code;
        qint32 start;
        qint32 finish;
    };
    const Incoming shapes[] = {
        {"left", "C", 10, 50}, {"inside", "C", 40, 60}, {"equal", "C", 30, 80},
        {"apart", "C", 90, 95}, {"other code", "D", 10, 50},
    };
    QHash<QString, QString> files;
    // Each shape gets a project and an exchange file of its own, with a document "D" of the same
    // text as the target's. The names pair the documents, and equal lengths keep the question
    // about differing texts away.
    for (const Incoming& shape : shapes) {
        const QString name = QString::fromLatin1(shape.name);
        files[name] = dir.file(name + QStringLiteral(".kex"));
        path = dir.file(name + QStringLiteral(".kv4"));
        NewProject();
        const qint32 document = doc.NewDocument(0, QStringLiteral("D"), text, {});
        Code(document, NewCode(0, QString::fromLatin1(shape.code), 0), shape.start, shape.finish);
        ASSERT_TRUE(Export(files[name]));
        frame.ExitCommand();
    }
    const QString target = dir.file(QStringLiteral("Target.kv4"));
    const QString pristine = dir.file(QStringLiteral("Target.kv4.bak"));
    path = target;
    NewProject();
    Code(doc.NewDocument(0, QStringLiteral("D"), text, {}), NewCode(0, QStringLiteral("C"), 0), 30, 80);
    frame.ExitCommand();
    // The copy is made with the project closed, so that everything written is in the file. Every
    // case starts from it.
    ASSERT_TRUE(QFile::copy(target, pristine));

    const QString kept = QStringLiteral("C 30-80 segment 30-80");
    struct Case {
        const char* shape;
        OverlapMode mode;
        QStringList codings;
    };
    // With 30-80 stored and 10-50 coming in, Union takes the smaller start and the larger end,
    // 10-80, and Intersection the larger start and the smaller end, 30-50. For 40-60 inside 30-80,
    // Union keeps the extent 30-80 but expects a renewed text, while Intersection gives exactly
    // the incoming extent and keeps the incoming segment.
    const Case cases[] = {
        {"left", OverlapMode::Replace, {QStringLiteral("C 10-50 segment 10-50")}},
        {"left", OverlapMode::Drop, {kept}},
        {"left", OverlapMode::Union, {QStringLiteral("C 10-80 renewed")}},
        {"left", OverlapMode::Intersection, {QStringLiteral("C 30-50 renewed")}},
        {"inside", OverlapMode::Replace, {QStringLiteral("C 40-60 segment 40-60")}},
        {"inside", OverlapMode::Drop, {kept}},
        {"inside", OverlapMode::Union, {QStringLiteral("C 30-80 renewed")}},
        {"inside", OverlapMode::Intersection, {QStringLiteral("C 40-60 segment 40-60")}},
        // An equal coding is skipped in every mode; a coding that meets
        // nothing of its code is added in every mode.
        {"equal", OverlapMode::Replace, {kept}},
        {"equal", OverlapMode::Union, {kept}},
        {"equal", OverlapMode::Intersection, {kept}},
        {"apart", OverlapMode::Drop, {kept, QStringLiteral("C 90-95 segment 90-95")}},
        {"apart", OverlapMode::Union, {kept, QStringLiteral("C 90-95 segment 90-95")}},
        {"other code", OverlapMode::Drop, {kept, QStringLiteral("D 10-50 segment 10-50")}},
        {"other code", OverlapMode::Intersection, {kept, QStringLiteral("D 10-50 segment 10-50")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " in mode " + std::to_string(qint32(c.mode)));
        // QFile::copy doesn't overwrite, so the target of the case before must go first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(pristine, target));
        ASSERT_TRUE(frame.OpenCommand(target));
        host.answer.codingMode = c.mode;
        host.answer.protocol = false;
        ASSERT_TRUE(Import(files[QString::fromLatin1(c.shape)]));
        QStringList codings;
        for (const qint32 coding : Keys(ObjectKind::Codings)) {
            const QString segment = QString::fromLatin1(BlobOf(db(), ObjectKind::Codings, coding, CodingField::Text));
            // The document consists of x only, so "segment " can come from nowhere but the helper
            // Code. If it is found, the text is cut at the closing brace of the RTF, which leaves
            // for instance "segment 10-50".
            const qsizetype at = segment.indexOf(QStringLiteral("segment "));
            codings.append(QStringLiteral("%1 %2-%3 %4")
                               .arg(CodePath(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code)),
                                    Int(ObjectKind::Codings, coding, CodingField::StartChar),
                                    Int(ObjectKind::Codings, coding, CodingField::FinishChar),
                                    at < 0 ? QStringLiteral("renewed") : segment.mid(at).section(u'}', 0, 0)));
        }
        // The expected lists are written in sorted order: C before D, and 30-80 before 90-95.
        codings.sort();
        EXPECT_EQ(codings, c.codings);
        ExpectCountersRecounted();
        frame.ExitCommand();
    }
}

// Imports codings whose action numbers also exist in the project, for all modes, with and without
// undo records. The incoming codings must not join those actions, and undoing the project's own
// actions must still touch nothing but their own codings.
TEST_F(TeamExchangeTest, ImportedCodingsBelongToNoActionOfTheProject)
{
    // S codes D at 92-95, then at 10-50; the project codes 30-80, then
    // 85-90, each as an action of its own. The file carries S's action ids,
    // which are the project's numbers for its two actions the other way
    // round.
    const QByteArray text = RtfOf({QString(100, u'x')});
    const QString kex = dir.file(QStringLiteral("S.kex"));
    path = dir.file(QStringLiteral("S.kv4"));
    NewProject();
    qint32 document = doc.NewDocument(0, QStringLiteral("D"), text, {});
    qint32 code = NewCode(0, QStringLiteral("C"), 0);
    // The elements of a braced list are evaluated from left to right, so 92-95 gets the first
    // action number and 10-50 the second. The collision below depends on this order.
    const QList<qint32> sent = {CodeAsAction(doc, document, code, 92, 95), CodeAsAction(doc, document, code, 10, 50)};
    ASSERT_TRUE(Export(kex)) << exportError.toStdString();
    frame.ExitCommand();

    const QString target = dir.file(QStringLiteral("Target.kv4"));
    const QString pristine = dir.file(QStringLiteral("Target.kv4.bak"));
    path = target;
    NewProject();
    document = doc.NewDocument(0, QStringLiteral("D"), text, {});
    code = NewCode(0, QStringLiteral("C"), 0);
    const qint32 met = CodeAsAction(doc, document, code, 30, 80);
    const qint32 latest = CodeAsAction(doc, document, code, 85, 90);
    // Makes sure that the numbers do collide: 92-95 carries the number of the project's 30-80, and
    // 10-50 that of its 85-90. If the import took the numbers over, 92-95 would join the older
    // action, and 30-80, met by 10-50, would move into the latest.
    ASSERT_EQ(sent, (QList<qint32>{met, latest}));
    frame.ExitCommand();
    ASSERT_TRUE(QFile::copy(target, pristine));
    // The same project as an earlier version stored it: actions without
    // undo records.
    const QString unrecorded = dir.file(QStringLiteral("Unrecorded.kv4.bak"));
    ASSERT_TRUE(QFile::copy(target, unrecorded));
    // Only the undo records go. The codings keep their action numbers, so both actions are still
    // listed, as the check of two entries confirms for these cases too.
    ASSERT_TRUE(ExecOnFile(unrecorded, {QStringLiteral("DELETE FROM [sys_CodingUndo];")}));

    // The extent of the project's 30-80 after the import.
    struct Case {
        OverlapMode mode;
        qint32 start;
        qint32 finish;
        bool recorded;
    };
    // All modes are run with and without undo records, and the same extents are expected either
    // way: 10-50 against 30-80 gives 10-50, 30-80, 10-80 and 30-50.
    const Case cases[] = {
        {OverlapMode::Replace, 10, 50, true},     {OverlapMode::Drop, 30, 80, true},
        {OverlapMode::Union, 10, 80, true},       {OverlapMode::Intersection, 30, 50, true},
        {OverlapMode::Replace, 10, 50, false},    {OverlapMode::Drop, 30, 80, false},
        {OverlapMode::Union, 10, 80, false},      {OverlapMode::Intersection, 30, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(qint32(c.mode)) + (c.recorded ? " with records" : " without records"));
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(c.recorded ? pristine : unrecorded, target));
        ASSERT_TRUE(frame.OpenCommand(target));
        const QStringList entries = UndoEntries(doc);
        ASSERT_EQ(entries.size(), 2);
        // The rows before the import, by key, to tell afterwards which were left alone and which
        // one is new.
        const QMap<qint32, QString> own = CodingRowsOf(db());
        host.answer.codingMode = c.mode;
        host.answer.protocol = false;
        ASSERT_TRUE(Import(kex)) << messages.texts.join(u'\n').toStdString();

        // 92-95 is added outside any action; 30-80, met by 10-50, stays in its own.
        const QMap<qint32, QString> imported = CodingRowsOf(db());
        // Two own codings and the added 92-95. The incoming 10-50 gets no row of its own: even
        // under Replace, the stored row keeps its key and takes over the new extent.
        ASSERT_EQ(imported.size(), 3);
        EXPECT_EQ(imported.value(latest), own.value(latest));
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, met, CodingField::StartChar), c.start);
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, met, CodingField::FinishChar), c.finish);
        // The key of the coding serves as the number of its action here, so a changed coding must
        // still carry its own key in this field.
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, met, kCodingAction), met);
        // The new row is expected to have the highest key. The next line makes sure that it really
        // is new and not one of the project's own.
        const qint32 added = imported.lastKey();
        ASSERT_FALSE(own.contains(added));
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, added, CodingField::StartChar), 92);
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, added, kCodingAction), 0);
        EXPECT_EQ(UndoEntries(doc), entries);

        // The undo of the latest action takes its own coding and nothing else.
        QString refusal;
        // Position 0 is the latest action, here the one that coded 85-90.
        ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0, &refusal)) << refusal.toStdString();
        QMap<qint32, QString> left = imported;
        left.remove(latest);
        EXPECT_EQ(CodingRowsOf(db()), left);
        // The list runs from the newest to the oldest, so it must have lost its first entry and
        // nothing else.
        EXPECT_EQ(UndoEntries(doc), entries.mid(1));
        ExpectCountersRecounted();

        // The older action's coding as the import left it is later work:
        // its undo refuses rather than take it back. Untouched, it goes.
        const bool changed = c.mode != OverlapMode::Drop;
        // After the first undo the older action has moved up to position 0. When it is refused, a
        // reason must be given and all rows must stay; when it succeeds, only the imported 92-95
        // remains.
        EXPECT_EQ(doc.GetCodings().UndoCodingAction(0, &refusal), !changed);
        EXPECT_EQ(refusal.isEmpty(), !changed);
        if (changed)
            EXPECT_EQ(CodingRowsOf(db()), left);
        else
            EXPECT_EQ(CodingRowsOf(db()).keys(), QList<qint32>{added});
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, added, kCodingAction), 0);
        frame.ExitCommand();
    }
}

// Checks both sides of the limit at which the import asks whether two texts belong together. The
// question is answered with No, after which the import still succeeds but leaves that document
// out.
TEST_F(TeamExchangeTest, TextsDifferingByOnePercentAskFirst)
{
    struct Case {
        qint32 exchangeLength;
        qint32 projectLength;
        bool asked;
    };
    // Two empty texts are alike too.
    for (const Case& c : {Case{1000, 990, true}, Case{1000, 991, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.projectLength);
        const QString kex = dir.file(QStringLiteral("T%1.kex").arg(c.projectLength));
        path = dir.file(QStringLiteral("S%1.kv4").arg(c.projectLength));
        NewProject();
        const qint32 sent = doc.NewDocument(0, QStringLiteral("D"), RtfOf({QString(c.exchangeLength, u'a')}), {});
        const qint32 code = NewCode(0, QStringLiteral("C"), 0);
        // An empty text has no character to code, so that case has no coding to look for later
        // either.
        if (c.exchangeLength > 0)
            Code(sent, code, 0, 1);
        ASSERT_TRUE(Export(kex));
        frame.ExitCommand();
        path = dir.file(QStringLiteral("P%1.kv4").arg(c.projectLength));
        NewProject();
        ASSERT_NE(doc.NewDocument(0, QStringLiteral("D"), RtfOf({QString(c.projectLength, u'a')}), {}), 0);
        messages.texts.clear();
        // An answer is queued only where a question is expected. The number of messages below then
        // shows whether the question really came, and came once.
        if (c.asked)
            messages.AddAnswers({MessageAnswer::No});
        ASSERT_TRUE(Import(kex));
        EXPECT_EQ(messages.texts.size(), c.asked ? 1 : 0) << messages.texts.join(u'\n').toStdString();
        if (c.exchangeLength > 0) {
            EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), c.asked ? 0 : 1);
        }
        // A refused pair is named in the protocol.
        EXPECT_EQ(BytesOf(exchange.ProtocolPath()).contains(Utf16(LoadString(102131))), c.asked);
        frame.ExitCommand();
    }
}

// Compares the entire protocol of a minimal import, including the headings that have nothing below
// them.
TEST_F(TeamExchangeTest, TheProtocolOfOneAcceptedPairIsWrittenWhole)
{
    const QString kex = dir.file(QStringLiteral("S.kex"));
    path = dir.file(QStringLiteral("S.kv4"));
    NewProject();
    const qint32 sent = doc.NewDocument(0, QStringLiteral("D"), RtfOf({QStringLiteral("Some text")}), {});
    // A "%1" in a code's name is text in the protocol, not the place of a number.
    Code(sent, NewCode(0, QStringLiteral("C 5%1"), 0), 0, 4);
    ASSERT_TRUE(Export(kex));
    frame.ExitCommand();
    path = dir.file(QStringLiteral("P.kv4"));
    NewProject();
    ASSERT_NE(doc.NewDocument(0, QStringLiteral("D"), RtfOf({QStringLiteral("Some text")}), {}), 0);
    // With variables and links switched off, the expected text has no sections for them. The
    // headings for memos stay, even though there are no memos.
    host.answer.variables = false;
    host.answer.links = false;
    ASSERT_TRUE(Import(kex));
    // The whole list is compared, so the protocol must be opened exactly once and under the path
    // the exchange reports.
    ASSERT_EQ(host.opened, QStringList{exchange.ProtocolPath()});
    // The date is formatted with the default locale of the test run, so the comparison doesn't
    // depend on the machine's language. The coding at 0-4 lies in the only paragraph, hence "1-1".
    const QString expected = QLocale().toString(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), QLocale::ShortFormat)
                             + QStringLiteral("\r\n"
                                              "\r\nCodes:\r\n\tC 5%1\r\n"
                                              "\r\nMemos (Codes):\r\n"
                                              "\r\nDocuments:\r\n"
                                              "\tD\r\n\tMemos:\r\n\tCodings:\r\n\t\tC 5%1 (")
                             + LoadString(ExchangeText::Paragraphs) + QStringLiteral(": 1-1)\r\n\r\n");
    const QByteArray bytes = BytesOf(exchange.ProtocolPath());
    // FF FE is the byte order mark of UTF-16 in little-endian order.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // Decoded from behind the two bytes of the mark, so that a difference is shown as readable
    // text. The division by 2 would drop an odd last byte, and the comparison of the raw bytes
    // below catches that.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
              expected);
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE", 2) + Utf16(expected));
}

// Exports the same document twice into one file, where documents are added each time but codes are
// matched by path.
TEST_F(TeamExchangeTest, ExportingOneDocumentTwiceDoublesItButNotItsCodes)
{
    const QString p = dir.file(QStringLiteral("P.kv4"));
    const QString kex = dir.file(QStringLiteral("Anna"));
    BuildP(p, true);
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    // A new file is made whole, with the name as given.
    ASSERT_TRUE(Export(kex, 2, anna));
    ASSERT_TRUE(Export(kex, 2, anna));
    frame.ExitCommand();
    // The filter finds every name that contains "Anna", hidden files included. An extension added
    // to the given name or a file left over from the export would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Anna")),
              QStringList{QStringLiteral("Anna")});
    const QStringList lines = DescribeFile(kex);
    // Topics is missing from the codes below because Anna has no coding with it, while Emotions
    // comes along as the parent of the two that are used.
    EXPECT_EQ(lines.filter(QStringLiteral("document Anna")).size(), 2);
    // The codes Anna uses, with their parent; no second one.
    EXPECT_EQ(lines.filter(QStringLiteral("code ")),
              (QStringList{QStringLiteral("code Emotions memo "), QStringLiteral("code Emotions\\Anger memo "),
                           QStringLiteral("code Emotions\\Joy memo ") + QString::fromLatin1(RtfOf({QStringLiteral("Joy memo")}).toHex())}));
    // Anna has two Joy codings, 0-5 and 3-20, and both are there once for each export.
    EXPECT_EQ(lines.filter(QStringLiteral("coding Anna Emotions\\Joy")).size(), 4);
    ExpectCountersRecounted();
}

// Yes to "replace" added the export to the old file: a colleague then got
// every document twice. A replacing export is written whole beside the
// old file and takes its place only at the end.
TEST_F(TeamExchangeTest, AReplacedFileHoldsThisExportOnlyAndARefusedOneKeepsTheOld)
{
    const QString p = dir.file(QStringLiteral("P.kv4"));
    const QString kex = dir.file(QStringLiteral("Team.kex"));
    BuildP(p, true);
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    ASSERT_TRUE(Export(kex, 0, 0, ExchangeWrite::ReplaceFile)) << exportError.toStdString();
    // The exchange file and whatever lies beside it under its name.
    const auto besideKex = [this] {
        // Finds names that contain "Team", hidden ones included, and so also a temporary file, log
        // or journal named after the exchange file.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Team"));
    };
    const QStringList folder = besideKex();
    ASSERT_EQ(folder, QStringList{QStringLiteral("Team.kex")});
    // The first export held all documents of P and this one holds Ben alone. Anything else found
    // in the file afterwards would be left from the first.
    ASSERT_TRUE(Export(kex, 2, ben, ExchangeWrite::ReplaceFile)) << exportError.toStdString();
    frame.ExitCommand();
    EXPECT_EQ(besideKex(), folder);
    // Comparing all document lines with Ben's shows that there is no other document, and the count
    // that follows shows that Ben is there once.
    const QStringList lines = DescribeFile(kex);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^document "))),
              lines.filter(QStringLiteral("document Ben")));
    EXPECT_EQ(lines.filter(QStringLiteral("document Ben")).size(), 1);

    // Refused on a full disk, and by a write that fails half-way: the file
    // of the last export stays byte for byte, and nothing is left beside it.
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    const QByteArray second = BytesOf(kex);
    // The limit is half the size of a file with Ben alone, so an export of the whole project can't
    // fit. The result is optional and must be present before its value says anything about the
    // export.
    const std::optional<bool> full = testutil::RunWithFileSizeLimit(
        second.size() / 2, [&] { return Export(kex, 0, 0, ExchangeWrite::ReplaceFile); });
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(*full);
    EXPECT_EQ(BytesOf(kex), second);
    EXPECT_EQ(besideKex(), folder);

    qint64 writes = 0;
    // A trial export to another name counts the writes. Its engine reports them when it is
    // destroyed, so the total can be used once Export has returned.
    exchange.SetEngineFactory([&writes] { return std::make_unique<CountingEngine>(writes); });
    ASSERT_TRUE(Export(dir.file(QStringLiteral("Probe.kex")), 0, 0, ExchangeWrite::ReplaceFile));
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("Probe.kex"))));
    // The position is computed when the factory is made and stored in it by value, so it no longer
    // depends on the counter.
    exchange.SetEngineFactory([failAt = writes / 2] {
        auto engine = std::make_unique<FailingEngine>();
        engine->failAt = failAt;
        return engine;
    });
    // Half-way through, part of the new content has already been written. The old file must not
    // show any of it.
    EXPECT_FALSE(Export(kex, 0, 0, ExchangeWrite::ReplaceFile));
    EXPECT_FALSE(exportError.isEmpty());
    EXPECT_EQ(BytesOf(kex), second);
    EXPECT_EQ(besideKex(), folder);
}

// An export into a new file where a killed program had left the log, index
// or journal of a file of that name: the exchange file read them as its own.
// It is refused now, named for what lies there, which stays as it was.
TEST_F(TeamExchangeTest, AnExportToANameWithAnotherFilesLogIsRefused)
{
    const QString p = dir.file(QStringLiteral("P.kv4"));
    BuildP(p, true);
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    const struct {
        testutil::LeftBy by;
        const char* companions;
    } cases[] = {
        {testutil::LeftBy::Log, "Team.kex-wal, Team.kex-shm"},
        {testutil::LeftBy::Journal, "Team.kex-journal"},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const ExchangeWrite write : {ExchangeWrite::AddToFile, ExchangeWrite::ReplaceFile}) {
            SCOPED_TRACE(testing::Message() << c.companions << (write == ExchangeWrite::AddToFile ? ", add" : ", replace"));
            // Every combination gets a new folder, so what one killed writer left can't be
            // mistaken for the next one's.
            const QString folder = dir.file(QStringLiteral("left%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString kex = QDir(folder).filePath(QStringLiteral("Team.kex"));
            // Returns what was left, by file name. The checks below compare both the names in the
            // folder and the full map, so no Team.kex may have appeared and nothing left there may
            // have changed.
            const QMap<QString, QString> left = testutil::LeaveWhatAKilledWriterLeaves(kex, c.by);
            messages.texts.clear();
            EXPECT_FALSE(Export(kex, 0, 0, write));
            // The reason must name the exchange file and each file found beside it. It is returned
            // to the caller, and no message is shown.
            EXPECT_EQ(exportError,
                      LoadString(StoreText::CompanionsLeft).arg(QStringLiteral("Team.kex"), QLatin1String(c.companions)));
            EXPECT_TRUE(messages.texts.isEmpty());
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), left.keys());
            EXPECT_EQ(testutil::CompanionsBeside(kex), left);
        }
    }
}

// Sends P's code tree into a project that already has "emotions" and "JOY". Codes are matched by
// path without regard to case; those found keep their own spelling and memo, and the missing ones
// are added below them.
TEST_F(TeamExchangeTest, ACodeSystemArrivesByPathKeepingExistingMemos)
{
    const QString p = dir.file(QStringLiteral("P.kv4"));
    const QString ktr = dir.file(QStringLiteral("Codes.ktr"));
    BuildP(p, true);
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    QString error;
    ASSERT_TRUE(exchange.ExportCodesToExchange(doc, ktr, ExchangeWrite::AddToFile, Keys(ObjectKind::Codes), error)) << error.toStdString();
    frame.ExitCommand();

    path = dir.file(QStringLiteral("Other.kv4"));
    NewProject();
    const qint32 own = NewCode(0, QStringLiteral("emotions"), 0);
    const qint32 ownJoy = NewCode(own, QStringLiteral("JOY"), 0);
    bool created = false;
    ASSERT_TRUE(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, ownJoy, created, true, RtfOf({QStringLiteral("Own memo")})));
    ASSERT_TRUE(doc.ImportCodeSystemFromExchange(ktr)) << messages.texts.join(u'\n').toStdString();
    // Sorting is by character code, which puts the capital T of Topics before the small e of
    // emotions. JOY must still show its own memo and not the one from P.
    EXPECT_EQ(Describe().filter(QStringLiteral("code ")),
              (QStringList{QStringLiteral("code Topics memo "), QStringLiteral("code emotions memo "),
                           QStringLiteral("code emotions\\Anger memo "),
                           QStringLiteral("code emotions\\JOY memo ") +
                               QString::fromLatin1(RtfOf({QStringLiteral("Own memo")}).toHex())}));
}

// Runs every import that must not go through against the same project and compares both files byte
// for byte afterwards.
TEST_F(TeamExchangeTest, RefusedCancelledAndDamagedImportsLeaveBothFilesAsTheyWere)
{
    const QString kex = dir.file(QStringLiteral("P.kex"));
    const QString target = dir.file(QStringLiteral("Target.kv4"));
    ExportPAndStripCopy(kex, target);
    const QString p = dir.file(QStringLiteral("P.kv4"));  // a project, not an exchange file
    // Read after the copy has been opened and closed once, so the opening and closing in each case
    // below leave these bytes alone.
    const QByteArray targetBytes = BytesOf(target);

    const QString truncated = dir.file(QStringLiteral("Truncated.kex"));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(BytesOf(kex).left(BytesOf(kex).size() / 2));
    cut.close();
    const QString text = dir.file(QStringLiteral("Text.kex"));
    QFile plain(text);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a database at all");
    plain.close();
    // Key 0 is "none": a code 0 read with parent 0 stood below itself.
    const QString zeroKey = dir.file(QStringLiteral("Zero key.kex"));
    ASSERT_TRUE(QFile::copy(kex, zeroKey));
    // Changed directly in the file, as the program itself gives no code the key 0.
    ASSERT_TRUE(projecttest::ExecOnFile(zeroKey, {QStringLiteral("UPDATE [Codewords] SET [ID]=0 WHERE rowid=1;")}));

    struct Case {
        const char* name;
        QString file;
        bool confirm;
        bool message;
    };
    // The four unusable files each lead to one message. A cancel is the user's own decision and
    // brings none.
    for (const Case& c : {Case{"a project", p, true, true}, Case{"cut in half", truncated, true, true},
                          Case{"no database", text, true, true}, Case{"code key 0", zeroKey, true, true},
                          Case{"cancelled", kex, false, false}}) {
        SCOPED_TRACE(c.name);
        const QByteArray fileBytes = BytesOf(c.file);
        path = target;
        ASSERT_TRUE(frame.OpenCommand(target));
        // Empties the log of what opening the project may have written, so that the check further
        // down sees the import's entries alone.
        log.Take();
        messages.texts.clear();
        host.confirm = c.confirm;
        EXPECT_FALSE(Import(c.file));
        EXPECT_EQ(messages.texts.size(), c.message ? 1 : 0) << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(log.Take(), std::vector<std::string>());
        // The project is closed before its bytes are read, so a change that would be stored only
        // on closing is noticed too.
        frame.ExitCommand();
        EXPECT_EQ(BytesOf(target), targetBytes);
        EXPECT_EQ(BytesOf(c.file), fileBytes);
    }
}

// Lets the import fail at its first, a middle and its last write, and expects the open project and
// its file to be as they were before.
TEST_F(TeamExchangeTest, AFailedImportRollsTheProjectBack)
{
    const QString kex = dir.file(QStringLiteral("P.kex"));
    const QString target = dir.file(QStringLiteral("Target.kv4"));
    const QString pristine = dir.file(QStringLiteral("Target.kv4.bak"));
    ExportPAndStripCopy(kex, target);
    ASSERT_TRUE(QFile::copy(target, pristine));
    host.answer.protocol = false;

    // Puts a fresh copy of the pristine project in place and opens it with an engine that fails at
    // the given write. A failAt of 0 never fails and serves for counting.
    const auto openFailing = [&](qint32 failAt) {
        path = target;
        return OpenFailingCopy(doc, pristine, target, failAt);
    };
    FailingEngine* counting = openFailing(0);
    ASSERT_TRUE(Import(kex));
    // Read while the project is still open, since the engine is in use by it.
    const qint32 total = counting->writes;
    // Guards the choice of failing writes below: with more than 10 writes, the first, the middle
    // and the last are three different ones.
    ASSERT_GT(total, 10);
    frame.ExitCommand();
    // Opened and closed with the same kind of engine but without an import. The bytes to compare
    // with thus include whatever opening and closing do by themselves.
    openFailing(0);
    frame.ExitCommand();
    const QByteArray before = BytesOf(target);
    for (const qint32 failAt : {1, total / 2, total}) {
        SCOPED_TRACE(failAt);
        FailingEngine* failing = openFailing(failAt);
        const QStringList memory = Describe();
        log.Take();
        messages.texts.clear();
        EXPECT_FALSE(Import(kex));
        // The count stops at the failing write, which shows that the failure really happened and
        // that the import tried no further writes.
        EXPECT_EQ(failing->writes, failAt);
        EXPECT_EQ(messages.texts.size(), 1);
        EXPECT_EQ(log.Take(), std::vector<std::string>());
        // Checked while the project is still open: what the program would go on showing must be
        // rolled back too, not only the file.
        EXPECT_EQ(Describe(), memory);
        frame.ExitCommand();
        EXPECT_EQ(BytesOf(target), before);
    }
}

// First exports into files that must be refused, then lets exports into an existing and a new file
// fail at chosen writes. No file in the folder may change, appear or vanish.
TEST_F(TeamExchangeTest, ExportsIntoRefusedOrFailingFilesLeaveThemAsTheyWere)
{
    const QString p = dir.file(QStringLiteral("P.kv4"));
    BuildP(p, true);
    const QString jet = dir.file(QStringLiteral("Old.kex"));
    QFile old(jet);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The header contains zero bytes, so its length of 20 is given explicitly; without it the text
    // would end at the first one. With the 2028 zeros the file is 2048 bytes long.
    old.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2028, '\0'));
    old.close();
    const QString main = dir.file(QStringLiteral("Main.kv4"));
    ASSERT_TRUE(QFile::copy(p, main));
    const QString existing = dir.file(QStringLiteral("Existing.kex"));
    path = p;
    ASSERT_TRUE(frame.OpenCommand(p));
    ASSERT_TRUE(Export(existing, 2, ben));

    // Exchange files found damaged only once read: one that an opening
    // would first mend or upgrade (and commit), and one with a code keyed 0.
    const QString damage = QStringLiteral("UPDATE [Codewords] SET [WordID]='x' WHERE rowid=1;");
    const QString mend = QStringLiteral("UPDATE [sys_Fields] SET [Type]=3 WHERE [TopicID]=5 AND [ID]=14;");
    // The columns, their entries in sys_Fields and the version number are taken back together, so
    // that the file looks like an older one throughout.
    const QStringList downgrade = {
        QStringLiteral("ALTER TABLE [Codings] DROP COLUMN [IsText];"),
        QStringLiteral("ALTER TABLE [Codings] DROP COLUMN [Area];"),
        QStringLiteral("ALTER TABLE [Codings] DROP COLUMN [Coverage];"),
        QStringLiteral("ALTER TABLE [Links] DROP COLUMN [IsText];"),
        QStringLiteral("DELETE FROM [sys_Fields] WHERE ([TopicID]=10 AND [ID] IN (19,20,21)) OR ([TopicID]=12 AND [ID]=9);"),
        QStringLiteral("UPDATE [sys_Setup] SET [Value]='100813' WHERE [Key]='%1';").arg(QLatin1String(schema::kVersionKey)),
    };
    const struct {
        const char* name;
        QStringList statements;
    } spoilt[] = {
        {"to be mended", {mend, damage}},
        {"older", downgrade + QStringList{damage}},
        {"code key 0", {QStringLiteral("UPDATE [Codewords] SET [ID]=0 WHERE rowid=1;")}},
    };
    QStringList refused{jet, main};
    for (const auto& s : spoilt) {
        const QString file = dir.file(QStringLiteral("Spoilt %1.kex").arg(QLatin1String(s.name)));
        // Each spoilt file starts as a copy of a working exchange file, so the statements run on
        // it are its only difference.
        ASSERT_TRUE(QFile::copy(existing, file));
        ASSERT_TRUE(projecttest::ExecOnFile(file, s.statements)) << s.name;
        refused.append(file);
    }
    for (const QString& file : std::as_const(refused)) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = BytesOf(file);
        messages.texts.clear();
        EXPECT_FALSE(Export(file));
        // The reason is the caller's to show; the export shows nothing.
        EXPECT_FALSE(exportError.isEmpty());
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(BytesOf(file), bytes);
    }

    // Failing at the first, a middle and the last write: an existing file
    // stays as it was, a new one never appears.
    // The writes of each export counted on a copy first.
    const QString scratch = dir.file(QStringLiteral("Scratch.kex"));
    ASSERT_TRUE(QFile::copy(existing, scratch));
    qint64 intoExisting = 0;
    qint64 intoNew = 0;
    // Adding to a file and making a new one take different numbers of writes, so each is counted
    // by itself.
    exchange.SetEngineFactory([&intoExisting] { return std::make_unique<CountingEngine>(intoExisting); });
    ASSERT_TRUE(Export(scratch));
    exchange.SetEngineFactory([&intoNew] { return std::make_unique<CountingEngine>(intoNew); });
    ASSERT_TRUE(Export(dir.file(QStringLiteral("Probe.kex"))));
    ASSERT_GT(intoExisting, 10);
    ASSERT_GT(intoNew, 10);
    // Taken after the trial files were made and before New.kex is first tried, so a New.kex or a
    // temporary file left by a failed export would stand out.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray existingBytes = BytesOf(existing);
    for (const int share : {0, 1, 2}) {
        SCOPED_TRACE(share);
        for (const QString& file : {existing, dir.file(QStringLiteral("New.kex"))}) {
            const qint64 total = file == existing ? intoExisting : intoNew;
            // Share 0 fails at the first write, 1 at the middle one and 2 at the last: for a total
            // of 200 these are writes 1, 100 and 200.
            const qint64 failAt = share == 0 ? 1 : share == 1 ? total / 2 : total;
            exchange.SetEngineFactory([failAt] {
                auto engine = std::make_unique<FailingEngine>();
                engine->failAt = failAt;
                return engine;
            });
            messages.texts.clear();
            EXPECT_FALSE(Export(file));
            EXPECT_FALSE(exportError.isEmpty());
            EXPECT_TRUE(messages.texts.isEmpty());
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
            EXPECT_EQ(BytesOf(existing), existingBytes);
        }
    }
}

}  // namespace
