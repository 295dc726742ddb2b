// The topic database writing through to a real project file.

#include "sqlitetestengine.h"

#include "common/testutil.h"
#include "store/compressedblob.h"

#include <QLocale>

#include <algorithm>

#include <gtest/gtest.h>

using storetest::AddObject;
using storetest::TextOf;

namespace {

// Gives each test a new project file with empty tables and a database that writes through to it.
// Tests compare three places: the database's rows, its parent indexes and the file.
class TopicDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts for numbers and dates are written for the C locale. TearDown puts the
        // earlier default back, also after a failed assertion.
        QLocale::setDefault(QLocale::c());
        path = dir.file(QStringLiteral("project.kv4"));
        // The order matters: the file has to exist before its tables, and the tables before Load
        // can read them.
        ASSERT_TRUE(engine.db.Create(path));
        ASSERT_TRUE(storetest::CreateProject(engine.db, storetest::ProjectTopics())) << engine.db.LastError().toStdString();
        Load();
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

    // Builds the memory side anew from the file. SetUp uses it for the empty project, and the
    // reopening test for one with rows.
    void Load()
    {
        db.Clear();
        db.SetEngine(&engine);
        // Each table is created empty and laid out by the engine from the file's own records, not
        // from the specs, which serve only for their ids here.
        for (const storetest::TopicSpec& topic : storetest::ProjectTopics())
            ASSERT_TRUE(engine.LoadTopic(*db.CreateTable(topic.id))) << topic.table;
    }

    // These helpers return the new key, or 0 on failure. They give keys as text because AddObject
    // parses each value by its field's type.
    qint32 AddGroup(const QString& name) { return AddObject(db, ObjectKind::DocumentGroups, -1, {{3, name}}); }
    qint32 AddDocument(qint32 group, const QString& name)
    {
        return AddObject(db, ObjectKind::Documents, -1, {{2, QString::number(group)}, {6, name}});
    }
    // A parent of 0 means a code at the top level.
    qint32 AddCode(const QString& name, qint32 parent = 0)
    {
        return AddObject(db, ObjectKind::Codes, -1, {{5, name}, {2, QString::number(parent)}});
    }
    // The coding refers to group, document and code independently. A 0 leaves a reference empty,
    // which some tests use to keep a coding out of a deletion path.
    qint32 AddCoding(qint32 group, qint32 document, qint32 code)
    {
        return AddObject(db, ObjectKind::Codings, -1,
                         {{3, QString::number(document)}, {4, QString::number(code)}, {15, QString::number(group)}});
    }
    qint32 AddMemo(qint32 group, qint32 document, const QString& title)
    {
        return AddObject(db, ObjectKind::Memos, -1,
                         {{1, QString::number(group)}, {2, QString::number(document)}, {8, title}});
    }
    // Counts in the file, where GetRowCount of the database counts in memory. Checking both shows
    // whether the two have drifted apart.
    int FileRows(const char* table) { return engine.CountRows(QString::fromLatin1(table)); }
    // The keys come in the order of the table, which the reopening test relies on.
    QList<qint32> Keys(qint32 topic)
    {
        QList<qint32> keys;
        db.GetAllKeys(topic, keys);
        return keys;
    }

    // The order of these members matters at the end of a test: they are destroyed from the last to
    // the first, so the database goes before the engine it writes to, and the engine before the
    // directory with its file.
    testutil::TempDir dir;
    QString path;
    storetest::SqliteTestEngine engine;
    TopicDatabase db;

private:
    // Filled when the fixture is constructed, before SetUp changes the default.
    QLocale m_saved;
};

}  // namespace

TEST_F(TopicDatabaseTest, ARowChangeReachesMemoryOnlyAfterTheFile)
{
    const qint32 group = AddGroup(QStringLiteral("Interviews"));
    // Keys start at 1 in a new topic; later tests use such keys as literals.
    ASSERT_EQ(group, 1);
    EXPECT_EQ(engine.CountRows(QStringLiteral("Textgroups"), QStringLiteral("[Name]='Interviews'")), 1);

    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::DocumentGroups, group, row, false));
    FieldValue name;
    ASSERT_TRUE(row.GetFieldValue(3, name));
    name.SetText(QStringLiteral("Focus groups"));
    // The very next write is refused, so the commit fails in the file before memory is touched.
    engine.failAfter = 0;
    EXPECT_FALSE(row.Commit(RowBuffer::FieldsOnly));
    EXPECT_FALSE(row.IsEmpty());  // the caller still holds its change
    // The display is formatted from the table's row, not from the buffer, and so still shows the
    // old name.
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Interviews"));
    engine.failAfter = -1;
    // The same buffer is committed again without setting the name anew, which proves that the
    // failed attempt kept the change.
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Focus groups"));
    EXPECT_EQ(engine.CountRows(QStringLiteral("Textgroups"), QStringLiteral("[Name]='Focus groups'")), 1);

    // One field set from text: the same order.
    ASSERT_TRUE(db.ReadRow(ObjectKind::DocumentGroups, group, row, false));
    engine.failAfter = 0;
    EXPECT_FALSE(row.SetFieldText(3, QStringLiteral("Lost")));
    // Here the buffer goes back to the old text as well. This differs from a failed Commit, after
    // which the buffer still holds the change.
    EXPECT_EQ(row.FormatTemplate(false), QStringLiteral("Focus groups"));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Focus groups"));
    engine.failAfter = -1;
    ASSERT_TRUE(row.SetFieldText(3, QStringLiteral("Kept")));
    EXPECT_EQ(engine.CountRows(QStringLiteral("Textgroups"), QStringLiteral("[Name]='Kept'")), 1);
    // A field id that the topic does not have is refused.
    EXPECT_FALSE(row.SetFieldText(12345, QStringLiteral("x")));
}

