// The frame's export commands: each asks for a file and its type, keeps the
// type per pane, and hands the pane's content to its writer.

#include "app/printcontroller.h"

#include "app/appids.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "app/projectxmlcommands.h"
#include "foundation/sharedtexts.h"

#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "exchange/exchangeids.h"
#include "exchange/tableexports.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/savename.h"
#include "foundation/stringstore.h"
#include "foundation/tabledata.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "panes/listids.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "platform/files/completesavefile.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QDir>
#include <QFileInfo>

namespace {

namespace ExportCommandText {
constexpr int DocumentSystem = SharedText::DocumentSystem;
constexpr int CodeSystem = SharedText::CodeSystem;
constexpr int Segments = SharedText::Codings;
constexpr int CodeMatrix = SharedText::CodeMatrix;
constexpr int FilterRtf = SharedText::RichTextFilter;
constexpr int FilterHtml = SharedText::HtmlFilter;
constexpr int FilterText = SharedText::FilterText;
constexpr int NumberedParagraphs = 101020;
constexpr int ActivatedOnly = SharedText::OnlyActivatedDocumentsAndCodes;
constexpr int NoContent = 200009;
constexpr int TypeNotOffered = 220421;
}  // namespace ExportCommandText

constexpr int kFirstExportCommand = 612;
constexpr int kLastExportCommand = 622;
// These two ids lie outside 612 to 622, so OnExportCommand and OnUpdateExportCommand test them
// separately.
constexpr int kSegmentsHtml = 611;
constexpr int kSegmentsTable = 658;

// One key name serves all panes; the profile section passed along with it keeps their types apart.
const QString kTypeKey = QStringLiteral("ExportFileType");

enum class Entry { Excel, Rtf, Html, Text };

/// An entry's filter; the workbook entry names first the type offered.
QString EntryText(Entry entry, const QString& type)
{
    // A type of xlsx or xls decides by itself; anything else, such as rtf, leaves it to the
    // ExcelFormat option. With type "rtf" and option 1 the filter reads "(*.xlsx *.xls)", with
    // another option value "(*.xls *.xlsx)".
    const bool xlsx = type == u"xlsx" || (type != u"xls" && g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1);
    switch (entry) {
    case Entry::Excel:
        return LoadString(ListText::FilterExcel)
            + (xlsx ? QStringLiteral(" (*.xlsx *.xls)") : QStringLiteral(" (*.xls *.xlsx)"));
    case Entry::Rtf: return LoadString(ExportCommandText::FilterRtf) + QStringLiteral(" (*.rtf)");
    case Entry::Html: return LoadString(ExportCommandText::FilterHtml) + QStringLiteral(" (*.htm)");
    case Entry::Text: return LoadString(ExportCommandText::FilterText) + QStringLiteral(" (*.txt *.csv)");
    }
    return {};
}

QString DefaultWorkbookType()
{
    return g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

QString RememberedType(const QString& section)
{
    // The result may be a type that is no workbook, such as rtf, htm or csv, since RememberType
    // stores whatever suffix was written; callers use it to put the matching filter first.
    return PrivateProfile(g_program.ProfilePath).GetString(section, kTypeKey, DefaultWorkbookType());
}

/// Kept once the export wrote its file: a name refused, or of a type the
/// export does not write, is no proposal for the next one.
void RememberType(const QString& section, const QString& path)
{
    // The suffix is stored as it stands in the name, without the dot and with its case kept; the
    // callers therefore compare it with rtf, htm, txt or csv regardless of case.
    PrivateProfile(g_program.ProfilePath).WriteString(section, kTypeKey, QFileInfo(path).suffix());
}

bool IsExcel(const QString& extension)
{
    // The comparison is case-sensitive, so callers pass the suffix in lower case.
    return extension == u"xls" || extension == u"xlsx";
}

/// The save dialog: the entries in the order given, the remembered type as
/// default suffix, the title made safe as the proposed name. Empty when
/// cancelled. An export that judges the name's type first asks itself
/// before it replaces a file (TypeWrittenAndMayReplace), not the dialog.
QString AskExportFile(const QString& title, const QList<Entry>& entries, const QString& type,
                      bool askBeforeReplacing = true)
{
    QStringList filters;
    for (const Entry entry : entries)
        filters.append(EntryText(entry, type));
    QString name = title;
    // Cleaned before it is joined to the folder: a slash in a document's title would otherwise be
    // read as part of the path.
    SanitizeFileName(name, true);
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(ListText::ExportTitle);
    prompt.filter = filters.join(QStringLiteral(";;"));
    prompt.defaultSuffix = type;
    prompt.askBeforeReplacing = askBeforeReplacing;
    // Without an export folder set, the home folder is proposed. A title "Codes" with type "xlsx"
    // gives "Codes.xlsx" in that folder.
    prompt.path = QDir(g_program.ExportFolder.isEmpty() ? QDir::homePath() : g_program.ExportFolder)
                      .filePath(name + u'.' + type);
    // `value(0)` yields an empty string for an empty list, so callers need to test just for an
    // empty path.
    return PromptForFiles(prompt).value(0);
}

void ShowNotWritten(const QString& path, const QString& reason)
{
    ShowMessage(LoadString(ExportText::NotWritten).arg(QFileInfo(path).fileName(), reason),
                MessageKind::Error);
}

/// Whether the export writes files of the chosen name's type; where it
/// does not, the user hears that nothing was written, and the type is not
/// kept for the next export.
bool WritesType(const QString& path, std::initializer_list<const char*> types)
{
    // Lower-cased first, so "Report.XLS" passes where "xls" is listed. A name without a suffix
    // gives an empty extension, matches nothing in the list and is refused.
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const char* type : types)
        if (extension == QLatin1String(type))
            return true;
    ShowNotWritten(path, LoadString(ExportCommandText::TypeNotOffered).arg(extension));
    return false;
}

/// For a name from a dialog that asked nothing: the type first, then
/// whether a file of that name may be replaced.
bool TypeWrittenAndMayReplace(const QString& path, std::initializer_list<const char*> types)
{
    // The order matters: with a refused type `&&` stops before MayReplaceFile, so the user is not
    // asked about replacing a file that would not be written.
    return WritesType(path, types) && MayReplaceFile(path);
}

/// The hourglass after the file dialog has gone from the screen.
void WaitWithCursor()
{
    // Pending messages are handled first so that the closed dialog is repainted before the long
    // work blocks the event loop. Callers must balance this with EndWait on success and on failure
    // alike.
    PumpUiMessages();
    BeginWait();
}

}  // namespace

