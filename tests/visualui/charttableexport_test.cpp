// The chart windows' table export: what each view writes to a workbook and
// to tab text, read back through the workbook reader and as bytes.

#include "visual/chartbrowserdlg.h"
#include "visual/charttableexport.h"

#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "document/listnotifyinfo.h"
#include "exchange/tableexports.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/workbook.h"
#include "platform/profile/privateprofile.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

// Supplies captions such as "Code 1" and "Doc 11" for the exported tables. The other owner calls
// stay with the base class, as no test here looks at them.
class NamingOwner : public IChartBrowserOwner {
public:
    void ChartRequest(NotifyHead& record) override
    {
        // Only the ItemInfo record may be cast to ListNotifyInfo, so other requests leave first.
        if (record.code != RequestCode::ItemInfo)
            return;
        auto& info = static_cast<ListNotifyInfo&>(record);
        info.name = QStringLiteral("%1 %2").arg(info.topic == 8 ? QStringLiteral("Code") : QStringLiteral("Doc"))
                        .arg(info.itemId);
        info.handled = true;
    }
};

// Builds a row whose parent flag follows from its level: level 0 has none. The row stays
// collapsed, as expanded is not set, and the tests count on that.
MatrixRow Row(qint32 id, int level, bool hasChildren = false)
{
    MatrixRow row;
    row.id = id;
    row.level = level;
    row.hasChildren = hasChildren;
    row.hasParent = level > 0;
    return row;
}

// Points profile and documents folder at a temporary folder, fixes the workbook format and catches
// files that would be opened. These are global settings, so TearDown undoes them.
class ChartExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        g_program.DocumentsFolder = dir.path();
        // The option outlives the test, so its value is kept here and written back in TearDown.
        m_format = g_qdaOptions.GetInt(QdaOption::ExcelFormat);
        // Format 1 gives .xlsx files, the type the tests name and read back.
        g_qdaOptions.SetInt(QdaOption::ExcelFormat, 1);
        // Records the path of a finished export instead of starting a program for it. The function
        // holds a pointer to this fixture, so TearDown has to take it out again.
        TableExports::SetOpener([this](const QString& path) { opened << path; });
    }
    void TearDown() override
    {
        // The windows are closed and their deletion delivered before the strings and program paths
        // go, because they may still need them while closing.
        for (CChartBrowserDlg* window : windows)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TableExports::SetOpener({});
        g_qdaOptions.SetInt(QdaOption::ExcelFormat, m_format);
        g_pStringStore->Close();
        g_program = {};
    }
    /// Code 1 (collapsed) with children 2, 3, 4, then code 5; one column.
    CChartBrowserDlg* Tree(int variant)
    {
        auto* window = new CChartBrowserDlg(nullptr, &owner, variant);
        windows << window;
        window->m_columnIds = {11};
        window->m_rows = {Row(1, 0, true), Row(2, 1), Row(3, 1), Row(4, 1), Row(5, 0)};
        // One value per row in row order, as there is a single column. Code 1 has a count of 4 but
        // 0 in C, so its counter value can come only from its children.
        window->m_tableB = {4, 1, 0, 2, 3};
        window->m_tableC = {0, 1, 0, 1, 1};
        window->show();
        return window;
    }
    // Reads back the first sheet. A read error is reported with EXPECT because ASSERT cannot be
    // used in a function that returns a value; the caller then gets an empty or partial sheet.
    WorkbookSheetContent Sheet(const QString& path)
    {
        WorkbookSheetContent sheet;
        QString error;
        EXPECT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
        return sheet;
    }
    // Checks for the little-endian byte order mark, skips its two bytes and halves the remaining
    // length to get the number of UTF-16 units. The bytes are taken in host order, so this needs a
    // little-endian machine.
    static QString Utf16(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }

    testutil::TempDir dir;
    // Windows keep a pointer to this object; TearDown destroys them while it still exists.
    NamingOwner owner;
    QList<CChartBrowserDlg*> windows;
    QStringList opened;
    int m_format = 0;
};

