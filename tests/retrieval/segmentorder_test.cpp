// The order of the retrieved segments follows the project and the settings
// alone: not the order in which documents and codes were activated, not
// which other codes are activated (which decides how the rows are
// collected), not a restart of the windows.

#include "document/activation.h"
#include "document/docfixture.h"
#include "foundation/optionsrecord.h"
#include "retrieval/projectrows.h"
#include "retrieval/retrievalengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <algorithm>

namespace {

using doctest::FieldValues;

// Codes as a file may keep them: each one's order is its place among its
// siblings, so codes of different branches share an order, and a coding
// of every code in every document. Filler codes without codings make the
// activated codes a minority or a majority of all codes.
class SegmentOrder : public doctest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        doc.SetRetrievalService(&engine);
        NewProject();
        const qint32 group = AddGroup(QStringLiteral("G"));
        for (const qint32 order : {2, 1, 1}) {
            documents << doctest::AddRow(db(), ObjectKind::Documents,
                                         {{DocumentField::GroupID, group},
                                          {DocumentField::Name, QStringLiteral("D%1").arg(documents.size())},
                                          {retrieval::kIndexField, order}});
        }
        const qint32 top1 = Code(QStringLiteral("T1"), 0, 0);
        const qint32 top2 = Code(QStringLiteral("T2"), 0, 1);
        codes = {top1, top2};
        for (const qint32 parent : {top1, top2}) {
            for (qint32 order = 0; order < 3; ++order)
                codes << Code(QStringLiteral("S%1").arg(order), parent, order);
        }
        for (int i = 0; i < 12; ++i)
            fillers << Code(QStringLiteral("F%1").arg(i), 0, 2 + i);
        // Every document holds codings of every code, some at one place,
        // with weights that tie across codes.
        qint32 n = 0;
        for (const qint32 document : std::as_const(documents)) {
            for (const qint32 code : std::as_const(codes)) {
                for (const qint32 start : {40 - 4 * (n % 5), 10}) {
                    AddCoding(document, code, start, start + 5,
                              {{retrieval::CodingExtraField::Weight, 10 * (n % 3)}, {CodingField::IsText, 1}});
                    ++n;
                }
            }
        }
        log.Take();
    }

    qint32 Code(const QString& name, qint32 parent, qint32 order)
    {
        return doctest::AddRow(db(), ObjectKind::Codes,
                               {{5, name}, {CodeField::Parent, parent}, {retrieval::kIndexField, order}});
    }

    /// Activates every document and the codes, each through the document,
    /// in the order given.
    void Activate(QList<qint32> documentOrder, const QList<qint32>& codeOrder)
    {
        for (const qint32 document : std::as_const(documentOrder))
            doc.GetActivation().ActivateDocument(document, true, ActivationOption::Rerun);
        for (const qint32 code : codeOrder)
            doc.GetActivation().SetItemActivation(ObjectKind::Codes, code, true, {});
    }
    void DeactivateAll()
    {
        doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
    }

    /// The codings of the result in order, only those of the given codes.
    QList<qint32> Result(qint32 sortKey, const QList<qint32>& ofCodes)
    {
        OptionsRecord settings;
        settings.sortOrder = sortKey;
        QList<qint32> ids;
        for (const CSegmentRow& row : retrieval::RetrievalEngine::Retrieve(doc.GetDatabase(), settings)) {
            if (ofCodes.contains(row.code))
                ids << row.coding;
        }
        return ids;
    }

public:
    retrieval::RetrievalEngine engine;
    QList<qint32> documents, codes, fillers;
};

TEST_F(SegmentOrder, ActivationOrderLeavesTheOrderAlone)
{
    QList<qint32> reversedCodes = codes;
    std::reverse(reversedCodes.begin(), reversedCodes.end());
    QList<qint32> reversedDocuments = documents;
    std::reverse(reversedDocuments.begin(), reversedDocuments.end());
    QList<qint32> shuffledCodes = {codes[3], codes[6], codes[0], codes[7], codes[2], codes[5], codes[1], codes[4]};

    for (const qint32 sortKey : {1, 2, 3}) {
        SCOPED_TRACE(sortKey);
        Activate(documents, codes);
        const QList<qint32> expected = Result(sortKey, codes);
        ASSERT_EQ(expected.size(), documents.size() * codes.size() * 2);
        DeactivateAll();
        Activate(reversedDocuments, reversedCodes);
        EXPECT_EQ(Result(sortKey, codes), expected) << "activated in reverse";
        DeactivateAll();
        Activate(documents, shuffledCodes);
        EXPECT_EQ(Result(sortKey, codes), expected) << "codes activated shuffled";
        DeactivateAll();
    }
}

TEST_F(SegmentOrder, OtherActivatedCodesAndARestartLeaveTheOrderAlone)
{
    // With the fillers the activated codes are most of all codes, without
    // them a minority: the rows are then collected another way.
    const QList<qint32> all = codes + fillers;
    for (const qint32 sortKey : {1, 2, 3}) {
        SCOPED_TRACE(sortKey);
        Activate(documents, codes);
        const QList<qint32> few = Result(sortKey, codes);
        Activate({}, fillers);
        EXPECT_EQ(Result(sortKey, codes), few) << "with every code activated";
        {
            // What an import that changes nothing ends in: the windows
            // start afresh and the retrieval runs again.
            CKorDoc::Transaction transaction(doc);
            ASSERT_TRUE(transaction.CommitAndRestartWindows(false));
        }
        EXPECT_EQ(Result(sortKey, codes), few) << "after the restart";
        DeactivateAll();
        Activate(documents, all);
        EXPECT_EQ(Result(sortKey, codes), few) << "all activated at once";
        DeactivateAll();
    }
}

TEST_F(SegmentOrder, CodesOfOneOrderComeLargerKeyFirstUnderEverySortKey)
{
    // The order the engine gives ties of code order (the larger key first),
    // in both ways of collecting, and the document order's ties the same way.
    Activate(documents, codes);
    OptionsRecord settings;
    const CSegmentArray rows = retrieval::RetrievalEngine::Retrieve(doc.GetDatabase(), settings);
    ASSERT_FALSE(rows.IsEmpty());
    EXPECT_EQ(rows[0].document, documents[2]);  // order 1, larger key than D1
    // Within the first document: order 0 (T1 and each branch's S0, larger
    // key first), then order 1, then order 2.
    QList<qint32> firstCodes;
    for (const CSegmentRow& row : rows) {
        if (row.document == rows[0].document && (firstCodes.isEmpty() || firstCodes.back() != row.code))
            firstCodes << row.code;
    }
    EXPECT_EQ(firstCodes, QList<qint32>({codes[5], codes[2], codes[0], codes[6], codes[3], codes[1], codes[7],
                                         codes[4]}));
}

}  // namespace
