// A file written onto a project's own files: an export renamed its file
// over the open project, over a project another program held, or over a
// project's live log, and a new file at a closed project's log name was
// taken for that log at the project's next open. Every writer of whole
// files refuses such a target before anything is written, says why, and
// leaves every file there as it was; a free file is still replaced. A
// symbolic link is judged by the name it leads to, through every link of a
// chain, whether a file has that name yet or not: a writer writes through
// it all the same.

#include "projectfixture.h"

#include "common/childreport.h"
#include "common/stringtable.h"
#include "common/testutil.h"
#include "foundation/externalfiles.h"
#include "foundation/filehelpers.h"
#include "foundation/imageexport.h"
#include "foundation/stringstore.h"
#include "foundation/workbook.h"
#include "platform/dao/filehold.h"
#include "platform/files/completesavefile.h"
#include "store/replacedfile.h"
#include "store/storeids.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

using projecttest::Project;

namespace {


/// Every entry of a folder: its bytes and the file it is.
QMap<QString, QString> EntriesOf(const QString& folder)
{
    QMap<QString, QString> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat entry {};
        ::lstat(QFile::encodeName(dir.filePath(name)).constData(), &entry);
        entries.insert(name, QStringLiteral("%1 %2").arg(qulonglong(entry.st_ino)).arg(
                                 QString::fromLatin1(testutil::ReadFile(dir.filePath(name)).toHex().left(64))) +
                                 QString::number(QFileInfo(dir.filePath(name)).size()));
    }
    return entries;
}

/// A sqlite3 shell with the file open in its shared log mode: another
/// program holding a project, as long as it lives.
class SqliteClient {
public:
    explicit SqliteClient(const QString& path)
    {
        m_shell.Process().start(QStringLiteral("sqlite3"), {path});
        m_shell.Process().write("PRAGMA journal_mode=WAL;SELECT count(*) FROM sqlite_master;SELECT 'HELD 1';\n");
        EXPECT_TRUE(m_shell.WaitFor("HELD", 1)) << m_shell.Errors().toStdString();
    }

private:
    TalkingChild m_shell;
};

struct Writer {
    const char* name;
    /// Writes a whole file at the target; false with what the user is told.
    std::function<bool(const QString& target, QString& error)> write;
    /// Makes new files only: any file there, or link, is refused as there.
    bool makesNew = false;
};

}  // namespace

