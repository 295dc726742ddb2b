// A new project file made at a name beside which a killed SQLite program
// left its log and index, or a rollback journal, once its own file was
// deleted: New project… and Save a copy… said they succeeded, and the new
// file then read the other database's pages as its own, or was damaged.
// Now a name the user chose is refused with a message that names what lies
// there, a name the program picks passes such a name by, and what lies
// there stays byte for byte.

#include "app/appids.h"
#include "app/projectcontroller.h"
#include "app/startdlg.h"
#include "common/leftcompanions.h"
#include "common/sqliteshell.h"
#include "framefixture.h"
#include "store/storeids.h"
#include "ui/checkmessagedlg.h"
#include "ui/dlgbase.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>

using namespace frametest;
using testutil::LeftBy;

namespace {

const struct LeftCase {
    const char* name;
    LeftBy by;
    const char* companions;  // as the message names them, beside "Gone.kv4"
} kLeftCases[] = {
    {"a log and its index", LeftBy::Log, "Gone.kv4-wal, Gone.kv4-shm"},
    {"a rollback journal", LeftBy::Journal, "Gone.kv4-journal"},
};

/// Every file of a folder and its bytes' digest.
QMap<QString, QString> FilesOf(const QString& folder)
{
    QMap<QString, QString> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, testutil::Digest(dir.filePath(name)));
    return files;
}

class LeftLogsTest : public FrameTest {
protected:
    /// A folder of its own that holds only what a killed program left
    /// beside `name` after its project there was deleted.
    QString FolderWithWhatWasLeft(const QString& name, LeftBy by)
    {
        const QString folder = dir.file(QStringLiteral("left%1").arg(++m_folders));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString gone = QDir(folder).filePath(name);
        {
            CKorDoc maker;
            EXPECT_NE(maker.CreateProjectFile(gone, QStringLiteral("MAIN")), nullptr);
        }
        testutil::LeaveWhatAKilledWriterLeaves(gone, by);
        return folder;
    }
    /// The open project, with a row of its own.
    QString OpenOwnProject()
    {
        const QString open = MakeProject(QStringLiteral("Open.kv4"));
        OpenThroughMenu(open);
        EXPECT_GT(document.NewDocumentGroupNamed(QStringLiteral("Own")), 0);
        return open;
    }

private:
    int m_folders = 0;
};

}  // namespace

TEST_F(LeftLogsTest, NewProjectAndSaveACopyAreRefusedANameWithAnotherFilesLog)
{
    ShowFrame();
    const QString open = OpenOwnProject();
    for (const LeftCase& c : kLeftCases) {
        for (const int command : {CommandId::NewProject, CommandId::BackupProject}) {
            SCOPED_TRACE(testing::Message() << c.name << ", command " << command);
            const QString folder = FolderWithWhatWasLeft(QStringLiteral("Gone.kv4"), c.by);
            const QMap<QString, QString> left = FilesOf(folder);
            messages.texts.clear();
            messages.files.append({QDir(folder).filePath(QStringLiteral("Gone.kv4"))});
            ClickMenuCommand(*frame, kFileMenu, command);
            EXPECT_EQ(messages.texts, QStringList{LoadString(StoreText::CompanionsLeft)
                                                      .arg(QStringLiteral("Gone.kv4"), QLatin1String(c.companions))});
            EXPECT_TRUE(messages.questions.isEmpty());
            EXPECT_EQ(OpenPath(), open);
            EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
            EXPECT_EQ(FilesOf(folder), left);
        }
    }
}

// The start dialog's New project at such a name is refused as the menu's
// is; the dialog then comes back, so that another name can be chosen,
// where the program used to close.
TEST_F(LeftLogsTest, TheStartDialogComesBackForAnotherNameAfterARefusedNewProject)
{
    ShowFrame();
    const QString folder = FolderWithWhatWasLeft(QStringLiteral("Gone.kv4"), LeftBy::Journal);
    const QMap<QString, QString> left = FilesOf(folder);
    const QString fresh = QDir(folder).filePath(QStringLiteral("Fresh.kv4"));
    messages.files.append({QDir(folder).filePath(QStringLiteral("Gone.kv4"))});
    messages.files.append({fresh});
    int shown = 0;
    const auto chooseNewProject = [&shown](QWidget* modal) {
        ++shown;
        auto* user = static_cast<QComboBox*>(FindControl(modal, CStartDlg::kUserId));
        if (user->currentText().isEmpty())
            QTest::keyClicks(user->lineEdit(), QStringLiteral("Eva"));
        auto* button = static_cast<QAbstractButton*>(FindControl(modal, CStartDlg::kNewProjectId));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QTest::mouseClick(FindControl(modal, CStartDlg::kOkId), Qt::LeftButton);
    };
    WhenModalShows([&chooseNewProject](QWidget* modal) {
        chooseNewProject(modal);
        WhenModalShows(chooseNewProject);
    });
    QSignalSpy finished(frame.get(), &CMainFrame::StartupFinished);
    frame->Project().StartDeferred(QString(), 0);
    ASSERT_TRUE(finished.wait(testutil::kEventWaitMs));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(OpenPath(), fresh);
    EXPECT_EQ(messages.texts, QStringList{LoadString(StoreText::CompanionsLeft)
                                              .arg(QStringLiteral("Gone.kv4"), QStringLiteral("Gone.kv4-journal"))});
    QMap<QString, QString> after = FilesOf(folder);
    for (const QString& name : after.keys()) {
        if (name.startsWith(QLatin1String("Fresh.kv4")))
            after.remove(name);
    }
    EXPECT_EQ(after, left);
}

