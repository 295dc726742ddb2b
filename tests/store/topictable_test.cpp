// The topic tables in memory, without a project file.

#include "sqlitetestengine.h"

#include <QLocale>

#include <gtest/gtest.h>

using storetest::AddObject;
using storetest::TextOf;

namespace {

constexpr qint32 kName = 5;    // codes: Name
constexpr qint32 kParent = 2;  // codes: Parent

// gtest builds a new fixture object for each test, so rows, key counters and added fields do not
// carry over from one test to the next. The helpers return keys, which the tests compare as lists
// because the order of rows matters as much as their presence.
class TopicTableTest : public ::testing::Test {
protected:
    // The default locale is set first, so the topics are built, and the test body runs, with
    // number and text formatting that does not depend on the machine.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        for (const storetest::TopicSpec& topic : storetest::ProjectTopics())
            storetest::AddTopic(db, topic);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // afterwards in the same binary.
    void TearDown() override { QLocale::setDefault(m_saved); }

    // A key of -1 leaves the choice of key to the table, and a parent of 0 makes a top-level code.
    // The result is the key of the row, or 0 when the row was refused.
    qint32 AddCode(const QString& name, qint32 parent = 0, qint32 key = -1)
    {
        return AddObject(db, ObjectKind::Codes, key, {{kName, name}, {kParent, QString::number(parent)}});
    }
    // The document and the code are stored as plain reference numbers. The tests pass documents
    // such as 10 and 11 that have no row of their own.
    qint32 AddCoding(qint32 document, qint32 code, int weight = 0)
    {
        return AddObject(db, ObjectKind::Codings, -1,
                         {{3, QString::number(document)}, {4, QString::number(code)}, {9, QString::number(weight)}});
    }
    QList<qint32> Keys(qint32 topic)
    {
        QList<qint32> keys;
        db.GetAllKeys(topic, keys);
        return keys;
    }
    // Looks up the children in two ways, as a list of keys and as a walk over rows, and expects
    // the same keys in the same order. Both calls are expected to succeed, so a topic without a
    // reference to the parent topic has to be tested with FindKeysByParent directly.
    QList<qint32> Children(qint32 topic, qint32 parentTopic, qint32 parentKey)
    {
        QList<qint32> keys;
        EXPECT_TRUE(db.FindKeysByParent(topic, parentTopic, parentKey, keys));
        // The walk over the same rows visits them alike, with their bytes.
        QList<qint32> visited;
        const TopicTable* table = db.GetTable(topic);
        EXPECT_TRUE(table->ForEachRowOfParent(parentTopic, parentKey, [&](qint32 key, const char* row) {
            // On char pointers EXPECT_EQ compares addresses, not text: the walk must hand out the
            // stored row itself, not a copy of it.
            EXPECT_EQ(row, table->RowOfKey(key));
            visited.append(key);
        }));
        EXPECT_EQ(visited, keys);
        return keys;
    }

    TopicDatabase db;

private:
    // Filled when the fixture is constructed, which is before SetUp changes the default, so it
    // holds the locale that was in force until then.
    QLocale m_saved;
};

}  // namespace

