/*
 * Turns the arrays of a chart window into one table and writes it as a workbook or as tab text.
 * Both writers go through ChartLines: its constructor settles the headings and the number of lines
 * from the variant, and Line then fills one line at a time. On the way, collapsed rows in variants
 * 0 and 1 take in their descendants, and crosstab cells pass through CrosstabExportValue. The
 * workbook writer puts out the heading row, then the body in order, and saves last, so an early
 * return leaves without saving.
 */
#include "visual/charttableexport.h"

#include "exchange/exchangeids.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "store/storeids.h"
#include "ui/objlistctrl.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double kMinColumnWidth = 10;

// An index outside the table reads as 0, so a table shorter than the labels call for gives zeros.
// The crosstab's own counter flag picks table D; documentCounter has no say here.
double Cell(const ChartExportData& data, qsizetype index)
{
    if (data.crosstabDocumentCounter)
        return index >= 0 && index < data.tableD.size() ? double(data.tableD.at(index)) : 0.0;
    return index >= 0 && index < data.tableB.size() ? double(data.tableB.at(index)) : 0.0;
}

QString ColumnName(const ChartExportData& data, const ChartNameLookup& names, qint32 id)
{
    return data.columnKind == 0 ? QString::number(id) : names(data.columnKind, id);
}

QString CodeName(const ChartNameLookup& names, qint32 id)
{
    return names(ObjectKind::Codes, id);
}

// Variant 0 alone turns a collapsed row into 0 or 1 under the document counter; variant 1 adds the
// numbers up even then.
bool CountsPresence(const ChartExportData& data)
{
    return data.variant == 0 && data.documentCounter;
}

/// The values a visible row exports, read from the cells that are not 0:
/// a collapsed row with children adds the rows of its descendants.
std::vector<qint64> SparseChartRow(const QList<MatrixRow>& rows, const SparseCells& cells, int row, int columns)
{
    std::vector<qint64> values(size_t(std::max(columns, 0)), 0);
    const auto add = [&](int r) {
        for (const SparseCells::Cell* cell = cells.RowBegin(r); cell != cells.RowEnd(r); ++cell) {
            if (cell->column >= 0 && cell->column < columns)
                values[size_t(cell->column)] += cell->value;
        }
    };
    add(row);
    const MatrixRow& head = rows.at(row);
    if (!head.expanded && head.hasChildren) {
        // Descendants follow their parent directly and have a higher level. With levels 1, 2, 3,
        // 2, 1 and the first row collapsed, rows 1 to 3 are added and row 4 ends the run, whatever
        // their own expanded flags say.
        for (int r = row + 1; r < rows.size() && rows.at(r).level > head.level; ++r)
            add(r);
    }
    return values;
}

const QList<qint32>& CountTable(const ChartExportData& data)
{
    return data.documentCounter ? data.tableC : data.tableB;
}

/// The table as label and cells, one entry per exported line; heading
/// first. Numbers stay numbers so that each writer formats them.
struct ChartCell {
    double value = 0;
    QString text;
    bool isText = false;
    bool percent = false;
};
struct ChartLine {
    QString label;
    QList<ChartCell> cells;
};

