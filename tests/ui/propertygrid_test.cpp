// The property grid and the properties dialog, driven by keys offscreen.

#include "common/eventwait.h"
#include "foundation/propertylist.h"
#include "ui/propertiesdlg.h"
#include "ui/propertygrid.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the property grid, the name-based value binding, the up-down number and the properties
// dialog, and checks what reaches the property list behind them. The grid tests build a list, hand
// its address to the grid with Show, pick a row with Select, edit in whatever widget then holds
// the focus, and call Apply before they read the list. Edits and their modified marks are looked
// up by record id, while rows are found by name. The dialog tests make the same kind of edit from
// inside a running modal loop.
CPropertyRecord Record(qint32 id, PropertyType type, const QString& name, const QString& value, bool visible = true)
{
    CPropertyRecord r(id, 0, name, type, visible);
    r.SetValueText(value);
    return r;
}

/// One record of every type, a hidden one among them.
CPropertyList EveryType()
{
    CPropertyList list;
    // A Group record starts a category, and the records after it belong to it until the next
    // Group. The order of the Add calls therefore fixes the tree: ids 2 to 6 fall under General, 8
    // to 14 under More.
    list.Add(Record(1, PropertyType::Group, QStringLiteral("General"), {}));
    list.Add(Record(2, PropertyType::Text, QStringLiteral("Text"), QStringLiteral("alpha")));
    list.Add(Record(3, PropertyType::Folder, QStringLiteral("Folder"), QStringLiteral("/tmp")));
    list.Add(Record(4, PropertyType::File, QStringLiteral("File"), QStringLiteral("/tmp/a.txt")));
    CPropertyRecord number = Record(5, PropertyType::Number, QStringLiteral("Number"), QStringLiteral("7"));
    // The start value 7 lies close enough to the maximum that six steps up would pass it, which
    // the spin test relies on.
    number.SetLimits(0, 10);
    list.Add(number);
    CPropertyRecord integer = Record(6, PropertyType::Integer, QStringLiteral("Integer"), QStringLiteral("50"));
    integer.SetLimits(0, 100);
    list.Add(integer);
    list.Add(Record(7, PropertyType::Group, QStringLiteral("More"), {}));
    CPropertyRecord icons = Record(8, PropertyType::IntegerList, QStringLiteral("Icons"), QStringLiteral("0"));
    for (const char* text : {"Red", "", "", "Blue"}) {
        icons.AddIntItem(0);
        icons.AddStringItem(QString::fromLatin1(text));
    }
    list.Add(icons);
    CPropertyRecord choice = Record(9, PropertyType::Choice, QStringLiteral("Choice"), QStringLiteral("1"));
    for (const char* text : {"one", "two", "three"})
        choice.AddStringItem(QString::fromLatin1(text));
    list.Add(choice);
    // Colours travel as decimal text of the number, here 255.
    list.Add(Record(10, PropertyType::Color, QStringLiteral("Colour"), QString::number(0x0000FF)));
    list.Add(Record(11, PropertyType::Real, QStringLiteral("Real"), QStringLiteral("1.5")));
    list.Add(Record(12, PropertyType::DateTime, QStringLiteral("When"), QStringLiteral("20240131123000")));
    list.Add(Record(13, PropertyType::Date, QStringLiteral("Day"), QStringLiteral("20240131000000")));
    list.Add(Record(14, PropertyType::Boolean, QStringLiteral("Check"), QStringLiteral("0")));
    // The hidden record gets no row, yet it stays in the list, so tests can check that Apply
    // leaves its value alone.
    list.Add(Record(15, PropertyType::Text, QStringLiteral("Hidden"), QStringLiteral("keep me"), false));
    return list;
}

class PropertyGridTest : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE may only be used in such a function; a failed assertion
    // leaves this helper, not the calling test.
    void Show(CPropertyList& list)
    {
        grid.resize(420, 460);
        // Apply takes no list and writes through the address given here, so the list must stay
        // alive until the last Apply.
        grid.SetPropertyList(&list);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, testutil::kEventWaitMs));
        // Keys are sent to the inner grid and editors are found by focus, so the focus has to
        // start here, after the window is exposed.
        grid.Grid()->setFocus();
    }
    /// Selects the item's value cell, as clicking its row does.
    void Select(const QString& name)
    {
        // The empty category matches a row in either group: Text is found under General and Choice
        // under More.
        QTreeWidgetItem* item = grid.Grid()->FindItem(QString(), name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // Column 0 holds the name and column 1 the value, so the current column decides that the
        // value is what the next key edits.
        grid.Grid()->setCurrentItem(item, 1);
    }
    // Opening an editor moves the focus into it, so this is the editor right after F2. Callers
    // cast it to the widget they expect, and a null result means another widget has the focus.
    QWidget* Editor() { return QApplication::focusWidget(); }

    CPropertyGridCtrl grid;
};

