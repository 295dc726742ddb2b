/*
 * Converts the retrieval settings to and from their two text forms and words them for display. Two
 * field tables drive the conversion: the place of an entry is the place of its value in the text,
 * and ReadFields and WriteFields walk the same table, so both directions agree. Parse first sets
 * fields back to their defaults and then lays the accepted values over them. Describe and
 * GetFunctionName only read the record.
 */
#include "foundation/optionsrecord.h"

#include "foundation/filehelpers.h"
#include "foundation/stringstore.h"
#include "foundation/topicdisplaysource.h"

#include <climits>
#include <optional>
#include <span>

namespace {

constexpr qint32 kCodeTopic = 8;

// One value of a text form: an integer or a boolean member, and the range
// a read value must lie in.
struct Field {
    // One of the two pointers is set and the other null; the code tests number first and otherwise
    // uses flag without a check. The range is tested for flags too, but with the default limits
    // any integer passes, and each one but 0 means true.
    qint32 OptionsRecord::*number = nullptr;
    bool OptionsRecord::*flag = nullptr;
    qint32 minimum = INT_MIN;
    qint32 maximum = INT_MAX;
};

using R = OptionsRecord;
// Stands for no upper limit where only the minimum matters.
constexpr qint32 kAny = INT_MAX;

// Stored texts carry no field names, so inserting, removing or moving an entry shifts the meaning
// of the values after it.
const Field kLongForm[] = {
    {&R::hitExtent, nullptr, 0, 2},       {&R::paragraphsBefore, nullptr, 0, 100},
    {&R::l3},                             {nullptr, &R::l4},
    {&R::sortOrder, nullptr, 0, 3},       {&R::retrievalFunction, nullptr, 0, 9},
    {nullptr, &R::weightFilter},          {&R::weightMinimum},
    {&R::weightMaximum},                  {&R::l10},
    {nullptr, &R::exchangeVariables},    {nullptr, &R::exchangeCodings},
    {nullptr, &R::exchangeMemos},        {nullptr, &R::l14},
    {nullptr, &R::l15},                   {nullptr, &R::l16},
    {nullptr, &R::exchangeProtocol},     {nullptr, &R::l18},
    {nullptr, &R::l19},                   {&R::l20},
    {&R::paragraphsAfter, nullptr, 0, 100}, {nullptr, &R::l22},
    {&R::exchangeCodingMode},           {nullptr, &R::exchangeLinks},
    {&R::l25},                            {&R::l26},
    {&R::l27},
};

// Codes are ids: never negative.
const Field kShortForm[] = {
    {&R::minCount},           {&R::codeA, nullptr, 0, kAny},    {&R::enclosingCode, nullptr, 0, kAny},
    {&R::enclosingVariant},   {&R::excludedCode, nullptr, 0, kAny}, {&R::s6},
    {&R::followingCode, nullptr, 0, kAny}, {&R::followingDistance}, {&R::followingVariant},
    {&R::nearCode, nullptr, 0, kAny},      {&R::nearDistance},      {&R::nearVariant},
};

// Takes its values from the member initializers of the class, so a default changed there also
// changes what Parse resets to.
const OptionsRecord kDefaults;

void Reset(OptionsRecord& r, const Field& f)
{
    if (f.number)
        r.*f.number = kDefaults.*f.number;
    else
        r.*f.flag = kDefaults.*f.flag;
}

// Reads the fields in order from "|"-separated values. Returns the offset
// after the "|" that ends the last field, or -1 when the text ended first.
qsizetype ReadFields(OptionsRecord& r, QStringView text, std::span<const Field> fields)
{
    // Example with the short form: "3|12|-4|2" sets minCount to 3 and codeA to 12, refuses -4 for
    // enclosingCode, sets enclosingVariant to 2 and returns -1.
    qsizetype pos = 0;
    for (const Field& f : fields) {
        const qsizetype bar = text.indexOf(u'|', pos);
        const std::optional<qint32> value = ReadWholeInt(bar < 0 ? text.mid(pos) : text.mid(pos, bar - pos));
        if (value && *value >= f.minimum && *value <= f.maximum) {
            if (f.number)
                r.*f.number = *value;
            else
                r.*f.flag = *value != 0;
        }
        // Tested only after the value was stored, so a last value without a closing bar still
        // counts.
        if (bar < 0)
            return -1;
        pos = bar + 1;
    }
    return pos;
}

QString WriteFields(const OptionsRecord& r, std::span<const Field> fields)
{
    QStringList values;
    for (const Field& f : fields)
        values << QString::number(f.number ? r.*f.number : int(r.*f.flag));
    return values.join(u'|');
}

// Text ids of the function names, by function.
const int kFunctionTexts[] = {57791, 57792, 57794, 57795, 57803, 57804, 57805, 57806, 57807, 57808};

}  // namespace

