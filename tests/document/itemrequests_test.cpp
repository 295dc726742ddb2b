// What the views are told of objects and what they may change: images,
// counts, contents, renames and moves with their refusals, and time marks
// read from transcripts.

#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/listnotifyinfo.h"
#include "document/mediamarks.h"
#include "foundation/filehelpers.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/topicdatabase.h"

#include <random>

namespace doctest {
namespace {

// Plays the part of a view: Query and Change fill a ListNotifyInfo and hand it to doc, which
// writes its answers into the same record and says in handled whether it accepted the request.
// SetUp provides a project with one group and one document. Results are checked against the rows,
// the logged calls and, after Reopen, the file. The transcript tests go another way: they load RTF
// into a hidden edit control, let MediaMarks read the stamps and compare marks and text with fixed
// values or with a slower reference.
class ItemRequestTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        group = AddGroup(QStringLiteral("Interviews"));
        document = AddDocument(group, QStringLiteral("Anna"), RtfOf({QStringLiteral("Hello world")}));
    }

    // Sets query so that doc answers and changes nothing. The mask selects which members of the
    // record are answered, and showActivation decides whether the image may show that an object is
    // activated.
    ListNotifyInfo Query(qint32 kind, qint32 id, quint32 mask, bool showActivation = true)
    {
        ListNotifyInfo info;
        info.topic = kind;
        info.itemId = id;
        info.mask = mask;
        info.query = true;
        info.imageVariant = showActivation;
        doc.HandleItemQuery(info);
        return info;
    }
    // Leaves query unset, which makes it a request to change. The new values come from fill, and
    // mask must name them. A refusal is seen only in the false that is returned, so tests also
    // read the row.
    bool Change(qint32 kind, qint32 id, quint32 mask, const std::function<void(ListNotifyInfo&)>& fill = {})
    {
        ListNotifyInfo info;
        info.topic = kind;
        info.itemId = id;
        info.mask = mask;
        if (fill)
            fill(info);
        doc.HandleItemChange(info);
        return info.handled;
    }
    // Replaces the whole stored value: bits not passed are cleared. A failed ASSERT leaves this
    // helper but not the test that called it, as GoogleTest returns from the current function
    // only.
    void SetState(qint32 topic, qint32 key, qint32 field, qint32 bits)
    {
        RowBuffer row;
        FieldValue state;
        ASSERT_TRUE(db().ReadRow(topic, key, row, false));
        row.GetFieldValue(field, state);
        state.SetInt(bits);
        ASSERT_TRUE(row.WriteBack());
    }

    qint32 group = 0;
    qint32 document = 0;
};

TEST_F(ItemRequestTest, DocumentImagesFollowKindMediaOpenAndActivation)
{
    // The first two rows differ only in showActivation: the activated PDF has image 25 when
    // activation is shown and 24 when it is not, and its set member 37 and 36.
    const struct {
        qint32 docType;
        const char* media;
        qint32 state;
        bool showActivation;
        qint32 image, memberImage, mediaKind;
    } cases[] = {
        {DocumentKind::Pdf, "", ObjectState::ShownInBrowser | ObjectState::Activated, true, 25, 37, 2},
        {DocumentKind::Pdf, "", ObjectState::ShownInBrowser | ObjectState::Activated, false, 24, 36, 2},
        {DocumentKind::Picture, "", ObjectState::Activated, true, 27, 39, 3},
        {DocumentKind::Table, "", 0, true, 43, 47, 4},
        {DocumentKind::RichText, "talk.mp3", ObjectState::ShownInBrowser, true, 20, 32, 1},
        // A media file of blanks is no media file.
        {DocumentKind::RichText, "   ", 0, true, 4, 8, 0},
    };
    const qint32 set = AddRow(db(), ObjectKind::DocumentSets, {{3, QStringLiteral("S")}});
    for (const auto& c : cases) {
        const qint32 id = AddRow(db(), ObjectKind::Documents,
                                 {{DocumentField::GroupID, group},
                                  {DocumentField::DocType, c.docType},
                                  {DocumentField::MediaFile, QString::fromLatin1(c.media)}});
        // The member row has no kind or media file of its own; its image must follow the document
        // it refers to.
        const qint32 member = AddRow(db(), ObjectKind::DocumentSetMembers,
                                     {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, id}});
        SetState(ObjectKind::Documents, id, DocumentField::State, c.state);
        const ListNotifyInfo info = Query(ObjectKind::Documents, id, ListNotifyMask::Image, c.showActivation);
        EXPECT_TRUE(info.handled);
        EXPECT_EQ(info.image, c.image) << c.docType << c.media;
        // For a rich-text document the kind depends on the media file: 1 with talk.mp3, 0 with
        // blanks only.
        EXPECT_EQ(info.documentKind, c.mediaKind);
        EXPECT_EQ(Query(ObjectKind::DocumentSetMembers, member, ListNotifyMask::Image, c.showActivation).image,
                  c.memberImage);
    }
    // With no such row the request stays unhandled, so a view can tell this from an answer of 0.
    EXPECT_FALSE(Query(ObjectKind::Documents, 999, ListNotifyMask::Image).handled);
}

