// The frame's part of the document file import: the command on the
// documents root and on groups, and files dropped on the document tree.

#include "app/contextmenus.h"
#include "app/mainframe.h"
#include "app/projectcontroller.h"
#include "document/documentfileimport.h"
#include "document/kordoc.h"
#include "store/storeids.h"

void ProjectController::ImportDocumentFiles(qint32 group, QStringList* paths, QList<qint32>* ids, bool noSizeQuestion)
{
    CKorDoc* document = m_frame.GetDocument();
    if (!document)
        return;
    DocumentFileImport(*document).Run(group, paths, ids, noSizeQuestion);
}

qint32 ProjectController::ImportGroupOf(qint32 nodeKind, qint32 id) const
{
    const CKorDoc* document = m_frame.GetDocument();
    if (!document)
        return 0;
    switch (nodeKind) {
    case ObjectKind::DocumentGroups: return id;
    case ObjectKind::Documents: return qMax(0, document->GetDocumentGroup(id));
    default: return 0;
    }
}
