// The undo record of a coding action, read from the project: an undo it
// cannot carry out leaves the project as it was; one it carries out leaves
// no two codings of one code overlapping and every coding in its document.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "document/codings.h"
#include "document/codingtext.h"
#include "document/documentids.h"
#include "document/storeaccess.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QList>

#include <tuple>

namespace {

/// Two codings of one code in one document and page that overlap.
QString FirstOverlap(const TopicDatabase& db)
{
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Codings, keys);
    const auto field = [&db](qint32 key, qint32 id) { return db.GetIntValue(ObjectKind::Codings, key, id); };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        for (qsizetype j = i + 1; j < keys.size(); ++j) {
            const qint32 a = keys.at(i);
            const qint32 b = keys.at(j);
            if (field(a, CodingField::Document) != field(b, CodingField::Document) ||
                field(a, CodingField::Code) != field(b, CodingField::Code) ||
                field(a, CodingField::Page) != field(b, CodingField::Page) || field(a, CodingField::Code) == 0)
                continue;
            const CodingExtent first{field(a, CodingField::StartChar), field(a, CodingField::FinishChar),
                                     field(a, CodingField::PosX1), field(a, CodingField::PosX2)};
            const CodingExtent second{field(b, CodingField::StartChar), field(b, CodingField::FinishChar),
                                      field(b, CodingField::PosX1), field(b, CodingField::PosX2)};
            if (CodingExtentsConflict(first, second, false))
                return QStringLiteral("codings %1 and %2 overlap").arg(a).arg(b);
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
    if (doc.GetCodings().CodeSegments(segments, codes.at(1), 50).made == 0)
        return 0;
    qint32 code = 0;
    const qint32 action = doc.GetCodings().FindPreviousAction(code, 0);
    ProjectDataEngine* engine = doc.GetEngine();
    if (action == 0 || !engine ||
        !engine->WriteCodingUndo(action, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;

    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    QString refusal;
    if (!doc.GetCodings().UndoCodingAction(0, &refusal)) {
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the refused undo"));
        return 0;
    }
    if (const QString overlap = FirstOverlap(db); !overlap.isEmpty())
        fuzzing::Fail(kName, QStringLiteral("the undo left %1").arg(overlap));
    fuzzing::CheckCodingsInside(kName, doc);
    return 0;
}
