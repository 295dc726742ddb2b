// Ranges written from a run text against the control that loads the same
// RTF and writes its selection: byte for byte, for every range.
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfruns.h"
#include "platform/rtf/rtfwriter.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// One document for the full comparison. The bytes are owned here, not pointed to, because some are
// built at run time by Rtf() and Written().
struct RunCase {
    const char* name;
    QByteArray rtf;
    bool runs;  // whether a run text is made; else the control is needed
};

// Wraps a body in the RTF header and the closing brace, so the body must leave its own groups
// balanced. The tables argument replaces the default font table as a whole: a case that adds
// colours has to repeat the fonts, and an empty string leaves no table at all.
QByteArray Rtf(const char* body, const char* tables = "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\froman Times New Roman;}}")
{
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0") + tables + "\n" + body + "}\n";
}

// A text the writer wrote from a document: the form the project stores.
QByteArray Written()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Verdana")});
    plain.setFontPointSize(11);
    // Copied after the family and size are set, so this run keeps Verdana 11 and differs only in
    // colour and weight.
    QTextCharFormat red = plain;
    red.setForeground(QColor(200, 0, 0));
    red.setFontWeight(QFont::Bold);
    QTextCharFormat other = plain;
    other.setFontFamilies({QStringLiteral("Courier New")});
    other.setBackground(QColor(255, 255, 0));
    other.setFontItalic(true);
    cursor.insertText(QStringLiteral("Which one, "), plain);
    cursor.insertText(QStringLiteral("which"), red);
    cursor.insertText(QStringLiteral(" other?"), other);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(20);
    // Opens a second paragraph with its own format; the first keeps the default one, so the output
    // holds both kinds.
    cursor.insertBlock(centred);
    // The emoji is a surrogate pair, so among all the ranges tried later some begin or end between
    // its two halves.
    cursor.insertText(QStringLiteral("Caf\u00e9 \u20ac \u05d0\u05d1 \U0001F600 which"), plain);
    return rtf::WriteRtf(document);
}

// In the colour case the table starts with a bare semicolon, which leaves entry 0 empty: \cf1 is
// therefore red and \cf2 blue. Cases marked false are only checked for being refused, since no run
// text exists to compare.
std::vector<RunCase> Cases()
{
    return {
        {"Plain", Rtf("\\pard Hello which world\\par\n"), true},
        {"BoldItalicRuns", Rtf("\\pard plain \\b bold\\b0  and \\i italic\\i0  end\\par second \\b\\i both\\par\n"), true},
        {"FontsAndColours",
         Rtf("\\pard\\f1\\fs28 serif \\cf1 red\\cf2  blue\\cf0\\f0  sans \\highlight1 marked\\highlight0  "
             "\\chcbpat2 shaded\\par\n",
             "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\froman Times New Roman;}}"
             "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"),
         true},
        {"ParagraphFormats",
         Rtf("\\pard\\qc centred\\par\\pard\\qr\\li720\\ri360\\fi-360 right\\par\\pard\\qj\\sb120\\sa240 just"
             "\\par\\pard\\sl360\\slmult1 spaced\\par\\pard\\sl-300\\slmult0 fixed\\par\\pard\\sl280 at least\\par"
             "\\pard\\tqr\\tx1440\\tqc\\tx2880\\tx4000 a\\tab b\\tab c\\par\\pard\\rtlpar back\\par\n"),
         true},
        {"CharacterEffects",
         Rtf("\\pard\\ul under\\ulnone  \\uld dots\\ulnone  \\ulwave wave\\ulnone  \\strike gone\\strike0  "
             "\\caps caps\\caps0  \\scaps small\\scaps0  x\\super 2\\nosupersub  H\\sub 2\\nosupersub O \\fs48 big"
             "\\fs24  \\fs7 tiny\\par\n"),
         true},
        {"Unicode",
         Rtf("\\pard Caf\\'e9 \\u8364? \\u1488?\\u1489? \\u-10179?\\u-8704? \\u20013?\\u25991? "
             "\\'93quoted\\'94\\par\n"),
         true},
        {"Hidden", Rtf("\\pard shown {\\v hidden} shown again\\par\\pard\\v all hidden\\v0\\par\n"), true},
        {"SpecialCharacters",
         Rtf("\\pard a\\line b\\tab c\\~d\\-e\\_f \\{braces\\} back\\\\slash\\par\n"), true},
        {"EmptyParagraphs", Rtf("\\pard\\par\\par one\\par\\par\\par two\\par\\par\n"), true},
        {"NoFinalMark", Rtf("\\pard first\\par last without mark\n"), true},
        {"FontNotInTable", Rtf("\\pard\\f7 unknown font \\f1 known\\par\n"), true},
        {"NoFontTable", Rtf("\\pard no table at all\\par\n", ""), true},
        {"WriterOutput", Written(), true},
        {"Table",
         Rtf("\\pard before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\\pard after\\par\n"),
         false},
        {"Picture", Rtf("\\pard a{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}b\\par\n"), false},
        {"List",
         Rtf("\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}item\\par\n"), false},
        {"Hyperlink",
         Rtf("\\pard see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt{here}}} now\\par\n"),
         false},
        {"NotRtf", QByteArray("plain bytes"), false},
    };
}

