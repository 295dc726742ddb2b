// Memos, links and media marks: free and object memos with their repair,
// memos at places in documents, a document made from a memo, memos linked
// to codes, link pairs, and media marks with their times.

#include "codingstest.h"

#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/mediamarks.h"
#include "foundation/optionsrecord.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QtEndian>

#include <functional>

using namespace doctest;

namespace {

// Fixture for the memo, link and media mark tests. Its helpers read rows straight from the store,
// so a test compares what was really written with what the document's methods returned.
class MemosLinksTest : public CodingsTest {
protected:
    qint32 Int(qint32 topic, qint32 key, qint32 field) { return db().GetIntValue(topic, key, field); }
    // Packs the ids as consecutive little-endian 32-bit words, the layout these tests store in a
    // memo's Codewords column. The ids 1 and 258 give the eight bytes 01 00 00 00 02 01 00 00.
    static QByteArray CodeIds(std::initializer_list<qint32> ids)
    {
        QByteArray bytes;
        for (const qint32 id : ids) {
            char word[4];
            qToLittleEndian(id, word);
            bytes.append(word, 4);
        }
        return bytes;
    }
    // Runs the stored RTF through a hidden rich edit and reads the text back, so a test can
    // compare words and paragraph breaks without depending on the RTF markup. Each break comes
    // back as a single \r.
    QString PlainTextOf(qint32 documentId)
    {
        const QByteArray rtf = BlobOf(db(), ObjectKind::Documents, documentId, DocumentField::Text);
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        edit->StreamInRtf(&rtf, false);
        return edit->GetTextRange(0, edit->GetTextLength());
    }
    // Builds one end of a link without an ID; AddLink fills that in. A partner of 0 means the end
    // is free to be paired, -1 marks a link that leaves the project. The anchor text is not empty,
    // so a test can see where AddLink puts it.
    LinkRecord LinkAt(qint32 inDocument, qint32 start, qint32 finish, qint32 partner = 0)
    {
        LinkRecord record;
        record.TextID = inDocument;
        record.StartChar = start;
        record.FinishChar = finish;
        record.LinkID = partner;
        record.Text = "anchor";
        return record;
    }
};

/// Counts the memo rows read whole, their texts with them.
class MemoRowsEngine : public ProjectDataEngine {
public:
    // Tests set this to 0 just before the call they measure, so that rows read earlier, for
    // instance while the project was opened, do not count.
    int memoRows = 0;
    // Counts before it delegates, so a read that then fails is counted too. A row without a table
    // is passed on uncounted.
    bool ReadRecord(RowBuffer& row) override
    {
        if (row.GetTable() && row.GetTable()->GetTopicId() == ObjectKind::Memos)
            ++memoRows;
        return ProjectDataEngine::ReadRecord(row);
    }
};

}  // namespace

// ---- Memos -----------------------------------------------------------------------

TEST_F(MemosLinksTest, AFreeMemoTakesItsDefaultsAndIsAnnounced)
{
    // The empty title, empty author and invalid date each ask for a default. The default title
    // contains the memo's own id, so it depends on the key the new row receives.
    const qint32 memo = doc.GetMemosAndLinks().NewMemo(QString(), QString(), QDateTime(), "{\\rtf1 body}");
    ASSERT_NE(memo, 0);
    EXPECT_EQ(log.Take(), Calls{"pane.OnObjectAdded(11," + N(memo) + ",0,0,0,1)"});
    EXPECT_EQ(Field(ObjectKind::Memos, memo, MemoField::Title), QStringLiteral("Memo %1").arg(memo));
    EXPECT_EQ(Field(ObjectKind::Memos, memo, MemoField::Author), QStringLiteral("Ada"));
    EXPECT_EQ(Field(ObjectKind::Memos, memo, MemoField::Source), QStringLiteral("0"));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Memos, memo, MemoField::Text), QByteArray("{\\rtf1 body}"));
    // An 80 character title is stored cut to its first 63 characters; the creation still succeeds.
    const qint32 named = doc.GetMemosAndLinks().NewMemo(QString(80, QLatin1Char('t')), QStringLiteral("Bo"),
                                     QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), {});
    EXPECT_EQ(Field(ObjectKind::Memos, named, MemoField::Title), QString(63, QLatin1Char('t')));
    EXPECT_EQ(Field(ObjectKind::Memos, named, MemoField::Author), QStringLiteral("Bo"));
    EXPECT_TRUE(Field(ObjectKind::Memos, named, MemoField::Date).contains(QLatin1String("2020")));

    // With inserts into the memo table refused, every way of making a memo must return 0 and leave
    // the owners as they were: no memo id on the code and no raised count on the document. A
    // half-done write would leave an owner naming a memo that does not exist.
    ExpectRefusedWrite(RefuseInsert("Memos"), [&] {
        EXPECT_EQ(doc.GetMemosAndLinks().NewMemo(QStringLiteral("x"), QString(), QDateTime(), {}), 0);
        // Starts as true so that the check for false proves the failing call wrote the flag.
        bool created = true;
        EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created, true, {}), 0);
        EXPECT_FALSE(created);
        EXPECT_EQ(doc.GetMemosAndLinks().NewDocumentMemo(document, 1, 5, 1), 0);
        EXPECT_EQ(doc.GetMemosAndLinks().GetProjectMemo(created, true, {}), 0);
        EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::MemoID), 0);
        EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 0);
    });
}

