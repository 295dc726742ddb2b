#include "foundation/segmentrecord.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <map>
#include <queue>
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

/// @short The records stored by a range of keys, for the smallest id among
/// those whose range meets a query range.
///
/// A segment tree over compressed keys, walked bottom up: a record is
/// stored at the O(log n) nodes that cover its range; each node keeps its
/// records in id order (ids only grow while records are added), its first
/// live id and the smallest live id in its subtree. A record taken out
/// stays in the lists until it comes to their front, so operations cost
/// O(log n) amortised. Every ancestor of a covering node holds the first or
/// the last leaf of the range, so the two paths from those leaves up are
/// all that must be renewed or read besides the covering nodes.
class RangeIndex {
public:
    static constexpr qint32 kNone = std::numeric_limits<qint32>::max();

    /// keys sorted and distinct; every bound of a stored range must be one.
    explicit RangeIndex(std::vector<qint64> keys) : m_keys(std::move(keys))
    {
        while (m_leaves < qsizetype(m_keys.size()))
            m_leaves *= 2;
        m_nodes.assign(size_t(2 * m_leaves), Node{});
        m_subtreeMin.assign(size_t(2 * m_leaves), kNone);
        MakeRanks();
    }

    /// The leaves of the keys low..high; first > last for none.
    std::pair<qint32, qint32> Leaves(qint64 low, qint64 high) const
    {
        return {qint32(Below(low)), qint32(Below(high + 1) - 1)};
    }

    /// id must be larger than every id added before; live(id) is true from
    /// now until Remove.
    void Add(qint32 id, std::pair<qint32, qint32> leaves)
    {
        if (leaves.first <= leaves.second)
            Renew(leaves, ForCovering(leaves, [&](qsizetype node) { Append(node, id); }));
    }
    /// After live(id) turned false, with the leaves the record was added with.
    template <typename Live>
    void Remove(std::pair<qint32, qint32> leaves, const Live& live)
    {
        if (leaves.first <= leaves.second)
            Renew(leaves, ForCovering(leaves, [&](qsizetype node) { DropDead(node, live); }));
    }
    /// The smallest live id stored with a range that meets the leaves, or kNone.
    qint32 Smallest(std::pair<qint32, qint32> leaves) const
    {
        if (leaves.first > leaves.second)
            return kNone;
        qint32 smallest = kNone;
        ForCovering(leaves, [&](qsizetype node) { smallest = std::min(smallest, m_subtreeMin[size_t(node)]); });
        for (qsizetype node = leaves.first + m_leaves; node > 0; node /= 2)
            smallest = std::min(smallest, m_nodes[size_t(node)].front);
        for (qsizetype node = leaves.second + m_leaves; node > 0; node /= 2)
            smallest = std::min(smallest, m_nodes[size_t(node)].front);
        return smallest;
    }

private:
    struct Node {
        qint32 front = kNone;  // the first live id stored here
        qint32 firstEntry = -1;
        qint32 lastEntry = -1;
    };
    struct Entry {
        qint32 id;
        qint32 next;
    };

    /// Where the keys are dense enough, a bit per value from the first key
    /// and the count of keys before each word of bits, so that finding a
    /// leaf takes no search.
    void MakeRanks()
    {
        if (m_keys.empty())
            return;
        const qint64 range = m_keys.back() - m_keys.front() + 1;
        if (range / 64 > 4 * qint64(m_keys.size()) + 64)
            return;
        m_bits.assign(size_t(range / 64 + 1), 0);
        for (const qint64 key : m_keys) {
            const qint64 offset = key - m_keys.front();
            m_bits[size_t(offset / 64)] |= quint64(1) << (offset % 64);
        }
        m_ranks.resize(m_bits.size());
        qint32 count = 0;
        for (size_t w = 0; w < m_bits.size(); ++w) {
            m_ranks[w] = count;
            count += qint32(std::popcount(m_bits[w]));
        }
    }

    /// The number of keys below value.
    qsizetype Below(qint64 value) const
    {
        if (m_bits.empty())
            return std::lower_bound(m_keys.begin(), m_keys.end(), value) - m_keys.begin();
        if (value <= m_keys.front())
            return 0;
        if (value > m_keys.back())
            return qsizetype(m_keys.size());
        const qint64 offset = value - m_keys.front();
        const quint64 word = m_bits[size_t(offset / 64)] & ((quint64(1) << (offset % 64)) - 1);
        return m_ranks[size_t(offset / 64)] + std::popcount(word);
    }