TEST_F(ChartExportTest, CollapsedCodeCarriesItsDescendants)
{
    // Counts 4 + 1 + 0 + 2; presence in variant 0 is 1, in variant 1 the sum.
    const struct {
        int variant;
        bool counter;
        double collapsed;
    } cases[] = {{0, false, 7}, {1, false, 7}, {0, true, 1}, {1, true, 2}};
    for (const auto& c : cases) {
        const std::string name = "variant " + std::to_string(c.variant) + (c.counter ? " counter" : "");
        CChartBrowserDlg* window = Tree(c.variant);
        // The command flips the counter, so it is sent only when the window is not yet in the
        // state the case wants.
        if (window->CountsDocuments() != c.counter)
            window->RunCommand(ChartCommand::DocumentCounter);
        // Variant and counter go into the name, for example t01.xlsx, so that no case reads the
        // file of another.
        const QString book = dir.file(QStringLiteral("t%1%2.xlsx").arg(c.variant).arg(c.counter));
        ASSERT_TRUE(window->ExportExcel(book, window->windowTitle())) << name;
        const WorkbookSheetContent sheet = Sheet(book);
        if (c.variant == 0) {
            // Transposed: the visible codes are the columns.
            EXPECT_EQ(sheet.columns, 3) << name;
            EXPECT_EQ(sheet.Text(0, 1), QStringLiteral("Code 1")) << name;
            EXPECT_EQ(sheet.Text(0, 2), QStringLiteral("Code 5")) << name;
            EXPECT_EQ(sheet.Text(1, 0), QStringLiteral("Doc 11")) << name;
            EXPECT_EQ(sheet.Cell(1, 1).number, c.collapsed) << name;
        } else {
            EXPECT_EQ(sheet.rows, 3) << name;
            EXPECT_EQ(sheet.Text(1, 0), QStringLiteral("Code 1")) << name;
            EXPECT_EQ(sheet.Text(2, 0), QStringLiteral("Code 5")) << name;
            EXPECT_EQ(sheet.Cell(1, 1).number, c.collapsed) << name;
        }
        const QString text = dir.file(QStringLiteral("t%1%2.txt").arg(c.variant).arg(c.counter));
        // With true the text is written as UTF-16, which the helper below insists on.
        ASSERT_TRUE(window->ExportText(text, true)) << name;
        // The line starts with a tab for the empty corner cell. Code 5 has no children and shows
        // its own values, 3 as a count and 1 with the counter on. The column id 11 is a document
        // in variant 0 but a code in variant 1.
        const QString expected = c.variant == 0
            ? QStringLiteral("\tCode 1\tCode 5\r\nDoc 11\t%1\t%2\r\n").arg(c.collapsed).arg(c.counter ? 1 : 3)
            : QStringLiteral("\tCode 11\r\nCode 1\t%1\r\nCode 5\t%2\r\n").arg(c.collapsed).arg(c.counter ? 1 : 3);
        EXPECT_EQ(Utf16(text), expected) << name;
    }
    // Four cases with a workbook and a text file each make eight opened files.
    EXPECT_EQ(opened.size(), 8);
}