TEST_F(MemosLinksTest, ObjectMemosAreMadeOnlyWhenAskedAndFoundAgain)
{
    ASSERT_TRUE(doc.NewDocumentSetFromGroup(group));
    // The last keys belong to the set just made, which holds as long as nothing else adds rows in
    // between. The set's two members have consecutive keys, so member is the other document and
    // member - 1 the first one.
    const qint32 set = db().GetLastKey(ObjectKind::DocumentSets);
    const qint32 member = db().GetLastKey(ObjectKind::DocumentSetMembers);
    log.Take();
    // One entry for each kind of owner: how to ask for its memo, where the owner keeps the memo
    // id, and which memo field points back to the owner. Sets use the same MemoID field constant
    // as groups.
    const struct {
        const char* name;
        std::function<qint32(bool&, bool)> get;
        qint32 topic;
        qint32 id;
        qint32 memoField;
        qint32 ownerField;
        qint32 source;
    } cases[] = {
        {"code", [&](bool& c, bool create) { return doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, c, create, "{\\rtf1 j}"); }, ObjectKind::Codes,
         joy, CodeField::MemoID, MemoField::Code, MemoSource::Code},
        {"document", [&](bool& c, bool create) { return doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, document, c, create, {}); },
         ObjectKind::Documents, document, DocumentField::MemoID, MemoField::Document, MemoSource::Document},
        {"group", [&](bool& c, bool create) { return doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::DocumentGroups, group, c, create, {}); },
         ObjectKind::DocumentGroups, group, GroupField::MemoID, MemoField::GroupID, MemoSource::DocumentGroup},
        {"set", [&](bool& c, bool create) { return doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::DocumentSets, set, c, create, {}); }, ObjectKind::DocumentSets, set,
         GroupField::MemoID, MemoField::SetID, MemoSource::DocumentSet},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        bool created = true;
        // Asking without leave to create returns 0, clears the flag and announces nothing.
        EXPECT_EQ(test.get(created, false), 0);
        EXPECT_FALSE(created);
        EXPECT_EQ(log.Take(), Calls{});
        const qint32 memo = test.get(created, true);
        ASSERT_NE(memo, 0);
        EXPECT_TRUE(created);
        // The new memo is announced before its owner is reported as changed.
        EXPECT_EQ(log.Take(), Join({{"pane.OnObjectAdded(11," + N(memo) + ",0,0,0,1)"}, Changed(test.topic, test.id)}));
        EXPECT_EQ(Int(test.topic, test.id, test.memoField), memo);
        EXPECT_EQ(Int(ObjectKind::Memos, memo, test.ownerField), test.id);
        // A position of -1 marks a memo that belongs to the whole object; a memo at a place in a
        // document holds a real position there instead.
        EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Pos), -1);
        EXPECT_EQ(Int(ObjectKind::Memos, memo, MemoField::Source), test.source);
        // Owner and memo now name each other, so a second request finds the same memo even though
        // creating is allowed.
        EXPECT_EQ(test.get(created, true), memo);
        EXPECT_FALSE(created);
    }
    const qint32 documentMemo = Int(ObjectKind::Documents, document, DocumentField::MemoID);
    // A document's own memo is included in its memo count, and the memo also takes over the
    // document's group.
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);
    EXPECT_EQ(Int(ObjectKind::Memos, documentMemo, MemoField::GroupID), group);
    EXPECT_EQ(BlobOf(db(), ObjectKind::Memos, Int(ObjectKind::Codes, joy, CodeField::MemoID), MemoField::Text),
              QByteArray("{\\rtf1 j}"));
    bool created = false;
    log.Take();
    // A set member stands for its document, so the answer is that document's memo id. No memo is
    // made here: the log shows just the two documents as changed.
    EXPECT_EQ(doc.GetMemosAndLinks().GetSetMemberMemo(member, created), Int(ObjectKind::Documents, other, DocumentField::MemoID));
    EXPECT_EQ(doc.GetMemosAndLinks().GetSetMemberMemo(member - 1, created), documentMemo);
    EXPECT_EQ(log.Take(), Join({Changed(5, other), Changed(5, document)}));
    // A code that does not exist gets no memo, even when creating is allowed.
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, dread + 30, created, true), 0);

    // The project memo, kept under its key.
    EXPECT_EQ(doc.GetMemosAndLinks().GetProjectMemo(created, false), 0);
    const qint32 project = doc.GetMemosAndLinks().GetProjectMemo(created, true);
    EXPECT_TRUE(created);
    EXPECT_EQ(doc.GetMemosAndLinks().ProjectMemo(), project);
    Reopen();
    // After reopening, the project memo can be found only through what was saved, which shows that
    // its id was stored and not merely held in memory.
    EXPECT_EQ(doc.GetMemosAndLinks().GetProjectMemo(created, false), project);
    const qint32 joyMemo = Int(ObjectKind::Codes, joy, CodeField::MemoID);
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created), joyMemo);
    EXPECT_NE(joyMemo, 0);
    // The requests since then and the reopening have not counted the document's memo a second
    // time.
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);
    // Deleting the document's memo through the store counts it out again.
    QList<ObjectRef> removed, changed;
    ASSERT_TRUE(db().DeleteRow(ObjectKind::Memos, documentMemo, removed, changed));
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 0);
}

