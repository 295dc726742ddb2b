// The project commands through the frame's menus and dialogs: first start,
// new, open, close and reopen, the recent list, save a copy, the timed
// backup, older and foreign project files, word-processor conversion and
// the stop-list files. Every refusal says why and changes no file.

#include "common/eventwait.h"
#include "app/wordlistfiles.h"
#include "app/appids.h"
#include "app/startdlg.h"
#include "common/fakejetreader.h"
#include "framefixture.h"
#include "platform/office/officeconverter.h"
#include "common/fakejetreader.h"
#include "platform/profile/privateprofile.h"
#include "panes/objectlistwindow.h"
#include "platform/rtf/rtfreader.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"
#include "ui/checkmessagedlg.h"
#include "app/listwindows.h"
#include "app/projectcontroller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextDocument>

using namespace frametest;

namespace {

// The files of a folder; the journal beside an open project and the
// program's profile (written as the recent list changes) left out.
QStringList FilesIn(const QString& folder)
{
    // The names come sorted, which is why the expected lists in the tests below are written in
    // name order. Hidden files are included so that a leftover with a leading dot is noticed too.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeIf([](const QString& name) {
        return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")) ||
               name == QLatin1String("KORVAN10.ini");
    });
    return files;
}

// Answers the timed backup's question: OK or Cancel, the check box ticked
// or not.
void AnswerBackupQuestion(bool ok, bool keepAutomatic, QString* text = nullptr)
{
    // Captures by value because the handler runs after this function has returned. The string
    // behind the text pointer must live until the dialog has been answered.
    WhenModalShows([=](QWidget* modal) {
        if (text)
            *text = ControlText(FindControl(modal, CheckMessageDlg::kTextId));
        auto* check = static_cast<QCheckBox*>(FindControl(modal, CheckMessageDlg::kCheckId));
        // A click toggles the box, so it is sent just when the present state differs from the
        // wanted one. It lands near the left edge, on the box itself, because the widget may be
        // wider than its clickable part.
        if (check->isChecked() != keepAutomatic)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        QTest::mouseClick(FindControl(modal, ok ? CheckMessageDlg::kOkId : CheckMessageDlg::kCancelId),
                          Qt::LeftButton);
    });
}

}  // namespace

