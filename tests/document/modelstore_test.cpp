// The model editor's stored models through the document: listed by id,
// read back whole, written new or changed, renamed with the rest kept and
// deleted; refused without a project, for a model not stored and when the
// engine refuses the write.

#include "document/docfixture.h"

#include "common/failingengine.h"
#include "store/storedmodel.h"

using namespace doctest;

namespace {

class ModelStoreTest : public DocTest {
protected:
    StoredModel Model(const QString& name, const QByteArray& data)
    {
        StoredModel model;
        model.Name = name;
        model.Author = QStringLiteral("Ann");
        model.Comment = "note";
        model.Date = {45000.5, DateStatus::Valid};
        model.Data = SerialBuffer(data);
        return model;
    }
    /// Every stored model as "id name author comment date data".
    QStringList Stored()
    {
        QList<qint32> ids;
        QStringList names;
        EXPECT_TRUE(doc.ListModels(ids, names));
        QStringList rows;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            StoredModel model;
            model.ID = ids[i];
            EXPECT_TRUE(doc.ReadModel(model));
            EXPECT_EQ(model.Name, names[i]);
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(model.ID)
                        .arg(model.Name, model.Author, QString::fromLatin1(model.Comment))
                        .arg(model.Date.IsValid() ? model.Date.value : -1)
                        .arg(QString::fromLatin1(model.Data.Data()));
        }
        return rows;
    }
};

}  // namespace

TEST_F(ModelStoreTest, ModelsAreWrittenReadRenamedAndDeletedWhole)
{
    NewProject();
    StoredModel first = Model(QStringLiteral("First"), "image-1");
    StoredModel second = Model(QStringLiteral("Second"), "image-2");
    ASSERT_TRUE(doc.WriteModel(first));
    ASSERT_TRUE(doc.WriteModel(second));
    EXPECT_EQ(first.ID, 1);
    EXPECT_EQ(second.ID, 2);

    // A changed row keeps its id; a rename keeps everything but the name.
    first.Data = SerialBuffer("image-1b");
    ASSERT_TRUE(doc.WriteModel(first));
    EXPECT_EQ(first.ID, 1);
    ASSERT_TRUE(doc.RenameModel(second.ID, QStringLiteral("Zweites")));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("1 First Ann note 45000.5 image-1b"),
                                     QStringLiteral("2 Zweites Ann note 45000.5 image-2")}));

    // Still there after the project is opened again.
    Reopen();
    log.Take();
    EXPECT_EQ(Stored().size(), 2);
    ASSERT_TRUE(doc.DeleteModel(1));
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("2 Zweites Ann note 45000.5 image-2")});
    StoredModel gone;
    gone.ID = 1;
    EXPECT_FALSE(doc.ReadModel(gone));

    // Renaming a model not stored adds none: neither a missing id nor 0.
    EXPECT_FALSE(doc.RenameModel(1, QStringLiteral("Back")));
    EXPECT_FALSE(doc.RenameModel(0, QStringLiteral("New")));
    EXPECT_EQ(Stored().size(), 1);
    EXPECT_EQ(log.Take(), std::vector<std::string>());  // models are no objects of the panes
}

TEST_F(ModelStoreTest, WithoutAProjectNothingIsReadOrWritten)
{
    StoredModel model = Model(QStringLiteral("Loose"), "image");
    EXPECT_FALSE(doc.WriteModel(model));
    EXPECT_EQ(model.ID, 0);
    QList<qint32> ids;
    QStringList names;
    EXPECT_FALSE(doc.ListModels(ids, names));
    EXPECT_TRUE(ids.isEmpty());
    model.ID = 1;
    EXPECT_FALSE(doc.ReadModel(model));
    EXPECT_FALSE(doc.RenameModel(1, QStringLiteral("Other")));
    EXPECT_FALSE(doc.DeleteModel(1));
}

TEST_F(ModelStoreTest, ARefusedWriteKeepsTheIdAndStoresNothing)
{
    NewProject();
    StoredModel kept = Model(QStringLiteral("Kept"), "image");
    ASSERT_TRUE(doc.WriteModel(kept));
    frame.ExitCommand();
    auto engine = std::make_unique<testutil::FailingEngine>();
    testutil::FailingEngine* failing = engine.get();
    ASSERT_TRUE(engine->Open(path));
    ASSERT_TRUE(doc.OpenProject(std::move(engine), false));
    const QByteArray before = testutil::ReadFile(path) + testutil::ReadFile(path + QStringLiteral("-wal"));

    failing->failAt = failing->writes + 1;
    StoredModel refused = Model(QStringLiteral("Refused"), "other");
    EXPECT_FALSE(doc.WriteModel(refused));
    EXPECT_EQ(refused.ID, 0);
    failing->failAt = failing->writes + 1;
    EXPECT_FALSE(doc.RenameModel(kept.ID, QStringLiteral("Renamed")));
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("1 Kept Ann note 45000.5 image")});
    EXPECT_EQ(testutil::ReadFile(path) + testutil::ReadFile(path + QStringLiteral("-wal")), before);
}
