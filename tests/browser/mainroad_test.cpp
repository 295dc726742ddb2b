// The main road through the real frame: a project opened from the menu,
// a document and a code activated in the trees, the document opened in the
// browser, words selected with the mouse and coded by a drop from the code
// tree, the quick-code list, the code tool window and a new code; each
// coding shows as a stripe and, where it belongs in the retrieval, as a
// retrieved segment.

#include "common/eventwait.h"
#include "browser/studyframe.h"
#include "document/textcoding.h"
#include "document/codings.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"
#include "ui/dragstripwnd.h"
#include "visual/modelercanvas.h"
#include "visual/modelerdlg.h"

#include "common/dropdelivery.h"
#include "app/treecontroller.h"
#include "app/retrievalcontroller.h"
#include "app/panecontroller.h"
#include "app/framestatusbar.h"
#include "app/browsercodingcontroller.h"

#include <QPointer>

namespace {

using browsertest::SelectWordAt;

using MainRoad = browsertest::StudyFrame;

TEST_F(MainRoad, WordsCodedInTheBrowserShowAsStripesAndRetrievedSegments)
{
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
    CTreePaneBase& documents = *frame->DocumentTree();
    CTreePaneBase& codes = *frame->CodeTree();

    // Ctrl and a click activate; the retrieval has nothing to show yet.
    ClickNode(documents, ObjectKind::Documents, anna, Qt::ControlModifier);
    ClickNode(codes, ObjectKind::Codes, honey, Qt::ControlModifier);
    ASSERT_TRUE(document.IsActivated(ObjectKind::Documents, anna));
    ASSERT_TRUE(document.IsActivated(ObjectKind::Codes, honey));
    EXPECT_TRUE(Retrieved().isEmpty());

    // A double click opens the document in the browser.
    QTest::mouseDClick(documents.TreeView()->viewport(), Qt::LeftButton, {},
                       LabelPoint(documents, ObjectKind::Documents, anna));
    ASSERT_EQ(browser().GetShownDocument(), anna);
    ASSERT_EQ(text().TextMap().text(), browsertest::kStudyText.join(QLatin1Char('\r')));

    // A word selected with the mouse, and the code dragged onto it.
    SelectWordAt(text(), At(QStringLiteral("honey")) + 1);
    ASSERT_TRUE(DragNodeToText(codes, ObjectKind::Codes, honey, At(QStringLiteral("honey")) + 1));
    const QString honeyCoding = Coding(honey, QStringLiteral("honey"));
    EXPECT_EQ(Codings(), QStringList{honeyCoding});
    EXPECT_EQ(Stripes(), QStringList{honeyCoding});
    ASSERT_EQ(Retrieved().size(), 1);
    EXPECT_EQ(frame->Segments()->Segment(Retrieved().at(0))->code, honey);
    EXPECT_EQ(frame->Status().Pane(30003)->text(), QStringLiteral("1"));

    // The quick-code list: the code used last, picked again for "summer".
    SelectWordAt(text(), At(QStringLiteral("summer")) + 1);
    QComboBox* quick = frame->QuickCodeCombo();
    ASSERT_EQ(frame->QuickCodes().Codes().value(0), honey);
    quick->showPopup();
    QAbstractItemView* list = quick->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, testutil::kEventWaitMs));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    const QString summerCoding = Coding(honey, QStringLiteral("summer"));
    EXPECT_EQ(Stripes(), Sorted({honeyCoding, summerCoding}));
    EXPECT_EQ(Retrieved().size(), 2);

    // The code tool window: Bees added from the code tree's context menu,
    // then a click on its name codes "kept". Bees is not activated, so the
    // retrieval stays as it was.
    SelectWordAt(text(), At(QStringLiteral("kept")) + 1);
    QTest::mouseClick(codes.TreeView()->viewport(), Qt::RightButton, {}, LabelPoint(codes, ObjectKind::Codes, bees));
    ASSERT_TRUE(ClickContextCommand(BrowserCommand::CodesToToolWindow));
    CodeToolBarDlg* tools = frame->BrowserCoding().CodeToolWindow();
    ASSERT_TRUE(tools);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools, testutil::kEventWaitMs));
    ASSERT_EQ(tools->RowCodes(), QList<qint32>{bees});
    EXPECT_EQ(document.GetProgramLists().quickCodes, QList<qint32>{bees});
    QTest::mouseClick(tools->List()->viewport(), Qt::LeftButton, {}, tools->List()->LabelRect(0).center());
    const QString keptCoding = Coding(bees, QStringLiteral("kept"));
    EXPECT_EQ(Stripes(), Sorted({honeyCoding, summerCoding, keptCoding}));
    EXPECT_EQ(Retrieved().size(), 2);
    tools->close();

    // Ctrl+W asks for a new code and codes the selection with it.
    SelectWordAt(text(), At(QStringLiteral("garden")) + 1);
    frametest::WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CNewCodeDlg*>(modal);
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->NameField(), QStringLiteral("Garden"));
        QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
    });
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    QTest::keyClick(&text(), Qt::Key_W, Qt::ControlModifier);
    const qint32 garden = frame->QuickCodes().Codes().value(0);
    ASSERT_NE(garden, honey);
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::Codes, garden, false), QStringLiteral("Garden"));
    const QString gardenCoding = Coding(garden, QStringLiteral("garden"));
    EXPECT_EQ(Codings(), Sorted({honeyCoding, summerCoding, keptCoding, gardenCoding}));
    EXPECT_EQ(Stripes(), Codings());

    // Closing the frame closes the project; the codings are in the file.
    frame->close();
    ASSERT_EQ(document.GetEngine(), nullptr);
    EXPECT_EQ(doctest::QueryRows(path, QStringLiteral("SELECT COUNT(*) FROM Codings")), QStringList{QStringLiteral("4")});
}

