// The frame's context-menu key: the menu of the active pane's selection.

#include "app/appids.h"
#include "app/baseview.h"
#include "app/framehelp.h"
#include "app/mainframe.h"
#include "app/tipdlg.h"
#include "browser/browserids.h"
#include "browser/mediatoolbar.h"
#include "browser/textcoderwindow.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "panes/objectlistctrl.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/segmentsctrl.h"
#include "ui/commandtoolbar.h"
#include "ui/numberentrydlg.h"
#include "ui/sidecolumng.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

// ---- Panes and tabs -------------------------------------------------------------------

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's menu key where the focused pane did not take it: the
    // menu of the active pane's selection.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        // Menu requests that do not come from the keyboard keep Qt's usual handling.
        QMainWindow::contextMenuEvent(event);
        return;
    }
    // Accepted before the pane is known, so the key counts as handled even when no menu can be
    // shown.
    event->accept();
    const CBaseView* view = m_panes->ActiveView();
    QWidget* pane = view ? view->Pane() : nullptr;
    if (!pane)
        return;
    // The active pane decides. The document tree opens its own menu, while the code list and the
    // browser's text are sent a key event.
    if (m_documentTree && pane == m_documentTree) {
        m_documentTree->ShowContextMenuForSelection();
    } else if (m_codeTree && pane == m_codeTree && m_codeTree->InListMode() && m_codeTree->ListView()) {
        // Only the code tree's list mode is served here; in tree mode this branch is skipped and
        // nothing opens.
        ObjectListCtrl* list = m_codeTree->ListView();
        // The local point 0, 0 and its global counterpart name the same corner of the list.
        // sendEvent returns after delivery, so the event can live on the stack.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), list->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(list, &key);
    } else if (pane == m_browser && m_browser->TextControl() && m_browser->IsTextDocument()) {
        QWidget* text = m_browser->TextControl();
        // The event goes to the text control itself, with the position in that control's
        // coordinates.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), text->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(text, &key);
    }
}

