// The rich-text editor window: read-only with its editing and format
// commands disabled, Copy following the selection, and the handlers acting
// when a command reaches the window.
#include "common/eventwait.h"
#include "ui/richtexteditorwnd.h"

#include "common/screenshots.h"
#include "common/testutil.h"
#include "ui/richeditwnd.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLocale>
#include <QLineEdit>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Only "Monday" is bold, so a selection in "notice" starts out plain. The tests count characters
// in the resulting text: "The " takes 0 to 3 and "notice" 4 to 9.
const QByteArray kNotice("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 The notice says: meet on "
                         "\\b Monday\\b0  at nine.\\par Bring the consent forms.\\par}");

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(420, 160);
        window.Editor()->StreamInRtf(&kNotice, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::kEventWaitMs));
    }

    // Gives false both for a disabled action and for a command that has no action on the toolbar.
    // A true result therefore proves more than a false one.
    bool Enabled(int command) const
    {
        QAction* action = window.ToolBar()->Action(command);
        return action && action->isEnabled();
    }

    RichTextEditorWnd window;
};

TEST_F(EditorWindow, IsReadOnlyWithOnlyCopyAndColourEnabled)
{
    EXPECT_TRUE(window.Editor()->isReadOnly());
    EXPECT_EQ(window.Editor()->property("controlId").toInt(), RichTextEditorWnd::kEditorId);
    // The toolbar takes the top 27 pixels and the editor gets all the rest, 133 of the 160 pixels
    // set in SetUp.
    EXPECT_EQ(window.Editor()->geometry(), QRect(0, 27, 420, 160 - 27));
    const QList<int> formatting = {kEditorBold,        kEditorItalic,     kEditorUnderline, kEditorTimeStamp,
                                   kEditorAlignLeft,   kEditorAlignCenter, kEditorAlignRight, kEditorBullets,
                                   kEditorNumbering,   kEditorIndentLess, kEditorIndentMore, kEditorLineSpacing,
                                   kEditorCut,         kEditorPaste};
    // Every check runs with and without a selection, to show that Copy is the one command here
    // whose state follows it. The colour button stays enabled in both rounds.
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "with a selection" : "without a selection");
        window.Editor()->SetSel(0, selected ? 10 : 0);
        for (int command : formatting)
            EXPECT_FALSE(Enabled(command)) << command;
        EXPECT_EQ(Enabled(kEditorCopy), selected);
        EXPECT_TRUE(window.ToolBar()->ColourButton()->isEnabled());
        EXPECT_FALSE(window.ToolBar()->SizeField()->isEnabled());
        EXPECT_FALSE(window.ToolBar()->FaceField()->isEnabled());
    }
    // Copy is a real click on its button.
    QApplication::clipboard()->clear();
    // The end of a selection is exclusive: 4 to 10 covers the six letters of "notice". The
    // clipboard was emptied first, so the text found below can only come from this click.
    window.Editor()->SetSel(4, 10);
    QTest::mouseClick(window.ToolBar()->widgetForAction(window.ToolBar()->Action(kEditorCopy)), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("notice"));
    // Typing changes nothing.
    const QString before = window.Editor()->toPlainText();
    window.Editor()->setFocus();
    QTest::keyClicks(window.Editor(), QStringLiteral("xyz"));
    EXPECT_EQ(window.Editor()->toPlainText(), before);
}

TEST_F(EditorWindow, PaintsAsRecorded)
{
    // An empty selection at the start keeps a highlight out of the picture that is compared.
    window.Editor()->SetSel(0, 0);
    EXPECT_TRUE(testutil::MatchesReferenceImage(&window, testutil::DataPath(QStringLiteral("screenshots/rich_text_editor.png"))));
}

TEST_F(EditorWindow, ColourChoiceColoursTheSelection)
{
    window.Editor()->SetSel(4, 10);
    // Called directly, as the toolbar's colour choice would arrive. It changes the format although
    // the editor is read-only to the user.
    window.OnColourChanged(QColor(200, 0, 0));
    EXPECT_EQ(window.ToolBar()->CurrentColour(), QColor(200, 0, 0));
    // With no selection, a text cursor reports the format of the character before it. Position 6
    // reads character 5, well inside the coloured range of 4 to 10.
    window.Editor()->SetSel(6, 6);
    EXPECT_EQ(window.Editor()->textCursor().charFormat().foreground().color(), QColor(200, 0, 0));
}

