// Opening the large project (the synthetic corpus at scale 1, or
// $KORVAN_BENCH_SCALE: 5,000 documents, 3,552 codes, 300,000 codings,
// 20,000 memos) through the project document: the file opened, every topic
// loaded and named, the guard keys of the one-time repairs read, the
// settings loaded, the trees announced to a pane that records every call.
// Goal: at most 1.0 s and 1 GB. Then the frame's closing sequence.
// rss_mb is the resident memory with the project open, peak_rss_mb the
// process's peak so far.

#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/largeproject.h"
#include "bench/projectgenerator.h"
#include "document/activation.h"
#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "document/wordcounts.h"
#include "document/upgradesteps.h"
#include "document/codings.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/textedit.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/retrievalengine.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "tests/common/recordingpane.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

using namespace benchproject;

void BM_OpenLargeProject(benchmark::State& state)
{
    g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
    ProjectCopy copy;
    QString error;
    if (!copy.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    qint64 rows = 0;
    size_t broadcasts = 0;
    for (auto _ : state) {
        Shell shell;
        if (!shell.Open(copy.Path())) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.PauseTiming();
        rows = 0;
        for (qint32 topic : kStoredTopics)
            rows += shell.doc.GetDatabase().GetRowCount(topic);
        broadcasts = shell.log.calls.size();
        state.counters["rss_mb"] = ResidentMegabytes();
        shell.Close();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["broadcasts"] = double(broadcasts);
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The floor of the open above: SQLite alone steps every row of every table
/// of the same file and takes every column's value, through the same map;
/// /1 takes texts as UTF-16, as the program's reads do, /0 as stored.
void BM_StepEveryTableOfLargeProject(benchmark::State& state)
{
    ProjectCopy copy;
    QString error;
    if (!copy.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    const QByteArray path = QFile::encodeName(copy.Path());
    const bool utf16 = state.range(0) != 0;
    qint64 cells = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            state.SkipWithError("the file did not open");
            return;
        }
        sqlite3_exec(db, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
        QList<QByteArray> tables;
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table';", -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW)
            tables.append(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
        cells = 0;
        size_t bytes = 0;
        for (const QByteArray& table : tables) {
            sqlite3_stmt* rows = nullptr;
            const QByteArray sql = "SELECT * FROM \"" + table + "\";";
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) != SQLITE_OK)
                continue;
            const int columns = sqlite3_column_count(rows);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(rows, c)) {
                    case SQLITE_INTEGER: bytes += size_t(sqlite3_column_int64(rows, c) & 1); break;
                    case SQLITE_FLOAT: bytes += size_t(sqlite3_column_double(rows, c) > 0); break;
                    case SQLITE_TEXT:
                        if (utf16) {
                            sqlite3_column_text16(rows, c);
                            bytes += size_t(sqlite3_column_bytes16(rows, c));
                        } else {
                            sqlite3_column_text(rows, c);
                            bytes += size_t(sqlite3_column_bytes(rows, c));
                        }
                        break;
                    case SQLITE_BLOB:
                        sqlite3_column_blob(rows, c);
                        bytes += size_t(sqlite3_column_bytes(rows, c));
                        break;
                    default: break;
                    }
                }
                cells += columns;
            }
            sqlite3_finalize(rows);
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_close(db);
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_StepEveryTableOfLargeProject)->ArgName("utf16")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

/// Closing: settings saved, windows reset, tables emptied, the file
/// checkpointed and closed.
void BM_CloseLargeProject(benchmark::State& state)
{
    ProjectCopy copy;
    QString error;
    if (!copy.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Shell shell;
        if (!shell.Open(copy.Path())) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.ResumeTiming();
        shell.Close();
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_CloseLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The first open of a project without any repair key (a converted legacy
/// project): every one-time repair walks the whole project once; each
/// document's text is streamed through the rich-edit control once for all.
/// Timed until the repairs are in the file (the program writes them after
/// its window shows).
void BM_FirstOpenRunsEveryRepair(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ProjectCopy copy;
        QString error;
        if (!copy.Make(&error, false)) {
            state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
            return;
        }
        Shell shell;
        state.ResumeTiming();
        if (!shell.Open(copy.Path()) || !shell.doc.GetUpgradeSteps().WriteHeldNow()) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.PauseTiming();
        shell.Close();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_FirstOpenRunsEveryRepair)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Project objects: code frequencies and new documents ---------------------

/// Writes a text coding on page 1 straight through the store, as a
/// benchmark's preparation; no counter changes.
void AddTextCoding(TopicDatabase& db, qint32 document, qint32 code, qint32 start, qint32 finish)
{
    RowBuffer row;
    FieldValue value;
    db.AddRow(ObjectKind::Codings, row, -1);
    const std::pair<qint32, qint32> fields[] = {{CodingField::Document, document}, {CodingField::Code, code},
                                                {CodingField::StartChar, start},   {CodingField::FinishChar, finish},
                                                {CodingField::IsText, 1},          {CodingField::Page, 1}};
    for (const auto& [field, number] : fields) {
        if (row.GetFieldValue(field, value))
            value.SetInt(number);
    }
    if (!row.Commit(RowBuffer::WithUserVariables))
        qFatal("a coding of the benchmark was refused");
}

/// Sets or clears the activated bit of every n-th document from first on,
/// in memory, as activation does.
void ActivateDocuments(TopicDatabase& db, int first, int step)
{
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    for (qsizetype i = 0; i < documents.size(); ++i) {
        RowBuffer row;
        FieldValue state;
        if (!db.ReadRow(ObjectKind::Documents, documents.at(i), row, false) ||
            !row.GetFieldValue(DocumentField::State, state))
            continue;
        const bool on = i >= first && (i - first) % step == 0;
        state.SetInt(on ? state.GetInt() | ObjectState::Activated : state.GetInt() & ~ObjectState::Activated);
        if (!row.WriteBack())
            qFatal("a document's activation was refused");
    }
}

/// The frequencies of every code (activated codings, coded documents,
/// shares) recounted from all codings and rolled up into the parent codes,
/// as after each activation change: the recount runs only with the option
/// "frequencies with subcodes", which this benchmark switches on. Each run
/// finds other documents activated, so every code changes and is
/// announced. Goal: at most 50 ms.
void BM_CodeFrequenciesOfAllCodes(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    g_qdaOptions.SetValueText(QdaOption::FrequenciesWithSubcodes, QStringLiteral("1"));
    doc.SetAutoFrequencies(true);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ActivateDocuments(StoreAccess::Writable(doc), run++ % 3, 3);
        project.shell.log.Take();
        state.ResumeTiming();
        doc.UpdateCodeFrequencies(0);
    }
    state.counters["codes"] = double(doc.GetDatabase().GetRowCount(ObjectKind::Codes));
    state.counters["codings"] = double(doc.GetDatabase().GetRowCount(ObjectKind::Codings));
    state.counters["broadcasts"] = double(project.shell.log.calls.size());
    project.shell.Close();
}
BENCHMARK(BM_CodeFrequenciesOfAllCodes)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The floor of the frequencies: one plain pass over the coding rows in
/// memory, counting the codings of each code. The frequencies should take
/// at most three times as long.
void BM_CountCodingsPerCode(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    const TopicDatabase& db = project.shell.doc.GetDatabase();
    const TopicTable* codings = db.GetTable(ObjectKind::Codings);
    const qint32 code = codings->Fields().GetById(CodingField::Code)->Offset;
    qint64 counted = 0;
    for (auto _ : state) {
        std::vector<qint32> perCode(size_t(db.GetTable(ObjectKind::Codes)->GetLastKey()) + 1);
        codings->ForEachRow([&](qint32, const char* row) {
            const qint32 owner = rowfields::IntAt(row, code);
            if (owner > 0 && size_t(owner) < perCode.size())
                ++perCode[size_t(owner)];
        });
        counted = std::accumulate(perCode.begin(), perCode.end(), qint64(0));
    }
    state.counters["codings"] = double(counted);
    project.shell.Close();
}
BENCHMARK(BM_CountCodingsPerCode)->Unit(benchmark::kMillisecond)->Iterations(10);

/// 1,000 rich-text documents of a few paragraphs made in one transaction
/// in the large project, each measured through the hidden rich-edit
/// control, written and announced. Goal: at most 0.5 s.
void BM_CreateThousandDocuments(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("Benchmark"));
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                           "The interviewer asks about the first day at work.\\par "
                           "She answers that it was {\\b long} and full of new faces.\\par "
                           "Later she adds that the team helped her a lot.}";
    int made = 0;
    for (auto _ : state) {
        StoreTransaction transaction(&StoreAccess::Writable(doc));
        for (int i = 0; i < 1000; ++i)
            made += doc.NewDocument(group, QStringLiteral("Interview %1").arg(i), rtf, QString()) ? 1 : 0;
        transaction.Commit();
        state.PauseTiming();
        project.shell.log.Take();
        state.ResumeTiming();
    }
    state.counters["documents_made"] = double(made);
    project.shell.Close();
}
BENCHMARK(BM_CreateThousandDocuments)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Word counts and coder agreement -------------------------------------------

/// The words of all documents of the large project counted into one word
/// map, as the word-frequency command does once their plain texts are at
/// hand (read through the rich-edit control beforehand). Bytes are the
/// texts' UTF-8 size. Goal: at least 50 MB/s.
void BM_WordCountsOfAllDocuments(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    TopicDatabase& db = StoreAccess::Writable(doc);
    qint64 bytes = 0;
    const QStringList texts = ReadAllTexts(db, bytes);
    qint64 words = 0;
    for (auto _ : state) {
        WordCounts counts;
        words = 0;
        for (const QString& original : std::as_const(texts)) {
            QString text = original;
            words += doc.CountWords(text, counts, nullptr, true);
        }
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["documents"] = double(texts.size());
    state.counters["words"] = double(words);
    project.shell.Close();
}
BENCHMARK(BM_WordCountsOfAllDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Two coders' documents of 1,000 codings each over 20 codes, the second
/// coder's segments shifted a little, compared with all codes listed.
/// Goal: at most 10 ms.
void BM_CoderAgreementOfTwoDocuments(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    TopicDatabase& db = StoreAccess::Writable(doc);
    const qint32 first = doc.NewDocument(0, QStringLiteral("Coder 1"), {}, QString());
    const qint32 second = doc.NewDocument(0, QStringLiteral("Coder 2"), {}, QString());
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Codes, codes);
    codes = codes.mid(0, 20);
    {
        StoreTransaction transaction(&db);
        for (int i = 0; i < 1000; ++i) {
            for (const qint32 document : {first, second}) {
                const qint32 shift = document == second ? (i % 7) * 3 : 0;
                AddTextCoding(db, document, codes.at(i % codes.size()), i * 50 + shift, i * 50 + 40 + shift);
            }
        }
        transaction.Commit();
    }
    // Only the time counts; the rows it wrote are counted below.
    for (auto _ : state)
        static_cast<void>(doc.CompareCoderSegments(first, second, codes, 50));
    state.counters["comparison_rows"] = double(db.GetRowCount(ObjectKind::CoderComparison));
    project.shell.Close();
}
BENCHMARK(BM_CoderAgreementOfTwoDocuments)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- Codings ---------------------------------------------------------------------

/// A document of the large project with at least 200 codings (topped up
/// with codings of its own code) and a code that none of them has.
struct CodingTarget {
    bool Prepare(CKorDoc& doc)
    {
        TopicDatabase& db = StoreAccess::Writable(doc);
        QList<qint32> documents;
        QList<qint32> codes;
        db.GetAllKeys(ObjectKind::Documents, documents);
        db.GetAllKeys(ObjectKind::Codes, codes);
        if (documents.isEmpty() || codes.size() < 2)
            return false;
        document = documents.at(documents.size() / 2);
        code = codes.last();
        const qint32 filler = codes.at(codes.size() - 2);
        QList<qint32> codings;
        db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        qint32 action = 0;
        StoreTransaction transaction(&db);
        for (qsizetype i = codings.size(); i < 200; ++i) {
            CodingRecord record = Segment(filler, 1'000'000 + qint32(i) * 10);
            doc.GetCodings().AddCoding(record, action, OverlapMode::Drop, nullptr, false);
        }
        codings.clear();
        db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        for (const qint32 coding : std::as_const(codings)) {
            if (db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code) == code)
                return false;
        }
        before = qint32(codings.size());
        return transaction.Commit() && before >= 200;
    }
    /// A coding of the code in the document, as the browser hands it over.
    CodingRecord Segment(qint32 withCode, qint32 start) const
    {
        CodingRecord record;
        record.TextID = document;
        record.WordID = withCode;
        record.StartChar = start;
        record.FinishChar = start + 5;
        record.StartPara = 1;
        record.FinishPara = 1;
        record.Weight = 50;
        record.Preview = QStringLiteral("a coded segment");
        record.Text = "{\\rtf1\\ansi a coded segment}";
        return record;
    }

    qint32 document = 0;
    qint32 code = 0;
    qint32 before = 0;
};

/// One coding added to a document that already has 200 codings, as the
/// browser codes a selection: the segment's rich text and preview taken
/// from the document open in a rich-edit control, the overlap test
/// against the codings, the coding and the counters of its code and
/// document written to the file in one transaction, the new coding
/// announced to a pane, and, since code and document are activated, the
/// retrieval run again by the caller. Goal: at most 2 ms median.
void BM_AddCodingToCodedDocument(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    retrieval::RetrievalEngine engine;
    doc.SetRetrievalService(&engine);
    CodingTarget target;
    if (!target.Prepare(doc)) {
        state.SkipWithError("no document to code");
        return;
    }
    // The shown document, as the browser holds it.
    const std::unique_ptr<CRichEditCtrlEx> shown = CreateHiddenRichEdit();
    RowBuffer row;
    FieldValue text;
    if (!doc.GetDatabase().ReadRow(ObjectKind::Documents, target.document, row, true) ||
        !row.GetFieldValue(DocumentField::Text, text) || !text.GetBlob()) {
        state.SkipWithError("the document has no text");
        return;
    }
    shown->StreamInRtf(text.GetBlob(), false);
    const qint32 length = shown->GetTextLength();
    if (length < 100) {
        state.SkipWithError("the document's text is too short");
        return;
    }
    // Only the document and the code activated: the rerun retrieves the
    // code's codings in it.
    using Activation = std::tuple<qint32, qint32, qint32>;  // topic, state field, key
    for (const auto& [topic, field, key] : {Activation{ObjectKind::Documents, DocumentField::State, target.document},
                                            Activation{ObjectKind::Codes, CodeField::State, target.code}}) {
        RowBuffer activated;
        FieldValue bits;
        // Through the writable store: a row of the const one keeps no change.
        if (!StoreAccess::Writable(doc).ReadRow(topic, key, activated, false) ||
            !activated.GetFieldValue(field, bits)) {
            state.SkipWithError("the target is not in the project");
            return;
        }
        bits.SetInt(bits.GetInt() | ObjectState::Activated);
        if (!activated.WriteBack()) {
            state.SkipWithError("the activation was refused");
            return;
        }
    }
    project.shell.log.Take();
    qint32 next = 0;  // each run codes a new place
    qint64 written = 0;
    qint64 reruns = 0;
    for (auto _ : state) {
        const qint32 start = next % (length - 10);
        next += 7;
        CodingRecord record = target.Segment(target.code, start);
        shown->SetSel(start, record.FinishChar);
        shown->StreamOutRtf(&record.Text, RtfOutOption::Selection | RtfOutOption::WithObjects);
        record.Preview = GetRichEditTextRange(shown.get(), start, record.FinishChar, 63);
        qint32 action = 0;
        bool stored = false;
        if (doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &stored, true)) {
            doc.RunRetrieval(doc.GetRetrievalSettings(), RetrievalRun::Announce);
            ++reruns;
        }
        written += stored;
    }
    state.counters["codings_written"] = double(written);
    state.counters["retrieval_reruns"] = double(reruns);
    state.counters["codings_before"] = double(target.before);
    state.counters["broadcasts"] = double(project.shell.log.calls.size());
    doc.SetRetrievalService(nullptr);
    project.shell.Close();
}
BENCHMARK(BM_AddCodingToCodedDocument)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

/// A selection coded on a document with 200 codings, each of its ranges
/// joining two codings of its code that carry short comments: one range
/// (argument 1), or two (argument 2, table cells or pages as the browser
/// hands them over), whose selection is first tried whole in a transaction
/// rolled back, to see what its joins would cut together, and then coded.
/// Goal: at most 10 ms median for two ranges; max is the slowest of the
/// repetitions. joined: codings merged away.
void BM_CodeASelectionThatJoinsCodings(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    CodingTarget target;
    if (!target.Prepare(doc)) {
        state.SkipWithError("no document to code");
        return;
    }
    const qint32 length = doc.GetDatabase().GetIntValue(ObjectKind::Documents, target.document, DocumentField::Size);
    constexpr qint32 kPlace = 60;  // the characters one run codes in
    if (length < kPlace * 60) {
        state.SkipWithError("the document's text is too short");
        return;
    }
    const qint32 ranges = qint32(state.range(0));
    const auto codings = [&doc] { return doc.GetDatabase().GetRowCount(ObjectKind::Codings); };
    qint32 next = 0;
    qint64 joined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The code's codings at a place of their own: 0-5, 10-15, 20-25 and
        // 30-35 from its start.
        const qint32 start = next;
        next += kPlace;
        for (const qint32 at : {0, 10, 20, 30}) {
            CodingRecord record = target.Segment(target.code, start + at);
            record.Comment = QStringLiteral("seen twice");
            qint32 action = 0;
            doc.GetCodings().AddCoding(record, action, OverlapMode::Drop, nullptr, false);
        }
        QList<CodingRecord> selection;
        for (qint32 i = 0; i < ranges; ++i) {
            CodingRecord range = target.Segment(target.code, start + 3 + 20 * i);
            range.FinishChar = range.StartChar + 10;
            selection.append(range);
        }
        const qint32 before = codings();
        state.ResumeTiming();
        qint32 action = 0;
        bool belongs = false;
        if (!doc.GetCodings().CodeSelection(selection, action, belongs)) {
            state.SkipWithError("the selection was not coded");
            break;
        }
        joined += before - codings();
    }
    state.counters["joined"] = double(joined);
    project.shell.Close();
}
BENCHMARK(BM_CodeASelectionThatJoinsCodings)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& runs) { return *std::max_element(runs.cbegin(), runs.cend()); })
    ->ReportAggregatesOnly(true);

