// Structured texts: a table of marker texts with the documents, plain texts,
// code paths and coding positions they give; blocks coded on helper threads
// in order; files that are refused or whose write fails change nothing, and
// the source file is never written.

#include "exchange/exchangetesting.h"
#include "document/docfixture.h"
#include "document/rowfields.h"
#include "exchange/structuredtextimport.h"
#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"

#include <QFile>

#include <random>

namespace {

using namespace doctest;
using namespace exchangetest;

/// RTF of lines, one paragraph each, with RTF's special characters escaped.
QByteArray RtfLines(const QStringList& lines)
{
    QStringList escaped;
    for (QString line : lines) {
        // The backslash must be escaped first: the two brace replacements add backslashes of their
        // own, which a later backslash pass would double.
        line.replace(u'\\', QStringLiteral("\\\\"));
        line.replace(u'{', QStringLiteral("\\{"));
        line.replace(u'}', QStringLiteral("\\}"));
        escaped.append(line);
    }
    return RtfOf(escaped);
}

// One coding a case expects. start and end are character positions in the document's plain text
// with end exclusive, and each paragraph end counts as one character.
struct ExpectedCoding {
    int document;  // index among the documents made
    QString path;
    qint32 start;
    qint32 end;
};

// One row of the marker table. documents must stand in the order of their #TEXT markers, because
// they are compared by index with the documents the import reports. The codings of a document must
// stand in the order of their keys, because the comparison is one of ordered lists.
struct MarkerCase {
    const char* title;
    QStringList lines;
    bool keepCodeNames;
    QList<std::pair<QString, QString>> documents;  // name, plain text (CR paragraph ends)
    QList<ExpectedCoding> codings;
};

class StructuredTextTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
    }

    // Loads the stored RTF into a hidden rich edit and returns the text of its TextMap, so a test
    // sees what was written to the database and can count coding positions in it directly.
    QString PlainTextOf(qint32 document)
    {
        const QByteArray rtf = BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text);
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        edit->StreamInRtf(&rtf, false);
        return edit->TextMap().text();
    }

    /// "path start-end" of every coding of the document, in key order.
    QStringList CodingsOf(qint32 document)
    {
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        // Sorting by key makes the list independent of the order in which the lookup returns the
        // rows. The expected lists then rely on keys that rise region by region and, within one
        // region, path by path.
        std::sort(codings.begin(), codings.end());
        QStringList out;
        for (const qint32 coding : std::as_const(codings))
            out.append(QStringLiteral("%1 %2-%3")
                           .arg(CodePathIn(db(), db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code)))
                           .arg(db().GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar))
                           .arg(db().GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar)));
        return out;
    }

    // Constructed together with the fixture, so before SetUp calls NewProject. One importer serves
    // all imports of a test, including those that run after the project was opened again under the
    // same doc.
    StructuredTextImport import{doc};
};

