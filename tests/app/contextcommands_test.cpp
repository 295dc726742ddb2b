// The context commands chosen from the panes' menus, and a walk over every
// menu of the frame: an item that is enabled must do or say something.

#include "document/activation.h"
#include "document/memosandlinks.h"
#include "document/projectqueries.h"
#include "common/cuttexts.h"
#include "common/eventwait.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "common/screenshots.h"
#include "framefixture.h"
#include "panes/objtreectrl.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/treepanewindow.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "document/rowfields.h"
#include "store/topictable.h"
#include "foundation/optionsrecord.h"
#include "ui/numberentrydlg.h"
#include "ui/richtextinputdlg.h"
#include "ui/weightrangedlg.h"
#include "app/helpcontroller.h"
#include "app/contextcommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>

#include <QMenuBar>
#include <QTreeView>

using namespace frametest;
using doctest::AddRow;

// The frame measures media files through this probe.
void SetMediaDurationProbe(std::function<qint64(const QString&)> probe);

namespace {

// The fixture gives the tests one small open project. The group Interviews holds Anna and Ben, the
// set Pair holds Anna alone, and the code Themes has the subcode Work, which codes one passage in
// each document. The row counts expected below are worked out from exactly this data, so a row
// added here shifts the numbers in many tests.
class ContextCommandsTest : public FrameTest {
protected:
    // The order matters: the frame must be shown before the project can be opened through its
    // menu, and the rows can be made only once a document is there. Each key is stored as soon as
    // its row exists, because later rows refer to earlier ones.
    void SetUp() override
    {
        FrameTest::SetUp();
        // The option sits in a global object and two tests below switch it off. Setting it here
        // for each test keeps the number of questions independent of the order in which the tests
        // run.
        g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, true);
        ShowFrame();
        path = MakeProject(QStringLiteral("Context.kv4"));
        OpenThroughMenu(path);
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Home is far")}), {});
        ASSERT_TRUE(document.NewDocumentSet(QStringLiteral("Pair")));
        // The call that makes the set reports only success, so its key is read back as the last
        // one in the table. That holds as long as no other set is made between the two lines.
        set = db().GetLastKey(ObjectKind::DocumentSets);
        // The membership is a row of its own with its own key. Menus on a set member take this
        // key, not Anna's, so the two must not be swapped in the tests.
        member = AddRow(db(), ObjectKind::DocumentSetMembers,
                        {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, anna}});
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        // The same record serves for both codes. The key of the first becomes the parent of the
        // second, so Themes has to exist before Work is described.
        code = document.NewCode(record);
        record.name = QStringLiteral("Work");
        record.parent = code;
        subcode = document.NewCode(record);
        // Both codings belong to Work and none to Themes. A list of codings for Themes that shows
        // 2 rows therefore got them through the subcode.
        for (const qint32 doc : {anna, ben})
            AddRow(db(), ObjectKind::Codings,
                   {{CodingField::Document, doc}, {CodingField::Code, subcode}, {CodingField::StartChar, 0},
                    {CodingField::FinishChar, 4}});
        // The codings were added as plain rows, not through a command of the document, so the
        // counts are made anew before a test looks at them.
        ASSERT_TRUE(document.RecountCodings());
        // What the set-up itself logged is thrown away, so a test that reads the log starts with
        // an empty one.
        log.Take();
    }
    // A test that stops at a failed ASSERT_ can leave its context menu open, so the menu is closed
    // here. The list windows go next, while the frame that holds them still exists; the base class
    // comes last.
    void TearDown() override
    {
        if (QMenu* menu = frame->Context().ShownMenu())
            menu->close();
        frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }
    // An item is found by the number kept in its data. Separators are passed over because data
    // that was never set converts to 0. The result is null when the menu does not offer the
    // command, whereas a disabled item is still returned, so callers must ask about its state
    // themselves.
    QAction* ActionOf(QMenu* menu, int command)
    {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == command)
                return action;
        return nullptr;
    }
    /// Right-clicks the node as the tree reports it and clicks the command.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender = PaneControlId::DocumentTree,
                QList<quint32> ids = {})
    {
        // A failed ASSERT_ in this helper leaves the helper alone, and the calling test runs on.
        // The failures that follow in the test are then often just a consequence of the first
        // message.
        QMenu* menu = RightClick(kind, item, sender, ids);
        ASSERT_NE(menu, nullptr);
        QAction* action = ActionOf(menu, command);
        ASSERT_NE(action, nullptr) << "command " << command;
        ASSERT_TRUE(action->isEnabled()) << "command " << command;
        // The click goes to the middle of the item's rectangle as a real mouse event, so the menu
        // closes and the command starts the way it does for a user. The events run afterwards deal
        // with whatever the command left in the queue. A command with a modal dialog returns from
        // here only after the dialog is closed.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();
    }
    // The result is null while no window of that kind is open, which tests use to show that a
    // command opened one list and not another.
    ObjectListWindow* List(CListWindows::Kind kind) { return frame->ListWindows().Window(kind); }
    // A table that does not exist counts as not having the row. The first half of the condition
    // keeps HasRow from being asked about such a table.
    bool Has(qint32 topic, qint32 key) { return db().GetTable(topic) && db().HasRow(topic, key); }

    // The path is kept after the set-up because the walk over the menu bar opens the project again
    // when a command has closed it.
    QString path;
    // These are row keys, each valid only together with its table. In particular, member is the
    // key of the row that puts Anna into the set, while anna is the key of her document.
    qint32 group = 0, anna = 0, ben = 0, set = 0, member = 0, code = 0, subcode = 0;
};

TEST_F(ContextCommandsTest, ListsShowTheScopeWithItsTitle)
{
    // One case is a click on a node together with the list that must answer it: which window, how
    // many rows and which title.
    struct Case {
        qint32 kind;
        int command;
        CListWindows::Kind list;
        int rows;
        const char* title;
    };
    // Each node's codings, memos and documents: every row names the list
    // it shows. Anna, the set's only member, has the one memo.
    AddRow(db(), ObjectKind::Memos, {{MemoField::Document, anna}});
    // The numbers follow from the fixture. The root and the group cover Anna and Ben and so have 2
    // codings and 2 rows of variables, one for each document. The set covers Anna alone and has 1
    // of each. The one memo is Anna's, so Ben's memo list must open with 0 rows instead of not
    // opening at all.
    const Case cases[] = {
        {ObjectKind::DocumentsRoot, 20002, CListWindows::Codings, 2, "All documents"},
        {ObjectKind::DocumentsRoot, 20003, CListWindows::Memos, 1, "All documents"},
        {ObjectKind::DocumentsRoot, 20004, CListWindows::Variables, 2, "All documents"},
        {ObjectKind::DocumentGroups, 20010, CListWindows::Codings, 2, "Document group: Interviews"},
        {ObjectKind::DocumentGroups, 20013, CListWindows::Memos, 1, "Document group: Interviews"},
        {ObjectKind::DocumentGroups, 20014, CListWindows::Variables, 2, "Document group: Interviews"},
        {ObjectKind::DocumentSetsRoot, 20033, CListWindows::Codings, 1, "All document sets"},
        {ObjectKind::DocumentSetsRoot, 20034, CListWindows::Memos, 1, "All document sets"},
        {ObjectKind::DocumentSetsRoot, 20035, CListWindows::Variables, 1, "All document sets"},
        {ObjectKind::DocumentSets, 20041, CListWindows::Codings, 1, "Document set: Pair"},
        {ObjectKind::DocumentSets, 20042, CListWindows::Memos, 1, "Document set: Pair"},
        {ObjectKind::DocumentSets, 20043, CListWindows::Variables, 1, "Document set: Pair"},
        {ObjectKind::Documents, 20021, CListWindows::Codings, 1, "Document: Ben"},
        {ObjectKind::Documents, 20022, CListWindows::Memos, 0, "Document: Ben"},
        {ObjectKind::Documents, 20023, CListWindows::Variables, 1, "Document: Ben"},
        {ObjectKind::DocumentSetMembers, 20048, CListWindows::Codings, 1, "Document: Anna"},
        {ObjectKind::DocumentSetMembers, 20049, CListWindows::Memos, 1, "Document: Anna"},
        {ObjectKind::DocumentSetMembers, 20050, CListWindows::Variables, 1, "Document: Anna"},
    };
    for (const Case& c : cases) {
        // The three root kinds have no row of their own and are addressed with the key 0. The
        // other kinds need the key of the matching fixture row.
        const qint32 item = c.kind == ObjectKind::DocumentGroups ? group
                            : c.kind == ObjectKind::DocumentSets ? set
                            : c.kind == ObjectKind::Documents    ? ben
                            : c.kind == ObjectKind::DocumentSetMembers   ? member
                                                              : 0;
        // Nothing closes the lists between the cases, so a window may still be open from an
        // earlier one. Rows and title must then be those of the newest command, not what the
        // window showed before.
        Choose(c.kind, item, c.command);
        ObjectListWindow* window = List(c.list);
        ASSERT_NE(window, nullptr) << c.command;
        EXPECT_EQ(window->List1()->RowCount(), c.rows) << c.command;
        EXPECT_EQ(window->Title(), QString::fromUtf8(c.title)) << c.command;
        // A target serves one command.
        EXPECT_EQ(frame->Context().Target().kind, 0);
    }
}

