// The PDF and picture viewer on its own: pages, zoom, keys and wheel, text
// and area selection as coding positions, link areas and printing.

#include "common/eventwait.h"
#include "browser/pdfviewerwnd.h"

#include "common/pdfbuilder.h"
#include "common/printcapture.h"
#include "common/recordingwaithost.h"
#include "common/scriptedmessages.h"
#include "common/screenshots.h"
#include "common/testutil.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"

#include <map>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPdfDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

constexpr QSizeF kPage(200, 200);

/// Seven pages, each with two lines naming the page.
QByteArray SevenPages()
{
    QList<std::function<void(QPainter&)>> pages;
    for (int i = 0; i < 7; ++i)
        pages.append(testutil::TextLines({QStringLiteral("Page %1 first").arg(i), QStringLiteral("second %1").arg(i)}));
    return testutil::MakePdf(kPage, pages);
}

QByteArray PictureBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x40, 0x90, 0xC0));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2), Qt::yellow);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Piece {
    qint32 page = 0, start = 0, end = 0, x1 = 0, x2 = 0, isText = 0;
    bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& p)
{
    return out << "(" << p.page << ", " << p.start << ", " << p.end << ", " << p.x1 << ", " << p.x2 << ", "
               << p.isText << ")";
}

class PdfViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer.resize(420, 900);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, testutil::kEventWaitMs));
    }

    QWidget* view() { return viewer.viewport(); }

    /// Paints, then waits until the pages it asked for have arrived.
    bool Settle()
    {
        view()->repaint();
        return QTest::qWaitFor([this] { return !viewer.RendersPending(); }, testutil::kEventWaitMs);
    }

    std::optional<Piece> Selection(int index)
    {
        Piece p;
        if (!viewer.GetSelection(index, p.page, p.start, p.end, p.x1, p.x2, p.isText))
            return std::nullopt;
        return p;
    }

    /// The window point in the middle of a character.
    QPoint CharPoint(int page, int character) { return viewer.GetCharRect(character, true, page).center(); }

    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view(), Qt::LeftButton, {}, from);
        // Two steps, as a hand moves.
        for (const QPoint at : {from + (to - from) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view(), &move);
        }
        QTest::mouseRelease(view(), Qt::LeftButton, {}, to);
    }

    void Wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at = view()->rect().center();
        QWheelEvent wheel(at, view()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
    }

    CPdfViewerWnd viewer;
};

TEST_F(PdfViewer, PagesShowAtTheirSizeAndZoomStaysWithinItsLimits)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 0));
    EXPECT_EQ(viewer.Zoom(), 1.0);
    EXPECT_EQ(viewer.GetPageCount(), 7);
    EXPECT_EQ(viewer.GetCurrentPage(), 0);
    const int dpi = viewer.logicalDpiX();
    EXPECT_EQ(viewer.PagePixels(), QSize(qRound(dpi * 200 / 63.0), qRound(viewer.logicalDpiY() * 200 / 63.0)));
    // Continuous view: page 2 starts two pitches below page 0.
    EXPECT_EQ(viewer.PageRect(2).top() - viewer.PageRect(0).top(), 2 * (viewer.PagePixels().height() + 5));

    QSignalSpy notices(&viewer, &CPdfViewerWnd::Notice);
    viewer.setFocus();
    Wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.1);
    Wheel(-240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.1 * 0.9 * 0.9);
    ASSERT_EQ(notices.count(), 3);
    EXPECT_EQ(notices.at(0).at(0).toInt(), ViewerNotice::ZoomChanged);

    // 60 × 1.1 would pass 64; 0.05 × 0.9 would fall below 0.05.
    viewer.ZoomReset();
    for (int i = 0; i < 43; ++i)
        viewer.ZoomIn();
    const double top = viewer.Zoom();
    EXPECT_LE(top, 64.0);
    EXPECT_GT(top * 1.1, 64.0);
    notices.clear();
    viewer.ZoomIn();
    EXPECT_EQ(viewer.Zoom(), top);
    EXPECT_EQ(notices.count(), 0);
    // At that zoom a page is drawn only where it is seen, and a little around.
    ASSERT_TRUE(Settle());
    QSize drawnAt;
    const QImage part = viewer.CachedPageImage(viewer.GetCurrentPage(), &drawnAt);
    EXPECT_EQ(drawnAt, viewer.PageRect(viewer.GetCurrentPage()).size());
    EXPECT_LE(part.width(), view()->width() * 2);
    EXPECT_LE(part.height(), view()->height() * 2);

    viewer.ZoomReset();
    viewer.ZoomFitWidth();
    EXPECT_NEAR(viewer.Zoom(), double(viewer.viewport()->width() - 1) / viewer.PagePixels().width(), 1e-9);
    EXPECT_EQ(viewer.PageRect(0).width(), int(viewer.PagePixels().width() * viewer.Zoom()));
}