TEST_F(MemosLinksTest, AMemoThatLostItsOwnerIsAttachedAgainUnlessAnotherHoldsIt)
{
    bool created = false;
    const qint32 fearMemo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, fear, created, true);
    const qint32 free = doc.GetMemosAndLinks().NewMemo(QStringLiteral("loose"), QString(), QDateTime(), {});
    const qint32 placed = doc.GetMemosAndLinks().NewDocumentMemo(document, 1, 4, 1);
    // Writes a memo id into the owner's row directly. The memo itself is not touched, so the two
    // rows disagree, which is the state GetObjectMemo has to repair. The ASSERTs leave just this
    // lambda, not the test.
    const auto pointMemoId = [&](qint32 topic, qint32 id, qint32 field, qint32 memo) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(topic, id, row, false));
        ASSERT_TRUE(rowfields::SetInt(row, field, memo));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    };
    // Joy names the free memo, which names no one: it becomes Joy's.
    pointMemoId(ObjectKind::Codes, joy, CodeField::MemoID, free);
    log.Take();
    // The repair completes the missing half: the memo gets the code's id and position -1. The flag
    // stays false because a memo was attached, not made, and both rows are announced, the memo
    // first.
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created), free);
    EXPECT_FALSE(created);
    EXPECT_EQ(Int(ObjectKind::Memos, free, MemoField::Code), joy);
    EXPECT_EQ(Int(ObjectKind::Memos, free, MemoField::Pos), -1);
    EXPECT_EQ(log.Take(), Join({Changed(11, free), Changed(8, joy)}));

    // Dread names Fear's memo and the other document a memo placed in the
    // first: both stay where they are, and the askers forget them.
    pointMemoId(ObjectKind::Codes, dread, CodeField::MemoID, fearMemo);
    pointMemoId(ObjectKind::Documents, other, DocumentField::MemoID, placed);
    // Fear's memo already names Fear, so Dread's claim fails: the answer is 0 and Dread's field is
    // cleared. Attaching it would have left two codes sharing one memo.
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, dread, created), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::MemoID), 0);
    EXPECT_EQ(Int(ObjectKind::Memos, fearMemo, MemoField::Code), fear);
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, other, created), 0);
    EXPECT_EQ(Int(ObjectKind::Documents, other, DocumentField::MemoID), 0);
    // The placed memo keeps position 4 and the first document still counts it once, so the refused
    // claim has changed neither.
    EXPECT_EQ(Int(ObjectKind::Memos, placed, MemoField::Pos), 4);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);

    // A document that names a free memo counts it once attached.
    pointMemoId(ObjectKind::Documents, other, DocumentField::MemoID, fearMemo + 10);
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, other, created), 0);
    const qint32 loose = doc.GetMemosAndLinks().NewMemo(QStringLiteral("loose 2"), QString(), QDateTime(), {});
    pointMemoId(ObjectKind::Documents, other, DocumentField::MemoID, loose);
    EXPECT_EQ(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, other, created), loose);
    EXPECT_EQ(Int(ObjectKind::Documents, other, DocumentField::Memos), 1);
    EXPECT_EQ(Int(ObjectKind::Memos, loose, MemoField::GroupID), group);
}

