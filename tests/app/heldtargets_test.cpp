// Project files that another program holds open, chosen as the target of
// New project… and Save a copy… or as the project to add: each command is
// refused with the "in use" message before anything is written, and the
// holder's file, its log and its later commits stay whole. A file nobody
// holds is replaced whole, without the log and index of the file it
// replaces. Every other writer of the frame (exports, lists, prints, the
// exchange file) spares a held project, this window's own included, and
// the names of a project's log, index and journal.

#include "app/appids.h"
#include "app/baseview.h"
#include "app/listwindows.h"
#include "app/memocontroller.h"
#include "app/panecontroller.h"
#include "app/treecontroller.h"
#include "browser/textcoderwindow.h"
#include "common/childreport.h"
#include "common/leftcompanions.h"
#include "common/sqliteshell.h"
#include "document/memosandlinks.h"
#include "exchange/tableexports.h"
#include "exchange/teamexchange.h"
#include "foundation/stringstore.h"
#include "mergefixture.h"
#include "panes/listids.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/treepanewindow.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/printengine.h"
#include "visual/modelerdlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include <iostream>
#include <string>

using namespace frametest;

namespace {

constexpr char kFileVariable[] = "KORVAN_HELD_TARGET";

/// Every file of a folder and its bytes, the program's profile left out.
QMap<QString, QByteArray> FilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != QLatin1String("KORVAN10.ini"))
            files.insert(name, testutil::ReadFile(dir.filePath(name)));
    }
    return files;
}

/// The names of the document groups of a project nobody holds.
QStringList GroupsOf(const QString& path)
{
    CKorDoc reader;
    std::unique_ptr<ProjectDataEngine> engine = reader.OpenProjectFile(path, QStringLiteral("MAIN"));
    if (!engine || !reader.OpenProject(std::move(engine), false)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    QStringList names;
    TopicDatabase& db = StoreAccess::Writable(reader);
    QList<qint32> groups;
    db.GetAllKeys(ObjectKind::DocumentGroups, groups);
    for (const qint32 group : std::as_const(groups))
        names.append(db.FormatRowDisplay(ObjectKind::DocumentGroups, group, false));
    reader.CloseDatabase();
    names.sort();
    return names;
}

/// Another start of the program, holding the project: it makes the group
/// "Before", then one group for each line it is sent.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        StartChildTest(m_child.Process(), QStringLiteral("HeldTargets.DISABLED_HoldsTheProject"),
                       {{kFileVariable, path}});
        EXPECT_TRUE(m_child.WaitFor("HELD", 1)) << m_child.Errors().toStdString();
    }
    void MakeGroup(const QByteArray& name) { EXPECT_TRUE(m_child.Ask(name, "DONE")) << m_child.Errors().toStdString(); }
    void Kill() { m_child.Kill(); }

private:
    TalkingChild m_child;
};

using HeldTargetTest = MergeFrameTest;

}  // namespace

// Run only as the child of the tests below.
TEST(HeldTargets, DISABLED_HoldsTheProject)
{
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    CKorDoc doc;
    ASSERT_TRUE(doc.OpenProject(doc.OpenProjectFile(qEnvironmentVariable(kFileVariable), QStringLiteral("MAIN")), false));
    ASSERT_GT(doc.NewDocumentGroupNamed(QStringLiteral("Before")), 0);
    Report("HELD 1");
    for (std::string line; std::getline(std::cin, line);) {
        ASSERT_GT(doc.NewDocumentGroupNamed(QString::fromStdString(line)), 0);
        Report("DONE %s", line.c_str());
    }
}

