/*
 * Shows the dictionary's categories as a tree and exchanges everything about them with an owner
 * through requests: texts, pictures and open states are queried, while renames, moves and
 * expansions are sent back. m_items maps ids to items; the root has id 0 and is kept apart in
 * m_root. A drag carries ids, DropActionAt judges the place under the pointer and sets the marks
 * that drawRow and paintEvent show, and the drop then moves the item here and reports its new
 * parent. Expansion done by the code itself goes through SetExpandedQuietly, so it is not
 * reported.
 */
#include "dictionary/cattreectrl.h"

#include "dictionary/dictionaryids.h"
#include "dictionary/qntdicdlg.h"
#include "document/listnotifyinfo.h"
#include "document/requestowner.h"
#include "foundation/dragobject.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"
#include "ui/redit4list.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QIcon>
#include <QPainter>

namespace {

// Each item carries its id in this role of column 0, which lets IdOf() work without searching the
// map.
constexpr int kIdRole = Qt::UserRole;
constexpr int kItemHeight = 20;
/// The selection's colour while the tree has no focus.
const QColor kUnfocusedSelection(51, 102, 236);

// Only these three keys are passed on; others, such as Meta, are dropped.
int ModifierBits(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= ModifierKey::Shift;
    if (modifiers & Qt::ControlModifier)
        bits |= ModifierKey::Ctrl;
    if (modifiers & Qt::AltModifier)
        bits |= ModifierKey::Alt;
    return bits;
}

/// The category pictures by image number: 0 a label, 1 a label with a
/// mark. Drawn, so they need no resource file.
QIcon CategoryImage(int image)
{
    // Drawn once, at the first call, which must come after the application object exists because
    // pixmaps need it.
    static const QList<QIcon> images = [] {
        QList<QIcon> made;
        for (int i = 0; i < 2; ++i) {
            QPixmap picture(16, 16);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            QPolygonF label({{1.5, 4.5}, {10.5, 4.5}, {14.5, 8.0}, {10.5, 11.5}, {1.5, 11.5}});
            p.setPen(QColor(60, 60, 140));
            p.setBrush(i == 0 ? QColor(170, 170, 240) : QColor(240, 200, 120));
            p.drawPolygon(label);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(10.5, 8.0), 1.5, 1.5);
            if (i == 1) {
                p.setPen(QPen(QColor(160, 40, 40), 1.5));
                p.drawLine(QPointF(3.5, 8.0), QPointF(7.0, 8.0));
            }
            made.append(QIcon(picture));
        }
        return made;
    }();
    // A number outside the list falls back to picture 0.
    return images.value(image >= 0 && image < images.size() ? image : 0);
}

/// One pixel in two, on a grid fixed to the viewport, so that lines of
/// neighbouring rows continue each other's dots.
void DottedLine(QPainter* painter, int x0, int y0, int x1, int y1)
{
    // Draws where x + y is even: (3, 5) gets a dot, (3, 6) does not. Both ends are included, and a
    // reversed range draws nothing.
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (((x + y) & 1) == 0)
                painter->drawPoint(x, y);
}

/// True when the item lies inside the subtree of `ancestor` (itself
/// included).
bool IsInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    // Climbs from the item to the top, so the cost is the item's depth; a null item gives false.
    for (; item; item = item->parent())
        if (item == ancestor)
            return true;
    return false;
}

}  // namespace

// The root's text is already queried here, so the owner must be able to answer requests when the
// tree is made.
CCatTreeCtrl::CCatTreeCtrl(CQntDicDlg* window, RequestOwner* owner, QWidget* parent)
    : QTreeWidget(parent), m_window(window), m_owner(owner)
{
    setObjectName(QStringLiteral("categoryTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Qt's own indicator is off because the tree paints its own two drop marks.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFrameShape(QFrame::Box);
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, kUnfocusedSelection);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    setPalette(colours);
    m_root = new QTreeWidgetItem(this);
    m_root->setData(0, kIdRole, 0);
    m_root->setText(0, DisplayText(0));
    m_root->setSizeHint(0, QSize(0, kItemHeight));
    m_root->setIcon(0, CategoryImage(0));
    SetExpandedQuietly(m_root, true);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { SendExpandState(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { SendExpandState(item, false); });
}

CCatTreeCtrl::~CCatTreeCtrl()
{
    // DestroyActive() is static and is not told which editor is meant, so it is called only while
    // this tree has one open.
    if (m_editor)
        CREdit4List::DestroyActive();
}

// Null for an id that is not in the tree. Id 0 has to be handled here because the root is not in
// m_items.
QTreeWidgetItem* CCatTreeCtrl::ItemOf(qint32 id) const
{
    return id == 0 ? m_root : m_items.value(id);
}

// A null item gives 0, the same as the root, so callers that must tell them apart test the pointer
// too.
qint32 CCatTreeCtrl::IdOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kIdRole).toInt() : 0;
}

