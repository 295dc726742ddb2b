// Table documents in the browser of the main frame: opening, zooming,
// editing cells with their codings stored together, coding cells, stripes
// beside their rows, the context search and a damaged table image.

#include "document/memosandlinks.h"
#include "common/cuttexts.h"
#include "common/eventwait.h"
#include "app/contextmenus.h"
#include "app/mainframe.h"
#include "browser/browserids.h"
#include "browser/browserfixture.h"
#include "browser/framefixture.h"
#include "browser/tablewnd.h"
#include "common/printcapture.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/tabledata.h"
#include "panes/memodlg.h"
#include "platform/rtf/rtfreader.h"
#include "retrieval/lexicalengine.h"
#include "store/storeids.h"

#include <QTextDocument>
#include "ui/chartwndc.h"
#include "app/memocontroller.h"
#include "app/browsercodingcontroller.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

/// Three rows of two columns; row 1 holds the word "honey" twice.
const QList<QStringList> kCells = {
    {QStringLiteral("Bees"), QStringLiteral("Garden")},
    {QStringLiteral("Honey and more honey"), QStringLiteral("Summer")},
    {QStringLiteral("Grandmother"), QString()},
};

// Builds a table as a document stores it. The number of columns is taken from the first row, so
// the list must hold at least one row and no later row may be longer than the first.
QByteArray TableBytes(const QList<QStringList>& cells)
{
    CTableData table;
    table.Create(qint32(cells.size()), qint32(cells.first().size()));
    for (qint32 row = 0; row < cells.size(); ++row)
        for (qint32 column = 0; column < cells[row].size(); ++column)
            table.SetCell(row, column, cells[row][column]);
    QByteArray bytes;
    table.SaveToBytes(bytes);
    return bytes;
}

// Gives each test a main frame over a project with one group, one table document made from kCells
// and one code. Tests add their codings and memos to the project first and then call Open(), so
// that the browser loads them together with the table.
class TableViewTest : public browsertest::FrameTest {
protected:
    // The base set-up has to run first, because the group, the document and the code are added to
    // the project it provides.
    void SetUp() override
    {
        FrameTest::SetUp();
        group = AddGroup(QStringLiteral("G"));
        document = AddDocument(group, QStringLiteral("Survey"), TableBytes(kCells), TextCoderWindow::Table);
        code = AddCode(QStringLiteral("Sweet"), 0, 2);
    }
    // Needs a table document on show, which Open() asserts. The expectation only records a
    // failure, and the reference is taken from the pointer straight after it.
    CTableWnd& table()
    {
        CTableWnd* view = browser().TableView();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    QTableView& grid() { return *table().View(); }
    /// Opens the document as a click in the document tree does.
    void Open()
    {
        // Goes through the frame's request handling instead of calling the browser, so the route
        // from the request to the shown viewer is tested as well. The two assertions give the
        // calling test its precondition: this document is shown and it has a table view.
        IdListNotifyInfo info(RequestCode::OpenItem);
        info.kind = ObjectKind::Documents;
        info.itemId = document;
        SendRequest(frame.get(), nullptr, 0, info);
        ASSERT_EQ(browser().GetShownDocument(), document);
        ASSERT_NE(browser().TableView(), nullptr);
    }
    // The centre is in the coordinates of the viewport, which is why ClickCell() sends its click
    // to the viewport and not to the view. The cell must be scrolled into view for the click to
    // land on it.
    QPoint CellPoint(int row, int column) { return grid().visualRect(grid().model()->index(row, column)).center(); }
    void ClickCell(int row, int column, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, keys, CellPoint(row, column));
    }
    // An item view makes its cell editors children of the viewport. The result is null while no
    // cell is being edited, and the pointer must not be kept after the editor has closed.
    QLineEdit* Editor() { return grid().viewport()->findChild<QLineEdit*>(); }
    /// The fields of a coding as the project holds them.
    QString Field(qint32 coding, qint32 field)
    {
        // A deleted coding gives a marker that no stored value equals, so a test can ask for the
        // deletion itself, and a comparison with a real value fails visibly. Preview is read as
        // text, the other fields as whole numbers written in decimal.
        if (!db().HasRow(ObjectKind::Codings, coding))
            return QStringLiteral("<absent>");
        return field == CodingField::Preview ? doctest::ValueOf(db(), ObjectKind::Codings, coding, field)
                                             : QString::number(db().GetIntValue(ObjectKind::Codings, coding, field));
    }
    /// Opens a cell's editor as a user does: a click, then F2.
    QLineEdit* EditCellAt(int row, int column)
    {
        // The click makes the cell the current one, and F2 then opens the editor of the current
        // cell. The result is null if the view opened none.
        ClickCell(row, column);
        QTest::keyClick(&grid(), Qt::Key_F2);
        return Editor();
    }
    QList<qint32> Codings()
    {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, keys);
        // Sorted so that two lists can be compared directly, and so that the codings a test has
        // just added line up with its expected ones by position.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    CTableData StoredTable()
    {
        // Reads the bytes back from the project and not from the view, so it shows what was really
        // stored, also when no frame is open.
        CTableData stored;
        EXPECT_TRUE(stored.LoadFromBytes(doctest::BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text)));
        return stored;
    }

    qint32 group = 0;
    // The document that Open(), Codings() and StoredTable() work on. A test that needs another
    // table assigns its id here before it calls Open().
    qint32 document = 0;
    qint32 code = 0;
};

