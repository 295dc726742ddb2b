// The matrix list control: its model's values and ranges, tree rows, header
// rules, the owner's messages and the picture of each display type.

#include "common/eventwait.h"
#include "common/screenshots.h"
#include "common/testutil.h"
#include "store/storeids.h"
#include "ui/objlistctrl.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <limits>

#include <gtest/gtest.h>

namespace {

/// Answers captions as "Code <id>" / "Doc <id>" and records what it is told.
class RecordingOwner : public IMatrixListOwner {
public:
    void OnItemInfo(ListNotifyInfo& info) override
    {
        // Called for row captions and column captions alike, so one handler serves both. The topic
        // picks the word and the id completes it: row 5 becomes "Code 5", column 102 becomes "Doc
        // 102".
        ++itemRequests;
        info.name = QStringLiteral("%1 %2")
                        .arg(info.topic == ObjectKind::Codes ? QStringLiteral("Code") : QStringLiteral("Doc"))
                        .arg(info.itemId);
        if (info.itemId == 1)
            info.colour = 0x0000C000;   // a green mark
        info.handled = true;
    }
    void OnFollowItem(IdListNotifyInfo& info) override { follows.push_back({info.itemId, info.kind}); }
    void OnMatrixDoubleClick(MatrixDoubleClick kind, qint32 first, qint32 second) override
    {
        // The kind is stored as a plain number, so a report compares as one array of three, such
        // as {17, 102, 1}, with the ids in the order the control passed them.
        doubleClicks.push_back({int(kind), first, second});
    }

    int itemRequests = 0;
    std::vector<std::pair<qint32, qint32>> follows;
    std::vector<std::array<qint32, 3>> doubleClicks;
};

// Builds one row of a tree. hasParent follows from the level, so a test cannot contradict itself
// there, while the flags for children and siblings are the caller's to keep consistent with the
// neighbouring rows.
MatrixRow codeRow(qint32 id, int level, bool hasChildren, bool expanded, bool siblingFollows)
{
    MatrixRow r;
    r.id = id;
    r.level = level;
    r.hasParent = level > 0;
    r.hasChildren = hasChildren;
    r.expanded = expanded;
    r.siblingFollows = siblingFollows;
    // One entry per ancestor, outermost first, true where that ancestor has a later sibling. This
    // fits codeTree: code 4 at level 2 gets {true, false}, because code 1 is followed by code 5
    // and code 3 is the last child. A tree of another shape would need its own flags.
    for (int a = 0; a < level; ++a)
        r.ancestorLines.append(a == 0);
    return r;
}

/// Codes 1 (open) with 2 and 3 (closed, with 4 below), then 5; three documents.
MatrixData codeTree()
{
    // Rows stand in depth-first order, so a subtree directly follows its parent, and values run
    // row by row with one number per column id. Column ids start at 101 so that they cannot be
    // mistaken for row ids in an expectation.
    MatrixData d;
    d.columnIds = {101, 102, 103};
    d.rows = {codeRow(1, 0, true, true, true), codeRow(2, 1, false, false, true), codeRow(3, 1, true, false, false),
              codeRow(4, 2, false, false, false), codeRow(5, 0, false, false, false)};
    d.values = {
        1, 0, 2,    // 1
        3, 0, 0,    // 2
        0, 4, 1,    // 3
        6, 8, 0,    // 4
        0, 0, 12,   // 5
    };
    return d;
}

// Reads a row as it is shown. Column 0 holds the label, so the values start at column 1; listRow
// counts the visible rows, not the rows of the data.
std::vector<qint64> rowValues(const CMatrixModel& m, int listRow)
{
    std::vector<qint64> out;
    for (int c = 1; c < m.columnCount(); ++c)
        out.push_back(m.CellValue(listRow, c));
    return out;
}

// A point on the open/close box in viewport coordinates, as mouse events need it. The box moves
// right by 19 pixels per level: level 0 gives the cell's left edge + 8, level 1 gives + 27. A
// change to the control's indent has to be followed here.
QPoint expandBox(const CObjListCtrl& ctrl, int listRow, int level)
{
    const QRect cell = ctrl.visualRect(ctrl.model()->index(listRow, 0));
    return QPoint(cell.left() + level * 19 + 4 + 4, cell.center().y());
}

class MatrixList : public testing::Test {
protected:
    void SetUp() override
    {
        ctrl.SetOwner(&owner);
        ctrl.resize(420, 160);
    }
    // Declared before the control, which is given its address: members are destroyed in reverse
    // order, so the control goes first.
    RecordingOwner owner;
    CObjListCtrl ctrl;
};

}  // namespace

