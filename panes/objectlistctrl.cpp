// The object list: model, drawing, set-up, rows, selection, sorting, the
// stored column state, requests and the measuring of column widths.

#include "panes/objectlistctrl.h"

#include "document/requestowner.h"
#include "foundation/dragobject.h"
#include "foundation/programpaths.h"
#include "foundation/tablewriter.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/uiservices.h"
#include "foundation/waitwindow.h"
#include "panes/dragrichedit.h"
#include "panes/listheaderctrl.h"
#include "panes/listids.h"
#include "platform/profile/privateprofile.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "store/valuecompare.h"
#include "ui/inplaceedit.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// Colours of the rows (COLORREF-free: drawing only).
const QColor kEvenRow(255, 255, 255);
const QColor kOddRow(246, 246, 246);
const QColor kGrid(220, 220, 220);
const QColor kSelectedFocus(51, 153, 255);
const QColor kSelectedFocusOdd(41, 140, 240);
const QColor kSelectedNoFocus(200, 200, 200);
const QColor kSelectedNoFocusOdd(190, 190, 190);

// Colours of the colour marks by index; index 0 has its own shade in the
// three-lines style.
const QColor kMarkColours[] = {{0, 128, 0},   {196, 196, 0}, {0, 0, 128},   {164, 0, 0}, {164, 0, 164}, {128, 128, 128},
                               {0, 255, 0},   {255, 255, 0}, {0, 0, 255},   {255, 0, 0}, {255, 0, 255}};
const QColor kMarkZeroLines(37, 162, 146);
// The square drawn has a side of 11 - 2 = 9 pixels; the filled circle of style 1 grows by one
// pixel on each side and so takes up the full 11.
constexpr int kMarkSize = 11;
/// Cells of row texts kept between paints: rows of thousands of columns are
/// kept fewer than ListLimit::CachedRows.
constexpr qsizetype kCachedCells = 262144;
/// Rows removed in more runs than this go in one reset of the model.
constexpr size_t kRemovalRuns = 16;

// Sorting this many rows takes long enough to need the wait window.
int g_waitedSortRows = 20000;

// Packs a reference into one number for the text cache: the topic from bit 33 up, the full-name
// flag in bit 32, the key in the low 32 bits. Topic 3, key 7 in full gives (3 << 33) | (1 << 32) |
// 7. The topic has 31 bits left, so it must not be negative; checkChangedReferences takes the
// parts out again by the same layout.
quint64 ReferenceKey(qint32 topic, qint32 key, bool full)
{
    return (quint64(quint32(topic)) << 33) | (quint64(full ? 1 : 0) << 32) | quint64(quint32(key));
}

// Numbers and dates stand right, but only where the cell shows the value itself. A column with a
// parent topic shows the text of another object, and the source of a memo is shown as words, so
// both stay left like texts.
bool IsRightAligned(const ColumnRecord& column, qint32 topic)
{
    return (column.type == FieldType::Integer || column.type == FieldType::Real || column.type == FieldType::DateTime)
        && column.parentTopic == 0 && topic != ObjectKind::DictionaryCategories
        && !(topic == ObjectKind::Memos && column.fieldId == MemoField::Source);
}

/// One row's key for sorting by one field, read once.
struct SortKey {
    int rank = 0;         // 0 a value, 1 empty (after all values), 2 unreadable
    double number = 0;
    QString text;         // references: case-folded display text
    // Set for non-empty texts alone. The collation key is worked out once per row, so that
    // comparing two rows in the sort needs no collator call.
    std::optional<QCollatorSortKey> collated;
};

}  // namespace

// ---------------------------------------------------------------- model

ObjectListModel::ObjectListModel(ObjectListCtrl* list) : QAbstractTableModel(list), m_list(list) {}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int ObjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list->m_columns.size());
}

// Display texts come through the row cache, so painting the cells of one row asks the owner for
// its record once. The user role hands out the object key instead, the same for each column of the
// row.
QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size() || index.column() >= m_list->m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return RowTexts(m_keys.at(index.row())).value(index.column());
    if (role == Qt::UserRole)
        return m_keys.at(index.row());
    return {};
}

