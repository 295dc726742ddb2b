// A second start on a project another program holds open: the second one
// is refused, and the first one's log ("-wal") stays where it is. SQLite
// removes a log when a connection closes that can lock the file alone, so
// a lock the first program lost unseen lets the second remove the log
// under it; the first then writes on into a file that no longer has a
// name, and a crash loses everything since its last checkpoint.
//
// A child process (this test program, started on a disabled test) opens
// the project, commits changes in a loop and closes it again, now and then
// also trying a second open of the same file itself, as a second window
// would. A second child opens the project once as the program does, at a
// moment spread over the first one's opening, work and closing. The first
// child is then killed with SIGKILL and the project opened again: no log
// of it was ever removed under it, and every change it acknowledged is in
// the file.

#include "projectfixture.h"

#include "common/childreport.h"
#include "common/eventwait.h"
#include "common/heldlocks.h"
#include "common/scriptedmessages.h"
#include "common/stringtable.h"
#include "common/testutil.h"
#include "document/kordoc.h"
#include "foundation/stringstore.h"
#include "platform/dao/heldfile.h"
#include "platform/jet/databasefilekind.h"
#include "store/storeids.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdarg>
#include <cstdio>

#include <gtest/gtest.h>

using projecttest::Project;

namespace {

constexpr char kFileVariable[] = "KORVAN_SECOND_OPEN_FILE";
constexpr char kSeedVariable[] = "KORVAN_SECOND_OPEN_SEED";
constexpr char kSetupKey[] = "second open counter";

/// Opens the project as the program does (file kind, the check before
/// opening, the engine held until accepted, the tables loaded); closes it
/// again at once. True when it opened; `told` gets what the user was told.
bool OpenAsTheProgramDoes(const QString& path, QStringList* told = nullptr)
{
    testutil::ScriptedMessages messages;
    CKorDoc doc;
    std::unique_ptr<ProjectDataEngine> engine = doc.OpenProjectFile(path, QStringLiteral("MAIN"));
    const bool opened = engine && doc.OpenProject(std::move(engine), false);
    doc.CloseDatabase();
    if (told)
        *told = messages.texts;
    return opened;
}

/// The project's files a process holds open whose names were removed
/// under it. (A look at the project through a link in a private folder
/// keeps the link's descriptor until the project closes: SQLite does not
/// close a file of which the process holds locks.)
QStringList RemovedFilesHeldBy(qint64 pid, const QString& project)
{
    QStringList removed;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target == project + QLatin1String(" (deleted)") || target == project + QLatin1String("-wal (deleted)"))
            removed.append(target);
    }
    return removed;
}


void StartChild(QProcess& child, const QString& test, const QString& path, quint32 seed)
{
    StartChildTest(child, QStringLiteral("SecondOpen.") + test,
                   {{kFileVariable, path}, {kSeedVariable, QString::number(seed & 0x7FFFFFFF)}});
}

}  // namespace

// A look at the file this program holds open (what kind of file it is,
// whether it is a project, a second open, a copy) keeps the locks the
// project holds on it: else another program could open the project and
// remove its log.
TEST(SecondOpen, ALookAtTheOpenProjectKeepsItsLocks)
{
    testutil::TempDir dir;
    const struct {
        const char* name;
        std::function<void(Project&, const QString&)> look;
    } cases[] = {
        {"its kind", [](Project&, const QString& path) { EXPECT_EQ(DetectDatabaseFile(path), DatabaseFileKind::Sqlite); }},
        {"its data type",
         [](Project&, const QString& path) {
             QString type;
             ProjectDataEngine::ReadDataType(path, type);
         }},
        {"a second engine",
         [](Project&, const QString& path) {
             ProjectDataEngine second;
             EXPECT_FALSE(second.Open(path));
         }},
        {"a second open of the program", [](Project&, const QString& path) { EXPECT_FALSE(OpenAsTheProgramDoes(path)); }},
        {"a private copy",
         [](Project&, const QString& path) {
             ProjectDataEngine copy;
             copy.OpenCopy(path, path + QStringLiteral(".copy"));
         }},
        {"a copy of its bytes",
         [](Project&, const QString& path) {
             const QString copy = path + QStringLiteral(".bytes");
             ASSERT_TRUE(dao::CopyHeldFile(path, copy));
             EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(path).size());
         }},
        {"written as a new file",
         [](Project& holder, const QString&) {
             EXPECT_TRUE(holder.engine.WriteAsNewFile(true));
             EXPECT_TRUE(holder.engine.WriteAsNewFile(false));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Just opened, and with changes in its log (then looked at through
        // a private view).
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (changed ? ", changed" : ", unchanged"));
            const QString path = dir.file(QStringLiteral("open%1.kv4").arg(++n));
            Project holder;
            ASSERT_TRUE(holder.Create(path));
            if (changed) {
                ASSERT_TRUE(holder.engine.SetSetupValue(QLatin1String(kSetupKey), QStringLiteral("1")));
            }
            ASSERT_TRUE(testutil::HoldsExclusively(path));
            c.look(holder, path);
            EXPECT_TRUE(testutil::HoldsExclusively(path));
        }
    }
}

