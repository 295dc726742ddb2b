// A project that an object of static storage still holds open when the
// program ends, as a fuzz target keeps one across its inputs, is closed by
// the exit handlers: after main returned, when other objects of static
// storage may be gone already. It closes safely and whole: what it
// committed is written from its log into the file, and nothing freed is
// read on the way.

#include "projectfixture.h"

#include "common/childreport.h"
#include "common/eventwait.h"
#include "common/testutil.h"
#include "document/kordoc.h"
#include "store/projectdataengine.h"

#include <QDir>
#include <QProcess>

#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr char kFileVariable[] = "KORVAN_OPEN_AT_EXIT_FILE";
constexpr char kSetupKey[] = "open at exit";

// Destroyed by the exit handlers, with the project still open in it.
std::unique_ptr<CKorDoc> g_heldToTheEnd;

}  // namespace

// Run only as the child of the test below: opens the project as the
// program does, commits a change and returns with the project open.
TEST(OpenAtExit, DISABLED_ChildEndsWithItsProjectOpen)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    ASSERT_FALSE(path.isEmpty());
    g_heldToTheEnd = std::make_unique<CKorDoc>();
    std::unique_ptr<ProjectDataEngine> engine = g_heldToTheEnd->OpenProjectFile(path, QStringLiteral("MAIN"));
    ASSERT_TRUE(engine);
    ASSERT_TRUE(g_heldToTheEnd->OpenProject(std::move(engine), false));
    ASSERT_TRUE(g_heldToTheEnd->GetEngine()->SetSetupValue(QLatin1String(kSetupKey), QStringLiteral("kept")));
    Report("COMMITTED 1");
}

TEST(OpenAtExit, AProjectStillOpenWhenTheProgramEndsIsClosedIntoItsFile)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("open.kv4"));
    {
        projecttest::Project p;
        ASSERT_TRUE(p.Create(path));
    }
    QProcess child;
    StartChildTest(child, QStringLiteral("OpenAtExit.DISABLED_ChildEndsWithItsProjectOpen"), {{kFileVariable, path}});
    ASSERT_TRUE(child.waitForFinished(testutil::kEventWaitMs));
    const QByteArray errors = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
    EXPECT_TRUE(child.readAllStandardOutput().contains("COMMITTED 1\n"));

    // One file, which holds the change.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("open.kv4")});
    projecttest::Project p;
    ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
    QString value;
    ASSERT_TRUE(p.engine.GetSetupValue(QLatin1String(kSetupKey), value));
    EXPECT_EQ(value, QStringLiteral("kept"));
}
