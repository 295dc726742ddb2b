// The ".nvp" import read through the SQLite ODBC driver on generated
// projects.
// The read model: 2,000 sources in 20 folders, 5,000 nodes (100 top-level
// nodes of 49 children each) and 100,000 references, content files
// imported as RTF (the office conversion stubbed). Goal: at most 10 s.
// Word sources: 100 ".doc" files made by LibreOffice, in 4 folders of 25,
// converted by the import's batch conversion (one LibreOffice run per
// folder). Goal: at most 30 s.

#include "bench/guibenchmain.h"
#include "bench/nvpsources.h"
#include "common/nvpfixture.h"
#include "document/kordoc.h"
#include "exchange/sqlprojectimport.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "platform/office/officeconverter.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int kFolders = 20;
constexpr int kSources = 2000;
constexpr int kTopNodes = 100;
constexpr int kChildren = 49;
constexpr int kReferences = 100000;

using nvpsources::SourceRtf;

void WriteProject(const QString& path)
{
    nvpsources::WriteProject(path, {kFolders, kSources, kTopNodes, kChildren, kReferences});
}

/// Imports the project into a new project per run; the project and the
/// connection are made outside the timing. False when it skipped.
bool RunImports(benchmark::State& state, const QString& source, qint32& codings, qint32& documents)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        auto doc = std::make_unique<CKorDoc>();
        if (!doc->OpenProject(doc->CreateProjectFile(target.filePath(QStringLiteral("bench.kv4")), QStringLiteral("MAIN")),
                              false)) {
            state.SkipWithError("no project");
            return false;
        }
        auto connection = std::make_unique<OdbcConnection>();
        if (!connection->Open(nvptest::SqliteConnectionString(source))) {
            state.SkipWithError("no connection");
            return false;
        }
        state.ResumeTiming();
        const SqlProjectImporter import(*doc, std::move(connection));
        state.PauseTiming();
        if (!import.Succeeded()) {
            state.SkipWithError(qPrintable(import.Error()));
            return false;
        }
        codings = doc->GetDatabase().GetRowCount(ObjectKind::Codings);
        documents = doc->GetDatabase().GetRowCount(ObjectKind::Documents);
        doc->CloseDatabase();
        state.ResumeTiming();
    }
    return true;
}

bool Prepare(benchmark::State& state)
{
    g_pStringStore->Open(QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str")), 1);
    g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 100);
    if (nvptest::SqliteDriver().isEmpty()) {
        state.SkipWithError("libsqliteodbc is missing");
        return false;
    }
    return true;
}

void BM_NvpReadModel(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Bench.nvp"));
    WriteProject(source);
    nvp::SetSourceFileImport(nvptest::ImportAsRtf);
    nvp::SetMemoConversion(nvptest::MemosAsRtf);
    qint32 codings = 0;
    qint32 documents = 0;
    const bool ran = RunImports(state, source, codings, documents);
    nvp::SetSourceFileImport({});
    nvp::SetMemoConversion({});
    if (ran)
        state.counters["codings"] = codings;
}
BENCHMARK(BM_NvpReadModel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// User and system time of the child processes that ended, in seconds.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr int kWordFolders = 4;
constexpr int kWordSources = 100;

void BM_NvpWordSources(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    if (FindOfficeProgram().isEmpty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed: the .doc conversion is not timed");
        return;
    }
    // Distinct Word files, made by LibreOffice once, outside the timing.
    QTemporaryDir made;
    QStringList rtfs;
    for (int i = 0; i < kWordSources; ++i) {
        rtfs.append(made.filePath(QStringLiteral("interview %1.rtf").arg(i)));
        QFile file(rtfs.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(SourceRtf(i)) < 0) {
            state.SkipWithError("no RTF files");
            return;
        }
    }
    QStringList words;
    QString error;
    ConvertManyWithOffice(rtfs, QStringLiteral("doc:MS Word 97"), made.path(), words, error);
    if (words.count(QString()) > 0) {
        state.SkipWithError(qPrintable(QStringLiteral("no .doc files: ") + error));
        return;
    }
    const QString source = made.filePath(QStringLiteral("Words.nvp"));
    {
        nvptest::Fixture f(source);
        const QString node = f.Item(QStringLiteral("Theme"), 16, 0xFF336699u);
        f.Role(node, node, 2);
        for (int folder = 0; folder < kWordFolders; ++folder) {
            const QString id = f.Item(QStringLiteral("Folder %1").arg(folder), 0);
            for (int i = folder; i < kWordSources; i += kWordFolders) {
                QFile word(words[i]);
                if (!word.open(QIODevice::ReadOnly)) {
                    state.SkipWithError("a .doc file cannot be read");
                    return;
                }
                const QString s = f.Item(QStringLiteral("Interview %1").arg(i), 2);
                f.Content(s, nvptest::Deflate(word.readAll()));
                f.Role(id, s, 1);
                f.Reference(node, s, 0, 9);
            }
        }
    }
    qint32 codings = 0;
    qint32 documents = 0;
    // LibreOffice's time is not the benchmark's own CPU time: count it apart.
    const double officeBefore = ChildrenCpuSeconds();
    if (!RunImports(state, source, codings, documents))
        return;
    state.counters["office_cpu_s"] = ChildrenCpuSeconds() - officeBefore;
    if (documents != kWordSources)
        state.SkipWithError(qPrintable(QStringLiteral("%1 of %2 documents made").arg(documents).arg(kWordSources)));
    state.counters["documents"] = documents;
    state.counters["codings"] = codings;
}
BENCHMARK(BM_NvpWordSources)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
