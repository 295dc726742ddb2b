#pragma once

#include "foundation/commandtarget.h"

#include <QPoint>

class CMainFrame;

/// @short The frame's small dialogs: the list and the archive of the
/// project's external files, the activation and inter-coder conditions, and
/// the display options of the browser's stripes.
class DialogController : public ICommandTarget {
public:
    explicit DialogController(CMainFrame& frame);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Collects the project's external files and lists them in their dialog.
    void OnShowExternals();
    /// Writes the found external files into "<project file>.zip" and reports
    /// what was archived and what could not be, or that there was nothing.
    void OnArchiveExternals();
    /// Opens the display options of the browser's stripes at the point
    /// (screen coordinates); the popup applies them itself.
    void ShowDisplayOptions(QPoint point);

private:
    CMainFrame& m_frame;
};
