#pragma once

#include "foundation/typeahead.h"

#include <QHash>
#include <QListWidget>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QTreeView;

/// @short A key typed into a list or tree, found among the view's row texts,
/// read once and kept until its model changes (rows added, removed, moved
/// or sorted, a text changed): the views of a few thousand rows at most
/// (code selections, dictionary categories). The panes' trees and object
/// lists keep their texts themselves as they change.
///
/// It finds what the item view's own search finds: the next row from the
/// current one (after it for a new text or a repeated key) whose text
/// starts with what was typed, without regard to case, going round; a tree
/// looks at the rows it shows only (those inside expanded branches), in the
/// order shown. The row found becomes current; a text no row starts with
/// changes nothing. The view calls Search() from its keyboardSearch().
class ViewTypeAhead {
public:
    using TextOf = std::function<QString(const QModelIndex& index)>;

    /// `textOf` gives a row's text from its index in the first column;
    /// without it the model's display text is taken.
    explicit ViewTypeAhead(QAbstractItemView* view, TextOf textOf = {});
    ~ViewTypeAhead();
    ViewTypeAhead(const ViewTypeAhead&) = delete;
    ViewTypeAhead& operator=(const ViewTypeAhead&) = delete;

    /// One typed key; an empty one ends the text typed so far.
    void Search(const QString& key);

private:
    struct Row {
        QModelIndex index;   // first column
        int parent = -1;     // row of the parent, -1 at the top
        int end = 0;         // past the last row of its branch
    };

    void Watch(QAbstractItemModel* model);
    void Forget() { m_stale = true; }
    void Read();
    /// The first row at or after `row` that the tree shows.
    int ShownFrom(int row) const;

    QAbstractItemView* m_view;
    QTreeView* m_tree;   // null for a list
    TextOf m_textOf;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    QPersistentModelIndex m_root;
    TypeAheadInput m_typed;
    TypeAheadIndex m_index;
    std::vector<Row> m_rows;        // depth first, in the order shown
    QHash<QModelIndex, int> m_rowOf;
    bool m_stale = true;
};

/// @short A list of items whose typed keys are found as ViewTypeAhead finds
/// them: the lists of codes, documents and other project objects that grow
/// with the project.
class TypeAheadListWidget : public QListWidget {
public:
    explicit TypeAheadListWidget(QWidget* parent = nullptr) : QListWidget(parent) {}
    void keyboardSearch(const QString& search) override { m_typeAhead.Search(search); }

private:
    ViewTypeAhead m_typeAhead{this};
};
