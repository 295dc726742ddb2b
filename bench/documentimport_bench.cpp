// The document file import and the PDF engine's page texts.
// Goals: 100 rich-text files of 500 KB imported in at most 4 s (read on
// helper threads, one write); 20 Word files of 50 KB in at most 5 s (one
// LibreOffice run); every page text of a dense 300-page PDF in at most
// 0.8 s (through the engine, through the extraction and read again), the
// extraction within 3 times the machine's own PDF text tool, and the import
// of that PDF, which reads its texts. The PDFs are the one drawn by Qt and
// two LibreOffice makes (made on first use into the benchmark cache folder,
// skipped without LibreOffice): a long text in German, Greek and Chinese,
// and a Word file with headings and tables; each read with the memory the
// PDF library frees returned at once (kept:0, as before the program kept
// it) and kept (kept:1).

#include "bench/benchcache.h"
#include "bench/guibenchmain.h"
#include "bench/rtfsample.h"
#include "document/documentfileimport.h"
#include "document/kordoc.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "platform/office/officeconverter.h"
#include "platform/pdf/pdfengine.h"
#include "platform/pdf/pdflibrarymemory.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "tests/common/pdfbuilder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>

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


/// A long interview in German, Greek and Chinese, one paragraph a turn:
/// about 270 pages once LibreOffice has set it.
QByteArray MultiScriptHtml()
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    for (int turn = 1; turn <= 2500; ++turn)
        html += QStringLiteral("<p>%1. Die Befragte erzählte über Vertrauen, Arbeit und was die Veränderungen für "
                               "jeden von ihnen bedeuteten; größere Übergänge fielen schwer. Η ερωτώμενη μίλησε "
                               "για την εμπιστοσύνη, τη δουλειά και τι σήμαιναν οι αλλαγές για τον καθένα τους. "
                               "受访者谈到了信任、工作以及这些变化对他们每个人意味着什么。后来的访谈继续讨论家庭和社区。</p>\n")
                    .arg(turn)
                    .toUtf8();
    return html + "</body></html>\n";
}

/// A report with chapters, sections and a table per chapter, as a Word
/// file holds one: about 250 pages.
QByteArray ReportHtml()
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    for (int chapter = 1; chapter <= 125; ++chapter) {
        html += "<h1>Chapter " + QByteArray::number(chapter) + ": Interview findings</h1>\n";
        for (int section = 1; section <= 6; ++section)
            html += "<h2>Section " + QByteArray::number(chapter) + "." + QByteArray::number(section) +
                    "</h2>\n<p>The interview went on about trust, work and what the changes meant to each of "
                    "them. Participants described their daily routines, the people they relied on, and the "
                    "moments when plans fell apart. Several spoke of the neighbourhood and how it had changed "
                    "over the years.</p>\n";
        html += "<table border=\"1\"><tr><th>Participant</th><th>Age</th><th>Role</th><th>Comment</th></tr>\n";
        for (int row = 0; row < 12; ++row)
            html += "<tr><td>P" + QByteArray::number(chapter * 12 + row) + "</td><td>" +
                    QByteArray::number(20 + row) +
                    "</td><td>Teacher</td><td>Trust grew slowly over the first year.</td></tr>\n";
        html += "</table>\n";
    }
    return html + "</body></html>\n";
}

/// The PDFs users bring, as the drawn one of the benchmark cannot stand for
/// them: LibreOffice sets lines with kerning, word by word.
enum class PdfInput { Drawn, MultiScript, WordFile };

const char* InputName(PdfInput input)
{
    switch (input) {
    case PdfInput::Drawn: return "drawn by Qt";
    case PdfInput::MultiScript: return "LibreOffice, German Greek Chinese";
    case PdfInput::WordFile: break;
    }
    return "LibreOffice, from a Word file";
}

/// Converts the source with LibreOffice into the folder; the output's path,
/// empty with the reason in `error`.
QString Convert(const QString& source, const QString& format, const QString& folder, QString& error)
{
    QString output;
    if (ConvertWithOffice(source, format, folder, output, error, 600000) != OfficeConvertResult::Converted)
        return QString();
    return output;
}

