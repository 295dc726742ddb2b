/*
 * Retrieves coded segments from row arrays: the rows are sorted, stripped of duplicates,
 * intersected with each other or related to one code by overlap, enclosure or paragraph distance.
 * Overlap work orders row numbers by document, page and start, cuts that order into one group per
 * page, then sweeps the group with a short set of open rows. The queries about one code first move
 * its rows out of the input with TakeCodeRows, so the caller's array comes back without them.
 * Results are appended, and the array that receives them has to be a different one from the input
 * being read.
 */
#include "retrieval/segmentrows.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace retrieval {

namespace {

using Index = std::vector<qint32>;

// The casts to quint32 come first so that a negative page does not sign-extend over the document
// half. Keys are compared for equality and hashed, not ordered, so negative ids do no harm.
quint64 PlaceKey(const CSegmentRow& row)
{
    return quint64(quint32(row.document)) << 32 | quint32(row.page);
}

/// Row numbers ordered by document, page and start; row order breaks ties.
Index ByPlace(const CSegmentArray& rows)
{
    Index index(size_t(rows.GetSize()));
    std::iota(index.begin(), index.end(), 0);
    // Comparing row numbers last makes this a total order, so std::sort gives a repeatable result
    // although it is not stable.
    std::sort(index.begin(), index.end(), [&rows](qint32 a, qint32 b) {
        const CSegmentRow& x = rows[a];
        const CSegmentRow& y = rows[b];
        if (x.document != y.document)
            return x.document < y.document;
        if (x.page != y.page)
            return x.page < y.page;
        if (x.start != y.start)
            return x.start < y.start;
        return a < b;
    });
    return index;
}

/// Calls visit(first, last) for each run of one document and page.
template <typename Visit>
void ForEachGroup(const CSegmentArray& rows, const Index& index, Visit visit)
{
    // Relies on the index coming from ByPlace: equal keys must be neighbours, or one page would be
    // visited as several groups and overlaps between them missed.
    for (size_t first = 0; first < index.size();) {
        const quint64 key = PlaceKey(rows[index[first]]);
        size_t last = first + 1;
        while (last < index.size() && PlaceKey(rows[index[last]]) == key)
            ++last;
        visit(index.data() + first, index.data() + last);
        first = last;
    }
}

/// Calls pair(a, b) for every two overlapping rows of one group given in
/// start order. A row is dropped from the open rows once a later start lies
/// at or after its end: no row from there on can overlap it.
template <typename Pair>
void ForEachOverlap(const CSegmentArray& rows, const qint32* first, const qint32* last, Pair pair)
{
    std::vector<qint32> open;
    for (const qint32* it = first; it != last; ++it) {
        const CSegmentRow& row = rows[*it];
        // The test on start keeps an empty row such as 5..5 open while rows starting at 5 arrive,
        // because it overlaps 5..9. With an end test alone it would be dropped too early. A row
        // 0..5 is dropped at start 5, as ends are exclusive.
        std::erase_if(open, [&](qint32 o) { return rows[o].end <= row.start && rows[o].start < row.start; });
        for (const qint32 o : open) {
            // Still needed after the cleanup: two empty rows with the same start are both open but
            // do not overlap.
            if (RowsOverlap(rows[o], row))
                pair(o, *it);
        }
        // Added after the loop so that a row is not paired with itself. The pair therefore comes
        // in start order, and a may be the larger row number; callers that need row order take min
        // and max.
        open.push_back(*it);
    }
}

/// For each subject: whether it overlaps a row of others.
std::vector<bool> OverlappedBy(const CSegmentArray& subjects, const CSegmentArray& others)
{
    CSegmentArray all;
    all.SetSize(subjects.GetSize() + others.GetSize());
    // Subjects go first, so a number below subjectCount is a subject and equals its index in the
    // returned vector.
    std::copy(others.begin(), others.end(), std::copy(subjects.begin(), subjects.end(), all.begin()));
    const qint32 subjectCount = qint32(subjects.GetSize());
    std::vector<bool> marked(size_t(subjectCount), false);
    const Index index = ByPlace(all);
    ForEachGroup(all, index, [&](const qint32* first, const qint32* last) {
        ForEachOverlap(all, first, last, [&](qint32 a, qint32 b) {
            // Exactly one of the two must be a subject; overlaps within either side do not count.
            // With 2 subjects and 3 others, the pair (4, 1) marks subject 1, the smaller number.
            if ((a < subjectCount) != (b < subjectCount))
                marked[size_t(std::min(a, b))] = true;
        });
    });
    return marked;
}

/// The rows of each document and page in start order, found by place.
class PlaceIndex {
public:
    // Keeps a reference to the rows, which must outlive the index and stay unchanged while it is
    // in use. The groups store offsets into m_index, so that member has to be built before the map
    // is filled.
    explicit PlaceIndex(const CSegmentArray& rows) : m_rows(rows), m_index(ByPlace(rows))
    {
        ForEachGroup(rows, m_index, [this](const qint32* first, const qint32* last) {
            m_groups.emplace(PlaceKey(m_rows[*first]),
                             std::make_pair(qint32(first - m_index.data()), qint32(last - m_index.data())));
        });
    }
    /// The rows of the place of row, in start order.
    std::pair<const qint32*, const qint32*> GroupOf(const CSegmentRow& row) const
    {
        const auto found = m_groups.find(PlaceKey(row));
        // A place without rows yields two null pointers, which a loop from first to last treats as
        // an empty range.
        if (found == m_groups.end())
            return {nullptr, nullptr};
        return {m_index.data() + found->second.first, m_index.data() + found->second.second};
    }

private:
    const CSegmentArray& m_rows;
    Index m_index;
    std::unordered_map<quint64, std::pair<qint32, qint32>> m_groups;
};

// Called once per matching pair, so with OutputP a P that has three matches is added three times,
// and with OutputR an R is repeated for each P it matches.
void Emit(const CSegmentRow& p, const CSegmentRow& r, qint32 variant, CSegmentArray& result)
{
    if (variant == OutputP || variant == OutputPThenR)
        result.Add(p);
    if (variant == OutputR || variant == OutputPThenR)
        result.Add(r);
}

/// For each P in order, the rows of its place that match it, in row order.
template <typename Match>
void RelateToCode(CSegmentArray& rows, qint32 code, qint32 variant, CSegmentArray& result, Match match)
{
    CSegmentArray pRows;
    TakeCodeRows(rows, code, pRows);
    // Must follow TakeCodeRows, which replaces the contents of rows; an index built earlier would
    // point at the wrong rows. It also means that P rows are not matched with each other.
    const PlaceIndex places(rows);
    std::vector<qint32> matches;
    for (const CSegmentRow& p : pRows) {
        matches.clear();
        const auto [first, last] = places.GroupOf(p);
        for (const qint32* it = first; it != last; ++it) {
            if (match(p, rows[*it]))
                matches.push_back(*it);
        }
        // The group comes in start order; sorting the numbers restores the order in which the rows
        // were given.
        std::sort(matches.begin(), matches.end());
        for (const qint32 r : matches)
            Emit(p, rows[r], variant, result);
    }
}

// Compares instead of subtracting, since a difference of two qint32 values can overflow.
int Compare(qint32 a, qint32 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
/// Document order ascending; equal orders: larger document id first.
int CompareDocument(const CSegmentRow& a, const CSegmentRow& b)
{
    if (const int c = Compare(a.documentOrder, b.documentOrder))
        return c;
    return Compare(b.document, a.document);
}
/// Code order ascending; equal orders: larger code id first.
int CompareCode(const CSegmentRow& a, const CSegmentRow& b)
{
    if (const int c = Compare(a.codeOrder, b.codeOrder))
        return c;
    return Compare(b.code, a.code);
}
// Does not look at the document, so it gives a full order of places only among rows of one
// document or after a document comparison.
int ComparePlace(const CSegmentRow& a, const CSegmentRow& b)
{
    if (const int c = Compare(a.page, b.page))
        return c;
    if (const int c = Compare(a.start, b.start))
        return c;
    if (const int c = Compare(a.end, b.end))
        return c;
    return Compare(a.coding, b.coding);
}

// Extends a chain by backtracking over candidates in ascending row order, so a set of rows is
// tried in one order only. start..end holds the part common to the rows so far, and
// outerStart..outerEnd grows to cover them; the other fields stay those of the first row. Rows
// 0..10, 4..12 and 8..20 of different codes give 8..10 at length 3.
void ExtendChain(const CSegmentArray& rows, const std::vector<qint32>& candidates, size_t from,
                 const CSegmentRow& chain, std::vector<qint32>& codes, size_t length, CSegmentArray& result)
{
    for (size_t k = from; k < candidates.size(); ++k) {
        // With length 3, one code in the chain and one candidate left, 1 + 1 < 3 ends the search.
        if (codes.size() + (candidates.size() - k) < length)
            return;  // too few rows left to complete the chain
        const CSegmentRow& row = rows[candidates[k]];
        // A code may occur once per chain, and the row must overlap the common part, not just one
        // of the rows in it.
        if (std::find(codes.begin(), codes.end(), row.code) != codes.end() || !RowsOverlap(chain, row))
            continue;
        CSegmentRow next = chain;
        next.start = std::max(chain.start, row.start);
        next.end = std::min(chain.end, row.end);
        next.outerStart = std::min(chain.outerStart, row.start);
        next.outerEnd = std::max(chain.outerEnd, row.end);
        codes.push_back(row.code);
        if (codes.size() == length)
            result.Add(next);
        else
            ExtendChain(rows, candidates, k + 1, next, codes, length, result);
        // Takes the code back so that the next candidate extends the same chain as this one did.
        codes.pop_back();
    }
}

}  // namespace

// Reserves at least 1024 rows even when fewer are expected.
void ReserveRows(CSegmentArray& rows, qsizetype expected)
{
    rows.Reserve(std::max<qsizetype>(expected, 1024));
    rows.GrowGeometrically();
}

// The cast to quint32 keeps a negative value from spreading into the upper bits. Multiplying after
// each step makes the order of the fields count, so swapping start and end normally changes the
// hash.
size_t SegmentKeyHash::operator()(const SegmentKey& key) const
{
    size_t hash = 1469598103934665603ull;
    for (const qint32 value : {key.document, key.page, key.code, key.start, key.end})
        hash = (hash ^ quint32(value)) * 1099511628211ull;
    return hash;
}

// Ranges are half-open: 3..8 and 8..12 do not overlap. Equal starts are handled apart because the
// general test would reject 5..5 against 5..9; there, one non-empty range is enough. An empty
// range strictly inside another, such as 5..5 in 3..8, overlaps it, while 8..8 does not.
bool RangesOverlap(qint32 aStart, qint32 aEnd, qint32 bStart, qint32 bEnd)
{
    if (aStart == bStart)
        return aEnd > aStart || bEnd > bStart;
    return aStart < bEnd && bStart < aEnd;
}

bool RowsOverlap(const CSegmentRow& a, const CSegmentRow& b)
{
    return a.document == b.document && a.page == b.page && RangesOverlap(a.start, a.end, b.start, b.end);
}

namespace {

/// Whether the rows hold each group in one run, the runs in the order of
/// ids (slotOf gives a row's entry of ids).
template <typename SlotOf>
bool InGroupOrder(const CSegmentArray& rows, const std::vector<qint32>& ids, SlotOf slotOf)
{
    size_t next = 0;
    qint32 current = -1;
    for (const CSegmentRow& row : rows) {
        const qint32 slot = slotOf(row);
        if (slot == current)
            continue;
        // An id occurs once in ids, so a group that turns up again after another one no longer
        // matches the next entry and fails here.
        if (next == ids.size() || ids[next] != slot)
            return false;
        current = slot;
        ++next;
    }
    return true;
}

/// A stable sort by (group, then rest), where a row's group is an id with
/// an order (documents or codes): the rows are first dealt out to their
/// groups in order by counting, then each group's few rows are sorted. The
/// same result as one stable sort of all rows, without moving every row
/// through every level of a merge sort. False, the rows untouched, when the
/// ids are too sparse for a table or one id comes with two orders.
template <typename Group, typename Rest>
bool StableSortByGroups(CSegmentArray& rows, Group group, Rest rest)
{
    const qsizetype n = rows.GetSize();
    // Small arrays are left to the caller's plain stable sort; this also rules out an empty array
    // for the code below.
    if (n < 1024)
        return false;
    qint32 low = 0, high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qint32 id = group(rows[i]).first;
        low = i == 0 ? id : std::min(low, id);
        high = i == 0 ? id : std::max(high, id);
    }
    // Computed in 64 bits because the distance between two qint32 ids can exceed 32 bits.
    const qint64 span = qint64(high) - qint64(low) + 1;
    // Bounds the table by the row count: 2000 rows allow a span of 73536 ids, and a wider one is
    // refused.
    if (span > qint64(n) * 4 + 65536)
        return false;
    struct Slot {
        qint32 order = 0;
        qint32 count = 0;
        size_t begin = 0;
    };
    std::vector<Slot> groups(size_t(span), Slot{});
    for (qsizetype i = 0; i < n; ++i) {
        const auto [id, order] = group(rows[i]);
        Slot& slot = groups[size_t(id - low)];
        // The first row of an id sets its order. A later row with another order means the id does
        // not stand for one sort position, so the caller has to compare whole rows. Nothing has
        // been moved yet.
        if (slot.count++ == 0)
            slot.order = order;
        else if (slot.order != order)
            return false;
    }
    // Groups by their order ascending, equal orders: larger id first.
    std::vector<qint32> ids;
    for (size_t k = 0; k < groups.size(); ++k) {
        if (groups[k].count > 0)
            ids.push_back(qint32(k));
    }
    // Table slots are ids minus low, so the larger slot is the larger id. This has to agree with
    // CompareDocument and CompareCode, which the fallback sort uses.
    std::sort(ids.begin(), ids.end(), [&groups](qint32 a, qint32 b) {
        return groups[size_t(a)].order != groups[size_t(b)].order ? groups[size_t(a)].order < groups[size_t(b)].order
                                                                : a > b;
    });
    size_t begin = 0;
    // Running totals give the group starts: counts 3, 2 and 4 in sorted order begin at 0, 3 and 7.
    for (const qint32 k : ids) {
        groups[size_t(k)].begin = begin;
        begin += size_t(groups[size_t(k)].count);
    }
    const auto less = [&rest](const CSegmentRow& a, const CSegmentRow& b) { return rest(a, b) < 0; };
    // Each group's rows, from where they begin to where dealing left off.
    const auto sortGroups = [&](auto base) {
        for (const qint32 k : ids) {
            // By now begin has moved to the end of the group, so the first row is found by
            // stepping back by count.
            const auto end = base + qint64(groups[size_t(k)].begin);
            const auto first = end - groups[size_t(k)].count;
            if (!std::is_sorted(first, end, less))
                std::stable_sort(first, end, less);
        }
    };
    // Rows collected group by group in the groups' order stay where they
    // are: no copy of a large result through fresh memory.
    if (InGroupOrder(rows, ids, [&](const CSegmentRow& row) { return group(row).first - low; })) {
        // No dealing happens on this path, so begin is advanced by hand to the group ends that
        // sortGroups expects.
        for (const qint32 k : ids)
            groups[size_t(k)].begin += size_t(groups[size_t(k)].count);
        sortGroups(rows.begin());
        return true;
    }
    std::vector<CSegmentRow> dealt(static_cast<size_t>(n));
    // Going through the rows in input order keeps equal rows in that order, which the overall
    // stability depends on.
    for (qsizetype i = 0; i < n; ++i)
        dealt[groups[size_t(group(rows[i]).first - low)].begin++] = rows[i];
    sortGroups(dealt.begin());
    std::copy(dealt.cbegin(), dealt.cend(), rows.begin());
    return true;
}

std::pair<qint32, qint32> DocumentGroup(const CSegmentRow& row)
{
    return {row.document, row.documentOrder};
}

std::pair<qint32, qint32> CodeGroup(const CSegmentRow& row)
{
    return {row.code, row.codeOrder};
}

}  // namespace

