// The teamwork exchange on the large project: every document exported into
// a new exchange file; and an exchange file of 500 of its documents with
// their codings imported back into it, where every coding meets its twin.

#include "bench/benchmemory.h"
#include "bench/largeproject.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "exchange/teamexchange.h"

#include <QTemporaryDir>

namespace {

using namespace benchproject;

constexpr qint32 kSampleDocuments = 500;

/// Assigns every document of the file to the project document of its name.
class NameHost : public IExchangeImportHost {
public:
    bool ChooseExchangeImport(const TopicDatabase& exchange, const TopicDatabase& project, const QString&,
                              const QList<qint32>& candidates, ExchangeChoices& choices) override
    {
        // Keys in the exchange file need not match those of the project, so documents are paired
        // by their display text. If two candidates show the same text, the later one replaces the
        // earlier; a document without a namesake is assigned 0, the default that value returns.
        QHash<QString, qint32> byName;
        for (const qint32 candidate : candidates)
            byName.insert(project.FormatRowDisplay(ObjectKind::Documents, candidate, false), candidate);
        QList<qint32> documents;
        exchange.GetAllKeys(ObjectKind::Documents, documents);
        for (const qint32 document : std::as_const(documents))
            choices.assignment.insert(document,
                                      byName.value(exchange.FormatRowDisplay(ObjectKind::Documents, document, false)));
        choices.codingMode = OverlapMode::Union;
        choices.protocol = false;
        return true;
    }
    // Does nothing, in line with protocol being set to false above.
    void OpenProtocol(const QString&) override {}
};

/// Goal: at most 8 s.
void BM_ExportAllDocumentsToExchange(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration opens the project anew while the timer stands still; the exchange file is
        // new too, as its folder has just been made.
        OpenLargeProject project;
        if (!project.Open(state))
            return;
        TeamExchange exchange;
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("all.kex"));
        state.ResumeTiming();
        QString error;
        if (!exchange.ExportDocumentsToExchange(project.shell.doc, file, ExchangeWrite::AddToFile, 0, 0, {}, {},
                                                error)) {
            state.SkipWithError("the export failed");
            return;
        }
        state.PauseTiming();
        state.counters["file_mb"] = double(QFileInfo(file).size()) / 1e6;
        project.shell.Close();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_ExportAllDocumentsToExchange)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Goal: at most 2 s, nothing added.
void BM_ImportExchangeOfFiveHundredDocumentsBack(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        OpenLargeProject project;
        if (!project.Open(state))
            return;
        CKorDoc& doc = project.shell.doc;
        TeamExchange exchange;
        doc.SetExchangeService(&exchange);
        // The first 500 documents go into a group of their own, which is
        // exported: they and their codings are the exchange file.
        TopicDatabase& db = StoreAccess::Writable(doc);
        // Made first, because the rows below store its key as their group.
        const qint32 sample = doc.NewDocumentGroupNamed(QStringLiteral("Sample"));
        QList<qint32> documents;
        db.GetAllKeys(ObjectKind::Documents, documents);
        // mid copes with a project of fewer than 500 documents by returning what there is.
        for (const qint32 document : documents.mid(0, kSampleDocuments)) {
            RowBuffer row;
            // Each document is read, given the new group and written back; the chain stops at the
            // first step that fails, so a row that could not be read is never committed.
            if (!db.ReadRow(ObjectKind::Documents, document, row, false) ||
                !rowfields::SetInt(row, DocumentField::GroupID, sample) || !row.Commit(RowBuffer::FieldsOnly)) {
                state.SkipWithError("the sample group was not made");
                return;
            }
        }
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("sample.kex"));
        QString error;
        if (!exchange.ExportDocumentsToExchange(doc, file, ExchangeWrite::AddToFile, 1, sample, {}, {}, error)) {
            state.SkipWithError("the export failed");
            return;
        }
        // Counted after the export and before the import, so that the difference taken below is
        // the work of the import alone: 0 when every coding met its twin. With 40,000 codings
        // before and 40,012 after, the counter would show 12.
        const qint32 codings = db.GetRowCount(ObjectKind::Codings);
        NameHost host;
        ExchangeChoices choices;
        // Building the sample group and writing its file is preparation; only the import is
        // measured.
        state.ResumeTiming();
        if (!doc.ImportExchangeFile(file, 0, 0, host, choices)) {
            state.SkipWithError("the import failed");
            return;
        }
        state.PauseTiming();
        state.counters["added_codings"] = db.GetRowCount(ObjectKind::Codings) - codings;
        // exchange was declared after project and is destroyed first, so the document must let go
        // of it here.
        doc.SetExchangeService(nullptr);
        project.shell.Close();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_ImportExchangeOfFiveHundredDocumentsBack)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
