// The structured-text and XML project imports on large inputs.
// Goals: a structured RTF of 100 MB (5,000 "#TEXT" blocks, 100,000 "#CODE"
// regions) in at most 30 s and 2.5 GB peak; an XML project of 2,000 RTF
// data sources (20 MB) and 100,000 quotations in at most 15 s. The peak of
// the structured import at most 4 x its source; its time, and the time to
// take the stamps out of a transcript, in proportion to the input.

#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/importsources.h"
#include "document/kordoc.h"
#include "document/mediamarks.h"
#include "document/memorecords.h"
#include "exchange/structuredtextimport.h"
#include "exchange/xmlprojectimport.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Times the project imports and the reading of transcript stamps on generated input, one benchmark
// for each. The import benchmarks build their source once, then give every iteration a new project
// in its own temporary folder, so that no run adds to the rows of an earlier one. Timing is paused
// while the project is made and while the results are read. Row counts are taken from the open
// database, so they come before CloseDatabase. A failed step calls SkipWithError and returns at
// once, as the library requires inside its loop.
constexpr int kBlocks = 5000;
// WriteXmlProject gives each source 50 quotations, so 2,000 sources make the 100,000 of the goal;
// likewise kBlocks times 20 regions a block makes 100,000 regions.
constexpr int kSources = 2000;

using importsources::StructuredRtf;
using importsources::WriteBytes;

// Null when the project file could not be made or opened. The database lies in the folder, so the
// folder must outlive the document: callers declare it first, and it is then destroyed last.
std::unique_ptr<CKorDoc> NewProject(const QTemporaryDir& folder)
{
    auto doc = std::make_unique<CKorDoc>();
    if (!doc->OpenProject(doc->CreateProjectFile(folder.filePath(QStringLiteral("bench.kv4")), QStringLiteral("MAIN")),
                          false))
        return nullptr;
    return doc;
}

// Sets up process-wide state. Each import benchmark calls it itself, because a filter may run any
// one of them alone.
void OpenStrings()
{
    g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
    g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 100);
}

void BM_StructuredText100MB(benchmark::State& state)
{
    OpenStrings();
    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("structured.rtf"));
    // The generated text is a temporary that is freed once written, so its 100 MB or so are not
    // held by the process when the import's memory is measured.
    if (!WriteBytes(path, StructuredRtf(kBlocks))) {
        state.SkipWithError("no source");
        return;
    }
    qint32 documents = 0;
    qint32 codings = 0;
    double peak = 0;
    double above_MB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        std::unique_ptr<CKorDoc> doc = NewProject(folder);
        if (!doc) {
            state.SkipWithError("no project");
            return;
        }
        // Made after the project is open and just before the import, so that what the process
        // already holds counts as the baseline and not as the import's cost.
        const PeakAbove above;
        state.ResumeTiming();
        QString reason;
        if (!StructuredTextImport(*doc).ImportFile(path, 0, false, reason)) {
            state.SkipWithError(qPrintable(reason));
            return;
        }
        state.PauseTiming();
        peak = PeakSinceResetMegabytes();  // the whole process, from the import's start
        above_MB = above.Megabytes();
        documents = doc->GetDatabase().GetRowCount(ObjectKind::Documents);
        codings = doc->GetDatabase().GetRowCount(ObjectKind::Codings);
        doc->CloseDatabase();
        state.ResumeTiming();
    }
    state.counters["documents"] = documents;
    state.counters["codings"] = codings;
    state.counters["peak_MB"] = peak;
    state.counters["above_MB"] = above_MB;
    state.counters["source_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_StructuredText100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// One block of regions, each "#CODE" line, a sentence and "#ENDCODE"
/// for every other one, about 70 bytes of RTF a region.
QByteArray RegionsRtf(int regions)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\fs20\n#TEXT Regions\\par\n";
    for (int region = 0; region < regions; ++region) {
        rtf += "#CODE Theme " + QByteArray::number(region % 10) + "\\par\nwe talked about it, \\b R\\b0 : yes\\par\n";
        // Only even regions are closed: of regions 0 to 3, 0 and 2 get the end marker, 1 and 3 do
        // not. All the counts used are even, so the last region is left open at the end of the
        // text.
        if (region % 2 == 0)
            rtf += "#ENDCODE\\par\n";
    }
    return rtf + "}";
}

