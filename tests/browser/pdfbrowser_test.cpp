// PDF and picture documents opened from the document tree of the real
// frame: selections coded with the quick code, stored field by field, shown
// again, the page pane, context search over pages and zoom commands.

#include "common/eventwait.h"
#include "browser/pdfviewerwnd.h"
#include "browser/studyframe.h"
#include "common/dropdelivery.h"
#include "common/pdfbuilder.h"
#include "app/framehelp.h"
#include "app/toolcommands.h"
#include "app/listwindows.h"
#include "panes/objectlistwindow.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/profile/privateprofile.h"
#include "browser/bookmarksdlg.h"
#include "document/storeaccess.h"
#include "document/memosandlinks.h"
#include "ui/titleeditpopup.h"
#include "app/panecontroller.h"
#include "app/framestatusbar.h"

#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QBuffer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

namespace {

using browsertest::StudyFrame;

// Builds a PDF of seven pages, 200 by 200 each, with the two lines "Page i first" and "second i".
// The printed numbers count from 0 like the viewer's page indexes, while the store counts pages
// from 1: stored page 3 is index 2 and reads "second 2". The word "second" stands once on each
// page, so a search for it has seven hits.
QByteArray SevenPages()
{
    QList<std::function<void(QPainter&)>> pages;
    for (int i = 0; i < 7; ++i)
        pages.append(testutil::TextLines({QStringLiteral("Page %1 first").arg(i), QStringLiteral("second %1").arg(i)}));
    return testutil::MakePdf(QSizeF(200, 200), pages);
}

class PdfBrowser : public StudyFrame {
protected:
    // The base fixture comes first, since it supplies the study, its document anna and the path
    // used here. The two documents are stored before the project is opened, so the tree lists them
    // from the start. A fatal failure in here keeps the test body from running.
    void SetUp() override
    {
        StudyFrame::SetUp();
        // Added after the study was made: a PDF and a picture in the group
        // of the study's documents.
        ChangeStudy([&](CKorDoc&, TopicDatabase& store) {
            const qint32 group = store.GetIntValue(ObjectKind::Documents, anna, DocumentField::GroupID);
            pdf = doctest::AddRow(store, ObjectKind::Documents,
                                  {{DocumentField::GroupID, group},
                                   {DocumentField::Name, QStringLiteral("Scan")},
                                   {DocumentField::DocType, DocumentKind::Pdf},
                                   {DocumentField::Text, SevenPages()}});
            QImage image(160, 100, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray png;
            QBuffer buffer(&png);
            // The buffer writes straight into png, so it must be open for writing before the image
            // is saved. The array is then complete when the row below stores it.
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            picture = doctest::AddRow(store, ObjectKind::Documents,
                                      {{DocumentField::GroupID, group},
                                       {DocumentField::Name, QStringLiteral("Photo")},
                                       {DocumentField::DocType, DocumentKind::Picture},
                                       {DocumentField::Text, png}});
        });
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
    }

    // Gives null when the browser shows another kind of viewer, so the tests assert the result
    // before using it. They call it again after opening another document instead of keeping an old
    // pointer.
    CPdfViewerWnd* Viewer() { return dynamic_cast<CPdfViewerWnd*>(browser().Viewer()); }

    // Presses, moves once and releases with the left button, both points in viewport coordinates.
    // Viewer() is used unchecked, so a PDF or picture must already be shown.
    void Drag(QPoint from, QPoint to)
    {
        QWidget* view = Viewer()->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // The move is built by hand to name the left button as held while no button changes state,
        // which is how Qt reports a move during a drag.
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }

    /// Codes the selection with the first quick code through its list.
    void CodeWithQuickCode(qint32 code)
    {
        // The code's index among the quick codes serves as its row in the popup list, so both must
        // have the same order. indexOf takes the first match, which lets a test call this twice
        // with one code.
        frame->QuickCodes().AddCode(code);
        QComboBox* quick = frame->QuickCodeCombo();
        quick->showPopup();
        QAbstractItemView* list = quick->view();
        // The list needs its place on the screen before visualRect gives a point worth clicking. A
        // failed assertion leaves just this helper, so a caller notices it by the missing codings.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list, testutil::kEventWaitMs));
        const int row = frame->QuickCodes().Codes().indexOf(code);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }

    /// The codings of the document as (page, start, end, x1, x2, isText), by page.
    QList<std::array<qint32, 6>> StoredCodings(qint32 documentId)
    {
        // Goes through the codings of the whole project and keeps those of the one document. The
        // order of the keys does not matter: the arrays are compared from their first number on,
        // so the rows come out by page, then by start.
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        QList<std::array<qint32, 6>> rows;
        for (const qint32 key : keys) {
            if (db().GetIntValue(ObjectKind::Codings, key, CodingField::Document) != documentId)
                continue;
            const auto field = [&](qint32 f) { return db().GetIntValue(ObjectKind::Codings, key, f); };
            rows.append({field(CodingField::Page), field(CodingField::StartChar), field(CodingField::FinishChar),
                         field(CodingField::PosX1), field(CodingField::PosX2), field(CodingField::IsText)});
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    qint32 pdf = 0;
    qint32 picture = 0;
};

// Drags from page index 3 to index 5 and expects one segment, one coding and one stripe for each
// of the three pages. The middle page is compared in full with what the viewer reported; the outer
// two by page and characters.
TEST_F(PdfBrowser, ASelectionOverThreePagesIsCodedOncePerPage)
{
    OpenFromTree(pdf);
    ASSERT_EQ(browser().GetShownDocument(), pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->isVisible());
    ASSERT_EQ(viewer->GetPageCount(), 7);
    // Small enough that pages 3 to 5 are all in the browser's view: a drag
    // selects only over pages in view.
    viewer->ZoomReset();
    for (int i = 0; i < 12; ++i)
        viewer->ZoomOut();
    viewer->GoToPageIndex(3);
    int first = 0, last = 0;
    viewer->GetVisiblePages(first, last);
    ASSERT_EQ(first, 3);
    ASSERT_GE(last, 5) << viewer->viewport()->height();
    // The pane counts from 1, the viewer from 0: index 3 of seven pages reads "4 / 7".
    EXPECT_EQ(frame->Status().Pane(30017)->text(), QStringLiteral("4 / 7"));
    PdfEngine& engine = *viewer->GetPdfEngine();
    // The fourth character from the end, so the selection stops inside the last page. It is the
    // index of a character that is itself selected: with 20 characters on the page, end is 16 and
    // the coding finishes at 17.
    const int end = engine.CountChars(5) - 4;
    Drag(viewer->GetCharRect(3, true, 3).center(), viewer->GetCharRect(end, true, 5).center());
    ASSERT_EQ(viewer->SegmentCount(), 3);
    qint32 page, start, finish, x1, x2, isText;
    // Segment 1 is the middle one of the three. Its values are taken before coding, to be held
    // against the stored row afterwards.
    ASSERT_TRUE(viewer->GetSelection(1, page, start, finish, x1, x2, isText));

    CodeWithQuickCode(honey);
    const auto rows = StoredCodings(pdf);
    ASSERT_EQ(rows.size(), 3);
    // The first page is coded from the character the drag began on to the page's end. Index 3 is
    // stored as page 4, and the finish equals the number of characters because it lies one past
    // the last one.
    EXPECT_EQ((std::array<qint32, 3>{rows[0][0], rows[0][1], rows[0][2]}), (std::array<qint32, 3>{4, 3, engine.CountChars(3)}));
    EXPECT_EQ((std::array<qint32, 6>{rows[1]}), (std::array<qint32, 6>{page, start, finish, x1, x2, isText}));
    // The last page is coded from its first character, 0, up to and including the one the drag
    // ended on, hence end + 1.
    EXPECT_EQ((std::array<qint32, 3>{rows[2][0], rows[2][1], rows[2][2]}), (std::array<qint32, 3>{6, 0, end + 1}));
    for (const auto& row : rows) {
        EXPECT_EQ(row[5], 1);
        // For text, PosX1 and PosX2 hold vertical edges in spite of their names.
        EXPECT_LT(row[3], row[4]);  // lower edge below the upper edge
    }

    // Each coding has its stripe beside its page's text: from the top of
    // its first line to the bottom of its last.
    ASSERT_EQ(browser().GetStripeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const StripeItem& stripe = browser().StripeAt(i);
        // Stripes are matched to their pages through their own row, so their order in the browser
        // does not matter. The stored page 4 becomes the viewer's index 3.
        const int onPage = stripe.row.Page - 1;
        const QRect first = viewer->GetCharRect(stripe.row.StartChar, true, onPage);
        // The finish lies one past the last coded character. On the middle page it equals the
        // character count, where no character stands, so the rectangle is asked for the one before
        // it.
        const QRect last = viewer->GetCharRect(stripe.row.FinishChar - 1, true, onPage);
        const QRect band = viewer->GetTextBand(stripe.row.StartChar, stripe.row.FinishChar - 1, onPage);
        EXPECT_EQ(std::pair(stripe.top, stripe.bottom), std::pair(band.top(), band.bottom())) << i;
        EXPECT_LE(stripe.top, first.top()) << i;
        EXPECT_GE(stripe.bottom, last.bottom()) << i;
        // The two short lines take far less than half a page, so this catches a stripe that runs
        // down the whole page instead of just its text.
        EXPECT_LT(stripe.bottom - stripe.top, viewer->PageRect(onPage).height() / 2) << i;
    }

    // A stored coding shown again selects the same characters.
    viewer->GoToPageIndex(0);
    // SetSelection takes each edge together with its character: page, x1, start, x2, finish. The
    // rows hold page, start, finish, x1, x2, hence the indexes 0, 3, 1, 4, 2. The view was moved
    // to the first page before, so the selection has to be made afresh on page 5.
    ASSERT_TRUE(viewer->SetSelection(rows[1][0], rows[1][3], rows[1][1], rows[1][4], rows[1][2], true));
    ASSERT_TRUE(viewer->GetSelection(0, page, start, finish, x1, x2, isText));
    EXPECT_EQ((std::array<qint32, 6>{page, start, finish, x1, x2, isText}), rows[1]);
}

// A fresh selection dragged once onto a code, as the user does it: pressed
// where it shows, moved past the drag distance, let go on the code in the
// tree. The one drag makes one coding of the selected characters, whether
// the press lands on a character or on the shown band between two lines.
TEST_F(PdfBrowser, AFreshSelectionDraggedOnceOntoACodeIsCoded)
{
    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    viewer->GoToPageIndex(0);
    const QString pageText = viewer->GetPdfEngine()->PageText(0);
    // A position in the page's text is also the character index that GetCharRect takes. Adding 2
    // or 4 to it stays inside the word "second".
    const int second = int(pageText.indexOf(QStringLiteral("second")));
    ASSERT_GT(second, 0) << pageText.toStdString();
    const QRect firstLine = viewer->GetCharRect(2, true, 0);
    const QRect secondLine = viewer->GetCharRect(second + 2, true, 0);
    // The lines must lie more than 10 pixels apart, so that a point halfway between them is clear
    // of the characters of both.
    ASSERT_LT(firstLine.bottom() + 10, secondLine.top());
    const struct {
        const char* name;
        // Worked out once for both rounds, so the page must not scroll or zoom between them. Both
        // points lie inside the selection made below, which runs from the first line into the
        // second.
        QPoint press;
    } cases[] = {
        {"on a character", viewer->GetCharRect(4, true, 0).center()},
        {"between the lines", QPoint(secondLine.center().x(), (firstLine.bottom() + secondLine.top()) / 2)},
    };
    CObjTreeCtrl& codes = *frame->CodeTree();
    QWidget* view = viewer->viewport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round selects anew, from character 0 to the fifth letter of "second", and the
        // values read next are what the coding must repeat.
        Drag(viewer->GetCharRect(0, true, 0).center(), viewer->GetCharRect(second + 4, true, 0).center());
        qint32 page, start, finish, x1, x2, isText;
        ASSERT_TRUE(viewer->GetSelection(0, page, start, finish, x1, x2, isText));

        std::unique_ptr<CDragObject> offered;
        QString identity;
        // The runner stands in for the real drag, which would hold the test until a drop. It
        // copies the payload, because the drop is delivered after the runner has returned, and
        // reports a copy as done.
        viewer->SetDragRunner([&](const CDragObject& payload, const QString& project) {
            offered = std::make_unique<CDragObject>(payload);
            identity = project;
            return Qt::CopyAction;
        });
        // Ten pixels past the drag distance, so this one move is enough to turn the press into a
        // drag.
        const QPoint away = c.press + QPoint(CPdfViewerWnd::kDragDistance + 10, 2);
        QTest::mousePress(view, Qt::LeftButton, {}, c.press);
        QMouseEvent move(QEvent::MouseMove, away, view->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        // The runner holds references to variables of this round, so it is taken out before they
        // go out of scope, and before the assertion that could leave the test early.
        viewer->SetDragRunner({});
        ASSERT_TRUE(offered) << "no drag started";

        // The drop goes to the middle of the tree's own view, on the label of the code honey,
        // together with the project identity the viewer gave to the runner.
        EXPECT_TRUE(testutil::DeliverDrag(codes.TreeView()->viewport(), *offered, identity,
                                          LabelPoint(codes, ObjectKind::Codes, honey)));
        const auto rows = StoredCodings(pdf);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], (std::array<qint32, 6>{page, start, finish, x1, x2, 1}));
        // The stored rows carry no code, so this second look checks that the characters went to
        // honey and not to a neighbour in the tree.
        EXPECT_EQ(Codings(), QStringList{QStringLiteral("%1 %2-%3").arg(honey).arg(start).arg(finish)});
        // The next case starts from no coding.
        QList<qint32> keys;
        // Clears the codings of the whole project, not just of this document. Otherwise the next
        // round would count two rows.
        db().GetAllKeys(ObjectKind::Codings, keys);
        for (const qint32 key : keys)
            ASSERT_TRUE(document.DeleteCodings({key}));
    }
}

// Searches "second" and steps on twice. With one hit on each of seven pages, the third hit must be
// selected on page index 2, which the selection reports as page 3.
TEST_F(PdfBrowser, ContextSearchFindsHitsOnTheirPages)
{
    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    ContextSearchRequest request;
    request.code = ContextSearchCode::Search;
    request.text = QStringLiteral("second");
    ASSERT_TRUE(browser().OnContextSearch(request));
    EXPECT_EQ(request.count, 7);
    EXPECT_EQ(request.current, 1);
    const int at = int(viewer->GetPdfEngine()->PageText(2).indexOf(QStringLiteral("second")));
    // The same request is passed again: the browser writes count and current into it, and current
    // counts from 1. One search and two steps give 3.
    request.code = ContextSearchCode::Next;
    browser().OnContextSearch(request);
    browser().OnContextSearch(request);
    EXPECT_EQ(request.current, 3);
    qint32 page, start, finish, x1, x2, isText;
    ASSERT_TRUE(viewer->GetSelection(0, page, start, finish, x1, x2, isText));
    EXPECT_EQ(std::tuple(page, start, finish), std::tuple(3, at, at + 6));
    int first = 0, last = 0;
    viewer->GetVisiblePages(first, last);
    // The hit must also be in view: index 2 lies between the first and the last visible page,
    // whichever other pages fit beside it.
    EXPECT_LE(first, 2);
    EXPECT_GE(last, 2);
}

// Guards the positions of hits behind letters that grow when lower-cased. In the drawn line "Kiel"
// starts at 7; in the line lower-cased as a whole it would start at 9, one further for each dotted
// letter, and the selection would sit two characters too far right.
TEST_F(PdfBrowser, ContextSearchHitsStayInPlaceAfterLettersWhoseLowerCaseIsLonger)
{
    // U+0130 lower-cases to two units as a whole string; unit by unit it stays one.
    const QString dotted = QString(QChar(0x130));
    // The project is open by now, so the document is added through it and not through ChangeStudy.
    // It joins the PDF's group so that it can be opened from the same tree.
    const qint32 group = document.GetDatabase().GetIntValue(ObjectKind::Documents, pdf, DocumentField::GroupID);
    const qint32 turkish = document.NewExternalDocument(
        group, QStringLiteral("Turkish"),
        testutil::MakePdf(QSizeF(300, 200), {testutil::TextLines({dotted + dotted + QStringLiteral("zmir Kiel kiel")})}),
        DocumentKind::Pdf);
    ASSERT_TRUE(turkish);
    OpenFromTree(turkish);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    const QString page = viewer->GetPdfEngine()->PageText(0);
    // The letter must survive being drawn and read back. Without it in the page's text the cases
    // below would prove nothing about it.
    ASSERT_TRUE(page.contains(dotted)) << page.toStdString();
    const struct {
        QString searched;
        // Found with a case-sensitive indexOf, which tells "Kiel" from "kiel". The search itself
        // ignores case and must stop at both.
        QList<qint32> starts;  // on the page's own text
    } cases[] = {
        {QStringLiteral("kiel"), {qint32(page.indexOf(QStringLiteral("Kiel"))), qint32(page.indexOf(QStringLiteral("kiel")))}},
        {QStringLiteral("zmir"), {qint32(page.indexOf(QStringLiteral("zmir")))}},
        // The letter itself has no lower case of one unit: it stays as it is.
        {dotted + dotted + QStringLiteral("ZMIR"), {qint32(page.indexOf(dotted))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.searched.toStdString());
        ContextSearchRequest request;
        request.code = ContextSearchCode::Search;
        request.text = c.searched;
        ASSERT_TRUE(browser().OnContextSearch(request));
        ASSERT_EQ(request.count, c.starts.size());
        // The search has already selected the first hit, so each round checks first and steps on
        // afterwards. The step after the last hit is not looked at.
        for (qsizetype i = 0; i < c.starts.size(); ++i) {
            qint32 hitPage, start, finish, x1, x2, isText;
            ASSERT_TRUE(viewer->GetSelection(0, hitPage, start, finish, x1, x2, isText));
            // A hit is as long as the text searched for, counted in UTF-16 units: the two dotted
            // letters with "ZMIR" cover six units of the page.
            EXPECT_EQ(std::tuple(hitPage, start, finish),
                      std::tuple(1, c.starts[i], c.starts[i] + qint32(request.text.size())))
                << i;
            request.code = ContextSearchCode::Next;
            browser().OnContextSearch(request);
        }
    }
}

// Drags an area across the gap between two PDF pages, then one on a picture. For areas, StartChar
// and FinishChar hold the vertical edges and PosX1 and PosX2 the horizontal ones, with IsText at
// 0.
TEST_F(PdfBrowser, AnAreaOverTwoPagesGivesTwoCodingsAndAPictureAreaIsInPixels)
{
    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    // Both pages' edges in view.
    for (int i = 0; i < 7; ++i)
        viewer->ZoomOut();
    const QRect page0 = viewer->PageRect(0);
    // The viewport must be taller than a page by more than the 20 pixels the drag enters the next
    // one, as a drag reaches just the pages in view.
    ASSERT_GT(viewer->viewport()->height(), page0.height() + 30) << viewer->viewport()->height();
    // From 30 pixels above the bottom of the first page to 20 pixels below the top of the second.
    // Each page takes its own piece of the area, and each piece becomes a coding.
    Drag(page0.topLeft() + QPoint(page0.width() / 2, page0.height() - 30),
         viewer->PageRect(1).topLeft() + QPoint(page0.width() - 10, 20));
    ASSERT_EQ(viewer->AreaPieceCount(), 2);
    CodeWithQuickCode(bees);
    const auto rows = StoredCodings(pdf);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], 1);
    EXPECT_EQ(rows[1][0], 2);
    for (const auto& row : rows) {
        EXPECT_EQ(row[5], 0);
        // The store keeps the smaller of the two edges first.
        EXPECT_LT(row[1], row[2]);
        EXPECT_LT(row[3], row[4]);
    }

