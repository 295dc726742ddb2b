// Menu items whose effect a user must see, chosen through the real frame:
// renaming opens the editor on the clicked node, the toolbar toggles show
// and hide their bars with the check following, the activation of all sets'
// documents, the browser's zoom, and the segments' menu on a selection in
// their text.

#include "app/appids.h"
#include "app/baseview.h"
#include "app/browsercodingcontroller.h"
#include "app/panecontroller.h"
#include "app/contextmenus.h"
#include "app/framehelp.h"
#include "browser/browserids.h"
#include "browser/textcoderwindow.h"
#include "common/pdfbuilder.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/commandids.h"
#include "foundation/optionsrecord.h"
#include "framefixture.h"
#include "panes/listids.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/segmentsctrl.h"
#include "store/storeids.h"
#include "ui/redit4list.h"
#include "ui/sidecolumng.h"
#include "ui/textpaneex.h"
#include "app/helpcontroller.h"
#include "app/framestatusbar.h"
#include "app/contextcommands.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeView>

using namespace frametest;
using doctest::AddRow;

namespace {

// Builds a small project in the real frame and checks what a user would see after choosing a menu
// command. SetUp makes a group with two documents, a set holding Anna, a code with a subcode, a
// code set and two codings, and keeps their keys in fields that the tests use to find nodes and
// rows. A test then opens a menu, clicks the item, lets pending events run and reads the widgets,
// the document or the store. The retrieval engine is lent to the document for the life of a test,
// so SetUp and TearDown have to stay in step.
class MenuEffectsTest : public FrameTest {
protected:
    // A failed assertion here skips the test body but not TearDown, so TearDown has to cope with a
    // half built fixture.
    void SetUp() override
    {
        FrameTest::SetUp();
        // Renames go to the panes that show the node, not to the recorder.
        pane.startsEdit = false;
        // The document gets the address of a member of this class. TearDown puts null in its place
        // before the member is destroyed.
        document.SetRetrievalService(&retrievalEngine);
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Effects.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr);
        group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        // The positions used below rest on this text: "Work is hard" has 12 characters and the
        // paragraph break one more, so "Home" begins at 13 and ends at 17.
        anna = document.NewDocument(group, QStringLiteral("Anna"),
                                    doctest::RtfOf({QStringLiteral("Work is hard"), QStringLiteral("Home is far")}), {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Rest is good")}), {});
        // Sets take the activated items as members.
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, anna, true));
        ASSERT_TRUE(document.NewDocumentSet(QStringLiteral("Pair")));
        // Anna was activated just to become a member of the set. Left on, she would alter the
        // counts and the segments that the tests expect.
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, anna, false));
        // NewDocumentSet reports only success, so the key is taken as the last one in the table.
        // This has to come before another document set is made.
        set = db().GetLastKey(ObjectKind::DocumentSets);
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        code = document.NewCode(record);
        record.name = QStringLiteral("Work");
        // The record is used again with a parent, which makes Work a subcode of Themes.
        record.parent = code;
        subcode = document.NewCode(record);
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Codes, subcode, true));
        ASSERT_TRUE(document.NewCodeSet(QStringLiteral("Core")));
        // As with Anna, the activation served only to fill the set and is taken back.
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Codes, subcode, false));
        codeSet = db().GetLastKey(ObjectKind::CodeSets);
        // The ranges cover "Work" (0 to 4) and "Home" (13 to 17) in Anna's text. Both are coded
        // with the subcode, so Themes itself starts without codings.
        for (const auto& [start, end] : {std::pair{0, 4}, std::pair{13, 17}})
            AddRow(db(), ObjectKind::Codings,
                   {{CodingField::Document, anna}, {CodingField::Code, subcode}, {CodingField::StartChar, start},
                    {CodingField::FinishChar, end}, {CodingField::Page, 1}});
        // The coding rows were added straight to the store, so the counts are worked out
        // afterwards.
        ASSERT_TRUE(document.RecountCodings());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // An editor left open by a test sits inside a tree of the frame, so it goes before the
        // frame does.
        CREdit4List::DestroyActive();
        if (frame)
            if (QMenu* menu = frame->Context().ShownMenu())
                menu->close();
        // The frame is taken down while the retrieval engine is still set; the pointer is cleared
        // only after that.
        FrameTest::TearDown();
        document.SetRetrievalService(nullptr);
    }
    /// The menu bar's Window menu offers the command enabled.
    bool WindowMenuOffers(int command) { return MenuOffersEnabled(*frame, kWindowMenu, command); }
    /// The check of a command of the Toolbars submenu, as the menu shows it.
    bool ToolbarChecked(int command)
    {
        QAction* action = frame->Commands().Action(command);
        // The check is worked out on request. Without this call isChecked would give the state of
        // the last update.
        frame->Commands().UpdateAction(action);
        return action->isChecked();
    }

    retrieval::RetrievalEngine retrievalEngine;
    // Zero until SetUp has made the item.
    qint32 group = 0, anna = 0, ben = 0, set = 0, code = 0, subcode = 0, codeSet = 0;
};

