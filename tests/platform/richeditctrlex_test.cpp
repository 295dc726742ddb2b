// The window-less rich-edit control: streaming, text, find, selection and
// formats in rich-edit positions.
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfformat.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The link's instruction is hidden text but still takes up positions, so the text starts with See,
// the instruction and the link in one run. The table row adds cell and row marks, which makes
// rich-edit positions differ from those of the Qt document.
const QByteArray kLinkAndTable(
    "{\\rtf1\\ansi See {\\field{\\*\\fldinst{HYPERLINK \"http://x.org\"}}{\\fldrslt{\\ul link}}} here\\par"
    "\\trowd\\cellx1000\\cellx2000\\intbl Alpha\\cell Beta\\cell\\row\\pard after\\par}");

TEST(RichEditCtrlEx, EmptyAndNullTexts)
{
    CRichEditCtrlEx edit;
    EXPECT_EQ(edit.SetText(QStringLiteral("something")), 1);
    // A null string is refused and leaves the nine characters in place, while the empty string
    // below is a valid text that clears the control. The two must not be treated alike.
    EXPECT_EQ(edit.SetText(QString()), -1);
    EXPECT_EQ(edit.GetTextLength(), 9);
    EXPECT_EQ(edit.SetText(QStringLiteral("")), 1);
    EXPECT_EQ(edit.GetTextLength(), 0);
    // Even without text the document keeps one block, and that block carries the default font.
    // Text entered later takes its format from there.
    EXPECT_EQ(edit.GetDocument()->blockCount(), 1);
    const QTextCharFormat format = edit.GetDocument()->begin().charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(format.fontPointSize(), 10.0);
    EXPECT_EQ(CRichEditCtrlEx::DefaultRtf().size(), 144);

    QString buffer;
    EXPECT_EQ(edit.GetText(nullptr, 100), -1);
    edit.SetText(QStringLiteral("abcdef"));
    EXPECT_EQ(edit.GetText(&buffer, 8), 3) << "8 bytes hold 3 characters and the terminator";
    EXPECT_EQ(buffer, QStringLiteral("abc"));
    EXPECT_EQ(edit.ReplaceSelText(QString()), -1);
}

TEST(RichEditCtrlEx, StreamingWholeAndSelection)
{
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&kLinkAndTable, false);
    const QString text = edit.TextMap().text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("See HYPERLINK \"http://x.org\"link here\r")));

    // An empty selection writes nothing and leaves the array alone.
    QByteArray out("untouched");
    edit.SetSel(3, 3);
    edit.StreamOutRtf(&out, RtfOutOption::Selection | RtfOutOption::WithObjects);
    EXPECT_EQ(out, QByteArray("untouched"));

    // The link with its hidden instruction travels as a selection.
    const int start = int(text.indexOf(QStringLiteral("HYPERLINK")));
    const int end = int(text.indexOf(QStringLiteral(" here")));
    edit.SetSel(start, end);
    QString selected;
    // The limit of 1000 is far above the length of the link, so the number returned is the full
    // length of the selection, with the hidden instruction counted.
    EXPECT_EQ(edit.GetSelText(&selected, 1000), end - start);
    edit.StreamOutRtf(&out, RtfOutOption::Selection | RtfOutOption::WithObjects);
    CRichEditCtrlEx other;
    other.StreamInRtf(&out, false);
    // The selection comes back without a paragraph mark at its end. An extra one would break the
    // line at each place where such a piece is inserted.
    EXPECT_EQ(other.TextMap().text(), QStringLiteral("HYPERLINK \"http://x.org\"link"));

    // In place of a selection; a null array only removes it.
    edit.SetSel(0, 4);
    edit.StreamInRtf(&out, true);
    EXPECT_TRUE(edit.TextMap().text().startsWith(QStringLiteral("HYPERLINK \"http://x.org\"linkHYPERLINK")));
    // Four characters from the start are HYPE, which leaves RLINK once the null array has removed
    // them.
    edit.SetSel(0, 4);
    edit.StreamInRtf(nullptr, true);
    EXPECT_TRUE(edit.TextMap().text().startsWith(QStringLiteral("RLINK \"http")));

    // A null array loads the default document; bytes that are not RTF load as text.
    edit.StreamInRtf(nullptr, false);
    EXPECT_EQ(edit.GetTextLength(), 0);
    const QByteArray plain = QString::fromUtf8("Grüße\r\nzwei").toUtf8();
    // The line end of two bytes becomes a single paragraph mark, so the text is one character
    // shorter than the input.
    edit.StreamInRtf(&plain, false);
    EXPECT_EQ(edit.TextMap().text(), QString::fromUtf8("Grüße\rzwei"));
}

