// The object list's exports: an Excel workbook, an HTML page, tab text in a
// file and on the clipboard. All take the same columns in display order and
// the same cell texts the list shows; the workbook holds a real column's
// numbers in full, in the list's two-decimal format.

#include "panes/objectlistctrl.h"

#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "foundation/xmldoc.h"
#include "panes/listids.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/storeids.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <cstdio>

namespace {

// One flag for all lists in the process. Export reaches it through OpenWithDesktop after a
// successful write, and SetOpenExportedFiles changes it.
bool g_openExportedFiles = true;

constexpr int kPreviewMinWidth = 70;        // characters of a preview column in a workbook
constexpr double kPictureRowFactor = 0.766; // points of row height per pixel of picture height
constexpr int kPreviewShare = 55;           // percent of the page for the preview column
constexpr qint32 kHitStart = 4;             // search hits: the hit's start position

/// The field of a topic whose column the exports replace by the full text,
/// with its caption; 0 when the topic has none.
struct PreviewColumn {
    qint32 topic;
    qint32 fieldId;
    int captionId;
};
// Field ids repeat between topics, so a row is matched on topic and field together; field 3 is a
// preview for search hits but an ordinary column elsewhere.
constexpr PreviewColumn kPreviewColumns[] = {
    {ObjectKind::Codings, CodingField::Preview, ListText::PreviewCoding},
    {ObjectKind::Memos, 13, ListText::PreviewMemo},
    {ObjectKind::SearchHits, 3, ListText::PreviewHit},
};

// The result points into the constant table and needs no freeing. Null means an ordinary column,
// which keeps its own caption and its list text.
const PreviewColumn* PreviewOf(qint32 topic, qint32 fieldId)
{
    for (const PreviewColumn& column : kPreviewColumns)
        if (column.topic == topic && column.fieldId == fieldId)
            return &column;
    return nullptr;
}

/// TAB, CR and LF inside a cell would shift the columns and rows of tab text.
QString TabSafe(QString text)
{
    // Replacement is one for one, so "a\r\nb" becomes "a", two spaces, "b". The text is taken by
    // value and the caller's string stays as it was.
    for (QChar& ch : text)
        if (ch == u'\t' || ch == u'\r' || ch == u'\n')
            ch = u' ';
    return text;
}

// Types without a case, ShortText among them, become text cells. ExportExcel relies on this when
// it turns a column's type into ShortText.
ObjectCellKind CellKindOf(int type)
{
    switch (type) {
    case FieldType::Integer: return ObjectCellKind::Integer;
    case FieldType::Real: return ObjectCellKind::Real;
    case FieldType::Boolean: return ObjectCellKind::Boolean;
    case FieldType::DateTime: return ObjectCellKind::Date;
    default: return ObjectCellKind::Text;
    }
}

void OpenWithDesktop(const QString& path)
{
    // The result of openUrl is not looked at: the file is already written, so an export counts as
    // done even when no program opens it.
    if (g_openExportedFiles)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace

void ObjectListCtrl::SetOpenExportedFiles(bool open)
{
    g_openExportedFiles = open;
}

// Returns indices into m_columns in display order, not screen positions. The callers use the same
// index for the column record and for the texts that LoadRowTexts fills.
QList<int> ObjectListCtrl::exportedColumns(bool forTextFile) const
{
    QList<int> columns;
    for (const int column : DisplayedColumns()) {
        const ColumnRecord& record = m_columns.at(column);
        if (record.IsColourColumn())
            continue;
        // Frequency columns are dropped from the text file alone; the clipboard, the page and the
        // workbook pass false and keep them.
        if (forTextFile && (record.state & FieldState::FromFrequencies))
            continue;
        columns.append(column);
    }
    return columns;
}

// Chooses the rows to export. A selection wins and is returned unfiltered, so a marked hit the
// user selected is exported even with skipMarkedHits set.
QList<qint32> ObjectListCtrl::exportedKeys(bool selectedOnly, bool skipMarkedHits) const
{
    QList<qint32> keys;
    if (selectedOnly) {
        GetSelection(keys);
        // With nothing selected the request falls through to the whole list instead of giving an
        // empty export.
        if (!keys.isEmpty())
            return keys;
    }
    if (!skipMarkedHits || m_topic != ObjectKind::SearchHits)
        return m_model->Keys();
    // Hits marked by a first character U+0001 in the first column stay out.
    for (const qint32 key : m_model->Keys()) {
        // The mark sits in the text of the first entry of m_columns, whether or not that column is
        // displayed. A row without texts yields an empty string here and is kept.
        QStringList texts;
        LoadRowTexts(key, texts);
        if (!texts.value(0).startsWith(QChar(1)))
            keys.append(key);
    }
    return keys;
}

// Gives the full text or picture behind a preview cell, keeping the last record in m_tooltip.
// False means the topic has no such content; a record that is not found still returns true, with
// empty content.
bool ObjectListCtrl::GetTooltipContent(qint32 key, TooltipContent& content)
{
    if (m_topic != ObjectKind::Codings && m_topic != ObjectKind::Memos && m_topic != ObjectKind::SearchHits)
        return false;
    // A negative key is the request to let go: it empties the cache and destroys the hidden edit
    // control. The exports send -1 when their rows are done.
    if (key < 0) {
        m_tooltipKey = 0;
        m_tooltip = TooltipContent();
        m_hiddenEdit.reset();
        content = TooltipContent();
        return true;
    }
    // Key 0 marks an empty cache, so it must not count as a match.
    if (key == m_tooltipKey && key != 0) {
        content = m_tooltip;
        return true;
    }
    // The cache is emptied and the key noted before loading, so a record that is not found is
    // remembered as empty and not asked for again on the next call with that key.
    m_tooltip = TooltipContent();
    m_tooltipKey = key;
    // The control that turns RTF into plain text is created once and reused for later keys, which
    // spares an export from building one per row.
    if (!m_hiddenEdit)
        m_hiddenEdit = std::make_unique<CRichEditCtrlEx>();
    const auto plainText = [this](const QByteArray* rtf) { return RtfPlainText(*m_hiddenEdit, rtf); };
    RecordNotifyInfo info;
    info.topic = m_topic;
    info.key = key;
    // The text and picture are blobs, so they have to be asked for along with the row.
    info.readBlobs = true;
    send(info);
    if (!info.found) {
        content = m_tooltip;
        return true;
    }
    if (m_topic == ObjectKind::SearchHits && m_parentHooks && m_parentHooks->SearchHitText(key, m_tooltip.text)) {
        // The owner wrote it in the chosen extent.
    } else if (m_topic == ObjectKind::SearchHits) {
        // Without an owner: the paragraph of its document that holds the hit.
        FieldValue document;
        FieldValue start;
        // Field 2 of the hit is the key of its document. Both it and the start position are
        // needed; if either is missing the text stays empty.
        if (info.row.GetFieldValue(2, document) && info.row.GetFieldValue(kHitStart, start)) {
            RecordNotifyInfo text;
            text.topic = ObjectKind::Documents;
            text.key = document.GetInt();
            text.readBlobs = true;
            send(text);
            FieldValue kind;
            FieldValue blob;
            if (text.found && text.row.GetFieldValue(DocumentField::DocType, kind)
                && kind.GetInt() == DocumentKind::RichText && text.row.GetFieldValue(DocumentField::Text, blob)) {
                const QString whole = plainText(blob.GetBlob());
                // A start outside the text is pulled to its nearest end, so the searches below
                // work within the string.
                const qsizetype at = std::clamp<qsizetype>(start.GetInt(), 0, whole.size());
                // The search begins one before the hit, so a line break at the hit itself ends the
                // paragraph and does not start it. With "ab\ncd\nef" and a hit at 4, the break at
                // 2 gives from 3, the next break gives to 5, and the result is "cd". When no break
                // is found, -1 + 1 gives the start of the text.
                const qsizetype from = whole.lastIndexOf(u'\n', at > 0 ? at - 1 : 0) + 1;
                qsizetype to = whole.indexOf(u'\n', at);
                // The last paragraph has no break after it and runs to the end of the text.
                if (to < 0)
                    to = whole.size();
                m_tooltip.text = whole.mid(from, to - from);
            }
        }
    } else if (info.imageMade && !info.image.isEmpty()) {
        // Decoded just to learn the size in pixels; the cache keeps the encoded bytes, which
        // ExportExcel inserts as they are. Its row height comes from the height set here.
        const QImage picture = QImage::fromData(info.image);
        m_tooltip.picture = true;
        m_tooltip.image = info.image;
        m_tooltip.width = picture.width();
        m_tooltip.height = picture.height();
    } else {
        FieldValue blob;
        // Search hits were dealt with above and other topics left at the top, so what is not a
        // coding here is a memo.
        const qint32 field = m_topic == ObjectKind::Codings ? qint32(CodingField::Text) : qint32(MemoField::Text);
        if (info.row.GetFieldValue(field, blob))
            m_tooltip.text = plainText(blob.GetBlob());
    }
    content = m_tooltip;
    return true;
}

// Runs the chosen writer inside RunExport, then reports a failure or opens the result. True means
// a finished file; a cancel returns false without a message.
bool ObjectListCtrl::Export(const QString& path, const QString& title, int kind, bool unicode, bool selectedOnly,
                            QString* savedPath)
{
    QString error;
    // Starts as the requested path. The workbook writer alone is given the chance to change it, so
    // the file opened and reported below is the one really saved.
    QString written = path;
    // The window names the list and the file above its counts and offers a
    // Cancel, which leaves no file.
    const ExportOutcome outcome = RunExport(TableWriterText::ExportListHeading, title, path, [&] {
        if (kind == ExportHtmlPage)
            return ExportHtml(path, title, selectedOnly, &error);
        if (kind == ExportWorkbook)
            return ExportExcel(path, title, selectedOnly, &written, &error);
        // Any kind other than page or workbook is written as tab text, the one format that uses
        // the unicode flag.
        return OpenInExcel(path, unicode, &error);
    });
    if (outcome == ExportOutcome::Cancelled)
        return false;
    if (outcome == ExportOutcome::Failed) {
        ShowMessage(LoadString(ListText::ExportFailed).arg(QFileInfo(path).fileName(), error), MessageKind::Error);
        return false;
    }
    // Set on success only; after a cancel or failure the caller's string is untouched.
    if (savedPath)
        *savedPath = written;
    OpenWithDesktop(written);
    return true;
}

// ---------------------------------------------------------------- HTML

bool ObjectListCtrl::ExportHtml(const QString& path, const QString& title, bool selectedOnly, QString* error)
{
    // These indices, the captions and the widths run in parallel: entry i of each describes the
    // i-th column of the page.
    const QList<int> columns = exportedColumns(false);
    const QList<qint32> keys = exportedKeys(selectedOnly, true);
    QStringList captions;
    QList<int> widths;
    int previewColumn = -1;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnRecord& record = m_columns.at(columns.at(i));
        const PreviewColumn* preview = PreviewOf(m_topic, record.fieldId);
        captions.append(preview ? LoadString(preview->captionId) : record.name);
        // A width of -1 marks a preview column and keeps it out of the measuring below; the others
        // start from the length of their caption.
        widths.append(preview ? -1 : int(captions.last().size()));
        if (preview && previewColumn < 0)
            previewColumn = i;
    }
    // Column shares from the longest text of each column, over all rows.
    for (const qint32 key : m_model->Keys()) {
        QStringList texts;
        LoadRowTexts(key, texts);
        for (int i = 0; i < columns.size(); ++i)
            if (widths.at(i) >= 0)
                widths[i] = std::max(widths.at(i), int(texts.value(columns.at(i)).size()));
    }
    // With a preview column the others divide the remaining 45 percent, without one the full 100.
    widths = HtmlColumnShares(widths, previewColumn >= 0 ? 100 - kPreviewShare : 100);

    BeginWait();
    // The export's own window when Export shows one.
    const bool waitShown = !GetWaitWindow() && ShowWaitWindow();
    // Every return after BeginWait must go through here, or the wait state stays on and the
    // tooltip cache and its edit control stay in memory.
    const auto finish = [&](bool ok) {
        if (waitShown)
            CloseWaitWindow();
        EndWait();
        if (m_topic == ObjectKind::Codings || m_topic == ObjectKind::Memos || m_topic == ObjectKind::SearchHits) {
            TooltipContent none;
            GetTooltipContent(-1, none);
        }
        return ok;
    };

    HtmlTablePage page;
    bool ok = page.Begin(path, title, PackWorkbookColour(RedOf(m_headerColour), GreenOf(m_headerColour), BlueOf(m_headerColour)),
                         captions, widths);
    ExportProgress progress(ListText::ExportProgress, int(keys.size()));
    int done = 0;
    for (const qint32 key : keys) {
        // After a failed Begin or AddRow no further row is tried, and the page's error is picked
        // up below.
        if (!ok)
            break;
        QStringList texts;
        LoadRowTexts(key, texts);
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            const ColumnRecord& record = m_columns.at(columns.at(i));
            QString text = texts.value(columns.at(i));
            if (PreviewOf(m_topic, record.fieldId)) {
                TooltipContent full;
                // The list's text of a preview is cut short, so the full content replaces it. When
                // there is none the short text stays.
                GetTooltipContent(key, full);
                if (full.picture)
                    text = QStringLiteral("<IMAGE>");
                else if (!full.text.isEmpty())
                    text = full.text;
            }
            cells.append(text);
        }
        ok = page.AddRow(cells);
        // The row is counted after it is added. A stop goes through Abandon instead of Finish and
        // leaves error unwritten, since it is not a failure.
        if (!progress.Step(++done)) {
            page.Abandon();
            return finish(false);
        }
    }
    ok = ok && page.Finish();
    if (!ok && error)
        *error = page.Error();
    return finish(ok);
}

