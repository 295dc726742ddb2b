// The code-system and document-system trees on a small project: built from
// the document's broadcasts, renamed in place, changed by drags and drops,
// clicked, searched and drawn.

#include "panes/contextsearch.h"
#include "store/storeids.h"
#include "treefixture.h"

#include "common/screenshots.h"
#include "document/objectlistregistry.h"
#include "store/projectfixture.h"
#include "store/topicdatabase.h"
#include "ui/redit4list.h"

#include <QHeaderView>
#include <QLineEdit>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using treetest::TreeTest;

namespace {

TEST_F(TreeTest, BothTreesAreBuiltFromTheBroadcastsOfOpening)
{
    BuildProject();
    // Lines gives one text per node, indented by two spaces for each level. Joined with bars, the
    // whole tree is compared in one string, order and nesting included. A set member shows its
    // path, so Anna stands once under Interviews and once as Interviews\Anna under Women.
    EXPECT_THAT(Lines(docTree).join('|').toStdString(),
                testing::StrEq("Documents|  Loose page|  Interviews|    Anna|    Ben|  Notes|    Field note|"
                               "Sets|  Women|    Interviews\\Anna"));
    EXPECT_THAT(Lines(codeTree).join('|').toStdString(),
                testing::StrEq("Code system|  Emotions|    Joy|    Fear|      At night|  Places|"
                               "Sets|  Feelings|    Emotions\\Fear|    Emotions\\Joy|  Other"));
    // A document outside any group carries its id negated.
    EXPECT_EQ(docTree.FindNode(ObjectKind::Documents, docLoose)->data, -docLoose);
    // A document inside a group keeps its id as it is, so the sign of data tells the two cases
    // apart.
    EXPECT_EQ(docTree.FindNode(ObjectKind::Documents, docA1)->data, docA1);
    EXPECT_EQ(codeTree.FindNode(ObjectKind::Codes, codeJoy)->count, 3);
    // Anna is listed once although the tree shows her twice: the member of the set Women adds no
    // second entry.
    EXPECT_THAT(docTree.GetDocumentsInTreeOrder(), ElementsAre(docLoose, docA1, docA2, docB1));
    // A parent comes before its subcodes and a subcode before the next sibling, hence At night
    // between Fear and Places. The set members Fear and Joy are not repeated.
    EXPECT_THAT(codeTree.GetAllCodeIds(), ElementsAre(codeEmotions, codeJoy, codeFear, codeFearNight, codePlaces));
    EXPECT_TRUE(
        codeTree.TreeView()->isExpanded(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeFear))));
}

TEST_F(TreeTest, WhatEachTreeShowsIsItsOwnKinds)
{
    BuildProject();
    struct Case {
        CPaneWnd* pane;
        qint32 topic;
        qint32 id;
        bool shown;
    };
    // The code system root counts as shown with id 0 and with 4711 alike, and id -1 is accepted
    // for codes and documents. An ordinary id has to have a node: 999 has none. Kinds of the other
    // tree are refused even when the object exists, as Anna is in the code tree.
    const Case cases[] = {
        {&codeTree, ObjectKind::CodeSystemRoot, 0, true}, {&codeTree, ObjectKind::CodeSystemRoot, 4711, true},
        {&codeTree, ObjectKind::Codes, -1, true},          {&codeTree, ObjectKind::Codes, codeJoy, true},
        {&codeTree, ObjectKind::Codes, 999, false},        {&codeTree, ObjectKind::CodeSets, codeSet, true},
        {&codeTree, ObjectKind::CodeSetMembers, codeMember, true}, {&codeTree, ObjectKind::Documents, docA1, false},
        {&codeTree, ObjectKind::Codings, 1, false},        {&docTree, ObjectKind::DocumentGroups, 0, true},
        {&docTree, ObjectKind::Documents, -1, true},       {&docTree, ObjectKind::Documents, docLoose, true},
        {&docTree, ObjectKind::DocumentSetMembers, docMember, true}, {&docTree, ObjectKind::Codes, codeJoy, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pane->IsShown(c.topic, c.id), c.shown) << c.topic << ":" << c.id;
}

TEST_F(TreeTest, ClicksSendFollowMenuAndOpenRequestsWithTheKeysHeld)
{
    BuildProject();
    codeTree.show();
    QWidget* viewport = Viewport(codeTree);
    // The point is taken once and used again for the right click further down, which works as long
    // as no click in between moves or folds a row.
    const QPoint joy = LabelPoint(codeTree, ObjectKind::Codes, codeJoy);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, joy);
    EXPECT_EQ(codeTree.SelectedNode(), codeTree.FindNode(ObjectKind::Codes, codeJoy));
    // Ctrl activates through the router; Shift takes the subcodes too.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, LabelPoint(codeTree, ObjectKind::Codes, codeFear));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                      LabelPoint(codeTree, ObjectKind::Codes, codeEmotions));
    QTest::mouseClick(viewport, Qt::RightButton, {}, joy);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, LabelPoint(codeTree, ObjectKind::CodeSetMembers, codeMember));
    const std::string joyId = std::to_string(codeJoy);
    // A request reads as action(kind,id,keys). Ctrl counts 2 and Shift adds 1, so both together
    // give 3. The double click on the set member yields one open request and no follow request,
    // and it names the member, not the code behind it.
    EXPECT_THAT(owner.requests,
                ElementsAre("follow(8," + joyId + ",0)", "follow(8," + std::to_string(codeFear) + ",2)",
                            "follow(8," + std::to_string(codeEmotions) + ",3)", "menu(8," + joyId + ",0)",
                            "open(25," + std::to_string(codeMember) + ",0)"));
    // Ctrl never selects a second node: the click's node is the selection.
    EXPECT_EQ(codeTree.TreeView()->selectionModel()->selectedRows().size(), 1);
    // A double click opens; the node keeps its expansion.
    EXPECT_TRUE(
        codeTree.TreeView()->isExpanded(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeFear))));
}

