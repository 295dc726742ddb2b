// Word frequencies into the word table, per document and per set, of the
// retrieved segments only, and the tag cloud's classes and RTF.

#include "dictionary/wordfrequency.h"

#include "common/pdfbuilder.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/objectstest.h"
#include "document/rowfields.h"
#include "document/wordcounts.h"
#include "document/wordcountoptions.h"
#include "foundation/orderedwork.h"
#include "foundation/tabledata.h"
#include "store/topictable.h"


#include <gtest/gtest.h>

#include <map>

namespace {

using rowfields::IntOf;
using rowfields::TextOf;

// The blank after \fs20 ends that control word and is not part of the text, so the document text
// starts with the first character given. The text goes in unescaped: it must hold no braces or
// backslashes.
QByteArray Rtf(const char* text)
{
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + text + "}";
}

/// A word's row of the word table: frequency, percentage and its group cells.
struct WordRow {
    qint32 frequency = 0;
    double percentage = 0;
    qint32 length = 0;
    std::map<qint32, qint32> groups;  // column id - 100000000 to count
};

// Fixture with a document that has one group and uses this object's own word counter. A test adds
// documents, dictionary entries and sets through the helpers, runs a count and compares the word
// table as Table() reads it back. The ids that the helpers return are the ones expected in the
// group columns and in the list of kept documents.
class WordFrequencyTest : public doctest::ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        doc.SetWordCounter(&counter);
        group = doc.NewDocumentGroupNamed(QStringLiteral("G"));
        ASSERT_TRUE(group);
    }
    void TearDown() override
    {
        // The document was given the address of a member of this class, and such members are
        // destroyed before those of the base class. Taking the counter away first leaves no
        // dangling pointer.
        doc.SetWordCounter(nullptr);
        // The limit is global and one test changes it. Resetting it here also works when a failed
        // ASSERT leaves that test early.
        SetOrderedWorkThreadLimit(-1);
        ObjectsTest::TearDown();
    }

    qint32 Text(const char* name, const char* text)
    {
        return doc.NewDocument(group, QString::fromLatin1(name), Rtf(text), QString());
    }
    qint32 Category(const char* name)
    {
        return doctest::AddRow(db(), ObjectKind::DictionaryCategories, {{CategoryField::Name, QString::fromLatin1(name)}});
    }
    qint32 Entry(qint32 category, const char* text)
    {
        return doctest::AddRow(db(), ObjectKind::DictionaryEntries,
                               {{EntryField::Category, category}, {EntryField::Text, QString::fromLatin1(text)}});
    }
    // A set is a row of its own plus one member row per document, so a document can belong to
    // several sets.
    qint32 Set(const char* name, const QList<qint32>& documents)
    {
        const qint32 set = doctest::AddRow(db(), ObjectKind::DocumentSets,
                                           {{GroupField::State, 0}, {GroupField::Name, QString::fromLatin1(name)}});
        for (const qint32 document : documents)
            doctest::AddRow(db(), ObjectKind::DocumentSetMembers,
                            {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, document}});
        return set;
    }
    void Count(qint32 unit, const CSegmentArray* segments = nullptr, WordCountSettings settings = {})
    {
        // The settings are replaced on each call, so a test that passes none gets the defaults and
        // not what its previous count used.
        doc.SetWordCountSettings(settings);
        doc.GetWordCounter().CountWordsAll(doc, unit, segments);
    }
    /// The table by word.
    std::map<QString, WordRow> Table()
    {
        // Rows are keyed by their word, so two rows with the same word would be merged here
        // unnoticed. A test that cares about this has to check the row count of the table too.
        std::map<QString, WordRow> rows;
        TopicTable* table = db().GetTable(ObjectKind::WordFrequencies);
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::WordFrequencies, keys);
        for (const qint32 key : std::as_const(keys)) {
            RowBuffer row;
            EXPECT_TRUE(db().ReadRow(ObjectKind::WordFrequencies, key, row, false));
            WordRow& word = rows[TextOf(row, WordTableField::Word)];
            word.length = IntOf(row, 3);
            word.frequency = IntOf(row, 4);
            FieldValue value;
            if (row.GetFieldValue(5, value))
                word.percentage = value.GetReal();
            for (int f = 0; f < table->Fields().Count(); ++f) {
                const qint32 id = table->Fields().GetAt(f)->ID;
                // A group column has the id of its document or set plus 100000000: the column of
                // document 7 is 100000007. Zero cells are left out, so an expected map lists just
                // the groups in which the word occurs.
                if (id > 100000000 && IntOf(row, id))
                    word.groups[id - 100000000] = IntOf(row, id);
            }
        }
        return rows;
    }

    doctest::WordCountOptions options;
    dictionary::WordFrequencyCounter counter;
    qint32 group = 0;
};

}  // namespace

