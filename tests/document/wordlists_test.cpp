// Words of the document: dictionary lookups and dictionary files read
// tolerantly and written whole. The word list itself: wordlist_test.cpp.

#include "objectstest.h"
#include "wordcountoptions.h"

#include "document/projectqueries.h"
#include "document/wordlist.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QFile>

#include <optional>

using namespace doctest;

namespace {

// Fixture for the dictionary tests. File() turns literal text into a dictionary file on disk,
// while Categories() and Entries() flatten the two dictionary tables into strings joined by "|",
// so a test compares whole tables with one expected list and a stray extra row shows up as well.
class WordsTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // The options exist only while the base fixture is up: built after its SetUp and, in
        // TearDown, destroyed before it.
        m_options.emplace();
    }
    void TearDown() override
    {
        m_options.reset();
        ObjectsTest::TearDown();
    }
    /// Writes the text as UTF-16 with byte order mark, or as Windows-1252.
    QString File(const QString& text, bool utf16 = true)
    {
        // The counter gives each call its own name, dictionary1.kvd, dictionary2.kvd and so on, so
        // a test can hold several files at once without one overwriting another.
        const QString file = dir.file(QStringLiteral("dictionary%1.kvd").arg(++m_files));
        // size() counts UTF-16 units, hence twice as many bytes. The units are copied in the
        // machine's own byte order, so they agree with the FF FE mark only on a little-endian
        // host. The other branch goes through Latin-1, which has the same bytes as Windows-1252
        // for the accented letters used here, but not for characters such as the euro sign.
        QByteArray bytes;
        if (utf16)
            bytes = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        else
            bytes = text.toLatin1();
        EXPECT_TRUE(testutil::WriteFile(file, bytes));
        return file;
    }
    // One string per category: the key, then fields 1 to 5. Field 2 is the name, field 4 the
    // parent's key, and after an import field 3 repeats the row's own key.
    QStringList Categories()
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::DictionaryCategories, keys);
        QStringList rows;
        for (const qint32 key : std::as_const(keys)) {
            QStringList fields{QString::number(key)};
            for (qint32 field = 1; field <= 5; ++field)
                fields.append(Value(ObjectKind::DictionaryCategories, key, field));
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }
    // One string per entry, fields 1 to 6, without the entry's own key. Field 1 is the category's
    // key and field 3 the word. A flag of 0 read from a file shows as an empty text in fields 4 to
    // 6, whereas a 0 in field 2 shows as "0".
    QStringList Entries()
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::DictionaryEntries, keys);
        QStringList rows;
        for (const qint32 key : std::as_const(keys)) {
            QStringList fields;
            for (qint32 field = 1; field <= 6; ++field)
                fields.append(Value(ObjectKind::DictionaryEntries, key, field));
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

private:
    std::optional<WordCountOptions> m_options;
    int m_files = 0;
};

}  // namespace