    OpenFromTree(picture);
    ASSERT_EQ(browser().GetShownDocument(), picture);
    CPdfViewerWnd* pictureViewer = Viewer();
    ASSERT_TRUE(pictureViewer && pictureViewer->IsPicture());
    pictureViewer->ZoomReset();
    Drag(QPoint(10, 20), QPoint(50, 60));
    CodeWithQuickCode(bees);
    const auto pictureRows = StoredCodings(picture);
    ASSERT_EQ(pictureRows.size(), 1);
    // The drag is given in viewport points, the store holds picture pixels. At zoom 1 they differ
    // by the scroll position alone: unscrolled, the drag is stored as 20 to 60 down and 10 to 50
    // across.
    const int sx = pictureViewer->horizontalScrollBar()->value();
    const int sy = pictureViewer->verticalScrollBar()->value();
    EXPECT_EQ(pictureRows[0], (std::array<qint32, 6>{1, 20 + sy, 60 + sy, 10 + sx, 50 + sx, 0}));
}

// Checks that the browser passes zoom commands on to its viewer, and that the page pane both opens
// the page popup and shows the page reached.
TEST_F(PdfBrowser, ZoomCommandsAndThePagePaneReachTheViewer)
{
    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    const double before = viewer->Zoom();
    browser().ZoomIn();
    EXPECT_DOUBLE_EQ(viewer->Zoom(), before * 1.1);
    browser().ZoomReset();
    EXPECT_EQ(viewer->Zoom(), 1.0);

    // The page pane's popup goes to the page entered, clamped to the
    // document (the popup itself takes no negative number).
    for (const auto& [entered, shown] : {std::pair(5, 4), std::pair(99, 6), std::pair(0, 0)}) {
        // Captured by copy: clang 14 cannot capture a structured binding.
        frametest::WhenModalShows([entered = entered](QWidget* modal) {
            // This runs while the double click below is still held up by the modal popup, so it
            // has to be set up before the click and must close the popup itself.
            auto* popup = qobject_cast<CTitleEditPopup*>(modal);
            ASSERT_TRUE(popup);
            popup->SetValue(entered);
            popup->accept();
            // A refused entry would leave the popup open and the test waiting.
            if (popup->isVisible()) {
                ADD_FAILURE() << "the popup refused " << entered;
                popup->reject();
            }
        });
        QLabel* pane = frame->Status().Pane(30017);
        QTest::mouseDClick(pane, Qt::LeftButton, {}, QPoint(5, pane->height() / 2));
        // Entries count from 1, the viewer from 0. Entering 5 gives index 4, 99 is held to the
        // last index 6, and 0 to the first, so the pane reads "5 / 7", "7 / 7" and "1 / 7".
        EXPECT_EQ(viewer->GetCurrentPage(), shown) << entered;
        EXPECT_EQ(frame->Status().Pane(30017)->text(), QStringLiteral("%1 / 7").arg(shown + 1));
    }
}

// Walks through the page and view commands, first from the Window menu and then from the toolbar,
// checking the command states on the way: with a rich text, with a PDF at both of its ends, and
// with a picture.
TEST_F(PdfBrowser, PageAndViewCommandsWorkFromTheWindowMenuAndTheDocumentBar)
{
    using frametest::ClickMenuCommand;
    using frametest::kWindowMenu;
    // A rich text first: the PDF commands are offered but disabled.
    const auto state = [&](int id) { return frame->Commands().QueryState(id); };
    OpenFromTree(anna);
    ASSERT_EQ(browser().GetShownDocument(), anna);
    for (const int id : {BrowserCommand::FirstPage, BrowserCommand::NextPage, BrowserCommand::FitPage,
                         BrowserCommand::ContinuousView, BrowserCommand::Bookmarks})
        EXPECT_FALSE(state(id).enabled) << id;

    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->GetCurrentPage(), 0);
    EXPECT_FALSE(state(BrowserCommand::FirstPage).enabled);
    EXPECT_FALSE(state(BrowserCommand::PreviousPage).enabled);
    EXPECT_TRUE(state(BrowserCommand::ContinuousView).checked);
    EXPECT_FALSE(state(BrowserCommand::Bookmarks).checked);

    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::LastPage);
    EXPECT_EQ(viewer->GetCurrentPage(), 6);
    // On the last page there is nowhere to go forward, just as the two backward commands were
    // disabled on the first.
    EXPECT_FALSE(state(BrowserCommand::NextPage).enabled);
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::PreviousPage);
    EXPECT_EQ(viewer->GetCurrentPage(), 5);
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::FirstPage);
    EXPECT_EQ(viewer->GetCurrentPage(), 0);

    // The document bar's buttons do the same.
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("IDT_%1").arg(ToolbarId::Document));
    ASSERT_TRUE(bar);
    // A toolbar action carries its command number as data, which is how the button is found. The
    // result is null if the bar has no such action or shows it as something other than a tool
    // button.
    const auto button = [&](int id) -> QToolButton* {
        for (QAction* action : bar->actions())
            if (action->data().toInt() == id)
                return qobject_cast<QToolButton*>(bar->widgetForAction(action));
        return nullptr;
    };
    QToolButton* next = button(BrowserCommand::NextPage);
    ASSERT_TRUE(next);
    // Button states are refreshed from the command states when the program idles. No idle time
    // passes here, and a button left disabled would swallow the click.
    frame->Commands().UpdateToolbarActions();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(viewer->GetCurrentPage(), 1);
    frame->Commands().UpdateToolbarActions();
    QToolButton* fitWidth = button(BrowserCommand::FitWidth);
    ASSERT_TRUE(fitWidth);
    QTest::mouseClick(fitWidth, Qt::LeftButton);
    // Fitting leaves one pixel of the width free: a viewport 601 wide and a page 300 pixels wide
    // give a zoom of 2.
    EXPECT_NEAR(viewer->Zoom(), double(viewer->viewport()->width() - 1) / viewer->PagePixels().width(), 1e-9);
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::FitPage);
    // Read again after the command, because fitting can bring scroll bars or take them away and so
    // change the viewport. The smaller ratio wins, so the page fits both ways: 601 by 301 over 300
    // by 200 gives 1.5, not 2.
    const QSize client = viewer->viewport()->size();
    EXPECT_NEAR(viewer->Zoom(),
                std::min(double(client.width() - 1) / viewer->PagePixels().width(),
                         double(client.height() - 1) / viewer->PagePixels().height()),
                1e-9);

    // Continuous view off and on keeps the page; the item follows it.
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::ContinuousView);
    EXPECT_FALSE(viewer->IsContinuous());
    EXPECT_EQ(viewer->GetCurrentPage(), 1);
    EXPECT_FALSE(state(BrowserCommand::ContinuousView).checked);
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::ContinuousView);
    EXPECT_TRUE(viewer->IsContinuous());
    EXPECT_EQ(viewer->GetCurrentPage(), 1);

    // The bookmarks window opens and closes, checked while open.
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::Bookmarks);
    // The viewer has a bookmarks window just while it is open; the pointer is null again once the
    // command has closed it.
    ASSERT_TRUE(viewer->BookmarksWindow());
    EXPECT_TRUE(state(BrowserCommand::Bookmarks).checked);
    ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::Bookmarks);
    EXPECT_FALSE(viewer->BookmarksWindow());
    EXPECT_FALSE(state(BrowserCommand::Bookmarks).checked);

    // A picture can be fitted but has no pages to turn.
    OpenFromTree(picture);
    ASSERT_TRUE(Viewer() && Viewer()->IsPicture());
    EXPECT_TRUE(state(BrowserCommand::FitWidth).enabled);
    // Continuous view was left on for the PDF, yet with a picture its item is neither enabled nor
    // checked.
    EXPECT_FALSE(state(BrowserCommand::NextPage).enabled);
    EXPECT_FALSE(state(BrowserCommand::ContinuousView).enabled);
    EXPECT_FALSE(state(BrowserCommand::ContinuousView).checked);
}