// The alignment given here also serves the cells: the delegate asks for it when it places a text,
// so a caption and the values below it line up.
QVariant ObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_list->m_columns.size())
        return {};
    const ColumnRecord& column = m_list->m_columns.at(section);
    if (role == Qt::DisplayRole)
        return column.name;
    if (role == Qt::TextAlignmentRole) {
        if (column.type == FieldType::Boolean)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int((IsRightAligned(column, m_list->m_topic) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

// No cell is marked editable: editing starts from the list's own BeginCellEdit and not from the
// view's edit triggers.
Qt::ItemFlags ObjectListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ObjectListModel::mimeTypes() const
{
    return {QString::fromLatin1(CDragObject::kFormat)};
}

int ObjectListModel::RowOfKey(qint32 key) const
{
    return m_rowOfKey.value(key, -1);
}

// Maps each key back to its row. The list counts on a key standing in one row only: with a
// duplicate the later row would win and the earlier one could no longer be found by key.
void ObjectListModel::rebuildIndex()
{
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_keys.size());
    for (int row = 0; row < m_keys.size(); ++row)
        m_rowOfKey.insert(m_keys.at(row), row);
}

// Replaces all rows. The key list, the key index and the typed texts change between the begin and
// end signals, so a view never reads them half changed. The typed texts run parallel to the keys,
// row for row, and start out unread; m_typedMissing counts the unread ones. The selection is lost
// with the reset.
void ObjectListModel::ResetRows(const QList<qint32>& keys)
{
    beginResetModel();
    ++m_generation;
    m_keys = keys;
    m_texts.clear();
    rebuildIndex();
    m_typed.assign(size_t(m_keys.size()), {});
    m_typedMissing = int(m_keys.size());
    dropSpareTyped();
    endResetModel();
}

// The keys must be new to the list and free of duplicates, which AddRows sees to. Cached row texts
// can stay, as they are filed by key and not by row; the index is rebuilt because each old row
// moves down by the number of new ones.
void ObjectListModel::InsertAtTop(const QList<qint32>& keys)
{
    if (keys.isEmpty())
        return;
    beginInsertRows({}, 0, int(keys.size()) - 1);
    ++m_generation;
    m_keys = keys + m_keys;
    rebuildIndex();
    m_typed.insert(m_typed.begin(), size_t(keys.size()), Typed{});
    m_typedMissing += int(keys.size());
    dropSpareTyped();
    endInsertRows();
}

// Removes the rows of the given keys and returns how many went; unknown keys are passed over. When
// the reset flag comes back true the views have forgotten selection, current row and scroll
// position, and the caller has to put them back, as DeleteRowsById does.
int ObjectListModel::RemoveKeys(const QList<qint32>& keys, bool& reset)
{
    reset = false;
    std::vector<int> rows;
    rows.reserve(size_t(keys.size()));
    for (const qint32 key : keys) {
        const int row = RowOfKey(key);
        if (row >= 0)
            rows.push_back(row);
    }
    if (rows.empty())
        return 0;
    ++m_generation;
    dropSpareTyped();
    std::sort(rows.begin(), rows.end());
    // A key given twice yields the same row twice; without this the row would be counted and taken
    // out of m_typedMissing twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Runs of neighbouring rows, last first so the rows above keep their place.
    std::vector<std::pair<int, int>> runs;
    // Rows 2, 3, 4 and 9 become the runs 2 to 4 and 9 to 9; the run at 9 is removed first, and
    // rows 2 to 4 still have their numbers when their turn comes.
    for (const int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.push_back({row, row});
    }
    // Done while the row numbers still fit m_keys and m_typed; once the first run is gone they no
    // longer do.
    for (const int row : rows) {
        m_texts.remove(m_keys.at(row));
        m_rowOfKey.remove(m_keys.at(row));
        m_typedMissing -= m_typed[size_t(row)].read ? 0 : 1;
    }
    // Each removal makes the views and the selection walk their ranges and
    // persistent indexes: rows scattered over many runs go in one reset.
    if (runs.size() > kRemovalRuns) {
        reset = true;
        beginResetModel();
        QList<qint32> kept;
        kept.reserve(m_keys.size() - qsizetype(rows.size()));
        std::vector<Typed> keptTyped;
        keptTyped.reserve(size_t(kept.capacity()));
        size_t next = 0;
        // One pass over the list: next walks the sorted rows to remove, and whatever it does not
        // point at is kept. The typed texts go along, so what was read for the remaining rows need
        // not be read again.
        for (int row = 0; row < m_keys.size(); ++row) {
            if (next < rows.size() && rows[next] == row) {
                ++next;
            } else {
                kept.append(m_keys.at(row));
                keptTyped.push_back(std::move(m_typed[size_t(row)]));
            }
        }
        m_keys = std::move(kept);
        m_typed = std::move(keptTyped);
        rebuildIndex();
        endResetModel();
        return int(rows.size());
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        // Keys and typed texts lose the same range, or the texts would belong to the wrong rows
        // from here down.
        m_keys.remove(run->first, run->second - run->first + 1);
        m_typed.erase(m_typed.begin() + run->first, m_typed.begin() + run->second + 1);
        // Only the rows below move up.
        for (int i = run->first; i < m_keys.size(); ++i)
            m_rowOfKey[m_keys.at(i)] = i;
        endRemoveRows();
    }
    return int(rows.size());
}

// Puts the rows in a new order, where order[new row] is the old row: {2, 0, 1} brings the old row
// 2 to the top. The order must name each row exactly once, since the typed texts are moved out of
// their old places and m_typedMissing is left as it is.
void ObjectListModel::Reorder(const std::vector<int>& order)
{
    // Has to go out before a row moves: views take their persistent indexes at this signal, and
    // the list of them read below refers to the old rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    ++m_generation;
    const QModelIndexList before = persistentIndexList();
    // Each persistent index follows its object, so its key is taken first.
    QList<qint32> keysBefore;
    keysBefore.reserve(before.size());
    for (const QModelIndex& index : before)
        keysBefore.append(KeyAt(index.row()));
    QList<qint32> keys;
    keys.reserve(m_keys.size());
    std::vector<Typed> typed;
    typed.reserve(m_typed.size());
    for (const int old : order) {
        keys.append(m_keys.at(old));
        typed.push_back(std::move(m_typed[size_t(old)]));
    }
    m_keys = std::move(keys);
    m_typed = std::move(typed);
    dropSpareTyped();
    rebuildIndex();
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        // The index was rebuilt from the new order, so the key now leads to the new row. A key
        // that is not found gives an invalid index, which ends that persistent index.
        const int row = m_rowOfKey.value(keysBefore.at(i), -1);
        after.append(row < 0 ? QModelIndex() : this->index(row, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The keys stay, while the cached texts go: a cached row holds one text per column, in the order
// the columns had when it was read.
void ObjectListModel::ResetColumns()
{
    beginResetModel();
    ++m_generation;
    m_texts.clear();
    forgetTyped();
    endResetModel();
}

// Returns the row's texts, one per column, reading them on the first call. The reference points
// into the cache and lasts only until the next call that has to load a row, which may clear or
// regrow it. A row whose record is not found is kept with empty texts, so it is not asked for
// again until it is invalidated.
const QStringList& ObjectListModel::RowTexts(qint32 key) const
{
    const auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd())
        return *found;
    // A bounded cache: a long scroll reads each row once per pass, never the
    // whole list at once; rows of thousands of columns are kept fewer.
    const qsizetype columns = std::max<qsizetype>(1, m_list->m_columns.size());
    // With 1000 columns 262 rows are kept; with 5000 the division gives 52, and the lower bound
    // makes it 256, enough that the rows on a screen do not push each other out.
    const qsizetype limit = std::clamp<qsizetype>(kCachedCells / columns, 256, ListLimit::CachedRows);
    // Emptied before the new row is loaded and not after, so that the entry returned below is
    // still there.
    if (m_texts.size() >= limit)
        m_texts.clear();
    QStringList texts;
    m_list->LoadRowTexts(key, texts);
    return *m_texts.insert(key, texts);
}

// Forgets the texts of one object, or of the whole list for key 0, and has the views repaint. The
// typed text is marked unread again, and the count of missing ones rises only if it had been read,
// or it would drift away from the real number.
void ObjectListModel::Invalidate(qint32 key)
{
    ++m_generation;
    if (key == 0) {
        m_texts.clear();
        forgetTyped();
        if (!m_keys.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_keys.size()) - 1, columnCount() - 1));
        return;
    }
    m_texts.remove(key);
    const int row = RowOfKey(key);
    if (row >= 0 && m_typed[size_t(row)].read) {
        m_typed[size_t(row)] = {};
        ++m_typedMissing;
    }
    dropSpareTyped();
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Chooses the column whose texts are kept for finding rows by typing. The texts of the column left
// are put aside as a spare: going from column 2 to 5 and back to 2 swaps the two sets and reads
// nothing. A third column pushes the older spare out. A column not held starts with each row
// unread.
void ObjectListModel::SetTypedColumn(int column)
{
    if (column == m_typedColumn)
        return;
    if (column == m_spareColumn && column >= 0) {
        std::swap(m_typed, m_spareTyped);
        std::swap(m_typedMissing, m_spareMissing);
        std::swap(m_typedColumn, m_spareColumn);
        return;
    }
    m_spareTyped = std::move(m_typed);
    m_spareMissing = m_typedMissing;
    m_spareColumn = m_typedColumn;
    m_typedColumn = column;
    m_typed.assign(size_t(m_keys.size()), {});
    m_typedMissing = int(m_keys.size());
}

// The spare set is not kept in step with the rows, so whatever changes rows, order or texts has to
// drop it; otherwise a later swap would bring back texts that belong to other rows.
void ObjectListModel::dropSpareTyped()
{
    m_spareColumn = -1;
    m_spareTyped = {};
    m_spareMissing = 0;
}

// Takes the text already case-folded. The count of missing texts falls on the first read alone, so
// setting a row again does no harm to it.
void ObjectListModel::SetTypedText(int row, QString folded)
{
    Typed& typed = m_typed[size_t(row)];
    m_typedMissing -= typed.read ? 0 : 1;
    typed.text = std::move(folded);
    typed.read = true;
}

// Finds the first row from the given one on whose typed text is still unread; a negative row
// starts at the top. The number of rows as result means that nothing from there on is left to
// read.
int ObjectListModel::NextUnreadTyped(int row) const
{
    const int n = int(m_typed.size());
    for (row = std::max(row, 0); row < n; ++row)
        if (!m_typed[size_t(row)].read)
            return row;
    return n;
}

// The chosen column stays, with its rows unread; only what was read for it is given up.
void ObjectListModel::forgetTyped()
{
    m_typed.assign(size_t(m_keys.size()), {});
    m_typedMissing = int(m_keys.size());
    dropSpareTyped();
}

// ---------------------------------------------------------------- drawing

/// Draws every cell of the list as the list's rules say: row and sort
/// colours, grid lines, check marks for booleans, colour marks, texts cut
/// with "...".
class ObjectListDelegate : public QStyledItemDelegate {
public:
    explicit ObjectListDelegate(ObjectListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    // Draws one cell wholly from its display text, also the marks: the colour index is parsed back
    // out of the text, and a boolean counts as checked when its text is not empty. What cellText
    // returns for such columns therefore decides what is drawn here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int column = index.column();
        const ColumnRecord& record = m_list->m_columns.at(column);
        const bool odd = index.row() % 2 != 0;
        const bool selected = option.state & QStyle::State_Selected;
        // An open cell editor takes the keyboard focus away from the list, yet the selection
        // should keep its active colours meanwhile.
        const bool focus = m_list->hasFocus() || m_list->HasCellEditor();
        QColor background;
        // A selected row keeps its colour in the sort column too; the tint of the sort column
        // shows on the other rows alone.
        if (selected)
            background = focus ? (odd ? kSelectedFocusOdd : kSelectedFocus) : (odd ? kSelectedNoFocusOdd : kSelectedNoFocus);
        else if (column == m_list->m_sortColumn)
            background = ToQColor(odd ? LightenColor(m_list->m_headerColour) : m_list->m_headerColour);
        else
            background = odd ? kOddRow : kEvenRow;
        const QRect cell = option.rect;
        // The last pixel column and row of the cell are left to the grid lines drawn next.
        painter->fillRect(cell.adjusted(0, 0, -1, -1), background);
        painter->setPen(kGrid);
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());

        const QString text = index.data(Qt::DisplayRole).toString();
        if (record.IsColourColumn()) {
            drawMark(painter, cell, text.toInt());
        } else if (record.type == FieldType::Boolean) {
            drawCheck(painter, cell, !text.isEmpty(), selected && focus);
        } else if (!text.isEmpty()) {
            const QRect area = cell.adjusted(ListLimit::CellMargin, 0, -ListLimit::CellMargin, -1);
            // No character is narrower than two pixels: a longer text cannot fit.
            const QString cut = CutToUnits(text, std::max(area.width() / 2 + 4, 4));
            const QString shown = FitTextWithEllipsis(option.fontMetrics, cut, area.width(), 0);
            int alignment = m_list->m_model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
            // A text that was cut goes to the left whatever the column says, so that its beginning
            // is what the reader sees.
            if (shown != text)
                alignment = Qt::AlignLeft | Qt::AlignVCenter;
            // Drawn at a point: one line, no layout pass of its own.
            int x = area.left();
            if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
                const int width = option.fontMetrics.horizontalAdvance(shown);
                // QRect::right() is the last pixel inside, hence the + 1. An area from 10 to 59
                // and a text 20 wide give x = 40, so the text covers 40 to 59.
                x = alignment & Qt::AlignRight ? area.right() + 1 - width : area.left() + (area.width() - width) / 2;
            }
            // Centres the line from ascent to descent. In an area 18 high with ascent 11 and
            // descent 3 the baseline lies at 13: the text reaches from 2 to 16, two pixels free on
            // both sides.
            const int baseline = area.top() + (area.height() + option.fontMetrics.ascent() - option.fontMetrics.descent()) / 2;
            painter->setPen(selected && focus ? QColor(Qt::white) : QColor(Qt::black));
            painter->setFont(option.font);
            painter->save();
            painter->setClipRect(area, Qt::IntersectClip);
            painter->drawText(QPoint(x, baseline), shown);
            painter->restore();
        }
        // The frame is drawn along with the last shown column, as cells painted after it would
        // fill over its line.
        if (index.row() == m_list->currentIndex().row() && m_list->hasFocus()
            && column == m_list->horizontalHeader()->logicalIndex(lastVisualColumn())) {
            // The focus frame runs around the whole row.
            QRect row = cell;
            row.setLeft(m_list->visualRect(m_list->model()->index(index.row(), firstLogicalColumn())).left());
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            // A pen of one pixel makes drawRect cover one pixel more than the rectangle in each
            // direction, so taking off two keeps the frame clear of the grid lines.
            painter->drawRect(row.adjusted(0, 0, -2, -2));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Q_UNUSED(option);
        Q_UNUSED(index);
        return {ListLimit::DefaultColumnWidth, ListLimit::RowHeight};
    }

private:
    // Returns a visual position, unlike firstLogicalColumn, which returns a logical index. With no
    // column shown the result is -1, which matches no column in paint.
    int lastVisualColumn() const
    {
        const QHeaderView* header = m_list->horizontalHeader();
        for (int visual = header->count() - 1; visual >= 0; --visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                return visual;
        return -1;
    }
    int firstLogicalColumn() const
    {
        const QHeaderView* header = m_list->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                return header->logicalIndex(visual);
        return 0;
    }

    // Draws style 1 as a filled circle, 2 as a ring, 3 as three lines and any other as a filled
    // square. An index outside the colour table draws nothing. The painter is shared by the cells,
    // so the antialiasing set here must be taken back by the restore.
    void drawMark(QPainter* painter, const QRect& cell, int colourIndex) const
    {
        if (colourIndex < 0 || colourIndex >= int(std::size(kMarkColours)))
            return;
        const int style = m_list->m_colourMarker;
        const QColor colour = style == 3 && colourIndex == 0 ? kMarkZeroLines : kMarkColours[colourIndex];
        const int side = kMarkSize - 2;
        const QRect square(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (style) {
        case 1:
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            painter->drawEllipse(square.adjusted(-1, -1, 1, 1));
            break;
        case 2:
            painter->setPen(QPen(colour, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(square);
            break;
        case 3:
            painter->setPen(QPen(colour, 2));
            for (const int dy : {1, 5, 9})
                painter->drawLine(square.left(), square.top() + dy, square.right(), square.top() + dy);
            break;
        default:
            painter->fillRect(square, colour);
            break;
        }
        painter->restore();
    }

    // On a selected row with focus the box is drawn in white and left unfilled, so that the
    // selection colour shows through and the white check mark stays visible.
    void drawCheck(QPainter* painter, const QRect& cell, bool checked, bool inverse) const
    {
        const QRect box(cell.center().x() - 6, cell.center().y() - 6, 12, 12);
        painter->save();
        painter->setPen(inverse ? QColor(Qt::white) : QColor(96, 96, 96));
        painter->setBrush(inverse ? Qt::NoBrush : QBrush(Qt::white));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (checked) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(inverse ? QColor(Qt::white) : QColor(0, 96, 0), 2));
            painter->drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 3);
            painter->drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 2);
        }
        painter->restore();
    }

    ObjectListCtrl* m_list;
};

// ---------------------------------------------------------------- set-up

ObjectListCtrl::ObjectListCtrl(RequestOwner* owner, int controlId, QWidget* parent)
    : QTableView(parent), m_owner(owner), m_controlId(controlId)
{
    // The own header goes in before the model and before the connections, which must reach the
    // header that stays. Rows have one fixed height, so the view never needs to ask for the
    // contents of a row to lay the list out.
    m_model = new ObjectListModel(this);
    m_header = new CListHeaderCtrl(this);
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new ObjectListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(ListLimit::RowHeight);
    verticalHeader()->setMinimumSectionSize(ListLimit::RowHeight);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_header, &QHeaderView::sectionClicked, this, &ObjectListCtrl::onHeaderClicked);
    connect(m_header, &QWidget::customContextMenuRequested, this, &ObjectListCtrl::onHeaderMenu);
    connect(m_header, &QHeaderView::sectionResized, this, &ObjectListCtrl::onSectionResized);
    // Columns scrolled, moved or narrowed into view are measured then.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ObjectListCtrl::measureColumnsInView);
    connect(m_header, &QHeaderView::sectionMoved, this, &ObjectListCtrl::measureColumnsInView);
}

ObjectListCtrl::~ObjectListCtrl()
{
    // The worker has to be joined here: destroying a std::thread that is still joinable ends the
    // program. It also posts its result to this object, which therefore must outlive it.
    StopMeasuring();
    if (m_tooltipKey != 0 || m_hiddenEdit)
        GetTooltipContent(-1, m_tooltip);
}

// Without a section of its own a list is stored by topic: topic 7 gives dlgObjList7, so lists of
// one topic share their stored columns.
QString ObjectListCtrl::ProfileSection() const
{
    return m_profileSection.isEmpty() ? QStringLiteral("dlgObjList%1").arg(m_topic) : m_profileSection;
}

// Only notes what the list is to show. The keys wait in m_keyArray and the columns are bare field
// ids until Setup asks for their descriptions and hands both to the model. The starting position
// of each column is its place in fieldIds, which RestoreState may replace in between.
void ObjectListCtrl::Init(qint32 topic, qint32 parentTopic, qint32 parentId, const QList<qint32>& fieldIds,
                          const QList<qint32>& keys)
{
    m_topic = topic;
    m_parentTopic = parentTopic;
    m_parentId = parentId;
    m_keyArray = keys;
    m_columns.clear();
    for (int i = 0; i < fieldIds.size(); ++i) {
        ColumnRecord record;
        record.fieldId = fieldIds.at(i);
        record.position = i;
        m_columns.append(record);
    }
}

// To be called after Setup, which turns both settings off again.
void ObjectListCtrl::SetEditing(bool enabled, bool categorialCombo)
{
    m_editingEnabled = enabled;
    m_categorialCombo = categorialCombo;
    m_header->viewport()->update();
}

// Asks the owner for type, state, parent topic and name of the field. If it is not found the
// record is left as it was and Setup hides the column. A colour column gets no caption.
bool ObjectListCtrl::describeColumn(ColumnRecord& record) const
{
    FieldDescriptorNotifyInfo info;
    info.topic = m_topic;
    info.fieldId = record.fieldId;
    send(info);
    if (!info.found)
        return false;
    record.type = info.field.Type;
    record.state = info.field.State;
    record.parentTopic = info.field.ParentTopicID;
    record.name = record.IsColourColumn() ? QString() : info.field.Name;
    record.described = true;
    return true;
}

// Width 0 stands for none stored and takes the default; a stored width below the minimum is raised
// to it. The column must already exist in the header, so the model has to know the columns first.
void ObjectListCtrl::applyColumnGeometry(int column)
{
    const ColumnRecord& record = m_columns.at(column);
    m_header->setSectionHidden(column, !record.visible);
    if (record.IsColourColumn()) {
        m_header->setSectionResizeMode(column, QHeaderView::Fixed);
        m_header->resizeSection(column, ListLimit::ColourColumnWidth);
    } else {
        m_header->setSectionResizeMode(column, QHeaderView::Interactive);
        m_header->resizeSection(column, std::max(record.width > 0 ? record.width : ListLimit::DefaultColumnWidth,
                                                 ListLimit::MinColumnWidth));
    }
}

void ObjectListCtrl::applyOrder()
{
    // Ascending positions, ties in set-up order.
    QList<int> order(m_columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_columns.at(a).position < m_columns.at(b).position; });
    // Places the sections from left to right. Each one comes from its own place or from further
    // right, so those already placed are not shifted. Columns 0, 1 and 2 with positions 2, 0 and 1
    // end up as 1, 2, 0.
    for (int visual = 0; visual < order.size(); ++visual)
        m_header->moveSection(m_header->visualIndex(order.at(visual)), visual);
}

