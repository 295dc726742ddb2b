/*
 * Serves the text search with ids, content, titles and change stamps of documents and memos from a
 * topic database. ReadStoredContent hands out the bytes as the engine stores them, marked as
 * stored, and DecodeContent later turns them into plain content; ReadContent delivers decoded
 * bytes directly. DescribeContent fills kind and title for these readers from the row in memory.
 */
#include "store/topicsearchsource.h"

#include "store/compressedblob.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

QList<qint32> TopicSearchSource::GetObjectIds(bool memos) const
{
    QList<qint32> ids;
    m_database.GetAllKeys(memos ? ObjectKind::Memos : ObjectKind::Documents, ids);
    return ids;
}

bool TopicSearchSource::IsActivated(qint32 documentId) const
{
    // An unknown document has the state 0 and so counts as not activated.
    return m_database.GetIntValue(ObjectKind::Documents, documentId, DocumentField::State) & ObjectState::Activated;
}

namespace {

/// The content's kind and title from the row in memory.
void DescribeContent(bool memo, RowBuffer& row, SearchSource::Content& content)
{
    // A Content may be reused from one object to the next, so the old title must go; documents
    // leave it empty.
    content.title.clear();
    if (memo) {
        content.kind = SearchSource::ContentKind::RichText;
        FieldValue title;
        if (row.GetFieldValue(MemoField::Title, title))
            content.title = title.GetText();
        return;
    }
    FieldValue kind;
    row.GetFieldValue(DocumentField::DocType, kind);
    switch (kind.GetInt()) {
    case DocumentKind::RichText: content.kind = SearchSource::ContentKind::RichText; break;
    case DocumentKind::Pdf: content.kind = SearchSource::ContentKind::Pdf; break;
    case DocumentKind::Table: content.kind = SearchSource::ContentKind::Table; break;
    default: content.kind = SearchSource::ContentKind::Other; break;
    }
}

}  // namespace

bool TopicSearchSource::ReadContent(bool memo, qint32 id, Content& content)
{
    RowBuffer row;
    FieldValue value;
    // The row is loaded because the blob is not part of the row in memory. A missing or empty text
    // fails before content is touched.
    if (!m_database.ReadRow(memo ? ObjectKind::Memos : ObjectKind::Documents, id, row, true) ||
        !row.GetFieldValue(memo ? qint32(MemoField::Text) : qint32(DocumentField::Text), value) || !value.GetBlob() ||
        value.GetBlob()->isEmpty())
        return false;
    content.bytes = *value.GetBlob();
    content.stored = false;
    DescribeContent(memo, row, content);
    return true;
}

bool TopicSearchSource::ReadStoredContent(bool memo, qint32 id, Content& content)
{
    const qint32 topic = memo ? ObjectKind::Memos : ObjectKind::Documents;
    RowBuffer row;
    // Read without loading: the kind and title are in memory, and the blob is fetched separately
    // in its stored form.
    if (!m_database.ReadRow(topic, id, row, false))
        return false;
    // An engine that cannot give the stored form: the row as it is read.
    if (!m_database.ReadStoredBlob(topic, id, memo ? qint32(MemoField::Text) : qint32(DocumentField::Text),
                                   content.bytes))
        return ReadContent(memo, id, content);
    // An empty stored text means nothing to search, as in ReadContent.
    if (content.bytes.isEmpty())
        return false;
    content.stored = true;
    DescribeContent(memo, row, content);
    return true;
}

bool TopicSearchSource::DecodeContent(Content& content) const
{
    // Content from ReadContent is plain already, so decoding it again does no harm.
    if (!content.stored)
        return true;
    QByteArray value;
    // Decodes into a separate array, so that a failure leaves the stored bytes and their mark as
    // they were.
    if (!DecodeStoredBlob(content.bytes, value))
        return false;
    content.bytes = std::move(value);
    content.stored = false;
    return true;
}

PlainTextCache* TopicSearchSource::PlainTexts()
{
    return &m_database.PlainTexts();
}

quint64 TopicSearchSource::StoredStamp(bool memos)
{
    return m_database.StoredStamp(memos ? ObjectKind::Memos : ObjectKind::Documents);
}

bool TopicSearchSource::ReadContentKind(bool memo, qint32 id, Content& content)
{
    RowBuffer row;
    if (!m_database.ReadRow(memo ? ObjectKind::Memos : ObjectKind::Documents, id, row, false))
        return false;
    // Drops bytes left from an earlier read, which would not belong to this object.
    content.bytes.clear();
    content.stored = false;
    DescribeContent(memo, row, content);
    return true;
}
