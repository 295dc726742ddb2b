/*
 * Holds one table of commands and turns its rows into the QActions of a window. A row is looked up
 * by id, made into an action on first request and cached, so a menu, a toolbar and a shortcut
 * share one object and one state. Triggering an action sends its id along the route, and the same
 * route answers what is enabled, checked or renamed. Those answers are fetched when a menu opens,
 * when the toolbars refresh and just before a key is matched against shortcuts. Without a route,
 * commands do nothing and refreshed actions turn grey.
 */
#include "app/commandtable.h"

#include "app/appids.h"
#include "app/conditioncommands.h"
#include "app/findcommands.h"
#include "app/framehelp.h"
#include "app/optionsids.h"
#include "app/toolcommands.h"
#include "app/wordfreqcommands.h"
#include "browser/browserids.h"
#include "browser/mediaids.h"
#include "exchange/importtexts.h"
#include "foundation/stringstore.h"
#include "visual/chartbrowserdlg.h"
#include "visual/modelerdlg.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <utility>

namespace {

// CreateMenu stores a menu's text id under this name and Retranslate reads it back, because a
// QMenu keeps only the finished title.
const char* const kMenuTextIdProperty = "korvanMenuTextId";

// Every command of the frame; the actions are made from these rows only.
const CommandInfo kCommands[] = {
    {CommandId::AppExit, AppText::CommandExit, "Alt+F4", "application-exit"},
    {CommandId::AppAbout, AppText::CommandAbout, nullptr, "help-about"},
    {CommandId::PaneDocumentTree, AppText::DocumentTree, nullptr, "view-list-tree"},
    {CommandId::PaneCodeTree, AppText::CodeTree, nullptr, "view-list-details"},
    {CommandId::PaneDocumentBrowser, AppText::DocumentBrowser, nullptr, "document-preview"},
    {CommandId::PaneRetrievedSegments, AppText::RetrievedSegments, nullptr, "view-list-text"},
    {CommandId::RetrievalFunction, CommandId::RetrievalFunction, nullptr, "view-filter"},
    {CommandId::ShowSegmentMemos, CommandId::ShowSegmentMemos, nullptr, nullptr},
    {CommandId::NewProject, AppText::CommandNewProject, nullptr, "document-new"},
    {CommandId::OpenProject, AppText::CommandOpenProject, nullptr, "document-open"},
    {CommandId::BackupProject, AppText::CommandBackupProject, nullptr, "document-save-as"},
    {CommandId::AddProject, CommandId::AddProject, nullptr, nullptr},
    {CommandId::RecentProjectFirst, AppText::CommandRecentProject, nullptr, nullptr},
    {CommandId::RecentProjectFirst + 1, AppText::CommandRecentProject, nullptr, nullptr},
    {CommandId::RecentProjectFirst + 2, AppText::CommandRecentProject, nullptr, nullptr},
    {CommandId::RecentProjectFirst + 3, AppText::CommandRecentProject, nullptr, nullptr},
    {CommandId::RecentProjectLast, AppText::CommandRecentProject, nullptr, nullptr},
    {CommandId::ShowExternals, CommandId::ShowExternals, nullptr, nullptr},
    {CommandId::ArchiveExternals, CommandId::ArchiveExternals, nullptr, "package-x-generic"},
    {ConditionCommand::ActivateDocuments, ConditionCommand::ActivateDocuments, nullptr, nullptr},
    {ConditionCommand::InterCoder, ConditionCommand::InterCoder, nullptr, nullptr},
    // The document browser: coding its selection, editing and zoom.
    {BrowserCommand::CodeInVivo, BrowserCommand::CodeInVivo, "Ctrl+I", nullptr},
    {BrowserCommand::CodeWithNewCode, BrowserCommand::CodeWithNewCode, "Ctrl+W", nullptr},
    {BrowserCommand::CodeToolWindow, BrowserText::CommandCodeToolWindow, nullptr, nullptr},
    {BrowserCommand::CodesToToolWindow, BrowserCommand::CodesToToolWindow, nullptr, nullptr},
    {BrowserCommand::CodeSegmentsWithNewCode, BrowserCommand::CodeSegmentsWithNewCode, nullptr, nullptr},
    {BrowserCommand::CodeSegments, BrowserCommand::CodeSegments, nullptr, nullptr},
    {BrowserCommand::Cut, BrowserCommand::Cut, nullptr, "edit-cut"},
    {BrowserCommand::Copy, BrowserCommand::Copy, nullptr, "edit-copy"},
    {BrowserCommand::Paste, BrowserCommand::Paste, nullptr, "edit-paste"},
    {BrowserCommand::Undo, BrowserText::CommandUndo, nullptr, "edit-undo"},
    {BrowserCommand::UndoAll, BrowserCommand::UndoAll, nullptr, nullptr},
    {BrowserCommand::Bold, BrowserCommand::Bold, nullptr, "format-text-bold"},
    {BrowserCommand::Italic, BrowserCommand::Italic, nullptr, "format-text-italic"},
    {BrowserCommand::Underline, BrowserCommand::Underline, nullptr, "format-text-underline"},
    {BrowserCommand::ZoomIn, BrowserText::CommandZoomIn, "Ctrl++", "zoom-in"},
    {BrowserCommand::ZoomOut, BrowserText::CommandZoomOut, "Ctrl+-", "zoom-out"},
    {BrowserCommand::ZoomReset, BrowserText::CommandZoomReset, "Ctrl+0", "zoom-original"},
    {BrowserCommand::FirstPage, BrowserText::CommandFirstPage, nullptr, "go-first"},
    {BrowserCommand::PreviousPage, BrowserText::CommandPreviousPage, nullptr, "go-previous"},
    {BrowserCommand::NextPage, BrowserText::CommandNextPage, nullptr, "go-next"},
    {BrowserCommand::LastPage, BrowserText::CommandLastPage, nullptr, "go-last"},
    {BrowserCommand::FitPage, BrowserText::CommandFitPage, nullptr, "zoom-fit-best"},
    {BrowserCommand::FitWidth, BrowserText::CommandFitWidth, nullptr, "zoom-fit-width"},
    {BrowserCommand::ContinuousView, BrowserText::CommandContinuousView, nullptr, nullptr},
    {BrowserCommand::Bookmarks, BrowserText::CommandBookmarks, nullptr, nullptr},
    // The object lists.
    {ListWindowCommand::MemosList, ListWindowCommand::MemosList, nullptr, nullptr},
    {ListWindowCommand::SearchHitsList, ListWindowCommand::SearchHitsList, nullptr, nullptr},
    {ListWindowCommand::CodingsList, ListWindowCommand::CodingsList, nullptr, nullptr},
    {ListWindowCommand::CodesList, ListWindowCommand::CodesList, nullptr, nullptr},
    {ListWindowCommand::DocumentsList, ListWindowCommand::DocumentsList, nullptr, nullptr},
    {ListWindowCommand::DocumentVariables, ListWindowCommand::DocumentVariables, nullptr, nullptr},
    {ListWindowCommand::CodeVariables, ListWindowCommand::CodeVariables, nullptr, nullptr},
    {ListWindowCommand::WordList, ListWindowCommand::WordList, nullptr, nullptr},
    {ListWindowCommand::OverviewList, ListWindowCommand::OverviewList, nullptr, nullptr},
    {ListWindowCommand::GeoLinkList, ListWindowCommand::GeoLinkList, nullptr, nullptr},
    {ListWindowCommand::Dictionary, ListWindowCommand::Dictionary, nullptr, nullptr},
    {FrameModelerCommand::Open, FrameModelerCommand::Open, nullptr, nullptr},
    {33234, 33234, nullptr, nullptr},   // the project logbook
    // The chart windows.
    {ChartFrameCommand::CodeMatrix, ChartFrameCommand::CodeMatrix, "Ctrl+B", nullptr},
    {ChartFrameCommand::CodeRelations, ChartFrameCommand::CodeRelations, "Ctrl+O", nullptr},
    {ChartFrameCommand::Sequence, ChartFrameCommand::Sequence, nullptr, nullptr},
    {ChartFrameCommand::Comparison, ChartFrameCommand::Comparison, nullptr, nullptr},
    {ChartFrameCommand::Typology, ChartFrameCommand::Typology, nullptr, nullptr},
    {ChartFrameCommand::ExportToolTable, ChartFrameCommand::ExportToolTable, nullptr, nullptr},
    // Find commands and analysis tables.
    {FindCommand::Find, FindCommand::Find, nullptr, "edit-find"},
    {FindCommand::FindExtended, FindCommand::FindExtended, nullptr, nullptr},
    {FindCommand::Crosstabs, FindCommand::Crosstabs, nullptr, nullptr},
    {FindCommand::QuoteMatrix, 102232, nullptr, nullptr},  // the command has no text of its own
    // Export and print commands of the panes and the project.
    {612, 200020, nullptr, nullptr},
    {613, 200021, nullptr, nullptr},
    {614, 200022, nullptr, "document-save-as"},
    {616, 200024, nullptr, nullptr},
    {618, 200026, nullptr, nullptr},
    {619, 200027, nullptr, nullptr},
    {620, 200028, nullptr, nullptr},
    {621, 200029, nullptr, nullptr},
    {622, 200030, nullptr, nullptr},
    {TableCommand::ImportDocumentVariables, 211022, nullptr, nullptr},
    {TableCommand::ImportCodeVariables, 211023, nullptr, nullptr},
    {TableCommand::ExportDocumentVariables, 211024, nullptr, nullptr},
    {TableCommand::ExportCodeVariables, 211025, nullptr, nullptr},
    {611, 200031, nullptr, nullptr},
    {658, 200032, nullptr, nullptr},
    {600, 200011, nullptr, nullptr},
    {602, 200012, nullptr, nullptr},
    {604, 200013, nullptr, "document-print"},
    {606, 200014, nullptr, nullptr},
    {608, 200015, nullptr, nullptr},
    {610, 200016, nullptr, nullptr},
    // Word frequencies, the tag cloud and the stop list.
    {WordFreqCommand::WordCounter, WordFreqCommand::WordCounter, nullptr, nullptr},
    {WordFreqCommand::GoList, WordFreqCommand::GoList, nullptr, nullptr},
    {WordFreqCommand::TagCloud, WordFreqCommand::TagCloud, nullptr, nullptr},
    {WordFreqCommand::StopList, WordFreqCommand::StopList, nullptr, nullptr},
    {SharedCommand::FrequencyVariables, SharedCommand::FrequencyVariables, "Ctrl+Shift+R", nullptr},
    // The imports of the file menu.
    {TreeCommand::ImportDocuments, TreeCommand::ImportDocuments, nullptr, nullptr},
    {ImportsCommand::StructuredTexts, ImportsCommand::StructuredTexts, nullptr, nullptr},
    {ImportsText::XmlImportCommand, ImportsText::XmlImportCommand, nullptr, nullptr},
    // The trees' tool window.
    // The media toolbar.
    {MediaCommand::Load, MediaText::CommandLoad, "Ctrl+P", "document-open"},
    {MediaCommand::MarkList, MediaText::CommandLoad + 1, nullptr, "view-list-details"},
    {MediaCommand::FollowMarks, MediaText::CommandLoad + 2, nullptr, "go-jump"},
    {MediaCommand::Stamp, MediaText::CommandLoad + 3, "F3", "appointment-new"},
    {MediaCommand::PreviousMark, MediaText::CommandLoad + 4, "F5", "media-skip-backward"},
    {MediaCommand::Rewind, MediaText::CommandRewind, nullptr, "media-seek-backward"},
    {MediaCommand::Stop, MediaText::CommandLoad + 5, nullptr, "media-playback-stop"},
    {MediaCommand::TogglePlay, MediaText::CommandLoad + 6, "F4", "media-playback-start"},
    {MediaCommand::NextMark, MediaText::CommandLoad + 7, "F6", "media-skip-forward"},
    {MediaCommand::Video, MediaText::CommandVideo, nullptr, "video-display"},
    // Help, formatting, toolbars, languages and moving between panes and tabs.
    {HelpCommand::Tips, FrameHelpText::CommandTips, nullptr, "help-hint"},
    {HelpCommand::Help, FrameHelpText::CommandHelp, "F1", "help-contents"},
    {HelpCommand::DictionaryHelp, FrameHelpText::CommandDictionaryHelp, nullptr, nullptr},
    {HelpCommand::Shortcuts, FrameHelpText::CommandShortcuts, nullptr, "input-keyboard"},
    {HelpCommand::MixedMethods, FrameHelpText::CommandMixedMethods, nullptr, nullptr},
    {HelpCommand::Introduction, FrameHelpText::CommandIntroduction, nullptr, nullptr},
    {HelpCommand::News, FrameHelpText::CommandNews, nullptr, nullptr},
    {HelpCommand::Manuals, FrameHelpText::CommandManuals, nullptr, nullptr},
    {HelpCommand::DictionaryManuals, FrameHelpText::CommandDictionaryManuals, nullptr, nullptr},
    {HelpCommand::Tutorials, FrameHelpText::CommandTutorials, nullptr, nullptr},
    {FormatCommand::EditText, FrameHelpText::EditTextCommand, nullptr, "document-edit"},
    {FormatCommand::AlignLeft, FrameHelpText::CommandAlignLeft, nullptr, "format-justify-left"},
    {FormatCommand::AlignCentre, FrameHelpText::CommandAlignCentre, nullptr, "format-justify-center"},
    {FormatCommand::AlignRight, FrameHelpText::CommandAlignRight, nullptr, "format-justify-right"},
    {FormatCommand::TextColour, FrameHelpText::CommandTextColour, nullptr, nullptr},
    {FormatCommand::WrapLines, FormatCommand::WrapLines, nullptr, "format-text-direction-ltr"},
    {FormatCommand::CutButton, BrowserCommand::Cut, nullptr, "edit-cut"},
    {FormatCommand::CopyButton, BrowserCommand::Copy, nullptr, "edit-copy"},
    {FormatCommand::PasteButton, BrowserCommand::Paste, nullptr, "edit-paste"},
    {NavigationCommand::CopySegments, FrameHelpText::CommandCopySegments, nullptr, nullptr},
    {NavigationCommand::OptionsLayout, FrameHelpText::CommandOptionsLayout, nullptr, nullptr},
    {NavigationCommand::NextPane, FrameHelpText::CommandNextPane, "Ctrl+F6", nullptr},
    {NavigationCommand::PreviousPane, FrameHelpText::CommandPreviousPane, "Ctrl+Shift+F6", nullptr},
    {NavigationCommand::ShowDocumentTree, FrameHelpText::CommandShowDocumentTree, nullptr, nullptr},
    {NavigationCommand::ShowCodeTree, FrameHelpText::CommandShowCodeTree, nullptr, nullptr},
    {NavigationCommand::ShowDocumentBrowser, FrameHelpText::CommandShowDocumentBrowser, nullptr, nullptr},
    {NavigationCommand::ShowRetrievedSegments, FrameHelpText::CommandShowRetrievedSegments, nullptr, nullptr},
    {NavigationCommand::SearchBar, FrameHelpText::CommandSearchBar, "Ctrl+F", "edit-find"},
    {SharedCommand::CloseTab, FrameHelpText::CommandCloseTab, "Ctrl+F4", nullptr},
    {SharedCommand::NextTab, FrameHelpText::CommandNextTab, "Ctrl+Tab", nullptr},
    {SharedCommand::PreviousTab, FrameHelpText::CommandPreviousTab, "Ctrl+Shift+Tab", nullptr},
    {ToolbarId::Frame, AppText::FrameToolbar, nullptr, nullptr},
    {ToolbarId::CodeBar, FrameHelpText::ToolbarCodeBar, nullptr, nullptr},
    {ToolbarId::Qnt, FrameHelpText::ToolbarQnt, nullptr, nullptr},
    {ToolbarId::ColourCoding, FrameHelpText::ToolbarColourCoding, nullptr, nullptr},
    {ToolbarId::Visual, FrameHelpText::ToolbarVisual, nullptr, nullptr},
    {ToolbarId::Language, FrameHelpText::ToolbarLanguage, nullptr, nullptr},
    {ToolbarId::MediaPlayer, MediaText::Toolbar, nullptr, nullptr},
    {ToolbarId::Document, FrameHelpText::ToolbarDocument, nullptr, nullptr},
    {LanguageCommand::All[0], FrameHelpText::LanguageFirst, nullptr, nullptr},
    {LanguageCommand::All[1], FrameHelpText::LanguageFirst + 1, nullptr, nullptr},
    {LanguageCommand::All[2], FrameHelpText::LanguageFirst + 2, nullptr, nullptr},
    {LanguageCommand::All[3], FrameHelpText::LanguageFirst + 3, nullptr, nullptr},
    {LanguageCommand::All[4], FrameHelpText::LanguageFirst + 4, nullptr, nullptr},
    {LanguageCommand::All[5], FrameHelpText::LanguageFirst + 5, nullptr, nullptr},
    {LanguageCommand::All[6], FrameHelpText::LanguageFirst + 6, nullptr, nullptr},
    {LanguageCommand::All[7], FrameHelpText::LanguageFirst + 7, nullptr, nullptr},
    {LanguageCommand::All[8], FrameHelpText::LanguageFirst + 8, nullptr, nullptr},
    {LanguageCommand::All[9], FrameHelpText::LanguageFirst + 9, nullptr, nullptr},
    {LanguageCommand::All[10], FrameHelpText::LanguageFirst + 10, nullptr, nullptr},
    {LanguageCommand::All[11], FrameHelpText::LanguageFirst + 11, nullptr, nullptr},
    {LanguageCommand::All[12], FrameHelpText::LanguageFirst + 12, nullptr, nullptr},
    // The program's settings, the language and the update check.
    {OptionsCommand::ProgramOptions, OptionsCommand::ProgramOptions, nullptr, "configure"},
    {OptionsCommand::DictionaryOptions, OptionsCommand::DictionaryOptions, nullptr, nullptr},
    {OptionsCommand::UserName, OptionsCommand::UserName, nullptr, "user-identity"},
    {SharedCommand::SpinSettings, SharedCommand::SpinSettings, nullptr, nullptr},
    {OptionsCommand::WebUpdate, OptionsCommand::WebUpdate, nullptr, "system-software-update"},
    // Memo lists, activation resets, coding actions, links and tools.
    {ToolCommand::MemosOfUser, ToolText::CommandMemosOfUser, nullptr, nullptr},
    {ToolCommand::CodeMemosOfUser, ToolText::CommandCodeMemosOfUser, nullptr, nullptr},
    {ToolCommand::TextMemosOfUser, ToolText::CommandTextMemosOfUser, nullptr, nullptr},
    {ToolCommand::MemosOfOpenDocument, ToolText::CommandMemosOfOpenDocument, nullptr, nullptr},
    {ToolCommand::ResetRetrieval, ToolCommand::ResetRetrieval, nullptr, "edit-clear"},
    {ToolCommand::ActivateSubcodes, ToolCommand::ActivateSubcodes, nullptr, nullptr},
    {ToolCommand::ToggleGeoStrip, ToolText::CommandGeoStrip, nullptr, nullptr},
    {ToolCommand::SupportInfo, ToolCommand::SupportInfo, nullptr, nullptr},
    {ToolCommand::ExtractExternals, ToolCommand::ExtractExternals, nullptr, nullptr},
    {ToolCommand::DeactivateAll, ToolCommand::DeactivateAll, nullptr, nullptr},
    {ToolCommand::DeactivateDocuments, ToolText::CommandDeactivateDocuments, nullptr, nullptr},
    {ToolCommand::DeactivateCodes, ToolText::CommandDeactivateCodes, nullptr, nullptr},
    {ToolCommand::UncodePopup, ToolCommand::UncodePopup, nullptr, "edit-undo"},
    {ToolCommand::InsertExternalLink, ToolText::CommandExternalLink, nullptr, "insert-link"},
    {ToolCommand::InsertGeoLink, ToolText::CommandGeoLink, nullptr, nullptr},
    {ToolCommand::InsertDocumentLink, ToolText::CommandDocumentLink, "Ctrl+L", nullptr},
    {ToolCommand::CancelDocumentLink, ToolText::CommandCancelDocumentLink, nullptr, nullptr},
    {ToolCommand::DeleteLink, ToolText::CommandDeleteLink, nullptr, nullptr},
    {ToolCommand::EditIdListAtPointer, ToolText::CommandColourFilters, nullptr, "view-filter"},
    {ChartFrameCommand::DocumentPortrait, ChartFrameCommand::DocumentPortrait, nullptr, nullptr},
};

// Tooltip lines below a command's text and shortcut.
constexpr std::pair<int, int> kTooltipHints[] = {{MediaCommand::Stamp, MediaText::StampHint}};

// The table writes "none" as null; an empty string counts the same. The null test has to come
// first, as the second test reads through the pointer.
bool HasText(const char* text)
{
    return text && *text;
}

}  // namespace

