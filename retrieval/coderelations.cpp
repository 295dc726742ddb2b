// Relations between codes (overlap and proximity of their codings), the
// typology table and the coded stretches of one document. Codings are read
// once per code into intervals sorted by (document, page, start); relations
// are counted by sweeping two or all codes' intervals of one place.

#include "retrieval/retrievalengine.h"

#include "document/kordoc.h"
#include "foundation/optionsrecord.h"
#include "foundation/waitwindow.h"
#include "retrieval/projectrows.h"
#include "retrieval/segmentrows.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "store/valuecompare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace retrieval {

namespace {

struct Interval {
    qint32 document = 0;
    qint32 page = 0;
    qint32 start = 0;
    qint32 end = 0;
    qint32 firstParagraph = 0;
    qint32 lastParagraph = 0;
    qint32 code = 0;
};

quint64 Place(const Interval& i)
{
    return quint64(quint32(i.document)) << 32 | quint32(i.page);
}

bool PlaceAndStartLess(const Interval& a, const Interval& b)
{
    const quint64 pa = Place(a), pb = Place(b);
    return pa != pb ? pa < pb : a.start < b.start;
}

/// The engine's overlap rule on one place.
bool Overlap(const Interval& a, const Interval& b)
{
    return RangesOverlap(a.start, a.end, b.start, b.end);
}

/// 0 when the ranges overlap or touch; otherwise the least paragraph
/// distance between their ends.
qint32 Distance(const Interval& a, const Interval& b)
{
    if (Overlap(a, b) || a.end == b.start || b.end == a.start)
        return 0;
    return std::min({std::abs(a.firstParagraph - b.lastParagraph), std::abs(a.lastParagraph - b.firstParagraph),
                      std::abs(a.firstParagraph - b.firstParagraph), std::abs(a.lastParagraph - b.lastParagraph)});
}

/// Drops the open intervals that no interval starting at `start` or later
/// can overlap.
void Prune(std::vector<const Interval*>& open, qint32 start)
{
    std::erase_if(open, [start](const Interval* o) { return o->end <= start && o->start < start; });
}

/// Calls pair(a, b) for every overlapping two of one place's intervals
/// (sorted by start); open is scratch space, kept from place to place.
template <typename Pair>
void SweepPlace(const Interval* first, const Interval* last, std::vector<const Interval*>& open, Pair pair)
{
    open.clear();
    for (const Interval* it = first; it != last; ++it) {
        Prune(open, it->start);
        for (const Interval* o : open) {
            if (Overlap(*o, *it))
                pair(*o, *it);
        }
        open.push_back(it);
    }
}

/// The overlapping pairs of one interval of x and one of e in one place.
qint32 CountCrossOverlaps(const Interval* x, const Interval* xEnd, const Interval* e, const Interval* eEnd)
{
    std::vector<const Interval*> openX, openE;
    qint32 pairs = 0;
    while (x != xEnd || e != eEnd) {
        const bool takeX = e == eEnd || (x != xEnd && x->start <= e->start);
        const Interval* current = takeX ? x++ : e++;
        std::vector<const Interval*>& others = takeX ? openE : openX;
        Prune(others, current->start);
        Prune(takeX ? openX : openE, current->start);
        for (const Interval* o : others)
            pairs += Overlap(*o, *current) ? 1 : 0;
        (takeX ? openX : openE).push_back(current);
    }
    return pairs;
}

struct Relation {
    qint32 pairs = 0;      // the entry's counter
    qint32 count = 0;      // overlap: pairs; proximity: distinct codings in a pair
    qint32 documents = 0;  // documents with a pair
};

/// The relation of the intervals of x to those of e.
Relation Relate(const std::vector<Interval>& x, const std::vector<Interval>& e, bool proximity, qint32 distance)
{
    Relation relation;
    std::unordered_set<qint32> documents;
    std::unordered_set<SegmentKey, SegmentKeyHash> rows;
    size_t i = 0, j = 0;
    while (i < x.size() && j < e.size()) {
        const quint64 px = Place(x[i]), pe = Place(e[j]);
        if (px != pe) {
            (px < pe ? i : j) += 1;
            continue;
        }
        size_t iEnd = i, jEnd = j;
        while (iEnd < x.size() && Place(x[iEnd]) == px)
            ++iEnd;
        while (jEnd < e.size() && Place(e[jEnd]) == pe)
            ++jEnd;
        if (!proximity) {
            const qint32 pairs = CountCrossOverlaps(&x[i], x.data() + iEnd, &e[j], e.data() + jEnd);
            relation.pairs += pairs;
            if (pairs > 0)
                documents.insert(x[i].document);
        } else {
            for (size_t a = i; a < iEnd; ++a) {
                for (size_t b = j; b < jEnd; ++b) {
                    if (Distance(x[a], e[b]) > distance)
                        continue;
                    ++relation.pairs;
                    for (const Interval* in : {&x[a], &e[b]})
                        rows.insert({in->document, in->page, in->code, in->start, in->end});
                    documents.insert(x[a].document);
                }
            }
        }
        i = iEnd;
        j = jEnd;
    }
    relation.count = proximity ? qint32(rows.size()) : relation.pairs;
    relation.documents = qint32(documents.size());
    return relation;
}

/// Numbers 0 … n-1 for distinct codes, found through a table over the span
/// of their ids, or a hash where the ids are too sparse for one.
class CodeNumbers {
public:
    explicit CodeNumbers(const QList<qint32>& codes)
    {
        if (codes.isEmpty())
            return;
        const auto [low, high] = std::minmax_element(codes.cbegin(), codes.cend());
        const qint64 span = qint64(*high) - qint64(*low) + 1;
        if (span <= qint64(codes.size()) * 4 + 1024) {
            m_base = *low;
            m_table.assign(size_t(span), -1);
            for (qsizetype k = 0; k < codes.size(); ++k)
                m_table[size_t(codes[k] - m_base)] = qint32(k);
            return;
        }
        for (qsizetype k = 0; k < codes.size(); ++k)
            m_hash.emplace(codes[k], qint32(k));
    }
    /// -1 for a code that was not given.
    qint32 Of(qint32 code) const
    {
        if (!m_table.empty()) {
            const qint64 at = qint64(code) - m_base;
            return at >= 0 && at < qint64(m_table.size()) ? m_table[size_t(at)] : -1;
        }
        const auto found = m_hash.find(code);
        return found != m_hash.end() ? found->second : -1;
    }

private:
    qint32 m_base = 0;
    std::vector<qint32> m_table;
    std::unordered_map<qint32, qint32> m_hash;
};

/// The intervals of each code's codings that pass the document's weight
/// filter (and, when asked, lie in activated documents), read once.
class CodeIntervals {
public:
    CodeIntervals(CKorDoc& doc, bool activatedOnly)
        : m_db(doc.GetDatabase()), m_project(m_db), m_settings(doc.GetRetrievalSettings()),
          m_activatedOnly(activatedOnly)
    {
    }