TEST_F(StructuredTextTest, MarkerTextsGiveTheirDocumentsTextsAndCodings)
{
    const QString tenBlanks(10, u' ');
    const QList<MarkerCase> cases = {
        {"the marker and its closing # go, the name is trimmed, the region ends at #ENDCODE",
         {"#TEXT  Interview 1 ", "#CODE Anger#I was angry", "and more", "#ENDCODE", "after"},
         false,
         {{"Interview 1", "I was angry\rand more\rafter"}},
         {{0, "Anger", 0, 21}}},
        {"names kept: only the keyword and its blanks go, the # becomes a blank",
         {"#TEXT Kept", "#CODE Anger#I was angry", "and more", "#ENDCODE", "after"},
         true,
         {{"Kept", "Anger I was angry\rand more\rafter"}},
         {{0, "Anger", 0, 27}}},
        {"two paths code one region twice, the first as a child",
         {"#TEXT Two", "#CODE Emotions\\Anger\\\\Joy", "happy", "#ENDCODE"},
         false,
         {{"Two", "happy\r"}},
         {{0, "Emotions\\Anger", 0, 6}, {0, "Joy", 0, 6}}},
        {"two #CODE before one #ENDCODE: the first ends where the second stood",
         {"#TEXT Nested", "#CODE A", "one", "#CODE B", "two", "#ENDCODE", "rest"},
         false,
         {{"Nested", "one\rtwo\rrest"}},
         {{0, "A", 0, 4}, {0, "B", 4, 8}}},
        {"a region without an end runs to the end; a #TEXT without #ENDTEXT runs to the next",
         {"#TEXT First", "intro", "#CODE C", "tail text", "#TEXT Second", "other"},
         false,
         {{"First", "intro\rtail text"}, {"Second", "other"}},
         {{0, "C", 6, 15}}},
        {"an empty region becomes ten blanks, coded over exactly those",
         {"#TEXT Empty", "#CODE E", "#ENDCODE", "after"},
         false,
         {{"Empty", tenBlanks + "after"}},
         {{0, "E", 0, 10}}},
        {"text between #ENDTEXT and the next #TEXT is dropped",
         {"lead", "#TEXT A", "a1", "#ENDTEXT", "junk", "#TEXT B", "b1", "#ENDTEXT"},
         false,
         {{"A", "a1"}, {"B", "b1"}},
         {}},
        {"empty paths: the markers go, nothing is coded",
         {"#TEXT Unnamed", "#CODE  ", "x", "#ENDCODE", "y"},
         false,
         {{"Unnamed", "x\ry"}},
         {}},
        {"an #ENDCODE without #CODE stays text",
         {"#TEXT Stray", "a", "#ENDCODE", "b"},
         false,
         {{"Stray", "a\r#ENDCODE\rb"}},
         {}},
        {"no #TEXT makes nothing", {"just text", "#CODE A", "b"}, false, {}, {}},
        {"one code named twice on one region codes it once",
         {"#TEXT Twice", "#CODE A\\\\A", "x", "#ENDCODE"},
         false,
         {{"Twice", "x\r"}},
         {{0, "A", 0, 2}}},
        {"one code on regions that meet and on a later one",
         {"#TEXT Same", "#CODE A", "one", "#CODE A", "two", "#ENDCODE", "gap", "#CODE A", "three", "#ENDCODE"},
         false,
         {{"Same", "one\rtwo\rgap\rthree\r"}},
         {{0, "A", 0, 4}, {0, "A", 4, 8}, {0, "A", 12, 18}}},
    };
    // All cases import into the same project, so documents and codes of earlier cases are still
    // there. Only the documents reported in made are compared, which keeps a case independent of
    // those before it.
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.title);
        QList<qint32> made;
        QString reason;
        // The import must also succeed for the case without any #TEXT: that is no error, and made
        // just stays empty.
        ASSERT_TRUE(import.ImportRtf(RtfLines(c.lines), 0, c.keepCodeNames, reason, &made)) << reason.toStdString();
        // Has to stop the test on a mismatch, since the loop below uses the index of made for
        // c.documents as well.
        ASSERT_EQ(made.size(), c.documents.size());
        QStringList expectedCodings;
        QStringList actualCodings;
        for (qsizetype i = 0; i < made.size(); ++i) {
            EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, made[i], DocumentField::Name), c.documents[i].first);
            EXPECT_EQ(PlainTextOf(made[i]), c.documents[i].second);
            // The stored size is the length of the plain text in characters, paragraph ends
            // included, not the length of the RTF.
            EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, made[i], DocumentField::Size),
                      c.documents[i].second.size());
            // Picks out the codings of this document only, so that the expected and the actual
            // list both grow document by document.
            for (const ExpectedCoding& coding : c.codings)
                if (coding.document == i)
                    expectedCodings.append(QStringLiteral("%1 %2-%3").arg(coding.path).arg(coding.start).arg(coding.end));
            actualCodings += CodingsOf(made[i]);
        }
        EXPECT_EQ(actualCodings, expectedCodings);
        ExpectCountersRecounted(db());
    }
}

