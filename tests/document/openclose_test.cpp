// The project document's life: a new document, a new project created and
// opened, its topics loaded and named, its trees announced, changes kept
// across closing and opening again, failed opens that leave the previous
// project open, and the closing sequence.

#include "docfixture.h"

#include "common/recordingwaithost.h"
#include "document/activation.h"
#include "document/storeaccess.h"
#include "document/memosandlinks.h"
#include "document/wordlist.h"
#include "foundation/optionsrecord.h"
#include "foundation/richtexthelpers.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFile>

using namespace doctest;

// Drives a project document against real project files, mostly through the commands of the
// fixture's frame. A typical test makes a project, adds rows, exits so that the file is written
// and released, and opens it again. Results are checked in three places: the tables in memory, the
// recorded calls to pane, owner and frame, and the file itself read with separate SQL. Taking the
// log empties it, so a test takes it just before the step it wants to watch. Tests that spoil a
// file by SQL do so while no document has it open, and then look at what the failed load leaves
// behind.
TEST(KorDocClass, ANewDocumentHasItsTopicsRegisteredAndNoProject)
{
    CKorDoc doc;
    // The lists are compared by position, so the order of registration counts as well as the
    // members: 24 and 25 stand between 8 and 10, and 28 comes before 26. A topic that is added or
    // moved has to be changed here too.
    const QList<qint32> expected = {2, 4, 5, 6, 8, 24, 25, 10, 11, 12, 9, 17, 18, 19, 21, 22, 28, 26, 29, 30};
    EXPECT_EQ(CKorDoc::RegisteredTopics(), expected);
    for (qint32 topic : expected) {
        ASSERT_NE(doc.GetDatabase().GetTable(topic), nullptr) << topic;
        EXPECT_EQ(doc.GetDatabase().GetRowCount(topic), 0) << topic;
    }
    // A topic that was never registered answers with a null table, which differs from a registered
    // one that has a table with 0 rows.
    EXPECT_EQ(doc.GetDatabase().GetTable(ObjectKind::OverviewTable), nullptr);
    EXPECT_EQ(doc.GetEngine(), nullptr);
    EXPECT_EQ(doc.GetWords().MinWordLength(), 1);
    EXPECT_TRUE(doc.GetWords().IsOn());
    EXPECT_EQ(doc.GetShownDocument(), 0);
    // Safe without a project, and twice.
    doc.CloseDatabase();
    doc.CloseDatabase();
    doc.ResetCaches();
    EXPECT_EQ(doc.GetEngine(), nullptr);
}

TEST_F(DocTest, TheTitleGoesToTheMainWindowWhenThereIsOne)
{
    // While the frame has a window, the title is handed to it and the document's own copy stays
    // empty. Without a window the document keeps the title itself, and the window still reads "A"
    // from before.
    doc.SetTitle(QStringLiteral("A"));
    EXPECT_EQ(frame.windowTitle, QStringLiteral("A"));
    EXPECT_EQ(doc.GetTitle(), QString());
    frame.hasWindow = false;
    doc.SetTitle(QStringLiteral("B"));
    EXPECT_EQ(frame.windowTitle, QStringLiteral("A"));
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("B"));
}

