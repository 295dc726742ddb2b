// The ten retrieval functions over the hand-made project of
// retrievalfixture.h: every expected result below is worked out by hand
// from the codings listed there.

#include "retrievalfixture.h"

#include "foundation/optionsrecord.h"
#include "foundation/richtexthelpers.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/segmentrows.h"
#include "store/topicdatabase.h"
#include "document/activation.h"

#include <functional>
#include <random>
#include <tuple>

namespace retrievaltest {
namespace {

// One row of the function table. `set` takes the fixture as well as the settings because code ids
// exist only once SetUp has built the project, so a case must read them when it runs. `expected`
// is in the notation of Describe.
struct FunctionCase {
    const char* name;
    std::function<void(OptionsRecord&, const RetrievalTest&)> set;
    const char* expected;
};

// Replaces the listed codes instead of adding to them, and keeps the given order and any repeats,
// which the case that lists A twice depends on.
void Codes(OptionsRecord& s, std::initializer_list<qint32> codes)
{
    s.codeIds.assign(codes.begin(), codes.end());
}

// Calls Retrieve directly on the database, bypassing RunRetrieval, so the table checks the rows
// alone and not announcements or activation.
class FunctionTable : public RetrievalTest {
public:
    QString Run(const FunctionCase& c)
    {
        // A fresh record for every case keeps one case's settings out of the next; what a case
        // does not set stays at its default.
        OptionsRecord settings;
        c.set(settings, *this);
        return Describe(retrieval::RetrievalEngine::Retrieve(doc.GetDatabase(), settings));
    }
};

TEST_F(FunctionTable, EachFunctionAndVariantGivesTheRowsWorkedOutByHand)
{
    using T = const RetrievalTest&;
    // In the expected strings a plain label means the row has a code and exactly the range of its
    // coding. A cut or joined range, or a row with code 0, is spelled out as document, code and
    // range instead.
    const std::vector<FunctionCase> cases = {
        // 0: the activated codes; A1 is not activated, D4 not, the area coding is kept.
        {"plain by document", [](OptionsRecord& s, T) { s.sortOrder = 1; },
         "a1 a2 b1 b2 b3 c1 c2 a3 b4 c3 a4 x1 b6 b5"},
        {"plain by document with subcodes", [](OptionsRecord& s, T) { s.l4 = true; },
         "a1 a2 s1 b1 b2 b3 c1 c2 a3 b4 c3 a4 x1 b6 b5"},
        {"plain by code", [](OptionsRecord& s, T) { s.sortOrder = 2; },
         "a1 a2 a3 a4 x1 b1 b2 b3 b4 b6 b5 c1 c2 c3"},
        {"plain by weight, ties by document, page and start", [](OptionsRecord& s, T) { s.sortOrder = 3; },
         "b2 a1 b1 c1 c2 a3 b4 c3 a4 b6 x1 b5 b3 a2"},
        {"plain unsorted keeps the collected order", [](OptionsRecord& s, T) { s.sortOrder = 7; },
         "a1 a2 a3 a4 x1 b1 b2 b3 b4 b6 b5 c1 c2 c3"},
        {"plain within the weight limits",
         [](OptionsRecord& s, T) {
             // Only a2 (10) falls outside. b2 weighs exactly 90 and stays, so the upper limit is
             // inclusive.
             s.weightFilter = true;
             s.weightMinimum = 20;
             s.weightMaximum = 90;
         },
         "a1 b1 b2 b3 c1 c2 a3 b4 c3 a4 x1 b6 b5"},
        {"plain with an upper weight limit",
         [](OptionsRecord& s, T) {
             // The weights of 50 lie just above the limit, which leaves a2 (10) and b3 (30).
             s.weightFilter = true;
             s.weightMinimum = 0;
             s.weightMaximum = 49;
         },
         "a2 b3"},
        {"plain with the document code", [](OptionsRecord& s, T t) { s.documentCode = t.codeC; },
         "a1 a2 b1 b2 b3 c1 c2 a3 b4 c3"},
        // 1: one A segment overlapping two B segments gives two rows; PDF pages apart do not meet.
        {"intersection of A and B",
         [](OptionsRecord& s, T t) {
             // a1 [0,20) meets b1 [10,30) in 10-20 and b2 [15,25) in 15-20; a4 meets b6 in 12-17.
             // a3 ends at 10 where b4 starts, and as ends are exclusive they share nothing. a4 and
             // b5 have common positions but lie on pages 1 and 2.
             s.retrievalFunction = 1;
             Codes(s, {t.codeA, t.codeB});
         },
         "D1:A:10-20 D1:A:15-20 D3p1:A:12-17"},
        {"intersection of A, B and C, repeats removed",
         [](OptionsRecord& s, T t) {
             // a1 with b1 and c1 gives [18,20), and a1 with b2 and c1 gives the same range, so one
             // row is left of the two.
             s.retrievalFunction = 1;
             Codes(s, {t.codeA, t.codeB, t.codeC});
         },
         "D1:A:18-20"},
        {"intersection counts a code listed twice once",
         [](OptionsRecord& s, T t) {
             // If the second A counted as a third code to be met, the result could differ from the
             // plain A and B case above; the expected rows are identical.
             s.retrievalFunction = 1;
             Codes(s, {t.codeA, t.codeB, t.codeA});
         },
         "D1:A:10-20 D1:A:15-20 D3p1:A:12-17"},
        {"intersection of a parent and its listed child with subcodes",
         [](OptionsRecord& s, T t) {
             // With subcodes, A already covers A1, so listing A1 adds no further condition. As a
             // separate third code it would empty the result, since its one coding s1 [52,58)
             // meets no B segment.
             s.retrievalFunction = 1;
             s.l4 = true;
             Codes(s, {t.codeA, t.codeA1, t.codeB});
         },
         "D1:A:10-20 D1:A:15-20 D3p1:A:12-17"},
        {"intersection of one code", [](OptionsRecord& s, T t) {
             // With a single code there is no partner to intersect with, so the result is empty
             // although A has codings.
             s.retrievalFunction = 1;
             Codes(s, {t.codeA});
         },
         ""},
        // 2: the union of each pair, without a code.
        {"outer range of A and B",
         [](OptionsRecord& s, T t) {
             // a1 joined with b1 spans 0-30, with b2 0-25, and a4 joined with b6 0-20. The last
             // range equals that of a4 itself, but the row's code is 0, so it is not printed as
             // a4.
             s.retrievalFunction = 2;
             Codes(s, {t.codeA, t.codeB});
         },
         "D1:0:0-30 D1:0:0-25 D3p1:0:0-20"},
        // 3: touching segments stay.
        {"no overlap of A, B and C",
         [](OptionsRecord& s, T t) {
             // a2 ends at 60 where c2 starts, and a3 ends at 10 where b4 starts; both pairs
             // survive. x1 is absent although no text range reaches it: the area coding appears in
             // the plain function's rows but not here.
             s.retrievalFunction = 3;
             Codes(s, {t.codeA, t.codeB, t.codeC});
         },
         "a2 b3 c2 a3 b4 c3 b5"},
        // 4: every pair of two codes; b1-c1 and b2-c1 give one row.
        {"at least two of A, B and C",
         [](OptionsRecord& s, T t) {
             // The pairs in D1 are a1-b1 10-20, a1-b2 15-20, a1-c1 18-20, and b1-c1 and b2-c1 both
             // 18-22. b1 and b2 overlap too, but they have the same code and so do not make a
             // pair.
             s.retrievalFunction = 4;
             s.minCount = 2;
             Codes(s, {t.codeA, t.codeB, t.codeC});
         },
         "D1:0:10-20 D1:0:15-20 D1:0:18-20 D1:0:18-22 D3p1:0:12-17"},
        {"at least three of A, B and C",
         [](OptionsRecord& s, T t) {
             // Both triples, a1-b1-c1 and a1-b2-c1, give 18-20 and collapse into one row. D3 drops
             // out because it has no C coding.
             s.retrievalFunction = 4;
             s.minCount = 3;
             Codes(s, {t.codeA, t.codeB, t.codeC});
         },
         "D1:0:18-20"},
        // 5: A segments touching a B or C segment are retrieved.
        {"only A among B and C",
         [](OptionsRecord& s, T t) {
             // The code to be retrieved goes in codeA, the codes it must stay clear of in the
             // list. a1 overlaps b1, and a4 overlaps b6, so both are dropped.
             s.retrievalFunction = 5;
             s.codeA = t.codeA;
             Codes(s, {t.codeB, t.codeC});
         },
         "a2 a3"},
        {"only A with subcodes",
         [](OptionsRecord& s, T t) {
             // s1 [52,58) lies inside a2 [50,60), but both now stand for A, so neither rules out
             // the other.
             s.retrievalFunction = 5;
             s.codeA = t.codeA;
             s.l4 = true;
             Codes(s, {t.codeB, t.codeC});
         },
         "a2 s1 a3"},
        {"only a code that does not exist",
         [](OptionsRecord& s, T t) {
             // An id without a code row must give an empty result, not a failure.
             s.retrievalFunction = 5;
             s.codeA = 999;
             Codes(s, {t.codeB});
         },
         ""},
        // 6: equal code orders put the larger code id first (A1 before A).
        {"enclosed in A, P",
         [](OptionsRecord& s, T t) {
             // Variant 0 returns the enclosing segments: a2 [50,60) holds s1 [52,58), and a4
             // [0,20) holds b6 [12,17). a1 [0,20) holds nothing, because b1, b2 and c1 all end
             // after 20.
             s.retrievalFunction = 6;
             s.enclosingCode = t.codeA;
             s.enclosingVariant = 0;
             Codes(s, {t.codeB, t.codeC, t.codeA1});
         },
         "a2 a4"},
        {"enclosed in A, R",
         [](OptionsRecord& s, T t) {
             // Variant 1 returns the enclosed partners of the same two pairs.
             s.retrievalFunction = 6;
             s.enclosingCode = t.codeA;
             s.enclosingVariant = 1;
             Codes(s, {t.codeB, t.codeC, t.codeA1});
         },
         "s1 b6"},
        {"enclosed in A, P then R",
         [](OptionsRecord& s, T t) {
             // Variant 2 merges both sides into one sorted result. s1 comes before a2 despite its
             // later start, since code order is compared before position.
             s.retrievalFunction = 6;
             s.enclosingCode = t.codeA;
             s.enclosingVariant = 2;
             Codes(s, {t.codeB, t.codeC, t.codeA1});
         },
         "s1 a2 a4 b6"},
        // A listed child of the function code belongs to the function code
        // only: it never encloses itself.
        {"enclosed in A with subcodes",
         [](OptionsRecord& s, T t) {
             // s1 now counts as A, so a2 no longer encloses a segment of another code, and both
             // vanish from the result.
             s.retrievalFunction = 6;
             s.enclosingCode = t.codeA;
             s.enclosingVariant = 2;
             s.l4 = true;
             Codes(s, {t.codeB, t.codeC, t.codeA1});
         },
         "a4 b6"},
        // 7: the excluded code's rows never appear.
        {"A and C not overlapping B",
         [](OptionsRecord& s, T t) {
             // b1 overlaps a1 and c1, and b6 overlaps a4, which removes those three. a3 only
             // touches b4 at position 10 and stays.
             s.retrievalFunction = 7;
             s.excludedCode = t.codeB;
             Codes(s, {t.codeA, t.codeC});
         },
         "a2 c2 a3 c3"},
        {"not overlapping no code",
         [](OptionsRecord& s, T t) {
             // Code 0 excludes nothing, so the listed code's segments come back whole.
             s.retrievalFunction = 7;
             s.excludedCode = 0;
             Codes(s, {t.codeC});
         },
         "c1 c2 c3"},
        // 8: C starting in the paragraph where R ends matches at distance 0.
        {"followed by C at distance 0",
         [](OptionsRecord& s, T t) {
             // Variant 1 returns the segments that are followed, not the C segments. a1 ends in
             // paragraph 2, where c1 starts. b1 and b2 run on into paragraph 3, past the start of
             // c1, and still match at 0.
             s.retrievalFunction = 8;
             s.followingCode = t.codeC;
             s.followingDistance = 0;
             s.followingVariant = 1;
             Codes(s, {t.codeA, t.codeB});
         },
         "a1 b1 b2"},
        {"followed by C at distance 1",
         [](OptionsRecord& s, T t) {
             // The distance is an upper limit, so the matches at 0 remain. a2 ends in paragraph 6
             // and c2 starts in 7, which adds it; b4 (2) is three paragraphs from c3 (5) and stays
             // out.
             s.retrievalFunction = 8;
             s.followingCode = t.codeC;
             s.followingDistance = 1;
             s.followingVariant = 1;
             Codes(s, {t.codeA, t.codeB});
         },
         "a1 a2 b1 b2"},
        // 9: overlapping and touching segments are at distance 0.
        {"near C at distance 0",
         [](OptionsRecord& s, T t) {
             // Variant 0 returns the C segments. c2 qualifies because it touches a2 at position
             // 60, although they lie in paragraphs 7 and 6; for function 8 the same pair is at
             // distance 1.
             s.retrievalFunction = 9;
             s.nearCode = t.codeC;
             s.nearDistance = 0;
             s.nearVariant = 0;
             Codes(s, {t.codeA, t.codeB});
         },
         "c1 c2"},
        {"near C at distance 2",
         [](OptionsRecord& s, T t) {
             // The closest listed segment to c3 (paragraph 5) is b4 (paragraph 2), at distance 3,
             // so 2 is the last value that leaves c3 out.
             s.retrievalFunction = 9;
             s.nearCode = t.codeC;
             s.nearDistance = 2;
             s.nearVariant = 0;
             Codes(s, {t.codeA, t.codeB});
         },
         "c1 c2"},
        {"near C at distance 3",
         [](OptionsRecord& s, T t) {
             // 5 - 2 = 3 now reaches the limit exactly and brings in c3.
             s.retrievalFunction = 9;
             s.nearCode = t.codeC;
             s.nearDistance = 3;
             s.nearVariant = 0;
             Codes(s, {t.codeA, t.codeB});
         },
         "c1 c2 c3"},
        {"near C at distance 3, P then R by code",
         [](OptionsRecord& s, T t) {
             // Both sides are returned here. a3 (paragraph 1) is four from c3, and b3 (11) is four
             // from c2 (7), so those two stay out.
             s.retrievalFunction = 9;
             s.nearCode = t.codeC;
             s.nearDistance = 3;
             s.nearVariant = 2;
             s.sortOrder = 2;
             Codes(s, {t.codeA, t.codeB});
         },
         "a1 a2 b1 b2 b4 c1 c2 c3"},
    };
    for (const FunctionCase& c : cases)
        EXPECT_EQ(Run(c), QString::fromLatin1(c.expected)) << c.name;
}

TEST_F(FunctionTable, NoActivatedDocumentRetrievesNothing)
{
    // D4 is already inactive in the fixture, so clearing these three leaves no activated document.
    for (const qint32 document : {d1, d2, d3}) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
        ASSERT_TRUE(row.SetFieldText(DocumentField::State, QStringLiteral("0")));
    }
    for (qint32 function = 0; function <= 9; ++function) {
        OptionsRecord settings;
        settings.retrievalFunction = function;
        // Each function with a code of its own gets an existing one, so an empty result comes from
        // the documents and not from an unset code.
        settings.codeA = settings.enclosingCode = settings.excludedCode = codeA;
        settings.followingCode = settings.nearCode = codeA;
        Codes(settings, {codeB, codeC});
        EXPECT_EQ(doc.RunRetrieval(settings, RetrievalRun::Announce), 0) << function;
    }
    // An empty run still leaves the three activated codes as they were, with no coding activated.
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 3);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codings), 0);
}