namespace today {

using structuredtext::Block;
using structuredtext::Region;

// The marker scan as it was before the markers were taken out together:
// one at a time, the text read again after each. Kept word for word.

const QString kText = QStringLiteral("#TEXT");
const QString kEndText = QStringLiteral("#ENDTEXT");
// The leading # keeps a search for this keyword from matching inside "#ENDCODE", so the two can be
// searched for independently.
const QString kCode = QStringLiteral("#CODE");
const QString kEndCode = QStringLiteral("#ENDCODE");
constexpr QChar kCr = u'\r';
constexpr QChar kHash = u'#';
/// What an empty region becomes, so that its coding has text to hold.
constexpr int kEmptyRegionBlanks = 10;
constexpr int kPreviewLength = 63;

/// The end of a marker's line: the next CR, or a "#" before it; -1 when
/// neither follows.
qsizetype LineEnd(const QString& text, qsizetype from, bool* atHash = nullptr)
{
    const qsizetype cr = text.indexOf(kCr, from);
    const qsizetype hash = text.indexOf(kHash, from);
    const bool hashFirst = hash >= 0 && (cr < 0 || hash < cr);
    if (atHash)
        *atHash = hashFirst;
    return hashFirst ? hash : cr;
}

// Deletes the characters from "from" up to but not including "to"; an empty or reversed range
// changes nothing. Everything behind the range moves down, so a caller has to read the text again
// before it uses later positions.
void Remove(CRichEditCtrlEx& edit, qsizetype from, qsizetype to)
{
    if (to <= from)
        return;
    edit.SetSel(int(from), int(to));
    edit.ReplaceSelText(QStringLiteral(""));
}

void Replace(CRichEditCtrlEx& edit, qsizetype from, qsizetype to, const QString& text)
{
    edit.SetSel(int(from), int(to));
    edit.ReplaceSelText(text);
}


/// The paths of a "#CODE" line, separated by two backslashes; each path's
/// parts trimmed, empty parts and paths dropped.
QStringList SplitPaths(const QString& text)
{
    QStringList paths;
    // In plain text, Emotions\Anger\\Joy gives the two paths Emotions\Anger and Joy. The double
    // backslash has to be split first, as splitting at single ones would lose the border between
    // paths. A path named twice is returned twice; this function does not merge duplicates.
    for (const QString& path : text.split(QStringLiteral("\\\\"))) {
        QStringList parts;
        for (const QString& part : path.split(u'\\')) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty())
                parts.append(trimmed);
        }
        if (!parts.isEmpty())
            paths.append(parts.join(u'\\'));
    }
    return paths;
}


