// The two trees on the large project (the synthetic corpus at scale 1, or
// $KORVAN_BENCH_SCALE: 5,000 documents, 3,552 codes): both filled from the
// broadcasts of opening, answered by the project document, and laid out and
// painted once (goal: at most 200 ms); the whole code tree expanded and
// collapsed at once, told to the project in one go (goal: at most 100 ms),
// beside every code expanded one by one as the registry asks, each told to
// the project. The whole open with the trees is measured beside them.
// Keys typed into either tree at 1,000, 300,000 and 1,200,000 nodes: a key
// walks the shown nodes, so its cost grows with them (goal: every key within
// 50 ms at 300,000 nodes; at 1,200,000 the cost is reported).
// A code dropped onto another in the real frame: the last code of the code
// tree onto the first top-level code, with the document comparison chart
// open beside it or not, and in a deep tree (chains of codes 140 levels
// deep, collapsed, with codings, added to the project). Goal: 100 ms on a
// quiet machine, and no more for a deeper tree or more open windows.

#include "app/chartcommands.h"
#include "app/treerequestforwarder.h"
#include "bench/programstart.h"
#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/projectgenerator.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "document/objectlistregistry.h"
#include "document/requestowner.h"
#include "document/storeaccess.h"
#include "document/upgradesteps.h"
#include "foundation/stringstore.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"
#include "visual/chartbrowserdlg.h"
#include "store/storeids.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace {

/// A copy of the generated project with the one-time repairs marked done.
class ProjectCopy {
public:
    bool Make(QString* error)
    {
        const QByteArray scale = qgetenv("KORVAN_BENCH_SCALE");
        const QString generated = BenchProject(scale.isEmpty() ? 1.0 : scale.toDouble(), error);
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("copy.kv4"));
        if (generated.isEmpty() || !QFile::copy(generated, m_path))
            return false;
        ProjectDataEngine engine;
        return engine.Open(m_path) && UpgradeSteps::MarkAllDone(engine);
    }
    const QString& Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

/// The document with both trees registered as the frame registers them.
struct Trees {
    Trees() : forwarder(&doc)
    {
        for (CTreePaneBase* pane : {static_cast<CTreePaneBase*>(&docTree), static_cast<CTreePaneBase*>(&codeTree)}) {
            pane->SetOwner(&forwarder);
            pane->resize(320, 700);
            pane->show();
            doc.GetRegistry().Register(pane);
        }
    }
    ~Trees()
    {
        doc.ResetCaches();
        doc.CloseDatabase();
    }
    bool Open(const QString& path)
    {
        auto engine = doc.OpenProjectFile(path, QStringLiteral("MAIN"));
        return engine && doc.OpenProject(std::move(engine), false);
    }
    /// Lays the trees out and paints what shows, as the first screen does.
    void Paint()
    {
        docTree.grab();
        codeTree.grab();
    }

    CKorDoc doc;
    CTreeRequestForwarder forwarder;
    TreePaneWindow docTree;
    CObjTreeCtrl codeTree;
};

bool Prepare(benchmark::State& state, ProjectCopy& copy)
{
    g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
    QString error;
    if (!copy.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return false;
    }
    return true;
}

/// The copy made and opened with both trees; false (the benchmark skipped)
/// when that failed.
bool PrepareTrees(benchmark::State& state, ProjectCopy& copy, Trees& trees)
{
    if (!Prepare(state, copy))
        return false;
    if (!trees.Open(copy.Path())) {
        state.SkipWithError("the project did not open");
        return false;
    }
    return true;
}

