#include "foundation/segmentrecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <sstream>

namespace {

constexpr COLORREF kRed = MakeColor(255, 0, 0);
constexpr COLORREF kBlue = MakeColor(0, 0, 255);
constexpr COLORREF kGreen = MakeColor(0, 255, 0);

std::string Show(const SegmentRecordArray& records)
{
    std::ostringstream out;
    for (const SegmentRecord& r : records)
        out << r.start << "-" << r.end << " owner " << r.owner << " prio " << r.priority << " colour " << std::hex
            << r.colour << std::dec << "; ";
    return out.str();
}

bool SameRecords(const SegmentRecordArray& a, const SegmentRecordArray& b)
{
    return Show(a) == Show(b);
}

struct MergeCase {
    const char* name;
    bool keepUncoloured, mix;
    SegmentRecordArray in, out;
};

}  // namespace

TEST(SegmentRecords, NewRecordsAreUncolouredAndKeysAreFound)
{
    SegmentRecordArray records;
    records.SetSize(3);
    for (const SegmentRecord& r : records) {
        EXPECT_EQ(r.owner | r.start | r.end | r.priority, 0);
        EXPECT_EQ(r.colour, kNoColor);
    }
    records[1] = {7, 40, 50, 0, kRed};
    EXPECT_TRUE(ContainsSegmentKey(records, 7, 40));
    EXPECT_FALSE(ContainsSegmentKey(records, 7, 41));
    EXPECT_FALSE(ContainsSegmentKey(records, 8, 40));
    EXPECT_FALSE(ContainsSegmentKey({}, 0, 0));
}

TEST(SegmentRecords, Merge)
{
    const MergeCase cases[] = {
        {"overlap: the mean of red and blue where they meet", false, true,
         {{5, 10, 20, 0, kRed}, {0, 15, 30, 0, kBlue}},
         {{5, 10, 14, 0, kRed}, {5, 15, 20, 0, MixColors(kRed, kBlue)}, {0, 21, 30, 0, kBlue}}},
        {"one inside the other: the outer gives both outer pieces", false, true,
         {{4, 10, 30, 0, kRed}, {7, 15, 20, 0, kBlue}},
         {{4, 10, 14, 0, kRed}, {-1, 15, 20, 0, MixColors(kRed, kBlue)}, {4, 21, 30, 0, kRed}}},
        {"same range: the higher priority stays", false, true,
         {{1, 10, 20, 1, kRed}, {2, 10, 20, 3, kBlue}, {3, 10, 20, 2, kGreen}},
         {{2, 10, 20, 3, kBlue}}},
        {"same range, same priority: one piece, the non-zero owner", false, true,
         {{0, 10, 20, 2, kRed}, {6, 10, 20, 2, kNoColor}},
         {{6, 10, 20, 0, kRed}}},
        {"same owner stays the owner", false, true,
         {{6, 10, 20, 0, kRed}, {6, 15, 25, 0, kBlue}},
         {{6, 10, 14, 0, kRed}, {6, 15, 20, 0, MixColors(kRed, kBlue)}, {6, 21, 25, 0, kBlue}}},
        {"sharing only the boundary position is no overlap", false, true,
         {{2, 20, 30, 0, kBlue}, {1, 10, 20, 0, kRed}},
         {{1, 10, 20, 0, kRed}, {2, 20, 30, 0, kBlue}}},
        {"a one-position range inside another is cut out", false, true,
         {{1, 10, 20, 0, kRed}, {2, 20, 20, 0, kBlue}},
         {{1, 10, 19, 0, kRed}, {-1, 20, 20, 0, MixColors(kRed, kBlue)}}},
        {"neither coloured: the common part stays uncoloured", false, true,
         {{1, 0, 9, 0, kNoColor}, {0, 5, 14, 0, kNoColor}},
         {{1, 0, 4, 0, kNoColor}, {1, 5, 9, 0, kNoColor}, {0, 10, 14, 0, kNoColor}}},
        {"three records mix in list order", false, true,
         {{1, 0, 9, 0, kRed}, {2, 0, 9, 0, kBlue}, {3, 0, 9, 0, kGreen}},
         {{-1, 0, 9, 0, MixColors(MixColors(kRed, kBlue), kGreen)}}},
        {"an empty record covers nothing and passes through", false, true,
         {{0, 0, -1, 0, kNoColor}, {1, 0, 9, 0, kRed}},
         {{0, 0, -1, 0, kNoColor}, {1, 0, 9, 0, kRed}}},
        {"without mix coloured records cut uncoloured ones", false, false,
         {{0, 0, 100, 5, kNoColor}, {3, 40, 60, 2, kRed}},
         {{0, 0, 39, 0, kNoColor}, {3, 40, 60, 2, kRed}, {0, 61, 100, 0, kNoColor}}},
        {"without mix coloured records overlap each other unchanged", false, false,
         {{1, 10, 30, 0, kRed}, {2, 20, 40, 0, kBlue}, {0, 0, 50, 0, kNoColor}, {4, 25, 26, 0, kNoColor}},
         {{0, 0, 9, 0, kNoColor}, {1, 10, 30, 0, kRed}, {2, 20, 40, 0, kBlue}, {0, 41, 50, 0, kNoColor}}},
        {"keeping the uncoloured ones: only sorted", true, false,
         {{0, 50, 100, 0, kNoColor}, {3, 40, 60, 0, kRed}},
         {{3, 40, 60, 0, kRed}, {0, 50, 100, 0, kNoColor}}},
        {"nothing to merge", false, true, {}, {}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentRecordArray records = c.in;
        EXPECT_TRUE(MergeSegmentRecords(c.keepUncoloured, c.mix, records));
        EXPECT_TRUE(SameRecords(records, c.out)) << Show(records) << "\nexpected " << Show(c.out);
    }
}

TEST(SegmentRecords, MixedMergeLeavesNoOverlapAndCoversTheSamePositions)
{
    std::mt19937 random(20240607);
    for (int round = 0; round < 200; ++round) {
        SegmentRecordArray records;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i) {
            const qint32 start = qint32(random() % 60);
            const qint32 end = start + qint32(random() % 25) - 2;   // a few empty ones
            records.Add({qint32(random() % 4), start, end, qint32(random() % 3),
                               random() % 3 ? MakeColor(int(random() % 256), 0, 128) : kNoColor});
        }
        std::vector<int> before(100, 0);
        for (const SegmentRecord& r : records)
            for (qint32 p = r.start; p <= r.end; ++p)
                before[size_t(p)] = 1;
        ASSERT_TRUE(MergeSegmentRecords(false, true, records));
        std::vector<int> after(100, 0);
        for (qsizetype i = 0; i < records.GetSize(); ++i) {
            if (i > 0) {
                ASSERT_LE(records[i - 1].start, records[i].start) << Show(records);
            }
            for (qint32 p = records[i].start; p <= records[i].end; ++p)
                after[size_t(p)] = 1;
            for (qsizetype j = i + 1; j < records.GetSize(); ++j) {
                const SegmentRecord& a = records[i];
                const SegmentRecord& b = records[j];
                if (a.end < a.start || b.end < b.start)
                    continue;
                // At most the boundary position is shared.
                const qint32 shared = std::min(a.end, b.end) - std::max(a.start, b.start) + 1;
                ASSERT_LE(shared, 1) << Show(records);
                ASSERT_FALSE(shared == 1 && (a.start == a.end || b.start == b.end)) << Show(records);
            }
        }
        // Removing a lower-priority duplicate never uncovers a position.
        EXPECT_EQ(before, after) << Show(records);
    }
}

