// Import of a rtf file as a document.
#include "fuzz/targets/documentimport.h"
#include "fuzz/targets/fuzztargets.h"

int FuzzRtf(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneDocument("rtf", QStringLiteral("Input.rtf"), data, size);
}
