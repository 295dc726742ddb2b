/*
 * Places dates on one time line and tests stored values against the text of a condition.
 * MeetsConditionText settles numbers and dates that hold no value itself, hands the rest to
 * CompareWithConditionText and turns the order it gets into yes or no.
 */
#include "store/valuecompare.h"

#include "foundation/filehelpers.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/storeids.h"

#include <cmath>

double OleDaysOnTimeLine(double days)
{
    const double whole = std::trunc(days);
    return whole + std::fabs(days - whole);
}

int CompareWithConditionText(const FieldView& value, const QString& text)
{
    switch (value.Type) {
    case FieldType::Boolean: {
        const bool mine = value.GetInt() != 0;
        const bool theirs = ReadLeadingInt(text) != 0;
        return mine == theirs ? 0 : (mine ? 1 : -1);
    }
    case FieldType::DateTime: {
        // Read as no date, such a text was once equal to every date.
        double days = 0;
        if (!value.IsMissing() && !ParseDateText(text, days))
            return kUnordered;
        return value.CompareWithText(text);
    }
    case FieldType::Blob:
    case FieldType::Memo: return 0;
    default: return value.CompareWithText(text);
    }
}

bool MeetsConditionText(const FieldView& value, qint32 comparison, const QString& text)
{
    const bool none = (value.Type == FieldType::Integer || value.Type == FieldType::Real ||
                       value.Type == FieldType::DateTime) &&
                      value.IsMissing();
    // The unordered result 2 is neither 0, -1 nor 1, so below it fails equal, less and greater and
    // meets only not equal: a missing number differs from "5" but equals a blank text.
    const int c = none ? (text.trimmed().isEmpty() ? 0 : kUnordered) : CompareWithConditionText(value, text);
    switch (comparison) {
    case 0: return c == 0;
    case 1: return c != 0;
    case 2: return c == -1;
    case 3: return c == 1;
    default: return true;
    }
}
