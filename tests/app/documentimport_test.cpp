// The frame's document file import: the command in the menus of the
// documents root and of a group, and files dropped from the desktop on the
// document tree.

#include "common/eventwait.h"
#include "common/fakeoffice.h"
#include "common/recordingwaithost.h"
#include "common/wordfiles.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "document/documentfileimport.h"
#include "document/documentids.h"
#include "document/projectqueries.h"
#include "framefixture.h"
#include "panes/treepanewindow.h"
#include "ui/waitwnd.h"
#include "store/storeids.h"

#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <functional>

using namespace frametest;

namespace {

class DocumentImportWiring : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Import.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("desk/Folder"))));
        ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("desk/one.txt")), "one"));
        ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("desk/Folder/two.txt")), "two"));
    }
    CTreePaneBase* Tree() const { return frame->DocumentTree(); }
    /// The import command of a context menu; null when it has none.
    static QAction* ImportAction(const QMenu* menu)
    {
        for (QAction* action : menu->actions())
            if (action->data().toInt() == TreeCommand::ImportDocuments)
                return action;
        return nullptr;
    }
    /// Names of the documents of a group, in key order.
    QStringList DocumentsOf(qint32 groupId)
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Documents, keys);
        QStringList names;
        for (const qint32 key : keys)
            if (document.GetQueries().IntValue(ObjectKind::Documents, key, DocumentField::GroupID) == groupId)
                names.append(db().FormatRowDisplay(ObjectKind::Documents, key, false));
        return names;
    }
    qint32 GroupNamed(const QString& name)
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::DocumentGroups, keys);
        for (const qint32 key : keys)
            if (db().FormatRowDisplay(ObjectKind::DocumentGroups, key, false) == name)
                return key;
        return 0;
    }

    /// When the user stops an import of two Word files.
    enum class StopWhen {
        FirstCounted,      // the window counts the first file made
        ConverterEnded,    // both made, the converter gone, the window still up
    };
    /// Imports two Word files into `target` through its menu, played as
    /// the user: the converter's first file is let go once the window
    /// counts none, and `stop` runs with the window at `when`; the second
    /// is let go only for a stop once the converter ended, so that a stop
    /// that is never taken leaves the work waiting. The import must end
    /// stopped: the converter ended, nothing imported, one message.
    void ImportStopped(testutil::FakeOffice& office, qint32 target, StopWhen when,
                       const std::function<void(CWaitWnd&)>& stop)
    {
        const QString counting = LoadString(ImportText::ConvertingWordFiles);
        const QString first = dir.file(QStringLiteral("desk/First.docx"));
        const QString second = dir.file(QStringLiteral("desk/Second.docx"));
        ASSERT_TRUE(testutil::WriteDocx(first, "First") && testutil::WriteDocx(second, "Second"));
        QMenu* menu = RightClick(ObjectKind::DocumentGroups, target, PaneControlId::DocumentTree);
        ASSERT_NE(menu, nullptr);
        QAction* chosen = ImportAction(menu);
        ASSERT_NE(chosen, nullptr);
        messages.files.append({first, second});
        messages.texts.clear();

        bool released = false;
        bool countedOne = false;
        bool stopped = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (stopped)
                return;
            CWaitWnd* window = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* wait = qobject_cast<CWaitWnd*>(widget); wait && wait->isVisible())
                    window = wait;
            if (countedOne) {
                if (window && testutil::FakeOffice::HasEnded(office.LauncherId())) {
                    stopped = true;
                    stop(*window);
                }
                return;
            }
            if (!window || !office.Started())
                return;
            // The line may carry the seconds so far besides the count.
            const QString shown = testutil::Untimed(window->Text());
            if (!released && shown == counting.arg(0).arg(2)) {
                released = true;
                office.ReleaseFile(1);
            } else if (released && shown == counting.arg(1).arg(2)) {
                countedOne = true;
                if (when == StopWhen::ConverterEnded) {
                    office.ReleaseFile(2);
                } else {
                    stopped = true;
                    stop(*window);
                }
            }
        });
        user.start(0);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        QCoreApplication::processEvents();
        user.stop();

        EXPECT_TRUE(countedOne) << "the count followed the first file";
        EXPECT_TRUE(stopped) << "the window offered its Cancel when the user wanted it";
        EXPECT_TRUE(testutil::FakeOffice::Ended(office.LauncherId()));
        EXPECT_TRUE(testutil::FakeOffice::Ended(office.ChildId()));
        EXPECT_EQ(messages.texts, QStringList{LoadString(ImportText::ConversionCancelled)});
        EXPECT_EQ(DocumentsOf(target), QStringList());
        EXPECT_EQ(GetWaitWindow(), nullptr);
    }

    qint32 group = 0;
};

