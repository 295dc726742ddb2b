// The frame's editing of the browser's text as a user reaches it: "Edit
// text", the formatting commands greyed outside edit mode and checked by the
// selection, a formatted selection stored with its codings in place, edits
// at the end of a coded text leaving every coding within the stored text,
// pasted tables and paragraphs, deleted rows and typing in cells moving
// codings, memos and links with their characters and paragraphs, the
// changes of the text kept for the document in stored positions,
// the wrap count's least value; moving between panes and document tabs by
// keys; the menu key opening the active pane's menu.

#include "common/eventwait.h"
#include "app/framehelp.h"
#include "browser/browserids.h"
#include "browser/studyframe.h"
#include "document/codings.h"
#include "document/memosandlinks.h"
#include "foundation/stringstore.h"
#include "foundation/textedit.h"
#include "foundation/richtexthelpers.h"
#include "platform/dao/database.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "ui/numberentrydlg.h"
#include "app/panecontroller.h"
#include "app/helpcontroller.h"
#include "app/contextcommands.h"
#include "app/listwindows.h"
#include "document/projectqueries.h"
#include "foundation/commandids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "ui/colorpicdlg.h"
#include "ui/colourchecklist.h"
#include "ui/richtextinputdlg.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMimeData>
#include <QSpinBox>
#include <QTabBar>
#include <QTextBlock>
#include <QTextTable>
#include <QToolBar>

#include <tuple>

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
    void Paste(const QByteArray& rtf = kPastedParagraphs) { PasteRtf(rtf); }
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


// ---- Edits move what is stored on the text ---------------------------------------------

namespace {

const QStringList kStory = {QStringLiteral("Bees and honey in the garden."),
                            QStringLiteral("Grandmother kept bees every summer."),
                            QStringLiteral("The hives stood by the old wall."),
                            QStringLiteral("Honey was sold at the market on Fridays."),
                            QStringLiteral("Winter came early that year."),
                            QStringLiteral("The end of the story.")};

const QByteArray kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";

/// The rows of a table in RTF, a list of cells each.
QByteArray RowsRtf(const QList<QStringList>& rows)
{
    QByteArray rtf;
    for (const QStringList& row : rows) {
        rtf += "\\trowd";
        for (qsizetype i = 1; i <= row.size(); ++i)
            rtf += "\\cellx" + QByteArray::number(3000 * i);
        for (const QString& cell : row)
            rtf += "\\intbl " + cell.toLatin1() + "\\cell";
        rtf += "\\row";
    }
    return rtf;
}

/// A table copied from another program, and the paragraphs after it.
QByteArray TableRtf(const QList<QStringList>& rows, const QStringList& after = {})
{
    QByteArray rtf = kRtfHead + RowsRtf(rows);
    if (!after.isEmpty())
        rtf += "\\pard " + after.join(QStringLiteral("\\par ")).toLatin1();
    return rtf + "}";
}

/// The story; with a table of two rows after its second paragraph.
QByteArray StoryRtf(bool withTable)
{
    QByteArray rtf = kRtfHead + kStory.mid(0, 2).join(QStringLiteral("\\par ")).toLatin1() + "\\par ";
    if (withTable)
        rtf += RowsRtf({{QStringLiteral("Cell alpha one."), QStringLiteral("Cell bravo two.")},
                        {QStringLiteral("Cell charlie three."), QStringLiteral("Cell delta four.")}})
               + "\\pard ";
    return rtf + kStory.mid(2).join(QStringLiteral("\\par ")).toLatin1() + "}";
}

/// A picture with a word before and after it.
QByteArray PictureRtf()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return kRtfHead + "Seen {\\pict\\pngblip\\picw3\\pich2 " + png.data().toHex() + "} here }";
}

const QByteArray kOneRow = TableRtf({{QStringLiteral("One."), QStringLiteral("Two.")}});
const QByteArray kTwoRows = TableRtf({{QStringLiteral("Aa."), QStringLiteral("Bb.")}, {QStringLiteral("Cc."), QStringLiteral("Dd.")}},
                                     {QStringLiteral("After table.")});

/// What the user does in "Edit text", one step.
enum class Step {
    OneRowAtAParagraphsEnd,  // a table pasted at the end of paragraph 3
    TwoRowsAtAParagraphsEnd,
    TwoRowsInsideACoding,
    TwoRowsAtTheEnd,
    ParagraphsAtAParagraphsEnd,
    ParagraphsInsideACoding,
    ParagraphsAtTheEnd,
    ParagraphEndForABlank,   // a blank selected and Return pressed
    TypeInACell,
    TypeInAPastedCell,
    PasteInACell,
    DeleteTheSecondRow,      // as the text reports a row taken out
    DeleteTheTable,
    Undo,
    TypeBeforeTheSameLetter, // "h" typed before a coding of "honey"
    Backspace,
    PictureInsideACoding,
    PictureInACell,
    DeleteAWholeCoding,      // "hives stood" selected whole and deleted
    DeleteIntoACoding,       // from before "hives stood" into it
    DeleteOverAMemoAndALink, // the memo at "Winter" and the link "came early" inside
    TypeOverACodedWord,      // "honey" of a coding of "honey in the" typed over
};

struct KeptCase {
    const char* name;
    bool withTable;          // the story holds a table already
    QList<Step> steps;
};

void PrintTo(const KeptCase& test, std::ostream* out)
{
    *out << test.name;
}

/// A stretch of the story from the first character of `first` to the last
/// of `last` (of `first` without one).
struct Span {
    const char* label;
    const char* first;
    const char* last = nullptr;
};

