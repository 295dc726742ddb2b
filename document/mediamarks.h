#pragma once

#include "document/memorecords.h"

#include <QList>
#include <QString>

#include <functional>

class CRichEditCtrlEx;
class ObjectListRegistry;
class TopicDatabase;

/// @short The time marks that join the text of a document to its media
/// file: each mark gives a stretch of text (from its start position to the
/// next mark's) a begin and an end time.
///
/// Stored rows hold the times as "hh:mm:ss.mmm"; the browser works in
/// milliseconds. Owned by the project document, which hands it the store
/// and registry of the open project and its deletion of rows.
class MediaMarks {
public:
    /// Deletes a row inside one transaction, after first (which runs in the
    /// same transaction and may refuse), as the document deletes any row,
    /// and announces what went.
    using DeleteRow = std::function<bool(qint32 topic, qint32 key, const std::function<bool()>& first)>;

    MediaMarks(TopicDatabase& db, ObjectListRegistry& registry, DeleteRow deleteRow);

    /// The document's marks, by start position; true.
    bool Load(qint32 document, QList<MediaTimestamp>& marks) const;
    /// One row per record for the document, in one transaction; announces
    /// nothing. False for an absent document or a refused write.
    bool Add(qint32 document, const QList<MediaMarkRecord>& marks);
    /// Writes the listed entries of the document's marks (times in
    /// milliseconds): an entry with an id updates its row, one without gets
    /// a new row, whose id goes into the entry, and is selected. One
    /// transaction; false when a write failed or the document is absent,
    /// and then no entry keeps an id of a row that is not there.
    bool Store(qint32 document, QList<MediaTimestamp>& marks, const QList<qsizetype>& indexes);
    bool Get(qint32 mark, MediaMarkRecord& record) const;
    /// Deletes a mark of a document with at least two: the mark before it
    /// takes over its end, or, for the first mark, the next one starts at
    /// position 0 and time 0. False, nothing deleted, otherwise.
    bool Delete(qint32 mark);

    /// Reads the time stamps of a transcript (hyperlinks "file=... time=ms",
    /// or "#hh:mm:ss-t#" stamps, which are taken out of the text): the
    /// media file of the links, "*" for the other stamps, empty for none.
    static QString ReadTranscriptTimestamps(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks);
    /// Reads "file=<name> time=<milliseconds>" (quotes ignored; "time="
    /// after "file="): the file name with XML entities decoded and the time
    /// as "hh:mm:ss.mmm". False otherwise.
    static bool ParseTimeMark(const QString& text, QString& fileName, QString& time);

private:
    bool HasDocument(qint32 document) const;

    TopicDatabase& m_db;
    ObjectListRegistry& m_registry;
    DeleteRow m_deleteRow;
};