TEST_F(MemosLinksTest, AMemoAtAPlaceInADocument)
{
    // The arguments after the document are page 2, position 17 and paragraph 3, as the stored
    // fields below confirm.
    const qint32 memo = doc.GetMemosAndLinks().NewDocumentMemo(document, 2, 17, 3);
    ASSERT_NE(memo, 0);
    EXPECT_EQ(log.Take(), Join({{"pane.OnObjectAdded(11," + N(memo) + ",0,5," + N(document) + ",1)"},
                                Changed(5, document)}));
    const std::vector<std::pair<qint32, QString>> fields = {
        {MemoField::Title, QStringLiteral("Memo %1").arg(memo)}, {MemoField::Author, QStringLiteral("Ada")},
        {MemoField::Page, QStringLiteral("2")},  {MemoField::Pos, QStringLiteral("17")},
        {MemoField::Paragraph, QStringLiteral("3")}, {MemoField::Source, QStringLiteral("1")},
        {MemoField::Document, QString::number(document)}, {MemoField::GroupID, QString::number(group)}};
    for (const auto& [field, value] : fields)
        EXPECT_EQ(Field(ObjectKind::Memos, memo, field), value) << "field " << field;
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);
    // A place is taken when document, page, position and title all match an existing memo. The
    // next three checks change one of them each, and a different letter case in the title is
    // already enough to make the place free.
    EXPECT_FALSE(doc.GetMemosAndLinks().IsMemoPlaceFree(document, 2, 17, QStringLiteral("Memo %1").arg(memo)));
    EXPECT_TRUE(doc.GetMemosAndLinks().IsMemoPlaceFree(document, 2, 17, QStringLiteral("memo %1").arg(memo)));
    EXPECT_TRUE(doc.GetMemosAndLinks().IsMemoPlaceFree(document, 1, 17, QStringLiteral("Memo %1").arg(memo)));
    EXPECT_TRUE(doc.GetMemosAndLinks().IsMemoPlaceFree(other, 2, 17, QStringLiteral("Memo %1").arg(memo)));
    // A place in a document that does not exist yields 0 and no memo.
    EXPECT_EQ(doc.GetMemosAndLinks().NewDocumentMemo(other + 20, 1, 1, 1), 0);
    Reopen();
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Memos), 1);
    EXPECT_EQ(Field(ObjectKind::Memos, memo, MemoField::Pos), QStringLiteral("17"));
}

TEST_F(MemosLinksTest, ADocumentMadeFromAMemoStartsWithItsHeading)
{
    const QByteArray body = RtfOf({QStringLiteral("Body text.")});
    const qint32 memo = doc.GetMemosAndLinks().NewMemo(QStringLiteral("Ideas"), QStringLiteral("Bo"),
                                    QDateTime(QDate(2021, 3, 4), QTime(5, 6, 0)), body);
    log.Take();
    const qint32 made = doc.GetMemosAndLinks().NewDocumentFromMemo(memo);
    ASSERT_NE(made, 0);
    EXPECT_EQ(log.Take(), Calls{"pane.OnObjectAdded(5," + N(made) + ",0,2,0,1)"});
    EXPECT_EQ(Field(ObjectKind::Documents, made, DocumentField::Name), QStringLiteral("Ideas"));
    // The heading shows the date in the short format of the current locale, so the expected text
    // is built the same way; a fixed string would fail on machines with other settings.
    const QString date = QLocale().toString(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 0)), QLocale::ShortFormat);
    // Title, author and date each take a line that ends in a space, then comes a line holding one
    // space, then the memo's body.
    EXPECT_EQ(PlainTextOf(made), QStringLiteral("Ideas \rBo \r") + date + QStringLiteral(" \r \rBody text."));
    EXPECT_TRUE(BlobOf(db(), ObjectKind::Documents, made, DocumentField::Text).contains("Verdana"));
    EXPECT_EQ(doc.GetMemosAndLinks().NewDocumentFromMemo(memo + 40), 0);
}

