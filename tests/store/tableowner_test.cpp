// A topic table under an owner that is not the topic database: all it asks
// of its owner goes through TableOwner. And the read-only view of a row.

#include "sqlitetestengine.h"
#include "store/tableowner.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

constexpr qint32 kName = 5;    // codes: Name
constexpr qint32 kParent = 2;  // codes: Parent

// Records what the tables ask; holds them as the database would.
class RecordingOwner final : public TableOwner {
public:
    // One Journal call. Only whether a previous row was passed is kept, not its bytes, which is
    // all the tests compare.
    struct Entry {
        Change change;
        qint32 topic;
        qint32 slot;
        bool withRow;
    };

    // Makes a table owned by this object, with fields but no name, source or templates, since
    // these tests display no rows.
    TopicTable* Add(const storetest::TopicSpec& spec)
    {
        // A reference to the map's slot, so the new table can already be found through GetTable
        // while its fields are being added. Codes needs that: its Parent field refers to Codes
        // itself.
        auto& table = tables[spec.id];
        table = std::make_unique<TopicTable>(spec.id, this);
        for (const storetest::FieldSpec& field : spec.fields)
            EXPECT_TRUE(table->AddField(storetest::DescriptorOf(field))) << table->LastError().toStdString();
        return table.get();
    }

    // Transactions are only counted. Nothing is saved here, so a rollback would restore no rows.
    bool BeginTransaction() override
    {
        ++begun;
        ++depth;
        return true;
    }
    bool CommitTransaction() override
    {
        ++committed;
        --depth;
        return true;
    }
    bool RollbackTransaction() override
    {
        ++rolledBack;
        --depth;
        return true;
    }
    // Follows the depth, so it holds within nested levels too until the outermost one ends.
    bool InTransaction() const override { return depth > 0; }
    TopicTable* GetTable(qint32 topic) override
    {
        const auto it = tables.find(topic);
        return it == tables.end() ? nullptr : it->second.get();
    }
    // The pair is noted even if the topic has no table; only the result tells the difference. That
    // happens here for DocumentGroups, to which documents and codings refer although the test adds
    // no such table.
    bool AddReferringTopic(qint32 topic, qint32 referringTopic) override
    {
        TopicTable* table = GetTable(topic);
        if (table)
            table->AddReferringTopic(referringTopic);
        referrals.append({topic, referringTopic});
        return table != nullptr;
    }
    // Notes who was prepared and lets the deletion go on, without adding any object to the list it
    // is given.
    bool PrepareDelete(qint32 topic, qint32 key, QList<ObjectRef>&, const QSet<QPair<qint32, qint32>>*) override
    {
        prepared.append({topic, key});
        return true;
    }
    void Journal(Change change, TopicTable* table, qint32 slot, const char* row, const char*) override
    {
        // A null row means that there was no earlier state to keep.
        journal.append({change, table->GetTopicId(), slot, row != nullptr});
    }
    void JournalFieldAdded(TopicTable*, qint32) override {}
    void JournalFieldRemoved(TopicTable*, int) override {}
    // This owner neither holds field writes nor batches removals, so the two Hold methods beside
    // these answers have nothing to do.
    bool HoldsFieldWrites() const override { return false; }
    void HoldFieldWrite(const TopicTable&, qint32, qint32) override {}
    bool BatchesRemovals() const override { return false; }
    void HoldDelete(const TopicTable&, qint32) override {}

    // Owns the tables. The plain pointers from Add and GetTable remain usable as long as the entry
    // stays in the map.
    std::map<qint32, std::unique_ptr<TopicTable>> tables;
    int depth = 0;
    int begun = 0;
    int committed = 0;
    int rolledBack = 0;
    QList<Entry> journal;
    QList<QPair<qint32, qint32>> referrals;
    QList<QPair<qint32, qint32>> prepared;
};

// An id that is not in the project gives an empty spec, with id 0 and no fields.
storetest::TopicSpec SpecOf(qint32 topic)
{
    for (const storetest::TopicSpec& spec : storetest::ProjectTopics())
        if (spec.id == topic)
            return spec;
    return {};
}

// Works on the table directly, where the database tests go through TopicDatabase::AddRow. The
// result is the new key, or 0 on failure.
qint32 AddCode(TopicTable& table, const QString& name, qint32 parent)
{
    RowBuffer row;
    if (!table.AddRow(row, -1))
        return 0;
    FieldValue value;
    // One value object serves both fields in turn: each GetFieldValue points it at another field,
    // so the text must be set before it moves on.
    EXPECT_TRUE(row.GetFieldValue(kName, value));
    value.SetText(name);
    EXPECT_TRUE(row.GetFieldValue(kParent, value));
    value.SetInt(parent);
    const qint32 key = row.GetKey();
    return row.Commit(RowBuffer::FieldsOnly) ? key : 0;
}