TEST_F(FunctionTable, EqualRowsComeOutInOneOrderWhateverTheirInputOrder)
{
    // Rows equal in every sort key but the coding: the coding id decides.
    CSegmentArray rows;
    // The ids are in neither rising nor falling order, so keeping or reversing the input cannot
    // pass the test.
    for (const qint32 coding : {7, 3, 9, 1}) {
        CSegmentRow row;
        row.coding = coding;
        row.document = 5;
        row.code = 2;
        row.weight = 10;
        rows.Add(row);
    }
    for (const qint32 key : {1, 2, 3}) {
        CSegmentArray sorted = rows;
        doc.GetRetrieval().SortRetrievedSegments(nullptr, sorted, key);
        QList<qint32> order;
        for (const CSegmentRow& row : sorted)
            order << row.coding;
        EXPECT_EQ(order, QList<qint32>({1, 3, 7, 9})) << key;
    }
    CSegmentArray unchanged = rows;
    doc.GetRetrieval().SortRetrievedSegments(nullptr, unchanged, 0);  // key of no settings
    EXPECT_EQ(unchanged[0].coding, 7);
}

TEST(SortRows, LargeResultsComeOutAsOneStableSortWouldGiveThem)
{
    // Large results are dealt out to their documents or codes before the
    // rest is sorted; the order must be that of one stable sort by the
    // whole key, also where the short cut cannot be taken.
    struct Case {
        const char* name;
        int rows;
        qint32 idSpread;       // ids drawn from [1, idSpread]
        bool conflictingOrder;  // one id given two orders
    };
    // The cases differ in how many rows share an id and how far apart ids lie: 20000 rows over 300
    // ids repeat every id many times on average, while 5000 ids drawn from two thousand million
    // hardly repeat.
    const Case cases[] = {
        {"below the threshold", 500, 40, false},
        {"dense ids", 20000, 300, false},
        {"sparse ids", 5000, 2000000000, false},
        {"an id with two orders", 20000, 300, true},
    };
    // Reference key, written out independently of SortRows. Ids are negated so that of two equal
    // orders the larger id comes first, and widened to 64 bits beforehand so that the negation
    // cannot overflow.
    const auto key = [](const CSegmentRow& r, qint32 sortKey) {
        const auto document = std::make_tuple(r.documentOrder, -qint64(r.document));
        const auto code = std::make_tuple(r.codeOrder, -qint64(r.code));
        const auto place = std::make_tuple(r.page, r.start, r.end, r.coding);
        return sortKey == retrieval::ByDocument ? std::tuple_cat(document, code, place)
                                                : std::tuple_cat(code, document, place);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed seed makes the generator deliver the same numbers on every run, so a failure
        // can be repeated.
        std::mt19937 random(17);
        const auto below = [&](qint32 n) { return qint32(random() % quint32(n)); };
        CSegmentArray rows;
        for (int i = 0; i < c.rows; ++i) {
            CSegmentRow row;
            row.document = 1 + below(c.idSpread);
            // The order depends on the id alone, so one id has one order, while ids 1 and 98 share
            // order 1 and must be separated by the id.
            row.documentOrder = row.document % 97;  // orders shared by several ids
            row.code = 1 + below(c.idSpread);
            row.codeOrder = row.code % 89;
            row.page = 1 + below(2);
            row.start = below(50);
            row.end = row.start + below(10);
            row.coding = below(30);  // repeated: stability shows
            // The input position, which is not part of the sort key; it identifies a row when the
            // sorted results are compared.
            row.mark = i;
            rows.Add(row);
        }
        // Row 1 takes the ids of row 0 with orders one higher. Grouping by id alone would now be
        // wrong, because rows of the same id belong in two places.
        if (c.conflictingOrder) {
            rows[1].document = rows[0].document;
            rows[1].documentOrder = rows[0].documentOrder + 1;
            rows[1].code = rows[0].code;
            rows[1].codeOrder = rows[0].codeOrder + 1;
        }
        for (const qint32 sortKey : {qint32(retrieval::ByDocument), qint32(retrieval::ByCode)}) {
            CSegmentArray sorted = rows;
            retrieval::SortRows(sorted, sortKey);
            std::vector<CSegmentRow> expected(rows.begin(), rows.end());
            std::stable_sort(expected.begin(), expected.end(), [&](const CSegmentRow& a, const CSegmentRow& b) {
                return key(a, sortKey) < key(b, sortKey);
            });
            // The sizes must agree before the loop, which indexes both sequences by the expected
            // length.
            ASSERT_EQ(sorted.GetSize(), qsizetype(expected.size()));
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(sorted[qsizetype(i)].mark, expected[i].mark) << sortKey << " at " << i;
        }
    }
}