/// The story with codings of two codes, memos and links on it.
class StoryEditing : public FrameEditing {
protected:
    void MakeStory(bool withTable)
    {
        ChangeStudy([&](CKorDoc& maker, TopicDatabase& store) {
            story = AddToStudy(store, QStringLiteral("Story"), StoryRtf(withTable));
            const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
            const QByteArray rtf = StoryRtf(withTable);
            hidden->StreamInRtf(&rtf, false);
            const QString stored = hidden->TextMap().text();
            const ParagraphMap paragraphs = GetParagraphRanges(*hidden);
            const auto span = [&](const Span& s) {
                const qsizetype start = stored.indexOf(QString::fromLatin1(s.first));
                const QString last = QString::fromLatin1(s.last ? s.last : s.first);
                const qsizetype end = stored.indexOf(last, start) + last.size();
                EXPECT_TRUE(start >= 0 && end > start) << s.label;
                return std::pair<qint32, qint32>(qint32(start), qint32(end));
            };
            QList<Span> codings = {{"honey", "honey in the"},
                                   {"garden to Grandmother", "garden.", "Grandmother"},
                                   {"kept bees", "kept bees every"},
                                   {"hives", "hives stood"},
                                   {"market", "sold at the market on"},
                                   {"paragraphs 4 and 5", "Honey was", "came early"},
                                   {"end", "end of the"}};
            QList<Span> memos = {{"den", "den."}, {"mother", "mother"}, {"stood", "stood"}, {"arket", "arket"},
                                 {"Winter", "Winter"}, {"story", "story"}};
            QList<Span> links = {{"bees every", "bees every"}, {"came early", "came early"}};
            if (withTable) {
                codings += {{"cell alpha", "Cell alpha one."},
                            {"charlie", "charlie three"},
                            {"second row", "Cell charlie three.", "Cell delta four."},
                            {"over the table", "every summer.", "The hives"}};
                memos += {{"bravo", "bravo"}, {"delta", "delta"}};
                links += {{"cell bravo", "Cell bravo"}};
            }
            for (const Span& s : std::as_const(codings)) {
                const auto [start, end] = span(s);
                const qint32 key = doctest::AddRow(
                    store, ObjectKind::Codings,
                    {{CodingField::Document, story}, {CodingField::Code, labels.size() % 2 ? bees : honey},
                     {CodingField::Group, store.GetIntValue(ObjectKind::Documents, story, DocumentField::GroupID)},
                     {CodingField::StartChar, start}, {CodingField::FinishChar, end},
                     {CodingField::StartPara, ParagraphOfPosition(start, true, paragraphs)},
                     {CodingField::FinishPara, ParagraphOfPosition(end, false, paragraphs)},
                     {CodingField::IsText, 1}, {CodingField::Page, 1}});
                ASSERT_GT(key, 0);
                labels.insert(key, QString::fromLatin1(s.label));
            }
            for (const Span& s : std::as_const(memos)) {
                const qint32 start = span(s).first;
                const qint32 key = maker.GetMemosAndLinks().NewDocumentMemo(story, 1, start,
                                                                             ParagraphOfPosition(start, true, paragraphs));
                ASSERT_GT(key, 0);
                memoLabels.insert(key, QString::fromLatin1(s.label));
            }
            for (const Span& s : std::as_const(links)) {
                LinkRecord link;
                link.TextID = story;
                std::tie(link.StartChar, link.FinishChar) = span(s);
                link.LinkID = -1;
                const QString target = QStringLiteral("https://example.org/") + QString::fromLatin1(s.label);
                link.Text = QByteArray(reinterpret_cast<const char*>(target.utf16()), target.size() * 2);
                ASSERT_TRUE(maker.GetMemosAndLinks().AddLink(link));
                linkLabels.insert(link.ID, QString::fromLatin1(s.label));
            }
        });
    }

    /// The story shown, from the project at `file` (default: the study's).
    void ShowStory(const QString& file = {}) { ShowDocument(story, file); }
    void Reopen(const QString& file = {}) { ReopenDocument(story, file); }

