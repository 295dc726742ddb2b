// Double clicks that open an item, through the real frame: the code tree's
// nodes open the codings of their scope, a search hit's flag column toggles
// it, a document variable opens the document list at its column, and a
// time mark plays the media from its beginning. A coding clicked in the
// codings list opens its document, and keys typed then search the column
// clicked.

#include "common/eventwait.h"
#include "framefixture.h"
#include "common/mediafiles.h"
#include "common/variables.h"
#include "store/storeids.h"

#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "browser/mediaids.h"
#include "browser/mediaplayer.h"
#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/openmode.h"
#include "document/mediamarks.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "platform/profile/privateprofile.h"
#include "app/mediacontroller.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>

using namespace frametest;
using doctest::AddRow;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// Gives each test two documents, three codes, four codings and a code set, and helpers that click
// where a user would. DoubleClickNode acts on the code tree, List fetches the list window that
// should have opened, ListedCodes reads its rows and CellPoint finds a cell to click. The order in
// which SetUp adds codings and set members matters, because tests compare lists and keys against
// it.
class OpenItemTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Open.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Home is far")}), {});
        // Themes comes before Work, which needs its key as parent. Home stands alone at the top
        // level.
        themes = NewCode("Themes", 0);
        work = NewCode("Work", themes);
        home = NewCode("Home", 0);
        // Themes once, Work twice, Home once.
        Code(anna, themes);
        Code(anna, work);
        Code(ben, work);
        Code(ben, home);
        // Code() writes rows directly into the store, so the document's coding counts are brought
        // up to date by hand.
        ASSERT_TRUE(document.RecountCodings());
        // The set holds Home, then Work.
        ASSERT_TRUE(document.NewCodeSet(QStringLiteral("Core")));
        // NewCodeSet tells only whether it succeeded, so the key is fetched at once, before
        // another row is added. The two members below are handled the same way.
        codeSet = db().GetLastKey(ObjectKind::CodeSets);
        ASSERT_TRUE(document.AddCodeSetMember(home, codeSet, -1));
        homeMember = db().GetLastKey(ObjectKind::CodeSetMembers);
        ASSERT_TRUE(document.AddCodeSetMember(work, codeSet, -1));
        workMember = db().GetLastKey(ObjectKind::CodeSetMembers);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The player is stopped first, so that no media is still playing while the windows and the
        // frame go down.
        if (frame && frame->Media().MediaPlayer())
            frame->Media().MediaPlayer()->Stop();
        frame->ListWindows().CloseAll();
        // A window closed with a deferred delete is destroyed only when that event is delivered.
        // Sending it here does so before the base class tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameTest::TearDown();
    }

    // Returns the new key. A failure is recorded but does not stop the test, as ASSERT is not
    // possible in a function with a result.
    qint32 NewCode(const char* name, qint32 parent)
    {
        CodeRecord record;
        record.name = QString::fromUtf8(name);
        record.parent = parent;
        const qint32 id = document.NewCode(record);
        EXPECT_GT(id, 0);
        return id;
    }
    // Codes characters 0 to 4, the first word of either text: "Work" in Anna, "Home" in Ben.
    void Code(qint32 doc, qint32 code)
    {
        EXPECT_NE(AddRow(db(), ObjectKind::Codings,
                         {{CodingField::Document, doc}, {CodingField::Code, code}, {CodingField::StartChar, 0},
                          {CodingField::FinishChar, 4}, {CodingField::StartPara, 1}, {CodingField::FinishPara, 1}}),
                  0);
    }
    /// Double-clicks the code tree's node as the user does.
    void DoubleClickNode(qint32 kind, qint32 id, Qt::KeyboardModifiers keys = {})
    {
        CObjTreeCtrl* tree = frame->CodeTree();
        // A node inside a closed branch has no place on screen, so all branches are opened and the
        // view is given time to lay them out.
        tree->ExpandAll();
        QCoreApplication::processEvents();
        TreeNode* node = tree->FindNode(kind, id);
        ASSERT_NE(node, nullptr) << kind << " " << id;
        // Must come before the rectangle is asked for, because the click is in viewport
        // coordinates and scrolling moves the node.
        tree->TreeView()->scrollTo(tree->Model().IndexOf(node));
        QTest::mouseDClick(tree->TreeView()->viewport(), Qt::LeftButton, keys, tree->NodeTextRect(node).center());
        QCoreApplication::processEvents();
    }
    // Null while no window of that kind is open, which several tests use as the sign that nothing
    // was listed.
    ObjectListWindow* List(CListWindows::Kind kind) { return frame->ListWindows().Window(kind); }
    /// The codes of the listed codings, row by row.
    QList<qint32> ListedCodes(ObjectListWindow* window)
    {
        // A row's key is that of a coding, so its code is looked up in the store. Repeats are
        // kept: a code coded twice appears twice.
        QList<qint32> codes;
        for (int row = 0; row < window->List1()->RowCount(); ++row)
            codes.append(db().GetIntValue(ObjectKind::Codings, window->List1()->KeyAt(row), CodingField::Code));
        return codes;
    }
    /// The middle of the list's cell of the key and field.
    static QPoint CellPoint(ObjectListCtrl* list, qint32 key, qint32 field)
    {
        // Stays -1 when no row has the key. The EXPECTs below then report it, but the function
        // still returns a point, so the click that follows means nothing in such a run.
        int row = -1;
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->KeyAt(r) == key)
                row = r;
        const int column = list->ColumnOfField(field);
        EXPECT_GE(row, 0) << key;
        EXPECT_GE(column, 0) << field;
        // Scrolls first, since the cell's rectangle is relative to the viewport and changes with
        // the scroll position.
        list->scrollTo(list->model()->index(row, column));
        return list->visualRect(list->model()->index(row, column)).center();
    }

    qint32 anna = 0, ben = 0, themes = 0, work = 0, home = 0, codeSet = 0, homeMember = 0, workMember = 0;
};

// Each kind of node in the code tree has its own scope: the root lists all four codings, a code
// includes those of its subcodes, and sets list only their members.
TEST_F(OpenItemTest, PlainDoubleClicksOnTheCodeSystemListTheCodingsOfTheirScope)
{
    // The two root nodes stand for no stored item and are found under id 0.
    const qint32 none = 0;
    struct Expect {
        qint32 kind;
        qint32 id;
        QList<qint32> codes;   // the codes of the listed codings, sorted
        QString title;
    };
    // Themes yields three codings, its own and the two of its subcode Work. The set Core leaves
    // the Themes coding out, as only Home and Work are members. A member node is found by the key
    // of its membership, yet it lists and is titled by its code.
    const QList<Expect> cases = {
        {ObjectKind::CodeSystemRoot, none, {themes, work, work, home}, QStringLiteral("All codes")},
        {ObjectKind::Codes, themes, {themes, work, work}, QStringLiteral("Code: Themes")},
        {ObjectKind::Codes, home, {home}, QStringLiteral("Code: Home")},
        {ObjectKind::CodeSetsRoot, none, {work, work, home}, QString()},
        {ObjectKind::CodeSets, codeSet, {work, work, home}, QStringLiteral("Code set: Core")},
        {ObjectKind::CodeSetMembers, workMember, {work, work}, QStringLiteral("Code: Work")},
        {ObjectKind::CodeSetMembers, homeMember, {home}, QStringLiteral("Code: Home")},
    };
    for (const Expect& c : cases) {
        // Without closing the list and delivering its deferred delete, a window left from the case
        // before could pass for the result of this one.
        frame->ListWindows().CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DoubleClickNode(c.kind, c.id);
        ObjectListWindow* window = List(CListWindows::Codings);
        ASSERT_NE(window, nullptr) << "kind " << c.kind;
        QList<qint32> listed = ListedCodes(window);
        // Both sides are sorted because only the content counts here; the order in a code set has
        // a test of its own.
        std::sort(listed.begin(), listed.end());
        QList<qint32> expected = c.codes;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << "kind " << c.kind;
        EXPECT_EQ(window->Title(), c.title) << "kind " << c.kind;
    }
}

