// The RTF reader and writer on real files: what word processors and
// rich-edit controls write, round trips, and hostile input.
#include "common/testutil.h"
#include "platform/office/officeconverter.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// The text the comparisons use is the map's, not the document's plain text: it counts hidden link
// instructions and the marks around table rows as characters. Two documents that agree here
// therefore agree on the positions stored against that text, not just on what is shown.
QString RichText(const QTextDocument& document)
{
    return rtf::RichTextMap(document).text();
}

// Every format property the codec carries, fragment by fragment.
QStringList FormatSignature(const QTextDocument& document)
{
    // The result has one line per block and one indented line for each fragment in it, so a failed
    // comparison prints as a readable difference and shows where the formats part.
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat b = block.blockFormat();
        // Each arg() fills the lowest-numbered marker still left, so the calls must stay in the
        // order of the numbers. Lengths are cut to two decimals, which keeps tiny rounding
        // differences out of the comparison. Tab stops enter by their count alone; their kinds and
        // positions are checked in FormatsOfTheDialectSurviveTheWriter.
        QString line = QStringLiteral("block %1 al%2 l%3 r%4 i%5 t%6 b%7 lh%8/%9 dir%10 tabs%11")
                           .arg(block.position())
                           .arg(int(b.alignment()))
                           .arg(b.leftMargin(), 0, 'f', 2)
                           .arg(b.rightMargin(), 0, 'f', 2)
                           .arg(b.textIndent(), 0, 'f', 2)
                           .arg(b.topMargin(), 0, 'f', 2)
                           .arg(b.bottomMargin(), 0, 'f', 2)
                           .arg(b.lineHeight(), 0, 'f', 1)
                           .arg(b.lineHeightType())
                           .arg(int(b.layoutDirection()))
                           .arg(b.tabPositions().size());
        if (const QTextList* list = block.textList())
            line += QStringLiteral(" list%1/%2").arg(int(list->format().style())).arg(list->format().indent());
        out << line;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            // Position and length go into the line as well, so the same formats split into other
            // runs give another signature. Two documents match when their fragments begin and end
            // at the same places.
            const QTextFragment f = it.fragment();
            // Hidden fragments are compared by their visible format, and whether they are hidden
            // is recorded separately as h. The link target is filled in last: a percent sequence
            // in an address, such as %20, would otherwise be taken for a marker by a later arg().
            const QTextCharFormat c = rtf::VisibleFormat(f.charFormat());
            QString s = QStringLiteral("  %1+%2 %3 %4 w%5 i%6 u%7 s%8 fg%9 bg%10 va%11 h%12 ins%13 a'%14'")
                            .arg(f.position())
                            .arg(f.length())
                            .arg(c.fontFamilies().toStringList().join(u','))
                            .arg(c.fontPointSize())
                            .arg(c.fontWeight())
                            .arg(c.fontItalic())
                            .arg(int(c.underlineStyle()))
                            .arg(c.fontStrikeOut())
                            .arg(c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color().name() : "-")
                            .arg(c.hasProperty(QTextFormat::BackgroundBrush) ? c.background().color().name() : "-")
                            .arg(int(c.verticalAlignment()))
                            .arg(rtf::IsHidden(f.charFormat()))
                            .arg(c.boolProperty(rtf::kLinkInstructionProperty))
                            .arg(c.anchorHref());
            // The resource name is part of the signature, so two documents compare equal only
            // where both name the picture alike.
            if (c.isImageFormat()) {
                const QTextImageFormat image = c.toImageFormat();
                s += QStringLiteral(" img %1 %2x%3").arg(image.name()).arg(image.width()).arg(image.height());
            }
            out << s;
        }
    }
    return out;
}

// The two folders are listed at run time, so a new .rtf file put there joins the tests that call
// this without a change here. The rich-edit files lie directly in rtf/ and are named by hand. A
// folder that cannot be listed adds no names and raises no error.
QStringList FixtureNames()
{
    QStringList names;
    for (const QString& folder : {QStringLiteral("libreoffice"), QStringLiteral("pandoc")})
        for (const QString& file : QDir(testutil::DataPath("rtf/" + folder)).entryList({"*.rtf"}, QDir::Files))
            names << folder + u'/' + file;
    names << QStringLiteral("richedit-5.rtf") << QStringLiteral("richedit-2.rtf");
    return names;
}

/// A text of one to `most` pieces drawn at random.
template <size_t N>
QByteArray RandomRtf(std::mt19937& random, const char* const (&pieces)[N], int most)
{
    // The blank after \ansi ends that keyword; without it a piece beginning with a letter, such as
    // "a", would be read as part of the keyword.
    QByteArray rtf("{\\rtf1\\ansi ");
    // With most = 14 the count runs from 1 to 14. It must be above zero, as it is the divisor. The
    // count is drawn before the pieces, and std::mt19937 gives the same numbers for the same seed
    // everywhere, so changing the order of the draws changes all the texts that follow.
    const int count = 1 + int(random() % unsigned(most));
    for (int p = 0; p < count; ++p)
        rtf += pieces[random() % N];
    return rtf + '}';
}

// Builds the text a table has in the map: row start and CR, each cell followed by its end mark,
// then row end and CR. Rows({{u"a", u"b"}}) gives eight units: start, CR, a, cell end, b, cell
// end, row end, CR. The CRs count as positions too, so expected texts must hold them.
QString Rows(std::initializer_list<std::initializer_list<const char16_t*>> rows)
{
    QString out;
    for (const auto& row : rows) {
        out += QChar(rtf::kRowStart);
        out += u'\r';
        for (const char16_t* cell : row) {
            out += QString::fromUtf16(cell);
            out += QChar(rtf::kCellEnd);
        }
        out += QChar(rtf::kRowEnd);
        out += u'\r';
    }
    return out;
}

