// A new project file made at a name beside which a killed SQLite program
// left its log and index, or a rollback journal: SQLite read them into the
// new file at its next open, which then held another database's pages or
// was damaged. Every way the store makes a project file at a name refuses
// such a name, names what lies there, and leaves it as it was.

#include "projectfixture.h"

#include "common/leftcompanions.h"
#include "common/stringtable.h"
#include "common/testutil.h"
#include "foundation/stringstore.h"
#include "store/replacedfile.h"
#include "store/storeids.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using projecttest::Project;
using testutil::LeftBy;

namespace {


QString Expected(const QString& path, const QMap<QString, QString>& left)
{
    // The log before its index.
    const QString name = QFileInfo(path).fileName();
    QStringList names;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (left.contains(name + QLatin1String(suffix)))
            names.append(name + QLatin1String(suffix));
    }
    return LoadString(StoreText::CompanionsLeft).arg(name, names.join(QStringLiteral(", ")));
}

/// The names in a folder.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(LeftCompanions, EveryWayToMakeAProjectFileRefusesANameWithAnotherFilesCompanions)
{
    const testutil::OpenStringTable strings;
    testutil::TempDir dir;
    Project open;
    ASSERT_TRUE(open.Create(dir.file(QStringLiteral("open.kv4"))));
    const struct {
        const char* name;
        std::function<bool(const QString& target, QString& error)> make;
    } makers[] = {
        {"a new project",
         [](const QString& target, QString& error) {
             ProjectDataEngine made;
             const bool ok = made.Create(target);
             error = made.LastError();
             EXPECT_TRUE(ok || made.LastErrorKind() == EngineError::Companions);
             return ok;
         }},
        {"a compacted copy", [&open](const QString& target, QString& error) { return open.engine.CompactTo(target, error); }},
        {"a file to replace",
         [](const QString& target, QString& error) {
             ReplacedFile replaced;
             const ReplacedFile::Outcome outcome = replaced.Hold(target);
             error = replaced.Error();
             return outcome == ReplacedFile::Outcome::Free;
         }},
    };
    int n = 0;
    for (const LeftBy by : {LeftBy::Log, LeftBy::Journal}) {
        for (const auto& maker : makers) {
            SCOPED_TRACE(testing::Message() << maker.name << (by == LeftBy::Log ? ", a log" : ", a journal"));
            const QString folder = dir.file(QStringLiteral("f%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString target = QDir(folder).filePath(QStringLiteral("new.kv4"));
            const QMap<QString, QString> left = testutil::LeaveWhatAKilledWriterLeaves(target, by);
            QString error;
            EXPECT_FALSE(maker.make(target, error));
            EXPECT_EQ(error, Expected(target, left));
            EXPECT_EQ(testutil::CompanionsBeside(target), left);
            EXPECT_EQ(Entries(folder), left.keys()) << "nothing made beside them";
        }
    }
    // Beneath them all, the data layer makes no database there either.
    const QString folder = dir.file(QStringLiteral("raw"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("new.kv4"));
    const QMap<QString, QString> left = testutil::LeaveWhatAKilledWriterLeaves(target, LeftBy::Log);
    dao::Database raw;
    EXPECT_FALSE(raw.Create(target));
    EXPECT_EQ(raw.LastStatus(), dao::Status::Companions) << raw.LastError().toStdString();
    EXPECT_EQ(testutil::CompanionsBeside(target), left);
    EXPECT_EQ(Entries(folder), left.keys());
}

// A name found free can have another file's log by the time the new file
// is whole: the file does not take the name then, and what lies there stays.
TEST(LeftCompanions, ALogLeftAfterTheNameWasFoundFreeKeepsTheNewFileFromIt)
{
    const testutil::OpenStringTable strings;
    testutil::TempDir dir;
    const QString target = dir.file(QStringLiteral("new.kv4"));
    const QString finished = dir.file(QStringLiteral("finished.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(finished));
    }
    ReplacedFile replaced;
    ASSERT_EQ(replaced.Hold(target), ReplacedFile::Outcome::Free);
    const QMap<QString, QString> left = testutil::LeaveWhatAKilledWriterLeaves(target, LeftBy::Log);
    EXPECT_FALSE(replaced.ReplaceWith(finished));
    EXPECT_EQ(replaced.Error(), Expected(target, left));
    EXPECT_EQ(testutil::CompanionsBeside(target), left);
    EXPECT_EQ(Entries(dir.path()), left.keys());
}
