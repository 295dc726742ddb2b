/*
 * Keeps the registered panes and carries changes to them, some also to the owner, or stores the
 * changes as notices while the registry is held. Broadcasts reach the panes through Walk, whose
 * callback answers true to stop and false to go on. Notices gather from Hold until Release, which
 * lifts the hold and hands the list out. Announce then replays such a list, merged per object,
 * through the same Notify methods, so Release has to come first: under a hold the replay would
 * only queue the notices again.
 */
#include "document/objectlistregistry.h"

#include "document/panewnd.h"
#include "document/registryowner.h"

#include <QHash>

#include <algorithm>
#include <set>
#include <tuple>

ObjectListRegistry::~ObjectListRegistry()
{
    for (CPaneWnd* pane : m_panes) {
        if (pane)
            pane->m_pRegistry = nullptr;
    }
}

// Invariant: pane->m_pRegistry == this exactly while the pane has a live
// (non-null) entry in m_panes.

bool ObjectListRegistry::Register(CPaneWnd* pane)
{
    if (!pane)
        return false;
    if (pane->m_pRegistry == this)
        return true;
    // A pane has room for one registry pointer. If it were overwritten without leaving first, the
    // old registry would keep an entry that its Unregister then refuses to remove.
    pane->LeaveRegistry();
    m_panes.push_back(pane);
    pane->m_pRegistry = this;
    return true;
}

bool ObjectListRegistry::Unregister(CPaneWnd* pane)
{
    if (!pane || pane->m_pRegistry != this)
        return false;
    // The search cannot miss: by the invariant above, a pane pointing to this registry has a live
    // entry, so the iterator is used unchecked.
    const auto it = std::find(m_panes.begin(), m_panes.end(), pane);
    // A walk indexes into m_panes: clear the entry instead of shifting the rest.
    if (m_walkDepth > 0)
        *it = nullptr;
    else
        m_panes.erase(it);
    pane->m_pRegistry = nullptr;
    return true;
}

int ObjectListRegistry::IndexOf(const CPaneWnd* pane) const
{
    if (!pane)
        return -1;
    // Cleared entries do not count: with A, null, B in the list, B has position 1, in step with a
    // GetCount of 2.
    int position = 0;
    for (const CPaneWnd* entry : m_panes) {
        if (entry == pane)
            return position;
        if (entry)
            ++position;
    }
    return -1;
}

int ObjectListRegistry::GetCount() const
{
    return int(std::count_if(m_panes.begin(), m_panes.end(), [](const CPaneWnd* p) { return p; }));
}

template <typename Visit>
bool ObjectListRegistry::Walk(Visit visit)
{
    if (m_held)
        return false;
    ++m_walkDepth;
    bool stopped = false;
    // m_panes may grow during a call (and reallocate): index, never iterate.
    for (size_t i = 0; i < m_panes.size() && !stopped; ++i) {
        if (CPaneWnd* pane = m_panes[i])
            stopped = visit(pane);
    }
    // Only the outermost walk compacts. An inner one would shift entries under the outer walk's
    // index, which would then skip a pane.
    if (--m_walkDepth == 0)
        std::erase(m_panes, nullptr);
    return stopped;
}

void ObjectListRegistry::ResetAll(bool restart)
{
    Walk([restart](CPaneWnd* pane) {
        if (restart)
            pane->RestartContent();
        else
            pane->ResetContent();
        return false;
    });
    if (m_pOwner && !m_held)
        m_pOwner->ClearQuickCodes();
}

void ObjectListRegistry::RefreshOwner()
{
    if (m_pOwner && !m_held)
        m_pOwner->RefreshListFont();
}

bool ObjectListRegistry::NotifyAddedMany(qint32 topic, const QList<quint32>& ids,
                                         qint32 parentTopic, qint32 parentId)
{
    if (m_held) {
        m_notices.append({Notice::AddedMany, topic, 0, 0, parentTopic, parentId, 0, ids});
        return true;
    }
    Walk([&](CPaneWnd* pane) {
        if (pane->IsShown(parentTopic, parentId))
            pane->OnObjectsAdded(topic, ids, parentTopic, parentId);
        return false;
    });
    return true;
}

