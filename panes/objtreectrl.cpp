/*
 * Keeps the tree of codes and code sets, and beside it a flat list of the codes that can take the
 * tree's place in the pane. Notices about added, changed, deleted or reordered objects go to the
 * tree first and then to the list, which takes no part until SetUpList has filled it and set
 * m_listSetUp. Names, counts, fields and records come from the owner through notify structures
 * that it fills in. Drops on the tree are judged by Classify, for the hover effect as well as for
 * the drop itself, and end in a local move or a request to the owner; drops on the list go
 * straight to the owner.
 */
#include "panes/objtreectrl.h"

#include "document/listnotifyinfo.h"
#include "document/requestowner.h"
#include "foundation/dragobject.h"
#include "foundation/ids.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/objectlistctrl.h"
#include "panes/idtreemodel.h"
#include "panes/treetexts.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/storeids.h"
#include "ui/headerctrl.h"
#include "ui/richviewowner.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QSet>
#include <QTreeView>

namespace {

constexpr QSize kCodeTipSize{200, 45};
constexpr COLORREF kListHeaderColour = MakeColor(225, 255, 225);

}  // namespace

// The list is created with the pane but stays hidden and empty until list mode first needs it. It
// is a child widget, so Qt deletes it with the pane.
CObjTreeCtrl::CObjTreeCtrl(QWidget* parent) : CTreePaneBase(new CHeaderCtrlB, parent)
{
    setObjectName(QStringLiteral("CodeTree"));
    BuildRoots();
    // Made without an owner; SetUpList hands it the pane's before Init asks for rows.
    m_list = new ObjectListCtrl(nullptr, kListId, this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->hide();
    // Drops on the list's rows are the pane's, not the list's own.
    m_list->setAcceptDrops(true);
    // Qt delivers the drag events of a scrolling view to its viewport, so the accept flag and the
    // event filter must both sit there, not just on the list.
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
}

// Leaving has to happen in this destructor: once its body ends, virtual calls resolve to the base
// class and the members of this one are gone.
CObjTreeCtrl::~CObjTreeCtrl()
{
    // The list's requests must not reach the registry's panes half gone.
    LeaveRegistry();
}

// ---- List mode ------------------------------------------------------------------

void CObjTreeCtrl::resizeEvent(QResizeEvent* event)
{
    CTreePaneBase::resizeEvent(event);
    // The list covers the whole pane but for one pixel on each side, the header's area included,
    // which is why list mode hides the header along with the tree.
    m_list->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void CObjTreeCtrl::OnCaptionCommand(int commandId)
{
    switch (commandId) {
    case ToggleListMode: SwitchListMode(); break;
    case EditCodeFilter: emit ColourFilterRequested(ObjectKind::Codes); break;
    default: CTreePaneBase::OnCaptionCommand(commandId); break;
    }
}

// Flips between tree and list. The list is filled on the first switch and kept afterwards, since
// the notices go on adding and deleting its rows while the tree is shown.
void CObjTreeCtrl::SwitchListMode()
{
    // Done before the flag flips, so that the search ends while the pane is still in the mode it
    // was started in.
    ResetSearch();
    m_listMode = !m_listMode;
    if (m_listMode && !m_listSetUp)
        SetUpList(GetAllCodeIds());
    Header()->setVisible(!m_listMode);
    TreeView()->setVisible(!m_listMode);
    m_list->setVisible(m_listMode);
    // Focus given to the pane must reach the view that is visible; left on the hidden one, the
    // keyboard would stop working after a switch.
    setFocusProxy(m_listMode ? static_cast<QWidget*>(m_list) : TreeView());
}

// Runs again after ResetContent has cleared m_listSetUp, so it must work on a list that was filled
// before. The owner is set first, the field ids are asked for next because Init needs them, and
// the flag comes last, when the list can follow notices.
void CObjTreeCtrl::SetUpList(const QList<qint32>& codes)
{
    m_list->SetOwner(GetOwner());
    FieldIdsNotifyInfo fields;
    fields.topic = ObjectKind::Codes;
    SendToOwner(fields);
    m_list->Init(ObjectKind::Codes, 0, 0, fields.ids, codes);
    m_list->RestoreState(true);
    m_list->Setup(kListHeaderColour, true);
    m_listSetUp = true;
}

// Gives 0 when the point is below the last row or outside the rows; the drop methods take that as
// no target.
qint32 CObjTreeCtrl::ListCodeAt(QPoint screenPos) const
{
    const QModelIndex index = m_list->indexAt(m_list->viewport()->mapFromGlobal(screenPos));
    return index.isValid() ? m_list->KeyAt(index.row()) : 0;
}

// The flat list has no hierarchy to move codes or sets in, so it takes just the three kinds that
// Classify also leaves to the owner outright.
bool CObjTreeCtrl::ListTakes(qint32 draggedKind)
{
    return draggedKind == ObjectKind::Codings || draggedKind == TreeDragKind::BrowserSelection
           || draggedKind == TreeDragKind::PreviewSelection;
}

// Runs the drag events of the list's viewport through the pane's own drag methods. Returning true
// keeps them from the list, whose own handling would otherwise answer them a second time.
bool CObjTreeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport())
        return CTreePaneBase::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // The enter and move events derive from QDropEvent, so one cast serves all three cases.
        // The leave event does not, and has its own case.
        auto* drop = static_cast<QDropEvent*>(event);
        CDragObject payload;
        const QString identity = GetOwner() ? GetOwner()->ProjectIdentity() : QString();
        const bool read =
            CDragObject::ReadMimeData(drop->mimeData(), identity, payload) == CDragObject::ReadResult::Accepted;
        const QPoint screenPos = m_list->viewport()->mapToGlobal(drop->position().toPoint());
        if (event->type() == QEvent::DragEnter) {
            // Entering is accepted for every readable payload, even over a spot that takes
            // nothing, because Qt sends no move events to a widget that refused the enter event.
            // The moves then decide by position.
            read ? drop->accept() : drop->ignore();
        } else if (event->type() == QEvent::DragMove) {
            // The payload is looked at only when it could be read; otherwise its kind and id mean
            // nothing.
            const Qt::DropAction effect = read ? OnDragOver(payload.m_kind, payload.m_id, screenPos) : Qt::IgnoreAction;
            if (effect == Qt::IgnoreAction) {
                drop->ignore();
            } else {
                drop->setDropAction(effect);
                drop->accept();
            }
        } else if (read && OnDrop(payload.m_kind, payload.m_id, screenPos)) {
            drop->acceptProposedAction();
        } else {
            drop->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        OnDragLeave();
        return true;
    default:
        return CTreePaneBase::eventFilter(watched, event);
    }
}

