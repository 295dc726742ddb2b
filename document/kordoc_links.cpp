// Links between places in documents and the media time marks of documents:
// the parts MemosAndLinks and MediaMarks keep them.

#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "document/mediamarks.h"
#include "document/memosandlinks.h"

// ---- Links -------------------------------------------------------------------------

bool CKorDoc::AddLink(LinkRecord& record)
{
    return d->m_memos->AddLink(record);
}

// The record goes on by non-const reference, as in AddLink, so the caller must pass a variable and
// should not count on its fields being the same after the call.
bool CKorDoc::UpdateLink(LinkRecord& record)
{
    return d->m_memos->UpdateLink(record);
}

bool CKorDoc::DeleteFirstLink()
{
    return d->m_memos->DeleteFirstLink();
}

bool CKorDoc::HasWaitingLink() const
{
    return d->m_memos->HasWaitingLink();
}

// The store pointer is handed on as given: nothing here replaces a null one with the open
// project's database, so what null means is settled in IsLinkPlaceFree of the part.
bool CKorDoc::IsLinkPlaceFree(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                              const TopicDatabase* store) const
{
    return d->m_memos->IsLinkPlaceFree(document, page, start, finish, x1, x2, store);
}

// ---- Media marks -------------------------------------------------------------------

bool CKorDoc::AddMediaMarks(qint32 document, const QList<MediaMarkRecord>& marks)
{
    return d->m_mediaMarks->Add(document, marks);
}

// Unlike AddMediaMarks, this takes the marks by non-const reference, so the caller's own list is
// open to change by the part.
bool CKorDoc::StoreMediaMarks(qint32 document, QList<MediaTimestamp>& marks, const QList<qsizetype>& indexes)
{
    return d->m_mediaMarks->Store(document, marks, indexes);
}

bool CKorDoc::GetMediaMark(qint32 mark, MediaMarkRecord& record) const
{
    return d->m_mediaMarks->Get(mark, record);
}

bool CKorDoc::DeleteMediaMark(qint32 mark)
{
    return d->m_mediaMarks->Delete(mark);
}

// Uses neither the document nor its parts: the call goes to MediaMarks by name, and the results
// come back in fileName and time.
bool CKorDoc::ParseTimeMark(const QString& text, QString& fileName, QString& time)
{
    return MediaMarks::ParseTimeMark(text, fileName, time);
}
