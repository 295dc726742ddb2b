#pragma once

// The link and hidden marks of the format a text cursor reports at each
// position of a document, read for the whole document in one walk.

#include <QList>

class QTextCharFormat;
class QTextDocument;

/// @short What QTextCursor::charFormat() says of links and hidden text at
/// every cursor position, without a cursor per position.
///
/// A cursor costs a block layout and a format copy each time it is placed;
/// over every character of a long text that is seconds. The marks are read
/// once from the blocks and their fragments and answer as a cursor at the
/// position would: the character before it, or the one after it at the
/// start of a block that holds text. The document must not change while
/// the marks are used.
class CursorFormatMarks {
public:
    static constexpr quint8 kLink = 1;    ///< an anchor or a link instruction
    static constexpr quint8 kHidden = 2;  ///< hidden text

    explicit CursorFormatMarks(const QTextDocument& document);

    /// The marks of the format a cursor at the document position reports.
    quint8 At(int cursorPosition) const;

    static quint8 MarksOf(const QTextCharFormat& format);

private:
    static constexpr quint8 kUnknown = 0x80;

    const QTextDocument& m_document;
    QList<quint8> m_marks;     // by document position: the character's marks
    QList<bool> m_opensBlock;  // a block with text starts here
};