TEST_F(FrameTest, FirstStartCreatesAProjectFromTheStartDialog)
{
    ShowFrame();
    const QString path = dir.file(QStringLiteral("Erstes Projekt.kv4"));
    // Queued before the start, as the save prompt takes its answer from this list while the dialog
    // is still being worked through.
    messages.files.append({path});
    WhenModalShows([](QWidget* modal) {
        auto* combo = static_cast<QComboBox*>(FindControl(modal, CStartDlg::kUserId));
        combo->setFocus();
        // Selecting everything first makes the typed name replace one the dialog may have filled
        // in.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Eva"));
        auto* fresh = static_cast<QAbstractButton*>(FindControl(modal, CStartDlg::kNewProjectId));
        QTest::mouseClick(fresh, Qt::LeftButton, {}, QPoint(8, fresh->height() / 2));
        QTest::mouseClick(FindControl(modal, CStartDlg::kOkId), Qt::LeftButton);
    });
    // The spy must exist before the start is requested, or a signal sent early would be missed and
    // the wait would run out.
    QSignalSpy finished(frame.get(), &CMainFrame::StartupFinished);
    frame->Project().StartDeferred(QString(), 0);
    ASSERT_TRUE(finished.wait(testutil::kEventWaitMs));
    // The signal's first argument tells whether the start succeeded; the collected messages are
    // printed to explain a failure.
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(OpenPath(), path);
    EXPECT_EQ(messages.prompts.value(0).kind, FilePromptKind::SaveFile);
    EXPECT_EQ(messages.prompts.value(0).title, QStringLiteral("New project"));
    EXPECT_EQ(db().GetUserName(), QStringLiteral("Eva"));
    EXPECT_TRUE(frame->Settings().users.contains(QStringLiteral("Eva")));
    EXPECT_EQ(frame->Settings().recentProjects, QStringList{path});
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(FrameTest, AnotherProjectClosesTheListWindowsOfTheFirst)
{
    ShowFrame();
    const QString study = MakeProject(QStringLiteral("Study.kv4"));
    const QString pilot = MakeProject(QStringLiteral("Pilot.kv4"));
    OpenThroughMenu(study);
    ASSERT_TRUE(frame->Commands().Execute(ListWindowCommand::DocumentsList));
    // The pointer turns null if the window is deleted, so the last check can accept either way of
    // closing: a window destroyed or one merely hidden.
    const QPointer<ObjectListWindow> list = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_TRUE(list && list->isVisible());
    OpenThroughMenu(pilot);
    EXPECT_EQ(OpenPath(), pilot);
    EXPECT_TRUE(!list || !list->isVisible());
}

TEST_F(FrameTest, OpenCloseReopenAndTheRecentList)
{
    ShowFrame();
    const QString study = MakeProject(QStringLiteral("Study.kv4"));
    const QString pilot = MakeProject(QStringLiteral("Pilot.kv4"));
    OpenThroughMenu(study);
    EXPECT_EQ(OpenPath(), study);
    EXPECT_EQ(messages.prompts.last().filter,
              QStringLiteral("Projects (*.kv4);;Projects of version 3 (*.kv3);;Projects of version 2 (*.kv2);;"
                             "Projects of the first generation (*.k2k);;Teamwork projects (*.nvp);;"
                             "Exchange projects (XML) (*.xml)"));
    // The group marks this project: its id is looked up again after a reopen to show that the same
    // file came back with its contents. An id of 0 or less would mean that nothing was made.
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Kept"));
    ASSERT_GT(group, 0);
    OpenThroughMenu(pilot);
    EXPECT_EQ(OpenPath(), pilot);
    // The latest project stands first: study was opened first and pilot pushed it to second place.
    EXPECT_EQ(frame->Settings().recentProjects, (QStringList{pilot, study}));
    // The list is in the profile at once, not only after a clean exit; the
    // prompt started in the user's documents.
    {
        // Reads the profile through an object of its own, so the values come from the file and not
        // from the frame's settings in memory.
        PrivateProfile profile(g_program.ProfilePath);
        EXPECT_EQ(profile.GetString(QStringLiteral("Project"), QStringLiteral("Path1")), pilot);
        EXPECT_EQ(profile.GetString(QStringLiteral("Project"), QStringLiteral("Path2")), study);
    }
    EXPECT_EQ(messages.prompts.last().path,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/'));

    // Entry 1 of the recent list is offered in the file menu and reopens
    // the first project with what was made in it.
    ClickMenuCommand(*frame, 0, CommandId::RecentProjectFirst);
    // With the list at pilot, study, the first command leads to study: the open project at index 0
    // is passed over and the entry at index 1 is taken.
    EXPECT_EQ(OpenPath(), study);
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Kept"));
    // Reopening moves study to the front instead of listing it twice.
    EXPECT_EQ(frame->Settings().recentProjects, (QStringList{study, pilot}));

    // A cancelled prompt changes nothing.
    ClickMenuCommand(*frame, 0, CommandId::OpenProject);
    // No path was queued in messages.files, which is what makes the prompt count as cancelled.
    EXPECT_EQ(OpenPath(), study);

    // Closing the frame closes the project whole; it opens again.
    frame->close();
    // The document outlives the frame in this fixture, so the closing has to take the engine out
    // of it.
    EXPECT_EQ(document.GetEngine(), nullptr);
    EXPECT_EQ(FilesIn(dir.path()).filter(QStringLiteral("Study")), QStringList{QStringLiteral("Study.kv4")});
    ShowFrame();
    OpenThroughMenu(study);
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Kept"));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

// Fills the list through AddToRecentList alone, with paths that do not exist, and then chooses one
// of them from the menu.
TEST_F(FrameTest, TheRecentListKeepsTenAndDropsAMissingProjectWhenChosen)
{
    ShowFrame();
    for (int i = 1; i <= 11; ++i)
        frame->Project().AddToRecentList(QStringLiteral("/nowhere/p%1.kv4").arg(i));
    frame->Project().AddToRecentList(QStringLiteral("/nowhere/p9.kv4"));
    frame->Project().AddToRecentList(QStringLiteral("/nowhere/P9.kv4"));
    // After p1 to p11 the list runs from p11 down to p2, p1 having fallen out as the eleventh.
    // Adding p9 again moves it to the front without lengthening the list. P9 differs in case and
    // so counts as another file; it goes in front and pushes out p2, which leaves P9, p9, 11, 10
    // and 8 down to 3.
    QStringList expected{QStringLiteral("/nowhere/P9.kv4"), QStringLiteral("/nowhere/p9.kv4")};
    for (int i : {11, 10, 8, 7, 6, 5, 4, 3})
        expected.append(QStringLiteral("/nowhere/p%1.kv4").arg(i));
    EXPECT_EQ(frame->Settings().recentProjects, expected);

    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_EQ(OpenPath(), open);
    // Opening Open.kv4 put it at index 0, so the first command now means P9.kv4, the entry behind
    // it.
    ClickMenuCommand(*frame, 0, CommandId::RecentProjectFirst);
    EXPECT_EQ(OpenPath(), open);
    ASSERT_EQ(messages.texts.size(), 1);
    // The message has to name the path, since the entry is gone from the list afterwards.
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("/nowhere/P9.kv4")));
    EXPECT_FALSE(frame->Settings().recentProjects.contains(QStringLiteral("/nowhere/P9.kv4")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nowhere/P9.kv4")));
}

TEST_F(FrameTest, RefusedOpeningsSayWhyAndLeaveEveryFileAsItWas)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_EQ(OpenPath(), open);
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("Team.nvp")), "server=db1"));
    // The suffix is in capitals on purpose: the file must still be taken for an exchange project
    // and get that message.
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("Export.XML")), "<project/>"));
    // Right suffix, wrong content: this one can be refused only after looking into the file.
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("notes.kv4")), "just some notes"));
    // The snapshot is taken with the project already open and all the bad files in place, so a
    // difference later on can come only from the refused openings.
    const QStringList before = FilesIn(dir.path());
    QList<QByteArray> bytes;
    for (const QString& name : before)
        bytes.append(testutil::ReadFile(dir.file(name)));
    // Each row pairs a file with words its message must hold. The first two expect a reason
    // particular to the kind of file; for the last two, the missing file and the plain text,
    // naming the file is enough.
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"Team.nvp", "No SQL Server is set up"},
        {"Export.XML", "not an exported project"},
        {"missing.kv4", "missing.kv4"},
        {"notes.kv4", "notes.kv4"},
    };
    // Messages are cleared for each file, so the count of one belongs to that file alone. The open
    // project is checked each time because a refusal must come before it is closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        messages.texts.clear();
        OpenThroughMenu(dir.file(QLatin1String(c.file)));
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts.first().contains(QLatin1String(c.says))) << messages.texts.first().toStdString();
        EXPECT_EQ(OpenPath(), open);
    }
    // Same names in the same order; this also lets the loop below pair before[i] with bytes[i].
    EXPECT_EQ(FilesIn(dir.path()), before);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(testutil::ReadFile(dir.file(before[i])), bytes[i]) << before[i].toStdString();
}

