/*
 * Writes books through CWorkbook, reads them back with ReadWorkbookSheet and compares the cells,
 * the saved name, the error text and what is left on disk. Several tests share WriteSample, so a
 * change to its cells reaches the checks in each of them. Tests of the reader alone build archives
 * with WriteZip, mostly around kWorkbookXml, or patch bytes of a stored .xls. An .xls target is
 * converted by LibreOffice: one test skips without it, another puts a fake converter in its place.
 * Files are written to a temporary folder, so that a test can also check that nothing stays
 * behind.
 */
#include "foundation/workbook.h"

#include "common/fakeoffice.h"
#include "common/recordingwaithost.h"
#include "common/testutil.h"
#include "common/workbookreader.h"
#include "foundation/ids.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/office/officeconverter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <gtest/gtest.h>

#include <zip.h>

namespace {

/// A book with one sheet of texts, numbers, a date, a blank with a format
/// and a picture, written to `path`.
bool WriteSample(const QString& path, QString* saved = nullptr, QString* error = nullptr)
{
    CWorkbook book;
    if (!book.Create(path))
        return false;
    book.SetDefaultFont("Verdana", 8);
    WorkbookCellFormat dateFormat;
    dateFormat.numberFormat = "dd.mm.yyyy";
    // AddFormat hands back a number that the Write calls take to name the format, so a format has
    // to be added before the first cell that uses it.
    const int date = book.AddFormat(dateFormat);
    WorkbookCellFormat real;
    real.builtInNumberFormat = 2;
    const int number = book.AddFormat(real);
    // The colon and the slash are not allowed in a sheet name; they are here so that the read-back
    // test can see them replaced.
    CWorkbookSheet* sheet = book.AddSheet("Liste: A/B");
    if (!sheet)
        return false;
    sheet->HideGridlines();
    sheet->SetColumnWidth(0, 0, 30);
    sheet->WriteString(0, 0, "Zwölf \"Äpfel\" <&>");
    sheet->WriteString(0, 1, "line\nbreak");
    sheet->WriteNumber(1, 0, 12.5, number);
    sheet->WriteNumber(1, 1, -3);
    sheet->WriteNumber(2, 0, 45000.25, date);
    // A cell with a format but no value: it must read back as Empty although its format is that of
    // a date.
    sheet->WriteBlank(2, 1, date);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    // The picture is the only thing in row 3. No cell is written there, which is why the readers
    // of this book expect three rows, 0 to 2, and not four.
    sheet->InsertPicture(3, 0, jpeg);
    sheet->SetRowHeight(3, 0.766 * 10);
    return book.Save(path, saved, error);
}

/// A zip archive with the given parts, written by minizip.
bool WriteZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& parts)
{
    // Minizip takes the name as bytes, so the path is turned into the encoding of the file system
    // first.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, without which no reader finds the parts; its
    // result therefore decides whether the file counts as written.
    return zipClose(zip, nullptr) == ZIP_OK;
}

// Names one sheet by the relationship rId1. Archives made without a relationships part still have
// their sheet read from xl/worksheets/sheet1.xml. The date test replaces the text "<sheets>" in a
// copy, so that tag must stay as it is written here.
const QByteArray kWorkbookXml =
    "<?xml version=\"1.0\"?><workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
    "</sheets></workbook>";

}  // namespace

// The comparison ignores case and looks at the end alone: "list.xlsx.txt" ends in "x.txt" and is
// no XML book, whatever stands before it.
TEST(Workbook, XmlBookIsChosenByTheLastFiveCharacters)
{
    EXPECT_TRUE(IsXmlWorkbookPath("a/list.xlsx"));
    EXPECT_TRUE(IsXmlWorkbookPath("LIST.XLSX"));
    EXPECT_FALSE(IsXmlWorkbookPath("list.xls"));
    EXPECT_FALSE(IsXmlWorkbookPath("list"));
    EXPECT_FALSE(IsXmlWorkbookPath("list.xlsx.txt"));
}