TEST_F(WordsTest, ADictionaryFileIsReadTolerantlyAndKeysFollowTheTopic)
{
    // Three categories are there already.
    for (int i = 0; i < 3; ++i)
        AddRow(db(), ObjectKind::DictionaryCategories, {{2, QStringLiteral("Old %1").arg(i)}});
    QList<qint32> made;
    // LF line ends, a last line without an end (not read), a category line without
    // parent (number taken as the previous + 1), a repeated entry, a flag
    // outside 0 and 1, and a TAB-less category line, which keeps the
    // current category (its key is taken: it is refused, its entry joins
    // the category above).
    const QString path = File(QStringLiteral("Feelings\t0\t1\t0\t1\n"
                                             "\tjoy\t5\t1\t0\t7\n"
                                             "\tjoy\t5\t1\t0\t1\n"
                                             "Places\t2\t9\n"
                                             "\tjoy\t3\n"
                                             "Loose\r"
                                             "\tfield"));
    // The unfinished last line does not make the import fail; the complete lines count.
    ASSERT_TRUE(doc.ImportTextFile(path, &made));
    EXPECT_TRUE(doc.GetWords().IsDictionaryLoaded());
    // Keys 1 to 3 belong to the old rows, so the two accepted categories get 4 and 5, whatever
    // numbers their lines carry.
    EXPECT_EQ(made, (QList<qint32>{4, 5}));
    // mid(3) skips the old rows. Feelings is numbered 1 in the file but holds 4 in field 3, the
    // key it was given. Places has no parent or flag column, and both become 0.
    EXPECT_EQ(Categories().mid(3), (QStringList{QStringLiteral("4|0|Feelings|4|0|1"), QStringLiteral("5|2|Places|5|0|0")}));
    // The first of the two "joy" lines under Feelings wins: its last flag, 7, is neither 0 nor 1
    // and is dropped, leaving the field empty. Had the second line replaced it, the row would end
    // in 1.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("4|5|joy|1||"), QStringLiteral("5|3|joy|||")}));
    // Category names are found regardless of case, while words are matched exactly: "Joy" below
    // finds nothing and gives 0.
    EXPECT_EQ(doc.FindCategoryByName(QStringLiteral("PLACES")), 5);
    EXPECT_EQ(doc.FindEntryInCategory(5, QStringLiteral("joy")), db().GetLastKey(ObjectKind::DictionaryEntries));
    EXPECT_EQ(doc.FindEntryInCategory(5, QStringLiteral("Joy")), 0);
    const qint32 joy = db().GetLastKey(ObjectKind::DictionaryEntries);
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::DictionaryEntries, joy, EntryField::Category), 5);
    QList<qint32> distinct;
    doc.ListDistinctEntries(distinct);
    EXPECT_EQ(distinct.size(), 1);  // "joy" once, by its last entry

    // Numbers are labels only: keys follow the topic's mark in file order,
    // so a huge, a zero and a negative number take categories 6 to 8.
    const qint32 entries = db().GetRowCount(ObjectKind::DictionaryEntries);
    ASSERT_TRUE(doc.ImportTextFile(File(QStringLiteral("Huge\t0\t2147483647\t0\t0\r\n\tx\r\n"
                                                       "Zero\t0\t0\t0\t0\r\n\ty\r\n"
                                                       "Minus\t0\t-5\t0\t0\r\n\tz\r\n")),
                                   nullptr));
    // Three old rows, two from the first file and three from this one.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryCategories), 8);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryEntries), entries + 3);
    EXPECT_EQ(doc.FindCategoryByName(QStringLiteral("Minus")), 8);

    // Windows-1252 without a byte order mark; a file that is not there.
    ASSERT_TRUE(doc.ImportTextFile(File(QStringLiteral("Caf\u00E9\t0\t1\t0\t0\r\n\tna\u00EFve\t0\t0\t0\t0\r\n"), false), nullptr));
    // Finding "Café" by its upper-case form shows two things: the single byte was decoded to the
    // right letter, and case is ignored beyond ASCII too.
    EXPECT_EQ(doc.FindCategoryByName(QStringLiteral("CAF\u00C9")), 9);
    // UTF-8 without a mark, as a dictionary written on Linux is.
    const QString utf8 = dir.file(QStringLiteral("linux.kvd"));
    ASSERT_TRUE(
        testutil::WriteFile(utf8, QStringLiteral("\u00C4pfel\t0\t1\t0\t0\n\tgr\u00FCn\t0\t0\t0\t0\n").toUtf8()));
    ASSERT_TRUE(doc.ImportTextFile(utf8, nullptr));
    // Read as Windows-1252, the two UTF-8 bytes of the first letter would become two characters
    // and this lookup would miss.
    EXPECT_EQ(doc.FindCategoryByName(QStringLiteral("\u00C4pfel")), 10);
    EXPECT_NE(doc.FindEntryInCategory(10, QStringLiteral("gr\u00FCn")), 0);
    EXPECT_FALSE(doc.ImportTextFile(dir.file(QStringLiteral("missing.kvd")), nullptr));
}