TEST_F(ChartExportTest, CrosstabRowPercentWithAZeroRowTotal)
{
    auto* window = new CChartBrowserDlg(nullptr, &owner, int(ChartVariant::Crosstab));
    windows << window;
    window->m_rows = {Row(1, 0), Row(2, 0)};
    window->m_columnLabels = {QStringLiteral("a"), QStringLiteral("b")};
    window->m_cellsPerRow = 2;
    // Rows of L + 1 cells (the row total last), then the column totals.
    window->m_tableB = {2, 3, 5, 0, 0, 0, 2, 3, 5};
    window->m_tableD = {1, 1, 1, 0, 0, 0, 1, 1, 1};
    window->show();
    window->RunCommand(ChartCommand::ValueRowPercent);
    const QString book = dir.file(QStringLiteral("crosstab.xlsx"));
    ASSERT_TRUE(window->ExportExcel(book, window->windowTitle()));
    const WorkbookSheetContent sheet = Sheet(book);
    // L + 1 columns and a totals row in the workbook.
    EXPECT_EQ(sheet.columns, 4);
    EXPECT_EQ(sheet.rows, 4);
    EXPECT_EQ(sheet.Text(0, 3), LoadString(102278));
    EXPECT_EQ(sheet.Text(3, 0), LoadString(102278));
    // 2 of 5 is 40, 3 of 5 is 60, and the total against itself is 100.
    EXPECT_EQ(sheet.Cell(1, 1).number, 40);
    EXPECT_EQ(sheet.Cell(1, 2).number, 60);
    EXPECT_EQ(sheet.Cell(1, 3).number, 100);
    // A row total of 0 must give 0 in each cell, not a failed division.
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(sheet.Cell(2, column).number, 0) << column;
    // The totals row is divided by its own total: 3 of 5 is 60.
    EXPECT_EQ(sheet.Cell(3, 2).number, 60);

    // L columns, no totals, "%.1f" in text.
    const QString text = dir.file(QStringLiteral("crosstab.txt"));
    ASSERT_TRUE(window->ExportText(text, true));
    EXPECT_EQ(Utf16(text), QStringLiteral("\ta\tb\r\nCode 1\t40.0\t60.0\r\nCode 2\t0.0\t0.0\r\n"));

    // Column percent over the crosstab's document counts.
    window->RunCommand(ChartCommand::ValueColumnPercent);
    // The values now come from D. Code 1 has 1 of a column total of 1 in both columns, and code 2
    // has 0 of 1.
    window->RunCommand(ChartCommand::CrosstabDocumentCounter);
    ASSERT_TRUE(window->ExportText(text, true));
    EXPECT_EQ(Utf16(text), QStringLiteral("\ta\tb\r\nCode 1\t100.0\t100.0\r\nCode 2\t0.0\t0.0\r\n"));
}

TEST_F(ChartExportTest, ADirectoryInThePlannedPlaceGivesANumberedName)
{
    CChartBrowserDlg* window = Tree(1);
    const QString book = dir.file(QStringLiteral("name.xlsx"));
    // A folder with the wanted file name cannot be overwritten by a file, which forces the export
    // to look for another name.
    ASSERT_TRUE(QDir().mkpath(book));
    ASSERT_TRUE(window->ExportExcel(book, window->windowTitle()));
    ASSERT_EQ(opened.size(), 1);
    // The opener must get the name really used, not the one asked for.
    EXPECT_EQ(QFileInfo(opened.first()).fileName(), QStringLiteral("name(01).xlsx"));
    EXPECT_EQ(Sheet(opened.first()).Text(1, 0), QStringLiteral("Code 1"));
}