// An .xls sheet holds 65536 rows, so that count still keeps "xls" and one row more turns it into
// "xlsx". Upper-case "XLS" is recognised too and gives the lower-case "xlsx". An extension other
// than xls comes back as it was, however many rows there are.
TEST(Workbook, RowsBeyondAnXlsSheetAreOfferedAsXlsx)
{
    const struct {
        const char* preferred;
        qint64 rows;
        const char* offered;
    } cases[] = {
        {"xls", 65536, "xls"},   {"xls", 65537, "xlsx"}, {"XLS", 100000, "xlsx"},
        {"xlsx", 100000, "xlsx"}, {"rtf", 100000, "rtf"}, {"xls", 1, "xls"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkbookExtensionFor(QString::fromLatin1(c.preferred), c.rows), QString::fromLatin1(c.offered))
            << c.preferred << " " << c.rows;
}

TEST(Workbook, WrittenXlsxReadsBackThroughOwnReader)
{
    testutil::TempDir dir;
    const QString path = dir.file("book.xlsx");
    QString saved, error;
    ASSERT_TRUE(WriteSample(path, &saved, &error)) << error.toStdString();
    EXPECT_EQ(saved, path);

    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    // Each forbidden character became one underscore and the space stayed: "Liste: A/B" is read as
    // "Liste_ A_B".
    EXPECT_EQ(sheet.name, "Liste_ A_B");
    EXPECT_EQ(sheet.Text(0, 0), "Zwölf \"Äpfel\" <&>");
    EXPECT_EQ(sheet.Text(0, 1), "line\nbreak");
    EXPECT_EQ(sheet.Cell(1, 0).kind, WorkbookCell::Number);
    EXPECT_DOUBLE_EQ(sheet.Cell(1, 0).number, 12.5);
    // Text() of a number cell gives a whole number without decimals, so -3 is "-3".
    EXPECT_EQ(sheet.Text(1, 1), "-3");
    EXPECT_EQ(sheet.Cell(2, 0).kind, WorkbookCell::Date);
    EXPECT_DOUBLE_EQ(sheet.Cell(2, 0).number, 45000.25);
    EXPECT_EQ(sheet.Cell(2, 1).kind, WorkbookCell::Empty);
    EXPECT_EQ(sheet.rows, 3);
    EXPECT_EQ(sheet.columns, 2);

    // Widths, heights and the picture as a second reader sees them.
    const testutil::SheetContent other = testutil::ReadXlsxSheet(path);
    // The file may store the width with the cell's padding added to the 30 that was set; the
    // tolerance accepts 29.9 to 31.5.
    EXPECT_NEAR(other.columnWidths.value(0), 30.7, 0.8);
    EXPECT_NEAR(other.rowHeights.value(3), 7.66, 0.01);
    EXPECT_FALSE(testutil::ReadZipEntry(path, "xl/media/image1.jpeg").isEmpty());
}

// A sheet of many megabytes is packed on several threads in blocks; the
// part must still unpack whole, checksum and all, to the cells written.
TEST(Workbook, ALargeSheetPackedInBlocksReadsBackWhole)
{
    testutil::TempDir dir;
    const QString path = dir.file("large.xlsx");
    // Gives the text of a cell from its position, so that the check after reading can make it
    // again instead of keeping 32000 strings. The length varies from 1 to 23 repeats: row 3,
    // column 2 gives (21 + 2) % 23 = 0, so one repeat. The umlaut, the ampersand and the angle
    // brackets make the packed bytes include multi-byte characters and escapes.
    const auto text = [](int row, int column) {
        return QStringLiteral("Zeile %1, Spalte %2: ").arg(row).arg(column)
            + QString(QStringLiteral("Äpfel & <Birnen> ")).repeated(1 + (row * 7 + column) % 23);
    };
    constexpr int kRows = 16000;
    {
        CWorkbook book;
        // This mode is chosen before Create, and the loop below then writes strictly forward, row
        // after row and column after column, without going back to a finished row.
        book.SetConstantMemory(true);
        ASSERT_TRUE(book.Create(path));
        CWorkbookSheet* sheet = book.AddSheet("Gross");
        ASSERT_TRUE(sheet);
        for (int r = 0; r < kRows; ++r) {
            ASSERT_TRUE(sheet->WriteString(r, 0, text(r, 0)));
            ASSERT_TRUE(sheet->WriteNumber(r, 1, r * 0.5));
            ASSERT_TRUE(sheet->WriteString(r, 2, text(r, 2)));
        }
        QString error;
        ASSERT_TRUE(book.Save(path, nullptr, &error)) << error.toStdString();
    }
    // Keeps the test honest about its size: the unpacked sheet must exceed 8 << 20 = 8388608
    // bytes. If shorter texts or fewer rows brought it below, the test would no longer stand for a
    // large sheet.
    EXPECT_GT(testutil::ReadZipEntry(path, "xl/worksheets/sheet1.xml").size(), 8 << 20);
    WorkbookSheetContent sheet;
    QString error;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    ASSERT_EQ(sheet.rows, kRows);
    for (int r = 0; r < kRows; ++r) {
        // ASSERT stops at the first wrong cell; one damaged block could otherwise report thousands
        // of rows.
        ASSERT_EQ(sheet.Text(r, 0), text(r, 0)) << r;
        ASSERT_EQ(sheet.Cell(r, 1).number, r * 0.5) << r;
        ASSERT_EQ(sheet.Text(r, 2), text(r, 2)) << r;
    }
}

// WriteSample never touches the window itself, so any repaint counted by the host comes from the
// workbook code. How many there are depends on the run, hence at least one. The book is then read
// back to show that painting in between did not disturb the output.
TEST(Workbook, AShownWaitWindowKeepsPaintingWhileTheBookIsWrittenOut)
{
    testutil::RecordingWaitHost host;
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Exporting")));
    testutil::TempDir dir;
    const QString path = dir.file("book.xlsx");
    QString error;
    ASSERT_TRUE(WriteSample(path, nullptr, &error)) << error.toStdString();
    CloseWaitWindow();
    EXPECT_GE(host.pumps, 1) << "the window is repainted while the file is written";
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.Text(0, 0), "Zwölf \"Äpfel\" <&>");
    EXPECT_EQ(sheet.rows, 3);
}