TEST_F(ContextCommandsTest, ACodesListsOpenInTheWindowOfTheirRows)
{
    // The frame picks the list window by the rows the command shows.
    Choose(ObjectKind::Codes, code, 20175, PaneControlId::CodeTree);   // the subcodes
    ASSERT_NE(List(CListWindows::Codes), nullptr);
    // The project has just the two codes Themes and Work, so 2 rows mean that the list shows the
    // code itself along with its one subcode.
    EXPECT_EQ(List(CListWindows::Codes)->List1()->RowCount(), 2);
    // The memo list must still be closed at this point. Otherwise the last check of the test could
    // pass without the second command having done anything.
    EXPECT_EQ(List(CListWindows::Memos), nullptr);
    Choose(ObjectKind::Codes, code, 20063, PaneControlId::CodeTree);   // the code's memos
    EXPECT_NE(List(CListWindows::Memos), nullptr);
}

// The code system's lists are titled by their texts: all codes for the
// codings and the memos of the whole code system, the subcodes or the code
// followed by the code's name.
TEST_F(ContextCommandsTest, TheCodeSystemsListsAreTitledByTheirTexts)
{
    // Themes gets a memo of its own, so the memo list of the code system has something to show.
    AddRow(db(), ObjectKind::Memos, {{MemoField::Code, code}});
    const QString themes = QStringLiteral(": Themes");
    const struct {
        qint32 kind;
        qint32 item;
        int command;
        CListWindows::Kind list;
        QString title;
    } cases[] = {
        {ObjectKind::CodeSystemRoot, 0, 20054, CListWindows::Codings, LoadString(57719)},
        {ObjectKind::CodeSystemRoot, 0, 20055, CListWindows::Memos, LoadString(57719)},
        {ObjectKind::Codes, code, 20175, CListWindows::Codes, LoadString(102187) + themes},
        {ObjectKind::Codes, code, 20062, CListWindows::Codings, LoadString(1040) + themes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Were one of the texts missing, an empty expected title could equal an empty window title
        // and the case would pass without proving anything.
        ASSERT_FALSE(c.title.isEmpty());
        // The lists of the last case are closed, and deletions put off until later are carried out
        // at once. Running the ordinary events need not do that. The window found after the next
        // command is then a new one and cannot bring along an old title.
        frame->ListWindows().CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Choose(c.kind, c.item, c.command, PaneControlId::CodeTree);
        ObjectListWindow* window = List(c.list);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Title(), c.title);
        // The caption may carry blanks around its text, so it is compared without them; the window
        // title has to match exactly.
        EXPECT_EQ(window->CaptionTitle().trimmed(), c.title);
    }
}

// The steps build on each other, and each starts from the activation the one before it left. A
// step moved or taken out changes what the later ones must find.
TEST_F(ContextCommandsTest, ActivationFromTheMenusAndTheInversion)
{
    Choose(ObjectKind::DocumentsRoot, 0, 20008);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 2);
    // Ben was switched on by the command on the root, so the same kind of click on his own node
    // switches him off and leaves Anna as the one active document.
    Choose(ObjectKind::Documents, ben, 20020);
    EXPECT_FALSE(document.IsActivated(ObjectKind::Documents, ben));
    // The inversion turns each state round: Anna goes from on to off and Ben from off to on.
    // Checking both tells it apart from a command that merely clears or sets everything.
    Choose(ObjectKind::DocumentsRoot, 0, 20129);
    EXPECT_FALSE(document.IsActivated(ObjectKind::Documents, anna));
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, ben));
    Choose(ObjectKind::DocumentSets, set, 20037);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, anna));
    // Ben is active from the inversion and Anna from the set, so the whole group is active. The
    // command on a fully active group switches it off, and the count goes from 2 to 0.
    Choose(ObjectKind::DocumentGroups, group, 20011);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 0);

    // The command on the root of the code system has to reach the subcode as well, not just the
    // codes at the top level.
    Choose(ObjectKind::CodeSystemRoot, 0, 20051, PaneControlId::CodeTree);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Codes, subcode));
    Choose(ObjectKind::Codes, code, 20068, PaneControlId::CodeTree);
    EXPECT_FALSE(document.IsActivated(ObjectKind::Codes, code));
}

// The three deletions run on the same project one after another. The counts expected after the
// second rely on the first, the declined one, having left everything in place.
TEST_F(ContextCommandsTest, ADeclinedDeletionChangesNothingAnAcceptedOneDeletesWithTheDependants)
{
    // The answer has to be waiting before the click, because the question is asked and answered
    // while Choose is still running.
    messages.AddAnswers({MessageAnswer::Cancel});
    Choose(ObjectKind::DocumentGroups, group, 20017);
    ASSERT_EQ(messages.confirmations.size(), 1);
    EXPECT_EQ(messages.confirmations.first().okText, QStringLiteral("Delete"));
    EXPECT_TRUE(Has(ObjectKind::DocumentGroups, group));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 2);

    // Ben's one coding must go with his document, so the count drops from 2 to 1. The coding that
    // stays is Anna's.
    messages.AddAnswers({MessageAnswer::Ok});
    Choose(ObjectKind::Documents, ben, 20025);
    EXPECT_FALSE(Has(ObjectKind::Documents, ben));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 1);

    // Without the question a member goes at once; its document stays.
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
    Choose(ObjectKind::DocumentSetMembers, member, 20047);
    EXPECT_FALSE(Has(ObjectKind::DocumentSetMembers, member));
    EXPECT_TRUE(Has(ObjectKind::Documents, anna));
    // The number is still the 2 from the declined and the accepted deletion, which shows that
    // removing the member asked nothing.
    EXPECT_EQ(messages.confirmations.size(), 2);
}

