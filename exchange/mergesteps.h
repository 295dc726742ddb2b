#pragma once

// The merge steps by object kind that the whole-project merge and the
// teamwork exchange share, and the row copies behind them. Internal to
// exchange/.

#include "document/documentids.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class CKorDoc;
class ProjectDataEngine;
class RowBuffer;
class TopicDatabase;

namespace mergesteps {

// What a copied row takes from its source row; the rest is the new row's
// own (key, owners, counters kept elsewhere) or set by the step.
extern const QList<qint32> kDocumentFields;
extern const QList<qint32> kMemoFields;
extern const QList<qint32> kLinkFields;

constexpr qint32 kObjectMemoPosition = -1;  // Pos of the memo of an object
constexpr qint32 kExternalLink = -1;        // LinkID of a link to outside

/// The path of a code: its names from the top down, joined by a backslash.
QString CodePathOf(const TopicDatabase& db, qint32 code);

/// The blob of a row's field, decoded; empty when there is none.
QByteArray ReadBlob(TopicDatabase& db, qint32 topic, qint32 key, qint32 fieldId);

/// @short Blobs of a source read ahead in their stored form (one pass per
/// column instead of a query per row): copied as they are, once each. A
/// column whose keys lie close together is held by key in a plain array.
class StoredBlobs {
public:
    /// Room for count blobs of the column, keys up to greatest.
    void Reserve(qint32 topic, qint32 field, qint32 greatest, qsizetype count)
    {
        if (greatest >= 0 && qsizetype(greatest) < 4 * count + 1024) {
            Dense& dense = m_dense[Column(topic, field)];
            dense.stored.resize(size_t(greatest) + 1);
            dense.held.resize(size_t(greatest) + 1);
        } else {
            m_stored.reserve(m_stored.size() + count);
        }
    }
    void Insert(qint32 topic, qint32 field, qint32 key, QByteArray stored)
    {
        if (Dense* dense = DenseFor(topic, field, key)) {
            dense->stored[size_t(key)] = std::move(stored);
            dense->held[size_t(key)] = true;
            return;
        }
        m_stored.insert(Key(topic, field, key), std::move(stored));
    }
    /// Reads every stored form of the topic's blob field; false when the
    /// column cannot be read.
    bool ReadAhead(ProjectDataEngine& engine, TopicDatabase& db, qint32 topic, qint32 field);
    /// Takes the stored form out; false when it is not held.
    bool Take(qint32 topic, qint32 field, qint32 key, QByteArray& stored)
    {
        if (Dense* dense = DenseFor(topic, field, key); dense && dense->held[size_t(key)]) {
            stored = std::move(dense->stored[size_t(key)]);
            dense->stored[size_t(key)] = QByteArray();
            dense->held[size_t(key)] = false;
            return true;
        }
        const auto it = m_stored.find(Key(topic, field, key));
        if (it == m_stored.end())
            return false;
        stored = std::move(it.value());
        m_stored.erase(it);
        return true;
    }

private:
    struct Dense {
        std::vector<QByteArray> stored;  // by key
        std::vector<bool> held;
    };
    static quint32 Column(qint32 topic, qint32 field) { return (quint32(quint16(topic)) << 16) | quint16(field); }
    static quint64 Key(qint32 topic, qint32 field, qint32 key)
    {
        return (quint64(quint16(topic)) << 48) | (quint64(quint16(field)) << 32) | quint32(key);
    }
    Dense* DenseFor(qint32 topic, qint32 field, qint32 key)
    {
        if (m_dense.isEmpty())
            return nullptr;
        const auto it = m_dense.find(Column(topic, field));
        return it != m_dense.end() && key >= 0 && size_t(key) < it->stored.size() ? &*it : nullptr;
    }
    QHash<quint32, Dense> m_dense;
    QHash<quint64, QByteArray> m_stored;
};

/// Reads (in one pass per column) and decodes every blob a merge copies;
/// false with the place and the reason of the first that cannot be read.
/// The stored forms that can be copied as they are go into checked.
bool CheckBlobs(TopicDatabase& db, ProjectDataEngine& engine, QString& reason, StoredBlobs* checked = nullptr);

/// False with the place when a loaded table of the topics holds a row
/// whose key is not above 0. Key 0 means "none" in every reference, so such
/// a row (a code 0, read with parent 0) would stand below itself.
bool CheckKeys(const TopicDatabase& db, const QList<qint32>& topics, QString& reason);

}  // namespace mergesteps

/// @short One run of steps from a source store into a target store: the key
/// maps from source to target and the steps by kind. Every step stops at
/// the first write that fails, which fails the run; the caller holds the
/// transaction. With a protocol text, steps append their lines to it.
class MergeSteps {
public:
    MergeSteps(CKorDoc& doc, TopicDatabase& source, TopicDatabase& target, QString* protocol = nullptr);
    virtual ~MergeSteps() = default;

    const QString& Reason() const { return m_reason; }
    /// Copied codings keep the source's action ids: for a target that is
    /// not a project (an exchange file), never for one whose actions an
    /// undo lists.
    void KeepCodingActions() { m_keepCodingActions = true; }
    /// Blobs of the source read ahead (for a merge source, checked): copied
    /// from there.
    void UseStoredBlobs(mergesteps::StoredBlobs* blobs) { m_storedBlobs = blobs; }

