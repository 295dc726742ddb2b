// The new-code dialog and the object combo box, used as a user does.

#include "panes/newcodedlg.h"
#include "panes/objcombobox.h"

#include "common/screenshots.h"
#include "document/docfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gmock/gmock.h>

namespace {

// Gives each test a new project holding one code, "Emotions". A test that hands its key to the
// dialog as m_parentCode makes a subcode; a test that leaves m_parentCode alone makes a top-level
// code.
class NewCodeDialog : public doctest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        parent = AddCode(QStringLiteral("Emotions"), 0, 3);
    }
    // The cast is unchecked, so the control with id 1 must be a push button.
    QPushButton* Ok(CNewCodeDlg& dialog) { return static_cast<QPushButton*>(FindControl(&dialog, 1)); }

    // Key of "Emotions"; 0 until SetUp has run.
    qint32 parent = 0;
};

TEST_F(NewCodeDialog, ATopLevelCodeIsGreenAndCannotInherit)
{
    CNewCodeDlg dialog;
    dialog.m_pDoc = &doc;
    dialog.show();
    EXPECT_FALSE(dialog.InheritBox()->isEnabled());
    EXPECT_TRUE(dialog.ColourButton()->isEnabled());
    // A COLORREF holds blue, green and red from the high byte down, so 0x008000 is green at 128
    // with no red or blue.
    EXPECT_EQ(dialog.m_color, 0x008000u);
    // The blanks around both texts are typed on purpose: the results must come back trimmed.
    QTest::keyClicks(dialog.NameField(), QStringLiteral("  Places  "));
    QTest::keyClicks(dialog.MemoField(), QStringLiteral(" where it happened  "));
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_name, QStringLiteral("Places"));
    EXPECT_EQ(dialog.m_memo, QStringLiteral("where it happened"));
}

TEST_F(NewCodeDialog, ASubcodeTakesItsParentsColourUntilUnticked)
{
    CNewCodeDlg dialog;
    dialog.m_pDoc = &doc;
    dialog.m_parentCode = parent;
    int offered = 0;
    // Answers in place of a colour picker: it counts its calls, checks that the parent's colour is
    // listed as used, and returns true with a new colour for the dialog to take over.
    dialog.SetColourChooser([&](QWidget*, COLORREF& colour, const QList<COLORREF>& used) {
        ++offered;
        EXPECT_TRUE(used.contains(doc.GetItemColor(ObjectKind::Codes, parent)));
        colour = 0x123456;
        return true;
    });
    dialog.show();
    const COLORREF parentColour = doc.GetItemColor(ObjectKind::Codes, parent);
    EXPECT_TRUE(dialog.InheritBox()->isChecked());
    EXPECT_FALSE(dialog.ColourButton()->isEnabled());
    EXPECT_EQ(dialog.m_color, parentColour);
    // A check box reacts only on its indicator and label, and the widget may be wider than both,
    // so the click goes near the left edge instead of the centre.
    QTest::mouseClick(dialog.InheritBox(), Qt::LeftButton, {}, QPoint(5, dialog.InheritBox()->height() / 2));
    EXPECT_TRUE(dialog.ColourButton()->isEnabled());
    // Unticking only frees the choice; the parent's colour stays until another is picked.
    EXPECT_EQ(dialog.m_color, parentColour);
    QTest::mouseClick(dialog.ColourButton(), Qt::LeftButton);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(dialog.m_color, 0x123456u);
}

TEST_F(NewCodeDialog, ANameInUseKeepsTheDialogOpen)
{
    CNewCodeDlg dialog;
    dialog.m_names = {QStringLiteral("joy"), QStringLiteral("fear")};
    dialog.show();
    // Matches "joy" only after trimming and without regard to case.
    QTest::keyClicks(dialog.NameField(), QStringLiteral(" JOY "));
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // Asserted, not expected, because first() below needs a list that is not empty.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), LoadString(5791));
    dialog.NameField()->clear();
    // Begins with the used name "joy" but is accepted, since whole names are compared.
    QTest::keyClicks(dialog.NameField(), QStringLiteral("Joyful"));
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_name, QStringLiteral("Joyful"));
}

