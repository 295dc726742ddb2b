/*
 * Shows a matrix as a table: a model turns the data it is given into visible rows, subtree sums
 * and value ranges, a delegate paints the cells, and the view handles headers, mouse and tips.
 * Load passes the data to the model, which computes what scaling needs; painting then asks for the
 * value and range of one cell at a time. Captions come from the owner on request, and those of
 * rows are kept by data row until Load empties them. After values change in place ValuesChanged
 * has to be called, or the sums stay those of the old numbers.
 */
#include "foundation/sharedtexts.h"
#include "ui/objlistctrl.h"

#include "foundation/stringstore.h"
#include "foundation/uiservices.h"
#include "store/storeids.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Painting, hit testing and caption placement share this geometry: at level 2 the box starts 2 *
// 19 + 4 = 42 pixels from the cell's left edge and the caption 3 * 19 + 5 = 62 pixels from it.
constexpr int kLevelIndent = 19;          // pixels per tree level
constexpr int kBoxSize = 9;               // the expand box
constexpr int kBoxOffset = 4;             // box left from its level's indent
constexpr int kCaptionMargin = 5;
constexpr int kMinLabelWidth = 150;
constexpr int kNarrowWidth = 17;          // header mode 0, columns of objects
constexpr int kMinVaryingWidth = 20;      // display type 2
constexpr int kCaptionWidth = 50;         // header modes 1 and 2 at least
constexpr int kFitPadding = 14;
constexpr int kFitPaddingFromCaptions = 10;
constexpr int kMaxStripes = 50;
constexpr int kMaxTreeLevel = 1000;       // deeper levels from an owner are taken as this
constexpr qint64 kRangeStart = 1000000;   // the minimum before any non-zero cell lowers it
const QColor kGuideColour(232, 232, 232);
constexpr quint32 kNoColour = 0xFFFFFFFF;
constexpr int kTipExtraWidth = 90;
constexpr int kTipHeightObjects = 44;     // three lines
constexpr int kTipHeight = 32;            // two lines

// Text ids of the control's captions and tips.
namespace MatrixText {
constexpr int CodesCaption = SharedText::CodeSystemRoot;
constexpr int DocumentsCaption = SharedText::Documents;
constexpr int Code = SharedText::Code;
constexpr int CodeValue = 1010;
constexpr int FirstCodePrefix = 1011;
constexpr int SecondCodePrefix = 1012;
constexpr int Document = SharedText::Document;
constexpr int Codings = SharedText::Codings;
constexpr int Paragraph = SharedText::Paragraph;
}  // namespace MatrixText

// Splits the span from smallest to largest value into 255 colour steps and 6 size steps. With 5 to
// 515 a colour step is 2 and a size step 85, so a value of 260 has the offset 255 and gets colour
// level 127 and size 3.
MatrixRange makeRange(qint64 minimum, qint64 maximum)
{
    MatrixRange r;
    r.minimum = minimum;
    r.maximum = maximum;
    // An empty range would divide 0 by 0: every value then scales as the smallest.
    if (maximum > minimum) {
        r.colourStep = double(maximum - minimum) / 255.0;
        r.sizeStep = double(maximum - minimum) / 6.0;
    }
    return r;
}

// The level serves as a vector index in computeSums and as a pixel offset in painting, so each use
// goes through this clamp: -3 counts as 0 and 5000 as 1000.
int levelOf(const MatrixRow& row)
{
    return std::clamp(row.level, 0, kMaxTreeLevel);
}