Qt::DropAction CObjTreeCtrl::OnDragOver(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    if (!m_listMode)
        return CTreePaneBase::OnDragOver(draggedKind, draggedId, screenPos);
    const qint32 code = ListCodeAt(screenPos);
    if (!code || !ListTakes(draggedKind))
        return Qt::IgnoreAction;
    const int keys = ModifierKeysOf(QGuiApplication::keyboardModifiers());
    // The first argument false only asks what a drop would do here; OnDrop passes true to have it
    // carried out.
    return RequestDrop(false, screenPos, keys, draggedKind, draggedId, ObjectKind::Codes, code);
}

bool CObjTreeCtrl::OnDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    if (!m_listMode)
        return CTreePaneBase::OnDrop(draggedKind, draggedId, screenPos);
    // Row and modifier keys are read anew at the drop, not carried over from the last hover, as
    // both may have changed since.
    const qint32 code = ListCodeAt(screenPos);
    if (!code || !ListTakes(draggedKind))
        return false;
    const int keys = ModifierKeysOf(QGuiApplication::keyboardModifiers());
    RequestDrop(true, screenPos, keys, draggedKind, draggedId, ObjectKind::Codes, code);
    return true;
}

// Scrolling during a drag is the tree's, which is hidden in list mode.
void CObjTreeCtrl::DragScroll(qint32 scrollCode)
{
    if (!m_listMode)
        CTreePaneBase::DragScroll(scrollCode);
}

