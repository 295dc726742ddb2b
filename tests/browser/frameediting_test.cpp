// The frame's editing of the browser's text as a user reaches it: "Edit
// text", the formatting commands greyed outside edit mode and checked by the
// selection, a formatted selection stored with its codings in place, edits
// at the end of a coded text leaving every coding within the stored text,
// the wrap count's least value; moving between panes and document tabs by
// keys; the menu key opening the active pane's menu.

#include "common/eventwait.h"
#include "app/framehelp.h"
#include "browser/studyframe.h"
#include "foundation/richtexthelpers.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/storeids.h"
#include "ui/numberentrydlg.h"
#include "app/panecontroller.h"
#include "app/helpcontroller.h"
#include "app/contextcommands.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QTabBar>
#include <QTextBlock>
#include <QToolBar>

namespace {

using browsertest::SelectWordAt;

class FrameEditing : public browsertest::StudyFrame {
protected:
    void SetUp() override
    {
        StudyFrame::SetUp();
        // Room for the main toolbar's editing set on one row.
        frame->Commands().Execute(ToolbarId::Visual);
        frame->Commands().Execute(ToolbarId::Document);
        frame->resize(1400, 700);
    }
    /// Anna shown, the frame active again after the prompts: shortcuts
    /// reach the active window only.
    void OpenAnnaInActiveFrame()
    {
        OpenAnnaActivated();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    }
    CCmdUI State(int id) { return frame->Commands().QueryState(id); }
    /// The main toolbar's item of a command; null when it has none.
    QAction* ToolbarItem(int id)
    {
        for (QAction* action : frame->Help().ToolbarOf(ToolbarId::Frame)->actions())
            if (action->data().toInt() == id)
                return action;
        return nullptr;
    }
    /// Clicks the button; one the bar has no room for is chosen from the
    /// bar's extension, as a user does.
    void ClickToolbarButton(int id)
    {
        frame->Commands().UpdateToolbarActions();
        QAction* item = ToolbarItem(id);
        ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << id;
        QWidget* button = frame->Help().ToolbarOf(ToolbarId::Frame)->widgetForAction(item);
        if (button && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            item->trigger();
    }
    void SelectRange(int from, int to)
    {
        text().SetSel(from, to);
        frame->Commands().UpdateToolbarActions();
    }
    /// The stored text of Anna in a control of its own.
    std::unique_ptr<CRichEditCtrlEx> StoredAnna()
    {
        const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, anna, DocumentField::Text);
        std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
        stored->StreamInRtf(&rtf, false);
        return stored;
    }
    static QTextCharFormat FormatAt(const CRichEditCtrlEx& edit, int position)
    {
        QTextCursor cursor(edit.GetDocument());
        cursor.setPosition(edit.ToDocumentPosition(position) + 1);
        return cursor.charFormat();
    }
};

}  // namespace

