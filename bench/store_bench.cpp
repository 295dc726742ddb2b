// The project store at the size of a large project: 300,000 codings.

#include "platform/dao/database.h"
#include "store/compressedblob.h"
#include "store/dataengine.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"
#include "tests/common/stubdataengine.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>

namespace {

// Measures the project store with generated codings: adding them with and without a file behind
// the store, bulk loading, looking up by document and deleting, and also compressing and
// decompressing rich-text blobs. Project ties the parts together: it defines the codings table
// from kCodingFields and, when a file is wanted, sends record writes through BenchEngine into a
// temporary database. Set-up and teardown are kept out of the timings, and fixed random seeds
// repeat the same data and keys from run to run.
constexpr int kCodings = 300000;
constexpr int kDocuments = 5000;
constexpr int kCodes = 2000;

// One column of the codings table. The same entry describes the field to the in-memory table and,
// through its type number, picks the column type in the database file.
struct Field {
    qint32 id;
    const char* name;
    qint32 type;
    qint32 state;
    qint32 parentTopic;
};

// The codings layout of a project file: 22 fields, 600 bytes a row.
const Field kCodingFields[] = {
    {0, "ID", 1, 9, 0},          {1, "TAID", 1, 9, 0},        {2, "Type", 1, 33, 0},
    {3, "TextID", 1, 1, 5},      {4, "WordID", 1, 1, 8},      {5, "StartChar", 1, 9, 0},
    {6, "FinishChar", 1, 9, 0},  {7, "StartPara", 1, 1, 0},   {8, "FinishPara", 1, 1, 0},
    {9, "Weight", 1, 65, 0},     {10, "Preview", 2, 1, 0},    {11, "Text", 6, 9, 0},
    {12, "Author", 2, 1, 0},     {13, "Date", 5, 1, 0},       {14, "CommentL", 3, 65, 0},
    {15, "GroupID", 1, 1, 2},    {16, "PosX1", 1, 9, 0},      {17, "PosX2", 1, 9, 0},
    {18, "Page", 1, 1, 0},       {19, "IsText", 8, 5, 0},     {20, "Area", 1, 5, 0},
    {21, "Coverage", 4, 5, 0},
};

// Heap in use, including the large blocks that malloc maps on their own.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // hblkhd adds the blocks mapped on their own; without it a large row store could be missing
    // from the difference between two readings.
    return info.uordblks + info.hblkhd;
}

// Writes records the plain way: UPDATE by key, INSERT when there was none.
// Serves the codings table only.
class BenchEngine : public testutil::SqliteRowsEngine {
public:
    bool LoadTopic(TopicTable&) override { return false; }
    bool WriteRecord(RowBuffer& row, bool withBlobs, bool) override
    {
        // The values are gathered in the order of sql.positions with the key last. Both statements
        // expect exactly that order, so one list serves the UPDATE and the INSERT.
        const Statements& sql = StatementsOf(row, withBlobs);
        QVariantList values;
        values.reserve(sql.positions.size() + 1);
        for (int position : sql.positions) {
            FieldValue value;
            QVariant stored;
            row.GetFieldValueByIndex(position, value);
            value.ToColumnValue(stored);
            values.append(stored);
        }
        values.append(row.GetKey());
        if (!db.Execute(sql.update, values))
            return false;
        // An UPDATE that matches no row still succeeds and reports 0 affected rows, which is what
        // leads to the INSERT. A new coding therefore costs two statements, a rewritten one costs
        // one.
        return db.GetRecordsAffected() > 0 || db.Execute(sql.insert, values);
    }
    bool WriteFieldValue(TopicTable&, qint32, const FieldValue&) override { return false; }
    bool DeleteObject(TopicTable& table, qint32 key) override
    {
        return db.Execute(QStringLiteral("DELETE FROM %1 WHERE [ID]=?;").arg(dao::QuoteName(table.GetSource())), {key});
    }
    // Reports success and leaves the row as it is, since the benchmarks here work on rows already
    // held in memory.
    bool ReadRecord(RowBuffer&) override { return true; }
    bool AddField(TopicTable&, const FieldDescriptor&) override { return false; }
    bool SetFieldProperties(qint32, qint32, const QString&, int) override { return false; }
    bool SetFieldType(qint32, qint32, qint32) override { return false; }
    bool DeleteField(TopicTable&, const FieldDescriptor&) override { return false; }

private:
    // The texts of a table's record writes, made once.
    struct Statements {
        QList<int> positions;  // fields written, key last
        QString update;
        QString insert;
    };