// Scans the rows in order, so if an id stood in two rows the first would win and the second would
// never become an action. The pointer leads into the static table: it stays valid for the whole
// run and must not be deleted.
const CommandInfo* FindCommandInfo(int id)
{
    for (const CommandInfo& info : kCommands)
        if (info.id == id)
            return &info;
    return nullptr;
}

// The rows are copied as they stand, without sorting or removing repeats. No action is made here;
// that takes a call of Action for the id.
QList<int> CommandTableIds()
{
    QList<int> ids;
    for (const CommandInfo& info : kCommands)
        ids.append(info.id);
    return ids;
}

// The window becomes the manager's parent and so deletes it. It is also held as a guarded pointer,
// which turns null when the window is destroyed; Action and eventFilter test for that.
CCommandManager::CCommandManager(QWidget* window) : QObject(window), m_window(window)
{
    // Connected once here, so that StartIdleUpdates can be called repeatedly without doubling the
    // refresh. The timer does not run until that call.
    connect(&m_idleTimer, &QTimer::timeout, this, &CCommandManager::UpdateToolbarActions);
    // The filter sits on the application, not on the window, because a key event goes to the
    // widget with the focus and a filter on the window would not see it there. It therefore sees
    // the events of other windows too and has to sort them out itself.
    qApp->installEventFilter(this);
}

