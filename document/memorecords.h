#pragma once

// The records that memos, links and media marks travel in between the
// windows, the document and the parts that keep them (MemosAndLinks,
// MediaMarks). Kept apart from the parts so that the document's header
// needs only these.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

/// A media mark of a document as the browser's time column reads it.
struct MediaTimestamp {
    qint32 id = 0;
    qint32 startChar = 0;  ///< rich-edit position
    qint32 begin = 0;      ///< milliseconds
    qint32 end = 0;        ///< milliseconds
};

/// A media mark read from a transcript's time stamps, still to be stored.
struct TranscriptMark {
    qint32 startChar = 0;  ///< rich-edit position in the text without the stamps
    QString begin;         ///< "hh:mm:ss.mmm"
    QString end;           ///< "hh:mm:ss.mmm"; empty for the last segment
};

/// A media mark as stored: times are "hh:mm:ss.mmm".
struct MediaMarkRecord {
    qint32 TextID = 0;
    qint32 State = 0;
    qint32 StartChar = 0;
    QString Begin;
    QString End;
};

/// What the memo window writes back of one memo.
struct MemoEdit {
    /// The parts an edit writes. A part left out keeps what the row holds,
    /// so that a change made elsewhere meanwhile (a rename in the memo
    /// list, say) is not undone by the memo window's store.
    enum Part : quint32 {
        TitlePart = 0x01,
        AuthorPart = 0x02,
        TypePart = 0x04,
        DatePart = 0x08,
        TextPart = 0x10,
        CodesPart = 0x20,
        AllParts = 0x3f,
    };
    qint32 ID = 0;
    quint32 Parts = AllParts;
    QString Title;
    QString Author;
    qint32 Type = 0;
    QDateTime Date;
    QByteArray Text;          ///< RTF
    QList<qint32> Codewords;
};

/// A link end, as the browser makes it.
struct LinkRecord {
    qint32 ID = 0;
    qint32 TextID = 0;
    qint32 StartChar = 0;
    qint32 FinishChar = 0;
    qint32 LinkID = 0;  ///< 0: pair with the oldest waiting end; -1: a file or address in Text
    QByteArray Text;
    qint32 PosX1 = 0;
    qint32 PosX2 = 0;
    qint32 Page = 1;
    qint32 IsText = 1;
};