TEST(WrittenTargets, NoWriterPutsAFileOnAHeldProjectOrAtAFilesLogName)
{
    const testutil::OpenStringTable strings;
    testutil::TempDir dir;
    const QString folder = dir.path();
    Project open;
    ASSERT_TRUE(open.Create(dir.file(QStringLiteral("open.kv4"))));
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("open.kv4-wal"))));
    {
        Project closed;
        ASSERT_TRUE(closed.Create(dir.file(QStringLiteral("closed.kv4"))));
        Project client;
        ASSERT_TRUE(client.Create(dir.file(QStringLiteral("client.kv4"))));
    }
    const SqliteClient client(dir.file(QStringLiteral("client.kv4")));
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("client.kv4-shm"))));
    // A link to a name the open project's log takes.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("open.kv4-wal")), dir.file(QStringLiteral("tolog"))));
    // Links to log names that no file has yet, relative to their folder as
    // a user makes them; one of them reached through a second link.
    ASSERT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("closed.kv4-wal"))));
    ASSERT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("open.kv4-journal"))));
    for (const auto& [link, target] : {std::pair{"toclosedlog", "closed.kv4-wal"}, std::pair{"tojournal", "open.kv4-journal"},
                                       std::pair{"chain", "chained"}, std::pair{"chained", "closed.kv4-journal"}}) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(dir.file(QLatin1String(link))).constData()), 0) << link;
    }

    const QString source = dir.file(QStringLiteral("source.txt"));
    const Writer writers[] = {
        {"a save file",
         [](const QString& target, QString& error) { return SaveWholeFile(target, "written", &error); }},
        {"a copy", [&source](const QString& target, QString& error) { return ReplaceFileByCopy(source, target, &error); }},
        {"a workbook",
         [&dir](const QString& target, QString& error) {
             // A workbook of the newer kind, whatever the name: no office
             // program is asked to convert it.
             CWorkbook book;
             QString saved;
             return book.Create(dir.file(QStringLiteral("any.xlsx"))) && book.AddSheet(QStringLiteral("S")) &&
                    book.Save(target, &saved, &error);
         }},
        {"a picture",
         [](const QString& target, QString& error) {
             QImage picture(4, 4, QImage::Format_RGB32);
             picture.fill(Qt::darkGreen);
             return WriteImageFile(picture, target, QStringLiteral("image/png"), -1, error);
         }},
        {"an archive",
         [&source](const QString& target, QString& error) { return ZipFileList(target, {source}, nullptr, &error); }},
        {"a new project",
         [](const QString& target, QString& error) {
             ProjectDataEngine made;
             const bool ok = made.Create(target);
             error = made.LastError();
             return ok;
         },
         true},
        {"a compacted copy", [&open](const QString& target, QString& error) { return open.engine.CompactTo(target, error); },
         true},
        {"a project file in another's place",
         [&dir, &source](const QString& target, QString& error) {
             ReplacedFile replaced;
             const ReplacedFile::Outcome outcome = replaced.Hold(target);
             error = outcome == ReplacedFile::Outcome::InUse ? replaced.InUseMessage() : replaced.Error();
             if (outcome != ReplacedFile::Outcome::Free && outcome != ReplacedFile::Outcome::Held)
                 return false;
             const QString finished = dir.file(QStringLiteral("finished"));
             return QFile::copy(source, finished) && replaced.ReplaceWith(finished);
         }},
        {"a database",
         [](const QString& target, QString& error) {
             dao::Database made;
             const bool ok = made.Create(target);
             error = made.LastError();
             return ok;
         },
         true},
    };
    const QString inUse = LoadString(StoreText::ProjectInUse);
    const QString logName = LoadString(220420);
    const struct {
        const char* name;
        const char* target;
        QString said;
    } targets[] = {
        {"the open project", "open.kv4", inUse.arg(QStringLiteral("open.kv4"))},
        {"a project another program holds", "client.kv4", inUse.arg(QStringLiteral("client.kv4"))},
        {"the open project's live log", "open.kv4-wal", logName.arg(QStringLiteral("open.kv4-wal"), QStringLiteral("open.kv4"))},
        {"the open project's index", "open.kv4-shm", logName.arg(QStringLiteral("open.kv4-shm"), QStringLiteral("open.kv4"))},
        {"a closed project's log name", "closed.kv4-wal", logName.arg(QStringLiteral("closed.kv4-wal"), QStringLiteral("closed.kv4"))},
        {"a closed project's journal name", "closed.kv4-journal",
         logName.arg(QStringLiteral("closed.kv4-journal"), QStringLiteral("closed.kv4"))},
        {"a link to the open project's log", "tolog", logName.arg(QStringLiteral("open.kv4-wal"), QStringLiteral("open.kv4"))},
        {"a link to a closed project's log name", "toclosedlog",
         logName.arg(QStringLiteral("closed.kv4-wal"), QStringLiteral("closed.kv4"))},
        {"a link to the open project's journal name", "tojournal",
         logName.arg(QStringLiteral("open.kv4-journal"), QStringLiteral("open.kv4"))},
        {"a chain of two links to a closed project's journal name", "chain",
         logName.arg(QStringLiteral("closed.kv4-journal"), QStringLiteral("closed.kv4"))},
    };
    ASSERT_TRUE(testutil::WriteFile(source, "source"));
    for (const auto& target : targets) {
        const QString path = dir.file(QLatin1String(target.target));
        for (const Writer& writer : writers) {
            SCOPED_TRACE(testing::Message() << writer.name << " onto " << target.name);
            const QMap<QString, QString> before = EntriesOf(folder);
            QString error;
            EXPECT_FALSE(writer.write(path, error));
            // A writer of new files refuses whatever is there for that alone.
            const bool there = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
            if (!(writer.makesNew && there)) {
                EXPECT_EQ(error, target.said);
            }
            EXPECT_EQ(EntriesOf(folder), before);
        }
    }
    // The open project and its log are whole: it goes on as before.
    open.Close();
    ASSERT_TRUE(open.Open(dir.file(QStringLiteral("open.kv4"))));

    // A free file of any kind is still replaced, a free name still taken.
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString fresh = dir.file(QStringLiteral("fresh-%1.out").arg(QLatin1String(writer.name)));
        QString error;
        EXPECT_TRUE(writer.write(fresh, error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(fresh));
    }
    const QString notes = dir.file(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testutil::WriteFile(notes, "old notes"));
    QString error;
    EXPECT_TRUE(SaveWholeFile(notes, "new notes", &error)) << error.toStdString();
    EXPECT_EQ(testutil::ReadFile(notes), QByteArray("new notes"));
}
