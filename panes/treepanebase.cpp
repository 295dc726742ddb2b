/*
 * Shows a project's objects as a tree under two roots, with a name, a memo and a count column. The
 * view turns mouse, key and drag events into calls on the pane, which asks its owner for data or
 * sends it requests; the delegate asks for names, colours and memos while painting. Nodes keep the
 * image, count, flags and a case-folded name for typed keys. The maps from kind and id to node
 * must match the model, so nodes are entered in PlaceNodes and taken out in RemoveNode. BuildRoots
 * has to run before anything is placed, and it drops whatever still refers to old nodes.
 */
#include "panes/treepanebase.h"

#include "document/listnotifyinfo.h"
#include "document/requestowner.h"
#include "foundation/colorhelpers.h"
#include "foundation/dragobject.h"
#include "foundation/typeahead.h"
#include "panes/contextsearch.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/storeids.h"
#include "ui/headerctrl.h"
#include "ui/redit4list.h"
#include "ui/richviewowner.h"
#include "ui/treeimages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace {

/// A node's kind and id, which outlive it: (0, 0) for none.
QPair<qint32, qint32> PlaceOf(const TreeNode* node)
{
    return node ? QPair<qint32, qint32>{node->kind, node->Id()} : QPair<qint32, qint32>{0, 0};
}

/// COLORREF of palette entry 0, which stands for "no colour" in the trees.
constexpr quint32 kNoColourMark = 0x008000;
// Background of a selected or drop-highlighted row while the tree lacks the focus; with the focus
// the palette's highlight colour is used.
const QColor kInactiveSelection(51, 102, 236);
// Name colour of a checked node, unless its row is highlighted.
const QColor kActivatedText(128, 0, 0);
const QColor kLineColour(128, 128, 128);
constexpr int kColourMarkSize = 7;
constexpr int kGap = 3;
/// Pixels from the viewport's edge in which a resting drag scrolls.
constexpr int kScrollMargin = 10;
constexpr QSize kMemoTipSize{300, 160};
// Numbers of the memo record's fields that ItemHovered puts in parentheses behind the title.
constexpr qint32 kMemoAuthorField = 9;
constexpr qint32 kMemoDateField = 10;

QColor ToQColor(quint32 colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

/// Lower case one UTF-16 unit at a time, so the length never changes.
QString LowerUnits(QString text)
{
    for (QChar& unit : text)
        unit = unit.toLower();
    return text;
}

// Paint and NodeTextRect both ask here, so that they agree on whether the name starts right of a
// colour mark.
bool HasColourMark(quint32 colour)
{
    return colour != 0 && colour != kNoColourMark;
}

}  // namespace

// ---- The view -------------------------------------------------------------

