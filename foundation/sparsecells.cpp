/*
 * Stores a count matrix as one run of cells, with m_rowStart marking where each row begins.
 * RowBegin and RowEnd turn a row number into a pointer range, which At searches and ToDense walks.
 * FromDense goes through StartRow and Append, so zeros drop out there.
 */
#include "foundation/sparsecells.h"

#include <algorithm>
#include <utility>

void SparseCells::Reset(qint32 columns)
{
    m_columns = columns;
    m_rowStart.clear();
    m_cells.clear();
}

const SparseCells::Cell* SparseCells::RowBegin(qint32 row) const
{
    // A row outside the matrix gets the same pointer from RowBegin and RowEnd, hence an empty
    // range.
    if (row < 0 || row >= RowCount())
        return m_cells.constData();
    return m_cells.constData() + m_rowStart[row];
}

const SparseCells::Cell* SparseCells::RowEnd(qint32 row) const
{
    if (row < 0 || row >= RowCount())
        return m_cells.constData();
    return m_cells.constData() + (row + 1 < RowCount() ? m_rowStart[row + 1] : m_cells.size());
}

qint32 SparseCells::At(qint32 row, qint32 column) const
{
    const Cell* end = RowEnd(row);
    // The binary search needs rising columns and may stop at a larger one, so equality is checked
    // afterwards.
    const Cell* found =
        std::lower_bound(RowBegin(row), end, column, [](const Cell& cell, qint32 c) { return cell.column < c; });
    return found != end && found->column == column ? found->value : 0;
}

SparseCells SparseCells::FromRows(qint32 columns, QList<qsizetype> rowStart, QList<Cell> cells)
{
    SparseCells matrix(columns);
    matrix.m_rowStart = std::move(rowStart);
    matrix.m_cells = std::move(cells);
    return matrix;
}

QList<qint32> SparseCells::ToDense() const
{
    QList<qint32> values(qsizetype(RowCount()) * m_columns, 0);
    for (qint32 r = 0; r < RowCount(); ++r) {
        for (const Cell* cell = RowBegin(r); cell != RowEnd(r); ++cell)
            values[qsizetype(r) * m_columns + cell->column] = cell->value;
    }
    return values;
}

SparseCells SparseCells::FromDense(const QList<qint32>& values, qint32 columns)
{
    SparseCells cells(columns);
    if (columns <= 0)
        return cells;
    // With 3 columns, 7 values give rows starting at 0, 3 and 6, the last holding one value.
    for (qsizetype start = 0; start < values.size(); start += columns) {
        cells.StartRow();
        for (qint32 c = 0; c < columns && start + c < values.size(); ++c)
            cells.Append(c, values[start + c]);
    }
    return cells;
}
