// The document browser on the large project (a copy of the generated one)
// with one more document: a 5 MB rich text with 2,000 codings.
//
// - opening that document in the browser, from the document's show request
//   to the first painted frame with its stripes: goal 0.5 s;
// - one keystroke typed into it while editing, with the codings after it
//   moved and the stripes laid out and painted again: goal 16 ms;
// - a third of it deleted with the codings there, then undone by the key,
//   the codings given back and painted: goal no slower than the deletion;
// - a selection coded and its stripe shown: the coding built from the
//   browser's answers, added through the project document (written and
//   announced), the stripe laid out and painted: goal 20 ms;
// - a 300-page PDF with 50 codings on page 1 opened in the browser, until
//   page 1 has arrived and is painted with its stripes: goal 150 ms; the
//   stripes of page 1 the first time, goal 150 ms, and when the page comes
//   back with what changed repainted, goal 5 ms.

#include "bench/guibenchmain.h"
#include "bench/largeproject.h"
#include "bench/pdfsample.h"
#include "bench/rtfsample.h"
#include "browser/textcoderwindow.h"
#include "document/codingrecord.h"
#include "document/documentframe.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/storeaccess.h"
#include "document/codings.h"
#include "foundation/stringstore.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "tests/common/documentowner.h"
#include "tests/common/recordingpane.h"
#include "ui/sidecolumng.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <memory>
#include <random>

namespace {

constexpr qsizetype kDocumentBytes = 5 * 1024 * 1024;
constexpr int kCodings = 2000;
constexpr int kPdfCodings = 50;

qint32 AddRow(TopicDatabase& db, qint32 topic, const QList<QPair<qint32, QVariant>>& values)
{
    RowBuffer row;
    if (!db.AddRow(topic, row, -1))
        return 0;
    for (const auto& [id, value] : values) {
        FieldValue field;
        if (!row.GetFieldValue(id, field))
            continue;
        if (value.typeId() == QMetaType::QByteArray)
            field.SetBlob(value.toByteArray());
        else
            field.Parse(value.toString());
    }
    const qint32 key = row.GetKey();
    return row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables) ? key : 0;
}

/// What the frame does for the document around the browser: after a
/// document opens it lays the browser out once more.
class FrameHooks : public IDocumentFrame {
public:
    TextCoderWindow* browser = nullptr;

    bool SetWindowTitle(const QString&) override { return false; }
    void CloseProjectUI() override {}
    bool CommitDocumentEdits() override { return true; }
    void LoadMediaFile(const QString&) override {}
    void RebuildGeoLinkList() override {}
    void RefreshBrowser() override
    {
        if (browser)
            browser->Refresh(true);
    }
};

/// The large project open in a document with the browser registered.
class BrowserProject {
public:
    static BrowserProject& Get()
    {
        static BrowserProject project;
        return project;
    }

    ~BrowserProject() { Release(); }
    /// The widgets go while the application still runs: the project itself
    /// lives on to the program's exit.
    void Release()
    {
        m_doc.SetFrame(nullptr);
        m_hooks.browser = nullptr;
        m_browser.reset();
    }

    bool Ok() const { return m_ok; }
    const QString& Error() const { return m_error; }
    CKorDoc& Doc() { return m_doc; }
    TextCoderWindow& Browser() { return *m_browser; }
    qint32 Large() const { return m_large; }
    qint32 Small() const { return m_small; }
    qint32 Code() const { return m_codes.value(0); }
    qint32 Pdf() const { return m_pdf; }
    CPdfViewerWnd* PdfViewer() const { return dynamic_cast<CPdfViewerWnd*>(m_browser->Viewer()); }

