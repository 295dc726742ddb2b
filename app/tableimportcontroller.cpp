// The frame's table imports: variables of documents and codes, documents
// with coded segments, code lists and the activation list. The frame asks
// for files and answers; reading rows is the imports' work.

#include "app/tableimportcontroller.h"

#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/fileprompts.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/openlistwindows.h"
#include "app/projectopen.h"
#include "app/tableprompts.h"
#include "app/textviewerdlg.h"
#include "foundation/sharedtexts.h"

#include "document/kordoc.h"
#include "exchange/exchangeids.h"
#include "exchange/importcolumnsdlg.h"
#include "exchange/tableimports.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "store/storeids.h"

namespace {

namespace TableText {
constexpr int Documents = SharedText::DocumentsHeading;
constexpr int EmptyCellsQuestion = 211010;
constexpr int OpenCodeList = 211016;
constexpr int ImportSegments = 211019;
constexpr int ListNotRead = 211030;
}  // namespace TableText

using tableprompts::AskFiles;
using tableprompts::DefaultWorkbookType;
using tableprompts::VariablesFilter;

/// The message of a file that could not be read: its path, two blanks, the
/// text and the reason.
void ShowNotRead(const QString& path, const QString& reason)
{
    // All three texts go in with one arg() call, so a path that holds "%2" is not itself taken for
    // a place marker. Chained calls would replace inside the path.
    ShowMessage(QStringLiteral("%1  %2\n%3").arg(path, LoadString(TableImportText::NotImported), reason),
                MessageKind::Warning);
}

}  // namespace

// Apart from the document pointer, what is passed in is kept by reference, so it must outlive the
// controller, and later changes to the views or the context target are seen here. The QObject base
// gets no parent, so this constructor ties the lifetime to nothing.
TableImportController::TableImportController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                                             ContextTarget& target, const OpenListWindows& lists)
    : m_document(document), m_services(services), m_views(views), m_target(target), m_lists(lists)
{
}

TableImportController::~TableImportController() = default;

bool TableImportController::VariablesWindowOpen() const
{
    return m_lists.Window(OpenListWindows::Variables) != nullptr;
}

// True means that the id belongs here, not that something was imported: a cancelled prompt or a
// closed project still gives true.
bool TableImportController::OnCommand(int id)
{
    switch (id) {
    case TableCommand::ImportDocumentVariables: ImportVariablesTable(false); return true;
    case TableCommand::ImportCodeVariables: ImportVariablesTable(true); return true;
    default: return false;
    }
}

// Only the menu state is decided here. ImportVariablesTable tests the document again, so it does
// not rely on this state being up to date.
bool TableImportController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case TableCommand::ImportDocumentVariables:
    case TableCommand::ImportCodeVariables: ui.Enable(IsProjectOpen(m_document)); return true;
    default: return false;
    }
}

void TableImportController::ShowTableHint(int kind)
{
    // A hint only: what the user answers changes nothing.
    CTextViewerDlg hint(m_services.Window(), g_program.ProgramFolder, kind);
    hint.exec();
}

// Imports one table as variables of codes or of documents. The parent code is copied out of the
// shared context target before the prompt runs, so a target that changes meanwhile has no effect.
// A parent of 0 stands for document variables and for a code import whose target is not a code.
void TableImportController::ImportVariablesTable(bool codes)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // From the code tree's menu the variables go below the code clicked.
    const qint32 parent = codes && m_target.kind == ObjectKind::Codes ? m_target.item : 0;
    // A cancelled prompt gives an empty list, from which value(0) makes an empty path; the test
    // below then covers it without an index check.
    const QString path =
        AskFiles(FilePromptKind::OpenFile, TableText::Documents, VariablesFilter(), DefaultWorkbookType()).value(0);
    if (path.isEmpty())
        return;
    PumpUiMessages();
    // Noted before the import because it is used twice: the import itself receives it, and
    // afterwards it decides whether the window must be made again.
    const bool listOpen = VariablesWindowOpen();
    QString text;
    // Only workbooks are turned into text here. Past this block an empty text therefore means a
    // file of another type, for which the import gets the path.
    if (tableimport::IsWorkbookFile(path)) {
        QString error;
        if (!tableimport::ReadExcelSheetText(path, text, &error)) {
            ShowNotRead(path, error);
            return;
        }
        if (text.isEmpty())
            return;   // an empty sheet holds nothing to import
    }
    ImportColumnsDialogChooser chooser(m_services.Window());
    // The variables window shows the variables it was opened with: it is
    // made again so that new ones become columns.
    if (TableImports(*document, chooser).ImportVariablesTable(path, text, listOpen, codes, parent) && listOpen)
        emit VariablesWindowOutdated();
}