TEST_F(ChartExportTest, NoWritableNameIsAnErrorAndOpensNothing)
{
    CChartBrowserDlg* window = Tree(1);
    testutil::ScriptedMessages messages;
    // The folder is missing, so numbered names in it fail as well and the search has to end in one
    // message.
    const QString missing = dir.file(QStringLiteral("no/such/folder/t.xlsx"));
    EXPECT_FALSE(window->ExportExcel(missing, window->windowTitle()));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(ChartExportTest, EightBitTextMarksWhatTheCodePageLacks)
{
    auto* window = new CChartBrowserDlg(nullptr, &owner, int(ChartVariant::Typology));
    windows << window;
    window->m_columnLabels = {QStringLiteral("Größe"), QStringLiteral("b")};
    window->m_rowLabels = {QStringLiteral("Ω row")};
    window->m_cellTexts = {QStringLiteral("1"), QStringLiteral("2")};
    window->m_cellsPerRow = 2;
    window->show();
    testutil::ScriptedMessages messages;
    const QString text = dir.file(QStringLiteral("typology.txt"));
    // Asked once before the code page loses a character; No keeps the code
    // page and marks what it lacks.
    messages.AddAnswers({MessageAnswer::No});
    // With false the text goes through the 8-bit code page, where the Greek letter has no place.
    ASSERT_TRUE(window->ExportText(text, false));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The umlaut and the sharp s survive as single bytes, F6 and DF, while the Greek letter
    // becomes a question mark. The literal is split before "e" because the compiler would
    // otherwise read that letter as another digit of the hex escape.
    EXPECT_EQ(file.readAll(), QByteArray("\tGr\xF6\xDF" "e\tb\r\n? row\t1\t2\r\n"));
    EXPECT_EQ(messages.texts.size(), 1);   // the question, and nothing after it
}

TEST_F(ChartExportTest, CommandsChooseTheTypeAndTheFolder)
{
    CChartBrowserDlg* window = Tree(1);
    // Excel allows at most 31 characters in a sheet name and no colon, so this title breaks both
    // rules.
    window->m_titleSuffix = QStringLiteral(": a title with a colon and well over thirty-one characters");
    testutil::ScriptedMessages messages({MessageAnswer::Yes});
    const QString text = dir.file(QStringLiteral("chosen.csv"));
    // The chosen name ends in .csv while the first filter offered is the workbook, so the
    // extension has to decide the format.
    messages.files = {{text}};
    ASSERT_TRUE(window->RunCommand(SharedCommand::SaveToFile));
    ASSERT_EQ(messages.prompts.size(), 1);
    // The stored type was the default workbook: its filter first.
    EXPECT_TRUE(messages.prompts[0].filter.startsWith(LoadString(102259))) << messages.prompts[0].filter.toStdString();
    // The helper checks the byte order mark; the first character after it is the tab for the empty
    // corner cell.
    EXPECT_TRUE(Utf16(text).startsWith(u'\t'));
    // The type just used is remembered in the window's own profile section and decides the filter
    // order of the next prompt.
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetString(window->Section(), QStringLiteral("ExportFileType")),
              QStringLiteral("csv"));
    // Now the text filter comes first.
    messages.files = {};
    window->RunCommand(SharedCommand::SaveToFile);
    ASSERT_EQ(messages.prompts.size(), 2);
    EXPECT_TRUE(messages.prompts[1].filter.startsWith(LoadString(3127)));

    // Straight into the documents folder; the sheet takes a valid name.
    opened.clear();
    ASSERT_TRUE(window->RunCommand(SharedCommand::OpenInExcel));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened.first()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    const QString type = g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    EXPECT_TRUE(opened.first().endsWith(type)) << opened.first().toStdString();
    const WorkbookSheetContent sheet = Sheet(opened.first());
    EXPECT_LE(sheet.name.size(), 31);
    EXPECT_FALSE(sheet.name.contains(u':'));
    // The collapsed code 1 carries 4 + 1 + 0 + 2 here too, so this command exports the same
    // totals.
    EXPECT_EQ(sheet.Cell(1, 1).number, 7);
}

TEST(ChartExportRows, VisibleRowsSkipOnlyCollapsedDescendants)
{
    // Levels 0, 1, 2, 1, 0. With everything collapsed only the two level 0 rows remain. The
    // results are positions in this list, not ids.
    QList<MatrixRow> rows = {Row(1, 0, true), Row(2, 1, true), Row(3, 2), Row(4, 1), Row(5, 0)};
    EXPECT_EQ(VisibleChartRows(rows), QList<int>({0, 4}));
    // Opening code 1 shows codes 2 and 4, but code 3 stays hidden under code 2. The sum for code 2
    // is 2 + 3 = 5, as code 4 is on the same level and ends its run.
    rows[0].expanded = true;
    EXPECT_EQ(VisibleChartRows(rows), QList<int>({0, 1, 3, 4}));
    // Code 2 collapsed inside an expanded code 1 sums its own run only.
    EXPECT_EQ(AggregatedChartValue(rows, {1, 2, 3, 4, 5}, 1, 1, 0, false), 5);
}

