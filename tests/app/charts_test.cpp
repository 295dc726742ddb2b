// The chart windows from the frame's menus: a small project whose counts are
// worked by hand, each view's cells, the toolbar's switches, the code
// relations' remembered codes and near switch, the sequence options, the
// typology table's cells under their labels, a double click that activates,
// and a picture of each view.

#include "framefixture.h"
#include "common/screenshots.h"
#include "common/variables.h"

#include "app/chartcommands.h"
#include "exchange/tableexports.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/optionsrecord.h"
#include "panes/treepanewindow.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/conditionrows.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/segmentsctrl.h"
#include "retrieval/logicalactivationdlg.h"
#include "store/rowbuffer.h"
#include "ui/codesellist.h"
#include "ui/commandtoolbar.h"
#include "ui/typologytabledlg.h"
#include "visual/chartoptiondlgs.h"
#include "visual/docpicdlg.h"
#include "document/activation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QSlider>
#include <QToolButton>

using namespace frametest;
using doctest::AddRow;

namespace {

// Opens each chart window from the frame's menus over one small project and checks tables, grid,
// toolbar and mouse clicks against counts worked by hand. SetUp makes two documents, Anna and Ben,
// and the codes Work, Pay below Work, and Home, and then adds six codings. The tests reach a
// window through the frame's chart commands and compare either its raw tables or the cells its
// grid shows. Where a command asks something, the dialog handler and the message answers must be
// queued before the click. Windows are replaced by later runs, so their pointers are fetched
// again.
class ChartsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The service points at a member of the fixture. TearDown takes it away after the frame is
        // down and before the members are destroyed.
        document.SetRetrievalService(&engine);
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Charts.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        // Each paragraph takes its letters and one more position: "one" fills 0 to 3, so "two"
        // starts at 4, "three" at 8, "four" at 14 and "five" at 19. The character ranges of the
        // codings below follow from this.
        anna = document.NewDocument(group, QStringLiteral("Anna"),
                                    doctest::RtfOf({"one", "two", "three", "four", "five"}), {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({"one", "two"}), {});
        work = NewCode("Work", 0);
        pay = NewCode("Pay", work);
        home = NewCode("Home", 0);
        // Anna: Work ¶1, Pay ¶2 twice (¶2 and ¶2-3), Home ¶3; Ben: Home ¶1-2,
        // Pay ¶1. Paragraphs start at 0, 4, 8, 14 and 19.
        Code(anna, work, 1, 1, 0, 3);
        Code(anna, pay, 2, 2, 4, 7);
        Code(anna, pay, 2, 3, 4, 13);
        Code(anna, home, 3, 3, 8, 13);
        Code(ben, home, 1, 2, 0, 7);
        Code(ben, pay, 1, 1, 0, 3);
        // The codings went in as rows of the store, so the document counts them here before a
        // chart is opened.
        ASSERT_TRUE(document.RecountCodings());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The windows are closed first, and the pending deletions are then carried out by hand, so
        // that no chart window outlives the frame and document it works on.
        frame->ChartCommands().CloseWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameTest::TearDown();
        document.SetRetrievalService(nullptr);
    }

    qint32 NewCode(const char* name, qint32 parent)
    {
        CodeRecord record;
        record.name = QString::fromUtf8(name);
        record.parent = parent;
        const qint32 id = document.NewCode(record);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns nothing.
        EXPECT_GT(id, 0);
        return id;
    }
    // Takes the paragraphs first and the characters after them. IsText is not set, so a test about
    // retrieval functions or portraits, which take text codings only, has to set it or add codings
    // of its own.
    void Code(qint32 doc, qint32 code, qint32 first, qint32 last, qint32 start, qint32 finish)
    {
        EXPECT_NE(AddRow(db(), ObjectKind::Codings,
                         {{CodingField::Document, doc}, {CodingField::Code, code}, {CodingField::StartChar, start},
                          {CodingField::FinishChar, finish}, {CodingField::StartPara, first},
                          {CodingField::FinishPara, last}, {CodingField::Weight, 0},
                          {CodingField::Type, ColourOf(code)}}),
                  0);
    }
    /// Each code's codings in a colour of their own (COLORREFs).
    qint32 ColourOf(qint32 code) const
    {
        // Codes other than Work and Pay get Home's colour. The three colours differ, and none is
        // 0, which stands for an empty cell in the sequence chart's table.
        return code == work ? 0x0000C0 : code == pay ? 0x00C000 : 0xC00000;
    }
    /// The value of a table at (row code, column id), by the window's own order.
    static qint32 At(const CChartBrowserDlg* window, const QList<qint32>& table, qint32 rowCode, qint32 columnId)
    {
        qsizetype row = -1;
        for (qsizetype r = 0; r < window->m_rows.size(); ++r)
            if (window->m_rows[r].id == rowCode)
                row = r;
        const qsizetype column = window->m_columnIds.indexOf(columnId);
        if (row < 0 || column < 0)
            return -1;
        // The tables are flat, row after row: with two columns, row 2 and column 1 are entry 2 * 2
        // + 1 = 5. An unknown code or column and an entry past the end give -1, so they can't be
        // taken for a count of 0.
        return table.value(row * window->m_columnIds.size() + column, -1);
    }
    /// The same of the code relations' kept cells.
    static qint32 At(const CChartBrowserDlg* window, const SparseCells& table, qint32 rowCode, qint32 columnId)
    {
        return At(window, table.ToDense(), rowCode, columnId);
    }
    /// The list row of a code in the grid; -1 when it does not show.
    static int ListRowOf(CChartBrowserDlg* window, qint32 code)
    {
        // Grid rows and m_rows differ once a branch is collapsed, because its children leave the
        // grid but stay in m_rows. RowIndex leads from the grid row back to the entry.
        CMatrixModel* model = window->Grid()->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const int index = model->RowIndex(r);
            if (index >= 0 && window->m_rows.value(index).id == code)
                return r;
        }
        return -1;
    }
    /// Clicks a command in whichever menu of the bar holds it.
    void ClickMenu(int command)
    {
        ClickMenuBarCommand(*frame, command);
    }
    CChartBrowserDlg* Window(ChartVariant variant)
    {
        // Null when no window of this kind is open. The result holds only until the view is run
        // again or closed.
        return frame->ChartCommands().Window(int(variant));
    }
    /// Clicks a toolbar button of the window as the user does.
    void ClickTool(CChartBrowserDlg* window, int command)
    {
        QAction* action = window->ToolBar()->CommandAction(command);
        ASSERT_NE(action, nullptr) << command;
        // The click goes to the button's widget and does not trigger the action, so a disabled
        // button fails the test as it would fail the user. A failed ASSERT here leaves this helper
        // only, and the calling test runs on.
        QWidget* button = window->ToolBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << command;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    /// The shown cells of the grid, row by row ("caption: v v v").
    QStringList Cells(CChartBrowserDlg* window)
    {
        QStringList lines;
        CObjListCtrl* grid = window->Grid();
        CMatrixModel* model = grid->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList values;
            // Column 0 is left out because the row caption already stands in front, as in "Home:
            // 1".
            for (int c = 1; c < model->columnCount(); ++c)
                values << model->data(model->index(r, c), Qt::DisplayRole).toString();
            lines << grid->RowCaption(r) + QStringLiteral(": ") + values.join(u' ');
        }
        return lines;
    }
    QImage Picture(CChartBrowserDlg* window)
    {
        // A fixed size and place keep the picture comparable with its stored reference. The events
        // are processed before the grab so that the new size has been laid out.
        window->resize(520, 240);
        window->move(0, 0);
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
    QString Reference(const char* name) const
    {
        return QStringLiteral(KORVAN_TEST_DATA_DIR "/app/charts/%1.png").arg(QString::fromLatin1(name));
    }

    retrieval::RetrievalEngine engine;
    qint32 anna = 0, ben = 0, work = 0, pay = 0, home = 0;
};

}  // namespace

