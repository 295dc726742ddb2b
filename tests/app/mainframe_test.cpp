// The main frame: the fifteen layouts of the view mask, hiding, maximising
// and restoring panes from their captions, splitter drags, the settings
// written and read by a new frame, the status bar and the start-up that
// opens the command-line project or ends the program.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/baseview.h"
#include "app/framehelp.h"
#include "app/framesettings.h"
#include "app/mainframe.h"
#include "app/splitterwndex.h"
#include "common/scriptedmessages.h"
#include "common/screenshots.h"
#include "common/testutil.h"
#include "document/kordoc.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "store/projectdataengine.h"
#include "app/projectcontroller.h"
#include "app/panecontroller.h"
#include "app/framestatusbar.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using View = PaneController::View;
// The profile section the tests seed by hand. FrameSettings::Load takes its masks and splitter
// width from the same section, so a different spelling here would leave every frame on its
// defaults.
const QString kMainWindow = QStringLiteral("MainWindow");

// Fixture that gives each test its own profile file in a temporary folder. The string table, the
// program paths and the options are globals, so they are set up anew for each test and no frame
// may outlive the test body.
class MainFrameTest : public ::testing::Test {
protected:
    // If the string table cannot be opened, the assertion leaves SetUp at once and the test body
    // does not run. The pane option is set after the definitions are built and fixes which content
    // stands in which view: with true, Blau holds the document system.
    void SetUp() override
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        g_program.ProfilePath = m_dir.file(QStringLiteral("KORVAN10.ini"));
        g_program.OptionsFilePath.clear();
        BuildOptionDefinitions();
        g_qdaOptions.SetBool(QdaOption::PaneLayout, true);
    }
    // Resetting g_program matters because m_dir, and the profile in it, goes away with the
    // fixture; a later test must not find the old path.
    void TearDown() override
    {
        g_pStringStore->Close();
        g_program = {};
    }
    // Builds a new reader on the current path at each call, so it can be used before a frame
    // exists as well as after one has closed.
    PrivateProfile Profile() const { return PrivateProfile(g_program.ProfilePath); }
    // A frame of a fixed size, shown normally, with the profile's settings.
    std::unique_ptr<CMainFrame> ShowFrame(int viewState = -1)
    {
        PrivateProfile profile = Profile();
        // With the default of -1 the key is left alone, so the frame starts with whatever mask the
        // file already holds.
        if (viewState >= 0) {
            EXPECT_TRUE(profile.WriteInt(kMainWindow, QStringLiteral("ViewState"), viewState));
        }
        // Ten numbers: the second is the show command, 1 for a normal window, and the last four
        // are left, top, right and bottom, which gives 800 by 600 at the origin. A test that wants
        // a stored placement to survive must not go through this helper, since it overwrites the
        // key.
        EXPECT_TRUE(profile.WriteString(kMainWindow, QStringLiteral("WindowPos"),
                                        QStringLiteral("0,1,0,0,0,0,0,0,800,600")));
        auto frame = std::make_unique<CMainFrame>();
        frame->ShowWithPlacement();
        // Callers measure views and click on them right away, so the frame has to be on screen
        // with its layout done.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get(), testutil::kEventWaitMs));
        return frame;
    }
    // Views can sit in nested splitters, where each one's geometry is relative to a different
    // parent. Mapping the origin into the frame makes positions from both columns comparable.
    static QRect Place(CMainFrame& frame, View view)
    {
        QWidget* widget = frame.Panes().ViewAt(view);
        return QRect(widget->mapTo(&frame, QPoint(0, 0)), widget->size());
    }

    testutil::TempDir m_dir;
};

// Which views stand in which column, upper first.
struct Layout {
    // Sum of the view bits, 2 shifted left by the view's number: Blau 2, White 4, Black 8, Green
    // 16.
    int mask;
    QList<View> left;
    // Empty when a single view fills the whole central area.
    QList<View> right;
};

}  // namespace