TEST_F(OpenItemTest, ACodeSetListsItsMembersCodingsInMemberOrder)
{
    DoubleClickNode(ObjectKind::CodeSets, codeSet);
    ObjectListWindow* window = List(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    // Home was made a member first, though Work's codings were made first.
    EXPECT_EQ(ListedCodes(window), (QList<qint32>{home, work, work}));
}

// With Ctrl, Shift or Alt held, a double click must not open the codings list, whether on a code,
// a set or the root.
TEST_F(OpenItemTest, ACodeOrSetDoubleClickedWithAKeyHeldListsNothing)
{
    for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                             Qt::KeyboardModifiers(Qt::ShiftModifier),
                                             Qt::KeyboardModifiers(Qt::AltModifier)}) {
        for (const auto& [kind, id] : {std::pair{ObjectKind::Codes, themes}, std::pair{ObjectKind::CodeSets, codeSet},
                                       std::pair{ObjectKind::CodeSystemRoot, 0}}) {
            DoubleClickNode(kind, id, keys);
            // No list is closed between the rounds, so one opened by mistake would still be found
            // in the rounds after it.
            EXPECT_EQ(List(CListWindows::Codings), nullptr) << "kind " << kind << " keys " << int(keys);
        }
    }
}

TEST_F(OpenItemTest, ASearchHitTogglesOnlyFromItsFlagColumn)
{
    // The hit covers characters 0 to 4 of Anna's text "Work is hard", which is the word "Work".
    SearchHitRow hit;
    hit.document = anna;
    hit.start = 0;
    hit.end = 4;
    hit.paragraph = 1;
    hit.text = QStringLiteral("Work");
    const QList<qint32> keys = document.ReplaceSearchHits({hit}, false);
    ASSERT_EQ(keys.size(), 1);
    const qint32 key = keys.first();
    ASSERT_TRUE(frame->Commands().Execute(ListWindowCommand::SearchHitsList));
    QCoreApplication::processEvents();
    ObjectListWindow* window = List(CListWindows::SearchHits);
    ASSERT_NE(window, nullptr);
    ObjectListCtrl* list = window->List1();
    // Reads the flag from the store on each call, so the checks see what was saved and not merely
    // what the list displays.
    const auto flag = [&] { return db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::Type); };

    // The text column is tried first, while the flag is still 0, so a toggle from the wrong column
    // would show as 1.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellPoint(list, key, SearchHitField::Text));
    QCoreApplication::processEvents();
    EXPECT_EQ(flag(), 0) << "another column leaves the flag";
    // Two double clicks on the same cell: the first sets the flag, the second clears it again.
    for (const int expected : {1, 0}) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellPoint(list, key, SearchHitField::Type));
        QCoreApplication::processEvents();
        EXPECT_EQ(flag(), expected);
    }
}

