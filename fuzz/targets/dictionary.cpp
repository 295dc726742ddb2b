// A dictionary file read by the dictionary window: replacing the
// dictionary, and adding the file's categories to it. A read that is
// refused keeps the dictionary as it was.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

int FuzzDictionary(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "dictionary";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Input.kvd"), data, size);
    if (path.isEmpty())
        return 0;
    fuzzing::ProjectSnapshot before = scratch.Snapshot();
    QList<qint32> categories;
    if (!CKorDoc::WasRead(scratch.Doc().ReplaceDictionary(path, &categories)))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("replacing the dictionary"));
    fuzzing::CheckUnchanged(kName, path, data, size);
    before = scratch.Snapshot();
    categories.clear();
    if (!scratch.Doc().ImportTextFile(path, &categories))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("adding the dictionary"));
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