TEST_F(TreeTest, AClickInTheMemoColumnAsksForTheMemoOfTheNode)
{
    BuildProject();
    // Joy gets a memo and Fear has none, so the two clicks below differ in nothing but that.
    const qint32 memo = AttachMemo(codeJoy, QStringLiteral("About joy"));
    ASSERT_GT(memo, 0);
    codeTree.show();
    QTreeView* tree = codeTree.TreeView();
    const QPoint label = LabelPoint(codeTree, ObjectKind::Codes, codeJoy);
    const int memoColumn = tree->header()->sectionViewportPosition(CIdTreeModel::MemoColumn) + 5;
    QTest::mouseClick(Viewport(codeTree), Qt::RightButton, {}, QPoint(memoColumn, label.y()));
    // This click leaves no trace in the list below: without a memo there is no menu request, not
    // even one for the code itself.
    QTest::mouseClick(Viewport(codeTree), Qt::RightButton, {},
                      QPoint(memoColumn, LabelPoint(codeTree, ObjectKind::Codes, codeFear).y()));
    // The request carries the memo's kind and id, 11 and memo, where a click on the label would
    // have sent 8 and the code's id.
    EXPECT_THAT(owner.requests, ElementsAre("menu(11," + std::to_string(memo) + ",0)"));
}

TEST_F(TreeTest, RenamingACodeInPlaceStoresTheTypedName)
{
    BuildProject();
    codeTree.show();
    // The rename is started through the document, which has to find the tree that shows the code.
    // The editor is then reached through Active, as the tree does not hand it out.
    ASSERT_TRUE(doc.BeginRename(ObjectKind::Codes, codeFear));
    CREdit4List* editor = CREdit4List::Active();
    ASSERT_TRUE(editor);
    auto* line = editor->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("Fear"));
    EXPECT_EQ(line->maxLength(), CTreePaneBase::kNameLimit);
    // The typed text replaces Fear instead of joining it, so the old name has to be selected when
    // the editor opens. The blanks around the word are cut off before the name is stored.
    QTest::keyClicks(line, QStringLiteral("  Anxiety "));
    QTest::keyClick(line, Qt::Key_Return);
    // Lets events that the Return key left in the queue run before the stored name is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeFear, CodeField::Name), QStringLiteral("Anxiety"));
    // After closing and opening, the tree is filled from the project again, so the name shown now
    // cannot be a leftover of the edit. Four blanks mean the second level, below Emotions.
    Reopen();
    EXPECT_TRUE(Lines(codeTree).contains(QStringLiteral("    Anxiety")));
}

TEST_F(TreeTest, RenamingIsRefusedForRootsAndCancelledWithEscape)
{
    BuildProject();
    codeTree.show();
    docTree.show();
    // The first pair spells out its type because the bare braces after it take theirs from it.
    for (auto [pane, kind] : {std::pair<CPaneWnd*, qint32>{&codeTree, ObjectKind::CodeSystemRoot},
                              {&codeTree, ObjectKind::CodeSetsRoot}, {&docTree, ObjectKind::DocumentsRoot},
                              {&docTree, ObjectKind::DocumentSetsRoot}})
        EXPECT_FALSE(pane->BeginEditLabel(kind, 0)) << kind;
    // A refused rename must not leave an editor open, or the lookup of the active editor further
    // down could find the wrong one.
    EXPECT_FALSE(CREdit4List::Active());
    ASSERT_TRUE(codeTree.BeginEditLabel(ObjectKind::Codes, codeJoy));
    auto* line = CREdit4List::Active()->findChild<QLineEdit*>();
    QTest::keyClicks(line, QStringLiteral("Happiness"));
    // Escape comes after the new name was typed, so the text is there to be stored and has to be
    // thrown away.
    QTest::keyClick(line, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeJoy, CodeField::Name), QStringLiteral("Joy"));
}

