// The frame's commands on the program's own settings: program and
// dictionary options with what follows from them, the interface language,
// the user name, the search-hit extent and the update check.

#include "app/optionscontroller.h"

#include "app/commandtable.h"
#include "app/frameservices.h"
#include "app/framesettings.h"
#include "app/frameviews.h"
#include "app/mainapp.h"
#include "app/optionsids.h"
#include "app/projectopen.h"
#include "app/toolcommands.h"
#include "app/updatecheck.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "foundation/externalfiles.h"
#include "foundation/filehelpers.h"
#include "foundation/help.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "platform/profile/privateprofile.h"
#include "foundation/programpaths.h"
#include "foundation/propertylist.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "ui/numberentrydlg.h"
#include "panes/listids.h"
#include "panes/objtreectrl.h"
#include "panes/spinoptionsdlg.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "ui/propertiesdlg.h"
#include "ui/usernamedlg.h"

#include <QDate>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

constexpr int kOptionsHelpTopic = 1056;
constexpr int kDictionaryHelpTopic = 3008;

// A failure to write the options file is told, never passed over.
void SaveOptionsOrSay()
{
    QString error;
    if (!SaveOptionsFile(&error))
        ShowMessage(LoadString(FoundationText::OptionsNotSaved).arg(g_program.OptionsFilePath, error),
                    MessageKind::Error);
}

// The settings share one "changed" flag with the search-hit lists: a list
// asks for it before it autocodes or exports its hits.
bool g_spinSettingsChanged = false;

}  // namespace

// The Help menu must already be in the menu bar: Tools is inserted before its action, and Qt
// appends at the end when it cannot find that action there.
void OptionsController::BuildOptionsMenus(QMenu* help)
{
    QMenu* tools = m_commands.CreateMenu(OptionsText::ToolsMenu, &m_window);
    tools->addAction(m_commands.Action(OptionsCommand::ProgramOptions));
    tools->addAction(m_commands.Action(OptionsCommand::DictionaryOptions));
    tools->addAction(m_commands.Action(SharedCommand::SpinSettings));
    tools->addAction(m_commands.Action(OptionsCommand::UserName));
    // The languages are in the Window menu and on the language toolbar.
    m_window.menuBar()->insertMenu(help->menuAction(), tools);
    // The update check goes to the end of the Help menu passed in, not into Tools.
    help->addAction(m_commands.Action(OptionsCommand::WebUpdate));
}

// Keeps references only, so the services, views, command manager and window must outlive the
// controller. Because the views are held by reference, a code tree entered there later is seen
// here too. The window is not made the QObject parent.
OptionsController::OptionsController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                                     CCommandManager& commands, QMainWindow& window)
    : m_document(document), m_services(services), m_views(views), m_commands(commands), m_window(window)
{
}

bool OptionsController::OnCommand(int id)
{
    // The languages are looked up in their own table before the switch; a negative index means
    // that the id is not one of them.
    if (CommandIndex(LanguageCommand::All, id) >= 0) {
        OnLanguage(id);
        return true;
    }
    switch (id) {
    case OptionsCommand::ProgramOptions: OnOptions(); return true;
    case OptionsCommand::DictionaryOptions: OnQntOptions(); return true;
    case OptionsCommand::UserName: OnUserName(); return true;
    case SharedCommand::SpinSettings: OnSpinSettings(); return true;
    // Asked for by the user, so "nothing newer" and "no server" are told as well.
    case OptionsCommand::WebUpdate: CheckForUpdate(false); return true;
    default:
        return false;
    }
}

bool OptionsController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case OptionsCommand::ProgramOptions:
    case OptionsCommand::DictionaryOptions:
    case OptionsCommand::UserName:
    case SharedCommand::SpinSettings:
        // This only sets the state of the menu entries. The handlers test for an open project
        // themselves, so a direct call without one does nothing.
        ui.Enable(IsProjectOpen(m_document));
        return true;
    case OptionsCommand::WebUpdate:
        // Nothing is installed by the check, so no administrator is needed.
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}