// The next key is one above the highest key ever given, not above the highest one present, so a
// reference left over from a removed row can't come to mean a new row.
TEST_F(TopicTableTest, KeysKeepStoreOrderAndAreNeverGivenTwice)
{
    EXPECT_EQ(AddCode(QStringLiteral("first")), 1);  // an empty table starts at 1
    EXPECT_EQ(AddCode(QStringLiteral("explicit 41"), 0, 41), 41);
    EXPECT_EQ(AddCode(QStringLiteral("explicit 5"), 0, 5), 5);
    EXPECT_EQ(AddCode(QStringLiteral("next")), 42);  // lower keys are free, but not taken
    // The 0 stands for the refusal, and the key list below shows that no second row 5 was stored.
    EXPECT_EQ(AddCode(QStringLiteral("duplicate 5"), 0, 5), 0);  // refused
    EXPECT_TRUE(db.GetTable(ObjectKind::Codes)->LastError().contains(QStringLiteral("row 5 already")));
    EXPECT_EQ(Keys(ObjectKind::Codes), (QList<qint32>{1, 41, 5, 42}));
    EXPECT_EQ(db.GetLastKey(ObjectKind::Codes), 42);

    ASSERT_TRUE(db.RemoveRow(ObjectKind::Codes, 42));
    // The last key is the highest one present, not that of the last row: the store now holds 1,
    // 41, 5, and the answer is 41, not 5.
    EXPECT_EQ(db.GetLastKey(ObjectKind::Codes), 41);
    // 42 was given and removed, so the next key is 43 although the highest key present is 41.
    EXPECT_EQ(AddCode(QStringLiteral("after removal")), 43);
    EXPECT_EQ(Keys(ObjectKind::Codes), (QList<qint32>{1, 41, 5, 43}));

    // A damaged file may repeat a key: loading keeps both rows in store
    // order, and the first is the one found.
    TopicTable* codes = db.GetTable(ObjectKind::Codes);
    // AppendRow is the loading path and takes the key as it finds it in field 0, whereas AddCode
    // refused the second 5 above.
    for (const char* name : {"loaded 7", "loaded 7 again"}) {
        RowBuffer row;
        codes->InitRowBuffer(row);
        FieldValue value;
        ASSERT_TRUE(row.GetFieldValue(0, value));
        value.SetInt(7);
        ASSERT_TRUE(row.GetFieldValue(kName, value));
        value.SetText(QString::fromLatin1(name));
        ASSERT_TRUE(codes->AppendRow(row, 0));
    }
    // Appended rows are not in the indexes yet, so this has to run before a lookup by key can be
    // relied on.
    codes->RebuildIndexes();
    EXPECT_EQ(Keys(ObjectKind::Codes), (QList<qint32>{1, 41, 5, 43, 7, 7}));
    EXPECT_EQ(TextOf(db, ObjectKind::Codes, 7, kName), QStringLiteral("loaded 7"));
    // The loaded keys of 7 lie below 43 and do not set the counter back.
    EXPECT_EQ(AddCode(QStringLiteral("next")), 44);

    // A key that is absent leaves the buffer as it was.
    RowBuffer row;
    // The buffer is filled with row 1 first, so that the failing reads below have something they
    // could spoil.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, 1, row, false));
    EXPECT_FALSE(db.ReadRow(ObjectKind::Codes, 42, row, false));
    EXPECT_EQ(row.GetKey(), 1);
    EXPECT_EQ(row.FormatTemplate(false), QStringLiteral("first"));
    EXPECT_FALSE(db.ReadRow(99, 1, row, false));  // unknown topic
}

// Loading appends rows without their indexes and builds them once: rows of
// one parent scattered through the store, and keys out of order.
TEST_F(TopicTableTest, LoadedRowsAreFoundByKeyAndByParent)
{
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    TopicTable* codes = db.GetTable(ObjectKind::Codes);
    // Neither the keys nor the parents are in order here. The children of A stand at positions 0,
    // 2 and 4 with the keys 12, 11 and 13, so an index sorted by key would give a different list
    // from one in store order.
    const struct {
        qint32 key;
        qint32 parent;
    } loaded[] = {{12, a}, {10, b}, {11, a}, {15, 0}, {13, a}, {14, b}};
    for (const auto& l : loaded) {
        RowBuffer row;
        codes->InitRowBuffer(row);
        FieldValue value;
        ASSERT_TRUE(row.GetFieldValue(0, value));
        value.SetInt(l.key);
        ASSERT_TRUE(row.GetFieldValue(kParent, value));
        value.SetInt(l.parent);
        ASSERT_TRUE(codes->AppendRow(row, 8));
    }
    // One rebuild after all six rows is enough; it serves the lookup by key and the lookup by
    // parent.
    codes->RebuildIndexes();
    EXPECT_EQ(Children(ObjectKind::Codes, ObjectKind::Codes, a), (QList<qint32>{12, 11, 13}));
    EXPECT_EQ(Children(ObjectKind::Codes, ObjectKind::Codes, b), (QList<qint32>{10, 14}));
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, 13, row, false));
    EXPECT_EQ(row.GetKey(), 13);

    // The indexes built keep up with later changes.
    EXPECT_TRUE(db.RemoveRow(ObjectKind::Codes, 11));
    // The new row joins the end of the store, so it comes last among the children of A, after the
    // gap that row 11 left.
    const qint32 added = AddCode(QStringLiteral("C"), a);
    EXPECT_EQ(Children(ObjectKind::Codes, ObjectKind::Codes, a), (QList<qint32>{12, 13, added}));
}

