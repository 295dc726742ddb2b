// The crosstab and the quote matrix through the real frame: the Analysis
// menu and the code tree's menu, the condition dialog, the scope question,
// the crosstab window with its counts and its second output.

#include "framefixture.h"
#include "common/variables.h"
#include "store/storeids.h"

#include "app/chartcommands.h"
#include "app/findcommands.h"
#include "exchange/tableexports.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/logicalactivationdlg.h"
#include "retrieval/retrievalengine.h"
#include "store/rowbuffer.h"
#include "ui/commandtoolbar.h"
#include "visual/chartbrowserdlg.h"
#include "visual/chartoptiondlgs.h"
#include "document/activation.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QScopeGuard>

using namespace frametest;
using doctest::AddRow;

namespace {

// Runs the crosstab and quote matrix commands by clicking the frame's menus and compares what
// appears with counts worked by hand. SetUp builds a project of three documents, a Site variable
// and three codes, and puts the codings in as plain store rows before a recount. A run needs its
// pieces in order: Conditions writes the condition rows to the profile, AnswerConditions and the
// message answers are queued, and then the menu click starts the command. Results are read from
// the crosstab window or from the paths that the replaced opener collects in the fixture.
class AnalysisTableTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Tables.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        // The quote matrix finds its templates through this folder. A test that points it
        // elsewhere gets a message about a missing template and no output.
        g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
        // The opener is replaced so that a written file is only noted and no outside program
        // starts. It captures the fixture, so TearDown has to reset it before the fixture goes.
        TableExports::SetOpener([this](const QString& path) { opened.append(path); });
        site = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Site"), FieldType::ShortText);
        ASSERT_NE(site, 0);
        // Doc1 and Doc3 at X, Doc2 at Y.
        for (const char* value : {"X", "Y", "X"}) {
            // The number in the name comes from the list's size before the append, so the three
            // rounds give Doc1, Doc2 and Doc3 at indexes 0, 1 and 2.
            const qint32 doc = AddRow(db(), ObjectKind::Documents,
                                      {{DocumentField::GroupID, 0},
                                       {DocumentField::Name, QStringLiteral("Doc%1").arg(documents.size() + 1)},
                                       {DocumentField::DocType, 0},
                                       {DocumentField::Text, doctest::RtfOf({QStringLiteral("one"), QStringLiteral("two")})},
                                       {site, QString::fromLatin1(value)}});
            documents.append(doc);
        }
        CodeRecord record;
        record.name = QStringLiteral("Trust");
        trust = document.NewCode(record);
        record.name = QStringLiteral("Doubt");
        doubt = document.NewCode(record);
        // The same record is used for all three codes. The parent is set only after Trust and
        // Doubt were made, so those two stay at the top and Open goes below Trust.
        record.parent = trust;
        record.name = QStringLiteral("Open");
        open = document.NewCode(record);
        // Trust: twice in Doc1, once in Doc2 and Doc3; Doubt once in Doc2;
        // Open once in Doc3.
        for (const auto& [doc, code] : {std::pair{0, trust}, {0, trust}, {1, trust}, {2, trust}, {1, doubt}, {2, open}})
            AddRow(db(), ObjectKind::Codings,
                   {{CodingField::Document, documents.at(doc)}, {CodingField::Code, code},
                    {CodingField::StartChar, 0}, {CodingField::FinishChar, 3}, {CodingField::StartPara, 1},
                    {CodingField::FinishPara, 1}, {CodingField::IsText, 1},
                    {CodingField::Text, doctest::RtfOf({QStringLiteral("one")})}});
        // The codings were added as rows of the store, past the document, so the document has to
        // count them before menus and windows rely on the counts.
        ASSERT_TRUE(document.RecountCodings());
    }
    void TearDown() override
    {
        TableExports::SetOpener({});
        FrameTest::TearDown();
    }
    // Stores the condition rows that the dialog starts with, one per value, each closed by a
    // tilde. With site 7 and the values X and Y the text is "7|Site|0|0|X~7|Site|0|0|Y~". Call it
    // before the command opens the dialog; a second call for the same section replaces the whole
    // list.
    void Conditions(const QString& section, const QStringList& values)
    {
        QString data;
        for (const QString& value : values)
            data += QStringLiteral("%1|Site|0|0|%2~").arg(site).arg(value);
        PrivateProfile(g_program.ProfilePath).WriteString(section, QStringLiteral("Data"), data);
    }
    /// The condition dialog, when it shows, checked for its mode and closed
    /// with the button.
    void AnswerConditions(int mode, int button)
    {
        // The handler has to be in place before the click that opens the dialog, because that
        // click does not return while the dialog is up. Mode and button are captured by value,
        // since the lambda runs after this method has ended.
        WhenModalShows([mode, button](QWidget* modal) {
            auto* dialog = qobject_cast<CLogicalActivationDlg*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->m_mode, mode);
            EXPECT_EQ(dialog->m_topic, ObjectKind::Documents);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, button)), Qt::LeftButton);
        });
    }
    // Passes true throughout, so it adds to what is activated and clears nothing. A test that
    // needs fewer activations has to take them back itself.
    void Activate(const QList<qint32>& docs, const QList<qint32>& codes)
    {
        for (const qint32 doc : docs)
            document.GetActivation().ActivateDocument(doc, true, ActivationOption::None);
        for (const qint32 code : codes)
            document.GetActivation().SetCodeActivation(code, true, ActivationOption::None);
    }
    bool MenuEnabled(int command)
    {
        QMenu* analysis = frame->menuBar()->actions().value(kAnalysisMenu)->menu();
        // The signal is sent by hand so that the menu brings its items up to date as it would
        // before showing, without a popup opening.
        emit analysis->aboutToShow();
        for (QAction* action : analysis->actions())
            if (action->data().toInt() == command)
                return action->isEnabled();
        // A missing item is a failure of its own. The false returned below would otherwise satisfy
        // a test that expects the command to be disabled.
        ADD_FAILURE() << "no menu item " << command;
        return false;
    }
    // Asks the frame each time, because a new run replaces the window. A pointer from an earlier
    // call must not be used after the next run; the result is null when no crosstab is open.
    CChartBrowserDlg* Crosstab() { return frame->ChartCommands().Window(int(ChartVariant::Crosstab)); }
    /// The crosstab's cells, row by row, as the grid shows them.
    QStringList Cells(CChartBrowserDlg* window)
    {
        QStringList cells;
        CMatrixModel* model = window->Grid()->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            // Column 0 holds the row's label, so the values start at 1. Trust's row with 3 at X, 1
            // at Y and their total reads "3 1 4".
            for (int c = 1; c < model->columnCount(); ++c)
                row.append(model->CellText(r, c));
            cells.append(row.join(u' '));
        }
        return cells;
    }

    // Key of the Site variable, used both as a field of the document rows and as the first part of
    // each stored condition.
    qint32 site = 0;
    QList<qint32> documents;
    qint32 trust = 0;
    qint32 doubt = 0;
    qint32 open = 0;
    QStringList opened;
};

