/*
 * Keeps a tree with two fixed roots: documents, grouped or not, under the first, and sets with
 * their members under the second. Broadcasts name objects by (topic, id) and become node changes
 * through the base's placing, removing and renumbering calls. Drops go through Classify(), which
 * DropEffect() consults for the cursor and ApplyDrop() once more on release. Two rules run through
 * the code: documents of no group stand before the groups under the first root, and they carry
 * their id negated as item data.
 */
#include "panes/treepanewindow.h"

#include "document/listnotifyinfo.h"
#include "foundation/ids.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/treetexts.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/storeids.h"
#include "ui/headerctrl.h"

namespace {

// Fixed, not measured from the text: it has to hold the five lines ObjectTip() builds, so a
// further line there needs a larger height here.
constexpr QSize kDocumentTipSize{200, 70};

}  // namespace

TreePaneWindow::TreePaneWindow(QWidget* parent) : CTreePaneBase(new CHeaderCtrlH, parent)
{
    setObjectName(QStringLiteral("DocumentTree"));
    // Built here and not in the base constructor, because the root kinds come from virtual
    // functions that this class overrides and that cannot be reached while the base part is still
    // being constructed.
    BuildRoots();
}

// Turns the filter command into a signal carrying the documents topic, so that the frame knows
// which tree's objects to filter; other commands take the base's way to the owner.
void TreePaneWindow::OnCaptionCommand(int commandId)
{
    if (commandId == EditDocumentFilter)
        emit ColourFilterRequested(ObjectKind::Documents);
    else
        CTreePaneBase::OnCaptionCommand(commandId);
}

qint32 TreePaneWindow::FirstRootKind() const
{
    return ObjectKind::DocumentsRoot;
}

qint32 TreePaneWindow::SecondRootKind() const
{
    return ObjectKind::DocumentSetsRoot;
}

// The same for each kind. The name is not asked for here because a row's text is asked again
// whenever it is drawn.
quint32 TreePaneWindow::QueryMask(qint32) const
{
    return ListNotifyMask::Image | ListNotifyMask::State | ListNotifyMask::Count;
}

bool TreePaneWindow::HasCheckBox(qint32 kind) const
{
    return kind == ObjectKind::Documents || kind == ObjectKind::DocumentSetMembers;
}

// Takes null as "no node" and refuses it; the roots stay where they are.
bool TreePaneWindow::IsDragSource(const TreeNode* node) const
{
    return node && node != FirstRoot() && node != SecondRoot();
}

bool TreePaneWindow::IsShown(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::DocumentsRoot:
    case ObjectKind::DocumentSetsRoot:
        return true;
    case ObjectKind::DocumentGroups:
        // Group 0 stands for "no group", which the first root represents, so it counts as shown
        // without a mapping.
        return id == 0 || Mapped(topic, id);
    case ObjectKind::Documents:
        // Id -1 means the selected node, as in BeginEditLabel(), and is accepted here without
        // checking that anything is selected.
        return id == -1 || Mapped(topic, id);
    case ObjectKind::DocumentSets:
    case ObjectKind::DocumentSetMembers:
        return Mapped(topic, id) != nullptr;
    default:
        return false;
    }
}

// Because of the order under the first root this is also the row of the first group. With rows D1,
// D2, G1, G2 it gives 2: the place for a new last ungrouped document and for a new first group.
// Documents inside groups are not counted.
int TreePaneWindow::UngroupedCount() const
{
    int count = 0;
    for (const auto& child : FirstRoot()->children)
        if (child->kind == ObjectKind::Documents)
            ++count;
    return count;
}

