// A selection over the cells of a rich-text table, made with the mouse in
// the browser, is coded as it shows selected: cells that are one stretch of
// the text (along a row, whole rows) as one coding, a block of cells over
// several rows as one coding per cell.

#include "app/browsercodingcontroller.h"
#include "app/framehelp.h"
#include "app/helpcontroller.h"
#include "browser/studyframe.h"
#include "document/codings.h"
#include "common/dropdelivery.h"
#include "foundation/commandids.h"
#include "platform/rtf/richtextmap.h"

#include <QTextTable>

#include <functional>

namespace {

const QByteArray kTableRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Before the table.\\par"
                           "\\trowd\\cellx3000\\cellx6000\\intbl Aaaa alpha bravo ends.\\cell "
                           "Bbbb india lima ends.\\cell\\row"
                           "\\trowd\\cellx3000\\cellx6000\\intbl Cccc oscar papa ends.\\cell "
                           "Dddd tango uniform ends.\\cell\\row"
                           "\\pard After the table.\\par}");

class CellSelection : public browsertest::StudyFrame {
protected:
    void SetUp() override
    {
        StudyFrame::SetUp();
        ChangeStudy([&](CKorDoc&, TopicDatabase& store) {
            table = AddToStudy(store, QStringLiteral("Table"), kTableRtf);
        });
    }

    void ShowTable() { ShowDocument(table); }

    /// The left edge of a character, where a click puts the caret before it.
    QPoint Before(int position) { return browsertest::PointOfPosition(text(), position) - QPoint(3, 0); }

    enum class Mouse { ShiftClick, Drag };
    /// Selects from two characters into one word to two into another.
    void Select(Mouse how, const char* from, const char* to)
    {
        QWidget* viewport = text().viewport();
        // A click away from any selection drops it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Before(At("After")));
        const QPoint start = Before(At(from) + 2);
        const QPoint end = Before(At(to) + 2);
        if (how == Mouse::ShiftClick) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, start);
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, end);
            return;
        }
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, end, viewport->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    }
    /// Codes the selection with Honey from the code tree's context menu.
    void CodeWithHoney()
    {
        CTreePaneBase& codes = *frame->CodeTree();
        QTest::mouseClick(codes.TreeView()->viewport(), Qt::RightButton, {}, LabelPoint(codes, ObjectKind::Codes, honey));
        ASSERT_TRUE(ClickContextCommand(ID_OBJ_WORD_CODE));
    }

    int At(const char* word) { return StudyFrame::At(QString::fromLatin1(word)); }
    /// The cell that begins with a word: from its first character up to
    /// its cell end.
    QPair<int, int> Cell(const char* first)
    {
        const int start = At(first);
        return {start, int(text().TextMap().text().indexOf(QChar(rtf::kCellEnd), start))};
    }
    static QString Range(int start, int end) { return QStringLiteral("%1-%2").arg(start).arg(end); }
    static QString Range(QPair<int, int> first, QPair<int, int> last) { return Range(first.first, last.second); }

    /// The codings of the table document as "start-end", sorted.
    QStringList TableCodings()
    {
        QStringList codings;
        for (const qint32 key : TableCodingKeys())
            codings.append(Range(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar),
                                 db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar)));
        codings.sort();
        return codings;
    }
    /// The name of the code that in-vivo coding of the selection made;
    /// empty unless it made exactly one.
    QString CodeInVivo()
    {
        QList<qint32> codes;
        db().GetAllKeys(ObjectKind::Codes, codes);
        frame->BrowserCoding().OnCodeInVivo();
        QList<qint32> now;
        db().GetAllKeys(ObjectKind::Codes, now);
        for (const qint32 key : std::as_const(codes))
            now.removeOne(key);
        return now.size() == 1 ? doctest::ValueOf(db(), ObjectKind::Codes, now.first(), CodeField::Name) : QString();
    }
    QList<qint32> TableCodingKeys()
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        QList<qint32> own;
        for (const qint32 key : std::as_const(keys))
            if (db().GetIntValue(ObjectKind::Codings, key, CodingField::Document) == table)
                own.append(key);
        return own;
    }
    QTextTable* Grid()
    {
        return qobject_cast<QTextTable*>(text().document()->rootFrame()->childFrames().value(0));
    }

    qint32 table = 0;
};

}  // namespace

