// The real frame on the large project, as a user meets it. Every document
// activated, then all codes activated as a Ctrl+click on the code system
// does:
// - from the activation to the first screen of retrieved segments painted
//   (goal 1 s);
// - paging through the segments, each page painted (goal 16 ms a frame:
//   page_ms_mean and page_ms_max), and Ctrl+End to the last segment
//   painted (end_ms);
// - the memory the shown result adds to the open project (added_mb, goal
//   300 MB).
// segments is the number of segments retrieved.
//
// The per-document word list as Analysis > Word frequencies makes it: from
// the dialog's OK to the list shown with nothing left to do (goal: within
// 1.5 times BM_WordFrequenciesPerDocument), and that list sorted by a count
// column (goal 0.5 s, peak at most twice the list's memory).
//
// A link end made while a text is edited: a letter typed at the start of an
// interview in "Edit text", then Insert link end (Ctrl+L) on a word, which
// stores the edit first: goal 100 ms, beside the store alone by "Edit text"
// off after the same letter (store_ms).

#include "app/framehelp.h"
#include "app/mainapp.h"
#include "app/mainframe.h"
#include "app/listwindows.h"
#include "app/toolcommands.h"
#include "app/wordfreqcommands.h"
#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/listsort.h"
#include "bench/programstart.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "document/openmode.h"
#include "document/projectqueries.h"
#include "document/wordcounter.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "retrieval/segmentsctrl.h"
#include "store/storeids.h"
#include "ui/dlgbase.h"
#include "ui/sidecolumng.h"
#include "ui/textpaneex.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace {

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_ActivateAllCodesInTheFrame(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    CKorDoc* doc = frame->Document();
    SegmentsCtrl* pane = frame->Segments();
    doc->GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, false);
    doc->GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
    QCoreApplication::processEvents();
    const double before = ResidentMegabytes();
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc->GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        doc->GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
        pane->repaint();
        QCoreApplication::processEvents();
        added = std::max(added, ResidentMegabytes() - before);
    }
    state.counters["segments"] = pane->GetSegmentCount();
    state.counters["pane_visible"] = pane->isVisible() ? 1 : 0;

    // Paging on from the first screen, each page painted.
    pane->Text()->setFocus();
    QElapsedTimer timer;
    double total = 0;
    double slowest = 0;
    double slowestCpu = 0;  // the thread's own time: a loaded machine's preemption left out
    constexpr int kPages = 500;
    for (int page = 0; page < kPages; ++page) {
        const double cpuBefore = ThreadCpuMilliseconds();
        timer.start();
        Press(pane->Text(), Qt::Key_PageDown);
        pane->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        slowest = std::max(slowest, ms);
        slowestCpu = std::max(slowestCpu, ThreadCpuMilliseconds() - cpuBefore);
    }
    timer.start();
    Press(pane->Text(), Qt::Key_End, Qt::ControlModifier);
    pane->repaint();
    state.counters["end_ms"] = timer.nsecsElapsed() / 1e6;
    state.counters["page_ms_mean"] = total / kPages;
    state.counters["page_ms_max"] = slowest;
    state.counters["page_cpu_ms_max"] = slowestCpu;
    state.counters["window_first"] = pane->FirstLoadedSegment();
    added = std::max(added, ResidentMegabytes() - before);
    state.counters["added_mb"] = added;
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_ActivateAllCodesInTheFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

double ProcessCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/// Runs the word counter from its command with the dialog's OK, counting
/// per document, and waits until the shown list has nothing left to do
/// (its column measuring included). The list, or null.
ObjectListCtrl* CountWordsPerDocument(CMainFrame* frame)
{
    CKorDoc* doc = frame->Document();
    WordCountSettings settings = doc->GetWordCountSettings();
    settings.typeCount = 1;
    doc->SetWordCountSettings(settings);
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&press] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* ok = modal ? qobject_cast<QPushButton*>(FindControl(modal, 1)) : nullptr) {
            press.stop();
            ok->click();
        }
    });
    press.start(0);
    frame->OnCommand(WordFreqCommand::WordCounter);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Words);
    ObjectListCtrl* list = window ? window->ShownList() : nullptr;
    if (!list)
        return nullptr;
    list->repaint();
    QCoreApplication::processEvents();
    list->WaitForMeasuring();
    QCoreApplication::processEvents();
    return list;
}

