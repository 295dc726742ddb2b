/*
 * Declares the adapter through which the text search reads documents and memos of a topic
 * database, without keeping content of its own.
 */
#pragma once

#include "foundation/searchsource.h"

class TopicDatabase;

/// @short The text search's view of a topic database: documents, memos and
/// their stored content.
class TopicSearchSource : public SearchSource {
public:
    explicit TopicSearchSource(const TopicDatabase& database) : m_database(database) {}

    QList<qint32> GetObjectIds(bool memos) const override;
    bool IsActivated(qint32 documentId) const override;
    bool ReadContent(bool memo, qint32 id, Content& content) override;
    bool ReadStoredContent(bool memo, qint32 id, Content& content) override;
    bool DecodeContent(Content& content) const override;
    PlainTextCache* PlainTexts() override;
    quint64 StoredStamp(bool memos) override;
    bool ReadContentKind(bool memo, qint32 id, Content& content) override;

private:
    // Must outlive this object. Being const, it selects the read-only ReadRow, so a search cannot
    // commit rows.
    const TopicDatabase& m_database;
};
