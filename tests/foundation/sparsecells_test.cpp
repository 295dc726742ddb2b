// The matrix that keeps only its non-zero cells.

#include "foundation/sparsecells.h"

#include <gtest/gtest.h>

TEST(SparseCells, KeepsTheCellsThatAreNotZeroAndReadsEveryCell)
{
    struct Case {
        const char* name;
        QList<qint32> dense;
        qint32 columns;
        qint32 rows;
        qsizetype kept;
    };
    // Rows follow from the list length divided by the columns, and zero columns give zero rows.
    // The fourth case splits nine values into rows 0 4 0, 0 0 0 and -2 0 7, so three cells are
    // kept and the middle row has an empty range.
    const std::vector<Case> cases = {
        {"nothing", {}, 3, 0, 0},
        {"no columns", {}, 0, 0, 0},
        {"one zero cell", {0}, 1, 1, 0},
        {"rows of zeros between", {0, 4, 0, 0, 0, 0, -2, 0, 7}, 3, 3, 3},
        {"a full row", {1, 2, 3}, 3, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SparseCells cells = SparseCells::FromDense(c.dense, c.columns);
        EXPECT_EQ(cells.RowCount(), c.rows);
        EXPECT_EQ(cells.ColumnCount(), c.columns);
        EXPECT_EQ(cells.CellCount(), c.kept);
        EXPECT_EQ(cells.ToDense(), c.dense);
        for (qint32 r = 0; r < c.rows; ++r) {
            for (qint32 k = 0; k < c.columns; ++k)
                EXPECT_EQ(cells.At(r, k), c.dense[r * c.columns + k]) << r << " " << k;
            qint32 previous = -1;
            // Starting at -1 makes the strict rise also rule out negative and repeated columns.
            for (const SparseCells::Cell* cell = cells.RowBegin(r); cell != cells.RowEnd(r); ++cell) {
                EXPECT_GT(cell->column, previous) << "columns rise";
                EXPECT_NE(cell->value, 0);
                previous = cell->column;
            }
        }
        // Outside the matrix every cell is 0 and every row empty.
        for (const auto& [r, k] : {std::pair{-1, 0}, {c.rows, 0}, {0, -1}, {0, c.columns}})
            EXPECT_EQ(cells.At(r, k), 0) << r << " " << k;
        EXPECT_EQ(cells.RowBegin(c.rows), cells.RowEnd(c.rows));
        EXPECT_EQ(cells.RowBegin(-1), cells.RowEnd(-1));
    }
}

TEST(SparseCells, CopiesShareUntilChangedAndResetEmpties)
{
    SparseCells cells(2);
    cells.StartRow();
    cells.Append(1, 5);
    cells.Append(0, 0);  // not kept
    const SparseCells copy = cells;
    // Equal pointers show that the copy duplicated no cells. The appends below must therefore give
    // the changed matrix its own storage, or the copy would grow a second row.
    EXPECT_EQ(copy.CellData(), cells.CellData());
    cells.StartRow();
    cells.Append(0, 3);
    EXPECT_EQ(copy.ToDense(), QList<qint32>({0, 5}));
    // Column 1 of the second row was never appended and reads as 0.
    EXPECT_EQ(cells.ToDense(), QList<qint32>({0, 5, 3, 0}));
    EXPECT_NE(copy, cells);
    // The argument is the new column count, not a number of rows.
    cells.Reset(4);
    EXPECT_TRUE(cells.IsEmpty());
    EXPECT_EQ(cells.ColumnCount(), 4);
    EXPECT_EQ(cells.CellCount(), 0);
}