// The same apart from what the format cannot hold: a TAB or line break inside a text comes back as
// a blank, and the category gets a new key.
TEST_F(WordsTest, AnExportedDictionaryReadsBackTheSame)
{
    const qint32 category = AddRow(db(), ObjectKind::DictionaryCategories,
                                   {{1, 3}, {2, QStringLiteral("Tab\there")}, {5, 1}});
    AddRow(db(), ObjectKind::DictionaryEntries, {{1, category}, {2, 4}, {3, QStringLiteral("line\nbreak")}, {4, 1}});
    AddRow(db(), ObjectKind::DictionaryEntries, {{1, category}, {3, QStringLiteral("plain")}, {6, 1}});
    const QString path = dir.file(QStringLiteral("out.kvd"));
    // The second key names no category. It is passed over without failing the export, and the text
    // checked below has no line for it.
    ASSERT_TRUE(doc.ExportTabbedList(path, {category, category + 50}));
    const QByteArray bytes = testutil::ReadFile(path);
    // Skips the two bytes of the mark and converts the remaining byte count to UTF-16 units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    // A category line is name, field 1, key, parent, field 5; an entry line is TAB, word, field 2
    // and the three flags. Fields left unset when the rows were added are written as 0, so each
    // line has its full number of columns.
    EXPECT_EQ(text, QStringLiteral("Tab here\t3\t%1\t0\t1\r\n\tline break\t4\t1\t0\t0\r\n\tplain\t0\t0\t0\t1\r\n").arg(category));

    const QStringList before = Entries();
    ASSERT_TRUE(doc.ImportTextFile(path, nullptr));
    // Importing adds to the dictionary instead of replacing it, so the two rows made by hand come
    // first and the ones read back belong to the next category key.
    EXPECT_EQ(Entries().mid(2), (QStringList{QStringLiteral("%1|4|line break|1||").arg(category + 1),
                                             QStringLiteral("%1|0|plain|||1").arg(category + 1)}));
    EXPECT_FALSE(doc.ExportTabbedList(dir.file(QStringLiteral("no/such/folder/x.kvd")), {category}));
}

TEST_F(WordsTest, OpeningAProjectReadsTheDictionaryFile)
{
    doc.SetDictionaryFile(File(QStringLiteral("Feelings\t0\t1\t0\t0\r\n\tjoy\t0\t0\t0\t0\r\n")));
    // Setting the name comes first because the file is read in the course of opening the project.
    Reopen();
    EXPECT_EQ(doc.FindCategoryByName(QStringLiteral("feelings")), 1);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryEntries), 1);
    Reopen();  // read anew, not added twice
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryCategories), 1);
    doc.SetDictionaryFile(QString());
}