/// The PDF made by LibreOffice, from the cache folder, where it is made on
/// first use; empty, with the reason in `error`, without LibreOffice.
QByteArray OfficePdf(PdfInput input, QString& error)
{
    const QString name = input == PdfInput::MultiScript ? QStringLiteral("pdf_multiscript") : QStringLiteral("pdf_wordfile");
    const QString cached = QDir(BenchCacheFolder()).filePath(name + QStringLiteral(".pdf"));
    QFile file(cached);
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    if (FindOfficeProgram().isEmpty()) {
        error = QStringLiteral("LibreOffice is not installed: the PDFs it makes cannot be made");
        return {};
    }
    QTemporaryDir work;
    const QString html = work.filePath(name + QStringLiteral(".html"));
    if (!WriteBytes(html, input == PdfInput::MultiScript ? MultiScriptHtml() : ReportHtml())) {
        error = QStringLiteral("the source could not be written");
        return {};
    }
    QString source = html;
    if (input == PdfInput::WordFile) {
        // Through a Word file, as users have them.
        const QString words = work.filePath(QStringLiteral("docx"));
        QDir().mkpath(words);
        source = Convert(html, QStringLiteral("docx:MS Word 2007 XML"), words, error);
        if (source.isEmpty())
            return {};
    }
    const QString pdfs = work.filePath(QStringLiteral("pdf"));
    QDir().mkpath(pdfs);
    const QString made = Convert(source, QStringLiteral("pdf:writer_pdf_Export"), pdfs, error);
    if (made.isEmpty() || !QFile::copy(made, cached + QStringLiteral(".part")) ||
        !QFile::rename(cached + QStringLiteral(".part"), cached)) {
        QFile::remove(cached + QStringLiteral(".part"));
        if (error.isEmpty())
            error = QStringLiteral("the PDF could not be kept in %1").arg(cached);
        return {};
    }
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The input's bytes, made once per program; false after skipping the
/// benchmark with the reason.
bool InputPdf(benchmark::State& state, PdfInput input, QByteArray& bytes)
{
    static QHash<int, QByteArray> made;
    static QHash<int, QString> reasons;
    if (!made.contains(int(input)) && !reasons.contains(int(input))) {
        QString error;
        const QByteArray pdf = input == PdfInput::Drawn ? DensePdf() : OfficePdf(input, error);
        if (pdf.isEmpty())
            reasons.insert(int(input), error);
        else
            made.insert(int(input), pdf);
    }
    if (!made.contains(int(input))) {
        state.SkipWithError(qPrintable(reasons.value(int(input))));
        return false;
    }
    bytes = made.value(int(input));
    state.SetLabel(InputName(input));
    return true;
}

/// Keeps or returns the memory the PDF library frees for one benchmark, as
/// its second argument says (0: returned at once, as before the program
/// kept it), and restores the setting at its end.
class MemorySetting {
public:
    explicit MemorySetting(const benchmark::State& state)
        : m_before(KeepPdfLibraryMemory(state.range(1) != 0))
    {
    }
    ~MemorySetting() { KeepPdfLibraryMemory(m_before); }
    MemorySetting(const MemorySetting&) = delete;
    MemorySetting& operator=(const MemorySetting&) = delete;

private:
    bool m_before;
};

/// Every input, with the library's memory returned and kept.
void PdfInputs(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"input", "kept"});
    for (const PdfInput input : {PdfInput::Drawn, PdfInput::MultiScript, PdfInput::WordFile})
        for (const int kept : {0, 1})
            benchmark->Args({int(input), kept});
}

/// The slowest iteration, which the benchmark reports beside the mean.
class Slowest {
public:
    void Start() { m_clock.start(); }
    void Stop() { m_slowestMs = std::max(m_slowestMs, double(m_clock.nsecsElapsed()) / 1e6); }
    double Ms() const { return m_slowestMs; }

private:
    QElapsedTimer m_clock;
    double m_slowestMs = 0;
};

