// The frame's answers to the panes' request records: routing to the
// document, the drop test, the context menus by node and sender, and
// following or activating an item.

#include "document/activation.h"
#include "app/contextmenus.h"
#include "browser/framebrowser.h"
#include "framefixture.h"
#include "foundation/optionsrecord.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "app/requestrouter.h"
#include "app/contextcommands.h"

#include <QMenu>

#include <cstdlib>

using namespace frametest;
using doctest::AddRow;

namespace {

// Every action the frame asks of its browser is appended to calls as one short text, in the order
// it arrives. A test can therefore compare the whole list, which proves both that a call came and
// that no other did.
class RecordingBrowser : public IFrameBrowser {
public:
    void SelectRange(qint32 start, qint32 end, qint32 page) override
    {
        calls.append(QStringLiteral("range %1-%2 p%3").arg(start).arg(end).arg(page));
    }
    void SelectCoding(qint32 coding) override { calls.append(QStringLiteral("coding %1").arg(coding)); }
    void SelectMemo(qint32 memo) override { calls.append(QStringLiteral("memo %1").arg(memo)); }
    void ScrollToParagraph(qint32 p) override { calls.append(QStringLiteral("scroll %1").arg(p)); }
    void ExtendSelectionToParagraph(qint32 p) override { calls.append(QStringLiteral("extend %1").arg(p)); }
    bool HasSelection() const override { return selection; }
    void RetrackStripe() override { calls.append(QStringLiteral("retrack")); }
    void Refresh() override { calls.append(QStringLiteral("refresh")); }
    // Answers true each time, so the tests only see the path on which the open edits could be
    // committed.
    bool CommitEdits() override
    {
        calls.append(QStringLiteral("commit"));
        return true;
    }
    void SaveViewState() override { calls.append(QStringLiteral("save state")); }

    // Tests set this directly to play a browser with or without selected text. HasSelection reads
    // it and leaves no entry in calls.
    bool selection = false;
    QStringList calls;
};

// Commands of the shown context menu as it shows them, separators as 0.
QList<int> MenuCommands(const QMenu* menu)
{
    QList<int> commands;
    // Hidden actions are skipped, so the result is what a user would see. Because 0 stands for a
    // separator, it cannot serve as a command number here.
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            commands.append(action->isSeparator() ? 0 : action->data().toInt());
    return commands;
}

// A shown separator stands between two shown commands, never beside another.
void ExpectNoStraySeparator(const QMenu* menu)
{
    const QList<int> shown = MenuCommands(menu);
    // front() and back() need at least one entry. The assertion leaves only this helper, so the
    // calling test still goes on after a failure.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_NE(shown.front(), 0) << "separator first";
    EXPECT_NE(shown.back(), 0) << "separator last";
    // Each entry is compared with the one before it, hence the start at 1. A menu shown as 1, 0,
    // 0, 2 fails at index 2.
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_FALSE(shown[i] == 0 && shown[i - 1] == 0) << "doubled separator at " << i;
}

QString MenuText(const QMenu* menu, int command)
{
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action->text();
    return QStringLiteral("<none>");
}

// Gives each test an open project with one group of two documents, a set holding the first of
// them, a code with one subcode, and one coding of the second document. The frame talks to the
// recording browser, and the ids of the rows are kept for building requests.
class RouterTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The options are global, so this one gets a known value before each test instead of
        // whatever was left there.
        g_qdaOptions.SetBool(QdaOption::ActivateWithSubcodes, true);
        ShowFrame();
        frame->SetBrowser(&browser);
        OpenThroughMenu(MakeProject(QStringLiteral("Router.kv4")));
        // Opening reports its trouble through messages, so their texts are added to the failure. A
        // fatal failure here keeps the test body from running on a missing document.
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        first = document.NewDocument(group, QStringLiteral("Anna"), {}, {});
        second = document.NewDocument(group, QStringLiteral("Ben"), {}, {});
        // The set, its member and the coding are written straight into the database, while group,
        // documents and codes go through the document's own methods.
        set = AddRow(db(), ObjectKind::DocumentSets, {{GroupField::Name, QStringLiteral("Set")}});
        member = AddRow(db(), ObjectKind::DocumentSetMembers,
                        {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, first}});
        // One record serves both codes. The parent is filled in only after the first NewCode has
        // returned its id, which makes "Work" a subcode of "Themes".
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        code = document.NewCode(record);
        record.name = QStringLiteral("Work");
        record.parent = code;
        subcode = document.NewCode(record);
        // The coding lies in the second document and carries the subcode, so following it from the
        // first document has to change the document and pick a code below the top level.
        coding = AddRow(db(), ObjectKind::Codings,
                        {{CodingField::Document, second}, {CodingField::Code, subcode},
                         {CodingField::StartChar, 4}, {CodingField::FinishChar, 9}});
        // The coding row was added past the document, so its counts have to be brought up to date
        // before a test relies on them.
        ASSERT_TRUE(document.RecountCodings());
        // Drops the pane calls made while the project was built, so a test finds only its own.
        log.Take();
    }
    void TearDown() override
    {
        // A test may end with the menu of its last right click still open. It is closed while the
        // frame that shows it still exists.
        if (QMenu* menu = frame->Context().ShownMenu())
            menu->close();
        // The browser belongs to this fixture and is destroyed before anything that FrameTest
        // holds, so the frame has to give up the pointer first.
        frame->SetBrowser(nullptr);
        FrameTest::TearDown();
    }
    // Plays a click in a pane by sending a FollowItem request with the given modifier keys, 0 for
    // a plain click. The router has to accept the request even when there is nothing to follow, so
    // callers check the effect and not the return value.
    void Click(qint32 kind, qint32 item, int keys)
    {
        IdListNotifyInfo info(RequestCode::FollowItem);
        info.kind = kind;
        info.itemId = item;
        info.modifierKeys = keys;
        EXPECT_TRUE(frame->Requests().Route(info));
    }

    RecordingBrowser browser;
    // All ids are 0 until SetUp has stored the rows.
    qint32 group = 0, first = 0, second = 0, set = 0, member = 0, code = 0, subcode = 0, coding = 0;
};

}  // namespace