    /// Paints the browser as the screen would.
    void Paint()
    {
        QPainter painter(&m_frame);
        m_browser->render(&painter);
    }

private:
    BrowserProject() : m_requests(m_doc), m_owner(m_log)
    {
        g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
        if (!m_copy.Make(&m_error))
            return;
        auto engine = m_doc.OpenProjectFile(m_copy.Path(), QStringLiteral("MAIN"));
        if (!engine || !m_doc.OpenProject(std::move(engine), false)) {
            m_error = QStringLiteral("cannot open the copy");
            return;
        }
        m_doc.GetRegistry().SetOwner(&m_owner);
        TopicDatabase& db = StoreAccess::Writable(m_doc);
        db.GetAllKeys(ObjectKind::Codes, m_codes);
        if (m_codes.size() > 40)
            m_codes.resize(40);
        const QByteArray rtf = MakeSampleRtf(kDocumentBytes);
        {
            StoreTransaction transaction(&db);
            const qint32 group = AddRow(db, ObjectKind::DocumentGroups, {{3, QStringLiteral("Browser bench")}});
            m_large = AddRow(db, ObjectKind::Documents, {{DocumentField::GroupID, group},
                                                      {DocumentField::Name, QStringLiteral("Five megabytes")},
                                                      {DocumentField::Text, rtf}});
            m_small = AddRow(db, ObjectKind::Documents, {{DocumentField::GroupID, group},
                                                      {DocumentField::Name, QStringLiteral("Small")},
                                                      {DocumentField::Text, QByteArray("{\\rtf1 Small.\\par}")}});
            // The text's length decides where codings may lie.
            const std::unique_ptr<CRichEditCtrlEx> measure = std::make_unique<CRichEditCtrlEx>();
            measure->StreamInRtf(&rtf, false);
            const int length = measure->GetTextLength();
            std::mt19937 random(7);
            for (int i = 0; i < kCodings; ++i) {
                const int start = int(qint64(length - 4000) * i / kCodings + random() % 500);
                const int finish = start + 40 + int(random() % 3000);
                AddRow(db, ObjectKind::Codings,
                       {{CodingField::Document, m_large},
                        {CodingField::Code, m_codes.value(i % std::max<qsizetype>(1, m_codes.size()))},
                        {CodingField::StartChar, start},
                        {CodingField::FinishChar, finish},
                        {CodingField::IsText, 1}});
            }
            m_pdf = AddRow(db, ObjectKind::Documents, {{DocumentField::GroupID, group},
                                                    {DocumentField::Name, QStringLiteral("Three hundred pages")},
                                                    {DocumentField::DocType, DocumentKind::Pdf},
                                                    {DocumentField::Text, ThreeHundredPagePdf()}});
            // 50 codings of page 1, of one to four lines each.
            for (int i = 0; i < kPdfCodings; ++i)
                AddRow(db, ObjectKind::Codings,
                       {{CodingField::Document, m_pdf},
                        {CodingField::Code, m_codes.value(i % std::max<qsizetype>(1, m_codes.size()))},
                        {CodingField::Page, 1},
                        {CodingField::StartChar, 25 * i},
                        {CodingField::FinishChar, 25 * i + 40 + 60 * (i % 4)},
                        {CodingField::IsText, 1}});
            if (!transaction.Commit()) {
                m_error = QStringLiteral("cannot add the document");
                return;
            }
        }
        m_browser = std::make_unique<TextCoderWindow>();
        m_browser->SetOwner(&m_requests);
        m_browser->SetViewerFactory(MakeDocumentViewer);
        m_browser->resize(1000, 700);
        m_browser->show();
        m_doc.GetRegistry().Register(m_browser.get());
        m_hooks.browser = m_browser.get();
        m_doc.SetFrame(&m_hooks);
        qAddPostRoutine([] { Get().Release(); });
        m_frame = QImage(m_browser->size(), QImage::Format_ARGB32_Premultiplied);
        m_ok = m_large != 0;
    }

    benchproject::ProjectCopy m_copy;
    QString m_error;
    CKorDoc m_doc;
    testutil::DocumentOwner m_requests;
    testutil::CallLog m_log;
    testutil::RecordingOwner m_owner;
    std::unique_ptr<TextCoderWindow> m_browser;
    FrameHooks m_hooks;
    QList<qint32> m_codes;
    qint32 m_large = 0;
    qint32 m_small = 0;
    qint32 m_pdf = 0;
    QImage m_frame;
    bool m_ok = false;
};

