#pragma once

// RTF bytes -> QTextDocument. Reads untrusted input: broken, cut or hostile
// RTF gives the text that could be read (damaged set) or a clear failure,
// in time and memory linear in the input.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTextCursor;
class QTextDocument;

namespace rtf {

struct RunText;

struct ReadResult {
    /// False when the bytes are not RTF at all; nothing was changed then.
    bool ok = false;
    /// The input was cut or malformed (unbalanced braces, bad \bin, ...);
    /// the document holds what could be read.
    bool damaged = false;
    QString error;
};

/// True when the bytes begin (after blanks) with "{\rtf".
bool IsRtf(const QByteArray& bytes);

/// Replaces the whole document. The last paragraph mark of the RTF ends the
/// text and adds no paragraph (see richtextmap.h). Undo history is cleared.
/// A long text calls `progress` (when given) every few dozen kilobytes, so
/// that a waiting window can repaint.
ReadResult ReadRtf(const QByteArray& bytes, QTextDocument& document, const std::function<void()>& progress = {});
/// The pieces a long text is kept in while ReadRtfReleasing fills the
/// document: blocks of 32 MB, which the system always maps on their own, so
/// that releasing one gives its memory back at once.
constexpr qsizetype kRtfTextPieceUnits = qsizetype(1) << 24;

/// ReadRtf, releasing the bytes once they are parsed, before the document
/// is filled, and the parsed text piece by piece (of pieceUnits) as the
/// document takes it: a large text is then not held as bytes, as parsed
/// text and in the document at once. Within a piece, and for the parsed
/// paragraphs and runs, the pages built are given back every few thousand
/// paragraphs. The same document as ReadRtf; the bytes are empty
/// afterwards.
ReadResult ReadRtfReleasing(QByteArray&& bytes, QTextDocument& document,
                            qsizetype pieceUnits = kRtfTextPieceUnits, const std::function<void()>& progress = {});

/// Inserts RTF at the cursor, replacing its selection; every paragraph mark
/// of the RTF is inserted. The cursor ends after the inserted text.
ReadResult InsertRtf(const QByteArray& bytes, QTextCursor& cursor);

/// @short RTF read once, then inserted as InsertRtf inserts it, as often
/// as needed.
/// For a text that goes into a document many times: the bytes are read,
/// and the formats made, at the first insertion only. It keeps what it
/// read (about the size of the bytes again) while it lives.
class PreparedRtf {
public:
    explicit PreparedRtf(const QByteArray& bytes);
    ~PreparedRtf();
    PreparedRtf(const PreparedRtf&) = delete;
    PreparedRtf& operator=(const PreparedRtf&) = delete;

    /// What reading the bytes gave: not ok when they are not RTF.
    const ReadResult& Result() const;
    const QByteArray& Bytes() const;
    /// InsertRtf of the bytes; nothing when they are not RTF.
    ReadResult Insert(QTextCursor& cursor);

private:
    struct Reading;
    std::unique_ptr<Reading> m_reading;
};

/// The rich-edit text of RTF (see richtextmap.h) and where its hidden
/// characters lie, as ReadRtf and the position map give them.
struct PlainText {
    QString text;
    QList<qint32> hidden;  ///< (start, length) of each stretch of hidden characters, in order
};

/// PlainText of RTF read as a whole text, read without building a
/// document. False when only a document is sure to give the same text:
/// bytes that are not RTF, tables, and characters the document turns into
/// paragraph ends or that it may treat on its own (control characters but
/// tab, paragraph separators, frame marks, unpaired surrogates).
/// With runs, the run text (rtfruns.h) of the same reading where there is
/// one, else an empty one.
/// With enoughAt, reading may stop at the end of the first paragraph whose
/// mark lies past that position: the text and runs are then the whole
/// text's up to that mark, which is left out as the last one of a text is,
/// and ranges that end by enoughAt are written with the same bytes.
bool ReadRtfPlainText(const QByteArray& bytes, PlainText& plain, RunText* runs = nullptr, qint32 enoughAt = -1);

}  // namespace rtf
