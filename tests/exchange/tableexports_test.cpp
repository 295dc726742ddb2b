// The table exports read back: workbooks by the program's own sheet reader
// (and the test reader for heights and pictures), HTML by the XML reader,
// text and folders as bytes. Failures must leave an existing target as it
// was and say so.

#include "common/cuttexts.h"
#include "common/filesizelimit.h"
#include "common/recordingwaithost.h"
#include "common/testutil.h"
#include "common/workbookreader.h"
#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "document/codings.h"
#include "exchange/exchangeids.h"
#include "exchange/tableexports.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/privatetempfolder.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/workbook.h"
#include "foundation/xmldoc.h"
#include "retrieval/lexicalengine.h"
#include "store/topictable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

using namespace doctest;
using namespace rowfields;


// Gives a file's bytes, or an empty array when it cannot be opened, so a missing file and an empty
// one look alike. Tests that compare with known, non-empty bytes fail either way.
QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the file that stands in an export's way. WriteOnly truncates what was there, and the QFile
// closes as the function returns, so the bytes have left its buffer before the export under test
// starts.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A red picture of the given size as PNG bytes; empty when it cannot be made.
QByteArray PngOf(int width, int height)
{
    // A new QImage of this kind has undefined pixels, so it must be filled before it is saved.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    // The buffer writes straight into png and has to be open before save() can use it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// The text's UTF-16 units as raw bytes in the machine's byte order, without a mark. The length is
// passed because every second byte of Latin text is zero and would end a C string: "G" becomes two
// bytes. The bytes are copied, so a temporary text may be passed.
QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

/// The "width" attributes of the header cells, in order.
QStringList HeaderShares(const QString& page)
{
    QStringList shares;
    // Header cells are told from body cells by their grey background. [^>]* keeps the match inside
    // one tag, and bgcolor has to stand before width in it; writing the attributes the other way
    // round would yield an empty list.
    const QRegularExpression width(QStringLiteral("bgcolor=\"#F0F0F0\"[^>]*width=\"(\\d+%)\""));
    for (auto it = width.globalMatch(page); it.hasNext();)
        shares.append(it.next().captured(1));
    return shares;
}

// Fixture for every export test: the base supplies the project, a temporary directory and the
// recorded messages, and this class adds the exporter and shields the program-wide options. A test
// may change the three saved options freely; any other option it changes needs saving and
// restoring here too.
class TableExportsTest : public DocTest {
protected:
    // The base class comes first, because doc and dir are used right after it. The old option
    // values are read before one is overwritten, and the project is made last, with exporter,
    // options and folder in place.
    void SetUp() override
    {
        DocTest::SetUp();
        doc.SetExportService(&exports);
        // The opener belongs to the class, not to one exporter, so it outlives a test. Resetting
        // it drops a lambda that an earlier test set and that refers to that test's dead locals.
        TableExports::SetOpener({});
        BuildOptionDefinitions();
        m_savedSubcodes = g_qdaOptions.GetString(QdaOption::MatrixCountsSubcodes);
        m_savedExcel = g_qdaOptions.GetString(QdaOption::ExcelFormat);
        m_savedEnglish = g_qdaOptions.GetString(QdaOption::EnglishColumnNames);
        // "1" makes .xlsx the program's workbook format; the test of overlong lists switches to
        // "0" for .xls.
        g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("1"));
        g_program.DocumentsFolder = dir.path();
        NewProject();
    }
    // Undoes SetUp in reverse: options and documents folder first, the base class last. The
    // options are global, so a value left behind would change the results of whichever test runs
    // next.
    void TearDown() override
    {
        g_qdaOptions.SetValueText(QdaOption::MatrixCountsSubcodes, m_savedSubcodes);
        g_qdaOptions.SetValueText(QdaOption::ExcelFormat, m_savedExcel);
        g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, m_savedEnglish);
        g_program.DocumentsFolder.clear();
        DocTest::TearDown();
    }

    // Reads a page through the XML reader, so each test that uses it also proves the page
    // well-formed. The checks are EXPECT and not ASSERT because a fatal assertion returns without
    // a value, which a function returning QString does not allow.
    QString ReadText(const QString& file)
    {
        CXmlDoc page;
        EXPECT_TRUE(page.Load(file)) << file.toStdString();
        EXPECT_TRUE(page.IsWellFormed());
        return page.GetDoc();
    }

    /// Group G with D1 (codings of A\B twice) and D2 (one of A).
    void BuildMatrixProject()
    {
        const qint32 g = AddGroup(QStringLiteral("G"));
        d1 = AddDocument(g, QStringLiteral("D1"), RtfOf({QStringLiteral("one two three")}));
        d2 = AddDocument(g, QStringLiteral("D2"), RtfOf({QStringLiteral("four")}));
        a = AddCode(QStringLiteral("A"));
        b = AddCode(QStringLiteral("B"), a);
        // Ids start at 0, meaning not created, so this stops before codings are made on missing
        // rows. Being in a helper, the assertion leaves only the helper, not the calling test.
        ASSERT_TRUE(d1 && d2 && a && b);
        // Ends are exclusive: 0 to 3 is "one", 4 to 7 is "two", and 0 to 4 is the whole of "four".
        // The two codings in D1 do not touch.
        ASSERT_TRUE(AddCoding(d1, b, 0, 3) && AddCoding(d1, b, 4, 7) && AddCoding(d2, a, 0, 4));
    }

    // The exporter under test. SetUp hands its address to doc, and the tests reach it through
    // doc.GetExports().
    TableExports exports;
    // Keys of the two documents and two codes, valid only after BuildMatrixProject().
    qint32 d1 = 0, d2 = 0, a = 0, b = 0;

private:
    // Option values as they were before the test, written back by TearDown().
    QString m_savedSubcodes;
    QString m_savedExcel;
    QString m_savedEnglish;
};