// Runs through the even masks from 2 to 30, which are all non-empty combinations of the four view
// bits, with a new frame for each.
TEST_F(MainFrameTest, EveryMaskGivesItsLayout)
{
    using enum PaneController::View;
    // Green's column depends on its company. In 18 (2 + 16) it stands right of Blau, while in 26
    // (2 + 8 + 16) it moves under Blau because Black takes the right side. White moves left in the
    // same way when only Black is beside it, as in 12.
    const Layout layouts[] = {
        {2, {Blau}, {}},           {4, {White}, {}},          {8, {Black}, {}},
        {16, {Green}, {}},         {6, {Blau}, {White}},      {10, {Blau}, {Black}},
        {12, {White}, {Black}},    {14, {Blau}, {White, Black}}, {18, {Blau}, {Green}},
        {20, {Green}, {White}},    {22, {Blau, Green}, {White}}, {24, {Green}, {Black}},
        {26, {Blau, Green}, {Black}}, {28, {Green}, {White, Black}}, {30, {Blau, Green}, {White, Black}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.mask);
        auto frame = ShowFrame(layout.mask);
        // The mask has to come through loading unchanged; otherwise the geometry below would be
        // checked against another layout.
        EXPECT_EQ(frame->Settings().viewState, layout.mask);
        const QList<View> shown = layout.left + layout.right;
        // Checks the hidden views too, so a view shown in excess fails just like a missing one.
        for (int view = 0; view < PaneController::ViewCount; ++view)
            EXPECT_EQ(frame->Panes().ViewAt(View(view))->isVisible(), shown.contains(View(view))) << "view " << view;
        const QRect central = frame->centralWidget()->geometry();
        // There is no right column to compare with here, and layout.right.at(0) below would read
        // from an empty list.
        if (layout.right.isEmpty()) {
            EXPECT_EQ(Place(*frame, layout.left.at(0)).size(), central.size());
            continue;
        }
        // The left column is as wide as "Splitter 1"; stacked views share x.
        for (View view : layout.left) {
            // No test step writes "Splitter 1" or drags a bar, so the stored width is absent and
            // the default applies.
            EXPECT_EQ(Place(*frame, view).width(), FrameSettings::kDefaultSplitter);
            EXPECT_LT(Place(*frame, view).right(), Place(*frame, layout.right.at(0)).left());
        }
        // Only a column of two has an upper and a lower view to compare; the first in the list
        // must end above the start of the second.
        for (const QList<View>& column : {layout.left, layout.right})
            if (column.size() == 2) {
                EXPECT_EQ(Place(*frame, column.at(0)).left(), Place(*frame, column.at(1)).left());
                EXPECT_LT(Place(*frame, column.at(0)).bottom(), Place(*frame, column.at(1)).top());
            }
    }
}

// The option swaps contents in pairs, Blau with White and Black with Green, while the view bits
// and their places stay the same.
TEST_F(MainFrameTest, PaneContentsFollowOption12)
{
    auto frame = ShowFrame(30);
    EXPECT_EQ(frame->Panes().ViewAt(View::Blau)->Title(), QStringLiteral("Document System"));
    EXPECT_EQ(frame->Panes().ViewAt(View::White)->Title(), QStringLiteral("Document Browser"));
    EXPECT_EQ(frame->Panes().ViewAt(View::Black)->Title(), QStringLiteral("Retrieved Segments"));
    EXPECT_EQ(frame->Panes().ViewAt(View::Green)->Title(), QStringLiteral("Code System"));
    // The first frame goes before the option changes, so that the second one builds its panes
    // under the new value and two frames never share the profile.
    frame.reset();

    g_qdaOptions.SetBool(QdaOption::PaneLayout, false);
    frame = ShowFrame(30);
    EXPECT_EQ(frame->Panes().ViewAt(View::Blau)->Title(), QStringLiteral("Document Browser"));
    EXPECT_EQ(frame->Panes().ViewAt(View::White)->Title(), QStringLiteral("Document System"));
    EXPECT_EQ(frame->Panes().ViewAt(View::Black)->Title(), QStringLiteral("Code System"));
    EXPECT_EQ(frame->Panes().ViewAt(View::Green)->Title(), QStringLiteral("Retrieved Segments"));
    // The pane command names a content: the document tree's sits in White now.
    frame->Commands().Execute(CommandId::PaneDocumentTree);
    // 30 - 4 = 26: the command took White away. Had it gone by view instead of content, Blau would
    // have gone and the mask would be 28.
    EXPECT_EQ(frame->Settings().viewState, 26);
}