namespace {

bool Overlapping(const SegmentRecord& a, const SegmentRecord& b)
{
    if (a.end < a.start || b.end < b.start)
        return false;
    const auto inside = [](const SegmentRecord& inner, const SegmentRecord& outer) {
        return outer.start <= inner.start && inner.end <= outer.end;
    };
    return inside(a, b) || inside(b, a) || std::max(a.start, b.start) < std::min(a.end, b.end);
}

/// The merge as the header tells it, taken literally: find the first pair
/// in list order, cut it, and start the scan again from the first record.
void ReferenceMerge(bool keepUncoloured, bool mix, SegmentRecordArray& records)
{
    if (mix) {
        SegmentRecordArray kept;
        for (const SegmentRecord& r : records) {
            const bool outranked = std::any_of(records.begin(), records.end(), [&](const SegmentRecord& o) {
                return o.start == r.start && o.end == r.end && o.priority > r.priority;
            });
            if (!outranked)
                kept.Add(r);
        }
        records = kept;
    }
    const auto coloured = [](const SegmentRecord& r) { return r.colour != kNoColor; };
    const auto needsCut = [&](const SegmentRecord& a, const SegmentRecord& b) {
        return mix ? Overlapping(a, b) : coloured(a) != coloured(b) && Overlapping(a, b);
    };
    for (bool cut = !(!mix && keepUncoloured); cut;) {
        cut = false;
        for (qsizetype i = 0; i < records.GetSize() && !cut; ++i) {
            for (qsizetype j = i + 1; j < records.GetSize() && !cut; ++j) {
                if (!needsCut(records[i], records[j]))
                    continue;
                cut = true;
                const SegmentRecord a = records[i];
                const SegmentRecord b = records[j];
                if (mix) {
                    const SegmentRecord& first = a.start <= b.start ? a : b;
                    const SegmentRecord& last = a.end >= b.end ? a : b;
                    const qint32 from = std::max(a.start, b.start);
                    const qint32 to = std::min(a.end, b.end);
                    records.RemoveAt(j);
                    records.RemoveAt(i);
                    if (first.start < from)
                        records.Add({first.owner, first.start, from - 1, 0, first.colour});
                    const qint32 owner = a.owner == b.owner ? a.owner
                        : a.owner == 0 && b.owner > 0       ? b.owner
                        : b.owner == 0 && a.owner > 0       ? a.owner
                                                            : -1;
                    const COLORREF colour = coloured(a) && coloured(b) ? MixColors(a.colour, b.colour)
                        : coloured(a)                                  ? a.colour
                                                                       : b.colour;
                    records.Add({owner, from, to, 0, colour});
                    if (to < last.end)
                        records.Add({last.owner, to + 1, last.end, 0, last.colour});
                } else {
                    const qsizetype plainIndex = coloured(a) ? j : i;
                    const SegmentRecord plain = records[plainIndex];
                    const SegmentRecord& over = plainIndex == i ? b : a;
                    records.RemoveAt(plainIndex);
                    if (plain.start < over.start)
                        records.Add({plain.owner, plain.start, over.start - 1, 0, plain.colour});
                    if (over.end < plain.end)
                        records.Add({plain.owner, over.end + 1, plain.end, 0, plain.colour});
                }
            }
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const SegmentRecord& a, const SegmentRecord& b) { return a.start < b.start; });
}

}  // namespace