// Finds the parent and the row for one new object, then lets PlaceObject() build the node or move
// the one already mapped. False means that the parent topic does not fit, the parent is not in the
// tree, or the node could not be placed.
bool TreePaneWindow::OnObjectAdded(qint32 topic, qint32 id, qint32 after, qint32 parentTopic, qint32 parentId,
                                   bool select)
{
    TreeNode* parent = nullptr;
    int position = 0;
    switch (topic) {
    case ObjectKind::DocumentGroups:
        if (parentTopic != ObjectKind::DocumentsRoot)
            return false;
        parent = FirstRoot();
        // Groups stand behind the documents of no group.
        position = after > 0 ? PositionAfter(parent, topic, after) : 0;
        // A negative `after` appends; otherwise the row is raised to the first one behind the
        // ungrouped documents. With three of these, `after` 0 gives row 0, raised to 3, while a
        // predecessor group in row 4 gives 5, which stays.
        position = after < 0 ? int(parent->children.size()) : std::max(position, UngroupedCount());
        break;
    case ObjectKind::DocumentSets:
        if (parentTopic != ObjectKind::DocumentSetsRoot)
            return false;
        parent = SecondRoot();
        position = PositionAfter(parent, topic, after);
        break;
    case ObjectKind::Documents:
        if (parentTopic != ObjectKind::DocumentGroups)
            return false;
        parent = parentId == 0 ? FirstRoot() : Mapped(ObjectKind::DocumentGroups, parentId);
        if (!parent)
            return false;
        position = PositionAfter(parent, topic, after);
        // Under the first root "last" means last before the groups, not last child. With two
        // ungrouped documents and three groups, `after` -1 would give row 5; the limit makes it 2.
        // Inside a group the position needs no limit.
        if (parent == FirstRoot())
            position = std::min(after < 0 ? UngroupedCount() : position, UngroupedCount());
        break;
    case ObjectKind::DocumentSetMembers:
        parent = parentTopic == ObjectKind::DocumentSets ? Mapped(ObjectKind::DocumentSets, parentId) : nullptr;
        if (!parent)
            return false;
        position = PositionAfter(parent, topic, after);
        break;
    // A topic this tree does not hold counts as handled, unlike a known topic whose parent is
    // wrong or absent.
    default:
        return true;
    }
    // The sign of the item data tells an ungrouped document from a grouped one. MoveDocument() has
    // to keep it in step when the document changes its parent.
    const qint32 data = topic == ObjectKind::Documents && parent == FirstRoot() ? -id : id;
    if (!PlaceObject(parent, position, topic, data, select))
        return false;
    // Left out during a bulk addition, where OnObjectsAdded() may call this once per id and a new
    // numbering each time would be wasted.
    if ((topic == ObjectKind::DocumentGroups || topic == ObjectKind::DocumentSets) && !Bulk())
        Renumber();
    return true;
}

bool TreePaneWindow::OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32 parentTopic, qint32 parentId)
{
    if (ids.isEmpty())
        return true;
    // Must be paired with EndBulk() on each way out below; the empty list has already returned
    // before it.
    BeginBulk();
    TreeNode* parent = nullptr;
    if (topic == ObjectKind::Documents && parentTopic == ObjectKind::DocumentGroups)
        parent = parentId == 0 ? FirstRoot() : Mapped(ObjectKind::DocumentGroups, parentId);
    else if (topic == ObjectKind::DocumentGroups && parentTopic == ObjectKind::DocumentsRoot)
        parent = FirstRoot();
    else if (topic == ObjectKind::DocumentSets && parentTopic == ObjectKind::DocumentSetsRoot)
        parent = SecondRoot();
    else if (topic == ObjectKind::DocumentSetMembers && parentTopic == ObjectKind::DocumentSets)
        parent = Mapped(ObjectKind::DocumentSets, parentId);
    // Without a parent for the whole list the ids go one by one through OnObjectAdded(), each to
    // be appended and none selected. Their results are not passed on: the caller gets true.
    if (!parent) {
        for (const quint32 id : ids)
            OnObjectAdded(topic, qint32(id), -1, parentTopic, parentId, false);
        EndBulk();
        return true;
    }
    // Also decides the position: negated documents go in at the row of the first group, anything
    // else at the end (-1).
    const bool negate = topic == ObjectKind::Documents && parent == FirstRoot();
    // The documents of no group stay before the first group.
    PlaceObjects(parent, negate ? UngroupedCount() : -1, topic, ids, negate);
    EndBulk();
    return true;
}

bool TreePaneWindow::BeginEditLabel(qint32 topic, qint32 id)
{
    // Document id -1 means whatever node is selected, which may also be a group or a set.
    TreeNode* node = topic == ObjectKind::Documents && id == -1 ? SelectedNode() : FindNode(topic, id);
    // The roots need their own check, since FindNode() answers a root kind with any id and the
    // selection may be a root too.
    if (!node || node == FirstRoot() || node == SecondRoot())
        return false;
    return OpenRenameEditor(node);
}

