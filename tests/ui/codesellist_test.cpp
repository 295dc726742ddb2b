// The list of codes with tick boxes: a typed key selects the next code
// whose name starts with it.

#include "ui/codesellist.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CodeSelList, TypedKeysSelectTheNextCodeStartingWithThemAndFollowTheItems)
{
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    CodeCheckItemArray items;
    const char* const names[] = {"Joy", "Fear", "Anger", "fury", "Places"};
    for (int i = 0; i < 5; ++i) {
        CodeCheckItem item;
        item.id = i + 1;
        item.order = i;
        item.name = QString::fromLatin1(names[i]);
        items.append(item);
    }
    CCodeSelList list;
    list.Fill(items);
    list.show();
    const auto typeFrom = [&](int row, const char* keys) {
        list.setCurrentRow(row);
        list.keyboardSearch({});
        QTest::keyClicks(&list, QString::fromLatin1(keys));
        return list.currentRow();
    };
    EXPECT_EQ(typeFrom(0, "f"), 1);
    EXPECT_EQ(typeFrom(1, "f"), 3);
    EXPECT_EQ(typeFrom(3, "F"), 1);    // going round, without regard to case
    EXPECT_EQ(typeFrom(0, "fu"), 3);
    EXPECT_EQ(typeFrom(2, "q"), 2);    // nothing starts with it: nothing moves
    EXPECT_EQ(typeFrom(0, "pz"), 4);
    EXPECT_EQ(list.selectedItems().size(), 1);
    // Filled again: the new names are found.
    items[0].name = QStringLiteral("Quiet");
    list.Fill(items);
    EXPECT_EQ(typeFrom(2, "q"), 0);
    QApplication::setKeyboardInputInterval(interval);
}

}  // namespace