TEST_F(ChartsTest, CodeMatrixShowsCountsAndSubtreeSumsAndSwitchesItsDisplay)
{
    ClickMenu(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = Window(ChartVariant::CodeMatrix);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // With no placement saved the window opens at its own size, not
    // shrunk to its layout's least.
    EXPECT_GE(window->width(), 640);
    EXPECT_GE(window->height(), 420);
    // The documents and codes stand as their trees show them.
    EXPECT_EQ(window->m_columnIds, frame->DocumentTree()->GetDocumentsInTreeOrder());
    ASSERT_EQ(window->m_columnIds.size(), 2);
    ASSERT_EQ(window->m_rows.size(), 3);
    // Expected codings and documents for each pair. Pay shows the difference: two codings in Anna,
    // but one document that holds them.
    const struct {
        qint32 code, document, codings, documents;
    } cells[] = {
        {work, anna, 1, 1}, {work, ben, 0, 0}, {pay, anna, 2, 1}, {pay, ben, 1, 1}, {home, anna, 1, 1}, {home, ben, 1, 1},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(At(window, window->m_tableB, c.code, c.document), c.codings) << c.code << " " << c.document;
        EXPECT_EQ(At(window, window->m_tableC, c.code, c.document), c.documents) << c.code << " " << c.document;
    }
    CObjListCtrl* grid = window->Grid();
    CMatrixModel* model = grid->Model();
    const int annaColumn = 1 + int(window->m_columnIds.indexOf(anna));
    const int benColumn = 1 + int(window->m_columnIds.indexOf(ben));
    // A click on Work's box flips it; collapsed, it shows its subtree's sum.
    const bool expanded = ListRowOf(window, pay) >= 0;
    const QRect label = grid->visualRect(model->index(ListRowOf(window, work), 0));
    // A point 8 pixels from the left hits the box of a code at the top level; deeper rows have
    // theirs further right.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(label.left() + 8, label.center().y()));
    // The tree may open expanded or collapsed. Either way the click is shown to flip it, and both
    // branches end collapsed, as the sums below need.
    if (expanded) {
        EXPECT_EQ(ListRowOf(window, pay), -1);
    } else {
        EXPECT_GE(ListRowOf(window, pay), 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(label.left() + 8, label.center().y()));
    }
    ASSERT_EQ(ListRowOf(window, pay), -1);
    // Anna has one coding of Work and two of Pay, 3 together; Ben has none of Work and one of Pay,
    // so 1. The grid row is looked up anew each time, since collapsing moves the rows.
    EXPECT_EQ(model->CellValue(ListRowOf(window, work), annaColumn), 3);
    EXPECT_EQ(model->CellValue(ListRowOf(window, work), benColumn), 1);

    // The document counter counts documents, not codings.
    ClickTool(window, ChartCommand::DocumentCounter);
    EXPECT_TRUE(window->CountsDocuments());
    EXPECT_TRUE(window->ToolBar()->CommandAction(ChartCommand::DocumentCounter)->isChecked());
    // In document mode the collapsed row still adds up its subtree: Anna counts once for Work and
    // once for Pay, which makes 2 although it is one document.
    EXPECT_EQ(model->CellValue(ListRowOf(window, work), annaColumn), 2);
    EXPECT_EQ(model->CellValue(ListRowOf(window, home), annaColumn), 1);
    ClickTool(window, ChartCommand::DocumentCounter);
    EXPECT_EQ(model->CellValue(ListRowOf(window, work), annaColumn), 3);

    // Each switch reaches the grid and checks its own button only.
    const struct {
        int command;
        // Reads the grid at the moment of the call, so the same entry can be checked after its
        // button was clicked.
        std::function<bool()> applied;
    } switches[] = {
        {ChartCommand::HeaderNarrow, [&] { return grid->HeaderMode() == MatrixHeaderMode::Narrow; }},
        {ChartCommand::HeaderFitted, [&] { return grid->HeaderMode() == MatrixHeaderMode::Fitted; }},
        {ChartCommand::HeaderCaptions, [&] { return grid->HeaderMode() == MatrixHeaderMode::Captions; }},
        {ChartCommand::CalcPerColumn, [&] { return grid->Model()->Scaling() == MatrixScaling::PerColumn; }},
        {ChartCommand::CalcPerRow, [&] { return grid->Model()->Scaling() == MatrixScaling::PerRow; }},
        {ChartCommand::CalcWhole, [&] { return grid->Model()->Scaling() == MatrixScaling::Whole; }},
        {ChartCommand::Numbers, [&] { return grid->Model()->ShowNumbers(); }},
        {ChartCommand::Circles, [&] { return grid->Circles(); }},
    };
    // The order matters. Fitted is clicked before Captions and PerRow before Whole, so the checks
    // after the loop can see that a later choice unticks the earlier one. Numbers and Circles are
    // clicked once each and are left on for the profile check at the end.
    for (const auto& s : switches) {
        ClickTool(window, s.command);
        EXPECT_TRUE(s.applied()) << s.command;
        EXPECT_TRUE(window->ToolBar()->CommandAction(s.command)->isChecked()) << s.command;
    }
    EXPECT_FALSE(window->ToolBar()->CommandAction(ChartCommand::HeaderFitted)->isChecked());
    EXPECT_FALSE(window->ToolBar()->CommandAction(ChartCommand::CalcPerRow)->isChecked());
    // The table exports and the second output are ready.
    EXPECT_TRUE(window->ToolBar()->CommandAction(SharedCommand::SaveToFile)->isEnabled());
    EXPECT_TRUE(window->ToolBar()->CommandAction(ChartCommand::SecondOutput)->isEnabled());

    // The next command of the view replaces the window.
    QPointer<CChartBrowserDlg> first(window);
    ClickMenu(ChartFrameCommand::CodeMatrix);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(Window(ChartVariant::CodeMatrix), nullptr);
    // Closing writes the state the next window starts with.
    Window(ChartVariant::CodeMatrix)->close();
    // Carries out the pending deletion, so that the frame no longer has the window when it is
    // asked below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Window(ChartVariant::CodeMatrix), nullptr);
    // The default of -1 tells a key that was never written from a switch stored as off.
    const PrivateProfile profile(g_program.ProfilePath);
    EXPECT_EQ(profile.GetInt(QStringLiteral("ChartBrowser0"), QStringLiteral("Numbers"), -1), 1);
    EXPECT_EQ(profile.GetInt(QStringLiteral("ChartBrowser0"), QStringLiteral("Circles"), -1), 1);
}

// A code four levels down: its row caption, as drawn at the label column's
// width when the window opens, cuts its parents from the left and keeps the
// code's own name; the cell tips name the whole path.
TEST_F(ChartsTest, DeepCodeRowsKeepTheCodesOwnNameInSight)
{
    // Each new code becomes the parent of the next, so Overtime ends at level 4, with Work at
    // level 0.
    qint32 parent = work;
    for (const char* name : {"Working conditions in the organisation", "Pressure from management",
                             "Hours beyond the contract"})
        parent = NewCode(name, parent);
    const qint32 overtime = NewCode("Overtime", parent);
    // The coding covers "four", Anna's fourth paragraph, characters 14 to 18.
    Code(anna, overtime, 4, 4, 14, 18);
    ASSERT_TRUE(document.RecountCodings());
    const QString path = QStringLiteral("Work\\Working conditions in the organisation\\Pressure from management"
                                        "\\Hours beyond the contract\\Overtime");

    // Serves both windows, since code matrix and code relations show the same tree of row labels.
    // A failed ASSERT leaves the lambda only, so the other window is still checked.
    const auto check = [&](CChartBrowserDlg* window) {
        ASSERT_NE(window, nullptr);
        CObjListCtrl* grid = window->Grid();
        CMatrixModel* model = grid->Model();
        QCoreApplication::processEvents();
        // Every level down to the code is open.
        for (int r = 0; r < model->rowCount() && ListRowOf(window, overtime) < 0; ++r) {
            // Opening a row puts its children right below it. The loop reads the row count again
            // each time and so reaches them in the same pass, until Overtime shows.
            const int index = model->RowIndex(r);
            const MatrixRow& row = window->m_rows.value(index);
            if (index >= 0 && row.hasChildren && !row.expanded) {
                const QRect label = grid->visualRect(model->index(r, 0));
                // The box moves 19 pixels to the right with each level: 8 from the edge at level
                // 0, 46 at level 2.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  QPoint(label.left() + row.level * 19 + 8, label.center().y()));
            }
        }
        const int row = ListRowOf(window, overtime);
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid->RowCaption(row), path);
        const QString shown = grid->ShownRowCaption(row);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\\Overtime"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(path.endsWith(shown.mid(1))) << shown.toStdString();
        // It fits where the label is drawn: right of the tree and its mark.
        const QRect cell = grid->visualRect(model->index(row, 0));
        // Overtime at level 4 has five steps of 19 pixels to its left, which is 95, and 5 more
        // before the text. The caption therefore starts 100 pixels into the cell and has to end 6
        // before its right edge.
        EXPECT_LE(cell.left() + 5 * 19 + 5 + grid->fontMetrics().horizontalAdvance(shown), cell.right() - 6)
            << shown.toStdString();
        // A short path is drawn whole.
        EXPECT_EQ(grid->ShownRowCaption(ListRowOf(window, pay)), QStringLiteral("Work\\Pay"));
        EXPECT_TRUE(grid->CellTip(row, 1).contains(path)) << grid->CellTip(row, 1).toStdString();
    };

    messages.AddAnswers({});
    ClickMenu(ChartFrameCommand::CodeMatrix);
    check(Window(ChartVariant::CodeMatrix));

    WhenModalShows([&](QWidget* modal) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, CCOBrowserDlg::kAllId)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::CodeRelations);
    check(Window(ChartVariant::CodeRelations));
}