TEST_F(TreeTest, ADocumentIsRenamedInPlaceInTheDocumentTree)
{
    BuildProject();
    docTree.show();
    docTree.TreeView()->setFocus();
    // The click makes Ben the selected node, which the rename with id -1 below depends on.
    QTest::mouseClick(Viewport(docTree), Qt::LeftButton, {}, LabelPoint(docTree, ObjectKind::Documents, docA2));
    // (5, -1): the selected node.
    ASSERT_TRUE(docTree.BeginEditLabel(ObjectKind::Documents, -1));
    auto* line = CREdit4List::Active()->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    QTest::keyClicks(line, QStringLiteral("Bernd"));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredValue(ObjectKind::Documents, docA2, DocumentField::Name), QStringLiteral("Bernd"));
}

TEST_F(TreeTest, ACodeDraggedOntoAnotherCodeBecomesItsFirstSubcode)
{
    BuildProject();
    codeTree.show();
    ASSERT_TRUE(DragNode(codeTree, ObjectKind::Codes, codePlaces, ObjectKind::Codes, codeFear));
    // The parent is read back from the project and the lines from the tree, so the two are checked
    // apart from each other.
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codePlaces, CodeField::Parent), QString::number(codeFear));
    EXPECT_THAT(Lines(codeTree).mid(0, 6),
                ElementsAre("Code system", "  Emotions", "    Joy", "    Fear", "      Places", "      At night"));
    EXPECT_EQ(codeTree.SelectedNode(), codeTree.FindNode(ObjectKind::Codes, codePlaces));
    // The order went to the project: each code's position in tree order.
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codePlaces, 1), QStringLiteral("4"));
    // Places takes the position right after Fear and pushes At night on by one: Emotions 1, Joy 2,
    // Fear 3, Places 4, At night 5.
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeFearNight, 1), QStringLiteral("5"));
}

/// What a window beside the trees hears of codes.
class CodeNotices : public CPaneWnd {
public:
    // Leaves the registry while the object is still complete, so that no broadcast can reach a
    // window that is being destroyed.
    ~CodeNotices() override { LeaveRegistry(); }
    void OnObjectChanged(qint32 topic, qint32 id) override
    {
        if (topic == ObjectKind::Codes)
            heard.push_back("changed " + std::to_string(id));
    }
    void OnObjectsReordered(qint32 topic, const QList<qint32>& ids) override
    {
        // News of other kinds is dropped, so the expected lists in the tests need to name codes
        // alone.
        if (topic != ObjectKind::Codes)
            return;
        std::string text = "reordered";
        // The ids are joined in the order received, as in "reordered 5 2 3 4". A wrong order
        // therefore fails the comparison just as a missing id does.
        for (const qint32 id : ids)
            text += ' ' + std::to_string(id);
        heard.push_back(text);
    }
    // Both kinds of news go into one list in order of arrival, which lets a test check that the
    // change was told before the new order.
    std::vector<std::string> heard;
};

/// The code's count of codings as a coding written behind the tree leaves it.
bool StoreCodingsCount(TopicDatabase& db, qint32 code, qint32 count)
{
    RowBuffer row;
    FieldValue codings;
    // The field is read only once the row was found. A missing row or field gives false and
    // nothing is written.
    if (!db.ReadRow(ObjectKind::Codes, code, row, false) || !row.GetFieldValue(CodeField::Codes, codings))
        return false;
    codings.SetInt(count);
    // Writes the row and tells no window. A caller that wants the tree to show the number has to
    // send a notice or make the tree ask again.
    return row.Commit(RowBuffer::FieldsOnly);
}

// The last code dropped onto the first: the move and the new order are one
// write, the moved code is told as changed and the order once; every count
// shown is what the project answers, a collapsed code's its subtree's.
TEST_F(TreeTest, ACodeDropIsOneWriteAndHeardOnce)
{
    BuildProject();
    codeTree.show();
    // At night holds codings; Fear collapsed shows them too.
    ASSERT_TRUE(StoreCodingsCount(db(), codeFearNight, 5));
    doc.NotifyChanged(ObjectKind::Codes, codeFearNight);   // as a new coding is told
    // Fear holds no codings itself. Once collapsed it shows the 5 of At night, which is now out of
    // sight below it.
    codeTree.TreeView()->collapse(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeFear)));
    ASSERT_FALSE(codeTree.FindNode(ObjectKind::Codes, codeFear)->expanded);
    codeTree.UpdateAllItems();   // every position stored: the drop changes four
    // Made and registered after the preparations, so that it hears nothing but the drop.
    CodeNotices notices;
    doc.GetRegistry().Register(&notices);
    ASSERT_TRUE(DragNode(codeTree, ObjectKind::Codes, codePlaces, ObjectKind::Codes, codeEmotions));
    // Before the drop the positions are Emotions 1, Joy 2, Fear 3, At night 4, Places 5.
    // Afterwards Places has 2, Joy 3, Fear 4 and At night 5. Emotions keeps 1 and is therefore
    // missing from the reordered list, which runs in the new tree order.
    EXPECT_THAT(notices.heard, ElementsAre("changed " + std::to_string(codePlaces),
                                           "reordered " + std::to_string(codePlaces) + ' ' + std::to_string(codeJoy)
                                               + ' ' + std::to_string(codeFear) + ' ' + std::to_string(codeFearNight)));
    // Lines goes through the nodes and not the visible rows, so At night is listed although Fear
    // is collapsed.
    EXPECT_THAT(Lines(codeTree).mid(0, 6),
                ElementsAre("Code system", "  Emotions", "    Places", "    Joy", "    Fear", "      At night"));
    struct Stored {
        qint32 code;
        qint32 parent;
        qint32 index;
        qint32 countShown;
    };
    // Code, parent, position and shown count. Emotions is expanded and shows its own 0, while the
    // collapsed Fear shows 0 + 5 = 5. Parent 0 stands for a code at the top level.
    const Stored stored[] = {{codeEmotions, 0, 1, 0}, {codePlaces, codeEmotions, 2, 0}, {codeJoy, codeEmotions, 3, 3},
                             {codeFear, codeEmotions, 4, 5}, {codeFearNight, codeFear, 5, 5}};
    for (const Stored& s : stored) {
        EXPECT_EQ(StoredValue(ObjectKind::Codes, s.code, CodeField::Parent), QString::number(s.parent)) << s.code;
        EXPECT_EQ(StoredValue(ObjectKind::Codes, s.code, 1), QString::number(s.index)) << s.code;
        EXPECT_EQ(codeTree.FindNode(ObjectKind::Codes, s.code)->count, s.countShown) << s.code;
    }
}

