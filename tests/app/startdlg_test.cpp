// The start dialog: its picture, the user list, the project choice and
// what it hands back on OK, on a double click and on Cancel.

#include "common/eventwait.h"
#include "app/framesettings.h"
#include "app/startdlg.h"
#include "common/screenshots.h"
#include "common/testutil.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each test runs with its own string table and program data, and the helpers fill the dialog, show
// it and reach its controls by their ids.
class StartDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The string table has to be open before a dialog is created, as its texts come from
        // there.
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        // The profile lies in the temporary directory, so no test reads or changes the settings of
        // a real user.
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        g_program.AppTitle = QStringLiteral("KORVAN10  10.0  R2");
    }
    void TearDown() override
    {
        // Both objects are global and would otherwise carry their state into the next test.
        g_pStringStore->Close();
        g_program = {};
    }
    // The dialog with two known users and two recent projects, shown.
    void Show(CStartDlg& dialog, const QString& user = QStringLiteral("Maria"))
    {
        // User, user list and projects are filled in before show(), because the dialog takes the
        // contents of its controls from these members.
        dialog.m_strUserName = user;
        dialog.m_users = {QStringLiteral("maria"), QStringLiteral("Jonas")};
        dialog.m_recentProjects = {QStringLiteral("/data/Study.kv4"), QStringLiteral("/data/Pilot.kv4")};
        dialog.show();
        // The clicks and keys of the tests need a window that is really on screen. A failure
        // leaves only this helper, not the test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    }
    // The cast is unchecked, so the id has to belong to a combo box; the same holds for the
    // project list below.
    static QComboBox* Users(CStartDlg& d) { return static_cast<QComboBox*>(FindControl(&d, CStartDlg::kUserId)); }
    static QListWidget* Projects(CStartDlg& d)
    {
        return static_cast<QListWidget*>(FindControl(&d, CStartDlg::kProjectListId));
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    static void ClickRow(QListWidget* list, int row, bool twice = false)
    {
        // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to
        // the list. Row 0 is the entry for another project, and the recent projects start at row
        // 1.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    testutil::TempDir dir;
};

}  // namespace

TEST_F(StartDlgTest, LooksAsRecorded)
{
    CStartDlg dialog;
    Show(dialog);
    // The window title is the program title without its last part, "R2".
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("KORVAN10  10.0"));
    EXPECT_EQ(dialog.size(), QSize(430, 430));
    EXPECT_EQ(Projects(dialog)->item(0)->text(), QStringLiteral("Open another project..."));
    EXPECT_TRUE(Projects(dialog)->hasFocus());
    // The picture is compared as a whole, so a deliberate change to the look needs a new reference
    // image.
    EXPECT_TRUE(testutil::MatchesReferenceImage(dialog.grab().toImage(),
                                                testutil::DataPath(QStringLiteral("app/startdlg.png"))));
}

TEST_F(StartDlgTest, AUserDifferingOnlyInCaseIsNotAddedTwice)
{
    CStartDlg dialog;
    // "MARIA" matches the known "maria", so the list keeps two entries and the first is selected.
    Show(dialog, QStringLiteral("MARIA"));
    EXPECT_EQ(Items(Users(dialog)), (QStringList{QStringLiteral("maria"), QStringLiteral("Jonas")}));
    EXPECT_EQ(Users(dialog)->currentIndex(), 0);
    dialog.reject();

    CStartDlg other;
    // A name that is really new goes to the end of the list and is selected.
    Show(other, QStringLiteral("Eva"));
    EXPECT_EQ(Items(Users(other)), (QStringList{QStringLiteral("maria"), QStringLiteral("Jonas"), QStringLiteral("Eva")}));
    EXPECT_EQ(Users(other)->currentText(), QStringLiteral("Eva"));
}

TEST_F(StartDlgTest, RemovingTheLastUserPutsTheAccountNameIn)
{
    CStartDlg dialog;
    // Jonas is the current user, so the first click removes him and "maria" moves up. The second
    // click empties the list, and the account name, cut to 20 characters, takes the free place.
    Show(dialog, QStringLiteral("Jonas"));
    auto* remove = static_cast<QToolButton*>(FindControl(&dialog, CStartDlg::kRemoveUserId));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(Items(Users(dialog)), QStringList{QStringLiteral("maria")});
    EXPECT_EQ(Users(dialog)->currentText(), QStringLiteral("maria"));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(Items(Users(dialog)), QStringList{SystemUserName().left(20)});

    QTest::mouseClick(FindControl(&dialog, CStartDlg::kOkId), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // On OK the changed list is written back to m_users, including the name that was put in.
    EXPECT_EQ(dialog.m_users, QStringList{SystemUserName().left(20)});
}

TEST_F(StartDlgTest, TheChosenEntryDecidesThePath)
{
    {
        // The first entry asks for another project: no path.
        CStartDlg dialog;
        Show(dialog);
        ClickRow(Projects(dialog), 0);
        QTest::mouseClick(FindControl(&dialog, CStartDlg::kOkId), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.m_strProjectPath.isEmpty());
        EXPECT_EQ(dialog.m_nChoice, CStartDlg::OpenProject);
        // "Maria" was known as "maria": the known spelling is taken.
        EXPECT_EQ(dialog.m_strUserName, QStringLiteral("maria"));
        EXPECT_EQ(dialog.m_users, (QStringList{QStringLiteral("maria"), QStringLiteral("Jonas")}));
    }
    {
        // A double click takes the recent project and keeps the user list.
        CStartDlg dialog;
        Show(dialog, QStringLiteral("Eva"));
        // Row 2 is the second recent project, because row 0 is the entry for another project.
        ClickRow(Projects(dialog), 2, true);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strProjectPath, QStringLiteral("/data/Pilot.kv4"));
        // Eva was only the current user and not in m_users, and the double click does not add her.
        EXPECT_EQ(dialog.m_users, (QStringList{QStringLiteral("maria"), QStringLiteral("Jonas")}));
    }
    {
        // A new project: the list goes grey.
        CStartDlg dialog;
        Show(dialog);
        auto* fresh = static_cast<QAbstractButton*>(FindControl(&dialog, CStartDlg::kNewProjectId));
        EXPECT_TRUE(fresh->isEnabled());
        // The click goes 8 pixels in from the left edge, since the middle of a wide button may lie
        // outside the part that reacts, as with Qt's radio buttons.
        QTest::mouseClick(fresh, Qt::LeftButton, {}, QPoint(8, fresh->height() / 2));
        EXPECT_FALSE(Projects(dialog)->isEnabled());
        auto* open = static_cast<QAbstractButton*>(FindControl(&dialog, CStartDlg::kOpenProjectId));
        // Going back to the other choice has to enable the list again, so the grey state is not
        // final.
        QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(8, open->height() / 2));
        EXPECT_TRUE(Projects(dialog)->isEnabled());
        QTest::mouseClick(fresh, Qt::LeftButton, {}, QPoint(8, fresh->height() / 2));
        // Return in the dialog accepts it just as the OK button does, with the new project as the
        // choice.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_nChoice, CStartDlg::NewProject);
    }
    {
        CStartDlg dialog;
        Show(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}
