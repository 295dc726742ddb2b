// Tables pasted in "Edit text" where the text cannot hold a table: into a
// cell of a table, or holding a table themselves. What the window shows is
// what is stored: every pasted cell's words, and the codings and memos
// after the paste on the words they were on, after "Edit text" off and
// after the project is opened again.

#include "app/framehelp.h"
#include "app/helpcontroller.h"
#include "browser/studyframe.h"
#include "document/memosandlinks.h"
#include "foundation/commandids.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"

#include <QTextTable>

namespace {

const QByteArray kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";

/// Rows of cells in RTF; a cell may hold RTF of its own (a nested table).
QByteArray Rows(const QList<QList<QByteArray>>& rows)
{
    QByteArray rtf;
    for (const QList<QByteArray>& row : rows) {
        rtf += "\\trowd";
        for (qsizetype i = 1; i <= row.size(); ++i)
            rtf += "\\cellx" + QByteArray::number(2500 * i);
        for (const QByteArray& cell : row)
            rtf += "\\pard\\intbl " + cell + "\\cell";
        rtf += "\\row";
    }
    return rtf;
}

const QByteArray kGrid = kRtfHead + "Before the grid.\\par "
                         + Rows({{"Aye red", "Bee orange", "Cee yellow"},
                                 {"Dee green", "Eee teal", "Eff cyan"},
                                 {"Gee blue", "Aitch indigo", "Eye violet"}})
                         + "\\pard After the grid.\\par Last words here.}";

/// A table of two rows copied from another program.
const QByteArray kTwoByTwo = kRtfHead + Rows({{"Kay one", "Ell two"}, {"Em three", "En four"}}) + "}";
/// A table whose first cell holds a table of one row.
const QByteArray kTableInTable =
    kRtfHead + Rows({{"Oh outer\\par\\itap2 Pea inner\\nestcell Queue inner\\nestcell\\nestrow\\itap1 ", "Ar side"},
                     {"Ess below", "Tee last"}})
    + "}";

struct PasteCase {
    const char* name;
    const char* caretAfter;  // the caret goes right after these words
    QByteArray rtf;
    QStringList words;  // of the pasted cells
};

void PrintTo(const PasteCase& test, std::ostream* out)
{
    *out << test.name;
}

class PastedTables : public browsertest::StudyFrame, public ::testing::WithParamInterface<PasteCase> {
protected:
    void SetUp() override
    {
        StudyFrame::SetUp();
        ChangeStudy([&](CKorDoc& maker, TopicDatabase& store) {
            grid = AddToStudy(store, QStringLiteral("Grid"), kGrid);
            const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
            hidden->StreamInRtf(&kGrid, false);
            const QString stored = hidden->TextMap().text();
            const ParagraphMap paragraphs = GetParagraphRanges(*hidden);
            // Before every place a case pastes at, between them, and after.
            for (const char* words : {"red", "Bee orange", "Eee", "Aitch indigo", "grid.", "words here"}) {
                const qint32 start = qint32(stored.indexOf(QString::fromLatin1(words)));
                const qint32 end = start + qint32(qstrlen(words));
                ASSERT_GE(start, 0) << words;
                const qint32 key = doctest::AddRow(
                    store, ObjectKind::Codings,
                    {{CodingField::Document, grid}, {CodingField::Code, honey},
                     {CodingField::StartChar, start}, {CodingField::FinishChar, end},
                     {CodingField::StartPara, ParagraphOfPosition(start, true, paragraphs)},
                     {CodingField::FinishPara, ParagraphOfPosition(end, false, paragraphs)},
                     {CodingField::IsText, 1}, {CodingField::Page, 1}});
                ASSERT_GT(key, 0);
            }
            for (const char* word : {"Cee", "Eye", "Last"}) {
                const qint32 start = qint32(stored.indexOf(QString::fromLatin1(word)));
                const int paragraph = ParagraphOfPosition(start, true, paragraphs);
                ASSERT_GT(maker.GetMemosAndLinks().NewDocumentMemo(grid, 1, start, paragraph), 0);
            }
        });
    }

