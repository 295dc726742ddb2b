// The media marks part on its own: built on the project's store and
// registry with a deletion service the test provides, so that the closing
// of the gap a deleted mark leaves is seen to run inside the deletion's
// transaction and to go with it when the deletion is refused.

#include "objectstest.h"

#include "document/mediamarks.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

using namespace doctest;

namespace {

class MediaMarksTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        document = AddDocument(0, QStringLiteral("Interview"));
        ASSERT_NE(document, 0);
        marks = std::make_unique<MediaMarks>(
            db(), doc.GetRegistry(), [this](qint32 topic, qint32 key, const std::function<bool()>& first) {
                deletions.append(key);
                StoreTransaction transaction(&db());
                QList<ObjectRef> removed;
                QList<ObjectRef> changed;
                if (!transaction.IsActive() || !first() || refuseDeletion ||
                    !db().DeleteRow(topic, key, removed, changed))
                    return false;
                return transaction.Commit();
            });
        log.Take();
    }

    /// Three marks of the document, stored in the order of the list, which
    /// is not that of their start positions.
    QList<MediaTimestamp> ThreeMarks()
    {
        QList<MediaTimestamp> entries{{0, 40, 9000, 12000}, {0, 0, 0, 4000}, {0, 12, 4000, 9000}};
        EXPECT_TRUE(marks->Store(document, entries, {0, 1, 2}));
        log.Take();
        QList<MediaTimestamp> loaded;
        EXPECT_TRUE(marks->Load(document, loaded));
        return loaded;
    }

    qint32 document = 0;
    std::unique_ptr<MediaMarks> marks;
    QList<qint32> deletions;
    bool refuseDeletion = false;
};

}  // namespace

TEST_F(MediaMarksTest, MarksComeBackByStartPositionWithTheirTimesInMilliseconds)
{
    const QList<MediaTimestamp> loaded = ThreeMarks();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.at(0).startChar, 0);
    EXPECT_EQ(loaded.at(1).startChar, 12);
    EXPECT_EQ(loaded.at(2).startChar, 40);
    EXPECT_EQ(loaded.at(1).begin, 4000);
    EXPECT_EQ(loaded.at(2).end, 12000);
    MediaMarkRecord record;
    ASSERT_TRUE(marks->Get(loaded.at(2).id, record));
    EXPECT_EQ(record.TextID, document);
    EXPECT_EQ(record.Begin, QStringLiteral("00:00:09.000"));
    EXPECT_EQ(record.End, QStringLiteral("00:00:12.000"));

    // Transcript marks go in as they are and are not announced.
    ASSERT_TRUE(marks->Add(document, {{0, 2, 60, QStringLiteral("00:00:12.000"), QString()}}));
    EXPECT_EQ(log.Take(), Calls{});
    EXPECT_FALSE(marks->Add(document + 9, {{}}));
    QList<MediaTimestamp> again;
    ASSERT_TRUE(marks->Load(document, again));
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again.last().startChar, 60);
    EXPECT_EQ(again.last().end, 0);
    EXPECT_TRUE(marks->Load(document + 9, again));
    EXPECT_TRUE(again.isEmpty());
}

TEST_F(MediaMarksTest, AStoreThatFailsHalfwayKeepsNoRowAndNoIdOfIt)
{
    QList<MediaTimestamp> loaded = ThreeMarks();
    const qint32 rows = db().GetRowCount(ObjectKind::MediaMarks);
    // A new entry first, then one whose row is gone: the whole store fails.
    loaded.append({0, 70, 12000, 15000});
    loaded.append({loaded.at(0).id + 100, 80, 15000, 16000});
    EXPECT_FALSE(marks->Store(document, loaded, {3, 4}));
    EXPECT_EQ(loaded.at(3).id, 0);
    EXPECT_EQ(db().GetRowCount(ObjectKind::MediaMarks), rows);
    EXPECT_EQ(log.Take(), Calls{});
    EXPECT_FALSE(marks->Store(document + 9, loaded, {3}));

    // Indexes out of range are passed over; the first written row is where
    // the new ones are announced.
    loaded.removeLast();
    EXPECT_TRUE(marks->Store(document, loaded, {-1, 3, 9}));
    ASSERT_NE(loaded.at(3).id, 0);
    const std::string added = N(loaded.at(3).id);
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(26," + added + "," + added + ",5," + N(document) + ",1)",
                                 "pane.SelectObject(26," + added + ",0)"}));
}

TEST_F(MediaMarksTest, ClosingTheGapRunsInsideTheDeletionAndGoesWithARefusedOne)
{
    const QList<MediaTimestamp> loaded = ThreeMarks();
    ASSERT_EQ(loaded.size(), 3);
    const qint32 first = loaded.at(0).id;
    const qint32 middle = loaded.at(1).id;
    const qint32 last = loaded.at(2).id;

    refuseDeletion = true;
    EXPECT_FALSE(marks->Delete(middle));
    EXPECT_EQ(deletions, QList<qint32>({middle}));
    EXPECT_EQ(Value(ObjectKind::MediaMarks, first, MediaMarkField::End), QStringLiteral("00:00:04.000"))
        << "the gap closed in a deletion that was refused";
    EXPECT_EQ(log.Take(), Calls{});

    refuseDeletion = false;
    EXPECT_TRUE(marks->Delete(middle));
    EXPECT_EQ(Value(ObjectKind::MediaMarks, first, MediaMarkField::End), QStringLiteral("00:00:09.000"));
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectChanged(26," + N(first) + ")", "owner.OnObjectChanged(26," + N(first) + ")"}));
    EXPECT_TRUE(marks->Delete(first));
    EXPECT_EQ(Value(ObjectKind::MediaMarks, last, MediaMarkField::StartChar), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::MediaMarks, last, MediaMarkField::Begin), QStringLiteral("00:00:00.000"));

    // The last mark of a document stays, and the document is not asked.
    deletions.clear();
    EXPECT_FALSE(marks->Delete(last));
    EXPECT_FALSE(marks->Delete(last + 100));
    EXPECT_TRUE(deletions.isEmpty());
}
