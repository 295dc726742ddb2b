#include "ui/viewtypeahead.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>

#include <algorithm>

ViewTypeAhead::ViewTypeAhead(QAbstractItemView* view, TextOf textOf, NodeKeys keys)
    : m_view(view), m_tree(qobject_cast<QTreeView*>(view)), m_textOf(std::move(textOf)), m_keys(std::move(keys))
{
    if (!m_textOf)
        m_textOf = [](const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); };
}

ViewTypeAhead::~ViewTypeAhead()
{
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
    const auto textChanged = [](const QList<int>& roles) {
        return roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole);
    };
    if (!Keyed()) {
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::rowsInserted, model, forget),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, forget),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, model, forget),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, model, forget),
            QObject::connect(model, &QAbstractItemModel::modelReset, model, forget),
            QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                             [this, textChanged](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                                 if (textChanged(roles))
                                     Forget();
                             }),
        };
        return;
    }
    // Keys and texts do not change when rows move or are sorted.
    m_connections = {
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, model, forget),
        QObject::connect(model, &QAbstractItemModel::modelReset, model, forget),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [this](const QModelIndex& parent, int first, int last) {
                             if (!m_stale)
                                 VisitRows(parent, first, last,
                                           [this](const QModelIndex& index) { m_pending.insert(m_keys.keyOf(index)); });
                         }),
        // Dropped while the rows are still whole: a key must not outlive them.
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, model,
                         [this](const QModelIndex& parent, int first, int last) {
                             if (!m_stale)
                                 VisitRows(parent, first, last,
                                           [this](const QModelIndex& index) { Drop(m_keys.keyOf(index)); });
                         }),
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this, textChanged](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                             const QList<int>& roles) {
                             if (m_stale || !textChanged(roles) || !topLeft.isValid())
                                 return;
                             const QModelIndex parent = topLeft.parent();
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                                 m_pending.insert(m_keys.keyOf(m_model->index(row, 0, parent)));
                         }),
    };
}

void ViewTypeAhead::Forget()
{
    m_stale = true;
    m_sorted.clear();
    m_foldedOf.clear();
    m_pending.clear();
}

void ViewTypeAhead::VisitRows(const QModelIndex& parent, int first, int last,
                              const std::function<void(const QModelIndex&)>& visit) const
{
    std::vector<QModelIndex> pending;
    for (int row = last; row >= first; --row)
        pending.push_back(m_model->index(row, 0, parent));
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        if (!index.isValid())
            continue;
        visit(index);
        for (int row = m_model->rowCount(index) - 1; row >= 0; --row)
            pending.push_back(m_model->index(row, 0, index));
    }
}

void ViewTypeAhead::ReadKeyed()
{
    Forget();
    const int rows = m_model->rowCount();
    if (rows > 0)
        VisitRows({}, 0, rows - 1, [this](const QModelIndex& index) {
            const quintptr key = m_keys.keyOf(index);
            const QString folded = m_textOf(index).toCaseFolded();
            m_sorted.emplace(folded, key);
            m_foldedOf.insert(key, folded);
        });
    m_stale = false;
}

void ViewTypeAhead::ReadPending()
{
    for (const quintptr key : std::as_const(m_pending)) {
        const QModelIndex index = m_keys.indexOf(key);
        if (!index.isValid())
            continue;
        const QString folded = m_textOf(index).toCaseFolded();
        const auto kept = m_foldedOf.constFind(key);
        if (kept != m_foldedOf.cend()) {
            if (*kept == folded)
                continue;
            m_sorted.erase({*kept, key});
        }
        m_sorted.emplace(folded, key);
        m_foldedOf.insert(key, folded);
    }
    m_pending.clear();
}

void ViewTypeAhead::Drop(quintptr key)
{
    m_pending.remove(key);
    const auto kept = m_foldedOf.constFind(key);
    if (kept == m_foldedOf.cend())
        return;
    m_sorted.erase({*kept, key});
    m_foldedOf.erase(kept);
}

bool ViewTypeAhead::ShownPath(QModelIndex index, std::vector<int>& path) const
{
    path.clear();
    const QModelIndex root = m_view->rootIndex();
    bool shown = true;
    while (index.isValid() && index != root) {
        path.push_back(index.row());
        index = index.parent();
        if (index.isValid() && index != root && (!m_tree || !m_tree->isExpanded(index)))
            shown = false;
    }
    std::reverse(path.begin(), path.end());
    return shown && index == root;
}

QModelIndex ViewTypeAhead::FindKeyed(const QString& text, const QModelIndex& current, bool skipCurrent) const
{
    // Rows stand in the order shown as their paths of rows compare; the
    // row found is the first at or after the current one, going round.
    const QString folded = text.toCaseFolded();
    std::vector<int> from;
    // A current row in a collapsed branch still marks where to go on from.
    const bool fromCurrent = current.isValid() && (ShownPath(current, from) || !from.empty());
    std::vector<int> path;
    std::vector<int> nextPath;
    std::vector<int> firstPath;
    QModelIndex next;
    QModelIndex first;
    for (auto it = m_sorted.lower_bound({folded, 0}); it != m_sorted.end() && it->first.startsWith(folded); ++it) {
        const QModelIndex index = m_keys.indexOf(it->second);
        if (!index.isValid() || !ShownPath(index, path))
            continue;
        const bool after = !fromCurrent || (skipCurrent ? from < path : !(path < from));
        if (after && (!next.isValid() || path < nextPath)) {
            next = index;
            nextPath = path;
        }
        if (!first.isValid() || path < firstPath) {
            first = index;
            firstPath = path;
        }
    }
    return next.isValid() ? next : first;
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
        if (level.next >= level.count) {
            if (level.row >= 0)
                m_rows[size_t(level.row)].end = int(m_rows.size());
            levels.pop_back();
            continue;
        }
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
    if (Keyed()) {
        if (m_stale)
            ReadKeyed();
        else
            ReadPending();
        bool skipCurrent = false;
        const QString text = m_typed.Add(key, QApplication::keyboardInputInterval(), skipCurrent);
        const QModelIndex found = FindKeyed(text, current.isValid() ? current.siblingAtColumn(0) : current, skipCurrent);
        if (found.isValid())
            m_view->setCurrentIndex(current.isValid() ? found.siblingAtColumn(current.column()) : found);
        return;
    }
    if (m_stale || m_root != m_view->rootIndex())
        Read();
    const int at = current.isValid() ? m_rowOf.value(current.siblingAtColumn(0), -1) : -1;
    bool skipCurrent = false;
    const QString text = m_typed.Add(key, QApplication::keyboardInputInterval(), skipCurrent);
    const int from = at < 0 ? 0 : at + (skipCurrent ? 1 : 0);
    const int found = m_index.FindInRowOrder(text, from, [this](int row) { return ShownFrom(row); });
    if (found < 0)
        return;
    const QModelIndex index = m_rows[size_t(found)].index;
    m_view->setCurrentIndex(current.isValid() ? index.siblingAtColumn(current.column()) : index);
}
