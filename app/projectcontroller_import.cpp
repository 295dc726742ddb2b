// The frame's part of the document file import: the command on the
// documents root and on groups, and files dropped on the document tree.

#include "app/projectcontroller.h"
#include "app/projectopen.h"
#include "document/documentfileimport.h"
#include "document/kordoc.h"

void ProjectController::ImportDocumentFiles(qint32 group, QStringList* paths, QList<qint32>* ids, bool noSizeQuestion)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    DocumentFileImport(*document).Run(group, paths, ids, noSizeQuestion);
}

qint32 ProjectController::ImportGroupOf(qint32 nodeKind, qint32 id) const
{
    const CKorDoc* document = DocumentIfOpen(m_document);
    return document ? ::ImportGroupOf(*document, nodeKind, id) : 0;
}