// Qt sends ShortcutOverride before it looks for a matching shortcut, and a disabled action's
// shortcut does not fire. Refreshing the state at this moment lets the match work with the current
// one. Example: if Undo became possible after the Edit menu last opened, its menu-only action
// would still be grey without this step. The filter only refreshes; Qt itself triggers the action
// afterwards.
bool CCommandManager::eventFilter(QObject* watched, QEvent* event)
{
    // This runs for each event delivered in the application, so the cheap type test comes first.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Plain typing is no shortcut here; only keys with Ctrl or Alt and
    // keys that type nothing (F3, Delete) can be.
    const bool maybeShortcut =
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || key->key() >= Qt::Key_Escape;
    // Null when the receiver is not a widget, for example the native window object; such a
    // delivery is passed over.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The event goes on to each parent in turn: it is taken at the first.
    const QObject* focus = QGuiApplication::focusObject();
    // Keys typed in another top-level window, such as a dialog, are left out: widget->window() is
    // then that dialog. With a focus object, just the delivery to that object counts, so the
    // commands are not asked again for each parent the event climbs to.
    if (!maybeShortcut || !widget || !m_window || widget->window() != m_window || (focus && watched != focus))
        return false;
    // Only the commands this key triggers; Shift and the keypad may differ
    // (Ctrl++ is typed with Shift on many keyboards).
    constexpr Qt::KeyboardModifiers kLoose = Qt::ShiftModifier | Qt::KeypadModifier;
    // Compares one shortcut with the key, ignoring Shift and keypad on both sides. Ctrl++ typed as
    // Ctrl+Shift+Plus gives Ctrl after the mask, equal to the Ctrl of the table's "Ctrl++", so
    // zooming in is refreshed. The loose match can take in a neighbour: Ctrl+Shift+F6 also
    // refreshes the Ctrl+F6 command, which costs one more query but triggers nothing. Sequences of
    // several key strokes do not match.
    const auto triggers = [key, kLoose](const QKeySequence& sequence) {
        const QKeyCombination first = sequence[0];
        return sequence.count() == 1 && first.key() == Qt::Key(key->key()) &&
               (first.keyboardModifiers() & ~kLoose) == (key->modifiers() & ~kLoose);
    };
    // Goes through the actions made so far, not the table: a command whose action was never
    // requested has no shortcut to bring up to date. as_const keeps the loop from detaching the
    // shared hash.
    for (QAction* action : std::as_const(m_actions)) {
        const QList<QKeySequence> shortcuts = action->shortcuts();
        if (std::any_of(shortcuts.begin(), shortcuts.end(), triggers))
            UpdateAction(action);
    }
    // False in every case, so the focus widget still receives the event and can claim the key for
    // itself, as a text field does with its editing keys.
    return false;
}

