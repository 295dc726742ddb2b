/*
 * Checks how typed field values are parsed, formatted, compared, saved as text and exchanged with
 * database columns, mostly through case tables run in a loop. A FieldValue here is a view made of
 * a descriptor and a pointer to raw bytes, so most tests build a Slot that owns both and take
 * fresh views from it; what one view parses, the next one reads. Date texts depend on the default
 * QLocale, which the fixture sets to German before each of its tests and puts back afterwards. The
 * last test stands outside the fixture and needs the global string store opened before it asks for
 * names.
 */
#include "store/fieldvalue.h"

#include "common/testutil.h"
#include "foundation/stringstore.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "store/rowbuffer.h"
#include "store/storedmodel.h"
#include "store/valuecompare.h"

#include <QLocale>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Every text of these tests is read and written in a fixed locale.
class FieldValueTest : public ::testing::Test {
protected:
    // Runs after m_saved has been constructed, so the locale in force before the test is already
    // kept when this replaces it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale is a copy of the current default locale. It is taken while the
    // fixture object is built, and TearDown puts it back even when a test has switched to another
    // locale in between.
    QLocale m_saved;
};

// One value of a type with its own zero-filled bytes.
struct Slot {
    // The fifth argument, the state, is 1 here, which makes this a built-in field and not a user
    // variable; the two differ in how they treat NULL and empty texts. The buffer is at least 4
    // bytes long, so types whose Size is 0 still get real memory to point at.
    explicit Slot(qint32 type)
        : descriptor(FieldDescriptor::FromFieldRecord(1, QStringLiteral("Value"), QStringLiteral("Value"), type, 1, 0,
                                                      QString(), 0)),
          bytes(qMax(descriptor.Size, 4), '\0')
    {
    }
    // Each call makes a new view over the same bytes. That is why a.Value().Parse(...) followed by
    // a.Value().Compare(...) works on the parsed value. The view must not outlive the Slot.
    FieldValue Value() { return FieldValue(descriptor, bytes.data()); }

    // Has to stay declared before bytes: members are initialised in declaration order, and the
    // buffer length is computed from descriptor.Size.
    FieldDescriptor descriptor;
    QByteArray bytes;
};

// Gives the OLE day number of a calendar moment: whole days from 30.12.1899, with the time of day
// as the fraction. For example, 5.3.2010 at noon is 40242.5.
double Ole(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return OleDaysFromDateTime(QDate(y, m, d), QTime(h, min, s));
}

}  // namespace

TEST_F(FieldValueTest, DescriptorsTakeTheirSizeFromTheTypeAndCutTheirTexts)
{
    // Pairs of type code and size in bytes. The text sizes 128, 256 and 512 hold 64, 128 and 256
    // UTF-16 units, and the parsing test shows one unit less being kept: 63, 127 and 255. The
    // codes 0 and 10 get size 0.
    const std::pair<qint32, qint32> sizes[] = {{1, 4}, {2, 128}, {3, 256}, {4, 8}, {5, 12},
                                               {6, 4}, {7, 0},   {8, 4},   {9, 512}, {0, 0}, {10, 0}};
    for (const auto& [type, size] : sizes)
        EXPECT_EQ(FieldDescriptor::FromFieldRecord(3, {}, {}, type, 1, 0, {}, 0).Size, size) << type;

    // The name is 64 units long and the limit is 63, which falls between the two halves of the
    // surrogate pair. Cutting there would leave half a character, so the whole pair goes and 62
    // units remain.
    const QString name = QString(62, QLatin1Char('n')) + QStringLiteral("\U0001F600");  // a pair at units 62-63
    const FieldDescriptor field = FieldDescriptor::FromFieldRecord(
        100000001, name, QString(70, QLatin1Char('s')), FieldType::ShortText, 2, 0, QString(300, QLatin1Char('d')), 1);
    EXPECT_EQ(field.Name, QString(62, QLatin1Char('n')));
    EXPECT_EQ(field.Source.size(), 63);
    EXPECT_EQ(field.DefaultValue.size(), 255);
    EXPECT_EQ(field.Offset, 0);

    // Works on a copy, so the checks on field above do not depend on Init. A cleared descriptor
    // has ID -1, not 0.
    FieldDescriptor cleared = field;
    cleared.Init();
    EXPECT_EQ(cleared.ID, -1);
    EXPECT_TRUE(cleared.Name.isEmpty());
    EXPECT_EQ(cleared.Size, 0);

    QByteArray bytes;
    FieldDescriptor date = FieldDescriptor::FromFieldRecord(1, {}, {}, FieldType::DateTime, 1, 0,
                                                            QStringLiteral("not a date"), 0);
    // An unreadable default is no failure for a date: the call returns true and gives 12 zero
    // bytes, which a built-in date field shows as day 0.
    ASSERT_TRUE(date.BuildDefaultBytes(bytes));
    EXPECT_EQ(bytes, QByteArray(12, '\0'));
    FieldDescriptor number = FieldDescriptor::FromFieldRecord(1, {}, {}, FieldType::Integer, 1, 0, QStringLiteral("42x"), 0);
    ASSERT_TRUE(number.BuildDefaultBytes(bytes));
    // 42 is 0x2a, stored with the lowest byte first; reading "42x" stops at the x. The length 4
    // must be given, because a QByteArray built from the literal alone would end at the first zero
    // byte.
    EXPECT_EQ(bytes, QByteArray("\x2a\0\0\0", 4));
    EXPECT_FALSE(FieldDescriptor::FromFieldRecord(1, {}, {}, FieldType::Memo, 1, 0, {}, 0).BuildDefaultBytes(bytes));
}