TEST_F(FunctionTable, ManyCodesGiveTheRowsOfCodeByCodeCollection)
{
    // Retrieving most codes reads document by document, or collects codes
    // in their sort order: the rows must be those that collecting code by
    // code in key order and one stable sort give, equal rows included.
    std::mt19937 random(23);
    const auto below = [&](qint32 n) { return qint32(random() % quint32(n)); };
    QList<qint32> documents{d1, d2, d3, d4};
    // Indexes 0 to 7 over 30 documents force ties that the document id must settle. Every fifth
    // document is left inactive, so its codings must not show up.
    for (int i = 0; i < 30; ++i)
        documents << Document(QStringLiteral("R%1").arg(i), below(8), i % 5 != 0, doctest::RtfOf({QStringLiteral("r")}),
                              DocumentKind::RichText);
    QList<qint32> codes{codeA, codeB, codeC, codeA1};
    // Every fourth code is a child of B and every seventh is inactive. K0 is both, so its codings
    // can come in through B only when subcodes are on.
    for (int i = 0; i < 25; ++i)
        codes << Code(QStringLiteral("K%1").arg(i), i % 4 == 0 ? codeB : 0, below(6), i % 7 != 0, 0);
    for (int i = 0; i < 5000; ++i) {
        // Drawn beforehand because both ends need it. The language does not fix the order of the
        // other draws within the call, so the project may differ between compilers; the test
        // tolerates that, as it compares two computed results. A drawn length of 0 gives an empty
        // range.
        const qint32 start = below(40);
        Coding("r", documents.at(below(qint32(documents.size()))), codes.at(below(qint32(codes.size()))), start,
               start + below(5), 1, 1, 10 * below(10));
    }
    struct Case {
        const char* name;
        std::function<void(OptionsRecord&)> set;
    };
    const Case cases[] = {
        {"by document", [](OptionsRecord& s) { s.sortOrder = retrieval::ByDocument; }},
        {"by code", [](OptionsRecord& s) { s.sortOrder = retrieval::ByCode; }},
        {"by document, weights 20 to 60",
         [](OptionsRecord& s) {
             // The random weights are multiples of ten from 0 to 90, so both limits fall on
             // weights that occur.
             s.sortOrder = retrieval::ByDocument;
             s.weightFilter = true;
             s.weightMinimum = 20;
             s.weightMaximum = 60;
         }},
        {"by document, documents with code C",
         [this](OptionsRecord& s) {
             // Keeps only documents that contain a C coding; activated codes other than C are
             // still retrieved from them.
             s.sortOrder = retrieval::ByDocument;
             s.documentCode = codeC;
         }},
        {"by code, with subcodes",
         [](OptionsRecord& s) {
             s.sortOrder = retrieval::ByCode;
             s.l4 = true;
         }},
    };
    // Collected once, since no case changes the activation.
    const QList<qint32> activated = retrieval::RetrievalEngine::CollectActivatedCodes(doc.GetDatabase());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRecord settings;
        c.set(settings);
        const CSegmentArray rows = retrieval::RetrievalEngine::Retrieve(doc.GetDatabase(), settings);
        OptionsRecord byCode = settings;
        // Only the reference collection uses this order. The rows are then sorted by the case's
        // own key below, so both sides end in the same order if the quick paths are right.
        byCode.sortOrder = retrieval::ByWeight;  // neither short cut
        CSegmentArray expected =
            retrieval::RetrievalEngine::CollectRetrievalRows(doc.GetDatabase(), byCode, 0, activated);
        retrieval::SortRows(expected, settings.sortOrder);
        // Guards the test itself: with a small result the paths for large results might not run,
        // and the comparison would prove little.
        ASSERT_GT(expected.GetSize(), 1024);
        ASSERT_EQ(rows.GetSize(), expected.GetSize());
        for (qsizetype i = 0; i < rows.GetSize(); ++i) {
            // Coding ids are unique, so they pin down the order; the other three fields show that
            // rows carry the same code and orders whichever way they were collected.
            ASSERT_EQ(std::tie(rows[i].coding, rows[i].code, rows[i].codeOrder, rows[i].documentOrder),
                      std::tie(expected[i].coding, expected[i].code, expected[i].codeOrder, expected[i].documentOrder))
                << " at " << i;
        }
    }
}

