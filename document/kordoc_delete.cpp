// Deletion of project objects: the store removes an object with everything
// that depends on it; here the deletions of one user action form one
// transaction, the windows hear what went and what changed, and the
// document forgets the ids it kept of the objects that went.

#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "document/memosandlinks.h"

#include "document/codings.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QSet>

#include <functional>
#include <optional>

using namespace rowfields;

bool CKorDoc::DeleteItem(qint32 topic, qint32 id)
{
    return d->HasRow(topic, id) && DeleteItems({ObjectRef{topic, id}});
}

namespace {

namespace DeletionText {
constexpr int Progress = 218950;   ///< "%1 of %2" objects deleted
constexpr int Windows = 218951;    ///< the windows hear of the deletion
constexpr int Writing = 219700;    ///< "%1 of %2" rows written to the file
constexpr int Updating = 219701;   ///< "%1 of %2" changed objects the windows heard of
}  // namespace DeletionText

/// From how many objects on a deletion takes long enough for the wait window.
constexpr qsizetype kWaitedDeletions = 2000;

}  // namespace

bool CKorDoc::DeleteItems(const QList<ObjectRef>& items)
{
    // Thousands of objects (a list's selection) take seconds: the wait
    // window counts them, then says that the windows are being updated.
    std::optional<WaitWindowScope> waiting;
    if (items.size() >= kWaitedDeletions)
        waiting.emplace(LoadString(DeletionText::Progress).arg(0).arg(items.size()));
    d->m_db.TakeDeletedDocumentFiles();
    ObjectDeletion::Deletion deletion;
    // The commit writes the removals to the file, which takes seconds too
    // (an enclosing transaction's commit, when there is one).
    std::function<void(qsizetype, qsizetype)> written;
    if (waiting) {
        written = [writing = std::optional<ExportProgress>()](qsizetype done, qsizetype total) mutable {
            if (!writing)
                writing.emplace(DeletionText::Writing, int(total));
            writing->Step(int(done));
        };
    }
    {
        // Counters that many removals count down (a document's codings) go
        // to the file once each, and the removed rows leave the indexes
        // together, when the deletion commits.
        Transaction transaction(*this);
        if (!transaction.IsActive() || !d->m_db.BatchRemovals(std::move(written)) ||
            !d->m_deletion.DeleteItemsInTransaction(items, deletion) || !transaction.Commit()) {
            d->m_db.TakeDeletedDocumentFiles();
            return false;
        }
    }
    if (deletion.removed.isEmpty())
        return false;
    if (waiting) {
        SetWaitText(LoadString(DeletionText::Windows));
        KeepWaitWindowPainted();
    }
    d->m_deletion.AnnounceDeletion(deletion, waiting ? DeletionText::Updating : 0);
    d->m_deletion.RepairAfterDeletion(deletion.removed);
    QStringList files = d->m_db.TakeDeletedDocumentFiles();
    d->m_deletion.OfferExternalCopies(files);
    return true;
}

bool ObjectDeletion::DeleteItemsInTransaction(const QList<ObjectRef>& items, Deletion& deletion)
{
    // Codings that go with their documents still counted for their codes.
    QList<CodingTrace> traces;
    const auto traceDocument = [&](qint32 document) {
        const bool activated = m_state.q->GetActivation().IsDocumentActivated(document);
        QList<qint32> codings;
        m_state.m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        for (const qint32 coding : std::as_const(codings))
            traces.append(
                {document, m_state.m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code), activated});
    };
    // A deleted code's codings counted in the categorical value of its
    // parent, which stays: (document, parent) pairs to recompute.
    QList<std::pair<qint32, qint32>> categorical;
    ExportProgress progress(DeletionText::Progress, int(items.size()));
    const bool counted = items.size() >= kWaitedDeletions;
    int done = 0;
    for (const ObjectRef& item : items) {
        if (counted)
            progress.Step(++done);
        // An object an earlier one took with it is gone already.
        if (!m_state.HasRow(item.topic, item.key))
            continue;
        switch (item.topic) {
        case ObjectKind::Codings:
        case ObjectKind::Links:
        case ObjectKind::MediaMarks:
            if (!DeleteRowsInTransaction(item.topic, {item.key}, deletion))
                return false;
            continue;
        case ObjectKind::Documents: traceDocument(item.key); break;
        case ObjectKind::DocumentGroups: {
            QList<qint32> documents;
            m_state.m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, item.key, documents);
            for (const qint32 document : std::as_const(documents))
                traceDocument(document);
            break;
        }
        case ObjectKind::Codes: {
            const qint32 parent = m_state.m_db.GetIntValue(ObjectKind::Codes, item.key, CodeField::Parent);
            if (parent == 0 || m_state.m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::CatVariable) == 0)
                break;
            QList<qint32> codings;
            m_state.m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, item.key, codings);
            for (const qint32 coding : std::as_const(codings)) {
                const std::pair<qint32, qint32> pair{
                    m_state.m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document), parent};
                if (!categorical.contains(pair))
                    categorical.append(pair);
            }
            break;
        }
        default: break;
        }
        const qsizetype firstRemoved = deletion.removed.size();
        if (!m_state.m_db.DeleteRow(item.topic, item.key, deletion.removed, deletion.changed))
            return false;
        deletion.removed.append(item);
        // Map links live in memory only and name links by value, not by
        // reference: those naming a link that went go too.
        for (qsizetype i = firstRemoved; i < deletion.removed.size(); ++i) {
            const ObjectRef gone = deletion.removed.at(i);
            if (gone.topic == ObjectKind::Links && !DeleteMapLinksOf(gone.key, deletion))
                return false;
        }
    }
    if (!SettleRemovedCodings(traces))
        return false;
    for (const auto& [document, parent] : std::as_const(categorical)) {
        const qint32 field = m_state.m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::CatVariable);
        FieldDescriptor descriptor;
        if (!m_state.HasRow(ObjectKind::Documents, document) || !m_state.HasRow(ObjectKind::Codes, parent) ||
            !m_state.m_db.GetFieldDescriptor(ObjectKind::Documents, field, descriptor))
            continue;
        if (!m_state.q->UpdateCategoricalValue(document, parent, field))
            return false;
        deletion.changed.append({ObjectKind::Documents, document});
    }
    // The project memo's id is kept in the file as well.
    const qint32 projectMemo = m_state.m_memos->ProjectMemo();
    if (projectMemo != 0 && !m_state.HasRow(ObjectKind::Memos, projectMemo) && m_state.m_engine &&
        !m_state.q->WriteSettingString(QLatin1String(SetupKey::ProjectMemo), QStringLiteral("0")))
        return false;
    return true;
}