    const std::vector<Interval>& Of(qint32 code)
    {
        const auto found = m_cache.find(code);
        if (found != m_cache.end())
            return found->second;
        std::vector<Interval>& intervals = m_cache[code];
        AppendCodings(code, intervals);
        std::sort(intervals.begin(), intervals.end(), PlaceAndStartLess);
        return intervals;
    }

    void AppendCodings(qint32 code, std::vector<Interval>& intervals)
    {
        CodingValues v;
        for (const auto& keyAndRow : m_project.CodingRowsOfCode(code)) {
            m_project.ReadCodingRow(keyAndRow.second, v);
            Append(v, code, intervals);
        }
    }

    /// The codings of all the codes. Where they are many of the project's
    /// codes, one pass over the codings in store order reads memory in
    /// sequence instead of jumping from code to code.
    void AppendCodings(const QList<qint32>& codes, std::vector<Interval>& intervals)
    {
        const TopicTable* codings = m_db.GetTable(ObjectKind::Codings);
        const TopicTable* allCodes = m_db.GetTable(ObjectKind::Codes);
        if (!codings || !allCodes || qint64(codes.size()) * 4 < qint64(allCodes->GetRowCount())) {
            for (const qint32 code : codes)
                AppendCodings(code, intervals);
            return;
        }
        intervals.reserve(intervals.size() + size_t(codings->GetRowCount()));
        const CodeNumbers taken(codes);
        CodingValues v;
        codings->ForEachRow([&](qint32, const char* row) {
            m_project.ReadCodingRow(row, v);
            if (taken.Of(v.code) >= 0)
                Append(v, v.code, intervals);
        });
    }

private:
    void Append(const CodingValues& v, qint32 code, std::vector<Interval>& intervals)
    {
        if (m_settings.weightFilter && (v.weight < m_settings.weightMinimum || v.weight > m_settings.weightMaximum))
            return;
        if (m_activatedOnly && !Activated(v.document))
            return;
        intervals.push_back({v.document, v.page, v.start, v.end, v.firstParagraph, v.lastParagraph, code});
    }