TEST_F(EditorWindow, GetRtfOfAnEmptyTextIsEmpty)
{
    // Filled beforehand to show that GetRtf replaces what the caller's array holds, and for an
    // empty text leaves it empty rather than returning a bare RTF frame.
    QByteArray rtf("stale");
    window.Editor()->SetText(QStringLiteral(""));
    window.GetRtf(rtf);
    EXPECT_TRUE(rtf.isEmpty());
    window.Editor()->StreamInRtf(&kNotice, false);
    window.GetRtf(rtf);
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.contains("Monday"));
}

TEST_F(EditorWindow, FormattingHandlersActWhenACommandArrives)
{
    QSignalSpy changed(&window, &RichTextEditorWnd::TextChanged);
    window.Editor()->SetSel(4, 10);
    // The toolbar action for this command is disabled, but OnCommand does not go by that: a
    // command that reaches the window is carried out. The commands in this test build on each
    // other's results, so their order matters.
    window.OnCommand(kEditorBold);
    RichEditCharFormat format;
    ASSERT_TRUE(window.GetSelectionCharFormat(format));
    EXPECT_TRUE(format.effects & kCharBold);
    // Bold is a toggle on the same selection, so the second command has to clear the effect bit
    // that the first one set.
    window.OnCommand(kEditorBold);
    window.GetSelectionCharFormat(format);
    EXPECT_FALSE(format.effects & kCharBold);

    // Numbering on a bulleted paragraph numbers it; the same command again
    // takes the numbers off.
    window.OnCommand(kEditorBullets);
    ASSERT_TRUE(window.Editor()->textCursor().currentList());
    EXPECT_EQ(window.Editor()->textCursor().currentList()->format().style(), QTextListFormat::ListDisc);
    window.OnCommand(kEditorNumbering);
    ASSERT_TRUE(window.Editor()->textCursor().currentList());
    EXPECT_EQ(window.Editor()->textCursor().currentList()->format().style(), QTextListFormat::ListDecimal);
    window.OnCommand(kEditorNumbering);
    // A paragraph outside any list has no current list, so the null pointer shows that the numbers
    // and the list itself are gone.
    EXPECT_FALSE(window.Editor()->textCursor().currentList());

    // Indenting less at the left edge keeps the text in the window.
    window.OnCommand(kEditorIndentLess);
    // The margin stops at 0 instead of going negative, which would push the text out past the left
    // edge.
    EXPECT_EQ(window.Editor()->textCursor().blockFormat().leftMargin(), 0);
    window.OnCommand(kEditorIndentMore);
    EXPECT_GT(window.Editor()->textCursor().blockFormat().leftMargin(), 30);

    window.OnCommand(kEditorSpacing25);
    // The spacing commands exclude one another: checking one clears the others' mark, here that of
    // kEditorSpacing10. The paragraph stores this choice as a line height of 250.
    EXPECT_TRUE(window.ToolBar()->Action(kEditorSpacing25)->isChecked());
    EXPECT_FALSE(window.ToolBar()->Action(kEditorSpacing10)->isChecked());
    EXPECT_EQ(window.Editor()->textCursor().blockFormat().lineHeight(), 250);

    window.OnCommand(kEditorAlignCenter);
    EXPECT_EQ(window.Editor()->textCursor().blockFormat().alignment(), Qt::AlignHCenter);

    // The earlier commands may have sent signals of their own, so the refresh is measured as a
    // difference: exactly one more.
    const int before = int(changed.count());
    window.OnCommand(kEditorRefresh);
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_FALSE(Enabled(kEditorBold)) << "still read-only";
}

TEST_F(EditorWindow, TimeStampGoesInPlaceOfTheSelectionOnItsOwnLine)
{
    window.Editor()->SetSel(0, 3);
    window.OnCommand(kEditorTimeStamp);
    const QString text = window.Editor()->toPlainText();
    // Only the date is compared, in the system's short format. The time of day would differ from
    // run to run.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_TRUE(text.startsWith(today)) << text.toStdString();
    // The stamp replaces "The" and ends its line. The space that followed "The" is kept, so the
    // next line begins with " notice says".
    EXPECT_TRUE(text.contains(QStringLiteral("\n notice says"))) << text.toStdString();
}

}  // namespace
