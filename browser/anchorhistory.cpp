/*
 * Keeps a snapshot of the anchored items for each undo step of the text and writes it back when an
 * undo or redo lands on that step. The index in m_states is the step number, so Start() must lay
 * down step 0 before Record() has any effect. Take() and Restore() run the same two templates over
 * all kinds of items; small access structs tell them which fields hold the key and the range. Only
 * ranges, flags and the list of text edits are restored: items are neither created nor removed.
 */
#include "browser/anchorhistory.h"

#include <QHash>

#include <algorithm>

namespace {

// What a change of the text moves of each kind of item.
struct StripePlace {
    template <class S> static auto& Id(S& s) { return s.row.ID; }
    template <class S> static auto& Start(S& s) { return s.row.StartChar; }
    template <class S> static auto& End(S& s) { return s.row.FinishChar; }
};
// A memo has a single position, which serves as start and end; restoring writes the same value
// twice.
struct MemoPlace {
    template <class M> static auto& Id(M& m) { return m.row.ID; }
    template <class M> static auto& Start(M& m) { return m.row.Pos; }
    template <class M> static auto& End(M& m) { return m.row.Pos; }
};
struct LinkPlace {
    template <class L> static auto& Id(L& l) { return l.row.ID; }
    template <class L> static auto& Start(L& l) { return l.row.StartChar; }
    template <class L> static auto& End(L& l) { return l.row.FinishChar; }
};
struct MarkPlace {
    template <class M> static auto& Id(M& m) { return m.id; }
    template <class M> static auto& Start(M& m) { return m.position; }
    template <class M> static auto& End(M& m) { return m.position; }
};

// Places are stored in the order of the items, which lets RestorePlaces try the same index first.
template <class Access, class Item, class Place>
void TakePlaces(const QList<Item>& items, std::vector<Place>& places)
{
    places.reserve(size_t(items.size()));
    for (const Item& item : items)
        places.push_back({Access::Id(item), Access::Start(item), Access::End(item), item.editFlags});
}

template <class Access, class Item, class Place>
void RestorePlaces(QList<Item>& items, const std::vector<Place>& places)
{
    // Items keep their order while editing; only an item added or removed
    // from outside shifts them, and then each is found by its key.
    QHash<qint32, qsizetype> byId;
    for (size_t i = 0; i < places.size(); ++i) {
        const Place& place = places[i];
        qsizetype at = qsizetype(i);
        if (at >= items.size() || Access::Id(items[at]) != place.id) {
            // Key 0 does not identify an item, so such a place is restored only if the same index
            // still holds an item with key 0.
            if (place.id == 0)
                continue;
            // Built at the first mismatch only. If item 7 is gone from the list 7, 9, its place is
            // dropped, and 9 is found at index 0 instead of 1.
            if (byId.isEmpty())
                for (qsizetype k = 0; k < items.size(); ++k)
                    byId.insert(Access::Id(items[k]), k);
            at = byId.value(place.id, -1);
            if (at < 0)
                continue;
        }
        Item& item = items[at];
        Access::Start(item) = place.start;
        Access::End(item) = place.end;
        item.editFlags = place.flags;
    }
}

}  // namespace

AnchorHistory::State AnchorHistory::Take(const AnchoredItems& items)
{
    State state;
    TakePlaces<StripePlace>(items.stripes, state.stripes);
    TakePlaces<MemoPlace>(items.memos, state.memos);
    TakePlaces<LinkPlace>(items.links, state.links);
    if (items.marks)
        TakePlaces<MarkPlace>(*items.marks, state.marks);
    state.textEdits = items.textEdits;
    return state;
}

void AnchorHistory::Start(const AnchoredItems& items)
{
    m_states.clear();
    m_states.push_back(Take(items));
    m_step = 0;
}

void AnchorHistory::Clear()
{
    m_states.clear();
    // clear() alone would keep the vector's capacity.
    m_states.shrink_to_fit();
    m_step = 0;
}

void AnchorHistory::Record(int step, const AnchoredItems& items)
{
    if (m_states.empty() || step < 0)
        return;
    const size_t count = size_t(step) + 1;
    // With six states, recording step 3 cuts them to four and replaces the last. With two states,
    // it first copies state 1 into steps 2 and 3, then replaces step 3.
    if (m_states.size() > count)
        m_states.resize(count);
    while (m_states.size() < count)
        m_states.push_back(m_states.back());
    m_states[size_t(step)] = Take(items);
    m_step = step;
}

bool AnchorHistory::Restore(int step, const AnchoredItems& items)
{
    if (step < 0 || size_t(step) >= m_states.size())
        return false;
    const State& state = m_states[size_t(step)];
    RestorePlaces<StripePlace>(items.stripes, state.stripes);
    RestorePlaces<MemoPlace>(items.memos, state.memos);
    RestorePlaces<LinkPlace>(items.links, state.links);
    if (items.marks)
        RestorePlaces<MarkPlace>(*items.marks, state.marks);
    // The members of AnchoredItems are references, so this changes the browser's own list although
    // `items` is const.
    items.textEdits = state.textEdits;
    m_step = step;
    return true;
}