// A code dragged in from another window may lie under collapsed codes: they
// showed its codings in their counts and show them no more once it moved.
TEST_F(TreeTest, ACodeDroppedFromElsewhereLeavesNoCollapsedCountBehind)
{
    BuildProject();
    codeTree.show();
    // No notice follows this write. The collapse below is what makes Emotions show the new number.
    ASSERT_TRUE(StoreCodingsCount(db(), codeFearNight, 5));
    codeTree.TreeView()->collapse(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeEmotions)));
    // The pointer is used again after the drop: the move must update this node and not replace it.
    const TreeNode* emotions = codeTree.FindNode(ObjectKind::Codes, codeEmotions);
    ASSERT_FALSE(emotions->expanded);
    ASSERT_EQ(emotions->count, 8);   // Joy 3, Fear 0, At night 5
    // The payload is delivered straight to the tree with the project's own identity, as a drag
    // begun in another window would be. The tree has not seen the drag start and must find the
    // code's old parents itself.
    ASSERT_TRUE(DeliverDrop(codeTree, CDragObject(ObjectKind::Codes, codeFearNight), owner.identity,
                            LabelPoint(codeTree, ObjectKind::Codes, codePlaces)));
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeFearNight, CodeField::Parent), QString::number(codePlaces));
    EXPECT_EQ(codeTree.FindNode(ObjectKind::Codes, codeFearNight)->parent->Id(), codePlaces);
    // The 5 codings of At night left with it: 8 - 5 = 3, which is Joy's count alone.
    EXPECT_EQ(emotions->count, 3);
}

// The project refuses the new order: the move goes with it, the tree shows
// the code where it was, and one message says so.
TEST_F(TreeTest, ADropWhoseOrderIsRefusedChangesNothingAndIsToldOnce)
{
    BuildProject();
    frame.ExitCommand();
    // The trigger goes straight into the file while the project is closed. It refuses an update
    // only where the position really changes, so a write of the parent alone would pass. That
    // makes the refusal hit the order and shows whether the parent is taken back with it.
    ASSERT_TRUE(projecttest::ExecOnFile(
        path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE ON [Codewords] WHEN NEW.[Index] <> OLD.[Index] "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;")}));
    ASSERT_TRUE(frame.OpenCommand(path));
    codeTree.show();
    const QStringList lines = Lines(codeTree);
    // Parent and position of the five codes as "parent/position", read from the project and not
    // from the tree.
    QStringList before;
    for (const qint32 code : {codeEmotions, codeJoy, codeFear, codeFearNight, codePlaces})
        before << StoredValue(ObjectKind::Codes, code, CodeField::Parent) + '/' + StoredValue(ObjectKind::Codes, code, 1);
    // Messages from closing and opening are dropped, so the count at the end covers the drop
    // alone.
    messages.texts.clear();
    EXPECT_FALSE(DragNode(codeTree, ObjectKind::Codes, codePlaces, ObjectKind::Codes, codeEmotions));
    QStringList after;
    for (const qint32 code : {codeEmotions, codeJoy, codeFear, codeFearNight, codePlaces})
        after << StoredValue(ObjectKind::Codes, code, CodeField::Parent) + '/' + StoredValue(ObjectKind::Codes, code, 1);
    // Equal lists mean that the parent of Places was rolled back too, not just the positions.
    EXPECT_EQ(after, before);
    EXPECT_EQ(Lines(codeTree), lines);
    EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
}

TEST_F(TreeTest, ShiftDropsACodeBesideTheTarget)
{
    BuildProject();
    codeTree.show();
    ASSERT_TRUE(
        DragNode(codeTree, ObjectKind::Codes, codeFearNight, ObjectKind::Codes, codeEmotions, Qt::ShiftModifier));
    // With Shift the code takes the target's parent, here the top level with parent 0, and its
    // place is behind the target's whole subtree. At night thus lands after Fear and before
    // Places. Without Shift it would have become a subcode of Emotions.
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeFearNight, CodeField::Parent), QStringLiteral("0"));
    EXPECT_THAT(Lines(codeTree).mid(0, 7), ElementsAre("Code system", "  Emotions", "    Joy", "    Fear",
                                                       "  At night", "  Places", "Sets"));
}

