#pragma once

#include "document/memorecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class ObjectListRegistry;
class OptionsRecord;
class RowBuffer;
class TopicDatabase;

/// @short The memos of a project (free memos, the memos of codes,
/// documents, document groups and sets, the project memo, memos at places
/// in documents, the codes a memo is linked to) and the links between
/// places in documents.
///
/// Every change is written to the store first and announced through the
/// registry afterwards; a refused write leaves rows and counters as they
/// were and announces nothing. Owned by the project document, which hands
/// it the store and registry of the open project and the few services of
/// its own that the memos use.
class MemosAndLinks {
public:
    /// What the memos ask of the rest of the document.
    struct Services {
        /// The current time of new memos.
        std::function<QDateTime()> now;
        /// The subcodes of a code, depth first, each once.
        std::function<void(qint32 code, QList<qint32>& subcodes)> collectSubcodes;
        /// A new top-level rich-text document; its id or 0.
        std::function<qint32(const QString& name, const QByteArray& rtf)> newDocument;
        /// A setting of the open project; false without one.
        std::function<bool(const QString& key, const QString& value)> writeSetting;
        /// Deletes a link end as the document deletes any row, with what
        /// depends on it, and announces it.
        std::function<bool(qint32 link)> deleteLink;
    };

    /// options: the retrieval settings (their subcode switch applies to the
    /// memos of a code).
    MemosAndLinks(TopicDatabase& db, ObjectListRegistry& registry, const OptionsRecord& options, Services services);

    // ---- Memos ------------------------------------------------------------

    /// A free memo: title (empty: "Memo <key>"; cut to 63 units), author
    /// (empty: the user name), date (invalid: now), rich text (empty: none);
    /// announced. The new id; 0 on failure.
    qint32 NewMemo(const QString& title, const QString& author, const QDateTime& date, const QByteArray& rtf);
    /// The memo of a code, document, document group or document set (the
    /// topic names which); 0 when it has none or for another topic. A memo
    /// that no longer names its owner is attached to it again, unless
    /// another object or a place in a document holds it, in which case the
    /// asking object forgets it. With create, a missing memo is made with
    /// the rich text and attached (created set); 0 when the object is
    /// absent or the memo could not be written.
    qint32 GetObjectMemo(qint32 topic, qint32 id, bool& created, bool create = false, const QByteArray& rtf = {});
    /// The memo of a set member's document, which is announced as changed.
    qint32 GetSetMemberMemo(qint32 member, bool& created, bool create = false, const QByteArray& rtf = {});
    /// The project memo; with create made (and its id stored) when missing.
    qint32 GetProjectMemo(bool& created, bool create = false, const QByteArray& rtf = {});
    /// The id of the project memo as last read, made or repaired; 0: none.
    qint32 ProjectMemo() const { return m_projectMemo; }
    void SetProjectMemo(qint32 memo) { m_projectMemo = memo; }
    /// A memo at a place in the document ("Memo <key>"); the document's
    /// memo count rises. The new id; 0 when the document is absent or the
    /// memo could not be written.
    qint32 NewDocumentMemo(qint32 document, qint32 page, qint32 position, qint32 paragraph);
    /// A new top-level rich-text document named after the memo: its title,
    /// author and date in bold, then its text. The new id; 0 when the memo
    /// is absent.
    qint32 NewDocumentFromMemo(qint32 memo);
    /// The memos linked to the code (with the subcode switch on: or to one
    /// of its subcodes), in store order; true.
    bool CollectMemosOfCode(qint32 code, QList<qint32>& ids);
    /// The memos of each code in turn, as CollectMemosOfCode lists them,
    /// each memo once, where it first comes; from one pass over the memos'
    /// links.
    QList<qint32> MemosOfCodes(const QList<qint32>& codes);
    /// The memos linked to any existing code, in store order; true.
    bool CollectCodeMemos(QList<qint32>& ids);
    /// The code ids a memo is linked to; empty for an absent memo.
    QList<qint32> GetMemoCodes(qint32 memo);
    /// Writes title, author, type, date, text and codes of the memo in one
    /// commit and announces the change; false (nothing written, nothing
    /// announced) when the memo is absent or the store refuses.
    bool StoreMemo(const MemoEdit& edit);
    /// False when a memo of the document in store (default the project's)
    /// has that page, position and title.
    bool IsMemoPlaceFree(qint32 document, qint32 page, qint32 position, const QString& title,
                         const TopicDatabase* store = nullptr) const;

    // ---- Links ------------------------------------------------------------

    /// Stores a link end (Text moved in; ID set). An end with LinkID 0
    /// pairs with the oldest end still waiting for its partner, and both
    /// then name each other; without one it waits. False (nothing written
    /// or announced) for an absent document or a refused write.
    bool AddLink(LinkRecord& record);
    /// Gives the link the record's extent, page and text (moved); announced.
    bool UpdateLink(LinkRecord& record);
    /// Deletes the oldest end still waiting for its partner; false when none.
    bool DeleteFirstLink();
    bool HasWaitingLink() const;
    /// False when a link of the document in store (default the project's)
    /// has exactly this place.
    bool IsLinkPlaceFree(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                         const TopicDatabase* store = nullptr) const;

private:
    struct Owner;
    static const Owner* FindOwner(qint32 topic);
    qint32 GetOwnedMemo(const Owner& owner, qint32 id, bool& created, bool create, const QByteArray& rtf);
    /// True when an object, the project or a place in a document holds the memo.
    bool IsMemoHeld(qint32 memo) const;
    bool AddToDocumentMemos(qint32 document, qint32 delta);
    /// The fields every new memo gets: "Memo <key>", the user, now, and the
    /// rich text when there is one.
    bool FillNewMemo(RowBuffer& row, qint32 key, const QByteArray& rtf);
    bool HasRow(qint32 topic, qint32 key) const;
    void NotifyChanged(qint32 topic, qint32 key);

    TopicDatabase& m_db;
    ObjectListRegistry& m_registry;
    const OptionsRecord& m_options;
    Services m_services;
    qint32 m_projectMemo = 0;
};
