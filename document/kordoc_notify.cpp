// Change notifications: every committed change reaches the windows only
// through the registry's broadcasts made here. Also the queries on code
// relations that notices and sort commands need, and the tree rebuild.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"
#include "store/topictable.h"

#include <QSet>

#include <algorithm>

namespace {

QList<quint32> ToIds(const QList<qint32>& keys)
{
    return QList<quint32>(keys.cbegin(), keys.cend());
}

}  // namespace

bool CKorDoc::NotifyChanged(qint32 topic, qint32 key)
{
    return d->m_registry.NotifyChange(topic, key);
}

void CKorDoc::NotifyListChanged(qint32 topic, const QList<qint32>& keys)
{
    for (const qint32 key : keys)
        d->m_registry.NotifyChange(topic, key);
}

void CKorDoc::NotifyRelatedChanged(qint32 topic, qint32 parentTopic, qint32 parentKey)
{
    QList<qint32> keys;
    d->m_db.FindKeysByParent(topic, parentTopic, parentKey, keys);
    NotifyListChanged(topic, keys);
}

namespace {

/// The field a topic is read in order of at open; none for key order.
const FieldDescriptor* SortFieldOf(const TopicTable& table)
{
    const QString sort = table.GetSortField();
    if (sort.isEmpty() || sort.compare(u"ID", Qt::CaseInsensitive) == 0)
        return nullptr;
    for (int i = 0; i < table.Fields().Count(); ++i) {
        const FieldDescriptor* field = table.Fields().GetAt(i);
        if (field->Type == FieldType::Integer && field->Source.compare(sort, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

}  // namespace

void CKorDocPrivate::SortAsStored(qint32 topic, QList<qint32>& keys) const
{
    // Rows added since the open lie behind the others in memory, whatever
    // their order says: a rebuild in memory's order showed the trees in
    // another order than the next open.
    const TopicTable* table = m_db.GetTable(topic);
    const FieldDescriptor* field = table ? SortFieldOf(*table) : nullptr;
    if (keys.size() < 2)
        return;
    if (!field) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    QList<std::pair<qint32, qint32>> order;
    order.reserve(keys.size());
    for (const qint32 key : std::as_const(keys))
        order.append({m_db.GetIntValue(topic, key, field->ID), key});
    std::sort(order.begin(), order.end());
    for (qsizetype i = 0; i < order.size(); ++i)
        keys[i] = order.at(i).second;
}

void CKorDocPrivate::AnnounceChildren(qint32 topic, qint32 parentTopic, qint32 parentKey, qint32 announcedKind)
{
    QList<qint32> keys;
    m_db.FindKeysByParent(topic, parentTopic, parentKey, keys);
    SortAsStored(topic, keys);
    m_registry.NotifyAddedMany(topic, ToIds(keys), announcedKind, parentKey);
}

void CKorDoc::NotifyCodeSubtree(qint32 code)
{
    QSet<qint32> visited{code};
    d->NotifyCodeSubtree(code, visited);
}

void CKorDocPrivate::NotifyCodeSubtree(qint32 code, QSet<qint32>& visited)
{
    QList<qint32> children;
    m_queries.GetChildCodes(code, children);
    SortAsStored(ObjectKind::Codes, children);
    // A damaged file may hold a cycle of parents: each code is announced once.
    children.removeIf([&visited](qint32 child) { return visited.contains(child); });
    visited.unite(QSet<qint32>(children.cbegin(), children.cend()));
    // Kind 7 with a code's id names that code; with 0 the code-system root.
    m_registry.NotifyAddedMany(ObjectKind::Codes, ToIds(children), ObjectKind::CodeSystemRoot, code);
    for (const qint32 child : std::as_const(children))
        NotifyCodeSubtree(child, visited);
}

bool CKorDoc::BeginRename(qint32 topic, qint32 key)
{
    return d->m_registry.BeginEditLabel(topic, key);
}

int CKorDoc::SelectInLists(qint32 topic, qint32 key)
{
    return d->m_registry.SelectObject(topic, key, 0);
}

void CKorDoc::SortInLists(qint32 kind, qint32 key, qint32 direction)
{
    if (kind == ObjectKind::Codes && key == 0)
        kind = ObjectKind::CodeSystemRoot;
    d->m_registry.SortChildren(kind, key, direction);
}

void CKorDoc::AddColorFilterCode(quint32 color)
{
    if (!d->m_lists.codingsColorFilter.contains(color))
        d->m_lists.codingsColorFilter.append(color);
}

int CKorDoc::FindUniqueMaximum(const QList<qint32>& counts)
{
    const auto largest = std::max_element(counts.cbegin(), counts.cend());
    if (largest == counts.cend() || *largest <= 0)
        return -1;
    if (std::count(counts.cbegin(), counts.cend(), *largest) > 1)
        return -2;
    return int(largest - counts.cbegin());
}

void CKorDocPrivate::AnnounceGroupsUnder(qint32 rootKind, qint32 groupTopic, qint32 memberTopic)
{
    QList<qint32> groups;
    m_db.GetAllKeys(groupTopic, groups);
    SortAsStored(groupTopic, groups);
    m_registry.NotifyAddedMany(groupTopic, ToIds(groups), rootKind, 0);
    for (const qint32 group : std::as_const(groups))
        AnnounceChildren(memberTopic, groupTopic, group, groupTopic);
    m_registry.NotifyChange(rootKind, 0);
}

void CKorDocPrivate::RestartWindows(bool resetFont)
{
    // The browser's open edit is stored first: starting again would take
    // the typed text with it. One the project refused (told) stays open as
    // typed, and the browser keeps its document.
    const bool editKept = m_frame && !m_frame->CommitDocumentEdits();
    // The reset empties the browser: the document counts as shown again
    // only once the browser has it back.
    const qint32 shown = editKept ? 0 : std::exchange(m_shownDocument, 0);
    m_registry.ResetAll(true);
    // The change may have added or removed activated rows; the counts the
    // status bar shows follow the rows, not what was counted before.
    m_activation.Recount(true, true);
    AnnounceTrees(resetFont);
    // The reset emptied the retrieved segments too; they come back from the
    // project as it is now, or stay empty when nothing is activated.
    q->RunRetrieval(q->GetRetrievalSettings(), RetrievalRun::Announce);
    // A document that cannot be shown again leaves the browser empty, and says so.
    if (shown && m_db.HasRow(ObjectKind::Documents, shown) && !q->SetOpenDocument(shown, OpenMode::NewTab))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
}

void CKorDoc::RebuildTree(bool resetFont)
{
    // The trees start again with nothing activated.
    d->m_activation.DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
    d->AnnounceTrees(resetFont);
}

void CKorDocPrivate::AnnounceTrees(bool resetFont)
{
    if (resetFont)
        m_registry.RefreshOwner();
    // Documents outside any group come first.
    AnnounceChildren(ObjectKind::Documents, ObjectKind::DocumentGroups, 0, ObjectKind::DocumentGroups);
    AnnounceGroupsUnder(ObjectKind::DocumentsRoot, ObjectKind::DocumentGroups, ObjectKind::Documents);
    AnnounceGroupsUnder(ObjectKind::DocumentSetsRoot, ObjectKind::DocumentSets, ObjectKind::DocumentSetMembers);
    q->NotifyCodeSubtree(0);
    q->UpdateCodeFrequencies(0);
    m_registry.NotifyChange(ObjectKind::CodeSystemRoot, 0);
    AnnounceGroupsUnder(ObjectKind::CodeSetsRoot, ObjectKind::CodeSets, ObjectKind::CodeSetMembers);
    m_registry.NotifyChange(BroadcastKind::DocumentTabs, 0);
}