TEST_F(MainRoad, TheFrameWithACodedDocumentLooksAsRecorded)
{
    OpenAnnaActivated();
    CTreePaneBase& codes = *frame->CodeTree();
    SelectWordAt(text(), At(QStringLiteral("honey")) + 1);
    ASSERT_TRUE(DragNodeToText(codes, ObjectKind::Codes, honey, At(QStringLiteral("honey")) + 1));
    SelectWordAt(text(), At(QStringLiteral("Grandmother")) + 1);
    ASSERT_TRUE(DragNodeToText(codes, ObjectKind::Codes, bees, At(QStringLiteral("Grandmother")) + 1));
    ASSERT_EQ(browser().GetStripeCount(), 2);
    frame->centralWidget()->setFixedSize(760, 420);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(frame->centralWidget(),
                                                testutil::DataPath(QStringLiteral("browser/mainroad_frame.png"))));
}

TEST_F(MainRoad, TheBrowsersSearchBarFindsWordsOfTheShownDocument)
{
    OpenAnnaActivated();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    CBaseView* view = frame->Panes().ViewOf(CommandId::PaneDocumentBrowser);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->SearchButton()->isVisible());
    QTest::mouseClick(view->SearchButton(), Qt::LeftButton);
    CContextSearchBar* bar = view->SearchBar();
    ASSERT_TRUE(bar);
    QSignalSpy searched(bar, &CContextSearchBar::Searched);
    QTest::keyClicks(bar->Field()->Edit(), QStringLiteral("BEES"));
    ASSERT_TRUE(searched.wait(testutil::kEventWaitMs));
    EXPECT_EQ(bar->CounterText(), QStringLiteral("1 / 2"));
    int start = 0;
    int end = 0;
    text().GetSel(start, end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 4));
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_Down);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("2 / 2"));
    text().GetSel(start, end);
    EXPECT_EQ(text().GetTextRange(start, end), QStringLiteral("bees"));
    EXPECT_EQ(start, At(QStringLiteral("bees")));

    // Another document: the bar searches it at once.
    OpenFromTree(ben);
    ASSERT_EQ(browser().GetShownDocument(), ben);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("1 / 3"));

    // A closed bar leaves the selection where it was.
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_Down);
    QTest::mouseClick(view->SearchButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SearchBar(), nullptr);
    text().GetSel(start, end);
    EXPECT_EQ(std::pair(start, end), std::pair(9, 13));
}