void CObjTreeCtrl::ResetContent()
{
    CTreePaneBase::ResetContent();
    m_list->Fill(0, 0, {});
    // With the flag cleared, notices leave the emptied list alone. It is filled again by the next
    // switch to list mode or, when list mode is on already, by the next bulk addition of codes.
    m_listSetUp = false;
}

// The base class handles the changed node itself. The codes above it are refreshed here, starting
// at its parent, because a collapsed one includes the changed code in its count.
void CObjTreeCtrl::OnObjectChanged(qint32 topic, qint32 id)
{
    CTreePaneBase::OnObjectChanged(topic, id);
    if (topic == ObjectKind::Codes)
        if (const TreeNode* node = FindNode(topic, id))
            RefreshSubtreeCounts(node->parent);
    if (m_listMode && m_listSetUp)
        m_list->UpdateRowById(topic, id);
}

void CObjTreeCtrl::OnObjectsReordered(qint32 topic, const QList<qint32>& ids)
{
    // The tree shows no position, but the list shows the stored one.
    if (topic != ObjectKind::Codes || !m_listMode || !m_listSetUp)
        return;
    for (const qint32 id : ids)
        m_list->UpdateRowById(topic, id);
}

void CObjTreeCtrl::SelectObject(qint32 topic, qint32 id, qint32 flag)
{
    CTreePaneBase::SelectObject(topic, id, flag);
    // The list follows the selection in tree mode too, once it is filled, so that a switch finds
    // the same code selected. An id of 0 names no row.
    if (id != 0 && topic == ObjectKind::Codes && m_listSetUp)
        m_list->SelectRow(id);
}

void CObjTreeCtrl::SetCheckColumnWidth(bool checkBoxes)
{
    // The cast holds because the constructor gives the base class a CHeaderCtrlB; another header
    // there would break it.
    static_cast<CHeaderCtrlB*>(Header())->SetCheckColumnWidth(checkBoxes);
    FitCountColumn();
}

qint32 CObjTreeCtrl::FirstRootKind() const
{
    return ObjectKind::CodeSystemRoot;
}

qint32 CObjTreeCtrl::SecondRootKind() const
{
    return ObjectKind::CodeSetsRoot;
}

// Codes ask for the count that takes in subcodes, which is what makes RefreshSubtreeCounts
// necessary. All other kinds ask for the plain count.
quint32 CObjTreeCtrl::QueryMask(qint32 kind) const
{
    if (kind == ObjectKind::Codes)
        return ListNotifyMask::Image | ListNotifyMask::State | ListNotifyMask::CountSubcodes;
    return ListNotifyMask::Image | ListNotifyMask::State | ListNotifyMask::Count;
}

bool CObjTreeCtrl::HasCheckBox(qint32 kind) const
{
    return kind == ObjectKind::Codes || kind == ObjectKind::CodeSetMembers;
}

bool CObjTreeCtrl::IsDragSource(const TreeNode* node) const
{
    return node && node != FirstRoot() && node != SecondRoot();
}

bool CObjTreeCtrl::HasMemoTip(qint32 kind) const
{
    return kind == ObjectKind::Codes || kind == ObjectKind::CodeSetMembers;
}

bool CObjTreeCtrl::IsShown(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::CodeSystemRoot:
    case ObjectKind::CodeSetsRoot:
        return true;
    case ObjectKind::Codes:
        // An id of -1 stands for the selected node, as in BeginEditLabel, and so counts as shown
        // without a lookup.
        return id == -1 || Mapped(topic, id);
    case ObjectKind::CodeSets:
    case ObjectKind::CodeSetMembers:
        return Mapped(topic, id) != nullptr;
    default:
        return false;
    }
}

