#include "platform/rtf/cursorformatmarks.h"

#include "platform/rtf/rtfformat.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

CursorFormatMarks::CursorFormatMarks(const QTextDocument& document) : m_document(document)
{
    const int length = document.characterCount();
    m_marks = QList<quint8>(length, kUnknown);
    m_opensBlock = QList<bool>(length, false);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const quint8 marks = MarksOf(fragment.charFormat());
            const int end = std::min(length, fragment.position() + fragment.length());
            for (int q = std::max(0, fragment.position()); q < end; ++q)
                m_marks[q] = marks;
        }
        // A block's separator carries the format of the block after it; the
        // document's last one has none to tell.
        const int separator = block.position() + block.length() - 1;
        if (const QTextBlock next = block.next(); next.isValid() && separator >= 0 && separator < length)
            m_marks[separator] = MarksOf(next.charFormat());
        if (block.length() > 1 && block.position() >= 0 && block.position() < length)
            m_opensBlock[block.position()] = true;
    }
}

quint8 CursorFormatMarks::MarksOf(const QTextCharFormat& format)
{
    const bool link = format.isAnchor() || format.boolProperty(rtf::kLinkInstructionProperty);
    return quint8((link ? kLink : 0) | (rtf::IsHidden(format) ? kHidden : 0));
}

quint8 CursorFormatMarks::At(int cursorPosition) const
{
    if (cursorPosition > 0 && cursorPosition < m_marks.size()) {
        const int q = m_opensBlock[cursorPosition] ? cursorPosition : cursorPosition - 1;
        if (!(m_marks[q] & kUnknown))
            return m_marks[q];
    }
    // Where the walk has no answer, a cursor: one placed out of range stays
    // where it was made, as it would for the caller.
    QTextCursor probe(const_cast<QTextDocument*>(&m_document));
    probe.setPosition(cursorPosition);
    return MarksOf(probe.charFormat());
}
