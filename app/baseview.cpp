/*
 * Draws and runs the caption strip above a hosted pane, and passes context-search requests between
 * the search bar and that pane. SetPane reads the pane's caption commands into numbered slots;
 * UpdateCaptionButtons then shows each slot as the frame's state callback reports it, and a click
 * goes back to the pane by slot. The column layout holds the caption first, then a spacer and the
 * search bar while a bar is open, then the pane, and the search code relies on these positions.
 * Hiding and maximising are only signalled.
 */
#include "app/baseview.h"

#include "app/appids.h"
#include "foundation/commandids.h"
#include "foundation/stringstore.h"
#include "panes/panecaption.h"
#include "retrieval/contextsearchbar.h"
#include "retrieval/retrievalids.h"
#include "ui/captionwnd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


enum class Glyph { Hide, Maximise, Restore, Search };

/// The pictures of the segments pane's own caption commands; false for
/// other commands.
bool DrawSegmentsGlyph(QPainter& painter, int commandId)
{
    // The answer tells CommandIcon whether something was drawn; on false it paints its own
    // fallback, so a case added here must return true.
    switch (commandId) {
    case SegmentsCommand::CodingList:   // a list of codings: rows, each with its code's bar
        for (int y : {3, 7, 11}) {
            painter.drawLine(2, y - 1, 2, y + 2);
            painter.drawLine(5, y, 13, y);
        }
        painter.drawLine(5, 13, 10, 13);
        return true;
    case SegmentsCommand::ExportHtml:   // a web page: a globe
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRectF(1.5, 1.5, 12, 12));
        painter.drawEllipse(QRectF(5, 1.5, 5, 12));
        painter.drawLine(QPointF(7.5, 1.5), QPointF(7.5, 13.5));
        painter.drawLine(QPointF(2, 5.5), QPointF(13, 5.5));
        painter.drawLine(QPointF(2, 9.5), QPointF(13, 9.5));
        return true;
    case SegmentsCommand::ExportTable:   // a table
        painter.drawRect(1, 3, 13, 10);
        painter.drawLine(1, 6, 14, 6);
        painter.drawLine(1, 9, 14, 9);
        painter.drawLine(5, 3, 5, 13);
        painter.drawLine(10, 3, 10, 13);
        return true;
    default:
        return false;
    }
}

/// The 16 × 16 white picture of a pane's caption command.
QIcon CommandIcon(int commandId)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 1));
    // The ids are matched one by one. One that neither this switch nor DrawSegmentsGlyph knows
    // still gets a picture, a small circle, so its button is never blank.
    switch (commandId) {
    case 30010:   // tree or list of codes
        for (int y : {3, 7, 11}) {
            painter.drawRect(2, y, 1, 1);
            painter.drawLine(6, y, 13, y);
        }
        break;
    case ID_OBJ_CODESYS_FILTER:   // colour filters
    case ID_OBJ_TEXTGROUPS_FILTER:
        painter.drawLine(2, 3, 13, 3);
        painter.drawLine(2, 3, 6, 8);
        painter.drawLine(13, 3, 9, 8);
        painter.drawRect(6, 8, 3, 5);
        break;
    case 612:     // exports
    case 613:
    case 616:
        painter.drawRect(2, 6, 9, 7);
        painter.drawLine(7, 9, 13, 3);
        painter.drawLine(10, 3, 13, 3);
        painter.drawLine(13, 3, 13, 6);
        break;
    case 600:     // prints, the browser's too
    case 602:
    case 604:
    case 606:
        painter.drawRect(4, 2, 7, 4);
        painter.drawRect(1, 6, 13, 5);
        painter.drawRect(4, 9, 7, 5);
        break;
    case ID_OBJ_TEXTGROUPS_SEARCH:   // finding
    case ID_OBJ_CODESYS_SEARCH:
        painter.drawEllipse(2, 2, 7, 7);
        painter.drawLine(8, 8, 13, 13);
        break;
    case 614:     // the browser's save: a disk
        painter.drawRect(2, 2, 11, 11);
        painter.drawRect(5, 2, 5, 3);
        painter.drawRect(4, 8, 7, 5);
        break;
    case 20113:   // the browser's pane menu: a menu with its arrow
        painter.drawLine(2, 4, 9, 4);
        painter.drawLine(2, 8, 9, 8);
        painter.drawLine(2, 12, 9, 12);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygon({QPoint(11, 7), QPoint(14, 7), QPoint(12, 9)}));
        break;
    default:
        if (!DrawSegmentsGlyph(painter, commandId))
            painter.drawEllipse(5, 5, 5, 5);
        break;
    }
    return QIcon(picture);
}