// The stop list holds "the" in lower case and must also drop "The", even when counting is
// case-sensitive. Case sensitivity decides merely whether "Cat" and "cat" share a row.
TEST_F(WordFrequencyTest, StopListCaseAndLengthRules)
{
    const QString word63(63, u'w'), word64(64, u'v');
    const struct {
        const char* text;
        bool caseSensitive;
        std::map<QString, qint32> expected;
    } cases[] = {
        {"The the cat", false, {{QStringLiteral("cat"), 1}}},
        {"The the cat", true, {{QStringLiteral("cat"), 1}}},  // the stop-list test lower-cases
        {"Cat cat dog", false, {{QStringLiteral("cat"), 2}, {QStringLiteral("dog"), 1}}},
        {"Cat cat dog", true, {{QStringLiteral("Cat"), 1}, {QStringLiteral("cat"), 1}, {QStringLiteral("dog"), 1}}},
    };
    doc.SetWordList(QStringLiteral("the"), false);
    qint32 previous = 0;
    for (const auto& c : cases) {
        // The text of the previous case has to go first, or its words would be added to this
        // count.
        if (previous) {
            ASSERT_TRUE(doc.DeleteItems({{ObjectKind::Documents, previous}}));
        }
        previous = Text("T", c.text);
        g_dictioOptions.SetValueText(DictioOption::CaseSensitive, c.caseSensitive ? QStringLiteral("1") : QStringLiteral("0"));
        Count(WordCountUnit::All);
        std::map<QString, qint32> counts;
        for (const auto& [word, row] : Table())
            counts[word] = row.frequency;
        EXPECT_EQ(counts, c.expected) << c.text << " case " << c.caseSensitive;
    }
    // The option is global and the counts below rely on it being off: "The" and "the" must fall
    // into one row.
    g_dictioOptions.SetValueText(DictioOption::CaseSensitive, QStringLiteral("0"));

    // The stop list's own case: one word, all of the count.
    ASSERT_TRUE(doc.DeleteItems({{ObjectKind::Documents, previous}}));
    Text("T", "The the cat");
    Count(WordCountUnit::All);
    const auto rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(QStringLiteral("cat")).frequency, 1);
    // The stopped words are not part of the total either: "cat" is 1 of 1 word and not 1 of 3.
    EXPECT_DOUBLE_EQ(rows.at(QStringLiteral("cat")).percentage, 100.0);
    EXPECT_EQ(doc.GetTotalWordCount(), 1);

    // Without the stop list "the" counts; a word of 63 units is kept whole, of 64 never.
    const QByteArray text = ("the " + word63 + " " + word64).toLatin1();
    Text("L", text.constData());
    WordCountSettings settings;
    settings.useStopList = false;
    Count(WordCountUnit::All, nullptr, settings);
    const auto more = Table();
    // Both documents are counted now: two from "The the cat" and one from the new text.
    EXPECT_EQ(more.at(QStringLiteral("the")).frequency, 3);
    EXPECT_EQ(more.at(word63).length, 63);
    EXPECT_EQ(more.count(word64), 0u);
    // The total is 5: "the" three times, "cat" and the word of 63 units. One in five is 20
    // percent, so the word of 64 units is missing from the total as well.
    EXPECT_DOUBLE_EQ(more.at(QStringLiteral("cat")).percentage, 20.0);
    // A minimum length leaves short words out.
    settings.minChars = 4;
    // "the" and "cat" have three characters and drop out, which leaves the word of 63 units as the
    // single row.
    Count(WordCountUnit::All, nullptr, settings);
    EXPECT_EQ(Table().size(), 1u);
}

