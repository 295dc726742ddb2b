// The frame's side of the retrieved segments: the pane in its view, the
// retrieval-function dialog and the commands around them.

#include "app/mainframe.h"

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

#include <QApplication>

namespace {


}  // namespace

// Sets up the retrieved-segments pane and runs the retrieval again when its settings change. The
// status bar and the weight range dialog work on the same settings record, which the document
// owns: they change it first, then call RerunRetrieval and refresh the status bar. The requests
// object made here serves the pane, the function dialog and those reruns, so this method has to
// run before the commands below.
void CMainFrame::BuildSegmentsPane()
{
    m_retrievalRequests = std::make_unique<CRetrievalRequests>(*this, m_document);
    m_segments = new SegmentsCtrl(this);
    m_segments->setWindowTitle(LoadString(AppText::RetrievedSegments));
    // The memo display as the user left it.
    if (!m_settings.showMemos)
        m_segments->HideMemos();
    // The pane gets a plain pointer to the requests object, which the frame owns and which
    // therefore must exist first.
    m_segments->SetOwner(m_retrievalRequests.get());
    connect(m_segments, &SegmentsCtrl::OwnerCommand, this, [this](int id) { m_commands.Execute(id); });
    connect(this, &CMainFrame::StatusPaneDoubleClicked, this, &CMainFrame::OnStatusPaneCommand);
    // Without a document the pane is still built and wired, but has no project and is not
    // registered.
    if (m_document) {
        m_segments->SetDocument(m_document);
        m_document->GetRegistry().Register(m_segments);
    }
}

CRetrievalFunctionDlg* CMainFrame::RetrievalFunctionDialog() const
{
    return m_retrievalDialog;
}

void CMainFrame::OpenRetrievalFunctionDialog()
{
    // A dialog that is already there is brought forward, so there are never two editing the same
    // settings.
    if (m_retrievalDialog) {
        m_retrievalDialog->raise();
        m_retrievalDialog->activateWindow();
        return;
    }
    if (!m_document || !m_document->GetEngine())
        return;
    // The dialog is given the address of the document's own settings record, not a copy.
    m_retrievalDialog =
        new CRetrievalFunctionDlg(m_retrievalRequests.get(), &m_document->GetRetrievalSettings(), this);
    // Set before show(), since Qt hides a widget when its window flags change.
    m_retrievalDialog->setWindowFlag(Qt::Tool);
    m_retrievalDialog->show();
}

bool CMainFrame::OnRetrievalCommand(int id)
{
    switch (id) {
    case CommandId::RetrievalFunction: OpenRetrievalFunctionDialog(); return true;
    case CommandId::ShowSegmentMemos:
        if (m_segments->MemosShown())
            m_segments->HideMemos();
        else
            m_segments->ShowMemos();
        // Qt stacks override cursors, so this one needs exactly one restore after the rerun.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_retrievalRequests->RerunRetrieval();
        QApplication::restoreOverrideCursor();
        return true;
    default: return false;
    }
}

bool CMainFrame::OnUpdateRetrievalCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case CommandId::RetrievalFunction:
        ui.Enable(m_document && m_document->GetEngine());
        return true;
    case CommandId::ShowSegmentMemos:
        ui.Enable(true);
        // The check mark follows the pane's real state, not a saved setting.
        ui.SetCheck(m_segments && m_segments->MemosShown());
        return true;
    default: return false;
    }
}

void CMainFrame::OnStatusPaneCommand(int pane, int flag)
{
    if (!m_document || !m_document->GetEngine())
        return;
    OptionsRecord& settings = m_document->GetRetrievalSettings();
    // The switches below change the settings record first and then call this, so the retrieval and
    // the status bar both see the new value.
    const auto rerun = [this] {
        m_retrievalRequests->RerunRetrieval();
        UpdateStatusBar();
    };
    switch (pane) {
    case StatusPane::Weight: EditDefaultWeight(); break;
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
    // Steps through the keys 1, 2, 3 and round again: 2 % 3 + 1 gives 3, and 3 % 3 + 1 gives 1.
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

void CMainFrame::EditWeightRange()
{
    if (!m_document || !m_document->GetEngine())
        return;
    OptionsRecord& settings = m_document->GetRetrievalSettings();
    CWeightRangeDlg dialog(this, settings.weightMinimum, settings.weightMaximum);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // With 60 entered as lower and 40 as upper, the maximum becomes 40 and the minimum min(60,
    // 40), also 40, so the stored range is never reversed.
    settings.weightMaximum = dialog.Upper();
    // A maximum below the minimum is taken for both.
    settings.weightMinimum = std::min(dialog.Lower(), dialog.Upper());
    // With the filter off the new range is only kept for later; the status bar is refreshed either
    // way.
    if (settings.weightFilter)
        m_retrievalRequests->RerunRetrieval();
    UpdateStatusBar();
}
