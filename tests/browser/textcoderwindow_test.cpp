/*
 * Checks how the browser shows documents, mostly rich text: its tabs, the stripes of codings, the
 * stored view state and the way from a selection to the data of a coding. The tests write groups,
 * documents, codes and codings into a project, show a document and then read the browser's answers
 * or compare its picture with a recorded one. Text positions count characters from 0 with one for
 * the end of a paragraph, and ranges end after their last character. Paragraphs are numbered from
 * 1.
 */
#include "browser/browserfixture.h"

#include "browser/browserids.h"
#include "foundation/richtexthelpers.h"

#include <QHeaderView>
#include <QTabBar>

using browsertest::BrowserTest;
using doctest::RtfOf;

namespace {

// The data folder is a string literal from the build, so the compiler joins it with the part that
// follows it.
QString DataPath(const QString& name)
{
    return QStringLiteral(KORVAN_TEST_DATA_DIR "/browser/") + name;
}

// Several tests use fixed positions in this text, so a changed word moves them. The first
// paragraph has 52 characters and one for its end, so the second starts at 53; that one ends at
// 131 and the third at 183.
const QStringList kInterview = {
    QStringLiteral("Interviewer: How did you come to work in the garden?"),
    QStringLiteral("Anna: My grandmother kept bees, and every summer we helped her with the honey."),
    QStringLiteral("Interviewer: What do you remember of those summers?"),
    QStringLiteral("Anna: The smell of the wax, mostly, and the long evenings outside."),
};

}  // namespace

TEST_F(BrowserTest, OpeningADocumentShowsItsTextItsTabAndAStripePerCoding)
{
    const qint32 group = AddGroup(QStringLiteral("Interviews"));
    const qint32 first = AddDocument(group, QStringLiteral("Anna"), RtfOf(kInterview));
    const qint32 code = AddCode(QStringLiteral("Bees"), 0, 3);
    AddCoding(first, code, 65, 75);
    AddCoding(first, code, 13, 20);

    Show(first);

    EXPECT_EQ(browser->GetDocKind(), TextCoderWindow::RichText);
    EXPECT_EQ(text().TextMap().text().left(12), QStringLiteral("Interviewer:"));
    EXPECT_EQ(browser->GetTextLength(), text().GetTextLength());
    ASSERT_EQ(browser->GetStripeCount(), 2);
    // Stripes stand in start order, whatever order they arrived in.
    EXPECT_EQ(browser->StripeAt(0).row.StartChar, 13);
    EXPECT_EQ(browser->StripeAt(1).row.StartChar, 65);
    EXPECT_EQ(browser->GetParagraphCount(), 4);
    // The title is the name of the group and that of the document, joined by a backslash.
    EXPECT_EQ(browser->GetDocumentTitle(), QStringLiteral("Interviews\\Anna"));
    // One tab only: the strip stays hidden.
    EXPECT_EQ(browser->Tabs()->count(), 1);
    EXPECT_FALSE(browser->Tabs()->isVisible());
}

TEST_F(BrowserTest, OpeningTheShownDocumentAgainDoesNothing)
{
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("A"), RtfOf(kInterview));
    Show(document);
    EXPECT_FALSE(browser->OpenDocument(ObjectKind::Documents, document, OpenMode::ActiveTab));
    // The id is that of the shown document, but the request names another kind of object, and it
    // is turned down as well.
    EXPECT_FALSE(browser->OpenDocument(ObjectKind::Codes, document, OpenMode::ActiveTab));
}

TEST_F(BrowserTest, ASecondTabShowsTheStripAndTheTabsAreKeptPerProject)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 a = AddDocument(group, QStringLiteral("A"), RtfOf(kInterview));
    const qint32 b = AddDocument(group, QStringLiteral("B"), RtfOf({QStringLiteral("Other text.")}));
    Show(a);
    ASSERT_TRUE(doc.SetOpenDocument(b, OpenMode::NewTab));
    EXPECT_EQ(browser->Tabs()->count(), 2);
    EXPECT_TRUE(browser->Tabs()->isVisible());
    browser->SaveDocTabs();
    QString stored;
    ASSERT_TRUE(doc.ReadSetting(QStringLiteral("DocTabs"), stored));
    // The ids of the tabs from left to right, then the id of the active one once more. The new tab
    // for B stands first, so the text reads B, A, B although there are only two tabs.
    EXPECT_EQ(stored, QStringLiteral("%1|%2|%1|").arg(b).arg(a));

    // Restoring takes the last id as the active tab.
    browser->ResetContent();
    EXPECT_EQ(browser->Tabs()->count(), 0);
    browser->RestoreDocTabs();
    ASSERT_EQ(browser->Tabs()->count(), 2);
    EXPECT_EQ(browser->Tabs()->tabData(0).toInt(), b);
    EXPECT_EQ(browser->Tabs()->tabData(browser->Tabs()->currentIndex()).toInt(), b);
}