// Save a copy… and New project… replaced a project another program held
// and said they succeeded; the holder's work was then lost, or its log met
// the new file. Add project… merged a held project whose log was empty.
TEST_F(HeldTargetTest, ACommandOntoAProjectAnotherProgramHoldsIsRefusedAndTheHolderLosesNothing)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("Own")), 0);
    const QString held = MakeProject(QStringLiteral("Held.kv4"));
    Holder holder(held);
    const QString inUse = LoadString(StoreText::ProjectInUse).arg(QStringLiteral("Held.kv4"));
    const QMap<QString, QByteArray> before = FilesOf(dir.path());
    ASSERT_TRUE(before.contains(QStringLiteral("Held.kv4-wal")));
    for (const int command : {CommandId::NewProject, CommandId::BackupProject, CommandId::AddProject}) {
        SCOPED_TRACE(command);
        messages.texts.clear();
        messages.files.append({held});
        ClickMenuCommand(*frame, 0, command);
        EXPECT_EQ(messages.texts, QStringList{inUse});
        EXPECT_TRUE(messages.questions.isEmpty());
        EXPECT_EQ(OpenPath(), open);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
        const QMap<QString, QByteArray> after = FilesOf(dir.path());
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_TRUE(after.value(QStringLiteral("Held.kv4")) == before.value(QStringLiteral("Held.kv4")));
        EXPECT_TRUE(after.value(QStringLiteral("Held.kv4-wal")) == before.value(QStringLiteral("Held.kv4-wal")));
    }
    holder.MakeGroup("After");
    holder.Kill();
    EXPECT_EQ(GroupsOf(held), (QStringList{QStringLiteral("After"), QStringLiteral("Before")}));
}

// A file nobody holds is replaced whole: the log a killed program left
// beside it, and an index, go with it, and the new file opens with its own
// rows, not the old file's log read into it.
TEST_F(HeldTargetTest, AReplacedProjectTakesItsLogAndIndexWithIt)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("Own")), 0);
    for (const int command : {CommandId::NewProject, CommandId::BackupProject}) {
        SCOPED_TRACE(command);
        const QString old = dir.file(QStringLiteral("Old%1.kv4").arg(command));
        {
            CKorDoc maker;
            ASSERT_NE(maker.CreateProjectFile(old, QStringLiteral("MAIN")), nullptr);
        }
        {
            Holder holder(old);
            holder.MakeGroup("Lost with the old file");
        }
        ASSERT_GT(QFileInfo(old + QStringLiteral("-wal")).size(), 0);
        ASSERT_TRUE(testutil::WriteFile(old + QStringLiteral("-shm"), QByteArray(32768, '\1')));
        messages.texts.clear();
        if (command == CommandId::BackupProject)
            messages.AddAnswers({MessageAnswer::No});  // the copy is not opened
        messages.files.append({old});
        ClickMenuCommand(*frame, 0, command);
        if (command == CommandId::NewProject) {
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
            EXPECT_EQ(OpenPath(), old);
            EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 0);
            OpenThroughMenu(open);
            ASSERT_EQ(OpenPath(), open);
            EXPECT_EQ(GroupsOf(old), QStringList());
        } else {
            EXPECT_EQ(OpenPath(), open);
            EXPECT_EQ(GroupsOf(old), QStringList{QStringLiteral("Own")});
        }
        EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("-shm")));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.replaced-*"), QStringLiteral("*.new-*")}),
                  QStringList());
    }
}

namespace {

/// Every entry of a folder but the program's profile: the file it is and
/// its bytes' digest.
QMap<QString, QString> EntriesOf(const QString& folder)
{
    QMap<QString, QString> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == QLatin1String("KORVAN10.ini"))
            continue;
        const QString path = dir.filePath(name);
        struct stat entry {};
        ::lstat(QFile::encodeName(path).constData(), &entry);
        entries.insert(name, QStringLiteral("%1 %2").arg(qulonglong(entry.st_ino)).arg(testutil::Digest(path)));
    }
    return entries;
}

/// The file each entry is, without its bytes.
QMap<QString, QString> InodesOf(const QMap<QString, QString>& entries)
{
    QMap<QString, QString> inodes;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        inodes.insert(it.key(), it.value().section(u' ', 0, 0));
    return inodes;
}