    void Key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&text(), Qt::Key(key), modifiers); }
    void Paste(const QByteArray& rtf) { PasteRtf(rtf); }
    int Find(const char* what) { return int(text().TextMap().text().indexOf(QString::fromLatin1(what))); }
    void CaretAt(int position) { text().SetSel(position, position); }
    /// Does the step; where the change could lie at several places, the
    /// place it was made at, else -1.
    int Do(Step step)
    {
        switch (step) {
        case Step::OneRowAtAParagraphsEnd:
            CaretAt(Find("old wall.") + 9);
            Paste(kOneRow);
            break;
        case Step::TwoRowsAtAParagraphsEnd:
            CaretAt(Find("old wall.") + 9);
            Paste(kTwoRows);
            break;
        case Step::TwoRowsInsideACoding:
            CaretAt(Find("market"));
            Paste(kTwoRows);
            break;
        case Step::TwoRowsAtTheEnd:
            Key(Qt::Key_End, Qt::ControlModifier);
            Paste(kTwoRows);
            break;
        case Step::ParagraphsAtAParagraphsEnd:
            CaretAt(Find("old wall.") + 9);
            Paste(kPastedParagraphs);
            break;
        case Step::ParagraphsInsideACoding:
            CaretAt(Find("market"));
            Paste(kPastedParagraphs);
            break;
        case Step::ParagraphsAtTheEnd:
            Key(Qt::Key_End, Qt::ControlModifier);
            Paste(kPastedParagraphs);
            break;
        case Step::ParagraphEndForABlank:
            text().SetSel(Find(" early"), Find(" early") + 1);
            Key(Qt::Key_Return);
            break;
        case Step::TypeInACell:
            CaretAt(Find("bravo"));
            QTest::keyClicks(&text(), QStringLiteral("new "));
            break;
        case Step::TypeInAPastedCell:
            CaretAt(Find("Bb."));
            QTest::keyClicks(&text(), QStringLiteral("new "));
            break;
        case Step::PasteInACell:
            CaretAt(Find("delta"));
            Paste(kPastedParagraphs);
            break;
        case Step::DeleteTheSecondRow:
            DeleteRow(1);
            break;
        case Step::DeleteTheTable:
            text().SetSel(Find("summer.") + 7, Find("The hives"));
            Key(Qt::Key_Delete);
            break;
        case Step::Undo:
            Key(Qt::Key_Z, Qt::ControlModifier);
            break;
        case Step::TypeBeforeTheSameLetter: {
            const int at = Find("honey in");
            CaretAt(at);
            QTest::keyClicks(&text(), QStringLiteral("h"));
            return at;
        }
        case Step::PictureInsideACoding:
            CaretAt(Find("market"));
            Paste(PictureRtf());
            EXPECT_TRUE(text().TextMap().text().contains(QChar(0xFFFC)));
            break;
        case Step::PictureInACell:
            CaretAt(Find("delta"));
            Paste(PictureRtf());
            EXPECT_TRUE(text().TextMap().text().contains(QChar(0xFFFC)));
            break;
        case Step::Backspace:
            Key(Qt::Key_Backspace);
            return text().FromDocumentPosition(text().textCursor().position());
        case Step::DeleteAWholeCoding:
            text().SetSel(Find("hives stood"), Find("hives stood") + 11);
            Key(Qt::Key_Delete);
            break;
        case Step::DeleteIntoACoding:
            text().SetSel(Find("The hives"), Find("hives") + 3);
            Key(Qt::Key_Delete);
            break;
        case Step::DeleteOverAMemoAndALink:
            text().SetSel(Find("Fridays"), Find("that year"));
            Key(Qt::Key_Delete);
            break;
        case Step::TypeOverACodedWord:
            text().SetSel(Find("honey in"), Find("honey in") + 5);
            QTest::keyClicks(&text(), QStringLiteral("mead"));
            break;
        }
        return -1;
    }
    void DeleteRow(int row);

    /// Where each character of the text as it was before editing is now:
    /// per character of the new text the old position it was, -1 for new
    /// ones. A step changes one stretch: what reads the same before and
    /// after it is kept; the stretch starts at `at` where it was made there.
    void Follow(const QString& before, const QString& after, int at)
    {
        qsizetype same = 0;
        const qsizetype shorter = std::min(before.size(), after.size());
        while (same < shorter && before[same] == after[same])
            ++same;
        qsizetype sameEnd = 0;
        while (sameEnd < shorter - same && before[before.size() - 1 - sameEnd] == after[after.size() - 1 - sameEnd])
            ++sameEnd;
        if (at >= 0 && at < same) {
            sameEnd += same - at;
            same = at;
            ASSERT_EQ(before.left(same) + after.mid(same, after.size() - same - sameEnd) + before.right(sameEnd), after);
        }
        QList<int> now = origins.mid(0, same);
        now.append(QList<int>(after.size() - same - sameEnd, -1));
        now += origins.mid(origins.size() - sameEnd);
        origins = now;
    }
    /// Where a stretch of the old text [start, end) is now: from the first
    /// of its characters that is left to the last; empty when none is.
    std::pair<int, int> Now(int start, int end) const
    {
        int first = -1;
        int last = -1;
        for (int i = 0; i < origins.size(); ++i)
            if (origins[i] >= start && origins[i] < end) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return {first, last + 1};
    }
    /// Where the character of an old position is now; a removed one is
    /// where the text after it is.
    int Now(int position) const
    {
        for (int i = 0; i < origins.size(); ++i)
            if (origins[i] >= position)
                return i;
        return int(origins.size());
    }

    std::unique_ptr<CRichEditCtrlEx> StoredStory()
    {
        const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, story, DocumentField::Text);
        std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
        stored->StreamInRtf(&rtf, false);
        return stored;
    }
    QList<qint32> KeysOf(qint32 topic, qint32 documentField)
    {
        QList<qint32> keys;
        db().GetAllKeys(topic, keys);
        QList<qint32> own;
        for (const qint32 key : std::as_const(keys))
            if (db().GetIntValue(topic, key, documentField) == story)
                own.append(key);
        return own;
    }
    static QString Place(const QString& label, int start, int end, const QString& text)
    {
        if (start < 0)
            return label + QStringLiteral(": deleted");
        return QStringLiteral("%1 %2-%3: ").arg(label).arg(start).arg(end)
               + testutil::ShowControls(text.mid(start, end - start));
    }
    /// Every coding, memo and link of the story as "label start-end: text"
    /// of the stored text; memos show the six characters from them.
    QStringList StoredPlaces()
    {
        const QString stored = StoredStory()->TextMap().text();
        QStringList places;
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            const bool there = KeysOf(ObjectKind::Codings, CodingField::Document).contains(it.key());
            places.append(Place(it.value(), there ? db().GetIntValue(ObjectKind::Codings, it.key(), CodingField::StartChar) : -1,
                                db().GetIntValue(ObjectKind::Codings, it.key(), CodingField::FinishChar), stored));
        }
        for (auto it = memoLabels.cbegin(); it != memoLabels.cend(); ++it) {
            const int pos = db().GetIntValue(ObjectKind::Memos, it.key(), MemoField::Pos);
            places.append(Place(QStringLiteral("memo ") + it.value(), pos, pos + 6, stored));
        }
        for (auto it = linkLabels.cbegin(); it != linkLabels.cend(); ++it) {
            const bool there = KeysOf(ObjectKind::Links, LinkField::Document).contains(it.key());
            places.append(Place(QStringLiteral("link ") + it.value(),
                                there ? db().GetIntValue(ObjectKind::Links, it.key(), LinkField::StartChar) : -1,
                                db().GetIntValue(ObjectKind::Links, it.key(), LinkField::FinishChar), stored));
        }
        return places;
    }
    /// The same where each was before editing, moved with its characters.
    QStringList FollowedPlaces(const QMap<qint32, std::pair<int, int>>& before, const QMap<qint32, int>& memosBefore,
                               const QMap<qint32, std::pair<int, int>>& linksBefore, const QString& now) const
    {
        QStringList places;
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            const auto [start, end] = Now(before[it.key()].first, before[it.key()].second);
            places.append(Place(it.value(), start, end, now));
        }
        for (auto it = memoLabels.cbegin(); it != memoLabels.cend(); ++it) {
            const int pos = Now(memosBefore[it.key()]);
            places.append(Place(QStringLiteral("memo ") + it.value(), pos, pos + 6, now));
        }
        for (auto it = linkLabels.cbegin(); it != linkLabels.cend(); ++it) {
            const auto [start, end] = Now(linksBefore[it.key()].first, linksBefore[it.key()].second);
            places.append(Place(QStringLiteral("link ") + it.value(), start, end, now));
        }
        return places;
    }
    /// The paragraphs stored on each coding and memo, and those the browser
    /// numbers their first and last characters with.
    void StoredParagraphs(QStringList& stored, QStringList& shown)
    {
        stored.clear();
        shown.clear();
        for (const qint32 key : KeysOf(ObjectKind::Codings, CodingField::Document)) {
            const QString label = labels.value(key, QStringLiteral("new"));
            stored.append(QStringLiteral("%1 %2-%3").arg(label)
                              .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartPara))
                              .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishPara)));
            const auto [first, last] = browser().CodingParagraphs(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar),
                                                                  db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar));
            shown.append(QStringLiteral("%1 %2-%3").arg(label).arg(first).arg(last));
        }
        for (auto it = memoLabels.cbegin(); it != memoLabels.cend(); ++it) {
            stored.append(QStringLiteral("memo %1 %2").arg(it.value()).arg(db().GetIntValue(ObjectKind::Memos, it.key(), MemoField::Paragraph)));
            shown.append(QStringLiteral("memo %1 %2").arg(it.value())
                             .arg(browser().GetParagraphAt(db().GetIntValue(ObjectKind::Memos, it.key(), MemoField::Pos), true, 0, 0)));
        }
    }

    qint32 story = 0;
    QMap<qint32, QString> labels;      // codings
    QMap<qint32, QString> memoLabels;
    QMap<qint32, QString> linkLabels;
    QList<int> origins;
};

void StoryEditing::DeleteRow(int row)
{
    QTextTable* table = nullptr;
    for (QTextFrame* frame : text().document()->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame)))
            break;
    ASSERT_NE(table, nullptr);
    table->removeRows(row, 1);
}

