// The options file, read at start-up into the option sets.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "foundation/options.h"
#include "foundation/programpaths.h"

int FuzzOptions(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "options";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("KORVAN10.prp"), data, size);
    if (path.isEmpty())
        return 0;
    g_program.OptionsFilePath = path;
    LoadOptionsFile();
    // The next input starts from the defaults again.
    g_program.OptionsFilePath.clear();
    BuildOptionDefinitions();
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