TEST_F(FrameTest, NewProjectAndSaveACopyNeverTargetTheOpenProject)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    // A group in the open project serves as the thing that would be lost if a command wrote over
    // the file.
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Wertvoll"));
    ASSERT_GT(group, 0);
    // Both commands ask for a target file and get the open project's own path, so both have to
    // compare the choice with the open file before writing.
    for (int command : {CommandId::NewProject, CommandId::BackupProject}) {
        SCOPED_TRACE(command);
        messages.texts.clear();
        messages.files.append({open});
        ClickMenuCommand(*frame, 0, command);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("is the project that is open")));
        EXPECT_EQ(OpenPath(), open);
        // The path alone would still match if the project had been emptied in place; finding the
        // group shows that its contents survived.
        EXPECT_EQ(db().FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Wertvoll"));
    }
    // A half-made second project beside the open one would show up here.
    EXPECT_EQ(FilesIn(dir.path()).filter(QStringLiteral(".kv4")), QStringList{QStringLiteral("Open.kv4")});
}

TEST_F(FrameTest, NewProjectReplacesAChosenFileOnlyOnceTheNewOneIsWhole)
{
    ShowFrame();
    const QString old = MakeProject(QStringLiteral("Old.kv4"));
    {
        // A second document object gives the old file some content without going through the
        // frame. The block ends its life before the command runs, so it no longer holds the file
        // that is to be replaced.
        CKorDoc filler;
        auto engine = filler.OpenProjectFile(old, QStringLiteral("MAIN"));
        // The engine is tested before it is moved; the order matters because after the move the
        // pointer is empty.
        ASSERT_TRUE(engine && filler.OpenProject(std::move(engine), false));
        ASSERT_GT(filler.NewDocumentGroupNamed(QStringLiteral("alt")), 0);
    }
    messages.files.append({old});
    ClickMenuCommand(*frame, 0, CommandId::NewProject);
    EXPECT_EQ(OpenPath(), old);
    // The old file held one group. None left means that the project now open at this path is the
    // new one and not the old file reopened.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 0);
    // The list must match exactly, so a temporary file or a set-aside old one would fail the test.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Old.kv4")});
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(FrameTest, SaveACopyAndSwitchToIt)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("Mitgenommen")), 0);
    const QString copy = dir.file(QStringLiteral("Copy.kv4"));
    // The target exists and is no project. Opening the copy later can work only if saving replaced
    // this content.
    ASSERT_TRUE(testutil::WriteFile(copy, "an older file of that name"));

    {
        // These inner messages take over from the fixture's for the length of the block, so the
        // prompt and the question land in answers and not in messages.
        testutil::ScriptedMessages answers{{MessageAnswer::No}};
        answers.files.append({copy});
        ClickMenuCommand(*frame, 0, CommandId::BackupProject);
        // Answered No, so the copy is on disk while the original stays open.
        EXPECT_EQ(OpenPath(), open);
        // A name is proposed beside the project.
        EXPECT_EQ(answers.prompts.value(0).path, dir.file(QStringLiteral("Open (copy).kv4")));
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(answers.texts.first(), QStringLiteral("The copy of the project was saved. Open the copy now as "
                                                        "the current project?"));
    }
    EXPECT_EQ(FilesIn(dir.path()).filter(QStringLiteral(".kv4")),
              (QStringList{QStringLiteral("Copy.kv4"), QStringLiteral("Open.kv4")}));

    // The same target again, now holding the copy from the first round; this time Yes makes it the
    // open project.
    testutil::ScriptedMessages answers{{MessageAnswer::Yes}};
    answers.files.append({copy});
    ClickMenuCommand(*frame, 0, CommandId::BackupProject);
    EXPECT_EQ(OpenPath(), copy);
    // The group made in the original came along in the copy.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
    EXPECT_EQ(frame->Settings().recentProjects.value(0), copy);
}