TEST_F(TreeTest, ACodeIsNeverMovedUnderItsOwnDescendant)
{
    BuildProject();
    codeTree.show();
    const QStringList before = Lines(codeTree);
    // At night lies two levels below Emotions. Taking this move would close a ring of parents that
    // no longer hangs on the root.
    EXPECT_FALSE(DragNode(codeTree, ObjectKind::Codes, codeEmotions, ObjectKind::Codes, codeFearNight));
    EXPECT_FALSE(DragNode(codeTree, ObjectKind::Codes, codeFear, ObjectKind::Codes, codeFear));
    EXPECT_EQ(Lines(codeTree), before);
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeEmotions, CodeField::Parent), QStringLiteral("0"));
    // A refused move of a code ends in the tree and is not passed on to the owner as a drop.
    EXPECT_THAT(owner.requests, IsEmpty());
}

TEST_F(TreeTest, ADropFromAnotherProjectOrProgramIsRefused)
{
    BuildProject();
    codeTree.show();
    const QStringList before = Lines(codeTree);
    const QPoint target = LabelPoint(codeTree, ObjectKind::Codes, codeJoy);
    // The same code dropped from this project would be a valid move, so the foreign identity alone
    // is the ground for refusal.
    EXPECT_FALSE(DeliverDrop(codeTree, CDragObject(ObjectKind::Codes, codePlaces), QStringLiteral("another project"),
                             target));
    // Codings normally go to the owner. The identity is checked before that, as the empty request
    // list below shows.
    EXPECT_FALSE(DeliverDrop(codeTree, CDragObject(ObjectKind::Codings, 1), QStringLiteral("another project"), target));
    // Foreign bytes under our format are no payload at all.
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(CDragObject::kFormat), QByteArray("\x08\0\0\0"));
    // The event goes to the viewport directly, and the answer is read from the event: the drag is
    // turned down on entering, before anything could be dropped.
    QDragEnterEvent enter(target, Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(Viewport(codeTree), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(Lines(codeTree), before);
    EXPECT_THAT(owner.requests, IsEmpty());
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codePlaces, CodeField::Parent), QStringLiteral("0"));
}

TEST_F(TreeTest, ACodingOrSelectionDroppedOnACodeGoesToTheOwner)
{
    BuildProject();
    codeTree.show();
    // The answer set here is what the owner returns when asked about a drop, and the tree's own
    // result follows it.
    owner.dropAnswer = Qt::CopyAction;
    const QPoint joy = LabelPoint(codeTree, ObjectKind::Codes, codeJoy);
    EXPECT_TRUE(DeliverDrop(codeTree, CDragObject(ObjectKind::Codings, 77), owner.identity, joy));
    EXPECT_TRUE(DeliverDrop(codeTree, CDragObject(ObjectKind::DocumentText, 0), owner.identity, joy, Qt::AltModifier));
    const std::string joyId = std::to_string(codeJoy);
    // A request reads as drop(step,kind,id,target kind,target id,keys). Step 0 asks whether the
    // drop is welcome and step 1 carries it out, so an accepted drop gives a pair. Alt counts 4 in
    // the keys.
    EXPECT_THAT(owner.requests, ElementsAre("drop(0,10,77,8," + joyId + ",0)", "drop(1,10,77,8," + joyId + ",0)",
                                            "drop(0,15,0,8," + joyId + ",4)", "drop(1,15,0,8," + joyId + ",4)"));
    owner.requests.clear();
    owner.dropAnswer = Qt::IgnoreAction;
    EXPECT_FALSE(DeliverDrop(codeTree, CDragObject(ObjectKind::Codings, 77), owner.identity, joy));
    // When the owner declines at step 0 there is no step 1.
    EXPECT_THAT(owner.requests, ElementsAre("drop(0,10,77,8," + joyId + ",0)"));
}

TEST_F(TreeTest, CodeSetMembersMoveBetweenSetsAndTheProjectFollows)
{
    BuildProject();
    codeTree.show();
    // Joy's member leaves Feelings for the empty set Other. What moves is the membership, named by
    // the member's own id, so the code itself stays where it is.
    ASSERT_TRUE(DragNode(codeTree, ObjectKind::CodeSetMembers, codeMember2, ObjectKind::CodeSets, codeSetB));
    EXPECT_EQ(StoredValue(ObjectKind::CodeSetMembers, codeMember2, SetMemberField::SetID), QString::number(codeSetB));
    // Already first in its set: nothing happens.
    EXPECT_FALSE(DragNode(codeTree, ObjectKind::CodeSetMembers, codeMember, ObjectKind::CodeSets, codeSet));
    // A set dropped on the code-sets root becomes the first set.
    ASSERT_TRUE(DragNode(codeTree, ObjectKind::CodeSets, codeSetB, ObjectKind::CodeSetsRoot, 0));
    // The first six lines are the code system with its five codes, so the comparison starts at the
    // sets.
    EXPECT_THAT(Lines(codeTree).mid(6), ElementsAre("Sets", "  Other", "    Emotions\\Joy", "  Feelings",
                                                    "    Emotions\\Fear"));
    // Other is the first set by now, so the same drop a second time changes nothing and reports
    // false.
    EXPECT_FALSE(DragNode(codeTree, ObjectKind::CodeSets, codeSetB, ObjectKind::CodeSetsRoot, 0));
}

