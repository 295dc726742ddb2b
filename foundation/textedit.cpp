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
            if (p <= start && finish <= to)
                return ExtentFollow::Deleted;
            if (start < p && finish <= to)
                finish = p;
            else if (start <= to)
                start = std::min(start, p), finish -= edit.removed;
            else
                start -= edit.removed, finish -= edit.removed;
            changed = true;
        }
    }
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