TEST_F(TopicDatabaseTest, ANewRowThatCannotBeWrittenDoesNotStayInMemory)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    RowBuffer row;
    ASSERT_TRUE(db.AddRow(ObjectKind::Documents, row, -1));
    // Values set before the first commit wait for it, which writes every field.
    ASSERT_TRUE(row.SetFieldText(6, QStringLiteral("Interview 1")));
    ASSERT_TRUE(row.SetFieldText(2, QString::number(group)));
    // The engine counts a full write before it refuses it, so the failed commit below still raises
    // the number by one.
    const int writes = engine.fullWrites;
    engine.failAfter = 0;
    EXPECT_FALSE(row.Commit(RowBuffer::FieldsOnly));
    EXPECT_EQ(engine.fullWrites, writes + 1);
    // The row was in the table since AddRow, so the failed commit has to take it out again, from
    // the rows and from the group's list of children.
    EXPECT_EQ(db.GetRowCount(ObjectKind::Documents), 0);
    QList<qint32> children;
    ASSERT_TRUE(db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, group, children));
    EXPECT_TRUE(children.isEmpty());
    EXPECT_EQ(FileRows("Texts"), 0);

    engine.failAfter = -1;
    const qint32 document = AddDocument(group, QStringLiteral("Interview 1"));
    // Key 1 went to the refused row. The next document gets 2, so a key that was once handed out
    // is not used for another object.
    EXPECT_EQ(document, 2);  // the refused key is not handed out again
    EXPECT_EQ(engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[ID]=2 AND [GroupID]=?"), {group}), 1);
}

// The group's documents, their codings and their memos go along with it, and so does a memo on the
// group itself, while objects of another group stay.
TEST_F(TopicDatabaseTest, DeletingAGroupDeletesItsDependantsInFileAndMemory)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 other = AddGroup(QStringLiteral("Other"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(group, QStringLiteral("D2"));
    const qint32 kept = AddDocument(other, QStringLiteral("Kept"));
    const qint32 c1 = AddCoding(group, d1, code);
    const qint32 c2 = AddCoding(group, d2, code);
    // Uses the same code as the codings that go, but another group and document. Sharing a code
    // must not pull it into the deletion.
    const qint32 c3 = AddCoding(other, kept, code);
    // One memo hangs on a document and the other on the group, so they are reached by different
    // paths and come at different places in the list.
    const qint32 m1 = AddMemo(0, d1, QStringLiteral("on D1"));
    const qint32 m2 = AddMemo(group, 0, QStringLiteral("on G"));

    QList<ObjectRef> removed;
    QList<ObjectRef> changed;
    ASSERT_TRUE(db.DeleteRow(ObjectKind::DocumentGroups, group, removed, changed));
    // Dependants stand before what they depend on: first the coding and memo of D1, then D1, then
    // the same for D2, and last the memo on the group. The codings also refer to the group
    // directly, yet each is listed once. The group itself is not listed.
    const QList<ObjectRef> expected{{ObjectKind::Codings, c1}, {ObjectKind::Memos, m1}, {ObjectKind::Documents, d1},
                                    {ObjectKind::Codings, c2}, {ObjectKind::Documents, d2}, {ObjectKind::Memos, m2}};
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(Keys(ObjectKind::DocumentGroups), QList<qint32>{other});
    EXPECT_EQ(Keys(ObjectKind::Documents), QList<qint32>{kept});
    EXPECT_EQ(Keys(ObjectKind::Codings), QList<qint32>{c3});
    EXPECT_TRUE(Keys(ObjectKind::Memos).isEmpty());
    EXPECT_EQ(FileRows("Textgroups"), 1);
    EXPECT_EQ(FileRows("Texts"), 1);
    EXPECT_EQ(FileRows("Codings"), 1);
    EXPECT_EQ(FileRows("Memos"), 0);
    // The group is gone, so deleting it again fails.
    EXPECT_FALSE(db.DeleteRow(ObjectKind::DocumentGroups, group, removed, changed));
}

// Stops a deletion in the middle of its writes and checks that rows, child lists, file and the
// caller's own list are as before.
TEST_F(TopicDatabaseTest, ADeletionThatFailsHalfWayChangesNothing)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(group, QStringLiteral("D2"));
    for (int i = 0; i < 3; ++i) {
        // Alternating between the documents interleaves their codings, so putting back rows has to
        // restore the right places in each child list.
        AddCoding(group, d1, code);
        AddCoding(group, d2, code);
    }
    const QList<qint32> codings = Keys(ObjectKind::Codings);
    QList<qint32> ofD2;
    ASSERT_TRUE(db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, d2, ofD2));

    // Starts with an unrelated entry, to show that a failed deletion neither clears the list nor
    // adds to it.
    QList<ObjectRef> removed{{ObjectKind::Codes, 99}};
    QList<ObjectRef> changed;
    // In the order that the test before this one lists, five deletions cover the three codings of
    // D1, D1 itself and the first coding of D2. The second coding of D2 is refused.
    engine.failAfter = 5;  // the sixth deletion in the file fails
    EXPECT_FALSE(db.DeleteRow(ObjectKind::DocumentGroups, group, removed, changed));
    engine.failAfter = -1;
    EXPECT_EQ(removed, (QList<ObjectRef>{{ObjectKind::Codes, 99}}));
    EXPECT_EQ(Keys(ObjectKind::Codings), codings);
    // Compared in order, so a document that came back at another place would show.
    EXPECT_EQ(Keys(ObjectKind::Documents), (QList<qint32>{d1, d2}));
    QList<qint32> after;
    ASSERT_TRUE(db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, d2, after));
    // The parent index is checked apart from the rows, since it could keep gaps or changed places
    // even when all rows are back.
    EXPECT_EQ(after, ofD2);
    EXPECT_EQ(FileRows("Codings"), 6);
    EXPECT_EQ(FileRows("Texts"), 2);
    EXPECT_EQ(FileRows("Textgroups"), 1);

    // The same deletion now succeeds, so the failed one left nothing behind that would block it.
    // The file had six codings, two documents and one group to restore for this.
    ASSERT_TRUE(db.DeleteRow(ObjectKind::DocumentGroups, group, removed, changed));
    EXPECT_EQ(FileRows("Codings"), 0);
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), 0);
}

TEST_F(TopicDatabaseTest, DeletingACodeTakesItsSubtreeAndEndsOnCycles)
{
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"), a);
    const qint32 c = AddCode(QStringLiteral("C"), b);
    // No group and no document, so only the path through the code can reach this coding.
    const qint32 coding = AddCoding(0, 0, c);
    const qint32 x = AddCode(QStringLiteral("X"));
    const qint32 y = AddCode(QStringLiteral("Y"), x);
    // A damaged file: X is its own grandchild.
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, x, row, false));
    // Closes the ring: Y already has X as its parent, and now X has Y.
    ASSERT_TRUE(row.SetFieldText(2, QString::number(y)));

    QList<ObjectRef> removed;
    QList<ObjectRef> changed;
    ASSERT_TRUE(db.DeleteRow(ObjectKind::Codes, a, removed, changed));
    // The deepest come first: the coding on C, then C, then B. A is the one asked for and is left
    // out.
    EXPECT_EQ(removed,
              (QList<ObjectRef>{{ObjectKind::Codings, coding}, {ObjectKind::Codes, c}, {ObjectKind::Codes, b}}));
    removed.clear();
    ASSERT_TRUE(db.DeleteRow(ObjectKind::Codes, x, removed, changed));
    // Going down from X leads to Y and from there back to X. The deletion ends there, and Y is
    // listed once.
    EXPECT_EQ(removed, (QList<ObjectRef>{{ObjectKind::Codes, y}}));
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codes), 0);
    EXPECT_EQ(FileRows("Codewords"), 0);
    EXPECT_EQ(FileRows("Codings"), 0);
}