// Runs each chosen table as an import of its own, in the order of the list. The hint comes first,
// then the files, then the question; nothing is read until all are answered. One chooser serves
// the whole series.
void TableImportController::ImportCodedSegmentTables()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    ShowTableHint(CTextViewerDlg::TableImport);
    const bool listOpen = VariablesWindowOpen();
    const QStringList paths =
        AskFiles(FilePromptKind::OpenFiles, TableText::ImportSegments, VariablesFilter(), QStringLiteral("txt"));
    if (paths.isEmpty())
        return;
    // Asked once, after the files are known; the answer holds for every table of the series.
    const bool emptyNoCoding = AskYesNo(LoadString(TableText::EmptyCellsQuestion));
    PumpUiMessages();
    ImportColumnsDialogChooser chooser(m_services.Window());
    for (const QString& path : paths) {
        QString text;
        QString error;
        // An unreadable file ends the series; what came in before stays.
        if (!tableimport::ReadImportFile(path, text, &error)) {
            ShowNotRead(path, error);
            return;
        }
        // A table whose import returns false is only skipped, and the next one is tried, unlike an
        // unreadable file, which ends the loop.
        if (!TableImports(*document, chooser).ImportCodedSegmentsTable(text, emptyNoCoding, listOpen))
            continue;
        if (m_views.documentTree)
            m_views.documentTree->UpdateAllItems();
        // Sent after each imported table and not once behind the loop, because a later unreadable
        // file returns from inside it. The window would then miss the variables that had already
        // come in.
        if (listOpen)
            emit VariablesWindowOutdated();
    }
}

// Unlike the other imports, this one ends in a message both ways: the report is shown as
// information or as a warning, depending on ok. The code tree is refreshed only on success.
void TableImportController::ImportCodeList()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    ShowTableHint(CTextViewerDlg::CodeTableImport);
    const QString path =
        AskFiles(FilePromptKind::OpenFile, TableText::OpenCodeList, VariablesFilter(), QStringLiteral("txt")).value(0);
    if (path.isEmpty())
        return;
    QString text;
    QString error;
    if (!tableimport::ReadImportFile(path, text, &error)) {
        ShowNotRead(path, error);
        return;
    }
    ImportColumnsDialogChooser chooser(m_services.Window());
    bool ok = false;
    const QString report = TableImports(*document, chooser).ImportCodeListText(text, &ok);
    ShowMessage(report, ok ? MessageKind::Information : MessageKind::Warning);
    if (ok && m_views.codeTree)
        m_views.codeTree->UpdateAllItems();
}

void TableImportController::ActivateCodesFromListFile()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::OpenCodeList);
    if (path.isEmpty())
        return;
    // No return may come between this and EndWait(). The result is tested only afterwards, so the
    // wait state is over before a message opens.
    BeginWait();
    CKorDoc::ListActivation outcome;
    const bool read = document->ActivateCodesFromList(path, &outcome);
    EndWait();
    if (!read) {
        ShowNotRead(path, LoadString(TableText::ListNotRead));
        return;
    }
    // A list that was read counts as success even if some rows found no place, so the status is
    // updated before those rows are reported.
    m_services.UpdateStatus();
    const QString leftOut = tableimport::UnplacedRowsText(
        outcome.unknown, outcome.several, outcome.lines,
        {TableImportText::ListRowsLeftOut, TableImportText::ListLinesUnknown, TableImportText::ListLinesSeveral});
    if (!leftOut.isEmpty())
        ShowMessage(leftOut, MessageKind::Warning);
}