// Removes enough rows for the store to move the remaining ones, then checks the row order, the row
// count, the index by parent and the index by key against lists kept alongside.
TEST_F(TopicTableTest, ManyRemovalsSqueezeTheStoreAndKeepEveryIndex)
{
    const qint32 parentA = AddCode(QStringLiteral("A"));
    const qint32 parentB = AddCode(QStringLiteral("B"));
    QList<qint32> childrenOfA;
    for (int i = 0; i < 200; ++i) {
        // The parents have keys 1 and 2, so child i gets key i + 3, from 3 to 202. Even values of
        // i belong to A, which gives A the odd keys.
        const qint32 key = AddCode(QStringLiteral("child %1").arg(i), i % 2 ? parentB : parentA);
        if (i % 2 == 0)
            childrenOfA.append(key);
    }
    // Remove every third child, more than a quarter of all rows.
    QList<qint32> expected = Keys(ObjectKind::Codes);
    // Takes the keys 3, 6 and so on up to 201, which is 67 of the 202 rows. Both parents stay,
    // since 1 and 2 are not multiples of 3.
    for (qint32 key = 3; key < 202; key += 3) {
        ASSERT_TRUE(db.RemoveRow(ObjectKind::Codes, key));
        expected.removeOne(key);
        // For a child of B this finds nothing and changes nothing, so the parity needn't be
        // checked again.
        childrenOfA.removeOne(key);
    }
    EXPECT_EQ(Keys(ObjectKind::Codes), expected);
    EXPECT_EQ(db.GetRowCount(ObjectKind::Codes), expected.size());
    EXPECT_EQ(Children(ObjectKind::Codes, ObjectKind::Codes, parentA), childrenOfA);
    // Reads each remaining row by its key, which would fail for a key whose index entry was lost
    // when the rows moved.
    for (qint32 key : std::as_const(expected))
        ASSERT_NE(TextOf(db, ObjectKind::Codes, key, kName), QStringLiteral("<absent>")) << key;
    EXPECT_EQ(TextOf(db, ObjectKind::Codes, 6, kName), QStringLiteral("<absent>"));
    // The highest key given was 202. The 67 freed keys are not filled again.
    EXPECT_EQ(AddCode(QStringLiteral("new")), 203);
}

TEST_F(TopicTableTest, ChildrenOfAParentFollowChangesOfTheReference)
{
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    const qint32 c1 = AddCoding(10, a);
    const qint32 c2 = AddCoding(11, a);
    const qint32 c3 = AddCoding(10, b);
    EXPECT_EQ(Children(ObjectKind::Codings, ObjectKind::Codes, a), (QList<qint32>{c1, c2}));
    // Document 10 has no row here; the lookup goes by the reference stored in the codings alone.
    EXPECT_EQ(Children(ObjectKind::Codings, ObjectKind::Documents, 10), (QList<qint32>{c1, c3}));
    EXPECT_EQ(db.GetParentKey(ObjectKind::Codings, c2, ObjectKind::Documents), 11);
    EXPECT_EQ(db.GetParentKey(ObjectKind::Codings, c2, ObjectKind::Memos), 0);
    EXPECT_EQ(Children(ObjectKind::Codes, ObjectKind::Codes, 0), (QList<qint32>{a, b}));  // top-level codes

    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codings, c1, row, false));
    // No commit follows: the new reference reaches the table at once, and the lists of both the
    // old and the new parent change with it.
    ASSERT_TRUE(row.SetFieldText(4, QString::number(b)));
    EXPECT_EQ(Children(ObjectKind::Codings, ObjectKind::Codes, a), (QList<qint32>{c2}));
    // c1 joined B after c3 but is listed before it, because its row stands earlier in the store.
    EXPECT_EQ(Children(ObjectKind::Codings, ObjectKind::Codes, b), (QList<qint32>{c1, c3}));  // store order

    // A topic without a reference to the parent topic answers false and
    // leaves the list as it was.
    QList<qint32> keys{7};
    // Called directly because Children expects success. The 7 placed in the list beforehand shows
    // that a refused call neither clears it nor adds to it.
    EXPECT_FALSE(db.FindKeysByParent(ObjectKind::Documents, ObjectKind::Codes, a, keys));
    EXPECT_EQ(keys, QList<qint32>{7});
    // The key of a stored row cannot be changed through a commit.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codings, c3, row, false));
    FieldValue key;
    ASSERT_TRUE(row.GetFieldValue(0, key));
    key.SetInt(999);
    // The commit succeeds all the same; the changed key is passed over rather than reported as an
    // error.
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    EXPECT_EQ(Keys(ObjectKind::Codings), (QList<qint32>{c1, c2, c3}));
}