// ---------------------------------------------------------------- code matrix

TEST_F(TableExportsTest, CodeMatrixCountsOwnCodesOrAncestorsInOnePass)
{
    BuildMatrixProject();
    const QString file = dir.file(QStringLiteral("matrix.txt"));
    // Columns are group, document, A and A\B. With "0" each code counts its own codings, so D1 has
    // 0 for A and 2 for A\B. With "1" the codings of A\B count for A too, giving 2 and 2. D2 stays
    // at 1 and 0 both times, since a coding of A never counts downwards for its subcode.
    for (const auto& [subcodes, d1Row, d2Row] :
         {std::tuple{"0", "G\tD1\t0\t2", "G\tD2\t1\t0"}, std::tuple{"1", "G\tD1\t2\t2", "G\tD2\t1\t0"}}) {
        g_qdaOptions.SetValueText(QdaOption::MatrixCountsSubcodes, QString::fromLatin1(subcodes));
        ASSERT_TRUE(doc.GetExports().ExportTableExcel(doc, file, TableExportOption::None));
        const QStringList lines = QString::fromLatin1(BytesOf(file)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();   // header, two rows, the last CR LF
        // Only the two fixed captions are compared, by string id, so the check holds in whatever
        // language the strings are loaded.
        EXPECT_TRUE(lines.at(0).startsWith(LoadString(57835) + u'\t' + LoadString(57836) + u'\t'));
        EXPECT_EQ(lines.at(1), QString::fromLatin1(d1Row)) << "option 5 = " << subcodes;
        EXPECT_EQ(lines.at(2), QString::fromLatin1(d2Row)) << "option 5 = " << subcodes;
    }
    // UTF-16 with its mark.
    ASSERT_TRUE(doc.GetExports().ExportTableExcel(doc, file, TableExportOption::Unicode));
    // FF FE is the byte order mark of little-endian UTF-16. The next check compares bytes in the
    // machine's own order, so it agrees with this mark on a little-endian machine.
    EXPECT_TRUE(BytesOf(file).startsWith("\xFF\xFE"));
    EXPECT_TRUE(BytesOf(file).contains(Utf16(QStringLiteral("\r\nG\tD1\t"))));
}

// The same matrix as a workbook. Row 0 holds the captions, and columns 2 and 3 are A and A\B. The
// expected counts are those of option value "0", each code by itself, although the test does not
// set the option.
TEST_F(TableExportsTest, CodeMatrixAsSheet)
{
    BuildMatrixProject();
    const QString file = dir.file(QStringLiteral("matrix.xlsx"));
    ASSERT_TRUE(doc.GetExports().ExportTableExcel(doc, file, TableExportOption::Workbook));
    WorkbookSheetContent sheet;
    QString error;
    ASSERT_TRUE(ReadWorkbookSheet(file, 0, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.Text(0, 0), LoadString(57835));
    EXPECT_EQ(sheet.Text(1, 1), QStringLiteral("D1"));
    EXPECT_EQ(sheet.Cell(1, 2).number, 0);
    EXPECT_EQ(sheet.Cell(1, 3).number, 2);
    EXPECT_EQ(sheet.Cell(2, 2).number, 1);
    // A count has to be stored as a number; the same digits stored as text could not be summed in
    // a spreadsheet.
    EXPECT_EQ(sheet.Cell(1, 3).kind, WorkbookCell::Number);
}

// ---------------------------------------------------------------- HTML

TEST_F(TableExportsTest, HtmlTableSharesEscapesAndBreaks)
{
    const QString file = dir.file(QStringLiteral("table.htm"));
    // One row with the heading "Row 01" and two cells. The "~" in the first is expected back as a
    // line break, and the second holds the characters that markup must escape.
    ASSERT_TRUE(doc.GetExports().ExportHtmlTable(doc, {QStringLiteral("A"), QStringLiteral("BBB")},
                                                 {QStringLiteral("Row 01")},
                                                 {QStringLiteral("x~y"), QStringLiteral("a<b & \"c\" ^")}, file));
    const QString page = ReadText(file);
    // The shares fit 45 percent divided by caption length and rounded down. The lengths are 6, 1
    // and 3, together 10, so 6/10 gives 27, 1/10 gives 4.5 and thus 4, and 3/10 gives 13.5 and
    // thus 13.
    EXPECT_EQ(HeaderShares(page), (QStringList{QStringLiteral("27%"), QStringLiteral("4%"), QStringLiteral("13%")}));
    EXPECT_TRUE(page.contains(QStringLiteral("x<BR/>y"))) << page.toStdString();
    // The check ends before the quotation marks, which XML text may hold either bare or escaped.
    EXPECT_TRUE(page.contains(QStringLiteral("a&lt;b &amp; ")));
    EXPECT_TRUE(page.contains(u'^'));   // a user's "^" stays a character
    // The page is built under the target's name plus ".part"; after success that scratch file must
    // be gone.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    // Nothing to measure: equal shares instead of a division by zero.
    ASSERT_TRUE(
        doc.GetExports().ExportHtmlTable(doc, {QString(), QString()}, {QString()}, {QString(), QString()}, file));
    // All three lengths are 0 here, so the 45 percent is split evenly into 15 each. The export
    // also replaces the page written above under the same name.
    EXPECT_EQ(HeaderShares(ReadText(file)),
              (QStringList{QStringLiteral("15%"), QStringLiteral("15%"), QStringLiteral("15%")}));
}

TEST_F(TableExportsTest, FailedHtmlLeavesTheTargetAndSaysSo)
{
    // The parent folder does not exist, so the file cannot be created there, nor a scratch file
    // beside it.
    const QString blocked = dir.file(QStringLiteral("no such folder/table.htm"));
    EXPECT_FALSE(doc.GetExports().ExportHtmlTable(doc, {QStringLiteral("A")}, {QStringLiteral("r")},
                                                  {QStringLiteral("c")}, blocked));
    // Fatal, because last() may not be called on an empty list.
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("table.htm")));
    EXPECT_FALSE(QFile::exists(blocked));
}