/// A command's caption tip: its text (a leading line break cut off), then
/// its shortcut after two blanks.
QString CommandTip(int commandId)
{
    // A text of a line break and "Export" with the shortcut "Ctrl+E" becomes "Export", two blanks,
    // "Ctrl+E". Only one leading break is removed.
    QString tip = LoadString(commandId);
    if (tip.startsWith(QLatin1Char('\n')))
        tip.remove(0, 1);
    // Without a string store there is no shortcut to ask for, and the tip is the text alone.
    const QString shortcut = g_pStringStore ? g_pStringStore->GetShortcutText(commandId) : QString();
    if (!shortcut.isEmpty())
        tip += QStringLiteral("  ") + shortcut;
    return tip;
}

// The caption's 9 × 9 white glyphs, drawn so they read on the strip colour.
QIcon CaptionIcon(Glyph glyph)
{
    QPixmap picture(9, 9);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 1));
    switch (glyph) {
    case Glyph::Hide:
        painter.drawLine(1, 1, 7, 7);
        painter.drawLine(1, 7, 7, 1);
        break;
    case Glyph::Maximise:
        painter.drawRect(0, 0, 8, 8);
        painter.drawLine(0, 1, 8, 1);
        break;
    case Glyph::Restore:
        painter.drawRect(0, 3, 5, 5);
        painter.drawLine(3, 0, 8, 0);
        painter.drawLine(8, 0, 8, 5);
        break;
    case Glyph::Search:
        painter.drawEllipse(0, 0, 5, 5);
        painter.drawLine(5, 5, 8, 8);
        break;
    }
    return QIcon(picture);
}

QToolButton* CaptionButton(QWidget* parent, Glyph glyph)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(18, 18);
    button->setIcon(CaptionIcon(glyph));
    button->setIconSize(QSize(9, 9));
    return button;
}

}  // namespace

CBaseView::CBaseView(int paneCommandId, QWidget* parent)
    : QWidget(parent), m_paneCommandId(paneCommandId), m_title(new QLabel)
{
    // The label was created without a parent in the initialiser list; adding it to the strip's
    // layout below makes it a child of this caption, which then owns it.
    auto* caption = new QWidget(this);
    caption->setFixedHeight(kCaptionHeight);
    // A plain child widget does not paint its own background, so without this the strip colour set
    // in the palette would not show.
    caption->setAutoFillBackground(true);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::Window, caption::kBackground);
    palette.setColor(QPalette::WindowText, Qt::white);
    // The buttons' panel under the mouse, pressed or checked is drawn from
    // these: shades of the strip, so the white pictures stay readable.
    palette.setColor(QPalette::Button, caption::kBackground.lighter(125));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Light, caption::kBackground.lighter(150));
    palette.setColor(QPalette::Midlight, caption::kBackground.lighter(135));
    palette.setColor(QPalette::Mid, caption::kBackground.darker(115));
    palette.setColor(QPalette::Dark, caption::kBackground.darker(140));
    palette.setColor(QPalette::Shadow, caption::kBackground.darker(200));
    caption->setPalette(palette);
    QFont bold = caption->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_hide = CaptionButton(caption, Glyph::Hide);
    m_maximise = CaptionButton(caption, Glyph::Maximise);
    m_search = CaptionButton(caption, Glyph::Search);
    m_search->setToolTip(LoadString(RetrievalText::SearchButton));
    auto* strip = new QHBoxLayout(caption);
    strip->setContentsMargins(6, 0, 3, 0);
    strip->setSpacing(2);
    // The stretch of 1 gives the title all spare width and so pushes the buttons to the right
    // edge.
    strip->addWidget(m_title, 1);
    // The pane's buttons stand left of the search button, the first slot
    // nearest to it.
    for (int slot = IPaneCaption::kButtonSlots - 1; slot >= 0; --slot) {
        auto* button = new QToolButton(caption);
        button->setAutoRaise(true);
        button->setFixedSize(18, 18);
        button->setIconSize(QSize(16, 16));
        button->hide();
        // The slot is captured and not a command id, because the command behind a slot changes
        // with each pane that SetPane installs.
        connect(button, &QToolButton::clicked, this, [this, slot] { PaneButtonClicked(slot); });
        m_paneButtons[size_t(slot)] = button;
        strip->addWidget(button);
    }
    strip->addWidget(m_search);
    strip->addSpacing(9);
    strip->addWidget(m_maximise);
    strip->addWidget(m_hide);
    // Gives the hide and maximise buttons their first tips and state, so it has to come after both
    // are created.
    SetMaximised(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption);
    connect(m_hide, &QToolButton::clicked, this, [this] { emit HideRequested(m_paneCommandId); });
    connect(m_maximise, &QToolButton::clicked, this, [this] { emit MaximiseRequested(m_paneCommandId); });
    connect(m_search, &QToolButton::clicked, this, &CBaseView::ToggleContextSearch);
}