TEST_F(BrowserTest, DeletingTheShownDocumentShowsTheNeighbourTab)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 a = AddDocument(group, QStringLiteral("A"), RtfOf(kInterview));
    const qint32 b = AddDocument(group, QStringLiteral("B"), RtfOf({QStringLiteral("Other text.")}));
    Show(a);
    ASSERT_TRUE(doc.SetOpenDocument(b, OpenMode::NewTab));
    // Only the notification is sent; the browser has to drop the tab because of it and show the
    // one that is left.
    browser->OnObjectDeleted(ObjectKind::Documents, b);
    EXPECT_EQ(browser->Tabs()->count(), 1);
    EXPECT_EQ(browser->GetShownDocument(), a);
    browser->OnObjectDeleted(ObjectKind::Documents, a);
    // With the last tab gone there is no neighbour to show, and the browser goes back to the state
    // without a document.
    EXPECT_EQ(browser->GetShownDocument(), 0);
    EXPECT_EQ(browser->GetDocKind(), TextCoderWindow::NoDocument);
}

TEST_F(BrowserTest, OverlappingCodingsStandInLanesBesideTheirText)
{
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("Anna"), RtfOf(kInterview));
    const qint32 bees = AddCode(QStringLiteral("Bees"), 0, 3);
    const qint32 family = AddCode(QStringLiteral("Family"), 0, 5);
    const qint32 summer = AddCode(QStringLiteral("Summer"), 0, 9);
    AddCoding(document, bees, 53, 131);      // the second paragraph
    AddCoding(document, family, 59, 73);     // "My grandmother" inside it
    AddCoding(document, summer, 100, 183);   // into the third paragraph
    Show(document);
    browser->SetColourAll(true);
    QCoreApplication::processEvents();

    ASSERT_EQ(browser->GetStripeCount(), 3);
    // Family ends at 73 and Summer starts at 100, so these two share no character and still stand
    // in separate lanes. The lanes are therefore not given out by the character ranges alone.
    EXPECT_EQ(browser->GetStripeLaneCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const StripeItem& stripe = browser->StripeAt(i);
        EXPECT_GE(stripe.bottom, stripe.top) << i;
        // Each bar reaches from the line of its first character to the line
        // of its last.
        const QRect first = text().cursorRect([&] {
            QTextCursor c(text().document());
            c.setPosition(stripe.row.StartChar);
            return c;
        }());
        EXPECT_NEAR(stripe.top, first.top() + 1, 1) << i;
    }
    EXPECT_TRUE(testutil::MatchesReferenceImage(browser.get(), DataPath(QStringLiteral("overlapping_codings.png"))));
}

TEST_F(BrowserTest, ClosingTheProjectEmptiesTheBrowser)
{
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("A"), RtfOf(kInterview));
    AddCoding(document, AddCode(QStringLiteral("C")), 0, 5);
    Show(document);
    // Takes the document, its stripes and its text away together, so that nothing of a closed
    // project can be asked for afterwards.
    browser->ResetContent();
    EXPECT_EQ(browser->GetStripeCount(), 0);
    EXPECT_EQ(browser->GetShownDocument(), 0);
    EXPECT_EQ(browser->GetTextLength(), 0);
}

TEST_F(BrowserTest, TheViewStateIsStoredWithTheDocumentAndRestored)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 a = AddDocument(group, QStringLiteral("A"), RtfOf(kInterview));
    const qint32 b = AddDocument(group, QStringLiteral("B"), RtfOf({QStringLiteral("Other text.")}));
    Show(a);
    text().SetSel(13, 20);
    // B replaces A in the same tab, and leaving A is what writes its view state; nothing else in
    // the test stores it.
    ASSERT_TRUE(doc.SetOpenDocument(b, OpenMode::ActiveTab));
    // The fields of the view state follow one another from CodesWndWidth on: the start of the
    // selection is six fields after it, the end eight.
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, a, DocumentField::CodesWndWidth + 6), QStringLiteral("13"));
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, a, DocumentField::CodesWndWidth + 8), QStringLiteral("20"));
    ASSERT_TRUE(doc.SetOpenDocument(a, OpenMode::ActiveTab));
    int start = 0, end = 0;
    text().GetSel(start, end);
    EXPECT_EQ(start, 13);
    EXPECT_EQ(end, 20);
}

// ---- Selection to coding data ------------------------------------------------------

