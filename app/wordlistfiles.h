#pragma once

#include <QSet>
#include <QString>

class CKorDoc;

/// @short The stop list's text files: the list is the program's, kept in
/// the document, and read from and written to files the user names.
class WordListFiles {
public:
    /// `document` is the kept project document; may be null (tests).
    explicit WordListFiles(CKorDoc* document) : m_document(document) {}

    /// Writes the stop list as UTF-16 text; false (with a message) when the
    /// file cannot be written, or is there but could not be read the last
    /// time LoadWordList tried it (it then stays as it is).
    bool SaveWordListText(const QString& path);
    /// Reads the stop list from a text file, with or without an open
    /// project (the list outlives projects); false when it cannot be read.
    bool LoadWordList(const QString& path);

private:
    CKorDoc* m_document;
    QSet<QString> m_unreadWordLists;  // files that are there but could not be read
};
