// Print-outs read back from PDF files: the generic engine's pages, header
// and footer and page ranges, a cancelled dialog, long texts laid out a
// stretch at a time, under the wait window, and a print that stops, and the
// coded-text engine's columns of paragraph numbers, memos and coding bars.

#include "common/printcapture.h"
#include "common/recordingwaithost.h"
#include "common/screenshots.h"
#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "ui/codedtextprintengine.h"
#include "ui/printengine.h"
#include "ui/waitwnd.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>

namespace {

constexpr int kLines = 150;

QString LineText(int n)
{
    return QStringLiteral("Line %1 of the report.").arg(n);
}

/// `count` paragraphs, each its own line.
void FillLines(QTextDocument& document, int count)
{
    QTextCursor cursor(&document);
    for (int n = 1; n <= count; ++n) {
        if (n > 1)
            cursor.insertBlock();
        cursor.insertText(LineText(n));
    }
}

/// Hands the modal dialog, once it shows, to `act` (null when it is no
/// print dialog), then closes it with Escape as a user would.
void WhenPrintDialogShows(std::function<void(QPrintDialog*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [act = std::move(act), timer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(qobject_cast<QPrintDialog*>(modal));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    timer->start();
}

/// How often each numbered line appears over all pages.
QList<int> LineOccurrences(const QStringList& pages, int count)
{
    QList<int> seen(count + 1, 0);
    static const QRegularExpression line(QStringLiteral("Line (\\d+) of the report"));
    for (const QString& page : pages) {
        auto it = line.globalMatch(page);
        while (it.hasNext()) {
            const int n = it.next().captured(1).toInt();
            if (n >= 1 && n <= count)
                ++seen[n];
        }
    }
    return seen;
}

/// A line at a page's end is neither cut off nor printed twice.
void ExpectEveryLineOnce(const QStringList& pages)
{
    const QList<int> seen = LineOccurrences(pages, kLines);
    for (int n = 1; n <= kLines; ++n)
        EXPECT_EQ(seen[n], 1) << "line " << n;
}

class PrintEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The print options with their defaults, whatever ran before.
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        BuildOptionDefinitions();
        g_pStringStore->Close();
    }
    void TearDown() override
    {
        g_prnexpOptions.SetString(PrnexpOption::HeaderText, QString());
        g_prnexpOptions.SetString(PrnexpOption::FooterText, QString());
    }
    testutil::TempDir dir;
    testutil::PrintCapture capture{dir.path()};
};

TEST_F(PrintEngineTest, LongTextGoesOnSeveralPagesWithEveryLineOnceUnderHeaderAndFooter)
{
    CPrintEngine engine(QStringLiteral("Project: Study"), QStringLiteral("24.12.2026"));
    FillLines(*engine.RichEdit().GetDocument(), kLines);
    ASSERT_TRUE(engine.Print());

    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(engine.PagesPrinted(), pages.size());
    ExpectEveryLineOnce(pages);
    for (int page = 0; page < pages.size(); ++page) {
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Project: Study"))) << "page " << page + 1;
        EXPECT_TRUE(pages[page].contains(QStringLiteral("24.12.2026"))) << "page " << page + 1;
        EXPECT_TRUE(pages[page].contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(page + 1))))
            << "page number on page " << page + 1;
    }
    EXPECT_TRUE(pages.first().contains(LineText(1)));
    EXPECT_TRUE(pages.last().contains(LineText(kLines)));
}

TEST_F(PrintEngineTest, PrintsTheTextOfAGivenControl)
{
    CRichEditCtrlEx source;
    source.SetText(QStringLiteral("Copied from the logbook"));
    CPrintEngine engine(QStringLiteral("Log"), QStringLiteral("today"));
    ASSERT_TRUE(engine.Print(&source));
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Copied from the logbook")));
}