// 0 means either that nothing is selected or that the root is.
qint32 CCatTreeCtrl::SelectedId() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : IdOf(selected.first());
}

// Parents come before their children and the root's own id is left out: A with child B, followed
// by C, gives A, B, C.
QList<qint32> CCatTreeCtrl::PreorderIds() const
{
    QList<qint32> ids;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            ids.append(IdOf(item->child(i)));
            walk(item->child(i));
        }
    };
    // Categories outside the root (their parent was missing) follow it.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = topLevelItem(i);
        if (top != m_root)
            ids.append(IdOf(top));
        walk(top);
    }
    return ids;
}

// The owner writes the name into the same record during the call. The text is empty when there is
// no owner or the query was not handled.
QString CCatTreeCtrl::DisplayText(qint32 id) const
{
    if (!m_owner)
        return {};
    ListNotifyInfo info;
    info.topic = ObjectKind::DictionaryCategories;
    info.itemId = id;
    info.mask = ListNotifyMask::Name;
    info.query = true;
    SendRequest(m_owner, this, DictControl::Tree, info);
    return info.handled ? info.name : QString();
}

// A negative `after` appends, 0 puts the category first, and a positive one places it behind that
// sibling. Returns null, with the tree unchanged, for an id that is not positive or is already
// present.
QTreeWidgetItem* CCatTreeCtrl::InsertCategory(qint32 id, qint32 parent, qint32 after, bool expandParent)
{
    if (id <= 0 || m_items.contains(id))
        return nullptr;
    QTreeWidgetItem* parentItem = ItemOf(parent);
    auto* item = new QTreeWidgetItem;
    item->setData(0, kIdRole, id);
    item->setText(0, DisplayText(id));
    item->setSizeHint(0, QSize(0, kItemHeight));
    if (!parentItem) {
        // A category whose parent is not in the tree stands beside the root.
        addTopLevelItem(item);
    } else {
        int index = 0;
        if (after < 0) {
            index = parentItem->childCount();
        } else if (after > 0) {
            QTreeWidgetItem* sibling = m_items.value(after);
            // A sibling that is unknown or has another parent gives -1 and thus index 0, the first
            // place; one at index 2 gives 3.
            const int at = sibling && sibling->parent() == parentItem ? parentItem->indexOfChild(sibling) : -1;
            index = at + 1;
        }
        parentItem->insertChild(index, item);
        if (expandParent)
            SetExpandedQuietly(parentItem, true);
    }
    m_items.insert(id, item);
    // Has to follow the insertion, since setExpanded() does nothing for an item that is in no
    // tree.
    ApplyLook(item);
    return item;
}

void CCatTreeCtrl::RemoveCategory(qint32 id)
{
    QTreeWidgetItem* item = m_items.value(id);
    if (!item)
        return;
    // The marks may point into the subtree about to be deleted, so they go first.
    ClearDropMarks();
    // The subtree's ids go with it.
    const std::function<void(QTreeWidgetItem*)> unmap = [&](QTreeWidgetItem* node) {
        // The ids are read from the items, so the map is cleaned while they still exist.
        m_items.remove(IdOf(node));
        for (int i = 0; i < node->childCount(); ++i)
            unmap(node->child(i));
    };
    unmap(item);
    // Deleting the item also takes it out of the tree and deletes its children.
    delete item;
}

void CCatTreeCtrl::RefreshCategory(qint32 id)
{
    QTreeWidgetItem* item = ItemOf(id);
    if (!item)
        return;
    item->setText(0, DisplayText(id));
    // The root gets a new text only; its picture and open state were set by the constructor.
    if (id != 0)
        ApplyLook(item);
}

