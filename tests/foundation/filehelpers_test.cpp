/*
 * Runs the path, file, unique-name, list-text and media-time helpers over small tables and
 * compares each result with the row's expected value. Many of the helpers change their argument in
 * place, so the loops hand them a fresh copy of the row's text and check both the returned value
 * and what became of the copy. Tests that touch the disk each work in a temporary folder of their
 * own, so they share no state with one another. Within a single test the order of rows can matter,
 * because earlier calls may leave files or folders behind.
 */
#include "foundation/filehelpers.h"

#include "common/testutil.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The assertion returns from this helper only; a failed write is recorded, but the calling test
// runs on with the file missing.
void Touch(const QString& path)
{
    ASSERT_TRUE(testutil::WriteFile(path, "x")) << path.toStdString();
}

}  // namespace

TEST(PathParts, SplitAtEitherSeparator)
{
    // A path without any separator counts as no file name: "report.final.txt" gives an empty name
    // and is not cut, yet its title is still "report.final". The title loses only the last
    // extension. In "/top" the separator stands first, so the folder is empty and the display text
    // stays whole.
    const struct {
        QString path;
        QString name;        // GetFileName
        QString cut;         // the argument after GetFileName with the cut flag
        QString title;       // GetFileTitle
        QString folder;      // GetFolderPart
        QString display;     // ShortenPathForDisplay
    } cases[] = {
        {"a/b/c.txt", "c.txt", "a/b", "c", "a/b", "..c.txt"},
        {"C:\\x\\y", "y", "C:\\x", "y", "C:\\x", "..y"},
        {"C:\\Data\\old/new.rtf", "new.rtf", "C:\\Data\\old", "new", "C:\\Data\\old", "..new.rtf"},
        {"/home/u\\report.final.txt", "report.final.txt", "/home/u", "report.final", "/home/u", "..report.final.txt"},
        {"report.final.txt", "", "report.final.txt", "report.final", "", "report.final.txt"},
        {"/top", "top", "", "top", "", "/top"},
        {"folder/", "", "folder", "", "folder", ".."},
        {"a.b/noext", "noext", "a.b", "noext", "a.b", "..noext"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The order matters: the plain call must leave the path whole, and only then does the call
        // with the flag cut it, "a/b/c.txt" becoming "a/b". Cutting first would give the other
        // call a shortened path.
        QString path = c.path;
        EXPECT_EQ(GetFileName(path), c.name);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(GetFileName(path, true), c.name);
        EXPECT_EQ(path, c.cut);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFolderPart(c.path), c.folder);
        EXPECT_EQ(ShortenPathForDisplay(c.path), c.display);
    }
}

TEST(PathParts, TrailingSeparatorsGo)
{
    // Separators of both kinds go in one run, so "/a//\" becomes "/a". The last remaining
    // character is kept even if it is a separator: "//" ends as the root "/", not as an empty
    // path.
    const std::pair<QString, QString> cases[] = {
        {"/a/b/", "/a/b"}, {"C:\\x\\", "C:\\x"}, {"/a//\\", "/a"}, {"/a", "/a"}, {"/", "/"}, {"//", "/"}, {"", ""},
    };
    for (const auto& [path, trimmed] : cases)
        EXPECT_EQ(WithoutTrailingSeparators(path), trimmed) << path.toStdString();
}

TEST(PathParts, SanitizedNamesStayInTheirFolder)
{
    const struct {
        QString name;
        bool alsoSpace;
        QString sanitized;
    } cases[] = {
        {"a:b??c", false, "a_b_c"},
        {"a\\b/c*d\"e<f>g|h", false, "a_b_c_d_e_f_g_h"},
        {"two words", false, "two words"},
        {"two  words", true, "two_words"},
        {"tab\there\nnew", false, "tab_here_new"},
        {"..", false, "_"},
        {".", false, "_"},
        {"../../etc/passwd", false, ".._.._etc_passwd"},
        {".hidden", false, ".hidden"},
        {"Zwölf.rtf", false, "Zwölf.rtf"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        QString name = c.name;
        SanitizeFileName(name, c.alsoSpace);
        EXPECT_EQ(name, c.sanitized) << c.name.toStdString();
    }
}

TEST(PathParts, Utf16ByteOrderMark)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // FF FE is U+FEFF with the low byte first, so it marks the text as little-endian.
    EXPECT_TRUE(WriteUtf16Bom(buffer));
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE"));
}

