// The document's transaction: the windows hear of a change once, after the
// outermost commit, merged per object, and nothing of a rollback.

#include "docfixture.h"
#include "document/codingrecord.h"
#include "document/codings.h"
#include "store/topicdatabase.h"
#include "textcoding.h"

#include <algorithm>
#include <string>

using namespace doctest;

namespace {

// Checks that notices raised inside a CKorDoc::Transaction wait for the outermost commit and are
// dropped by a rollback. SetUp makes a project with one document and two codes, then takes the
// log, so that a test meets only its own calls. The tests nest transactions in scopes, add codings
// with Code, raise further notices with NotifyChanged, and compare the logged calls with strings
// built in the log's own format.
class TransactionTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        document = AddDocument(0, QStringLiteral("D"));
        code = AddCode(QStringLiteral("C"));
        other = AddCode(QStringLiteral("O"));
        log.Take();
    }
    qint32 Code(qint32 start)
    {
        // Each coding covers two positions, so Code(0) and Code(4) lie at 0-2 and 4-6 and the
        // overlap rules have nothing to join or replace.
        CodingRecord record = TextCoding(document, code, start, start + 2);
        qint32 action = 0;
        bool written = false;
        doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
        EXPECT_TRUE(written);
        // A new record has ID 0; AddCoding fills in the key of the row it wrote.
        return record.ID;
    }
    static std::string Call(const char* who, const char* op, qint32 topic, qint32 id)
    {
        return std::string(who) + '.' + op + '(' + std::to_string(topic) + ',' + std::to_string(id) + ')';
    }

    qint32 document = 0;
    qint32 code = 0;
    qint32 other = 0;
};

}  // namespace

TEST_F(TransactionTest, ANestedTransactionIsAnnouncedOnceAfterTheOutermostCommit)
{
    qint32 first = 0;
    qint32 second = 0;
    {
        CKorDoc::Transaction outer(doc);
        ASSERT_TRUE(outer.IsActive());
        EXPECT_TRUE(doc.InTransaction());
        first = Code(0);
        // The same notice is raised before, inside and after the inner transaction, and must still
        // arrive as one.
        doc.NotifyChanged(ObjectKind::Codes, other);
        {
            CKorDoc::Transaction inner(doc);
            second = Code(4);
            doc.NotifyChanged(ObjectKind::Codes, other);
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(log.Take().empty()) << "an inner commit announces nothing";
        doc.NotifyChanged(ObjectKind::Codes, other);
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_FALSE(doc.InTransaction());
    const std::vector<std::string> calls = log.Take();
    ASSERT_FALSE(calls.empty());
    // What the operations announced comes first, then the new codings.
    EXPECT_EQ(calls.front(), Call("pane", "OnObjectChanged", ObjectKind::Codes, other));
    // The second coding's id stands before the first's, and both hang under the code they share.
    const std::string byCode = "pane.OnObjectsAdded(" + std::to_string(ObjectKind::Codings) + ",[" +
                               std::to_string(second) + ',' + std::to_string(first) + "]," +
                               std::to_string(ObjectKind::Codes) + ',' + std::to_string(code) + ')';
    EXPECT_EQ(std::count(calls.begin(), calls.end(), byCode), 1) << "both codings in one notice, newest first";
    // No line here notifies of the code itself: its notice comes from adding the codings, and two
    // codings still give one.
    for (const qint32 changed : {other, code})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("pane", "OnObjectChanged", ObjectKind::Codes, changed)),
                  1)
            << changed;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("pane", "OnObjectChanged", ObjectKind::Documents, document)),
              1);
}

TEST_F(TransactionTest, ARolledBackTransactionIsNeverAnnouncedAndLeavesNoRow)
{
    // Counted before any transaction, as the figure each rollback must return to.
    const qint32 codings = db().GetRowCount(ObjectKind::Codings);
    // An inner commit is not final: its coding must vanish with the outer rollback just as an
    // uncommitted one does.
    const struct {
        const char* name;
        bool innerCommits;
    } cases[] = {{"inner committed", true}, {"inner rolled back", false}};
    for (const auto& c : cases) {
        {
            CKorDoc::Transaction outer(doc);
            Code(0);
            doc.NotifyChanged(ObjectKind::Codes, other);
            {
                CKorDoc::Transaction inner(doc);
                Code(4);
                doc.NotifyChanged(ObjectKind::Codes, code);
                // Without the commit, the inner transaction ends when it leaves its scope, which
                // rolls it back.
                if (c.innerCommits) {
                    EXPECT_TRUE(inner.Commit());
                }
            }
            outer.Rollback();
            EXPECT_FALSE(outer.Commit()) << "nothing left to commit";
        }
        // Taken after the outer transaction has left its scope, so a notice sent by its end would
        // show up too.
        EXPECT_TRUE(log.Take().empty()) << c.name;
        EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), codings) << c.name;
        // The count kept in the code's own row must go back as well, not just the coding rows.
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, code, CodeField::Codes), 0) << c.name;
    }
    // The windows hear of the next change at once again.
    doc.NotifyChanged(ObjectKind::Codes, other);
    // Being first in the log also shows that nothing held back by the rolled back transactions
    // slips out ahead of it.
    EXPECT_EQ(log.Take().front(), Call("pane", "OnObjectChanged", ObjectKind::Codes, other));
}
