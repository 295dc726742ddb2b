/*
 * Reads and writes one field inside a packed row, and converts it between typed values, display
 * text, storage text and database columns. FieldView reads through m_data and FieldValue writes
 * through m_target; the descriptor's Type picks the layout, and a typed getter or setter used on
 * another type gives a neutral value or false. Loading runs through FromColumnValue into the
 * setters, saving through the getters in ToColumnValue. For a blob the row holds just a slot
 * number, while the bytes, their stored form and any external reference belong to the row buffer,
 * so a slot must be filled before a form or reference is attached to it.
 */
#include "store/fieldvalue.h"

#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"
#include "store/compressedblob.h"
#include "store/rowbuffer.h"
#include "store/valuecompare.h"

#include <QCollator>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// ASCII digits only, unlike QChar::isDigit, so that the casts to char in LeadingReal lose nothing.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype SkipSpaces(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// The decimal number that a text begins with ("." as decimal point,
// optional exponent); 0 when none. False only for a number out of range.
bool LeadingReal(const QString& text, double& value)
{
    value = 0;
    qsizetype i = SkipSpaces(text, 0);
    QByteArray number;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        // The sign is kept apart because std::from_chars accepts no leading plus; it is applied to
        // the result at the end.
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qsizetype digits = 0;
    for (; i < text.size() && IsDigit(text.at(i)); ++i, ++digits)
        number.append(char(text.at(i).unicode()));
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        number.append('.');
        for (++i; i < text.size() && IsDigit(text.at(i)); ++i, ++digits)
            number.append(char(text.at(i).unicode()));
    }
    // A lone sign or point, as in "-" or ".", is no number and leaves value at 0.
    if (digits == 0)
        return true;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        QByteArray exponent("e");
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent.append(char(text.at(j++).unicode()));
        const qsizetype firstDigit = j;
        for (; j < text.size() && IsDigit(text.at(j)); ++j)
            exponent.append(char(text.at(j).unicode()));
        // The exponent counts only when a digit follows it: "2e+" reads as 2, "1.5e3x" as 1500.
        if (j > firstDigit)
            number.append(exponent);
    }
    double parsed = 0;
    // from_chars takes "." as the decimal point under every locale. For "1e999" it reports an
    // error, and value stays at the 0 set on entry.
    const auto result = std::from_chars(number.constData(), number.constData() + number.size(), parsed);
    if (result.ec != std::errc())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

int Sign(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// Locale collation ignoring case, in the current default locale.
int CollateNoCase(const QString& a, const QString& b)
{
    // One collator per thread needs no lock, and keeping it saves building one for each comparison
    // of a sort. It is rebuilt only when the name of the default locale has changed.
    static thread_local QString localeName;
    static thread_local QCollator collator;
    const QLocale locale;
    if (localeName != locale.name()) {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        localeName = locale.name();
    }
    return Sign(collator.compare(a, b));
}

QString FormatReal(const char* format, double value)
{
    return QString::asprintf(format, value);
}

QString FormatDateOfText(const QString& text)
{
    double days = 0;
    return ParseDateText(text, days) ? FormatDateText({days, DateStatus::Valid}) : QString();
}

bool IsTextType(qint32 type)
{
    return FieldDescriptor::TextUnitsOfType(type) > 0;
}

bool IsIntegerType(qint32 type)
{
    return type == FieldType::Integer || type == FieldType::Boolean;
}

}  // namespace

qint32 FieldView::GetInt() const
{
    if (!m_data || !IsIntegerType(Type))
        return 0;
    qint32 value;
    // Rows are packed, so a value may lie at an address not aligned for its type; memcpy reads it
    // without needing alignment. The other getters and setters copy for the same reason.
    std::memcpy(&value, m_data, sizeof value);
    return value;
}

bool FieldValue::SetInt(qint32 value)
{
    if (!m_target || !IsIntegerType(Type))
        return false;
    std::memcpy(m_target, &value, sizeof value);
    return true;
}

double FieldView::GetReal() const
{
    if (!m_data || Type != FieldType::Real)
        return 0;
    double value;
    std::memcpy(&value, m_data, sizeof value);
    return value;
}