TEST_F(WordsTest, DictionaryFileCasesShiftKeysAndKeepEachWordOncePerCategory)
{
    // Rows are "key|parent|name" and "category|word", keys and parents
    // counted from the largest key the topic held before the read.
    const struct {
        // Shown by SCOPED_TRACE, so a failure names its case.
        const char* name;
        QString text;
        // False writes the text in single bytes without a mark.
        bool utf16;
        QStringList categories;
        QStringList entries;
    } cases[] = {
        {"ids shifted, parents too, top level stays 0",
         QStringLiteral("A\t0\t1\t0\t0\r\nB\t0\t2\t1\t0\r\n\tb\t0\t0\t0\t0\r\n"), true,
         {"1|0|A", "2|1|B"}, {"2|b"}},
        {"entry line before any category is dropped",
         QStringLiteral("\tlost\t0\t0\t0\t0\r\nA\t0\t1\t0\t0\r\n\tkept\t0\t0\t0\t0\r\n"), true, {"1|0|A"}, {"1|kept"}},
        {"a two-field category line keeps the current category",
         QStringLiteral("A\t0\t1\t0\t0\r\n\tx\r\nB\t7\r\n\ty\r\n"), true, {"1|0|A"}, {"1|x", "1|y"}},
        {"a word twice in one category once, in two categories twice",
         QStringLiteral("A\t0\t1\t0\t0\r\n\tw\r\n\tw\r\nB\t0\t2\t0\t0\r\n\tw\r\n"), true, {"1|0|A", "2|0|B"},
         {"1|w", "2|w"}},
        {"a last line without CR LF is not read", QStringLiteral("A\t0\t1\t0\t0\r\n\tlast"), true, {"1|0|A"}, {}},
        {"numbers are labels: keys follow in file order, parents through the same table",
         QStringLiteral("B\t0\t90\t50\t0\r\n\tb\r\nA\t0\t50\t0\t0\r\n\ta\r\nC\t0\t-7\t99\t0\r\n"), true,
         {"1|2|B", "2|0|A", "3|0|C"}, {"1|b", "2|a"}},
        {"without byte order mark: Windows-1252", QStringLiteral("Gr\u00FC\u00DFe\t0\t1\t0\t0\r\n\t\u00E9t\u00E9\r\n"),
         false, {"1|0|Gr\u00FC\u00DFe"}, {"1|\u00E9t\u00E9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left. Keys may still go on rising from case to case,
        // which is why the expected rows hold distances from a base and not keys.
        doc.DeleteAllCategories();
        AddRow(db(), ObjectKind::DictionaryCategories, {{2, QStringLiteral("Old")}});
        const TopicTable* table = db().GetTable(ObjectKind::DictionaryCategories);
        // Taken after "Old" is added and before the import. New keys follow the larger of the last
        // key and the high-water mark: with a base of 7 the first category read gets 8 and is
        // listed as 1.
        const qint32 base = std::max(table->GetLastKey(), table->GetKeyHighWater());
        const qint32 old = table->GetLastKey();
        ASSERT_TRUE(doc.ImportTextFile(File(c.text, c.utf16), nullptr));
        QStringList categories, entries;
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::DictionaryCategories, keys);
        for (const qint32 key : std::as_const(keys)) {
            if (key == old)
                continue;
            // 0 means top level and is kept as it is, since subtracting the base would make it
            // negative. In the case with numbers as labels, B names parent 50 and A, numbered 50,
            // is the second line, so B shows 2 although A comes later. C names 99, which no line
            // carries, and shows 0.
            const qint32 parent = db().GetIntValue(ObjectKind::DictionaryCategories, key, 4);
            categories.append(QStringLiteral("%1|%2|%3")
                                  .arg(key - base)
                                  .arg(parent ? parent - base : 0)
                                  .arg(Value(ObjectKind::DictionaryCategories, key, 2)));
        }
        // The list is used again without being cleared, so this relies on GetAllKeys replacing its
        // contents.
        db().GetAllKeys(ObjectKind::DictionaryEntries, keys);
        const ProjectQueries& queries = doc.GetQueries();
        for (const qint32 key : std::as_const(keys))
            entries.append(QStringLiteral("%1|%2")
                               .arg(queries.IntValue(ObjectKind::DictionaryEntries, key, EntryField::Category) - base)
                               .arg(Value(ObjectKind::DictionaryEntries, key, 3)));
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(WordsTest, ReplacingTheDictionaryRefusesBadFilesAndChangesNothing)
{
    ASSERT_TRUE(doc.ImportTextFile(File(QStringLiteral("Mine\t0\t1\t0\t0\r\n\tkeep\r\n")), nullptr));
    // Compared after each refused file, to show that a refusal leaves the entries as they were.
    const QStringList before = Entries();
    // A picture; bytes without a NUL but with a line end, which once came
    // in as a category named with them; UTF-16 that is no text.
    QByteArray noise;
    // A fixed seed makes the same bytes on every run. The unsigned arithmetic wraps at 32 bits,
    // which is well defined.
    quint32 seed = 91;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 254, so the byte is 1 to 255 and cannot be NUL.
        noise.append(char(1 + (seed >> 16) % 255));
    }
    // Puts a complete line into the noise, so it cannot be refused merely for having no line end.
    noise.insert(60, "\r\n");
    // The lengths are given because the literals contain NUL bytes, at which a plain C string
    // would stop. The last one holds a high surrogate, D800, followed by "A" instead of a low
    // surrogate, which is invalid UTF-16.
    const QByteArray junks[] = {QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), noise,
                                QByteArray("\xFF\xFE\x00\xD8\x41\x00\x0D\x00\x0A\x00", 10)};
    for (const QByteArray& junk : junks) {
        SCOPED_TRACE(junk.toHex().left(40).toStdString());
        const QString bad = dir.file(QStringLiteral("bad.kvd"));
        ASSERT_TRUE(testutil::WriteFile(bad, junk));
        EXPECT_EQ(doc.ReplaceDictionary(bad, nullptr), CKorDoc::DictionaryRead::NotADictionary);
        // Starts as Read, so the check below fails if the import leaves it unset.
        CKorDoc::DictionaryRead added = CKorDoc::DictionaryRead::Read;
        EXPECT_FALSE(doc.ImportTextFile(bad, nullptr, &added));
        EXPECT_EQ(added, CKorDoc::DictionaryRead::NotADictionary);
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryCategories), 1);
        EXPECT_EQ(testutil::ReadFile(bad), junk);
    }
    // A file that cannot be opened is told apart from one that opens but holds no dictionary.
    EXPECT_EQ(doc.ReplaceDictionary(dir.file(QStringLiteral("none.kvd")), nullptr), CKorDoc::DictionaryRead::NotOpened);

    QList<qint32> made;
    EXPECT_EQ(doc.ReplaceDictionary(File(QStringLiteral("New\t0\t1\t0\t0\r\n\tfresh\r\n")), &made),
              CKorDoc::DictionaryRead::Read);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryCategories), 1);
    // The key is taken from the reported list because it goes on from the earlier rows. The line
    // has the word alone, so its number becomes 0 and its flags stay empty.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("%1|0|fresh|||").arg(made.first())});
    // An empty dictionary file is an empty dictionary.
    EXPECT_EQ(doc.ReplaceDictionary(File(QString()), nullptr), CKorDoc::DictionaryRead::Read);
    // The file consists of the byte order mark alone. It counts as a successful read, so the old
    // rows go, unlike with the refused files above.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryCategories), 0);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryEntries), 0);
}

