// The table view: a QTableView over the shown table document's CTableData.

#include "browser/tablewnd.h"

#include "browser/browserids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "ui/dlgbase.h"
#include "ui/codedtextprintengine.h"
#include "ui/printengine.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTextOption>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <utility>

namespace {

constexpr int kTableDamaged = 194400;   ///< the table image was refused
// The grid's context menu, captions in the "@STR" form.
const char* const kMenuCut = "@STR194401|Cut";
const char* const kMenuCopy = "@STR194402|Copy";
const char* const kMenuPaste = "@STR194403|Paste";

// A COLORREF keeps red in its lowest byte, then green, then blue, so 0x00FF8000 becomes red 0,
// green 128, blue 255.
QColor ColourOf(COLORREF colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

/// The grid, with what the table window asks of its editing state.
class CTableGrid : public QTableView {
public:
    using QTableView::QTableView;
    // The view's state() is protected, so only a subclass can answer this.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    void CommitEditor(QWidget* editor) { commitData(editor); }
};

/// Draws a cell as the style does, but lays its text out once: the style
/// measures and lays out every text three times on each frame, and the
/// text of a cell is cut at its edge anyway.
class CTableCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Plain one-line cells are drawn in two steps, first the style's background without text, then
    // a single text layout; every other kind of cell goes to the base class.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (cell.text.isEmpty() || (cell.features & QStyleOptionViewItem::WrapText) ||
            cell.textElideMode != Qt::ElideNone || !cell.icon.isNull() ||
            // The focus frame goes over the text: the one focused cell is the style's.
            (cell.state & (QStyle::State_Editing | QStyle::State_HasFocus)) ||
            (cell.features & QStyleOptionViewItem::HasCheckIndicator)) {
            // The base class gets the untouched option, because it fills in its own copy from the
            // index.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The text is taken out of the option before the style draws, or it would be painted
        // twice, once by the style and once below.
        const QString text = std::exchange(cell.text, QString());
        cell.features &= ~QStyleOptionViewItem::HasDisplay;
        // Background, selection and focus from the style.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        painter->save();
        // The line is laid out without wrapping and may be wider than the cell; the clip keeps it
        // out of the neighbours, and restore() takes clip and pen back.
        painter->setClipRect(cell.rect);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
        QTextOption layoutOption;
        layoutOption.setWrapMode(QTextOption::ManualWrap);
        layoutOption.setTextDirection(cell.direction);
        layoutOption.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
        QTextLayout layout(text, cell.font);
        layout.setTextOption(layoutOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        // Placed as the style places it: the line's box, rounded, aligned.
        const QRect placed =
            QStyle::alignedRect(cell.direction, cell.displayAlignment, layout.boundingRect().size().toSize(), area);
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active)  ? QPalette::Normal
                                                                                  : QPalette::Inactive;
        painter->setPen(cell.palette.color(group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                        : QPalette::Text));
        // The horizontal alignment is already in the layout, whose line is as wide as the area, so
        // only the vertical place comes from the aligned box. Using its x as well would shift
        // right-aligned or centred text twice.
        layout.draw(painter, QPointF(area.x(), placed.y()));
        painter->restore();
    }
};

}  // namespace

/// @short The grid's model: cells as display and edit texts, column labels
/// as headers, row numbers from 1, coded cells shaded.
class CTableModel : public QAbstractTableModel {
public:
    // The model keeps a reference to the table, so the window must replace the table's content in
    // place and never the object itself.
    explicit CTableModel(CTableWnd& owner, CTableData& table) : m_owner(owner), m_table(table) {}

