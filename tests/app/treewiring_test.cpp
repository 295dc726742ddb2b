// The frame's side of the trees: the caption buttons of their views, the
// colour filters, new codes, colours of codes and documents, and the code
// tool window, each reached by clicks as a user does.

#include "app/appids.h"
#include "app/baseview.h"
#include "app/contextmenus.h"
#include "browser/browserids.h"
#include "browser/codetoolbardlg.h"
#include "document/activation.h"
#include "document/codingrecord.h"
#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/memosandlinks.h"
#include "document/codings.h"
#include "framefixture.h"
#include "panes/colorfilterdlg.h"
#include "panes/newcodedlg.h"
#include "panes/objectlistctrl.h"
#include "panes/objtreectrl.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/colorpicdlg.h"
#include "ui/colourchecklist.h"
#include "ui/dlgbase.h"
#include "app/panecontroller.h"
#include "app/contextcommands.h"
#include "app/browsercodingcontroller.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

using namespace frametest;

namespace {

// A COLORREF keeps blue in the high byte, then green, then red in the low byte, so 0x0000A4 is red
// at 164 and 0x800000 below is blue at 128.
constexpr COLORREF kRed = 0x0000A4;
constexpr COLORREF kBlue = 0x800000;

// Every test starts from an open project with a small, fixed population: the red code Themes, its
// blue subcode Work, and the documents Anna and Ben, of which only Ben is given a colour. The
// expected colours, counts and activations below rest on exactly this set, so a change here shifts
// them.
class TreeWiringTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // With this option on, the colour filter test can show that a ticked colour does not carry
        // its subcodes along.
        g_qdaOptions.SetBool(QdaOption::ActivateWithSubcodes, true);
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Wiring.kv4")));
        // A fatal failure here keeps the test body from running, and the collected message texts
        // tell why the project did not open.
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        record.color = qint32(kRed);
        themes = document.NewCode(record);
        // The record is reused, so whatever is not overwritten carries over from Themes. Themes
        // has to be stored first because its new id becomes the parent of Work.
        record.name = QStringLiteral("Work");
        record.parent = themes;
        record.color = qint32(kBlue);
        work = document.NewCode(record);
        const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        anna = document.NewDocument(group, QStringLiteral("Anna"), {}, {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), {}, {});
        // Anna stays without a colour of her own, which lets the tests tell the two documents
        // apart by colour.
        ASSERT_TRUE(document.SetItemColor(ObjectKind::Documents, ben, qint32(kBlue)));
    }
    void TearDown() override
    {
        // A test that stops between the right-click and the choice, for example because the
        // command was not found, leaves the menu open. It is closed while the frame still exists,
        // before the base class tears down.
        if (QMenu* menu = frame->Context().ShownMenu())
            menu->close();
        FrameTest::TearDown();
    }
    CBaseView* CodeView() const { return frame->Panes().ViewAt(PaneController::Green); }
    CBaseView* DocumentView() const { return frame->Panes().ViewAt(PaneController::Blau); }
    /// Right-clicks a node as its pane reports it and chooses a command of
    /// the menu shown.
    void ChooseContextCommand(qint32 kind, qint32 item, qint32 sender, int command)
    {
        // The command is chosen by a real click into the menu. A command that opens a modal dialog
        // needs its When... helper called beforehand, since the click leads straight into that
        // dialog.
        QMenu* menu = RightClick(kind, item, sender);
        // A fatal assertion in a helper returns from the helper only. The calling test runs on, so
        // callers check the outcome themselves.
        ASSERT_NE(menu, nullptr);
        QAction* chosen = nullptr;
        // Only the menu's own entries are searched, not those of submenus. Separators are skipped
        // because an action without data reads as command 0.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == command)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << "command " << command;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        QCoreApplication::processEvents();
    }
    /// Types a name and a memo into the new-code dialog once it shows and
    /// confirms it.
    void WhenNewCodeDialogShows(const QString& name, const QString& memo, bool* inheritShown = nullptr)
    {
        // The lambda runs after this function has returned, so the texts are captured by value.
        // The bool is captured as a pointer and must live until the dialog has closed.
        WhenModalShows([name, memo, inheritShown](QWidget* modal) {
            auto* dialog = qobject_cast<CNewCodeDlg*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another dialog";
                // Closing the unexpected dialog ends its modal loop, so the test fails instead of
                // hanging.
                modal->close();
                return;
            }
            // The box is read before the dialog is confirmed, while it still shows its initial
            // state. Both conditions matter: a ticked but disabled box does not count as an offer
            // to inherit.
            if (inheritShown)
                *inheritShown = dialog->InheritBox()->isEnabled() && dialog->InheritBox()->isChecked();
            QTest::keyClicks(dialog->NameField(), name);
            QTest::keyClicks(dialog->MemoField(), memo);
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
    }
    /// Picks the offered colour in the colour picker once it shows.
    void WhenColourPickerShows(COLORREF colour)
    {
        WhenModalShows([colour](QWidget* modal) {
            auto* picker = qobject_cast<ColorPicDlg*>(modal);
            if (!picker) {
                ADD_FAILURE() << "another dialog";
                modal->close();
                return;
            }
            // The list has other rows ahead of the colours, so the index is shifted: the first
            // colour, index 0, sits in row kFirstColourRow. The colour must be among those
            // offered, as indexOf gives -1 otherwise.
            const int row = int(picker->m_colors.indexOf(colour)) + ColorPicDlg::kFirstColourRow;
            // One click on the row makes the choice; no confirming button follows, unlike in the
            // colour filter.
            QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {}, picker->List()->LabelRect(row).center());
        });
    }
    /// Ticks the colour in the colour filter once it shows and confirms it.
    void WhenColourFilterShows(COLORREF colour)
    {
        WhenModalShows([colour](QWidget* modal) {
            auto* dialog = qobject_cast<ColorFilterDlg*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another dialog";
                modal->close();
                return;
            }
            // Both filters offer two colours in this project: the red of Themes and the blue of
            // Work for the codes, Ben's blue and Anna's unset colour for the documents.
            EXPECT_EQ(dialog->m_colors.size(), 2);
            // Here the rows match the colour indexes directly, without the offset the picker
            // needs.
            const int row = int(dialog->m_colors.indexOf(colour));
            QTest::mouseClick(dialog->List()->viewport(), Qt::LeftButton, {}, dialog->List()->CheckRect(row).center());
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
    }
    /// The memo's rich text as stored; empty when the code has none.
    QByteArray MemoText(qint32 code)
    {
        bool created = false;
        const qint32 memo = document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, code, created);
        RowBuffer row;
        FieldValue text;
        // The order of the conditions counts: the row is read only for a nonzero memo id, the
        // field only from a row that was read, and the blob pointer is tested before it is
        // dereferenced below.
        if (!memo || !db().ReadRow(ObjectKind::Memos, memo, row, true) || !row.GetFieldValue(MemoField::Text, text)
            || !text.GetBlob())
            return {};
        return *text.GetBlob();
    }

    // Ids of the items SetUp creates. They are 0 until then, and 0 is no item's id: as a parent it
    // means the top level.
    qint32 themes = 0, work = 0, anna = 0, ben = 0;
};