// Checks the group columns for documents and then for sets, where the same documents give other
// totals because a document counts once for each set it is in.
TEST_F(WordFrequencyTest, PerDocumentAndPerSetColumnsHoldTheirOwnCounts)
{
    const qint32 a = Text("A", "red red blue");
    const qint32 b = Text("B", "blue green");
    const qint32 c = Text("C", "black");
    // A picture and a PDF: the picture adds nothing, the PDF its pages.
    ASSERT_NE(doc.NewExternalDocument(group, QStringLiteral("P"), QByteArray("\x89PNG\r\n", 6), DocumentKind::Picture), 0);
    const qint32 pdf = doc.NewExternalDocument(
        group, QStringLiteral("S"),
        testutil::MakePdf(QSizeF(400, 300), {testutil::TextLines({QStringLiteral("red")}),
                                             testutil::TextLines({QStringLiteral("green")})}),
        DocumentKind::Pdf);
    ASSERT_TRUE(a && b && c && pdf);

    // The table must be the same whatever the thread limit, so the whole check runs once with
    // each.
    for (const int threads : {0, 3}) {
        SetOrderedWorkThreadLimit(threads);
        Count(WordCountUnit::PerDocument);
        auto rows = Table();
        ASSERT_EQ(rows.size(), 4u) << threads;
        EXPECT_EQ(rows[QStringLiteral("red")].frequency, 3);
        EXPECT_EQ(rows[QStringLiteral("red")].groups, (std::map<qint32, qint32>{{a, 2}, {pdf, 1}}));
        EXPECT_EQ(rows[QStringLiteral("blue")].groups, (std::map<qint32, qint32>{{a, 1}, {b, 1}}));
        EXPECT_EQ(rows[QStringLiteral("green")].groups, (std::map<qint32, qint32>{{b, 1}, {pdf, 1}}));
        // Three words from A, two from B, one from C and one from each of the two PDF pages. "red"
        // is 3 of these 8, or 37.5 percent.
        EXPECT_EQ(doc.GetTotalWordCount(), 8);
        EXPECT_DOUBLE_EQ(rows[QStringLiteral("red")].percentage, 37.5);
        EXPECT_EQ(doc.GetKeptDocuments().size(), 5);  // all documents, the picture too
    }

    // Per set: b lies in both sets and counts twice; c in none, not at all.
    const qint32 one = Set("One", {a, b});
    const qint32 two = Set("Two", {b});
    Count(WordCountUnit::PerSet);
    auto rows = Table();
    ASSERT_EQ(rows.size(), 3u);
    // Set One has "blue" from A and from B, and set Two has it from B again: 2 + 1 = 3, although
    // the texts hold it twice.
    EXPECT_EQ(rows[QStringLiteral("blue")].frequency, 3);
    EXPECT_EQ(rows[QStringLiteral("blue")].groups, (std::map<qint32, qint32>{{one, 2}, {two, 1}}));
    EXPECT_EQ(rows[QStringLiteral("green")].groups, (std::map<qint32, qint32>{{one, 1}, {two, 1}}));
    // Set One gives 3 words from A and 2 from B, set Two gives the 2 from B again. C and the PDF
    // are in no set and add nothing.
    EXPECT_EQ(doc.GetTotalWordCount(), 7);
    EXPECT_EQ(rows.count(QStringLiteral("black")), 0u);

    // Only activated documents.
    doc.GetActivation().ActivateDocument(c, true, ActivationOption::None);
    WordCountSettings settings;
    settings.onlyActivated = true;
    Count(WordCountUnit::All, nullptr, settings);
    rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[QStringLiteral("black")].frequency, 1);
    // The kept documents are those of this count, not the longer list of an earlier one.
    EXPECT_EQ(doc.GetKeptDocuments(), QList<qint32>{c});
}