TEST(MatrixModel, CollapsedParentsShowTheirSubtreeAndCountInTheRange)
{
    MatrixData d = codeTree();
    CMatrixModel m;
    m.Load(MatrixDisplay::CodesByDocuments, &d);
    // Row 4 lies under the collapsed row 3.
    ASSERT_EQ(m.rowCount(), 4);
    // RowIndex turns a shown row into its place in the data: shown row 3 is code 5 at data index
    // 4, as index 3 (code 4) is hidden.
    EXPECT_EQ(m.RowIndex(3), 4);
    EXPECT_EQ(rowValues(m, 0), (std::vector<qint64>{1, 0, 2}));          // open: its own cells
    // 0+6, 4+8 and 1+0.
    EXPECT_EQ(rowValues(m, 2), (std::vector<qint64>{6, 12, 1}));         // closed: 3 and 4 summed
    // Smallest non-zero cell 1; largest counted cell the subtree of 1: 1+3+0+6 = 10, 0+0+4+8 = 12, 2+0+1+0 = 3, or 12.
    EXPECT_EQ(m.WholeRange().minimum, 1);
    EXPECT_EQ(m.WholeRange().maximum, 12);
    // The span 12 - 1 = 11 is divided into 6 steps for the symbol's size and 255 for its colour.
    EXPECT_DOUBLE_EQ(m.WholeRange().sizeStep, 11.0 / 6.0);
    EXPECT_DOUBLE_EQ(m.WholeRange().colourStep, 11.0 / 255.0);

    // Toggle takes a shown row, so the same number can mean another code after a row above has
    // opened or closed.
    m.Toggle(2);   // open 3
    ASSERT_EQ(m.rowCount(), 5);
    EXPECT_EQ(rowValues(m, 2), (std::vector<qint64>{0, 4, 1}));
    m.Toggle(0);   // close 1: 2, 3 and 4 go, 5 stays
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.RowIndex(1), 4);
    // The sum covers every level below code 1, including code 4, which lies under code 3 and not
    // directly under code 1.
    EXPECT_EQ(rowValues(m, 0), (std::vector<qint64>{10, 12, 3}));
}