TEST_F(TopicDatabaseTest, ChangingAFieldTypeKeepsTheTopicsThatReferToIt)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(group, QStringLiteral("D2"));
    const qint32 coding = AddCoding(group, d1, code);
    // The id is 0 and the source empty because AddField supplies both and writes them back into
    // the descriptor; the lines below use age.ID from there.
    FieldDescriptor age = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Age"), {}, FieldType::ShortText, 2, 0, {}, 0);
    ASSERT_TRUE(db.AddField(ObjectKind::Documents, age));
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, d1, row, false));
    ASSERT_TRUE(row.SetFieldText(age.ID, QStringLiteral("42")));
    // Leaves D1 with key 1 as the highest row while key 2 has been used. A table rebuilt from its
    // rows alone would hand out 2 again.
    ASSERT_TRUE(db.RemoveRow(ObjectKind::Documents, d2));  // the highest key is gone
    // These are the topics whose fields refer to documents. Deletion depends on this list to find
    // dependants, so a type change must not lose it.
    const QList<qint32> referring = db.GetTable(ObjectKind::Documents)->GetReferringTopics();
    ASSERT_EQ(referring, (QList<qint32>{ObjectKind::Codings, ObjectKind::Memos}));

    ASSERT_TRUE(db.ChangeFieldType(ObjectKind::Documents, age.ID, FieldType::Integer));
    FieldDescriptor changedField;
    ASSERT_TRUE(db.GetFieldDescriptor(ObjectKind::Documents, age.ID, changedField));
    EXPECT_EQ(changedField.Type, FieldType::Integer);
    // The text 42 was carried over as a number and still reads the same.
    EXPECT_EQ(TextOf(db, ObjectKind::Documents, d1, age.ID), QStringLiteral("42"));
    EXPECT_EQ(db.GetTable(ObjectKind::Documents)->GetReferringTopics(), referring);
    // Key 3, though the highest remaining row is 1: the counter outlived the change of type.
    EXPECT_EQ(AddDocument(group, QStringLiteral("D3")), d2 + 1);

    QList<ObjectRef> removed;
    QList<ObjectRef> changed;
    ASSERT_TRUE(db.DeleteRow(ObjectKind::Documents, d1, removed, changed));
    // The coding was found through the kept list of referring topics. D1 itself is not in the
    // result.
    EXPECT_EQ(removed, (QList<ObjectRef>{{ObjectKind::Codings, coding}}));
    EXPECT_EQ(FileRows("Codings"), 0);

    // Refused before anything changes: an unknown type, or no file.
    EXPECT_FALSE(db.ChangeFieldType(ObjectKind::Documents, age.ID, 12));
    engine.failAfter = 0;
    EXPECT_FALSE(db.ChangeFieldType(ObjectKind::Documents, age.ID, FieldType::Real));
    engine.failAfter = -1;
    ASSERT_TRUE(db.GetFieldDescriptor(ObjectKind::Documents, age.ID, changedField));
    EXPECT_EQ(changedField.Type, FieldType::Integer);
}

TEST_F(TopicDatabaseTest, AFieldIsAddedToFileAndMemoryOrToNeither)
{
    AddCode(QStringLiteral("A"));
    AddCode(QStringLiteral("B"));
    // As with Age, id and source are filled in by AddField. The default has to reach each existing
    // code, which makes adding this field several writes in a row.
    FieldDescriptor score = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Score"), {}, FieldType::Real, 0x82, 0,
                                                             QStringLiteral("1.5"), 0);
    const qint32 rowSize = db.GetTable(ObjectKind::Codes)->GetRowSize();
    // Two codes exist, so a complete addition takes three writes: the engine's AddField and one
    // record for each code.
    engine.failAfter = 2;  // the column is added, the first default written, the second refused
    EXPECT_FALSE(db.AddField(ObjectKind::Codes, score));
    engine.failAfter = -1;
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 0);
    // The row size shows that the table's layout is back, not only its list of fields.
    EXPECT_EQ(db.GetTable(ObjectKind::Codes)->GetRowSize(), rowSize);
    // The first added field gets the id 100000001 and a column named F with that number, so this
    // would be the column left behind.
    EXPECT_FALSE(engine.db.GetColumnNames(QStringLiteral("Codewords")).contains(QStringLiteral("F100000001")));
    EXPECT_EQ(engine.CountRows(QStringLiteral("sys_Fields"), QStringLiteral("[TopicID]=8 AND [ID]>100000000")), 0);

    const int fullWrites = engine.fullWrites;
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, score));
    // Two codes, two full writes, and both records hold 1.5.
    EXPECT_EQ(engine.fullWrites, fullWrites + 2);  // each object gets the default
    EXPECT_EQ(engine.CountRows(QStringLiteral("Codewords"), QStringLiteral("[%1]=1.5").arg(score.Source)), 2);

    ASSERT_TRUE(db.DeleteField(ObjectKind::Codes, score.ID));
    EXPECT_FALSE(engine.db.GetColumnNames(QStringLiteral("Codewords")).contains(score.Source));

    // Inside a transaction the field goes with the rollback, in file and
    // memory; rows changed before and made after it come back in their
    // own layout.
    const qint32 before = AddCode(QStringLiteral("C"));
    ASSERT_TRUE(db.BeginTransaction());
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, before, row, false));
    ASSERT_TRUE(row.SetFieldText(5, QStringLiteral("C renamed")));
    // The buffer has the layout of the rows without the field, so it is let go before AddField
    // changes that layout.
    row.Release();
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, score));
    // This row is made in the wider layout, while the change to C was recorded in the narrower
    // one. The rollback has to undo both, each in its own layout.
    ASSERT_NE(AddCode(QStringLiteral("D")), 0);
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 1);
    ASSERT_TRUE(db.RollbackTransaction());
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 0);
    EXPECT_EQ(db.GetTable(ObjectKind::Codes)->GetRowSize(), rowSize);
    // A, B and C remain. D went with the rollback, and C has its old name back.
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codes), 3);
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, before, false), QStringLiteral("C"));
    EXPECT_EQ(engine.CountRows(QStringLiteral("sys_Fields"), QStringLiteral("[TopicID]=8 AND [ID]>100000000")), 0);
    EXPECT_EQ(FileRows("Codewords"), 3);

    // Committed, it stays.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, score));
    ASSERT_TRUE(db.CommitTransaction());
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 1);
    // One record for the field: the additions that were rolled back or deleted left none.
    EXPECT_EQ(engine.CountRows(QStringLiteral("sys_Fields"), QStringLiteral("[TopicID]=8 AND [ID]>100000000")), 1);
}

