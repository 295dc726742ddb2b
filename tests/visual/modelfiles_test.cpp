// Stored models and model files through the project's document: new,
// load, save, rename and duplicate; ".mod" files with their archive and the map
// library; damaged inputs refused with every file left as it was.
#include "canvasrecorder.h"

#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "document/docfixture.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "visual/modelfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

using testutil::ReadFile;
using testutil::WriteFile;
using visualtest::PlacedObject;

namespace {

// Builds the expected and the damaged files by hand, with the low byte first whatever the
// machine's own order is.
QByteArray Le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The image of a default model, to be placed behind hand-made headers. The check is EXPECT because
// the ASSERT macros cannot be used in a function that returns a value.
QByteArray EmptyImage()
{
    SerialBuffer buffer;
    EXPECT_TRUE(WriteModelImage(ModelContent(), buffer));
    return buffer.Data();
}

// Fixture with a real project behind the core, so that stored models go through the document. The
// settings folder and the externals folder are globals; both are pointed at the test's own
// directory and put back afterwards, since other tests in the same process read them.
class ModelFiles : public doctest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_savedProgram = g_program;
        g_program.SettingsFolder = Path(QStringLiteral("settings/"));
        externals = Path(QStringLiteral("externals"));
        ASSERT_TRUE(QDir().mkpath(g_program.SettingsFolder) && QDir().mkpath(externals));
        // The option has to be defined before its value can be read and replaced, and another test
        // may have done that already.
        if (g_qdaOptions.FindIndex(QdaOption::ExternalsFolder) < 0)
            BuildOptionDefinitions();
        m_savedExternals = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
        g_qdaOptions.SetString(QdaOption::ExternalsFolder, externals);
        NewProject();
        doc.SetUserName(QStringLiteral("Ann"));
        core.Attach(&doc, &view, true, false);
        core.SetViewportSize(QSize(400, 300));
    }
    void TearDown() override
    {
        DocTest::TearDown();
        g_program = m_savedProgram;
        g_qdaOptions.SetString(QdaOption::ExternalsFolder, m_savedExternals);
    }
    QString Path(const QString& name) const { return dir.file(name); }
    // The project file and its journal, byte for byte.
    QByteArray ProjectBytes() const
    {
        // A change can sit in the journal while the project file itself is still the same, so
        // comparing only one of the two could miss a write.
        return ReadFile(path) + "|" + ReadFile(path + QStringLiteral("-wal"));
    }
    // Reads the row through the document and not through the core, so it shows what is really
    // stored and leaves the model on the canvas alone.
    QByteArray StoredData(qint32 id)
    {
        StoredModel record;
        record.ID = id;
        EXPECT_TRUE(doc.ReadModel(record));
        return record.Data.Data();
    }
    // NewModel stores the row and gives it its id, but the object is added afterwards, in memory.
    // A test that wants the object in the project has to call SaveStoredModel.
    qint32 StartModel(const QString& label)
    {
        QString name;
        const qint32 id = core.NewModel(name, ModelKind::Free);
        EXPECT_GT(id, 0);
        ModelObject o = PlacedObject(1, {0, 0, 30, 30});
        o.Label = label;
        core.Objects().push_back(o);
        // The object was put in by hand with id 1, so the counter is brought level with it.
        core.EditModel().LastObjectId = 1;
        return id;
    }

    QString externals;
    visualtest::CanvasRecorder view;
    ModelerCanvasCore core;

private:
    ProgramPaths m_savedProgram;
    QString m_savedExternals;
};

}  // namespace

