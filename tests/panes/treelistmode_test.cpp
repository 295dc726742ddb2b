// The code tree's list mode: every code as a row of an object list in place
// of header and tree, kept current by the project's broadcasts, and codings
// dropped on a row handed to the owner.

#include "common/eventwait.h"
#include "treefixture.h"

#include "panes/objectlistctrl.h"
#include "panes/treetexts.h"
#include "ui/headerctrl.h"

#include <QHeaderView>
#include <QSignalSpy>

#include <gmock/gmock.h>

using testing::UnorderedElementsAre;
using treetest::TreeTest;

namespace {

class ListModeTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        BuildProject();
        codeTree.resize(320, 240);
        codeTree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&codeTree, testutil::kEventWaitMs));
    }
    ObjectListCtrl* List() { return codeTree.ListView(); }
    /// The centre of a code's row in the list's viewport.
    QPoint RowPoint(qint32 code)
    {
        const int row = List()->Model()->RowOfKey(code);
        EXPECT_GE(row, 0) << code;
        const int column = List()->horizontalHeader()->logicalIndexAt(40);
        return List()->visualRect(List()->Model()->index(row, column)).center();
    }
};

TEST_F(ListModeTest, TheListTakesThePlaceOfTheTreeAndEndsTheSearch)
{
    QSignalSpy resets(&codeTree, &CTreePaneBase::SearchReset);
    EXPECT_TRUE(codeTree.OffersContextSearch());
    codeTree.OnCaptionCommand(CObjTreeCtrl::ToggleListMode);
    EXPECT_TRUE(codeTree.InListMode());
    EXPECT_TRUE(List()->isVisible());
    EXPECT_FALSE(codeTree.TreeView()->isVisible());
    EXPECT_FALSE(codeTree.Header()->isVisible());
    EXPECT_FALSE(codeTree.OffersContextSearch());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_THAT(List()->Model()->Keys(),
                UnorderedElementsAre(codeEmotions, codeJoy, codeFear, codeFearNight, codePlaces));
    EXPECT_EQ(List()->Owner(), &owner);

    codeTree.OnCaptionCommand(CObjTreeCtrl::ToggleListMode);
    EXPECT_FALSE(codeTree.InListMode());
    EXPECT_FALSE(List()->isVisible());
    EXPECT_TRUE(codeTree.TreeView()->isVisible());
    EXPECT_TRUE(codeTree.Header()->isVisible());
    EXPECT_EQ(resets.count(), 2);
}

TEST_F(ListModeTest, TheListFollowsNewDeletedAndRenamedCodes)
{
    codeTree.OnCaptionCommand(CObjTreeCtrl::ToggleListMode);
    CodeRecord record;
    record.name = QStringLiteral("Hope");
    record.parent = codeEmotions;
    const qint32 hope = doc.NewCode(record);
    ASSERT_GT(hope, 0);
    EXPECT_TRUE(List()->HasRow(hope));
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, codePlaces));
    EXPECT_FALSE(List()->HasRow(codePlaces));
    ListNotifyInfo rename;
    rename.topic = ObjectKind::Codes;
    rename.itemId = codeJoy;
    rename.mask = ListNotifyMask::Name;
    rename.name = QStringLiteral("Delight");
    doc.HandleItemChange(rename);
    EXPECT_EQ(List()->GetCellText(codeJoy, CodeField::Name), QStringLiteral("Delight"));
    // A project closed empties the list; the next one fills it anew.
    Reopen();
    EXPECT_THAT(List()->Model()->Keys(),
                UnorderedElementsAre(codeEmotions, codeJoy, codeFear, codeFearNight, hope));
}

// The list shows each code's stored position: a new order of the tree
// reaches the rows it showed.
TEST_F(ListModeTest, TheListShowsTheNewPositionsOfASortedTree)
{
    codeTree.UpdateAllItems();   // every position stored
    codeTree.OnCaptionCommand(CObjTreeCtrl::ToggleListMode);
    const auto shown = [this](qint32 code) {
        const QModelIndex cell = List()->Model()->index(List()->Model()->RowOfKey(code), List()->ColumnOfField(1));
        return List()->Model()->data(cell, Qt::DisplayRole).toString();
    };
    ASSERT_EQ(shown(codeJoy), QStringLiteral("2"));
    ASSERT_EQ(shown(codeFear), QStringLiteral("3"));
    // Fear comes before Joy now, At night with it.
    doc.GetRegistry().SortChildren(ObjectKind::Codes, codeEmotions, 1);
    EXPECT_EQ(StoredValue(ObjectKind::Codes, codeJoy, 1), QStringLiteral("4"));
    EXPECT_EQ(shown(codeFear), QStringLiteral("2"));
    EXPECT_EQ(shown(codeFearNight), QStringLiteral("3"));
    EXPECT_EQ(shown(codeJoy), QStringLiteral("4"));
}

TEST_F(ListModeTest, CodingsDroppedOnARowGoToTheOwnerAndNothingElseIsTaken)
{
    codeTree.OnCaptionCommand(CObjTreeCtrl::ToggleListMode);
    owner.dropAnswer = Qt::CopyAction;
    QWidget* viewport = List()->viewport();
    EXPECT_TRUE(DeliverDropOn(viewport, CDragObject(ObjectKind::Codings, 77), owner.identity, RowPoint(codeFear)));
    EXPECT_TRUE(DeliverDropOn(viewport, CDragObject(TreeDragKind::BrowserSelection, 0), owner.identity,
                              RowPoint(codeJoy)));
    const std::string fear = std::to_string(codeFear);
    const std::string joy = std::to_string(codeJoy);
    EXPECT_THAT(owner.requests, testing::ElementsAre("drop(0,10,77,8," + fear + ",0)", "drop(1,10,77,8," + fear + ",0)",
                                                     "drop(0,15,0,8," + joy + ",0)", "drop(1,15,0,8," + joy + ",0)"));
    owner.requests.clear();
    // A code is no coding; a payload of another project means nothing here;
    // below the last row there is no code.
    EXPECT_FALSE(DeliverDropOn(viewport, CDragObject(ObjectKind::Codes, codeJoy), owner.identity, RowPoint(codeFear)));
    EXPECT_FALSE(DeliverDropOn(viewport, CDragObject(ObjectKind::Codings, 77), QStringLiteral("another project"),
                               RowPoint(codeFear)));
    EXPECT_FALSE(DeliverDropOn(viewport, CDragObject(ObjectKind::Codings, 77), owner.identity,
                               QPoint(20, viewport->height() - 2)));
    EXPECT_TRUE(owner.requests.empty());
}

}  // namespace