TEST_F(FrameTest, TimedBackupAsksThenCopiesOrSwitchesItselfOff)
{
    ShowFrame();
    const QString path = MakeProject(QStringLiteral("Studie.kv4"));
    const QString folder = dir.file(QStringLiteral("Backup"));
    ASSERT_TRUE(QDir().mkpath(folder));
    OpenThroughMenu(path);
    g_qdaOptions.SetBool(QdaOption::AutomaticBackup, true);
    g_qdaOptions.SetInt(QdaOption::BackupDays, 14);
    g_qdaOptions.SetString(QdaOption::BackupFolder, folder);
    // The clock handed to the document refers to this variable, so changing it later in the test
    // moves the document's time as well.
    QDateTime now(QDate(2024, 5, 20), QTime(9, 30, 5));
    document.SetClock([&now] { return now; });
    // The setting holds the date of the last backup as year, month and day. From 1 May to 20 May
    // is 19 days, more than the 14 allowed, so a backup is due under the first clock.
    ASSERT_TRUE(document.WriteSettingString(QStringLiteral("AutoBackup"), QStringLiteral("20240501")));

    // Not due: no question.
    document.SetClock([] { return QDateTime(QDate(2024, 5, 10), QTime(8, 0)); });
    // On 10 May just 9 days have passed, fewer than 14. No answer is prepared for a dialog here,
    // since none may appear.
    frame->Project().BackupProject();
    EXPECT_TRUE(FilesIn(folder).isEmpty());
    document.SetClock([&now] { return now; });

    QString question;
    // Armed before the call because the question is modal: BackupProject returns after it has been
    // answered. Keeping the box ticked leaves automatic backups on.
    AnswerBackupQuestion(true, true, &question);
    frame->Project().BackupProject();
    EXPECT_TRUE(question.contains(QStringLiteral("19 days"))) << question.toStdString();
    // The name joins the project's base name with the clock's date and time, so 20 May 2024,
    // 9:30:05 gives 20240520-093005. The exact list also rules out other leftovers in the folder.
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("Studie_20240520-093005.kv4")});
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_EQ(messages.texts.last(), QStringLiteral("The backup copy was saved in the folder %1.").arg(folder));
    // A finished backup stores its date, which brings the count from 19 back to 0 and keeps the
    // next call from asking again.
    EXPECT_EQ(document.GetDaysSinceBackup(), 0);

    // In the same second a second backup would take the same name: skipped.
    ASSERT_TRUE(document.WriteSettingString(QStringLiteral("AutoBackup"), QStringLiteral("20240101")));
    frame->Project().BackupProject();
    EXPECT_EQ(FilesIn(folder).size(), 1);

    // Declined with the check box cleared: no copy, and automatic backups
    // are off for good.
    now = now.addSecs(1);
    // One second later the name would be free and the backup is still due, so the question appears
    // again. This time the box gets cleared and the dialog cancelled.
    AnswerBackupQuestion(false, false);
    frame->Project().BackupProject();
    EXPECT_EQ(FilesIn(folder).size(), 1);
    EXPECT_FALSE(g_qdaOptions.GetBool(QdaOption::AutomaticBackup));
    // The switched-off option must reach the options file at once, or the question would come back
    // at the next start.
    EXPECT_TRUE(QFileInfo::exists(g_program.OptionsFilePath));
    frame->Project().BackupProject();   // asks nothing now

    // A backup folder that does not exist skips the backup silently.
    g_qdaOptions.SetBool(QdaOption::AutomaticBackup, true);
    g_qdaOptions.SetString(QdaOption::BackupFolder, dir.file(QStringLiteral("gone")));
    // Counted rather than cleared, so that any message from the next call shows as a difference.
    const qsizetype said = messages.texts.size();
    frame->Project().BackupProject();
    EXPECT_EQ(messages.texts.size(), said);
}

