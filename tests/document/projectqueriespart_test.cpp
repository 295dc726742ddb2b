// The read-only project queries on their own, over the tables of an open
// project: rows and activation bits, walks of the code and category trees
// (a damaged file's cycle of parents included), and the relations the
// model builders ask about.

#include "document/projectqueries.h"
#include "document/memosandlinks.h"

#include "docfixture.h"

using namespace doctest;

namespace {

// Compares the answers of ProjectQueries with small projects built by hand in each test. SetUp
// opens a new project, the Add helpers fill its tables, and Set and Activate then change single
// fields of rows that already exist. Activation is written to memory only, so the queries must see
// the rows as the open project holds them and not merely as the file stores them. The tests share
// no rows, since each one starts from its own new project.
class ProjectQueriesPartTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
    }
    /// Writes a field of a row; memory only unless stored.
    void Set(qint32 topic, qint32 key, qint32 field, qint32 value, bool stored = true)
    {
        RowBuffer row;
        FieldValue fieldValue;
        // An ASSERT leaves only this helper, not the calling test, so after a failed read the test
        // goes on with the field unchanged.
        ASSERT_TRUE(db().ReadRow(topic, key, row, false));
        ASSERT_TRUE(row.GetFieldValue(field, fieldValue));
        fieldValue.SetInt(value);
        ASSERT_TRUE(stored ? row.Commit(RowBuffer::FieldsOnly) : row.WriteBack());
    }
    /// Sets the activated bit as the activation does: in memory.
    void Activate(qint32 topic, qint32 key)
    {
        // Topics other than Documents are treated as codes here, so call this only with Documents
        // or Codes.
        const qint32 state = topic == ObjectKind::Documents ? qint32(DocumentField::State) : qint32(CodeField::State);
        // The bit is joined to the value read back, which keeps the other state bits of the row.
        Set(topic, key, state, db().GetIntValue(topic, key, state) | ObjectState::Activated, false);
    }
    // Starts from an empty list on each call, so the result holds this walk alone. A maxDepth of 0
    // sets no limit.
    QList<qint32> Subcodes(qint32 code, bool onlyActivated = false, qint32 maxDepth = 0)
    {
        QList<qint32> ids;
        queries.CollectSubcodes(code, ids, onlyActivated, maxDepth);
        return ids;
    }

    // Built with the fixture, before SetUp opens the project, so the tests rely on db() being the
    // same database afterwards.
    ProjectQueries queries{db()};
};

}  // namespace