TEST(Workbook, XlsIsConvertedAndReadWithFreexl)
{
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    testutil::TempDir dir;
    const QString path = dir.file("book.xls");
    QString error;
    ASSERT_TRUE(WriteSample(path, nullptr, &error)) << error.toStdString();
    // The leading bytes tell a converted book from an XML book that merely carries the name .xls,
    // which would start as a zip archive.
    ASSERT_TRUE(testutil::ReadFile(path).startsWith("\xD0\xCF\x11\xE0"));
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.Text(0, 0), "Zwölf \"Äpfel\" <&>");
    EXPECT_DOUBLE_EQ(sheet.Cell(1, 0).number, 12.5);
    EXPECT_EQ(sheet.Cell(2, 0).kind, WorkbookCell::Date);
    // freexl reads a cell of a date-only format as its day.
    EXPECT_NEAR(sheet.Cell(2, 0).number, 45000, 1e-6);
}

// LibreOffice tells nothing while it writes an .xls: the wait line counts
// the seconds, and its Cancel stops LibreOffice with what it started and
// leaves no file. The fake converter holds its output until the test lets
// it go, once the line has moved.
TEST(Workbook, TheXlsConversionCountsItsSecondsAndCancelStopsItWhole)
{
    // Closes the string store on every way out, also when an ASSERT returns early. It is declared
    // before the converter and the host, so it is destroyed after them and the texts stay loaded
    // while they are in use.
    struct Strings {
        Strings() : open(g_pStringStore->Open(testutil::StringTablePath(), 1)) {}
        ~Strings() { g_pStringStore->Close(); }
        bool open;
    } strings;
    ASSERT_TRUE(strings.open);
    const QString converting = LoadString(FoundationText::ConvertingToXls);
    // If the line with seconds equalled the plain one, no line could ever count as moved and the
    // loop below would have nothing to wait for.
    ASSERT_NE(TimedWaitText(converting, 1), converting);
    // The first line that tells seconds, whichever: a busy machine may
    // pass the first second by.
    const auto timed = [&](const QString& line) {
        // A line counts when it differs from the plain text but equals it again once the time is
        // taken out, so any number of seconds will do.
        return line != converting && testutil::Untimed(line) == converting;
    };
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        testutil::FakeOffice office;
        testutil::RecordingWaitHost host;
        QString moved;
        // Reacts to the first timed line only; later ones return at once because moved is filled.
        // When waiting, it releases the converter, which then delivers its output. When
        // cancelling, it does not release it, so the conversion can end only by being stopped.
        host.onText = [&](const QString& line) {
            if (!moved.isEmpty() || !timed(line))
                return;
            moved = line;
            if (cancel)
                host.cancel = true;
            else
                office.Release();
        };
        testutil::TempDir dir;
        const QString path = dir.file("book.xls");
        QString saved;
        QString error;
        const bool written = WriteSample(path, &saved, &error);
        EXPECT_EQ(host.opened, host.closed);
        ASSERT_FALSE(moved.isEmpty()) << host.texts.join(u'|').toStdString();
        const qsizetype at = host.texts.indexOf(moved);
        // An index above zero means that at least one line came before the first timed one; the
        // loop below checks that those lines were all the plain text.
        ASSERT_GT(at, 0) << host.texts.join(u'|').toStdString();
        for (qsizetype i = 0; i < at; ++i)
            EXPECT_EQ(host.texts[i], converting) << i;
        if (!cancel) {
            EXPECT_TRUE(written) << error.toStdString();
            EXPECT_EQ(saved, path);
            EXPECT_TRUE(QFileInfo(path).isFile());
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, LoadString(FoundationText::XlsCancelled));
        // Both processes are checked, since ending the launcher alone could leave the child it
        // started running.
        EXPECT_TRUE(testutil::FakeOffice::Ended(office.LauncherId()));
        EXPECT_TRUE(testutil::FakeOffice::Ended(office.ChildId()));
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << QDir(dir.path()).entryList().join(u' ').toStdString();
    }
}

