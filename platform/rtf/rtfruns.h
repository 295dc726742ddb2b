#pragma once

// A whole text read from RTF into paragraphs and runs of character formats,
// without a QTextDocument: the formats are those ReadRtf gives the document,
// and ranges of it are written (WriteRtf) with the bytes WriteRtf writes for
// the same range of that document. Only texts whose document is plain
// paragraphs have one: no tables, lists, pictures or hyperlink fields. Its
// characters are those of the text's rich-edit text (ReadRtfPlainText),
// whose positions are then the document's.

#include <QByteArray>
#include <QTextFormat>

#include <vector>

namespace rtf {

struct RunText {
    struct Run {
        qint32 start = 0;   ///< position of its first character
        qint32 length = 0;
        qint32 format = 0;  ///< index into charFormats
    };
    struct Paragraph {
        qint32 position = 0;  ///< position of its first character
        qint32 length = 0;    ///< without its paragraph separator
        qint32 format = 0;    ///< index into blockFormats
        qint32 firstRun = 0, runCount = 0;
    };
    std::vector<Run> runs;
    std::vector<Paragraph> paragraphs;
    std::vector<QTextCharFormat> charFormats;
    std::vector<QTextBlockFormat> blockFormats;

    /// The length of the rich-edit text: the last paragraph's end.
    qint32 End() const { return paragraphs.empty() ? 0 : paragraphs.back().position + paragraphs.back().length; }
    /// Memory held, roughly.
    qsizetype Bytes() const
    {
        return qsizetype(runs.size() * sizeof(Run) + paragraphs.size() * sizeof(Paragraph) +
                         (charFormats.size() + blockFormats.size()) * 128);
    }
};

/// False when the bytes are not RTF or their document is more than plain
/// paragraphs (see above); text is then empty. ReadRtfPlainText reads both
/// in one pass.
bool ReadRtfRuns(const QByteArray& bytes, RunText& text);

}  // namespace rtf