    void ShowGrid() { ShowDocument(grid); }
    /// Opens another project, then this one again with the grid shown.
    void Reopen() { ReopenDocument(grid); }
    /// The grid's text as read again from the project file.
    QString StoredText()
    {
        const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, grid, DocumentField::Text);
        const std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
        stored->StreamInRtf(&rtf, false);
        return stored->TextMap().text();
    }
    /// What the codings and memos of the grid are on in a text, sorted.
    QStringList Anchored(const QString& in)
    {
        QStringList anchored;
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, grid, keys);
        for (const qint32 key : std::as_const(keys)) {
            const qint32 start = db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar);
            anchored.append(QStringLiteral("coding: ")
                            + in.mid(start, db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar) - start));
        }
        QList<qint32> memos;
        db().GetAllKeys(ObjectKind::Memos, memos);
        for (const qint32 key : std::as_const(memos))
            if (db().GetIntValue(ObjectKind::Memos, key, MemoField::Document) == grid)
                anchored.append(QStringLiteral("memo: ") + in.mid(db().GetIntValue(ObjectKind::Memos, key, MemoField::Pos), 3));
        anchored.sort();
        return anchored;
    }
    /// Whether a table of the window's text lies inside another one's cell.
    bool TableInATable()
    {
        for (QTextBlock block = text().document()->begin(); block.isValid(); block = block.next()) {
            const QTextTable* table = QTextCursor(block).currentTable();
            if (table && table->parentFrame() != text().document()->rootFrame())
                return true;
        }
        return false;
    }

    qint32 grid = 0;
};

}  // namespace

// The pasted cells' words are kept where the window shows them; what came
// after the paste moves with its words.
TEST_P(PastedTables, WhatTheWindowShowsIsStoredWithEveryCellsWords)
{
    const PasteCase& test = GetParam();
    ShowGrid();
    const QString before = StoredText();
    ASSERT_EQ(text().TextMap().text(), before);
    const QStringList anchored = Anchored(before);
    ASSERT_EQ(anchored.size(), 9);

    ASSERT_TRUE(frame->Help().EnterEditMode());
    QCoreApplication::processEvents();
    text().setFocus();
    const int caret = int(before.indexOf(QString::fromLatin1(test.caretAfter)) + qstrlen(test.caretAfter));
    text().SetSel(caret, caret);
    PasteRtf(test.rtf);
    const QString shownWords = text().document()->toPlainText();
    for (const QString& word : test.words)
        EXPECT_TRUE(shownWords.contains(word)) << word.toStdString();
    EXPECT_FALSE(TableInATable());
    const QString shown = text().TextMap().text();
    frame->Commands().Execute(FormatCommand::EditText);
    ASSERT_FALSE(frame->Help().IsEditMode());

    const QString stored = StoredText();
    EXPECT_EQ(testutil::ShowControls(stored), testutil::ShowControls(shown));
    EXPECT_EQ(testutil::ShowControls(text().TextMap().text()), testutil::ShowControls(stored));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, grid, DocumentField::Size), stored.size());
    for (const QString& word : test.words)
        EXPECT_TRUE(stored.contains(word)) << word.toStdString();
    EXPECT_EQ(Anchored(stored), anchored);

    Reopen();
    EXPECT_EQ(testutil::ShowControls(text().TextMap().text()), testutil::ShowControls(stored));
    EXPECT_EQ(Anchored(text().TextMap().text()), anchored);
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, PastedTables,
    ::testing::Values(
        PasteCase{"TableIntoACell", "Gee blue", kTwoByTwo, {"Kay one", "Ell two", "Em three", "En four"}},
        PasteCase{"TableIntoTheLastCell", "Eye violet", kTwoByTwo, {"Kay one", "Ell two", "Em three", "En four"}},
        PasteCase{"TableHoldingATableIntoTheText", "After the grid.", kTableInTable,
                  {"Oh outer", "Pea inner", "Queue inner", "Ar side", "Ess below", "Tee last"}}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });
