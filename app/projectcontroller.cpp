// Project commands of the frame: new, open, recent, save a copy, the start
// dialog's choice, closing the project's windows and the timed backup.

#include "app/appids.h"
#include "app/commandtable.h"
#include "app/fileprompts.h"
#include "app/frameservices.h"
#include "app/framesettings.h"
#include "app/projectcontroller.h"
#include "app/projectopen.h"
#include "app/splash.h"
#include "app/startdlg.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "exchange/exchangeids.h"
#include "exchange/importtexts.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "platform/jet/databasefilekind.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/retrievalfunctiondlg.h"
#include "store/projectdataengine.h"
#include "store/replacedfile.h"
#include "ui/checkmessagedlg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryFile>
#include <QTimer>


namespace {

// Carries out the project commands: it gets a path from the user or the recent list, has the
// document open an engine on that file, and hands the engine over as the document's current
// project. OpenProject leads through OpenProjectEngine to LoadProject, which makes the switch and
// moves the path to the front of the recent list. Startup takes the same route once the start
// dialog has supplied a path. A new project or a copy that is to replace an existing file is first
// written under a temporary name and takes over the real one only when complete. Open edits are
// stored before LoadProject switches projects or a copy is written, and a refusal there ends the
// operation. Entry 0 of the shared recent list stands for the open project, so the menu starts at
// entry 1.
const QString kMainDataType = QStringLiteral("MAIN");
/// Recent entries offered by the file menu: 1 to 5 (entry 0 is open).
constexpr int kRecentOffered = CommandId::RecentProjectLast - CommandId::RecentProjectFirst + 1;

bool HasSuffix(const QString& path, const char* suffix)
{
    // Compares only the text after the last dot, without the dot: "Study.XML" matches "xml", while
    // "Study.xml.kv4" does not.
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

// Projects of the first generation are opened with the legacy flag.
bool IsFirstGeneration(const QString& path)
{
    // The answer rests on the name's ending alone; the file itself is not read.
    return path.endsWith(QLatin1String("k2k"), Qt::CaseInsensitive);
}

// A free name beside the target for a file that takes the target's place
// once it is whole.
QString SiblingTemporaryName(const QString& target)
{
    // For "Plan.kv4" this gives "Plan.kv4.new-" followed by six generated characters, in the
    // folder of the target.
    QTemporaryFile reserve(target + QStringLiteral(".new-XXXXXX"));
    // An empty name tells CreateProject and CopyProjectTo that no file could be created beside the
    // target; both check for it before writing.
    if (!reserve.open())
        return {};
    const QString name = reserve.fileName();
    reserve.close();
    // Only the name is wanted. The reserved file goes again, so that the project is written to a
    // path where no file stands.
    reserve.remove();
    return name;
}

// Holds the file the user chose to replace, if there is one; false when
// it cannot be held, the user told why.
bool HoldReplaced(ReplacedFile& replaced, const QString& path)
{
    // Free and Held both let the caller go on. The caller tells them apart through Held(), which
    // decides between writing directly and writing to a temporary name first.
    switch (replaced.Hold(path)) {
    case ReplacedFile::Outcome::Free:
    case ReplacedFile::Outcome::Held: return true;
    case ReplacedFile::Outcome::InUse: ShowMessage(replaced.InUseMessage(), MessageKind::Error); return false;
    case ReplacedFile::Outcome::Companions:
    case ReplacedFile::Outcome::LogName: ShowMessage(replaced.Error(), MessageKind::Error); return false;
    case ReplacedFile::Outcome::Failed:
        ShowMessage(LoadString(AppText::FileNotReplaced).arg(path, replaced.Error()), MessageKind::Error);
        return false;
    }
    return false;
}

QString RecentCaption(int entry, const QString& path)
{
    // The number is filled in first and the path last, so a path that itself contains "%1" is not
    // substituted again. Entry 2 becomes "&2 " and the path, with 2 as its menu key.
    return QStringLiteral("&%1 %2").arg(entry).arg(path);
}

}  // namespace

ProjectController::ProjectController(CKorDoc* document, FrameServices& services, CCommandManager& commands)
    : m_document(document), m_services(services), m_commands(commands)
{
}

ProjectController::~ProjectController() = default;

void ProjectController::BuildProjectMenu(QMenu* file)
{
    // The menu shares its actions with the command manager, so enabling and captions set through
    // OnUpdateCommand apply to these same entries.
    for (int id : {CommandId::NewProject, CommandId::OpenProject, CommandId::BackupProject, CommandId::AddProject})
        file->addAction(m_commands.Action(id));
    file->addSeparator();
    for (int id : {CommandId::ShowExternals, CommandId::ArchiveExternals})
        file->addAction(m_commands.Action(id));
    file->addSeparator();
    // Actions for the whole recent range are added once, even while the list is short;
    // FillRecentMenu later shows or hides them.
    for (int id = CommandId::RecentProjectFirst; id <= CommandId::RecentProjectLast; ++id)
        file->addAction(m_commands.Action(id));
    file->addSeparator();
    // Visibility is worked out each time the menu opens, because the recent list changes while the
    // program runs. Passing this as the context ends the connection when the controller is
    // destroyed.
    connect(file, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
}

void ProjectController::FillRecentMenu()
{
    for (int entry = 1; entry <= kRecentOffered; ++entry)
        if (QAction* action = m_commands.Action(CommandId::RecentProjectFirst + entry - 1))
            action->setVisible(entry < m_services.MutableSettings().recentProjects.size());
}

bool ProjectController::OnCommand(int id)
{
    switch (id) {
    case CommandId::NewProject: OnNewProject(); return true;
    case CommandId::OpenProject: OnOpenProject(); return true;
    case CommandId::BackupProject: OnBackupProject(); return true;
    case CommandId::AddProject: OnAddProject(); return true;
    case ImportsText::XmlImportCommand: OnImportXmlProject(); return true;
    default:
        // The recent commands form one contiguous id range; OnOpenRecent turns the id back into a
        // list entry.
        if (id >= CommandId::RecentProjectFirst && id <= CommandId::RecentProjectLast) {
            OnOpenRecent(id);
            return true;
        }
        // False means the id is not a project command, and nothing has been done.
        return false;
    }
}

bool ProjectController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case CommandId::NewProject:
    case CommandId::OpenProject:
    case ImportsText::XmlImportCommand:
        ui.Enable(m_document != nullptr);
        return true;
    case CommandId::BackupProject:
        ui.Enable(IsProjectOpen(m_document));
        return true;
    case CommandId::AddProject:
        // Adding a project needs both an open project and a merge service. The open check stands
        // first, so the document is not asked for the service without a project.
        ui.Enable(IsProjectOpen(m_document) && m_document->GetMergeService() != nullptr);
        return true;
    default:
        if (ui.id >= CommandId::RecentProjectFirst && ui.id <= CommandId::RecentProjectLast) {
            const int entry = ui.id - CommandId::RecentProjectFirst + 1;
            // value() yields an empty path for an entry beyond the end of the list, which disables
            // the command below instead of failing as at() would.
            const QString path = m_services.MutableSettings().recentProjects.value(entry);
            ui.Enable(!path.isEmpty() && m_document);
            if (!path.isEmpty())
                ui.SetText(RecentCaption(entry, path));
            return true;
        }
        return false;
    }
}