TEST_F(CellSelection, TheCodingsCoverTheCellsThatShowSelected)
{
    ShowTable();
    ASSERT_NE(Grid(), nullptr);
    struct Case {
        const char* name;
        Mouse how;
        const char* from;
        const char* to;
        int rows, columns;  // the cells that show selected; 0: the whole table as text
        std::function<QStringList()> codings;
    };
    const Case cases[] = {
        {"along a row", Mouse::ShiftClick, "alpha", "lima", 1, 2,
         [&] { return QStringList{Range(Cell("Aaaa"), Cell("Bbbb"))}; }},
        {"along a row, dragged", Mouse::Drag, "alpha", "lima", 1, 2,
         [&] { return QStringList{Range(Cell("Aaaa"), Cell("Bbbb"))}; }},
        {"over two whole rows", Mouse::ShiftClick, "alpha", "uniform", 2, 2,
         [&] { return QStringList{Range(Cell("Aaaa"), Cell("Dddd"))}; }},
        {"up over two whole rows, dragged", Mouse::Drag, "tango", "alpha", 2, 2,
         [&] { return QStringList{Range(Cell("Aaaa"), Cell("Dddd"))}; }},
        {"down one column", Mouse::ShiftClick, "alpha", "papa", 2, 1,
         [&] { return Sorted({Range(Cell("Aaaa"), Cell("Aaaa")), Range(Cell("Cccc"), Cell("Cccc"))}); }},
        {"up the other column, dragged", Mouse::Drag, "uniform", "lima", 2, 1,
         [&] { return Sorted({Range(Cell("Bbbb"), Cell("Bbbb")), Range(Cell("Dddd"), Cell("Dddd"))}); }},
        {"from the text before into a cell", Mouse::ShiftClick, "table", "alpha", 0, 0,
         [&] { return QStringList{Range(At("table") + 2, Cell("Dddd").second)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.how, c.from, c.to);
        // What shows selected: cells, or the whole table as part of the text.
        const QTextCursor shown = text().textCursor();
        int row = -1, rows = 0, column = -1, columns = 0;
        shown.selectedTableCells(&row, &rows, &column, &columns);
        if (c.rows > 0) {
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(columns, c.columns);
        } else {
            EXPECT_EQ(text().FromDocumentPosition(shown.selectionStart()), At("table") + 2);
            EXPECT_EQ(shown.selectionEnd(), Grid()->lastPosition() + 1);
        }

        messages.texts.clear();
        CodeWithHoney();
        EXPECT_EQ(TableCodings(), c.codings());
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
        // Every coding shows as a stripe.
        EXPECT_EQ(browser().GetStripeCount(), int(TableCodingKeys().size()));
        ASSERT_TRUE(document.DeleteCodings(TableCodingKeys()));
    }
}

// The cells become the code's name with blanks for their marks, and the
// code codes them all.
TEST_F(CellSelection, InVivoCodingOfCellsNamesTheCodeAfterTheirWords)
{
    ShowTable();
    Select(Mouse::ShiftClick, "alpha", "lima");
    EXPECT_EQ(CodeInVivo(), QStringLiteral("Aaaa alpha bravo ends. Bbbb india lima ends."));
    EXPECT_EQ(TableCodings(), QStringList{Range(Cell("Aaaa"), Cell("Bbbb"))});
}

// Cells coded in vivo name the code with their words, every cell of a
// column too; the previews of the codings, written when coding and again
// when an edit rewrites them, show blanks where the marks of cells and rows
// are.
TEST_F(CellSelection, InVivoNamesAndPreviewsShowTheWordsOfEveryCell)
{
    ShowTable();
    const struct {
        const char* name;
        const char* from;
        const char* to;
        QString code;
        QStringList previews;
    } cases[] = {
        {"along a row", "alpha", "lima", QStringLiteral("Aaaa alpha bravo ends. Bbbb india lima ends."),
         {QStringLiteral("Aaaa alpha bravo ends. Bbbb india lima ends.")}},
        {"down a column", "alpha", "papa", QStringLiteral("Aaaa alpha bravo ends. Cccc oscar papa ends."),
         {QStringLiteral("Aaaa alpha bravo ends."), QStringLiteral("Cccc oscar papa ends.")}},
        {"a block of both rows", "alpha", "uniform",
         QStringLiteral("Aaaa alpha bravo ends. Bbbb india lima ends. Cccc oscar papa en"),
         {QStringLiteral("Aaaa alpha bravo ends. Bbbb india lima ends. Cccc oscar papa")}},
    };
    const auto previews = [&] {
        QStringList shown;
        for (const qint32 key : TableCodingKeys())
            shown.append(testutil::ShowControls(doctest::ValueOf(db(), ObjectKind::Codings, key, CodingField::Preview)));
        shown.sort();
        return shown;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(Mouse::ShiftClick, c.from, c.to);
        EXPECT_EQ(CodeInVivo(), c.code);
        EXPECT_EQ(previews(), c.previews);

        // A word of the first cell made bold: the codings over it are
        // written again.
        ASSERT_TRUE(frame->Help().EnterEditMode());
        text().SetSel(At("alpha"), At("alpha") + 5);
        frame->Commands().Execute(BrowserCommand::Bold);
        ASSERT_TRUE(frame->CommitBrowserEdits());
        EXPECT_EQ(previews(), c.previews);
        ASSERT_TRUE(document.DeleteCodings(TableCodingKeys()));
    }
}

// A coding from a cell on into the text after the table (one brought in
// from elsewhere: a selection would hold the whole table) previews its own
// text when an edit writes it again, not the whole table's.
TEST_F(CellSelection, AnEditedCodingFromACellOnPreviewsItsOwnText)
{
    ShowTable();
    CodingRecord record;
    record.TextID = table;
    record.WordID = honey;
    record.StartChar = At("papa");
    record.FinishChar = At("After") + 5;
    record.IsText = 1;
    qint32 action = 0;
    bool written = false;
    document.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    ASSERT_EQ(TableCodingKeys().size(), 1);
    ASSERT_EQ(browser().GetStripeCount(), 1);

    ASSERT_TRUE(frame->Help().EnterEditMode());
    text().SetSel(At("papa"), At("papa") + 4);
    frame->Commands().Execute(BrowserCommand::Bold);
    ASSERT_TRUE(frame->CommitBrowserEdits());
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, TableCodingKeys().first(), CodingField::Preview),
              QStringLiteral("papa ends. Dddd tango uniform ends. After"));
}