TEST_F(TopicDatabaseTest, AFieldDeletedInsideATransactionComesBackWithItsValuesOnRollback)
{
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    FieldDescriptor score = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Score"), {}, FieldType::Real, 0x82, 0,
                                                             QStringLiteral("1.5"), 0);
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, score));
    // Reads the row anew for each change, so no buffer is held over a change of the layout.
    // SetFieldText writes the single field at once unless field writes are being held.
    const auto set = [&](qint32 key, qint32 field, const QString& text) {
        RowBuffer row;
        return db.ReadRow(ObjectKind::Codes, key, row, false) && row.SetFieldText(field, text);
    };
    // Gives an empty text when the row or the field is missing, which cannot be confused with the
    // numbers compared below.
    const auto scoreOf = [&](qint32 key) {
        RowBuffer row;
        FieldValue value;
        return db.ReadRow(ObjectKind::Codes, key, row, false) && row.GetFieldValue(score.ID, value) ? value.Format()
                                                                                                  : QString();
    };
    // Asks the file by the field's own column, past the database's memory.
    const auto inFile = [&](const char* value) {
        return engine.CountRows(QStringLiteral("Codewords"), QStringLiteral("[%1]=%2").arg(score.Source, QLatin1String(value)));
    };
    // Two values that differ from each other and from the default 1.5, so mixed-up rows or a
    // column refilled with the default would show.
    ASSERT_TRUE(set(a, score.ID, QStringLiteral("2.5")));
    ASSERT_TRUE(set(b, score.ID, QStringLiteral("3.5")));
    const qint32 rowSize = db.GetTable(ObjectKind::Codes)->GetRowSize();

    // Rows changed before the deletion, made after it and changed after it
    // all come back in their own layout, the field's values with them.
    ASSERT_TRUE(db.BeginTransaction());
    // The three changes around the deletion fall on both sides of the layout change: A is renamed
    // with the field present, C is added and B renamed without it.
    ASSERT_TRUE(set(a, 5, QStringLiteral("A renamed")));
    ASSERT_TRUE(db.DeleteField(ObjectKind::Codes, score.ID));
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 0);
    ASSERT_NE(AddCode(QStringLiteral("C")), 0);
    ASSERT_TRUE(set(b, 5, QStringLiteral("B renamed")));
    ASSERT_TRUE(db.RollbackTransaction());
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 1);
    // The field is back in the row, and below both names and both values are the old ones. C is
    // gone, so two rows remain.
    EXPECT_EQ(db.GetTable(ObjectKind::Codes)->GetRowSize(), rowSize);
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codes), 2);
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, a, false), QStringLiteral("A"));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, b, false), QStringLiteral("B"));
    EXPECT_EQ(scoreOf(a), QStringLiteral("2.5"));
    EXPECT_EQ(scoreOf(b), QStringLiteral("3.5"));
    EXPECT_EQ(inFile("2.5"), 1);
    EXPECT_EQ(FileRows("Codewords"), 2);

    // A value held for the commit: once an inner rollback brought its field
    // back, the commit writes it; a field gone for good has nothing to write.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites());
    // Held, so at this point the new value is in memory and not in the file.
    ASSERT_TRUE(set(a, score.ID, QStringLiteral("9")));
    ASSERT_TRUE(db.BeginTransaction());
    // The inner level removes the very field that the held value belongs to. After its rollback
    // the outer commit must still find the field and write 9.
    ASSERT_TRUE(db.DeleteField(ObjectKind::Codes, score.ID));
    ASSERT_TRUE(db.RollbackTransaction());
    ASSERT_TRUE(db.CommitTransaction());
    EXPECT_EQ(scoreOf(a), QStringLiteral("9"));
    EXPECT_EQ(inFile("9"), 1);

    // Committed, it is gone from both.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites());
    ASSERT_TRUE(set(a, score.ID, QStringLiteral("7")));
    // This time the deletion is not undone. The held 7 has no column left to go to, and the commit
    // has to succeed without it.
    ASSERT_TRUE(db.DeleteField(ObjectKind::Codes, score.ID));
    ASSERT_TRUE(db.CommitTransaction());
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 0);
    // The row has shrunk by the field's space, and the names at the other fields still read
    // correctly.
    EXPECT_LT(db.GetTable(ObjectKind::Codes)->GetRowSize(), rowSize);
    EXPECT_FALSE(engine.db.GetColumnNames(QStringLiteral("Codewords")).contains(score.Source));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, b, false), QStringLiteral("B"));
}