// Another user's files under the fixed names in the shared temporary folder
// neither block the table nor receive it.
TEST_F(TableExportsTest, HtmlTableWithoutAPathGoesToAPrivateFolder)
{
    // Qt takes the temporary folder from TMPDIR on Unix, so the test's own directory plays the
    // shared folder for the length of the export.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    QString name = LoadString(ExportText::HtmlTableTitle);
    // Changes the name in place. The planted entries must bear the very file name made from the
    // table's title, or they would obstruct nothing and the test would pass without proving
    // anything.
    SanitizeFileName(name);
    const QString planted = dir.file(name + QStringLiteral(".htm"));
    // A directory under the scratch name, which cannot be opened as a file for writing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(name + QStringLiteral(".htm.part")));
    // A link under the page's name to a file that does not exist. Writing through it would create
    // elsewhere.htm, which is what the last check looks for.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("elsewhere.htm")), planted));
    QString opened;
    // Without a path the caller does not learn the file's name, so the test catches it where the
    // finished page is handed over to be opened.
    TableExports::SetOpener([&](const QString& file) { opened = file; });
    const bool written = doc.GetExports().ExportHtmlTable(doc, {QStringLiteral("A")}, {QStringLiteral("r")},
                                                          {QStringLiteral("c")}, QString());
    // Restored before the first assertion: a failing ASSERT leaves the test at once, and later
    // tests would inherit the changed folder.
    qputenv("TMPDIR", savedTemp);
    ASSERT_TRUE(written);
    EXPECT_EQ(QFileInfo(opened).absolutePath(), PrivateTempFolder());
    // Guards against the private folder being the shared one itself, which the comparison above
    // alone would let through.
    EXPECT_NE(QFileInfo(opened).absolutePath(), dir.path());
    EXPECT_TRUE(ReadText(opened).contains(QStringLiteral("c")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("elsewhere.htm"))));
}

TEST_F(TableExportsTest, CodingsHtmlListsTextsWithLineBreaks)
{
    const qint32 document = doc.NewDocument(0, QStringLiteral("Doc"), RtfOf({QStringLiteral("first line"),
                                                                           QStringLiteral("second line")}),
                                            {});
    const qint32 code = doc.NewCode({0, QStringLiteral("Code <1>"), 0, {}, {}});
    CodingRecord coding;
    coding.TextID = document;
    coding.WordID = code;
    coding.StartChar = 0;
    // The exclusive end of both paragraphs: 10 characters of "first line", 1 for the paragraph
    // break and 11 of "second line" make 22.
    coding.FinishChar = 22;
    coding.IsText = 1;
    coding.Text = RtfOf({QStringLiteral("first line"), QStringLiteral("second line")});
    qint32 action = -1;
    bool written = false;
    doc.GetCodings().AddCoding(coding, action, OverlapMode::Replace, &written, false);
    // AddCoding reports through this flag whether a row was written. Without a row the list below
    // would be empty and the page would have nothing to check.
    ASSERT_TRUE(written);
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    const QString file = dir.file(QStringLiteral("codings.htm"));
    ASSERT_TRUE(doc.GetExports().ExportCodingsHtml(doc, codings, file));
    const QString page = ReadText(file);
    // The paragraph break inside the coded text has to arrive as a line break within one cell, not
    // as two cells or as joined words.
    EXPECT_TRUE(page.contains(QStringLiteral("first line<BR/>second line"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Code &lt;1&gt;")));
    EXPECT_TRUE(HeaderShares(page).contains(QStringLiteral("55%")));
}

// The document column names the document alone; its group has a column
// of its own (the expected cells are the names given here).
TEST_F(TableExportsTest, CodingsHtmlNamesTheDocumentAndItsGroupApart)
{
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    ASSERT_NE(group, 0);
    const qint32 document = doc.NewDocument(group, QStringLiteral("Anna"), RtfOf({QStringLiteral("said so")}), {});
    const qint32 code = doc.NewCode({0, QStringLiteral("Claim"), 0, {}, {}});
    CodingRecord coding;
    coding.TextID = document;
    coding.WordID = code;
    coding.StartChar = 0;
    coding.FinishChar = 7;
    coding.IsText = 1;
    coding.Text = RtfOf({QStringLiteral("said so")});
    qint32 action = -1;
    bool written = false;
    doc.GetCodings().AddCoding(coding, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    const QString file = dir.file(QStringLiteral("codings.htm"));
    ASSERT_TRUE(doc.GetExports().ExportCodingsHtml(doc, codings, file));
    const QString page = ReadText(file);
    // The header captions, then the coding's cells, in page order.
    const auto texts = [&](const QString& pattern) {
        QStringList found;
        // The dot must match line breaks as well, since a cell's text may run over several lines
        // of the page.
        const QRegularExpression cell(pattern, QRegularExpression::DotMatchesEverythingOption);
        for (auto it = cell.globalMatch(page); it.hasNext();)
            found.append(it.next().captured(1).trimmed());
        return found;
    };
    const QStringList captions = texts(QStringLiteral("bgcolor=\"#F0F0F0\"[^>]*>\\s*<FONT[^>]*>\\s*<B>([^<]*)</B>"));
    // An empty cell may be written as a self-closed FONT tag. The first alternative matches that
    // and leaves the capture empty, so the cell still counts. Skipping it would shift later cells
    // against their captions.
    const QStringList cells = texts(QStringLiteral("bgcolor=\"#FFFFFF\"[^>]*>\\s*<FONT[^>]*?(?:/>|>(.*?)</FONT>)"));
    // Column names come from the field descriptors, so the test does not depend on the column
    // order or on the language of the captions.
    FieldDescriptor documentField, groupField;
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Codings, CodingField::Document, documentField));
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Codings, CodingField::Group, groupField));
    // With a single coding there is one body cell for each caption. This must hold before a
    // caption's index may be used to pick its cell.
    ASSERT_EQ(cells.size(), captions.size()) << page.toStdString();
    ASSERT_TRUE(captions.contains(documentField.Name) && captions.contains(groupField.Name)) << page.toStdString();
    EXPECT_EQ(cells.value(captions.indexOf(documentField.Name)), QStringLiteral("Anna")) << page.toStdString();
    EXPECT_EQ(cells.value(captions.indexOf(groupField.Name)), QStringLiteral("Interviews")) << page.toStdString();
}

