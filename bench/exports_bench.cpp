// The table exports on the large project (5,000 documents, 300,000 codings):
// every coding with its text as a workbook and as an HTML page, the code
// matrix as tab text and as a workbook, and every document into folders;
// 40,000 retrieved segments as .xls beside LibreOffice's own conversion.
// Each export is timed from the call to the file in place.

#include "bench/benchmemory.h"
#include "bench/guibenchmain.h"
#include "bench/largeproject.h"
#include "document/storeaccess.h"
#include "exchange/tableexports.h"
#include "foundation/ids.h"
#include "platform/office/officeconverter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {

using namespace benchproject;

struct ExportProject : OpenLargeProject {
    bool Start(benchmark::State& state)
    {
        TableExports::SetOpener({});
        if (!Open(state))
            return false;
        shell.doc.SetExportService(&exports);
        g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("1"));
        return true;
    }
    QList<qint32> Codings()
    {
        QList<qint32> keys;
        shell.doc.GetDatabase().GetAllKeys(ObjectKind::Codings, keys);
        return keys;
    }
    TableExports exports;
    QTemporaryDir out;
};

/// Goal: at most 10 s and 600 MB above the loaded project.
void BM_CodingsAsWorkbook(benchmark::State& state)
{
    ExportProject project;
    if (!project.Start(state))
        return;
    const QList<qint32> codings = project.Codings();
    double above = 0;
    for (auto _ : state) {
        QString path = QDir(project.out.path()).filePath(QStringLiteral("codings.xlsx"));
        PeakAbove peak;
        CKorDoc& doc = project.shell.doc;
        if (!doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, path, false, nullptr)) {
            state.SkipWithError("the export failed");
            return;
        }
        above = std::max(above, peak.Megabytes());
    }
    state.counters["codings"] = double(codings.size());
    state.counters["mb_above_project"] = above;
}
BENCHMARK(BM_CodingsAsWorkbook)->Unit(benchmark::kSecond)->Iterations(1);

/// Seconds of a LibreOffice conversion of `book` to .xls run as a user runs
/// it; `profile` empty takes the user's own profile. Negative when it failed.
double OfficeAloneSeconds(const QString& book, const QString& outFolder, const QString& profile)
{
    QStringList arguments = {QStringLiteral("--headless")};
    if (!profile.isEmpty())
        arguments.append(QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString());
    arguments += {QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), outFolder, book};
    QElapsedTimer clock;
    clock.start();
    QProcess office;
    office.start(FindOfficeProgram(), arguments);
    if (!office.waitForFinished(-1) || !QFileInfo::exists(QDir(outFolder).filePath(QFileInfo(book).completeBaseName()
                                                                                   + QStringLiteral(".xls"))))
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