void CodeBlockOneByOne(CRichEditCtrlEx& edit, Block& block, bool keepCodeNames)
{
    edit.StreamInRtf(&block.rtf, false);
    block.regions.clear();
    qsizetype from = 0;
    for (;;) {
        // Read anew in each round, because the previous one changed the text and with it the
        // positions behind its region.
        QString text = edit.TextMap().text();
        const qsizetype keyword = text.indexOf(kCode, from);
        if (keyword < 0)
            break;
        const qsizetype afterKeyword = keyword + kCode.size();
        bool atHash = false;
        const qsizetype nameEnd = LineEnd(text, afterKeyword, &atHash);
        if (nameEnd < 0 && !keepCodeNames) {
            // A marker without a line end takes the rest of the text along.
            Remove(edit, keyword, text.size());
            break;
        }
        const qsizetype pathsEnd = nameEnd < 0 ? text.size() : nameEnd;
        const QStringList paths = SplitPaths(text.mid(afterKeyword, pathsEnd - afterKeyword));
        // One character replaces one, so nameEnd, afterKeyword and all later positions still hold.
        // When names are kept, this blank is what separates the name from the text after it.
        if (atHash)
            Replace(edit, nameEnd, nameEnd + 1, QStringLiteral(" "));
        // nameEnd can be -1 here only when names are kept, and then the branch below sets
        // markerEnd anew, so the 0 computed here is never used.
        qsizetype markerEnd = nameEnd + 1;  // the line end goes with the marker
        if (keepCodeNames) {
            markerEnd = afterKeyword;
            // text is still the copy from before the "#" became a blank. The loop therefore stops
            // at a closing "#", and the blank written in its place stays in the document.
            while (markerEnd < text.size() && text.at(markerEnd) == u' ')
                ++markerEnd;
        }
        Remove(edit, keyword, markerEnd);

        // With the marker gone, the text that followed it now begins where the keyword stood.
        const qsizetype start = keyword;
        text = edit.TextMap().text();
        // Whichever marker comes first from here ends the region. If #CODE comes before #ENDCODE,
        // the region stops there and that #ENDCODE is left for a later region; if neither follows,
        // the region runs to the end of the text.
        const qsizetype nextCode = text.indexOf(kCode, start);
        const qsizetype endCode = text.indexOf(kEndCode, start);
        qsizetype end = text.size();
        if (endCode >= 0 && (nextCode < 0 || endCode < nextCode)) {
            // Whatever follows #ENDCODE up to its line end is removed with it. The line end may
            // again be a "#", which goes as well; without one, the rest of the text goes.
            const qsizetype lineEnd = LineEnd(text, endCode + kEndCode.size());
            const qsizetype spanEnd = lineEnd < 0 ? text.size() : lineEnd + 1;
            end = endCode;
            if (end == start) {
                // An empty region keeps room for its coding: exactly these
                // blanks are coded.
                Replace(edit, endCode, spanEnd, QString(kEmptyRegionBlanks, u' '));
                // With names kept, end stays equal to start, so the blanks are written but the
                // check below records no region for them.
                if (!keepCodeNames)
                    end = start + kEmptyRegionBlanks;
            } else {
                Remove(edit, endCode, spanEnd);
            }
        } else if (nextCode >= 0) {
            // This #CODE is not touched yet, as the next round starts its search right at it. For
            // "one", "#CODE B", "two" after the marker of A is gone, A covers 0 to 4, and B then
            // starts at 4.
            end = nextCode;
        }
        // A marker without a usable path has been taken out by now, but it leaves no region.
        // Regions that are recorded have at least one path and at least one character.
        if (!paths.isEmpty() && end > start) {
            Region region;
            region.paths = paths;
            region.start = qint32(start);
            region.end = qint32(end);
            block.regions.append(std::move(region));
        }
        from = end;
    }

    // Later markers lie behind every region, so the regions are taken from
    // the final text.
    const ParagraphMap ranges = GetParagraphRanges(edit);
    for (Region& region : block.regions) {
        // The flag tells the start of a region from its end. The end is exclusive and often equals
        // the first position of the next paragraph, which must not count as part of the region: a
        // region from 7 to 29 whose last paragraph ends at 29 finishes in that paragraph, not in
        // the one that begins there.
        region.startPara = ParagraphOfPosition(region.start, true, ranges);
        region.finishPara = ParagraphOfPosition(region.end, false, ranges);
        region.preview = GetRichEditTextRange(&edit, region.start, region.end, kPreviewLength);
        edit.SetSel(region.start, region.end);
        edit.StreamOutRtf(&region.rtf, RtfOutOption::Selection | RtfOutOption::WithObjects);
    }
    block.size = edit.GetTextLength();
    block.rtf.clear();
    edit.StreamOutRtf(&block.rtf, RtfOutOption::WithObjects);
}


}  // namespace today

/// RTF of a block of random pieces: markers of every form (closed by a line
/// end, by "#" or by nothing; with empty, one or two paths), #ENDCODE with
/// and without its line, formatting, paragraphs and stray "#".
QByteArray RandomBlock(std::mt19937& random)
{
    // Backslashes are escaped twice here, once for C++ and once for RTF. The piece with B and C is
    // thus the single path B\C in the text, while the one with X and Y holds a double backslash
    // and gives two paths. Pieces also act on their neighbours: a bare "#CODE" takes the words
    // after it as its path.
    static const char* const pieces[] = {
        "#CODE A\\par ", "#CODE B\\\\C#", "#CODE  \\par ", "#CODE X\\\\\\\\Y\\par ", "#CODE Z#inline ", "#ENDCODE\\par ",
        "#ENDCODE#", "#ENDCODE", "#ENDCODE trailing\\par ", "words ", "more words ", "{\\b bold}", "\\i it\\i0 ",
        "\\par ", "\\par ", "#", "#CODE", "#CODE#", "\\line ", "\\u228?", "#END", "#CODE Q\\par #ENDCODE\\par ",
    };
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 ";
    // From 0 to 29 pieces, so a block without any content occurs as well.
    const int count = int(random() % 30);
    for (int i = 0; i < count; ++i)
        rtf += pieces[random() % std::size(pieces)];
    return rtf + "}";
}