TEST_F(ItemRequestTest, CountsTextsAndContentsAsTheViewsAskForThem)
{
    AllowInconsistentProject();  // the code counters below are set by hand
    const qint32 parent = AddCode(QStringLiteral("Parent"));
    const qint32 child = AddCode(QStringLiteral("Child"), parent);
    // Different numbers make the sum telling: 5 can only be 2 + 3, and the parent's own count is
    // 2.
    for (const auto& [code, count] : {std::pair{parent, 2}, std::pair{child, 3}}) {
        RowBuffer row;
        FieldValue value;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false));
        row.GetFieldValue(CodeField::Codes, value);
        value.SetInt(count);
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    // A collapsed code shows what its subtree holds, an expanded one its own.
    EXPECT_EQ(Query(ObjectKind::Codes, parent, ListNotifyMask::CountSubcodes).count, 5);
    SetState(ObjectKind::Codes, parent, CodeField::State, ObjectState::Expanded);
    EXPECT_EQ(Query(ObjectKind::Codes, parent, ListNotifyMask::CountSubcodes).count, 2);
    EXPECT_EQ(Query(ObjectKind::Codes, parent, ListNotifyMask::Count).count, 2);
    // The root is asked for with key 0 and answers with a fixed text, not with a name that a user
    // gave.
    EXPECT_EQ(Query(ObjectKind::CodeSystemRoot, 0, ListNotifyMask::Name).name, QStringLiteral("Code system"));
    EXPECT_EQ(Query(ObjectKind::Paragraph, 7, ListNotifyMask::LongText).longText, QStringLiteral("§ 7"));
    EXPECT_EQ(Query(ObjectKind::Documents, document, ListNotifyMask::Name).name, QStringLiteral("Anna"));
    EXPECT_EQ(Query(ObjectKind::Codes, child, ListNotifyMask::FullName).name, QStringLiteral("Parent\\Child"));

    // Each content query hands over its own copy; the row keeps its text.
    ListNotifyInfo first = Query(ObjectKind::Documents, document, ListNotifyMask::Content);
    first.content.fill('x');
    const ListNotifyInfo second = Query(ObjectKind::Documents, document, ListNotifyMask::Content);
    EXPECT_EQ(second.content, RtfOf({QStringLiteral("Hello world")}));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text), second.content);
}