class EditsKeepTheirPlaces : public StoryEditing, public ::testing::WithParamInterface<KeptCase> {
protected:
    void SetUp() override
    {
        StoryEditing::SetUp();
        MakeStory(GetParam().withTable);
    }
};

}  // namespace

// Codings, memos and links cover the characters they covered before the
// edit, moved by the stored length of what went in or out before them (a
// table row counts its row marks); text pasted inside a coding joins it. The
// stored Size is the text's length, and the paragraphs stored on codings
// and memos are those the browser numbers; so after a reopen too.
TEST_P(EditsKeepTheirPlaces, WhatIsStoredOnTheTextFollowsIt)
{
    const KeptCase& test = GetParam();
    ShowStory();
    const QString before = StoredStory()->TextMap().text();
    ASSERT_EQ(text().TextMap().text(), before);
    QMap<qint32, std::pair<int, int>> codingsBefore;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        codingsBefore.insert(it.key(), {db().GetIntValue(ObjectKind::Codings, it.key(), CodingField::StartChar),
                                        db().GetIntValue(ObjectKind::Codings, it.key(), CodingField::FinishChar)});
    QMap<qint32, int> memosBefore;
    for (auto it = memoLabels.cbegin(); it != memoLabels.cend(); ++it)
        memosBefore.insert(it.key(), db().GetIntValue(ObjectKind::Memos, it.key(), MemoField::Pos));
    QMap<qint32, std::pair<int, int>> linksBefore;
    for (auto it = linkLabels.cbegin(); it != linkLabels.cend(); ++it)
        linksBefore.insert(it.key(), {db().GetIntValue(ObjectKind::Links, it.key(), LinkField::StartChar),
                                      db().GetIntValue(ObjectKind::Links, it.key(), LinkField::FinishChar)});
    ASSERT_EQ(browser().GetStripeCount(), int(labels.size()));
    ASSERT_EQ(browser().GetMemoCount(), int(memoLabels.size()));
    ASSERT_EQ(browser().GetLinkCount(), int(linkLabels.size()));

    ASSERT_TRUE(frame->Help().EnterEditMode());
    QCoreApplication::processEvents();
    text().setFocus();
    for (int i = 0; i < before.size(); ++i)
        origins.append(i);
    for (const Step step : test.steps) {
        const QString was = text().TextMap().text();
        const int at = Do(step);
        Follow(was, text().TextMap().text(), at);
    }
    const QString edited = text().TextMap().text();
    const QList<TextEdit> textEdits = browser().TextEdits();
    ASSERT_TRUE(frame->CommitBrowserEdits());

    const QString stored = StoredStory()->TextMap().text();
    EXPECT_EQ(testutil::ShowControls(stored), testutil::ShowControls(edited));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, story, DocumentField::Size), stored.size());
    const QStringList followed = FollowedPlaces(codingsBefore, memosBefore, linksBefore, stored);
    EXPECT_EQ(StoredPlaces(), followed);
    // The changes handed over with the edit move each coding where it went.
    QStringList moved, stayed;
    const QList<qint32> kept = KeysOf(ObjectKind::Codings, CodingField::Document);
    for (auto it = codingsBefore.cbegin(); it != codingsBefore.cend(); ++it) {
        auto [start, finish] = it.value();
        const bool deleted = FollowCodedExtent(start, finish, textEdits) == ExtentFollow::Deleted;
        moved.append(labels[it.key()] + (deleted ? QStringLiteral(" deleted") : QStringLiteral(" %1-%2").arg(start).arg(finish)));
        stayed.append(labels[it.key()] + (!kept.contains(it.key()) ? QStringLiteral(" deleted")
                                                                   : QStringLiteral(" %1-%2")
                                                                         .arg(db().GetIntValue(ObjectKind::Codings, it.key(), CodingField::StartChar))
                                                                         .arg(db().GetIntValue(ObjectKind::Codings, it.key(), CodingField::FinishChar))));
    }
    EXPECT_EQ(moved, stayed);
    QStringList storedParagraphs, shownParagraphs;
    StoredParagraphs(storedParagraphs, shownParagraphs);
    EXPECT_EQ(storedParagraphs, shownParagraphs);

    Reopen();
    EXPECT_EQ(testutil::ShowControls(text().TextMap().text()), testutil::ShowControls(stored));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, story, DocumentField::Size), stored.size());
    EXPECT_EQ(StoredPlaces(), followed);
    StoredParagraphs(storedParagraphs, shownParagraphs);
    EXPECT_EQ(storedParagraphs, shownParagraphs);
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, EditsKeepTheirPlaces,
    ::testing::Values(
        KeptCase{"OneRowAtAParagraphsEnd", false, {Step::OneRowAtAParagraphsEnd}},
        KeptCase{"TwoRowsAtAParagraphsEnd", false, {Step::TwoRowsAtAParagraphsEnd}},
        KeptCase{"TwoRowsInsideACoding", false, {Step::TwoRowsInsideACoding}},
        KeptCase{"TwoRowsAtTheEnd", false, {Step::TwoRowsAtTheEnd}},
        KeptCase{"ParagraphsThreeTimes", false,
                 {Step::ParagraphsAtAParagraphsEnd, Step::ParagraphsInsideACoding, Step::ParagraphsAtTheEnd}},
        KeptCase{"ParagraphEndForABlank", false, {Step::ParagraphEndForABlank}},
        KeptCase{"TablePastedThenTypedIn", false, {Step::TwoRowsAtAParagraphsEnd, Step::TypeInAPastedCell}},
        KeptCase{"TablePastedThenUndone", false, {Step::TwoRowsInsideACoding, Step::Undo}},
        KeptCase{"TypedBeforeTheSameLetter", false, {Step::TypeBeforeTheSameLetter}},
        KeptCase{"PictureInsideACoding", false, {Step::PictureInsideACoding}},
        KeptCase{"TypedBeforeTheSameLetterAndTakenBack", false, {Step::TypeBeforeTheSameLetter, Step::Backspace}},
        KeptCase{"WithATableOneRowAtAParagraphsEnd", true, {Step::OneRowAtAParagraphsEnd}},
        KeptCase{"WithATableTwoRowsAtAParagraphsEnd", true, {Step::TwoRowsAtAParagraphsEnd}},
        KeptCase{"WithATableTwoRowsInsideACoding", true, {Step::TwoRowsInsideACoding}},
        KeptCase{"WithATableTwoRowsAtTheEnd", true, {Step::TwoRowsAtTheEnd}},
        KeptCase{"WithATableParagraphsThreeTimes", true,
                 {Step::ParagraphsAtAParagraphsEnd, Step::ParagraphsInsideACoding, Step::ParagraphsAtTheEnd}},
        KeptCase{"WithATableTypeInACell", true, {Step::TypeInACell}},
        KeptCase{"WithATablePasteInACell", true, {Step::PasteInACell}},
        KeptCase{"WithATablePictureInACell", true, {Step::PictureInACell}},
        KeptCase{"WithATableDeleteARow", true, {Step::DeleteTheSecondRow}},
        KeptCase{"WithATableDeleteTheTable", true, {Step::DeleteTheTable}}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// A coding of the paragraph end between two paragraphs (of an empty
// paragraph, which the browser does not number) spans both: its first
// paragraph is never after its last. What is stored on it is what the
// browser numbers, whether coded now or stored otherwise before, after an
// edit far from it and after a reopen.
TEST_F(StoryEditing, ACodingOfAnEmptyParagraphsEndStoresTheParagraphsShown)
{
    const QStringList paragraphs = {QStringLiteral("Interviewer: what came first?"), QString(),
                                    QStringLiteral("P0007: the bees came first."), QString(),
                                    QStringLiteral("Interviewer: and then?"), QString(),
                                    QStringLiteral("P0007: the honey, much later.")};
    const int firstGap = int(paragraphs[0].size()) + 1;   // the empty paragraph's end
    const int secondGap = firstGap + 1 + int(paragraphs[2].size()) + 1;
    qint32 stored = 0;
    ChangeStudy([&](CKorDoc&, TopicDatabase& store) {
        story = AddToStudy(store, QStringLiteral("Gaps"), doctest::RtfOf(paragraphs));
        // As a coding was stored before: its paragraphs by other rules.
        stored = doctest::AddRow(store, ObjectKind::Codings,
                                 {{CodingField::Document, story}, {CodingField::Code, honey},
                                  {CodingField::StartChar, firstGap}, {CodingField::FinishChar, firstGap + 1},
                                  {CodingField::StartPara, 1}, {CodingField::FinishPara, 2},
                                  {CodingField::IsText, 1}, {CodingField::Page, 1}});
    });
    ShowStory();
    ASSERT_EQ(text().TextMap().text().mid(firstGap - 1, 3), QStringLiteral("\r\rP"));
    // The other one coded now, in the browser.
    text().SetSel(secondGap, secondGap + 1);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, bees, secondGap));
    QList<qint32> keys = KeysOf(ObjectKind::Codings, CodingField::Document);
    ASSERT_EQ(keys.size(), 2);

    const auto paragraphsOf = [this](qint32 key) {
        return std::pair<int, int>(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartPara),
                                   db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishPara));
    };
    const auto shown = [this](qint32 key) {
        return browser().CodingParagraphs(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar),
                                          db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar));
    };
    const qint32 coded = keys[0] == stored ? keys[1] : keys[0];
    EXPECT_EQ(paragraphsOf(coded), std::pair(2, 3));
    EXPECT_EQ(shown(stored), std::pair(1, 2));

    // A table pasted at the end.
    frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
    ASSERT_TRUE(browser().IsEditMode());
    QCoreApplication::processEvents();
    text().setFocus();
    Key(Qt::Key_End, Qt::ControlModifier);
    Paste(TableRtf({{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                    {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")},
                    {QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("i")}}));
    frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
    ASSERT_FALSE(browser().IsEditMode());
    for (const qint32 key : {stored, coded}) {
        EXPECT_EQ(paragraphsOf(key), shown(key)) << key;
        EXPECT_LE(paragraphsOf(key).first, paragraphsOf(key).second) << key;
    }

    Reopen();
    for (const qint32 key : {stored, coded})
        EXPECT_EQ(paragraphsOf(key), shown(key)) << key;
}

// ---- An undo of an edit gives back what the edit took ------------------------------------

namespace {

/// How the user takes the edit back.
enum class TakeBack {
    UndoKey,
    UndoAllEdits,         // Edit ▸ Undo all edits
    UndoKeyThenRedoKey,
};

struct UndoneEdit {
    const char* name;
    bool withTable;
    Step edit;
};

const UndoneEdit kUndoneEdits[] = {
    {"AWholeCoding", false, Step::DeleteAWholeCoding},
    {"IntoACoding", false, Step::DeleteIntoACoding},
    {"OverAMemoAndALink", false, Step::DeleteOverAMemoAndALink},
    {"ATableHoldingCodings", true, Step::DeleteTheTable},
    {"TypedOverACodedWord", false, Step::TypeOverACodedWord},
};

const char* const kTakeBackNames[] = {"UndoKey", "UndoAllEdits", "UndoKeyThenRedoKey"};

void PrintTo(const UndoneEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

void PrintTo(TakeBack takeBack, std::ostream* out)
{
    *out << kTakeBackNames[int(takeBack)];
}

using UndoneCase = std::tuple<UndoneEdit, TakeBack>;

class UndoneEdits : public StoryEditing, public ::testing::WithParamInterface<UndoneCase> {
protected:
    void SetUp() override
    {
        StoryEditing::SetUp();
        // Both walks code their batch at one moment: rows compared across
        // walks hold its date.
        document.SetClock([] { return QDateTime(QDate(2026, 12, 1), QTime(9, 0)); });
        MakeStory(std::get<0>(GetParam()).withTable);
        // The same project for the edit alone.
        copy = dir.file(QStringLiteral("Alone.kv4"));
        ASSERT_TRUE(QFile::copy(path, copy));
    }
    QStringList Rows() { return RowsOf(story); }
    /// What the rows were at each stage of a walk.
    struct Walked {
        QStringList beforeBatch;
        QStringList beforeEdit;
        QStringList afterEdit;     // and Edit text off
        QStringList reopened;
        QStringList batchUndone;   // or as they were when the undo refused
        QString refusal;
        QString text;              // stored after editing
    };
    /// With the project at `file`: a batch of Bees over the codings of
    /// Honey, the edit (taken back as `takeBack` says, none without), Edit
    /// text off, a reopen, and the batch's undo.
    void Walk(const QString& file, Step edit, const TakeBack* takeBack, Walked& walked)
    {
        ASSERT_NO_FATAL_FAILURE(ShowStory(file));
        walked.beforeBatch = Rows();
        QList<qint32> honeyCodings;
        for (const qint32 key : KeysOf(ObjectKind::Codings, CodingField::Document))
            if (db().GetIntValue(ObjectKind::Codings, key, CodingField::Code) == honey)
                honeyCodings.append(key);
        ASSERT_GT(document.GetCodings().CodeSegments(honeyCodings, bees, 50).made, 0);
        walked.beforeEdit = Rows();

        frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
        ASSERT_TRUE(browser().IsEditMode());
        QCoreApplication::processEvents();
        text().setFocus();
        const QString before = text().TextMap().text();
        Do(edit);
        ASSERT_NE(text().TextMap().text(), before);
        if (takeBack) {
            switch (*takeBack) {
            case TakeBack::UndoKey:
                Key(Qt::Key_Z, Qt::ControlModifier);
                break;
            case TakeBack::UndoAllEdits:
                frametest::ClickMenuCommand(*frame, frametest::kEditMenu, BrowserCommand::UndoAll);
                break;
            case TakeBack::UndoKeyThenRedoKey: {
                Key(Qt::Key_Z, Qt::ControlModifier);
                const QKeyCombination redo = QKeySequence::keyBindings(QKeySequence::Redo).value(0)[0];
                Key(redo.key(), redo.keyboardModifiers());
                break;
            }
            }
            EXPECT_EQ(text().TextMap().text() == before, *takeBack != TakeBack::UndoKeyThenRedoKey);
        }
        frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
        ASSERT_FALSE(browser().IsEditMode());
        walked.afterEdit = Rows();
        walked.text = StoredStory()->TextMap().text();
        ASSERT_NO_FATAL_FAILURE(Reopen(file));
        walked.reopened = Rows();
        if (!document.GetCodings().UndoCodingAction(0, &walked.refusal)) {
            ASSERT_FALSE(walked.refusal.isEmpty());
        }
        walked.batchUndone = Rows();
    }

    QString copy;
};

}  // namespace

// An undo in Edit text gives back, with the text, every coding, memo and
// link the edit deleted, shortened or moved: the same rows, not new ones;
// a redo does the edit again as it did the first time. The document
// follows the net change only: the undo of a batch coded before the edit
// still puts back exactly what the batch changed.
TEST_P(UndoneEdits, TheUndoGivesBackWhatTheEditTookAndTheRedoTakesItAgain)
{
    const auto& [edit, takeBack] = GetParam();
    Walked alone;
    if (takeBack == TakeBack::UndoKeyThenRedoKey) {
        ASSERT_NO_FATAL_FAILURE(Walk(copy, edit.edit, nullptr, alone));
    }
    Walked walked;
    ASSERT_NO_FATAL_FAILURE(Walk(path, edit.edit, &takeBack, walked));

    ASSERT_NE(walked.beforeEdit, walked.beforeBatch);
    if (takeBack == TakeBack::UndoKeyThenRedoKey) {
        ASSERT_NE(alone.afterEdit, alone.beforeEdit);   // the edit changed what it met
        EXPECT_EQ(walked.text, alone.text);
        EXPECT_EQ(walked.afterEdit, alone.afterEdit);
        EXPECT_EQ(walked.reopened, alone.afterEdit);
        EXPECT_EQ(walked.refusal, alone.refusal);
        EXPECT_EQ(walked.batchUndone, alone.batchUndone);
    } else {
        EXPECT_EQ(walked.refusal, QString());
        EXPECT_EQ(walked.afterEdit, walked.beforeEdit);
        EXPECT_EQ(walked.reopened, walked.beforeEdit);
        EXPECT_EQ(walked.batchUndone, walked.beforeBatch);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, UndoneEdits,
    ::testing::Combine(::testing::ValuesIn(kUndoneEdits),
                       ::testing::Values(TakeBack::UndoKey, TakeBack::UndoAllEdits, TakeBack::UndoKeyThenRedoKey)),
    [](const ::testing::TestParamInfo<UndoneCase>& info) {
        return std::string(std::get<0>(info.param).name) + kTakeBackNames[int(std::get<1>(info.param))];
    });

// Each change of the text is kept in stored positions, in the order made,
// for the document to follow; typing on and deleting on are one change
// each. A stored commit starts the list anew; one the project refuses keeps
// it, and editing on adds to it.
TEST_F(FrameEditing, TheChangesOfTheTextAreKeptInStoredPositionsUntilStored)
{
    const auto edit = [this] {
        ASSERT_TRUE(frame->Help().EnterEditMode());
        QCoreApplication::processEvents();
        text().setFocus();
    };
    OpenAnnaActivated();
    edit();
    EXPECT_TRUE(browser().TextEdits().isEmpty());
    const int garden = At(QStringLiteral("garden"));
    text().SetSel(garden, garden);
    QTest::keyClicks(&text(), QStringLiteral("old "));
    QTest::keyClick(&text(), Qt::Key_Backspace);
    QTest::keyClick(&text(), Qt::Key_Backspace);
    // A row of two cells pasted at the end of the first paragraph: the table
    // takes a paragraph of its own, and its row marks count.
    const int end = At(QStringLiteral("garden.")) + 7;
    text().SetSel(end, end);
    const QString before = text().TextMap().text();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), kOneRow);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&text(), Qt::Key_V, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    const QString after = text().TextMap().text();
    const QString row = QStringLiteral("\r\uFFF9\rOne.\u0007Two.\u0007\uFFFB\r");
    ASSERT_EQ(testutil::ShowControls(after), testutil::ShowControls(QString(before).insert(end, row)));
    EXPECT_EQ(browser().TextEdits(), (QList<TextEdit>{{garden, 0, 4}, {garden + 2, 2, 0}, {end, 0, int(row.size())}}));
    ASSERT_TRUE(frame->CommitBrowserEdits());
    EXPECT_TRUE(browser().TextEdits().isEmpty());

    // The project refuses the text from now on.
    frame->CloseProjectUI();
    document.CloseDatabase();
    {
        dao::Database file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Execute(QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE OF [Text] ON [Texts] "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    }
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    OpenFromTree(anna);
    edit();
    text().SetSel(0, 0);
    QTest::keyClicks(&text(), QStringLiteral("A"));
    messages.texts.clear();
    EXPECT_FALSE(frame->CommitBrowserEdits());
    EXPECT_EQ(messages.texts.count(LoadString(BrowserText::CommitFailed)), 1);
    ASSERT_TRUE(browser().IsEditMode());
    EXPECT_EQ(browser().TextEdits(), (QList<TextEdit>{{0, 0, 1}}));
    const int length = text().GetTextLength();
    text().SetSel(length, length);
    QTest::keyClicks(&text(), QStringLiteral("!"));
    EXPECT_EQ(browser().TextEdits(), (QList<TextEdit>{{0, 0, 1}, {length, 0, 1}}));
    browser().SetEditable(false);   // left unstored, as the close would ask
}

// ---- A coding over several table rows keeps the share of its extent ---------------------

namespace {

const QList<QStringList> kTrees = {{QStringLiteral("Alder"), QStringLiteral("Birch tree"), QStringLiteral("Cedar")},
                                   {QStringLiteral("Dogwood"), QStringLiteral("Elm"), QStringLiteral("Fir wood")},
                                   {QStringLiteral("Ginkgo"), QStringLiteral("Hazel nut"), QStringLiteral("Ivy")}};

/// An edit that keeps the text's length: the letter at `offset` into
/// `word` typed over with `typed`.
struct OvertypeCase {
    const char* name;
    const char* word;
    int offset;
    const char* typed;
};

void PrintTo(const OvertypeCase& test, std::ostream* out)
{
    *out << test.name;
}

class SharesAfterAnEdit : public StoryEditing, public ::testing::WithParamInterface<OvertypeCase> {};

}  // namespace

// A coding that runs from a table cell into a cell of the next row is a
// block of cells to a selection, and one cell is a range of its own: after
// an edit that keeps the text's length each such coding still stores the
// Area of its extent and the Coverage of that Area, as every other coding.
TEST_P(SharesAfterAnEdit, ACodingOverTableRowsStoresTheAreaOfItsExtent)
{
    const OvertypeCase& test = GetParam();
    const QByteArray rtf = kRtfHead + "Trees of the park.\\par " + RowsRtf(kTrees) + "\\pard The end of the list.}";
    const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
    hidden->StreamInRtf(&rtf, false);
    const QString made = hidden->TextMap().text();
    const auto span = [&made](const QString& first, const QString& last) {
        const qsizetype start = made.indexOf(first);
        return std::pair<qint32, qint32>(qint32(start), qint32(made.indexOf(last, start) + last.size()));
    };
    const std::pair<qint32, qint32> spans[] = {span(QStringLiteral("Alder"), QStringLiteral("Fir wood")),
                                               span(QStringLiteral("Birch tree"), QStringLiteral("Ginkgo")),
                                               span(QStringLiteral("Cedar"), QStringLiteral("Ivy")),
                                               span(QStringLiteral("park"), QStringLiteral("park"))};
    QList<qint32> codings;
    ChangeStudy([&](CKorDoc&, TopicDatabase& store) {
        story = AddToStudy(store, QStringLiteral("Trees"), rtf);
        for (const auto& [start, finish] : spans)
            codings.append(doctest::AddRow(store, ObjectKind::Codings,
                                           {{CodingField::Document, story}, {CodingField::Code, honey},
                                            {CodingField::StartChar, start}, {CodingField::FinishChar, finish},
                                            {CodingField::Area, finish - start},
                                            {CodingField::IsText, 1}, {CodingField::Page, 1}}));
    });
    ShowStory();
    ASSERT_EQ(text().TextMap().text(), made);

    frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
    ASSERT_TRUE(browser().IsEditMode());
    QCoreApplication::processEvents();
    text().setFocus();
    const int at = Find(test.word) + test.offset;
    text().SetSel(at, at + 1);
    QTest::keyClicks(&text(), QString::fromLatin1(test.typed));
    ASSERT_EQ(text().TextMap().text().size(), made.size());
    ASSERT_NE(text().TextMap().text(), made);
    frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
    ASSERT_FALSE(browser().IsEditMode());

    const qint32 size = db().GetIntValue(ObjectKind::Documents, story, DocumentField::Size);
    ASSERT_EQ(size, made.size());
    QStringList stored, extents;
    for (qsizetype i = 0; i < codings.size(); ++i) {
        const qint32 key = codings[i];
        const qint32 area = db().GetIntValue(ObjectKind::Codings, key, CodingField::Area);
        double coverage = -1;
        if (RowBuffer row; db().ReadRow(ObjectKind::Codings, key, row, false))
            if (FieldValue value; row.GetFieldValue(CodingField::Coverage, value))
                coverage = value.GetReal();
        stored.append(QStringLiteral("%1-%2 Area %3 Coverage %4")
                          .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar))
                          .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar))
                          .arg(area)
                          .arg(coverage, 0, 'f', 6));
        const qint32 length = spans[i].second - spans[i].first;
        extents.append(QStringLiteral("%1-%2 Area %3 Coverage %4")
                           .arg(spans[i].first).arg(spans[i].second).arg(length)
                           .arg(length * 100.0 / size, 0, 'f', 6));
    }
    EXPECT_EQ(stored, extents);
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, SharesAfterAnEdit,
    ::testing::Values(OvertypeCase{"ALetterInACodedCell", "Hazel", 2, "s"},
                      OvertypeCase{"ALetterInACellOfNoCoding", "Dogwood", 3, "W"},
                      OvertypeCase{"ALetterBeforeTheTable", "Trees", 1, "h"},
                      OvertypeCase{"ALetterAfterTheTable", "list", 0, "L"}),
    [](const ::testing::TestParamInfo<OvertypeCase>& info) { return std::string(info.param.name); });