// Table commands are asked first, then the id must be in the export range or be 611 or 658. False
// means the id belongs to someone else; true means it was taken, even when there was no project or
// the user cancelled.
bool PrintController::OnExportCommand(int id)
{
    if (OnTableCommand(id))
        return true;
    if ((id < kFirstExportCommand || id > kLastExportCommand) && id != kSegmentsHtml && id != kSegmentsTable)
        return false;
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return true;
    // There is no default case: an id in the range without a case, such as 620 if OnTableCommand
    // declined it, does nothing here and is still reported as handled.
    switch (id) {
    case 612:
    case 613: ExportTree(id); break;
    case 614:
    case 615: ExportBrowserDocument(); break;
    case 616:
    case 617: ExportSegments(*document); break;
    case 618: ExportDocumentFolders(*document); break;
    case 619: ExportCodeMatrix(*document); break;
    case kSegmentsHtml:
    case kSegmentsTable: ExportSegmentsAtOnce(*document, id == kSegmentsHtml); break;
    case 621: ExportProjectXml(*document); break;
    case 622: ExportReportXml(*document, m_services.Window(), m_views.documentTree); break;
    }
    return true;
}

void PrintController::ExportTree(int id)
{
    // The two trees are of different classes, so both are cast to their common base to give the
    // conditional one type. A null pointer stays null through the cast and is caught below.
    CTreePaneBase* tree = id == 612 ? static_cast<CTreePaneBase*>(m_views.documentTree)
                                    : static_cast<CTreePaneBase*>(m_views.codeTree);
    if (!tree)
        return;
    // The memo question is put for the code tree alone, and before the file dialog; cancelling the
    // dialog discards the answer.
    const bool memos = id == 613 && AskYesNo(LoadString(AppText::CodeMemosToo));
    const QString section = id == 612 ? QStringLiteral("TextsCtrl") : QStringLiteral("CodewordsCtrl");
    const QString type = RememberedType(section);
    // The remembered type decides which filter stands first: "rtf" puts RTF on top, any other
    // value the workbook.
    const QList<Entry> entries = type.compare(u"rtf", Qt::CaseInsensitive) == 0 ? QList{Entry::Rtf, Entry::Excel}
                                                                               : QList{Entry::Excel, Entry::Rtf};
    const QString title = LoadString(id == 612 ? ExportCommandText::DocumentSystem : ExportCommandText::CodeSystem);
    const QString path = AskExportFile(title, entries, type, false);
    // The dialog was told not to ask about replacing, so this check must come before anything is
    // written.
    if (path.isEmpty() || !TypeWrittenAndMayReplace(path, {"xls", "xlsx", "rtf"}))
        return;
    WaitWithCursor();
    const QString extension = QFileInfo(path).suffix().toLower();
    QString error;
    QString saved;
    // ExportToExcel writes both formats; the third argument is true for xls and xlsx and false for
    // rtf. The file opened afterwards is the one reported in `saved`, not necessarily `path`. A
    // failure that leaves `error` empty shows no message here.
    if (tree->ExportToExcel(path, memos, IsExcel(extension), false, &saved, &error)) {
        RememberType(section, path);
        TableExports::OpenResult(saved);
    } else if (!error.isEmpty())
        ShowNotWritten(path, error);
    EndWait();
}

