// The frame's activation, coding-action and list commands on the large
// project, each through the frame's command route as a menu click runs it:
// - undoing an action of 10,000 codings (goal 1 s);
// - deactivating every document and code (goal 100 ms);
// - the co-occurring codes popup of a code, counted and shown (goal 100 ms);
// - the memo list of the author of the most memos (goal 300 ms; memos is
//   the number listed).

#include "app/mainapp.h"
#include "app/mainframe.h"
#include "app/toolcommands.h"
#include "bench/guibenchmain.h"
#include "bench/programstart.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "app/toolcontroller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QMenu>

namespace {

constexpr int kActionCodings = 10000;

/// An action of `count` codings of one code, newer than every other.
bool AddCodingAction(CKorDoc& doc, qint32 code, int count)
{
    TopicDatabase& db = StoreAccess::Writable(doc);
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    // The document count is the divisor below, so an empty project has to stop here.
    if (documents.isEmpty())
        return false;
    // All rows go into one transaction, which is committed only after the last of them; a failing
    // row returns before that point.
    StoreTransaction transaction(&db);
    qint32 action = 0;
    for (int i = 0; i < count; ++i) {
        RowBuffer row;
        if (!db.AddRow(ObjectKind::Codings, row, -1))
            return false;
        const qint32 key = row.GetKey();
        // The key of the first row serves as the number of the action, and every later row carries
        // the same number in field 1, which makes them one action.
        if (action == 0)
            action = key;
        // Documents are filled in rounds, each round three characters further on, so no two of the
        // new codings in a document overlap. With 4,000 documents, coding 9,000 is in round 2:
        // document index 1,000, characters 6 to 8.
        const qint32 start = (i / qint32(documents.size())) * 3;
        if (!rowfields::SetInt(row, 1, action) || !rowfields::SetInt(row, CodingField::Document, documents.at(i % documents.size()))
            || !rowfields::SetInt(row, CodingField::Code, code) || !rowfields::SetInt(row, CodingField::StartChar, start)
            || !rowfields::SetInt(row, CodingField::FinishChar, start + 2) || !rowfields::SetInt(row, CodingField::Page, 1)
            || !row.Commit(RowBuffer::WithUserVariables))
            return false;
    }
    return transaction.Commit();
}

/// The code with the most codings.
qint32 BusiestCode(const TopicDatabase& db)
{
    const TopicTable* codings = db.GetTable(ObjectKind::Codings);
    const FieldDescriptor* code = codings ? codings->Fields().GetById(CodingField::Code) : nullptr;
    if (!code)
        return 0;
    QHash<qint32, int> counts;
    // The field's offset was looked up once above, so each row costs one read of an integer; a
    // code not yet in the hash starts from 0.
    codings->ForEachRow([&](qint32, const char* row) { ++counts[rowfields::IntAt(row, code->Offset)]; });
    // Key 0 is passed over, and 0 is returned when nothing else was counted. With 50 codings for
    // key 0, 30 for code 12 and 40 for code 15 the answer is 15. A tie goes to the code the hash
    // yields first, which is no fixed order.
    qint32 best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != 0 && (best == 0 || it.value() > counts.value(best)))
            best = it.key();
    return best;
}

void BM_UndoAnActionOf10000Codings(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    CKorDoc* doc = frame->Document();
    const qint32 code = BusiestCode(doc->GetDatabase());
    // Taken before any coding is added: when each undo removes its whole action, codings_left
    // comes out equal to it.
    const qint32 before = doc->GetDatabase().GetTable(ObjectKind::Codings)->GetRowCount();
    for (auto _ : state) {
        state.PauseTiming();
        if (!AddCodingAction(*doc, code, kActionCodings)) {
            state.SkipWithError("the coding action could not be written");
            // Leaves the loop but not the function, because the program still has to be stopped
            // below.
            break;
        }
        // Events left over from adding the rows are dealt with now, so that they don't fall into
        // the measured time.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        frame->Commands().Execute(ToolCommand::Uncode[0]);
    }
    state.counters["codings_left"] = doc->GetDatabase().GetTable(ObjectKind::Codings)->GetRowCount();
    state.counters["codings_before"] = before;
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_UndoAnActionOf10000Codings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeactivateAllDocumentsAndCodes(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    CKorDoc* doc = frame->Document();
    for (auto _ : state) {
        state.PauseTiming();
        // A pass is meant to leave nothing active, so both trees are activated again from their
        // roots before the next; otherwise only the first pass would have work to do.
        doc->GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
        doc->GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        frame->Commands().Execute(ToolCommand::DeactivateAll);
    }
    state.counters["documents_left"] = doc->GetActivation().Count(ObjectKind::Documents);
    state.counters["codes_left"] = doc->GetActivation().Count(ObjectKind::Codes);
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_DeactivateAllDocumentsAndCodes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenTheCooccurringCodesPopup(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    const qint32 code = BusiestCode(frame->Document()->GetDatabase());
    int entries = 0;
    for (auto _ : state) {
        frame->Tools().ShowCooccurrencePopup(code, frame->mapToGlobal(QPoint(100, 100)));
        // Handled within the measured time, so that showing the popup counts and not just building
        // it.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The popup may be missing, in which case entries keeps its last value. Counting and
        // closing are not timed, and the events that follow the close are run before the timer
        // starts again.
        if (QMenu* popup = frame->Tools().ShownToolPopup()) {
            entries = int(popup->actions().size());
            popup->close();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_OpenTheCooccurringCodesPopup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MemoListOfAUser(benchmark::State& state)
{
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    TopicDatabase& db = StoreAccess::Writable(*frame->Document());
    // The user is the author of the most memos.
    QHash<QString, int> authors;
    QList<qint32> memos;
    db.GetAllKeys(ObjectKind::Memos, memos);
    for (const qint32 memo : std::as_const(memos))
        ++authors[rowfields::TextOfKey(db, ObjectKind::Memos, memo, MemoField::Author)];
    QString user;
    for (auto it = authors.cbegin(); it != authors.cend(); ++it)
        if (user.isEmpty() || it.value() > authors.value(user))
            user = it.key();
    // MemosOfUser is given no name, so the user set here decides whose memos are listed. It has to
    // be set before the first command runs.
    db.SetUserName(user);
    for (auto _ : state) {
        frame->Commands().Execute(ToolCommand::MemosOfUser);
        QCoreApplication::processEvents();
    }
    state.counters["memos"] = ProjectQueries(db).MemosOfUser(MemoScope::All).size();
    state.counters["all_memos"] = memos.size();
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_MemoListOfAUser)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