TEST_F(DocTest, ANewProjectOpensEmptyWithItsTreesAnnounced)
{
    ASSERT_TRUE(frame.NewCommand(path));
    ASSERT_NE(doc.GetEngine(), nullptr);
    EXPECT_EQ(frame.windowTitle, path + QStringLiteral(" - ") + LoadString(1));
    // The whole sequence is compared, so order matters: the old state is cleared first, then a
    // tree's objects are added before the change of its root is reported, to the pane before the
    // owner. The arguments of an added call are topic, keys, parent topic and parent key. Empty
    // trees are announced too, with an empty key list, while root 27 gets just the change.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "frame.CloseProjectUI()",
                              "pane.ResetContent()",
                              "owner.ClearQuickCodes()",
                              "pane.OnObjectsAdded(5,[],2,0)",
                              "pane.OnObjectsAdded(2,[],1,0)",
                              "pane.OnObjectChanged(1,0)",
                              "owner.OnObjectChanged(1,0)",
                              "pane.OnObjectsAdded(4,[],3,0)",
                              "pane.OnObjectChanged(3,0)",
                              "owner.OnObjectChanged(3,0)",
                              "pane.OnObjectsAdded(8,[],7,0)",
                              "pane.OnObjectChanged(7,0)",
                              "owner.OnObjectChanged(7,0)",
                              "pane.OnObjectsAdded(24,[],23,0)",
                              "pane.OnObjectChanged(23,0)",
                              "owner.OnObjectChanged(23,0)",
                              "pane.OnObjectChanged(27,0)",
                              "owner.OnObjectChanged(27,0)",
                          }));
    EXPECT_TRUE(messages.texts.isEmpty());
    // A new file needs no repair: every step is marked done at creation.
    for (const char* key : {"RichText", "MemoParagraph", "CodingsCoverage", "CheckCodingStatistics", "MemoSource"}) {
        // Declared inside the loop so that each key starts with an empty value; otherwise text
        // left by the key before it could satisfy the check for a setting that is stored empty.
        QString value;
        ASSERT_TRUE(doc.ReadSetting(QLatin1String(key), value));
        EXPECT_FALSE(value.isEmpty()) << key;
    }
}

TEST_F(DocTest, LoadedTopicsCarryTranslatedCaptionsAndTheMemoryOnlyCodeFields)
{
    NewProject();
    // Captions are translated in memory alone. Field 6 of this topic reads "Document name" here,
    // while the query at the end of the test still finds "Name" in the file.
    const TopicTable* documents = db().GetTable(ObjectKind::Documents);
    EXPECT_EQ(documents->Fields().GetById(6)->Name, QStringLiteral("Document name"));
    EXPECT_EQ(db().GetTable(ObjectKind::Memos)->Fields().GetById(15)->Name, QStringLiteral("Memo type"));
    EXPECT_EQ(db().GetTable(ObjectKind::MediaMarks)->Fields().GetById(4)->Name, QStringLiteral("Begin"));

    const TopicTable* codes = db().GetTable(ObjectKind::Codes);
    EXPECT_EQ(codes->Fields().GetById(0)->State, FieldState::BuiltIn);
    EXPECT_EQ(codes->Fields().GetById(0)->Name, QStringLiteral("Code ID"));
    // These three fields follow the stored ones and exist in memory only. Their IDs, types and
    // state are fixed here because other code, such as loading into another database, must arrive
    // at the same definitions.
    const struct {
        qint32 id, type;
        const char* name;
    } extra[] = {{13, FieldType::Real, "% Coded segments"},
                 {14, FieldType::Real, "% Coded segments (activated)"},
                 {15, FieldType::Integer, "Documents"}};
    for (const auto& field : extra) {
        const FieldDescriptor* descriptor = codes->Fields().GetById(field.id);
        ASSERT_NE(descriptor, nullptr) << field.id;
        EXPECT_EQ(descriptor->Type, field.type);
        EXPECT_EQ(descriptor->State, 21);
        EXPECT_EQ(descriptor->Name, QLatin1String(field.name));
    }
    // A code written whole keeps the memory-only fields out of the file.
    const qint32 code = AddCode(QStringLiteral("Kódigo"));
    ASSERT_NE(code, 0);
    // The project is closed before the queries, so they read what was really written and not what
    // the open document still holds.
    frame.ExitCommand();
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [Name] FROM [Codewords];")),
              QStringList{QStringLiteral("Kódigo")});
    // The file lists 13 fields for topic 8. Had fields 13, 14 and 15 been written along with the
    // others, the count would be 16.
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT count(*) FROM [sys_Fields] WHERE [TopicID]=8;")),
              QStringList{QStringLiteral("13")});
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [Name] FROM [sys_Fields] WHERE [TopicID]=5 AND [ID]=6;")),
              QStringList{QStringLiteral("Name")});
}

