// The write of one document file import: new groups, documents and the
// media marks of transcripts in one transaction, announced afterwards.

#include "document/kordoc.h"

#include "document/documentfileimport.h"
#include "document/documentids.h"
#include "document/kordoc_p.h"
#include "document/rowfields.h"
#include "document/mediamarks.h"
#include "foundation/externalfiles.h"
#include "foundation/waitwindow.h"
#include "store/storeids.h"

#include <QHash>

using namespace rowfields;

bool CKorDoc::AddImportedDocuments(const DocumentImportBatch& batch, QList<qint32>& ids)
{
    ids.clear();
    QList<qint32> groups;
    QList<qint32> documents;
    QList<qint32> documentGroups;
    QHash<qint32, qint32> nextIndex;   // by group: the Index behind its last document
    {
        // All documents of the import or none: a failed write rolls back
        // memory and file, and nothing has been announced yet.
        StoreTransaction transaction(&d->m_db);
        if (!transaction.IsActive())
            return false;
        for (const QString& name : batch.newGroups) {
            const qint32 group = d->AddDocumentGroupRow(name, -1);
            if (!group)
                return false;
            groups.append(group);
        }
        for (const ImportedDocument& imported : batch.documents) {
            const qint32 group = imported.newGroup >= 0 ? groups.value(imported.newGroup) : imported.group;
            if (!d->IsValidGroup(group))
                return false;
            const bool reference =
                imported.kind != DocumentKind::RichText && !StripExternPrefix(&imported.content).isEmpty();
            // They are shown behind the group's documents, and so they load.
            if (!nextIndex.contains(group))
                nextIndex.insert(group, d->IndexAfterLastDocument(group));
            qint32& index = nextIndex[group];
            const qint32 document = d->CreateRow(
                ObjectKind::Documents,
                [&](RowBuffer& row, qint32 key) {
                    return d->FillNewDocument(row, key, group, imported.name, DocumentText::DefaultRichTextName,
                                          imported.mediaFile) &&
                           SetInt(row, DocumentField::Index, index) &&
                           SetInt(row, DocumentField::DocType, imported.kind) &&
                           SetBlob(row, DocumentField::Text, imported.content) &&
                           (reference || SetInt(row, DocumentField::Size, imported.size));
                },
                true);
            if (!document || (!imported.marks.isEmpty() && !d->m_mediaMarks->Add(document, imported.marks)))
                return false;
            documents.append(document);
            documentGroups.append(group);
            if (index > 0)
                ++index;
            KeepWaitWindowPainted();
        }
        if (!transaction.Commit())
            return false;
    }
    for (const qint32 group : std::as_const(groups))
        d->m_registry.NotifyAdded(ObjectKind::DocumentGroups, group, -1, ObjectKind::DocumentsRoot, 0, false);
    for (qsizetype i = 0; i < documents.size(); ++i) {
        d->m_registry.NotifyAdded(ObjectKind::Documents, documents[i], -1, ObjectKind::DocumentGroups,
                                  documentGroups[i], i + 1 == documents.size());
        KeepWaitWindowPainted();
    }
    ids = documents;
    return true;
}