/// The table both writers share, one line made at a time so that a large
/// matrix is never held twice; `withTotals` adds the crosstab's totals
/// column and row, which only the workbook carries.
class ChartLines {
public:
    // data and names are held by reference, so both must outlive this object. The visible rows are
    // worked out once here and reused by Line in variants 0 and 1.
    ChartLines(const ChartExportData& data, const ChartNameLookup& names, bool withTotals)
        : m_data(data), m_names(names), m_withTotals(withTotals)
    {
        switch (data.variant) {
        case 0:
            // This variant is exported turned round: visible codes become the headings and column
            // ids the lines. With 3 visible codes and 40 column ids there are 3 headings and 40
            // lines.
            m_visible = VisibleChartRows(data.rows);
            for (const int r : std::as_const(m_visible))
                m_heading << CodeName(names, data.rows.at(r).id);
            m_count = int(data.columnIds.size());
            break;
        case 1:
            m_visible = VisibleChartRows(data.rows);
            for (const qint32 id : data.columnIds)
                m_heading << ColumnName(data, names, id);
            m_count = int(m_visible.size());
            break;
        case 2:
        case 3:
            // Collapsed rows are not looked for here: every row is a line, so Line can use i as
            // the row index.
            for (const qint32 id : data.columnIds)
                m_heading << ColumnName(data, names, id);
            m_count = int(data.rows.size());
            break;
        case 4:
            m_heading = data.columnLabels;
            if (withTotals)
                m_heading << LoadString(MatrixListText::Total);
            // With 5 rows and totals there are 6 lines, and i = 5 is the totals line.
            m_count = int(data.rows.size()) + (withTotals ? 1 : 0);
            break;
        case 5:
            m_heading = data.columnLabels;
            m_count = int(data.rowLabels.size());
            break;
        default:
            break;
        }
    }
    const QStringList& Heading() const { return m_heading; }
    int Count() const { return m_count; }

    /// Line i of the body into `line` (its cells replaced).
    void Line(int i, ChartLine& line) const
    {
        const ChartExportData& data = m_data;
        const int columns = int(data.columnIds.size());
        // Callers hand in the same line again and again; without this the cells of the line before
        // would stay in front.
        line.cells.clear();
        const auto number = [&line](double value, bool percent = false) {
            ChartCell cell;
            cell.value = value;
            cell.percent = percent;
            line.cells << cell;
        };
        switch (data.variant) {
        case 0:
            line.label = ColumnName(data, m_names, data.columnIds.at(i));
            for (const int r : m_visible)
                number(double(AggregatedChartValue(data.rows, CountTable(data), r, columns, i, CountsPresence(data))));
            break;
        case 1: {
            const int r = m_visible.at(i);
            line.label = CodeName(m_names, data.rows.at(r).id);
            const SparseCells& sparse = data.documentCounter ? data.relationDocuments : data.relationCounts;
            if (!sparse.IsEmpty()) {
                for (const qint64 value : SparseChartRow(data.rows, sparse, r, columns))
                    number(double(value));
                break;
            }
            const QList<qint32>& values = CountTable(data);
            const MatrixRow& row = data.rows.at(r);
            if (row.expanded || !row.hasChildren) {
                // No run to add: the row's own values, read straight.
                for (int c = 0; c < columns; ++c) {
                    // The tables are stored row by row: row 2 of a 5-column table at c = 3 is at 2
                    // * 5 + 3 = 13. Widening before the product keeps a large matrix from
                    // overflowing int.
                    const qsizetype index = qsizetype(r) * columns + c;
                    number(index < values.size() ? values.at(index) : 0);
                }
            } else {
                for (int c = 0; c < columns; ++c)
                    number(double(AggregatedChartValue(data.rows, values, r, columns, c, false)));
            }
            break;
        }
        case 2:
        case 3:
            line.label = CodeName(m_names, data.rows.at(i).id);
            for (int c = 0; c < columns; ++c) {
                const qsizetype index = qsizetype(i) * columns + c;
                number(index < data.tableB.size() ? data.tableB.at(index) : 0);
            }
            break;
        case 4: {
            const int labels = int(data.columnLabels.size());
            const int shown = m_withTotals ? labels + 1 : labels;
            const bool percent = data.valueMode == 1 || data.valueMode == 2;
            line.label =
                i < data.rows.size() ? CodeName(m_names, data.rows.at(i).id) : LoadString(MatrixListText::Total);
            for (int m = 0; m < shown; ++m)
                number(CrosstabExportValue(data, i, m), percent);
            break;
        }
        case 5: {
            const int labels = int(data.columnLabels.size());
            line.label = data.rowLabels.at(i);
            for (int n = 0; n < labels; ++n) {
                ChartCell cell;
                cell.isText = true;
                const qsizetype index = qsizetype(labels) * i + n;
                cell.text = index < data.cellTexts.size() ? data.cellTexts.at(index) : QString();
                line.cells << cell;
            }
            break;
        }
        default:
            break;
        }
    }

private:
    const ChartExportData& m_data;
    const ChartNameLookup& m_names;
    bool m_withTotals;
    QStringList m_heading;
    QList<int> m_visible;
    int m_count = 0;
};

}  // namespace