TEST_F(FieldValueTest, ParseAndFormatPerType)
{
    // 62 letters and a surrogate pair make 64 units, one more than a ShortText keeps, so the
    // parsed text must end before the pair.
    const QString surrogateAtEnd = QString(62, QLatin1Char('a')) + QStringLiteral("\U0001F600");
    const struct {
        qint32 type;
        // Numbers are read from the front up to the first character that does not fit, after
        // leading blanks: "  -17abc" gives -17 and "abc" gives 0. Integers beyond 32 bits stop at
        // the limits. Reals use the point even in the German locale, so "1,5" gives 1.
        QString input;
        // False is expected for a real that overflows, a date that does not exist and the types
        // that take no text. An empty date is accepted and becomes a null date, and junk in an
        // Integer or Boolean still counts as parsed.
        bool parsed;
        // Also checked after a failed Parse. Zero bytes would show as 30.12.1899 00:00, yet
        // "31.02.2010" leaves an empty text, so a refused date does not keep the earlier value.
        // Two-digit years are placed in a century: 10 becomes 2010 and 30 becomes 1930.
        QString format;
        // Only reals differ: Format keeps six significant digits, so 1234567 becomes 1.23457e+06,
        // while FormatToBuffer writes two decimals, 1234567.00.
        QString buffer;  // FormatToBuffer where it differs
    } cases[] = {
        {FieldType::Integer, QStringLiteral("42"), true, QStringLiteral("42"), {}},
        {FieldType::Integer, QStringLiteral("  -17abc"), true, QStringLiteral("-17"), {}},
        {FieldType::Integer, QStringLiteral("abc"), true, QStringLiteral("0"), {}},
        {FieldType::Integer, QStringLiteral("99999999999"), true, QStringLiteral("2147483647"), {}},
        {FieldType::Integer, QStringLiteral("-99999999999"), true, QStringLiteral("-2147483648"), {}},
        {FieldType::ShortText, QString(70, QLatin1Char('x')), true, QString(63, QLatin1Char('x')), {}},
        {FieldType::ShortText, surrogateAtEnd, true, QString(62, QLatin1Char('a')), {}},
        {FieldType::Text, QString(200, QLatin1Char('y')), true, QString(127, QLatin1Char('y')), {}},
        {FieldType::LongText, QString(300, QLatin1Char('z')), true, QString(255, QLatin1Char('z')), {}},
        {FieldType::Real, QStringLiteral("2.5"), true, QStringLiteral("2.5"), QStringLiteral("2.50")},
        {FieldType::Real, QStringLiteral("1,5"), true, QStringLiteral("1"), QStringLiteral("1.00")},
        {FieldType::Real, QStringLiteral("-1e3x"), true, QStringLiteral("-1000"), QStringLiteral("-1000.00")},
        {FieldType::Real, QStringLiteral(".5"), true, QStringLiteral("0.5"), QStringLiteral("0.50")},
        {FieldType::Real, QStringLiteral("1234567"), true, QStringLiteral("1.23457e+06"), QStringLiteral("1234567.00")},
        {FieldType::Real, QStringLiteral("1e999"), false, QStringLiteral("0"), QStringLiteral("0.00")},
        {FieldType::DateTime, QStringLiteral("5.3.2010 14:20"), true, QStringLiteral("05.03.2010 14:20"), {}},
        {FieldType::DateTime, QStringLiteral("05.03.10"), true, QStringLiteral("05.03.2010 00:00"), {}},
        {FieldType::DateTime, QStringLiteral("1.1.30 8:05"), true, QStringLiteral("01.01.1930 08:05"), {}},
        {FieldType::DateTime, QStringLiteral("2010-03-05T14:20:33"), true, QStringLiteral("05.03.2010 14:20"), {}},
        {FieldType::DateTime, QStringLiteral("31.02.2010"), false, QString(), {}},
        {FieldType::DateTime, QString(), true, QString(), {}},
        {FieldType::Boolean, QString(), true, QString(), {}},
        {FieldType::Boolean, QStringLiteral("0"), true, QString(), {}},
        {FieldType::Boolean, QStringLiteral("-3"), true, QStringLiteral("1"), {}},
        {FieldType::Boolean, QStringLiteral("yes"), true, QString(), {}},
        {FieldType::Blob, QStringLiteral("x"), false, QString(), {}},
        {FieldType::Memo, QStringLiteral("x"), false, QString(), {}},
        {12, QStringLiteral("x"), false, QString(), {}},
    };
    for (const auto& c : cases) {
        Slot slot(c.type);
        FieldValue value = slot.Value();
        EXPECT_EQ(value.Parse(c.input), c.parsed) << c.type << " " << c.input.toStdString();
        EXPECT_EQ(value.Format(), c.format) << c.type << " " << c.input.toStdString();
        // The test is for a null QString, which is what {} in the table produces; it stands for
        // "same as Format".
        EXPECT_EQ(value.FormatToBuffer(), c.buffer.isNull() ? c.format : c.buffer) << c.type << " " << c.input.toStdString();
    }
    // A default-constructed value has no descriptor and no bytes. It must still answer, with an
    // empty text and a refused Parse.
    EXPECT_EQ(FieldValue().Format(), QString());
    EXPECT_FALSE(FieldValue().Parse(QStringLiteral("1")));
}

