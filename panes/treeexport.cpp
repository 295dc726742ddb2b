// Writing a tree to a workbook or to rich text.

#include "panes/treepanebase.h"

#include "document/listnotifyinfo.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "ui/printengine.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {

// Column widths of the sheet. The text columns get theirs from their longest text instead, see the
// end of WriteSheet.
constexpr double kCountWidth = 6;
constexpr double kMemoWidth = 50;
const QString kWorkbookFont = QStringLiteral("Verdana");
constexpr double kWorkbookFontSize = 8;
constexpr double kIndentStep = 24;   // pixels a level: a quarter inch in the RTF

/// The rows as one sheet of a book; false when a cell could not be written.
bool WriteSheet(const QList<CTreePaneBase::ExportRow>& rows, const CTreePaneBase::ExportStyle& style,
                bool withMemos, CWorkbook& book, const QString& sheetName, QString* error)
{
    const int normal = book.AddFormat({});
    WorkbookCellFormat headingFormat;
    headingFormat.bold = style.boldHeadings;
    headingFormat.solidFill = style.greyHeadings;
    headingFormat.fillColour = PackWorkbookColour(192, 192, 192);
    const int heading = book.AddFormat(headingFormat);
    CWorkbookSheet* sheet = book.AddSheet(sheetName);
    if (!sheet) {
        if (error)
            *error = QStringLiteral("no sheet could be made");
        return false;
    }
    // The count and memo columns stand right of the deepest text column. With rows in columns 0 to
    // 2 there are 3 text columns, so counts go to column 3 and memos to column 4, or memos to 3
    // when no row has a count. An empty list still has one text column.
    int textColumns = 1;
    for (const auto& row : rows)
        textColumns = std::max(textColumns, row.column + 1);
    const bool counts = std::any_of(rows.cbegin(), rows.cend(), [](const auto& row) { return row.hasCount; });
    const int countColumn = textColumns;
    const int memoColumn = countColumn + (counts ? 1 : 0);
    QList<int> widths(textColumns, 0);
    // The first cell that fails ends both loops, and the return value reports it.
    bool ok = true;
    for (int r = 0; r < rows.size() && ok; ++r) {
        KeepWaitWindowPainted();
        const auto& row = rows[r];
        for (int column = 0; column < textColumns && ok; ++column) {
            if (column == row.column)
                ok = sheet->WriteString(r, column, row.text, row.heading ? heading : normal);
            else
                ok = sheet->WriteBlank(r, column, normal);
        }
        // Measured in UTF-16 units, not pixels. The index is in range because textColumns was
        // taken from the largest row.column.
        widths[row.column] = std::max(widths[row.column], int(row.text.size()));
        if (ok && row.hasCount)
            ok = sheet->WriteNumber(r, countColumn, row.count, normal);
        if (ok && withMemos && !row.memo.isEmpty())
            ok = sheet->WriteString(r, memoColumn, row.memo, normal);
    }
    // A level that no row stands on would have width 0 and so disappear, hence the minimum of 1.
    for (int column = 0; column < textColumns; ++column)
        sheet->SetColumnWidth(column, column, std::max(widths[column], 1));
    if (counts)
        sheet->SetColumnWidth(countColumn, countColumn, kCountWidth);
    if (withMemos)
        sheet->SetColumnWidth(memoColumn, memoColumn, kMemoWidth);
    if (!ok && error)
        *error = QStringLiteral("the sheet %1 could not be written").arg(sheetName);
    return ok;
}

// Nothing is saved before the sheet is complete: each earlier failure returns ahead of Save. The
// sheet takes the file's name up to its last dot, so "plan.old.xls" gives "plan.old".
bool WriteWorkbook(const QList<CTreePaneBase::ExportRow>& rows, const CTreePaneBase::ExportStyle& style,
                   bool withMemos, QString path, QString* savedPath, QString* error)
{
    if (!ResolveWorkbookTarget(path, error))
        return false;
    CWorkbook book;
    if (!book.Create(path)) {
        if (error)
            *error = QStringLiteral("no workbook could be made");
        return false;
    }
    book.SetDefaultFont(kWorkbookFont, kWorkbookFontSize);
    if (!WriteSheet(rows, style, withMemos, book, QFileInfo(path).completeBaseName(), error))
        return false;
    return book.Save(path, savedPath, error);
}

