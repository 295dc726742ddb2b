// The browser in the main frame: coding a selection through the project,
// and edits written back with every coding they moved.

#include "document/memosandlinks.h"
#include "app/mainframe.h"
#include "browser/browserfixture.h"
#include "browser/framefixture.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "store/storeids.h"
#include "app/browsercodingcontroller.h"

namespace {

using doctest::RtfOf;

// Drives the browser inside a main frame with mouse and key events, then compares what the browser
// holds with the rows of the project database and, in some tests, with the closed project file.
// Documents are opened after their codings, memos and links are stored, and an edit runs as
// SetEditable, input, FlushLayout, CommitBrowserEdits. Positions count characters, and the
// paragraph break counts as one: the first paragraph has 29, so the second begins at 30 and
// "Grandmother" is 30 to 41, the end being exclusive.
const QStringList kText = {QStringLiteral("Bees and honey in the garden."),
                           QStringLiteral("Grandmother kept bees every summer.")};

// The fixture gives every test one group, one document with kText and one code, but no codings, so
// each test sets up the positions it needs.
class BrowserFrameTest : public browsertest::FrameTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the Add calls below write into the project it
        // sets up.
        FrameTest::SetUp();
        group = AddGroup(QStringLiteral("G"));
        document = AddDocument(group, QStringLiteral("Anna"), RtfOf(kText));
        code = AddCode(QStringLiteral("Honey"));
    }
    CSideColumnG& text() { return *browser().TextControl(); }
    QPoint PointOf(int position)
    {
        QTextCursor cursor(text().document());
        cursor.setPosition(text().ToDocumentPosition(position));
        const QRect at = text().cursorRect(cursor);
        // One pixel right of the caret line and halfway down it, so the point falls on the
        // character after the position and a click there puts the caret before it.
        return QPoint(at.left() + 1, at.center().y());
    }
    void ClickAt(int position) { QTest::mouseClick(text().viewport(), Qt::LeftButton, {}, PointOf(position)); }
    /// The positions of a coding as the project holds them; empty when gone.
    QStringList StoredRange(qint32 coding)
    {
        // ValueOf answers "<absent>" for a row that is gone. Testing the start alone is enough,
        // and the empty list keeps a deleted coding distinct from a stored range such as "30|41".
        const QString start = doctest::ValueOf(db(), ObjectKind::Codings, coding, CodingField::StartChar);
        if (start == QStringLiteral("<absent>"))
            return {};
        return {start + u'|' + doctest::ValueOf(db(), ObjectKind::Codings, coding, CodingField::FinishChar)};
    }
    /// The same read from the closed project file.
    QStringList RangeInFile(qint32 coding)
    {
        // The project is closed so that the query sees what reached the file. After this call the
        // test can no longer read through db(), which is why it comes last where it is used.
        doc.CloseDatabase();
        return doctest::QueryRows(path, QStringLiteral("SELECT StartChar, FinishChar FROM Codings WHERE ID = ?"),
                                  {coding});
    }

    qint32 group = 0;
    qint32 document = 0;
    qint32 code = 0;
};

TEST_F(BrowserFrameTest, AWordSelectedWithTheMouseIsCodedAndItsStripeShows)
{
    ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
    // "honey" begins at 9 here. Searching the control's own text map gives the position in the
    // same numbering the codings use.
    const int at = int(text().TextMap().text().indexOf(QStringLiteral("honey")));
    // Position at + 2 is inside the word, so the double click selects the whole of it, 9 to 14,
    // without the test setting a selection itself.
    QTest::mouseDClick(text().viewport(), Qt::LeftButton, {}, PointOf(at + 2));
    QTest::mouseRelease(text().viewport(), Qt::LeftButton, {}, PointOf(at + 2));

    frame->BrowserCoding().OnCodeSelectionWith(code);

    ASSERT_EQ(browser().GetStripeCount(), 1);
    const StripeItem& stripe = browser().StripeAt(0);
    EXPECT_EQ(stripe.row.StartChar, at);
    EXPECT_EQ(stripe.row.FinishChar, at + 5);
    EXPECT_EQ(stripe.row.WordID, code);
    EXPECT_GE(stripe.bottom, 0);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, stripe.row.ID, CodingField::Preview),
              QStringLiteral("honey"));
    // The ID is copied into the parameter before RangeInFile closes the project, so the stripe
    // reference is not needed afterwards.
    EXPECT_EQ(RangeInFile(stripe.row.ID), QStringList{QStringLiteral("%1|%2").arg(at).arg(at + 5)});
}