TEST_F(MemosLinksTest, MemosLinkedToCodes)
{
    const qint32 a = doc.GetMemosAndLinks().NewMemo(QStringLiteral("a"), QString(), QDateTime(), {});
    const qint32 b = doc.GetMemosAndLinks().NewMemo(QStringLiteral("b"), QString(), QDateTime(), {});
    const qint32 c = doc.GetMemosAndLinks().NewMemo(QStringLiteral("c"), QString(), QDateTime(), {});
    // Stores the bytes as given, without going through the document, so that a damaged list can be
    // tried. The commit has to include blobs, since Codewords is one.
    const auto link = [&](qint32 memo, const QByteArray& ids) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, memo, row, false));
        ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Codewords, ids));
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    };
    link(a, CodeIds({joy, fear}));
    link(b, CodeIds({dread}) + "xy");  // two stray bytes are no code
    link(c, CodeIds({dread + 90}));
    QList<qint32> ids;
    EXPECT_TRUE(doc.GetMemosAndLinks().CollectMemosOfCode(fear, ids));
    EXPECT_EQ(ids, QList<qint32>{a});
    doc.GetRetrievalSettings().l4 = true;
    // The second list replaces the first instead of extending it: a appears once. Memo b joins
    // because it names dread, a subcode of fear.
    EXPECT_TRUE(doc.GetMemosAndLinks().CollectMemosOfCode(fear, ids));
    EXPECT_EQ(ids, (QList<qint32>{a, b}));
    // Memo c is left out: its column is not empty, but the one id in it belongs to no existing
    // code.
    EXPECT_TRUE(doc.GetMemosAndLinks().CollectCodeMemos(ids));
    EXPECT_EQ(ids, (QList<qint32>{a, b}));
    EXPECT_EQ(doc.GetMemoCodes(b), QList<qint32>{dread});
}

// The lists of memos by the codes they are linked to read the column of
// the links, never a memo's row with its text: on a large project a row
// each, text inflated, took minutes.
TEST_F(MemosLinksTest, MemosAreFoundByTheirCodesWithoutReadingAnyMemoText)
{
    MemosAndLinks& memos = doc.GetMemosAndLinks();
    // Gives each memo a body of about 6200 bytes, the text that the lookups must not read.
    const QByteArray rtf = "{\\rtf1 " + QByteArray("Notes on the second interview. ").repeated(200) + "}";
    QList<qint32> many(19, dread + 90);  // long enough to be stored compressed
    // Joy comes last of the 20 ids, so it is found only if the column is unpacked and scanned to
    // its end.
    many.append(joy);
    const struct {
        const char* title;
        QList<qint32> codes;
    } made[] = {{"free", {}}, {"two codes", {joy, fear}}, {"subcode", {dread}},
                {"many", many}, {"gone code", {dread + 90}}};
    QList<qint32> ids;
    for (const auto& memo : made) {
        MemoEdit edit;
        edit.ID = memos.NewMemo(QString::fromUtf8(memo.title), QString(), QDateTime(), rtf);
        edit.Parts = MemoEdit::CodesPart;
        edit.Codewords = memo.codes;
        ASSERT_TRUE(edit.ID && memos.StoreMemo(edit)) << memo.title;
        ids.append(edit.ID);
    }
    const qint32 twoCodes = ids[1], subcode = ids[2], manyCodes = ids[3];
    QByteArray stored;
    // Makes sure the long list really was stored compressed; otherwise the lookups below would not
    // exercise unpacking.
    ASSERT_TRUE(db().ReadStoredBlob(ObjectKind::Memos, manyCodes, MemoField::Codewords, stored));
    EXPECT_TRUE(stored.startsWith("*ZIP*"));

    frame.ExitCommand();
    auto engine = std::make_unique<MemoRowsEngine>();
    // The document takes ownership of the engine when it opens the project, so this plain pointer
    // is valid only while the document keeps that engine.
    MemoRowsEngine* counting = engine.get();
    ASSERT_TRUE(engine->Open(path));
    ASSERT_TRUE(doc.OpenProject(std::move(engine), false));
    const auto ofCode = [&memos](qint32 code) {
        // The list starts with a stray -1, so a call that appended without clearing would fail the
        // comparison.
        QList<qint32> found{-1};
        EXPECT_TRUE(memos.CollectMemosOfCode(code, found));
        return found;
    };
    // Asking for the id of a missing code still finds the memos that name it, while the list for
    // any code drops the memo with no other id. The memo with 19 repeats of one id is listed once.
    const struct {
        const char* what;
        bool subcodes;
        std::function<QList<qint32>()> list;
        QList<qint32> expected;
    } cases[] = {
        {"of joy", false, [&] { return ofCode(joy); }, {twoCodes, manyCodes}},
        {"of fear", false, [&] { return ofCode(fear); }, {twoCodes}},
        {"of fear with its subcode", true, [&] { return ofCode(fear); }, {twoCodes, subcode}},
        {"of a code gone", false, [&] { return ofCode(dread + 90); }, {manyCodes, ids[4]}},
        {"of any code",
         false,
         [&] {
             QList<qint32> found;
             EXPECT_TRUE(memos.CollectCodeMemos(found));
             return found;
         },
         {twoCodes, subcode, manyCodes}},
    };
    for (const auto& c : cases) {
        doc.GetRetrievalSettings().l4 = c.subcodes;
        counting->memoRows = 0;
        // The listing runs inside this check, so the counter can be compared only after it.
        EXPECT_EQ(c.list(), c.expected) << c.what;
        EXPECT_EQ(counting->memoRows, 0) << c.what;
    }
    // The codes come back in stored order with the repeats kept. This call stands after the loop,
    // outside the counted reads.
    EXPECT_EQ(doc.GetMemoCodes(manyCodes), many);
}