std::unique_ptr<ProjectDataEngine> ProjectController::OpenProjectEngine(const QString& path)
{
    // A legacy file is copied into a new project first, which takes a while.
    const bool legacy = DetectDatabaseFile(path) == DatabaseFileKind::Jet;
    // The wait window goes up only for a Jet file, as only that is converted. It is closed again
    // below whether or not an engine came back.
    if (legacy)
        ::ShowWaitWindow(LoadString(AppText::ConvertingProject).arg(path));
    std::unique_ptr<ProjectDataEngine> engine = m_document->OpenProjectFile(path, kMainDataType);
    if (legacy)
        ::CloseWaitWindow();
    return engine;
}

// Takes ownership of the engine and makes it the document's project. Returns false if the open
// edits could not be stored or the document did not open the project; in the first case the
// current project's windows have not been told to close.
bool ProjectController::LoadProject(std::unique_ptr<ProjectDataEngine> engine, bool withWaitWindow, bool legacy)
{
    BeginWait();
    if (!m_services.StoreOpenEdits()) {
        EndWait();
        return false;
    }
    // The path is copied now because the engine is moved into OpenProject below, while the recent
    // list still needs the path afterwards.
    const QString path = engine->GetPath();
    m_lastFolder = QFileInfo(path).absolutePath();
    // Sent after the edits are stored and before the document changes, so the windows close while
    // their own project is still the current one.
    emit ProjectWindowsClosing();
    if (withWaitWindow)
        ::ShowWaitWindow(LoadString(AppText::OpeningProject).arg(path));
    const bool opened = m_document->OpenProject(std::move(engine), legacy);
    ::CloseWaitWindow();
    // The counts of the project now open, not of the one before.
    m_services.UpdateStatus();
    // A project that failed to open does not enter the recent list; the status is refreshed in
    // either case.
    if (opened)
        AddToRecentList(path);
    EndWait();
    return opened;
}