TEST_F(FrameTest, OlderProjectFilesAreConvertedBesideTheOldOne)
{
    // A Jet file that holds no project: converted by the helper program,
    // then refused; the old file stays and no new file is left.
    const ProgramPaths saved = g_program;
    // The helper that reads Jet files is looked up in the program folder, so this points at the
    // build's own binaries. The whole set of paths was saved above and is put back at the end,
    // because it is global to the process.
    g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR "/");
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    const QString old = dir.file(QStringLiteral("Northwind.k2k"));
    // A real Jet database under the suffix of an older project: the conversion can start, but it
    // finds no project in the result.
    ASSERT_TRUE(QFile::copy(testutil::DataPath(QStringLiteral("jet/nwind.mdb")), old));
    const QByteArray oldBytes = testutil::ReadFile(old);
    messages.texts.clear();
    OpenThroughMenu(old);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("Northwind"))) << messages.texts.first().toStdString();
    EXPECT_EQ(OpenPath(), open);
    EXPECT_EQ(testutil::ReadFile(old), oldBytes);
    // No Northwind.kv4 may remain from the failed conversion, and no working file either.
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{QStringLiteral("Northwind.k2k"), QStringLiteral("Open.kv4")}));

    // An older project: converted into a new project file beside it,
    // opened, and first in the recent list.
    const QString seed = MakeProject(QStringLiteral("seed.kv4"));
    {
        CKorDoc filler;
        auto engine = filler.OpenProjectFile(seed, QStringLiteral("MAIN"));
        ASSERT_TRUE(engine && filler.OpenProject(std::move(engine), false));
        // One group is enough to recognise the converted project by further down.
        ASSERT_GT(filler.NewDocumentGroupNamed(QStringLiteral("Aus 2009")), 0);
    }
    // The reader presents the seed project's content as if it came from a Jet file. The seed is
    // deleted right after, so that content must already have been taken over, and the folder holds
    // no second project.
    testutil::FakeJetReader reader = testutil::ServeSqliteAsJet(seed);
    QFile::remove(seed);
    const QString legacy = dir.file(QStringLiteral("Studie 2009.kv3"));
    // This file carries no more than a Jet header, enough to be recognised as an older project;
    // its rows come from the reader handed in below.
    ASSERT_TRUE(testutil::WriteJetHeader(legacy));
    const QByteArray legacyBytes = testutil::ReadFile(legacy);
    // Takes the place of the helper program for the rest of the test. Each opening gets its own
    // copy of the reader, so the conversion may open the file more than once.
    document.SetJetOpener([&reader](const QString&, QString*) -> std::unique_ptr<JetReader> {
        return std::make_unique<testutil::FakeJetReader>(reader);
    });
    messages.texts.clear();
    OpenThroughMenu(legacy);
    // Same folder and base name as the old file, with just the suffix changed from kv3 to kv4.
    const QString converted = dir.file(QStringLiteral("Studie 2009.kv4"));
    EXPECT_EQ(OpenPath(), converted) << messages.texts.join(u'\n').toStdString();
    // The seed's single group shows that the rows were carried over and not merely an empty
    // project created.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
    EXPECT_EQ(testutil::ReadFile(legacy), legacyBytes);
    EXPECT_EQ(frame->Settings().recentProjects.value(0), converted);
    g_program = saved;
}