TEST_F(PrintEngineTest, CancelledDialogPrintsNothing)
{
    capture.cancel = true;
    CPrintEngine engine(QStringLiteral("Title"), QStringLiteral("today"));
    FillLines(*engine.RichEdit().GetDocument(), 5);
    EXPECT_FALSE(engine.Print());
    EXPECT_EQ(capture.dialogs, 1);
    EXPECT_EQ(engine.PagesPrinted(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(PrintDialog, ThePlatformDialogCancelledPrintsNothing)
{
    // No runner installed: the platform's own dialog shows, and is closed
    // with Escape as a user would.
    const PrintDialogRunner previous = SetPrintDialogRunner({});
    bool shown = false;
    bool offersFile = false;
    bool toFileWithoutPrinter = false;
    WhenPrintDialogShows([&](QPrintDialog* dialog) {
        shown = dialog != nullptr;
        // Printing to a PDF file is offered, and chosen when there is no printer.
        offersFile = dialog && dialog->testOption(QAbstractPrintDialog::PrintToFile);
        toFileWithoutPrinter = !QPrinterInfo::availablePrinters().isEmpty() ||
                               (dialog && dialog->printer()->outputFormat() == QPrinter::PdfFormat &&
                                dialog->printer()->outputFileName().endsWith(QStringLiteral("Title.pdf")));
    });
    CPrintEngine engine(QStringLiteral("Title"), QStringLiteral("today"));
    engine.RichEdit().SetText(QStringLiteral("Never printed"));
    EXPECT_FALSE(engine.Print());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(offersFile);
    EXPECT_TRUE(toFileWithoutPrinter);
    EXPECT_EQ(engine.PagesPrinted(), 0);
    SetPrintDialogRunner(previous);
}

// A title may hold any character; the file name proposed from it holds
// only those every file system takes, and the job keeps its title.
TEST(PrintDialog, TheProposedFileNameHoldsOnlyCharactersEveryFileSystemTakes)
{
    const PrintDialogRunner previous = SetPrintDialogRunner({});
    const bool printers = !QPrinterInfo::availablePrinters().isEmpty();
    const struct {
        QString title;
        QString file;
    } cases[] = {
        {"Project: small", "Project_ small.pdf"},
        {"Week 3/4: *draft*", "Week 3_4_ _draft_.pdf"},
        {"Plain title", "Plain title.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QString proposed;
        QString shownTitle;
        WhenPrintDialogShows([&](QPrintDialog* dialog) {
            if (!dialog)
                return;
            proposed = QFileInfo(dialog->printer()->outputFileName()).fileName();
            shownTitle = dialog->printer()->docName();
        });
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(c.title);
        EXPECT_FALSE(RunPrintDialog(printer, nullptr));
        // The platform's dialog proposes its own name from the title it sees.
        EXPECT_EQ(shownTitle + QStringLiteral(".pdf"), c.file);
        if (!printers) {
            EXPECT_EQ(proposed, c.file);
        }
        EXPECT_EQ(printer.docName(), c.title);
    }
    SetPrintDialogRunner(previous);
}

TEST_F(PrintEngineTest, APrintThatCannotStartIsReported)
{
    const PrintDialogRunner previous = SetPrintDialogRunner([this](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(QStringLiteral("missing/folder/print.pdf")));
        return true;
    });
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    testutil::ScriptedMessages messages;
    CPrintEngine engine(QStringLiteral("Title"), QStringLiteral("today"));
    FillLines(*engine.RichEdit().GetDocument(), 5);
    EXPECT_FALSE(engine.Print());
    g_pStringStore->Close();
    SetPrintDialogRunner(previous);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(),
              QStringLiteral("The print could not start on \"%1\".").arg(dir.file(QStringLiteral("missing/folder/print.pdf"))));
    EXPECT_EQ(engine.PagesPrinted(), 0);
}

TEST_F(PrintEngineTest, PageRangePrintsOnlyThosePagesAsTheWholePrintHasThem)
{
    CPrintEngine engine(QStringLiteral("Title"), QStringLiteral("today"));
    FillLines(*engine.RichEdit().GetDocument(), kLines * 2);
    ASSERT_TRUE(engine.Print());
    const QStringList whole = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(whole.size(), 4);

    capture.pageRange = {2, 3};
    ASSERT_TRUE(engine.Print());
    EXPECT_EQ(engine.PagesPrinted(), 2);
    const QStringList part = testutil::PrintedPages(capture.LastFile());
    ASSERT_EQ(part.size(), 2);
    EXPECT_EQ(part[0], whole[1]);
    EXPECT_EQ(part[1], whole[2]);
}

TEST_F(PrintEngineTest, UserHeaderAndFooterTextsArePrintedBesideTitleDateAndNumber)
{
    g_prnexpOptions.SetString(PrnexpOption::HeaderText, QStringLiteral("Confidential"));
    g_prnexpOptions.SetInt(PrnexpOption::HeaderAlignment, 0);
    g_prnexpOptions.SetString(PrnexpOption::FooterText, QStringLiteral("Team Nord"));
    g_prnexpOptions.SetInt(PrnexpOption::FooterAlignment, 1);
    CPrintEngine engine(QStringLiteral("Title"), QStringLiteral("today"));
    FillLines(*engine.RichEdit().GetDocument(), 3);
    ASSERT_TRUE(engine.Print());
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_EQ(pages.size(), 1);
    for (const char* text : {"Confidential", "Team Nord", "Title", "today", "1"})
        EXPECT_TRUE(pages[0].contains(QString::fromLatin1(text))) << text;
}

// ---- Long texts, laid out a stretch at a time ---------------------------------------

/// Small stretches for the test's lifetime: a short text then takes many.
class SmallStretches {
public:
    explicit SmallStretches(PrintStretches::Limits limits) : m_previous(PrintStretches::SetLimits(limits)) {}
    ~SmallStretches() { PrintStretches::SetLimits(m_previous); }

private:
    PrintStretches::Limits m_previous;
};

/// A list of retrieved segments as the segments pane reports them: a
/// heading per segment and its text, every fifth one long enough to run
/// over a page's end.
void FillSegments(QTextDocument& document, int count)
{
    QTextCursor cursor(&document);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    for (int n = 1; n <= count; ++n) {
        if (n > 1)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Document:\tInterview %1").arg(n), heading);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("Code:\t\tTopics\\Work"), heading);
        cursor.insertBlock();
        QString text = LineText(n);
        if (n % 5 == 0)
            text += QStringLiteral(" Segment %1 goes on and on.").arg(n).repeated(40);
        cursor.insertText(text, QTextCharFormat());
    }
}

/// The stretches the engine lays `text` out in on an A4 page under the
/// current limits: the first page (0-based) and the page count of each.
QList<QPair<int, int>> StretchPages(const QTextDocument& text)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PrintPageFrame frame;
    frame.SetUp(printer);
    PrintStretches stretches(text, printer, QSizeF(frame.content.size()));
    QList<QPair<int, int>> pages;
    while (stretches.Next())
        pages.append({stretches.FirstPage(), stretches.PageCount()});
    EXPECT_FALSE(stretches.Failed());
    return pages;
}

TEST_F(PrintEngineTest, ALongListPrintsInStretchesAsOneLayoutWouldPrintIt)
{
    constexpr int kSegments = 60;
    CPrintEngine engine(QStringLiteral("Project: Study"), QStringLiteral("today"));
    FillSegments(*engine.RichEdit().GetDocument(), kSegments);
    ASSERT_TRUE(engine.Print());
    const QStringList whole = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(whole.size(), 5);
    {
        // A few paragraphs per stretch at first, grown until a page starts
        // with a paragraph: each page printed from one of several stretches.
        SmallStretches small({400, 7, 16'000'000});
        ASSERT_GE(StretchPages(*engine.RichEdit().GetDocument()).size(), 2);
        ASSERT_TRUE(engine.Print());
    }
    const QStringList stretched = testutil::PrintedPages(capture.LastFile());
    EXPECT_EQ(engine.PagesPrinted(), stretched.size());
    ASSERT_EQ(stretched.size(), whole.size());
    const QList<int> seen = LineOccurrences(stretched, kSegments);
    for (int page = 0; page < stretched.size(); ++page) {
        EXPECT_EQ(stretched[page], whole[page]) << "page " << page + 1;
        EXPECT_TRUE(stretched[page].contains(QStringLiteral("Interview"))) << "blank page " << page + 1;
        EXPECT_TRUE(stretched[page].contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(page + 1))))
            << "page number on page " << page + 1;
    }
    for (int n = 1; n <= kSegments; ++n)
        EXPECT_EQ(seen[n], 1) << "segment " << n;

    // A page range counts its pages over all stretches.
    SmallStretches small({400, 7, 16'000'000});
    capture.pageRange = {4, 5};
    ASSERT_TRUE(engine.Print());
    const QStringList part = testutil::PrintedPages(capture.LastFile());
    ASSERT_EQ(part.size(), 2);
    EXPECT_EQ(part[0], whole[3]);
    EXPECT_EQ(part[1], whole[4]);
}