TEST_F(FrameEditing, FormattingIsGreyedUntilEditTextAndFollowsTheSelection)
{
    OpenAnnaActivated();
    const int formatting[] = {BrowserCommand::Bold,  BrowserCommand::Italic,   BrowserCommand::Underline,
                              FormatCommand::AlignLeft, FormatCommand::AlignCentre, FormatCommand::AlignRight,
                              FormatCommand::TextColour, FormatCommand::WrapLines};
    for (const int id : formatting) {
        EXPECT_FALSE(State(id).enabled) << id;
        EXPECT_FALSE(State(id).checked) << id;
    }
    frame->Commands().UpdateToolbarActions();
    EXPECT_FALSE(frame->Help().ToolbarInEditMode());
    EXPECT_TRUE(ToolbarItem(FormatCommand::EditText)->isVisible());
    EXPECT_FALSE(ToolbarItem(BrowserCommand::Bold)->isVisible());
    EXPECT_TRUE(frame->QuickCodeCombo()->isVisibleTo(frame->Help().ToolbarOf(ToolbarId::Frame)));

    frametest::ClickMenuCommand(*frame, 1, FormatCommand::EditText);
    ASSERT_TRUE(frame->Help().IsEditMode());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->Help().EnterEditMode());   // already editing
    // "Edit text" stays offered, checked: it is the way back.
    EXPECT_TRUE(State(FormatCommand::EditText).enabled);
    EXPECT_TRUE(State(FormatCommand::EditText).checked);
    frame->Commands().UpdateToolbarActions();
    EXPECT_TRUE(frame->Help().ToolbarInEditMode());
    EXPECT_FALSE(frame->QuickCodeCombo()->isVisibleTo(frame->Help().ToolbarOf(ToolbarId::Frame)));
    EXPECT_TRUE(ToolbarItem(FormatCommand::EditText)->isVisible());
    EXPECT_TRUE(ToolbarItem(FormatCommand::EditText)->isChecked());
    for (const int id : formatting)
        EXPECT_TRUE(State(id).enabled) << id;
    EXPECT_TRUE(State(FormatCommand::AlignLeft).checked);

    SelectRange(At(QStringLiteral("honey")), At(QStringLiteral("honey")) + 5);
    EXPECT_FALSE(State(BrowserCommand::Bold).checked);
    ClickToolbarButton(BrowserCommand::Bold);
    ClickToolbarButton(FormatCommand::AlignCentre);
    frame->Commands().UpdateToolbarActions();
    EXPECT_TRUE(State(BrowserCommand::Bold).checked);
    EXPECT_TRUE(ToolbarItem(BrowserCommand::Bold)->isEnabled());
    EXPECT_TRUE(State(FormatCommand::AlignCentre).checked);
    EXPECT_FALSE(State(FormatCommand::AlignLeft).checked);
    // Elsewhere in the text the marks follow that place.
    SelectRange(At(QStringLiteral("Grandmother")), At(QStringLiteral("Grandmother")) + 3);
    EXPECT_FALSE(State(BrowserCommand::Bold).checked);
    EXPECT_TRUE(State(FormatCommand::AlignLeft).checked);

    // "Edit text" again stores the edit and ends edit mode: the text is
    // read-only, formatting greyed again, the toolbar follows.
    ClickToolbarButton(FormatCommand::EditText);
    EXPECT_FALSE(frame->Help().IsEditMode());
    EXPECT_TRUE(text().isReadOnly());
    EXPECT_GE(FormatAt(*StoredAnna(), At(QStringLiteral("honey"))).fontWeight(), QFont::Bold);
    EXPECT_FALSE(State(BrowserCommand::Bold).enabled);
    EXPECT_FALSE(State(BrowserCommand::Bold).checked);
    EXPECT_TRUE(State(FormatCommand::EditText).enabled);
    EXPECT_FALSE(State(FormatCommand::EditText).checked);
    frame->Commands().UpdateToolbarActions();
    EXPECT_FALSE(frame->Help().ToolbarInEditMode());
    EXPECT_FALSE(ToolbarItem(FormatCommand::EditText)->isChecked());
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->QuickCodeCombo()->isVisibleTo(frame->Help().ToolbarOf(ToolbarId::Frame)));

    // And from the menu, to editing and back.
    frametest::ClickMenuCommand(*frame, 1, FormatCommand::EditText);
    EXPECT_TRUE(frame->Help().IsEditMode());
    frametest::ClickMenuCommand(*frame, 1, FormatCommand::EditText);
    EXPECT_FALSE(frame->Help().IsEditMode());
}

TEST_F(FrameEditing, AFormattedSelectionIsStoredWithItsCodingsInPlace)
{
    OpenAnnaActivated();
    SelectWordAt(text(), At(QStringLiteral("honey")) + 1);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, honey, At(QStringLiteral("honey")) + 1));
    SelectWordAt(text(), At(QStringLiteral("Grandmother")) + 1);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, bees, At(QStringLiteral("Grandmother")) + 1));
    const QStringList before = Codings();
    ASSERT_EQ(before.size(), 2);

    ASSERT_TRUE(frame->Help().EnterEditMode());
    QCoreApplication::processEvents();
    SelectRange(At(QStringLiteral("honey")) - 4, At(QStringLiteral("garden")));
    ClickToolbarButton(BrowserCommand::Bold);
    ClickToolbarButton(BrowserCommand::Italic);
    ClickToolbarButton(FormatCommand::AlignRight);
    // A size chosen in the toolbar's combo.
    auto* sizes = frame->findChild<QComboBox*>(QString::number(FormatCommand::FontSize));
    ASSERT_TRUE(sizes && sizes->isVisibleTo(frame->Help().ToolbarOf(ToolbarId::Frame)));
    sizes->setFocus();
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("16"));
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(frame->CommitBrowserEdits());

    EXPECT_EQ(Codings(), before);
    const std::unique_ptr<CRichEditCtrlEx> stored = StoredAnna();
    EXPECT_EQ(stored->TextMap().text(), text().TextMap().text());
    const QTextCharFormat honeyFormat = FormatAt(*stored, At(QStringLiteral("honey")));
    EXPECT_GE(honeyFormat.fontWeight(), QFont::Bold);
    EXPECT_TRUE(honeyFormat.fontItalic());
    EXPECT_EQ(qRound(honeyFormat.fontPointSize()), 16);
    EXPECT_LT(FormatAt(*stored, At(QStringLiteral("Grandmother"))).fontWeight(), QFont::Bold);
    EXPECT_EQ(stored->GetDocument()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(stored->GetTextRange(At(QStringLiteral("honey")), At(QStringLiteral("honey")) + 5), QStringLiteral("honey"));
}

