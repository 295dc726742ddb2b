#pragma once

#include "document/codingrecord.h"
#include "document/openmode.h"
#include "document/lexicalservice.h"
#include "foundation/externalfiles.h"
#include "store/rowbuffer.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct DocumentImportBatch;

/// How NewTableDocument makes its document.
enum class NewDocumentOption {
    None = 0x0,
    /// Announced at the end of the group's documents rather than first.
    Append = 0x1,
    /// The content is an empty table rather than nothing.
    WithTable = 0x2,
};
Q_DECLARE_FLAGS(NewDocumentOptions, NewDocumentOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(NewDocumentOptions)

/// @short Document groups, documents, document sets, the stored models and
/// the outside files the project refers to.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class DocumentsRole {
public:
    /// The references of the stored models to outside files, as stored;
    /// the model store fills it once it exists.
    using StoredModelFiles = std::function<QStringList()>;
    // ---- Document groups, documents and document sets ---------------------
    // Each creation takes the next key above the topic's high-water mark,
    // writes the row to the file and only then announces it; a row that
    // cannot be written leaves memory and file as they were and announces
    // nothing. Names are trimmed and cut to 63 units; an empty one becomes
    // "<word> <key>".

    /// A group with the default name, offered for renaming in place when a
    /// pane took it. False when the row could not be written.
    [[nodiscard]] virtual bool NewDocumentGroup() = 0;
    /// The new group's id; 0 on failure.
    [[nodiscard]] virtual qint32 NewDocumentGroupNamed(const QString& name) = 0;
    /// A rich-text document in the group (0: top level, else it must
    /// exist). Size is the character count of the text as the hidden
    /// rich-edit control loads it, the count every coding position uses.
    /// The new id; 0 on failure.
    [[nodiscard]] virtual qint32 NewDocument(qint32 group, const QString& name, const QByteArray& rtf, const QString& mediaFile) = 0;
    /// An empty document, or WithTable one whose content is an empty table
    /// of rows x columns; announced at the end of the group's documents
    /// with Append, else first. The new id; 0 on failure.
    [[nodiscard]] virtual qint32 NewTableDocument(qint32 group, const QString& name, const QString& mediaFile,
                                    NewDocumentOptions options, qint32 rows, qint32 columns) = 0;
    /// A document whose content is the bytes (PDF, picture, table, or an
    /// "EXTERN:" reference to a file) of the DocumentKind. Size is the byte
    /// count unless the content is a reference. The new id; 0 on failure.
    [[nodiscard]] virtual qint32 NewExternalDocument(qint32 group, const QString& name, const QByteArray& content, qint32 kind) = 0;
    /// The groups and documents of one file import, with the media marks of
    /// transcripts, all in one transaction; announced only once written.
    /// `ids` gets the new documents' ids in the batch's order. False, with
    /// nothing written or announced, when a write failed.
    [[nodiscard]] virtual bool AddImportedDocuments(const DocumentImportBatch& batch, QList<qint32>& ids) = 0;
    /// A copy of the source with its content, named "<name> (<key>)", in a
    /// group (targetKind 2) or in the group of a document and after it
    /// (targetKind 5); it starts without codings, memos and memo. False for
    /// another kind, an absent source or target, or a failed write.
    [[nodiscard]] virtual bool DuplicateDocument(qint32 source, qint32 targetKind, qint32 target) = 0;
    /// For imports: finds the document named documentName in the group named
    /// groupName (both trimmed, cut to 63 units and compared without case;
    /// an empty group name is the top level) and reads it into row. With
    /// create, a missing group and document are made (an empty document)
    /// and read into row; a document that exists already gives false, so
    /// no duplicate is made. Without create, false when either is missing.
    [[nodiscard]] virtual bool FindOrCreateDocument(const QString& groupName, const QString& documentName, RowBuffer& row,
                                            bool create) = 0;
    /// A set (empty name: the default) whose members are the activated
    /// documents in store order. False when the set row cannot be written.
    [[nodiscard]] virtual bool NewDocumentSet(const QString& name) = 0;
    /// A set with the default name whose members are the group's documents.
    [[nodiscard]] virtual bool NewDocumentSetFromGroup(qint32 group) = 0;
    /// Makes the document a member of the set, announced at position.
    /// False, announcing nothing, when the document or set is absent, the
    /// document is already a member, or the row cannot be written.
    [[nodiscard]] virtual bool AddDocumentSetMember(qint32 document, qint32 set, qint32 position) = 0;
    /// SetOpenDocument for the member's document; false when it is absent.
    [[nodiscard]] virtual bool OpenSetMemberDocument(qint32 member, OpenMode mode) = 0;
    /// Opens the documents from the last to the first, the first as the
    /// current one (NewTab), the others only offered (TabOnly); with
    /// resetTabs the open tabs are dropped first.
    virtual void OpenDocuments(const QList<qint32>& documents, bool resetTabs) = 0;
    /// True when the document is activated; index is its Index (0 when absent).
    virtual bool IsDocumentActivated(qint32 document, qint32& index) const = 0;
    /// The document's group; 0 when absent.
    virtual qint32 GetDocumentGroup(qint32 document) const = 0;
    /// ExtLink1 to ExtLink3 of the document; false (the texts unchanged)
    /// when it is absent.
    [[nodiscard]] virtual bool GetDocumentSourceInfo(qint32 document, QString& link1, QString& link2, QString& link3) const = 0;

    // ---- Stored models ---------------------------------------------------------

    // ---- External files --------------------------------------------------------

    virtual void SetStoredModelFiles(StoredModelFiles lister) = 0;
    /// Resolves every outside file the project refers to against the
    /// externals folder and then the project's folder, in this order: each
    /// document in key order (its "EXTERN:" content, ExtLink1 to ExtLink3,
    /// MediaFile, trimmed), each link to a file or address with a text, the
    /// stored models' files. Appends each found file's path to paths
    /// (duplicates kept) and, when given, a record of every file reference,
    /// found or not, to records, and every reference that resolves to no
    /// file, as stored and once each, to missing. Addresses are none of these.
    virtual void CollectExternalFiles(QStringList& paths, QList<ExternalFileRecord>* records = nullptr,
                              QStringList* missing = nullptr) = 0;

protected:
    ~DocumentsRole() = default;
};