// Runs the same random block through structuredtext::CodeBlock and through the reference, with
// names dropped and with names kept, and demands equal results down to the bytes of the RTF.
// Formatting that one of them loses or adds is therefore noticed as well, not just a moved
// position.
TEST(StructuredTextBlocks, MarkersComeOutAsTakingThemOutOneByOneDid)
{
    // The seed is fixed and the sequence of mt19937 is set by the C++ standard, so a failing round
    // comes up again in the next run.
    std::mt19937 random(81);
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    // A second control, so that neither way of coding sees selections or text the other left
    // behind. Both are reused for all rounds, hence each StreamInRtf has to replace the former
    // content.
    const std::unique_ptr<CRichEditCtrlEx> reference = CreateHiddenRichEdit();
    for (int round = 0; round < 300; ++round) {
        const QByteArray rtf = RandomBlock(random);
        for (const bool keepCodeNames : {false, true}) {
            SCOPED_TRACE(rtf.toStdString() + (keepCodeNames ? " names kept" : ""));
            structuredtext::Block block;
            block.rtf = rtf;
            // Copied before CodeBlock runs, because that changes the block in place and the
            // reference needs the same input.
            structuredtext::Block expected = block;
            structuredtext::CodeBlock(*edit, block, keepCodeNames);
            today::CodeBlockOneByOne(*reference, expected, keepCodeNames);
            EXPECT_EQ(block.rtf, expected.rtf);
            EXPECT_EQ(block.size, expected.size);
            ASSERT_EQ(block.regions.size(), expected.regions.size());
            for (qsizetype r = 0; r < block.regions.size(); ++r) {
                const structuredtext::Region& got = block.regions[r];
                const structuredtext::Region& want = expected.regions[r];
                EXPECT_EQ(got.paths, want.paths) << r;
                EXPECT_EQ(got.start, want.start) << r;
                EXPECT_EQ(got.end, want.end) << r;
                EXPECT_EQ(got.startPara, want.startPara) << r;
                EXPECT_EQ(got.finishPara, want.finishPara) << r;
                EXPECT_EQ(got.preview, want.preview) << r;
                EXPECT_EQ(got.rtf, want.rtf) << r;
            }
        }
    }
}

namespace {

/// The blocks as found in the whole rich-edit text of the document, the
/// way the import found them when it copied that text.
QList<structuredtext::BlockRange> BlocksInWholeText(const QTextDocument& document)
{
    // Searches the text in one piece, with paragraphs and tables alike. A block starts after the
    // title line of its #TEXT and ends before the next #ENDTEXT or #TEXT, whichever comes first.
    QList<structuredtext::BlockRange> blocks;
    const rtf::RichTextMap map(document);
    const QString& text = map.text();
    qsizetype marker = text.indexOf(u"#TEXT");
    while (marker >= 0) {
        // 5 is the length of "#TEXT". The name runs to the CR and the search for the next marker
        // starts behind it, so "#TEXT#TEXT D" is one block with the name "#TEXT D".
        const qsizetype nameStart = marker + 5;
        const qsizetype cr = text.indexOf(u'\r', nameStart);
        // Without a CR the title line never ends, so there is no content to take. No later marker
        // can have one either, so the search is over.
        if (cr < 0)
            break;
        const qsizetype start = cr + 1;
        const qsizetype next = text.indexOf(u"#TEXT", start);
        const qsizetype endText = text.indexOf(u"#ENDTEXT", start);
        qsizetype end = text.size();
        // The -1 leaves out the character before the closing marker, which is the paragraph end
        // when the marker stands on a line of its own. The same holds for #TEXT below.
        if (endText >= 0 && (next < 0 || endText < next))
            end = endText - 1;
        else if (next >= 0)
            end = next - 1;
        // When the closing marker follows the title line directly, end has become start - 1.
        // Raising it to start makes this an empty block instead of a reversed range.
        end = qMax(end, start);
        // start and end count in the rich-edit text, while a BlockRange holds positions of the
        // QTextDocument, so both are converted through the map.
        blocks.append({text.mid(nameStart, cr - nameStart).trimmed(), map.toDocument(int(start)),
                       map.toDocument(int(end))});
        marker = next;
    }
    return blocks;
}

}  // namespace