// freexl converts a directory entry's name with the length the file states,
// reading past the sector it copied, and reads any sector number as a place
// in the file: 0xFFFFFFFF and 0x7FFFFF are the header to it. vars.xls has
// 512-byte sectors; its directory takes sectors 8 and 9, four entries each,
// its allocation table sector 0.
TEST(Workbook, XlsWhoseDirectoryFreexlWouldMisreadIsRefusedBeforeTheLibrary)
{
    const QByteArray book = testutil::ReadFile(testutil::DataPath("foundation/vars.xls"));
    // 5632 bytes are eleven blocks of 512: the header and sectors 0 to 9. The offsets below are
    // tied to this layout, so another file under this name must fail here, not in a puzzling case
    // later.
    ASSERT_EQ(book.size(), 5632);
    // Sector n starts at (n + 1) * 512 because the header takes the first 512 bytes. An entry has
    // 128 bytes, with its name length at 0x40. Sector 8, entry 1 gives 4608 + 128 + 64 = 4800.
    const auto nameLength = [](int sector, int entry) { return (sector + 1) * 512 + entry * 128 + 0x40; };
    constexpr int kDirectoryStart = 0x30;
    // Both bad sector numbers lead to offset 0 in 32-bit arithmetic: 0xFFFFFFFF + 1 wraps to 0,
    // and (0x7FFFFF + 1) * 512 is 2 to the 32nd, which wraps to 0 as well. Entry 0 of that
    // "sector" then has its name length at 0x40 of the header.
    constexpr int kHeaderAsNameLength = 0x40;   // what freexl takes for a name length when it reads the header
    // The allocation table in sector 0 starts at byte 512 and has four bytes for each sector, so
    // the link of sector 8 is at 544 and that of sector 9 at 548.
    constexpr int kLinkOfSector8 = 512 + 8 * 4;
    // One change to the book: the lowest `bytes` bytes of `value` are written from offset `at` on.
    struct Edit {
        int at;
        quint32 value;
        int bytes;
    };
    struct Case {
        const char* name;
        QList<Edit> edits;
        bool read;
    };
    // The name field is 64 bytes long, so a length of 64 is still read and 65 is refused. The two
    // chain cases leave the names alone and change only the links: sector 8 is marked free instead
    // of leading to sector 9, or sector 9 leads back to 8, so that a walk without a limit would
    // never end.
    const QList<Case> cases = {
        {"whole", {}, true},
        {"workbook entry", {{nameLength(8, 1), 0x6F00, 2}}, false},
        {"root entry", {{nameLength(8, 0), 65, 2}}, false},
        {"second sector", {{nameLength(9, 2), 0xFFFF, 2}}, false},   // found through the allocation table
        {"a full field", {{nameLength(9, 2), 64, 2}}, true},
        {"no first sector", {{kDirectoryStart, 0xFFFFFFFF, 4}, {kHeaderAsNameLength, 0x6F00, 4}}, false},
        {"first sector far past the file", {{kDirectoryStart, 0x7FFFFF, 4}, {kHeaderAsNameLength, 0x6F00, 4}}, false},
        {"chain left unended", {{kLinkOfSector8, 0xFFFFFFFF, 4}}, false},
        {"chain in a loop", {{kLinkOfSector8 + 4, 8, 4}}, false},
    };
    testutil::TempDir dir;
    for (const Case& c : cases) {
        QByteArray bytes = book;
        for (const Edit& edit : c.edits)
            for (int i = 0; i < edit.bytes; ++i)
                bytes[edit.at + i] = char((edit.value >> (8 * i)) & 0xFF);
        const QString path = dir.file(QStringLiteral("%1.xls").arg(c.name));
        ASSERT_TRUE(testutil::WriteFile(path, bytes));
        WorkbookSheetContent sheet;
        QString error;
        EXPECT_EQ(ReadWorkbookSheet(path, 0, sheet, &error), c.read) << c.name << ": " << error.toStdString();
        if (c.read) {
            EXPECT_EQ(sheet.Text(0, 0), "Textgroup") << c.name;
        } else {
            EXPECT_EQ(error, LoadString(218530)) << c.name;
            EXPECT_TRUE(sheet.cells.isEmpty()) << c.name;
        }
        // Reading must leave the file as it was, whether it is accepted or refused.
        EXPECT_EQ(testutil::ReadFile(path), bytes) << c.name;
    }
}