// Sorts by document, code and place, by code, document and place, or by weight with the heaviest
// first, then document and place. Any other key leaves the rows as they are. For the first two
// keys, the grouped sort and its fallback must define the same order, or the result would change
// with the row count or the spread of ids.
void SortRows(CSegmentArray& rows, qint32 key)
{
    const auto sortBy = [&rows](auto compare) {
        std::stable_sort(rows.begin(), rows.end(),
                         [&compare](const CSegmentRow& a, const CSegmentRow& b) { return compare(a, b) < 0; });
    };
    const auto codeThenPlace = [](const CSegmentRow& a, const CSegmentRow& b) {
        if (const int c = CompareCode(a, b))
            return c;
        return ComparePlace(a, b);
    };
    const auto documentThenPlace = [](const CSegmentRow& a, const CSegmentRow& b) {
        if (const int c = CompareDocument(a, b))
            return c;
        return ComparePlace(a, b);
    };
    switch (key) {
    case ByDocument:
        // The group already fixes the document, so the rest compares code and place only.
        if (StableSortByGroups(rows, DocumentGroup, codeThenPlace))
            break;
        sortBy([&](const CSegmentRow& a, const CSegmentRow& b) {
            if (const int c = CompareDocument(a, b))
                return c;
            return codeThenPlace(a, b);
        });
        break;
    case ByCode:
        if (StableSortByGroups(rows, CodeGroup, documentThenPlace))
            break;
        sortBy([&](const CSegmentRow& a, const CSegmentRow& b) {
            if (const int c = CompareCode(a, b))
                return c;
            return documentThenPlace(a, b);
        });
        break;
    case ByWeight:
        sortBy([](const CSegmentRow& a, const CSegmentRow& b) {
            if (const int c = Compare(b.weight, a.weight))
                return c;
            if (const int c = CompareDocument(a, b))
                return c;
            return ComparePlace(a, b);
        });
        break;
    default:
        break;
    }
}