TEST(FilesAndFolders, TestsAndFolderCreation)
{
    testutil::TempDir dir;
    const QString file = dir.file("file.txt");
    const QString folder = dir.file("sub");
    Touch(file);
    ASSERT_TRUE(QDir().mkdir(folder));

    // With a backslash at its end the path names nothing that exists here, yet IsFolderPath
    // accepts it: the ending alone is enough for that helper, while IsExistingFolder asks the
    // disk. A missing path without such an ending is neither.
    const struct {
        QString path;
        bool fileExists, isFolder, isFolderPath;
    } cases[] = {
        {file, true, false, false},
        {folder, false, true, true},
        {folder + "/", false, true, true},
        {folder + "\\", false, false, true},
        {dir.file("missing"), false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(FileExists(c.path), c.fileExists);
        EXPECT_EQ(IsExistingFolder(c.path), c.isFolder);
        EXPECT_EQ(IsFolderPath(c.path), c.isFolderPath);
    }

    // An existing folder counts as success, and missing parents are created on the way to "a/b/c".
    // A file at the path itself or higher up in it makes the call fail, as does an empty path.
    EXPECT_TRUE(EnsureFolder(folder));
    EXPECT_TRUE(EnsureFolder(dir.file("a/b/c")));
    EXPECT_TRUE(IsExistingFolder(dir.file("a/b/c")));
    EXPECT_FALSE(EnsureFolder(file));
    EXPECT_FALSE(EnsureFolder(file + "/below"));
    EXPECT_FALSE(EnsureFolder(""));
}

TEST(FilesAndFolders, ReplaceByCopyKeepsTheTargetOnFailure)
{
    testutil::TempDir dir;
    const QString source = dir.file("source.bin");
    const QString target = dir.file("target.bin");
    // Three MiB, so that a copy ending after a first small block would show in the comparison.
    ASSERT_TRUE(testutil::WriteFile(source, QByteArray(3 << 20, 'n')));
    ASSERT_TRUE(testutil::WriteFile(target, "old"));
    EXPECT_TRUE(ReplaceFileByCopy(source, target));
    EXPECT_EQ(testutil::ReadFile(target), QByteArray(3 << 20, 'n'));

    // The successful copy has just overwritten the target, so it needs its old content back before
    // the failures can prove that they leave it alone.
    ASSERT_TRUE(testutil::WriteFile(target, "old"));
    EXPECT_FALSE(ReplaceFileByCopy(dir.file("missing"), target));
    EXPECT_FALSE(ReplaceFileByCopy(dir.path(), target));   // a folder reads nothing
    EXPECT_FALSE(ReplaceFileByCopy(source, dir.file("no/folder/target.bin")));
    EXPECT_EQ(testutil::ReadFile(target), QByteArray("old"));
    // The listing is sorted by name, and its two entries show that neither the copy nor the failed
    // attempts left a partial file beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"source.bin", "target.bin"}));
}

TEST(FilesAndFolders, ListFilesLeavesFoldersOut)
{
    testutil::TempDir dir;
    Touch(dir.file("b.txt"));
    Touch(dir.file(".hidden"));
    Touch(dir.file("a.rtf"));
    QDir().mkdir(dir.file("folder"));
    // The entry already in the list must survive: found files are added behind it, in name order
    // and with their full paths.
    QStringList paths = {"kept"};
    ListFilesInFolder(dir.path(), paths);
    EXPECT_EQ(paths, (QStringList{"kept", dir.file(".hidden"), dir.file("a.rtf"), dir.file("b.txt")}));
    // A missing folder adds nothing and does not clear the list either.
    ListFilesInFolder(dir.file("missing"), paths);
    EXPECT_EQ(paths.size(), 4);
}

TEST(UniqueNames, FilesGetTheFirstFreeNumber)
{
    testutil::TempDir dir;
    Touch(dir.file("x.txt"));
    Touch(dir.file("x(1).txt"));
    QDir().mkdir(dir.file("d.v"));
    Touch(dir.file("d.v/name"));
    Touch(dir.file("50%1.txt"));

    // Both "x.txt" and "x(1).txt" are taken, so the search arrives at 2. The number goes before
    // the extension, or at the end if there is none, and a free path comes back unchanged.
    const struct {
        QString path, unique;
    } cases[] = {
        {dir.file("x.txt"), dir.file("x(2).txt")},
        {dir.file("50%1.txt"), dir.file("50%1(1).txt")},   // a "%1" in the name is no place marker
        {dir.file("free.txt"), dir.file("free.txt")},
        {dir.file("d.v/name"), dir.file("d.v/name(1)")},   // the folder's dot is no extension
    };
    for (const auto& c : cases) {
        QString path = c.path;
        EXPECT_TRUE(MakeUniqueFileName(path));
        EXPECT_EQ(path, c.unique);
    }
}

TEST(UniqueNames, NoFreeFileNameIsAFailure)
{
    testutil::TempDir dir;
    Touch(dir.file("full.txt"));
    // Takes the plain name and the numbers 1 to 999. The search must then give up, return false
    // and leave the path as it was, instead of going on to 1000.
    for (int i = 1; i <= 999; ++i)
        Touch(dir.file(QStringLiteral("full(%1).txt").arg(i)));
    QString path = dir.file("full.txt");
    EXPECT_FALSE(MakeUniqueFileName(path));
    EXPECT_EQ(path, dir.file("full.txt"));
}

TEST(UniqueNames, FoldersAreNumberedAndCreated)
{
    testutil::TempDir dir;
    QDir().mkdir(dir.file("out"));
    QDir().mkdir(dir.file("out(1)"));
    QDir().mkdir(dir.file("a%1"));
    Touch(dir.file("plain"));

    // The rows build on each other, because a successful call also creates the folder it names:
    // the first row makes "out(2)", so the second, with its trailing separator dropped, gets
    // "out(3)". Reordering them changes the expected numbers. A path taken by a file is refused,
    // not numbered.
    const struct {
        QString path;
        bool result;
        QString unique;
    } cases[] = {
        {dir.file("out"), true, dir.file("out(2)")},
        {dir.file("out/"), true, dir.file("out(3)")},
        {dir.file("a%1"), true, dir.file("a%1(1)")},
        {dir.file("new/deep"), true, dir.file("new/deep")},
        {dir.file("plain"), false, dir.file("plain")},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        QString path = c.path;
        EXPECT_EQ(MakeUniqueFolderName(path), c.result) << c.path.toStdString();
        EXPECT_EQ(path, c.unique);
        // Success and an existing folder must go together: after a failure the path is still the
        // plain file or empty, and no folder stands there.
        EXPECT_EQ(IsExistingFolder(path), c.result);
    }
}

TEST(UniqueNames, NumberedNamesCountWithoutLookingAtTheDisk)
{
    // The number has at least two digits, so 3 gives "(03)" while 100 is written in full. It goes
    // before the last dot of the name, and a dot in a folder such as "v1.2" does not count. An
    // empty name stays empty and does not use up a number, so the counter remains 5. Percent signs
    // in the name must come through unchanged.
    const struct {
        QString name;
        int counter;
        QString numbered;
        int after;
    } cases[] = {
        {"x.rtf", 3, "x(03).rtf", 4},
        {"table.final.xlsx", 1, "table.final(01).xlsx", 2},
        {"noext", 12, "noext(12)", 13},
        {"up 5%1.rtf", 2, "up 5%1(02).rtf", 3},
        {"%L1%2.rtf", 7, "%L1%2(07).rtf", 8},
        {"v1.2/noext", 100, "v1.2/noext(100)", 101},
        {"", 5, "", 5},
    };
    for (const auto& c : cases) {
        int counter = c.counter;
        EXPECT_EQ(MakeNumberedName(c.name, counter), c.numbered);
        EXPECT_EQ(counter, c.after);
    }
}

TEST(ListTexts, SplitFirstAndSplitList)
{
    // Only the first separator splits, so "key=value=more" keeps "value=more" together. Without a
    // separator the whole text lands in the second place and the first is empty; the list has two
    // entries either way.
    const struct {
        QString text, separator;
        QStringList parts;
    } firsts[] = {
        {"key=value=more", "=", {"key", "value=more"}},
        {"no separator", "=", {"", "no separator"}},
        {"a::b", "::", {"a", "b"}},
        {"", "=", {"", ""}},
    };
    for (const auto& c : firsts) {
        QString text = c.text;
        // The old entry must be gone afterwards: the list is replaced, not extended, and the text
        // is used up.
        QStringList list = {"old"};
        SplitFirst(text, list, c.separator);
        EXPECT_EQ(list, c.parts) << c.text.toStdString();
        EXPECT_TRUE(text.isEmpty());
    }

    // An empty field at either end is dropped, while one in the middle is kept so that later
    // fields hold their positions. A lone separator therefore gives no fields at all.
    const struct {
        QString text;
        QStringList fields;
    } lists[] = {
        {"a|b|c", {"a", "b", "c"}},
        {"|a|b", {"a", "b"}},
        {"a|b|", {"a", "b"}},
        {"a||b", {"a", "", "b"}},
        {"single", {"single"}},
        {"|", {}},
        {"", {}},
    };
    for (const auto& c : lists) {
        QString text = c.text;
        QStringList list = {"old"};
        SplitList(text, list, u'|');
        EXPECT_EQ(list, c.fields) << c.text.toStdString();
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(ListTexts, IdLists)
{
    // Each id is followed by a bar, the last one too, so an empty list gives an empty text.
    EXPECT_EQ(FormatIdList({12, 7, 30}), "12|7|30|");
    EXPECT_EQ(FormatIdList({}), "");
    EXPECT_EQ(FormatIdList({-4}), "-4|");

    // In "5|0|9" neither the zero nor the 9 without a closing bar becomes an id. A field without a
    // number, such as "x", is passed over and does not stop the ones behind it; "8abc" counts as
    // 8. Too large a number is held at the 32-bit maximum. Spaces around the text are trimmed in
    // the caller's string.
    const struct {
        QString text;
        QList<qint32> ids;
        QString trimmed;
    } cases[] = {
        {"12|7|30|", {12, 7, 30}, "12|7|30|"},
        {"5|0|9", {5}, "5|0|9"},
        {"  3|4|  ", {3, 4}, "3|4|"},
        {"x|8abc| 6|", {8, 6}, "x|8abc| 6|"},
        {"-2|99999999999|", {-2, 0x7FFFFFFF}, "-2|99999999999|"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        QList<qint32> ids = {1};
        ParseIdList(text, ids);
        // As vectors: Qt 6.4 compares an emptied list with an empty one by
        // memcmp with a null pointer.
        EXPECT_EQ(std::vector<qint32>(ids.begin(), ids.end()), std::vector<qint32>(c.ids.begin(), c.ids.end()))
            << c.text.toStdString();
        EXPECT_EQ(text, c.trimmed);
    }
    EXPECT_TRUE(FindInIntArray(7, {1, 7}));
    EXPECT_FALSE(FindInIntArray(2, {1, 7}));
}

TEST(ListTexts, LeadingAndWholeIntegers)
{
    // ReadLeadingInt skips leading spaces, stops at the first character that is no digit and holds
    // overflow at the 32-bit limits; "0x10" is thus 0. ReadWholeInt gives a value only if the
    // entire text is a number in range, with a sign allowed but no spaces, so it can tell "0" from
    // no number.
    const struct {
        QString text;
        qint32 leading;
        std::optional<qint32> whole;
    } cases[] = {
        {"42", 42, 42},
        {"-7", -7, -7},
        {"+3", 3, 3},
        {"  12abc", 12, std::nullopt},
        {" 5", 5, std::nullopt},
        {"5 ", 5, std::nullopt},
        {"x1", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"99999999999", 0x7FFFFFFF, std::nullopt},
        {"-99999999999", qint32(0x80000000), std::nullopt},
        {"0x10", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadLeadingInt(c.text), c.leading) << c.text.toStdString();
        EXPECT_EQ(ReadWholeInt(c.text), c.whole) << c.text.toStdString();
    }
}

TEST(ListTexts, MarkersCaseAndArguments)
{
    // Each carriage return becomes four tildes, while the line feed of a pair stays.
    QString text = "one\rtwo\r\nthree";
    ReplaceWithTilde(text);
    EXPECT_EQ(text, "one~~~~two~~~~\nthree");
    // Exactly four tildes make a line break, so the run of three stays; the caret turns into an
    // ampersand.
    text = "a~~~~b~~~c^d";
    ReplaceLineMarkers(text);
    EXPECT_EQ(text, "a<BR>b~~~c&d");

    // One unit at a time: the dotted capital I, whose full lower case has
    // two units, stays as it is.
    QString mixed = QStringLiteral("ÄBC İx");
    EXPECT_EQ(LowerCase(mixed), QStringLiteral("äbc İx"));
    EXPECT_EQ(mixed.size(), 6);

    EXPECT_TRUE(StringEquals("EXTERN:", "EXTERN:"));
    EXPECT_FALSE(StringEquals("extern:", "EXTERN:"));
    EXPECT_TRUE(HasFileAndTimeArgs("file=a.mp3&time=00:01"));
    EXPECT_FALSE(HasFileAndTimeArgs("file=a.mp3"));
    EXPECT_FALSE(HasFileAndTimeArgs("FILE=a TIME=b"));
}

// The ASCII shortcut lower-cases every UTF-16 unit as QChar does.
TEST(TextHelpers, LowerCaseOfEveryUnitIsQCharsLowerCase)
{
    QString all(0x10000, Qt::Uninitialized);
    // The counter is an int because a char16_t would wrap to 0 after 0xFFFF and the loop would
    // never end.
    for (int unit = 0; unit < 0x10000; ++unit)
        all[unit] = QChar(char16_t(unit));
    QString expected = all;
    for (QChar& c : expected)
        c = c.toLower();
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 65536 units.
    EXPECT_TRUE(LowerCase(all) == expected);
}

// Runs of ASCII are lower-cased many units at a time: a unit beyond ASCII
// at every offset of a long text still comes out as QChar lower-cases it.
TEST(TextHelpers, LowerCaseWithOneWideUnitAtEveryOffset)
{
    // The signs @ [ ` { are the direct neighbours of A, Z, a and z, so a range check that is off
    // by one would change them.
    const QString ascii = QStringLiteral("Mixed CASE text @[`{ ZAza 0123456789 of some LENGTH.");
    // The last value is half of a surrogate pair, which a character literal cannot name, hence the
    // cast.
    for (const char16_t wide : {u'\u00C4', u'\u0130', u'\u0391', u'\uFF21', char16_t(0xD83D)}) {
        for (qsizetype offset = 0; offset <= ascii.size(); ++offset) {
            QString text = ascii;
            text.insert(offset, QChar(wide));
            QString expected = text;
            for (QChar& c : expected)
                c = c.toLower();
            EXPECT_EQ(LowerCase(text), expected) << int(wide) << " at " << offset;
        }
    }
}

TEST(MediaTime, FormatAndParse)
{
    // 3725042 is 3600000 + 2 × 60000 + 5 × 1000 + 42. Negative times show as zero, and hours may
    // take more than two digits.
    const struct {
        qint32 milliseconds;
        QString text;
    } formats[] = {
        {3725042, "01:02:05.042"}, {0, "00:00:00.000"}, {999, "00:00:00.999"},
        {-5000, "00:00:00.000"}, {0x7FFFFFFF, "596:31:23.647"},
    };
    for (const auto& c : formats)
        EXPECT_EQ(FormatMediaTime(c.milliseconds), c.text) << c.milliseconds;

    // Digits after the dot count as whole milliseconds, not as a decimal fraction: "1.5" is 1005,
    // not 1500. In "1:2:3:4" the last two parts are minutes and seconds, and "1:2" before them
    // reads as 1 hour: 3600000 + 180000 + 4000. Too many hours are held at the 32-bit maximum.
    const struct {
        QString text;
        qint32 milliseconds;
    } parses[] = {
        {"01:02:05.042", 3725042},
        {"  00:00:01.5 ", 1005},
        {"05:30", 330000},          // minutes and seconds
        {"45", 45000},              // seconds
        {"12.250", 12250},
        {".7", 7},
        {"1:2:3:4", 3784000},       // the rest before the minutes reads as hours
        {"10x:20:30", 37230000},
        {"999999:00:00", 0x7FFFFFFF},
        {"", 0},
        {"abc", 0},
    };
    for (const auto& c : parses)
        EXPECT_EQ(ParseVersionSuffix(c.text), c.milliseconds) << c.text.toStdString();

    // What FormatMediaTime writes must read back to the same value; its three-digit milliseconds
    // fit the whole-number reading after the dot.
    for (qint32 value : {0, 1, 59999, 3600000, 3725042, 86399999})
        EXPECT_EQ(ParseVersionSuffix(FormatMediaTime(value)), value);
}
