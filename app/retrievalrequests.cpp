#include "app/retrievalrequests.h"

#include "app/mainframe.h"
#include "app/projectopen.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "foundation/optionsrecord.h"
#include "retrieval/retrievalengine.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/commandstate.h"

#include <QLabel>

namespace {


}  // namespace

void CRetrievalRequests::Request(NotifyHead& record)
{
    m_frame.Request(record);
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
    if (QLabel* pane = m_frame.Status().Pane(StatusPane::Codes))
        pane->setText(QString::number(m_document->GetActivation().Count(ObjectKind::Codes)));
    if (QLabel* pane = m_frame.Status().Pane(StatusPane::Segments))
        pane->setText(QString::number(segments));
    if (QLabel* pane = m_frame.Status().Pane(StatusPane::Settings))
        pane->setText(settings.Describe(true));
}

QString CRetrievalRequests::CodeName(qint32 code)
{
    ListNotifyInfo info;
    info.topic = ObjectKind::Codes;
    info.itemId = code;
    info.mask = ListNotifyMask::Name;
    info.query = true;
    Request(info);
    return info.handled ? info.name : QString();
}

QList<qint32> CRetrievalRequests::ActivatedCodes()
{
    return IsProjectOpen(m_document) ? retrieval::RetrievalEngine::CollectActivatedCodes(m_document->GetDatabase()) : QList<qint32>();
}

QList<QPair<qint32, QString>> CRetrievalRequests::QuickCodes()
{
    QList<QPair<qint32, QString>> entries;
    CQuickCodeList& list = m_frame.QuickCodes();
    const QList<qint32> codes = list.Codes();
    for (int row = 0; row < codes.size(); ++row)
        entries.append({codes.at(row), list.data(list.index(row)).toString()});
    return entries;
}