// ---- Links -----------------------------------------------------------------------

TEST_F(MemosLinksTest, TwoEndsMakeALinkAndTheThirdWaits)
{
    LinkRecord first = LinkAt(document, 0, 5);
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(first));
    // No other end was waiting, so this one stays unpaired with partner 0. AddLink also empties
    // the record's text once the row holds it.
    EXPECT_EQ(first.LinkID, 0);
    EXPECT_TRUE(first.Text.isEmpty());
    EXPECT_EQ(log.Take(), Calls{"pane.OnObjectAdded(12," + N(first.ID) + ",0,5," + N(document) + ",1)"});
    // A link to a file or address never pairs.
    LinkRecord external = LinkAt(other, 1, 3, -1);
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(external));
    EXPECT_EQ(Int(ObjectKind::Links, first.ID, LinkField::LinkID), 0);
    log.Take();

    LinkRecord second = LinkAt(other, 10, 20);
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(second));
    // The new end takes the waiting one as partner and both rows are written, so each names the
    // other. The older end is announced as changed before the new one as added.
    EXPECT_EQ(second.LinkID, first.ID);
    EXPECT_EQ(Int(ObjectKind::Links, first.ID, LinkField::LinkID), second.ID);
    EXPECT_EQ(Int(ObjectKind::Links, second.ID, LinkField::LinkID), first.ID);
    EXPECT_EQ(Int(ObjectKind::Links, external.ID, LinkField::LinkID), -1);
    EXPECT_EQ(log.Take(), Join({Changed(12, first.ID),
                                {"pane.OnObjectAdded(12," + N(second.ID) + ",0,5," + N(other) + ",1)"}}));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Links, second.ID, LinkField::Text), QByteArray("anchor"));
    LinkRecord third = LinkAt(document, 30, 40);
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(third));
    // The earlier pair is complete and the external link holds -1, so no end with partner 0 was
    // left for the third.
    EXPECT_EQ(third.LinkID, 0);

    // Only an equal range blocks a place: 10 to 20 is taken by the second end, while 10 to 21 is
    // free although the two overlap.
    EXPECT_FALSE(doc.GetMemosAndLinks().IsLinkPlaceFree(other, 1, 10, 20, 0, 0));
    EXPECT_TRUE(doc.GetMemosAndLinks().IsLinkPlaceFree(other, 1, 10, 21, 0, 0));
    LinkRecord nowhere = LinkAt(other + 30, 0, 1);
    EXPECT_FALSE(doc.GetMemosAndLinks().AddLink(nowhere));

    LinkRecord moved = LinkAt(other, 12, 22);
    moved.ID = second.ID;
    moved.Text = "moved";
    log.Take();
    // The row is found by the record's ID, so the same record with an ID that no link has is
    // refused below.
    EXPECT_TRUE(doc.GetMemosAndLinks().UpdateLink(moved));
    EXPECT_EQ(log.Take(), Changed(12, second.ID));
    EXPECT_EQ(Int(ObjectKind::Links, second.ID, LinkField::StartChar), 12);
    EXPECT_EQ(BlobOf(db(), ObjectKind::Links, second.ID, LinkField::Text), QByteArray("moved"));
    moved.ID = third.ID + 10;
    EXPECT_FALSE(doc.GetMemosAndLinks().UpdateLink(moved));

    Reopen();
    EXPECT_EQ(Int(ObjectKind::Links, first.ID, LinkField::LinkID), second.ID);
    // The four rows are the first, external, second and third links; the refused calls added none.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Links), 4);
}