void PrintController::ExportSegments(CKorDoc& document)
{
    SegmentsCtrl* segments = m_views.segments;
    if (!segments)
        return;
    const QString section = QStringLiteral("SegmentsCtrl");
    QList<qint32> codings;
    segments->GetSegmentIds(codings);
    // More segments than an ".xls" sheet holds: the ".xlsx" is offered.
    const QString type = WorkbookExtensionFor(RememberedType(section), codings.size() + 1);
    // The workbook stands first unless the type is rtf or htm; the other two entries follow, so
    // the user can still switch format in the dialog.
    QList<Entry> entries{Entry::Excel, Entry::Html, Entry::Rtf};
    if (type.compare(u"rtf", Qt::CaseInsensitive) == 0)
        entries = {Entry::Rtf, Entry::Excel, Entry::Html};
    else if (type.compare(u"htm", Qt::CaseInsensitive) == 0)
        entries = {Entry::Html, Entry::Excel, Entry::Rtf};
    const QString path = AskExportFile(LoadString(ExportCommandText::Segments), entries, type, false);
    if (path.isEmpty() || !TypeWrittenAndMayReplace(path, {"xls", "xlsx", "htm", "rtf"}))
        return;
    WaitWithCursor();
    const QString extension = QFileInfo(path).suffix().toLower();
    // An export that fails says so itself.
    bool written = false;
    if (IsExcel(extension)) {
        QString saved = path;
        // `saved` starts as the chosen path. ExportSegmentsAtOnce passes an empty string in the
        // same place, as it has no name from the user.
        written = document.GetExports().ExportRetrievedSegments(document, ObjectKind::Codings, codings, saved, true,
                                                                nullptr);
    } else if (extension == u"htm") {
        written = document.GetExports().ExportCodingsHtml(document, codings, path);
    } else if (extension == u"rtf") {
        // Set right before the export that uses it. The lambda captures nothing, so it stays valid
        // if the pane keeps it after this method returns.
        segments->SetFileOpener([](const QString& file) {
            TableExports::OpenResult(file);
            return true;
        });
        written = segments->ExportRtf(path, &document);
    }
    // The three branches share this step; a failed export leaves `written` false and the earlier
    // remembered type in place.
    if (written)
        RememberType(section, path);
    EndWait();
}