TEST_F(DocTest, LoadingShowsTheProgressOfEachStoredTopicInLoadingOrder)
{
    NewProject();
    frame.ExitCommand();
    // The recording host has to exist before the wait window is shown, or the first text, "open",
    // would be missing from its list.
    testutil::RecordingWaitHost host;
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("open")));
    ASSERT_TRUE(frame.OpenCommand(path));
    CloseWaitWindow();
    // Loading order differs from registration order: documents (5) come before document sets (4),
    // although 4 is registered first. Code sets are stored and loaded as well, but show no text of
    // their own here.
    const QStringList expected = {
        QStringLiteral("open"),
        QStringLiteral("Loading document groups..."),
        QStringLiteral("Loading documents..."),
        QStringLiteral("Loading document sets..."),
        QStringLiteral("Loading document set members..."),
        QStringLiteral("Loading codes..."),
        QStringLiteral("Loading coded segments..."),
        QStringLiteral("Loading memos..."),
        QStringLiteral("Loading links..."),
        QStringLiteral("Preparing the project..."),
    };
    EXPECT_EQ(host.texts, expected);
}

TEST_F(DocTest, ChangesSurviveClosingAndOpeningAgain)
{
    NewProject();
    // The names are picked to be awkward: a quote would end an SQL string that is not escaped, the
    // "ë" in the next one needs the right encoding, and the bar in the code's name is also the
    // separator used in stored setting lists.
    const qint32 group = AddGroup(QStringLiteral("Interviews 'A'"));
    const qint32 document = AddDocument(group, QStringLiteral("Zoë"), RtfOf({QStringLiteral("Hello")}));
    const qint32 code = AddCode(QStringLiteral("Topic | one"));
    ASSERT_NE(AddCoding(document, code, 0, 5), 0);
    doc.GetRetrievalSettings().excludedCode = code;
    doc.GetProgramLists().quickCodes = {code};
    frame.ExitCommand();
    // Cleared in memory after the exit, so the check further down can pass only if opening reads
    // the value back from the file.
    doc.GetRetrievalSettings().excludedCode = 0;
    ASSERT_TRUE(frame.OpenCommand(path));

    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, group, 3), QStringLiteral("Interviews 'A'"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, DocumentField::Name), QStringLiteral("Zoë"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, code, 5), QStringLiteral("Topic | one"));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 1);
    EXPECT_EQ(BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text), RtfOf({QStringLiteral("Hello")}));
    EXPECT_EQ(doc.GetRetrievalSettings().excludedCode, code);
    EXPECT_EQ(doc.GetProgramLists().quickCodes, QList<qint32>{code});
}