// A press on a selected cell keeps the selection to drag it out, and the
// drop on a code codes every cell; a press on a cell the selection passes
// by starts a new selection.
TEST_F(CellSelection, ASelectionOfCellsIsDraggedOutFromEveryCellItHolds)
{
    ShowTable();
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* pressed;
        std::function<QStringList()> codings;  // none: no drag starts
    };
    const Case cases[] = {
        {"along a row, from its last cell", "alpha", "lima", "lima",
         [&] { return QStringList{Range(Cell("Aaaa"), Cell("Bbbb"))}; }},
        {"down a column, from its last cell", "alpha", "papa", "papa",
         [&] { return Sorted({Range(Cell("Aaaa"), Cell("Aaaa")), Range(Cell("Cccc"), Cell("Cccc"))}); }},
        {"down a column, from the cell beside it", "alpha", "papa", "lima", nullptr},
    };
    CTreePaneBase& codes = *frame->CodeTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(Mouse::ShiftClick, c.from, c.to);
        std::unique_ptr<CDragObject> offered;
        QString identity;
        text().SetDragRunner([&](const CDragObject& payload, const QString& project) {
            offered = std::make_unique<CDragObject>(payload);
            identity = project;
            return Qt::CopyAction;
        });
        const QPoint press = Before(At(c.pressed) + 2);
        QTest::mousePress(text().viewport(), Qt::LeftButton, {}, press);
        QTest::mouseMove(text().viewport(), press + QPoint(12, 4));
        QTest::mouseRelease(text().viewport(), Qt::LeftButton, {}, press + QPoint(12, 4));
        text().SetDragRunner({});
        if (!c.codings) {
            EXPECT_FALSE(offered);
            continue;
        }
        ASSERT_TRUE(offered);
        EXPECT_TRUE(testutil::DeliverDrag(codes.TreeView()->viewport(), *offered, identity,
                                          LabelPoint(codes, ObjectKind::Codes, honey)));
        EXPECT_EQ(TableCodings(), c.codings());
        ASSERT_TRUE(document.DeleteCodings(TableCodingKeys()));
    }
}