TEST(Workbook, UnwritableTargetGivesWayToANumberedName)
{
    testutil::TempDir dir;
    // A folder cannot be opened for writing as a file, which makes the wanted name fail on each
    // platform without touching permissions.
    ASSERT_TRUE(QDir(dir.path()).mkdir("book.xlsx"));   // a folder of that name
    QString saved;
    ASSERT_TRUE(WriteSample(dir.file("book.xlsx"), &saved));
    EXPECT_EQ(saved, dir.file("book(01).xlsx"));
}

// The parent folder "missing" does not exist and is not created, so the save fails. The caller's
// `saved` keeps its old value; it is set only when a book has been written.
TEST(Workbook, FailedSaveLeavesNoFileAndSaysWhy)
{
    testutil::TempDir dir;
    QString saved = "untouched", error;
    EXPECT_FALSE(WriteSample(dir.file("missing/book.xlsx"), &saved, &error));
    EXPECT_EQ(saved, "untouched");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(Workbook, BadFilesAreRefusedUnchanged)
{
    testutil::TempDir dir;
    const QByteArray sheetPart = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"
                                 "</sheetData></worksheet>";
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> parts;
        QByteArray raw;   // written as the file when no parts are given
    };
    // From the fourth case on, the archives are valid and one thing inside is wrong: no workbook
    // part, no sheet part, XML that ends with its elements open, shared string 5 where there are
    // no shared strings, the cell reference "1A" with digit and letter swapped, and a relationship
    // target that climbs out of the archive.
    const QList<Case> cases = {
        {"text.xlsx", {}, "just some text"},
        {"empty.xls", {}, ""},
        {"truncated.xls", {}, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(20, '\0')},
        {"nobook.xlsx", {{"xl/worksheets/sheet1.xml", sheetPart}}, {}},
        {"nosheet.xlsx", {{"xl/workbook.xml", kWorkbookXml}}, {}},
        {"badxml.xlsx", {{"xl/workbook.xml", kWorkbookXml}, {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>"}}, {}},
        {"badshared.xlsx", {{"xl/workbook.xml", kWorkbookXml}, {"xl/worksheets/sheet1.xml", sheetPart}}, {}},
        {"badcell.xlsx",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c r=\"1A\"><v>1</v></c></row></sheetData></worksheet>"}},
         {}},
        {"escape.xlsx",
         {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"../../etc/x.xml\"/></Relationships>"}},
         {}},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(c.name);
        if (c.parts.isEmpty())
            ASSERT_TRUE(testutil::WriteFile(path, c.raw));
        else
            ASSERT_TRUE(WriteZip(path, c.parts));
        const QByteArray before = testutil::ReadFile(path);
        WorkbookSheetContent sheet;
        // A value no case could produce: finding 0 afterwards shows that a failed read empties the
        // caller's sheet instead of leaving old content in it.
        sheet.rows = 7;
        QString error;
        EXPECT_FALSE(ReadWorkbookSheet(path, 0, sheet, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(sheet.rows, 0) << c.name;
        EXPECT_TRUE(sheet.cells.isEmpty()) << c.name;
        EXPECT_EQ(testutil::ReadFile(path), before) << c.name;
    }
    WorkbookSheetContent sheet;
    QString error;
    EXPECT_FALSE(ReadWorkbookSheet(dir.file("absent.xlsx"), 0, sheet, &error));
    ASSERT_TRUE(WriteSample(dir.file("ok.xlsx")));
    // Sheets are counted from 0, so index 1 is the first one past the end of this book.
    EXPECT_FALSE(ReadWorkbookSheet(dir.file("ok.xlsx"), 1, sheet, &error)) << "there is one sheet only";
}

TEST(Workbook, RunsNestedDeeplyAreReadWithoutExhaustingTheStack)
{
    // A string of 100,000 nested runs, 1.5 KB packed.
    testutil::TempDir dir;
    // A reader that called itself for each nested run would need 100,000 stack frames here.
    constexpr int kDepth = 100000;
    const QByteArray shared = "<sst><si>" + QByteArray("<r>").repeated(kDepth) + "<t>deep</t>" +
                              QByteArray("</r>").repeated(kDepth) + "<r><t> end</t></r></si></sst>";
    const QByteArray sheetPart = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                 "</sheetData></worksheet>";
    const QString path = dir.file("deep.xlsx");
    ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", kWorkbookXml},
                                {"xl/sharedStrings.xml", shared},
                                {"xl/worksheets/sheet1.xml", sheetPart}}));
    WorkbookSheetContent sheet;
    QString error;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    // The text inside the nest and that of the run after it are joined in document order.
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("deep end"));
}

