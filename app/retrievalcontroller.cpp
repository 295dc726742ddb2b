// The frame's side of the retrieved segments: the pane in its view, the
// retrieval-function dialog and the commands around them.

#include "app/retrievalcontroller.h"

#include "app/appids.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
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

RetrievalController::RetrievalController(CKorDoc* document, FrameServices& services, const FrameViews& views)
    : m_document(document), m_services(services), m_views(views)
{
}

RetrievalController::~RetrievalController() = default;

CRetrievalFunctionDlg* RetrievalController::RetrievalFunctionDialog() const
{
    return m_dialog;
}

void RetrievalController::OpenRetrievalFunctionDialog()
{
    // The QPointer turns null when the dialog object is destroyed, so a later call builds a new
    // one; while the object lives, this branch keeps a second dialog from being made.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    if (!IsProjectOpen(m_document) || !m_host)
        return;
    // The dialog gets a pointer to the document's own settings record, the one the status-bar
    // commands change too, so no copy here has to be kept in step.
    m_dialog = new CRetrievalFunctionDlg(m_host, &m_document->GetRetrievalSettings(), m_services.Window());
    m_dialog->setWindowFlag(Qt::Tool);
    m_dialog->show();
}

bool RetrievalController::OnCommand(int id)
{
    switch (id) {
    case CommandId::RetrievalFunction: OpenRetrievalFunctionDialog(); return true;
    case CommandId::ShowSegmentMemos:
        if (m_views.segments->MemosShown())
            m_views.segments->HideMemos();
        else
            m_views.segments->ShowMemos();
        // The wait cursor covers the rerun only if the slots are connected directly, because emit
        // then returns after they have run. Override cursors form a stack, so this one needs
        // exactly one restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        emit RetrievalRerunRequested();
        QApplication::restoreOverrideCursor();
        return true;
    default: return false;
    }
}

bool RetrievalController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case CommandId::RetrievalFunction:
        ui.Enable(IsProjectOpen(m_document));
        return true;
    case CommandId::ShowSegmentMemos:
        ui.Enable(true);
        ui.SetCheck(m_views.segments && m_views.segments->MemosShown());
        return true;
    default: return false;
    }
}

void RetrievalController::OnStatusPaneCommand(int pane, int flag)
{
    if (!IsProjectOpen(m_document))
        return;
    // Bound by reference: the changes below land in the document's record before rerun announces
    // them.
    OptionsRecord& settings = m_document->GetRetrievalSettings();
    // The signal goes out first, so with directly connected slots the status bar is updated after
    // the retrieval has run.
    const auto rerun = [this] {
        emit RetrievalRerunRequested();
        m_services.UpdateStatus();
    };
    switch (pane) {
    case StatusPane::Weight: emit DefaultWeightEditRequested(); break;
    case StatusPane::WeightFilter:
        // The right part edits the range of a filter that is on; the left
        // part switches the filter.
        if (flag && settings.weightFilter) {
            // EditWeightRange emits the signal and updates the status bar itself, so rerun is not
            // called as well; a cancelled dialog changes nothing.
            EditWeightRange();
        } else if (!flag) {
            // A click on the right part while the filter is off meets neither condition and does
            // nothing.
            settings.weightFilter = !settings.weightFilter;
            rerun();
        }
        break;
    case StatusPane::Subcodes:
        settings.l4 = !settings.l4;
        rerun();
        break;
    // The key steps round in a circle: 1 gives 2, 2 gives 3, and 3 gives 3 % 3 + 1, which is 1
    // again.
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
    if (!IsProjectOpen(m_document))
        return;
    OptionsRecord& settings = m_document->GetRetrievalSettings();
    CWeightRangeDlg dialog(m_services.Window(), settings.weightMinimum, settings.weightMaximum);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Lower 60 with upper 40 stores 40 as the maximum and min(60, 40), again 40, as the minimum,
    // so the stored minimum does not exceed the maximum.
    settings.weightMaximum = dialog.Upper();
    // A maximum below the minimum is taken for both.
    settings.weightMinimum = std::min(dialog.Lower(), dialog.Upper());
    // With the filter off the new range is only stored; switching the filter on later runs the
    // retrieval with it.
    if (settings.weightFilter)
        emit RetrievalRerunRequested();
    m_services.UpdateStatus();
}