// ---- Program and dictionary options -------------------------------------------

void OptionsController::OnOptions()
{
    if (!IsProjectOpen(m_document))
        return;
    // The default folder is filled in before the previous folder is read, so that the dialog shows
    // a real path and a later change knows where the old files are.
    if (g_qdaOptions.GetString(QdaOption::ExternalsFolder).isEmpty())
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, GetDefaultExternalsFolder());
    const QString previousFolder = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
    const qint32 previousWeight = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    CPropertiesDlg dialog(m_services.Window(), int(HelpKind::Program), kOptionsHelpTopic, HelpButtonTip, 0);
    dialog.m_strTitle = LoadString(OptionsText::ProgramOptionsTitle);
    dialog.m_strSection = QStringLiteral("dlgKORVANProperties");
    dialog.SetList(&g_qdaOptions);
    if (dialog.exec() != QDialog::Accepted || !g_qdaOptions.IsModified())
        return;
    // The dialog edits the global list itself, so the values from before it have to be handed on;
    // the list can no longer supply them.
    ApplyProgramOptions(previousFolder, previousWeight);
}

void OptionsController::EditDefaultWeight()
{
    const qint32 previous = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    // The entry is limited to 0 to 100, but the comparison below uses the stored value. A stored
    // 130 is passed in as 100, and accepting 100 then counts as a change.
    NumberEntryDlg dialog(std::clamp(previous, 0, 100), 0, m_services.Window());
    if (dialog.exec() != QDialog::Accepted || dialog.Value() == previous)
        return;
    // The new weight must be in the option before ApplyDefaultWeight runs: that method is given
    // only the old value and reads the new one from here.
    g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QString::number(dialog.Value()));
    ApplyDefaultWeight(previous);
    SaveOptionsOrSay();
}

void OptionsController::ApplyDefaultWeight(qint32 previous)
{
    // Without an open project there are no codings to rewrite, and the option simply keeps its new
    // value.
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    CPropertyList& qda = g_qdaOptions;
    // Read before the option is set back to the old value below; afterwards the new weight would
    // be lost.
    const qint32 weight = qda.GetInt(QdaOption::DefaultWeight);
    // The codings to rewrite are those of the old default weight, which
    // the project reads from the option: it holds the old value for the
    // length of the call.
    qda.SetValueText(QdaOption::DefaultWeight, QString::number(previous));
    ShowWaitWindow();
    const bool changed = document->ReplaceCodingWeight(weight);
    CloseWaitWindow();
    // Put back whether or not codings changed, because the callers save the options file next and
    // would otherwise write the old weight. For a change from 0 to 50 the option holds 50, then 0
    // during the rewrite, then 50 again.
    qda.SetValueText(QdaOption::DefaultWeight, QString::number(weight));
    // The segments found depend on the weights only while the weight filter is on, so otherwise
    // the retrieval is left as it is.
    if (changed && document->GetRetrievalSettings().weightFilter)
        document->RunRetrieval(document->GetRetrievalSettings(), RetrievalRun::Announce);
    m_services.UpdateStatus();
}