// Here the rows come from hits of dictionary entries that the test adds itself, without counting
// any text. The order matters: prepare the table with the documents that are to have columns, set
// the document, add the hits, and finish, since the shares need the final total.
TEST_F(WordFrequencyTest, AnEntrysHitsMakeARowWithItsColumnAndGetTheirShareAtTheEnd)
{
    const qint32 a = Text("A", "calm");
    const qint32 b = Text("B", "storm");
    const qint32 category = Category("Weather");
    const qint32 calm = Entry(category, "calm");
    const qint32 storm = Entry(category, "storm");
    doc.PrepareWordTable({a, b}, ObjectKind::Documents);
    counter.SetDocument(&doc);
    counter.AddWordHits(calm, a, 2);
    // Column 0 stands for no group: the hit counts in the frequency and the total, but no group
    // cell is filled.
    counter.AddWordHits(storm, 0, 1);
    counter.FinishWordHits(doc);
    counter.SetDocument(nullptr);
    const auto rows = Table();
    ASSERT_EQ(rows.size(), 2u);
    const WordRow& calmRow = rows.at(QStringLiteral("calm"));
    EXPECT_EQ(calmRow.frequency, 2);
    EXPECT_EQ(calmRow.length, 4);
    EXPECT_EQ(calmRow.groups, (std::map<qint32, qint32>{{a, 2}}));
    // 2 of 3 hits, expected as a percentage rounded to two decimals, and not as 66.666...
    EXPECT_DOUBLE_EQ(calmRow.percentage, 66.67);
    const WordRow& stormRow = rows.at(QStringLiteral("storm"));
    EXPECT_EQ(stormRow.frequency, 1);
    EXPECT_TRUE(stormRow.groups.empty());
    EXPECT_DOUBLE_EQ(stormRow.percentage, 33.33);
    EXPECT_EQ(doc.GetTotalWordCount(), 3);
    QList<qint32> keys;
    db().GetAllKeys(ObjectKind::WordFrequencies, keys);
    // Each row must also refer back to the entry whose hits made it.
    for (const qint32 key : std::as_const(keys))
        EXPECT_EQ(db().GetIntValue(ObjectKind::WordFrequencies, key, WordTableField::Entry),
                  rowfields::TextOfKey(db(), ObjectKind::WordFrequencies, key, WordTableField::Word) == u"calm" ? calm
                                                                                                             : storm);
}

// Hits of one entry in two documents must add to the same row: the second call finds the row of
// the first, fills another column and raises the frequency to 1 + 3 = 4.
TEST_F(WordFrequencyTest, AnEntryHitInSeveralColumnsKeepsOneRow)
{
    const qint32 a = Text("A", "calm");
    const qint32 b = Text("B", "calm calm calm");
    const qint32 category = Category("Weather");
    const qint32 calm = Entry(category, "calm");
    doc.PrepareWordTable({a, b}, ObjectKind::Documents);
    counter.SetDocument(&doc);
    counter.AddWordHits(calm, a, 1);
    counter.AddWordHits(calm, b, 3);
    counter.FinishWordHits(doc);
    counter.SetDocument(nullptr);
    // Asked of the table directly, because Table() would hide a second row for the same word.
    EXPECT_EQ(db().GetRowCount(ObjectKind::WordFrequencies), 1);
    const auto rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    const WordRow& row = rows.at(QStringLiteral("calm"));
    EXPECT_EQ(row.frequency, 4);
    EXPECT_EQ(row.groups, (std::map<qint32, qint32>{{a, 1}, {b, 3}}));
    EXPECT_DOUBLE_EQ(row.percentage, 100.0);
}

