// The frame's thin commands: help, manuals and web pages, the tip of the
// day, formatting the browser's text while it is edited, the toolbars and
// their toggles, the language menu's check marks, and moving between panes
// and document tabs.

#include "app/helpcontroller.h"

#include "app/appids.h"
#include "app/baseview.h"
#include "app/commandtable.h"
#include "app/framehelp.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "app/tipdlg.h"
#include "browser/browserids.h"
#include "browser/mediatoolbar.h"
#include "browser/textcoderwindow.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/segmentsctrl.h"
#include "ui/colorpicdlg.h"
#include "ui/commandtoolbar.h"
#include "ui/numberentrydlg.h"
#include "ui/sidecolumng.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIntValidator>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

namespace {

const QString kProjectSection = QStringLiteral("Project");
const QString kWrapKey = QStringLiteral("WrapCharCount");
const QString kFallbackLanguage = QStringLiteral("ENG");
// The sizes offered in the list; others can be typed, up to kMaxFontSize.
constexpr int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72};
constexpr int kMaxFontSize = 1638;
constexpr int kColourIconSize = 16;

// The main toolbar's two sets: shown while the browser's text is edited,
// and shown otherwise.
constexpr int kEditingItems[] = {FormatCommand::FontName,    FormatCommand::FontSize,   BrowserCommand::Bold,
                                 BrowserCommand::Italic,     BrowserCommand::Underline, FormatCommand::TextColour,
                                 FormatCommand::AlignLeft,   FormatCommand::AlignCentre, FormatCommand::AlignRight,
                                 BrowserCommand::Undo,       FormatCommand::CutButton,  FormatCommand::CopyButton,
                                 FormatCommand::PasteButton};
// SetToolbarEditing passes over an id that has no entry in m_toolbarItems, so a set may name
// commands without a button on the bar.
constexpr int kCodingItems[] = {FormatCommand::QuickCodes, 32905, BrowserCommand::CodeInVivo, 32907, 33126, 33138};

// The ids that OnCommand treats as "show or hide this bar". One whose bar does not exist is still
// answered, and OnUpdateCommand shows it disabled.
constexpr int kToolbarIds[] = {ToolbarId::Frame,  ToolbarId::CodeBar,  ToolbarId::Qnt,         ToolbarId::ColourCoding,
                               ToolbarId::Visual, ToolbarId::Language, ToolbarId::MediaPlayer, ToolbarId::Document};

bool IsToolbarCommand(int id)
{
    return std::find(std::begin(kToolbarIds), std::end(kToolbarIds), id) != std::end(kToolbarIds);
}

QIcon ColourIcon(const QColor& colour)
{
    // The letter is centred in the top 12 of the 16 rows; the strip below it, rows 12 to 14, shows
    // the colour.
    QPixmap picture(kColourIconSize, kColourIconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Sans"), 9, QFont::Bold));
    painter.drawText(QRect(0, 0, kColourIconSize, kColourIconSize - 4), Qt::AlignCenter, QStringLiteral("A"));
    painter.fillRect(QRect(1, kColourIconSize - 4, kColourIconSize - 2, 3), colour);
    return QIcon(picture);
}

/// The pane view holding the window's focus child; null when none.
CBaseView* FocusedView(const QMainWindow& window)
{
    // The views are collected on each call, so no list of panes has to be kept up to date as they
    // come and go.
    const QList<CBaseView*> views = window.findChildren<CBaseView*>();
    return ViewHoldingFocus(window, views);
}

}  // namespace

// Only stores what it is given; the references must outlive the controller. Menus and bars come
// with BuildHelpCommands, which needs the menu bar already filled and the commands' actions
// available. The pointers in `views` may be null until the panes are built, so each use tests
// them.
HelpController::HelpController(QMainWindow& window, CKorDoc* document, FrameServices& services,
                               const FrameViews& views, CCommandManager& commands)
    : m_window(window), m_document(document), m_services(services), m_views(views), m_commands(commands)
{
}

// ---- Building ---------------------------------------------------------------------

void HelpController::BuildHelpCommands()
{
    QMenuBar* bar = m_window.menuBar();
    // The titles are read before BuildEditMenu adds one, so position 1 still means the menu that
    // stood second at the start. `value` gives null past the end, and a missing menu is then
    // skipped.
    const QList<QAction*> titles = bar->actions();
    QMenu* window = titles.value(1) ? titles.value(1)->menu() : nullptr;
    // Help is the last menu of the bar, whatever menus stand before it.
    QMenu* help = titles.isEmpty() ? nullptr : titles.constLast()->menu();
    BuildEditMenu(titles);
    if (window)
        BuildWindowMenu(window);
    if (help)
        BuildHelpMenu(help);
    // Replaces the shortcuts of the zoom actions, whose menu entries were added above.
    SetZoomKeys();
    BuildFrameBars();
    // This is what keeps the toolbar in step: each time the command manager refreshes its states,
    // FollowEditMode compares the bar with the browser. The connection is bound to the window, not
    // to the controller, so the controller must live as long as the window and the manager can
    // still emit.
    QObject::connect(&m_commands, &CCommandManager::StatesRefreshed, &m_window, [this] { FollowEditMode(); });
}

