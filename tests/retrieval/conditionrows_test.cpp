// Condition rows: the text form of the profile and the ".loa" files, the
// file itself, rows that follow their variable's name, the value kept per
// variable type and the list text of a row.

#include "common/testutil.h"
#include "retrieval/conditionrows.h"
#include "store/oledate.h"
#include "store/storeids.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

ActivationCondition Row(qint32 id, const QString& name, qint32 link, qint32 op, const QString& value)
{
    return ActivationCondition{id, name, link, op, value};
}

// Puts all five fields of each row into one line, such as "5/Age/1/3/30 7/Sex/0/0/f", so that one
// comparison covers the number of rows, their order and their fields. No rows give an empty text.
QString Describe(const QList<ActivationCondition>& rows)
{
    QStringList parts;
    for (const ActivationCondition& r : rows)
        parts.append(QStringLiteral("%1/%2/%3/%4/%5").arg(r.fieldId).arg(r.fieldName).arg(r.link).arg(r.comparison).arg(r.value));
    return parts.join(QLatin1Char(' '));
}

// A record has five fields with bars between them and ends with a tilde. Reading stops at the
// first record with too few fields: rows before it are kept, and complete records after it are
// lost, as the Sex row in the second case shows. The fifth field runs up to the tilde, so a bar
// inside it is part of the value.
TEST(ConditionRows, TextFormIsReadRecordByRecord)
{
    // Seven characters over the limit of 63, so a missing cut would show.
    const QString long70(70, QLatin1Char('v'));
    const struct {
        const char* what;
        QString text;
        QString rows;
    } cases[] = {
        {"two records", QStringLiteral("5|Age|1|3|30~7|Sex|0|0|f~"), QStringLiteral("5/Age/1/3/30 7/Sex/0/0/f")},
        {"three fields end the reading", QStringLiteral("5|Age|1~7|Sex|0|0|f~"), QString()},
        {"rows before a broken record stay", QStringLiteral("5|Age|1|3|30~7|Sex|0~8|X|0|0|y~"),
         QStringLiteral("5/Age/1/3/30")},
        {"a bar in the last field loads whole", QStringLiteral("12|Group|0|1|a|b~"), QStringLiteral("12/Group/0/1/a|b")},
        {"a record without its tilde is not read", QStringLiteral("5|Age|1|3|30~7|Sex|0|0|f"),
         QStringLiteral("5/Age/1/3/30")},
        {"an over-long value is cut at 63", QStringLiteral("5|Age|0|0|%1~").arg(long70),
         QStringLiteral("5/Age/0/0/") + long70.left(63)},
        {"empty text", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe(conditions::ParseRows(c.text)), c.rows);
    }
}

TEST(ConditionRows, WrittenRowsAreBoundedAndReadBack)
{
    const QList<ActivationCondition> rows = {Row(5, QStringLiteral("Age"), 1, 3, QStringLiteral("30")),
                                             Row(7, QStringLiteral("Sex"), 0, 0, QStringLiteral("f"))};
    EXPECT_EQ(conditions::FormatRows(rows), QStringLiteral("5|Age|1|3|30~7|Sex|0|0|f~"));
    // Reading back what was written must give the same rows, which ties the two directions
    // together beyond the fixed text above.
    EXPECT_EQ(Describe(conditions::ParseRows(conditions::FormatRows(rows))), Describe(rows));

    // Placeholders in a name stay as typed; long texts are cut at 63.
    const QString text = conditions::FormatRows({Row(1, QStringLiteral("%2 %5"), 0, 0, QString(80, QLatin1Char('x')))});
    EXPECT_EQ(text, QStringLiteral("1|%2 %5|0|0|") + QString(63, QLatin1Char('x')) + QLatin1Char('~'));

    // Separators inside a name or value cannot break the records after it.
    const QString broken = conditions::FormatRows({Row(1, QStringLiteral("a|b~"), 0, 0, QStringLiteral("v~w")),
                                                   Row(2, QStringLiteral("Sex"), 0, 0, QStringLiteral("f"))});
    // Writing turns the separators into underscores: "a|b~" becomes "a_b_" and "v~w" becomes
    // "v_w". The text is changed, but the second record is still read as a row of its own.
    EXPECT_EQ(Describe(conditions::ParseRows(broken)), QStringLiteral("1/a_b_/0/0/v_w 2/Sex/0/0/f"));
}

