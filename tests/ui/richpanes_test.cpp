// The rich-text panes: scroll notices to the owner, zoom limits, Enter for
// the owner, dragging a selection out of the read-only text, and the
// segments text's context menu.
#include "common/eventwait.h"
#include "richviewfixture.h"

#include "foundation/dragobject.h"
#include "ui/textpaneex.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Keeps each CDragObject in a list and never calls the base class, so a test can count the drags
// and read their kind and id without a real drag taking over the mouse.
class RecordingColumn : public CSideColumnG {
public:
    QList<CDragObject> drags;

protected:
    void StartDrag(const CDragObject& object) override { drags << object; }
};

QString LongText()
{
    // Eighty lines are far more than a 200 pixel high pane can show, which gives the scroll tests
    // a range to move in. The lines are joined with a carriage return, the paragraph break that
    // SetText is given throughout these tests.
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Line %1 of a long interview transcript.").arg(i);
    return lines.join(QLatin1Char('\r'));
}

class RichPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        column.Create(kStyleChild | kStyleVisible | kStyleVScroll | kStyleMultiline, QRect(0, 0, 300, 200), nullptr,
                      506);
        column.SetOwner(&owner);
        column.SetText(LongText());
        column.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&column, testutil::kEventWaitMs));
        // The owner is attached before the text is loaded and the window shown, so any scroll
        // notice from those steps is dropped here. Only this counter is reset; the list of changes
        // is left as it is, and the edit test relies on it being empty.
        owner.scrolled = 0;
    }

    // Declared before the column, and therefore destroyed after it: the column holds a pointer to
    // this owner for its whole life.
    RecordingViewOwner owner;
    RecordingColumn column;
};

