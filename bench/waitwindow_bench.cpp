// The wait window during the long operations a user starts in the real
// frame on the large project. For each: how long it took (wall ms), the
// longest time the shown wait window went without a repaint (gap_ms_max,
// goal 100 ms), the longest stretch of the operation with no wait window
// shown at all (bare_ms_max), the longest time it showed no new line
// (line_gap_ms_max, goal 1,000 ms) and the number of repaints.
// - open: the project opened again through the frame;
// - matrix_excel: the code matrix of every document by every code written
//   as ".xlsx" from its toolbar;
// - workbook: the whole project as one workbook;
// - codings_sort: the list of all codings sorted by their comment, then by
//   their document;
// - codings_move_back, codings_move_undo: the biggest code's codings copied
//   to a new code, both with comments too long to join, the copies moved
//   back onto their originals from the code tree's menu, and that move
//   undone from the Codes menu; also when the window first showed
//   (first_shown_ms, goal 1,000 ms) and the count its last line reached;
// - coded_print: the coded text of the longest text document printed to a
//   PDF file;
// - long_coded_print: the coded text of a 5 MB text printed to a PDF file;
// - code_matrix: the code matrix of every document by every code, from its
//   command to the painted window;
// - pdf_print: 3 pages of a PDF document printed to a PDF file at printer
//   resolution;
// - segment_report_print, segment_report_print_memos: on the project with
//   memos as researchers write them (researchmemos.h), every document and
//   every code activated, the retrieved segments printed from the File
//   menu without and with their memos: the report built under its wait
//   window up to the print dialog (report_ms, goal: with memos within twice
//   without; the dialog is cancelled, so no page is printed), when the
//   window first showed (first_shown_ms, goal 1,000 ms) and the count its
//   last line reached;
// - segment_report_rtf: the report with memos exported as an RTF file;
// - segment_report_cancel: the print with memos cancelled in its window
//   after 10 s: how long it took to stop (stop_ms), whether the print
//   dialog came, and the resident memory before, at the cancel and after.
// The code matrix and the prints run with (arg 1) and without (arg 0) the
// frame's wait window, in the same run: with it within 1.1 times without.
// The imports, each into a new project under a main window of its own:
// - structured_import: a structured text of 400 documents (8 MB), each with
//   20 codes;
// - xml_import: an exported project of 400 RTF sources with 20,000 coded
//   quotations;
// - nvp_import: a foreign project of 400 sources, 1,000 nodes and 20,000
//   references, read through the SQLite ODBC driver.

#include "app/appids.h"
#include "app/chartcommands.h"
#include "app/contextcommands.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/mainapp.h"
#include "app/mainframe.h"
#include "app/toolcommands.h"
#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/importsources.h"
#include "bench/longcodedtext.h"
#include "bench/nvpsources.h"
#include "bench/pdfsample.h"
#include "bench/programstart.h"
#include "bench/researchmemos.h"
#include "browser/pdfviewerwnd.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "document/openmode.h"
#include "document/storeaccess.h"
#include "exchange/importtexts.h"
#include "exchange/sqlprojectimport.h"
#include "exchange/structuredtextimport.h"
#include "exchange/xmlprojectimport.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/codedtextprintengine.h"
#include "ui/printengine.h"
#include "ui/waitwnd.h"
#include "visual/chartbrowserdlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

/// Answers every file prompt with the path given last and every question
/// with its default.
class Answers : public IMessageService {
public:
    Answers() : m_previous(SetMessageService(this)) {}
    ~Answers() override { SetMessageService(m_previous); }
    MessageAnswer Ask(const QString& text, MessageButtons buttons, MessageKind, MessageAnswer defaultAnswer) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        if (buttons == MessageButtons::YesNo && yes)
            return MessageAnswer::Yes;
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : defaultAnswer;
    }
    QStringList PromptFiles(const FilePrompt&) override { return {file}; }
    /// Questions of yes and no answered yes rather than by their default.
    bool yes = false;
    MessageAnswer AskQuestion(const QuestionPrompt&) override { return MessageAnswer::Yes; }
    MessageAnswer Confirm(const ConfirmPrompt&) override { return MessageAnswer::Ok; }

    QString file;