TEST_F(FrameTest, NothingIsAnsweredWithoutAProject)
{
    ShowFrame();
    // The same requests go once to a frame that has no project and once to no frame at all. The
    // records are built anew in each round, so nothing carries over from the first owner to the
    // second.
    for (CMainFrame* owner : {frame.get(), static_cast<CMainFrame*>(nullptr)}) {
        SettingNotifyInfo setting(RequestCode::ReadSetting);
        setting.key = QStringLiteral("LOG");
        // A value put in beforehand shows that an unanswered request leaves the record as it was,
        // which an empty string could not show.
        setting.value = QStringLiteral("preset");
        ListNotifyInfo item;
        item.topic = ObjectKind::Documents;
        item.itemId = 1;
        item.query = true;
        item.mask = ListNotifyMask::Name;
        SendRequest(owner, nullptr, 508, setting);
        SendRequest(owner, nullptr, 508, item);
        // Route is reached through the frame, so it can be tried only in the round that has one.
        // SendRequest takes the null owner as well.
        if (owner) {
            EXPECT_FALSE(owner->Requests().Route(setting));
        }
        EXPECT_FALSE(setting.result);
        EXPECT_EQ(setting.value, QStringLiteral("preset"));
        EXPECT_FALSE(item.handled);
        EXPECT_TRUE(item.name.isEmpty());
    }
    IdListNotifyInfo menu(RequestCode::ContextMenu);
    menu.kind = ObjectKind::DocumentsRoot;
    EXPECT_FALSE(frame->Requests().Route(menu));
    EXPECT_EQ(frame->Context().ShownMenu(), nullptr);
    // A refused menu request must not leave a node behind as the target; kind 0 means that there
    // is none.
    EXPECT_EQ(frame->Context().Target().kind, 0);
}