TEST_F(TopicDatabaseTest, BlobsAreLoadedOnRequestAndNeverLost)
{
    // About 6,900 bytes of repeated text. Repetition makes it shrink well, which the size check
    // below needs.
    const QByteArray rtf = QByteArray("{\\rtf1\\ansi ") + QByteArray("Das Interview beginnt. ").repeated(300) + "}";
    RowBuffer row;
    ASSERT_TRUE(db.AddRow(ObjectKind::Documents, row, -1));
    FieldValue text;
    ASSERT_TRUE(row.GetFieldValue(5, text));
    ASSERT_TRUE(text.SetBlob(rtf));
    // A commit writes blobs only when asked to; FieldsOnly would leave the column out.
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    {
        // Reads the column directly to see the stored form. The block ends the recordset before
        // the database writes again.
        dao::Recordset rs(engine.db);
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [Text] FROM [Texts];")));
        const QByteArray stored = rs.GetValue(QStringLiteral("Text")).toByteArray();
        // The mark at the start shows that the stored bytes are the compressed form, and the size
        // is less than a tenth of the original, below 691 bytes.
        EXPECT_TRUE(stored.startsWith("*ZIP*"));
        EXPECT_LT(stored.size(), rtf.size() / 10);
    }

    // The last argument asks for blobs, which sends the read through the engine's ReadRecord. Key
    // 1 is the document just added.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, true));
    ASSERT_TRUE(row.GetFieldValue(5, text));
    ASSERT_NE(text.GetBlob(), nullptr);
    EXPECT_EQ(*text.GetBlob(), rtf);  // exactly, without a trailing zero

    // A buffer read without its blobs does not blank them when committed.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, false));
    ASSERT_TRUE(row.SetFieldText(6, QStringLiteral("renamed")));
    // The flags ask for blobs, but this buffer has none loaded. The engine skips such a field, so
    // the column keeps its bytes.
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables));
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, true));
    ASSERT_TRUE(row.GetFieldValue(5, text));
    ASSERT_NE(text.GetBlob(), nullptr);
    EXPECT_EQ(*text.GetBlob(), rtf);

    // A copy takes the blob along.
    RowBuffer copy;
    // The copy is a new row with the next key. Its record is written by the commit further down.
    ASSERT_TRUE(db.DuplicateRow(ObjectKind::Documents, 1, copy));
    EXPECT_EQ(copy.GetKey(), 2);
    ASSERT_TRUE(copy.GetFieldValue(5, text));
    ASSERT_NE(text.GetBlob(), nullptr);
    EXPECT_EQ(*text.GetBlob(), rtf);
    ASSERT_TRUE(copy.Commit(RowBuffer::WithBlobs));
    EXPECT_EQ(engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[Text] IS NOT NULL")), 2);

    // A damaged value stays unloaded and stays in the file as it was.
    QByteArray damaged = rtf;
    CompressBlob(damaged);
    // Cuts the end off, so the bytes still begin like a compressed value but cannot be unpacked
    // completely.
    damaged.chop(10);
    // Goes to the file behind the database's back, as a value damaged there would.
    ASSERT_TRUE(engine.db.Execute(QStringLiteral("UPDATE [Texts] SET [Text]=? WHERE [ID]=2;"), {damaged}));
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 2, row, true));
    ASSERT_TRUE(row.GetFieldValue(5, text));
    // A null pointer means not loaded, which is different from a loaded blob that is empty.
    EXPECT_EQ(text.GetBlob(), nullptr);
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables));
    // Compared byte for byte: the commit passed over the unloaded value and did not replace it
    // with an empty one.
    EXPECT_EQ(engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[Text]=?"), {damaged}), 1);

    // An empty loaded blob is written as NULL.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, true));
    ASSERT_TRUE(row.GetFieldValue(5, text));
    // Counts as loaded and empty, so this commit does write the column. Here the old text is meant
    // to go.
    ASSERT_TRUE(text.SetBlob(QByteArray()));
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    EXPECT_EQ(engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[Text] IS NULL")), 1);
}

// Mixes added, changed and removed rows of several topics in one transaction, with an inner level
// that is undone by itself.
TEST_F(TopicDatabaseTest, RollbackRestoresMemoryAndFile)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 memo = AddMemo(0, document, QStringLiteral("Memo"));

    ASSERT_TRUE(db.BeginTransaction());
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(AddCoding(group, document, code), 0);
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, document, row, false));
    // Written to the file at once, within the transaction, so the rollback has to undo it in the
    // file and in memory.
    ASSERT_TRUE(row.SetFieldText(6, QStringLiteral("renamed")));
    ASSERT_TRUE(db.RemoveRow(ObjectKind::Memos, memo));
    {
        ASSERT_TRUE(db.BeginTransaction());  // an inner level undone on its own
        AddCode(QStringLiteral("inner"));
        ASSERT_TRUE(db.RollbackTransaction());
    }
    // The inner rollback took away only the inner code. The three codings of the outer level are
    // still there.
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codes), 1);
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), 3);
    ASSERT_TRUE(db.RollbackTransaction());

    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), 0);
    QList<qint32> codings;
    // The child list is asked apart from the row count, because it is a separate index that must
    // lose the codings too.
    ASSERT_TRUE(db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings));
    EXPECT_TRUE(codings.isEmpty());
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Documents, document, false), QStringLiteral("D"));
    EXPECT_EQ(Keys(ObjectKind::Memos), QList<qint32>{memo});
    QList<qint32> memos;
    ASSERT_TRUE(db.FindKeysByParent(ObjectKind::Memos, ObjectKind::Documents, document, memos));
    // The removed memo is back in its document's list exactly once.
    EXPECT_EQ(memos, QList<qint32>{memo});
    EXPECT_EQ(FileRows("Codings"), 0);
    EXPECT_EQ(FileRows("Memos"), 1);
    EXPECT_EQ(engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[Name]='D'")), 1);

    // A transaction after the rollback works as usual: nothing recorded earlier is undone or
    // applied again.
    ASSERT_TRUE(db.BeginTransaction());
    const qint32 coding = AddCoding(group, document, code);
    ASSERT_TRUE(db.CommitTransaction());
    EXPECT_EQ(Keys(ObjectKind::Codings), QList<qint32>{coding});
    EXPECT_EQ(FileRows("Codings"), 1);
}