// Removes just the node of exactly this kind and id. Deleting a group or set takes its children's
// nodes along, while deleting a document leaves member nodes in the sets alone; these go by their
// own topic.
void TreePaneWindow::OnObjectDeleted(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
    case ObjectKind::Documents:
    case ObjectKind::DocumentSetMembers:
        RemoveNode(Mapped(topic, id));
        break;
    default:
        break;
    }
}

void TreePaneWindow::SortChildren(qint32 topic, qint32 id, qint32 flag)
{
    TreeNode* parent = nullptr;
    switch (topic) {
    case ObjectKind::DocumentsRoot: parent = FirstRoot(); break;
    case ObjectKind::DocumentSetsRoot: parent = SecondRoot(); break;
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets: parent = Mapped(topic, id); break;
    default: return;
    }
    if (!parent)
        return;
    // The filter puts documents before groups under the first root, so the order UngroupedCount()
    // relies on survives the sort. Within a group it accepts each document and within a set no
    // member, so there the names alone decide. A `flag` other than 0 sorts ascending.
    SortNode(parent, flag != 0, [](const TreeNode* node) { return node->kind == ObjectKind::Documents; });
    Renumber();
}

// Walks the first root only, so set members do not appear a second time. Id() is used and not the
// item data, whose sign depends on the parent.
QList<qint32> TreePaneWindow::GetDocumentsInTreeOrder() const
{
    QList<qint32> ids;
    CIdTreeModel::Walk(FirstRoot(), [&ids](TreeNode* node) {
        if (node->kind == ObjectKind::Documents)
            ids.append(node->Id());
    });
    return ids;
}

// Empty for a group that is not mapped. Group 0 is not translated to the first root here, so this
// does not answer the ungrouped documents.
QList<qint32> TreePaneWindow::GetGroupDocuments(qint32 group) const
{
    QList<qint32> ids;
    if (const TreeNode* node = Mapped(ObjectKind::DocumentGroups, group))
        for (const auto& child : node->children)
            ids.append(child->Id());
    return ids;
}

// Gives the ids of the member nodes in row order; empty when the set is not mapped.
QList<qint32> TreePaneWindow::GetSetDocuments(qint32 set) const
{
    QList<qint32> ids;
    if (const TreeNode* node = Mapped(ObjectKind::DocumentSets, set))
        for (const auto& child : node->children)
            ids.append(child->Id());
    return ids;
}

// ---- Drops --------------------------------------------------------------------

TreePaneWindow::DropPlan TreePaneWindow::Classify(qint32 draggedKind, qint32 draggedId, const TreeNode* target,
                                                  int keys) const
{
    // Changes nothing and decides from kinds, rows and the Ctrl key alone, so the same input gives
    // the same plan during the drag and at the drop. `target` must not be null.
    const bool ctrl = keys & ModifierKey::Ctrl;
    // Null when the dragged object has no node in this tree. Plans that move a node require it;
    // plans that ask the owner do not.
    const TreeNode* dragged = Mapped(draggedKind, draggedId);
    const auto ask = [](qint32 kind, qint32 id) { return DropPlan{DropAction::AskOwner, kind, id}; };
    const auto plan = [](DropAction action) { return DropPlan{action, 0, 0}; };
    switch (target->kind) {
    case ObjectKind::DocumentsRoot:
        if (draggedKind == ObjectKind::DocumentGroups && dragged) {
            // A group whose previous sibling is no group is already the first one. With rows D1,
            // G1, G2, dropping G1 on the root does nothing, while G2 moves before G1.
            const TreeNode* previous = dragged->PreviousSibling();
            return plan(previous && previous->kind == ObjectKind::DocumentGroups ? DropAction::GroupFirst
                                                                              : DropAction::None);
        }
        if (draggedKind == ObjectKind::Documents) {
            if (ctrl)
                return ask(ObjectKind::DocumentGroups, 0);
            // Already the first row under this target: nothing to move, so no drop is offered.
            return plan(dragged && (dragged->parent != target || dragged->Row() != 0) ? DropAction::DocumentFirst
                                                                                        : DropAction::None);
        }
        break;
    case ObjectKind::DocumentGroups:
        // Dropping on a group puts the dragged one behind it. With G1, G2, G3, dragging G3 onto G1
        // gives G1, G3, G2, while G2 onto G1 is refused because it already stands there.
        if (draggedKind == ObjectKind::DocumentGroups && dragged)
            return plan(dragged != target && target->NextSibling() != dragged ? DropAction::GroupBehind
                                                                              : DropAction::None);
        if (draggedKind == ObjectKind::Documents) {
            if (ctrl)
                return ask(ObjectKind::DocumentGroups, target->Id());
            return plan(dragged && (dragged->parent != target || dragged->Row() != 0) ? DropAction::DocumentIntoGroup
                                                                                        : DropAction::None);
        }
        break;
    case ObjectKind::DocumentSetsRoot:
        if (draggedKind == ObjectKind::DocumentSets && dragged)
            return plan(dragged->Row() > 0 ? DropAction::SetFirst : DropAction::None);
        if (draggedKind == ObjectKind::DocumentGroups)
            return ask(ObjectKind::DocumentSetsRoot, 0);
        break;
    case ObjectKind::DocumentSets:
        if (draggedKind == ObjectKind::DocumentSets && dragged)
            return plan(dragged != target && target->NextSibling() != dragged ? DropAction::SetBehind
                                                                              : DropAction::None);
        if (draggedKind == ObjectKind::DocumentSetMembers && dragged)
            return plan(dragged->parent != target || dragged->Row() != 0 ? DropAction::MemberFirst : DropAction::None);
        if (draggedKind == ObjectKind::Documents)
            return ask(ObjectKind::DocumentSets, target->Id());
        break;
    case ObjectKind::Documents:
        if (draggedKind == ObjectKind::Documents) {
            if (ctrl)
                return ask(ObjectKind::Documents, target->Id());
            // Works across parents: the document lands behind the target in the target's own
            // group, or among the ungrouped ones.
            return plan(dragged && dragged != target ? DropAction::DocumentBehind : DropAction::None);
        }
        break;
    case ObjectKind::DocumentSetMembers:
        if (draggedKind == ObjectKind::DocumentSetMembers)
            return plan(dragged && dragged != target ? DropAction::MemberBehind : DropAction::None);
        break;
    default:
        break;
    }
    return plan(DropAction::None);
}