// The blocks are found paragraph by paragraph where there is no table: the
// same names and ranges as in the whole text, with markers at paragraph
// ends, in the last paragraph, next to line breaks and inside tables.
TEST(StructuredTextBlocks, BlocksAreThoseOfTheWholeText)
{
    // Neighbouring pieces can form markers too: "#" before "TEXT " reads as #TEXT, and "#END"
    // before "TEXT " as #ENDTEXT. A bare "#TEXT" takes the following pieces up to the next
    // paragraph end as its name.
    static const char* const pieces[] = {
        "#TEXT A\\par ", "#TEXT  B c \\par ", "#TEXT", "#TEXT#TEXT D\\par ", "#ENDTEXT\\par ", "#ENDTEXT", "#END",
        "TEXT ", "words ", "{\\b bold}", "\\par ", "\\par ", "\\line ", "#", "#TEXT E\\line F\\par ", "\\u228?",
        "#TEXT \\u228?\\tab x\\par ",
    };
    static const char* const table = "\\trowd\\cellx1000\\intbl #TEXT T\\cell\\row\\pard ";
    std::mt19937 random(81);
    for (int round = 0; round < 400; ++round) {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 ";
        const int count = int(random() % 25);
        // Every fifth round puts exactly one table, with a #TEXT in its cell, at the middle piece,
        // provided the round has any pieces. The other rounds contain no table, so the search with
        // tables and the one without are both covered.
        for (int i = 0; i < count; ++i)
            rtf += round % 5 == 4 && i == count / 2 ? table : pieces[random() % std::size(pieces)];
        rtf += "}";
        SCOPED_TRACE(rtf.toStdString());
        QTextDocument document;
        QString reason;
        ASSERT_TRUE(structuredtext::ReadSource(QByteArray(rtf), document, reason)) << reason.toStdString();
        QList<structuredtext::BlockRange> blocks;
        structuredtext::FindBlocks(document, blocks);
        const QList<structuredtext::BlockRange> expected = BlocksInWholeText(document);
        ASSERT_EQ(blocks.size(), expected.size());
        for (qsizetype b = 0; b < blocks.size(); ++b) {
            EXPECT_EQ(blocks[b].name.toStdString(), expected[b].name.toStdString()) << b;
            EXPECT_EQ(blocks[b].from, expected[b].from) << b;
            EXPECT_EQ(blocks[b].to, expected[b].to) << b;
        }
    }
}

// Markers in table cells end their line at the cell's end, which stays: the
// regions lie in the document's text.
TEST_F(StructuredTextTest, MarkersInTableCellsCodeInsideTheirDocument)
{
    const QByteArray rtf = "{\\rtf1 #TEXT T\\par\\trowd\\cellx1000\\cellx2000\\intbl #CODE A#x\\cell #CODE B\\cell\\row"
                           "\\pard end\\par}";
    QList<qint32> made;
    QString reason;
    ASSERT_TRUE(import.ImportRtf(rtf, 0, false, reason, &made)) << reason.toStdString();
    ASSERT_EQ(made.size(), 1);
    const QString text = PlainTextOf(made[0]);
    // The row opens with U+FFF9 and a CR and closes with U+FFFB and a CR; each cell ends with
    // U+0007. So x is at 2 and its cell end at 3. Region A covers 2 to 4, where #CODE B stood, and
    // B, having no #ENDCODE, runs from the second cell end at 4 to the end of the text at 10.
    EXPECT_EQ(text, QStringLiteral(u"\uFFF9\rx\u0007\u0007\uFFFB\rend"));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, made[0], DocumentField::Size), text.size());
    EXPECT_EQ(CodingsOf(made[0]), QStringList({QStringLiteral("A 2-4"), QStringLiteral("B 4-10")}));
}