TEST_F(ContextCommandsTest, NewGroupsSetsAndRenaming)
{
    // The count is taken first and compared with one more afterwards, so the test does not depend
    // on how many groups the project starts with.
    const qint32 groups = db().GetRowCount(ObjectKind::DocumentGroups);
    Choose(ObjectKind::DocumentsRoot, 0, 20001);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), groups + 1);

    // A new set takes the activated documents.
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, ben, true));
    const qint32 sets = db().GetRowCount(ObjectKind::DocumentSets);
    Choose(ObjectKind::DocumentSetsRoot, 0, 20030);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentSets), sets + 1);

    // The log is emptied just before the rename, so a label edit begun by one of the commands
    // above cannot be taken for this one.
    log.Take();
    Choose(ObjectKind::Documents, anna, 20026);
    // Renaming happens in the tree itself and opens no dialog. The sign of it is a logged call
    // that contains BeginEditLabel, wherever it stands among the others.
    bool renaming = false;
    for (const std::string& call : log.Take())
        renaming = renaming || call.find("BeginEditLabel") != std::string::npos;
    EXPECT_TRUE(renaming);
}

TEST_F(ContextCommandsTest, ANewEmptyDocumentInAGroupOpensForWriting)
{
    const qint32 before = db().GetLastKey(ObjectKind::Documents);
    Choose(ObjectKind::DocumentGroups, group, 20015);
    const qint32 made = db().GetLastKey(ObjectKind::Documents);
    // A last key greater than the one before the command shows that a document was made, and it is
    // also the key of that document. The remaining checks all use it.
    ASSERT_GT(made, before);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, made, DocumentField::GroupID), group);
    EXPECT_FALSE(db().FormatRowDisplay(ObjectKind::Documents, made, true).isEmpty()) << "a default name";
    EXPECT_EQ(document.GetShownDocument(), made);
    EXPECT_TRUE(frame->Help().IsEditMode());
}

TEST_F(ContextCommandsTest, ANewTranscriptIsADocumentWithOneMarkOverTheMediaFile)
{
    // The file is left empty on purpose. It has to exist under a path that can be picked, while
    // its playing length comes from the probe the test installs.
    const QString media = dir.file(QStringLiteral("talk.mp3"));
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const qint32 before = db().GetLastKey(ObjectKind::Documents);

    // A file without a playable length makes nothing and says so.
    SetMediaDurationProbe([](const QString&) { return qint64(0); });
    // This queues the file that the file dialog is to hand back. One entry is used for each run of
    // the command, which is why it is added again for the second attempt.
    messages.files.append({media});
    Choose(ObjectKind::DocumentGroups, group, 20163);
    EXPECT_EQ(db().GetLastKey(ObjectKind::Documents), before);
    EXPECT_TRUE(messages.texts.join(u'\n').contains(media));

    // The length is in milliseconds: 3600000 for one hour, 120000 for two minutes, 3000 for three
    // seconds and 4 more make 3723004. The end of the mark must therefore read 01:02:03.004, with
    // a different number in each place so that mixed-up units would show.
    SetMediaDurationProbe([](const QString&) { return qint64(3723004); });
    messages.files.append({media});
    Choose(ObjectKind::DocumentGroups, group, 20163);
    // The probe is shared by the whole program, so it is emptied as soon as the command is done.
    // This stands before the first ASSERT_ that could end the test and leave the fixed length
    // behind for later ones.
    SetMediaDurationProbe({});
    const qint32 made = db().GetLastKey(ObjectKind::Documents);
    ASSERT_GT(made, before);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, made, DocumentField::GroupID), group);
    // The document is named after the media file without its folder and extension, so talk.mp3
    // gives talk. The full path goes into the field for the media file.
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, made, DocumentField::Name), QStringLiteral("talk"));
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, made, DocumentField::MediaFile), media);
    QList<qint32> marks;
    // The marks are looked up by the document they belong to. Exactly one is allowed, and it has
    // to reach from the start of the file to its end.
    db().FindKeysByParent(ObjectKind::MediaMarks, ObjectKind::Documents, made, marks);
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::MediaMarks, marks.first(), MediaMarkField::Begin),
              QStringLiteral("00:00:00.000"));
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::MediaMarks, marks.first(), MediaMarkField::End),
              QStringLiteral("01:02:03.004"));
    EXPECT_EQ(document.GetShownDocument(), made);
    EXPECT_TRUE(frame->Help().IsEditMode());
}

// Menus of code sets share command numbers with those of document sets and of codes. The kind of
// the clicked node decides what such a number acts on, and mixing the kinds up would activate
// documents or delete a code.
TEST_F(ContextCommandsTest, CodeSetMenusActOnCodeSets)
{
    const qint32 codeSet = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("Core")}});
    const qint32 codeMember = AddRow(db(), ObjectKind::CodeSetMembers,
                                     {{SetMemberField::SetID, codeSet}, {SetMemberField::ObjectID, subcode}});
    // The document-set id 20037 on a code set activates its codes.
    Choose(ObjectKind::CodeSets, codeSet, 20037, PaneControlId::CodeTree);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Codes, subcode));
    // No document may have become active, since the same number on a document set would have
    // switched on documents.
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 0);
    // The delete of a member removes the member, not the code.
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
    Choose(ObjectKind::CodeSetMembers, codeMember, 20064, PaneControlId::CodeTree);
    EXPECT_FALSE(Has(ObjectKind::CodeSetMembers, codeMember));
    EXPECT_TRUE(Has(ObjectKind::Codes, subcode));
}

TEST_F(ContextCommandsTest, CheckBoxesOfTheTreeSwitchActivation)
{
    TreePaneWindow* tree = frame->DocumentTree();
    ASSERT_NE(tree, nullptr);
    // A node inside a closed branch has no rectangle to click, so the tree is opened fully and the
    // layout is brought up to date before the position is read.
    tree->ExpandAll();
    QCoreApplication::processEvents();
    const TreeNode* node = tree->FindNode(ObjectKind::Documents, ben);
    ASSERT_NE(node, nullptr);
    const QRect row = tree->NodeRect(node);
    ASSERT_FALSE(row.isEmpty());
    // Four pixels from the left edge of the node lies its check box, while 60 pixels, used further
    // down, lies on the label. Both distances depend on how the tree draws its rows.
    QTest::mouseClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 4, row.center().y()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, ben));
    // A click on the label only selects.
    QTest::mouseClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
    QCoreApplication::processEvents();
    // Ben was active before this click, so the same expectation as above shows that the label did
    // not switch him back off.
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, ben));
}

TEST_F(ContextCommandsTest, F2RenamesAndDeleteDeletesTheSelectedNode)
{
    // The rectangle is read after the tree is expanded and before any key is sent, because the
    // node has to be selected by a click first: both keys act on the selection.
    TreePaneWindow* tree = frame->DocumentTree();
    ASSERT_NE(tree, nullptr);
    tree->ExpandAll();
    QCoreApplication::processEvents();
    const QRect row = tree->NodeRect(tree->FindNode(ObjectKind::Documents, ben));
    ASSERT_FALSE(row.isEmpty());
    // Shortcuts reach only the active window.
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    // The click lands on the label and not on the check box, so it selects Ben without changing
    // his activation.
    QTest::mouseClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
    tree->TreeView()->setFocus();
    log.Take();
    QTest::keyClick(tree->TreeView(), Qt::Key_F2);
    bool renaming = false;
    for (const std::string& call : log.Take())
        renaming = renaming || call.find("BeginEditLabel") != std::string::npos;
    EXPECT_TRUE(renaming);
    // Escape ends the label edit that F2 began. If the edit stayed open, the Delete key could be
    // taken as input to the name. The focus may also be nowhere, in which case nothing is sent.
    QApplication::focusWidget() ? QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape) : void();

    messages.AddAnswers({MessageAnswer::Ok});
    // The focus goes back to the tree, since the closed label editor may have left it elsewhere
    // and the key has to arrive at the selected node.
    tree->TreeView()->setFocus();
    QTest::keyClick(tree->TreeView(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.confirmations.size(), 1);
    EXPECT_FALSE(Has(ObjectKind::Documents, ben));
}