// Ids count up from 1 in a new project. A titled model gets the same name as a free one, and each
// new model starts with an empty undo ring, at index -1, and with the base layer alone.
TEST_F(ModelFiles, ANewModelIsStoredUnderItsKindsName)
{
    const struct {
        qint32 kind;
        QString name;
    } cases[] = {
        {ModelKind::Free, QStringLiteral("Model")},
        {ModelKind::DocumentModel, QStringLiteral("Document model")},
        {ModelKind::TwoCaseModel, QStringLiteral("Two-Case-Model")},
        {ModelKind::SubcodeModel, QStringLiteral("Subcode model")},
        {ModelKind::TitledModel, QStringLiteral("Model")},
    };
    qint32 lastId = 0;
    for (const auto& c : cases) {
        QString name;
        const qint32 id = core.NewModel(name, c.kind);
        EXPECT_EQ(id, lastId + 1) << c.kind;
        lastId = id;
        EXPECT_EQ(name, c.name) << c.kind;
        EXPECT_EQ(core.Record().Author, QStringLiteral("Ann"));
        EXPECT_EQ(core.Record().UndoIndex, -1);
        EXPECT_EQ(core.Model().Layers.size(), 1u);
        EXPECT_EQ(core.Model().Layers[0].Name, QStringLiteral("Base layer"));
    }
    // This core was never attached to a document. Creating answers 0, which is not a valid id, and
    // the other calls return false.
    ModelerCanvasCore storeless;
    QString name;
    EXPECT_EQ(storeless.NewModel(name, 0), 0);
    EXPECT_FALSE(storeless.SaveStoredModel());
    EXPECT_FALSE(storeless.LoadStoredModel(1));
    EXPECT_FALSE(storeless.RenameStoredModel(1, name));
}

TEST_F(ModelFiles, StoredModelsAreSavedAndLoadedWithAnEmptyUndoRing)
{
    const qint32 first = StartModel(QStringLiteral("one"));
    // Puts one state into the ring before saving, so that the count of 0 after loading shows the
    // ring does not come back with the model.
    ASSERT_TRUE(core.PushUndo());
    ASSERT_TRUE(core.SaveStoredModel());
    const qint32 second = StartModel(QStringLiteral("two"));
    ASSERT_TRUE(core.SaveStoredModel());

    ASSERT_TRUE(core.LoadStoredModel(first));
    EXPECT_EQ(core.Record().ID, first);
    ASSERT_EQ(core.Model().Objects.size(), 1u);
    EXPECT_EQ(core.Model().Objects[0].Label, QStringLiteral("one"));
    EXPECT_EQ(core.Record().UndoCount, 0);
    // After loading, the image bytes are dropped and the model exists in its parsed form alone.
    // Writing the record as it stands would therefore store an empty image, which is what the
    // renaming below must avoid.
    EXPECT_TRUE(core.Record().Data.Data().isEmpty());
    EXPECT_GT(view.viewResets, 0);

    // Renaming the model shown keeps its image in the project.
    ASSERT_TRUE(core.RenameStoredModel(first, QStringLiteral("First")));
    ASSERT_TRUE(core.RenameStoredModel(second, QStringLiteral("Second")));
    ASSERT_TRUE(core.LoadStoredModel(second));
    EXPECT_EQ(core.Record().Name, QStringLiteral("Second"));
    ASSERT_TRUE(core.LoadStoredModel(first));
    EXPECT_EQ(core.Record().Name, QStringLiteral("First"));
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("one"));

    qint32 id = first;
    QString name;
    // The id goes in as the source and comes back as the copy, here one above the second model.
    // The stored bytes of the two are identical.
    ASSERT_TRUE(core.DuplicateStoredModel(id, name));
    EXPECT_EQ(id, second + 1);
    EXPECT_EQ(name, QStringLiteral("Copy of First"));
    EXPECT_EQ(StoredData(id), StoredData(first));
    id = 99;
    // No model has the id 99, so neither copying nor renaming finds a row.
    EXPECT_FALSE(core.DuplicateStoredModel(id, name));
    EXPECT_FALSE(core.RenameStoredModel(99, name));
}

TEST_F(ModelFiles, SwitchingAwayFromAnUnchangedModelWritesNothing)
{
    const qint32 first = StartModel(QStringLiteral("one"));
    ASSERT_TRUE(core.SaveStoredModel());
    StartModel(QStringLiteral("two"));
    ASSERT_TRUE(core.SaveStoredModel());
    ASSERT_TRUE(core.LoadStoredModel(first));

    // Saved before the next is shown: the same row again is not written.
    const QByteArray before = ProjectBytes();
    ASSERT_TRUE(core.SaveStoredModel());
    EXPECT_EQ(ProjectBytes(), before);

    // A change, and a new name, are written.
    core.Objects().at(0).Label = QStringLiteral("changed");
    ASSERT_TRUE(core.SaveStoredModel());
    EXPECT_NE(ProjectBytes(), before);
    ASSERT_TRUE(core.RenameStoredModel(first, QStringLiteral("First")));
    ASSERT_TRUE(core.LoadStoredModel(first));
    EXPECT_EQ(core.Record().Name, QStringLiteral("First"));
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("changed"));
}