// Sizes far past int in pixels: the page keeps its shape inside the bound.
TEST_F(PdfViewer, AHugePageIsShrunkToAPixelSizeThatFits)
{
    for (const char* mediaBox : {"[0 0 3900000000 200]", "[0 0 1e9 2e9]", "[0 0 200 200]"}) {
        const QByteArray pdf = testutil::PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                       QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox ") +
                                                           mediaBox + " >>"});
        ASSERT_TRUE(viewer.LoadFromMemory(pdf, false, 1.0)) << mediaBox;
        // The page's shape as the library reads it.
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument library;
        library.load(&buffer);
        const QSizeF points = library.pagePointSize(0);
        const QSize pixels = viewer.PagePixels();
        EXPECT_GT(pixels.width(), 0) << mediaBox;
        EXPECT_GT(pixels.height(), 0) << mediaBox;
        EXPECT_LE(std::max(pixels.width(), pixels.height()), CPdfViewerWnd::kMaxPagePixels) << mediaBox;
        if (points.width() / points.height() < 100)
            EXPECT_NEAR(double(pixels.width()) / pixels.height(), points.width() / points.height(), 0.01) << mediaBox;
        else
            EXPECT_EQ(pixels.width(), CPdfViewerWnd::kMaxPagePixels) << mediaBox;
        for (int i = 0; i < 50; ++i)
            viewer.ZoomIn();
        EXPECT_GT(viewer.PageRect(0).width(), 0) << mediaBox;
        EXPECT_TRUE(Settle()) << mediaBox;
    }
}

TEST_F(PdfViewer, KeysAndWheelPageThroughBothViews)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    viewer.setFocus();
    QSignalSpy notices(&viewer, &CPdfViewerWnd::Notice);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    EXPECT_EQ(viewer.GetCurrentPage(), 1);
    EXPECT_EQ(viewer.verticalScrollBar()->value(), viewer.PageRect(1).top() + viewer.verticalScrollBar()->value());
    QTest::keyClick(&viewer, Qt::Key_End);
    EXPECT_EQ(viewer.GetCurrentPage(), 6);
    QTest::keyClick(&viewer, Qt::Key_Home);
    EXPECT_EQ(viewer.GetCurrentPage(), 0);
    // Found by scrolling: the notice says so.
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last().at(0).toInt(), ViewerNotice::PageChanged);
    EXPECT_EQ(notices.last().at(1).toInt(), 1);
    // Alt and the wheel turn pages; the plain wheel scrolls by its delta.
    Wheel(-120, Qt::AltModifier);
    EXPECT_EQ(viewer.GetCurrentPage(), 1);
    const int before = viewer.verticalScrollBar()->value();
    Wheel(-60, Qt::NoModifier);
    EXPECT_EQ(viewer.verticalScrollBar()->value(), before + 60);
    QTest::keyClick(&viewer, Qt::Key_Down);
    EXPECT_EQ(viewer.verticalScrollBar()->value(), before + 70);

    // Going to the page shown already does nothing.
    notices.clear();
    EXPECT_FALSE(viewer.GoToPageIndex(1));
    EXPECT_EQ(notices.count(), 0);

    // Off and on again keeps the page and clears the selection.
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    ASSERT_EQ(viewer.GetCurrentPage(), 3);
    Drag(CharPoint(3, 1), CharPoint(3, 5));
    ASSERT_TRUE(viewer.HasTextSelection());
    ASSERT_TRUE(viewer.SetContinuous(false));
    EXPECT_EQ(viewer.GetCurrentPage(), 3);
    EXPECT_FALSE(viewer.HasTextSelection());
    int first = 0, last = 0;
    viewer.GetVisiblePages(first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(3, 3));
    EXPECT_EQ(viewer.PageRect(3).top(), 0);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    EXPECT_EQ(viewer.GetCurrentPage(), 4);
    EXPECT_EQ(notices.last().at(1).toInt(), 0);
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    ASSERT_TRUE(viewer.SetContinuous(true));
    EXPECT_FALSE(viewer.SetContinuous(true));
    EXPECT_EQ(viewer.GetCurrentPage(), 3);
    EXPECT_EQ(viewer.PageRect(3).top(), 0);
}

