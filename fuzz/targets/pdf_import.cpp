// Import of a pdf file as a document.
#include "fuzz/targets/documentimport.h"
#include "fuzz/targets/fuzztargets.h"

int FuzzPdfImport(const uint8_t* data, size_t size)
{
    return fuzzing::ImportOneDocument("pdf_import", QStringLiteral("Input.pdf"), data, size);
}