TEST_F(PropertyGridTest, BuildsCategoriesAndLeavesHiddenRecordsOut)
{
    CPropertyList list = EveryType();
    Show(list);
    CPropertyGridWnd* wnd = grid.Grid();
    ASSERT_EQ(wnd->topLevelItemCount(), 2);
    EXPECT_EQ(wnd->topLevelItem(0)->text(0), QStringLiteral("General"));
    // Text, Folder, File, Number and Integer make five; the second group has seven because the
    // hidden record is not counted.
    EXPECT_EQ(wnd->topLevelItem(0)->childCount(), 5);
    EXPECT_EQ(wnd->topLevelItem(1)->childCount(), 7);
    EXPECT_EQ(wnd->FindItem(QString(), QStringLiteral("Hidden")), nullptr);
    // The icon combo's unnamed entries repeat the one before with a blank.
    const PropertyCell* icons = wnd->CellOf(wnd->FindItem(QString(), QStringLiteral("Icons")));
    ASSERT_NE(icons, nullptr);
    // Each unnamed entry builds on the entry before it, so the blanks add up: the second ends in
    // one, the third in two, which keeps the texts distinct.
    ASSERT_EQ(icons->entries.size(), 4);
    EXPECT_EQ(icons->entries[1].text, QStringLiteral("Red "));
    EXPECT_EQ(icons->entries[2].text, QStringLiteral("Red  "));
    EXPECT_EQ(icons->entries[3].text, QStringLiteral("Blue"));
    EXPECT_NE(icons->style & kCellStyleCombo, 0u);
}

TEST_F(PropertyGridTest, ApplyWithoutEditsLeavesTheListUnmodified)
{
    CPropertyList list = EveryType();
    Show(list);
    // Every visible value has gone into a cell by now. Writing back a reformatted copy, such as
    // 1.50 for 1.5, would show up as a change.
    grid.Apply();
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.GetString(15), QStringLiteral("keep me"));
    EXPECT_EQ(list.GetString(12), QStringLiteral("20240131123000"));
    EXPECT_EQ(list.GetString(11), QStringLiteral("1.5"));
}

TEST_F(PropertyGridTest, KeysEditEveryKindAndApplyMarksOnlyWhatChanged)
{
    CPropertyList list = EveryType();
    Show(list);

    Select(QStringLiteral("Text"));
    QTest::keyClick(grid.Grid(), Qt::Key_F2);
    ASSERT_NE(qobject_cast<QLineEdit*>(Editor()), nullptr);
    // Without the selection the typed text would be added to the old value instead of replacing
    // it.
    qobject_cast<QLineEdit*>(Editor())->selectAll();
    QTest::keyClicks(Editor(), QStringLiteral("beta"));
    QTest::keyClick(Editor(), Qt::Key_Return);

    Select(QStringLiteral("Choice"));
    QTest::keyClick(grid.Grid(), Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(Editor());
    ASSERT_NE(combo, nullptr);
    // One step down moves the choice from 1 to 2, which is the number read back after Apply.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);

    Select(QStringLiteral("Check"));
    // A check cell needs no editor: the space key flips it in place, from 0 to 1.
    QTest::keyClick(grid.Grid(), Qt::Key_Space);

    Select(QStringLiteral("Number"));
    QTest::keyClick(grid.Grid(), Qt::Key_F2);
    auto* spin = qobject_cast<QSpinBox*>(Editor());
    ASSERT_NE(spin, nullptr);
    // The spin stops at its maximum.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(spin, Qt::Key_Up);
    // Six steps from 7 would give 13; the limit holds it at 10.
    EXPECT_EQ(spin->value(), 10);
    QTest::keyClick(spin, Qt::Key_Return);

    grid.Apply();
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(list.GetString(2), QStringLiteral("beta"));
    EXPECT_EQ(list.GetInt(9), 2);
    EXPECT_TRUE(list.GetBool(14));
    EXPECT_EQ(list.GetInt(5), 10);
    for (const qint32 id : {2, 5, 9, 14})
        EXPECT_TRUE(list.IsItemModified(id)) << id;
    // Ids 1 and 7 are in neither loop, since they are the group headings.
    for (const qint32 id : {3, 4, 6, 8, 10, 11, 12, 13, 15})
        EXPECT_FALSE(list.IsItemModified(id)) << id;
    EXPECT_EQ(list.GetString(15), QStringLiteral("keep me"));
}

TEST_F(PropertyGridTest, ATypedNumberOutsideTheRangeIsRefused)
{
    CPropertyList list = EveryType();
    Show(list);
    Select(QStringLiteral("Integer"));
    QTest::keyClick(grid.Grid(), Qt::Key_F2);
    auto* spin = qobject_cast<QSpinBox*>(Editor());
    ASSERT_NE(spin, nullptr);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("250"));
    QTest::keyClick(spin, Qt::Key_Return);
    grid.Apply();
    // The checks leave open which value remains: the old 50 or a part of the typed digits, such as
    // 25, would both pass, as long as 250 does not get through.
    EXPECT_LE(list.GetInt(6), 100);
    EXPECT_NE(list.GetInt(6), 250);
}