void PrintController::ExportDocumentFolders(CKorDoc& document)
{
    const QString folder = PromptForExportFolder();
    if (folder.isEmpty())
        return;
    WaitWithCursor();
    // The export goes into a folder named after the project inside the chosen one: "Study" under
    // "D:/Out" starts as "D:/Out/Study". MakeUniqueFolderName gets `root` itself, and the writer
    // runs only if that succeeds. No file type is involved, so none is remembered.
    QString root = QDir(folder).filePath(document.GetProjectName());
    // An export that fails says so itself.
    if (MakeUniqueFolderName(root))
        static_cast<void>(document.GetExports().ExportDocumentFolders(document, root));
    else
        ShowNotWritten(root, QString());
    EndWait();
}

void PrintController::ExportCodeMatrix(CKorDoc& document)
{
    const QString section = QStringLiteral("CodesMatrix");
    const QString type = RememberedType(section);
    // Both txt and csv belong to the single text entry, so either one puts it first.
    const bool text = type.compare(u"txt", Qt::CaseInsensitive) == 0 || type.compare(u"csv", Qt::CaseInsensitive) == 0;
    // Here the dialog itself asks before replacing, since no type is refused afterwards: xls and
    // xlsx give a workbook, whatever else is named is written as text.
    const QString path = AskExportFile(LoadString(ExportCommandText::CodeMatrix),
                                       text ? QList{Entry::Text, Entry::Excel} : QList{Entry::Excel, Entry::Text},
                                       type);
    if (path.isEmpty())
        return;
    TableExportOptions options;
    // The question makes sense only when documents and codes are both activated. With, say, three
    // documents and no code activated it is skipped and the flag stays unset.
    if (document.GetActivation().Count(ObjectKind::Documents) > 0 && document.GetActivation().Count(ObjectKind::Codes) > 0)
        options.setFlag(TableExportOption::ActivatedOnly, AskYesNo(LoadString(ExportCommandText::ActivatedOnly)));
    // The encoding question belongs to text files; a workbook skips it. Both questions come before
    // WaitWithCursor, so they do not appear under the hourglass.
    if (IsExcel(QFileInfo(path).suffix().toLower()))
        options |= TableExportOption::Workbook;
    else
        options.setFlag(TableExportOption::Unicode, AskYesNo(LoadString(ListText::AskUnicode)));
    WaitWithCursor();
    // A failed export has told the user why itself.
    if (document.GetExports().ExportTableExcel(document, path, options))
        RememberType(section, path);
    EndWait();
}

// Works without a dialog: the writers get an empty name, and the remembered type is neither read
// nor changed.
void PrintController::ExportSegmentsAtOnce(CKorDoc& document, bool html)
{
    SegmentsCtrl* segments = m_views.segments;
    if (!segments)
        return;
    QList<qint32> codings;
    segments->GetSegmentIds(codings);
    WaitWithCursor();
    if (html) {
        // An export that fails says so itself.
        static_cast<void>(document.GetExports().ExportCodingsHtml(document, codings, QString()));
    } else {
        QString written;
        // An export that fails says so itself.
        static_cast<void>(document.GetExports().ExportRetrievedSegments(document, ObjectKind::Codings, codings, written,
                                                                        true, nullptr));
    }
    EndWait();
}

bool PrintController::OnUpdateExportCommand(CCmdUI& ui)
{
    if (OnUpdateTableCommand(ui))
        return true;
    // Must accept the same ids as OnExportCommand. They are enabled without looking at the
    // project; OnExportCommand itself returns early when none is open.
    if ((ui.id < kFirstExportCommand || ui.id > kLastExportCommand) && ui.id != kSegmentsHtml
        && ui.id != kSegmentsTable)
        return false;
    ui.Enable();
    return true;
}