TEST_F(MemosLinksTest, DeletingALinkTakesItsPartnerAndTheMapLinksNamingThem)
{
    LinkRecord first = LinkAt(document, 0, 5);
    LinkRecord second = LinkAt(other, 10, 20);
    LinkRecord waiting = LinkAt(document, 30, 40, 0);
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(first) && doc.GetMemosAndLinks().AddLink(second));
    ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(waiting));
    // The deleted pair is named in the second field alone, and 99 in the first is no link. Naming
    // either end in either field is enough for a map link to go.
    const qint32 onMap =
        AddRow(db(), ObjectKind::MapLinks, {{MapLinkField::FirstLink, 99}, {MapLinkField::SecondLink, second.ID}});
    const qint32 elsewhere = AddRow(db(), ObjectKind::MapLinks, {{MapLinkField::FirstLink, waiting.ID}});
    log.Take();

    EXPECT_TRUE(doc.DeleteLink(first.ID));
    // The two ends reach the panes together, then the owner, each.
    const std::string partner = N(second.ID);
    const std::string link = N(first.ID);
    EXPECT_EQ(log.Take(), Join({{"pane.OnObjectDeleted(12," + partner + ")", "pane.OnObjectDeleted(12," + link + ")",
                                 "owner.OnObjectDeleted(12," + partner + ")", "owner.OnObjectDeleted(12," + link + ")"},
                                Deleted(21, onMap)}));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Links), 1);
    EXPECT_TRUE(db().HasRow(ObjectKind::MapLinks, elsewhere));
    EXPECT_FALSE(doc.DeleteLink(first.ID));

    // The waiting end has no partner, so it goes alone with its map link. The next call returns
    // false because no link is left, which lets a caller repeat the call until the table is empty.
    EXPECT_TRUE(doc.GetMemosAndLinks().DeleteFirstLink());
    EXPECT_FALSE(db().HasRow(ObjectKind::Links, waiting.ID));
    EXPECT_FALSE(db().HasRow(ObjectKind::MapLinks, elsewhere));
    EXPECT_FALSE(doc.GetMemosAndLinks().DeleteFirstLink());
    Reopen();
    EXPECT_EQ(db().GetRowCount(ObjectKind::Links), 0);
}

// ---- Media marks ---------------------------------------------------------------

