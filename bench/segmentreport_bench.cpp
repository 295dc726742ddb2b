// The report of the retrieved segments, as the print builds it before its
// dialog (and the RTF export before it writes), on the large project with
// memos as researchers write them (researchmemos.h), every document
// activated. The retrieved-segments pane holds the segments of codes taken
// in key order up to the target (first arg; 0: every code); the report is
// built with the memos in each segment (second arg 1) or without:
// - about N = 2,000 and 10N = 20,000 segments, with memos (goal: the
//   larger within 12 times the smaller, ratio_to_n on the larger) and
//   without;
// - every segment (300,000), with and without memos.
// segments is the number of segments, memo_blocks the memo blocks written,
// characters the report's length, ms_per_1000 the time per thousand
// segments.

#include "bench/guibenchmain.h"
#include "bench/researchmemos.h"
#include "bench/retrievalproject.h"
#include "bench/segmentspane.h"
#include "document/objectlistregistry.h"
#include "foundation/optionsrecord.h"
#include "retrieval/lexicalengine.h"
#include "retrieval/segmentsctrl.h"
#include "store/topicdatabase.h"
#include "ui/printengine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>

#include <map>

namespace {

/// The project with the memos added once for the program; null after
/// skipping.
LargeProject* ProjectWithMemos(benchmark::State& state, benchmemos::ResearchMemos& made)
{
    LargeProject* project = OpenLargeProject(state);
    if (!project)
        return nullptr;
    static bool added = false;
    static benchmemos::ResearchMemos memos;
    if (!added && !benchmemos::AddResearchMemos(project->Doc(), memos)) {
        state.SkipWithError("the memos were not written");
        return nullptr;
    }
    added = true;
    made = memos;
    return project;
}

/// Codes in key order whose codings keep within the target, until they
/// come within 1% of it; every code for 0.
QList<qint32> CodesFor(const TopicDatabase& db, qint64 target)
{
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Codes, codes);
    if (target == 0)
        return codes;
    QList<qint32> taken;
    qint64 codings = 0;
    for (const qint32 code : std::as_const(codes)) {
        const qint32 count = db.GetIntValue(ObjectKind::Codes, code, CodeField::Codes);
        if (count == 0 || codings + count > target)
            continue;
        taken.append(code);
        codings += count;
        if (codings * 100 >= target * 99)
            break;
    }
    return taken;
}

/// The milliseconds of the report, by target and with memos or without.
std::map<std::pair<qint64, bool>, double>& ReportMs()
{
    static std::map<std::pair<qint64, bool>, double> ms;
    return ms;
}

void BM_SegmentReport(benchmark::State& state)
{
    benchmemos::ResearchMemos made;
    LargeProject* project = ProjectWithMemos(state, made);
    if (!project)
        return;
    CKorDoc& doc = project->Doc();
    retrieval::LexicalEngine lexical;
    doc.SetLexicalService(&lexical);
    const qint64 target = state.range(0);
    const bool withMemos = state.range(1) == 1;
    project->ActivateCodes(CodesFor(doc.GetDatabase(), target), target == 0);
    ShownSegmentsPane shown(doc);
    SegmentsCtrl& pane = shown.pane;
    OptionsRecord& settings = doc.GetRetrievalSettings();
    settings.SetFunction(RetrievalFunction::Plain);
    doc.RunRetrieval(settings, RetrievalRun::Announce);
    QCoreApplication::processEvents();
    const int segments = pane.GetSegmentCount();
    QElapsedTimer clock;
    double total = 0;
    int memoBlocks = 0;
    int characters = 0;
    for (auto _ : state) {
        auto engine = std::make_unique<CPrintEngine>(QStringLiteral("Report"), QStringLiteral("today"));
        clock.start();
        if (!pane.BuildReport(engine->RichEdit(), withMemos, &doc))
            state.SkipWithError("the report was stopped");
        total += clock.nsecsElapsed() / 1e6;
        state.PauseTiming();
        const QTextDocument& built = *engine->RichEdit().GetDocument();
        memoBlocks = int(built.toRawText().count(QStringLiteral("Author\t\t")));
        characters = built.characterCount();
        engine.reset();
        state.ResumeTiming();
    }
    doc.SetLexicalService(nullptr);
    const double ms = state.iterations() > 0 ? total / double(state.iterations()) : 0;
    state.counters["segments"] = segments;
    state.counters["memo_blocks"] = memoBlocks;
    state.counters["characters"] = characters;
    state.counters["memos_on_documents"] = made.onDocuments;
    state.counters["memos_on_codings"] = made.onCodings;
    state.counters["memos_with_tables"] = made.withTables;
    state.counters["ms_per_1000"] = segments > 0 ? ms * 1000.0 / segments : 0;
    if (target > 0) {
        ReportMs()[{target, withMemos}] = ms;
        // The larger report within 12 times the smaller: linear growth.
        if (const auto smaller = ReportMs().find({target / 10, withMemos});
            smaller != ReportMs().end() && smaller->second > 0)
            state.counters["ratio_to_n"] = ms / smaller->second;
    }
    std::fprintf(stderr, "report of %d segments %s memos: %.0f ms, %d memo blocks\n", segments,
                 withMemos ? "with" : "without", ms, memoBlocks);
}
BENCHMARK(BM_SegmentReport)
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SegmentReport)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
