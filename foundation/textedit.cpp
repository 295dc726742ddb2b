/*
 * Carries coded extents along as text is edited and keeps the edits small. NarrowTextEdit reduces
 * two readings to one minimal edit, MergeTextEdit folds an edit into the one before it, and
 * FollowCodedExtent rewrites an extent's bounds in place. Each edit's position counts in the text
 * its predecessors left, so their order matters.
 */
#include "foundation/textedit.h"

#include <algorithm>

ExtentFollow FollowCodedExtent(qint32& start, qint32& finish, const TextEdit& edit)
{
    const qint32 p = edit.position;
    if (edit.removed == edit.added) {
        const qint32 end = p + edit.added;
        const bool endsInside = finish >= p && finish < end;
        const bool startsInside = start > p && start <= end;
        const bool contains = start <= p && finish >= end;
        return endsInside || startsInside || contains ? ExtentFollow::Changed : ExtentFollow::Untouched;
    }
    bool changed = false;
    if (edit.removed > 0) {
        const qint32 to = p + edit.removed;
        if (finish >= p) {
            // Tested before either bound is written, so a deleted extent keeps the bounds it had
            // before this edit.
            if (p <= start && finish <= to)
                return ExtentFollow::Deleted;
            // Removing 3 at 5 turns [3, 7) into [3, 5), [6, 10) into [5, 7) and [9, 12) into [6,
            // 9).
            if (start < p && finish <= to)
                finish = p;
            else if (start <= to)
                start = std::min(start, p), finish -= edit.removed;
            else
                start -= edit.removed, finish -= edit.removed;
            changed = true;
        }
    }
    // Starts from the bounds the removal left: with 2 added at 5, [3, 5) grows to [3, 7), while
    // [5, 7) moves to [7, 9).
    if (edit.added > 0) {
        if (start >= p)
            start += edit.added, finish += edit.added, changed = true;
        else if (finish >= p)
            finish += edit.added, changed = true;
    }
    return changed ? ExtentFollow::Changed : ExtentFollow::Untouched;
}

ExtentFollow FollowCodedExtent(qint32& start, qint32& finish, const QList<TextEdit>& edits)
{
    ExtentFollow result = ExtentFollow::Untouched;
    for (const TextEdit& edit : edits) {
        const ExtentFollow step = FollowCodedExtent(start, finish, edit);
        if (step == ExtentFollow::Deleted)
            return step;
        if (step == ExtentFollow::Changed)
            result = step;
    }
    return result;
}

TextEdit NarrowTextEdit(qint32 position, QStringView before, QStringView after, qint32* earliest)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < shorter && before[same] == after[same])
        ++same;
    qsizetype sameEnd = 0;
    // The bound keeps a unit from counting in both ends: "aa" to "aaa" gives same 2, sameEnd 0 and
    // one unit added.
    while (sameEnd < shorter - same && before[before.size() - 1 - sameEnd] == after[after.size() - 1 - sameEnd])
        ++sameEnd;
    const qsizetype removed = before.size() - same - sameEnd;
    const qsizetype added = after.size() - same - sameEnd;
    if (earliest) {
        // One place earlier reads the same while the letter before the
        // change is the last of both what it removed and what it added.
        qsizetype first = same;
        // From "ab" to "aab" the insertion lies at offset 1 and slides back to 0.
        while (first > 0 && (removed > 0 || added > 0) && (removed == 0 || before[first - 1] == before[first + removed - 1])
               && (added == 0 || after[first - 1] == after[first + added - 1]))
            --first;
        *earliest = position + qint32(first);
    }
    return {position + qint32(same), qint32(removed), qint32(added)};
}

bool MergeTextEdit(TextEdit& last, const TextEdit& next)
{
    if (last.removed == 0 && next.removed == 0 && last.added > 0 && next.added > 0
        && next.position == last.position + last.added) {
        last.added += next.added;
        return true;
    }
    // Deleting 1 at 5 and then 1 at 4 gives 2 at 4.
    if (last.added == 0 && next.added == 0 && last.removed > 0 && next.removed > 0
        && (next.position == last.position || next.position + next.removed == last.position)) {
        last.position = next.position;
        last.removed += next.removed;
        return true;
    }
    return false;
}
