#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <list>
#include <memory>
#include <unordered_map>

namespace rtf {
struct RunText;
}

/// @short The plain texts of documents and memos once their rich text was
/// decoded for a search, with the paragraph map that goes with them, kept
/// in memory for the open project only (never written anywhere).
///
/// An entry is keyed by the object and the fingerprint of the content it
/// was decoded from: a look-up with content that changed since finds
/// nothing and drops the old entry, so a changed document's old text is
/// never used. The texts held stay under a limit in bytes: once it is
/// reached, new texts are not kept, so that searches over more text than
/// the limit still find the same part in memory each time (dropping the
/// least recently used would drop each text just before its next use).
/// Where the store can tell that none of a table's stored values changed
/// since (a stamp that changes with every possible change of them), an
/// entry found by its fingerprint is noted with the stamp of that moment:
/// while the stamp stays, the entry is the content's without reading the
/// content again.
/// Used by one thread; an entry handed out stays valid (shared) after it
/// was dropped.
class PlainTextCache {
public:
    struct Entry {
        QString text;             ///< as the hidden rich-edit control holds it
        QList<qint32> paragraphs; ///< the paragraph map of the text (start, end pairs)
        /// The formats of a document's text where it has a run text, read
        /// with it; null else.
        std::shared_ptr<const rtf::RunText> runs;
        qsizetype Bytes() const;
    };
    using EntryPtr = std::shared_ptr<const Entry>;

    /// Stands for the content an entry was decoded from.
    struct Fingerprint {
        qsizetype size = 0;
        size_t hash = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    static Fingerprint FingerprintOf(const QByteArray& content);

    static constexpr qsizetype kDefaultLimit = qsizetype(256) * 1024 * 1024;

    explicit PlainTextCache(qsizetype limitBytes = kDefaultLimit) : m_limit(limitBytes) {}

    /// The entry of the object decoded from content with this fingerprint,
    /// or null; an entry of other content is dropped. A found entry is
    /// noted with the stamp the content was read at (0: none).
    EntryPtr Find(bool memo, qint32 id, const Fingerprint& fingerprint, quint64 stamp = 0);
    /// The object's entry when it was noted with this stamp, else null
    /// (and always for stamp 0); nothing is dropped.
    EntryPtr FindUnchanged(bool memo, qint32 id, quint64 stamp);
    /// Keeps the entry in place of the object's old one, when it fits under
    /// the limit, noted with the stamp its content was read at.
    void Insert(bool memo, qint32 id, const Fingerprint& fingerprint, EntryPtr entry, quint64 stamp = 0);
    /// Forgets the object's entry.
    void Drop(bool memo, qint32 id);
    void Clear();

    /// A lower limit drops the least recently used entries.
    void SetLimit(qsizetype limitBytes);
    qsizetype Limit() const { return m_limit; }
    qsizetype Bytes() const { return m_bytes; }
    qsizetype Count() const { return qsizetype(m_entries.size()); }

private:
    struct Slot {
        quint64 key = 0;
        Fingerprint fingerprint;
        EntryPtr entry;
        quint64 stamp = 0;  // the content was last seen with this stamp
    };
    static quint64 KeyOf(bool memo, qint32 id) { return quint64(memo) << 32 | quint32(id); }
    void Remove(std::list<Slot>::iterator slot);
    void Trim();

    qsizetype m_limit;
    qsizetype m_bytes = 0;
    std::list<Slot> m_order;  // most recently used first
    std::unordered_map<quint64, std::list<Slot>::iterator> m_entries;
};
