// Project files that another program holds, and files reached another way
// than by their own name: a look at a held file is refused by every name
// it has, a look at a free one reads every commit, a file that may not be
// written is refused for that reason, and a symbolic link opens its target.

#include "projectfixture.h"

#include "common/childreport.h"
#include "common/eventwait.h"
#include "common/scriptedmessages.h"
#include "common/sqliteshell.h"
#include "common/stringtable.h"
#include "common/testutil.h"
#include "document/kordoc.h"
#include "foundation/stringstore.h"
#include "platform/dao/database.h"
#include "store/storeids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

using projecttest::Project;

namespace {

constexpr char kFileVariable[] = "KORVAN_HELD_FILE";
constexpr char kChangedVariable[] = "KORVAN_HELD_CHANGED";
constexpr char kCounterKey[] = "held counter";
// The user the tests become where they run as root.
constexpr uid_t kOtherUser = 65534;


/// Every file of a folder and its bytes.
QMap<QString, QByteArray> FilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, testutil::ReadFile(dir.filePath(name)));
    return files;
}

QString Counter(ProjectDataEngine& engine)
{
    QString value;
    engine.GetSetupValue(QLatin1String(kCounterKey), value);
    return value;
}

/// Opens the project as the program does and closes it again; true when
/// it opened, `told` what the user was told.
bool OpenAsTheProgramDoes(const QString& path, QStringList& told)
{
    testutil::ScriptedMessages messages;
    CKorDoc doc;
    std::unique_ptr<ProjectDataEngine> engine = doc.OpenProjectFile(path, QStringLiteral("MAIN"));
    const bool opened = engine && doc.OpenProject(std::move(engine), false);
    doc.CloseDatabase();
    told = messages.texts;
    return opened;
}

/// Another program that holds a project: this test program as a child,
/// holding it as the program does, or the sqlite3 shell, holding it as
/// SQLite programs share a file in its log mode.
class Holder {
public:
    enum class Kind { ThisProgram, SqliteShell };

    Holder(Kind kind, const QString& path, bool changed) : m_kind(kind)
    {
        QProcess& child = m_child.Process();
        if (kind == Kind::ThisProgram) {
            StartChildTest(child, QStringLiteral("HeldFiles.DISABLED_HoldsTheProject"),
                           {{kFileVariable, path}, {kChangedVariable, changed ? QStringLiteral("1") : QString()}});
        } else {
            child.start(QStringLiteral("sqlite3"), {path});
            // A statement that reads a table opens the file, and a shared
            // log index beside it, which the shell keeps until it ends.
            child.write(QByteArray("SELECT count(*) FROM sys_Setup;") + (changed ? SetCounter(1) : QByteArray()) +
                        "SELECT 'HELD 1';\n");
        }
        EXPECT_TRUE(m_child.WaitFor("HELD", 1)) << m_child.Errors().toStdString();
    }

    /// Commits `n` as the counter, and waits until it is acknowledged.
    void Commit(int n)
    {
        const QByteArray number = QByteArray::number(n);
        const QByteArray line = m_kind == Kind::ThisProgram ? number : SetCounter(n) + "SELECT 'DONE " + number + "';";
        EXPECT_TRUE(m_child.Ask(line, "DONE")) << m_child.Errors().toStdString();
    }
    void Kill() { m_child.Kill(); }

private:
    static QByteArray SetCounter(int n)
    {
        return "DELETE FROM sys_Setup WHERE Key='held counter';"
               "INSERT INTO sys_Setup(Key,Value) VALUES('held counter','" +
               QByteArray::number(n) + "');";
    }

    Kind m_kind;
    TalkingChild m_child;
};

}  // namespace

// Run only as the child of the tests below: holds the project as the
// program does, with a commit in its log when asked; commits each number
// it reads; "HELD 1" once it holds the file, "DONE <n>" after each commit.
TEST(HeldFiles, DISABLED_HoldsTheProject)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    ASSERT_FALSE(path.isEmpty());
    Project p;
    ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
    if (!qEnvironmentVariableIsEmpty(kChangedVariable)) {
        ASSERT_TRUE(p.engine.SetSetupValue(QLatin1String(kCounterKey), QStringLiteral("1")));
    }
    Report("HELD 1");
    for (std::string line; std::getline(std::cin, line);) {
        ASSERT_TRUE(p.engine.SetSetupValue(QLatin1String(kCounterKey), QString::fromStdString(line)));
        Report("DONE %s", line.c_str());
    }
}