QList<int> VisibleChartRows(const QList<MatrixRow>& rows)
{
    QList<int> visible;
    // The row shown most recently. Hidden rows do not move it, so a whole subtree is compared with
    // its collapsed ancestor: levels 0 (collapsed), 1, 2, 0 show rows 0 and 3.
    int last = -1;
    for (int r = 0; r < rows.size(); ++r) {
        if (last >= 0 && !rows.at(last).expanded && rows.at(r).level > rows.at(last).level)
            continue;
        visible << r;
        last = r;
    }
    return visible;
}

qint64 AggregatedChartValue(const QList<MatrixRow>& rows, const QList<qint32>& values, int row, int columns,
                            int column, bool presence)
{
    const auto at = [&](int r) -> qint64 {
        const qsizetype index = qsizetype(r) * columns + column;
        return index >= 0 && index < values.size() ? values.at(index) : 0;
    };
    qint64 value = at(row);
    const MatrixRow& head = rows.at(row);
    // A row that stands for itself returns its raw value even with presence set; the cut to 1
    // applies to a run.
    if (head.expanded || !head.hasChildren)
        return value;
    bool any = value != 0;
    for (int r = row + 1; r < rows.size() && rows.at(r).level > head.level; ++r) {
        const qint64 own = at(r);
        value += own;
        any = any || own != 0;
    }
    // Values 2, 0 and 3 in the run give 5, or 1 with presence.
    return presence ? (any ? 1 : 0) : value;
}

double CrosstabExportValue(const ChartExportData& data, int row, int column)
{
    const int labels = int(data.columnLabels.size());
    // Each row has one more slot for its total, and a totals row follows the last row. With 3
    // labels and 5 rows the stride is 4: row 2, column 1 is at 9, its row total at 11 and its
    // column total at 21.
    const qsizetype stride = labels + 1;
    const double value = Cell(data, stride * row + column);
    double divisor = 1;
    if (data.valueMode == 1)
        divisor = Cell(data, stride * row + labels);
    else if (data.valueMode == 2)
        divisor = Cell(data, stride * data.rows.size() + column);
    if (data.valueMode != 1 && data.valueMode != 2)
        return value;
    // A value of 3 under a total of 12 gives 25; a row or column whose total is 0 exports 0 in
    // place of a division by zero.
    return divisor == 0 ? 0.0 : value * 100.0 / divisor;
}