    bool Activated(qint32 document)
    {
        auto found = m_activated.find(document);
        if (found == m_activated.end())
            found = m_activated.emplace(document, m_project.IsDocumentActivated(document, nullptr)).first;
        return found->second;
    }

    const TopicDatabase& m_db;
    ProjectRows m_project;
    const OptionsRecord& m_settings;
    bool m_activatedOnly;
    std::unordered_map<qint32, std::vector<Interval>> m_cache;
    std::unordered_map<qint32, bool> m_activated;
};

/// Relations of code to every entry: outputs sized and zeroed, counters
/// reset, an entry of code itself left at 0.
void RelateToEntries(CodeIntervals& intervals, qint32 code, QList<CodeRelationEntry>& entries, qint32* counts,
                     qint32* documents, bool proximity, qint32 distance)
{
    const std::vector<Interval>& x = intervals.Of(code);
    for (qsizetype k = 0; k < entries.size(); ++k) {
        if (entries[k].code == code)
            continue;
        const Relation relation = Relate(x, intervals.Of(entries[k].code), proximity, distance);
        entries[k].counter += relation.pairs;
        counts[k] = relation.count;
        documents[k] = relation.documents;
    }
}

/// Shows percent done in the wait window when it changed.
class Progress {
public:
    explicit Progress(qint64 total) : m_total(std::max<qint64>(total, 1)) {}
    void Step(qint64 done)
    {
        const int percent = int(done * 100 / m_total);
        if (percent != m_shown && GetWaitWindow()) {
            m_shown = percent;
            SetWaitText(QStringLiteral("%1 %").arg(percent));
        }
    }
    void Finish()
    {
        if (GetWaitWindow())
            SetWaitText(QStringLiteral("100 %"));
    }

private:
    qint64 m_total;
    int m_shown = -1;
};

void StableSortByCounter(QList<CodeRelationEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CodeRelationEntry& a, const CodeRelationEntry& b) { return a.counter > b.counter; });
}

/// Whether a variable's value meets a condition; unknown comparisons never.
bool Meets(const FieldView& value, qint32 comparison, const QString& text)
{
    return comparison >= 0 && comparison <= 3 && MeetsConditionText(value, comparison, text);
}

double NumberOf(const FieldView& value)
{
    switch (value.Type) {
    case FieldType::Integer:
    case FieldType::Boolean: return value.GetInt();
    case FieldType::Real: return value.GetReal();
    default: return value.Format().toDouble();
    }
}

/// One document variable of the rows of the documents table.
class DocumentVariable {
public:
    DocumentVariable(const TopicTable* table, qint32 fieldId)
        : m_field(table ? table->Fields().GetById(fieldId) : nullptr)
    {
    }
    /// The value of the row; false when the variable does not exist.
    bool Read(const char* row, FieldView& value) const
    {
        if (!m_field || !row)
            return false;
        value = FieldView(*m_field, row + m_field->Offset);
        return true;
    }

private:
    const FieldDescriptor* m_field;
};

/// Sorts by (document, page, start): the documents first, by counting,
/// then each document's few intervals; a plain sort where the document ids
/// are too sparse for a table.
void SortByPlaceAndStart(std::vector<Interval>& intervals)
{
    if (intervals.empty())
        return;
    const auto [low, high] = std::minmax_element(intervals.begin(), intervals.end(),
                                                 [](const Interval& a, const Interval& b) { return a.document < b.document; });
    const qint64 span = qint64(high->document) - qint64(low->document) + 1;
    if (span > qint64(intervals.size()) * 4 + 1024) {
        std::sort(intervals.begin(), intervals.end(), PlaceAndStartLess);
        return;
    }
    const qint32 base = low->document;
    std::vector<size_t> begin(size_t(span) + 1, 0);
    for (const Interval& in : intervals)
        ++begin[size_t(in.document - base) + 1];
    for (size_t d = 1; d < begin.size(); ++d)
        begin[d] += begin[d - 1];
    std::vector<Interval> sorted(intervals.size());
    std::vector<size_t> next(begin.begin(), begin.end() - 1);
    for (const Interval& in : intervals)
        sorted[next[size_t(in.document - base)]++] = in;
    for (size_t d = 0; d + 1 < begin.size(); ++d) {
        if (begin[d + 1] - begin[d] > 1)
            std::sort(sorted.begin() + qint64(begin[d]), sorted.begin() + qint64(begin[d + 1]), PlaceAndStartLess);
    }
    intervals = std::move(sorted);
}