// Nothing is undone by hand: Qt drops the event filter and the connections together with the
// object, and the actions belong to the window.
CCommandManager::~CCommandManager() = default;

// The first call for an id builds the action, later calls return the same one. A shortcut thus
// works only after its command was requested here at least once. Callers do not own the result and
// must not delete it, since the cache holds a plain pointer.
QAction* CCommandManager::Action(int id)
{
    // value() gives null for an id not yet in the hash, which leads on to the building below.
    if (QAction* existing = m_actions.value(id))
        return existing;
    const CommandInfo* info = FindCommandInfo(id);
    // Both cases give null, an id without a row and a window already gone, so callers have to test
    // the result. Nothing is cached then.
    if (!info || !m_window)
        return nullptr;
    auto* action = new QAction(m_window);
    // UpdateAction and Retranslate find the command through this number alone; overwriting data()
    // elsewhere would cut the action off from its row and its state.
    action->setData(id);
    // PortableText reads the table's English key names whatever the language of the system; native
    // parsing would expect translated names for keys such as Ctrl.
    if (HasText(info->shortcut))
        action->setShortcut(QKeySequence(QString::fromLatin1(info->shortcut), QKeySequence::PortableText));
    // A theme without this name gives an empty icon and no error; the action still has its text.
    if (HasText(info->icon))
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(info->icon)));
    // Has to follow setShortcut, because the tooltip is built from the shortcut the action holds
    // at that moment.
    Translate(action, *info);
    // The id is captured by value, and with the manager as context the connection ends when the
    // manager goes, even though the action belongs to the window.
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    // Qt matches a shortcut through the widgets an action was added to. Without this line a
    // command on no menu or toolbar would have a key that does nothing.
    m_window->addAction(action);
    m_actions.insert(id, action);
    return action;
}