// ---------------------------------------------------------------- Excel

bool ObjectListCtrl::ExportExcel(const QString& path, const QString& title, bool selectedOnly, QString* savedPath,
                                 QString* error)
{
    // Lets an exit set the reason and return false in one statement; error may be null.
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QString target = path;
    CWorkbook book;
    // CreateFor and Save receive error themselves, so their failures do not go through fail.
    if (!book.CreateFor(target, error))
        return false;
    book.SetDefaultFont(QStringLiteral("Verdana"), 8);
    const quint32 headerFill = PackWorkbookColour(RedOf(m_headerColour), GreenOf(m_headerColour), BlueOf(m_headerColour));
    const ObjectSheetFormats formats = ObjectSheetFormats::Add(book, headerFill);

    CWorkbookSheet* sheet = book.AddSheet(title);
    if (!sheet)
        return fail(QStringLiteral("the sheet could not be added"));
    sheet->HideGridlines();

    const QList<int> columns = exportedColumns(false);
    const QList<qint32> keys = exportedKeys(selectedOnly, true);
    // The added 1 is the header row: with a limit of 65,536 rows, 65,535 keys still fit. The test
    // stands before BeginWait, so this return has no wait state to undo.
    if (keys.size() + 1 > sheet->MaxRows() || columns.size() > sheet->MaxColumns())
        return fail(QStringLiteral("the list (%1 rows, %2 columns) does not fit one sheet of this format")
                        .arg(keys.size())
                        .arg(columns.size()));

    BeginWait();
    const bool waitShown = !GetWaitWindow() && ShowWaitWindow();
    // types, previews and widths are filled in sheet column order and read by the same index i in
    // the row loop.
    QList<int> types;
    QList<bool> previews;
    QList<int> widths;
    bool ok = true;
    for (int i = 0; i < columns.size() && ok; ++i) {
        const ColumnRecord& record = m_columns.at(columns.at(i));
        const PreviewColumn* preview = PreviewOf(m_topic, record.fieldId);
        FieldDescriptorNotifyInfo info;
        info.topic = m_topic;
        info.fieldId = record.fieldId;
        send(info);
        // The field's own description decides the type; the column record's type serves when no
        // description is found.
        int type = info.found ? info.field.Type : record.type;
        // Such columns become ShortText, which also keeps them out of the value lookup in the row
        // loop, so the cell gets the list's text and not the stored value.
        if ((info.found && info.field.Categorial)
            || (m_topic == ObjectKind::Memos && record.fieldId == MemoField::Source) || record.parentTopic != 0)
            type = FieldType::ShortText;   // shown as text
        types.append(type);
        previews.append(preview != nullptr);
        const QString caption = preview ? LoadString(preview->captionId) : (info.found ? info.field.Name : QString());
        const int n = int(caption.size());
        // The header sets the starting width. A preview column gets at least 70 characters and
        // keeps that width, while other columns may grow with their cells.
        widths.append(preview ? std::max(ObjectHeaderWidth(n), kPreviewMinWidth) : ObjectHeaderWidth(n));
        const bool right = type == FieldType::Integer || type == FieldType::Real || type == FieldType::Boolean
            || type == FieldType::DateTime;
        ok = sheet->WriteString(0, i, caption, right ? formats.headerRight : formats.headerLeft);
    }
    ok = ok && sheet->SetRowHeight(0, CWorkbook::kDefaultRowHeight * 1.2);

    ExportProgress progress(ListText::ExportProgress, int(keys.size()));
    // Rows need a second read, for their stored values, only when a real or date column is
    // exported; other lists skip that cost.
    const bool readRows = types.contains(FieldType::Real) || types.contains(FieldType::DateTime);
    int row = 1;
    bool stopped = false;
    for (const qint32 key : keys) {
        if (!ok || stopped)
            break;
        QStringList texts;
        LoadRowTexts(key, texts);
        // The list shows reals with two decimals; the cell (formatted so)
        // holds the number itself, so that sums over the sheet are right.
        // Dates are looked at too, for the ones that hold none.
        RecordNotifyInfo record;
        if (readRows) {
            record.topic = m_topic;
            record.key = key;
            send(record);
        }
        for (int i = 0; i < columns.size() && ok; ++i) {
            QString text = texts.value(columns.at(i));
            // A date never set shows day 0 in the list; the cell stays blank.
            FieldValue value;
            // A real shown as 2.35 but stored as 2.3456 goes in as 2.3456, so three of them sum to
            // 7.0368 and not 7.05. A value that is neither Real nor missing keeps the list's text.
            if ((types.at(i) == FieldType::Real || types.at(i) == FieldType::DateTime) && record.found
                && record.row.GetFieldValue(m_columns.at(columns.at(i)).fieldId, value)
                && (value.Type == FieldType::Real || value.IsMissing()))
                text = value.ExportText();
            if (previews.at(i)) {
                TooltipContent full;
                GetTooltipContent(key, full);
                if (full.picture) {
                    // The blank gives the cell its format; the picture is laid over it afterwards.
                    ok = sheet->WriteBlank(row, i, formats.longText);
                    if (ok && !full.image.isEmpty()) {
                        // The row is made as tall as the picture: 200 pixels give 0.766 * 200 =
                        // 153.2 points.
                        sheet->SetRowHeight(row, kPictureRowFactor * full.height);
                        ok = sheet->InsertPicture(row, i, full.image, 1.0);
                    }
                } else {
                    ok = sheet->WriteString(row, i, full.text.isEmpty() ? text : full.text, formats.longText);
                }
                // Preview cells skip the width step, or one long text would stretch the column far
                // past its set width.
                continue;
            }
            // Two characters of room are added, so "12.50" asks for 7. The widest cell or the
            // header wins.
            widths[i] = std::max(widths.at(i), int(text.size()) + 2);
            ok = WriteObjectCell(*sheet, row, i, CellKindOf(types.at(i)), text, formats, &ParseDateText);
        }
        ++row;
        // row already points at the next free row, so row - 1 is the number of rows done: 1 after
        // the first key.
        stopped = !progress.Step(row - 1);
    }
    // Widths are applied after the rows because the row loop may still raise them.
    for (int i = 0; i < columns.size() && ok; ++i)
        ok = sheet->SetColumnWidth(i, i, widths.at(i));
    if (m_topic == ObjectKind::Codings || m_topic == ObjectKind::Memos || m_topic == ObjectKind::SearchHits) {
        TooltipContent none;
        GetTooltipContent(-1, none);
    }
    // The wait window stays up while the book is written out, under the
    // export's heading; a book cancelled goes unsaved with its scratch file.
    if (ok && !stopped)
        ExportWait::ShowHeading();
    // The tests run left to right, so a failed or stopped book does not reach Save. Save also
    // reports the path it wrote through savedPath.
    const bool saved = ok && !stopped && book.Save(target, savedPath, error);
    if (waitShown)
        CloseWaitWindow();
    EndWait();
    // A stop leaves ok true and returns false through saved without a reason; only a failed sheet
    // call gets this message.
    if (!ok)
        return fail(QStringLiteral("a cell could not be written"));
    return saved;
}

