// The coding options dialog: the code chosen from the quick codes, the
// weight, and the extent whose amounts only the third choice takes.

#include "common/eventwait.h"
#include "app/codingoptionsdlg.h"
#include "common/screenshots.h"
#include "common/testutil.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test an open string table and a profile path of its own. The helpers work the dialog
// through its controls, and the tests compare the public fields set before show() with what OK
// leaves in them.
class CodingOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        // The profile lies in the test's own directory, so a user's settings are neither read nor
        // changed. TearDown resets the whole global, or the next test would start with this path.
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
    }
    void TearDown() override
    {
        g_pStringStore->Close();
        g_program = {};
    }
    static void Fill(CCodingOptionsDlg& dialog)
    {
        // Ids and names belong together by position: "Garden\\Roses" in third place stands for
        // code 12. The preset text differs from "Bees" only in case, which the first test relies
        // on.
        dialog.m_codeIds = {7, 9, 12};
        dialog.m_codeNames = {QStringLiteral("Honey"), QStringLiteral("Bees"), QStringLiteral("Garden\\Roses")};
        dialog.m_codeText = QStringLiteral("BEES");
    }
    static void Show(CCodingOptionsDlg& dialog)
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    }
    // Null when the control is of another class than T; the callers use the result without asking.
    template <typename T>
    static T* Control(CCodingOptionsDlg& dialog, int id)
    {
        return qobject_cast<T*>(FindControl(&dialog, id));
    }
    static void ClickOk(CCodingOptionsDlg& dialog)
    {
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
    }
    /// Clicks a radio button on its mark, where a click always lands.
    static void ClickRadio(CCodingOptionsDlg& dialog, int id)
    {
        QRadioButton* radio = Control<QRadioButton>(dialog, id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    // Replaces the whole value by typing. No Tab follows, so the checks read the field while it
    // still has the focus.
    static void TypeInto(QSpinBox* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    testutil::TempDir dir;
};

TEST_F(CodingOptions, TheChosenCodeAndTheTypedWeightComeBackOnOk)
{
    CCodingOptionsDlg dialog(nullptr, false);
    Fill(dialog);
    dialog.m_weight = 60;
    Show(dialog);
    QComboBox* combo = dialog.CodeCombo();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Bees")) << "matched without regard to case";
    EXPECT_EQ(dialog.WeightField()->value(), 60);

    // The third code picked with the keys, and a weight typed in.
    combo->setFocus();
    // "Bees" is entry 1, so one step down reaches entry 2, and OK turns that position into id 12.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Garden\\Roses"));
    TypeInto(dialog.WeightField(), QStringLiteral("35"));
    ClickOk(dialog);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_selectedCode, 12);
    EXPECT_EQ(dialog.m_weight, 35);
}

TEST_F(CodingOptions, AnUnknownCodeTextSelectsTheFirstEntryAndNoEntriesGiveNoCode)
{
    CCodingOptionsDlg dialog(nullptr, false);
    Fill(dialog);
    // No name matches, so the dialog falls back to entry 0 and OK returns its id, 7.
    dialog.m_codeText = QStringLiteral("Wasps");
    Show(dialog);
    EXPECT_EQ(dialog.CodeCombo()->currentText(), QStringLiteral("Honey"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.m_selectedCode, 7);

    CCodingOptionsDlg empty(nullptr, false);
    // Preset to 9 to show that OK overwrites it: without entries the result is 0, not the value
    // left from before.
    empty.m_selectedCode = 9;
    Show(empty);
    ClickOk(empty);
    EXPECT_EQ(empty.m_selectedCode, 0);
}

TEST_F(CodingOptions, TheWeightFieldTakesNothingAbove100OrBelow0)
{
    CCodingOptionsDlg dialog(nullptr, false);
    Fill(dialog);
    Show(dialog);
    TypeInto(dialog.WeightField(), QStringLiteral("150"));
    // Only the range is checked, not an exact value, because a spin box may refuse a key instead
    // of cutting the number: typing 150 can leave 15.
    EXPECT_LE(dialog.WeightField()->value(), 100);
    TypeInto(dialog.WeightField(), QStringLiteral("-5"));
    EXPECT_GE(dialog.WeightField()->value(), 0);
    ClickOk(dialog);
    EXPECT_GE(dialog.m_weight, 0);
    EXPECT_LE(dialog.m_weight, 100);
}

// The second constructor argument decides on the extent. With false its five controls are hidden
// and Help is shown; with true, as the next test checks, Help is hidden.
TEST_F(CodingOptions, WithoutTheExtentItsControlsAreHiddenAndHelpIsOffered)
{
    CCodingOptionsDlg dialog(nullptr, false);
    Fill(dialog);
    Show(dialog);
    for (const int id : {CCodingOptionsDlg::ExtentFirst, CCodingOptionsDlg::ExtentSecond,
                         CCodingOptionsDlg::ExtentThird, CCodingOptionsDlg::MinusEdit, CCodingOptionsDlg::PlusEdit})
        EXPECT_FALSE(FindControl(&dialog, id)->isVisible()) << id;
    EXPECT_TRUE(FindControl(&dialog, CCodingOptionsDlg::HelpButton)->isVisible());
}

TEST_F(CodingOptions, TheAmountsWaitForTheThirdExtent)
{
    CCodingOptionsDlg dialog(nullptr, true);
    Fill(dialog);
    // The extent counts from 0, so 1 is the second choice and 2 the third.
    dialog.m_extent = 1;
    dialog.m_minus = 2;
    dialog.m_plus = 3;
    Show(dialog);
    EXPECT_FALSE(FindControl(&dialog, CCodingOptionsDlg::HelpButton)->isVisible());
    auto* minus = Control<QSpinBox>(dialog, CCodingOptionsDlg::MinusEdit);
    auto* plus = Control<QSpinBox>(dialog, CCodingOptionsDlg::PlusEdit);
    EXPECT_TRUE(Control<QRadioButton>(dialog, CCodingOptionsDlg::ExtentSecond)->isChecked());
    EXPECT_FALSE(minus->isEnabled());
    EXPECT_FALSE(plus->isEnabled());

    ClickRadio(dialog, CCodingOptionsDlg::ExtentThird);
    ASSERT_TRUE(minus->isEnabled());
    ASSERT_TRUE(plus->isEnabled());
    TypeInto(minus, QStringLiteral("4"));
    TypeInto(plus, QStringLiteral("1"));
    // Going to the first choice and back switches the amounts off and on again. The typed 4 and 1
    // must survive that, as OK returns them at the end.
    ClickRadio(dialog, CCodingOptionsDlg::ExtentFirst);
    EXPECT_FALSE(minus->isEnabled());
    ClickRadio(dialog, CCodingOptionsDlg::ExtentThird);
    ClickOk(dialog);

    EXPECT_EQ(dialog.m_extent, 2);
    EXPECT_EQ(dialog.m_minus, 4);
    EXPECT_EQ(dialog.m_plus, 1);
}

TEST_F(CodingOptions, LooksAsRecorded)
{
    CCodingOptionsDlg dialog(nullptr, true);
    Fill(dialog);
    // The third extent is chosen so that the picture shows the amounts switched on.
    dialog.m_weight = 80;
    dialog.m_extent = 2;
    Show(dialog);
    EXPECT_TRUE(testutil::MatchesReferenceImage(
        &dialog, testutil::DataPath(QStringLiteral("screenshots/app/codingoptions.png"))));
}

}  // namespace