class WrittenTargetTest : public HeldTargetTest {
protected:
    void SetUp() override
    {
        HeldTargetTest::SetUp();
        TableExports::SetOpener({});
        TextCoderWindow::SetOpenSavedDocuments(false);
        ObjectListCtrl::SetOpenExportedFiles(false);
        g_program.DocumentsFolder = dir.path();
        g_program.ExportFolder = dir.path();
        g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
        document.SetExportService(&exports);
        exchange.SetProtocolFolder(dir.path());
        document.SetExchangeService(&exchange);
        m_printDialog = SetPrintDialogRunner([this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printTo);
            return true;
        });
    }
    void TearDown() override
    {
        if (frame)
            frame->ListWindows().CloseAll();
        SetPrintDialogRunner(std::move(m_printDialog));
        HeldTargetTest::TearDown();
        document.SetExportService(nullptr);
        document.SetExchangeService(nullptr);
    }
    void ClickExport(int command)
    {
        ClickSubmenuCommand(*frame, kFileMenu, LoadString(200006), command);
        QCoreApplication::processEvents();
    }
    /// The exports that judge the type first ask themselves before they
    /// replace a file of a type they write: Yes.
    void AnswerReplacingOfTypeWritten(const QString& target)
    {
        const QFileInfo name(target);
        if ((name.exists() || name.isSymLink()) && name.suffix() == u"rtf")
            messages.AddAnswers({MessageAnswer::Yes});
    }
    void ShowInBrowser(qint32 id)
    {
        ClickCommandIn(RightClick(ObjectKind::Documents, id, PaneControlId::DocumentTree), 20024);
        QCoreApplication::processEvents();
        ASSERT_NE(frame->BrowserWindow(), nullptr);
    }

    TableExports exports;
    TeamExchange exchange;
    QString printTo;

private:
    PrintDialogRunner m_printDialog;
};

}  // namespace