TEST_F(RouterTest, RecordsReachTheDocumentAndComeBackAnswered)
{
    // One setting is written, read, erased and read again, each step through the route, so the
    // later answers depend on the earlier requests having reached the document.
    SettingNotifyInfo write(RequestCode::WriteSetting);
    write.key = QStringLiteral("Layout");
    write.value = QStringLiteral("wide");
    EXPECT_TRUE(frame->Requests().Route(write));
    EXPECT_TRUE(write.result);
    SettingNotifyInfo read(RequestCode::ReadSetting);
    read.key = QStringLiteral("Layout");
    EXPECT_TRUE(frame->Requests().Route(read));
    EXPECT_TRUE(read.result);
    EXPECT_EQ(read.value, QStringLiteral("wide"));
    SettingNotifyInfo erase(RequestCode::DeleteSetting);
    erase.key = QStringLiteral("Layout");
    EXPECT_TRUE(frame->Requests().Route(erase));
    EXPECT_TRUE(erase.result);
    // The record is reused, so it gets a value that the document never stored. Reading an erased
    // setting has to succeed and replace "preset" with an empty text.
    read.value = QStringLiteral("preset");
    EXPECT_TRUE(frame->Requests().Route(read));
    EXPECT_TRUE(read.value.isEmpty());

    ListNotifyInfo query;
    query.topic = ObjectKind::DocumentGroups;
    query.itemId = group;
    query.mask = ListNotifyMask::Name;
    // With query set, the document fills in the fields that the mask names. The rename below
    // leaves query at its default, and there the same mask names what is to be stored.
    query.query = true;
    EXPECT_TRUE(frame->Requests().Route(query));
    EXPECT_TRUE(query.handled);
    EXPECT_EQ(query.name, QStringLiteral("Interviews"));
    ListNotifyInfo rename;
    rename.topic = ObjectKind::DocumentGroups;
    rename.itemId = group;
    rename.mask = ListNotifyMask::Name;
    rename.name = QStringLiteral("Gespräche");
    EXPECT_TRUE(frame->Requests().Route(rename));
    EXPECT_TRUE(rename.handled);
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::DocumentGroups, group, false), QStringLiteral("Gespräche"));

    OrderNotifyInfo order;
    // Each position names a kind, an id and the new place. The 7 is read back from field 1 of the
    // group's row.
    order.positions = {{ObjectKind::DocumentGroups, group, 7}};
    EXPECT_TRUE(frame->Requests().Route(order));
    EXPECT_TRUE(order.result);
    EXPECT_EQ(db().GetIntValue(ObjectKind::DocumentGroups, group, 1), 7);

    FieldNamesNotifyInfo names;
    names.topic = ObjectKind::Documents;
    EXPECT_TRUE(frame->Requests().Route(names));
    EXPECT_TRUE(names.result);
    EXPECT_FALSE(names.names.isEmpty());

    // Emptied first because the next comparison demands exactly one pane call and no others. The 5
    // in its text is the kind of a document.
    log.Take();
    ItemNotifyInfo changed(RequestCode::ItemChanged);
    changed.topic = ObjectKind::Documents;
    changed.id = first;
    EXPECT_TRUE(frame->Requests().Route(changed));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"pane.OnObjectChanged(5," + std::to_string(first) + ")"});

    // Deleting the second document has to take its coding along, so both rows are looked for
    // afterwards.
    ItemNotifyInfo deletion(RequestCode::DeleteItem);
    deletion.topic = ObjectKind::Documents;
    deletion.id = second;
    EXPECT_TRUE(frame->Requests().Route(deletion));
    EXPECT_FALSE(db().HasRow(ObjectKind::Documents, second));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, coding));

    // An empty request asks for nothing, yet it counts as answered while a project is open.
    NotifyHead empty(RequestCode::Empty);
    EXPECT_TRUE(frame->Requests().Route(empty));
}