// ---- Codes, codings and retrieved segments ----------------------------------------

TEST_F(ContextCommandsTest, ThreeSelectedCodesAreAskedForOnceAndAllDeleted)
{
    CodeRecord record;
    record.name = QStringLiteral("Home");
    const qint32 home = document.NewCode(record);
    // A single answer is queued for three codes. Work is selected together with its own parent
    // Themes, so it may already be gone when its turn comes, and the command must cope with that.
    messages.AddAnswers({MessageAnswer::Ok});
    Choose(ObjectKind::Codes, code, 20064, PaneControlId::CodeTree,
           {quint32(code), quint32(subcode), quint32(home)});
    EXPECT_EQ(messages.confirmations.size(), 1);
    for (const qint32 key : {code, subcode, home})
        EXPECT_FALSE(Has(ObjectKind::Codes, key)) << key;
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 0);
    // The selection has to be forgotten after the command. A later menu on a single node would
    // otherwise act on three keys that no longer exist.
    EXPECT_TRUE(frame->Context().Target().selection.isEmpty());
}

TEST_F(ContextCommandsTest, CodingWeightCommentAndTheirLimits)
{
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    ASSERT_EQ(codings.size(), 2);
    // The test needs just one of the two codings, and which one it gets does not matter: the
    // fixture made them alike apart from their document.
    const qint32 coding = codings.first();

    // Through the menu: the weight dialog at the click stores the value.
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<NumberEntryDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Weight"));
        dialog->Edit()->setValue(70);
        dialog->accept();
    });
    // The action for the dialog has to be set up before this call, because the dialog opens and
    // closes inside it. The weight can be read as soon as it returns.
    Choose(ObjectKind::Codings, coding, 20086, PaneControlId::RetrievedSegments);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Weight), 70);

    // Weights are pulled into 0 to 100; an unchanged one writes nothing.
    struct Case {
        qint32 weight;
        bool written;
        qint32 stored;
    };
    // The cases run in this order on one coding, which starts at 70. 150 is pulled down to 100 and
    // written; 100 then equals the stored value and is not; -5 is pulled up to 0 and written; 0 is
    // again unchanged. In another order the expected results would be wrong.
    for (const Case& c : {Case{150, true, 100}, Case{100, false, 100}, Case{-5, true, 0}, Case{0, false, 0}}) {
        EXPECT_EQ(document.SetCodingWeight(coding, c.weight), c.written) << c.weight;
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Weight), c.stored) << c.weight;
    }

    // A comment typed longer than 127 characters is cut; the same one again writes nothing.
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CRichTextInputDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->Edit()->setText(QString(200, u'x'));
        dialog->accept();
    });
    Choose(ObjectKind::Codings, coding, 20147, PaneControlId::RetrievedSegments);
    EXPECT_EQ(document.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment), QString(127, u'x'));
    // The 300 characters are cut to 127 before they are compared, which gives just what is stored,
    // so the call reports that nothing was written. Comparing the uncut text would report a change
    // each time.
    EXPECT_FALSE(document.ReplaceComment(ObjectKind::Codings, coding, QString(300, u'x')));
    // An empty text is a valid comment: it clears the field and counts as a change, because
    // something was stored before.
    EXPECT_TRUE(document.ReplaceComment(ObjectKind::Codings, coding, QString()));
    EXPECT_TRUE(document.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment).isEmpty());

    // Recoding belongs to the stripe margin alone.
    QMenu* menu = RightClick(ObjectKind::Codings, coding, PaneControlId::RetrievedSegments);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ActionOf(menu, 20173), nullptr);
    menu->close();
}

// What the comment dialog hands back is cut to the comment's 127 units on a
// whole character, whatever its field let through; a shorter one is stored
// as typed.
TEST_F(ContextCommandsTest, ACommentIsCutToItsFieldOnAWholeCharacter)
{
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    ASSERT_FALSE(codings.isEmpty());
    const qint32 coding = codings.first();
    for (const testutil::CutCase& c : testutil::CutCases(CRichTextInputDlg::kMaxLength)) {
        SCOPED_TRACE(c.name);
        // The dialog code refers to the case by reference. This is sound because the dialog is
        // shown and closed by the Choose call of the same round, while the case still exists.
        WhenModalShows([&c](QWidget* modal) {
            auto* dialog = qobject_cast<CRichTextInputDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The field's own limit is lifted first, so that the whole text leaves the dialog.
            // What is tested is then the cut made when the comment is stored, not the one the
            // input field would make.
            dialog->Edit()->setMaxLength(32767);
            dialog->Edit()->setText(c.text);
            dialog->accept();
        });
        Choose(ObjectKind::Codings, coding, 20147, PaneControlId::RetrievedSegments);
        EXPECT_EQ(document.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment), c.kept);
    }
}

// A comment typed into the codings list past what the project keeps was
// shown whole by the cell and stored cut, the rest lost unseen. The cell
// stops where the project does: what it shows is what is stored.
TEST_F(ContextCommandsTest, ACommentTypedIntoTheCodingsListIsStoredAsTheCellShowsIt)
{
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::CodingsList);
    ObjectListWindow* window = List(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    // Typed keys go to the active window, so the list is made active before its cell is opened.
    QApplication::setActiveWindow(window);
    ObjectListCtrl* list = window->List1();
    ASSERT_GT(list->RowCount(), 0);
    const qint32 coding = list->KeyAt(0);
    DoubleClickListCell(list, coding, CodingField::Comment);
    // The cell may be edited in a plain line or in a box with a line inside, depending on what the
    // list opens for the column. The test types into the line in either case and stops if there is
    // none.
    auto* combo = qobject_cast<QComboBox*>(list->CellEditor());
    QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(list->CellEditor());
    ASSERT_NE(line, nullptr);
    // 146 letters and the four of TAIL make 150 characters. The first 127 are all L, so any letter
    // of TAIL in the cell would show that the end was kept instead of the beginning.
    QTest::keyClicks(line, QString(146, u'L') + QStringLiteral("TAIL"));
    // The text is read before Return is pressed, because the editor belongs to the open cell and
    // may be gone once the entry is finished.
    const QString shown = line->text();
    EXPECT_EQ(shown, QString(127, u'L'));   // a comment's field holds 127 units
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(document.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment), shown);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(ContextCommandsTest, ColouringAsksAboutSubcodesOnlyWhenThereAreSome)
{
    // The colour dialog is confirmed with whatever it shows, since the test is about the question
    // that follows and not about the colour. The helper serves one dialog, so it is called before
    // each command.
    const auto colourWith = [] {
        WhenModalShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    };
    colourWith();
    Choose(ObjectKind::Codes, subcode, 20070, PaneControlId::CodeTree);
    EXPECT_TRUE(messages.texts.isEmpty());

    // Themes has the subcode Work, so the question is expected here and its answer must be
    // waiting. For Work above, which has none, no answer was queued.
    messages.AddAnswers({MessageAnswer::Yes});
    colourWith();
    Choose(ObjectKind::Codes, code, 20070, PaneControlId::CodeTree);
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Colour the subcodes too?")});
}