/// Paragraphs of one or two lines, every ninth one of some twenty, every
/// fifth with a first-line indent and margins, one on a new page, a table,
/// a numbered list (unless left out) and a bold word in each: most page
/// breaks fall inside paragraphs.
void FillParagraphs(QTextDocument& document, int count, bool withList = true)
{
    QTextCursor cursor(&document);
    QTextBlockFormat spaced;
    spaced.setTextIndent(30);
    spaced.setTopMargin(4);
    spaced.setBottomMargin(3);
    QTextBlockFormat newPage;
    newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextList* list = nullptr;
    for (int n = 1; n <= count; ++n) {
        if (n > 1)
            cursor.insertBlock(n % 5 == 0 ? spaced : n == 31 ? newPage : QTextBlockFormat());
        if (n == 4 && withList)
            list = cursor.createList(numbered);
        else if (list && n > 4 && n < 8)
            list->add(cursor.block());
        cursor.insertText(QStringLiteral("Paragraph %1 about the work and the town, ").arg(n), QTextCharFormat());
        cursor.insertText(QStringLiteral("stressed"), bold);
        cursor.insertText(QStringLiteral(" and how it went on over the years, ").repeated(n % 9 == 0 ? 60 : n % 2 == 0 ? 1 : 3),
                          QTextCharFormat());
        if (n == 70) {
            QTextTable* table = cursor.insertTable(2, 2);
            table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("In a table"));
            cursor.movePosition(QTextCursor::End);
        }
    }
}