class RtfRunsTest : public ::testing::TestWithParam<RunCase> {};

// The same bytes go two ways: through the control, which loads them, selects a range and streams
// it out, and through the run reader, whose result WriteRtf turns into RTF without a selection.
// Both outputs must be identical.
TEST_P(RtfRunsTest, EveryRangeAsTheControlWritesIt)
{
    const RunCase& c = GetParam();
    // Two default faces show that the output follows the default font handed to WriteRtf where the
    // RTF itself names none, as in "NoFontTable".
    for (const char* face : {"Arial", "Courier New"}) {
        CRichEditCtrlEx edit;
        RichEditCharFormat format;
        format.mask = kCharMaskFace | kCharMaskSize;
        format.faceName = QString::fromLatin1(face);
        format.height = 200;
        // Set before loading, so that the document is read under this default and the font fetched
        // further down reflects it.
        edit.SetDefaultCharFormat(format);
        edit.StreamInRtf(&c.rtf, false);

        // As the search reads it, and alone.
        rtf::RunText runs;
        rtf::PlainText plain;
        // The return value is not checked, because a refusal shows in the run text staying empty,
        // which is asserted next.
        rtf::ReadRtfPlainText(c.rtf, plain, &runs);
        rtf::RunText alone;
        ASSERT_EQ(rtf::ReadRtfRuns(c.rtf, alone), c.runs);
        ASSERT_EQ(runs.paragraphs.empty(), !c.runs);
        if (!c.runs) {
            EXPECT_TRUE(alone.paragraphs.empty());
            // Leaves the test altogether, so a refused case is tried with the first face only.
            return;
        }
        const QString text = edit.TextMap().text();
        // Runs are positions into this text, so the two texts must match before any range can mean
        // the same thing on both sides.
        ASSERT_EQ(plain.text, text);
        const int length = edit.GetTextLength();
        ASSERT_EQ(runs.End(), length);
        ASSERT_EQ(alone.End(), length);
        const QFont font = edit.GetDocument()->defaultFont();
        // Covers empty ranges, where from equals to, and ends one past the text. A text of n units
        // gives (n + 1)(n + 4) / 2 ranges: "NoFinalMark" has 23 units, hence 24 * 27 / 2 = 324 for
        // each face. The cost grows with the square of the length, so case texts should stay
        // short.
        for (int from = 0; from <= length; ++from) {
            for (int to = from; to <= length + 1; ++to) {
                // Has to precede the stream-out, which writes whatever is selected at that moment.
                edit.SetSel(from, to);
                QByteArray control;
                edit.StreamOutRtf(&control, RtfOutOption::Selection | RtfOutOption::WithObjects);
                const QByteArray fast = rtf::WriteRtf(runs, text, font, from, to);
                ASSERT_EQ(fast, control) << c.name << " " << face << " " << from << ".." << to;
                // Holds the run text read on its own to the same bytes as the one gathered along
                // with the plain text.
                ASSERT_EQ(rtf::WriteRtf(alone, text, font, from, to), control);
            }
        }
    }
}

// The case name becomes the end of the test name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, RtfRunsTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading that stops after the paragraph past a position: what comes after
// it, which the run reader refuses or which would change its formats, and
// characters of several bytes or escapes right at a paragraph mark.
struct StopCase {
    const char* name;
    QByteArray rtf;
    bool runs;   // whether the whole text has a run text
    bool stops;  // whether some position lets the reading stop early
};