    // A table has no child rows; a valid parent is a cell and must report 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_table.GetRowCount(); }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_table.GetColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return m_table.GetCell(index.row(), index.column());
        case Qt::BackgroundRole: {
            const auto it = m_colours.constFind(CTableWnd::CellKey(index.row(), index.column()));
            // A cell without an entry returns an empty value, which leaves it the view's normal
            // background.
            if (it == m_colours.cend())
                return {};
            return ColourOf(PastelColor(*it));
        }
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        const QString label = m_table.GetColumnLabel(section);
        // A column without a label shows its number from 1, so section 2 is headed "3".
        return label.isEmpty() ? QString::number(section + 1) : label;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (m_editable)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    // Text from an editor ends up in the window's EditCell, which also announces the change
    // through CellChanged; nothing is emitted here.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        return m_owner.EditCell(index.row(), index.column(), value.toString());
    }

    // Makes the view read the row and column counts again and drop its current cell and selection.
    // It is needed whenever the whole table was replaced.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void CellChanged(int row, int column)
    {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at);
    }
    void SetColours(QHash<quint64, COLORREF> colours)
    {
        m_colours = std::move(colours);
        // An empty table has no valid corner cells to name, so the signal is left out.
        if (rowCount({}) > 0 && columnCount({}) > 0)
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1), {Qt::BackgroundRole});
    }
    void SetEditable(bool on) { m_editable = on; }
    const QHash<quint64, COLORREF>& Colours() const { return m_colours; }

private:
    CTableWnd& m_owner;
    CTableData& m_table;
    // Keyed by CTableWnd::CellKey, that is by position: the map means nothing for another table
    // and is emptied on load and close.
    QHash<quint64, COLORREF> m_colours;
    bool m_editable = true;
};

// Builds the model over the holder's table, then the view over the model. The selection model
// connected below exists only once setModel has run.
CTableWnd::CTableWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableWnd%1").arg(kControlId));
    m_model = std::make_unique<CTableModel>(*this, m_holder.table);
    m_view = new CTableGrid(this);
    m_view->setModel(m_model.get());
    m_view->setItemDelegate(new CTableCellDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    // Long cells are cut at the cell's edge: eliding measures every text
    // again on each frame.
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows keep one height, so only the rows in view are ever measured.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_view, &QWidget::customContextMenuRequested, this, &CTableWnd::ShowContextMenu);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &CTableWnd::RowsMoved);
    // Cells scrolled away sideways take their memos out of view.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CTableWnd::RowsMoved);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CTableWnd::SelectionChanged);
    // The holder is a member, so the address published here stays the same while tables are loaded
    // and closed.
    auto& pointers = SharedTableWindowPointers();
    pointers.window = this;
    pointers.holder = &m_holder;
    ApplyZoom(kDefaultZoom);
}

// Members are destroyed after this body, and child widgets later still, in the base class. Without
// the explicit delete the model would be freed while the view still pointed to it.
CTableWnd::~CTableWnd()
{
    // The view's model goes first, so the view never reads a model that is gone.
    delete m_view;
}

// ---- Loading and saving ---------------------------------------------------------------

bool CTableWnd::Load(const QByteArray& content, qint32 kind, double zoom, const DocumentViewState& view)
{
    Q_UNUSED(kind);
    // The scale 0 stands for 1.0 in LoadTable. The stored zoom loses its fraction, so 12.7 is
    // taken as 12.
    if (!LoadTable(content, int(zoom), 0))
        return false;
    // The saved row counts from 0 but the saved column from 1, so that selX1 = 0 means no cell:
    // row 4, column 2 is kept as selY1 = 4, selX1 = 3. Values outside the loaded table are
    // ignored.
    if (view.selY1 >= 0 && view.selX1 > 0 && view.selY1 < m_holder.table.GetRowCount() &&
        view.selX1 <= m_holder.table.GetColumnCount())
        SelectCell(view.selY1, view.selX1 - 1);
    // The scroll position comes after the selection, because SelectCell scrolls to its cell and
    // would override it.
    if (view.scrollPosY > 0)
        m_view->verticalScrollBar()->setValue(view.scrollPosY);
    return true;
}

// The bytes are read into a table of their own, and only a complete one replaces the shown table.
// On failure the window is closed, so the previous table does not stay on show either.
bool CTableWnd::LoadTable(const QByteArray& bytes, int zoom, double scale)
{
    CTableData loaded;
    if (!loaded.LoadFromBytes(bytes)) {
        Close();
        ShowMessage(LoadString(kTableDamaged), MessageKind::Error);
        return false;
    }
    // Assigned into the existing object, as the model and the shared pointers both refer to it.
    m_holder.table = std::move(loaded);
    m_holder.firstList.clear();
    m_scale = scale == 0 ? 1.0 : scale;
    m_loaded = true;
    // The colours go before the model is reset, so that no cell of the new table shows a shade
    // meant for the old one.
    m_model->SetColours({});
    m_model->Reset();
    // Zero or a negative zoom means the default; other values are brought into the allowed range.
    ApplyZoom(zoom <= 0 ? kDefaultZoom : std::clamp(zoom, kSmallestZoom, kLargestZoom));
    return true;
}