// Queries picture and state together; if the query is not handled the item keeps its present look.
void CCatTreeCtrl::ApplyLook(QTreeWidgetItem* item)
{
    if (!m_owner)
        return;
    ListNotifyInfo info;
    info.topic = ObjectKind::DictionaryCategories;
    info.itemId = IdOf(item);
    info.mask = ListNotifyMask::Image | ListNotifyMask::State;
    info.query = true;
    SendRequest(m_owner, this, DictControl::Tree, info);
    if (!info.handled)
        return;
    item->setIcon(0, CategoryImage(info.image));
    // A childless item keeps its state for when it gets children.
    SetExpandedQuietly(item, info.state & ObjectState::Expanded);
}

// setExpanded() emits its signal during the call, so the flag is up just when SendExpandState
// checks it.
void CCatTreeCtrl::SetExpandedQuietly(QTreeWidgetItem* item, bool expanded)
{
    if (!item || item->isExpanded() == expanded)
        return;
    // The earlier value is put back, not false, so that a call made within a quiet stretch does
    // not end it.
    const bool before = m_quietExpand;
    m_quietExpand = true;
    item->setExpanded(expanded);
    m_quietExpand = before;
}

// Tells the owner about an expansion the code did not make itself. The root and items no longer
// mapped are not reported.
void CCatTreeCtrl::SendExpandState(QTreeWidgetItem* item, bool expanded)
{
    const qint32 id = IdOf(item);
    if (m_quietExpand || !m_owner || id <= 0 || !m_items.contains(id))
        return;
    // The state is read first: only the expanded bit changes.
    const auto stateRequest = [id] {
        // Query and change each get a fresh record, so the query flag and the reply do not slip
        // into the change.
        ListNotifyInfo info;
        info.topic = ObjectKind::DictionaryCategories;
        info.itemId = id;
        info.mask = ListNotifyMask::State;
        return info;
    };
    ListNotifyInfo info = stateRequest();
    info.query = true;
    SendRequest(m_owner, this, DictControl::Tree, info);
    if (!info.handled)
        return;
    const qint32 state = expanded ? info.state | ObjectState::Expanded : info.state & ~ObjectState::Expanded;
    // The owner already has this state, so no change is sent.
    if (state == info.state)
        return;
    ListNotifyInfo change = stateRequest();
    change.state = state;
    SendRequest(m_owner, this, DictControl::Tree, change);
}

void CCatTreeCtrl::SelectCategory(qint32 id)
{
    QTreeWidgetItem* item = ItemOf(id);
    if (id == 0) {
        // Id 0 does not select the root: it clears the selection, unless the root is the current
        // item.
        if (currentItem() != m_root)
            clearSelection();
        return;
    }
    if (!item)
        return;
    // Slots connected to the tree's signals do not hear of a selection made by code.
    const QSignalBlocker quiet(this);
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    viewport()->update();
}

// Empties the tree but keeps m_root, which other methods use without a null test.
void CCatTreeCtrl::ResetCategories()
{
    ClearDropMarks();
    m_items.clear();
    qDeleteAll(m_root->takeChildren());
    // Runs backwards because taking an item out shifts the indexes of those behind it.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (topLevelItem(i) != m_root)
            delete takeTopLevelItem(i);
}

// A null `typed` starts with the current name, any other text is shown as given; FinishRename uses
// this to offer a refused name again.
bool CCatTreeCtrl::BeginRename(qint32 id, const QString& typed)
{
    QTreeWidgetItem* item = m_items.value(id);
    if (!item || !m_owner)
        return false;
    // There is one m_editor, so an editor still open is finished, as accepted, before another is
    // made.
    if (m_editor)
        m_editor->Finish(true);
    ListNotifyInfo ask;
    ask.topic = ObjectKind::DictionaryCategories;
    ask.itemId = id;
    ask.mask = ListNotifyMask::Name;
    ask.query = true;
    SendRequest(m_owner, this, DictControl::Tree, ask);
    if (!ask.handled || !ask.mayRename)
        return false;
    // Scrolls before measuring, because the item's rectangle depends on the scroll position.
    scrollToItem(item);
    const QRect row = visualItemRect(item);
    const int textLeft = row.left();
    // Starts two pixels left of the row and ends at the viewport's right edge: a row at 40 in a
    // viewport 300 wide gives x 38 and width 262.
    QRect area(textLeft - 2, row.top(), viewport()->width() - textLeft + 2, row.height());
    auto* editor = new CREdit4List;
    if (!editor->Create(viewport(), this, area, typed.isNull() ? ask.name : typed, int(FieldDescriptor::kNameUnits),
                        id)) {
        // Not yet stored in m_editor, so a failed editor can be deleted here without further
        // steps.
        delete editor;
        return false;
    }
    m_editor = editor;
    connect(editor, &CREdit4List::finished, this, &CCatTreeCtrl::FinishRename);
    return true;
}