TEST_F(ItemRequestTest, CodeRenamesAndMovesKeepNamesUniqueAmongSiblings)
{
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    const qint32 bChild = AddCode(QStringLiteral("Topic"), b);
    AddCode(QStringLiteral("Topic (1)"), b);
    const qint32 aChild = AddCode(QStringLiteral("Topic"), a);
    // As long as a name may be, and present under A and under B, so that the later move meets a
    // namesake and has no room left for a number.
    const QString longName(FieldDescriptor::kNameUnits, QLatin1Char('L'));
    const qint32 longA = AddCode(longName, a);
    AddCode(longName, b);
    const auto rename = [&](qint32 id, const QString& name) {
        return Change(ObjectKind::Codes, id, ListNotifyMask::Name, [&](ListNotifyInfo& i) { i.name = name; });
    };
    const auto move = [&](qint32 id, qint32 parentKind, qint32 parent) {
        return Change(ObjectKind::Codes, id, ListNotifyMask::Parent, [&](ListNotifyInfo& i) {
            i.newParentTopic = parentKind;
            i.newParentId = parent;
        });
    };
    const auto name = [&](qint32 id) { return ValueOf(db(), ObjectKind::Codes, id, CodeField::Name); };

    EXPECT_TRUE(rename(aChild, QStringLiteral("TOPIC")));  // its own name in other case
    EXPECT_FALSE(rename(longA, QStringLiteral("TOPIC")));  // a sibling's name
    EXPECT_EQ(name(longA), longName);

    EXPECT_TRUE(move(aChild, ObjectKind::Codes, b));
    EXPECT_EQ(name(aChild), QStringLiteral("TOPIC"));  // names compare with case
    // Under B the name Topic belongs to bChild, so the code goes back to A under a free name and
    // becomes Topic only there, ready for a move that meets a namesake.
    EXPECT_TRUE(rename(aChild, QStringLiteral("Topic x")));
    EXPECT_TRUE(move(aChild, ObjectKind::Codes, a));
    EXPECT_TRUE(rename(aChild, QStringLiteral("Topic")));
    EXPECT_TRUE(move(aChild, ObjectKind::Codes, b));
    // B holds Topic and Topic (1) already, so the first free number is 2.
    EXPECT_EQ(name(aChild), QStringLiteral("Topic (2)"));
    // The number always fits: the name gives way.
    EXPECT_TRUE(move(longA, ObjectKind::Codes, b));
    // The suffix " (1)" takes four units, so the name gives up its last four and the whole keeps
    // the full length.
    EXPECT_EQ(name(longA), QString(FieldDescriptor::kNameUnits - 4, QLatin1Char('L')) + QStringLiteral(" (1)"));
    // Never under itself or its own subtree.
    EXPECT_FALSE(move(b, ObjectKind::Codes, bChild));
    EXPECT_FALSE(move(b, ObjectKind::Codes, b));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, b, CodeField::Parent), QStringLiteral("0"));
    // The root is passed as a kind of its own, yet only the key 0 is stored as parent.
    EXPECT_TRUE(move(bChild, ObjectKind::CodeSystemRoot, 0));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, bChild, CodeField::Parent), QStringLiteral("0"));

    Reopen();
    EXPECT_EQ(name(aChild), QStringLiteral("Topic (2)"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, aChild, CodeField::Parent), QString::number(b));
}

TEST_F(ItemRequestTest, ViewsChangeOnlyTheExpandedBitAndNoEmptyNames)
{
    // The stored state has Activated and the request does not, while the request has
    // ShownInBrowser and the row does not. Only Expanded may pass from the request to the row; the
    // other two bits stay as stored.
    SetState(ObjectKind::Documents, document, DocumentField::State, ObjectState::Activated);
    EXPECT_TRUE(Change(ObjectKind::Documents, document, ListNotifyMask::State,
                       [](ListNotifyInfo& i) { i.state = ObjectState::Expanded | ObjectState::ShownInBrowser; }));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, DocumentField::State),
              QString::number(ObjectState::Expanded | ObjectState::Activated));
    EXPECT_FALSE(Change(ObjectKind::DocumentGroups, group, ListNotifyMask::Name,
                        [](ListNotifyInfo& i) { i.name = QStringLiteral("   "); }));
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, group, 3), QStringLiteral("Interviews"));
}

TEST_F(ItemRequestTest, MovingADocumentTakesItsCodingsAndMemosAlong)
{
    const qint32 other = AddGroup(QStringLiteral("Other"));
    const qint32 code = AddCode(QStringLiteral("C"));
    // Coding and memo each keep a copy of the document's group key. If the move left them alone
    // they would name the old group, so all three rows are read again after the project is
    // reopened.
    const qint32 coding = AddCoding(document, code, 0, 5, {{CodingField::Group, group}});
    const qint32 memo = AddMemo({{MemoField::Document, document}, {MemoField::GroupID, group}});
    log.Take();
    EXPECT_TRUE(Change(ObjectKind::Documents, document, ListNotifyMask::Parent, [&](ListNotifyInfo& i) {
        i.newParentTopic = ObjectKind::DocumentGroups;
        i.newParentId = other;
    }));
    const auto calls = log.Take();
    // Checks only that these calls occur, in whatever order and among others: both groups are
    // told, the one that gains and the one that loses the document.
    for (const std::string& expected : {"pane.OnObjectChanged(2," + std::to_string(other) + ")",
                                        "pane.OnObjectChanged(2," + std::to_string(group) + ")",
                                        "pane.OnObjectChanged(10," + std::to_string(coding) + ")"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
    Reopen();
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, DocumentField::GroupID), QString::number(other));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Group), QString::number(other));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::GroupID), QString::number(other));
}

