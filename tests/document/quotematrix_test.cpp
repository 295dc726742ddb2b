// The quote matrix read back from its RTF, and the crosstab counts: codes
// against documents grouped by conditions on a document variable.

#include "common/variables.h"
#include "document/activation.h"
#include "document/analysistable.h"
#include "document/docfixture.h"
#include "foundation/programpaths.h"
#include "platform/rtf/richeditctrlex.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Exports quote matrices as RTF, loads each written file into a rich edit control and compares its
// plain text cell by cell; the crosstab counts and condition labels are checked directly. Every
// fixture test builds documents with a value in the "Site" variable, codes segments in them and
// passes conditions on that variable as the columns. WrittenText must run before a test looks at
// formatting, because it fills the shared reader. This character ends each table cell in the
// reader's text, so an empty cell shows as two marks in a row.
constexpr QChar kCellMark(0x0007);

class QuoteMatrixTest : public doctest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        // The export looks for its templates under this folder. Both paths end with a slash
        // because file names are appended to them directly.
        g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
        g_program.SettingsFolder = dir.path() + u'/';
        // The returned field ID serves twice: as the field that document rows fill, and as the
        // field that conditions test.
        site = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Site"), FieldType::ShortText);
        ASSERT_NE(site, 0);
    }
    void TearDown() override
    {
        // g_program is global, so it is reset here; otherwise later tests would inherit paths into
        // this test's temporary folder.
        g_program = {};
        DocTest::TearDown();
    }
    qint32 AddSiteDocument(const QString& name, const QString& value)
    {
        return doctest::AddRow(db(), ObjectKind::Documents,
                      {{DocumentField::GroupID, 0}, {DocumentField::Name, name}, {DocumentField::DocType, 0},
                       {DocumentField::Text, doctest::RtfOf({QStringLiteral("one"), QStringLiteral("two")})},
                       {site, value}});
    }
    // The segment brings its own text and paragraph numbers, which need not match the document:
    // "abc" in paragraphs 3 to 5 is used on a text of two paragraphs. The matrix therefore has to
    // print what the coding row stores.
    qint32 AddSegment(qint32 document, qint32 code, const QString& text, qint32 first, qint32 last)
    {
        return AddCoding(document, code, 0, 3,
                         {{CodingField::StartPara, first},
                          {CodingField::FinishPara, last},
                          {CodingField::IsText, 1},
                          {CodingField::Text, doctest::RtfOf({text})}});
    }
    // The comparison numbers used in these tests are 0 for equal, 1 for unequal, 2 for less, 3 for
    // greater and -1 for no comparison at all.
    ActivationCondition SiteIs(const QString& value, qint32 comparison = 0)
    {
        ActivationCondition condition;
        condition.fieldId = site;
        condition.fieldName = QStringLiteral("Site");
        condition.comparison = comparison;
        condition.value = value;
        return condition;
    }
    /// The written file's text in rich-edit positions.
    QString WrittenText(const QString& path)
    {
        QFile file(path);
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray rtf = file.readAll();
        reader.StreamInRtf(&rtf, false);
        QString text;
        // Leaves room for a terminator at two bytes for each UTF-16 unit: 10 characters ask for
        // (10 + 1) * 2 = 22.
        reader.GetText(&text, (reader.GetTextLength() + 1) * 2);
        return text;
    }
    QString Matrix(const QString& name) { return QDir(dir.path()).filePath(name); }

    qint32 site = 0;
    // A member and not a local of WrittenText, so that a test can still search the loaded document
    // and read its formatting.
    CRichEditCtrlEx reader;
};