TEST_F(TreeTest, DocumentsMoveIntoGroupsByDragAndCtrlAsksTheOwner)
{
    BuildProject();
    docTree.show();
    // A document dropped on a group becomes its first document, so Ben stands before Field note.
    ASSERT_TRUE(DragNode(docTree, ObjectKind::Documents, docA2, ObjectKind::DocumentGroups, groupB));
    EXPECT_EQ(StoredValue(ObjectKind::Documents, docA2, DocumentField::GroupID), QString::number(groupB));
    EXPECT_THAT(docTree.GetGroupDocuments(groupB), ElementsAre(docA2, docB1));
    // Already the group's first document: nothing.
    EXPECT_FALSE(DragNode(docTree, ObjectKind::Documents, docA2, ObjectKind::DocumentGroups, groupB));
    // With Ctrl the document is not moved: the owner gets the drop.
    owner.dropAnswer = Qt::CopyAction;
    // The root would be the target of a move out of the group. With Ctrl the drop is a matter for
    // the owner, and its answer decides the result.
    EXPECT_TRUE(DragNode(docTree, ObjectKind::Documents, docA1, ObjectKind::DocumentsRoot, 0, Qt::ControlModifier));
    EXPECT_THAT(owner.requests, ElementsAre("drop(0,5," + std::to_string(docA1) + ",2,0,2)",
                                            "drop(1,5," + std::to_string(docA1) + ",2,0,2)"));
    EXPECT_EQ(StoredValue(ObjectKind::Documents, docA1, DocumentField::GroupID), QString::number(groupA));
    // A document dropped on another document follows it.
    ASSERT_TRUE(DragNode(docTree, ObjectKind::Documents, docB1, ObjectKind::Documents, docA1));
    EXPECT_EQ(StoredValue(ObjectKind::Documents, docB1, DocumentField::GroupID), QString::number(groupA));
    // Field note takes the group of the document it was dropped on and the place behind it. Ben is
    // missing because he went to the other group at the start.
    EXPECT_THAT(docTree.GetGroupDocuments(groupA), ElementsAre(docA1, docB1));
}

TEST_F(TreeTest, AMoveTheProjectRefusesIsUndoneInTheTree)
{
    BuildProject();
    docTree.show();
    const QStringList before = Lines(docTree);
    // The project keeps every grouped document in a group: a move to the
    // documents root is refused, and the tree shows the document where it is.
    EXPECT_FALSE(DragNode(docTree, ObjectKind::Documents, docA1, ObjectKind::DocumentsRoot, 0));
    EXPECT_EQ(Lines(docTree), before);
    // A document outside any group would carry its id negated. The undo has to bring back this
    // value as well as the node's place, and the lines alone would not show it.
    EXPECT_EQ(docTree.FindNode(ObjectKind::Documents, docA1)->data, docA1);
}

TEST_F(TreeTest, DocumentGroupsAndSetsAreReorderedByDrops)
{
    BuildProject();
    docTree.show();
    ASSERT_TRUE(DragNode(docTree, ObjectKind::DocumentGroups, groupB, ObjectKind::DocumentsRoot, 0));
    // The first group stands behind the documents of no group.
    EXPECT_THAT(Lines(docTree).mid(0, 7), ElementsAre("Documents", "  Loose page", "  Notes", "    Field note",
                                                      "  Interviews", "    Anna", "    Ben"));
    // Dropped on another group, a group goes behind it. This brings back the order from before the
    // first drop, as the document list shows.
    ASSERT_TRUE(DragNode(docTree, ObjectKind::DocumentGroups, groupB, ObjectKind::DocumentGroups, groupA));
    EXPECT_THAT(docTree.GetDocumentsInTreeOrder(), ElementsAre(docLoose, docA1, docA2, docB1));
    // A group on the sets root is the owner's affair; the tree stays.
    owner.dropAnswer = Qt::MoveAction;
    EXPECT_TRUE(DragNode(docTree, ObjectKind::DocumentGroups, groupA, ObjectKind::DocumentSetsRoot, 0));
    // The list holds this last drop alone, so the two reorderings before it were done without
    // asking the owner.
    EXPECT_THAT(owner.requests, ElementsAre("drop(0,2," + std::to_string(groupA) + ",3,0,0)",
                                            "drop(1,2," + std::to_string(groupA) + ",3,0,0)"));
}

