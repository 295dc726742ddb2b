// The frame's thin commands: help, manuals and web pages, the tip of the
// day, formatting the browser's text while it is edited, the toolbars and
// their toggles, the language menu's check marks, moving between panes and
// document tabs, and the context-menu key.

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

namespace {

// The pane cycle of the navigation commands, by content.
constexpr int kPaneCycle[] = {CommandId::PaneDocumentTree, CommandId::PaneCodeTree, CommandId::PaneDocumentBrowser,
                              CommandId::PaneRetrievedSegments};

}  // namespace

// ---- Panes and tabs -------------------------------------------------------------------

CBaseView* CMainFrame::ActiveView() const
{
    // The frame's focus child, also while another window is active.
    const QWidget* focus = focusWidget();
    if (!focus)
        return nullptr;
    for (CBaseView* view : m_views)
        if (view && view->isVisible() && view->isAncestorOf(focus))
            return view;
    return nullptr;
}

bool CMainFrame::ActivatePane(CBaseView* view)
{
    QWidget* pane = view ? view->Pane() : nullptr;
    if (!pane)
        return false;
    if (pane == m_browser) {
        m_browser->FocusView();
        if (!view->isAncestorOf(focusWidget()))
            m_browser->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The list or tree inside the pane takes the keys.
    QWidget* target = nullptr;
    for (QAbstractItemView* list : pane->findChildren<QAbstractItemView*>())
        if (list->isVisibleTo(pane)) {
            target = list;
            break;
        }
    (target ? target : pane)->setFocus(Qt::OtherFocusReason);
    return true;
}

void CMainFrame::ShowPane(int paneCommandId)
{
    const View host = HostOf(paneCommandId);
    if (!(m_settings.viewState & BitOf(host))) {
        // Shown beside the panes already there, as its toggle shows it.
        m_settings.buttonState = 1;
        ArrangePanes(BitOf(host), true);
    }
    ActivatePane(m_views[host]);
}

void CMainFrame::ActivateNeighbourPane(int step)
{
    constexpr int count = int(std::size(kPaneCycle));
    const CBaseView* active = ActiveView();
    int from = step > 0 ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (active && m_views[HostOf(kPaneCycle[i])] == active)
            from = i;
    for (int k = 1; k <= count; ++k) {
        const int index = ((from + step * k) % count + count) % count;
        CBaseView* view = m_views[HostOf(kPaneCycle[index])];
        if (view && !view->isHidden() && view->isVisible() && view != active)
            if (ActivatePane(view))
                return;
    }
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's menu key where the focused pane did not take it: the
    // menu of the active pane's selection.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QMainWindow::contextMenuEvent(event);
        return;
    }
    event->accept();
    const CBaseView* view = ActiveView();
    QWidget* pane = view ? view->Pane() : nullptr;
    if (!pane)
        return;
    if (pane == DocumentTreeWidget() && m_documentTree) {
        m_documentTree->ShowContextMenuForSelection();
    } else if (pane == CodeTreeWidget() && m_codeTree && m_codeTree->InListMode() && m_codeTree->ListView()) {
        ObjectListCtrl* list = m_codeTree->ListView();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), list->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(list, &key);
    } else if (pane == m_browser && m_browser->TextControl() && m_browser->IsTextDocument()) {
        QWidget* text = m_browser->TextControl();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), text->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(text, &key);
    }
}