TEST_F(ContextCommandsTest, CodingsCopiedInsertWithoutAQuestionMovedOnesAfterOne)
{
    CodeRecord record;
    record.name = QStringLiteral("Copy");
    const qint32 copy = document.NewCode(record);
    record.name = QStringLiteral("Moved");
    const qint32 moved = document.NewCode(record);
    // The codings are counted by looking up the rows that belong to the code. This reads the store
    // itself, independent of the counts the tree shows.
    const auto codingsOf = [this](qint32 key) {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, key, keys);
        return keys.size();
    };

    // The first command remembers the codings of Work and the second inserts them into the clicked
    // code. Copy gets 2 of its own and Work keeps its 2, so there are now 4 in the project.
    Choose(ObjectKind::Codes, subcode, 20081, PaneControlId::CodeTree);
    Choose(ObjectKind::Codes, copy, 20083, PaneControlId::CodeTree);
    EXPECT_TRUE(messages.confirmations.isEmpty());
    EXPECT_EQ(codingsOf(copy), 2);
    EXPECT_EQ(codingsOf(subcode), 2);

    // A move asks first; Cancel changes nothing.
    Choose(ObjectKind::Codes, copy, 20082, PaneControlId::CodeTree);
    messages.AddAnswers({MessageAnswer::Cancel});
    Choose(ObjectKind::Codes, moved, 20083, PaneControlId::CodeTree);
    EXPECT_EQ(messages.confirmations.size(), 1);
    EXPECT_EQ(codingsOf(copy), 2);
    QList<qint32> movedAway;
    // The keys are noted before the move because the rows under them are deleted by it. They are
    // needed at the end to check that the panes were told of each one.
    db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, copy, movedAway);
    // The log is emptied directly before the accepted move, so the deletions found in it later
    // come from this move.
    log.Take();
    messages.AddAnswers({MessageAnswer::Ok});
    // The codings are not marked for moving a second time. The command works again because a
    // declined question leaves them remembered.
    Choose(ObjectKind::Codes, moved, 20083, PaneControlId::CodeTree);
    EXPECT_EQ(messages.confirmations.size(), 2);
    EXPECT_EQ(codingsOf(copy), 0);
    EXPECT_EQ(codingsOf(moved), 2);
    // The move must not change the total: the 2 codings of Work and the 2 that went from Copy to
    // Moved still make 4.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 4);

    // The code tree shows the counts as they are now, and the panes heard
    // of each coding gone and come.
    QCoreApplication::processEvents();
    for (const auto& [key, count] : {std::pair{copy, 0}, std::pair{moved, 2}}) {
        const TreeNode* node = frame->CodeTree()->FindNode(ObjectKind::Codes, key);
        ASSERT_NE(node, nullptr) << key;
        EXPECT_EQ(node->count, count) << key;
    }
    const std::vector<std::string> calls = log.Take();
    for (const qint32 coding : movedAway) {
        // The expected entry is built by the same formatting that the log uses, so the test does
        // not depend on how a call is spelled there.
        const std::string deleted = testutil::FormatCall("pane", "OnObjectDeleted", {ObjectKind::Codings, coding});
        EXPECT_NE(std::find(calls.cbegin(), calls.cend(), deleted), calls.cend()) << deleted;
    }
}

TEST_F(ContextCommandsTest, ACodeIsInsertedOnlyAfterItWasCopied)
{
    CodeRecord record;
    record.name = QStringLiteral("Other");
    const qint32 other = document.NewCode(record);
    QMenu* menu = RightClick(ObjectKind::Codes, other, PaneControlId::CodeTree);
    ASSERT_NE(menu, nullptr);
    // Before anything is copied the item is missing altogether, not just disabled.
    EXPECT_EQ(ActionOf(menu, 20143), nullptr);
    menu->close();

    Choose(ObjectKind::Codes, code, 20142, PaneControlId::CodeTree);
    Choose(ObjectKind::Codes, other, 20143, PaneControlId::CodeTree);
    QList<qint32> children;
    ASSERT_TRUE(document.GetQueries().GetChildCodes(other, children));
    ASSERT_EQ(children.size(), 1);
    // The one child is called Work, not Themes. Inserting thus brings the subcodes of the copied
    // code under the new one and leaves out the copied code itself.
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::Codes, children.first(), false), QStringLiteral("Work"));
}

TEST_F(ContextCommandsTest, AListOffersNoVariableOfASpecialCodeTheTreeDoes)
{
    // A code with a special role: the lists leave it as it is.
    RowBuffer row;
    // The role is written directly into the row, so the document does not know of it yet. Only
    // after the commit can the search for special codes find it, and the check that follows makes
    // sure it did.
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, subcode, row, false));
    ASSERT_TRUE(rowfields::SetInt(row, CodeField::State, CKorDoc::kSpecialCodeBits[0]));
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    document.FindSpecialCodes();
    ASSERT_TRUE(document.IsSpecialCode(subcode));
    // The three cases separate the two conditions. The item is missing only when a special code is
    // clicked in a list; the same code in the tree has it, and so does an ordinary code in a list.
    const struct {
        qint32 item;
        qint32 sender;
        bool offered;
    } cases[] = {
        {subcode, ListControl::List1, false},
        {subcode, PaneControlId::CodeTree, true},
        {code, ListControl::List1, true},
    };
    for (const auto& c : cases) {
        QMenu* menu = RightClick(ObjectKind::Codes, c.item, c.sender);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ActionOf(menu, 20132) != nullptr, c.offered) << c.item << " from " << c.sender;
        // This item takes back what 20132 makes. No code has been turned into a variable in this
        // test, so it must be missing in all three menus.
        EXPECT_EQ(ActionOf(menu, 20131), nullptr);
        menu->close();
    }
}

TEST_F(ContextCommandsTest, ASubcodeListCountsAndFollowsItsCode)
{
    // The counting has to be off at the start. Otherwise the test could not tell that opening the
    // list switched it on.
    ASSERT_FALSE(document.GetAutoFrequencies());
    Choose(ObjectKind::Codes, code, 20175, PaneControlId::CodeTree);
    ObjectListWindow* window = List(CListWindows::Codes);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(document.GetAutoFrequencies());
    EXPECT_EQ(window->Title(), QStringLiteral("Subcodes: Themes"));
    // A new subcode of the code joins it, a code elsewhere does not.
    CodeRecord record;
    record.name = QStringLiteral("Play");
    record.parent = code;
    const qint32 play = document.NewCode(record);
    record.name = QStringLiteral("Elsewhere");
    // The record is used again and still names Themes as the parent, so the parent is cleared to
    // put the next code at the top level.
    record.parent = 0;
    const qint32 elsewhere = document.NewCode(record);
    EXPECT_TRUE(window->List1()->HasRow(play));
    EXPECT_FALSE(window->List1()->HasRow(elsewhere));
    // Closing the last list of codes ends the counting.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(document.GetAutoFrequencies());
}