TEST_F(RichPanes, EveryWayOfScrollingReachesTheOwner)
{
    column.setFocus();
    QTest::keyClick(&column, Qt::Key_PageDown);
    EXPECT_GT(column.verticalScrollBar()->value(), 0);
    const int byKey = owner.scrolled;
    EXPECT_GT(byKey, 0);

    // An angle delta of -120 is one wheel notch downwards. The event goes to the viewport, where a
    // scroll area receives its wheel events.
    QWheelEvent wheel(QPointF(50, 50), column.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(column.viewport(), &wheel);
    EXPECT_GT(owner.scrolled, byKey);

    const int byWheel = owner.scrolled;
    // Page Down and the wheel have left the bar away from 0, so this is a real change of value. A
    // scroll bar set to the value it already has sends no signal.
    column.verticalScrollBar()->setValue(0);
    EXPECT_GT(owner.scrolled, byWheel) << "the scroll bar";
}

TEST_F(RichPanes, ZoomStaysWithinItsLimits)
{
    for (int i = 0; i < 12; ++i)
        column.ZoomIn();
    // Twelve calls end at 48, so one call moves the step by 4. The thirteenth call below must
    // change neither the step nor the owner's count.
    EXPECT_EQ(column.ZoomStep(), 48);
    EXPECT_EQ(owner.zoomed, 12);
    column.ZoomIn();
    EXPECT_EQ(column.ZoomStep(), 48);
    EXPECT_EQ(owner.zoomed, 12) << "past the bound nothing happens";
    column.ZoomReset();
    EXPECT_EQ(column.ZoomStep(), 0);
    // The reset itself counts as one notice, the thirteenth. Of the nine calls that follow, eight
    // go from 0 to -32 and the ninth is ignored at the bound, hence 13 + 8.
    EXPECT_EQ(column.ZoomNumerator(), 0) << "zoom off";
    for (int i = 0; i < 9; ++i)
        column.ZoomOut();
    EXPECT_EQ(column.ZoomStep(), -32);
    EXPECT_EQ(owner.zoomed, 13 + 8);
}

TEST_F(RichPanes, EnterGoesToTheOwnerOncePerPressWhileEditable)
{
    column.setFocus();
    QTest::keyClick(&column, Qt::Key_Return);
    EXPECT_EQ(owner.enters, 0) << "read-only";
    ASSERT_TRUE(column.SetEditable(true));
    EXPECT_TRUE(column.SetEditable(true)) << "unchanged";
    QTest::keyPress(&column, Qt::Key_Return);
    // The last argument marks the event as an auto-repeat. It is sent between the press and the
    // release, as a held key would send it, and must not raise the count.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(&column, &repeat);
    QTest::keyRelease(&column, Qt::Key_Return);
    EXPECT_EQ(owner.enters, 1) << "a held key sends once";
    QTest::keyClick(&column, Qt::Key_Return);
    EXPECT_EQ(owner.enters, 2);
}

TEST_F(RichPanes, EditsReachTheOwnerWithTheDeleteKeyNamed)
{
    column.SetText(QStringLiteral("abc"));
    EXPECT_TRUE(owner.changes.isEmpty()) << "loading the read-only text is no edit";
    column.SetEditable(true);
    column.setFocus();
    column.SetSel(0, 0);
    QTest::keyClick(&column, Qt::Key_Delete);
    QTest::keyClick(&column, Qt::Key_X);
    // Delete in front of "abc" removes the "a" and reports true; the typed letter reports false.
    // The order of the list is the order of the edits.
    EXPECT_EQ(owner.changes, (QList<bool>{true, false}));
}

TEST_F(RichPanes, SelectionInTheReadOnlyTextIsDraggedAfterFivePixels)
{
    column.SetSel(0, 30);
    // The press has to land on selected text to start a drag, so it is aimed at character 5 of a
    // selection from 0 to 30, a little in from the character's corner.
    const QPoint inside = column.PosFromChar(5) + QPoint(2, 4);
    // The distance counts per axis: (4, 4) is more than five pixels along the diagonal yet starts
    // no drag, while (5, 0) does.
    for (const auto& [move, drags] : {std::pair{QPoint(4, 4), false}, std::pair{QPoint(5, 0), true}}) {
        column.drags.clear();
        // Selected again in each round, so that the second one does not depend on what the first
        // press and release left selected.
        column.SetSel(0, 30);
        QTest::mousePress(column.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseMove(column.viewport(), inside + move);
        QTest::mouseRelease(column.viewport(), Qt::LeftButton, Qt::NoModifier, inside + move);
        ASSERT_EQ(column.drags.size(), drags ? 1 : 0);
        if (drags) {
            EXPECT_EQ(column.drags[0].m_kind, 15);
            EXPECT_EQ(column.drags[0].m_id, 0);
        }
    }
}

TEST_F(RichPanes, RightClickOnTheDocumentTextAsksForTheMenu)
{
    // No selection is made first: this pane asks for its menu without one, unlike the CTextPaneEx
    // in the next test.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(3, 3), column.viewport()->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(column.viewport(), &menu);
    ASSERT_EQ(owner.requests.size(), 1);
    EXPECT_EQ(owner.requests[0].code, RequestCode::ContextMenu);
    EXPECT_EQ(owner.requests[0].kind, 15);
}

TEST(TextPaneEx, RightClickAsksForTheMenuOnlyOverASelection)
{
    RecordingViewOwner owner;
    CTextPaneEx pane;
    pane.Create(QRect(0, 0, 300, 200), nullptr, 97);
    pane.SetOwner(&owner);
    pane.SetText(LongText());
    EXPECT_TRUE(pane.isReadOnly());
    EXPECT_EQ(pane.GetLimitText(), 100'000'000);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, testutil::kEventWaitMs));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), pane.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane.viewport(), &menu);
    EXPECT_TRUE(owner.requests.isEmpty());
    pane.SetSel(0, 10);
    // The same event as before, sent again; the selection is the one thing that differs, so it
    // alone accounts for the request.
    QApplication::sendEvent(pane.viewport(), &menu);
    ASSERT_EQ(owner.requests.size(), 1);
    EXPECT_EQ(owner.requests[0].kind, 32);
    EXPECT_EQ(owner.requests[0].itemId, 0);

    // Scrolling reaches the owner only with scroll sync; keys always.
    pane.verticalScrollBar()->setValue(40);
    EXPECT_EQ(owner.scrolled, 0);
    pane.m_scrollSync = true;
    pane.verticalScrollBar()->setValue(0);
    EXPECT_EQ(owner.scrolled, 1);
    pane.m_scrollSync = false;
    pane.setFocus();
    // Scroll sync is off again here, yet the count goes from 1 to 2, because scrolling by key is
    // reported whatever the flag says.
    QTest::keyClick(&pane, Qt::Key_PageDown);
    EXPECT_EQ(owner.scrolled, 2);
}

}  // namespace