TEST_F(FieldValueTest, DatesAreOleDaysInTheUserLocale)
{
    Slot slot(FieldType::DateTime);
    FieldValue value = slot.Value();
    // A date that was never set is day 0.
    EXPECT_EQ(value.Format(), QStringLiteral("30.12.1899 00:00"));
    ASSERT_TRUE(value.Parse(QStringLiteral("5.3.2010 14:20")));
    // 14:20 is 860 of the 1440 minutes of a day, so the expected number is about 40242.5972.
    EXPECT_DOUBLE_EQ(value.GetDate().value, 40242.0 + (14 * 60 + 20) / 1440.0);
    EXPECT_TRUE(value.GetDate().IsValid());

    // Negative days count back, the time forward.
    value.SetDate({-1.25, DateStatus::Valid});
    EXPECT_EQ(value.Format(), QStringLiteral("29.12.1899 06:00"));
    // The way back must use the same rule: 06:00 on day -1 is -1 with a fraction of .25, hence
    // -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(Ole(1899, 12, 29, 6), -1.25);
    // The status alone does not make a date printable. One billion days lies beyond the calendar
    // range, so the text is empty although the status is Valid.
    value.SetDate({1e9, DateStatus::Valid});
    EXPECT_EQ(value.Format(), QString());

    // The same FieldValue goes on being used: its texts must follow the default locale at the time
    // of each call, and 3/5 now means 5 March.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(value.Parse(QStringLiteral("3/5/2010 2:20 PM")));
    EXPECT_EQ(value.Format(), QStringLiteral("3/5/2010 2:20 PM"));
    ASSERT_TRUE(value.Parse(value.Format()));
    EXPECT_DOUBLE_EQ(value.GetDate().value, Ole(2010, 3, 5, 14, 20));
}

// Display texts are put together from parts remembered by day and by
// minute: values that share one and not the other keep their own text, in
// whatever order they come.
TEST_F(FieldValueTest, DisplayTextsOfDatesSharingADayOrAMinute)
{
    struct Case {
        double days;
        const char* german;
        const char* english;
    };
    // Neighbouring cases differ in one part only. Seconds are cut and not rounded, so 14:20:55
    // still shows 14:20. The fraction 0.999999999 is about 86399.9999 seconds and rounds to a full
    // day, so the date must move on together with the time.
    const Case cases[] = {
        {Ole(2010, 3, 5, 14, 20, 5), "05.03.2010 14:20", "3/5/2010 2:20 PM"},
        {Ole(2010, 3, 5, 14, 20, 55), "05.03.2010 14:20", "3/5/2010 2:20 PM"},
        {Ole(2010, 3, 5, 14, 21), "05.03.2010 14:21", "3/5/2010 2:21 PM"},
        {Ole(2010, 3, 6, 14, 20), "06.03.2010 14:20", "3/6/2010 2:20 PM"},
        {Ole(2010, 3, 5, 2, 20), "05.03.2010 02:20", "3/5/2010 2:20 AM"},
        {Ole(2010, 3, 5) + 0.999999999, "06.03.2010 00:00", "3/6/2010 12:00 AM"},   // rounds to midnight
        {-1.25, "29.12.1899 06:00", "12/29/1899 6:00 AM"},
        {Ole(999, 1, 2, 23, 59), "02.01.0999 23:59", "1/2/0999 11:59 PM"},
    };
    // The second pass formats the same days in another locale, so a text part remembered from the
    // German pass must not turn up in an English one.
    for (const bool english : {false, true}) {
        if (english)
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const bool backwards : {false, true}) {
            for (size_t n = 0; n < std::size(cases); ++n) {
                // Running the table from the end as well changes which case fills the remembered
                // parts and which one reuses them: with eight cases, n = 0 picks case 7.
                const Case& c = cases[backwards ? std::size(cases) - 1 - n : n];
                SCOPED_TRACE(c.german);
                EXPECT_EQ(FormatDateText({c.days, DateStatus::Valid}),
                          QString::fromLatin1(english ? c.english : c.german));
            }
        }
    }
}