TEST_F(TableViewTest, OpensFromTheDocumentTreeAndZoomsBetweenFourAndSixteenPoints)
{
    Open();
    EXPECT_EQ(grid().model()->rowCount(), 3);
    EXPECT_EQ(grid().model()->columnCount(), 2);
    EXPECT_EQ(grid().model()->index(1, 0).data().toString(), kCells[1][0]);
    EXPECT_EQ(table().GetZoom(), CTableWnd::kDefaultZoom);

    // Zooming past a limit must stop there: ten steps up from 8 end at 16, and twenty steps down
    // from 16 end at 4.
    for (int step = 0; step < 10; ++step)
        frame->Commands().Execute(BrowserCommand::ZoomIn);
    EXPECT_EQ(table().GetZoom(), 16);
    // The zoom is the point size of the grid's font, not a percentage.
    EXPECT_EQ(grid().font().pointSize(), 16);
    for (int step = 0; step < 20; ++step)
        frame->Commands().Execute(BrowserCommand::ZoomOut);
    EXPECT_EQ(table().GetZoom(), 4);
    // Reset goes back to the default of 8, whatever the zoom was before; here it comes from the
    // lower limit.
    frame->Commands().Execute(BrowserCommand::ZoomReset);
    EXPECT_EQ(table().GetZoom(), 8);
}

TEST_F(TableViewTest, ACellEditedWithTheKeyboardIsStoredAtOnceWithItsCodings)
{
    // Covers the whole of "Garden", characters 0 to 6. In a coding of a table, Page is the column
    // counted from 1 and PosX1 the row counted from 0, so Page 2 with PosX1 0 is the cell (0, 1).
    const qint32 whole = AddCoding(document, code, 0, 6,
                                   {{CodingField::IsText, 2}, {CodingField::Page, 2}, {CodingField::PosX1, 0}});
    // Covers only "er", characters 4 to 6 of "Summer" in the cell (1, 1), so that emptying the
    // cell is tried on a coding of a part of it.
    const qint32 part = AddCoding(document, code, 4, 6,
                                  {{CodingField::IsText, 2}, {CodingField::Page, 2}, {CodingField::PosX1, 1}});
    Open();
    QLineEdit* editor = EditCellAt(0, 1);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Orchard"));
    // Return commits the edit as it does for a user; nothing in the test calls a save.
    QTest::keyClick(editor, Qt::Key_Return);

    // The editor hands its text over once the key's handling is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table().CellText(0, 1) == QStringLiteral("Orchard"); }, testutil::kEventWaitMs));
    // Stored at once: the table, its text length and the coding of the cell.
    EXPECT_FALSE(browser().IsEditMode());
    EXPECT_EQ(StoredTable().GetCell(0, 1), QStringLiteral("Orchard"));
    // The coding covered the whole cell and follows its new text: the end moves from 6 to 7, the
    // length of "Orchard", and the preview is taken afresh.
    EXPECT_EQ(Field(whole, CodingField::FinishChar), QStringLiteral("7"));
    EXPECT_EQ(Field(whole, CodingField::Preview), QStringLiteral("Orchard"));
    // The document's size field counts the characters of the table's text, so an edit that changes
    // a cell's length has to update it along with the bytes.
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, document, DocumentField::Size),
              QString::number(StoredTable().GetTextLength()));

    // Emptying a cell deletes the codings inside it.
    ASSERT_NE(EditCellAt(1, 1), nullptr);
    Editor()->selectAll();
    QTest::keyClick(Editor(), Qt::Key_Delete);
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table().CellText(1, 1).isEmpty(); }, testutil::kEventWaitMs));
    // The row itself is gone from the project; the coding is not kept with an empty range.
    EXPECT_EQ(Field(part, CodingField::StartChar), QStringLiteral("<absent>"));

    // The project file holds the edit after a reopen.
    frame.reset();
    // The frame is destroyed before the project is reopened, so the two reads below can only come
    // from the file and not from a view that still holds the edit.
    Reopen();
    EXPECT_EQ(StoredTable().GetCell(0, 1), QStringLiteral("Orchard"));
    EXPECT_EQ(StoredTable().GetCell(1, 1), QString());
}

