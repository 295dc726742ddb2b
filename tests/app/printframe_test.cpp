// A print lays its pages out the same whether or not the main frame ran
// before it in the process.

#include "common/printcapture.h"
#include "framefixture.h"
#include "ui/codedtextprintengine.h"

#include <QTextCursor>
#include <QTextDocument>

using namespace frametest;

namespace {

/// A coded text of short paragraphs, some thirty pages.
struct LongCodedText {
    // Fills the document first and derives the codings from its finished length, so their ranges
    // fit the text however the paragraphs above change.
    LongCodedText()
    {
        QTextCursor cursor(&text);
        const QString line = QStringLiteral("The interview went on about the work, the town and the years before; ");
        for (int n = 1; n <= 400; ++n) {
            if (n > 1)
                cursor.insertBlock();
            // Taken after the block is inserted and before its text, so this is the position of
            // the paragraph's first character.
            source.paragraphStarts.append(cursor.position());
            cursor.insertText(QStringLiteral("%1 ").arg(n) + line.repeated(4));
        }
        // characterCount() also counts the closing paragraph separator, which no coding may cover.
        const int length = text.characterCount() - 1;
        for (int i = 0; i < 40; ++i) {
            // Starts lie one fortieth of the text apart; the end is clipped, since the last start,
            // at 39/40 of the length, may have fewer than 3000 characters after it. The third
            // value runs from 1 to 4, matching the laneCount of 4.
            const int start = length * i / 40;
            source.codings.append({start, std::min(length, start + 3000), 1 + i % 4, COLORREF(0xFF) << (8 * (i % 3)),
                                   QStringLiteral("Code %1").arg(i % 7)});
        }
        source.laneCount = 4;
        // The source points into this same object, so it must not outlive the struct.
        source.text = &text;
        source.title = QStringLiteral("Long interview");
    }
    QTextDocument text;
    CodedTextPrintSource source;
};

class PrintBesideTheFrame : public FrameTest {};

}  // namespace

TEST_F(PrintBesideTheFrame, ALongCodedTextHasTheSamePagesBeforeAndAfterTheFrameRan)
{
    testutil::PrintCapture capture(dir.path());
    // Document and engine are built anew for each print, so no layout carries over from one call
    // to the next.
    const auto print = [&] {
        LongCodedText coded;
        CCodedTextPrintEngine engine(coded.source, true);
        EXPECT_TRUE(engine.Print());
        return testutil::PrintedPages(capture.LastFile());
    };
    const QStringList alone = print();
    ShowFrame();
    OpenThroughMenu(MakeProject(QStringLiteral("Study.kv4")));
    const QStringList besideTheFrame = print();
    frame->close();
    frame.reset();
    const QStringList after = print();
    ASSERT_GE(alone.size(), 10);
    EXPECT_EQ(besideTheFrame.size(), alone.size());
    EXPECT_EQ(after.size(), alone.size());
    // The size checks above do not stop the test, so the shorter list bounds the index.
    for (int page = 0; page < std::min(alone.size(), besideTheFrame.size()); ++page)
        EXPECT_EQ(besideTheFrame[page], alone[page]) << "page " << page + 1;
}