TEST(RichEditCtrlEx, FindInRichEditPositions)
{
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&kLinkAndTable, false);
    // Expected positions are looked up in the control's own text instead of being written as
    // numbers, so they stay right if the sample changes.
    const QString text = edit.TextMap().text();
    const int beta = int(text.indexOf(QStringLiteral("Beta")));
    struct Case {
        int first, last, flags;
        QString what;
        int expected;
    };
    // The last position belongs to the search: a word of four letters at beta is found up to beta
    // + 3 but not up to beta + 2. Without the down flag the search runs backward, so its first
    // position is the larger one. As a whole word "her" must not match inside "here", and an empty
    // text finds nothing.
    const Case cases[] = {
        {0, -2, kFindDown, "beta", beta},                          // -1 + 1: to the end
        {0, int(text.size()), kFindDown | kFindMatchCase, "beta", -1},
        {beta, beta + 3, kFindDown, "Beta", beta},                 // last position is inclusive
        {beta, beta + 2, kFindDown, "Beta", -1},
        {0, int(text.size()), kFindDown, "http://x.org", int(text.indexOf("http"))},  // hidden text is searched
        {0, int(text.size()), kFindDown | kFindWholeWord, "her", -1},
        {0, int(text.size()), kFindDown | kFindWholeWord, "here", int(text.indexOf("here"))},
        {int(text.size()), 0, 0, "e", int(text.lastIndexOf(u'e'))},  // backward from the end
        {0, 10, kFindDown, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        EXPECT_EQ(edit.FindTextRange(c.first, c.last, c.flags, c.what), c.expected);
    }
    EXPECT_EQ(edit.FindTextRange(0, 10, kFindDown, QString()), -1);
    EXPECT_EQ(edit.FindTextPlain(kFindDown, nullptr), -1);
}

TEST(RichEditCtrlEx, SelectionAndFormatsUseRichEditPositions)
{
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&kLinkAndTable, false);
    const QString text = edit.TextMap().text();
    const int alpha = int(text.indexOf(QStringLiteral("Alpha")));
    edit.SetSel(alpha, alpha + 5);
    QString selected;
    edit.GetSelText(&selected, 100);
    EXPECT_EQ(selected, QStringLiteral("Alpha"));
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, alpha);
    EXPECT_EQ(end, alpha + 5);
    EXPECT_EQ(edit.GetTextRange(alpha, alpha + 5), QStringLiteral("Alpha"));

    RichEditCharFormat bold;
    // The mask names the properties to change and the effects give their values. A property
    // outside the mask keeps its state, which the hidden text further down relies on.
    bold.mask = kCharMaskBold | kCharMaskColor;
    bold.effects = kCharBold;
    bold.textColor = 0x0000FF;  // red as 0x00BBGGRR
    EXPECT_EQ(edit.SetSelCharFormat2(bold), 1);
    QTextCursor probe(edit.GetDocument());
    // The probe works on the Qt document, so the position has to be converted. It stands one
    // behind the first letter because a QTextCursor reports the format of the character before it.
    probe.setPosition(edit.ToDocumentPosition(alpha + 1));
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(probe.charFormat().foreground().color(), QColor(255, 0, 0));

    // Hiding and showing text keeps its own size.
    RichEditCharFormat hidden;
    hidden.mask = kCharMaskHidden;
    hidden.effects = kCharHidden;
    edit.SetSel(0, 3);
    edit.SetSelCharFormat2(hidden);
    EXPECT_EQ(edit.GetTextLength(), int(text.size())) << "hidden text keeps its positions";
    // The mask still names the hidden property, so an effect of 0 switches it off. With an empty
    // mask the call would have nothing to change.
    hidden.effects = 0;
    edit.SetSelCharFormat2(hidden);
    probe.setPosition(1);
    EXPECT_FALSE(rtf::IsHidden(probe.charFormat()));
    // The sample names no font size, and RTF then means 12 points. Another value here would show
    // that hiding or showing had replaced the size.
    EXPECT_EQ(probe.charFormat().fontPointSize(), 12.0);

    // The selection still covers the three letters of See. Carriage return and line feed count as
    // one mark, so four characters are entered and 3 are reported.
    EXPECT_EQ(edit.ReplaceSelText(QStringLiteral("a\r\nb")), 3);
    EXPECT_TRUE(edit.TextMap().text().startsWith(QStringLiteral("a\rb HYPERLINK")));
}