// Each follow-up is chosen by the "modified" mark of its option, so the marks must survive until
// the last step. The two parameters are the values from before the edit, which the list no longer
// holds.
void OptionsController::ApplyProgramOptions(const QString& previousFolder, qint32 previousWeight)
{
    // May be null: only the rewriting of the codings needs the project, the other steps run
    // without it.
    CKorDoc* document = DocumentIfOpen(m_document);
    CPropertyList& qda = g_qdaOptions;
    if (qda.IsItemModified(QdaOption::CodeTreeCheckColumn) && m_views.codeTree)
        m_views.codeTree->SetCheckColumnWidth(qda.GetBool(QdaOption::CodeTreeCheckColumn));
    m_services.UpdateStatus();

    if (qda.IsItemModified(QdaOption::ExternalsFolder)) {
        // An emptied folder option stands for the default folder. Only the local copy is filled in
        // here; the option itself stays empty.
        QString folder = qda.GetString(QdaOption::ExternalsFolder);
        if (folder.isEmpty())
            folder = GetDefaultExternalsFolder();
        // The question about the old files comes only when the new folder exists, the path differs
        // by more than upper and lower case, and the old path is a folder. Changing "Externals" to
        // "externals" therefore moves nothing.
        if (!EnsureFolder(folder)) {
            ShowMessage(LoadString(OptionsText::FolderNotMade).arg(folder), MessageKind::Error);
        } else if (folder.compare(previousFolder, Qt::CaseInsensitive) != 0 && IsFolderPath(previousFolder)) {
            // The escapes in the text are resolved before the folder names are put in, so that no
            // character of a path is taken for an escape.
            QString question = LoadString(OptionsText::MoveExternalsQuestion);
            UnescapeText(question, false);
            const QuestionPrompt prompt{LoadString(OptionsText::MoveExternalsCaption),
                                        question.arg(previousFolder, folder),
                                        LoadString(OptionsText::MoveExternalsMove),
                                        LoadString(OptionsText::MoveExternalsCopy),
                                        LoadString(OptionsText::MoveExternalsLeave)};
            const MessageAnswer answer = AskQuestion(prompt);
            // Yes is the move button and No the copy button, in the order of the prompt above. Any
            // other answer leaves the files where they are. The last argument of the call is true
            // only for a move.
            if (answer == MessageAnswer::Yes || answer == MessageAnswer::No) {
                const WaitCursor wait;
                CopyFolderFiles(previousFolder, folder, QString(), true, answer == MessageAnswer::Yes);
            }
        }
    }

    // One notice, however many of the options that need a restart changed.
    if ((qda.GetBool(QdaOption::ResetProfileAtExit) && qda.IsItemModified(QdaOption::ResetProfileAtExit))
        || qda.IsItemModified(QdaOption::PaneLayout) || qda.IsItemModified(QdaOption::LargeFonts))
        ShowMessage(LoadString(OptionsText::RestartNeeded), MessageKind::Warning);

    // Runs before the save because the option holds the old weight for a while during this call;
    // on return it has the new one again.
    if (qda.IsItemModified(QdaOption::DefaultWeight) && document)
        ApplyDefaultWeight(previousWeight);

    // The player is reached by signal only, so this class needs no pointer to it. An unchanged
    // rate or rewind sends nothing.
    if (qda.IsItemModified(QdaOption::MediaRate))
        emit MediaRateChanged(qda.GetDouble(QdaOption::MediaRate));
    if (qda.IsItemModified(QdaOption::MediaRewind))
        emit MediaRewindChanged(qda.GetInt(QdaOption::MediaRewind));

    SaveOptionsOrSay();
    // Clearing comes last: a mark removed earlier would skip its follow-up above, and a mark left
    // standing would repeat it after the next change of some other option.
    qda.ClearModified();
}

// Needs no open project, unlike the program and dictionary options. Changed values have no
// follow-up here beyond the save.
void OptionsController::OnOptionsLayout()
{
    constexpr int kLayoutTitle = 102077;
    CPropertiesDlg dialog(m_services.Window(), int(HelpKind::Program), kOptionsHelpTopic, HelpButtonTip, 0);
    dialog.m_strTitle = LoadString(kLayoutTitle);
    dialog.m_strSection = QStringLiteral("dlgPrnExpProperties");
    dialog.SetList(&g_prnexpOptions);
    if (dialog.exec() != QDialog::Accepted || !g_prnexpOptions.IsModified())
        return;
    SaveOptionsOrSay();
    g_prnexpOptions.ClearModified();
}

