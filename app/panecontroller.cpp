// The pane views in their splitters and their layout, the pane toggles,
// moving between panes, and the Modeler window's command.

#include "app/panecontroller.h"

#include "app/appids.h"
#include "app/baseview.h"
#include "app/commandtable.h"
#include "app/framesettings.h"
#include "app/frameviews.h"
#include "app/splitterwndex.h"
#include "browser/textcoderwindow.h"
#include "foundation/options.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "retrieval/segmentsctrl.h"
#include "visual/modelerdlg.h"

#include <QAbstractItemView>
#include <QMainWindow>

namespace {

// The command id also identifies the view itself: its CBaseView is made with it, and HideView and
// MaximiseView find the view by it. What the view shows can differ, see GetPaneWindow.
struct ViewInfo {
    int bit;
    int paneCommandId;
};
// In the order of the View enum.
constexpr ViewInfo kViews[] = {
    {ViewBit::Blau, CommandId::PaneDocumentTree},
    {ViewBit::White, CommandId::PaneDocumentBrowser},
    {ViewBit::Black, CommandId::PaneRetrievedSegments},
    {ViewBit::Green, CommandId::PaneCodeTree},
};

// Subtracting 1 and combining clears the lowest set bit, so nothing remains when only one was set:
// 4 & 3 is 0, but 6 & 5 is 4.
bool IsSingleView(int mask)
{
    return mask != 0 && (mask & (mask - 1)) == 0;
}

bool PaneLayoutOn()
{
    return g_qdaOptions.GetBool(QdaOption::PaneLayout);
}

// Sizes for a splitter of two children: the first keeps `first` pixels and
// the second takes the rest; growth goes to the second as well.
void SetFirstSize(QSplitter* splitter, int first)
{
    // With 1000 pixels, a first size of 300 and a handle of 5, the second child gets 695. The
    // minimum of 1 keeps it from being collapsed when the first size exceeds the room there is.
    const int extent = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    splitter->setSizes({first, std::max(extent - first - splitter->handleWidth(), 1)});
}

// The pane cycle of the navigation commands, by content.
constexpr int kPaneCycle[] = {CommandId::PaneDocumentTree, CommandId::PaneCodeTree, CommandId::PaneDocumentBrowser,
                              CommandId::PaneRetrievedSegments};

// The panes as plain widgets, so that either branch of a choice has one type.
QWidget* Widget(QWidget* widget)
{
    return widget;
}

}  // namespace

// Keeps references only. The splitters and views do not exist until BuildViews has run, and the
// layout methods need them.
PaneController::PaneController(QMainWindow& window, FrameSettings& settings, const FrameViews& views,
                               CCommandManager& commands)
    : m_window(window), m_settings(settings), m_panes(views), m_commands(commands)
{
}

