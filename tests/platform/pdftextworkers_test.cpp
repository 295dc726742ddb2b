// Page texts read by helper processes: the same texts, counts and lines as
// read in this process, on every kind of page, for the extraction and the
// engine; workers that fail in any way leave their pages to this process;
// the worker refuses bad input.

#include "common/eventwait.h"
#include "common/pdfbuilder.h"
#include "platform/pdf/pdfengine.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/pdf/pdftextworkers.h"

#include <QCoreApplication>
#include <QFile>
#include <QPdfSelection>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sched.h>

namespace {

/// Pages of many kinds: dense lines, an empty page, several scripts and
/// fonts, turned and overlapping text, and a page of one character.
QByteArray MixedPdf(int pageCount)
{
    // The kind of a page follows from its number modulo 6, so 36 pages hold each kind six times,
    // while 64 pages hold the first four kinds eleven times and the last two ten times.
    // Neighbouring pages differ, so a text that ends up at the wrong page shows as a mismatch.
    QList<std::function<void(QPainter&)>> pages;
    for (int page = 0; page < pageCount; ++page) {
        switch (page % 6) {
        case 0:
            pages.append([page](QPainter& painter) {
                painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
                for (int line = 0; line < 50; ++line)
                    painter.drawText(QPointF(36, 40 + 12 * line),
                                     QStringLiteral("Page %1 line %2: trust, work and change.").arg(page).arg(line));
            });
            break;
        // A null function stands for a page on which nothing is painted. Its text is empty, yet it
        // needs its own entry in the results, or every later page would move up by one.
        case 1: pages.append(nullptr); break;
        case 2:
            pages.append(testutil::TextLines({QStringLiteral("Grüße, Ærø — “quoted” … €"),
                                              QStringLiteral("访谈记录 第%1页").arg(page),
                                              QStringLiteral("สวัสดีครับ"), QStringLiteral("Ελληνικά кириллица")}));
            break;
        case 3:
            // Fonts and sizes change within the page, and the second line in the monospaced font
            // starts only 2 right of and 1 below the first, so their characters overlap. After the
            // quarter turn the point (150, -300) lands at (300, 150) of the unturned page, and the
            // text runs downwards from there.
            pages.append([](QPainter& painter) {
                painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 20));
                painter.drawText(QPointF(50, 80), QStringLiteral("Serif heading"));
                painter.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
                painter.drawText(QPointF(50, 120), QStringLiteral("mono\ttab   spaces"));
                painter.drawText(QPointF(52, 121), QStringLiteral("overlapping"));
                painter.rotate(90);
                painter.drawText(QPointF(150, -300), QStringLiteral("turned text"));
            });
            break;
        case 4: pages.append(testutil::TextLines({QStringLiteral("x")})); break;
        default:
            // One call paints eight copies of the sentence into a box 300 wide, so the line breaks
            // come from the painter and not from separate calls as in the dense page.
            pages.append([page](QPainter& painter) {
                painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
                painter.drawText(QRectF(40, 40, 300, 500), Qt::TextWordWrap,
                                 QStringLiteral("A paragraph set in a box, wrapped by the painter, page %1. ")
                                     .arg(page)
                                     .repeated(8));
            });
        }
    }
    return testutil::MakePdf(QSizeF(400, 600), pages);
}