TEST_F(FrameTest, WordProcessorFilesAreConvertedToRichText)
{
    // The conversion needs the real office program, so a machine without it skips the test instead
    // of failing.
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    ShowFrame();
    // A .docx made by LibreOffice from a small RTF.
    const QString rtf = dir.file(QStringLiteral("Brief.rtf"));
    // The umlauts are written as RTF hex escapes, fc for ü and e4 for ä, so the source stays plain
    // ASCII and the test can see whether they survive both conversions.
    ASSERT_TRUE(testutil::WriteFile(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Sehr geehrte Frau M\\'fcller,"
                                         "\\par danke f\\'fcr das Gespr\\'e4ch.\\par}"));
    QString docx;
    QString error;
    // Calls the converter directly to make the input. The path of the result comes back in docx,
    // which the frame's command is then given.
    ASSERT_EQ(ConvertWithOffice(rtf, QStringLiteral("docx:MS Word 2007 XML"), dir.path(), docx, error),
              OfficeConvertResult::Converted)
        << error.toStdString();
    const QString target = dir.file(QStringLiteral("Brief converted.rtf"));
    ASSERT_TRUE(frame->Project().ConvertWithWordProcessor(docx, target)) << messages.texts.join(u'\n').toStdString();
    QTextDocument converted;
    // Reads the result with the program's own RTF reader, as the text matters and not the markup
    // the office program chose.
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(target), converted).ok);
    const QString text = converted.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Sehr geehrte Frau Müller,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("danke für das Gespräch."))) << text.toStdString();

    // A file LibreOffice cannot read: a message, and the target untouched.
    const QByteArray before = testutil::ReadFile(target);
    // The file starts with the signature of a zip archive, as a real .docx does, so its first
    // bytes alone do not give it away.
    const QString broken = dir.file(QStringLiteral("kaputt.docx"));
    ASSERT_TRUE(testutil::WriteFile(broken, QByteArray("PK\x03\x04", 4) + " not really a document"));
    messages.texts.clear();
    // The target still holds the good conversion from above; its bytes are compared afterwards to
    // show that a failure does not clear or replace it.
    EXPECT_FALSE(frame->Project().ConvertWithWordProcessor(broken, target));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("kaputt.docx")));
    EXPECT_EQ(testutil::ReadFile(target), before);
}

TEST_F(FrameTest, AMissingWordProcessorNamesThePackageToInstall)
{
    ShowFrame();
    const QByteArray savedPath = qgetenv("PATH");
    // The search path now names just the test's own folder, which holds no programs, so an office
    // program installed on the machine is not found through it.
    qputenv("PATH", dir.path().toLocal8Bit());
    const QString source = dir.file(QStringLiteral("Brief.docx"));
    ASSERT_TRUE(testutil::WriteFile(source, "PK"));
    EXPECT_FALSE(frame->Project().ConvertWithWordProcessor(source, dir.file(QStringLiteral("Brief.rtf"))));
    // Put back before the assertions, because a failing ASSERT leaves the test at once and the
    // changed path would then reach the tests that follow.
    qputenv("PATH", savedPath);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("libreoffice-writer-nogui")));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Brief.rtf"))));
}