// Rows are read in batches, their texts decoded on helpers and written on a
// thread of their own: a list longer than several batches, with a picture
// coding among the texts, keeps its order and every text in both forms.
TEST_F(TableExportsTest, ManyCodingsKeepTheirOrderAndTextsInSheetAndPage)
{
    // Long enough for every coding below: the last one starts at 149 * 10 = 1490 and ends at 1495,
    // within the 2000 characters.
    const qint32 document = doc.NewDocument(0, QStringLiteral("Doc"), RtfOf({QString(2000, u'x')}), {});
    const qint32 code = doc.NewCode({0, QStringLiteral("Code"), 0, {}, {}});
    const QByteArray png = PngOf(8, 6);
    ASSERT_FALSE(png.isEmpty());
    const qint32 picture = doc.NewExternalDocument(0, QStringLiteral("Photo"), png, DocumentKind::Picture);
    constexpr int kCodings = 150;
    constexpr int kPictureAt = 70;
    QList<qint32> codings;
    for (int i = 0; i < kCodings; ++i) {
        CodingRecord coding;
        coding.WordID = code;
        if (i == kPictureAt) {
            // For a picture the area's corners are PosX1, StartChar and PosX2, FinishChar: the two
            // text positions hold the vertical ones. This is the upper left quarter, 4 by 3, of
            // the 8 by 6 picture.
            coding.TextID = picture;
            coding.IsText = 0;
            coding.PosX1 = 0;
            coding.StartChar = 0;
            coding.PosX2 = 4;
            coding.FinishChar = 3;
        } else {
            coding.TextID = document;
            coding.IsText = 1;
            // Segments are 5 long and start 10 apart, for example 20 to 25 and then 30 to 35. None
            // overlaps another, so the Replace mode finds nothing to replace and all 150 rows
            // remain.
            coding.StartChar = i * 10;
            coding.FinishChar = i * 10 + 5;
            coding.Text = RtfOf({QStringLiteral("Segment %1 <&>").arg(i)});
        }
        qint32 action = -1;
        bool written = false;
        doc.GetCodings().AddCoding(coding, action, OverlapMode::Replace, &written, false);
        ASSERT_TRUE(written) << i;
        // Taken right after the insertion, while the newest key is still this coding's.
        codings.append(db().GetLastKey(ObjectKind::Codings));
    }
    // Backwards, so that the order is the list's and not the keys'.
    std::reverse(codings.begin(), codings.end());

    QString file = dir.file(QStringLiteral("many.xlsx"));
    ASSERT_TRUE(doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, file, false, nullptr));
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(file, 0, sheet));
    // The text column is searched for by its caption; -1 means not found and stops the test below.
    int text = -1;
    for (int c = 0; c < sheet.columns; ++c)
        if (sheet.Text(0, c) == LoadString(1045))
            text = c;
    ASSERT_GE(text, 0);
    ASSERT_EQ(sheet.rows, kCodings + 1);
    for (int row = 1; row <= kCodings; ++row) {
        // Undoes the reversal: row 1 holds coding 149 and row 150 holds coding 0. The picture
        // coding 70 is in row 80, and its text cell must be empty, not missing, or all rows after
        // it would shift.
        const int i = kCodings - row;
        EXPECT_EQ(sheet.Text(row, text), i == kPictureAt ? QString() : QStringLiteral("Segment %1 <&>").arg(i)) << row;
    }
    // The picture may be stored as PNG or as JPEG; the check fails only if neither entry is in the
    // workbook.
    EXPECT_FALSE(testutil::ReadZipEntry(file, "xl/media/image1.png").isEmpty()
                 && testutil::ReadZipEntry(file, "xl/media/image1.jpeg").isEmpty());

    const QString page = dir.file(QStringLiteral("many.htm"));
    ASSERT_TRUE(doc.GetExports().ExportCodingsHtml(doc, codings, page));
    const QString html = ReadText(page);
    qsizetype at = 0;
    for (int i = kCodings - 1; i >= 0; --i) {
        if (i == kPictureAt)
            continue;
        // The search starts at the previous match, so a text that is out of order gives -1 and
        // fails. The angle brackets around the pattern require the text to be the whole content of
        // its element, with its own markup characters escaped.
        const qsizetype found = html.indexOf(QStringLiteral(">Segment %1 &lt;&amp;&gt;<").arg(i), at);
        ASSERT_GT(found, at) << i;
        at = found;
    }
}

// ---------------------------------------------------------------- object sheets