TEST_F(ChartsTest, CodeMatrixAsksAboutActivatedDocumentsAndKeepsOnlyThem)
{
    // Ben and Home are activated. With Yes, Ben's column is the only one left, and the rows keep
    // to Home, which he has once; his coding of Pay doesn't appear.
    document.GetActivation().ActivateDocument(ben, true, ActivationOption::None);
    document.GetActivation().SetCodeActivation(home, true, ActivationOption::None);
    messages.AddAnswers({MessageAnswer::Yes});
    ClickMenu(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = Window(ChartVariant::CodeMatrix);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(messages.texts.value(0), LoadString(3017));
    EXPECT_EQ(window->m_columnIds, QList<qint32>{ben});
    EXPECT_EQ(Cells(window), QStringList{"Home: 1"});
}

TEST_F(ChartsTest, CodeMatrixSecondOutputWritesItsCodingsAsAWorkbook)
{
    // The output goes to the documents folder, so that folder is moved into the test's own
    // directory, and the path handed to the opener is checked against it.
    g_program.DocumentsFolder = dir.path() + u'/';
    g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("1"));
    QStringList opened;
    TableExports::SetOpener([&opened](const QString& path) { opened.append(path); });
    ClickMenu(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = Window(ChartVariant::CodeMatrix);
    ASSERT_NE(window, nullptr);
    QAction* output = window->ToolBar()->CommandAction(ChartCommand::SecondOutput);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isEnabled());
    output->trigger();
    TableExports::SetOpener({});
    ASSERT_EQ(opened.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(opened.first().startsWith(dir.path())) << opened.first().toStdString();
    EXPECT_GT(QFileInfo(opened.first()).size(), 0);
}

TEST_F(ChartsTest, DoubleClickOnACodeMatrixCellActivatesItsDocumentAndCode)
{
    // Anna is activated beforehand so that the double click has something to take back. No to the
    // question keeps both documents as columns, and Ben's cell can be clicked.
    document.GetActivation().ActivateDocument(anna, true, ActivationOption::None);
    messages.AddAnswers({MessageAnswer::No});
    ClickMenu(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = Window(ChartVariant::CodeMatrix);
    ASSERT_NE(window, nullptr);
    CObjListCtrl* grid = window->Grid();
    const QRect cell = grid->visualRect(
        grid->Model()->index(ListRowOf(window, home), 1 + int(window->m_columnIds.indexOf(ben))));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(document.GetActivation().IsDocumentActivated(anna));
    EXPECT_TRUE(document.GetActivation().IsDocumentActivated(ben));
    EXPECT_TRUE(document.GetActivation().IsCodeActivated(home));
    EXPECT_FALSE(document.GetActivation().IsCodeActivated(work));
    EXPECT_EQ(document.GetRetrievalSettings().retrievalFunction, 0);
}

TEST_F(ChartsTest, CodeRelationsTickLastRunsCodesAndRecountWithTheNearSwitch)
{
    // First run: only Work (and so Pay) takes part. The codes stand as in
    // the code tree: Home, made last, first.
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCOBrowserDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The list offers the top codes only, Home and Work. Pay has no entry of its own and comes
        // along with Work.
        ASSERT_EQ(dialog->List()->count(), 2);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, CCOBrowserDlg::kNoneId)), Qt::LeftButton);
        dialog->List()->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::CodeRelations);
    CChartBrowserDlg* window = Window(ChartVariant::CodeRelations);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_columnIds, (QList<qint32>{work, pay}));
    // The setting keeps the ticked code alone, not the subcode that came with it: if Work's id
    // were 7 the text would be "[7]".
    QString setting;
    EXPECT_TRUE(document.ReadSetting(QStringLiteral("COCodesX"), setting));
    EXPECT_EQ(setting, QStringLiteral("[%1]").arg(work));

    // The next run ticks Work again; cancelling keeps the old window gone
    // and the setting as it was.
    QList<bool> ticks;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCOBrowserDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->List()->count(); ++i)
            ticks << (dialog->List()->item(i)->checkState() == Qt::Checked);
        // Home is ticked just before Cancel, after the ticks were noted. If cancelling stored
        // anything, the setting would no longer hold Work alone.
        dialog->List()->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 2)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::CodeRelations);
    EXPECT_EQ(ticks, (QList<bool>{false, true}));
    EXPECT_EQ(Window(ChartVariant::CodeRelations), nullptr);
    EXPECT_TRUE(document.ReadSetting(QStringLiteral("COCodesX"), setting));
    EXPECT_EQ(setting, QStringLiteral("[%1]").arg(work));

    // All codes; the near switch recounts in place with the near distance.
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCOBrowserDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, CCOBrowserDlg::kAllId)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::CodeRelations);
    window = Window(ChartVariant::CodeRelations);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_columnIds, (QList<qint32>{home, work, pay}));
    ASSERT_EQ(window->m_relationCounts.RowCount(), 3);
    ASSERT_EQ(window->m_relationCounts.ColumnCount(), 3);
    // Anna's Pay ¶2-3 meets Home ¶3 and Ben's Pay ¶1 meets Home ¶1-2; Work
    // meets nothing.
    EXPECT_EQ(At(window, window->m_relationCounts, pay, home), 2);
    // The table is symmetric. Anna's Pay at 4 to 13 overlaps Home at 8 to 13, while her other Pay
    // ends at 7 and does not; Ben's Pay at 0 to 3 lies within Home at 0 to 7. That makes 2 in each
    // direction.
    EXPECT_EQ(At(window, window->m_relationCounts, home, pay), 2);
    EXPECT_EQ(At(window, window->m_relationCounts, work, pay), 0);
    EXPECT_EQ(At(window, window->m_relationDocuments, pay, home), 2) << "in two documents";
    EXPECT_EQ(window->m_relationCounts.CellCount(), 2) << "only the cells that are not 0";
    // The grid shows them: Pay's row, Home's column.
    const CMatrixModel* model = window->Grid()->Model();
    // The rows are found through the model, so the check doesn't depend on the order in which the
    // grid shows them.
    for (int r = 0; r < model->rowCount(); ++r) {
        if (window->m_rows[model->RowIndex(r)].id == pay) {
            EXPECT_EQ(model->CellValue(r, 1 + int(window->m_columnIds.indexOf(home))), 2);
        }
    }
    QPointer<CChartBrowserDlg> same(window);
    // Fills the nine cells with -1, a value no count can have. After the near switch, any -1 left
    // would show that the table wasn't counted again.
    window->m_relationCounts = SparseCells::FromDense(QList<qint32>(9, -1), 3);
    ClickTool(window, ChartCommand::Near);
    EXPECT_FALSE(same.isNull());
    EXPECT_TRUE(window->NearSwitch());
    EXPECT_TRUE(window->ToolBar()->CommandAction(ChartCommand::Near)->isChecked());
    // Counted again in place.
    ASSERT_EQ(window->m_relationCounts.RowCount(), 3);
    EXPECT_FALSE(window->m_relationCounts.ToDense().contains(-1));
    // Recompute is posted and rebuilds the view through its command.
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCOBrowserDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    // The posted command replaces the window, so it is asked for anew below. The dialog handler
    // has to be queued first, because the rebuild goes through the code dialog again.
    ClickTool(window, ChartCommand::Recompute);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Window(ChartVariant::CodeRelations), nullptr);
    EXPECT_TRUE(Window(ChartVariant::CodeRelations)->NearSwitch()) << "the near switch was stored and read again";
}