private:
    IMessageService* m_previous;
};

/// Watches the wait window's repaints while an operation runs.
class RepaintWatch : public QObject {
public:
    struct Result {
        double ms = 0;
        double gapMax = 0;   ///< longest time a shown window went unpainted
        double bareMax = 0;  ///< longest time with no window shown
        double firstShown = -1;  ///< when a window first showed; -1: never
        int paints = 0;
        double lineGapMax = 0;   ///< longest time a shown window painted no new line
        QStringList texts;   ///< the lines painted, each once
        QString gapFrom;     ///< the line painted before the longest gap
        QString gapTo;       ///< and the one after it
    };

    Result Run(const std::function<void()>& operation)
    {
        m_result = {};
        m_shown = false;
        m_clock.start();
        m_last = 0;
        m_lastLine = 0;
        m_lastText.clear();
        qApp->installEventFilter(this);
        operation();
        const double end = Now();
        qApp->removeEventFilter(this);
        if (m_shown) {
            m_result.gapMax = std::max(m_result.gapMax, end - m_last);
            m_result.lineGapMax = std::max(m_result.lineGapMax, end - m_lastLine);
        }
        else
            m_result.bareMax = std::max(m_result.bareMax, end - m_last);
        m_result.ms = end;
        return m_result;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<CWaitWnd*>(watched);
        // A window being destroyed is a plain widget by the time it hides:
        // unseen, that hiding left its time on the window's last repaint.
        const bool destroyed = !window && watched == m_window && event->type() == QEvent::Hide;
        if (!window && !destroyed)
            return false;
        if (window)
            m_window = window;
        const double now = Now();
        switch (event->type()) {
        case QEvent::Show:
            if (m_result.firstShown < 0)
                m_result.firstShown = now;
            if (!m_shown)
                m_result.bareMax = std::max(m_result.bareMax, now - m_last);
            m_shown = true;
            m_last = now;
            m_lastLine = now;
            break;
        case QEvent::Paint:
            if (m_shown && now - m_last > m_result.gapMax) {
                m_result.gapMax = now - m_last;
                m_result.gapFrom = m_lastText;
                m_result.gapTo = window->Text();
            }
            if (window->Text() != m_lastText) {
                m_result.lineGapMax = std::max(m_result.lineGapMax, now - m_lastLine);
                m_lastLine = now;
            }
            m_lastText = window->Text();
            m_shown = true;
            m_last = now;
            ++m_result.paints;
            if (const QString text = window->Text();
                !text.isEmpty() && (m_result.texts.isEmpty() || m_result.texts.last() != text))
                m_result.texts.append(text);
            break;
        case QEvent::Hide:
            if (m_shown && now - m_last > m_result.gapMax) {
                m_result.gapMax = now - m_last;
                m_result.gapFrom = m_lastText;
                m_result.gapTo = QStringLiteral("(closed)");
            }
            if (m_shown)
                m_result.lineGapMax = std::max(m_result.lineGapMax, now - m_lastLine);
            m_shown = false;
            m_last = now;
            break;
        default: break;
        }
        return false;
    }

private:
    double Now() const { return m_clock.nsecsElapsed() / 1e6; }

    Result m_result;
    const QObject* m_window = nullptr;   ///< the wait window seen last; compared only
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_lastLine = 0;   ///< when the line last changed
    bool m_shown = false;
    QString m_lastText;
};

void Report(benchmark::State& state, const char* name, const RepaintWatch::Result& result)
{
    state.counters["wall_ms"] = result.ms;
    state.counters["gap_ms_max"] = result.gapMax;
    state.counters["bare_ms_max"] = result.bareMax;
    state.counters["paints"] = result.paints;
    state.counters["line_gap_ms_max"] = result.lineGapMax;
    std::fprintf(stderr,
                 "%s: %.0f ms, longest repaint gap %.1f ms, longest without a new line %.1f ms, longest bare %.1f ms, "
                 "%d paints; lines: %s\n",
                 name, result.ms, result.gapMax, result.lineGapMax, result.bareMax, result.paints,
                 qPrintable(result.texts.mid(0, 6).join(QStringLiteral(" | "))));
    std::fprintf(stderr, "  longest gap after \"%s\" until \"%s\"\n", qPrintable(result.gapFrom),
                 qPrintable(result.gapTo));
}