bool ObjectListRegistry::NotifyAdded(qint32 topic, qint32 id, qint32 after, qint32 parentTopic,
                                     qint32 parentId, bool select)
{
    if (m_held) {
        m_notices.append({Notice::Added, topic, id, after, parentTopic, parentId, select ? 1 : 0, {}});
        return false;
    }
    bool placed = false;
    Walk([&](CPaneWnd* pane) {
        // The visit answers false even after a pane placed the object, so the other panes showing
        // the parent are offered it too.
        if (pane->IsShown(parentTopic, parentId)
            && pane->OnObjectAdded(topic, id, after, parentTopic, parentId, select))
            placed = true;
        return false;
    });
    return placed;
}

bool ObjectListRegistry::BeginEditLabel(qint32 topic, qint32 id)
{
    // Under a hold Walk answers false and no notice is kept, so a request to rename is dropped,
    // not replayed later.
    return Walk([&](CPaneWnd* pane) {
        return pane->IsShown(topic, id) && pane->BeginEditLabel(topic, id);
    });
}

bool ObjectListRegistry::NotifyDeleted(qint32 topic, qint32 id)
{
    if (m_held) {
        m_notices.append({Notice::Deleted, topic, id, 0, 0, 0, 0, {}});
        return true;
    }
    Walk([&](CPaneWnd* pane) {
        pane->OnObjectDeleted(topic, id);
        return false;
    });
    // The hold is tested again because a pane's handler may have begun one during the walk.
    if (m_pOwner && !m_held)
        m_pOwner->OnObjectDeleted(topic, id);
    return true;
}

bool ObjectListRegistry::NotifyDeletedMany(qint32 topic, const QList<qint32>& ids)
{
    if (ids.size() == 1)
        return NotifyDeleted(topic, ids.front());
    if (m_held) {
        // One notice per id lets Announce drop single objects and group the remaining ones again.
        for (const qint32 id : ids)
            m_notices.append({Notice::Deleted, topic, id, 0, 0, 0, 0, {}});
        return true;
    }
    if (ids.isEmpty())
        return true;
    Walk([&](CPaneWnd* pane) {
        pane->OnObjectsDeleted(topic, ids);
        return false;
    });
    for (const qint32 id : ids) {
        if (m_pOwner && !m_held)
            m_pOwner->OnObjectDeleted(topic, id);
    }
    return true;
}

bool ObjectListRegistry::NotifyChange(qint32 topic, qint32 id)
{
    if (m_held) {
        m_notices.append({Notice::Changed, topic, id, 0, 0, 0, 0, {}});
        return false;
    }
    Walk([&](CPaneWnd* pane) {
        pane->OnObjectChanged(topic, id);
        return false;
    });
    return m_pOwner && !m_held && m_pOwner->OnObjectChanged(topic, id);
}

void ObjectListRegistry::NotifyReordered(qint32 topic, const QList<qint32>& ids)
{
    if (ids.isEmpty())
        return;
    if (m_held) {
        // Notices carry unsigned ids. Announce casts them back, so the values survive the round
        // trip.
        QList<quint32> kept;
        kept.reserve(ids.size());
        for (const qint32 id : ids)
            kept.append(quint32(id));
        m_notices.append({Notice::Reordered, topic, 0, 0, 0, 0, 0, kept});
        return;
    }
    Walk([&](CPaneWnd* pane) {
        pane->OnObjectsReordered(topic, ids);
        return false;
    });
}

void ObjectListRegistry::SortChildren(qint32 topic, qint32 id, qint32 flag)
{
    if (m_held) {
        m_notices.append({Notice::Sorted, topic, id, 0, 0, 0, flag, {}});
        return;
    }
    Walk([&](CPaneWnd* pane) {
        if (pane->IsShown(topic, id))
            pane->SortChildren(topic, id, flag);
        return false;
    });
}

bool ObjectListRegistry::ShowDocument(qint32 topic, qint32 id, OpenMode mode)
{
    return Walk([&](CPaneWnd* pane) { return pane->ShowDocument(topic, id, mode); });
}

int ObjectListRegistry::SelectObject(qint32 topic, qint32 id, qint32 flag)
{
    // Counts the panes called, whether or not they show the object.
    int called = 0;
    Walk([&](CPaneWnd* pane) {
        pane->SelectObject(topic, id, flag);
        ++called;
        return false;
    });
    return called;
}