TEST_F(TopicDatabaseTest, HeldFieldWritesReachTheFileOnceAtTheCommitOrNotAtAll)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 gone = AddDocument(group, QStringLiteral("Gone"));
    // Looks in the file, so it shows when a held name really arrives there.
    const auto named = [&](const char* name) {
        return engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[Name]='%1'").arg(QLatin1String(name)));
    };
    const auto rename = [&](qint32 key, const char* name) {
        RowBuffer row;
        return db.ReadRow(ObjectKind::Documents, key, row, false) && row.SetFieldText(6, QString::fromLatin1(name));
    };
    // Without a transaction there is no commit that could write the held values, so the request is
    // refused.
    EXPECT_FALSE(db.HoldFieldWrites());  // only inside a transaction

    // Memory at once, the file once at the commit; a row deleted meanwhile
    // is left out.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites());
    ASSERT_TRUE(rename(document, "one"));
    ASSERT_TRUE(rename(gone, "x"));
    // The deletion itself is not held here and goes to the file at once. It stands before the
    // limit below, so it does not use up the one allowed write.
    ASSERT_TRUE(db.RemoveRow(ObjectKind::Documents, gone));
    // If the second rename wrote directly, it would take this write and the commit would fail. The
    // commit would also fail if it wrote the document once for each rename.
    engine.failAfter = 1;  // one write left: the document's, once
    ASSERT_TRUE(rename(document, "two"));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Documents, document, false), QStringLiteral("two"));
    // The file still has the old name after two renames, while memory shows the latest.
    EXPECT_EQ(named("D"), 1);
    ASSERT_TRUE(db.CommitTransaction());
    engine.failAfter = -1;
    EXPECT_EQ(named("two"), 1);
    EXPECT_EQ(FileRows("Texts"), 1);

    // A rollback drops them, and the hold ends with the transaction.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites());
    ASSERT_TRUE(rename(document, "three"));
    ASSERT_TRUE(db.RollbackTransaction());
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Documents, document, false), QStringLiteral("two"));
    // No hold is requested in this transaction, so the rename shows in the file before the commit.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(rename(document, "four"));
    EXPECT_EQ(named("four"), 1);
    ASSERT_TRUE(db.CommitTransaction());

    // A held write that fails fails the commit: memory and file as before.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites());
    ASSERT_TRUE(rename(document, "five"));
    // A new row is written straight away even while field writes are held. Only the rename is left
    // for the commit.
    ASSERT_NE(AddCoding(group, document, 0), 0);
    engine.failAfter = 0;
    // The refused write turns the commit into a rollback and ends the transaction. The coding goes
    // too, although its own write had succeeded.
    EXPECT_FALSE(db.CommitTransaction());
    engine.failAfter = -1;
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Documents, document, false), QStringLiteral("four"));
    EXPECT_EQ(named("four"), 1);
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), 0);
    EXPECT_EQ(FileRows("Codings"), 0);
}

// The commit writes every held field through one row buffer, read again for
// each row of whichever table: nothing of one row may reach the next.
TEST_F(TopicDatabaseTest, HeldWritesOfManyRowsAndTablesEachReachTheFileAsHeld)
{
    // Three topics with different row layouts take part, so the shared buffer has to change its
    // layout between rows.
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 other = AddGroup(QStringLiteral("H"));
    QList<qint32> documents;
    for (int i = 0; i < 5; ++i)
        documents.append(AddDocument(i % 2 ? other : group, QStringLiteral("D%1").arg(i)));
    const qint32 code = AddCode(QStringLiteral("C"));
    const auto rename = [&](qint32 topic, qint32 key, qint32 field, const QString& name) {
        RowBuffer row;
        return db.ReadRow(topic, key, row, false) && row.SetFieldText(field, name);
    };
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites());
    // Longer names first, then shorter ones: a stale tail would show.
    for (int i = 0; i < documents.size(); ++i)
        ASSERT_TRUE(rename(ObjectKind::Documents, documents[i], DocumentField::Name,
                           QString(20 - 3 * i, QLatin1Char('a' + i))));
    ASSERT_TRUE(rename(ObjectKind::DocumentGroups, group, GroupField::Name, QStringLiteral("Interviews")));
    ASSERT_TRUE(rename(ObjectKind::DocumentGroups, other, GroupField::Name, QStringLiteral("Focus")));
    ASSERT_TRUE(rename(ObjectKind::Codes, code, CodeField::Name, QStringLiteral("Bees")));
    ASSERT_TRUE(db.CommitTransaction());
    // The names are 20, 17, 14, 11 and 8 letters long, each of its own letter. The comparison is
    // exact, so a name with leftover letters from a longer one would not be counted.
    for (int i = 0; i < documents.size(); ++i)
        EXPECT_EQ(engine.CountRows(QStringLiteral("Texts"), QStringLiteral("[Name]='%1'").arg(QString(20 - 3 * i, QLatin1Char('a' + i)))), 1) << i;
    EXPECT_EQ(engine.CountRows(QStringLiteral("Textgroups"), QStringLiteral("[Name]='Interviews'")), 1);
    EXPECT_EQ(engine.CountRows(QStringLiteral("Textgroups"), QStringLiteral("[Name]='Focus'")), 1);
    EXPECT_EQ(engine.CountRows(QStringLiteral("Codewords"), QStringLiteral("[Name]='Bees'")), 1);
}

// Compares whole child lists, order included, between removals done singly and removals in a
// batch, at each stage of a transaction.
TEST_F(TopicDatabaseTest, BatchedRemovalsLeaveTheChildListsAsRemovalsOneByOneDo)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 other = AddCode(QStringLiteral("Other"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(group, QStringLiteral("D2"));
    for (int i = 0; i < 6; ++i) {
        // Each document gets three codings of either code, mixed in time. Deleting one code then
        // takes entries from the middle of lists that also hold survivors.
        AddCoding(group, i % 2 ? d1 : d2, code);
        AddCoding(group, i % 2 ? d2 : d1, other);
    }
    // Children by parent, for every parent field of the codings.
    const auto lists = [&] {
        // The result is ordered as the pairs below: 0 and 1 are the documents, 2 is the code that
        // gets deleted, 3 the other code, 4 the group.
        QList<QList<qint32>> all;
        for (const auto& [topic, key] : {std::pair{ObjectKind::Documents, d1}, std::pair{ObjectKind::Documents, d2},
                                         std::pair{ObjectKind::Codes, code}, std::pair{ObjectKind::Codes, other},
                                         std::pair{ObjectKind::DocumentGroups, group}}) {
            QList<qint32> children;
            EXPECT_TRUE(db.FindKeysByParent(ObjectKind::Codings, topic, key, children));
            all.append(children);
        }
        return all;
    };
    const auto deleteCode = [&] {
        QList<ObjectRef> removed, changed;
        return db.DeleteRow(ObjectKind::Codes, code, removed, changed);
    };
    const QList<QList<qint32>> before = lists();
    EXPECT_FALSE(db.BatchRemovals());  // only inside a transaction

    // Rolled back: every list as before, no slot twice.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.BatchRemovals());
    ASSERT_TRUE(deleteCode());
    // Taken with the batch still open. The removed rows must already be missing, even if the lists
    // have not been cleaned up yet.
    const QList<QList<qint32>> during = lists();
    EXPECT_TRUE(during[2].isEmpty()) << "removed rows are skipped before the batch ends";
    ASSERT_TRUE(db.RollbackTransaction());
    // The lists are compared in order, so a row that came back at a different place would fail as
    // well as a missing or doubled one.
    EXPECT_EQ(lists(), before);

    // The same deletion one by one and batched, then committed: equal lists.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(deleteCode());
    // The yardstick: the lists after the same deletion without a batch. It is rolled back so that
    // the batched run starts from the same state.
    const QList<QList<qint32>> alone = lists();
    ASSERT_TRUE(db.RollbackTransaction());
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.BatchRemovals());
    ASSERT_TRUE(deleteCode());
    EXPECT_EQ(lists(), alone);
    ASSERT_TRUE(db.CommitTransaction());
    // Checked before and after the commit, since finishing the batch works on the lists and must
    // not change what they show.
    EXPECT_EQ(lists(), alone);
    // All six codings of the other code survived, which also makes sure that the equal lists are
    // not merely empty.
    EXPECT_EQ(alone[3].size(), 6);
    EXPECT_EQ(FileRows("Codings"), 6);
    // A row added after the batch lands in the lists once.
    const qint32 added = AddCoding(group, d1, other);
    QList<qint32> ofOther;
    ASSERT_TRUE(db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, other, ofOther));
    // The new key stands once, at the end of the list.
    EXPECT_EQ(ofOther, alone[3] + QList<qint32>{added});
}

