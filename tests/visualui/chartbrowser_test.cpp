// The chart window on its own: the settings it reads and writes per view,
// the crosstab's value modes and the typology's cells, the requests it
// sends, and the option dialogs.

#include "common/eventwait.h"
#include "visual/chartbrowserdlg.h"
#include "visual/chartoptiondlgs.h"

#include "common/screenshots.h"
#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "document/listnotifyinfo.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "ui/codesellist.h"
#include "ui/commandtoolbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// Stands in for the window's owner. It answers name requests with made-up names and keeps the
// other calls in the order they arrive, so a test can compare them with a literal list.
class RecordingOwner : public IChartBrowserOwner {
public:
    void ChartRequest(NotifyHead& record) override
    {
        // The cast below is valid only for the record that comes with ItemInfo, so other requests
        // leave first and stay unanswered.
        if (record.code != RequestCode::ItemInfo)
            return;
        auto& info = static_cast<ListNotifyInfo&>(record);
        // Topic 8 yields "Code" and other topics "Doc", so topic 8 with id 1 becomes "Code 1".
        info.name = QStringLiteral("%1 %2").arg(info.topic == 8 ? QStringLiteral("Code") : QStringLiteral("Doc"))
                        .arg(info.itemId);
        info.handled = true;
    }
    void ChartRefresh(qint32 variant, qint32 action) override { refreshes.append({variant, action}); }
    void ChartExportTable(CChartBrowserDlg&) override { ++exports; }
    void ChartDoubleClick(CChartBrowserDlg&, MatrixDoubleClick kind, qint32 first, qint32 second) override
    {
        // The kind is stored as a number so that one click compares as a plain list of three:
        // kind, first, second.
        clicks.append({int(kind), first, second});
    }
    // Pairs of variant and action. In these tests action 0 comes from the near switch and its
    // options, action 1 from a recompute.
    QList<QPair<qint32, qint32>> refreshes;
    QList<QList<qint32>> clicks;
    int exports = 0;
};

// Gives each test its own folder and profile. The string store and g_program are global, so SetUp
// fills them and TearDown puts them back.
class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no window is built without its
        // strings.
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
    }
    void TearDown() override
    {
        // Windows still waiting for deletion must go while the string store is open and g_program
        // is filled, so this comes before both are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_pStringStore->Close();
        g_program = {};
    }
    /// A window of the variant over two code rows and three columns.
    CChartBrowserDlg* Make(int variant)
    {
        // The window has no parent and holds a pointer to the fixture's owner, so it has to be
        // gone before the fixture is.
        auto* window = new CChartBrowserDlg(nullptr, &owner, variant);
        window->m_columnIds = {11, 12, 13};
        for (qint32 id : {1, 2}) {
            MatrixRow row;
            row.id = id;
            window->m_rows.append(row);
        }
        // Two rows by three columns make six values in each table. C has a 1 exactly where B is
        // not 0.
        window->m_tableB = {1, 0, 2, 0, 3, 1};
        window->m_tableC = {1, 0, 1, 0, 1, 1};
        return window;
    }
    // Stores a setting as if an earlier window had left it. Each variant has its own section,
    // variant 2 for instance "ChartBrowser2", so views do not see each other's keys.
    void Write(int variant, const char* key, int value)
    {
        PrivateProfile(g_program.ProfilePath)
            .WriteInt(QStringLiteral("ChartBrowser%1").arg(variant), QString::fromLatin1(key), value);
    }
    int Read(int variant, const char* key)
    {
        // A missing key reads as -1, a value no test expects, so a setting that was not written
        // cannot pass for a stored 0.
        return PrivateProfile(g_program.ProfilePath)
            .GetInt(QStringLiteral("ChartBrowser%1").arg(variant), QString::fromLatin1(key), -1);
    }

    testutil::TempDir dir;
    RecordingOwner owner;
};

