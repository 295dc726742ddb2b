// The document stores the browser's edits of a document as one change: all
// of it, announced once, or nothing of it.

#include "codingstest.h"
#include "document/documentedits.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

namespace doctest {
namespace {

class DocumentEditsTest : public CodingsTest {
protected:
    void SetUp() override
    {
        CodingsTest::SetUp();
        moved = Code(joy, 0, 5);
        removed = Code(fear, 18, 24);
        memo = doc.GetMemosAndLinks().NewDocumentMemo(document, 1, 5, 1);
        // A link between "beta" and "Third", the second end pairing with
        // the first.
        for (const auto& [start, finish] : {std::pair(6, 10), std::pair(41, 46)}) {
            LinkRecord link;
            link.TextID = document;
            link.StartChar = start;
            link.FinishChar = finish;
            ASSERT_TRUE(doc.GetMemosAndLinks().AddLink(link));
            ends.append(link);
        }
        ASSERT_TRUE(moved && removed && memo);
        ASSERT_EQ(db().GetIntValue(ObjectKind::Links, ends[0].ID, LinkField::LinkID), ends[1].ID);
        log.Take();
    }

    /// A link end moved by three, as the browser hands it over.
    static DocumentEdits::LinkEdit Moved(LinkRecord link)
    {
        link.StartChar += 3;
        link.FinishChar += 3;
        return {link, false};
    }

    /// Two words typed at the start: the text grows, the first coding, the
    /// memo and the link's first end move with it, the second coding was
    /// cut away.
    DocumentEdits Edits()
    {
        DocumentEdits edits;
        edits.document = document;
        edits.text = RtfOf({QStringLiteral("So Alpha beta gamma."), QStringLiteral("Second paragraph here."),
                            QStringLiteral("Third one.")});
        edits.length = kTextLength + 3;
        edits.lengthChanged = true;
        CodingRecord coding;
        RowBuffer row;
        EXPECT_TRUE(db().ReadRow(ObjectKind::Codings, moved, row, true));
        coding.CopyFrom(row, true);
        coding.StartChar = 3;
        coding.FinishChar = 8;
        edits.codings.append({coding, false});
        CodingRecord gone;
        gone.ID = removed;
        edits.codings.append({gone, true});
        edits.memos.append({memo, 8, 1});
        edits.links.append(Moved(ends[0]));
        edits.textEdits.append({0, 0, 3});
        return edits;
    }

    qint32 moved = 0;
    qint32 removed = 0;
    qint32 memo = 0;
    QList<LinkRecord> ends;
};

TEST_F(DocumentEditsTest, TheEditsAreStoredTogetherAndTheDocumentAnnounced)
{
    ASSERT_TRUE(doc.CommitDocumentEdits(Edits()));
    const Calls calls = log.Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()), Changed(ObjectKind::Documents, document));
    Reopen();
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, document, DocumentField::Size), kTextLength + 3);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, moved, CodingField::StartChar), 3);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, moved, CodingField::FinishChar), 8);
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, removed));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Pos), 8);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, ends[0].ID, LinkField::StartChar), 9);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, ends[0].ID, LinkField::FinishChar), 13);
}

// Whichever write the file refuses (the text first, a coding in the middle,
// a memo place and a link later, the undo records that follow the codings
// last), nothing of the edits stays: neither in the file nor in memory, and
// the windows hear of nothing, not even of what was written before.
TEST_F(DocumentEditsTest, AFailedCommitLeavesTheProjectUnchanged)
{
    const struct {
        const char* table;
        bool inserted = false;  // the write refused adds or replaces a row
    } cases[] = {{"Texts"}, {"Codings"}, {"Memos"}, {"Links"}, {"sys_CodingUndo", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ExpectRefusedWrite(c.inserted ? RefuseInsert(c.table) : RefuseUpdate(c.table), [&] {
            const QStringList before = Snapshot();
            EXPECT_FALSE(doc.CommitDocumentEdits(Edits()));
            EXPECT_EQ(Snapshot(), before);
            EXPECT_EQ(log.Take(), Calls{});
        });
    }
}

// An end of a link deleted takes the link that names it as its partner, as
// Delete link does; that link is not written, however it was handed over.
TEST_F(DocumentEditsTest, AnEndOfALinkDeletedTakesItsPartnerWhichIsNotWritten)
{
    const struct {
        const char* name;
        QList<DocumentEdits::LinkEdit> links;
    } cases[] = {
        {"TheOtherEndMoved", {{ends[0], true}, Moved(ends[1])}},
        {"TheOtherEndMovedBefore", {Moved(ends[1]), {ends[0], true}}},
        {"BothEndsDeleted", {{ends[1], true}, {ends[0], true}}},
    };
    const QString pristine = dir.file(QStringLiteral("Pristine.kv4"));
    frame.ExitCommand();
    ASSERT_TRUE(QFile::copy(path, pristine));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(path) && QFile::copy(pristine, path));
        ASSERT_TRUE(frame.OpenCommand(path));
        DocumentEdits edits = Edits();
        edits.links = c.links;
        ASSERT_TRUE(doc.CommitDocumentEdits(edits));
        Reopen();
        EXPECT_FALSE(db().HasRow(ObjectKind::Links, ends[0].ID));
        EXPECT_FALSE(db().HasRow(ObjectKind::Links, ends[1].ID));
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, moved, CodingField::StartChar), 3);
        frame.ExitCommand();
    }
    ASSERT_TRUE(frame.OpenCommand(path));
}

// A row that is not there, and did not go with a link's other end, fails
// the commit whole.
TEST_F(DocumentEditsTest, AnEditOfAMissingRowFailsTheWholeCommit)
{
    const std::function<void(DocumentEdits&)> missing[] = {
        [&](DocumentEdits& edits) { edits.memos.append({memo + 100, 1, 1}); },
        [&](DocumentEdits& edits) {
            LinkRecord link = ends[0];
            link.ID += 100;
            edits.links.append({link, false});
        },
    };
    for (const auto& add : missing) {
        DocumentEdits edits = Edits();
        add(edits);
        const QStringList before = Snapshot();
        EXPECT_FALSE(doc.CommitDocumentEdits(edits));
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(log.Take(), Calls{});
    }
    Reopen();
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, document, DocumentField::Size), kTextLength);
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, removed));
}

}  // namespace
}  // namespace doctest
