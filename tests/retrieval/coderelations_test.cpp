// Code relations, the typology table and coded stretches over the
// hand-made project of retrievalfixture.h.

#include "retrievalfixture.h"

#include "common/recordingwaithost.h"
#include "foundation/waitwindow.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "retrieval/segmentrows.h"

#include <map>
#include <random>
#include <set>
#include "store/topicdatabase.h"

namespace retrievaltest {
namespace {

/// Overlap or, with proximity, nearness, in every document.
CodeRelationOptions Relation(bool proximity)
{
    // The distance travels separately from these options. In overlap mode it has no effect: the
    // test of handed-in tables gets the same cells with distance 1 as with 0.
    return proximity ? CodeRelationOption::Proximity : CodeRelationOption::None;
}

/// The relation matrix as rows x columns cells, every cell held.
void DenseMatrix(CKorDoc& doc, QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows, QList<qint32>& counts,
                 QList<qint32>& documents, CodeRelationOptions options, qint32 distance)
{
    // The engine fills sparse tables, and the dense lists are then assigned whole, so what the
    // caller's lists held before plays no part. In the result, row r and column c stand at r *
    // columns.size() + c. The counters of the column entries are filled in as well, and callers
    // read them after the call.
    SparseCells sparseCounts, sparseDocuments;
    doc.GetRetrieval().ComputeCodeRelationsMatrix(doc, columns, rows, sparseCounts, sparseDocuments, options, distance);
    counts = sparseCounts.ToDense();
    documents = sparseDocuments.ToDense();
}

class CodeRelations : public RetrievalTest {
public:
    // The order given is kept and a code named twice gives two entries, because the tests find
    // their cells by position. Each counter starts at 0.
    QList<CodeRelationEntry> Entries(std::initializer_list<qint32> codes)
    {
        QList<CodeRelationEntry> entries;
        for (const qint32 code : codes)
            entries.append({code, 0});
        return entries;
    }
    // Picks out the counters in entry order, so that a whole axis can be compared in one
    // expectation. In proximity mode a counter can be smaller than the pair count of the same
    // code, such as 5 against 9 for B at distance 0.
    static QList<qint32> Counters(const QList<CodeRelationEntry>& entries)
    {
        QList<qint32> counters;
        for (const CodeRelationEntry& entry : entries)
            counters << entry.counter;
        return counters;
    }
};

TEST_F(CodeRelations, OverlapAndProximityCountPairsCodingsAndDocuments)
{
    struct Case {
        const char* name;
        CodeRelationOptions options;
        qint32 distance;
        // Entry A is the code under test itself. It has no relation with itself, so the first
        // number of each list is 0.
        QList<qint32> counters, counts, documents;  // for entries A, B, C
    };
    // A against B: a1-b1, a1-b2 (D1), a4-b6 (D3 page 1), a5-b7 (D4); a3-b4
    // only touch; b5 lies on another page. A against C: a1-c1.
    const std::vector<Case> cases = {
        {"overlap", CodeRelationOption::None, 0, {0, 4, 1}, {0, 4, 1}, {0, 3, 1}},
        {"overlap in activated documents", CodeRelationOption::ActivatedOnly, 0, {0, 3, 1}, {0, 3, 1}, {0, 2, 1}},
        // Touching counts at distance 0; a1 in two pairs is one coding.
        {"proximity 0", CodeRelationOption::Proximity, 0, {0, 5, 2}, {0, 9, 4}, {0, 4, 1}},
        // a2 (paragraph 6) lies 3 paragraphs from b1, b2 (2-3) and from c1.
        {"proximity 3", CodeRelationOption::Proximity, 3, {0, 7, 3}, {0, 10, 4}, {0, 4, 1}},
    };
    for (const Case& c : cases) {
        QList<CodeRelationEntry> entries = Entries({codeA, codeB, codeC});
        // Neither list is emptied between the two rounds. A computation that appended to them
        // would leave six values, and one that added onto them would double the counts; both would
        // fail the comparison below.
        QList<qint32> counts, documents;
        // Twice: counters start from 0 at every computation.
        for (int round = 0; round < 2; ++round)
            doc.GetRetrieval().ComputeCodeRelations(doc, codeA, entries, counts, documents, c.options, c.distance);
        EXPECT_EQ(Counters(entries), c.counters) << c.name;
        EXPECT_EQ(counts, c.counts) << c.name;
        EXPECT_EQ(documents, c.documents) << c.name;
    }
}

TEST_F(CodeRelations, ChartAndNodeListsTakeTheCodesByCountDescending)
{
    // The order is chosen to make sorting visible: the input C, A, A1, B with the counts 1, 0, 1,
    // 4 must come out as B, C, A1. The code asked about is among the entries but gets no place in
    // the co-occurrences, which is why three of four remain.
    QList<CodeRelationEntry> entries = Entries({codeC, codeA, codeA1, codeB});
    doc.GetRetrieval().CountCodingsForChart(doc, codeA, entries);
    // s1 of A1 lies in a2 of A; C and A1 tie and keep their order.
    ASSERT_EQ(doc.GetCoOccurrences().size(), 3);
    EXPECT_EQ(doc.GetCoOccurrences()[0].code, codeB);
    EXPECT_EQ(doc.GetCoOccurrences()[0].count, 4);
    EXPECT_EQ(doc.GetCoOccurrences()[1].code, codeC);
    EXPECT_EQ(doc.GetCoOccurrences()[1].count, 1);
    EXPECT_EQ(doc.GetCoOccurrences()[2].code, codeA1);
    // The caller's own entries are reordered too: A was handed in second and, with a count of 0,
    // ends up last.
    EXPECT_EQ(entries[3].code, codeA);

    QList<CodeRelationEntry> again = Entries({codeC, codeA, codeB});
    // The 77 stands for an id already in the list. The codes found are appended after it, so the
    // result starts with 77 and then has B (4) before C (1), although C was handed in first. A
    // itself is not added.
    QList<qint32> ids = {77};
    doc.GetRetrieval().CountCodingsForNode(doc, codeA, again, ids);
    EXPECT_EQ(ids, QList<qint32>({77, codeB, codeC}));
}

TEST_F(CodeRelations, MatrixCellsAreTheRelationsOfEachRowCode)
{
    testutil::RecordingWaitHost host;
    // The host has to be in place before the window opens, so that the texts shown during the
    // computations are recorded in host.texts, which is read at the end.
    SetWaitWindowHost(&host);
    ShowWaitWindow();
    for (const bool proximity : {false, true}) {
        QList<CodeRelationEntry> columns = Entries({codeA, codeB, codeC, codeA1});
        QList<CodeRelationEntry> rows = Entries({codeA, codeB, codeC});
        QList<qint32> counts, documents;
        DenseMatrix(doc, columns, rows, counts, documents, Relation(proximity), 1);
        ASSERT_EQ(counts.size(), 12);
        // A column's counter is the sum over all row codes. It is built up here from the counters
        // that the single computations give for each of the three rows.
        QList<qint32> columnCounters(4, 0);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // The same relation computed for one row code on its own, from entries with counters
            // at 0. The matrix must agree with it cell by cell: three rows of four columns make 12
            // cells, and row 2 takes cells 8 to 11.
            QList<CodeRelationEntry> entries = Entries({codeA, codeB, codeC, codeA1});
            QList<qint32> rowCounts, rowDocuments;
            doc.GetRetrieval().ComputeCodeRelations(doc, rows[r].code, entries, rowCounts, rowDocuments,
                                                    Relation(proximity), 1);
            EXPECT_EQ(counts.mid(r * 4, 4), rowCounts) << proximity << r;
            EXPECT_EQ(documents.mid(r * 4, 4), rowDocuments) << proximity << r;
            for (int c = 0; c < 4; ++c)
                columnCounters[c] += entries[c].counter;
        }
        EXPECT_EQ(Counters(columns), columnCounters) << proximity;
    }
    // B against C in overlap mode: b1-c1 and b2-c1 in D1.
    QList<CodeRelationEntry> columns = Entries({codeC});
    QList<CodeRelationEntry> rows = Entries({codeB});
    QList<qint32> counts, documents;
    DenseMatrix(doc, columns, rows, counts, documents, CodeRelationOption::None, 0);
    // These numbers are counted by hand. The loop above compares two computations with each other
    // and would pass if both were wrong in the same way. Two pairs in one document give 2 and 1.
    EXPECT_EQ(counts, QList<qint32>({2}));
    EXPECT_EQ(documents, QList<qint32>({1}));
    // last() needs a list that is not empty, so an ASSERT stops the test before it is called.
    ASSERT_FALSE(host.texts.isEmpty());
    EXPECT_EQ(host.texts.last(), QStringLiteral("100 %"));
    CloseWaitWindow();
    SetWaitWindowHost(nullptr);
}

TEST_F(CodeRelations, MatrixTablesHandedInGiveTheSameCellsAndLeaveTheirSharersAlone)
{
    // A row code twice and a column code twice: every cell of each copy.
    const QList<CodeRelationEntry> columnAxis = Entries({codeA, codeB, codeC, codeB});
    // Five rows by four columns give 20 cells. A is row 1 and row 4, so its cells start at 4 and
    // at 16, and those two stretches must be equal.
    const QList<CodeRelationEntry> rowAxis = Entries({codeB, codeA, codeC, codeA1, codeA});
    QList<CodeRelationEntry> columns = columnAxis;
    QList<CodeRelationEntry> rows = rowAxis;
    QList<qint32> expectedCounts, expectedDocuments;
    DenseMatrix(doc, columns, rows, expectedCounts, expectedDocuments, CodeRelationOption::None, 0);
    ASSERT_EQ(expectedCounts.size(), 20);
    // B has 4 pairs with A, the same 4 that the overlap test counts from A's side, and 2 with C.
    // Both B columns hold 0, since a code is not paired with itself.
    EXPECT_EQ(expectedCounts.mid(0, 4), QList<qint32>({4, 0, 2, 0})) << "B: A, B, C, B";
    EXPECT_EQ(expectedCounts.mid(4, 4), expectedCounts.mid(16, 4)) << "A twice";
    // Taken now because the column entries are cleared and rebuilt further down.
    const QList<qint32> expectedCounters = Counters(columns);
    // Columns 1 and 3 are both B. Each copy carries the full sum; it is not divided between them.
    EXPECT_EQ(expectedCounters[1], expectedCounters[3]);

    struct Case {
        const char* name;
        qsizetype size;  // of the tables handed in, filled with -1
        // QList shares its data between copies until one of them is written to. The held copy
        // therefore shows whether filling the tables reached data that another list still uses.
        bool shared;     // with another list, which must keep its values
    };
    const std::vector<Case> cases = {
        {"the same size, refilled in place", 20, false},
        {"the same size, shared", 20, true},
        {"larger", 30, false},
        {"far larger", 1000, false},
        {"smaller", 3, false},
    };
    // Tables of megabytes, whose pages another thread faults in meanwhile.
    columns.clear();
    rows.clear();
    // 300 times the four columns and 200 times the five rows give 1200 by 1000 cells. Since the
    // axes are plain repetitions, the small matrix above still tells what each cell must hold.
    for (int k = 0; k < 300; ++k)
        columns += columnAxis;
    for (int k = 0; k < 200; ++k)
        rows += rowAxis;
    QList<qint32> counts, documents;
    DenseMatrix(doc, columns, rows, counts, documents, CodeRelationOption::None, 0);
    ASSERT_EQ(counts.size(), 1200 * 1000);
    ASSERT_EQ(documents.size(), 1200 * 1000);
    // One flag for 1.2 million cells: the loops stop at the first difference, and the result is
    // reported once instead of cell by cell.
    bool same = true;
    for (qsizetype r = 0; r < rows.size() && same; ++r) {
        for (qsizetype k = 0; k < columns.size() && same; ++k) {
            const qsizetype at = r * columns.size() + k;
            // Folds a cell of the large matrix back onto the small one, whose rows repeat every 5
            // and columns every 4. For r = 7 and k = 6, at is 7 * 1200 + 6 = 8406 and small is 2 *
            // 4 + 2 = 10, which is C against C.
            const qsizetype small = r % 5 * 4 + k % 4;
            same = counts[at] == expectedCounts[small] && documents[at] == expectedDocuments[small];
        }
    }
    EXPECT_TRUE(same);
    // A counter adds up over the rows, and the row axis is there 200 times, so each column must
    // reach 200 times the counter of its small counterpart.
    for (qsizetype k = 0; k < columns.size(); ++k)
        ASSERT_EQ(columns[k].counter, expectedCounters[k % 4] * 200) << k;

    for (const bool proximity : {false, true}) {
        // The reference for this mode is computed into empty lists, with its column counters kept
        // in fresh. The cases below must match it whatever their lists held before.
        QList<CodeRelationEntry> fresh = columnAxis;
        rows = rowAxis;
        QList<qint32> wantCounts, wantDocuments;
        DenseMatrix(doc, fresh, rows, wantCounts, wantDocuments, Relation(proximity), 1);
        // The first matrix was computed with distance 0 and this one with 1. In overlap mode both
        // must be the same.
        if (!proximity) {
            EXPECT_EQ(wantCounts, expectedCounts);
            EXPECT_EQ(wantDocuments, expectedDocuments);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (proximity ? ", proximity" : ", overlap"));
            // The -1 cannot be a count, so a value left over from the old list would show up in
            // the comparison.
            QList<qint32> counts(c.size, -1), documents(c.size, -1);
            // When the case is shared, this copy uses the same data as counts, so a later write to
            // counts has to detach first. Otherwise it is an empty list and counts is the sole
            // owner of its data.
            const QList<qint32> heldCounts = c.shared ? counts : QList<qint32>();
            const QList<qint32> heldDocuments = c.shared ? documents : QList<qint32>();
            // Both axes are set back before each case, since the computation writes counters into
            // the entries.
            columns = columnAxis;
            rows = rowAxis;
            DenseMatrix(doc, columns, rows, counts, documents, Relation(proximity), 1);
            EXPECT_EQ(counts, wantCounts);
            EXPECT_EQ(documents, wantDocuments);
            EXPECT_EQ(Counters(columns), Counters(fresh));
            if (c.shared) {
                EXPECT_EQ(heldCounts, QList<qint32>(c.size, -1));
                EXPECT_EQ(heldDocuments, QList<qint32>(c.size, -1));
            }
        }
    }
}