// Leaves an empty table behind instead of none, so the model's reference stays valid. Zoom and
// scale are kept.
void CTableWnd::Close()
{
    m_loaded = false;
    m_holder.table = CTableData();
    m_model->SetColours({});
    m_model->Reset();
}

// Fails without touching `bytes` when no table is loaded. Though const, it can change the table:
// committing an open editor runs through setData and EditCell and may emit CellEdited.
bool CTableWnd::SaveToBytes(QByteArray& bytes) const
{
    if (!m_loaded)
        return false;
    // An open editor's text belongs to the table before it is written.
    if (QLineEdit* editor = OpenEditor())
        static_cast<CTableGrid*>(m_view)->CommitEditor(editor);
    return m_holder.table.SaveToBytes(bytes);
}

qint32 CTableWnd::TextLength() const
{
    // The length is counted in 64 bits and capped, as a plain cast of a larger value would not
    // keep it.
    return qint32(std::min<qint64>(m_holder.table.GetTextLength(), INT32_MAX));
}

// The counterpart of Load: what is written here must keep the same counting, row from 0 and column
// from 1. Without a current cell the selection fields keep their defaults.
void CTableWnd::SaveView(double& zoom, DocumentViewState& view) const
{
    zoom = m_zoom;
    view = DocumentViewState();
    view.scrollPosY = m_view->verticalScrollBar()->value();
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) {
        view.selY1 = current.row();
        view.selX1 = current.column() + 1;
    }
}

// ---- Zoom ---------------------------------------------------------------------------------

void CTableWnd::ApplyZoom(int zoom)
{
    m_zoom = zoom;
    QFont font(QStringLiteral("Verdana"));
    // The point size is the product of both factors: zoom 10 at scale 1.5 gives 15 points.
    font.setPointSizeF(zoom * m_scale);
    m_view->setFont(font);
    const QFontMetrics metrics(font);
    // Rows have a fixed height and do not follow the font by themselves. A font 16 pixels high
    // gives rows of 22.
    m_view->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    // Room for about 16 average characters, but at least 40 pixels: a width of 7 gives 112, a
    // width of 2 would give 32 and is raised to 40.
    m_view->horizontalHeader()->setDefaultSectionSize(std::max(40, metrics.averageCharWidth() * 16));
    // The rows now lie elsewhere even if the scroll bar has not moved, so whoever draws beside
    // them must be told.
    emit RowsMoved();
}

void CTableWnd::ZoomIn()
{
    // At the limit nothing happens, and no RowsMoved goes out.
    if (m_zoom + 1 <= kLargestZoom)
        ApplyZoom(m_zoom + 1);
}

void CTableWnd::ZoomOut()
{
    if (m_zoom - 1 >= kSmallestZoom)
        ApplyZoom(m_zoom - 1);
}

void CTableWnd::ZoomReset()
{
    if (m_zoom != kDefaultZoom)
        ApplyZoom(kDefaultZoom);
}

// ---- Selection -----------------------------------------------------------------------------