// An id of 0 in the list stands for a separator, as in the other menu builders.
void HelpController::BuildEditMenu(const QList<QAction*>& titles)
{
    CCommandManager& commands = m_commands;
    QMenu* edit = commands.CreateMenu(FrameHelpText::MenuEdit, &m_window);
    for (const int id : {FormatCommand::EditText, BrowserCommand::Undo, BrowserCommand::UndoAll, 0, BrowserCommand::Cut,
                         BrowserCommand::Copy, BrowserCommand::Paste, NavigationCommand::CopySegments, 0,
                         BrowserCommand::Bold, BrowserCommand::Italic, BrowserCommand::Underline,
                         FormatCommand::AlignLeft, FormatCommand::AlignCentre, FormatCommand::AlignRight,
                         FormatCommand::TextColour, 0, FormatCommand::WrapLines}) {
        if (id == 0)
            edit->addSeparator();
        else
            edit->addAction(commands.Action(id));
    }
    // Edit goes in front of the title that stood second and so becomes second itself. With fewer
    // than two titles the position is null, and Qt appends the menu at the end.
    m_window.menuBar()->insertMenu(titles.value(1), edit);
}

void HelpController::BuildWindowMenu(QMenu* window)
{
    CCommandManager& commands = m_commands;
    window->addSeparator();
    // The entries are the toolbar commands themselves: OnCommand toggles the bar and
    // OnUpdateCommand sets the check mark from the bar's state.
    QMenu* toolbars = commands.CreateMenu(FrameHelpText::MenuToolbars, window);
    // The bars that are never made have no entry.
    for (const int id : {ToolbarId::Frame, ToolbarId::Visual, ToolbarId::Document, ToolbarId::Language,
                         ToolbarId::MediaPlayer})
        toolbars->addAction(commands.Action(id));
    window->addMenu(toolbars);
    QMenu* languages = commands.CreateMenu(FrameHelpText::MenuLanguage, window);
    for (const int id : LanguageCommand::All)
        languages->addAction(commands.Action(id));
    window->addMenu(languages);
    window->addSeparator();
    for (const int id : {NavigationCommand::NextPane, NavigationCommand::PreviousPane, NavigationCommand::SearchBar,
                         SharedCommand::CloseTab, SharedCommand::NextTab, SharedCommand::PreviousTab,
                         0, BrowserCommand::ZoomIn, BrowserCommand::ZoomOut, BrowserCommand::ZoomReset, 0,
                         BrowserCommand::FitPage, BrowserCommand::FitWidth, BrowserCommand::FirstPage,
                         BrowserCommand::PreviousPage, BrowserCommand::NextPage, BrowserCommand::LastPage,
                         BrowserCommand::ContinuousView, BrowserCommand::Bookmarks, 0,
                         NavigationCommand::OptionsLayout}) {
        if (id == 0)
            window->addSeparator();
        else
            window->addAction(commands.Action(id));
    }
}

// The entry that stands first is remembered before anything is inserted, and each new one goes
// directly in front of it. They therefore appear in the order of the list, and the closing 0 sets
// a separator between them and the old entries. In an empty menu the position is null and
// everything is appended.
void HelpController::BuildHelpMenu(QMenu* help)
{
    QAction* about = help->actions().value(0);
    for (const int id : {HelpCommand::Help, HelpCommand::DictionaryHelp, HelpCommand::MixedMethods,
                         HelpCommand::Shortcuts, HelpCommand::Tips, 0, HelpCommand::Introduction, HelpCommand::News,
                         0, HelpCommand::Manuals, HelpCommand::DictionaryManuals, HelpCommand::Tutorials, 0}) {
        if (id == 0)
            help->insertSeparator(about);
        else
            help->insertAction(about, m_commands.Action(id));
    }
}