// The menu belongs to `parent`, not to the manager. Its actions are added by the caller
// afterwards; they are read at each opening, so later additions and removals are covered too.
QMenu* CCommandManager::CreateMenu(int textId, QWidget* parent)
{
    auto* menu = new QMenu(LoadString(textId), parent);
    menu->setProperty(kMenuTextIdProperty, textId);
    // aboutToShow comes before the menu is drawn, so the user sees the new states at once. The
    // connection ends with the menu, which is its sender, so the captured pointer is not used
    // after that.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu->actions()); });
    // Kept for Retranslate as a guarded pointer, since the parent may delete the menu while the
    // manager lives on.
    m_menus.append(menu);
    return menu;
}

// Shared by Action and Retranslate, so a new action and a language switch give the same text and
// tooltip. It reads text and shortcut back from the action, hence the text is set first. Example:
// for Stamp the tooltip is made from its text and F3, then a line break and the StampHint text
// follow.
void CCommandManager::Translate(QAction* action, const CommandInfo& info) const
{
    action->setText(LoadString(info.textId));
    QString tooltip = CommandTooltip(action->text(), action->shortcut());
    // A command greyed until something is chosen says what.
    for (const auto& [id, hint] : kTooltipHints)
        if (id == info.id)
            tooltip += u'\n' + LoadString(hint);
    // Once a tooltip is set, Qt no longer derives one from the text. When UpdateAction later
    // changes the text, the tooltip keeps the wording of the table.
    action->setToolTip(tooltip);
}

