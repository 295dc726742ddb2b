// The model canvas in a 1920 x 1080 window on the generated model of 2,000
// objects and 5,000 links: frames of panning and zooming with the whole
// model in view, dragging 200 selected objects, the hover test with its
// tooltip text, the JPEG export (its drawing and encoding apart too), and
// a label of 9 KB laid out and wrapped.
// Frames and pictures are painted in strips on helper threads; the
// argument "/0" paints them on the calling thread alone. CPU time is the
// whole process's.
#include "guibenchmain.h"

#include "foundation/imageexport.h"
#include "visual/modeldrawing.h"
#include "visual/modelercanvas.h"

#include "generatedmodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTemporaryDir>

namespace {

// Scale at which the generated model (4,000 x 3,200 units) fits the window.
constexpr float kWholeModelScale = 0.33f;

// The benchmark's argument: helper threads of the painting (-1 as many as
// the machine offers, 0 the calling thread alone), for as long as it runs.
class PaintHelpersFor {
public:
    explicit PaintHelpersFor(const benchmark::State& state) { SetModelPaintHelpers(int(state.range(0))); }
    ~PaintHelpersFor() { SetModelPaintHelpers(-1); }
};

ModelerCanvas& Canvas()
{
    static ModelerCanvas* canvas = nullptr;
    if (!canvas) {
        canvas = new ModelerCanvas();
        canvas->resize(1920, 1080);
        canvas->Attach(nullptr, nullptr, true, false);
        canvas->show();
        ModelContent model = GenerateModel();
        for (ModelObject& o : model.Objects)
            o.NeedsLayout = true;
        model.Objects[17].LinkedFile = QStringLiteral("https://example.org/linked");
        canvas->Core().EditModel() = std::move(model);
        canvas->SetFollowLinks(true);
    }
    ModelContent& model = canvas->Core().EditModel();
    model.Scale = kWholeModelScale;
    model.OriginX = 20;
    model.OriginY = 20;
    canvas->ClearSelection(false);
    canvas->RenderNow();
    return *canvas;
}

void BM_PanFrame(benchmark::State& state)
{
    ModelerCanvas& canvas = Canvas();
    ModelContent& model = canvas.Core().EditModel();
    int step = 0;
    for (auto _ : state) {
        // A pan moves the view without changing the model.
        model.OriginX += (++step % 20 < 10 ? 3 : -3) / kWholeModelScale;
        canvas.RenderNow();
    }
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ZoomFrame(benchmark::State& state)
{
    const PaintHelpersFor helpers(state);
    ModelerCanvas& canvas = Canvas();
    ModelContent& model = canvas.Core().EditModel();
    int step = 0;
    for (auto _ : state) {
        model.Scale = kWholeModelScale + 0.01f * float(++step % 4);
        canvas.Redraw();
        canvas.RenderNow();
    }
}
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Arg(-1)->Arg(0);

// A frame of a zoom by the wheel: a notch in, a notch out, each shown; the
// scene is painted whole once the wheel rests (BM_ZoomFrame).
void BM_WheelZoomFrame(benchmark::State& state)
{
    ModelerCanvas& canvas = Canvas();
    QWidget* view = canvas.viewport();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    int step = 0;
    for (auto _ : state) {
        QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, ++step % 2 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        canvas.RenderNow();
    }
}
BENCHMARK(BM_WheelZoomFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Drags `count` objects `stride` apart in the model's order (50 a row).
void DragSelected(benchmark::State& state, size_t count, size_t stride)
{
    const PaintHelpersFor helpers(state);
    ModelerCanvas& canvas = Canvas();
    auto& objects = canvas.Core().Objects();
    for (size_t i = 0; i < count; ++i)
        objects[i * stride].Selected = true;
    canvas.Redraw();
    canvas.RenderNow();
    // The mouse as a user drags: a Shift press on a selected object keeps the
    // selection, then moves of a few pixels, each painted.
    QWidget* view = canvas.viewport();
    const QPointF start = canvas.Core().ModelToClient(objects[0].Rect.CentreX(), objects[0].Rect.CentreY());
    const auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::ShiftModifier);
        QApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const double dx = (++step % 20 < 10 ? step % 10 : 10 - step % 10) * 2.0;
        send(QEvent::MouseMove, start + QPointF(dx, dx), Qt::LeftButton);
        canvas.RenderNow();
    }
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    canvas.ClearSelection(false);
}

// 200 objects spread over the model: their links cross the whole window.
void BM_DragTwoHundredObjects(benchmark::State& state)
{
    DragSelected(state, 200, 7);
}
BENCHMARK(BM_DragTwoHundredObjects)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Arg(-1)->Arg(0);

// Five neighbours of a row: a frame paints where they and their links were
// and are.
void BM_DragFiveObjects(benchmark::State& state)
{
    DragSelected(state, 5, 1);
}
BENCHMARK(BM_DragFiveObjects)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Arg(-1)->Arg(0);

void BM_HoverWithTooltipText(benchmark::State& state)
{
    ModelerCanvas& canvas = Canvas();
    const ModelObject& target = canvas.Core().Model().Objects[17];
    const QPointF point = canvas.Core().ModelToClient(target.Rect.CentreX(), target.Rect.CentreY());
    for (auto _ : state) {
        qint32 kind = 0;
        bool handle = false;
        bool geo = false;
        const qint32 hit = canvas.Core().HitTestPoint(point.x(), point.y(), true, kind, handle, geo);
        bool rich = false;
        QString text;
        QByteArray rtf;
        QSize size;
        const bool shown = canvas.BuildObjectText(canvas.Core().Model().Objects[size_t(hit)], rich, text, rtf, size, geo);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_HoverWithTooltipText)->Unit(benchmark::kMicrosecond);

void BM_JpegExport(benchmark::State& state)
{
    const PaintHelpersFor helpers(state);
    ModelerCanvas& canvas = Canvas();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.jpg"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportModelPicture(canvas.Core(), path, ModelPictureFormat::Jpeg));
}
BENCHMARK(BM_JpegExport)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2)->Arg(-1)->Arg(0);

// The export's two halves: drawing the picture, and encoding it.
void BM_JpegExportDrawing(benchmark::State& state)
{
    const PaintHelpersFor helpers(state);
    ModelerCanvas& canvas = Canvas();
    const double factor = ExportFactor(canvas.Core().GetModelBounds());
    QSize size;
    for (auto _ : state)
        size = RenderModelPicture(canvas.Core(), factor).size();
    state.counters["megapixels"] = double(size.width()) * size.height() / 1e6;
}
BENCHMARK(BM_JpegExportDrawing)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2)->Arg(-1)->Arg(0);