TEST_F(ItemRequestTest, AMemberMovedToAnotherCodeSetTellsBoth)
{
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 first = AddRow(db(), ObjectKind::CodeSets, {{3, QStringLiteral("One")}});
    const qint32 second = AddRow(db(), ObjectKind::CodeSets, {{3, QStringLiteral("Two")}});
    const qint32 member =
        AddRow(db(), ObjectKind::CodeSetMembers, {{SetMemberField::SetID, first}, {SetMemberField::ObjectID, code}});
    log.Take();
    EXPECT_TRUE(Change(ObjectKind::CodeSetMembers, member, ListNotifyMask::Parent, [&](ListNotifyInfo& i) {
        i.newParentTopic = ObjectKind::CodeSets;
        i.newParentId = second;
    }));
    // Here the full list and its order count: first the set that receives the member, then the one
    // it left, each to the pane before the owner.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "pane.OnObjectChanged(24," + std::to_string(second) + ")",
                              "owner.OnObjectChanged(24," + std::to_string(second) + ")",
                              "pane.OnObjectChanged(24," + std::to_string(first) + ")",
                              "owner.OnObjectChanged(24," + std::to_string(first) + ")",
                          }));
}

TEST_F(ItemRequestTest, TranscriptStampsBecomeMarksOfTheSegmentsBetweenThem)
{
    // "#hh:mm:ss-t#" stamps: each ends a segment and is replaced by a blank
    // and a paragraph break.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    const QByteArray rtf = RtfOf({QStringLiteral("Intro #00:00:05-2# Anna speaks #00:01:00-0#"), QStringLiteral("End")});
    edit->StreamInRtf(&rtf, false);
    QList<TranscriptMark> marks;
    // These stamps name no media file, and "*" says that stamps were found all the same. An empty
    // result means there were none.
    EXPECT_EQ(MediaMarks::ReadTranscriptTimestamps(*edit, marks), QStringLiteral("*"));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].startChar, 0);
    EXPECT_EQ(marks[0].begin, QStringLiteral("00:00:00.000"));
    // The digit after the dash is tenths of a second, so 5-2 becomes 5.200. The end of one mark is
    // the begin of the next.
    EXPECT_EQ(marks[0].end, QStringLiteral("00:00:05.200"));
    EXPECT_EQ(marks[1].begin, QStringLiteral("00:00:05.200"));
    EXPECT_EQ(marks[1].end, QStringLiteral("00:01:00.000"));
    const QString text = edit->GetTextRange(0, edit->GetTextLength());
    // Intro keeps its own blank and gets the one that replaces the stamp, hence two. The blank
    // after the first stamp is gone, and only one break stands before End.
    EXPECT_EQ(text, QStringLiteral("Intro  \rAnna speaks  \rEnd"));
    // Each segment starts right after the break that ended the one before.
    EXPECT_EQ(text.mid(marks[1].startChar, 4), QStringLiteral("Anna"));

    // Hyperlink stamps: the media file comes from the first of them.
    const QByteArray links =
        "{\\rtf1\\ansi Start {\\field{\\*\\fldinst HYPERLINK \"file=talk.mp3 time=1500\"}{\\fldrslt [1]}}\\par "
        "Second {\\field{\\*\\fldinst HYPERLINK \"file=talk.mp3 time=4000\"}{\\fldrslt [2]}}\\par Third}";
    edit->StreamInRtf(&links, false);
    EXPECT_EQ(MediaMarks::ReadTranscriptTimestamps(*edit, marks), QStringLiteral("talk.mp3"));
    // Two links give three marks: here the text after the last stamp gets one too, with an empty
    // end. The "#" stamps above gave no mark for End.
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0].end, QStringLiteral("00:00:01.500"));
    EXPECT_EQ(marks[1].begin, QStringLiteral("00:00:01.500"));
    EXPECT_EQ(marks[1].end, QStringLiteral("00:00:04.000"));
    EXPECT_EQ(marks[2].end, QString());
    // Positions are counted in the text as shown, without the hidden HYPERLINK instructions. A
    // count that included them would point far behind these words.
    const QString visible = QStringLiteral("Start [1]\rSecond [2]\rThird");
    EXPECT_EQ(visible.mid(marks[1].startChar, 6), QStringLiteral("Second"));
    EXPECT_EQ(visible.mid(marks[2].startChar, 5), QStringLiteral("Third"));

    // The two signs enclose six letters and not the ten characters of a time, so they are no
    // stamp.
    const QByteArray none = RtfOf({QStringLiteral("No #stamps# here")});
    edit->StreamInRtf(&none, false);
    // The list still holds the three marks of the text before, so this also checks that the call
    // empties it first.
    EXPECT_EQ(MediaMarks::ReadTranscriptTimestamps(*edit, marks), QString());
    EXPECT_TRUE(marks.isEmpty());
}

