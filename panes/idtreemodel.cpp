/*
 * Holds a tree of owned nodes and presents it to Qt's views. Each model index carries the address
 * of its TreeNode, so a node keeps its identity while its row changes; NodeOf and IndexOf
 * translate between the two. The hidden m_top stands for Qt's invalid index. Structural changes
 * must go through Insert, Remove, Move, SortChildren or Clear, which announce them to the views;
 * editing a children vector directly would leave views with wrong rows. Positions are cached in
 * rowHint and verified by Row(), so changes need not renumber siblings.
 */
#include "panes/idtreemodel.h"

#include <algorithm>

int TreeNode::Row() const
{
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    // The hint goes stale when siblings are inserted, removed or reordered, so it counts only if
    // that slot still holds this node. Otherwise the search below finds the row and renews the
    // hint.
    if (rowHint >= 0 && rowHint < int(siblings.size()) && siblings[size_t(rowHint)].get() == this)
        return rowHint;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) {
            rowHint = int(i);
            return rowHint;
        }
    return 0;
}

int TreeNode::Depth() const
{
    // Starts at -1 so that the hidden top isn't counted: a top-level node has one ancestor and
    // gets 0, its child gets 1. The final max covers the top itself, which has none.
    int depth = -1;
    for (const TreeNode* node = parent; node; node = node->parent)
        ++depth;
    return std::max(depth, 0);
}

bool TreeNode::Contains(const TreeNode* other) const
{
    // Climbs from `other` to the root, so the cost is the depth and not the size of the subtree. A
    // null `other` gives false.
    for (const TreeNode* node = other; node; node = node->parent)
        if (node == this)
            return true;
    return false;
}

TreeNode* TreeNode::NextSibling() const
{
    if (!parent)
        return nullptr;
    const int row = Row() + 1;
    return row < int(parent->children.size()) ? parent->children[size_t(row)].get() : nullptr;
}

TreeNode* TreeNode::PreviousSibling() const
{
    if (!parent)
        return nullptr;
    const int row = Row() - 1;
    return row >= 0 ? parent->children[size_t(row)].get() : nullptr;
}

CIdTreeModel::CIdTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TreeNode* CIdTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex CIdTreeModel::IndexOf(const TreeNode* node, int column) const
{
    if (!node || node == &m_top)
        return {};
    return createIndex(node->Row(), column, node);
}

void CIdTreeModel::Insert(TreeNode* parent, int position, std::vector<std::unique_ptr<TreeNode>> nodes)
{
    if (nodes.empty())
        return;
    position = std::clamp(position, 0, int(parent->children.size()));
    // Qt expects the last row inclusively and before the vector changes: three nodes at position 2
    // are announced as rows 2 to 4.
    beginInsertRows(IndexOf(parent), position, position + int(nodes.size()) - 1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The links are set before endInsertRows, because views then ask for the new nodes'
        // parents and rows.
        nodes[i]->parent = parent;
        nodes[i]->rowHint = position + int(i);
    }
    parent->children.insert(parent->children.begin() + position, std::make_move_iterator(nodes.begin()),
                            std::make_move_iterator(nodes.end()));
    endInsertRows();
}

void CIdTreeModel::Remove(TreeNode* node, const std::function<void(TreeNode*)>& dropping)
{
    if (!node || !node->parent)
        return;
    // Runs before beginRemoveRows, while nodes and indexes are still valid. Walk leaves out its
    // starting node, so that one is reported separately. The callback must not change the tree, as
    // Walk holds plain pointers into it.
    if (dropping) {
        dropping(node);
        Walk(node, dropping);
    }
    TreeNode* parent = node->parent;
    const int row = node->Row();
    beginRemoveRows(IndexOf(parent), row, row);
    // Destroys the node and everything below it; pointers to them are invalid from here on.
    parent->children.erase(parent->children.begin() + row);
    endRemoveRows();
}