TEST(MatrixModel, SwitchingBetweenTwoTablesReadsEachAsAFreshLoad)
{
    // Each shown value with the range that scales it, under each scaling.
    const auto cellsAndRanges = [](CMatrixModel& m) {
        // Everything goes into one list of strings, so a single comparison covers all cells. With
        // whole scaling the first cell of the closed code 3 reads "6:1-12".
        QStringList out;
        for (const MatrixScaling scaling : {MatrixScaling::Whole, MatrixScaling::PerColumn, MatrixScaling::PerRow}) {
            // Leaves the model on the last scaling. That does not disturb the next call, which
            // sets each scaling itself before reading.
            m.SetScaling(scaling);
            for (int r = 0; r < m.rowCount(); ++r)
                for (int c = 1; c < m.columnCount(); ++c)
                    out.append(QStringLiteral("%1:%2-%3").arg(m.CellValue(r, c)).arg(m.RangeFor(r, c).minimum).arg(
                        m.RangeFor(r, c).maximum));
        }
        return out;
    };
    // What a fresh load of a table gives.
    const auto snapshot = [&cellsAndRanges](MatrixData data, bool openThree) {
        // The data came in by value, so opening a row here, which is written back into the loaded
        // data, does not reach the caller's table.
        CMatrixModel m;
        m.Load(MatrixDisplay::CodesByDocuments, &data);
        if (openThree)
            m.Toggle(2);
        return cellsAndRanges(m);
    };
    MatrixData counts = codeTree();
    MatrixData presence = codeTree();
    // Column 1 has no zero in the second table: its minimum is its smallest value.
    presence.values = {1, 0, 1, 1, 0, 0, 2, 1, 1, 1, 1, 0, 3, 0, 1};
    const QList<qint32> countValues = counts.values;
    const QList<qint32> presenceValues = presence.values;

    // The one table the model is loaded with. Its values are exchanged in place below, and the
    // model hears of it through ValuesSwitched instead of a second Load.
    MatrixData shown = codeTree();
    CMatrixModel m;
    m.Load(MatrixDisplay::CodesByDocuments, &shown);
    const auto current = [&] { return cellsAndRanges(m); };
    // The second round returns to tables the model has already seen, where a range or sum kept
    // from the wrong table would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shown.values = presenceValues;
        m.ValuesSwitched();
        EXPECT_EQ(current(), snapshot(presence, false));
        shown.values = countValues;
        m.ValuesSwitched();
        EXPECT_EQ(current(), snapshot(counts, false));
    }
    // Opening a row between switches counts the other table again.
    m.Toggle(2);
    // Both tables were read with code 3 closed before. Now its row must show its own cells again:
    // 2, 1, 1 instead of 3, 2, 1 in this table, and 0, 4, 1 instead of 6, 12, 1 in the other.
    shown.values = presenceValues;
    m.ValuesSwitched();
    EXPECT_EQ(current(), snapshot(presence, true));
    shown.values = countValues;
    m.ValuesSwitched();
    EXPECT_EQ(current(), snapshot(counts, true));
}

