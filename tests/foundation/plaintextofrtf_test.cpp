// The plain reading of RTF (PlainTextOfRtf, rtf::ReadRtfPlainText) against
// the hidden control loaded with the same bytes: the same text, the same
// paragraph ranges and the same hidden characters, or a refusal that sends
// the caller to the control. Every RTF fixture, a table of the constructs
// the reader knows, and texts put together at random from them.
#include "foundation/richtexthelpers.h"

#include "common/testutil.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfreader.h"

#include <QDirIterator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

#include <random>

namespace {

/// The hidden characters of the control's text as (start, length) pairs.
QList<qint32> HiddenStretches(const CRichEditCtrlEx& edit)
{
    QList<qint32> stretches;
    const int length = edit.GetTextLength();
    for (QTextBlock block = edit.GetDocument()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!rtf::IsHidden(fragment.charFormat()))
                continue;
            for (int k = 0; k < fragment.length(); ++k) {
                const int position = edit.FromDocumentPosition(fragment.position() + k);
                if (position < 0 || position >= length)
                    continue;
                if (!stretches.isEmpty() && stretches[stretches.size() - 2] + stretches.last() == position)
                    ++stretches.last();
                else
                    stretches << position << 1;
            }
        }
    }
    return stretches;
}

struct Outcome {
    bool plain = false;    // read without the control
    bool tables = false;   // the control holds a table
};

/// Compares both readings of the bytes; what the plain reading did.
Outcome Compare(const QByteArray& rtf)
{
    SCOPED_TRACE(rtf.left(300).toStdString());
    Outcome outcome;
    auto edit = CreateHiddenRichEdit();
    edit->StreamInRtf(&rtf, false);
    outcome.tables = !edit->GetDocument()->rootFrame()->childFrames().isEmpty();
    QString text = QStringLiteral("left over");
    ParagraphMap paragraphs{1, 2};
    outcome.plain = PlainTextOfRtf(rtf, text, paragraphs);
    if (!outcome.plain)
        return outcome;
    EXPECT_FALSE(outcome.tables) << "a table is never read plain";
    const QString expected = edit->TextMap().text();
    EXPECT_EQ(testutil::ShowControls(text).toStdString(), testutil::ShowControls(expected).toStdString());
    EXPECT_EQ(paragraphs, GetParagraphRanges(*edit));
    rtf::PlainText plain;
    EXPECT_TRUE(rtf::ReadRtfPlainText(rtf, plain));
    EXPECT_EQ(plain.text, expected);
    EXPECT_EQ(plain.hidden, HiddenStretches(*edit));
    return outcome;
}

const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Cyr;}"
                       "{\\f2\\fcharset128 Gothic;}{\\f3\\fcharset2 Symbol;}}{\\colortbl;\\red255\\green0\\blue0;}";

}  // namespace