// Reads the settings straight from the file without a frame, so only the loading rules are tested.
TEST_F(MainFrameTest, StoredMasksAndSizesAreMadeUsable)
{
    // In the first row 7 is 4 + 2 + 1 and loses the 1, giving 6. In the third, 64 and 33 hold no
    // view bit at all, so both masks fall back to 30; the button state 5 becomes 1 and the width
    // -40 is raised to 20. The last row lowers 99999 to 10000.
    const struct {
        int viewState, oldViewState, buttonState, splitter;
        int expectedView, expectedOld, expectedButton, expectedSplitter;
    } cases[] = {
        {7, 30, 1, 350, 6, 30, 1, 350},      // the odd bit builds no view
        {0, 0, 0, 350, 30, 30, 0, 350},      // nothing visible would never show again
        {64, 33, 5, -40, 30, 30, 1, 20},
        {12, 14, 0, 99999, 12, 14, 0, 10000},
    };
    // Each round writes all four keys, so no value of the round before can leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewState);
        PrivateProfile profile = Profile();
        profile.WriteInt(kMainWindow, QStringLiteral("ViewState"), c.viewState);
        profile.WriteInt(kMainWindow, QStringLiteral("OldViewState"), c.oldViewState);
        profile.WriteInt(kMainWindow, QStringLiteral("ButtonState"), c.buttonState);
        profile.WriteInt(kMainWindow, QStringLiteral("Splitter 1"), c.splitter);
        const FrameSettings s = FrameSettings::Load(profile);
        EXPECT_EQ(s.viewState, c.expectedView);
        EXPECT_EQ(s.oldViewState, c.expectedOld);
        EXPECT_EQ(s.buttonState, c.expectedButton);
        EXPECT_EQ(s.splitter1, c.expectedSplitter);
    }
}

// Follows the three linked settings: viewState is the current mask, oldViewState the mask to
// return to, and buttonState is 0 while a single view is left and 1 otherwise.
TEST_F(MainFrameTest, CaptionButtonsHideMaximiseAndRestore)
{
    auto frame = ShowFrame(30);
    // Maximise the browser from its caption, then restore.
    CBaseView* browser = frame->Panes().ViewAt(View::White);
    QTest::mouseClick(browser->MaximiseButton(), Qt::LeftButton);
    EXPECT_EQ(frame->Settings().viewState, ViewBit::White);
    EXPECT_EQ(frame->Settings().buttonState, 0);
    EXPECT_EQ(frame->Settings().oldViewState, 30);
    // Hiding the only visible view would leave an empty frame, so its button is disabled until the
    // others are back.
    EXPECT_FALSE(browser->HideButton()->isEnabled());
    EXPECT_EQ(browser->MaximiseButton()->toolTip(), QStringLiteral("Restore panes"));
    // The same button restores: with one view showing, a click takes the mask from oldViewState
    // instead of maximising.
    QTest::mouseClick(browser->MaximiseButton(), Qt::LeftButton);
    EXPECT_EQ(frame->Settings().viewState, 30);
    EXPECT_EQ(frame->Settings().buttonState, 1);
    EXPECT_TRUE(browser->HideButton()->isEnabled());

    // Hiding views one by one; the last one stays, and its restore brings
    // back the two views it was left with.
    QTest::mouseClick(frame->Panes().ViewAt(View::Black)->HideButton(), Qt::LeftButton);
    // Each hide subtracts one view bit: 30 - 8 = 22, then 22 - 16 = 6, then 6 - 4 = 2.
    EXPECT_EQ(frame->Settings().viewState, 22);
    QTest::mouseClick(frame->Panes().ViewAt(View::Green)->HideButton(), Qt::LeftButton);
    EXPECT_EQ(frame->Settings().viewState, 6);
    QTest::mouseClick(frame->Panes().ViewAt(View::White)->HideButton(), Qt::LeftButton);
    EXPECT_EQ(frame->Settings().viewState, 2);
    // Getting down to one view by hiding ends in the same state as maximising: the button state
    // turns 0 and the mask before the last hide, 6, is kept for the restore.
    EXPECT_EQ(frame->Settings().buttonState, 0);
    EXPECT_EQ(frame->Settings().oldViewState, 6);
    // Goes to the controller directly, so the rule is tested there and not just through a disabled
    // caption button.
    frame->Panes().ArrangePanes(ViewBit::Blau, true);
    EXPECT_EQ(frame->Settings().viewState, 2) << "the last visible view stays";
    QTest::mouseClick(frame->Panes().ViewAt(View::Blau)->MaximiseButton(), Qt::LeftButton);
    EXPECT_EQ(frame->Settings().viewState, 6);
}