bool FieldValue::SetReal(double value)
{
    if (!m_target || Type != FieldType::Real)
        return false;
    std::memcpy(m_target, &value, sizeof value);
    return true;
}

QString FieldView::GetText() const
{
    if (!m_data || !IsTextType(Type))
        return {};
    // The whole field is copied and then cut at the first NUL; if there is none, all units are
    // kept, so the read never leaves the field.
    const qsizetype capacity = Size / 2;
    QString text(capacity, Qt::Uninitialized);
    std::memcpy(text.data(), m_data, size_t(capacity) * 2);
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}

bool FieldValue::SetText(QStringView text)
{
    if (!m_target || !IsTextType(Type))
        return false;
    const qsizetype units = WholeUnits(text, TextUnitsOfType(Type));
    // Zeroing the whole field first supplies the closing NUL and leaves no tail of a longer
    // earlier text in the row.
    std::memset(m_target, 0, size_t(Size));
    if (units > 0)
        std::memcpy(m_target, text.utf16(), size_t(units) * 2);
    return true;
}

OleDate FieldView::GetDate() const
{
    OleDate date;
    if (!m_data || Type != FieldType::DateTime)
        return {0, DateStatus::Null};
    qint32 status;
    std::memcpy(&date.value, m_data, sizeof date.value);
    // The status follows the 8 bytes of the double, which together make the 12 bytes given by
    // SizeOfType.
    std::memcpy(&status, m_data + sizeof date.value, sizeof status);
    date.status = DateStatus(status);
    return date;
}

bool FieldValue::SetDate(const OleDate& date)
{
    if (!m_target || Type != FieldType::DateTime)
        return false;
    const qint32 status = qint32(date.status);
    std::memcpy(m_target, &date.value, sizeof date.value);
    std::memcpy(m_target + sizeof date.value, &status, sizeof status);
    return true;
}

const QByteArray* FieldView::GetBlob() const
{
    if (!m_data || !m_buffer || Type != FieldType::Blob)
        return nullptr;
    qint32 slot;
    std::memcpy(&slot, m_data, sizeof slot);
    return m_buffer->BlobOfSlot(slot);
}

bool FieldValue::SetBlob(const QByteArray& bytes)
{
    if (!m_target || !m_targetBuffer || Type != FieldType::Blob)
        return false;
    qint32 slot;
    std::memcpy(&slot, m_target, sizeof slot);
    // StoreBlob gets the slot the row has now and returns the one that holds the bytes, which must
    // go back into the row or GetBlob would look in the wrong place.
    slot = m_targetBuffer->StoreBlob(slot, bytes);
    std::memcpy(m_target, &slot, sizeof slot);
    return true;
}

bool FieldValue::SetBlob(const QByteArray& bytes, const PreparedBlob& prepared)
{
    if (!SetBlob(bytes))
        return false;
    // The slot is read again because SetBlob may have changed it. When the prepared form was made
    // from another array, nothing is attached and ToColumnValue makes the form itself.
    if (const QVariant* stored = prepared.StoredFormOf(bytes)) {
        qint32 slot;
        std::memcpy(&slot, m_target, sizeof slot);
        m_targetBuffer->SetStoredFormOfSlot(slot, *stored);
    }
    return true;
}

bool FieldValue::SetBlobWithStoredForm(const QByteArray& bytes, const QByteArray& stored)
{
    if (!SetBlob(bytes))
        return false;
    // An empty value is stored as NULL; a form attached here would be written in its place by
    // ToColumnValue.
    if (!bytes.isEmpty()) {
        qint32 slot;
        std::memcpy(&slot, m_target, sizeof slot);
        m_targetBuffer->SetStoredFormOfSlot(slot, QVariant(stored));
    }
    return true;
}

const QByteArray* FieldView::GetExternalReference() const
{
    if (!m_data || !m_buffer || Type != FieldType::Blob)
        return nullptr;
    qint32 slot;
    std::memcpy(&slot, m_data, sizeof slot);
    return m_buffer->ReferenceOfSlot(slot);
}