TEST_F(TableViewTest, AFailedStoreChangesNothingKeepsTheEditAndSaysSo)
{
    // Lies in the cell that is edited below and covers all of "Summer". Storing the edit therefore
    // has to update this coding, and that update is what the trigger refuses.
    const qint32 coding = AddCoding(document, code, 0, 6,
                                    {{CodingField::IsText, 2}, {CodingField::Page, 2}, {CodingField::PosX1, 1}});
    // The project refuses to store a changed coding, after the table's
    // bytes were written in the same transaction.
    frame.reset();
    // The project is closed while a statement runs directly on its file. The qualified name is the
    // project frame of the base fixture; the plain name in this class is the main window, which
    // was destroyed just before.
    DocTest::frame.ExitCommand();
    // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open with
    // its earlier changes in it. The table's bytes return to their old state only if the code that
    // stores the edit rolls the transaction back, and the comparison with the bytes read
    // beforehand tests this.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE ON [Codings] "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")}));
    ASSERT_TRUE(DocTest::frame.OpenCommand(path));
    // The main frame was reset before the file was changed, so a new one is needed over the
    // reopened project.
    ShowFrame();
    Open();
    const QByteArray before = doctest::BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text);

    // The call succeeds although the store fails, because the view has accepted the text. The user
    // keeps "Winter" on the screen, edit mode stays on to show that it is not stored, and a
    // message tells why.
    ASSERT_TRUE(table().EditCell(1, 1, QStringLiteral("Winter")));
    EXPECT_TRUE(browser().IsEditMode());
    EXPECT_TRUE(messages.texts.join(QLatin1Char('\n')).contains(QStringLiteral("could not be stored")));
    EXPECT_EQ(table().CellText(1, 1), QStringLiteral("Winter"));
    // Byte for byte what was there before the edit, so the new table was not left behind without
    // its matching codings.
    EXPECT_EQ(doctest::BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text), before);
    EXPECT_EQ(Field(coding, CodingField::FinishChar), QStringLiteral("6"));

    frame.reset();
    DocTest::frame.ExitCommand();
    // The trigger is part of the file and would outlive this step, so it is removed before the
    // project is opened again.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse];")}));
    ASSERT_TRUE(DocTest::frame.OpenCommand(path));
    // Closing the frame with the edit still pending has not written it either.
    EXPECT_EQ(StoredTable().GetCell(1, 1), QStringLiteral("Summer"));
}