TEST_F(ChartExportTest, CodeRelationsShowTheSameFromTheKeptCellsAsFromFullTables)
{
    // Each case is shown twice: from full tables (B, C) and from the same
    // tables keeping only the cells that are not 0. Every cell shown, its
    // scale, its tip, the picture and the export must agree, in both
    // counters and the three scalings, collapsed and expanded.
    struct Case {
        const char* name;
        QList<MatrixRow> rows;
        QList<qint32> columns;
        // Both hold rows x columns values, row by row, and have to match the two lists above in
        // size.
        QList<qint32> counts, documents;
    };
    // The small cases cover the edges: no cells, nothing but zeros, and a table that is not
    // square. In the case with a collapsed parent, the last column holds 1, 0 and 2 for the parent
    // and its children, so the parent's cell draws on kept and left-out cells alike.
    std::vector<Case> cases = {
        {"no rows", {}, {11, 12}, {}, {}},
        {"one code, its own column", {Row(11, 0)}, {11}, {0}, {0}},
        {"codes with no partners", {Row(11, 0), Row(12, 0), Row(13, 0)}, {11, 12, 13}, QList<qint32>(9, 0),
         QList<qint32>(9, 0)},
        {"a pair in both orders, the diagonal 0", {Row(11, 0), Row(12, 0), Row(13, 0)}, {11, 12, 13},
         {0, 5, 0, 5, 0, 0, 0, 0, 0}, {0, 2, 0, 2, 0, 0, 0, 0, 0}},
        {"a collapsed parent carries its children", {Row(11, 0, true), Row(12, 1), Row(13, 1), Row(14, 0)},
         {11, 12, 13, 14}, {0, 3, 0, 1, 3, 0, 4, 0, 0, 4, 0, 2, 1, 0, 2, 0},
         {0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 0, 1, 1, 0, 1, 0}},
        {"fewer columns than rows", {Row(11, 0), Row(12, 0, true), Row(13, 1)}, {13}, {7, 9, 0}, {1, 3, 0}},
    };
    // A larger one: a tree of 30 codes, a few codes meeting many.
    Case large{"a tree of thirty codes", {}, {}, {}, {}};
    // The seed is fixed and the standard defines the generator's sequence, so a failure can be
    // repeated with the same table. Plain remainders are used below because the results of the
    // library's distributions differ between implementations.
    std::mt19937 random(35);
    for (qint32 id = 1; id <= 30; ++id) {
        // Ids 1 to 8 get the levels 0, 1, 1, 2, 2, 2, 1, 0, and the pattern repeats every seven
        // codes. This gives parents inside parents.
        const int level = id % 7 == 1 ? 0 : id % 7 < 4 ? 1 : 2;
        large.rows.append(Row(id, level));
        large.columns.append(id);
    }
    // A row has children when the next one is deeper, so the levels must be complete first. The
    // last row has no successor and keeps false.
    for (qsizetype r = 0; r + 1 < large.rows.size(); ++r)
        large.rows[r].hasChildren = large.rows[r + 1].level > large.rows[r].level;
    large.counts.fill(0, 30 * 30);
    large.documents.fill(0, 30 * 30);
    for (int k = 0; k < 60; ++k) {
        const qint32 a = qint32(random() % 30), b = qint32(random() % 30);
        // A code is not paired with itself, so the diagonal stays 0.
        if (a == b)
            continue;
        const qint32 pairs = 1 + qint32(random() % 40);
        // Between 1 and the number of pairs, so a cell is 0 in both tables or in neither.
        const qint32 documents = 1 + qint32(random() % quint32(pairs));
        // Written in both orders to keep the table symmetric. A pair drawn twice overwrites its
        // earlier value; 60 draws fill at most 120 of the 900 cells.
        large.counts[a * 30 + b] = large.counts[b * 30 + a] = pairs;
        large.documents[a * 30 + b] = large.documents[b * 30 + a] = documents;
    }
    cases.push_back(large);

    // Opens a window on the case in one of the two forms. Only the fields of the chosen form are
    // filled, so the window cannot fall back on the other.
    const auto make = [&](const Case& c, bool sparse) {
        auto* window = new CChartBrowserDlg(nullptr, &owner, int(ChartVariant::CodeRelations));
        windows << window;
        window->m_columnIds = c.columns;
        window->m_rows = c.rows;
        if (sparse) {
            window->m_relationCounts = SparseCells::FromDense(c.counts, qint32(c.columns.size()));
            window->m_relationDocuments = SparseCells::FromDense(c.documents, qint32(c.columns.size()));
        } else {
            window->m_tableB = c.counts;
            window->m_tableC = c.documents;
        }
        // Both windows need the same size, since their grids are compared pixel by pixel.
        window->resize(500, 400);
        window->show();
        return window;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChartBrowserDlg* full = make(c, false);
        CChartBrowserDlg* kept = make(c, true);
        const SparseCells keptCounts = SparseCells::FromDense(c.counts, qint32(c.columns.size()));
        // The expected number is the table size less its zeros. Going back to the full table must
        // then restore each value in its place.
        EXPECT_EQ(keptCounts.CellCount(), c.counts.size() - c.counts.count(0)) << "only the cells that are not 0";
        EXPECT_EQ(keptCounts.ToDense(), c.counts);
        int step = 0;
        // Compares everything the two windows show in their present state. A failed ASSERT leaves
        // only this function, and the running step number in the trace tells which state it was.
        const auto compare = [&](const char* what) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(step++));
            const CMatrixModel* a = full->Grid()->Model();
            const CMatrixModel* b = kept->Grid()->Model();
            // The loops below use the sizes of the first model for both, so a difference must stop
            // the comparison here.
            ASSERT_EQ(a->rowCount(), b->rowCount());
            ASSERT_EQ(a->columnCount(), b->columnCount());
            for (int r = 0; r < a->rowCount(); ++r) {
                // Starts at 1 because column 0 holds the captions and no values.
                for (int column = 1; column < a->columnCount(); ++column) {
                    ASSERT_EQ(a->CellValue(r, column), b->CellValue(r, column)) << r << " " << column;
                    // The range is what a value is scaled against, so a difference here would show
                    // even where the values agree.
                    const MatrixRange x = a->RangeFor(r, column), y = b->RangeFor(r, column);
                    ASSERT_EQ(x.minimum, y.minimum) << r << " " << column;
                    ASSERT_EQ(x.maximum, y.maximum) << r << " " << column;
                    ASSERT_EQ(full->Grid()->CellTip(r, column), kept->Grid()->CellTip(r, column)) << r << " " << column;
                }
            }
            EXPECT_EQ(full->Grid()->grab().toImage(), kept->Grid()->grab().toImage());
            const QString fullText = dir.file(QStringLiteral("full.txt"));
            const QString keptText = dir.file(QStringLiteral("kept.txt"));
            ASSERT_TRUE(full->ExportText(fullText, true));
            ASSERT_TRUE(kept->ExportText(keptText, true));
            EXPECT_EQ(Utf16(fullText), Utf16(keptText));
        };
        compare("as opened");
        // The counter is flipped twice. Scaling per column and per row is thus compared in one
        // counter state and the whole-table scaling in the other, which is the state the window
        // opened with.
        for (const int command : {ChartCommand::DocumentCounter, ChartCommand::CalcPerColumn,
                                  ChartCommand::CalcPerRow, ChartCommand::DocumentCounter, ChartCommand::CalcWhole}) {
            full->RunCommand(command);
            kept->RunCommand(command);
            compare("after a switch");
        }
        // Collapse and expand every parent row, as a click on its box does.
        for (int r = 0; r < full->Grid()->Model()->rowCount(); ++r) {
            // A shown row is not the same as a position in the case's list once rows are hidden,
            // so it is translated before the lookup.
            const int index = full->Grid()->Model()->RowIndex(r);
            if (index < 0 || !c.rows[index].hasChildren)
                continue;
            // The first window's model picks the row for both. That holds because the last
            // comparison found them equal in their rows, and both must be switched before the next
            // one.
            full->Grid()->Model()->Toggle(r);
            kept->Grid()->Model()->Toggle(r);
            compare("after a toggle");
        }
        // Repeats the scaling per row on the opened tree, where the children have rows of their
        // own.
        full->RunCommand(ChartCommand::CalcPerRow);
        kept->RunCommand(ChartCommand::CalcPerRow);
        compare("per row, toggled");
    }
}

}  // namespace