// The day count of a display form is what its text reads back as, in
// every locale, worked out without the text.
TEST_F(FieldValueTest, DisplayedDaysAreWhatTheDisplayTextReadsBackAs)
{
    const double values[] = {
        Ole(2010, 3, 5, 14, 20, 5), Ole(2010, 3, 5, 14, 20, 55), Ole(2010, 3, 5), Ole(2010, 3, 5) + 0.999999999,
        Ole(2025, 3, 4, 9, 0, 7),   -1.25,                       Ole(1850, 7, 1, 23, 59, 59), Ole(2024, 2, 29, 12),
    };
    for (const char* name : {"de_DE", "en_US", "fr_FR", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const double value : values) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
            const QString text = FormatDateText({value, DateStatus::Valid});
            double parsed = 0;
            ASSERT_TRUE(ParseDateText(text, parsed)) << text.toStdString();
            double displayed = 0;
            ASSERT_TRUE(DisplayedDays({value, DateStatus::Valid}, displayed));
            // Compared exactly, not approximately, so both ways must arrive at the same double.
            // The display text carries no seconds: 14:20:05 and 14:20:55 both have to come out as
            // 14:20.
            EXPECT_EQ(displayed, parsed) << text.toStdString();
        }
    }
    double days = 0;
    // A null date and one outside the calendar have no display text, so there is no day count to
    // give either.
    EXPECT_FALSE(DisplayedDays({0, DateStatus::Null}, days));
    EXPECT_FALSE(DisplayedDays({1e9, DateStatus::Valid}, days));
}

TEST_F(FieldValueTest, CompareAndCompareWithText)
{
    const struct {
        qint32 type;
        QString a;
        QString b;
        // The result must be exactly -1, 0 or 1, not just of the right sign. Texts compare without
        // regard to case: by character code "Zebra" would come before "apfel", but here it comes
        // after.
        int compare;
    } cases[] = {
        {FieldType::Integer, QStringLiteral("-5"), QStringLiteral("3"), -1},
        {FieldType::Integer, QStringLiteral("7"), QStringLiteral("7"), 0},
        {FieldType::ShortText, QStringLiteral("apfel"), QStringLiteral("Birne"), -1},
        {FieldType::ShortText, QStringLiteral("Zebra"), QStringLiteral("apfel"), 1},
        {FieldType::ShortText, QStringLiteral("APFEL"), QStringLiteral("apfel"), 0},
        {FieldType::ShortText, QString(), QStringLiteral("a"), 1},  // empty texts sort last
        {FieldType::ShortText, QStringLiteral("a"), QString(), -1},
        {FieldType::ShortText, QString(), QString(), 0},
        {FieldType::Real, QStringLiteral("2.5"), QStringLiteral("2.25"), 1},
        {FieldType::DateTime, QStringLiteral("1.1.2000"), QStringLiteral("2.1.2000"), -1},
        {FieldType::DateTime, QStringLiteral("1.1.2000"), QString(), 0},  // a null date compares equal
        {FieldType::Boolean, QString(), QStringLiteral("1"), -1},
        {FieldType::Blob, QString(), QString(), 0},
    };
    for (const auto& c : cases) {
        Slot a(c.type);
        Slot b(c.type);
        a.Value().Parse(c.a);
        b.Value().Parse(c.b);
        EXPECT_EQ(a.Value().Compare(b.Value()), c.compare) << c.type << " " << c.a.toStdString() << " " << c.b.toStdString();
        // Swapping the operands must give the opposite sign, or a sort built on Compare would
        // depend on the order of its input.
        EXPECT_EQ(b.Value().Compare(a.Value()), -c.compare) << c.type;
    }
    Slot number(FieldType::Integer);
    Slot text(FieldType::ShortText);
    number.Value().Parse(QStringLiteral("5"));
    // The 0 comes from the types, not from the contents: 5 and an empty text are not converted to
    // each other. A result of 0 therefore does not prove that two values are equal.
    EXPECT_EQ(number.Value().Compare(text.Value()), 0);  // different types

    const struct {
        qint32 type;
        QString value;
        QString text;
        // The text is read as the value's own type first. 5 is less than "10" as a number,
        // although as texts "5" would sort after "10".
        int result;
    } withText[] = {
        {FieldType::Integer, QStringLiteral("5"), QStringLiteral("10"), -1},
        {FieldType::ShortText, QStringLiteral("abc"), QStringLiteral("ABC"), 0},
        {FieldType::Real, QStringLiteral("2.5"), QStringLiteral("2.5"), 0},
        {FieldType::DateTime, QStringLiteral("5.3.2010"), QStringLiteral("4.3.2010 23:59"), 1},
        {FieldType::Boolean, QString(), QStringLiteral("0"), -1},  // any non-empty text is true here
        {FieldType::Boolean, QStringLiteral("1"), QString(), 1},
        {FieldType::Boolean, QStringLiteral("1"), QStringLiteral("x"), 0},
    };
    for (const auto& c : withText) {
        Slot slot(c.type);
        slot.Value().Parse(c.value);
        EXPECT_EQ(slot.Value().CompareWithText(c.text), c.result) << c.type << " " << c.text.toStdString();
    }
}