/// Two print files have the same pages: their text and their look.
void ExpectSamePages(const QString& whole, const QString& stretched)
{
    const QStringList wholePages = testutil::PrintedPages(whole);
    const QStringList stretchedPages = testutil::PrintedPages(stretched);
    ASSERT_GE(wholePages.size(), 6);
    ASSERT_EQ(stretchedPages.size(), wholePages.size());
    for (int page = 0; page < wholePages.size(); ++page) {
        EXPECT_EQ(stretchedPages[page], wholePages[page]) << "page " << page + 1;
        const QSize size(1190, 1684);
        EXPECT_TRUE(testutil::PrintedPageImage(stretched, page, size) == testutil::PrintedPageImage(whole, page, size))
            << "page " << page + 1 << " looks different";
    }
}

TEST_F(PrintEngineTest, ALongTextCopiedForThePrinterInPiecesPrintsAsCopiedWhole)
{
    // With a list the text is copied whole (a list split in two would be
    // numbered anew); without one in pieces of some ten lines.
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList ? "with a list" : "without lists");
        CPrintEngine engine(QStringLiteral("Project: Study"), QStringLiteral("today"));
        FillParagraphs(*engine.RichEdit().GetDocument(), 150, withList);
        // Under the usual limits the text is one piece.
        ASSERT_TRUE(engine.Print());
        const QString whole = capture.LastFile();
        {
            SmallStretches small({200'000, 4'000, 16'000'000, 700});
            ASSERT_TRUE(engine.Print());
        }
        EXPECT_EQ(engine.PagesPrinted(), testutil::PrintedPages(whole).size());
        ExpectSamePages(whole, capture.LastFile());
    }
}

TEST_F(PrintEngineTest, AStretchThatCannotBeLaidOutStopsThePrintWithAMessage)
{
    // A stretch taller than a layout can hold: the pages before it are
    // printed, then the user learns where the print stopped; it is not
    // reported as done.
    CPrintEngine engine(QStringLiteral("Title"), QStringLiteral("today"));
    FillLines(*engine.RichEdit().GetDocument(), kLines);
    QTextCursor cursor(engine.RichEdit().GetDocument());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("One paragraph over several pages. ").repeated(1500));
    const PrintDialogRunner previous = SetPrintDialogRunner([this](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(QStringLiteral("stopped.pdf")));
        return true;
    });
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    testutil::ScriptedMessages messages;
    bool printed = true;
    {
        // Stretches of 50 lines, each below two pages; the long paragraph
        // alone is higher than that.
        SmallStretches small({100'000, 50, 20'000});
        printed = engine.Print();
    }
    g_pStringStore->Close();
    SetPrintDialogRunner(previous);
    EXPECT_FALSE(printed);
    EXPECT_EQ(engine.PagesPrinted(), 0);
    // What was printed is in the file, and the message counts it.
    const QStringList pages = testutil::PrintedPages(dir.file(QStringLiteral("stopped.pdf")));
    EXPECT_GE(pages.size(), 2);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(),
              QStringLiteral("The print on \"%1\" stopped after %2 pages: the text could not be laid out for the printer.")
                  .arg(dir.file(QStringLiteral("stopped.pdf")))
                  .arg(pages.size()));
    const QList<int> seen = LineOccurrences(pages, kLines);
    for (int n = 1; n <= kLines; ++n)
        EXPECT_LE(seen[n], 1) << "line " << n;
    EXPECT_EQ(seen[1], 1);
}

TEST(PrintPageFramePlaces, UserTextsMoveWhatTheyWouldCover)
{
    const struct {
        bool header;
        int headerAlignment;
        bool footer;
        int footerAlignment;
        int title, date, number;
    } cases[] = {
        {false, 0, false, 0, 0, 2, 1},   // title left, date right, number centred
        {true, 0, false, 0, 1, 2, 1},    // a header text at the left: title to the centre
        {true, 1, false, 0, 0, 2, 1},
        {true, 2, false, 0, 0, 1, 1},    // at the right: date to the centre
        {false, 0, true, 0, 0, 2, 2},    // a footer text at the left or centre: number right
        {false, 0, true, 1, 0, 2, 2},
        {false, 0, true, 2, 0, 2, 0},    // at the right: number left
    };
    for (const auto& c : cases) {
        const PrintPageFrame::Places places =
            PrintPageFrame::PlacesFor(c.header, c.headerAlignment, c.footer, c.footerAlignment);
        EXPECT_EQ(places.title, c.title) << c.header << c.headerAlignment << c.footer << c.footerAlignment;
        EXPECT_EQ(places.date, c.date) << c.header << c.headerAlignment << c.footer << c.footerAlignment;
        EXPECT_EQ(places.number, c.number) << c.header << c.headerAlignment << c.footer << c.footerAlignment;
    }
}