// Every writer of the frame was aimed at a project's own files: an export
// renamed its file over the open project, over a project another program
// held, over the open project's live log, or wrote at a closed project's log
// name, which SQLite then took for that project's log. Each is refused and
// told before anything is written; every file there keeps its bytes and is
// the same file; the open project and the held one go on and keep every
// edit made before and after. A link whose target does not exist yet led a
// writer past the guard to a log name: a link is judged by the name it
// leads to, through every link of a chain.
TEST_F(WrittenTargetTest, NoWriterPutsAFileOnAProjectsOwnFiles)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_EQ(OpenPath(), open);
    ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("Before")), 0);
    const qint32 anna = document.NewDocument(0, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Hello there")}), {});
    CodeRecord code;
    code.name = QStringLiteral("Greeting");
    ASSERT_GT(document.NewCode(code), 0);
    ShowInBrowser(anna);
    const QString held = MakeProject(QStringLiteral("Held.kv4"));
    const QString closed = MakeProject(QStringLiteral("Closed.kv4"));
    Holder holder(held);
    ASSERT_TRUE(QFileInfo::exists(open + QStringLiteral("-wal")));

    // Links a user made to log names no file has yet, one through another.
    for (const auto& [link, target] : {std::pair{"link3.rtf", "Closed.kv4-wal"}, std::pair{"link4.rtf", "Open.kv4-journal"},
                                       std::pair{"link5.rtf", "link6.rtf"}, std::pair{"link6.rtf", "Closed.kv4-journal"}}) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(dir.file(QLatin1String(link))).constData()), 0) << link;
    }

    const QString inUse = LoadString(StoreText::ProjectInUse);
    const QString logName = LoadString(220420);
    const struct {
        const char* name;
        QString path;
        QString said;   // the refusal the writers that reach a file tell
        QString named;  // the file every refusal names
    } targets[] = {
        {"the open project", open, inUse.arg(QStringLiteral("Open.kv4")), QStringLiteral("Open.kv4")},
        {"a project another program holds", held, inUse.arg(QStringLiteral("Held.kv4")), QStringLiteral("Held.kv4")},
        {"the open project's log", open + QStringLiteral("-wal"), logName.arg(QStringLiteral("Open.kv4-wal"), QStringLiteral("Open.kv4")),
         QStringLiteral("Open.kv4-wal")},
        {"a closed project's log name", closed + QStringLiteral("-wal"),
         logName.arg(QStringLiteral("Closed.kv4-wal"), QStringLiteral("Closed.kv4")), QStringLiteral("Closed.kv4-wal")},
        {"a closed project's journal name", closed + QStringLiteral("-journal"),
         logName.arg(QStringLiteral("Closed.kv4-journal"), QStringLiteral("Closed.kv4")), QStringLiteral("Closed.kv4-journal")},
        {"a link to a closed project's log name", dir.file(QStringLiteral("link3.rtf")),
         logName.arg(QStringLiteral("Closed.kv4-wal"), QStringLiteral("Closed.kv4")), QStringLiteral("Closed.kv4-wal")},
        {"a link to the open project's journal name", dir.file(QStringLiteral("link4.rtf")),
         logName.arg(QStringLiteral("Open.kv4-journal"), QStringLiteral("Open.kv4")), QStringLiteral("Open.kv4-journal")},
        {"a chain of two links to a closed project's journal name", dir.file(QStringLiteral("link5.rtf")),
         logName.arg(QStringLiteral("Closed.kv4-journal"), QStringLiteral("Closed.kv4")), QStringLiteral("Closed.kv4-journal")},
    };
    const struct {
        const char* name;
        std::function<void(const QString& target)> write;
        bool choosesByType;     // writes only the types it offers, and says so first
        bool promptKnowsOpen = false;  // its prompt refuses the open project itself
    } writers[] = {
        {"Code matrix…",
         [this](const QString& target) {
             messages.files.append({target});
             messages.AddAnswers({MessageAnswer::Yes});  // Unicode
             ClickExport(619);
         },
         false},
        {"Document in the browser…",
         [this](const QString& target) {
             messages.files.append({target});
             messages.AddAnswers({MessageAnswer::No});  // not numbered
             ClickExport(614);
         },
         false},
        {"Code system…",
         [this](const QString& target) {
             messages.files.append({target});
             messages.AddAnswers({MessageAnswer::No});  // without memos
             AnswerReplacingOfTypeWritten(target);
             ClickExport(613);
         },
         true},
        {"Retrieved segments…",
         [this](const QString& target) {
             messages.files.append({target});
             AnswerReplacingOfTypeWritten(target);
             if (QFileInfo(target).suffix() == u"rtf")
                 messages.AddAnswers({MessageAnswer::No});  // without memos
             ClickExport(616);
         },
         true},
        {"the list of codes",
         [this](const QString& target) {
             ASSERT_TRUE(frame->ListWindows().OnCommand(ListWindowCommand::CodesList));
             ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Codes);
             ASSERT_NE(list, nullptr);
             messages.files.append({target});
             messages.AddAnswers({MessageAnswer::Yes});  // Unicode
             QWidget* button = list->ToolBar()->widgetForAction(list->Action(ListCommand::Export));
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
             QCoreApplication::processEvents();
         },
         false},
        {"a print into a file",
         [this](const QString& target) {
             printTo = target;
             QToolButton* button = frame->Panes().ViewAt(PaneController::Blau)->PaneButton(TreePaneWindow::Print);
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
             QCoreApplication::processEvents();
         },
         false},
        {"Save a copy…",
         [this](const QString& target) {
             messages.files.append({target});
             ClickMenuCommand(*frame, kFileMenu, CommandId::BackupProject);
         },
         false, true},
        {"New project…",
         [this](const QString& target) {
             messages.files.append({target});
             ClickMenuCommand(*frame, kFileMenu, CommandId::NewProject);
         },
         false, true},
    };
    int edits = 0;
    for (const auto& target : targets) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(testing::Message() << writer.name << " onto " << target.name);
            const QMap<QString, QString> before = EntriesOf(dir.path());
            messages.texts.clear();
            writer.write(target.path);
            // Told once, naming the file, and nothing asked that is left.
            ASSERT_FALSE(messages.texts.isEmpty());
            const QString told = messages.texts.last();
            EXPECT_TRUE(told.contains(target.named)) << told.toStdString();
            // The open project is refused by the prompt of the project
            // commands; the other writers meet the guard beneath them.
            if (!writer.choosesByType && !(writer.promptKnowsOpen && target.path == open)) {
                EXPECT_TRUE(told.contains(target.said)) << told.toStdString();
            }
            EXPECT_EQ(OpenPath(), open);
            // Only this program's own writes change its project, which
            // stays the same file, as its log does.
            QMap<QString, QString> after = EntriesOf(dir.path());
            EXPECT_EQ(InodesOf(after), InodesOf(before));
            for (const QString& own : {QStringLiteral("Open.kv4"), QStringLiteral("Open.kv4-wal")}) {
                after.remove(own);
            }
            QMap<QString, QString> unchanged = before;
            unchanged.remove(QStringLiteral("Open.kv4"));
            unchanged.remove(QStringLiteral("Open.kv4-wal"));
            EXPECT_EQ(after, unchanged);
            ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("After %1").arg(++edits)), 0);
        }
    }
    holder.MakeGroup("After");
    holder.Kill();
    EXPECT_EQ(GroupsOf(held), (QStringList{QStringLiteral("After"), QStringLiteral("Before")}));

    // Closed and opened again, the project has every edit.
    OpenThroughMenu(closed);
    ASSERT_EQ(OpenPath(), closed);
    EXPECT_EQ(testutil::AskTheSqliteShell({open, QStringLiteral("PRAGMA integrity_check;")}), "0 ok\n");
    OpenThroughMenu(open);
    ASSERT_EQ(OpenPath(), open);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1 + edits);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 1);
    EXPECT_FALSE(QFileInfo::exists(closed + QStringLiteral("-journal")));
}