    const Statements& StatementsOf(RowBuffer& row, bool withBlobs)
    {
        // The cache is keyed by withBlobs alone, and a non-empty update text marks an entry as
        // made. The first row written fixes the columns, so the table's fields must be complete
        // before any write.
        Statements& sql = m_statements[withBlobs ? 1 : 0];
        if (!sql.update.isEmpty())
            return sql;
        QStringList columns;
        // Position 0 is the ID. It is left out here because it goes last, as the WHERE value of
        // the UPDATE and the final column of the INSERT.
        for (int i = 1; i < row.GetFieldCount(); ++i) {
            FieldValue value;
            row.GetFieldValueByIndex(i, value);
            // A skipped blob must be missing from both positions and columns; if only one list
            // left it out, later values would land in the wrong columns.
            if (value.Type == FieldType::Blob && !withBlobs)
                continue;
            sql.positions.append(i);
            columns.append(dao::QuoteName(value.Source));
        }
        const QString table = dao::QuoteName(row.GetTableSource());
        // The separator supplies =? for every column but the last, and the template adds that one.
        // Columns A and B give SET A=?,B=? WHERE [ID]=?, and the INSERT below then lists A,B,[ID]
        // with three question marks.
        sql.update = QStringLiteral("UPDATE %1 SET %2=? WHERE [ID]=?;").arg(table, columns.join(QStringLiteral("=?,")));
        columns.append(QStringLiteral("[ID]"));
        sql.insert = QStringLiteral("INSERT INTO %1(%2) VALUES(%3);")
                         .arg(table, columns.join(QLatin1Char(',')),
                              QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        return sql;
    }

    Statements m_statements[2];  // without and with blobs; one table only
};

// A project with an empty codings table, written through when an engine
// is given.
struct Project {
    // Defines the table in memory and, in the same loop, the matching file definition, so the two
    // cannot drift apart. Without a file no engine or listener is attached, ok stays true and only
    // the in-memory store is exercised. With one, ok tells the caller whether the database and its
    // table could be created.
    explicit Project(bool withFile)
    {
        codings = database.CreateTable(ObjectKind::Codings);
        codings->SetSource(QStringLiteral("Codings"));
        dao::TableDef definition{QStringLiteral("Codings"), {}, {{QStringLiteral("ID"), {QStringLiteral("ID")}}}};
        for (const Field& field : kCodingFields) {
            const QString name = QString::fromLatin1(field.name);
            codings->AddField(FieldDescriptor::FromFieldRecord(field.id, name, name, field.type, field.state,
                                                               field.parentTopic, {}, 0));
            // Types 2 and 3 become text, 4 and 5 real, 6 a blob and the others integer: Preview is
            // stored as text, Date as real and IsText, with type 8, as integer.
            const dao::ColumnType type = field.type == 2 || field.type == 3 ? dao::ColumnType::Text
                                         : field.type == 4 || field.type == 5 ? dao::ColumnType::Real
                                         : field.type == 6                    ? dao::ColumnType::Blob
                                                                              : dao::ColumnType::Integer;
            definition.fields.append({name, type});
        }
        if (withFile) {
            ok = engine.db.Create(folder.filePath(QStringLiteral("bench.kv4"))) && engine.db.CreateTable(definition);
            codings->SetListener(&engine);
            database.SetEngine(&engine);
        }
    }

