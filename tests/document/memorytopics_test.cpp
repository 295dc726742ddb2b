// Topics kept in memory only: the word table and the overview table are
// redefined for every build; the list topics keep their fields.

#include "docfixture.h"
#include "store/topicdatabase.h"

using namespace doctest;

namespace {

// Ids come back in column order, so comparing the list checks the order of the columns as well as
// which ones exist.
QList<qint32> FieldIds(const TopicTable* table)
{
    QList<qint32> ids;
    for (int i = 0; i < table->Fields().Count(); ++i)
        ids.append(table->Fields().GetAt(i)->ID);
    return ids;
}

}  // namespace

TEST_F(DocTest, TheWordTableHasACountColumnPerDocumentOrSet)
{
    NewProject();
    const qint32 first = AddDocument(0, QStringLiteral("Erstes"));
    const qint32 second = AddDocument(0, QStringLiteral("Zweites"));
    const TopicTable* words = db().GetTable(ObjectKind::WordFrequencies);

    // A per-item column's id is 100000000 plus the document's key, so key 3 gives 100000003, clear
    // of the fixed ids 0 to 6. The column takes the document's title as its name.
    doc.PrepareWordTable({first, second}, ObjectKind::Documents);
    EXPECT_EQ(FieldIds(words), (QList<qint32>{0, 1, 2, 3, 4, 5, 6, 100000000 + first, 100000000 + second}));
    EXPECT_EQ(words->Fields().GetById(100000000 + second)->Name, QStringLiteral("Zweites"));
    EXPECT_EQ(words->Fields().GetById(2)->Name, QStringLiteral("Word"));
    EXPECT_TRUE(words->Fields().GetById(6)->HasState(FieldState::Hidden));
    // Gives the next build a row to drop; without it the zero row count below would prove nothing.
    ASSERT_NE(AddRow(db(), ObjectKind::WordFrequencies, {{2, QStringLiteral("und")}}), 0);

    // Any other kind: the fixed columns only; the rows go with the old ones.
    doc.PrepareWordTable({first, second}, ObjectKind::Codes);
    // The table pointer was taken before both builds and is read again here, so redefining must
    // keep the same table object.
    EXPECT_EQ(FieldIds(words), (QList<qint32>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(words->GetRowCount(), 0);
}

TEST_F(DocTest, TheOverviewHasAColumnPerTopLevelCategory)
{
    NewProject();
    TopicTable* categories = db().GetTable(ObjectKind::DictionaryCategories);
    const qint32 later = AddRow(db(), ObjectKind::DictionaryCategories, {{1, 0}, {2, QStringLiteral("Emotion")}});
    // Field 1 holds the parent: 0 puts a category at the top level, while the 1 here keeps this
    // one out of the overview.
    const qint32 sub = AddRow(db(), ObjectKind::DictionaryCategories, {{1, 1}, {2, QStringLiteral("Freude")}});
    ASSERT_NE(later, 0);
    ASSERT_NE(sub, 0);
    ASSERT_TRUE(categories->HasKey(later));

    ASSERT_TRUE(doc.DefineOverviewTable());
    const TopicTable* overview = db().GetTable(ObjectKind::OverviewTable);
    ASSERT_NE(overview, nullptr);
    // The category's own key serves as its column id with no offset, unlike in the word table, and
    // follows the fixed columns.
    EXPECT_EQ(FieldIds(overview), (QList<qint32>{0, 2000000001, 2000000002, 2000000003, 2000000004, 2000000005,
                                                 2000000006, later}));
    EXPECT_EQ(overview->Fields().GetById(later)->Name, QStringLiteral("Emotion"));
    EXPECT_EQ(overview->Fields().GetById(2000000003)->ParentTopicID, ObjectKind::Documents);

    // Built again with no top-level category: the fixed columns only.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::DictionaryCategories, later, row, false));
    ASSERT_TRUE(row.SetFieldText(1, QStringLiteral("2")));
    row.Release();
    ASSERT_TRUE(doc.DefineOverviewTable());
    // Parents are now 2 and 1, so no category has parent 0 and what remains is field 0 plus the
    // six columns from 2000000001.
    EXPECT_EQ(overview->Fields().Count(), 7);
}

TEST_F(DocTest, ListTopicsAreDefinedOnceHoweverOftenTheyAreDefined)
{
    NewProject();
    QList<int> counts;
    // Counted before the repeated calls, so a column appended twice would show as a higher number.
    for (qint32 topic : {29, 30, 22, 28, 21, 9, 18, 19})
        counts.append(db().GetTable(topic)->Fields().Count());
    doc.DefineListColumns();
    doc.DefineListColumns();
    QList<int> again;
    for (qint32 topic : {29, 30, 22, 28, 21, 9, 18, 19})
        again.append(db().GetTable(topic)->Fields().Count());
    EXPECT_EQ(again, counts);
    // Entries belong to their category: deleting it takes them along.
    const qint32 category = AddRow(db(), ObjectKind::DictionaryCategories, {{2, QStringLiteral("C")}});
    // Field 1 ties the entry to its category; this is the entry that must be gone once the
    // category is deleted.
    AddRow(db(), ObjectKind::DictionaryEntries, {{1, category}, {3, QStringLiteral("glad")}});
    QList<ObjectRef> removed, changed;
    ASSERT_TRUE(db().DeleteRow(ObjectKind::DictionaryCategories, category, removed, changed));
    EXPECT_EQ(db().GetRowCount(ObjectKind::DictionaryEntries), 0);
}