// Toggles three view choices, closes the frame, reads them from the profile and then starts a new
// frame that must take them over. Two rounds see each choice stored both as on and as off.
TEST_F(PdfBrowser, TheViewersChoicesAndTheGeoStripOutliveTheFrame)
{
    using frametest::ClickMenuCommand;
    using frametest::kWindowMenu;
    const QString section = QStringLiteral("TextCoderWindow");
    // Opens the profile anew at each call, so it sees what the closed frame has written. A missing
    // key gives -1, which matches neither 0 nor 1.
    const auto stored = [&](const char* key) {
        return PrivateProfile(g_program.ProfilePath).GetInt(section, QLatin1String(key), -1);
    };
    // Looks up the frame at each call, so it goes on working with the frame that replaces the
    // closed one.
    const auto state = [&](int id) { return frame->Commands().QueryState(id); };
    // A fresh profile: continuous pages, no bookmarks, no geo-link strip.
    EXPECT_FALSE(browser().IsMarginColumnShown());
    OpenFromTree(pdf);
    ASSERT_TRUE(Viewer());
    EXPECT_TRUE(Viewer()->IsContinuous());
    EXPECT_FALSE(Viewer()->BookmarksWindow());

    // What must hold after the three toggles of a round. From on, off, off the first round reaches
    // off, on, on; the second starts from those stored values and flips them back.
    struct Round {
        bool continuous;
        bool bookmarks;
        bool geoStrip;
    };
    for (const Round round : {Round{false, true, true}, Round{true, false, false}}) {
        ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::ContinuousView);
        ClickMenuCommand(*frame, kWindowMenu, BrowserCommand::Bookmarks);
        ClickMenuCommand(*frame, kWindowMenu, ToolCommand::ToggleGeoStrip);
        ASSERT_EQ(Viewer()->IsContinuous(), round.continuous);
        ASSERT_EQ(Viewer()->BookmarksWindow() != nullptr, round.bookmarks);
        ASSERT_EQ(browser().IsMarginColumnShown(), round.geoStrip);
        // A picture takes the viewer's place: the PDF's choices are kept.
        OpenFromTree(picture);
        ASSERT_TRUE(Viewer() && Viewer()->IsPicture());
        // The frame is closed and destroyed before the profile is read, with the picture still
        // shown. Storing the picture's own state here would lose the choices made for the PDF.
        frame->close();
        frame.reset();
        EXPECT_EQ(stored("PdfContinousView"), int(round.continuous));
        EXPECT_EQ(stored("ShowBookmarks"), int(round.bookmarks));
        EXPECT_EQ(stored("ShowGeoLinksBar"), int(round.geoStrip));

        // The next frame starts with them.
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path);
        // The strip belongs to the browser and not to the PDF viewer, so it is checked before the
        // PDF is opened.
        EXPECT_EQ(browser().IsMarginColumnShown(), round.geoStrip);
        EXPECT_EQ(state(ToolCommand::ToggleGeoStrip).checked, round.geoStrip);
        OpenFromTree(pdf);
        ASSERT_TRUE(Viewer());
        EXPECT_EQ(Viewer()->IsContinuous(), round.continuous);
        EXPECT_EQ(Viewer()->BookmarksWindow() != nullptr, round.bookmarks);
        EXPECT_EQ(state(BrowserCommand::ContinuousView).checked, round.continuous);
        EXPECT_EQ(state(BrowserCommand::Bookmarks).checked, round.bookmarks);
    }
}

