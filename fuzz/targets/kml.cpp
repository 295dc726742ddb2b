// The placemark of a KML file, read for a geo link; the file is only read.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "foundation/kmlreader.h"

int FuzzKml(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "kml";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("Input.kml"), data, size);
    if (path.isEmpty())
        return 0;
    QString error;
    ReadKmlPlacemark(path, &error);
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
