#pragma once

#include <QString>

/// What a word-processor file holds, told by its own bytes, whatever its
/// name says.
enum class WordProcessorContent {
    Other,             ///< none of those below, or the file cannot be read
    CompoundFile,      ///< an OLE compound file, as Word 97-2003 writes
    WordXml,           ///< a zip holding a Word document part
    OpenDocumentText,  ///< a zip whose mimetype names an OpenDocument text, with its content part
    RichText,          ///< RTF, which Word also saved under ".doc"
};

/// Reads the head of the file, and for a zip its directory and at most a
/// small part or two; never the whole file.
WordProcessorContent WordProcessorContentOf(const QString& path);

/// True when the file's bytes are a document of the kind its extension
/// promises: ".doc" and ".docx" a Word document (either Word format, or RTF),
/// ".odt" an OpenDocument text. False for every other extension, and for a
/// file renamed from something else, which a converter would take as plain
/// text.
bool HoldsWhatItsNameSays(const QString& path);