// Stores a link on an area of the first page, rests the pointer on it until the tip shows the
// target, then opens the context menu and checks that the browser still knows which link was
// meant.
TEST_F(PdfBrowser, ALinkAreaShowsItsTipAndItsMenuKeepsTheLink)
{
    // The delay is static and so counts for the tips of the whole process. It is set back at the
    // end of the test.
    CRTFTipCtrl::SetDelay(0);
    LinkRecord link;
    link.TextID = pdf;
    link.Page = 1;
    link.IsText = 0;
    link.PosX1 = 120;
    // With IsText at 0 these are the vertical edges of the area, 60 and 20, beside the horizontal
    // ones, 120 and 180. The test points at the centre, 150 across and 40 up or down.
    link.StartChar = 60;
    link.PosX2 = 180;
    link.FinishChar = 20;
    link.LinkID = -1;
    const QString target = QStringLiteral("https://example.org/scan");
    // The target is kept as raw UTF-16, two bytes for each unit and no closing zero: 24 characters
    // make 48 bytes.
    link.Text = QByteArray(reinterpret_cast<const char*>(target.utf16()), target.size() * 2);
    ASSERT_TRUE(document.GetMemosAndLinks().AddLink(link));
    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    viewer->ZoomReset();
    QWidget* view = viewer->viewport();
    const QPoint inArea = viewer->PageToView(150, 40, 0);
    ASSERT_EQ(viewer->HitCodedArea(inArea), 0);

    // The real pointer is moved to the same place as the event, so code that asks for the pointer
    // and code that reads the event agree. The event names no button, which makes it a hover and
    // not a drag.
    QCursor::setPos(view->mapToGlobal(inArea));
    QMouseEvent move(QEvent::MouseMove, inArea, view->mapToGlobal(inArea), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser().LinkTip().isVisible(); }, testutil::kEventWaitMs));
    QTextDocument shown;
    browser().LinkTip().BuildDocument(shown);
    EXPECT_EQ(shown.toPlainText(), target);

    // The right button opens the viewer's menu with the link pending (for
    // deleting it); the menu is closed unused.
    QTimer closer;
    // The menu can hold up the click until it closes, so the timer is started first. It fires
    // every 20 ms and does nothing until a popup is there to close.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    closer.start(20);
    QTest::mouseClick(view, Qt::RightButton, {}, inArea);
    EXPECT_EQ(browser().PendingLinkId(), link.ID);
    EXPECT_FALSE(browser().LinkTip().isVisible());
    CRTFTipCtrl::SetDelay(500);
}

}  // namespace