// Falls back on the first root when the parent id is 0, negative or not in the tree, so a code
// with an unknown parent lands on the top level instead of getting lost.
TreeNode* CObjTreeCtrl::CodeParent(qint32 parentId) const
{
    TreeNode* parent = parentId > 0 ? Mapped(ObjectKind::Codes, parentId) : nullptr;
    return parent ? parent : FirstRoot();
}

// Finds the parent by topic, then places the node. False means that the object belongs here but
// found no parent or no place; topics the tree does not show answer true. A memo gets no node, but
// the code it belongs to is redrawn.
bool CObjTreeCtrl::OnObjectAdded(qint32 topic, qint32 id, qint32 after, qint32 parentTopic, qint32 parentId,
                                 bool select)
{
    TreeNode* parent = nullptr;
    switch (topic) {
    case ObjectKind::CodeSets:
        if (parentTopic != ObjectKind::CodeSetsRoot)
            return false;
        parent = SecondRoot();
        break;
    case ObjectKind::CodeSetMembers:
        parent = parentTopic == ObjectKind::CodeSets ? Mapped(ObjectKind::CodeSets, parentId) : nullptr;
        if (!parent)
            return false;
        break;
    case ObjectKind::Codes:
        parent = CodeParent(parentId);
        break;
    case ObjectKind::Memos:
        if (parentTopic == ObjectKind::Codes)
            if (TreeNode* code = Mapped(ObjectKind::Codes, parentId))
                Model().NodeChanged(code);
        return true;
    default:
        return true;
    }
    if (!PlaceObject(parent, PositionAfter(parent, topic, after), topic, id, select))
        return false;
    // A code added alone joins the list; those of a bulk addition come in one go.
    if (topic == ObjectKind::Codes && !Bulk() && m_listSetUp && !m_list->HasRow(id))
        m_list->AddRow(id);
    // Inside a bulk the numbering is left out, as it would otherwise run once for each object.
    // Codes are not renumbered here at all.
    if (topic != ObjectKind::Codes && !Bulk())
        Renumber();
    return true;
}

bool CObjTreeCtrl::OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32 parentTopic, qint32 parentId)
{
    if (ids.isEmpty())
        return true;
    // Everything up to EndBulk counts as one change, so both ways out below must call it.
    BeginBulk();
    TreeNode* parent = nullptr;
    if (topic == ObjectKind::Codes)
        parent = CodeParent(parentId);
    else if (topic == ObjectKind::CodeSets && parentTopic == ObjectKind::CodeSetsRoot)
        parent = SecondRoot();
    else if (topic == ObjectKind::CodeSetMembers && parentTopic == ObjectKind::CodeSets)
        parent = Mapped(ObjectKind::CodeSets, parentId);
    // Codes never get here, since CodeParent falls back on the root. This is for topics without a
    // common parent node, such as memos, and for sets or members whose parent is not in the tree;
    // OnObjectAdded sorts out each one.
    if (!parent) {
        for (const quint32 id : ids)
            OnObjectAdded(topic, qint32(id), -1, parentTopic, parentId, false);
        EndBulk();
        return true;
    }
    // The tree comes before the list: SetUpList reads its codes from the tree and must find the
    // new ones there.
    PlaceObjects(parent, -1, topic, ids, false);
    // The list of list mode is set up when it is first shown; until then
    // the tree alone follows the codes.
    if (topic == ObjectKind::Codes && m_listMode && !m_listSetUp)
        SetUpList(GetAllCodeIds());
    else if (topic == ObjectKind::Codes && m_listSetUp) {
        // Rows the list already has are left out, so a code announced twice is not listed twice.
        QList<qint32> codes;
        for (const quint32 id : ids)
            if (!m_list->HasRow(qint32(id)))
                codes.append(qint32(id));
        if (!codes.isEmpty())
            m_list->AddRows(codes);
    }
    EndBulk();
    return true;
}

