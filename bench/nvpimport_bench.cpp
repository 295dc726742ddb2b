// The ".nvp" import read through the SQLite ODBC driver on a generated
// project: 2,000 sources in 20 folders, 5,000 nodes (100 top-level nodes
// of 49 children each) and 100,000 references. Content files are imported
// as RTF (the office conversion stubbed).
// Goal: at most 10 s.

#include "bench/guibenchmain.h"
#include "common/nvpfixture.h"
#include "document/kordoc.h"
#include "exchange/sqlprojectimport.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int kFolders = 20;
constexpr int kSources = 2000;
constexpr int kTopNodes = 100;
constexpr int kChildren = 49;
constexpr int kReferences = 100000;

QByteArray SourceRtf(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\fs20 Interview " + QByteArray::number(n) +
                     "\\par\n";
    for (int p = 0; p < 20; ++p)
        rtf += "we talked about what the change meant for each of us and some said it was hard\\par\n";
    return rtf + "}";
}

void WriteProject(const QString& path)
{
    nvptest::Fixture f(path);
    QStringList sources;
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString id = f.Item(QStringLiteral("Folder %1").arg(folder), 0);
        for (int i = 0; i < kSources / kFolders; ++i) {
            const QString s = f.Item(QStringLiteral("Source %1").arg(sources.size()), 2);
            f.Content(s, nvptest::Deflate(SourceRtf(int(sources.size()))));
            f.Role(id, s, 1);
            sources.append(s);
        }
    }
    QStringList nodes;
    for (int top = 0; top < kTopNodes; ++top) {
        const QString n = f.Item(QStringLiteral("Theme %1").arg(top), 16, 0xFF336699u);
        f.Role(n, n, 2);
        nodes.append(n);
        for (int c = 0; c < kChildren; ++c) {
            const QString m = f.Item(QStringLiteral("Aspect %1.%2").arg(top).arg(c), 16, 0xFF112233u);
            f.Role(n, m, 1);
            nodes.append(m);
        }
    }
    for (int r = 0; r < kReferences; ++r)
        f.Reference(nodes[r % nodes.size()], sources[(r / 50) % sources.size()], (r % 50) * 20, (r % 50) * 20 + 15);
}

void BM_NvpReadModel(benchmark::State& state)
{
    g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
    g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 100);
    if (nvptest::SqliteDriver().isEmpty()) {
        state.SkipWithError("libsqliteodbc is missing");
        return;
    }
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Bench.nvp"));
    WriteProject(source);
    nvp::SetSourceFileImport(nvptest::ImportAsRtf);
    nvp::SetMemoConversion(nvptest::MemosAsRtf);
    qint32 codings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        auto doc = std::make_unique<CKorDoc>();
        if (!doc->OpenProject(doc->CreateProjectFile(target.filePath(QStringLiteral("bench.kv4")), QStringLiteral("MAIN")),
                              false)) {
            state.SkipWithError("no project");
            return;
        }
        auto connection = std::make_unique<OdbcConnection>();
        if (!connection->Open(nvptest::SqliteConnectionString(source))) {
            state.SkipWithError("no connection");
            return;
        }
        state.ResumeTiming();
        const SqlProjectImporter import(*doc, std::move(connection));
        state.PauseTiming();
        if (!import.Succeeded()) {
            state.SkipWithError(qPrintable(import.Error()));
            return;
        }
        codings = doc->GetDatabase().GetRowCount(TopicId::Codings);
        doc->CloseDatabase();
        state.ResumeTiming();
    }
    state.counters["codings"] = codings;
}
BENCHMARK(BM_NvpReadModel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