// Switching to another project from the recent list leaves nothing of the
// first on the screen: not its document in the browser, not its segments,
// not its count in the retrieval dialog.
TEST_F(MainRoad, SwitchingProjectsClearsEveryViewOfTheFirst)
{
    const QString pilot = MakeProject(QStringLiteral("Pilot.kv4"));
    OpenThroughMenu(pilot);
    ASSERT_EQ(OpenPath(), pilot);
    OpenAnnaActivated();
    CodingRecord record = doctest::TextCoding(anna, honey, 0, 4);
    qint32 action = 0;
    ASSERT_TRUE(document.GetCodings().AddCoding(record, action, OverlapMode::Drop));
    document.RunRetrieval(document.GetRetrievalSettings(), RetrievalRun::Announce);
    ASSERT_EQ(frame->Segments()->GetSegmentCount(), 1);
    frame->Commands().Action(CommandId::RetrievalFunction)->trigger();
    ASSERT_TRUE(frame->Retrieval().RetrievalFunctionDialog());
    ASSERT_FALSE(text().TextMap().text().isEmpty());
    // The browser's caption names the shown document.
    const auto browserCaption = [this] {
        for (const PaneController::View view : {PaneController::Blau, PaneController::White, PaneController::Black, PaneController::Green})
            if (frame->Panes().ViewAt(view)->Pane() == &browser())
                return frame->Panes().ViewAt(view)->Title();
        return QStringLiteral("(no view)");
    };
    EXPECT_EQ(browserCaption(), QStringLiteral("Interviews\\Anna"));

    frametest::ClickMenuCommand(*frame, 0, CommandId::RecentProjectFirst);
    ASSERT_EQ(OpenPath(), pilot);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(browser().GetShownDocument(), 0);
    EXPECT_TRUE(text().TextMap().text().isEmpty()) << text().TextMap().text().toStdString();
    EXPECT_EQ(frame->Segments()->GetSegmentCount(), 0);
    EXPECT_EQ(frame->Segments()->Strip()->ItemCount(), 0);
    EXPECT_EQ(frame->Retrieval().RetrievalFunctionDialog(), nullptr);
    EXPECT_EQ(browserCaption(), QStringLiteral("Document Browser"));
}

TEST_F(MainRoad, ASelectionDroppedOnACodeOfAModelIsCodedWithIt)
{
    OpenAnnaActivated();
    ClickMenuCommand(*frame, frametest::kWindowMenu, FrameModelerCommand::Open);
    QPointer<CModelerDlg> window = frame->Trees().ModelEditor();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), testutil::kEventWaitMs));
    ModelerCanvas& canvas = *window->Canvas();
    // Opened for the first time, the window has room for its model.
    ASSERT_GE(canvas.viewport()->width(), 400);
    ASSERT_GE(canvas.viewport()->height(), 300);

    // The code dragged from the tree becomes an object of the model where
    // the pointer lets it go.
    QCursor::setPos(canvas.viewport()->mapToGlobal(QPoint(120, 90)));
    ASSERT_TRUE(DragNodeTo(*frame->CodeTree(), ObjectKind::Codes, honey, canvas.viewport(), QPoint(120, 90)));
    const qint32 object = canvas.Core().FindObjectByRef(ObjectKind::Codes, honey);
    ASSERT_NE(object, 0);
    const ModelObject& symbol = canvas.Core().Objects()[size_t(canvas.Core().FindObjectIndex(object))];
    // Its size is known once the window painted it.
    ASSERT_TRUE(QTest::qWaitFor([&symbol] { return !symbol.NeedsLayout; }, testutil::kEventWaitMs));
    const QPoint onCode = canvas.Core().ModelToClient(symbol.Rect.CentreX(), symbol.Rect.CentreY()).toPoint();

    // A word selected with the mouse and dragged out of the text, past the
    // drag distance, as the user does.
    SelectWordAt(text(), At(QStringLiteral("honey")) + 1);
    std::unique_ptr<CDragObject> offered;
    QString identity;
    text().SetDragRunner([&](const CDragObject& payload, const QString& project) {
        offered = std::make_unique<CDragObject>(payload);
        identity = project;
        return Qt::CopyAction;
    });
    const QPoint from = browsertest::PointOfPosition(text(), At(QStringLiteral("honey")) + 2);
    QTest::mousePress(text().viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(text().viewport(), from + QPoint(12, 4));
    QTest::mouseRelease(text().viewport(), Qt::LeftButton, {}, from + QPoint(12, 4));
    text().SetDragRunner({});
    ASSERT_TRUE(offered);

    // Beside the code object the canvas takes the drop but codes nothing.
    EXPECT_TRUE(testutil::DeliverDrag(canvas.viewport(), *offered, identity, onCode + QPoint(0, 300)));
    EXPECT_TRUE(Codings().isEmpty());
    // A selection of another project's window is not taken.
    EXPECT_FALSE(testutil::DeliverDrag(canvas.viewport(), *offered, QStringLiteral("another"), onCode));
    EXPECT_TRUE(Codings().isEmpty());
    // On the code object the frame codes the selection with that code.
    EXPECT_TRUE(testutil::DeliverDrag(canvas.viewport(), *offered, identity, onCode, Qt::ControlModifier));
    const QString honeyCoding = Coding(honey, QStringLiteral("honey"));
    EXPECT_EQ(Codings(), QStringList{honeyCoding});
    EXPECT_EQ(Stripes(), QStringList{honeyCoding});
    window->close();
    QCoreApplication::processEvents();
}

}  // namespace