// ---- Edits at the end of a coded text ---------------------------------------------

namespace {

/// What the user does in "Edit text" with the end of Anna.
enum class EndEdit {
    None,                  // the codings as coded, stored again
    TypeAtTheEnd,
    NewParagraphAtTheEnd,
    BackspaceAtTheEnd,
    DeleteTheLastWords,
    PasteParagraphsAtTheEnd,
    PasteParagraphsIntoTheLastParagraph,
    PasteOverTheLastWord,
    ReplaceAllByTyping,
    PasteANewVersionOverAll,
};

struct EndEditCase {
    const char* name;
    EndEdit edit;
    /// The codings afterwards as "code: coded text" of the stored text,
    /// sorted; a paragraph end reads "|".
    QStringList codings;
};

void PrintTo(const EndEditCase& test, std::ostream* out)
{
    *out << test.name;
}

/// Two paragraphs copied from another program.
const QByteArray kPastedParagraphs = doctest::RtfOf({QStringLiteral("One."), QStringLiteral("Two.")});
/// Anna told again: its last words as they were.
const QByteArray kNewVersion = doctest::RtfOf({QStringLiteral("One."), QStringLiteral("Two kept bees every summer.")});

class EndOfTextEdits : public FrameEditing, public ::testing::WithParamInterface<EndEditCase> {
protected:
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&text(), Qt::Key(key), modifiers); }
    void Paste(const QByteArray& rtf = kPastedParagraphs)
    {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), rtf);
        QApplication::clipboard()->setMimeData(data);
        Key(Qt::Key_V, Qt::ControlModifier);
        QApplication::clipboard()->clear();
    }
    void Edit(EndEdit edit)
    {
        const int end = text().GetTextLength();
        switch (edit) {
        case EndEdit::None:
            break;
        case EndEdit::TypeAtTheEnd:
            Key(Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(&text(), QStringLiteral(" Yes."));
            break;
        case EndEdit::NewParagraphAtTheEnd:
            Key(Qt::Key_End, Qt::ControlModifier);
            Key(Qt::Key_Return);
            QTest::keyClicks(&text(), QStringLiteral("Yes."));
            break;
        case EndEdit::BackspaceAtTheEnd:
            Key(Qt::Key_End, Qt::ControlModifier);
            Key(Qt::Key_Backspace);
            Key(Qt::Key_Backspace);
            break;
        case EndEdit::DeleteTheLastWords:
            text().SetSel(At(QStringLiteral("every")), end);
            Key(Qt::Key_Delete);
            break;
        case EndEdit::PasteParagraphsAtTheEnd:
            Key(Qt::Key_End, Qt::ControlModifier);
            Paste();
            break;
        case EndEdit::PasteParagraphsIntoTheLastParagraph:
            text().SetSel(At(QStringLiteral("every")), At(QStringLiteral("every")));
            Paste();
            break;
        case EndEdit::PasteOverTheLastWord:
            text().SetSel(At(QStringLiteral("summer")), end);
            Paste();
            break;
        case EndEdit::ReplaceAllByTyping:
            Key(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(&text(), QStringLiteral("New."));
            break;
        case EndEdit::PasteANewVersionOverAll:
            Key(Qt::Key_A, Qt::ControlModifier);
            Paste(kNewVersion);
            break;
        }
    }
    /// The codings of Anna as "code: coded text" of the stored text, sorted.
    QStringList CodedTexts()
    {
        const std::unique_ptr<CRichEditCtrlEx> stored = StoredAnna();
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, anna, keys);
        QStringList coded;
        for (const qint32 key : std::as_const(keys)) {
            const qint32 code = db().GetIntValue(ObjectKind::Codings, key, CodingField::Code);
            const QString name = code == honey ? QStringLiteral("Honey") : QStringLiteral("Bees");
            const QString range = stored->GetTextRange(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar),
                                                       db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar));
            coded.append(name + QStringLiteral(": ") + QString(range).replace(u'\r', u'|'));
        }
        coded.sort();
        return coded;
    }
    /// The codings of Anna whose range leaves [0, Size], as "start-finish".
    QStringList CodingsOutsideTheSize()
    {
        const qint32 size = db().GetIntValue(ObjectKind::Documents, anna, DocumentField::Size);
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, anna, keys);
        QStringList outside;
        for (const qint32 key : std::as_const(keys)) {
            const qint32 start = db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar);
            const qint32 finish = db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar);
            if (start < 0 || finish > size || start >= finish)
                outside.append(QStringLiteral("%1-%2 of %3").arg(start).arg(finish).arg(size));
        }
        return outside;
    }
};

}  // namespace