TEST_F(FrameTest, TheStopListIsReadAtStartBeforeAnyProjectOpens)
{
    // A restart: the frame is made before a project opens.
    const QString path = QDir(g_program.SettingsFolder).filePath(QStringLiteral("StopList.txt"));
    // Eleven words, a to k, one to a line with Windows line ends.
    const QString words = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk");
    // A byte-order mark for little-endian UTF-16, then the string's memory as it lies, which fits
    // on a little-endian machine. size() counts 16-bit units, so the byte length is twice that.
    ASSERT_TRUE(testutil::WriteFile(path, QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(words.utf16()),
                                                                                words.size() * 2)));
    ShowFrame();
    // Checked before a project is opened, so the words can have come only from the start of the
    // frame.
    EXPECT_EQ(document.GetWordList().size(), 11);
    OpenThroughMenu(MakeProject(QStringLiteral("Words.kv4")));
    // With true the word is added to the eleven already there; with false, as below, the given
    // text replaces the whole list.
    document.SetWordList(QStringLiteral("l"), true);
    ASSERT_TRUE(frame->WordLists().SaveWordListText(path));
    // Emptied in between, so that the twelve words at the end must come from the saved file.
    document.SetWordList(QString(), false);
    ASSERT_TRUE(frame->WordLists().LoadWordList(path));
    EXPECT_EQ(document.GetWordList().size(), 12);
}

TEST_F(FrameTest, AStopListThatIsThereButCannotBeReadIsNeverWrittenOver)
{
    const QString path = QDir(g_program.SettingsFolder).filePath(QStringLiteral("StopList.txt"));
    // The start of a PNG image. The length of 16 is given because the bytes contain zeros, at
    // which a plain C string would end.
    const QByteArray junk("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    ASSERT_TRUE(testutil::WriteFile(path, junk));
    ShowFrame();
    EXPECT_TRUE(document.GetWordList().isEmpty());
    OpenThroughMenu(MakeProject(QStringLiteral("Words.kv4")));
    // Gives the list something to save, so the refusal below is not due to an empty list.
    document.SetWordList(QStringLiteral("one"), true);
    messages.texts.clear();
    // The list in memory lacks whatever the unreadable file holds, so saving over it would destroy
    // that content. The refusal concerns this path, and the message has to name it.
    EXPECT_FALSE(frame->WordLists().SaveWordListText(path));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(path));
    EXPECT_EQ(testutil::ReadFile(path), junk);
    // Another file is written as ever.
    EXPECT_TRUE(frame->WordLists().SaveWordListText(dir.file(QStringLiteral("Other.txt"))));
}

TEST_F(FrameTest, StopListFilesRoundTripAndRefusalsAreReported)
{
    ShowFrame();
    OpenThroughMenu(MakeProject(QStringLiteral("Words.kv4")));
    // The text is split at the spaces, put in lower case and sorted by character code, which
    // places äpfel after und: the expected order is oder, und, äpfel.
    document.SetWordList(QStringLiteral("und oder Äpfel"), false);
    const QString path = dir.file(QStringLiteral("StopList.txt"));
    ASSERT_TRUE(frame->WordLists().SaveWordListText(path));
    const QByteArray bytes = testutil::ReadFile(path);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Skips the two bytes of the mark and halves the rest, since fromUtf16 wants a count of 16-bit
    // units.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
              QStringLiteral("oder\r\nund\r\näpfel"));

    document.SetWordList(QString(), false);
    ASSERT_TRUE(frame->WordLists().LoadWordList(path));
    EXPECT_EQ(document.GetWordList(), (QStringList{QStringLiteral("oder"), QStringLiteral("und"), QStringLiteral("äpfel")}));
    // Text without a byte-order mark is Windows-1252.
    ASSERT_TRUE(testutil::WriteFile(path, "Stra\xDF" "e Caf\xE9"));
    ASSERT_TRUE(frame->WordLists().LoadWordList(path));
    EXPECT_EQ(document.GetWordList(), (QStringList{QStringLiteral("café"), QStringLiteral("straße")}));
    // Text without a mark that is valid UTF-8 (as written on Linux) is UTF-8.
    ASSERT_TRUE(testutil::WriteFile(path, QStringLiteral("Äpfel grün").toUtf8()));
    ASSERT_TRUE(frame->WordLists().LoadWordList(path));
    EXPECT_EQ(document.GetWordList(), (QStringList{QStringLiteral("grün"), QStringLiteral("äpfel")}));

    // A folder that does not exist: the list stays, and the user hears why.
    EXPECT_FALSE(frame->WordLists().LoadWordList(dir.file(QStringLiteral("none/StopList.txt"))));
    // Still grün and äpfel from the last good load: a failed load must not empty the list first.
    EXPECT_EQ(document.GetWordList().size(), 2);
    EXPECT_FALSE(frame->WordLists().SaveWordListText(dir.file(QStringLiteral("none/StopList.txt"))));
    // The messages are not cleared in this test, so the failed load and the failed save together
    // account for exactly one.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("none/StopList.txt")));
}