TEST_F(WordFrequencyTest, OnlyTheRetrievedSegmentsAreCounted)
{
    const qint32 a = Text("A", "alpha beta gamma delta");
    const qint32 b = Text("B", "beta beta");
    const qint32 c = Text("C", "omega");
    for (const qint32 d : {a, b, c})
        doc.GetActivation().ActivateDocument(d, true, ActivationOption::None);
    CSegmentArray segments;
    CSegmentRow row;
    row.document = a;
    // The end is exclusive: "beta" starts at 6, "gamma" covers 11 to 15, so 16 is the position
    // after its last letter.
    row.start = 6;  // "beta gamma"
    row.end = 16;
    segments.Add(row);
    row.document = b;
    row.start = 0;
    row.end = 4;
    segments.Add(row);
    WordCountSettings settings;
    settings.onlySegments = true;
    // A made-up id that the count has to replace; if it were still there afterwards, the list was
    // not updated.
    doc.GetKeptDocuments() = {99};
    Count(WordCountUnit::All, &segments, settings);
    const auto rows = Table();
    ASSERT_EQ(rows.size(), 2u);
    // One "beta" from the segment of A and one from B, whose second "beta" lies outside its
    // segment.
    EXPECT_EQ(rows.at(QStringLiteral("beta")).frequency, 2);
    EXPECT_EQ(rows.at(QStringLiteral("gamma")).frequency, 1);
    // c has no segment: not among the counted documents.
    EXPECT_EQ(doc.GetKeptDocuments(), (QList<qint32>{a, b}));

    // Nothing counted: the table stays empty and the total keeps its value.
    CSegmentArray none;
    EXPECT_FALSE(doc.GetWordCounter().CountWordsInDocuments(doc, {c}, {}, WordCountUnit::All, &none));
    // Still 2 + 1 from the count before.
    EXPECT_EQ(doc.GetTotalWordCount(), 3);
}

// Runs each unit with and without segments on the same three documents. The list of kept documents
// and the total can differ in what they cover: per set, B is listed once but its word counts
// twice.
TEST_F(WordFrequencyTest, EveryUnitListsTheDocumentsItCounted)
{
    const qint32 a = Text("A", "red blue");
    const qint32 b = Text("B", "green");
    const qint32 c = Text("C", "black");
    for (const qint32 d : {a, b, c})
        doc.GetActivation().ActivateDocument(d, true, ActivationOption::None);
    // b lies in both sets and is listed once; c lies in none.
    Set("One", {a, b});
    Set("Two", {b});
    CSegmentArray segments;
    CSegmentRow row;
    row.document = a;
    row.start = 0;  // "red"
    row.end = 3;
    segments.Add(row);
    // The start stays 0 from the row before, so this segment is the whole of "black".
    row.document = c;
    row.end = 5;
    segments.Add(row);
    // Per set without segments, One gives three words and Two gives one, hence 4 from two
    // documents. With segments, "red" alone is left: B has no segment, and C has one but is in no
    // set.
    const struct {
        const char* name;
        qint32 unit;
        bool onlySegments;
        QList<qint32> counted;
        qint64 words;
    } cases[] = {
        {"all", WordCountUnit::All, false, {a, b, c}, 4},
        {"per document", WordCountUnit::PerDocument, false, {a, b, c}, 4},
        {"per set", WordCountUnit::PerSet, false, {a, b}, 4},
        {"all, segments", WordCountUnit::All, true, {a, c}, 2},
        {"per document, segments", WordCountUnit::PerDocument, true, {a, c}, 2},
        {"per set, segments", WordCountUnit::PerSet, true, {a}, 1},
    };
    for (const auto& k : cases) {
        WordCountSettings settings;
        settings.onlySegments = k.onlySegments;
        doc.GetKeptDocuments() = {99};
        Count(k.unit, &segments, settings);
        EXPECT_EQ(doc.GetKeptDocuments(), k.counted) << k.name;
        EXPECT_EQ(doc.GetTotalWordCount(), k.words) << k.name;
    }
}