    /// Calls atNode for the covering nodes; the highest level (0: leaves)
    /// of one.
    template <typename AtNode>
    int ForCovering(std::pair<qint32, qint32> leaves, const AtNode& atNode) const
    {
        int top = 0;
        int level = 0;
        for (qsizetype low = leaves.first + m_leaves, high = leaves.second + m_leaves + 1; low < high;
             low /= 2, high /= 2, ++level) {
            if (low & 1) {
                atNode(low++);
                top = level;
            }
            if (high & 1) {
                atNode(--high);
                top = level;
            }
        }
        return top;
    }

    void Append(qsizetype node, qint32 id)
    {
        Node& n = m_nodes[size_t(node)];
        const qint32 entry = qint32(m_entries.size());
        m_entries.push_back({id, -1});
        if (n.lastEntry < 0) {
            n.firstEntry = entry;
            n.front = id;
        } else {
            m_entries[size_t(n.lastEntry)].next = entry;
        }
        n.lastEntry = entry;
        Recount(node);
    }

    template <typename Live>
    void DropDead(qsizetype node, const Live& live)
    {
        Node& n = m_nodes[size_t(node)];
        while (n.firstEntry >= 0 && !live(m_entries[size_t(n.firstEntry)].id))
            n.firstEntry = m_entries[size_t(n.firstEntry)].next;
        if (n.firstEntry < 0) {
            n.lastEntry = -1;
            n.front = kNone;
        } else {
            n.front = m_entries[size_t(n.firstEntry)].id;
        }
        Recount(node);
    }

    /// True when the node's subtree minimum changed.
    bool Recount(qsizetype node)
    {
        qint32 smallest = m_nodes[size_t(node)].front;
        if (node < m_leaves)
            smallest = std::min({smallest, m_subtreeMin[size_t(2 * node)], m_subtreeMin[size_t(2 * node + 1)]});
        return std::exchange(m_subtreeMin[size_t(node)], smallest) != smallest;
    }

    /// Recounts the ancestors of both end leaves from the bottom, up to the
    /// first level above every covering node where neither changed.
    void Renew(std::pair<qint32, qint32> leaves, int top)
    {
        qsizetype left = (leaves.first + m_leaves) / 2;
        qsizetype right = (leaves.second + m_leaves) / 2;
        for (int level = 1; left > 0; ++level, left /= 2, right /= 2) {
            bool changed = Recount(left);
            if (right != left)
                changed = Recount(right) || changed;
            if (!changed && level > top)
                break;
        }
    }

    std::vector<qint64> m_keys;
    qsizetype m_leaves = 1;  // a power of two
    std::vector<Node> m_nodes;
    std::vector<qint32> m_subtreeMin;  // the smallest live id stored at a node or below
    std::vector<Entry> m_entries;
    std::vector<quint64> m_bits;
    std::vector<qint32> m_ranks;
};

// The mixed cut of two overlapping records, a before b in the list.
void MixPair(const SegmentRecord& a, const SegmentRecord& b, std::vector<SegmentRecord>& pieces)
{
    const SegmentRecord& first = a.start <= b.start ? a : b;
    const SegmentRecord& last = a.end >= b.end ? a : b;
    const qint32 laterStart = std::max(a.start, b.start);
    const qint32 earlierEnd = std::min(a.end, b.end);
    if (first.start < laterStart)
        pieces.push_back(Piece(first.owner, first.start, laterStart - 1, first.colour));
    pieces.push_back(Piece(CommonOwner(a.owner, b.owner), laterStart, earlierEnd, CommonColour(a, b)));
    if (earlierEnd < last.end)
        pieces.push_back(Piece(last.owner, earlierEnd + 1, last.end, last.colour));
}