/// The rows as rich text, one paragraph each, in place of the document's text.
void BuildRichText(const QList<CTreePaneBase::ExportRow>& rows, const CTreePaneBase::ExportStyle& style,
                   QTextDocument& document)
{
    document.clear();
    QFont font(style.richTextFont);
    font.setPointSize(10);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    // A cleared document still holds one empty block. The first row formats that block and later
    // rows insert their own; otherwise the text would begin with an empty paragraph.
    bool first = true;
    const auto paragraph = [&](const QString& text, int indent, bool bold, bool italic) {
        // A margin, not the block's indent level, so that the RTF keeps it (\li).
        QTextBlockFormat block;
        // A row at indent 2 gets a margin of 48.
        block.setLeftMargin(indent * kIndentStep);
        QTextCharFormat chars;
        chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        chars.setFontItalic(italic);
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        cursor.insertText(text, chars);
    };
    for (const auto& row : rows) {
        QString text = row.heading ? row.text : style.prefix + row.text;
        // Both values go in with a single arg call, so a "%2" inside a name is not taken for a
        // placeholder. A row "Notes" with count 12 becomes "Notes [12]".
        if (row.hasCount)
            text = QStringLiteral("%1 [%2]").arg(text, QString::number(row.count));
        paragraph(text, row.indent, row.heading && style.boldHeadings, false);
        // The memo stands under its node, one step further in and in italics.
        if (!row.memo.isEmpty())
            paragraph(row.memo, row.indent + 1, false, true);
    }
}

bool WriteRichText(const QList<CTreePaneBase::ExportRow>& rows, const CTreePaneBase::ExportStyle& style,
                   const QString& path, QString* savedPath, QString* error)
{
    QTextDocument document;
    // Only written out: an undo history would keep every row.
    document.setUndoRedoEnabled(false);
    BuildRichText(rows, style, document);
    // Written to a temporary file and renamed into place: a failed write
    // leaves any earlier file whole.
    CompleteSaveFile file(path);
    // The order matters: the commit is reached only after the file was opened and the whole text
    // written, and its own failure counts as a failed export too.
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf::WriteRtf(document)) < 0 || !file.CommitComplete()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (savedPath)
        *savedPath = path;
    return true;
}

}  // namespace

// Asks the owner for the memo's record together with its blobs, since the text is stored as RTF in
// one. An unknown memo, a missing text and RTF that cannot be read give an empty string alike, so
// callers cannot tell these cases apart.
QString CTreePaneBase::MemoPlainText(qint32 memoId)
{
    RecordNotifyInfo memo;
    memo.key = memoId;
    memo.topic = ObjectKind::Memos;
    memo.readBlobs = true;
    FieldValue value;
    if (!SendToOwner(memo) || !memo.found || !memo.row.GetFieldValue(MemoField::Text, value) || !value.GetBlob())
        return {};
    QTextDocument document;
    if (!rtf::ReadRtf(*value.GetBlob(), document).ok)
        return {};
    return document.toPlainText().trimmed();
}

// Collects the rows from ExportRows and hands them to one of two writers: a workbook when excel is
// set, rich text otherwise. The result tells whether the file was written; whether a program could
// then open it does not change it.
bool CTreePaneBase::ExportToExcel(const QString& path, bool withMemos, bool excel, bool openAfter, QString* savedPath,
                                  QString* error)
{
    const QList<ExportRow> rows = ExportRows(withMemos);
    // Filled by the writer. The file is opened from this path and not from the one passed in,
    // which the workbook writer may have resolved to another.
    QString saved;
    const bool written = excel ? WriteWorkbook(rows, GetExportStyle(), withMemos, path, &saved, error)
                               : WriteRichText(rows, GetExportStyle(), path, &saved, error);
    if (!written)
        return false;
    if (savedPath)
        *savedPath = saved;
    if (openAfter)
        QDesktopServices::openUrl(QUrl::fromLocalFile(saved));
    return true;
}

// Adds one sheet to a book that the caller created and will save, so several trees can share a
// workbook.
bool CTreePaneBase::ExportToExcel(CWorkbook& book, const QString& sheetName, bool withMemos, QString* error)
{
    return WriteSheet(ExportRows(withMemos), GetExportStyle(), withMemos, book, sheetName, error);
}

// Fills the print engine's own document with the same paragraphs as the rich text export, so a
// change in BuildRichText shows in print as well.
bool CTreePaneBase::Print(const QString& projectPath, bool withMemos)
{
    CPrintEngine engine(PrintTitle(projectPath), PrintDateText(), this);
    BuildRichText(ExportRows(withMemos), GetExportStyle(), *engine.RichEdit().GetDocument());
    return engine.Print();
}