// The first row of a set of duplicates stays, and the order is kept. Weight and coding are not in
// the key, so a later row that differs only in those is dropped.
void RemoveDuplicateRows(CSegmentArray& rows)
{
    std::unordered_set<SegmentKey, SegmentKeyHash> seen;
    seen.reserve(size_t(rows.GetSize()));
    CSegmentArray kept;
    ReserveRows(kept, rows.GetSize());
    for (const CSegmentRow& row : rows) {
        if (seen.insert({row.document, row.page, row.code, row.start, row.end}).second)
            kept.Add(row);
    }
    rows = std::move(kept);
}

// Appends the intersections of chainLength overlapping rows with different codes. Rows 0..10,
// 4..12 and 8..20 of three codes give 4..10, 8..10 and 8..12 at length 2. A length below 2 adds
// nothing.
void BuildIntersections(const CSegmentArray& rows, qint32 chainLength, CSegmentArray& result)
{
    if (chainLength < 2)
        return;
    // For each row, the later rows of other codes that overlap it: only
    // they can join a chain that it starts.
    std::vector<std::vector<qint32>> later(size_t(rows.GetSize()));
    ForEachGroup(rows, ByPlace(rows), [&](const qint32* first, const qint32* last) {
        ForEachOverlap(rows, first, last, [&](qint32 a, qint32 b) {
            if (rows[a].code != rows[b].code)
                later[size_t(std::min(a, b))].push_back(std::max(a, b));
        });
    });
    std::vector<qint32> codes;
    for (qint32 s = 0; s < qint32(rows.GetSize()); ++s) {
        std::vector<qint32>& candidates = later[size_t(s)];
        if (candidates.empty())
            continue;
        // The sweep delivers partners in start order; ExtendChain needs them by row number to
        // produce chains in row order.
        std::sort(candidates.begin(), candidates.end());
        codes.assign(1, rows[s].code);
        ExtendChain(rows, candidates, 0, rows[s], codes, size_t(chainLength), result);
    }
}

