// The project as XML, the quote matrix and the crosstab counts on the large
// project, the coded-text print of a long coded document and the report of a
// long list of segments into PDF files.

#include "bench/guibenchmain.h"
#include "bench/largeproject.h"
#include "document/analysistable.h"
#include "document/storeaccess.h"
#include "exchange/projectxml.h"
#include "foundation/programpaths.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "store/topictable.h"
#include "bench/longcodedtext.h"
#include "ui/codedtextprintengine.h"
#include "ui/printengine.h"

#include <QFileInfo>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using namespace benchproject;

/// Four conditions on the first text variable of the documents: two of its
/// values, and below and above the middle of the alphabet.
QList<ActivationCondition> FourConditions(TopicDatabase& db)
{
    const TopicTable* table = db.GetTable(ObjectKind::Documents);
    const FieldDescriptor* variable = nullptr;
    // Ends at the first match, and does not run at all when there is no table.
    for (int i = 0; table && i < table->Fields().Count() && !variable; ++i) {
        const FieldDescriptor* field = table->Fields().GetAt(i);
        if ((field->State & FieldState::UserVariable) && field->Type == FieldType::ShortText)
            variable = field;
    }
    // An empty list tells the caller that there is no such variable; BM_QuoteMatrix checks for
    // four conditions and stops.
    if (!variable)
        return {};
    QStringList values;
    // Collects the first two distinct non-empty values in row order: rows with "B", "B", "A", "C"
    // give "B" and "A". The remaining rows are still visited, but add nothing.
    table->ForEachRow([&](qint32, const char* row) {
        const QString value = FieldView(*variable, row + variable->Offset).Format();
        if (values.size() < 2 && !value.isEmpty() && !values.contains(value))
            values.append(value);
    });
    QList<ActivationCondition> conditions;
    const auto add = [&](qint32 comparison, const QString& value) {
        ActivationCondition condition;
        condition.fieldId = variable->ID;
        condition.fieldName = variable->Name;
        condition.comparison = comparison;
        condition.value = value;
        conditions.append(condition);
    };
    // value() gives an empty string when fewer than two values were found, so there are four
    // conditions whenever there is a variable.
    add(0, values.value(0));
    add(0, values.value(1));
    add(2, QStringLiteral("M"));
    add(3, QStringLiteral("M"));
    return conditions;
}

/// The first `count` codes that have codings, in store order.
QList<qint32> CodesWithCodings(TopicDatabase& db, qsizetype count)
{
    // Every coding is read once to gather the codes in use; testing a code afterwards is a set
    // lookup instead of another search through the codings.
    QSet<qint32> coded;
    QList<qint32> codings;
    db.GetAllKeys(ObjectKind::Codings, codings);
    for (const qint32 coding : std::as_const(codings))
        coded.insert(db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code));
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Codes, codes);
    QList<qint32> picked;
    // Walking the code keys, not the set, keeps the store's order, which a QSet would lose. The
    // result is shorter than `count` when too few codes are in use.
    for (const qint32 code : std::as_const(codes))
        if (picked.size() < count && coded.contains(code))
            picked.append(code);
    return picked;
}

/// Goal: at most 10 s.
void BM_ProjectAsXml(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    QTemporaryDir out;
    for (auto _ : state) {
        const ProjectXml::Outcome outcome = ProjectXml::ExportProject(project.shell.doc, out.path());
        // A file that was written but with problems reported counts as a failure too, so a partly
        // failed export never passes as a timing.
        if (!outcome.written || !outcome.problems.isEmpty()) {
            state.SkipWithError(qPrintable(outcome.problems.join(u'\n')));
            return;
        }
    }
    // The row counts are read after the loop and so are not part of the measured time.
    TopicDatabase& db = StoreAccess::Writable(project.shell.doc);
    state.counters["documents"] = db.GetRowCount(ObjectKind::Documents);
    state.counters["codings"] = db.GetRowCount(ObjectKind::Codings);
}
// The fixed count keeps the library from repeating the export to fill its minimum measuring time.
BENCHMARK(BM_ProjectAsXml)->Unit(benchmark::kSecond)->Iterations(1);