/// Sorts by (first, second) code: a stable radix sort on the pair's bits,
/// skipping the digits every entry shares.
void SortByCodePair(CodePairCounts& entries)
{
    const auto keyOf = [](const CodePairCount& e) {
        // Flipping the sign bits keeps the order of negative ids.
        return quint64(quint32(e.first) ^ 0x80000000u) << 32 | (quint32(e.second) ^ 0x80000000u);
    };
    constexpr int kDigitBits = 16;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    CodePairCounts buffer(entries.size());
    std::vector<size_t> count(kBuckets);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(count.begin(), count.end(), 0);
        for (const CodePairCount& e : entries)
            ++count[(keyOf(e) >> shift) & (kBuckets - 1)];
        if (std::find(count.begin(), count.end(), entries.size()) != count.end())
            continue;  // one digit for all: this pass would change nothing
        size_t sum = 0;
        for (size_t& c : count)
            sum += std::exchange(c, sum);
        for (const CodePairCount& e : entries)
            buffer[count[(keyOf(e) >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(buffer);
    }
}

/// The pairs of the codes whose codings overlap, each with its pairs of
/// codings and its documents, sorted by code pair.
CodePairCounts CountPairs(CodeIntervals& intervals, const QList<qint32>& codes)
{
    // One sweep over the codings of all the codes, place by place. The
    // overlapping pairs of a document are noted as packed code pairs, then
    // sorted and counted, so that each pair counts the document once;
    // memory grows with the pairs that occur, never with codes x codes.
    std::vector<Interval> all;
    QList<qint32> distinct = codes;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    intervals.AppendCodings(distinct, all);
    SortByPlaceAndStart(all);

    CodePairCounts byDocument;  // one entry per document and pair
    std::vector<quint64> found;  // the current document's pairs, lower code in the high half
    const auto endDocument = [&] {
        std::sort(found.begin(), found.end());
        for (size_t i = 0; i < found.size();) {
            size_t j = i + 1;
            while (j < found.size() && found[j] == found[i])
                ++j;
            byDocument.push_back({qint32(found[i] >> 32), qint32(found[i] & 0xFFFFFFFFu), qint32(j - i), 1});
            i = j;
        }
        found.clear();
    };
    Progress progress(qint64(all.size()));
    std::vector<const Interval*> open;
    for (size_t first = 0; first < all.size();) {
        progress.Step(qint64(first));
        if (first > 0 && all[first].document != all[first - 1].document)
            endDocument();
        size_t last = first + 1;
        while (last < all.size() && Place(all[last]) == Place(all[first]))
            ++last;
        SweepPlace(all.data() + first, all.data() + last, open, [&](const Interval& a, const Interval& b) {
            if (a.code == b.code)
                return;
            const quint32 x = quint32(a.code);
            const quint32 y = quint32(b.code);
            found.push_back(x < y ? quint64(x) << 32 | y : quint64(y) << 32 | x);
        });
        first = last;
    }
    endDocument();
    progress.Finish();

    SortByCodePair(byDocument);
    CodePairCounts pairs;
    for (const CodePairCount& entry : byDocument) {
        if (!pairs.empty() && pairs.back().first == entry.first && pairs.back().second == entry.second) {
            pairs.back().pairs += entry.pairs;
            pairs.back().documents += entry.documents;
        } else {
            pairs.push_back(entry);
        }
    }
    pairs.shrink_to_fit();
    return pairs;
}

/// Lists of values grouped by a number 0 … n-1, filled in two passes: the
/// sizes (Count), Arrange, then the values (Add, in any order).
template <typename T>
class Grouped {
public:
    explicit Grouped(size_t groups) : m_begin(groups + 1, 0) {}
    void Count(qint32 group) { ++m_begin[size_t(group) + 1]; }
    void Arrange()
    {
        for (size_t g = 1; g < m_begin.size(); ++g)
            m_begin[g] += m_begin[g - 1];
        m_next.assign(m_begin.begin(), m_begin.end() - 1);
        m_values.resize(m_begin.back());
    }
    void Add(qint32 group, const T& value) { m_values[m_next[size_t(group)]++] = value; }
    const T* Begin(qint32 group) const { return m_values.data() + m_begin[size_t(group)]; }
    const T* End(qint32 group) const { return m_values.data() + m_begin[size_t(group) + 1]; }

private:
    std::vector<size_t> m_begin;
    std::vector<size_t> m_next;
    std::vector<T> m_values;
};

/// The matrix cells of the overlapping code pairs, in both orders. The
/// cells are laid out column by column into their rows, so that each row's
/// cells come by rising column without sorting. The columns' counters
/// receive the sums of their cells.
void FillOverlapMatrix(const CodePairCounts& pairs, const QList<qint32>& codes,
                       const QList<CodeRelationEntry>& rows, QList<CodeRelationEntry>& columns,
                       SparseCells& counts, SparseCells& documents)
{
    const CodeNumbers number(codes);
    const size_t codeCount = size_t(codes.size());
    Grouped<qint32> rowsOf(codeCount);
    for (const CodeRelationEntry& row : rows)
        rowsOf.Count(number.Of(row.code));
    rowsOf.Arrange();
    for (qsizetype r = 0; r < rows.size(); ++r)
        rowsOf.Add(number.Of(rows[r].code), qint32(r));

    // Each code's partners: the other code of every pair it is in.
    struct Partner {
        qint32 code;  // its number
        qint32 pairs;
        qint32 documents;
    };
    Grouped<Partner> partners(codeCount);
    std::vector<std::pair<qint32, qint32>> numbered(pairs.size());
    for (size_t p = 0; p < pairs.size(); ++p) {
        numbered[p] = {number.Of(pairs[p].first), number.Of(pairs[p].second)};
        partners.Count(numbered[p].first);
        partners.Count(numbered[p].second);
    }
    partners.Arrange();
    for (size_t p = 0; p < pairs.size(); ++p) {
        const auto [a, b] = numbered[p];
        partners.Add(a, {b, pairs[p].pairs, pairs[p].documents});
        partners.Add(b, {a, pairs[p].pairs, pairs[p].documents});
    }
    numbered = {};

    // Calls cell(row, column, partner) for every cell that is not 0, column
    // after column.
    const auto forEachCell = [&](auto cell) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const qint32 code = number.Of(columns[c].code);
            for (const Partner* partner = partners.Begin(code); partner != partners.End(code); ++partner) {
                for (const qint32* r = rowsOf.Begin(partner->code); r != rowsOf.End(partner->code); ++r)
                    cell(*r, qint32(c), *partner);
            }
        }
    };
    QList<qsizetype> rowStart(rows.size() + 1, 0);
    qsizetype* start = rowStart.data();
    forEachCell([start](qint32 r, qint32, const Partner&) { ++start[r + 1]; });
    for (qsizetype r = 1; r < rowStart.size(); ++r)
        start[r] += start[r - 1];
    QList<SparseCells::Cell> countCells(rowStart.last()), documentCells(rowStart.last());
    std::vector<qsizetype> next(rowStart.cbegin(), rowStart.cend() - 1);
    SparseCells::Cell* countAt = countCells.data();
    SparseCells::Cell* documentAt = documentCells.data();
    CodeRelationEntry* columnEntries = columns.data();
    forEachCell([&](qint32 r, qint32 c, const Partner& partner) {
        const qsizetype at = next[size_t(r)]++;
        countAt[at] = {c, partner.pairs};
        documentAt[at] = {c, partner.documents};
        columnEntries[c].counter += partner.pairs;
    });
    rowStart.removeLast();
    counts = SparseCells::FromRows(qint32(columns.size()), rowStart, std::move(countCells));
    documents = SparseCells::FromRows(qint32(columns.size()), std::move(rowStart), std::move(documentCells));
}

}  // namespace

