#pragma once

#include <QList>

/// @short A matrix of counts that keeps only its non-zero cells: each row's
/// cells sorted by column, the rows one after the other with the start of
/// each. Its memory grows with the cells that are not 0, never with rows ×
/// columns. Copies share the data until one is changed.
///
/// Filled row by row: StartRow, then Append in rising columns.
class SparseCells {
public:
    struct Cell {
        qint32 column = 0;
        qint32 value = 0;
        bool operator==(const Cell&) const = default;
    };

    SparseCells() = default;
    explicit SparseCells(qint32 columns) : m_columns(columns) {}

    /// Empties the matrix and gives it the number of columns.
    void Reset(qint32 columns);
    /// Begins the next row (its cells follow).
    void StartRow() { m_rowStart.append(m_cells.size()); }
    /// A cell of the row begun last; 0 is not kept. Columns rise.
    void Append(qint32 column, qint32 value)
    {
        if (value != 0)
            m_cells.append({column, value});
    }

    qint32 RowCount() const { return qint32(m_rowStart.size()); }
    qint32 ColumnCount() const { return m_columns; }
    /// The cells kept (those that are not 0).
    qsizetype CellCount() const { return m_cells.size(); }
    bool IsEmpty() const { return m_rowStart.isEmpty(); }

    /// The cell's value; 0 for one not kept or outside the matrix.
    qint32 At(qint32 row, qint32 column) const;
    /// The non-zero cells of a row, by rising column; empty outside.
    const Cell* RowBegin(qint32 row) const;
    const Cell* RowEnd(qint32 row) const;
    /// The kept cells of all rows (identifies the data for a reader that
    /// remembers what it computed).
    const Cell* CellData() const { return m_cells.constData(); }
    /// The bytes the cells and row starts take.
    qsizetype MemoryBytes() const
    {
        return m_cells.capacity() * qsizetype(sizeof(Cell)) + m_rowStart.capacity() * qsizetype(sizeof(qsizetype));
    }

    /// A matrix of its parts: where each row's cells begin, and the cells
    /// of all rows (in each row by rising column, none of them 0).
    static SparseCells FromRows(qint32 columns, QList<qsizetype> rowStart, QList<Cell> cells);
    /// Rows × columns values, row after row, and back.
    QList<qint32> ToDense() const;
    static SparseCells FromDense(const QList<qint32>& values, qint32 columns);

    bool operator==(const SparseCells& other) const = default;

private:
    qint32 m_columns = 0;
    QList<qsizetype> m_rowStart;   // a row's first cell; it ends at the next row's start
    QList<Cell> m_cells;
};
