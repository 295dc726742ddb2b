/*
 * Answers keys typed into a list or tree by finding the next row whose text matches and making it
 * current. Search is the way in: it attaches to the view's model through Watch when that has
 * changed, has Read take the row texts when they are stale, then asks the index for the next row.
 * Read flattens the tree depth first into m_rows, and row numbers there tie the texts, m_rowOf and
 * ShownFrom together. Model signals just mark this as stale, so the reading waits for the next
 * key.
 */
#include "ui/viewtypeahead.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>

#include <algorithm>

ViewTypeAhead::ViewTypeAhead(QAbstractItemView* view, TextOf textOf)
    : m_view(view), m_tree(qobject_cast<QTreeView*>(view)), m_textOf(std::move(textOf))
{
    if (!m_textOf)
        m_textOf = [](const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); };
}

ViewTypeAhead::~ViewTypeAhead()
{
    // This class is not a QObject, so its connections do not end with it; a later model signal
    // would otherwise call Forget on a destroyed object.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

void ViewTypeAhead::Watch(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_model = model;
    Forget();
    if (!model)
        return;
    const auto forget = [this] { Forget(); };
    m_connections = {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, forget),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, forget),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, model, forget),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model, forget),
        QObject::connect(model, &QAbstractItemModel::modelReset, model, forget),
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                             // Qt sends an empty role list when anything may have changed, so that
                             // counts as a changed text too.
                             if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                                 Forget();
                         }),
    };
}

void ViewTypeAhead::Read()
{
    m_rows.clear();
    m_rowOf.clear();
    m_root = m_view->rootIndex();
    std::vector<QString> texts;
    struct Level {
        QModelIndex parent;
        int row;    // of the parent, -1 at the top
        int next;   // child to read next
        int count;
    };
    std::vector<Level> levels{{m_root, -1, 0, m_model->rowCount(m_root)}};
    while (!levels.empty()) {
        Level& level = levels.back();
        // A finished level fixes the end of its parent's branch: a row starts with end at row + 1
        // and gets the row count reached once its children are read.
        if (level.next >= level.count) {
            if (level.row >= 0)
                m_rows[size_t(level.row)].end = int(m_rows.size());
            levels.pop_back();
            continue;
        }
        // `level` refers into the vector, so it must not be used after the push_back below, which
        // may move the elements.
        const QModelIndex index = m_model->index(level.next++, 0, level.parent);
        const int row = int(m_rows.size());
        m_rows.push_back({index, level.row, row + 1});
        m_rowOf.insert(index, row);
        texts.push_back(m_textOf(index));
        // Only a tree shows the rows below a row.
        if (m_tree && m_model->hasChildren(index))
            levels.push_back({index, row, 0, m_model->rowCount(index)});
    }
    m_index.Build(std::move(texts));
    m_stale = false;
}

int ViewTypeAhead::ShownFrom(int row) const
{
    if (!m_tree)
        return row;
    // Past the branch of the outermost collapsed row above it.
    int shown = row;
    // The walk goes on to the top so that the outermost collapsed row wins. With A at 0 (end 4), B
    // at 1 inside A (end 3) and C at 2 inside B, a collapsed B sends row 2 to 3; if A is collapsed
    // as well, the answer is 4.
    for (int above = m_rows[size_t(row)].parent; above >= 0; above = m_rows[size_t(above)].parent)
        if (!m_tree->isExpanded(m_rows[size_t(above)].index))
            shown = m_rows[size_t(above)].end;
    return shown;
}

void ViewTypeAhead::Search(const QString& key)
{
    if (key.isEmpty()) {
        m_typed.Clear();
        return;
    }
    if (m_view->model() != m_model)
        Watch(m_view->model());
    if (!m_model || m_model->rowCount(m_view->rootIndex()) == 0)
        return;
    const QModelIndex current = m_view->currentIndex();
    if (m_stale || m_root != m_view->rootIndex())
        Read();
    // m_rowOf holds first column indexes, so the current cell is looked up through its sibling
    // there; -1 makes the search start at the top.
    const int at = current.isValid() ? m_rowOf.value(current.siblingAtColumn(0), -1) : -1;
    bool skipCurrent = false;
    const QString text = m_typed.Add(key, QApplication::keyboardInputInterval(), skipCurrent);
    // With the last row current and skipped, this is one past the last row.
    const int from = at < 0 ? 0 : at + (skipCurrent ? 1 : 0);
    const int found = m_index.FindInRowOrder(text, from, [this](int row) { return ShownFrom(row); });
    if (found < 0)
        return;
    const QModelIndex index = m_rows[size_t(found)].index;
    m_view->setCurrentIndex(current.isValid() ? index.siblingAtColumn(current.column()) : index);
}