TEST_F(BrowserFrameTest, TypingBeforeACodingMovesItAndTheCommitStoresTextAndPositionsTogether)
{
    // 30 to 41 is "Grandmother", the first word of the second paragraph, so text typed at the
    // start of the document has to move the coding across a paragraph break.
    const qint32 coding = AddCoding(document, code, 30, 41, {{CodingField::IsText, 1}});
    ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
    ASSERT_TRUE(browser().SetEditable(true));
    ClickAt(0);
    QTest::keyClicks(&text(), QStringLiteral("So: "));
    // The stripes are read only after the pending layout has been flushed. The four characters of
    // "So: " then move 30 to 41 on to 34 to 45.
    browser().FlushLayout();
    ASSERT_EQ(browser().GetStripeCount(), 1);
    EXPECT_EQ(browser().StripeAt(0).row.StartChar, 34);
    EXPECT_EQ(browser().StripeAt(0).row.FinishChar, 45);
    // Nothing is stored before the commit.
    EXPECT_EQ(StoredRange(coding), QStringList{QStringLiteral("30|41")});

    // The commit writes the text and the moved positions and also leaves edit mode.
    ASSERT_TRUE(frame->CommitBrowserEdits());
    EXPECT_FALSE(browser().IsEditMode());
    EXPECT_EQ(StoredRange(coding), QStringList{QStringLiteral("34|45")});
    // The stored RTF is loaded into a second control, so the new positions are checked against the
    // text in the database and not against what the browser still shows.
    const std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
    const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text);
    stored->StreamInRtf(&rtf, false);
    EXPECT_TRUE(stored->TextMap().text().startsWith(QStringLiteral("So: Bees")));
    EXPECT_EQ(stored->GetTextRange(34, 45), QStringLiteral("Grandmother"));
    // The coding's own text is the segment as it is now.
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, coding, CodingField::Preview), QStringLiteral("Grandmother"));
    // Committing again with nothing edited changes nothing.
    EXPECT_FALSE(frame->CommitBrowserEdits());
    // The refused second commit must not shift the coding again: a repeated move by four would
    // give 38 and 49.
    EXPECT_EQ(RangeInFile(coding), QStringList{QStringLiteral("34|45")});
}

TEST_F(BrowserFrameTest, DeletingTheCodedTextDeletesTheCodingAtTheCommit)
{
    const qint32 coding = AddCoding(document, code, 30, 41, {{CodingField::IsText, 1}});
    // This coding lies wholly before the deleted stretch. It shows that the commit removes only
    // the coding that lost its text and leaves 0 to 4 unmoved.
    const qint32 other = AddCoding(document, code, 0, 4, {{CodingField::IsText, 1}});
    ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
    ASSERT_TRUE(browser().SetEditable(true));
    // The selection runs to 42, one past the coding, so the blank after "Grandmother" goes too and
    // no character of the coding is left.
    text().SetSel(30, 42);
    QTest::keyClick(&text(), Qt::Key_Delete);
    browser().FlushLayout();
    ASSERT_TRUE(frame->CommitBrowserEdits());
    EXPECT_TRUE(StoredRange(coding).isEmpty());
    EXPECT_EQ(StoredRange(other), QStringList{QStringLiteral("0|4")});
    EXPECT_EQ(browser().GetStripeCount(), 1);
}

TEST_F(BrowserFrameTest, UndoAllPutsTheCodingsBackWhereTheyWere)
{
    // Two edits of opposite direction lie before this coding: three characters typed at 5 move its
    // start from 30 to 33, and two deleted at 0 bring it back to 31. UndoAll has to reverse both.
    AddCoding(document, code, 30, 41, {{CodingField::IsText, 1}});
    ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
    ASSERT_TRUE(browser().SetEditable(true));
    ClickAt(5);
    QTest::keyClicks(&text(), QStringLiteral("xyz"));
    text().SetSel(0, 2);
    QTest::keyClick(&text(), Qt::Key_Delete);
    browser().FlushLayout();
    EXPECT_EQ(browser().StripeAt(0).row.StartChar, 31);
    ASSERT_TRUE(browser().CanUndo());
    browser().UndoAll();
    browser().FlushLayout();
    EXPECT_EQ(browser().StripeAt(0).row.StartChar, 30);
    EXPECT_EQ(browser().StripeAt(0).row.FinishChar, 41);
    // The control's text map separates paragraphs with a carriage return, so the original
    // paragraphs are joined with the same mark for the comparison.
    EXPECT_EQ(text().TextMap().text(), kText.join(QLatin1Char('\r')));
}