TEST_F(RouterTest, DropTestAnswersCopyMoveOrRefused)
{
    // The second document has to be the shown one, since dropping the shown document on the
    // browser is refused while the first document is accepted.
    ASSERT_TRUE(document.SetOpenDocument(second, OpenMode::ActiveTab));
    // The kind under which the browser appears in drop records, both as source and as target. In
    // this test the name hides the fixture's recording browser.
    constexpr qint32 browser = 15;
    const qint32 shift = ModifierKey::Shift;
    const qint32 ctrl = ModifierKey::Ctrl;
    // Each case gives the dragged node, the node under the mouse, the keys and the expected
    // answer. Shift turns a drop on the browser or on a set into a copy. A code dropped on another
    // code is refused without Ctrl and moved with it.
    const struct {
        const char* what;
        qint32 draggedKind, draggedId, targetKind, targetId, keys;
        Qt::DropAction answer;
    } cases[] = {
        {"group on browser, Shift", ObjectKind::DocumentGroups, group, browser, 0, shift, Qt::CopyAction},
        {"group on browser", ObjectKind::DocumentGroups, group, browser, 0, 0, Qt::MoveAction},
        {"set on browser", ObjectKind::DocumentSets, set, browser, 0, 0, Qt::MoveAction},
        {"document on browser", ObjectKind::Documents, first, browser, 0, 0, Qt::MoveAction},
        {"the shown document on browser", ObjectKind::Documents, second, browser, 0, shift, Qt::IgnoreAction},
        {"member on browser", ObjectKind::DocumentSetMembers, member, browser, 0, 0, Qt::MoveAction},
        {"documents root on browser", ObjectKind::DocumentsRoot, 0, browser, 0, 0, Qt::IgnoreAction},
        {"sets root on browser", ObjectKind::DocumentSetsRoot, 0, browser, 0, 0, Qt::IgnoreAction},
        {"code on browser", ObjectKind::Codes, code, browser, 0, 0, Qt::MoveAction},
        {"browser selection on code", browser, 0, ObjectKind::Codes, subcode, 0, Qt::MoveAction},
        {"coding on code", ObjectKind::Codings, coding, ObjectKind::Codes, code, 0, Qt::MoveAction},
        {"code on code", ObjectKind::Codes, subcode, ObjectKind::Codes, code, 0, Qt::IgnoreAction},
        {"code on code, Ctrl", ObjectKind::Codes, subcode, ObjectKind::Codes, code, ctrl, Qt::MoveAction},
        {"document on group", ObjectKind::Documents, first, ObjectKind::DocumentGroups, group, 0, Qt::IgnoreAction},
        {"document on set", ObjectKind::Documents, first, ObjectKind::DocumentSets, set, shift, Qt::CopyAction},
        {"code on a coding", ObjectKind::Codes, code, ObjectKind::Codings, coding, 0, Qt::IgnoreAction},
        {"memo on browser", ObjectKind::Memos, 3, browser, 0, 0, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DropNotifyInfo drop;
        drop.draggedKind = c.draggedKind;
        drop.draggedId = c.draggedId;
        drop.targetKind = c.targetKind;
        drop.targetId = c.targetId;
        drop.modifierKeys = c.keys;
        // None of the cases expects LinkAction, so a router that leaves the answer untouched fails
        // each of them.
        drop.answer = Qt::LinkAction;
        EXPECT_TRUE(frame->Requests().Route(drop));
        EXPECT_EQ(drop.answer, c.answer);
    }
    // Without a project the test fails and leaves the answer alone.
    frame->close();
    DropNotifyInfo late;
    late.draggedKind = ObjectKind::DocumentGroups;
    late.targetKind = browser;
    late.answer = Qt::LinkAction;
    // TestDrop is called directly because its own return value is what is checked here, along with
    // the untouched answer.
    EXPECT_FALSE(frame->Requests().TestDrop(late));
    EXPECT_EQ(late.answer, Qt::LinkAction);
}

TEST_F(RouterTest, DocumentMenuDependsOnTheSender)
{
    // An object list with three documents selected offers no menu.
    EXPECT_EQ(RightClick(ObjectKind::Documents, first, 600, {quint32(first), quint32(second), 9}), nullptr);
    // The target keeps the whole selection even though no menu came up.
    EXPECT_EQ(frame->Context().Target().selection.size(), 3);

    // The last argument names the control the click came from. The same document gets a different
    // menu in the tree than in the list with id 600.
    QMenu* tree = RightClick(ObjectKind::Documents, first, PaneControlId::DocumentTree);
    ASSERT_NE(tree, nullptr);
    // The document is not yet active, so command 20020 offers to activate it. Once it has been
    // activated below, the same command reads "Deactivate".
    EXPECT_EQ(MenuText(tree, 20020), QStringLiteral("Activate"));
    EXPECT_NE(MenuText(tree, 20026), QStringLiteral("<none>"));
    // No model editor, no external links.
    for (int gone : {20137, 30101, 30102, 30103})
        EXPECT_EQ(MenuText(tree, gone), QStringLiteral("<none>")) << gone;

    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, first, true));
    QMenu* list = RightClick(ObjectKind::Documents, first, 600, {quint32(first)});
    ASSERT_NE(list, nullptr);
    // The full list is compared, so it also shows that the list's menu has no command 20020,
    // although the document is active by now.
    EXPECT_EQ(MenuCommands(list), (QList<int>{20024, 20177, 0, 20021, 20022, 20140, 0, 20029, 20144, 0, 20170}));
    tree = RightClick(ObjectKind::Documents, first, PaneControlId::DocumentTree);
    EXPECT_EQ(MenuText(tree, 20020), QStringLiteral("Deactivate"));
}