// Brings what Init and RestoreState noted into the view. The order counts: descriptions decide
// which columns are shown, the column reset gives the header its sections, widths and order need
// those sections, and sorting needs the rows. A second call needs the keys set again, as they are
// used up here.
void ObjectListCtrl::Setup(COLORREF headerColour, bool headerMenu)
{
    m_headerMenu = headerMenu;
    m_headerColour = headerColour;
    m_editingEnabled = false;
    m_categorialCombo = false;
    m_colourColumn = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        ColumnRecord& record = m_columns[i];
        if (!describeColumn(record)) {
            record.visible = false;
            // A field the project no longer has; with no owner nothing is known.
            record.removed = m_owner != nullptr;
            continue;
        }
        if (record.IsColourColumn())
            m_colourColumn = i;
    }
    // Widths being measured belong to the old columns and rows.
    StopMeasuring();
    m_model->ResetColumns();
    for (int i = 0; i < m_columns.size(); ++i)
        applyColumnGeometry(i);
    applyOrder();
    m_model->ResetRows(m_keyArray);
    m_keyArray.clear();
    // Lets measuring begin; before this measureColumnsInView returns at once.
    m_setUp = true;
    // The restored sort column may have been hidden above because its field was not found.
    if (m_sortColumn >= 0 && (m_sortColumn >= m_columns.size() || !m_columns.at(m_sortColumn).visible))
        ClearSort();
    applySortIndicator();
    if (m_sortColumn >= 0)
        sortRows();
    RestartMeasuring();
}

