// Scripts the document's own fonts lack are drawn with the system's fonts
// that have them: the stored RTF names one font only, and the browser's
// text falls back per character instead of drawing empty boxes.

#include "browser/browserfixture.h"
#include "browser/scriptsamples.h"

#include <QGlyphRun>
#include <QRawFont>

#include <algorithm>

namespace {

using browsertest::BrowserTest;

TEST_F(BrowserTest, ScriptsTheDocumentsFontsLackAreDrawnWithFontsThatHaveThem)
{
    const QStringList fonts = browsertest::ScriptSampleFonts();
    for (const browsertest::ScriptSample& sample : browsertest::ScriptSamples()) {
        // A sample shows a fallback only where its named font lacks the script.
        const QRawFont named = QRawFont::fromFont(QFont(fonts[sample.font]));
        ASSERT_EQ(named.familyName(), fonts[sample.font]);
        ASSERT_FALSE(named.supportsCharacter(sample.text.front())) << sample.script;
    }
    const QByteArray rtf = browsertest::ScriptSamplesRtf();
    const qint32 id = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("Scripts"), rtf);
    Show(id);

    QTextBlock block = text().document()->begin();
    for (const browsertest::ScriptSample& sample : browsertest::ScriptSamples()) {
        SCOPED_TRACE(sample.script);
        ASSERT_TRUE(block.isValid());
        ASSERT_EQ(block.text(), QString::fromLatin1(sample.script) + u' ' + sample.text);
        const QTextLayout* layout = block.layout();
        ASSERT_TRUE(layout && layout->lineCount() > 0);
        QList<QRawFont> used;
        for (int l = 0; l < layout->lineCount(); ++l)
            for (const QGlyphRun& run : layout->lineAt(l).glyphRuns()) {
                // Glyph 0 is a font's missing-glyph box.
                EXPECT_FALSE(run.glyphIndexes().contains(0u)) << run.rawFont().familyName().toStdString();
                used.append(run.rawFont());
            }
        for (const QChar ch : sample.text) {
            const bool drawn = std::any_of(used.begin(), used.end(), [&](const QRawFont& font) {
                return font.familyName() != fonts[sample.font] && font.supportsCharacter(ch);
            });
            EXPECT_TRUE(drawn) << "U+" << std::hex << int(ch.unicode());
        }
        block = block.next();
    }
    // What is stored stays as it was: the document's fonts only.
    QByteArray stored;
    ASSERT_TRUE(doc.GetDocumentContentBytes(id, stored));
    EXPECT_EQ(stored, rtf);
}

}  // namespace