// A table after the last region's end, or the document's only content
// after its title line, is content up to "#ENDTEXT" like any paragraph.
TEST_F(StructuredTextTest, ATableBeforeEndTextStaysInTheDocument)
{
    const QByteArray table = "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard ";
    struct Case {
        const char* title;
        QByteArray rtf;
        QString text;
        QStringList codings;
    };
    // In the first case the coding covers only "coded" and its paragraph end, 5 + 1 = 6
    // characters: the table behind #ENDCODE belongs to the document but not to the region.
    const Case cases[] = {
        {"after #ENDCODE", "{\\rtf1 #TEXT T\\par #CODE A\\par coded\\par #ENDCODE\\par " + table + "#ENDTEXT\\par dropped}",
         QStringLiteral(u"coded\r\r\uFFF9\ra\u0007b\u0007\uFFFB\r"), {QStringLiteral("A 0-6")}},
        {"right after the title", "{\\rtf1 #TEXT T\\par " + table + "#ENDTEXT\\par #TEXT U\\par u}",
         QStringLiteral(u"\uFFF9\ra\u0007b\u0007\uFFFB\r"), {}},
        {"before the next #TEXT", "{\\rtf1 #TEXT T\\par t\\par " + table + "#TEXT U\\par u}",
         QStringLiteral(u"t\r\uFFF9\ra\u0007b\u0007\uFFFB\r"), {}},
    };
    for (const Case& c : cases) {
        QList<qint32> made;
        QString reason;
        ASSERT_TRUE(import.ImportRtf(c.rtf, 0, false, reason, &made)) << c.title << reason.toStdString();
        ASSERT_FALSE(made.isEmpty()) << c.title;
        // Only the first document is compared. The #TEXT U in two of the cases is there to follow
        // the table, and its own document is not looked at.
        EXPECT_EQ(PlainTextOf(made[0]).toStdU16String(), c.text.toStdU16String()) << c.title;
        EXPECT_EQ(CodingsOf(made[0]), c.codings) << c.title;
    }
}

TEST_F(StructuredTextTest, CodingsCarryParagraphsPreviewAndTheirOwnText)
{
    QList<qint32> made;
    QString reason;
    ASSERT_TRUE(import.ImportRtf(RtfLines({"#TEXT P", "before", "#CODE Q", "inside one", "inside two", "#ENDCODE",
                                           "after"}),
                                 0, false, reason, &made));
    ASSERT_EQ(made.size(), 1);
    QList<qint32> codings;
    db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, made[0], codings);
    ASSERT_EQ(codings.size(), 1);
    const qint32 coding = codings[0];
    // "before\r" then the region "inside one\rinside two\r".
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar), 7);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar), 29);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::StartPara), 2);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::FinishPara), 3);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Area), 22);
    EXPECT_TRUE(
        ValueOf(db(), ObjectKind::Codings, coding, CodingField::Preview).startsWith(QStringLiteral("inside one")));
    const QByteArray segment = BlobOf(db(), ObjectKind::Codings, coding, CodingField::Text);
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(&segment, false);
    // Read as a whole text, the segment's last paragraph end is its end.
    EXPECT_EQ(edit->TextMap().text(), QStringLiteral("inside one\rinside two"));
    // The counters agree with the rows, and windows were reset once.
    ExpectCountersRecounted(db());
}

TEST_F(StructuredTextTest, ManyBlocksOnHelperThreadsKeepTheirOrder)
{
    QStringList lines;
    // The double backslash gives every block two paths: Shared, which all 40 blocks have in
    // common, and a code of its own. Blocks coded on different threads thus need the same code,
    // which must still be made only once.
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("#TEXT T%1").arg(i) << QStringLiteral("#CODE Shared\\\\Own %1").arg(i)
              << QStringLiteral("text %1").arg(i) << QStringLiteral("#ENDCODE") << QStringLiteral("#ENDTEXT");
    // The same import under two thread limits has to give the same names and codings in the same
    // order, whichever block is finished first.
    for (const int limit : {0, -1}) {
        SCOPED_TRACE(limit);
        SetOrderedWorkThreadLimit(limit);
        QList<qint32> made;
        QString reason;
        ASSERT_TRUE(import.ImportRtf(RtfLines(lines), 0, false, reason, &made));
        ASSERT_EQ(made.size(), 40);
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, made[i], DocumentField::Name),
                      QStringLiteral("T%1").arg(i + 1));
            const QString text = QStringLiteral("text %1").arg(i + 1);
            // The region includes the paragraph end before #ENDCODE, hence the + 1: "text 1" is
            // coded from 0 to 7 and "text 10" from 0 to 8.
            EXPECT_EQ(CodingsOf(made[i]), QStringList({QStringLiteral("Shared 0-%1").arg(text.size() + 1),
                                                       QStringLiteral("Own %1 0-%2").arg(i + 1).arg(text.size() + 1)}));
        }
    }
    SetOrderedWorkThreadLimit(-1);
    // The second run found the codes the first made.
    EXPECT_EQ(KeysOf(db(), ObjectKind::Codes).size(), 41);
}