// Run only as the child of the test below: the program that holds the
// project. "OPEN" once it holds it, "BEGIN <n>" before a change, "DONE <n>"
// once its commit returned, "CLOSED" once it let the project go.
TEST(SecondOpen, DISABLED_ChildWorksOnTheProject)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    ASSERT_FALSE(path.isEmpty());
    QRandomGenerator random(quint32(qEnvironmentVariableIntValue(kSeedVariable)));
    for (qint32 n = 1;;) {
        Project p;
        // The second program holds it for a moment.
        while (!p.engine.Open(path)) {
            ASSERT_EQ(p.engine.LastErrorKind(), EngineError::InUse) << p.engine.LastError().toStdString();
            QThread::yieldCurrentThread();
        }
        ASSERT_TRUE(p.Load());
        Report("OPEN 0");
        for (const qint32 last = n + 1 + qint32(random.bounded(80)); n < last; ++n) {
            Report("BEGIN %d", n);
            ASSERT_TRUE(p.engine.SetSetupValue(QLatin1String(kSetupKey), QString::number(n)))
                << p.engine.LastError().toStdString();
            Report("DONE %d", n);
            if (const QStringList removed = RemovedFilesHeldBy(QCoreApplication::applicationPid(), path);
                !removed.isEmpty())
                Report("REMOVED %s", qPrintable(removed.join(QLatin1Char(' '))));
            // As a second window of this program would.
            if (random.bounded(6) == 0)
                Report("SELF %d", OpenAsTheProgramDoes(path) ? 1 : 0);
        }
        p.Close();
        Report("CLOSED 0");
    }
}

// Run only as the child of the tests below: the second program.
TEST(SecondOpen, DISABLED_SecondProgramOpens)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    ASSERT_FALSE(path.isEmpty());
    const testutil::OpenStringTable strings;
    QStringList told;
    const bool opened = OpenAsTheProgramDoes(path, &told);
    for (const QString& text : std::as_const(told))
        Report("TOLD %s", qPrintable(text));
    Report("SECOND %d", opened ? 1 : 0);
}