TEST(MatrixModel, EmptyAndFlatRangesHaveZeroSteps)
{
    struct Case {
        const char* name;
        QList<qint32> values;
        qint64 minimum;
        qint64 maximum;
    };
    // Two rows of two columns. The zero in the second case does not count for the whole range, so
    // the minimum is 7 and not 0.
    const std::vector<Case> cases = {
        {"all zero", {0, 0, 0, 0}, 0, 0},
        {"one value", {7, 0, 7, 7}, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixData d;
        d.columnIds = {1, 2};
        d.rows = {codeRow(1, 0, false, false, true), codeRow(2, 0, false, false, false)};
        d.values = c.values;
        CMatrixModel m;
        m.Load(MatrixDisplay::CodesByDocuments, &d);
        EXPECT_EQ(m.WholeRange().minimum, c.minimum);
        EXPECT_EQ(m.WholeRange().maximum, c.maximum);
        EXPECT_EQ(m.WholeRange().sizeStep, 0.0);
        EXPECT_EQ(m.WholeRange().colourStep, 0.0);
        m.SetScaling(MatrixScaling::PerColumn);
        // Column 1 holds 7 and 7 in the second case, so it is flat by itself. Column 2 with 0 and
        // 7 would not be, because a zero does lower a column's minimum.
        EXPECT_EQ(m.RangeFor(0, 1).sizeStep, 0.0);
    }
}

TEST(MatrixModel, PerColumnAndPerRowScaling)
{
    MatrixData d = codeTree();
    CMatrixModel m;
    m.Load(MatrixDisplay::CodesByDocuments, &d);
    m.SetScaling(MatrixScaling::PerColumn);
    // Column 3 holds a zero, which lowers its minimum; its maximum counts the
    // subtree of 1 (2+0+1+0 = 3) against 5's 12.
    EXPECT_EQ(m.RangeFor(0, 3).minimum, 0);
    EXPECT_EQ(m.RangeFor(0, 3).maximum, 12);
    m.SetScaling(MatrixScaling::PerRow);
    // Row 1 is open: its own cells only; row 3 is closed: its subtree.
    EXPECT_EQ(m.RangeFor(0, 1).maximum, 2);
    EXPECT_EQ(m.RangeFor(2, 1).maximum, 12);
    m.Toggle(2);
    // Opening code 3 takes code 4 out of its row, so the maximum drops from 4+8 to its own 4.
    EXPECT_EQ(m.RangeFor(2, 1).maximum, 4);
    // Per-cell scaling is for symbols only.
    m.SetShowNumbers(true);
    // With numbers shown the row scaling is still set but no longer used: the cell gets the whole
    // range's 12 instead of its row's 4.
    EXPECT_EQ(m.RangeFor(2, 1).maximum, m.WholeRange().maximum);
}

TEST(MatrixModel, NumbersAndPercentagesAgainstTheTotals)
{
    MatrixData d;
    d.rows = {codeRow(1, 0, false, false, true), codeRow(2, 0, false, false, false)};
    // Each row of values is one longer than this, for the row's total, and one more row of column
    // totals follows the last: 3 x 3 numbers for 2 x 2 cells.
    d.cellsPerRow = 2;
    d.columnCaptions = {QStringLiteral("A"), QStringLiteral("B")};
    d.values = {
        1, 3, 4,    // row 1 and its total
        0, 0, 0,    // row 2: all zero
        1, 3, 4,    // column totals
    };
    CMatrixModel m;
    m.Load(MatrixDisplay::Numbers, &d);
    ASSERT_EQ(m.rowCount(), 3);   // two rows and the total row
    // The total row has no row in the data, so RowIndex answers with a marker instead of an index.
    EXPECT_EQ(m.RowIndex(2), CMatrixModel::kTotalRow);
    EXPECT_EQ(m.CellText(0, 2), "3");
    EXPECT_EQ(m.CellText(2, 3), "4");
    m.SetPercentage(MatrixPercentage::OfRowTotal);
    // 1 of the row's total 4.
    EXPECT_EQ(m.CellText(0, 1), "25.0%");
    EXPECT_EQ(m.CellText(1, 1), "");   // a zero total leaves the cell empty
    m.SetPercentage(MatrixPercentage::OfColumnTotal);
    // 3 of column B's total 3.
    EXPECT_EQ(m.CellText(0, 2), "100.0%");
    d.alternativeValues = true;
    // Laid out like values, with the total last. Once alternativeValues is set the first cell
    // reads 9 from here instead of 1.
    d.secondValues = {9, 9, 18};
    m.SetPercentage(MatrixPercentage::None);
    EXPECT_EQ(m.CellText(0, 1), "9");
}

TEST(MatrixModel, OwnerDataShorterThanTheMatrixReadsAsEmpty)
{
    MatrixData d;
    d.columnIds = {1, 2};
    d.rowIds = {10, 11};
    d.values = {0, 1};                      // row 11 has no values
    d.secondValues = {0, 0xFF, 0xFF00, 0};  // the run at 1 is two colours
    CMatrixModel m;
    m.Load(MatrixDisplay::DocumentStripes, &d);
    // For stripes a value is an index into secondValues, where a run of colours ends at the next
    // zero. Column 2 holds 1, so the run starts at 0xFF and stops before the last entry.
    EXPECT_EQ(m.StripeColours(0, 2), (QList<quint32>{0xFF, 0xFF00}));
    EXPECT_EQ(m.CellValue(1, 1), 0);
    d.values = {0, 99};                     // past the colours
    EXPECT_TRUE(m.StripeColours(0, 2).isEmpty());

    MatrixData texts;
    texts.cellsPerRow = 2;
    texts.rowLabels = {QStringLiteral("r1"), QStringLiteral("r2")};
    texts.cellTexts = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    m.Load(MatrixDisplay::Texts, &texts);
    // Texts have no total column, so the cell is at 1 * 2 + 0 = 2. The next one would be at 3,
    // past the three texts given, and reads as empty.
    EXPECT_EQ(m.CellText(1, 1), "c");
    EXPECT_EQ(m.CellText(1, 2), "");
}

TEST_F(MatrixList, ClickOnTheExpandBoxOpensAndClosesASubtree)
{
    MatrixData d = codeTree();
    ctrl.Load(MatrixDisplay::CodesByDocuments, &d);
    ctrl.show();
    // The clicks below aim at cell rectangles, so the window has to be up and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl, testutil::kEventWaitMs));
    ASSERT_EQ(ctrl.model()->rowCount(), 4);
    QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, expandBox(ctrl, 2, 1));
    EXPECT_EQ(ctrl.model()->rowCount(), 5);
    // The open state is written back into the caller's data, not kept in the control alone.
    EXPECT_TRUE(d.rows[2].expanded);
    QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, expandBox(ctrl, 0, 0));
    ASSERT_EQ(ctrl.model()->rowCount(), 2);
    EXPECT_EQ(ctrl.RowCaption(1), "Code 5");
    // A click beside the box selects the row instead, and tells the owner.
    owner.follows.clear();
    // 60 pixels to the right is still inside the label column. The list was cleared before, so the
    // entry checked below comes from this click.
    QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, expandBox(ctrl, 1, 0) + QPoint(60, 0));
    EXPECT_EQ(ctrl.model()->rowCount(), 2);
    ASSERT_FALSE(owner.follows.empty());
    EXPECT_EQ(owner.follows.back(), (std::pair<qint32, qint32>{5, ObjectKind::Codes}));
}