// A date cell holds a serial of the sheet's date system, not OLE days: the
// 1900 system counts a 29 February 1900 that never was, the 1904 system
// counts from 1 January 1904. Read, each is the day the sheet shows; written,
// a day of early 1900 is the serial the sheet shows as that day.
TEST(Workbook, DateSerialsAreReadAsTheDaysTheSheetShows)
{
    // A cell's s="1" picks the second xf, whose number format 14 is a built-in date format. H1 has
    // no s, takes the first xf and stays a number, although its value equals that of E1.
    const QByteArray styles = "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
                              "</styleSheet>";
    // The serials lie around the day that never was: 59 is 28 February, 60 the false 29 February,
    // 61 the first of March. The rest are a present-day date, the same with a time, and a time
    // without a day.
    const double serials[] = {1, 59, 60, 61, 45363, 45363.5, 0.25};
    QByteArray cells;
    // Cells A1 to G1 in the order of the array; 17 digits are enough to bring a double back
    // exactly.
    for (int i = 0; i < int(std::size(serials)); ++i)
        cells += QStringLiteral("<c r=\"%1%2\" s=\"1\"><v>%3</v></c>")
                     .arg(QChar(u'A' + i)).arg(1).arg(serials[i], 0, 'g', 17).toUtf8();
    cells += "<c r=\"H1\"><v>45363</v></c>";   // a number, not a date
    const QByteArray sheetPart = "<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
    const auto dayOf = [](const WorkbookCell& cell) {   // OLE days from 30 December 1899
        EXPECT_EQ(cell.kind, WorkbookCell::Date);
        // The whole part is the day and the rest the time: 45363.5 leaves 0.5 * 86400000 =
        // 43200000 ms, which is 12:00. Rounding keeps a tiny binary error from showing the second
        // before.
        const double whole = std::floor(cell.number);
        const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(std::llround((cell.number - whole) * 86400000.0)));
        return day.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
    };
    testutil::TempDir dir;
    const QString path = dir.file("dates.xlsx");
    ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", kWorkbookXml},
                                {"xl/styles.xml", styles},
                                {"xl/worksheets/sheet1.xml", sheetPart}}));
    WorkbookSheetContent sheet;
    QString error;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    // Serial 1 is shown as 1 January 1900, which is OLE day 2, so serials 1 to 59 move up by one.
    // Serial 60 becomes 1 March, the same day as 61, from where both counts agree. 0.25 has no day
    // to move and stays on 30 December 1899.
    const char* shown[] = {"1900-01-01T00:00:00", "1900-02-28T00:00:00", "1900-03-01T00:00:00",
                           "1900-03-01T00:00:00", "2024-03-12T00:00:00", "2024-03-12T12:00:00",
                           "1899-12-30T06:00:00"};
    for (int i = 0; i < int(std::size(serials)); ++i)
        EXPECT_EQ(dayOf(sheet.Cell(0, i)), QString::fromLatin1(shown[i])) << serials[i];
    EXPECT_EQ(sheet.Cell(0, 7).kind, WorkbookCell::Number);
    EXPECT_EQ(sheet.Cell(0, 7).number, 45363);

    QByteArray book1904 = kWorkbookXml;
    book1904.replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    const QString mac = dir.file("mac.xlsx");
    ASSERT_TRUE(WriteZip(mac, {{"xl/workbook.xml", book1904},
                               {"xl/styles.xml", styles},
                               {"xl/worksheets/sheet1.xml", sheetPart}}));
    ASSERT_TRUE(ReadWorkbookSheet(mac, 0, sheet, &error)) << error.toStdString();
    // Serial 0 is 1 January 1904 here, so 1 is the second. The two systems lie 1462 days apart,
    // which takes 45363 from 12 March 2024 to 13 March 2028.
    EXPECT_EQ(dayOf(sheet.Cell(0, 0)), QStringLiteral("1904-01-02T00:00:00"));
    EXPECT_EQ(dayOf(sheet.Cell(0, 4)), QStringLiteral("2028-03-13T00:00:00"));

    // Written and read back, every day is the day it was.
    for (const double days : {2.0, 60.0, 61.0, 62.0, 45363.25})
        EXPECT_EQ(OleDaysOfSheetSerial(SheetSerialOfOleDays(days)), days) << days;
}