// Closes the window and delivers its pending deletion at once, because a test body does not return
// to an event loop that would do it. The pointer must not be used afterwards; settings are read
// back after this call.
void Close(CChartBrowserDlg* window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Each case fills a fresh profile, opens a window, checks the counter, closes the window and reads
// the profile again.
TEST_F(ChartWindowTest, SettingsAreReadAndWrittenPerView)
{
    const struct {
        const char* name;
        int variant;
        std::map<std::string, int> stored;
        // With 0 the profile decides about the counter, 1 shows it and 2 hides it even where the
        // profile has it on.
        int preset;
        bool counterShown;
        // Only the keys listed here are checked after closing; others may be written without
        // failing the case.
        std::map<std::string, int> written;
    } cases[] = {
        {"defaults", 0, {}, 0, false, {{"FirstColWidth", 200}, {"Mode", 1}, {"CalcMode", 0}, {"DocCounter", 0}}},
        {"stored counter", 0, {{"DocCounter", 1}, {"Numbers", 1}}, 0, true, {{"DocCounter", 1}, {"Numbers", 1}}},
        {"preset on", 1, {}, 1, true, {{"DocCounter", 1}}},
        {"preset 2 turns it off", 0, {{"DocCounter", 1}}, 2, false, {{"DocCounter", 0}}},
        {"sequence ignores the counter", 2, {{"DocCounter", 1}}, 0, false, {{"DocCounter", 0}}},
        {"comparison ignores the counter", 3, {{"DocCounter", 1}}, 0, false, {{"DocCounter", 0}}},
        {"crosstab ignores the counter", 4, {{"DocCounter", 1}, {"CRTDocCount", 1}}, 0, false, {{"DocCounter", 0}, {"CRTDocCount", 1}}},
        {"typology ignores the counter", 5, {{"DocCounter", 1}}, 0, false, {{"DocCounter", 0}}},
        {"narrow sequence columns rise to 20", 2, {{"ColWidth", 5}}, 0, false, {{"ColWidth", 20}}},
        {"wide sequence columns stay", 2, {{"ColWidth", 33}}, 0, false, {{"ColWidth", 33}}},
        {"calculation mode kept", 0, {{"CalcMode", 2}, {"Mode", 0}}, 0, false, {{"CalcMode", 2}, {"Mode", 0}}},
    };
    for (const auto& c : cases) {
        // The cases share one profile path, and several use the same variant. Without the removal,
        // a DocCounter of 1 from one case would be read by the next.
        QFile::remove(g_program.ProfilePath);
        for (const auto& [key, value] : c.stored)
            Write(c.variant, key.c_str(), value);
        CChartBrowserDlg* window = Make(c.variant);
        // Crosstab and typology take their columns from labels, not ids. For the crosstab, two
        // rows by two labels plus the totals need (2 + 1) x (2 + 1) = 9 values in B instead of the
        // six from Make; the typology shows 2 x 2 texts.
        if (c.variant == 4 || c.variant == 5) {
            window->m_cellsPerRow = 2;
            window->m_columnLabels = {"a", "b"};
            window->m_rowLabels = {"r1", "r2"};
            window->m_cellTexts = {"1", "2", "3", "4"};
            window->m_tableB = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        }
        // The preset has to be in place before the window is shown, as the counter is checked
        // right after that.
        window->m_documentCounterPreset = c.preset;
        window->show();
        EXPECT_EQ(window->CountsDocuments(), c.counterShown) << c.name;
        Close(window);
        for (const auto& [key, value] : c.written)
            EXPECT_EQ(Read(c.variant, key.c_str()), value) << c.name << ": " << key;
    }
}

TEST_F(ChartWindowTest, SliderHidesDataColumnsFromTheFirstAndNeedsTwoColumns)
{
    CChartBrowserDlg* window = Make(0);
    window->show();
    QSlider* slider = window->Slider();
    EXPECT_FALSE(slider->isHidden());
    // Three data columns give a maximum of 2, so even at the far end one data column remains.
    EXPECT_EQ(slider->maximum(), 2);
    slider->setValue(2);
    // The count includes the caption column: 1 + 3 data columns - 2 hidden = 2, and with the
    // slider back at 0 it is 4.
    EXPECT_EQ(window->VisibleColumns(), 2);
    // Column 0 holds the row captions and stays; column 1 is the first data column and the first
    // to go.
    EXPECT_TRUE(window->Grid()->isColumnHidden(1));
    EXPECT_FALSE(window->Grid()->isColumnHidden(0));
    slider->setValue(0);
    EXPECT_EQ(window->VisibleColumns(), 4);
    Close(window);

    CChartBrowserDlg* single = Make(0);
    // With one column, two rows need only two values per table. Hiding that column would leave
    // nothing to show, so the slider is not offered.
    single->m_columnIds = {11};
    single->m_tableB = {1, 2};
    single->m_tableC = {1, 1};
    single->show();
    EXPECT_TRUE(single->Slider()->isHidden());
    Close(single);
}

TEST_F(ChartWindowTest, RequestsGoToTheOwnerRecomputeLater)
{
    CChartBrowserDlg* window = Make(1);
    window->show();
    ASSERT_TRUE(window->RunCommand(ChartCommand::Near));
    ASSERT_EQ(owner.refreshes.size(), 1);
    EXPECT_EQ(owner.refreshes[0], qMakePair(1, 0)) << "the near switch is sent at once";
    ASSERT_TRUE(window->RunCommand(ChartCommand::Recompute));
    // The count must still be 1 here and become 2 only after processEvents(), which proves that
    // recompute waits for the event loop.
    EXPECT_EQ(owner.refreshes.size(), 1) << "recompute is posted";
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.refreshes.size(), 2);
    EXPECT_EQ(owner.refreshes[1], qMakePair(1, 1));
    // A double click on a cell reaches the owner as the grid reports it.
    CObjListCtrl* grid = window->Grid();
    // Model column 0 is the caption, so column 2 is the second data column, id 12, and row 1 is
    // the code with id 2. These are the two numbers expected below.
    const QRect cell = grid->visualRect(grid->Model()->index(1, 2));
    // visualRect() gives viewport coordinates, so the click is sent to the viewport and not to the
    // grid itself.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(owner.clicks.size(), 1);
    EXPECT_EQ(owner.clicks[0], (QList<qint32>{int(MatrixDoubleClick::CodeColumn), 12, 2}));
    // Captions come from the owner.
    EXPECT_EQ(grid->RowCaption(0), QStringLiteral("Code 1"));
    Close(window);
}