// Growth in the regions of one document: the markers are found in one
// reading of its text.
void BM_StructuredTextRegions(benchmark::State& state)
{
    OpenStrings();
    // Built once and imported from memory, which keeps generating and reading a file out of the
    // measured time.
    const QByteArray rtf = RegionsRtf(int(state.range(0)));
    qint32 codings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        std::unique_ptr<CKorDoc> doc = NewProject(folder);
        if (!doc) {
            state.SkipWithError("no project");
            return;
        }
        state.ResumeTiming();
        QString reason;
        if (!StructuredTextImport(*doc).ImportRtf(rtf, 0, false, reason)) {
            state.SkipWithError(qPrintable(reason));
            return;
        }
        state.PauseTiming();
        codings = doc->GetDatabase().GetRowCount(ObjectKind::Codings);
        doc->CloseDatabase();
        state.ResumeTiming();
    }
    state.counters["codings"] = codings;
    // Gives a throughput in bytes, which stays about level from 1,000 to 8,000 regions if the time
    // grows linearly.
    state.SetBytesProcessed(state.iterations() * qint64(rtf.size()));
}
BENCHMARK(BM_StructuredTextRegions)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Growth in the "#hh:mm:ss-t#" stamps of a transcript, taken out of its text.
void BM_TranscriptStamps(benchmark::State& state)
{
    const int stamps = int(state.range(0));
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\fs20 ";
    for (int i = 0; i < stamps; ++i) {
        // Stamps lie 7 seconds apart. For i = 1000 that is 7,000 seconds, written as #01:56:40-0#;
        // the largest, i = 7999, gives #15:33:13-9#, so two digits are enough for the hours.
        const int seconds = i * 7;
        rtf += QStringLiteral("I: so what happened then? \\b B:\\b0  we left early #%1:%2:%3-%4#\\par ")
                   .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                   .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 10)
                   .toLatin1();
    }
    rtf += "}";
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    qsizetype marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Reading takes the stamps out of the control's text, so the text is loaded afresh for
        // each iteration; otherwise later ones would find nothing to do.
        edit->StreamInRtf(&rtf, false);
        state.ResumeTiming();
        QList<TranscriptMark> read;
        MediaMarks::ReadTranscriptTimestamps(*edit, read);
        marks = read.size();
    }
    state.counters["marks"] = double(marks);
    state.SetItemsProcessed(state.iterations() * stamps);
}
// Wall-clock time, not the main thread's CPU time, decides the number of iterations and the rates.
BENCHMARK(BM_TranscriptStamps)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XmlProject(benchmark::State& state)
{
    OpenStrings();
    QTemporaryDir sources;
    // The XML file is written beside its RTF sources, and an empty path means that one of them
    // could not be written.
    const QString path = importsources::WriteXmlProject(sources.path(), kSources);
    if (path.isEmpty()) {
        state.SkipWithError("no source");
        return;
    }
    qint32 made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        std::unique_ptr<CKorDoc> doc = NewProject(folder);
        if (!doc) {
            state.SkipWithError("no project");
            return;
        }
        state.ResumeTiming();
        // The constructor does the whole import, reading from disk included, so this one line is
        // the timed work; Succeeded only reports how it went.
        const CXmlProjectImport import(*doc, path, sources.path());
        state.PauseTiming();
        if (!import.Succeeded()) {
            state.SkipWithError(qPrintable(import.Error()));
            return;
        }
        made = doc->GetDatabase().GetRowCount(ObjectKind::Codings);
        doc->CloseDatabase();
        state.ResumeTiming();
    }
    state.counters["codings"] = made;
    state.counters["xml_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_XmlProject)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// Stands outside the unnamed namespace because it expands to the program's main. That creates the
// QGuiApplication, on the offscreen platform, before any benchmark runs.
KORVAN_GUI_BENCHMARK_MAIN()