    // One coding as the program makes them: document, code, range, preview.
    bool AddCoding(int i)
    {
        RowBuffer row;
        if (!database.AddRow(ObjectKind::Codings, row, -1))
            return false;
        FieldValue value;
        // Pairs of field id and value. For i = 7 they give document 8, code 50, characters 70 to
        // 320 and paragraphs 7 to 8. Over the full run each document gets 60 codings and each code
        // 150, and the largest value, 3,000,240, fits qint32 easily.
        const qint32 ints[][2] = {{1, i}, {3, 1 + i % kDocuments}, {4, 1 + (i * 7) % kCodes}, {5, i * 10},
                                  {6, i * 10 + 250}, {7, i % 40}, {8, i % 40 + 1}, {15, 1 + i % 50}, {18, 1}};
        for (const auto& [id, number] : ints) {
            // The value is not handed back to the row afterwards: GetFieldValue ties it to one
            // field and the setter works on that field. The two calls must therefore stay paired,
            // here and for the texts and the date below.
            row.GetFieldValue(id, value);
            value.SetInt(number);
        }
        row.GetFieldValue(10, value);
        value.SetText(QStringLiteral("the respondent describes the workshop as a turning point"));
        row.GetFieldValue(12, value);
        value.SetText(QStringLiteral("coder"));
        row.GetFieldValue(13, value);
        value.SetDate({40242.5 + i / 1000.0, DateStatus::Valid});
        return row.Commit(RowBuffer::FieldsOnly);
    }

    bool Fill()
    {
        // One transaction spans all the rows, so the file variant pays for a single commit and not
        // for 300,000. A failed row returns before Commit is reached.
        StoreTransaction transaction(&database);
        for (int i = 0; i < kCodings; ++i) {
            if (!AddCoding(i))
                return false;
        }
        return transaction.Commit();
    }

    // Members are destroyed in reverse order: the database goes first, then the engine it points
    // to, and last the folder, which deletes the file once nothing uses it.
    QTemporaryDir folder;
    BenchEngine engine;
    TopicDatabase database;
    TopicTable* codings = nullptr;
    bool ok = true;
};

void BM_AddCodingsInOneTransaction(benchmark::State& state)
{
    const bool withFile = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<Project>(withFile);
        // The row size is checked because bytes_per_row is only comparable between runs while the
        // layout stays at 600 bytes.
        if (!project->ok || project->codings->GetRowSize() != 600) {
            state.SkipWithError("cannot make the project");
            return;
        }
        // Read after the empty project exists, so the difference holds only what filling it
        // allocates.
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        if (!project->Fill()) {
            state.SkipWithError("adding failed");
            return;
        }
        state.PauseTiming();
        // The bare rows come to 180,000,000 bytes, or 600 each; what the counter shows above that
        // is indexes, texts and spare capacity.
        state.counters["bytes_per_row"] = double(HeapInUse() - heapBefore) / kCodings;
        project.reset();
        // The timer has to be running again when the loop tests for its end, so the pause around
        // the teardown is closed here.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCodings);
}
BENCHMARK(BM_AddCodingsInOneTransaction)->Arg(0)->Arg(1)->ArgName("file")->Iterations(1)->Unit(benchmark::kMillisecond);

// Loading a project appends rows with the count known, so the store is
// allocated once: this is the memory a project holds while it is open.
void BM_LoadCodings(benchmark::State& state)
{
    Project source(false);
    if (!source.Fill()) {
        state.SkipWithError("adding failed");
        return;
    }
    QList<qint32> keys;
    source.codings->GetAllKeys(keys);
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<Project>(false);
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        for (qint32 key : std::as_const(keys)) {
            RowBuffer row;
            // The buffer pairs the new table with a row of the source table. That fits because
            // both tables are built from kCodingFields, and source has to outlive the loop.
            row.Attach(project->codings, source.codings->RowOfKey(key));
            project->codings->AppendRow(row, kCodings);
        }
        // The indexes are built once after the last row, and their time and memory count as part
        // of loading.
        project->codings->RebuildIndexes();
        state.PauseTiming();
        state.counters["bytes_per_row"] = double(HeapInUse() - heapBefore) / kCodings;
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCodings);
}
BENCHMARK(BM_LoadCodings)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CodingsOfADocument(benchmark::State& state)
{
    Project project(false);
    if (!project.Fill()) {
        state.SkipWithError("adding failed");
        return;
    }
    QRandomGenerator random(7);
    qint64 found = 0;
    for (auto _ : state) {
        QList<qint32> keys;
        // bounded() gives 0 to 4999, so adding 1 covers the document ids that AddCoding hands out.
        // Each has 60 codings, so the children counter should read 60; another number means that
        // the lookup or the data changed.
        project.database.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, 1 + random.bounded(kDocuments),
                                          keys);
        found += keys.size();
    }
    state.counters["children"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_CodingsOfADocument)->Unit(benchmark::kMicrosecond);

