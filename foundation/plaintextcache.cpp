/*
 * Keeps decoded texts in a list ordered by use, with a hash map from the object's key to its place
 * in the list. Find, FindUnchanged and Insert move or put an entry at the front, and Trim drops
 * from the back. List, map and m_bytes must change together, which is why single entries leave
 * only through Remove.
 */
#include "foundation/plaintextcache.h"

#include "platform/rtf/rtfruns.h"

#include <QHash>

qsizetype PlainTextCache::Entry::Bytes() const
{
    // Two bytes per UTF-16 unit, four per paragraph number and a flat 64: ten characters with one
    // paragraph pair and no runs count as 92.
    return text.size() * 2 + paragraphs.size() * 4 + (runs ? runs->Bytes() : 0) + 64;
}

PlainTextCache::Fingerprint PlainTextCache::FingerprintOf(const QByteArray& content)
{
    // Two seeds: a change must escape two hashes and keep the size.
    const size_t first = qHash(QByteArrayView(content), size_t(0x9E3779B97F4A7C15ull));
    const size_t second = qHash(QByteArrayView(content), size_t(0xC2B2AE3D27D4EB4Full));
    return {content.size(), first ^ (second << 1 | second >> 63)};
}

PlainTextCache::EntryPtr PlainTextCache::Find(bool memo, qint32 id, const Fingerprint& fingerprint, quint64 stamp)
{
    const auto found = m_entries.find(KeyOf(memo, id));
    if (found == m_entries.end())
        return nullptr;
    if (!(found->second->fingerprint == fingerprint)) {
        Remove(found->second);
        return nullptr;
    }
    // The stamp is overwritten even by 0, after which FindUnchanged no longer finds the entry.
    found->second->stamp = stamp;
    // Splicing moves the node without invalidating iterators, so the map needs no update.
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->entry;
}

PlainTextCache::EntryPtr PlainTextCache::FindUnchanged(bool memo, qint32 id, quint64 stamp)
{
    const auto found = stamp ? m_entries.find(KeyOf(memo, id)) : m_entries.end();
    if (found == m_entries.end() || found->second->stamp != stamp)
        return nullptr;
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->entry;
}

void PlainTextCache::Insert(bool memo, qint32 id, const Fingerprint& fingerprint, EntryPtr entry, quint64 stamp)
{
    // The old entry goes first, so its bytes are free for the new one; it stays gone even if the
    // new one is null or does not fit.
    Drop(memo, id);
    if (!entry || m_bytes + entry->Bytes() > m_limit)
        return;
    const quint64 key = KeyOf(memo, id);
    m_bytes += entry->Bytes();
    m_order.push_front({key, fingerprint, std::move(entry), stamp});
    m_entries[key] = m_order.begin();
}

void PlainTextCache::Drop(bool memo, qint32 id)
{
    const auto found = m_entries.find(KeyOf(memo, id));
    if (found != m_entries.end())
        Remove(found->second);
}

void PlainTextCache::Clear()
{
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

void PlainTextCache::SetLimit(qsizetype limitBytes)
{
    m_limit = limitBytes;
    Trim();
}

void PlainTextCache::Remove(std::list<Slot>::iterator slot)
{
    // Size and key are read from the slot before its list node is erased.
    m_bytes -= slot->entry->Bytes();
    m_entries.erase(slot->key);
    m_order.erase(slot);
}

void PlainTextCache::Trim()
{
    while (m_bytes > m_limit && !m_order.empty())
        Remove(std::prev(m_order.end()));
}
