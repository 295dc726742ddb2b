// The frame's table exports: variables of documents and codes, and the
// whole project as one workbook. The frame asks for files; writing rows is
// the exports' work.

#include "app/printcontroller.h"

#include "app/appids.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "app/tableprompts.h"
#include "foundation/sharedtexts.h"

#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "exchange/exchangeids.h"
#include "exchange/projectworkbooks.h"
#include "exchange/tableexports.h"
#include "exchange/tableimports.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "panes/listids.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topictable.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

namespace TableText {
constexpr int Documents = SharedText::DocumentsHeading;
constexpr int FilterText = SharedText::FilterText;
constexpr int ExportDocumentVariables = 211017;
constexpr int ExportCodeVariables = 211018;
constexpr int ProjectWorkbook = 211032;
constexpr int SheetNotWritten = 211033;
constexpr int DocumentSystem = SharedText::DocumentSystem;
constexpr int CodeSystem = SharedText::CodeSystem;
constexpr int SheetTooLongForXls = 218752;   ///< "%1" the sheet, "%2" its rows, "%3" the rows of an .xls sheet
}  // namespace TableText

constexpr int kProjectWorkbook = 620;

QString TextFilter()
{
    return LoadString(TableText::FilterText) + QStringLiteral(" (*.txt *.csv)");
}

QString ExportFolder()
{
    return g_program.ExportFolder.isEmpty() ? QDir::homePath() : g_program.ExportFolder;
}

using tableprompts::AskFiles;
using tableprompts::DefaultWorkbookType;
using tableprompts::VariablesFilter;

void ShowNotWritten(const QString& path, const QString& reason)
{
    ShowMessage(LoadString(ExportText::NotWritten).arg(QFileInfo(path).fileName(), reason), MessageKind::Error);
}

/// Why the project's lists do not fit the sheets of an ".xls" book: the
/// first sheet (in the book's order) with more rows below its heading than
/// such a sheet holds, with its count; empty when all fit.
QString SheetTooLongForXls(const CKorDoc& document)
{
    const struct {
        qint32 topic;
        int title;
    } sheets[] = {
        {ObjectKind::Memos, ListText::MemosCount},
        {ObjectKind::Codings, ExportText::CodingsTitle},
        {ObjectKind::Documents, TableText::Documents},
    };
    for (const auto& sheet : sheets) {
        const qint64 rows = document.GetQueries().RowCount(sheet.topic);
        if (rows + 1 > kXlsSheetRows)
            return LoadString(TableText::SheetTooLongForXls)
                .arg(LoadString(sheet.title), QLocale().toString(rows), QLocale().toString(kXlsSheetRows));
    }
    return QString();
}

/// Empties a list topic that was empty before a workbook filled it.
void EmptyTopic(CKorDoc& document, qint32 topic)
{
    const QList<qint32> keys = document.GetQueries().Keys(topic);
    // A row already gone needs no removing.
    for (const qint32 key : std::as_const(keys))
        static_cast<void>(document.RemoveListRow(topic, key));
}

}  // namespace

bool PrintController::OnTableCommand(int id)
{
    switch (id) {
    case TableCommand::ExportDocumentVariables: ExportVariablesTable(false); return true;
    case TableCommand::ExportCodeVariables: ExportVariablesTable(true); return true;
    case kProjectWorkbook: ExportProjectWorkbook(); return true;
    default: return false;
    }
}

bool PrintController::OnUpdateTableCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case TableCommand::ExportDocumentVariables:
    case TableCommand::ExportCodeVariables:
    case kProjectWorkbook: ui.Enable(IsProjectOpen(m_document)); return true;
    default: return false;
    }
}

void PrintController::ExportVariablesTable(bool codes)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const QString name = LoadString(TableText::Documents);
    if (codes) {
        // Code variables go to text tables only.
        const QString path = AskFiles(FilePromptKind::SaveFile, TableText::ExportCodeVariables, TextFilter(),
                                      QStringLiteral("txt"), QDir(ExportFolder()).filePath(name + QStringLiteral(".txt")))
                                 .value(0);
        if (path.isEmpty())
            return;
        const bool unicode = AskYesNo(LoadString(ListText::AskUnicode));
        PumpUiMessages();
        BeginWait();
        const TableExportOptions options = unicode ? TableExportOption::Unicode : TableExportOption::None;
        // A failed export has told the user why itself.
        static_cast<void>(document->GetExports().WriteTabTextFile(*document, path, nullptr,
                                                                  options | TableExportOption::CodeVariables));
        EndWait();
        return;
    }
    const QString type = DefaultWorkbookType();
    const QString path = AskFiles(FilePromptKind::SaveFile, TableText::ExportDocumentVariables, VariablesFilter(), type,
                                  QDir(ExportFolder()).filePath(name + u'.' + type))
                             .value(0);
    if (path.isEmpty())
        return;
    PumpUiMessages();
    if (tableimport::IsWorkbookFile(path)) {
        QString written = path;
        projectworkbooks::ExportDocumentVariables(*document, written, name, true);
        return;
    }
    const bool unicode = AskYesNo(LoadString(ListText::AskUnicode));
    BeginWait();
    // A failed export has told the user why itself.
    static_cast<void>(document->GetExports().WriteTabTextFile(
        *document, path, nullptr, unicode ? TableExportOption::Unicode : TableExportOption::None));
    EndWait();
}