/// Both trees emptied and filled again from the document's broadcasts of
/// opening (the rebuild the open runs last), then painted.
void BM_FillBothTreesAtOpen(benchmark::State& state)
{
    ProjectCopy copy;
    Trees trees;
    if (!PrepareTrees(state, copy, trees))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        trees.doc.GetRegistry().ResetAll();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        trees.doc.RebuildTree(false);
        trees.Paint();
    }
    state.counters["documents"] = double(trees.docTree.GetDocumentsInTreeOrder().size());
    state.counters["codes"] = double(trees.codeTree.GetAllCodeIds().size());
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_FillBothTreesAtOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The whole open with both trees: file, topics, settings, trees, paint.
void BM_OpenWithBothTrees(benchmark::State& state)
{
    ProjectCopy copy;
    if (!Prepare(state, copy))
        return;
    for (auto _ : state) {
        Trees trees;
        if (!trees.Open(copy.Path())) {
            state.SkipWithError("the project did not open");
            return;
        }
        trees.Paint();
        state.PauseTiming();
        trees.doc.ResetCaches();
        trees.doc.CloseDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWithBothTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Every code expanded through the registry's expand operation, each told to
/// the project, then the tree painted. With `stored` the codes were
/// collapsed as a user collapses them, so each expansion is a change the
/// project writes; without, only the view had them collapsed and the project
/// already holds them expanded.
void ExpandAllCodes(benchmark::State& state, bool stored)
{
    ProjectCopy copy;
    Trees trees;
    if (!PrepareTrees(state, copy, trees))
        return;
    const QList<qint32> codes = trees.codeTree.GetAllCodeIds();
    qint64 parents = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (stored) {
            // Collapsed as a user collapses: each collapse is stored.
            for (const qint32 code : codes)
                trees.codeTree.TreeView()->collapse(
                    trees.codeTree.Model().IndexOf(trees.codeTree.FindNode(ObjectKind::Codes, code)));
        } else {
            const QSignalBlocker viewOnly(trees.codeTree.TreeView());
            trees.codeTree.TreeView()->collapseAll();
        }
        trees.Paint();
        state.ResumeTiming();
        for (const qint32 code : codes)
            trees.codeTree.ExpandObject(ObjectKind::Codes, code);
        trees.Paint();
        state.PauseTiming();
        parents = 0;
        for (const qint32 code : codes)
            parents += trees.codeTree.FindNode(ObjectKind::Codes, code)->children.empty() ? 0 : 1;
        state.ResumeTiming();
    }
    state.counters["codes"] = double(codes.size());
    state.counters["parents"] = double(parents);
}
void BM_ExpandAllCodes(benchmark::State& state)
{
    ExpandAllCodes(state, false);
}
BENCHMARK(BM_ExpandAllCodes)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ExpandAllCodesEachStored(benchmark::State& state)
{
    ExpandAllCodes(state, true);
}
BENCHMARK(BM_ExpandAllCodesEachStored)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The whole code tree expanded (or collapsed) at once, as the '*' key does
/// on the root: every node's state told to the project in one request and
/// written in one transaction. The tree starts the other way, stored so.
void ExpandWholeTree(benchmark::State& state, bool expand)
{
    ProjectCopy copy;
    Trees trees;
    if (!PrepareTrees(state, copy, trees))
        return;
    const QList<qint32> codes = trees.codeTree.GetAllCodeIds();
    qint64 changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (expand)
            trees.codeTree.CollapseAll();
        else
            trees.codeTree.ExpandAll();
        trees.Paint();
        state.ResumeTiming();
        if (expand)
            trees.codeTree.ExpandAll();
        else
            trees.codeTree.CollapseAll();
        trees.Paint();
        state.PauseTiming();
        changed = 0;
        for (const qint32 code : codes) {
            const TreeNode* node = trees.codeTree.FindNode(ObjectKind::Codes, code);
            changed += !node->children.empty() && node->expanded == expand ? 1 : 0;
        }
        state.ResumeTiming();
    }
    state.counters["codes"] = double(codes.size());
    state.counters["parents"] = double(changed);
}
void BM_ExpandWholeCodeTree(benchmark::State& state)
{
    ExpandWholeTree(state, true);
}
BENCHMARK(BM_ExpandWholeCodeTree)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CollapseWholeCodeTree(benchmark::State& state)
{
    ExpandWholeTree(state, false);
}
BENCHMARK(BM_CollapseWholeCodeTree)->Unit(benchmark::kMillisecond)->Iterations(10);