TEST_F(ContextCommandsTest, SortingPutsTheChildrenInTheOrderItsCaptionSays)
{
    // The codes are made in an order that is not alphabetical. At the top level this is Themes,
    // Zebra, Apple, and under Themes it is Work, Alpha, so a sort that did nothing would fail each
    // check.
    CodeRecord record;
    record.name = QStringLiteral("Zebra");
    const qint32 zebra = document.NewCode(record);
    record.name = QStringLiteral("Apple");
    const qint32 apple = document.NewCode(record);
    record.name = QStringLiteral("Alpha");
    record.parent = code;
    const qint32 alpha = document.NewCode(record);
    const qint32 carl = document.NewDocument(group, QStringLiteral("Carl"), doctest::RtfOf({QStringLiteral("Play")}), {});
    // The rows are read in the order in which the tree holds them and narrowed to one parent, 0
    // standing for the top level. The result is thus the order a user sees.
    const auto childCodes = [this](qint32 parent) {
        QList<qint32> ids;
        for (const TreeRow& row : frame->CodeTree()->GetCodeRows())
            if (row.parentId == parent)
                ids.append(row.id);
        return ids;
    };
    const auto groupDocuments = [this] { return frame->DocumentTree()->GetGroupDocuments(group); };

    Choose(ObjectKind::CodeSystemRoot, 0, 20005, PaneControlId::CodeTree);
    EXPECT_EQ(childCodes(0), (QList<qint32>{apple, code, zebra}));
    Choose(ObjectKind::Codes, code, 20005, PaneControlId::CodeTree);
    EXPECT_EQ(childCodes(code), (QList<qint32>{alpha, subcode}));
    // The documents were made as Anna, Ben, Carl, which is already alphabetical. Sorting backwards
    // first changes that order, so the forward sort after it has something to undo.
    Choose(ObjectKind::DocumentGroups, group, 20168);
    EXPECT_EQ(groupDocuments(), (QList<qint32>{carl, ben, anna}));
    Choose(ObjectKind::DocumentGroups, group, 20005);
    EXPECT_EQ(groupDocuments(), (QList<qint32>{anna, ben, carl}));

    // Backwards only where it sorts backwards; a code without subcodes has
    // nothing to sort.
    QMenu* menu = RightClick(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ActionOf(menu, 20168), nullptr);
    const qint32 empty = document.NewDocumentGroupNamed(QStringLiteral("Empty"));
    const struct {
        qint32 kind;
        qint32 item;
        qint32 sender;
        int command;
    } nothingToSort[] = {
        {ObjectKind::Codes, zebra, PaneControlId::CodeTree, 20005},
        {ObjectKind::DocumentGroups, empty, PaneControlId::DocumentTree, 20005},
        {ObjectKind::DocumentGroups, empty, PaneControlId::DocumentTree, 20168},
    };
    for (const auto& c : nothingToSort) {
        menu = RightClick(c.kind, c.item, c.sender);
        ASSERT_NE(menu, nullptr);
        // The item must be there but disabled when a node has nothing to sort. That differs from
        // the backwards sort at the root of the code system, which is not in the menu at all.
        ASSERT_NE(ActionOf(menu, c.command), nullptr) << c.kind << " " << c.command;
        EXPECT_FALSE(ActionOf(menu, c.command)->isEnabled()) << c.kind << " " << c.command;
        menu->close();
    }
}

TEST_F(ContextCommandsTest, ACodeSetMembersCommandsActOnItsCode)
{
    const qint32 codeSet = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("Core")}});
    const qint32 codeMember = AddRow(db(), ObjectKind::CodeSetMembers,
                                     {{SetMemberField::SetID, codeSet}, {SetMemberField::ObjectID, subcode}});
    // The click is on the membership, yet the field that changes is in the row of the code it
    // stands for. A command that took the key of the member for that of a code could change the
    // wrong row.
    Choose(ObjectKind::CodeSetMembers, codeMember, 20132, PaneControlId::CodeTree);
    EXPECT_NE(document.GetQueries().IntValue(ObjectKind::Codes, subcode, CodeField::Variable), 0);
    ASSERT_NE(List(CListWindows::Variables), nullptr);

    messages.AddAnswers({MessageAnswer::Ok});
    Choose(ObjectKind::CodeSetMembers, codeMember, 20131, PaneControlId::CodeTree);
    EXPECT_EQ(messages.confirmations.size(), 1);
    EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::Codes, subcode, CodeField::Variable), 0);

    // The codings of a set's codes, and of a code with its subcodes.
    Choose(ObjectKind::CodeSets, codeSet, 20041, PaneControlId::CodeTree);
    ASSERT_NE(List(CListWindows::Codings), nullptr);
    EXPECT_EQ(List(CListWindows::Codings)->List1()->RowCount(), 2);
    EXPECT_EQ(List(CListWindows::Codings)->Title(), QStringLiteral("Code set: Core"));
    // Both codings lists have 2 rows, those of Work. The first window is closed so that the second
    // command has to open its own list, and the title tells the two apart.
    frame->ListWindows().CloseAll();
    Choose(ObjectKind::Codes, code, 20062, PaneControlId::CodeTree);
    ASSERT_NE(List(CListWindows::Codings), nullptr);
    EXPECT_EQ(List(CListWindows::Codings)->List1()->RowCount(), 2);
    EXPECT_EQ(List(CListWindows::Codings)->Title(), QStringLiteral("Code: Themes"));
}

