// The strip beside retrieved segments: boxes with the weight band and the
// source lines, hover, clicks, the drag threshold and the text ranges.
#include "common/eventwait.h"
#include "richviewfixture.h"

#include "common/screenshots.h"
#include "common/testutil.h"
#include "foundation/dragobject.h"
#include "ui/dragstripwnd.h"
#include "ui/textpaneex.h"

#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Drives a strip of segment boxes with synthetic mouse input and checks what it paints, what it
// reports to its owner and which text ranges it keeps. The fixture lays three boxes over one run
// of 300 characters, and the recording owner collects highlights, requests and deleted ranges for
// the tests to read. Drags land in a list through the overridden StartDrag. The text ranges join
// without gaps, so inserting, removing or replacing one item shifts those behind it.
class RecordingStrip : public CDragStripWnd {
public:
    QList<CDragObject> drags;

protected:
    // The base is not called, so no real drag runs; the object is copied and can be checked after
    // the mouse events have returned.
    void StartDrag(const CDragObject& object) override { drags << object; }
};

// Plain squares, so the painted strip depends on no icon file.
QList<QPixmap> TestGlyphs()
{
    QList<QPixmap> glyphs;
    for (QColor colour : {QColor(230, 180, 60), QColor(200, 60, 60), QColor(120, 120, 120), QColor(70, 120, 210)}) {
        QPixmap glyph(10, 10);
        glyph.fill(colour);
        glyphs << glyph;
    }
    return glyphs;
}

// Builds an item without a strip. The text range is half-open: 100 to 180 covers characters 100 to
// 179, while GetItemRange reports the last character itself.
std::unique_ptr<SegmentBoxItem> Box(qint32 id, int top, int height, int textStart, int textEnd, qint32 weight,
                                    const QString& comment = {})
{
    SegmentCoding coding;
    coding.id = id;
    coding.weight = weight;
    coding.comment = comment;
    coding.firstParagraph = id;
    coding.lastParagraph = id + 2;
    coding.documentPath = QStringLiteral("Interviews\\Anna %1").arg(id);
    coding.codePath = QStringLiteral("Feelings\\Anger");
    auto item = std::make_unique<SegmentBoxItem>(MakeColor(250, 250, 235), coding);
    item->m_box = QRect(0, top, 120, height);
    item->m_textStart = textStart;
    item->m_textEnd = textEnd;
    // The text ends 30 pixels below the box: box 11 gives 4 + 90 + 30 = 124, still above box 12 at
    // 130.
    item->m_textEndY = top + height + 30;
    return item;
}

class SegmentStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A size in pixels does not follow the screen's resolution, which matters to the reference
        // picture and the fitted width.
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPixelSize(10);
        strip.setFont(small);
        strip.Create(QRect(0, 0, 120, 360), nullptr, 98);
        strip.SetOwner(&owner);
        strip.SetGlyphs(TestGlyphs());
        strip.SetLineMetrics(10, 10);
        // Index -1 appends. The boxes take y 4 to 93, 130 to 219 and 260 to 349; the gaps between
        // them belong to the strip, and the clicks below rely on both.
        strip.InsertItem(Box(11, 4, 90, 0, 100, 80, QStringLiteral("the turning point")), -1);
        strip.InsertItem(Box(12, 130, 90, 100, 180, 25), -1);
        strip.InsertItem(Box(13, 260, 90, 180, 300, 100), -1);
        // Grabs and mouse events need an exposed window; a fatal failure here keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip, testutil::kEventWaitMs));
    }

    // Declared before the strip and so destroyed after it: the strip's owner pointer stays valid
    // for the strip's whole life.
    RecordingViewOwner owner;
    RecordingStrip strip;
};

TEST_F(SegmentStrip, BoxesWithWeightsAndSourcesPaintAsRecorded)
{
    // y 170 lies inside box 12, the item at index 1.
    Hover(&strip, QPoint(60, 170));
    EXPECT_EQ(owner.highlighted, 12);
    EXPECT_TRUE(strip.Item(1)->m_highlighted);
    EXPECT_EQ(strip.Item(1)->m_fillColour, DarkenColor(MakeColor(250, 250, 235)));
    EXPECT_TRUE(testutil::MatchesReferenceImage(&strip, testutil::DataPath(QStringLiteral("screenshots/segment_strip.png"))));
}