void PrintController::ExportBrowserDocument()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    TextCoderWindow* browser = m_views.browser;
    // Checked before the shown document's id and kind are read, as both describe a document that
    // must be there.
    if (!document || !browser || !browser->HasDocument())
        return;
    const qint32 id = browser->GetShownDocument();
    const qint32 kind = browser->GetDocKind();
    const QString title = document->GetQueries().Title(ObjectKind::Documents, id);
    const QString section = QStringLiteral("TextCoderCtrl");
    QString path;
    // Each kind fixes which types the dialog offers. A kind without a case leaves before any
    // dialog appears.
    switch (kind) {
    case TextCoderWindow::RichText: {
        const QString type = RememberedType(section);
        path = AskExportFile(title, type.compare(u"rtf", Qt::CaseInsensitive) == 0 ? QList{Entry::Rtf, Entry::Excel}
                                                                                   : QList{Entry::Excel, Entry::Rtf},
                             type);
        break;
    }
    case TextCoderWindow::Pdf:
    case TextCoderWindow::Picture: {
        // The type follows from the kind and not from the profile. The prompt is built here
        // because AskExportFile knows only the filters in Entry, which has none for pdf or jpg.
        const QString type = kind == TextCoderWindow::Pdf ? QStringLiteral("pdf") : QStringLiteral("jpg");
        QString name = title;
        SanitizeFileName(name, true);
        FilePrompt prompt;
        prompt.kind = FilePromptKind::SaveFile;
        prompt.title = LoadString(ListText::ExportTitle);
        prompt.filter = QStringLiteral("%1 (*.%2)").arg(LoadString(ExportCommandText::FilterText), type);
        prompt.defaultSuffix = type;
        prompt.path = QDir(g_program.ExportFolder.isEmpty() ? QDir::homePath() : g_program.ExportFolder)
                          .filePath(name + u'.' + type);
        path = PromptForFiles(prompt).value(0);
        break;
    }
    // A table has a workbook as its one entry, so the default type comes from the ExcelFormat
    // option and a remembered rtf cannot be proposed.
    case TextCoderWindow::Table: path = AskExportFile(title, {Entry::Excel}, DefaultWorkbookType()); break;
    default: return;
    }
    if (path.isEmpty())
        return;
    const QString extension = QFileInfo(path).suffix().toLower();
    QString sheet = title;
    // A worksheet name may not contain a colon, so "Interview: Part 2" becomes "Interview Part 2".
    // The file name was made from the untouched title and cleaned separately.
    sheet.remove(u':');
    if (kind == TextCoderWindow::RichText) {
        const bool excel = IsExcel(extension);
        // A workbook gets numbered paragraphs without a question; for other types the user
        // decides. The question must stay ahead of BeginWait to keep it from appearing under the
        // hourglass.
        const bool numbered = excel || AskYesNo(LoadString(ExportCommandText::NumberedParagraphs));
        PumpUiMessages();
        BeginWait();
        // A failed export has told the user why itself.
        if (browser->ExportDocument(path, sheet, numbered, excel))
            RememberType(section, path);
        EndWait();
        return;
    }
    PumpUiMessages();
    BeginWait();
    // The content as stored, or the file an external document names.
    QByteArray bytes;
    QString error;
    // The bytes are fetched before the target is opened, so missing content leaves an existing
    // file of that name untouched. The wait ends before the message is shown, and an empty error
    // is replaced by the general text for no content.
    if (!document->GetDocumentContentBytes(id, bytes, &error)) {
        EndWait();
        ShowNotWritten(path, error.isEmpty() ? LoadString(ExportCommandText::NoContent) : error);
        return;
    }
    bool written = false;
    // A table is rebuilt from its bytes and written as a workbook, with the export tried only once
    // loading has succeeded. Pdf and picture bytes go out unchanged.
    if (kind == TextCoderWindow::Table) {
        CTableData table;
        written = table.LoadFromBytes(bytes) && table.ExportExcel(sheet, path, nullptr, &error);
    } else {
        CompleteSaveFile file(path);
        // The chain stops at the first failure: `write` returns -1 or a smaller count when it
        // falls short, and then CommitComplete is not reached. The error text is taken while
        // `file` still exists.
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.CommitComplete();
        if (!written)
            error = file.errorString();
    }
    // Ended before the result is judged, so that the error message does not appear with the
    // hourglass still on.
    EndWait();
    if (written)
        RememberType(section, path);
    else
        ShowNotWritten(path, error);
}