TEST_F(QuoteMatrixTest, ACellHoldsTheSegmentThenItsSourceOnYellow)
{
    const qint32 doc1 = AddSiteDocument(QStringLiteral("Doc1"), QStringLiteral("X"));
    // Its value is "Y", so no column admits it and its name must not appear in the file.
    AddSiteDocument(QStringLiteral("Doc2"), QStringLiteral("Y"));
    const qint32 code = AddCode(QStringLiteral("Trust"));
    AddSegment(doc1, code, QStringLiteral("abc"), 3, 5);
    QString written;
    // On failure the messages meant for the user are printed, as they tell why the export gave up.
    ASSERT_TRUE(AnalysisTable::ExportQuoteMatrix(doc, {SiteIs(QStringLiteral("X"))}, {code}, false, &written))
        << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(written, Matrix(QStringLiteral("QuoteMatrix01.rtf")));
    const QString text = WrittenText(written);
    EXPECT_TRUE(text.contains(QStringLiteral("Site = X") + kCellMark)) << text.toStdString();
    // The cell holds the segment, a line with the source, and an empty paragraph before the mark.
    EXPECT_TRUE(text.contains(QStringLiteral("Trust") + kCellMark + QStringLiteral("abc\rDoc1, 3-5\r\r") + kCellMark))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Doc2")));

    // The plain text carries no colours, so the background is read from the control's own
    // document.
    QTextCursor found = reader.GetDocument()->find(QStringLiteral("Doc1, 3-5"));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.charFormat().background().color(), QColor(232, 232, 0));
    found = reader.GetDocument()->find(QStringLiteral("abc"));
    // The colour must start at the source line and not spill back over the quoted text.
    EXPECT_NE(found.charFormat().background().color(), QColor(232, 232, 0));
}

TEST_F(QuoteMatrixTest, OneParagraphNamesItOnceAndFiveConditionsFillFourColumns)
{
    const qint32 doc1 = AddSiteDocument(QStringLiteral("Doc1"), QStringLiteral("A"));
    const qint32 doc2 = AddSiteDocument(QStringLiteral("Doc2"), QStringLiteral("B"));
    const qint32 first = AddCode(QStringLiteral("First"));
    const qint32 second = AddCode(QStringLiteral("Second"));
    // First and last paragraph are equal, so the source must read "Doc1, 3" and not "Doc1, 3-3".
    AddSegment(doc1, first, QStringLiteral("alpha"), 3, 3);
    AddSegment(doc2, second, QStringLiteral("beta"), 7, 8);
    const QList<ActivationCondition> five = {SiteIs(QStringLiteral("A")), SiteIs(QStringLiteral("B")),
                                             SiteIs(QStringLiteral("A"), 1), SiteIs(QStringLiteral("B"), 1),
                                             SiteIs(QStringLiteral("C"))};
    QString written;
    ASSERT_TRUE(AnalysisTable::ExportQuoteMatrix(doc, five, {first, second}, false, &written));
    const QString text = WrittenText(written);
    // Header row: the corner and four condition cells; the fifth is left out.
    const QString header = QString(QChar(0xFFF9)) + u'\r' + kCellMark + QStringLiteral("Site = A") + kCellMark
                           + QStringLiteral("Site = B") + kCellMark + QStringLiteral("Site <> A") + kCellMark
                           + QStringLiteral("Site <> B") + kCellMark + QChar(0xFFFB) + u'\r';
    EXPECT_TRUE(text.startsWith(header)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Site = C")));
    // One row per code, exactly: alpha under "A" and "<> B", beta under "B" and "<> A".
    const QString alpha = QStringLiteral("alpha\rDoc1, 3\r\r");
    const QString beta = QStringLiteral("beta\rDoc2, 7-8\r\r");
    // Reading the columns in order: "= A" holds alpha, "= B" and "<> A" are empty, and "<> B"
    // holds alpha again, because "A" differs from "B".
    EXPECT_TRUE(text.contains(QStringLiteral("First") + kCellMark + alpha + kCellMark + kCellMark + kCellMark + alpha
                              + kCellMark))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Second") + kCellMark + kCellMark + beta + kCellMark + beta + kCellMark
                              + kCellMark))
        << text.toStdString();
    // One row start for the header and one for each of the two codes.
    EXPECT_EQ(text.count(QChar(0xFFF9)), 3);
}

