// Coder agreement by segments: the codings of two documents that two coders
// coded from one text, compared coding by coding, into the memory-only
// comparison and agreement tables.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "store/storeids.h"

#include <QHash>

using namespace rowfields;

namespace {

// One coding row's values, copied out so that comparing needs no further reads. For an area
// coding, start and finish serve as its vertical edges and left and right as its horizontal ones.
// The paragraphs take no part in matching and are only passed on to the comparison row.
struct Segment {
    qint32 coding = 0;
    qint32 code = 0;
    qint32 page = 0;
    qint32 start = 0;
    qint32 finish = 0;
    qint32 left = 0;
    qint32 right = 0;
    bool isText = true;
    qint32 startPara = 0;
    qint32 finishPara = 0;
};

/// Overlap over union, in whole percent, reaches the minimum. Text codings
/// compare their ranges; area codings their rectangles, so that areas side
/// by side on the same lines do not agree. A text and an area never agree.
bool Overlaps(const Segment& a, const Segment& b, qint32 minimum)
{
    if (a.isText != b.isText)
        return false;
    // Widened to 64 bits before subtracting, so distant positions cannot overflow. The result is
    // zero or negative when the ranges only touch or lie apart.
    const qint64 height = qint64(std::min(a.finish, b.finish)) - std::max(a.start, b.start);
    if (a.isText) {
        // From the lowest start to the highest finish, which is the union as soon as the ranges
        // overlap. For 0 to 100 against 50 to 150 the common part is 50 and the span 150: 5000 /
        // 150 gives 33, so a minimum of 33 agrees and 34 does not.
        const qint64 span = qint64(std::max(a.finish, b.finish)) - std::min(a.start, b.start);
        return height > 0 && span > 0 && height * 100 / span >= minimum;
    }
    const qint64 width = qint64(std::min(a.right, b.right)) - std::max(a.left, b.left);
    if (height <= 0 || width <= 0)
        return false;
    const auto area = [](const Segment& s) {
        return std::abs(qint64(s.right) - s.left) * std::abs(qint64(s.finish) - s.start);
    };
    const qint64 common = height * width;
    // The common part lies in both areas, so it is taken off once. Two 10 by 10 squares shifted
    // sideways by 5 share 50 of 150, again 33 percent.
    const qint64 both = area(a) + area(b) - common;
    return both > 0 && common * 100 / both >= minimum;
}

/// The codings of the document whose code is listed, in store order;
/// codings that cannot be read are skipped.
QList<Segment> ReadSegments(TopicDatabase& db, qint32 document, const QList<qint32>& codes)
{
    QList<Segment> segments;
    QList<qint32> codings;
    db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
    for (const qint32 coding : std::as_const(codings)) {
        RowBuffer row;
        if (!db.ReadRow(ObjectKind::Codings, coding, row, false))
            continue;
        const qint32 code = IntOf(row, CodingField::Code);
        // An empty code list lets no coding through.
        if (!codes.contains(code))
            continue;
        segments.append({coding, code, IntOf(row, CodingField::Page), IntOf(row, CodingField::StartChar),
                         IntOf(row, CodingField::FinishChar), IntOf(row, CodingField::PosX1),
                         IntOf(row, CodingField::PosX2), IntOf(row, CodingField::IsText) != 0,
                         IntOf(row, CodingField::StartPara), IntOf(row, CodingField::FinishPara)});
    }
    return segments;
}

}  // namespace