// Marks both rows of an overlap between different codes, then copies the unmarked ones in row
// order. Rows that overlap only rows of their own code are kept.
void RemoveOverlappingRows(const CSegmentArray& rows, CSegmentArray& result)
{
    std::vector<bool> marked(size_t(rows.GetSize()), false);
    ForEachGroup(rows, ByPlace(rows), [&](const qint32* first, const qint32* last) {
        ForEachOverlap(rows, first, last, [&](qint32 a, qint32 b) {
            if (rows[a].code != rows[b].code)
                marked[size_t(a)] = marked[size_t(b)] = true;
        });
    });
    for (qint32 i = 0; i < qint32(rows.GetSize()); ++i) {
        if (!marked[size_t(i)])
            result.Add(rows[i]);
    }
}

// Moves the rows of the code to the end of pRows and leaves the others in rows, both in their old
// order. The moved rows get a non-negative codeOrder.
void TakeCodeRows(CSegmentArray& rows, qint32 code, CSegmentArray& pRows)
{
    CSegmentArray rest;
    ReserveRows(rest, rows.GetSize());
    // Takes a copy of the row, so the changed codeOrder goes into pRows without touching the
    // source.
    for (CSegmentRow row : rows) {
        if (row.code == code) {
            row.codeOrder = std::abs(row.codeOrder);
            pRows.Add(row);
        } else {
            rest.Add(row);
        }
    }
    rows = std::move(rest);
}