// ---------------------------------------------------------------- text

QString ObjectListCtrl::tabText(bool forTextFile)
{
    const QList<int> columns = exportedColumns(forTextFile);
    QStringList captions;
    QList<bool> previews;
    for (const int column : columns) {
        const PreviewColumn* preview = PreviewOf(m_topic, m_columns.at(column).fieldId);
        captions.append(TabSafe(preview ? LoadString(preview->captionId) : m_columns.at(column).name));
        previews.append(preview != nullptr);
    }
    QString text = captions.join(u'\t') + QStringLiteral("\r\n");
    // The selected rows, or all when none is selected; marked search hits are kept in tab text,
    // unlike in the page and the workbook.
    const QList<qint32> keys = exportedKeys(true, false);
    // A file's text counts its rows in the wait window and stops at its
    // Cancel, with nothing made.
    std::optional<ExportProgress> progress;
    if (forTextFile)
        progress.emplace(ListText::ExportProgress, int(keys.size()));
    int done = 0;
    for (const qint32 key : keys) {
        // The clipboard has no progress object and runs to the end. For a file, the caption line
        // is cleared too, so no partial text is left.
        if (progress && !progress->Step(++done)) {
            text.clear();
            break;
        }
        QStringList texts;
        // A row whose texts cannot be loaded still gets its line end below, so the number of lines
        // matches the number of keys.
        if (LoadRowTexts(key, texts)) {
            QStringList cells;
            for (int i = 0; i < columns.size(); ++i) {
                QString cell = texts.value(columns.at(i));
                // The preview is cut short; the export holds the whole text.
                if (previews.at(i)) {
                    TooltipContent full;
                    GetTooltipContent(key, full);
                    if (full.picture)
                        cell = QStringLiteral("<IMAGE>");
                    else if (!full.text.isEmpty())
                        cell = full.text;
                }
                // Applied after the full text is put in, because whole paragraphs can hold line
                // breaks that the short preview did not.
                cells.append(TabSafe(cell));
            }
            text += cells.join(u'\t');
        }
        text += QStringLiteral("\r\n");
    }
    // Without a preview column the loop above did not call GetTooltipContent, so there is nothing
    // to release.
    if (previews.contains(true)) {
        TooltipContent none;
        GetTooltipContent(-1, none);
    }
    return text;
}

QString ObjectListCtrl::BuildTabText()
{
    return tabText(false);
}

void ObjectListCtrl::CopyToClipboard()
{
    const QString text = BuildTabText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Writes the tab text to the path; opening the file is left to Export once this has returned true.
bool ObjectListCtrl::OpenInExcel(const QString& path, bool unicode, QString* error)
{
    const QString text = tabText(true);
    // After a cancel the text is empty, and going on would replace the target with a file holding
    // nothing but the mark.
    if (WaitCancelAsked())
        return false;
    // UTF-16 with its mark, or UTF-8 with its mark: no character is lost.
    QByteArray bytes;
    if (unicode) {
        // The encoder adds no byte order mark by default, so it is written by hand. FF FE
        // announces the low byte first, matching Utf16LE: "A" follows as 41 00.
        bytes = QByteArrayLiteral("\xFF\xFE");
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        bytes += encoder.encode(text);
    } else {
        bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    }
    // Written beside the target and renamed into place: a failed write
    // leaves an existing file as it was.
    if (WaitCancelAsked())
        return false;
    CompleteSaveFile file(path);
    // The steps depend on each other and stop at the first failure. Comparing the count catches a
    // short write, and the target is replaced only by the commit at the end.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.CommitComplete()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
