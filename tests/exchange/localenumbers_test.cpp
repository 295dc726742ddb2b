// Real numbers through every writer and reader of tables under the user
// locales de_DE, fr_FR and en_US: each number written comes back as the
// same number. The reference is the number itself (a double literal); the
// workbooks are read back by the sheet XML directly (common/workbookreader.h)
// and by the program's own reader for the cell's kind.

#include "common/workbookreader.h"
#include "document/docfixture.h"
#include "exchange/projectworkbooks.h"
#include "exchange/tableexports.h"
#include "exchange/tableimports.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/tablewriter.h"
#include "foundation/workbook.h"
#include "store/fieldvalue.h"
#include "store/topictable.h"

#include <QFile>

namespace {

using namespace doctest;

constexpr double kNumbers[] = {2.125, 0.125, 12.345, 2.5, 1234.5, -0.125, 1e-7};
const char* const kLocales[] = {"de_DE", "fr_FR", "en_US"};

class ChooseAll : public IImportColumnsChooser {
public:
    bool ChooseColumns(const TopicDatabase&, qint32, QList<ImportColumn>&) override { return true; }
};

class LocaleNumbers : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        doc.SetExportService(&exports);
        TableExports::SetOpener({});
        BuildOptionDefinitions();
        m_savedEnglish = g_qdaOptions.GetString(QdaOption::EnglishColumnNames);
        g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("1"));
        NewProject();
    }
    void TearDown() override
    {
        g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, m_savedEnglish);
        DocTest::TearDown();
    }
    qint32 Variable(const QString& name, qint32 type)
    {
        FieldDescriptor field;
        field.Name = name;
        field.Type = type;
        field.State = FieldState::UserVariable;
        EXPECT_TRUE(db().AddField(ObjectKind::Documents, field));
        return field.ID;
    }
    double Real(qint32 document, qint32 fieldId)
    {
        RowBuffer row;
        FieldValue value;
        EXPECT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
        EXPECT_TRUE(row.GetFieldValue(fieldId, value));
        return value.GetReal();
    }
    void SetReal(qint32 document, qint32 fieldId, double number)
    {
        RowBuffer row;
        FieldValue value;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
        ASSERT_TRUE(row.GetFieldValue(fieldId, value));
        ASSERT_TRUE(value.SetReal(number));
        ASSERT_TRUE(row.Commit(RowBuffer::WithUserVariables));
    }

    TableExports exports;

private:
    QString m_savedEnglish;
};

// The cell a workbook writer makes of a real's text, as each writer gives
// it: the display form, the form with 17 digits and the list's two decimals.
TEST_F(LocaleNumbers, ObjectCellsReadTheTextsTheWritersGive)
{
    CWorkbook book;
    QString file = dir.file(QStringLiteral("formats.xlsx"));
    ASSERT_TRUE(book.CreateFor(file, nullptr));
    const ObjectSheetFormats formats = ObjectSheetFormats::Add(book, 0);
    for (const char* name : kLocales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const double number : kNumbers) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(number));
            const ObjectCell shown = ObjectCellOf(ObjectCellKind::Real, QString::asprintf("%g", number), formats, nullptr);
            EXPECT_EQ(shown.kind, ObjectCell::Number);
            EXPECT_DOUBLE_EQ(shown.number, number);
            const ObjectCell exact = ObjectCellOf(ObjectCellKind::Real, QString::number(number, 'g', 17), formats, nullptr);
            EXPECT_EQ(exact.number, number);
            const ObjectCell listed = ObjectCellOf(ObjectCellKind::Real, QString::asprintf("%.2f", number), formats, nullptr);
            EXPECT_DOUBLE_EQ(listed.number, QString::asprintf("%.2f", number).toDouble());
        }
    }
}

// Document variables out as a workbook and as tab text, and the tab text
// and the workbook read back in by the variables import.
TEST_F(LocaleNumbers, VariablesKeepTheirNumbersThroughWorkbooksTabTextAndImports)
{
    const qint32 score = Variable(QStringLiteral("Score"), FieldType::Real);
    QList<qint32> documents;
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const qint32 document = AddDocument(0, QStringLiteral("D%1").arg(i + 1));
        SetReal(document, score, kNumbers[i]);
        documents.append(document);
    }
    for (const char* name : kLocales) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));

        QString book = dir.file(QStringLiteral("variables-%1.xlsx").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(projectworkbooks::ExportDocumentVariables(doc, book, QStringLiteral("Variables"), false));
        const testutil::SheetContent xml = testutil::ReadXlsxSheet(book);
        WorkbookSheetContent sheet;
        ASSERT_TRUE(ReadWorkbookSheet(book, 0, sheet));
        int column = -1;
        for (int c = 0; c < sheet.columns; ++c)
            if (sheet.Text(0, c) == u"Score")
                column = c;
        ASSERT_GE(column, 0);
        for (qsizetype i = 0; i < documents.size(); ++i) {
            SCOPED_TRACE(kNumbers[i]);
            EXPECT_EQ(sheet.Cell(int(i) + 1, column).kind, WorkbookCell::Number);
            EXPECT_EQ(QLocale::c().toDouble(xml.Cell(int(i) + 1, column)), kNumbers[i]);
        }

        const QString text = dir.file(QStringLiteral("variables-%1.txt").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(doc.GetExports().WriteTabTextFile(doc, text, nullptr, TableExportOption::Unicode));
        QString table;
        ASSERT_TRUE(tableimport::ReadTableTextFile(text, table));
        const QStringList lines = table.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const qsizetype textColumn = lines.value(0).split(u'\t').indexOf(QStringLiteral("Score"));
        ASSERT_GE(textColumn, 0) << table.toStdString();
        ASSERT_EQ(lines.size(), documents.size() + 1);
        for (qsizetype i = 0; i < documents.size(); ++i)
            EXPECT_EQ(QLocale::c().toDouble(lines.at(i + 1).split(u'\t').value(textColumn)), kNumbers[i])
                << lines.at(i + 1).toStdString();

        // Read back in over values set to 0: the tab text, then the workbook.
        ChooseAll chooser;
        for (const bool fromBook : {false, true}) {
            SCOPED_TRACE(fromBook ? "workbook" : "tab text");
            for (const qint32 document : documents)
                SetReal(document, score, 0);
            QString imported;
            if (fromBook)
                ASSERT_TRUE(tableimport::ReadExcelSheetText(book, imported));
            else
                imported = table;
            ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), imported, false, false, 0));
            for (qsizetype i = 0; i < documents.size(); ++i)
                EXPECT_EQ(Real(documents.at(i), score), kNumbers[i]) << i;
        }
    }
}