// A file dialog of the program that holds the project opens and closes the
// project's file and its log to see their type. The project keeps its
// locks; a second start is told the project is open elsewhere, and leaves
// the project and its log as they were.
TEST(SecondOpen, ASecondStartIsRefusedAfterTheHolderLookedAtItsFile)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("held.kv4"));
    const QString log = path + QStringLiteral("-wal");
    Project holder;
    ASSERT_TRUE(holder.Create(path));
    ASSERT_TRUE(holder.engine.SetSetupValue(QLatin1String(kSetupKey), QStringLiteral("1")));
    ASSERT_GT(QFileInfo(log).size(), 0);
    for (const QString& file : {path, log}) {
        QFile look(file);
        ASSERT_TRUE(look.open(QIODevice::ReadOnly));
    }
    EXPECT_TRUE(testutil::HoldsExclusively(path));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const QByteArray fileBefore = testutil::ReadFile(path);
    const QByteArray logBefore = testutil::ReadFile(log);

    QProcess second;
    StartChild(second, QStringLiteral("DISABLED_SecondProgramOpens"), path, 0);
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(second.waitForFinished(testutil::kEventWaitMs));
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const QByteArray said = second.readAllStandardOutput();
    EXPECT_TRUE(said.contains("SECOND 0\n")) << said.toStdString();
    const testutil::OpenStringTable strings;
    const QString inUse = LoadString(StoreText::ProjectInUse).arg(QFileInfo(path).fileName());
    EXPECT_TRUE(said.contains("TOLD " + inUse.toUtf8() + '\n')) << said.toStdString();

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
    EXPECT_TRUE(testutil::ReadFile(path) == fileBefore) << "the project changed";
    EXPECT_TRUE(testutil::ReadFile(log) == logBefore) << "the log changed";
    ASSERT_TRUE(holder.engine.SetSetupValue(QLatin1String(kSetupKey), QStringLiteral("2")));
    QString counter;
    ASSERT_TRUE(holder.engine.GetSetupValue(QLatin1String(kSetupKey), counter));
    EXPECT_EQ(counter, QStringLiteral("2"));
}

TEST(SecondOpen, NeverRemovesTheLogOfARunningProgram)
{
    constexpr int kRounds = 16;
    // The second start comes after up to this many of the first one's
    // changes (none: while it opens), and up to this many microseconds
    // later: its opening, work and closing.
    constexpr int kMostLines = 40;
    constexpr int kMostSpreadUs = 20000;
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("big.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
    }
    QRandomGenerator random(20261215);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess first;
        ChildLines lines;
        StartChild(first, QStringLiteral("DISABLED_ChildWorksOnTheProject"), path, random.generate());
        ASSERT_TRUE(first.waitForStarted());
        const int moment = int(random.bounded(kMostLines + 1));
        if (moment > 0) {
            ASSERT_TRUE(WaitForLines(first, lines, "DONE", moment)) << first.readAllStandardError().toStdString();
        }
        QThread::usleep(random.bounded(kMostSpreadUs));

        QProcess second;
        StartChild(second, QStringLiteral("DISABLED_SecondProgramOpens"), path, 0);
        ASSERT_TRUE(second.waitForStarted());
        ASSERT_TRUE(second.waitForFinished(testutil::kEventWaitMs));
        ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        ASSERT_TRUE(second.readAllStandardOutput().contains("SECOND ")) << second.readAllStandardError().toStdString();

        // The first one goes on working after the second start, then is killed.
        ASSERT_TRUE(WaitForLines(first, lines, "DONE", lines.Count("DONE") + 3))
            << first.readAllStandardError().toStdString();
        const QStringList removed = RemovedFilesHeldBy(first.processId(), path);
        ::kill(pid_t(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(testutil::kEventWaitMs));
        lines.ReadFrom(first);
        EXPECT_EQ(removed, QStringList()) << "files removed under the running program";
        EXPECT_FALSE(lines.text.contains("REMOVED")) << lines.text.mid(lines.text.indexOf("REMOVED"), 200).toStdString();

        // Its own second opens were refused while it held the project.
        EXPECT_FALSE(lines.text.contains("SELF 1")) << "this program opened its open project a second time";
        const qint32 acknowledged = lines.Last("DONE");
        const qint32 begun = lines.Last("BEGIN");
        Project p;
        ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
        QString counter;  // none when it was killed before its first change
        p.engine.GetSetupValue(QLatin1String(kSetupKey), counter);
        EXPECT_TRUE(counter.toInt() == acknowledged || counter.toInt() == begun)
            << "the file holds change " << counter.toStdString() << ", acknowledged were up to " << acknowledged;
        p.Close();
        if (HasFailure())
            return;
        // The next first program counts from 1 again.
        ASSERT_TRUE(projecttest::ExecOnFile(path, {QStringLiteral("DELETE FROM [sys_Setup] WHERE [Key]='%1';")
                                                        .arg(QLatin1String(kSetupKey))}));
    }
}