// Drives the search by keys alone: Ctrl+F opens the bar, typing searches, Down goes to the next
// hit, and Ctrl+F in the field closes the bar. With a picture shown, Ctrl+F must open nothing.
TEST_F(PdfBrowser, CtrlFInAPdfOpensTheSearchBarAndStepsThroughHitsOnTheirPages)
{
    OpenFromTree(pdf);
    CPdfViewerWnd* viewer = Viewer();
    ASSERT_TRUE(viewer);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
    viewer->setFocus();
    CBaseView* view = frame->Panes().ViewOf(CommandId::PaneDocumentBrowser);
    // Keys are sent to the frame's focus widget, so the focus has to lie inside the document
    // browser for Ctrl+F to reach this pane's search.
    ASSERT_TRUE(view && view->isAncestorOf(frame->focusWidget()));
    // The idle refresh of the command states, as in a running program.
    frame->Commands().UpdateToolbarActions();
    EXPECT_TRUE(view->SearchButton()->isVisible());

    QTest::keyClick(frame->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    CContextSearchBar* bar = view->SearchBar();
    ASSERT_TRUE(bar);
    // The spy is attached before the first letter is typed. wait() counts just a signal sent while
    // it waits, so this relies on the bar searching from the event loop after the typing, not
    // within it.
    QSignalSpy searched(bar, &CContextSearchBar::Searched);
    QTest::keyClicks(bar->Field()->Edit(), QStringLiteral("Second"));
    ASSERT_TRUE(searched.wait(testutil::kEventWaitMs));
    EXPECT_EQ(bar->CounterText(), QStringLiteral("1 / 7"));
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_Down);
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_Down);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("3 / 7"));
    const int at = int(viewer->GetPdfEngine()->PageText(2).indexOf(QStringLiteral("second")));
    qint32 page, start, finish, x1, x2, isText;
    ASSERT_TRUE(viewer->GetSelection(0, page, start, finish, x1, x2, isText));
    EXPECT_EQ(std::tuple(page, start, finish), std::tuple(3, at, at + 6));
    // The selection gives the page's own spelling, although "Second" was typed.
    EXPECT_EQ(viewer->SelectedText(), QStringLiteral("second"));

    // A picture has no text: the same keys close the bar and open none.
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->SearchBar());
    OpenFromTree(picture);
    ASSERT_TRUE(Viewer() && Viewer()->IsPicture());
    Viewer()->setFocus();
    frame->Commands().UpdateToolbarActions();
    QTest::keyClick(frame->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(view->SearchBar());
}

