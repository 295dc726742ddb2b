// Import of a png file as a document.
#include "fuzz/targets/documentimport.h"
#include "fuzz/targets/fuzztargets.h"

int FuzzPictureImport(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneDocument("picture_import", QStringLiteral("Input.png"), data, size);
}