// Add project… and every other look read a held file without a lock where
// its log was empty or lay beside another of its names: it merged what the
// holder had not committed, or missed what it had. Now a look is refused
// while any program holds the file, by every name, and a look at a free
// file reads every commit, also one in the log beside another name.
TEST(HeldFiles, ALookAtAHeldProjectIsRefusedByEveryNameAndAFreeOneReadsEveryCommit)
{
    const testutil::OpenStringTable strings;
    const struct {
        const char* name;
        std::function<bool(const QString& file, const QString& scratch, QString& counter)> look;
    } looks[] = {
        {"as Add project reads it",
         [](const QString& file, const QString& scratch, QString& counter) {
             ProjectDataEngine copy;
             const bool read = copy.OpenCopy(file, scratch);
             if (read)
                 counter = Counter(copy);
             else
                 EXPECT_EQ(copy.LastErrorKind(), EngineError::InUse) << copy.LastError().toStdString();
             return read;
         }},
        {"its data type",
         [](const QString& file, const QString&, QString&) {
             QString type;
             return ProjectDataEngine::ReadDataType(file, type);
         }},
        {"a read-only look",
         [](const QString& file, const QString&, QString& counter) {
             dao::Database look;
             if (!look.OpenReadOnly(file)) {
                 EXPECT_EQ(look.LastStatus(), dao::Status::InUse) << look.LastError().toStdString();
                 return false;
             }
             QVariant value;
             look.QueryValue(QStringLiteral("SELECT Value FROM sys_Setup WHERE Key=?;"),
                             {QLatin1String(kCounterKey)}, value);
             counter = value.toString();
             return true;
         }},
    };
    int n = 0;
    for (const Holder::Kind kind : {Holder::Kind::ThisProgram, Holder::Kind::SqliteShell}) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(testing::Message() << (kind == Holder::Kind::ThisProgram ? "this program" : "sqlite3")
                                            << (changed ? ", a commit in its log" : ", just opened"));
            testutil::TempDir dir;
            testutil::TempDir scratch;
            const QString path = dir.file(QStringLiteral("held.kv4"));
            const QString other = dir.file(QStringLiteral("other name.kv4"));
            {
                Project p;
                ASSERT_TRUE(p.Create(path));
            }
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
            Holder holder(kind, path, changed);
            const QMap<QString, QByteArray> before = FilesOf(dir.path());
            for (const QString& name : {path, other}) {
                for (const auto& look : looks) {
                    SCOPED_TRACE(testing::Message() << QFileInfo(name).fileName().toStdString() << ", "
                                                    << look.name);
                    QString counter;
                    EXPECT_FALSE(look.look(name, scratch.file(QStringLiteral("copy%1.kv4").arg(++n)), counter));
                }
            }
            EXPECT_EQ(FilesOf(dir.path()), before) << "a look changed a held file";
            holder.Commit(2);
            holder.Kill();
            // Free now, with its last commit still in the log beside one name.
            for (const QString& name : {path, other}) {
                for (const auto& look : looks) {
                    SCOPED_TRACE(testing::Message() << "free, " << QFileInfo(name).fileName().toStdString()
                                                    << ", " << look.name);
                    QString counter;
                    EXPECT_TRUE(look.look(name, scratch.file(QStringLiteral("copy%1.kv4").arg(++n)), counter));
                    if (look.name != looks[1].name) {
                        EXPECT_EQ(counter, QStringLiteral("2"));
                    }
                }
            }
        }
    }
}

// While this program reads a file, no writer of this program opens it.
TEST(HeldFiles, NoWriterOfThisProgramOpensAFileWhileALookReadsIt)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("read.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
    }
    dao::Database look;
    ASSERT_TRUE(look.OpenReadOnly(path)) << look.LastError().toStdString();
    dao::Database second;
    ASSERT_TRUE(second.OpenReadOnly(path)) << "looks go on beside each other";
    ProjectDataEngine writer;
    EXPECT_FALSE(writer.Open(path));
    EXPECT_EQ(writer.LastErrorKind(), EngineError::InUse) << writer.LastError().toStdString();
    look.Close();
    second.Close();
    EXPECT_TRUE(writer.Open(path)) << writer.LastError().toStdString();
}