TEST_F(ProjectQueriesPartTest, RowsFieldsAndActivationBitsAreReadThroughSetMembers)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 first = AddDocument(group, QStringLiteral("First"));
    const qint32 second = AddDocument(group, QStringLiteral("Second"), {}, DocumentKind::Pdf);
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 sub = AddCode(QStringLiteral("S"), code);
    ASSERT_TRUE(doc.NewDocumentSetFromGroup(group));
    ASSERT_TRUE(doc.NewCodeSetFromSubcodes(code));
    QList<qint32> documentMembers, codeMembers;
    db().GetAllKeys(ObjectKind::DocumentSetMembers, documentMembers);
    db().GetAllKeys(ObjectKind::CodeSetMembers, codeMembers);
    // Two members each: both documents of the group, and the code together with its one subcode.
    ASSERT_EQ(documentMembers.size(), 2);
    ASSERT_EQ(codeMembers.size(), 2);
    // Only the document and the code get the bit. The member rows are left alone, so a member can
    // count as activated only through the row it points to.
    Activate(ObjectKind::Documents, second);
    Activate(ObjectKind::Codes, sub);

    EXPECT_TRUE(queries.HasRow(ObjectKind::Documents, first));
    EXPECT_FALSE(queries.HasRow(ObjectKind::Documents, 4711));
    EXPECT_FALSE(queries.HasRow(12345, first));  // no such topic
    EXPECT_EQ(queries.FieldText(ObjectKind::Documents, second, DocumentField::Name), QStringLiteral("Second"));
    // A missing row is an ordinary answer and not an error: empty text here, -1 for the document
    // type, false for activation and 0 for what a member refers to.
    EXPECT_EQ(queries.FieldText(ObjectKind::Documents, 4711, DocumentField::Name), QString());
    EXPECT_EQ(queries.GetDocumentType(second), DocumentKind::Pdf);
    EXPECT_EQ(queries.GetDocumentType(4711), -1);

    EXPECT_EQ(queries.ActivatedRows(ObjectKind::Documents, DocumentField::State), QList<qint32>{second});
    EXPECT_EQ(queries.ActivatedRows(ObjectKind::Codes, CodeField::State), QList<qint32>{sub});
    EXPECT_TRUE(queries.IsActivated(ObjectKind::Documents, second));
    EXPECT_FALSE(queries.IsActivated(ObjectKind::Documents, first));
    EXPECT_FALSE(queries.IsActivated(ObjectKind::Documents, 4711));
    EXPECT_FALSE(queries.IsActivated(ObjectKind::Codings, 1));  // codings are the document's question
    // as_const keeps the range loop from detaching the shared Qt list.
    for (const qint32 member : std::as_const(documentMembers)) {
        const qint32 document = queries.GetSetMemberDocument(member);
        EXPECT_TRUE(document == first || document == second) << document;
        // Of the two members, only the one whose document is the activated "Second" may answer
        // true.
        EXPECT_EQ(queries.IsActivated(ObjectKind::DocumentSetMembers, member), document == second);
    }
    for (const qint32 member : std::as_const(codeMembers)) {
        const qint32 memberCode = queries.GetCodeSetMemberCode(member);
        EXPECT_EQ(queries.IsActivated(ObjectKind::CodeSetMembers, member), memberCode == sub);
    }
    EXPECT_EQ(queries.GetSetMemberDocument(4711), 0);
    EXPECT_EQ(queries.GetCodeSetMemberCode(4711), 0);
}

TEST_F(ProjectQueriesPartTest, TreeWalksGoDepthFirstAndEndInACycleOfParents)
{
    // a { b { c }, d }, and e <-> f, each the other's parent.
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"), a);
    const qint32 c = AddCode(QStringLiteral("C"), b);
    const qint32 d = AddCode(QStringLiteral("D"), a);
    const qint32 e = AddCode(QStringLiteral("E"));
    const qint32 f = AddCode(QStringLiteral("F"), e);
    // The loop can be closed only now: e had to exist before f could be created under it, and f's
    // key is needed as e's parent.
    Set(ObjectKind::Codes, e, CodeField::Parent, f);
    // b, the parent of c, stays without the bit, so the activated-only walk below has to pass
    // through an inactive code.
    Activate(ObjectKind::Codes, c);
    Activate(ObjectKind::Codes, d);

    QList<qint32> ids;
    ASSERT_TRUE(queries.GetChildCodes(a, ids));
    // Direct children only, so c is missing. The outer parentheses keep the macro from splitting
    // its arguments at the comma inside the braces.
    EXPECT_EQ(ids, (QList<qint32>{b, d}));
    ids = {4711};  // emptied first
    // A leaf still answers true; having no children is shown by the empty list.
    ASSERT_TRUE(queries.GetChildCodes(c, ids));
    EXPECT_TRUE(ids.isEmpty());
    ids.clear();
    queries.CollectSubcodes(a, ids);
    // c stands before d because the walk finishes the branch of b before it goes on to b's
    // sibling.
    EXPECT_EQ(ids, (QList<qint32>{b, c, d}));
    EXPECT_EQ(Subcodes(a), (QList<qint32>{b, c, d}));
    // A depth of 1 stops at the direct children, which leaves out c at depth 2.
    EXPECT_EQ(Subcodes(a, false, 1), (QList<qint32>{b, d}));
    EXPECT_EQ(Subcodes(a, true), (QList<qint32>{c, d}));  // the walk passes through b
    // The child of f is e again. The walk must stop there, and the code it started from is not
    // listed among its own subcodes.
    EXPECT_EQ(Subcodes(e), QList<qint32>{f});
    ids.clear();
    queries.CollectSubcodes(f, ids);
    EXPECT_EQ(ids, QList<qint32>{e});

    EXPECT_TRUE(queries.IsCodeDescendant(a, c));
    EXPECT_FALSE(queries.IsCodeDescendant(c, a));
    EXPECT_FALSE(queries.IsCodeDescendant(d, c));
    // A code does not count as its own descendant.
    EXPECT_FALSE(queries.IsCodeDescendant(a, a));
    EXPECT_TRUE(queries.IsCodeDescendant(e, f));
    // The parents of e are f, then e again, and never a, so the search has to notice the
    // repetition to answer at all.
    EXPECT_FALSE(queries.IsCodeDescendant(a, e));  // ends in the cycle
    // The second argument is the depth given to the starting code. From a at 0, d is a leaf at 1
    // and c a leaf at 2, and the smaller wins.
    EXPECT_EQ(queries.GetMinLeafDepth(a, 0), 1);    // d
    EXPECT_EQ(queries.GetMinLeafDepth(b, 5), 6);
    // A code without children is itself the nearest leaf, so the given depth comes back unchanged.
    EXPECT_EQ(queries.GetMinLeafDepth(c, 2), 2);
    // f lies at depth 1 and leads only back to e, so it counts as the leaf.
    EXPECT_EQ(queries.GetMinLeafDepth(e, 0), 1);

    const qint32 top = AddRow(db(), ObjectKind::DictionaryCategories, {{CategoryField::Parent, 0}});
    const qint32 below = AddRow(db(), ObjectKind::DictionaryCategories, {{CategoryField::Parent, top}});
    EXPECT_TRUE(queries.IsCategoryDescendant(top, below));
    EXPECT_FALSE(queries.IsCategoryDescendant(below, top));
    AllowInconsistentProject();  // the cycle stays
}