bool CIdTreeModel::Move(TreeNode* node, TreeNode* parent, int position)
{
    // The hidden top has no parent and can't be moved. Contains is also true for the node itself,
    // so a node can't become its own child or descendant.
    if (!node || !node->parent || !parent || node->Contains(parent))
        return false;
    TreeNode* from = node->parent;
    const int row = node->Row();
    position = std::clamp(position, 0, int(parent->children.size()));
    // Positions count the node where it still stands, so for row 2 both 2 (before itself) and 3
    // (just after itself) leave it in place.
    if (from == parent && (position == row || position == row + 1))
        return false;
    if (!beginMoveRows(IndexOf(from), row, row, IndexOf(parent), position))
        return false;
    std::unique_ptr<TreeNode> taken = std::move(from->children[size_t(row)]);
    from->children.erase(from->children.begin() + row);
    // Erasing the node moved its later siblings up by one. With A B C D, moving A to position 3
    // leaves B C D, the position becomes 2 and the result is B C A D.
    if (from == parent && position > row)
        --position;
    taken->parent = parent;
    parent->children.insert(parent->children.begin() + position, std::move(taken));
    endMoveRows();
    return true;
}

void CIdTreeModel::SortChildren(TreeNode* parent,
                                const std::function<bool(const TreeNode*, const TreeNode*)>& less)
{
    auto& children = parent->children;
    if (children.size() < 2)
        return;
    const QModelIndex parentIndex = IndexOf(parent);
    // Has to precede the sort: views react by saving their state in persistent indexes, which are
    // remapped below.
    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
    std::vector<TreeNode*> before;
    before.reserve(children.size());
    for (const auto& child : children)
        before.push_back(child.get());
    std::stable_sort(children.begin(), children.end(),
                     [&less](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) {
                         return less(a.get(), b.get());
                     });
    // Persistent indexes (selection, expansion, current) follow their nodes.
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex& old : persistentIndexList()) {
        // Only direct children change rows; deeper indexes keep their row within their own parent.
        if (old.parent() != parentIndex)
            continue;
        TreeNode* node = NodeOf(old);
        from.append(old);
        // The old index has the old row but still points to its node, so Row() yields the new
        // place: a node sorted from row 4 to row 1 is mapped from 4 to 1.
        to.append(createIndex(node->Row(), old.column(), node));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
}

void CIdTreeModel::Clear()
{
    beginResetModel();
    m_top.children.clear();
    endResetModel();
}

void CIdTreeModel::NodeChanged(const TreeNode* node)
{
    if (!node || node == &m_top)
        return;
    emit dataChanged(IndexOf(node, NameColumn), IndexOf(node, CountColumn));
}

void CIdTreeModel::Walk(const TreeNode* from, const std::function<void(TreeNode*)>& visit)
{
    // An explicit stack: a deep code hierarchy of a damaged file must not
    // exhaust the call stack.
    std::vector<TreeNode*> pending;
    // Children are pushed last to first so that the first is popped first. For A with child B,
    // followed by C, the visits are A, B, C.
    for (auto it = from->children.rbegin(); it != from->children.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        TreeNode* node = pending.back();
        pending.pop_back();
        visit(node);
        // The children are read after the visit, so `visit` must not delete the node it is given.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(it->get());
    }
}

QModelIndex CIdTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TreeNode* node = parent.isValid() ? NodeOf(parent) : &m_top;
    if (!node || row < 0 || row >= int(node->children.size()) || column < 0 || column >= ColumnCount)
        return {};
    const TreeNode* child = node->children[size_t(row)].get();
    // Renews the hint at no cost, which spares Row() the search when views later ask for this
    // node's index.
    child->rowHint = row;
    return createIndex(row, column, child);
}

QModelIndex CIdTreeModel::parent(const QModelIndex& child) const
{
    const TreeNode* node = NodeOf(child);
    // Top-level nodes do have a parent, m_top, but views must see them as lying under the invalid
    // index.
    if (!node || !node->parent || node->parent == &m_top)
        return {};
    return IndexOf(node->parent);
}

int CIdTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only the first column has children; the memo and count cells report none.
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    const TreeNode* node = parent.isValid() ? NodeOf(parent) : &m_top;
    return node ? int(node->children.size()) : 0;
}

int CIdTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant CIdTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case KindRole: return node->kind;
    case IdRole: return node->Id();
    default: return {};
    }
}

Qt::ItemFlags CIdTreeModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area of a view, where a drop is accepted as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}