TEST_F(RouterTest, CodeMenusAndCommandTexts)
{
    QMenu* tree = RightClick(ObjectKind::Codes, code, PaneControlId::CodeTree);
    ASSERT_NE(tree, nullptr);
    // Without a browser selection nothing is coded; 20083 needs codings
    // copied before; the code has subcodes, so the crosstab stays.
    for (int gone : {20061, 20083, 20069, 20133, 20143, 20131, 33630})
        EXPECT_EQ(MenuText(tree, gone), QStringLiteral("<none>")) << gone;
    // The text of 20005 goes with the node: here it sorts subcodes, while on a document group it
    // sorts documents.
    EXPECT_EQ(MenuText(tree, 20005), QStringLiteral("Sort subcodes"));
    EXPECT_EQ(MenuText(tree, 20064), QStringLiteral("Delete code"));
    EXPECT_NE(MenuText(tree, 20149), QStringLiteral("<none>"));

    // Codings copied from the subcode can be inserted into the code.
    browser.selection = true;
    // The clipboard is filled by hand instead of running a copy command first. Source and copy
    // flag are both set before the menu is asked for again.
    frame->Context().Clipboard().codingsSource = subcode;
    frame->Context().Clipboard().codingsCopy = true;
    tree = RightClick(ObjectKind::Codes, code, PaneControlId::CodeTree);
    // The text names the source of the codings, here the subcode "Work", and not the code that was
    // clicked.
    EXPECT_EQ(MenuText(tree, 20083), QStringLiteral("Insert the codings copied from Work"));
    EXPECT_NE(MenuText(tree, 20061), QStringLiteral("<none>"));

    // Two codes selected in a list: only what acts on every selected code.
    QMenu* several = RightClick(ObjectKind::Codes, code, 600, {quint32(code), quint32(subcode)});
    ASSERT_NE(several, nullptr);
    // Command 20069 was missing for the single code in the tree and is offered here, while 20005
    // for sorting subcodes is gone.
    EXPECT_EQ(MenuCommands(several), (QList<int>{20148, 0, 20070, 20069, 20064}));
}

TEST_F(RouterTest, AChosenContextCommandRunsThroughTheRoute)
{
    QMenu* menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuText(menu, 20005), QStringLiteral("Sort documents A-Z"));
    // The action itself is needed and not just its text, because the click below is aimed at its
    // rectangle in the menu.
    QAction* rename = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 20018)
            rename = action;
    ASSERT_NE(rename, nullptr);
    // A click on a disabled entry would run nothing, and the test would then fail further down for
    // a less obvious reason.
    ASSERT_TRUE(rename->isEnabled());
    log.Take();
    // A real mouse click on the entry is used instead of triggering the action, so the menu closes
    // and hands over the command as it does for a user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rename).center());
    QCoreApplication::processEvents();   // the command runs once the menu is done
    // The frame's dispatcher carried it out on the group, and forgot the node.
    EXPECT_TRUE(app.commands.isEmpty());
    // Renaming shows up as a pane call that starts editing the label. Only that part of the text
    // is searched for, since other calls and the arguments do not matter here.
    bool renaming = false;
    for (const std::string& call : log.Take())
        renaming = renaming || call.find("BeginEditLabel") != std::string::npos;
    EXPECT_TRUE(renaming);
    // Once the command has run, kind and item are back to 0, so a later command cannot act on this
    // group by mistake.
    EXPECT_EQ(frame->Context().Target().kind, 0);
    EXPECT_EQ(frame->Context().Target().item, 0);
}