// Shows other rows under the same columns, as when another parent object is chosen. The sort
// column stays in force and is applied to the new rows. Reference texts are dropped too, so names
// are asked for afresh.
void ObjectListCtrl::Fill(qint32 parentTopic, qint32 parentId, const QList<qint32>& ids)
{
    CloseCellEditor(false);
    m_parentTopic = parentTopic;
    m_parentId = parentId;
    StopMeasuring();
    m_references.clear();
    m_model->ResetRows(ids);
    m_search.pending = false;
    if (m_sortColumn >= 0)
        sortRows();
    followTypedColumn();
    RestartMeasuring();
    // A model reset clears the selection without a signal, so selectionChanged does not empty the
    // preview; it is done here.
    if (m_preview)
        m_preview->StreamInRtf(nullptr, false);
    m_previewKey = 0;
    if (m_parentHooks)
        m_parentHooks->ListCountChanged(this);
}

void ObjectListCtrl::AddRow(qint32 id)
{
    AddRows({id});
}

// New rows go to the top in the order given, and ids already listed or repeated are left out. The
// sort is given up, because rows put on top do not stand in its order; the other rows keep their
// places.
void ObjectListCtrl::AddRows(const QList<qint32>& ids)
{
    // A repeated broadcast must not give a second row of one object.
    QList<qint32> fresh;
    QSet<qint32> seen;
    for (const qint32 id : ids) {
        if (!m_model->Contains(id) && !seen.contains(id)) {
            fresh.append(id);
            seen.insert(id);
        }
    }
    if (fresh.isEmpty())
        return;
    StopMeasuring();
    m_model->InsertAtTop(fresh);
    ClearSort();
    afterRowsChanged(true);
}

bool ObjectListCtrl::DeleteRowById(qint32 key)
{
    return DeleteRowsById({key}) > 0;
}

// Removes rows and keeps the selection, the current cell and the scroll position of what remains.
// Returns the number removed; keys not in the list do not count. Listeners hear of the selection
// at most once, and only if it became smaller.
int ObjectListCtrl::DeleteRowsById(const QList<qint32>& keys)
{
    // The editor sits on a row that is about to go, so it is closed before the row numbers change.
    if (m_editor && keys.contains(m_model->KeyAt(m_editRow)))
        CloseCellEditor(false);
    // What stays selected, and the current row, in case a reset forgets them.
    const bool hadSelection = selectionModel()->hasSelection();
    // Taken as keys and not as rows, since row numbers mean something else after the removal.
    QList<qint32> selected;
    GetSelection(selected);
    const qsizetype selectedBefore = selected.size();
    const qint32 current = m_model->KeyAt(currentIndex().row());
    const int currentColumn = currentIndex().column();
    const int scrolled = verticalScrollBar()->value();
    StopMeasuring();
    // Every removed row would tell of the selection: it is told once, after.
    m_noticesOn = false;
    bool reset = false;
    const int removed = m_model->RemoveKeys(keys, reset);
    if (reset) {
        const QSet<qint32> gone(keys.begin(), keys.end());
        selected.removeIf([&gone](qint32 key) { return gone.contains(key); });
        restoreSelection(selected, gone.contains(current) ? 0 : current, currentColumn);
        verticalScrollBar()->setValue(scrolled);
    }
    m_noticesOn = true;
    // Measuring was stopped above, so it is taken up again even though no row went.
    if (removed == 0) {
        RestartMeasuring();
        return 0;
    }
    afterRowsChanged(true);
    if (m_preview && m_previewKey != 0 && !m_model->Contains(m_previewKey)) {
        m_preview->StreamInRtf(nullptr, false);
        m_previewKey = 0;
    }
    QList<qint32> left;
    GetSelection(left);
    // Five selected rows of which two are deleted leave three: this is told as a change without a
    // new row. If none is left the parent learns that nothing is selected. Deleting rows outside
    // the selection tells nothing.
    if (hadSelection && left.size() != selectedBefore)
        reportSelection({});
    return removed;
}

// The common end of adding and deleting rows: what depends on row numbers or on the sample of
// texts starts anew.
void ObjectListCtrl::afterRowsChanged(bool countChanged)
{
    if (countChanged && m_parentHooks)
        m_parentHooks->ListCountChanged(this);
    // A key's walk counted rows that moved.
    m_search.pending = false;
    followTypedColumn();
    RestartMeasuring();
}

// Takes a notice that an object changed. One of the list's own topic has its texts read again, the
// whole list for key 0; one of another topic matters only where a cell shows its text. The row
// keeps its place even if its sort value changed.
void ObjectListCtrl::UpdateRowById(qint32 topic, qint32 key)
{
    if (topic == m_topic) {
        m_model->Invalidate(key);
        followTypedColumn();
        // The shown text follows a stored edit, where the reader was.
        if (m_preview && key != 0 && key == m_previewKey) {
            // Loading the text anew would lose the reading position, so the scroll value is
            // carried over by hand.
            QScrollBar* bar = m_preview->verticalScrollBar();
            const int scrolled = bar ? bar->value() : 0;
            showPreview(key);
            if (bar)
                bar->setValue(scrolled);
        }
    } else {
        ReferencedObjectChanged(topic, key);   // a referenced row may show another text now
    }
}

void ObjectListCtrl::InvalidateTexts()
{
    // Row texts contain the reference texts, so those go first; otherwise rows read again would be
    // built from the old names.
    m_references.clear();
    m_model->Invalidate(0);
    followTypedColumn();
}

void ObjectListCtrl::ReferencedObjectChanged(qint32 topic, qint32 key)
{
    // Its own texts tell at once whether a rename reached the list.
    bool kept = false;
    // The short and the full name are cached apart, and either may be in use. If what is cached
    // still equals the answer now, the change did not touch a shown name and nothing is read
    // again.
    for (const bool full : {false, true}) {
        const auto found = m_references.constFind(ReferenceKey(topic, key, full));
        if (found == m_references.constEnd())
            continue;
        kept = true;
        if (askReferenceText(topic, key, full) != *found) {
            InvalidateTexts();
            return;
        }
    }
    if (kept)
        return;
    // An object the list shows no text of may still be part of one (a
    // parent code of a path): the texts of its topic are checked once the
    // burst of notices is over.
    m_changedReferenceTopics.insert(topic);
    if (m_referenceCheckPosted)
        return;
    m_referenceCheckPosted = true;
    QMetaObject::invokeMethod(this, &ObjectListCtrl::checkChangedReferences, Qt::QueuedConnection);
}

void ObjectListCtrl::checkChangedReferences()
{
    // Flag and set are cleared before the owner is asked, so that a notice arriving meanwhile
    // posts a check of its own instead of being lost.
    m_referenceCheckPosted = false;
    const QSet<qint32> topics = std::exchange(m_changedReferenceTopics, {});
    for (auto it = m_references.cbegin(); it != m_references.cend(); ++it) {
        const qint32 topic = qint32(it.key() >> 33);
        if (!topics.contains(topic))
            continue;
        ListNotifyInfo info;
        info.query = true;
        info.topic = topic;
        // The cast keeps the low 32 bits, the object's key; the flag and the topic lie above it.
        info.itemId = qint32(quint32(it.key()));
        info.mask = (it.key() >> 32) & 1 ? ListNotifyMask::FullName : ListNotifyMask::Name;
        send(info);
        if ((info.handled ? info.name : QString()) != it.value()) {
            // The return is needed as well as sensible: InvalidateTexts empties the very hash this
            // loop walks.
            InvalidateTexts();
            return;
        }
    }
}

int ObjectListCtrl::RowCount() const
{
    return m_model->rowCount();
}

qint32 ObjectListCtrl::KeyAt(int row) const
{
    return m_model->KeyAt(row);
}

bool ObjectListCtrl::HasRow(qint32 key) const
{
    return m_model->Contains(key);
}

// ---------------------------------------------------------------- settings

void ObjectListCtrl::readSetting(const QString& key, QString& value) const
{
    // An empty value stands for nothing stored; RestoreState then keeps its defaults.
    value.clear();
    if (m_storeInProfile) {
        if (!g_program.ProfilePath.isEmpty())
            value = PrivateProfile(g_program.ProfilePath).GetString(ProfileSection(), key);
        return;
    }
    SettingNotifyInfo info(RequestCode::ReadSetting);
    // The owner keeps one flat set of keys, so the section goes in front: dlgObjList7-Sorting, for
    // example.
    info.key = ProfileSection() + QLatin1Char('-') + key;
    send(info);
    if (info.result)
        value = info.value;
}

void ObjectListCtrl::writeSetting(const QString& key, const QString& value)
{
    if (m_storeInProfile) {
        if (!g_program.ProfilePath.isEmpty())
            PrivateProfile(g_program.ProfilePath).WriteString(ProfileSection(), key, value);
        return;
    }
    SettingNotifyInfo info(RequestCode::WriteSetting);
    info.key = ProfileSection() + QLatin1Char('-') + key;
    info.value = value;
    send(info);
}

