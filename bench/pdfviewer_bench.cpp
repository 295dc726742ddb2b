// The PDF viewer on a generated 300-page PDF of about 1,500 characters a
// page. Goals: open it and show page 1 in at most 150 ms; scroll top to
// bottom at zoom 1.0 with every frame painted in at most 16 ms and at most
// 300 MB above the memory held before; the first sharp frame at zoom 8 in
// at most 60 ms; a text drag over three pages with each move repainted in
// at most 16 ms. Pages are drawn on a worker, so "shown" means the page's
// own picture has arrived and been painted.

#include "bench/benchmemory.h"
#include "bench/pdfsample.h"
#include "browser/pdfviewerwnd.h"
#include "guibenchmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

const QByteArray& Pdf()
{
    return ThreeHundredPagePdf();
}

/// Paints, then waits until every page in view has arrived, and paints
/// once more: the first sharp frame.
bool PaintUntilSharp(CPdfViewerWnd& viewer)
{
    viewer.viewport()->grab();
    if (!WaitForPdfPages(viewer))
        return false;
    viewer.viewport()->grab();
    return true;
}

void BM_OpenAndShowPageOne(benchmark::State& state)
{
    Pdf();  // made once, outside the timing
    CPdfViewerWnd viewer;
    viewer.resize(900, 700);
    viewer.show();
    double firstFrame = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!viewer.LoadFromMemory(Pdf(), false, 1.0)) {
            state.SkipWithError("the PDF was refused");
            return;
        }
        viewer.viewport()->grab();
        firstFrame = std::max(firstFrame, timer.nsecsElapsed() / 1e6);
        if (!PaintUntilSharp(viewer)) {
            state.SkipWithError("page 1 never arrived");
            return;
        }
    }
    state.counters["first_frame_ms_max"] = firstFrame;
}
BENCHMARK(BM_OpenAndShowPageOne)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One frame of scrolling top to bottom in steps of a third of the window,
/// the pages arriving as they are drawn; the counters give the slowest
/// frame and the peak memory above what was held before the document.
void BM_ScrollFrame(benchmark::State& state)
{
    Pdf();
    CPdfViewerWnd viewer;
    viewer.resize(900, 700);
    viewer.show();
    const PeakAbove memory;
    viewer.LoadFromMemory(Pdf(), false, 1.0);
    PaintUntilSharp(viewer);
    QScrollBar* v = viewer.verticalScrollBar();
    double slowest = 0;
    int over = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        v->setValue(v->value() + 233 > v->maximum() ? 0 : v->value() + 233);
        QCoreApplication::processEvents();
        viewer.viewport()->grab();
        const double ms = timer.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        over += ms > 16;
    }
    state.counters["frame_ms_max"] = slowest;
    state.counters["frames_over_16ms"] = over;
    state.counters["peak_mb_above"] = memory.Megabytes();
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1700);

void BM_FirstSharpFrameAtZoomEight(benchmark::State& state)
{
    Pdf();
    CPdfViewerWnd viewer;
    viewer.resize(900, 700);
    viewer.show();
    viewer.LoadFromMemory(Pdf(), false, 1.0);
    for (auto _ : state) {
        state.PauseTiming();
        viewer.ZoomReset();
        PaintUntilSharp(viewer);
        state.ResumeTiming();
        while (viewer.Zoom() * CPdfViewerWnd::kZoomStepIn <= 8.0)
            viewer.ZoomIn();
        if (!PaintUntilSharp(viewer)) {
            state.SkipWithError("the zoomed page never arrived");
            return;
        }
    }
}
BENCHMARK(BM_FirstSharpFrameAtZoomEight)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A text drag from the middle of page 1 to the middle of page 3 in
/// continuous view, zoomed out so that the three pages are in view; the
/// time is one move with its repaint.
void BM_DragMoveOverThreePages(benchmark::State& state)
{
    Pdf();
    CPdfViewerWnd viewer;
    viewer.resize(900, 1000);
    viewer.show();
    viewer.LoadFromMemory(Pdf(), false, 0.25);
    PaintUntilSharp(viewer);
    QWidget* view = viewer.viewport();
    // A character near the middle of a page (blanks and line ends have no box).
    const auto middle = [&viewer](int page) {
        for (int character = 600; character < 700; ++character)
            if (const QRect box = viewer.GetCharRect(character, true, page); !box.isEmpty())
                return box.center();
        return QPoint();
    };
    const QPoint from = middle(0);
    const QPoint to = middle(2);
    int first = 0, last = 0;
    viewer.GetVisiblePages(first, last);
    if (last < 2 || from.isNull() || to.isNull()) {
        state.SkipWithError(qPrintable(QStringLiteral("pages %1 to %2 in view of %3 pixels")
                                           .arg(first)
                                           .arg(last)
                                           .arg(view->height())));
        return;
    }
    const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    constexpr int kSteps = 60;
    int step = 0;
    double slowest = 0;
    for (auto _ : state) {
        const QPoint at = from + (to - from) * (step % kSteps + 1) / kSteps;
        ++step;
        QElapsedTimer timer;
        timer.start();
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        view->repaint();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    state.counters["move_ms_max"] = slowest;
    state.counters["pieces"] = viewer.SegmentCount();
}
BENCHMARK(BM_DragMoveOverThreePages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