// Run only as the child of the test below: becomes another user where it
// runs as root, then opens the project as the program does.
TEST(HeldFiles, DISABLED_OpensAsAUserWhoMayNotWriteIt)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    ASSERT_FALSE(path.isEmpty());
    const testutil::OpenStringTable strings;  // read before the language table may be out of reach
    if (::geteuid() == 0) {
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setgid(kOtherUser), 0);
        ASSERT_EQ(::setuid(kOtherUser), 0);
        // The leak checker stops this process's threads to read them.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    QStringList told;
    const bool opened = OpenAsTheProgramDoes(path, told);
    for (const QString& text : std::as_const(told))
        Report("TOLD %s", qPrintable(text));
    Report("OPENED %d", opened ? 1 : 0);
}

// A project the user may not write was refused as "disk I/O error: Bad file
// descriptor", one in a folder the user may not write as "attempt to write
// a readonly database". The message names the cause; nothing changes.
TEST(HeldFiles, AProjectTheUserMayNotWriteIsRefusedWithThatCause)
{
    const testutil::OpenStringTable strings;
    const struct {
        const char* name;
        bool folder;  // else the file itself may not be written
        int text;
    } cases[] = {
        {"the file", false, StoreText::FileNotWritable},
        {"its folder", true, StoreText::FolderNotWritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const QString folder = dir.file(QStringLiteral("project"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("readonly.kv4"));
        {
            Project p;
            ASSERT_TRUE(p.Create(path));
        }
        // The other user reaches the folder; only the file, or only the
        // folder, is kept from being written.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder ? 0555 : 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.folder ? 0666 : 0444), 0);
        const QMap<QString, QByteArray> before = FilesOf(folder);

        QProcess child;
        StartChildTest(child, QStringLiteral("HeldFiles.DISABLED_OpensAsAUserWhoMayNotWriteIt"),
                       {{kFileVariable, path}});
        ASSERT_TRUE(child.waitForFinished(testutil::kEventWaitMs));
        const QByteArray said = child.readAllStandardOutput();
        ASSERT_EQ(child.exitCode(), 0) << said.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_TRUE(said.contains("OPENED 0\n")) << said.toStdString();
        const QString expected = LoadString(c.text).arg(QFileInfo(path).fileName());
        EXPECT_TRUE(said.contains("TOLD " + expected.toUtf8() + '\n')) << said.toStdString();
        EXPECT_EQ(FilesOf(folder), before);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// A project reached through a symbolic link was refused: "Too many levels
// of symbolic links". It opens as its target, which holds the log and the
// locks, so that a second open by either name is refused.
TEST(HeldFiles, AProjectReachedThroughASymbolicLinkOpensAndIsHeldAsItsTarget)
{
    const testutil::OpenStringTable strings;
    testutil::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("real"))));
    const QString target = dir.file(QStringLiteral("real/project.kv4"));
    const QString link = dir.file(QStringLiteral("link.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(target));
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("real/project.kv4"), link));

    QStringList told;
    EXPECT_TRUE(OpenAsTheProgramDoes(link, told)) << told.join(u'\n').toStdString();
    Project p;
    ASSERT_TRUE(p.Open(link)) << p.engine.LastError().toStdString();
    EXPECT_EQ(p.engine.GetPath(), target);
    ASSERT_TRUE(p.engine.SetSetupValue(QLatin1String(kCounterKey), QStringLiteral("1")));
    EXPECT_GT(QFileInfo(target + QStringLiteral("-wal")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral("-wal")));

    const QString inUse = LoadString(StoreText::ProjectInUse).arg(QStringLiteral("project.kv4"));
    for (const QString& name : {link, target}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(OpenAsTheProgramDoes(name, told));
        EXPECT_EQ(told, QStringList{inUse});
        const QByteArray said = testutil::AskTheSqliteShell({name, QStringLiteral("SELECT count(*) FROM sys_Setup;")});
        EXPECT_TRUE(testutil::RefusedAsLocked(said)) << said.toStdString();
    }
    p.Close();
    for (const QString& name : {link, target}) {
        SCOPED_TRACE(name.toStdString());
        Project again;
        ASSERT_TRUE(again.Open(name)) << again.engine.LastError().toStdString();
        EXPECT_EQ(Counter(again.engine), QStringLiteral("1"));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QByteArray said = testutil::AskTheSqliteShell(
        {link, QStringLiteral("SELECT Value FROM sys_Setup WHERE Key='held counter';")});
    EXPECT_EQ(said, "0 1\n");
}