// Fixes the exact text, marks and hidden instructions included, that the reader makes of real
// files. The round-trip tests compare the reader with itself, so a mistake made alike in both
// readings shows here and not there.
TEST(RtfReader, FixturesGiveTheRichEditText)
{
    // The LibreOffice and the pandoc file hold the same paragraphs, so the text stands here once.
    // The pandoc one has a title and an empty paragraph before it, hence "unicode\r\r" in its
    // case.
    const QString unicodeText = QString::fromUtf8(
        "Deutsch: Grüße aus Köln, Straße, Äpfel.\rFrançais: déjà vu, naïve, cœur.\rΕλληνικά: καλημέρα κόσμε.\r"
        "Русский: добрый день.\r中文：质性研究的数据分析。\r日本語：インタビューの記録。\rالعربية: مرحبا بالعالم.\r"
        "ไทย: สวัสดีครับ\rEmoji and astral: 😀 𝄞 end.");
    const QString tableRows = Rows({{u"Code", u"Count", u"Share"}, {u"Trust", u"12", u"40%"}, {u"Conflict", u"18", u"60%"}});
    struct Case {
        QString file;
        QString text;
    };
    // A link's instruction stands directly before its shown text without a blank, because both are
    // characters of the same paragraph and one is merely hidden. A picture is the single character
    // U+FFFC, given here as its three UTF-8 bytes, and a forced line break is \v while a paragraph
    // ends in \r.
    const Case cases[] = {
        {"libreoffice/plain.rtf",
         "The interview took place in the library on a rainy Tuesday.\rShe said that the new policy had changed "
         "everything for her team.\rNobody expected the results to arrive so quickly."},
        {"libreoffice/unicode.rtf", unicodeText},
        {"pandoc/unicode.rtf", "unicode\r\r" + unicodeText},
        {"libreoffice/links.rtf",
         "See HYPERLINK \"https://example.org/study\"the study page and HYPERLINK \"mailto:team@example.org\"write to "
         "us. Plain text follows.\rA second paragraph with HYPERLINK \"https://example.org/a?b=1&c=2\"a query link."},
        {"libreoffice/table.rtf", "Before the table.\r" + tableRows + "After the table."},
        {"pandoc/table.rtf", "table\r\rBefore the table.\r" + tableRows + "\rAfter the table."},
        {"libreoffice/lists.rtf",
         "Findings:\rfirst point\rsecond point\rnested a\rnested b\rthird point\rstep one\rstep two\rstep "
         "three\rAfter the lists."},
        {"libreoffice/image.rtf", QString::fromUtf8("Text before the picture.\r\xEF\xBF\xBC inline picture.\rText after the picture.")},
        {"richedit-5.rtf",
         QString::fromUtf8("Interview mit Frau Müller – Straße „Grün“ € 5\rBefragte: Ja, das war sehr schwierig.\tPause\v"
                           "nächste Zeile\rerster Punkt\rzweiter Punkt\rSiehe HYPERLINK \"http://www.example.org/\"die "
                           "Seite und rot.\rПривет\rzentriert\rverborgensichtbar")},
        {"richedit-2.rtf", "Vor der Tabelle\r" + Rows({{u"Code", u"Anzahl"}, {u"Vertrauen", u"12"}}) +
                                      QString::fromUtf8("Nach der Tabelle mit \xEF\xBF\xBC Bild")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QTextDocument document;
        // The result has two separate answers: ok says the text was taken as RTF, damaged that it
        // was read but not intact. A damaged text still has ok set, as HostileInputIsReadSafely
        // shows, so both need checking.
        const rtf::ReadResult result = rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/" + c.file)), document);
        ASSERT_TRUE(result.ok);
        EXPECT_FALSE(result.damaged) << result.error.toStdString();
        // ShowControls spells out control characters, a CR as <000d>, so that a difference in row
        // or cell marks can be seen in the failure message.
        EXPECT_EQ(testutil::ShowControls(RichText(document)).toStdString(), testutil::ShowControls(c.text).toStdString());
    }
}

TEST(RtfReader, FormatsOfTheFixtures)
{
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/libreoffice/formatting.rtf")), document).ok);
    const QString text = document.toRawText();
    // QTextCursor::charFormat() describes the character before the cursor, so the cursor goes one
    // past the word's first letter: for a word at 10 it stands at 11 and reports the letter at 10.
    // The words are found in toRawText(), whose indexes are document positions.
    auto formatAt = [&](const QString& word) {
        QTextCursor cursor(&document);
        cursor.setPosition(int(text.indexOf(word)) + 1);
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt("bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt("italic").fontItalic());
    EXPECT_EQ(formatAt("underlined").underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_TRUE(formatAt("struck").fontStrikeOut());
    EXPECT_EQ(formatAt("red text").foreground().color(), QColor(192, 0, 0));
    EXPECT_EQ(formatAt("highlighted").background().color(), QColor(255, 255, 0));
    EXPECT_EQ(formatAt("large").fontPointSize(), 20.0);
    EXPECT_EQ(formatAt("small").fontPointSize(), 8.0);
    EXPECT_EQ(formatAt("monospace").fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(formatAt("Normal").fontFamilies().toStringList(), QStringList{"DejaVu Serif"});
    // indexOf gives the first 2 of the text, the one in H2O. The 2 of E=mc2 comes later and is a
    // superscript, so the order of the two in the fixture matters here.
    const int two = int(text.indexOf(u'2'));
    QTextCursor sub(&document);
    sub.setPosition(two + 1);
    EXPECT_EQ(sub.charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
    // findBlock accepts a position anywhere in a paragraph. The mask drops the vertical and other
    // bits that an alignment value can carry, leaving the horizontal part to compare.
    EXPECT_EQ(document.findBlock(int(text.indexOf("Centred"))).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(document.findBlock(int(text.indexOf("Right-aligned"))).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    QTextDocument lists;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/libreoffice/lists.rtf")), lists).ok);
    const QString listText = lists.toRawText();
    const QTextList* bullets = lists.findBlock(int(listText.indexOf("first point"))).textList();
    const QTextList* nested = lists.findBlock(int(listText.indexOf("nested a"))).textList();
    const QTextList* steps = lists.findBlock(int(listText.indexOf("step two"))).textList();
    // All three lists must exist before the checks below follow their pointers: textList() is null
    // for a paragraph outside a list.
    ASSERT_TRUE(bullets && nested && steps);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    // Qt counts list indents from 1 for the outermost level, so a list nested once has indent 2.
    EXPECT_EQ(nested->format().indent(), 2);
    EXPECT_EQ(steps->format().style(), QTextListFormat::ListDecimal);
    // itemNumber counts from 0, so the second step has number 1.
    EXPECT_EQ(steps->itemNumber(lists.findBlock(int(listText.indexOf("step two")))), 1);

    QTextDocument picture;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/libreoffice/image.rtf")), picture).ok);
    QTextCursor at(&picture);
    // One past the picture's character, because the cursor reports the format of the character
    // before it.
    at.setPosition(int(picture.toRawText().indexOf(QChar(rtf::kObject))) + 1);
    const QTextImageFormat image = at.charFormat().toImageFormat();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 40.0);
    EXPECT_EQ(image.height(), 20.0);
    EXPECT_EQ(image.intProperty(rtf::kPictureKindProperty), int(rtf::PictureKind::Png));
}

// Formats of the rich-edit dialect that the fixtures do not hold: read as
// such, and kept by a trip through the writer.
TEST(RtfReader, FormatsOfTheDialectSurviveTheWriter)
{
    using Check = std::function<void(const QTextBlock&)>;
    // The format of the paragraph's first run. It needs a paragraph with text in it, which is why
    // the cases using it end in an x.
    auto chars = [](const QTextBlock& block) { return block.begin().fragment().charFormat(); };
    const struct {
        const char* name;
        const char* rtf;
        Check check;
    } cases[] = {
        {"justified, right indent", "\\qj\\ri720 x",
         [](const QTextBlock& b) {
             // RTF measures in twips, 1440 to the inch, and the document in pixels at 96 to the
             // inch, so 15 twips make one pixel: \ri720 is 720 / 15 = 48.
             EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
             EXPECT_EQ(b.blockFormat().rightMargin(), 48.0);
         }},
        {"exact line height", "\\sl-360\\slmult0 x",
         [](const QTextBlock& b) {
             // The sign of \sl chooses the rule when \slmult0 says the value is a height and no
             // multiple: negative is exact, positive a minimum. So -360 gives a fixed 24 pixels,
             // and 300 in the next case at least 20.
             EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
             EXPECT_EQ(b.blockFormat().lineHeight(), 24.0);
         }},
        {"line height at least", "\\sl300\\slmult0 x",
         [](const QTextBlock& b) {
             EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::MinimumHeight));
             EXPECT_EQ(b.blockFormat().lineHeight(), 20.0);
         }},
        {"tab stop kinds", "\\tx720\\tqr\\tx1440\\tqc\\tx2160\\tqdec\\tx2880 a\\tab b",
         [](const QTextBlock& b) {
             const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
             // An ASSERT returns from the lambda alone, not from the test. That is enough to keep
             // the loop below from indexing past a shorter list, and the failure is still
             // recorded.
             ASSERT_EQ(tabs.size(), 4);
             const QTextOption::TabType kinds[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                   QTextOption::CenterTab, QTextOption::DelimiterTab};
             // \tqr, \tqc and \tqdec each apply to the next \tx, and a \tx without one is a left
             // tab. The stops lie 720 twips apart, so they come out at 48, 96, 144 and 192 pixels.
             for (int i = 0; i < 4; ++i) {
                 EXPECT_EQ(tabs[i].type, kinds[i]) << i;
                 EXPECT_EQ(tabs[i].position, 48.0 * (i + 1)) << i;
             }
         }},
        {"underline kinds", "\\uld a\\uldash b\\ulwave c\\ul0 d",
         [](const QTextBlock& b) {
             QList<int> styles;
             for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
                 styles << int(it.fragment().charFormat().underlineStyle());
             EXPECT_EQ(styles, (QList<int>{QTextCharFormat::DotLine, QTextCharFormat::DashUnderline,
                                           QTextCharFormat::WaveUnderline, QTextCharFormat::NoUnderline}));
         }},
        {"capitals", "\\caps x",
         [&chars](const QTextBlock& b) { EXPECT_EQ(chars(b).fontCapitalization(), QFont::AllUppercase); }},
        {"small capitals", "\\scaps x",
         [&chars](const QTextBlock& b) { EXPECT_EQ(chars(b).fontCapitalization(), QFont::SmallCaps); }},
        {"roman list", "{\\*\\pn\\pnlvlbody\\pnucrm}x",
         [](const QTextBlock& b) {
             ASSERT_TRUE(b.textList());
             EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListUpperRoman);
         }},
        {"letter list", "{\\*\\pn\\pnlvlbody\\pnlcltr}x",
         [](const QTextBlock& b) {
             ASSERT_TRUE(b.textList());
             EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListLowerAlpha);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(QByteArray("{\\rtf1\\ansi\\pard ") + c.rtf + "\\par}", document).ok);
        // The same check runs twice, first on what the reader made of the source and then on what
        // it made of the writer's output. A failure at the first call lies in the reading of the
        // keyword; one at the second alone lies in the trip through the writer.
        c.check(document.begin());
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(rtf::WriteRtf(document), again).ok);
        c.check(again.begin());
    }
}

// read(write(doc)) keeps text, positions and formats; writing again gives
// the same bytes.
TEST(RtfWriter, RoundTripsEveryFixture)
{
    for (const QString& name : FixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        QTextDocument original;
        ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/" + name)), original).ok);
        // The written bytes are not compared with the fixture's own, as other programs word the
        // same content differently. What must hold is that they read back the same, and that
        // writing that second document gives these bytes again.
        const QByteArray written = rtf::WriteRtf(original);
        QTextDocument again;
        const rtf::ReadResult result = rtf::ReadRtf(written, again);
        ASSERT_TRUE(result.ok);
        // The writer's own output must read as intact. Merely reading it with ok set would let
        // unbalanced groups through.
        EXPECT_FALSE(result.damaged);
        EXPECT_EQ(testutil::ShowControls(RichText(again)).toStdString(), testutil::ShowControls(RichText(original)).toStdString());
        EXPECT_EQ(FormatSignature(again).join(u'\n').toStdString(), FormatSignature(original).join(u'\n').toStdString());
        EXPECT_EQ(rtf::WriteRtf(again), written);
    }
}

// A text read in pieces released as the document fills is the document of
// the text read whole, whatever the pieces' size: runs, pictures, fields,
// lists and tables across their ends.
TEST(RtfReader, ReadingInPiecesGivesTheSameDocument)
{
    const QStringList names = FixtureNames() << QStringLiteral("short-tables.rtf");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray rtf = testutil::ReadFile(testutil::DataPath("rtf/" + name));
        QTextDocument whole;
        ASSERT_TRUE(rtf::ReadRtf(rtf, whole).ok);
        for (const qsizetype pieceUnits : {1, 7, 64}) {
            SCOPED_TRACE(pieceUnits);
            QByteArray bytes = rtf;
            // The copy shares its storage with rtf until it is detached. On its own storage it is
            // the sole owner, so the reader can give memory back while rtf stays whole for the
            // next piece size.
            bytes.detach();
            QTextDocument pieces;
            ASSERT_TRUE(rtf::ReadRtfReleasing(std::move(bytes), pieces, pieceUnits).ok);
            // The bytes must have been taken over: were they left with the caller, they would stay
            // in memory for as long as the variable lives, and nothing would be gained by
            // releasing.
            EXPECT_TRUE(bytes.isEmpty());
            // Besides text and formats, the written bytes are compared, which also covers what the
            // signature leaves out, such as the positions of tab stops.
            EXPECT_EQ(RichText(pieces).toStdString(), RichText(whole).toStdString());
            EXPECT_EQ(FormatSignature(pieces).join(u'\n').toStdString(), FormatSignature(whole).join(u'\n').toStdString());
            EXPECT_EQ(rtf::WriteRtf(pieces), rtf::WriteRtf(whole));
        }
    }
}

// RTF read once and inserted again and again, into one document and into
// others, gives each time what inserting its bytes gives: lists, tables,
// pictures and fields, at the start of a paragraph, inside one and in a
// table's cell. Bytes that are not RTF insert nothing.
TEST(RtfReader, PreparedTextInsertsAsItsBytesEachTime)
{
    // Where the text goes: a cursor in a document made for it.
    const std::function<QTextCursor(QTextDocument&)> places[] = {
        [](QTextDocument& document) {
            // The line break makes a second paragraph, so the cursor stands at the start of an
            // empty one.
            QTextCursor cursor(&document);
            cursor.insertText(QStringLiteral("Before\n"));
            return cursor;
        },
        [](QTextDocument& document) {
            // The text before the cursor is bold, so the insertion takes place next to a format of
            // its own. If either way of inserting took over that format where the other does not,
            // the signatures would differ.
            QTextCursor cursor(&document);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.insertText(QStringLiteral("Inside a paragraph "), bold);
            return cursor;
        },
        [](QTextDocument& document) {
            // The cursor ends inside the second cell, behind some text. A table in the inserted
            // RTF has to become plain text of the cell there, so this place puts that conversion
            // to the test for prepared text too.
            QTextCursor cursor(&document);
            QTextTable* table = cursor.insertTable(1, 2);
            cursor = table->cellAt(0, 1).firstCursorPosition();
            cursor.insertText(QStringLiteral("In a cell "));
            return cursor;
        },
    };
    const QStringList names = FixtureNames() << QStringLiteral("short-tables.rtf");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray rtf = testutil::ReadFile(testutil::DataPath("rtf/" + name));
        // Prepared once for each file, outside the loop over places: the same object is then
        // inserted nine times, three times in each of three documents. Anything an insertion
        // changed or tied to its first document would show in a later one.
        rtf::PreparedRtf prepared(rtf);
        ASSERT_TRUE(prepared.Result().ok);
        for (size_t place = 0; place < std::size(places); ++place) {
            SCOPED_TRACE(place);
            QTextDocument expected;
            QTextDocument built;
            QTextCursor expectedCursor = places[place](expected);
            QTextCursor builtCursor = places[place](built);
            // Both documents take the same steps side by side, one from the bytes and one from the
            // prepared form. The separator typed after each round means that the second and third
            // insertions start inside a paragraph, whatever the first one ended with.
            for (int time = 0; time < 3; ++time) {
                ASSERT_TRUE(rtf::InsertRtf(rtf, expectedCursor).ok);
                ASSERT_TRUE(prepared.Insert(builtCursor).ok);
                expectedCursor.insertText(QStringLiteral(" | "));
                builtCursor.insertText(QStringLiteral(" | "));
            }
            EXPECT_EQ(RichText(built).toStdString(), RichText(expected).toStdString());
            EXPECT_EQ(FormatSignature(built).join(u'\n').toStdString(),
                      FormatSignature(expected).join(u'\n').toStdString());
            EXPECT_EQ(rtf::WriteRtf(built), rtf::WriteRtf(expected));
        }
    }
    // Text that is not RTF can still be prepared: it keeps its bytes, reports through Result()
    // that it was not read, and Insert() then refuses and leaves the document empty.
    rtf::PreparedRtf text(QByteArray("plain words"));
    EXPECT_FALSE(text.Result().ok);
    EXPECT_EQ(text.Bytes(), QByteArray("plain words"));
    QTextDocument document;
    QTextCursor cursor(&document);
    EXPECT_FALSE(text.Insert(cursor).ok);
    EXPECT_TRUE(document.isEmpty());
}

// A long text gives the memory of what was built back as the document
// fills (thousands of paragraphs at a time): what is built later never
// reads what was given back, tables and the pieces' ends included.
TEST(RtfReader, ReadingALongTextReleasingGivesTheSameDocument)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\fs20\n";
    for (int paragraph = 0; paragraph < 9000; ++paragraph) {
        const QByteArray n = QByteArray::number(paragraph);
        rtf += "\\b R" + n + ":\\b0  said \\i this\\i0  and that " + n + "\\par\n";
        // The remainder is 1200 at paragraphs 1200, 3700, 6200 and 8700, so four tables are spread
        // through the text, with thousands of paragraphs built before and between them.
        if (paragraph % 2500 == 1200)
            rtf += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a" + n + "\\cell b\\cell\\row\\pard\n";
    }
    rtf += "}";
    QTextDocument whole;
    ASSERT_TRUE(rtf::ReadRtf(rtf, whole).ok);
    // 5000 cuts the text into many pieces. The other size, 1 << 24 or 16,777,216, is far more than
    // this text of under a megabyte holds, so the text is a single piece and the giving back has
    // to work inside one as well.
    for (const qsizetype pieceUnits : {qsizetype(5000), qsizetype(1) << 24}) {
        SCOPED_TRACE(pieceUnits);
        QByteArray bytes = rtf;
        bytes.detach();
        QTextDocument released;
        ASSERT_TRUE(rtf::ReadRtfReleasing(std::move(bytes), released, pieceUnits).ok);
        EXPECT_EQ(RichText(released).toStdString(), RichText(whole).toStdString());
        EXPECT_EQ(FormatSignature(released).join(u'\n').toStdString(), FormatSignature(whole).join(u'\n').toStdString());
        EXPECT_EQ(rtf::WriteRtf(released), rtf::WriteRtf(whole));
    }
}