TEST(PlainTextOfRtf, EveryFixtureReadsAsTheControlReadsIt)
{
    int plain = 0;
    int files = 0;
    QDirIterator it(QStringLiteral(KORVAN_TEST_DATA_DIR), {QStringLiteral("*.rtf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        const Outcome outcome = Compare(testutil::ReadFile(path));
        ++files;
        plain += outcome.plain;
        EXPECT_TRUE(outcome.plain || outcome.tables) << "only tables need the control here";
    }
    EXPECT_GE(files, 19);
    EXPECT_GE(plain, files / 2);
}

// Each construct the reader turns into text, alone; `plain` is whether it
// reads without the control.
TEST(PlainTextOfRtf, ConstructsReadTheSameOrGoToTheControl)
{
    const struct {
        const char* body;
        bool plain;
    } cases[] = {
        {"", true},
        {"\\par ", true},
        {"\\par\\par a\\par\\par ", true},
        {"a\\par b\\par", true},
        {"a\\par b", true},
        {"\\pard a\\line b\\tab c\\page d\\sect e\\par", true},
        {"\\emdash\\endash\\emspace\\enspace\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\zwj\\zwnj\\ltrmark\\rtlmark",
         true},
        {"\\~\\-\\_\\{\\}\\\\ \\| \\:", true},
        {"caf\\'e9 {\\f1 \\'c0\\'e1} {\\f2 \\'82\\'a0 \\'93\\'fa} {\\f3 \\'61}", true},
        {"\\u8364? \\uc0\\u8364 \\uc2\\u8364 ab c \\u-3913? \\u55357\\u56832 end", true},
        {"{\\upr{a}{\\*\\ud{\\u252?}}}", true},
        {"{\\*\\unknown skipped}{\\stylesheet{x}}{\\info{\\title t}} after", true},
        {"{\\header h}{\\footnote f}{\\*\\pntext 1.}text", true},
        {"{\\v hidden} shown {\\v more}\\par", true},
        {"{\\v whole hidden paragraph}\\par next\\par {\\v h}\\par\\par {\\v x}y\\par last", true},
        {"{\\v a}\\par{\\v b}\\par{\\v c}", true},
        {"{\\v {\\pict\\pngblip 89504e47}}\\par after", true},
        {"{\\field{\\*\\fldinst HYPERLINK \"http://a/\"}{\\fldrslt link}} and {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}",
         true},
        {"{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt{}}}\\par", true},
        {"{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}\\par x", true},
        {"a{\\pict\\pngblip 89504e47}b{\\pict\\wmetafile8 0102}c{\\pict}d{\\pict\\pngblip}e", true},
        {"{\\pict\\dibitmap0 28000000}{\\*\\shppict{\\pict\\pngblip 89}}{\\nonshppict{\\pict\\wmetafile8 01}}", true},
        {"{\\object{\\*\\objdata 0102}{\\result r}} {\\object{\\*\\objdata 01}}", true},
        {"a{\\bin3 xyz}b{\\pict\\pngblip\\bin2 ab}c", true},
        {"{\\*\\pn\\pnlvlbody\\pndec}\\pard\\ls1\\ilvl0 item\\par item\\par", true},
        {"\\rtlpar \\u1605?\\u1585?\\par\\ltrpar x", true},
        {"\\u8232? line separator", true},
        {"x\\'0dy", false},
        {"x\\u13?y", false},
        {"x\\u10?y", false},
        {"x\\u11?y", false},
        {"x\\u8233?y", false},
        {"x\\u-560?y", false},
        {"x\\u55357?y", false},
        {"\\trowd\\cellx1000\\intbl a\\cell\\row", false},
        {"\\pard\\intbl b\\par", false},
        {"before\\par\\trowd\\cellx1000\\intbl a\\cell b\\cell\\row\\pard after", false},
    };
    for (const auto& c : cases) {
        const QByteArray rtf = QByteArray(kHeader) + c.body + "}";
        const Outcome outcome = Compare(rtf);
        EXPECT_EQ(outcome.plain, c.plain) << c.body;
    }
    // Cut, broken and foreign bytes.
    const QByteArray odd[] = {
        QByteArray(kHeader) + "cut {\\b off",
        QByteArray(kHeader) + "a}}} b",
        "{\\rtf1 {{{{{{{{{{deep}}}}",
        "plain text\r\nsecond line",
        "",
        "{\\urtf1 x}",
    };
    for (const QByteArray& rtf : odd) {
        const Outcome outcome = Compare(rtf);
        EXPECT_EQ(outcome.plain, rtf::IsRtf(rtf)) << rtf.toStdString();
    }
}

// The reader takes literal bytes and plain characters many at a time: an
// odd byte or character at every offset of a long run, across the blocks
// it works in, reads as the control reads it.
TEST(PlainTextOfRtf, OneOddPieceAtEveryOffsetOfALongRun)
{
    const struct {
        const char* piece;
        bool plain;
    } cases[] = {
        {"\xe9", true},  // a literal byte of the code page
        {"\xe9\xe8", true},
        {"\\'e9", true},
        {"\\tab ", true},
        {"\\u8232?", true},
        {"\\u55357\\u56832 ", true},
        {"\\u57344?", true},
        {"\\u1234?", true},
        {"\\\\", true},
        {"\\{", true},
        {"\r\n", true},
        {"{\\b x}", true},
        {"\\par ", true},
        {"\\u13?", false},
        {"\\u8233?", false},
        {"\\u-560?", false},
        {"\\u55357?", false},
    };
    const QByteArray run = "The Quick brown fox JUMPS over the lazy dog, again and AGAIN.";
    for (const auto& c : cases) {
        for (qsizetype offset = 0; offset <= 40; ++offset) {
            const QByteArray rtf = QByteArray(kHeader) + run.left(offset) + c.piece + run.mid(offset) + "}";
            EXPECT_EQ(Compare(rtf).plain, c.plain) << c.piece << " at " << offset;
        }
        if (HasFailure())
            break;
    }
}

// Texts put together at random from the pieces that make positions, read
// as they stand and as the writer writes the control's content again.
TEST(PlainTextOfRtf, RandomTextsReadTheSame)
{
    static const char* const pieces[] = {
        "a", "word ", " ", "\\par ", "\\pard ", "\\line ", "\\tab ", "{\\v h}", "{\\v hidden\\par}", "\\v ", "\\v0 ",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt l}}", "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}",
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}", "{\\pict\\pngblip 89}", "{\\*\\pn\\pnlvlbody\\pndec}",
        "\\u8364?", "\\u55357\\u56832 ", "\\'e9", "{\\f1 \\'c0}", "{\\f2 \\'82\\'a0}", "\\b ", "\\b0 ", "{\\i x}",
        "\\emdash ", "\\~", "{\\*\\bkmkstart b}", "\\uc0 ", "\\page ", "{\\object{\\*\\objdata 01}{\\result r}}",
        "\\intbl ", "\\cell ", "\\row ", "\\trowd\\cellx500 ", "\\u13?",
    };
    std::mt19937 random(3535);
    int plain = 0;
    for (int i = 0; i < 1500; ++i) {
        QByteArray rtf(kHeader);
        const int count = 1 + int(random() % 16u);
        for (int p = 0; p < count; ++p)
            rtf += pieces[random() % std::size(pieces)];
        rtf += '}';
        plain += Compare(rtf).plain;
        if (i % 5 == 0) {
            auto edit = CreateHiddenRichEdit();
            edit->StreamInRtf(&rtf, false);
            QByteArray written;
            edit->StreamOutRtf(&written, RtfOutOption::WholeText);
            plain += Compare(written).plain;
        }
        if (HasFailure())
            break;
    }
    EXPECT_GE(plain, 600);
}

namespace {

// The exports' plain text of a row: the same whether the plain reader or
// the control gives it, line breaks as LF and no vertical tabs.
TEST(PlainTextOfRtf, ExportTextIsTheControlsText)
{
    const QByteArray texts[] = {
        QByteArray(kHeader) + "one\\par two\\line three\\tab four\\page five\\par}",
        QByteArray(kHeader) + "{\\v hidden} shown \\u8364? \\'e9\\par\\par}",
        QByteArray(kHeader) + "x\\u11?y\\u8233?z\\'0dw}",
        QByteArray(kHeader) + "before\\par\\trowd\\cellx1000\\intbl a\\cell b\\cell\\row\\pard after}",
        "plain text\r\nsecond line",
        "",
    };
    auto control = CreateHiddenRichEdit();
    auto other = CreateHiddenRichEdit();
    for (const QByteArray& rtf : texts) {
        const QString expected = RtfPlainText(*control, &rtf);
        EXPECT_EQ(testutil::ShowControls(ReadRtfPlainTextOf(*other, rtf)).toStdString(),
                  testutil::ShowControls(expected).toStdString());
        EXPECT_FALSE(expected.contains(u'\r') || expected.contains(QChar(11)));
    }
}

}  // namespace