// The exchange file takes its type whatever name was typed: the prompt asks
// nothing, and the command asks before it replaces the file it will write,
// naming that file. A name with that type that is a held project is refused
// as in use.
TEST_F(WrittenTargetTest, TheExchangeFileAsksOfTheFileItWritesAndSparesAHeldProject)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    ASSERT_GT(document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work")}), {}), 0);
    const QString team = MakeProject(QStringLiteral("Team.kex"));
    Holder holder(team);
    const QMap<QString, QString> before = EntriesOf(dir.path());

    // Typed as the open project's name: nothing is asked of the open
    // project, and the file written is the exchange file beside it.
    messages.texts.clear();
    messages.files.append({open});
    ClickCommandIn(RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree), 20125);
    QCoreApplication::processEvents();
    ASSERT_FALSE(messages.prompts.isEmpty());
    EXPECT_FALSE(messages.prompts.last().askBeforeReplacing);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    QString type;
    EXPECT_TRUE(ProjectDataEngine::ReadDataType(open + QStringLiteral(".kex"), type));
    EXPECT_EQ(type, QStringLiteral("EXCHANGE"));

    // Again: now the command asks, naming the file it writes.
    messages.files.append({open});
    messages.AddAnswers({MessageAnswer::No});
    ClickCommandIn(RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree), 20125);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts, QStringList{LoadString(FoundationText::ReplaceExistingFile).arg(QStringLiteral("Open.kv4.kex"))});

    // A held project that carries the exchange type.
    messages.texts.clear();
    messages.files.append({team});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickCommandIn(RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree), 20125);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts, (QStringList{LoadString(FoundationText::ReplaceExistingFile).arg(QStringLiteral("Team.kex")),
                                           LoadString(StoreText::ProjectInUse).arg(QStringLiteral("Team.kex"))}));
    QMap<QString, QString> after = EntriesOf(dir.path());
    after.remove(QStringLiteral("Open.kv4"));
    after.remove(QStringLiteral("Open.kv4-wal"));
    after.remove(QStringLiteral("Open.kv4.kex"));
    QMap<QString, QString> unchanged = before;
    unchanged.remove(QStringLiteral("Open.kv4"));
    unchanged.remove(QStringLiteral("Open.kv4-wal"));
    EXPECT_EQ(after, unchanged);
    holder.MakeGroup("After");
    holder.Kill();
    EXPECT_EQ(GroupsOf(team), (QStringList{QStringLiteral("After"), QStringLiteral("Before")}));
}