void OptionsRecord::Copy(const OptionsRecord& other)
{
    hitExtent = other.hitExtent;
    paragraphsBefore = other.paragraphsBefore;
    l3 = other.l3;
    l4 = other.l4;
    sortOrder = other.sortOrder;
    retrievalFunction = other.retrievalFunction;
    paragraphsAfter = other.paragraphsAfter;
    weightFilter = other.weightFilter;
    weightMinimum = other.weightMinimum;
    weightMaximum = other.weightMaximum;
    l10 = other.l10;
    // Uses number unchecked, which holds because the short form has no flags; a flag entered in
    // that table would need its own branch here.
    for (const Field& f : kShortForm)
        this->*f.number = other.*f.number;
    m_database = other.m_database;
    codeIds = other.codeIds;
}

QString OptionsRecord::Format(bool longForm) const
{
    if (longForm)
        return WriteFields(*this, kLongForm);
    // With the codes 5 and 9 the text ends in "||||5|9" after S12: one bar closes S12, three are
    // the marker. Without codes only three bars follow, in which Parse finds no marker.
    QString text = WriteFields(*this, kShortForm) + QStringLiteral("|||");
    for (qint32 id : codeIds)
        text += u'|' + QString::number(id);
    return text;
}

void OptionsRecord::Parse(const QString& text, bool longForm)
{
    if (longForm) {
        // Fields that the text lacks or that are refused thus end at their defaults, not at their
        // former values, apart from the three left out here.
        for (const Field& f : kLongForm)
            if (f.flag != &R::l14 && f.flag != &R::l15 && f.flag != &R::l16)   // they keep their values
                Reset(*this, f);
        ReadFields(*this, text, kLongForm);
        // 0 passes the range of the table but is no sort order, so it becomes 1.
        if (sortOrder == 0)
            sortOrder = 1;
        return;
    }
    for (const Field& f : kShortForm)
        Reset(*this, f);
    codeIds.clear();
    const qsizetype rest = ReadFields(*this, text, kShortForm);
    if (minCount < 2)
        minCount = 2;
    // Nothing follows S12: there are no codes, and s6 keeps the value just read.
    if (rest < 0 || rest >= text.size())
        return;
    const qsizetype marker = text.indexOf(QLatin1String("|||"), rest);
    if (marker >= 0) {
        // Codes up to the first that is not a positive id; an empty field ends the list too.
        for (QStringView id : QStringView(text).mid(marker + 3).split(u'|')) {
            const std::optional<qint32> value = ReadWholeInt(id);
            if (!value || *value <= 0)
                break;
            codeIds.push_back(*value);
        }
    }
    // Replaces the S6 value read above. Format always writes bars after S12, so a short form it
    // wrote always comes back with s6 at 0.
    s6 = 0;
}

QString OptionsRecord::Describe(bool detail, int function) const
{
    if (function == -1)
        function = retrievalFunction;
    if (function < 0 || function > 9)
        return {};
    QString text = LoadString(kFunctionTexts[function]);
    using enum RetrievalFunction;
    const RetrievalFunction named = RetrievalFunction(function);
    // Relies on the numbering of the enum: functions 0 to 3 have no parameter to show.
    if (!detail || named < AtLeast)
        return text;
    if (named == AtLeast)
        return QStringLiteral("%1 [%2]").arg(text, QString::number(minCount));
    // Near is the only function left for the last branch, as the lower ones have returned above.
    const qint32 code = named == OnlyCode         ? codeA
                        : named == Enclosing      ? enclosingCode
                        : named == NotOverlapping ? excludedCode
                        : named == FollowedBy     ? followingCode
                                                  : nearCode;
    // Code 0 means that none is chosen; it shows as unknown, just like a missing database.
    if (!m_database || !code)
        return text + QStringLiteral(" [?]");
    const QString name = m_database->FormatRowDisplay(kCodeTopic, code, false);
    // Functions 5 to 7 show the code alone; 8 and 9 add their distance. Passing the texts to arg
    // in one call keeps a percent sign and digit in a code name from being taken for a
    // placeholder.
    if (named <= NotOverlapping)
        return QStringLiteral("%1 [%2]").arg(text, name);
    return QStringLiteral("%1 [%2; %3]").arg(text, name, QString::number(named == FollowedBy ? followingDistance : nearDistance));
}

QString OptionsRecord::GetFunctionName(int function) const
{
    if (function == -1)
        function = retrievalFunction;
    // These ids run without gaps, 57809 to 57818, so they can be computed; those in kFunctionTexts
    // have gaps and need the table.
    return (function >= 0 && function <= 9) ? LoadString(57809 + function) : QString();
}
