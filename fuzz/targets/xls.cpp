// The table imports of a .xls file.
#include "fuzz/targets/fuzztargets.h"
#include "fuzz/targets/tableimport.h"

int FuzzXls(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneTable("xls", QStringLiteral("Input.xls"), data, size);
}
