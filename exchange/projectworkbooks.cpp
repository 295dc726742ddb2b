// The quote matrix and the document variables as workbooks.

#include "exchange/projectworkbooks.h"

#include "document/kordoc.h"
#include "document/rowfields.h"
#include "exchange/exchangeids.h"
#include "exchange/tableexports.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/savename.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/retrievalids.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>

using namespace rowfields;

namespace {

// Applies to the document columns of the quote matrix only; its first column takes its width from
// the longest code name.
constexpr int kDocumentColumnWidth = 50;
constexpr double kHeaderRowFactor = 1.2;

// Shows only the file's name, not its folder, and returns false so that a caller can end with
// "return Fail(...)" in one step.
bool Fail(const QString& path, const QString& reason)
{
    ShowMessage(LoadString(ExportText::NotWritten).arg(QFileInfo(path).fileName(), reason), MessageKind::Error);
    return false;
}

// Option value 1 gives "xlsx" and any other value "xls".
QString DefaultExtension()
{
    return g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

/// The kind of a variables column: references and values kept from
/// frequency tables are texts.
ObjectCellKind KindOfField(const FieldDescriptor& field)
{
    // Tested before the type, because a reference field stores the key of another row: its type
    // may say integer, but the cell holds that row's display text.
    if (field.ParentTopicID != 0)
        return ObjectCellKind::Text;
    switch (field.Type) {
    case FieldType::Integer: return ObjectCellKind::Integer;
    case FieldType::Real: return ObjectCellKind::Real;
    case FieldType::Boolean: return ObjectCellKind::Boolean;
    case FieldType::DateTime: return ObjectCellKind::Date;
    default: return ObjectCellKind::Text;
    }
}

/// A value as its cell holds it: a referenced row's display text, reals
/// with every digit (the cell's format shows two decimals).
QString CellText(const TopicDatabase& db, RowBuffer& row, const FieldDescriptor& field)
{
    // Such a field keeps its column and caption but gets empty cells.
    if (field.HasState(FieldState::FromFrequencies))
        return {};
    FieldValue value;
    if (!row.GetFieldValue(field.ID, value))
        return {};
    if (field.ParentTopicID != 0) {
        QString display;
        // Key 0 means no row is referenced, so the cell stays empty.
        if (value.GetInt())
            db.AppendRowDisplay(field.ParentTopicID, value.GetInt(), true, display);
        return display;
    }
    return value.ExportText();
}

}  // namespace

namespace projectworkbooks {

// Collects the document keys and field descriptors, then writes a caption row and one row per
// document, and sets the column widths last. `path` changes only after a successful save, and is
// left alone when the caller passes a book.
bool ExportDocumentVariables(CKorDoc& doc, QString& path, const QString& sheetName, bool openAfter, CWorkbook* book)
{
    const TopicDatabase& db = doc.GetDatabase();
    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    QList<qint32> ids;
    db.GetFieldIds(ObjectKind::Documents, ids, false);
    QList<FieldDescriptor> fields;
    for (const qint32 id : std::as_const(ids)) {
        FieldDescriptor field;
        // A field without a descriptor gets no column, so the loops below run over `fields`, never
        // over `ids`.
        if (db.GetFieldDescriptor(ObjectKind::Documents, id, field))
            fields.append(field);
    }

    CWorkbook own;
    CWorkbook* target = book;
    QString file = path;
    if (!target) {
        own.SetConstantMemory(true);
        QString error;
        // An empty error text returns false without a message; otherwise the reason is shown. The
        // wait state has not begun yet, so there is nothing to undo here.
        if (!own.CreateFor(file, &error))
            return error.isEmpty() ? false : Fail(file, error);
        target = &own;
        BeginWait();
        ShowWaitWindow();
    }
    // Undoes BeginWait and ShowWaitWindow in reverse order, and does nothing with a caller's book
    // because they were not called for it. A return added between here and the call after the
    // loops must run it first.
    const auto done = [&] {
        if (!book) {
            CloseWaitWindow();
            EndWait();
        }
    };
    target->SetDefaultFont(QStringLiteral("Verdana"), 8);
    const ObjectSheetFormats formats = ObjectSheetFormats::Add(*target, PackWorkbookColour(200, 225, 224));
    CWorkbookSheet* sheet = target->AddSheet(sheetName);
    // One more row is needed for the captions: a sheet of 1000 rows takes 999 documents.
    if (!sheet || documents.size() + 1 > sheet->MaxRows() || fields.size() > sheet->MaxColumns()) {
        done();
        // With a caller's book the failure is only returned, and the caller has to report it.
        return book ? false : Fail(file, LoadString(sheet ? ExportText::TooLarge : ExportText::NoSheet));
    }
    const bool english = g_qdaOptions.GetBool(QdaOption::EnglishColumnNames);
    QList<int> widths;
    QList<ObjectCellKind> kinds;
    // The first failed write clears this flag, which stops all the loops below; the cleanup and
    // the message then happen in one place.
    bool ok = true;
    for (int c = 0; c < fields.size() && ok; ++c) {
        const FieldDescriptor& field = fields.at(c);
        QString caption = field.Name;
        // Only these two built-in fields get fixed captions; other fields keep their stored names
        // whatever the option says.
        if (english && field.ID == DocumentField::GroupID)
            caption = QStringLiteral("Textgroup");
        else if (english && field.ID == DocumentField::Name)
            caption = QStringLiteral("Textname");
        // The width starts from the caption and can only grow while the rows are written.
        widths.append(ObjectHeaderWidth(int(caption.size())));
        kinds.append(KindOfField(field));
        // The caption is aligned like its values: left over texts, right over the other kinds.
        ok = sheet->WriteString(0, c, caption,
                                kinds.last() == ObjectCellKind::Text ? formats.headerLeft : formats.headerRight);
    }
    ok = ok && sheet->SetRowHeight(0, sheet->RowHeight(0) * kHeaderRowFactor);
    ExportProgress progress(ExportText::Progress, int(documents.size()));
    for (int r = 0; r < documents.size() && ok; ++r) {
        RowBuffer row;
        // A row that can't be read leaves its sheet row empty, so document r stays at row r + 1.
        if (db.ReadRow(ObjectKind::Documents, documents.at(r), row, false)) {
            for (int c = 0; c < fields.size() && ok; ++c) {
                const QString text = CellText(db, row, fields.at(c));
                // Measured on the exported text, not on what the cell format shows, with two
                // characters to spare: a text of 12 characters asks for a width of 14.
                widths[c] = std::max(widths.at(c), int(text.size()) + 2);
                ok = WriteObjectCell(*sheet, r + 1, c, kinds.at(c), text, formats, &ParseDateText);
            }
        }
        progress.Step(r + 1);
    }
    // Must follow the rows, since the longest text of a column is known only now.
    for (int c = 0; c < fields.size() && ok; ++c)
        ok = sheet->SetColumnWidth(c, c, widths.at(c));
    if (book) {
        return ok;
    }
    // The wait window goes before any message box can appear and before the file is saved.
    done();
    if (!ok)
        return Fail(file, LoadString(ExportText::CellNotWritten));
    QString saved;
    QString error;
    if (!own.Save(file, &saved, &error))
        return Fail(file, error);
    path = saved;
    if (openAfter)
        TableExports::OpenResult(saved);
    return true;
}

// Groups the codings by document and code first, then fills the sheet row by row, with one hidden
// rich edit shared by all text conversions. Without that control it returns false before any file
// is touched.
bool ExportCodingsExcel(CKorDoc& doc, const QList<qint32>& documents, const QList<qint32>& codes, QString* path)
{
    const TopicDatabase& db = doc.GetDatabase();
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    if (!edit)
        return false;
    const QString title = LoadString(RetrievalText::QuoteMatrixTitle);
    QString file = path && !path->isEmpty() ? *path : QString();
    // Remembered because `file` is filled in below either way, and only a name made here is noted
    // as the export's own at the end.
    const bool named = !file.isEmpty();
    if (file.isEmpty()) {
        QString name = title;
        SanitizeFileName(name, true);
        // The view names itself: a file of the user's there is passed by.
        file = OwnOrFreeName(QDir(g_program.DocumentsFolder).filePath(name + u'.' + DefaultExtension()));
    }
    CWorkbook book;
    QString error;
    if (!book.CreateFor(file, &error))
        return error.isEmpty() ? false : Fail(file, error);
    book.SetDefaultFont(QStringLiteral("Verdana"), 8);
    const ObjectSheetFormats formats = ObjectSheetFormats::Add(book, PackWorkbookColour(224, 224, 224));
    WorkbookCellFormat rowHeader;
    rowHeader.bold = true;
    rowHeader.alignH = CellAlignH::Left;
    rowHeader.alignV = CellAlignV::Top;
    rowHeader.thinBorder = true;
    rowHeader.borderColour = PackWorkbookColour(192, 192, 192);
    rowHeader.solidFill = true;
    rowHeader.fillColour = PackWorkbookColour(224, 224, 224);
    const int rowHeaderFormat = book.AddFormat(rowHeader);
    CWorkbookSheet* sheet = book.AddSheet(title);
    if (!sheet)
        return Fail(file, LoadString(ExportText::NoSheet));
    // One extra row and one extra column hold the headers, so both limits are tested with + 1.
    if (codes.size() + 1 > sheet->MaxRows() || documents.size() + 1 > sheet->MaxColumns())
        return Fail(file, LoadString(ExportText::TooLarge));

    // Begun after the last early return. The loops below leave through `ok` and never return, so
    // the single EndWait is enough.
    BeginWait();
    // The codings of the listed documents, by (document, code), each list
    // in the document's order: one pass instead of one intersection a cell.
    QHash<QPair<qint32, qint32>, QList<qint32>> cells;
    for (const qint32 document : documents) {
        QList<qint32> codings;
        db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        // Codings of codes that were not asked for land in the table too, but no cell looks them
        // up.
        for (const qint32 coding : std::as_const(codings))
            cells[{document, db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code)}].append(coding);
    }
    bool ok = sheet->WriteString(0, 0, QString(), formats.headerLeft);
    // Document c stands in column c + 1, because column 0 holds the code names.
    for (int c = 0; c < documents.size() && ok; ++c) {
        ok = sheet->SetColumnWidth(c + 1, c + 1, kDocumentColumnWidth) &&
             sheet->WriteString(0, c + 1, db.FormatRowDisplay(ObjectKind::Documents, documents.at(c), false),
                                formats.headerLeft);
    }
    int longest = 0;
    for (int r = 0; r < codes.size() && ok; ++r) {
        const QString name = db.FormatRowDisplay(ObjectKind::Codes, codes.at(r), false);
        longest = std::max(longest, int(name.size()));
        ok = sheet->WriteString(r + 1, 0, name, rowHeaderFormat);
        for (int c = 0; c < documents.size() && ok; ++c) {
            QString text;
            // A pair without codings yields an empty list, and its cell is written as an empty
            // string.
            for (const qint32 coding : cells.value({documents.at(c), codes.at(r)})) {
                QString plain;
                RowBuffer row;
                // Only a coding with stored text adds its text and paragraphs.
                FieldValue stored;
                // A coding that can't be read or converted is left out of the cell; it does not
                // fail the export. The stored text is tested before the costlier conversion.
                if (!db.ReadRow(ObjectKind::Codings, coding, row, true) ||
                    !row.GetFieldValue(CodingField::Text, stored) || !stored.GetBlob() || stored.GetBlob()->isEmpty() ||
                    !doc.GetObjectPlainText(ObjectKind::Codings, coding, plain, false, nullptr, nullptr, nullptr,
                                            edit.get()))
                    continue;
                const qint32 first = IntOf(row, CodingField::StartPara);
                const qint32 last = IntOf(row, CodingField::FinishPara);
                // One paragraph gives a single number, several give a range: 4 to 4 adds "4" under
                // the text, 4 to 6 adds "4-6". The blank line after it separates the next coding.
                text += plain + (first == last ? QStringLiteral("\n%1\n\n").arg(first)
                                               : QStringLiteral("\n%1-%2\n\n").arg(first).arg(last));
            }
            ok = sheet->WriteString(r + 1, c + 1, text, formats.longText);
        }
    }
    // The first column can be sized only after all code names have been seen.
    ok = ok && sheet->SetColumnWidth(0, 0, longest + 1) && sheet->SetRowHeight(0, sheet->RowHeight(0) * kHeaderRowFactor);
    EndWait();
    if (!ok)
        return Fail(file, LoadString(ExportText::CellNotWritten));
    QString saved;
    if (!book.Save(file, &saved, &error))
        return Fail(file, error);
    // A name the caller chose is not noted, so that file is not taken for one this export named
    // itself.
    if (!named)
        NoteOwnFile(saved);
    if (path)
        *path = saved;
    TableExports::OpenResult(saved);
    return true;
}

}  // namespace projectworkbooks