TEST(PrintPageFrameSetUp, HeaderLinesStandThreePointSixMillimetresHighOnAnyPrinter)
{
    // 12 points for each 3 mm the line "00" takes in 10 points.
    for (const int dpi : {300, 600, 1200}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        PrintPageFrame frame;
        frame.SetUp(printer);
        const qreal line = QFontMetricsF(frame.headerFont, &printer).height();
        EXPECT_NEAR(line / (3.6 * frame.pixelsPerMm), 1.0, 0.04) << dpi << " dpi: " << line << " pixels";
    }
}

// ---- Coded text -------------------------------------------------------------------------

TEST(CodedTextPrintLayout, NumberColumnDigits)
{
    const struct {
        int paragraphs;
        int digits;
    } cases[] = {{0, 1}, {1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {12345, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(CCodedTextPrintEngine::NumberDigits(c.paragraphs), c.digits) << c.paragraphs;
}

TEST(CodedTextPrintLayout, LabelsCloserThanARowMoveApartAndPassTheBarsBesideThem)
{
    using Bar = CCodedTextPrintEngine::Bar;
    QList<Bar> bars(4);
    // Three labels on top of each other, one far below.
    bars[0].top = 0, bars[0].bottom = 200, bars[0].lane = 1, bars[0].labelY = 90;
    bars[1].top = 80, bars[1].bottom = 120, bars[1].lane = 2, bars[1].labelY = 95;
    bars[2].top = 85, bars[2].bottom = 125, bars[2].lane = 3, bars[2].labelY = 100;
    bars[3].top = 500, bars[3].bottom = 600, bars[3].lane = 1, bars[3].labelY = 540;
    CCodedTextPrintEngine::SeparateLabels(bars, 20);
    EXPECT_EQ(bars[0].labelY, 90);
    EXPECT_EQ(bars[1].labelY, 110);
    EXPECT_EQ(bars[2].labelY, 130);
    EXPECT_EQ(bars[3].labelY, 540);
    // A label's row meets the bars of lanes 1 to 3 (or only lane 1 at the
    // bottom), and stands clear of the widest of them.
    EXPECT_EQ(bars[0].labelLane, 3);
    EXPECT_EQ(bars[1].labelLane, 3);
    EXPECT_EQ(bars[2].labelLane, 1);
    EXPECT_EQ(bars[3].labelLane, 1);
}

/// Where the bars of a printed page stand: coding, top, bottom and ends.
QList<std::tuple<int, int, int, int>> BarPlaces(const CCodedTextPrintEngine& engine, int page)
{
    QList<std::tuple<int, int, int, int>> places;
    for (const auto& bar : engine.PrintedBars().value(page))
        places.append({bar.index, bar.top, bar.bottom, bar.flags});
    return places;
}

class CodedTextPrintTest : public PrintEngineTest {
protected:
    void SetUp() override
    {
        PrintEngineTest::SetUp();
        FillLines(text, kLines);
        for (int n = 1; n <= kLines; ++n)
            source.paragraphStarts.append(text.findBlockByNumber(n - 1).position());
        const int second = text.findBlockByNumber(1).position();
        source.codings.append({second, second + 4, 1, 0x0000FF, QStringLiteral("Alpha code")});
        // From line 3 to the last: over every page.
        source.codings.append({text.findBlockByNumber(2).position(), text.characterCount() - 1, 2, 0xFF0000,
                               QStringLiteral("Long code")});
        source.laneCount = 2;
        source.memoPositions = {second};
        source.text = &text;
        source.title = QStringLiteral("Interview Anna");
    }
    QTextDocument text;
    CodedTextPrintSource source;
};

TEST_F(CodedTextPrintTest, WithCodesEveryPageShowsNumbersAndTheBarsThatMeetIt)
{
    CCodedTextPrintEngine engine(source, true);
    ASSERT_TRUE(engine.Print());
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(engine.PagesPrinted(), pages.size());
    ExpectEveryLineOnce(pages);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Alpha code")));
    for (int page = 0; page < pages.size(); ++page) {
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Interview Anna"))) << "page " << page + 1;
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Long code"))) << "page " << page + 1;
        if (page > 0) {
            EXPECT_FALSE(pages[page].contains(QStringLiteral("Alpha code"))) << "page " << page + 1;
        }
    }
    // The paragraph numbers of the last page's lines stand beside them.
    EXPECT_TRUE(pages.last().contains(QString::number(kLines)));
}

TEST_F(CodedTextPrintTest, InStretchesNumbersMemosAndBarsStandOnThePagesOfOneLayout)
{
    CCodedTextPrintEngine whole(source, true);
    ASSERT_TRUE(whole.Print());
    const QStringList wholePages = testutil::PrintedPages(capture.LastFile());
    CCodedTextPrintEngine stretched(source, true);
    {
        SmallStretches small({300, 9, 16'000'000});
        ASSERT_TRUE(stretched.Print());
    }
    const QStringList stretchedPages = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(stretchedPages.size(), 3);
    ASSERT_EQ(stretchedPages.size(), wholePages.size());
    for (int page = 0; page < stretchedPages.size(); ++page) {
        EXPECT_EQ(stretchedPages[page], wholePages[page]) << "page " << page + 1;
        EXPECT_EQ(BarPlaces(stretched, page), BarPlaces(whole, page)) << "page " << page + 1;
    }
    ExpectEveryLineOnce(stretchedPages);
}

TEST_F(CodedTextPrintTest, CopiedInPiecesNumbersMemosAndBarsStandOnThePagesOfOneCopy)
{
    QTextDocument paragraphs;
    FillParagraphs(paragraphs, 150, false);
    source.text = &paragraphs;
    source.paragraphStarts.clear();
    source.codings.clear();
    source.memoPositions.clear();
    for (QTextBlock block = paragraphs.begin(); block.isValid(); block = block.next()) {
        const int n = int(source.paragraphStarts.size());
        source.paragraphStarts.append(block.position());
        // From the middle of a paragraph into the middle of a later one,
        // over the page breaks between them.
        const int middle = block.position() + block.length() / 2;
        if (n % 3 == 0)
            source.codings.append({middle, middle + 900, 1 + n % 2, 0x00A000, QStringLiteral("Code %1").arg(n)});
        if (n % 4 == 1)
            source.memoPositions.append(middle);
    }
    CCodedTextPrintEngine whole(source, true);
    ASSERT_TRUE(whole.Print());
    const QString wholeFile = capture.LastFile();
    CCodedTextPrintEngine stretched(source, true);
    {
        SmallStretches small({200'000, 4'000, 16'000'000, 700});
        ASSERT_TRUE(stretched.Print());
    }
    ExpectSamePages(wholeFile, capture.LastFile());
    ASSERT_EQ(stretched.PagesPrinted(), whole.PagesPrinted());
    for (int page = 0; page < whole.PagesPrinted(); ++page) {
        EXPECT_EQ(BarPlaces(stretched, page), BarPlaces(whole, page)) << "page " << page + 1;
    }
}

TEST_F(CodedTextPrintTest, FirstPageLooksAsRecorded)
{
    ASSERT_TRUE(CCodedTextPrintEngine(source, true).Print());
    const QImage page = testutil::PrintedPageImage(capture.LastFile(), 0, QSize(595, 842));
    EXPECT_TRUE(testutil::MatchesReferenceImage(page, testutil::DataPath(QStringLiteral("ui/coded_text_print.png"))));
}

TEST_F(CodedTextPrintTest, WithoutCodesNoLabelIsPrinted)
{
    CCodedTextPrintEngine engine(source, false);
    ASSERT_TRUE(engine.Print());
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(pages.size(), 2);
    for (const QString& page : pages) {
        EXPECT_FALSE(page.contains(QStringLiteral("Alpha code")));
        EXPECT_FALSE(page.contains(QStringLiteral("Long code")));
    }
}

TEST_F(CodedTextPrintTest, ACodingOverThreePagesHasAPlainBarOnTheMiddlePage)
{
    CCodedTextPrintEngine engine(source, true);
    ASSERT_TRUE(engine.Print());
    ASSERT_GE(engine.PagesPrinted(), 3);
    ASSERT_EQ(testutil::PrintedPages(capture.LastFile()).size(), engine.PagesPrinted());
    const CCodedTextPrintEngine::Columns& columns = engine.PrintedColumns();
    // The long coding: a tick at its start on the first page, none on the
    // middle page (the bar runs the text column's height), one at its end.
    const auto longBar = [&](int page) {
        for (const auto& bar : engine.PrintedBars().value(page))
            if (bar.index == 1)
                return bar;
        ADD_FAILURE() << "no bar on page " << page + 1;
        return CCodedTextPrintEngine::Bar();
    };
    EXPECT_EQ(longBar(0).flags, 2);
    EXPECT_GT(longBar(0).top, columns.text.top());
    EXPECT_EQ(longBar(0).bottom, columns.text.bottom());
    const CCodedTextPrintEngine::Bar middle = longBar(1);
    EXPECT_EQ(middle.flags, 0);
    EXPECT_EQ(middle.top, columns.text.top());
    EXPECT_EQ(middle.bottom, columns.text.bottom());
    const CCodedTextPrintEngine::Bar last = longBar(engine.PagesPrinted() - 1);
    EXPECT_EQ(last.flags, 4);
    EXPECT_LT(last.bottom, columns.text.bottom());
    // The short coding only on the first page.
    EXPECT_EQ(engine.PrintedBars().value(0).size(), 2);
    EXPECT_EQ(engine.PrintedBars().value(1).size(), 1);
}

TEST_F(CodedTextPrintTest, OptionEightZeroKeepsTheCodeColumnToATenthOfThePage)
{
    source.codings[0].label = QStringLiteral("A code name far too long for any column ").repeated(6);
    const auto codeColumn = [&](int option) {
        g_prnexpOptions.SetInt(PrnexpOption::CodeColumnWidth, option);
        CCodedTextPrintEngine engine(source, true);
        EXPECT_TRUE(engine.Print());
        return engine.PrintedColumns();
    };
    const CCodedTextPrintEngine::Columns tenth = codeColumn(0);
    const CCodedTextPrintEngine::Columns fifth = codeColumn(1);
    g_prnexpOptions.SetInt(PrnexpOption::CodeColumnWidth, 1);
    // Both at their share of the page: one tenth, then two.
    EXPECT_NEAR(2 * (tenth.codes.width() - 1), fifth.codes.width() - 1, 2);
    // A tenth of the page is less than the text column's third.
    EXPECT_LT(3 * tenth.codes.width(), tenth.text.width());
    EXPECT_EQ(tenth.memos.left(), tenth.codes.right());
    // The label is cut to what is left beside the bars.
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    EXPECT_FALSE(pages.value(0).contains(source.codings[0].label.trimmed()));
}

// A text printed a stretch at a time: the wait window counts the pages,
// of their number once the last stretch is laid out; its Cancel stops the
// print with no file written and nothing more said.
TEST_F(PrintEngineTest, AStretchedPrintCountsItsPagesAndACancelWritesNoFile)
{
    constexpr int kPrintingPage = 218176;
    constexpr int kPrintingPageOf = 219200;
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    testutil::ScriptedMessages messages;
    CPrintEngine engine(QStringLiteral("Project: Study"), QStringLiteral("today"));
    FillSegments(*engine.RichEdit().GetDocument(), 120);
    const SmallStretches small({400, 7, 16'000'000});
    // Long enough that the pages of two stretches or more come before the
    // last one's.
    const QList<QPair<int, int>> stretches = StretchPages(*engine.RichEdit().GetDocument());
    ASSERT_GE(stretches.size(), 3);
    const int lastStretchFirst = stretches.last().first + 1;
    QStringList texts;
    {
        testutil::RecordingWaitHost host;
        ASSERT_TRUE(engine.Print());
        texts = host.texts;
    }
    const int pages = engine.PagesPrinted();
    ASSERT_EQ(pages, stretches.last().first + stretches.last().second);
    ASSERT_EQ(texts.size(), pages + 1) << texts.join(u'|').toStdString();
    // Each page once, counted up; "of" the whole count from the last
    // stretch's first page on.
    for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(texts.at(page), page < lastStretchFirst ? LoadString(kPrintingPage).arg(page)
                                                          : LoadString(kPrintingPageOf).arg(page).arg(pages))
            << "page " << page;
    EXPECT_EQ(texts.last(), LoadString(kPrintingPageOf).arg(pages).arg(pages));

    const QString before = capture.LastFile();
    testutil::RecordingWaitHost host;
    host.cancelAt = texts.at(3);  // the line page 3 showed
    EXPECT_FALSE(engine.Print());
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.texts.last(), host.cancelAt);
    EXPECT_NE(capture.LastFile(), before);
    EXPECT_FALSE(QFile::exists(capture.LastFile()));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    g_pStringStore->Close();
}

TEST_F(PrintEngineTest, ALongCodedTextPrintsTheSamePagesUnderTheWaitWindowAsWithoutIt)
{
    // Short paragraphs of four lines and codings over some dozen of them:
    // some sixty pages, laid out a part at a time between repaints of the
    // wait window. Where the layout stops for a repaint moves no line to
    // another page.
    QTextDocument text;
    CodedTextPrintSource source;
    {
        QTextCursor cursor(&text);
        const QString sentence = QStringLiteral("The interview went on about the work, the town and the years before; ");
        for (int n = 1; n <= 1'200; ++n) {
            if (n > 1)
                cursor.insertBlock();
            source.paragraphStarts.append(cursor.position());
            cursor.insertText(QStringLiteral("%1 ").arg(n) + sentence.repeated(4));
        }
    }
    const int length = text.characterCount() - 1;
    for (int i = 0; i < 60; ++i) {
        const int start = length * i / 60;
        source.codings.append({start, std::min(length, start + 3'000), 1 + i % 4, COLORREF(0xFF) << (8 * (i % 3)),
                               QStringLiteral("Code %1").arg(i % 7)});
    }
    source.laneCount = 4;
    source.memoPositions = {source.paragraphStarts.at(3), source.paragraphStarts.at(700)};
    source.text = &text;
    source.title = QStringLiteral("Long interview");

    // The progress lines need their texts.
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    CCodedTextPrintEngine without(source, true);
    const bool printedWithout = without.Print();
    const QString withoutFile = capture.LastFile();
    QWidget frame;
    frame.resize(600, 400);
    frame.show();
    CWaitWndHost host(&frame);
    IWaitWindowHost* const previous = SetWaitWindowHost(&host);
    CCodedTextPrintEngine under(source, true);
    const bool printed = under.Print();
    SetWaitWindowHost(previous);
    g_pStringStore->Close();
    ASSERT_TRUE(printedWithout);
    ASSERT_TRUE(printed);

    const QStringList withoutPages = testutil::PrintedPages(withoutFile);
    const QStringList underPages = testutil::PrintedPages(capture.LastFile());
    ASSERT_GE(withoutPages.size(), 60);
    ASSERT_EQ(underPages.size(), withoutPages.size());
    ASSERT_EQ(under.PagesPrinted(), without.PagesPrinted());
    for (int page = 0; page < withoutPages.size(); ++page) {
        EXPECT_EQ(underPages[page], withoutPages[page]) << "page " << page + 1;
        EXPECT_EQ(BarPlaces(under, page), BarPlaces(without, page)) << "page " << page + 1;
    }
}

TEST_F(CodedTextPrintTest, CancelledDialogOrNoTextPrintsNothing)
{
    capture.cancel = true;
    EXPECT_FALSE(CCodedTextPrintEngine(source, true).Print());
    capture.cancel = false;
    EXPECT_FALSE(CCodedTextPrintEngine(CodedTextPrintSource(), true).Print());
    EXPECT_EQ(capture.dialogs, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}


// ---- Lines at a page's end ------------------------------------------------------------

/// Paragraphs of one to seven lines whose every word is its own ("p12w3"):
/// many paragraphs run over a page's end, some with their first line alone
/// at the foot of a page.
void FillWordParagraphs(QTextDocument& document, int count)
{
    QTextCursor cursor(&document);
    for (int n = 1; n <= count; ++n) {
        if (n > 1)
            cursor.insertBlock();
        QStringList words;
        for (int w = 1; w <= 6 + 17 * (n % 7); ++w)
            words.append(QStringLiteral("p%1w%2").arg(n).arg(w));
        cursor.insertText(words.join(u' '));
    }
}

/// Every word of FillWordParagraphs once over all pages.
void ExpectEveryWordOnce(const QStringList& pages, int count)
{
    QHash<QString, int> seen;
    static const QRegularExpression word(QStringLiteral("p\\d+w\\d+"));
    for (int page = 0; page < pages.size(); ++page)
        for (auto it = word.globalMatch(pages[page]); it.hasNext();) {
            const QString found = it.next().captured();
            if (++seen[found] == 2)
                ADD_FAILURE() << found.toStdString() << " printed again on page " << page + 1;
        }
    for (int n = 1; n <= count; ++n)
        for (int w = 1; w <= 6 + 17 * (n % 7); ++w)
            EXPECT_TRUE(seen.contains(QStringLiteral("p%1w%2").arg(n).arg(w))) << "p" << n << "w" << w << " missing";
}

TEST_F(PrintEngineTest, AParagraphOverAPageEndHasEachOfItsLinesPrintedOnce)
{
    constexpr int kParagraphs = 240;
    for (const bool coded : {false, true}) {
        SCOPED_TRACE(coded ? "coded text" : "rich text");
        QTextDocument text;
        int printed = 0;
        if (coded) {
            FillWordParagraphs(text, kParagraphs);
            CodedTextPrintSource source;
            for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
                source.paragraphStarts.append(block.position());
            source.codings.append({0, text.characterCount() - 1, 1, 0xFF0000, QStringLiteral("Whole text")});
            source.laneCount = 1;
            source.text = &text;
            source.title = QStringLiteral("Interview");
            CCodedTextPrintEngine engine(source, true);
            ASSERT_TRUE(engine.Print());
            printed = engine.PagesPrinted();
        } else {
            CPrintEngine engine(QStringLiteral("Report"), QStringLiteral("today"));
            FillWordParagraphs(*engine.RichEdit().GetDocument(), kParagraphs);
            ASSERT_TRUE(engine.Print());
            printed = engine.PagesPrinted();
        }
        const QStringList pages = testutil::PrintedPages(capture.LastFile());
        ASSERT_GE(pages.size(), 10);
        EXPECT_EQ(printed, pages.size());
        ExpectEveryWordOnce(pages, kParagraphs);
    }
}

}  // namespace