void RetrieveOnlyCode(CSegmentArray& rows, qint32 code, CSegmentArray& result)
{
    CSegmentArray pRows;
    TakeCodeRows(rows, code, pRows);
    // Compares with the remaining rows alone, so overlaps between two segments of the code itself
    // do not exclude them.
    const std::vector<bool> overlapped = OverlappedBy(pRows, rows);
    for (qint32 i = 0; i < qint32(pRows.GetSize()); ++i) {
        if (!overlapped[size_t(i)])
            result.Add(pRows[i]);
    }
}

void RetrieveEnclosing(CSegmentArray& rows, qint32 code, qint32 variant, CSegmentArray& result)
{
    RelateToCode(rows, code, variant, result, [](const CSegmentRow& p, const CSegmentRow& r) {
        // Both bounds are inclusive: P 10..50 matches an R of 10..50, but not one of 45..60.
        // Document and page are already equal, since candidates come from P's group.
        return r.start >= p.start && r.end <= p.end;
    });
}

void RetrieveNotOverlapping(CSegmentArray& rows, qint32 code, CSegmentArray& result)
{
    CSegmentArray xRows;
    TakeCodeRows(rows, code, xRows);
    // The reverse of RetrieveOnlyCode: here the remaining rows are the subjects and the rows of
    // the code are what they must not overlap.
    const std::vector<bool> overlapped = OverlappedBy(rows, xRows);
    for (qint32 i = 0; i < qint32(rows.GetSize()); ++i) {
        if (!overlapped[size_t(i)])
            result.Add(rows[i]);
    }
}

