// Opening a project file, as the open command does: the file gives an
// engine, then the document loads it. A refused file stays as it was and
// the project open before it is kept.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "store/projectdataengine.h"

int FuzzProjectOpen(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "project_open";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Input.kv4"), data, size);
    if (path.isEmpty())
        return 0;
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    std::unique_ptr<ProjectDataEngine> engine = scratch.Doc().OpenProjectFile(path, QStringLiteral("MAIN"));
    if (!engine) {
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the open"));
        fuzzing::CheckUnchanged(kName, path, data, size);
        return 0;
    }
    if (!scratch.Doc().OpenProject(std::move(engine), false))
        fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