// Whatever the reader made of a text, the writer's RTF of it reads back with
// the same rich-edit text, so no stored position shifts: the fixtures, a
// table of small texts where this once failed, and texts put together at
// random from the pieces that count.
TEST(RtfWriter, EveryWrittenDocumentReadsBackTheSame)
{
    std::vector<QByteArray> inputs;
    for (const QString& name : FixtureNames())
        inputs.push_back(testutil::ReadFile(testutil::DataPath("rtf/" + name)));
    // These are the edges of tables: cell paragraphs that no row ever closes, a cell mark without
    // a row, rows followed by one or more empty paragraphs, an empty cell, and two rows that form
    // one table. In each, an empty paragraph could be gained or lost in writing.
    for (const char* rtf : {
             "{\\rtf1\\pard\\intbl b\\par\\par}",
             "{\\rtf1\\pard\\intbl b\\par}",
             "{\\rtf1\\pard\\intbl b\\par\\par\\par}",
             "{\\rtf1\\pard\\intbl a\\par b}",
             "{\\rtf1\\pard\\intbl a\\cell\\par}",
             "{\\rtf1\\pard\\intbl a\\cell b\\cell}",
             "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\par}",
             "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\par\\par}",
             "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\pard\\par x}",
             "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\trowd\\cellx1\\intbl b\\cell\\row}",
             "{\\rtf1\\trowd\\cellx1\\intbl\\cell\\row}",
             "{\\rtf1\\trowd\\cellx1\\intbl a\\par\\par\\cell\\row}",
             "{\\rtf1 x\\par\\intbl\\par\\pard y}",
             "{\\rtf1\\par\\par\\trowd\\cellx1\\intbl a\\cell\\row}",
         })
        inputs.push_back(rtf);
    // Random texts of the pieces that count positions.
    static const char* const pieces[] = {
        "a", "\\par ", "\\pard ", "\\intbl ", "\\cell ", "\\row ", "\\trowd\\cellx500\\cellx900 ", "\\line ",
        "\\tab ", "{\\v h}", "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt l}}", "{\\pict\\pngblip 89}",
        "{\\*\\pn\\pnlvlbody\\pndec}", "\\u8364?", "\\b ", "\\b0 ",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}",
    };
    // A fixed seed makes the 600 texts the same on each run, so a failure comes back. Adding,
    // removing or reordering pieces changes the texts drawn.
    std::mt19937 random(4242);
    for (int i = 0; i < 600; ++i)
        inputs.push_back(RandomRtf(random, pieces, 14));
    for (const QByteArray& input : inputs) {
        // The trace is cut to 200 bytes because whole fixture files pass through this loop too.
        SCOPED_TRACE(input.left(200).toStdString());
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(input, document).ok);
        // The yardstick is what the reader made of the input, whatever that was. The random pieces
        // need not form sensible RTF, so no expected text could be given for them; the claim is
        // only that writing and reading change nothing more.
        const QString text = RichText(document);
        const QByteArray written = rtf::WriteRtf(document);
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(written, again).ok);
        const QString read = RichText(again);
        ASSERT_EQ(testutil::ShowControls(read).toStdString(), testutil::ShowControls(text).toStdString())
            << written.toStdString();
        // The comparison above is of spelled-out text, in which a CR and the six typed characters
        // <000d> look alike. The sizes tell the two apart, and an equal size means that later
        // positions have not moved.
        EXPECT_EQ(read.size(), text.size());
    }
}