TEST_F(RouterTest, MenusOfCodingsMemosAndMarginsWithTheirConditions)
{
    // A coding whose code is gone and a coding id of 0 show no menu.
    const qint32 orphan = AddRow(db(), ObjectKind::Codings, {{CodingField::Document, first}});
    EXPECT_EQ(RightClick(ObjectKind::Codings, orphan, PaneControlId::CodingStripe), nullptr);
    EXPECT_EQ(RightClick(ObjectKind::Codings, 0, PaneControlId::CodingStripe), nullptr);
    // The right clicks above may have left entries. The list has to be empty for the check that
    // the stripe is retracked exactly once.
    browser.calls.clear();
    browser.selection = true;
    QMenu* stripe = RightClick(ObjectKind::Codings, coding, PaneControlId::CodingStripe);
    ASSERT_NE(stripe, nullptr);
    EXPECT_EQ(MenuCommands(stripe), (QList<int>{20087, 0, 20173, 0, 20086, 20147, 0, 20085}));
    EXPECT_EQ(browser.calls, QStringList{QStringLiteral("retrack")});
    // The same coding from a list lacks 20173, the command that stands alone in its group on the
    // stripe, and one separator goes with it.
    QMenu* fromList = RightClick(ObjectKind::Codings, coding, 600);
    EXPECT_EQ(MenuCommands(fromList), (QList<int>{20087, 0, 20086, 20147, 0, 20085}));

    // Item 0 means the click met no existing memo, and a single command is left.
    QMenu* noMemo = RightClick(ObjectKind::Memos, 0, PaneControlId::DocumentBrowser);
    ASSERT_NE(noMemo, nullptr);
    EXPECT_EQ(MenuCommands(noMemo), QList<int>{20120});

    // The text margin offers coding with the code of the latest coding.
    QMenu* margin = RightClick(ObjectKind::DocumentText, 0, PaneControlId::DocumentBrowser);
    ASSERT_NE(margin, nullptr);
    // The name comes from the coding made in SetUp. The orphan row was added later but carries no
    // code that could be named.
    EXPECT_EQ(MenuText(margin, 5798), QStringLiteral("Code with Work"));
    // The margin menu belongs to item 0; with another item the same kind gets none.
    EXPECT_EQ(RightClick(ObjectKind::DocumentText, 4, PaneControlId::DocumentBrowser), nullptr);
}

TEST_F(RouterTest, CtrlClicksToggleActivationPlainClicksPickQuickCodes)
{
    // Ctrl on the root switches all codes together: the first click activates both, the second
    // deactivates both.
    Click(ObjectKind::CodeSystemRoot, 0, ModifierKey::Ctrl);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Codes, code));
    EXPECT_TRUE(document.IsActivated(ObjectKind::Codes, subcode));
    Click(ObjectKind::CodeSystemRoot, 0, ModifierKey::Ctrl);
    EXPECT_FALSE(document.IsActivated(ObjectKind::Codes, code));
    EXPECT_FALSE(document.IsActivated(ObjectKind::Codes, subcode));
    // Without modifiers the root does nothing.
    Click(ObjectKind::CodeSystemRoot, 0, 0);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Codes), 0);

    // Ctrl toggles the code alone, Shift takes its subcodes along.
    Click(ObjectKind::Codes, code, ModifierKey::Ctrl);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Codes, code));
    EXPECT_FALSE(document.IsActivated(ObjectKind::Codes, subcode));
    // This click switches the code off again, so the Shift click that follows starts with nothing
    // active and its effect on the subcode can be seen.
    Click(ObjectKind::Codes, code, ModifierKey::Ctrl);
    Click(ObjectKind::Codes, code, ModifierKey::Shift);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Codes, subcode));
    // Only the presence of a refresh is checked, because the number of clicks before it would
    // otherwise decide the list.
    EXPECT_TRUE(browser.calls.contains(QStringLiteral("refresh")));

    // A group toggles: on while not all of its documents are, then off.
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, first, true));
    // One of two documents is active, so the group does not count as active and the click turns
    // the second one on. With both active, the next click turns both off and the count falls to 0.
    Click(ObjectKind::DocumentGroups, group, ModifierKey::Ctrl);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, second));
    Click(ObjectKind::DocumentGroups, group, ModifierKey::Ctrl);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 0);
    Click(ObjectKind::DocumentGroups, group, 0);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 0);

    log.Take();
    Click(ObjectKind::Codes, subcode, 0);
    // value(0) gives 0 for an empty list instead of reading past its end, so a missing quick code
    // fails the comparison without stopping the test.
    EXPECT_EQ(frame->QuickCodes().Codes().value(0), subcode);
    Click(ObjectKind::Codes, code, 0);
    // The code clicked last stands in front and the earlier one moves back: first the subcode
    // alone is checked at the head, then code and subcode in this order.
    EXPECT_EQ(frame->QuickCodes().Codes(), (QList<qint32>{code, subcode}));
    // A plain click also makes the panes select the code. In the logged text 8 is the kind of a
    // code.
    const std::vector<std::string> selected = log.Take();
    EXPECT_NE(std::find(selected.begin(), selected.end(), "pane.SelectObject(8," + std::to_string(code) + ",0)"),
              selected.end());
}