void BM_JpegExportEncoding(benchmark::State& state)
{
    ModelerCanvas& canvas = Canvas();
    const QImage picture = RenderModelPicture(canvas.Core(), ExportFactor(canvas.Core().GetModelBounds()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.jpg"));
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteImageFile(picture, path, QStringLiteral("image/jpeg"), 100));
}
BENCHMARK(BM_JpegExportEncoding)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2);

// A model of one object whose label is 9 KB of words, at the default wrap
// factor: the canvas lays it out and paints it as after opening it.
void BM_OpenNineKilobyteLabel(benchmark::State& state)
{
    static ModelerCanvas* canvas = nullptr;
    if (!canvas) {
        canvas = new ModelerCanvas();
        canvas->resize(1920, 1080);
        canvas->Attach(nullptr, nullptr, true, false);
        canvas->show();
    }
    ModelObject object;
    object.Id = 1;
    object.Rect = {100, 100, 30, 30};
    const QStringList words = {QStringLiteral("model"), QStringLiteral("of"), QStringLiteral("labels"),
                               QStringLiteral("wrapped"), QStringLiteral("in"), QStringLiteral("lines")};
    for (qsizetype i = 0; object.Label.size() < 9 * 1024; ++i)
        object.Label += words[i % words.size()] + u' ';
    ModelContent model;
    model.LastObjectId = 1;
    model.Objects.push_back(object);
    for (auto _ : state) {
        canvas->Core().EditModel() = model;
        LayoutModel(canvas->Core().EditModel());
        canvas->RenderNow();
    }
    state.counters["lines"] = double(canvas->Core().Model().Objects[0].DisplayText.count(QStringLiteral("\r\n")) + 1);
}
BENCHMARK(BM_OpenNineKilobyteLabel)->Unit(benchmark::kMillisecond)->Iterations(3);

// 800 two-letter words at wrap factor 0.1: one line a word.
void BM_WrapEightHundredWords(benchmark::State& state)
{
    QString label;
    for (int i = 0; i < 800; ++i)
        label += QStringLiteral("ab ");
    label.chop(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapLabel(label, QStringLiteral("Verdana"), 10, 30 * 0.1f));
}
BENCHMARK(BM_WrapEightHundredWords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
