// Starting the program with the large project on the command line, as a
// user does, until the frame with the project loaded has been painted: the
// application's start-up (language table, options, splash, frame), the
// frame's deferred opening with its delay, then the events the opening
// left (layouts, updates) and one paint of the whole frame. The first,
// untimed start fills the page cache. Goal: at most 2 s. The argument 1
// starts with the project file out of the page cache (cold: goal 4 s); the
// program and its libraries stay cached, as this process maps them, and
// cached_pct says how much of the project was still cached at the start.

#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/programstart.h"
#include "document/upgradesteps.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <utility>

namespace {

/// Starts, waits for the deferred opening, shuts down; the time to the
/// loaded frame painted, or a negative value when the project did not open.
/// written, when given, takes the time until the one-time repairs of a
/// converted project are in the file as well (they are written after the
/// paint, between events; here at once).
double StartUntilLoaded(const benchstart::ProgramHome& home, double* written = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<CMainApp> app = benchstart::StartProgram(home);
    if (app) {
        // What the user sees: the loaded frame painted.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        app->MainFrame()->repaint();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool loaded = app != nullptr;
    if (loaded && written) {
        // Only the time of the writes counts.
        static_cast<void>(app->MainFrame()->GetDocument()->GetUpgradeSteps().WriteHeldNow());
        *written = timer.nsecsElapsed() / 1e9;
    }
    benchstart::StopProgram(std::move(app));
    return loaded ? seconds : -1;
}

void BM_StartWithLargeProject(benchmark::State& state)
{
    QString error;
    benchstart::ProgramHome home;
    if (!home.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    if (StartUntilLoaded(home) < 0) {
        state.SkipWithError("the project did not open");
        return;
    }
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            benchstart::EvictFromPageCache(home.Project());
            state.counters["cached_pct"] = 100 * benchstart::CachedShare(home.Project());
        }
        const double seconds = StartUntilLoaded(home);
        if (seconds < 0) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_StartWithLargeProject)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The first start on a converted project of an older version: its one-time
// repairs measure every document's text once (laid out only where the plain
// reading cannot match the control) and change what they must in memory,
// and the user waits for them; their writes follow after the paint (the
// written_ms counter: until they are in the file; first_ms: the first
// iteration, in a process that has opened nothing before). Goal for the
// first open: 2 s warm, 4 s cold (argument 1, as above).
void BM_FirstStartWithLargeProject(benchmark::State& state)
{
    QString error;
    benchstart::ProgramHome home;
    if (!home.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    const bool cold = state.range(0) != 0;
    bool first = true;
    for (auto _ : state) {
        if (!home.RenewLegacyProject()) {
            state.SkipWithError("the project could not be copied");
            return;
        }
        if (cold) {
            benchstart::EvictFromPageCache(home.Project());
            state.counters["cached_pct"] = 100 * benchstart::CachedShare(home.Project());
        }
        double written = 0;
        const double seconds = StartUntilLoaded(home, &written);
        if (seconds < 0) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["written_ms"] = written * 1000;
        // The first start in a fresh process, as a user's is.
        if (std::exchange(first, false))
            state.counters["first_ms"] = seconds * 1000;
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_FirstStartWithLargeProject)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