TEST_F(PdfViewer, ATextSelectionOverThreePagesGivesOnePiecePerPageBothWays)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 0.5));
    viewer.GoToPageIndex(3);
    PdfEngine& engine = *viewer.GetPdfEngine();
    const int anchor = 3;                          // within "Page 3 first"
    const int end = engine.CountChars(5) - 4;      // within "second 5"
    const int count3 = engine.CountChars(3);
    const int count4 = engine.CountChars(4);
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        const QPoint a = CharPoint(3, anchor);
        const QPoint b = CharPoint(5, end);
        // A press inside a selection would drag it: a click there clears it first.
        if (viewer.HasTextSelection())
            QTest::mouseClick(view(), Qt::LeftButton, {}, b);
        ASSERT_FALSE(viewer.HasTextSelection());
        backwards ? Drag(b, a) : Drag(a, b);
        ASSERT_EQ(viewer.SegmentCount(), 3);
        const auto first = Selection(0);
        const auto middle = Selection(1);
        const auto last = Selection(2);
        ASSERT_TRUE(first && middle && last);
        EXPECT_EQ(std::tuple(first->page, first->start, first->end), std::tuple(4, anchor, count3));
        EXPECT_EQ(std::tuple(middle->page, middle->start, middle->end), std::tuple(5, 0, count4));
        EXPECT_EQ(std::tuple(last->page, last->start, last->end), std::tuple(6, 0, end + 1));
        EXPECT_FALSE(Selection(3));
        for (const Piece& piece : {*first, *middle, *last}) {
            EXPECT_EQ(piece.isText, 1);
            // The lower and upper edge of the coded text, y upwards.
            EXPECT_GT(piece.x2, piece.x1);
            EXPECT_GT(piece.x1, 0);
            EXPECT_LT(piece.x2, 200);
        }
        // The whole is the first piece; the text of piece 1 is page 4's.
        EXPECT_EQ(Selection(-1), first);
        EXPECT_EQ(viewer.GetSelectedText(1), engine.PageText(4));
        double whole = 0, part = 0;
        viewer.GetSelectionCoverage(1, whole, part);
        EXPECT_EQ(part, count4);
        EXPECT_EQ(whole, double(viewer.GetTotalCharacters()));
    }
}

TEST_F(PdfViewer, ADragPastTheBottomScrollsAndSelectsOnPagesOutOfView)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    int first = 0, last = 0;
    viewer.GetVisiblePages(first, last);
    ASSERT_LT(last, 4);
    // Where a character of page 4 lies below the window: the view scrolls
    // it to the bottom edge and the selection ends there.
    const QPoint below = CharPoint(4, 2);
    ASSERT_GT(below.y(), view()->height());
    Drag(CharPoint(0, 1), below);
    ASSERT_EQ(viewer.SegmentCount(), 5);
    const auto end = Selection(4);
    ASSERT_TRUE(end);
    EXPECT_EQ(std::tuple(end->page, end->start, end->end), std::tuple(5, 0, 3));
    viewer.GetVisiblePages(first, last);
    EXPECT_GE(last, 4);
}

TEST_F(PdfViewer, ADragRestingPastTheEdgeGoesOnScrollingUntilReleased)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    const QPoint from = CharPoint(0, 1);
    const QPoint below(from.x(), view()->height() + 30);
    QTest::mousePress(view(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, below, view()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view(), &move);
    ASSERT_TRUE(viewer.IsAutoScrolling());
    // The pointer holds still; the view scrolls on, and the selection with it.
    const int firstScroll = viewer.verticalScrollBar()->value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.SegmentCount() >= 4; }, testutil::kEventWaitMs));
    EXPECT_GT(viewer.verticalScrollBar()->value(), firstScroll);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, below);
    EXPECT_FALSE(viewer.IsAutoScrolling());
    const int released = viewer.verticalScrollBar()->value();
    const int pieces = viewer.SegmentCount();
    QTest::qWait(4 * CPdfViewerWnd::kAutoScrollInterval);
    EXPECT_EQ(viewer.verticalScrollBar()->value(), released);
    EXPECT_EQ(viewer.SegmentCount(), pieces);
    // The selection starts where the press was and ends at the window's edge.
    const auto first = Selection(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::tuple(first->page, first->start), std::tuple(1, 1));

    // Back inside the window the scrolling stops while the button is held.
    QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(2, 2));
    const QPoint start = CharPoint(viewer.GetCurrentPage(), 1);
    QTest::mousePress(view(), Qt::LeftButton, {}, start);
    const QPoint above(start.x(), -40);
    QMouseEvent up(QEvent::MouseMove, above, view()->mapToGlobal(above), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(view(), &up);
    ASSERT_TRUE(viewer.IsAutoScrolling());
    const QPoint inside = view()->rect().center();
    QMouseEvent back(QEvent::MouseMove, inside, view()->mapToGlobal(inside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view(), &back);
    EXPECT_FALSE(viewer.IsAutoScrolling());
    QTest::mouseRelease(view(), Qt::LeftButton, {}, inside);
}

TEST_F(PdfViewer, PagesArriveFromTheWorkerAndAZoomShowsTheEarlierPictureMeanwhile)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    const auto inkOnPage = [this](const QImage& shot) {
        const QRect page = viewer.PageRect(0) & view()->rect();
        int ink = 0;
        for (int y = page.top(); y <= page.bottom(); y += 2)
            for (int x = page.left(); x <= page.right(); x += 2)
                ink += qGray(shot.pixel(x, y)) < 128;
        return ink;
    };
    // The first paint does not wait: white paper, the text still on its way.
    EXPECT_EQ(inkOnPage(view()->grab().toImage()), 0);
    EXPECT_TRUE(viewer.RendersPending());
    ASSERT_TRUE(Settle());
    const int sharp = inkOnPage(view()->grab().toImage());
    EXPECT_GT(sharp, 20);
    // Zoomed, the page shows its earlier picture scaled until the new one comes.
    viewer.ZoomIn();
    EXPECT_GT(inkOnPage(view()->grab().toImage()), sharp / 2);
    EXPECT_TRUE(viewer.RendersPending());
    ASSERT_TRUE(Settle());
    QSize drawnAt;
    EXPECT_FALSE(viewer.CachedPageImage(0, &drawnAt).isNull());
    EXPECT_EQ(drawnAt, viewer.PageRect(0).size());
    // The pages next to those in view were drawn ahead.
    int first = 0, last = 0;
    viewer.GetVisiblePages(first, last);
    ASSERT_LT(last + 1, viewer.GetPageCount());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.CachedPageImage(last + 1).isNull(); }, testutil::kEventWaitMs));
}