TEST_F(TreeTest, ADeletedSubtreeLeavesNoNodeBehind)
{
    BuildProject();
    codeTree.show();
    // Just the notice is sent and DeleteItem is not called, so this checks what the tree does on
    // its own when it hears of a deletion. One notice for the parent has to be enough for the
    // whole subtree.
    doc.GetRegistry().NotifyDeleted(ObjectKind::Codes, codeEmotions);
    EXPECT_FALSE(codeTree.IsShown(ObjectKind::Codes, codeEmotions));
    // The subcodes went with their parent, mappings included.
    EXPECT_FALSE(codeTree.IsShown(ObjectKind::Codes, codeFear));
    EXPECT_FALSE(codeTree.IsShown(ObjectKind::Codes, codeFearNight));
    // A later broadcast about a subcode reaches no deleted node.
    doc.GetRegistry().NotifyChange(ObjectKind::Codes, codeFear);
    // At night is already gone, so this second notice about it has to pass without effect.
    doc.GetRegistry().NotifyDeleted(ObjectKind::Codes, codeFearNight);
    EXPECT_THAT(Lines(codeTree).mid(0, 3), ElementsAre("Code system", "  Places", "Sets"));
}

TEST_F(TreeTest, ANewCodeAppearsUnderItsParentSelected)
{
    BuildProject();
    codeTree.show();
    CodeRecord record;
    record.parent = codePlaces;
    record.name = QStringLiteral("Kitchen");
    // The tree is not told anything by the test itself: the node must come from what the document
    // broadcasts about the new code.
    const qint32 kitchen = doc.NewCode(record);
    ASSERT_GT(kitchen, 0);
    TreeNode* node = codeTree.FindNode(ObjectKind::Codes, kitchen);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->parent, codeTree.FindNode(ObjectKind::Codes, codePlaces));
    // Places had no subcodes and so nothing to expand. The tree opens it now, or the new code
    // would be out of sight.
    EXPECT_TRUE(codeTree.TreeView()->isExpanded(codeTree.Model().IndexOf(node->parent)));
}

TEST_F(TreeTest, SortingComparesNamesWithoutCaseAndKeepsLooseDocumentsFirst)
{
    BuildProject();
    // Makes a code under Places and returns its id. The three calls below create them out of
    // alphabetical order, so sorting has something to do.
    const auto code = [this](const QString& name) {
        CodeRecord record;
        record.parent = codePlaces;
        record.name = name;
        return doc.NewCode(record);
    };
    const qint32 beta = code(QStringLiteral("beta"));
    const qint32 alpha = code(QStringLiteral("Alpha"));
    const qint32 gamma = code(QStringLiteral("gamma"));
    doc.SortInLists(ObjectKind::Codes, codePlaces, 1);
    const TreeNode* places = codeTree.FindNode(ObjectKind::Codes, codePlaces);
    ASSERT_EQ(places->children.size(), 3u);
    EXPECT_THAT((std::vector<qint32>{places->children[0]->Id(), places->children[1]->Id(), places->children[2]->Id()}),
                ElementsAre(alpha, beta, gamma));
    // The positions are compared with one another and not with fixed numbers, which shows that the
    // project got the new order too.
    EXPECT_LT(StoredValue(ObjectKind::Codes, alpha, 1).toInt(), StoredValue(ObjectKind::Codes, beta, 1).toInt());
    EXPECT_LT(StoredValue(ObjectKind::Codes, beta, 1).toInt(), StoredValue(ObjectKind::Codes, gamma, 1).toInt());

    doc.SortInLists(ObjectKind::DocumentsRoot, 0, 0);   // descending
    // Descending puts Notes before Interviews. Loose page belongs to no group and stays ahead of
    // the groups in both directions.
    EXPECT_THAT(Lines(docTree).mid(0, 4), ElementsAre("Documents", "  Loose page", "  Notes", "    Field note"));
    doc.SortInLists(ObjectKind::DocumentsRoot, 0, 1);
    EXPECT_THAT(Lines(docTree).mid(0, 3), ElementsAre("Documents", "  Loose page", "  Interviews"));
}

TEST_F(TreeTest, ExpandingAndCollapsingIsStoredWithTheCode)
{
    BuildProject();
    codeTree.show();
    QTreeView* tree = codeTree.TreeView();
    // The code is folded through the view, as a user would do it, and the tree has to notice this
    // and store it.
    tree->collapse(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeFear)));
    // Other bits may be set in the same field, so just the expanded one is picked out.
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeFear, CodeField::State).toInt() & ObjectState::Expanded, 0);
    Reopen();
    // The view outlives the reopening but its nodes do not have to, so the node is looked up
    // again. That it is still folded comes from the stored state.
    EXPECT_FALSE(tree->isExpanded(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeFear))));
    doc.GetRegistry().SortChildren(ObjectKind::Codes, codeFear, 1);
    codeTree.ExpandObject(ObjectKind::Codes, codeFear);
    EXPECT_TRUE(tree->isExpanded(codeTree.Model().IndexOf(codeTree.FindNode(ObjectKind::Codes, codeFear))));
    // ExpandObject has to do both: open the node in the view and set the stored bit again.
    EXPECT_NE(StoredValue(ObjectKind::Codes, codeFear, CodeField::State).toInt() & ObjectState::Expanded, 0);
}