// Each "memos of" command lists the memos of its node, each once, in the
// order of its node's codes or documents and then of the store.
TEST_F(ContextCommandsTest, TheMemosOfEachNodeAreListedInTheirOrder)
{
    CodeRecord record;
    record.name = QStringLiteral("Home");
    const qint32 other = document.NewCode(record);
    MemosAndLinks& memos = document.GetMemosAndLinks();
    const QByteArray rtf = "{\\rtf1 " + QByteArray("A long note about the interview. ").repeated(100) + "}";
    // The helper writes the text and the links of a memo in one edit; Parts names the parts of the
    // edit that are to be stored. It hands the key back so that making and linking fit on one
    // line, and a key of 0 counts as a failure.
    const auto linked = [&](qint32 memo, const QList<qint32>& codes) {
        MemoEdit edit;
        edit.ID = memo;
        edit.Parts = MemoEdit::CodesPart | MemoEdit::TextPart;
        edit.Text = rtf;
        edit.Codewords = codes;
        EXPECT_TRUE(memo && memos.StoreMemo(edit));
        return memo;
    };
    // Such a memo belongs to neither a document nor a code. Lists by code can find it only through
    // its links.
    const auto free = [&](const char* title) {
        return memos.NewMemo(QString::fromUtf8(title), QString(), QDateTime(), rtf);
    };
    // This memo has no links at all and must not turn up in any of the lists below.
    linked(free("unlinked"), {});
    // This memo is linked to Home and to Themes. In a list that covers both codes it would come
    // twice if the keys were simply strung together.
    const qint32 several = linked(free("several"), {other, code});
    const qint32 inAnna = linked(AddRow(db(), ObjectKind::Memos, {{MemoField::Document, anna}}), {subcode});
    // This one belongs to Themes through its own field and not by a link. It is expected in the
    // list of the code system alone, and not among the memos of the code Themes.
    const qint32 ofCode = AddRow(db(), ObjectKind::Memos, {{MemoField::Code, code}});
    const qint32 onWork = linked(free("on work"), {subcode});
    // The link leads to a key that no code has, so the memo must not be listed under any node.
    linked(free("on a code gone"), {other + 100});
    const qint32 onHome = linked(free("on home"), {other});
    // The set Core is made before Rest, but Rest gets its member first. The order of the sets and
    // the order of the members therefore differ, and the expected lists show which of them counts.
    const qint32 core = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("Core")}});
    const qint32 rest = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("Rest")}});
    AddRow(db(), ObjectKind::CodeSetMembers, {{SetMemberField::SetID, rest}, {SetMemberField::ObjectID, code}});
    AddRow(db(), ObjectKind::CodeSetMembers, {{SetMemberField::SetID, core}, {SetMemberField::ObjectID, subcode}});
    const qint32 homeMember =
        AddRow(db(), ObjectKind::CodeSetMembers, {{SetMemberField::SetID, core}, {SetMemberField::ObjectID, other}});

    // The codes are taken as Themes, Work, Home. Themes gives several, Work gives inAnna and
    // onWork, and Home adds just onHome, because several is already in the list. Going through
    // Core first would begin with inAnna instead.
    const QList<qint32> ofSets{several, inAnna, onWork, onHome};
    const struct {
        qint32 kind;
        qint32 item;
        int command;
        bool subcodes;
        QList<qint32> listed;
    } cases[] = {
        {ObjectKind::Codes, code, 20063, false, {several}},
        {ObjectKind::Codes, code, 20063, true, {several, inAnna, onWork}},
        {ObjectKind::Codes, subcode, 20063, true, {inAnna, onWork}},
        {ObjectKind::CodeSetMembers, homeMember, 20063, false, {several, onHome}},
        {ObjectKind::CodeSets, core, 20042, false, {inAnna, onWork, several, onHome}},
        {ObjectKind::CodeSets, core, 20042, true, {inAnna, onWork, several, onHome}},
        {ObjectKind::CodeSets, rest, 20042, true, {several, inAnna, onWork}},
        {ObjectKind::CodeSetsRoot, 0, 20034, false, ofSets},
        {ObjectKind::CodeSetsRoot, 0, 20034, true, ofSets},
        {ObjectKind::CodeSystemRoot, 0, 20055, false, {ofCode}},
        {ObjectKind::DocumentsRoot, 0, 20003, false, {inAnna}},
        {ObjectKind::DocumentGroups, group, 20013, false, {inAnna}},
        {ObjectKind::DocumentSetsRoot, 0, 20034, false, {inAnna}},
        {ObjectKind::DocumentSets, set, 20042, false, {inAnna}},
        {ObjectKind::Documents, anna, 20022, false, {inAnna}},
        {ObjectKind::Documents, ben, 20022, false, {}},
    };
    // The spy catches the request for the list with its keys in order, so the test checks the
    // exact contents without reading the window.
    QSignalSpy lists(&frame->Context(), &ContextCommands::ObjectListRequested);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " on kind " << c.kind << " subcodes "
                                        << c.subcodes);
        // The setting belongs to the document and stays as it is until changed, so each case sets
        // it anew.
        document.GetRetrievalSettings().l4 = c.subcodes;
        // The same command number can occur in both trees, so the click must come from the pane
        // that holds the node. The five kinds excluded here live in the document tree, and the
        // remaining ones in the code tree.
        const bool codeTree = c.kind != ObjectKind::DocumentsRoot && c.kind != ObjectKind::DocumentGroups &&
                              c.kind != ObjectKind::DocumentSetsRoot && c.kind != ObjectKind::DocumentSets &&
                              c.kind != ObjectKind::Documents;
        Choose(c.kind, c.item, c.command, codeTree ? PaneControlId::CodeTree : PaneControlId::DocumentTree);
        ASSERT_EQ(lists.size(), 1);
        // Taking the entry out empties the spy again, which is what lets the next round expect
        // exactly one request.
        const QList<QVariant> shown = lists.takeFirst();
        EXPECT_EQ(shown.at(0).toInt(), ObjectKind::Memos);
        EXPECT_EQ(shown.at(3).value<QList<qint32>>(), c.listed);
    }
}

TEST_F(ContextCommandsTest, RetrievedSegmentsSettingsFromTheirMenu)
{
    // This is a reference to the live settings. Each check below therefore sees what the command
    // changed, without fetching them again.
    OptionsRecord& settings = document.GetRetrievalSettings();
    // The order starts at a known value other than the expected 2, so the command has to change it
    // to pass. The two switches below are read first instead and must come out reversed.
    settings.sortOrder = 1;
    const bool subcodes = settings.l4;
    Choose(ObjectKind::SegmentsPane, 0, 20103, PaneControlId::RetrievedSegments);
    EXPECT_EQ(settings.sortOrder, 2);
    Choose(ObjectKind::SegmentsPane, 0, 20105, PaneControlId::RetrievedSegments);
    EXPECT_EQ(settings.l4, !subcodes);
    const bool filter = settings.weightFilter;
    Choose(ObjectKind::SegmentsPane, 0, 20106, PaneControlId::RetrievedSegments);
    EXPECT_EQ(settings.weightFilter, !filter);

    // A maximum below the minimum, typed and confirmed, is taken for both.
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CWeightRangeDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (const auto& [edit, text] : {std::pair{dialog->LowerEdit(), "50"}, std::pair{dialog->UpperEdit(), "20"}}) {
            // The old number is selected completely before typing, so the new digits replace it
            // and are not added to it.
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::keyClick(dialog->UpperEdit(), Qt::Key_Return);
    });
    Choose(ObjectKind::SegmentsPane, 0, 20107, PaneControlId::RetrievedSegments);
    // The upper limit of 20 lies below the typed lower limit of 50. The lower one is pulled down
    // to it, and the range becomes 20 to 20.
    EXPECT_EQ(settings.weightMinimum, 20);
    EXPECT_EQ(settings.weightMaximum, 20);

    Choose(ObjectKind::SegmentsPane, 0, 20109, PaneControlId::RetrievedSegments);
    EXPECT_NE(List(CListWindows::Codings), nullptr);
}

// What a user can notice after a command: the project, the panes, a
// message, a question, a prompt, a dialog or a new window.
struct Observed {
    // The numbers are running totals and need not be reset between commands. It matters only
    // whether they differ before and after a click.
    int logCalls = 0;
    int texts = 0;
    int questions = 0;
    int confirmations = 0;
    int prompts = 0;
    int windows = 0;
    bool project = false;
    ContextClipboard clipboard;   ///< what a copy command remembers shows in the next menu
    QString checks;   ///< the check marks and visibility of the frame's actions and panes
    const QWidget* focus = nullptr;   ///< the frame's focus child
    // The comparison covers every field, so a change in any one of them counts as a reaction. A
    // field added later takes part without further work.
    bool operator==(const Observed&) const = default;
};

// The walks use the same project as the tests above. What this class adds is a snapshot of
// everything noticeable and a way to get past dialogs that no test code answers.
class MenuWalkTest : public ContextCommandsTest {
protected:
    Observed Observe()
    {
        Observed seen;
        seen.logCalls = int(log.calls.size());
        seen.texts = int(messages.texts.size());
        seen.questions = int(messages.questions.size());
        seen.confirmations = int(messages.confirmations.size());
        seen.prompts = int(messages.prompts.size());
        // Menus are left out because the clicked one is open before the command and closed after
        // it. Counting it would make each command look as if it had done something.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !qobject_cast<QMenu*>(widget))
                ++seen.windows;
        // A dialog that the timer has closed is no longer visible when the second snapshot is
        // taken. Adding the running total keeps it noticeable.
        seen.windows += dialogs;
        seen.project = frame->GetDocument() != nullptr;
        seen.clipboard = frame->Context().Clipboard();
        // One character is added for each action and then one for each widget, in a fixed order. A
        // changed mark, a hidden pane, or a child that came or went makes the two strings differ.
        for (QAction* action : frame->findChildren<QAction*>())
            seen.checks += action->isChecked() ? u'1' : u'0';
        for (QWidget* child : frame->findChildren<QWidget*>())
            seen.checks += child->isVisible() ? u'v' : u'h';
        seen.focus = frame->focusWidget();
        return seen;
    }
    /// Every modal dialog is closed as it shows, and counted; questions
    /// are declined, so nothing is deleted on the way.
    void CloseDialogsAsTheyShow()
    {
        // The answers are laid in ahead because a walk asks an unknown number of questions. Cancel
        // leaves the data in place, so the nodes are still there for the commands that follow.
        for (int i = 0; i < 200; ++i)
            messages.AddAnswers({MessageAnswer::Cancel});
        // The timer belongs to the frame and ends with it. It goes on firing inside the event loop
        // of a modal dialog, at a moment when the test itself is still waiting for its click to
        // return.
        auto* timer = new QTimer(frame.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                ++dialogs;
                modal->close();
            }
        });
        timer->start();
    }
    int dialogs = 0;
};

