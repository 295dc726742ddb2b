#pragma once

#include "foundation/commandtarget.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CCommandManager;
class CKorDoc;
class CTipDlg;
class FrameServices;
class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;
struct FrameViews;

/// @short The frame's thin commands: help, manuals and web pages, the tip
/// of the day, formatting the browser's text while it is edited, the
/// toolbars and their toggles, the language menu's check marks, and moving
/// between panes and document tabs.
class HelpController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `window` takes the menus and toolbars; `document` may be null
    /// (tests) and is not owned.
    HelpController(QMainWindow& window, CKorDoc* document, FrameServices& services, const FrameViews& views,
                   CCommandManager& commands);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The Edit menu, the entries of the Window and Help menus, the zoom
    /// keys and the frame's toolbars.
    void BuildHelpCommands();

    /// Switches the browser's text to editing and the main toolbar to its
    /// editing buttons; false when it was editing already or cannot edit.
    bool EnterEditMode();
    bool IsEditMode() const;
    /// The toolbar of a bar id (128, 149, 254, 278, 285); null for the bars
    /// that are never made (145, 146, 148) and other ids.
    QToolBar* ToolbarOf(int barId) const;
    /// The main toolbar shows its editing buttons.
    bool ToolbarInEditMode() const { return m_toolbarEditing; }
    /// The tip of the day, open or not.
    CTipDlg* TipWindow() const;
    /// After start-up: the tip of the day while the profile asks for it.
    void ShowTipsAtStartUp();

signals:
    /// The focus moves to the next (1) or previous (-1) visible pane.
    void NeighbourPaneRequested(int step);
    /// The pane of a pane toggle's content is shown and focused.
    void PaneRequested(int paneCommandId);
    /// The layout options dialog.
    void LayoutOptionsRequested();

private:
    void BuildEditMenu(const QList<QAction*>& titles);
    void BuildWindowMenu(QMenu* window);
    void BuildHelpMenu(QMenu* help);
    void SetZoomKeys();
    void BuildFrameBars();
    void BuildFormatBar(QToolBar* bar);
    void BuildFontCombos(QToolBar* bar);
    QToolBar* AddFrameBar(int barId, int captionTextId, const QList<int>& commands);

    // The commands in three groups; each answers false for the others' ids.
    bool RunHelp(int id);
    bool RunFormatting(int id);
    bool RunNavigation(int id);
    bool UpdateHelp(CCmdUI& ui);
    bool UpdateFormatting(CCmdUI& ui);
    bool UpdateNavigation(CCmdUI& ui);

    void OpenManual(const QString& format);
    void OpenAddress(const QString& address);
    void ShowTips();
    void SetToolbarEditing(bool editing);
    void FollowEditMode();
    void PickTextColour();
    void WrapBrowserLines();

    QMainWindow& m_window;
    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    QPointer<CTipDlg> m_tipWindow;
    QHash<int, QToolBar*> m_toolbars;
    QHash<int, QAction*> m_toolbarItems;   // the main toolbar's buttons and combos by command id
    QComboBox* m_fontNameCombo = nullptr;
    QComboBox* m_fontSizeCombo = nullptr;
    QColor m_textColour;
    bool m_toolbarEditing = false;
};