TEST_F(MainFrameTest, PaneMenuChecksAndToggles)
{
    auto frame = ShowFrame(30);
    // The window menu is taken by position, third in the bar, so a menu inserted before it breaks
    // this test and the next one.
    QMenu* window = frame->menuBar()->actions().value(2)->menu();
    ASSERT_NE(window, nullptr);
    QAction* codeTree = frame->Commands().Action(CommandId::PaneCodeTree);
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open. The
    // menu must be shown before the check mark and the item's position are read.
    window->popup(frame->geometry().center());
    EXPECT_TRUE(codeTree->isChecked());
    QTest::mouseClick(window, Qt::LeftButton, {}, window->actionGeometry(codeTree).center());
    // 30 without Green's 16 is 14.
    EXPECT_EQ(frame->Settings().viewState, 30 & ~ViewBit::Green);
    // Opened a second time because the check mark is looked at as the user would see it on the
    // next opening.
    window->popup(frame->geometry().center());
    EXPECT_FALSE(codeTree->isChecked());
    window->close();
}

// Each command is tried in three situations: its pane hidden beside the three others, already
// visible, and hidden while one other pane fills the frame.
TEST_F(MainFrameTest, GoToAPaneFromTheWindowMenuShowsItWhenHiddenAndFocusesIt)
{
    const struct {
        int command;
        View view;
    } cases[] = {
        {NavigationCommand::ShowDocumentTree, View::Blau},
        {NavigationCommand::ShowCodeTree, View::Green},
        {NavigationCommand::ShowDocumentBrowser, View::White},
        {NavigationCommand::ShowRetrievedSegments, View::Black},
    };
    // Opens the menu and clicks the item as a user does. The assertions return only from this
    // lambda, so after a failure the caller still runs on to its own checks.
    const auto choose = [](CMainFrame& frame, int command) {
        QMenu* window = frame.menuBar()->actions().value(2)->menu();
        ASSERT_NE(window, nullptr);
        QAction* item = frame.Commands().Action(command);
        window->popup(frame.geometry().center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
        // An action that is not in the menu has an empty rectangle, and the click below would land
        // somewhere unrelated.
        ASSERT_TRUE(window->actions().contains(item)) << command;
        ASSERT_TRUE(item->isEnabled()) << command;
        QTest::mouseClick(window, Qt::LeftButton, {}, window->actionGeometry(item).center());
        // Lets events queued by the command, such as focus changes, run before the caller looks at
        // the active view.
        QCoreApplication::processEvents();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Turns the view's number into its mask bit, for example Green, number 3, into 16.
        const int bit = 2 << c.view;
        // Hidden beside the three others: it joins them and takes the focus.
        auto frame = ShowFrame(ViewBit::All & ~bit);
        ASSERT_FALSE(frame->Panes().ViewAt(c.view)->isVisible());
        choose(*frame, c.command);
        EXPECT_EQ(frame->Settings().viewState, ViewBit::All);
        EXPECT_TRUE(frame->Panes().ViewAt(c.view)->isVisible());
        EXPECT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(c.view));
        // Shown already: the layout stays, the focus moves there.
        const View other = c.view == View::Blau ? View::Green : View::Blau;
        // Moves the focus to another pane first. Without this step the pane would still be active
        // from the check above, and the next command would pass without doing anything.
        choose(*frame, c.command == NavigationCommand::ShowDocumentTree ? NavigationCommand::ShowCodeTree
                                                                        : NavigationCommand::ShowDocumentTree);
        ASSERT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(other));
        choose(*frame, c.command);
        EXPECT_EQ(frame->Settings().viewState, ViewBit::All);
        EXPECT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(c.view));
        // The old frame is destroyed before the new one is built; a plain assignment would
        // construct the second while the first still exists.
        frame.reset();
        // The one pane left of a maximised layout: both show side by side.
        frame = ShowFrame(2 << other);
        choose(*frame, c.command);
        // For the code tree, whose partner is Blau, this is 16 | 2 = 18. The earlier full layout
        // does not come back, only the requested pane is added.
        EXPECT_EQ(frame->Settings().viewState, bit | (2 << other));
        EXPECT_TRUE(frame->Panes().ViewAt(c.view)->isVisible());
        EXPECT_TRUE(frame->Panes().ViewAt(other)->isVisible());
        EXPECT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(c.view));
    }
}