TEST(RichEditCtrlEx, ZoomStepsAndLayoutPositions)
{
    CRichEditCtrlEx edit;
    // The steps follow one pattern: below zero the ratio is 64 + step to 64, so -32 gives 32 to
    // 64; above zero it is 64 to 64 - step, so 63 gives 64 to 1. Step 0 is a case of its own, 0 to
    // 0, which stands for no zoom.
    struct Case {
        int step, numerator, denominator;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{-32, 32, 64}, Case{32, 64, 32}, Case{63, 64, 1}}) {
        EXPECT_EQ(edit.SetZoomStep(c.step), 1);
        EXPECT_EQ(edit.ZoomNumerator(), c.numerator);
        EXPECT_EQ(edit.ZoomDenominator(), c.denominator);
    }
    edit.SetLayoutWidth(500);
    // The blank at 200 gives the layout a place to break within the first paragraph, so position
    // 201 is expected on a lower line. The paragraph mark is at 400, which puts 402 inside the
    // second paragraph.
    edit.SetText(QString(400, u'x').replace(200, 1, u' ') + QStringLiteral("\rnext"));
    const QPoint first = edit.PosFromChar(0);
    const QPoint wrapped = edit.PosFromChar(201);
    const QPoint next = edit.PosFromChar(402);
    EXPECT_EQ(first, QPoint(0, 0));
    EXPECT_GT(wrapped.y(), first.y());
    EXPECT_GT(next.y(), wrapped.y());
    EXPECT_EQ(edit.GetTextMode(), kTextModeRich | kTextModeMultiLevelUndo | kTextModeMultiCodePage);
    EXPECT_NE(edit.SetTextMode(kTextModePlain), 0) << "only an empty control changes its mode";
}

// Nobody can undo in a control without a window, so a history of what an
// export writes into it would only hold memory (every row of a long list);
// a window's document keeps the undo its editor gives it.
TEST(RichEditCtrlEx, OnlyAWindowsDocumentKeepsUndo)
{
    // Declared outside the loop because the control is only lent this document, which has to
    // outlive it.
    QTextDocument windows;
    struct Case {
        const char* what;
        QTextDocument* shared;
        bool undo;
    };
    for (const Case& c : {Case{"own document", nullptr, false}, Case{"a window's document", &windows, true}}) {
        SCOPED_TRACE(c.what);
        CRichEditCtrlEx edit(c.shared);
        // The calls that follow change the document in different ways: setting the text, replacing
        // a selection, streaming RTF in and formatting. A path that switched undo on or off by
        // itself would show in the two checks at the end.
        edit.SetText(QStringLiteral("first"));
        edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
        edit.ReplaceSelText(QStringLiteral("\rsecond"));
        edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
        edit.StreamInRtf(&kLinkAndTable, true);
        edit.SetSel(0, 5);
        RichEditCharFormat bold;
        bold.mask = kCharMaskBold;
        bold.effects = kCharBold;
        edit.SetSelCharFormat2(bold);
        EXPECT_EQ(edit.GetDocument()->isUndoRedoEnabled(), c.undo);
        // Being enabled is a setting, while being available means that a step was recorded. The
        // window's document must have both, the control's own neither.
        EXPECT_EQ(edit.GetDocument()->isUndoAvailable(), c.undo);
    }
}

