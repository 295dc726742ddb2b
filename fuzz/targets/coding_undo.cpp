// The undo record of a coding action, read from the project: an undo it
// cannot carry out leaves the project as it was; one it carries out leaves
// every coding in its document and makes no overlap of two codings of one
// code that did not stand before the action. What stood then is what the
// project held, or what the record says: the codings it puts back, which
// may lie over each other again, and the codings it names as standing over
// them, where they stand still.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "document/codings.h"
#include "document/codingtext.h"
#include "document/documentids.h"
#include "document/storeaccess.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <tuple>

namespace {

constexpr qint32 kTextRangeOnPage = 2;  // IsText of a text range on a PDF page

/// Where a coding lies: document, code, page, start, finish, x1, x2, IsText.
using Place = std::array<qint32, 8>;

QHash<qint32, Place> Places(const TopicDatabase& db)
{
    QHash<qint32, Place> places;
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Codings, keys);
    for (const qint32 key : std::as_const(keys)) {
        const auto field = [&db, key](qint32 id) { return db.GetIntValue(ObjectKind::Codings, key, id); };
        places.insert(key, {field(CodingField::Document), field(CodingField::Code), field(CodingField::Page),
                            field(CodingField::StartChar), field(CodingField::FinishChar), field(CodingField::PosX1),
                            field(CodingField::PosX2), field(CodingField::IsText)});
    }
    return places;
}

bool Overlap(const Place& a, const Place& b)
{
    if (a[1] == 0 || std::tie(a[0], a[1], a[2]) != std::tie(b[0], b[1], b[2]))
        return false;
    return CodingExtentsConflict({a[3], a[4], a[5], a[6]}, {b[3], b[4], b[5], b[6]}, a[7] == kTextRangeOnPage);
}

Place PlaceOf(const CodingRecord& coding)
{
    return {coding.TextID, coding.WordID, coding.Page, coding.StartChar, coding.FinishChar, coding.PosX1,
            coding.PosX2, coding.IsText};
}

/// An overlap the undo made that stood neither in the project before the
/// action nor in the record; empty when there is none.
QString MadeOverlap(const QHash<qint32, Place>& beforeAction, const QHash<qint32, Place>& beforeUndo,
                    const QHash<qint32, Place>& after, const QList<CodingRecord>& stood)
{
    const auto putBack = [&](qint32 coding) {
        const auto was = beforeUndo.constFind(coding);
        return was == beforeUndo.cend() || *was != after.value(coding);
    };
    const auto stoodThere = [&](qint32 coding) {
        return std::any_of(stood.cbegin(), stood.cend(), [&](const CodingRecord& named) {
            return named.ID == coding && PlaceOf(named) == after.value(coding);
        });
    };
    const auto wasThere = [&](qint32 coding) {
        const auto was = beforeAction.constFind(coding);
        return was != beforeAction.cend() && *was == after.value(coding);
    };
    const QList<qint32> keys = after.keys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        for (qsizetype j = i + 1; j < keys.size(); ++j) {
            const qint32 a = keys.at(i);
            const qint32 b = keys.at(j);
            if (!Overlap(after.value(a), after.value(b)) || (wasThere(a) && wasThere(b)))
                continue;
            const bool aBack = putBack(a);
            const bool bBack = putBack(b);
            // Neither is the undo's; both are what the record put back; or
            // one is, over a coding the record names where it stands.
            if (aBack == bBack || (aBack && stoodThere(b)) || (bBack && stoodThere(a)))
                continue;
            return QStringLiteral("the undo laid coding %1 over coding %2").arg(aBack ? a : b).arg(aBack ? b : a);
        }
    }
    return {};
}

}  // namespace

int FuzzCodingUndo(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "coding_undo";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    CKorDoc& doc = scratch.Doc();
    TopicDatabase& db = StoreAccess::Writable(doc);
    // A batch that widens Anna's Joy coding and makes one in Ben's text: an
    // action whose record the input then stands for.
    QList<qint32> documents;
    QList<qint32> codes;
    db.GetAllKeys(ObjectKind::Documents, documents);
    db.GetAllKeys(ObjectKind::Codes, codes);
    if (documents.size() < 2 || codes.size() < 2)
        return 0;
    QList<CodingRecord> segments;
    for (const auto& [document, start, finish] : {std::tuple{documents.at(0), 3, 12}, std::tuple{documents.at(1), 5, 8}}) {
        CodingRecord segment;
        segment.TextID = document;
        segment.StartChar = start;
        segment.FinishChar = finish;
        segment.StartPara = 1;
        segment.FinishPara = 1;
        segments.append(segment);
    }
    const QHash<qint32, Place> beforeAction = Places(db);
    if (doc.GetCodings().CodeSegments(segments, codes.at(1), 50).made == 0)
        return 0;
    qint32 code = 0;
    const qint32 action = doc.GetCodings().FindPreviousAction(code, 0);
    ProjectDataEngine* engine = doc.GetEngine();
    const QByteArray record(reinterpret_cast<const char*>(data), qsizetype(size));
    if (action == 0 || !engine || !engine->WriteCodingUndo(action, record))
        return 0;

    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    const QHash<qint32, Place> beforeUndo = Places(db);
    QString refusal;
    if (!doc.GetCodings().UndoCodingAction(0, &refusal)) {
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the refused undo"));
        return 0;
    }
    fuzzing::CheckCodingsInside(kName, doc);
    QList<CodingRecord> stood;
    Codings::StoodBeforeAction(record, stood);
    if (const QString made = MadeOverlap(beforeAction, beforeUndo, Places(db), stood); !made.isEmpty())
        fuzzing::Fail(kName, made);
    return 0;
}