void ObjectDeletion::RepairAfterDeletion(const QList<ObjectRef>& removed)
{
    QSet<qint32> codes;
    bool documentsWent = false;
    for (const ObjectRef& ref : removed) {
        if (ref.topic == ObjectKind::Codes)
            codes.insert(ref.key);
        else if (ref.topic == ObjectKind::Documents)
            documentsWent = true;
    }

    if (m_state.m_shownDocument != 0 && !m_state.HasRow(ObjectKind::Documents, m_state.m_shownDocument))
        m_state.m_shownDocument = 0;
    if (m_state.m_memos->ProjectMemo() != 0 && !m_state.HasRow(ObjectKind::Memos, m_state.m_memos->ProjectMemo()))
        m_state.m_memos->SetProjectMemo(0);
    // The counts follow the activated objects that went.
    m_state.m_activation.Recount(documentsWent, false);
    if (codes.isEmpty())
        return;
    m_state.m_activation.Recount(false, true);

    // Keys are never given out again, yet a kept id of a code that went
    // must not name it any longer.
    const auto forget = [&codes](qint32& id) {
        const bool named = id != 0 && codes.contains(id);
        if (named)
            id = 0;
        return named;
    };
    for (qint32& special : m_state.m_specialCodes)
        forget(special);
    if (qint32 pending = m_state.m_codings->PendingCode(); forget(pending))
        m_state.m_codings->ForgetPendingCode();
    m_state.m_lists.quickCodes.removeIf([&codes](qint32 code) { return codes.contains(code); });

    OptionsRecord& settings = m_state.m_options;
    const qint32 before = qint32(settings.codeIds.size());
    std::erase_if(settings.codeIds, [&codes](qint32 code) { return codes.contains(code); });
    bool rerun = qint32(settings.codeIds.size()) != before;
    // The codes the retrieval functions name, and the code that narrows
    // the plain retrieval; a change of the current function's code reruns it.
    qint32* const named[] = {&settings.codeA, &settings.enclosingCode, &settings.excludedCode,
                             &settings.followingCode, &settings.nearCode};
    constexpr RetrievalFunction kNamingFunction[] = {RetrievalFunction::OnlyCode, RetrievalFunction::Enclosing,
                                                     RetrievalFunction::NotOverlapping, RetrievalFunction::FollowedBy,
                                                     RetrievalFunction::Near};
    for (size_t i = 0; i < std::size(named); ++i) {
        if (forget(*named[i]) && settings.Function() == kNamingFunction[i])
            rerun = true;
    }
    if (forget(settings.documentCode) && settings.Function() == RetrievalFunction::Plain)
        rerun = true;
    if (rerun)
        m_state.q->RunRetrieval(m_state.m_options, RetrievalRun::Announce);
}

void ObjectDeletion::OfferExternalCopies(QStringList& files)
{
    if (files.isEmpty())
        return;
    // Only copies in the externals folder are offered; the costly look at
    // the remaining documents is made only when there are such copies.
    QString folder;
    QSet<QString> candidates;
    for (const QString& file : std::as_const(files)) {
        const QString copy = GetExternalCopyName(file, folder);
        if (!copy.isEmpty())
            candidates.insert(copy);
    }
    if (candidates.isEmpty())
        return;
    // A copy another document still uses stays.
    QList<qint32> documents;
    m_state.m_db.GetAllKeys(ObjectKind::Documents, documents);
    for (const qint32 document : std::as_const(documents)) {
        QStringList names;
        for (const qint32 field :
             {DocumentField::MediaFile, DocumentField::ExtLink1, DocumentField::ExtLink2, DocumentField::ExtLink3})
            names.append(m_state.FieldText(ObjectKind::Documents, document, field));
        RowBuffer row;
        FieldValue text;
        if (m_state.m_db.ReadRow(ObjectKind::Documents, document, row, true)
            && row.GetFieldValue(DocumentField::Text, text)) {
            const QByteArray* reference = text.GetExternalReference();
            names.append(StripExternPrefix(reference ? reference : text.GetBlob()));
        }
        for (const QString& name : std::as_const(names)) {
            if (!name.isEmpty())
                candidates.remove(GetExternalCopyName(name, folder));
        }
        if (candidates.isEmpty())
            return;
    }
    QStringList offered(candidates.cbegin(), candidates.cend());
    offered.sort();
    DeleteExternalCopies(offered);
}

bool CKorDoc::DeleteVariableListRow(qint32 field, bool codes)
{
    const qint32 list = codes ? ObjectKind::CodeVariables : ObjectKind::DocumentVariables;
    QList<ObjectRef> removed;
    QList<ObjectRef> changed;
    if (!d->HasRow(list, field) || !d->m_db.DeleteRow(list, field, removed, changed))
        return false;
    d->m_registry.NotifyDeleted(list, field);
    return true;
}