// With all documents, Trust has two codings in Doc1 and one in Doc3, so 3 at X, and one in Doc2,
// so 1 at Y: "3 1 4". Doubt has its one coding in Doc2: "0 1 1". The totals row adds them to "3 2
// 5". Open is not activated and gets no row.
TEST_F(AnalysisTableTest, CrosstabFromTheAnalysisMenuCountsCodesByConditions)
{
    // Both commands wait for an activated document.
    EXPECT_FALSE(MenuEnabled(FindCommand::Crosstabs));
    EXPECT_FALSE(MenuEnabled(FindCommand::QuoteMatrix));
    Activate({documents.at(0), documents.at(1)}, {trust, doubt});
    EXPECT_TRUE(MenuEnabled(FindCommand::Crosstabs));
    EXPECT_TRUE(MenuEnabled(FindCommand::QuoteMatrix));

    // All documents count (No to the question about the activated ones).
    Conditions(QStringLiteral("dlgCrossTabsCond"), {QStringLiteral("X"), QStringLiteral("Y")});
    AnswerConditions(1, 1);
    messages.AddAnswers({MessageAnswer::No});
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::Crosstabs);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts.size(), 1) << "one question: only the activated documents?";
    CChartBrowserDlg* window = Crosstab();
    ASSERT_NE(window, nullptr) << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->m_columnLabels, (QStringList{QStringLiteral("Site = X"), QStringLiteral("Site = Y")}));
    EXPECT_EQ(window->Grid()->ColumnCaption(1), QStringLiteral("Site = X"));
    // Codes in key order, a total column and a totals row.
    EXPECT_EQ(Cells(window), (QStringList{QStringLiteral("3 1 4"), QStringLiteral("0 1 1"), QStringLiteral("3 2 5")}));
    window->RunCommand(ChartCommand::CrosstabDocumentCounter);
    // Counting documents, Doc1 gives Trust 1 instead of 2, so X falls from 3 to 2. The totals row
    // still adds up the rows: Doc2 holds both Trust and Doubt and makes 2 at Y.
    EXPECT_EQ(Cells(window), (QStringList{QStringLiteral("2 1 3"), QStringLiteral("0 1 1"), QStringLiteral("2 2 4")}));

    // Yes: only Doc1 and Doc2; the new window replaces the old one.
    QPointer<CChartBrowserDlg> first = window;
    AnswerConditions(1, 1);
    messages.AddAnswers({MessageAnswer::Yes});
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::Crosstabs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    window = Crosstab();
    ASSERT_NE(window, nullptr);
    // This has to hold before the switch back. Over Doc1 and Doc2 the codings give "2 1 3" for
    // Trust, the same text as the document count over all three above, while the document count
    // here would give "1 1 2".
    ASSERT_TRUE(window->CountsCrosstabDocuments()) << "the switch is kept from the last window";
    window->RunCommand(ChartCommand::CrosstabDocumentCounter);   // back to codings
    EXPECT_EQ(Cells(window), (QStringList{QStringLiteral("2 1 3"), QStringLiteral("0 1 1"), QStringLiteral("2 2 4")}));

    // Its second output: the same conditions and codes as a quote matrix.
    QAction* output = window->ToolBar()->CommandAction(ChartCommand::SecondOutput);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isEnabled());
    output->trigger();
    ASSERT_EQ(opened.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(opened.first()).fileName(), QStringLiteral("QuoteMatrix01.rtf"));
    EXPECT_TRUE(QFileInfo::exists(opened.first()));

    // Cancel in the condition dialog keeps nothing open; no activated code
    // only closes the window.
    AnswerConditions(1, 2);
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::Crosstabs);
    QCoreApplication::processEvents();
    // The window of the earlier run is gone too, although the dialog was cancelled.
    EXPECT_EQ(Crosstab(), nullptr);
    Activate({}, {});
    // The codes are taken back one by one while both documents stay activated, so the command
    // remains enabled and the click below really reaches it.
    document.GetActivation().SetCodeActivation(trust, false, ActivationOption::None);
    document.GetActivation().SetCodeActivation(doubt, false, ActivationOption::None);
    messages.texts.clear();
    // No dialog handler and no answer are queued here: without an activated code the run is
    // expected to end before it asks anything.
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::Crosstabs);
    QCoreApplication::processEvents();
    EXPECT_EQ(Crosstab(), nullptr);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(AnalysisTableTest, QuoteMatrixFromTheAnalysisMenuIsWrittenAndOpened)
{
    // Doc1 alone is activated, but the question is answered No, so the conditions choose among all
    // documents. Doc3 is at X too and comes in, and Doc2 at Y stays out.
    Activate({documents.at(0)}, {trust});
    Conditions(QStringLiteral("dlgCrossTabsCond"), {QStringLiteral("X")});
    // The condition dialog is shared by both commands: mode 2 is expected for the quote matrix,
    // mode 1 for the crosstab.
    AnswerConditions(2, 1);
    messages.AddAnswers({MessageAnswer::No});
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::QuoteMatrix);
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(opened.first(), dir.file(QStringLiteral("QuoteMatrix01.rtf")));
    QFile written(opened.first());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray rtf = written.readAll();
    EXPECT_TRUE(rtf.contains("Doc1")) << "the segments of Doc1 and Doc3, not of Doc2";
    EXPECT_TRUE(rtf.contains("Doc3"));
    EXPECT_FALSE(rtf.contains("Doc2"));
    EXPECT_EQ(Crosstab(), nullptr);

    // Without the templates nothing is written and nothing opens.
    g_program.ProgramFolder = dir.file(QStringLiteral("nowhere")) + u'/';
    AnswerConditions(2, 1);
    messages.AddAnswers({MessageAnswer::No});
    messages.texts.clear();
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::QuoteMatrix);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(messages.texts.size(), 2) << "the question, then the missing template";
    // The first run took number 01, so 02 is the name a second file would have had.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("QuoteMatrix02.rtf"))));
}