bool CObjTreeCtrl::BeginEditLabel(qint32 topic, qint32 id)
{
    // For a code, -1 means whatever node is selected. That may be of any kind, even a root, hence
    // the checks that follow.
    TreeNode* node = topic == ObjectKind::Codes && id == -1 ? SelectedNode() : FindNode(topic, id);
    if (!node || node == FirstRoot() || node == SecondRoot() || !MayRename(node))
        return false;
    return OpenRenameEditor(node);
}

// Climbs from the given node to the last code below the root and refreshes the collapsed ones. An
// expanded code is skipped but does not end the climb, since one further up may still be
// collapsed. A null start does nothing.
void CObjTreeCtrl::RefreshSubtreeCounts(TreeNode* from)
{
    // A collapsed code shows the count of its whole subtree, which no notice
    // of a code below it names.
    for (TreeNode* up = from; up && up->kind == ObjectKind::Codes; up = up->parent)
        if (!up->expanded)
            RefreshNode(up);
}

// Gives 0 for other topics, unknown ids and codes on the top level. It must be asked before the
// node is removed, because afterwards the parent can no longer be found.
qint32 CObjTreeCtrl::ParentCodeOf(qint32 topic, qint32 id) const
{
    if (topic != ObjectKind::Codes)
        return 0;
    const TreeNode* node = FindNode(topic, id);
    return node && node->parent && node->parent->kind == ObjectKind::Codes ? node->parent->Id() : 0;
}

// The parent is kept as an id and looked up again after the removal, so no pointer into the tree
// is held across the change.
void CObjTreeCtrl::OnObjectDeleted(qint32 topic, qint32 id)
{
    const qint32 parent = ParentCodeOf(topic, id);
    if (topic == ObjectKind::Codes || topic == ObjectKind::CodeSets || topic == ObjectKind::CodeSetMembers)
        RemoveNode(Mapped(topic, id));
    if (parent)
        RefreshSubtreeCounts(FindNode(ObjectKind::Codes, parent));
    if (topic == ObjectKind::Codes && m_listSetUp)
        m_list->DeleteRowById(id);
}

void CObjTreeCtrl::OnObjectsDeleted(qint32 topic, const QList<qint32>& ids)
{
    if (topic != ObjectKind::Codes && topic != ObjectKind::CodeSets && topic != ObjectKind::CodeSetMembers)
        return;
    // A set, so that a parent losing several codes is refreshed once. Deleting code 5 with its
    // subcodes 6 and 7 collects 5 and the parent of 5; the lookup after the removal then no longer
    // finds 5, and the refresh does nothing for it.
    QSet<qint32> parents;
    for (const qint32 id : ids)
        if (const qint32 parent = ParentCodeOf(topic, id))
            parents.insert(parent);
    BeginBulk();
    for (const qint32 id : ids)
        RemoveNode(Mapped(topic, id));
    EndBulk();
    for (const qint32 parent : std::as_const(parents))
        RefreshSubtreeCounts(FindNode(ObjectKind::Codes, parent));
    if (topic == ObjectKind::Codes && m_listSetUp)
        m_list->DeleteRowsById(ids);
}

// A node without children is neither expanded nor reported to the owner.
void CObjTreeCtrl::ExpandObject(qint32 topic, qint32 id)
{
    TreeNode* node = FindNode(topic, id);
    if (!node || node->children.empty())
        return;
    ExpandNode(node);
    SendExpandState(node, true);
}

void CObjTreeCtrl::SortChildren(qint32 topic, qint32 id, qint32)
{
    TreeNode* parent = nullptr;
    switch (topic) {
    case ObjectKind::CodeSystemRoot: parent = FirstRoot(); break;
    case ObjectKind::CodeSetsRoot: parent = SecondRoot(); break;
    case ObjectKind::Codes:
    case ObjectKind::CodeSets: parent = Mapped(topic, id); break;
    default: return;
    }
    if (!parent)
        return;
    SortNode(parent, true);
    Renumber();
}