TEST_F(CodeRelations, SparsePairsGiveTheCountsOfTheDenseMatrixOnRandomProjects)
{
    struct Case {
        const char* name;
        unsigned seed;
        int documents, codes, codingsPerDocument, pages;
        qint32 textLength, longest;  // positions; longest 0 makes empty codings
        bool activatedOnly;
    };
    const std::vector<Case> cases = {
        {"a few codings far apart", 1, 3, 4, 3, 1, 1000, 20, false},
        {"crowded text", 2, 4, 6, 40, 1, 200, 60, false},
        {"pages of PDF documents", 3, 5, 5, 30, 4, 300, 50, false},
        {"empty codings touch nothing but equal starts", 4, 3, 4, 40, 1, 30, 0, false},
        {"one code has no pairs", 5, 3, 1, 20, 1, 100, 50, false},
        {"only activated documents", 6, 6, 5, 25, 2, 200, 40, true},
        {"many codes, few codings each", 7, 8, 30, 15, 1, 400, 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The standard fixes the number sequence of mt19937 for a given seed, and below() takes a
        // plain remainder instead of a library distribution, whose results may differ between
        // implementations. A failing case can thus be repeated with its seed.
        std::mt19937 random(c.seed);
        // Gives 0 to n - 1, so 7 gives 0 to 6. For n of 0 or less it gives 0 without drawing a
        // number.
        const auto below = [&](qint32 n) { return n > 0 ? qint32(random() % quint32(n)) : 0; };
        QList<qint32> codes;
        for (int k = 0; k < c.codes; ++k)
            codes.append(Code(QStringLiteral("R%1").arg(k), 0, k + 1, true, 0));
        // A copy of each coding as it was stored, from which the expected pairs are worked out
        // without asking the engine.
        struct Made {
            qint32 document, page, code, start, end;
            // False for a coding in a document that is not activated when the case takes activated
            // documents alone. Such a coding is still stored, so the engine has to leave it out
            // itself.
            bool counted;
        };
        std::vector<Made> made;
        for (int d = 0; d < c.documents; ++d) {
            // Documents with an even index are activated. With six documents these are 0, 2 and 4,
            // so half of the project drops out in the activated case.
            const bool activated = d % 2 == 0;
            const qint32 document = Document(QStringLiteral("R%1").arg(d), 10 + d, activated,
                                             doctest::RtfOf({QStringLiteral("x")}), DocumentKind::RichText);
            for (int i = 0; i < c.codingsPerDocument; ++i) {
                const qint32 page = 1 + below(c.pages);
                const qint32 code = codes.at(below(c.codes));
                const qint32 start = below(c.textLength);
                // The + 1 makes longest itself possible. With longest 0 the end equals the start,
                // which gives the empty codings of case four.
                const qint32 end = start + below(c.longest + 1);
                Coding("r", document, code, start, end, 1, 1, 50, page);
                made.push_back({document, page, code, start, end, activated || !c.activatedOnly});
            }
        }
        // Every two codings of two codes in one place, one by one.
        std::map<std::pair<qint32, qint32>, std::pair<qint32, std::set<qint32>>> expected;
        // Starting j after i takes each two codings once, whichever was made first. Pairs of the
        // same code, or from different documents or pages, are passed over. The overlap rule
        // itself comes from retrieval::RangesOverlap, so this test checks the pairing and
        // counting, not that rule.
        for (size_t i = 0; i < made.size(); ++i) {
            for (size_t j = i + 1; j < made.size(); ++j) {
                const Made& a = made[i];
                const Made& b = made[j];
                if (!a.counted || !b.counted || a.code == b.code || a.document != b.document || a.page != b.page ||
                    !retrieval::RangesOverlap(a.start, a.end, b.start, b.end))
                    continue;
                // The smaller code goes first in the key, so a pair of codes 7 and 3 and a pair of
                // codes 3 and 7 are counted in one entry.
                auto& entry = expected[{std::min(a.code, b.code), std::max(a.code, b.code)}];
                ++entry.first;
                // A set, because ten pairs in one document are still one document.
                entry.second.insert(a.document);
            }
        }

        const retrieval::CodePairCounts pairs =
            retrieval::RetrievalEngine::CountOverlappingCodePairs(doc, codes, c.activatedOnly);
        // An ASSERT, because the loop below moves want along with the pairs and would run past the
        // end of the map if there were more pairs than expected.
        ASSERT_EQ(pairs.size(), expected.size()) << "only the pairs that occur";
        auto want = expected.begin();
        for (const retrieval::CodePairCount& pair : pairs) {
            // A map is walked in rising key order, so comparing in step checks the order of the
            // pairs as well as their codes.
            EXPECT_EQ(std::make_pair(pair.first, pair.second), want->first) << "sorted by code pair";
            EXPECT_EQ(pair.pairs, want->second.first);
            EXPECT_EQ(pair.documents, qint32(want->second.second.size()));
            // Asked with the two codes swapped, the lookup must still find the pair. Comparing
            // addresses shows that it returns the element inside pairs and not a copy.
            EXPECT_EQ(retrieval::RetrievalEngine::FindCodePair(pairs, pair.second, pair.first), &pair);
            ++want;
        }
        // The size is tested first because the case with one code has no codes[1]. A pair that
        // does not occur must be answered with null, not with an entry of 0.
        if (codes.size() > 1 && !expected.count({codes[0], codes[1]})) {
            EXPECT_EQ(retrieval::RetrievalEngine::FindCodePair(pairs, codes[0], codes[1]), nullptr);
        }

        // The matrix of every code against every code holds the same counts
        // in both orders, with a repeated column counted in full.
        QList<CodeRelationEntry> columns;
        for (const qint32 code : std::as_const(codes))
            columns.append({code, 0});
        columns.append({codes.first(), 0});
        // The rows are the columns without the repeated last one. With four codes the matrix is 4
        // by 5, and the repeat of the first code in row 2 is cell 2 * 5 + 4 = 14.
        QList<CodeRelationEntry> rows = columns.mid(0, codes.size());
        QList<qint32> counts, documents;
        DenseMatrix(doc, columns, rows, counts, documents,
                    c.activatedOnly ? CodeRelationOption::ActivatedOnly : CodeRelationOption::None, 0);
        const qsizetype width = columns.size();
        ASSERT_EQ(counts.size(), rows.size() * width);
        QList<qint32> columnCounters(width, 0);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype k = 0; k < width; ++k) {
                const qint32 a = rows[r].code;
                const qint32 b = columns[k].code;
                const auto found = expected.find({std::min(a, b), std::max(a, b)});
                // Pairs are kept once under the smaller code, so cell (a, b) and cell (b, a) look
                // up the same entry. The diagonal has no entry and must be 0.
                const bool occurs = a != b && found != expected.end();
                EXPECT_EQ(counts[r * width + k], occurs ? found->second.first : 0) << r << " " << k;
                EXPECT_EQ(documents[r * width + k], occurs ? qint32(found->second.second.size()) : 0) << r << " " << k;
                // In overlap mode a column's counter equals the sum of its pair counts, so it can
                // be added up from the cells. The proximity numbers further up show that this does
                // not hold there.
                columnCounters[k] += counts[r * width + k];
            }
        }
        QList<qint32> counters;
        for (const CodeRelationEntry& column : std::as_const(columns))
            counters.append(column.counter);
        EXPECT_EQ(counters, columnCounters);
    }
}

