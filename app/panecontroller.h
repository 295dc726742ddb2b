#pragma once

#include "foundation/commandtarget.h"

#include <QObject>

#include <array>

class CBaseView;
class CCommandManager;
class CSplitterWndEx;
class QMainWindow;
class QWidget;
struct FrameSettings;
struct FrameViews;

/// @short The frame's four pane views in three splitters, laid out by the
/// `ViewState` mask; the pane toggles (a toggle shows or hides the view
/// hosting its content), moving between panes, and the command that opens
/// the Modeler window.
class PaneController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// Views in the order of their bits: Blau, White, Black, Green.
    enum View { Blau, White, Black, Green, ViewCount };

    /// `window` takes the splitters as its central widget; `settings` hold
    /// the view mask and the splitter sizes; the panes are read from `views`
    /// when the layout is applied.
    PaneController(QMainWindow& window, FrameSettings& settings, const FrameViews& views, CCommandManager& commands);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Makes the views in their splitters, the frame's central widget; the
    /// views ask the command route which caption buttons to show.
    void BuildViews();
    CBaseView* ViewAt(View view) const { return m_views[view]; }
    /// A view's bit in the view mask.
    static int BitOf(View view);
    /// The view that hosts a pane toggle's content under the current option 12.
    View HostOf(int contentCommandId) const;
    /// The view with a pane command id (32769 to 32772); null for others.
    CBaseView* ViewOf(int paneCommandId) const;
    /// The pane a view command id hosts under the current option 12.
    QWidget* GetPaneWindow(int paneCommandId) const;
    /// Gives each view its pane and shows the views and splitters the mask asks for.
    void ApplyLayout();
    /// Shows or hides one view (by its bit), as the pane commands do.
    /// `fromUser`: a one-view result remembers the views to restore.
    void ArrangePanes(int viewBit, bool fromUser);
    /// The caption's hide button: hides the view.
    void HideView(int paneCommandId);
    /// The caption's maximise button: shows the view alone, or brings the
    /// remembered views back when one is maximised.
    void MaximiseView(int paneCommandId);
    /// Reads the current splitter sizes into the settings.
    void StoreSplitterSizes();

    /// Moves the focus to the next (1) or previous (-1) visible pane.
    void ActivateNeighbourPane(int step);
    /// The pane of the content (a pane toggle's id) shown when hidden and focused.
    void ShowPane(int paneCommandId);
    /// The view whose pane holds the focus; null when none.
    CBaseView* ActiveView() const;

signals:
    /// The Modeler window's command.
    void ModelerRequested();

private:
    bool ActivatePane(CBaseView* view);

    QMainWindow& m_window;
    FrameSettings& m_settings;
    const FrameViews& m_panes;
    CCommandManager& m_commands;
    CSplitterWndEx* m_splitA = nullptr;
    CSplitterWndEx* m_splitB = nullptr;
    CSplitterWndEx* m_splitC = nullptr;
    std::array<CBaseView*, ViewCount> m_views{};
};