// Names and entries are written as typed: a "%" and a digit in them is no
// place marker for the numbers that follow on the line.
TEST_F(WordsTest, NamesWithPercentSignsReadBackAsWritten)
{
    struct Case {
        QString text;
        QString readBack;   // a TAB is the field separator and is written as a blank
    };
    const QList<Case> cases = {
        {QStringLiteral("Top %1"), QStringLiteral("Top %1")},
        {QStringLiteral("up 5%1"), QStringLiteral("up 5%1")},
        {QStringLiteral("100%"), QStringLiteral("100%")},
        {QStringLiteral("%"), QStringLiteral("%")},
        {QStringLiteral("%%"), QStringLiteral("%%")},
        {QStringLiteral("%L1 and %2"), QStringLiteral("%L1 and %2")},
        {QStringLiteral("%1%2%3%4%5%99"), QStringLiteral("%1%2%3%4%5%99")},
        {QStringLiteral("www.example.org/a%20b"), QStringLiteral("www.example.org/a%20b")},
        {QStringLiteral("tab\t%1"), QStringLiteral("tab %1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const qint32 category =
            AddRow(db(), ObjectKind::DictionaryCategories, {{1, 7}, {2, c.text}, {3, 2}, {4, 0}, {5, 1}});
        AddRow(db(), ObjectKind::DictionaryEntries, {{1, category}, {2, 3}, {3, c.text}, {4, 1}, {5, 0}, {6, 1}});
        const QString path = dir.file(QStringLiteral("percent.kvd"));
        // Holds the keys to export. Each replacement gives the category a new key, so the list is
        // refilled on every pass and the next export uses the current one.
        QList<qint32> made{category};
        // Written and read back twice, as two closes of the window do.
        for (int close = 0; close < 2; ++close) {
            ASSERT_TRUE(doc.ExportTabbedList(path, made));
            made.clear();
            ASSERT_EQ(doc.ReplaceDictionary(path, &made), CKorDoc::DictionaryRead::Read);
            ASSERT_EQ(made.size(), 1);
        }
        // The key is filled in first and the text last. The other way round, a "%1" inside the
        // text would be taken for a marker and replaced by the key. One row is expected because
        // each replacement also removes what the previous case left.
        EXPECT_EQ(Categories(), QStringList{QStringLiteral("%1|7|%2|%1|0|1").arg(made.first()).arg(c.readBack)});
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("%1|3|%2|1||1").arg(made.first()).arg(c.readBack)});
    }
}