// Stores three search hits, opens the list of hits and double-clicks each one. The browser must
// show the PDF at the hit's page with exactly the stored word selected.
TEST_F(PdfBrowser, ADoubleClickedSearchHitShowsItsPageAndMarksTheWordFound)
{
    // Hits as the lexical search stores them: positions in the page's text.
    QStringList pages;
    // Read from the same pages as the stored PDF, so the positions fit its text. The list counts
    // from 0 and the hits' pages from 1, hence the minus one below.
    ExtractPdfText(SevenPages(), pages, false);
    ASSERT_EQ(pages.size(), 7);
    const struct {
        int page;
        QString word;
    } cases[] = {{5, QStringLiteral("second")}, {2, QStringLiteral("first")}, {7, QStringLiteral("Page")}};
    QList<qint32> hits;
    for (const auto& c : cases) {
        const int at = int(pages[c.page - 1].indexOf(c.word));
        ASSERT_GE(at, 0);
        // The end lies one past the word. On page 2, whose first line is "Page 1 first", the word
        // "first" starts at 7 and ends at 12. The rows are stored before the list window opens, so
        // it has them to show.
        hits.append(doctest::AddRow(db(), ObjectKind::SearchHits,
                                    {{SearchHitField::Type, 0},
                                     {SearchHitField::Document, pdf},
                                     {SearchHitField::Text, c.word},
                                     {SearchHitField::Start, at},
                                     {SearchHitField::End, at + int(c.word.size())},
                                     {SearchHitField::Page, c.page},
                                     {SearchHitField::Paragraph, 1}}));
    }
    frame->Commands().Execute(ListWindowCommand::SearchHitsList);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_TRUE(list && QTest::qWaitForWindowExposed(list, testutil::kEventWaitMs));
    ObjectListCtrl* rows = list->List1();
    const int column = rows->ColumnOfField(SearchHitField::Text);
    ASSERT_GE(column, 0);
    for (qsizetype i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(cases[i].page);
        // The row is looked up by key, because the list may show the hits in another order than
        // they were added.
        const int row = rows->Model()->RowOfKey(hits[i]);
        ASSERT_GE(row, 0);
        // A double click: its first press selects the row and the frame
        // follows the hit; the second opens nothing more.
        rows->clearSelection();
        const QPoint cell = rows->visualRect(rows->model()->index(row, column)).center();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, cell);
        QCoreApplication::processEvents();
        ASSERT_EQ(browser().GetShownDocument(), pdf);
        CPdfViewerWnd* viewer = Viewer();
        ASSERT_TRUE(viewer);
        qint32 page, start, finish, x1, x2, isText;
        ASSERT_TRUE(viewer->GetSelection(0, page, start, finish, x1, x2, isText));
        EXPECT_EQ(page, cases[i].page);
        EXPECT_EQ(viewer->SelectedText(), cases[i].word);
        int first = 0, last = 0;
        viewer->GetVisiblePages(first, last);
        // The hit's page counts from 1 and the visible pages from 0, so hit page 5 must lie within
        // a range that includes index 4.
        EXPECT_LE(first, cases[i].page - 1);
        EXPECT_GE(last, cases[i].page - 1);
    }
    list->close();
}