/// No wait window for its lifetime (arg 0 of the benchmarks that compare).
class NoWaitWindow {
public:
    explicit NoWaitWindow(bool active) : m_active(active)
    {
        if (m_active)
            m_previous = SetWaitWindowHost(nullptr);
    }
    ~NoWaitWindow()
    {
        if (m_active)
            SetWaitWindowHost(m_previous);
    }
    NoWaitWindow(const NoWaitWindow&) = delete;
    NoWaitWindow& operator=(const NoWaitWindow&) = delete;

private:
    bool m_active;
    IWaitWindowHost* m_previous = nullptr;
};

const char* WithOrWithout(benchmark::State& state, const char* with, const char* without)
{
    return state.range(0) == 1 ? with : without;
}

/// The program on the large project (changed first by prepare, when
/// given), or null after skipping.
struct Program {
    explicit Program(benchmark::State& state, const std::function<bool(const QString& project)>& prepare = {})
        : app(benchstart::StartProgramOrSkip(state, home, prepare))
    {
    }
    ~Program() { benchstart::StopProgram(std::move(app)); }
    CMainFrame* Frame() const { return app->MainFrame(); }

    benchstart::ProgramHome home;
    std::unique_ptr<CMainApp> app;
    QTemporaryDir out;
    Answers answers;
};

void BM_WaitWindowWhileOpening(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    // A second copy: the open one would not be opened again.
    program.answers.file = program.out.filePath(QStringLiteral("second.kv4"));
    if (!QFile::copy(program.home.Project(), program.answers.file)) {
        state.SkipWithError("no second copy");
        return;
    }
    RepaintWatch watch;
    RepaintWatch::Result result;
    for (auto _ : state)
        result = watch.Run([&] { program.Frame()->OnCommand(CommandId::OpenProject); });
    Report(state, "open", result);
}
BENCHMARK(BM_WaitWindowWhileOpening)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const char* const kMatrixTypes[] = {"xlsx", "xls"};

