// The bordered tree: its border and what it tells its owner.

#include "common/eventwait.h"
#include "ui/treectrlex.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Grabs a shown tree to check its border colour, then uses signal spies to tell a double click on
// an item's label from one beside it in the same row.
TEST(TreeCtrlEx, BorderAndDoubleClickBesideTheLabel)
{
    CTreeCtrlEx tree;
    tree.setHeaderHidden(true);
    tree.resize(300, 120);
    auto* item = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Code")});
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, testutil::kEventWaitMs));

    const QImage picture = tree.grab().toImage();
    // One point on the left edge and the bottom right corner of the 300 by 120 tree.
    EXPECT_EQ(picture.pixelColor(0, 50), CTreeCtrlEx::kBorderColour);
    EXPECT_EQ(picture.pixelColor(299, 119), CTreeCtrlEx::kBorderColour);

    QSignalSpy beside(&tree, &CTreeCtrlEx::doubleClickedBesideLabel);
    QSignalSpy hovered(&tree, &CTreeCtrlEx::hovered);
    const QRect row = tree.visualItemRect(item);
    // Item views take mouse input on their viewport, and visualItemRect uses its coordinates.
    QTest::mouseMove(tree.viewport(), QPoint(row.left() + 30, row.center().y()));
    EXPECT_GE(hovered.count(), 1);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 25, row.center().y()));
    EXPECT_EQ(beside.count(), 0);   // on the label: the tree's own double click
    // x 250 is far past the short label, yet the signal still names the row's item.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, QPoint(250, row.center().y()));
    ASSERT_EQ(beside.count(), 1);
    EXPECT_EQ(beside.front().front().value<QTreeWidgetItem*>(), item);
}