// Before 30.12.1899 the day counts back and its time forward: dates are
// compared as points in time, never as raw day numbers.
TEST_F(FieldValueTest, DatesBeforeDayZeroCompareAsPointsInTime)
{
    const struct {
        const char* a;
        const char* b;
        // Raw day numbers would get several of these wrong. 29.12.1899 18:00 is -1.75 and 06:00 is
        // -1.25, so the later time has the smaller number. On the time line they become -0.25 and
        // -0.75, which is the right order.
        int result;   // a against b, by the calendar
    } cases[] = {
        {"18.03.1848 08:00", "18.03.1848 09:00", -1},
        {"18.03.1848 10:00", "18.03.1848 09:00", 1},
        {"18.03.1848 09:00", "18.03.1848 09:00", 0},
        {"18.03.1848 23:59", "19.03.1848 00:00", -1},
        {"29.12.1899 18:00", "29.12.1899 06:00", 1},
        {"29.12.1899 23:00", "30.12.1899 01:00", -1},
        {"30.12.1899 12:00", "30.12.1899 06:00", 1},
        {"05.03.2010 14:20", "05.03.2010 09:00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        Slot a(FieldType::DateTime);
        Slot b(FieldType::DateTime);
        ASSERT_TRUE(a.Value().Parse(QString::fromLatin1(c.a)));
        ASSERT_TRUE(b.Value().Parse(QString::fromLatin1(c.b)));
        EXPECT_EQ(a.Value().Compare(b.Value()), c.result);
        EXPECT_EQ(b.Value().Compare(a.Value()), -c.result);
        EXPECT_EQ(a.Value().CompareWithText(QString::fromLatin1(c.b)), c.result);
        EXPECT_EQ(CompareWithConditionText(a.Value(), QString::fromLatin1(c.b)), c.result);
    }
    // -0.5 is day 0 at noon, the same moment as 0.5.
    Slot noon(FieldType::DateTime);
    Slot same(FieldType::DateTime);
    noon.Value().SetDate({-0.5, DateStatus::Valid});
    same.Value().SetDate({0.5, DateStatus::Valid});
    EXPECT_EQ(noon.Value().Compare(same.Value()), 0);
    // The whole part stays negative and the fraction is added forward: -1 + 0.75 = -0.25. Days
    // from 0 on come back unchanged.
    EXPECT_DOUBLE_EQ(OleDaysOnTimeLine(-1.75), -0.25);
    EXPECT_DOUBLE_EQ(OleDaysOnTimeLine(40242.25), 40242.25);
}

// Conditions read a boolean's text as a number ("0" false), whatever
// CompareWithText makes of it, and find no order between a date and a text
// that is no date; every other type compares as there.
TEST_F(FieldValueTest, ConditionTextsReadABooleanAsANumber)
{
    const struct {
        qint32 type;
        QString value;
        QString text;
        // The first case is where the two comparisons part: a false boolean equals "0" here, while
        // CompareWithText takes that non-empty text as true and gives -1. Blanks around the digit
        // do not matter, and an empty text counts as 0.
        int result;
    } cases[] = {
        {FieldType::Boolean, QString(), QStringLiteral("0"), 0},
        {FieldType::Boolean, QStringLiteral("1"), QStringLiteral("0"), 1},
        {FieldType::Boolean, QStringLiteral("1"), QStringLiteral("1"), 0},
        {FieldType::Boolean, QString(), QStringLiteral("1"), -1},
        {FieldType::Boolean, QStringLiteral("1"), QStringLiteral(" 1 "), 0},
        {FieldType::Boolean, QStringLiteral("1"), QString(), 1},
        {FieldType::Integer, QStringLiteral("5"), QStringLiteral("10"), -1},
        {FieldType::ShortText, QStringLiteral("abc"), QStringLiteral("ABC"), 0},
        {FieldType::Real, QStringLiteral("2.5"), QStringLiteral("2.25"), 1},
        {FieldType::Blob, QString(), QStringLiteral("x"), 0},
        // A date and a text that names none have no order, nor are equal.
        {FieldType::DateTime, QStringLiteral("5.3.2010"), QStringLiteral("4.3.2010 23:59"), 1},
        {FieldType::DateTime, QStringLiteral("5.3.2010"), QString(), kUnordered},
        {FieldType::DateTime, QStringLiteral("5.3.2010"), QStringLiteral("soon"), kUnordered},
    };
    for (const auto& c : cases) {
        Slot slot(c.type);
        slot.Value().Parse(c.value);
        EXPECT_EQ(CompareWithConditionText(slot.Value(), c.text), c.result)
            << c.type << " " << c.value.toStdString() << " / " << c.text.toStdString();
    }
}

TEST_F(FieldValueTest, NormalisedAndCanonicalTexts)
{
    const struct {
        qint32 type;
        QString text;
        // In these cases the same text that Parse followed by Format gives, so a false boolean
        // turns into an empty text.
        QString normalised;
        // Differs from the normalised text for two types: a real gets six fixed decimals and a
        // false boolean is written as "0".
        QString canonical;
    } cases[] = {
        {FieldType::Integer, QStringLiteral("12abc"), QStringLiteral("12"), QStringLiteral("12")},
        {FieldType::Real, QStringLiteral("2.5"), QStringLiteral("2.5"), QStringLiteral("2.500000")},
        {FieldType::Boolean, QStringLiteral("0"), QString(), QStringLiteral("0")},
        {FieldType::Boolean, QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("1")},
        {FieldType::ShortText, QString(64, QLatin1Char('c')), QString(63, QLatin1Char('c')), QString(63, QLatin1Char('c'))},
        {FieldType::DateTime, QStringLiteral("5.3.2010"), QStringLiteral("05.03.2010 00:00"), QStringLiteral("05.03.2010 00:00")},
        {FieldType::DateTime, QStringLiteral("gestern"), QString(), QString()},
        {FieldType::Blob, QStringLiteral("x"), QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldValue::NormaliseText(c.type, c.text), c.normalised) << c.type << " " << c.text.toStdString();
        EXPECT_EQ(FieldValue::CanonicalText(c.type, c.text), c.canonical) << c.type << " " << c.text.toStdString();
    }
}

TEST_F(FieldValueTest, StorageTextsReadBackToTheSameValue)
{
    // Values that a short text would lose. 0.1 + 0.2 is not the double 0.3 and needs 17
    // significant digits to survive. 5e-324 is the smallest positive double: Parse refuses the
    // overflow of 1e999 but has to take this one.
    for (double real : {0.1 + 0.2, 1e-300, -123456789.123456789, 5e-324, 2.5}) {
        Slot slot(FieldType::Real);
        slot.Value().SetReal(real);
        const QString text = slot.Value().ToStorageText();
        Slot back(FieldType::Real);
        ASSERT_TRUE(back.Value().Parse(text)) << text.toStdString();
        EXPECT_EQ(back.Value().GetReal(), real) << text.toStdString();
    }
    Slot date(FieldType::DateTime);
    date.Value().SetDate({Ole(2010, 3, 5, 14, 20, 33), DateStatus::Valid});
    // The storage text keeps the seconds that Format drops, and its ISO form does not depend on
    // the locale.
    EXPECT_EQ(date.Value().ToStorageText(), QStringLiteral("2010-03-05T14:20:33"));
    Slot back(FieldType::DateTime);
    ASSERT_TRUE(back.Value().Parse(date.Value().ToStorageText()));
    EXPECT_EQ(back.Value().GetDate().value, date.Value().GetDate().value);

    date.Value().SetDate({0, DateStatus::Null});
    EXPECT_EQ(date.Value().ToStorageText(), QString());
    ASSERT_TRUE(back.Value().Parse(QString()));
    // A null date must come back as null through the empty text, not as day 0.
    EXPECT_EQ(back.Value().GetDate().status, DateStatus::Null);
}

TEST_F(FieldValueTest, ColumnValuesThatDoNotFitTheTypeAreRefused)
{
    // Values as a real file holds them: the column types let any value in.
    testutil::TempDir dir;
    dao::Database db;
    ASSERT_TRUE(db.Create(dir.file(QStringLiteral("values.kv4"))));
    // V is declared without a type, so the literals below reach the reader as the number, text or
    // blob they were written as.
    ASSERT_TRUE(db.Execute(QStringLiteral("CREATE TABLE [T]([N] INTEGER, [V]);")));
    const struct {
        qint32 type;
        // Placed into the INSERT statement as it stands, so quotes belong to the literal and an
        // apostrophe inside a text is doubled.
        const char* stored;  // SQL literal
        // Stricter than Parse: the text '12abc' is refused here, although Parse reads 12 from it.
        // A number with a zero fraction such as 7.0 passes as an integer, while 3.5 does not. A
        // Memo accepts the column value and still formats as empty.
        bool fits;
        QString format;  // after reading, or a part of the reason
    } cases[] = {
        {FieldType::Integer, "42", true, QStringLiteral("42")},
        {FieldType::Integer, "NULL", true, QStringLiteral("0")},
        {FieldType::Integer, "7.0", true, QStringLiteral("7")},
        {FieldType::Integer, "'abc'", false, QStringLiteral("integer")},
        {FieldType::Integer, "' 12 '", true, QStringLiteral("12")},
        {FieldType::Integer, "''", true, QStringLiteral("0")},
        {FieldType::Integer, "'12abc'", false, QStringLiteral("integer")},
        {FieldType::Integer, "3.5", false, QStringLiteral("3.5")},
        {FieldType::Integer, "10000000000", false, QStringLiteral("32-bit")},
        {FieldType::Integer, "x'01'", false, QStringLiteral("integer")},
        {FieldType::Boolean, "1", true, QStringLiteral("1")},
        {FieldType::ShortText, "'O''Brien'", true, QStringLiteral("O'Brien")},
        {FieldType::ShortText, "12", true, QStringLiteral("12")},
        {FieldType::ShortText, "x'00ff'", false, QStringLiteral("text")},
        {FieldType::Real, "2.5", true, QStringLiteral("2.5")},
        {FieldType::Real, "'2,5'", false, QStringLiteral("number")},
        {FieldType::Real, "'2.5'", true, QStringLiteral("2.5")},
        {FieldType::DateTime, "40242.5", true, QStringLiteral("05.03.2010 12:00")},
        {FieldType::DateTime, "NULL", true, QString()},
        {FieldType::DateTime, "'2010-03-05'", true, QStringLiteral("05.03.2010 00:00")},
        {FieldType::DateTime, "'yesterday'", false, QStringLiteral("not a date")},
        {FieldType::DateTime, "x'01'", false, QStringLiteral("date")},
        {FieldType::DateTime, "1e300", false, QStringLiteral("not a date")},
        {FieldType::Memo, "'anything'", true, QString()},
        {0, "1", false, QStringLiteral("unknown field type 0")},
        {14, "1", false, QStringLiteral("unknown field type 14")},
    };
    for (const auto& c : cases) {
        // Emptying the table first leaves the current case as its only row, which is the one the
        // recordset then reads.
        ASSERT_TRUE(db.Execute(QStringLiteral("DELETE FROM [T];")));
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [T]([V]) VALUES(%1);").arg(QLatin1String(c.stored))));
        dao::Recordset rs(db);
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [V] FROM [T];")));
        Slot slot(c.type);
        FieldValue value = slot.Value();
        const QByteArray before = slot.bytes;
        QString error;
        EXPECT_EQ(value.FromColumnValue(rs.GetValue(QStringLiteral("V")), &error), c.fits) << c.stored;
        if (c.fits) {
            EXPECT_EQ(value.Format(), c.format) << c.stored;
        } else {
            // For refused values the format column holds a piece of the expected reason, not a
            // formatted value.
            EXPECT_TRUE(error.contains(c.format)) << c.stored << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("Value"))) << "the reason names the field";
            EXPECT_EQ(slot.bytes, before) << c.stored;
        }
    }
}