void BM_WaitWindowWhileMatrixToExcel(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    CMainFrame* frame = program.Frame();
    frame->OnCommand(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = frame->ChartCommands().Window(int(ChartVariant::CodeMatrix));
    if (!window) {
        state.SkipWithError("no code matrix");
        return;
    }
    QCoreApplication::processEvents();
    // As ".xls" (the default type) the book is converted by the office
    // program after it is written.
    const QString path = program.out.filePath(QStringLiteral("matrix.") + QString::fromLatin1(kMatrixTypes[state.range(0)]));
    RepaintWatch watch;
    RepaintWatch::Result result;
    for (auto _ : state)
        result = watch.Run([&] { window->ExportExcel(path, QStringLiteral("Matrix")); });
    std::fprintf(stderr, "  matrix file: %lld bytes\n", QFileInfo(path).size());
    state.counters["rows"] = double(window->m_rows.size());
    state.counters["columns"] = double(window->m_columnIds.size());
    Report(state, state.range(0) == 0 ? "matrix_xlsx" : "matrix_xls", result);
    frame->ChartCommands().CloseWindows();
}
BENCHMARK(BM_WaitWindowWhileMatrixToExcel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WaitWindowWhileProjectWorkbook(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    program.answers.file = program.out.filePath(QStringLiteral("project.xlsx"));
    RepaintWatch watch;
    RepaintWatch::Result result;
    for (auto _ : state)
        result = watch.Run([&] { program.Frame()->OnCommand(620); });
    Report(state, "workbook", result);
}
BENCHMARK(BM_WaitWindowWhileProjectWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// The list of all codings as its command opens it; null after skipping.
/// The command as a menu sends it: the context menu's target set (none for
/// a command of the menu bar), then the frame's route.
void Choose(CMainFrame* frame, qint32 kind, qint32 item, qint32 sender, int command, const QList<quint32>& selection = {})
{
    ContextTarget& target = frame->Context().Target();
    target.Reset();
    target.kind = kind;
    target.item = item;
    target.sender = sender;
    target.selection = selection;
    for (ICommandTarget* next : frame->CommandRoute())
        if (next && next->OnCommand(command))
            break;
    QCoreApplication::processEvents();
}

ObjectListCtrl* OpenCodingsList(benchmark::State& state, CMainFrame* frame)
{
    frame->OnCommand(ListWindowCommand::CodingsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    if (!window) {
        state.SkipWithError("no codings list");
        return nullptr;
    }
    QCoreApplication::processEvents();
    return window->List1();
}

void BM_WaitWindowWhileSortingCodings(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    ObjectListCtrl* list = OpenCodingsList(state, program.Frame());
    if (!list)
        return;
    RepaintWatch watch;
    RepaintWatch::Result slowest;
    for (auto _ : state) {
        for (int column = 0; column < list->horizontalHeader()->count(); ++column) {
            const RepaintWatch::Result result = watch.Run([&] { list->SortByColumn(column, false); });
            std::fprintf(stderr, "  column %d: %.0f ms\n", column, result.ms);
            if (result.ms > slowest.ms)
                slowest = result;
        }
    }
    state.counters["rows"] = list->RowCount();
    Report(state, "codings_sort", slowest);
}
BENCHMARK(BM_WaitWindowWhileSortingCodings)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// Every coding selected in the list of all codings and deleted from the
/// list's context menu (as chosen there): goal bare_ms_max and gap_ms_max
/// under 1,000 ms.
void BM_WaitWindowWhileDeletingCodings(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    CMainFrame* frame = program.Frame();
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
    ObjectListCtrl* list = OpenCodingsList(state, frame);
    if (!list)
        return;
    list->SelectAllRows();
    const QList<quint32> selected = list->SelectedIds();
    RepaintWatch watch;
    RepaintWatch::Result result;
    for (auto _ : state) {
        result = watch.Run([&] {
            Choose(frame, ObjectKind::Codings, qint32(selected.value(0)), list->ControlId(), ID_OBJ_CODING_DELETE,
                   selected);
        });
    }
    state.counters["deleted"] = double(selected.size());
    state.counters["rows_left"] = list->RowCount();
    Report(state, "codings_delete", result);
}
BENCHMARK(BM_WaitWindowWhileDeletingCodings)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// The number a wait line ends with: how far the work has counted.
int CountOf(const QString& line)
{
    static const QRegularExpression number(QStringLiteral("(\\d+)\\D*$"));
    const QRegularExpressionMatch match = number.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void BM_WaitWindowWhileMovingCodingsBackAndUndoing(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    CMainFrame* frame = program.Frame();
    CKorDoc& document = *frame->Document();
    TopicDatabase& db = StoreAccess::Writable(document);
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Codes, codes);
    const auto codingsOf = [&db](qint32 code) { return db.GetIntValue(ObjectKind::Codes, code, CodeField::Codes); };
    const qint32 source = *std::max_element(codes.cbegin(), codes.cend(),
                                            [&](qint32 a, qint32 b) { return codingsOf(a) < codingsOf(b); });
    CodeRecord record;
    record.name = QStringLiteral("Copies");
    const qint32 copies = document.NewCode(record);
    const auto choose = [frame](qint32 kind, qint32 item, int command) {
        Choose(frame, kind, item, PaneControlId::CodeTree, command);
    };
    choose(ObjectKind::Codes, source, ID_OBJ_WORD_CODESCOPY);
    choose(ObjectKind::Codes, copies, ID_OBJ_WORD_CODESINSERT);
    for (const qint32 code : {source, copies}) {
        QList<qint32> codings;
        db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, codings);
        for (const qint32 coding : std::as_const(codings))
            static_cast<void>(document.SetCodingComment(coding, QString(100, code == source ? u'o' : u'c')));
    }
    const double moved = codingsOf(copies);
    RepaintWatch watch;
    RepaintWatch::Result move;
    RepaintWatch::Result undo;
    for (auto _ : state) {
        choose(ObjectKind::Codes, copies, ID_OBJ_WORD_CODESMOVE);
        move = watch.Run([&] { choose(ObjectKind::Codes, source, ID_OBJ_WORD_CODESINSERT); });
        // The newest entry of Undo a coding action, as the menu sends it.
        undo = watch.Run([&] { Choose(frame, 0, 0, 0, ToolCommand::Uncode[0]); });
    }
    state.counters["codings_moved"] = moved;
    state.counters["codings_back"] = codingsOf(copies);
    for (const auto& [name, result] : {std::pair{"move", &move}, std::pair{"undo", &undo}}) {
        const std::string prefix(name);
        state.counters[prefix + "_ms"] = result->ms;
        state.counters[prefix + "_first_shown_ms"] = result->firstShown;
        state.counters[prefix + "_line_gap_ms_max"] = result->lineGapMax;
        state.counters[prefix + "_last_count"] = result->texts.isEmpty() ? -1 : CountOf(result->texts.last());
        Report(state, name == std::string("move") ? "codings_move_back" : "codings_move_undo", *result);
        std::fprintf(stderr, "  first shown after %.0f ms, last line \"%s\"\n", result->firstShown,
                     qPrintable(result->texts.value(result->texts.size() - 1)));
    }
}
BENCHMARK(BM_WaitWindowWhileMovingCodingsBackAndUndoing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_WaitWindowWhilePrintingCodedText(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    CMainFrame* frame = program.Frame();
    CKorDoc* doc = frame->Document();
    // The longest text document.
    const TopicDatabase& db = doc->GetDatabase();
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    qint32 longest = 0;
    qsizetype length = -1;
    for (const qint32 document : std::as_const(documents)) {
        if (db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType) != DocumentKind::RichText)
            continue;
        RowBuffer row;
        FieldValue text;
        if (!db.ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Text, text) ||
            !text.GetBlob())
            continue;
        if (text.GetBlob()->size() > length) {
            length = text.GetBlob()->size();
            longest = document;
        }
    }
    // Set-up only: the steps below fail plainly without the document.
    static_cast<void>(doc->SetOpenDocument(longest, OpenMode::ActiveTab));
    QCoreApplication::processEvents();
    TextCoderWindow* browser = frame->BrowserWindow();
    const QString pdf = program.out.filePath(QStringLiteral("coded.pdf"));
    const PrintDialogRunner previous = SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    RepaintWatch watch;
    RepaintWatch::Result result;
    {
        const NoWaitWindow without(state.range(0) == 0);
        for (auto _ : state)
            result = watch.Run([&] { browser->PrintCodedText(true); });
    }
    SetPrintDialogRunner(previous);
    Report(state, WithOrWithout(state, "coded_print", "coded_print_without_window"), result);
}
BENCHMARK(BM_WaitWindowWhilePrintingCodedText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

enum SegmentReport { kReportPrint, kReportPrintWithMemos, kReportRtfWithMemos, kReportPrintCancelled };
const char* const kSegmentReportNames[] = {"segment_report_print", "segment_report_print_memos", "segment_report_rtf",
                                           "segment_report_cancel"};

/// The memos researchers write added to the project copy (researchmemos.h);
/// false when they could not be.
bool AddResearchMemos(const QString& project, benchmemos::ResearchMemos& made)
{
    CKorDoc doc;
    auto engine = doc.OpenProjectFile(project, QStringLiteral("MAIN"));
    if (!engine || !doc.OpenProject(std::move(engine), false))
        return false;
    const bool added = benchmemos::AddResearchMemos(doc, made);
    doc.SaveProjectSettings();
    doc.ResetCaches();
    doc.CloseDatabase();
    return added;
}

/// The report of every retrieved segment of the large project with the
/// memos researchers write, from its command in the File menu (arg:
/// SegmentReport).
void BM_WaitWindowWhileBuildingSegmentReport(benchmark::State& state)
{
    benchmemos::ResearchMemos made;
    Program program(state, [&made](const QString& project) { return AddResearchMemos(project, made); });
    if (!program.app)
        return;
    CMainFrame* frame = program.Frame();
    CKorDoc* doc = frame->Document();
    doc->GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
    doc->GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
    QCoreApplication::processEvents();
    const int segments = frame->Segments()->GetSegmentCount();
    if (segments == 0) {
        state.SkipWithError("nothing retrieved");
        return;
    }
    const auto variant = SegmentReport(state.range(0));
    QElapsedTimer clock;
    // The dialog ends the report's build; printing 300,000 segments is not
    // what is measured here.
    double dialogMs = -1;
    const PrintDialogRunner previous = SetPrintDialogRunner([&](QPrinter&, QWidget*) {
        dialogMs = clock.nsecsElapsed() / 1e6;
        return false;
    });
    double cancelMs = -1;
    double cancelMb = 0;
    double closedMs = -1;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (cancelMs >= 0 || clock.elapsed() < 10'000)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<CWaitWnd*>(widget);
                wait && wait->isVisible() && wait->CancelButton() && wait->CancelButton()->isVisible()) {
                cancelMs = clock.nsecsElapsed() / 1e6;
                cancelMb = ResidentMegabytes();
                QObject::connect(wait, &QObject::destroyed, [&] { closedMs = clock.nsecsElapsed() / 1e6; });
                wait->CancelButton()->click();
                return;
            }
    });
    if (variant == kReportPrintCancelled)
        user.start(50);
    program.answers.yes = variant == kReportRtfWithMemos;
    program.answers.file = program.out.filePath(QStringLiteral("segments.rtf"));
    const int command = variant == kReportPrint ? 606 : variant == kReportRtfWithMemos ? 616 : 608;
    const double before = ResidentMegabytes();
    RepaintWatch watch;
    RepaintWatch::Result result;
    for (auto _ : state)
        result = watch.Run([&] {
            clock.start();
            Choose(frame, 0, 0, 0, command);
        });
    user.stop();
    SetPrintDialogRunner(previous);
    const double after = ResidentMegabytes();
    state.counters["segments"] = segments;
    state.counters["memos_added"] = made.onDocuments + made.onCodings;
    state.counters["first_shown_ms"] = result.firstShown;
    state.counters["report_ms"] = dialogMs;
    // The RTF file is written out under the heading alone, after the count.
    int lastCount = -1;
    for (qsizetype i = result.texts.size() - 1; i >= 0 && lastCount < 0; --i)
        lastCount = CountOf(result.texts.at(i));
    state.counters["last_count"] = lastCount;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    const char* name = kSegmentReportNames[variant];
    Report(state, name, result);
    std::fprintf(stderr, "  %d segments; first shown after %.0f ms; print dialog after %.0f ms; last line \"%s\"\n",
                 segments, result.firstShown, dialogMs, qPrintable(result.texts.value(result.texts.size() - 1)));
    if (variant == kReportRtfWithMemos)
        std::fprintf(stderr, "  file: %lld bytes\n", QFileInfo(program.answers.file).size());
    if (variant == kReportPrintCancelled) {
        state.counters["stop_ms"] = cancelMs < 0 ? -1 : result.ms - cancelMs;
        state.counters["closed_ms"] = cancelMs < 0 || closedMs < 0 ? -1 : closedMs - cancelMs;
        state.counters["rss_at_cancel_mb"] = cancelMb;
        std::fprintf(stderr, "  cancelled after %.0f ms, the window gone %.0f ms and the command ended %.0f ms later; "
                             "resident %.0f MB before, %.0f MB at the cancel, %.0f MB after\n",
                     cancelMs, closedMs - cancelMs, result.ms - cancelMs, before, cancelMb, after);
    }
}
BENCHMARK(BM_WaitWindowWhileBuildingSegmentReport)
    ->Arg(kReportPrint)
    ->Arg(kReportPrintWithMemos)
    ->Arg(kReportRtfWithMemos)
    ->Arg(kReportPrintCancelled)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

/// The code matrix from its command to the painted window; without
/// activated documents no question comes first.
void BM_WaitWindowWhileOpeningCodeMatrix(benchmark::State& state)
{
    Program program(state);
    if (!program.app)
        return;
    CMainFrame* frame = program.Frame();
    RepaintWatch watch;
    RepaintWatch::Result result;
    {
        const NoWaitWindow without(state.range(0) == 0);
        for (auto _ : state) {
            result = watch.Run([&] {
                frame->OnCommand(ChartFrameCommand::CodeMatrix);
                if (CChartBrowserDlg* window = frame->ChartCommands().Window(int(ChartVariant::CodeMatrix))) {
                    window->repaint();
                    window->Grid()->viewport()->repaint();
                }
                QCoreApplication::processEvents();
            });
        }
    }
    if (CChartBrowserDlg* window = frame->ChartCommands().Window(int(ChartVariant::CodeMatrix))) {
        state.counters["documents"] = double(window->m_columnIds.size());
        state.counters["codes"] = double(window->m_rows.size());
    }
    Report(state, WithOrWithout(state, "code_matrix", "code_matrix_without_window"), result);
    frame->ChartCommands().CloseWindows();
}
BENCHMARK(BM_WaitWindowWhileOpeningCodeMatrix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

/// A main window of its own with the wait window over it, the language
/// table and every message answered: for the work that needs no project
/// open in the frame.
struct OwnWindow {
    OwnWindow()
    {
        g_pStringStore->Open(QStringLiteral(KORVAN_BIN_DIR "/KORVAN10.str"), 1);
        owner.resize(900, 640);
        owner.show();
        previousHost = SetWaitWindowHost(&host);
    }
    ~OwnWindow()
    {
        SetWaitWindowHost(previousHost);
        g_pStringStore->Close();
    }

    QWidget owner;
    CWaitWndHost host{&owner};
    IWaitWindowHost* previousHost = nullptr;
    Answers answers;
};

/// The coded-text print of a 5 MB text with 2,000 codings (some 1,000
/// pages), under the wait window of a main window.
void BM_WaitWindowWhilePrintingALongCodedText(benchmark::State& state)
{
    OwnWindow window;
    QTemporaryDir out;
    const PrintDialogRunner previous = PrintIntoPdf(out.filePath(QStringLiteral("coded.pdf")));
    QTextDocument text;
    CodedTextPrintSource source;
    FillLongCodedText(text, source);
    RepaintWatch watch;
    RepaintWatch::Result result;
    int pages = 0;
    for (auto _ : state) {
        CCodedTextPrintEngine engine(source, true);
        result = watch.Run([&] { engine.Print(); });
        pages = engine.PagesPrinted();
    }
    SetPrintDialogRunner(previous);
    state.counters["pages"] = pages;
    Report(state, "long_coded_print", result);
}
BENCHMARK(BM_WaitWindowWhilePrintingALongCodedText)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// Pages 1 to 3 of a 300-page PDF document printed to a PDF file at the
/// printer's high resolution, under the wait window of a main window.
void BM_WaitWindowWhilePrintingAPdf(benchmark::State& state)
{
    OwnWindow window;
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("pages.pdf"));
    const PrintDialogRunner previous = SetPrintDialogRunner([path](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, 3);   // a page at 1,200 dpi takes seconds
        return true;
    });
    CPdfViewerWnd viewer(&window.owner);
    if (!viewer.LoadFromMemory(ThreeHundredPagePdf(), false, 1.0)) {
        SetPrintDialogRunner(previous);
        state.SkipWithError("no PDF");
        return;
    }
    RepaintWatch watch;
    RepaintWatch::Result result;
    bool printed = false;
    {
        const NoWaitWindow without(state.range(0) == 0);
        for (auto _ : state)
            result = watch.Run([&] { printed = viewer.Print(QStringLiteral("Pages"), false); });
    }
    SetPrintDialogRunner(previous);
    if (!printed)
        state.SkipWithError("not printed");
    state.counters["bytes"] = double(QFileInfo(path).size());
    Report(state, WithOrWithout(state, "pdf_print", "pdf_print_without_window"), result);
}
BENCHMARK(BM_WaitWindowWhilePrintingAPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// A new, empty project in the folder; null when it cannot be made.
std::unique_ptr<CKorDoc> NewProject(const QTemporaryDir& folder)
{
    auto doc = std::make_unique<CKorDoc>();
    if (!doc->OpenProject(doc->CreateProjectFile(folder.filePath(QStringLiteral("import.kv4")), QStringLiteral("MAIN")),
                          false))
        return nullptr;
    return doc;
}

/// Runs an import into a new project per iteration and reports the wait
/// window's repaints and the documents and codings made.
template <typename Import>
void RunImport(benchmark::State& state, const char* name, Import&& import)
{
    RepaintWatch watch;
    RepaintWatch::Result result;
    qint32 documents = 0;
    qint32 codings = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        std::unique_ptr<CKorDoc> doc = NewProject(folder);
        if (!doc) {
            state.SkipWithError("no project");
            return;
        }
        QString error;
        result = watch.Run([&] { import(*doc, error); });
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        documents = doc->GetDatabase().GetRowCount(ObjectKind::Documents);
        codings = doc->GetDatabase().GetRowCount(ObjectKind::Codings);
        doc->CloseDatabase();
    }
    state.counters["documents"] = documents;
    state.counters["codings"] = codings;
    Report(state, name, result);
}