void PrintController::ExportProjectWorkbook()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const QString type = DefaultWorkbookType();
    const QString stem = QFileInfo(document->GetEngine()->GetPath()).completeBaseName();
    const QString filter = LoadString(ListText::FilterExcel) +
                           (type == u"xlsx" ? QStringLiteral(" (*.xlsx *.xls)") : QStringLiteral(" (*.xls *.xlsx)"));
    QString path = AskFiles(FilePromptKind::SaveFile, TableText::ProjectWorkbook, filter, type,
                            QDir(ExportFolder()).filePath(stem + u'.' + type))
                       .value(0);
    if (path.isEmpty())
        return;
    PumpUiMessages();
    // The book is written whole under a temporary name and renamed into
    // place: an existing file stays until the new one is there.
    CWorkbook book;
    // Every sheet is written row after row: rows go to disk as they are
    // done, which the coding sheet of a large project needs.
    book.SetConstantMemory(true);
    QString error;
    if (!book.CreateFor(path, &error)) {
        if (!error.isEmpty())
            ShowNotWritten(path, error);
        return;
    }
    // Said at once, before seconds of writing sheets that cannot be saved.
    if (const QString tooLong = book.IsXml() ? QString() : SheetTooLongForXls(*document); !tooLong.isEmpty()) {
        ShowNotWritten(path, tooLong);
        return;
    }
    BeginWait();
    const QString work = LoadString(ExportText::ProjectToExcel);
    ShowWaitWindow(work);
    // The window's Cancel stops the sheet being written and the book goes
    // unsaved.
    const WaitCancelScope cancellable;
    const QString failed = WriteWorkbookSheets(*document, book, work);
    SetWaitHeading(QString());
    SetWaitText(LoadString(FoundationText::WaitHeadingAndStep).arg(work, QFileInfo(path).fileName()));
    QString saved;
    const bool written = failed.isEmpty() && book.Save(path, &saved, &error);
    const bool cancelled = !written && WaitCancelAsked();
    CloseWaitWindow();
    EndWait();
    if (cancelled) {
        TellExportCancelled(path);
        return;
    }
    if (!written) {
        ShowNotWritten(path, failed.isEmpty() ? error : failed);
        return;
    }
    TableExports::OpenResult(saved);
}

QString PrintController::WriteWorkbookSheets(CKorDoc& document, CWorkbook& book, const QString& work)
{
    const ProjectQueries& queries = document.GetQueries();
    QString failed;
    // Each sheet's counts are shown under the work and the sheet's name.
    const auto begin = [&](int title) {
        SetWaitHeading(QString());
        SetWaitText(LoadString(FoundationText::WaitHeadingAndStep).arg(work, LoadString(title)));
        SetWaitHeading(LoadString(FoundationText::WaitHeadingAndStep).arg(work, LoadString(title)));
    };
    const auto sheet = [&](bool written, int title) {
        if (!written && failed.isEmpty())
            failed = LoadString(TableText::SheetNotWritten).arg(LoadString(title));
    };
    if (CTreePaneBase* tree = m_views.documentTree) {
        begin(TableText::DocumentSystem);
        sheet(tree->ExportToExcel(book, LoadString(TableText::DocumentSystem), false), TableText::DocumentSystem);
    }
    if (CTreePaneBase* tree = m_views.codeTree) {
        begin(TableText::CodeSystem);
        sheet(tree->ExportToExcel(book, LoadString(TableText::CodeSystem), false), TableText::CodeSystem);
    }
    for (const qint32 topic : {qint32(ObjectKind::Memos), qint32(ObjectKind::Codings)}) {
        const int title = topic == ObjectKind::Memos ? ListText::MemosCount : ExportText::CodingsTitle;
        begin(title);
        const QList<qint32> keys = queries.Keys(topic);
        QString none;
        sheet(document.GetExports().ExportRetrievedSegments(document, topic, keys, none, false, &book), title);
    }
    QString none;
    begin(TableText::Documents);
    sheet(projectworkbooks::ExportDocumentVariables(document, none, LoadString(TableText::Documents), false, &book),
          TableText::Documents);
    // The variable overview and the link table are built for the book; a
    // list window that showed them keeps its rows.
    for (const qint32 topic : {qint32(ObjectKind::DocumentVariables), qint32(ObjectKind::MapLinks)}) {
        const int title = topic == ObjectKind::DocumentVariables ? ExportText::VariablesTitle : ExportText::LinksTitle;
        begin(title);
        const bool wasEmpty = queries.RowCount(topic) == 0;
        // Without the list topic the table stays empty.
        if (topic == ObjectKind::DocumentVariables)
            static_cast<void>(document.BuildVariableList(false));
        else
            document.GetExports().BuildLinkTable(document, 0, false);
        const QList<qint32> keys = queries.Keys(topic);
        sheet(document.GetExports().ExportRetrievedSegments(document, topic, keys, none, false, &book), title);
        if (wasEmpty)
            EmptyTopic(document, topic);
    }
    return failed;
}