// In the profile the key is written with an empty value, which RestoreState reads like a missing
// one, since it does not split into four numbers.
void ObjectListCtrl::deleteSetting(const QString& key)
{
    if (m_storeInProfile) {
        writeSetting(key, QString());
        return;
    }
    SettingNotifyInfo info(RequestCode::DeleteSetting);
    info.key = ProfileSection() + QLatin1Char('-') + key;
    send(info);
}

// Reads the stored columns and sorting into the records only; Setup applies them to the header, so
// this belongs between Init, which makes the records, and Setup. A field reads as shown, position,
// width, categorial: "1,3,120,0" is a visible column in position 3, 120 pixels wide and not
// categorial.
void ObjectListCtrl::RestoreState(bool storeInProfile)
{
    m_storeInProfile = storeInProfile;
    for (ColumnRecord& record : m_columns) {
        QString value;
        readSetting(QStringLiteral("Field%1").arg(record.fieldId), value);
        const QStringList parts = value.split(QLatin1Char(','));
        bool ok[4] = {};
        const int numbers[4] = {parts.value(0).trimmed().toInt(&ok[0]), parts.value(1).trimmed().toInt(&ok[1]),
                                parts.value(2).trimmed().toInt(&ok[2]), parts.value(3).trimmed().toInt(&ok[3])};
        // All four parts must be numbers, or the stored value is ignored as a whole and the column
        // keeps what Init gave it.
        if (parts.size() == 4 && ok[0] && ok[1] && ok[2] && ok[3]) {
            record.visible = numbers[0] != 0;
            if (m_keepColumnOrder)
                record.position = numbers[1];
            record.width = std::clamp(numbers[2], 0, 10000);
            record.categorial = numbers[3] != 0;
        } else if (m_topic == ObjectKind::Codings && record.fieldId == CodingField::Comment) {
            record.position = 0;   // without a stored state the comment stands first
        }
    }
    QString sorting;
    readSetting(QStringLiteral("Sorting"), sorting);
    const QStringList parts = sorting.split(QLatin1Char(','));
    bool ok = false;
    bool okAscending = false;
    const int column = parts.value(0).trimmed().toInt(&ok);
    const int ascending = parts.value(1).trimmed().toInt(&okAscending);
    // "2,1" sorts by column 2 ascending. The number is an index into m_columns, so it is checked
    // against the present columns; one that is out of range or hidden leaves the list unsorted.
    if (parts.size() == 2 && ok && okAscending && column >= 0 && column < m_columns.size()
        && m_columns.at(column).visible) {
        m_sortColumn = column;
        m_ascending = ascending != 0;
    } else {
        m_sortColumn = -1;
        m_ascending = true;
    }
}

// Writes the state in the form RestoreState reads. Shown columns are numbered in the order they
// stand on screen, so a column the user dragged gets its new place; the width is taken from the
// header at the same time.
void ObjectListCtrl::SaveState()
{
    StopMeasuring();
    // A word list has thousands of columns: their keys go out together, not
    // one file rewrite each.
    QList<std::pair<QString, QString>> entries;
    int shown = 0;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(column))
            continue;
        ColumnRecord& record = m_columns[column];
        record.width = m_header->sectionSize(column);
        entries.append({QStringLiteral("Field%1").arg(record.fieldId),
                        QStringLiteral("%1,%2,%3,%4").arg(1).arg(shown++).arg(record.width).arg(record.categorial ? 1 : 0)});
    }
    QStringList removed;
    // Hidden columns keep their width and categorial flag for the day they are shown again; their
    // position is written as 0. The keys of fields the project no longer has are cleared.
    for (const ColumnRecord& record : std::as_const(m_columns)) {
        const QString key = QStringLiteral("Field%1").arg(record.fieldId);
        if (record.removed)
            removed.append(key);
        else if (!record.visible)
            entries.append({key, QStringLiteral("0,0,%1,%2").arg(record.width).arg(record.categorial ? 1 : 0)});
    }
    entries.append({QStringLiteral("Sorting"), QStringLiteral("%1,%2").arg(m_sortColumn).arg(m_ascending ? 1 : 0)});
    if (m_storeInProfile) {
        // A removed column's key is emptied, as deleteSetting does here.
        for (const QString& key : std::as_const(removed))
            entries.append({key, QString()});
        if (!g_program.ProfilePath.isEmpty())
            PrivateProfile(g_program.ProfilePath).WriteStrings(ProfileSection(), entries);
        return;
    }
    for (const QString& key : std::as_const(removed))
        deleteSetting(key);
    for (const auto& [key, value] : std::as_const(entries))
        writeSetting(key, value);
}

// ---------------------------------------------------------------- texts

QString ObjectListCtrl::referenceText(qint32 topic, qint32 key, bool full) const
{
    // Key 0 refers to no object, so the owner is not asked.
    if (key == 0)
        return {};
    const quint64 cacheKey = ReferenceKey(topic, key, full);
    const auto found = m_references.constFind(cacheKey);
    if (found != m_references.constEnd())
        return *found;
    const QString text = askReferenceText(topic, key, full);
    // An empty answer is cached too, so an object without a name is asked for once and not on each
    // paint. It stays until InvalidateTexts or Fill clears the cache.
    m_references.insert(cacheKey, text);
    return text;
}

// Asks the owner past the cache. ReferencedObjectChanged relies on this to compare the name as it
// is now with the cached one.
QString ObjectListCtrl::askReferenceText(qint32 topic, qint32 key, bool full) const
{
    ListNotifyInfo info;
    info.query = true;
    info.topic = topic;
    info.itemId = key;
    info.mask = full ? ListNotifyMask::FullName : ListNotifyMask::Name;
    send(info);
    return info.handled ? info.name : QString();
}

// Fills in one text per column even when the record is not found, so callers can index the result
// by column without checking its length. False tells that the texts are empty for lack of a
// record.
bool ObjectListCtrl::LoadRowTexts(qint32 key, QStringList& texts) const
{
    texts = QStringList();
    texts.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        texts.append(QString());
    RecordNotifyInfo info;
    info.topic = m_topic;
    info.key = key;
    send(info);
    if (!info.found)
        return false;
    for (int i = 0; i < m_columns.size(); ++i)
        texts[i] = cellText(info.row, m_columns.at(i));
    return true;
}

// Formats just the columns asked for, in the order of the argument and not by column index. For a
// list of thousands of columns this spares the work on those out of view.
bool ObjectListCtrl::loadCellTexts(qint32 key, const QList<int>& columns, QStringList& texts) const
{
    texts = QStringList();
    texts.reserve(columns.size());
    RecordNotifyInfo info;
    info.topic = m_topic;
    info.key = key;
    send(info);
    for (const int column : columns)
        texts.append(info.found ? cellText(info.row, m_columns.at(column)) : QString());
    return info.found;
}

// Turns one field into its shown text. The special cases come before the general reference and
// value cases, because the first that fits decides. Hidden columns yield nothing, so cached texts
// are of no use to a column shown later until they are read again.
QString ObjectListCtrl::cellText(RowBuffer& row, const ColumnRecord& column) const
{
    if (!column.visible || !column.described)
        return {};
    FieldValue value;
    if (!row.GetFieldValue(column.fieldId, value))
        return {};
    QString text;
    if (column.IsColourColumn()) {
        text = QString::number(value.GetInt());
    } else if (m_topic == ObjectKind::Memos && column.fieldId == MemoField::Source) {
        const int source = value.GetInt();
        // Source 2 takes the text with id MemoSourceFirst + 2; a number outside 0 to 6 has no text
        // and leaves the cell empty.
        if (source >= 0 && source <= 6)
            text = LoadString(ListText::MemoSourceFirst + source);
    } else if (m_topic == ObjectKind::CoderAgreement && column.fieldId == 2 && value.GetInt() == 0) {
        text = LoadString(ListText::NoAgreement);
    } else if (column.parentTopic != 0) {
        // Codes are shown with their full name in any case; other references follow the list's own
        // setting.
        text = referenceText(column.parentTopic, value.GetInt(),
                             column.parentTopic == ObjectKind::Codes ? true : m_referenceDisplay);
    } else {
        text = value.FormatToBuffer();
    }
    return CutToUnits(text, ListLimit::MaxCellText);
}

// Reads the record directly and not through the model's cache, so it also works for a key that is
// not among the rows. Empty if the list has no such field.
QString ObjectListCtrl::GetCellText(qint32 key, qint32 fieldId) const
{
    const int column = ColumnOfField(fieldId);
    if (column < 0)
        return {};
    QStringList texts;
    LoadRowTexts(key, texts);
    return texts.value(column);
}

int ObjectListCtrl::ColumnOfField(qint32 fieldId) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldId == fieldId)
            return i;
    return -1;
}

int ObjectListCtrl::ShownColumnCount() const
{
    return int(std::count_if(m_columns.begin(), m_columns.end(), [](const ColumnRecord& c) { return c.visible; }));
}

// Gives logical column indexes from left to right as the user sees them, so index 0 of the result
// is the leftmost shown column.
QList<int> ObjectListCtrl::DisplayedColumns() const
{
    QList<int> columns;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (column >= 0 && column < m_columns.size() && m_columns.at(column).visible)
            columns.append(column);
    }
    return columns;
}