// Goes through both trees with one table. Each case renames its item for good, but no later case
// looks for a name changed earlier.
TEST_F(MenuEffectsTest, RenameOpensTheEditorOnTheClickedNodeOfItsTree)
{
    struct Case {
        const char* what;
        // Picks the tree to click in: the code tree when true, otherwise the document tree.
        bool codeTree;
        qint32 topic;
        qint32 item;
        int command;
        // The present name, which the editor has to show when it opens.
        const char* name;
    };
    const Case cases[] = {
        {"document group", false, ObjectKind::DocumentGroups, group, ID_OBJ_TEXTGROUP_RENAME, "Interviews"},
        {"document", false, ObjectKind::Documents, ben, ID_OBJ_TEXT_RENAME, "Ben"},
        {"document set", false, ObjectKind::DocumentSets, set, ID_OBJ_SET_RENAME, "Pair"},
        {"code", true, ObjectKind::Codes, code, ID_OBJ_WORD_RENAME, "Themes"},
        {"subcode", true, ObjectKind::Codes, subcode, ID_OBJ_WORD_RENAME, "Work"},
        {"code set", true, ObjectKind::CodeSets, codeSet, ID_OBJ_SET_RENAME, "Core"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are cast to the shared base because the conditional expression needs one
        // type.
        CTreePaneBase* tree = c.codeTree ? static_cast<CTreePaneBase*>(frame->CodeTree())
                                         : static_cast<CTreePaneBase*>(frame->DocumentTree());
        // Items under a closed parent, such as the subcode below Themes, have no place on screen
        // to click.
        tree->ExpandAll();
        QCoreApplication::processEvents();
        TreeNode* node = tree->FindNode(c.topic, c.item);
        ASSERT_NE(node, nullptr);
        // In viewport coordinates, so the same rectangle serves the click and the later check of
        // where the editor lies.
        const QRect text = tree->NodeTextRect(node);
        ASSERT_FALSE(text.isEmpty());
        // The right click a user makes on the node, then the menu's Rename.
        QTest::mouseClick(tree->TreeView()->viewport(), Qt::RightButton, {}, text.center());
        QMenu* menu = frame->Context().ShownMenu();
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, c.command);
        QCoreApplication::processEvents();
        // The active editor is found through a static call, not through the tree, so the checks
        // below must show that it belongs to this tree and this node.
        CREdit4List* editor = CREdit4List::Active();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        // Being a child of this viewport proves the right tree, and it also makes the geometry
        // comparable with the text rectangle.
        EXPECT_EQ(editor->parentWidget(), tree->TreeView()->viewport());
        EXPECT_TRUE(editor->geometry().contains(text.center()));
        EXPECT_EQ(editor->GetText(), QString::fromUtf8(c.name));
        // Typing a name and Enter renames the item.
        QLineEdit* line = editor->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        // The key in the new name ties the stored result to this item: item 3 becomes "Renamed 3".
        line->setText(QStringLiteral("Renamed %1").arg(c.item));
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(CREdit4List::Active(), nullptr);
        // Read back from the store, so a name changed only on screen would not pass.
        EXPECT_EQ(db().FormatRowDisplay(c.topic, c.item, false), QStringLiteral("Renamed %1").arg(c.item));
    }
}