TEST_F(OpenItemTest, AVariableOpensTheDocumentListAtItsColumnEvenWhenItIsHidden)
{
    // The key of the variable is also the field id of its column. It names the entry in the stored
    // layout, Field followed by the key, and finds the column in the document list later. That
    // layout has to be written before the list is opened.
    const qint32 site =
        testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Site"), FieldType::ShortText);
    ASSERT_NE(site, 0);
    // The stored layout of the document list hides the variable.
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgObjList5"), QStringLiteral("Field%1").arg(site), QStringLiteral("0,80,0,0"));
    ASSERT_TRUE(frame->Commands().Execute(ListWindowCommand::DocumentVariables));
    QCoreApplication::processEvents();
    // A QPointer turns null when its window is destroyed, which is how the test later tells a new
    // window from the old one.
    QPointer<ObjectListWindow> variables = List(CListWindows::Variables);
    ASSERT_NE(variables, nullptr);
    ASSERT_TRUE(variables->VariablesShown());
    ObjectListCtrl* rows = variables->List2();
    ASSERT_TRUE(rows->HasRow(site));
    // A column the user cannot edit in place opens the item.
    qint32 field = 0;
    // Takes the first column that fits: once field is set, the last condition keeps later columns
    // from replacing it.
    for (const ColumnRecord& column : rows->Columns())
        if (column.visible && !column.IsEditable() && column.fieldId != 0 && field == 0)
            field = column.fieldId;
    ASSERT_NE(field, 0);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, CellPoint(rows, site, field));
    QCoreApplication::processEvents();
    // Delivers the deferred delete of the old window, without which the pointer checked next might
    // not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(variables.isNull()) << "the list is made anew";
    // The list of variables and the list of documents share the window kind Variables, so only the
    // topic and VariablesShown tell them apart.
    ObjectListWindow* documents = List(CListWindows::Variables);
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->Topic(), ObjectKind::Documents);
    EXPECT_FALSE(documents->VariablesShown());
    EXPECT_EQ(documents->List1()->RowCount(), 2);
    ObjectListCtrl* list = documents->List1();
    // The column exists even while hidden, so finding it proves little. Both the column record and
    // the header have to say that it is shown.
    const int column = list->ColumnOfField(site);
    ASSERT_GE(column, 0);
    EXPECT_TRUE(list->Columns().at(column).visible);
    EXPECT_FALSE(list->horizontalHeader()->isSectionHidden(column));
    // In view.
    const int left = list->horizontalHeader()->sectionViewportPosition(column);
    // The position counts from the left edge of the viewport and is negative for a column scrolled
    // out on that side. Only the column's left edge has to be in view.
    EXPECT_GE(left, 0);
    EXPECT_LT(left, list->viewport()->width());
}

TEST_F(OpenItemTest, KeysTypedAfterACodingOpensItsDocumentSearchTheColumnClicked)
{
    // This setting belongs to the whole application, so the old value is kept and put back in the
    // last line.
    const int interval = QApplication::keyboardInputInterval();
    // The keys of one text, however slow the machine.
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    QList<qint32> codings;   // Anna: Themes, Themes\Work; Ben: Themes\Work, Home
    db().GetAllKeys(ObjectKind::Codings, codings);
    // The steps below address the codings by position, which relies on the keys coming in the
    // order SetUp added them.
    ASSERT_EQ(codings.size(), 4);
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::CodingsList);
    ObjectListWindow* window = List(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    ObjectListCtrl* list = window->List1();
    // No sort column is set, so the rows are not rearranged by code, which the search for the next
    // match depends on.
    ASSERT_EQ(list->SortColumn(), -1);
    const int codeColumn = list->ColumnOfField(CodingField::Code);
    // The code column must not be the first one displayed, or a search that ignored the clicked
    // column could pass unnoticed.
    ASSERT_NE(codeColumn, list->DisplayedColumns().value(0));

    // The click follows the coding into the browser and selects its code;
    // the cell clicked stays the current one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellPoint(list, codings[0], CodingField::Code));
    QCoreApplication::processEvents();
    ASSERT_EQ(document.GetShownDocument(), anna);
    EXPECT_EQ(list->currentIndex().column(), codeColumn);
    struct Step {
        const char* keys;
        qint32 coding;   // current after the keys
        qint32 shown;    // the document in the browser
    };
    // "h" fits only Home, the last coding. "t" has to go on from there past the end and back to
    // the first row. "themes\" no longer fits plain Themes, so it moves to Themes\Work, and to
    // Anna's coding since that comes before Ben's. The browser follows each time: Ben, Anna, Anna.
    for (const Step& step : {Step{"h", codings[3], ben}, Step{"t", codings[0], anna}, Step{"themes\\", codings[1], anna}}) {
        // Needed because of the very long interval set above: the "t" of the second step would
        // otherwise extend the "h" of the first to "ht", which fits no code.
        list->keyboardSearch({});   // the next key starts a new text
        QTest::keyClicks(list, QString::fromUtf8(step.keys));
        QCoreApplication::processEvents();
        EXPECT_EQ(list->KeyAt(list->currentIndex().row()), step.coding) << step.keys;
        EXPECT_EQ(list->currentIndex().column(), codeColumn) << step.keys;
        EXPECT_EQ(document.GetShownDocument(), step.shown) << step.keys;
    }
    QApplication::setKeyboardInputInterval(interval);
}