QList<ObjectListRegistry::Notice> ObjectListRegistry::Release()
{
    m_held = false;
    // Leaves the stored list empty, so the next hold starts without old notices.
    return std::exchange(m_notices, {});
}

void ObjectListRegistry::Announce(const QList<Notice>& notices, const QSet<std::pair<qint32, qint32>>& addedLater)
{
    using Object = std::pair<qint32, qint32>;
    // A later insert replaces the earlier one, so each object maps to the position of its last
    // deletion.
    QHash<Object, qsizetype> lastDeleted;
    for (qsizetype i = 0; i < notices.size(); ++i) {
        if (notices.at(i).kind == Notice::Deleted)
            lastDeleted.insert({notices.at(i).topic, notices.at(i).id}, i);
    }
    // An object never deleted yields -1, which is below every position, so its notices pass.
    const auto deletedAfter = [&](const Object& object, qsizetype i) { return lastDeleted.value(object, -1) > i; };
    QSet<Object> added;
    QSet<Object> told;  // changed, deleted or sorted already
    std::set<std::tuple<qint32, qint32, qint32>> sorted;
    // Deletions of one topic in a row go out together.
    qint32 deletedTopic = 0;
    QList<qint32> deleted;
    // The list is emptied before the broadcast starts, so no deletion is sent twice.
    const auto sendDeleted = [&] {
        if (!deleted.isEmpty())
            NotifyDeletedMany(deletedTopic, std::exchange(deleted, {}));
    };
    // For example, Added 5, Changed 5, Deleted 5 at positions 0 to 2 send nothing: the first two
    // precede the deletion at 2, and the third finds 5 among the added. Deleted 5, then Added 5,
    // sends both in that order.
    for (qsizetype i = 0; i < notices.size(); ++i) {
        const Notice& notice = notices.at(i);
        const Object object{notice.topic, notice.id};
        // Pending deletions go out before a notice of another kind or topic, which keeps them
        // ahead of whatever followed them.
        if (notice.kind != Notice::Deleted || notice.topic != deletedTopic)
            sendDeleted();
        switch (notice.kind) {
        case Notice::Added:
            // Recorded even when the addition itself is not sent, because the later deletion must
            // find it here to be dropped too.
            added.insert(object);
            if (!deletedAfter(object, i))
                NotifyAdded(notice.topic, notice.id, notice.after, notice.parentTopic, notice.parentId, notice.flag != 0);
            break;
        case Notice::AddedMany: {
            QList<quint32> ids;
            for (const quint32 id : notice.ids) {
                added.insert({notice.topic, qint32(id)});
                if (!deletedAfter({notice.topic, qint32(id)}, i))
                    ids.append(id);
            }
            if (!ids.isEmpty())
                NotifyAddedMany(notice.topic, ids, notice.parentTopic, notice.parentId);
            break;
        }
        case Notice::Deleted:
            // Of repeated deletions only the last one passes; it waits in the list until the run
            // ends.
            if (!added.contains(object) && lastDeleted.value(object) == i) {
                deletedTopic = notice.topic;
                deleted.append(notice.id);
            }
            break;
        case Notice::Changed:
            if (!deletedAfter(object, i) && !added.contains(object) && !addedLater.contains(object) &&
                !told.contains(object)) {
                told.insert(object);
                NotifyChange(notice.topic, notice.id);
            }
            break;
        case Notice::Reordered: {
            QList<qint32> ids;
            for (const quint32 id : notice.ids)
                if (!deletedAfter({notice.topic, qint32(id)}, i))
                    ids.append(qint32(id));
            NotifyReordered(notice.topic, ids);
            break;
        }
        case Notice::Sorted:
            // The flag is part of the key: the same sort runs once, at its first place, while
            // another flag for the same object sorts again.
            if (!deletedAfter(object, i) && sorted.insert({notice.topic, notice.id, notice.flag}).second) {
                SortChildren(notice.topic, notice.id, notice.flag);
            }
            break;
        }
    }
    // A run of deletions at the end of the list has no later notice to flush it.
    sendDeleted();
}