/// 10,000 codings added through AddCoding in one transaction, as
/// autocoding adds them: ten in each of 1,000 documents, each with its
/// overlap test, counters and broadcasts. Goal: at most 0.5 s. The project
/// stays open over the repetitions: the first run after opening also pays
/// for the codings' row store growing by half once (see first_run_ms).
void BM_TenThousandCodingsInOneTransaction(benchmark::State& state)
{
    static OpenLargeProject* project = nullptr;
    static double firstRun = 0;
    if (!project) {
        project = new OpenLargeProject;
        if (!project->Open(state))
            return;
    }
    CKorDoc& doc = project->shell.doc;
    TopicDatabase& db = StoreAccess::Writable(doc);
    QList<qint32> documents;
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Documents, documents);
    db.GetAllKeys(ObjectKind::Codes, codes);
    documents = documents.mid(0, 1000);
    static int run = 0;
    qint64 written = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const qint32 code = codes.at(run++ % codes.size());
        qint32 action = 0;
        StoreTransaction transaction(&db);
        for (int i = 0; i < 10'000; ++i) {
            CodingRecord record;
            record.TextID = documents.at(i % documents.size());
            record.WordID = code;
            record.StartChar = 5'000'000 + (i / int(documents.size())) * 20;
            record.FinishChar = record.StartChar + 10;
            record.Weight = 50;
            record.Preview = QStringLiteral("hit");
            record.Text = "{\\rtf1\\ansi hit}";
            bool stored = false;
            doc.GetCodings().AddCoding(record, action, OverlapMode::Union, &stored, false);
            written += stored;
        }
        transaction.Commit();
        if (run == 1)
            firstRun = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        project->shell.log.Take();
        state.ResumeTiming();
    }
    state.counters["codings_written"] = double(written);
    state.counters["first_run_ms"] = firstRun;
}
BENCHMARK(BM_TenThousandCodingsInOneTransaction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// ---- Edits of a document's text --------------------------------------------

/// Ten characters typed at the start of a document with 50 codings, which
/// all move, stored as the browser's commit stores them; the undo records
/// that keep those codings follow the edit in the same transaction. The
/// project's first N codings (the argument) and the document's keep a
/// record of their actions, as codings coded one at a time keep theirs; 0:
/// no coding keeps one, the commit as it was before records followed. The
/// first commit also indexes every record by document (first_ms, once per
/// project); each later one reads the records of the document alone. Goal:
/// at most 50 ms a commit, the time at 300,000 records at most 1.5 times
/// that at 20,000 (the cost follows the document's records, not the
/// project's), and the indexing of 300,000 records at most 5 s.
void BM_StoreAnEditThatMovesRecordedCodings(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    TopicDatabase& db = StoreAccess::Writable(doc);
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    const qint32 document = documents.value(documents.size() / 2);
    QList<qint32> ofDocument;
    db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, ofDocument);
    QList<qint32> recorded;
    db.GetAllKeys(ObjectKind::Codings, recorded);
    std::sort(recorded.begin(), recorded.end());
    recorded = state.range(0) > 0 ? recorded.mid(0, state.range(0)) + ofDocument : QList<qint32>();
    auto started = std::chrono::steady_clock::now();
    {
        CKorDoc::Transaction transaction(doc);
        for (const qint32 coding : std::as_const(recorded)) {
            if (!doc.GetCodings().KeepActionAsItStands(coding)) {
                state.SkipWithError("a record was refused");
                return;
            }
        }
        if (!transaction.Commit()) {
            state.SkipWithError("the records were refused");
            return;
        }
    }
    const double recordsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The document as the browser shows it while the user types.
    const std::unique_ptr<CRichEditCtrlEx> shown = CreateHiddenRichEdit();
    {
        RowBuffer row;
        FieldValue text;
        if (!db.ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Text, text) ||
            !text.GetBlob()) {
            state.SkipWithError("the document has no text");
            return;
        }
        shown->StreamInRtf(text.GetBlob(), false);
    }
    const auto typeAtTheStart = [&] {
        DocumentEdits edits;
        edits.document = document;
        const qint32 before = shown->GetTextLength();
        shown->SetSel(0, 0);
        shown->ReplaceSelText(QStringLiteral("0123456789"));
        edits.textEdits.append({0, 0, shown->GetTextLength() - before});
        shown->StreamOutRtf(&edits.text, RtfOutOption::WithObjects);
        edits.length = shown->GetTextLength();
        edits.lengthChanged = true;
        edits.paragraphs = GetParagraphRanges(*shown);
        QList<qint32> codings;
        db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        for (const qint32 coding : std::as_const(codings)) {
            RowBuffer row;
            CodingRecord record;
            if (!db.ReadRow(ObjectKind::Codings, coding, row, true))
                continue;
            record.CopyFrom(row, true);
            if (FollowCodedExtent(record.StartChar, record.FinishChar, edits.textEdits) == ExtentFollow::Changed)
                edits.codings.append({record, false});
        }
        return edits;
    };
    started = std::chrono::steady_clock::now();
    if (!doc.CommitDocumentEdits(typeAtTheStart())) {
        state.SkipWithError("the edit was refused");
        return;
    }
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    qint64 stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DocumentEdits edits = typeAtTheStart();
        project.shell.log.Take();
        state.ResumeTiming();
        stored += doc.CommitDocumentEdits(edits);
    }
    state.counters["records"] = double(recorded.size());
    state.counters["codings_moved"] = double(ofDocument.size());
    state.counters["records_ms"] = recordsMs;
    state.counters["first_ms"] = firstMs;
    state.counters["stored"] = double(stored);
    project.shell.Close();
}
BENCHMARK(BM_StoreAnEditThatMovesRecordedCodings)
    ->Arg(0)
    ->Arg(20'000)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

/// A code whose codings in one long document each lie inside the one before
/// (as an imported project may hold them), each with a comment, inserted
/// into a new code (the copies join), then moved onto that code, and both
/// undone, for 70 and 280 nested codings. Counters: each step's time; goal
/// the time per coding at 280 at most 1.5 times that at 70 (what an action
/// records of the codings it met does not grow with their square), and each
/// undo at most twice its action.
void BM_InsertAndMoveNestedCodingsAndUndo(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    TopicDatabase& db = StoreAccess::Writable(doc);
    Codings& codings = doc.GetCodings();
    const qint32 nested = qint32(state.range(0));
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    const auto sizeOf = [&db](qint32 document) { return db.GetIntValue(ObjectKind::Documents, document, DocumentField::Size); };
    const qint32 document = *std::max_element(documents.cbegin(), documents.cend(),
                                              [&](qint32 a, qint32 b) { return sizeOf(a) < sizeOf(b); });
    const qint32 size = sizeOf(document);
    if (size < 2 * nested + 2) {
        state.SkipWithError("no document is long enough");
        return;
    }
    CodeRecord code;
    code.name = QStringLiteral("Nested");
    const qint32 source = doc.NewCode(code);
    code.name = QStringLiteral("Joined");
    const qint32 target = doc.NewCode(code);
    // Written apart, then each widened around the one after it.
    QList<CodingRecord> written;
    for (qint32 i = 0; i < nested; ++i) {
        CodingRecord record;
        record.TextID = document;
        record.WordID = source;
        record.IsText = 1;
        record.StartChar = 2 * i;
        record.FinishChar = 2 * i + 1;
        record.Comment = QStringLiteral("nested %1 ").arg(i).repeated(4);
        qint32 action = 0;
        bool added = false;
        static_cast<void>(codings.AddCoding(record, action, OverlapMode::Replace, &added, false));
        if (!added) {
            state.SkipWithError("a nested coding was refused");
            return;
        }
        written.append(record);
    }
    for (qint32 i = 0; i < nested; ++i) {
        CodingRecord& record = written[i];
        record.StartChar = i;
        record.FinishChar = size - 1 - i;
        if (!codings.UpdateCodingSegment(record)) {
            state.SkipWithError("a nested coding was not widened");
            return;
        }
    }
    const auto timed = [](const auto& step) {
        const auto started = std::chrono::steady_clock::now();
        const bool done = step();
        return done ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() : -1.0;
    };
    std::map<std::string, double> ms;
    for (auto _ : state) {
        const double insert = timed([&] {
            codings.SetPendingCodings(source, true);
            return codings.PastePendingCodings(target) == source;
        });
        const double move = timed([&] {
            codings.SetPendingCodings(source, false);
            return codings.PastePendingCodings(target) == source;
        });
        const double undoMove = timed([&] { return codings.UndoCodingAction(0); });
        const double undoInsert = timed([&] { return codings.UndoCodingAction(0); });
        if (std::min({insert, move, undoMove, undoInsert}) < 0 ||
            db.GetIntValue(ObjectKind::Codes, source, CodeField::Codes) != nested) {
            std::fprintf(stderr, "insert %.0f, move %.0f, undo %.0f, %.0f; %d codings back\n", insert, move, undoMove,
                         undoInsert, db.GetIntValue(ObjectKind::Codes, source, CodeField::Codes));
            state.SkipWithError("a step was refused or did not give every coding back");
            return;
        }
        ms["insert_ms"] = std::max(ms["insert_ms"], insert);
        ms["move_ms"] = std::max(ms["move_ms"], move);
        ms["undo_move_ms"] = std::max(ms["undo_move_ms"], undoMove);
        ms["undo_insert_ms"] = std::max(ms["undo_insert_ms"], undoInsert);
    }
    for (const auto& [name, value] : ms)
        state.counters[name] = value;
    state.counters["move_us_per_coding"] = ms["move_ms"] * 1000.0 / nested;
    state.counters["undo_move_us_per_coding"] = ms["undo_move_ms"] * 1000.0 / nested;
    project.shell.Close();
}
BENCHMARK(BM_InsertAndMoveNestedCodingsAndUndo)->Arg(70)->Arg(280)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Activation and deletion ------------------------------------------------

/// Every document and every code (with its subcodes) activated by the two
/// commands of the trees, each change announced to a pane; no retrieval
/// service, so no run. Goal: at most 100 ms.
void BM_ActivateAllDocumentsAndCodes(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
        project.shell.log.Take();
        state.ResumeTiming();
        doc.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
        doc.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
    }
    state.counters["documents"] = double(doc.GetActivation().Count(ObjectKind::Documents));
    state.counters["codes"] = double(doc.GetActivation().Count(ObjectKind::Codes));
    state.counters["broadcasts"] = double(project.shell.log.calls.size());
    project.shell.Close();
}
BENCHMARK(BM_ActivateAllDocumentsAndCodes)->Unit(benchmark::kMillisecond)->Iterations(10);