void HelpController::SetZoomKeys()
{
    // The zoom keys of the main keyboard and of the keypad.
    const auto keys = [this](int id, std::initializer_list<QKeySequence> sequences) {
        // setShortcuts replaces whatever keys the action had, so each list has to be complete.
        if (QAction* action = m_commands.Action(id))
            action->setShortcuts(QList<QKeySequence>(sequences));
    };
    // Ctrl with the equals key is included because on many layouts plus shares that key and would
    // need Shift. The keypad's plus carries a modifier of its own and so needs its own sequence.
    keys(BrowserCommand::ZoomIn, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                                  QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))});
    keys(BrowserCommand::ZoomOut, {QKeySequence(Qt::CTRL | Qt::Key_Minus),
                                   QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))});
    keys(BrowserCommand::ZoomReset, {QKeySequence(Qt::CTRL | Qt::Key_0),
                                     QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0))});
}

void HelpController::BuildFrameBars()
{
    // This bar is not made here, only looked up by name. Without it there are no font combos and
    // no format buttons, m_toolbarItems stays empty, and the lookups elsewhere must cope with a
    // null item.
    if (auto* frameBar = m_window.findChild<QToolBar*>(QStringLiteral("IDT_FRAME_%1").arg(ToolbarId::Frame))) {
        m_toolbars.insert(ToolbarId::Frame, frameBar);
        BuildFormatBar(frameBar);
    }
    AddFrameBar(ToolbarId::Visual, FrameHelpText::ToolbarVisual,
                {CommandId::RetrievalFunction, BrowserCommand::CodeToolWindow, ListWindowCommand::CodingsList,
                 ListWindowCommand::MemosList});
    QList<int> languages;
    for (const int id : LanguageCommand::All)
        languages.append(id);
    // Starts hidden; the toolbar command of the same id brings it up.
    AddFrameBar(ToolbarId::Language, FrameHelpText::ToolbarLanguage, languages)->hide();
    // The main bar alone fills most of a window's width: the document bar
    // starts a row of its own, the page buttons first, so that they never
    // end up behind the bar's overflow button.
    m_window.addToolBarBreak(Qt::TopToolBarArea);
    AddFrameBar(ToolbarId::Document, FrameHelpText::ToolbarDocument,
                {BrowserCommand::FirstPage, BrowserCommand::PreviousPage, BrowserCommand::NextPage,
                 BrowserCommand::LastPage, FormatCommand::EditText, BrowserCommand::ZoomIn, BrowserCommand::ZoomOut,
                 BrowserCommand::ZoomReset, NavigationCommand::SearchBar, BrowserCommand::FitPage,
                 BrowserCommand::FitWidth});
}

void HelpController::BuildFormatBar(QToolBar* bar)
{
    // The quick-code combo is the bar's only combo until the font combos come.
    for (QAction* action : bar->actions())
        if (qobject_cast<QComboBox*>(bar->widgetForAction(action)))
            m_toolbarItems.insert(FormatCommand::QuickCodes, action);
    bar->addSeparator();
    // Buttons of their own: hiding one of the editing set must not hide the
    // command in the menus, which show it disabled instead.
    const auto button = [this, bar](int id) {
        QAction* command = m_commands.Action(id);
        // Icon, text and tool tip are copied once. FollowEditMode later copies the text and the
        // states but not the icon, which lets the text colour button keep the icon painted in the
        // current colour.
        auto* proxy = new QAction(command->icon(), command->text(), bar);
        proxy->setData(id);
        proxy->setToolTip(command->toolTip());
        // The button runs the command by id through the manager, so its effect is the same as that
        // of the menu entry although the actions differ.
        QObject::connect(proxy, &QAction::triggered, &m_window, [this, id] { m_commands.Execute(id); });
        bar->addAction(proxy);
        m_toolbarItems.insert(id, proxy);
    };
    button(BrowserCommand::CodeInVivo);
    button(FormatCommand::EditText);
    BuildFontCombos(bar);
    for (const int id : {BrowserCommand::Bold, BrowserCommand::Italic, BrowserCommand::Underline,
                         FormatCommand::TextColour, FormatCommand::AlignLeft, FormatCommand::AlignCentre,
                         FormatCommand::AlignRight, BrowserCommand::Undo, FormatCommand::CutButton,
                         FormatCommand::CopyButton, FormatCommand::PasteButton})
        button(id);
    m_textColour = Qt::black;
    // The loop above has just added this item, so it needs no null test.
    m_toolbarItems.value(FormatCommand::TextColour)->setIcon(ColourIcon(m_textColour));
    // Must come after all the buttons and combos, since it reaches only items already in
    // m_toolbarItems. It also sets m_toolbarEditing, which FollowEditMode compares against.
    SetToolbarEditing(false);
}