// A word's size and colour depend on its count relative to the others and not on the count alone:
// the largest word gets 900 twips with a count of 10 in one cloud and 1180 with a count of 7 in
// the next.
TEST(TagCloudTest, ClassesGiveSizeAndColour)
{
    const auto cloud = [](const std::map<QString, qint32>& counts) {
        WordCounts words;
        for (const auto& [word, count] : counts)
            words[word] = count;
        return dictionary::TagCloudWords(words);
    };
    // Red is in the lowest byte and blue in the third, so (0, 25, 155) is 0x9B1900.
    const auto rgb = [](int r, int g, int b) { return quint32(r) | quint32(g) << 8 | quint32(b) << 16; };
    auto words = cloud({{QStringLiteral("b"), 5}, {QStringLiteral("a"), 10}, {QStringLiteral("c"), 1}});
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0].word, QStringLiteral("a"));
    EXPECT_EQ(words[0].twips, 900);
    EXPECT_EQ(words[0].color, rgb(0, 25, 155));
    EXPECT_EQ(words[1].twips, 480);
    EXPECT_EQ(words[1].color, rgb(90, 100, 215));
    EXPECT_EQ(words[2].twips, 200);
    EXPECT_EQ(words[2].color, rgb(150, 150, 255));

    words = cloud({{QStringLiteral("a"), 7}, {QStringLiteral("b"), 1}});
    EXPECT_EQ(words[0].twips, 1180);
    EXPECT_EQ(words[0].color, rgb(35, 50, 110));
    // Below threshold + 3 the step is 1, not 0.
    words = cloud({{QStringLiteral("a"), 2}, {QStringLiteral("b"), 1}});
    EXPECT_EQ(words[0].twips, 480);
    EXPECT_EQ(words[1].twips, 340);

    // 55 words counted 1 to 55: the 50 largest; a tie at the 50th makes 51.
    std::map<QString, qint32> many;
    // The words w00 to w54 get the counts 1 to 55, so the 50 largest are w05 to w54 with counts
    // from 6 up.
    for (int i = 0; i < 55; ++i)
        many[QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'))] = i + 1;
    EXPECT_EQ(cloud(many).size(), 50);
    // Now w00 ties with w05 at 6, the smallest count that still gets in. Neither is preferred, so
    // both are in the cloud.
    many[QStringLiteral("w00")] = 6;
    EXPECT_EQ(cloud(many).size(), 51);
    EXPECT_EQ(cloud({}).size(), 0);
}

// The texts give the counts 10, 5 and 1 of the first cloud above, so the same sizes and colours
// must appear in the RTF.
TEST_F(WordFrequencyTest, TheTagCloudIsRtfAndFillsTheWordTable)
{
    const qint32 a = Text("A", "a a a a a a a a a a b b b b b");
    const qint32 b = Text("B", "c");
    QByteArray rtf;
    doc.GetKeptDocuments() = {99};
    doc.GetWordCounter().CollectWords(doc, {a, b}, rtf);
    const QString text = QString::fromLatin1(rtf);
    // "a b c " in Verdana, each blank at 10 pt in its word's colour.
    EXPECT_TRUE(text.contains(QStringLiteral("{\\f1\\fnil\\fcharset0 Verdana;}"))) << text.toStdString();
    // The empty entry before the first semicolon is colour 0, the default, so the colours of the
    // words start at \cf1.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "{\\colortbl ;\\red0\\green25\\blue155;\\red90\\green100\\blue215;\\red150\\green150\\blue255;}")));
    // RTF sizes are half points and a twip is a twentieth of a point: 900 twips are 45 pt or
    // \fs90, and 480 are \fs48. Of the two blanks after \fs20, the first ends the control word and
    // the second is text. "c" is 10 pt itself and so needs no size of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("\\f1\\fs90\\cf1 a\\fs20  \\fs48\\cf2 b\\fs20  \\cf3 c ")));
    EXPECT_EQ(Table().size(), 3u);
    EXPECT_EQ(doc.GetTotalWordCount(), 16);
    // The word list's title counts these documents, not the last count's.
    EXPECT_EQ(doc.GetKeptDocuments(), (QList<qint32>{a, b}));

    // Nothing to count: no cloud.
    QByteArray none;
    doc.GetWordCounter().CollectWords(doc, {}, none);
    EXPECT_TRUE(none.isEmpty());
}