/// A PDF written by hand whose text is in a standard font that is not
/// embedded.
QByteArray StandardFontPdf(int pageCount)
{
    // An object's number is its index in this list plus one: the catalog is 1, the page tree 2 and
    // the font 3. The page tree is left empty here because its list of kids is known only after
    // the loop.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray kids;
    for (int page = 0; page < pageCount; ++page) {
        // The octal escapes are single bytes of the font's WinAnsi encoding: 351 is é and 357 is
        // ï, so the second line reads "café naïve". The text thus needs decoding through the font
        // and is not plain ASCII.
        const QByteArray content = "BT /F1 12 Tf 72 700 Td (Standard font page " + QByteArray::number(page) +
                                   ") Tj 0 -20 Td (caf\\351 na\\357ve) Tj ET";
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
        // The size is taken before this object is appended, so it is the number of the content
        // stream just added. For the first page that is 4; the page object itself then becomes 5,
        // which is the number the next statement puts among the kids.
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                       QByteArray::number(objects.size()) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    // Fills the place kept for object 2. Appending it at the end instead would give it another
    // number, and the catalog and every page refer to it as 2.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>";
    return testutil::PdfOfObjects(objects);
}

/// The page texts as they were read before workers existed: QtPdf's whole
/// text of each page, its count and its rectangles.
QList<PdfPageText> ReadDirectly(const QByteArray& bytes)
{
    // The reference for the other tests: it asks QtPdf page by page in this thread and goes round
    // the function under test, so an error in sharing out pages cannot enter the expected values.
    PdfMemoryDocument pdf(bytes);
    QList<PdfPageText> texts;
    for (int page = 0; page < pdf.PageCount(); ++page) {
        const QPdfSelection all = pdf.Document().getAllText(page);
        QList<QRectF> boxes;
        for (const QPolygonF& polygon : all.bounds())
            boxes.append(polygon.boundingRect());
        // The count is the distance between the selection's indexes, not the length of the text,
        // so it is compared as a value of its own. Widening the first operand makes the whole
        // subtraction 64 bits wide.
        texts.append({all.text(), qint64(all.endIndex()) - all.startIndex(), boxes});
    }
    return texts;
}

struct Sample {
    const char* name;
    QByteArray bytes;
};

QList<Sample> Samples()
{
    // The page counts 36, 12 and 9 also vary the sharing: nine pages do not divide evenly among
    // four processes, and each sample has fewer pages than the largest number of workers asked
    // for.
    return {{"mixed", MixedPdf(36)},
            {"standard font", StandardFontPdf(12)},
            {"empty pages", testutil::MakeOutlinedPdf(9, {})}};
}

/// Time enough for a worker on a loaded machine, where dozens of sanitized
/// processes start at once: a count of pages read by workers holds only if
/// no worker was given up for slowness.
constexpr int kPatientMs = 180000;

/// Restores the real worker program when a test ends.
struct WorkerProgram {
    explicit WorkerProgram(const QString& program, int minimumTimeMs = 2000)
    {
        // The program is set for the whole process, not for one call, so an object of this type
        // has to live as long as the reads it is meant for. Two of them at once would undo each
        // other when the first one ends.
        SetPdfTextWorkerProgram(program, minimumTimeMs);
    }
    ~WorkerProgram() { SetPdfTextWorkerProgram(QString()); }
};

}  // namespace

TEST(PdfTextWorkers, TextsEqualThoseReadInProcess)
{
    const WorkerProgram program(QString(), kPatientMs);
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        const QList<PdfPageText> expected = ReadDirectly(sample.bytes);
        // An empty list would make the number of processes below min(workers, -1) + 1 = 0, and the
        // expected count would divide by zero. The test therefore stops here instead of going on.
        ASSERT_FALSE(expected.isEmpty());
        PdfMemoryDocument pdf(sample.bytes);
        // Zero workers is the plain reading in this thread, and 100 is more than any sample has
        // pages, so the number has to be capped.
        for (const int workers : {0, 1, 3, 100}) {
            QList<PdfPageText> texts;
            const int fromWorkers = ReadPdfPageTexts(pdf, workers, texts);
            EXPECT_EQ(texts, expected) << workers << " workers";
            // This thread reads its share; every other page came from a worker.
            const int processes = qMin(workers, int(expected.size()) - 1) + 1;
            // With 36 pages, three workers and this thread make four processes; this thread reads
            // 36 / 4 = 9 and the workers 27. Asked for 100, the cap is 35 workers, so 36 processes
            // read one page each and 35 pages come from workers. Zero workers give 36 - 36 = 0.
            EXPECT_EQ(fromWorkers, int(expected.size()) - int(expected.size()) / processes) << workers << " workers";
        }
    }
}

