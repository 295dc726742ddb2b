// The marks read in one walk answer as a cursor placed at each position.
#include "platform/rtf/cursorformatmarks.h"
#include "platform/rtf/richeditctrlex.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(CursorFormatMarks, AnswerAsACursorAtEveryPosition)
{
    // Links and hidden text at block starts and ends, empty paragraphs, a
    // table, a picture and a link that ends the text.
    const QList<QByteArray> documents = {
        "{\\rtf1\\ansi {\\field{\\*\\fldinst{HYPERLINK \"file=a.mp3 time=100\"}}{\\fldrslt{\\ul 00:00}}}\\par"
        "\\par\\par text {\\v hidden}\\par{\\v start hidden} visible\\par}",
        "{\\rtf1\\ansi See {\\field{\\*\\fldinst{HYPERLINK \"http://x.org\"}}{\\fldrslt{\\ul link}}} here\\par"
        "\\trowd\\cellx1000\\cellx2000\\intbl Alpha\\cell {\\field{\\*\\fldinst{HYPERLINK \"http://y.org\"}}"
        "{\\fldrslt{\\ul Beta}}}\\cell\\row\\pard after\\par"
        "{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}\\par"
        "end {\\field{\\*\\fldinst{HYPERLINK \"http://z.org\"}}{\\fldrslt{\\ul last}}}}",
        "{\\rtf1\\ansi}",
        "{\\rtf1\\ansi {\\v only hidden}}",
    };
    for (const QByteArray& rtf : documents) {
        CRichEditCtrlEx edit;
        edit.StreamInRtf(&rtf, false);
        QTextDocument& document = *edit.GetDocument();
        const CursorFormatMarks marks(document);
        bool sawLink = false;
        for (int position = 0; position < document.characterCount(); ++position) {
            QTextCursor cursor(&document);
            cursor.setPosition(position);
            const quint8 expected = CursorFormatMarks::MarksOf(cursor.charFormat());
            sawLink = sawLink || (expected & CursorFormatMarks::kLink);
            ASSERT_EQ(marks.At(position), expected) << rtf.constData() << " at " << position;
        }
        if (rtf.contains("HYPERLINK")) {
            EXPECT_TRUE(sawLink) << rtf.constData();
        }
    }
}

}  // namespace
