// The About box, opened from the Help menu, in the current language; a
// click anywhere closes it.

#include "common/eventwait.h"
#include "app/aboutdlg.h"
#include "app/appids.h"
#include "app/mainapp.h"
#include "app/mainframe.h"
#include "common/testutil.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(AboutDlg, OpensFromTheHelpMenuInGerman)
{
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 0));
    g_program.BuildString = QStringLiteral("10.0");
    CMainApp app;
    CMainFrame frame(&app);
    frame.show();
    QMenu* help = frame.menuBar()->actions().last()->menu();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), QStringLiteral("&Hilfe"));

    QString name, description;
    bool closed = false;
    // Queued before the click below, because a modal dialog can hold that click's call until it
    // closes. The callback then reads both texts and closes the dialog from inside.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda, so closed stays false and the wait below runs to
        // its limit.
        ASSERT_NE(about, nullptr);
        name = ControlText(FindControl(about, CAboutDlg::kProgramNameId));
        description = ControlText(FindControl(about, CAboutDlg::kDescriptionId));
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(3, 3));
        // Read straight after the click, so the dialog has to hide during the click itself.
        closed = !about->isVisible();
    });
    help->popup(frame.geometry().center());
    QAction* aboutAction = frame.Commands().Action(CommandId::AppAbout);
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(aboutAction).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, testutil::kEventWaitMs));
    // The name ends with the BuildString set at the start of the test.
    EXPECT_EQ(name, QStringLiteral("KORVAN10 10.0"));
    EXPECT_EQ(description, QStringLiteral("Werkbank für qualitative und Mixed-Methods-Analysen"));
    g_pStringStore->Close();
    // The program data is process-wide; resetting it keeps 10.0 out of later tests.
    g_program = {};
}