// Drags the bar between the columns with real mouse events. A drag that ends too near an edge is
// dropped, not cut off at the limit.
TEST_F(MainFrameTest, SplitterBarsStopShortOfTheEdges)
{
    auto frame = ShowFrame(30);
    auto* outer = qobject_cast<QSplitter*>(frame->centralWidget());
    ASSERT_NE(outer, nullptr);
    // QSplitter's handle 0 is always hidden; handle 1 is the bar between the first and the second
    // widget.
    QSplitterHandle* bar = outer->handle(1);
    EXPECT_EQ(outer->handleWidth(), CSplitterWndEx::kBarWidth);
    // Drags the bar's middle to x, given in the outer splitter's coordinates, and returns the left
    // column's new width. The release point is mapped again because the bar has moved by then and
    // its own coordinates moved with it.
    const auto dragTo = [&](int x) {
        const QPoint start(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(bar, bar->mapFrom(outer, QPoint(x, bar->y() + start.y())));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFrom(outer, QPoint(x, bar->y() + start.y())));
        return outer->sizes().value(0);
    };
    // The middle of the bar lands on 300, so the column beside it ends half a bar earlier.
    EXPECT_EQ(dragTo(300), 300 - CSplitterWndEx::kBarWidth / 2);
    EXPECT_EQ(dragTo(120), 300 - CSplitterWndEx::kBarWidth / 2) << "within 200 pixels of the edge";
    EXPECT_EQ(dragTo(outer->width() - 150), 300 - CSplitterWndEx::kBarWidth / 2);

    // The dragged width is what the next frame starts with.
    frame->close();
    // Closing the frame is what writes the width, and the two refused drags must not have left a
    // trace in it.
    EXPECT_EQ(FrameSettings::Load(Profile()).splitter1, 300 - CSplitterWndEx::kBarWidth / 2);
}

// Seeds the profile, lets one frame change and write it, checks the file, and then starts a second
// frame from it.
TEST_F(MainFrameTest, SettingsAreWrittenAndReadBack)
{
    testutil::TempDir files;
    const QString a = files.file(QStringLiteral("a.kv4"));
    const QString b = files.file(QStringLiteral("b.kv4"));
    // The two files only need to exist, since a recent project is dropped from the list when its
    // file is missing.
    ASSERT_TRUE(testutil::WriteFile(a, "x"));
    ASSERT_TRUE(testutil::WriteFile(b, "x"));
    PrivateProfile profile = Profile();
    // Ten stored entries, one missing, one repeated.
    for (int i = 1; i <= 10; ++i)
        profile.WriteString(QStringLiteral("Project"), QStringLiteral("Path%1").arg(i),
                            i == 1 ? a : i == 2 ? files.file(QStringLiteral("gone.kv4")) : b);
    profile.WriteString(QStringLiteral("User"), QStringLiteral("Users"), QStringLiteral("anna|ben"));
    {
        auto frame = ShowFrame(30);
        // Of the ten entries, the second names no file and the last eight are all b, which is
        // listed once.
        EXPECT_EQ(frame->Settings().recentProjects, (QStringList{a, b}));
        // Only the first name of "anna|ben" is taken over.
        EXPECT_EQ(frame->Settings().users, QStringList{QStringLiteral("anna")});
        EXPECT_FALSE(frame->Settings().defaultUser.isEmpty());
        // Differs from the seeded 800 by 600 at the origin, so the second frame can get this
        // rectangle only from what was written at closing.
        frame->setGeometry(QRect(40, 30, 700, 500));
        QTest::mouseClick(frame->Panes().ViewAt(View::Black)->HideButton(), Qt::LeftButton);
        frame->close();
    }
    // The list is written from the first key; the keys beyond it keep what
    // the file had.
    EXPECT_EQ(profile.GetString(QStringLiteral("Project"), QStringLiteral("Path1")), a);
    // This key held the missing file before; b has moved up into its place.
    EXPECT_EQ(profile.GetString(QStringLiteral("Project"), QStringLiteral("Path2")), b);
    for (int i = 3; i <= 10; ++i)
        EXPECT_EQ(profile.GetString(QStringLiteral("Project"), QStringLiteral("Path%1").arg(i)), b) << i;
    // The list is written with a separator after the name, and ben is gone from the file.
    EXPECT_EQ(profile.GetString(QStringLiteral("User"), QStringLiteral("Users")), QStringLiteral("anna|"));

    // Built by hand because ShowFrame would overwrite the stored window position that is checked
    // below.
    auto frame = std::make_unique<CMainFrame>();
    frame->ShowWithPlacement();
    EXPECT_EQ(frame->Settings().viewState, 22);
    EXPECT_EQ(frame->geometry(), QRect(40, 30, 700, 500));
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->Settings().recentProjects, (QStringList{a, b}));
}