void HelpController::BuildFontCombos(QToolBar* bar)
{
    m_fontNameCombo = new QComboBox(bar);
    m_fontNameCombo->setObjectName(QString::number(FormatCommand::FontName));
    m_fontNameCombo->setToolTip(LoadString(FrameHelpText::FontName));
    m_fontNameCombo->setMinimumContentsLength(14);
    // The width then follows from the 14 characters set above and not from the longest family name
    // installed.
    m_fontNameCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontNameCombo->addItems(QFontDatabase::families());
    // A widget in a toolbar is shown and hidden through the action that addWidget returns, so the
    // action is stored, not the combo.
    m_toolbarItems.insert(FormatCommand::FontName, bar->addWidget(m_fontNameCombo));
    // textActivated comes from a choice by the user, not from code that sets the index, so
    // FollowEditMode can update the combo without changing the text's font.
    QObject::connect(m_fontNameCombo, &QComboBox::textActivated, &m_window, [this](const QString& face) {
        TextCoderWindow* browser = m_views.browser;
        if (!browser || !browser->IsEditMode())
            return;
        browser->SetFontFace(face);
        browser->FocusView();
    });

    m_fontSizeCombo = new QComboBox(bar);
    m_fontSizeCombo->setObjectName(QString::number(FormatCommand::FontSize));
    m_fontSizeCombo->setToolTip(LoadString(FrameHelpText::FontSize));
    m_fontSizeCombo->setEditable(true);
    m_fontSizeCombo->setValidator(new QIntValidator(1, kMaxFontSize, m_fontSizeCombo));
    // A typed size such as 13 is applied but does not join the list.
    m_fontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
    for (const int size : kFontSizes)
        m_fontSizeCombo->addItem(QString::number(size));
    m_toolbarItems.insert(FormatCommand::FontSize, bar->addWidget(m_fontSizeCombo));
    // A size from the list or typed and confirmed with Enter.
    const auto applySize = [this] {
        // Both ways of choosing a size end here, and the number is tested again whatever the
        // validator let through: empty text, 0 or anything above kMaxFontSize changes nothing.
        // Outside edit mode the choice is ignored as well.
        bool ok = false;
        const int size = m_fontSizeCombo->currentText().toInt(&ok);
        TextCoderWindow* browser = m_views.browser;
        if (!ok || size <= 0 || size > kMaxFontSize || !browser || !browser->IsEditMode())
            return;
        browser->SetFontSize(size);
        browser->FocusView();
    };
    QObject::connect(m_fontSizeCombo, &QComboBox::textActivated, &m_window, applySize);
    QObject::connect(m_fontSizeCombo->lineEdit(), &QLineEdit::returnPressed, &m_window, applySize);
}

// ---- Edit mode, help and tips ---------------------------------------------------------

QToolBar* HelpController::AddFrameBar(int barId, int captionTextId, const QList<int>& commands)
{
    auto* bar = new CommandToolBar(LoadString(captionTextId), &m_window);
    bar->setObjectName(QStringLiteral("IDT_%1").arg(barId));
    // These bars hold the commands' own actions, not copies as the format bar does. Hiding one of
    // these actions would therefore hide it in the menus too.
    for (const int id : commands)
        bar->addAction(m_commands.Action(id));
    m_window.addToolBar(bar);
    // Entered here so that ToolbarOf can find the bar for its toggle command.
    m_toolbars.insert(barId, bar);
    return bar;
}

bool HelpController::EnterEditMode()
{
    TextCoderWindow* browser = m_views.browser;
    // False covers three cases: no browser, already editing, and a browser that refuses to become
    // editable. In none of them does the toolbar change.
    if (!browser || browser->IsEditMode())
        return false;
    if (!browser->SetEditable(true))
        return false;
    // Switched at once, without waiting for the next refresh of the command states.
    SetToolbarEditing(true);
    return true;
}

bool HelpController::IsEditMode() const
{
    // The browser alone knows whether it is being edited; m_toolbarEditing merely records which
    // set of buttons the bar shows.
    const TextCoderWindow* browser = m_views.browser;
    return browser && browser->IsEditMode();
}

void HelpController::SetToolbarEditing(bool editing)
{
    // Recorded first and without a test for change, so the call also serves to set up the bar when
    // it is built. The two sets are then shown and hidden in opposite ways.
    m_toolbarEditing = editing;
    for (const int id : kEditingItems)
        if (QAction* item = m_toolbarItems.value(id))
            item->setVisible(editing);
    for (const int id : kCodingItems)
        if (QAction* item = m_toolbarItems.value(id))
            item->setVisible(!editing);
    // Every start of editing goes back to black; a colour picked in an earlier session of editing
    // is not carried over.
    if (editing) {
        m_textColour = Qt::black;
        if (QAction* colour = m_toolbarItems.value(FormatCommand::TextColour))
            colour->setIcon(ColourIcon(m_textColour));
    }
}

