#pragma once

// Sorting a list window's list by a column, as a click on its header does,
// until the rows are painted and measured again.

#include "bench/benchmemory.h"
#include "panes/objectlistctrl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>

/// Times each sort descending by the column; the highest memory above the
/// start of a sort, in megabytes.
inline double SortEachIteration(benchmark::State& state, ObjectListCtrl* list, int column)
{
    double peak = 0;
    for (auto _ : state) {
        const PeakAbove above;
        list->SortByColumn(column, false);
        list->repaint();
        QCoreApplication::processEvents();
        list->WaitForMeasuring();
        peak = std::max(peak, above.Megabytes());
    }
    return peak;
}