void RetrievalEngine::ComputeCodeRelations(CKorDoc& doc, qint32 code, QList<CodeRelationEntry>& entries,
                                           QList<qint32>& counts, QList<qint32>& documents,
                                           CodeRelationOptions options, qint32 distance)
{
    counts = QList<qint32>(entries.size(), 0);
    documents = QList<qint32>(entries.size(), 0);
    for (CodeRelationEntry& entry : entries)
        entry.counter = 0;
    CodeIntervals intervals(doc, options.testFlag(CodeRelationOption::ActivatedOnly));
    RelateToEntries(intervals, code, entries, counts.data(), documents.data(),
                    options.testFlag(CodeRelationOption::Proximity), distance);
}

void RetrievalEngine::CountCodingsForChart(CKorDoc& doc, qint32 code, QList<CodeRelationEntry>& entries)
{
    QList<qint32> counts, documents;
    ComputeCodeRelations(doc, code, entries, counts, documents, CodeRelationOption::None, 0);
    StableSortByCounter(entries);
    QList<CoOccurrence>& list = doc.GetCoOccurrences();
    list.clear();
    for (const CodeRelationEntry& entry : std::as_const(entries)) {
        if (entry.counter < 1 || list.size() == 10)
            break;
        list.append({entry.code, entry.counter});
    }
}