void BM_WordListPerDocumentInTheFrame(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    QCoreApplication::processEvents();
    ObjectListCtrl* list = nullptr;
    double added = 0;
    double idleMs = 0;
    double idleCpuMs = 0;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        list = CountWordsPerDocument(frame);
        added = ResidentMegabytes() - before;
        // A second of idle event loop: what the shown list still works on.
        state.PauseTiming();
        const double cpuBefore = ProcessCpuMilliseconds();
        QElapsedTimer idle;
        idle.start();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        if (list)
            list->WaitForMeasuring();
        idleMs = double(idle.nsecsElapsed()) / 1e6;
        idleCpuMs = ProcessCpuMilliseconds() - cpuBefore;
        state.ResumeTiming();
    }
    if (!list) {
        state.SkipWithError("no word list");
    } else {
        state.counters["rows"] = list->RowCount();
        state.counters["columns"] = double(list->Columns().size());
    }
    state.counters["list_mb"] = added;
    state.counters["idle_cpu_ms"] = idleCpuMs;  // near 0: nothing left running
    state.counters["idle_ms"] = idleMs;
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_WordListPerDocumentInTheFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The per-document list sorted by the count column of its last document,
/// ascending and then descending.
void BM_SortWordListByACountColumn(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    QCoreApplication::processEvents();
    const double before = ResidentMegabytes();
    ObjectListCtrl* list = CountWordsPerDocument(frame);
    if (!list) {
        state.SkipWithError("no word list");
        benchstart::StopProgram(std::move(app));
        return;
    }
    const double listMb = ResidentMegabytes() - before;
    const int column = int(list->Columns().size()) - 1;
    const double peak = SortEachIteration(state, list, column);
    state.counters["rows"] = list->RowCount();
    state.counters["columns"] = double(list->Columns().size());
    state.counters["list_mb"] = listMb;
    state.counters["sort_peak_above_mb"] = peak;
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_SortWordListByACountColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LinkEndWhileEditing(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    CKorDoc* doc = frame->Document();
    TextCoderWindow* browser = frame->BrowserWindow();
    const QList<qint32> documents = doc->GetQueries().Keys(ObjectKind::Documents);
    if (!browser || documents.isEmpty() || !doc->SetOpenDocument(documents.first(), OpenMode::ActiveTab)) {
        state.SkipWithError("no document shown");
        benchstart::StopProgram(std::move(app));
        return;
    }
    QCoreApplication::processEvents();
    CSideColumnG* text = browser->TextControl();
    const auto typeALetter = [&] {
        frame->Commands().Execute(FormatCommand::EditText);
        text->SetSel(0, 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(text, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(text, &release);
        QCoreApplication::processEvents();
    };
    // The store alone, for comparison.
    double store = 0;
    constexpr int kStores = 5;
    for (int i = 0; i < kStores; ++i) {
        typeALetter();
        QElapsedTimer timer;
        timer.start();
        frame->Commands().Execute(FormatCommand::EditText);
        browser->repaint();
        QCoreApplication::processEvents();
        store += timer.nsecsElapsed() / 1e6;
    }
    int at = 100;
    for (auto _ : state) {
        state.PauseTiming();
        typeALetter();
        text->SetSel(at, at + 8);
        at += 20;
        state.ResumeTiming();
        frame->Commands().Execute(ToolCommand::InsertDocumentLink);
        browser->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["store_ms"] = store / kStores;
    state.counters["editing_after"] = browser->IsEditMode() ? 1 : 0;
    state.counters["text_units"] = browser->GetTextLength();
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_LinkEndWhileEditing)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
