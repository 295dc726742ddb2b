// The object list on the large project (300,000 codings): the list of all
// codings opened in its window and sorted by a text column (the comment),
// goal at most 1 s; scrolling it from top to bottom, each frame painted in
// at most 16 ms; keys typed into it, each answered within 50 ms; the whole
// list exported as .xlsx under a wait window, and its first 30,000 and all
// 300,000 rows as .rtf and .htm. The list's requests go straight to the
// project document, as the frame's router hands them on.

#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/listsort.h"
#include "bench/projectgenerator.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/upgradesteps.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "panes/objectlistwindow.h"
#include "retrieval/lexicalengine.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "tests/common/documentowner.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

/// The generated project, copied and opened once for every benchmark here.
struct LargeProject {
    bool Open(QString* error)
    {
        if (m_open)
            return true;
        g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
        BuildOptionDefinitions();
        const QByteArray scale = qgetenv("KORVAN_BENCH_SCALE");
        const QString generated = BenchProject(scale.isEmpty() ? 1.0 : scale.toDouble(), error);
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("copy.kv4"));
        if (generated.isEmpty() || !QFile::copy(generated, m_path))
            return false;
        {
            ProjectDataEngine engine;
            if (!engine.Open(m_path) || !UpgradeSteps::MarkAllDone(engine))
                return false;
        }
        auto engine = doc.OpenProjectFile(m_path, QStringLiteral("MAIN"));
        m_open = engine && doc.OpenProject(std::move(engine), false);
        return m_open;
    }

    /// The codings list window as the codings command opens it.
    /// `rows` above 0 keeps that many codings, the first ones.
    std::unique_ptr<ObjectListWindow> OpenCodingsList(int rows = 0)
    {
        QList<qint32> fieldIds;
        QList<qint32> keys;
        doc.GetDatabase().GetFieldIds(ObjectKind::Codings, fieldIds, true);
        doc.GetDatabase().GetAllKeys(ObjectKind::Codings, keys);
        if (rows > 0 && rows < keys.size())
            keys.resize(rows);
        auto window = std::make_unique<ObjectListWindow>(&owner, ObjectKind::Codings, 0, 0, fieldIds, keys,
                                                         QStringLiteral("All codings"));
        window->Create();
        window->resize(900, 640);
        window->show();
        return window;
    }

    QTemporaryDir m_dir;
    QString m_path;
    bool m_open = false;
    CKorDoc doc;
    testutil::DocumentOwner owner{doc};
};

LargeProject& Project()
{
    static LargeProject project;
    return project;
}