TEST_F(TopicTableTest, DisplayTemplates)
{
    TopicTable* codings = db.GetTable(ObjectKind::Codings);
    // Positive entries are field ids and negative entries are characters with their code negated.
    // This one reads as field 4, a line feed (-10), "[", field 9, "]", which matches the
    // annotation "Emotion\Joy", line feed, "[3]" expected below.
    EXPECT_EQ(codings->GetTemplate(3), (QList<qint32>{4, -10, -'[', 9, -']'}));
    // Between the semicolons, "$0", "$x" and the empty piece yield nothing, "a&" yields the letter
    // and a line feed, and "$15" yields field 15. The spaces at both ends leave no entries either.
    codings->ParseDisplayTemplate(QStringLiteral("  $0;$x;;a&;$15  "), 1);
    EXPECT_EQ(codings->GetTemplate(1), (QList<qint32>{-'a', -10, 15}));

    const qint32 emotion = AddCode(QStringLiteral("Emotion"));
    const qint32 joy = AddCode(QStringLiteral("Joy"), emotion);
    const qint32 coding = AddCoding(1, joy, 3);
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, emotion, true), QStringLiteral("Emotion"));  // no leading "\"
    // With true the names of the parents are put in front, joined by backslashes; with false only
    // the row's own name is given.
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, joy, true), QStringLiteral("Emotion\\Joy"));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, joy, false), QStringLiteral("Joy"));
    EXPECT_EQ(db.FormatAnnotation(ObjectKind::Codings, coding), QStringLiteral("Emotion\\Joy\n[3]"));
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, 99, true), QString());

    QString buffer = QStringLiteral("Code: ");
    // The text is added after what the buffer already holds, unlike FormatRowDisplay, which
    // returns a new string.
    ASSERT_TRUE(db.AppendRowDisplay(ObjectKind::Codes, joy, true, buffer));
    EXPECT_EQ(buffer, QStringLiteral("Code: Emotion\\Joy"));
    EXPECT_FALSE(db.AppendRowDisplay(ObjectKind::Codes, 99, true, buffer));

    // Long chains stop at 1023 units; a damaged cycle of parents ends too.
    qint32 parent = 0;
    // Twenty names of 63 characters with 19 separators would make 20 * 63 + 19 = 1279 units, which
    // is well past the limit.
    for (int depth = 0; depth < 20; ++depth)
        parent = AddCode(QString(63, QChar(u'a' + depth)), parent);
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Codes, parent, true).size(), 1023);
    // X names parent 1000 before that row exists, which is accepted. Adding Y as 1000 with parent
    // 999 then closes the circle.
    const qint32 x = AddCode(QStringLiteral("X"), 1000, 999);
    AddCode(QStringLiteral("Y"), x, 1000);
    const QString cycle = db.FormatRowDisplay(ObjectKind::Codes, x, true);
    // The path is followed from the row upwards, so X itself stands last, with its parent Y before
    // it and X again before that.
    EXPECT_TRUE(cycle.endsWith(QStringLiteral("X\\Y\\X"))) << cycle.right(20).toStdString();
    EXPECT_LE(cycle.size(), 1023);
    EXPECT_FALSE(db.FormatAnnotation(ObjectKind::Codes, x).isEmpty());
}