void BM_Delete1000Codings(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto owner = std::make_unique<Project>(true);
        Project& project = *owner;
        if (!project.ok || !project.Fill()) {
            state.SkipWithError("cannot make the project");
            return;
        }
        QRandomGenerator random(11);
        QList<qint32> keys;
        // Draws 1000 different keys, taking the codings to be numbered from 1 to 300,000. A key
        // drawn twice would leave fewer rows to delete and upset the row count check below. The
        // linear contains() is slow but runs while the timer is paused.
        while (keys.size() < 1000) {
            const qint32 key = 1 + random.bounded(kCodings);
            if (!keys.contains(key))
                keys.append(key);
        }
        state.ResumeTiming();
        // Each deletion is one user action: its own transaction.
        for (qint32 key : std::as_const(keys)) {
            QList<ObjectRef> removed;
            QList<ObjectRef> changed;
            if (!project.database.DeleteRow(ObjectKind::Codings, key, removed, changed)) {
                state.SkipWithError("deletion failed");
                return;
            }
        }
        state.PauseTiming();
        if (project.database.GetRowCount(ObjectKind::Codings) != kCodings - 1000)
            state.SkipWithError("wrong row count");
        owner.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Delete1000Codings)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10 MB of rich-text documents of 20 to 100 KB.
QList<QByteArray> RichTextBlobs()
{
    QList<QByteArray> blobs;
    QRandomGenerator random(3);
    const char* words[] = {"interview", "respondent", "workshop", "\\b ", "\\b0 ", "team", "Forschung",
                           "\\par ", "turning", "point", "we", "the", "and", "{\\i note}", "2010"};
    qsizetype total = 0;
    // The last document is kept whole, so the total can pass 10 MB by up to about one document.
    while (total < 10 * 1024 * 1024) {
        QByteArray blob = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\viewkind4\\pard\\f0\\fs20 ";
        const qsizetype size = 20000 + random.bounded(80000);
        while (blob.size() < size) {
            // The text is drawn from 15 entries and so repeats heavily, which favours compression.
            // The one entry with braces is balanced, so the closing brace below ends the document.
            blob += words[random.bounded(int(std::size(words)))];
            blob += ' ';
        }
        blob += '}';
        total += blob.size();
        blobs.append(blob);
    }
    return blobs;
}

void BM_CompressBlobs(benchmark::State& state)
{
    const QList<QByteArray> blobs = RichTextBlobs();
    qint64 bytes = 0;
    qint64 stored = 0;
    for (auto _ : state) {
        // Starts again in every iteration so that it holds the size of a single pass, while bytes
        // adds up over all of them.
        stored = 0;
        for (const QByteArray& blob : blobs) {
            // CompressBlob replaces its argument, so it gets a copy and the next iteration finds
            // the plain text again.
            QByteArray copy = blob;
            CompressBlob(copy);
            stored += copy.size();
            bytes += blob.size();
        }
    }
    state.SetBytesProcessed(bytes);
    // Dividing bytes by the iterations brings it back to one pass: after 3 iterations over 10 MB
    // it is 30 MB, and 2 MB stored gives 2 / 10 = 0.2.
    state.counters["stored_ratio"] = double(stored) / double(bytes / state.iterations());
}
BENCHMARK(BM_CompressBlobs)->Unit(benchmark::kMillisecond);

void BM_DecompressBlobs(benchmark::State& state)
{
    QList<QByteArray> blobs = RichTextBlobs();
    // Compressed in place before the loop, so only decompression is timed.
    for (QByteArray& blob : blobs)
        CompressBlob(blob);
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& blob : std::as_const(blobs)) {
            QByteArray value;
            if (!DecompressBlob(blob, value)) {
                state.SkipWithError("damaged");
                return;
            }
            // Counts the decompressed size, so the rate is in plain bytes like that of
            // BM_CompressBlobs and the two can be compared.
            bytes += value.size();
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecompressBlobs)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark library's own main creates no Qt application object, so the code timed here has to
// work without an event loop.
BENCHMARK_MAIN();