TEST_F(PdfViewer, RendersOfAClosedDocumentAreDroppedAndAPageIsDrawnOnceAtATime)
{
    const QByteArray pdf = SevenPages();
    const QSize size(300, 300);
    {
        PdfPageRenderer renderer;
        QSignalSpy rendered(&renderer, &PdfPageRenderer::Rendered);
        renderer.Open(pdf);
        // Asked again and again while the worker draws a large page: the
        // latest request replaces those still waiting, and runs once.
        const QSize large(2500, 2500);
        renderer.Request(0, large, QRect(QPoint(0, 0), large));
        for (int i = 0; i < 20; ++i)
            renderer.Request(2, size, QRect(QPoint(0, 0), size));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renderer.HasPending(); }, testutil::kEventWaitMs));
        EXPECT_LE(renderer.RenderCount(), 3);
        ASSERT_GE(rendered.count(), 2);
        EXPECT_EQ(rendered.last().at(0).toInt(), 2);
        EXPECT_EQ(rendered.last().at(3).value<QImage>().size(), size);

        // Closed with renders waiting and under way: none of them arrives.
        rendered.clear();
        for (int page = 0; page < 7; ++page)
            renderer.Request(page, size, QRect(QPoint(0, 0), size));
        renderer.Close();
        EXPECT_FALSE(renderer.HasPending());
        QTest::qWait(200);
        EXPECT_EQ(rendered.count(), 0);
        // Requests without a document are refused.
        renderer.Request(0, size, QRect(QPoint(0, 0), size));
        EXPECT_FALSE(renderer.HasPending());

        // Dropped requests are never drawn; a part is a part.
        renderer.Open(pdf);
        const int before = renderer.RenderCount();
        // The worker draws a large page meanwhile, so that the requests
        // below are still waiting when they are dropped, however slowly
        // this thread runs.
        renderer.Request(0, large, QRect(QPoint(0, 0), large));
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.RenderCount() > before; }, testutil::kEventWaitMs));
        for (int page = 0; page < 7; ++page)
            renderer.Request(page, size, QRect(10, 20, 30, 40));
        renderer.DropOutside(5, 6);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renderer.HasPending(); }, testutil::kEventWaitMs));
        EXPECT_LE(renderer.RenderCount() - before, 3);   // the large page, then 5 and 6
        for (const QList<QVariant>& result : rendered)
            if (result.at(1).toSize() != large) {
                EXPECT_EQ(result.at(3).value<QImage>().size(), QSize(30, 40));
            }
        // Destroyed with requests waiting.
        for (int page = 0; page < 7; ++page)
            renderer.Request(page, size, QRect(QPoint(0, 0), size));
    }

    // The viewer asks once for each page in view and the next one, however
    // often it paints before they arrive, and not again once they have.
    ASSERT_TRUE(viewer.LoadFromMemory(pdf, false, 1.0));
    const int before = viewer.RenderCount();
    for (int i = 0; i < 10; ++i)
        view()->repaint();
    ASSERT_TRUE(Settle());
    int first = 0, last = 0;
    viewer.GetVisiblePages(first, last);
    EXPECT_EQ(viewer.RenderCount() - before, last - first + 2);
    const int settled = viewer.RenderCount();
    for (int i = 0; i < 10; ++i)
        view()->repaint();
    EXPECT_FALSE(viewer.RendersPending());
    EXPECT_EQ(viewer.RenderCount(), settled);

    // Another document, or none, while pages are on their way.
    ASSERT_TRUE(viewer.LoadFromMemory(pdf, false, 1.0));
    view()->repaint();
    ASSERT_TRUE(viewer.RendersPending());
    ASSERT_TRUE(viewer.LoadFromMemory(PictureBytes(QSize(40, 30)), true, 1.0));
    QTest::qWait(200);
    EXPECT_EQ(viewer.CachedPageImages(), 0);
    ASSERT_TRUE(viewer.LoadFromMemory(pdf, false, 1.0));
    view()->repaint();
    viewer.CloseDocument();
    QTest::qWait(200);
    EXPECT_EQ(viewer.CachedPageImages(), 0);
    EXPECT_FALSE(viewer.RendersPending());
}

