#pragma once

// Headless writers of the tables the exports share: the HTML page of one
// table (title row, header row, data rows), the formats and typed cells of
// an object sheet in a workbook, and tab text in UTF-16 or 8-bit.

#include "foundation/waitwindow.h"
#include "foundation/workbook.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class CXmlDoc;

/// The width shares of an HTML table's columns, in percent, from the
/// length each column measured. Each non-negative length becomes
/// length × room / S (S the sum of the non-negative lengths); the first
/// negative one (a column with nothing to measure) gets 100 − room, any
/// later negative one 0. When S is 0 the non-negative columns share the
/// room equally.
QList<int> HtmlColumnShares(const QList<int>& lengths, int room);

/// @short An HTML page holding one table, written row by row to a file of
/// its own that replaces the target only once it is whole: a page that
/// fails half-way leaves an existing target unchanged. Cell texts are
/// plain text; "\n" in them becomes a line break after the text is
/// escaped.
class HtmlTablePage {
public:
    HtmlTablePage();
    ~HtmlTablePage();
    HtmlTablePage(const HtmlTablePage&) = delete;
    HtmlTablePage& operator=(const HtmlTablePage&) = delete;

    /// Starts the page: head, table, the title row (fill colour 0xRRGGBB,
    /// spanning every column) and the header row with the shares.
    bool Begin(const QString& path, const QString& title, quint32 titleColour, const QStringList& captions,
               const QList<int>& shares);
    bool AddRow(const QStringList& cells);
    /// Adds rows made by HtmlTableRows for as many columns as the captions.
    bool AddRows(const QByteArray& rows);
    /// Closes the page and puts it in place; false with the reason in
    /// Error(), the target then as it was.
    bool Finish();
    /// Drops a page begun but not finished.
    void Abandon();
    QString Error() const { return m_error; }

private:
    std::unique_ptr<CXmlDoc> m_page;
    QString m_path;
    QString m_partial;
    QString m_error;
    int m_columns = 0;
    bool m_ok = false;
    QByteArray m_rows;   // rows made and not yet written
};

/// @short Rows of an HtmlTablePage as the page writes them, in UTF-8, made
/// apart from the page (the rows of a large export on the thread that reads
/// them) and added to it by AddRows. Each row takes the cells added between
/// BeginRow and EndRow; cells beyond the columns are dropped, missing ones
/// are empty.
class HtmlTableRows {
public:
    /// Rows of `columns` cells, made into a buffer of `room` bytes.
    explicit HtmlTableRows(int columns, qsizetype room = 0) : m_columns(columns) { m_bytes.reserve(room); }
    void BeginRow();
    void AddCell(QStringView text);
    void EndRow();
    const QByteArray& Bytes() const { return m_bytes; }
    /// The rows made so far; the next ones go into a buffer of `room` bytes.
    QByteArray Take(qsizetype room = 0)
    {
        QByteArray next;
        next.reserve(room);
        return std::exchange(m_bytes, std::move(next));
    }

private:
    QByteArray m_bytes;
    int m_columns;
    int m_cell = 0;
};

/// @short The cell formats of a sheet of objects: bold headers filled in
/// the topic's colour, values at the top, real numbers with two decimals, a
/// justified wrapping text column, dates in the locale's short date and
/// date-and-time patterns; every one with a thin grey border.
struct ObjectSheetFormats {
    int headerLeft = -1;
    int headerRight = -1;
    int headerCentre = -1;
    int value = -1;
    int real = -1;
    int longText = -1;
    int date = -1;
    int dateTime = -1;

    /// Adds the formats to the book with the given header fill (0xRRGGBB).
    static ObjectSheetFormats Add(CWorkbook& book, quint32 headerFill);
};

/// What a cell of an object sheet holds, by the field's type.
enum class ObjectCellKind { Text, Integer, Real, Boolean, Date };