/// Chains of `depth` codes, each the only subcode of the one before,
/// collapsed and holding codings, added to the project under new top-level
/// codes; false when the project refused them.
bool AddDeepChains(CKorDoc& doc, int chains, int depth)
{
    TopicDatabase& db = StoreAccess::Writable(doc);
    const auto set = [](RowBuffer& row, qint32 field, qint32 value) {
        FieldValue v;
        if (row.GetFieldValue(field, v))
            v.SetInt(value);
    };
    for (int chain = 0; chain < chains; ++chain) {
        qint32 parent = 0;
        for (int level = 0; level < depth; ++level) {
            RowBuffer row;
            if (!db.AddRow(ObjectKind::Codes, row, -1))
                return false;
            FieldValue name;
            if (row.GetFieldValue(CodeField::Name, name))
                name.SetText(QStringLiteral("Chain %1 level %2").arg(chain).arg(level));
            set(row, CodeField::Parent, parent);
            set(row, CodeField::Codes, 1 + level % 3);
            set(row, CodeField::State, 0);
            if (!row.Commit(RowBuffer::FieldsOnly))
                return false;
            parent = row.GetKey();
        }
    }
    doc.RebuildTree(false);
    return true;
}

/// The last code of the code tree dropped onto the first top-level code, as
/// the real frame takes the drop; /1 with the document comparison chart
/// open; /2 in a deep tree (30 chains of 140 collapsed codes added).
void BM_DropLastCodeOnTheFirstInTheFrame(benchmark::State& state)
{
    const bool chart = state.range(0) == 1;
    const bool deep = state.range(0) == 2;
    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app = benchstart::StartProgramOrSkip(state, home);
    if (!app)
        return;
    CMainFrame* frame = app->MainFrame();
    CObjTreeCtrl* tree = frame->CodeTree();
    if (deep && !AddDeepChains(*frame->Document(), 30, 140)) {
        state.SkipWithError("the chains were refused");
        return;
    }
    if (chart)
        frame->OnCommand(ChartFrameCommand::Comparison);
    QCoreApplication::processEvents();
    qint64 depth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TreeNode* last = tree->FirstRoot();
        while (!last->children.empty())
            last = last->children.back().get();
        TreeNode* first = tree->FirstRoot()->children.front().get();
        depth = last->Depth();
        tree->TreeView()->scrollTo(tree->Model().IndexOf(first));
        QCoreApplication::processEvents();
        const QPoint at = tree->TreeView()->viewport()->mapToGlobal(tree->NodeRect(first).center());
        state.ResumeTiming();
        if (!tree->OnDrop(ObjectKind::Codes, last->Id(), at)) {
            state.SkipWithError("the drop was not taken");
            break;
        }
        QCoreApplication::processEvents();
    }
    state.counters["codes"] = double(tree->GetAllCodeIds().size());
    state.counters["dragged_depth"] = double(depth);
    state.counters["chart_open"] = frame->ChartCommands().Window(int(ChartVariant::Comparison)) ? 1 : 0;
    frame->ChartCommands().CloseWindows();
    benchstart::StopProgram(std::move(app));
}
BENCHMARK(BM_DropLastCodeOnTheFirstInTheFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

/// Answers a tree's questions without a project: every node is named from
/// its id (words in no order, so that sorting them is real work) and
/// expanded.
class NamesOwner : public RequestOwner {
public:
    void Request(NotifyHead& record) override
    {
        if (record.code != RequestCode::ItemInfo)
            return;
        auto& info = static_cast<ListNotifyInfo&>(record);
        info.handled = true;
        if (!info.query)
            return;
        info.name = NameOf(quint32(info.itemId));
        info.state = ObjectState::Expanded;
        info.count = 0;
    }
    static QString NameOf(quint32 id)
    {
        static const char* const kWords[] = {"anger", "bread", "cloud", "doubt", "elder", "flame", "grief",
                                             "house", "irony", "judge", "knife", "light", "money", "night",
                                             "ocean", "peace", "river", "stone", "trust", "union", "voice",
                                             "water", "youth"};
        const quint32 mixed = id * 2654435761u;
        return QStringLiteral("%1 %2 %3")
            .arg(QLatin1String(kWords[mixed % std::size(kWords)]), QLatin1String(kWords[(mixed >> 8) % std::size(kWords)]))
            .arg(id);
    }
};

/// A tree of `nodes` objects below its first root: parents of 99 children
/// each, all expanded.
template <typename Pane>
std::unique_ptr<Pane> SyntheticTree(NamesOwner& owner, int nodes, qint32 parentKind, qint32 childKind,
                                    qint32 parentOfParents, qint32 parentOfChildren)
{
    auto pane = std::make_unique<Pane>();
    pane->SetOwner(&owner);
    pane->resize(320, 700);
    pane->ResetContent();
    constexpr int kChildren = 99;
    const int parents = std::max(1, nodes / (kChildren + 1));
    QList<quint32> parentIds;
    for (int p = 0; p < parents; ++p)
        parentIds.append(quint32(1 + p));
    pane->OnObjectsAdded(parentKind, parentIds, parentOfParents, 0);
    quint32 next = quint32(parents + 1);
    for (const quint32 parent : parentIds) {
        QList<quint32> children;
        for (int c = 0; c < kChildren; ++c)
            children.append(next++);
        pane->OnObjectsAdded(childKind, children, parentOfChildren, qint32(parent));
    }
    pane->show();
    return pane;
}

/// One key typed into each of the two trees, a node selected, the typed
/// text matching no node (70 keys in a row, as a fast typist sends them):
/// the code tree and the document tree with the nodes of the second
/// argument (300,000 or 1,200,000) against the same trees with 1,000, typed
/// into in the same passes. A key that matches no node walks every shown
/// node, so a key costs in step with the nodes shown: x_floor tells how
/// many times a key at 1,000 nodes, and sets no goal. /1 types as the trees
/// do; /0 hands each key to the tree view's own search, which asks the
/// model for every shown row's text (the trees before they kept their
/// names). The events wait before each key, as between a user's keys.
/// Goal at 300,000 nodes: every key within 50 ms, the first after the fill
/// included (max_key_ms, the slowest of all); the names the keys look for
/// are read after the fill (a key reads those still unread for 15 ms at
/// most, the rest are read in slices while idle), so that the fill grows by
/// a tenth at most (fill_ms, the large tree's nodes placed);
/// BM_AnswerToAKeyRightAfterTheFill says when such a key is answered. At
/// 1,200,000 nodes what a key costs is reported, with no goal. key_ms is
/// the mean of the keys after the first. /2 types as /1, each key after a
/// change to the tree: a node's count told again, a branch collapsed and
/// expanded, and at every fifth key a new node.
void BM_TypeIntoTrees(benchmark::State& state)
{
    const bool own = state.range(0) != 0;
    const bool changing = state.range(0) == 2;
    const int largeNodes = int(state.range(1));
    NamesOwner owner;
    std::vector<std::unique_ptr<CTreePaneBase>> panes;
    struct Kinds {
        qint32 child;
        qint32 parent;
    };
    std::vector<Kinds> kinds;
    double fillMs[2] = {0, 0};   // code tree, document tree with the large count of nodes
    for (const int nodes : {largeNodes, 1000}) {
        QElapsedTimer fill;
        fill.start();
        panes.push_back(SyntheticTree<CObjTreeCtrl>(owner, nodes, ObjectKind::Codes, ObjectKind::Codes,
                                                    ObjectKind::Codes, ObjectKind::Codes));
        if (nodes == largeNodes)
            fillMs[0] = double(fill.nsecsElapsed()) / 1e6;
        kinds.push_back({ObjectKind::Codes, ObjectKind::Codes});
        fill.start();
        panes.push_back(SyntheticTree<TreePaneWindow>(owner, nodes, ObjectKind::DocumentGroups,
                                                      ObjectKind::Documents, ObjectKind::DocumentsRoot,
                                                      ObjectKind::DocumentGroups));
        if (nodes == largeNodes)
            fillMs[1] = double(fill.nsecsElapsed()) / 1e6;
        kinds.push_back({ObjectKind::Documents, ObjectKind::DocumentGroups});
    }
    quint32 nextId = 1000000;
    for (const auto& pane : panes) {
        QTreeView* tree = pane->TreeView();
        tree->setCurrentIndex(pane->Model().IndexOf(pane->FirstRoot()->children.front().get()));
        tree->setFocus();
    }
    QCoreApplication::processEvents();
    // The keys make one text however long the changes between them take.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    const QString typed = QStringLiteral("zqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkwzqxjvkw");
    // Code tree large, document tree large, code tree small, document tree small.
    std::vector<double> keys[4];
    int at = 0;
    for (auto _ : state) {
        const QString key = typed.mid(at++ % typed.size(), 1);
        for (size_t i = 0; i < panes.size(); ++i) {
            QTreeView* tree = panes[i]->TreeView();
            if (changing && at > 1) {
                TreeNode* parent = panes[i]->FirstRoot()->children.back().get();
                panes[i]->Model().NodeChanged(parent->children.front().get());
                const QModelIndex branch = panes[i]->Model().IndexOf(parent);
                tree->collapse(branch);
                tree->expand(branch);
                if (at % 5 == 0)
                    panes[i]->OnObjectsAdded(kinds[i].child, {nextId++}, kinds[i].parent, qint32(parent->Id()));
            }
            // The tree lays itself out again and the timers run before the
            // key, as between a user's keys.
            QCoreApplication::processEvents();
            const QModelIndex before = tree->currentIndex();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (key.at(0).unicode() - 'a'), Qt::NoModifier, key);
            QElapsedTimer clock;
            clock.start();
            if (own)
                QCoreApplication::sendEvent(tree, &press);
            else
                tree->QTreeView::keyboardSearch(key);
            keys[i].push_back(double(clock.nsecsElapsed()) / 1e6);
            if (tree->currentIndex() != before)
                state.SkipWithError("a key that matches no node moved the selection");
        }
    }
    QApplication::setKeyboardInputInterval(interval);
    // The first key, the one after the fill, is told apart from the keys
    // after it as well as counted among them in the slowest.
    const auto mean = [](const std::vector<double>& times) {
        double sum = 0;
        for (size_t i = 1; i < times.size(); ++i)
            sum += times[i];
        return times.size() < 2 ? 0.0 : sum / double(times.size() - 1);
    };
    // The middle key after the first: one key a busy machine held up does
    // not stand for the rest.
    const auto median = [](const std::vector<double>& times) {
        if (times.size() < 2)
            return 0.0;
        std::vector<double> after(times.begin() + 1, times.end());
        std::nth_element(after.begin(), after.begin() + std::ptrdiff_t(after.size() / 2), after.end());
        return after[after.size() / 2];
    };
    const auto nodes = [](CTreePaneBase& pane) {
        int count = 0;
        CIdTreeModel::Walk(pane.FirstRoot(), [&count](TreeNode*) { ++count; });
        return double(count);
    };
    const char* const names[2] = {"code", "doc"};
    for (size_t tree = 0; tree < 2; ++tree) {
        const std::string name = names[tree];
        const std::vector<double>& large = keys[tree];
        const std::vector<double>& small = keys[tree + 2];
        state.counters[name + "_first_key_ms"] = large.empty() ? 0.0 : large.front();
        state.counters[name + "_floor_first_key_ms"] = small.empty() ? 0.0 : small.front();
        state.counters[name + "_key_ms"] = mean(large);
        state.counters[name + "_floor_key_ms"] = mean(small);
        state.counters[name + "_max_key_ms"] = large.empty() ? 0.0 : *std::max_element(large.begin(), large.end());
        state.counters[name + "_floor_max_key_ms"] =
            small.empty() ? 0.0 : *std::max_element(small.begin(), small.end());
        state.counters[name + "_fill_ms"] = fillMs[tree];
        state.counters[name + "_x_floor"] = mean(small) > 0 ? mean(large) / mean(small) : 0.0;
        state.counters[name + "_median_key_ms"] = median(large);
        state.counters[name + "_floor_median_key_ms"] = median(small);
        state.counters[name + "_x_floor_median"] = median(small) > 0 ? median(large) / median(small) : 0.0;
        state.counters[name + "_rows"] = nodes(*panes[tree]);
        state.counters[name + "_floor_rows"] = nodes(*panes[tree + 2]);
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
/// A name typed into each tree at once after it was filled with 300,000
/// nodes, the name of the last node: the names not yet read are read first,
/// so the answer comes when they are. answer_ms: from the key to that node
/// selected, the events running as they do between a user's keys, the mean
/// and the slowest (max_answer_ms); fill_ms: the nodes placed.
void BM_AnswerToAKeyRightAfterTheFill(benchmark::State& state)
{
    NamesOwner owner;
    double fillMs[2] = {0, 0};
    double answerMs[2] = {0, 0};
    double slowestMs[2] = {0, 0};
    for (auto _ : state) {
        for (int tree = 0; tree < 2; ++tree) {
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<CTreePaneBase> pane;
            if (tree == 0)
                pane = SyntheticTree<CObjTreeCtrl>(owner, 300000, ObjectKind::Codes, ObjectKind::Codes,
                                                   ObjectKind::Codes, ObjectKind::Codes);
            else
                pane = SyntheticTree<TreePaneWindow>(owner, 300000, ObjectKind::DocumentGroups, ObjectKind::Documents,
                                                     ObjectKind::DocumentsRoot, ObjectKind::DocumentGroups);
            fillMs[tree] += double(clock.nsecsElapsed()) / 1e6;
            QTreeView* view = pane->TreeView();
            const TreeNode* last = pane->FirstRoot()->children.back()->children.back().get();
            view->setCurrentIndex(pane->Model().IndexOf(pane->FirstRoot()->children.front().get()));
            view->setFocus();
            clock.start();
            view->keyboardSearch({});
            view->keyboardSearch(NamesOwner::NameOf(quint32(last->Id())));
            while (pane->Model().NodeOf(view->currentIndex()) != last && clock.elapsed() < 60000)
                QCoreApplication::processEvents();
            const double answer = double(clock.nsecsElapsed()) / 1e6;
            answerMs[tree] += answer;
            slowestMs[tree] = std::max(slowestMs[tree], answer);
            if (pane->Model().NodeOf(view->currentIndex()) != last)
                state.SkipWithError("the key never found the last node");
        }
    }
    const double runs = double(std::max<qint64>(1, state.iterations()));
    state.counters["code_answer_ms"] = answerMs[0] / runs;
    state.counters["doc_answer_ms"] = answerMs[1] / runs;
    state.counters["code_max_answer_ms"] = slowestMs[0];
    state.counters["doc_max_answer_ms"] = slowestMs[1];
    state.counters["code_fill_ms"] = fillMs[0] / runs;
    state.counters["doc_fill_ms"] = fillMs[1] / runs;
}
BENCHMARK(BM_AnswerToAKeyRightAfterTheFill)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_TypeIntoTrees)->Args({0, 300000})->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TypeIntoTrees)->Args({1, 300000})->Unit(benchmark::kMillisecond)->Iterations(70);
BENCHMARK(BM_TypeIntoTrees)->Args({2, 300000})->Unit(benchmark::kMillisecond)->Iterations(70);
BENCHMARK(BM_TypeIntoTrees)->Args({1, 1200000})->Unit(benchmark::kMillisecond)->Iterations(70);
BENCHMARK(BM_TypeIntoTrees)->Args({2, 1200000})->Unit(benchmark::kMillisecond)->Iterations(70);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