void BM_AllPageTexts(benchmark::State& state)
{
    QByteArray pdf;
    if (!InputPdf(state, PdfInput(state.range(0)), pdf))
        return;
    const MemorySetting memory(state);
    qint64 characters = 0;
    Slowest slowest;
    for (auto _ : state) {
        slowest.Start();
        PdfEngine engine;
        if (!engine.Load(pdf)) {
            state.SkipWithError("the PDF was refused");
            return;
        }
        characters = 0;
        for (const QString& text : engine.PageTexts())
            characters += text.size();
        slowest.Stop();
    }
    state.counters["characters"] = double(characters);
    state.counters["slowest_ms"] = slowest.Ms();
}
BENCHMARK(BM_AllPageTexts)->Apply(PdfInputs)->Unit(benchmark::kMillisecond)->UseRealTime();

/// CPU seconds of the children this process has waited for.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// The machine's own PDF text tool reading the same file, the fastest of
/// three runs: wall and CPU milliseconds, or false when it cannot run.
bool TimePdftotext(const QByteArray& pdf, double& wallMs, double& cpuMs)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("input.pdf"));
    if (!WriteBytes(path, pdf))
        return false;
    wallMs = std::numeric_limits<double>::max();
    cpuMs = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        const double before = ChildrenCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return false;
        wallMs = std::min(wallMs, double(clock.nsecsElapsed()) / 1e6);
        cpuMs = std::min(cpuMs, (ChildrenCpuSeconds() - before) * 1000);
    }
    return true;
}

/// The page texts as retrieval, search and counts read them: the first
/// time from QtPdf, which reads one page at a time in the whole program,
/// so helper processes read most pages (their CPU time is workers_cpu_ms),
/// beside the machine's own tool on the same file (x_pdftotext: the
/// slowest extraction over the tool's time; the goal is at most 3).
void BM_ExtractAllPageTexts(benchmark::State& state)
{
    QByteArray pdf;
    if (!InputPdf(state, PdfInput(state.range(0)), pdf))
        return;
    const MemorySetting memory(state);
    QStringList pages;
    Slowest slowest;
    const double childrenBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        ForgetExtractedPdfTexts();
        state.ResumeTiming();
        slowest.Start();
        ExtractPdfText(pdf, pages, false);
        slowest.Stop();
    }
    state.counters["pages"] = double(pages.size());
    state.counters["slowest_ms"] = slowest.Ms();
    state.counters["workers_cpu_ms"] =
        benchmark::Counter((ChildrenCpuSeconds() - childrenBefore) * 1000, benchmark::Counter::kAvgIterations);
    double toolMs = 0;
    double toolCpuMs = 0;
    if (!TimePdftotext(pdf, toolMs, toolCpuMs)) {
        state.counters["pdftotext_ms"] = -1;  // not installed or it failed: no floor
        return;
    }
    state.counters["pdftotext_ms"] = toolMs;
    // On a machine busy with other work the times swing; the CPU times less.
    state.counters["pdftotext_cpu_ms"] = toolCpuMs;
    state.counters["x_pdftotext"] = slowest.Ms() / toolMs;
}
BENCHMARK(BM_ExtractAllPageTexts)->Apply(PdfInputs)->Unit(benchmark::kMillisecond)->UseRealTime();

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

/// The PDF imported as a file: the import reads its page texts for the
/// search while the wait window shows.
void BM_ImportPdf(benchmark::State& state)
{
    QByteArray pdf;
    if (!InputPdf(state, PdfInput(state.range(0)), pdf))
        return;
    const MemorySetting memory(state);
    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("long.pdf"));
    WriteBytes(path, pdf);
    // Texts kept from the run before would make the reading free.
    RunImports(state, {path}, 1, ForgetExtractedPdfTexts);
}
BENCHMARK(BM_ImportPdf)->Apply(PdfInputs)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