QList<TreeRow> CObjTreeCtrl::GetCodeRows() const
{
    QList<TreeRow> rows;
    CIdTreeModel::Walk(FirstRoot(), [&rows, this](TreeNode* node) {
        TreeRow row;
        row.id = node->Id();
        // Codes on the top level report 0 as their parent, not the id of the root node.
        row.parentId = node->parent == FirstRoot() ? 0 : node->parent->Id();
        row.level = node->Depth();
        row.expanded = TreeView()->isExpanded(Model().IndexOf(node));
        row.hasChildren = !node->children.empty();
        row.hasPrevious = node->PreviousSibling() != nullptr;
        row.hasNext = node->NextSibling() != nullptr;
        // Levels count from 1 below the root: the ancestor at level k + 1.
        for (const TreeNode* up = node->parent; up && up != FirstRoot(); up = up->parent) {
            // Entry level - 1 tells whether the ancestor at that level has a later sibling, so
            // that its line runs on past this row. For a code at level 3 the climb fills entries 1
            // and 0; its own sibling is in hasNext. Levels deeper than the array are dropped.
            const int level = up->Depth();
            if (level >= 1 && level <= int(row.lineFlags.size()))
                row.lineFlags[size_t(level - 1)] = up->NextSibling() ? 1 : 0;
        }
        rows.append(row);
    });
    return rows;
}

QList<qint32> CObjTreeCtrl::GetAllCodeIds() const
{
    QList<qint32> ids;
    CIdTreeModel::Walk(FirstRoot(), [&ids](TreeNode* node) { ids.append(node->Id()); });
    return ids;
}

// ---- Drops --------------------------------------------------------------------

CObjTreeCtrl::DropAction CObjTreeCtrl::Classify(qint32 draggedKind, qint32 draggedId, const TreeNode* target,
                                                int keys) const
{
    // DropEffect and ApplyDrop both ask here, so the cursor promises what the drop will do. The
    // order of the tests counts: codings and text selections go to the owner whatever the keys,
    // and Ctrl is tested before the drop of a node on itself, so that such a drop with Ctrl still
    // reaches the owner.
    const qint32 targetKind = target->kind;
    switch (draggedKind) {
    case ObjectKind::Codings:
    case TreeDragKind::BrowserSelection:
    case TreeDragKind::PreviewSelection:
        return DropAction::AskOwner;
    default:
        break;
    }
    if (keys & ModifierKey::Ctrl)
        return DropAction::AskOwnerThenRenumber;
    if (draggedKind == targetKind && draggedId == target->Id())
        return DropAction::None;
    switch (draggedKind) {
    case ObjectKind::Codes: {
        if (targetKind == ObjectKind::CodeSetsRoot || targetKind == ObjectKind::CodeSets)
            return DropAction::AskOwnerThenRenumber;
        if (targetKind != ObjectKind::CodeSystemRoot && targetKind != ObjectKind::Codes)
            return DropAction::None;
        // Null when the dragged code is not in this tree, which refuses the drop.
        const TreeNode* code = Mapped(ObjectKind::Codes, draggedId);
        // Never under itself or one of its own subcodes.
        return code && !code->Contains(target) ? DropAction::MoveCode : DropAction::None;
    }
    case ObjectKind::CodeSets: {
        const TreeNode* set = Mapped(ObjectKind::CodeSets, draggedId);
        if (!set)
            return DropAction::None;
        if (targetKind == ObjectKind::CodeSetsRoot)
            return set->Row() > 0 ? DropAction::SetFirst : DropAction::None;
        // A set already right behind the target would not move. With sets A, B, C, dropping C on B
        // does nothing, while dropping it on A gives A, C, B.
        if (targetKind == ObjectKind::CodeSets)
            return target->NextSibling() != set ? DropAction::SetBehind : DropAction::None;
        return DropAction::None;
    }
    case ObjectKind::CodeSetMembers: {
        const TreeNode* member = Mapped(ObjectKind::CodeSetMembers, draggedId);
        if (!member)
            return DropAction::None;
        // Refused only when the member is first in this very set already; a member of another set
        // moves over to the front of this one.
        if (targetKind == ObjectKind::CodeSets)
            return member->parent == target && member->Row() == 0 ? DropAction::None : DropAction::MemberFirst;
        if (targetKind == ObjectKind::CodeSetMembers)
            return target->NextSibling() != member ? DropAction::MemberBehind : DropAction::None;
        return DropAction::None;
    }
    default:
        return DropAction::None;
    }
}