TEST_F(CodeRelations, MatrixKeepsOnlyTheCellsThatAreNotZero)
{
    // A code without codings gives a row and a column of zeros, neither of which may leave a cell
    // behind.
    const qint32 lonely = Code(QStringLiteral("Lonely"), 0, 9, true, 0);
    struct Case {
        const char* name;
        QList<CodeRelationEntry> columns, rows;
    };
    const std::vector<Case> cases = {
        {"every code against every code", Entries({codeA, codeB, codeC, codeA1}),
         Entries({codeA, codeB, codeC, codeA1})},
        {"a column twice, a row twice", Entries({codeC, codeB, codeA, codeB}), Entries({codeB, codeA, codeB})},
        {"a code without codings", Entries({codeA, lonely, codeB}), Entries({lonely, codeA})},
        {"one code against itself", Entries({codeA}), Entries({codeA})},
        {"no rows", Entries({codeA, codeB}), {}},
        {"no columns", {}, Entries({codeA, codeB})},
    };
    for (const Case& c : cases) {
        for (const bool proximity : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (proximity ? ", proximity" : ", overlap"));
            QList<CodeRelationEntry> columns = c.columns;
            QList<CodeRelationEntry> rows = c.rows;
            // One table starts with the wrong width and a stray cell, the other one empty. Both
            // must come out with the width of the columns handed in and without the 99.
            SparseCells counts(7), documents;
            counts.StartRow();
            counts.Append(0, 99);  // what was there goes
            doc.GetRetrieval().ComputeCodeRelationsMatrix(doc, columns, rows, counts, documents, Relation(proximity),
                                                          1);
            EXPECT_EQ(counts.ColumnCount(), c.columns.size());
            EXPECT_EQ(documents.ColumnCount(), c.columns.size());
            // Each row as the relations of its code, computed on their own.
            QList<qint32> wantCounts, wantDocuments;
            QList<qint32> counters(c.columns.size(), 0);
            for (const CodeRelationEntry& row : c.rows) {
                // A fresh copy for each row, with counters at 0, so that each row's share can be
                // added to counters separately.
                QList<CodeRelationEntry> entries = c.columns;
                QList<qint32> rowCounts, rowDocuments;
                doc.GetRetrieval().ComputeCodeRelations(doc, row.code, entries, rowCounts, rowDocuments,
                                                        Relation(proximity), 1);
                // Appending the rows one after another gives the same row-by-row layout as
                // ToDense().
                wantCounts += rowCounts;
                wantDocuments += rowDocuments;
                for (qsizetype k = 0; k < entries.size(); ++k)
                    counters[k] += entries[k].counter;
            }
            // Without columns the test asks just for the absence of cells and leaves the number of
            // rows open.
            if (c.columns.isEmpty()) {
                EXPECT_EQ(counts.CellCount(), 0);
            } else {
                EXPECT_EQ(counts.RowCount(), c.rows.size());
                EXPECT_EQ(counts.ToDense(), wantCounts);
                EXPECT_EQ(documents.ToDense(), wantDocuments);
            }
            EXPECT_EQ(Counters(columns), counters);
            // What is stored must be exactly the cells that are not 0. For A against itself the
            // full table is a single 0, so 1 - 1 = 0 cells remain.
            EXPECT_EQ(counts.CellCount(), wantCounts.size() - wantCounts.count(0)) << "no 0 kept";
            EXPECT_EQ(documents.CellCount(), wantDocuments.size() - wantDocuments.count(0)) << "no 0 kept";
            for (qint32 r = 0; r < counts.RowCount(); ++r) {
                // Strictly rising columns also mean that no column occurs twice in a row. The last
                // cell has no neighbour and ends the loop.
                for (const SparseCells::Cell* cell = counts.RowBegin(r); cell + 1 < counts.RowEnd(r); ++cell)
                    EXPECT_LT(cell->column, (cell + 1)->column) << "columns rise in row " << r;
            }
        }
    }
}