TEST_F(DocTest, OpeningAnnouncesTheTreesAndShowsTheDocumentLastShown)
{
    NewProject();
    // The rows cover the different shapes of the trees: two documents in one group, one in
    // another, one in no group, a code below a code, and a set of either kind with one member.
    const qint32 g1 = AddGroup(QStringLiteral("G1"));
    const qint32 g2 = AddGroup(QStringLiteral("G2"));
    const qint32 d1 = AddDocument(g1, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(g2, QStringLiteral("D2"));
    const qint32 d3 = AddDocument(g1, QStringLiteral("D3"));
    const qint32 loose = AddDocument(0, QStringLiteral("loose"));
    const qint32 set = AddRow(db(), ObjectKind::DocumentSets, {{3, QStringLiteral("S")}});
    const qint32 member = AddRow(db(), ObjectKind::DocumentSetMembers,
                                 {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, d2}});
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    const qint32 a1 = AddCode(QStringLiteral("A1"), a);
    const qint32 codeSet = AddRow(db(), ObjectKind::CodeSets, {{3, QStringLiteral("CS")}});
    const qint32 codeMember = AddRow(db(), ObjectKind::CodeSetMembers,
                                     {{SetMemberField::SetID, codeSet}, {SetMemberField::ObjectID, b}});
    const qint32 coding = AddCoding(d2, a1, 0, 3);
    const qint32 memo = AddMemo({{MemoField::Document, d2}, {MemoField::Pos, 1}});
    // D2 was the document in the browser when the project was closed.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, d2, row, false));
    ASSERT_TRUE(row.SetFieldText(DocumentField::State, QString::number(ObjectState::ShownInBrowser)));
    // The blanks around the file name are there on purpose. The expected log shows the media file
    // being loaded as "talk.mp3", without them.
    ASSERT_TRUE(row.SetFieldText(DocumentField::MediaFile, QStringLiteral(" talk.mp3 ")));
    row.Release();
    frame.ExitCommand();
    // Drops the calls made while the project was built and closed, so the next Take holds just
    // those of the open.
    log.Take();
    ASSERT_TRUE(frame.OpenCommand(path));

    const auto n = [](qint32 v) { return std::to_string(v); };
    // Documents without a group are announced first under parent 0, then the groups, then the
    // documents of each group. Codes go depth first: the roots A and B, A's child A1, A1's empty
    // list, then B's empty list. The shown document follows once the trees are complete: the media
    // player is emptied, the document and its set member are reported changed, and its codings,
    // memos and links are added, with links announced even though there are none.
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{
                  "frame.CloseProjectUI()",
                  "pane.ResetContent()",
                  "owner.ClearQuickCodes()",
                  "pane.OnObjectsAdded(5,[" + n(loose) + "],2,0)",
                  "pane.OnObjectsAdded(2,[" + n(g1) + "," + n(g2) + "],1,0)",
                  "pane.OnObjectsAdded(5,[" + n(d1) + "," + n(d3) + "],2," + n(g1) + ")",
                  "pane.OnObjectsAdded(5,[" + n(d2) + "],2," + n(g2) + ")",
                  "pane.OnObjectChanged(1,0)",
                  "owner.OnObjectChanged(1,0)",
                  "pane.OnObjectsAdded(4,[" + n(set) + "],3,0)",
                  "pane.OnObjectsAdded(6,[" + n(member) + "],4," + n(set) + ")",
                  "pane.OnObjectChanged(3,0)",
                  "owner.OnObjectChanged(3,0)",
                  "pane.OnObjectsAdded(8,[" + n(a) + "," + n(b) + "],7,0)",
                  "pane.OnObjectsAdded(8,[" + n(a1) + "],7," + n(a) + ")",
                  "pane.OnObjectsAdded(8,[],7," + n(a1) + ")",
                  "pane.OnObjectsAdded(8,[],7," + n(b) + ")",
                  "pane.OnObjectChanged(7,0)",
                  "owner.OnObjectChanged(7,0)",
                  "pane.OnObjectsAdded(24,[" + n(codeSet) + "],23,0)",
                  "pane.OnObjectsAdded(25,[" + n(codeMember) + "],24," + n(codeSet) + ")",
                  "pane.OnObjectChanged(23,0)",
                  "owner.OnObjectChanged(23,0)",
                  "pane.OnObjectChanged(27,0)",
                  "owner.OnObjectChanged(27,0)",
                  // The document last shown is shown again.
                  "frame.LoadMediaFile()",
                  "pane.OnObjectChanged(5," + n(d2) + ")",
                  "owner.OnObjectChanged(5," + n(d2) + ")",
                  "pane.OnObjectChanged(6," + n(member) + ")",
                  "owner.OnObjectChanged(6," + n(member) + ")",
                  "pane.ShowDocument(5," + n(d2) + ",0)",
                  "pane.OnObjectsAdded(10,[" + n(coding) + "],16," + n(d2) + ")",
                  "pane.OnObjectsAdded(11,[" + n(memo) + "],16," + n(d2) + ")",
                  "pane.OnObjectsAdded(12,[],16," + n(d2) + ")",
                  "frame.RebuildGeoLinkList()",
                  "frame.LoadMediaFile(talk.mp3)",
                  "frame.RefreshBrowser()",
              }));
    EXPECT_EQ(doc.GetShownDocument(), d2);
    EXPECT_EQ(doc.FirstOpenDocument(), d2);
}

TEST_F(DocTest, AProjectWithoutAShownDocumentOpensWithNoneAndActivationIsNotKept)
{
    NewProject();
    const qint32 document = AddDocument(0, QStringLiteral("D"));
    const qint32 code = AddCode(QStringLiteral("C"));
    frame.ExitCommand();
    // Rows written whole while activated carried the memory-only bit.
    ASSERT_TRUE(ExecOnFile(
        path, {QStringLiteral("UPDATE [Texts] SET [State]=5;"), QStringLiteral("UPDATE [Codewords] SET [State]=4;")}));
    // Opening has to clear the activation bit that the SQL put into the file and leave the other
    // bits alone: the document's 5 is 4 + 1 and becomes 1, and the code's 4 becomes 0.
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_EQ(doc.GetShownDocument(), 0);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, document, DocumentField::State), 1);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, code, CodeField::State), 0);
    // The count must agree with the cleared states, or the document would report activated rows
    // that carry no such bit.
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 0);
}

