// The document file import and the PDF engine's page texts.
// Goals: 100 rich-text files of 500 KB imported in at most 4 s (read on
// helper threads, one write); 20 Word files of 50 KB in at most 5 s (one
// LibreOffice run); every page text of a dense 300-page PDF in at most
// 0.8 s (through the engine, through the extraction and read again), the
// extraction within 3 times the machine's own PDF text tool, and the import
// of that PDF, which reads its texts.

#include "bench/guibenchmain.h"
#include "bench/rtfsample.h"
#include "document/documentfileimport.h"
#include "document/kordoc.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "platform/office/officeconverter.h"
#include "platform/pdf/pdfengine.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "tests/common/pdfbuilder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <sys/resource.h>

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Imports the files into a new project per run; the project is made
/// outside the timing, as is what `beforeEach` does.
void RunImports(benchmark::State& state, const QStringList& files, qsizetype expected,
                const std::function<void()>& beforeEach = {})
{
    g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
    g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 100);
    qsizetype made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        CKorDoc doc;
        if (!doc.OpenProject(doc.CreateProjectFile(folder.filePath(QStringLiteral("bench.kv4")), QStringLiteral("MAIN")),
                             false)) {
            state.SkipWithError("no project");
            return;
        }
        QStringList paths = files;
        QList<qint32> ids;
        if (beforeEach)
            beforeEach();
        state.ResumeTiming();
        DocumentFileImport(doc).Run(0, &paths, &ids, true);
        state.PauseTiming();
        made = ids.size() - ids.count(0);
        doc.CloseDatabase();
        state.ResumeTiming();
    }
    if (made != expected)
        state.SkipWithError(qPrintable(QStringLiteral("%1 of %2 documents made").arg(made).arg(expected)));
    state.counters["documents"] = double(made);
}

void BM_ImportRichTextFiles(benchmark::State& state)
{
    QTemporaryDir sources;
    const QByteArray rtf = MakeSampleRtf(500 * 1024);
    QStringList files;
    for (int i = 0; i < 100; ++i) {
        files.append(sources.filePath(QStringLiteral("transcript %1.rtf").arg(i)));
        WriteBytes(files.last(), rtf);
    }
    RunImports(state, files, files.size());
}
BENCHMARK(BM_ImportRichTextFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportWordFiles(benchmark::State& state)
{
    if (FindOfficeProgram().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    QTemporaryDir sources;
    QTemporaryDir made;
    QStringList rtfs;
    for (int i = 0; i < 20; ++i) {
        rtfs.append(made.filePath(QStringLiteral("memo %1.rtf").arg(i)));
        WriteBytes(rtfs.last(), MakeSampleRtf(50 * 1024));
    }
    QStringList outputs;
    QString error;
    ConvertManyWithOffice(rtfs, QStringLiteral("docx:MS Word 2007 XML"), sources.path(), outputs, error);
    if (outputs.count(QString()) > 0) {
        state.SkipWithError(qPrintable(QStringLiteral("no Word files: ") + error));
        return;
    }
    RunImports(state, outputs, outputs.size());
}
BENCHMARK(BM_ImportWordFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

/// 300 pages of 60 lines each, as a dense text page holds them.
QByteArray DensePdf()
{
    QList<std::function<void(QPainter&)>> pages;
    for (int page = 0; page < 300; ++page)
        pages.append([page](QPainter& painter) {
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
            for (int line = 0; line < 60; ++line)
                painter.drawText(QPointF(36, 40 + 12 * line),
                                 QStringLiteral("Page %1 line %2: the interview went on about trust, work and "
                                                "what the changes meant to each of them.")
                                     .arg(page + 1)
                                     .arg(line + 1));
        });
    return testutil::MakePdf(QSizeF(595, 842), pages);
}

void BM_AllPageTexts(benchmark::State& state)
{
    const QByteArray pdf = DensePdf();
    qint64 characters = 0;
    for (auto _ : state) {
        PdfEngine engine;
        if (!engine.Load(pdf)) {
            state.SkipWithError("the PDF was refused");
            return;
        }
        characters = 0;
        for (const QString& text : engine.PageTexts())
            characters += text.size();
    }
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_AllPageTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

/// CPU seconds of the children this process has waited for.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// The page texts as retrieval, search and counts read them: the first
/// time from QtPdf, which reads one page at a time in the whole program,
/// so helper processes read most pages (their CPU time is workers_cpu_ms).
void BM_ExtractAllPageTexts(benchmark::State& state)
{
    const QByteArray pdf = DensePdf();
    QStringList pages;
    const double childrenBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        ForgetExtractedPdfTexts();
        state.ResumeTiming();
        ExtractPdfText(pdf, pages, false);
    }
    state.counters["pages"] = double(pages.size());
    state.counters["workers_cpu_ms"] =
        benchmark::Counter((ChildrenCpuSeconds() - childrenBefore) * 1000, benchmark::Counter::kAvgIterations);
    // The floor, side by side: the machine's own tool reading the same file.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("dense.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return;
    file.close();
    const double toolBefore = ChildrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return;
    const double floorMs = double(clock.nsecsElapsed()) / 1e6;
    state.counters["pdftotext_ms"] = floorMs;
    // On a machine busy with other work the times swing; the CPU times less.
    state.counters["pdftotext_cpu_ms"] = (ChildrenCpuSeconds() - toolBefore) * 1000;
    // Seconds per extraction over the tool's seconds: the goal is at most 3.
    state.counters["x_pdftotext"] = benchmark::Counter(double(state.iterations()) * floorMs / 1000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractAllPageTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The same document's page texts asked for again (another retrieval or
/// search over it).
void BM_ExtractAllPageTextsAgain(benchmark::State& state)
{
    const QByteArray pdf = DensePdf();
    QStringList pages;
    ForgetExtractedPdfTexts();
    ExtractPdfText(pdf, pages, false);
    for (auto _ : state)
        ExtractPdfText(pdf, pages, false);
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_ExtractAllPageTextsAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The dense PDF imported as a file: the import reads its page texts for
/// the search while the wait window shows.
void BM_ImportDensePdf(benchmark::State& state)
{
    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("dense.pdf"));
    WriteBytes(path, DensePdf());
    // Texts kept from the run before would make the reading free.
    RunImports(state, {path}, 1, ForgetExtractedPdfTexts);
}
BENCHMARK(BM_ImportDensePdf)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
