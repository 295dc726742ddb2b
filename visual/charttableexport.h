#pragma once

// The chart windows' table export: the matrix a chart window shows, read
// from its own arrays, as a workbook or as tab text.

#include "ui/objlistctrl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// @short What the export reads of a chart window.
struct ChartExportData {
    int variant = 0;
    QList<qint32> columnIds;
    qint32 columnKind = 0;          ///< object kind of the columns; 0: the id is shown as a number
    QList<MatrixRow> rows;          ///< as the grid shows them (expanded flags included)
    QList<qint32> tableB;
    QList<qint32> tableC;
    SparseCells relationCounts;     ///< code relations: B and C, the cells that are not 0
    SparseCells relationDocuments;
    QList<quint32> tableD;
    bool documentCounter = false;
    int valueMode = 0;              ///< crosstab: 0 values, 1 row percent, 2 column percent
    bool crosstabDocumentCounter = false;
    QStringList columnLabels;
    QStringList rowLabels;
    QStringList cellTexts;
};

/// The name of an object of a kind (8 codes, 5 documents, …).
using ChartNameLookup = std::function<QString(qint32 kind, qint32 id)>;

/// Indexes of the rows that show: the descendants of a collapsed row are
/// left out.
QList<int> VisibleChartRows(const QList<MatrixRow>& rows);

/// The value a visible row exports at a column of the values table (rows ×
/// columns): a collapsed row with children adds the run of its
/// descendants; `presence` (the document counter of the code matrix) makes
/// that aggregate 1 as soon as one value of the run is not 0.
qint64 AggregatedChartValue(const QList<MatrixRow>& rows, const QList<qint32>& values, int row, int columns,
                            int column, bool presence);

/// A crosstab cell under the value mode: the value, or its share of the
/// row or column total in percent; a zero divisor gives 0. `row` may be
/// the totals row (the number of rows).
double CrosstabExportValue(const ChartExportData& data, int row, int column);

/// Writes the workbook; the sheet takes the name made acceptable. On
/// success the name written (numbered when the target could not be
/// written) is in `savedPath`; on failure `error` holds the reason and
/// nothing is written. A Cancel asked of the shown wait window stops it
/// too, with nothing written and no reason.
bool WriteChartWorkbook(const ChartExportData& data, const ChartNameLookup& names, const QString& path,
                        const QString& sheetName, QString* savedPath, QString* error);

/// The tab text of the table, lines ending in "\r\n".
QString ChartTabText(const ChartExportData& data, const ChartNameLookup& names);