TEST_F(DocTest, SpecialCodesAreFoundByTheFirstOfTheirBits)
{
    NewProject();
    const auto add = [this](qint32 state) {
        return AddRow(db(), ObjectKind::Codes, {{5, QStringLiteral("C")}, {CodeField::State, state}});
    };
    add(0x08);
    // Two codes carry 0x08 and the slot has room for one key. The code added later replaces the
    // earlier one.
    const qint32 laterFirst = add(0x08);     // a later code takes the slot
    const qint32 both = add(0x20 | 0x10);    // 0x10 is tested before 0x20
    const qint32 fourth = add(0x40 | 0x100); // 0x40 before 0x100
    const qint32 fifth = add(0x100 | 0x04);
    add(0x01);
    doc.FindSpecialCodes();
    // One code fills one slot, even with two bits set. The code with 0x20 and 0x10 goes to slot 2,
    // so slot 1 stays 0, and the code with just 0x01 is found in none of the five.
    const qint32 expected[] = {laterFirst, 0, both, fourth, fifth};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(doc.GetSpecialCode(slot), expected[slot]) << slot;
    // An index past either end answers 0, the same as an empty slot, so callers need no range
    // check of their own.
    EXPECT_EQ(doc.GetSpecialCode(5), 0);
    EXPECT_EQ(doc.GetSpecialCode(-1), 0);
}

TEST_F(DocTest, AFailedOpenLeavesThePreviousProjectOpen)
{
    NewProject();
    const qint32 group = AddGroup(QStringLiteral("kept"));
    // Kept to compare the pointer later: after a failed open the very same engine must still be in
    // place, not a new one opened on the same path.
    ProjectDataEngine* engine = doc.GetEngine();

    const QString notAProject = dir.file(QStringLiteral("notes.kv4"));
    ASSERT_TRUE(testutil::WriteFile(notAProject, "just some text, no project"));
    const QString jet = dir.file(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(testutil::DataPath(QStringLiteral("jet/nwind.mdb")), jet));
    const QString cases[] = {
        QString(),                              // nothing chosen
        dir.file(QStringLiteral("missing.kv4")), // no file
        notAProject,                            // a file of another kind
        path,                                   // the open project itself: in use
        jet,                                    // a Jet database that holds no project
    };
    for (const QString& chosen : cases) {
        // Messages pile up across calls, so they are cleared in each round to count those of one
        // case.
        messages.texts.clear();
        EXPECT_FALSE(frame.OpenCommand(chosen)) << chosen.toStdString();
        // Choosing nothing is a cancel and stays silent, while the other four cases must each give
        // exactly one message.
        EXPECT_EQ(messages.texts.size(), chosen.isEmpty() ? 0 : 1) << chosen.toStdString();
        EXPECT_EQ(doc.GetEngine(), engine);
        EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, group, 3), QStringLiteral("kept"));
        // An empty log means that the file was rejected before the open project was touched.
        // Closing first and opening again afterwards would leave calls here.
        EXPECT_TRUE(log.Take().empty()) << "nothing was closed or announced";
    }
    // Trying to open a path that does not exist must not create a file there as a side effect.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("missing.kv4"))));
    // The Jet file stays, and its copy that turned out to be no project is gone.
    EXPECT_TRUE(QFileInfo::exists(jet));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("nwind.kv4"))));
    // The project still takes changes.
    EXPECT_NE(AddGroup(QStringLiteral("more")), 0);
}

TEST_F(DocTest, NewProjectRefusesTheOpenProjectAndExistingFiles)
{
    NewProject();
    // Creating a project over the open one would destroy the file in use, so a null engine comes
    // back and the user gets a message that names the reason.
    EXPECT_EQ(doc.CreateProjectFile(path, QStringLiteral("MAIN")), nullptr);
    const QString other = dir.file(QStringLiteral("other.kv4"));
    ASSERT_TRUE(testutil::WriteFile(other, "keep me"));
    EXPECT_EQ(doc.CreateProjectFile(other, QStringLiteral("MAIN")), nullptr);
    // The refusal must come before anything is written: the existing file still has its old bytes.
    EXPECT_EQ(testutil::ReadFile(other), QByteArray("keep me"));
    EXPECT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("is the project that is open")));
    EXPECT_NE(doc.GetEngine(), nullptr);
}

