// Merging another project into the open one: thin calls into the merge
// service, with the windows held until the merge is committed.

#include "document/kordoc.h"

#include "document/documentids.h"
#include "document/kordoc_p.h"
#include "document/memosandlinks.h"
#include "document/rowfields.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QSet>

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

namespace {

using namespace rowfields;

/// A document's group and name as the imports find a document: lower-cased,
/// the top level an empty group.
QString NameKey(const TopicDatabase& db, qint32 document)
{
    const qint32 group = db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID);
    const QString groupName = group ? TextOfKey(db, ObjectKind::DocumentGroups, group, GroupField::Name) : QString();
    return groupName.trimmed().toLower() + u'\t' +
           TextOfKey(db, ObjectKind::Documents, document, DocumentField::Name).trimmed().toLower();
}

/// What a merge found in the project before it ran, to tell afterwards
/// what it added: a merge adds the other project's documents as new ones,
/// so two copies of one study give every document twice.
class MergeTally {
public:
    explicit MergeTally(const TopicDatabase& db) : m_db(db)
    {
        for (const qint32 topic : kTopics)
            m_rows.append(db.GetRowCount(topic));
        QList<qint32> documents;
        db.GetAllKeys(ObjectKind::Documents, documents);
        m_documents = QSet<qint32>(documents.cbegin(), documents.cend());
        for (const qint32 document : std::as_const(documents))
            m_names.insert(NameKey(db, document));
    }

    QString Report() const
    {
        QList<qint32> added;
        for (int i = 0; i < kTopics.size(); ++i)
            added.append(m_db.GetRowCount(kTopics.at(i)) - m_rows.at(i));
        QString text = LoadString(DocumentText::MergeAdded)
                           .arg(added.at(0))
                           .arg(added.at(1))
                           .arg(added.at(2))
                           .arg(added.at(3));
        QList<qint32> documents;
        m_db.GetAllKeys(ObjectKind::Documents, documents);
        qint32 named = 0;
        for (const qint32 document : std::as_const(documents))
            named += !m_documents.contains(document) && m_names.contains(NameKey(m_db, document)) ? 1 : 0;
        if (named > 0)
            text += u'\n' + LoadString(DocumentText::MergeNamesPresent).arg(named);
        return text;
    }

private:
    inline static const QList<qint32> kTopics = {ObjectKind::Documents, ObjectKind::Codes, ObjectKind::Codings,
                                                 ObjectKind::Memos};
    const TopicDatabase& m_db;
    QList<qint32> m_rows;
    QSet<qint32> m_documents;
    QSet<QString> m_names;
};

}  // namespace

bool CKorDoc::MergeProject(MergeSource& source, bool replaceCodeMemos)
{
    if (!d->m_merge || !d->m_engine)
        return false;
    const MergeTally tally(d->m_db);
    QString error;
    bool begun = false;
    bool merged = false;
    bool committed = false;
    {
        // The codes, counters and rows the steps write are not announced
        // one by one: the windows start again from the merged project once
        // it is in the file, and hear nothing of a rollback. New codes put
        // their colours into the colour filters, which follow it too.
        Transaction transaction(*this, Transaction::Undo::RowsAndLists);
        begun = transaction.IsActive();
        merged = begun && d->m_merge->MergeProject(*this, source, replaceCodeMemos, error);
        committed = merged && transaction.CommitAndRestartWindows(true);
    }
    if (committed) {
        CloseWaitWindow();
        ShowMessage(tally.Report(), MessageKind::Information);
        return true;
    }
    // The file refused to start or to take what was merged (a full disk):
    // the store says why.
    if (const QString stored = d->m_engine->LastError(); (!begun || merged) && !stored.isEmpty())
        error = LoadString(kMergeNotWrittenText).arg(stored);
    ShowMessage(error.isEmpty() ? LoadString(DocumentText::MergeFailed) : error, MessageKind::Error);
    return false;
}