TEST_F(AnalysisTableTest, DoubleClickOnACrosstabCellActivatesItsDocumentsAndCode)
{
    retrieval::RetrievalEngine engine;
    document.SetRetrievalService(&engine);
    // Locals end in reverse order, so this guard, declared after the engine, detaches the service
    // while the engine still exists. It does so as well when a failed ASSERT leaves the test
    // early.
    const auto detach = qScopeGuard([this] { document.SetRetrievalService(nullptr); });
    // A code relations cell retrieved last: the intersection it leaves
    // behind must not narrow what a crosstab cell retrieves.
    document.GetActivation().ActivateDocument(documents.at(1), true, ActivationOption::None);
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CCOBrowserDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, CCOBrowserDlg::kAllId)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    messages.AddAnswers({MessageAnswer::No});
    ClickMenuBarCommand(*frame, ChartFrameCommand::CodeRelations);
    CChartBrowserDlg* relations = frame->ChartCommands().Window(int(ChartVariant::CodeRelations));
    ASSERT_NE(relations, nullptr);
    {
        CObjListCtrl* grid = relations->Grid();
        CMatrixModel* model = grid->Model();
        int trustRow = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->RowIndex(r) >= 0 && relations->m_rows.value(model->RowIndex(r)).id == trust)
                trustRow = r;
        ASSERT_GE(trustRow, 0);
        // The labels take grid column 0, so a data column stands one to the right of its place in
        // m_columnIds. The rectangle is in the viewport's coordinates, which is why the click goes
        // to the viewport.
        const QRect cell =
            grid->visualRect(model->index(trustRow, 1 + int(relations->m_columnIds.indexOf(doubt))));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
        // The setup must really have left an intersection behind, or the crosstab clicks below
        // would prove nothing about it.
        ASSERT_EQ(document.GetRetrievalSettings().Function(), RetrievalFunction::Intersection);
    }

    // The double click activated documents of its own, and Activate only adds, so both sides are
    // cleared before the crosstab's activations are made.
    document.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
    Activate({documents.at(1)}, {trust, doubt});
    Conditions(QStringLiteral("dlgCrossTabsCond"), {QStringLiteral("X"), QStringLiteral("Y")});
    AnswerConditions(1, 1);
    messages.AddAnswers({MessageAnswer::No});
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::Crosstabs);
    QCoreApplication::processEvents();
    CChartBrowserDlg* window = Crosstab();
    ASSERT_NE(window, nullptr) << messages.texts.join(u'\n').toStdString();
    ASSERT_EQ(Cells(window), (QStringList{QStringLiteral("3 1 4"), QStringLiteral("0 1 1"), QStringLiteral("3 2 5")}));

    struct Case {
        int row;                 // grid rows: Trust, Doubt, the totals
        int column;              // grid columns: the label, X, Y, the totals
        QList<int> documents;    // indexes of the documents activated after
        qint32 code;
        qint32 segments;         // the cell's count, retrieved
    };
    // The cases share one window and build on each other. The totals row comes last because the
    // case before it leaves all three documents activated, so there is something for it to
    // deactivate.
    const Case cases[] = {
        {0, 1, {0, 2}, trust, 3},
        {1, 2, {1}, doubt, 1},
        {0, 3, {0, 1, 2}, trust, 4},   // the totals column: any condition
        {2, 1, {}, 0, 0},              // the totals row only deactivates
    };
    CObjListCtrl* grid = window->Grid();
    for (const Case& c : cases) {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->Model()->index(c.row, c.column)).center());
        QCoreApplication::processEvents();
        for (int i = 0; i < documents.size(); ++i)
            EXPECT_EQ(document.GetActivation().IsDocumentActivated(documents.at(i)), c.documents.contains(i))
                << "cell " << c.row << "," << c.column << " document " << i;
        // In the totals row's case the expected code is 0, which equals none of the three ids, so
        // all three have to be inactive.
        for (const qint32 code : {trust, doubt, open})
            EXPECT_EQ(document.GetActivation().IsCodeActivated(code), code == c.code) << "cell " << c.row << "," << c.column;
        EXPECT_EQ(document.GetActivation().Count(ObjectKind::Codings), c.segments) << "cell " << c.row << "," << c.column;
    }
}