Qt::DropAction CObjTreeCtrl::DropEffect(qint32 draggedKind, qint32 draggedId, TreeNode* target, int keys,
                                        QPoint screenPos)
{
    switch (Classify(draggedKind, draggedId, target, keys)) {
    case DropAction::None:
        return Qt::IgnoreAction;
    case DropAction::AskOwner:
    case DropAction::AskOwnerThenRenumber: {
        return RequestDrop(false, screenPos, keys, draggedKind, draggedId, target->kind, target->Id());
    }
    default:
        // The remaining actions are moves within the tree, which need no answer from the owner.
        return Qt::MoveAction;
    }
}

bool CObjTreeCtrl::ApplyDrop(qint32 draggedKind, qint32 draggedId, TreeNode* target, int keys, QPoint screenPos)
{
    // A move renumbers with it (MoveAndTell); what the owner carried out is
    // renumbered here.
    switch (Classify(draggedKind, draggedId, target, keys)) {
    case DropAction::None:
        return false;
    case DropAction::AskOwner:
        return RequestDrop(true, screenPos, keys, draggedKind, draggedId, target->kind, target->Id()) != Qt::IgnoreAction;
    case DropAction::AskOwnerThenRenumber: {
        const bool changed =
            RequestDrop(true, screenPos, keys, draggedKind, draggedId, target->kind, target->Id()) != Qt::IgnoreAction;
        if (changed)
            Renumber();
        return changed;
    }
    case DropAction::SetFirst:
        return MoveAndTell(Mapped(ObjectKind::CodeSets, draggedId), SecondRoot(), 0, 0, 0);
    case DropAction::SetBehind:
        // The row is counted while the dragged set is still in its old place. With sets A, B, C,
        // dropping A on C passes 3, not the 2 it will have after the move.
        return MoveAndTell(Mapped(ObjectKind::CodeSets, draggedId), SecondRoot(), target->Row() + 1, 0, 0);
    case DropAction::MemberFirst:
        return MoveAndTell(Mapped(ObjectKind::CodeSetMembers, draggedId), target, 0, ObjectKind::CodeSets,
                           target->Id());
    case DropAction::MemberBehind:
        return MoveAndTell(Mapped(ObjectKind::CodeSetMembers, draggedId), target->parent, target->Row() + 1,
                           ObjectKind::CodeSets, target->parent->Id());
    case DropAction::MoveCode: {
        TreeNode* code = Mapped(ObjectKind::Codes, draggedId);
        // With Shift the code goes right behind the target as its sibling, otherwise it becomes
        // the target's first subcode. On a target code in row 4 that is position 5 under the
        // target's parent, or position 0 under the target. The root has no siblings, so Shift
        // changes nothing there. Classify has refused targets inside the dragged code, so the
        // target's parent cannot lie inside it either.
        const bool besideTarget = (keys & ModifierKey::Shift) && target->kind == ObjectKind::Codes;
        TreeNode* parent = besideTarget ? target->parent : target;
        const int position = besideTarget ? target->Row() + 1 : 0;
        const qint32 parentTopic =
            parent == FirstRoot() ? qint32(ObjectKind::CodeSystemRoot) : qint32(ObjectKind::Codes);
        const qint32 parentId = parent == FirstRoot() ? 0 : parent->Id();
        // Read before the move, which gives the code a new parent.
        TreeNode* oldParent = code->parent;
        if (!MoveAndTell(code, parent, position, parentTopic, parentId))
            return false;
        // The move's notice counts the new parent's collapsed codes again;
        // those the code left (a code dragged in from elsewhere may lie
        // under collapsed ones) lost its codings.
        if (oldParent != parent)
            RefreshSubtreeCounts(oldParent);
        SelectNode(code);
        return true;
    }
    }
    return false;
}