TEST_F(ChartsTest, DoubleClickOnACodeRelationsCellRetrievesThePairAsADirectRetrievalDoes)
{
    // One round for each state of the near switch: the function the double click has to use and
    // the number of segments it has to find.
    struct Case {
        bool near;
        RetrievalFunction function;
        qsizetype segments;   // worked by hand
    };
    // The functions combine text codings only.
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    for (const qint32 coding : std::as_const(codings)) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, false));
        ASSERT_TRUE(row.SetFieldText(CodingField::IsText, QStringLiteral("1")));
    }
    // Pay ¶2-3 and Home ¶3 in Anna, Pay ¶1 and Home ¶1-2 in Ben: two
    // overlaps; near each other, both segments of each of the two pairs.
    for (const Case& c : {Case{false, RetrievalFunction::Intersection, 2}, Case{true, RetrievalFunction::Near, 4}}) {
        // The switch is read from the profile when the window opens, so it is written before the
        // menu click. The window of the round before must be closed by then, because closing
        // writes its own state.
        PrivateProfile(g_program.ProfilePath)
            .WriteString(QStringLiteral("ChartBrowser1"), QStringLiteral("Near"), c.near ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"));
        // Only Anna is activated, which brings up the question. No keeps Ben in the count, so the
        // double click has to activate him as well.
        document.GetActivation().ActivateDocument(anna, true, ActivationOption::None);
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<CCOBrowserDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, CCOBrowserDlg::kAllId)),
                              Qt::LeftButton);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
        messages.AddAnswers({MessageAnswer::No});
        ClickMenu(ChartFrameCommand::CodeRelations);
        CChartBrowserDlg* window = Window(ChartVariant::CodeRelations);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->NearSwitch(), c.near);
        CObjListCtrl* grid = window->Grid();
        const QRect cell = grid->visualRect(
            grid->Model()->index(ListRowOf(window, pay), 1 + int(window->m_columnIds.indexOf(home))));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();

        // Both documents the window counted, no code activated.
        EXPECT_TRUE(document.GetActivation().IsDocumentActivated(anna));
        EXPECT_TRUE(document.GetActivation().IsDocumentActivated(ben));
        // The pair goes into the retrieval function's own settings. The two codes therefore stay
        // inactive in the tree although their segments are shown.
        EXPECT_FALSE(document.GetActivation().IsCodeActivated(pay));
        EXPECT_FALSE(document.GetActivation().IsCodeActivated(home));
        // The column's code is the entry, the row's code the function's own.
        OptionsRecord direct;
        direct.SetFunction(c.function);
        if (c.near) {
            // The near distance is taken from the window, so that both retrievals measure alike.
            direct.codeIds = {home};
            direct.nearCode = pay;
            direct.nearDistance = window->m_nearDistance;
            direct.nearVariant = 2;
        } else {
            direct.codeIds = {home, pay};
        }
        const CSegmentArray expected = retrieval::RetrievalEngine::Retrieve(db(), direct);
        // The intersection has two segments: the shared characters are 8 to 13 in Anna and 0 to 3
        // in Ben. Near gives the segments themselves, Pay and Home of each pair, so 2 * 2 = 4.
        EXPECT_EQ(expected.GetSize(), c.segments);
        // Document, start and end identify a segment. Both lists are sorted before they are
        // compared, because the order in the pane isn't part of this test.
        QList<std::tuple<qint32, qint32, qint32>> want;
        for (const CSegmentRow& row : expected)
            want.append({row.document, row.start, row.end});
        // What the segments pane shows.
        CSegmentArray shown;
        frame->Segments()->GetRetrievedSegments(shown);
        QList<std::tuple<qint32, qint32, qint32>> got;
        for (const CSegmentRow& row : shown)
            got.append({row.document, row.start, row.end});
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "near " << c.near;
        // Closes this round's window before the next one writes its near switch. Otherwise the old
        // window would store its own state over it.
        frame->ChartCommands().CloseWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ChartsTest, SequenceOptionsOfferActivatedCodesOnlyWhenThereAreSome)
{
    frame->DocumentTree()->SelectObject(ObjectKind::Documents, anna, 0);
    // Both flags start as true, so the expectations of false below also fail when the dialog never
    // appeared.
    bool enabled = true;
    bool ticked = true;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSeqBrowserOptDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        enabled = dialog->Option1()->isEnabled();
        // The option is disabled in this first run, so the click must leave it unticked.
        QTest::mouseClick(dialog->Option1(), Qt::LeftButton);
        ticked = dialog->Option1()->isChecked();
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::Sequence);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(ticked);
    CChartBrowserDlg* window = Window(ChartVariant::Sequence);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_columnIds, (QList<qint32>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(":  Anna")));
    // Each code's colour in the paragraphs its codings cover.
    ASSERT_EQ(window->m_tableB.size(), 3 * 5);
    // Anna's paragraphs only. Ben's Pay in paragraph 1 must not show, so Pay's row is empty there.
    // Her two codings of Pay, on 2 and on 2 to 3, fill two cells.
    const struct {
        qint32 code;
        QList<int> paragraphs;
    } rows[] = {{work, {1}}, {pay, {2, 3}}, {home, {3}}};
    for (const auto& row : rows)
        for (qint32 p = 1; p <= 5; ++p)
            EXPECT_EQ(At(window, window->m_tableB, row.code, p), row.paragraphs.contains(p) ? ColourOf(row.code) : 0)
                << row.code << " ¶" << p;

    // The slider hides data columns from the first; the labels stay.
    EXPECT_EQ(window->VisibleColumns(), 6);
    // There are six columns, the labels and five paragraphs. At 3 the first three paragraphs are
    // hidden and three columns stay; at 1 one paragraph is hidden and five columns stay.
    window->Slider()->setValue(3);
    EXPECT_EQ(window->VisibleColumns(), 3);
    EXPECT_FALSE(window->Grid()->isColumnHidden(0));
    window->Slider()->setValue(1);
    EXPECT_EQ(window->VisibleColumns(), 5) << "two columns came back";

    // With an activated code the option can be ticked and keeps its rows.
    document.GetActivation().SetCodeActivation(home, true, ActivationOption::None);
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSeqBrowserOptDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        enabled = dialog->Option1()->isEnabled();
        QTest::mouseClick(dialog->Option1(), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::Sequence);
    EXPECT_TRUE(enabled);
    window = Window(ChartVariant::Sequence);
    ASSERT_NE(window, nullptr);
    // Home is the one activated code, so Work and Pay lose their rows.
    ASSERT_EQ(window->m_rows.size(), 1);
    EXPECT_EQ(window->m_rows[0].id, home);
}