TEST_F(WordsTest, ASavedDictionaryReadsBackWholeAtEveryClose)
{
    // Ids from 1 read into a dictionary whose largest key is 10 give 11, 12.
    TopicTable* table = db().GetTable(ObjectKind::DictionaryCategories);
    // Precondition for the next line: the mark may only be raised here, as lowering it below a key
    // in use would spoil the expected 11 and 12.
    ASSERT_LE(std::max(table->GetLastKey(), table->GetKeyHighWater()), 10);
    table->SetKeyHighWater(10);
    QList<qint32> made;
    ASSERT_TRUE(doc.ImportTextFile(File(QStringLiteral("A\t0\t1\t0\t0\r\nB\t0\t2\t1\t0\r\n")), &made));
    EXPECT_EQ(made, (QList<qint32>{11, 12}));
    // B names parent 1, the number of A in the file, and must point to the key A was given.
    EXPECT_EQ(db().GetIntValue(ObjectKind::DictionaryCategories, 12, 4), 11);

    // The window writes the file and reads it back at every close; the file
    // carries the keys, which must not pile up on the high-water mark.
    const QString path = File(QStringLiteral("Big\t0\t1500000000\t0\t0\r\n\tword\t0\t0\t0\t0\r\n"));
    made.clear();
    ASSERT_EQ(doc.ReplaceDictionary(path, &made), CKorDoc::DictionaryRead::Read);
    // The file's number 1500000000 has no influence: the key is the next one after 12.
    ASSERT_EQ(made, QList<qint32>{13});
    for (int close = 0; close < 40; ++close) {
        SCOPED_TRACE(close);
        const qint32 before = made.first();
        ASSERT_TRUE(doc.ExportTabbedList(path, made));
        made.clear();
        ASSERT_EQ(doc.ReplaceDictionary(path, &made), CKorDoc::DictionaryRead::Read);
        // Each round uses up exactly one key, so the 40 rounds end at 53. If the number in the
        // file were added to the mark instead, 1500000000 would pass the 32-bit limit of
        // 2147483647 on the second addition.
        ASSERT_EQ(made, QList<qint32>{before + 1});
        EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryCategories), 1);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryEntries), 1);
    }
    EXPECT_EQ(Value(ObjectKind::DictionaryCategories, made.first(), 2), QStringLiteral("Big"));
}