bool FieldValue::SetStoredBlob(const QByteArray& stored)
{
    if (!m_target || !m_targetBuffer || Type != FieldType::Blob)
        return false;
    qint32 slot;
    std::memcpy(&slot, m_target, sizeof slot);
    // The bytes are handed over in their stored form, whereas SetBlob takes the value itself.
    slot = m_targetBuffer->StoreEncodedBlob(slot, stored);
    std::memcpy(m_target, &slot, sizeof slot);
    return true;
}

bool FieldValue::SetExternalContent(const QByteArray& content, const QByteArray& reference)
{
    if (!SetBlob(content))
        return false;
    qint32 slot;
    std::memcpy(&slot, m_target, sizeof slot);
    // Attached after SetBlob, since the reference belongs to the slot that call chose.
    // ToColumnValue then writes the reference and not the content.
    m_targetBuffer->SetReferenceOfSlot(slot, reference);
    return true;
}

bool FieldValue::ClearBlob()
{
    if (!m_target || Type != FieldType::Blob)
        return false;
    // Only the slot number in the row is reset, so this works without a row buffer.
    // FromColumnValue uses it to leave an unreadable blob not loaded.
    std::memset(m_target, 0, sizeof(qint32));
    return true;
}

bool FieldView::IsMissing() const
{
    if (!m_data)
        return true;
    switch (Type) {
    // In a field that cannot be missing, -2147483648 is an ordinary number. A real, by contrast,
    // counts as missing whenever it is NaN, whatever the field's state.
    case FieldType::Integer: return CanBeMissing() && GetInt() == kMissingInt;
    case FieldType::Real: return std::isnan(GetReal());
    case FieldType::DateTime: return IsMissingDate(GetDate());
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: return GetText().isEmpty();
    default: return false;
    }
}

bool FieldValue::SetMissing()
{
    if (!m_target)
        return false;
    switch (Type) {
    // A field that cannot be missing gets 0 here, so IsMissing stays false for it afterwards.
    case FieldType::Integer: return SetInt(CanBeMissing() ? kMissingInt : 0);
    case FieldType::Real: return SetReal(CanBeMissing() ? std::numeric_limits<double>::quiet_NaN() : 0.0);
    case FieldType::DateTime: return SetDate({0, DateStatus::Null});
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: return SetText(QString());
    case FieldType::Boolean: return SetInt(0);
    default: return false;
    }
}

QString FieldView::Format() const
{
    // Dates pass even when missing, because FormatDateText is given the status along with the days
    // and decides what to show.
    if (!m_data || (Type != FieldType::DateTime && IsMissing()))
        return {};
    switch (Type) {
    case FieldType::Integer: return QString::number(GetInt());
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: return GetText();
    // "%g" keeps six significant digits, so 1234567 shows as 1.23457e+06. This is for display;
    // ToStorageText and ExportText keep the full value.
    case FieldType::Real: return FormatReal("%g", GetReal());
    case FieldType::DateTime: return FormatDateText(GetDate());
    // False formats as an empty text, which Parse turns back into 0.
    case FieldType::Boolean: return GetInt() != 0 ? QStringLiteral("1") : QString();
    default: return {};
    }
}

QString FieldView::FormatToBuffer() const
{
    const QString text = Type == FieldType::Real && !IsMissing() ? FormatReal("%.2f", GetReal()) : Format();
    // One unit of the buffer size is left for a closing NUL.
    return CutToUnits(text, kBufferUnits - 1);
}

bool FieldValue::Parse(const QString& text)
{
    if (!m_target)
        return false;
    // Must come before the cases below: LeadingReal, for one, would read a blank text as 0 and
    // turn a missing value into a number.
    if (CanBeMissing() && text.trimmed().isEmpty())
        return SetMissing();
    switch (Type) {
    case FieldType::Integer: return SetInt(ReadLeadingInt(text));
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: return SetText(text);
    case FieldType::Real: {
        double value = 0;
        const bool ok = LeadingReal(text, value);
        // The value is set even when the number is out of range, so the row then holds 0 while the
        // caller gets false.
        SetReal(value);
        return ok;
    }
    case FieldType::DateTime: {
        double days = 0;
        if (text.trimmed().isEmpty())
            return SetDate({0, DateStatus::Null});
        if (!ParseDateText(text, days)) {
            // A text that is no date replaces the old value by the null date before false is
            // returned.
            SetDate({0, DateStatus::Null});
            return false;
        }
        return SetDate({days, DateStatus::Valid});
    }
    case FieldType::Boolean: return SetInt(!text.isEmpty() && ReadLeadingInt(text) != 0 ? 1 : 0);
    default: return false;
    }
}