// Link fields keep their hidden instructions through writing and reading
// again, so no later position shifts: two fields to one target with an
// empty first result, an unquoted target holding a quote, and link texts put
// together at random from the field forms that readers meet.
TEST(RtfWriter, LinkFieldsReadBackWithEveryInstruction)
{
    const struct {
        const char* rtf;
        const char16_t* text;  // hidden instructions included, as positions count them
    } cases[] = {
        {"{\\rtf1\\ansi\\pard See {\\field{\\*\\fldinst{HYPERLINK \"http://a/\"}}{\\fldrslt{}}}"
         "{\\field{\\*\\fldinst{HYPERLINK \"http://a/\"}}{\\fldrslt{w}}} after\\par}",
         u"See HYPERLINK \"http://a/\"HYPERLINK \"http://a/\"w after"},
        {"{\\rtf1\\ansi\\pard See {\\field{\\*\\fldinst{HYPERLINK abc\"http://x.org/c6\"}}{\\fldrslt{\\ul link}}}"
         " after\\par}",
         u"See HYPERLINK \"abc\"link after"},
        {"{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}{\\field{\\*\\fldinst HYPERLINK \"u\"}"
         "{\\fldrslt }}{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt x}}}",
         u"HYPERLINK \"u\"HYPERLINK \"u\"HYPERLINK \"u\"x"},
        {"{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt a}}{\\field{\\*\\fldinst HYPERLINK \"u\"}"
         "{\\fldrslt b}}}",
         u"HYPERLINK \"u\"aHYPERLINK \"u\"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(c.rtf, document).ok);
        // The same expected text is checked after the first reading and again after the trip
        // through the writer, so the form the reader settles on must be one that it reads
        // unchanged.
        EXPECT_EQ(RichText(document), QString::fromUtf16(c.text));
        const QByteArray written = rtf::WriteRtf(document);
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(written, again).ok);
        EXPECT_EQ(RichText(again), QString::fromUtf16(c.text)) << written.toStdString();
        EXPECT_EQ(rtf::WriteRtf(again), written);
    }

    // Backslashes are escaped twice here, once for C++ and once for RTF: four in the source are
    // two in the RTF and one in the instruction, so the switches read \o and \l. The forms include
    // bare and quoted targets, an empty target, a backslash before the closing quote, a field that
    // is no link, and results that are empty or partly hidden.
    static const char* const pieces[] = {
        "a", " ", "\\par ", "\\b ", "\\b0 ", "{\\v h}", "\\tab ",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt l}}",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}",
        "{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt{\\ul w}}}",
        "{\\field{\\*\\fldinst HYPERLINK \"v\"}{\\fldrslt {\\b l}m}}",
        "{\\field{\\*\\fldinst HYPERLINK u}{\\fldrslt l}}",
        "{\\field{\\*\\fldinst HYPERLINK u\"v\"}{\\fldrslt l}}",
        "{\\field{\\*\\fldinst HYPERLINK \"u\" \\\\o \"tip\"}{\\fldrslt l}}",
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"place\"}{\\fldrslt l}}",
        "{\\field{\\*\\fldinst HYPERLINK \"a\\\\b\\\\\"}{\\fldrslt }}",
        "{\\field{\\*\\fldinst HYPERLINK \"\"}{\\fldrslt l}}",
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt {\\v x}y}}",
    };
    std::mt19937 random(3232);
    // At most eight pieces, which keeps a failing text short enough to trace by hand. With so few,
    // fields often stand side by side, where the end of one instruction and the start of the next
    // are hardest to tell apart.
    for (int i = 0; i < 600; ++i) {
        const QByteArray rtf = RandomRtf(random, pieces, 8);
        SCOPED_TRACE(rtf.toStdString());
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(rtf, document).ok);
        const QByteArray written = rtf::WriteRtf(document);
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(written, again).ok);
        ASSERT_EQ(testutil::ShowControls(RichText(again)).toStdString(),
                  testutil::ShowControls(RichText(document)).toStdString())
            << written.toStdString();
        ASSERT_EQ(rtf::WriteRtf(again), written);
    }
}

// Writes a part of a document, writes one without its picture, and puts a written part back.
// Positions can be given here as plain numbers because without a table the document and the map
// count alike.
TEST(RtfWriter, SelectionAndObjects)
{
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf("{\\rtf1\\ansi one {\\b two}\\par three{\\pict\\pngblip 89504e47}four\\par}", document).ok);
    // "one two" CR "three" U+FFFC "four": select "two" CR "thr".
    const QByteArray part = rtf::WriteRtf(document, 4, 11);
    QTextDocument piece;
    ASSERT_TRUE(rtf::ReadRtf(part, piece).ok);
    EXPECT_EQ(testutil::ShowControls(RichText(piece)).toStdString(), "two<000d>thr");
    // An empty range gives no bytes at all, not an empty RTF document, so a caller can tell that
    // there is nothing to insert.
    EXPECT_TRUE(rtf::WriteRtf(document, 5, 5).isEmpty());

    rtf::WriteOptions noObjects;
    noObjects.withObjects = false;
    QTextDocument flat;
    ASSERT_TRUE(rtf::ReadRtf(rtf::WriteRtf(document, noObjects), flat).ok);
    EXPECT_EQ(testutil::ShowControls(RichText(flat)).toStdString(), "one two<000d>three four") << "a picture becomes one blank";

    // Inserting a written selection puts back every paragraph mark.
    QTextCursor cursor(&document);
    // The insertion goes directly behind four. The CR between two and thr must come back, and none
    // may be added after thr, or the document would gain an empty paragraph with each insertion.
    cursor.movePosition(QTextCursor::End);
    ASSERT_TRUE(rtf::InsertRtf(part, cursor).ok);
    EXPECT_TRUE(RichText(document).endsWith(QStringLiteral("fourtwo\rthr")));
}

