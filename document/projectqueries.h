#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

struct FieldDescriptor;
class QByteArray;
class RowBuffer;
class SearchSource;
class TopicDatabase;

/// The documents a node of the document tree stands for.
enum class DocumentScope {
    All,         ///< every document
    Group,       ///< the documents of a group (key 0: those outside any group)
    AllSets,     ///< the documents of every set's members
    Set,         ///< the documents of a set's members
    Document,    ///< the document itself, when it is there
    SetMember,   ///< the member's document
};

/// Which memos of the user a memo list shows.
enum class MemoScope { All, OfCodes, InDocuments };

/// A memo and the code ids it is linked to.
struct MemoCodeLinks {
    qint32 memo = 0;
    QList<qint32> codes;
};

/// @short The questions over the open project that only read its rows:
/// whether a row is there and what a field holds, the activation bits of
/// documents, codes and set members, the code and category trees, set
/// members, and the relations the model builders ask about.
///
/// Keeps no state: it reads the tables the document keeps, so it answers
/// for whichever project is open. Owned by the project document. A
/// damaged file may hold a cycle of parents; every walk passes each row
/// once.
class ProjectQueries {
public:
    explicit ProjectQueries(const TopicDatabase& db) : m_db(db) {}

    /// Row reads for windows and commands; the store's writes, tables and
    /// transactions stay below the document.
    bool HasRow(qint32 topic, qint32 key) const;
    /// False when the project has no such topic (a memory topic not made yet).
    bool HasTopic(qint32 topic) const;
    qint32 RowCount(qint32 topic) const;
    /// Keys in store order; empty when the topic is missing.
    QList<qint32> Keys(qint32 topic) const;
    /// Rows of topic whose reference to parentTopic is parentKey.
    QList<qint32> KeysByParent(qint32 topic, qint32 parentTopic, qint32 parentKey) const;
    qint32 ParentKey(qint32 topic, qint32 key, qint32 parentTopic) const;
    qint32 IntValue(qint32 topic, qint32 key, qint32 fieldId) const;
    /// A text field of a row; empty when either is missing.
    QString FieldText(qint32 topic, qint32 key, qint32 fieldId) const;
    /// The row's name as lists show it; full adds its place (group, parent
    /// codes). Empty when the row is missing.
    QString Title(qint32 topic, qint32 key, bool full = false) const;
    /// Copies the row into buffer; load brings its long fields too.
    bool ReadRow(qint32 topic, qint32 key, RowBuffer& buffer, bool load = true) const;
    bool ReadStoredBlob(qint32 topic, qint32 key, qint32 fieldId, QByteArray& stored) const;
    /// Column fields (hidden ones left out, pinned first when asked).
    QList<qint32> FieldIds(qint32 topic, bool pinnedFirst) const;
    QList<qint32> UserFieldIds(qint32 topic) const;
    bool Field(qint32 topic, qint32 fieldId, FieldDescriptor& field) const;
    /// The name codings and memos are written under.
    QString UserName() const;

    /// Whether a document, document-set member, code or code-set member is
    /// activated; false for other kinds and missing rows.
    bool IsActivated(qint32 kind, qint32 id) const;
    /// Rows whose State has the activated bit, in store order.
    QList<qint32> ActivatedRows(qint32 topic, qint32 stateField) const;
    /// The member's document (code); 0 when absent.
    qint32 GetSetMemberDocument(qint32 member) const;
    qint32 GetCodeSetMemberCode(qint32 member) const;
    /// DocType; -1 for a missing document.
    qint32 GetDocumentType(qint32 document) const;

    /// The direct subcodes in store order; false when there is no code topic.
    bool GetChildCodes(qint32 code, QList<qint32>& ids) const;
    /// The codes a backslash path names from the top, level by level, each
    /// name compared as the store keeps it (cut to a name's length, any
    /// case): none, one, or several where sibling codes share a name. The
    /// whole path is followed, however deep; an empty level names none.
    /// forked, when given, tells whether a level before the first that
    /// names none reached several codes.
    QList<qint32> CodesOfPath(const QString& path, bool* forked = nullptr) const;
    /// Appends the subcodes depth first, each child followed by its own
    /// subcodes, down to maxDepth levels (0: every level); with
    /// onlyActivated only activated codes are appended, while the walk
    /// still passes through the others.
    void CollectSubcodes(qint32 code, QList<qint32>& ids, bool onlyActivated = false, qint32 maxDepth = 0) const;
    /// True when ancestor lies above key along parentField's references.
    bool IsAncestorOf(qint32 topic, qint32 parentField, qint32 ancestor, qint32 key) const;
    bool IsCodeDescendant(qint32 ancestor, qint32 code) const;
    bool IsCategoryDescendant(qint32 ancestor, qint32 category) const;
    /// depth for a code without subcodes, else the least such depth below.
    qint32 GetMinLeafDepth(qint32 code, qint32 depth) const;

    /// Names of all codes, trimmed and lower-cased, each once.
    void ListCodeNames(QStringList& names) const;
    /// Authors of all codings, trimmed, each once (case ignored).
    void ListCodingAuthors(QStringList& authors) const;

    /// Appends, in the code topic's order, every other code with at least
    /// minCount codings that overlap a coding of the code on the same page
    /// of a document, both weights within minWeight..maxWeight.
    void CollectCooccurringCodes(qint32 code, QList<qint32>& ids, qint32 minCount, qint32 minWeight,
                                 qint32 maxWeight) const;
    /// The documents of a scope, each once, in store order.
    QList<qint32> DocumentsOf(DocumentScope scope, qint32 key) const;
    /// The codings of the documents, document by document.
    QList<qint32> CodingsOf(const QList<qint32>& documents) const;
    /// The memos attached to the documents, document by document.
    QList<qint32> MemosOf(const QList<qint32>& documents) const;

    /// Appends the documents that the document's links lead to, each once,
    /// in link order.
    void CollectLinkedDocuments(qint32 document, QList<qint32>& ids) const;
    /// The memos the user wrote: all, of codes, or at places in documents
    /// (author compared without case), in store order.
    QList<qint32> MemosOfUser(MemoScope scope) const;
    /// The code ids a memo is linked to; empty for an absent memo.
    QList<qint32> LinkedCodesOf(qint32 memo) const;
    /// Every memo, in store order, with the code ids it is linked to: one
    /// pass over the column of the links, reading no memo's text.
    QList<MemoCodeLinks> LinkedCodesOfMemos() const;

    /// The document's kind (DocumentKind; rich text when the row has none)
    /// and content as stored in its row; false when it cannot be read.
    bool DocumentContent(qint32 document, qint32& kind, QByteArray& content) const;
    /// The distinct values of a field over the topic's rows, as the
    /// variable lists offer them; empty when either is missing.
    QStringList DistinctValues(qint32 topic, qint32 fieldId) const;
    /// The documents and memos as the text search reads them; valid while
    /// this project stays open.
    std::unique_ptr<SearchSource> TextSearchSource() const;

private:
    qint32 MinLeafDepth(qint32 code, qint32 depth, QSet<qint32>& visited) const;

    const TopicDatabase& m_db;
};