TEST_F(FieldValueTest, ColumnValuesOfEachType)
{
    const struct {
        qint32 type;
        QString text;
        QVariant column;
    } cases[] = {
        {FieldType::Integer, QStringLiteral("-3"), QVariant(-3)},
        {FieldType::ShortText, QStringLiteral("Tür"), QVariant(QStringLiteral("Tür"))},
        {FieldType::Real, QStringLiteral("0.25"), QVariant(0.25)},
        {FieldType::DateTime, QStringLiteral("5.3.2010"), QVariant(40242.0)},
        {FieldType::DateTime, QString(), QVariant()},  // null dates are NULL, not day 0
        {FieldType::Boolean, QStringLiteral("1"), QVariant(1)},
    };
    for (const auto& c : cases) {
        Slot slot(c.type);
        slot.Value().Parse(c.text);
        QVariant column;
        ASSERT_TRUE(slot.Value().ToColumnValue(column)) << c.type;
        EXPECT_EQ(column, c.column) << c.type;
    }
    QVariant column;
    // The temporary Slot lives until the end of the full expression, so the bytes behind the view
    // are still there during the call.
    EXPECT_FALSE(Slot(FieldType::Memo).Value().ToColumnValue(column));
    EXPECT_FALSE(Slot(FieldType::Blob).Value().ToColumnValue(column));  // no buffer: not loaded
}