// A typed key goes to the next shown row whose name starts with it, in the
// current column; the names are read again once rows open or close.
TEST_F(MatrixList, TypedKeysSelectTheNextRowWhoseNameStartsWithThem)
{
    MatrixData d = codeTree();
    ctrl.Load(MatrixDisplay::CodesByDocuments, &d);
    ctrl.show();
    const int interval = QApplication::keyboardInputInterval();
    // The interval decides whether a key continues the search text or starts a new one. Made very
    // long, it keeps a slow run from splitting "cx" into two searches.
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    // Shown: Code 1, Code 2, Code 3 (closed over Code 4), Code 5.
    const auto typeFrom = [&](int row, const char* keys) {
        ctrl.setCurrentIndex(ctrl.model()->index(row, 1));
        // An empty search drops the text typed so far. With the long interval, the keys of the
        // previous call would otherwise be joined with these.
        ctrl.keyboardSearch({});
        QTest::keyClicks(&ctrl, QString::fromLatin1(keys));
        EXPECT_EQ(ctrl.currentIndex().column(), 1) << keys;
        return ctrl.currentIndex().row();
    };
    EXPECT_EQ(typeFrom(0, "c"), 1);
    EXPECT_EQ(typeFrom(0, "CCC"), 3);   // a repeated key steps
    EXPECT_EQ(typeFrom(3, "c"), 0);     // going round
    EXPECT_EQ(typeFrom(1, "x"), 1);     // no name starts with it: nothing moves
    // "c" moves on to Code 3; "cx" then fits no name, and the selection stays where the first key
    // put it.
    EXPECT_EQ(typeFrom(1, "cx"), 2);
    ctrl.Model()->Toggle(2);            // Code 4 shown below Code 3
    EXPECT_EQ(typeFrom(2, "c"), 3);
    EXPECT_EQ(ctrl.RowCaption(3), "Code 4");
    // The interval belongs to the whole application, so later tests would inherit the long one.
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(MatrixList, DoubleClicksTellTheOwnerWhatWasHit)
{
    struct Case {
        MatrixDisplay display;
        int listRow;
        int column;
        std::array<qint32, 3> expected;
    };
    // The CodesByCodes case hits a cell whose value is 0 (code 2 under 103) and still expects a
    // report. Among the displays tried here, it is the colour display that keeps quiet about a
    // zero.
    MatrixData tree = codeTree();
    MatrixData docs;
    docs.columnIds = {7, 8};
    docs.rowIds = {30, 31};
    docs.values = {1, 1, 1, 1};
    // Every cell points at index 1, a run of one colour that ends with the list instead of a zero.
    docs.secondValues = {0, 0xFF};
    const std::vector<Case> cases = {
        {MatrixDisplay::CodesByDocuments, 0, 2, {17, 102, 1}},
        {MatrixDisplay::CodesByDocuments, 2, 1, {17, 101, -3}},   // closed parent: negated
        {MatrixDisplay::CodesByCodes, 1, 3, {18, 103, 2}},
        {MatrixDisplay::CodeColours, 1, 1, {26, 101, 2}},
        {MatrixDisplay::DocumentStripes, 1, 2, {27, 8, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.display));
        ctrl.Load(c.display, c.display == MatrixDisplay::DocumentStripes ? &docs : &tree);
        ctrl.show();
        // Cleared after loading and showing, so the one report expected below can come from the
        // double click alone.
        owner.doubleClicks.clear();
        const QRect cell = ctrl.visualRect(ctrl.model()->index(c.listRow, c.column));
        QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(owner.doubleClicks.size(), 1u);
        EXPECT_EQ(owner.doubleClicks[0], c.expected);
    }
    // A zero colour cell and the label column say nothing.
    ctrl.Load(MatrixDisplay::CodeColours, &tree);
    owner.doubleClicks.clear();
    QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, ctrl.visualRect(ctrl.model()->index(1, 2)).center());
    QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, ctrl.visualRect(ctrl.model()->index(1, 0)).center());
    EXPECT_TRUE(owner.doubleClicks.empty());
}