// Ordinal order compares character codes, so "B" (66) comes before "a" (97) and "b" (98), whatever
// the locale. The second "b" is merged with the first.
TEST_F(TopicTableTest, DistinctValuesAreOrdinalAndSkipEmptyTexts)
{
    for (const char* name : {"b", "B", "a", "", "b"})
        AddCode(QString::fromLatin1(name));
    AddCode(QStringLiteral("zero key"), 0, 0);  // rows with key 0 are left out
    QStringList texts;
    ASSERT_TRUE(db.GetDistinctValues(ObjectKind::Codes, kName, &texts));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    // Without a list to fill the call answers false.
    EXPECT_FALSE(db.GetDistinctValues(ObjectKind::Codes, kName, nullptr));

    // The id is passed as 0, and AddField writes the one it gives into flag, which is why flag.ID
    // can be used below.
    FieldDescriptor flag = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Flag"), {}, FieldType::Boolean, 2, 0, {}, 0);
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, flag));
    RowBuffer row;
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, 1, row, false));
    // Both 5 and 1 count as true and come out as the single value "1". The rows whose flag was not
    // set add no value of their own.
    ASSERT_TRUE(row.SetFieldText(flag.ID, QStringLiteral("5")));
    ASSERT_TRUE(db.ReadRow(ObjectKind::Codes, 2, row, false));
    ASSERT_TRUE(row.SetFieldText(flag.ID, QStringLiteral("1")));
    texts.clear();
    ASSERT_TRUE(db.GetDistinctValues(ObjectKind::Codes, flag.ID, &texts));
    EXPECT_EQ(texts, QStringList{QStringLiteral("1")});
}

TEST_F(TopicTableTest, FieldsWidenAndNarrowEveryRow)
{
    // The pointer is taken once and used through every field change below, so the test relies on
    // the table staying in place while its rows are rebuilt.
    TopicTable* codes = db.GetTable(ObjectKind::Codes);
    const qint32 rowSize = codes->GetRowSize();
    // The sum is 156 bytes. The sizes and offsets expected below are relative to it.
    EXPECT_EQ(rowSize, 4 * 5 + 128 + 4 + 4);
    const qint32 a = AddCode(QStringLiteral("A"));

    FieldDescriptor age = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Age"), {}, FieldType::Integer, 2, 0,
                                                           QStringLiteral("30"), 0);
    FieldDescriptor note = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Note"), {}, FieldType::ShortText, 2, 0,
                                                            QStringLiteral("none"), 0);
    // Fields are placed in the order they are added: the integer takes 4 bytes at offset 156 and
    // the short text 128 bytes at 160, so a row grows to 288 bytes.
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, age));
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, note));
    EXPECT_EQ(age.ID, 100000001);  // built-in fields are 0 to 7
    EXPECT_EQ(note.ID, 100000002);
    // The source was passed empty, so it is made from "F" and the new id. A source that is given
    // is kept, as the test on field ids shows with "City".
    EXPECT_EQ(note.Source, QStringLiteral("F100000002"));
    EXPECT_EQ(codes->GetRowSize(), rowSize + 4 + 128);
    EXPECT_EQ(codes->Fields().GetById(note.ID)->Offset, rowSize + 4);
    // Existing rows get the default; new rows get it too.
    EXPECT_EQ(TextOf(db, ObjectKind::Codes, a, age.ID), QStringLiteral("30"));
    const qint32 b = AddCode(QStringLiteral("B"));
    EXPECT_EQ(TextOf(db, ObjectKind::Codes, b, note.ID), QStringLiteral("none"));

    // The bytes of the deleted field are cut out of every row, so the note moves from offset 160
    // to 156. The texts read afterwards would be wrong if the rows and the offsets did not change
    // together.
    ASSERT_TRUE(db.DeleteField(ObjectKind::Codes, age.ID));
    EXPECT_EQ(codes->GetRowSize(), rowSize + 128);
    EXPECT_EQ(codes->Fields().GetById(note.ID)->Offset, rowSize);
    EXPECT_EQ(TextOf(db, ObjectKind::Codes, a, note.ID), QStringLiteral("none"));
    EXPECT_EQ(TextOf(db, ObjectKind::Codes, b, kName), QStringLiteral("B"));

    // Ids of deleted fields are not given again.
    ASSERT_TRUE(db.DeleteField(ObjectKind::Codes, note.ID));
    FieldDescriptor again = FieldDescriptor::FromFieldRecord(0, QStringLiteral("Again"), {}, FieldType::Real, 2, 0, {}, 0);
    ASSERT_TRUE(db.AddField(ObjectKind::Codes, again));
    // No user field is left at this point, yet the count goes on from 100000002.
    EXPECT_EQ(again.ID, 100000003);
    EXPECT_EQ(db.CountUserFields(ObjectKind::Codes), 1);

    // A type this program does not know is refused and not kept.
    FieldDescriptor strange = FieldDescriptor::FromFieldRecord(200, QStringLiteral("Strange"), {}, 12, 1, 0, {}, 0);
    EXPECT_FALSE(codes->AddField(strange));
    EXPECT_TRUE(codes->LastError().contains(QStringLiteral("unknown type 12")));
    EXPECT_EQ(codes->Fields().GetById(200), nullptr);
    EXPECT_FALSE(db.AddField(ObjectKind::Codes, strange));
    // A memo takes no bytes of the row.
    FieldDescriptor memo = FieldDescriptor::FromFieldRecord(201, QStringLiteral("Memo"), {}, FieldType::Memo, 1, 0, {}, 0);
    const qint32 before = codes->GetRowSize();
    EXPECT_TRUE(codes->AddField(memo));
    EXPECT_EQ(codes->GetRowSize(), before);
}