// Also when the mark is opened at once, while the recording still loads.
TEST_F(OpenItemTest, ATimeMarkPlaysTheMediaFromItsBeginning)
{
    const QString wav = dir.file(QStringLiteral("talk.wav"));
    // Ten seconds of sound leave six after the second mark, enough for playback to move on
    // measurably from 4 seconds.
    ASSERT_TRUE(testutil::MakeToneWav(wav, 10.0));
    const QList<MediaMarkRecord> stamps = {
        {anna, 0, 0, QStringLiteral("00:00:00.000"), QStringLiteral("00:00:04.000")},
        {anna, 0, 5, QStringLiteral("00:00:04.000"), QStringLiteral("00:00:10.000")}};
    ASSERT_TRUE(document.GetMediaMarks().Add(anna, stamps));
    QList<qint32> marks;
    db().GetAllKeys(ObjectKind::MediaMarks, marks);
    ASSERT_EQ(marks.size(), 2);
    ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
    // The second round loads the recording anew and opens the mark without waiting for it.
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "once the recording has loaded" : "while the recording loads");
        // Unloaded, the frame closes the list of the marks.
        ASSERT_TRUE(frame->Media().LoadMedia(QString()));
        // The loop reuses the same window kind, so the list of the round before must be gone
        // before a new one is asked for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !List(CListWindows::MediaMarks); }, testutil::kEventWaitMs));
        ASSERT_TRUE(frame->Media().LoadMedia(wav));
        CMediaPlayer* player = frame->Media().MediaPlayer();
        ASSERT_NE(player, nullptr);
        // Only the first round waits. In the second the double click may arrive before the player
        // can seek, so the position asked for has to survive the loading.
        if (loaded) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return player->IsMediaLoaded(); }, testutil::kEventWaitMs));
        }
        // Makes sure that playing, once seen below, was started by the double click and not by
        // loading.
        ASSERT_FALSE(player->IsRunning());
        ASSERT_TRUE(frame->Commands().Execute(MediaCommand::MarkList));
        QCoreApplication::processEvents();
        ObjectListWindow* window = List(CListWindows::MediaMarks);
        ASSERT_NE(window, nullptr);
        ObjectListCtrl* list = window->List1();
        qint32 field = 0;
        // Again the first visible column that cannot be edited in place, so that the double click
        // opens the mark.
        for (const ColumnRecord& column : list->Columns())
            if (column.visible && !column.IsEditable() && column.fieldId != 0 && field == 0)
                field = column.fieldId;
        ASSERT_NE(field, 0);

        // The second mark is used because it begins at 4 seconds. The first begins at 0, where
        // playing from the mark and from the start look the same.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellPoint(list, marks[1], field));
        QCoreApplication::processEvents();
        EXPECT_TRUE(player->IsRunning());
        // Checked in both rounds before waiting for the load, so the player has to report the
        // mark's position even while the recording is still loading.
        EXPECT_EQ(player->GetPositionSeconds(), 4);
        // Every position the loaded player reports lies from the mark on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->IsMediaLoaded(); }, testutil::kEventWaitMs));
        // Keeps the smallest position seen while polling, so a jump back towards 0 after loading
        // is noticed even if playback later passes the mark.
        qint32 lowest = player->GetPositionMs();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                lowest = std::min(lowest, player->GetPositionMs());
                // Passing 4200 ms shows that the media really runs on from the mark at 4000 and
                // does not just stand there.
                return player->GetPositionMs() > 4200;
            },
            testutil::kEventWaitMs))
            << player->GetPositionMs();
        // Allows the player to begin up to 50 ms before the mark at 4000 ms.
        EXPECT_GE(lowest, 3950);
    }
}

}  // namespace