// A text cell took any length, and the field its value is written to kept
// only its first units. The cell takes no more than the record allows.
TEST_F(PropertyGridTest, ATextCellTakesNoMoreThanItsRecordAllows)
{
    struct Case {
        qint32 id;
        PropertyType type;
        const char* name;
        // Largest number of units the record takes; 0 sets no limit, so the last case keeps all
        // ten letters.
        qsizetype units;
        const char* kept;
    };
    const Case cases[] = {
        {1, PropertyType::Text, "Text", 6, "abcdef"},
        {2, PropertyType::Folder, "Folder", 6, "abcdef"},
        {3, PropertyType::File, "File", 6, "abcdef"},
        {4, PropertyType::Text, "Free", 0, "abcdefghij"},
    };
    CPropertyList list;
    for (const Case& c : cases)
        list.Add(Record(c.id, c.type, QString::fromLatin1(c.name), QStringLiteral("old")));
    // The limits are set by id, so the records must be in the list already, and they are set
    // before Show so that the cells are built with them.
    for (const Case& c : cases)
        list.SetTextUnits(c.id, c.units);
    Show(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(QString::fromLatin1(c.name));
        QTest::keyClick(grid.Grid(), Qt::Key_F2);
        auto* edit = qobject_cast<QLineEdit*>(Editor());
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("abcdefghij"));
        // The limit already holds while typing: with 6 units the letters g to j never enter the
        // field, before Return commits anything.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    grid.Apply();
    for (const Case& c : cases)
        EXPECT_EQ(list.GetString(c.id), QString::fromLatin1(c.kept)) << c.name;
}

TEST_F(PropertyGridTest, ColourCellsAskTheChooser)
{
    CPropertyList list = EveryType();
    Show(list);
    // The chooser takes the place of a colour dialog that would wait for a user. It gets the
    // colour by reference, overwrites it and returns true to accept, and it must be set before F2
    // calls it.
    grid.Grid()->SetColourChooser([](QWidget*, COLORREF& colour) {
        colour = MakeColor(1, 2, 3);
        return true;
    });
    Select(QStringLiteral("Colour"));
    QTest::keyClick(grid.Grid(), Qt::Key_F2);
    grid.Apply();
    // The list returns a signed number, so it is cast to the unsigned colour type before
    // comparing.
    EXPECT_EQ(COLORREF(list.GetInt(10)), MakeColor(1, 2, 3));
    EXPECT_TRUE(list.IsItemModified(10));
}