TEST_F(TopicDatabaseTest, BatchedRemovalsLeaveTheFileAtTheCommitOrNotAtAll)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 other = AddCode(QStringLiteral("Other"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    QList<qint32> ofOther;
    for (int i = 0; i < 4; ++i) {
        AddCoding(group, document, code);
        // Codings of both codes alternate, eight in all. Only those of the other code are
        // remembered, for the checks at the end.
        ofOther.append(AddCoding(group, document, other));
    }
    const auto deleteRow = [&](qint32 topic, qint32 key) {
        QList<ObjectRef> removed, changed;
        return db.DeleteRow(topic, key, removed, changed);
    };

    // A removal that fails at the commit, after two went, fails it: memory
    // and file as before.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.BatchRemovals());
    ASSERT_TRUE(deleteRow(ObjectKind::Codes, code));
    EXPECT_EQ(FileRows("Codings"), 8) << "held until the commit";
    // The limit is set after the deletion, so it applies to the removals that the commit writes:
    // two pass and the third is refused.
    engine.failAfter = 2;
    EXPECT_FALSE(db.CommitTransaction());
    engine.failAfter = -1;
    EXPECT_FALSE(db.InTransaction());
    // Memory had dropped the code and its four codings. The failed commit brings them back, and
    // the file loses none, though two removals had already been carried out.
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), 8);
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codes), 2);
    EXPECT_EQ(FileRows("Codings"), 8);
    EXPECT_EQ(FileRows("Codewords"), 2);

    // A row an inner level took and gave back stays in the file.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.HoldFieldWrites() && db.BatchRemovals());
    ASSERT_TRUE(db.BeginTransaction());
    // Removed and given back within the inner level. The held removal has to be forgotten with it,
    // or the outer commit would delete a record whose row is in memory.
    ASSERT_TRUE(deleteRow(ObjectKind::Codings, ofOther.at(0)));
    ASSERT_TRUE(db.RollbackTransaction());
    ASSERT_TRUE(deleteRow(ObjectKind::Codings, ofOther.at(1)));
    ASSERT_TRUE(deleteRow(ObjectKind::Codes, code));
    ASSERT_TRUE(db.CommitTransaction());
    // Eight codings less the four of the deleted code and the one removed on its own leave three.
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), 3);
    EXPECT_EQ(FileRows("Codings"), 3);
    EXPECT_EQ(FileRows("Codewords"), 1);
    // All remembered codings but the second, in their old order. The first is the one that the
    // inner rollback gave back.
    EXPECT_EQ(Keys(ObjectKind::Codings), ofOther.mid(0, 1) + ofOther.mid(2));
}

// Thousands of removals reach the file in parts, each one told; a part
// that fails fails the whole commit, the parts written before it too.
TEST_F(TopicDatabaseTest, BatchedRemovalsTellTheirWritingAndFailAsOne)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("Code"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    constexpr int kCodings = 9000;  // three parts
    // One transaction around all the insertions, since SQLite would otherwise commit each one by
    // itself, which is far slower.
    ASSERT_TRUE(db.BeginTransaction());
    for (int i = 0; i < kCodings; ++i)
        AddCoding(group, document, code);
    ASSERT_TRUE(db.CommitTransaction());
    QList<std::pair<qsizetype, qsizetype>> told;
    // Starts a transaction and leaves it open with the removals held, so the caller decides how
    // the commit goes. The list is cleared first and thus holds the reports of one run.
    const auto deleteCode = [&] {
        told.clear();
        QList<ObjectRef> removed, changed;
        return db.BeginTransaction() &&
               db.BatchRemovals([&told](qsizetype done, qsizetype total) { told.append({done, total}); }) &&
               db.DeleteRow(ObjectKind::Codes, code, removed, changed);
    };

    ASSERT_TRUE(deleteCode());
    // 9,001 removals are waiting: the codings and the code. With 6,000 let through, the first part
    // is complete and reported before the failure.
    engine.failAfter = 6000;  // in the second part
    EXPECT_FALSE(db.CommitTransaction());
    engine.failAfter = -1;
    ASSERT_FALSE(told.isEmpty()) << "the first part was told";
    // The last report is short of the total, since the writing stopped on the way.
    EXPECT_LT(told.last().first, told.last().second);
    // The thousands of records already deleted are back, in the file as in memory.
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codings), kCodings);
    EXPECT_EQ(FileRows("Codings"), kCodings);
    EXPECT_EQ(FileRows("Codewords"), 1);

    ASSERT_TRUE(deleteCode());
    // An inner level's batch without a listener keeps the outer's.
    ASSERT_TRUE(db.BeginTransaction() && db.BatchRemovals() && db.CommitTransaction());
    ASSERT_TRUE(db.CommitTransaction());
    ASSERT_GE(told.size(), 3);
    // The last report says that all 9,001 are done: 9,000 codings and the code.
    EXPECT_EQ(told.last(), (std::pair<qsizetype, qsizetype>{kCodings + 1, kCodings + 1}));
    // Pairs compare by their first number and then the second, so with a fixed total this means
    // that the progress never goes back.
    EXPECT_TRUE(std::is_sorted(told.cbegin(), told.cend()));
    EXPECT_EQ(FileRows("Codings"), 0);
    EXPECT_EQ(FileRows("Codewords"), 0);
    // The next batch tells its own listener only.
    told.clear();
    ASSERT_TRUE(db.BeginTransaction() && db.BatchRemovals());
    QList<ObjectRef> removed, changed;
    ASSERT_TRUE(db.DeleteRow(ObjectKind::DocumentGroups, group, removed, changed));
    ASSERT_TRUE(db.CommitTransaction());
    // The removals of this batch were written without a listener, so the earlier one was not kept
    // beyond its own transaction.
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(TopicDatabaseTest, AReopenedProjectLoadsInItsSortOrder)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 second = AddDocument(group, QStringLiteral("second"));
    // Made later and so given the higher key. Only its Index can bring it to the front after
    // loading.
    const qint32 first = AddDocument(group, QStringLiteral("first"));
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, first, row, false));
    // A lower Index than the other document's. The sort field is applied when the table is loaded,
    // so the effect shows after reopening.
    ASSERT_TRUE(row.SetFieldText(1, QStringLiteral("-1")));  // Index
    ASSERT_TRUE(row.SetFieldText(7, QStringLiteral("2010-03-05T14:20:33")));
    engine.Close();
    // The closed project is a single file: no journal or other side file of SQLite stays next to
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("project.kv4")});

    ASSERT_TRUE(engine.Open(path));
    // Clears the database and reads everything from the file, so the checks below see nothing that
    // was merely left in memory.
    Load();
    EXPECT_EQ(Keys(ObjectKind::Documents), (QList<qint32>{first, second}));
    // The full name follows the template of documents: the group's display, a backslash, the
    // document's own name. That the group shows as G means the reference was loaded and resolved.
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Documents, first, true), QStringLiteral("G\\first"));
    // The displayed date leaves out the seconds that were set.
    EXPECT_EQ(TextOf(db, ObjectKind::Documents, first, 7), QStringLiteral("5 Mar 2010 14:20"));
    EXPECT_EQ(db.GetRowCount(ObjectKind::Documents), 2);
    EXPECT_TRUE(engine.loadErrors.isEmpty());
}