// ---- Tips -----------------------------------------------------------------------

QString CObjTreeCtrl::ObjectTip(const TreeNode* node, QSize& size)
{
    // Only codes and set members have a tip; an empty text means none, and size is then left as it
    // was.
    if (node->kind != ObjectKind::Codes && node->kind != ObjectKind::CodeSetMembers)
        return {};
    qint32 code = node->Id();
    if (node->kind == ObjectKind::CodeSetMembers) {
        // A member shows its own code's data, not a code that happens to
        // carry the member's id.
        RecordNotifyInfo member;
        member.key = node->Id();
        member.topic = ObjectKind::CodeSetMembers;
        FieldValue value;
        // Without an answer, a record or the field that names the code there is no tip. A member
        // with id 7 that refers to code 3 goes on with 3.
        if (!SendToOwner(member) || !member.found || !member.row.GetFieldValue(SetMemberField::ObjectID, value))
            return {};
        code = value.GetInt();
    }
    RecordNotifyInfo record;
    record.key = code;
    record.topic = ObjectKind::Codes;
    if (!SendToOwner(record) || !record.found)
        return {};
    FieldValue value;
    // A field missing from the record leaves its place empty, or 0 for the count, but does not
    // suppress the tip.
    const QString date = record.row.GetFieldValue(CodeField::Date, value) ? FormatDateText(value.GetDate()) : QString();
    const QString author = record.row.GetFieldValue(CodeField::Author, value) ? value.GetText() : QString();
    const qint32 codings = record.row.GetFieldValue(CodeField::Codes, value) ? value.GetInt() : 0;
    size = kCodeTipSize;
    // The texts go in with a single call of arg, which replaces all places at once. With chained
    // calls, an author's name containing something like %5 would be taken for a place itself.
    return QStringLiteral("%1:\t%2\n%3:\t\t%4\n%5:\t%6")
        .arg(LoadString(TreeText::Created), date, LoadString(TreeText::Author), author,
             LoadString(TreeText::CodedSegments), QString::number(codings));
}

// ---- Export ---------------------------------------------------------------------

QList<CTreePaneBase::ExportRow> CObjTreeCtrl::ExportRows(bool withMemos)
{
    QList<ExportRow> rows;
    CIdTreeModel::Walk(FirstRoot(), [&](TreeNode* node) {
        KeepWaitWindowPainted();   // a tree of thousands takes a while
        ListNotifyInfo info;
        info.itemId = node->Id();
        info.topic = node->kind;
        // Asks for the plain count, not the one with subcodes that QueryMask uses for codes.
        info.mask = ListNotifyMask::Name | ListNotifyMask::Count | ListNotifyMask::Memo;
        QueryOwner(info);
        ExportRow row;
        // A code on the top level has depth 1 and so lands in column 0, which also makes it a
        // heading; one at depth 3 gets column and indent 2.
        row.column = row.indent = node->Depth() - 1;
        row.text = info.name;
        row.heading = row.column == 0;
        row.hasCount = true;
        row.count = info.count;
        // The memo's text is fetched only when wanted and when the code has one, as each is a
        // further request on a walk through the whole tree.
        if (withMemos && info.memoId > 0)
            row.memo = MemoPlainText(info.memoId);
        rows.append(row);
    });
    return rows;
}

CTreePaneBase::ExportStyle CObjTreeCtrl::GetExportStyle() const
{
    return {QStringLiteral("Verdana"), QString(), false, true};
}