TEST_F(TableExportsTest, MemoSheetShowsSourcesAndTexts)
{
    ASSERT_TRUE(AddMemo({{MemoField::Title, QStringLiteral("Group memo")},
                         {MemoField::Source, MemoSource::DocumentGroup},
                         {MemoField::Text, RtfOf({QStringLiteral("Memo body")})}}));
    QList<qint32> memos;
    db().GetAllKeys(ObjectKind::Memos, memos);
    QString file = dir.file(QStringLiteral("memos.xlsx"));
    ASSERT_TRUE(doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Memos, memos, file, false, nullptr));
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(file, 0, sheet));
    EXPECT_EQ(sheet.name, LoadString(102199));
    int source = -1;
    int text = -1;
    for (int c = 0; c < sheet.columns; ++c) {
        // The text column is recognised by a string id and the source column by its field's name,
        // so neither depends on the column order.
        if (sheet.Text(0, c) == LoadString(1044))
            text = c;
        FieldDescriptor field;
        if (db().GetFieldDescriptor(ObjectKind::Memos, MemoField::Source, field) && sheet.Text(0, c) == field.Name)
            source = c;
    }
    ASSERT_GE(source, 0);
    ASSERT_GE(text, 0);
    // The source is stored as a MemoSource value, but the sheet must show its caption.
    EXPECT_EQ(sheet.Text(1, source), LoadString(102146));
    EXPECT_EQ(sheet.Text(1, text), QStringLiteral("Memo body"));
}

TEST_F(TableExportsTest, PictureCodingGetsItsPictureAndRowHeight)
{
    const QByteArray png = PngOf(80, 60);
    ASSERT_FALSE(png.isEmpty());
    const qint32 picture = doc.NewExternalDocument(0, QStringLiteral("Photo"), png, DocumentKind::Picture);
    const qint32 code = doc.NewCode({0, QStringLiteral("Seen"), 0, {}, {}});
    CodingRecord area;
    area.TextID = picture;
    area.WordID = code;
    area.IsText = 0;
    area.PosX1 = 0;
    area.StartChar = 0;
    // The area is 40 wide and 30 high, a quarter of the 80 by 60 picture.
    area.PosX2 = 40;
    area.FinishChar = 30;
    qint32 action = -1;
    bool written = false;
    doc.GetCodings().AddCoding(area, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);

    QString file = dir.file(QStringLiteral("codings.xlsx"));
    ASSERT_TRUE(doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, file, false, nullptr));
    const testutil::SheetContent sheet = testutil::ReadXlsxSheet(file);
    // The height follows the coded area and not the whole picture: 0.766 * 30 = 22.98, whereas 60
    // would give 45.96. value() yields 0 for a row without a height of its own, which fails as
    // well.
    EXPECT_NEAR(sheet.rowHeights.value(1), 0.766 * 30, 0.1);
    EXPECT_FALSE(testutil::ReadZipEntry(file, "xl/media/image1.jpeg").isEmpty());
    // No picture file is shared or left behind.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("image.jpg"))));

    // In an HTML page the text column of a picture stays empty.
    const QString page = dir.file(QStringLiteral("codings.htm"));
    ASSERT_TRUE(doc.GetExports().ExportCodingsHtml(doc, codings, page));
    EXPECT_TRUE(ReadText(page).contains(QStringLiteral("Photo")));
}

// With ".xls" the program's format, a list longer than an ".xls" sheet
// goes into an ".xlsx" of its own accord instead of being refused.
TEST_F(TableExportsTest, AListLongerThanAnXlsSheetIsWrittenAsXlsx)
{
    g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("0"));
    const qint32 d = AddDocument(0, QStringLiteral("D"), RtfOf({QStringLiteral("one")}));
    const qint32 c = AddCode(QStringLiteral("C"));
    ASSERT_TRUE(d && c && AddCoding(d, c, 0, 3));
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    // The loop below fills the list up from this one real key.
    ASSERT_EQ(codings.size(), 1);
    // Keys no row has leave their rows empty; the sheet is as long all the same.
    for (qint32 key = 1; codings.size() < kXlsSheetRows; ++key)
        if (key != codings.first())
            codings.append(-key);
    // Passed in empty, so the export picks the name itself and reports it back here.
    QString written;
    ASSERT_TRUE(doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, written, false, nullptr))
        << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(written.endsWith(QStringLiteral(".xlsx"))) << written.toStdString();
    EXPECT_TRUE(QFileInfo::exists(written));
    // The change of format is not a failure, so the user must not be shown a message about it.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(TableExportsTest, SheetIntoCallersBookLeavesNoFile)
{
    BuildMatrixProject();
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    const QString target = dir.file(QStringLiteral("book.xlsx"));
    CWorkbook book;
    ASSERT_TRUE(book.Create(target));
    QString path;
    // With a book given, the sheet is added to it and nothing is saved, so path stays empty and
    // the directory holds no workbook, not even under the name given to Create().
    ASSERT_TRUE(doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, path, false, &book));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.xls*")}).isEmpty());
    // The book is still the caller's to save.
    ASSERT_TRUE(book.Save(target));
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(target, 0, sheet));
    EXPECT_EQ(sheet.name, LoadString(57723));
    // One header row and the three codings of BuildMatrixProject().
    EXPECT_EQ(sheet.rows, 4);
}