bool WriteChartWorkbook(const ChartExportData& data, const ChartNameLookup& names, const QString& path,
                        const QString& sheetName, QString* savedPath, QString* error)
{
    QString target = path;
    CWorkbook book;
    // Rows go out in order, so a large matrix need not stay in memory.
    book.SetConstantMemory(true);
    if (!book.CreateFor(target, error))
        return false;
    book.SetDefaultFont(QStringLiteral("Verdana"), 8);
    WorkbookCellFormat heading;
    heading.fontName = QStringLiteral("Verdana");
    heading.fontSize = 8;
    heading.bold = true;
    heading.alignV = CellAlignV::Centre;
    heading.thinBorder = true;
    heading.borderColour = PackWorkbookColour(192, 192, 192);
    heading.solidFill = true;
    heading.fillColour = PackWorkbookColour(232, 232, 255);
    heading.alignH = CellAlignH::Left;
    const int corner = book.AddFormat(heading);
    heading.alignH = CellAlignH::Right;
    const int columnHeading = book.AddFormat(heading);
    heading.alignH = CellAlignH::Centre;
    const int typologyHeading = book.AddFormat(heading);
    WorkbookCellFormat body;
    body.alignV = CellAlignV::Top;
    body.thinBorder = true;
    body.borderColour = PackWorkbookColour(192, 192, 192);
    const int label = book.AddFormat(body);
    body.builtInNumberFormat = 2;
    const int percent = book.AddFormat(body);
    // Set back before the next format is added, or the text cells would carry the number format of
    // the percent cells.
    body.builtInNumberFormat = 0;
    body.alignH = CellAlignH::Centre;
    const int typologyCell = book.AddFormat(body);

    CWorkbookSheet* sheet = book.AddSheet(sheetName);
    if (!sheet) {
        if (error)
            *error = LoadString(ExportText::NoSheet);
        return false;
    }
    const ChartLines lines(data, names, true);
    const QStringList& headings = lines.Heading();
    // The extra one is the heading row and the label column. The test comes before the first cell,
    // so an oversized table stops early.
    if (lines.Count() + 1 > sheet->MaxRows() || headings.size() + 1 > sheet->MaxColumns()) {
        if (error)
            *error = LoadString(ExportText::TooLarge);
        return false;
    }
    const int headingFormat = data.variant == 5 ? typologyHeading : columnHeading;
    // From here ok links the steps: after the first failure no further cell is written, and one
    // message after the loops covers them all.
    bool ok = sheet->SetColumnWidth(0, 0, kMinColumnWidth) && sheet->WriteBlank(0, 0, corner);
    for (int c = 0; c < headings.size() && ok; ++c) {
        // Column 0 is for the labels, hence c + 1. A heading of 14 characters makes the column 15
        // wide, one of 4 gets the minimum of 10.
        ok = sheet->WriteString(0, c + 1, headings.at(c), headingFormat)
            && sheet->SetColumnWidth(c + 1, c + 1, std::max(kMinColumnWidth, double(headings.at(c).size() + 1)));
    }
    ok = ok && sheet->SetRowHeight(0, sheet->RowHeight(0) * 1.2);
    qsizetype longest = 0;
    ChartLine line;
    ExportProgress progress(ExportText::Progress, lines.Count());
    for (int r = 0; r < lines.Count() && ok; ++r) {
        // A Cancel drops the book unsaved: nothing is written.
        if (!progress.Step(r + 1))
            return false;
        lines.Line(r, line);
        longest = std::max(longest, line.label.size());
        ok = sheet->WriteString(r + 1, 0, line.label, label);
        for (int c = 0; c < line.cells.size() && ok; ++c) {
            const ChartCell& cell = line.cells.at(c);
            ok = cell.isText ? sheet->WriteString(r + 1, c + 1, cell.text, typologyCell)
                             : sheet->WriteNumber(r + 1, c + 1, cell.value, cell.percent ? percent : label);
        }
    }
    // The longest label is known only after the last line, so the width set at the start is
    // replaced here: 22 characters give 23.
    ok = ok && sheet->SetColumnWidth(0, 0, std::max(kMinColumnWidth, double(longest + 1)));
    if (!ok) {
        if (error)
            *error = LoadString(ExportText::CellNotWritten);
        return false;
    }
    ExportWait::ShowHeading();
    return book.Save(target, savedPath, error);
}

QString ChartTabText(const ChartExportData& data, const ChartNameLookup& names)
{
    // Without totals, so a crosstab has one column and one line fewer than in the workbook.
    const ChartLines lines(data, names, false);
    QString text;
    // The leading tab leaves the corner above the labels empty and keeps the headings over their
    // columns.
    text += u'\t' + lines.Heading().join(u'\t') + QStringLiteral("\r\n");
    ChartLine line;
    for (int r = 0; r < lines.Count(); ++r) {
        lines.Line(r, line);
        text += line.label;
        for (const ChartCell& cell : line.cells) {
            text += u'\t';
            // Crosstab numbers get one decimal in each value mode, so a count of 12 becomes 12.0
            // and a third 33.3; numbers of other variants are written whole.
            if (cell.isText)
                text += cell.text;
            else if (data.variant == 4)
                text += QString::asprintf("%.1f", cell.value);
            else
                text += QString::number(qint64(cell.value));
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}
