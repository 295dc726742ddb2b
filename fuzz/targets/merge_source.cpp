// A project merged into the open one, as the add-project command does: the
// source opens from a private copy, then merges in one transaction.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "document/projectmergeservice.h"

int FuzzMergeSource(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "merge_source";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Source.kv4"), data, size);
    if (path.isEmpty())
        return 0;
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    std::unique_ptr<MergeSource> source = scratch.Doc().OpenMergeSource(path);
    bool merged = false;
    if (source)
        merged = scratch.Doc().MergeProject(*source, false);
    source.reset();
    if (!merged)
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the merge"));
    fuzzing::CheckCodingsInside(kName, scratch.Doc());
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