TEST_F(ModelFiles, ADamagedStoredModelIsNeitherShownNorWrittenOver)
{
    const qint32 good = StartModel(QStringLiteral("good"));
    ASSERT_TRUE(core.SaveStoredModel());
    StoredModel damaged;
    damaged.Name = QStringLiteral("Broken");
    damaged.Data = SerialBuffer(Le32(9080529) + Le32(1) + Le32(0) + Le32(0) + Le32(0) + Le32(0x3F800000) + Le32(0)
                                + Le32(0) + Le32(50000));
    // Written through the document, which does not look into the image, so a broken one can be
    // stored. The call also fills in the id used from here on.
    ASSERT_TRUE(doc.WriteModel(damaged));
    const QByteArray storedBefore = StoredData(damaged.ID);

    testutil::ScriptedMessages messages;
    EXPECT_FALSE(core.LoadStoredModel(damaged.ID));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("Broken")));
    // A failed load keeps the earlier record along with the earlier model. If the id alone had
    // changed, the save below would write the good model over the damaged row.
    EXPECT_EQ(core.Record().ID, good);
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("good"));

    ASSERT_TRUE(core.SaveStoredModel());
    EXPECT_EQ(StoredData(damaged.ID), storedBefore);
    EXPECT_FALSE(core.LoadStoredModel(12345));
}

TEST_F(ModelFiles, AModelFileHasItsExactLayout)
{
    QString name;
    core.NewModel(name, ModelKind::Free);
    // Name, author and date are set by hand because NewModel fills them in, the author with Ann,
    // and the comparison below needs known bytes.
    core.EditRecord().Name = QStringLiteral("abc");
    core.EditRecord().Author.clear();
    core.EditRecord().Date = {45000.5, DateStatus::Valid};
    testutil::ScriptedMessages messages;
    messages.files = {{Path(QStringLiteral("plan"))}};
    ASSERT_TRUE(core.SaveModelFile());
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_EQ(messages.prompts[0].kind, FilePromptKind::SaveFile);
    EXPECT_EQ(messages.prompts[0].title, QStringLiteral("Save model as file"));
    const QByteArray bytes = ReadFile(Path(QStringLiteral("plan.mod")));
    // The header is 2 + 4 + 6 + 4 + 8 + 4 = 28 bytes, and the image of an empty model adds 48. The
    // name's length is stored as 3, in characters, although it takes 6 bytes. The chosen name had
    // no ending, and ".mod" was added to it.
    ASSERT_EQ(bytes.size(), 76);
    QByteArray date(8, '\0');
    qToLittleEndian(45000.5, date.data());
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE", 2) + Le32(3) + QByteArray("a\0b\0c\0", 6) + Le32(0) + date + Le32(0)
                         + EmptyImage());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("plan.mod.zip"))));
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_FALSE(core.SaveModelFile());   // cancelled
}