// Workbooks may name every element with a namespace prefix ("x:c"): the
// reader compares names without it, in each part alike.
TEST(Workbook, ElementNamesWithAPrefixAreReadAsThePlainOnes)
{
    const QByteArray book = "<x:workbook xmlns:x=\"main\" xmlns:r=\"r\"><x:workbookPr date1904=\"1\"/>"
                            "<x:sheets><x:sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>";
    const QByteArray styles = "<x:styleSheet xmlns:x=\"main\"><x:cellXfs count=\"2\"><x:xf numFmtId=\"0\"/>"
                              "<x:xf numFmtId=\"14\"/></x:cellXfs></x:styleSheet>";
    const QByteArray shared = "<x:sst xmlns:x=\"main\"><x:si><x:r><x:t>shared</x:t></x:r><x:r><x:t> text</x:t></x:r>"
                              "</x:si></x:sst>";
    // One cell for each way a value is stored: a shared string, an inline string, a date through
    // its style and a plain number. Both strings are split into two runs, so the prefix must be
    // ignored on the inner elements too.
    const QByteArray sheetPart =
        "<x:worksheet xmlns:x=\"main\"><x:sheetData><x:row r=\"1\">"
        "<x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
        "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:r><x:t>inline</x:t></x:r><x:r><x:t> text</x:t></x:r></x:is></x:c>"
        "<x:c r=\"C1\" s=\"1\"><x:v>1</x:v></x:c>"
        "<x:c r=\"D1\"><x:v>7.5</x:v></x:c>"
        "</x:row></x:sheetData></x:worksheet>";
    testutil::TempDir dir;
    const QString path = dir.file("prefixed.xlsx");
    ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", book},
                                {"xl/styles.xml", styles},
                                {"xl/sharedStrings.xml", shared},
                                {"xl/worksheets/sheet1.xml", sheetPart}}));
    WorkbookSheetContent sheet;
    QString error;
    ASSERT_TRUE(ReadWorkbookSheet(path, 0, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("S"));
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("shared text"));
    EXPECT_EQ(sheet.Text(0, 1), QStringLiteral("inline text"));
    // Serial 1 of the 1904 system, as OLE days from 30 December 1899.
    EXPECT_EQ(sheet.Cell(0, 2).kind, WorkbookCell::Date);
    // The expected value is worked out from the calendar: 1462 days to 1 January 1904 and one
    // more, 1463. It also proves that the prefixed workbookPr was read, since the 1900 system
    // would give 2.
    EXPECT_EQ(sheet.Cell(0, 2).number, double(QDate(1899, 12, 30).daysTo(QDate(1904, 1, 2))));
    EXPECT_EQ(sheet.Cell(0, 3).kind, WorkbookCell::Number);
    EXPECT_EQ(sheet.Cell(0, 3).number, 7.5);
}
