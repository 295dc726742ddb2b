/*
 * Checks reading and writing of INI files by putting bytes on disk, calling PrivateProfile and
 * comparing either the value returned or the whole file byte by byte. Section and key names match
 * in any case, and the spelling already in the file survives a write. State passes between objects
 * through the file alone: one that was made before the file was changed from outside still builds
 * its next write on the changed content. The writing tests therefore compare complete files, so
 * that a lost comment, a moved key or a touched neighbour section shows.
 */
#include "platform/profile/privateprofile.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

TEST(PrivateProfile, ReadsWithPrivateProfileRules)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("Settings.ini"));
    // The content holds one trap per rule: a UTF-8 mark before the first line, blanks round a
    // value, the same key twice in different case, a quoted value, a second equals sign, and
    // numbers with a tail or too many digits.
    ASSERT_TRUE(testutil::WriteFile(path, "\xEF\xBB\xBF; a comment\r\n[Basic]\r\nPortable = 1 \r\nLangMain=-3\r\n"
                                          "langmain=5\r\n[Project]\r\nOptions=\"0|1|2\"\r\nName = a=b\r\n"
                                          "Count=12abc\r\nText=abc\r\nBig=99999999999\r\n"));
    const PrivateProfile profile(path);
    struct Case {
        const char* section;
        const char* key;
        const char* text;   // GetString with default "d"
        int number;         // GetInt with default 7
    };
    // The default applies to a missing key or section, not to a value that is no number: "abc" and
    // "0|1|2" give 0, while Portable asked for in the wrong section gives 7. Leading digits count,
    // so "12abc" is 12, and 99999999999 stops at the largest 32-bit value. Of the two LangMain
    // lines the first, -3, wins.
    const Case cases[] = {
        {"basic", "PORTABLE", "1", 1}, {"Basic", "LangMain", "-3", -3},     {"Project", "Options", "0|1|2", 0},
        {"Project", "Name", "a=b", 0}, {"Project", "Count", "12abc", 12},   {"Project", "Text", "abc", 0},
        {"Project", "Big", "99999999999", 2147483647},                      {"Project", "Portable", "d", 7},
        {"Missing", "Key", "d", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profile.GetString(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("d")),
                  QLatin1String(c.text))
            << c.key;
        EXPECT_EQ(profile.GetInt(QLatin1String(c.section), QLatin1String(c.key), 7), c.number) << c.key;
    }
    EXPECT_EQ(PrivateProfile(dir.file(QStringLiteral("none.ini"))).GetInt(QStringLiteral("Basic"), QStringLiteral("x"), 4),
              4);

    // Written on Windows in its code page, or as UTF-8 without a mark.
    for (const QByteArray& bytes : {QByteArray("[Basic]\r\nFolder=C:\\Caf\xE9\r\n"),
                                    QStringLiteral("[Basic]\nFolder=C:\\Caf\u00E9\n").toUtf8()}) {
        // A single E9 byte followed by a line end is not valid UTF-8, which tells the code page
        // form from the second one, where é is the two bytes C3 A9.
        ASSERT_TRUE(testutil::WriteFile(path, bytes));
        EXPECT_EQ(PrivateProfile(path).GetString(QStringLiteral("Basic"), QStringLiteral("Folder"), {}),
                  QStringLiteral("C:\\Caf\u00E9"));
    }
}