/// Set for the child that the display test starts on its X server.
constexpr const char* kClickingChild = "KORVAN_CLICKING_CHILD";

}  // namespace

TEST_F(DocumentImportWiring, TheCommandOfAGroupAsksForFilesAndImportsThemThere)
{
    QMenu* menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    QAction* chosen = ImportAction(menu);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), LoadString(TreeCommand::ImportDocuments));
    messages.files.append({dir.file(QStringLiteral("desk/one.txt"))});
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.prompts.size(), 2);  // the project's, then the import's
    EXPECT_EQ(messages.prompts.last().kind, FilePromptKind::OpenFiles);
    EXPECT_TRUE(messages.prompts.last().filter.contains(QStringLiteral("*.docx"))) << messages.prompts.last().filter.toStdString();
    EXPECT_EQ(DocumentsOf(group), QStringList{QStringLiteral("one")});

    // The documents root offers it too; a cancelled prompt imports nothing.
    menu = RightClick(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    chosen = ImportAction(menu);
    ASSERT_NE(chosen, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.prompts.size(), 3);
    EXPECT_EQ(DocumentsOf(0), QStringList{});
}

// Files of a kind the import does not take, and a file that is not what its
// name says, are named in one message; the others are imported all the
// same, and the files left out stay untouched.
TEST_F(DocumentImportWiring, ChosenFilesOfKindsNotTakenAreNamedInOneMessage)
{
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("desk/report.odt")), "PK odt"));
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("desk/table.XLSX")), "PK xlsx"));
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("desk/renamed.docx")), "a text file renamed"));
    const struct {
        const char* name;
        QStringList chosen;
        QStringList imported;
        QStringList named;
    } cases[] = {
        {"mixed",
         {QStringLiteral("one.txt"), QStringLiteral("report.odt"), QStringLiteral("renamed.docx"),
          QStringLiteral("table.XLSX")},
         {QStringLiteral("one")},
         {QStringLiteral("report.odt"), QStringLiteral("renamed.docx"), QStringLiteral("table.XLSX")}},
        {"none taken", {QStringLiteral("report.odt")}, {}, {QStringLiteral("report.odt")}},
        {"all taken", {QStringLiteral("one.txt")}, {QStringLiteral("one")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 target = document.NewDocumentGroupNamed(QString::fromLatin1(c.name));
        ASSERT_NE(target, 0);
        QMenu* menu = RightClick(ObjectKind::DocumentGroups, target, PaneControlId::DocumentTree);
        ASSERT_NE(menu, nullptr);
        QAction* chosen = ImportAction(menu);
        ASSERT_NE(chosen, nullptr);
        QStringList files;
        for (const QString& name : c.chosen)
            files.append(dir.file(QStringLiteral("desk/") + name));
        messages.files.append(files);
        messages.texts.clear();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        QCoreApplication::processEvents();

        EXPECT_EQ(DocumentsOf(target), c.imported);
        if (c.named.isEmpty()) {
            EXPECT_EQ(messages.texts, QStringList());
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        const QString text = messages.texts.first();
        EXPECT_TRUE(text.startsWith(LoadString(ImportText::KindNotTaken))) << text.toStdString();
        for (const QString& name : c.chosen)
            EXPECT_EQ(text.contains(name), c.named.contains(name)) << name.toStdString();
    }
    EXPECT_EQ(testutil::ReadFile(dir.file(QStringLiteral("desk/report.odt"))), QByteArray("PK odt"));
    EXPECT_EQ(testutil::ReadFile(dir.file(QStringLiteral("desk/renamed.docx"))), QByteArray("a text file renamed"));
}

// The wait window of a Word conversion counts each file as it is made and
// offers a Cancel: a click on it, or Escape, stops the converter with what
// it started at once and imports nothing of the batch, with one message.
// So does a click taken as the converter ends, after its last count: the
// window still offered the Cancel.
TEST_F(DocumentImportWiring, TheWordConversionCountsEachFileAndCancelStopsItWhole)
{
    const struct {
        const char* name;
        StopWhen when;
        bool escape;
    } cases[] = {
        {"the Cancel button", StopWhen::FirstCounted, false},
        {"Escape", StopWhen::FirstCounted, true},
        {"the Cancel button as the converter ends", StopWhen::ConverterEnded, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::FakeOffice office;
        const qint32 target = document.NewDocumentGroupNamed(QString::fromLatin1(c.name));
        bool cancelShown = false;
        ImportStopped(office, target, c.when, [&](CWaitWnd& window) {
            cancelShown = window.CancelButton() && window.CancelButton()->isVisible();
            if (c.escape)
                QTest::keyClick(frame.get(), Qt::Key_Escape);
            else if (cancelShown)
                QTest::mouseClick(window.CancelButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(cancelShown);
    }
}

// As the user meets it on an X display: the clicks come from the X server
// while the conversion runs, and reach the program only through the pumps
// of the work, which set input aside unless a Cancel is offered. Several
// imports, each stopped by one click, since where a click lands between
// the pumps varies; a click not taken leaves its conversion waiting.
TEST(CancelOnTheDisplay, AClickOnTheWaitWindowsCancelStopsAnImportOfWordFiles)
{
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x1024x24")});
    ASSERT_TRUE(server.waitForStarted()) << "Xvfb, of the install script, is needed";
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(testutil::kEventWaitMs))
        display += server.readAllStandardOutput();
    ASSERT_FALSE(display.trimmed().isEmpty()) << server.readAllStandardError().toStdString();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(display.trimmed()));
    environment.insert(QLatin1String(kClickingChild), QStringLiteral("1"));
    // The X keyboard library copies names with strndup from buffers without
    // a closing zero: allowed, but refused by the strict string checks.
    if (QString options = environment.value(QStringLiteral("ASAN_OPTIONS")); !options.isEmpty())
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           options.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DocumentImportWiring.DISABLED_ClicksOnTheDisplayStopEachImport")});
    // A bound for a hang only: a lost click leaves the conversion waiting.
    const bool ended = child.waitForFinished(3 * testutil::kEventWaitMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const std::string output = child.readAll().toStdString();
    EXPECT_TRUE(ended) << "a click on Cancel was not taken\n" << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    server.terminate();
    server.waitForFinished();
}

// Run by the test above on its X server.
TEST_F(DocumentImportWiring, DISABLED_ClicksOnTheDisplayStopEachImport)
{
    if (qEnvironmentVariableIsEmpty(kClickingChild))
        GTEST_SKIP() << "runs on the X server of CancelOnTheDisplay";
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        testutil::FakeOffice office;
        const qint32 target = document.NewDocumentGroupNamed(QStringLiteral("Round %1").arg(round));
        ImportStopped(office, target, StopWhen::FirstCounted, [&](CWaitWnd& window) {
            ASSERT_TRUE(window.CancelButton() && window.CancelButton()->isVisible());
            const QPoint at = window.CancelButton()->mapToGlobal(window.CancelButton()->rect().center());
            // The pointer moved and clicked as a user does, through the server.
            EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                        {QStringLiteral("mousemove"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
                      0)
                << "xdotool, of the install script, is needed";
        });
    }
}

TEST_F(DocumentImportWiring, FilesDroppedOnAGroupGoIntoIt)
{
    QTreeView* view = Tree()->TreeView();
    const TreeNode* node = Tree()->FindNode(ObjectKind::DocumentGroups, group);
    ASSERT_NE(node, nullptr);
    const QPoint at = Tree()->NodeRect(node).center();

    // As the desktop sends it: a list of file addresses.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.file(QStringLiteral("desk/one.txt"))),
                  QUrl::fromLocalFile(dir.file(QStringLiteral("desk/Folder")))});
    ASSERT_TRUE(data.hasFormat(QStringLiteral("text/uri-list")));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    // The import runs once the drop has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !DocumentsOf(group).isEmpty(); }, testutil::kEventWaitMs));
    EXPECT_EQ(DocumentsOf(group), QStringList{QStringLiteral("one")});
    const qint32 folder = GroupNamed(QStringLiteral("Folder"));
    ASSERT_NE(folder, 0);
    EXPECT_EQ(DocumentsOf(folder), QStringList{QStringLiteral("two")});

    // Addresses that are no local files are refused.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.pdf"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}