// Puts the table's text back even on actions whose text came from a command target; that text
// returns with the action's next UpdateAction. Shortcuts, icons and states are not touched.
void CCommandManager::Retranslate()
{
    for (QAction* action : std::as_const(m_actions))
        if (const CommandInfo* info = FindCommandInfo(action->data().toInt()))
            Translate(action, *info);
    // Entries whose menu was deleted have turned null and are skipped.
    for (const QPointer<QMenu>& menu : std::as_const(m_menus))
        if (menu)
            menu->setTitle(LoadString(menu->property(kMenuTextIdProperty).toInt()));
}

// Also callable without an action, by id alone. It does not ask for the state first, so a command
// that is currently disabled still reaches the targets when called this way.
bool CCommandManager::Execute(int id)
{
    if (!m_route)
        return false;
    bool done = false;
    // The order of the route decides who gets a command that several targets know. Null entries
    // are allowed and skipped. The loop ends at the first taker, so no further pointer of the list
    // is used after a command has been carried out.
    for (ICommandTarget* target : m_route()) {
        if (target && target->OnCommand(id)) {
            done = true;
            break;
        }
    }
    // A command may change what the others can do: refresh the toolbars
    // once the event that triggered it has been handled.
    QTimer::singleShot(0, this, &CCommandManager::UpdateToolbarActions);
    return done;
}