TEST_F(SegmentStrip, ScrolledStripDrawsBoxesWhereTheirTextIs)
{
    // Box 12 moves from y 130 to 130 - 126 = 4, where box 11 stood before.
    strip.SetScrollOffset(126, false);
    const QImage picture = strip.grab().toImage();
    // Box 12's band now stands at the top.
    EXPECT_EQ(QColor(picture.pixel(30, 6)), QColor(80, 110, 200));
    // The hit test has to add the offset too: y 20 means 20 + 126 = 146, inside box 12. Without it
    // the click would find box 11.
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
    ASSERT_FALSE(owner.requests.isEmpty());
    EXPECT_EQ(owner.requests.back().itemId, 12);
}

TEST_F(SegmentStrip, ClicksFollowOpenAndAskForTheMenu)
{
    // y 40 is in box 11, y 300 in box 13 and y 110 in the gap between 94 and 130.
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, QPoint(60, 40));
    DoubleClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(60, 300));
    QTest::mouseClick(&strip, Qt::RightButton, Qt::NoModifier, QPoint(60, 110));
    // A lower bound, as the double click may send more than one request. The test therefore reads
    // the first and the last request and searches for the opening one.
    ASSERT_GE(owner.requests.size(), 3);
    EXPECT_EQ(owner.requests.front().code, RequestCode::FollowItem);
    // Kind 10 goes with a segment box, kind 14 with the strip itself, whose id is the 98 given to
    // Create.
    EXPECT_EQ(owner.requests.front().kind, 10);
    EXPECT_EQ(owner.requests.front().itemId, 11);
    EXPECT_EQ(owner.requests.front().modifierKeys, ModifierKey::Ctrl);
    bool opened = false;
    for (const SeenRequest& seen : owner.requests)
        if (seen.code == RequestCode::OpenItem) {
            opened = true;
            EXPECT_EQ(seen.itemId, 13);
        }
    EXPECT_TRUE(opened);
    EXPECT_EQ(owner.requests.back().code, RequestCode::ContextMenu);
    EXPECT_EQ(owner.requests.back().kind, 14) << "between boxes: the strip itself";
    EXPECT_EQ(owner.requests.back().itemId, 98);
    EXPECT_EQ(owner.highlighted, 0) << "the menu removes the highlight";

    RecordingStrip empty;
    empty.Create(QRect(0, 0, 50, 100), nullptr, 98);
    empty.SetOwner(&owner);
    // Both strips report to the same owner, so the earlier requests must go before the count is
    // checked.
    owner.requests.clear();
    QTest::mouseClick(&empty, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(owner.requests.size(), 1);
    EXPECT_EQ(owner.requests[0].kind, 14);
    EXPECT_EQ(owner.requests[0].itemId, 98);
}

// Each axis is measured by itself against four pixels. The move (-3, 3) starts nothing, although
// its length is about 4.2 and its two parts add up to 6.
TEST_F(SegmentStrip, DragStartsAfterFourPixels)
{
    struct Case {
        QPoint move;
        bool drags;
    };
    for (const Case& c : {Case{{3, 0}, false}, Case{{0, 3}, false}, Case{{-3, 3}, false}, Case{{4, 0}, true},
                          Case{{0, -4}, true}}) {
        SCOPED_TRACE(testing::Message() << c.move.x() << "," << c.move.y());
        // The cases share one strip, so drags left from the case before would spoil the count.
        strip.drags.clear();
        const QPoint press(60, 50);
        QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(&strip, press + c.move);
        QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, press + c.move);
        ASSERT_EQ(strip.drags.size(), c.drags ? 1 : 0);
        if (c.drags) {
            EXPECT_EQ(strip.drags[0].m_kind, 10);
            EXPECT_EQ(strip.drags[0].m_id, 11);
            // A single dragged segment travels in m_id, and the id list stays empty.
            EXPECT_TRUE(strip.drags[0].m_ids.isEmpty());
        }
    }
}

TEST_F(SegmentStrip, HoverOverACommentedBoxShowsTheComment)
{
    // Box 11 is the one box the fixture gives a comment.
    Hover(&strip, QPoint(60, 40));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("the turning point"));
}

