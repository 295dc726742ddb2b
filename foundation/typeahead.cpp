#include "foundation/typeahead.h"

#include <algorithm>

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
    m_built = true;
}

void TypeAheadIndex::Clear()
{
    m_folded.clear();
    m_built = false;
}

int TypeAheadIndex::FindInRowOrder(const QString& text, int from, const std::function<int(int row)>& shownFrom) const
{
    if (!m_built || text.isEmpty() || m_folded.empty())
        return -1;
    const QString folded = text.toCaseFolded();
    const int n = int(m_folded.size());
    from = from < 0 || from >= n ? 0 : from;
    // Steps from `from`, going round: step s is row (from + s) mod n.
    for (int step = 0; step < n;) {
        const int row = from + step < n ? from + step : from + step - n;
        if (!TypedTextMatches(m_folded[size_t(row)], folded)) {
            ++step;
            continue;
        }
        const int shown = shownFrom ? shownFrom(row) : row;
        if (shown == row)
            return row;
        // The rows up to the shown one lie in a collapsed branch: the walk
        // goes on after it, at row 0 after the last row.
        if (row < from && shown >= from)
            return -1;   // past the end of the round
        step = shown >= n ? n - from : (shown >= from ? shown - from : shown + n - from);
    }
    return -1;
}
