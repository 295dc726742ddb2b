// An activation condition file loaded by the logical activation dialog:
// read, then parsed into rows; the file is only read.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "retrieval/conditionrows.h"

int FuzzConditionFile(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "condition_file";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("Input.lac"), data, size);
    if (path.isEmpty())
        return 0;
    QString text;
    QString error;
    // The rows are matched with the variables the dialog offers, by name.
    if (conditions::ReadConditionFile(path, text, &error))
        conditions::ResolveRows(conditions::ParseRows(text), {3, 100000001},
                                {QStringLiteral("Age"), QStringLiteral("City")});
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
