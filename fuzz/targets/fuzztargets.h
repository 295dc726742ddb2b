/*
 * Gives the fuzz inputs one shape, a byte pointer and a length, so that a program can call a
 * single function by name or loop over the table at the end and run them all. The functions sit in
 * the global namespace, the table and its row type in fuzzing. A new target needs its declaration,
 * its definition and a row in the table; without the row it still links, but a loop over the table
 * passes it by.
 */
#pragma once

// The fuzz targets: each drives one reader of user files through the entry
// its command uses and checks that a refused input changed nothing. The
// libFuzzer programs call one each; the replay test calls all of them.

#include <cstddef>
#include <cstdint>
#include <ostream>

int FuzzProjectOpen(const uint8_t* data, size_t size);
int FuzzRtf(const uint8_t* data, size_t size);
int FuzzXml(const uint8_t* data, size_t size);
int FuzzOptions(const uint8_t* data, size_t size);
int FuzzTableText(const uint8_t* data, size_t size);
int FuzzTableCsv(const uint8_t* data, size_t size);
int FuzzXlsx(const uint8_t* data, size_t size);
int FuzzXls(const uint8_t* data, size_t size);
int FuzzExchangeImport(const uint8_t* data, size_t size);
int FuzzExchangeExport(const uint8_t* data, size_t size);
int FuzzMergeSource(const uint8_t* data, size_t size);
int FuzzXmlProject(const uint8_t* data, size_t size);
int FuzzStructuredText(const uint8_t* data, size_t size);
int FuzzDictionary(const uint8_t* data, size_t size);
int FuzzStopList(const uint8_t* data, size_t size);
int FuzzModelFile(const uint8_t* data, size_t size);
int FuzzMapLibrary(const uint8_t* data, size_t size);
int FuzzStoredModel(const uint8_t* data, size_t size);
int FuzzCodingUndo(const uint8_t* data, size_t size);
int FuzzSearchFile(const uint8_t* data, size_t size);
int FuzzConditionFile(const uint8_t* data, size_t size);
int FuzzPdfImport(const uint8_t* data, size_t size);
int FuzzPictureImport(const uint8_t* data, size_t size);
int FuzzKml(const uint8_t* data, size_t size);
int FuzzZip(const uint8_t* data, size_t size);
int FuzzTableImage(const uint8_t* data, size_t size);
int FuzzProfile(const uint8_t* data, size_t size);
int FuzzWordSignature(const uint8_t* data, size_t size);
int FuzzWorkbookParts(const uint8_t* data, size_t size);
int FuzzEditWalk(const uint8_t* data, size_t size);

namespace fuzzing {

struct Target {
    const char* name;  ///< the folder under fuzz/corpus, fuzz/regressions and fuzz/pending
    // The bytes stay the caller's and end at size, with no terminating zero to rely on; size may
    // be 0.
    int (*run)(const uint8_t* data, size_t size);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Target;
// without it a test parameter would print as raw bytes.
inline void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

// The array takes its length from its rows. The compiler checks only the signature, so a name
// beside the wrong function still builds and would feed that function another format's corpus.
inline constexpr Target kTargets[] = {
    {"project_open", FuzzProjectOpen},
    {"rtf", FuzzRtf},
    {"xml", FuzzXml},
    {"options", FuzzOptions},
    {"table_text", FuzzTableText},
    {"table_csv", FuzzTableCsv},
    {"xlsx", FuzzXlsx},
    {"xls", FuzzXls},
    {"exchange_import", FuzzExchangeImport},
    {"exchange_export", FuzzExchangeExport},
    {"merge_source", FuzzMergeSource},
    {"xml_project", FuzzXmlProject},
    {"structured_text", FuzzStructuredText},
    {"dictionary", FuzzDictionary},
    {"stop_list", FuzzStopList},
    {"model_file", FuzzModelFile},
    {"map_library", FuzzMapLibrary},
    {"stored_model", FuzzStoredModel},
    {"coding_undo", FuzzCodingUndo},
    {"search_file", FuzzSearchFile},
    {"condition_file", FuzzConditionFile},
    {"pdf_import", FuzzPdfImport},
    {"picture_import", FuzzPictureImport},
    {"kml", FuzzKml},
    {"zip", FuzzZip},
    {"table_image", FuzzTableImage},
    {"profile", FuzzProfile},
    {"word_signature", FuzzWordSignature},
    {"workbook_parts", FuzzWorkbookParts},
    {"edit_walk", FuzzEditWalk},
};

}  // namespace fuzzing
