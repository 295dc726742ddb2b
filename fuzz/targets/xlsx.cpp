// The table imports of a .xlsx file.
#include "fuzz/targets/fuzztargets.h"
#include "fuzz/targets/tableimport.h"

int FuzzXlsx(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneTable("xlsx", QStringLiteral("Input.xlsx"), data, size);
}