TEST_F(TreeWiringTest, TheTreeViewsShowTheButtonsWhoseCommandsTheFrameCarriesOut)
{
    QToolButton* listMode = CodeView()->PaneButton(CObjTreeCtrl::ToggleListMode);
    ASSERT_NE(listMode, nullptr);
    // Qt reports a widget as visible only when its ancestors are shown too, so these checks depend
    // on SetUp having shown the frame.
    EXPECT_TRUE(listMode->isVisible());
    EXPECT_EQ(listMode->toolTip(), QStringLiteral("Codes as a tree or as a list"));
    EXPECT_TRUE(CodeView()->PaneButton(TreeCommand::CodesColourFilter)->isVisible());
    EXPECT_TRUE(DocumentView()->PaneButton(TreeCommand::DocumentsColourFilter)->isVisible());
    // Printing, exporting and deactivating everything are the frame's.
    EXPECT_TRUE(CodeView()->PaneButton(602)->isVisible());
    EXPECT_TRUE(DocumentView()->PaneButton(600)->isVisible());
    EXPECT_TRUE(CodeView()->PaneButton(613)->isVisible());
    EXPECT_TRUE(DocumentView()->PaneButton(612)->isVisible());
    EXPECT_TRUE(CodeView()->PaneButton(20167)->isVisible());
    EXPECT_TRUE(DocumentView()->PaneButton(20166)->isVisible());
    EXPECT_EQ(DocumentView()->PaneButton(20166)->toolTip(), QStringLiteral("Deactivate all documents"));
    // PaneButton gives null for a command that has no button in the view.
    EXPECT_EQ(CodeView()->PaneButton(33265), nullptr);

    // The button is clicked twice, and after each click its checked state must agree with the mode
    // of the tree.
    QTest::mouseClick(listMode, Qt::LeftButton);
    EXPECT_TRUE(frame->CodeTree()->InListMode());
    EXPECT_TRUE(frame->CodeTree()->ListView()->isVisible());
    EXPECT_TRUE(listMode->isChecked());
    QTest::mouseClick(listMode, Qt::LeftButton);
    EXPECT_FALSE(frame->CodeTree()->InListMode());
    EXPECT_FALSE(listMode->isChecked());
}