// ---------------------------------------------------------------- selection

qint32 ObjectListCtrl::GetSelection(QList<qint32>& keys) const
{
    // Fills keys with the selected objects in row order and returns the key of the current row if
    // that is selected as well, else 0. So 0 can be returned although rows are selected.
    keys.clear();
    QList<int> rows;
    // From the ranges: asking each row of a selection of many ranges
    // whether it is selected walks every range for every row.
    const int lastColumn = m_model->columnCount() - 1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // A range over all columns proves its rows selected; a narrower one is only part of a row,
        // so there the selection model is asked.
        const bool wholeRows = range.left() == 0 && range.right() == lastColumn;
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (wholeRows || selectionModel()->isRowSelected(row, {}))
                rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    // Several partial ranges can cover one row, which would otherwise give its key more than once.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows)
        keys.append(m_model->KeyAt(row));
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), {}))
        return m_model->KeyAt(current.row());
    return 0;
}

QList<quint32> ObjectListCtrl::SelectedIds() const
{
    QList<qint32> keys;
    GetSelection(keys);
    QList<quint32> ids;
    ids.reserve(keys.size());
    for (const qint32 key : std::as_const(keys))
        ids.append(quint32(key));
    return ids;
}

qint32 ObjectListCtrl::GetSelectedItemData() const
{
    // The last selected row that holds an object.
    int last = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row > last && m_model->KeyAt(row) != kPlaceholderKey)
                last = row;
    return last < 0 ? 0 : m_model->KeyAt(last);
}

// The ranges come in no particular row order, so the topmost is looked for among all of them. -1
// means no selection.
int ObjectListCtrl::GetFirstSelectedIndex() const
{
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

// Uses the same array in which Init leaves its keys for Setup: a Setup after this would take the
// collected keys as the rows of the list.
void ObjectListCtrl::CollectItemData(bool selected)
{
    if (selected) {
        GetSelection(m_keyArray);
        return;
    }
    m_keyArray = m_model->Keys();
}

bool ObjectListCtrl::IsActive() const
{
    return hasFocus() || HasCellEditor();
}

// Selects one object and scrolls to it without telling listeners. Key 0 clears the selection and
// succeeds; a key that is not in the list returns false and leaves the selection as it was.
bool ObjectListCtrl::SelectRow(qint32 key)
{
    const int row = key == 0 ? -1 : m_model->RowOfKey(key);
    if (key != 0 && row < 0)
        return false;
    m_noticesOn = false;
    if (row < 0) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex index = cellInCurrentColumn(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_noticesOn = true;
    return true;
}

// Selects the given objects without notices and gathers them at the top, which gives up the sort.
// Keys that are not in the list are passed over, and the result is true even then.
bool ObjectListCtrl::SelectIds(const QList<qint32>& keys)
{
    m_noticesOn = false;
    setUpdatesEnabled(false);
    restoreSelection(keys, 0);
    setUpdatesEnabled(true);
    m_noticesOn = true;
    SortSelectedFirst();
    return true;
}

void ObjectListCtrl::SelectAllRows()
{
    m_noticesOn = false;
    setUpdatesEnabled(false);
    selectAll();
    setUpdatesEnabled(true);
    m_noticesOn = true;
    // The changes were kept quiet, so the parent is told once here. No single row counts as
    // chosen, and neither the owner nor the preview is addressed.
    if (m_parentHooks)
        m_parentHooks->ListSelectionChanged(this, true);
}

void ObjectListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base class runs even while notices are off, as it brings the changed rows to the screen.
    QTableView::selectionChanged(selected, deselected);
    if (!m_noticesOn)
        return;
    const QModelIndex current = currentIndex();
    const bool currentSelected = current.isValid() && selectionModel()->isRowSelected(current.row(), {});
    // The key sorts out three cases: a row's key when the current row was just selected, -1 when
    // nothing is selected any more, and 0 for other changes. Taking one of three selected rows out
    // with Ctrl, for example, gives 0.
    qint32 key = 0;
    if (currentSelected && selected.contains(current))
        key = m_model->KeyAt(current.row());   // newly selected and focused
    else if (!selectionModel()->hasSelection())
        key = -1;
    reportSelection(key);
}

void ObjectListCtrl::reportSelection(std::optional<qint32> key)
{
    // Without a key: a change that selected no row anew.
    if (!key)
        key = selectionModel()->hasSelection() ? 0 : -1;
    // With -1 the parent alone hears of it, and the preview keeps its text. With 0 the owner gets
    // a notice without an item and the preview is emptied.
    if (m_parentHooks)
        m_parentHooks->ListSelectionChanged(this, *key != -1);
    if (*key != -1)
        reportItemChanged(*key);
    if (*key >= 0)
        showPreview(*key);
}

// Selects the rows of the given keys in one step. Neighbouring rows are joined into one range:
// rows 1, 2, 3 and 7 make two ranges and not four, which keeps later walks over the selection
// short. Keys without a row are ignored, and an empty list clears the selection.
void ObjectListCtrl::restoreSelection(const QList<qint32>& keys, qint32 current, int column)
{
    const QSet<qint32> wanted(keys.begin(), keys.end());
    QItemSelection selection;
    const int lastColumn = std::max(0, int(m_columns.size()) - 1);
    int runStart = -1;
    const auto closeRun = [&](int end) {
        if (runStart >= 0)
            selection.select(m_model->index(runStart, 0), m_model->index(end, lastColumn));
        runStart = -1;
    };
    for (int row = 0; row < m_model->rowCount() && !wanted.isEmpty(); ++row) {
        if (wanted.contains(m_model->KeyAt(row))) {
            if (runStart < 0)
                runStart = row;
        } else {
            closeRun(row - 1);
        }
    }
    // Closes a run that reaches the last row, which no unselected row has ended.
    closeRun(m_model->rowCount() - 1);
    // The current cell is moved without touching the selection, which is then replaced as a whole.
    if (current != 0)
        selectionModel()->setCurrentIndex(cellInCurrentColumn(m_model->RowOfKey(current), column), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ObjectListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.column() != previous.column())
        followTypedColumn();
    // The focus frame moves with the current row.
    viewport()->update();
}

void ObjectListCtrl::reportItemChanged(qint32 key)
{
    IdListNotifyInfo info(RequestCode::FollowItem);
    info.itemId = key;
    info.kind = m_topic;
    info.modifierKeys = GetModifierKeys();
    info.point = QCursor::pos();
    // The whole selection goes along with the single item, so a receiver need not ask the list
    // back.
    info.ids = SelectedIds();
    send(info);
}

// Shows the text or picture of a coding or memo in the attached preview; lists of other topics
// leave it alone. Key 0, or a record that is not found, empties it. The key shown is remembered,
// so that UpdateRowById can refresh it and DeleteRowsById can clear it.
void ObjectListCtrl::showPreview(qint32 key)
{
    if (!m_preview || (m_topic != ObjectKind::Codings && m_topic != ObjectKind::Memos))
        return;
    RecordNotifyInfo info;
    if (key > 0) {
        info.topic = m_topic;
        info.key = key;
        info.readBlobs = true;
        send(info);
    }
    m_preview->SetDragObject(info.found, info.found ? key : 0);
    m_previewKey = info.found ? key : 0;
    if (!info.found) {
        m_preview->StreamInRtf(nullptr, false);
        return;
    }
    if (info.imageMade && !info.image.isEmpty()) {
        // An area coding: its picture comes in the answer.
        m_preview->ShowPicture(QImage::fromData(info.image));
        return;
    }
    FieldValue text;
    const qint32 field = m_topic == ObjectKind::Codings ? qint32(CodingField::Text) : qint32(MemoField::Text);
    // The pointer is taken from text, which therefore has to live until the preview has read it.
    const QByteArray* rtf = info.row.GetFieldValue(field, text) ? text.GetBlob() : nullptr;
    m_preview->StreamInRtf(rtf && !rtf->isEmpty() ? rtf : nullptr, false);
}

// ---------------------------------------------------------------- sorting

void ObjectListCtrl::SetWaitedSortRows(int rows)
{
    // One value for the whole program: it applies to each list and not just to one.
    g_waitedSortRows = rows;
}

void ObjectListCtrl::ClearSort()
{
    // The rows stay where they are; only the claim that they are sorted is dropped. Later fills
    // then keep the order they are given.
    m_sortColumn = -1;
    m_ascending = true;
    applySortIndicator();
}

void ObjectListCtrl::applySortIndicator()
{
    m_header->viewport()->update();
    // The sorted column has a background of its own, so the cells change along with the header.
    viewport()->update();
}

void ObjectListCtrl::onHeaderClicked(int section)
{
    if (m_header->IsTracking())
        return;
    CloseCellEditor(true);
    SortByColumn(section, false);
    scrollToTop();
}

void ObjectListCtrl::SortByColumn(int column, bool programmatic)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // A click on a new column starts ascending and a further click on the same one turns the order
    // round. A programmatic call keeps the direction in force, so it has to be set beforehand if
    // it matters.
    if (!programmatic)
        m_ascending = column != m_sortColumn ? true : !m_ascending;
    m_sortColumn = column;
    // The list repaints once, in its new order: not while the rows are read.
    sortRows();
    applySortIndicator();
}

