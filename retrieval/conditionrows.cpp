/*
 * Carries condition rows between memory, a delimited text and a UTF-16 file, and brings typed
 * values and rows into the form that is kept or shown. Saving runs from FormatRows through
 * EncodeFileText into the save file in one call. Loading is split: ReadConditionFile hands back
 * only text, which the caller passes to ParseRows and then to ResolveRows, which replaces the
 * stored ids. The functions share no state, and both directions cut names and values to the same
 * length.
 */
#include "retrieval/conditionrows.h"

#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"
#include "platform/files/completesavefile.h"
#include "store/oledate.h"
#include "store/storeids.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace conditions {

namespace {

// Applied on writing and on reading alike, so an overlong name or value in a file made elsewhere
// is cut too.
QString Bounded(const QString& text)
{
    return CutToUnits(text, kFieldUnits);
}

}  // namespace

QString FormatRows(const QList<ActivationCondition>& rows)
{
    QString text;
    for (const ActivationCondition& row : rows) {
        // A separator in a variable's name would break this and every later
        // record; such a row is written so that only it fails to load.
        QString name = Bounded(row.fieldName);
        if (!IsNameAcceptable(name))
            name.replace(QLatin1Char('|'), QLatin1Char('_')).replace(QLatin1Char('~'), QLatin1Char('_'));
        QString value = Bounded(row.value);
        // Only "~" matters here: the value comes last and ParseRows takes everything after the
        // fourth bar, so "a|b" survives a round trip.
        if (!IsValueAcceptable(value))
            value.replace(QLatin1Char('~'), QLatin1Char('_'));
        // One pass of arg(): a name holding "%2" stays as typed.
        text += QStringLiteral("%1|%2|%3|%4|%5~")
                    .arg(QString::number(row.fieldId), name, QString::number(row.link),
                         QString::number(row.comparison), value);
    }
    return text;
}

QList<ActivationCondition> ParseRows(const QString& text)
{
    QList<ActivationCondition> rows;
    qsizetype start = 0;
    // Text after the last "~" is never turned into a row, so a record cut off at the end is
    // dropped.
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('~'), start);
        if (end < 0)
            break;
        const QStringView record = QStringView(text).mid(start, end - start);
        start = end + 1;
        // Positions of the first four bars within the record. For "7|Age|0|3|18" they are 1, 5, 7
        // and 9, so the name is the 3 units from 2 and the value starts at 10.
        qsizetype bars[4];
        qsizetype from = 0;
        int found = 0;
        for (; found < 4; ++found) {
            const qsizetype bar = record.indexOf(QLatin1Char('|'), from);
            if (bar < 0)
                break;
            bars[found] = bar;
            from = bar + 1;
        }
        // Must come before bars is read, since entries past found are uninitialised.
        if (found < 4)
            break;
        ActivationCondition row;
        row.fieldId = ReadLeadingInt(record.left(bars[0]));
        row.fieldName = Bounded(record.mid(bars[0] + 1, bars[1] - bars[0] - 1).toString());
        row.link = ReadLeadingInt(record.mid(bars[1] + 1, bars[2] - bars[1] - 1));
        row.comparison = ReadLeadingInt(record.mid(bars[2] + 1, bars[3] - bars[2] - 1));
        row.value = Bounded(record.mid(bars[3] + 1).toString());
        rows.append(row);
    }
    return rows;
}

QList<ActivationCondition> ResolveRows(const QList<ActivationCondition>& rows, const QList<qint32>& ids,
                                       const QStringList& names)
{
    QList<ActivationCondition> resolved;
    // Works on a copy of each row, so the caller's list keeps its stored ids.
    for (ActivationCondition row : rows) {
        // With duplicate names the first one wins. The size check below covers an ids list shorter
        // than names.
        const qsizetype at = names.indexOf(row.fieldName);
        if (at < 0 || at >= ids.size())
            continue;
        row.fieldId = ids.at(at);
        resolved.append(row);
    }
    return resolved;
}

QByteArray EncodeFileText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Low byte first: U+20AC is stored as AC 20. Surrogate pairs simply pass through as two
        // units.
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

