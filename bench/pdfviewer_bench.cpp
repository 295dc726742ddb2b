// The PDF viewer on a generated 300-page PDF of about 1,500 characters a
// page: open and paint page 1, a frame of scrolling, and the first frame at
// zoom 8.

#include "browser/pdfviewerwnd.h"
#include "guibenchmain.h"
#include "tests/common/pdfbuilder.h"

#include <QApplication>
#include <QScrollBar>

namespace {

QByteArray ThreeHundredPages()
{
    QList<std::function<void(QPainter&)>> pages;
    for (int page = 0; page < 300; ++page)
        pages.append([page](QPainter& painter) {
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
            for (int line = 0; line < 20; ++line)
                painter.drawText(QPointF(40, 60 + 14 * line),
                                 QStringLiteral("Page %1 line %2: what the work and the changes meant to them.")
                                     .arg(page + 1)
                                     .arg(line + 1));
        });
    return testutil::MakePdf(QSizeF(595, 842), pages);
}

const QByteArray& Pdf()
{
    static const QByteArray bytes = ThreeHundredPages();
    return bytes;
}

void BM_OpenAndPaintPageOne(benchmark::State& state)
{
    CPdfViewerWnd viewer;
    viewer.resize(900, 700);
    for (auto _ : state) {
        if (!viewer.LoadFromMemory(Pdf(), false, 1.0)) {
            state.SkipWithError("the PDF was refused");
            return;
        }
        benchmark::DoNotOptimize(viewer.viewport()->grab());
    }
}
BENCHMARK(BM_OpenAndPaintPageOne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollFrame(benchmark::State& state)
{
    CPdfViewerWnd viewer;
    viewer.resize(900, 700);
    viewer.LoadFromMemory(Pdf(), false, 1.0);
    QScrollBar* v = viewer.verticalScrollBar();
    for (auto _ : state) {
        // Top to bottom in steps of a third of the window, then again.
        v->setValue(v->value() + 233 > v->maximum() ? 0 : v->value() + 233);
        benchmark::DoNotOptimize(viewer.viewport()->grab());
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFrameAtZoomEight(benchmark::State& state)
{
    CPdfViewerWnd viewer;
    viewer.resize(900, 700);
    viewer.LoadFromMemory(Pdf(), false, 1.0);
    for (auto _ : state) {
        state.PauseTiming();
        viewer.ZoomReset();
        viewer.viewport()->grab();
        state.ResumeTiming();
        while (viewer.Zoom() * CPdfViewerWnd::kZoomStepIn <= 8.0)
            viewer.ZoomIn();
        benchmark::DoNotOptimize(viewer.viewport()->grab());
    }
}
BENCHMARK(BM_FirstFrameAtZoomEight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
