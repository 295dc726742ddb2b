#pragma once

// Document file import: rich text, Word files (through LibreOffice), plain
// text, PDF and pictures, and whole folders, become documents of the open
// project in one transaction.

#include "document/kordoc.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// One document of an import, ready to be written.
struct ImportedDocument {
    qint32 group = 0;         ///< an existing group (0: top level), unless newGroup is set
    qsizetype newGroup = -1;  ///< index into DocumentImportBatch::newGroups
    QString name;
    qint32 kind = 0;          ///< DocumentKind: rich text, PDF or picture
    QByteArray content;       ///< RTF, the file's bytes, or an "EXTERN:" reference
    qint32 size = 0;          ///< rich text: rich-edit positions; else the byte count
    QString mediaFile;
    QList<MediaMarkRecord> marks;
};

/// What one import writes: the groups made from folders, then the documents.
struct DocumentImportBatch {
    QStringList newGroups;
    QList<ImportedDocument> documents;
};

/// @short Turns files and folders into documents of the project.
///
/// Questions and messages go through the message service: a file whose
/// content is not of its kind is skipped, and every file left out is named
/// (with the reason) in one message after the files are read. A Word file
/// must hold a Word document by its own bytes before it is converted; the
/// conversion may be stopped from the wait window, which imports nothing
/// of the batch. Source files are only read; Word files are converted in a
/// temporary folder that is removed afterwards. Everything the import makes
/// is written in one transaction: when that fails, the project and the
/// panes stay as they were (copies made in the externals folder by this
/// import are removed again). GUI thread only; rich text is read on helper
/// threads.
class DocumentFileImport {
public:
    /// Accepted extensions, compared without case.
    static bool IsAcceptedPath(const QString& path);
    /// DocumentKind of an accepted path (rich text for .rtf, .doc, .docx and
    /// .txt); -1 for others.
    static qint32 KindOfPath(const QString& path);

    explicit DocumentFileImport(CKorDoc& doc);

    /// Imports into `group` (0: top level). Without `paths` the user is asked
    /// for files. Either way the user is told which of the listed ones the
    /// import does not take. Folders in the list become new groups holding their
    /// accepted files; they are taken out of the list, and other entries
    /// without an accepted extension too. `ids`, when given, gets one entry
    /// per remaining path: the new document, or 0 where nothing was made.
    /// With `noSizeQuestion` large PDF and picture files are stored without
    /// asking.
    void Run(qint32 group, QStringList* paths, QList<qint32>* ids, bool noSizeQuestion);

private:
    struct Entry;
    struct Target;

    void CollectEntries(const Target& target, QStringList& paths, QList<Entry>& entries, bool listed);
    /// Refuses Word files whose bytes are no Word document.
    static void CheckWordSignatures(QList<Entry>& entries);
    /// False when the user stopped the conversion.
    bool ConvertWordFiles(QList<Entry>& entries, const QString& folder);
    void ReadRichTexts(QList<Entry>& entries);
    bool FinishRichText(Entry& entry);
    bool FinishExternalFile(Entry& entry, bool noSizeQuestion);
    static void ReadPdfTextAhead(const QString& path, const QByteArray& bytes, int pageCount);
    bool LocateMedia(Entry& entry);
    void PlaceInExternalsFolder(const QString& path);
    /// The path and the reason of a file left out.
    static QString Refusal(const Entry& entry);
    /// The heading and the names of the listed files the import does not
    /// take; empty when it takes them all.
    static QString KindsNotTaken(const QStringList& paths);
    void RemoveNewExternalCopies();

    CKorDoc& m_doc;
    DocumentImportBatch m_batch;
    QStringList m_newExternalCopies;  // files this import put into the externals folder
};

/// The group that takes documents imported on a node of the document tree:
/// the group itself, a document's group, else the top level (0).
qint32 ImportGroupOf(const CKorDoc& document, qint32 nodeKind, qint32 id);