TEST_F(TreeWiringTest, TheColourFilterButtonsActivateByTheTickedColours)
{
    // The handler is set up before the click, because the click opens the dialog and the handler
    // is what ends it.
    WhenColourFilterShows(kRed);
    QTest::mouseClick(CodeView()->PaneButton(TreeCommand::CodesColourFilter), Qt::LeftButton);
    EXPECT_EQ(document.GetProgramLists().codesColorFilter, QList<quint32>{kRed});
    EXPECT_TRUE(document.GetActivation().IsCodeActivated(themes));
    // Work is a subcode of Themes and subcodes are activated along by option, yet it stays
    // inactive: its blue was not ticked, and the filter goes by each code's own colour.
    EXPECT_FALSE(document.GetActivation().IsCodeActivated(work));

    // The documents' filter with Ben's blue ticked.
    WhenColourFilterShows(kBlue);
    QTest::mouseClick(DocumentView()->PaneButton(TreeCommand::DocumentsColourFilter), Qt::LeftButton);
    EXPECT_EQ(document.GetProgramLists().documentsColorFilter, QList<quint32>{kBlue});
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, ben));
    EXPECT_FALSE(document.IsActivated(ObjectKind::Documents, anna));
}

TEST_F(TreeWiringTest, NewCodesComeFromTheDialogWithTheirMemoUnderTheirParent)
{
    WhenNewCodeDialogShows(QStringLiteral("Feelings"), QStringLiteral("What people feel"));
    ChooseContextCommand(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree, TreeCommand::NewCode);
    // The new code's id is not handed back by the menu command, so it is taken from the quick
    // codes, where a new code becomes the selected one.
    const qint32 feelings = frame->QuickCodes().SelectedCode();
    ASSERT_GT(feelings, 0);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codes, feelings, CodeField::Name), QStringLiteral("Feelings"));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, feelings, CodeField::Parent), 0);
    // The memo is stored as rich text, so the typed words are searched for within it rather than
    // compared with the whole.
    EXPECT_TRUE(MemoText(feelings).contains("What people feel"));
    EXPECT_NE(frame->CodeTree()->FindNode(ObjectKind::Codes, feelings), nullptr);
    EXPECT_EQ(frame->Context().Target().kind, 0) << "the menu's node serves one command";

    // A subcode of Themes takes its colour unless told otherwise.
    bool inherits = false;
    WhenNewCodeDialogShows(QStringLiteral("Stress"), QString(), &inherits);
    ChooseContextCommand(ObjectKind::Codes, themes, PaneControlId::CodeTree, TreeCommand::NewSubcode);
    const qint32 stress = frame->QuickCodes().SelectedCode();
    ASSERT_GT(stress, 0);
    EXPECT_TRUE(inherits);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, stress, CodeField::Parent), themes);
    // The colour was never chosen in the dialog; the red can only come from Themes through the
    // ticked inherit box.
    EXPECT_EQ(document.GetItemColor(ObjectKind::Codes, stress), kRed);
    EXPECT_TRUE(MemoText(stress).isEmpty());

    // The tree passes its new-code command on to the frame as well.
    WhenNewCodeDialogShows(QStringLiteral("Places"), QString());
    frame->CodeTree()->OnCaptionCommand(TreeCommand::NewCode);
    const qint32 places = frame->QuickCodes().SelectedCode();
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codes, places, CodeField::Name), QStringLiteral("Places"));
}

