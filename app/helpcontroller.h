#pragma once

#include "foundation/commandtarget.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class CMainFrame;
class CTipDlg;
class QAction;
class QComboBox;
class QMenu;
class QToolBar;

/// @short The frame's thin commands: help, manuals and web pages, the tip
/// of the day, formatting the browser's text while it is edited, the
/// toolbars and their toggles, the language menu's check marks, and moving
/// between panes and document tabs.
class HelpController : public ICommandTarget {
public:
    explicit HelpController(CMainFrame& frame);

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

    CMainFrame& m_frame;
    QPointer<CTipDlg> m_tipWindow;
    QHash<int, QToolBar*> m_toolbars;
    QHash<int, QAction*> m_toolbarItems;   // the main toolbar's buttons and combos by command id
    QComboBox* m_fontNameCombo = nullptr;
    QComboBox* m_fontSizeCombo = nullptr;
    QColor m_textColour;
    bool m_toolbarEditing = false;
};
