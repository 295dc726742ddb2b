// Search settings loaded by the search dialog; the file is only read.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "foundation/searchsettings.h"
#include "retrieval/searchdlg.h"

int FuzzSearchFile(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "search_file";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("Input.sea"), data, size);
    if (path.isEmpty())
        return 0;
    CSearchOptions options;
    QString error;
    ReadSearchFile(path, options, &error);
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
