// Memos: free memos, the memos of codes, documents, groups, sets and the
// project, memos at places in documents, a document made from a memo, and
// the memos linked to codes. The part MemosAndLinks keeps them.

#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "document/memosandlinks.h"

#include "store/storeids.h"

// Passes each memo request to the MemosAndLinks part and returns its answer unchanged, with no
// checks on the way. The memos of codes, documents, groups and sets share one call, GetObjectMemo,
// and differ only in the ObjectKind put in front of the key; set members and the project have
// calls of their own. In these getters, create and the out-parameter created go through as they
// are.
qint32 CKorDoc::NewMemo(const QString& title, const QString& author, const QDateTime& date, const QByteArray& rtf)
{
    return d->m_memos->NewMemo(title, author, date, rtf);
}

// The kind given here must fit the key: the same number names different objects in different
// topics, so a wrong kind would reach the memo of another object.
qint32 CKorDoc::GetCodeMemo(qint32 code, bool& created, bool create, const QByteArray& rtf)
{
    return d->m_memos->GetObjectMemo(ObjectKind::Codes, code, created, create, rtf);
}

qint32 CKorDoc::GetDocumentMemo(qint32 document, bool& created, bool create, const QByteArray& rtf)
{
    return d->m_memos->GetObjectMemo(ObjectKind::Documents, document, created, create, rtf);
}

qint32 CKorDoc::GetGroupMemo(qint32 group, bool& created, bool create, const QByteArray& rtf)
{
    return d->m_memos->GetObjectMemo(ObjectKind::DocumentGroups, group, created, create, rtf);
}

qint32 CKorDoc::GetSetMemo(qint32 set, bool& created, bool create, const QByteArray& rtf)
{
    return d->m_memos->GetObjectMemo(ObjectKind::DocumentSets, set, created, create, rtf);
}

// Takes the key of the membership row and not a topic with it, so it cannot go through
// GetObjectMemo as the set itself does.
qint32 CKorDoc::GetSetMemberMemo(qint32 member, bool& created, bool create, const QByteArray& rtf)
{
    return d->m_memos->GetSetMemberMemo(member, created, create, rtf);
}

qint32 CKorDoc::GetProjectMemo(bool& created, bool create, const QByteArray& rtf)
{
    return d->m_memos->GetProjectMemo(created, create, rtf);
}

qint32 CKorDoc::NewDocumentMemo(qint32 document, qint32 page, qint32 position, qint32 paragraph)
{
    return d->m_memos->NewDocumentMemo(document, page, position, paragraph);
}

qint32 CKorDoc::NewDocumentFromMemo(qint32 memo)
{
    return d->m_memos->NewDocumentFromMemo(memo);
}

QList<qint32> CKorDoc::GetMemoCodes(qint32 memo)
{
    return d->m_memos->GetMemoCodes(memo);
}

bool CKorDoc::CollectMemosOfCode(qint32 code, QList<qint32>& ids)
{
    return d->m_memos->CollectMemosOfCode(code, ids);
}

bool CKorDoc::CollectCodeMemos(QList<qint32>& ids)
{
    return d->m_memos->CollectCodeMemos(ids);
}

// As with IsLinkPlaceFree, the store pointer is passed on untouched, null included.
bool CKorDoc::IsMemoPlaceFree(qint32 document, qint32 page, qint32 position, const QString& title,
                              const TopicDatabase* store) const
{
    return d->m_memos->IsMemoPlaceFree(document, page, position, title, store);
}

bool CKorDoc::StoreMemo(const MemoEdit& edit)
{
    return d->m_memos->StoreMemo(edit);
}