// A collapsed code shows the codings of its whole subtree: a coding of a
// subcode, added or deleted, changes that count too.
TEST_F(TreeWiringTest, ACollapsedCodeCountsTheCodingsOfItsSubcodesAsTheyComeAndGo)
{
    // The fixture's documents have no text, so this test brings its own to have something to code.
    const qint32 told = document.NewDocument(document.NewDocumentGroupNamed(QStringLiteral("Told")),
                                              QStringLiteral("Cleo"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
    CObjTreeCtrl* tree = frame->CodeTree();
    const auto shown = [tree](qint32 code) {
        const TreeNode* node = tree->FindNode(ObjectKind::Codes, code);
        // -1 stands for a code without a node in the tree, which keeps it apart from a node that
        // counts 0 codings.
        return node ? node->count : -1;
    };
    tree->TreeView()->collapse(tree->Model().IndexOf(tree->FindNode(ObjectKind::Codes, themes)));
    CodingRecord record;
    record.TextID = told;
    record.WordID = work;
    // Four characters is the length of Work, the first word of the text.
    record.FinishChar = 4;
    qint32 action = -1;
    bool written = false;
    document.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    EXPECT_EQ(shown(themes), 1);
    // AddCoding has put the new coding's id into the record, and that id is what gets deleted
    // here.
    ASSERT_TRUE(document.DeleteCodings({record.ID}));
    EXPECT_EQ(shown(themes), 0);

    // A subcode deleted with its codings leaves its parent's count as well.
    record.ID = 0;
    // With its id set back to 0 the same record is added as a new coding, not as the deleted one.
    document.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    EXPECT_EQ(shown(themes), 1);
    ASSERT_TRUE(document.DeleteItems({{ObjectKind::Codes, work}}));
    EXPECT_EQ(shown(work), -1);
    EXPECT_EQ(shown(themes), 0);
}

TEST_F(TreeWiringTest, ColoursOfCodesWithTheirSubcodesAndOfDocumentsAreChosenInThePicker)
{
    // The scripted Yes answers the question about subcodes, so it has to be in place before the
    // command is chosen.
    testutil::ScriptedMessages answers({MessageAnswer::Yes});
    WhenColourPickerShows(kBlue);
    ChooseContextCommand(ObjectKind::Codes, themes, PaneControlId::CodeTree, TreeCommand::ColourCodes);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Colour the subcodes too?")});
    EXPECT_EQ(document.GetItemColor(ObjectKind::Codes, themes), kBlue);
    EXPECT_EQ(document.GetItemColor(ObjectKind::Codes, work), kBlue);

    WhenColourPickerShows(kBlue);
    ChooseContextCommand(ObjectKind::Documents, anna, PaneControlId::DocumentTree, TreeCommand::ColourDocument);
    EXPECT_EQ(document.GetItemColor(ObjectKind::Documents, anna), kBlue);
}

TEST_F(TreeWiringTest, TheCodeToolWindowTakesCodesFromTheMenuAndFollowsTheProject)
{
    ChooseContextCommand(ObjectKind::Codes, work, PaneControlId::CodeTree, BrowserCommand::CodesToToolWindow);
    // A QPointer turns null when its widget is destroyed, which the end of this test relies on.
    QPointer<CodeToolBarDlg> window = frame->BrowserCoding().CodeToolWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->RowCodes(), QList<qint32>{work});
    EXPECT_EQ(document.GetProgramLists().quickCodes, QList<qint32>{work});
    ChooseContextCommand(ObjectKind::Codes, themes, PaneControlId::CodeTree, BrowserCommand::CodesToToolWindow);
    // Themes stands before Work although it was added second.
    EXPECT_EQ(window->RowCodes(), (QList<qint32>{themes, work}));

    // The window command brings the open window back; a deleted code leaves it.
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::CodeToolWindow);
    // The same object must come back, not a second window with the same codes.
    EXPECT_EQ(frame->BrowserCoding().CodeToolWindow(), window.data());
    ASSERT_TRUE(document.DeleteItem(ObjectKind::Codes, work));
    EXPECT_EQ(window->RowCodes(), QList<qint32>{themes});
    // It closes with the project.
    frame->CloseProjectUI();
    document.CloseDatabase();
    QCoreApplication::processEvents();
    // Widgets released with deleteLater are destroyed only when their DeferredDelete event is
    // delivered. Outside a running event loop processEvents may leave it pending, so it is sent
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