/// The structured-text import as the frame runs it for one file.
void BM_WaitWindowWhileImportingStructuredText(benchmark::State& state)
{
    OwnWindow window;
    g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 100);
    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("structured.rtf"));
    if (!importsources::WriteBytes(path, importsources::StructuredRtf(400))) {
        state.SkipWithError("no source");
        return;
    }
    RunImport(state, "structured_import", [&](CKorDoc& doc, QString& error) {
        ShowWaitWindow(LoadString(ImportsText::ReadingFile));
        StructuredTextImport(doc).ImportFile(path, 0, false, error);
        CloseWaitWindow();
    });
}
BENCHMARK(BM_WaitWindowWhileImportingStructuredText)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WaitWindowWhileImportingXmlProject(benchmark::State& state)
{
    OwnWindow window;
    QTemporaryDir sources;
    const QString path = importsources::WriteXmlProject(sources.path(), 400);
    if (path.isEmpty()) {
        state.SkipWithError("no source");
        return;
    }
    RunImport(state, "xml_import", [&](CKorDoc& doc, QString& error) {
        const CXmlProjectImport import(doc, path, sources.path());
        if (!import.Succeeded())
            error = import.Error();
    });
}
BENCHMARK(BM_WaitWindowWhileImportingXmlProject)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WaitWindowWhileReadingNvpProject(benchmark::State& state)
{
    OwnWindow window;
    g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 100);
    if (nvptest::SqliteDriver().isEmpty()) {
        state.SkipWithError("libsqliteodbc is missing");
        return;
    }
    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("Bench.nvp"));
    nvpsources::WriteProject(path, {4, 400, 20, 49, 20000});
    nvp::SetSourceFileImport(nvptest::ImportAsRtf);
    nvp::SetMemoConversion(nvptest::MemosAsRtf);
    RunImport(state, "nvp_import", [&](CKorDoc& doc, QString& error) {
        auto connection = std::make_unique<OdbcConnection>();
        if (!connection->Open(nvptest::SqliteConnectionString(path))) {
            error = QStringLiteral("no connection");
            return;
        }
        const SqlProjectImporter import(doc, std::move(connection));
        if (!import.Succeeded())
            error = import.Error();
    });
    nvp::SetSourceFileImport({});
    nvp::SetMemoConversion({});
}
BENCHMARK(BM_WaitWindowWhileReadingNvpProject)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