void OptionsController::OnQntOptions()
{
    if (!IsProjectOpen(m_document))
        return;
    CPropertiesDlg dialog(m_services.Window(), int(HelpKind::Dictionary), kDictionaryHelpTopic, HelpButtonTip, 0);
    dialog.m_strTitle = LoadString(OptionsText::DictionaryOptionsTitle);
    dialog.m_strSection = QStringLiteral("dlgWordhoardProperties");
    dialog.SetList(&g_dictioOptions);
    if (dialog.exec() != QDialog::Accepted || !g_dictioOptions.IsModified())
        return;
    // Must be tested before the marks are cleared below. The other dictionary options have no
    // follow-up and are only saved.
    if (g_dictioOptions.IsItemModified(DictioOption::WordSeparators))
        ApplyWordSeparators();
    SaveOptionsOrSay();
    g_dictioOptions.ClearModified();
}

// ---- Language, user name, search-hit extent --------------------------------------

void OptionsController::OnLanguage(int commandId)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    const int index = CommandIndex(LanguageCommand::All, commandId);
    // The restart reopens the project, so one must be open. The index is the position in the
    // language table, the same number that the profile stores.
    if (!document || index == g_program.LanguageIndex)
        return;
    const WaitCursor wait;
    // Read at the next start where start-up looks first: beside the program
    // only when portable (ProfilePath is then that file), else the user's.
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteInt(QStringLiteral("Basic"), QStringLiteral("LangMain"), index);
    // The path is taken now, since the restart needs it after the project has been closed.
    const QString project = document->GetEngine() ? document->GetEngine()->GetPath() : QString();
    CMainApp* app = CMainApp::Instance();
    if (app)
        app->ScheduleRestart(project);
    // The close runs as the user's would; when it is refused (a question
    // cancelled, work still running) nothing restarts.
    QTimer::singleShot(0, &m_window, [this, app] {
        // Runs from the event loop, after the command that asked for it has returned. The restart
        // was scheduled beforehand because a successful close may end the program; a refused close
        // takes it back by resetting the exit actions. The application object is compared again in
        // case it went away during the close.
        if (!m_window.close() && app && CMainApp::Instance() == app)
            app->Exit() = ExitActions();
    });
}

void OptionsController::OnUserName()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // The queries object is asked again after SetUserName, so what follows uses the name the
    // project holds and not the text typed.
    const ProjectQueries& queries = document->GetQueries();
    CUserNameDlg dialog(m_services.MutableSettings().users, queries.UserName(), m_services.Window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A name of blanks only leaves the project's user name as it was; the list of known users is
    // still taken from the dialog.
    const QString name = dialog.CurrentUser().trimmed();
    if (!name.isEmpty())
        document->SetUserName(name);
    emit UserNameApplied(queries.UserName());
    m_services.MutableSettings().users = dialog.KnownUsers();
    // The project's user must be in the list even when the dialog's list lacks it. Case is
    // ignored, so "USER1" is not added beside "user1".
    if (!queries.UserName().isEmpty()
        && !m_services.MutableSettings().users.contains(queries.UserName(), Qt::CaseInsensitive))
        m_services.MutableSettings().users.append(queries.UserName());
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath)
            .WriteString(QStringLiteral("User"), QStringLiteral("Users"), FormatUserList(m_services.MutableSettings().users));
}

bool OptionsController::OnSpinSettings()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return false;
    // Reset before the dialog opens, so that after a cancel the lists do not see the OK of an
    // earlier dialog.
    g_spinSettingsChanged = false;
    // A reference into the document: the assignments after OK change its retrieval settings
    // directly, and a cancel leaves them untouched.
    OptionsRecord& settings = document->GetRetrievalSettings();
    SpinOptionsDlg dialog(m_services.Window());
    dialog.m_choice = settings.hitExtent;
    dialog.m_first = settings.paragraphsBefore;
    dialog.m_second = settings.paragraphsAfter;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.hitExtent = dialog.m_choice;
    settings.paragraphsBefore = dialog.m_first;
    settings.paragraphsAfter = dialog.m_second;
    // Set by OK even when the three values are the same as before. No retrieval is run here; that
    // is left to the caller.
    g_spinSettingsChanged = true;
    return true;
}