TEST_F(MenuEffectsTest, EachToolbarToggleHidesAndShowsItsBarAndItsCheckFollows)
{
    // The submenu is found by its title, so the title is loaded from the same text resource
    // instead of being written out here.
    const QString toolbars = LoadString(FrameHelpText::MenuToolbars);
    for (const int bar : {ToolbarId::Frame, ToolbarId::Visual, ToolbarId::Document, ToolbarId::Language,
                          ToolbarId::MediaPlayer}) {
        SCOPED_TRACE(bar);
        QToolBar* toolbar = frame->Help().ToolbarOf(bar);
        ASSERT_NE(toolbar, nullptr);
        // Bars may start shown or hidden. The starting state is kept so that the loop below can
        // expect its opposite first.
        const bool shown = !toolbar->isHidden();
        EXPECT_EQ(ToolbarChecked(bar), shown);
        // Two clicks cover both directions and leave the bar as it was: a shown bar is expected
        // hidden, then shown again.
        for (const bool expected : {!shown, shown}) {
            ClickSubmenuCommand(*frame, kWindowMenu, toolbars, bar);
            QCoreApplication::processEvents();
            EXPECT_EQ(toolbar->isVisible(), expected);
            EXPECT_EQ(ToolbarChecked(bar), expected);
        }
    }
}

TEST_F(MenuEffectsTest, TheSetsRootActivatesAndDeactivatesTheDocumentsOfAllSets)
{
    // Ben belongs to no set, so he shows whether the commands touch documents outside the sets.
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, ben, true));
    // An assertion that fails in here leaves only the lambda; the test itself goes on.
    const auto choose = [&](int command) {
        QMenu* menu = RightClick(ObjectKind::DocumentSetsRoot, 0, PaneControlId::DocumentTree);
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, command);
        QCoreApplication::processEvents();
    };
    choose(ID_OBJ_SETS_ACTIVATE);
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, anna));
    // Anna through her set and Ben by hand make two activated documents.
    EXPECT_EQ(frame->Status().Pane(30001)->text(), QStringLiteral("2"));
    choose(ID_OBJ_SETS_DEACTIVATE);
    EXPECT_FALSE(document.IsActivated(ObjectKind::Documents, anna));
    // A document in no set keeps its activation.
    EXPECT_TRUE(document.IsActivated(ObjectKind::Documents, ben));
    // Only Ben is left.
    EXPECT_EQ(frame->Status().Pane(30001)->text(), QStringLiteral("1"));
}

TEST_F(MenuEffectsTest, ZoomChangesTheBrowsersZoomAndIsOffWhileTheBrowserIsHidden)
{
    ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
    QCoreApplication::processEvents();
    // The control is kept across all steps, since the zoom is read from the same text each time.
    const CSideColumnG* text = frame->BrowserWindow()->TextControl();
    ASSERT_NE(text, nullptr);
    struct Step {
        int command;
        int zoom;
    };
    // The steps build on one another: with a step of s the zoom goes s, 2s, s and then 0, so the
    // order of the entries matters.
    for (const Step step : {Step{BrowserCommand::ZoomIn, CSideColumnG::kZoomStep},
                            Step{BrowserCommand::ZoomIn, 2 * CSideColumnG::kZoomStep},
                            Step{BrowserCommand::ZoomOut, CSideColumnG::kZoomStep}, Step{BrowserCommand::ZoomReset, 0}}) {
        ClickMenuCommand(*frame, kWindowMenu, step.command);
        QCoreApplication::processEvents();
        EXPECT_EQ(text->ZoomStep(), step.zoom) << step.command;
    }

    // The browser's pane hidden: the zoom would change unseen, so it is off.
    ClickMenuCommand(*frame, kWindowMenu, CommandId::PaneDocumentBrowser);
    QCoreApplication::processEvents();
    // The checks that follow mean something only if the pane has really gone.
    ASSERT_FALSE(frame->BrowserWindow()->isVisible());
    for (const int command : {BrowserCommand::ZoomIn, BrowserCommand::ZoomOut, BrowserCommand::ZoomReset})
        EXPECT_FALSE(WindowMenuOffers(command)) << command;

    // The same command toggles the pane, so a second click brings it back.
    ClickMenuCommand(*frame, kWindowMenu, CommandId::PaneDocumentBrowser);
    QCoreApplication::processEvents();
    EXPECT_TRUE(WindowMenuOffers(BrowserCommand::ZoomIn));
}