/// @short The tree control of a pane: draws its own branch lines and boxes,
/// and hands clicks, hovering, drags and drops to the pane.
class CPaneTreeView : public QTreeView {
public:
    explicit CPaneTreeView(CTreePaneBase* pane)
        : QTreeView(pane), m_pane(pane)
    {
        setFrameShape(QFrame::NoFrame);
        // One row's height stands for all rows, which holds as long as the delegate's sizeHint
        // does not look at the index.
        setUniformRowHeights(true);
        setIndentation(19);
        setRootIsDecorated(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setAllColumnsShowFocus(true);
        setExpandsOnDoubleClick(false);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        // The row under a drag is marked through m_dropHighlight, which the delegate paints like a
        // selection.
        setDropIndicatorShown(false);
        // Without tracking, moves with no button pressed would not arrive and ItemHovered would
        // never show a tip.
        setMouseTracking(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    TreeNode* NodeAt(const QPoint& pos) const { return m_pane->m_model.NodeOf(indexAt(pos)); }
    // Measured on the tree's own header, which is hidden but carries the widths the rows are drawn
    // with. The right edge is exclusive: a column at 200 with width 20 covers 200 to 219.
    bool InMemoColumn(const QPoint& pos) const
    {
        const int left = header()->sectionViewportPosition(CIdTreeModel::MemoColumn);
        return pos.x() >= left && pos.x() < left + header()->sectionSize(CIdTreeModel::MemoColumn);
    }
    /// A click on the item itself (symbol, check box, label or beside it),
    /// not in the indentation with its expand box.
    bool OnItem(const QPoint& pos) const
    {
        // The name cell's rectangle begins right of the indentation. With 19 pixels a level and
        // the column at 0, a node two levels below a root begins at 57, so a click at 50 hits its
        // branch lines or box.
        const QModelIndex index = indexAt(pos);
        return index.isValid() && pos.x() >= visualRect(index.siblingAtColumn(0)).left();
    }
    /// Modifier keys of the input event being handled; -1 outside one.
    int eventKeys = -1;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        // A click always selects its node alone: Ctrl and Shift belong to
        // activation, not to selection.
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        if (event && event->type() == QEvent::MouseMove)
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }

    // A right press goes to the pane at once and does not reach QTreeView. Other presses run the
    // standard handling first, which selects the row or works the expand box, and are then
    // remembered as the possible start of a drag.
    void mousePressEvent(QMouseEvent* event) override
    {
        m_dragStarted = false;
        if (event->button() == Qt::RightButton) {
            const QPoint pos = event->position().toPoint();
            if (TreeNode* node = OnItem(pos) ? NodeAt(pos) : nullptr)
                m_pane->ItemRightClicked(node, InMemoColumn(pos), event->globalPosition().toPoint(),
                                         ModifierKeysOf(event->modifiers()), false);
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
        const QPoint pos = event->position().toPoint();
        m_pressPos = pos;
        // A press in the indentation or on empty space stores (0, 0), and no drag starts from
        // there.
        const TreeNode* pressed = event->button() == Qt::LeftButton && OnItem(pos) ? NodeAt(pos) : nullptr;
        m_pressed = PlaceOf(pressed);
    }

    // The click is reported on release and not on press, so that a press which turns into a drag
    // does not also follow the item.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeView::mouseReleaseEvent(event);
        const QPoint pos = event->position().toPoint();
        if (event->button() != Qt::LeftButton || m_dragStarted || !OnItem(pos))
            return;
        if (TreeNode* node = NodeAt(pos)) {
            int keys = ModifierKeysOf(event->modifiers());
            // A click on the check box switches the activation, as Ctrl does.
            if (m_pane->HasCheckBox(node->kind) && OnCheckBox(node, pos))
                keys |= ModifierKey::Ctrl;
            m_pane->ItemClicked(node, InMemoColumn(pos), event->globalPosition().toPoint(), keys);
        }
    }

    // Compares the horizontal position alone, since the caller has already found the row. The
    // offset of 1 is the one paint starts the check box at; both must change together.
    bool OnCheckBox(const TreeNode* node, QPoint pos) const
    {
        const QRect row = m_pane->NodeRect(node);
        const int left = row.left() + 1;
        return pos.x() >= left && pos.x() < left + TreeImages::kCheckSize;
    }

    /// The model holds no texts: a typed key is found among the names the
    /// nodes keep, read while idle after they were placed and with the rest
    /// of a node told again, so that a key reads few names or none.
    void keyboardSearch(const QString& search) override
    {
        // An empty text ends the search: the gathered keys are forgotten, and so is a text still
        // waiting for names to be read.
        if (search.isEmpty()) {
            m_typed.Clear();
            m_pane->m_pendingText.active = false;
            return;
        }
        // Set by Add. When true, the search starts behind the current node instead of testing it
        // first.
        bool skipCurrent = false;
        const QString text = m_typed.Add(search, QApplication::keyboardInputInterval(), skipCurrent);
        m_pane->TypedText(text, skipCurrent);
    }
    /// A typed key opens no editor here and the delegate takes none; asking
    /// would look for the current row's place among all rows shown, at
    /// every first key after the tree changed.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (trigger == AnyKeyPressed && !(editTriggers() & AnyKeyPressed))
            return false;
        return QTreeView::edit(index, trigger, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // '*' expands the whole subtree, told to the owner in one go.
        if (event->key() == Qt::Key_Asterisk) {
            if (TreeNode* node = m_pane->m_model.NodeOf(currentIndex()))
                m_pane->ExpandSubtree(node, true);
            event->accept();
            return;
        }
        QTreeView::keyPressEvent(event);
    }

    // Takes the same way as a right click, with the last argument asking to open instead of
    // showing a menu. Qt delivers a press and release before the double click, so ItemClicked has
    // already run for the first click. The base class is left out on purpose.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The double click opens; it neither expands nor collapses.
        const QPoint pos = event->position().toPoint();
        if (event->button() == Qt::LeftButton && OnItem(pos))
            if (TreeNode* node = NodeAt(pos))
                m_pane->ItemRightClicked(node, InMemoColumn(pos), event->globalPosition().toPoint(),
                                         ModifierKeysOf(event->modifiers()), true);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // While the left button is down the base class sees no moves, so dragging neither selects
        // rows nor starts Qt's own drag. With a drag distance of 10, a move of 6 across and 5 down
        // has length 11 and begins a drag.
        if (event->buttons() & Qt::LeftButton) {
            // The tree starts its drags itself, from the node pressed, once
            // the mouse went past the drag distance.
            if (m_pressed.first != 0 && !m_dragStarted
                && (event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
                // Set before StartDrag, which may not return until the drop: moves arriving
                // meanwhile must not start a second drag, and the release must not count as a
                // click.
                m_dragStarted = true;
                // Looked up again by kind and id, because the node pressed may have been removed
                // since. StartDrag accepts a null result.
                TreeNode* node = m_pane->FindNode(m_pressed.first, m_pressed.second);
                m_pressed = {0, 0};
                m_pane->StartDrag(node);
            }
            return;
        }
        QTreeView::mouseMoveEvent(event);
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        TreeNode* node = index.isValid() && OnItem(pos) ? m_pane->m_model.NodeOf(index) : nullptr;
        // The tip's row reaches from the node's own left edge to the viewport's right edge.
        // Without a node the rectangle means nothing, and ItemHovered does not read it.
        QRect row = node ? visualRect(index.siblingAtColumn(0)) : QRect();
        row.setRight(viewport()->width());
        m_pane->ItemHovered(node, InMemoColumn(pos), QRect(viewport()->mapToGlobal(row.topLeft()), row.size()));
    }

    bool viewportEvent(QEvent* event) override
    {
        // The pane's own tip stands in for the standard tooltip.
        if (event->type() == QEvent::ToolTip)
            return true;
        // No further move arrives once the mouse is outside, so the tip has to be taken down here.
        if (event->type() == QEvent::Leave)
            m_pane->m_tip.Hide();
        return QTreeView::viewportEvent(event);
    }

    // Accepts a payload without looking at its kind. Whether a place takes it depends on the node
    // below the mouse and is decided in dragMoveEvent.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        CDragObject payload;
        if (ReadPayload(event, payload))
            event->accept();
        else if (TakesFiles(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        CDragObject payload;
        if (!ReadPayload(event, payload)) {
            if (TakesFiles(event)) {
                event->setDropAction(Qt::CopyAction);
                event->accept();
            } else {
                event->ignore();
            }
            return;
        }
        const QPoint pos = event->position().toPoint();
        // In a viewport 300 high, a y below 10 scrolls up and a y above 290 scrolls down. The
        // numbers are the two codes DragScroll knows.
        if (pos.y() < kScrollMargin)
            m_pane->DragScroll(255);
        else if (pos.y() > viewport()->height() - kScrollMargin)
            m_pane->DragScroll(511);
        // OnDragOver takes no modifier keys, so they are left here for the length of the call. The
        // -1 afterwards makes calls from elsewhere read the keyboard instead.
        eventKeys = ModifierKeysOf(event->modifiers());
        const Qt::DropAction effect = m_pane->OnDragOver(payload.m_kind, payload.m_id, viewport()->mapToGlobal(pos));
        eventKeys = -1;
        if (effect == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        event->setDropAction(effect);
        event->accept();
    }

    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        m_pane->OnDragLeave();
        event->accept();
    }

    void dropEvent(QDropEvent* event) override
    {
        CDragObject payload;
        if (!ReadPayload(event, payload)) {
            // Files do not go through OnDrop, which would have cleared the highlight.
            m_pane->OnDragLeave();
            if (TakesFiles(event) && DropFiles(event)) {
                event->setDropAction(Qt::CopyAction);
                event->accept();
            } else {
                event->ignore();
            }
            return;
        }
        eventKeys = ModifierKeysOf(event->modifiers());
        const bool taken =
            m_pane->OnDrop(payload.m_kind, payload.m_id, viewport()->mapToGlobal(event->position().toPoint()));
        eventKeys = -1;
        if (taken)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // Draws the lines and box of one row, each row without knowledge of the others; the pieces
    // join up because neighbouring rows compute the same columns.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        const TreeNode* node = m_pane->m_model.NodeOf(index);
        if (!node)
            return;
        painter->fillRect(rect, palette().base());
        const int indent = indentation();
        const int depth = node->Depth();
        const int midY = rect.center().y();
        // Dots fall on even viewport coordinates and not on every second pixel from the start, so
        // the pattern runs on evenly from row to row whatever the row height.
        const auto dottedV = [&](int x, int top, int bottom) {
            for (int y = top; y <= bottom; ++y)
                if (y % 2 == 0)
                    painter->drawPoint(x, y);
        };
        const auto dottedH = [&](int left, int right, int y) {
            for (int x = left; x <= right; ++x)
                if (x % 2 == 0)
                    painter->drawPoint(x, y);
        };
        painter->setPen(kLineColour);
        // Left edge of level 0, counted back from the right end of the branch area. At depth 2
        // with 19 pixels a level the area is 57 wide: level 0 starts at its left edge, and this
        // node's line stands at 38 + 9 = 47 from there.
        const int firstLeft = rect.right() + 1 - (depth + 1) * indent;
        // Lines of the ancestors that go on below this row.
        const TreeNode* ancestor = node->parent;
        // Level and ancestor climb together: each ancestor draws in its own column, and only if a
        // later sibling continues its line below this row.
        for (int level = depth - 1; level >= 0 && ancestor; --level, ancestor = ancestor->parent)
            if (ancestor->NextSibling())
                dottedV(firstLeft + level * indent + indent / 2, rect.top(), rect.bottom());
        const int x = firstLeft + depth * indent + indent / 2;
        // False just for the first root, which has nothing above it to be joined to.
        const bool above = node->PreviousSibling() || depth > 0;
        if (above)
            dottedV(x, rect.top(), midY);
        // For the last sibling the line ends at the middle of the row, which gives the corner
        // shape.
        if (node->NextSibling())
            dottedV(x, midY, rect.bottom());
        dottedH(x, firstLeft + (depth + 1) * indent - 2, midY);
        if (node->children.empty())
            return;
        // A rectangle of 8 is outlined with 9 pixels, so the box runs from x - 4 to x + 4 and the
        // line is exactly in its middle.
        const QRect box(x - 4, midY - 4, 8, 8);
        painter->setPen(kLineColour);
        painter->setBrush(palette().base());
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        // The horizontal stroke alone reads as a minus; a collapsed node gets the vertical one as
        // well and shows a plus.
        painter->drawLine(x - 2, midY, x + 2, midY);
        if (!isExpanded(index))
            painter->drawLine(x, midY - 2, x, midY + 2);
    }

private:
    /// Files from the desktop: local paths of the drop's addresses.
    static QStringList LocalFiles(const QMimeData* data)
    {
        QStringList paths;
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
        return paths;
    }

    // Without a handler, files are refused already while they are dragged over the tree.
    bool TakesFiles(QDropEvent* event) const
    {
        return m_pane->m_fileDropHandler && !LocalFiles(event->mimeData()).isEmpty();
    }

    bool DropFiles(QDropEvent* event)
    {
        // A drop below the last row is passed on too, as kind 0 and id 0.
        const TreeNode* node = NodeAt(event->position().toPoint());
        return m_pane->m_fileDropHandler(LocalFiles(event->mimeData()), node ? node->kind : 0,
                                         node ? node->Id() : 0);
    }

    bool ReadPayload(QDropEvent* event, CDragObject& payload) const
    {
        // A payload of another project or program names ids that mean
        // nothing here: refused before any pane sees it.
        const QString identity = m_pane->GetOwner() ? m_pane->GetOwner()->ProjectIdentity() : QString();
        return CDragObject::ReadMimeData(event->mimeData(), identity, payload) == CDragObject::ReadResult::Accepted;
    }

    CTreePaneBase* m_pane;
    TypeAheadInput m_typed;
    bool m_dragStarted = false;
    QPoint m_pressPos;
    QPair<qint32, qint32> m_pressed{0, 0};   // (kind, id) under the last left press
};

// ---- The delegate -----------------------------------------------------------

/// @short Draws a node's row from the owner's answers: check box, symbol,
/// colour mark and name in the name column, the memo symbol, the count.
class CTreeItemDelegate : public QStyledItemDelegate {
public:
    CTreeItemDelegate(CTreePaneBase* pane) : QStyledItemDelegate(pane), m_pane(pane) {}

    // The height depends on the font alone and never on the index, as the view's uniform row
    // heights require.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(40, std::max(CTreePaneBase::kMinItemHeight, option.fontMetrics.height() + 3));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TreeNode* node = m_pane->m_model.NodeOf(index);
        if (!node)
            return;
        // The row under a drag looks like a selected one, although the selection itself does not
        // change during the drag.
        const bool highlighted = (option.state & QStyle::State_Selected) || node == m_pane->m_dropHighlight;
        const bool focused = m_pane->TreeView()->hasFocus();
        QColor textColour = option.palette.color(QPalette::Text);
        if (highlighted) {
            painter->fillRect(option.rect, focused ? option.palette.color(QPalette::Highlight) : kInactiveSelection);
            textColour = focused ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::white);
        } else {
            painter->fillRect(option.rect, option.palette.base());
        }
        const QRect rect = option.rect;
        switch (index.column()) {
        case CIdTreeModel::NameColumn: {
            // The name column is laid out from left to right: check box, symbol, colour mark,
            // name. NodeTextRect adds up the same widths and OnCheckBox uses the same start, so a
            // change here needs the same change there.
            int x = rect.left() + 1;
            const auto centred = [&rect](int height) { return rect.top() + (rect.height() - height) / 2; };
            if (m_pane->HasCheckBox(node->kind)) {
                painter->drawPixmap(x, centred(TreeImages::kCheckSize) - 1, m_pane->CheckImage(node->checked));
                x += TreeImages::kCheckSize + kGap;
            }
            const QPixmap image = m_pane->NodeImage(node->image);
            painter->drawPixmap(x, centred(image.height()), image);
            x += TreeImages::kImageSize + kGap;
            // Asked from the owner at every painting, so a new name or colour needs a repaint and
            // no copy in the node.
            const CTreePaneBase::Display display = m_pane->DisplayOf(node);
            if (HasColourMark(display.colour)) {
                // The white square is 7 pixels wide and the colour inside it 5, which leaves a
                // white rim that sets the mark off from a highlighted row.
                const QRect mark(x, centred(kColourMarkSize), kColourMarkSize, kColourMarkSize);
                painter->fillRect(mark, Qt::white);
                painter->fillRect(mark.adjusted(1, 1, -1, -1), ToQColor(display.colour));
                x += kColourMarkSize + kGap;
            }
            QFont font = option.font;
            font.setBold(node->bold);
            painter->setFont(font);
            if (node->checked && !highlighted)
                textColour = kActivatedText;
            painter->setPen(textColour);
            const QRect textRect(x, rect.top(), std::max(rect.right() - x, 0), rect.height());
            const QString text = QFontMetrics(font).elidedText(display.text, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
            break;
        }
        case CIdTreeModel::MemoColumn: {
            ListNotifyInfo info;
            info.itemId = node->Id();
            info.topic = node->kind;
            info.mask = ListNotifyMask::Memo;
            if (m_pane->QueryOwner(info) && info.memoId > 0) {
                const QPixmap memo = m_pane->MemoImage(info.memoId);
                painter->drawPixmap(rect.left() + (rect.width() - memo.width()) / 2,
                                    rect.top() + (rect.height() - memo.height()) / 2, memo);
            }
            break;
        }
        case CIdTreeModel::CountColumn: {
            // A negative count means the node has none. CountRight gives -1 while the column is
            // hidden, which lies left of the cell and ends the drawing too.
            const int right = m_pane->CountRight();
            if (node->count < 0 || right < rect.left())
                break;
            painter->setFont(option.font);
            painter->setPen(textColour);
            const QRect count(rect.left(), rect.top(), right - rect.left(), rect.height());
            painter->drawText(count, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, QString::number(node->count));
            break;
        }
        default:
            break;
        }
    }

private:
    CTreePaneBase* m_pane;
};

// ---- The pane -----------------------------------------------------------------

CTreePaneBase::CTreePaneBase(HeaderLookBase* header, QWidget* parent)
    : QWidget(parent), m_header(header), m_nodeImages(TreeImages::NodeImages()),
      m_memoImages(TreeImages::MemoImages()), m_checkImages(TreeImages::CheckImages())
{
    SetControlId(0);
    m_tree = new CPaneTreeView(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setModel(&m_model);
    m_tree->setItemDelegate(new CTreeItemDelegate(this));
    // The pane's header stands above the tree and the tree's scroll bar; the
    // tree's own header only carries the column widths.
    m_tree->setHeaderHidden(true);
    QHeaderView* columns = m_tree->header();
    columns->setStretchLastSection(false);
    columns->setSectionsMovable(false);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    // SyncColumns may set a column to width 0, for instance when the header hides it; a minimum
    // size would keep it visible.
    columns->setMinimumSectionSize(0);
    m_header->setParent(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setModel(&m_model);
    m_header->setFixedHeight(kHeaderHeight);
    // Done before sectionResized is connected, so that setting up the columns does not lay out the
    // pane; the call at the end of the constructor does it once.
    m_header->ApplyDefaultColumns();
    connect(m_header, &QHeaderView::sectionResized, this, [this] { LayoutChildren(); });
    m_tree->viewport()->installEventFilter(this);
    setFocusProxy(m_tree);
    // These signals also arrive for changes made by the pane itself. ViewExpanded tells them apart
    // by m_applyingExpansion.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& index) { ViewExpanded(index, true); });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& index) { ViewExpanded(index, false); });
    m_tip.Create(m_tree->viewport());
    m_tip.SetTipsEnabled(true);
    setAutoFillBackground(true);
    // The background shows through as the frame, in the one pixel that LayoutChildren leaves free
    // at the edges.
    QPalette frame = palette();
    frame.setColor(QPalette::Window, QColor(101, 147, 207));
    setPalette(frame);
    LayoutChildren();
}

void CTreePaneBase::resizeEvent(QResizeEvent*)
{
    LayoutChildren();
}

bool CTreePaneBase::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport narrows and widens with its scroll bar.
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize)
        SyncColumns();
    return QWidget::eventFilter(watched, event);
}

void CTreePaneBase::LayoutChildren()
{
    // One pixel for the frame drawn around the pane; the header reaches one
    // pixel further right, over the frame.
    const QRect client = rect().adjusted(1, 1, -1, -1);
    m_header->setGeometry(client.left(), client.top(), client.width() + 1, kHeaderHeight);
    // The name column takes what the other two leave. With 300 pixels inside the frame, a memo
    // column of 20 and a count column of 50, it gets 300 - 70 + 2 = 232.
    const int others = m_header->sectionSize(CIdTreeModel::MemoColumn) + m_header->sectionSize(CIdTreeModel::CountColumn);
    {
        // Resizing a section emits sectionResized, which is connected to this very method;
        // unblocked, it would call itself.
        const QSignalBlocker quiet(m_header);
        m_header->resizeSection(CIdTreeModel::NameColumn, std::max(0, client.width() - others + 2));
    }
    m_tree->setGeometry(client.left(), client.top() + kHeaderHeight, client.width(),
                        std::max(0, client.height() - kHeaderHeight));
    SyncColumns();
}

// Carries the header's widths over to the tree's hidden header. The count column gets the rest of
// the viewport: with a viewport of 283, a name column of 232 and a memo column of 20 it is 31
// wide. When the scroll bar appears the viewport shrinks and this column gives way, not the name.
void CTreePaneBase::SyncColumns()
{
    QHeaderView* columns = m_tree->header();
    const int name = m_header->sectionSize(CIdTreeModel::NameColumn);
    const int memo = m_header->sectionSize(CIdTreeModel::MemoColumn);
    columns->resizeSection(CIdTreeModel::NameColumn, name);
    columns->resizeSection(CIdTreeModel::MemoColumn, memo);
    columns->resizeSection(CIdTreeModel::CountColumn, std::max(0, m_tree->viewport()->width() - name - memo));
}

// Right edge for the numbers, or -1 for a hidden column. The scroll bar's width is taken off
// whether or not the bar is shown, so the numbers do not jump when it comes and goes.
int CTreePaneBase::CountRight() const
{
    const int count = m_header->sectionSize(CIdTreeModel::CountColumn);
    if (count <= 0)
        return -1;
    return m_header->sectionViewportPosition(CIdTreeModel::CountColumn) + count
           - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - kCountRightGap;
}

// Keeps the largest count seen since BuildRoots. A larger count never has fewer digits, so the
// largest one decides the width needed.
void CTreePaneBase::NoteCount(qint32 count)
{
    if (count <= m_widestCount)
        return;
    m_widestCount = count;
    FitCountColumn();
}

// Widens the count column and never narrows it, so a width the user chose larger stays. A column
// of width 0 is hidden and is not brought back. The resize reaches LayoutChildren through the
// header's signal, and the name column gives up the space.
void CTreePaneBase::FitCountColumn()
{
    const int section = m_header->sectionSize(CIdTreeModel::CountColumn);
    if (section <= 0 || m_widestCount <= 0)
        return;
    // A count cut at its left would read as a smaller number.
    const int needed = m_tree->fontMetrics().horizontalAdvance(QString::number(m_widestCount))
                       + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + kCountRightGap + kCountLeftGap;
    if (section < needed)
        m_header->resizeSection(CIdTreeModel::CountColumn, needed);
}

CTreePaneBase::~CTreePaneBase()
{
    // Tear-down must not reach the registry half-destroyed.
    LeaveRegistry();
    // Closed here while the pane's members still exist.
    if (m_editor)
        CREdit4List::DestroyActive();
}

QTreeView* CTreePaneBase::TreeView() const
{
    return m_tree;
}

const QHash<qint32, TreeNode*>* CTreePaneBase::FindMap(qint32 kind) const
{
    const auto it = m_maps.find(kind);
    return it == m_maps.end() ? nullptr : &it->second;
}

// Finds placed nodes; the roots are not in the maps, since MakeRoot does not enter them. Use
// FindNode where a root may be meant.
TreeNode* CTreePaneBase::Mapped(qint32 kind, qint32 id) const
{
    const QHash<qint32, TreeNode*>* map = FindMap(kind);
    return map ? map->value(id, nullptr) : nullptr;
}

// A root is found by its kind alone and the id is not looked at.
TreeNode* CTreePaneBase::FindNode(qint32 kind, qint32 id) const
{
    if (m_firstRoot && kind == m_firstRoot->kind)
        return m_firstRoot;
    if (m_secondRoot && kind == m_secondRoot->kind)
        return m_secondRoot;
    return Mapped(kind, id);
}

TreeNode* CTreePaneBase::SelectedNode() const
{
    const QModelIndexList selected = m_tree->selectionModel()->selectedRows();
    return selected.isEmpty() ? nullptr : m_model.NodeOf(selected.first());
}

bool CTreePaneBase::GetSelectedObject(qint32& kind, qint32& id) const
{
    const TreeNode* node = SelectedNode();
    if (!node)
        return false;
    kind = node->kind;
    id = node->Id();
    return true;
}

QRect CTreePaneBase::NodeRect(const TreeNode* node) const
{
    return m_tree->visualRect(m_model.IndexOf(node));
}

// Adds up the same parts as the name column in paint. Empty when the row is not laid out, as
// inside a collapsed branch. The owner is asked for the colour, since a mark shifts the name.
QRect CTreePaneBase::NodeTextRect(const TreeNode* node)
{
    QRect rect = NodeRect(node);
    if (rect.isEmpty())
        return rect;
    int x = rect.left() + 1;
    if (HasCheckBox(node->kind))
        x += TreeImages::kCheckSize + kGap;
    x += TreeImages::kImageSize + kGap;
    if (HasColourMark(DisplayOf(node).colour))
        x += kColourMarkSize + kGap;
    rect.setLeft(x);
    return rect;
}

void CTreePaneBase::SetImageLists(const QList<QPixmap>& nodeImages, const QList<QPixmap>& memoImages)
{
    // An empty list leaves the images in use as they are.
    if (!nodeImages.isEmpty())
        m_nodeImages = nodeImages;
    if (!memoImages.isEmpty())
        m_memoImages = memoImages;
    m_tree->viewport()->update();
}

void CTreePaneBase::ApplyFont(const QFont& font)
{
    m_tree->setFont(font);
    // The same digits may need more room in the new font.
    FitCountColumn();
    m_tree->viewport()->update();
}

// ---- Building and changing nodes ------------------------------------------------

TreeNode* CTreePaneBase::MakeRoot(qint32 kind)
{
    auto root = std::make_unique<TreeNode>();
    root->kind = kind;
    root->bold = true;
    // Without a project nothing answers: the root shows neither symbol nor count.
    root->image = -1;
    root->count = -1;
    ListNotifyInfo info;
    info.topic = kind;
    info.mask = ListNotifyMask::Image | ListNotifyMask::State | ListNotifyMask::Count | ListNotifyMask::Name;
    root->named = true;
    if (QueryOwner(info)) {
        // Roots get their folded name at once and count as named, so they do not go into the list
        // of names to be read.
        root->typed = info.name.toCaseFolded();
        root->image = info.image;
        root->count = info.count;
        root->expanded = info.state & ObjectState::Expanded;
        NoteCount(root->count);
    }
    // Taken before the node is moved into the list; ownership then passes to the model and this
    // pointer is what the pane keeps.
    TreeNode* placed = root.get();
    std::vector<std::unique_ptr<TreeNode>> nodes;
    nodes.push_back(std::move(root));
    m_model.Insert(m_model.Top(), int(m_model.Top()->children.size()), std::move(nodes));
    return placed;
}

void CTreePaneBase::BuildRoots()
{
    // The editor, tip, highlight, hits and waiting names all refer to nodes by pointer or id, so
    // they go together with the nodes. A name left in the list could otherwise be looked up among
    // the new content.
    if (m_editor)
        CREdit4List::DestroyActive();
    m_tip.Hide();
    m_dropHighlight = nullptr;
    m_model.Clear();
    m_widestCount = 0;
    m_maps.clear();
    m_searchHits.clear();
    m_currentHit = -1;
    m_unnamed.clear();
    m_unnamedNext = 0;
    m_pendingText.active = false;
    m_firstRoot = MakeRoot(FirstRootKind());
    m_secondRoot = MakeRoot(SecondRootKind());
}

void CTreePaneBase::ResetContent()
{
    BuildRoots();
    ResetSearch();
}

// Empties the hits, then tells listeners through both the signal and the search notice, so a
// search field does not go on showing a count that no longer holds.
void CTreePaneBase::ResetSearch()
{
    m_searchHits.clear();
    m_currentHit = -1;
    emit SearchReset();
    NotifyContextSearch(ContextSearchCode::Reset);
}

// Asks the owner for an object and makes its node, or returns null if the owner does not answer.
// The sign of data is kept in the node while the id is its absolute value: -12 is the object 12.
// The node is in neither the maps nor the model until PlaceNodes takes it.
std::unique_ptr<TreeNode> CTreePaneBase::MakeNode(qint32 kind, qint32 data)
{
    ListNotifyInfo info;
    info.itemId = data < 0 ? -data : data;
    info.topic = kind;
    info.mask = QueryMask(kind);
    info.imageVariant = true;
    if (!QueryOwner(info))
        return nullptr;
    auto node = std::make_unique<TreeNode>();
    node->kind = kind;
    node->data = data;
    // Typed keys find the node by its name, read once the fill is over.
    m_unnamed.push_back({kind, node->Id()});
    node->image = info.image;
    node->count = info.count;
    node->expanded = info.state & ObjectState::Expanded;
    node->checked = HasCheckBox(kind) && (info.state & ObjectState::Activated);
    NoteCount(node->count);
    return node;
}

// The one way new nodes below the roots enter the tree: they are mapped, inserted in a single
// step, and queued for their names to be read. An empty list changes nothing.
void CTreePaneBase::PlaceNodes(TreeNode* parent, int position, std::vector<std::unique_ptr<TreeNode>> nodes,
                               bool select)
{
    if (nodes.empty())
        return;
    // Remembered now, because the vector is moved away before the selection is made.
    TreeNode* last = nodes.back().get();
    for (const auto& node : nodes)
        MapOf(node->kind).insert(node->Id(), node.get());
    m_model.Insert(parent, position, std::move(nodes));
    // Their names, for typed keys, are read once the events run again.
    if (!m_unnamed.empty()) {
        if (!m_nameReader) {
            m_nameReader = new QTimer(this);
            // A timer of interval 0 fires when the event loop has nothing else waiting, so reading
            // names gives way to painting and input.
            m_nameReader->setInterval(0);
            connect(m_nameReader, &QTimer::timeout, this, &CTreePaneBase::ReadNamesSlice);
        }
        m_nameReader->start();
    }
    // A parent that was childless until now could not be expanded. Its wanted state, read when it
    // was made, takes effect here with the first children.
    ApplyWantedExpansion(parent);
    if (select) {
        ExpandNode(parent);
        SelectNode(last);
    }
}

// Makes a node for the object or, if it is already in the tree, moves and refreshes that node, so
// an object is never shown twice. False if the owner does not know it, or if the new parent lies
// inside the node's own subtree.
bool CTreePaneBase::PlaceObject(TreeNode* parent, int position, qint32 kind, qint32 data, bool select)
{
    const qint32 id = data < 0 ? -data : data;
    if (TreeNode* existing = Mapped(kind, id)) {
        // Announced again: the node moves to its new place, subtree and all.
        if (existing->Contains(parent))
            return false;
        MoveNode(existing, parent, position);
        // The id is the same, but the sign may have changed.
        existing->data = data;
        RefreshNode(existing);
        if (select) {
            ExpandNode(parent);
            SelectNode(existing);
        }
        return true;
    }
    std::unique_ptr<TreeNode> node = MakeNode(kind, data);
    if (!node)
        return false;
    std::vector<std::unique_ptr<TreeNode>> nodes;
    nodes.push_back(std::move(node));
    PlaceNodes(parent, position, std::move(nodes), select);
    return true;
}

// A negative position appends. With position 2 and the ids 5, 8 and 9, of which 5 stands under
// another parent, 5 moves to row 2, moved becomes 1, and 8 and 9 are inserted together at row 3.
void CTreePaneBase::PlaceObjects(TreeNode* parent, int position, qint32 kind, const QList<quint32>& ids, bool negate)
{
    // New nodes reach the view in one insertion; objects announced again
    // move one by one first, so the position is counted after them.
    std::vector<std::unique_ptr<TreeNode>> nodes;
    nodes.reserve(size_t(ids.size()));
    int moved = 0;
    for (const quint32 id : ids) {
        const qint32 data = negate ? -qint32(id) : qint32(id);
        if (Mapped(kind, qint32(id))) {
            moved += PlaceObject(parent, position < 0 ? int(parent->children.size()) : position + moved, kind, data,
                                 false) ? 1 : 0;
            continue;
        }
        if (std::unique_ptr<TreeNode> node = MakeNode(kind, data))
            nodes.push_back(std::move(node));
    }
    PlaceNodes(parent, position < 0 ? int(parent->children.size()) : position + moved, std::move(nodes), false);
}

// Moves first and tells the project afterwards, because Renumber takes the new order from the tree
// itself. If the project does not take it, the move is undone and false returned.
bool CTreePaneBase::MoveAndTell(TreeNode* node, TreeNode* parent, int position, qint32 parentTopic, qint32 parentId)
{
    TreeNode* oldParent = node->parent;
    const int oldRow = node->Row();
    if (!MoveNode(node, parent, position))
        return false;
    // Under the same parent just the order changes; under another one the record also names the
    // node and its new parent.
    const bool stored = oldParent != parent ? Renumber(node, parentTopic, parentId) : Renumber();
    if (!stored) {
        // The tree never shows a place the project does not hold.
        MoveNode(node, oldParent, oldParent == parent && oldRow > node->Row() ? oldRow + 1 : oldRow);
        return false;
    }
    return true;
}

// Turns "after this sibling" into a row: 0 means first and a negative value last. A sibling in row
// 2 gives 3; one that is unknown or under another parent gives 0, the first place.
int CTreePaneBase::PositionAfter(const TreeNode* parent, qint32 kind, qint32 after) const
{
    if (after == 0)
        return 0;
    if (after < 0)
        return int(parent->children.size());
    const TreeNode* sibling = Mapped(kind, after);
    return sibling && sibling->parent == parent ? sibling->Row() + 1 : 0;
}

// Removes a node with its subtree; the roots and null are left alone. Highlight and editor are
// checked first, while the subtree can still be asked what it contains.
void CTreePaneBase::RemoveNode(TreeNode* node)
{
    if (!node || node == m_firstRoot || node == m_secondRoot || !node->parent)
        return;
    if (m_dropHighlight && node->Contains(m_dropHighlight))
        m_dropHighlight = nullptr;
    if (m_editor) {
        const TreeNode* edited = Mapped(m_edited.first, m_edited.second);
        if (edited && node->Contains(edited))
            CREdit4List::DestroyActive();
    }
    // Every mapping of the subtree goes with it: a later broadcast for a
    // child must not reach a deleted node.
    m_model.Remove(node, [this](TreeNode* gone) {
        const auto it = m_maps.find(gone->kind);
        // The entry goes only if it still points to this node, so one that has since passed to
        // another node with the same kind and id stays.
        if (it != m_maps.end() && it->second.value(gone->Id()) == gone)
            it->second.remove(gone->Id());
    });
}

bool CTreePaneBase::MoveNode(TreeNode* node, TreeNode* parent, int position)
{
    if (!m_model.Move(node, parent, position))
        return false;
    ApplyWantedExpansion(parent);
    return true;
}

// Reads the node again from the owner and repaints it. If the owner does not answer, the node
// keeps what it had. Reading the name here also marks it as named, so ReadNames skips it later.
void CTreePaneBase::RefreshNode(TreeNode* node)
{
    if (!node)
        return;
    ListNotifyInfo info;
    info.itemId = node->Id();
    info.topic = node->kind;
    const bool root = node == m_firstRoot || node == m_secondRoot;
    info.mask = (root ? ListNotifyMask::Image | ListNotifyMask::State | ListNotifyMask::Count : QueryMask(node->kind))
                | ListNotifyMask::Name;
    info.imageVariant = !root;
    if (!QueryOwner(info))
        return;
    node->typed = info.name.toCaseFolded();
    node->named = true;
    node->image = info.image;
    node->count = info.count;
    NoteCount(node->count);
    node->checked = !root && HasCheckBox(node->kind) && (info.state & ObjectState::Activated);
    node->expanded = info.state & ObjectState::Expanded;
    ApplyWantedExpansion(node);
    m_model.NodeChanged(node);
}

// Brings the view in line with node->expanded, which holds the wanted state. A childless node is
// passed over and keeps its wish until children arrive. The flag stops ViewExpanded from reporting
// the change to the owner, where the state came from.
void CTreePaneBase::ApplyWantedExpansion(TreeNode* node)
{
    if (!node || node == m_model.Top() || node->children.empty())
        return;
    const QModelIndex index = m_model.IndexOf(node);
    if (m_tree->isExpanded(index) == node->expanded)
        return;
    m_applyingExpansion = true;
    m_tree->setExpanded(index, node->expanded);
    m_applyingExpansion = false;
}

// Expands in the tree alone; the owner is not told, unlike when the user opens a branch.
void CTreePaneBase::ExpandNode(TreeNode* node)
{
    if (!node || node == m_model.Top())
        return;
    node->expanded = true;
    ApplyWantedExpansion(node);
}

void CTreePaneBase::SelectNode(TreeNode* node)
{
    if (!node || node == m_model.Top())
        return;
    const QModelIndex index = m_model.IndexOf(node);
    // QTreeView opens collapsed ancestors while scrolling to a row. That reaches ViewExpanded like
    // a click on their boxes, so the owner hears of it.
    m_tree->scrollTo(index);
    // Selects the row as well, since selectionCommand answers with ClearAndSelect for every valid
    // index outside a mouse move.
    m_tree->setCurrentIndex(index);
}

// Calls may nest: painting stops with the first BeginBulk and resumes with the last EndBulk. A
// surplus EndBulk does nothing.
void CTreePaneBase::BeginBulk()
{
    if (m_bulk++ == 0)
        m_tree->setUpdatesEnabled(false);
}

void CTreePaneBase::EndBulk()
{
    if (m_bulk > 0 && --m_bulk == 0)
        m_tree->setUpdatesEnabled(true);
}

bool CTreePaneBase::Renumber(const TreeNode* moved, qint32 parentTopic, qint32 parentId)
{
    // One record: the project writes the whole order in one transaction and
    // the panes hear it once.
    OrderNotifyInfo order;
    if (moved)
        order.move = {moved->kind, moved->Id(), parentTopic, parentId};
    // The numbering runs on across both trees: if the first one gives out 1 to 3, the second
    // starts at 4.
    qint32 position = 1;
    for (TreeNode* root : {m_firstRoot, m_secondRoot}) {
        if (!root)
            continue;
        CIdTreeModel::Walk(root, [&order, &position](TreeNode* node) {
            order.positions.append({node->kind, node->Id(), position++});
        });
    }
    // A move stays only where the project took it; an order alone may go
    // unanswered (no project behind the tree).
    SendToOwner(order);
    return moved ? order.result : !order.refused;
}

// Sorts the direct children by name, ignoring case. Nodes for which first is true stay in front in
// both directions. An object the owner does not answer for sorts as an empty name. This changes
// the tree alone; Renumber is what sends an order to the project.
void CTreePaneBase::SortNode(TreeNode* parent, bool ascending, const std::function<bool(const TreeNode*)>& first)
{
    if (!parent || parent->children.size() < 2)
        return;
    // Each text is asked once, not once per comparison. Every node is asked
    // by its own kind, so groups and documents under one root each answer
    // with their own rows.
    QHash<const TreeNode*, QString> keys;
    for (const auto& child : parent->children) {
        ListNotifyInfo info;
        info.itemId = child->Id();
        info.topic = child->kind;
        info.mask = ListNotifyMask::Name;
        keys.insert(child.get(), QueryOwner(info) ? info.name : QString());
    }
    m_model.SortChildren(parent, [&](const TreeNode* a, const TreeNode* b) {
        if (first) {
            const bool firstA = first(a);
            if (firstA != first(b))
                return firstA;
        }
        const int order = keys.value(a).compare(keys.value(b), Qt::CaseInsensitive);
        // Equal names give false both ways, as a sort's comparison must.
        return ascending ? order < 0 : order > 0;
    });
}

// The state is read before it is written, so that just the expanded bit changes and others, such
// as the activated one, go back as they were.
bool CTreePaneBase::SendExpandState(TreeNode* node, bool expanded)
{
    if (!node)
        return false;
    ListNotifyInfo info;
    info.itemId = node->Id();
    info.topic = node->kind;
    info.mask = ListNotifyMask::State;
    if (!QueryOwner(info))
        return false;
    info.state = expanded ? info.state | ObjectState::Expanded : info.state & ~ObjectState::Expanded;
    return NotifyOwner(info);
}

// Expands or collapses a whole branch and reports it in one record that lists the nodes changed.
// Childless nodes and those already in the wanted state are skipped, and with nothing changed
// nothing is sent.
void CTreePaneBase::ExpandSubtree(TreeNode* from, bool expand)
{
    if (!from)
        return;
    ExpandStatesNotifyInfo info;
    info.expanded = expand;
    // Children first when collapsing, parents first when expanding: the
    // view lays out only what stays visible.
    std::vector<TreeNode*> nodes;
    // The model's top is no object and has no row, so it is left out when the whole tree is meant.
    if (from != m_model.Top())
        nodes.push_back(from);
    CIdTreeModel::Walk(from, [&nodes](TreeNode* node) { nodes.push_back(node); });
    if (!expand)
        std::reverse(nodes.begin(), nodes.end());
    BeginBulk();
    // Keeps ViewExpanded from sending a record of its own for each node.
    m_applyingExpansion = true;
    for (TreeNode* node : nodes) {
        if (node->children.empty() || node->expanded == expand)
            continue;
        node->expanded = expand;
        m_tree->setExpanded(m_model.IndexOf(node), expand);
        info.objects.append({node->kind, node->Id()});
    }
    m_applyingExpansion = false;
    EndBulk();
    if (!info.objects.isEmpty())
        SendToOwner(info);
}

void CTreePaneBase::ViewExpanded(const QModelIndex& index, bool expanded)
{
    TreeNode* node = m_model.NodeOf(index);
    if (!node || m_applyingExpansion)
        return;
    node->expanded = expanded;
    SendExpandState(node, expanded);
}

CTreePaneBase::Display CTreePaneBase::DisplayOf(const TreeNode* node)
{
    Display display;
    ListNotifyInfo info;
    info.itemId = node->Id();
    info.topic = node->kind;
    info.mask = ListNotifyMask::Name | ListNotifyMask::Colour | ListNotifyMask::Memo;
    if (QueryOwner(info)) {
        display.text = info.name;
        display.colour = info.colour;
        display.memoId = info.memoId;
    }
    return display;
}

QString CTreePaneBase::NameOf(const TreeNode* node)
{
    if (!node)
        return {};
    ListNotifyInfo info;
    info.itemId = node->Id();
    info.topic = node->kind;
    info.mask = ListNotifyMask::Name;
    return QueryOwner(info) ? info.name : QString();
}

namespace {

// A key reads names this long at most, a slice while idle this long.
constexpr qint64 kKeyReadMs = 15;
constexpr qint64 kSliceMs = 8;
// Reading the clock costs time too, so it is looked at once in this many names.
constexpr int kReadsPerLook = 64;

}  // namespace

// Works through the list of unnamed nodes and returns true once it is empty, or false when the
// time ran out; m_unnamedNext then marks where the next call goes on. The clock is first looked at
// on the 64th round, so even a call with hardly any time gets some names done.
bool CTreePaneBase::ReadNames(qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // One request for every name: building it afresh each time made the
    // reading a third slower.
    ListNotifyInfo info;
    for (int reads = 0; m_unnamedNext < m_unnamed.size(); ++reads) {
        if (reads % kReadsPerLook == kReadsPerLook - 1 && clock.elapsed() >= budgetMs)
            return false;
        const auto [kind, id] = m_unnamed[m_unnamedNext++];
        // Gone since, or named when told again.
        TreeNode* node = FindNode(kind, id);
        if (!node || node->named)
            continue;
        info.itemId = id;
        info.topic = kind;
        info.mask = ListNotifyMask::Name;
        info.name.clear();
        node->typed = QueryOwner(info) ? info.name.toCaseFolded() : QString();
        node->named = true;
    }
    m_unnamed.clear();
    m_unnamedNext = 0;
    return true;
}

// Called by the idle timer until no name is left. A typed text that had to wait for the names is
// then looked up.
void CTreePaneBase::ReadNamesSlice()
{
    if (!ReadNames(kSliceMs))
        return;
    m_nameReader->stop();
    if (m_pendingText.active)
        FinishTypedText();
}

// Notes the text with the place the user is at, then searches at once if the remaining names can
// be read within the time a key may take.
void CTreePaneBase::TypedText(const QString& text, bool skipCurrent)
{
    const TreeNode* current = m_model.NodeOf(m_tree->currentIndex());
    m_pendingText.text = text;
    m_pendingText.from = PlaceOf(current);
    m_pendingText.skipCurrent = skipCurrent && current;
    m_pendingText.active = true;
    // Otherwise the reader, running while names are left, finishes it.
    if (ReadNames(kKeyReadMs))
        FinishTypedText();
}

void CTreePaneBase::FinishTypedText()
{
    m_pendingText.active = false;
    const QModelIndex currentIndex = m_tree->currentIndex();
    const TreeNode* current = m_model.NodeOf(currentIndex);
    // Found for a key typed earlier: it applies while the user stayed.
    if (PlaceOf(current) != m_pendingText.from)
        return;
    // The current column is kept; without a current index it is -1 and becomes 0.
    if (TreeNode* found = FindTypedNode(m_pendingText.text, current, m_pendingText.skipCurrent))
        m_tree->setCurrentIndex(m_model.IndexOf(found, std::max(0, currentIndex.column())));
}

// Searches the shown rows from the current one downwards and then from the top. With Alpha, Beta
// and Bravo shown and Bravo current, "b" stays on Bravo, or goes round to Beta when skipCurrent is
// set.
TreeNode* CTreePaneBase::FindTypedNode(const QString& text, const TreeNode* current, bool skipCurrent)
{
    const QString folded = text.toCaseFolded();
    if (folded.isEmpty())
        return nullptr;
    const auto expanded = [this](const TreeNode* node) { return m_tree->isExpanded(m_model.IndexOf(node)); };
    // A current node inside a collapsed branch marks its place by that
    // branch: the walk goes on after it.
    const TreeNode* anchor = current;
    // The loop runs on up to the roots, so the outermost collapsed branch wins: that is the row
    // the user sees. It is not the current node itself, hence skipCurrent. The model's top has no
    // parent and ends the loop.
    for (const TreeNode* above = current ? current->parent : nullptr; above && above->parent; above = above->parent)
        if (!expanded(above)) {
            anchor = above;
            skipCurrent = true;
        }
    // The shown nodes depth first; a match before the anchor (or the anchor
    // itself) is where the round ends when none follows it.
    TreeNode* first = nullptr;
    // Without a current node the first match is taken straight away.
    bool passed = anchor == nullptr;
    struct Level {
        const std::vector<std::unique_ptr<TreeNode>>* children;
        size_t next;
    };
    // A stack of child lists in place of recursion. The reference to its last entry may dangle
    // after a push, which is why the push is the last step of a round.
    std::vector<Level> levels{{&m_model.Top()->children, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children->size()) {
            levels.pop_back();
            continue;
        }
        TreeNode* node = (*level.children)[level.next++].get();
        const bool matches = TypedTextMatches(node->typed, folded);
        if (node == anchor) {
            passed = true;
            if (matches && !skipCurrent)
                return node;
            if (matches && !first)
                first = node;
        } else if (matches) {
            if (passed)
                return node;
            if (!first)
                first = node;
        }
        // Collapsed branches are not entered, so a typed key never lands on a hidden row.
        if (!node->children.empty() && expanded(node))
            levels.push_back({&node->children, 0});
    }
    return first;
}

// The owner names the memo's type, which picks the image. No answer, or a type without an image,
// falls back to the first one.
QPixmap CTreePaneBase::MemoImage(qint32 memoId)
{
    ListNotifyInfo info;
    info.itemId = memoId;
    info.topic = ObjectKind::Memos;
    info.mask = ListNotifyMask::Image;
    info.imageVariant = true;
    const qint32 type = QueryOwner(info) ? info.image : 0;
    return m_memoImages.value(type, m_memoImages.value(0));
}

TreeNode* CTreePaneBase::NodeAtScreen(QPoint screenPos) const
{
    return m_tree->NodeAt(m_tree->viewport()->mapFromGlobal(screenPos));
}

// ---- Renaming -----------------------------------------------------------------

bool CTreePaneBase::MayRename(const TreeNode* node)
{
    ListNotifyInfo info;
    info.itemId = node->Id();
    info.topic = node->kind;
    info.mask = ListNotifyMask::Name;
    return QueryOwner(info) && info.mayRename;
}

// Opens an editor over the node's name. A null typed shows the present name, while any other text,
// even an empty one, is offered as it is. Roots cannot be renamed here. False if the owner does
// not answer, the row is not visible or the editor cannot be made.
bool CTreePaneBase::OpenRenameEditor(TreeNode* node, const QString& typed)
{
    if (!node || node == m_firstRoot || node == m_secondRoot || node == m_model.Top())
        return false;
    // An editor still open keeps what was typed in it.
    if (m_editor)
        m_editor->Finish(true);
    ListNotifyInfo info;
    info.itemId = node->Id();
    info.topic = node->kind;
    info.mask = ListNotifyMask::Name;
    if (!QueryOwner(info))
        return false;
    // The row must be laid out first, or NodeTextRect would be empty.
    ExpandNode(node->parent);
    m_tree->scrollTo(m_model.IndexOf(node));
    const QRect text = NodeTextRect(node);
    if (text.isEmpty())
        return false;
    // Two pixels further left than the name and one taller at top and bottom, and on the right up
    // to the viewport's edge, so a longer name has room.
    const QRect rect(QPoint(text.left() - 2, text.top() - 1), QPoint(m_tree->viewport()->width() - 1, text.bottom() + 1));
    auto* editor = new CREdit4List;
    if (!editor->Create(m_tree->viewport(), this, rect, typed.isNull() ? info.name : typed, kNameLimit, 0)) {
        delete editor;
        return false;
    }
    m_editor = editor;
    m_edited = {node->kind, node->Id()};
    connect(editor, &CREdit4List::finished, this, &CTreePaneBase::RenameFinished);
    return true;
}

// Sends the edited name to the owner. The place is copied and cleared first, so a cancelled edit
// leaves no trace and a new editor can note its own.
void CTreePaneBase::RenameFinished(bool accepted)
{
    auto* editor = qobject_cast<CREdit4List*>(sender());
    const auto [kind, id] = m_edited;
    m_edited = {0, 0};
    if (!accepted || !editor)
        return;
    ListNotifyInfo info;
    info.itemId = id;
    info.topic = kind;
    info.mask = ListNotifyMask::Name;
    info.name = editor->GetText();
    NotifyOwner(info);
    if (TreeNode* node = Mapped(kind, id))
        m_model.NodeChanged(node);
    // A name the project refused is offered again as typed, once this
    // editor is gone.
    if (info.refused)
        QMetaObject::invokeMethod(
            this,
            [this, topic = kind, item = id, typed = info.name] {
                // Looked up again, since the node may have gone before the queued call runs.
                if (TreeNode* node = Mapped(topic, item))
                    OpenRenameEditor(node, typed);
            },
            Qt::QueuedConnection);
}

// ---- Clicks, menus, tips ---------------------------------------------------------

void CTreePaneBase::SendContextRecord(int code, qint32 kind, qint32 id, QPoint screenPos, int keys)
{
    IdListNotifyInfo info{RequestCode(code)};
    info.itemId = id;
    info.kind = kind;
    info.point = screenPos;
    info.modifierKeys = keys;
    SendToOwner(info);
}

// The node is selected before the record is sent, so the owner finds the selection already in
// place when it reacts. The memo column makes no difference for a plain click.
void CTreePaneBase::ItemClicked(TreeNode* node, bool, QPoint screenPos, int keys)
{
    m_tip.Hide();
    SelectNode(node);
    SendContextRecord(int(RequestCode::FollowItem), node->kind, node->Id(), screenPos, keys);
}

// Serves both right clicks and double clicks. In the memo column the record names the memo instead
// of the node; without a memo the row is selected and nothing is sent.
void CTreePaneBase::ItemRightClicked(TreeNode* node, bool memoColumn, QPoint screenPos, int keys, bool open)
{
    m_tip.Hide();
    SelectNode(node);
    const int code = int(open ? RequestCode::OpenItem : RequestCode::ContextMenu);
    if (memoColumn) {
        ListNotifyInfo info;
        info.itemId = node->Id();
        info.topic = node->kind;
        info.mask = ListNotifyMask::Memo;
        if (QueryOwner(info) && info.memoId > 0)
            SendContextRecord(code, ObjectKind::Memos, info.memoId, screenPos, keys);
        return;
    }
    SendContextRecord(code, node->kind, node->Id(), screenPos, keys);
}

// Opens the menu without a mouse position, just below the left end of the name. The row is
// scrolled into view first, so that the place is on the screen.
void CTreePaneBase::ShowContextMenuForSelection()
{
    TreeNode* node = SelectedNode();
    if (!node)
        return;
    m_tree->scrollTo(m_model.IndexOf(node));
    const QRect text = NodeTextRect(node);
    const QPoint below = m_tree->viewport()->mapToGlobal(QPoint(text.left(), text.bottom() + 1));
    SendContextRecord(int(RequestCode::ContextMenu), node->kind, node->Id(), below, 0);
}

// Runs on each mouse move over the tree. In the memo column it builds a tip from the memo's title,
// author, date and text; elsewhere ObjectTip supplies one. An empty heading means no tip.
void CTreePaneBase::ItemHovered(TreeNode* node, bool memoColumn, const QRect& rowScreenRect)
{
    if (!node) {
        m_tip.Hide();
        return;
    }
    QRect item = rowScreenRect;
    QString heading;
    QByteArray rtf;
    QSize size;
    if (memoColumn && HasMemoTip(node->kind)) {
        ListNotifyInfo info;
        info.itemId = node->Id();
        info.topic = node->kind;
        info.mask = ListNotifyMask::Memo;
        if (QueryOwner(info) && info.memoId > 0) {
            RecordNotifyInfo memo;
            memo.key = info.memoId;
            memo.topic = ObjectKind::Memos;
            memo.readBlobs = true;
            if (SendToOwner(memo) && memo.found) {
                FieldValue value;
                // One FieldValue serves all fields, so each text is taken out before the next read
                // overwrites it.
                const auto text = [&memo, &value](qint32 field) {
                    return memo.row.GetFieldValue(field, value) ? value.GetText() : QString();
                };
                const QString title = text(MemoField::Title);
                const QString author = text(kMemoAuthorField);
                const QString date = memo.row.GetFieldValue(kMemoDateField, value) ? FormatDateText(value.GetDate()) : QString();
                heading = QStringLiteral("%1 (%2, %3)").arg(title, author, date);
                if (memo.row.GetFieldValue(MemoField::Text, value) && value.GetBlob())
                    rtf = *value.GetBlob();
                size = kMemoTipSize;
                // The tip belongs to the memo cell and not to the row, so moving from there to the
                // name counts as a new item.
                const int left = m_tree->header()->sectionViewportPosition(CIdTreeModel::MemoColumn);
                item = QRect(m_tree->viewport()->mapToGlobal(QPoint(left, 0)).x(), rowScreenRect.top(),
                             m_tree->header()->sectionSize(CIdTreeModel::MemoColumn), rowScreenRect.height());
            }
        }
    }
    // A memo column without a memo shows no tip, not even the node's own.
    if (heading.isEmpty() && !memoColumn)
        heading = ObjectTip(node, size);
    if (heading.isEmpty()) {
        m_tip.Hide();
        return;
    }
    // While the mouse stays on the same item the tip is left as it is; showing it again with every
    // move would make it flicker.
    if (CRTFTipCtrl::ActiveTip() == &m_tip) {
        if (m_tip.ItemRect() == item)
            return;
        m_tip.Hide();
    }
    m_tip.SetTipSize(size);
    m_tip.Show(item, heading, rtf);
}

// ---- Context search ---------------------------------------------------------------

bool CTreePaneBase::OnContextSearch(ContextSearchRequest& search)
{
    switch (search.code) {
    case ContextSearchCode::Search: {
        m_searchHits.clear();
        m_currentHit = -1;
        const QString wanted = LowerUnits(search.text);
        if (!wanted.isEmpty()) {
            for (TreeNode* root : {m_firstRoot, m_secondRoot}) {
                if (!root)
                    continue;
                CIdTreeModel::Walk(root, [&](TreeNode* node) {
                    ListNotifyInfo info;
                    info.itemId = node->Id();
                    info.topic = node->kind;
                    info.mask = ListNotifyMask::Name;
                    if (QueryOwner(info) && LowerUnits(info.name).contains(wanted))
                        m_searchHits.append({node->kind, node->Id()});
                });
            }
        }
        if (!m_searchHits.isEmpty())
            m_currentHit = 0;
        break;
    }
    case ContextSearchCode::Next:
        if (m_currentHit + 1 < m_searchHits.size())
            ++m_currentHit;
        break;
    case ContextSearchCode::Previous:
        if (m_currentHit > 0)
            --m_currentHit;
        break;
    case ContextSearchCode::Reset:
        m_searchHits.clear();
        m_currentHit = -1;
        search.count = 0;
        search.current = 0;
        return true;
    default:
        return false;
    }
    TreeNode* hit = m_currentHit >= 0 ? Mapped(m_searchHits[m_currentHit].first, m_searchHits[m_currentHit].second)
                                      : nullptr;
    if (hit)
        SelectNode(hit);
    else
        m_tree->selectionModel()->clearSelection();
    search.count = qint32(m_searchHits.size());
    // Counted from 1 for display: index 2 of 5 hits is reported as 3 of 5, and no hits as 0 of 0.
    search.current = m_currentHit + 1;
    return true;
}

// ---- Pane interface ------------------------------------------------------------------

void CTreePaneBase::OnObjectChanged(qint32 topic, qint32 id)
{
    RefreshNode(FindNode(topic, id));
}

// Roots are not selected this way, since Mapped does not know them; an object not in the tree
// leaves the selection as it is.
void CTreePaneBase::SelectObject(qint32 topic, qint32 id, qint32)
{
    if (id == 0)
        return;
    SelectNode(Mapped(topic, id));
}

// Selects the node first, so the row being dragged is the one highlighted. If a runner is set, it
// gets the payload in place of a system drag.
void CTreePaneBase::StartDrag(TreeNode* node)
{
    if (!node || !IsDragSource(node))
        return;
    SelectNode(node);
    const CDragObject payload(node->kind, node->Id());
    const QString identity = GetOwner() ? GetOwner()->ProjectIdentity() : QString();
    if (m_dragRunner)
        m_dragRunner(payload, identity);
    else
        payload.DoDragDrop(m_tree, identity, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

Qt::DropAction CTreePaneBase::OnDragOver(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    TreeNode* target = NodeAtScreen(screenPos);
    // Inside a drag event the view has stored that event's keys; otherwise the keyboard's present
    // state is taken.
    const int keys = m_tree->eventKeys >= 0 ? m_tree->eventKeys : ModifierKeysOf(QGuiApplication::keyboardModifiers());
    const Qt::DropAction effect =
        target ? DropEffect(draggedKind, draggedId, target, keys, screenPos) : Qt::IgnoreAction;
    TreeNode* highlight = effect == Qt::IgnoreAction ? nullptr : target;
    // Drag moves come in quick succession, so the tree is repainted only when another row becomes
    // the target.
    if (highlight != m_dropHighlight) {
        m_dropHighlight = highlight;
        m_tree->viewport()->update();
    }
    return effect;
}

void CTreePaneBase::OnDragLeave()
{
    m_dropHighlight = nullptr;
    m_tree->viewport()->update();
}

// A drop beside all rows is refused without asking. The changes ApplyDrop makes are painted
// together, and the highlight is cleared whether or not the drop was taken. The target is not used
// after ApplyDrop, which may have moved or removed it.
bool CTreePaneBase::OnDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    TreeNode* target = NodeAtScreen(screenPos);
    const int keys = m_tree->eventKeys >= 0 ? m_tree->eventKeys : ModifierKeysOf(QGuiApplication::keyboardModifiers());
    bool taken = false;
    if (target) {
        BeginBulk();
        taken = ApplyDrop(draggedKind, draggedId, target, keys, screenPos);
        EndBulk();
    }
    OnDragLeave();
    return taken;
}

// Scrolls by one row for each call: 255 brings in the row above the first one shown, 511 the row
// below the last. Other codes do nothing, and neither does a tree already at its end.
void CTreePaneBase::DragScroll(qint32 scrollCode)
{
    const QRect area = m_tree->viewport()->rect();
    if (scrollCode == 255) {
        const QModelIndex above = m_tree->indexAbove(m_tree->indexAt(area.topLeft()));
        if (above.isValid())
            m_tree->scrollTo(above);
    } else if (scrollCode == 511) {
        const QModelIndex last = m_tree->indexAt(QPoint(0, area.bottom()));
        const QModelIndex below = last.isValid() ? m_tree->indexBelow(last) : QModelIndex();
        if (below.isValid())
            m_tree->scrollTo(below);
    }
}
