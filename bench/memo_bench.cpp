// The memo window and the logbook on a project of their own: opening a memo
// with a 200 KB body (goal 100 ms), switching between 20 open memos of
// 10 KB with the edited one stored (goal 30 ms a switch), and opening a
// 2 MB logbook (goal 300 ms).

#include "bench/guibenchmain.h"
#include "bench/rtfsample.h"
#include "document/documentrequests.h"
#include "document/requestowner.h"
#include "store/projectdataengine.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/memosandlinks.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextCursor>

#include <memory>

namespace {

// Times memo and logbook windows as they take in rich text. A memo window passes its requests
// through this owner to the document, and its edits through the storer callback to StoreMemo. Both
// lead back into one MemoProject, which must therefore outlive its windows; the benchmarks declare
// the project first for that reason. The logbook benchmark needs no project and puts its text
// straight into the window.
class DocumentOwner : public RequestOwner {
public:
    explicit DocumentOwner(CKorDoc& document) : m_document(document) {}
    void Request(NotifyHead& record) override { AnswerDocumentRequest(m_document, record); }

private:
    CKorDoc& m_document;
};

struct MemoProject {
    // Declared first and so destroyed last: the folder with the project file goes only after the
    // document.
    QTemporaryDir folder;
    CKorDoc document;
    std::unique_ptr<DocumentOwner> owner;

    MemoProject()
    {
        auto engine = document.CreateProjectFile(folder.filePath(QStringLiteral("Memos.kv4")), QStringLiteral("MAIN"));
        // Set-up only: the measurements fail plainly without the project.
        static_cast<void>(document.OpenProject(std::move(engine), false));
        owner = std::make_unique<DocumentOwner>(document);
    }
    // The body runs before the members are destroyed, so the database is closed while the folder,
    // the document and the owner still exist.
    ~MemoProject() { document.CloseDatabase(); }

    std::unique_ptr<CMemoDlg> Window()
    {
        auto window = std::make_unique<CMemoDlg>();
        window->SetOwner(owner.get());
        // The callback captures this project by address, so the project must stay in place while
        // the window can still store an edit.
        window->storer = [this](const CMemoDlg::Edit& edit) { return document.GetMemosAndLinks().StoreMemo(edit); };
        return window;
    }
};

void BM_OpenMemo200KB(benchmark::State& state)
{
    MemoProject project;
    const qint32 memo = project.document.GetMemosAndLinks().NewMemo(QStringLiteral("Long"), QString(), QDateTime(),
                                                 MakeSampleRtf(200 * 1024));
    for (auto _ : state) {
        // Each pass opens the same stored memo in a new window, so the time includes making the
        // window as well as loading the body.
        std::unique_ptr<CMemoDlg> window = project.Window();
        window->OpenMemo(memo, QString());
        benchmark::DoNotOptimize(window->Editor()->Editor()->document()->characterCount());
        // Destroying the window is left out of the time.
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMemo200KB)->Unit(benchmark::kMillisecond);

void BM_SwitchTwentyMemosStoringTheEdited(benchmark::State& state)
{
    MemoProject project;
    const QByteArray body = MakeSampleRtf(10 * 1024);
    std::unique_ptr<CMemoDlg> window = project.Window();
    for (int i = 0; i < 20; ++i)
        window->OpenMemo(project.document.GetMemosAndLinks().NewMemo(QStringLiteral("Memo %1").arg(i), QString(), QDateTime(), body),
                         QString());
    int next = 0;
    for (auto _ : state) {
        // An edit, then the next tab: the edited memo is written first.
        QTextCursor cursor = window->Editor()->Editor()->textCursor();
        // textCursor() returns a copy, but inserting through it changes the editor's document. The
        // body grows by one character at each visit.
        cursor.insertText(QStringLiteral("x"));
        // Goes round the 20 tabs: the first pass selects 1, and after 19 comes 0 again.
        next = (next + 1) % 20;
        if (!window->SelectMemo(next))
            state.SkipWithError("the switch failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SwitchTwentyMemosStoringTheEdited)->Unit(benchmark::kMillisecond);

void BM_OpenLogbook2MB(benchmark::State& state)
{
    const QByteArray log = MakeSampleRtf(2 * 1024 * 1024);
    for (auto _ : state) {
        auto window = std::make_unique<CLogbookDlg>();
        // The text is in place before show(), so the timed part covers showing the window with its
        // full content.
        window->Log() = log;
        window->show();
        benchmark::DoNotOptimize(window->Editor()->Editor()->document()->characterCount());
        state.PauseTiming();
        window->Log().clear();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLogbook2MB)->Unit(benchmark::kMillisecond);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