void CBaseView::SetPane(QWidget* pane, const QString& title)
{
    m_title->setText(title);
    m_paneTitle = title;
    // The same pane again only renews the title. Its caption commands are not read anew, and an
    // open search bar stays.
    if (m_pane == pane)
        return;
    if (m_pane)
        disconnect(m_pane, &QWidget::windowTitleChanged, this, nullptr);
    // The caption follows what the pane shows (the browser its document);
    // without a title of its own the pane's name stands there.
    if (pane)
        connect(pane, &QWidget::windowTitleChanged, this,
                [this](const QString& text) { m_title->setText(text.isEmpty() ? m_paneTitle : text); });
    // Runs while m_pane still names the old pane, so a request the bar sends from here goes to
    // that pane and not to the new one.
    if (m_searchBar)
        m_searchBar->ClearSearch();
    // The notice set below captures this view. Clearing it keeps a pane that leaves from calling
    // back into a view that no longer hosts it.
    if (auto* searched = dynamic_cast<IContextSearchPane*>(m_pane.data()))
        searched->SetContextSearchNotice({});
    // A pane that another host has already taken has a different parent by now, and only one still
    // parented here is removed from this layout. The old pane is neither hidden nor deleted.
    if (m_pane && m_pane->parentWidget() == this)
        layout()->removeWidget(m_pane);
    m_pane = pane;
    if (pane) {
        pane->setParent(this);
        layout()->addWidget(pane);
        // Setting a new parent hides a widget, so the pane has to be shown again explicitly.
        pane->show();
    }
    // A pane without caption commands, or no pane, leaves every slot at 0, which
    // UpdateCaptionButtons treats as empty.
    const auto* captioned = dynamic_cast<IPaneCaption*>(pane);
    m_paneCommands = captioned ? captioned->CaptionCommands() : decltype(m_paneCommands){};
    for (size_t slot = 0; slot < m_paneButtons.size(); ++slot) {
        if (const int command = m_paneCommands[slot]) {
            m_paneButtons[slot]->setIcon(CommandIcon(command));
            // The pointer cannot be null here: a slot is nonzero only when the commands came from
            // a captioned pane. The pane's own tip wins, and CommandTip fills in when it is empty.
            const QString tip = captioned->CaptionTip(command);
            m_paneButtons[slot]->setToolTip(tip.isEmpty() ? CommandTip(command) : tip);
        }
    }
    // Emptied slots keep their old icon and tip; this call hides their buttons.
    UpdateCaptionButtons();
    if (auto* searched = dynamic_cast<IContextSearchPane*>(pane)) {
        // The pane's content was reset or rebuilt: the bar closes or
        // searches again.
        searched->SetContextSearchNotice([this](qint32 code) {
            // The notice takes the same way as a request from the bar: a reset removes the bar and
            // its spacer, search-again reruns the bar's search, and other codes reach the pane.
            ContextSearchRequest request;
            request.code = code;
            ContextSearch(request);
        });
    }
}

void CBaseView::SetCommandState(CommandState state)
{
    m_commandState = std::move(state);
    UpdateCaptionButtons();
}

void CBaseView::UpdateCaptionButtons()
{
    for (size_t slot = 0; slot < m_paneButtons.size(); ++slot) {
        QToolButton* button = m_paneButtons[slot];
        const int command = m_paneCommands[slot];
        CCmdUI ui;
        ui.id = command;
        // The preset answer stands when the frame has given no state callback, so each filled slot
        // shows. With a callback, its answer replaces this one entirely.
        ui.handled = true;
        if (command != 0 && m_commandState)
            ui = m_commandState(command);
        button->setVisible(command != 0 && ui.handled);
        button->setEnabled(ui.enabled);
        // Checkable has to be set before checked, because Qt ignores a check on a button that is
        // not checkable.
        button->setCheckable(ui.checkable);
        button->setChecked(ui.checkable && ui.checked);
    }
}