// Static, as the flag belongs to the program and not to one controller. It keeps its value until
// the next extent dialog, so a list has to ask right after the dialog it opened.
bool OptionsController::SpinSettingsChanged()
{
    return g_spinSettingsChanged;
}

// ---- Update check -------------------------------------------------------------

void OptionsController::CheckForUpdate(bool quiet)
{
    const UpdateAddresses& addresses = GetUpdateAddresses();
    const QString installed = InstalledReleaseCode(g_program.BuildString);
    ReleaseCheckResult result;
    {
        // The block ends the wait cursor before a message or question appears.
        const WaitCursor wait;
        // The result is needed at once, so the caller waits here, unlike in StartupUpdateCheck,
        // where a signal brings the answer.
        result = CheckReleaseServer(addresses.releaseCheck, installed);
    }
    switch (result.outcome) {
    case ReleaseCheckResult::Newer:
        // Told even when quiet; that flag silences only the other two outcomes.
        OfferNewerRelease(installed, result.offered);
        break;
    case ReleaseCheckResult::NotNewer:
        if (!quiet)
            ShowMessage(LoadString(OptionsText::NoNewerRelease), MessageKind::Information);
        break;
    case ReleaseCheckResult::Failed:
        if (!quiet)
            ShowMessage(LoadString(OptionsText::NoReleaseServer), MessageKind::Error);
        break;
    }
}

// Shared by the waiting check and the background check. Yes is the preselected answer; it opens
// the release page and installs nothing.
void OptionsController::OfferNewerRelease(const QString& installed, const QString& offered)
{
    if (AskUser(LoadString(OptionsText::NewerRelease).arg(installed, offered), MessageButtons::YesNo,
                MessageKind::Question, MessageAnswer::Yes) == MessageAnswer::Yes)
        OpenReleasePage(GetUpdateAddresses().releasePage);
}

void OptionsController::StartupUpdateCheck()
{
    // Without a profile file the day of the last check could not be kept, and the check would run
    // at every start.
    if (!g_qdaOptions.GetBool(QdaOption::UpdateCheck) || g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    const QString section = QStringLiteral("Update");
    const QString key = QStringLiteral("LastCheck");
    // Written as an ISO date: a date in the user's format would not read
    // back after the locale changed.
    const QDate last = QDate::fromString(profile.GetString(section, key), Qt::ISODate);
    const QDate today = QDate::currentDate();
    // With an interval of 7 days, six days after the last check the sum is still later than today
    // and nothing runs; on the seventh it equals today and the check goes ahead. A missing or
    // unreadable date is invalid and also lets it run.
    if (last.isValid() && last.addDays(g_qdaOptions.GetInt(QdaOption::UpdateCheckDays)) > today)
        return;
    // Written before the answer is known, so a check that fails also waits for the full interval
    // before the next one.
    profile.WriteString(section, key, today.toString(Qt::ISODate));
    const QString installed = InstalledReleaseCode(g_program.BuildString);
    // The window is the parent, so a check still under way is destroyed with it.
    auto* check = new CReleaseCheck(GetUpdateAddresses().releaseCheck, installed, 15000, &m_window);
    QObject::connect(check, &CReleaseCheck::Finished, &m_window, [this, check, installed] {
        // Deletion is deferred because the object is still sending its signal; its result stays
        // readable until control returns to the event loop.
        check->deleteLater();
        // Quiet: only a newer release is told.
        if (check->Result().outcome == ReleaseCheckResult::Newer)
            OfferNewerRelease(installed, check->Result().offered);
    });
}