// Follows the files out and back: saving packs them into "plan.mod.zip" beside the model file, and
// opening unpacks them into the externals folder, including notes.txt, which came from elsewhere.
TEST_F(ModelFiles, LinkedFilesTravelInTheCompanionArchive)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QDir(externals).filePath(QStringLiteral("pic.png"))));
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("notes.txt")), "notes"));
    StartModel(QStringLiteral("with files"));
    core.Objects()[0].PictureFile = QStringLiteral("/moved/away/pic.png");   // found by name in the externals folder
    core.Objects()[0].LinkedFile = Path(QStringLiteral("notes.txt"));
    ModelObject web = PlacedObject(2, {50, 0, 30, 30});
    web.LinkedFile = QStringLiteral("https://example.org");
    // A path in Windows form has to be cut down to its file name as well, so this one is also
    // found as pic.png in the externals folder.
    web.PictureFile = QStringLiteral("C:\\old\\pic.png");
    core.Objects().push_back(web);

    QStringList list;
    QList<ExternalLinkInfo> details;
    core.CollectLinkedFiles(list, &details);
    // The order is object by object, the picture before the linked file. Duplicates stay in the
    // list, so pic.png is there twice, and the web address is listed but marked as not being a
    // file.
    EXPECT_EQ(list, (QStringList{QDir(externals).filePath(QStringLiteral("pic.png")), Path(QStringLiteral("notes.txt")),
                                 QDir(externals).filePath(QStringLiteral("pic.png")),
                                 QStringLiteral("https://example.org")}));
    ASSERT_EQ(details.size(), 4);
    EXPECT_FALSE(details[3].isFile);

    testutil::ScriptedMessages messages;
    messages.files = {{Path(QStringLiteral("plan.mod"))}};
    ASSERT_TRUE(core.SaveModelFile());
    ASSERT_TRUE(QFile::exists(Path(QStringLiteral("plan.mod.zip"))));

    // Opening it again puts the files into the externals folder; a file
    // that is there already is replaced only after asking.
    ASSERT_TRUE(QFile::remove(QDir(externals).filePath(QStringLiteral("pic.png"))));
    ASSERT_TRUE(WriteFile(QDir(externals).filePath(QStringLiteral("notes.txt")), "mine"));
    // There is one answer for one question: pic.png was removed and comes back without asking,
    // while notes.txt exists and is kept on No. The size of 40 x 20 at the end shows that the
    // picture was loaded from the unpacked file.
    testutil::ScriptedMessages opening({MessageAnswer::No});
    opening.files = {{Path(QStringLiteral("plan.mod"))}};
    QString name = QStringLiteral("Ann");
    ASSERT_GT(core.OpenModelFile(name), 0);
    EXPECT_TRUE(QFile::exists(QDir(externals).filePath(QStringLiteral("pic.png"))));
    EXPECT_EQ(ReadFile(QDir(externals).filePath(QStringLiteral("notes.txt"))), "mine");
    ASSERT_EQ(opening.texts.size(), 1);
    EXPECT_TRUE(opening.texts[0].contains(QStringLiteral("notes.txt")));
    ASSERT_EQ(core.Model().Objects.size(), 2u);
    EXPECT_EQ(core.Model().Objects[0].Picture.size(), QSize(40, 20));
}

TEST_F(ModelFiles, OpeningAFileMakesANewStoredModel)
{
    const qint32 shown = StartModel(QStringLiteral("shown"));
    ASSERT_TRUE(core.SaveStoredModel());
    // This second model is written to the file but never saved to the project after its object was
    // added, so the label can later come only from the file.
    StartModel(QStringLiteral("saved to file"));
    core.EditRecord().Name = QStringLiteral("From file");
    core.EditRecord().Date = {44000.25, DateStatus::Valid};
    testutil::ScriptedMessages messages;
    messages.files = {{Path(QStringLiteral("m.mod"))}};
    ASSERT_TRUE(core.SaveModelFile());
    ASSERT_TRUE(core.LoadStoredModel(shown));
    // Left unsaved on purpose: opening a file replaces the model on the canvas, and this edit
    // would be lost if it were not stored first.
    core.Objects()[0].Label = QStringLiteral("edited");

    messages.files = {{Path(QStringLiteral("m.mod"))}};
    QString name = QStringLiteral("Bea");
    // The id is 3 because two models exist already. The name goes in as Bea and comes out as the
    // name in the file, while author and date are kept from the file, so the author is Ann.
    const qint32 id = core.OpenModelFile(name);
    ASSERT_EQ(id, 3);
    EXPECT_EQ(name, QStringLiteral("From file"));
    EXPECT_EQ(core.Record().Name, QStringLiteral("From file"));
    EXPECT_EQ(core.Record().Author, QStringLiteral("Ann"));
    EXPECT_EQ(core.Record().Date.value, 44000.25);
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("saved to file"));
    EXPECT_TRUE(core.Record().Data.IsUtf16());
    // The model shown before was saved first, and the file's model is stored.
    ASSERT_TRUE(core.LoadStoredModel(shown));
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("edited"));
    ASSERT_TRUE(core.LoadStoredModel(id));
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("saved to file"));
    EXPECT_EQ(core.Record().Name, QStringLiteral("From file"));
}

