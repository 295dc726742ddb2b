#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

/// @short The characters typed into a list or tree to jump to a row.
///
/// Keys typed within the interval of each other make one text; a pause
/// starts a new one. A text of one character repeated ("aaa") steps through
/// the rows starting with that character.
class TypeAheadInput {
public:
    /// The text to look for after `key`; `skipCurrent` tells whether the
    /// search starts after the current row (a new text, or a repeated key)
    /// rather than on it.
    QString Add(const QString& key, int intervalMs, bool& skipCurrent);
    void Clear() { m_text.clear(); }

private:
    QString m_text;
    QElapsedTimer m_since;
};

/// @short The texts of one column kept sorted, so that a typed text finds its
/// rows by binary search: a key costs the same in a list of 300,000 rows as
/// in one of 1,000. Texts compare case-folded, as a prefix.
class TypeAheadIndex {
public:
    /// One text per row, in row order.
    void Build(std::vector<QString> texts);
    void Clear();
    bool IsBuilt() const { return m_built; }
    int RowCount() const { return int(m_folded.size()); }

    /// The row whose text starts with `text`, next after `current` (or on it
    /// unless `skipCurrent`) in the order of the texts, going round to the
    /// first; `backwards` walks that order down (a list sorted descending).
    /// -1 when no text starts with it.
    int Find(const QString& text, int current, bool skipCurrent, bool backwards) const;

    /// The row whose text starts with `text` that comes first in row order
    /// from `from` on, going round to row 0: the search of a tree, whose
    /// rows stand in the order they are shown. `shownFrom` (optional) gives
    /// the first row at or after its row that may be found (the row itself
    /// when it may; past a collapsed branch when it lies in one). -1 when
    /// no row may be found.
    int FindInRowOrder(const QString& text, int from, const std::function<int(int row)>& shownFrom = {}) const;

private:
    /// The rows whose texts start with `folded`: [first, last) in m_order.
    std::pair<int, int> Run(const QString& folded) const;

    std::vector<QString> m_folded;   // by row
    std::vector<int> m_order;        // rows by text, then by row
    std::vector<int> m_position;     // of each row in m_order
    bool m_built = false;
};