void RetrievalEngine::CountCodingsForNode(CKorDoc& doc, qint32 code, QList<CodeRelationEntry>& entries,
                                          QList<qint32>& ids)
{
    QList<qint32> counts, documents;
    ComputeCodeRelations(doc, code, entries, counts, documents, CodeRelationOption::None, 0);
    StableSortByCounter(entries);
    for (const CodeRelationEntry& entry : std::as_const(entries)) {
        if (entry.counter == 0)
            break;
        ids.append(entry.code);
    }
}

void RetrievalEngine::ComputeCodeRelationsMatrix(CKorDoc& doc, QList<CodeRelationEntry>& columns,
                                                 QList<CodeRelationEntry>& rows, SparseCells& counts,
                                                 SparseCells& documents, CodeRelationOptions options,
                                                 qint32 distance)
{
    const bool proximity = options.testFlag(CodeRelationOption::Proximity);
    const qsizetype columnCount = columns.size();
    counts.Reset(qint32(columnCount));
    documents.Reset(qint32(columnCount));
    for (CodeRelationEntry& column : columns)
        column.counter = 0;
    if (rows.isEmpty() || columns.isEmpty())
        return;
    CodeIntervals intervals(doc, options.testFlag(CodeRelationOption::ActivatedOnly));

    if (proximity) {
        const auto width = static_cast<size_t>(columnCount);
        std::vector<qint32> rowCounts(width), rowDocuments(width);
        Progress progress(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            progress.Step(r);
            std::fill(rowCounts.begin(), rowCounts.end(), 0);
            std::fill(rowDocuments.begin(), rowDocuments.end(), 0);
            RelateToEntries(intervals, rows[r].code, columns, rowCounts.data(), rowDocuments.data(), true, distance);
            counts.StartRow();
            documents.StartRow();
            for (qsizetype c = 0; c < columnCount; ++c) {
                counts.Append(qint32(c), rowCounts[size_t(c)]);
                documents.Append(qint32(c), rowDocuments[size_t(c)]);
            }
        }
        progress.Finish();
        return;
    }

    // Overlap: the pairs of codes that occur, counted sparsely, then each
    // row's cells taken from them.
    QList<qint32> codes;
    std::unordered_set<qint32> seen;
    for (const QList<CodeRelationEntry>* axis : {&rows, &columns}) {
        for (const CodeRelationEntry& entry : *axis) {
            if (seen.insert(entry.code).second)
                codes.append(entry.code);
        }
    }
    const CodePairCounts pairs = CountPairs(intervals, codes);
    FillOverlapMatrix(pairs, codes, rows, columns, counts, documents);
}

CodePairCounts RetrievalEngine::CountOverlappingCodePairs(CKorDoc& doc, const QList<qint32>& codes,
                                                          bool activatedOnly)
{
    CodeIntervals intervals(doc, activatedOnly);
    return CountPairs(intervals, codes);
}

