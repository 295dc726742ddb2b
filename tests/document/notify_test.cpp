// Change notifications and list queries: which broadcast each operation
// sends with which arguments, and the queries on code relations.

#include "docfixture.h"
#include "store/topicdatabase.h"
#include "document/activation.h"
#include "document/projectqueries.h"

#include <functional>

using namespace doctest;

// Runs the document's notifications and compares the whole log of recorded pane and owner calls,
// so a missing, extra or reordered broadcast fails. Taking the log also empties it. The tests that
// add rows therefore take it once after their setup, and what follows holds only the calls under
// test. The later tests also cover the lookups behind the notices: rows found by a reference,
// subcodes found by their parent, the unique maximum of a list and the colour filter.
TEST_F(DocTest, EachNoticeGoesOutAsItsBroadcast)
{
    // The owner's answer is what NotifyChanged returns, so the first case expects false even
    // though the pane and the owner were both called.
    owner.changeAnswer = false;
    // For codes the key picks the parent that is sorted: key 0 goes out as the root (7,0), while
    // key 9 goes out as the code itself (8,9). A list change is not batched: keys 1 and 2 give
    // four calls, pane then owner for each key.
    const struct {
        // Checks the operation's own return value where it has one; the loop compares only the
        // log.
        std::function<void()> call;
        std::vector<std::string> calls;
    } cases[] = {
        {[&] { EXPECT_FALSE(doc.NotifyChanged(5, 3)); },
         {"pane.OnObjectChanged(5,3)", "owner.OnObjectChanged(5,3)"}},
        {[&] { doc.NotifyListChanged(10, {1, 2}); },
         {"pane.OnObjectChanged(10,1)", "owner.OnObjectChanged(10,1)", "pane.OnObjectChanged(10,2)",
          "owner.OnObjectChanged(10,2)"}},
        {[&] { EXPECT_TRUE(doc.BeginRename(8, 3)); }, {"pane.BeginEditLabel(8,3)"}},
        {[&] { EXPECT_EQ(doc.SelectInLists(11, 4), 1); }, {"pane.SelectObject(11,4,0)"}},
        {[&] { EXPECT_EQ(doc.SelectInLists(ObjectKind::Documents, 7), 1); }, {"pane.SelectObject(5,7,0)"}},
        {[&] { doc.SortInLists(ObjectKind::DocumentsRoot, 0, -1); }, {"pane.SortChildren(1,0,-1)"}},
        {[&] { doc.SortInLists(ObjectKind::DocumentGroups, 4, 2); }, {"pane.SortChildren(2,4,2)"}},
        {[&] { doc.SortInLists(ObjectKind::DocumentSetsRoot, 0, 1); }, {"pane.SortChildren(3,0,1)"}},
        {[&] { doc.SortInLists(ObjectKind::DocumentSets, 6, 1); }, {"pane.SortChildren(4,6,1)"}},
        {[&] { doc.SortInLists(ObjectKind::CodeSetsRoot, 0, 1); }, {"pane.SortChildren(23,0,1)"}},
        {[&] { doc.SortInLists(ObjectKind::CodeSets, 2, 1); }, {"pane.SortChildren(24,2,1)"}},
        {[&] { doc.SortInLists(ObjectKind::Codes, 0, 1); }, {"pane.SortChildren(7,0,1)"}},
        {[&] { doc.SortInLists(ObjectKind::Codes, 9, 1); }, {"pane.SortChildren(8,9,1)"}},
        {[&] { doc.RebuildTree(true); },
         {"owner.RefreshListFont()", "pane.OnObjectsAdded(5,[],2,0)", "pane.OnObjectsAdded(2,[],1,0)",
          "pane.OnObjectChanged(1,0)", "owner.OnObjectChanged(1,0)", "pane.OnObjectsAdded(4,[],3,0)",
          "pane.OnObjectChanged(3,0)", "owner.OnObjectChanged(3,0)", "pane.OnObjectsAdded(8,[],7,0)",
          "pane.OnObjectChanged(7,0)", "owner.OnObjectChanged(7,0)", "pane.OnObjectsAdded(24,[],23,0)",
          "pane.OnObjectChanged(23,0)", "owner.OnObjectChanged(23,0)", "pane.OnObjectChanged(27,0)",
          "owner.OnObjectChanged(27,0)"}},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(log.Take(), c.calls);
    }
}

