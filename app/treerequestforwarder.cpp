/*
 * Passes requests to the document only while a project is open. The identity comes from the
 * engine's path and is also empty when that file does not exist.
 */
#include "app/treerequestforwarder.h"

#include "app/projectopen.h"
#include "document/documentrequests.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "store/projectdataengine.h"

#include <QFileInfo>

void CTreeRequestForwarder::Request(NotifyHead& record)
{
    if (IsProjectOpen(m_document))
        AnswerDocumentRequest(*m_document, record);
}

QString CTreeRequestForwarder::ProjectIdentity() const
{
    const ProjectDataEngine* engine = m_document ? m_document->GetEngine() : nullptr;
    return engine ? QFileInfo(engine->GetPath()).canonicalFilePath() : QString();
}