// Asks in the same order as Execute, so the target that describes a command is the one expected to
// carry it out. A target must therefore answer for the same ids in OnUpdateCommand as in
// OnCommand. The route is built anew for each query and follows a change of view at once.
CCmdUI CCommandManager::QueryState(int id) const
{
    CCmdUI ui;
    ui.id = id;
    if (m_route) {
        for (ICommandTarget* target : m_route()) {
            // The same `ui` goes to one target after another; a target that returns false should
            // leave it unchanged, or its settings carry over to the next.
            if (target && target->OnUpdateCommand(ui)) {
                ui.handled = true;
                return ui;
            }
        }
    }
    // Reached without a route or without a taker; the command is greyed rather than left clickable
    // without effect.
    ui.enabled = false;
    return ui;
}

// Copies the route's answer onto one action. It takes any action, also one the manager did not
// make, which is why it checks what it was given.
void CCommandManager::UpdateAction(QAction* action) const
{
    // A submenu's entry is no command. A submenu made by CreateMenu refreshes its own actions when
    // it opens.
    if (!action || action->isSeparator() || action->menu())
        return;
    // An action without a number in data() is left as it is. One that holds a number for another
    // purpose would be asked for as a command and greyed if no target knows it.
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (!ok || id == 0)
        return;
    const CCmdUI ui = QueryState(id);
    action->setEnabled(ui.enabled);
    // An action is made checkable on demand and is not turned back here. A click flips the check
    // mark by itself; setting it from the answer restores the real state. setChecked emits toggled
    // but not triggered, so it does not run the command again.
    if (ui.checkable) {
        action->setCheckable(true);
        action->setChecked(ui.checked);
    }
    // Empty means the target has no wording of its own; the text set last then stays, be it from
    // the table or from an earlier answer.
    if (!ui.text.isEmpty())
        action->setText(ui.text);
}

void CCommandManager::UpdateActions(const QList<QAction*>& actions) const
{
    for (QAction* action : actions)
        UpdateAction(action);
}

// Covers the actions now on a toolbar and leaves out those in menus alone, which refresh when
// opened. This keeps the timer's work down, as each action costs a walk along the route.
void CCommandManager::UpdateToolbarActions()
{
    for (QAction* action : std::as_const(m_actions)) {
        const QList<QObject*> shownOn = action->associatedObjects();
        // associatedObjects also lists the window itself, from Action, and any menus; a single
        // toolbar among them is enough.
        const bool onToolbar = std::any_of(shownOn.begin(), shownOn.end(), [](QObject* object) {
            return qobject_cast<QToolBar*>(object) != nullptr;
        });
        if (onToolbar)
            UpdateAction(action);
    }
    // Comes after the loop, so listeners find the actions already up to date. It is sent on each
    // run, whether or not a state changed, so slots should be quick.
    emit StatesRefreshed();
}

// A second call restarts the timer with the new interval.
void CCommandManager::StartIdleUpdates(int intervalMs)
{
    m_idleTimer.start(intervalMs);
}