// The merge skips pairs it knows need no cut; the pieces, their colours and
// their order must be those of the plain scan all the same, also with
// one-position records and a background record under everything.
TEST(SegmentRecords, MergeCutsThePairsInTheOrderOfAScanFromTheStart)
{
    std::mt19937 random(57);
    for (int round = 0; round < 600; ++round) {
        SegmentRecordArray records;
        const qint32 span = 10 + qint32(random() % (round % 2 ? 40 : 400));
        if (round % 3 == 0)
            records.Add({0, 0, span, 0, kNoColor});
        const int count = 1 + int(random() % (round < 500 ? 14 : 80));
        for (int i = 0; i < count; ++i) {
            const qint32 start = qint32(random() % span);
            const qint32 end = start + qint32(random() % 30) - 3;   // empty and one-position ones too
            records.Add({qint32(random() % 5), start, end, qint32(random() % 3),
                         random() % 4 ? MakeColor(int(random() % 256), int(random() % 256), 64) : kNoColor});
        }
        for (const auto& [keepUncoloured, mix] : {std::pair{false, false}, {false, true}, {true, true}}) {
            SegmentRecordArray merged = records;
            SegmentRecordArray expected = records;
            ASSERT_TRUE(MergeSegmentRecords(keepUncoloured, mix, merged));
            ReferenceMerge(keepUncoloured, mix, expected);
            ASSERT_TRUE(SameRecords(merged, expected))
                << "round " << round << " keep " << keepUncoloured << " mix " << mix << "\n in  " << Show(records)
                << "\n got " << Show(merged) << "\n want " << Show(expected);
        }
    }
}

namespace {
namespace today {

// The merge as it was before it took the list as a queue (a scan that skips
// pairs known to need no cut), kept word for word: fast enough to compare
// with on lists of hundreds of records, where the plain scan takes too long.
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

void Merge(bool keepUncoloured, bool mix, SegmentRecordArray& records)
{
    if (mix) {
        KeepHighestPriority(records);
        MixOverlaps(records);
    } else if (!keepUncoloured) {
        CutUncoloured(records);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const SegmentRecord& a, const SegmentRecord& b) { return a.start < b.start; });
}

}  // namespace today
}  // namespace

namespace {

/// Codings as a document holds them, in one of several shapes: spread out
/// or piled up, long or of one position, with empty ones and a background
/// record under everything, or piled up in a few places far apart in a very
/// long text.
SegmentRecordArray RandomRecords(std::mt19937& random, int count, int shape)
{
    const qint32 span = shape == 0 ? 20 * count : shape == 1 ? 4 * count : 300;
    const qint32 longest = shape == 2 ? 300 : 40;
    SegmentRecordArray records;
    if (shape == 3)
        records.Add({0, 0, span, 0, kNoColor});
    for (int i = 0; i < count; ++i) {
        const qint32 start = shape == 4 ? qint32(random() % 5) * 200'000'000 + qint32(random() % 400)
                                        : qint32(random() % span);
        const qint32 end = random() % 8 == 0 ? start + qint32(random() % 3) - 1 : start + qint32(random() % longest);
        records.Add({qint32(random() % 5), start, end, qint32(random() % 3),
                     random() % 4 ? MakeColor(int(random() % 256), int(random() % 256), 64) : kNoColor});
    }
    return records;
}

}  // namespace

// Lists of up to 300 records give the same pieces, owners, colours and
// order as the merge that scanned them pair by pair.
TEST(SegmentRecords, LongListsMergeAsTheScanPairByPairDid)
{
    std::mt19937 random(81);
    for (int round = 0; round < 60; ++round) {
        const int count = round % 5 == 0 ? 300 : 1 + int(random() % 300);
        const SegmentRecordArray records = RandomRecords(random, count, round % 5);
        for (const auto& [keepUncoloured, mix] : {std::pair{false, false}, {false, true}}) {
            SegmentRecordArray merged = records;
            SegmentRecordArray expected = records;
            ASSERT_TRUE(MergeSegmentRecords(keepUncoloured, mix, merged));
            today::Merge(keepUncoloured, mix, expected);
            ASSERT_TRUE(SameRecords(merged, expected))
                << "round " << round << " mix " << mix << "\n in  " << Show(records) << "\n got " << Show(merged)
                << "\n want " << Show(expected);
        }
    }
}