TEST_F(FunctionTable, DuplicatesOnPdfPagesAreRemovedWhereverTheyLie)
{
    // Rows of one document ordered by code before page: the repeat of the
    // first row lies behind a row of another page.
    const auto row = [](qint32 coding, qint32 code, qint32 page) {
        CSegmentRow r;
        r.coding = coding;
        r.document = 1;
        r.code = code;
        r.page = page;
        r.start = 5;
        r.end = 9;
        return r;
    };
    CSegmentArray rows;
    // Row 3 repeats row 1 in document, code, page and range, with row 2 of page 2 between them, so
    // comparing neighbours would miss it. Row 4 differs only in its code. The first of equal rows
    // is kept, and the coding id does not count towards equality.
    for (const CSegmentRow& r : {row(1, 4, 1), row(2, 4, 2), row(3, 4, 1), row(4, 6, 1)})
        rows.Add(r);
    doc.GetRetrieval().RemoveDuplicateRows(rows);
    QList<qint32> kept;
    for (const CSegmentRow& r : rows)
        kept << r.coding;
    EXPECT_EQ(kept, QList<qint32>({1, 2, 4}));
}

/// The plain text of RTF as the control reads it.
QString PlainText(const QByteArray& rtf)
{
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&rtf, false);
    return edit.GetTextRange(0, edit.GetTextLength());
}