void BM_OpenLargeDocumentInBrowser(benchmark::State& state)
{
    BrowserProject& project = BrowserProject::Get();
    if (!project.Ok()) {
        state.SkipWithError(project.Error().toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        // Only the time counts; a document not shown would show in the times.
        static_cast<void>(project.Doc().SetOpenDocument(project.Small(), OpenMode::ActiveTab));
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        static_cast<void>(project.Doc().SetOpenDocument(project.Large(), OpenMode::ActiveTab));
        project.Paint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["stripes"] = project.Browser().GetStripeCount();
    state.counters["characters"] = project.Browser().GetTextLength();
    state.counters["lanes"] = project.Browser().GetStripeLaneCount();
}
BENCHMARK(BM_OpenLargeDocumentInBrowser)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

/// The large document shown and being edited, its text; null, the
/// benchmark skipped, without the project.
CSideColumnG* EditLargeDocument(benchmark::State& state)
{
    BrowserProject& project = BrowserProject::Get();
    if (!project.Ok()) {
        state.SkipWithError(project.Error().toUtf8().constData());
        return nullptr;
    }
    // Set-up only: the steps below fail plainly without the document.
    static_cast<void>(project.Doc().SetOpenDocument(project.Large(), OpenMode::ActiveTab));
    project.Browser().SetEditable(true);
    return project.Browser().TextControl();
}

/// A key pressed and let go in the text, and what follows once its edit is
/// over.
void PressKey(CSideColumnG* text, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& typed = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    QApplication::sendEvent(text, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
    QApplication::sendEvent(text, &release);
    QCoreApplication::processEvents();
}

void BM_KeystrokeWithStripes(benchmark::State& state)
{
    CSideColumnG* text = EditLargeDocument(state);
    if (!text)
        return;
    BrowserProject& project = BrowserProject::Get();
    TextCoderWindow& browser = project.Browser();
    // In the middle of the text, with half the codings after the caret.
    const int middle = browser.GetTextLength() / 2;
    text->SetSel(middle, middle);
    text->ensureCursorVisible();
    browser.TextScrolled();
    project.Paint();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The margins and the addresses in the text follow once the key's
        // edit is over.
        PressKey(text, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        project.Paint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    browser.UndoAll();
    browser.SetEditable(false);
}
BENCHMARK(BM_KeystrokeWithStripes)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// A third of the text deleted while editing, a third of the codings with
// it, and the undo key: the undo gives them back as well as the text.
void BM_UndoADeletionOverCodings(benchmark::State& state)
{
    CSideColumnG* text = EditLargeDocument(state);
    if (!text)
        return;
    BrowserProject& project = BrowserProject::Get();
    TextCoderWindow& browser = project.Browser();
    const int third = browser.GetTextLength() / 3;
    double deletion = 0;
    for (auto _ : state) {
        text->SetSel(third, 2 * third);
        text->ensureCursorVisible();
        project.Paint();
        QElapsedTimer timer;
        timer.start();
        PressKey(text, Qt::Key_Delete, Qt::NoModifier);
        project.Paint();
        deletion += timer.nsecsElapsed() / 1e6;
        timer.restart();
        PressKey(text, Qt::Key_Z, Qt::ControlModifier);
        project.Paint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["deletion_ms"] = deletion / double(state.iterations());
    browser.SetEditable(false);
}
BENCHMARK(BM_UndoADeletionOverCodings)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CodeSelectionAndShowStripe(benchmark::State& state)
{
    BrowserProject& project = BrowserProject::Get();
    if (!project.Ok()) {
        state.SkipWithError(project.Error().toUtf8().constData());
        return;
    }
    TextCoderWindow& browser = project.Browser();
    // Set-up only: the steps below fail plainly without the document.
    static_cast<void>(project.Doc().SetOpenDocument(project.Large(), OpenMode::ActiveTab));
    CSideColumnG* text = browser.TextControl();
    const int middle = browser.GetTextLength() / 3;
    text->SetSel(middle, middle + 120);
    text->ensureCursorVisible();
    browser.TextScrolled();
    project.Paint();
    int shift = 0;
    for (auto _ : state) {
        // A new segment each time: an equal one would merge into the last.
        text->SetSel(middle + shift, middle + shift + 120);
        shift += 200;
        QElapsedTimer timer;
        timer.start();
        // The frame's coding of a selection: the browser's answers, the
        // coding added through the project document (written and
        // announced), the stripe laid out and painted.
        CodingRecord record;
        browser.GetSelection(record.Page, record.StartChar, record.FinishChar, record.PosX1, record.PosX2,
                             record.IsText, 0);
        record.TextID = project.Large();
        record.WordID = project.Code();
        record.StartPara = browser.GetParagraphAt(record.StartChar, true, 0, 0);
        record.FinishPara = browser.GetParagraphAt(record.FinishChar, false, 0, 0);
        browser.GetSelectionRtf(record.Text, 0);
        record.Preview = browser.GetSelectedText(63);
        browser.GetSelectionCoverage(record.Area, record.Coverage, 0);
        qint32 action = 0;
        project.Doc().GetCodings().AddCoding(record, action, OverlapMode::Replace, nullptr, false);
        project.Paint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["stripes"] = browser.GetStripeCount();
}
BENCHMARK(BM_CodeSelectionAndShowStripe)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

/// From the show request of the PDF to page 1 painted with its own picture
/// and its stripes; the counter gives the first paint's stripe layout alone.
void BM_OpenPdfInBrowser(benchmark::State& state)
{
    BrowserProject& project = BrowserProject::Get();
    if (!project.Ok()) {
        state.SkipWithError(project.Error().toUtf8().constData());
        return;
    }
    double stripes = 0;
    for (auto _ : state) {
        // Only the time counts; a document not shown would show in the times.
        static_cast<void>(project.Doc().SetOpenDocument(project.Small(), OpenMode::ActiveTab));
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        static_cast<void>(project.Doc().SetOpenDocument(project.Pdf(), OpenMode::ActiveTab));
        CPdfViewerWnd* viewer = project.PdfViewer();
        if (!viewer || viewer->GetCurrentPage() != 0) {
            state.SkipWithError("the PDF is not shown at page 1");
            return;
        }
        QElapsedTimer layout;
        layout.start();
        project.Browser().Refresh(false);
        stripes = std::max(stripes, layout.nsecsElapsed() / 1e6);
        project.Paint();
        if (!WaitForPdfPages(*viewer)) {
            state.SkipWithError("page 1 never arrived");
            return;
        }
        project.Paint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["stripes"] = project.Browser().GetStripeCount();
    state.counters["first_stripes_ms_max"] = stripes;
}
BENCHMARK(BM_OpenPdfInBrowser)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

/// Page 1 with its 50 stripes comes back into view after page 5: the
/// stripes placed again and what changed repainted, as the screen does it
/// (the shown window's pending update, which processEvents delivers: the
/// page, the stripe margin and the scroll bar, not the whole browser).
/// Counters: placing alone, and a paint of the whole browser for
/// comparison.
void BM_PdfStripesWhenThePageComesBack(benchmark::State& state)
{
    BrowserProject& project = BrowserProject::Get();
    if (!project.Ok()) {
        state.SkipWithError(project.Error().toUtf8().constData());
        return;
    }
    // Set-up only: the steps below fail plainly without the document.
    static_cast<void>(project.Doc().SetOpenDocument(project.Pdf(), OpenMode::ActiveTab));
    CPdfViewerWnd* viewer = project.PdfViewer();
    if (!viewer) {
        state.SkipWithError("no PDF viewer");
        return;
    }
    project.Paint();
    WaitForPdfPages(*viewer);
    double placing = 0;
    double whole = 0;
    for (auto _ : state) {
        viewer->ShowPage(4);
        QCoreApplication::processEvents();
        WaitForPdfPages(*viewer);
        QElapsedTimer timer;
        timer.start();
        viewer->ShowPage(0);
        const qint64 placed = timer.nsecsElapsed();
        QCoreApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        placing = std::max(placing, placed / 1e6);
        timer.start();
        project.Paint();
        whole = std::max(whole, timer.nsecsElapsed() / 1e6);
    }
    state.counters["stripes"] = project.Browser().GetStripeCount();
    state.counters["placed_ms_max"] = placing;
    state.counters["whole_browser_paint_ms_max"] = whole;
}
BENCHMARK(BM_PdfStripesWhenThePageComesBack)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

KORVAN_BENCHMARK_MAIN_WITH(QApplication)