class Typology : public RetrievalTest {
public:
    // AddField fills in the ID of the descriptor, which is read after the call. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    qint32 Variable(const QString& name, qint32 type)
    {
        FieldDescriptor field;
        field.Name = name;
        field.Type = type;
        field.State = FieldState::UserVariable;
        EXPECT_TRUE(db().AddField(ObjectKind::Documents, field));
        return field.ID;
    }
    void Set(qint32 document, qint32 field, const QString& value)
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
        ASSERT_TRUE(row.SetFieldText(field, value));
    }
};

TEST_F(Typology, CellsHoldMeansDeviationsAndShares)
{
    const qint32 age = Variable(QStringLiteral("Age"), FieldType::Integer);
    const qint32 sex = Variable(QStringLiteral("Sex"), FieldType::ShortText);
    const qint32 score = Variable(QStringLiteral("Score"), FieldType::Real);
    // Chosen so that Sex splits the documents into D1, D3 and D2, D4. The age 0 of D4 is also the
    // missing value of the Age row, so skipping it changes one cell.
    const QList<std::tuple<qint32, const char*, const char*, const char*>> values = {
        {d1, "30", "f", "-2"}, {d2, "40", "m", "1"}, {d3, "50", "f", "-4"}, {d4, "0", "m", "1"}};
    for (const auto& [document, a, s, sc] : values) {
        Set(document, age, QString::fromLatin1(a));
        Set(document, sex, QString::fromLatin1(s));
        Set(document, score, QString::fromLatin1(sc));
    }
    // The 9 at the end is a wrong document count that the computation must overwrite, also in the
    // columns that no document fits.
    QList<TypologyColumn> columns = {{sex, QStringLiteral("Sex"), 0, 0, QStringLiteral("f"), 9},
                                     {sex, QStringLiteral("Sex"), 0, 1, QStringLiteral("f"), 9},
                                     {sex, QStringLiteral("Sex"), 0, 4, QStringLiteral("f"), 9},
                                     {age, QStringLiteral("Age"), 0, 3, QStringLiteral("100"), 9}};
    QList<TypologyRow> rows(3);
    rows[0].fieldId = age;
    // A numeric row gives mean and deviation; the Sex row is left not numeric and gives a count
    // with its percentage.
    rows[0].numeric = true;
    rows[0].missingValue = QStringLiteral("0");
    rows[1].fieldId = sex;
    rows[1].category = QStringLiteral("f");
    rows[2].fieldId = score;
    rows[2].numeric = true;

    for (const bool skipMissing : {true, false}) {
        QStringList cells;
        doc.GetRetrieval().FormatTypologyCells(doc, columns, rows, cells, skipMissing);
        // The deviation divides by the number of values: ages 30 and 50 have mean 40 and deviation
        // 10, where dividing by one less would give 14.1. For Sex <> f the ages are 40 and 0: with
        // the 0 skipped 40.0 (0.0), otherwise 20.0 (20.0). The share 2 (100.0) means both
        // documents of the column.
        const QStringList expected = {
            // Sex = f (D1, D3) | Sex <> f (D2, D4) | comparison 4 | Age > 100
            QStringLiteral("40.0 (10.0)"), skipMissing ? QStringLiteral("40.0 (0.0)") : QStringLiteral("20.0 (20.0)"),
            QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("2 (100.0)"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            // A negative mean is a mean too.
            QStringLiteral("-3.0 (1.0)"), QStringLiteral("1.0 (0.0)"), QStringLiteral("0"), QStringLiteral("0")};
        EXPECT_EQ(cells, expected) << skipMissing;
        EXPECT_EQ(columns[0].documents, 2);
        // Still 2 when missing values are skipped: D4 belongs to the column although its age is
        // left out of the mean.
        EXPECT_EQ(columns[1].documents, 2);
        EXPECT_EQ(columns[2].documents, 0);
        EXPECT_EQ(columns[3].documents, 0);
    }
}

TEST_F(CodeRelations, CodedStretchesOfRichTextAndPages)
{
    SegmentRecordArray items;
    ASSERT_TRUE(doc.GetRetrieval().CollectCodedStretches(doc, d2, 60, CodedStretchOption::None, items, {}, 0));
    ASSERT_EQ(items.GetSize(), 4);
    // For the whole document the first item is the text itself, without owner or colour. Ends are
    // inclusive, so 60 characters end at 59. The three codings follow it.
    EXPECT_EQ(items[0].owner, 0);
    EXPECT_EQ(items[0].end, 59);
    EXPECT_EQ(items[0].colour, kNoColor);
    EXPECT_EQ(items[1].start, 0);
    EXPECT_EQ(items[1].end, 10);
    EXPECT_EQ(items[1].colour, 0x008000u);  // palette entry 0
    EXPECT_EQ(items[2].colour, 0x800000u);  // palette entry 2
    EXPECT_EQ(items[3].colour, 0x123456u);  // a stored colour

    // PDF: the area coding is left out; page 2 follows page 1's text.
    items.RemoveAll();
    ASSERT_TRUE(
        doc.GetRetrieval().CollectCodedStretches(doc, d3, 0, CodedStretchOption::CodedOnly, items,
                                                 {QStringLiteral("0123456789abcdefghijk"), QStringLiteral("xyz")}, 0));
    // With CodedOnly there is no item for the document itself, so the list starts with the
    // codings.
    ASSERT_EQ(items.GetSize(), 3);
    EXPECT_EQ(items[2].start, 21);
    // Page 1 has 21 characters, so positions on page 2 are moved up by 21 and 10 becomes 31. The
    // text handed in for page 2 has three characters, which shows that an end is not cut to the
    // length of its page.
    EXPECT_EQ(items[2].end, 31);

    // Only activated codes: A1 (s1) is not.
    items.RemoveAll();
    ASSERT_TRUE(doc.GetRetrieval().CollectCodedStretches(
        doc, d1, 120, CodedStretchOption::CodedOnly | CodedStretchOption::ActivatedCodesOnly, items, {}, 0));
    EXPECT_EQ(items.GetSize(), 7);
}

}  // namespace
}  // namespace retrievaltest
