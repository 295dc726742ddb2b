// The map library, read when the Modeler starts: reading writes nothing,
// neither the project nor the library file.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "visual/modelercanvascore.h"

#include <QFile>

int FuzzMapLibrary(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "map_library";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = ModelerCanvasCore::PinwallLibraryPath();
    {
        // LoadPinwallLibrary takes no path, so the input goes where PinwallLibraryPath points.
        // Leaving the block closes the file and flushes its buffered bytes before the canvas reads
        // them. With size 0 the write is skipped and an empty library is read.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            (size && file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)))
            return 0;
    }
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    {
        // The canvas is destroyed before the second snapshot, so the comparison covers its
        // teardown too.
        ModelerCanvasCore canvas;
        canvas.Attach(&scratch.Doc(), nullptr, false, false);
        canvas.LoadPinwallLibrary();
    }
    fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("reading the map library"));
    fuzzing::CheckUnchanged(kName, path, data, size);
    QFile::remove(path);
    return 0;
}
