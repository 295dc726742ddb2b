// A const store writes nothing: no transaction, table or row reached from it
// commits. Checked by the compiler, and for the rows it hands out at run time.

#include "sqlitetestengine.h"

#include "common/testutil.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/tableowner.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <concepts>

#include <gtest/gtest.h>

namespace {

// A call that does not compile for Store makes the concept false instead of stopping the build, so
// the same probe can be asserted true for TopicDatabase and false for const TopicDatabase.
template <typename Store>
concept BeginsTransactions = requires(Store& store) { store.BeginTransaction(); };
template <typename Store>
concept CommitsTransactions = requires(Store& store) { store.CommitTransaction(); };
template <typename Store>
concept HoldsFieldWrites = requires(Store& store) { store.HoldFieldWrites(); };
template <typename Store>
concept OpensStoreTransactions = std::constructible_from<StoreTransaction, Store*>;
template <typename Store>
concept HandsOutWritableTables = requires(Store& store) {
    { store.GetTable(0) } -> std::convertible_to<TopicTable*>;
};
// Holds only if all six calls compile. The assertion on the writable store therefore checks the
// spelling of each call, while the negated one on the const store is met as soon as one call is
// rejected.
template <typename Store>
concept CommitsThroughItsTables = requires(Store& store, RowBuffer& row, const QList<RowBuffer*>& rows) {
    store.GetTable(0)->CommitRow(row, RowBuffer::FieldsOnly);
    store.GetTable(0)->CommitFields(QList<qint32>{}, rows);
    store.GetTable(0)->WriteRowBack(row);
    store.GetTable(0)->SetFieldText(row, 0, QString());
    store.GetTable(0)->AddRow(row, 0);
    store.GetTable(0)->RemoveRow(0);
};
template <typename Store>
concept ChangesRows = requires(Store& store, RowBuffer& row) {
    store.AddRow(0, row, 0);
    store.RemoveRow(0, 0);
    store.DuplicateRow(0, 0, row);
};

// Each claim holds for the writable store, so the checks test what they say.
static_assert(BeginsTransactions<TopicDatabase> && CommitsTransactions<TopicDatabase> &&
              HoldsFieldWrites<TopicDatabase> && OpensStoreTransactions<TopicDatabase> &&
              HandsOutWritableTables<TopicDatabase> && CommitsThroughItsTables<TopicDatabase> &&
              ChangesRows<TopicDatabase>);
static_assert(!BeginsTransactions<const TopicDatabase>);
static_assert(!CommitsTransactions<const TopicDatabase>);
static_assert(!HoldsFieldWrites<const TopicDatabase>);
static_assert(!OpensStoreTransactions<const TopicDatabase>);
static_assert(!HandsOutWritableTables<const TopicDatabase>);
static_assert(!CommitsThroughItsTables<const TopicDatabase>);
static_assert(!ChangesRows<const TopicDatabase>);

TEST(ReadOnlyStore, ARowReadFromTheConstStoreIsNeverWritten)
{
    testutil::TempDir dir;
    storetest::SqliteTestEngine engine;
    ASSERT_TRUE(engine.db.Create(dir.file(QStringLiteral("project.kv4"))));
    ASSERT_TRUE(storetest::CreateProject(engine.db, storetest::ProjectTopics()));
    // Declared after the engine, so it is destroyed before the engine whose address it is given.
    TopicDatabase db;
    db.SetEngine(&engine);
    for (const storetest::TopicSpec& topic : storetest::ProjectTopics())
        ASSERT_TRUE(engine.LoadTopic(*db.CreateTable(topic.id))) << topic.table;
    constexpr qint32 kName = 5;
    const qint32 code = storetest::AddObject(db, ObjectKind::Codes, -1, {{kName, QStringLiteral("Joy")}});
    // The same database through a const reference: the reads in the loop differ from the last read
    // of the test only in how the store is reached.
    const TopicDatabase& reader = db;

    // The last entry calls CommitFields on a table taken from the writable store, so there the
    // refusal has to come from the row and not from the path to the table.
    const struct {
        const char* name;
        std::function<bool(RowBuffer&)> write;
    } writes[] = {
        {"commit", [](RowBuffer& row) { return row.Commit(RowBuffer::WithUserVariables); }},
        {"write back", [](RowBuffer& row) { return row.WriteBack(); }},
        {"write through", [](RowBuffer& row) { return row.SetFieldText(kName, QStringLiteral("Fear")); }},
        {"commit fields",
         [&db](RowBuffer& row) { return db.GetTable(ObjectKind::Codes)->CommitFields({kName}, {&row}); }},
    };
    // Each write gets a freshly read row, so what one attempt changed cannot carry over into the
    // next.
    for (const auto& w : writes) {
        RowBuffer row;
        ASSERT_TRUE(reader.ReadRow(ObjectKind::Codes, code, row, false)) << w.name;
        EXPECT_TRUE(row.IsReadOnly()) << w.name;
        FieldValue name;
        ASSERT_TRUE(row.GetFieldValue(kName, name));
        // Sets a differing text before the write. With Joy still in hand, the check of the stored
        // text could not tell a refused write from a completed one.
        name.SetText(QStringLiteral("Fear"));
        EXPECT_FALSE(w.write(row)) << w.name;
        EXPECT_EQ(storetest::TextOf(db, ObjectKind::Codes, code, kName), QStringLiteral("Joy")) << w.name;
    }
    // The same row read from the writable store is written.
    RowBuffer row;
    // The counterpart that gives the refusals meaning: if this write failed too, the false results
    // above could come from the setup.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, code, row, false));
    EXPECT_FALSE(row.IsReadOnly());
    ASSERT_TRUE(row.SetFieldText(kName, QStringLiteral("Fear")));
    EXPECT_EQ(storetest::TextOf(db, ObjectKind::Codes, code, kName), QStringLiteral("Fear"));
}

}  // namespace