TEST_F(ProjectQueriesPartTest, NamesAuthorsCooccurrencesAndLinkedDocumentsAreListedOnce)
{
    const qint32 one = AddDocument(0, QStringLiteral("One"));
    const qint32 two = AddDocument(0, QStringLiteral("Two"));
    const qint32 three = AddDocument(0, QStringLiteral("Three"));
    // Differs from the next code only in case and outer spaces, so the list of names must treat
    // the two as one.
    const qint32 code = AddCode(QStringLiteral(" Apple "));
    const qint32 same = AddCode(QStringLiteral("APPLE"));
    const qint32 other = AddCode(QStringLiteral("Pear"));
    const qint32 heavy = AddCode(QStringLiteral("Plum"));
    const qint32 elsewhere = AddCode(QStringLiteral("Fig"));
    AddCoding(one, code, 10, 20, {{CodingField::Author, QStringLiteral("Ann ")}, {CodingField::Weight, 50}});
    AddCoding(one, other, 15, 30, {{CodingField::Author, QStringLiteral("ann")}, {CodingField::Weight, 50}});
    AddCoding(one, same, 20, 25, {{CodingField::Author, QStringLiteral("Bo")}, {CodingField::Weight, 50}});  // touches only
    AddCoding(one, heavy, 12, 14, {{CodingField::Weight, 100}});
    AddCoding(one, elsewhere, 12, 14, {{CodingField::Weight, 50}, {CodingField::Page, 2}});
    // The second overlap of the pair: 0 to 5 and 4 to 6 share 4 to 5, after 15 to 20 in the first
    // document.
    AddCoding(two, code, 0, 5, {{CodingField::Weight, 50}});
    AddCoding(two, other, 4, 6, {{CodingField::Weight, 50}});

    QStringList names, authors;
    queries.ListCodeNames(names);
    // Five codes give four names, trimmed and in lower case, in the order of their first
    // appearance.
    EXPECT_EQ(names, (QStringList{QStringLiteral("apple"), QStringLiteral("pear"), QStringLiteral("plum"),
                                  QStringLiteral("fig")}));
    queries.ListCodingAuthors(authors);
    // "Ann " and "ann" are one author. Unlike the code names, the first spelling is kept, only
    // trimmed.
    EXPECT_EQ(authors, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));

    QList<qint32> ids;
    // The numbers are the least count of overlaps and the lowest and highest weight, so 50 passes
    // and 100 does not.
    queries.CollectCooccurringCodes(code, ids, 1, 0, 60);
    EXPECT_EQ(ids, QList<qint32>{other});  // not the heavy one, nor the one on another page
    ids.clear();
    queries.CollectCooccurringCodes(code, ids, 3, 0, 60);  // it overlaps twice
    EXPECT_TRUE(ids.isEmpty());
    ids.clear();
    queries.CollectCooccurringCodes(code, ids, 0, 0, 100);
    // The upper weight bound is inclusive, as heavy has exactly 100. Even with a least count of 0,
    // codes that never overlap stay out.
    EXPECT_EQ(ids, (QList<qint32>{other, heavy}));

    // Two links from one to two, one to three; an end without partner.
    const auto link = [&](qint32 from, qint32 to) {
        // A link is a pair of rows, each naming its own document and the other row. The first can
        // get its partner's key only after the second exists.
        const qint32 start = AddRow(db(), ObjectKind::Links, {{LinkField::Document, from}});
        const qint32 end = AddRow(db(), ObjectKind::Links, {{LinkField::Document, to}, {LinkField::LinkID, start}});
        Set(ObjectKind::Links, start, LinkField::LinkID, end);
    };
    link(one, two);
    link(one, three);
    link(one, two);
    AddRow(db(), ObjectKind::Links, {{LinkField::Document, one}});
    ids.clear();
    queries.CollectLinkedDocuments(one, ids);
    EXPECT_EQ(ids, (QList<qint32>{two, three}));
    ids.clear();
    queries.CollectLinkedDocuments(three, ids);
    // Links are followed from either end, so the target finds the document the link starts from.
    EXPECT_EQ(ids, QList<qint32>{one});
}