// Without a kept placement the frame takes most of the screen, also where
// nothing maximises it.
TEST_F(MainFrameTest, TheFirstStartUsesMostOfTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The profile file is new for this test and holds no WindowPos, which makes this a first
    // start.
    CMainFrame frame;
    frame.ShowWithPlacement();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, testutil::kEventWaitMs));
    // The normal geometry is the size a window returns to, so the check also holds where the frame
    // comes up maximised.
    EXPECT_GE(frame.normalGeometry().width(), screen.width() * 8 / 10);
    EXPECT_GE(frame.normalGeometry().height(), screen.height() * 8 / 10);
    EXPECT_TRUE(screen.contains(frame.normalGeometry()));
    frame.close();
}

TEST_F(MainFrameTest, WindowPlacementIsKeptOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The right and bottom edges are exclusive: 10,20,410,320 becomes 400 by 300 at 10,20. Text
    // that is hidden, too short, not numeric or has its right edge left of its left edge gives the
    // default rectangle with show command 3, never a half-read one.
    const struct {
        QString text;
        int showCommand;
        QRect normal;   // before fitting to the screen
    } cases[] = {
        {QStringLiteral("0,1,0,0,0,0,10,20,410,320"), 1, QRect(10, 20, 400, 300)},
        {QStringLiteral("0,3,0,0,0,0,10,20,410,320"), 3, QRect(10, 20, 400, 300)},
        {QStringLiteral("0,2,0,0,0,0,10,20,410,320"), 1, QRect(10, 20, 400, 300)},   // never minimised
        {QStringLiteral("0,0,0,0,0,0,10,20,410,320"), 3, QRect(50, 50, 490, 490)},   // hidden: default
        {QStringLiteral("0,1,0,0"), 3, QRect(50, 50, 490, 490)},
        {QStringLiteral("0,1,0,0,0,0,x,20,410,320"), 3, QRect(50, 50, 490, 490)},
        {QStringLiteral("0,1,0,0,0,0,410,20,10,320"), 3, QRect(50, 50, 490, 490)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const WindowPlacement p = WindowPlacement::FromText(c.text);
        EXPECT_EQ(p.showCommand, c.showCommand);
        EXPECT_EQ(p.normal, c.normal);
    }
    // A window left on a monitor that is gone comes back whole.
    const QRect far(5000, 4000, 700, 500);
    // The rectangle is moved onto the screen and shrinks only where it is larger than the screen.
    const QRect fitted = WindowPlacement::FitToScreen(far, screen);
    EXPECT_TRUE(screen.contains(fitted));
    EXPECT_EQ(fitted.size(), far.size().boundedTo(screen.size()));
    // Writing a placement and reading it again must give the same rectangle.
    EXPECT_EQ(WindowPlacement::FromText(WindowPlacement::FromText(cases[0].text).ToText()).normal, cases[0].normal);
}

TEST_F(MainFrameTest, StatusBarPanesAndDoubleClicks)
{
    auto frame = ShowFrame(30);
    for (int id : CMainFrame::kStatusPaneIds)
        ASSERT_NE(frame->Status().Pane(id), nullptr) << id;
    // No project is open here, so this is the pane's text at rest.
    EXPECT_EQ(frame->Status().Pane(30017)->text(), QStringLiteral("1 / 1"));
    EXPECT_EQ(frame->Status().Pane(30001)->toolTip(), QStringLiteral("Activated documents"));
    QSignalSpy clicks(frame.get(), &CMainFrame::StatusPaneDoubleClicked);
    QLabel* weight = frame->Status().Pane(30005);
    // The signal carries the pane's id and the part hit: x = 50 lies in part 1, x = 3 in part 0. x
    // = 62 lies in neither, so four double clicks give three signals.
    QTest::mouseDClick(weight, Qt::LeftButton, {}, QPoint(50, 5));
    QTest::mouseDClick(weight, Qt::LeftButton, {}, QPoint(3, 5));
    QTest::mouseDClick(weight, Qt::LeftButton, {}, QPoint(62, 5));   // beyond the clickable part
    QTest::mouseDClick(frame->Status().Pane(30004), Qt::LeftButton, {}, QPoint(20, 5));
    ASSERT_EQ(clicks.size(), 3);
    EXPECT_EQ(clicks.at(0), (QList<QVariant>{30005, 1}));
    EXPECT_EQ(clicks.at(1), (QList<QVariant>{30005, 0}));
    EXPECT_EQ(clicks.at(2), (QList<QVariant>{30004, 0}));
}

// Covers both ends of the deferred start: a path that opens, and an empty one whose prompt is
// cancelled.
TEST_F(MainFrameTest, DeferredStartupOpensTheProjectOrEnds)
{
    testutil::ScriptedMessages messages;
    const QString path = m_dir.file(QStringLiteral("Study.kv4"));
    {
        // The scope ends the maker before the frame opens the same file.
        CKorDoc maker;
        ASSERT_NE(maker.CreateProjectFile(path, QStringLiteral("MAIN")), nullptr);
    }
    // Declared before both frames, so it is destroyed after them; they hold a pointer to it.
    CKorDoc document;
    CMainFrame frame(nullptr, &document);
    frame.ShowWithPlacement();
    // The spy is connected before the start. The wait below counts only signals that arrive after
    // it begins, so the start has to finish from the event loop and not inside the call.
    QSignalSpy finished(&frame, &CMainFrame::StartupFinished);
    frame.Project().StartDeferred(path, 0);
    ASSERT_TRUE(finished.wait(testutil::kEventWaitMs));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.Settings().recentProjects.value(0), path);
    frame.close();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();

    // Without a project (the prompt cancelled) the program ends.
    CMainFrame empty(nullptr, &document);
    empty.ShowWithPlacement();
    bool asked = false;
    // An empty path from the prompt stands for a cancelled dialog; the flag proves that the prompt
    // was asked at all.
    empty.Project().SetProjectPrompt([&] {
        asked = true;
        return QString();
    });
    QSignalSpy ended(&empty, &CMainFrame::StartupFinished);
    empty.Project().StartDeferred(QString(), 0);
    ASSERT_TRUE(ended.wait(testutil::kEventWaitMs));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_FALSE(empty.isVisible());
}

