// A stored model read from the project: a refused image leaves the project
// and the stored row as they were.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "store/storedmodel.h"
#include "visual/modelercanvascore.h"

int FuzzStoredModel(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "stored_model";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    // The first byte says whether the image is in UTF-16, as a stored row says.
    StoredModel record;
    record.Name = QStringLiteral("Fuzzed");
    record.Data = SerialBuffer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    record.Data.SetUtf16(size > 0 && (data[0] & 1));
    if (!scratch.Doc().WriteModel(record) || record.ID == 0)
        return 0;
    StoredModel stored;
    stored.ID = record.ID;
    if (!scratch.Doc().ReadModel(stored))
        return 0;
    const QByteArray image = stored.Data.Data();
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    {
        ModelerCanvasCore canvas;
        canvas.Attach(&scratch.Doc(), nullptr, false, false);
        if (!canvas.LoadStoredModel(record.ID))
            fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the stored model"));
    }
    StoredModel after;
    after.ID = record.ID;
    if (scratch.Doc().ReadModel(after) && after.Data.Data() != image && scratch.Snapshot() == before)
        fuzzing::Fail(kName, QStringLiteral("reading the stored model changed its image"));
    return 0;
}