TEST_F(ChartsTest, ComparisonChartRunsToTheLargestParagraphCount)
{
    ClickMenu(ChartFrameCommand::Comparison);
    CChartBrowserDlg* window = Window(ChartVariant::Comparison);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_tableA, frame->DocumentTree()->GetDocumentsInTreeOrder());
    // Anna has five paragraphs and Ben two. The columns follow the longer document.
    EXPECT_EQ(window->m_columnIds, (QList<qint32>{1, 2, 3, 4, 5}));
    // Anna's ¶3 holds the colours of Pay's long coding and of Home, ¶4 none.
    const qsizetype annaRow = window->m_tableA.indexOf(anna);
    // In this view m_tableB holds, for each document and paragraph, where its colours start in
    // m_tableD, and 0 where there are none. Five columns per row and an offset of 2 give Anna's
    // third paragraph.
    const qint32 start = window->m_tableB.value(annaRow * 5 + 2);
    ASSERT_GT(start, 0);
    QList<quint32> colours;
    // A colour list ends at the first 0. Reading past the table's end gives 0 as well, so the loop
    // stops there too.
    for (qint32 i = start; window->m_tableD.value(i) != 0; ++i)
        colours << window->m_tableD.value(i);
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (QList<quint32>{quint32(ColourOf(pay)), quint32(ColourOf(home))}));
    EXPECT_EQ(window->m_tableB.value(annaRow * 5 + 3), 0);
    // A cell here can hold several colours and no count. The table exports are hidden and the
    // picture export stays.
    EXPECT_FALSE(window->ToolBar()->CommandAction(SharedCommand::SaveToFile)->isVisible());
    EXPECT_FALSE(window->ToolBar()->CommandAction(SharedCommand::OpenInExcel)->isVisible());
    EXPECT_TRUE(window->ToolBar()->CommandAction(ChartCommand::SavePng)->isVisible());
}