// Puts the frame at the bottom of the screen, where a popup below the pane would have no room, and
// measures where the popup opens.
TEST_F(PdfBrowser, ThePagePopupOpensOnTheScreenAboveThePagePane)
{
    OpenFromTree(pdf);
    ASSERT_TRUE(Viewer());
    // The frame down to the bottom of the screen, as a maximised window is.
    const QRect screen = frame->screen()->availableGeometry();
    const int height = std::min(frame->height(), screen.height());
    // QRect's bottom is the last row inside it, hence the plus one. On a screen with rows 0 to
    // 799, a height of 640 gives a top of 160, and the frame ends on row 799.
    frame->setGeometry(screen.left(), screen.bottom() + 1 - height, screen.width(), height);
    QCoreApplication::processEvents();
    QLabel* pane = frame->Status().Pane(30017);
    // Taken after the frame has moved and its events have run; positions read earlier would belong
    // to the old place.
    const QRect paneOnScreen(pane->mapToGlobal(QPoint(0, 0)), pane->size());
    const int statusTop = frame->statusBar()->mapToGlobal(QPoint(0, 0)).y();
    // Wherever the pointer rests, the popup belongs to the pane.
    QCursor::setPos(screen.topLeft());
    QRect shown;
    frametest::WhenModalShows([&shown](QWidget* modal) {
        auto* popup = qobject_cast<CTitleEditPopup*>(modal);
        ASSERT_TRUE(popup);
        // The geometry is read while the popup is up, which is then dismissed without changing the
        // page. If no popup came, the rectangle would stay invalid, and that is checked first.
        shown = popup->frameGeometry();
        popup->reject();
    });
    QTest::mouseDClick(pane, Qt::LeftButton, {}, QPoint(5, pane->height() / 2));
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " on " << screen.width() << "x"
                                        << screen.height();
    // The popup ends at least 3 pixels above the status bar and begins no more than two popup
    // heights above that line. With the status bar at 780, the bottom may be at most 777.
    EXPECT_LE(shown.bottom(), statusTop - 3);
    EXPECT_GE(shown.top(), statusTop - 3 - 2 * CTitleEditPopup::kHeight);
    // The field stands over the pane, or as near it as the screen allows.
    EXPECT_LT(shown.left(), paneOnScreen.right());
    // Together with the line before, this asks that popup and pane overlap from left to right,
    // without fixing how far.
    EXPECT_GT(shown.right(), paneOnScreen.left());
}