TEST_F(QuoteMatrixTest, AHeldFileIsPassedOverAndAMissingTemplateWritesNothing)
{
    const qint32 doc1 = AddSiteDocument(QStringLiteral("Doc1"), QStringLiteral("X"));
    const qint32 code = AddCode(QStringLiteral("Trust"));
    AddSegment(doc1, code, QStringLiteral("abc"), 1, 1);
    ASSERT_TRUE(testutil::WriteFile(Matrix(QStringLiteral("QuoteMatrix01.rtf")), "held"));
    // The lock file is named after the matrix it guards. With the file and its lock both present,
    // the export has to move on to the next number.
    ASSERT_TRUE(testutil::WriteFile(Matrix(QStringLiteral(".~lock.QuoteMatrix01.rtf#")), "lock"));
    QString written;
    ASSERT_TRUE(AnalysisTable::ExportQuoteMatrix(doc, {SiteIs(QStringLiteral("X"))}, {code}, false, &written));
    EXPECT_EQ(written, Matrix(QStringLiteral("QuoteMatrix02.rtf")));
    QFile held(Matrix(QStringLiteral("QuoteMatrix01.rtf")));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // Passing over the name also means leaving the file's content as it was.
    EXPECT_EQ(held.readAll(), QByteArray("held"));

    // Without its templates nothing is written, and the user is told.
    testutil::TempDir empty;
    g_program.ProgramFolder = empty.path() + u'/';
    // Hidden files are listed too, because a name with a leading dot, like the lock file's, would
    // otherwise be left out on some platforms. The same list afterwards shows that no partial
    // output stayed behind.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    messages.texts.clear();
    EXPECT_FALSE(AnalysisTable::ExportQuoteMatrix(doc, {SiteIs(QStringLiteral("X"))}, {code}, false, &written));
    // The variable still held the path of the successful export, so the failed call must have
    // emptied it.
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("TemplateQm1.tab"))) << messages.texts[0].toStdString();
    // No condition: nothing at all.
    messages.texts.clear();
    // The program folder still has no templates, yet no message appears, so an empty list of
    // conditions ends the export before the templates are missed.
    EXPECT_FALSE(AnalysisTable::ExportQuoteMatrix(doc, {}, {code}, false, &written));
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(QuoteMatrixTest, CrosstabCountsWithTotalsAndADocumentInTwoColumns)
{
    const qint32 a = AddSiteDocument(QStringLiteral("A1"), QStringLiteral("A"));
    const qint32 b = AddSiteDocument(QStringLiteral("B1"), QStringLiteral("B"));
    const qint32 c = AddSiteDocument(QStringLiteral("C1"), QStringLiteral("C"));
    const qint32 trust = AddCode(QStringLiteral("Trust"));
    const qint32 doubt = AddCode(QStringLiteral("Doubt"));
    const qint32 other = AddCode(QStringLiteral("Other"));
    AddSegment(a, trust, QStringLiteral("t1"), 1, 1);
    AddSegment(a, trust, QStringLiteral("t2"), 2, 2);
    AddSegment(b, trust, QStringLiteral("t3"), 1, 1);
    AddSegment(c, doubt, QStringLiteral("d1"), 1, 1);
    AddSegment(a, other, QStringLiteral("o1"), 1, 1);   // a code not asked for
    AddCoding(a, 0, 0, 1);                                // a retrieval's temporary row
    // "A1" meets the first and the last condition: operator -1 admits every document.
    const QList<ActivationCondition> conditions = {SiteIs(QStringLiteral("A")), SiteIs(QStringLiteral("B"), 3),
                                                   SiteIs(QString(), -1)};
    QList<qint32> codings;
    QList<qint32> documents;
    // Fills two grids of the same shape, one counting codings and one counting documents. Two
    // codes and three conditions, with one row and one column of totals, give 3 * 4 = 12 numbers
    // each, row by row.
    AnalysisTable::CollectAnalysisTableCodings(doc, conditions, {trust, doubt}, codings, documents, false);
    // Rows: Trust, Doubt, totals; columns: the three conditions, totals.
    EXPECT_EQ(codings, (QList<qint32>{2, 0, 3, 5,  //
                                      0, 1, 1, 2,  //
                                      2, 1, 4, 7}));
    // "A1" counts once under Trust despite its two codings there. The bottom row gives 1, 1 and 3
    // documents, which add up to 5.
    EXPECT_EQ(documents, (QList<qint32>{1, 0, 2, 3,  //
                                        0, 1, 1, 2,  //
                                        1, 1, 3, 5}));

    // Only activated documents: "C1" alone.
    ASSERT_TRUE(doc.GetActivation().ActivateDocument(c, true, ActivationOption::None));
    AnalysisTable::CollectAnalysisTableCodings(doc, conditions, {trust, doubt}, codings, documents, true);
    // The same lists are passed again, so the earlier counts must be replaced. The row for Trust
    // stays, filled with zeros, because "C1" has no coding with that code.
    EXPECT_EQ(codings, (QList<qint32>{0, 0, 0, 0,  //
                                      0, 1, 1, 2,  //
                                      0, 1, 1, 2}));
    Q_UNUSED(b);
}