/// The twelve-character stamps taken out as they were before they were
/// replaced together: one at a time, the text read again after each.
QString StampsTakenOneByOne(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks)
{
    marks.clear();
    QString reference;
    QString previous = FormatMediaTime(0);
    qint32 segmentStart = 0;
    int from = 0;
    for (;;) {
        // Read again in each round, because the replacement below shortens the text and moves what
        // follows.
        const QString current = edit.GetTextRange(0, edit.GetTextLength());
        const qsizetype first = current.indexOf(QLatin1Char('#'), from);
        if (first < 0)
            break;
        const qsizetype second = current.indexOf(QLatin1Char('#'), first + 1);
        if (second < 0)
            break;
        // Eleven apart means ten characters between the signs, as in 00:00:05-2; with both signs
        // that makes twelve.
        if (second - first != 11) {
            // Goes on from the second sign and not behind it, since it may open a real stamp: in
            // "# #00:00:05-2#" the first pair fails and the next one fits.
            from = int(second);
            continue;
        }
        QString digits = current.mid(first + 1, 10);
        // For example 00:00:05-2 becomes 00:00:05.2, and with the two zeros added below
        // 00:00:05.200, so that tenths read as milliseconds.
        digits.replace(QLatin1Char('-'), QLatin1Char('.'));
        const QString stamp = FormatMediaTime(ParseVersionSuffix(digits + QStringLiteral("00")));
        // The end lies two behind the second sign, so the character after the stamp is replaced
        // too, be it a blank, a break or the sign that opens a stamp directly behind.
        edit.SetSel(int(first), int(second) + 2);
        // Looks at the character behind the selection. If it is a break already, only a blank goes
        // in, as a second break would leave an empty paragraph.
        const bool breakFollows = second + 2 < current.size() && current.at(second + 2) == QLatin1Char('\r');
        edit.ReplaceSelText(breakFollows ? QStringLiteral(" ") : QStringLiteral(" \r"));
        marks.append({segmentStart, previous, stamp});
        previous = stamp;
        // Skips the blank and the break. This holds in both cases, because a break that was there
        // already also stands right after the blank.
        segmentStart = int(first) + 2;
        if (reference.isEmpty())
            reference = QStringLiteral("*");
        // The search goes on after the inserted blank, where the replaced stamp no longer stands.
        from = int(first) + 1;
    }
    // Text behind the last stamp gets no mark, and with no stamp at all the reference stays empty,
    // as the function under test is expected to answer.
    return reference;
}