// A Cancel asked of an export's wait window, before its first row, once its
// last row is made, or as the book is written out, writes nothing: no file,
// no scratch beside it, an existing target byte for byte as it was; the
// user is told it was cancelled.
TEST_F(TableExportsTest, CancelledExportsWriteNothing)
{
    BuildMatrixProject();
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    // The four exports are wrapped to one signature for the table below. Each takes the path by
    // value, so a name changed by the export does not reach the test.
    const auto segments = [&](QString path) {
        return doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, path, false, nullptr);
    };
    const auto page = [&](QString path) { return doc.GetExports().ExportCodingsHtml(doc, codings, path); };
    const auto text = [&](QString path) {
        return doc.GetExports().WriteTabTextFile(doc, path, nullptr, TableExportOption::Unicode);
    };
    const auto matrix = [&](QString path) {
        return doc.GetExports().ExportTableExcel(doc, path, TableExportOption::Workbook);
    };
    // The moments at which the cancel is asked for. Writing out is tried only with the workbooks,
    // whose rows are all made before the book is saved.
    enum When { AtFirstLine, AtLastRow, AtWritingOut };
    const struct {
        const char* file;
        std::function<bool(QString)> write;
        When when;
        bool existing;
    } cases[] = {
        {"segments.xlsx", segments, AtFirstLine, false}, {"segments.xlsx", segments, AtLastRow, true},
        {"segments.xlsx", segments, AtWritingOut, true}, {"codings.htm", page, AtFirstLine, true},
        {"codings.htm", page, AtLastRow, false},         {"documents.txt", text, AtFirstLine, false},
        {"documents.csv", text, AtLastRow, true},        {"matrix.xlsx", matrix, AtFirstLine, true},
        {"matrix.xlsx", matrix, AtLastRow, false},       {"matrix.xlsx", matrix, AtWritingOut, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2, %3").arg(c.file).arg(int(c.when)).arg(int(c.existing)).toStdString());
        // A fresh directory for each case, so that the listing at the end shows only what this
        // export left.
        testutil::TempDir out;
        const QString target = out.file(c.file);
        const QByteArray before = "kept as it was";
        if (c.existing) {
            ASSERT_TRUE(WriteBytes(target, before));
        }
        testutil::RecordingWaitHost host;
        QString heading;
        // Runs for each line shown in the wait window. The first line is kept as the heading, and
        // later lines are judged against it to find the moment at which to cancel.
        host.onText = [&](const QString& line) {
            if (heading.isEmpty()) {
                heading = line;
                if (c.when == AtFirstLine)
                    host.cancel = true;
                return;
            }
            // Cuts the heading off first, so digits in a file name do not count, then collects the
            // remaining numbers. Two equal numbers, such as 3 and 3, mean that the last row is
            // reached; 1 and 3 do not.
            const QStringList numbers = line.mid(heading.size()).split(QRegularExpression(QStringLiteral("\\D+")),
                                                                       Qt::SkipEmptyParts);
            if (c.when == AtLastRow && line.startsWith(heading) && numbers.size() == 2 && numbers[0] == numbers[1])
                host.cancel = true;
            // The first showing of the heading has already returned above, so a bare heading here
            // is its second showing, which comes once the rows are done and the book is being
            // saved.
            if (c.when == AtWritingOut && line == heading)
                host.cancel = true;
        };
        messages.texts.clear();
        EXPECT_FALSE(c.write(target));
        // Makes sure the chosen moment really came. Otherwise an export that failed for some other
        // reason would count as cancelled.
        EXPECT_TRUE(host.cancel) << host.texts.join(u'|').toStdString();
        EXPECT_TRUE(heading.contains(QString::fromLatin1(c.file))) << heading.toStdString();
        // Each wait window that was opened must also be closed on the way out of a cancelled
        // export.
        EXPECT_EQ(host.opened, host.closed);
        // Compares the whole list, so the notice must come exactly once and no other error may
        // join it.
        EXPECT_EQ(messages.texts, QStringList{LoadString(TableWriterText::ExportCancelled).arg(c.file)});
        // Hidden entries are listed too, or a scratch file whose name begins with a dot would go
        // unnoticed.
        const QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_EQ(left, c.existing ? QStringList{c.file} : QStringList()) << left.join(u' ').toStdString();
        if (c.existing) {
            EXPECT_EQ(BytesOf(target), before);
        }
    }
}

TEST_F(TableExportsTest, BlockedWorkbookTargetTakesANumberedName)
{
    BuildMatrixProject();
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    // Not const: the export takes the path by reference and writes back the name it really used.
    QString file = dir.file(QStringLiteral("segments.xlsx"));
    // A directory holds the wanted name, so the workbook cannot be put there. Unlike the text and
    // HTML exports, which report a blocked target, this one moves on to a numbered name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("segments.xlsx")));
    ASSERT_TRUE(doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, file, false, nullptr));
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("segments(01).xlsx"));
    WorkbookSheetContent sheet;
    EXPECT_TRUE(ReadWorkbookSheet(file, 0, sheet));
}

// ---------------------------------------------------------------- tab text

TEST_F(TableExportsTest, TabTextNeverDropsALine)
{
    // Fixes the captions in English, so that the header can be compared with plain literals.
    g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("1"));
    const qint32 first = AddCode(QStringLiteral("Ärger"));
    // U+4E2D has no place in Windows-1252, which is what brings up the question and, after No, the
    // "?" in the file. As a subcode it also gives the Parent column something to hold.
    AddCode(QStringLiteral("Freude \u4E2D"), first);
    const QString file = dir.file(QStringLiteral("codes.txt"));
    // Has to be queued before the export, which asks while it runs.
    messages.AddAnswers({MessageAnswer::No});   // asked first; No keeps the code page
    ASSERT_TRUE(doc.GetExports().WriteTabTextFile(doc, file, nullptr, TableExportOption::CodeVariables));
    const QByteArray bytes = BytesOf(file);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 4);   // header, two codes, after the last CR LF
    // Splitting at the line feed leaves the carriage return on the last caption, so "Code" is
    // accepted with it or without it, wherever the column stands.
    EXPECT_TRUE(lines.at(0).split('\t').contains("Code\r") || lines.at(0).split('\t').contains("Code"));
    EXPECT_TRUE(lines.at(0).contains("Parent"));
    EXPECT_TRUE(lines.at(1).contains("\xC4rger"));   // Windows-1252
    EXPECT_TRUE(lines.at(2).contains("Freude ?"));
    ASSERT_FALSE(messages.texts.isEmpty());
    // The user has to be told that characters were replaced by question marks.
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("\"?\"")));

    // Unicode keeps the character; documents head their group by option 21.
    ASSERT_TRUE(doc.GetExports().WriteTabTextFile(doc, file, nullptr,
                                                  TableExportOption::Unicode | TableExportOption::CodeVariables));
    EXPECT_TRUE(BytesOf(file).contains(Utf16(QStringLiteral("Freude \u4E2D"))));
    AddDocument(0, QStringLiteral("Doc"));
    // Without CodeVariables the same call lists documents instead of codes, hence the new
    // captions.
    ASSERT_TRUE(doc.GetExports().WriteTabTextFile(doc, file, nullptr, TableExportOption::None));
    EXPECT_TRUE(BytesOf(file).contains("Textgroup"));
    EXPECT_TRUE(BytesOf(file).contains("Textname"));
}

