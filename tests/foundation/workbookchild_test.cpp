// Workbooks read in a child process: the sheet comes back whole, and a
// reader that crashes, hangs or fails costs the read, not this process.

#include "foundation/workbookchild.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace {

// Only the hanging reader uses this limit, and its case has to wait it out, so it is kept short.
constexpr int kShortTimeoutMs = 300;

// The default of ten seconds is room enough for readers that are meant to end by themselves; the
// other limits keep their initial values.
SheetReaderLimits Limits(int timeoutMs = 10'000)
{
    SheetReaderLimits limits;
    limits.timeoutMs = timeoutMs;
    return limits;
}

}  // namespace

TEST(WorkbookChild, TheSheetComesBackWhole)
{
    WorkbookSheetContent sheet;
    QString error;
    // The reader fills its own parameter, not the captured caller's sheet: whatever arrives in
    // "sheet" has crossed from the child.
    ASSERT_TRUE(ReadSheetInChild(
        [](WorkbookSheetContent& read, QString*) {
            read.name = QStringLiteral("Blatt \u00E4");
            read.rows = 3;
            read.columns = 2;
            // The cells are inserted out of row order, and the text holds a CR LF pair that must
            // not be normalised on the way.
            read.cells.insert({0, 0}, {WorkbookCell::Text, QStringLiteral("a\r\nb"), 0});
            read.cells.insert({2, 1}, {WorkbookCell::Number, QStringLiteral("2.5"), 2.5});
            read.cells.insert({1, 0}, {WorkbookCell::Date, QStringLiteral("45000"), 45000});
            return true;
        },
        sheet, &error, Limits()));
    EXPECT_EQ(sheet.name, QStringLiteral("Blatt \u00E4"));
    EXPECT_EQ(sheet.rows, 3);
    EXPECT_EQ(sheet.columns, 2);
    // Three of the six positions in the 3 by 2 grid are filled, and only those three are stored.
    ASSERT_EQ(sheet.cells.size(), 3);
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("a\r\nb"));
    EXPECT_EQ(sheet.Cell(2, 1).kind, WorkbookCell::Number);
    EXPECT_EQ(sheet.Cell(2, 1).number, 2.5);
    EXPECT_EQ(sheet.Cell(1, 0).kind, WorkbookCell::Date);
}

TEST(WorkbookChild, AFailingCrashingOrHangingReaderCostsOnlyTheRead)
{
    struct Case {
        const char* name;
        SheetReader read;
        int timeoutMs;
        const char* reason;   // a part of the error
    };
    const Case cases[] = {
        {"refused",
         [](WorkbookSheetContent& sheet, QString* error) {
             // A name set before the refusal shows that a half-read sheet is not handed over.
             sheet.name = QStringLiteral("half");
             *error = QStringLiteral("the sheet is damaged");
             return false;
         },
         10'000, "the sheet is damaged"},
        {"crash", [](WorkbookSheetContent&, QString*) -> bool { std::raise(SIGABRT); return true; }, 10'000,
         "stopped unexpectedly"},
        {"exit", [](WorkbookSheetContent&, QString*) -> bool { _exit(0); }, 10'000, "no usable answer"},
        {"hang",
         [](WorkbookSheetContent&, QString*) -> bool {
             // pause() returns after a handled signal, so only the endless loop makes this a real
             // hang.
             for (;;)
                 pause();
         },
         kShortTimeoutMs, "longer than"},
    };
    for (const Case& c : cases) {
        WorkbookSheetContent sheet;
        // Old content in the result must be gone after a failed read, so that a caller cannot take
        // it for the new sheet.
        sheet.name = QStringLiteral("old");
        QString error;
        EXPECT_FALSE(ReadSheetInChild(c.read, sheet, &error, Limits(c.timeoutMs))) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(sheet.name.isEmpty() && sheet.cells.isEmpty()) << c.name;
    }
}

// The library's fault, as the child meets it, through the reading entry.
TEST(WorkbookChild, AnXlsReaderFaultFailsTheReadWithAReason)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("hostile.xls"));
    // The explicit length keeps the literal's terminator out: 8 leading bytes and 1017 nulls make
    // 1025 bytes.
    ASSERT_TRUE(testutil::WriteFile(path, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1017, '\0')));
    qputenv("KORVAN_XLSREAD_FAULT", "crash");
    WorkbookSheetContent sheet;
    QString error;
    // The result is kept and judged only after the variable is cleared, so that later reads in
    // this process do not meet the fault.
    const bool read = ReadWorkbookSheet(path, 0, sheet, &error);
    qunsetenv("KORVAN_XLSREAD_FAULT");
    EXPECT_FALSE(read);
    EXPECT_TRUE(error.contains(QStringLiteral("stopped unexpectedly"))) << error.toStdString();
    EXPECT_TRUE(sheet.cells.isEmpty());
}