QList<TableCell> CTableWnd::SelectedCells() const
{
    QList<TableCell> cells;
    if (!m_loaded)
        return cells;
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
        cells.append({index.row(), index.column()});
    // The selection model promises no order for its indexes. Copy and GetSelection rely on this
    // one, by row and then by column.
    std::sort(cells.begin(), cells.end(), [](const TableCell& a, const TableCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return cells;
}

// The view makes its editors children of the viewport, so the line edit is searched for there.
// Null when no cell is being edited.
QLineEdit* CTableWnd::OpenEditor() const
{
    if (!static_cast<const CTableGrid*>(m_view)->IsEditing())
        return nullptr;
    return m_view->viewport()->findChild<QLineEdit*>();
}

// Describes piece `index` of the selection: `page` is the column from 1, `x1` the row from 0, and
// [start, end) the characters. Callers can count up from 0 until it returns false. The outputs are
// reset first, so after a failure they hold an empty piece and not old values.
bool CTableWnd::GetSelection(int index, qint32& page, qint32& start, qint32& end, qint32& x1, qint32& x2,
                             qint32& isText) const
{
    page = 1;
    start = end = -1;
    x1 = x2 = 0;
    isText = 0;
    if (!m_loaded || index < 0)
        return false;
    const QModelIndex current = m_view->currentIndex();
    // Text selected in an open editor wins over the selected cells and is the only piece.
    if (QLineEdit* editor = OpenEditor(); editor && editor->hasSelectedText() && current.isValid()) {
        if (index > 0)
            return false;
        page = current.column() + 1;
        x1 = current.row();
        start = editor->selectionStart();
        // The end is exclusive: "le" selected in "table" gives start 3, end 5.
        end = start + qint32(editor->selectedText().size());
        isText = CellCoding;
        return true;
    }
    // Empty cells have nothing to code: they make no piece.
    int piece = 0;
    // The index counts non-empty cells only. With "ab", "" and "xyz" selected in one row from
    // column 0, index 1 is the third cell: page 3, start 0, end 3.
    for (const TableCell& cell : SelectedCells()) {
        const qint32 length = qint32(CellText(cell.row, cell.column).size());
        if (length == 0)
            continue;
        if (piece++ < index)
            continue;
        page = cell.column + 1;
        x1 = cell.row;
        start = 0;
        end = length;
        isText = CellCoding;
        return true;
    }
    return false;
}

QString CTableWnd::PieceText(int index) const
{
    qint32 page, start, end, x1, x2, isText;
    if (!GetSelection(index, page, start, end, x1, x2, isText))
        return {};
    // GetSelection gives the column from 1, CellText wants it from 0.
    return CellText(x1, page - 1).mid(start, end - start);
}

// Row and column count from 0 and `end` is exclusive. An empty range only makes the cell current.
void CTableWnd::SelectCell(qint32 row, qint32 column, qint32 start, qint32 end)
{
    if (!m_loaded)
        return;
    const QModelIndex at = m_model->index(row, column);
    if (!at.isValid())
        return;
    m_view->setCurrentIndex(at);
    m_view->scrollTo(at);
    // Characters can be shown selected only inside an editor, so a range opens one. Where editing
    // is not allowed, the cell alone is selected.
    if (start < end && m_editingAllowed) {
        m_view->edit(at);
        if (QLineEdit* editor = OpenEditor())
            editor->setSelection(start, end - start);
    }
}

void CTableWnd::GetCoverage(qint64& whole, qint64& part) const
{
    part = 0;
    // Any selected cell makes `whole` the length of the entire table's text, not of the selection;
    // `part` stays 0.
    whole = SelectedCells().isEmpty() ? 0 : m_holder.table.GetTextLength();
}

// Gives the row's extent in this window's coordinates, both bounds inclusive. Fails for rows
// wholly out of view; a row partly in view counts, and its extent may reach beyond the viewport.
bool CTableWnd::RowExtent(qint32 row, int& top, int& bottom) const
{
    if (!m_loaded || row < 0 || row >= m_holder.table.GetRowCount())
        return false;
    const int y = m_view->rowViewportPosition(row);
    const int height = m_view->rowHeight(row);
    if (y + height <= 0 || y >= m_view->viewport()->height())
        return false;
    // The viewport starts below the column header. With its origin at 25, a row at 40 that is 22
    // high reaches from 65 to 86.
    const QPoint origin = m_view->viewport()->mapTo(this, QPoint(0, 0));
    top = origin.y() + y;
    bottom = origin.y() + y + height - 1;
    return true;
}

bool CTableWnd::CellTop(qint32 row, qint32 column, int& top) const
{
    int bottom = 0;
    // RowExtent sets `top` before the column's place is known, so `top` may be filled in although
    // the result is false.
    if (column < 0 || column >= m_holder.table.GetColumnCount() || !RowExtent(row, top, bottom))
        return false;
    const int x = m_view->columnViewportPosition(column);
    // A column partly scrolled away still counts: at x = -30 with width 112 its right 82 pixels
    // are in view.
    return x + m_view->columnWidth(column) > 0 && x < m_view->viewport()->width();
}

bool CTableWnd::VisibleRows(qint32& first, qint32& last) const
{
    if (!m_loaded || m_holder.table.GetRowCount() == 0)
        return false;
    first = m_view->rowAt(0);
    if (first < 0)
        return false;
    last = m_view->rowAt(m_view->viewport()->height() - 1);
    // rowAt gives -1 below the last row. The rows then end above the viewport's bottom, so the
    // last row of the table is the last one in view.
    if (last < 0)
        last = m_holder.table.GetRowCount() - 1;
    return true;
}

// ---- Editing ----------------------------------------------------------------------------

void CTableWnd::SetEditingAllowed(bool on)
{
    m_editingAllowed = on;
    m_model->SetEditable(on);
}

// The one way by which editors, Cut and Paste change a cell. The table is changed first, then the
// view is told, then CellEdited passes on the old text, so a listener already finds the new text
// in the table.
bool CTableWnd::EditCell(qint32 row, qint32 column, const QString& text)
{
    if (!m_loaded || !m_editingAllowed)
        return false;
    const QString old = CellText(row, column);
    // An unchanged text is a success without a signal, so closing an editor without typing does
    // not count as an edit.
    if (old == text)
        return true;
    if (!m_holder.table.SetCell(row, column, text))
        return false;
    m_model->CellChanged(row, column);
    emit CellEdited(row, column, old);
    return true;
}

void CTableWnd::Copy() const
{
    const QList<TableCell> cells = SelectedCells();
    if (cells.isEmpty())
        return;
    QString text;
    for (int i = 0; i < cells.size(); ++i) {
        // Cells are in row order, so a change of row marks a new line. Gaps in the selection are
        // not kept: "a" and "c" from columns 0 and 2 become neighbours, parted by one tab.
        if (i > 0)
            text += cells[i].row != cells[i - 1].row ? QLatin1Char('\n') : QLatin1Char('\t');
        text += CellText(cells[i].row, cells[i].column);
    }
    QApplication::clipboard()->setText(text);
}

void CTableWnd::Cut()
{
    if (!CanCut())
        return;
    // The copy must come first, since the loop below empties the same cells. Each emptied cell
    // sends its own CellEdited.
    Copy();
    for (const TableCell& cell : SelectedCells())
        EditCell(cell.row, cell.column, QString());
}

// Fills cells to the right of and below the current cell, whatever else is selected. At row 2,
// column 1, "a\tb\r\nc\r\n" puts "a" in (2,1), "b" in (2,2) and "c" in (3,1). A cell that EditCell
// refuses does not stop the others.
void CTableWnd::Paste()
{
    if (!CanPaste())
        return;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    for (int r = 0; r < lines.size(); ++r) {
        // A final line break leaves an empty last line, which would otherwise clear a cell below
        // the pasted ones. Empty lines in between do clear theirs.
        if (r == lines.size() - 1 && lines[r].isEmpty())
            break;
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            QString text = cells[c];
            if (text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            EditCell(current.row() + r, current.column() + c, text);
        }
    }
}

// ---- Search, colours, printing ----------------------------------------------------------------

QList<TableHit> CTableWnd::FindInCells(const QString& text) const
{
    QList<TableHit> hits;
    // An empty search text would match at every place without moving the search on, so the loop
    // below would not end.
    if (!m_loaded || text.isEmpty())
        return hits;
    const CTableData& table = m_holder.table;
    for (qint32 row = 0; row < table.GetRowCount(); ++row)
        for (qint32 column = 0; column < table.GetColumnCount(); ++column) {
            const QString cell = table.GetCell(row, column);
            if (cell.size() < text.size())
                continue;
            // Hits ignore case and do not overlap, as the search goes on behind each one: "ana" is
            // found in "banana" once, at 1.
            for (qsizetype at = cell.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = cell.indexOf(text, at + text.size(), Qt::CaseInsensitive))
                hits.append({qint32(at), column + 1, row});
        }
    return hits;
}

void CTableWnd::SetCellColours(QHash<quint64, COLORREF> colours)
{
    // The new map replaces the old one whole; cells it does not name lose their shade.
    m_model->SetColours(std::move(colours));
}

// Translates a place in a cell into a position in the printed document, or -1 for a cell that is
// not there. A negative offset counts as 0; one beyond the cell's text is not checked.
qint32 TablePrintText::PositionOf(qint32 row, qint32 column, qint32 offset) const
{
    if (columns <= 0 || row < 0 || column < 0 || column >= columns)
        return -1;
    // Starts are stored row after row: with 3 columns, row 2, column 1 is entry 7. The product is
    // formed in the wider type so that large tables do not overflow.
    const qsizetype index = qsizetype(row) * columns + column;
    if (index >= cellStarts.size())
        return -1;
    return cellStarts.at(index) + std::max(0, offset);
}

QList<int> TablePrintText::RowStarts() const
{
    QList<int> starts;
    // Takes the first cell of each row. Without columns the step would be 0 and the loop endless,
    // hence the check.
    for (qsizetype index = 0; columns > 0 && index < cellStarts.size(); index += columns)
        starts.append(cellStarts.at(index));
    return starts;
}

// Builds a document with one table, a header row and then the cells, and notes where each cell's
// text begins. Without a table or cells the document stays empty and so does cellStarts.
TablePrintText CTableWnd::BuildPrintText(bool withCodes) const
{
    TablePrintText text;
    text.document = std::make_unique<QTextDocument>();
    const CTableData& table = m_holder.table;
    if (!m_loaded || table.GetRowCount() == 0 || table.GetColumnCount() == 0)
        return text;
    text.columns = table.GetColumnCount();
    QTextCursor cursor(text.document.get());
    QTextTableFormat format;
    format.setCellPadding(2);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Qt repeats the header row on each page the table runs on to.
    format.setHeaderRowCount(1);
    QTextTable* grid = cursor.insertTable(table.GetRowCount() + 1, table.GetColumnCount(), format);
    for (qint32 column = 0; column < table.GetColumnCount(); ++column)
        grid->cellAt(0, column).firstCursorPosition().insertText(
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    text.cellStarts.reserve(qsizetype(table.GetRowCount()) * table.GetColumnCount());
    for (qint32 row = 0; row < table.GetRowCount(); ++row)
        for (qint32 column = 0; column < table.GetColumnCount(); ++column) {
            QTextTableCell cell = grid->cellAt(row + 1, column);
            if (withCodes) {
                const auto it = m_model->Colours().constFind(CellKey(row, column));
                if (it != m_model->Colours().cend()) {
                    QTextCharFormat shade = cell.format();
                    shade.setBackground(ColourOf(PastelColor(*it)));
                    cell.setFormat(shade);
                }
            }
            QTextCursor at = cell.firstCursorPosition();
            // The position is read before the insertion moves the cursor. Cells are filled in
            // document order, so text inserted later lies behind the starts already noted and does
            // not shift them.
            text.cellStarts.append(at.position());
            at.insertText(table.GetCell(row, column));
        }
    return text;
}

bool CTableWnd::Print(const QString& title, bool withCodes)
{
    if (!m_loaded)
        return false;
    // The print source holds only a plain pointer to the document, so `text` must outlive the
    // engine.
    const TablePrintText text = BuildPrintText(withCodes);
    CodedTextPrintSource source;
    source.text = text.document.get();
    source.paragraphStarts = text.RowStarts();
    source.title = title;
    CCodedTextPrintEngine engine(std::move(source), false, this);
    return engine.Print();
}

// ---- Window ------------------------------------------------------------------------------------

void CTableWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the view; it gets its size here.
    m_view->setGeometry(rect());
    emit RowsMoved();
}

void CTableWnd::ShowContextMenu(const QPoint& at)
{
    QMenu menu(this);
    // The enabled state is worked out once, as the menu opens; Cut and Paste test again before
    // they act.
    const auto add = [&](const char* caption, bool enabled) {
        QAction* item = menu.addAction(QString::fromLatin1(caption));
        item->setEnabled(enabled);
        return item;
    };
    const QAction* cut = add(kMenuCut, CanCut());
    const QAction* copy = add(kMenuCopy, CanCopy());
    const QAction* paste = add(kMenuPaste, CanPaste());
    TranslateMenu(&menu);
    // The command runs once the menu is done with the click.
    const QAction* chosen = menu.exec(m_view->viewport()->mapToGlobal(at));
    // A menu closed without a choice returns null, which matches none of the three.
    if (chosen == cut)
        Cut();
    else if (chosen == copy)
        Copy();
    else if (chosen == paste)
        Paste();
}