// Red sits in the lowest byte, the reverse of QRgb: 0x00FF8000 gives red 0, green 128 and blue
// 255.
QColor fromColorRef(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

// ---------------------------------------------------------------- model

CMatrixModel::CMatrixModel(QObject* parent) : QAbstractTableModel(parent) {}

qint32 CMatrixModel::RowKind() const
{
    switch (m_display) {
    case MatrixDisplay::DocumentStripes: return ObjectKind::Documents;
    case MatrixDisplay::Texts: return 0;
    default: return ObjectKind::Codes;
    }
}

// A result of 0 means the columns are not objects: the owner is not asked for their captions, and
// their widths and tips follow other rules.
qint32 CMatrixModel::ColumnKind() const
{
    switch (m_display) {
    case MatrixDisplay::CodesByDocuments: return ObjectKind::Documents;
    case MatrixDisplay::CodesByCodes: return ObjectKind::Codes;
    default: return 0;
    }
}

// Cells per stored row, and also the number of columns after the label. Numbers has one more than
// cellsPerRow for the row totals: with cellsPerRow 4 each stored row takes 5 values and the total
// sits at index 4.
int CMatrixModel::stride() const
{
    if (!m_data)
        return 0;
    switch (m_display) {
    case MatrixDisplay::Numbers: return std::max(0, m_data->cellsPerRow) + 1;
    case MatrixDisplay::Texts: return std::max(0, m_data->cellsPerRow);
    default: return int(m_data->columnIds.size());
    }
}

int CMatrixModel::matrixColumns() const
{
    return stride();
}

// Sums come before ranges, because computeRanges finishes minimums that computeSums leaves open.
// Only the pointer is kept, so the data must stay alive while the model shows it. The results
// parked for another table are dropped, as new values could sit at the same address.
void CMatrixModel::Load(MatrixDisplay display, MatrixData* data)
{
    beginResetModel();
    m_switchedFrom = {};
    m_display = display;
    m_data = data;
    m_headers.clear();
    buildVisibleRows();
    computeSums();
    computeRanges();
    endResetModel();
}

// For values altered in place: rows and columns must be as they were at Load, since the visible
// rows are not rebuilt. The parked results go too, because an address and a size cannot show that
// numbers changed. Column 0 is left out of the signal, as labels do not depend on values.
void CMatrixModel::ValuesChanged()
{
    m_switchedFrom = {};
    computeSums();
    computeRanges();
    if (rowCount() > 0 && columnCount() > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

// Exchanges everything computeSums and computeRanges produce, together with the identity it
// belongs to; a result field added to those methods has to be swapped here as well. Swapping
// vectors exchanges their buffers and copies no cells.
void CMatrixModel::swapComputed(Computed& other)
{
    std::swap(other.values, m_computedFor);
    std::swap(other.size, m_computedSize);
    std::swap(other.sums, m_sums);
    std::swap(other.range, m_range);
    std::swap(other.smallestNonZero, m_smallestNonZero);
    std::swap(other.columnMin, m_columnMin);
    std::swap(other.columnMax, m_columnMax);
    std::swap(other.rowMin, m_rowMin);
    std::swap(other.rowMax, m_rowMax);
}

void CMatrixModel::ValuesSwitched()
{
    // A switch back and forth between two tables (codings and documents)
    // counts each once.
    const bool known = m_data && m_switchedFrom.values && m_switchedFrom.values == valuesIdentity()
                       && m_switchedFrom.size == valuesSize();
    // With A shown, a switch to B parks A's results in m_switchedFrom and computes B's; a switch
    // back finds A's address and size there, and the swap alone restores A while parking B. The
    // match is tested before the swap, which replaces what it compares.
    swapComputed(m_switchedFrom);
    if (!known) {
        computeSums();
        computeRanges();
    }
    if (rowCount() > 0 && columnCount() > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

// Maps list rows to data rows in one pass, which needs each parent listed right before its
// subtree. With levels 0, 1, 2, 0 and the first row collapsed, hiddenBelow is 0, both deeper rows
// are skipped, and the last row, not deeper than 0, ends the skipping.
void CMatrixModel::buildVisibleRows()
{
    m_visible.clear();
    if (!m_data)
        return;
    if (RowKind() == ObjectKind::Codes) {
        int hiddenBelow = INT_MAX;   // rows deeper than this lie in a collapsed subtree
        for (int i = 0; i < m_data->rows.size(); ++i) {
            const MatrixRow& row = m_data->rows[i];
            if (levelOf(row) > hiddenBelow)
                continue;
            hiddenBelow = INT_MAX;
            m_visible.append(i);
            if (row.hasChildren && !row.expanded)
                hiddenBelow = levelOf(row);
        }
        // The total row has no MatrixRow; its marker makes CellValue and CellText read the stored
        // row after the last code instead.
        if (m_display == MatrixDisplay::Numbers)
            m_visible.append(kTotalRow);
    } else if (m_display == MatrixDisplay::DocumentStripes) {
        for (int i = 0; i < m_data->rowIds.size(); ++i)
            m_visible.append(i);
    } else {
        for (int i = 0; i < m_data->rowLabels.size(); ++i)
            m_visible.append(i);
    }
}

// Produces, for the two code matrices only, each parent's subtree totals, the overall range and
// the row and column ranges; other displays leave with the vectors empty, which subtreeSums and
// Toggle test for. computeRanges has to follow, since the row and column minimums may still be too
// high here.
void CMatrixModel::computeSums()
{
    m_sums.clear();
    m_range = {};
    m_columnMin.clear();
    m_columnMax.clear();
    m_rowMin.clear();
    m_rowMax.clear();
    m_computedFor = valuesIdentity();
    m_computedSize = valuesSize();
    if (!m_data || (m_display != MatrixDisplay::CodesByDocuments && m_display != MatrixDisplay::CodesByCodes))
        return;
    const int rows = int(m_data->rows.size());
    const int columns = matrixColumns();
    m_sums.resize(size_t(rows));
    // One pass over the cells, read straight from the values, gives the
    // sums and the ranges: it runs over every cell of large matrices on
    // each load (over the kept ones of sparse values). The ranges are
    // finished in computeRanges.
    const SparseCells& sparse = m_data->sparseValues;
    const bool isSparse = !sparse.IsEmpty();
    const qint32* values = m_data->values.constData();
    const qint64 stored = m_data->values.size();
    // Calls f(column, value) for the row's cells that are not 0; returns
    // how many there were.
    const auto forEachNonZero = [&](int i, auto f) {
        int nonZero = 0;
        if (isSparse) {
            for (const SparseCells::Cell* cell = sparse.RowBegin(i); cell != sparse.RowEnd(i); ++cell) {
                if (cell->column < columns && cell->value != 0) {
                    f(cell->column, qint64(cell->value));
                    ++nonZero;
                }
            }
            return nonZero;
        }
        // Values may be shorter than rows times columns; the missing cells count as 0. With 3
        // columns and 7 values, row 2 starts at 6 and has 1 cell to read, while row 3 starts at 9
        // and has none.
        const qint64 start = qint64(i) * columns;
        const int available = int(std::clamp<qint64>(stored - start, 0, columns));
        for (int c = 0; c < available; ++c) {
            if (values[start + c] != 0) {
                f(c, qint64(values[start + c]));
                ++nonZero;
            }
        }
        return nonZero;
    };
    qint64 minimum = kRangeStart;
    qint64 maximum = 0;
    m_columnMax.assign(size_t(columns), 0);
    m_columnMin.assign(size_t(columns), kRangeStart);
    m_rowMin.assign(size_t(rows), kRangeStart);   // the smallest raw value; finished later
    m_rowMax.assign(size_t(rows), 0);
    // Cells of rows without children are mostly 0: such a row reads only
    // its non-zero cells; a 0 changes nothing but the minimums, which
    // noticing that the row or column has one settles.
    std::vector<qint32> nonZeroInColumn(size_t(columns), 0);
    // Backwards through the tree: pending[L] sums the subtrees of level L
    // seen since the last row above that level, which is their parent.
    std::vector<std::vector<qint64>> pending;
    std::vector<qint64> own(static_cast<size_t>(columns));
    for (int i = rows - 1; i >= 0; --i) {
        const MatrixRow& row = m_data->rows[i];
        const size_t level = size_t(levelOf(row));
        // A row at level L needs the slots L and L + 1. The resize comes before the two references
        // are taken, because growing the outer vector can move its elements and would leave them
        // dangling.
        if (pending.size() < level + 2)
            pending.resize(level + 2);
        // Example in one column: a parent at level 0 has the value 1 and children with 2 and 3.
        // Going backwards, 3 and 2 add up to 5 in pending[1]; the parent gets 1 + 5 = 6 as its
        // subtree total, adds it to pending[0] and empties pending[1].
        std::vector<qint64>& children = pending[level + 1];
        std::vector<qint64>& siblings = pending[level];
        if (siblings.empty())
            siblings.assign(size_t(columns), 0);
        qint64 rowMin = kRangeStart;
        qint64 rowMax = 0;
        const int nonZero = forEachNonZero(i, [&](int c, qint64 raw) {
            ++nonZeroInColumn[size_t(c)];
            minimum = std::min(minimum, raw);
            rowMin = std::min(rowMin, raw);
            rowMax = std::max(rowMax, raw);
            m_columnMin[size_t(c)] = std::min(m_columnMin[size_t(c)], raw);
            // A parent's own value reaches the column maximum and the siblings' sum further down,
            // as part of its subtree total; adding it here too would count it twice.
            if (!row.hasChildren) {
                m_columnMax[size_t(c)] = std::max(m_columnMax[size_t(c)], raw);
                siblings[size_t(c)] += raw;
            }
        });
        // Only non-zero cells were visited, so a smaller count means the row holds a 0.
        if (nonZero < columns)
            rowMin = std::min<qint64>(rowMin, 0);
        m_rowMin[size_t(i)] = rowMin;
        if (!row.hasChildren) {
            maximum = std::max(maximum, rowMax);
            m_rowMax[size_t(i)] = rowMax;
            // Sums of deeper rows below a row not marked as a parent have nowhere to go; without
            // the clear they would end up in an earlier parent at this level.
            children.clear();
            continue;
        }
        // The buffer is shared by all parents and the next step writes only non-zero cells, so the
        // previous parent's numbers have to be wiped.
        std::fill(own.begin(), own.end(), 0);
        forEachNonZero(i, [&](int c, qint64 raw) { own[size_t(c)] = raw; });
        if (!children.empty())
            for (int c = 0; c < columns; ++c)
                own[size_t(c)] += children[size_t(c)];
        // The row's largest subtree total enters the overall and column maximums whether or not
        // the row is expanded, so toggling a row changes neither.
        qint64 countedMax = 0;
        for (int c = 0; c < columns; ++c) {
            countedMax = std::max(countedMax, own[size_t(c)]);
            m_columnMax[size_t(c)] = std::max(m_columnMax[size_t(c)], own[size_t(c)]);
            siblings[size_t(c)] += own[size_t(c)];
        }
        maximum = std::max(maximum, countedMax);
        SubtreeSums& sums = m_sums[size_t(i)];
        sums.counted = true;
        // Only non-zero totals are stored, in ascending column order, which the binary search in
        // SubtreeSums::At depends on.
        for (int c = 0; c < columns; ++c) {
            if (own[size_t(c)] != 0)
                sums.cells.emplace_back(c, own[size_t(c)]);
        }
        // Per-row scaling counts a parent's subtree only while it is collapsed.
        m_rowMax[size_t(i)] = !row.expanded ? countedMax : rowMax;
        children.clear();
    }
    // A column with fewer non-zero cells than there are rows holds a 0 somewhere, which is known
    // only after the last row is counted.
    for (int c = 0; c < columns; ++c)
        if (nonZeroInColumn[size_t(c)] < rows)
            m_columnMin[size_t(c)] = std::min<qint64>(m_columnMin[size_t(c)], 0);
    m_smallestNonZero = minimum == kRangeStart ? 0 : minimum;   // 0: no non-zero cell
    m_range = makeRange(m_smallestNonZero, maximum);
}

qint64 CMatrixModel::SubtreeSums::At(int column) const
{
    const auto found = std::lower_bound(cells.begin(), cells.end(), column,
                                        [](const std::pair<int, qint64>& cell, int c) { return cell.first < c; });
    return found != cells.end() && found->first == column ? found->second : 0;
}

// Null tells the caller to use the raw value. Rows without children end here, as do displays for
// which computeSums keeps no sums.
const CMatrixModel::SubtreeSums* CMatrixModel::subtreeSums(int row) const
{
    if (row < 0 || size_t(row) >= m_sums.size() || !m_sums[size_t(row)].counted || matrixColumns() == 0)
        return nullptr;
    return &m_sums[size_t(row)];
}

qint64 CMatrixModel::scaledValue(int row, int matrixColumn, bool subtreeWhenParent) const
{
    if (subtreeWhenParent)
        if (const auto* sums = subtreeSums(row))
            return sums->At(matrixColumn);
    return RawValue(row, matrixColumn);
}

// Lowers each row and column minimum to the matrix's smallest non-zero value where it lies above
// that. If that value is 2, a row holding only 5 and 8 starts its scale at 2, and a row with a 0
// starts at 0.
void CMatrixModel::computeRanges()
{
    // computeSums counted the cells; the minimums start at the smallest
    // non-zero value.
    for (qint64& m : m_columnMin)
        m = std::min(m, m_smallestNonZero);
    for (qint64& m : m_rowMin)
        m = std::min(m, m_smallestNonZero);
}

// Redoes one row after a toggle and must match what computeSums and computeRanges give together:
// the minimum starts at the smallest non-zero value and falls to 0 if a cell is 0. The caller
// makes sure that the row exists and has a kept range.
void CMatrixModel::computeRowRange(int row)
{
    // Per-row scaling counts a parent's subtree only while it is collapsed.
    const bool collapsed = !m_data->rows[row].expanded;
    const SubtreeSums* sums = collapsed ? subtreeSums(row) : nullptr;
    const int columns = matrixColumns();
    qint64 minimum = m_smallestNonZero;
    qint64 maximum = 0;
    for (int c = 0; c < columns; ++c) {
        const qint64 raw = RawValue(row, c);
        minimum = std::min(minimum, raw);
        maximum = std::max(maximum, sums ? sums->At(c) : raw);
    }
    m_rowMin[size_t(row)] = minimum;
    m_rowMax[size_t(row)] = maximum;
}

// Nothing is recalculated: the overall, per-column and per-row ranges are all kept, and RangeFor
// picks among them when a cell is painted.
void CMatrixModel::SetScaling(MatrixScaling scaling)
{
    m_scaling = scaling;
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

// Reads one stored cell without any summing. With 4 cells per row, row 2 and column 1 read
// position 9. A position past the stored values gives 0, and the row may equal the number of
// codes, which is where Numbers keeps its column totals.
qint64 CMatrixModel::RawValue(int row, int matrixColumn) const
{
    const int width = stride();
    if (!m_data || row < 0 || matrixColumn < 0 || matrixColumn >= width)
        return 0;
    const qint64 at = qint64(row) * width + matrixColumn;
    // The cast through qint32 restores the sign before widening: 0xFFFFFFFF reads as -1, not as
    // 4294967295.
    if (m_display == MatrixDisplay::Numbers && m_data->alternativeValues)
        return at < m_data->secondValues.size() ? qint64(qint32(m_data->secondValues[at])) : 0;
    if (!m_data->sparseValues.IsEmpty())
        return m_data->sparseValues.At(row, matrixColumn);
    return at < m_data->values.size() ? m_data->values[at] : 0;
}

// The address of the values stands for their identity in ValuesSwitched; it is compared there, not
// read through. Together with valuesSize it tells two tables apart without a look at their cells.
const void* CMatrixModel::valuesIdentity() const
{
    if (!m_data)
        return nullptr;
    if (!m_data->sparseValues.IsEmpty())
        return m_data->sparseValues.CellData();
    return m_data->values.constData();
}

qsizetype CMatrixModel::valuesSize() const
{
    if (!m_data)
        return 0;
    return m_data->sparseValues.IsEmpty() ? m_data->values.size() : m_data->sparseValues.CellCount();
}

// Takes a list row and a view column, where column 0 is the label. In the code matrices a
// collapsed parent gives its whole subtree: with the value 1 and children 2 and 3 the cell gives 6
// while collapsed and 1 when expanded. A row without children has no sums and gives its raw value.
qint64 CMatrixModel::CellValue(int listRow, int column) const
{
    const int row = RowIndex(listRow);
    const int mc = column - 1;
    if (m_display == MatrixDisplay::CodesByDocuments || m_display == MatrixDisplay::CodesByCodes) {
        if (row >= 0 && row < m_data->rows.size() && !m_data->rows[row].expanded)
            return scaledValue(row, mc, true);
    }
    if (m_display == MatrixDisplay::Numbers && row == kTotalRow)
        return RawValue(int(m_data->rows.size()), mc);
    return RawValue(row, mc);
}

// Separate scales apply only to codes by documents painted as symbols; elsewhere the overall range
// is used. Per column, a column with values up to 10 and one with values up to 100 each reach full
// red at their own largest value.
MatrixRange CMatrixModel::RangeFor(int listRow, int column) const
{
    if (m_display != MatrixDisplay::CodesByDocuments || m_showNumbers || m_scaling == MatrixScaling::Whole)
        return m_range;
    const int mc = column - 1;
    if (m_scaling == MatrixScaling::PerColumn && mc >= 0 && size_t(mc) < m_columnMax.size())
        return makeRange(m_columnMin[size_t(mc)], m_columnMax[size_t(mc)]);
    const int row = RowIndex(listRow);
    if (m_scaling == MatrixScaling::PerRow && row >= 0 && size_t(row) < m_rowMax.size())
        return makeRange(m_rowMin[size_t(row)], m_rowMax[size_t(row)]);
    return m_range;
}

QString CMatrixModel::CellText(int listRow, int column) const
{
    const int row = RowIndex(listRow);
    const int mc = column - 1;
    if (!m_data || mc < 0)
        return {};
    if (m_display == MatrixDisplay::Texts) {
        const qint64 at = qint64(row) * stride() + mc;
        return row >= 0 && at < m_data->cellTexts.size() ? m_data->cellTexts[at] : QString();
    }
    if (m_display != MatrixDisplay::Numbers)
        return {};
    const int dataRow = row == kTotalRow ? int(m_data->rows.size()) : row;
    const qint64 value = RawValue(dataRow, mc);
    if (m_percentage == MatrixPercentage::None)
        return QString::number(value);
    // The last stored column holds the row totals, and the row after the last code holds the
    // column totals. A value of 3 with a total of 12 gives 25.0%.
    const qint64 total = m_percentage == MatrixPercentage::OfRowTotal ? RawValue(dataRow, stride() - 1)
                                                                       : RawValue(int(m_data->rows.size()), mc);
    // A total of 0 cannot be divided by; the cell stays empty, as it does for a value of 0.
    if (total == 0)
        return {};
    const double percent = double(value) * 100.0 / double(total);
    if (!(percent > 0.0))
        return {};
    return QString::asprintf("%.1f%%", percent);
}

// The cell's value is the position in secondValues where its run of colours starts; the run ends
// at the first 0, at the end of the list or after 50 colours. If secondValues holds 0, A, B, 0, C,
// a cell with 1 gives A and B, and a cell with 4 gives C.
QList<quint32> CMatrixModel::StripeColours(int listRow, int column) const
{
    QList<quint32> colours;
    const qint64 start = CellValue(listRow, column);
    if (!m_data || start < 0)
        return colours;
    for (qint64 i = start; i < m_data->secondValues.size() && colours.size() < kMaxStripes; ++i) {
        if (m_data->secondValues[i] == 0)
            break;
        colours.append(m_data->secondValues[i]);
    }
    return colours;
}

// Flips one parent and announces the rows that appear or vanish. The new list is built first to
// learn their number: with three rows coming into view under list row 4, rows 5 to 7 are
// announced. A collapsed parent inside the subtree keeps its own rows hidden, as buildVisibleRows
// goes by each row's flag.
void CMatrixModel::Toggle(int listRow)
{
    const int row = RowIndex(listRow);
    if (!m_data || RowKind() != ObjectKind::Codes || row < 0 || row >= m_data->rows.size()
        || !m_data->rows[row].hasChildren)
        return;
    MatrixRow& target = m_data->rows[row];
    const qsizetype before = m_visible.size();
    const QList<int> old = m_visible;
    target.expanded = !target.expanded;
    m_switchedFrom = {};   // its row ranges followed the old expansion
    buildVisibleRows();
    const int changed = int(std::abs(m_visible.size() - before));
    // Restore the old list inside the begin/end pair, as views expect.
    QList<int> fresh = m_visible;
    m_visible = old;
    if (target.expanded) {
        if (changed > 0)
            beginInsertRows({}, listRow + 1, listRow + changed);
        m_visible = fresh;
        if (changed > 0)
            endInsertRows();
    } else {
        if (changed > 0)
            beginRemoveRows({}, listRow + 1, listRow + changed);
        m_visible = fresh;
        if (changed > 0)
            endRemoveRows();
    }
    // Only this row's range depends on its expansion. Displays without sums have an empty m_rowMax
    // and skip the step.
    if (size_t(row) < m_rowMax.size())
        computeRowRange(row);
    emit dataChanged(index(listRow, 0), index(listRow, columnCount() - 1));
}

// Entry 0 belongs to the label column. The last section is held at 0 or more, as columnCount is 0
// without data.
void CMatrixModel::SetHeaders(const QStringList& captions)
{
    m_headers = captions;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

int CMatrixModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int CMatrixModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_data ? 0 : 1 + matrixColumns();
}

QVariant CMatrixModel::data(const QModelIndex& index, int role) const
{
    // Cells are painted by the view's delegate; the model answers what
    // accessibility and tests read.
    if (!index.isValid() || role != Qt::DisplayRole || index.column() == 0)
        return {};
    if (m_display == MatrixDisplay::Numbers || m_display == MatrixDisplay::Texts)
        return CellText(index.row(), index.column());
    return CellValue(index.row(), index.column());
}

QVariant CMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // For a section beyond the list value gives an empty caption, so the header can be read
    // between Load, which clears the list, and SetHeaders.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- painting

/// Paints the cells of a CObjListCtrl; the view calls it for visible cells only.
class CMatrixDelegate : public QStyledItemDelegate {
public:
    explicit CMatrixDelegate(CObjListCtrl* control) : QStyledItemDelegate(control), m_control(control) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The painters below change pen, brush, font and antialiasing; without save and restore
        // these would carry over into the next cell.
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        if (index.column() == 0)
            paintLabel(painter, option, index.row(), selected);
        else
            paintCell(painter, option.rect, index.row(), index.column(), option.palette);
        painter->restore();
    }

private:
    // Works from left to right: tree lines, colour mark, caption, then a thin guide line to the
    // cell's edge. ShownRowCaption repeats the offsets used here, 10 for the mark and 6 at the
    // right, so a change to them has to be made there too, or it reports another text than the
    // painted one.
    void paintLabel(QPainter* p, const QStyleOptionViewItem& option, int listRow, bool selected) const
    {
        const CMatrixModel* model = m_control->Model();
        const QRect cell = option.rect;
        p->fillRect(cell, selected ? option.palette.highlight() : option.palette.base());
        const int row = model->RowIndex(listRow);
        const MatrixData* data = model->Data();
        if (model->RowKind() == ObjectKind::Codes && row >= 0 && row < data->rows.size()) {
            const MatrixRow& r = data->rows[row];
            paintTree(p, cell, r, levelOf(r), option.palette.color(QPalette::Mid));
        }
        quint32 colour = kNoColour;
        const QString caption = m_control->RowCaptionWithColour(listRow, &colour);
        int x = m_control->captionLeft(listRow, cell);
        if (colour != kNoColour) {
            const QRect mark(x, cell.center().y() - 3, 7, 7);
            p->fillRect(mark, Qt::white);
            p->fillRect(mark.adjusted(1, 1, -1, -1), fromColorRef(colour));
            x += 10;
        }
        const QFontMetrics metrics(option.font);
        const int room = cell.right() - x - 6;
        const QString shown = m_control->fitRowCaption(listRow, caption, metrics, std::max(0, room));
        p->setFont(option.font);
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(x, cell.top() + 1, std::max(0, room), cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    shown);
        const int guideFrom = x + metrics.horizontalAdvance(shown) + 10;
        if (guideFrom < cell.right()) {
            p->setPen(kGuideColour);
            p->drawLine(guideFrom, cell.center().y(), cell.right(), cell.center().y());
        }
    }

    static void paintTree(QPainter* p, const QRect& cell, const MatrixRow& r, int level, const QColor& colour)
    {
        const int mid = cell.center().y();
        // Dots sit only on even y positions, so lines of neighbouring rows continue one pattern: a
        // line starting at y 21 puts its first dot at 22.
        const auto dotted = [&](int x, int y1, int y2) {
            for (int y = y1 + ((y1 & 1) ? 1 : 0); y <= y2; y += 2)
                p->drawPoint(x, y);
        };
        p->setPen(colour);
        for (int a = 0; a < level && a < r.ancestorLines.size(); ++a)
            if (r.ancestorLines[a])
                dotted(cell.left() + a * kLevelIndent + kBoxOffset + kBoxSize / 2, cell.top(), cell.bottom());
        const int lineX = cell.left() + level * kLevelIndent + kBoxOffset + kBoxSize / 2;
        if (r.hasParent || r.lineAbove)
            dotted(lineX, cell.top(), mid);
        // The lower half is drawn only if a sibling follows, so the last child's line ends in a
        // corner.
        if (r.siblingFollows)
            dotted(lineX, mid, cell.bottom());
        for (int x = lineX; x < lineX + kLevelIndent - kBoxOffset; x += 2)
            p->drawPoint(x, mid);
        if (!r.hasChildren)
            return;
        // The box comes after the lines so that its white fill covers them. expandBoxHit computes
        // the same rectangle and has to stay in step.
        const QRect box(cell.left() + level * kLevelIndent + kBoxOffset, mid - kBoxSize / 2, kBoxSize, kBoxSize);
        p->fillRect(box, Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        p->drawLine(box.left() + 2, mid, box.right() - 2, mid);
        if (!r.expanded)
            p->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }

    void paintCell(QPainter* p, const QRect& cell, int listRow, int column, const QPalette& palette) const
    {
        const CMatrixModel* model = m_control->Model();
        const MatrixDisplay display = model->Display();
        p->fillRect(cell, palette.base());
        p->setPen(kGuideColour);
        p->drawLine(cell.center().x(), cell.top(), cell.center().x(), cell.bottom());
        if (display == MatrixDisplay::Texts || display == MatrixDisplay::Numbers) {
            const QString text = model->CellText(listRow, column);
            if (!text.isEmpty()) {
                // The guide line would run through the text, so a patch of background, two pixels
                // wider on each side, is laid under it and cut to the cell.
                const QRect back = p->fontMetrics().boundingRect(text).adjusted(-2, 0, 2, 0);
                QRect centred = back;
                centred.moveCenter(cell.center());
                p->fillRect(centred.intersected(cell), palette.base());
                p->setPen(palette.color(QPalette::Text));
                p->drawText(cell, Qt::AlignCenter, text);
            }
            return;
        }
        const qint64 value = model->CellValue(listRow, column);
        // A value below 1 leaves just the guide line. Position 0 of secondValues therefore cannot
        // start a painted run of stripes.
        if (value < 1)
            return;
        if (display == MatrixDisplay::CodeColours) {
            p->fillRect(cell, fromColorRef(quint32(value)));
            return;
        }
        if (display == MatrixDisplay::DocumentStripes) {
            const QList<quint32> colours = model->StripeColours(listRow, column);
            if (colours.isEmpty())
                return;
            // Widths are whole pixels and the last stripe takes the remainder: a cell 17 pixels
            // wide with 3 stripes gives 5, 5 and 7.
            const int width = cell.width() / int(colours.size());
            for (int i = 0; i < colours.size(); ++i) {
                const int left = cell.left() + i * width;
                const int right = i + 1 == colours.size() ? cell.right() : left + width - 1;
                p->fillRect(QRect(QPoint(left, cell.top()), QPoint(right, cell.bottom())), fromColorRef(colours[i]));
            }
            return;
        }
        paintSymbol(p, cell, value, model->RangeFor(listRow, column), palette);
    }

    void paintSymbol(QPainter* p, const QRect& cell, qint64 value, const MatrixRange& range,
                     const QPalette& palette) const
    {
        const CMatrixModel* model = m_control->Model();
        if (model->ShowNumbers()) {
            p->setPen(palette.color(QPalette::Text));
            p->drawText(cell, Qt::AlignCenter, QString::number(value));
            return;
        }
        // The smallest value of the range gets size 0 and pure blue, the largest size 6 and pure
        // red. For a range of 1 to 13 a size step is 2, so 7 has the offset 6, size 3 and colour
        // level 127.
        const double offset = double(value - range.minimum);
        int size = range.sizeStep > 0 ? int(offset / range.sizeStep) : 0;
        if (model->FixedSize() && model->Display() == MatrixDisplay::CodesByDocuments)
            size = 2;
        size = std::clamp(size, 0, 6);
        const int level = std::clamp(range.colourStep > 0 ? int(offset / range.colourStep) : 0, 0, 255);
        const QPoint c = cell.center();
        // Size 0 gives 3 by 4 pixels and size 6 gives 15 by 16, so the widest symbol still fits
        // the 17 pixels of a narrow column.
        const QRect symbol(QPoint(c.x() - size - 1, c.y() - size - 1), QPoint(c.x() + size + 1, c.y() + size + 2));
        const QColor colour(level, 0, 255 - level);
        if (m_control->Circles()) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(colour);
            p->drawEllipse(symbol);
        } else {
            p->fillRect(symbol, colour);
        }
    }

    CObjListCtrl* m_control;
};

// ---------------------------------------------------------------- control

CObjListCtrl::CObjListCtrl(QWidget* parent) : QTableView(parent), m_model(new CMatrixModel(this))
{
    setModel(m_model);
    setItemDelegate(new CMatrixDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not show tips.
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // The style's own minimum could be wider than the 17 pixels of a narrow column and would
    // override them.
    horizontalHeader()->setMinimumSectionSize(1);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CObjListCtrl::onSectionResized);
    m_tip.Create(this);
    m_tip.SetTipsEnabled(true);
}

CObjListCtrl::~CObjListCtrl() = default;

// The caption caches are keyed by data row, so they are emptied before rows of another table can
// use the same keys. The model loads before the widths are set, as these follow its column count.
// Numbers and Texts switch to fitted headers, and the mode is not switched back for a later
// display.
void CObjListCtrl::Load(MatrixDisplay display, MatrixData* data)
{
    m_rowCaptions.clear();
    m_rowColours.clear();
    m_rowNames.clear();
    m_model->Load(display, data);
    if (display == MatrixDisplay::Numbers || display == MatrixDisplay::Texts)
        m_headerMode = MatrixHeaderMode::Fitted;
    applyColumnWidths(int(m_headerMode));
}

void CObjListCtrl::ValuesChanged()
{
    m_model->ValuesChanged();
    viewport()->update();
}

void CObjListCtrl::ValuesSwitched()
{
    m_model->ValuesSwitched();
    viewport()->update();
}

void CObjListCtrl::RebuildColumns()
{
    // The column count follows the data; captions and widths as at load.
    Load(m_model->Display(), m_model->Data());
}

// Sends a query that the owner answers during the call. If it comes back not handled, the caption
// is empty and the colour kNoColour. A null colour pointer means the caller does not want the
// colour.
QString CObjListCtrl::askCaption(qint32 kind, qint32 id, quint32 mask, quint32* colour) const
{
    ListNotifyInfo info;
    info.sender = this;
    info.topic = kind;
    info.itemId = id;
    info.mask = mask;
    info.query = true;
    info.colour = kNoColour;
    if (m_owner)
        m_owner->OnItemInfo(info);
    if (colour)
        *colour = info.handled ? info.colour : kNoColour;
    return info.handled ? info.name : QString();
}

QString CObjListCtrl::ColumnCaption(int column) const
{
    const MatrixData* data = m_model->Data();
    const int mc = column - 1;
    if (!data || mc < 0)
        return {};
    const MatrixDisplay display = m_model->Display();
    if (display == MatrixDisplay::Numbers || display == MatrixDisplay::Texts) {
        if (mc < data->columnCaptions.size())
            return data->columnCaptions[mc];
        return display == MatrixDisplay::Numbers ? LoadString(MatrixListText::Total) : QString();
    }
    const qint32 id = data->columnIds.value(mc);
    // Columns that are not objects show the id itself, such as 12.
    if (m_model->ColumnKind() == 0)
        return QString::number(id);
    return askCaption(m_model->ColumnKind(), id, ListNotifyMask::Name);
}

// Asks the owner once for each row and then uses the kept answer, since painting needs the caption
// again and again. An empty answer is kept as well. The colour pointer must not be null: it is
// written on every path.
QString CObjListCtrl::RowCaptionWithColour(int listRow, quint32* colour) const
{
    const int row = m_model->RowIndex(listRow);
    const MatrixData* data = m_model->Data();
    *colour = kNoColour;
    if (!data)
        return {};
    if (row == CMatrixModel::kTotalRow)
        return LoadString(MatrixListText::Total);
    if (m_model->Display() == MatrixDisplay::Texts)
        return data->rowLabels.value(row);
    if (const auto found = m_rowCaptions.constFind(row); found != m_rowCaptions.constEnd()) {
        *colour = m_rowColours.value(row, kNoColour);
        return *found;
    }
    const qint32 kind = m_model->RowKind();
    const qint32 id = kind == ObjectKind::Codes ? data->rows.value(row).id : data->rowIds.value(row);
    const QString caption = askCaption(kind, id, ListNotifyMask::FullName | ListNotifyMask::Colour, colour);
    m_rowCaptions.insert(row, caption);
    m_rowColours.insert(row, *colour);
    return caption;
}

QString CObjListCtrl::RowCaption(int listRow) const
{
    quint32 colour = kNoColour;
    return RowCaptionWithColour(listRow, &colour);
}

// Lets fitRowCaption find where the parents in a caption end. Rows that are not codes give an
// empty name, and their captions are then shortened as plain text.
QString CObjListCtrl::rowName(int listRow) const
{
    const int row = m_model->RowIndex(listRow);
    const MatrixData* data = m_model->Data();
    if (!data || m_model->RowKind() != ObjectKind::Codes || row < 0 || row >= data->rows.size()
        || m_model->Display() == MatrixDisplay::Texts)
        return {};
    if (const auto found = m_rowNames.constFind(row); found != m_rowNames.constEnd())
        return *found;
    const QString name = askCaption(ObjectKind::Codes, data->rows[row].id, ListNotifyMask::Name);
    m_rowNames.insert(row, name);
    return name;
}

// Indents by one level more than the row has, so that the caption clears the expand box and rows
// with and without a box line up.
int CObjListCtrl::captionLeft(int listRow, const QRect& cell) const
{
    const int row = m_model->RowIndex(listRow);
    const MatrixData* data = m_model->Data();
    if (m_model->RowKind() == ObjectKind::Codes && data && row >= 0 && row < data->rows.size())
        return cell.left() + (levelOf(data->rows[row]) + 1) * kLevelIndent + kCaptionMargin;
    return cell.left() + kCaptionMargin;
}

QString CObjListCtrl::fitRowCaption(int listRow, const QString& caption, const QFontMetrics& metrics, int room) const
{
    if (metrics.horizontalAdvance(caption) <= room)
        return caption;
    // A code's caption is its path: the parents give way from the left, a
    // whole level at a time, so that the code's own name stays readable.
    const QString name = rowName(listRow);
    // The name must be the ending of the caption with something before it; otherwise there is no
    // parent part to cut and the text is shortened at its end.
    if (name.isEmpty() || caption.size() <= name.size() || !caption.endsWith(name))
        return metrics.elidedText(caption, Qt::ElideRight, room);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (nameWidth > room)
        return metrics.elidedText(name, Qt::ElideRight, room);
    const QString parents = caption.left(caption.size() - name.size());
    const QString ellipsis = QString(QChar(0x2026));
    // For Animals\Birds\Owl the loop tries …\Birds\Owl and then …\Owl. Each try drops one more
    // level, so the first that fits keeps the most parents.
    for (qsizetype cut = parents.indexOf(QLatin1Char('\\')); cut >= 0;
         cut = parents.indexOf(QLatin1Char('\\'), cut + 1)) {
        const QString shortened = ellipsis + parents.mid(cut) + name;
        if (metrics.horizontalAdvance(shortened) <= room)
            return shortened;
    }
    // Even with one level left the text is too wide, so the parents are cut by characters to the
    // room the name leaves.
    return metrics.elidedText(parents, Qt::ElideLeft, room - nameWidth) + name;
}

QString CObjListCtrl::ShownRowCaption(int listRow) const
{
    const QRect cell = visualRect(m_model->index(listRow, 0));
    quint32 colour = kNoColour;
    const QString caption = RowCaptionWithColour(listRow, &colour);
    const int x = captionLeft(listRow, cell) + (colour != kNoColour ? 10 : 0);
    return fitRowCaption(listRow, caption, QFontMetrics(font()), std::max(0, cell.right() - x - 6));
}

// m_adjusting is held for the whole run, because resizeSection signals onSectionResized, which
// would otherwise treat the change as a user's drag and correct or store the width. previousMode
// affects only the padding of fitted columns.
void CObjListCtrl::applyColumnWidths(int previousMode)
{
    const MatrixData* data = m_model->Data();
    if (!data)
        return;
    m_adjusting = true;
    const MatrixDisplay display = m_model->Display();
    const bool objects = m_model->ColumnKind() != 0;
    QStringList captions;
    captions << (display == MatrixDisplay::Texts ? QString()
                 : m_model->RowKind() == ObjectKind::Codes ? LoadString(MatrixText::CodesCaption)
                                                        : LoadString(MatrixText::DocumentsCaption));
    const int columns = m_model->columnCount();
    const QFontMetrics metrics(horizontalHeader()->font());
    // With data present columnCount is at least 1, so widths[0] exists.
    std::vector<int> widths(size_t(columns), m_columnWidth);
    widths[0] = m_firstColumnWidth;
    for (int c = 1; c < columns; ++c) {
        QString caption;
        switch (m_headerMode) {
        case MatrixHeaderMode::Narrow:
            // Narrow object columns get no caption, which also spares the query to the owner.
            if (!objects)
                caption = ColumnCaption(c);
            widths[size_t(c)] = objects ? kNarrowWidth : m_columnWidth;
            break;
        case MatrixHeaderMode::Captions:
            caption = ColumnCaption(c);
            widths[size_t(c)] = kCaptionWidth;
            break;
        case MatrixHeaderMode::Fitted:
            caption = ColumnCaption(c);
            // A caption of 60 pixels gives 74, or 84 when coming from the Captions mode; one of 20
            // pixels would give 34 and is raised to 50.
            widths[size_t(c)] = std::max(kCaptionWidth,
                                         metrics.horizontalAdvance(caption) + kFitPadding
                                             + (previousMode == int(MatrixHeaderMode::Captions) ? kFitPaddingFromCaptions : 0));
            break;
        }
        captions << caption;
    }
    m_model->SetHeaders(captions);
    for (int c = 0; c < columns; ++c)
        horizontalHeader()->resizeSection(c, widths[size_t(c)]);
    m_adjusting = false;
}

// The old mode is read before it is replaced, as the fitted widths depend on it. The wait cursor
// covers the caption queries, which can be many in a wide matrix.
void CObjListCtrl::SetHeaderMode(MatrixHeaderMode mode)
{
    const int previous = int(m_headerMode);
    m_headerMode = mode;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applyColumnWidths(previous);
    QApplication::restoreOverrideCursor();
}

// Corrects a width the user has dragged. A label column pulled to 100 goes back to 150. Outside
// the narrow mode the other columns stay at 50 or more; in it object columns stay at 17, colour
// columns at 20 or more, and the rest return to the common width.
void CObjListCtrl::onSectionResized(int column, int, int newWidth)
{
    if (m_adjusting)
        return;
    int wanted = newWidth;
    const MatrixDisplay display = m_model->Display();
    if (column == 0) {
        wanted = std::max(newWidth, kMinLabelWidth);
        m_firstColumnWidth = wanted;
    } else if (m_headerMode != MatrixHeaderMode::Narrow) {
        wanted = std::max(newWidth, kCaptionWidth);
    } else if (m_model->ColumnKind() != 0) {
        wanted = kNarrowWidth;
    } else if (display == MatrixDisplay::CodeColours) {
        wanted = std::max(newWidth, kMinVaryingWidth);
    } else {
        wanted = m_columnWidth;
    }
    // Setting a section's width signals this method again; the flag keeps it from answering
    // itself.
    m_adjusting = true;
    if (column > 0 && display == MatrixDisplay::CodeColours && m_headerMode == MatrixHeaderMode::Narrow) {
        // Colour cells share one width: the resized column sets it for all.
        m_columnWidth = wanted;
        for (int c = 1; c < m_model->columnCount(); ++c)
            horizontalHeader()->resizeSection(c, wanted);
    } else if (wanted != newWidth) {
        horizontalHeader()->resizeSection(column, wanted);
    }
    m_adjusting = false;
}

void CObjListCtrl::SetScaling(MatrixScaling scaling)
{
    m_model->SetScaling(scaling);
    viewport()->update();
}

// Symbols and number formats are decided while painting, so a repaint is enough here and in the
// setters below; sums and ranges stay valid.
void CObjListCtrl::SetCircles(bool on)
{
    m_circles = on;
    viewport()->update();
}

void CObjListCtrl::SetShowNumbers(bool on)
{
    m_model->SetShowNumbers(on);
    viewport()->update();
}

void CObjListCtrl::SetFixedSize(bool on)
{
    m_model->SetFixedSize(on);
    viewport()->update();
}

void CObjListCtrl::SetPercentage(MatrixPercentage mode)
{
    m_model->SetPercentage(mode);
    viewport()->update();
}

bool CObjListCtrl::expandBoxHit(const QModelIndex& index, const QPoint& point) const
{
    const MatrixData* data = m_model->Data();
    const int row = m_model->RowIndex(index.row());
    if (!data || index.column() != 0 || m_model->RowKind() != ObjectKind::Codes || row < 0 || row >= data->rows.size()
        || !data->rows[row].hasChildren)
        return false;
    const QRect cell = visualRect(index);
    const QRect box(cell.left() + levelOf(data->rows[row]) * kLevelIndent + kBoxOffset,
                    cell.center().y() - kBoxSize / 2, kBoxSize, kBoxSize);
    return box.contains(point);
}

void CObjListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click on the expand box ends here, so it toggles the row without selecting it.
    if (index.isValid() && event->button() == Qt::LeftButton && expandBoxHit(index, event->position().toPoint())) {
        m_model->Toggle(index.row());
        return;
    }
    // The base class moves the current cell first, so for a press in another row currentChanged
    // reports the row's code before the column's document is reported below.
    QTableView::mousePressEvent(event);
    if (!index.isValid() || index.column() == 0 || m_model->Display() == MatrixDisplay::Texts
        || m_model->ColumnKind() != ObjectKind::Documents || !m_owner)
        return;
    IdListNotifyInfo info(RequestCode::FollowItem);
    info.sender = this;
    info.itemId = m_model->Data()->columnIds.value(index.column() - 1);
    info.kind = ObjectKind::Documents;
    info.modifierKeys = GetModifierKeys();
    info.point = event->globalPosition().toPoint();
    m_owner->OnFollowItem(info);
}

// Reports the row's object whenever the current row changes, by mouse, keyboard or code; moves
// between columns of one row are ignored.
void CObjListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid() || current.row() == previous.row() || m_model->Display() == MatrixDisplay::Texts
        || !m_owner)
        return;
    const int row = m_model->RowIndex(current.row());
    const MatrixData* data = m_model->Data();
    IdListNotifyInfo info(RequestCode::FollowItem);
    info.sender = this;
    info.kind = m_model->RowKind();
    info.itemId = row < 0 ? 0 : info.kind == ObjectKind::Codes ? data->rows.value(row).id : data->rowIds.value(row);
    info.modifierKeys = GetModifierKeys();
    // The change may come from the keyboard, so there is no mouse event to take a position from.
    info.point = QCursor::pos();
    m_owner->OnFollowItem(info);
}

void CObjListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const MatrixData* data = m_model->Data();
    const MatrixDisplay display = m_model->Display();
    if (!index.isValid() || index.column() == 0 || !data || display == MatrixDisplay::Texts || !m_owner)
        return;
    const int mc = index.column() - 1;
    const int row = m_model->RowIndex(index.row());
    const qint32 columnId = data->columnIds.value(mc);
    if (m_model->RowKind() != ObjectKind::Codes) {
        m_owner->OnMatrixDoubleClick(MatrixDoubleClick::PlainRows, columnId, data->rowIds.value(row));
        return;
    }
    const MatrixRow codeRow = data->rows.value(row);
    if (display == MatrixDisplay::Numbers) {
        // Numbers passes the column's position instead of an id.
        m_owner->OnMatrixDoubleClick(MatrixDoubleClick::NumberCell, mc, row < 0 ? 0 : codeRow.id);
    } else if (m_model->ColumnKind() == ObjectKind::Documents) {
        // The sign tells the owner what the cell counted: code 12 arrives as -12 while its row is
        // a collapsed parent showing the subtree total, and as 12 when the cell shows the code's
        // own value.
        const bool collapsedParent = codeRow.hasChildren && !codeRow.expanded;
        m_owner->OnMatrixDoubleClick(MatrixDoubleClick::DocumentColumn, columnId,
                                     collapsedParent ? -codeRow.id : codeRow.id);
    } else if (m_model->ColumnKind() == ObjectKind::Codes) {
        m_owner->OnMatrixDoubleClick(MatrixDoubleClick::CodeColumn, columnId, codeRow.id);
    } else if (m_model->CellValue(index.row(), index.column()) != 0) {
        m_owner->OnMatrixDoubleClick(MatrixDoubleClick::OtherColumn, columnId, codeRow.id);
    }
}

QString CObjListCtrl::CellTip(int listRow, int column) const
{
    const MatrixDisplay display = m_model->Display();
    if (column <= 0 || display == MatrixDisplay::Numbers || display == MatrixDisplay::Texts)
        return {};
    const QString rowCaption = RowCaption(listRow);
    const QString columnCaption = ColumnCaption(column);
    qint64 value = m_model->CellValue(listRow, column);
    // With symbols of one size the tip reduces the count to 1 or 0, present or not.
    if (m_model->FixedSize() && display == MatrixDisplay::CodesByDocuments)
        value = value != 0 ? 1 : 0;
    // Both placeholders are filled by one arg call, which replaces them in a single pass, so a
    // caption that itself contains %1 is left as it is.
    const QString line = QStringLiteral("%1:\t%2");
    switch (m_model->ColumnKind()) {
    case ObjectKind::Documents:
        return line.arg(LoadString(MatrixText::Document), columnCaption) + QLatin1Char('\n')
               + line.arg(LoadString(MatrixText::Code), rowCaption) + QLatin1Char('\n')
               + line.arg(LoadString(MatrixText::Codings), QString::number(value));
    case ObjectKind::Codes:
        return line.arg(LoadString(MatrixText::FirstCodePrefix) + LoadString(MatrixText::Code), columnCaption)
               + QLatin1Char('\n')
               + line.arg(LoadString(MatrixText::SecondCodePrefix) + LoadString(MatrixText::Code), rowCaption)
               + QLatin1Char('\n') + line.arg(LoadString(MatrixText::CodeValue), QString::number(value));
    default:
        // Without object columns the tip gives no count and has two lines, which is what
        // kTipHeight is for; the cases above have three.
        return line.arg(LoadString(m_model->RowKind() == ObjectKind::Codes ? MatrixText::Code : MatrixText::Document),
                        rowCaption)
               + QLatin1Char('\n') + line.arg(LoadString(MatrixText::Paragraph), columnCaption);
    }
}

bool CObjListCtrl::viewportEvent(QEvent* event)
{
    // The control's own tip stands in for the standard tooltip.
    if (event->type() == QEvent::ToolTip)
        return true;
    // Once the mouse has left the viewport, no move event comes that would hide the tip.
    if (event->type() == QEvent::Leave)
        m_tip.Hide();
    return QTableView::viewportEvent(event);
}

void CObjListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const QString tip = index.isValid() ? CellTip(index.row(), index.column()) : QString();
    if (tip.isEmpty()) {
        m_tip.Hide();
        return;
    }
    const QRect cell = visualRect(index);
    const QRect item(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    // Moves within the cell whose tip is already showing change nothing. The cell is recognised by
    // its rectangle in screen coordinates.
    if (CRTFTipCtrl::ActiveTip() == &m_tip && m_tip.ItemRect() == item)
        return;
    // Wide enough for the longer of the caption lines, high enough for them all.
    const QFontMetrics metrics(font());
    // Lines are measured with the tab counted as a space, and kTipExtraWidth is added on top: a
    // widest line of 150 pixels gives a tip 240 wide.
    int widest = 0;
    for (const QString& line : tip.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(QString(line).replace(QLatin1Char('\t'), QLatin1Char(' '))));
    m_tip.SetTipSize(QSize(widest + kTipExtraWidth, m_model->ColumnKind() != 0 ? kTipHeightObjects : kTipHeight));
    m_tip.Show(item, tip, QByteArray());
}