TEST_F(FunctionTable, ResultSegmentsLiveInMemoryWithTheirText)
{
    OptionsRecord settings;
    settings.retrievalFunction = 1;
    Codes(settings, {codeA, codeB});
    // Taken before the run, to compare with the count in memory and with the saved file at the
    // end.
    const qint32 codingsBefore = db().GetRowCount(ObjectKind::Codings);
    ASSERT_EQ(doc.RunRetrieval(settings, RetrievalRun::Announce), 3);

    // Announced as result segments after the removal of the old result.
    const std::vector<std::string> calls = log.Take();
    // Ensures there is a first call before front() is used, and that more than the removal was
    // announced.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "pane.OnObjectDeleted(10,0)");
    QList<qint32> ids;
    db().GetAllKeys(ObjectKind::RetrievedSegments, ids);
    ASSERT_EQ(ids.size(), 3);
    // The same ids converted to unsigned, the type the announcement carries. The call is searched
    // for, not expected at a fixed place, because others may surround it.
    const QList<quint32> announced(ids.begin(), ids.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        testutil::FormatCall("pane", "OnObjectsAdded",
                                             {ObjectKind::RetrievedSegments, ObjectKind::Codings, -1}, &announced)),
              calls.end());

    // Nothing reached the codings in memory (nor, below, in the file).
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), codingsBefore);

    // Rich text sliced by positions, with the segment's code and paragraphs.
    const auto value = [&](qint32 id, qint32 field) {
        return db().GetIntValue(ObjectKind::RetrievedSegments, id, field);
    };
    QByteArray text;
    // The second row is D1:A:15-20. Paragraph 2, "L02-abcde", starts at 10, so 15 is its "b" and
    // 19 its paragraph end; hence four letters are compared.
    ASSERT_TRUE(doc.ReadSegmentText(ids[1], text));
    EXPECT_EQ(PlainText(text).left(4), QStringLiteral("bcde"));
    EXPECT_EQ(value(ids[1], CodingField::Code), codeA);
    // The segment has its own paragraphs: a1 runs over 1-2, but the part 15-20 lies wholly in 2.
    EXPECT_EQ(value(ids[1], CodingField::StartPara), 2);
    EXPECT_EQ(value(ids[1], CodingField::FinishPara), 2);
    // PDF text by the page's character indexes, after a line end.
    ASSERT_TRUE(doc.ReadSegmentText(ids[2], text));
    // "Alpha beta" takes indexes 0 to 9 and "Gamma" starts at 12, so the line end counts as two
    // positions.
    EXPECT_EQ(PlainText(text), QStringLiteral("Gamma"));
    EXPECT_EQ(value(ids[2], retrieval::CodingExtraField::Page), 1);

    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 3);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codings), 3);

    // The next run replaces them.
    settings.retrievalFunction = 0;
    // The codes still listed do not matter to function 0. Of the 17 codings, s1 (inactive code)
    // and a5 and b7 (inactive document) drop out, which leaves 14.
    EXPECT_EQ(doc.RunRetrieval(settings, RetrievalRun::Announce), 14);
    // A plain result refers to the codings themselves, so no result segments remain, and an id
    // from the previous run can no longer be read.
    EXPECT_EQ(db().GetRowCount(ObjectKind::RetrievedSegments), 0);
    EXPECT_FALSE(doc.ReadSegmentText(ids[2], text));

    // Produces result segments again before closing, so the check of the file has something that
    // could have leaked into it.
    settings.retrievalFunction = 2;
    ASSERT_EQ(doc.RunRetrieval(settings, RetrievalRun::Announce), 3);
    frame.ExitCommand();
    EXPECT_EQ(doctest::QueryRows(path, QStringLiteral("SELECT COUNT(*) FROM Codings")),
              QStringList({QString::number(codingsBefore)}));
}