TEST_F(ChartsTest, TypologyTableShowsEachCellUnderItsLabels)
{
    const qint32 age = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Age"), FieldType::Integer);
    const qint32 role =
        testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Role"), FieldType::ShortText);
    ASSERT_NE(age, 0);
    ASSERT_NE(role, 0);
    // Changes one field of a document that is already in the store. The variables were added after
    // the documents, so their values have to be filled in this way.
    const auto set = [&](qint32 doc, qint32 field, const char* value) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, doc, row, false));
        ASSERT_TRUE(row.SetFieldText(field, QString::fromLatin1(value)));
    };
    set(anna, age, "30");
    set(ben, age, "50");
    set(anna, role, "lead");
    set(ben, role, "staff");
    // Two conditions kept from an earlier run of the condition dialog.
    QList<ActivationCondition> rows(2);
    // Comparison 2 comes out as "Age < 40" and 3 as "Age > 20" in the row labels below. Anna at 30
    // meets both, Ben at 50 only the second, which gives N=1 and N=2.
    rows[0].fieldId = age;
    rows[0].fieldName = QStringLiteral("Age");
    rows[0].comparison = 2;
    rows[0].value = QStringLiteral("40");
    rows[1].fieldId = age;
    rows[1].fieldName = QStringLiteral("Age");
    rows[1].comparison = 3;
    rows[1].value = QStringLiteral("20");
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgTypologyTabCond"), QStringLiteral("Data"), conditions::FormatRows(rows));

    // Three entries: Age as a whole, and Role's two values.
    QStringList offered;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CTypologyTableDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->List()->count(); ++i) {
            QListWidgetItem* item = dialog->List()->item(i);
            const bool ours = item->text().startsWith(QStringLiteral("Age")) || item->text().startsWith(QStringLiteral("Role"));
            if (ours)
                offered << item->text();
            // Entries of other variables are unticked, so the table has exactly the three columns
            // worked out here.
            item->setCheckState(ours ? Qt::Checked : Qt::Unchecked);
        }
        // The condition dialog opens from the first dialog's OK. Its handler is therefore queued
        // inside this one, before that button is clicked.
        WhenModalShows([](QWidget* next) {
            auto* conditionsDialog = qobject_cast<CLogicalActivationDlg*>(next);
            ASSERT_NE(conditionsDialog, nullptr);
            ASSERT_EQ(conditionsDialog->Rows().size(), 2);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(conditionsDialog, 1)), Qt::LeftButton);
        });
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::Typology);
    ASSERT_EQ(offered.size(), 3) << offered.join(u'|').toStdString();
    CChartBrowserDlg* window = Window(ChartVariant::Typology);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_rowLabels, (QStringList{"Age < 40 (N=1)", "Age > 20 (N=2)"}));
    ASSERT_EQ(window->m_columnLabels.size(), 3);
    EXPECT_EQ(window->m_cellsPerRow, 3);
    // Each row is a condition, each column an entry: Age's mean is 30 over
    // Anna alone, 40 over both; Anna is the one "lead".
    QStringList cells = Cells(window);
    ASSERT_EQ(cells.size(), 2);
    // The columns are found by their labels, so the checks hold in whatever order the entries
    // stand.
    const int ageColumn = int(window->m_columnLabels.indexOf(QRegularExpression(QStringLiteral("^Age,.*"))));
    const int leadColumn = int(window->m_columnLabels.indexOf(QRegularExpression(QStringLiteral(".*lead.*"))));
    ASSERT_GE(ageColumn, 0);
    ASSERT_GE(leadColumn, 0);
    CMatrixModel* model = window->Grid()->Model();
    EXPECT_EQ(model->CellText(0, 1 + ageColumn), QStringLiteral("30.0 (0.0)")) << cells.join(u'\n').toStdString();
    // Mean and deviation. For 30 and 50 the mean is 40 and both lie 10 away, so dividing by the
    // full number of cases gives 10.0; dividing by one less would give 14.1.
    EXPECT_EQ(model->CellText(1, 1 + ageColumn), QStringLiteral("40.0 (10.0)")) << cells.join(u'\n').toStdString();
    EXPECT_EQ(model->CellText(0, 1 + leadColumn), QStringLiteral("1 (100.0)"));
    // Anna is the one lead among the two documents of this condition, so 1 and 50.0 percent. In
    // the row above she is the only document, which makes 100.0.
    EXPECT_EQ(model->CellText(1, 1 + leadColumn), QStringLiteral("1 (50.0)"));
    // The choice is kept in the project. A number variable is stored by its id alone and a text
    // variable with the value ticked: ids 5 and 6 would give ";5;" and ";6_lead;".
    QString setting;
    EXPECT_TRUE(document.ReadSetting(QStringLiteral("TypologyTab"), setting));
    EXPECT_TRUE(setting.contains(QStringLiteral(";%1;").arg(age))) << setting.toStdString();
    EXPECT_TRUE(setting.contains(QStringLiteral(";%1_lead;").arg(role))) << setting.toStdString();
}