bool ProjectController::OpenProject(const QString& path)
{
    if (!m_document)
        return false;
    // Teamwork and exchange projects are read by importers of their own.
    if (HasSuffix(path, "xml"))
        return ImportXmlProject(path);
    if (HasSuffix(path, "nvp"))
        return ImportNvpProject(path);
    // Asked before the engine is opened, so that a refusal comes before a possibly long
    // conversion. LoadProject asks again, since it is also reached by other routes.
    if (!m_services.StoreOpenEdits())
        return false;
    std::unique_ptr<ProjectDataEngine> engine = OpenProjectEngine(path);
    if (!engine || !LoadProject(std::move(engine), true, IsFirstGeneration(path)))
        return false;
    // The timed backup follows a successful opening by this route only; OnNewProject and the
    // opening of a saved copy call LoadProject directly. Its outcome does not change the result.
    BackupProject();
    return true;
}

// Returns an open engine on the new project, or null when the file in the way cannot be held or
// replaced or the new one cannot be created.
std::unique_ptr<ProjectDataEngine> ProjectController::CreateProject(const QString& chosen)
{
    // A file in the way is held, before anything is written, until the new
    // project has taken its place.
    ReplacedFile replaced;
    if (!HoldReplaced(replaced, chosen))
        return nullptr;
    // From here on the path comes from the held object and not from the prompt, so that holding,
    // writing and opening concern the same file.
    const QString path = replaced.Path();
    // Nothing stands in the way, so the project is created directly under its final name.
    if (!replaced.Held())
        return m_document->CreateProjectFile(path, kMainDataType);
    // The file the user chose to replace stays until the new one is whole.
    const QString temporary = SiblingTemporaryName(path);
    std::unique_ptr<ProjectDataEngine> engine =
        temporary.isEmpty() ? nullptr : m_document->CreateProjectFile(temporary, kMainDataType);
    if (!engine) {
        // Only the lack of a temporary name is reported here.
        if (temporary.isEmpty())
            ShowMessage(LoadString(AppText::FileNotReplaced).arg(path, QString()), MessageKind::Error);
        return nullptr;
    }
    // The engine was opened on the temporary name. It is closed before that file takes the
    // target's place, and a new engine is opened below under the final name.
    engine->Close();
    if (!replaced.ReplaceWith(temporary)) {
        ShowMessage(LoadString(AppText::FileNotReplaced).arg(path, replaced.Error()), MessageKind::Error);
        return nullptr;
    }
    return m_document->OpenProjectFile(path, kMainDataType);
}

void ProjectController::OnNewProject()
{
    if (!m_document)
        return;
    const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::NewProject);
    // Before the chosen file is replaced by the new project.
    if (path.isEmpty() || !m_services.StoreOpenEdits())
        return;
    // The engine is already open, so LoadProject runs without the wait window and without the
    // legacy flag.
    if (std::unique_ptr<ProjectDataEngine> engine = CreateProject(path))
        LoadProject(std::move(engine), false, false);
}

void ProjectController::OnAddProject()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::AddProject);
    if (path.isEmpty())
        return;
    // The source is opened before the question about memos, so a file that cannot be used ends the
    // command without asking.
    std::unique_ptr<MergeSource> source = document->OpenMergeSource(path);
    if (!source)
        return;
    const bool replaceCodeMemos = AskYesNo(LoadString(MergeText::ReplaceCodeMemosQuestion));
    BeginWait();
    ::ShowWaitWindow(LoadString(MergeText::Waiting));
    // A merge that fails says so itself.
    static_cast<void>(document->MergeProject(*source, replaceCodeMemos));
    source.reset();  // the private copy goes at once
    ::CloseWaitWindow();
    EndWait();
}

void ProjectController::OnOpenProject()
{
    if (!m_document)
        return;
    const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::OpenProject);
    if (!path.isEmpty())
        OpenProject(path);
}