TEST_F(FunctionTable, CountingRunChangesNothing)
{
    OptionsRecord settings;
    settings.retrievalFunction = 5;
    settings.codeA = codeA;
    Codes(settings, {codeB, codeC});
    // A real run first, so there is a result that the counting runs could disturb.
    ASSERT_EQ(doc.RunRetrieval(settings, RetrievalRun::Announce), 2);
    // Empties the log, so that a call found later must come from a counting run.
    log.Take();
    QList<qint32> segments;
    db().GetAllKeys(ObjectKind::RetrievedSegments, segments);
    QByteArray text;
    ASSERT_TRUE(doc.ReadSegmentText(segments[0], text));

    OptionsRecord other;
    other.retrievalFunction = 1;
    Codes(other, {codeA, codeB});
    // Counts of 3 and 14 both differ from the 2 rows of the standing result, so a count taken from
    // that result would be noticed.
    EXPECT_EQ(doc.RunRetrieval(other, RetrievalRun::CountOnly), 3);
    other.retrievalFunction = 0;
    EXPECT_EQ(doc.RunRetrieval(other, RetrievalRun::CountOnly), 14);

    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codings), 2);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 3);
    QList<qint32> after;
    db().GetAllKeys(ObjectKind::RetrievedSegments, after);
    // Equal keys show that the segments were neither removed nor created anew under other ids; the
    // text read again shows that their content is still there.
    EXPECT_EQ(after, segments);
    QByteArray again;
    ASSERT_TRUE(doc.ReadSegmentText(segments[0], again));
    EXPECT_EQ(again, text);
}

TEST_F(FunctionTable, PlainRunAnnouncesTheCodingsInResultOrder)
{
    OptionsRecord settings;
    // Heavier codings come first. a2 was created before b3, so announcing by id, or in document
    // order, would give the reverse of what is expected.
    settings.sortOrder = 3;
    settings.weightFilter = true;
    settings.weightMinimum = 0;
    settings.weightMaximum = 49;
    ASSERT_EQ(doc.RunRetrieval(settings, RetrievalRun::Announce), 2);
    // By weight: b3 (30) before a2 (10).
    const QList<quint32> ids = {quint32(labels.key(QStringLiteral("b3"))), quint32(labels.key(QStringLiteral("a2")))};
    // The entire log is compared, so an additional call would fail too. The codings are announced
    // under their own kind, not as result segments, and still after the removal of the old result.
    EXPECT_EQ(log.Take(),
              std::vector<std::string>({
                  "pane.OnObjectDeleted(10,0)",
                  "owner.OnObjectDeleted(10,0)",
                  testutil::FormatCall("pane", "OnObjectsAdded", {ObjectKind::Codings, ObjectKind::Codings, -1}, &ids),
              }));
}

}  // namespace
}  // namespace retrievaltest
