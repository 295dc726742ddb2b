#include "foundation/segmentrecord.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

bool IsColoured(const SegmentRecord& r)
{
    return r.colour != kNoColor;
}

qint32 CommonOwner(qint32 a, qint32 b)
{
    if (a == b)
        return a;
    if (a == 0 && b > 0)
        return b;
    if (a > 0 && b == 0)
        return a;
    return -1;
}

COLORREF CommonColour(const SegmentRecord& a, const SegmentRecord& b)
{
    if (IsColoured(a) && IsColoured(b))
        return MixColors(a.colour, b.colour);
    return IsColoured(a) ? a.colour : b.colour;
}

SegmentRecord Piece(qint32 owner, qint32 start, qint32 end, COLORREF colour)
{
    return SegmentRecord{owner, start, end, 0, colour};
}

// Of records with the same range, those below the range's highest priority go.
void KeepHighestPriority(SegmentRecordArray& records)
{
    std::map<std::pair<qint32, qint32>, qint32> highest;
    for (const SegmentRecord& r : records) {
        auto [it, added] = highest.try_emplace({r.start, r.end}, r.priority);
        if (!added)
            it->second = std::max(it->second, r.priority);
    }
    const auto kept = std::remove_if(records.begin(), records.end(),
                                     [&](const SegmentRecord& r) { return r.priority < highest[{r.start, r.end}]; });
    records.RemoveAt(kept - records.begin(), records.end() - kept);
}

/// The ranges (and whether coloured) of the records being cut, kept apart
/// from the records so that the search for pairs runs over compact arrays.
/// A record cut away stays in place with a range that overlaps nothing.
struct CutKeys {
    std::vector<qint32> starts;
    std::vector<qint32> ends;
    std::vector<quint8> coloured;

    void Add(const SegmentRecord& r)
    {
        starts.push_back(r.start);
        ends.push_back(r.end);
        coloured.push_back(IsColoured(r) ? 1 : 0);
    }
    void Remove(qsizetype k)
    {
        starts[size_t(k)] = std::numeric_limits<qint32>::max();
        ends[size_t(k)] = std::numeric_limits<qint32>::min();
    }

    /// 1 when record k must be cut with a range (start, end, coloured): they
    /// overlap (one lies inside the other or they share two positions or
    /// more; an empty range, its end before its start, overlaps nothing) and,
    /// byColour, one is coloured and the other not. Without branches, so
    /// that the search runs on vectors.
    int Hit(qint32 start, qint32 end, quint8 colouredToo, bool byColour, qsizetype k) const
    {
        const qint32 s = starts[size_t(k)];
        const qint32 e = ends[size_t(k)];
        const qint32 laterStart = std::max(start, s);
        const qint32 earlierEnd = std::min(end, e);
        const int inside = (int(start <= s) & int(e <= end)) | (int(s <= start) & int(end <= e));
        const int overlap = int(laterStart < earlierEnd) | (int(laterStart == earlierEnd) & inside);
        return overlap & (byColour ? int(coloured[size_t(k)] != colouredToo) : 1);
    }

    /// The first record from `from` to `to` (exclusive) that must be cut
    /// with record i, or `to`.
    qsizetype FirstCut(qsizetype i, bool byColour, qsizetype from, qsizetype to) const
    {
        const qint32 start = starts[size_t(i)];
        const qint32 end = ends[size_t(i)];
        const quint8 colour = coloured[size_t(i)];
        constexpr qsizetype kChunk = 16;
        qsizetype j = from;
        for (; j + kChunk <= to; j += kChunk) {
            int any = 0;
            for (qsizetype t = 0; t < kChunk; ++t)
                any |= Hit(start, end, colour, byColour, j + t);
            if (any)
                break;
        }
        for (; j < to; ++j) {
            if (Hit(start, end, colour, byColour, j))
                return j;
        }
        return to;
    }
};

constexpr int kFirstGone = 1;
constexpr int kSecondGone = 2;