TEST_F(MenuEffectsTest, PageCommandsAndTheSearchKeyAreOffWhereNothingShowsWhatTheyDo)
{
    // One drawing function for each page. Three pages leave room to turn forward from the first.
    QList<std::function<void(QPainter&)>> pages;
    for (const char* line : {"one", "two", "three"})
        pages.append(testutil::TextLines({QString::fromLatin1(line)}));
    const qint32 paper = document.NewExternalDocument(group, QStringLiteral("Paper"),
                                                      testutil::MakePdf(QSizeF(200, 200), pages), DocumentKind::Pdf);
    ASSERT_NE(paper, 0);
    ASSERT_TRUE(document.SetOpenDocument(paper, OpenMode::ActiveTab));
    QCoreApplication::processEvents();
    TextCoderWindow* browser = frame->BrowserWindow();
    ASSERT_TRUE(browser->IsPdf());
    ASSERT_NE(browser->Viewer(), nullptr);
    // Commands that a file with several pages offers while its first page shows. The same list is
    // expected off once the pane is hidden.
    const QList<int> pageCommands = {BrowserCommand::NextPage,       BrowserCommand::LastPage,
                                     BrowserCommand::FitPage,        BrowserCommand::FitWidth,
                                     BrowserCommand::ContinuousView, BrowserCommand::Bookmarks};
    for (const int command : pageCommands)
        EXPECT_TRUE(WindowMenuOffers(command)) << command;

    // The browser's pane hidden: the pages would turn unseen.
    ClickMenuCommand(*frame, kWindowMenu, CommandId::PaneDocumentBrowser);
    QCoreApplication::processEvents();
    ASSERT_FALSE(browser->isVisible());
    for (const int command : pageCommands)
        EXPECT_FALSE(WindowMenuOffers(command)) << command;
    // Nor does a key that reaches the command turn them.
    frame->Commands().Execute(BrowserCommand::LastPage);
    // Page 0 is the first page, so the command had no effect although it was run directly and not
    // through a greyed menu item.
    EXPECT_EQ(browser->Viewer()->GetCurrentPage(), 0);

    ClickMenuCommand(*frame, kWindowMenu, CommandId::PaneDocumentBrowser);
    QCoreApplication::processEvents();
    EXPECT_TRUE(WindowMenuOffers(BrowserCommand::NextPage));

    // The search key: the browser showing a text offers its search; showing
    // a picture it has nothing to search.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG bytes are written through the buffer into the array, which then serves as the
    // content of the new document.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const qint32 photo = document.NewExternalDocument(group, QStringLiteral("Photo"), png, DocumentKind::Picture);
    ASSERT_NE(photo, 0);
    // The view that holds the browser pane, needed below to make sure that the focus has arrived
    // there.
    CBaseView* view = frame->Panes().ViewAt(frame->Panes().HostOf(CommandId::PaneDocumentBrowser));
    ASSERT_NE(view, nullptr);
    for (const auto& [shown, searchable] : {std::pair{anna, true}, std::pair{photo, false}}) {
        ASSERT_TRUE(document.SetOpenDocument(shown, OpenMode::ActiveTab));
        QCoreApplication::processEvents();
        // The search command depends on the active view, so the browser gets the focus before the
        // menu is asked.
        browser->setFocus();
        ASSERT_EQ(frame->Panes().ActiveView(), view);
        EXPECT_EQ(WindowMenuOffers(NavigationCommand::SearchBar), searchable) << shown;
    }
}

TEST_F(MenuEffectsTest, TheMarginCodesTheSelectionWithTheCodeOfTheLatestCoding)
{
    ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
    QCoreApplication::processEvents();
    TextCoderWindow* browser = frame->BrowserWindow();
    // The latest coding action: "Work" coded with Themes.
    browser->SelectSegment(0, 4, 1, 0, 0, 1);
    // Called on the controller directly, because this coding only prepares the "last code" that
    // the menu item is to use.
    frame->BrowserCoding().OnCodeSelectionWith(code);
    // Lists the start positions of the codings made with one code, in the order of their keys.
    // Those from SetUp carry the subcode and so stay out of the list for Themes.
    const auto codingsOf = [this](qint32 codeKey) {
        QList<qint32> starts;
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        for (const qint32 key : std::as_const(keys))
            if (db().GetIntValue(ObjectKind::Codings, key, CodingField::Code) == codeKey)
                starts.append(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar));
        return starts;
    };
    ASSERT_EQ(codingsOf(code), QList<qint32>{0});

    // "Home" selected; the margin's item names Themes and codes with it.
    browser->SelectSegment(13, 17, 1, 0, 0, 1);
    QCoreApplication::processEvents();
    QMenu* menu = RightClick(ObjectKind::DocumentText, 0, PaneControlId::DocumentBrowser);
    ASSERT_NE(menu, nullptr);
    QAction* item = nullptr;
    // Actions carry their command number as data, which finds the item whatever its text says.
    for (QAction* action : menu->actions())
        if (action->data().toInt() == ID_CODE_WITH_LAST_CODE)
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), LoadString(AppText::CodeWithLastCode).arg(QStringLiteral("Themes")));
    ClickCommandIn(menu, ID_CODE_WITH_LAST_CODE);
    QCoreApplication::processEvents();
    // The older coding at 0 comes first and the new one at 13 second, so "Home" was coded once and
    // "Work" not again.
    EXPECT_EQ(codingsOf(code), (QList<qint32>{0, 13}));

    // Without a selection there is nothing to code.
    browser->SelectSegment(0, 0, 1, 0, 0, 1);
    QCoreApplication::processEvents();
    ASSERT_FALSE(browser->HasSelection());
    menu = RightClick(ObjectKind::DocumentText, 0, PaneControlId::DocumentBrowser);
    ASSERT_NE(menu, nullptr);
    // Holds both for an item that is greyed and for one that is left out of the menu.
    for (QAction* action : menu->actions())
        if (action->data().toInt() == ID_CODE_WITH_LAST_CODE) {
            EXPECT_FALSE(action->isEnabled());
        }
    // No command was clicked here, so the menu is closed by hand.
    menu->close();
}