// An object sheet (here the documents' list with a real variable) keeps
// every digit of a real: the cell holds the number, not its six-digit
// display form.
TEST_F(LocaleNumbers, ObjectSheetsKeepEveryDigitOfTheirReals)
{
    const qint32 score = Variable(QStringLiteral("Score"), FieldType::Real);
    const struct Case {
        double number;
        const char* text;
    } cases[] = {
        {1234567.891, "1234567.891"}, {0.1, "0.1"},           {2.5, "2.5"},        {1e-7, "1e-07"},
        {-2.125, "-2.125"},           {123456789012.5, "123456789012.5"},          {1.5e300, "1.5e+300"},
        {-98765.4321, "-98765.4321"},
    };
    QList<qint32> documents;
    for (const Case& c : cases) {
        const qint32 document = AddDocument(0, QStringLiteral("D%1").arg(documents.size() + 1));
        SetReal(document, score, c.number);
        documents.append(document);
    }
    for (const char* name : kLocales) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QString book = dir.file(QStringLiteral("documents-%1.xlsx").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(
            doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Documents, documents, book, false, nullptr));
        const testutil::SheetContent xml = testutil::ReadXlsxSheet(book);
        WorkbookSheetContent sheet;
        ASSERT_TRUE(ReadWorkbookSheet(book, 0, sheet));
        int column = -1;
        for (int c = 0; c < sheet.columns; ++c)
            if (sheet.Text(0, c) == u"Score")
                column = c;
        ASSERT_GE(column, 0);
        for (qsizetype i = 0; i < documents.size(); ++i) {
            SCOPED_TRACE(cases[i].text);
            EXPECT_EQ(sheet.Cell(int(i) + 1, column).kind, WorkbookCell::Number);
            EXPECT_EQ(QLocale::c().toDouble(xml.Cell(int(i) + 1, column)), cases[i].number);
        }
    }
}

// A column's numbers are read by one rule: in the C form ("." decimal
// point, no grouping) when every number of the column reads so, else in
// the user's locale when every one reads so; only a column that fits
// neither is read cell by cell, C form first. Expected values by hand.
TEST_F(LocaleNumbers, AnImportedColumnReadsItsNumbersByOneRule)
{
    const struct Case {
        const char* locale;
        QStringList cells;
        QList<double> values;
    } cases[] = {
        {"de_DE", {"1.234", "12.345,67"}, {1234, 12345.67}},
        {"de_DE", {"1.234", "2.5"}, {1.234, 2.5}},
        {"de_DE", {"1,5", "2"}, {1.5, 2}},
        {"de_DE", {"2.5", "3,5"}, {2.5, 3.5}},   // neither form reads both
        {"en_US", {"1.234", "12,345.67"}, {1.234, 12345.67}},
        {"en_US", {"1.234", "2.5"}, {1.234, 2.5}},
        {"fr_FR", {"1.234", "2,5"}, {1.234, 2.5}},
        {"fr_FR", {QStringLiteral("1\u202F234,5"), "2,5"}, {1234.5, 2.5}},
    };
    QList<qint32> documents;
    for (int i = 0; i < 2; ++i)
        documents.append(AddDocument(0, QStringLiteral("D%1").arg(i + 1)));
    ChooseAll chooser;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.cells.join(u' ').toStdString());
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString name = QStringLiteral("Value%1").arg(++round);
        QString table = QStringLiteral("Textgroup\tTextname\t") + name + QStringLiteral("\r\n");
        for (qsizetype i = 0; i < c.cells.size(); ++i)
            table += QStringLiteral("\tD%1\t").arg(i + 1) + c.cells.at(i) + QStringLiteral("\r\n");
        ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), table, false, false, 0));
        FieldDescriptor field;
        ASSERT_TRUE(db().FindFieldByName(ObjectKind::Documents, name, field));
        EXPECT_EQ(field.Type, FieldType::Real);
        for (qsizetype i = 0; i < c.values.size(); ++i)
            EXPECT_DOUBLE_EQ(Real(documents.at(i), field.ID), c.values.at(i)) << i;
    }
}

}  // namespace