// The XML import names its new project after the file it reads: it takes
// the next free name, as it does beside a file of the name.
TEST_F(LeftLogsTest, TheXmlImportsNewProjectPassesByANameWithAnotherFilesLog)
{
    ShowFrame();
    const QString open = OpenOwnProject();
    for (const LeftCase& c : kLeftCases) {
        SCOPED_TRACE(c.name);
        const QString folder = FolderWithWhatWasLeft(QStringLiteral("Study.kv4"), c.by);
        const QMap<QString, QString> left = FilesOf(folder);
        ASSERT_TRUE(testutil::WriteFile(QDir(folder).filePath(QStringLiteral("hello.rtf")),
                                        "{\\rtf1\\ansi Hello\\par World\\par}"));
        const QString xml = QDir(folder).filePath(QStringLiteral("Study.xml"));
        ASSERT_TRUE(QFile::copy(testutil::DataPath(QStringLiteral("app/study.xml")), xml));
        OpenThroughMenu(xml);
        const QString made = QDir(folder).filePath(QStringLiteral("Study(1).kv4"));
        ASSERT_EQ(OpenPath(), made) << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 1);
        OpenThroughMenu(open);
        ASSERT_EQ(OpenPath(), open);
        EXPECT_EQ(testutil::AskTheSqliteShell(
                      {made, QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM sqlite_master WHERE "
                                            "name='LeftBehind';")}),
                  "0 ok\n0\n");
        QMap<QString, QString> after = FilesOf(folder);
        for (const QString& name : {QStringLiteral("Study(1).kv4"), QStringLiteral("Study.xml"),
                                    QStringLiteral("hello.rtf")})
            after.remove(name);
        EXPECT_EQ(after, left);
    }
}

// The timed backup names its copy after the second it is made: the
// program chose that name, so it passes by one that another file's
// leftovers take, as its other names do, and leaves them as they were.
TEST_F(LeftLogsTest, TheTimedBackupPassesByANameWithAnotherFilesLog)
{
    ShowFrame();
    OpenOwnProject();
    g_qdaOptions.SetBool(QdaOption::AutomaticBackup, true);
    g_qdaOptions.SetInt(QdaOption::BackupDays, 14);
    document.SetClock([] { return QDateTime(QDate(2024, 5, 20), QTime(9, 30, 5)); });
    ASSERT_TRUE(document.WriteSettingString(QStringLiteral("AutoBackup"), QStringLiteral("20240501")));
    for (const LeftCase& c : kLeftCases) {
        SCOPED_TRACE(c.name);
        const QString backup = QStringLiteral("Open_20240520-093005.kv4");
        const QString folder = FolderWithWhatWasLeft(backup, c.by);
        g_qdaOptions.SetString(QdaOption::BackupFolder, folder);
        const QMap<QString, QString> left = FilesOf(folder);
        messages.texts.clear();
        WhenModalShows([](QWidget* modal) {
            QTest::mouseClick(FindControl(modal, CheckMessageDlg::kOkId), Qt::LeftButton);
        });
        ASSERT_TRUE(document.WriteSettingString(QStringLiteral("AutoBackup"), QStringLiteral("20240501")));
        frame->Project().BackupProject();
        EXPECT_EQ(messages.texts, QStringList{LoadString(AppText::BackupDone).arg(folder)});
        QMap<QString, QString> after = FilesOf(folder);
        const QString made = QStringLiteral("Open_20240520-093005(1).kv4");
        EXPECT_TRUE(after.remove(made)) << after.keys().join(u' ').toStdString();
        EXPECT_EQ(after, left);
        EXPECT_EQ(testutil::AskTheSqliteShell({QDir(folder).filePath(made),
                                               QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM sqlite_master "
                                                              "WHERE name='LeftBehind';")}),
                  "0 ok\n0\n");
        EXPECT_EQ(document.GetDaysSinceBackup(), 0);
    }
}