void BM_OpenAndSortCodingsList(benchmark::State& state)
{
    QString error;
    if (!Project().Open(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<ObjectListWindow> window = Project().OpenCodingsList();
        ObjectListCtrl* list = window->List1();
        list->SortByColumn(list->ColumnOfField(CodingField::Comment), false);
        QCoreApplication::processEvents();
        rows = list->RowCount();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_OpenAndSortCodingsList)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The open codings list sorted, by the comment (text) and then by the
/// coding's weight (number): goal at most 0.5 s each, with the peak memory
/// of the sort at most twice the list's own.
void BM_SortCodingsList(benchmark::State& state)
{
    QString error;
    if (!Project().Open(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    const double before = ResidentMegabytes();
    std::unique_ptr<ObjectListWindow> window = Project().OpenCodingsList();
    ObjectListCtrl* list = window->List1();
    QCoreApplication::processEvents();
    list->WaitForMeasuring();
    const double listMb = ResidentMegabytes() - before;
    const int field = state.range(0) == 0 ? CodingField::Comment : CodingField::Weight;
    const int column = list->ColumnOfField(field);
    const double peak = SortEachIteration(state, list, column);
    state.counters["rows"] = list->RowCount();
    state.counters["list_mb"] = listMb;
    state.counters["sort_peak_above_mb"] = peak;
}
BENCHMARK(BM_SortCodingsList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

/// One frame: the list scrolled to the next place and its rows painted.
/// The frames step evenly from the top to the bottom of the sorted list,
/// so every frame paints rows not painted before.
void BM_ScrollCodingsList(benchmark::State& state)
{
    QString error;
    if (!Project().Open(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    std::unique_ptr<ObjectListWindow> window = Project().OpenCodingsList();
    ObjectListCtrl* list = window->List1();
    list->SortByColumn(list->ColumnOfField(CodingField::Comment), false);
    QCoreApplication::processEvents();
    QScrollBar* bar = list->verticalScrollBar();
    QImage frame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int frames = int(state.max_iterations);
    std::vector<double> times;
    times.reserve(size_t(frames));
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(int(qint64(bar->maximum()) * step / std::max(frames - 1, 1)));
        list->viewport()->render(&frame);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        ++step;
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_frame_ms"] = times[times.size() / 2];
        state.counters["p95_frame_ms"] = times[size_t(double(times.size()) * 0.95)];
        state.counters["max_frame_ms"] = times.back();
    }
    state.counters["rows"] = list->RowCount();
}
BENCHMARK(BM_ScrollCodingsList)->Unit(benchmark::kMillisecond)->Iterations(2000);

/// Keys typed into the list of all codings (300,000 rows), the current
/// cell in the code column (a click there), the typed text matching no row
/// (70 keys, 40 ms apart as a fast typist sends them) while the program's
/// timers run between the keys: the list's own (its reading in slices,
/// measuring) and, every 100 ms, a refresh as the code counts make it,
/// every code told changed with its name unchanged. /1 the list as it
/// opens (no sorted column), the first key right after the click; /2 the
/// list sorted by the code; /0 the item view's own search on the list as
/// it opens, which asks the model for the rows one by one. Goal: every
/// key within 50 ms, the first after the opening included: max_key_ms is
/// the slowest; read_all_ms the time from the opening until the column's
/// texts are all read, in slices and by the keys.
void BM_TypeIntoCodingsList(benchmark::State& state)
{
    const bool own = state.range(0) != 0;
    const bool sorted = state.range(0) == 2;
    QString error;
    if (!Project().Open(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    CKorDoc& doc = Project().doc;
    std::unique_ptr<ObjectListWindow> window = Project().OpenCodingsList();
    doc.GetRegistry().Register(window->Listener());
    ObjectListCtrl* list = window->List1();
    const int codeColumn = list->ColumnOfField(CodingField::Code);
    QElapsedTimer opened;
    opened.start();
    if (sorted)
        list->SortByColumn(codeColumn, false);
    QCoreApplication::processEvents();
    // The click on a row's code cell: a key there does not open an editor.
    list->setCurrentIndex(list->Model()->index(list->RowCount() / 2, codeColumn));
    list->setFocus();
    QList<qint32> codes;
    doc.GetDatabase().GetAllKeys(ObjectKind::Codes, codes);
    QTimer refresh;
    refresh.setInterval(100);
    QObject::connect(&refresh, &QTimer::timeout, [&doc, &codes] {
        for (const qint32 code : std::as_const(codes))
            doc.NotifyChanged(ObjectKind::Codes, code);
    });
    refresh.start();
    const auto runEvents = [](int ms) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const QString typed = QStringLiteral("zqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkw");
    // The keys make one text however long the events between them take.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    std::vector<double> keys;
    double readAllMs = 0;
    int at = 0;
    for (auto _ : state) {
        if (at > 0)
            runEvents(40);
        if (readAllMs == 0 && !list->TypedTextsMissing())
            readAllMs = double(opened.nsecsElapsed()) / 1e6;
        const QString key = typed.mid(at++ % typed.size(), 1);
        const QModelIndex before = list->currentIndex();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (key.at(0).unicode() - 'a'), Qt::NoModifier, key);
        QElapsedTimer clock;
        clock.start();
        if (own)
            QCoreApplication::sendEvent(list, &press);
        else
            list->QAbstractItemView::keyboardSearch(key);
        keys.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (list->HasCellEditor())
            state.SkipWithError("a key opened an editor");
        if (list->currentIndex() != before)
            state.SkipWithError("a key that matches no row moved the current row");
    }
    refresh.stop();
    QApplication::setKeyboardInputInterval(interval);
    // The reading may go on after the loop in a short run.
    while (list->TypedSearchPending() || list->TypedTextsMissing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (readAllMs == 0)
        readAllMs = double(opened.nsecsElapsed()) / 1e6;
    double sum = 0;
    for (const double ms : keys)
        sum += ms;
    state.counters["rows"] = list->RowCount();
    state.counters["first_key_ms"] = keys.empty() ? 0.0 : keys.front();
    state.counters["max_key_ms"] = keys.empty() ? 0.0 : *std::max_element(keys.begin(), keys.end());
    state.counters["key_ms"] = keys.empty() ? 0.0 : sum / double(keys.size());
    state.counters["read_all_ms"] = readAllMs;
    state.counters["typed_reads"] = double(list->TypedReads());
}
BENCHMARK(BM_TypeIntoCodingsList)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TypeIntoCodingsList)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(70);
BENCHMARK(BM_TypeIntoCodingsList)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(70);

/// A wait window that only counts what it is asked: the export runs as under
/// the frame's window, its lines and Cancel checks included.
class CountingWaitHost : public IWaitWindowHost {
public:
    IWaitWindow* OpenWaitWindow(const QString&) override { return &m_window; }
    void CloseWaitWindow(IWaitWindow*) override {}
    int Lines() const { return m_window.lines; }

private:
    struct Window : IWaitWindow {
        int SetText(const QString&) override { return ++lines, 0; }
        int Pump() override { return 0; }
        int lines = 0;
    } m_window;
};

/// The whole codings list exported as an .xlsx workbook from its window,
/// as the Export command does it, under a wait window.
void BM_ExportCodingsListAsXlsx(benchmark::State& state)
{
    QString error;
    if (!Project().Open(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    std::unique_ptr<ObjectListWindow> window = Project().OpenCodingsList();
    ObjectListCtrl* list = window->List1();
    ObjectListCtrl::SetOpenExportedFiles(false);
    CountingWaitHost host;
    IWaitWindowHost* previous = SetWaitWindowHost(&host);
    const QString path = QDir(Project().m_dir.path()).filePath(QStringLiteral("codings.xlsx"));
    for (auto _ : state) {
        if (!list->Export(path, QStringLiteral("All codings"), ObjectListCtrl::ExportWorkbook, true, false)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    SetWaitWindowHost(previous);
    state.counters["rows"] = list->RowCount();
    state.counters["lines"] = host.Lines();
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_ExportCodingsListAsXlsx)->Unit(benchmark::kSecond)->Iterations(1);

/// The first codings of the list (the argument: 30,000, or all 300,000)
/// exported from its window under a wait window, as the Export command
/// writes the file type chosen: ".rtf" the frame's tool controller writes
/// from the keys the window hands it, ".htm" the list writes itself.
/// rows_per_s counts the rows written a second. Goal: for each type,
/// rows_per_s at 300,000 rows within 1.5 times that at 30,000; a row that
/// cost more the more rows were written before it shows here first.
/// peak_rss_mb is the process's peak resident memory (one case alone in its
/// process, --benchmark_filter, tells that case's own), peak_above_start_mb
/// how far the export raised it above what the process held when it began.
/// Goal: the .rtf export of 300,000 rows in the order of the .htm export's
/// memory (about 400-500 MB peak), not the 1.8 GB of a writer that kept an
/// undo history of every row.
void ExportCodingsList(benchmark::State& state, bool rtf)
{
    const int rows = int(state.range(0));
    QString error;
    if (!Project().Open(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    CKorDoc& doc = Project().doc;
    retrieval::LexicalEngine lexical;
    lexical.SetFileOpener({});
    doc.SetLexicalService(&lexical);
    std::unique_ptr<ObjectListWindow> window = Project().OpenCodingsList(rows);
    ObjectListCtrl* list = window->List1();
    ObjectListCtrl::SetOpenExportedFiles(false);
    CountingWaitHost host;
    IWaitWindowHost* previous = SetWaitWindowHost(&host);
    const QString title = QStringLiteral("All codings");
    const QString path =
        QDir(Project().m_dir.path()).filePath(rtf ? QStringLiteral("codings.rtf") : QStringLiteral("codings.htm"));
    double seconds = 0;
    double above = 0;
    for (auto _ : state) {
        PeakAbove peak;
        QElapsedTimer clock;
        clock.start();
        bool written = false;
        if (rtf) {
            // The keys in the list's order, as the window hands them on.
            list->CollectItemData(false);
            const QList<qint32> keys = list->KeyArray();
            list->ClearIds();
            written = RunExport(TableWriterText::ExportListHeading, title, path, [&] {
                          return doc.GetLexical().SaveSegmentListRtf(doc, path, keys);
                      }) == ExportOutcome::Written;
        } else {
            written = list->Export(path, title, ObjectListCtrl::ExportHtmlPage, true, false);
        }
        seconds += double(clock.nsecsElapsed()) / 1e9;
        above = std::max(above, peak.Megabytes());
        if (!written) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    SetWaitWindowHost(previous);
    doc.SetLexicalService(nullptr);
    state.counters["rows"] = list->RowCount();
    state.counters["rows_per_s"] = seconds > 0 ? double(list->RowCount()) * double(state.iterations()) / seconds : 0;
    state.counters["lines"] = host.Lines();
    state.counters["bytes"] = double(QFileInfo(path).size());
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
    state.counters["peak_above_start_mb"] = above;
}

void BM_ExportCodingsListAsRtf(benchmark::State& state)
{
    ExportCodingsList(state, true);
}
BENCHMARK(BM_ExportCodingsListAsRtf)->Arg(30000)->Arg(300000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ExportCodingsListAsHtm(benchmark::State& state)
{
    ExportCodingsList(state, false);
}
BENCHMARK(BM_ExportCodingsListAsHtm)->Arg(30000)->Arg(300000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