// Drives three tables by hand with no engine and no database behind them, and then reads from the
// owner's lists what the tables asked for.
TEST(TableOwnerTest, ATableAsksItsOwnerForTransactionsJournalAndDependants)
{
    RecordingOwner owner;
    TopicTable* documents = owner.Add(SpecOf(ObjectKind::Documents));
    TopicTable* codes = owner.Add(SpecOf(ObjectKind::Codes));
    TopicTable* codings = owner.Add(SpecOf(ObjectKind::Codings));
    ASSERT_TRUE(documents && codes && codings);
    // Reference fields announce themselves to the topic they refer to.
    EXPECT_TRUE(owner.referrals.contains(QPair<qint32, qint32>(ObjectKind::Codes, ObjectKind::Codes)));
    // The pair reads as the topic referred to, then the topic that refers: Codings has a field
    // that points to Codes.
    EXPECT_TRUE(owner.referrals.contains(QPair<qint32, qint32>(ObjectKind::Codes, ObjectKind::Codings)));
    EXPECT_TRUE(owner.referrals.contains(QPair<qint32, qint32>(ObjectKind::Documents, ObjectKind::Codings)));

    const qint32 top = AddCode(*codes, QStringLiteral("top"), 0);
    ASSERT_NE(top, 0);
    // Clears what adding the first code may have left, so the entries below come from the
    // transaction alone.
    owner.journal.clear();

    // Inside one, an added row and a change of an older row are recorded;
    // only the change carries the row as it was.
    ASSERT_TRUE(owner.BeginTransaction());
    const qint32 child = AddCode(*codes, QStringLiteral("child"), top);
    ASSERT_NE(child, 0);
    RowBuffer row;
    ASSERT_TRUE(codes->ReadRow(top, row, false));
    FieldValue name;
    ASSERT_TRUE(row.GetFieldValue(kName, name));
    name.SetText(QStringLiteral("renamed"));
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    ASSERT_TRUE(owner.CommitTransaction());
    // At least two, because only the first and the last entry matter here: the added child and the
    // renamed top code.
    ASSERT_GE(owner.journal.size(), 2);
    EXPECT_EQ(owner.journal.first().change, TableOwner::Change::Added);
    EXPECT_FALSE(owner.journal.first().withRow);
    EXPECT_EQ(owner.journal.last().change, TableOwner::Change::Changed);
    EXPECT_TRUE(owner.journal.last().withRow);

    // Deleting the top code deletes its subcode, found through the owner's
    // tables, each prepared by the owner, in one transaction of the owner.
    owner.journal.clear();
    const int begunBefore = owner.begun;
    QList<ObjectRef> removed;
    QList<ObjectRef> changed;
    ASSERT_TRUE(codes->DeleteRow(top, removed, changed)) << codes->LastError().toStdString();
    // Two rows go but one transaction is begun. With the depth back at 0 and no rollback, that one
    // was committed.
    EXPECT_EQ(owner.begun, begunBefore + 1);
    EXPECT_EQ(owner.depth, 0);
    EXPECT_EQ(owner.rolledBack, 0);
    // The code that was asked for is not listed, here or in removed: both hold what went along
    // with it. The journal below has an entry for each of the two rows.
    EXPECT_EQ(owner.prepared, (QList<QPair<qint32, qint32>>{{qint32(ObjectKind::Codes), child}}));
    EXPECT_EQ(removed, (QList<ObjectRef>{{qint32(ObjectKind::Codes), child}}));
    EXPECT_FALSE(codes->HasKey(top));
    EXPECT_FALSE(codes->HasKey(child));
    EXPECT_EQ(owner.journal.size(), 2);
    for (const RecordingOwner::Entry& entry : std::as_const(owner.journal))
        EXPECT_EQ(entry.change, TableOwner::Change::Removed);
}

// A view reads; writing needs a FieldValue over a row buffer.
template <typename T>
concept Writable = requires(T value) { value.SetInt(1); };
// Checked while compiling: giving FieldView a SetInt that takes an integer would stop the build.
static_assert(!Writable<FieldView>);
static_assert(Writable<FieldValue>);
// The bytes behind a view are handed out as const, so they cannot be written through the pointer
// either.
static_assert(std::is_same_v<decltype(std::declval<const FieldView&>().Data()), const char*>);

// Compares two ways to the same stored fields: a view placed straight on the table's row, and a
// value over a buffer that ReadRow filled.
TEST(FieldViewTest, AConstRowReadsAsItsBufferDoes)
{
    // A default-constructed QLocale is the default of that moment, so it has to be taken before
    // setDefault. The C locale keeps the formatted texts independent of the machine.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    TopicDatabase db;
    for (const storetest::TopicSpec& spec : storetest::ProjectTopics())
        storetest::AddTopic(db, spec);
    // The four fields cover three types: integers in 3 and 8, short text in 6, a date in 7.
    const qint32 key = storetest::AddObject(db, ObjectKind::Documents, -1,
                                            {{3, QStringLiteral("7")}, {6, QStringLiteral("interview")},
                                             {7, QStringLiteral("2024-03-05")}, {8, QStringLiteral("12")}});
    ASSERT_NE(key, 0);
    const TopicTable* table = db.GetTable(ObjectKind::Documents);
    // Points into the table's own storage. No row or field is added while it is in use.
    const char* stored = table->RowOfKey(key);
    ASSERT_NE(stored, nullptr);
    RowBuffer buffer;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, key, buffer, false));
    for (const qint32 id : {3, 6, 7, 8}) {
        SCOPED_TRACE(id);
        const FieldDescriptor* field = table->Fields().GetById(id);
        ASSERT_NE(field, nullptr);
        // The descriptor's offset leads from the start of the row to the field, so the view needs
        // no copy of the row.
        const FieldView view(*field, stored + field->Offset);
        FieldValue value;
        ASSERT_TRUE(buffer.GetFieldValue(id, value));
        EXPECT_EQ(view.Format(), value.Format());
        EXPECT_EQ(view.FormatToBuffer(), value.FormatToBuffer());
        EXPECT_EQ(view.GetInt(), value.GetInt());
        EXPECT_EQ(view.Compare(value), 0);
        QVariant a;
        QVariant b;
        // Both the success and the value are compared, so a field that gives no column value on
        // one side only would show.
        EXPECT_EQ(view.ToColumnValue(a), value.ToColumnValue(b));
        EXPECT_EQ(a, b);
    }
    // A view made without a field has nothing to read: it reports itself unavailable and formats
    // as an empty text.
    EXPECT_EQ(FieldView().Format(), QString());
    EXPECT_FALSE(FieldView().IsAvailable());
    QLocale::setDefault(saved);
}

}  // namespace
