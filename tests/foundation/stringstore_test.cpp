/*
 * Checks the language string store against small SQLite tables that are built in a temporary
 * folder. A helper writes the table, the fixture fills it with rows chosen for their gaps, and the
 * tests open it with a language index that selects the text column. Lookups, the English fallback,
 * caption markers and the refusal of writes are then read back through the store. Other tests need
 * no table, as they check the command and shortcut maps, the language codes and the unescaping of
 * text. The last two open the table made by the build and run the tool that makes such tables as a
 * separate process.
 */
#include "common/eventwait.h"
#include "foundation/stringstore.h"

#include "common/testutil.h"

#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// A small language table with only the columns a test needs.
QString MakeTable(const testutil::TempDir& dir, const QString& columns, const QStringList& rows)
{
    // The name is fixed, so one folder holds one table: a second call with the same folder would
    // open the existing file and fail at CREATE TABLE.
    const QString path = dir.file(QStringLiteral("strings.str"));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QString sql = QStringLiteral("CREATE TABLE [tabStrings]([ID] INTEGER, [Reference] TEXT, [Section] TEXT, %1);")
                      .arg(columns);
    // Each row is a raw SQL value list in column order: ID, Reference, Section, then the
    // languages. Texts bring their own quotes, which lets a row hold NULL as well as an empty
    // text.
    for (const QString& row : rows)
        sql += QStringLiteral("INSERT INTO [tabStrings] VALUES(%1);").arg(row);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString();
    sqlite3_close(db);
    return path;
}

// Each row serves a case: 12 has no French text, 33500 is a command id that maps to text 102032,
// 102032 has an empty French text, and 7 has only English. Changing a row changes what several
// tests prove.
class StringStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = MakeTable(dir, QStringLiteral("[GER] TEXT, [ENG] TEXT, [FRA] TEXT"),
                         {QStringLiteral("12, 'r', 's', 'Zwölf', 'Twelve', NULL"),
                          QStringLiteral("33500, 'r', 's', 'Befehl', 'Command', 'Commande'"),
                          QStringLiteral("102032, 'r', 's', 'Drucken', 'Print', ''"),
                          QStringLiteral("7, 'r', 's', NULL, 'Only English', NULL")});
    }
    testutil::TempDir dir;
    QString path;
};

}  // namespace

TEST(LanguageCodes, IndexesOutsideTheTableReadGerman)
{
    // Index 14 is the last with a code of its own; 15 and -1 are the nearest indexes outside on
    // either side.
    const std::pair<int, const char*> cases[] = {{0, "GER"},  {1, "ENG"},   {4, "JPN"}, {6, "CHINS"},
                                                 {14, "CZE"}, {15, "GER"}, {-1, "GER"}};
    for (const auto& [index, code] : cases)
        EXPECT_EQ(LanguageCodeName(index), QString::fromLatin1(code)) << index;
}

TEST_F(StringStoreTest, TextsByIdWithEnglishFallback)
{
    CStringStore store;
    ASSERT_TRUE(store.Open(path, 0)) << store.LastError().toStdString();
    EXPECT_EQ(store.GetString(12), QString::fromUtf8("Zwölf"));
    // German is NULL in this row, so the English text is returned. Id 999 below has no row at all
    // and gives an empty string.
    EXPECT_EQ(store.GetString(7), QStringLiteral("Only English"));
    EXPECT_EQ(store.GetString(999), QString());

    // Command ids map to their own text ids only when asked.
    EXPECT_EQ(store.GetString(33500, 1), QStringLiteral("Drucken"));
    // With 0 the id is looked up as it stands. With 1 above, 33500 first becomes 102032, whose
    // German text is "Drucken".
    EXPECT_EQ(store.GetString(33500, 0), QStringLiteral("Befehl"));

    // An empty text in the chosen language falls back too.
    ASSERT_TRUE(store.Open(path, 3));
    // Index 3 selects the FRA column. Opening again switches the language without a Close in
    // between.
    EXPECT_EQ(store.GetString(102032), QStringLiteral("Print"));
    EXPECT_EQ(store.GetString(33500), QStringLiteral("Commande"));

    // A language without a column reads English.
    ASSERT_TRUE(store.Open(path, 9));
    EXPECT_EQ(store.GetString(12), QStringLiteral("Twelve"));

    store.Close();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetString(12), QString());
}