TEST_F(ChartWindowTest, NearOptionsChangeTheDistanceAndRecountOnlyWhileNear)
{
    CChartBrowserDlg* window = Make(1);
    window->show();
    // Must be called before the command that opens the dialog. The command blocks in the dialog's
    // own event loop, and the zero timer fires inside that loop to type and confirm. The number is
    // captured by value because this call has returned by then.
    const auto answer = [](int typed) {
        QTimer::singleShot(0, [typed] {
            auto* dialog = qobject_cast<CCOBrowserOptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Selecting everything first makes the typed digits replace the distance shown instead
            // of joining it.
            dialog->Edit()->selectAll();
            QTest::keyClicks(dialog->Edit(), QString::number(typed));
            QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
    };
    answer(5);
    window->RunCommand(ChartCommand::NearOptions);
    EXPECT_TRUE(owner.refreshes.isEmpty()) << "the near switch is off";
    window->RunCommand(ChartCommand::Near);
    // Switching near on sends a request of its own. Clearing the list leaves only what the options
    // dialog causes.
    owner.refreshes.clear();
    answer(12345);
    window->RunCommand(ChartCommand::NearOptions);
    // The arrows stop at 10000, so 12345 can only survive if typing is not held to their bounds.
    EXPECT_EQ(window->m_nearDistance, 12345) << "a typed distance beyond the arrows' range is kept";
    EXPECT_EQ(owner.refreshes, (QList<QPair<qint32, qint32>>{{1, 0}}));
    Close(window);
    EXPECT_EQ(Read(1, "NearDistance"), 12345);
    EXPECT_EQ(Read(1, "Near"), 1);
}

TEST(NearDistanceSpin, ArrowsStopAtTheirBounds)
{
    CNearDistanceSpin spin;
    spin.setValue(9999);
    spin.stepBy(5);
    // 9999 + 5 would be 10004 and is cut to 10000.
    EXPECT_EQ(spin.value(), 10000);
    // From -7 one step up gives -6, which is raised to 0. Had setValue() already changed -7 to 0,
    // the step would end at 1, so the check also shows that the value was kept.
    spin.setValue(-7);
    spin.stepBy(1);
    EXPECT_EQ(spin.value(), 0);
    spin.stepBy(-1);
    EXPECT_EQ(spin.value(), 0);
}

TEST_F(ChartWindowTest, CodeSelectionSortsByOrderThenIdAndGivesBackTheTicks)
{
    CCOBrowserDlg dialog;
    // The first two numbers are id and order. Ids 5 and 3 share order 1, so the id decides between
    // them, and the expected list is 3, 5, 7, the reverse of the input.
    dialog.m_items = {{7, 2, true, 0, 0, 0, QStringLiteral("c")},
                      {5, 1, false, 0, 0, 0, QStringLiteral("b")},
                      {3, 1, true, 0, 0, 0, QStringLiteral("a")}};
    // Runs inside exec() below, once the list has been filled.
    QTimer::singleShot(0, [&dialog] {
        EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("a"));
        EXPECT_EQ(dialog.List()->item(1)->text(), QStringLiteral("b"));
        EXPECT_EQ(dialog.List()->item(1)->checkState(), Qt::Unchecked);
        // The All button ticks "b", which came in unticked; then "c" is unticked by hand. The
        // result therefore differs from the input in both directions.
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, CCOBrowserDlg::kAllId)), Qt::LeftButton);
        dialog.List()->item(2)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, 1)), Qt::LeftButton);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(dialog.m_items.size(), 3);
    // The items come back in the sorted order, so index 0 is id 3 and no longer the id 7 that was
    // put in first.
    EXPECT_EQ(dialog.m_items[0].id, 3);
    EXPECT_TRUE(dialog.m_items[1].checked);
    EXPECT_FALSE(dialog.m_items[2].checked);
}

