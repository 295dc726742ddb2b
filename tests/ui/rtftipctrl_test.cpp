// The delayed rich-text tip: when it shows, where, what it draws and what
// hides it.

#include "common/eventwait.h"
#include "ui/objlistctrl.h"
#include "ui/rtftipctrl.h"

#include <QCursor>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

class RtfTip : public testing::Test {
protected:
    void SetUp() override
    {
        // The delay is static and so shared by all tips in the program; TearDown has to put it
        // back for the tests that follow.
        CRTFTipCtrl::SetDelay(0);
        owner.resize(300, 200);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, testutil::kEventWaitMs));
        tip.Create(&owner);
        tip.SetTipSize(QSize(120, 40));
        // Show takes the item's rectangle in screen coordinates, hence the mapping. In the owner's
        // own coordinates it covers x 10 to 59 and y 10 to 29.
        item = QRect(owner.mapToGlobal(QPoint(10, 10)), QSize(50, 20));
    }
    void TearDown() override { CRTFTipCtrl::SetDelay(500); }

    bool popsUp()
    {
        // For tips that must appear: it returns as soon as one is visible and uses the whole wait
        // only on failure.
        return QTest::qWaitFor([&] { return tip.isVisible(); }, testutil::kEventWaitMs);
    }
    /// With no delay the timer has run once pending events are handled.
    bool shownAfterDelay()
    {
        // For tips that must not appear, where waiting for one would cost the full timeout every
        // time.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return tip.isVisible();
    }

    QWidget owner;
    CRTFTipCtrl tip;
    QRect item;
};

}  // namespace

TEST_F(RtfTip, ShowsOnlyWhenEnabledAndTheCursorRestsOnTheItem)
{
    // The cursor already rests on the item, so the missing permission is the only thing that can
    // hold the tip back.
    QCursor::setPos(item.center());
    tip.Show(item, QStringLiteral("Heading"), {});
    EXPECT_FALSE(shownAfterDelay());   // not enabled

    tip.SetTipsEnabled(true);
    QCursor::setPos(item.bottomRight() + QPoint(30, 30));
    tip.Show(item, QStringLiteral("Heading"), {});
    EXPECT_FALSE(shownAfterDelay());   // the cursor left before the delay ended

    QCursor::setPos(item.center());
    tip.Show(item, QStringLiteral("Heading"), {});
    ASSERT_TRUE(popsUp());
    EXPECT_EQ(CRTFTipCtrl::ActiveTip(), &tip);
    EXPECT_EQ(tip.geometry(), QRect(item.center() + CRTFTipCtrl::kCursorOffset, QSize(120, 40)));
    // A second Show while shown changes nothing.
    tip.Show(QRect(0, 0, 5, 5), QStringLiteral("Other"), {});
    EXPECT_TRUE(tip.isVisible());
    // The rectangle is still that of the first call, which shows that the second one was ignored
    // and not merely drawn in the same place.
    EXPECT_EQ(tip.ItemRect(), item);
}

TEST_F(RtfTip, KeysClicksAndLeavingTheItemHideIt)
{
    tip.SetTipsEnabled(true);
    // All the input goes to the owner, not to the tip. The click at (15, 15) lies inside the item,
    // so it is the click that hides the tip and not the mouse leaving; (200, 150) lies outside.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"move inside keeps it", [&] { QTest::mouseMove(&owner, owner.mapFromGlobal(item.center() + QPoint(3, 0))); }},
        {"key", [&] { QTest::keyClick(&owner, Qt::Key_A); }},
        {"click", [&] { QTest::mouseClick(&owner, Qt::LeftButton, {}, QPoint(15, 15)); }},
        {"move out", [&] { QTest::mouseMove(&owner, QPoint(200, 150)); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        QCursor::setPos(item.center());
        tip.Show(item, QStringLiteral("Heading"), {});
        ASSERT_TRUE(popsUp());
        act();
        EXPECT_EQ(tip.isVisible(), std::string(name) == "move inside keeps it");
        // Needed after the first case, which leaves the tip up: the next Show would otherwise
        // change nothing. After the others it must do no harm.
        tip.Hide();
        EXPECT_EQ(CRTFTipCtrl::ActiveTip(), nullptr);
    }
}

TEST(RtfTipPlacement, StaysOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 50);
    // The tip is set off from the cursor by 5 to the right and 21 down, so (100, 100) gives (105,
    // 121).
    EXPECT_EQ(CRTFTipCtrl::PlaceOnScreen(QPoint(100, 100), size, screen), QRect(QPoint(105, 121), size));
    const QRect corner = CRTFTipCtrl::PlaceOnScreen(QPoint(790, 590), size, screen);
    // From (790, 590) the offset would lead to (795, 611), off the screen. The tip is pushed back
    // with its size unchanged, so its top left corner comes to (600, 550).
    EXPECT_EQ(corner.bottomRight(), screen.bottomRight());
}

TEST(RtfTipContent, HeadingIsBoldAndBlueOnlyAboveContent)
{
    CRTFTipCtrl tip;
    tip.SetTipsEnabled(true);
    QTextDocument document;
    tip.Show(QRect(0, 0, 1, 1), QStringLiteral("Code"), QByteArray("{\\rtf1 body text\\par}"));
    // Builds from what Show was given, without waiting for the tip to appear, so this test needs
    // neither an owner nor a cursor position.
    tip.BuildDocument(document);
    EXPECT_TRUE(document.toPlainText().startsWith("Codebody text")) << document.toPlainText().toStdString();
    // The first fragment of the first block is the run of characters sharing one format. The
    // heading differs from the body in format, so this is the heading alone, though both stand in
    // one paragraph.
    QTextCharFormat heading = document.begin().begin().fragment().charFormat();
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.foreground().color(), QColor(0, 0, 125));

    tip.Hide();
    tip.Show(QRect(0, 0, 1, 1), QStringLiteral("Code"), {});
    tip.BuildDocument(document);
    // The same document is used again, so the exact comparison also shows that BuildDocument
    // removes the earlier body.
    EXPECT_EQ(document.toPlainText(), "Code");
    heading = document.begin().begin().fragment().charFormat();
    EXPECT_EQ(heading.fontWeight(), QFont::Normal);
    EXPECT_EQ(heading.foreground().color(), QColor(Qt::black));
    tip.Hide();
}

TEST(MatrixTip, RestingOnACellShowsItsTip)
{
    // Set here and put back at the end, because this test does not use the fixture that does so.
    CRTFTipCtrl::SetDelay(0);
    MatrixData d;
    d.columnIds = {1, 2};
    d.rowIds = {7};
    d.values = {1, 0};
    d.secondValues = {0, 0xFF};
    CObjListCtrl ctrl;
    ctrl.resize(400, 120);
    ctrl.Load(MatrixDisplay::DocumentStripes, &d);
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl, testutil::kEventWaitMs));
    const QRect cell = ctrl.visualRect(ctrl.model()->index(0, 1));
    // Both are needed: the tip looks at where the real cursor rests before it shows, while the
    // control learns of the cell from the move event.
    QCursor::setPos(ctrl.viewport()->mapToGlobal(cell.center()));
    QTest::mouseMove(ctrl.viewport(), cell.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctrl.Tip().isVisible(); }, testutil::kEventWaitMs));
    QTest::mouseMove(ctrl.viewport(), ctrl.visualRect(ctrl.model()->index(0, 0)).center());
    // Checked right after the move, without a wait: leaving the cell hides its tip at once.
    EXPECT_FALSE(ctrl.Tip().isVisible());
    CRTFTipCtrl::SetDelay(500);
}
