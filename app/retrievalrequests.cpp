/*
 * Answers the retrieval-function dialog and the segments pane from the project document, the
 * quick-code list and the request router. Counting takes the settings it is handed and emits
 * nothing, while a rerun takes the document's own settings and reports its figures by signal.
 * Without an open project, counts are 0, lists of activated codes are empty and a rerun does
 * nothing.
 */
#include "app/retrievalrequests.h"

#include "app/projectopen.h"
#include "app/quickcodes.h"
#include "document/activation.h"
#include "document/requestowner.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "foundation/optionsrecord.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"

void CRetrievalRequests::Request(NotifyHead& record)
{
    m_requests.Request(record);
}

qint32 CRetrievalRequests::CountRetrieval(const OptionsRecord& settings)
{
    return IsProjectOpen(m_document) ? m_document->RunRetrieval(settings, RetrievalRun::CountOnly) : 0;
}

void CRetrievalRequests::RetrievalSettingsApplied()
{
    RerunRetrieval();
}

void CRetrievalRequests::RerunRetrieval()
{
    if (!IsProjectOpen(m_document))
        return;
    OptionsRecord& settings = m_document->GetRetrievalSettings();
    const qint32 segments = m_document->RunRetrieval(settings, RetrievalRun::Announce);
    emit RetrievalRerun(m_document->GetActivation().Count(ObjectKind::Codes), segments, settings.Describe(true));
}

QString CRetrievalRequests::CodeName(qint32 code)
{
    ListNotifyInfo info;
    info.topic = ObjectKind::Codes;
    info.itemId = code;
    info.mask = ListNotifyMask::Name;
    // The name is asked for through the same router as the pane's requests; if the record comes
    // back not handled, the result is an empty string.
    info.query = true;
    Request(info);
    return info.handled ? info.name : QString();
}

QList<qint32> CRetrievalRequests::ActivatedCodes()
{
    return IsProjectOpen(m_document) ? m_document->GetQueries().ActivatedRows(ObjectKind::Codes, CodeField::State)
                                     : QList<qint32>();
}

QList<QPair<qint32, QString>> CRetrievalRequests::QuickCodes()
{
    QList<QPair<qint32, QString>> entries;
    CQuickCodeList& list = m_quickCodes;
    const QList<qint32> codes = list.Codes();
    // Relies on the model's rows having the same order as Codes(), since code and name are paired
    // by row.
    for (int row = 0; row < codes.size(); ++row)
        entries.append({codes.at(row), list.data(list.index(row)).toString()});
    return entries;
}