// Each listed coding of either document is looked up in the other one, so an agreeing pair counts
// twice, once from each side. One such pair and one lone coding make 2 agreements and 1
// disagreement, which is 66 percent.
bool CKorDoc::CompareCoderSegments(qint32 first, qint32 second, const QList<qint32>& codes, qint32 minimumOverlap)
{
    const TopicTable* documents = d->m_db.GetTable(ObjectKind::Documents);
    TopicTable* comparison = d->m_db.GetTable(ObjectKind::CoderComparison);
    TopicTable* agreement = d->m_db.GetTable(ObjectKind::CoderAgreement);
    // One document against itself would agree with itself everywhere.
    if (first == second || !documents || !comparison || !agreement || !documents->HasKey(first) ||
        !documents->HasKey(second))
        return false;
    // A second comparison replaces the first.
    comparison->ClearRows();
    // Cleared only after the checks above, so a refused call keeps the earlier result.
    agreement->ClearRows();

    const QList<Segment> firstSegments = ReadSegments(d->m_db, first, codes);
    const QList<Segment> secondSegments = ReadSegments(d->m_db, second, codes);
    QHash<qint32, std::pair<qint32, qint32>> counts;  // code -> agreements, disagreements
    const auto compareSide = [&](const QList<Segment>& own, const QList<Segment>& other, bool fromFirst) {
        for (const Segment& a : own) {
            qint32 partner = 0;
            // The first match in store order is taken, not the best one, and several codings may
            // share one partner.
            for (const Segment& b : other) {
                if (b.code == a.code && b.page == a.page && Overlaps(a, b, minimumOverlap)) {
                    partner = b.coding;
                    break;
                }
            }
            const bool found = partner != 0;
            // Bound by reference, so the increment reaches the hash; a code met for the first time
            // starts at 0 and 0.
            auto& [agreements, disagreements] = counts[a.code];
            ++(found ? agreements : disagreements);
            // Without a partner, the other side's coding field holds that side's document key
            // instead. Check Agreement before reading it as a coding.
            d->CreateRow(ObjectKind::CoderComparison, [&](RowBuffer& row, qint32) {
                return SetInt(row, ComparisonField::Type, found ? 0 : 1) &&
                       SetInt(row, ComparisonField::Document, fromFirst ? first : second) &&
                       SetInt(row, ComparisonField::Code, a.code) &&
                       SetInt(row, ComparisonField::InFirst, fromFirst || found) &&
                       SetInt(row, ComparisonField::InSecond, !fromFirst || found) &&
                       SetInt(row, ComparisonField::Agreement, found) &&
                       SetInt(row, ComparisonField::FirstCoding, fromFirst ? a.coding : (found ? partner : first)) &&
                       SetInt(row, ComparisonField::SecondCoding, fromFirst ? (found ? partner : second) : a.coding) &&
                       SetInt(row, ComparisonField::StartPara, a.startPara) &&
                       SetInt(row, ComparisonField::FinishPara, a.finishPara);
            });
        }
    };
    compareSide(firstSegments, secondSegments, true);
    // The first pass cannot see codings that only the second document has.
    compareSide(secondSegments, firstSegments, false);

    qint32 allAgreements = 0;
    qint32 allDisagreements = 0;
    const auto addAgreementRow = [&](qint32 code, qint32 agreements, qint32 disagreements) {
        // The percentage is rounded down to a whole number, and stays unset when there is nothing
        // to divide by.
        const qint32 total = agreements + disagreements;
        d->CreateRow(ObjectKind::CoderAgreement, [&](RowBuffer& row, qint32) {
            return SetInt(row, AgreementField::Code, code) && SetInt(row, AgreementField::Agreements, agreements) &&
                   SetInt(row, AgreementField::Disagreements, disagreements) &&
                   SetInt(row, AgreementField::Total, total) &&
                   (total == 0 || SetReal(row, AgreementField::Percentage, double(agreements * 100 / total)));
        });
    };
    // Goes by the given list, not the hash, so a code without codings still gets a row of zeros. A
    // code listed twice would get two rows and enter the totals twice.
    for (const qint32 code : codes) {
        const auto [agreements, disagreements] = counts.value(code);
        addAgreementRow(code, agreements, disagreements);
        allAgreements += agreements;
        allDisagreements += disagreements;
    }
    // The row with code 0 holds the totals.
    addAgreementRow(0, allAgreements, allDisagreements);
    return true;
}