// A long writing asks before each paragraph whether to go on: asked yes it
// writes the same bytes; stopped it gives nothing, never a part that
// would pass for the whole.
TEST(RtfWriter, AWritingAskedToStopGivesNothing)
{
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf("{\\rtf1\\ansi one\\par {\\b two}\\par three\\par}", document).ok);
    const QByteArray whole = rtf::WriteRtf(document);
    int asked = 0;
    int stopAt = 0;   // the question answered no; 0: none
    rtf::WriteOptions options;
    // The count goes up before the comparison, so the first question is number 1 and a stopAt of 0
    // is never met. Both variables are captured by reference, which lets the loop below reuse the
    // same options with other values.
    options.keepGoing = [&] { return ++asked != stopAt; };
    EXPECT_EQ(rtf::WriteRtf(document, options), whole);
    // One question for each paragraph, none left out and none asked twice.
    EXPECT_EQ(asked, document.blockCount());
    // The document has three paragraphs, so 1 stops the writing before anything is done and 3 when
    // all but the last are written. The result must be empty in both cases, and no further
    // question may follow the refusal.
    for (const int stop : {1, 3}) {
        asked = 0;
        stopAt = stop;
        EXPECT_TRUE(rtf::WriteRtf(document, options).isEmpty()) << stop;
        EXPECT_EQ(asked, stop);
    }
}

// A selection inside one table cell is its text and formats only, so
// putting it back adds no row and shifts nothing after it; a selection
// across cells keeps the rows.
TEST(RtfWriter, SelectionInsideOneCellWritesNoRow)
{
    // The cells use capital letters that occur once in the text, so indexOf finds the one meant;
    // the words around the table are in lower case for that reason. Two paragraphs in the second
    // cell allow a selection that crosses a paragraph end without leaving the cell.
    const QByteArray source("{\\rtf1\\ansi before\\par\\trowd\\cellx1000\\cellx2000\\intbl K{\\b MN}\\cell P\\par QR\\cell\\row"
                            "\\pard after\\par}");
    const QString rowStart = QString(QChar(rtf::kRowStart)) + u'\r';
    const QString rowEnd = QString(QChar(rtf::kRowEnd)) + u'\r';
    const QString cellEnd = QString(QChar(rtf::kCellEnd));
    const QString text = "before\r" + rowStart + "KMN" + cellEnd + "P\rQR" + cellEnd + rowEnd + "after";
    const struct {
        const char* name;
        QString from, to;  // the selection runs from the first to the last character of these
        QString written;
        bool rows;
    } cases[] = {
        {"part of a cell", "M", "N", "MN", false},
        {"a whole cell of two paragraphs", "P", "R", "P\rQR", false},
        {"one paragraph of a cell", "Q", "R", "QR", false},
        {"across two cells", "N", "P", rowStart + "N" + cellEnd + "P" + cellEnd + rowEnd, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(source, document).ok);
        const rtf::RichTextMap map(document);
        // The selections below are looked up in the expected text but applied through the map.
        // That is valid only if the two are the same, so the case stops here if they are not.
        ASSERT_EQ(testutil::ShowControls(map.text()).toStdString(), testutil::ShowControls(text).toStdString());
        const int from = map.toDocument(int(text.indexOf(c.from)));
        const int to = map.toDocument(int(text.indexOf(c.to)) + 1);
        const QByteArray part = rtf::WriteRtf(document, from, to);
        EXPECT_EQ(part.contains("\\row"), c.rows) << part.toStdString();
        EXPECT_EQ(part.contains("\\intbl"), c.rows) << part.toStdString();
        QTextDocument piece;
        ASSERT_TRUE(rtf::ReadRtf(part, piece).ok);
        EXPECT_EQ(testutil::ShowControls(RichText(piece)).toStdString(), testutil::ShowControls(c.written).toStdString());
        // A selection across cells is written as a row and would add a table when put back, so the
        // check that nothing but the characters is added applies to the others.
        if (c.rows)
            continue;
        // Put back after the selection: only its own characters are added.
        QTextCursor cursor(&document);
        cursor.setPosition(to);
        ASSERT_TRUE(rtf::InsertRtf(part, cursor).ok);
        QString expected = text;
        expected.insert(text.indexOf(c.to) + 1, c.written);
        EXPECT_EQ(testutil::ShowControls(RichText(document)).toStdString(), testutil::ShowControls(expected).toStdString());
    }
    // A fresh document, since those in the loop were changed by their insertions. MN is bold
    // inside a cell, and its format has to come along although neither the cell nor the row is
    // written.
    QTextDocument bold;
    ASSERT_TRUE(rtf::ReadRtf(source, bold).ok);
    const rtf::RichTextMap map(bold);
    QTextDocument piece;
    ASSERT_TRUE(rtf::ReadRtf(rtf::WriteRtf(bold, map.toDocument(int(text.indexOf(u'M'))),
                                           map.toDocument(int(text.indexOf(u'N')) + 1)), piece).ok);
    EXPECT_EQ(piece.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold) << "formats come along";
}

// A table keeps its columns' widths through reading and writing, also when
// its first rows merge cells and bound fewer columns than the table has.
TEST(RtfWriter, ATableKeepsItsColumnWidths)
{
    // The boundaries at 1500 and 4500 twips make columns of 1500 and 3000 twips, which at 15 twips
    // to the pixel are the 100 and 200 expected below. The title row has the outer boundary alone,
    // so the inner one can be learned only from a later row.
    const QByteArray full = "\\trowd\\cellx1500\\cellx4500\\pard\\intbl a\\cell b\\cell\\row\n";
    const QByteArray title = "\\trowd\\cellx4500\\pard\\intbl Title\\cell\\row\n";
    const struct {
        const char* name;
        QByteArray rows;
    } cases[] = {
        {"every row bounds both columns", full + full},
        {"a title row first", title + full + full},
        {"two title rows first", title + title + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf("{\\rtf1\\ansi before\\par\n" + c.rows + "\\pard after\\par}", document).ok);
        // currentTable() is null for a block outside a table, so the loop passes over the
        // paragraph before and stops at the first cell.
        QTextTable* table = nullptr;
        for (QTextBlock block = document.begin(); block.isValid() && !table; block = block.next())
            table = QTextCursor(block).currentTable();
        ASSERT_TRUE(table);
        EXPECT_EQ(table->format().columnWidthConstraints(),
                  (QList<QTextLength>{QTextLength(QTextLength::FixedLength, 100),
                                      QTextLength(QTextLength::FixedLength, 200)}));
        // The full rows must name both boundaries again. A table whose widths were taken from the
        // title row would not have the one at 1500 to write.
        const QByteArray written = rtf::WriteRtf(document);
        EXPECT_TRUE(written.contains("\\cellx1500\\cellx4500")) << written.toStdString();
    }
}

// Pins the bytes of the header and of a link field, where the other tests ask just that the reader
// understands the result. Code that searches the RTF text itself depends on the exact spelling, so
// a change to either is more than a matter of style.
TEST(RtfWriter, WritesTheRichEditDialect)
{
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/libreoffice/links.rtf")), document).ok);
    const QByteArray rtf = rtf::WriteRtf(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));
    EXPECT_TRUE(rtf.contains("\\viewkind4\\uc1"));
    // The form the project's link helpers look for.
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/study\"}}{\\fldrslt{"));
}