void RetrieveFollowing(CSegmentArray& rows, qint32 code, qint32 distance, qint32 variant, CSegmentArray& result)
{
    RelateToCode(rows, code, variant, result, [distance](const CSegmentRow& p, const CSegmentRow& r) {
        // Paragraphs from the end of R to the start of P: R in paragraphs 3 to 5 and P from
        // paragraph 7 give 2.
        qint32 gap = p.firstParagraph - r.lastParagraph;
        // P starts in a paragraph before the last one of R. If it starts at or after R's start, it
        // lies within R's extent and counts as distance 0; otherwise it comes before R and is no
        // match.
        if (gap < 0) {
            if (p.start < r.start)
                return false;
            gap = 0;
        }
        return gap <= distance;
    });
}

void RetrieveNear(CSegmentArray& rows, qint32 code, qint32 distance, qint32 variant, CSegmentArray& result)
{
    RelateToCode(rows, code, variant, result, [distance](const CSegmentRow& p, const CSegmentRow& r) {
        // Touching counts here, unlike in RangesOverlap: P ending at 20 meets R starting at 20.
        // Overlap needs its own test because paragraph differences would mislead: P in paragraphs
        // 1 to 10 around R in 4 to 5 would give 4 instead of 0.
        const bool meet = (p.start < r.start && p.end >= r.start) || (p.start > r.start && r.end >= p.start) ||
                          p.start == r.start;
        // R may lie on either side, so the nearer pair of ends decides: P in paragraphs 8 to 9 and
        // R in 3 to 5 give min(3, 6) = 3.
        const qint32 gap = meet ? 0
                                : std::min(std::abs(p.firstParagraph - r.lastParagraph),
                                           std::abs(p.lastParagraph - r.firstParagraph));
        return gap <= distance;
    });
}

}  // namespace retrieval