// A crosstab row of a code deep in the tree, drawn at the label column's
// width, keeps the code's own name and cuts its parents from the left.
TEST_F(AnalysisTableTest, CrosstabRowOfADeepCodeKeepsTheCodesOwnNameInSight)
{
    CodeRecord record;
    record.parent = open;
    // Each new code becomes the parent of the next, so the record ends two levels below Open and
    // Greeting goes under the second long name.
    for (const char* name : {"Towards the people of the neighbourhood", "Towards neighbours who moved in lately"}) {
        record.name = QString::fromLatin1(name);
        record.parent = document.NewCode(record);
        ASSERT_GT(record.parent, 0);
    }
    record.name = QStringLiteral("Greeting");
    const qint32 greeting = document.NewCode(record);
    AddRow(db(), ObjectKind::Codings,
           {{CodingField::Document, documents.at(0)}, {CodingField::Code, greeting}, {CodingField::StartChar, 0},
            {CodingField::FinishChar, 3}, {CodingField::StartPara, 1}, {CodingField::FinishPara, 1},
            {CodingField::IsText, 1}, {CodingField::Text, doctest::RtfOf({QStringLiteral("one")})}});
    ASSERT_TRUE(document.RecountCodings());
    Activate({documents.at(0)}, {greeting});
    Conditions(QStringLiteral("dlgCrossTabsCond"), {QStringLiteral("X"), QStringLiteral("Y")});
    AnswerConditions(1, 1);
    messages.AddAnswers({MessageAnswer::No});
    ClickMenuCommand(*frame, kAnalysisMenu, FindCommand::Crosstabs);
    QCoreApplication::processEvents();
    CChartBrowserDlg* window = Crosstab();
    ASSERT_NE(window, nullptr) << messages.texts.join(u'\n').toStdString();
    ASSERT_EQ(window->m_rows.size(), 1);
    ASSERT_EQ(window->m_rows.first().id, greeting);
    CObjListCtrl* grid = window->Grid();
    const QString path = QStringLiteral("Trust\\Open\\Towards the people of the neighbourhood"
                                        "\\Towards neighbours who moved in lately\\Greeting");
    EXPECT_EQ(grid->RowCaption(0), path);
    const QString shown = grid->ShownRowCaption(0);
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\\Greeting"))) << shown.toStdString();
    // Without the leading ellipsis the caption has to be an exact tail of the full path, so
    // nothing may be dropped from its middle.
    EXPECT_TRUE(path.endsWith(shown.mid(1))) << shown.toStdString();
    EXPECT_LE(grid->fontMetrics().horizontalAdvance(shown), grid->columnWidth(0)) << shown.toStdString();
    // The totals row keeps its own caption.
    EXPECT_EQ(grid->ShownRowCaption(1), LoadString(MatrixListText::Total));
}

