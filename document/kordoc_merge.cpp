// Merging another project into the open one: thin calls into the merge
// service, with the windows held until the merge is committed.

#include "document/kordoc.h"

#include "document/documentids.h"
#include "document/kordoc_p.h"
#include "document/memosandlinks.h"
#include "document/rowfields.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "store/projectdataengine.h"

namespace {

constexpr int kMergeNotWrittenText = 218183;   ///< "%1" the reason

}  // namespace

void CKorDoc::SetMergeService(IProjectMergeService* service)
{
    d->m_merge = service;
}

IProjectMergeService* CKorDoc::GetMergeService() const
{
    return d->m_merge;
}

std::unique_ptr<MergeSource> CKorDoc::OpenMergeSource(const QString& path)
{
    if (!d->m_merge || !d->m_engine || path.isEmpty())
        return nullptr;
    if (IsOpenProjectPath(path)) {
        d->ShowError(DocumentText::MergeOpenProject, path, {});
        return nullptr;
    }
    QString error;
    std::unique_ptr<MergeSource> source = d->m_merge->OpenSource(*this, path, error);
    if (!source && !error.isEmpty())
        ShowMessage(error, MessageKind::Error);
    return source;
}

bool CKorDoc::MergeProject(MergeSource& source, bool replaceCodeMemos)
{
    if (!d->m_merge || !d->m_engine)
        return false;
    QString error;
    bool begun = false;
    bool merged = false;
    {
        // The codes, counters and rows the steps write are not announced
        // one by one: the windows start again from the merged project once
        // it is in the file, and hear nothing of a rollback. New codes put
        // their colours into the colour filters, which follow it too.
        Transaction transaction(*this, Transaction::Undo::RowsAndLists);
        begun = transaction.IsActive();
        merged = begun && d->m_merge->MergeProject(*this, source, replaceCodeMemos, error);
        if (merged && transaction.CommitAndRestartWindows(true))
            return true;
    }
    // The file refused to start or to take what was merged (a full disk):
    // the store says why.
    if (const QString stored = d->m_engine->LastError(); (!begun || merged) && !stored.isEmpty())
        error = LoadString(kMergeNotWrittenText).arg(stored);
    ShowMessage(error.isEmpty() ? LoadString(DocumentText::MergeFailed) : error, MessageKind::Error);
    return false;
}

bool CKorDoc::IsNewDocumentLink(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                                const TopicDatabase* store) const
{
    return d->m_memos->IsLinkPlaceFree(document, page, start, finish, x1, x2, store);
}

bool CKorDoc::IsNewDocumentMemo(qint32 document, qint32 page, qint32 position, const QString& title,
                                const TopicDatabase* store) const
{
    return d->m_memos->IsMemoPlaceFree(document, page, position, title, store);
}