// A variable's number or date that holds no value: empty in every text,
// NULL as a column, after every value in a sort, and meeting no condition
// but "equal to nothing" and "not equal"; a built-in field keeps 0.
TEST_F(FieldValueTest, VariablesWithoutAValueAreEmptyEverywhereAndMeetNoOrder)
{
    for (const qint32 type : {FieldType::Integer, FieldType::Real, FieldType::DateTime}) {
        SCOPED_TRACE(type);
        // Built by hand and not through Slot, because only the state UserVariable gives a number
        // or date the notion of having no value.
        FieldDescriptor variable = FieldDescriptor::FromFieldRecord(1, QStringLiteral("V"), QStringLiteral("V"), type,
                                                                    FieldState::UserVariable, 0, QString(), 0);
        QByteArray none;
        // The bytes must come from BuildDefaultBytes: for a number, zero-filled ones would mean
        // the value 0, not a missing one.
        ASSERT_TRUE(variable.BuildDefaultBytes(none));   // no default: no value
        FieldValue missing(variable, none.data());
        EXPECT_TRUE(missing.IsMissing());
        EXPECT_EQ(missing.Format(), QString());
        EXPECT_EQ(missing.FormatToBuffer(), QString());
        EXPECT_EQ(missing.ExportText(), QString());
        EXPECT_EQ(missing.ToStorageText(), QString());
        // Starts with a value, so that the null found afterwards must have been written by
        // ToColumnValue.
        QVariant column(1);
        ASSERT_TRUE(missing.ToColumnValue(column));
        EXPECT_TRUE(column.isNull());

        QByteArray bytes(variable.Size, '\0');
        FieldValue value(variable, bytes.data());
        const QString given = type == FieldType::DateTime ? QStringLiteral("5.3.2010") : QStringLiteral("5");
        ASSERT_TRUE(value.Parse(given));
        EXPECT_FALSE(value.IsMissing());
        EXPECT_EQ(value.Compare(missing), -1);
        EXPECT_EQ(missing.Compare(value), 1);
        EXPECT_EQ(missing.Compare(missing), 0);
        const QString five = value.Format();
        EXPECT_EQ(missing.CompareWithText(five), 1);
        // A text of blanks only counts as empty, and a missing value equals it.
        EXPECT_EQ(missing.CompareWithText(QStringLiteral(" ")), 0);
        const struct {
            qint32 comparison;
            QString text;
            // Conditions cannot be derived from the sign of CompareWithText: that gives 1 against
            // the same text, yet neither comparison 2 nor 3 is met.
            bool met;
        } conditions[] = {{0, five, false}, {1, five, true}, {2, five, false}, {3, five, false},
                          {0, QString(), true}, {1, QString(), false}};
        for (const auto& c : conditions)
            EXPECT_EQ(MeetsConditionText(missing, c.comparison, c.text), c.met) << c.comparison << " " << c.text.toStdString();
        EXPECT_TRUE(MeetsConditionText(value, 0, five));

        // Back from the column and from a typed empty text: none again.
        ASSERT_TRUE(value.FromColumnValue(QVariant()));
        EXPECT_TRUE(value.IsMissing());
        // The value is filled again first, so that its being missing afterwards comes from the
        // blank text and not from the NULL read before.
        ASSERT_TRUE(value.Parse(given) && value.Parse(QStringLiteral("  ")));
        EXPECT_TRUE(value.IsMissing());
        ASSERT_TRUE(value.FromColumnValue(QVariant(0)));
        // 0 is a number; day 0 is what a date never set holds.
        EXPECT_EQ(value.IsMissing(), type == FieldType::DateTime);
        // A stored 0 must stay visible as "0" for numbers; only the date treats it as no value.
        EXPECT_EQ(value.ExportText(), type == FieldType::DateTime ? QString() : QStringLiteral("0"));
    }
    // A built-in number reads NULL and an empty text as 0, as it always did.
    for (const qint32 type : {FieldType::Integer, FieldType::Real}) {
        Slot slot(type);
        ASSERT_TRUE(slot.Value().FromColumnValue(QVariant()));
        EXPECT_FALSE(slot.Value().IsMissing());
        EXPECT_EQ(slot.Value().Format(), QStringLiteral("0"));
        slot.Value().Parse(QString());
        EXPECT_EQ(slot.Value().Format(), QStringLiteral("0"));
    }
}