TEST_F(AnalysisTableTest, CodeMenuCrosstabsTheSubcodes)
{
    QMenu* menu = RightClick(ObjectKind::Codes, doubt, PaneControlId::CodeTree);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        EXPECT_NE(action->data().toInt(), 20149) << "a code without subcodes has no crosstab";
    // The first menu is closed before the tree is clicked again for the other code.
    menu->close();

    Conditions(QStringLiteral("dlgCrossTabsCond"), {QStringLiteral("X"), QStringLiteral("Y")});
    AnswerConditions(1, 1);
    ClickCommandIn(RightClick(ObjectKind::Codes, trust, PaneControlId::CodeTree), 20149);
    QCoreApplication::processEvents();
    CChartBrowserDlg* window = Crosstab();
    ASSERT_NE(window, nullptr) << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(messages.texts.isEmpty()) << "no activated document, no question";
    // The rows are the subcodes of the clicked code, not the code itself. Open has one coding, in
    // Doc3 at X, so its row and the totals row both read "1 0 1".
    ASSERT_EQ(window->m_rows.size(), 1);
    EXPECT_EQ(window->m_rows.first().id, open);
    EXPECT_EQ(Cells(window), (QStringList{QStringLiteral("1 0 1"), QStringLiteral("1 0 1")}));
}

}  // namespace