TEST(PdfTextWorkers, TextsWithoutBoxesAreTheSameTexts)
{
    const WorkerProgram program(QString(), kPatientMs);
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        const QList<PdfPageText> full = ReadDirectly(sample.bytes);
        PdfMemoryDocument pdf(sample.bytes);
        for (const int workers : {0, 3}) {
            QList<PdfPageText> texts;
            // The last argument leaves the rectangles out. Text and count must still equal the
            // full reading, both in this thread and through workers.
            const int fromWorkers = ReadPdfPageTexts(pdf, workers, texts, false);
            // The loop below indexes both lists by the same page number, so a shorter result has
            // to end the test before it is read past its end.
            ASSERT_EQ(texts.size(), full.size()) << workers << " workers";
            for (qsizetype page = 0; page < full.size(); ++page) {
                EXPECT_EQ(texts[page], (PdfPageText{full[page].text, full[page].count, {}}))
                    << workers << " workers, page " << page;
            }
            const int processes = qMin(workers, int(full.size()) - 1) + 1;
            // The division rounds down in favour of this thread: of nine pages among four
            // processes it reads 9 / 4 = 2, and the workers read the other 7.
            EXPECT_EQ(fromWorkers, int(full.size()) - int(full.size()) / processes) << workers << " workers";
        }
    }
}

TEST(PdfTextWorkers, NoPagesNoWorkers)
{
    // Empty bytes, bytes that are no PDF, and a single page. With one page there is nothing to
    // share: the cap gives min(4, 0) + 1 = 1 process, this one, so the count from workers is 0
    // although four were asked for.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a PDF"), testutil::MakeOutlinedPdf(1, {})}) {
        PdfMemoryDocument pdf(bytes);
        QList<PdfPageText> texts;
        EXPECT_EQ(ReadPdfPageTexts(pdf, 4, texts), 0);
        EXPECT_EQ(texts.size(), pdf.PageCount());
    }
}

TEST(PdfTextWorkers, ExtractionUsesWorkersForLongDocuments)
{
    const QByteArray bytes = MixedPdf(64);
    const QList<PdfPageText> expected = ReadDirectly(bytes);
    QStringList pages;
    qint64 total = 0;
    for (const PdfPageText& page : expected) {
        pages.append(page.text);
        total += page.count;
    }
    // A program that serves as its own worker, here the test program, on
    // more than one core.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The affinity mask holds the cores this process may run on, which can be fewer than the
    // machine has. Where the call fails or only one core is allowed, nothing is demanded of the
    // worker count for 64 pages.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1) {
        EXPECT_GT(PdfTextWorkerCount(64), 0);
    }
    EXPECT_EQ(PdfTextWorkerCount(16), 0);
    // Extracted texts are kept between calls. Without this step, texts kept by an earlier
    // extraction of the same bytes could answer, and the reading would not be tested.
    ForgetExtractedPdfTexts();
    QStringList read;
    EXPECT_EQ(ExtractPdfText(bytes, read, false), total);
    EXPECT_EQ(read, pages);
}

TEST(PdfTextWorkers, EngineReadsAllPagesAsOneByOne)
{
    const QByteArray bytes = MixedPdf(64);
    PdfEngine single;
    PdfEngine all;
    PdfEngine partly;
    // Three engines hold the same document because each remembers what it has read: one reads page
    // by page, one all at once, and one all at once after a single page.
    ASSERT_TRUE(single.Load(bytes) && all.Load(bytes) && partly.Load(bytes));
    QStringList expected;
    for (int page = 0; page < single.PageCount(); ++page)
        expected.append(single.PageText(page));
    EXPECT_EQ(all.PageTexts(), expected);
    // Page 5 is read ahead, so the following call meets a page already done. It has to keep that
    // text at its place, neither dropping nor repeating it.
    partly.PageText(5);
    EXPECT_EQ(partly.PageTexts(), expected);
    // The lines came along: bands are those of pages read one by one.
    for (int page = 0; page < single.PageCount(); ++page) {
        const int last = single.CountChars(page) - 1;
        // The ranges are the whole page, a stretch in its middle and the last character. For a
        // last index of 30 they are 0 to 30, 10 to 15 and 30 to 30. A page with no characters has
        // the last index -1, which gives 0 to -1, 0 to 0 and -1 to -1, so ranges that hold nothing
        // are compared too.
        for (const auto& [first, end] : {std::pair{0, last}, std::pair{last / 3, last / 2}, std::pair{last, last}})
            EXPECT_EQ(all.TextBand(page, first, end), single.TextBand(page, first, end)) << page << " " << first;
    }
}

