// Walks of edits in the browser of the main frame, each chosen by a seed,
// with comments, weights, colours, memo titles, deletions and new codings by
// drop given while an edit waits, undos and redos, and links made: after
// every "Edit text" off each coding, memo and link lies where the edits moved
// it (fuzz/targets/editwalk.h).
// The fuzz target edit_walk walks longer; KORVAN_EDIT_WALK_SEEDS runs more
// seeds here (KORVAN_EDIT_WALK_BYTES longer ones), and KORVAN_EDIT_WALK_TRACE
// writes each step.

#include "common/testutil.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "fuzz/targets/editwalk.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace {

/// Seeds the suite walks; each walk is some 100 steps.
constexpr int kSuiteSeeds = 12;
constexpr size_t kWalkBytes = 360;

class EditWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        g_program.OptionsFilePath = dir.file(QStringLiteral("KORVAN10.prp"));
        g_program.SettingsFolder = dir.path() + QLatin1Char('/');
        BuildOptionDefinitions();
        g_qdaOptions.SetBool(QdaOption::AutomaticBackup, false);
    }
    void TearDown() override
    {
        g_pStringStore->Close();
        g_program = {};
    }

    testutil::TempDir dir;
};

}  // namespace

TEST_F(EditWalkTest, EveryStoredPlaceFollowsTheEditsOfARandomWalk)
{
    const int seeds = qEnvironmentVariableIsSet("KORVAN_EDIT_WALK_SEEDS")
                          ? qEnvironmentVariableIntValue("KORVAN_EDIT_WALK_SEEDS")
                          : kSuiteSeeds;
    // KORVAN_EDIT_WALK_BYTES makes longer walks.
    const size_t length = qEnvironmentVariableIsSet("KORVAN_EDIT_WALK_BYTES")
                              ? size_t(std::max(1, qEnvironmentVariableIntValue("KORVAN_EDIT_WALK_BYTES")))
                              : kWalkBytes;
    // KORVAN_EDIT_WALK_FIRST starts later, to walk one seed again.
    const int first = std::max(1, qEnvironmentVariableIntValue("KORVAN_EDIT_WALK_FIRST"));
    editwalk::Tally tally;
    for (int seed = first; seed < first + seeds; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(length);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        const QString folder = dir.file(QStringLiteral("walk%1").arg(seed));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList faults = editwalk::Walk(bytes.data(), bytes.size(), folder, tally);
        EXPECT_TRUE(faults.isEmpty()) << "seed " << seed << ":\n" << faults.join(u'\n').toStdString();
    }
    // The walks edit, command, undo, link and store, or they check nothing.
    EXPECT_GT(tally.edits, seeds * 10);
    EXPECT_GT(tally.commands, seeds);
    EXPECT_GT(tally.stores, seeds);
    EXPECT_GT(tally.undos, seeds);
    EXPECT_GT(tally.links, seeds / 2);
    std::printf("%d walks: %lld edits, %lld commands while an edit waited, %lld undos and redos, %lld link "
                "commands, %lld stores\n",
                seeds, static_cast<long long>(tally.edits), static_cast<long long>(tally.commands),
                static_cast<long long>(tally.undos), static_cast<long long>(tally.links),
                static_cast<long long>(tally.stores));
}
