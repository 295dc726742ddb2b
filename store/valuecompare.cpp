#include "store/valuecompare.h"

#include "foundation/filehelpers.h"
#include "store/fieldvalue.h"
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
    case FieldType::Blob:
    case FieldType::Memo: return 0;
    default: return value.CompareWithText(text);
    }
}