TEST_F(StructuredTextTest, RefusedFilesChangeNothingAndStayAsTheyWere)
{
    const QByteArray good = RtfLines({"#TEXT A", "#CODE X", "a", "#ENDCODE"});
    // The second file loses its tail and with it the closing brace of the RTF. The third keeps
    // every byte and only gains an opening brace, so its text looks complete but the groups do not
    // balance. The insert works on a copy, as it changes the array it is called on.
    const struct {
        const char* title;
        QByteArray bytes;
    } files[] = {
        {"not rich text", "#TEXT A\r\n#CODE X\r\na\r\n"},
        {"cut short", good.left(good.size() - 12)},
        {"a group never closed", QByteArray(good).insert(good.indexOf("#CODE"), "{\\b ")},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.title);
        const QString source = dir.file(QStringLiteral("source.rtf"));
        {
            // The inner scope destroys the QFile, which flushes and closes it, before the import
            // opens the same path.
            QFile out(source);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file.bytes);
        }
        QString reason;
        EXPECT_FALSE(import.ImportFile(source, 0, false, reason));
        EXPECT_FALSE(reason.isEmpty());
        // All files go into one project that is never reset, so a row left behind by one of them
        // would fail the checks of the later ones too.
        EXPECT_TRUE(KeysOf(db(), ObjectKind::Documents).isEmpty());
        EXPECT_TRUE(KeysOf(db(), ObjectKind::Codes).isEmpty());
        EXPECT_EQ(BytesOf(source), file.bytes);
    }
    QString reason;
    EXPECT_FALSE(import.ImportFile(dir.file(QStringLiteral("missing.rtf")), 0, false, reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(StructuredTextTest, AFailedWriteRollsTheWholeFileBack)
{
    const QString source = dir.file(QStringLiteral("structured.rtf"));
    // Two documents with a code each, so that a failure in the work for one of them also has to
    // take back what was written for the other.
    const QByteArray bytes =
        RtfLines({"#TEXT A", "#CODE X\\Y", "a", "#ENDCODE", "#TEXT B", "#CODE Z", "b", "#ENDCODE"});
    {
        QFile out(source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    frame.ExitCommand();
    const QString pristine = dir.file(QStringLiteral("pristine.kv4"));
    ASSERT_TRUE(QFile::copy(path, pristine));
    // Count the writes of a whole import, then fail each in turn.
    testutil::FailingEngine* engine = OpenFailingCopy(doc, pristine, path, 0);
    ASSERT_NE(engine, nullptr);
    QString reason;
    ASSERT_TRUE(import.ImportFile(source, 0, false, reason)) << reason.toStdString();
    const qint64 total = engine->writes;
    // Guards the loop below: with a count of zero it would not run at all, and the test would pass
    // without having failed a single write.
    ASSERT_GT(total, 5);
    for (qint64 failAt = 1; failAt <= total; ++failAt) {
        SCOPED_TRACE(failAt);
        frame.ExitCommand();
        // Each round starts again from the pristine copy. The import then repeats the writes that
        // were counted, so every failAt up to total is really reached.
        engine = OpenFailingCopy(doc, pristine, path, failAt);
        ASSERT_NE(engine, nullptr);
        messages.texts.clear();
        EXPECT_FALSE(import.ImportFile(source, 0, false, reason));
        EXPECT_FALSE(reason.isEmpty());
        // Documents, codes and codings must all be gone, whichever write failed, the last one
        // included.
        for (const qint32 topic : {ObjectKind::Documents, ObjectKind::Codes, ObjectKind::Codings})
            EXPECT_TRUE(KeysOf(db(), topic).isEmpty()) << topic;
    }
    EXPECT_EQ(BytesOf(source), bytes);
}

}  // namespace