TEST(StoreTexts, FieldTypeNamesAndTheDefaultModelNameComeFromTheLanguageTable)
{
    // A store of its own supplies the expected texts, so they do not come through the global store
    // that is opened next.
    CStringStore store;
    ASSERT_TRUE(store.Open(testutil::StringTablePath(), 1)) << store.LastError().toStdString();
    // Must come before the names are asked for and before the StoredModel is built, since both
    // take their texts from the language table. The global pointer has to be set already.
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    EXPECT_EQ(FieldTypeName(FieldType::Integer), store.GetString(57727));
    EXPECT_EQ(FieldTypeName(FieldType::ShortText), store.GetString(57726));
    EXPECT_FALSE(FieldTypeName(FieldType::Boolean).isEmpty());
    // Text and Blob have no display name. They are also absent from the choices below, where
    // ShortText, code 2, comes first.
    EXPECT_EQ(FieldTypeName(FieldType::Text), QString());
    EXPECT_EQ(FieldTypeName(FieldType::Blob), QString());

    // The entry put in beforehand shows that names are appended. With it in place, names.at(i + 1)
    // belongs to codes.at(i), which is why six names stand against five codes.
    QStringList names{QStringLiteral("kept")};
    QList<qint32> codes;
    FieldTypeChoices(names, codes);
    EXPECT_EQ(codes, (QList<qint32>{2, 1, 4, 5, 8}));
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names.at(1), store.GetString(57726));
    EXPECT_EQ(names.at(5), store.GetString(57733));

    // The default name is fetched while the model is being constructed, so a model built before
    // the store is open could not get it from there.
    const StoredModel model;
    EXPECT_EQ(model.Name, store.GetString(1050));
    EXPECT_FALSE(model.Name.isEmpty());
    EXPECT_EQ(model.ID, 0);
    // With no undo step recorded the index is -1 and the count 0, so the index must not be used to
    // reach a step in a new model.
    EXPECT_EQ(model.UndoIndex, -1);
    EXPECT_EQ(model.UndoCount, 0);
    EXPECT_TRUE(model.Date.IsValid());
    // The global store outlives this test, so it is closed here and not left open for the tests
    // that run later.
    g_pStringStore->Close();
}