TEST(PrivateProfile, WritesKeepEverythingElse)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("KORVAN10.ini"));
    PrivateProfile profile(path);
    // The file does not exist yet, so this write has to create both it and the section.
    ASSERT_TRUE(profile.WriteString(QStringLiteral("Project"), QStringLiteral("Options"), QStringLiteral("1|2")));
    ASSERT_TRUE(testutil::WriteFile(path, testutil::ReadFile(path) + "; kept\n[Dir]\nExport=/tmp\n"));
    ASSERT_TRUE(profile.WriteString(QStringLiteral("project"), QStringLiteral("options"), QStringLiteral("3|4")));
    // A new key goes behind the last key of its section, ahead of the comment that follows. A
    // section not yet there, as in the next write, is added at the end of the file.
    ASSERT_TRUE(profile.WriteInt(QStringLiteral("Project"), QStringLiteral("Count"), 5));
    ASSERT_TRUE(profile.WriteInt(QStringLiteral("Basic"), QStringLiteral("LangMain"), 0));
    EXPECT_EQ(testutil::ReadFile(path),
              QByteArray("[Project]\nOptions=3|4\nCount=5\n; kept\n[Dir]\nExport=/tmp\n[Basic]\nLangMain=0\n"));

    ASSERT_TRUE(profile.KeepOnlySection(QStringLiteral("basic")));
    EXPECT_EQ(testutil::ReadFile(path), QByteArray("[Basic]\nLangMain=0\n"));

    // The folder is missing and is not created for the write, so the failure has to come back as
    // false.
    PrivateProfile nowhere(dir.file(QStringLiteral("missing/x.ini")));
    EXPECT_FALSE(nowhere.WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")));
}

TEST(PrivateProfile, KeysWrittenTogetherEndAsWrittenOneByOne)
{
    testutil::TempDir dir;
    const QByteArray start("[List]\nField1=1,0,80,0\n; kept\n[Other]\nField2=x\n");
    // Field2 stands twice in the list in different spellings. The later value must win, on the
    // line the earlier one created, and the Field2 of the other section must stay x.
    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("field1"), QStringLiteral("1,1,90,0")}, {QStringLiteral("Field2"), QStringLiteral("1,0,50,1")},
        {QStringLiteral("Sorting"), QStringLiteral("2,1")},     {QStringLiteral("FIELD2"), QStringLiteral("0,0,50,1")},
    };
    const QString together = dir.file(QStringLiteral("together.ini"));
    const QString single = dir.file(QStringLiteral("single.ini"));
    for (const QString& path : {together, single})
        ASSERT_TRUE(testutil::WriteFile(path, start));
    ASSERT_TRUE(PrivateProfile(together).WriteStrings(QStringLiteral("list"), entries));
    // Each key is written through a new object, so every step starts from what the step before
    // left on disk.
    for (const auto& [key, value] : entries)
        ASSERT_TRUE(PrivateProfile(single).WriteString(QStringLiteral("list"), key, value));
    EXPECT_EQ(testutil::ReadFile(together), testutil::ReadFile(single));
    // Equality of the two files would also hold if both ways went wrong alike, so the bytes are
    // fixed here too.
    EXPECT_EQ(testutil::ReadFile(together),
              QByteArray("[List]\nField1=1,1,90,0\nField2=0,0,50,1\nSorting=2,1\n; kept\n[Other]\nField2=x\n"));
    // A new section gets every key.
    ASSERT_TRUE(PrivateProfile(together).WriteStrings(QStringLiteral("New"), {{QStringLiteral("a"), QStringLiteral("1")}}));
    EXPECT_EQ(PrivateProfile(together).GetString(QStringLiteral("new"), QStringLiteral("A")), QStringLiteral("1"));
}