TEST_F(TableViewTest, CellsAreCodedAsWholeCellsRangesAndOnePiecePerSelectedCell)
{
    Open();
    // One coding as its fields should hold it: page is the column from 1, row counts from 0, and
    // finish is the position after the last coded character.
    struct Expected {
        qint32 page, row, start, finish;
        QString preview;
    };
    // The selection is a function because it has to act on the open grid when its turn comes, not
    // while the list is being built.
    struct Case {
        const char* name;
        std::function<void()> select;
        QList<Expected> codings;
    };
    // The cases run one after another on the same open table, and their codings stay. A new case
    // must choose ranges that no earlier one has coded, because coding the same cell with the same
    // code again adds nothing and the count would fall short.
    const QList<Case> cases = {
        {"a clicked cell codes its whole text",
         [&] { ClickCell(1, 0); },
         {{1, 1, 0, 20, QStringLiteral("Honey and more honey")}}},
        {"text selected in the cell's editor codes that range",
         [&] {
             ASSERT_NE(EditCellAt(0, 1), nullptr);
             // QLineEdit takes a start and a length: three characters from position 1 of "Garden"
             // are "ard", which is stored as 1 to 4.
             Editor()->setSelection(1, 3);
         },
         {{2, 0, 1, 4, QStringLiteral("ard")}}},
        {"three selected cells give one coding each, the empty cell none",
         [&] {
             // The plain click drops the selection left by the case before, and the clicks with
             // Control add to it. Four cells end up selected, but (2, 1) holds no text, so three
             // codings are expected.
             ClickCell(0, 0);
             ClickCell(1, 1, Qt::ControlModifier);
             ClickCell(2, 0, Qt::ControlModifier);
             ClickCell(2, 1, Qt::ControlModifier);
         },
         {{1, 0, 0, 4, QStringLiteral("Bees")},
          {2, 1, 0, 6, QStringLiteral("Summer")},
          {1, 2, 0, 11, QStringLiteral("Grandmother")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new codings are those not present before the call. They stand in ascending order of
        // their ids, so the expected ones must be listed in the order in which they are made, here
        // row by row.
        const QList<qint32> before = Codings();
        c.select();
        frame->BrowserCoding().OnCodeSelectionWith(code);
        QList<qint32> added = Codings();
        for (const qint32 key : before)
            added.removeOne(key);
        // Must be fatal, because the loop uses the same index for both lists.
        ASSERT_EQ(added.size(), c.codings.size());
        for (int i = 0; i < added.size(); ++i) {
            const Expected& e = c.codings[i];
            const qint32 key = added[i];
            EXPECT_EQ(Field(key, CodingField::Page), QString::number(e.page));
            EXPECT_EQ(Field(key, CodingField::PosX1), QString::number(e.row));
            EXPECT_EQ(Field(key, CodingField::StartChar), QString::number(e.start));
            EXPECT_EQ(Field(key, CodingField::FinishChar), QString::number(e.finish));
            EXPECT_EQ(Field(key, CodingField::IsText), QStringLiteral("2"));
            // The paragraph fields hold the row counted from 1, while PosX1 counts it from 0.
            // "Grandmother" in row 2 has PosX1 2 and paragraph 3.
            EXPECT_EQ(Field(key, CodingField::StartPara), QString::number(e.row + 1));
            EXPECT_EQ(Field(key, CodingField::FinishPara), QString::number(e.row + 1));
            EXPECT_EQ(Field(key, CodingField::Preview), e.preview);
            // The area of a text coding is its length in characters, such as 4 - 1 = 3 for "ard".
            EXPECT_EQ(Field(key, CodingField::Area), QString::number(e.finish - e.start));
            // What the retrieved segments show: the coded text of the cell.
            QTextDocument segment;
            ASSERT_TRUE(rtf::ReadRtf(doctest::BlobOf(db(), ObjectKind::Codings, key, CodingField::Text), segment).ok);
            EXPECT_EQ(segment.toPlainText(), e.preview);
        }
        // The case that selects text inside a cell leaves its editor open. Escape closes it
        // without an edit, so that the next case starts on the plain grid.
        if (QLineEdit* editor = Editor())
            QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// A cell's text stored in a field of 63 units, as a coding's preview, as the
// name of the code coded in vivo, and as the preview of a coding of a cell
// edited to it, is cut on a whole character; a shorter one is kept whole.
TEST_F(TableViewTest, TextsOfCellsAreCutToTheirFieldsOnAWholeCharacter)
{
    // Each case gives a text and the part of it that a field of 63 units must keep. The first
    // column gets the texts; the second holds "x" and is edited to the same text later.
    const QList<testutil::CutCase> cases = testutil::CutCases(63);
    QList<QStringList> cells;
    for (const testutil::CutCase& c : cases)
        cells.append({c.text, QStringLiteral("x")});
    document = AddDocument(group, QStringLiteral("Long"), TableBytes(cells), TextCoderWindow::Table);
    QList<qint32> edited;
    // One coding for each row over the single character "x" in the second column. The ids are kept
    // in row order, so edited[row] is the coding that the edit of that row has to update.
    for (qint32 row = 0; row < cases.size(); ++row)
        edited.append(AddCoding(document, code, 0, 1,
                                {{CodingField::IsText, 2}, {CodingField::Page, 2}, {CodingField::PosX1, row}}));
    Open();
    // Returns 0 when no code has the name, which the test below takes as a failure.
    const auto codeNamed = [this](const QString& name) {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codes, keys);
        for (const qint32 key : std::as_const(keys))
            if (doctest::ValueOf(db(), ObjectKind::Codes, key, CodeField::Name) == name)
                return key;
        return 0;
    };
    for (qint32 row = 0; row < cases.size(); ++row) {
        const testutil::CutCase& c = cases[row];
        SCOPED_TRACE(c.name);
        // Taken again for each row, since every pass adds codings of its own: one with the
        // existing code and then whatever coding in vivo stores.
        const QList<qint32> before = Codings();
        ClickCell(row, 0);
        frame->BrowserCoding().OnCodeSelectionWith(code);
        QList<qint32> added = Codings();
        for (const qint32 key : before)
            added.removeOne(key);
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(Field(added.first(), CodingField::Preview), c.kept);

        // The cell clicked above is still selected, so the new code takes its name from the same
        // long text and has to cut it in the same way as the preview.
        frame->BrowserCoding().OnCodeInVivo();
        EXPECT_NE(codeNamed(c.kept), 0);

        // The text goes from one character to the long one, and the coding that covered the whole
        // cell takes a new preview from it. This is a different way to the same field than coding
        // a selected cell.
        ASSERT_TRUE(table().EditCell(row, 1, c.text));
        EXPECT_EQ(Field(edited[row], CodingField::Preview), c.kept);
    }
}

TEST_F(TableViewTest, StripesStandBesideTheirRowsAndShareLanesOnlyWithinARow)
{
    // Two codings in row 1, one in row 2, in the form every writer uses.
    const auto cell = [&](qint32 row, qint32 column, qint32 start, qint32 finish) {
        // Takes row and column from 0 and turns them into the stored form: the column from 1 in
        // Page, the row from 0 in PosX1 and from 1 in both paragraph fields.
        return AddCoding(document, code, start, finish,
                         {{CodingField::IsText, 2}, {CodingField::Page, column + 1}, {CodingField::PosX1, row},
                          {CodingField::StartPara, row + 1}, {CodingField::FinishPara, row + 1}});
    };
    const qint32 first = cell(1, 0, 0, 5);
    const qint32 second = cell(1, 1, 0, 6);
    const qint32 third = cell(2, 0, 0, 11);
    Open();
    browser().Refresh(true);
    ASSERT_EQ(browser().GetStripeCount(), 3);
    // Maps each coding's id to its stripe, because the order of the stripes is not what is tested
    // here. The pointers lead into the browser's own list and are used only before the next call
    // that could rebuild it.
    QMap<qint32, const StripeItem*> stripes;
    for (int i = 0; i < browser().GetStripeCount(); ++i)
        stripes.insert(browser().StripeAt(i).row.ID, &browser().StripeAt(i));
    for (const auto& [coding, row] : {std::pair{first, 1}, {second, 1}, {third, 2}}) {
        int top = 0;
        int bottom = 0;
        ASSERT_TRUE(table().RowExtent(row, top, bottom));
        // RowExtent() answers in the table's coordinates and the stripes are placed in those of
        // their margin. The distance between the tops of the two widgets converts one into the
        // other.
        const int offset = table().geometry().top() - browser().StripeMargin()->geometry().top();
        EXPECT_GE(stripes[coding]->top, top + offset) << coding;
        EXPECT_LE(stripes[coding]->bottom, bottom + offset) << coding;
    }
    // The codings lie in different columns but in the same row, so side by side they need a lane
    // each. Row 2 meets neither of them and starts again at lane 1.
    EXPECT_NE(stripes[first]->lane, stripes[second]->lane);
    EXPECT_EQ(stripes[third]->lane, 1);

    // A coding shown again selects its cell.
    ASSERT_TRUE(browser().SelectCodingById(third));
    EXPECT_EQ(grid().currentIndex(), grid().model()->index(2, 0));
}

TEST_F(TableViewTest, ACellAutocodedFromTheSearchIsTheCellTheBrowserCodes)
{
    // The second "honey" of row 1, column 0, as the lexical search stores it.
    doctest::AddRow(db(), ObjectKind::SearchHits,
                    {{SearchHitField::Type, 0},
                     {SearchHitField::Document, document},
                     {SearchHitField::Text, QStringLiteral("honey")},
                     {SearchHitField::Start, 15},
                     {SearchHitField::End, 20},
                     {SearchHitField::Page, 1},
                     {SearchHitField::Paragraph, 2}});
    // The hit was put into the project by hand, so no index has to be built. The engine is local
    // to the test and is taken out of the document again once the coding is done.
    retrieval::LexicalEngine engine;
    doc.SetLexicalService(&engine);
    // The paragraph extent codes a table's hit as its whole cell.
    doc.GetRetrievalSettings().hitExtent = 2;
    // The hit covers only characters 15 to 20, but with this extent one coding of the cell's whole
    // text is expected. The comparison at the end depends on that.
    ASSERT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 1);
    doc.SetLexicalService(nullptr);
    const QList<qint32> autocoded = Codings();
    ASSERT_EQ(autocoded.size(), 1);

    Open();
    ASSERT_EQ(browser().GetStripeCount(), 1);
    // Finding the cell from the coding shows that the page and the row stored by the search mean
    // the same to the browser: Page 1 is column 0, and paragraph 2 is row 1.
    ASSERT_TRUE(browser().SelectCodingById(autocoded.first()));
    EXPECT_EQ(grid().currentIndex(), grid().model()->index(1, 0));
    int top = 0;
    int bottom = 0;
    ASSERT_TRUE(table().RowExtent(1, top, bottom));
    const int offset = table().geometry().top() - browser().StripeMargin()->geometry().top();
    EXPECT_GE(browser().StripeAt(0).top, top + offset);
    EXPECT_LE(browser().StripeAt(0).bottom, bottom + offset);
    // The browser's coding of the same cell is the same coding: none is added.
    ClickCell(1, 0);
    frame->BrowserCoding().OnCodeSelectionWith(code);
    // Clicking the cell and coding it gives the range 0 to 20 with the same code. Had the search
    // stored the cell in any other form, a second coding would appear here.
    EXPECT_EQ(Codings(), autocoded);
}

TEST_F(TableViewTest, TheContextSearchFindsEveryHitInTheCells)
{
    Open();
    ASSERT_TRUE(browser().OffersContextSearch());
    ContextSearchRequest request;
    request.code = ContextSearchCode::Search;
    request.text = QStringLiteral("honey");
    ASSERT_TRUE(browser().OnContextSearch(request));
    // The search ignores case and writes its result into the request: "Honey" at 0 and "honey" at
    // 15 of the same cell.
    EXPECT_EQ(request.count, 2);
    ASSERT_EQ(browser().TableHits().size(), 2);
    EXPECT_EQ(browser().TableHits()[0].position, 0);
    EXPECT_EQ(browser().TableHits()[1].position, 15);
    EXPECT_EQ(browser().TableHits()[1].page, 1);
    EXPECT_EQ(browser().TableHits()[1].row, 1);
    // A new search goes straight to its first hit by making that cell the current one.
    EXPECT_EQ(grid().currentIndex(), grid().model()->index(1, 0));

    // A fresh request, so that no count or position of the first search is carried into the
    // second.
    request = ContextSearchRequest();
    request.code = ContextSearchCode::Search;
    request.text = QStringLiteral("er");
    ASSERT_TRUE(browser().OnContextSearch(request));
    // "Summer", "Grandmother"
    EXPECT_EQ(request.count, 2);
    EXPECT_EQ(grid().currentIndex(), grid().model()->index(1, 1));
    // The same request is passed on, now asking for the next hit. The hits count from 1, so the
    // step from "Summer" leads to number 2, the cell with "Grandmother".
    request.code = ContextSearchCode::Next;
    browser().OnContextSearch(request);
    EXPECT_EQ(request.current, 2);
    EXPECT_EQ(grid().currentIndex(), grid().model()->index(2, 0));
}

TEST_F(TableViewTest, ADamagedTableIsReportedShownEmptyAndLeftAsItWas)
{
    QByteArray damaged = TableBytes(kCells);
    // Half of the bytes are kept, so the image begins correctly and breaks off in the middle.
    damaged.truncate(damaged.size() / 2);
    const qint32 bad = AddDocument(group, QStringLiteral("Broken"), damaged, TextCoderWindow::Table);
    ASSERT_TRUE(doc.SetOpenDocument(bad, OpenMode::ActiveTab));
    // The viewer for tables is still put in place; only its content is missing.
    ASSERT_NE(browser().TableView(), nullptr);
    EXPECT_FALSE(browser().TableView()->IsLoaded());
    EXPECT_TRUE(messages.texts.join(QLatin1Char('\n')).contains(QStringLiteral("damaged")));
    EXPECT_EQ(browser().TableView()->View()->model()->rowCount(), 0);
    // Each way of changing or storing the table is refused. The view is empty, and if one of them
    // went through, that empty table could replace the bytes which are still in the project.
    EXPECT_FALSE(browser().TableView()->EditCell(0, 0, QStringLiteral("x")));
    EXPECT_FALSE(browser().SetEditable(true));
    EXPECT_FALSE(frame->CommitBrowserEdits());
    EXPECT_EQ(doctest::BlobOf(db(), ObjectKind::Documents, bad, DocumentField::Text), damaged);
}

TEST_F(TableViewTest, ThePrintShowsTheColumnLabelsAndEveryCell)
{
    // The folder for the captured prints has to exist before the capture is given its name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prints")));
    testutil::PrintCapture capture(dir.file(QStringLiteral("prints")));
    Open();
    ASSERT_TRUE(browser().PrintCodedText(true));
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_EQ(pages.size(), 1);
    // The title, a column label and two cells. The table itself stores no headings, so "Column 2"
    // is a label made from the column's number.
    for (const QString& text : {QStringLiteral("Survey"), QStringLiteral("Column 2"), kCells[1][0], kCells[2][0]})
        EXPECT_TRUE(pages[0].contains(text)) << text.toStdString();
}

TEST_F(TableViewTest, MemosOfCellsStandBesideTheirCellsApartAndOnlyWhileTheCellIsInView)
{
    // Forty rows, so that the last ones start out of view.
    QList<QStringList> cells;
    for (int row = 0; row < 40; ++row)
        cells.append({QStringLiteral("Row %1").arg(row + 1), QStringLiteral("Note %1").arg(row + 1)});
    const qint32 long_ = AddDocument(group, QStringLiteral("Long"), TableBytes(cells), TextCoderWindow::Table);
    // A memo of a cell: Page = column + 1, Pos = the row from 0.
    const auto memoAt = [&](qint32 row, qint32 column) { return doc.GetMemosAndLinks().NewDocumentMemo(long_, column + 1, row, row + 1); };
    const qint32 first = memoAt(0, 0);
    // Two memos in different cells of row 1, so that both want the same height in the margin.
    const qint32 sameRow = memoAt(1, 0);
    const qint32 besideIt = memoAt(1, 1);
    const qint32 far = memoAt(39, 1);
    document = long_;
    Open();
    browser().Refresh(true);
    ASSERT_EQ(browser().GetMemoCount(), 4);
    // Looks the memo up again at each call, so a position read after scrolling is the current one.
    // The static empty item is there only because a reference must be returned when no memo
    // matches; that case is already recorded as a failure.
    const auto mark = [&](qint32 memo) -> const InTextMemoItem& {
        for (int i = 0; i < browser().GetMemoCount(); ++i)
            if (browser().MemoAt(i).row.ID == memo)
                return browser().MemoAt(i);
        static const InTextMemoItem none;
        ADD_FAILURE() << "no memo " << memo;
        return none;
    };
    // The top of a row in the coordinates of the memo margin, where the icons are placed. The row
    // has to be in view, or RowExtent() gives no answer.
    const auto cellTop = [&](qint32 row) {
        int top = 0;
        int bottom = 0;
        EXPECT_TRUE(table().RowExtent(row, top, bottom));
        return top + table().geometry().top() - browser().MemoMargin()->geometry().top();
    };
    EXPECT_EQ(mark(first).y, cellTop(0) + 3);
    // Two memos of one row: the second 15 pixels below the first.
    const int rowOne = cellTop(1) + 3;
    // An icon stands 3 pixels below the top of its row unless that brings it too near to the one
    // above. With the first row at 0 and rows 12 pixels high, row 1 asks for 15, but the icon at 3
    // pushes it down to 18.
    EXPECT_EQ(std::min(mark(sameRow).y, mark(besideIt).y), std::max(rowOne, mark(first).y + 15));
    // Only the distance is fixed here; which of the two comes first is left open, hence the
    // minimum above and the absolute value.
    EXPECT_EQ(std::abs(mark(sameRow).y - mark(besideIt).y), 15);
    // A memo whose cell is out of view stays in the list and is placed at -100, above the visible
    // margin.
    EXPECT_EQ(mark(far).y, -100);
    EXPECT_GE(browser().MemoMargin()->width(), 22);

    // A double click on the icon opens the memo.
    const QPoint icon(7, mark(first).y + 4);
    QTest::mouseDClick(browser().MemoMargin(), Qt::LeftButton, {}, icon);
    ASSERT_NE(frame->Memos().MemoWindow(), nullptr);
    EXPECT_EQ(frame->Memos().MemoWindow()->CurrentMemo(), first);

    // Showing the memo again shows its cell, and the memo beside it.
    ASSERT_TRUE(browser().SelectMemoById(far));
    EXPECT_EQ(grid().currentIndex(), grid().model()->index(39, 1));
    EXPECT_EQ(mark(far).y, cellTop(39) + 3);
    EXPECT_EQ(mark(first).y, -100);

    // Scrolled back by the user, the icons follow the rows.
    grid().scrollToTop();
    EXPECT_EQ(mark(first).y, cellTop(0) + 3);
    EXPECT_EQ(mark(far).y, -100);

    // A cell scrolled away sideways hides its memo too.
    grid().setColumnWidth(0, grid().viewport()->width() + 50);
    grid().setColumnWidth(1, grid().viewport()->width() + 50);
    QCoreApplication::processEvents();  // the scroll range follows the width
    ASSERT_GT(grid().horizontalScrollBar()->maximum(), 0);
    grid().horizontalScrollBar()->setValue(grid().horizontalScrollBar()->maximum());
    // Both rows are in view after the scroll to the top, so only the column decides: the first
    // memo belongs to column 0, the other to column 1.
    EXPECT_EQ(mark(first).y, -100);
    EXPECT_NE(mark(besideIt).y, -100);
}

TEST_F(TableViewTest, ThePrintWithCodesHasTheUserHeaderFooterBarsAndACodeColumnOfTheOptionsWidth)
{
    // A name longer than any code column, so that the column takes its
    // whole share of the page.
    const qint32 wordy = AddCode(QStringLiteral("Wordy %1").arg(QStringLiteral("name ").repeated(30)), 0, 3);
    AddCoding(document, wordy, 0, 20,
              {{CodingField::IsText, 2}, {CodingField::Page, 1}, {CodingField::PosX1, 1},
               {CodingField::StartPara, 2}, {CodingField::FinishPara, 2}});
    // A memo in row 0, so that the print with codes also has a memo column. It takes up room in
    // both of those prints and so drops out of their difference.
    ASSERT_GT(doc.GetMemosAndLinks().NewDocumentMemo(document, 2, 0, 1), 0);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prints")));
    testutil::PrintCapture capture(dir.file(QStringLiteral("prints")));
    Open();
    g_prnexpOptions.SetString(PrnexpOption::HeaderText, QStringLiteral("Confidential"));
    g_prnexpOptions.SetInt(PrnexpOption::HeaderAlignment, 2);
    g_prnexpOptions.SetString(PrnexpOption::FooterText, QStringLiteral("Team Nord"));
    g_prnexpOptions.SetInt(PrnexpOption::FooterAlignment, 0);
    // Sets the width option, prints and returns the file of that print. Each result is kept under
    // its own name, because the capture only tells the latest file.
    const auto print = [&](bool withCodes, int option) {
        g_prnexpOptions.SetInt(PrnexpOption::CodeColumnWidth, option);
        EXPECT_TRUE(browser().PrintCodedText(withCodes));
        return capture.LastFile();
    };
    const QString plain = print(false, 1);
    const QString tenth = print(true, 0);
    const QString fifth = print(true, 1);
    // The options are global and would reach the tests that run after this one, so they are set
    // back before the first check that could end the test.
    g_prnexpOptions.SetString(PrnexpOption::HeaderText, QString());
    g_prnexpOptions.SetInt(PrnexpOption::HeaderAlignment, 0);
    g_prnexpOptions.SetString(PrnexpOption::FooterText, QString());
    g_prnexpOptions.SetInt(PrnexpOption::FooterAlignment, 0);
    g_prnexpOptions.SetInt(PrnexpOption::CodeColumnWidth, 1);

    // value(0) gives an empty text if the print has no page, so the checks below fail instead of
    // reading past the end of the list.
    const QString plainText = testutil::PrintedPages(plain).value(0);
    const QString codedText = testutil::PrintedPages(fifth).value(0);
    for (const QString& text : {QStringLiteral("Confidential"), QStringLiteral("Team Nord"), QStringLiteral("Survey"),
                                kCells[1][0]}) {
        EXPECT_TRUE(plainText.contains(text)) << text.toStdString();
        EXPECT_TRUE(codedText.contains(text)) << text.toStdString();
    }
    // The code's name labels its bar only in the print with codes.
    EXPECT_FALSE(plainText.contains(QStringLiteral("Wordy")));
    EXPECT_TRUE(codedText.contains(QStringLiteral("Wordy")));
    // Where the first cell's text starts on the page, in points.
    const auto leftOf = [](const QString& file, const QString& text) -> qreal {
        QPdfDocument pdf;
        EXPECT_EQ(pdf.load(file), QPdfDocument::Error::None);
        const int at = int(pdf.getAllText(0).text().indexOf(text));
        EXPECT_GE(at, 0);
        return pdf.getSelectionAtIndex(0, at, int(text.size())).boundingRectangle().left();
    };
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(tenth), QPdfDocument::Error::None);
    const qreal pageWidth = pdf.pagePointSize(0).width();
    const qreal withoutCodes = leftOf(plain, kCells[0][0]);
    const qreal narrow = leftOf(tenth, kCells[0][0]);
    const qreal wide = leftOf(fifth, kCells[0][0]);
    // The grid stands right of the code and memo columns; option 8 gives
    // the code column one tenth of the page, then two.
    EXPECT_GT(narrow, withoutCodes + pageWidth / 10);
    // The memo column is the same in both prints, so what remains is the one extra tenth of the
    // code column. On a page 595 points wide that is 59.5 points; 3 points are allowed for
    // rounding.
    EXPECT_NEAR(wide - narrow, pageWidth / 10, 3);
}

TEST(TableCellDrawing, CellsLookAsTheStyleDrawsThemWithEveryStateOfACell)
{
    // Short, empty, cut at the edge, right to left, a cell coded, cells
    // selected, the current one focused.
    const QList<QStringList> cells = {
        {QStringLiteral("Bees"), QString(), QStringLiteral("A long answer that runs far past the cell's edge")},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD and more"), QStringLiteral("Honey"),
         QStringLiteral("Another long answer, cut where its cell ends")},
    };
    CTableWnd window;
    window.resize(420, 160);
    ASSERT_TRUE(window.LoadTable(TableBytes(cells), 0, 0));
    // Colours the cell "Honey" as a coded one. A COLORREF holds red in its lowest byte, so this
    // value is pure red.
    window.SetCellColours({{CTableWnd::CellKey(1, 1), COLORREF(0x0000FF)}});
    // Makes the cut cell (0, 2) the current one. The loop then adds two more cells to the
    // selection without moving the current cell, so the picture holds both kinds of selected cell.
    window.SelectCell(0, 2);
    for (const auto& [row, column] : {std::pair{1, 0}, {1, 2}})
        window.View()->selectionModel()->select(window.View()->model()->index(row, column),
                                                QItemSelectionModel::Select);
    window.show();
    QCoreApplication::processEvents();
    for (const int zoom : {CTableWnd::kSmallestZoom, CTableWnd::kDefaultZoom, CTableWnd::kLargestZoom}) {
        SCOPED_TRACE(zoom);
        // Only one of the two loops runs, depending on the side from which the wanted zoom is
        // reached.
        while (window.GetZoom() < zoom)
            window.ZoomIn();
        while (window.GetZoom() > zoom)
            window.ZoomOut();
        const QImage fast = window.grab().toImage();
        // The view does not own its delegates, so the table's own one survives the exchange. It
        // has to be put back before the styled one goes out of scope, and the next zoom needs it
        // for its first picture.
        QAbstractItemDelegate* own = window.View()->itemDelegate();
        QStyledItemDelegate styled;
        window.View()->setItemDelegate(&styled);
        const QImage byStyle = window.grab().toImage();
        window.View()->setItemDelegate(own);
        // Exact equality without any tolerance: a single pixel that the table's own drawing sets
        // differently from Qt's styled delegate fails the test.
        EXPECT_EQ(fast, byStyle);
    }
}

// The browser on its own, at a fixed size, for the picture.
class TableViewPicture : public browsertest::BrowserTest {};

TEST_F(TableViewPicture, ACodedTableLooksAsRecorded)
{
    // The browser stands alone here, so the test tells it which viewer to make for a table. This
    // has to happen before Show(), which needs the viewer.
    browser->SetViewerFactory([](qint32 kind, QWidget* parent) -> std::unique_ptr<IDocumentViewer> {
        if (kind == TextCoderWindow::Table)
            return std::make_unique<CTableWnd>(parent);
        return nullptr;
    });
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("Survey"), TableBytes(kCells), TextCoderWindow::Table);
    const qint32 code = AddCode(QStringLiteral("Sweet"), 0, 2);
    // The two codings cover both cells of row 1 completely, 20 and 6 characters, so the picture
    // shows two stripes beside one row and two coloured cells.
    AddCoding(document, code, 0, 20,
              {{CodingField::IsText, 2}, {CodingField::Page, 1}, {CodingField::PosX1, 1},
               {CodingField::StartPara, 2}, {CodingField::FinishPara, 2}});
    AddCoding(document, code, 0, 6,
              {{CodingField::IsText, 2}, {CodingField::Page, 2}, {CodingField::PosX1, 1},
               {CodingField::StartPara, 2}, {CodingField::FinishPara, 2}});
    Show(document);
    browser->SetColourAll(true);
    browser->Refresh(true);
    // Lets pending layout and painting finish, so that the picture shows the final state.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(
        browser.get(), testutil::DataPath(QStringLiteral("screenshots/browser/codedtable.png"))));
}

}  // namespace