TEST(PdfTextWorkers, FailingWorkersLeaveTheirPagesToThisProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString self = QCoreApplication::applicationFilePath();
    // Some cases fail in a way that only one check can notice. The cut answer ends with the status
    // of head, so just its content gives it away. The worker with fewer pages answers correctly
    // for a range whose end, the third argument, was lowered by one. The last case gives a
    // complete answer and then exits with 1. The garbage starts with the mark of a good answer, so
    // the mark alone must not be enough.
    const struct {
        const char* name;
        QByteArray script;  // empty: a program that does not exist
    } cases[] = {
        {"missing program", QByteArray()},
        {"crash", "kill -SEGV $$"},
        {"hang", "exec sleep 30"},
        {"no answer", "exit 0"},
        {"garbage", "printf 'KVPDFTX1garbage'"},
        {"cut answer", "\"$SELF\" \"$@\" | head -c 3000"},
        {"fewer pages", "exec \"$SELF\" \"$1\" \"$2\" $(($3 - 1))"},
        {"failed after answering", "\"$SELF\" \"$@\"; exit 1"},
    };
    const QByteArray bytes = MixedPdf(24);
    const QList<PdfPageText> expected = ReadDirectly(bytes);
    PdfMemoryDocument pdf(bytes);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = folder.filePath(QString::fromLatin1(test.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (!test.script.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The path of this test program is written in single quotes, so blanks in it survive
            // the shell. The script lines above reach it through SELF.
            file.write("#!/bin/sh\nSELF='" + self.toLocal8Bit() + "'\n" + test.script + "\n");
            // Closing comes before the start: it flushes the script to disk, and Linux refuses to
            // execute a file that is still open for writing.
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The time is short because the hanging script would sleep for 30 seconds. It cannot
        // disturb the other cases: a worker given up for slowness also leaves its pages to this
        // process, and 0 is what each case expects.
        const WorkerProgram program(path, 300);
        QList<PdfPageText> texts;
        EXPECT_EQ(ReadPdfPageTexts(pdf, 3, texts), 0);
        EXPECT_EQ(texts, expected);
    }
    // The script passing the call on unchanged is a worker like any other.
    const QString relay = folder.filePath(QStringLiteral("relay"));
    QFile file(relay);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexec '" + self.toLocal8Bit() + "' \"$@\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const WorkerProgram program(relay, kPatientMs);
    QList<PdfPageText> texts;
    // Of 24 pages, this thread reads 24 / 4 = 6 and the three workers 18. This shows that the
    // zeros above come from the failures and not from the use of a script as such.
    EXPECT_EQ(ReadPdfPageTexts(pdf, 3, texts), 18);
    EXPECT_EQ(texts, expected);
}

TEST(PdfTextWorkers, WorkerRefusesBadInput)
{
    const QByteArray pdf = MixedPdf(6);
    // Ranges start at page 0 and exclude their end, so 0 to 6 is the whole document of six pages
    // and 0 to 7 goes beyond it. The huge number does not fit 32 bits and must not wrap round into
    // a valid page.
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
    } cases[] = {
        {"no range", {}, pdf},
        {"one page number", {QStringLiteral("0")}, pdf},
        {"empty range", {QStringLiteral("3"), QStringLiteral("3")}, pdf},
        {"reversed range", {QStringLiteral("4"), QStringLiteral("2")}, pdf},
        {"negative page", {QStringLiteral("-1"), QStringLiteral("2")}, pdf},
        {"not a number", {QStringLiteral("0"), QStringLiteral("2x")}, pdf},
        {"huge number", {QStringLiteral("0"), QStringLiteral("99999999999")}, pdf},
        {"beyond the document", {QStringLiteral("0"), QStringLiteral("7")}, pdf},
        {"extra argument", {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}, pdf},
        {"texts only before the range", {QStringLiteral("--texts-only"), QStringLiteral("0"), QStringLiteral("1")}, pdf},
        {"texts only twice",
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("--texts-only"), QStringLiteral("--texts-only")},
         pdf},
        {"progress twice",
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("--progress"), QStringLiteral("--progress")},
         pdf},
        {"unknown option", {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("--fast")}, pdf},
        {"no input", {QStringLiteral("0"), QStringLiteral("1")}, QByteArray()},
        {"not a PDF", {QStringLiteral("0"), QStringLiteral("1")}, QByteArray("%PDF-1.4 nothing else")},
        {"cut PDF", {QStringLiteral("0"), QStringLiteral("1")}, pdf.left(pdf.size() / 3)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QProcess worker;
        worker.start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--pdf-text-worker")} + test.arguments);
        ASSERT_TRUE(worker.waitForStarted());
        worker.write(test.input);
        // The document arrives on standard input, and closing the channel marks its end. Without
        // that, a worker reading to the end of its input would wait until the time limit.
        worker.closeWriteChannel();
        ASSERT_TRUE(worker.waitForFinished(testutil::kEventWaitMs));
        // The kind of exit is checked first, because Qt's exit code means something only when the
        // process was not ended by a crash.
        EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(worker.exitCode(), 2);
        // A refusal leaves standard output empty, so the calling side has nothing to mistake for
        // an answer; the message goes to standard error.
        EXPECT_TRUE(worker.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(worker.readAllStandardError().isEmpty());
    }
    // The same call with good input answers, with every option too (a count
    // of pages that has nowhere to go is left out).
    for (const QStringList& options :
         {QStringList(), QStringList{QStringLiteral("--return-memory"), QStringLiteral("--progress"),
                                     QStringLiteral("--texts-only")}}) {
        QProcess worker;
        worker.start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--pdf-text-worker"), QStringLiteral("0"), QStringLiteral("6")} +
                         options);
        ASSERT_TRUE(worker.waitForStarted());
        worker.write(pdf);
        worker.closeWriteChannel();
        ASSERT_TRUE(worker.waitForFinished(testutil::kEventWaitMs));
        EXPECT_EQ(worker.exitCode(), 0) << options.join(u' ').toStdString();
        EXPECT_TRUE(worker.readAllStandardOutput().startsWith("KVPDFTX1"));
    }
}

