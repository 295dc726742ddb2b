// Documents: which one the browser shows.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/waitwindow.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

namespace {

/// Sets or clears the shown-in-browser bit of a document and commits it;
/// true when the row holds the bit as asked afterwards.
bool MarkShown(TopicDatabase& db, qint32 document, bool shown)
{
    RowBuffer row;
    FieldValue state;
    if (!db.ReadRow(ObjectKind::Documents, document, row, false) || !row.GetFieldValue(DocumentField::State, state))
        return false;
    const qint32 old = state.GetInt();
    const qint32 wanted = shown ? old | ObjectState::ShownInBrowser : old & ~ObjectState::ShownInBrowser;
    if (wanted == old)
        return true;
    state.SetInt(wanted);
    return row.Commit(RowBuffer::FieldsOnly);
}

}  // namespace

bool CKorDoc::SetOpenDocument(qint32 document, OpenMode mode)
{
    if (document == d->m_shownDocument)
        return true;
    if (mode == OpenMode::TabOnly) {
        d->m_registry.ShowDocument(ObjectKind::Documents, document, mode);
        return true;
    }
    // The new document is looked up before the old one is touched.
    RowBuffer row;
    FieldValue mediaFile;
    if (!d->m_db.ReadRow(ObjectKind::Documents, document, row, false))
        return false;
    row.GetFieldValue(DocumentField::MediaFile, mediaFile);
    const QString media = mediaFile.GetText().trimmed();
    row.Release();

    const WaitCursor wait;
    if (const qint32 old = std::exchange(d->m_shownDocument, 0); old && MarkShown(d->m_db, old, false)) {
        NotifyChanged(ObjectKind::Documents, old);
        NotifyRelatedChanged(ObjectKind::DocumentSetMembers, ObjectKind::Documents, old);
    }
    if (d->m_frame)
        d->m_frame->LoadMediaFile(QString());
    if (!MarkShown(d->m_db, document, true))
        return false;
    d->m_shownDocument = document;
    NotifyChanged(ObjectKind::Documents, document);
    NotifyRelatedChanged(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document);
    d->m_registry.ShowDocument(ObjectKind::Documents, document, mode);
    for (const qint32 topic : {ObjectKind::Codings, ObjectKind::Memos, ObjectKind::Links})
        d->AnnounceChildren(topic, ObjectKind::Documents, document, BroadcastKind::OpenDocumentItems);
    if (d->m_frame) {
        d->m_frame->RebuildGeoLinkList();
        d->m_frame->LoadMediaFile(media);
        d->m_frame->RefreshBrowser();
    }
    return true;
}

bool CKorDoc::OpenSetMemberDocument(qint32 member, OpenMode mode)
{
    if (!d->m_db.HasRow(ObjectKind::DocumentSetMembers, member))
        return false;
    return SetOpenDocument(d->m_db.GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::ObjectID), mode);
}

void CKorDoc::OpenDocuments(const QList<qint32>& documents, bool resetTabs)
{
    if (documents.isEmpty())
        return;
    if (resetTabs)
        d->m_registry.NotifyDeleted(BroadcastKind::DocumentTabs, 0);
    for (qsizetype i = documents.size() - 1; i >= 0; --i) {
        const qint32 document = documents.at(i);
        // The document is shown again as the list asks: it loses its mark
        // first, so that no two rows carry it.
        if (document == d->m_shownDocument && MarkShown(d->m_db, document, false))
            d->m_shownDocument = 0;
        // An absent document is left out; the others open all the same.
        static_cast<void>(SetOpenDocument(document, i == 0 ? OpenMode::NewTab : OpenMode::TabOnly));
    }
}

bool CKorDoc::GetDocumentSourceInfo(qint32 document, QString& link1, QString& link2, QString& link3) const
{
    if (!d->m_db.HasRow(ObjectKind::Documents, document))
        return false;
    link1 = rowfields::TextOfKey(d->m_db, ObjectKind::Documents, document, DocumentField::ExtLink1);
    link2 = rowfields::TextOfKey(d->m_db, ObjectKind::Documents, document, DocumentField::ExtLink2);
    link3 = rowfields::TextOfKey(d->m_db, ObjectKind::Documents, document, DocumentField::ExtLink3);
    return true;
}