TEST_F(DocTest, RelatedNoticesFollowTheReferencesOfTheRows)
{
    NewProject();
    const qint32 document = AddDocument(0, QStringLiteral("D"));
    const qint32 other = AddDocument(0, QStringLiteral("E"));
    const qint32 set = AddRow(db(), ObjectKind::DocumentSets, {{3, QStringLiteral("S")}});
    const qint32 member = AddRow(db(), ObjectKind::DocumentSetMembers,
                                 {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, document}});
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 first = AddCoding(document, code, 0, 1);
    // Lies between the two codings of the first document, so the notice for that document has to
    // pass over it.
    AddCoding(other, code, 0, 1);
    const qint32 second = AddCoding(document, code, 2, 3);
    log.Take();
    const auto n = [](qint32 v) { return std::to_string(v); };

    doc.NotifyRelatedChanged(ObjectKind::Codings, ObjectKind::Documents, document);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pane.OnObjectChanged(10," + n(first) + ")",
                                                    "owner.OnObjectChanged(10," + n(first) + ")",
                                                    "pane.OnObjectChanged(10," + n(second) + ")",
                                                    "owner.OnObjectChanged(10," + n(second) + ")"}));
    // Same document key as above, but now matched against the object a membership row refers to,
    // so only the set's member row is announced.
    doc.NotifyRelatedChanged(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pane.OnObjectChanged(6," + n(member) + ")",
                                                    "owner.OnObjectChanged(6," + n(member) + ")"}));
    doc.NotifyRelatedChanged(ObjectKind::Codings, ObjectKind::Codes, code);
    // Three codings use the code across both documents, and each is announced to the pane and the
    // owner: 3 * 2 = 6.
    EXPECT_EQ(log.Take().size(), 6u);
    doc.NotifyRelatedChanged(ObjectKind::Codings, ObjectKind::DocumentSets, set);  // no such reference
    doc.NotifyRelatedChanged(99, ObjectKind::Documents, document);             // no such topic
    EXPECT_TRUE(log.Take().empty());

    EXPECT_EQ(doc.CountCodingsOfCodeInDocument(code, document), 2);
    EXPECT_EQ(doc.CountCodingsOfCodeInDocument(code, other), 1);
    // No code was added under this id; the count is then 0.
    EXPECT_EQ(doc.CountCodingsOfCodeInDocument(code + 1, document), 0);
}

TEST_F(DocTest, SubcodesAreFoundAndAnnouncedDepthFirst)
{
    NewProject();
    const qint32 root = AddCode(QStringLiteral("root"));
    const qint32 a = AddCode(QStringLiteral("A"), root);
    const qint32 b = AddCode(QStringLiteral("B"), root);
    const qint32 a1 = AddCode(QStringLiteral("A1"), a);
    const qint32 a2 = AddCode(QStringLiteral("A2"), a);
    const qint32 a11 = AddCode(QStringLiteral("A11"), a1);
    log.Take();

    // The -1 already in the list shows that CollectSubcodes appends and does not clear.
    QList<qint32> ids = {-1};
    doc.GetQueries().CollectSubcodes(root, ids);
    // The starting code is not part of its own result. Each branch is finished before the next
    // sibling: a, a1, a11, a2, then b.
    EXPECT_EQ(ids, (QList<qint32>{-1, a, a1, a11, a2, b}));
    ASSERT_TRUE(doc.GetQueries().GetChildCodes(a, ids));
    // GetChildCodes replaces the six ids left from the call before and stops at direct children,
    // so a11 is absent.
    EXPECT_EQ(ids, (QList<qint32>{a1, a2}));

    doc.NotifyCodeSubtree(a);
    const auto n = [](qint32 v) { return std::to_string(v); };
    // One broadcast for each code of the subtree, a included, listing its direct children; a code
    // without children sends an empty list. These go to the pane only.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "pane.OnObjectsAdded(8,[" + n(a1) + "," + n(a2) + "],7," + n(a) + ")",
                              "pane.OnObjectsAdded(8,[" + n(a11) + "],7," + n(a1) + ")",
                              "pane.OnObjectsAdded(8,[],7," + n(a11) + ")",
                              "pane.OnObjectsAdded(8,[],7," + n(a2) + ")",
                          }));

    // A damaged file whose parents form a cycle is walked once.
    const qint32 x = AddCode(QStringLiteral("X"));
    // The id of y exists only once x does, so the cycle is closed afterwards by editing the parent
    // in the row of x.
    const qint32 y = AddCode(QStringLiteral("Y"), x);
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, x, row, false));
    ASSERT_TRUE(row.SetFieldText(CodeField::Parent, QString::number(y)));
    row.Release();
    ids.clear();
    doc.GetQueries().CollectSubcodes(x, ids);
    // From x the walk finds y, whose child is x again; the start is not added and the walk ends.
    EXPECT_EQ(ids, QList<qint32>{y});
    log.Take();
    doc.NotifyCodeSubtree(x);
    // One broadcast for x and one for y.
    EXPECT_EQ(log.Take().size(), 2u);
}

TEST(KorDocQueries, TheUniqueMaximumAndTheColourFilter)
{
    // The answer is -1 when no count is above zero, even for a tie such as {0, 0}, and -2 when
    // several share a positive maximum, as the two fives in {3, 5, 5}. Otherwise it is the index,
    // so {3, 5, 4} gives 1.
    const struct {
        QList<qint32> counts;
        int index;
    } cases[] = {{{}, -1}, {{0, 0}, -1}, {{-3, -1}, -1}, {{3, 5, 5}, -2}, {{3, 5, 4}, 1}, {{7}, 0}, {{0, 1}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CKorDoc::FindUniqueMaximum(c.counts), c.index) << c.counts.size();

    CKorDoc doc;
    doc.AddColorFilterCode(0x0000FF);
    doc.AddColorFilterCode(0x008000);
    // Adding a colour a second time neither duplicates it nor moves it.
    doc.AddColorFilterCode(0x0000FF);
    EXPECT_EQ(doc.GetProgramLists().codingsColorFilter, (QList<quint32>{0x0000FF, 0x008000}));
    // No project was opened for this document, and the activation counts still answer 0.
    for (qint32 kind : {5, 8, 10, 11, 0})
        EXPECT_EQ(doc.GetActivation().Count(kind), 0) << kind;
}