void ProjectController::OnOpenRecent(int commandId)
{
    const int entry = commandId - CommandId::RecentProjectFirst + 1;
    if (!m_document || entry < 1 || entry >= m_services.MutableSettings().recentProjects.size())
        return;
    // This must be a copy: the entry is removed from the list below, and a successful OpenProject
    // reorders the list, while the path is still in use.
    const QString path = m_services.MutableSettings().recentProjects.at(entry);
    if (!QFileInfo(path).isFile()) {
        // A vanished file leaves the stored list too, so it is not offered again at the next
        // start.
        m_services.MutableSettings().recentProjects.removeAt(entry);
        SaveRecentList();
        ShowMessage(LoadString(AppText::RecentProjectMissing).arg(path), MessageKind::Warning);
        return;
    }
    OpenProject(path);
}

// Works on a file that HoldReplaced has already accepted. Without a file in the way the copy goes
// straight to the target; otherwise it is finished beside it first, and a failure up to that point
// leaves the existing file in place.
bool ProjectController::CopyProjectTo(ReplacedFile& replaced, QString& error)
{
    const QString target = replaced.Path();
    if (!replaced.Held())
        return m_document->BackupProject(target, error);
    const QString temporary = SiblingTemporaryName(target);
    if (temporary.isEmpty() || !m_document->BackupProject(temporary, error))
        return false;
    if (replaced.ReplaceWith(temporary))
        return true;
    error = LoadString(AppText::FileNotReplaced).arg(target, replaced.Error());
    return false;
}

void ProjectController::OnBackupProject()
{
    const CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // The copy is proposed beside the project, under a name of its own.
    const QFileInfo project(document->GetEngine()->GetPath());
    // The complete base name drops only the last suffix: for "Plan.2.kv4" the text "Plan.2" goes
    // into the copy's name, and ".kv4" is appended. A project without a file name gets no
    // proposal.
    const QString proposed =
        project.fileName().isEmpty()
            ? QString()
            : project.dir().filePath(LoadString(AppText::CopyFileName).arg(project.completeBaseName()) +
                                     QStringLiteral(".kv4"));
    const QString chosen = PromptForFileOfType(m_document, proposed, ProjectFileType::SaveCopy);
    ReplacedFile replaced;
    if (chosen.isEmpty() || !HoldReplaced(replaced, chosen))
        return;
    const QString target = replaced.Path();
    // The copy holds the browser's edit, or is not made.
    if (!m_services.StoreBrowserEdits())
        return;
    BeginWait();
    QString error;
    const bool copied = CopyProjectTo(replaced, error);
    EndWait();
    if (!copied) {
        if (!error.isEmpty())
            ShowMessage(error, MessageKind::Error);
        return;
    }
    if (!AskYesNo(LoadString(AppText::OpenCopyQuestion)))
        return;
    // If the copy cannot be opened, LoadProject is not called and the current project stays open.
    if (std::unique_ptr<ProjectDataEngine> engine = m_document->OpenProjectFile(target, kMainDataType))
        LoadProject(std::move(engine), true, false);
}

// Offers the timed backup and makes it if the user agrees. It ends silently when no project is
// open, no days have passed, the backup folder is unset or missing, or no backup path is
// available.
void ProjectController::BackupProject()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const int days = document->GetDaysSinceBackup();
    if (days == 0)
        return;
    const QString folder = g_qdaOptions.GetString(QdaOption::BackupFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // The program names the backup: a name taken by another file's leftovers
    // is passed by, and a backup of this second is not made again.
    const QString path = document->MakeBackupPath(folder);
    if (path.isEmpty())
        return;
    CheckMessageDlg question(m_services.Window());
    question.m_strText = LoadString(AppText::BackupQuestion).arg(days);
    const bool agreed = question.exec() == QDialog::Accepted;
    // The check box is read before the answer, so a user who declines this backup can also switch
    // off later ones. The option changes in memory even if the options file cannot be written.
    if (question.m_nCheck == 0) {
        g_qdaOptions.SetBool(QdaOption::AutomaticBackup, false);
        QString error;
        if (!SaveOptionsFile(&error))
            ShowMessage(LoadString(FoundationText::OptionsNotSaved).arg(g_program.OptionsFilePath, error),
                        MessageKind::Error);
    }
    if (!agreed)
        return;
    // The backup holds the browser's edit, or is not made.
    if (!m_services.StoreBrowserEdits())
        return;
    BeginWait();
    ::ShowWaitWindow(LoadString(AppText::BackupRunning));
    QString error;
    const bool copied = document->BackupProject(path, error);
    ::CloseWaitWindow();
    EndWait();
    if (copied) {
        // The date is stored only after a successful copy; a failed backup does not count as one
        // made.
        document->StoreBackupDate();
        ShowMessage(LoadString(AppText::BackupDone).arg(folder));
    } else if (!error.isEmpty()) {
        ShowMessage(error, MessageKind::Error);
    }
}