CREdit4List* CCatTreeCtrl::ActiveEditor() const
{
    return m_editor;
}

// Called with the editor's finished signal. A cancelled edit and a name of blanks alone both end
// without a request, so the old name stays.
void CCatTreeCtrl::FinishRename(bool accepted)
{
    CREdit4List* editor = m_editor;
    if (!editor)
        return;
    const qint32 id = editor->CallerValue();
    const QString text = editor->GetText().trimmed();
    // Id and text are copied first and the pointer is cleared before the request, so nothing
    // called during the request finds a finished editor.
    m_editor = nullptr;
    if (!accepted || text.isEmpty() || !m_owner)
        return;
    ListNotifyInfo rename;
    rename.topic = ObjectKind::DictionaryCategories;
    rename.itemId = id;
    rename.mask = ListNotifyMask::Name;
    rename.name = text;
    SendRequest(m_owner, this, DictControl::Tree, rename);
    // A name the project refused is offered again as typed, once this
    // editor is gone.
    if (rename.refused)
        QMetaObject::invokeMethod(this, [this, id, text] { BeginRename(id, text); }, Qt::QueuedConnection);
}

// Reports the item with the screen position of its row's lower left corner. Without an item it
// sends id 0 and the viewport's upper left corner.
void CCatTreeCtrl::SendFollow(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers)
{
    if (!m_owner)
        return;
    IdListNotifyInfo info(RequestCode::FollowItem);
    info.kind = ObjectKind::DictionaryCategories;
    info.itemId = IdOf(item);
    const QRect row = item ? visualItemRect(item) : QRect();
    info.point = viewport()->mapToGlobal(item ? QPoint(row.left(), row.bottom()) : QPoint());
    info.modifierKeys = ModifierBits(modifiers);
    SendRequest(m_owner, this, DictControl::Tree, info);
}

void CCatTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the selection has already changed when the owner is told. A
    // left press on empty space clears it and is reported as well.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (!item)
        clearSelection();
    SendFollow(item, event->modifiers());
}

void CCatTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    // Only a key that moved the current item to another one is reported; keys that leave it in
    // place send nothing.
    if (currentItem() != before && currentItem())
        SendFollow(currentItem(), event->modifiers());
}

// The identity of the owner's project is handed to the reader, and any result other than Accepted
// counts as no payload.
bool CCatTreeCtrl::ReadPayload(const QMimeData* data, CDragObject& payload) const
{
    const QString identity = m_owner ? m_owner->ProjectIdentity() : QString();
    return CDragObject::ReadMimeData(data, identity, payload) == CDragObject::ReadResult::Accepted;
}

// Starts a drag for the current category; the root can't be dragged. The actions offered are fixed
// here, so Qt's argument goes unused.
void CCatTreeCtrl::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    QTreeWidgetItem* item = currentItem();
    const qint32 id = IdOf(item);
    if (!item || item == m_root || id <= 0)
        return;
    SendFollow(item, QGuiApplication::keyboardModifiers());
    CDragObject payload(ObjectKind::DictionaryCategories, id);
    payload.m_ids = {id};
    const QString identity = m_owner ? m_owner->ProjectIdentity() : QString();
    // A runner, when set, takes the place of the real drag and gets the same payload and identity.
    if (m_dragRunner)
        m_dragRunner(payload, identity);
    else
        payload.DoDragDrop(this, identity, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    ClearDropMarks();
}

