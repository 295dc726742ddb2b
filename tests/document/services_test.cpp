// Colour grids of codings by paragraph and the overview table's counts as
// document variables.

#include "objectstest.h"

#include "document/colorhsl.h"
#include "store/topicdatabase.h"

using namespace doctest;

// Turns codings into flat colour grids, and the rows of the overview table into document
// variables. The grids are laid out row by row with one entry for each paragraph: either the
// colour itself, or an index into a second list that holds runs of colours. Their expected values
// depend on the order in which the codings are added. The last test adds its category before
// defining the overview table, because the category's key is then used as a field of that table.
TEST_F(ObjectsTest, ParagraphGridsTakeTheFirstCodingsColourPerCodeAndParagraph)
{
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), {}, QString());
    const qint32 top = AddCode(QStringLiteral("Top"));
    const qint32 sub = AddCode(QStringLiteral("Sub"), top);
    const qint32 other = AddCode(QStringLiteral("Other"));
    // All codings share the same text positions, so only their paragraph range, type and order can
    // decide the grid.
    const auto coding = [&](qint32 code, qint32 type, qint32 first, qint32 last) {
        AddCoding(d, code, 0, 1, {{CodingField::Type, type}, {CodingField::StartPara, first}, {CodingField::FinishPara, last}});
    };
    coding(sub, 9, 2, 3);
    coding(top, 8, 1, 2);
    coding(other, 0x123456, 4, 9);  // runs past the last paragraph
    QList<COLORREF> grid;
    doc.BuildParagraphCodeColors(d, 4, {top, sub, other}, grid, false);
    const COLORREF red = ColorOfType(9), blue = ColorOfType(8);
    // Three codes by four paragraphs, in the order the codes are passed: top fills 1 and 2, sub
    // fills 2 and 3, and other only 4, as its range is cut at the last paragraph.
    EXPECT_EQ(grid, (QList<COLORREF>{blue, blue, 0, 0, 0, red, red, 0, 0, 0, 0, 0x123456}));
    // Top codes only: the subcode's codings count for its top code.
    doc.BuildParagraphCodeColors(d, 4, {top, sub, other}, grid, true);
    // Sub loses its row, leaving 2 * 4 = 8 entries. In paragraph 2 both codings now compete for
    // one cell, and red wins because it was added first.
    EXPECT_EQ(grid, (QList<COLORREF>{blue, red, red, 0, 0, 0, 0, 0x123456}));
}

TEST_F(ObjectsTest, CodelineGridsPointAtRunsOfColoursEndedByZero)
{
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), {}, QString());
    const qint32 e = doc.NewDocument(0, QStringLiteral("E"), {}, QString());
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    AddCoding(d, a, 0, 1, {{CodingField::Type, 1}, {CodingField::StartPara, 1}, {CodingField::FinishPara, 2}});
    AddCoding(d, b, 0, 1, {{CodingField::Type, 2}, {CodingField::StartPara, 2}, {CodingField::FinishPara, 2}});
    AddCoding(e, b, 0, 1, {{CodingField::Type, 3}, {CodingField::StartPara, 3}, {CodingField::FinishPara, 3}});
    QList<qint32> grid;
    QList<COLORREF> colors;
    doc.BuildCodelineColors(3, {d, e}, grid, colors, false);
    const COLORREF c1 = ColorOfType(1), c2 = ColorOfType(2), c3 = ColorOfType(3);
    // Each entry is a position in colors. For d, paragraph 1 points to 1 (c1, then the ending 0)
    // and paragraph 2 to 3 (c1, c2, 0). Position 0 holds a 0, so an empty paragraph points to an
    // empty run.
    EXPECT_EQ(grid, (QList<qint32>{1, 3, 0, 0, 0, 6}));
    EXPECT_EQ(colors, (QList<COLORREF>{0, c1, 0, c1, c2, 0, c3, 0}));
    Activate(ObjectKind::Codes, a);
    doc.BuildCodelineColors(3, {d, e}, grid, colors, true);
    // With activated codes only, the colours of b vanish, so e has no entries left and the run at
    // 3 shrinks to c1.
    EXPECT_EQ(grid, (QList<qint32>{1, 3, 0, 0, 0, 0}));
    EXPECT_EQ(colors, (QList<COLORREF>{0, c1, 0, c1, 0}));
}

TEST_F(ObjectsTest, OverviewCountsBecomeSummedDocumentVariables)
{
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), {}, QString());
    const qint32 e = doc.NewDocument(0, QStringLiteral("E"), {}, QString());
    const qint32 category = AddRow(db(), ObjectKind::DictionaryCategories, {{1, 0}, {2, QStringLiteral("Joy")}});
    ASSERT_TRUE(doc.DefineOverviewTable());
    const TopicTable* table = db().GetTable(ObjectKind::OverviewTable);
    // The document field is found by its position in the table, since its ID is not known
    // beforehand.
    const qint32 documentField = table->Fields().GetAt(3)->ID;
    // Rows per document and code: the document's value is their sum.
    AddRow(db(), ObjectKind::OverviewTable, {{documentField, d}, {category, 2}});
    AddRow(db(), ObjectKind::OverviewTable, {{documentField, d}, {category, 3}});
    AddRow(db(), ObjectKind::OverviewTable, {{documentField, e}, {category, 4}});
    ASSERT_TRUE(doc.TransferTableVariables());
    FieldDescriptor variable;
    ASSERT_TRUE(db().FindFieldByName(ObjectKind::Documents, QStringLiteral("Joy"), variable));
    EXPECT_EQ(variable.State, 0x382);
    // The two rows of d add up: 2 + 3 = 5.
    EXPECT_EQ(Value(ObjectKind::Documents, d, variable.ID), QStringLiteral("5"));
    EXPECT_EQ(Value(ObjectKind::Documents, e, variable.ID), QStringLiteral("4"));
    ASSERT_TRUE(doc.TransferTableVariables());  // the same variable again
    // A repeated transfer sets the value anew; adding to the old one would give 10.
    EXPECT_EQ(Value(ObjectKind::Documents, d, variable.ID), QStringLiteral("5"));
    // Shows that the values reached the project file and not only the tables in memory.
    Reopen();
    EXPECT_EQ(Value(ObjectKind::Documents, d, variable.ID), QStringLiteral("5"));
}