// Moves within the tree are answered here without asking. For the rest the owner is queried with
// the first argument false, where ApplyDrop() passes true to have the drop carried out.
Qt::DropAction TreePaneWindow::DropEffect(qint32 draggedKind, qint32 draggedId, TreeNode* target, int keys,
                                          QPoint screenPos)
{
    const DropPlan plan = Classify(draggedKind, draggedId, target, keys);
    if (plan.action == DropAction::None)
        return Qt::IgnoreAction;
    if (plan.action != DropAction::AskOwner)
        return Qt::MoveAction;
    return RequestDrop(false, screenPos, keys, draggedKind, draggedId, plan.targetKind, plan.targetId);
}

bool TreePaneWindow::MoveDocument(TreeNode* document, TreeNode* parent, int position)
{
    if (!MoveAndTell(document, parent, position, ObjectKind::DocumentGroups, parent == FirstRoot() ? 0 : parent->Id()))
        return false;
    // Only after the move has held: a refused one is undone by MoveAndTell(), and the item data
    // must then keep its old sign. Moving document 7 from a group to the first root makes it -7.
    document->data = parent == FirstRoot() ? -document->Id() : document->Id();
    return true;
}

bool TreePaneWindow::MoveMember(TreeNode* member, TreeNode* set, int position)
{
    return MoveAndTell(member, set, position, ObjectKind::DocumentSets, set->Id());
}

bool TreePaneWindow::ApplyDrop(qint32 draggedKind, qint32 draggedId, TreeNode* target, int keys, QPoint screenPos)
{
    // Classified anew, since keys and target may have changed since the last drag-over. Each plan
    // that moves has required a mapped node, so `dragged` is not null in those cases.
    const DropPlan plan = Classify(draggedKind, draggedId, target, keys);
    TreeNode* dragged = Mapped(draggedKind, draggedId);
    // A move renumbers with it (MoveAndTell); what the owner carried out is
    // renumbered here.
    switch (plan.action) {
    case DropAction::None:
        return false;
    case DropAction::AskOwner: {
        const bool changed =
            RequestDrop(true, screenPos, keys, draggedKind, draggedId, plan.targetKind, plan.targetId) != Qt::IgnoreAction;
        if (changed)
            Renumber();
        return changed;
    }
    case DropAction::GroupFirst:
        // The parent topic and id are 0 because groups and sets stay under their root; only
        // documents and members tell a new parent.
        return MoveAndTell(dragged, FirstRoot(), UngroupedCount(), 0, 0);
    case DropAction::GroupBehind:
        return MoveAndTell(dragged, FirstRoot(), target->Row() + 1, 0, 0);
    case DropAction::DocumentFirst:
        return MoveDocument(dragged, FirstRoot(), 0);
    case DropAction::DocumentIntoGroup:
        return MoveDocument(dragged, target, 0);
    case DropAction::SetFirst:
        return MoveAndTell(dragged, SecondRoot(), 0, 0, 0);
    case DropAction::SetBehind:
        return MoveAndTell(dragged, SecondRoot(), target->Row() + 1, 0, 0);
    case DropAction::MemberFirst:
        return MoveMember(dragged, target, 0);
    case DropAction::DocumentBehind:
        // The target's parent is the first root or a group, which are the two parents
        // MoveDocument() can tell the owner.
        return MoveDocument(dragged, target->parent, target->Row() + 1);
    case DropAction::MemberBehind:
        return MoveMember(dragged, target->parent, target->Row() + 1);
    }
    return false;
}

// ---- Tips -----------------------------------------------------------------------

QString TreePaneWindow::ObjectTip(const TreeNode* node, QSize& size)
{
    // Set members and groups get no tip from here. On the empty answers `size` is left as it was.
    if (node->kind != ObjectKind::Documents)
        return {};
    RecordNotifyInfo record;
    record.key = node->Id();
    record.topic = ObjectKind::Documents;
    if (!SendToOwner(record) || !record.found)
        return {};
    FieldValue value;
    // Shares `value` with the reads below, so each result has to be taken out before the next
    // field is read. A field the record lacks counts as 0.
    const auto number = [&](qint32 field) { return record.row.GetFieldValue(field, value) ? value.GetInt() : 0; };
    const qint32 bytes = number(DocumentField::Size);
    const QString date =
        record.row.GetFieldValue(DocumentField::Date, value) ? FormatDateText(value.GetDate()) : QString();
    const QString author = record.row.GetFieldValue(DocumentField::Author, value) ? value.GetText() : QString();
    const qint32 codings = number(DocumentField::Codes);
    const qint32 memos = number(DocumentField::Memos);
    size = kDocumentTipSize;
    // The ten texts go in with one arg() call, so a "%2" inside an author's name is not replaced
    // in turn, as it would be with chained calls.
    return QStringLiteral("%1:\t\t%2\n%3:\t%4\n%5:\t\t%6\n%7:\t%8\n%9:\t%10")
        .arg(LoadString(TreeText::DocumentSize), QString::number(bytes), LoadString(TreeText::Created), date,
             LoadString(TreeText::Author), author, LoadString(TreeText::CodedSegments), QString::number(codings),
             LoadString(TreeText::Memos), QString::number(memos));
}

// ---- Export ---------------------------------------------------------------------

QList<CTreePaneBase::ExportRow> TreePaneWindow::ExportRows(bool withMemos)
{
    QList<ExportRow> rows;
    const auto add = [&](TreeNode* node) {
        KeepWaitWindowPainted();   // a tree of thousands takes a while
        ListNotifyInfo info;
        info.itemId = node->Id();
        info.topic = node->kind;
        info.mask = ListNotifyMask::Name | ListNotifyMask::Memo;
        QueryOwner(info);
        ExportRow row;
        const bool object = node->kind == ObjectKind::Documents || node->kind == ObjectKind::DocumentSetMembers;
        // Documents and members go to column 2 even when they stand directly under the first root,
        // so they line up with grouped ones; groups and sets go to 1, the roots to 0.
        row.column = node->Depth() == 0 ? 0 : object ? 2 : 1;
        row.text = info.name;
        row.heading = !object;
        if (withMemos && info.memoId > 0)
            row.memo = MemoPlainText(info.memoId);
        rows.append(row);
    };
    for (TreeNode* root : {FirstRoot(), SecondRoot()}) {
        // The root gets its own row first, as the heading above the nodes the walk then adds.
        add(root);
        CIdTreeModel::Walk(root, add);
    }
    return rows;
}

CTreePaneBase::ExportStyle TreePaneWindow::GetExportStyle() const
{
    // Filled by position: font, line prefix, bold headings, grey headings. Reordering the fields
    // of ExportStyle would silently swap the two flags here.
    return {QStringLiteral("Arial"), QStringLiteral("\t\t"), true, false};
}