TEST_F(PdfViewer, OnePageSelectionsClicksAndCopying)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    PdfEngine& engine = *viewer.GetPdfEngine();
    Drag(CharPoint(0, 5), CharPoint(0, 1));
    EXPECT_EQ(viewer.SegmentCount(), 0);
    const auto whole = Selection(0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::tuple(whole->page, whole->start, whole->end), std::tuple(1, 1, 6));
    EXPECT_FALSE(Selection(1));
    EXPECT_EQ(viewer.SelectedText(), engine.GetText(0, 1, 5));
    EXPECT_EQ(viewer.GetSelectionPosition(true, 0), 1);
    EXPECT_EQ(viewer.GetSelectionPosition(false, 0), 6);

    // The clipboard changes only on Ctrl+C.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    viewer.setFocus();
    QTest::keyClick(&viewer, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), engine.GetText(0, 1, 5));

    // A click inside the selection without moving clears it.
    QTest::mouseClick(view(), Qt::LeftButton, {}, CharPoint(0, 3));
    EXPECT_FALSE(viewer.HasTextSelection());
    EXPECT_FALSE(Selection(0));

    // A stored coding shown again selects the same characters; a page out
    // of view is shown, one in view stays where it is.
    ASSERT_TRUE(viewer.SetSelection(2, whole->x1, whole->start, whole->x2, whole->end, true));
    EXPECT_EQ(viewer.GetCurrentPage(), 0);
    auto shown = Selection(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::tuple(shown->page, shown->start, shown->end), std::tuple(2, 1, 6));
    ASSERT_TRUE(viewer.SetSelection(6, whole->x1, whole->start, whole->x2, whole->end, true));
    EXPECT_EQ(viewer.GetCurrentPage(), 5);
    shown = Selection(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::tuple(shown->page, shown->start, shown->end), std::tuple(6, 1, 6));
}

TEST_F(PdfViewer, AreasArePagePointsAndSplitOverPages)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    const QRect page0 = viewer.PageRect(0);
    // From near the bottom of page 0 into page 1, right of the text.
    const QPoint from = page0.topLeft() + QPoint(page0.width() / 2, page0.height() - 40);
    const QPoint to = viewer.PageRect(1).topLeft() + QPoint(page0.width() - 20, 30);
    Drag(from, to);
    ASSERT_TRUE(viewer.HasAreaSelection());
    ASSERT_EQ(viewer.AreaPieceCount(), 2);
    const auto a = Selection(0);
    const auto b = Selection(1);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(Selection(2));
    EXPECT_EQ(a->page, 1);
    EXPECT_EQ(b->page, 2);
    EXPECT_EQ(a->isText, 0);
    // Left and right in points, top above bottom (y upwards), the first
    // piece down to the page's lower edge and the second from its top.
    EXPECT_NEAR(a->x1, 100, 1);
    EXPECT_EQ(a->x1, b->x1);
    EXPECT_EQ(a->x2, b->x2);
    EXPECT_GT(a->start, a->end);
    EXPECT_NEAR(a->end, 0, 1);
    EXPECT_NEAR(b->start, 200, 1);
    // The whole area answers, not zeros.
    const auto all = Selection(-1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->page, 1);
    EXPECT_NE(all->x2, 0);
    EXPECT_EQ(viewer.SelectedText(), QStringLiteral("<IMAGE>"));
    double whole = 0, part = 0;
    viewer.GetSelectionCoverage(0, whole, part);
    EXPECT_EQ(whole, 7 * 200.0 * 200.0);
    EXPECT_EQ(part, double(a->x2 - a->x1) * (a->start - a->end));
}