struct WordCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray rtf;
    QString word;
};

class SelectionPositions : public BrowserTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(SelectionPositions, AWordSelectedWithTheMouseGivesItsPositionsInTheStoredText)
{
    const WordCase& c = GetParam();
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("A"), c.rtf);
    Show(document);
    const QString plain = text().TextMap().text();
    const int at = int(plain.indexOf(c.word));
    ASSERT_GE(at, 0) << plain.toStdString();

    // One character into the word, so that the position is inside it and not on its border. In the
    // first case the second paragraph starts at 14 and "target" at 19, which makes the expected
    // range 19 to 25.
    SelectWordAt(at + 1);

    qint32 page = 0, start = 0, end = 0, x1 = 0, x2 = 0, isText = 0;
    ASSERT_TRUE(browser->GetSelection(page, start, end, x1, x2, isText, 0));
    EXPECT_EQ(start, at);
    EXPECT_EQ(end, at + c.word.size());
    EXPECT_EQ(page, 1);
    EXPECT_EQ(isText, 1);
    // The argument limits the length; the words are all shorter than 63 and come back whole.
    EXPECT_EQ(browser->GetSelectedText(63), c.word);
    // The selection's own RTF reads back as the word.
    QByteArray rtf;
    ASSERT_TRUE(browser->GetSelectionRtf(rtf, 0));
    // A second, hidden editor reads the RTF, so the check does not depend on the one that is on
    // show.
    const std::unique_ptr<CRichEditCtrlEx> check = CreateHiddenRichEdit();
    check->StreamInRtf(&rtf, false);
    EXPECT_EQ(check->TextMap().text(), c.word);
    qint32 length = 0;
    double percent = 0;
    browser->GetSelectionCoverage(length, percent, 0);
    EXPECT_EQ(length, c.word.size());
    EXPECT_NEAR(percent, 100.0 * c.word.size() / plain.size(), 1e-9);
}

// A plain text and two harder ones. The instruction of a hyperlink field is in the RTF but not in
// the visible text, and the cells of a table have their own separators; either would move the
// positions of the word after it if the browser and its text map counted differently.
INSTANTIATE_TEST_SUITE_P(
    Texts, SelectionPositions,
    ::testing::Values(
        WordCase{"Plain", RtfOf({QStringLiteral("One two three"), QStringLiteral("four target five")}),
                 QStringLiteral("target")},
        WordCase{"AfterAHyperlink",
                 "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 See "
                 "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/a\"}{\\fldrslt the page}} and the "
                 "honey here.\\par}",
                 QStringLiteral("honey")},
        WordCase{"AfterATable",
                 "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Before\\par"
                 "\\trowd\\cellx2000\\cellx4000\\intbl left\\cell right\\cell\\row"
                 "\\pard After the table comes honey.\\par}",
                 QStringLiteral("honey")}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, EndBasedAndStartBasedParagraphsFollowTheirRules)
{
    // Paragraphs (0, 2), (3, 5) and (6, 7).
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("A"),
                                        RtfOf({QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")}));
    Show(document);
    ASSERT_EQ(browser->GetParagraphCount(), 3);
    struct Case {
        int position;
        int endBased;
        int startBased;
    };
    // End based, the answer is the first paragraph whose end is not before the position: 3 is past
    // the end at 2 and gives 2, and 100 is past them all and gives 0. Start based, it is the last
    // paragraph that starts before the position: 3 is itself a start and still gives 1, and 100
    // gives 3.
    for (const Case& c : {Case{2, 1, 1}, Case{3, 2, 1}, Case{6, 3, 2}, Case{100, 0, 3}}) {
        EXPECT_EQ(browser->GetParagraphAt(c.position, true, 0, 0), c.endBased) << c.position;
        EXPECT_EQ(browser->GetParagraphAt(c.position, false, 0, 0), c.startBased) << c.position;
    }
    EXPECT_EQ(browser->GetParagraphStart(2), 3);
    // There are three paragraphs, so a fourth has no start and the answer is -1.
    EXPECT_EQ(browser->GetParagraphStart(4), -1);
}

TEST_F(BrowserTest, ADocumentOfOneParagraphAnswersParagraphOneEverywhere)
{
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("A"),
                                        RtfOf({QStringLiteral("Only one paragraph here.")}));
    Show(document);
    // The even positions 0 and 500 ask by the end, the odd ones 5 and 23 by the start. With
    // several paragraphs a position past the text gives 0 by the end; with a single one it is
    // still 1.
    for (int position : {0, 5, 23, 500})
        EXPECT_EQ(browser->GetParagraphAt(position, position % 2 == 0, 0, 0), 1);
}