// Resizes the frame to three widths and checks at each that the four page buttons are really on
// the bar, then uses one of them to turn a page.
TEST_F(PdfBrowser, ThePageButtonsStayOutOfTheToolbarsOverflow)
{
    OpenFromTree(pdf);
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("IDT_%1").arg(ToolbarId::Document));
    ASSERT_TRUE(bar);
    // A bar hidden by an earlier frame of this process is shown again.
    if (bar->isHidden())
        frame->Commands().Execute(ToolbarId::Document);
    // The test frame's width, a window at the first start on this screen
    // (nine tenths of it), and a wide one.
    const int firstStart = frame->screen()->availableGeometry().width() * 9 / 10;
    for (const int width : {900, firstStart, 1400}) {
        SCOPED_TRACE(width);
        frame->resize(width, 640);
        // The first pass lays the bar out at the new width. The refresh of the states can change
        // the buttons, so a second pass lets the layout settle before it is measured.
        QCoreApplication::processEvents();
        frame->Commands().UpdateToolbarActions();
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isVisible());
        for (const int id : {BrowserCommand::FirstPage, BrowserCommand::PreviousPage, BrowserCommand::NextPage,
                             BrowserCommand::LastPage}) {
            QAction* action = nullptr;
            for (QAction* candidate : bar->actions())
                if (candidate->data().toInt() == id)
                    action = candidate;
            ASSERT_TRUE(action) << id;
            QWidget* button = bar->widgetForAction(action);
            ASSERT_TRUE(button) << id;
            EXPECT_TRUE(button->isVisible()) << id;
            // An action can keep its button while the bar has no room for it, so it is not enough
            // that the button exists: it must be visible and lie wholly inside the bar.
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << id;
        }
    }
    // The next-page button turns the page.
    QToolButton* next = nullptr;
    for (QAction* action : bar->actions())
        if (action->data().toInt() == BrowserCommand::NextPage)
            next = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    // The PDF is still on its first page, so there is a next one and the button must be enabled;
    // one click leads to index 1.
    ASSERT_TRUE(next && next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(Viewer()->GetCurrentPage(), 1);
}

