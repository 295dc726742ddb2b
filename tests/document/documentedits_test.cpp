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
        ASSERT_TRUE(moved && removed && memo);
        log.Take();
    }

    /// Two words typed at the start: the text grows, the first coding and
    /// the memo move with it, the second coding was cut away.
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
        edits.textEdits.append({0, 0, 3});
        return edits;
    }

    qint32 moved = 0;
    qint32 removed = 0;
    qint32 memo = 0;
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
}

// Whichever write the file refuses (the text first, a coding in the middle,
// a memo place late, the undo records that follow the codings last),
// nothing of the edits stays: neither in the file nor in memory.
TEST_F(DocumentEditsTest, AFailedCommitLeavesTheProjectUnchanged)
{
    const struct {
        const char* table;
        bool announcesBeforeFailing;  // codings changed before the refused write were announced
        bool inserted = false;        // the write refused adds or replaces a row
    } cases[] = {{"Texts", false}, {"Codings", false}, {"Memos", true}, {"sys_CodingUndo", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ExpectRefusedWrite(c.inserted ? RefuseInsert(c.table) : RefuseUpdate(c.table), [&] {
            const QStringList before = Snapshot();
            EXPECT_FALSE(doc.CommitDocumentEdits(Edits()));
            EXPECT_EQ(Snapshot(), before);
            const Calls calls = log.Take();
            if (!c.announcesBeforeFailing) {
                EXPECT_EQ(calls, Calls{});
            }
        });
    }
}

TEST_F(DocumentEditsTest, AnEditOfAMissingRowFailsTheWholeCommit)
{
    DocumentEdits edits = Edits();
    edits.memos.append({memo + 100, 1, 1});
    const QStringList before = Snapshot();
    EXPECT_FALSE(doc.CommitDocumentEdits(edits));
    EXPECT_EQ(Snapshot(), before);
    Reopen();
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, document, DocumentField::Size), kTextLength);
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, removed));
}

}  // namespace
}  // namespace doctest