TEST_F(MatrixList, ColumnWidthsFollowTheHeaderRules)
{
    MatrixData d = codeTree();
    ctrl.Load(MatrixDisplay::CodesByDocuments, &d);
    QHeaderView* header = ctrl.horizontalHeader();
    // The widths are read straight after each change, without running the event loop: the control
    // has to correct a section within the resize itself.
    EXPECT_EQ(header->sectionSize(0), 200);
    EXPECT_EQ(header->sectionSize(1), 17);
    header->resizeSection(1, 60);
    EXPECT_EQ(header->sectionSize(1), 17);     // columns of documents stay narrow
    header->resizeSection(0, 90);
    EXPECT_EQ(header->sectionSize(0), 150);    // the label column's least width

    ctrl.SetHeaderMode(MatrixHeaderMode::Captions);
    EXPECT_EQ(ctrl.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Doc 102");
    // Captions need more room than the narrow header, so the column grows from 17 to 50 by the
    // change of mode alone.
    EXPECT_EQ(header->sectionSize(2), 50);
    header->resizeSection(2, 30);
    EXPECT_EQ(header->sectionSize(2), 50);

    ctrl.Load(MatrixDisplay::CodeColours, &d);
    ctrl.SetHeaderMode(MatrixHeaderMode::Narrow);
    EXPECT_EQ(ctrl.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "101");
    header->resizeSection(2, 40);
    // Column 2 was resized, and the others must have followed.
    for (int c = 1; c < ctrl.model()->columnCount(); ++c)
        EXPECT_EQ(header->sectionSize(c), 40) << c;   // colour cells share one width
    header->resizeSection(3, 5);
    // Column 3 was asked for 5. The least width of 20 applies, and is checked on a column that was
    // not touched.
    EXPECT_EQ(header->sectionSize(1), 20);
}

TEST_F(MatrixList, TipNamesRowColumnAndValue)
{
    MatrixData d = codeTree();
    ctrl.Load(MatrixDisplay::CodesByDocuments, &d);
    const QString tip = ctrl.CellTip(2, 2);   // closed row 3 in document 102
    EXPECT_TRUE(tip.contains("Doc 102")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Code 3")) << tip.toStdString();
    // The value stands last, after a tab, and is the closed row's sum 4+8, the same number the
    // cell stands for.
    EXPECT_TRUE(tip.endsWith("\t12")) << tip.toStdString();
    EXPECT_EQ(ctrl.CellTip(2, 0), "");
    ctrl.SetFixedSize(true);
    // With a fixed size the tip reports 1 for the filled cell instead of its count of 12.
    EXPECT_TRUE(ctrl.CellTip(2, 2).endsWith("\t1"));
}

TEST_F(MatrixList, EachDisplayTypeLooksAsBefore)
{
    MatrixData tree = codeTree();
    MatrixData colours = codeTree();
    colours.values = {0x0000FF, 0, 0x00FF00, 0xFF0000, 0x00FFFF, 0, 0, 0xFF00FF, 0x808080, 0x0080FF, 0, 0, 0, 0, 0xFFFFFF};
    MatrixData docs;
    docs.columnIds = {7, 8, 9};
    docs.rowIds = {30, 31};
    docs.values = {1, 0, 4, 4, 1, 0};
    // Index 1 starts a run of four colours and index 4 starts inside it, giving its last colour
    // alone; index 0 is an empty cell. The picture so covers many stripes, one stripe and none.
    docs.secondValues = {0, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0};
    MatrixData numbers;
    numbers.rows = {codeRow(1, 0, false, false, true), codeRow(2, 0, false, false, false)};
    numbers.cellsPerRow = 2;
    numbers.columnCaptions = {QStringLiteral("North"), QStringLiteral("South")};
    // Three numbers per row with the total last, then the column totals. Printed as shares of the
    // row total, the first row reads 25.0% and 75.0%.
    numbers.values = {1, 3, 4, 2, 2, 4, 3, 5, 8};
    MatrixData texts;
    texts.cellsPerRow = 2;
    texts.columnCaptions = {QStringLiteral("Type"), QStringLiteral("Size")};
    texts.rowLabels = {QStringLiteral("first"), QStringLiteral("second")};
    texts.cellTexts = {QStringLiteral("a"), QStringLiteral("12"), QStringLiteral("b"), QStringLiteral("7")};

    struct Case {
        MatrixDisplay display;
        MatrixData* data;
        const char* picture;
        std::function<void()> options;
    };
    const std::vector<Case> cases = {
        {MatrixDisplay::CodesByDocuments, &tree, "ui/matrix_codes_documents.png", [] {}},
        {MatrixDisplay::CodesByCodes, &tree, "ui/matrix_codes_codes_circles.png", [&] { ctrl.SetCircles(true); }},
        {MatrixDisplay::CodeColours, &colours, "ui/matrix_code_colours.png", [] {}},
        {MatrixDisplay::DocumentStripes, &docs, "ui/matrix_document_stripes.png", [] {}},
        {MatrixDisplay::Numbers, &numbers, "ui/matrix_numbers.png", [&] { ctrl.SetPercentage(MatrixPercentage::OfRowTotal); }},
        {MatrixDisplay::Texts, &texts, "ui/matrix_texts.png", [] {}},
    };
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl, testutil::kEventWaitMs));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // One control serves all cases, so the options of the case before, such as circles or
        // percentages, have to be undone before the next picture.
        ctrl.SetCircles(false);
        ctrl.SetPercentage(MatrixPercentage::None);
        ctrl.SetHeaderMode(MatrixHeaderMode::Narrow);
        ctrl.Load(c.display, c.data);
        c.options();
        // A selected or current cell would be drawn highlighted and spoil the comparison with the
        // reference picture.
        ctrl.clearSelection();
        ctrl.setCurrentIndex({});
        EXPECT_TRUE(testutil::MatchesReferenceImage(ctrl.grab().toImage(), testutil::DataPath(QString::fromLatin1(c.picture))));
    }
}