// LibreOffice reads what we write with the same text and formats.
TEST(RtfWriter, LibreOfficeReadsTheOutput)
{
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    testutil::TempDir dir;
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/libreoffice/formatting.rtf")), document).ok);
    QTextCursor cursor(&document);
    // The rich-edit fixture is added behind the LibreOffice one, so a single conversion covers the
    // character formats of the first and the lists, links and hidden text of the second.
    cursor.movePosition(QTextCursor::End);
    ASSERT_TRUE(rtf::InsertRtf(testutil::ReadFile(testutil::DataPath("rtf/richedit-5.rtf")), cursor).ok);
    ASSERT_TRUE(testutil::WriteFile(dir.file("doc.rtf"), rtf::WriteRtf(document)));
    QString converted;
    QString error;
    ASSERT_EQ(ConvertWithOffice(dir.file("doc.rtf"), QStringLiteral("html"), dir.path(), converted, error),
              OfficeConvertResult::Converted)
        << error.toStdString();
    const QString html = QString::fromUtf8(testutil::ReadFile(converted));
    ASSERT_FALSE(html.isEmpty()) << "LibreOffice wrote no HTML";
    // Text as shown: hidden spans out, tags out.
    QString flat = html;
    // Hidden spans must go before the tags do: once the tags are removed, nothing marks their text
    // as hidden and it would count as shown.
    flat.remove(QRegularExpression(QStringLiteral("<span style=\"display: none\">[^<]*</span>")));
    flat.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // Runs of white space, line ends and tabs among them, become one blank, so the wrapping of the
    // HTML does not matter. It is also why the tab before Pause is expected below as a blank.
    flat = flat.simplified();
    for (const char* piece : {"Normal bold italic underlined struck bold italic.", "H2O and E=mc2; monospace.",
                              "red text and highlighted and large and small.", "Centred paragraph.",
                              "Interview mit Frau Müller – Straße „Grün“ € 5", "Ja, das war sehr schwierig. Pause",
                              "erster Punkt", "Siehe die Seite und rot.", "Привет", "sichtbar"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_FALSE(flat.contains(QStringLiteral("verborgen"))) << "hidden text stays hidden";
    EXPECT_FALSE(flat.contains(QStringLiteral("HYPERLINK"))) << "the instruction is no text";
    // Allows further tags between the one looked for and its text, as a word may carry font, size
    // and colour at once. The patterns then do not depend on the order in which LibreOffice nests
    // them.
    const QString tags = QStringLiteral("(<[^>]+>)*");
    for (const QString& pattern : QStringList{
             "<b>" + tags + "bold", "<i>" + tags + "italic", "<u>" + tags + "underlined", "<strike>" + tags + "struck",
          "<sub>" + tags + "2", "<sup>" + tags + "2", "background: #ffff00\">highlighted",
          "color=\"#c00000\">" + tags + "red", "font-size: 20pt\">" + tags + "large", "Courier New" + tags + ".*monospace",
          "<p align=\"center\"" + tags + ".*Centred", "<a href=\"http://www.example.org/\">" + tags + "die",
          "<ul>\\s*<li>" + tags + "erster", "display: none\">verborgen"}) {
        EXPECT_TRUE(html.contains(QRegularExpression(pattern))) << pattern.toStdString();
    }
}

// Hidden text (a link's instruction, \v text) keeps the font and size of
// its neighbours, so laying it out needs no other font, and takes no room:
// what follows it starts where it starts, on a line as high as one
// without it.
TEST(RtfReader, HiddenTextKeepsItsFontAndTakesNoRoom)
{
    const QByteArray head("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 ");
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf(head + "See {\\field{\\*\\fldinst{HYPERLINK \"http://x.org/a\"}}{\\fldrslt the page}}"
                                    " and {\\v hidden words\\b  bold} end\\par}",
                             document).ok);
    QTextDocument plain;
    // The twin holds what should be visible of the first text. It has two blanks before end,
    // because the blanks on either side of the hidden words both remain.
    ASSERT_TRUE(rtf::ReadRtf(head + "See the page and  end\\par}", plain).ok);
    for (QTextDocument* d : {&document, &plain}) {
        // Qt lays a document out on demand. Setting a width and asking for the size forces it, so
        // that the lines asked for below exist; 500 is wide enough for either text to stay on one
        // line.
        d->setTextWidth(500);
        d->documentLayout()->documentSize();
    }
    const QTextBlock block = document.begin();
    int hidden = 0;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!rtf::IsHidden(f.charFormat()))
            continue;
        ++hidden;
        const QTextCharFormat visible = rtf::VisibleFormat(f.charFormat());
        EXPECT_EQ(f.charFormat().fontPointSize(), visible.fontPointSize()) << f.text().toStdString();
        EXPECT_EQ(f.charFormat().font().family(), visible.font().family()) << f.text().toStdString();
        // A layout counts from the start of its block, while fragments count from the start of the
        // document, so the block's position is subtracted here and below.
        const QTextLine line = block.layout()->lineForTextPosition(f.position() - block.position());
        ASSERT_TRUE(line.isValid());
        // The same x before and after the run means that it is zero wide, although its characters
        // are still there to be counted.
        EXPECT_EQ(line.cursorToX(f.position() + f.length() - block.position()), line.cursorToX(f.position() - block.position()))
            << f.text().toStdString();
    }
    // The three are the link's instruction, the words hidden words, and bold with the blank before
    // it: the \b inside the hidden group starts a new run. The count also proves that the checks
    // in the loop ran at all.
    EXPECT_EQ(hidden, 3);
    const QTextLayout* shown = plain.begin().layout();
    EXPECT_EQ(block.layout()->lineCount(), 1);
    EXPECT_EQ(block.layout()->lineAt(0).height(), shown->lineAt(0).height()) ;
    // The two indexes differ, as this text includes the hidden characters and the twin's does not,
    // but the x they lead to must be the same.
    const int end = int(block.text().indexOf(QStringLiteral("end")));
    EXPECT_EQ(block.layout()->lineAt(0).cursorToX(end), shown->lineAt(0).cursorToX(int(plain.begin().text().indexOf("end"))));
    EXPECT_EQ(testutil::ShowControls(RichText(document)).toStdString(),
              "See HYPERLINK \"http://x.org/a\"the page and hidden words bold end");
}

