// The limit of a line edit: it takes no more units than its field keeps,
// and never half of a character of two units, however the text comes in.

#include "common/eventwait.h"
#include "common/testutil.h"
#include "ui/lineeditlimit.h"
#include "ui/redit4list.h"
#include "ui/richtextinputdlg.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

/// U+1F600, two UTF-16 units.
const QString kTwoUnits = QString::fromUcs4(U"\U0001F600");

/// One way text comes into the edit at its cursor.
struct Arrival {
    const char* name;
    // Must bring the text in at the cursor as it stands, since the test sets the position
    // beforehand and computes the expected text from it.
    std::function<void(QLineEdit&, const QString&)> bring;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<Arrival>& Arrivals()
{
    static const std::vector<Arrival> arrivals = {
        {"typed",
         [](QLineEdit& edit, const QString& text) {
             // One key event carries both units together; a click for each unit would already
             // split the character.
             QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, text, Qt::NoModifier);
         }},
        {"pasted",
         [](QLineEdit& edit, const QString& text) {
             // The clipboard is shared by the whole program, so it is filled right before the
             // paste that reads it.
             QApplication::clipboard()->setText(text);
             QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
         }},
        {"from an input method",
         [](QLineEdit& edit, const QString& text) {
             QInputMethodEvent event;
             event.setCommitString(text);
             QApplication::sendEvent(&edit, &event);
         }},
        {"inserted by the program", [](QLineEdit& edit, const QString& text) { edit.insert(text); }},
    };
    return arrivals;
}

/// An editor that carries a limit, made as its owner makes it, with the
/// units it takes.
struct LimitedEditor {
    const char* name;
    // The limit in UTF-16 units, from which the test works out how much text to fill in first.
    int units;
    // The edit returned may lie deep inside its owner, but the owner must be a child of the
    // window, or Remove would not find where to stop.
    std::function<QLineEdit*(QWidget& window)> make;
};

const std::vector<LimitedEditor>& Editors()
{
    static const std::vector<LimitedEditor> editors = {
        {"a line edit", 8,
         [](QWidget& window) {
             auto* edit = new QLineEdit(&window);
             LimitLineEdit(edit, 8);
             return edit;
         }},
        {"a line edit with a validator of its own", 8,
         [](QWidget& window) {
             auto* edit = new QLineEdit(&window);
             edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^|]*")), edit));
             // Applied after the validator is set, so this entry shows that the limit keeps a
             // validator it finds on the edit.
             LimitLineEdit(edit, 8);
             return edit;
         }},
        {"the rename editor", 8,
         [](QWidget& window) {
             auto* editor = new CREdit4List;
             EXPECT_TRUE(editor->Create(&window, nullptr, QRect(0, 0, 200, 22), QString(), 8, 0));
             return editor->findChild<QLineEdit*>();
         }},
        {"the short text dialog", CRichTextInputDlg::kMaxLength,
         [](QWidget& window) {
             auto* dialog = new CRichTextInputDlg(&window);
             // Makes the dialog an ordinary child instead of a window of its own, so the test
             // window stays active. Changing the flags hides a widget, hence show afterwards.
             dialog->setWindowFlags(Qt::Widget);
             dialog->show();
             return dialog->Edit();
         }},
    };
    return editors;
}

class LineEditLimit : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testutil::kEventWaitMs));
    }
    /// Deletes what the editor was made with.
    void Remove(QLineEdit* edit)
    {
        // Climbs from the edit to the widget directly below the window and deletes that, which
        // takes the edit with it. For a plain line edit the loop does not run and the edit itself
        // is deleted. The caller's pointer is dangling afterwards.
        QWidget* made = edit;
        while (made->parentWidget() && made->parentWidget() != &window)
            made = made->parentWidget();
        delete made;
    }

    // Parent of what the editors are made of, so it also deletes an editor left behind by a failed
    // assertion.
    QWidget window;
};

}  // namespace

TEST_F(LineEditLimit, ACharacterOfTwoUnitsIsTakenWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        int roomLeft;        // units free before the character comes
        int cursor;          // where it comes: -1 at the end
        bool taken;
    };
    // With a limit of 8 and one unit left, 7 letters plus 2 units make 9, so the text must stay
    // unchanged; with two left, 6 + 2 = 8 just fits. In the middle, the letters behind the cursor
    // must not be pushed out to make room.
    const Case cases[] = {
        {"one unit left at the end", 1, -1, false},
        {"one unit left, in the middle", 1, 1, false},
        {"two units left", 2, -1, true},
    };
    for (const LimitedEditor& editor : Editors()) {
        for (const Arrival& arrival : Arrivals()) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(editor.name) + ", " + arrival.name + ", " + c.name);
                QLineEdit* edit = editor.make(window);
                ASSERT_NE(edit, nullptr);
                // Pasting and typing are sent to the edit as the focused field.
                edit->setFocus();
                const QString before(editor.units - c.roomLeft, u'a');
                edit->setText(before);
                // The position is set explicitly, with -1 turned into the end of the text.
                edit->setCursorPosition(c.cursor < 0 ? int(before.size()) : c.cursor);
                arrival.bring(*edit, kTwoUnits);
                QString expected = before;
                if (c.taken)
                    expected.insert(c.cursor < 0 ? before.size() : c.cursor, kTwoUnits);
                EXPECT_EQ(edit->text(), expected);
                EXPECT_FALSE(testutil::HasHalfCharacter(edit->text()));
                EXPECT_LE(edit->text().size(), editor.units);
                // Each round removes its editor, so the next one starts in an empty window.
                Remove(edit);
            }
        }
    }
}

TEST_F(LineEditLimit, TextStopsAtTheLimitAndTheEditsOwnValidatorStillDecides)
{
    // Picks the second entry, the one with its own validator, so this test depends on the order in
    // Editors.
    QLineEdit* edit = Editors().at(1).make(window);
    edit->setFocus();
    // The bar is refused by the validator and uses up no room, so "ab" and "cdefgh" fill the 8
    // units and "ijkl" is dropped.
    QTest::keyClicks(edit, QStringLiteral("ab|cdefghijkl"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcdefgh"));
    // A text set longer than the limit ends before the character it would cut.
    edit->setText(QStringLiteral("abcdefg") + kTwoUnits + QStringLiteral("h"));
    // The text has 7 + 2 + 1 = 10 units, and a cut at 8 would split the character. It ends at 7
    // instead, and the "h" behind is not moved up into the free unit.
    EXPECT_EQ(edit->text(), QStringLiteral("abcdefg"));
    Remove(edit);
}