TEST_F(ChartsTest, EachViewLooksAsItsReference)
{
    messages.AddAnswers({});
    ClickMenu(ChartFrameCommand::CodeMatrix);
    ASSERT_NE(Window(ChartVariant::CodeMatrix), nullptr);
    EXPECT_TRUE(testutil::MatchesReferenceImage(Picture(Window(ChartVariant::CodeMatrix)), Reference("codematrix")));

    WhenModalShows([&](QWidget* modal) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, CCOBrowserDlg::kAllId)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::CodeRelations);
    ASSERT_NE(Window(ChartVariant::CodeRelations), nullptr);
    EXPECT_TRUE(testutil::MatchesReferenceImage(Picture(Window(ChartVariant::CodeRelations)), Reference("coderelations")));

    // The sequence chart is drawn for the document selected in the tree, so Anna is selected
    // before the command.
    frame->DocumentTree()->SelectObject(ObjectKind::Documents, anna, 0);
    WhenModalShows([&](QWidget* modal) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::Sequence);
    ASSERT_NE(Window(ChartVariant::Sequence), nullptr);
    EXPECT_TRUE(testutil::MatchesReferenceImage(Picture(Window(ChartVariant::Sequence)), Reference("sequence")));

    ClickMenu(ChartFrameCommand::Comparison);
    ASSERT_NE(Window(ChartVariant::Comparison), nullptr);
    EXPECT_TRUE(testutil::MatchesReferenceImage(Picture(Window(ChartVariant::Comparison)), Reference("comparison")));
}

TEST_F(ChartsTest, DoubleClicksOnSequenceAndComparisonCellsShowTheDocument)
{
    ClickMenu(ChartFrameCommand::Comparison);
    CChartBrowserDlg* comparison = Window(ChartVariant::Comparison);
    ASSERT_NE(comparison, nullptr);
    CObjListCtrl* grid = comparison->Grid();
    // The comparison chart has a row per document, and m_tableA names the document of each row.
    const int benRow = int(comparison->m_tableA.indexOf(ben));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model()->index(benRow, 2)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(document.GetShownDocument(), ben);

    // Ben is the shown document at this point. The double click in Anna's sequence chart has to
    // end with her document shown.
    frame->DocumentTree()->SelectObject(ObjectKind::Documents, anna, 0);
    WhenModalShows([&](QWidget* modal) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1)), Qt::LeftButton);
    });
    ClickMenu(ChartFrameCommand::Sequence);
    CChartBrowserDlg* sequence = Window(ChartVariant::Sequence);
    ASSERT_NE(sequence, nullptr);
    grid = sequence->Grid();
    // Home's cell at ¶3 leads to Anna's coding of Home there.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                       grid->visualRect(grid->Model()->index(ListRowOf(sequence, home), 3)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(document.GetShownDocument(), anna);
}