TEST_F(TopicTableTest, FieldIdsForListsAndUserFields)
{
    TopicTable* documents = db.GetTable(ObjectKind::Documents);
    QList<qint32> ids;
    ASSERT_TRUE(db.GetFieldIds(ObjectKind::Documents, ids, true));
    EXPECT_EQ(ids, (QList<qint32>{4, 2, 6, 7, 8}));  // Type is pinned; hidden fields left out
    ASSERT_TRUE(db.GetFieldIds(ObjectKind::Documents, ids, false));
    // Without pinned fields Type is gone from the list altogether, not just moved. The same list
    // is passed each time and holds only the latest answer.
    EXPECT_EQ(ids, (QList<qint32>{2, 6, 7, 8}));
    ASSERT_TRUE(db.SetFieldState(ObjectKind::Documents, 8, 0x21));
    ASSERT_TRUE(db.GetFieldIds(ObjectKind::Documents, ids, true));
    // Field 8 is now pinned and is listed once, at the front. Each pinned field goes before those
    // already there, so 8 comes ahead of 4.
    EXPECT_EQ(ids, (QList<qint32>{8, 4, 2, 6, 7}));  // pinned fields in reverse order

    // On a topic that already has user field 100000003 the next is 100000004.
    ASSERT_TRUE(documents->AddField(FieldDescriptor::FromFieldRecord(100000003, QStringLiteral("Age"), QStringLiteral("Age"),
                                                                     FieldType::Integer, 2, 0, {}, 0)));
    FieldDescriptor next = FieldDescriptor::FromFieldRecord(0, QStringLiteral("City"), QStringLiteral("City"),
                                                            FieldType::ShortText, 2, 0, {}, 0);
    ASSERT_TRUE(db.AddField(ObjectKind::Documents, next));
    EXPECT_EQ(next.ID, 100000004);
    EXPECT_EQ(next.Source, QStringLiteral("City"));
    ASSERT_TRUE(db.GetUserFieldIds(ObjectKind::Documents, ids));
    EXPECT_EQ(ids, (QList<qint32>{100000003, 100000004}));

    FieldDescriptor found;
    // Names are matched without regard to case: "city" finds the field "City".
    ASSERT_TRUE(db.FindFieldByName(ObjectKind::Documents, QStringLiteral("city"), found));
    EXPECT_EQ(found.ID, 100000004);
    ASSERT_TRUE(db.SetFieldProperties(ObjectKind::Documents, found.ID, QString(80, QLatin1Char('c')), 0));
    // The last argument selects the property: 0 set the name above, while 2 sets Categorial and
    // leaves the name alone. The text "5" is stored as 1.
    ASSERT_TRUE(db.SetFieldProperties(ObjectKind::Documents, found.ID, QStringLiteral("5"), 2));
    // found is the test's own object, so it has to be fetched again to show the changes.
    ASSERT_TRUE(db.GetFieldDescriptor(ObjectKind::Documents, found.ID, found));
    // The name of 80 characters was cut to 63.
    EXPECT_EQ(found.Name.size(), 63);
    EXPECT_EQ(found.Categorial, 1);
    EXPECT_FALSE(db.GetFieldDescriptor(ObjectKind::Documents, 12345, found));
    EXPECT_FALSE(db.GetFieldIds(99, ids, true));
}