TEST_F(TableExportsTest, FailedTabTextLeavesTheOldFile)
{
    AddCode(QStringLiteral("A"));
    // A directory under the target's name, which a file cannot replace. It must still be there
    // afterwards, and there must be exactly one message, naming the file.
    const QString folder = dir.file(QStringLiteral("codes.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("codes.txt")));
    messages.texts.clear();
    EXPECT_FALSE(doc.GetExports().WriteTabTextFile(doc, folder, nullptr, TableExportOption::CodeVariables));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("codes.txt")));
}

// A full disk: the buffered bytes fail to reach it only when the file is
// renamed into place.
TEST_F(TableExportsTest, TabTextOnAFullDiskLeavesTheOldFile)
{
    constexpr qint64 kDiskRoom = 64;   // bytes a file may hold in the child
    // The name alone takes 200 bytes, well over the 64 allowed, so the new list can never be
    // written whole, while the 5 bytes of the old file fit.
    AddCode(QString(200, u'A'));
    const QString file = dir.file(QStringLiteral("codes.txt"));
    const QByteArray old("old\r\n");
    ASSERT_TRUE(WriteBytes(file, old));
    EXPECT_EQ(
        testutil::RunWithFileSizeLimit(
            kDiskRoom,
            [&] { return doc.GetExports().WriteTabTextFile(doc, file, nullptr, TableExportOption::CodeVariables); }),
        false);
    EXPECT_EQ(BytesOf(file), old);
    // The wildcard would also show a scratch file such as codes.txt.part; only the old file may be
    // left.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("codes.txt*")}, QDir::Files),
              QStringList{QStringLiteral("codes.txt")});
}

// ---------------------------------------------------------------- document folders

TEST_F(TableExportsTest, DocumentFoldersStayInsideAndKeepEveryDocument)
{
    // Contains two characters that cannot stay in a folder name: "/" would make a nested folder.
    // Each becomes an underscore, giving a_b_c.
    const qint32 odd = doc.NewDocumentGroupNamed(QStringLiteral("a/b:c"));
    const qint32 dots = doc.NewDocumentGroupNamed(QStringLiteral(".."));
    ASSERT_TRUE(odd && dots);
    QByteArray rtf = RtfOf({QStringLiteral("closing brace")});
    ASSERT_TRUE(rtf.endsWith('}'));
    ASSERT_TRUE(doc.NewDocument(odd, QStringLiteral("Doc"), rtf, {}));
    // A second document of the same name in the same group; it must become Doc(1).rtf and not
    // overwrite the first.
    ASSERT_TRUE(doc.NewDocument(odd, QStringLiteral("Doc"), RtfOf({QStringLiteral("twin")}), {}));
    ASSERT_TRUE(doc.NewDocument(dots, QStringLiteral(".."), RtfOf({QStringLiteral("dots")}), {}));
    const QString pdfFile = dir.file(QStringLiteral("outside.pdf"));
    const QByteArray pdf("%PDF-1.4 outside bytes\n%%EOF\n");
    ASSERT_TRUE(WriteBytes(pdfFile, pdf));
    // The stored content is only a reference, the prefix EXTERN: and the path in UTF-16. Group 0
    // puts the document directly into the base folder.
    ASSERT_TRUE(doc.NewExternalDocument(0, QStringLiteral("Paper"), Utf16(QStringLiteral("EXTERN:") + pdfFile),
                                        DocumentKind::Pdf));

    const QString base = dir.file(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(doc.GetExports().ExportDocumentFolders(doc, base));
    const QDir root(base);
    EXPECT_TRUE(root.exists(QStringLiteral("a_b_c/Doc.rtf")));
    EXPECT_TRUE(root.exists(QStringLiteral("a_b_c/Doc(1).rtf")));
    // Byte for byte, so the closing brace checked above must survive: RTF without it is
    // incomplete.
    EXPECT_EQ(BytesOf(root.filePath(QStringLiteral("a_b_c/Doc.rtf"))), rtf);
    // ".." names neither leave the base nor vanish.
    EXPECT_TRUE(root.exists(QStringLiteral("_/_.rtf"))) << root.entryList().join(u' ').toStdString();
    // Where the document would land if both names were used unchanged: group ".." leads from the
    // base up to dir, and ".." plus ".rtf" gives "...rtf".
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("...rtf"))));
    // The external PDF is its file's bytes, not its reference.
    EXPECT_EQ(BytesOf(root.filePath(QStringLiteral("Paper.pdf"))), pdf);
}

// ---------------------------------------------------------------- link overview