TEST_F(ChartWindowTest, CrosstabValueModesAndTypologyCells)
{
    // Two code rows by two labelled columns and a total column; a totals row.
    CChartBrowserDlg* crosstab = Make(4);
    crosstab->m_columnIds.clear();
    crosstab->m_cellsPerRow = 2;
    crosstab->m_columnLabels = {QStringLiteral("young"), QStringLiteral("old")};
    // Read in threes: 1, 3 and their total 4; 1, 0 and 1; then the column totals 2, 3 and 5. D has
    // the same layout with document counts.
    crosstab->m_tableB = {1, 3, 4, 1, 0, 1, 2, 3, 5};
    crosstab->m_tableD = {1, 1, 2, 1, 0, 1, 2, 1, 3};
    crosstab->show();
    CMatrixModel* model = crosstab->Grid()->Model();
    EXPECT_EQ(model->CellText(0, 2), QStringLiteral("3"));
    crosstab->RunCommand(ChartCommand::ValueRowPercent);
    // 3 of the row total 4 is 75 percent; by column it is 3 of 3, hence 100 percent below.
    EXPECT_EQ(model->CellText(0, 2), QStringLiteral("75.0%"));
    EXPECT_TRUE(crosstab->ToolBar()->CommandAction(ChartCommand::ValueRowPercent)->isChecked());
    EXPECT_FALSE(crosstab->ToolBar()->CommandAction(ChartCommand::ValueAbsolute)->isChecked());
    crosstab->RunCommand(ChartCommand::ValueColumnPercent);
    EXPECT_EQ(model->CellText(0, 2), QStringLiteral("100.0%"));
    // Back to plain values first, since the counter changes which table is read and not the value
    // mode. The cell then shows the 1 from D.
    crosstab->RunCommand(ChartCommand::ValueAbsolute);
    crosstab->RunCommand(ChartCommand::CrosstabDocumentCounter);
    EXPECT_EQ(model->CellText(0, 2), QStringLiteral("1"));
    // The reference picture has a fixed size, so the window is brought to it before the grab.
    crosstab->resize(420, 200);
    EXPECT_TRUE(testutil::MatchesReferenceImage(crosstab->grab().toImage(),
                                                QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/chart_crosstab.png")));
    Close(crosstab);

    CChartBrowserDlg* typology = Make(5);
    typology->m_columnIds.clear();
    typology->m_rows.clear();
    typology->m_cellsPerRow = 3;
    typology->m_columnLabels = {QStringLiteral("Age, mean (SD)"), QStringLiteral("Role: lead, share (%)"),
                                QStringLiteral("Role: staff, share (%)")};
    typology->m_rowLabels = {QStringLiteral("Age < 40 (N=1)"), QStringLiteral("Age > 20 (N=2)")};
    // Two rows of three texts, row by row. Cell (1, 1) is the fourth text and (0, 2) the second,
    // as column 0 is the caption.
    typology->m_cellTexts = {"30.0 (0.0)", "1 (100.0)", "0", "40.0 (10.0)", "1 (50.0)", "1 (50.0)"};
    typology->show();
    model = typology->Grid()->Model();
    EXPECT_EQ(model->CellText(1, 1), QStringLiteral("40.0 (10.0)"));
    EXPECT_EQ(model->CellText(0, 2), QStringLiteral("1 (100.0)"));
    EXPECT_EQ(typology->Grid()->ColumnCaption(3), QStringLiteral("Role: staff, share (%)"));
    typology->activateWindow();
    // Qt matches shortcuts only in the active window, so the key press has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(typology, testutil::kEventWaitMs));
    QTest::keyClick(typology->Grid(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(owner.exports, 1) << "Ctrl+H exports the table";
    typology->resize(520, 160);
    EXPECT_TRUE(testutil::MatchesReferenceImage(typology->grab().toImage(),
                                                QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/chart_typology.png")));
    Close(typology);
}

TEST_F(ChartWindowTest, PictureGoesWhereThePromptSaysAndAFailureIsSaid)
{
    testutil::ScriptedMessages messages;
    CChartBrowserDlg* window = Make(0);
    window->show();
    const QString path = dir.file(QStringLiteral("matrix.png"));
    // One scripted choice for the one prompt that SavePng opens.
    messages.files.append({path});
    ASSERT_TRUE(window->RunCommand(ChartCommand::SavePng));
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_EQ(messages.prompts[0].kind, FilePromptKind::SaveFile);
    EXPECT_TRUE(messages.prompts[0].path.endsWith(QStringLiteral(".png")));
    // Loading the file as an image proves more than its existence: the content must be a readable
    // picture.
    EXPECT_FALSE(QImage(path).isNull());
    EXPECT_TRUE(messages.texts.isEmpty());
    // A folder that does not exist: the user is told, nothing is written.
    const QString nowhere = dir.file(QStringLiteral("missing/matrix.png"));
    // Called directly, without the prompt, so the message counted below can only come from the
    // failed save.
    EXPECT_FALSE(window->SavePicture(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(nowhere));
    Close(window);
}
