// The document portrait and the chart table export, on synthetic data the
// size of the large project's biggest cases:
// - the four slice tables of a 5 MB document with 2,000 codings (merged and
//   cut into 1,200 slices) and the painted window (goal 100 ms together);
// - each switch of the portrait repainted (goal 16 ms);
// - the 5,000 × 3,000 code matrix as tab text (goal 2 s) and as ".xlsx"
//   (goal 1,000,000 cells per second within 500 MB).

#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "foundation/codedistribution.h"
#include "foundation/workbook.h"
#include "visual/charttableexport.h"
#include "visual/docpicdlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr qint32 kLength = 5 * 1024 * 1024;
constexpr int kCodings = 2000;

// The fixed seed yields the same 2,000 codings on each call, so the four tables differ only by the
// filler and the flags.
SegmentRecordArray Codings(bool filler)
{
    std::mt19937 random(7);
    SegmentRecordArray records;
    // Added first, the filler spans the whole document with id 0 and no colour; real codings count
    // from id 1.
    if (filler)
        records.Add({0, 0, kLength - 1, 0, kNoColor});
    for (int i = 0; i < kCodings; ++i) {
        // A start is at most kLength - 5001 and the length drawn below adds at most 4999, so a
        // coding ends by kLength - 2, inside the document.
        const qint32 start = qint32(random() % (kLength - 5000));
        records.Add({i + 1, start, start + qint32(random() % 5000), 50, COLORREF(random() & 0xFFFFFF)});
    }
    return records;
}

// The timed loop includes building the window and the three switches; the switches are also timed
// one by one, and the slowest over all iterations is kept.
void BM_PortraitFromTablesToPaintedWindow(benchmark::State& state)
{
    // Each pair feeds both the merging and the slicing of table t. Where the first flag is false,
    // the filler is added as well.
    const bool flags[4][2] = {{true, false}, {false, false}, {true, true}, {false, true}};
    double switchMax = 0;
    for (auto _ : state) {
        DocPicDlg window(nullptr, nullptr, 1);
        window.m_documentName = QStringLiteral("Large");
        for (int t = 0; t < 4; ++t) {
            SegmentRecordArray records = Codings(!flags[t][0]);
            MergeSegmentRecords(flags[t][0], flags[t][1], records);
            SliceCodeDistribution(records, DocPicDlg::kSlices, flags[t][0], flags[t][1], window.m_colours[t],
                                  window.m_codings[t]);
        }
        window.show();
        // repaint() paints before it returns, whereas update() would only queue the work and leave
        // it out of the time.
        window.Portrait()->repaint();
        QCoreApplication::processEvents();
        for (const int command : {DocPicDlg::FullView, DocPicDlg::Intersect, DocPicDlg::Circles}) {
            QElapsedTimer timer;
            timer.start();
            window.RunCommand(command);
            window.Portrait()->repaint();
            switchMax = std::max(switchMax, timer.nsecsElapsed() / 1e6);
        }
    }
    state.counters["switch_ms_max"] = switchMax;
}
BENCHMARK(BM_PortraitFromTablesToPaintedWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

ChartExportData Matrix()
{
    ChartExportData data;
    data.variant = 1;
    constexpr int rows = 5000, columns = 3000;
    for (int c = 0; c < columns; ++c)
        data.columnIds << c + 1;
    data.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        MatrixRow row;
        row.id = r + 1;
        data.rows << row;
    }
    data.tableB.resize(qsizetype(rows) * columns);
    // The values run from 0 to 96. As 3,000 is no multiple of 97, index 3,000 holds 90, not 0, so
    // successive stretches of 3,000 cells differ.
    for (qsizetype i = 0; i < data.tableB.size(); ++i)
        data.tableB[i] = qint32(i % 97);
    return data;
}

void BM_CodeMatrixAsText(benchmark::State& state)
{
    const ChartExportData data = Matrix();
    // Each lookup formats a new string, so that cost is part of the measured export.
    const ChartNameLookup names = [](qint32 kind, qint32 id) { return QStringLiteral("Object %1 %2").arg(kind).arg(id); };
    for (auto _ : state)
        benchmark::DoNotOptimize(ChartTabText(data, names).size());
}
BENCHMARK(BM_CodeMatrixAsText)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CodeMatrixAsWorkbook(benchmark::State& state)
{
    const ChartExportData data = Matrix();
    const ChartNameLookup names = [](qint32 kind, qint32 id) { return QStringLiteral("Object %1 %2").arg(kind).arg(id); };
    QTemporaryDir dir;
    const double cells = double(data.tableB.size());
    for (auto _ : state) {
        QString saved, error;
        if (!WriteChartWorkbook(data, names, dir.filePath(QStringLiteral("matrix.xlsx")), QStringLiteral("Matrix"),
                                &saved, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    // The cells count once per iteration: 15,000,000 cells in 15 s give 1,000,000 per second.
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    // This is the peak of the whole process, so benchmarks run earlier can raise it.
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
// Wall time rather than CPU time divides the rate, so waiting for the disk counts.
BENCHMARK(BM_CodeMatrixAsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The portrait window is a widget, which Qt requires a QApplication for.
KORVAN_BENCHMARK_MAIN_WITH(QApplication)