TEST_F(TableExportsTest, LinkTableKinds)
{
    const qint32 document = doc.NewDocument(0, QStringLiteral("Doc"), RtfOf({QStringLiteral("alpha beta gamma")}), {});
    ASSERT_TRUE(document);
    // The two ends of one link inside the document, "alpha" at 0 to 5 and "beta" at 6 to 10. The
    // second names the first in LinkID, and together they must give a single row.
    const qint32 first = AddRow(db(), ObjectKind::Links, {{LinkField::Document, document}, {LinkField::StartChar, 0},
                                                       {LinkField::FinishChar, 5}, {LinkField::IsText, 1}});
    const qint32 second = AddRow(db(), ObjectKind::Links, {{LinkField::Document, document}, {LinkField::StartChar, 6},
                                                        {LinkField::FinishChar, 10}, {LinkField::IsText, 1},
                                                        {LinkField::LinkID, first}});
    // LinkID -1 marks a target outside the project, held in Text as UTF-16. The upper-case suffix
    // checks that the kind is found whatever the case.
    ASSERT_TRUE(AddRow(db(), ObjectKind::Links, {{LinkField::Document, document}, {LinkField::LinkID, -1},
                                              {LinkField::Text, Utf16(QStringLiteral("/maps/Route.KML"))}}));
    ASSERT_TRUE(AddRow(db(), ObjectKind::Links, {{LinkField::Document, document}, {LinkField::LinkID, -1},
                                              {LinkField::Text, Utf16(QStringLiteral("notes.txt"))}}));
    ASSERT_TRUE(AddRow(db(), ObjectKind::Links, {{LinkField::Document, document}}));   // no target: left out
    ASSERT_TRUE(first && second);

    // Five link rows go in and three come out: the pair as one, the two outside targets, and
    // nothing for the link without a target.
    doc.GetExports().BuildLinkTable(doc, 0, false);
    QList<qint32> rows;
    db().GetAllKeys(ObjectKind::MapLinks, rows);
    QList<qint32> kinds;
    QStringList targets;
    for (const qint32 row : std::as_const(rows)) {
        kinds.append(db().GetIntValue(ObjectKind::MapLinks, row, 1));
        targets.append(TextOfKey(db(), ObjectKind::MapLinks, row, 13));
    }
    // Sorted, because the order of the overview's rows is not part of what is tested.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<qint32>{0, 1, 2}));
    EXPECT_TRUE(targets.contains(QStringLiteral("/maps/Route.KML")));
    // Built again, the table is not doubled.
    doc.GetExports().BuildLinkTable(doc, document, false);
    db().GetAllKeys(ObjectKind::MapLinks, rows);
    EXPECT_EQ(rows.size(), 3);
}

// A link's target longer than the overview's field is cut on a whole
// character; a shorter one is kept as it is.
TEST_F(TableExportsTest, LinkTableTargetsAreCutOnAWholeCharacter)
{
    const qint32 document = doc.NewDocument(0, QStringLiteral("Doc"), RtfOf({QStringLiteral("alpha")}), {});
    ASSERT_TRUE(document);
    // Texts around the limit of 63, each paired with what must be left of it after cutting.
    const QList<testutil::CutCase> cases = testutil::CutCases(63);
    // Expected text by link key. Each overview row names its link in FirstLink, so the comparison
    // does not depend on the order of the rows.
    QHash<qint32, QString> kept;
    for (const testutil::CutCase& c : cases) {
        const qint32 link = AddRow(db(), ObjectKind::Links,
                                   {{LinkField::Document, document}, {LinkField::LinkID, -1}, {LinkField::Text, Utf16(c.text)}});
        ASSERT_TRUE(link);
        kept.insert(link, c.kept);
    }
    doc.GetExports().BuildLinkTable(doc, 0, false);
    QList<qint32> rows;
    db().GetAllKeys(ObjectKind::MapLinks, rows);
    // No two links may be merged and none left out, or a case would go untested.
    ASSERT_EQ(rows.size(), cases.size());
    for (const qint32 row : std::as_const(rows)) {
        const qint32 link = db().GetIntValue(ObjectKind::MapLinks, row, MapLinkField::FirstLink);
        ASSERT_TRUE(kept.contains(link)) << link;
        EXPECT_EQ(TextOfKey(db(), ObjectKind::MapLinks, row, 13), kept.value(link));
    }
}

// ---------------------------------------------------------------- search hits

TEST_F(TableExportsTest, SearchHitsRtfByOutputMode)
{
    retrieval::LexicalEngine engine;
    doc.SetLexicalService(&engine);
    const QString text = QStringLiteral("Dr. Who works at home. Is it work? Yes!");
    const qint32 report = doc.NewDocument(0, QStringLiteral("Report"), RtfOf({text}), {});
    // Searching with the question mark finds the single word at 29, not "works" at 8. The hit
    // therefore covers 29 to 33, in the second sentence.
    const qint32 at = qint32(text.indexOf(QStringLiteral("work?")));
    const qint32 hit = AddRow(db(), ObjectKind::SearchHits,
                              {{SearchHitField::Type, 0}, {SearchHitField::Document, report},
                               {SearchHitField::Text, QStringLiteral("work")}, {SearchHitField::Start, at},
                               {SearchHitField::End, at + 4}, {SearchHitField::Page, 1},
                               {SearchHitField::Paragraph, 1}});
    ASSERT_TRUE(report && hit);
    const QString file = dir.file(QStringLiteral("hits.rtf"));
    QList<QByteArray> outputs;
    for (const int mode : {0, 1, 2}) {
        ASSERT_TRUE(doc.GetExports().ExportSearchHitsText(doc, file, {hit}, mode, false)) << mode;
        const QByteArray rtf = BytesOf(file);
        EXPECT_TRUE(rtf.startsWith("{\\rtf")) << mode;
        EXPECT_TRUE(rtf.contains("Report")) << mode;
        outputs.append(rtf);
    }
    // Mode 2 brings in the sentence before the hit, whole, although "Dr." has a full stop in it;
    // mode 0 must not show that sentence.
    EXPECT_TRUE(outputs.at(2).contains("Dr. Who works at home")) << outputs.at(2).constData();
    EXPECT_FALSE(outputs.at(0).contains("Dr. Who"));
    // The counts follow the list when asked.
    ASSERT_TRUE(doc.GetExports().ExportSearchHitsText(doc, file, {hit}, 1, true));
    // Same hit and same mode as outputs.at(1), so the extra length can only come from the last
    // argument.
    EXPECT_GT(BytesOf(file).size(), outputs.at(1).size());
    // The engine is a local of this test while doc belongs to the fixture, so doc must let go of
    // it before it is destroyed.
    doc.SetLexicalService(nullptr);
}

}  // namespace