// A file edited by hand may hold a key twice: the reader takes the first,
// so the writer changes the first and a removal takes every one.
TEST(PrivateProfile, ARepeatedKeyIsWrittenWhereItIsRead)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("KORVAN10.ini"));
    struct Case {
        const char* start;
        const char* written;
    };
    // The second and third cases split the section into two blocks. A key found in the first block
    // is changed there; one that stands only in the second is added to the first, and the line in
    // the second stays.
    const Case cases[] = {
        {"[Options]\nLanguage=x\nLanguage=y\n", "[Options]\nLanguage=GER\nLanguage=y\n"},
        {"[Options]\nlanguage = x\n[Other]\nLanguage=z\n[options]\nLanguage=y\n",
         "[Options]\nlanguage=GER\n[Other]\nLanguage=z\n[options]\nLanguage=y\n"},
        {"[Options]\nA=1\n[Other]\nB=2\n[Options]\nLanguage=y\n", "[Options]\nA=1\nLanguage=GER\n[Other]\nB=2\n[Options]\nLanguage=y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(testutil::WriteFile(path, c.start));
        PrivateProfile profile(path);
        ASSERT_TRUE(profile.WriteString(QStringLiteral("Options"), QStringLiteral("Language"), QStringLiteral("GER")));
        EXPECT_EQ(profile.GetString(QStringLiteral("Options"), QStringLiteral("Language")), QStringLiteral("GER"));
        EXPECT_EQ(testutil::ReadFile(path), QByteArray(c.written));
        ASSERT_TRUE(profile.WriteStrings(QStringLiteral("options"), {{QStringLiteral("LANGUAGE"), QStringLiteral("ENG")}}));
        EXPECT_EQ(profile.GetString(QStringLiteral("Options"), QStringLiteral("Language")), QStringLiteral("ENG"));
        ASSERT_TRUE(profile.DeleteKey(QStringLiteral("Options"), QStringLiteral("Language")));
        // Removing just the first of two lines would bring the second to light: in the first case
        // y would be read again instead of the default.
        EXPECT_EQ(profile.GetString(QStringLiteral("Options"), QStringLiteral("Language"), QStringLiteral("none")),
                  QStringLiteral("none"));
    }
}

// What is written is read back as it was given, whatever it holds; a value
// a line cannot hold is refused and the file stays as it was.
TEST(PrivateProfile, ValuesReadBackAsWritten)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("KORVAN10.ini"));
    // Each value could be altered by some step on the way: %1 by QString::arg, outer blanks by
    // trimming, quotes by the stripping of quoted values, and a leading semicolon or bracket by
    // being taken for a comment or section. The null string at the end must read back as empty and
    // not as the default.
    const QString values[] = {
        QStringLiteral("%"),       QStringLiteral("%1"),          QStringLiteral("%%"),
        QStringLiteral("%L1 %2"),  QStringLiteral("a\tb"),        QStringLiteral("\t"),
        QStringLiteral(" lead"),   QStringLiteral("trail "),      QStringLiteral("\"quoted\""),
        QStringLiteral("\""),      QStringLiteral("\"half"),      QStringLiteral("a=b"),
        QStringLiteral("; no comment"), QStringLiteral("[no section]"), QStringLiteral("C:\\Caf\u00E9 50%20"),
        QString(),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        PrivateProfile profile(path);
        ASSERT_TRUE(profile.WriteString(QStringLiteral("User"), QStringLiteral("DefaultUser"), value));
        ASSERT_TRUE(profile.WriteStrings(QStringLiteral("Dir"), {{QStringLiteral("Export"), value}}));
        EXPECT_EQ(profile.GetString(QStringLiteral("User"), QStringLiteral("DefaultUser"), QStringLiteral("d")), value);
        EXPECT_EQ(profile.GetString(QStringLiteral("Dir"), QStringLiteral("Export"), QStringLiteral("d")), value);
    }
    const QByteArray before = testutil::ReadFile(path);
    PrivateProfile profile(path);
    for (const QString& value : {QStringLiteral("two\nlines"), QStringLiteral("x\r\n[Basic]\r\nPortable=1")}) {
        EXPECT_FALSE(profile.WriteString(QStringLiteral("User"), QStringLiteral("DefaultUser"), value));
        // The list is refused as a whole: its first entry could be written, but the comparison
        // below demands that it was not. The second value would otherwise add a section and key of
        // its own.
        EXPECT_FALSE(profile.WriteStrings(QStringLiteral("Dir"), {{QStringLiteral("Other"), QStringLiteral("1")},
                                                                  {QStringLiteral("Export"), value}}));
    }
    EXPECT_EQ(testutil::ReadFile(path), before);
}
