// The pane toggles and the Modeler window's command.

#include "app/panecontroller.h"

#include "app/appids.h"
#include "app/mainframe.h"
#include "visual/modelerdlg.h"

PaneController::PaneController(CMainFrame& frame) : m_frame(frame) {}

bool PaneController::OnCommand(int id)
{
    switch (id) {
    case CommandId::PaneDocumentTree:
    case CommandId::PaneCodeTree:
    case CommandId::PaneDocumentBrowser:
    case CommandId::PaneRetrievedSegments:
        m_frame.MutableSettings().buttonState = 1;
        m_frame.ArrangePanes(CMainFrame::BitOf(m_frame.HostOf(id)), true);
        return true;
    case FrameModelerCommand::Open:
        m_frame.Trees().OnModeler();
        return true;
    default:
        return false;
    }
}

bool PaneController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case CommandId::PaneDocumentTree:
    case CommandId::PaneCodeTree:
    case CommandId::PaneDocumentBrowser:
    case CommandId::PaneRetrievedSegments:
        // The last pane shown cannot be hidden: its toggle rests.
        ui.Enable(m_frame.Settings().viewState != CMainFrame::BitOf(m_frame.HostOf(ui.id)));
        ui.SetCheck((m_frame.Settings().viewState & CMainFrame::BitOf(m_frame.HostOf(ui.id))) != 0);
        return true;
    case FrameModelerCommand::Open:
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}