// A selection over the cells of a table is what shows selected: Qt names
// only the first and the last cell in its selection's start and end.
const QByteArray kTwoByTwo("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Before\\par"
                           "\\trowd\\cellx2000\\cellx4000\\intbl Alpha one\\cell Beta two\\cell\\row"
                           "\\trowd\\cellx2000\\cellx4000\\intbl Gamma three\\cell Delta\\cell\\row"
                           "\\pard After\\par}");

// The words of a rich-edit text, its paragraph, cell and row marks as blanks.
QString Words(QString text)
{
    // Marks may come back from RTF in other places or numbers, so they become blanks, and runs of
    // blanks shrink to one. "Alpha one", a cell mark and "Beta two" thus compare as "Alpha one
    // Beta two".
    for (const char16_t mark : {rtf::kParagraphEnd, rtf::kCellEnd, rtf::kRowStart, rtf::kRowEnd})
        text.replace(QChar(mark), QLatin1Char(' '));
    return text.simplified();
}

// Selections from two characters into one text to two into another.
TEST(RichEditCtrlEx, ASelectionOverCellsCoversWhatShowsSelected)
{
    struct Case {
        const char* name;
        const char* anchor;
        const char* position;
        /// Each range from the start of a text to the end of another.
        std::vector<std::pair<const char*, const char*>> ranges;
    };
    // Within one cell the exact characters count. Once a selection leaves a cell it grows to whole
    // cells, and with one end outside the table to whole rows: from Before into Alpha it reaches
    // the end of Delta. Whole rows form one range, a column one range per cell. Direction makes no
    // difference.
    const Case cases[] = {
        {"outside tables", "Be", "ore", {{"for", "for"}}},
        {"inside one cell", "Alpha", "one", {{"pha", "on"}}},
        {"along a row", "Alpha", "Beta", {{"Alpha", "two"}}},
        {"along a row backwards", "Beta", "Alpha", {{"Alpha", "two"}}},
        {"over whole rows", "Alpha", "Delta", {{"Alpha", "Delta"}}},
        {"over whole rows backwards", "Beta", "Gamma", {{"Alpha", "Delta"}}},
        {"down a column", "Alpha", "Gamma", {{"Alpha", "one"}, {"Gamma", "three"}}},
        {"up a column", "Delta", "Beta", {{"Beta", "two"}, {"Delta", "Delta"}}},
        {"from before into a cell", "Before", "Alpha", {{"fore", "Delta"}}},
        {"from a cell to after", "Beta", "After", {{"Alpha", "Af"}}},
        {"over the whole table", "Before", "After", {{"fore", "Af"}}},
    };
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&kTwoByTwo, false);
    const QString text = edit.TextMap().text();
    // Finds the first occurrence, so a word used in the cases has to stand first at the intended
    // place. A missing word gives -1, which the two checks in the loop catch for the ends of the
    // selection.
    const auto at = [&text](const char* word) { return int(text.indexOf(QLatin1String(word))); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(at(c.anchor), 0);
        ASSERT_GE(at(c.position), 0);
        // Both ends lie two characters into their word. "Be" gives position 2 and "ore" position
        // 5, so the first case selects "for" of Before.
        edit.SetSel(at(c.anchor) + 2, at(c.position) + 2);

        std::vector<std::pair<int, int>> expected;
        for (const auto& [first, last] : c.ranges)
            expected.emplace_back(at(first), at(last) + int(qstrlen(last)));
        std::vector<std::pair<int, int>> ranges;
        for (const CRichEditCtrlEx::TextRange& range : edit.GetSelRanges())
            ranges.emplace_back(range.start, range.end);
        EXPECT_EQ(ranges, expected);

        // The stretch from the first range to the last, its text and its RTF.
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        EXPECT_EQ(start, expected.front().first);
        EXPECT_EQ(end, expected.back().second);
        QString selected;
        edit.GetSelText(&selected, 1000);
        EXPECT_EQ(selected, text.mid(start, end - start));
        // For a column, the stretch from the first range to the last also holds cells that are not
        // selected, such as Beta two between Alpha one and Gamma three. The round trip of the
        // whole selection is therefore compared only where there is a single range.
        if (expected.size() == 1) {
            QByteArray rtf;
            edit.StreamOutRtf(&rtf, RtfOutOption::Selection | RtfOutOption::WithObjects);
            CRichEditCtrlEx back;
            back.StreamInRtf(&rtf, false);
            EXPECT_EQ(Words(back.TextMap().text()), Words(selected));
        }
        // Each range written alone, as a coding of it stores it.
        for (const auto& [from, to] : expected) {
            QByteArray rtf;
            // The range is passed as positions, so the selection set above stays untouched and
            // each part of a column can be written without its neighbours.
            edit.StreamOutRange(&rtf, from, to, RtfOutOption::Selection | RtfOutOption::WithObjects);
            CRichEditCtrlEx back;
            back.StreamInRtf(&rtf, false);
            EXPECT_EQ(Words(back.TextMap().text()), Words(text.mid(from, to - from))) << from << "-" << to;
        }
    }
}