TEST_F(MainFrameTest, LayoutsLookAsRecorded)
{
    for (const int mask : {30, 12}) {
        SCOPED_TRACE(mask);
        auto frame = ShowFrame(mask);
        // A fixed size for the central area keeps the picture independent of the frame's menu,
        // toolbar and status bar heights.
        frame->centralWidget()->setFixedSize(760, 420);
        QCoreApplication::processEvents();
        EXPECT_TRUE(testutil::MatchesReferenceImage(
            frame->centralWidget(), testutil::DataPath(QStringLiteral("app/mainframe_layout%1.png").arg(mask))));
    }
}

/// A pane with a caption button in every slot: the segments pane's and
/// the browser's commands.
class CaptionedPane : public QWidget, public IPaneCaption {
public:
    // One command for each caption slot, so the view has to show all its pane buttons at once.
    std::array<int, kButtonSlots> CaptionCommands() const override
    {
        return {20109, 616, 611, 658, 606, 20113, 614};
    }
    void OnCaptionCommand(int) override {}
};

/// How much of a picture is nearly white.
double WhiteShare(const QImage& picture)
{
    // Counts pixels whose lightness, on a scale from 0 to 255, is above 220. The divisor is at
    // least 1, so an empty picture gives 0 instead of a division by zero.
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            white += QColor(picture.pixel(x, y)).lightness() > 220;
    return double(white) / std::max(1, picture.width() * picture.height());
}