TEST_F(ModelFiles, AFileWithoutTheMarkIsReadWithOneByteCharacters)
{
    // Name "Alt" and author "Zoë" in Windows-1252, then an old image with
    // one layer named "Ebene €".
    QByteArray file = Le32(3) + "Alt" + Le32(3) + "Zo\xEB" + QByteArray(8, '\0') + Le32(0);
    file += Le32(9080529) + QByteArray(16, '\0') + Le32(0x3F800000) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(2)
            + Le32(1) + Le32(7) + "Ebene \x80" + QByteArray(1, '\1');
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("old.mod")), file));
    StartModel(QStringLiteral("x"));
    testutil::ScriptedMessages messages;
    messages.files = {{Path(QStringLiteral("old.mod"))}};
    QString name;
    ASSERT_GT(core.OpenModelFile(name), 0);
    EXPECT_EQ(name, QStringLiteral("Alt"));
    EXPECT_EQ(core.Record().Author, QStringLiteral("Zoë"));
    ASSERT_EQ(core.Model().Layers.size(), 2u);
    EXPECT_EQ(core.Model().Layers[1].Name, QStringLiteral("Ebene €"));

    messages.files = {{Path(QStringLiteral("new.mod"))}};
    // Saving always uses the current form: the file now has the mark and two bytes per character.
    // Parsing it again shows that the accented letter and the euro sign survived the change.
    ASSERT_TRUE(core.SaveModelFile());
    const QByteArray saved = ReadFile(Path(QStringLiteral("new.mod")));
    EXPECT_TRUE(saved.startsWith(QByteArray("\xFF\xFE", 2) + Le32(3) + QByteArray("A\0l\0t\0", 6)));
    ModelFileHeader header;
    SerialBuffer body;
    ASSERT_TRUE(ParseModelFile(saved, header, body));
    EXPECT_EQ(header.Author, QStringLiteral("Zoë"));
    ModelContent model;
    ASSERT_TRUE(ReadModelImage(body, model));
    EXPECT_EQ(model.Layers.at(1).Name, QStringLiteral("Ebene €"));
}

// The header here is 24 bytes long. The cases cut it or the image short, give lengths that the
// remaining bytes cannot hold, or contain something else entirely. 0x40000000 characters would be
// 0x80000000 bytes, more than a signed 32-bit number can hold, so the length has to be checked
// before it is doubled.
TEST_F(ModelFiles, BadFilesAreRefusedAndNothingChanges)
{
    const QByteArray goodHeader = QByteArray("\xFF\xFE", 2) + Le32(1) + QByteArray("m\0", 2) + Le32(0)
                                  + QByteArray(12, '\0');
    QByteArray png;
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(Path(QStringLiteral("foreign.png"))));
        png = ReadFile(Path(QStringLiteral("foreign.png")));
    }
    const QByteArray image = EmptyImage();
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut in the name", goodHeader.left(7)},
        {"cut in the date", goodHeader.left(goodHeader.size() - 3)},
        {"header without a model", goodHeader},
        {"image cut short", goodHeader + image.left(30)},
        {"name count beyond the file", QByteArray("\xFF\xFE", 2) + Le32(0x40000000) + image},
        {"negative author length", QByteArray("\xFF\xFE", 2) + Le32(0) + Le32(-1) + image},
        {"object count beyond the file", goodHeader + image.left(32) + Le32(70000) + image.mid(36)},
        {"a picture", png},
        {"plain text", "This is no model at all, just words."},
    };
    const qint32 shown = StartModel(QStringLiteral("kept"));
    // Saved first, so the project already holds what is on the canvas and the byte comparison can
    // expect no difference at all.
    ASSERT_TRUE(core.SaveStoredModel());
    const QByteArray projectBefore = ProjectBytes();
    for (const auto& c : cases) {
        const QString path = Path(QStringLiteral("bad.mod"));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // New for each file, so the count of one message belongs to this file alone.
        testutil::ScriptedMessages messages;
        messages.files = {{path}};
        QString name;
        EXPECT_EQ(core.OpenModelFile(name), 0) << c.what;
        EXPECT_EQ(messages.texts.size(), 1) << c.what;
        EXPECT_EQ(core.Record().ID, shown) << c.what;
        EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("kept")) << c.what;
        EXPECT_EQ(ReadFile(path), c.bytes) << c.what;
        EXPECT_EQ(ProjectBytes(), projectBefore) << c.what;
    }
    testutil::ScriptedMessages messages;
    messages.files = {{Path(QStringLiteral("missing.mod"))}};
    QString name;
    // A file that does not exist is treated like a damaged one: the result is 0, one message is
    // shown and the project stays as it was.
    EXPECT_EQ(core.OpenModelFile(name), 0);
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(ProjectBytes(), projectBefore);
}