TEST_F(SegmentStrip, InsertingAndRemovingMoveTheFollowingRanges)
{
    // The 40 new characters at 100 push box 12 from 100-180 to 140-220 and box 13 from 180-300 to
    // 220-340.
    strip.InsertItem(Box(20, 100, 20, 100, 140, 0), 1);
    int start = 0;
    int end = 0;
    ASSERT_TRUE(strip.GetItemRange(20, start, end));
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 139);
    ASSERT_TRUE(strip.GetItemRange(12, start, end));
    EXPECT_EQ(start, 140);
    EXPECT_EQ(end, 219);
    ASSERT_TRUE(strip.GetItemRange(13, start, end));
    EXPECT_EQ(start, 220);

    EXPECT_TRUE(strip.RemoveItemById(12));
    // The owner is told the half-open range as it stood before the removal. Its 80 characters then
    // drop out, and box 13 moves from 220 back to 140.
    EXPECT_EQ(owner.deleted, (QList<QPair<int, int>>{{140, 220}}));
    ASSERT_TRUE(strip.GetItemRange(13, start, end));
    EXPECT_EQ(start, 140);
    EXPECT_EQ(end, 259);
    EXPECT_FALSE(strip.FindItemById(12));
    EXPECT_FALSE(strip.RemoveItemById(12));
    EXPECT_FALSE(strip.GetItemRange(12, start, end));
}

TEST_F(SegmentStrip, ReplacedSegmentTextKeepsItsSeparatorAndMovesTheFollowingItems)
{
    CTextPaneEx pane;
    pane.Create(QRect(0, 0, 300, 200), nullptr, 97);
    // Each segment is 8 characters plus a separator of 5, so the ranges are 0-13 and 13-26.
    pane.SetText(QStringLiteral("Seg one.|||||Seg two.|||||"));
    // The fixture's boxes describe 300 characters and would not match this pane's 26.
    strip.RemoveAllItems(false);
    strip.InsertItem(Box(1, 0, 90, 0, 13, 10), -1);
    strip.InsertItem(Box(2, 100, 90, 13, 26, 20), -1);
    SegmentCoding coding;
    coding.id = 1;
    coding.weight = 90;
    EXPECT_FALSE(strip.ReplaceItemText(1, coding, "{\\rtf1 x}")) << "no text control";
    strip.SetTextControl(&pane);
    EXPECT_FALSE(strip.ReplaceItemText(7, coding, "{\\rtf1 x}")) << "no such item";
    EXPECT_FALSE(strip.ReplaceItemText(1, coding, QByteArray())) << "no text";
    ASSERT_TRUE(strip.ReplaceItemText(1, coding, "{\\rtf1\\ansi Segment one, longer.}"));
    EXPECT_EQ(pane.GetTextRange(0, pane.GetTextLength()), QStringLiteral("Segment one, longer.|||||Seg two.|||||"));
    EXPECT_EQ(strip.Item(0)->m_coding.weight, 90);
    int start = 0;
    int end = 0;
    ASSERT_TRUE(strip.GetItemRange(1, start, end));
    // The new text has 20 characters and the separator stays: 20 + 5 = 25. That is 12 more than
    // before, so the second item moves from 13-26 to 25-38.
    EXPECT_EQ(end + 1, 25);
    ASSERT_TRUE(strip.GetItemRange(2, start, end));
    EXPECT_EQ(start, 25);
    EXPECT_EQ(end + 1, 38);
}

TEST_F(SegmentStrip, FitWidthFollowsTheWidestLineAndKeepsTheHeight)
{
    const int height = strip.height();
    // The result tells whether the width changed, so a second call on a fitted strip answers
    // false.
    EXPECT_TRUE(strip.FitWidth(false));
    const int fitted = strip.width();
    EXPECT_GT(fitted, 0);
    EXPECT_EQ(strip.Item(0)->m_box.width(), fitted);
    EXPECT_FALSE(strip.FitWidth(false)) << "already fitted";
    // Laid out twice because a loss of height could build up from one layout to the next.
    strip.Layout(fitted);
    strip.Layout(fitted);
    EXPECT_EQ(strip.height(), height) << "laying out again does not shrink the strip";
}

}  // namespace