// Numbered lists carry their start and the text after the number, as
// rich edits write them; without them word processors count from 0 and
// put nothing after the number.
TEST(RtfWriter, NumberedListsCountFromOneElsewhere)
{
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(testutil::DataPath("rtf/libreoffice/lists.rtf")), document).ok);
    const QByteArray written = rtf::WriteRtf(document);
    // These checks on the bytes come before the skip, so they run where LibreOffice is not
    // installed as well.
    EXPECT_TRUE(written.contains("{\\*\\pn\\pnlvlbody\\pndec\\pnindent0\\pnstart1{\\pntxta .}}")) << written.toStdString();
    EXPECT_TRUE(written.contains("{\\*\\pn\\pnlvlblt\\pnindent0}")) << "bullets have no number";
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteFile(dir.file("lists.rtf"), written));
    QString converted;
    QString error;
    ASSERT_EQ(ConvertWithOffice(dir.file("lists.rtf"), QStringLiteral("txt:Text"), dir.path(), converted, error),
              OfficeConvertResult::Converted)
        << error.toStdString();
    // Trimming takes off indents and a CR left by the line ending, and the removal takes off a
    // byte order mark, which would otherwise keep the first line from matching. The comparison is
    // then with whole lines, so a missing number or full stop fails.
    QStringList lines = QString::fromUtf8(testutil::ReadFile(converted)).split(u'\n');
    for (QString& line : lines)
        line = line.trimmed().remove(QChar(0xFEFF));
    for (const char* line : {"1. step one", "2. step two", "3. step three"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << "\n" << lines.join(u'|').toStdString();
}

// Each kind of picture takes one position. PNG, JPEG and device-independent
// bitmaps are shown as they are; other kinds and broken bitmaps as a
// placeholder. The writer gives back what was read, a bitmap as PNG.
TEST(RtfReader, PicturesOfEveryKind)
{
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 40));
    auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format)) << format;
        return bytes;
    };
    const QByteArray png = encoded(source, "PNG");
    const QByteArray jpeg = encoded(source, "JPG");
    // Bitmaps without their file header, with and without a colour table.
    const QByteArray dib = encoded(source, "BMP").mid(14);
    // A BMP file starts with a file header of 14 bytes that RTF leaves out, so it is cut off here.
    // Eight-bit pixels are indexes into a colour table, which stands before them and has to be
    // allowed for when finding where the pixels begin.
    const QByteArray paletteDib = encoded(source.convertToFormat(QImage::Format_Indexed8), "BMP").mid(14);
    QByteArray brokenDib = dib;
    brokenDib[0] = 8;   // a header size no bitmap has
    // The length is given because the data contains zero bytes; taken as a C string it would end
    // at the first of them, after a single byte.
    const QByteArray wmf("\x01\x00\x09\x00", 4);

    struct Case {
        const char* name;
        const char* keywords;   // a metafile's \picw is no pixel count: it needs a goal
        QByteArray data;
        rtf::PictureKind kind;
        QSize shown;           // of the decoded resource
        QRgb pixel;            // its top-left pixel
        const char* written;   // the picture keyword written back
        QByteArray writtenData;
    };
    // The size of the placeholder's own image, not of the picture in the text: a broken bitmap or
    // a metafile still takes the 3 by 2 pixels that its keywords ask for.
    const QSize placeholder(16, 16);
    // A pixel of 0 means that there is no colour to check, which cannot clash with a real one
    // since qRgb gives full opacity. Empty writtenData means that the bytes are not compared, as
    // for bitmaps, which come back as PNG. The metafile's goals are in twips: 45 / 15 = 3 and 30 /
    // 15 = 2, the same size as the others.
    const Case cases[] = {
        {"png", "\\pngblip", png, rtf::PictureKind::Png, {3, 2}, qRgb(200, 30, 40), "\\pngblip", png},
        {"jpeg", "\\jpegblip", jpeg, rtf::PictureKind::Jpeg, {3, 2}, qRgb(200, 30, 40), "\\jpegblip", jpeg},
        {"bitmap", "\\dibitmap0", dib, rtf::PictureKind::Png, {3, 2}, qRgb(200, 30, 40), "\\pngblip", {}},
        {"palette bitmap", "\\dibitmap0", paletteDib, rtf::PictureKind::Png, {3, 2}, qRgb(200, 30, 40), "\\pngblip", {}},
        {"broken bitmap", "\\dibitmap0", brokenDib, rtf::PictureKind::Png, placeholder, 0, "\\pngblip", {}},
        {"metafile", "\\wmetafile8\\picwgoal45\\pichgoal30", wmf, rtf::PictureKind::Wmf, placeholder, 0, "\\wmetafile8", wmf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data is written as hex digits, so the blank after \pich2 is needed: without it the
        // first digits would be read as part of the number.
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi a{\\pict") + c.keywords + "\\picw3\\pich2 " + c.data.toHex()
                               + "}b}";
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(rtf, document).ok);
        EXPECT_EQ(testutil::ShowControls(RichText(document)).toStdString(), "a<fffc>b");

        QTextCursor at(&document);
        // The picture is the character at 1, between a and b, and the cursor reports the character
        // before it.
        at.setPosition(2);
        const QTextImageFormat image = at.charFormat().toImageFormat();
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.intProperty(rtf::kPictureKindProperty), int(c.kind));
        EXPECT_EQ(image.width(), 3.0);
        EXPECT_EQ(image.height(), 2.0);
        QImage shown;
        // The image's name is the key of its resource in the document, so this decodes the bytes
        // that would really be drawn.
        ASSERT_TRUE(shown.loadFromData(
            document.resource(QTextDocument::ImageResource, QUrl(image.name())).toByteArray()));
        EXPECT_EQ(shown.size(), c.shown);
        if (c.pixel) {   // JPEG is lossy: near the colour
            const QColor pixel = shown.pixelColor(0, 0);
            EXPECT_NEAR(pixel.red(), qRed(c.pixel), 8);
            EXPECT_NEAR(pixel.green(), qGreen(c.pixel), 8);
            EXPECT_NEAR(pixel.blue(), qBlue(c.pixel), 8);
        }

        const QByteArray written = rtf::WriteRtf(document);
        EXPECT_TRUE(written.contains(QByteArray("{\\pict") + c.written)) << written.toStdString();
        if (!c.writtenData.isEmpty()) {
            // The hex digits may be broken into lines, which would split the sequence looked for.
            // The line ends are removed from a copy, as written itself is read again below.
            EXPECT_TRUE(QByteArray(written).replace('\n', "").contains(c.writtenData.toHex()));
        }
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(written, again).ok);
        EXPECT_EQ(rtf::WriteRtf(again), written);
    }
}

// Broken or absurd RTF must still give ok, with as much text as could be read and with damaged set
// where the text ends too soon. Input that is not RTF at all is the other case: it is refused,
// with a reason, and the document stays as it was.
TEST(RtfReader, HostileInputIsReadSafely)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        bool damaged;
        QString text;
    };
    // 200,000 groups opened and none closed. A reader that called itself for each group would run
    // out of stack, and the b behind them must still arrive.
    QByteArray deep = "{\\rtf1 a";
    deep += QByteArray(200000, '{');
    deep += "b";
    const Case cases[] = {
        {"truncated", "{\\rtf1\\ansi hello {\\b wor", true, "hello wor"},
        {"cut escape", "{\\rtf1\\ansi x\\'4", true, "x"},
        {"closes too much", "{\\rtf1\\ansi a}}}b", false, "a"},
        {"deep nesting", deep, true, "ab"},
        {"bin past end", "{\\rtf1\\ansi a{\\pict\\pngblip\\bin99999999 xyz", true, "a"},
        {"absurd numbers", "{\\rtf1\\ansi\\uc99999999\\fs-99999999999999\\f99999999999 a\\uc1\\u99999999999?b\\cf88888888 c}",
         false, QString::fromUtf16(u"a\uca00bc")},
        {"huge picture goal", "{\\rtf1{\\pict\\pngblip\\picwgoal2000000000\\pichgoal-5 89}}", false, QString(QChar(rtf::kObject))},
        {"keyword too long", "{\\rtf1 \\" + QByteArray(10000, 'a') + " x}", false, "x"},
        // The empty paragraph after a row without cells joins the block before
        // it, whose list Qt then deletes; the last paragraph makes a new one.
        {"list left empty", "{\\rtf1{\\*\\pn\\pnlvlbody\\pndec}a\\page\\row\\par b}", false, "a\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        const rtf::ReadResult result = rtf::ReadRtf(c.rtf, document);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.damaged, c.damaged) << result.error.toStdString();
        EXPECT_EQ(testutil::ShowControls(RichText(document)).toStdString(), testutil::ShowControls(c.text).toStdString());
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    // The huge goal is what these bounds are for: the width must be held to 16384
                    // at most, and a negative height goal must still give at least one pixel, so
                    // that no layout has to deal with a picture of absurd or no size.
                    EXPECT_LE(it.fragment().charFormat().toImageFormat().width(), 16384.0);
                    EXPECT_GE(it.fragment().charFormat().toImageFormat().height(), 1.0);
                }
    }
    QTextDocument untouched;
    // The document has content beforehand, so a reader that cleared it first and looked at the
    // input afterwards would be caught.
    untouched.setPlainText(QStringLiteral("keep"));
    const rtf::ReadResult notRtf = rtf::ReadRtf("just text", untouched);
    EXPECT_FALSE(notRtf.ok);
    EXPECT_FALSE(notRtf.error.isEmpty());
    EXPECT_EQ(untouched.toPlainText(), QStringLiteral("keep"));
}

// The progress callback may be called as often as the reader likes beyond the least number asked
// for, but it must not change the result: the document read with it is compared with one read
// without it.
TEST(RtfReader, ALongTextReportsProgressAndReadsAsWithout)
{
    // Some 600 KB in 3,000 paragraphs with formatting and a table.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 ";
    for (int n = 0; n < 3000; ++n) {
        rtf += "Paragraph " + QByteArray::number(n) + " \\b went\\b0  on about the work, \\i the town\\i0 ";
        rtf += QByteArray("and the years before. ").repeated(6) + "\\par\n";
        if (n == 1500)
            rtf += "\\trowd\\cellx2000\\cellx4000 A\\cell B\\cell\\row\n";
    }
    rtf += "}";
    QTextDocument plain;
    ASSERT_TRUE(rtf::ReadRtf(rtf, plain).ok);
    QTextDocument reported;
    int calls = 0;
    ASSERT_TRUE(rtf::ReadRtf(rtf, reported, [&] { ++calls; }).ok);
    // Every 64 KB of the input and every 256 paragraphs built.
    EXPECT_GE(calls, int(rtf.size() / (64 * 1024)) + 3000 / 256 - 1);
    EXPECT_EQ(rtf::WriteRtf(reported), rtf::WriteRtf(plain));
    EXPECT_EQ(reported.blockCount(), plain.blockCount());
}

