// The wait window's lines as headless work sets them: a heading that names
// the whole work before each step's count, and a scope that shows a window
// only when none is shown.

#include "common/recordingwaithost.h"
#include "common/testutil.h"

#include "foundation/ids.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"

#include <gtest/gtest.h>

namespace {

class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1)); }
    void TearDown() override { g_pStringStore->Close(); }

    static QString Line(const QString& work, const QString& step)
    {
        return LoadString(FoundationText::WaitHeadingAndStep).arg(work, step);
    }
};

}  // namespace

TEST_F(WaitWindowTest, AHeadingNamesTheWorkBeforeEachStepUntilTheWindowCloses)
{
    testutil::RecordingWaitHost host;
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Export")));
    SetWaitHeading(QStringLiteral("Export"));
    SetWaitText(QStringLiteral("1 of 2"));
    SetWaitText(QStringLiteral("2 of 2"));
    SetWaitHeading(QString());
    SetWaitText(QStringLiteral("saving"));
    SetWaitHeading(QStringLiteral("Export"));
    CloseWaitWindow();
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Next")));
    SetWaitText(QStringLiteral("step"));   // the heading went with the window
    CloseWaitWindow();
    EXPECT_EQ(host.texts, QStringList({QStringLiteral("Export"), Line(QStringLiteral("Export"), QStringLiteral("1 of 2")),
                                       Line(QStringLiteral("Export"), QStringLiteral("2 of 2")),
                                       QStringLiteral("saving"), QStringLiteral("Next"), QStringLiteral("step")}));
    // Without a window nothing is shown and nothing fails.
    SetWaitHeading(QStringLiteral("Export"));
    SetWaitText(QStringLiteral("lost"));
    KeepWaitWindowPainted();
    EXPECT_EQ(host.texts.size(), 6);
    SetWaitHeading(QString());
}

TEST_F(WaitWindowTest, AScopeShowsAWindowOnlyWhenNoneIsShownAndClosesOnlyItsOwn)
{
    testutil::RecordingWaitHost host;
    {
        const WaitWindowScope outer(QStringLiteral("Print"));
        EXPECT_EQ(host.opened, 1);
        {
            const WaitWindowScope inner(QStringLiteral("Page 1"));
            EXPECT_EQ(host.opened, 1);   // the shown window takes the line
        }
        EXPECT_NE(GetWaitWindow(), nullptr);
        EXPECT_EQ(host.closed, 0);
    }
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(GetWaitWindow(), nullptr);
    EXPECT_EQ(host.texts, QStringList({QStringLiteral("Print"), QStringLiteral("Page 1")}));

    // A host that cannot make a window: the work runs without one.
    host.refuse = true;
    {
        const WaitWindowScope refused(QStringLiteral("Print"));
        EXPECT_EQ(GetWaitWindow(), nullptr);
    }
    EXPECT_EQ(host.closed, 1);
}