TEST_F(MenuWalkTest, EveryEnabledItemDoesOrSaysSomething)
{
    // The code side's sets, a coding and a memo, each in the menu of its node.
    const qint32 codeSet = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("Core")}});
    const qint32 codeMember =
        AddRow(db(), ObjectKind::CodeSetMembers, {{SetMemberField::SetID, codeSet}, {SetMemberField::ObjectID, subcode}});
    QList<qint32> codings;
    // One coding is enough to bring up its menu; the check makes sure that there is one before its
    // key is used in the table below.
    db().GetAllKeys(ObjectKind::Codings, codings);
    ASSERT_FALSE(codings.isEmpty());
    const qint32 memo = AddRow(db(), ObjectKind::Memos, {{MemoField::Document, anna}});
    CloseDialogsAsTheyShow();
    const struct {
        qint32 kind;
        qint32 item;
        qint32 sender;
    } nodes[] = {
        {ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree},
        {ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree},
        {ObjectKind::DocumentSetsRoot, 0, PaneControlId::DocumentTree},
        {ObjectKind::DocumentSets, set, PaneControlId::DocumentTree},
        {ObjectKind::Documents, ben, PaneControlId::DocumentTree},
        {ObjectKind::Documents, ben, ListControl::List1},
        {ObjectKind::DocumentSetMembers, member, PaneControlId::DocumentTree},
        {ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree},
        {ObjectKind::Codes, code, PaneControlId::CodeTree},
        {ObjectKind::Codes, subcode, PaneControlId::CodeTree},
        {ObjectKind::Codes, code, ListControl::List1},
        {ObjectKind::CodeSetsRoot, 0, PaneControlId::CodeTree},
        {ObjectKind::CodeSets, codeSet, PaneControlId::CodeTree},
        {ObjectKind::CodeSetMembers, codeMember, PaneControlId::CodeTree},
        {ObjectKind::Codings, codings.first(), ListControl::List1},
        {ObjectKind::Memos, memo, ListControl::List1},
        {ObjectKind::SegmentsPane, 0, PaneControlId::RetrievedSegments},
    };
    // Silent items are collected and reported together at the end, so one run names them all
    // instead of stopping at the first.
    QStringList silent;
    for (const auto& node : nodes) {
        const qint32 item = node.item;
        QMenu* menu = RightClick(node.kind, item, node.sender);
        ASSERT_NE(menu, nullptr) << node.kind;
        // The command numbers are gathered from a first opening of the menu. The actions
        // themselves are not kept, because the menu is opened again for each command and may then
        // consist of new ones.
        QList<int> enabled;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                enabled.append(action->data().toInt());
        for (const int command : enabled) {
            // Each click closes the menu, so it has to be brought up again. An earlier command can
            // also have changed what it offers, and the check that follows reports an item that
            // has disappeared.
            menu = RightClick(node.kind, item, node.sender);
            QAction* action = ActionOf(menu, command);
            ASSERT_NE(action, nullptr) << "kind " << node.kind << " command " << command;
            const Observed before = Observe();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            QCoreApplication::processEvents();
            if (Observe() == before)
                silent.append(QStringLiteral("menu of kind %1 from %2: %3 \"%4\"")
                                  .arg(node.kind)
                                  .arg(node.sender)
                                  .arg(command)
                                  .arg(action->text()));
            // The lists are closed after each command. A second command that opens the same list
            // then shows a new window again and is not taken for a silent one.
            frame->ListWindows().CloseAll();
            QCoreApplication::processEvents();
        }
    }
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
}

TEST_F(MenuWalkTest, EveryEnabledCommandOfTheMenuBarDoesOrSaysSomething)
{
    CloseDialogsAsTheyShow();
    QStringList silent;
    QStringList nameless;
    QMenuBar* bar = frame->menuBar();
    for (int index = 0; index < bar->actions().size(); ++index) {
        QMenu* menu = bar->actions().at(index)->menu();
        ASSERT_NE(menu, nullptr);
        // The menus set the state of their items when they are about to show. Sending the signal
        // by hand brings the states up to date without opening the menu on the screen.
        emit menu->aboutToShow();   // the states as a user sees them
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->text().trimmed().isEmpty())
                nameless.append(QStringLiteral("menu %1: command %2").arg(index).arg(action->data().toInt()));
        QList<int> enabled;
        for (QAction* action : menu->actions()) {
            const int command = action->data().toInt();
            // Submenus are not followed, since a click on one merely opens it. The command that
            // leaves the program is skipped because the walk could not go on after it.
            if (!action->isSeparator() && !action->menu() && action->isEnabled() && command != CommandId::AppExit)
                enabled.append(command);
        }
        for (const int command : enabled) {
            // An earlier command may have disabled this one (the last pane shown).
            emit menu->aboutToShow();
            // The command is looked for anew after the refresh. One that has become disabled in
            // the meantime is passed over and not counted as silent.
            bool stillEnabled = false;
            for (QAction* action : menu->actions())
                stillEnabled = stillEnabled || (action->data().toInt() == command && action->isEnabled());
            if (!stillEnabled)
                continue;
            const Observed before = Observe();
            ClickMenuCommand(*frame, index, command);
            QCoreApplication::processEvents();
            if (Observe() == before)
                silent.append(QStringLiteral("menu %1: command %2").arg(index).arg(command));
            frame->ListWindows().CloseAll();
            QCoreApplication::processEvents();
            // A command may have closed the project. It is opened again here, so that the commands
            // after it meet the same conditions and are not disabled for lack of a project.
            if (!frame->GetDocument())
                OpenThroughMenu(path);
            ASSERT_NE(frame->GetDocument(), nullptr) << command;
        }
    }
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
    EXPECT_TRUE(nameless.isEmpty()) << "items without text:\n" << nameless.join(u'\n').toStdString();
}

}  // namespace

TEST_F(ContextCommandsTest, TheCodingListOfAGroupLooksAsRecorded)
{
    Choose(ObjectKind::DocumentGroups, group, 20010);
    ObjectListWindow* window = List(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    // The size is fixed because the picture is compared with a recorded one; a default size could
    // differ from system to system. The two rows come from the fixture, so a change to its names
    // or codings changes the picture too.
    window->resize(720, 360);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(window, testutil::DataPath(QStringLiteral("app/group_codings_list.png"))));
}

TEST_F(ContextCommandsTest, CodeMenusOfTheTreeAndOfAListLookAsRecorded)
{
    // The tree's menu of a coded code, then the shorter one a list shows.
    const struct {
        qint32 sender;
        const char* reference;
    } cases[] = {{PaneControlId::CodeTree, "app/code_menu_tree.png"}, {ListControl::List1, "app/code_menu_list.png"}};
    for (const auto& each : cases) {
        // Work is used because it carries codings but is not a variable. Both pictures record the
        // menu for that state, and other items could appear if the fixture changed it.
        QMenu* menu = RightClick(ObjectKind::Codes, subcode, each.sender);
        ASSERT_NE(menu, nullptr) << each.reference;
        EXPECT_TRUE(testutil::MatchesReferenceImage(menu, testutil::DataPath(QString::fromLatin1(each.reference))));
        menu->close();
        QCoreApplication::processEvents();
    }
}