void ObjectListCtrl::sortRows()
{
    // Without a valid, shown sort column nothing is sorted: an answer of
    // "less" for every pair would leave no ordering at all.
    if (m_sortColumn < 0 || m_sortColumn >= m_columns.size() || !m_columns.at(m_sortColumn).visible
        || m_model->rowCount() < 2)
        return;
    // Reads one key per row, sorts a list of row numbers by those keys and hands the order to the
    // model. The model's rows stay untouched until then, which is what allows repaints of the wait
    // window in between.
    StopMeasuring();
    const ColumnRecord& column = m_columns.at(m_sortColumn);
    const QList<qint32>& keys = m_model->Keys();
    const int n = int(keys.size());
    // A long list takes a second and more: the wait window says so and
    // keeps painting.
    std::optional<WaitWindowScope> waiting;
    if (n >= g_waitedSortRows)
        waiting.emplace(LoadString(ListText::SortReading).arg(0).arg(n));
    ExportProgress progress(ListText::SortReading, n);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // Each row's key is read once; the sort itself asks nobody.
    std::vector<SortKey> sortKeys(static_cast<size_t>(n));
    // The texts shown, kept for typing to jump: the row is at hand here.
    std::vector<QString> shown(static_cast<size_t>(n));
    RecordNotifyInfo info;
    info.topic = m_topic;
    for (int row = 0; row < n; ++row) {
        if (waiting)
            progress.Step(row + 1);
        SortKey& sortKey = sortKeys[size_t(row)];
        info.key = keys.at(row);
        // The request is used again for each row, so an answer left from the row before must not
        // pass for this one.
        info.found = false;
        send(info);
        FieldValue value;
        if (!info.found || !info.row.GetFieldValue(column.fieldId, value)) {
            // Its shown text stays empty, which is also what the cell displays.
            sortKey.rank = 2;
            continue;
        }
        shown[size_t(row)] = cellText(info.row, column);
        if (column.parentTopic != 0) {
            // References sort by the text the referenced row shows.
            sortKey.text =
                referenceText(column.parentTopic, value.GetInt(), column.parentTopic != ObjectKind::Documents)
                    .toCaseFolded();
            continue;
        }
        // What holds no value lies after the values, as the store compares
        // it: a variable's date of day 0 holds none, a built-in one a day.
        const bool number = value.Type == FieldType::Integer || value.Type == FieldType::Real;
        if ((number || (value.Type == FieldType::DateTime && value.CanBeMissing())) && value.IsMissing()) {
            sortKey.rank = 1;
            continue;
        }
        switch (value.Type) {
        case FieldType::Integer: sortKey.number = value.GetInt(); break;
        case FieldType::Boolean: sortKey.number = value.GetInt() != 0 ? 1 : 0; break;
        case FieldType::Real: sortKey.number = value.GetReal(); break;
        case FieldType::DateTime: {
            const OleDate date = value.GetDate();
            if (date.IsValid())
                sortKey.number = OleDaysOnTimeLine(date.value);
            else
                sortKey.rank = 1;
            break;
        }
        case FieldType::ShortText:
        case FieldType::Text:
        case FieldType::LongText: {
            const QString text = value.GetText();
            // Empty texts get the rank of missing values, so in ascending order they come after
            // the filled ones instead of before them.
            if (text.isEmpty())
                sortKey.rank = 1;
            else
                sortKey.collated.emplace(collator.sortKey(text));
            break;
        }
        default: break;   // blobs and memos: every row equal
        }
    }
    const bool reference = column.parentTopic != 0;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const bool ascending = m_ascending;
    if (waiting)
        SetWaitText(LoadString(ListText::SortOrdering).arg(n));
    unsigned comparisons = 0;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        // The order is not touched by a repaint: the list shows its rows
        // as they were until Reorder.
        if (waiting && (++comparisons & 1023) == 0)
            KeepWaitWindowPainted();
        const SortKey& ka = sortKeys[size_t(a)];
        const SortKey& kb = sortKeys[size_t(b)];
        int c = 0;
        if (ka.rank != kb.rank) {
            c = ka.rank < kb.rank ? -1 : 1;
        } else if (ka.rank == 0) {
            if (reference)
                c = ka.text.compare(kb.text);
            else if (ka.collated && kb.collated)
                c = ka.collated->compare(*kb.collated);
            else
                c = ka.number < kb.number ? -1 : (ka.number > kb.number ? 1 : 0);
        }
        // Equal values by key, so that the order is total and repeatable.
        if (c == 0)
            c = keys.at(a) < keys.at(b) ? -1 : (keys.at(a) > keys.at(b) ? 1 : 0);
        // Descending reverses the whole comparison, ranks and ties included, so rows without a
        // value then come first. Both branches are false for c == 0, as std::sort requires.
        return ascending ? c < 0 : c > 0;
    });
    m_model->Reorder(order);
    m_search.pending = false;
    // The texts read for the sort are those keys look for in this column,
    // the one the user clicked: kept for them.
    if (m_model->TypedColumn() != m_sortColumn)
        m_model->SetTypedColumn(m_sortColumn);
    for (int row = 0; row < n; ++row)
        if (!m_model->TypedRead(row))
            m_model->SetTypedText(row, shown[size_t(order[size_t(row)])].toCaseFolded());
    RestartMeasuring();
}

// Brings the selected rows to the top; within both groups the rows keep their order. With rows 1
// and 3 of five selected the new order is 1, 3, 0, 2, 4. The result follows no column, so the sort
// is given up. Without a selection nothing happens.
void ObjectListCtrl::SortSelectedFirst()
{
    if (!selectionModel()->hasSelection())
        return;
    ClearSort();
    const int n = m_model->rowCount();
    std::vector<int> order;
    order.reserve(size_t(n));
    for (int row = 0; row < n; ++row)
        if (selectionModel()->isRowSelected(row, {}))
            order.push_back(row);
    for (int row = 0; row < n; ++row)
        if (!selectionModel()->isRowSelected(row, {}))
            order.push_back(row);
    m_noticesOn = false;
    m_model->Reorder(order);
    m_noticesOn = true;
    m_search.pending = false;
    scrollToTop();
    horizontalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------- measuring

void ObjectListCtrl::StopMeasuring()
{
    // Ends a running pass and returns once the worker is gone. The worker looks at the stop flag
    // before each text, so the join waits for little more than one measurement. Clearing the
    // pending flag also makes a start already posted do nothing. Without a worker the call has no
    // effect.
    m_measurePending = false;
    m_measureRunning = false;
    if (m_stopMeasuring)
        m_stopMeasuring->store(true);
    if (m_measurer.joinable())
        m_measurer.join();
    m_stopMeasuring.reset();
}

void ObjectListCtrl::RestartMeasuring()
{
    StopMeasuring();
    // Only the record of which columns were measured is cleared. The widths in m_measured stay and
    // serve as hints until the new pass is through.
    m_measuredColumns.clear();
    measureColumnsInView();
}

void ObjectListCtrl::measureColumnsInView()
{
    // Asks for a pass and leaves the start to the event loop. A burst of calls, as while
    // scrolling, leads to one posted start that sees the final position. While a pass runs the
    // request is dropped here, since measureDone looks for new columns itself.
    if (!m_measuringEnabled || !m_setUp || m_measureRunning)
        return;
    m_measurePending = true;
    if (m_measurePosted)
        return;
    m_measurePosted = true;
    QPointer<ObjectListCtrl> self(this);
    QMetaObject::invokeMethod(
        this, [self] {
            if (!self)
                return;
            self->m_measurePosted = false;
            if (self->m_measurePending && !self->m_measureRunning)
                self->startMeasuring();
        },
        Qt::QueuedConnection);
}

QList<int> ObjectListCtrl::unmeasuredColumnsInView() const
{
    // The view and one more width to the right, so that a short scroll
    // finds its columns measured.
    const int horizon = 2 * std::max(viewport()->width(), 1);
    QList<int> columns;
    int visual = m_header->visualIndexAt(0);
    if (visual < 0)
        visual = 0;
    for (; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (column < 0 || column >= m_columns.size() || m_header->isSectionHidden(column))
            continue;
        // The sections are walked from left to right, so those after this one lie further out
        // still.
        if (m_header->sectionViewportPosition(column) >= horizon)
            break;
        const ColumnRecord& record = m_columns.at(column);
        if (record.visible && !record.IsColourColumn() && !m_measuredColumns.contains(column))
            columns.append(column);
    }
    return columns;
}

void ObjectListCtrl::startMeasuring()
{
    m_measurePending = false;
    if (!m_measuringEnabled || !m_setUp || m_measureRunning)
        return;
    // The worker measures a snapshot: captions and the texts of a bounded,
    // evenly spread sample of rows, read here on the UI thread.
    struct Snapshot {
        QFont font;
        QList<int> columns;
        QList<QStringList> texts;   // per column: caption first, then cells
    };
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->font = font();
    snapshot->columns = unmeasuredColumnsInView();
    if (snapshot->columns.isEmpty())
        return;
    // The caption counts with seven blanks behind it, so a column comes out somewhat wider than
    // its name.
    for (const int column : std::as_const(snapshot->columns))
        snapshot->texts.append({m_columns.at(column).name + QStringLiteral("       ")});
    const int rows = m_model->rowCount();
    // Whole-number division: if MeasuredRows were 200, 1000 rows would be read at step 5, giving
    // 200, while 399 rows still have step 1 and are all read. So the sample can come close to
    // twice the number, but stays bounded.
    const int step = std::max(1, rows / ListLimit::MeasuredRows);
    QStringList texts;
    for (int row = 0; row < rows; row += step) {
        loadCellTexts(m_model->KeyAt(row), snapshot->columns, texts);
        for (int c = 0; c < snapshot->columns.size(); ++c)
            snapshot->texts[c].append(texts.at(c));
    }
    if (m_measurer.joinable())
        m_measurer.join();   // the last pass handed its result over already
    // Numbers the passes, so that measureDone can tell the latest from one already overtaken.
    const quint64 generation = ++m_measureGeneration;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopMeasuring = stop;
    m_measureRunning = true;
    QPointer<ObjectListCtrl> self(this);
    // The worker uses nothing but the captured snapshot, flag and number; the list itself is
    // touched again only in the posted call, which runs on the UI thread. The object cannot vanish
    // under the worker, because its destructor joins it first.
    m_measurer = std::thread([snapshot, stop, generation, self] {
        const QFontMetrics metrics(snapshot->font);
        // Cells repeat (counts, names): each distinct text is shaped once.
        QHash<QString, int> advances;
        QHash<int, int> widths;
        for (int c = 0; c < snapshot->columns.size(); ++c) {
            int widest = 0;
            for (const QString& text : std::as_const(snapshot->texts.at(c))) {
                // The flag is set by StopMeasuring, which has also marked the pass as no longer
                // running, so leaving without a notice does not block the next one.
                if (stop->load())
                    return;   // nothing is handed over: the old widths stay
                auto found = advances.constFind(text);
                if (found == advances.constEnd())
                    found = advances.insert(text, metrics.horizontalAdvance(text));
                widest = std::max(widest, *found);
            }
            widths.insert(snapshot->columns.at(c), widest);
        }
        QMetaObject::invokeMethod(
            self.data(), [self, generation, widths] {
                if (self)
                    self->measureDone(generation, widths);
            },
            Qt::QueuedConnection);
    });
}

void ObjectListCtrl::measureDone(quint64 generation, const QHash<int, int>& widths)
{
    if (generation != m_measureGeneration)
        return;
    m_measureRunning = false;
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        // Widths only grow here: a narrower result, from another sample of rows for instance, does
        // not shrink the hint.
        m_measured[it.key()] = std::max(m_measured.value(it.key()), it.value());
        m_measuredColumns.insert(it.key());
    }
    // Columns that came into view while this pass ran.
    if (!unmeasuredColumnsInView().isEmpty())
        measureColumnsInView();
}