TEST_F(MenuEffectsTest, ASelectionInTheSegmentsTextOffersTheSegmentsMenu)
{
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, anna, true));
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Codes, subcode, true));
    QCoreApplication::processEvents();
    SegmentsCtrl* segments = frame->Segments();
    ASSERT_NE(segments, nullptr);
    // One activated document and one activated code meet in the two codings from SetUp.
    ASSERT_EQ(segments->GetSegmentCount(), 2);
    CTextPaneEx* text = segments->Text();
    QWidget* viewport = text->viewport();
    // The text cursor's place is a point surely inside the text. It is in viewport coordinates, as
    // the event needs it.
    const QPoint inside = text->cursorRect(text->textCursor()).center();

    // The menu event a right click brings (the offscreen platform makes none).
    const auto rightClick = [&] {
        // The event carries the local point and the same point on the screen. It can live on the
        // stack because sendEvent delivers it before returning.
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, viewport->mapToGlobal(inside));
        QApplication::sendEvent(viewport, &event);
        QCoreApplication::processEvents();
    };
    // Without a selection the text has no menu.
    rightClick();
    EXPECT_EQ(frame->Context().ShownMenu(), nullptr);

    text->selectAll();
    // The same point as before, so only the selection can account for the menu now opening.
    rightClick();
    QMenu* menu = frame->Context().ShownMenu();
    ASSERT_NE(menu, nullptr);
    // The strip's commands, each there.
    for (const int command : {ID_OBJ_SEGMENTS_SORT_1, ID_OBJ_SEGMENTS_SORT_2, ID_OBJ_SEGMENTS_SORT_3,
                              ID_OBJ_SEGMENTS_SUBWORDS, ID_OBJ_SEGMENTS_WEIGHT, ID_OBJ_SEGMENTS_WEIGHT_EDIT,
                              ID_OBJ_SEGMENTS_CODINGS}) {
        // A command counts as offered only if one action is both visible and enabled; merely being
        // in the list is not enough.
        bool offered = false;
        for (QAction* action : menu->actions())
            offered = offered || (action->data().toInt() == command && action->isVisible() && action->isEnabled());
        EXPECT_TRUE(offered) << command;
    }
    // A reference, so the reads after a click see the new values. The sort order and the filter
    // are copied out to keep their old ones.
    const OptionsRecord& settings = document.GetRetrievalSettings();
    const int sortOrder = settings.sortOrder;
    // Picks an order that differs from the present one: 2 gives 3, while 1 or 3 gives 2.
    const int otherKey = sortOrder == 2 ? 3 : 2;
    ClickCommandIn(menu, otherKey == 3 ? ID_OBJ_SEGMENTS_SORT_3 : ID_OBJ_SEGMENTS_SORT_2);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.sortOrder, otherKey);

    // The weight filter, checked as it stands, switched by its item.
    const bool filter = settings.weightFilter;
    // The menu opens only over a selection, so one is made again after the sort command.
    text->selectAll();
    rightClick();
    menu = frame->Context().ShownMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->data().toInt() == ID_OBJ_SEGMENTS_WEIGHT) {
            EXPECT_EQ(action->isChecked(), filter);
        }
    ClickCommandIn(menu, ID_OBJ_SEGMENTS_WEIGHT);
    QCoreApplication::processEvents();
    EXPECT_NE(settings.weightFilter, filter);
}

}  // namespace