// The question whether only activated codes count comes when retrieved
// codings are there, not for activated codes alone.
TEST_F(ChartsTest, PortraitAsksAboutActivatedCodesWhenCodingsAreRetrieved)
{
    // Adds text codings for Work and Home, since those of SetUp don't count as text. Pay gets
    // none, which is why it is missing from the expected sets below.
    for (const qint32 code : {work, home})
        AddRow(db(), ObjectKind::Codings,
               {{CodingField::Document, anna}, {CodingField::Code, code}, {CodingField::StartChar, code == work ? 0 : 8},
                {CodingField::FinishChar, code == work ? 3 : 13}, {CodingField::StartPara, code == work ? 1 : 3},
                {CodingField::FinishPara, code == work ? 1 : 3}, {CodingField::IsText, 1},
                {CodingField::Type, ColourOf(code)}});
    ASSERT_TRUE(document.RecountCodings());
    frame->DocumentTree()->SelectObject(ObjectKind::Documents, anna, 0);
    // Collects the codes drawn in the newest portrait. Its first table holds a coding id per
    // slice, and 0 where no coding is drawn; without a portrait the set is empty.
    const auto portraitCodes = [this] {
        const QList<DocPicDlg*>& portraits = frame->ChartCommands().Portraits();
        QSet<qint32> codes;
        if (portraits.isEmpty())
            return codes;
        for (const quint32 coding : std::as_const(portraits.last()->m_codings[0]))
            if (coding)
                codes.insert(db().GetIntValue(ObjectKind::Codings, qint32(coding), CodingField::Code));
        return codes;
    };

    // Activated codes but no activated document: nothing is retrieved.
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Codes, home, true));
    QCoreApplication::processEvents();
    // The precondition of the first half: a code is activated and yet nothing is retrieved, so the
    // command must not ask.
    ASSERT_EQ(document.GetActivation().Count(ObjectKind::Codings), 0);
    messages.texts.clear();
    ClickMenu(ChartFrameCommand::DocumentPortrait);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(portraitCodes(), (QSet<qint32>{work, home}));

    // With the document activated Home's codings are retrieved: asked, and
    // Yes draws Home's alone.
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, anna, true));
    QCoreApplication::processEvents();
    ASSERT_GT(document.GetActivation().Count(ObjectKind::Codings), 0);
    messages.AddAnswers({MessageAnswer::Yes});
    ClickMenu(ChartFrameCommand::DocumentPortrait);
    // The second portrait of Anna replaces the first, whose pending deletion is carried out here
    // before the newest one is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), LoadString(3132));
    EXPECT_EQ(portraitCodes(), QSet<qint32>{home});
}

TEST_F(ChartsTest, PortraitOfTheSelectedDocumentFollowsACodingIntoTheBrowser)
{
    // The portrait draws text codings only.
    const qint32 codings[] = {
        AddRow(db(), ObjectKind::Codings, {{CodingField::Document, anna}, {CodingField::Code, work},
                                        {CodingField::StartChar, 0}, {CodingField::FinishChar, 3},
                                        {CodingField::StartPara, 1}, {CodingField::FinishPara, 1},
                                        {CodingField::IsText, 1}, {CodingField::Type, ColourOf(work)}}),
        AddRow(db(), ObjectKind::Codings, {{CodingField::Document, anna}, {CodingField::Code, home},
                                        {CodingField::StartChar, 8}, {CodingField::FinishChar, 13},
                                        {CodingField::StartPara, 3}, {CodingField::FinishPara, 3},
                                        {CodingField::IsText, 1}, {CodingField::Type, ColourOf(home)}})};
    ASSERT_GT(codings[1], 0);
    frame->DocumentTree()->SelectObject(ObjectKind::Documents, anna, 0);
    ClickMenu(ChartFrameCommand::DocumentPortrait);
    // A reference to the frame's own list, not a copy, so the size checks further down see the
    // portraits that come and go after this line.
    const QList<DocPicDlg*>& portraits = frame->ChartCommands().Portraits();
    ASSERT_EQ(portraits.size(), 1) << messages.texts.join(u'\n').toStdString();
    DocPicDlg* portrait = portraits.first();
    EXPECT_EQ(portrait->DocumentId(), anna);
    EXPECT_GE(portrait->height(), 400) << "opened at its own size, not shrunk to its toolbar";
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(portrait->m_colours[t].size(), DocPicDlg::kSlices) << t;
    // Coded only, unblended: Work's coding comes first.
    CDocPicWnd* mosaic = portrait->Portrait();
    mosaic->resize(300, 400);
    // The first slice must hold a coding before its code is looked up, as 0 would mean an empty
    // slice. The colour check below then asks for something other than white.
    ASSERT_NE(portrait->m_codings[0].first(), 0u);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, qint32(portrait->m_codings[0].first()), CodingField::Code), work);
    EXPECT_NE(portrait->m_colours[0].first(), 0xFFFFFFu);
    // A point near the top left corner falls into the first slice, which was shown above to belong
    // to Work's coding in Anna.
    QTest::mouseClick(mosaic, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(document.GetShownDocument(), anna);

    // Again for Anna replaces her portrait; Ben's stands beside it.
    ClickMenu(ChartFrameCommand::DocumentPortrait);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(portraits.size(), 1);
    // Ben has no text codings at all. He still gets a portrait of his own, and it goes to the end
    // of the list.
    frame->DocumentTree()->SelectObject(ObjectKind::Documents, ben, 0);
    ClickMenu(ChartFrameCommand::DocumentPortrait);
    ASSERT_EQ(portraits.size(), 2);
    EXPECT_EQ(portraits.last()->DocumentId(), ben);
}
