// The context commands of the trees and the lists in the real frame on the
// large project, chosen as a right click on a node or a row leaves them: the
// target set, then the command. Questions are answered yes, dialogs accepted
// as shown.
// - the coding list of all codings of all documents, shown and painted
//   (goal 1 s);
// - all documents activated, then deactivated, the retrieval included
//   (goal 100 ms each);
// - a document with its codings and memos deleted (goal 50 ms);
// - three codes of about 1,000 codings each deleted (goal 200 ms);
// - the 10,000 codings of a code copied to another (goal 2 s);
// - the biggest code's codings copied to another code, moved back onto
//   their originals, every comment joined and cut, and that move undone
//   (goal 5 s for the move and 5 s for its undo);
// - a code and its 500 subcodes coloured (goal 200 ms);
// - 10,000 and 40,000 codings selected in the codings list and deleted from
//   its menu: the cost per row at 40,000 at most 1.5 times that at 10,000;
// - the memos of all code sets, of a code set, of a code with its subcodes,
//   of the code system and of all documents, each listed and painted, with
//   a quarter of the memos linked to codes and 40 code sets made in the
//   copy (goal 1 s each).

#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/mainapp.h"
#include "app/mainframe.h"
#include "bench/guibenchmain.h"
#include "bench/memolinks.h"
#include "bench/programstart.h"
#include "document/activation.h"
#include "document/codings.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/storeaccess.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "app/contextcommands.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

/// Says yes to every question, as a researcher who means the command does.
class YesToAll : public IMessageService {
public:
    MessageAnswer Ask(const QString&, MessageButtons buttons, MessageKind, MessageAnswer) override
    {
        return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? MessageAnswer::Yes
                                                                                           : MessageAnswer::Ok;
    }
    MessageAnswer AskQuestion(const QuestionPrompt&) override { return MessageAnswer::Yes; }
    MessageAnswer Confirm(const ConfirmPrompt&) override { return MessageAnswer::Ok; }
};

/// The program on the large project with the answering service installed.
class Program {
public:
    explicit Program(benchmark::State& state)
    {
        m_app = benchstart::StartProgramOrSkip(state, m_home);
        if (!m_app)
            return;
        m_previous = SetMessageService(&m_answers);
        // Modal dialogs (the colour picker) are accepted as they come up.
        m_acceptor.setInterval(1);
        QObject::connect(&m_acceptor, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        m_acceptor.start();
    }
    ~Program()
    {
        m_acceptor.stop();
        if (m_app)
            SetMessageService(m_previous);
        benchstart::StopProgram(std::move(m_app));
    }
    bool Running() const { return m_app != nullptr; }
    CMainFrame* Frame() const { return m_app->MainFrame(); }
    CKorDoc& Document() const { return *Frame()->Document(); }
    TopicDatabase& Db() const { return StoreAccess::Writable(Document()); }

    /// The command as chosen from the node's context menu in the pane.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender, QList<quint32> selection = {})
    {
        ContextTarget& target = Frame()->Context().Target();
        target.Reset();
        target.kind = kind;
        target.item = item;
        target.sender = sender;
        target.selection = std::move(selection);
        // The route a menu's command takes: the context commands come
        // before the controllers.
        for (ICommandTarget* next : Frame()->CommandRoute())
            if (next && next->OnCommand(command))
                break;
        QCoreApplication::processEvents();
    }
    qint32 CodingsOf(qint32 code) const { return Db().GetIntValue(ObjectKind::Codes, code, CodeField::Codes); }
    /// Codes by their number of codings, most first.
    QList<qint32> CodesByCodings() const
    {
        QList<qint32> codes;
        Db().GetAllKeys(ObjectKind::Codes, codes);
        std::sort(codes.begin(), codes.end(),
                  [this](qint32 a, qint32 b) { return CodingsOf(a) > CodingsOf(b); });
        return codes;
    }

private:
    benchstart::ProgramHome m_home;
    std::unique_ptr<CMainApp> m_app;
    YesToAll m_answers;
    IMessageService* m_previous = nullptr;
    QTimer m_acceptor;
};

void RepaintTopLevels()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            widget->repaint();
}