TEST_F(PdfViewer, PictureAreasArePicturePixels)
{
    viewer.resize(300, 200);
    // Loaded with zoom 0 a large picture fits the window, a small one
    // stays at 1.0.
    ASSERT_TRUE(viewer.LoadFromMemory(PictureBytes(QSize(1000, 400)), true, 0));
    EXPECT_NEAR(viewer.Zoom(), double(viewer.viewport()->width() - 1) / 1000, 1e-9);
    ASSERT_TRUE(viewer.LoadFromMemory(PictureBytes(QSize(120, 80)), true, 0));
    EXPECT_EQ(viewer.Zoom(), 1.0);
    viewer.ZoomIn();
    viewer.ZoomIn();
    const double zoom = viewer.Zoom();
    Drag(QPoint(11, 22), QPoint(66, 55));
    const auto area = Selection(0);
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (Piece{1, int(22 / zoom), int(55 / zoom), int(11 / zoom), int(66 / zoom), 0}));
    EXPECT_EQ(Selection(-1), area);
    EXPECT_FALSE(Selection(1));
    // Beyond the picture the area is clamped to it.
    Drag(QPoint(100, 10), QPoint(299, 199));
    const auto clamped = Selection(0);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->x2, 120);
    EXPECT_EQ(clamped->end, 80);
    EXPECT_EQ(viewer.GetTotalCharacters(), 120 * 80);
}

TEST_F(PdfViewer, APictureZoomedFarInShowsItsPartInView)
{
    // 1000 × 400 at zoom 60 would be a picture of six gigabytes: only the
    // part in view is scaled.
    viewer.resize(300, 200);
    ASSERT_TRUE(viewer.LoadFromMemory(PictureBytes(QSize(1000, 400)), true, 1.0));
    while (viewer.Zoom() * CPdfViewerWnd::kZoomStepIn <= 60)
        viewer.ZoomIn();
    const double zoom = viewer.Zoom();
    ASSERT_GT(zoom, 50);
    const QColor blue(0x40, 0x90, 0xC0);
    EXPECT_EQ(view()->grab().toImage().pixelColor(5, 5), blue);
    // The yellow middle (250, 100)-(750, 300) of the picture, at its pixel (300, 150).
    viewer.horizontalScrollBar()->setValue(int(300 * zoom));
    viewer.verticalScrollBar()->setValue(int(150 * zoom));
    const QImage shot = view()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(shot.pixelColor(view()->width() - 5, view()->height() - 5), QColor(Qt::yellow));
    // Back at 1.0 the whole picture shows again.
    viewer.ZoomReset();
    viewer.horizontalScrollBar()->setValue(0);
    viewer.verticalScrollBar()->setValue(0);
    EXPECT_EQ(view()->grab().toImage().pixelColor(5, 5), blue);
    EXPECT_EQ(view()->grab().toImage().pixelColor(260, 110), QColor(Qt::yellow));
}

TEST_F(PdfViewer, BadBytesLeaveTheViewerEmpty)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    EXPECT_FALSE(viewer.LoadFromMemory(QByteArray("%PDF-1.4 broken"), false, 1.0));
    EXPECT_FALSE(viewer.HasDocument());
    EXPECT_EQ(viewer.GetPageCount(), 0);
    EXPECT_FALSE(viewer.LoadFromMemory(QByteArray("not a picture"), true, 0));
    EXPECT_FALSE(viewer.HasDocument());
    qint32 page, start, end, x1, x2, isText;
    EXPECT_FALSE(viewer.GetSelection(0, page, start, end, x1, x2, isText));
    EXPECT_FALSE(viewer.GoToPageIndex(0));
}

TEST_F(PdfViewer, LinkAreasAreHitAndFollowed)
{
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    PdfEngine& engine = *viewer.GetPdfEngine();
    // A text link over "Page" of page 0 and an area link on page 0.
    viewer.AddCodedArea(11, 1, 0, QRect(QPoint(0, 0), QPoint(0, 4)), true);
    QRect area;
    area.setCoords(120, 60, 180, 20);
    viewer.AddCodedArea(12, 2, 0, area, false);
    const QRect text = viewer.GetCodedAreaRect(11);
    EXPECT_TRUE(text.contains(CharPoint(0, 1)));
    EXPECT_TRUE(text.contains(viewer.GetCharRect(3, true, 0).center()));
    EXPECT_FALSE(text.contains(viewer.GetCharRect(engine.CountChars(0) - 1, true, 0).center()));
    EXPECT_EQ(viewer.HitCodedArea(CharPoint(0, 2)), 0);
    const QPoint inArea = viewer.PageToView(150, 40, 0);
    EXPECT_EQ(viewer.HitCodedArea(inArea), 1);

    QSignalSpy notices(&viewer, &CPdfViewerWnd::Notice);
    QTest::mouseClick(view(), Qt::LeftButton, {}, inArea);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last().at(0).toInt(), ViewerNotice::LinkClicked);
    EXPECT_EQ(notices.last().at(1).toInt(), 12);
    QTest::mouseClick(view(), Qt::RightButton, {}, QPoint(2, 2) + viewer.PageRect(0).topLeft());
    EXPECT_EQ(notices.last().at(0).toInt(), ViewerNotice::RightButtonUp);
    EXPECT_EQ(notices.last().at(1).toInt(), 0);
    viewer.ClearCodedAreas();
    EXPECT_EQ(viewer.HitCodedArea(inArea), -1);
}