// ---- A command on a coding while an edit waits ------------------------------------------

namespace {

/// What the user does to the coding while the deletion waits to be stored.
enum class WhileEditing {
    Nothing,
    Comment,       // the codings list ▸ Comment…
    Weight,        // the codings list ▸ Weight…
    CodeColour,    // the code system ▸ the code's colour
};

struct WaitingCase {
    const char* name;
    WhileEditing command;
};

void PrintTo(const WaitingCase& test, std::ostream* out)
{
    *out << test.name;
}

const QStringList kInterview = {
    QStringLiteral("I: How did you come to the clinic first?"),
    QStringLiteral("R: My doctor sent me there after the winter, when the cough did not stop."),
    QStringLiteral("I: And what happened there?"),
    QStringLiteral("R: They listened to my chest and took pictures, then they sent me home again."),
    QStringLiteral("I: How long did you wait for the results?"),
    QStringLiteral("R: Three weeks. The clinic called on a Friday."),
    QStringLiteral("I: What did they tell you at the clinic?"),
    QStringLiteral("R: That it was nothing serious, only a long cold."),
};

class CommandsWhileAnEditWaits : public StoryEditing, public ::testing::WithParamInterface<WaitingCase> {};

}  // namespace

// A change of a coding's other fields while an edit of its text waits to be
// stored writes that field only: the browser keeps the place the edit gave
// the coding, and Edit text off stores it there, with the field as changed.
// Here paragraphs 2 to 4 are deleted before the codings of "Clinic" that
// follow them; the coding in paragraph 6 gets the command.
TEST_P(CommandsWhileAnEditWaits, TheCodingIsStoredWhereTheEditMovedIt)
{
    const WaitingCase& test = GetParam();
    const QString made = kInterview.join(u'\r');
    const QStringList coded = {QStringLiteral("clinic first"), QStringLiteral("Three weeks. The clinic called"),
                               QStringLiteral("at the clinic?"), QStringLiteral("nothing serious")};
    qint32 clinic = 0;
    QList<qint32> codings;
    ChangeStudy([&](CKorDoc&, TopicDatabase& store) {
        story = AddToStudy(store, QStringLiteral("Interview"), doctest::RtfOf(kInterview));
        clinic = doctest::AddRow(store, ObjectKind::Codes, {{CodeField::Name, QStringLiteral("Clinic")}, {CodeField::Type, 5}});
        for (const QString& words : coded) {
            const qint32 start = qint32(made.indexOf(words));
            const qint32 finish = start + qint32(words.size());
            codings.append(doctest::AddRow(store, ObjectKind::Codings,
                                           {{CodingField::Document, story}, {CodingField::Code, clinic},
                                            {CodingField::StartChar, start}, {CodingField::FinishChar, finish},
                                            {CodingField::StartPara, made.left(start).count(u'\r') + 1},
                                            {CodingField::FinishPara, made.left(finish).count(u'\r') + 1},
                                            {CodingField::Area, finish - start}, {CodingField::Preview, words},
                                            {CodingField::IsText, 1}, {CodingField::Page, 1}}));
        }
    });
    const qint32 target = codings[1];
    ShowStory();
    ASSERT_EQ(text().TextMap().text(), made);

    frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
    ASSERT_TRUE(browser().IsEditMode());
    // The code's codings list, opened by a double click on the code.
    QTest::mouseDClick(frame->CodeTree()->TreeView()->viewport(), Qt::LeftButton, {},
                       LabelPoint(*frame->CodeTree(), ObjectKind::Codes, clinic));
    QCoreApplication::processEvents();
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(list, nullptr);
    ObjectListCtrl* rows = list->List1();
    ASSERT_EQ(rows->RowCount(), codings.size());

    // Paragraphs 2 to 4 selected and deleted.
    text().setFocus();
    const int from = int(made.indexOf(kInterview[1]));
    const int to = int(made.indexOf(kInterview[3])) + int(kInterview[3].size());
    text().SetSel(from, to);
    Key(Qt::Key_Delete);
    const int removed = to - from;
    ASSERT_EQ(text().TextMap().text().size(), made.size() - removed);

    switch (test.command) {
    case WhileEditing::Nothing:
        break;
    case WhileEditing::Comment:
    case WhileEditing::Weight: {
        int row = 0;
        while (row < rows->RowCount() && rows->KeyAt(row) != target)
            ++row;
        ASSERT_LT(row, rows->RowCount());
        const QPoint at = rows->visualRect(rows->model()->index(row, 0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &click);
        QCoreApplication::processEvents();
        QMenu* menu = frame->Context().ShownMenu();
        ASSERT_NE(menu, nullptr);
        if (test.command == WhileEditing::Comment) {
            frametest::WhenModalShows([](QWidget* modal) {
                auto* dialog = qobject_cast<CRichTextInputDlg*>(modal);
                ASSERT_NE(dialog, nullptr);
                QTest::keyClicks(dialog->Edit(), QStringLiteral("Notiz"));
                dialog->accept();
            });
            frametest::ClickCommandIn(menu, ID_OBJ_CODING_COMMENT);
        } else {
            frametest::WhenModalShows([](QWidget* modal) {
                auto* dialog = qobject_cast<NumberEntryDlg*>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->Edit()->setValue(70);
                dialog->accept();
            });
            frametest::ClickCommandIn(menu, ID_OBJ_CODING_WEIGHT);
        }
        break;
    }
    case WhileEditing::CodeColour: {
        // The colour of Bees, offered among the colours in use.
        const COLORREF colour = document.GetItemColor(ObjectKind::Codes, bees);
        frametest::WhenModalShows([colour](QWidget* modal) {
            auto* picker = qobject_cast<ColorPicDlg*>(modal);
            ASSERT_NE(picker, nullptr);
            const int row = int(picker->m_colors.indexOf(colour)) + ColorPicDlg::kFirstColourRow;
            QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {}, picker->List()->LabelRect(row).center());
        });
        QMenu* menu = RightClick(ObjectKind::Codes, clinic, PaneControlId::CodeTree);
        ASSERT_NE(menu, nullptr);
        frametest::ClickCommandIn(menu, ID_OBJ_WORD_IMAGE_0);
        QCoreApplication::processEvents();
        ASSERT_EQ(document.GetItemColor(ObjectKind::Codes, clinic), colour);
        break;
    }
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(browser().IsEditMode());
    frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
    ASSERT_FALSE(browser().IsEditMode());

    const QString stored = StoredStory()->TextMap().text();
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, story, DocumentField::Size), made.size() - removed);
    EXPECT_EQ(stored.size(), made.size() - removed);
    QStringList places, expected;
    for (qsizetype i = 0; i < codings.size(); ++i) {
        const qint32 key = codings[i];
        const qint32 start = db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar);
        const qint32 finish = db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar);
        places.append(QStringLiteral("%1-%2 %3 \"%4\"")
                          .arg(start).arg(finish)
                          .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartPara))
                          .arg(stored.mid(start, finish - start)));
        const qint32 was = qint32(made.indexOf(coded[i]));
        const qint32 now = was < from ? was : was - removed;
        expected.append(QStringLiteral("%1-%2 %3 \"%4\"")
                            .arg(now).arg(now + coded[i].size())
                            .arg(browser().CodingParagraphs(now, now + qint32(coded[i].size())).first)
                            .arg(coded[i]));
    }
    EXPECT_EQ(places, expected);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Codings, target, CodingField::Preview), coded[1]);
    EXPECT_EQ(document.GetQueries().FieldText(ObjectKind::Codings, target, CodingField::Comment),
              test.command == WhileEditing::Comment ? QStringLiteral("Notiz") : QString());
    if (test.command == WhileEditing::Weight) {
        EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, target, CodingField::Weight), 70);
    }
    // The browser shows the codings where they are stored.
    EXPECT_EQ(Sorted(Stripes()), Codings());
}

INSTANTIATE_TEST_SUITE_P(FrameEditing, CommandsWhileAnEditWaits,
                         ::testing::Values(WaitingCase{"NoCommand", WhileEditing::Nothing},
                                           WaitingCase{"ACommentFromTheCodingsList", WhileEditing::Comment},
                                           WaitingCase{"AWeightFromTheCodingsList", WhileEditing::Weight},
                                           WaitingCase{"TheCodesColour", WhileEditing::CodeColour}),
                         [](const ::testing::TestParamInfo<WaitingCase>& info) { return std::string(info.param.name); });