std::vector<StopCase> StopCases()
{
    // Two plain paragraphs, then what the case puts after them.
    const auto after = [](const char* rest) {
        // The joined temporary lives until the whole return expression is done, and Rtf() copies
        // its bytes, so the pointer stays valid long enough.
        return Rtf((QByteArray("\\pard First line\\par Second \\b bold\\b0  line\\par ") + rest).constData());
    };
    return {
        {"TableAfter", after("\\trowd\\cellx2000\\pard\\intbl one\\cell\\row\\pard after\\par\n"), false, true},
        {"PictureAfter", after("a{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}b\\par\n"), false, true},
        {"ListAfter", after("\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}item\\par\n"), false, true},
        {"HyperlinkAfter",
         after("see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt{here}}}\\par\n"), false, true},
        {"ObjectCharacterAfter", after("odd \\u65532? one\\par\n"), false, true},
        {"ColoursRedefinedAfter",
         Rtf("\\pard\\cf1 red?\\par\\cf0 plain\\par{\\colortbl ;\\red0\\green0\\blue255;}\\cf1 blue\\par\n",
             "{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"),
         true, false},
        {"FontsRedefinedAfter",
         Rtf("\\pard\\f1 which font\\par\\f0 plain\\par{\\fonttbl{\\f1\\fmodern Courier New;}}\\f1 later\\par\n"),
         true, false},
        {"DefaultFontAfter", Rtf("\\pard default\\par\\f1 serif\\par\\deff1 again\\par\n"), true, false},
        {"EscapesAtMarks",
         Rtf("\\pard caf\\'e9\\par \\u8364?\\par \\u-10179?\\u-8704?\\par\\uc2\\u8364??\\par "
             "{\\uc2\\u8364?\\par} swallowed\\par \\\\\\par\\'93q\\'94\\par\\par\\par end\\par\n"),
         true, true},
        {"DoubleByteAtMarks",
         Rtf("\\pard\\f0 \\'82\\'a0\\par \\'82\\'a2x\\par \\'88\\'9f\\par last\\par\n",
             "{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}"),
         true, true},
        {"HiddenAtMarks", Rtf("\\pard shown {\\v hidden\\par} more\\par\\v all\\v0\\par tail\\par\n"), true, true},
    };
}

class RtfStopTest : public ::testing::TestWithParam<StopCase> {};

// Reads the text anew for each stop position and checks that a run text cut short there still
// writes the bytes the control writes from the whole document.
TEST_P(RtfStopTest, RangesThatEndByTheStopAsTheControlWritesThem)
{
    const StopCase& c = GetParam();
    // Loaded once and in full; only its selection changes from here on, so it serves as the
    // reference for every stop.
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&c.rtf, false);
    const QString whole = edit.TextMap().text();
    const int length = edit.GetTextLength();
    const QFont font = edit.GetDocument()->defaultFont();
    rtf::RunText all;
    ASSERT_EQ(rtf::ReadRtfRuns(c.rtf, all), c.runs);
    bool stopped = false;
    for (int enough = 0; enough <= length + 1; ++enough) {
        rtf::RunText runs;
        rtf::PlainText plain;
        // Refused only where the reading reaches a table.
        if (!rtf::ReadRtfPlainText(c.rtf, plain, &runs, enough))
            continue;
        // A stop leaves a prefix that reaches past the position, ending at
        // a paragraph mark of the whole text.
        ASSERT_TRUE(whole.startsWith(plain.text)) << enough;
        // The prefix must be strictly longer than the position. With "First line" followed by
        // "Second bold line", a stop at 5 may end at 10, but a stop at 10 has to read on to at
        // least 27.
        ASSERT_TRUE(plain.text.size() == whole.size() || plain.text.size() > enough) << enough;
        if (plain.text.size() < whole.size()) {
            stopped = true;
            // The text ends just before the mark, not after it. The index is in range because this
            // branch runs only when the prefix is shorter than the whole.
            ASSERT_EQ(whole[plain.text.size()], QChar(rtf::kParagraphEnd)) << enough;
        }
        // Plain text can still be read where runs are refused, for instance once the reading has
        // reached a picture, and then there is nothing to write from.
        if (runs.paragraphs.empty())
            continue;
        // Compared with the prefix, not with the whole length: runs and text must stop at the same
        // place.
        ASSERT_EQ(runs.End(), plain.text.size());
        // The end stays fixed at the stop position, since each smaller end gets its own reading in
        // an earlier round.
        const int to = std::min(enough, length + 1);
        for (int from = 0; from <= to; ++from) {
            edit.SetSel(from, to);
            QByteArray control;
            edit.StreamOutRtf(&control, RtfOutOption::Selection | RtfOutOption::WithObjects);
            // Passes the shortened text, so any dependence on what follows the stop would show up
            // as differing bytes.
            ASSERT_EQ(rtf::WriteRtf(runs, plain.text, font, from, to), control)
                << c.name << " stop " << enough << " " << from << ".." << to;
        }
    }
    // Needed because a reader that never stopped early would pass every check above, the whole
    // text being a valid prefix of itself. It also catches a stop where later tables forbid one.
    EXPECT_EQ(stopped, c.stops);
}

// Shares the "Documents" prefix with the other suite; the fixture's name keeps the two sets of
// tests apart.
INSTANTIATE_TEST_SUITE_P(Documents, RtfStopTest, ::testing::ValuesIn(StopCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