const CodePairCount* RetrievalEngine::FindCodePair(const CodePairCounts& pairs, qint32 a, qint32 b)
{
    const CodePairCount key{std::min(a, b), std::max(a, b), 0, 0};
    const auto found = std::lower_bound(pairs.begin(), pairs.end(), key, [](const CodePairCount& x, const CodePairCount& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    return found != pairs.end() && found->first == key.first && found->second == key.second ? &*found : nullptr;
}

void RetrievalEngine::FormatTypologyCells(CKorDoc& doc, QList<TypologyColumn>& columns, QList<TypologyRow>& rows,
                                          QStringList& cells, bool skipMissing)
{
    const qsizetype columnCount = columns.size();
    cells = QStringList(columnCount * rows.size(), QStringLiteral("0"));
    const TopicTable* table = doc.GetDatabase().GetTable(ObjectKind::Documents);
    if (!table)
        return;
    QList<qint32> keys;
    table->GetAllKeys(keys);

    std::vector<DocumentVariable> variables;
    for (const TypologyRow& row : std::as_const(rows))
        variables.emplace_back(table, row.fieldId);
    // A numeric value that counts: present, and not the missing marker when
    // missing values are skipped.
    const auto numericValue = [&](qsizetype r, const char* data, double& number) {
        FieldView value;
        if (!variables[size_t(r)].Read(data, value))
            return false;
        const QString text = value.Format();
        if (text.isEmpty() || (skipMissing && !rows[r].missingValue.isEmpty() && text == rows[r].missingValue))
            return false;
        number = NumberOf(value);
        return true;
    };

    std::vector<const char*> matching;
    for (qsizetype c = 0; c < columnCount; ++c) {
        TypologyColumn& column = columns[c];
        column.documents = 0;
        const DocumentVariable condition(table, column.fieldId);
        matching.clear();
        for (const qint32 key : std::as_const(keys)) {
            const char* data = table->RowOfKey(key);
            FieldView value;
            if (condition.Read(data, value) && Meets(value, column.comparison, column.value))
                matching.push_back(data);
        }
        column.documents = qint32(matching.size());

        for (qsizetype r = 0; r < rows.size(); ++r) {
            TypologyRow& row = rows[r];
            row.count = 0;
            row.sum = row.mean = row.deviation = 0;
            for (const char* data : matching) {
                if (row.numeric) {
                    double number = 0;
                    if (numericValue(r, data, number)) {
                        row.sum += number;
                        ++row.count;
                    }
                    continue;
                }
                // An empty text or a false boolean is a value too: a
                // share is of every document of the column.
                FieldView value;
                if (!variables[size_t(r)].Read(data, value))
                    continue;
                ++row.count;
                if (value.Format() == row.category)
                    row.sum += 1;
            }
            QString& cell = cells[c + r * columnCount];
            if (!row.numeric) {
                if (row.count > 0 && row.sum > 0)
                    cell = QString::asprintf("%d (%.1f)", qint32(row.sum), row.sum / row.count * 100.0);
                continue;
            }
            if (row.count == 0)
                continue;
            row.mean = row.sum / row.count;
            double squares = 0;
            for (const char* data : matching) {
                double number = 0;
                if (numericValue(r, data, number))
                    squares += (number - row.mean) * (number - row.mean);
            }
            row.deviation = std::sqrt(squares / row.count);
            cell = QString::asprintf("%.1f (%.1f)", row.mean, row.deviation);
        }
    }
}

bool RetrievalEngine::CollectCodedStretches(CKorDoc& doc, qint32 document, qint32 length,
                                            CodedStretchOptions options, SegmentRecordArray& items,
                                            const QStringList& pageTexts, qint32 columnCount)
{
    items.RemoveAll();
    QList<qint32> codings;
    if (!doc.GetDatabase().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings))
        return false;
    std::sort(codings.begin(), codings.end());
    if (!options.testFlag(CodedStretchOption::CodedOnly))
        items.Add({0, 0, length - 1, 0, kNoColor});
    // Offsets of the pages (or table cells) in the joined text.
    std::vector<qint32> before(size_t(pageTexts.size()) + 1, 0);
    for (qsizetype p = 0; p < pageTexts.size(); ++p)
        before[size_t(p) + 1] = before[size_t(p)] + qint32(pageTexts[p].size());

    const ProjectRows project(doc.GetDatabase());
    CodingValues v;
    for (const qint32 coding : std::as_const(codings)) {
        if (!project.ReadCoding(coding, v) || !v.isText)
            continue;
        if (options.testFlag(CodedStretchOption::ActivatedCodesOnly) && !project.IsCodeActivated(v.code))
            continue;
        qint32 offset = 0;
        if (!pageTexts.isEmpty()) {
            const qint64 part = columnCount > 0 ? qint64(columnCount) * v.areaLeft + v.page - 1 : v.page - 1;
            if (part < 0 || part >= pageTexts.size())
                continue;  // a page or cell the texts do not hold
            offset = before[size_t(part)];
        }
        items.Add({coding, v.start + offset, v.end + offset, v.weight, project.CodeColor(v.code)});
    }
    return true;
}

}  // namespace retrieval