TEST(PdfTextWorkers, PagesReadAreCountedUpToAllPages)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A worker that fails after some time: its pages are read here again.
    const QString crash = folder.filePath(QStringLiteral("crash"));
    QFile file(crash);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nsleep 0.2\nkill -SEGV $$\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray bytes = MixedPdf(48);
    PdfMemoryDocument pdf(bytes);
    const struct {
        const char* name;
        QString program;
        int workers;
    } cases[] = {{"this thread alone", QString(), 0}, {"with workers", QString(), 3}, {"failing workers", crash, 3}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The patient time applies to the real worker. The failing script gets 2000 ms, well above
        // the 0.2 seconds it sleeps, so it ends by its crash and not by the limit.
        const WorkerProgram program(test.program, test.program.isEmpty() ? kPatientMs : 2000);
        // Starting at -1, which is no count of pages, shows that the call itself wrote the number.
        std::atomic<int> read{-1};
        std::atomic<bool> done{false};
        // What a wait window on another thread sees while the pages are read.
        QList<int> seen;
        std::thread watcher([&] {
            while (!done) {
                // The shared count is loaded once into a local, so the value compared is the value
                // stored, even if it changes in between. Only changes are recorded, which keeps
                // the list short while the loop spins.
                if (const int now = read; seen.isEmpty() || now != seen.last())
                    seen.append(now);
                std::this_thread::yield();
            }
        });
        QList<PdfPageText> texts;
        ReadPdfPageTexts(pdf, test.workers, texts, false, &read);
        // The flag has to be set before the join, or the watcher would loop for ever. The join has
        // to come before the list is read: until then it belongs to the other thread, and no lock
        // guards it.
        done = true;
        watcher.join();
        EXPECT_EQ(read, 48);
        EXPECT_EQ(texts.size(), 48);
        for (qsizetype i = 1; i < seen.size(); ++i) {
            // Pages of a failed worker are read a second time by this process; counting them twice
            // would exceed 48, and taking them back would make the count fall.
            EXPECT_LE(seen[i], 48);
            ASSERT_GE(seen[i], seen[i - 1]) << "the count went back at " << i;
        }
    }
    // Texts kept from before are all read at once.
    QStringList pages;
    ForgetExtractedPdfTexts();
    std::atomic<int> read{-1};
    ExtractPdfText(bytes, pages, false, &read);
    EXPECT_EQ(read, 48);
    // The reset makes the second call prove itself: the texts are now kept from the first one, and
    // the count must still be set to all 48 pages.
    read = -1;
    ExtractPdfText(bytes, pages, false, &read);
    EXPECT_EQ(read, 48);
}