/// Goal: at most 2 s for 10 codes and 4 conditions.
void BM_QuoteMatrix(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    QTemporaryDir out;
    // Both folders are global program state and are set before the export runs. The program folder
    // comes from the build's definition, the settings folder is the temporary directory, and both
    // end in a slash.
    g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
    g_program.SettingsFolder = out.path() + u'/';
    TopicDatabase& db = StoreAccess::Writable(project.shell.doc);
    const QList<ActivationCondition> conditions = FourConditions(db);
    const QList<qint32> codes = CodesWithCodings(db, 10);
    // The goal holds for exactly this size; with fewer codes or conditions the time would describe
    // a smaller matrix.
    if (conditions.size() != 4 || codes.size() != 10) {
        state.SkipWithError("no variable or too few codes");
        return;
    }
    QString written;
    // The export puts the path of its file into `written`, from which the size is read after the
    // loop.
    for (auto _ : state)
        if (!AnalysisTable::ExportQuoteMatrix(project.shell.doc, conditions, codes, false, &written)) {
            state.SkipWithError("the quote matrix was not written");
            return;
        }
    state.counters["kilobytes"] = double(QFileInfo(written).size()) / 1024;
}
BENCHMARK(BM_QuoteMatrix)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Goal: at most 0.2 s for 3,000 codes and 4 conditions.
void BM_CrosstabCounts(benchmark::State& state)
{
    OpenLargeProject project;
    if (!project.Open(state))
        return;
    TopicDatabase& db = StoreAccess::Writable(project.shell.doc);
    const QList<ActivationCondition> conditions = FourConditions(db);
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Codes, codes);
    // Takes the first 3,000 codes, or all of them if the project has fewer; the "codes" counter
    // shows how many it really were.
    codes = codes.mid(0, 3000);
    QList<qint32> codings;
    QList<qint32> documents;
    for (auto _ : state)
        AnalysisTable::CollectAnalysisTableCodings(project.shell.doc, conditions, codes, codings, documents, false);
    state.counters["codes"] = double(codes.size());
    // Reports the last entry of the list, not its length. The test for an empty list is needed
    // because back() must not be called on one.
    state.counters["codings_counted"] = codings.isEmpty() ? 0 : codings.back();
}
BENCHMARK(BM_CrosstabCounts)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Goal: at most 10 s for a 5 MB text with 2,000 codings.
void BM_CodedTextPrint(benchmark::State& state)
{
    QTemporaryDir out;
    // Replaces the print dialog for the whole program, so the earlier runner is kept and put back
    // after the loop.
    const PrintDialogRunner previous = PrintIntoPdf(out.filePath(QStringLiteral("coded.pdf")));
    QTextDocument text;
    CodedTextPrintSource source;
    FillLongCodedText(text, source);
    int pages = 0;
    for (auto _ : state) {
        // Made anew inside the loop, so constructing the engine is timed along with printing;
        // filling the text is not.
        CCodedTextPrintEngine engine(source, true);
        if (!engine.Print()) {
            state.SkipWithError("nothing printed");
            // Leaves only the loop: a return here would skip restoring the print dialog runner.
            break;
        }
        pages = engine.PagesPrinted();
    }
    SetPrintDialogRunner(previous);
    state.counters["pages"] = pages;
    state.counters["codings"] = double(source.codings.size());
}
BENCHMARK(BM_CodedTextPrint)->Unit(benchmark::kSecond)->Iterations(1);

/// The report of 30,006 retrieved segments, some thousand pages more than one
/// layout of the text can hold. Goal: every page printed, in bounded memory.
void BM_LongSegmentListPrint(benchmark::State& state)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("segments.pdf"));
    const PrintDialogRunner previous = PrintIntoPdf(file);
    // Filled once, before the loop, so only Print() is measured.
    CPrintEngine engine(QStringLiteral("Project: Large"), QStringLiteral("today"));
    {
        // The cursor lives in a block of its own and is gone before the document is printed.
        QTextCursor cursor(engine.RichEdit().GetDocument());
        const QString text = QStringLiteral("The interview went on about the work, the town and the years before. ");
        for (int n = 1; n <= 30'006; ++n) {
            // As the segments pane reports a segment: four lines of heading,
            // the text, an empty line.
            const QStringList lines = {
                QStringLiteral("Document:\tInterview %1").arg(n % 400),
                QStringLiteral("Weight:\t100"),
                QStringLiteral("Paragraphs:\t%1 - %2").arg(n % 90).arg(n % 90 + 1),
                QStringLiteral("Code:\t\tTopics\\Work"),
                text.repeated(4 + n % 5),
                QString(),
            };
            for (const QString& line : lines) {
                // A new paragraph starts before every line but the very first, so the document
                // does not open with an empty one. With six lines per segment this makes 30,006 *
                // 6 = 180,036 paragraphs.
                if (!cursor.atStart())
                    cursor.insertBlock();
                cursor.insertText(line);
            }
        }
    }
    int pages = 0;
    for (auto _ : state) {
        if (!engine.Print()) {
            state.SkipWithError("not printed");
            break;
        }
        pages = engine.PagesPrinted();
    }
    SetPrintDialogRunner(previous);
    // Catches a print that reported success but stopped early, for instance after the first
    // layout's share of the pages.
    if (pages < 3000) {
        // The named string keeps the characters alive while the pointer from c_str() is in use.
        const std::string message = QStringLiteral("only %1 pages printed").arg(pages).toStdString();
        state.SkipWithError(message.c_str());
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_LongSegmentListPrint)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

KORVAN_GUI_BENCHMARK_MAIN()