TEST(ConditionRows, FileIsUtf16WithoutByteOrderMark)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("one.loa"));
    QString error;
    ASSERT_TRUE(conditions::WriteConditionFile(path, {Row(12, QStringLiteral("Group"), 0, 1, QStringLiteral("x"))}, &error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as raw bytes, since the reader under test would hide the byte order and a mark at the
    // start.
    const QByteArray bytes = file.readAll();
    file.close();
    // "12|Group|0|1|x~": 15 code units.
    ASSERT_EQ(bytes.size(), 30);
    // Low byte first. The literal is split because "\02" would be read as a single octal escape,
    // and the length is given because the text contains zero bytes.
    EXPECT_EQ(bytes.left(4), QByteArray("1\0" "2\0", 4));
    EXPECT_EQ(bytes.right(2), QByteArray("~\0", 2));
    QString text;
    ASSERT_TRUE(conditions::ReadConditionFile(path, text, &error));
    EXPECT_EQ(text, QStringLiteral("12|Group|0|1|x~"));

    // Non-Latin text keeps its units.
    ASSERT_TRUE(conditions::WriteConditionFile(path, {Row(3, QStringLiteral("Größe"), 0, 0, QStringLiteral("Ωx"))}, &error));
    // The same path is used again, so this also shows that writing replaces the earlier, longer
    // content completely.
    ASSERT_TRUE(conditions::ReadConditionFile(path, text, &error));
    EXPECT_EQ(text, QStringLiteral("3|Größe|0|0|Ωx~"));
}

TEST(ConditionRows, BadFilesAreRefusedAndLeftAsTheyWere)
{
    testutil::TempDir dir;
    const QString odd = dir.file(QStringLiteral("odd.loa"));
    {
        // The block ends the life of the QFile, which closes it, so the five bytes are on disk
        // before the file is read below.
        QFile file(odd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // UTF-16 takes two bytes a unit, so five bytes cannot be a whole text and the file is
        // refused.
        file.write(QByteArray("5\0|\0A", 5));
    }
    QString text = QStringLiteral("kept");
    QString error;
    EXPECT_FALSE(conditions::ReadConditionFile(odd, text, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(conditions::ReadConditionFile(dir.file(QStringLiteral("missing.loa")), text, &error));

    // A file that cannot be written leaves the old one whole.
    error.clear();
    EXPECT_FALSE(conditions::WriteConditionFile(dir.file(QStringLiteral("no/such/folder/x.loa")), {}, &error));
    // The error text was emptied just before, so what it holds now comes from the failed write and
    // not from the reads above.
    EXPECT_FALSE(error.isEmpty());
    QFile file(odd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are those written at the start, so the refused read has not touched the file.
    EXPECT_EQ(file.readAll(), QByteArray("5\0|\0A", 5));
}

TEST(ConditionRows, LoadedRowsTakeTheIdOfTheirVariablesName)
{
    const QList<ActivationCondition> stored = {Row(5, QStringLiteral("Age"), 1, 3, QStringLiteral("30")),
                                               Row(7, QStringLiteral("Sex"), 0, 0, QStringLiteral("f")),
                                               Row(8, QStringLiteral("Gone"), 0, 0, QStringLiteral("y"))};
    // Age was deleted and made again (now 9); 5 belongs to another variable;
    // "sex" differs in case and is not the same name.
    const QList<ActivationCondition> resolved =
        conditions::ResolveRows(stored, {5, 9, 11}, {QStringLiteral("Income"), QStringLiteral("Age"), QStringLiteral("sex")});
    // The ids and names are parallel lists: 5 is Income, 9 is Age and 11 is sex. Age is found by
    // name and changes from 5 to 9. Sex and Gone find no equal name, and their rows are dropped
    // instead of keeping an old id.
    EXPECT_EQ(Describe(resolved), QStringLiteral("9/Age/1/3/30"));
}

// Numbers are brought into the form of their type: blanks around an integer go, reals get six
// decimals, and text that is no number becomes 0. For a Boolean, 5 counts as 1 and "yes" as 0.
// Texts are cut at 63 characters.
TEST(ConditionRows, ValuesAreKeptAsTheVariablesTypeHoldsThem)
{
    const struct {
        qint32 type;
        QString typed;
        QString kept;
    } cases[] = {
        {FieldType::Integer, QStringLiteral(" 42 "), QStringLiteral("42")},
        {FieldType::Integer, QStringLiteral("abc"), QStringLiteral("0")},
        {FieldType::Real, QStringLiteral("2.5"), QStringLiteral("2.500000")},
        {FieldType::Boolean, QStringLiteral("5"), QStringLiteral("1")},
        {FieldType::Boolean, QStringLiteral("0"), QStringLiteral("0")},
        {FieldType::Boolean, QStringLiteral("yes"), QStringLiteral("0")},
        // Kept as typed, for the dialog to refuse: never read as no date.
        {FieldType::DateTime, QStringLiteral("no date"), QStringLiteral("no date")},
        {FieldType::DateTime, QStringLiteral("  "), QString()},
        {FieldType::ShortText, QString(100, QLatin1Char('s')), QString(63, QLatin1Char('s'))},
        {FieldType::LongText, QStringLiteral("Köln"), QStringLiteral("Köln")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(conditions::NormaliseValue(c.type, c.typed), c.kept);
    }
    // Dates: the date alone at midnight, else with hours and minutes, in a
    // form that reads back as the same moment (the locale's date may hold
    // blanks).
    const QString day = conditions::NormaliseValue(FieldType::DateTime, QStringLiteral("2024-03-05"));
    // The 59 seconds are dropped, not rounded up, so the text ends in 14:30.
    const QString withTime = conditions::NormaliseValue(FieldType::DateTime, QStringLiteral("2024-03-05T14:30:59"));
    EXPECT_EQ(withTime, day + QStringLiteral(" 14:30"));
    double days = 0;
    double expected = 0;
    // The wording of a date depends on the locale, so the test compares moments instead of fixed
    // texts: the kept text and the ISO form must parse to the same number.
    ASSERT_TRUE(ParseDateText(QStringLiteral("2024-03-05"), expected));
    EXPECT_TRUE(ParseDateText(day, days) && days == expected) << day.toStdString();
    // Written without seconds, because that is the moment that remains once they are dropped.
    ASSERT_TRUE(ParseDateText(QStringLiteral("2024-03-05T14:30"), expected));
    EXPECT_TRUE(ParseDateText(withTime, days) && days == expected) << withTime.toStdString();
    for (const QString& kept : {day, withTime})
        EXPECT_TRUE(conditions::IsValueOfType(FieldType::DateTime, kept)) << kept.toStdString();
    EXPECT_FALSE(conditions::IsValueOfType(FieldType::DateTime, QStringLiteral("no date")));
    // A blank text is accepted as a date, in keeping with NormaliseValue, which turns it into an
    // empty value.
    EXPECT_TRUE(conditions::IsValueOfType(FieldType::DateTime, QStringLiteral(" ")));
    // Text that is no number passes for an integer, where NormaliseValue would make it 0. Dates
    // differ because they are kept as typed.
    EXPECT_TRUE(conditions::IsValueOfType(FieldType::Integer, QStringLiteral("no date")));
}

TEST(ConditionRows, ListTextAndRefusedSeparators)
{
    const ActivationCondition age = Row(5, QStringLiteral("Age"), 1, 3, QStringLiteral("30"));
    // The row's link is 1, yet no link word appears: the text shows the word handed in as the last
    // argument, and an empty one leaves that part out.
    EXPECT_EQ(conditions::RowText(age, QStringLiteral("Age"), QString()), QStringLiteral("[Age] > 30"));
    EXPECT_EQ(conditions::RowText(age, QStringLiteral("Age"), QStringLiteral("AND")), QStringLiteral(".AND. [Age] > 30"));
    // An unknown comparison such as 9 is shown as "?", and an empty name leaves the brackets
    // empty.
    EXPECT_EQ(conditions::RowText(Row(5, {}, 0, 9, QStringLiteral("x")), QString(), QString()), QStringLiteral("[] ? x"));
    // The position in the array is the comparison number stored in a row, so 3 is ">" as in the
    // Age row above.
    const char* ops[] = {"=", "<>", "<", ">"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(conditions::OperatorText(i), QLatin1String(ops[i]));

    // A tilde would end the record early. A bar is allowed in a value because the value is the
    // last field and is read up to the tilde.
    EXPECT_FALSE(conditions::IsValueAcceptable(QStringLiteral("a~b")));
    EXPECT_TRUE(conditions::IsValueAcceptable(QStringLiteral("a|b")));
    // A name stands before other fields, so a bar in it would shift them; it is refused along with
    // the tilde.
    EXPECT_FALSE(conditions::IsNameAcceptable(QStringLiteral("a|b")));
    EXPECT_FALSE(conditions::IsNameAcceptable(QStringLiteral("a~")));
}

}  // namespace