// A rollback puts back every byte of rows changed again and again over
// nested levels, and their places in the parent indexes: changes at the
// row's first fields, its last, in its middle and all over it.
TEST_F(TopicDatabaseTest, RollbackPutsBackEveryByteOfRowsChangedOverAndOver)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 otherGroup = AddGroup(QStringLiteral("H"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 otherDocument = AddDocument(group, QStringLiteral("E"));
    const qint32 code = AddCode(QStringLiteral("C"));
    // All three start with the same group, document and code, so moving one changes lists that the
    // others are in as well.
    const QList<qint32> codings = {AddCoding(group, document, code), AddCoding(group, document, code),
                                   AddCoding(group, document, code)};
    TopicTable* table = db.GetTable(ObjectKind::Codings);
    const auto rows = [&] {
        QList<QByteArray> bytes;
        // Copies the bytes of each row, so the snapshot does not follow later changes of the
        // table.
        for (const qint32 coding : codings)
            bytes.append(QByteArray(table->RowOfKey(coding), table->GetRowSize()));
        return bytes;
    };
    // Sets all given fields in one buffer and commits once, so several fields make one change of
    // the row. Separate calls make separate changes, which the rollback has to undo in turn.
    const auto change = [&](qint32 coding, std::initializer_list<std::pair<qint32, QString>> values) {
        RowBuffer row;
        ASSERT_TRUE(db.ReadRow(ObjectKind::Codings, coding, row, false));
        for (const auto& [id, text] : values) {
            FieldValue value;
            ASSERT_TRUE(row.GetFieldValue(id, value));
            ASSERT_TRUE(value.Parse(text));
        }
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    };
    const auto children = [&](qint32 parentTopic, qint32 parent) {
        QList<qint32> keys;
        db.FindKeysByParent(ObjectKind::Codings, parentTopic, parent, keys);
        // Sorted because this test asks which rows are in a list, not in which order.
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const QString comment = QStringLiteral("a comment long enough to span several words of the row");

    const QList<QByteArray> before = rows();
    ASSERT_TRUE(db.BeginTransaction());
    // Moves the coding to another document and then, in a change of its own, to another group.
    // Fields 3 and 15 are both parents, so two indexes change with the bytes.
    change(codings[0], {{3, QString::number(otherDocument)}});
    change(codings[0], {{15, QString::number(otherGroup)}});
    change(codings[0], {{5, QStringLiteral("7")}});
    change(codings[1], {{14, comment}});
    // The state that the inner rollback has to return to. It already holds changes of the outer
    // level, so it differs from the first snapshot.
    const QList<QByteArray> middle = rows();
    ASSERT_TRUE(db.BeginTransaction());
    change(codings[0], {{14, comment}, {5, QStringLiteral("8")}});
    // Four fields from one end of the row to the other in a single change, which also empties the
    // comment that the outer level had set.
    change(codings[1], {{3, QString::number(otherDocument)}, {5, QStringLiteral("9")}, {14, QString()},
                        {15, QString::number(otherGroup)}});
    // Goes back to its first document within the same level, after having left it. That is why
    // only the first coding is under the other document below.
    change(codings[1], {{3, QString::number(document)}});
    change(codings[2], {{6, QStringLiteral("11")}});
    EXPECT_EQ(children(ObjectKind::Documents, otherDocument), (QList<qint32>{codings[0]}));
    ASSERT_TRUE(db.RollbackTransaction());
    // The inner changes are gone and the outer ones intact: the comment of the second coding is
    // back, and the first coding is still with the other document and group.
    EXPECT_EQ(rows(), middle);
    EXPECT_EQ(children(ObjectKind::Documents, otherDocument), (QList<qint32>{codings[0]}));
    EXPECT_EQ(children(ObjectKind::DocumentGroups, otherGroup), (QList<qint32>{codings[0]}));
    ASSERT_TRUE(db.RollbackTransaction());
    EXPECT_EQ(rows(), before);
    // Keys are given out in rising order, so the sorted list equals the codings as they were made.
    EXPECT_EQ(children(ObjectKind::Documents, document), codings);
    EXPECT_TRUE(children(ObjectKind::Documents, otherDocument).isEmpty());
    EXPECT_TRUE(children(ObjectKind::DocumentGroups, otherGroup).isEmpty());
    // The file agrees: no record is left pointing to the other document.
    EXPECT_EQ(engine.CountRows(QStringLiteral("Codings"), QStringLiteral("[TextID]=%1").arg(otherDocument)), 0);
}