TEST_F(DocTest, ClosingSavesTheSettingsResetsTheWindowsAndLeavesOneFile)
{
    NewProject();
    const qint32 group = AddGroup(QStringLiteral("G"));
    // The value is stored in decimal and closed by a bar, so 0x0000FF is expected further down as
    // "255|".
    doc.GetProgramLists().codesColorFilter = {0x0000FF};
    frame.CloseProjectUI();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"frame.CloseProjectUI()", "pane.ResetContent()",
                                                    "owner.ClearQuickCodes()"}));
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 0);
    // The fixture's lookup gives "<absent>" for a row that does not exist, which tells a removed
    // row from one with an empty name.
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, group, 3), QStringLiteral("<absent>"));
    EXPECT_NE(doc.GetEngine(), nullptr);  // the engine goes with the next open or at exit
    QString stored;
    // Reading still works at this point because closing the windows empties the tables but keeps
    // the engine. After CloseDatabase there would be no engine to ask.
    ASSERT_TRUE(doc.ReadSetting(QStringLiteral("ColorCodesFilter"), stored));
    EXPECT_EQ(stored, QStringLiteral("255|"));

    doc.CloseDatabase();
    EXPECT_EQ(doc.GetEngine(), nullptr);
    // The folder must hold the project file and nothing else, so no helper file may be left beside
    // it once the engine is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Projekt Ä.kv4")});
}

TEST_F(DocTest, ResetCachesKeepsEngineMemoAndSettings)
{
    NewProject();
    const qint32 memo = AddMemo({{MemoField::Title, QStringLiteral("project")}});
    // The project memo is kept as a setting that holds the memo's key as text. LoadProjectSettings
    // below turns it into the key that ProjectMemo returns.
    ASSERT_TRUE(doc.WriteSettingString(QStringLiteral("ProjectMemo"), QString::number(memo)));
    doc.GetRetrievalSettings().sortOrder = 3;
    doc.LoadProjectSettings();
    ASSERT_EQ(doc.GetMemosAndLinks().ProjectMemo(), memo);
    ProjectDataEngine* engine = doc.GetEngine();
    // Drops the loaded rows without closing the project. Afterwards the memo table is empty, yet
    // ProjectMemo still gives the memo's key, because that came from the settings and not from the
    // rows.
    doc.ResetCaches();
    EXPECT_EQ(doc.GetEngine(), engine);
    EXPECT_EQ(doc.GetMemosAndLinks().ProjectMemo(), memo);
    EXPECT_EQ(doc.GetRetrievalSettings().sortOrder, 3);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Memos), 0);
}

TEST_F(DocTest, AProjectWhoseTopicCannotBeLoadedIsClosedWithAMessage)
{
    NewProject();
    const qint32 document = AddDocument(0, QStringLiteral("D"));
    AddCoding(document, AddCode(QStringLiteral("C")), 0, 1);
    frame.ExitCommand();
    // Puts text into a column that is read as a number, so the codings fail to load although the
    // file itself opens as a project.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("UPDATE [Codings] SET [StartChar]='not a number';")}));
    // Read after the damage is done, so the comparison at the end shows that the failed open wrote
    // nothing to the file.
    const QByteArray before = testutil::ReadFile(path);

    EXPECT_FALSE(frame.OpenCommand(path));
    EXPECT_EQ(doc.GetEngine(), nullptr);
    // Documents are loaded before codings, so their rows were already in memory when the load
    // failed. They have to be removed again, or the document would show half a project.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("could not be loaded")))
        << messages.texts.first().toStdString();
    // No project was open before this attempt, so there is none to return to and the title falls
    // back to the bare program text.
    EXPECT_EQ(frame.windowTitle, LoadString(1));
    EXPECT_EQ(testutil::ReadFile(path), before);
}