QToolButton* CBaseView::PaneButton(int commandId) const
{
    // Empty slots hold 0, so a search for 0 is ruled out; it would otherwise return the button of
    // an unused slot.
    for (size_t slot = 0; slot < m_paneButtons.size(); ++slot)
        if (commandId != 0 && m_paneCommands[slot] == commandId)
            return m_paneButtons[slot];
    return nullptr;
}

void CBaseView::PaneButtonClicked(int slot)
{
    const int command = m_paneCommands[size_t(slot)];
    auto* captioned = dynamic_cast<IPaneCaption*>(m_pane.data());
    if (command != 0 && captioned)
        captioned->OnCaptionCommand(command);
    // A checkable button flips itself when clicked. Asking for the states again puts back what the
    // frame reports, also when the command changed nothing.
    UpdateCaptionButtons();
}

bool CBaseView::CanToggleContextSearch() const
{
    // An open bar counts even if the pane no longer offers the search, so that the command can
    // still close it.
    if (m_searchBar)
        return true;
    const auto* searched = dynamic_cast<const IContextSearchPane*>(m_pane.data());
    return searched && searched->OffersContextSearch();
}

void CBaseView::ToggleContextSearch()
{
    if (m_searchBar) {
        m_searchBar->ClearSearch();
        return;
    }
    if (!CanToggleContextSearch())
        return;
    m_searchBar = new CContextSearchBar(this, this);
    // Under the caption and a one-pixel line: the pane starts 50 pixels down.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The caption is item 0 and the pane item 1. The spacer goes in at 1 and the bar at 2, which
    // moves the pane to 3; ContextSearch counts on the spacer being at 1.
    column->insertSpacing(1, 1);
    column->insertWidget(2, m_searchBar);
    m_searchBar->show();
    m_searchBar->Field()->setFocus();
}

bool CBaseView::ContextSearch(ContextSearchRequest& request)
{
    if (request.code == ContextSearchCode::Reset && m_searchBar) {
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->removeWidget(m_searchBar);
        // With the bar gone the spacer is still item 1. Taking an item hands its ownership to the
        // caller, hence the delete.
        delete column->takeAt(1);
        m_searchBar->hide();
        // The request can come from the bar's own code, so the bar is deleted later, once control
        // is back in the event loop. The pointer is cleared at once, and the view counts as having
        // no bar from here on.
        m_searchBar->deleteLater();
        m_searchBar = nullptr;
    } else if (request.code == ContextSearchCode::Reset) {
        // The bar closed itself; its place in the layout goes with it.
        auto* column = static_cast<QVBoxLayout*>(layout());
        // Caption, spacer and pane make three items, caption and pane only two. The type check
        // keeps the pane itself from being taken when no spacer is there.
        if (column->count() > 2 && column->itemAt(1)->spacerItem())
            delete column->takeAt(1);
    }
    // This code ends here and does not reach the pane; the bar's search runs in its place. A
    // reset, in contrast, goes on to the pane below.
    if (request.code == ContextSearchCode::SearchAgain) {
        if (m_searchBar)
            m_searchBar->Search();
        return m_searchBar != nullptr;
    }
    auto* searched = dynamic_cast<IContextSearchPane*>(m_pane.data());
    return searched && searched->OnContextSearch(request);
}

QString CBaseView::Title() const
{
    return m_title->text();
}

void CBaseView::SetMaximised(bool maximised)
{
    // Hiding is blocked while one pane fills the window. Icon and tip of the other button follow
    // the same flag, so this must be called on each change of state.
    m_hide->setEnabled(!maximised);
    m_hide->setToolTip(LoadString(AppText::HidePane));
    m_maximise->setIcon(CaptionIcon(maximised ? Glyph::Restore : Glyph::Maximise));
    m_maximise->setToolTip(LoadString(maximised ? AppText::RestorePanes : AppText::MaximisePane));
}

CBaseView* ViewHoldingFocus(const QWidget& window, std::span<CBaseView* const> views)
{
    // A window remembers its focus child while it is inactive, which the application-wide focus
    // would not tell. The view itself does not count as its own ancestor, so focus has to be on
    // something inside it.
    const QWidget* focus = window.focusWidget();
    if (!focus)
        return nullptr;
    for (CBaseView* view : views)
        if (view && view->isVisible() && view->isAncestorOf(focus))
            return view;
    return nullptr;
}