// Cuts pairs of records (i, j), i < j, for which needsCut holds until none
// is left, always taking the first such pair in scan order (by i, then j),
// as a scan from the first record after every cut would. cut(a, b, pieces)
// gives the pieces to append after all records and says which of the two
// records go (kFirstGone, kSecondGone); the others keep their places.
//
// Records that go stay in place, marked, until the end, so that positions
// do not move. Pairs known to need no cut are not looked at again: record k
// needs no cut with any record between it and horizon[k] (exclusive), and a
// settled record with none after it. A record settled needs no cut with the
// pieces of a later cut either: a piece lies inside one of the two records
// it came from, so it shares no more positions with k than that record did
// (at most one), and only a piece of one position can lie inside k. Such a
// piece unsettles every settled record.
template <typename Cut>
void CutPairs(SegmentRecordArray& records, bool byColour, Cut cut)
{
    constexpr qsizetype kSettled = std::numeric_limits<qsizetype>::max();
    CutKeys keys;
    for (const SegmentRecord& r : records)
        keys.Add(r);
    std::vector<qsizetype> horizon(size_t(records.GetSize()), 0);
    std::vector<char> gone(size_t(records.GetSize()), 0);
    std::vector<SegmentRecord> pieces;
    qsizetype first = 0;   // every record before it is settled or gone
    bool anyGone = false;
    for (;;) {
        const qsizetype n = records.GetSize();
        qsizetype i = first;
        qsizetype j = n;
        for (; i < n; ++i) {
            if (horizon[size_t(i)] == kSettled)
                continue;
            j = keys.FirstCut(i, byColour, std::max(i + 1, horizon[size_t(i)]), n);
            if (j < n)
                break;
            horizon[size_t(i)] = kSettled;
        }
        if (i >= n)
            break;
        first = i;
        pieces.clear();
        const int removed = cut(records[i], records[j], pieces);
        horizon[size_t(i)] = j + 1;
        for (const qsizetype k : {i, j}) {
            if (!(removed & (k == i ? kFirstGone : kSecondGone)))
                continue;
            keys.Remove(k);
            horizon[size_t(k)] = kSettled;
            gone[size_t(k)] = 1;
            anyGone = true;
        }
        bool point = false;
        for (const SegmentRecord& piece : pieces) {
            records.Add(piece);
            keys.Add(piece);
            horizon.push_back(0);
            gone.push_back(0);
            point = point || piece.start == piece.end;
        }
        if (point) {
            for (qsizetype k = 0; k < n; ++k) {
                if (!gone[size_t(k)] && horizon[size_t(k)] == kSettled)
                    horizon[size_t(k)] = n;
            }
            first = 0;
        }
    }
    if (!anyGone)
        return;
    qsizetype kept = 0;
    for (qsizetype k = 0; k < records.GetSize(); ++k) {
        if (!gone[size_t(k)])
            records[kept++] = records[k];
    }
    records.SetSize(kept);
}

void MixOverlaps(SegmentRecordArray& records)
{
    CutPairs(records, false, [](const SegmentRecord& a, const SegmentRecord& b, std::vector<SegmentRecord>& pieces) {
        const SegmentRecord& first = a.start <= b.start ? a : b;
        const SegmentRecord& last = a.end >= b.end ? a : b;
        const qint32 laterStart = std::max(a.start, b.start);
        const qint32 earlierEnd = std::min(a.end, b.end);
        if (first.start < laterStart)
            pieces.push_back(Piece(first.owner, first.start, laterStart - 1, first.colour));
        pieces.push_back(Piece(CommonOwner(a.owner, b.owner), laterStart, earlierEnd, CommonColour(a, b)));
        if (earlierEnd < last.end)
            pieces.push_back(Piece(last.owner, earlierEnd + 1, last.end, last.colour));
        return kFirstGone | kSecondGone;
    });
}

// The coloured record of each pair stays where it is; the uncoloured one
// goes, and its parts outside the coloured one are appended.
void CutUncoloured(SegmentRecordArray& records)
{
    CutPairs(records, true, [](const SegmentRecord& a, const SegmentRecord& b, std::vector<SegmentRecord>& pieces) {
        const bool firstPlain = !IsColoured(a);
        const SegmentRecord& plain = firstPlain ? a : b;
        const SegmentRecord& coloured = firstPlain ? b : a;
        if (plain.start < coloured.start)
            pieces.push_back(Piece(plain.owner, plain.start, coloured.start - 1, plain.colour));
        if (coloured.end < plain.end)
            pieces.push_back(Piece(plain.owner, coloured.end + 1, plain.end, plain.colour));
        return firstPlain ? kFirstGone : kSecondGone;
    });
}

}  // namespace

bool ContainsSegmentKey(const SegmentRecordArray& records, qint32 owner, qint32 start)
{
    return std::any_of(records.begin(), records.end(),
                       [&](const SegmentRecord& r) { return r.owner == owner && r.start == start; });
}

bool MergeSegmentRecords(bool keepUncoloured, bool mix, SegmentRecordArray& records)
{
    if (mix) {
        KeepHighestPriority(records);
        MixOverlaps(records);
    } else if (!keepUncoloured) {
        CutUncoloured(records);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const SegmentRecord& a, const SegmentRecord& b) { return a.start < b.start; });
    return true;
}
