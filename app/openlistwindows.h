#pragma once

#include <QPointer>

#include <array>
#include <cstddef>

class ObjectListWindow;

/// @short The object-list windows that are open, one slot per kind. The
/// list windows' controller opens and fills them; who only needs to know
/// which list is open, or in which mode, asks here. A window that goes
/// clears its slot by itself.
class OpenListWindows {
public:
    enum Kind { Memos, SearchHits, Codings, Codes, Variables, Words, Overview, GeoLinks, MediaMarks,
                CoderComparison, CoderAgreement, KindCount };

    /// The open window of the kind; null when none.
    ObjectListWindow* Window(Kind kind) const;

    QPointer<ObjectListWindow>& operator[](int kind) { return m_slots[std::size_t(kind)]; }
    const QPointer<ObjectListWindow>& operator[](int kind) const { return m_slots[std::size_t(kind)]; }
    auto begin() { return m_slots.begin(); }
    auto end() { return m_slots.end(); }

private:
    std::array<QPointer<ObjectListWindow>, KindCount> m_slots;
};