TEST_F(DocTest, AProjectThatCannotBeLoadedLeavesThePreviousProjectOpen)
{
    const QString broken = dir.file(QStringLiteral("broken.kv4"));
    {
        // A second document builds the file. Its block ends before the SQL runs, so it has let go
        // of the file by then.
        CKorDoc other;
        auto engine = other.CreateProjectFile(broken, QStringLiteral("MAIN"));
        // The engine is moved into the document, which owns it from here on. The check for null
        // comes first, so OpenProject is not called when creation failed.
        ASSERT_TRUE(engine && other.OpenProject(std::move(engine), false));
        const qint32 document =
            AddRow(StoreAccess::Writable(other), ObjectKind::Documents, {{DocumentField::Name, "D"}});
        // One coding is needed: on an empty table the UPDATE below would change no row, and the
        // file would load without trouble.
        AddRow(StoreAccess::Writable(other), ObjectKind::Codings, {{CodingField::Document, document}});
    }
    ASSERT_TRUE(ExecOnFile(broken, {QStringLiteral("UPDATE [Codings] SET [StartChar]='not a number';")}));
    NewProject();
    const qint32 group = AddGroup(QStringLiteral("kept"));
    // A setting that belongs to the previous project. Finding it again after the failed open shows
    // that the settings were restored along with the rows.
    doc.GetProgramLists().quickCodes = {7};
    log.Take();

    // The frame closes the open project once the file gave an engine.
    EXPECT_FALSE(frame.OpenCommand(broken));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("broken.kv4")));
    ASSERT_NE(doc.GetEngine(), nullptr);
    // The path is compared and not the engine pointer, since the earlier project was closed in
    // between and had to be opened again.
    EXPECT_EQ(doc.GetEngine()->GetPath(), path);
    EXPECT_EQ(frame.windowTitle, path + QStringLiteral(" - ") + LoadString(1));
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, group, 3), QStringLiteral("kept"));
    EXPECT_EQ(doc.GetProgramLists().quickCodes, QList<qint32>{7});
    // Take empties the log, so the calls are kept in a variable to be searched. The test looks for
    // the one call that announces the group and leaves the rest of the sequence open.
    const std::vector<std::string> calls = log.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "pane.OnObjectsAdded(2,[" + std::to_string(group) + "],1,0)"),
              calls.end())
        << "the trees are announced again";
    EXPECT_NE(AddGroup(QStringLiteral("more")), 0);
    frame.ExitCommand();
    // Two rows, "kept" and "more", prove that the project opened again is still joined to its file
    // and not just shown from memory.
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT count(*) FROM [Textgroups];")), QStringList{QStringLiteral("2")});
}

TEST_F(DocTest, LoadingIntoAnotherDatabaseLeavesTheDocumentAlone)
{
    NewProject();
    AddGroup(QStringLiteral("own"));
    const QString otherPath = dir.file(QStringLiteral("other.kv4"));
    {
        CKorDoc other;
        auto engine = other.CreateProjectFile(otherPath, QStringLiteral("MAIN"));
        ASSERT_TRUE(engine && other.OpenProject(std::move(engine), false));
        AddRow(StoreAccess::Writable(other), ObjectKind::DocumentGroups, {{3, QStringLiteral("theirs")}});
        // This set is in the file, but the target below has no table for its topic, so loading has
        // to pass over it without failing.
        AddRow(StoreAccess::Writable(other), ObjectKind::CodeSets, {{3, QStringLiteral("not loaded")}});
    }
    // Declared before the target, which is given its address. Locals are destroyed in reverse
    // order, so the engine outlives the database that points to it.
    ProjectDataEngine engine;
    ASSERT_TRUE(engine.Open(otherPath));
    TopicDatabase target;  // an exchange store: no code sets
    for (qint32 topic : {2, 4, 5, 6, 8, 10, 11, 12, 26})
        target.CreateTable(topic);
    target.SetEngine(&engine);
    ASSERT_TRUE(doc.LoadProjectTables(engine, target, false));
    EXPECT_EQ(ValueOf(target, ObjectKind::DocumentGroups, 1, 3), QStringLiteral("theirs"));
    // The memory-only code fields are added to any database that is loaded, not just to the
    // document's own.
    EXPECT_EQ(target.GetTable(ObjectKind::Codes)->Fields().GetById(15)->State, 21);
    EXPECT_EQ(target.GetTable(ObjectKind::CodeSets), nullptr);
    // Both projects have a group with key 1, so a load that reached the wrong database would show
    // "theirs" here.
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, 1, 3), QStringLiteral("own"));
    // The document's tables must go on reporting to the document's own engine. If the load had
    // connected them to the local one, they would point to a dead object after this test.
    EXPECT_EQ(db().GetTable(ObjectKind::DocumentGroups)->GetListener(), static_cast<DataEngine*>(doc.GetEngine()));
    // Still 9 fields: loading elsewhere must not define the document's memory-only topics a second
    // time.
    EXPECT_EQ(db().GetTable(ObjectKind::DocumentVariables)->Fields().Count(), 9);
}