/// Writes one value of an object sheet by its kind: integers and booleans
/// as numbers, reals in the real format (read in the C form, else in the
/// user's locale; a text that is no number stays text), dates by `parseDate` in the date or date-and-time format (an
/// empty date a blank date cell, a text that is no date stays text), the
/// rest as text.
bool WriteObjectCell(CWorkbookSheet& sheet, int row, int column, ObjectCellKind kind, const QString& text,
                     const ObjectSheetFormats& formats, bool (*parseDate)(const QString&, double&));

/// One cell of an object sheet as WriteObjectCell decides it, so that it can
/// be decided on one thread and written on another.
struct ObjectCell {
    enum Kind { Text, Number, Blank };
    Kind kind = Blank;
    int format = -1;
    double number = 0;
    QString text;
};
ObjectCell ObjectCellOf(ObjectCellKind kind, const QString& text, const ObjectSheetFormats& formats,
                        bool (*parseDate)(const QString&, double&));
bool WriteObjectCell(CWorkbookSheet& sheet, int row, int column, const ObjectCell& cell);

/// The width of an object-sheet column from its header of n characters.
inline int ObjectHeaderWidth(int n)
{
    return n + n / 8 + 1;
}

/// @short The wait text of an export: a template of the done and total
/// counts ("%1", "%2"), shown a few times a second at most.
class ExportProgress {
public:
    ExportProgress(int textId, int total);
    /// Shows the count when due; false once the user asked the wait
    /// window's Cancel to stop, so that the export drops what it made.
    bool Step(int done);

private:
    int m_textId;
    int m_total;
    QElapsedTimer m_clock;
};

namespace TableWriterText {
constexpr int ExportListHeading = 219940;  ///< wait heading, "%1" a list's title, "%2" the file written
constexpr int ExportTableHeading = 219941; ///< wait heading, "%1" a table's title, "%2" the file written
constexpr int ExportCancelled = 219942;    ///< "%1" the file an export the user cancelled did not write
constexpr int WorkbookCancelled = 219943;  ///< why a workbook was not written: the user stopped its writing
}  // namespace TableWriterText

/// @short The wait window of a list's or table's export for its scope, with
/// the wait cursor: shows one unless one is shown, names above its counts
/// what is written to which file, and offers the Cancel. An export that
/// sees Cancelled() drops its partial file, leaves an existing target as it
/// was, and tells the user with TellExportCancelled() once the window is
/// gone, instead of a success.
class ExportWait {
public:
    /// `headingId` a text of "%1" the list or table, "%2" the file.
    ExportWait(int headingId, const QString& what, const QString& path);
    ~ExportWait();
    ExportWait(const ExportWait&) = delete;
    ExportWait& operator=(const ExportWait&) = delete;

    /// The innermost export's heading alone as the line: for writing out,
    /// which counts nothing. Nothing outside an export.
    static void ShowHeading();
    /// True once the user asked the window's Cancel to stop.
    bool Cancelled() const { return WaitCancelAsked(); }

private:
    WaitCursor m_cursor;
    ExportWait* m_outer;   // an export this one runs within, whose heading comes back
    QString m_heading;
    WaitWindowScope m_window;
    WaitCancelScope m_cancel;
};

/// Tells that the export to `path` was cancelled and nothing written there.
void TellExportCancelled(const QString& path);

/// How an export run under RunExport ended.
enum class ExportOutcome { Written, Failed, Cancelled };
/// Runs `write` (true when it wrote the file) under an ExportWait of
/// `headingId`, `what` and `path`; a cancelled export is told once the
/// window is gone. A failure is the caller's to tell.
ExportOutcome RunExport(int headingId, const QString& what, const QString& path, const std::function<bool()>& write);

/// An Excel number format from a Qt date or time pattern.
QString ExcelDatePattern(const QString& qtPattern);

/// Tab text in the encoding an export asks for: UTF-16 little-endian after
/// FF FE, or 8-bit Windows-1252 where a character the code page lacks
/// becomes "?" (counted in `replaced`), so no line is ever dropped.
QByteArray EncodeTabText(const QString& text, bool unicode, int* replaced = nullptr);
