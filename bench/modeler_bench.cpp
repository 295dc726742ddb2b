// The Modeler window of the real frame on the large project holding 200
// stored models, the first of them the generated model of 2,000 objects and
// 5,000 links:
// - BM_OpenModelerShowingTheLargeModel: from the frame's command to the
//   painted window (goal 300 ms);
// - BM_SwitchModelAndBack: another model opened from the models list and
//   the large one again, each saved, loaded and painted (goal 50 ms);
// - BM_PrintTheLargeModel: printed to a PDF file (goal 2 s).

#include "app/mainapp.h"
#include "app/mainframe.h"
#include "bench/guibenchmain.h"
#include "bench/programstart.h"
#include "store/projectdataengine.h"
#include "store/storedmodel.h"
#include "ui/printengine.h"
#include "visual/modelercanvas.h"
#include "visual/modelerdlg.h"

#include "generatedmodel.h"
#include "app/treecontroller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

constexpr int kStoredModels = 200;

/// Writes the large model first (the window opens the first model), then
/// small ones of a few objects each.
bool StoreModels(const QString& project)
{
    ProjectDataEngine engine;
    if (!engine.Open(project))
        return false;
    for (int i = 0; i < kStoredModels; ++i) {
        ModelContent content = GenerateModel();
        if (i > 0) {
            content.Objects.resize(5);
            content.Links.clear();
        }
        StoredModel model;
        model.Name = i == 0 ? QStringLiteral("Large model") : QStringLiteral("Model %1").arg(i + 1, 3, 10, QChar(u'0'));
        if (!WriteModelImage(content, model.Data) || !engine.WriteModel(model))
            return false;
    }
    return true;
}

/// The program on the large project with the stored models; null (the
/// benchmark skipped) when it did not start.
std::unique_ptr<CMainApp> StartWithModels(benchmark::State& state, benchstart::ProgramHome& home)
{
    QString error;
    if (!home.Make(&error) || !StoreModels(home.Project())) {
        state.SkipWithError(qPrintable(QStringLiteral("no project with models: ") + error));
        return nullptr;
    }
    std::unique_ptr<CMainApp> app = benchstart::StartProgram(home);
    if (!app)
        state.SkipWithError("the project did not open");
    return app;
}

void Paint(CModelerDlg* window)
{
    window->repaint();
    window->Canvas()->viewport()->repaint();
    QCoreApplication::processEvents();
}

CModelerDlg* OpenWindow(CMainFrame* frame)
{
    frame->OnCommand(FrameModelerCommand::Open);
    CModelerDlg* window = frame->Trees().ModelEditor();
    if (window)
        Paint(window);
    return window;
}

void CloseWindow(CMainFrame* frame)
{
    if (CModelerDlg* window = frame->Trees().ModelEditor())
        window->OnCommand(SharedCommand::Close);
    for (int i = 0; i < 1000 && frame->Trees().ModelEditor(); ++i)
        QCoreApplication::processEvents();
}

void BM_OpenModelerShowingTheLargeModel(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = StartWithModels(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    size_t objects = 0;
    for (auto _ : state) {
        CModelerDlg* window = OpenWindow(frame);
        if (!window) {
            state.SkipWithError("no Modeler window");
            break;
        }
        objects = window->Canvas()->Core().Model().Objects.size();
        state.PauseTiming();
        CloseWindow(frame);
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_OpenModelerShowingTheLargeModel)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The program started with the models and the Modeler window open on the
/// large model; closed again when it goes.
class OpenModeler {
public:
    explicit OpenModeler(benchmark::State& state) : m_app(StartWithModels(state, m_home))
    {
        if (!m_app)
            return;
        window = OpenWindow(m_app->MainFrame());
        if (!window)
            state.SkipWithError("no Modeler window");
    }
    ~OpenModeler()
    {
        if (!m_app)
            return;
        CloseWindow(m_app->MainFrame());
        benchstart::StopProgram(std::move(m_app));
    }
    CModelerDlg* window = nullptr;

private:
    benchstart::ProgramHome m_home;
    std::unique_ptr<CMainApp> m_app;
};

/// The row of the models list showing the model, or of any other when
/// `other` is set.
int RowOf(QListWidget* list, qint32 model, bool other)
{
    for (int row = 0; row < list->count(); ++row)
        if ((list->item(row)->data(Qt::UserRole).toInt() == model) != other)
            return row;
    return 0;
}

void BM_SwitchModelAndBack(benchmark::State& state)
{
    OpenModeler modeler(state);
    CModelerDlg* window = modeler.window;
    QListWidget* list = window ? window->ModelsList() : nullptr;
    if (!list || list->count() < 2) {
        state.SkipWithError("the models are not listed");
        return;
    }
    const qint32 large = window->CurrentModel();
    const auto open = [&](int row) {
        list->setCurrentRow(row);
        window->OnCommand(ModelerCommand::OpenModel);
        Paint(window);
    };
    const int otherRow = RowOf(list, large, true);
    const int largeRow = RowOf(list, large, false);
    for (auto _ : state) {
        open(otherRow);
        open(largeRow);
    }
    state.counters["objects"] = double(window->Canvas()->Core().Model().Objects.size());
    state.counters["models"] = double(list->count());
}
BENCHMARK(BM_SwitchModelAndBack)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PrintTheLargeModel(benchmark::State& state)
{
    OpenModeler modeler(state);
    if (!modeler.window)
        return;
    QTemporaryDir out;
    int printed = 0;
    const PrintDialogRunner previous = SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("model-%1.pdf").arg(++printed)));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
    for (auto _ : state)
        modeler.window->OnCommand(ModelerCommand::PrintModel);
    SetPrintDialogRunner(previous);
    state.counters["printed"] = double(printed);
}
BENCHMARK(BM_PrintTheLargeModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