TEST_F(NewCodeDialog, AnEmptyNameClosesWithNothingToMake)
{
    CNewCodeDlg dialog;
    dialog.m_names = {QStringLiteral("joy")};
    dialog.show();
    QTest::keyClicks(dialog.NameField(), QStringLiteral("   "));
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
    // Accepted does not mean there is a code to make: a caller must also test m_name for being
    // empty.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.m_name.isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(NewCodeDialog, LooksAsRecorded)
{
    CNewCodeDlg dialog;
    dialog.m_pDoc = &doc;
    dialog.m_parentCode = parent;
    dialog.show();
    // A fixed size keeps the picture comparable with the recorded one.
    dialog.resize(320, 300);
    QTest::keyClicks(dialog.NameField(), QStringLiteral("Joy"));
    EXPECT_TRUE(testutil::MatchesReferenceImage(&dialog, testutil::DataPath(QStringLiteral("screenshots/panes/newcode.png"))));
}

TEST(ObjComboBox, SlotsKeepTextsAndValuesTogether)
{
    CObjComboBox combo;
    EXPECT_EQ(combo.InsertItem(-1, QStringLiteral("Anna"), 11), 0);
    EXPECT_EQ(combo.InsertItem(-1, QStringLiteral("Ben"), 22), 1);
    EXPECT_EQ(combo.InsertItem(-1, QStringLiteral("Cleo"), 33), 2);
    // Anna, Ben and Cleo hold slots 0, 1 and 2. Removing Ben frees slot 1 but cannot shorten the
    // slots, as Cleo still uses slot 2.
    combo.DeleteItem(1);
    EXPECT_EQ(combo.SlotCount(), 3) << "a middle slot is freed in place";
    // The freed slot is taken again; the others keep their values.
    EXPECT_EQ(combo.InsertItem(0, QStringLiteral("Dora"), 44), 0);
    EXPECT_EQ(combo.SlotCount(), 3);
    // The entries now read Dora, Anna, Cleo and use slots 1, 0 and 2, so an entry's position must
    // not be taken for its slot.
    EXPECT_EQ(combo.GetItemValue(0), 44u);
    EXPECT_EQ(combo.GetItemValue(1), 11u);
    EXPECT_EQ(combo.GetItemValue(2), 33u);
    EXPECT_EQ(combo.ComboBoxItemText(2), QStringLiteral("Cleo"));
    // Positions outside the entries answer 0 or an empty text, so a stored value of 0 looks the
    // same as no entry.
    EXPECT_EQ(combo.GetItemValue(3), 0u);
    EXPECT_EQ(combo.GetItemValue(-1), 0u);
    EXPECT_TRUE(combo.ComboBoxItemText(7).isEmpty());
    // The entry of the last slot takes its slot along.
    combo.DeleteItem(2);
    EXPECT_EQ(combo.SlotCount(), 2);
    combo.ComboBoxReset();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.SlotCount(), 0);
}

TEST(ObjComboBox, ASortedComboOrdersWithoutCaseAndTheEditPartAnswersWithoutSelection)
{
    CObjComboBox combo;
    combo.SetSorted(true);
    combo.setEditable(true);
    for (const char* name : {"beta", "Alpha", "gamma"})
        combo.InsertItem(-1, QString::fromLatin1(name), 1);
    // Sorting overrides the insert position: "beta" went in first but stands second.
    EXPECT_EQ(combo.ComboBoxItemText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(combo.ComboBoxItemText(1), QStringLiteral("beta"));
    EXPECT_EQ(combo.ComboBoxItemText(2), QStringLiteral("gamma"));
    combo.setCurrentIndex(-1);
    combo.show();
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("typed"));
    combo.setCurrentIndex(-1);
    // Set after the index, because setCurrentIndex(-1) empties the edit part of an editable combo
    // box.
    combo.setEditText(QStringLiteral("typed"));
    EXPECT_EQ(combo.GetCurrentText(), QStringLiteral("typed"));
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.GetCurrentText(), QStringLiteral("beta"));
}

}  // namespace