TEST_F(BrowserFrameTest, DroppingADocumentOnTheBrowserOpensItAndOtherDropsAreRefused)
{
    const qint32 second = AddDocument(group, QStringLiteral("Ben"), RtfOf({QStringLiteral("Other.")}));
    ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
    // With perform left unset the request only asks whether a drop would be accepted. The answer
    // is a move, yet the shown document must stay the same.
    DropNotifyInfo test;
    test.draggedKind = ObjectKind::Documents;
    test.draggedId = second;
    test.targetKind = ObjectKind::DocumentText;
    frame->BrowserCoding().OnDropRequest(test);
    EXPECT_TRUE(test.handled);
    EXPECT_EQ(test.answer, Qt::MoveAction);
    EXPECT_EQ(browser().GetShownDocument(), document);

    DropNotifyInfo refused;
    // Perform is set here, so the refusal is tested on an actual drop and not just on the
    // question. A coding is no valid thing to drop on the document text.
    refused.perform = true;
    refused.draggedKind = ObjectKind::Codings;
    refused.draggedId = 1;
    refused.targetKind = ObjectKind::DocumentText;
    frame->BrowserCoding().OnDropRequest(refused);
    EXPECT_EQ(refused.answer, Qt::IgnoreAction);
    EXPECT_FALSE(refused.handled);

    // The copy repeats the accepted request with its kind, id and target. Only perform differs, so
    // the change of document comes from that flag.
    DropNotifyInfo drop = test;
    drop.perform = true;
    frame->BrowserCoding().OnDropRequest(drop);
    EXPECT_EQ(browser().GetShownDocument(), second);
}

}  // namespace

namespace {

TEST_F(BrowserFrameTest, MemosAndLinksOfTheTextMoveWithItAndAreStoredAtTheCommit)
{
    // The memo sits at 30, the start of the second paragraph, and carries paragraph number 2.
    // Typing within the first paragraph changes the position but not the paragraph.
    const qint32 memo = doc.GetMemosAndLinks().NewDocumentMemo(document, 1, 30, 2);
    LinkRecord link;
    link.TextID = document;
    link.StartChar = 9;
    link.FinishChar = 14;
    link.LinkID = -1;
    const QString target = QStringLiteral("https://example.org/honey");
    // The target is stored as raw UTF-16 bytes, two for each code unit and without a terminator,
    // hence the size times two.
    link.Text = QByteArray(reinterpret_cast<const char*>(target.utf16()), target.size() * 2);
    // AddLink fills in the ID of the record passed to it, and the reads at the end of the test use
    // that ID to find the row.
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(link));
    ASSERT_GT(memo, 0);
    ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
    ASSERT_EQ(browser().GetMemoCount(), 1);
    ASSERT_EQ(browser().GetLinkCount(), 1);
    EXPECT_EQ(browser().LinkAt(0).linkType, LinkType::External);
    EXPECT_GE(browser().MemoMargin()->width(), 22);

    ASSERT_TRUE(browser().SetEditable(true));
    ClickAt(0);
    QTest::keyClicks(&text(), QStringLiteral("Hm, "));
    browser().FlushLayout();
    // "Hm, " adds four characters at the start, so the memo goes from 30 to 34 and the link from 9
    // to 14 on to 13 to 18.
    EXPECT_EQ(browser().MemoAt(0).row.Pos, 34);
    EXPECT_EQ(browser().LinkAt(0).row.StartChar, 13);
    EXPECT_EQ(browser().LinkAt(0).row.FinishChar, 18);
    ASSERT_TRUE(frame->CommitBrowserEdits());
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Memos, memo, MemoField::Pos), QStringLiteral("34"));
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Memos, memo, MemoField::Paragraph), QStringLiteral("2"));
    // Fields 2 and 3 of a link row are read by number; they hold its start and finish, as the
    // moved values 13 and 18 show.
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Links, link.ID, 2), QStringLiteral("13"));
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Links, link.ID, 3), QStringLiteral("18"));
}

}  // namespace