bool FieldView::SortsAsMissing() const
{
    // Texts and ordinary dates are left out on purpose of this test: Compare has its own rule for
    // empty texts and treats an ordinary date that is not valid as equal to any other.
    const bool numberOrVariableDate = Type == FieldType::Integer || Type == FieldType::Real ||
                                      (Type == FieldType::DateTime && CanBeMissing());
    return numberOrVariableDate && IsMissing();
}

int FieldView::Compare(const FieldView& other) const
{
    if (!m_data || !other.m_data || Type != other.Type)
        return 0;
    // Missing values rank after all others and equal each other. Without this step kMissingInt
    // would sort first as the smallest integer, and NaN would compare equal to every number.
    if (SortsAsMissing() || other.SortsAsMissing())
        return SortsAsMissing() == other.SortsAsMissing() ? 0 : (SortsAsMissing() ? 1 : -1);
    switch (Type) {
    // Doubles hold every 32-bit integer and their differences exactly, while an integer
    // subtraction such as 2147483647 - (-1) would overflow.
    case FieldType::Integer: return Sign(double(GetInt()) - double(other.GetInt()));
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: {
        const QString mine = GetText();
        const QString theirs = other.GetText();
        // Empty texts go last, like missing numbers; the collator would put them first.
        if (mine.isEmpty() || theirs.isEmpty())
            return mine.isEmpty() == theirs.isEmpty() ? 0 : (mine.isEmpty() ? 1 : -1);
        return CollateNoCase(mine, theirs);
    }
    case FieldType::Real: {
        const double a = GetReal();
        const double b = other.GetReal();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::DateTime: {
        const OleDate a = GetDate();
        const OleDate b = other.GetDate();
        if (!a.IsValid() || !b.IsValid())
            return 0;
        // Raw OLE values do not run in time order before day 0, because the fraction counts
        // forward from midnight even when the day is negative: -1.75 is 18:00 and -1.25 is 06:00
        // of the same day. Both are therefore mapped before they are subtracted.
        return Sign(OleDaysOnTimeLine(a.value) - OleDaysOnTimeLine(b.value));
    }
    case FieldType::Boolean: return Sign(double(GetInt() != 0) - double(other.GetInt() != 0));
    default: return 0;
    }
}

int FieldView::CompareWithText(const QString& text) const
{
    if (!m_data)
        return 0;
    // A missing value equals a blank text and ranks after any other, matching the order in
    // Compare.
    if (SortsAsMissing())
        return text.trimmed().isEmpty() ? 0 : 1;
    switch (Type) {
    case FieldType::Integer: return Sign(double(GetInt()) - double(ReadLeadingInt(text)));
    case FieldType::ShortText:
    case FieldType::Text:
    // Plain collation, without the rule of Compare that puts empty texts last.
    case FieldType::LongText: return CollateNoCase(GetText(), text);
    case FieldType::Real: {
        double other = 0;
        // The result is not checked: a text without a number, or one out of range, is compared as
        // 0.
        LeadingReal(text, other);
        const double mine = GetReal();
        return mine < other ? -1 : (mine > other ? 1 : 0);
    }
    case FieldType::DateTime: {
        const OleDate mine = GetDate();
        double other = 0;
        if (!mine.IsValid() || !ParseDateText(text, other))
            return 0;
        return Sign(OleDaysOnTimeLine(mine.value) - OleDaysOnTimeLine(other));
    }
    case FieldType::Boolean: {
        const bool mine = GetInt() != 0;
        const bool theirs = !text.isEmpty();
        return mine == theirs ? 0 : (mine ? 1 : -1);
    }
    default: return 0;
    }
}

// Gives a text the form it would have after being parsed into a field of the type and formatted
// again, without needing a row: a real "3.50" becomes "3.5". It knows only the type, so a blank
// number text becomes a number and not a missing value.
QString FieldView::NormaliseText(qint32 type, const QString& text)
{
    switch (type) {
    case FieldType::Integer: return QString::number(ReadLeadingInt(text));
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: return CutToUnits(text, TextUnitsOfType(type));
    case FieldType::Real: {
        double value = 0;
        LeadingReal(text, value);
        return FormatReal("%g", value);
    }
    case FieldType::DateTime: return FormatDateOfText(text);
    case FieldType::Boolean: return ReadLeadingInt(text) != 0 ? QStringLiteral("1") : QString();
    default: return {};
    }
}

// Differs from NormaliseText for two types: a real gets six decimals, so "2.5" becomes "2.500000",
// and false is "0" instead of an empty text.
QString FieldView::CanonicalText(qint32 type, const QString& text)
{
    switch (type) {
    case FieldType::Real: {
        double value = 0;
        LeadingReal(text, value);
        return FormatReal("%f", value);
    }
    case FieldType::Boolean: return ReadLeadingInt(text) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default: return NormaliseText(type, text);
    }
}

QString FieldView::ExportText() const
{
    if (IsMissing())
        return {};
    // The shortest digits that read back as the same double: 0.1 is exported as "0.1", where the
    // "%.17g" of ToStorageText gives 0.10000000000000001.
    if (Type == FieldType::Real)
        return QString::number(GetReal(), 'g', QLocale::FloatingPointShortest);
    return Format();
}

QString FieldView::ToStorageText() const
{
    if (!m_data)
        return {};
    switch (Type) {
    // Seventeen significant digits are enough to restore any double exactly.
    case FieldType::Real: return IsMissing() ? QString() : FormatReal("%.17g", GetReal());
    case FieldType::DateTime: return FormatStorageDate(GetDate());
    default: return Format();
    }
}

bool FieldView::ToColumnValue(QVariant& out) const
{
    if (!m_data)
        return false;
    switch (Type) {
    case FieldType::Integer:
    // A missing integer is stored as NULL, so kMissingInt does not reach the column. A boolean is
    // never missing once it has row data.
    case FieldType::Boolean: out = IsMissing() ? QVariant() : QVariant(GetInt()); return true;
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: out = QVariant(GetText()); return true;
    case FieldType::Real: out = IsMissing() ? QVariant() : QVariant(GetReal()); return true;
    case FieldType::DateTime: {
        const OleDate date = GetDate();
        // A date with any status but a valid one becomes NULL; the status itself is not stored.
        out = date.IsValid() ? QVariant(date.value) : QVariant();
        return true;
    }
    case FieldType::Blob: {
        // Content read from an external file goes back as its reference.
        const QByteArray* reference = GetExternalReference();
        qint32 slot;
        std::memcpy(&slot, m_data, sizeof slot);
        // A form made ahead goes as it is, without decoding a value held encoded.
        if (const QVariant* prepared = reference || !m_buffer ? nullptr : m_buffer->StoredFormOfSlot(slot)) {
            out = *prepared;
            return true;
        }
        const QByteArray* blob = reference ? reference : GetBlob();
        // False says that the blob is not loaded, which differs from a loaded empty one: that is
        // stored as NULL, while a blob not loaded must leave the column as it is.
        if (!blob)
            return false;
        out = StoredBlobValue(*blob);
        return true;
    }
    default: return false;
    }
}

// A refused value leaves the row as it was, except for a blob of the wrong kind or in a damaged
// form, which ends up not loaded.
bool FieldValue::FromColumnValue(const QVariant& stored, QString* error)
{
    auto refuse = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Field \"%1\": %2").arg(Name, reason);
        return false;
    };
    // A memo takes no row bytes, so its value is accepted and dropped before the check for a
    // target, which it may not have.
    if (Type == FieldType::Memo)
        return true;
    if (!IsKnownType(Type))
        return refuse(QStringLiteral("unknown field type %1.").arg(Type));
    if (!m_target)
        return refuse(QStringLiteral("no row to store the value in."));

    const int kind = stored.typeId();
    const bool isText = kind == QMetaType::QString;
    // Only these kinds count as numbers; others, such as unsigned or boolean variants, are refused
    // by the number fields below.
    bool isNumber = kind == QMetaType::LongLong || kind == QMetaType::Int || kind == QMetaType::Double;
    double number = isNumber ? stored.toDouble() : 0;
    // A text column holds numbers as texts, e.g. after a field changed its
    // type: a text that is wholly a number fits a number field, and an empty
    // one counts as no value.
    const QString text = isText ? stored.toString().trimmed() : QString();
    if (isText) {
        number = QLocale::c().toDouble(text, &isNumber);
        isNumber = isNumber && std::isfinite(number);
    }
    // For a blob an empty text is not taken as NULL, so it is refused as the wrong kind.
    const bool isNull = stored.isNull() || (isText && text.isEmpty() && Type != FieldType::Blob);
    const QString kindName = QLatin1String(stored.typeName());
    switch (Type) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        if (isNull)
            return SetMissing();
        if (!isNumber)
            return refuse(QStringLiteral("a %1 value where an integer belongs.").arg(kindName));
        if (kind == QMetaType::LongLong && (stored.toLongLong() < std::numeric_limits<qint32>::min() ||
                                            stored.toLongLong() > std::numeric_limits<qint32>::max()))
            return refuse(QStringLiteral("%1 does not fit a 32-bit integer.").arg(stored.toString()));
        // Whole numbers held as doubles or texts pass, so 3.0 is taken as 3, while 3.5 and 3e9 are
        // refused. NaN is refused too, since it differs from its own truncation.
        if (number != std::trunc(number) || number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max())
            return refuse(QStringLiteral("%1 does not fit a 32-bit integer.").arg(stored.toString()));
        return SetInt(qint32(number));
    }
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText:
        // NULL writes nothing, so the text already in the row stays; an empty stored text goes
        // through SetText and clears it.
        if (stored.isNull())
            return true;
        // Takes the stored text itself, not the trimmed copy, so its outer spaces are kept.
        if (isText || kind == QMetaType::LongLong || kind == QMetaType::Int || kind == QMetaType::Double)
            return SetText(stored.toString());
        return refuse(QStringLiteral("a %1 value where a text belongs.").arg(kindName));
    case FieldType::Real:
        if (isNull)
            return SetMissing();
        if (isNumber)
            return SetReal(number);
        return refuse(QStringLiteral("a %1 value where a number belongs.").arg(kindName));
    case FieldType::DateTime: {
        if (isNull)
            return SetDate({0, DateStatus::Null});
        // Numbers and texts that are wholly numbers are taken as OLE days: "44197.5" is noon on 1
        // January 2021. Only other texts go to ParseDateText.
        double days = number;
        if (isText && !isNumber && !ParseDateText(stored.toString(), days))
            return refuse(QStringLiteral("\"%1\" is not a date.").arg(stored.toString()));
        if (!isText && !isNumber)
            return refuse(QStringLiteral("a %1 value where a date belongs.").arg(kindName));
        QDate date;
        QTime time;
        // The date and time parts are not used; the call only tests that the number stands for a
        // date, and the days are stored unchanged.
        if (!DateTimeFromOleDays(days, date, time))
            return refuse(QStringLiteral("%1 is not a date.").arg(stored.toString()));
        return SetDate({days, DateStatus::Valid});
    }
    case FieldType::Blob: {
        if (!m_targetBuffer)
            return refuse(QStringLiteral("no row buffer to hold the value."));
        // NULL gives a loaded, empty blob, which is written back as NULL.
        if (isNull)
            return SetBlob(QByteArray());
        if (kind != QMetaType::QByteArray) {
            ClearBlob();
            return refuse(QStringLiteral("a %1 value where binary data belongs.").arg(kindName));
        }
        QByteArray value;
        QString reason;
        if (!DecompressBlob(stored.toByteArray(), value, &reason)) {
            // Left not loaded, the blob is skipped when the record is written, so the data in the
            // file is not replaced by an empty value.
            ClearBlob();
            return refuse(reason);
        }
        return SetBlob(value);
    }
    default: return refuse(QStringLiteral("unknown field type %1.").arg(Type));
    }
}