bool PaneController::OnCommand(int id)
{
    switch (id) {
    case CommandId::PaneDocumentTree:
    case CommandId::PaneCodeTree:
    case CommandId::PaneDocumentBrowser:
    case CommandId::PaneRetrievedSegments:
        // State 1 is the normal arrangement, 0 the maximised one. ArrangePanes sets it back to 0
        // when the toggle leaves a single view.
        m_settings.buttonState = 1;
        ArrangePanes(BitOf(HostOf(id)), true);
        return true;
    case FrameModelerCommand::Open:
        emit ModelerRequested();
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
        ui.Enable(m_settings.viewState != BitOf(HostOf(ui.id)));
        ui.SetCheck((m_settings.viewState & BitOf(HostOf(ui.id))) != 0);
        return true;
    case FrameModelerCommand::Open:
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}

// Builds two columns side by side: Blau above Green on the left, White above Black on the right.
// The order of the addWidget calls fixes which child is first, and the stored sizes are those of
// the first child. The views are still empty here; ApplyLayout gives them their panes.
void PaneController::BuildViews()
{
    m_splitA = new CSplitterWndEx(Qt::Horizontal, &m_window);
    m_splitB = new CSplitterWndEx(Qt::Vertical, m_splitA);
    m_splitC = new CSplitterWndEx(Qt::Vertical, m_splitA);
    m_splitA->addWidget(m_splitB);
    m_splitA->addWidget(m_splitC);
    for (int view = 0; view < ViewCount; ++view) {
        m_views[view] = new CBaseView(kViews[view].paneCommandId);
        connect(m_views[view], &CBaseView::HideRequested, this, [this](int id) { HideView(id); });
        connect(m_views[view], &CBaseView::MaximiseRequested, this, [this](int id) { MaximiseView(id); });
    }
    m_splitB->addWidget(m_views[Blau]);
    m_splitB->addWidget(m_views[Green]);
    m_splitC->addWidget(m_views[White]);
    m_splitC->addWidget(m_views[Black]);
    for (QSplitter* splitter : {static_cast<QSplitter*>(m_splitA), static_cast<QSplitter*>(m_splitB),
                                static_cast<QSplitter*>(m_splitC)}) {
        // Growth of the window goes to the second child, so the first keeps the size that is
        // stored for it.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
    m_window.setCentralWidget(m_splitA);
    // The views ask the command route which caption buttons to show.
    for (CBaseView* view : m_views)
        view->SetCommandState([this](int id) { return m_commands.QueryState(id); });
    // The caption buttons follow the same refresh as the other command states, so they cannot lag
    // behind a toggle.
    connect(&m_commands, &CCommandManager::StatesRefreshed, this, [this] {
        for (CBaseView* view : m_views)
            view->UpdateCaptionButtons();
    });
}

int PaneController::BitOf(View view)
{
    return kViews[view].bit;
}

// Finds a view by its own id in the table. HostOf instead finds the view that shows a given
// content; the two agree only while the pane layout option is on.
CBaseView* PaneController::ViewOf(int paneCommandId) const
{
    for (int view = 0; view < ViewCount; ++view)
        if (kViews[view].paneCommandId == paneCommandId)
            return m_views[view];
    return nullptr;
}

// Here the id names a view, and the result is the content it shows. With the option off the
// columns trade contents. This must stay the inverse of HostOf: with it off, HostOf sends the code
// tree to Black, and the id of Black gives the code tree here.
QWidget* PaneController::GetPaneWindow(int paneCommandId) const
{
    const bool on = PaneLayoutOn();
    switch (paneCommandId) {
    case CommandId::PaneDocumentTree: return on ? Widget(m_panes.documentTree) : Widget(m_panes.browser);        // Blau
    case CommandId::PaneDocumentBrowser: return on ? Widget(m_panes.browser) : Widget(m_panes.documentTree);     // White
    case CommandId::PaneRetrievedSegments: return on ? Widget(m_panes.segments) : Widget(m_panes.codeTree);      // Black
    case CommandId::PaneCodeTree: return on ? Widget(m_panes.codeTree) : Widget(m_panes.segments);               // Green
    default: return nullptr;
    }
}

PaneController::View PaneController::HostOf(int contentCommandId) const
{
    // The pane commands name contents; which view hosts one depends on option 12.
    const bool on = PaneLayoutOn();
    switch (contentCommandId) {
    case CommandId::PaneDocumentTree: return on ? Blau : White;
    case CommandId::PaneCodeTree: return on ? Green : Black;
    case CommandId::PaneDocumentBrowser: return on ? White : Blau;
    default: return on ? Black : Green;   // the retrieved segments
    }
}

// Brings the widgets in line with the settings without changing them, so it can be repeated at
// will. Sizes come last, because SetFirstSize reads the orientation set before.
void PaneController::ApplyLayout()
{
    const int mask = m_settings.viewState;
    const auto shown = [mask](View view) { return (mask & BitOf(view)) != 0; };
    for (int view = 0; view < ViewCount; ++view) {
        CBaseView* host = m_views[view];
        QWidget* pane = GetPaneWindow(kViews[view].paneCommandId);
        host->SetPane(pane, pane ? pane->windowTitle() : QString());
        host->setVisible(shown(View(view)));
        host->SetMaximised(m_settings.buttonState == 0);
    }
    // A column with no view shown is hidden as a whole, so that the other takes the full width.
    const bool left = shown(Blau) || shown(Green);
    const bool right = shown(White) || shown(Black);
    m_splitB->setVisible(left);
    m_splitC->setVisible(right);
    // Two views of one column alone stand side by side, the left one as wide
    // as the left column.
    m_splitB->setOrientation(!right && shown(Blau) && shown(Green) ? Qt::Horizontal : Qt::Vertical);
    m_splitC->setOrientation(!left && shown(White) && shown(Black) ? Qt::Horizontal : Qt::Vertical);
    if (left && right)
        SetFirstSize(m_splitA, m_settings.splitter1);
    for (const auto& [splitter, rowHeight] : {std::pair{m_splitB, m_settings.splitter3}, std::pair{m_splitC, m_settings.splitter2}}) {
        // With one child hidden there is nothing to divide. isHidden looks at the child's own
        // flag, so this also works before the window is on screen.
        if (splitter->widget(0)->isHidden() || splitter->widget(1)->isHidden())
            continue;
        // Side by side the first size is a width and comes from splitter1; one above the other it
        // is a row height, splitter3 on the left and splitter2 on the right.
        SetFirstSize(splitter, splitter->orientation() == Qt::Horizontal ? m_settings.splitter1 : rowHeight);
    }
}

void PaneController::StoreSplitterSizes()
{
    // Before the window is shown the splitters have no real sizes, and taking them would overwrite
    // the stored ones.
    if (!m_window.isVisible())
        return;
    const auto take = [](QSplitter* splitter, int& value) {
        if (splitter->isHidden() || splitter->widget(0)->isHidden() || splitter->widget(1)->isHidden())
            return;
        const int first = splitter->sizes().value(0);
        // Zero means that the first child is collapsed; the last useful size is kept instead.
        if (first > 0)
            value = first;
    };
    take(m_splitA, m_settings.splitter1);
    // The mirror image of the choice in ApplyLayout. A column is horizontal only while the other
    // one is hidden, and then the line for the outer splitter takes nothing, so splitter1 is not
    // written twice.
    take(m_splitB, m_splitB->orientation() == Qt::Horizontal ? m_settings.splitter1 : m_settings.splitter3);
    take(m_splitC, m_splitC->orientation() == Qt::Horizontal ? m_settings.splitter1 : m_settings.splitter2);
}

void PaneController::ArrangePanes(int viewBit, bool fromUser)
{
    // Must come before the state changes, while the sizes still belong to the layout they were
    // made for.
    StoreSplitterSizes();
    // A toggle: with bits 1 and 2 shown, passing 1 leaves 2, and passing 1 again gives 3.
    const int mask = m_settings.viewState ^ viewBit;
    if (mask == 0)
        return;   // the last visible view stays
    m_settings.viewState = mask;
    // A view left alone counts as maximised. For a toggle by the user, the state before it is
    // remembered, so that restoring brings the hidden view back. MaximiseView passes false,
    // because it has saved the full state already and this would replace it with just the last two
    // views.
    if (IsSingleView(mask)) {
        m_settings.buttonState = 0;
        if (fromUser)
            m_settings.oldViewState = mask | viewBit;
    }
    ApplyLayout();
}

// Works through the toggle, so it hides only a view that is shown; a hidden one would appear.
void PaneController::HideView(int paneCommandId)
{
    for (int view = 0; view < ViewCount; ++view)
        if (kViews[view].paneCommandId == paneCommandId)
            ArrangePanes(kViews[view].bit, true);
}

void PaneController::MaximiseView(int paneCommandId)
{
    CBaseView* requester = ViewOf(paneCommandId);
    if (!requester)
        return;
    if (m_settings.buttonState == 1) {
        // Saved before the loop, as each ArrangePanes call below removes one view from viewState.
        m_settings.oldViewState = m_settings.viewState;
        m_settings.buttonState = 0;
        for (int view = 0; view < ViewCount; ++view)
            if (m_views[view] != requester && (m_settings.viewState & kViews[view].bit))
                ArrangePanes(kViews[view].bit, false);
    } else {
        // Restoring switches on the views that were remembered and are not shown now. The two
        // orders differ only in the sequence; the same views are visible at the end.
        m_settings.buttonState = 1;
        const View fromBlau[] = {Blau, White, Black, Green};
        const View fromOther[] = {Green, White, Black, Blau};
        for (View view : requester == m_views[Blau] ? fromBlau : fromOther)
            if ((m_settings.oldViewState & BitOf(view)) && !(m_settings.viewState & BitOf(view)))
                ArrangePanes(BitOf(view), false);
    }
    // Needed when no view was toggled above: buttonState has changed, and only this call passes it
    // on to the views.
    ApplyLayout();
    if (QWidget* pane = requester->Pane())
        pane->setFocus();
}

CBaseView* PaneController::ActiveView() const
{
    return ViewHoldingFocus(m_window, m_views);
}

bool PaneController::ActivatePane(CBaseView* view)
{
    QWidget* pane = view ? view->Pane() : nullptr;
    if (!pane)
        return false;
    if (pane == Widget(m_panes.browser)) {
        m_panes.browser->FocusView();
        // FocusView may leave the focus outside the view; the browser widget then takes it itself.
        if (!view->isAncestorOf(m_window.focusWidget()))
            m_panes.browser->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The list or tree inside the pane takes the keys.
    QWidget* target = nullptr;
    // The first list that is not hidden within the pane is taken. Visibility is judged relative to
    // the pane, so the state of the window around it does not matter.
    for (QAbstractItemView* list : pane->findChildren<QAbstractItemView*>())
        if (list->isVisibleTo(pane)) {
            target = list;
            break;
        }
    (target ? target : pane)->setFocus(Qt::OtherFocusReason);
    return true;
}

void PaneController::ShowPane(int paneCommandId)
{
    const View host = HostOf(paneCommandId);
    // ArrangePanes toggles, so it may be called only for a hidden host; a pane already shown would
    // disappear.
    if (!(m_settings.viewState & BitOf(host))) {
        // Shown beside the panes already there, as its toggle shows it.
        m_settings.buttonState = 1;
        ArrangePanes(BitOf(host), true);
    }
    ActivatePane(m_views[host]);
}

void PaneController::ActivateNeighbourPane(int step)
{
    constexpr int count = int(std::size(kPaneCycle));
    const CBaseView* active = ActiveView();
    // With no active pane the start lies just outside the cycle, so that a step of 1 begins at
    // index 0 and a step of -1 at index 3.
    int from = step > 0 ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (active && m_views[HostOf(kPaneCycle[i])] == active)
            from = i;
    for (int k = 1; k <= count; ++k) {
        // The remainder of a negative number is negative in C++, hence the added count: from 0
        // with step -1 it is -1, then 3.
        const int index = ((from + step * k) % count + count) % count;
        CBaseView* view = m_views[HostOf(kPaneCycle[index])];
        // Hidden views and the active one are passed over. If no other pane can take the focus,
        // the loop ends after one round and the focus stays.
        if (view && !view->isHidden() && view->isVisible() && view != active)
            if (ActivatePane(view))
                return;
    }
}
