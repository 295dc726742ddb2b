// Both trees written as a workbook and as rich text, and read back.

#include "treefixture.h"

#include "foundation/workbook.h"
#include "platform/rtf/rtfreader.h"
#include "store/topicdatabase.h"

#include <QTextDocument>

#include <gmock/gmock.h>

using testing::ElementsAre;
using treetest::TreeTest;

namespace {

// Reads the file back through the RTF reader and returns one entry per paragraph, empty ones
// included. Failures here are only EXPECTs, so the caller still gets whatever was read and its
// comparison fails as well.
QStringList RichTextLines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    EXPECT_TRUE(rtf::ReadRtf(file.readAll(), document).ok);
    // Both paragraph separators and newlines end up as line breaks, so the result doesn't depend
    // on which one the text holds.
    return document.toPlainText().split(QChar::ParagraphSeparator).join('\n').split('\n');
}

TEST_F(TreeTest, TheCodeSystemIsWrittenAsAWorkbookWithOneColumnPerLevel)
{
    BuildProject();
    const QString target = dir.file(QStringLiteral("codes.xlsx"));
    QString saved;
    QString error;
    ASSERT_TRUE(codeTree.ExportToExcel(target, false, true, false, &saved, &error)) << error.toStdString();
    EXPECT_EQ(saved, target);
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(target, 0, sheet, &error)) << error.toStdString();
    // Names stand in the column of their level, the counts after the deepest.
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("Emotions"));
    // Row and column count from 0: Joy is the second code and one level down, so it lands in (1,
    // 1).
    EXPECT_EQ(sheet.Text(1, 1), QStringLiteral("Joy"));
    // The deepest code, "At night", is on level 2, which puts the counts in column 3 for every
    // row.
    EXPECT_EQ(sheet.Cell(1, 3).kind, WorkbookCell::Number);
    EXPECT_EQ(sheet.Cell(1, 3).number, 3.0);
    EXPECT_EQ(sheet.Text(3, 2), QStringLiteral("At night"));
    EXPECT_EQ(sheet.Text(4, 0), QStringLiteral("Places"));
    // One row per code and no heading row: Emotions, Joy, Fear, At night, Places. The code sets of
    // the project add none.
    EXPECT_EQ(sheet.rows, 5);
}

TEST_F(TreeTest, BothTreesAreWrittenAsRichTextWithMemos)
{
    BuildProject();
    // AttachMemo stores only a title; this memo needs a text, since the text is what the export
    // prints.
    const qint32 memo = Add(ObjectKind::Memos, {{MemoField::Title, QStringLiteral("Joy")},
                                             {MemoField::Text, QByteArray("{\\rtf1\\ansi Everything about joy}")}});
    RowBuffer row;
    FieldValue value;
    // The value stands for the field inside the row buffer, so SetInt changes the buffer and
    // Commit stores it. The trees are not reopened afterwards.
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, codeJoy, row, false) && row.GetFieldValue(CodeField::MemoID, value));
    value.SetInt(memo);
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));

    const QString codes = dir.file(QStringLiteral("codes.rtf"));
    ASSERT_TRUE(codeTree.ExportToExcel(codes, true, false, false));
    EXPECT_THAT(RichTextLines(codes), ElementsAre("Emotions [0]", "Joy [3]", "Everything about joy", "Fear [0]",
                                                  "At night [0]", "Places [0]"));
    const QString documents = dir.file(QStringLiteral("documents.rtf"));
    ASSERT_TRUE(docTree.ExportToExcel(documents, false, false, false));
    // Loose page has group 0 and so follows the root directly. A set member is written with its
    // group in front, as in Interviews\Anna.
    EXPECT_THAT(RichTextLines(documents),
                ElementsAre("Documents", "\t\tLoose page", "Interviews", "\t\tAnna", "\t\tBen", "Notes",
                            "\t\tField note", "Sets", "Women", "\t\tInterviews\\Anna"));
}

TEST_F(TreeTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    BuildProject();
    // Neither parent folder exists, so the file can't be created.
    const QString target = dir.file(QStringLiteral("missing/folder/codes.rtf"));
    QString error;
    EXPECT_FALSE(codeTree.ExportToExcel(target, false, false, false, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