TEST_F(RouterTest, FollowingOpensTheDocumentAndSelectsWhatWasFollowed)
{
    // The first document is shown while the coding lies in the second, so following it has to
    // change the document.
    ASSERT_TRUE(document.SetOpenDocument(first, OpenMode::ActiveTab));
    browser.calls.clear();
    log.Take();
    Click(ObjectKind::Codings, coding, 0);
    EXPECT_EQ(document.GetShownDocument(), second);
    // The order matters: edits in the shown document are committed before the browser is told to
    // select a coding in another one.
    EXPECT_EQ(browser.calls, (QStringList{QStringLiteral("commit"), QStringLiteral("coding %1").arg(coding)}));
    std::vector<std::string> calls = log.Take();
    const std::string selectCode = "pane.SelectObject(8," + std::to_string(subcode) + ",0)";
    const std::string selectCoding = "pane.SelectObject(10," + std::to_string(coding) + ",0)";
    // The search for the coding starts where the code was found, so the test passes only if the
    // panes select the code first and the coding after it.
    const auto codeAt = std::find(calls.begin(), calls.end(), selectCode);
    ASSERT_NE(codeAt, calls.end());
    EXPECT_NE(std::find(codeAt, calls.end(), selectCoding), calls.end());

    // A memo in a document: its document opens, the memo is selected, and
    // the panes show its owner.
    const qint32 memo = AddRow(db(), ObjectKind::Memos, {{MemoField::Document, first}, {MemoField::Pos, 3}});
    browser.calls.clear();
    Click(ObjectKind::Memos, memo, 0);
    EXPECT_EQ(document.GetShownDocument(), first);
    // Only the last entry is compared, since changing the document leaves other calls before it.
    EXPECT_EQ(browser.calls.last(), QStringLiteral("memo %1").arg(memo));
    calls = log.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "pane.SelectObject(5," + std::to_string(first) + ",0)"),
              calls.end());

    browser.calls.clear();
    // A plain click scrolls to paragraph 4, and the Shift click extends the selection to paragraph
    // 6 instead of scrolling there.
    Click(ObjectKind::Paragraph, 4, 0);
    Click(ObjectKind::Paragraph, 6, ModifierKey::Shift);
    EXPECT_EQ(browser.calls, (QStringList{QStringLiteral("scroll 4"), QStringLiteral("extend 6")}));

    // Something that is gone is not followed.
    browser.calls.clear();
    // No coding has the id 999. The click is still accepted by the router, but the browser hears
    // nothing and the shown document stays.
    Click(ObjectKind::Codings, 999, 0);
    EXPECT_TRUE(browser.calls.isEmpty());
    EXPECT_EQ(document.GetShownDocument(), first);
}

TEST_F(FrameTest, EveryContextMenuItemHasItsTextInBothLanguages)
{
    // Many pairs of kind and item lead to the same menu, so a set keeps each menu once.
    QSet<int> menus;
    // Tries every kind from 0 to 40 with items from -1 to 3, because for some kinds the item
    // decides the menu. A result of 0 means that there is no menu.
    for (qint32 kind = 0; kind <= 40; ++kind)
        for (qint32 item = -1; item <= 3; ++item)
            if (const int menu = ContextMenuFor(kind, item, PaneControlId::DocumentTree, 0, true))
                menus.insert(menu);
    // The fixed count guards the loops below, which would pass without checking anything if the
    // search found no menus. It has to be changed together with the menus that this search
    // reaches.
    EXPECT_EQ(menus.size(), 24);
    // The string table is opened again for each language, and every command of every menu found is
    // looked up in it.
    for (const int language : {1, 0}) {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), language));
        for (const int menu : std::as_const(menus))
            for (const ContextMenuItem& item : ContextMenuItems(menu)) {
                // Separators have no command and so no text to look up.
                if (!item.IsSeparator()) {
                    EXPECT_FALSE(LoadString(item.command).isEmpty()) << "menu " << menu << " command " << item.command;
                }
            }
    }
}

