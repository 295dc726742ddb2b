// The frame's side of the retrieved segments: the pane in its view, the
// retrieval-function dialog and the commands around them.

#include "app/mainframe.h"
#include "app/retrievalcontroller.h"

#include "app/appids.h"
#include "app/retrievalrequests.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "retrieval/retrievalfunctiondlg.h"
#include "retrieval/segmentsctrl.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"
#include "ui/commandstate.h"
#include "ui/weightrangedlg.h"
#include "app/optionscontroller.h"
#include "app/framestatusbar.h"

#include <QApplication>

RetrievalController::RetrievalController(CMainFrame& frame) : m_frame(frame) {}

RetrievalController::~RetrievalController() = default;

CRetrievalFunctionDlg* RetrievalController::RetrievalFunctionDialog() const
{
    return m_dialog;
}

void RetrievalController::OpenRetrievalFunctionDialog()
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    if (!m_frame.GetDocument())
        return;
    m_dialog =
        new CRetrievalFunctionDlg(&m_frame.RetrievalRequests(), &m_frame.Document()->GetRetrievalSettings(), &m_frame);
    m_dialog->setWindowFlag(Qt::Tool);
    m_dialog->show();
}

bool RetrievalController::OnCommand(int id)
{
    switch (id) {
    case CommandId::RetrievalFunction: OpenRetrievalFunctionDialog(); return true;
    case CommandId::ShowSegmentMemos:
        if (m_frame.Segments()->MemosShown())
            m_frame.Segments()->HideMemos();
        else
            m_frame.Segments()->ShowMemos();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_frame.RetrievalRequests().RerunRetrieval();
        QApplication::restoreOverrideCursor();
        return true;
    default: return false;
    }
}

bool RetrievalController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case CommandId::RetrievalFunction:
        ui.Enable(m_frame.GetDocument() != nullptr);
        return true;
    case CommandId::ShowSegmentMemos:
        ui.Enable(true);
        ui.SetCheck(m_frame.Segments() && m_frame.Segments()->MemosShown());
        return true;
    default: return false;
    }
}

void RetrievalController::OnStatusPaneCommand(int pane, int flag)
{
    if (!m_frame.GetDocument())
        return;
    OptionsRecord& settings = m_frame.Document()->GetRetrievalSettings();
    const auto rerun = [this] {
        m_frame.RetrievalRequests().RerunRetrieval();
        m_frame.Status().Update();
    };
    switch (pane) {
    case StatusPane::Weight: m_frame.Options().EditDefaultWeight(); break;
    case StatusPane::WeightFilter:
        // The right part edits the range of a filter that is on; the left
        // part switches the filter.
        if (flag && settings.weightFilter) {
            EditWeightRange();
        } else if (!flag) {
            settings.weightFilter = !settings.weightFilter;
            rerun();
        }
        break;
    case StatusPane::Subcodes:
        settings.l4 = !settings.l4;
        rerun();
        break;
    case StatusPane::SortKey:
        // A key outside 1 to 3 stays, the retrieval still runs again.
        if (settings.sortOrder >= 1 && settings.sortOrder <= 3)
            settings.sortOrder = settings.sortOrder % 3 + 1;
        rerun();
        break;
    case StatusPane::Settings: OpenRetrievalFunctionDialog(); break;
    default: break;
    }
}

void RetrievalController::EditWeightRange()
{
    if (!m_frame.GetDocument())
        return;
    OptionsRecord& settings = m_frame.Document()->GetRetrievalSettings();
    CWeightRangeDlg dialog(&m_frame, settings.weightMinimum, settings.weightMaximum);
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.weightMaximum = dialog.Upper();
    // A maximum below the minimum is taken for both.
    settings.weightMinimum = std::min(dialog.Lower(), dialog.Upper());
    if (settings.weightFilter)
        m_frame.RetrievalRequests().RerunRetrieval();
    m_frame.Status().Update();
}