TEST_F(DocTest, AnImportedProjectHasItsRichTextReencodedAndItsLinksRemoved)
{
    NewProject();
    const QByteArray linked = "{\\rtf1\\ansi See {\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}"
                              "{\\fldrslt here}} now.\\par}";
    // Contains a piece that looks like rich text, so a conversion that ignored the document's type
    // would change these bytes.
    const QByteArray pdf = "%PDF-1.4 not really, but no rich text either {\\field}";
    const qint32 text = AddDocument(0, QStringLiteral("T"), linked);
    const qint32 other = AddDocument(0, QStringLiteral("P"), pdf, DocumentKind::Pdf);
    frame.ExitCommand();
    auto engine = doc.OpenProjectFile(path, QStringLiteral("MAIN"));
    ASSERT_TRUE(engine);
    // The true marks the project as imported, which starts the conversion of its texts. The other
    // opens in these tests pass false.
    ASSERT_TRUE(doc.OpenProject(std::move(engine), true));

    const QByteArray stored = BlobOf(db(), ObjectKind::Documents, text, DocumentField::Text);
    EXPECT_FALSE(stored.contains("HYPERLINK"));
    // Encoding the text again may change the RTF bytes, so they are not compared. The stored text
    // is read through a rich edit control and judged by its plain text.
    auto edit = CreateHiddenRichEdit();
    edit->StreamInRtf(&stored, false);
    QString plain;
    edit->GetText(&plain, 1000);
    // Removing a link drops the field and its target but keeps the words that were shown for it:
    // "See here now."
    EXPECT_TRUE(plain.startsWith(QStringLiteral("See here now."))) << plain.toStdString();
    EXPECT_EQ(BlobOf(db(), ObjectKind::Documents, other, DocumentField::Text), pdf);
}

TEST_F(DocTest, MemoryOnlyTopicsAreDefinedAtEveryOpen)
{
    NewProject();
    Reopen();
    for (qint32 topic : {ObjectKind::DocumentVariables, ObjectKind::CodeVariables}) {
        const TopicTable* table = db().GetTable(topic);
        // These tables are not read from the file, so their fields are defined by the open itself.
        // Defining them again on a table that kept its fields would give more than 9.
        ASSERT_EQ(table->Fields().Count(), 9) << topic;
        EXPECT_EQ(table->Fields().GetById(0)->State, 1);
        EXPECT_EQ(table->Fields().GetById(8)->Name, QStringLiteral("VarType"));
        EXPECT_TRUE(table->Fields().GetById(8)->HasState(FieldState::Hidden));
    }
    const struct {
        qint32 topic;
        int fields;
    } counts[] = {{29, 11}, {30, 7}, {21, 18}, {9, 9}, {18, 6}, {19, 7}};
    // The other memory-only topics are held to exact field counts for the same reason: a missing
    // or doubled definition shows up as a wrong number.
    for (const auto& c : counts)
        EXPECT_EQ(db().GetTable(c.topic)->Fields().Count(), c.fields) << c.topic;
    EXPECT_EQ(db().GetTable(ObjectKind::MapLinks)->Fields().GetById(11)->Name, QStringLiteral("Document 2"));
    EXPECT_EQ(db().GetTable(ObjectKind::DictionaryCategories)->GetTemplate(2),
              db().GetTable(ObjectKind::DictionaryCategories)->GetTemplate(3));
    // References of the list topics reach the tables they name.
    EXPECT_TRUE(db().GetTable(ObjectKind::Documents)->GetReferringTopics().contains(ObjectKind::SearchHits));
    EXPECT_TRUE(db().GetTable(ObjectKind::DictionaryCategories)->GetReferringTopics().contains(ObjectKind::SearchHits));
}
