#pragma once

#include "foundation/commandtarget.h"

class CMainFrame;

/// @short The pane toggles (a toggle shows or hides the view hosting its
/// content) and the command that opens the Modeler window.
class PaneController : public ICommandTarget {
public:
    explicit PaneController(CMainFrame& frame);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    CMainFrame& m_frame;
};