TEST_F(MainFrameTest, CaptionButtonsHaveTheirOwnPicturesAndKeepThemUnderTheMouse)
{
    // Each command its own picture, none the blank placeholder.
    {
        CBaseView view(32772);
        // Destroyed before the view because it is declared after it. If the view takes the pane as
        // its child, the reverse order would have the view delete an object on the stack.
        CaptionedPane pane;
        view.SetPane(&pane, QStringLiteral("Retrieved Segments"));
        view.resize(360, 60);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testutil::kEventWaitMs));
        QList<QImage> pictures;
        for (const int command : pane.CaptionCommands()) {
            QToolButton* button = view.PaneButton(command);
            ASSERT_TRUE(button && button->isVisible()) << command;
            const QImage picture = button->icon().pixmap(16, 16).toImage();
            // QImage compares by content, so two commands that fall back to the same picture are
            // caught here. A single wrong picture is left to the reference image of the whole
            // strip.
            EXPECT_FALSE(pictures.contains(picture)) << command << " has another command's picture";
            pictures.append(picture);
        }
        QWidget* caption = view.SearchButton()->parentWidget();
        EXPECT_TRUE(testutil::MatchesReferenceImage(caption->grab().toImage(),
                                                    testutil::DataPath(QStringLiteral("app/caption_buttons.png"))));
    }

    // In the frame, the mouse over a button lights its panel in the
    // strip's colour: the white picture stays, no white square.
    auto frame = ShowFrame(30);
    QToolButton* print = frame->Panes().ViewAt(View::Blau)->PaneButton(600);
    ASSERT_TRUE(print && print->isVisible());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    // From elsewhere on the strip onto the button, as the mouse comes (a
    // click on the strip first ends any press a test before left open).
    QTest::mouseClick(print->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
    // Puts the mouse on the strip beside the button, so the resting picture is taken without
    // hover.
    QTest::mouseMove(print->parentWidget(), QPoint(5, 5));
    const QImage resting = print->grab().toImage();
    QTest::mouseMove(print, print->rect().center());
    // Waits for the enter event to arrive; grabbing earlier could compare two resting pictures.
    ASSERT_TRUE(QTest::qWaitFor([&] { return print->underMouse(); }, testutil::kEventWaitMs));
    print->repaint();
    const QImage hovered = print->grab().toImage();
    EXPECT_NE(hovered, resting) << "the panel shows under the mouse";
    // Two limits: hovering may add at most five hundredths of white to the resting picture, and
    // white must stay under four tenths of the whole.
    EXPECT_LT(WhiteShare(hovered), WhiteShare(resting) + 0.05);
    EXPECT_LT(WhiteShare(hovered), 0.4);
    EXPECT_TRUE(testutil::MatchesReferenceImage(hovered, testutil::DataPath(QStringLiteral("app/caption_button_hover.png"))));
}

// The list is ordered by last use, holds each code once and drops its oldest entry when full.
TEST_F(MainFrameTest, QuickCodeListKeepsTheLastCodesFirst)
{
    auto frame = ShowFrame(30);
    CQuickCodeList& codes = frame->QuickCodes();
    // The lookup stands in for a project. Returning false tells the list that the code does not
    // exist.
    codes.SetTextOf([](qint32 id, QString& text) {
        if (id > 100)
            return false;   // no such code in the project
        text = QStringLiteral("Code %1").arg(id);
        return true;
    });
    // With room for 3, adding 1, 2, 3, 4 pushes out 1 and leaves 4, 3, 2. A capacity of 0 is
    // treated as 1.
    const struct {
        int capacityOption;
        QList<qint32> added;
        QList<qint32> expected;
    } cases[] = {
        {3, {1, 2, 3, 4}, {4, 3, 2}},
        {3, {1, 2, 1}, {1, 2}},   // listed again: moved to the top, not twice
        {0, {1, 2}, {2}},         // at least one
        {1, {5, 6}, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacityOption);
        g_qdaOptions.SetInt(QdaOption::QuickCodeCount, c.capacityOption);
        // Empties the list and applies the new capacity. Without it the second row would give 1,
        // 2, 4, with the 4 left over from the first.
        codes.ResetCombo();
        for (qint32 id : c.added)
            EXPECT_TRUE(codes.AddCode(id));
        EXPECT_EQ(codes.Codes(), c.expected);
        EXPECT_EQ(codes.SelectedCode(), c.added.last());
    }
    // The combo on the toolbar shows the list; a pick there selects.
    g_qdaOptions.SetInt(QdaOption::QuickCodeCount, 5);
    codes.ResetCombo();
    codes.AddCode(7);
    codes.AddCode(8);
    QComboBox* combo = frame->QuickCodeCombo();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Code 8"));
    combo->setFocus();
    // Code 8 is at the top as the last one added, so one step down reaches 7.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(codes.SelectedCode(), 7);

    // A code the project no longer knows leaves the list.
    EXPECT_FALSE(codes.AddCode(500));
    // The pick from the combo selected 7 without moving it up, and the refused code changed
    // nothing.
    EXPECT_EQ(codes.Codes(), (QList<qint32>{8, 7}));
    codes.RemoveCode(7);
    // Removing the selected code leaves no selection; the selection does not pass to the
    // neighbour.
    EXPECT_EQ(codes.SelectedCode(), 0);
    EXPECT_TRUE(codes.UpdateCode(42));
    // Updating a code that exists but is not in the list succeeds without adding it.
    EXPECT_EQ(codes.Codes(), QList<qint32>{8});
}
