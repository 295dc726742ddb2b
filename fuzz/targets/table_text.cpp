// The table imports of a .txt file.
#include "fuzz/targets/fuzztargets.h"
#include "fuzz/targets/tableimport.h"

int FuzzTableText(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneTable("table_text", QStringLiteral("Input.txt"), data, size);
}