TEST_F(StringStoreTest, MissingOrDamagedFileFailsWithAReason)
{
    CStringStore store;
    // sqlite3_open by itself accepts a path that does not exist and creates a database there, so
    // the refusal has to come from the store.
    EXPECT_FALSE(store.Open(dir.file(QStringLiteral("none.str")), 1));
    EXPECT_FALSE(store.LastError().isEmpty());

    const QString junk = dir.file(QStringLiteral("junk.str"));
    // SQLite reads the file header only when a statement first needs it, so opening junk can
    // succeed at first. Open has to touch the content to notice the damage.
    ASSERT_TRUE(testutil::WriteFile(junk, QByteArray(4096, 'x')));
    EXPECT_FALSE(store.Open(junk, 1));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.LastError().isEmpty());

    // A valid database without the table is no language file either.
    testutil::TempDir other;
    // A folder of its own is needed because the fixture's table already uses the file name in the
    // other one.
    const QString empty = MakeTable(other, QStringLiteral("[ENG] TEXT"), {});
    sqlite3* db = nullptr;
    sqlite3_open(empty.toUtf8().constData(), &db);
    sqlite3_exec(db, "DROP TABLE tabStrings; CREATE TABLE t(x);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(store.Open(empty, 1));
}

TEST_F(StringStoreTest, TheTableIsOnlyRead)
{
    CStringStore store;
    ASSERT_TRUE(store.Open(path, 1));
    // Neither id is the reason for the refusal: 50 is free and 12 exists. The lookup afterwards
    // shows that text 12 kept its value.
    EXPECT_FALSE(store.InsertString(50, QStringLiteral("it's"), QStringLiteral("s"), QStringLiteral("x")));
    EXPECT_FALSE(store.UpdateString(12, QStringLiteral("changed")));
    EXPECT_EQ(store.GetString(12), QStringLiteral("Twelve"));
}

TEST_F(StringStoreTest, TranslateCaption)
{
    struct Case {
        QString caption;
        bool replaced;
        QString result;
    };
    // The result tells whether an id was looked up, not whether the caption changed. "  @str12  |
    // Fallback " is trimmed, matched without regard to case, cut at the bar and replaced by text
    // 12. An id without a row still counts as replaced and leaves an empty caption, not the part
    // after the bar. Id 0 returns false, yet its caption loses that part. The 14-digit number does
    // not fit 32 bits and ends like an unknown id.
    const Case cases[] = {
        {QStringLiteral("  @str12  | Fallback "), true, QStringLiteral("Twelve")},
        {QStringLiteral("@STR999|Fallback"), true, QString()},
        {QStringLiteral("@STR0|Fallback"), false, QStringLiteral("@STR0")},
        {QStringLiteral("@STRabc"), false, QStringLiteral("@STRabc")},
        {QStringLiteral("  Plain caption "), false, QStringLiteral("Plain caption")},
        {QStringLiteral("@STR99999999999999|x"), true, QString()},
    };
    CStringStore store;
    ASSERT_TRUE(store.Open(path, 1));
    for (const Case& c : cases) {
        // The call edits its argument in place, so it works on a copy and the case stays intact
        // for the messages.
        QString caption = c.caption;
        EXPECT_EQ(store.TranslateCaption(caption), c.replaced) << c.caption.toStdString();
        EXPECT_EQ(caption, c.result) << c.caption.toStdString();
    }
    store.Close();
    // A closed store leaves the caption wholly untouched; even the part after the bar stays.
    QString caption = QStringLiteral("@STR12|x");
    EXPECT_FALSE(store.TranslateCaption(caption));
    EXPECT_EQ(caption, QStringLiteral("@STR12|x"));
}

