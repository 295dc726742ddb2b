/*
 * Converts between calendar dates, OLE day counts and text in the user's locale.
 * DateTimeFromOleDays and OleDaysFromDateTime carry the arithmetic, and the parsing and formatting
 * functions build on them. Reading tries a list of patterns in a fixed order; display goes through
 * a per-thread cache of patterns and finished texts, which is emptied when the default locale
 * changes.
 */
#include "store/oledate.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
const QDate kDayZero(1899, 12, 30);
// The years an OLE date can hold.
constexpr double kFirstDay = -657434.0;    // 0100-01-01
constexpr double kLastDay = 2958466.0;     // 10000-01-01, exclusive

// A short format with one-or-two-digit fields, so leading zeros are optional.
QString LenientPattern(QString pattern)
{
    pattern.replace(QStringLiteral("dd"), QStringLiteral("d"));
    // "MMM" and "MMMM" stand for month names; halving their letters would turn a name into a
    // number. "dd.MM.yyyy" becomes "d.M.yyyy".
    if (!pattern.contains(QStringLiteral("MMM")))
        pattern.replace(QStringLiteral("MM"), QStringLiteral("M"));
    pattern.replace(QStringLiteral("HH"), QStringLiteral("H"));
    pattern.replace(QStringLiteral("hh"), QStringLiteral("h"));
    return pattern;
}

QString FourDigitYears(QString pattern)
{
    // Without this test "yyyy" would be doubled to eight letters, as each "yy" in it is replaced.
    if (!pattern.contains(QStringLiteral("yyyy")))
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return pattern;
}

// The locale's short time without its seconds.
QString HourMinutePattern(const QLocale& locale)
{
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    pattern.remove(QStringLiteral(":ss"));
    pattern.remove(QStringLiteral(".ss"));
    return pattern;
}

QStringList TimePatterns(const QLocale& locale)
{
    const QString own = LenientPattern(HourMinutePattern(locale));
    QStringList patterns{QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")};
    // Adds the locale's own form, such as one with AM/PM, and the same with seconds, unless it is
    // the 24-hour form already listed.
    if (!patterns.contains(own)) {
        patterns.append(own);
        patterns.append(QString(own).replace(QStringLiteral("mm"), QStringLiteral("mm:ss")));
    }
    return patterns;
}

// The display form's patterns in the default locale, and the texts made
// with them: lists and margins show the same dates again on every repaint,
// and asking the locale for its patterns is what takes the time.
struct DisplayForms {
    QLocale locale;
    QString datePattern;
    QString timePattern;
    QHash<double, QString> texts;
    // The parts by day and by time of day: a long list holds many values,
    // but few days and, without seconds in the pattern, few minutes.
    QHash<qint64, QString> dateParts;
    QHash<int, QString> timeParts;
    bool minuteTimes = false;   ///< the time pattern shows no seconds or less
    bool ready = false;
};

// A bound for each of the three caches; a full one is emptied whole before the next insertion.
constexpr qsizetype kMaxDisplayTexts = 4096;

DisplayForms& CurrentDisplayForms()
{
    thread_local DisplayForms forms;
    const QLocale locale;
    // The cached texts were made with the old locale's patterns, so they go together with them.
    if (!forms.ready || forms.locale != locale) {
        forms.locale = locale;
        forms.datePattern = FourDigitYears(locale.dateFormat(QLocale::ShortFormat));
        forms.timePattern = HourMinutePattern(locale);
        forms.texts.clear();
        forms.dateParts.clear();
        forms.timeParts.clear();
        // Without seconds, milliseconds or a zone in the pattern, times within one minute give the
        // same text and can share a cache entry.
        forms.minuteTimes = !forms.timePattern.contains(u's') && !forms.timePattern.contains(u'z')
            && !forms.timePattern.contains(u't');
        forms.ready = true;
    }
    return forms;
}

// Two-digit years: 00-29 are this century's first years, 30-99 the last
// century's, as typed dates were always read.
QDate WindowYear(const QDate& date)
{
    // Qt reads a two-digit year as 19xx, so "05" arrives as 1905 and becomes 2005, while "30"
    // stays 1930.
    return date.isValid() && date.year() < 1930 ? date.addYears(100) : date;
}

}  // namespace