// The memo, the logbook and the model's picture, saved onto the open
// project, were refused with no more than "could not be written". Each
// names the cause, as every other export does, and leaves every file as it
// was.
TEST_F(WrittenTargetTest, TheMemoLogbookAndPictureExportsNameTheCause)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_EQ(OpenPath(), open);
    const qint32 memo =
        document.GetMemosAndLinks().NewMemo(QStringLiteral("Field notes"), QStringLiteral("Ada"), QDateTime::currentDateTime(), {});
    ASSERT_GT(memo, 0);
    // A picture takes the type of its format: its name is a link to the
    // project, which the window asks about before it writes.
    const QString picture = dir.file(QStringLiteral("model.svg"));
    ASSERT_TRUE(QFile::link(open, picture));
    QPointer<CModelerDlg> modeler;
    const struct {
        const char* name;
        QString target;
        std::function<void()> save;
    } writers[] = {
        {"the memo", open,
         [&] {
             frame->Memos().OpenMemo(memo);
             ASSERT_NE(frame->Memos().MemoWindow(), nullptr);
             frame->Memos().MemoWindow()->OnCommand(SharedCommand::SaveToFile);
         }},
        {"the logbook", open,
         [&] {
             frame->Memos().OnShowLogbook();
             ASSERT_NE(frame->Memos().LogbookWindow(), nullptr);
             frame->Memos().LogbookWindow()->OnCommand(SharedCommand::SaveToFile);
         }},
        {"the model's picture", picture,
         [&] {
             ClickMenuCommand(*frame, kWindowMenu, FrameModelerCommand::Open);
             modeler = frame->Trees().ModelEditor();
             ASSERT_TRUE(modeler);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(modeler.data(), testutil::kEventWaitMs));
             ASSERT_NE(modeler->AddFreeObject(1), 0);
             messages.filters.append(3);                // SVG
             messages.AddAnswers({MessageAnswer::Yes});  // replace the link's file
             QMenuBar* bar = modeler->MenuBar();
             QAction* title = bar->actions().value(0);
             ASSERT_TRUE(title);
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
             QMenu* menu = title->menu();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
             QAction* item = modeler->MenuAction(ModelerCommand::ExportPicture);
             ASSERT_TRUE(item && item->isEnabled());
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
             QCoreApplication::processEvents();
         }},
    };
    const QString inUse = LoadString(StoreText::ProjectInUse).arg(QStringLiteral("Open.kv4"));
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QMap<QString, QString> before = EntriesOf(dir.path());
        messages.texts.clear();
        messages.files.append({writer.target});
        writer.save();
        ASSERT_FALSE(messages.texts.isEmpty());
        EXPECT_TRUE(messages.texts.last().contains(inUse)) << messages.texts.last().toStdString();
        QMap<QString, QString> after = EntriesOf(dir.path());
        EXPECT_EQ(InodesOf(after), InodesOf(before));
        // The project's own writes change its files, which the link reads.
        QMap<QString, QString> unchanged = before;
        for (const QString& own : {QStringLiteral("Open.kv4"), QStringLiteral("Open.kv4-wal"), QStringLiteral("model.svg")}) {
            after.remove(own);
            unchanged.remove(own);
        }
        EXPECT_EQ(after, unchanged);
    }
    if (modeler)
        modeler->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenPath(), open);
}