void BM_CodingListOfAllDocuments(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    for (auto _ : state) {
        program.Choose(ObjectKind::DocumentsRoot, 0, 20002, PaneControlId::DocumentTree);
        RepaintTopLevels();
        state.PauseTiming();
        program.Frame()->ListWindows().CloseAll();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["codings"] = program.Db().GetRowCount(ObjectKind::Codings);
}
BENCHMARK(BM_CodingListOfAllDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ActivateAndDeactivateAllDocuments(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    // One code activated, as a researcher retrieves: the retrieval runs on
    // each change of the documents.
    const qint32 code = program.CodesByCodings().value(0);
    program.Document().GetActivation().SetItemActivation(ObjectKind::Codes, code, true);
    QElapsedTimer timer;
    double on = 0;
    double off = 0;
    for (auto _ : state) {
        timer.start();
        program.Choose(ObjectKind::DocumentsRoot, 0, 20008, PaneControlId::DocumentTree);
        on = std::max(on, timer.nsecsElapsed() / 1e6);
        timer.start();
        program.Choose(ObjectKind::DocumentsRoot, 0, 20007, PaneControlId::DocumentTree);
        off = std::max(off, timer.nsecsElapsed() / 1e6);
    }
    state.counters["activate_ms_max"] = on;
    state.counters["deactivate_ms_max"] = off;
    state.counters["code_codings"] = program.CodingsOf(code);
}
BENCHMARK(BM_ActivateAndDeactivateAllDocuments)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DeleteDocument(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
    // Documents with 55 to 65 codings, as many as the runs need.
    QList<qint32> documents;
    program.Db().GetAllKeys(ObjectKind::Documents, documents);
    QList<qint32> chosen;
    qint64 codings = 0;
    qint64 memos = 0;
    for (const qint32 document : std::as_const(documents)) {
        QList<qint32> keys;
        program.Db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, keys);
        if (keys.size() >= 55 && keys.size() <= 65) {
            chosen.append(document);
            codings += keys.size();
            keys.clear();
            program.Db().FindKeysByParent(ObjectKind::Memos, ObjectKind::Documents, document, keys);
            memos += keys.size();
        }
        if (chosen.size() == 10)
            break;
    }
    int next = 0;
    for (auto _ : state) {
        if (next == chosen.size()) {
            state.SkipWithError("too few documents of about 60 codings");
            break;
        }
        program.Choose(ObjectKind::Documents, chosen.at(next++), 20025, PaneControlId::DocumentTree);
    }
    if (!chosen.isEmpty()) {
        state.counters["codings_each"] = double(codings) / chosen.size();
        state.counters["memos_each"] = double(memos) / chosen.size();
    }
}
BENCHMARK(BM_DeleteDocument)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DeleteThreeCodes(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, true);  // asked once for all three
    QList<qint32> codes;
    for (const qint32 code : program.CodesByCodings()) {
        const qint32 count = program.CodingsOf(code);
        if (count >= 900 && count <= 1200)
            codes.append(code);
    }
    int next = 0;
    qint64 deleted = 0;
    for (auto _ : state) {
        if (next + 3 > codes.size()) {
            state.SkipWithError("too few codes of about 1,000 codings");
            break;
        }
        state.PauseTiming();
        const QList<quint32> three = {quint32(codes.at(next)), quint32(codes.at(next + 1)),
                                      quint32(codes.at(next + 2))};
        const qint32 before = program.Db().GetRowCount(ObjectKind::Codings);
        state.ResumeTiming();
        program.Choose(ObjectKind::Codes, codes.at(next), 20064, PaneControlId::CodeTree, three);
        state.PauseTiming();
        deleted += before - program.Db().GetRowCount(ObjectKind::Codings);
        next += 3;
        state.ResumeTiming();
    }
    state.counters["codings_deleted_each"] = double(deleted) / std::max<qint64>(1, state.iterations());
}
BENCHMARK(BM_DeleteThreeCodes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyTenThousandCodings(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    // The codings of the biggest codes moved into one, until it has 10,000.
    const QList<qint32> codes = program.CodesByCodings();
    const qint32 source = codes.value(0);
    // A target of its own each run: a second copy into the same code would
    // find every coding there already.
    qsizetype nextTarget = codes.size() - 1;
    for (int i = 1; i < codes.size() && program.CodingsOf(source) < 10000; ++i) {
        program.Choose(ObjectKind::Codes, codes.at(i), 20082, PaneControlId::CodeTree);
        program.Choose(ObjectKind::Codes, source, 20083, PaneControlId::CodeTree);
    }
    const qint32 before = program.Db().GetRowCount(ObjectKind::Codings);
    for (auto _ : state) {
        program.Choose(ObjectKind::Codes, source, 20081, PaneControlId::CodeTree);
        program.Choose(ObjectKind::Codes, codes.value(nextTarget--), 20083, PaneControlId::CodeTree);
    }
    state.counters["source_codings"] = program.CodingsOf(source);
    state.counters["copied_each"] =
        double(program.Db().GetRowCount(ObjectKind::Codings) - before) / std::max<qint64>(1, state.iterations());
}
BENCHMARK(BM_CopyTenThousandCodings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveCodingsBackOntoTheirCopiesAndUndo(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    // The biggest code's codings copied to a new code, both with comments
    // that do not fit one together; the copies are then cut and moved back
    // onto the code, where each lands on its original: every comment is
    // joined and cut, no coding is made. Its undo gives them back.
    CKorDoc& document = program.Document();
    const qint32 source = program.CodesByCodings().value(0);
    CodeRecord record;
    record.name = QStringLiteral("Copies");
    const qint32 copies = document.NewCode(record);
    program.Choose(ObjectKind::Codes, source, ID_OBJ_WORD_CODESCOPY, PaneControlId::CodeTree);
    program.Choose(ObjectKind::Codes, copies, ID_OBJ_WORD_CODESINSERT, PaneControlId::CodeTree);
    for (const qint32 code : {source, copies}) {
        QList<qint32> codings;
        program.Db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, codings);
        for (const qint32 coding : std::as_const(codings))
            static_cast<void>(document.SetCodingComment(coding, QString(100, code == source ? u'o' : u'c')));
    }
    double moveMs = 0;
    double undoMs = 0;
    qint32 undone = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        program.Choose(ObjectKind::Codes, copies, ID_OBJ_WORD_CODESMOVE, PaneControlId::CodeTree);
        program.Choose(ObjectKind::Codes, source, ID_OBJ_WORD_CODESINSERT, PaneControlId::CodeTree);
        moveMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        undone += document.GetCodings().UndoCodingAction(0) ? 1 : 0;
        undoMs += double(timer.nsecsElapsed()) / 1e6;
    }
    const double runs = double(std::max<qint64>(1, state.iterations()));
    state.counters["codings_moved"] = program.CodingsOf(copies);
    state.counters["move_ms"] = moveMs / runs;
    state.counters["undo_ms"] = undoMs / runs;
    state.counters["undone"] = undone;
}
BENCHMARK(BM_MoveCodingsBackOntoTheirCopiesAndUndo)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ColourCodeWithFiveHundredSubcodes(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    CodeRecord record;
    record.name = QStringLiteral("Colour parent");
    const qint32 parent = program.Document().NewCode(record);
    record.parent = parent;
    for (int i = 0; i < 500; ++i) {
        record.name = QStringLiteral("Colour child %1").arg(i);
        // Set-up only: the codes the tree shows are measured.
        static_cast<void>(program.Document().NewCode(record));
    }
    for (auto _ : state)
        program.Choose(ObjectKind::Codes, parent, 20070, PaneControlId::CodeTree);
    QList<qint32> below;
    program.Document().GetQueries().CollectSubcodes(parent, below);
    state.counters["subcodes"] = below.size();
}
BENCHMARK(BM_ColourCodeWithFiveHundredSubcodes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeleteCodingsSelectedInTheList(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
    QList<qint32> codings;
    program.Db().GetAllKeys(ObjectKind::Codings, codings);
    const qsizetype wanted = state.range(0);
    if (codings.size() < wanted) {
        state.SkipWithError("too few codings");
        return;
    }
    codings.resize(wanted);
    qint64 deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ObjectListWindow* window = program.Frame()->ListWindows().ShowObjectList(
            CListWindows::Codings, ObjectKind::Codings, 0, 0, codings, QStringLiteral("Codings"));
        if (!window) {
            state.SkipWithError("no codings list");
            break;
        }
        QCoreApplication::processEvents();
        ObjectListCtrl* list = window->List1();
        list->SelectAllRows();
        const QList<quint32> selected = list->SelectedIds();
        const qint32 before = program.Db().GetRowCount(ObjectKind::Codings);
        state.ResumeTiming();
        program.Choose(ObjectKind::Codings, qint32(selected.value(0)), ID_OBJ_CODING_DELETE, 0, selected);
        state.PauseTiming();
        deleted += before - program.Db().GetRowCount(ObjectKind::Codings);
        if (list->RowCount() != 0) {
            // A run that ended in an error may not take up the timing again.
            state.SkipWithError("rows left in the list");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["deleted"] = double(deleted);
    state.counters["per_row"] =
        benchmark::Counter(double(deleted), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_DeleteCodingsSelectedInTheList)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemosOfNodes(benchmark::State& state)
{
    Program program(state);
    if (!program.Running())
        return;
    CKorDoc& document = program.Document();
    benchmemos::Made made;
    if (!benchmemos::LinkMemosAndMakeCodeSets(document, 40, made)) {
        state.SkipWithError("memo links or code sets not written");
        return;
    }
    const ProjectQueries& queries = document.GetQueries();
    // The code with the most codes below it.
    qint32 widest = 0;
    qsizetype below = -1;
    for (const qint32 code : queries.Keys(ObjectKind::Codes)) {
        QList<qint32> subcodes;
        queries.CollectSubcodes(code, subcodes);
        if (subcodes.size() > below) {
            below = subcodes.size();
            widest = code;
        }
    }
    const struct {
        const char* name;
        qint32 kind;
        qint32 item;
        int command;
        qint32 sender;
        bool subcodes;
    } commands[] = {
        {"all_code_sets", ObjectKind::CodeSetsRoot, 0, ID_OBJ_SETS_MEMOS, PaneControlId::CodeTree, false},
        {"code_set", ObjectKind::CodeSets, queries.Keys(ObjectKind::CodeSets).value(0), ID_OBJ_SET_MEMOS,
         PaneControlId::CodeTree, false},
        {"code_with_subcodes", ObjectKind::Codes, widest, ID_OBJ_WORD_MEMOS, PaneControlId::CodeTree, true},
        {"code_system", ObjectKind::CodeSystemRoot, 0, ID_OBJ_CODESYS_MEMOS, PaneControlId::CodeTree, false},
        {"all_documents", ObjectKind::DocumentsRoot, 0, ID_OBJ_TEXTGROUPS_MEMOS, PaneControlId::DocumentTree, false},
    };
    QElapsedTimer timer;
    for (auto _ : state) {
        for (const auto& c : commands) {
            state.PauseTiming();
            program.Frame()->ListWindows().CloseAll();
            QCoreApplication::processEvents();
            document.GetRetrievalSettings().l4 = c.subcodes;
            state.ResumeTiming();
            timer.start();
            program.Choose(c.kind, c.item, c.command, c.sender);
            RepaintTopLevels();
            const double ms = timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
            const ObjectListWindow* list = program.Frame()->ListWindows().Window(CListWindows::Memos);
            state.counters[std::string(c.name) + "_ms"] = ms;
            state.counters[std::string(c.name) + "_memos"] = list ? list->List1()->RowCount() : -1;
            state.ResumeTiming();
        }
    }
    state.counters["memos"] = queries.RowCount(ObjectKind::Memos);
    state.counters["linked_memos"] = made.linkedMemos;
    state.counters["code_set_members"] = made.members;
    state.counters["subcodes"] = double(below);
}
BENCHMARK(BM_MemosOfNodes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