    /// Codes by path below the parent, parents first; a path the target has
    /// (case ignored) is reused, else made. Each code is visited once, and
    /// the depth of the source's tree costs heap, not stack. Counters are
    /// the caller's.
    bool MergeCodes(qint32 sourceParent, qint32 targetParent, const QString& prefix);
    /// The codes a memo's code list names, found or made by path.
    bool MergeMemoCodes(qint32 sourceDocument);
    /// Memos of mapped codes: a target code without a memo gets a new one;
    /// one with a memo has it overwritten only with replace.
    bool MergeCodeMemos(bool replace);
    /// User variables of documents by name (case ignored) and type. A name
    /// taken by another kind of field leads to "name (n)"; one made so by an
    /// earlier merge, of the same type, is reused.
    bool MergeDocumentVariables();
    /// The values of mapped variables whose sizes agree.
    bool CopyDocumentVariableValues(RowBuffer& sourceRow, RowBuffer& targetRow);
    /// Every memo of the document (with `skipDuplicates`, not one the target
    /// document has by page, position and title); its own memo (Pos -1)
    /// becomes the target's memo when it has none.
    bool MergeDocumentMemos(qint32 sourceDocument, qint32 targetDocument, bool skipDuplicates = false);
    /// Every coding of a mapped code. Without the conflict test each is
    /// added; with it one equal to a coding of the target (code, page,
    /// positions) is skipped and one overlapping such a coding is met by the
    /// mode: replace, skip, widen or narrow the stored one (`OverlapMode`).
    /// An added coding has action id 0 and a stored one keeps its own,
    /// unless KeepCodingActions was called.
    bool MergeDocumentCodings(qint32 sourceDocument, qint32 targetDocument, qint32 targetGroup,
                              bool resolveConflicts = false, OverlapMode mode = OverlapMode::Replace);
    /// A new document row from the source document: its fields and the
    /// values of mapped variables, then adjusted; 0 on failure.
    qint32 CopyDocument(qint32 sourceDocument, qint32 targetGroup,
                        const std::function<bool(RowBuffer&)>& adjust = {});

protected:
    // ---- Row copies --------------------------------------------------------

    /// A new row of the topic with the fields of the source row, then
    /// adjusted and committed with its blobs; the new key, 0 on failure.
    qint32 CopyRow(qint32 topic, qint32 key, const QList<qint32>& fields, const std::function<bool(RowBuffer&)>& adjust);
    /// A new memo with its code list mapped, then adjusted.
    qint32 CopyMemo(qint32 memo, const std::function<bool(RowBuffer&)>& adjust);
    /// Copies the fields of one source row into row: values of the same
    /// type byte for byte, blobs in their stored form.
    bool CopyFields(qint32 topic, qint32 key, const QList<qint32>& fields, RowBuffer& row);
    bool CopyBlob(qint32 topic, qint32 key, qint32 fieldId, RowBuffer& row);
    /// What CopyFields copies of a topic's field list, worked out once: the
    /// fields both stores hold alike, by offset.
    struct FieldCopy {
        qint32 id;
        qint32 from;  // offset in the source row
        qint32 to;    // offset in the target row
        qint32 size;
        bool blob;
    };
    struct CopyPlan {
        qint32 topic;
        QList<qint32> fields;
        qint32 fromRowSize;  // a field added or removed since makes a new plan
        qint32 toRowSize;
        QList<FieldCopy> copies;
    };
    const CopyPlan& PlanOf(qint32 topic, const QList<qint32>& fields);
    /// Each code of a memo's code list becomes its mapped code, or 0.
    bool RemapCodewords(RowBuffer& row);
    bool UpdateRow(qint32 topic, qint32 key, const std::function<bool(RowBuffer&)>& change);
    bool Commit(RowBuffer& row, qint32 topic);
    /// The built-in fields of a coding.
    QList<qint32> CodingFields() const;
    /// A code of the source found or made in the target by its path.
    qint32 MapCodeByPath(qint32 sourceCode, qint32 targetParent, const QString& name, const QString& path);

    // ---- Indexes -----------------------------------------------------------

    QList<qint32> Keys(qint32 topic) const;
    /// The source rows of a topic by the value of a reference field, each
    /// list in key order.
    QHash<qint32, QList<qint32>> ChildrenBy(qint32 topic, qint32 field) const;
    bool Fail(const QString& what);
    void Log(const QString& line)
    {
        if (m_protocol)
            *m_protocol += line;
    }

    CKorDoc& m_doc;
    TopicDatabase& m_source;
    TopicDatabase& m_target;
    QString* m_protocol;

    // Source key to target key, by kind.
    QHash<qint32, qint32> m_codes;
    QHash<qint32, qint32> m_variables;  // field ids of documents
    QHash<qint32, qint32> m_codings;
    QHash<qint32, qint32> m_memos;
    QHash<QString, qint32> m_codePaths;  // lower-cased path in the target → code
    QSet<qint32> m_coloured;             // target codes whose colour was settled

    QHash<qint32, QList<qint32>> m_codeChildren;
    QHash<qint32, QList<qint32>> m_documentCodings;
    QHash<qint32, QList<qint32>> m_documentMemos;
    QHash<qint32, QList<qint32>> m_documentLinks;
    QList<qint32> m_codeMemos;  // memos of codes, in key order
    QString m_reason;
    mergesteps::StoredBlobs* m_storedBlobs = nullptr;
    QList<CopyPlan> m_copyPlans;
    bool m_keepCodingActions = false;
};