// Judges a place and, when it is accepted, also sets the mark to show there, so every caller has
// to clear the marks. `target` receives the item under the point even if the drop is refused.
Qt::DropAction CCatTreeCtrl::DropActionAt(const QPoint& point, Qt::KeyboardModifiers modifiers, CDragObject* payload,
                                          QTreeWidgetItem** target)
{
    *target = itemAt(point);
    QTreeWidgetItem* item = *target;
    if (!item)
        return Qt::IgnoreAction;
    const qint32 id = IdOf(item);
    if (payload->m_kind == ObjectKind::DictionaryEntries) {
        // Entries go onto a category, never onto the root or into empty space, and the receiving
        // row is highlighted.
        if (payload->m_ids.isEmpty() || id <= 0)
            return Qt::IgnoreAction;
        m_highlight = item;
        m_insertMark = nullptr;
        return Qt::MoveAction;
    }
    if (payload->m_kind == ObjectKind::DictionaryCategories) {
        QTreeWidgetItem* dragged = m_items.value(payload->m_id);
        // A category can't be dropped on itself or on anything below it, which would make it its
        // own ancestor.
        if (!dragged || id == payload->m_id || IsInSubtree(item, dragged))
            return Qt::IgnoreAction;
        const bool shift = modifiers & Qt::ShiftModifier;
        // One mark at a time: the highlight means the category becomes a child of this row, the
        // line that it follows the row as a sibling. The root always takes it as a child.
        m_highlight = shift || item == m_root ? item : nullptr;
        m_insertMark = shift || item == m_root ? nullptr : item;
        return Qt::MoveAction;
    }
    return Qt::IgnoreAction;
}

void CCatTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    CDragObject payload;
    if (!ReadPayload(event->mimeData(), payload) ||
        (payload.m_kind != ObjectKind::DictionaryEntries && payload.m_kind != ObjectKind::DictionaryCategories)) {
        event->ignore();
        return;
    }
    // Entered: the move events say where a drop is taken.
    event->acceptProposedAction();
}

void CCatTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    CDragObject payload;
    QTreeWidgetItem* target = nullptr;
    // Cleared before the new place is judged, so a refused place shows no leftover mark.
    ClearDropMarks();
    const Qt::DropAction action = ReadPayload(event->mimeData(), payload)
                                      ? DropActionAt(event->position().toPoint(), event->modifiers(), &payload, &target)
                                      : Qt::IgnoreAction;
    viewport()->update();
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void CCatTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    ClearDropMarks();
    QTreeWidget::dragLeaveEvent(event);
}

void CCatTreeCtrl::dropEvent(QDropEvent* event)
{
    CDragObject payload;
    QTreeWidgetItem* target = nullptr;
    // Judged again from the drop's own position and keys instead of relying on the last move
    // event.
    const Qt::DropAction action = ReadPayload(event->mimeData(), payload)
                                      ? DropActionAt(event->position().toPoint(), event->modifiers(), &payload, &target)
                                      : Qt::IgnoreAction;
    ClearDropMarks();
    if (action == Qt::IgnoreAction || !target) {
        event->ignore();
        return;
    }
    // Entries are moved by the window; a category is moved here, with Shift read as DropActionAt
    // read it, so it lands where the mark showed.
    if (payload.m_kind == ObjectKind::DictionaryEntries)
        m_window->MoveEntries(payload.m_ids, IdOf(target));
    else
        MoveCategoryItem(payload.m_id, target, event->modifiers() & Qt::ShiftModifier);
    event->setDropAction(action);
    event->accept();
}

// insert() replaces an existing entry, so mapping a subtree that is already mapped changes
// nothing.
void CCatTreeCtrl::MapSubtree(QTreeWidgetItem* item)
{
    m_items.insert(IdOf(item), item);
    for (int i = 0; i < item->childCount(); ++i)
        MapSubtree(item->child(i));
}