TEST(ContextMenuSeparators, OnlyThoseBetweenShownCommandsAreShown)
{
    // Items: 0 a separator, a positive number a shown command, a negative
    // one a hidden command; the result is what the menu shows.
    struct Case {
        const char* what;
        QList<int> items;
        QList<int> shown;
    };
    // In the case of the hidden middle group, 1, 0, -2, -3, 0, 4 has two separators with nothing
    // shown between them. One of them has to go, which leaves 1, 0, 4.
    const Case cases[] = {
        {"nothing hidden", {1, 0, 2, 3, 0, 4}, {1, 0, 2, 3, 0, 4}},
        {"a hidden first group", {-1, 0, 2, 0, 3}, {2, 0, 3}},
        {"a hidden last group", {1, 0, 2, 0, -3}, {1, 0, 2}},
        {"a hidden middle group", {1, 0, -2, -3, 0, 4}, {1, 0, 4}},
        {"separators at the ends", {0, 1, 0, 0, 2, 0}, {1, 0, 2}},
        {"only separators and hidden commands", {0, -1, 0}, {}},
        {"a group partly hidden", {1, 0, -2, 3, 0, 4}, {1, 0, 3, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMenu menu;
        for (const int item : c.items) {
            if (item == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(QString::number(item));
            // The data keeps the positive number even for a hidden command, so one that wrongly
            // became visible would turn up in the result, -3 as 3.
            action->setData(std::abs(item));
            action->setVisible(item > 0);
        }
        // Stale visibility of the separators does not matter.
        for (QAction* action : menu.actions())
            if (action->isSeparator())
                action->setVisible(true);
        HideStraySeparators(menu.actions());
        EXPECT_EQ(MenuCommands(&menu), c.shown);
    }
}

TEST_F(RouterTest, CommandsTakenOutOfAContextMenuLeaveNoStraySeparator)
{
    // Two codes selected in a list: the first group is gone, and the
    // groups of copying and subcodes after the colours as well.
    QMenu* several = RightClick(ObjectKind::Codes, code, 600, {quint32(code), quint32(subcode)});
    ASSERT_NE(several, nullptr);
    ExpectNoStraySeparator(several);
    // A coding from a list without a model editor: the stripe's and the
    // map's commands leave two separators side by side.
    QMenu* coding = RightClick(ObjectKind::Codings, this->coding, 600);
    ASSERT_NE(coding, nullptr);
    ExpectNoStraySeparator(coding);
    EXPECT_EQ(MenuCommands(coding), (QList<int>{20087, 0, 20086, 20147, 0, 20085}));
    // A document from a list: its last three groups lose all but one command.
    QMenu* document = RightClick(ObjectKind::Documents, first, 600, {quint32(first)});
    ASSERT_NE(document, nullptr);
    ExpectNoStraySeparator(document);
    // Every menu of the trees, as the tree opens it.
    const std::pair<qint32, qint32> nodes[] = {
        {ObjectKind::DocumentsRoot, 0}, {ObjectKind::DocumentGroups, group}, {ObjectKind::DocumentSetsRoot, 0},
        {ObjectKind::DocumentSets, set}, {ObjectKind::Documents, first},      {ObjectKind::DocumentSetMembers, member},
        {ObjectKind::Memos, 0},
    };
    for (const auto& [kind, item] : nodes) {
        SCOPED_TRACE(kind);
        QMenu* menu = RightClick(kind, item, PaneControlId::DocumentTree);
        ASSERT_NE(menu, nullptr);
        ExpectNoStraySeparator(menu);
    }
    // The nodes of the code system are asked for separately because they come from another tree,
    // and the sender takes part in choosing the commands.
    for (const auto& [kind, item] : {std::pair{ObjectKind::CodeSystemRoot, 0}, std::pair{ObjectKind::Codes, code}}) {
        SCOPED_TRACE(kind);
        QMenu* menu = RightClick(kind, item, PaneControlId::CodeTree);
        ASSERT_NE(menu, nullptr);
        ExpectNoStraySeparator(menu);
    }
}

TEST_F(RouterTest, TheSegmentsMenuChecksTheSettingsItSwitches)
{
    // A reference to the document's own settings, so the changes below are in force at once and
    // the menu built afterwards sees them.
    OptionsRecord& settings = document.GetRetrievalSettings();
    settings.sortOrder = 2;
    settings.weightFilter = true;
    settings.l4 = false;
    QMenu* menu = RightClick(ObjectKind::SegmentsPane, 0, PaneControlId::RetrievedSegments);
    ASSERT_NE(menu, nullptr);
    // Gives false for a command that is missing as well as for one that is not checked, so only
    // the expectations of true show that a command is there.
    const auto checked = [menu](int command) {
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == command)
                return action->isCheckable() && action->isChecked();
        return false;
    };
    // With these settings two of the five commands are checked, so a menu that checked all of them
    // or none would fail.
    EXPECT_FALSE(checked(20102));
    EXPECT_TRUE(checked(20103));
    EXPECT_FALSE(checked(20104));
    EXPECT_FALSE(checked(20105));
    EXPECT_TRUE(checked(20106));
    ExpectNoStraySeparator(menu);
}