/// The Retrieved Segments table of 40,000 codings saved as .xls through
/// the program's path (rows, the .xlsx, LibreOffice), beside LibreOffice's
/// own conversion of the same .xlsx run alone (`soffice --headless
/// --convert-to xls`, the user's profile) in the same run. The slowest of
/// the rounds is reported. Goal: the program's .xls within 1.5× of
/// LibreOffice alone. `office_seeded_s` is LibreOffice alone in a profile
/// that has started before, the floor of any conversion through it;
/// `office_fresh_profile_s` in a new empty profile, as the program ran it
/// before it marked its profiles.
void BM_SegmentsAsXlsBesideLibreOffice(benchmark::State& state)
{
    if (FindOfficeProgram().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    ExportProject project;
    if (!project.Start(state))
        return;
    constexpr qsizetype kRows = 40000;
    const QList<qint32> all = project.Codings();
    QList<qint32> codings;
    // Spread over the project, as a code's segments are over its documents.
    for (qsizetype i = 0; i < kRows && !all.isEmpty(); ++i)
        codings.append(all.at(i * all.size() / kRows));
    CKorDoc& doc = project.shell.doc;
    QTemporaryDir seeded;
    double xls = 0;
    double xlsx = 0;
    double alone = 0;
    double floor = 0;
    double unseeded = 0;
    int round = 0;
    for (auto _ : state) {
        const QDir out(QDir(project.out.path()).filePath(QString::number(++round)));
        QDir().mkpath(out.path());
        QElapsedTimer clock;
        clock.start();
        QString path = out.filePath(QStringLiteral("segments.xls"));
        if (!doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, path, false, nullptr)) {
            state.SkipWithError("the .xls export failed");
            return;
        }
        xls = std::max(xls, double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        clock.restart();
        QString book = out.filePath(QStringLiteral("segments.xlsx"));
        if (!doc.GetExports().ExportRetrievedSegments(doc, ObjectKind::Codings, codings, book, false, nullptr)) {
            state.SkipWithError("the .xlsx export failed");
            return;
        }
        xlsx = std::max(xlsx, double(clock.nsecsElapsed()) / 1e9);
        const QString own = out.filePath(QStringLiteral("alone"));
        const QString warm = out.filePath(QStringLiteral("seeded"));
        QDir().mkpath(own);
        QDir().mkpath(warm);
        const double byItself = OfficeAloneSeconds(book, own, QString());
        // The first start fills the profile; the second is measured.
        const double first = round == 1 ? OfficeAloneSeconds(book, warm, seeded.path()) : 0;
        const double seededRun = OfficeAloneSeconds(book, warm, seeded.path());
        // As the program converted before its profiles were marked: a new
        // empty profile each time.
        QTemporaryDir fresh;
        const QString unmarked = out.filePath(QStringLiteral("fresh"));
        QDir().mkpath(unmarked);
        const double freshRun = OfficeAloneSeconds(book, unmarked, fresh.path());
        if (byItself < 0 || first < 0 || seededRun < 0 || freshRun < 0) {
            state.SkipWithError("LibreOffice alone did not convert the .xlsx");
            return;
        }
        alone = std::max(alone, byItself);
        floor = std::max(floor, seededRun);
        unseeded = std::max(unseeded, freshRun);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(codings.size());
    state.counters["program_xls_s"] = xls;
    state.counters["program_xlsx_s"] = xlsx;
    state.counters["office_alone_s"] = alone;
    state.counters["office_seeded_s"] = floor;
    state.counters["office_fresh_profile_s"] = unseeded;
    state.counters["ratio_to_alone"] = alone > 0 ? xls / alone : 0;
}
BENCHMARK(BM_SegmentsAsXlsBesideLibreOffice)->Unit(benchmark::kSecond)->Iterations(2);

/// Goal: at most 5 s.
void BM_CodingsAsHtml(benchmark::State& state)
{
    ExportProject project;
    if (!project.Start(state))
        return;
    const QList<qint32> codings = project.Codings();
    CKorDoc& doc = project.shell.doc;
    for (auto _ : state)
        if (!doc.GetExports().ExportCodingsHtml(doc, codings,
                                                QDir(project.out.path()).filePath(QStringLiteral("codings.htm")))) {
            state.SkipWithError("the export failed");
            return;
        }
    state.counters["codings"] = double(codings.size());
}
BENCHMARK(BM_CodingsAsHtml)->Unit(benchmark::kSecond)->Iterations(1);

/// Goal: at most 1 s as tab text, 15 s as a workbook (range 1).
void BM_CodeMatrix(benchmark::State& state)
{
    ExportProject project;
    if (!project.Start(state))
        return;
    const bool excel = state.range(0) != 0;
    const QString path = QDir(project.out.path()).filePath(excel ? QStringLiteral("matrix.xlsx")
                                                                 : QStringLiteral("matrix.txt"));
    CKorDoc& doc = project.shell.doc;
    for (auto _ : state)
        if (!doc.GetExports().ExportTableExcel(doc, path,
                                               TableExportOption::Unicode |
                                                   (excel ? TableExportOption::Workbook : TableExportOption::None))) {
            state.SkipWithError("the export failed");
            return;
        }
    TopicDatabase& db = StoreAccess::Writable(project.shell.doc);
    state.counters["documents"] = db.GetRowCount(ObjectKind::Documents);
    state.counters["codes"] = db.GetRowCount(ObjectKind::Codes);
}
BENCHMARK(BM_CodeMatrix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Goal: at most 3 s.
void BM_DocumentsIntoFolders(benchmark::State& state)
{
    ExportProject project;
    if (!project.Start(state))
        return;
    int round = 0;
    // Only the time counts; an export that fails says so itself.
    CKorDoc& doc = project.shell.doc;
    for (auto _ : state)
        static_cast<void>(
            doc.GetExports().ExportDocumentFolders(doc, QDir(project.out.path()).filePath(QString::number(++round))));
    state.counters["documents"] = project.shell.doc.GetDatabase().GetRowCount(ObjectKind::Documents);
}
BENCHMARK(BM_DocumentsIntoFolders)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