void HelpController::FollowEditMode()
{
    // Editing also ends elsewhere (the edits are stored): the toolbar follows.
    const bool editing = IsEditMode();
    // Only a real change swaps the sets; the loop below then runs on each refresh for the items in
    // view.
    if (editing != m_toolbarEditing)
        SetToolbarEditing(editing);
    for (auto it = m_toolbarItems.cbegin(); it != m_toolbarItems.cend(); ++it) {
        QAction* command = m_commands.Action(it.key());
        // Hidden items are left alone. They are brought up to date by this same loop once their
        // set is shown.
        if (!command || !it.value()->isVisible())
            continue;
        // The command is brought up to date first, because the button copies its state from it in
        // the next lines.
        m_commands.UpdateAction(command);
        QAction* proxy = it.value();
        proxy->setEnabled(command->isEnabled());
        proxy->setCheckable(command->isCheckable());
        // setChecked emits toggled but not triggered, and the button's click is connected to
        // triggered. Copying the check mark therefore does not run the command.
        proxy->setChecked(command->isChecked());
        proxy->setText(command->text());
    }
    // `editing` is true only with a browser, so past this point m_views.browser needs no test.
    if (!editing || !m_fontNameCombo)
        return;
    // The combos show the selection's font while nobody is choosing in them.
    const QTextCharFormat format = m_views.browser->SelectionCharFormat();
    const QStringList families = format.fontFamilies().toStringList();
    // A combo with the focus is being used, and overwriting it would undo the user's typing or
    // choice. A selection without a family of its own leaves the last name standing.
    if (!m_fontNameCombo->hasFocus() && !families.isEmpty()) {
        const QSignalBlocker block(m_fontNameCombo);
        // The match ignores case. A family that is not installed has no row, and the combo then
        // keeps its previous entry.
        const int row = m_fontNameCombo->findText(families.first(), Qt::MatchFixedString);
        if (row >= 0)
            m_fontNameCombo->setCurrentIndex(row);
    }
    // A point size of 0 means the format states none, so the old number stays.
    if (!m_fontSizeCombo->hasFocus() && format.fontPointSize() > 0) {
        const QSignalBlocker block(m_fontSizeCombo);
        // The text is set, not a row, because the size need not be in the list: 10.5 is rounded
        // and shown as 11, and 13 appears without an entry of its own.
        m_fontSizeCombo->setEditText(QString::number(qRound(format.fontPointSize())));
    }
}

void HelpController::PickTextColour()
{
    TextCoderWindow* browser = m_views.browser;
    if (!browser || !browser->IsEditMode())
        return;
    // The dialog works with a COLORREF in its public member m_color, which serves as both input
    // and result. The colour is taken apart into red, green and blue on the way in and put
    // together again on the way out.
    COLORREF colour = MakeColor(m_textColour.red(), m_textColour.green(), m_textColour.blue());
    ColorPicDlg picker(&m_window);
    picker.m_color = colour;
    if (picker.exec() != QDialog::Accepted)
        return;
    colour = picker.m_color;
    // Changed only after the dialog was accepted, so cancelling leaves the remembered colour, the
    // icon and the text as they were.
    m_textColour = QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
    if (QAction* button = m_toolbarItems.value(FormatCommand::TextColour))
        button->setIcon(ColourIcon(m_textColour));
    browser->SetTextColour(m_textColour);
}