TEST(ConditionLabels, OperatorsAndTheRowsOwnText)
{
    ActivationCondition condition;
    condition.fieldName = QStringLiteral("Age");
    condition.value = QStringLiteral("30");
    // An unknown operator such as 7 is shown as a question mark, while -1 leaves the field name
    // alone and drops the value.
    const std::pair<int, const char*> cases[] = {{0, "Age = 30"}, {1, "Age <> 30"}, {2, "Age < 30"},
                                                 {3, "Age > 30"}, {7, "Age ? 30"},  {-1, "Age"}};
    for (const auto& [comparison, label] : cases) {
        // One condition is reused with only the operator changed, so a different label can come
        // only from the operator.
        condition.comparison = comparison;
        EXPECT_EQ(AnalysisTable::FormatConditionLabel(condition), QString::fromLatin1(label)) << comparison;
    }
}


// A segment that holds a table goes into its cell as text, each cell's
// words ending with a tab and each row with a paragraph end, as the reader
// flattens a table in a table; none of its words is lost.
TEST_F(QuoteMatrixTest, ASegmentHoldingATableKeepsItsWordsInTheCell)
{
    const qint32 doc1 = AddSiteDocument(QStringLiteral("Doc1"), QStringLiteral("X"));
    const qint32 code = AddCode(QStringLiteral("Trust"));
    // Raw RTF: a paragraph, then one table row with the cells "Kay" and "Ell", then a closing word
    // without a paragraph end of its own.
    AddCoding(doc1, code, 0, 3,
              {{CodingField::StartPara, 2}, {CodingField::FinishPara, 4}, {CodingField::IsText, 1},
               {CodingField::Text, QByteArray("{\\rtf1\\ansi abc\\par\\trowd\\cellx1000\\cellx2000\\intbl Kay\\cell Ell"
                                              "\\cell\\row\\pard def}")}});
    QString written;
    ASSERT_TRUE(AnalysisTable::ExportQuoteMatrix(doc, {SiteIs(QStringLiteral("X"))}, {code}, false, &written))
        << messages.texts.join(u'\n').toStdString();
    const QString text = WrittenText(written);
    // The inner cells become tabs and bring no cell marks, which would shift the columns of the
    // matrix. The source still starts on a new line, although "def" had no paragraph end.
    EXPECT_TRUE(text.contains(QStringLiteral("Trust") + kCellMark + QStringLiteral("abc\rKay\tEll\t\rdef\rDoc1, 2-4\r\r")
                              + kCellMark))
        << testutil::ShowControls(text).toStdString();
}

}  // namespace
