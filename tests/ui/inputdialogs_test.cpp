// The small input dialogs: limits while typing, on leaving a field and on
// OK; trimmed texts; the title popup's placement and drag; the user list.

#include "common/eventwait.h"
#include "common/testutil.h"
#include "ui/numberentrydlg.h"
#include "ui/richtextinputdlg.h"
#include "ui/titleeditpopup.h"
#include "ui/usernamedlg.h"
#include "ui/weightrangedlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Shows each input dialog without running its own event loop, types into its fields, then leaves
// or confirms them and checks what the dialog hands back. A window is activated before retype is
// used on it, because focus and Tab handling depend on the active window. Limits are tested along
// two routes, leaving a field with Tab and confirming with Enter straight after typing, since the
// second gives the field no separate step of being left. Dialog results are read directly after
// the key or click that closes the dialog.
void activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, testutil::kEventWaitMs));
}

/// Replaces the field's text by typing, as a user does.
void retype(QWidget* field, const QString& text)
{
    field->setFocus();
    // The old text is selected first, so the typed text replaces it instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

}  // namespace

TEST(NumberEntryDlg, ValuesOutsideTheLimitsNeverPass)
{
    struct Case {
        // Chooses the limits: with 1 the cases expect values from 20 to 10000, with 0 they accept
        // 0 and 100.
        int rangeSwitch;
        const char* typed;
        int afterLeaving;
    };
    // A value too small is raised on leaving, 5 to 20. One too large is stopped while typing: of
    // "100000" the field keeps "10000".
    const std::vector<Case> cases = {
        {1, "5", 20},
        {1, "100000", 10000},   // the last digit cannot be typed
        {1, "640", 640},
        {0, "0", 0},
        {0, "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The start values differ from every expected result, so an unchanged field would fail the
        // case.
        NumberEntryDlg dlg(c.rangeSwitch == 1 ? 80 : 50, c.rangeSwitch);
        activate(&dlg);
        retype(dlg.Edit(), QString::fromLatin1(c.typed));
        QTest::keyClick(dlg.Edit(), Qt::Key_Tab);
        EXPECT_EQ(dlg.Edit()->value(), c.afterLeaving);
    }

    // Enter right after typing: OK must not take the value unchecked.
    NumberEntryDlg dlg(80, 1);
    activate(&dlg);
    retype(dlg.Edit(), QStringLiteral("5"));
    QTest::keyClick(dlg.Edit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The 5 is raised to 20 and the dialog accepted; it is neither refused nor handed back as
    // typed.
    EXPECT_EQ(dlg.Value(), 20);
}

TEST(RichTextInputDlg, TextComesBackTrimmedAndAtMost127Characters)
{
    CRichTextInputDlg dlg;
    dlg.SetText(QStringLiteral("old"));
    activate(&dlg);
    EXPECT_EQ(dlg.Edit()->text(), "old");
    retype(dlg.Edit(), QStringLiteral("  new name \t"));
    QTest::keyClick(dlg.Edit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Only the blanks around the text are dropped; the one between the words stays.
    EXPECT_EQ(dlg.Text(), "new name");

    CRichTextInputDlg2 second;
    second.SetTitle(QStringLiteral("Rename"));
    activate(&second);
    EXPECT_EQ(second.windowTitle(), "Rename");
    // Typing stops at the limit: of 200 characters the first 127 stay. The second dialog is held
    // to the same constant as the first.
    retype(second.Edit(), QString(200, QLatin1Char('x')));
    EXPECT_EQ(second.Edit()->text().size(), CRichTextInputDlg::kMaxLength);
    // The first variant has no help; the second has.
    const auto visibleHelp = [](const QDialog& d) {
        for (const QPushButton* b : d.findChildren<QPushButton*>())
            if (b->isVisible() && b->text().contains(QStringLiteral("Help")))
                return true;
        return false;
    };
    EXPECT_FALSE(visibleHelp(dlg));
    EXPECT_TRUE(visibleHelp(second));
}

TEST(TitleEditPopup, StaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 700);
    const QSize size(200, CTitleEditPopup::kHeight);
    struct Case {
        const char* name;
        int x, y, fallbackY;
        QPoint expected;
    };
    // The left edge is x plus the offset of 10, kept 5 pixels off the sides: 950 becomes 1000 -
    // 200 - 5 = 795, and -40 gives -30, which becomes 5. A popup at 690 with height 28 would end
    // at 718, below 700, so its bottom edge goes to the fallback: 650 - 28 = 622. A fallbackY of 0
    // means none was given.
    const std::vector<Case> cases = {
        {"inside", 100, 100, 50, QPoint(110, 100)},
        {"past the right edge", 950, 100, 50, QPoint(1000 - 200 - 5, 100)},
        {"left of the screen", -40, 100, 50, QPoint(5, 100)},
        {"past the bottom", 100, 690, 650, QPoint(110, 650 - 28)},
        // No fallback given: the popup stays at the bottom edge, not above the top.
        {"past the bottom without a fallback", 100, 690, 0, QPoint(110, 700 - 28)},
        {"above the top", 100, -30, 50, QPoint(110, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTitleEditPopup::Placement p;
        p.x = c.x;
        p.y = c.y;
        p.fallbackY = c.fallbackY;
        EXPECT_EQ(CTitleEditPopup::PlaceOnScreen(p, size, 10, screen), c.expected);
    }
}

TEST(TitleEditPopup, OkTakesOnlyANumberInRangeAndTheFreeAreaDrags)
{
    CTitleEditPopup::Placement p;
    p.x = 100;
    p.y = 100;
    p.fallbackY = 80;
    p.caption = QStringLiteral("Width");
    CTitleEditPopup popup(p);
    popup.SetValue(3);
    activate(&popup);
    EXPECT_EQ(popup.height(), CTitleEditPopup::kHeight);

    for (const char* refused : {"99999999", ""}) {
        SCOPED_TRACE(refused);
        retype(popup.Edit(), QString::fromLatin1(refused));
        QTest::mouseClick(popup.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(popup.isVisible());
        // Rejected is also a dialog's result before it is closed, so the visibility check above is
        // what shows that the popup stayed open.
        EXPECT_EQ(popup.result(), QDialog::Rejected);
    }
    retype(popup.Edit(), QStringLiteral("12.5"));
    const QPoint before = popup.pos();
    // The points are relative to the popup, and the press goes to the popup itself, not to a
    // child. From (3, 3) to (33, 13) is a move of 30 and 10, which the popup's position must
    // follow.
    QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(&popup, QPoint(33, 13));
    QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(33, 13));
    EXPECT_EQ(popup.pos(), before + QPoint(30, 10));
    QTest::mouseClick(popup.OkButton(), Qt::LeftButton);
    EXPECT_EQ(popup.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(popup.Value(), 12.5);
}

// On leaving, the field just edited gives way to the other one. With 20 and 50, a lower weight of
// 70 becomes 50; later, with a lower weight of 30, an upper of 10 becomes 30.
TEST(WeightRangeDlg, TheLowerWeightNeverPassesTheUpper)
{
    CWeightRangeDlg dlg(nullptr, 20, 50);
    activate(&dlg);
    retype(dlg.LowerEdit(), QStringLiteral("70"));
    QTest::keyClick(dlg.LowerEdit(), Qt::Key_Tab);
    EXPECT_EQ(dlg.LowerEdit()->value(), 50);
    retype(dlg.LowerEdit(), QStringLiteral("30"));
    // Typing into the upper field takes the focus from the lower one, so the 30 is settled without
    // a Tab.
    retype(dlg.UpperEdit(), QStringLiteral("10"));
    QTest::keyClick(dlg.UpperEdit(), Qt::Key_Tab);
    EXPECT_EQ(dlg.UpperEdit()->value(), 30);

    // Typed and confirmed at once: the upper is taken for both.
    retype(dlg.LowerEdit(), QStringLiteral("90"));
    QTest::keyClick(dlg.LowerEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The 90 was typed against an upper weight of 30, so both come back as 30.
    EXPECT_EQ(dlg.Lower(), 30);
    EXPECT_EQ(dlg.Upper(), 30);
}

TEST(WeightRangeDlg, AnUpperBelowTheLowerConfirmedAtOnceIsTakenForBoth)
{
    CWeightRangeDlg dlg(nullptr, 20, 60);
    activate(&dlg);
    retype(dlg.LowerEdit(), QStringLiteral("50"));
    QTest::keyClick(dlg.LowerEdit(), Qt::Key_Tab);
    retype(dlg.UpperEdit(), QStringLiteral("20"));
    // Enter works differently from Tab here. Tab would raise the upper 20 to the lower 50, while
    // confirming at once keeps the upper and brings the lower down to 20.
    QTest::keyClick(dlg.UpperEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Lower(), 20);
    EXPECT_EQ(dlg.Upper(), 20);
}

TEST(UserNameDlg, TheCurrentUserIsListedOnce)
{
    struct Case {
        const char* name;
        QStringList known;
        QString current;
        QStringList listed;
        QString chosen;
    };
    // Names are compared without regard to case and the known spelling wins: "anna" selects "Anna"
    // and adds no entry. An unknown name such as "Carl" is added behind the known ones and chosen.
    const std::vector<Case> cases = {
        {"differs in case", {"Anna", "Ben"}, "anna", {"Anna", "Ben"}, "Anna"},
        {"unknown", {"Anna"}, "Carl", {"Anna", "Carl"}, "Carl"},
        {"none yet", {}, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserNameDlg dlg(c.known, c.current);
        activate(&dlg);
        QTest::keyClick(dlg.Combo(), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.KnownUsers(), c.listed);
        EXPECT_EQ(dlg.CurrentUser(), c.chosen);
    }

    CUserNameDlg typed({"Anna"}, "Anna");
    activate(&typed);
    // The text goes into the combo's inner line edit, while Enter is sent to the combo itself,
    // whose dialog must then take the typed name although it is not in the list.
    retype(typed.Combo()->lineEdit(), QStringLiteral("Dora"));
    QTest::keyClick(typed.Combo(), Qt::Key_Return);
    EXPECT_EQ(typed.CurrentUser(), "Dora");
}