/// RTF of random pieces: words, formatting, paragraph and line breaks,
/// stamps (some next to each other, some at the end, some across a break)
/// and pairs of "#" that are no stamps.
QByteArray RandomTranscript(std::mt19937& random)
{
    static const char* const pieces[] = {
        "Anna ", "says ", "so", "\\b ", "\\b0 ", "\\i ", "\\i0 ", "{\\ul under}", "\\par ", "\\par ", "\\line ",
        "\\tab ", "#00:00:05-2#", "#00:01:00-0#", "#12:34:56-7#", "#a#", "#", "#00:00\\par 1-0#", "{\\b #00:02:00-0#}x",
        "\\u228?", "#00:00:07-1#\\par ",
    };
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 ";
    // Between 0 and 39 pieces, so a document without any text can occur as well.
    const int count = int(random() % 40);
    for (int i = 0; i < count; ++i)
        rtf += pieces[random() % std::size(pieces)];
    return rtf + "}";
}

TEST_F(ItemRequestTest, TranscriptStampsGiveTheMarksAndTextOfTakingThemOutOneByOne)
{
    // A fixed seed: the standard defines what mt19937 yields, so a failing document comes up again
    // on the next run.
    std::mt19937 random(812);
    // Cases that chance would seldom give: stamps that touch each other, a stamp as the very end
    // of the text, and one inside a table cell.
    QList<QByteArray> sources = {
        RtfOf({QStringLiteral("#00:00:01-0##00:00:02-0##00:00:03-0#")}),
        RtfOf({QStringLiteral("ends on a stamp #00:00:09-9#")}),
        "{\\rtf1\\ansi a\\par\\trowd\\cellx1000\\cellx2000\\intbl #00:00:01-0#x\\cell b\\cell\\row\\pard "
        "c #00:00:02-0#\\par}",
    };
    for (int i = 0; i < 150; ++i)
        sources.append(RandomTranscript(random));
    // Two controls are needed because both ways change the text they read; each is loaded afresh
    // for every source.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    const std::unique_ptr<CRichEditCtrlEx> reference = CreateHiddenRichEdit();
    for (const QByteArray& rtf : std::as_const(sources)) {
        SCOPED_TRACE(rtf.toStdString());
        edit->StreamInRtf(&rtf, false);
        reference->StreamInRtf(&rtf, false);
        QList<TranscriptMark> marks;
        QList<TranscriptMark> expected;
        EXPECT_EQ(MediaMarks::ReadTranscriptTimestamps(*edit, marks), StampsTakenOneByOne(*reference, expected));
        // Ends the test if the counts differ, as the loop uses one index for both lists.
        ASSERT_EQ(marks.size(), expected.size());
        for (qsizetype m = 0; m < marks.size(); ++m) {
            EXPECT_EQ(marks[m].startChar, expected[m].startChar) << m;
            EXPECT_EQ(marks[m].begin, expected[m].begin) << m;
            EXPECT_EQ(marks[m].end, expected[m].end) << m;
        }
        EXPECT_EQ(edit->TextMap().text(), reference->TextMap().text());
        QByteArray written;
        QByteArray expectedRtf;
        // Equal text could still hide lost formatting, so the RTF written from both controls is
        // compared as well.
        edit->StreamOutRtf(&written, RtfOutOption::WithObjects);
        reference->StreamOutRtf(&expectedRtf, RtfOutOption::WithObjects);
        EXPECT_EQ(written, expectedRtf);
    }
}

TEST_F(ItemRequestTest, MediaMarksComeByStartPosition)
{
    // The later position is stored first, so the order by key is the reverse of the order by
    // start, and Load has to sort.
    for (const auto& [start, begin] : {std::pair{40, "00:00:02"}, std::pair{3, "00:00:01.250"}}) {
        AddRow(db(), ObjectKind::MediaMarks,
               {{MediaMarkField::Document, document},
                {MediaMarkField::StartChar, start},
                {MediaMarkField::Begin, QString::fromLatin1(begin)},
                {MediaMarkField::End, QStringLiteral("01:00")}});
    }
    QList<MediaTimestamp> marks;
    EXPECT_TRUE(doc.GetMediaMarks().Load(document, marks));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].startChar, 3);
    // Times are stored as text and loaded as milliseconds: 00:00:01.250 gives 1250, and the end
    // 01:00, read as minutes and seconds, gives 60000.
    EXPECT_EQ(marks[0].begin, 1250);
    EXPECT_EQ(marks[1].begin, 2000);
    EXPECT_EQ(marks[1].end, 60000);
}

}  // namespace
}  // namespace doctest