// Returns the path of the project to open, or an empty string when the user gives up in the dialog
// or in a file prompt. It does not load the project itself; DeferredStartup does that with the
// result.
QString ProjectController::RunStartDialog()
{
    const ProjectQueries* queries = m_document ? &m_document->GetQueries() : nullptr;
    // The dialog is built anew on each pass, so it shows the user and recent lists as the previous
    // pass left them.
    for (;;) {
        CStartDlg dialog(m_services.Window());
        // The name held by the document comes first; the default from the settings serves when
        // there is no document or its name is empty.
        dialog.m_strUserName = queries && !queries->UserName().isEmpty() ? queries->UserName()
                                                                          : m_services.MutableSettings().defaultUser;
        dialog.m_users = m_services.MutableSettings().users;
        dialog.m_recentProjects = m_services.MutableSettings().recentProjects;
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QString user = dialog.m_strUserName.trimmed();
        m_services.MutableSettings().users = dialog.m_users;
        if (!user.isEmpty()) {
            if (queries)
                m_document->SetUserName(user);
            m_services.MutableSettings().defaultUser = user;
            // With "Anna" in the list, "anna" is not added a second time, though it does become
            // the default user as typed.
            if (!m_services.MutableSettings().users.contains(user, Qt::CaseInsensitive))
                m_services.MutableSettings().users.append(user);
            if (!g_program.ProfilePath.isEmpty()) {
                PrivateProfile profile(g_program.ProfilePath);
                profile.WriteString(QStringLiteral("User"), QStringLiteral("Users"), FormatUserList(m_services.MutableSettings().users));
            }
        }
        if (dialog.m_nChoice == CStartDlg::NewProject) {
            const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::NewProject);
            if (path.isEmpty() || !m_document)
                return {};
            std::unique_ptr<ProjectDataEngine> engine = CreateProject(path);
            // Refused, and told why: the dialog comes back, so that another
            // name can be chosen, rather than the program closing.
            if (!engine)
                continue;
            // Closed because the caller opens the returned path again through OpenProject, as it
            // would an existing project.
            engine->Close();
            return path;
        }
        // Accepting without a project path means the user wants to look for a file. Cancelling
        // that prompt returns an empty path.
        if (dialog.m_strProjectPath.isEmpty())
            return PromptForFileOfType(m_document, QString(), ProjectFileType::OpenProject);
        if (QFileInfo(dialog.m_strProjectPath).isFile())
            return dialog.m_strProjectPath;
        // A recent project that is gone leaves the list, and the dialog comes
        // back for another choice.
        m_services.MutableSettings().recentProjects.removeAll(dialog.m_strProjectPath);
        ShowMessage(LoadString(AppText::RecentProjectMissing).arg(dialog.m_strProjectPath), MessageKind::Warning);
    }
}

void ProjectController::AddToRecentList(const QString& path)
{
    QStringList& recent = m_services.MutableSettings().recentProjects;
    // Removing first keeps a path from appearing twice: opening C from A, B, C gives C, A, B. The
    // path must not be a reference into this list, as the removal would destroy it before it is
    // prepended; LoadProject passes its own copy.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > FrameSettings::kMaxRecent)
        recent.removeLast();
    SaveRecentList();
}

void ProjectController::SaveRecentList()
{
    // Written at once: a crash or a second program must not lose it.
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    m_services.MutableSettings().SaveRecent(profile);
}

void ProjectController::StartDeferred(const QString& pendingProject, int delayMs)
{
    // The path is captured by value because the caller's string may be gone when the timer fires.
    // With this as context, the call is dropped if the controller is destroyed first.
    QTimer::singleShot(delayMs, this, [this, pendingProject] { DeferredStartup(pendingProject); });
}

void ProjectController::DeferredStartup(const QString& pendingProject)
{
    // Nothing modal may open under the splash.
    CSplash::CloseSplash();
    QString path = pendingProject;
    // A project given at startup skips the dialog. Otherwise m_projectPrompt, when set, takes the
    // place of the start dialog and must likewise return a path, or an empty string to give up.
    if (path.isEmpty())
        path = m_projectPrompt ? m_projectPrompt() : RunStartDialog();
    // The program does not go on without a first project: giving up and failing to open both
    // report an unsuccessful startup and then ask for closing.
    if (path.isEmpty() || !OpenProject(path)) {
        emit StartupFinished(false);
        emit CloseRequested();
        return;
    }
    emit FirstProjectOpened();
    emit StartupFinished(true);
}
