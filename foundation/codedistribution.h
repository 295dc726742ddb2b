#pragma once

// The slices of a document portrait: the coloured records of a document
// laid end to end and cut into equal slices, each with one colour and the
// coding behind it.

#include "foundation/segmentrecord.h"

#include <QList>

/// Fills `colours` (0x00BBGGRR) and `codings` (0: none) with one entry per
/// slice from records sorted by start (as MergeSegmentRecords leaves them).
/// Coded only, the records are laid one after the other on a running
/// offset, so the slices share the coded material; for the whole document
/// each record keeps its place. Without blend the last record touching a
/// slice gives its colour; with blend the colours are mixed by their share
/// of the slice, a slice of white and one coded record showing that
/// record's colour unmixed (whole document), a slice of one colour showing
/// it unscaled (coded only). A slice without material is white. Records and
/// slices are walked together, O(slices + records) for records that do not
/// overlap. False when `slices` is not positive.
bool SliceCodeDistribution(const SegmentRecordArray& records, int slices, bool codedOnly, bool blend,
                           QList<quint32>& colours, QList<quint32>& codings);