// The scan from the first record after every cut, without scanning: the
// list is taken in order, like a queue, since a record with no partner
// after it (settled) keeps none while the scan goes on, with one exception
// (see CutPairs): a piece of one position can lie inside a settled record,
// which then waits for its turn again. Settled records never overlap one
// another, so at most two contain a position. The first partner of a
// record is the smallest id that overlaps it, from one range index over
// doubled positions: a record of two positions or more stands on the gaps
// between its positions (2p + 1 for the gap after p), a record of one
// position on that position (2p). Two records then overlap exactly when
// their stands meet the range 2 × start .. 2 × end of one of them (of a
// record of one position: 2p - 1 .. 2p + 1). Each record costs O(log n),
// so the whole merge O((n + cuts) log n).
void MixOverlaps(SegmentRecordArray& records)
{
    enum : char { kIndexed, kWaiting, kSettled, kGone };
    std::vector<SegmentRecord> all(records.begin(), records.end());
    std::vector<qint64> keys;
    keys.reserve(6 * all.size());
    for (const SegmentRecord& r : all) {
        if (r.end < r.start)
            continue;
        // The stands of every record a cut can make: starts come from
        // starts and ends + 1, ends from ends and starts - 1.
        const qint64 start = r.start;
        const qint64 end = r.end;
        for (const qint64 key : {2 * start, 2 * start + 1, 2 * start - 3, 2 * end - 1, 2 * end + 2, 2 * end + 3})
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    RangeIndex index(std::move(keys));
    std::vector<std::pair<qint32, qint32>> stands;  // per record, its leaves
    stands.reserve(all.size());

    std::vector<char> state;
    state.reserve(all.size());
    const auto live = [&](qint32 id) { return state[size_t(id)] == kIndexed; };
    qint32 next = 0;  // the next record in list order that waits
    std::priority_queue<qint32, std::vector<qint32>, std::greater<>> unsettled;
    std::map<qint32, qint32> settled;  // by start
    const auto enter = [&](qint32 id) {
        const SegmentRecord& r = all[size_t(id)];
        if (r.end < r.start) {
            state.push_back(kSettled);
            stands.emplace_back(0, -1);
            return;
        }
        state.push_back(kIndexed);
        const qint64 start = r.start;
        const qint64 end = r.end;
        stands.push_back(start == end ? index.Leaves(2 * start, 2 * start) : index.Leaves(2 * start + 1, 2 * end - 1));
        index.Add(id, stands.back());
    };
    const auto takeOut = [&](qint32 id, char now) {
        state[size_t(id)] = now;
        index.Remove(stands[size_t(id)], live);
    };
    const auto unsettle = [&](qint32 position) {
        auto it = settled.upper_bound(position);
        while (it != settled.begin()) {
            --it;
            if (all[size_t(it->second)].end < position)
                break;
            state[size_t(it->second)] = kWaiting;
            unsettled.push(it->second);
            it = settled.erase(it);
        }
    };

    for (qint32 id = 0; id < qint32(all.size()); ++id)
        enter(id);
    std::vector<SegmentRecord> pieces;
    bool anyGone = false;
    for (;;) {
        qint32 i = 0;
        if (!unsettled.empty() && unsettled.top() < next) {
            i = unsettled.top();
            unsettled.pop();
        } else if (next < qint32(all.size())) {
            i = next++;
        } else {
            break;
        }
        if (state[size_t(i)] == kIndexed)
            takeOut(i, kWaiting);
        else if (state[size_t(i)] != kWaiting)
            continue;
        const SegmentRecord a = all[size_t(i)];
        const qint64 start = a.start;
        const qint64 end = a.end;
        const qint32 j = index.Smallest(start == end ? index.Leaves(2 * start - 1, 2 * start + 1)
                                                     : index.Leaves(2 * start, 2 * end));
        if (j == RangeIndex::kNone) {
            state[size_t(i)] = kSettled;
            settled.emplace(a.start, i);
            continue;
        }
        state[size_t(i)] = kGone;
        takeOut(j, kGone);
        anyGone = true;
        pieces.clear();
        MixPair(a, all[size_t(j)], pieces);
        for (const SegmentRecord& piece : pieces) {
            all.push_back(piece);
            enter(qint32(all.size() - 1));
            if (piece.start == piece.end)
                unsettle(piece.start);
        }
    }
    if (!anyGone)
        return;
    qsizetype kept = 0;
    for (qsizetype k = 0; k < qsizetype(all.size()); ++k) {
        if (state[size_t(k)] != kGone)
            all[size_t(kept++)] = all[size_t(k)];
    }
    records.SetSize(kept);
    std::copy(all.begin(), all.begin() + kept, records.begin());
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
