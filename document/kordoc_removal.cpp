// Deleting single codings, links and media marks: the store deletes the
// rows and their dependants and corrects the counters the file holds; the
// document keeps the memory-only counters of codes, the categorical values
// of documents and the map links right, then tells the windows.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QPair>

#include <algorithm>
#include <optional>

using namespace rowfields;

bool CKorDoc::DeleteCodings(const QList<qint32>& codings)
{
    return d->m_deletion.DeleteTopicRows(ObjectKind::Codings, codings);
}

bool CKorDoc::DeleteLink(qint32 link)
{
    return d->m_deletion.DeleteTopicRows(ObjectKind::Links, {link});
}

bool CKorDoc::DeleteMediaMarkRow(qint32 mark)
{
    return d->m_deletion.DeleteTopicRows(ObjectKind::MediaMarks, {mark});
}

bool ObjectDeletion::DeleteTopicRows(qint32 topic, const QList<qint32>& keys, int progressText)
{
    Deletion deletion;
    {
        // Counters that many removals count down go to the file once each,
        // and the removed rows leave the indexes together, at the commit.
        CKorDoc::Transaction transaction(*m_state.q);
        if (!transaction.IsActive() || !m_state.m_db.BatchRemovals() ||
            !DeleteRowsInTransaction(topic, keys, deletion, progressText) || !transaction.Commit())
            return false;
    }
    AnnounceDeletion(deletion);
    return true;
}

bool ObjectDeletion::DeleteRowsInTransaction(qint32 topic, const QList<qint32>& keys, Deletion& deletion, int progressText)
{
    const QString line = progressText ? LoadString(progressText) : QString();
    const qsizetype firstCoding = deletion.codings.size();
    QSet<QPair<qint32, qint32>> gone;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const qint32 key = keys.at(i);
        // A row listed twice, or taken with an earlier one (the other end of
        // a link), is gone already.
        if (gone.contains({topic, key}))
            continue;
        if (!m_state.HasRow(topic, key))
            return false;
        if (topic == ObjectKind::Codings) {
            const qint32 document = m_state.m_db.GetIntValue(topic, key, CodingField::Document);
            deletion.codings.append({document, m_state.m_db.GetIntValue(topic, key, CodingField::Code),
                                     m_state.q->GetActivation().IsDocumentActivated(document)});
        }
        const qsizetype firstRemoved = deletion.removed.size();
        if (!m_state.m_db.DeleteRow(topic, key, deletion.removed, deletion.changed))
            return false;
        deletion.removed.append({topic, key});
        for (qsizetype r = firstRemoved; r < deletion.removed.size(); ++r)
            gone.insert({deletion.removed.at(r).topic, deletion.removed.at(r).key});
        if (topic == ObjectKind::Links) {
            // The partner went with the link; map links name either end.
            const QList<ObjectRef> links = deletion.removed.mid(firstRemoved);
            for (const ObjectRef& gone : links) {
                if (gone.topic == ObjectKind::Links && !DeleteMapLinksOf(gone.key, deletion))
                    return false;
            }
        }
        if (!line.isEmpty())
            SetWaitText(line.arg(i + 1));
    }
    return SettleRemovedCodings(deletion.codings.mid(firstCoding));
}

bool ObjectDeletion::DeleteMapLinksOf(qint32 link, Deletion& deletion)
{
    QList<qint32> rows;
    m_state.m_db.GetAllKeys(ObjectKind::MapLinks, rows);
    for (const qint32 row : std::as_const(rows)) {
        if (m_state.m_db.GetIntValue(ObjectKind::MapLinks, row, MapLinkField::FirstLink) != link &&
            m_state.m_db.GetIntValue(ObjectKind::MapLinks, row, MapLinkField::SecondLink) != link)
            continue;
        if (!m_state.m_db.DeleteRow(ObjectKind::MapLinks, row, deletion.removed, deletion.changed))
            return false;
        deletion.removed.append({ObjectKind::MapLinks, row});
    }
    return true;
}

bool ObjectDeletion::SettleRemovedCodings(const QList<CodingTrace>& codings)
{
    // Counts of activated codings and of coded documents live in memory only.
    QHash<qint32, qint32> activatedLost;         // by code
    QSet<QPair<qint32, qint32>> pairs;           // (document, code)
    for (const CodingTrace& trace : codings) {
        if (trace.code == 0)
            continue;
        if (trace.documentActivated)
            ++activatedLost[trace.code];
        pairs.insert({trace.document, trace.code});
    }
    QHash<qint32, qint32> documentsLost;  // by code
    QSet<QPair<qint32, qint32>> categorical;  // (document, parent)
    for (const auto& [document, code] : std::as_const(pairs)) {
        if (m_state.q->CountCodingsOfCodeInDocument(code, document) == 0)
            ++documentsLost[code];
        const qint32 parent = m_state.m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Parent);
        if (parent != 0 && m_state.m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::CatVariable) != 0
            && m_state.HasRow(ObjectKind::Documents, document))
            categorical.insert({document, parent});
    }
    QSet<qint32> codes;
    for (const auto& pair : std::as_const(pairs))
        codes.insert(pair.second);
    for (const qint32 code : std::as_const(codes)) {
        RowBuffer row;
        if (!m_state.m_db.ReadRow(ObjectKind::Codes, code, row, false))
            continue;
        SetInt(row, CodeField::ActiveCodes, std::max(0, IntOf(row, CodeField::ActiveCodes) - activatedLost.value(code)));
        SetInt(row, CodeFrequencyField::DocumentCount,
               std::max(0, IntOf(row, CodeFrequencyField::DocumentCount) - documentsLost.value(code)));
        m_state.SetCodeShares(row);
        static_cast<void>(row.WriteBack());  // memory-only counters of a row just read
    }
    // A value the project refuses fails the deletion: no category is left stale.
    for (const auto& [document, parent] : std::as_const(categorical)) {
        const qint32 field = m_state.m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::CatVariable);
        if (!m_state.q->UpdateCategoricalValue(document, parent, field))
            return false;
    }
    return true;
}

void ObjectDeletion::AnnounceDeletion(const Deletion& deletion, int progressText)
{
    QSet<QPair<qint32, qint32>> told;
    // Objects of one topic in a row go to the windows together: a list
    // drops thousands of rows in one step, not one at a time.
    for (qsizetype first = 0; first < deletion.removed.size();) {
        const qint32 topic = deletion.removed.at(first).topic;
        QList<qint32> keys;
        qsizetype next = first;
        for (; next < deletion.removed.size() && deletion.removed.at(next).topic == topic; ++next) {
            keys.append(deletion.removed.at(next).key);
            told.insert({topic, deletion.removed.at(next).key});
        }
        m_state.m_registry.NotifyDeletedMany(topic, keys);
        first = next;
    }
    // Thousands of changed objects (the documents and codes of the codings
    // that went) take the windows a second and more.
    std::optional<ExportProgress> progress;
    if (progressText != 0)
        progress.emplace(progressText, int(deletion.changed.size()));
    int done = 0;
    for (const ObjectRef& changed : deletion.changed) {
        if (progress)
            progress->Step(++done);
        if (told.contains({changed.topic, changed.key}))
            continue;
        told.insert({changed.topic, changed.key});
        m_state.q->NotifyChanged(changed.topic, changed.key);
    }
}