TEST_F(WordsTest, AReadThatWouldDropCategoriesOrEndsEarlySaysSo)
{
    ASSERT_TRUE(doc.ImportTextFile(File(QStringLiteral("Mine\t0\t1\t0\t0\r\n\tkeep\r\n")), nullptr));
    const QStringList categories = Categories();
    const QStringList entries = Entries();
    // Two categories, one key left: refused whole, the dictionary kept.
    db().GetTable(ObjectKind::DictionaryCategories)->SetKeyHighWater(INT32_MAX - 1);
    const QString two = File(QStringLiteral("A\t0\t1\t0\t0\r\nB\t0\t2\t0\t0\r\n"));
    const QByteArray bytes = testutil::ReadFile(two);
    // The mark leaves only the key 2147483647. A alone would fit, but the file is refused as a
    // whole and not read in part.
    EXPECT_EQ(doc.ReplaceDictionary(two, nullptr), CKorDoc::DictionaryRead::TooManyCategories);
    CKorDoc::DictionaryRead read = CKorDoc::DictionaryRead::Read;
    EXPECT_FALSE(doc.ImportTextFile(two, nullptr, &read));
    EXPECT_EQ(read, CKorDoc::DictionaryRead::TooManyCategories);
    EXPECT_EQ(Categories(), categories);
    EXPECT_EQ(Entries(), entries);
    // The refused file keeps its bytes, so its categories are not lost.
    EXPECT_EQ(testutil::ReadFile(two), bytes);

    // A file cut inside its last line: the complete lines are read, and the
    // caller hears that the file ends early.
    const QString cut = File(QStringLiteral("A\t0\t1\t0\t0\r\n\tx\r\nB\t0\t2\t0"));
    QList<qint32> made;
    doc.DeleteAllCategories();
    // Moves the mark back down after the test above pushed it to the limit, so the next read has
    // keys to spare.
    db().GetTable(ObjectKind::DictionaryCategories)->SetKeyHighWater(100);
    // Not a refusal: the dictionary now holds A. B is missing because its line has no line end.
    EXPECT_EQ(doc.ReplaceDictionary(cut, &made), CKorDoc::DictionaryRead::EndsEarly);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(Value(ObjectKind::DictionaryCategories, made.first(), 2), QStringLiteral("A"));
}

TEST_F(WordsTest, ADictionaryFileThatIsThereButUnreadIsMarkedSoAtOpening)
{
    const QByteArray junk("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const QString bad = dir.file(QStringLiteral("bad.kvd"));
    ASSERT_TRUE(testutil::WriteFile(bad, junk));
    const struct {
        const char* name;
        QString file;
        // True when something exists at the path but cannot be read as a dictionary, be it a
        // binary file or a folder. An absent file does not count as unread.
        bool unread;
    } cases[] = {
        {"binary", bad, true},
        {"a folder", dir.path(), true},
        {"absent", dir.file(QStringLiteral("none.kvd")), false},
        {"readable", File(QStringLiteral("A\t0\t1\t0\t0\r\n")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetDictionaryFile(c.file);
        // The mark is set while the project opens, so each case needs its own reopening after the
        // name is set.
        Reopen();
        EXPECT_EQ(doc.IsDictionaryFileUnread(), c.unread);
    }
    doc.SetDictionaryFile(bad);
    Reopen();
    doc.SetDictionaryFile(dir.file(QStringLiteral("other.kvd")));  // a new name ends it
    // No reopening in between: setting another name is enough to clear the mark.
    EXPECT_FALSE(doc.IsDictionaryFileUnread());
    EXPECT_EQ(testutil::ReadFile(bad), junk);
    doc.SetDictionaryFile(QString());
}

TEST_F(WordsTest, WordsAddedToACategoryKeepEachWordOnce)
{
    const qint32 category = AddRow(db(), ObjectKind::DictionaryCategories, {{2, QStringLiteral("C")}});
    EXPECT_NE(doc.AddCategoryEntry(category, QStringLiteral("there")), 0);
    const QList<qint32> added =
        doc.AddCategoryEntries(category, {QStringLiteral("there"), QStringLiteral(" new "), QStringLiteral("new"),
                                          QString(), QStringLiteral("There")});
    // " new " is trimmed and added, and "There" is added because it differs in case from "there".
    // The existing "there", the second "new" and the empty text are skipped.
    EXPECT_EQ(added.size(), 2);
    EXPECT_EQ(doc.FindEntryInCategory(category, QStringLiteral("new")), added.first());
    // A category key that does not exist gives an empty list.
    EXPECT_TRUE(doc.AddCategoryEntries(category + 99, {QStringLiteral("x")}).isEmpty());
}