TEST_F(TopicTableTest, RowBuffersCommitWriteBackAndRelease)
{
    RowBuffer row;
    EXPECT_TRUE(row.IsEmpty());
    ASSERT_TRUE(db.AddRow(ObjectKind::Documents, row, -1));
    EXPECT_EQ(row.GetFieldCount(), 9);
    EXPECT_EQ(row.GetTableSource(), QStringLiteral("Texts"));
    EXPECT_EQ(row.GetKeyColumn(), QStringLiteral("ID"));
    FieldValue text;
    ASSERT_TRUE(row.GetFieldValue(5, text));
    // A null pointer means that no blob is loaded, which is not the same as an empty one.
    EXPECT_EQ(text.GetBlob(), nullptr);  // not loaded
    ASSERT_TRUE(text.SetBlob(QByteArray("{\\rtf1 body}")));
    ASSERT_NE(text.GetBlob(), nullptr);
    EXPECT_EQ(*text.GetBlob(), QByteArray("{\\rtf1 body}"));
    ASSERT_TRUE(row.SetFieldText(6, QStringLiteral("Interview 1")));
    // A successful commit releases the buffer, so the row has to be read again before more can be
    // done with it.
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    EXPECT_TRUE(row.IsEmpty());  // released

    // Rows in the table never hold blobs.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, true));
    ASSERT_TRUE(row.GetFieldValue(5, text));
    EXPECT_EQ(text.GetBlob(), nullptr);
    ASSERT_TRUE(row.GetFieldValue(6, text));
    text.SetText(QStringLiteral("renamed"));
    // WriteBack releases the buffer just as Commit does.
    ASSERT_TRUE(row.WriteBack());
    EXPECT_TRUE(row.IsEmpty());
    EXPECT_EQ(db.FormatRowDisplay(ObjectKind::Documents, 1, false), QStringLiteral("renamed"));

    // Duplicates take the next key and a copy of the values and blobs.
    ASSERT_TRUE(db.ReadRow(ObjectKind::Documents, 1, row, false));
    RowBuffer copy;
    // Key 2 is already set in the copy before its commit, while row still holds the original.
    ASSERT_TRUE(db.DuplicateRow(ObjectKind::Documents, 1, copy));
    EXPECT_EQ(copy.GetKey(), 2);
    EXPECT_EQ(copy.FormatTemplate(false), QStringLiteral("renamed"));
    ASSERT_TRUE(copy.Commit(RowBuffer::FieldsOnly));
    EXPECT_EQ(Keys(ObjectKind::Documents), (QList<qint32>{1, 2}));
    row.Release();
    EXPECT_TRUE(row.IsEmpty());
    // An empty buffer has no row to store, so the commit answers false.
    EXPECT_FALSE(row.Commit(RowBuffer::FieldsOnly));
}

// These helpers work on plain lists, so the test needs neither the fixture nor a database.
TEST(IdLists, Helpers)
{
    QList<qint32> list{3, 1, 3, 2, 1, 3};
    // The first occurrence of each value stays in its place and later ones are dropped: of 3, 1,
    // 3, 2, 1, 3 there remain 3, 1, 2.
    UniqueDWordArray(list);
    EXPECT_EQ(list, (QList<qint32>{3, 1, 2}));

    QList<qint32> multiset{1, 1, 2, 3, 1};
    // Each entry of the second list can be matched once. Its two 1s keep the first two 1s, one of
    // its 2s keeps the 2, and 3 and the last 1 find no partner.
    IntersectDWordArrays(multiset, {1, 2, 2, 1});
    EXPECT_EQ(multiset, (QList<qint32>{1, 1, 2}));
    EXPECT_TRUE(DWordArrayContains(2, multiset));
    EXPECT_EQ(DWordArrayIndexOf(2, multiset), 2);
    EXPECT_EQ(DWordArrayIndexOf(7, multiset), -1);
}