TEST_F(TreeTest, TheContextSearchWalksTheHitsInTreeOrder)
{
    BuildProject();
    // One request serves both ways: code and text go in, count and current come back. It is kept
    // between the calls so that each step goes on from the last hit.
    ContextSearchRequest search;
    search.code = ContextSearchCode::Search;
    search.text = QStringLiteral("E");   // Emotions, Fear, Places, Feelings, Emotions\Fear, Emotions\Joy, ...
    codeTree.OnContextSearch(search);
    const int hits = search.count;
    // A capital E occurs in just three of the texts: Emotions, Emotions\Fear and Emotions\Joy.
    // Five or more hits therefore mean that case is ignored.
    EXPECT_GE(hits, 5);
    EXPECT_EQ(search.current, 1);
    // The root Code system contains the letter too, yet the first hit is Emotions, so that root is
    // not searched.
    EXPECT_EQ(codeTree.SelectedNode(), codeTree.FindNode(ObjectKind::Codes, codeEmotions));
    search.code = ContextSearchCode::Previous;
    codeTree.OnContextSearch(search);
    // Going back from the first hit stays there and does not wrap round to the last one.
    EXPECT_EQ(search.current, 1);
    // Three steps more than needed: from hit 1 the last one is reached after hits - 1 steps, so
    // with 8 hits 7 of the 10 steps move on. The rest must stay at the end.
    for (int i = 0; i < hits + 2; ++i) {
        search.code = ContextSearchCode::Next;
        codeTree.OnContextSearch(search);
    }
    EXPECT_EQ(search.current, hits);
    search.code = ContextSearchCode::Search;
    search.text = QStringLiteral("zzz");
    codeTree.OnContextSearch(search);
    EXPECT_EQ(search.count, 0);
    EXPECT_EQ(search.current, 0);
    // A search without hits also clears the selection that the earlier search left behind.
    EXPECT_EQ(codeTree.SelectedNode(), nullptr);
}

/// The tips' texts, read without waiting for the tip window.
class TipCodeTree : public CObjTreeCtrl {
public:
    using CObjTreeCtrl::ObjectTip;
};

TEST_F(TreeTest, AMemberTipShowsItsOwnCodesData)
{
    BuildProject();
    TipCodeTree tips;
    tips.SetOwner(&owner);
    // This tree was made after the project was built, so it is registered first and then filled by
    // the rebuild.
    doc.GetRegistry().Register(&tips);
    doc.RebuildTree(false);
    QSize size;
    const QString member = tips.ObjectTip(tips.FindNode(ObjectKind::CodeSetMembers, codeMember2), size);
    // Member 2 stands for Joy with its three codings, not for code 2.
    EXPECT_TRUE(member.endsWith(QStringLiteral("Coded segments:\t3"))) << member.toStdString();
    EXPECT_EQ(size, QSize(200, 45));
    // Member and code give the same text, so the tip is made from the code that the member refers
    // to.
    EXPECT_EQ(tips.ObjectTip(tips.FindNode(ObjectKind::Codes, codeJoy), size), member);
    // A set has no tip, which an empty text stands for.
    EXPECT_TRUE(tips.ObjectTip(tips.FindNode(ObjectKind::CodeSets, codeSet), size).isEmpty());
}

TEST_F(TreeTest, BothTreesLookAsRecorded)
{
    BuildProject();
    // An activated document and code draw their ticks and dark red names.
    for (const auto& [topic, key, field] :
         {std::tuple<qint32, qint32, qint32>{ObjectKind::Documents, docA1, DocumentField::State},
          std::tuple<qint32, qint32, qint32>{ObjectKind::Codes, codeJoy, CodeField::State}}) {
        RowBuffer row;
        FieldValue state;
        ASSERT_TRUE(db().ReadRow(topic, key, row, false) && row.GetFieldValue(field, state));
        // The bit is added to the state already there. Overwriting the field would drop others
        // such as the expanded one and fold the node in the picture.
        state.SetInt(state.GetInt() | ObjectState::Activated);
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
        // The row was written past the trees, so they need this notice to draw the new state.
        doc.GetRegistry().NotifyChange(topic, key);
    }
    for (CTreePaneBase* pane : {static_cast<CTreePaneBase*>(&docTree), static_cast<CTreePaneBase*>(&codeTree)}) {
        // The size is part of the recorded pictures: changing it here calls for new reference
        // images.
        pane->resize(260, 230);
        pane->show();
    }
    // Clicked after the panes are shown, so the row has its place on screen. The code tree's
    // picture thereby includes a selected row, Fear.
    QTest::mouseClick(Viewport(codeTree), Qt::LeftButton, {}, LabelPoint(codeTree, ObjectKind::Codes, codeFear));
    EXPECT_TRUE(testutil::MatchesReferenceImage(&docTree, testutil::DataPath(QStringLiteral("screenshots/panes/documenttree.png"))));
    EXPECT_TRUE(testutil::MatchesReferenceImage(&codeTree, testutil::DataPath(QStringLiteral("screenshots/panes/codetree.png"))));
}

}  // namespace
