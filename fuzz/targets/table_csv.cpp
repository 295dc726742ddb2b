// The table imports of a .csv file.
#include "fuzz/targets/fuzztargets.h"
#include "fuzz/targets/tableimport.h"

int FuzzTableCsv(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneTable("table_csv", QStringLiteral("Input.csv"), data, size);
}
