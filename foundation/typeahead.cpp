#include "foundation/typeahead.h"

#include <algorithm>
#include <numeric>

QString TypeAheadInput::Add(const QString& key, int intervalMs, bool& skipCurrent)
{
    const bool goesOn = m_since.isValid() && m_since.elapsed() <= intervalMs && !m_text.isEmpty();
    m_since.start();
    if (!goesOn) {
        m_text = key;
        skipCurrent = true;
        return m_text;
    }
    m_text += key;
    // "aaa" steps through the rows starting with "a".
    const QChar first = m_text.front();
    if (std::all_of(m_text.cbegin(), m_text.cend(), [first](QChar c) { return c == first; })) {
        skipCurrent = true;
        return QString(first);
    }
    skipCurrent = false;
    return m_text;
}

void TypeAheadIndex::Build(std::vector<QString> texts)
{
    m_folded = std::move(texts);
    for (QString& text : m_folded)
        text = text.toCaseFolded();
    const int n = int(m_folded.size());
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](int a, int b) { return m_folded[size_t(a)] < m_folded[size_t(b)]; });
    m_position.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_position[size_t(m_order[size_t(i)])] = i;
    m_built = true;
}

void TypeAheadIndex::Clear()
{
    m_folded.clear();
    m_order.clear();
    m_position.clear();
    m_built = false;
}

int TypeAheadIndex::Find(const QString& text, int current, bool skipCurrent, bool backwards) const
{
    if (!m_built || text.isEmpty() || m_order.empty())
        return -1;
    const auto [lo, hi] = Run(text.toCaseFolded());   // hi: past the run
    if (lo == hi)
        return -1;
    const bool known = current >= 0 && current < int(m_position.size());
    if (!backwards) {
        int at = known ? m_position[size_t(current)] + (skipCurrent ? 1 : 0) : lo;
        if (at < lo || at >= hi)
            at = lo;
        return m_order[size_t(at)];
    }
    int at = known ? m_position[size_t(current)] - (skipCurrent ? 1 : 0) : hi - 1;
    if (at < lo || at >= hi)
        at = hi - 1;
    return m_order[size_t(at)];
}

std::pair<int, int> TypeAheadIndex::Run(const QString& folded) const
{
    // The texts starting with it are one run in the sorted order.
    const auto first = std::lower_bound(m_order.begin(), m_order.end(), folded,
                                        [this](int row, const QString& t) { return m_folded[size_t(row)] < t; });
    const auto end = std::partition_point(first, m_order.end(), [this, &folded](int row) {
        return m_folded[size_t(row)].startsWith(folded);
    });
    return {int(first - m_order.begin()), int(end - m_order.begin())};
}

int TypeAheadIndex::FindInRowOrder(const QString& text, int from, const std::function<int(int row)>& shownFrom) const
{
    if (!m_built || text.isEmpty() || m_order.empty())
        return -1;
    const auto [lo, hi] = Run(text.toCaseFolded());
    if (lo == hi)
        return -1;
    const int n = int(m_folded.size());
    from = from < 0 || from >= n ? 0 : from;
    // How far a row lies from `from`, going round.
    const auto distance = [n, from](int row) { return row >= from ? row - from : row + n - from; };
    int best = m_order[size_t(lo)];
    for (int i = lo + 1; i < hi; ++i)
        if (distance(m_order[size_t(i)]) < distance(best))
            best = m_order[size_t(i)];
    if (!shownFrom || shownFrom(best) == best)
        return best;
    // The nearest lies in a collapsed branch: walk the run in row order from
    // `from`, stepping over each collapsed branch whole.
    std::vector<int> rows(m_order.begin() + lo, m_order.begin() + hi);
    std::sort(rows.begin(), rows.end(), [&distance](int a, int b) { return distance(a) < distance(b); });
    size_t at = 0;
    while (at < rows.size()) {
        const int row = rows[at];
        const int shown = shownFrom(row);
        if (shown == row)
            return row;
        if (row < from && shown >= from)
            return -1;   // past the end of the round
        // Rows up to the shown one are hidden; from the end of the rows the
        // round goes on at row 0.
        const int skipTo = shown >= n ? n - from : distance(shown);
        at = size_t(std::lower_bound(rows.begin() + std::ptrdiff_t(at) + 1, rows.end(), skipTo,
                                     [&distance](int r, int d) { return distance(r) < d; })
                    - rows.begin());
    }
    return -1;
}
