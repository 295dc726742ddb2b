// Where a new object stands among its siblings is stored as it is made:
// the trees are rebuilt, and the project opened again, in the stored order,
// so an object kept only where a tree put it moved at the next rebuild.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "store/storeids.h"

#include <QSet>

#include <limits>

using namespace rowfields;

namespace {

/// Index: the same field in every topic the trees keep in order.
constexpr qint32 kOrderField = DocumentField::Index;

bool IsCodeTreeTopic(qint32 topic)
{
    return topic == ObjectKind::Codes || topic == ObjectKind::CodeSets || topic == ObjectKind::CodeSetMembers;
}

}  // namespace

QList<qint32> CKorDocPrivate::StoredSiblings(qint32 topic, qint32 key) const
{
    QList<qint32> keys;
    const auto underParentIn = [&](qint32 parentTopic, qint32 parentField) {
        m_db.FindKeysByParent(topic, parentTopic, m_db.GetIntValue(topic, key, parentField), keys);
    };
    switch (topic) {
    case ObjectKind::Documents: underParentIn(ObjectKind::DocumentGroups, DocumentField::GroupID); break;
    case ObjectKind::Codes: underParentIn(ObjectKind::Codes, CodeField::Parent); break;
    case ObjectKind::DocumentSetMembers: underParentIn(ObjectKind::DocumentSets, SetMemberField::SetID); break;
    case ObjectKind::CodeSetMembers: underParentIn(ObjectKind::CodeSets, SetMemberField::SetID); break;
    default: m_db.GetAllKeys(topic, keys); break;
    }
    keys.removeAll(key);
    SortAsStored(topic, keys);
    return keys;
}

QList<CKorDocPrivate::TreePlace> CKorDocPrivate::StoredTreeOrder(qint32 topic) const
{
    QList<TreePlace> order;
    const auto appendChildren = [&](qint32 childTopic, qint32 parentTopic, qint32 parent, qint32 depth) {
        QList<qint32> children;
        m_db.FindKeysByParent(childTopic, parentTopic, parent, children);
        SortAsStored(childTopic, children);
        for (const qint32 child : std::as_const(children))
            order.append({childTopic, child, depth});
    };
    const auto appendGroups = [&](qint32 groupTopic, qint32 childTopic) {
        QList<qint32> groups;
        m_db.GetAllKeys(groupTopic, groups);
        SortAsStored(groupTopic, groups);
        for (const qint32 group : std::as_const(groups)) {
            order.append({groupTopic, group, 0});
            appendChildren(childTopic, groupTopic, group, 1);
        }
    };
    if (IsCodeTreeTopic(topic)) {
        // Depth first without recursion; a parent cycle of a damaged file
        // is walked once.
        QSet<qint32> seen{0};
        QList<TreePlace> pending;
        const auto pushChildren = [&](qint32 parent, qint32 depth) {
            QList<qint32> children;
            m_db.FindKeysByParent(ObjectKind::Codes, ObjectKind::Codes, parent, children);
            SortAsStored(ObjectKind::Codes, children);
            for (auto child = children.crbegin(); child != children.crend(); ++child) {
                if (!seen.contains(*child))
                    pending.append({ObjectKind::Codes, *child, depth});
            }
        };
        pushChildren(0, 0);
        while (!pending.isEmpty()) {
            const TreePlace place = pending.takeLast();
            if (seen.contains(place.key))
                continue;
            seen.insert(place.key);
            order.append(place);
            pushChildren(place.key, place.depth + 1);
        }
        appendGroups(ObjectKind::CodeSets, ObjectKind::CodeSetMembers);
    } else {
        // Documents of no group stand before the groups.
        appendChildren(ObjectKind::Documents, ObjectKind::DocumentGroups, 0, 0);
        appendGroups(ObjectKind::DocumentGroups, ObjectKind::Documents);
        appendGroups(ObjectKind::DocumentSets, ObjectKind::DocumentSetMembers);
    }
    return order;
}

bool CKorDocPrivate::WriteOrder(qint32 topic, qint32 key, qint32 value)
{
    RowBuffer row;
    if (!m_db.ReadRow(topic, key, row, false))
        return false;
    if (IntOf(row, kOrderField) == value)
        return true;
    return SetInt(row, kOrderField, value) && row.Commit(RowBuffer::FieldsOnly);
}

bool CKorDocPrivate::StorePlace(qint32 topic, qint32 key, qint32 after)
{
    const QList<qint32> siblings = StoredSiblings(topic, key);
    const qsizetype count = siblings.size();
    qsizetype position = 0;
    if (after < 0) {
        position = count;
    } else if (after > 0) {
        // A sibling that is not there counts as none, as in the trees.
        const qsizetype at = siblings.indexOf(after);
        position = at < 0 ? 0 : at + 1;
    }
    using Order = std::pair<qint64, qint32>;  // as the rows load: Index, then key
    const auto orderOf = [&](qint32 sibling) {
        return Order{m_db.GetIntValue(topic, sibling, kOrderField), sibling};
    };
    // One write when a value sorts the row between its neighbours already;
    // never a negative one, which the code order of the retrievals reserves.
    QList<qint64> candidates{m_db.GetIntValue(topic, key, kOrderField), 0};
    if (position > 0)
        candidates = {orderOf(siblings.at(position - 1)).first, orderOf(siblings.at(position - 1)).first + 1};
    else if (count > 0)
        candidates = {orderOf(siblings.first()).first - 1, orderOf(siblings.first()).first};
    for (const qint64 candidate : std::as_const(candidates)) {
        if (candidate < 0 || candidate > std::numeric_limits<qint32>::max())
            continue;
        const Order mine{candidate, key};
        if ((position == 0 || orderOf(siblings.at(position - 1)) < mine) &&
            (position == count || mine < orderOf(siblings.at(position))))
            return WriteOrder(topic, key, qint32(candidate));
    }
    // No room between them: the whole tree is numbered again in the order
    // it shows, as a tree numbers itself after a move.
    QList<TreePlace> order = StoredTreeOrder(topic);
    order.removeIf([&](const TreePlace& place) { return place.topic == topic && place.key == key; });
    const auto indexOf = [&](qint32 sibling) {
        const auto found = std::find_if(order.cbegin(), order.cend(), [&](const TreePlace& place) {
            return place.topic == topic && place.key == sibling;
        });
        return found - order.cbegin();
    };
    qsizetype insertAt = order.size();
    qint32 depth = 0;
    if (position < count) {
        insertAt = indexOf(siblings.at(position));
        depth = insertAt < order.size() ? order.at(insertAt).depth : 0;
    } else if (count > 0) {
        // Behind the last sibling's own subtree.
        insertAt = indexOf(siblings.last());
        if (insertAt < order.size()) {
            depth = order.at(insertAt).depth;
            ++insertAt;
            while (insertAt < order.size() && order.at(insertAt).depth > depth)
                ++insertAt;
        }
    }
    order.insert(insertAt, {topic, key, depth});
    qint32 number = 1;
    for (const TreePlace& place : std::as_const(order)) {
        if (!WriteOrder(place.topic, place.key, number++))
            return false;
    }
    return true;
}
