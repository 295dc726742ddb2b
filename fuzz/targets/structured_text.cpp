// Structured text (RTF with #TEXT and #CODE markers) imported as the command
// does. A refused file changes nothing.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "exchange/structuredtextimport.h"

int FuzzStructuredText(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "structured_text";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Input.rtf"), data, size);
    if (path.isEmpty())
        return 0;
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    StructuredTextImport import(scratch.Doc());
    QString reason;
    if (!import.ImportFile(path, 0, false, reason))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the structured text import"));
    fuzzing::CheckCodingsInside(kName, scratch.Doc());
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