void HelpController::WrapBrowserLines()
{
    TextCoderWindow* browser = m_views.browser;
    if (!browser || !browser->IsEditMode())
        return;
    // The dialog opens with the count used last time, kept in the profile. Without a profile path,
    // or without the key, it is the default.
    const int stored = g_program.ProfilePath.isEmpty()
                           ? FormatCommand::WrapDefault
                           : PrivateProfile(g_program.ProfilePath).GetInt(kProjectSection, kWrapKey, FormatCommand::WrapDefault);
    // The dialog takes nothing below the least count, typed or not.
    NumberEntryDlg dialog(std::max(stored, int(FormatCommand::WrapMinimum)), 1, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Raised to the least count once more, so WrapLines and the profile never get a smaller one,
    // whatever the dialog returns.
    const int count = std::max(dialog.Value(), int(FormatCommand::WrapMinimum));
    // Override cursors are stacked by Qt, so this call and the restore below have to stay paired;
    // a return added between them would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    browser->WrapLines(count);
    QApplication::restoreOverrideCursor();
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteInt(kProjectSection, kWrapKey, count);
}

void HelpController::OpenManual(const QString& format)
{
    const QString path = LocalisedFile(format, g_program.ProgramFolder, g_pStringStore->GetLanguageCode(), kFallbackLanguage);
    // Tested before opening, so that a missing file gets a message of its own with its path,
    // distinct from the one for a file that could not be opened.
    if (!QFileInfo::exists(path)) {
        ShowMessage(LoadString(FrameHelpText::ManualMissing).arg(QDir::toNativeSeparators(path)), MessageKind::Warning);
        return;
    }
    // The path is made absolute because a file URL built from a relative path would be relative
    // too.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        ShowMessage(LoadString(FrameHelpText::AddressNotOpened).arg(QDir::toNativeSeparators(path)), MessageKind::Warning);
}

void HelpController::OpenAddress(const QString& address)
{
    // A true result means that the address was handed to the system, not that the page was loaded.
    if (!QDesktopServices::openUrl(QUrl(address)))
        ShowMessage(LoadString(FrameHelpText::AddressNotOpened).arg(address), MessageKind::Warning);
}

void HelpController::ShowTips()
{
    // There is one tip window at a time. An existing one may be hidden or covered, so it is shown,
    // raised and made active instead of being built again.
    if (m_tipWindow) {
        m_tipWindow->show();
        m_tipWindow->raise();
        m_tipWindow->activateWindow();
        return;
    }
    m_tipWindow = new CTipDlg(&m_window, g_program.ProgramFolder);
    // Shown without waiting for it to close: the call returns at once, which matters at start-up.
    m_tipWindow->show();
}

void HelpController::ShowTipsAtStartUp()
{
    // The profile path is tested first, so without a profile the tips stay away and ShowOnStartUp
    // is not asked.
    if (!g_program.ProfilePath.isEmpty() && CTipDlg::ShowOnStartUp())
        ShowTips();
}

QToolBar* HelpController::ToolbarOf(int barId) const
{
    // The media bar is not entered in m_toolbars, so it is looked up by its type among the
    // window's direct children each time; null while there is none.
    if (barId == ToolbarId::MediaPlayer)
        return m_window.findChild<CMediaToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    return m_toolbars.value(barId);
}

CTipDlg* HelpController::TipWindow() const
{
    return m_tipWindow;
}

// ---- Commands -----------------------------------------------------------------------

bool HelpController::OnCommand(int id)
{
    if (IsToolbarCommand(id)) {
        // isHidden looks at the bar's own flag, whereas isVisible is also false while the window
        // is not shown. The toggle therefore works before the window appears. The id counts as
        // handled even when there is no bar.
        if (QToolBar* bar = ToolbarOf(id))
            bar->setVisible(bar->isHidden());
        return true;
    }
    // The groups are tried in turn until one knows the id. False means that none of them did, and
    // the caller may offer the command elsewhere.
    return RunHelp(id) || RunFormatting(id) || RunNavigation(id);
}

bool HelpController::RunHelp(int id)
{
    // The index selects the web addresses; the files opened by OpenManual are chosen by the string
    // store's language code instead.
    const int language = g_program.LanguageIndex;
    switch (id) {
    case HelpCommand::Tips: ShowTips(); return true;
    case HelpCommand::Help: ShowHelpTopic(int(HelpKind::Program), 0); return true;
    case HelpCommand::DictionaryHelp: ShowHelpTopic(int(HelpKind::Dictionary), 0); return true;
    case HelpCommand::Shortcuts: ShowHelpTopic(int(HelpKind::Program), HelpCommand::ShortcutsTopic); return true;
    case HelpCommand::MixedMethods: ShowHelpTopic(int(HelpKind::Program), HelpCommand::MixedMethodsTopic); return true;
    case HelpCommand::Introduction: OpenManual(HelpResource::IntroductionFormat()); return true;
    case HelpCommand::News: OpenManual(HelpResource::NewsFormat()); return true;
    case HelpCommand::Manuals: OpenAddress(HelpResource::ManualsAddress(language)); return true;
    case HelpCommand::DictionaryManuals: OpenAddress(HelpResource::DictionaryManualsAddress(language)); return true;
    case HelpCommand::Tutorials: OpenAddress(HelpResource::TutorialAddress(language)); return true;
    default: return false;
    }
}

bool HelpController::RunFormatting(int id)
{
    TextCoderWindow* browser = m_views.browser;
    switch (id) {
    // The result of the commit is not needed: when the project refuses the edit the browser stays
    // in edit mode, and FollowEditMode reads the true state at the next refresh.
    case FormatCommand::EditText:
        // The same command ends editing: the edits are stored and the text
        // is read-only again.
        if (IsEditMode())
            m_services.CommitBrowserEdits();
        else
            EnterEditMode();
        return true;
    case FormatCommand::TextColour: PickTextColour(); return true;
    case FormatCommand::WrapLines: WrapBrowserLines(); return true;
    // Counted as handled even without a browser, unlike Cut, Copy and Paste below.
    case FormatCommand::AlignLeft:
    case FormatCommand::AlignCentre:
    case FormatCommand::AlignRight:
        if (browser)
            browser->SetAlignment(id == FormatCommand::AlignLeft    ? Qt::AlignLeft
                                  : id == FormatCommand::AlignRight ? Qt::AlignRight
                                                                    : Qt::AlignHCenter);
        return true;
    case FormatCommand::CutButton:
    case FormatCommand::CopyButton:
    case FormatCommand::PasteButton:
        // As the browser's own Cut, Copy and Paste, which pass on without a browser.
        if (!browser)
            return false;
        if (id == FormatCommand::CutButton)
            browser->Cut();
        else if (id == FormatCommand::CopyButton)
            browser->CopySelection();
        else
            browser->Paste();
        return true;
    default: return false;
    }
}

bool HelpController::RunNavigation(int id)
{
    TextCoderWindow* browser = m_views.browser;
    switch (id) {
    case NavigationCommand::CopySegments:
        // Without a segments pane nothing is copied, but the command still counts as handled.
        if (SegmentsCtrl* segments = m_views.segments)
            segments->CopyToClipboard();
        return true;
    // Moves between panes are only signalled. The sign gives the direction, 1 for the next pane
    // and -1 for the previous one.
    case NavigationCommand::NextPane: emit NeighbourPaneRequested(1); return true;
    case NavigationCommand::ShowDocumentTree: emit PaneRequested(CommandId::PaneDocumentTree); return true;
    case NavigationCommand::ShowCodeTree: emit PaneRequested(CommandId::PaneCodeTree); return true;
    case NavigationCommand::ShowDocumentBrowser: emit PaneRequested(CommandId::PaneDocumentBrowser); return true;
    case NavigationCommand::ShowRetrievedSegments: emit PaneRequested(CommandId::PaneRetrievedSegments); return true;
    case NavigationCommand::PreviousPane: emit NeighbourPaneRequested(-1); return true;
    case NavigationCommand::OptionsLayout: emit LayoutOptionsRequested(); return true;
    case NavigationCommand::SearchBar:
        if (CBaseView* view = FocusedView(m_window))
            view->ToggleContextSearch();
        return true;
    case SharedCommand::CloseTab:
        // The browser can exist while its pane is hidden; its tabs are then left as they are.
        if (browser && browser->isVisible())
            browser->CloseCurrentTab();
        return true;
    case SharedCommand::NextTab:
    case SharedCommand::PreviousTab:
        if (browser && browser->isVisible())
            browser->SelectNeighbourTab(id == SharedCommand::NextTab ? 1 : -1);
        return true;
    default: return false;
    }
}

bool HelpController::OnUpdateCommand(CCmdUI& ui)
{
    const int id = ui.id;
    if (IsToolbarCommand(id)) {
        const QToolBar* bar = ToolbarOf(id);
        ui.Enable(bar != nullptr);
        // The same flag that OnCommand toggles, so check mark and toggle cannot disagree. A
        // missing bar is shown disabled and unchecked.
        ui.SetCheck(bar && !bar->isHidden());
        return true;
    }
    // The position in LanguageCommand::All is compared with the program's language index, so the
    // order of that list must match the numbering of the languages. Only the state is given here:
    // OnCommand does not handle these ids and returns false for them.
    if (const int language = CommandIndex(LanguageCommand::All, id); language >= 0) {
        ui.Enable(true);
        ui.SetCheck(language == g_program.LanguageIndex);
        return true;
    }
    // Both ends belong to the range, and its commands are enabled only while no browser exists. As
    // this stands before the groups, an id inside the range never reaches them.
    if (id >= NavigationCommand::NoBrowserFirst && id <= NavigationCommand::NoBrowserLast) {
        ui.Enable(m_views.browser == nullptr);
        return true;
    }
    return UpdateHelp(ui) || UpdateNavigation(ui) || UpdateFormatting(ui);
}

// Enabled at all times, without looking for the manuals on disk; a missing one is reported by
// OpenManual when it is asked for.
bool HelpController::UpdateHelp(CCmdUI& ui)
{
    switch (ui.id) {
    case HelpCommand::Tips:
    case HelpCommand::Help:
    case HelpCommand::DictionaryHelp:
    case HelpCommand::Shortcuts:
    case HelpCommand::MixedMethods:
    case HelpCommand::Introduction:
    case HelpCommand::News:
    case HelpCommand::Manuals:
    case HelpCommand::DictionaryManuals:
    case HelpCommand::Tutorials: ui.Enable(true); return true;
    default: return false;
    }
}

bool HelpController::UpdateNavigation(CCmdUI& ui)
{
    const TextCoderWindow* browser = m_views.browser;
    switch (ui.id) {
    case NavigationCommand::ShowDocumentTree:
    case NavigationCommand::ShowCodeTree:
    case NavigationCommand::ShowDocumentBrowser:
    case NavigationCommand::ShowRetrievedSegments:
        ui.Enable(true);
        return true;
    case NavigationCommand::NextPane:
    case NavigationCommand::PreviousPane: {
        // Some other pane to go to.
        const CBaseView* active = FocusedView(m_window);
        bool other = false;
        // With no pane focused `active` is null, and a single visible pane is then enough to
        // enable the command. With one focused, a second visible pane is needed.
        for (const CBaseView* shown : m_window.findChildren<CBaseView*>())
            other = other || (shown != active && !shown->isHidden() && shown->isVisible() && shown->Pane());
        ui.Enable(other);
        return true;
    }
    case NavigationCommand::CopySegments:
        // Nothing to copy from an empty pane.
        ui.Enable(m_views.segments && m_views.segments->GetSegmentCount() > 0);
        return true;
    case NavigationCommand::SearchBar: {
        // A pane without a context search would swallow the key unseen.
        const CBaseView* active = FocusedView(m_window);
        ui.Enable(active && active->CanToggleContextSearch());
        return true;
    }
    case SharedCommand::CloseTab:
    case SharedCommand::NextTab:
    case SharedCommand::PreviousTab:
        // The last remaining tab cannot be closed, and with one tab there is no neighbour to go
        // to. The number of tabs is tested here and not in RunNavigation.
        ui.Enable(browser && browser->isVisible() && browser->Tabs()->count() > 1);
        return true;
    case NavigationCommand::AlwaysOff:
        ui.Enable(false);
        ui.SetCheck(false);
        return true;
    case NavigationCommand::OptionsLayout: ui.Enable(true); return true;
    default: return false;
    }
}

bool HelpController::UpdateFormatting(CCmdUI& ui)
{
    const int id = ui.id;
    TextCoderWindow* browser = m_views.browser;
    // Stricter than IsEditMode, since the document must be text as well. Where this is true the
    // browser is not null, which the branches below rely on when they read the selection.
    const bool editing = browser && browser->IsEditMode() && browser->IsTextDocument();
    switch (id) {
    case FormatCommand::EditText:
        ui.Enable(IsProjectOpen(m_document) && browser && browser->IsTextDocument());
        ui.SetCheck(editing);
        return true;
    case FormatCommand::WrapLines:
    case FormatCommand::TextColour: ui.Enable(editing); return true;
    // Cut, Copy and Paste follow what the browser itself reports and do not depend on `editing`.
    case FormatCommand::CutButton: ui.Enable(browser && browser->CanCut()); return true;
    case FormatCommand::CopyButton: ui.Enable(browser && browser->CanCopy()); return true;
    case FormatCommand::PasteButton: ui.Enable(browser && browser->CanPaste()); return true;
    // Only the states of these are set in this class; RunFormatting has no case for them, so
    // OnCommand passes them on.
    case BrowserCommand::Bold:
    case BrowserCommand::Italic:
    case BrowserCommand::Underline: {
        ui.Enable(editing);
        // The selection is read only while editing; otherwise an empty format stands in and the
        // check mark is off in any case.
        const QTextCharFormat format = editing ? browser->SelectionCharFormat() : QTextCharFormat();
        // Bold means a weight of at least 700, so a semi-bold selection of 600 is shown unchecked.
        ui.SetCheck(editing
                    && (id == BrowserCommand::Bold     ? format.fontWeight() >= QFont::Bold
                        : id == BrowserCommand::Italic ? format.fontItalic()
                                                       : format.fontUnderline()));
        return true;
    }
    case FormatCommand::AlignLeft:
    case FormatCommand::AlignCentre:
    case FormatCommand::AlignRight: {
        ui.Enable(editing);
        const Qt::Alignment alignment = editing ? browser->SelectionAlignment() : Qt::Alignment();
        // The comparison is exact, so justified text matches none of the three and leaves all
        // their buttons unchecked.
        ui.SetCheck(editing
                    && alignment == (id == FormatCommand::AlignLeft    ? Qt::AlignLeft
                                     : id == FormatCommand::AlignRight ? Qt::AlignRight
                                                                       : Qt::AlignHCenter));
        return true;
    }
    default: return false;
    }
}