/// A code with 1,000 codings spread over the documents deleted with them:
/// counters of the documents and sets corrected, rows deleted in one
/// transaction, every removal and change announced to a pane. Goal: at
/// most 50 ms.
void BM_DeleteCodeWithThousandCodings(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    TopicDatabase& db = StoreAccess::Writable(doc);
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    qint64 removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CodeRecord record;
        record.name = QStringLiteral("Doomed");
        const qint32 code = doc.NewCode(record);
        {
            StoreTransaction transaction(&db);
            for (int i = 0; i < 1000; ++i)
                AddTextCoding(db, documents.at(i * 7 % documents.size()), code, i, i + 10);
            transaction.Commit();
        }
        project.shell.log.Take();
        // The program's idle time: the log of the commits copied into the file.
        if (auto* engine = dynamic_cast<ProjectDataEngine*>(db.GetEngine()))
            engine->WaitForCheckpoint();
        state.ResumeTiming();
        if (!doc.DeleteItem(ObjectKind::Codes, code)) {
            state.SkipWithError("the code was not deleted");
            return;
        }
        state.PauseTiming();
        removed = qint64(project.shell.log.calls.size());
        state.ResumeTiming();
    }
    state.counters["broadcasts"] = double(removed);
    project.shell.Close();
}
BENCHMARK(BM_DeleteCodeWithThousandCodings)->Unit(benchmark::kMillisecond)->Iterations(10);

/// A new default weight of codings (the program options): every coding of
/// the old default weight rewritten in one transaction and announced, as
/// the options dialog's OK does it. Goal: at most 2 s.
void BM_ReplaceDefaultWeight(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    CKorDoc& doc = project.shell.doc;
    // The project's codings mostly carry weight 0; each pass moves them on.
    qint32 weight = 0;
    bool changed = false;
    for (auto _ : state) {
        g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QString::number(weight));
        weight = weight == 0 ? 50 : 0;
        changed = doc.ReplaceCodingWeight(weight);
        if (!changed) {
            state.SkipWithError("no coding was rewritten");
            return;
        }
        state.PauseTiming();
        project.shell.log.Take();
        state.ResumeTiming();
    }
    g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QStringLiteral("0"));
    project.shell.Close();
}
BENCHMARK(BM_ReplaceDefaultWeight)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