// Finishes measuring before it returns. Joining the worker is not enough, as its result waits in
// the event queue; sending the posted calls runs measureDone, which may ask for a further pass and
// so lead to another round.
void ObjectListCtrl::WaitForMeasuring()
{
    // Passes for columns that came into view follow their predecessor.
    while (m_measurePending || m_measureRunning) {
        if (m_measurePending && !m_measureRunning)
            startMeasuring();
        if (m_measurer.joinable())
            m_measurer.join();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (m_measureRunning && !m_measurer.joinable())
            break;   // stopped meanwhile
    }
}

// Lets a text widen its column's hint at once, without a pass, with the width of eight dots to
// spare. A text that is narrower changes nothing.
void ObjectListCtrl::WidenForCell(int column, const QString& text)
{
    const int width = fontMetrics().horizontalAdvance(text + QStringLiteral("........"));
    if (width > m_measured.value(column))
        m_measured[column] = width;
}

// The width for fitting a column to its contents: the widest of measured cells, caption and
// minimum. A column not yet measured counts as 0 and so falls back on its caption.
int ObjectListCtrl::sizeHintForColumn(int column) const
{
    if (column >= 0 && column < m_columns.size() && m_columns.at(column).IsColourColumn())
        return ListLimit::ColourColumnWidth;
    const int measured = m_measured.value(column);
    const int caption = column >= 0 && column < m_columns.size()
        ? fontMetrics().horizontalAdvance(m_columns.at(column).name) + 2 * ListLimit::CellMargin + 12
        : 0;
    return std::max({measured + 2 * ListLimit::CellMargin, caption, ListLimit::MinColumnWidth});
}

void ObjectListCtrl::onSectionResized(int section, int oldSize, int newSize)
{
    if (section < 0 || section >= m_columns.size())
        return;
    if (m_columns.at(section).IsColourColumn()) {
        // This calls the handler again with the right width, where nothing is left to do, so it
        // does not go on for ever.
        if (newSize != ListLimit::ColourColumnWidth && !m_header->isSectionHidden(section))
            m_header->resizeSection(section, ListLimit::ColourColumnWidth);
        return;
    }
    if (newSize > 0 && newSize < ListLimit::MinColumnWidth && !m_header->isSectionHidden(section)) {
        m_header->resizeSection(section, ListLimit::MinColumnWidth);
        // The nested call has already stored the minimum width and done the rest.
        return;
    }
    // Hiding a section reports size 0. Not storing it keeps the real width for SaveState and for
    // showing the column again.
    if (newSize > 0)
        m_columns[section].width = newSize;
    // Narrowing one column draws others into view from the right, and these may not be measured
    // yet.
    if (newSize < oldSize)
        measureColumnsInView();
    if (m_editor)
        CloseCellEditor(true);
}

// ---------------------------------------------------------------- mouse, keys, drags

void ObjectListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // A pending edit from the first click must not start on top of the one begun here.
    if (m_clickEditTimer)
        m_clickEditTimer->stop();
    m_clickPoint = event->globalPosition().toPoint();
    BeginCellEdit(index.row(), index.column());
    event->accept();
}

// Sends the owner a menu request with the object, the field and the whole selection. A right click
// takes the cell under the pointer and asks for nothing beside the rows; the keyboard takes the
// topmost selected row and the leftmost shown column, and needs a selection.
void ObjectListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    IdListNotifyInfo info(RequestCode::ContextMenu);
    info.kind = m_topic;
    info.modifierKeys = GetModifierKeys();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid())
            return;
        info.itemId = m_model->KeyAt(index.row());
        info.extra = m_columns.at(index.column()).fieldId;
        info.point = event->globalPos();
    } else {
        const int row = GetFirstSelectedIndex();
        if (row < 0)
            return;
        const int first = DisplayedColumns().value(0, 0);
        const QModelIndex index = m_model->index(row, first);
        scrollTo(index);
        info.itemId = m_model->KeyAt(row);
        info.extra = m_columns.value(first).fieldId;
        const QRect rect = visualRect(index);
        // There is no pointer position for the keyboard, so the menu opens just inside the left
        // edge at the bottom of the row, which was scrolled into view above.
        info.point = viewport()->mapToGlobal(QPoint(5, rect.bottom()));
    }
    info.ids = SelectedIds();
    send(info);
    event->accept();
}

void ObjectListCtrl::resizeEvent(QResizeEvent* event)
{
    CloseCellEditor(true);
    QTableView::resizeEvent(event);
    // A larger view can show columns that have not been measured.
    measureColumnsInView();
}

void ObjectListCtrl::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Selection colours and the focus frame depend on the focus, so the whole view is drawn again,
    // here and when the focus leaves.
    viewport()->update();
}

void ObjectListCtrl::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ObjectListCtrl::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    CDragObject payload(m_topic, 0);
    const qint32 focused = GetSelection(payload.m_ids);
    // The dragged object is the current row if it is selected, else the first selected one; the
    // ids carry the whole selection in row order. Allowed are copy, move and link, with copy as
    // the default.
    payload.m_id = focused != 0 ? focused : (payload.m_ids.isEmpty() ? 0 : payload.m_ids.first());
    if (payload.m_ids.isEmpty())
        payload.m_id = 0;
    payload.DoDragDrop(this, m_owner ? m_owner->ProjectIdentity() : QString(),
                       Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// Returns true when the command was used up here. Enter, the pane switch and Escape belong to the
// list only while a cell is being edited; otherwise false lets the caller put them to other use.
bool ObjectListCtrl::HandleCommand(int id)
{
    switch (id) {
    case SharedCommand::Enter:
        if (m_editor) {
            // An editor that is no InplaceTarget is left open without a commit, but the command
            // still counts as handled.
            if (auto* target = dynamic_cast<InplaceTarget*>(m_editor.data()))
                target->Commit(NextRow);
            return true;
        }
        return false;
    case SharedCommand::SwitchPane:
        if (m_editor) {
            if (auto* target = dynamic_cast<InplaceTarget*>(m_editor.data()))
                target->Commit(NextColumn);
            return true;
        }
        return false;
    case SharedCommand::Escape:
        if (m_editor) {
            CloseCellEditor(false);
            return true;
        }
        return false;
    case ListCommand::Copy:
        CopyToClipboard();
        return true;
    default:
        return false;
    }
}
