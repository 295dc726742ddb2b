// The undo record of a coding action, read from the project: an undo it
// cannot carry out leaves the project as it was; one it carries out leaves
// every coding in its document. Which codings overlapped before the action
// is the record's to say: codings it puts back over each other lose
// nothing, so no overlap is a fault here.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "document/codings.h"
#include "document/documentids.h"
#include "document/storeaccess.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QList>

#include <tuple>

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
    fuzzing::CheckCodingsInside(kName, doc);
    return 0;
}