// With Shift, or on the root, the item becomes the target's first child; otherwise it is placed
// right behind the target.
void CCatTreeCtrl::MoveCategoryItem(qint32 dragged, QTreeWidgetItem* target, bool shift)
{
    QTreeWidgetItem* item = m_items.value(dragged);
    // Tested before the item is taken out: a target inside its own subtree would leave the tree
    // together with it.
    if (!item || !target || IsInSubtree(target, item))
        return;
    // The item travels with its subtree; the ids stay mapped to it.
    QTreeWidgetItem* oldParent = item->parent();
    if (oldParent)
        oldParent->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
    QTreeWidgetItem* newParent = nullptr;
    if (shift || target == m_root) {
        newParent = target;
        target->insertChild(0, item);
    } else if (QTreeWidgetItem* parent = target->parent()) {
        newParent = parent;
        // The target's index is read after the item was removed, so it is right within one parent
        // too: in A, B, C, dropping A on B finds B at 0 and gives B, A, C.
        parent->insertChild(parent->indexOfChild(target) + 1, item);
    } else {
        insertTopLevelItem(indexOfTopLevelItem(target) + 1, item);
    }
    // Opened so that the moved item can be seen in its new place, without a report to the owner.
    if (newParent)
        SetExpandedQuietly(newParent, true);
    MapSubtree(item);
    SetExpandedQuietly(item, true);
    SelectCategory(dragged);
    if (!m_owner)
        return;
    ListNotifyInfo moved;
    moved.topic = ObjectKind::DictionaryCategories;
    moved.itemId = dragged;
    moved.mask = ListNotifyMask::Parent;
    moved.newParentTopic = ObjectKind::DictionaryCategories;
    // An item placed beside the root has no parent item; IdOf() then gives 0.
    moved.newParentId = IdOf(newParent);
    SendRequest(m_owner, this, DictControl::Tree, moved);
}

void CCatTreeCtrl::ClearDropMarks()
{
    // Leaves early when there is no mark, which saves a repaint on each drag move.
    if (!m_highlight && !m_insertMark)
        return;
    m_highlight = nullptr;
    m_insertMark = nullptr;
    viewport()->update();
}

// Paints the drop target like a selected row. The active colour is used because the tree may be
// without focus during a drag.
void CCatTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_highlight && itemFromIndex(index) == m_highlight) {
        QStyleOptionViewItem marked(option);
        marked.state |= QStyle::State_Selected;
        painter->fillRect(option.rect, palette().color(QPalette::Active, QPalette::Highlight));
        QTreeWidget::drawRow(painter, marked, index);
        return;
    }
    QTreeWidget::drawRow(painter, option, index);
}

// Draws the connecting lines and boxes itself and does not call the base class, so nothing else
// draws them.
void CCatTreeCtrl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (!item || rect.width() <= 0)
        return;
    const auto hasNext = [this](const QTreeWidgetItem* node) {
        const QTreeWidgetItem* parent = node->parent();
        return indexFromItem(node).row() < (parent ? parent->childCount() : topLevelItemCount()) - 1;
    };
    // A child always has its parent or a sibling above it; only the first top-level item has
    // nothing there.
    const auto hasPrevious = [this](const QTreeWidgetItem* node) {
        return node->parent() || indexFromItem(node).row() > 0;
    };
    const int step = indentation();
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int mid = rect.top() + rect.height() / 2;
    // The middle of the item's own column, the last one in rect: with a right edge of 39 and a
    // step of 20 this is 40 - 20 + 10 = 30.
    const int x = rect.right() + 1 - step + step / 2;
    painter->save();
    painter->setPen(palette().color(QPalette::Dark));
    // The item's own column: up to its sibling above, on to the one below,
    // and across to its picture.
    DottedLine(painter, x, hasPrevious(item) ? top : mid, x, hasNext(item) ? bottom : mid);
    DottedLine(painter, x, mid, rect.right(), mid);
    // Moves one column left for each ancestor. A line passes through only where that ancestor has
    // a later sibling for it to reach.
    int column = x - step;
    for (const QTreeWidgetItem* node = item->parent(); node; node = node->parent(), column -= step)
        if (hasNext(node))
            DottedLine(painter, column, top, column, bottom);
    if (item->childCount() > 0) {
        // The 9 by 9 box with its plus or minus.
        const QRect box(x - 4, mid - 4, 8, 8);
        // Filled first, so the dotted lines do not show through the box.
        painter->fillRect(box, palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(x - 2, mid, x + 2, mid);
        // The upright stroke turns the minus into a plus, for a closed item only.
        if (!item->isExpanded())
            painter->drawLine(x, mid - 2, x, mid + 2);
    }
    painter->restore();
}

void CCatTreeCtrl::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so that the mark lies on top of them.
    QTreeWidget::paintEvent(event);
    if (!m_insertMark)
        return;
    // The insertion mark: a line under the item the category would follow.
    QPainter painter(viewport());
    const QRect row = visualItemRect(m_insertMark);
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(row.left(), row.bottom(), viewport()->width(), row.bottom());
}
