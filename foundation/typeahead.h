#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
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

/// Whether a case-folded text starts with a case-folded typed text.
inline bool TypedTextMatches(const QString& foldedText, const QString& foldedTyped)
{
    // The first unit decides for most rows: compared before the rest.
    return foldedTyped.isEmpty()
        || (!foldedText.isEmpty() && foldedText.front() == foldedTyped.front() && foldedText.startsWith(foldedTyped));
}

/// @short The texts of the rows a view shows, case-folded, in the order
/// shown: a typed text is found by walking them from the current row, as
/// the user reads them, whatever the order of the texts. A walk compares
/// prefixes only, a few milliseconds at 300,000 rows; building it sorts
/// nothing.
class TypeAheadIndex {
public:
    /// One text per row, in row order.
    void Build(std::vector<QString> texts);
    void Clear();
    bool IsBuilt() const { return m_built; }
    int RowCount() const { return int(m_folded.size()); }

    /// The row whose text starts with `text` that comes first in row order
    /// from `from` on, going round to row 0. `shownFrom` (optional) gives
    /// the first row at or after its row that may be found (the row itself
    /// when it may; past a collapsed branch when it lies in one). -1 when
    /// no row may be found.
    int FindInRowOrder(const QString& text, int from, const std::function<int(int row)>& shownFrom = {}) const;

private:
    std::vector<QString> m_folded;   // by row
    bool m_built = false;
};