TEST_F(ModelFiles, AFailedSaveIsReported)
{
    StartModel(QStringLiteral("x"));
    // A file where the folder should be: nothing can be written below it.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("blocked")), "a file"));
    testutil::ScriptedMessages messages;
    messages.files = {{Path(QStringLiteral("blocked/plan.mod"))}};
    EXPECT_FALSE(core.SaveModelFile());
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(ReadFile(Path(QStringLiteral("blocked"))), "a file");

    // A library that cannot be written is reported too.
    g_program.SettingsFolder = Path(QStringLiteral("blocked/"));
    EXPECT_FALSE(core.SavePinwallLibrary());
    EXPECT_EQ(messages.texts.size(), 2);
}

TEST_F(ModelFiles, TheMapLibraryRoundTrips)
{
    EXPECT_FALSE(core.LoadPinwallLibrary());   // none yet: nothing shown, nothing said
    const qint32 first = StartModel(QStringLiteral("map"));
    core.EditModel().Layers.push_back({1, QStringLiteral("Roads"), true});
    ASSERT_TRUE(core.SavePinwallLibrary());
    const QByteArray library = ReadFile(ModelerCanvasCore::PinwallLibraryPath());
    EXPECT_TRUE(library.startsWith("\xFF\xFE\xD1\x8E\x8A"));
    // Behind the two bytes of the mark the content takes whole blocks of 16 bytes, so the
    // remainder is 2.
    EXPECT_EQ(library.size() % 16, 2);

    // The canvas holds objects: the library becomes a new model.
    ASSERT_TRUE(core.LoadPinwallLibrary());
    EXPECT_GT(core.Record().ID, first);
    EXPECT_EQ(core.Model().Objects.at(0).Label, QStringLiteral("map"));
    EXPECT_EQ(core.Model().Layers.at(1).Name, QStringLiteral("Roads"));

    // A damaged library changes nothing.
    ASSERT_TRUE(WriteFile(ModelerCanvasCore::PinwallLibraryPath(), library.left(40)));
    const qint32 shown = core.Record().ID;
    testutil::ScriptedMessages messages;
    EXPECT_FALSE(core.LoadPinwallLibrary());
    EXPECT_EQ(core.Record().ID, shown);
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(ReadFile(ModelerCanvasCore::PinwallLibraryPath()), library.left(40));
    // ... and the refused library is never written over (as the Modeler's
    // close would), until a later load reads it.
    EXPECT_FALSE(core.SavePinwallLibrary());
    EXPECT_EQ(messages.texts.size(), 2);
    EXPECT_EQ(ReadFile(ModelerCanvasCore::PinwallLibraryPath()), library.left(40));
    ASSERT_TRUE(WriteFile(ModelerCanvasCore::PinwallLibraryPath(), library));
    // A successful load lifts the refusal, so the save that follows works again.
    ASSERT_TRUE(core.LoadPinwallLibrary());
    EXPECT_TRUE(core.SavePinwallLibrary());
}