TEST_F(PdfViewer, APageWithSelectionAreaAndLinksLooksAsRecorded)
{
    viewer.resize(340, 330);
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    Drag(CharPoint(0, 2), CharPoint(0, 9));
    viewer.AddCodedArea(1, 0, 0, QRect(QPoint(0, 15), QPoint(0, 21)), true);
    QRect external;
    external.setCoords(20, 60, 60, 20);
    viewer.AddCodedArea(2, 1, 0, external, false);
    QRect geo;
    geo.setCoords(70, 60, 110, 20);
    viewer.AddCodedArea(3, 2, 0, geo, false);
    const QRect page = viewer.PageRect(0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(testutil::MatchesReferenceImage(viewer.viewport(),
                                                testutil::DataPath(QStringLiteral("screenshots/browser/pdfviewer-text.png"))));
    // The press for the area, below the text, clears the text selection.
    Drag(page.topLeft() + QPoint(150, 250), page.topLeft() + QPoint(280, 296));
    ASSERT_TRUE(viewer.HasAreaSelection());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(testutil::MatchesReferenceImage(viewer.viewport(),
                                                testutil::DataPath(QStringLiteral("screenshots/browser/pdfviewer-area.png"))));
}

// The heap's peak while a piece of work runs: through the sanitizer's
// allocation hooks where they exist, else the process's peak resident size
// after resetting it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
}

std::atomic<bool> g_tracking{false};
std::atomic<qint64> g_live{0};
std::atomic<qint64> g_peak{0};

void OnMalloc(const volatile void*, size_t size)
{
    if (!g_tracking.load(std::memory_order_relaxed))
        return;
    const qint64 live = g_live.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    for (qint64 peak = g_peak.load(std::memory_order_relaxed);
         live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed);) {
    }
}

void OnFree(const volatile void* pointer)
{
    if (g_tracking.load(std::memory_order_relaxed) && pointer)
        g_live.fetch_sub(qint64(__sanitizer_get_allocated_size(pointer)), std::memory_order_relaxed);
}

qint64 ResidentPeakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

template <class Work>
qint64 PeakBytesAbove(Work&& work)
{
    if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size) {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        EXPECT_TRUE(installed);
        g_live = 0;
        g_peak = 0;
        g_tracking = true;
        work();
        g_tracking = false;
        return g_peak;
    }
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    EXPECT_TRUE(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
    reset.close();
    const qint64 before = ResidentPeakBytes();
    work();
    return ResidentPeakBytes() - before;
}

// An A4 page at 1,200 dpi is 557 MB as one picture: it is printed in bands.
TEST_F(PdfViewer, PrintingAtPrinterResolutionStaysBoundedAndStopsAtAFailingPage)
{
    constexpr qint64 kPeakBound = 200LL * 1024 * 1024;
    QTemporaryDir folder;
    testutil::PrintCapture capture(folder.path());
    testutil::ScriptedMessages messages;
    const QSizeF a4(595, 842);
    ASSERT_TRUE(viewer.LoadFromMemory(testutil::MakePdf(a4, {[](QPainter& painter) {
                                                          painter.fillRect(QRectF(100, 100, 395, 642), Qt::black);
                                                      }}),
                                      false, 1.0));
    bool printed = false;
    const qint64 peak = PeakBytesAbove([&] { printed = viewer.Print(QStringLiteral("A4"), false); });
    ASSERT_TRUE(printed);
    EXPECT_LT(peak, kPeakBound);
    EXPECT_TRUE(messages.texts.isEmpty());
    const QImage page = testutil::PrintedPageImage(capture.LastFile(), 0, QSize(210, 297));
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(page.pixelColor(105, 148).lightness(), 64);   // the black rectangle
    EXPECT_GT(page.pixelColor(5, 5).lightness(), 192);      // white paper around it

    // Page 2 is far too wide to print: printing stops there and says so.
    const QByteArray twoPages = testutil::PdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3900000000 842] >>"});
    ASSERT_TRUE(viewer.LoadFromMemory(twoPages, false, 1.0));
    EXPECT_FALSE(viewer.Print(QStringLiteral("Two"), false));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), LoadString(215180).arg(2));
}