TEST_F(ProjectQueriesPartTest, TheDocumentsOfATreeNodeComeOnceEachWithTheirCodingsAndMemos)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 first = AddDocument(group, QStringLiteral("First"));
    const qint32 second = AddDocument(group, QStringLiteral("Second"));
    const qint32 loose = AddDocument(0, QStringLiteral("Loose"));
    ASSERT_TRUE(doc.NewDocumentSetFromGroup(group));
    QList<qint32> sets, members;
    db().GetAllKeys(ObjectKind::DocumentSets, sets);
    ASSERT_EQ(sets.size(), 1);
    // A second member of the same document: the scope still names it once.
    AddRow(db(), ObjectKind::DocumentSetMembers,
           {{SetMemberField::SetID, sets[0]}, {SetMemberField::ObjectID, second}});
    // Read after the extra row is added, so the list has three keys for two documents.
    db().GetAllKeys(ObjectKind::DocumentSetMembers, members);
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 firstCoding = AddCoding(first, code, 0, 2);
    const qint32 secondCoding = AddCoding(second, code, 0, 2);
    bool created = false;
    const qint32 memo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, second, created, true);
    ASSERT_TRUE(created);

    struct Case {
        const char* name;
        DocumentScope scope;
        qint32 key;
        QList<qint32> documents;
    };
    // The meaning of key depends on the scope: a group, set, document or member. All and AllSets
    // need none, and group 0 stands for documents without a group.
    const Case cases[] = {
        {"all", DocumentScope::All, 0, {first, second, loose}},
        {"group", DocumentScope::Group, group, {first, second}},
        {"outside any group", DocumentScope::Group, 0, {loose}},
        {"every set", DocumentScope::AllSets, 0, {first, second}},
        {"the set", DocumentScope::Set, sets[0], {first, second}},
        {"a document", DocumentScope::Document, loose, {loose}},
        {"a missing document", DocumentScope::Document, 999, {}},
        {"a member", DocumentScope::SetMember, members.last(), {second}},
        {"a missing member", DocumentScope::SetMember, 999, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(queries.DocumentsOf(c.scope, c.key), c.documents) << c.name;
    // The codings follow the order of the documents passed in, not that of their keys.
    EXPECT_EQ(queries.CodingsOf({second, first}), QList<qint32>({secondCoding, firstCoding}));
    EXPECT_EQ(queries.MemosOf({first, second, loose}), QList<qint32>{memo});
    EXPECT_TRUE(queries.CodingsOf({}).isEmpty());
}