// Honey codes the whole text, selected all and coded; Bees codes
// "Grandmother" and the last words up to the end. Each edit at or near the
// end is stored; every coding then lies within the stored text, whose
// length is its Size, and the codings of the text the edit kept are kept.
TEST_P(EndOfTextEdits, EveryCodingStaysWithinTheStoredText)
{
    const EndEditCase& test = GetParam();
    OpenAnnaActivated();
    const int end = text().GetTextLength();
    text().setFocus();
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(browser().GetSelectedText(-1, 0).size(), end);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, honey, At(QStringLiteral("honey"))));
    SelectRange(At(QStringLiteral("Grandmother")), At(QStringLiteral("Grandmother")) + 11);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, bees, At(QStringLiteral("Grandmother")) + 1));
    SelectRange(At(QStringLiteral("every")), end);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, bees, At(QStringLiteral("every")) + 1));
    ASSERT_EQ(Codings().size(), 3);

    ASSERT_TRUE(frame->Help().EnterEditMode());
    QCoreApplication::processEvents();
    text().setFocus();
    Edit(test.edit);
    ASSERT_TRUE(frame->CommitBrowserEdits());

    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, anna, DocumentField::Size), StoredAnna()->GetTextLength());
    EXPECT_EQ(CodingsOutsideTheSize(), QStringList());
    EXPECT_EQ(CodedTexts(), test.codings);
    // What the browser shows is what was stored.
    EXPECT_EQ(Sorted(Stripes()), Codings());
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, EndOfTextEdits,
    ::testing::Values(
        EndEditCase{"SelectAllAndCode", EndEdit::None,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every summer."),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees every summer.")}},
        EndEditCase{"TypeAtTheEnd", EndEdit::TypeAtTheEnd,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every summer. Yes."),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees every summer. Yes.")}},
        EndEditCase{"NewParagraphAtTheEnd", EndEdit::NewParagraphAtTheEnd,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every summer.|Yes."),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees every summer.|Yes.")}},
        EndEditCase{"BackspaceAtTheEnd", EndEdit::BackspaceAtTheEnd,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every summe"),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees every summe")}},
        EndEditCase{"DeleteTheLastWords", EndEdit::DeleteTheLastWords,
                    {QStringLiteral("Bees: Grandmother"),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees ")}},
        EndEditCase{"PasteParagraphsAtTheEnd", EndEdit::PasteParagraphsAtTheEnd,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every summer.One.|Two."),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees every summer.One.|Two.")}},
        EndEditCase{"PasteParagraphsIntoTheLastParagraph", EndEdit::PasteParagraphsIntoTheLastParagraph,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every summer."),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees One.|Two.every summer.")}},
        EndEditCase{"PasteOverTheLastWord", EndEdit::PasteOverTheLastWord,
                    {QStringLiteral("Bees: Grandmother"), QStringLiteral("Bees: every One.|Two."),
                     QStringLiteral("Honey: Bees and honey in the garden.|Grandmother kept bees every One.|Two.")}},
        EndEditCase{"ReplaceAllByTyping", EndEdit::ReplaceAllByTyping, {}},
        // What the new text holds as it was, where it was, keeps its codings.
        EndEditCase{"PasteANewVersionOverAll", EndEdit::PasteANewVersionOverAll,
                    {QStringLiteral("Bees: every summer."), QStringLiteral("Honey:  kept bees every summer.")}}),
    [](const ::testing::TestParamInfo<EndEditCase>& info) { return std::string(info.param.name); });