TEST(PropertyValueTest, AFlatListFindsItemsByNameAlone)
{
    CPropertyList list;
    // No Group record is added, which is what makes the built grid uncategorised.
    list.Add(Record(1, PropertyType::Text, QStringLiteral("Name"), QStringLiteral("x")));
    list.Add(Record(2, PropertyType::Boolean, QStringLiteral("Flag"), QStringLiteral("1")));
    CPropertyValue binding;
    binding.SetList(&list);
    ASSERT_NE(binding.BuildGrid(), nullptr);
    EXPECT_FALSE(binding.IsCategorised());
    // With no categories the category argument has no effect, so a name that exists nowhere still
    // finds the item.
    EXPECT_EQ(binding.GetText(QStringLiteral("any"), QStringLiteral("Name")), QStringLiteral("x"));
    // Another kind reads as nothing and ignores a set.
    EXPECT_EQ(binding.GetInteger(QString(), QStringLiteral("Name")), 0);
    binding.SetCheck(QString(), QStringLiteral("Name"), true, true);
    binding.SetText(QString(), QStringLiteral("Name"), QStringLiteral("y"), true);
    EXPECT_TRUE(binding.Store()->cells[0].IsMarked());
    // Only the Name item was changed through the binding, so the Flag record must come out
    // unmodified.
    binding.Apply();
    EXPECT_EQ(list.GetString(1), QStringLiteral("y"));
    EXPECT_FALSE(list.IsItemModified(2));
}

TEST(ExtUpDownTest, RangeStopsStepsAndRefusesTypedIntegers)
{
    struct Case {
        double minimum, maximum;
        qint64 value;
        const char* typed;
        bool accepted;
        // What Increment and Decrement return when started from `value`: false at the bound that
        // stops the step, so 10 in 0 to 10 cannot go up but can go down.
        bool up, down;
    };
    const Case cases[] = {
        {0, 10, 10, "5", true, false, true},  {0, 10, 0, "11", false, true, false},
        {0, 10, 5, "-1", false, true, true},  {0, 10, 5, "x", false, true, true},
        {3, 3, 3, "99", true, true, true},    // equal bounds set no range
    };
    for (const Case& c : cases) {
        CExtUpDown n;
        n.SetInteger(c.value);
        n.SetRange(c.minimum, c.maximum);
        // Each step works on its own copy, so both start from the same value and `n` is still
        // untouched when the typed text is tried.
        CExtUpDown up = n, down = n;
        EXPECT_EQ(up.Increment(), c.up) << c.typed;
        EXPECT_EQ(down.Decrement(), c.down) << c.typed;
        EXPECT_EQ(n.SetFromText(QString::fromLatin1(c.typed)), c.accepted) << c.typed;
        // Refused text must leave the number as it was: after "11" in the range 0 to 10 it is
        // still 0.
        if (!c.accepted) {
            EXPECT_EQ(n.Integer(), c.value);
        }
    }
}

TEST(PropertiesDlgTest, OkWritesBackCancelDoesNotAndTheExtraButtonEndsWithSix)
{
    for (const int button : {1, 2, 6}) {
        CPropertyList list = EveryType();
        // The last argument is the extra button's text; it is given only in the round that clicks
        // that button.
        CPropertiesDlg dialog(nullptr, 1, 1056, 102059, button == 6 ? 102293 : 0);
        dialog.SetList(&list);
        // exec blocks, so the clicks are queued first and run inside its event loop.
        QTimer::singleShot(0, &dialog, [&dialog, button] {
            CPropertyGridWnd* wnd = dialog.Grid()->Grid();
            wnd->setCurrentItem(wnd->FindItem(QString(), QStringLiteral("Check")), 1);
            // The same edit is made in each round, so the button alone decides whether the list
            // changes.
            QTest::keyClick(wnd, Qt::Key_Space);
            auto* target = qobject_cast<QPushButton*>(FindControl(&dialog, button));
            ASSERT_NE(target, nullptr);
            EXPECT_TRUE(target->isVisible());
            QTest::mouseClick(target, Qt::LeftButton);
        });
        const int result = dialog.exec();
        EXPECT_EQ(result, button == 1 ? int(QDialog::Accepted) : button == 2 ? int(QDialog::Rejected) : 6);
        // Only button 1 writes back; button 6 closes the dialog with its own result and leaves the
        // list as it was.
        EXPECT_EQ(list.IsModified(), button == 1) << button;
    }
}

TEST(PropertiesDlgTest, WithoutTopicOrExtraTextTheirButtonsHideAndLargeSizeGrows)
{
    CPropertyList list = EveryType();
    // The zero third argument leaves out the help topic, the zero fifth the extra text, and the
    // final true asks for the large size.
    CPropertiesDlg dialog(nullptr, 1, 0, 102059, 0, true);
    dialog.SetList(&list);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    EXPECT_FALSE(dialog.HelpButton()->isVisible());
    EXPECT_FALSE(dialog.ExtraButton()->isVisible());
    EXPECT_GE(dialog.width(), 700);
    EXPECT_GE(dialog.height(), 605);
    dialog.reject();
}

}  // namespace