TEST(StringSource, ShortcutsAndCommandTexts)
{
    CStringStore store;   // closed: the maps are filled by Load alone
    store.Load(QString(), 1);
    // The last command has no shortcut and gives an empty string.
    const std::pair<int, const char*> shortcuts[] = {
        {20135, "Alt+DblClick"}, {20056, "Alt+N"}, {1171, "Del"}, {23001, "Ctrl+M"}, {6, "Ctrl+Alt+N"}, {12345, ""}};
    for (const auto& [command, keys] : shortcuts)
        EXPECT_EQ(store.GetShortcutText(command), QString::fromLatin1(keys)) << command;

    // Pairs such as 33500 and 33507 lie seven apart on both sides, 102032 and 102039. Id 555 has
    // no mapping and must come back unchanged.
    const std::pair<int, int> commands[] = {{33500, 102032}, {33507, 102039}, {6020, 516},   {6037, 533},
                                            {30216, 102105}, {1095, 100475},  {39011, 102294}, {555, 555}};
    for (auto [command, text] : commands) {
        int id = command;
        store.MapCommandId(id);
        EXPECT_EQ(id, text) << command;
    }
}

TEST(UnescapeText, ReplacementsInOrder)
{
    struct Case {
        const char* input;
        bool crlf;
        const char* output;
    };
    // The inputs hold a backslash followed by a letter, not control characters. The written pair
    // \r\n has to count as one line break: replacing \n and \r separately would turn it into two.
    // The flag picks the break that comes out, CR LF or a lone CR, and a single \n follows it too.
    const Case cases[] = {
        {"a\\r\\nb", false, "a\rb"},   {"a\\r\\nb", true, "a\r\nb"}, {"a\\nb", true, "a\r\nb"},
        {"a\\nb", false, "a\rb"},      {"a\\tb", false, "a\tb"},     {"say \\\"hi\\\"", false, "say \"hi\""},
        {"no escapes", true, "no escapes"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.input);
        UnescapeText(text, c.crlf);
        EXPECT_EQ(text, QString::fromLatin1(c.output)) << c.input;
    }
}

TEST(BuiltLanguageTable, OpensAndHoldsEnglishAndGerman)
{
    CStringStore store;
    for (int language : {0, 1}) {
        ASSERT_TRUE(store.Open(testutil::StringTablePath(), language)) << store.LastError().toStdString();
        EXPECT_FALSE(store.GetString(1).isEmpty());
    }
}

// Each text id is defined once across all text sources: the table's tool
// refuses a second definition, the same text or another, and writes no
// table.
TEST(StringSource, AnIdDefinedTwiceRefusesTheTable)
{
    testutil::TempDir dir;
    const QByteArray header = "ID\tSection\tReference\tENG\tGER\n";
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("a.tsv")), header + "57345\tToolkit\tOK\tOK\tOK\n"));
    // The second definition differs only in its section here; in the next file the texts differ as
    // well.
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("same.tsv")), header + "57345\tLists\tOK\tOK\tOK\n"));
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("other.tsv")), header + "57345\tLists\tOK\tOkay\tGut\n"));
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("b.tsv")), header + "57346\tToolkit\tCancel\tCancel\tAbbrechen\n"));
    // Runs the tool with the output table first and the sources after it, hands back its error
    // output, and returns true only for a normal exit with code 0.
    const auto build = [&dir](const QString& table, const QStringList& sources, QString* errors) {
        QStringList arguments{dir.file(table)};
        for (const QString& source : sources)
            arguments << dir.file(source);
        QProcess tool;
        tool.start(QStringLiteral(KORVAN_MKSTRTABLE), arguments);
        EXPECT_TRUE(tool.waitForFinished(testutil::kEventWaitMs));
        *errors = QString::fromUtf8(tool.readAllStandardError());
        // The exit code has a meaning only after a normal exit, so a crash must be ruled out
        // first.
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    };
    QString errors;
    EXPECT_TRUE(build(QStringLiteral("good.str"), {QStringLiteral("a.tsv"), QStringLiteral("b.tsv")}, &errors))
        << errors.toStdString();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("good.str"))));
    for (const QString& second : {QStringLiteral("same.tsv"), QStringLiteral("other.tsv")}) {
        EXPECT_FALSE(build(QStringLiteral("bad.str"), {QStringLiteral("a.tsv"), second}, &errors)) << second.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("id 57345 already defined at"))) << errors.toStdString();
        // Both rounds use the same output name, so a table left by the first would also fail the
        // second.
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("bad.str")))) << second.toStdString();
    }
}