// Cells without text make no range of their own; a row of them none at all.
TEST(RichEditCtrlEx, EmptyCellsMakeNoRange)
{
    // Three rows of two cells: the second column is empty throughout and the middle row has no
    // text at all.
    const QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                         "\\trowd\\cellx2000\\cellx4000\\intbl Full\\cell\\cell\\row"
                         "\\trowd\\cellx2000\\cellx4000\\intbl\\cell\\cell\\row"
                         "\\trowd\\cellx2000\\cellx4000\\intbl Last\\cell\\cell\\row\\pard\\par}");
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&rtf, false);
    QTextDocument& document = *edit.GetDocument();
    const QTextTable* table = qobject_cast<QTextTable*>(document.rootFrame()->childFrames().value(0));
    // The lookup gives null if the RTF produced no table, and the selections below would then go
    // through a null pointer.
    ASSERT_NE(table, nullptr);
    const auto select = [&](int anchorRow, int anchorColumn, int row, int column) {
        QTextCursor cursor(&document);
        cursor.setPosition(table->cellAt(anchorRow, anchorColumn).firstPosition());
        cursor.setPosition(table->cellAt(row, column).firstPosition(), QTextCursor::KeepAnchor);
        // Both ends are set in the Qt document and then converted, with the anchor first, so the
        // control sees the selection in the direction it was made.
        edit.SetSel(edit.FromDocumentPosition(cursor.anchor()), edit.FromDocumentPosition(cursor.position()));
    };
    const QString text = edit.TextMap().text();
    select(1, 0, 1, 1);
    EXPECT_TRUE(edit.GetSelRanges().empty()) << "a row of empty cells";
    // The column runs over all three rows, but the empty cell in the middle adds nothing, which
    // leaves two ranges. Their start is compared along with their text, so the right word at a
    // wrong position would not pass.
    select(0, 0, 2, 0);
    std::vector<std::pair<QString, int>> ranges;
    for (const CRichEditCtrlEx::TextRange& range : edit.GetSelRanges())
        ranges.emplace_back(text.mid(range.start, range.end - range.start), range.start);
    EXPECT_EQ(ranges, (std::vector<std::pair<QString, int>>{{QStringLiteral("Full"), int(text.indexOf(u"Full"))},
                                                            {QStringLiteral("Last"), int(text.indexOf(u"Last"))}}));
}

}  // namespace