// A page at printer resolution takes about a second: the wait window counts
// the pages of the range, and its Cancel stops the print with no file
// written and nothing more said.
TEST_F(PdfViewer, PrintCountsItsPagesAndACancelWritesNoFile)
{
    constexpr int kPreparingPrint = 218177;
    constexpr int kPrintingPageOf = 219200;
    constexpr int kPrintingPagePart = 219900;
    std::map<int, int> bands;   // lines telling how much of a page is drawn
    // The counts are told in the program's texts.
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    QTemporaryDir folder;
    testutil::PrintCapture capture(folder.path());
    testutil::ScriptedMessages messages;
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    capture.pageRange = {2, 4};
    {
        testutil::RecordingWaitHost host;
        ASSERT_TRUE(viewer.Print(QStringLiteral("Seven"), false));
        EXPECT_EQ(host.opened, 1);
        EXPECT_EQ(host.closed, 1);
        EXPECT_GE(host.pumps, 3);   // painted while each page is drawn
        // Each page's line, then how much of it is drawn, band by band.
        QStringList pages;
        int page = 0;
        for (const QString& text : std::as_const(host.texts)) {
            const QStringList around = LoadString(kPrintingPagePart).arg(page).arg(4).arg(QStringLiteral("@")).split(u'@');
            if (page > 0 && text.startsWith(around.first()) && text.endsWith(around.last())) {
                const int percent = text.mid(around.first().size()).chopped(around.last().size()).toInt();
                EXPECT_GT(percent, 0) << text.toStdString();
                EXPECT_LT(percent, 100) << text.toStdString();
                ++bands[page];
                continue;
            }
            pages.append(text);
            page = pages.size();   // after "Preparing", page 2 of the range's 2 to 4
        }
        EXPECT_EQ(pages, QStringList({LoadString(kPreparingPrint), LoadString(kPrintingPageOf).arg(2).arg(4),
                                      LoadString(kPrintingPageOf).arg(3).arg(4),
                                      LoadString(kPrintingPageOf).arg(4).arg(4)}));
        for (const int page : {2, 3, 4})
            EXPECT_GE(bands[page], 1) << page;
        EXPECT_EQ(testutil::PrintedPages(capture.LastFile()).size(), 3);
    }
    for (const int cancelledAt : {2, 3}) {
        SCOPED_TRACE(cancelledAt);
        testutil::RecordingWaitHost host;
        host.cancelAt = LoadString(kPrintingPageOf).arg(cancelledAt).arg(4);
        EXPECT_FALSE(viewer.Print(QStringLiteral("Seven"), false));
        EXPECT_EQ(host.closed, 1);
        EXPECT_EQ(host.texts.last(), host.cancelAt);
        EXPECT_FALSE(QFile::exists(capture.LastFile()));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1)
            << QDir(folder.path()).entryList(QDir::Files).join(u' ').toStdString();
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    g_pStringStore->Close();
}

TEST_F(PdfViewer, PrintsAPageRangeAndPictures)
{
    QTemporaryDir folder;
    testutil::PrintCapture capture(folder.path());
    ASSERT_TRUE(viewer.LoadFromMemory(SevenPages(), false, 1.0));
    capture.pageRange = {3, 5};
    ASSERT_TRUE(viewer.Print(QStringLiteral("Seven"), false));
    const QStringList pages = testutil::PrintedPages(capture.LastFile());
    ASSERT_EQ(pages.size(), 3);
    // Pages are printed as pictures: no text comes back, so compare looks.
    const QImage printed = testutil::PrintedPageImage(capture.LastFile(), 0, QSize(210, 297));
    ASSERT_FALSE(printed.isNull());
    EXPECT_LT(printed.pixelColor(10, 10).lightness(), 256);
    capture.pageRange = {0, 0};
    ASSERT_TRUE(viewer.Print(QStringLiteral("Seven"), false));
    EXPECT_EQ(testutil::PrintedPages(capture.LastFile()).size(), 7);
    capture.cancel = true;
    EXPECT_FALSE(viewer.Print(QStringLiteral("Seven"), false));
    capture.cancel = false;

    ASSERT_TRUE(viewer.LoadFromMemory(PictureBytes(QSize(120, 80)), true, 1.0));
    ASSERT_TRUE(viewer.Print(QStringLiteral("Picture"), false));
    EXPECT_EQ(testutil::PrintedPages(capture.LastFile()).size(), 1);
    const QImage picture = testutil::PrintedPageImage(capture.LastFile(), 0, QSize(210, 297));
    ASSERT_FALSE(picture.isNull());
    // Centred: the middle is the picture's yellow, the corner white paper.
    EXPECT_EQ(picture.pixelColor(105, 148).name(), QColor(Qt::yellow).name());
    EXPECT_EQ(picture.pixelColor(2, 2).name(), QColor(Qt::white).name());
}

}  // namespace
