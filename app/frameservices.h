#pragma once

struct FrameSettings;
class QWidget;

/// @short What a controller may ask of the frame it serves, and nothing
/// more: the parent of its dialogs, the browser's pending edit, the status
/// bar and the frame's settings.
///
/// Whether a project is open is asked of the document (projectopen.h); the
/// panes come in FrameViews, other controllers are reached by signals the
/// frame connects.
class FrameServices {
public:
    virtual ~FrameServices() = default;

    /// The frame's window: the parent of dialogs and messages.
    virtual QWidget* Window() = 0;
    /// Writes the browser's edit; false when it was not editing or the
    /// project refused it (told; the browser stays in edit mode).
    virtual bool CommitBrowserEdits() = 0;
    /// Stores the browser's edit before another document is shown; false
    /// when the project refused it.
    [[nodiscard]] virtual bool StoreBrowserEdits() = 0;
    /// Stores the edits of every open editor before the project goes; false
    /// when the project refused one (the project must then stay open).
    [[nodiscard]] virtual bool StoreOpenEdits() = 0;
    /// Shows the browser's document again from the project.
    virtual void RefreshBrowser() = 0;
    /// Reads the status bar's panes again.
    virtual void UpdateStatus() = 0;
    virtual const FrameSettings& Settings() const = 0;
    /// For the controllers that change them: recent projects, users, the
    /// maximised pane.
    virtual FrameSettings& MutableSettings() = 0;

protected:
    FrameServices() = default;
    FrameServices(const FrameServices&) = default;
    FrameServices& operator=(const FrameServices&) = default;
};
