// The portrait's slices of a document: its codings laid over equal slices
// in the four ways the portrait shows them.

#include "retrievalfixture.h"

#include "foundation/codedistribution.h"

namespace retrievaltest {
namespace {

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kBlack = 0x000000;
constexpr quint32 kA = 0x008000;   // code A: palette entry 0
constexpr quint32 kB = 0x800000;   // code B: palette entry 2
constexpr quint32 kC = 0x123456;   // code C: a stored colour

class CodeDistribution : public RetrievalTest {
public:
    qint32 CodingId(const char* label) const
    {
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            if (it.value() == QLatin1String(label))
                return it.key();
        return 0;
    }
};

TEST_F(CodeDistribution, SlicesOfSmallDocuments)
{
    struct Span {
        const char* label;
        char code;   // 'A', 'B' or 'C'
        qint32 start, end;
    };
    struct Expect {
        int first, last;      // slices
        quint32 colour;
        const char* coding;   // label, or null for none
    };
    struct Case {
        const char* name;
        qint32 length;
        int slices;
        CodedStretchOptions options;
        std::vector<Span> spans;
        std::vector<Expect> expected;   // ranges of slices; together they cover every slice
    };
    const quint32 mixAB = MakeColor(0, 64, 64);
    const CodedStretchOptions whole = CodedStretchOption::None;
    const CodedStretchOptions coded = CodedStretchOption::CodedOnly;
    const CodedStretchOptions wholeBlend = CodedStretchOption::Blend;
    const CodedStretchOptions codedBlend = CodedStretchOption::CodedOnly | CodedStretchOption::Blend;
    const std::vector<Case> cases = {
        {"no codings, whole document", 100, 10, whole, {}, {{0, 9, kWhite, nullptr}}},
        // Coded only there is no material: every slice stays 0, painted black.
        {"no codings, coded only", 100, 10, coded, {}, {{0, 9, kBlack, nullptr}}},
        {"no codings, coded only blended", 100, 10, codedBlend, {}, {{0, 9, kBlack, nullptr}}},
        {"no codings, whole document blended", 100, 10, wholeBlend, {}, {{0, 9, kWhite, nullptr}}},
        {"one coding over all, whole", 100, 10, whole, {{"all1", 'C', 0, 99}}, {{0, 9, kC, "all1"}}},
        {"one coding over all, coded", 100, 10, coded, {{"all2", 'C', 0, 99}}, {{0, 9, kC, "all2"}}},
        {"one coding over all, whole blend", 100, 10, wholeBlend, {{"all3", 'C', 0, 99}}, {{0, 9, kC, "all3"}}},
        {"one coding over all, coded blend", 100, 10, codedBlend, {{"all4", 'C', 0, 99}}, {{0, 9, kC, "all4"}}},
        // The common part takes the mean colour and belongs to no single coding.
        {"two codings blended", 100, 10, codedBlend, {{"p1", 'A', 0, 59}, {"q1", 'B', 40, 99}},
         {{0, 3, kA, "p1"}, {4, 5, mixAB, nullptr}, {6, 9, kB, "q1"}}},
        {"two codings, last wins", 100, 10, coded, {{"p2", 'A', 0, 59}, {"q2", 'B', 40, 99}},
         // Not merged: 120 characters of material in slices of 12.
         {{0, 4, kA, "p2"}, {5, 9, kB, "q2"}}},
        // Slice 4 is half A, half white: A unblended.
        {"half white, whole blend", 100, 10, wholeBlend, {{"h1", 'A', 0, 44}},
         {{0, 4, kA, "h1"}, {5, 9, kWhite, nullptr}}},
        // 200,000 / 1,200 characters a slice: 150,000 lies in slice 900.
        {"after a long gap, whole", 200000, 1200, whole, {{"g1", 'B', 150000, 150999}},
         {{0, 899, kWhite, nullptr}, {900, 905, kB, "g1"}, {906, 1199, kWhite, nullptr}}},
        // Coded only the gap holds no material: the two codings share the slices.
        {"after a long gap, coded", 200000, 2, coded, {{"g2", 'A', 0, 999}, {"g3", 'B', 150000, 150999}},
         {{0, 0, kA, "g2"}, {1, 1, kB, "g3"}}},
    };
    qint32 index = 10;
    for (const Case& c : cases) {
        const qint32 document = Document(QString::fromLatin1(c.name), ++index, true,
                                         doctest::RtfOf({QStringLiteral("x")}), DocumentKind::RichText);
        for (const Span& span : c.spans) {
            const qint32 code = span.code == 'A' ? codeA : span.code == 'B' ? codeB : codeC;
            Coding(span.label, document, code, span.start, span.end, 1, 1);
        }
        QList<quint32> colours, codings;
        ASSERT_TRUE(ComputeCodeDistribution(doc, document, c.length, c.slices, c.options, colours, codings, {}, 0))
            << c.name;
        ASSERT_EQ(colours.size(), c.slices) << c.name;
        ASSERT_EQ(codings.size(), c.slices) << c.name;
        for (const Expect& e : c.expected) {
            const quint32 coding = e.coding ? quint32(CodingId(e.coding)) : 0;
            for (int s = e.first; s <= e.last; ++s) {
                EXPECT_EQ(colours[s], e.colour) << c.name << " slice " << s;
                EXPECT_EQ(codings[s], coding) << c.name << " slice " << s;
            }
        }
    }
}

TEST_F(CodeDistribution, PagesOfAPdfFollowEachOther)
{
    // Page 1 holds 21 characters, page 2 11: one slice a character. b6 lies
    // inside a4 and, coming later, wins its slices; b5 on page 2 starts at 21.
    const QStringList pages = {QStringLiteral("0123456789abcdefghijk"), QStringLiteral("xyz-4567890")};
    QList<quint32> colours, codings;
    ASSERT_TRUE(ComputeCodeDistribution(doc, d3, 32, 32, CodedStretchOption::None, colours, codings, pages, 0));
    const auto a4 = quint32(CodingId("a4"));
    const auto b6 = quint32(CodingId("b6"));
    const auto b5 = quint32(CodingId("b5"));
    for (int s = 0; s < 32; ++s) {
        const bool inB6 = s >= 12 && s <= 17;
        const bool page2 = s >= 21;
        EXPECT_EQ(colours[s], inB6 || page2 ? kB : kA) << s;
        EXPECT_EQ(codings[s], page2 ? b5 : inB6 ? b6 : a4) << s;
    }
}

TEST_F(CodeDistribution, CellsOfATableFollowEachOther)
{
    // Two columns: a coding in the second cell of row 0 (page 2) starts
    // after the first cell's four characters.
    const qint32 table = Document(QStringLiteral("T"), 30, true, QByteArray("t"), DocumentKind::RichText);
    Coding("t1", table, codeC, 0, 3, 1, 1, 50, 2);
    QList<quint32> colours, codings;
    const QStringList cells = {QStringLiteral("abcd"), QStringLiteral("efgh")};
    ASSERT_TRUE(ComputeCodeDistribution(doc, table, 8, 8, CodedStretchOption::None, colours, codings, cells, 2));
    EXPECT_EQ(colours.mid(0, 4), QList<quint32>(4, kWhite));
    EXPECT_EQ(colours.mid(4, 4), QList<quint32>(4, kC));
}

TEST_F(CodeDistribution, NoSlicesIsRefused)
{
    QList<quint32> colours{1}, codings{1};
    EXPECT_FALSE(ComputeCodeDistribution(doc, d1, 120, 0, CodedStretchOption::None, colours, codings, {}, 0));
    EXPECT_TRUE(colours.isEmpty());
    SegmentRecordArray none;
    EXPECT_FALSE(SliceCodeDistribution(none, -1, false, false, colours, codings));
}

}  // namespace
}  // namespace retrievaltest