// Mutated RTF never crashes or hangs the reader, and whatever it read
// survives the writer: read(write(doc)) has the same text.
TEST(RtfReader, MutatedInputFuzz)
{
    std::vector<QByteArray> seeds;
    for (const QString& name : FixtureNames())
        seeds.push_back(testutil::ReadFile(testutil::DataPath("rtf/" + name)));
    // Chosen to upset the reader's bookkeeping: groups opened and not closed, a keyword cut before
    // its number, \bin taking the next bytes as data, replacement counts that swallow text, and
    // cell and row marks where no table is.
    static const char* const tokens[] = {"{", "}", "\\", "\\bin", "\\bin5 ", "\\'", "\\u-1", "\\uc9 ", "\\par ",
                                         "\\cell ", "\\row ", "\\trowd\\cellx100 ", "\\intbl ", "{\\pict ",
                                         "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt ", "{\\*", "\\v ",
                                         "\\fs999999999999 ", "\\f-1 ", "\\ls9\\ilvl9 ", "{\\object ", "\\line "};
    // The seed is fixed, so the round in the trace is enough to find a failing input again. It
    // stays the same input only while the fixtures and tokens do, because the number of each
    // enters the draws.
    std::mt19937 random(20240601);
    for (int round = 0; round < 400; ++round) {
        QByteArray data = seeds[random() % seeds.size()];
        const int mutations = 1 + int(random() % 6);
        // A truncation at 0 leaves nothing, and the next mutation would then divide by a size of
        // zero; the loop ends instead. An empty input still goes to the reader.
        for (int m = 0; m < mutations && !data.isEmpty(); ++m) {
            const qsizetype at = qsizetype(random() % size_t(data.size()));
            switch (random() % 5) {
            case 0: data[at] = char(random()); break;
            case 1: data.truncate(at); break;
            case 2: data.remove(at, qsizetype(random() % 64)); break;
            case 3: data.insert(at, tokens[random() % std::size(tokens)]); break;
            default: data.insert(at, data.mid(qsizetype(random() % size_t(data.size())), 200)); break;
            }
        }
        SCOPED_TRACE(round);
        QTextDocument document;
        // A mutation may hit the opening of the file, and what remains is then no RTF. A refusal
        // is a proper answer there, with nothing to write back.
        if (!rtf::ReadRtf(data, document).ok)
            continue;
        const QString text = RichText(document);
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(rtf::WriteRtf(document), again).ok);
        ASSERT_EQ(testutil::ShowControls(RichText(again)).toStdString(), testutil::ShowControls(text).toStdString());
    }
}


// RTF inserted inside a table cell (a paste, a drop, a selection replaced)
// keeps every word: a table in it becomes the text a nested table of RTF
// reads as, a tab after each cell and a paragraph end after each row, in
// paragraphs of its own. So what the document shows is what is written and
// read again; in the text outside tables a table stays a table.
TEST(RtfReader, ATableInsertedInACellBecomesTextOfTheCell)
{
    // The grid has text before and after it and two filled cells, so the expected texts also show
    // that the neighbouring cell and the paragraphs outside are left alone.
    const QByteArray grid("{\\rtf1\\ansi Before.\\par\\trowd\\cellx1000\\cellx2000\\intbl Aa\\cell Bb blue\\cell\\row"
                          "\\pard After.\\par}");
    const QByteArray twoByTwo("\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
                              "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell\\row");
    const QString rowStart = QString(QChar(rtf::kRowStart)) + u'\r';
    const QString rowEnd = QString(QChar(rtf::kRowEnd)) + u'\r';
    const QString cellEnd = QString(QChar(rtf::kCellEnd));
    // Two rows of two cells: a tab after each cell, the last one included, and a paragraph end
    // after each row. The CR at the end keeps whatever follows in the cell in a paragraph of its
    // own.
    const QString flat = QStringLiteral("a\tb\t\rc\td\t\r");
    /// The grid with its cells' texts.
    const auto gridWith = [&](const QString& first, const QString& second) {
        return "Before.\r" + rowStart + first + cellEnd + second + cellEnd + rowEnd + "After.";
    };
    // A paragraph is opened before the table's text when the cell has words in front of it, as in
    // Bb followed by CR, and not at the start of a cell, where it would leave an empty one.
    // Outside the grid the table stays a table, and the rest of the split paragraph remains as an
    // empty one that keeps the two tables apart.
    const struct {
        const char* name;
        QString from, to;  // the selection: from the end of `from` to the start of `to` in the grid
        QByteArray inserted;
        QString text;
        QByteArray nested;  // RTF of the grid with the same table nested: read as the same text
    } cases[] = {
        {"at the end of a cell", "blue", cellEnd, twoByTwo, gridWith("Aa", "Bb blue\r" + flat), {}},
        {"between a cell's words", "Bb ", "blue", twoByTwo, gridWith("Aa", "Bb \r" + flat + "blue"),
         "{\\rtf1\\ansi Before.\\par\\trowd\\cellx1000\\cellx2000\\intbl Aa\\cell Bb \\par\\itap2 a\\nestcell "
         "b\\nestcell\\nestrow c\\nestcell d\\nestcell\\nestrow\\itap1 blue\\cell\\row\\pard After.\\par}"},
        {"at the start of a cell", rowStart, "Aa", twoByTwo, gridWith(flat + "Aa", "Bb blue"), {}},
        {"over a selection in a cell", "Bb ", cellEnd, twoByTwo, gridWith("Aa", "Bb \r" + flat), {}},
        {"with paragraphs before and after", "Bb ", "blue", "x\\par " + twoByTwo + "\\pard y",
         gridWith("Aa", "Bb x\r" + flat + "yblue"), {}},
        {"a cell of two paragraphs and an empty cell", "blue", cellEnd,
         "\\trowd\\cellx1000\\cellx2000\\intbl p\\par q\\cell\\cell\\row", gridWith("Aa", "Bb blue\rp\rq\t\t\r"), {}},
        {"a table holding a table", "blue", cellEnd,
         "\\trowd\\cellx1000\\cellx2000\\intbl o\\par\\itap2 n\\nestcell m\\nestcell\\nestrow\\itap1\\cell s\\cell\\row",
         gridWith("Aa", "Bb blue\ro\rn\tm\t\ts\t\r"), {}},
        {"in the text before the grid", "Before.", "\r", twoByTwo,
         "Before.\r" + rowStart + "a" + cellEnd + "b" + cellEnd + rowEnd + rowStart + "c" + cellEnd + "d" + cellEnd
             + rowEnd + "\r" + rowStart + "Aa" + cellEnd + "Bb blue" + cellEnd + rowEnd + "After.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(rtf::ReadRtf(grid, document).ok);
        const rtf::RichTextMap map(document);
        // The end of the text named by from. In Before, CR, row start, CR, Aa, cell end, Bb blue,
        // the word blue begins at 16, so the first case gives 20, the place of the cell's end
        // mark.
        const qsizetype from = map.text().indexOf(c.from) + c.from.size();
        QTextCursor cursor(&document);
        cursor.setPosition(map.toDocument(int(from)));
        // The search for the end starts at from, because a cell end occurs several times in the
        // grid. In the first case both ends are 20 and nothing is selected; from behind Bb to the
        // cell end is 16 to 20, so blue is replaced.
        cursor.setPosition(map.toDocument(int(map.text().indexOf(c.to, from))), QTextCursor::KeepAnchor);
        ASSERT_TRUE(rtf::InsertRtf("{\\rtf1\\ansi " + c.inserted + "}", cursor).ok);

        // Qt's tables are frames, so a table in a cell would be a child frame of the grid's frame.
        // Two levels are enough, as anything nested deeper would itself lie in such a table.
        for (QTextFrame* frame : document.rootFrame()->childFrames())
            for (QTextFrame* inner : frame->childFrames())
                EXPECT_FALSE(qobject_cast<QTextTable*>(inner)) << "a table in a table, which no text holds";
        EXPECT_EQ(testutil::ShowControls(RichText(document)).toStdString(), testutil::ShowControls(c.text).toStdString());
        QTextDocument again;
        ASSERT_TRUE(rtf::ReadRtf(rtf::WriteRtf(document), again).ok);
        EXPECT_EQ(testutil::ShowControls(RichText(again)).toStdString(), testutil::ShowControls(c.text).toStdString());
        if (c.nested.isEmpty())
            continue;
        // The same table, nested by the RTF itself with \itap2 and \nestcell, must read as the
        // same text. Pasting into a cell and opening a file with a nested table then cannot drift
        // apart.
        QTextDocument imported;
        ASSERT_TRUE(rtf::ReadRtf(c.nested, imported).ok);
        EXPECT_EQ(testutil::ShowControls(RichText(imported)).toStdString(), testutil::ShowControls(c.text).toStdString());
    }
}

}  // namespace