TEST_F(MemosLinksTest, MediaMarksAreStoredAndKeepTheirTimesWithoutGaps)
{
    EXPECT_TRUE(doc.GetMediaMarks().Add(document, {{0, 0, 0, QStringLiteral("00:00:00.000"), QStringLiteral("00:00:05.000")},
                                             {0, 3, 18, QStringLiteral("00:00:05.000"), QStringLiteral("00:00:09.500")}}));
    EXPECT_FALSE(doc.GetMediaMarks().Add(other + 30, {{}}));
    // Add stores its marks without announcing them; the refused call for a missing document is
    // silent as well.
    EXPECT_EQ(log.Take(), Calls{});
    QList<MediaTimestamp> marks;
    ASSERT_TRUE(doc.GetMediaMarks().Load(document, marks));
    ASSERT_EQ(marks.size(), 2);
    MediaMarkRecord record;
    ASSERT_TRUE(doc.GetMediaMarks().Get(marks.at(1).id, record));
    EXPECT_EQ(record.State, 3);
    EXPECT_EQ(record.StartChar, 18);
    EXPECT_EQ(record.End, QStringLiteral("00:00:09.500"));
    EXPECT_FALSE(doc.GetMediaMarks().Get(marks.at(1).id + 10, record));

    // One entry updated, one new, stored together.
    marks[1].end = 10000;
    // Times are in milliseconds: 3723004 is 3600000 + 120000 + 3000 + 4, stored as 01:02:03.004.
    // The mark begins at 10000, where the one before now ends, so there is no gap.
    marks.append({0, 42, 10000, 3723004});
    // The last argument lists the positions in marks to be written. Entry 1 has an id and is
    // updated, entry 2 has id 0 and is inserted, and its new id is put back into the list.
    EXPECT_TRUE(doc.GetMediaMarks().Store(document, marks, {1, 2}));
    const qint32 added = marks.at(2).id;
    ASSERT_NE(added, 0);
    EXPECT_EQ(log.Take(), Join({Changed(26, marks.at(1).id),
                                {"pane.OnObjectAdded(26," + N(added) + "," + N(marks.at(1).id) + ",5," + N(document) + ",1)",
                                 "pane.SelectObject(26," + N(added) + ",0)"}}));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, added, MediaMarkField::End), QStringLiteral("01:02:03.004"));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, marks.at(1).id, MediaMarkField::End), QStringLiteral("00:00:10.000"));
    // The mark was added with State 3; storing it from a time entry sets the state to 0.
    EXPECT_EQ(Field(ObjectKind::MediaMarks, marks.at(1).id, MediaMarkField::State), QStringLiteral("0"));

    // The middle mark: the one before takes over its end.
    EXPECT_TRUE(doc.GetMediaMarks().Delete(marks.at(1).id));
    EXPECT_EQ(log.Take(), Join({Deleted(26, marks.at(1).id), Changed(26, marks.at(0).id)}));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, marks.at(0).id, MediaMarkField::End), QStringLiteral("00:00:10.000"));
    // The first mark: the next one starts at 0.
    EXPECT_TRUE(doc.GetMediaMarks().Delete(marks.at(0).id));
    // Both the text position and the time move to the start: 42 becomes 0 and 00:00:10.000 becomes
    // 00:00:00.000.
    EXPECT_EQ(Field(ObjectKind::MediaMarks, added, MediaMarkField::StartChar), QStringLiteral("0"));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, added, MediaMarkField::Begin), QStringLiteral("00:00:00.000"));
    // The only mark stays.
    log.Take();
    EXPECT_FALSE(doc.GetMediaMarks().Delete(added));
    EXPECT_FALSE(doc.GetMediaMarks().Delete(added + 10));
    EXPECT_EQ(log.Take(), Calls{});
    // This call removes the row itself and does not apply the rule that keeps a document's last
    // mark.
    EXPECT_TRUE(doc.DeleteMediaMarkRow(added));
    EXPECT_EQ(log.Take(), Deleted(26, added));
    Reopen();
    EXPECT_EQ(db().GetRowCount(ObjectKind::MediaMarks), 0);
}

TEST_F(MemosLinksTest, ARefusedMarkWriteLeavesNoIdsBehind)
{
    ExpectRefusedWrite(RefuseInsert("MediaMarks"), [&] {
        QList<MediaTimestamp> marks{{0, 0, 0, 1000}, {0, 5, 1000, 2000}};
        EXPECT_FALSE(doc.GetMediaMarks().Store(document, marks, {0, 1}));
        // Ids given out during a failed store must be taken back. An entry that kept one would
        // look like an existing mark the next time the list is stored.
        EXPECT_EQ(marks.at(0).id, 0);
        EXPECT_EQ(marks.at(1).id, 0);
        EXPECT_FALSE(doc.GetMediaMarks().Add(document, {{0, 0, 0, QStringLiteral("a"), QStringLiteral("b")}}));
    });
}

TEST_F(MemosLinksTest, TimeMarkTexts)
{
    // The file must come before the time. Quotes and outer spaces are dropped, &amp; is decoded,
    // and the time is read as milliseconds with trailing letters ignored, so 250ms gives
    // 00:00:00.250. A missing part or a time without digits is refused.
    const struct {
        const char* text;
        bool ok;
        const char* file;
        const char* time;
    } cases[] = {
        {"file=\"talk.mp3\" time=\"3723004\"", true, "talk.mp3", "01:02:03.004"},
        {"  file= a &amp; b.wav  time= 1500 ", true, "a & b.wav", "00:00:01.500"},
        {"file=x.mp3 time=250ms", true, "x.mp3", "00:00:00.250"},
        {"file=x.mp3", false, "", ""},
        {"time=5 file=x.mp3", false, "", ""},
        {"file=x.mp3 time=", false, "", ""},
        {"file=x.mp3 time=abc", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        QString file = QStringLiteral("unchanged");
        QString time = QStringLiteral("unchanged");
        EXPECT_EQ(MediaMarks::ParseTimeMark(QString::fromUtf8(test.text), file, time), test.ok);
        // File and time are compared only for accepted texts; what a refused text leaves in them
        // is not fixed by this test.
        if (test.ok) {
            EXPECT_EQ(file, QString::fromUtf8(test.file));
            EXPECT_EQ(time, QString::fromUtf8(test.time));
        }
    }
}
