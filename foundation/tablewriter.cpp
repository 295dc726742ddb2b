/*
 * Writes tables and object lists out as HTML pages, workbook cells and tab text, and runs such
 * exports under a wait window that can be cancelled. An HTML page is built in a ".part" file:
 * Begin writes the head and leaves the table body open, rows are gathered as ready UTF-8 markup
 * and written in blocks, and Finish closes the elements and renames the file. For workbooks, the
 * formats are registered first, then each text is turned into a typed cell and written. Exports
 * can nest; a global pointer to the innermost one decides which heading the wait window shows.
 */
#include "foundation/tablewriter.h"

#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "foundation/xmldoc.h"
#include "platform/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr quint32 kBorderGrey = PackWorkbookColour(192, 192, 192);

// Each byte becomes two upper-case hex digits, the highest of the three first: 0x0A0B0C gives
// "#0A0B0C". Bits above the 24th are ignored.
QString ColourText(quint32 colour)
{
    return QStringLiteral("#%1%2%3")
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace

// Divides `room` percent among the columns by text length. A negative length marks a column that
// is not measured: the first such column gets what `room` leaves of 100, later ones get 0. Lengths
// 30, 10, -1 with room 80 give 60, 20, 20.
QList<int> HtmlColumnShares(const QList<int>& lengths, int room)
{
    qint64 sum = 0;
    int measured = 0;
    for (const int length : lengths) {
        if (length >= 0) {
            sum += length;
            ++measured;
        }
    }
    QList<int> shares;
    bool restGiven = false;
    for (const int length : lengths) {
        if (length < 0) {
            shares.append(restGiven ? 0 : 100 - room);
            restGiven = true;
        } else if (sum > 0) {
            // Multiplied in 64 bits before dividing, since long texts times `room` could overflow
            // an int. Shares round down and may add up to less than `room`: three equal lengths in
            // 100 give 33 each.
            shares.append(int(qint64(length) * room / sum));
        } else {
            // `measured` is at least 1 here, because this column's own length was counted above.
            shares.append(room / measured);   // every text empty: equal shares
        }
    }
    return shares;
}

HtmlTablePage::HtmlTablePage() = default;

// A page dropped before Finish leaves no ".part" file behind. After Finish there is no open page,
// so the finished file is not touched.
HtmlTablePage::~HtmlTablePage()
{
    Abandon();
}

// Drops any page still open and starts a new one beside `path`; a file already at `path` stays as
// it is until Finish renames over it. On success five elements remain open (HTML, BODY, CENTER,
// TABLE, TBODY), and rows go into the last of them.
bool HtmlTablePage::Begin(const QString& path, const QString& title, quint32 titleColour,
                          const QStringList& captions, const QList<int>& shares)
{
    Abandon();
    m_path = path;
    m_partial = path + QStringLiteral(".part");
    m_columns = int(captions.size());
    m_page = std::make_unique<CXmlDoc>();
    CXmlDoc& page = *m_page;
    if (!page.Open(m_partial, XmlDocFlag::WriteFile | XmlDocFlag::Utf8Bom)) {
        m_error = page.GetResultText();
        // Without a page object, AddRow, AddRows and Finish all return false.
        m_page.reset();
        return false;
    }
    // The chain stops at the first call that fails. Each EnterElement needs its LeaveElement, here
    // or in Finish, or later elements land at the wrong depth.
    bool ok = page.AddElement(QStringLiteral("HTML")) && page.EnterElement() && page.AddElement(QStringLiteral("HEAD"))
        && page.EnterElement() && page.AddElement(QStringLiteral("META"))
        && page.SetCurrentAttribute(u"http-equiv", u"content-type")
        && page.SetCurrentAttribute(u"content", u"text/html; charset=UTF-8") && page.LeaveElement()
        && page.AddElement(QStringLiteral("BODY")) && page.EnterElement() && page.AddElement(QStringLiteral("CENTER"))
        && page.EnterElement() && page.AddElement(QStringLiteral("TABLE"))
        && page.SetCurrentAttribute(u"bgcolor", u"#E0E0E0") && page.SetCurrentAttribute(u"border", u"0")
        && page.SetCurrentAttribute(u"cellPadding", u"2") && page.SetCurrentAttribute(u"cellSpacing", u"1")
        && page.SetCurrentAttribute(u"width", u"100%") && page.SetCurrentAttribute(u"height", u"20")
        && page.EnterElement() && page.AddElement(QStringLiteral("TBODY")) && page.EnterElement();
    // The title row.
    ok = ok && page.AddElement(QStringLiteral("TR")) && page.EnterElement() && page.AddElement(QStringLiteral("TD"))
        && page.SetCurrentAttribute(u"bgcolor", ColourText(titleColour)) && page.SetCurrentAttribute(u"valign", u"center")
        && page.SetCurrentAttribute(u"align", u"center") && page.SetCurrentAttribute(u"width", u"100%")
        && page.SetCurrentAttribute(u"height", u"25") && page.SetCurrentIntAttribute(u"colspan", qint32(m_columns))
        && page.EnterElement() && page.AddElement(QStringLiteral("FONT")) && page.SetCurrentAttribute(u"face", u"Verdana")
        && page.SetCurrentAttribute(u"size", u"2") && page.EnterElement() && page.AddElement(QStringLiteral("B"))
        && page.EnterElement() && page.AddElement(QStringLiteral("A"), title) && page.SetCurrentAttribute(u"name", title)
        && page.LeaveElement() && page.LeaveElement() && page.LeaveElement() && page.LeaveElement();
    // The header row.
    ok = ok && page.AddElement(QStringLiteral("TR")) && page.EnterElement();
    // `value` rather than `at`: a caption with no matching share gets "0%" instead of reading past
    // the list.
    for (int i = 0; i < m_columns && ok; ++i) {
        ok = page.AddElement(QStringLiteral("TD")) && page.SetCurrentAttribute(u"bgcolor", u"#F0F0F0")
            && page.SetCurrentAttribute(u"valign", u"center") && page.SetCurrentAttribute(u"align", u"left")
            && page.SetCurrentAttribute(u"width", QStringLiteral("%1%").arg(shares.value(i)))
            && page.SetCurrentAttribute(u"height", u"20") && page.EnterElement()
            && page.AddElement(QStringLiteral("FONT")) && page.SetCurrentAttribute(u"face", u"Verdana")
            && page.SetCurrentAttribute(u"size", u"1") && page.EnterElement()
            && page.AddElement(QStringLiteral("B"), captions.at(i)) && page.LeaveElement() && page.LeaveElement();
    }
    // Leaves the header's TR, so the rows follow it inside TBODY. When this is false the page
    // stays open but refuses rows, and Finish or Abandon removes the partial file.
    m_ok = ok && page.LeaveElement();
    if (!m_ok)
        m_error = page.GetResultText();
    return m_ok;
}

// True may only mean that the row is waiting in m_rows; a write error then shows in a later call
// or in Finish. Surplus cells are dropped and missing ones become empty cells.
bool HtmlTablePage::AddRow(const QStringList& cells)
{
    if (!m_page || !m_ok)
        return false;
    HtmlTableRows row(m_columns);
    row.BeginRow();
    for (const QString& cell : cells)
        row.AddCell(cell);
    row.EndRow();
    // Rows go out in blocks: one write per row would cost more than making it.
    m_rows += row.Bytes();
    constexpr qsizetype kRowBlock = 1 << 20;
    if (m_rows.size() < kRowBlock)
        return true;
    // With no new rows, AddRows just writes out the waiting ones.
    return AddRows({});
}

// Takes rows already made as markup, as HtmlTableRows builds them; nothing is escaped here. Rows
// waiting from AddRow go out first, which keeps the order of the calls.
bool HtmlTablePage::AddRows(const QByteArray& rows)
{
    if (!m_page || !m_ok)
        return false;
    if (!m_rows.isEmpty()) {
        m_ok = m_page->WriteMadeUtf8(m_rows);
        // Emptied, not freed: once the allocator gave a written block back
        // to the system, each new one was faulted in page by page, which
        // made the rows of a long list a third dearer.
        m_rows.resize(0);
    }
    m_ok = m_ok && (rows.isEmpty() || m_page->WriteMadeUtf8(rows));
    if (!m_ok)
        m_error = m_page->GetResultText();
    return m_ok;
}

// Completes the page and puts it at m_path. On every failure the partial file is removed and
// m_error holds the reason.
bool HtmlTablePage::Finish()
{
    if (!m_page)
        return false;
    // The last rows rarely fill a block and are still waiting. The result is not needed here,
    // because AddRows leaves it in m_ok.
    if (m_ok && !m_rows.isEmpty())
        AddRows({});
    // Five calls for the five elements Begin left open; a change to the nesting there must be
    // matched here.
    bool ok = m_ok && m_page->LeaveElement() && m_page->LeaveElement() && m_page->LeaveElement()
        && m_page->LeaveElement() && m_page->LeaveElement();
    // Closed even after an error, since the file has to be released before it can be removed or
    // renamed.
    const bool closed = m_page->Close();
    if (!ok || !closed) {
        // The first error is kept, being the cause. The page's own text has to be read before the
        // reset destroys the page.
        if (m_error.isEmpty())
            m_error = m_page->GetResultText();
        m_page.reset();
        QFile::remove(m_partial);
        return false;
    }
    m_page.reset();
    if (!RenameReplacing(m_partial, m_path, &m_error)) {
        QFile::remove(m_partial);
        return false;
    }
    return true;
}

// Also works without an open page, when it only empties the waiting rows. Close comes before
// remove so that the file is no longer held open.
void HtmlTablePage::Abandon()
{
    m_rows.clear();
    if (!m_page)
        return;
    m_page->Close();
    m_page.reset();
    QFile::remove(m_partial);
}

namespace {

/// The row and cell markup as the document tree would write it, each row
/// ending in the line breaks the page puts after it.
constexpr char kRowStart[] = "<TR>\r\n";
constexpr char kRowEnd[] = "</TR>\r\n\r\n";
// Ends inside the FONT tag, without its ">". AddCell completes it with ">" and the text, or with
// "/>" for an empty cell.
constexpr char kCellStart[] =
    "<TD bgcolor=\"#FFFFFF\" valign=\"top\" align=\"left\" height=\"20\">\r\n<FONT face=\"Verdana\" size=\"1\"";
constexpr char kCellEnd[] = "</FONT>\r\n</TD>\r\n";
constexpr char kEmptyCellEnd[] = "/>\r\n</TD>\r\n";

void AppendLiteral(QByteArray& out, const char* text, qsizetype n)
{
    out.append(text, n);
}

// Takes the length from the array type, less the closing zero: kRowStart is an array of 7 and adds
// 6 bytes.
template <qsizetype N>
void AppendLiteral(QByteArray& out, const char (&text)[N])
{
    AppendLiteral(out, text, N - 1);
}

/// The text in UTF-8, escaped first and its line breaks (CR LF, CR, LF)
/// made <BR/> after; a lone surrogate becomes "?", as the page's encoder
/// writes it.
void AppendCellText(QByteArray& out, QStringView text)
{
    const char16_t* const units = text.utf16();
    const qsizetype n = text.size();
    const qsizetype start = out.size();
    out.resize(start + n * 5);   // "&amp;" and "<BR/>" are the most a unit becomes
    // The pointer holds only while `out` is not resized, so everything up to the final truncate
    // must write through `o`.
    char* o = out.data() + start;
    const auto put = [&o](const char* bytes, int count) {
        std::memcpy(o, bytes, size_t(count));
        o += count;
    };
    for (qsizetype k = 0; k < n; ++k) {
#if defined(__SSE2__)
        // Eight ASCII units with nothing to escape at a time: most texts
        // are mostly that.
        while (k + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
            // Leaves a non-zero lane for each unit of 0x80 or above, which takes more than one
            // byte in UTF-8.
            const __m128i wide = _mm_and_si128(v, _mm_set1_epi16(qint16(0xFF80)));
            __m128i marked = _mm_cmpeq_epi16(v, _mm_set1_epi16('&'));
            marked = _mm_or_si128(marked, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
            marked = _mm_or_si128(marked, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
            marked = _mm_or_si128(marked, _mm_cmpeq_epi16(v, _mm_set1_epi16('\r')));
            marked = _mm_or_si128(marked, _mm_cmpeq_epi16(v, _mm_set1_epi16('\n')));
            // 0xFFFF means that all eight units are ASCII. If one is not, or one needs escaping,
            // the units are handled singly from k on, and the next turn of the outer loop tries a
            // block again.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF || _mm_movemask_epi8(marked))
                break;
            // Narrows the eight units to bytes and stores just those eight. All are below 0x80, so
            // no value changes.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
            o += 8;
            k += 8;
        }
        // A text of 16 plain units is used up by two blocks, and reading units[16] would go past
        // its end.
        if (k >= n)
            break;
#endif
        const char16_t c = units[k];
        if (c < 0x80) {
            switch (c) {
            case u'&': put("&amp;", 5); break;
            case u'<': put("&lt;", 4); break;
            case u'>': put("&gt;", 4); break;
            case u'\r':
                // Skips the LF of a CR LF pair, which would otherwise give a second <BR/>.
                if (k + 1 < n && units[k + 1] == u'\n')
                    ++k;
                put("<BR/>", 5);
                break;
            case u'\n': put("<BR/>", 5); break;
            default: *o++ = char(c); break;
            }
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c <= 0xDBFF && k + 1 < n && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // as four bytes. The extra step of k skips the low half.
            const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(units[k + 1]) - 0xDC00);
            ++k;
            *o++ = char(0xF0 | (code >> 18));
            *o++ = char(0x80 | ((code >> 12) & 0x3F));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
            *o++ = char(0x80 | (code & 0x3F));
        } else {
            *o++ = '?';
        }
    }
    // Cuts off the part of the worst-case size that was not used.
    out.truncate(o - out.constData());
}

}  // namespace

void HtmlTableRows::BeginRow()
{
    m_cell = 0;
    AppendLiteral(m_bytes, kRowStart);
}

// Cells beyond the column count are ignored, so a long row cannot widen the table.
void HtmlTableRows::AddCell(QStringView text)
{
    if (m_cell >= m_columns)
        return;
    ++m_cell;
    AppendLiteral(m_bytes, kCellStart);
    if (text.isEmpty()) {
        AppendLiteral(m_bytes, kEmptyCellEnd);
        return;
    }
    m_bytes += '>';
    AppendCellText(m_bytes, text);
    AppendLiteral(m_bytes, kCellEnd);
}

// Fills a short row with empty cells: one cell in a table of three columns gets two more. The loop
// ends because each AddCell raises m_cell.
void HtmlTableRows::EndRow()
{
    while (m_cell < m_columns)
        AddCell({});
    AppendLiteral(m_bytes, kRowEnd);
}

// ---------------------------------------------------------------- sheets

ObjectSheetFormats ObjectSheetFormats::Add(CWorkbook& book, quint32 headerFill)
{
    // Date and time patterns come from the default locale, so the sheet shows dates in the user's
    // short form.
    const QLocale locale;
    const QString datePattern = ExcelDatePattern(locale.dateFormat(QLocale::ShortFormat));
    const QString timePattern = ExcelDatePattern(locale.timeFormat(QLocale::ShortFormat));
    const auto format = [&](bool header, CellAlignH alignH) {
        WorkbookCellFormat cell;
        cell.thinBorder = true;
        cell.borderColour = kBorderGrey;
        cell.alignH = alignH;
        cell.alignV = header ? CellAlignV::Centre : CellAlignV::Top;
        if (header) {
            cell.bold = true;
            cell.solidFill = true;
            cell.fillColour = headerFill;
        }
        return cell;
    };
    // The numbers kept here come from `book`, so they are meant for the sheets of that workbook
    // only.
    ObjectSheetFormats formats;
    formats.headerLeft = book.AddFormat(format(true, CellAlignH::Left));
    formats.headerRight = book.AddFormat(format(true, CellAlignH::Right));
    formats.headerCentre = book.AddFormat(format(true, CellAlignH::Centre));
    formats.value = book.AddFormat(format(false, CellAlignH::General));
    WorkbookCellFormat realFormat = format(false, CellAlignH::General);
    realFormat.builtInNumberFormat = 2;
    formats.real = book.AddFormat(realFormat);
    WorkbookCellFormat longFormat = format(false, CellAlignH::Justify);
    longFormat.wrap = true;
    formats.longText = book.AddFormat(longFormat);
    WorkbookCellFormat dateFormat = format(false, CellAlignH::General);
    dateFormat.numberFormat = datePattern;
    formats.date = book.AddFormat(dateFormat);
    dateFormat.numberFormat = datePattern + u' ' + timePattern;
    formats.dateTime = book.AddFormat(dateFormat);
    return formats;
}

// Decides the cell's type, value and format without writing anything. Text that cannot be read as
// a real or a date stays in the sheet as text, so its content is not lost.
ObjectCell ObjectCellOf(ObjectCellKind kind, const QString& text, const ObjectSheetFormats& formats,
                        bool (*parseDate)(const QString&, double&))
{
    const auto number = [&](double value, int format) { return ObjectCell{ObjectCell::Number, format, value, {}}; };
    switch (kind) {
    case ObjectCellKind::Integer:
        // A number that holds no value is a blank cell, not 0.
        if (text.isEmpty())
            return {ObjectCell::Blank, formats.value, 0, {}};
        return number(text.toDouble(), formats.value);
    case ObjectCellKind::Real: {
        if (text.isEmpty())
            return {ObjectCell::Blank, formats.real, 0, {}};
        // The writers give reals in the C form; read in the user's locale
        // first, "2.125" would be 2125 where "." groups thousands.
        QLocale c = QLocale::c();
        // Without this, "1,234" would be read as 1234 in the C form. Rejected there, it goes on to
        // the user's locale, where a German one reads it as 1.234.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool isNumber = false;
        double value = c.toDouble(text, &isNumber);
        if (!isNumber)
            value = QLocale().toDouble(text, &isNumber);
        return isNumber ? number(value, formats.real) : ObjectCell{ObjectCell::Text, formats.value, 0, text};
    }
    // Only an empty text and "0" count as false; any other text gives 1.
    case ObjectCellKind::Boolean: return number(text.isEmpty() || text == u"0" ? 0 : 1, formats.value);
    case ObjectCellKind::Date: {
        double days = 0;
        if (text.isEmpty())
            return {ObjectCell::Blank, formats.date, 0, {}};
        // `parseDate` may be null, and the date then stays text. The length picks the format: ten
        // characters such as dd.mm.yyyy show the day only, while 12 or more show the time as well.
        if (parseDate && parseDate(text, days))
            return number(SheetSerialOfOleDays(days), text.size() < 12 ? formats.date : formats.dateTime);
        return {ObjectCell::Text, formats.value, 0, text};   // never a made-up date
    }
    case ObjectCellKind::Text: break;
    }
    return {ObjectCell::Text, formats.value, 0, text};
}

bool WriteObjectCell(CWorkbookSheet& sheet, int row, int column, const ObjectCell& cell)
{
    switch (cell.kind) {
    case ObjectCell::Number: return sheet.WriteNumber(row, column, cell.number, cell.format);
    case ObjectCell::Blank: return sheet.WriteBlank(row, column, cell.format);
    case ObjectCell::Text: break;
    }
    return sheet.WriteString(row, column, cell.text, cell.format);
}

// Converts and writes in one step, for callers that do not need the ObjectCell in between.
bool WriteObjectCell(CWorkbookSheet& sheet, int row, int column, ObjectCellKind kind, const QString& text,
                     const ObjectSheetFormats& formats, bool (*parseDate)(const QString&, double&))
{
    return WriteObjectCell(sheet, row, column, ObjectCellOf(kind, text, formats, parseDate));
}

// The clock starts here, so a short export shows no count before its last step.
ExportProgress::ExportProgress(int textId, int total) : m_textId(textId), m_total(total)
{
    m_clock.start();
}

// The clock limits only how often the text changes; cancelling is asked about on every call. The
// last step always shows, so the count ends at the full total. On false the caller has to stop
// writing.
bool ExportProgress::Step(int done)
{
    if (m_clock.elapsed() >= kWaitTextIntervalMs || done == m_total) {
        m_clock.restart();
        SetWaitText(LoadString(m_textId).arg(done).arg(m_total));
    }
    return !WaitCancelAsked();
}

namespace {
// Top of a chain linked through m_outer. It owns nothing, so ExportWait objects must end in the
// reverse order of their creation, as local variables do.
ExportWait* g_innermostExport = nullptr;
}  // namespace

// m_window is built from m_heading, so the class has to declare m_heading first: members are
// initialised in the order of declaration.
ExportWait::ExportWait(int headingId, const QString& what, const QString& path)
    : m_outer(g_innermostExport),
      m_heading(LoadString(headingId).arg(what, QFileInfo(path).fileName())),
      m_window(m_heading)
{
    SetWaitHeading(m_heading);
    g_innermostExport = this;
}

// Gives the heading back to the export around this one, or clears it when there is none.
ExportWait::~ExportWait()
{
    g_innermostExport = m_outer;
    SetWaitHeading(m_outer ? m_outer->m_heading : QString());
}

// Puts the innermost export's heading up as the wait text, with the heading itself empty
// meanwhile, and then restores it. Does nothing when no export is running.
void ExportWait::ShowHeading()
{
    if (!g_innermostExport)
        return;
    const QString& heading = g_innermostExport->m_heading;
    SetWaitHeading(QString());
    SetWaitText(heading);
    SetWaitHeading(heading);
}

void TellExportCancelled(const QString& path)
{
    ShowMessage(LoadString(TableWriterText::ExportCancelled).arg(QFileInfo(path).fileName()), MessageKind::Information);
}

// Runs `write` under a wait window and sorts the result into written, failed or cancelled. Only a
// cancelled export is reported to the user here; after Failed that is left to the caller.
ExportOutcome RunExport(int headingId, const QString& what, const QString& path, const std::function<bool()>& write)
{
    bool cancelled = false;
    {
        const ExportWait waiting(headingId, what, path);
        // Success counts first: a file completed in spite of a late cancel is still Written.
        if (write())
            return ExportOutcome::Written;
        // Has to be read inside the block, where `waiting` still exists. The block ends before the
        // message is shown, so the wait is over by then.
        cancelled = waiting.Cancelled();
    }
    if (!cancelled)
        return ExportOutcome::Failed;
    TellExportCancelled(path);
    return ExportOutcome::Cancelled;
}

// Translates a Qt date or time pattern for Excel: "dd.MM.yyyy" becomes "dd.mm.yyyy" and "h:mm AP"
// becomes "h:mm AM/PM". Letters without a case of their own pass through unchanged.
QString ExcelDatePattern(const QString& qtPattern)
{
    QString pattern;
    bool quoted = false;
    for (qsizetype i = 0; i < qtPattern.size(); ++i) {
        const QChar ch = qtPattern.at(i);
        // Qt quotes literal text with apostrophes, Excel with double quotes. Text between them is
        // copied as it is, so an M in a literal word is not taken for a month.
        if (ch == u'\'') {
            quoted = !quoted;
            pattern += u'"';
            continue;
        }
        if (quoted) {
            pattern += ch;
            continue;
        }
        switch (ch.unicode()) {
        case 'M': pattern += u'm'; break;      // the month; Excel tells it from minutes by context
        case 'H': pattern += u'h'; break;
        case 'A':
        case 'a':
            pattern += QStringLiteral("AM/PM");
            // "AP" is one marker in Qt, so its P is skipped and does not end up in the pattern.
            if (i + 1 < qtPattern.size() && (qtPattern.at(i + 1) == u'P' || qtPattern.at(i + 1) == u'p'))
                ++i;
            break;
        // Qt's time zone letter is left out, as an Excel date carries no zone.
        case 't': break;
        default: pattern += ch; break;
        }
    }
    return pattern;
}

// Gives UTF-16 with a byte order mark, or Windows-1252 with "?" for what that code page lacks.
// `replaced` is touched only in the second case.
QByteArray EncodeTabText(const QString& text, bool unicode, int* replaced)
{
    QByteArray bytes;
    if (unicode) {
        // Two bytes for the mark and two per unit: "A" gives FF FE 41 00. Every call writes a
        // mark, so the text of one file belongs in a single call.
        bytes = QByteArray(2 + 2 * text.size(), Qt::Uninitialized);
        bytes[0] = '\xFF';
        bytes[1] = '\xFE';
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
        return bytes;
    }
    bytes.reserve(text.size());
    int missing = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // A negative result means that the code page has no byte for this unit.
        const int byte = codepage::Windows1252Byte(unit);
        if (byte >= 0) {
            bytes.append(char(byte));
            continue;
        }
        // A pair of surrogates is one character and one "?".
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
        ++missing;
    }
    // Added, not assigned, so one counter can run over several texts; the caller has to start it
    // at 0.
    if (replaced)
        *replaced += missing;
    return bytes;
}