TEST_F(FrameEditing, AWrapCountBelowTwentyIsRefused)
{
    OpenAnnaActivated();
    PrivateProfile profile(g_program.ProfilePath);
    ASSERT_TRUE(profile.WriteInt(QStringLiteral("Project"), QStringLiteral("WrapCharCount"), 7));
    ASSERT_TRUE(frame->Help().EnterEditMode());
    const int paragraphs = text().document()->blockCount();

    int offered = -1;
    frametest::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<NumberEntryDlg*>(modal);
        ASSERT_TRUE(dialog);
        offered = dialog->Edit()->value();   // a stored value below the least is offered as the least
        dialog->Edit()->selectAll();
        QTest::keyClicks(dialog->Edit(), QStringLiteral("5"));
        QTest::keyClick(dialog->Edit(), Qt::Key_Return);
    });
    frametest::ClickMenuCommand(*frame, 1, FormatCommand::WrapLines);
    EXPECT_EQ(offered, 20);
    EXPECT_EQ(profile.GetInt(QStringLiteral("Project"), QStringLiteral("WrapCharCount"), 0), 20);
    // Wrapped at 20, not at 5: each line holds several words.
    EXPECT_GT(text().document()->blockCount(), paragraphs);
    for (QTextBlock block = text().document()->firstBlock(); block.isValid(); block = block.next())
        EXPECT_TRUE(block.text().isEmpty() || block.text().size() > 5) << block.text().toStdString();
}

TEST_F(FrameEditing, PanesAndDocumentTabsFollowTheKeys)
{
    OpenAnnaInActiveFrame();
    ASSERT_TRUE(document.SetOpenDocument(ben, OpenMode::NewTab));   // Ben in a tab of its own
    ASSERT_EQ(browser().Tabs()->count(), 2);
    ASSERT_EQ(browser().GetShownDocument(), ben);

    // From the document tree round the cycle: codes, browser, segments.
    frame->DocumentTree()->TreeView()->setFocus();
    ASSERT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(PaneController::Blau));
    const PaneController::View forward[] = {PaneController::Green, PaneController::White, PaneController::Black, PaneController::Blau};
    for (const PaneController::View view : forward) {
        QTest::keyClick(frame->focusWidget(), Qt::Key_F6, Qt::ControlModifier);
        EXPECT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(view)) << view;
    }
    QTest::keyClick(frame->focusWidget(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(PaneController::Black));
    // A hidden pane is passed over.
    frame->Commands().Execute(CommandId::PaneCodeTree);
    frame->DocumentTree()->TreeView()->setFocus();
    QTest::keyClick(frame->focusWidget(), Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(frame->Panes().ActiveView(), frame->Panes().ViewAt(PaneController::White));

    // The tabs, the newest first: next, next again at the end (no
    // wrapping), previous, then close the current one.
    ASSERT_EQ(browser().Tabs()->tabData(0).toInt(), ben);
    browser().FocusView();
    QTest::keyClick(frame->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(browser().GetShownDocument(), anna);
    QTest::keyClick(frame->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(browser().GetShownDocument(), anna);
    QTest::keyClick(frame->focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(browser().GetShownDocument(), ben);
    EXPECT_TRUE(State(SharedCommand::CloseTab).enabled);
    QTest::keyClick(frame->focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(browser().Tabs()->count(), 1);
    EXPECT_EQ(browser().GetShownDocument(), anna);
    EXPECT_FALSE(State(SharedCommand::CloseTab).enabled);
    EXPECT_FALSE(State(SharedCommand::NextTab).enabled);
}

TEST_F(FrameEditing, TheMenuKeyOpensTheActivePanesMenuAndTheSearchBarToggles)
{
    OpenAnnaInActiveFrame();
    // The document tree: the menu of its selected node.
    frame->DocumentTree()->TreeView()->setFocus();
    QContextMenuEvent onTree(QContextMenuEvent::Keyboard, QPoint(0, 0), frame->focusWidget()->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(frame->focusWidget(), &onTree);
    QMenu* menu = frame->Context().ShownMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(frame->Context().Target().kind == ObjectKind::Documents
                || frame->Context().Target().kind == ObjectKind::DocumentGroups);
    menu->close();
    QCoreApplication::processEvents();

    // The browser's text: its menu offers "Edit text".
    browser().FocusView();
    QContextMenuEvent onText(QContextMenuEvent::Keyboard, QPoint(0, 0), frame->focusWidget()->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(frame->focusWidget(), &onText);
    ASSERT_TRUE(ClickContextCommand(FormatCommand::EditText));
    EXPECT_TRUE(browser().IsEditMode());
    ASSERT_TRUE(frame->CommitBrowserEdits());

    // Ctrl+F: the active pane's search bar opens and closes.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    frame->DocumentTree()->TreeView()->setFocus();
    CBaseView* view = frame->Panes().ViewAt(PaneController::Blau);
    QTest::keyClick(frame->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(view->SearchBar());
    view->SearchBar()->findChild<QLineEdit*>()->setFocus();
    QTest::keyClick(frame->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([view] { return !view->SearchBar() || !view->SearchBar()->isVisible(); }, testutil::kEventWaitMs));
}