double OleDaysFromDateTime(const QDate& date, const QTime& time)
{
    const double days = double(kDayZero.daysTo(date));
    const double fraction = double(time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(kMsecsPerDay);
    // The time always counts forward within its day, so before day 0 it is subtracted: 1899-12-29
    // 06:00 is day -1 with fraction 0.25, giving -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

bool DateTimeFromOleDays(double days, QDate& date, QTime& time)
{
    // The first day reaches down to just above kFirstDay - 1, because a negative value grows away
    // from zero with its time: -657434.75 is still 0100-01-01, at 18:00.
    if (!std::isfinite(days) || days <= kFirstDay - 1 || days >= kLastDay)
        return false;
    const double whole = std::trunc(days);
    qint64 msecs = std::llround(std::fabs(days - whole) * double(kMsecsPerDay));
    qint64 dayOffset = qint64(whole);
    if (msecs >= kMsecsPerDay) {  // rounded up to the next midnight
        msecs -= kMsecsPerDay;
        dayOffset += days >= 0 ? 1 : -1;
    }
    date = kDayZero.addDays(dayOffset);
    time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

OleDate DateTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return {OleDaysFromDateTime(now.date(), now.time()), DateStatus::Valid};
}

bool ParseDateText(const QString& input, double& days)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    const QLocale locale;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString fullYear = LenientPattern(FourDigitYears(shortDate));
    const QString twoDigitYear = LenientPattern(shortDate);
    const QStringList times = TimePatterns(locale);

    // The four-digit form is tried first, so that a full year is never moved by WindowYear; that
    // shift is applied to matches of the two-digit pattern alone.
    QStringList datePatterns{fullYear};
    if (twoDigitYear != fullYear)
        datePatterns.append(twoDigitYear);
    for (const QString& datePattern : std::as_const(datePatterns)) {
        const bool windowed = datePattern != fullYear;
        QDate date = locale.toDate(text, datePattern);
        if (date.isValid()) {
            days = OleDaysFromDateTime(windowed ? WindowYear(date) : date, QTime(0, 0));
            return true;
        }
        for (const QString& timePattern : times) {
            const QDateTime both = locale.toDateTime(text, datePattern + QLatin1Char(' ') + timePattern);
            if (both.isValid()) {
                date = windowed ? WindowYear(both.date()) : both.date();
                days = OleDaysFromDateTime(date, both.time());
                return true;
            }
        }
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid()) {
        days = OleDaysFromDateTime(iso.date(), iso.time());
        return true;
    }
    const QDate isoDate = QDate::fromString(text, Qt::ISODate);
    if (isoDate.isValid()) {
        days = OleDaysFromDateTime(isoDate, QTime(0, 0));
        return true;
    }
    // A time alone comes last and lands on day 0, so "6:00" gives 0.25.
    for (const QString& timePattern : times) {
        const QTime time = locale.toTime(text, timePattern);
        if (time.isValid()) {
            days = OleDaysFromDateTime(kDayZero, time);
            return true;
        }
    }
    return false;
}

QStringList ReadableDateForms()
{
    return {FourDigitYears(QLocale().dateFormat(QLocale::ShortFormat)), QStringLiteral("yyyy-MM-dd")};
}

QString FormatDateText(const OleDate& value)
{
    // Not-a-number must not reach the cache: it equals nothing, itself included, so each lookup
    // would miss and add another entry.
    if (value.status == DateStatus::Null || !std::isfinite(value.value))
        return {};
    DisplayForms& forms = CurrentDisplayForms();
    if (const auto known = forms.texts.constFind(value.value); known != forms.texts.cend())
        return *known;
    QString text;
    QDate date;
    QTime time;
    if (DateTimeFromOleDays(value.value, date, time)) {
        const qint64 day = date.toJulianDay();
        auto datePart = forms.dateParts.constFind(day);
        if (datePart == forms.dateParts.cend()) {
            if (forms.dateParts.size() >= kMaxDisplayTexts)
                forms.dateParts.clear();
            datePart = forms.dateParts.insert(day, forms.locale.toString(date, forms.datePattern));
        }
        // The key is the minute of the day, 0 to 1439, or else the millisecond of the day. Both
        // kinds never mix, since a change of pattern empties the cache.
        const int moment = forms.minuteTimes ? time.hour() * 60 + time.minute() : time.msecsSinceStartOfDay();
        auto timePart = forms.timeParts.constFind(moment);
        if (timePart == forms.timeParts.cend()) {
            if (forms.timeParts.size() >= kMaxDisplayTexts)
                forms.timeParts.clear();
            timePart = forms.timeParts.insert(moment, forms.locale.toString(time, forms.timePattern));
        }
        if (!datePart->isEmpty())
            text = timePart->isEmpty() ? *datePart : *datePart + QLatin1Char(' ') + *timePart;
    }
    if (forms.texts.size() >= kMaxDisplayTexts)
        forms.texts.clear();
    // Values that cannot be represented are cached too, with their empty text.
    forms.texts.insert(value.value, text);
    return text;
}

bool DisplayedDays(const OleDate& value, double& days)
{
    QDate date;
    QTime time;
    if (value.status == DateStatus::Null || !std::isfinite(value.value)
        || !DateTimeFromOleDays(value.value, date, time))
        return false;
    const DisplayForms& forms = CurrentDisplayForms();
    // Cuts rather than rounds, as the display does: 10:15:59 shown as "10:15" counts as 10:15:00.
    if (!forms.timePattern.contains(u'z'))
        time = QTime(time.hour(), time.minute(), forms.timePattern.contains(u's') ? time.second() : 0);
    days = OleDaysFromDateTime(date, time);
    return true;
}

bool IsMissingDate(const OleDate& date)
{
    return !date.IsValid() || date.value == 0 || !std::isfinite(date.value);
}

QString FormatStorageDate(const OleDate& value)
{
    QDate date;
    QTime time;
    if (value.status == DateStatus::Null || !DateTimeFromOleDays(value.value, date, time))
        return {};
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss"));
}