bool DecodeFileText(const QByteArray& bytes, QString& text)
{
    // Checked before text is touched, so a failure leaves the caller's string as it was. Empty
    // input succeeds with an empty text.
    if (bytes.size() % 2 != 0)
        return false;
    text.resize(bytes.size() / 2);
    // The quint8 casts keep a byte such as AC from being sign-extended where char is signed, which
    // would overwrite the high byte.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8)));
    return true;
}

bool WriteConditionFile(const QString& path, const QList<ActivationCondition>& rows, QString* error)
{
    CompleteSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = EncodeFileText(FormatRows(rows));
    // A short write skips the commit. The error text is copied before cancelWriting() is called.
    if (file.write(bytes) != bytes.size() || !file.CommitComplete()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ReadConditionFile(const QString& path, QString& text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Tested before readAll() so that an oversized file is not loaded into memory; exactly
    // kMaxFileBytes still passes.
    if (file.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("The file is too large for a condition file.");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Only the byte count is judged here. Even-sized content without any "~" is accepted and later
    // gives no rows in ParseRows.
    if (!DecodeFileText(bytes, text)) {
        if (error)
            *error = QStringLiteral("The file is not a condition file (UTF-16 text).");
        return false;
    }
    return true;
}

QString NormaliseValue(qint32 fieldType, const QString& text)
{
    switch (fieldType) {
    case FieldType::Integer: return QString::number(ReadLeadingInt(text.trimmed()));
    case FieldType::Real: {
        bool ok = false;
        double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            value = 0;
        return Bounded(QString::asprintf("%f", value));
    }
    case FieldType::DateTime: {
        if (text.trimmed().isEmpty())
            return QString();
        double days = 0;
        QDate date;
        QTime time;
        // Kept as typed: the dialog refuses it, and read as no date it
        // would stand for the documents without one.
        if (!ParseDateText(text.trimmed(), days) || !DateTimeFromOleDays(days, date, time))
            return Bounded(text);
        // The date in the form it is read in (which may hold blanks), with
        // hours and minutes unless at midnight.
        const QString shown = QLocale().toString(date, ReadableDateForms().value(0));
        if (time.hour() == 0 && time.minute() == 0)
            return shown;
        return shown + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
    }
    case FieldType::Boolean: return ReadLeadingInt(text.trimmed()) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    // The three type lengths all exceed kFieldUnits, so Bounded sets the final length for each.
    case FieldType::ShortText: return Bounded(text.left(64));
    case FieldType::Text: return Bounded(text.left(128));
    case FieldType::LongText: return Bounded(text.left(256));
    default: return Bounded(text);
    }
}

// The parsed day count is discarded; only success counts. Text that NormaliseValue kept because it
// does not parse as a date gives false here.
bool IsValueOfType(qint32 fieldType, const QString& value)
{
    double days = 0;
    return fieldType != FieldType::DateTime || value.trimmed().isEmpty() || ParseDateText(value.trimmed(), days);
}

bool IsValueAcceptable(const QString& value)
{
    return !value.contains(QLatin1Char('~'));
}

bool IsNameAcceptable(const QString& name)
{
    return !name.contains(QLatin1Char('~')) && !name.contains(QLatin1Char('|'));
}

// ParseRows does not check the range of a comparison, so a code such as 9 from a file can arrive
// here and shows as "?".
QString OperatorText(qint32 op)
{
    switch (op) {
    case 0: return QStringLiteral("=");
    case 1: return QStringLiteral("<>");
    case 2: return QStringLiteral("<");
    case 3: return QStringLiteral(">");
    default: return QStringLiteral("?");
    }
}

// Name "Age", comparison 3 and value "18" give "[Age] > 18"; with the link text "AND" it is ".AND.
// [Age] > 18". The parts go in with one arg() call, so a "%1" within the value stays as it is.
QString RowText(const ActivationCondition& row, const QString& name, const QString& linkText)
{
    const QString variable = QStringLiteral("[%1]").arg(name);
    if (linkText.isEmpty())
        return QStringLiteral("%1 %2 %3").arg(variable, OperatorText(row.comparison), row.value);
    return QStringLiteral(".%1. %2 %3 %4").arg(linkText, variable, OperatorText(row.comparison), row.value);
}

}  // namespace conditions
