/*
 * Shows a PDF or a single picture in a scrolling view, with zoom, text and area selection, link
 * areas, dragging and printing. LoadFromMemory sets m_picture, and most methods branch on it: a
 * PDF takes geometry and text from m_engine and page images from m_renderer, a picture uses
 * m_sourcePicture and its scaled copy. Painting draws what m_rendered holds and requests the rest;
 * OnPageRendered stores the result and repaints. Selections and links are kept in page units and
 * converted through PageRect when used, so scrolling and zooming do not touch them.
 */
#include "browser/pdfviewerwnd.h"

#include "browser/bookmarksdlg.h"
#include "foundation/dragobject.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "panes/treetexts.h"
#include "store/storeids.h"
#include "ui/printengine.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kKeyScroll = 10;
// Qt reports wheel turns in eighths of a degree, so the usual notch of 15 degrees arrives as 120.
constexpr int kWheelNotch = 120;
/// Rendered pages kept, in kilobytes of image.
constexpr int kRenderCacheKb = 96 * 1024;
/// Link kinds of area links are stored 100 higher.
constexpr qint32 kAreaLinkKind = 100;
// Printing a PDF stopped at a page that could not be drawn; "%1" the page.
constexpr int kPageNotPrinted = 215180;
constexpr int kPrintingPagePartText = 219900;   ///< page %1 of %2, %3 per cent of it drawn

const QColor kGrey(0x80, 0x80, 0x80);
/// Frame and fill of link areas by link type (0 anchor, 1 external, 2 geo).
const QColor kLinkFrame[] = {QColor(0x20, 0x20, 0xFF, 0xFF), QColor(0xFF, 0x20, 0x20, 0xFF),
                             QColor(0x4F, 0xB6, 0x22, 0xFF)};
// The same colours with an alpha of 0x20 out of 0xFF, about an eighth, so the page stays readable
// beneath. Both arrays are indexed by the type that PaintLinks limits to 0 to 2.
const QColor kLinkFill[] = {QColor(0x20, 0x20, 0xFF, 0x20), QColor(0xFF, 0x20, 0x20, 0x20),
                            QColor(0x4F, 0xB6, 0x22, 0x20)};
const QColor kAreaFill(0xFF, 0xE7, 0x35, 0x20);
const QColor kAreaFrame(0xFF, 0xE7, 0x35, 0xFF);

// Takes two opposite corners in any order; both belong to the result. Corners (2, 9) and (5, 3)
// give x 2 to 5 and y 3 to 9. It is needed because a drag may run upwards, and because page units
// and device units count y in opposite directions.
QRect Normalised(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void DrawFramed(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& frame)
{
    painter.fillRect(rect, fill);
    // The two-pixel pen is centred on the edge, so the frame also covers a pixel outside the
    // rectangle.
    painter.setPen(QPen(frame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

}  // namespace

CPdfViewerWnd::CPdfViewerWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PdfViewer"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is down, and neither the cursor over
    // links and text nor the OverLink notice would work.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Every paint covers the whole view port (grey around the pages), so the
    // browser beneath it need not be painted first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The cost is counted in kilobytes here and in OnPageRendered; both have to use the same unit.
    // A page of 1000 by 1400 pixels at four bytes each costs 5468, so about 17 of them fit.
    m_rendered.setMaxCost(kRenderCacheKb);
    connect(&m_renderer, &PdfPageRenderer::Rendered, this, &CPdfViewerWnd::OnPageRendered);
    m_autoScroll.setInterval(kAutoScrollInterval);
    connect(&m_autoScroll, &QTimer::timeout, this, &CPdfViewerWnd::OnAutoScroll);
}

CPdfViewerWnd::~CPdfViewerWnd()
{
    // As a child the bookmarks window would be deleted by the base class, after this class's
    // members are gone; deleted here, it still finds the viewer whole.
    delete m_bookmarks.data();
}

void CPdfViewerWnd::SendNotice(int notice, qint32 value)
{
    emit Notice(notice, value);
    if (m_host)
        m_host->OnViewerNotice(notice, value);
}

// ---- Loading and closing -------------------------------------------------------------

bool CPdfViewerWnd::Load(const QByteArray& content, qint32 kind, double zoom, const DocumentViewState& view)
{
    if (!LoadFromMemory(content, kind == DocumentKind::Picture, zoom))
        return false;
    // Page numbers in the stored view start at 1, so 0 means that there is no selection to
    // restore. A stored selection is restored as text.
    if (view.selPage != 0)
        SetSelection(view.selPage, view.selX1, view.selY1, view.selX2, view.selY2, true);
    // The scroll place comes after the selection, because SetSelection scrolls too and the stored
    // place has to win. In continuous mode the vertical value alone determines the page, so no
    // jump is needed.
    if (view.scrollPosPage != 0) {
        if (!m_continuous)
            GoToPageIndex(view.scrollPosPage - 1);
        horizontalScrollBar()->setValue(view.scrollPosX);
        verticalScrollBar()->setValue(view.scrollPosY);
    }
    return true;
}

void CPdfViewerWnd::SaveView(double& zoom, DocumentViewState& view) const
{
    zoom = m_zoom;
    // Stored from 1, so that 0 can stand for "no document" and Load then skips the scroll place.
    view.scrollPosPage = HasDocument() ? GetCurrentPage() + 1 : 0;
    view.scrollPosX = horizontalScrollBar()->value();
    view.scrollPosY = verticalScrollBar()->value();
    // The selection is written as empty, so loading this state brings back zoom and place only.
    view.selPage = view.selX1 = view.selY1 = view.selX2 = view.selY2 = 0;
}

bool CPdfViewerWnd::LoadFromMemory(const QByteArray& bytes, bool picture, double zoom)
{
    // Comes before the new kind and zoom are set, since closing resets the zoom to 1.0.
    CloseDocument();
    m_picture = picture;
    if (!picture) {
        // A zoom of 0 means that none is stored: a PDF then opens at 1.0, a picture is fitted to
        // the window further down.
        m_zoom = zoom == 0 ? 1.0 : std::clamp(zoom, kZoomMin, kZoomMax);
        if (!m_engine.Load(bytes)) {
            m_picture = false;
            return false;
        }
        m_pageCount = m_engine.PageCount();
        m_renderer.Open(m_engine.Bytes());
        // The size has to be known before the jump, because in continuous mode GoToPageIndex does
        // not measure and the scroll range depends on it.
        MeasurePage(0);
        // No page counts as current yet; otherwise GoToPageIndex(0) could return early without
        // setting up the view or sending PageChanged.
        m_currentPage = -1;
        GoToPageIndex(0);
        if (m_bookmarks) {
            m_bookmarks->Fill();
            m_bookmarks->MarkPage(GetCurrentPage());
            m_bookmarks->show();
        }
        return true;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so a photograph taken sideways is shown upright
    // and its size below is that of the turned picture.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_picture = false;
        return false;
    }
    // This is the pixel format QPainter blends fastest, and the picture is drawn again at each
    // scroll step.
    m_sourcePicture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_pagePixels = m_sourcePicture.size();
    // For a picture one page unit is one source pixel, so areas and links on it are kept in source
    // pixels.
    m_pagePoints = QSizeF(m_pagePixels);
    m_pageCount = 1;
    m_currentPage = 0;
    if (zoom == 0) {
        // Fit the window, but never enlarge.
        const QSize client = viewport()->size();
        // A picture of 2000 by 1000 in a client of 801 by 601 gives the smallest of 0.4, 0.6 and
        // 1.0, so 0.4.
        zoom = std::min({double(client.width() - 1) / m_pagePixels.width(),
                         double(client.height() - 1) / m_pagePixels.height(), 1.0});
    }
    m_zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    RebuildScaledPicture();
    UpdateScrollBars();
    viewport()->update();
    return true;
}

void CPdfViewerWnd::CloseDocument()
{
    // A tick after closing would go on extending a selection in a document that is gone.
    m_autoScroll.stop();
    // Renders still waiting or under way for this document never arrive.
    m_renderer.Close();
    m_engine.Close();
    m_sourcePicture = QImage();
    m_scaledPicture = QImage();
    m_rendered.clear();
    m_zoom = 1.0;
    m_currentPage = -1;
    m_pageCount = 0;
    m_pressPoint = m_releasePoint = QPoint();
    m_pagePoints = QSizeF();
    m_pagePixels = QSize();
    // -1 means not counted yet; GetTotalCharacters then counts afresh for the next document.
    m_totalChars = -1;
    ClearTextSelection();
    ClearAreaSelection();
    m_links.clear();
    // Narrowing the range can move the bars and so call scrollContentsBy. The engine is closed by
    // now, so UpdateCurrentFromScroll returns without sending a page notice.
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    viewport()->update();
    if (m_bookmarks) {
        // The window is emptied and hidden but not deleted, so that loading the next PDF fills and
        // shows it again.
        m_bookmarks->Fill();
        m_bookmarks->hide();
    }
}

// Stores the page's size at zoom 1.0, which the zooms are applied to. At 96 dpi a page of 612 by
// 792 points becomes 933 by 1207 pixels.
void CPdfViewerWnd::MeasurePage(int pageIndex)
{
    m_pagePoints = m_engine.PageSize(pageIndex);
    // 63, not 72: pages show a little larger than printed at zoom 1.0.
    const double width = logicalDpiX() * m_pagePoints.width() / 63.0;
    const double height = logicalDpiY() * m_pagePoints.height() / 63.0;
    // Written as a negation so that a size which is not a number is caught too; the empty size
    // makes the fit commands return early.
    if (!(width > 0 && height > 0)) {
        m_pagePixels = QSize();
        return;
    }
    // A hostile page size would overflow int: shrink the page, keeping its
    // shape, so that its longer side fits.
    const double scale = std::min(1.0, kMaxPagePixels / std::max(width, height));
    // Rounding could take the short side of a very long page down to 0, hence at least one pixel.
    m_pagePixels = QSize(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

// ---- Navigation ------------------------------------------------------------------------

QRect CPdfViewerWnd::PageRect(int pageIndex) const
{
    // Viewport pixels, valid until the next scroll or zoom; the rectangle may lie partly or wholly
    // outside the window. All pages get the size of the measured page, only the offset differs.
    return QRect(-horizontalScrollBar()->value(), -verticalScrollBar()->value() + PageOffset(pageIndex),
                 PageWidthPx(), PageHeightPx());
}

void CPdfViewerWnd::GetVisiblePages(int& first, int& last) const
{
    // 0 and -1 form an empty span, so a loop from first to last does not run when there is no
    // document.
    first = 0;
    last = -1;
    if (!HasDocument())
        return;
    if (m_picture || !m_continuous) {
        first = last = std::max(0, m_currentPage);
        return;
    }
    const int pitch = std::max(1, Pitch());
    const int top = verticalScrollBar()->value();
    // With a pitch of 1000 pixels, the bar at 2500 and a window 800 high, first is 2 and last is
    // (2500 + 799) / 1000 = 3.
    first = std::clamp(top / pitch, 0, m_pageCount - 1);
    last = std::clamp((top + std::max(0, viewport()->height() - 1)) / pitch, first, m_pageCount - 1);
}

bool CPdfViewerWnd::IsPageVisible(int pageIndex) const
{
    int first = 0;
    int last = -1;
    GetVisiblePages(first, last);
    return pageIndex >= first && pageIndex <= last;
}

// Returns false when nothing happens: for a picture, without an open PDF, or when the page, after
// clamping, is already current. Callers that need the jump regardless set m_currentPage to -1
// first.
bool CPdfViewerWnd::GoToPageIndex(int n)
{
    if (m_picture || !m_engine.IsOpen())
        return false;
    n = std::clamp(n, 0, m_pageCount - 1);
    if (n == m_currentPage)
        return false;
    if (m_continuous) {
        // The range has to be up to date before the value is set, because the bar cuts the value
        // to its range.
        UpdateScrollBars();
        verticalScrollBar()->setValue(PageOffset(n));
        // Moving the bar already leads here through scrollContentsBy. The direct call covers a bar
        // that did not move, such as the jump to page 0 with the bar at 0.
        UpdateCurrentFromScroll();
        return true;
    }
    // In paged mode selection and links belong to the page being left. They go before PageChanged
    // is sent, so areas that a receiver adds for the new page are not wiped.
    ClearTextSelection();
    m_links.clear();
    m_currentPage = n;
    MeasurePage(n);
    horizontalScrollBar()->setValue(0);
    // The bars go to the top left while the range still fits the old page; the new range is set
    // right after from the size measured above.
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    SendNotice(ViewerNotice::PageChanged, 0);
    if (m_bookmarks)
        m_bookmarks->MarkPage(n);
    return true;
}

void CPdfViewerWnd::UpdateCurrentFromScroll()
{
    if (m_picture || !m_continuous || !m_engine.IsOpen())
        return;
    int first = 0;
    int last = -1;
    GetVisiblePages(first, last);
    // This runs at each vertical scroll step; the comparison limits the notice to real changes of
    // the topmost page.
    if (first == m_currentPage)
        return;
    m_currentPage = first;
    // The value 1 marks a page reached through the scroll bar, 0 one set directly by GoToPageIndex
    // or by a change of mode.
    SendNotice(ViewerNotice::PageChanged, 1);
    if (m_bookmarks)
        m_bookmarks->MarkPage(first);
}

bool CPdfViewerWnd::SetContinuous(bool on)
{
    if (on == m_continuous)
        return false;
    m_continuous = on;
    ClearTextSelection();
    ClearAreaSelection();
    if (!m_engine.IsOpen())
        return true;
    const int page = std::max(0, m_currentPage);
    // The page number stays the same across the change of mode, so without the -1 GoToPageIndex
    // would see nothing to do.
    m_currentPage = -1;
    // The page shown is measured again, and its size becomes the one that continuous mode lays out
    // all pages with.
    MeasurePage(page);
    UpdateScrollBars();
    if (!GoToPageIndex(page))
        return false;
    // In continuous mode GoToPageIndex reports through UpdateCurrentFromScroll with the value 1,
    // so the notice with 0 is added here. In paged mode it has already been sent.
    if (m_continuous)
        SendNotice(ViewerNotice::PageChanged, 0);
    viewport()->update();
    return true;
}

void CPdfViewerWnd::UpdateScrollBars()
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (!HasDocument()) {
        h->setRange(0, 0);
        v->setRange(0, 0);
        return;
    }
    // Two passes: a bar that appears narrows the other side.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize client = viewport()->size();
        const int width = PageWidthPx();
        h->setPageStep(std::max(1, client.width()));
        h->setSingleStep(std::max(5, client.width() / 10));
        h->setRange(0, std::max(0, width - client.width()));
        int range = 0;
        if (m_continuous && !m_picture) {
            // The last page can come to the top, as every page can.
            const int pitch = Pitch();
            // Ten pages with a pitch of 1000 and a height of 990 in a window of 800 give 9 * 1000
            // + 190 = 9190: the last page's top is reached at 9000, its bottom at the end of the
            // range. When all pages fit, the range stays 0.
            if (client.height() < m_pageCount * pitch)
                range = (m_pageCount - 1) * pitch + std::max(0, PageHeightPx() - client.height());
        } else {
            range = std::max(0, PageHeightPx() - client.height());
        }
        v->setPageStep(std::max(1, client.height()));
        v->setSingleStep(std::max(5, client.height() / 20));
        v->setRange(0, range);
    }
}

void CPdfViewerWnd::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    viewport()->update();
    // A sideways scroll cannot change the current page, so only vertical movement is passed on.
    if (dy != 0) {
        UpdateCurrentFromScroll();
        if (m_host)
            m_host->OnViewerScrolled();
    }
}

void CPdfViewerWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// ---- Zoom ------------------------------------------------------------------------------

void CPdfViewerWnd::SetZoom(double zoom, bool keepTopLeft)
{
    // Old zoom and place are read first, since the new ranges may cut the bars' values. With
    // keepTopLeft a bar at 400 moves to 500 when the zoom goes from 1.0 to 1.25. The method
    // neither limits the zoom nor sends ZoomChanged; both are up to its callers, and the fit
    // commands use it for trial zooms.
    const double old = m_zoom;
    const QPoint at(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_zoom = zoom;
    RebuildScaledPicture();
    UpdateScrollBars();
    if (keepTopLeft && old > 0) {
        horizontalScrollBar()->setValue(qRound(at.x() * zoom / old));
        verticalScrollBar()->setValue(qRound(at.y() * zoom / old));
    }
    viewport()->update();
}

void CPdfViewerWnd::ZoomIn()
{
    // A step that would pass the limit is refused, not shortened, so the zoom stays as it is and
    // no notice goes out.
    if (!HasDocument() || m_zoom * kZoomStepIn > kZoomMax)
        return;
    SetZoom(m_zoom * kZoomStepIn, true);
    SendNotice(ViewerNotice::ZoomChanged, 0);
}

void CPdfViewerWnd::ZoomOut()
{
    if (!HasDocument() || m_zoom * kZoomStepOut < kZoomMin)
        return;
    SetZoom(m_zoom * kZoomStepOut, true);
    SendNotice(ViewerNotice::ZoomChanged, 0);
}

void CPdfViewerWnd::ScaleAfterFit(double zoom, int page)
{
    SetZoom(std::clamp(zoom, kZoomMin, kZoomMax), false);
    if (m_continuous && !m_picture && m_engine.IsOpen()) {
        // A new zoom moves the page offsets while the bar keeps its old value, so the page is
        // sought again, even if its number still counts as current.
        m_currentPage = -1;
        GoToPageIndex(page);
    }
    SendNotice(ViewerNotice::ZoomChanged, 0);
}

void CPdfViewerWnd::ZoomReset()
{
    if (HasDocument())
        ScaleAfterFit(1.0, GetCurrentPage());
}

void CPdfViewerWnd::ZoomFitPage()
{
    if (!HasDocument() || m_pagePixels.isEmpty())
        return;
    // Measured without scroll bars; the measuring zoom may scroll to
    // another page, so the page shown is taken first.
    const int page = GetCurrentPage();
    SetZoom(0.1, false);
    const QSize client = viewport()->size();
    // m_pagePixels is the size at zoom 1.0, so window divided by page is the zoom itself. A page
    // of 933 by 1207 in a client of 901 by 701 gives the smaller of 0.965 and 0.580.
    ScaleAfterFit(std::min(double(client.width() - 1) / m_pagePixels.width(),
                           double(client.height() - 1) / m_pagePixels.height()),
                  page);
}

void CPdfViewerWnd::ZoomFitWidth()
{
    if (!HasDocument() || m_pagePixels.isEmpty())
        return;
    const int page = GetCurrentPage();
    SetZoom(0.1, false);
    const int before = viewport()->width();
    // A trial that lets the vertical bar appear if this zoom needs one. With 817 pixels before and
    // a bar 17 wide, the final zoom is worked out from 800: 799 / 933, about 0.856.
    SetZoom(double(before - 1) / m_pagePixels.width(), false);
    // A vertical bar that appeared narrows the client once more.
    const int after = viewport()->width();
    ScaleAfterFit(double(after - 1) / m_pagePixels.width(), page);
}

void CPdfViewerWnd::RebuildScaledPicture()
{
    // A null m_scaledPicture is the sign for PaintPicture to scale the visible part from the
    // source itself.
    if (!m_picture || m_sourcePicture.isNull()) {
        m_scaledPicture = QImage();
        return;
    }
    const QSize size(std::max(1, PageWidthPx()), std::max(1, PageHeightPx()));
    // Zoomed far in, the whole picture would take gigabytes: then only the
    // part in view is scaled, as it is painted.
    if (qint64(size.width()) * size.height() > kWholePageLimit) {
        m_scaledPicture = QImage();
        return;
    }
    m_scaledPicture = m_sourcePicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool CPdfViewerWnd::ShowBookmarks()
{
    // The command works as a switch: a second call deletes the window. WA_DeleteOnClose makes the
    // close box do the same, so both ways end in the same state.
    if (m_bookmarks) {
        delete m_bookmarks.data();
        return true;
    }
    m_bookmarks = new CBookMarksDlg(this, this);
    m_bookmarks->setAttribute(Qt::WA_DeleteOnClose);
    m_bookmarks->show();
    m_bookmarks->Fill();
    m_bookmarks->MarkPage(GetCurrentPage());
    return true;
}

// ---- Conversions -------------------------------------------------------------------------

QPoint CPdfViewerWnd::PageToView(double x, double y, int pageIndex) const
{
    if (!HasDocument())
        return {};
    if (m_picture)
        return QPoint(qRound(x * m_zoom) - horizontalScrollBar()->value(),
                      qRound(y * m_zoom) - verticalScrollBar()->value());
    // A negative index stands for the current page. In paged mode other pages have no place in the
    // window, and a null point is returned for them.
    if (pageIndex < 0)
        pageIndex = m_currentPage;
    if (!m_continuous && pageIndex != m_currentPage)
        return {};
    return m_engine.PageToDevice(pageIndex, PageRect(pageIndex), QPointF(x, y));
}

QPoint CPdfViewerWnd::ViewToPage(QPoint device, int& pageIndex) const
{
    // The index tells hit from miss: it stays -1 when no page lies under the point, and the
    // returned point then means nothing.
    pageIndex = -1;
    if (!HasDocument())
        return {};
    if (m_picture) {
        pageIndex = m_currentPage;
        const QPoint at((device.x() + horizontalScrollBar()->value()) / m_zoom,
                        (device.y() + verticalScrollBar()->value()) / m_zoom);
        // For a picture a point beside it is moved to its nearest edge, while beside a PDF page
        // the result is a miss. At zoom 0.5 with the bar at 20, device x 100 is source pixel 240.
        return QPoint(std::clamp(at.x(), 0, m_pagePixels.width()), std::clamp(at.y(), 0, m_pagePixels.height()));
    }
    int first = 0;
    int last = -1;
    GetVisiblePages(first, last);
    for (int page = first; page <= last; ++page) {
        const QRect rect = PageRect(page);
        if (rect.contains(device)) {
            pageIndex = page;
            // Rounded to whole points, since areas are stored as integers.
            const QPointF point = m_engine.DeviceToPage(page, rect, device);
            return QPoint(qRound(point.x()), qRound(point.y()));
        }
    }
    return {};
}

QRect CPdfViewerWnd::DeviceRectOf(const PdfPageRect& rect, int pageIndex) const
{
    const QRect page = PageRect(pageIndex);
    return Normalised(m_engine.PageToDevice(pageIndex, page, QPointF(rect.left, rect.top)),
                      m_engine.PageToDevice(pageIndex, page, QPointF(rect.right, rect.bottom)));
}

QRect CPdfViewerWnd::DeviceRectOfBox(const Box& box, int pageIndex) const
{
    // A picture's y runs downwards as on the screen, so scaling by the zoom and shifting by the
    // scroll place is enough; a PDF box needs the engine's conversion.
    if (m_picture)
        return Normalised(QPoint(qRound(box.left * m_zoom), qRound(box.top * m_zoom)),
                          QPoint(qRound(box.right * m_zoom), qRound(box.bottom * m_zoom)))
            .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    return DeviceRectOf(PdfPageRect{double(box.left), double(box.top), double(box.right), double(box.bottom)},
                        pageIndex);
}

QRect CPdfViewerWnd::AreaDeviceRect() const
{
    if (!m_areaSelected)
        return {};
    // An area on one page has no pieces. For several pages the union also takes in the space
    // between them, so a press there still starts a drag.
    if (m_areaPieces.isEmpty())
        return DeviceRectOfBox(m_area, m_areaPage);
    QRect united;
    for (const AreaPiece& piece : m_areaPieces)
        united |= DeviceRectOfBox(Box{piece.rect.left(), piece.rect.top(), piece.rect.right(), piece.rect.bottom()},
                                  piece.page);
    return united;
}

QRect CPdfViewerWnd::GetCharRect(qint32 character, bool device, qint32 pageIndex) const
{
    if (m_picture || !m_engine.IsOpen())
        return {};
    if (pageIndex < 0)
        pageIndex = m_currentPage;
    if (!m_continuous && pageIndex != m_currentPage)
        return {};
    // The engine caches boxes; it is logically const here.
    const PdfPageRect box = m_engine.CharBox(pageIndex, character);
    // An empty box means that the engine has no place for this character; callers get a null
    // rectangle, which ScrollIntoView ignores.
    if (box == PdfPageRect())
        return {};
    if (device)
        return DeviceRectOf(box, pageIndex);
    // In page units y grows upwards, so the box's bottom is the smaller value and becomes the top
    // of the QRect.
    return QRect(QPoint(int(box.left), int(box.bottom)), QPoint(int(box.right), int(box.top)));
}

QRect CPdfViewerWnd::GetTextBand(qint32 first, qint32 last, qint32 pageIndex) const
{
    if (m_picture || !m_engine.IsOpen() || (!m_continuous && pageIndex != m_currentPage))
        return {};
    // One engine call per page: the lines come with the page's text.
    const PdfPageRect band = m_engine.TextBand(pageIndex, first, last);
    if (band == PdfPageRect())
        return {};
    return DeviceRectOf(band, pageIndex);
}

QStringList CPdfViewerWnd::GetPageTexts() const
{
    // All pages at once: a long document's are read by helper processes.
    return m_picture ? QStringList() : m_engine.PageTexts();
}

qint64 CPdfViewerWnd::GetTotalCharacters() const
{
    if (!HasDocument())
        return 0;
    // Pixels take the place of characters, so GetSelectionCoverage can set a selected area against
    // a whole for pictures too.
    if (m_picture)
        return qint64(m_pagePixels.width()) * m_pagePixels.height();
    // Counting reads the text of the whole document, so it is done once and kept until
    // CloseDocument sets the count back to -1.
    if (m_totalChars < 0) {
        m_totalChars = 0;
        for (const QString& text : m_engine.PageTexts())
            m_totalChars += text.size();
    }
    return m_totalChars;
}

// ---- Text selection ----------------------------------------------------------------------

void CPdfViewerWnd::ClearTextSelection()
{
    m_textActive = false;
    // After a press the anchor is set while the end is still -1; mouseReleaseEvent recognises a
    // plain click by that.
    m_anchorChar = m_anchorPage = m_endChar = m_endPage = -1;
    m_segments.clear();
    m_highlights.clear();
}

void CPdfViewerWnd::ClearAreaSelection()
{
    m_areaSelected = false;
    m_area = Box();
    m_areaPieces.clear();
    m_areaPage = -1;
}

bool CPdfViewerWnd::HitChar(QPoint device, int& pageIndex, int& character) const
{
    pageIndex = character = -1;
    if (m_picture || !m_engine.IsOpen())
        return false;
    int first = 0;
    int last = -1;
    GetVisiblePages(first, last);
    for (int page = first; page <= last; ++page) {
        // Because of the tolerance a point between two pages can belong to both; the first page
        // that has a character there wins.
        const QRect rect = PageRect(page);
        // The tolerance reaches a little past the page's edges.
        if (!rect.adjusted(-20, -20, 20, 20).contains(device))
            continue;
        const QPointF point = m_engine.DeviceToPage(page, rect, device);
        const int index = m_engine.CharIndexAtPos(page, point);
        if (index >= 0) {
            pageIndex = page;
            character = index;
            return true;
        }
    }
    return false;
}

bool CPdfViewerWnd::InsideTextSelection(int pageIndex, int character) const
{
    if (!HasTextSelection())
        return false;
    // Pairs compare by page first and character second, so a selection dragged backwards is put in
    // order. From (3, 10) back to (2, 50), the character (3, 4) lies inside.
    const bool forwards = std::pair(m_anchorPage, m_anchorChar) <= std::pair(m_endPage, m_endChar);
    const std::pair<int, int> from = forwards ? std::pair(m_anchorPage, m_anchorChar) : std::pair(m_endPage, m_endChar);
    const std::pair<int, int> to = forwards ? std::pair(m_endPage, m_endChar) : std::pair(m_anchorPage, m_anchorChar);
    const std::pair<int, int> at(pageIndex, character);
    return from <= at && at <= to;
}

bool CPdfViewerWnd::OnShownSelection(QPoint device) const
{
    // Tests the same bands that PaintPdf inverts, so the answer agrees with what the user sees,
    // including the widened blanks.
    for (const Highlight& highlight : m_highlights)
        if (IsPageVisible(highlight.page) && DeviceRectOf(highlight.rect, highlight.page).contains(device))
            return true;
    return false;
}

// Derives the painted bands and the per-page pieces from anchor and end. It has to run after each
// change of either, because painting, hit tests and GetSelection use the derived lists.
void CPdfViewerWnd::BuildTextRects()
{
    m_highlights.clear();
    m_segments.clear();
    if (!HasTextSelection())
        return;
    std::pair<int, int> from(m_anchorPage, m_anchorChar);
    std::pair<int, int> to(m_endPage, m_endChar);
    if (to < from)
        std::swap(from, to);
    for (int page = from.first; page <= to.first; ++page) {
        // From page 2, character 50, to page 4, character 10, the runs are 50 to the end of page
        // 2, all of page 3, and 0 to 10 of page 4.
        const int first = page == from.first ? from.second : 0;
        const int last = page == to.first ? to.second : m_engine.CountChars(page) - 1;
        if (last < first)
            break;
        QList<PdfPageRect> rects = m_engine.RunRects(page, first, last - first + 1);
        if (rects.isEmpty())
            break;
        m_segments.append(Segment{page, first, last});
        // Pieces of one line are joined into one band, and a band reaches
        // up to the line above, so the selection reads as one shape.
        for (qsizetype i = 1; i < rects.size(); ++i) {
            PdfPageRect& a = rects[i - 1];
            PdfPageRect& b = rects[i];
            const double height = b.top - b.bottom;
            // Two pieces count as one line when they overlap in height and the gap between them is
            // smaller than the text is high: a gap of 6 points at a height of 12 is closed. Both
            // get the common top and bottom, and the right one starts where the left one ends.
            if (height > b.left - a.right && b.top > a.bottom && b.bottom < a.top) {
                a.top = b.top = std::max(a.top, b.top);
                a.bottom = b.bottom = std::min(a.bottom, b.bottom);
                b.left = a.right;
            } else if (b.top < a.bottom) {
                // The piece lies on a lower line; its top is raised to the line above, which
                // closes the strip between the lines.
                b.top = a.bottom;
            }
        }
        for (PdfPageRect rect : rects) {
            // A character without width, such as a line end, would be invisible; it gets a square
            // as wide as it is high.
            if (rect.right <= rect.left)
                rect.right = rect.left + (rect.top - rect.bottom);
            m_highlights.append(Highlight{rect, page});
        }
    }
    // Pieces exist only for a selection over two pages or more.
    if (m_segments.size() == 1)
        m_segments.clear();
}

bool CPdfViewerWnd::GetSelection(int index, qint32& page, qint32& start, qint32& end, qint32& x1, qint32& x2,
                                 qint32& isText) const
{
    if (!HasDocument())
        return false;
    auto& engine = m_engine;
    if (!m_picture && HasTextSelection()) {
        int onPage = 0;
        int first = 0;
        int last = 0;
        // Over several pages the index picks a piece, and a negative one means the first. Without
        // pieces only index 0 or a negative one is answered, so a caller can count up until false
        // comes back.
        if (!m_segments.isEmpty() || index > 0) {
            const int k = std::max(0, index);
            if (k >= m_segments.size())
                return false;
            onPage = m_segments[k].page;
            first = m_segments[k].first;
            last = m_segments[k].last;
        } else {
            std::pair<int, int> from(m_anchorPage, m_anchorChar);
            std::pair<int, int> to(m_endPage, m_endChar);
            if (to < from)
                std::swap(from, to);
            // Without pieces the selection lies on one page.
            onPage = from.first;
            first = from.second;
            last = to.second;
        }
        const PdfPageRect a = engine.CharBox(onPage, first);
        const PdfPageRect b = engine.CharBox(onPage, last);
        isText = 1;
        // Pages are handed out counted from 1 and the end is one past the last character, which is
        // the form SetSelection takes back.
        page = onPage + 1;
        start = first;
        end = last + 1;
        // For text the two x values hold the vertical extent, lowest bottom and highest top of the
        // first and last character, while start and end hold character numbers.
        x1 = qint32(std::min(a.bottom, b.bottom));
        x2 = qint32(std::max(a.top, b.top));
        return true;
    }
    if (!m_areaSelected)
        return false;
    isText = 0;
    if (m_picture) {
        if (index > 0)
            return false;
        page = m_areaPage + 1;
        x1 = m_area.left;
        start = m_area.top;
        x2 = m_area.right;
        end = m_area.bottom;
        return true;
    }
    Box box = m_area;
    int onPage = m_areaPage;
    // For an area a negative index gives the whole rectangle as dragged, in units of its first
    // page; from 0 on the pieces are given one by one.
    if (index >= 0 && (!m_areaPieces.isEmpty() || index > 0)) {
        if (index >= m_areaPieces.size())
            return false;
        const QRect& piece = m_areaPieces[index].rect;
        box = Box{piece.left(), piece.top(), piece.right(), piece.bottom()};
        onPage = m_areaPieces[index].page;
    }
    page = onPage + 1;
    x1 = box.left;
    start = box.top;
    x2 = box.right;
    end = box.bottom;
    return true;
}

QString CPdfViewerWnd::GetSelectedText(int index) const
{
    // An area has no text, so a fixed marker is returned; CopySelection therefore tests for an
    // area before it uses the clipboard.
    if (m_areaSelected)
        return QStringLiteral("<IMAGE>");
    if (m_picture || !HasTextSelection() || index < 0)
        return {};
    auto& engine = m_engine;
    if (!m_segments.isEmpty()) {
        if (index >= m_segments.size())
            return {};
        const Segment& segment = m_segments[index];
        return engine.GetText(segment.page, segment.first, segment.last - segment.first + 1);
    }
    if (index > 0)
        return {};
    // Anchor and end may be in either order: anchor 9 and end 5 give five characters from 5 on.
    return engine.GetText(m_anchorPage, std::min(m_anchorChar, m_endChar), std::abs(m_anchorChar - m_endChar) + 1);
}

void CPdfViewerWnd::GetSelectionCoverage(int index, double& whole, double& part) const
{
    whole = part = 0;
    qint32 page, start, end, x1, x2, isText;
    if (!GetSelection(index, page, start, end, x1, x2, isText))
        return;
    if (isText) {
        whole = double(GetTotalCharacters());
        // GetSelection's end is one past the last character, so start 5 and end 10 count as 5.
        part = std::abs(end - 1 - start) + 1;
        return;
    }
    part = double(std::abs(x2 - x1)) * std::abs(end - start);
    // For a PDF the whole is the area of the measured page times the number of pages, so pages of
    // differing sizes give an approximate share.
    whole = m_picture ? double(m_pagePixels.width()) * m_pagePixels.height()
                      : m_pageCount * m_pagePoints.width() * m_pagePoints.height();
}

qint32 CPdfViewerWnd::GetSelectionPosition(bool wantStart, int index) const
{
    qint32 page, start, end, x1, x2, isText;
    if (!GetSelection(index, page, start, end, x1, x2, isText))
        return 0;
    if (isText)
        return wantStart ? start : end;
    if (m_picture)
        return wantStart ? std::min(start, end) : std::max(start, end);
    // Distances from the page's top edge, the smaller first.
    const qint32 a = qint32(m_pagePoints.height()) - start;
    // On a page 792 points high, an area from y 700 down to 600 gives 92 and 192, so the start is
    // 92.
    const qint32 b = qint32(m_pagePoints.height()) - end;
    return wantStart ? std::min(a, b) : std::max(a, b);
}

bool CPdfViewerWnd::SetSelection(qint32 page, qint32 x1, qint32 start, qint32 x2, qint32 end, bool isText)
{
    if (!HasDocument())
        return false;
    if (m_picture) {
        ClearAreaSelection();
        m_area = Box{x1, start, x2, end};
        m_areaPage = page - 1;
        m_areaSelected = true;
        ScrollIntoView(DeviceRectOfBox(m_area, m_areaPage));
        viewport()->update();
        return true;
    }
    ClearTextSelection();
    ClearAreaSelection();
    const int pageIndex = std::clamp(page - 1, 0, m_pageCount - 1);
    // The page has to be shown before the selection is set: in paged mode GoToPageIndex clears the
    // text selection, and GetCharRect gives nothing for a page that is not current.
    if (!IsPageVisible(pageIndex))
        GoToPageIndex(pageIndex);
    // All zeros mean that there is nothing to select; the call then just shows the page with the
    // old selection gone.
    if (x1 == 0 && start == 0 && x2 == 0 && end == 0) {
        viewport()->update();
        return true;
    }
    if (isText) {
        m_anchorPage = m_endPage = pageIndex;
        m_anchorChar = start;
        // The end given is one past the last character: 5 and 10 select 5 to 9. An end at or
        // before the start still selects one character.
        m_endChar = std::max(start, end - 1);
        m_textActive = true;
        BuildTextRects();
        const QRect a = GetCharRect(m_anchorChar, true, pageIndex);
        const QRect b = GetCharRect(m_endChar, true, pageIndex);
        // The union of the first and last character's boxes stands for the run; for a single-line
        // selection that is its full extent.
        ScrollIntoView(a | b);
    } else {
        m_area = Box{x1, start, x2, end};
        m_areaPage = pageIndex;
        m_areaSelected = true;
        ScrollIntoView(DeviceRectOfBox(m_area, m_areaPage));
    }
    viewport()->update();
    return true;
}

void CPdfViewerWnd::ScrollIntoView(const QRect& device)
{
    // A character without a box gives an empty rectangle, and the view then stays where it is.
    if (device.isEmpty())
        return;
    const int margin = verticalScrollBar()->sizeHint().width() / 2;
    // Half a scroll bar's width is kept free on each side, so the target does not stick to the
    // window's edge. Each bar moves by the overshoot alone, and a target already inside moves
    // nothing.
    const QRect client = viewport()->rect().adjusted(margin, margin, -margin, -margin);
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (device.bottom() > client.bottom())
        v->setValue(v->value() + device.bottom() - client.bottom());
    if (device.top() < client.top())
        v->setValue(v->value() - (client.top() - device.top()));
    if (device.right() > client.right())
        h->setValue(h->value() + device.right() - client.right());
    if (device.left() < client.left())
        h->setValue(h->value() - (client.left() - device.left()));
}

bool CPdfViewerWnd::ScrollToPosition(qint32 page, qint32 y)
{
    if (!HasDocument())
        return false;
    QScrollBar* v = verticalScrollBar();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    if (m_picture) {
        // The place of the line in the window; the view moves only when it is closer to the top or
        // bottom than a scroll bar's height.
        const int at = qRound(y * m_zoom) - v->value();
        if (at < barHeight)
            v->setValue(v->value() - (barHeight - at));
        else if (at > viewport()->height() - barHeight)
            v->setValue(v->value() + at - (viewport()->height() - barHeight));
        return true;
    }
    const int pageIndex = std::clamp(page - 1, 0, m_pageCount - 1);
    if (!IsPageVisible(pageIndex))
        GoToPageIndex(pageIndex);
    // Converted after the jump, because PageRect depends on where the bars now stand. Lines within
    // 10 pixels of the edge are moved in, others are left.
    const int at = m_engine.PageToDevice(pageIndex, PageRect(pageIndex), QPointF(0, y)).y();
    const int bottom = viewport()->height() - barHeight / 2;
    if (at < 10)
        v->setValue(v->value() - (10 - at));
    else if (at > bottom - 10)
        v->setValue(v->value() + at - (bottom - 10));
    return true;
}

void CPdfViewerWnd::CopySelection()
{
    if (m_picture)
        return;
    const QString text = GetSelectedText(0);
    if (!text.isEmpty() && !m_areaSelected)
        QApplication::clipboard()->setText(text);
}

// ---- Area selection ------------------------------------------------------------------------

void CPdfViewerWnd::SelectArea(QRect device)
{
    device = device.normalized();
    if (m_picture) {
        const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // From window to source pixels: add the scroll place, divide by the zoom, and cut to the
        // picture, so a band drawn past the edge ends at the edge.
        const auto clampX = [&](int x) { return std::clamp(int((x + offset.x()) / m_zoom), 0, m_pagePixels.width()); };
        const auto clampY = [&](int y) { return std::clamp(int((y + offset.y()) / m_zoom), 0, m_pagePixels.height()); };
        m_area = Box{clampX(device.left()), clampY(device.top()), clampX(device.right()), clampY(device.bottom())};
        m_areaPieces.clear();
        m_areaPage = m_currentPage;
        m_areaSelected = true;
        viewport()->update();
        return;
    }
    int page = -1;
    const QPoint topLeft = ViewToPage(device.topLeft(), page);
    // The band has to begin on a page. If its top left corner lies in the grey, nothing is
    // selected.
    if (page < 0)
        return;
    const QRect pageRect = PageRect(page);
    device.setRight(std::min(device.right(), pageRect.right()));
    // In paged mode the band ends with the page; in continuous mode it may run on into the pages
    // below, and BuildAreaPieces then divides it.
    if (!m_continuous)
        device.setBottom(std::min(device.bottom(), pageRect.bottom()));
    // Expressed in units of the first page even when the corner lies below it. That keeps m_area
    // one rectangle, while the pieces hold the units of their own pages.
    const QPointF bottomRight = m_engine.DeviceToPage(page, pageRect, device.bottomRight());
    m_areaPage = page;
    m_area = Box{topLeft.x(), topLeft.y(), qRound(bottomRight.x()), qRound(bottomRight.y())};
    m_areaSelected = true;
    BuildAreaPieces(device);
    viewport()->update();
}

void CPdfViewerWnd::BuildAreaPieces(const QRect& device)
{
    m_areaPieces.clear();
    int firstPage = -1;
    int lastPage = -1;
    ViewToPage(device.topLeft(), firstPage);
    ViewToPage(device.bottomRight(), lastPage);
    // A corner in the grey or both corners on one page need no division; m_area then serves alone.
    if (firstPage < 0 || lastPage < 0 || firstPage == lastPage)
        return;
    for (int page = firstPage; page <= lastPage; ++page) {
        const QRect rect = PageRect(page);
        // Over three pages the first piece runs from the band's top to the page's bottom, the
        // second over the full page height, the third from the page's top to the band's bottom.
        const int top = page == firstPage ? device.top() : rect.top();
        const int bottom = page == lastPage ? device.bottom() : rect.bottom();
        const QPointF a = m_engine.DeviceToPage(page, rect, QPoint(device.left(), top));
        const QPointF b = m_engine.DeviceToPage(page, rect, QPoint(device.right(), bottom));
        AreaPiece piece;
        piece.page = page;
        // The QRect is just a holder of four numbers here: y grows upwards, so its top is larger
        // than its bottom. Normalising it or relying on its height would break the conversion
        // back.
        piece.rect.setCoords(qRound(a.x()), qRound(a.y()), qRound(b.x()), qRound(b.y()));
        m_areaPieces.append(piece);
    }
    if (m_areaPieces.size() <= 1)
        m_areaPieces.clear();
}

// ---- Link areas ----------------------------------------------------------------------------

void CPdfViewerWnd::AddCodedArea(qint32 linkId, qint32 linkType, qint32 pageIndex, const QRect& rect, bool isText)
{
    LinkArea area{linkId, linkType, pageIndex, rect};
    if (isText && !m_picture && m_engine.IsOpen()) {
        // rect holds (PosX1, StartChar, PosX2, FinishChar): the characters.
        const int first = rect.top();
        // The finish is exclusive: StartChar 5 and FinishChar 10 cover five characters. A finish
        // before the start is cut to none.
        const int count = rect.bottom() - rect.top();
        const QList<PdfPageRect> rects = m_engine.RunRects(pageIndex, first, std::max(0, count));
        if (!rects.isEmpty()) {
            PdfPageRect box = rects.first();
            for (const PdfPageRect& r : rects) {
                // One box around all lines of the run. As y grows upwards, the union takes the
                // largest top and the smallest bottom.
                box.left = std::min(box.left, r.left);
                box.top = std::max(box.top, r.top);
                box.right = std::max(box.right, r.right);
                box.bottom = std::min(box.bottom, r.bottom);
            }
            area.rect.setCoords(int(box.left), int(box.top), int(box.right), int(box.bottom));
        }
    } else {
        // An external link, type 1, is stored as 101 when it marks an area. PaintLinks takes the
        // 100 off again for the colour and uses it to tell text links from areas.
        area.kind += kAreaLinkKind;
    }
    m_links.append(area);
    viewport()->update();
}

void CPdfViewerWnd::ClearCodedAreas()
{
    m_links.clear();
    viewport()->update();
}

QRect CPdfViewerWnd::GetCodedAreaRect(qint32 linkId) const
{
    // A link may have several areas; the first one added is returned, and a null rectangle when
    // there is none.
    for (const LinkArea& link : m_links)
        if (link.id == linkId)
            return DeviceRectOfBox(Box{link.rect.left(), link.rect.top(), link.rect.right(), link.rect.bottom()},
                                   link.page);
    return {};
}

// Returns an index into m_links, not the link's id, and it holds only until the list changes.
// Where areas overlap, the one added first wins.
int CPdfViewerWnd::HitCodedArea(QPoint device) const
{
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        const LinkArea& link = m_links[i];
        if (!m_picture && !IsPageVisible(link.page))
            continue;
        if (!m_picture && !PageRect(link.page).contains(device))
            continue;
        const QRect rect =
            DeviceRectOfBox(Box{link.rect.left(), link.rect.top(), link.rect.right(), link.rect.bottom()}, link.page);
        if (rect.contains(device))
            return int(i);
    }
    return -1;
}

// ---- Painting ------------------------------------------------------------------------------

QRect CPdfViewerWnd::WantedClip(const QRect& pageDevice, const QRect& visible) const
{
    // The result counts from the page's top left corner, as the renderer's clips do. A page within
    // the limit is asked for whole, so scrolling in it needs no further render.
    const QRect whole(QPoint(0, 0), pageDevice.size());
    if (qint64(whole.width()) * whole.height() <= kWholePageLimit)
        return whole;
    // A margin of a quarter window, so that small scrolls find it drawn.
    const int dx = viewport()->width() / 4;
    const int dy = viewport()->height() / 4;
    // In a window of 800 by 600 the margin is 200 and 150 pixels; the part is cut to the page at
    // the end.
    return visible.translated(-pageDevice.topLeft()).adjusted(-dx, -dy, dx, dy) & whole;
}

void CPdfViewerWnd::PaintPage(QPainter& painter, int pageIndex, const QRect& pageDevice, const QRect& visible)
{
    // The visible part in pixels of the page, the same units as the clips of stored and pending
    // pictures, so the two can be compared.
    const QRect need = visible.translated(-pageDevice.topLeft());
    bool sharp = false;
    if (const PagePicture* picture = m_rendered.object(pageIndex)) {
        // Same page size means same zoom: the picture is drawn unscaled and counts as sharp only
        // when its clip covers all that is visible.
        if (picture->pageSize == pageDevice.size()) {
            painter.drawImage(pageDevice.topLeft() + picture->clip.topLeft(), picture->image);
            sharp = picture->clip.contains(need);
        } else {
            // Drawn at another zoom: shown scaled until the page arrives.
            const double sx = double(pageDevice.width()) / picture->pageSize.width();
            const double sy = double(pageDevice.height()) / picture->pageSize.height();
            const QRectF target(pageDevice.left() + picture->clip.left() * sx,
                                pageDevice.top() + picture->clip.top() * sy, picture->clip.width() * sx,
                                picture->clip.height() * sy);
            painter.drawImage(target, picture->image);
        }
    }
    if (sharp)
        return;
    QSize pendingSize;
    QRect pendingClip;
    // Each repaint comes through here, so a render already pending at this size that covers the
    // visible part is left to finish and not asked for again.
    if (m_renderer.Pending(pageIndex, pendingSize, pendingClip) && pendingSize == pageDevice.size() &&
        pendingClip.contains(need))
        return;
    m_renderer.Request(pageIndex, pageDevice.size(), WantedClip(pageDevice, visible));
}

void CPdfViewerWnd::RequestNeighbours(int first, int last)
{
    const QSize size(PageWidthPx(), PageHeightPx());
    // Pages beyond the limit are rendered in parts that depend on the scroll place, which is not
    // known for a page out of view, so they are not prepared.
    if (!m_continuous || qint64(size.width()) * size.height() > kWholePageLimit)
        return;
    // The page after comes first, since reading usually goes forwards. These are the two pages
    // that DropOutside in PaintPdf spares.
    for (const int page : {last + 1, first - 1}) {
        if (page < 0 || page >= m_pageCount)
            continue;
        const PagePicture* picture = m_rendered.object(page);
        QSize pendingSize;
        QRect pendingClip;
        if ((picture && picture->pageSize == size) ||
            (m_renderer.Pending(page, pendingSize, pendingClip) && pendingSize == size))
            continue;
        m_renderer.Request(page, size, QRect(QPoint(0, 0), size));
    }
}

// The page size returned tells which zoom the image was made for. Without a kept picture both are
// null.
QImage CPdfViewerWnd::CachedPageImage(int pageIndex, QSize* pageSize) const
{
    const PagePicture* picture = m_rendered.object(pageIndex);
    if (pageSize)
        *pageSize = picture ? picture->pageSize : QSize();
    return picture ? picture->image : QImage();
}

void CPdfViewerWnd::OnPageRendered(int pageIndex, QSize pageSize, QRect clip, QImage image)
{
    // Keeps a result whose page does not exist in the open document out of the cache.
    if (pageIndex < 0 || pageIndex >= m_pageCount)
        return;
    const bool current = pageSize == QSize(PageWidthPx(), PageHeightPx());
    // A picture of an earlier zoom still serves while nothing better is kept.
    if (!current && m_rendered.contains(pageIndex))
        return;
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    // The cache owns the new picture, deletes the one it replaces and drops others when the total
    // cost passes the limit. Pointers taken from m_rendered earlier must not be used after this
    // line.
    m_rendered.insert(pageIndex, new PagePicture{pageSize, clip, std::move(image)}, cost);
    if (IsPageVisible(pageIndex))
        viewport()->update(PageRect(pageIndex) & viewport()->rect());
}

void CPdfViewerWnd::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(viewport());
    if (!HasDocument()) {
        painter.fillRect(viewport()->rect(), kGrey);
        painter.setPen(Qt::white);
        painter.drawText(viewport()->rect(), Qt::AlignCenter,
                         QLatin1Char(' ') + LoadString(ListText::ExternalNotFound));
        return;
    }
    if (m_picture)
        PaintPicture(painter);
    else
        PaintPdf(painter);
}

void CPdfViewerWnd::PaintPdf(QPainter& painter)
{
    // The order of the steps matters: pages first, then the inverted selection, which needs their
    // pixels, and last the links and the area, whose colours would otherwise be inverted too.
    painter.fillRect(viewport()->rect(), kGrey);
    int first = 0;
    int last = -1;
    GetVisiblePages(first, last);
    const QRect client = viewport()->rect();
    for (int page = first; page <= last; ++page) {
        const QRect rect = PageRect(page);
        const QRect visible = rect & client;
        if (visible.isEmpty())
            continue;
        // White paper shows at once, and stays until the first picture of the page has been
        // rendered.
        painter.fillRect(rect, Qt::white);
        PaintPage(painter, page, rect, visible);
    }
    // Requests of pages scrolled away are dropped before any is drawn.
    m_renderer.DropOutside(first - 1, last + 1);
    RequestNeighbours(first, last);
    // The text selection shows inverted. Boxes overlap (blanks are widened),
    // so they are inverted once as one region, not box by box.
    QRegion selected;
    for (const Highlight& highlight : m_highlights)
        if (highlight.page >= first && highlight.page <= last)
            selected += DeviceRectOf(highlight.rect, highlight.page);
    if (!selected.isEmpty()) {
        painter.save();
        painter.setClipRegion(selected);
        // XOR with white turns each colour into its opposite: 0x20 becomes 0xDF. A second pass
        // would restore it, so a spot covered by two boxes must be filled just once.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(selected.boundingRect(), Qt::white);
        painter.restore();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (int page = first; page <= last; ++page)
        PaintLinks(painter, page);
    if (m_areaSelected && IsPageVisible(m_areaPage)) {
        if (m_areaPieces.isEmpty())
            DrawFramed(painter, DeviceRectOfBox(m_area, m_areaPage), kAreaFill, kAreaFrame);
        for (const AreaPiece& piece : m_areaPieces)
            if (IsPageVisible(piece.page))
                DrawFramed(painter,
                           DeviceRectOfBox(Box{piece.rect.left(), piece.rect.top(), piece.rect.right(),
                                               piece.rect.bottom()},
                                           piece.page),
                           kAreaFill, kAreaFrame);
    }
}

void CPdfViewerWnd::PaintLinks(QPainter& painter, int pageIndex)
{
    for (const LinkArea& link : m_links) {
        // A picture has one page, so all its links are drawn whatever page they name.
        if (!m_picture && link.page != pageIndex)
            continue;
        // Kind 101 gives type 1. The clamp keeps an unknown kind from reading past the colour
        // arrays.
        const int type = std::clamp(link.kind >= kAreaLinkKind ? link.kind - kAreaLinkKind : link.kind, 0, 2);
        QRect rect =
            DeviceRectOfBox(Box{link.rect.left(), link.rect.top(), link.rect.right(), link.rect.bottom()}, link.page);
        // Text links are widened by a few pixels so the frame does not run through the letters;
        // areas keep their exact size.
        if (link.kind < kAreaLinkKind)
            rect.adjust(-3, -3, 2, 2);
        DrawFramed(painter, rect, kLinkFill[type], kLinkFrame[type]);
    }
}

void CPdfViewerWnd::PaintPicture(QPainter& painter)
{
    const QRect client = viewport()->rect();
    const QPoint origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.fillRect(client, kGrey);
    const QRect whole(origin, QSize(PageWidthPx(), PageHeightPx()));
    // The copy scaled by RebuildScaledPicture is drawn as it is. It is null when it would be too
    // large, and then just the visible part is scaled.
    if (!m_scaledPicture.isNull()) {
        painter.drawImage(origin, m_scaledPicture);
    } else if (const QRect visible = whole & client; !m_sourcePicture.isNull() && !visible.isEmpty()) {
        // Window pixels back to source pixels: with the bar at 3000 and a zoom of 4, the source
        // part starts at 750, and a window 800 wide needs 200 pixels of it.
        const QRectF source((visible.left() - origin.x()) / m_zoom, (visible.top() - origin.y()) / m_zoom,
                            visible.width() / m_zoom, visible.height() / m_zoom);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(visible), m_sourcePicture, source);
        painter.restore();
    } else {
        painter.fillRect(whole, Qt::white);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    PaintLinks(painter, 0);
    if (m_areaSelected)
        DrawFramed(painter, DeviceRectOfBox(m_area, 0), kAreaFill, kAreaFrame);
}

// ---- Keys and wheel ------------------------------------------------------------------------

void CPdfViewerWnd::keyPressEvent(QKeyEvent* event)
{
    // The zoom keys act on the numeric keypad only; the same characters on the main keys are
    // accepted without effect.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    // No test for the first or last page is needed, since GoToPageIndex clamps the number and
    // ignores a jump to the current page.
    case Qt::Key_PageUp: GoToPageIndex(GetCurrentPage() - 1); break;
    case Qt::Key_PageDown: GoToPageIndex(GetCurrentPage() + 1); break;
    case Qt::Key_Home: GoToPageIndex(0); break;
    case Qt::Key_End: GoToPageIndex(m_pageCount - 1); break;
    case Qt::Key_Left: h->setValue(h->value() - kKeyScroll); break;
    case Qt::Key_Right: h->setValue(h->value() + kKeyScroll); break;
    case Qt::Key_Up: v->setValue(v->value() - kKeyScroll); break;
    case Qt::Key_Down: v->setValue(v->value() + kKeyScroll); break;
    case Qt::Key_C:
        if (event->modifiers() & Qt::ControlModifier)
            CopySelection();
        break;
    case Qt::Key_Asterisk:
        if (keypad)
            ZoomFitWidth();
        break;
    case Qt::Key_Plus:
        if (keypad)
            ZoomIn();
        break;
    case Qt::Key_Minus:
        if (keypad)
            ZoomOut();
        break;
    case Qt::Key_Slash:
        if (keypad)
            ZoomReset();
        break;
    // Unhandled keys go to the base class and return before accept, so that parents can still get
    // them.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void CPdfViewerWnd::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Whole notches count for zooming and paging; a smaller turn, as touchpads send it, gives 0
    // here but still scrolls below.
    const int notches = delta / kWheelNotch;
    if (event->modifiers() & Qt::ControlModifier) {
        for (int i = 0; i < std::abs(notches); ++i)
            delta > 0 ? ZoomIn() : ZoomOut();
    } else if (event->modifiers() & Qt::AltModifier) {
        // Alt turns the wheel sideways on some platforms.
        const int turned = delta != 0 ? delta : event->angleDelta().x();
        for (int i = 0; i < std::abs(turned / kWheelNotch); ++i)
            GoToPageIndex(GetCurrentPage() + (turned > 0 ? -1 : 1));
    } else {
        // The plain wheel moves by the raw angle value, so one notch scrolls 120 pixels, and fine
        // turns scroll finely.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta);
    }
    event->accept();
}

// ---- Mouse ---------------------------------------------------------------------------------

void CPdfViewerWnd::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave the selection as it is, so it still stands when the right button's
    // notice is sent on release.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    setFocus();
    const QPoint at = event->position().toPoint();
    m_pressPoint = at;
    // A press can lead to three things: dragging the selection (m_dragPending), drawing an area
    // (m_bandPending) or selecting text (m_textActive). This method picks one, mouseMoveEvent
    // carries it out, and mouseReleaseEvent ends it.
    m_dragPending = m_bandPending = false;
    if (m_areaSelected) {
        if (AreaDeviceRect().contains(at)) {
            m_dragPending = true;
        } else {
            ClearAreaSelection();
            viewport()->update();
        }
    }
    if (!m_highlights.isEmpty()) {
        int page = -1;
        int character = -1;
        // A drag starts wherever the selection shows, not only on its
        // characters: a press on a band's blank or between its lines
        // otherwise cleared the selection and began a new one.
        if (m_dragPending)
            ClearTextSelection();
        else if (OnShownSelection(at) || (HitChar(at, page, character) && InsideTextSelection(page, character)))
            m_dragPending = true;
    }
    if (m_dragPending)
        return;
    ClearTextSelection();
    viewport()->update();
    int page = -1;
    int character = -1;
    // Just the anchor is set; the end stays -1 until the pointer moves onto a character.
    m_textActive = HitChar(at, page, character);
    if (m_textActive) {
        m_anchorPage = page;
        m_anchorChar = character;
        viewport()->setCursor(Qt::IBeamCursor);
    } else {
        // No character under the pointer, as always on a picture: moving on draws a band.
        m_bandPending = true;
    }
}

void CPdfViewerWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool leftDown = event->buttons() & Qt::LeftButton;
    const QPoint moved = at - m_pressPoint;
    // A small tremble of the hand during a click must start neither a drag nor a band, so one axis
    // has to pass the distance first.
    const bool farEnough = std::abs(moved.x()) >= kDragDistance || std::abs(moved.y()) >= kDragDistance;
    if (leftDown && m_dragPending && farEnough) {
        m_dragPending = false;
        StartDrag();
        return;
    }
    if (leftDown && m_bandPending && farEnough) {
        m_bandPending = false;
        m_banding = true;
        // The band is made on first use and kept as a child of the viewport for later ones.
        if (!m_band)
            m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    }
    if (leftDown && m_banding) {
        m_band->setGeometry(Normalised(m_pressPoint, at));
        m_band->show();
        return;
    }
    if (leftDown && m_textActive && !m_dragPending) {
        // Kept for OnAutoScroll, which goes on extending to this point while the mouse rests and
        // sends no events.
        m_dragPoint = at;
        // Resting past an edge, the view goes on scrolling, as text views do.
        if (ExtendTextSelection(at))
            m_autoScroll.start();
        else
            m_autoScroll.stop();
        return;
    }
    // From here on no left button is held: the rest deals with hovering, that is the OverLink
    // notice and the cursor.
    if (leftDown)
        return;
    const int link = HitCodedArea(at);
    if (link >= 0)
        SendNotice(ViewerNotice::OverLink, m_links[link].id);
    if (m_picture) {
        viewport()->setCursor(link >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    int page = -1;
    int character = -1;
    // The order decides where things overlap: the arrow over a selection, as it can be dragged,
    // then the hand over a link, then the text cursor.
    if ((m_areaSelected && AreaDeviceRect().contains(at)) || OnShownSelection(at))
        viewport()->setCursor(Qt::ArrowCursor);
    else if (link >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (m_textActive || (HitChar(at, page, character) && !InsideTextSelection(page, character)))
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// Moves the end of the selection to the pointer and returns whether the view scrolled. Both
// callers keep the timer running just as long as that is true, so it stops at the document's edge
// or when the pointer is back inside.
bool CPdfViewerWnd::ExtendTextSelection(QPoint at)
{
    // Past an edge the view follows the pointer, so a selection reaches
    // pages and lines out of view; the end is taken at the edge.
    const QRect client = viewport()->rect();
    const QPoint edge(std::clamp(at.x(), client.left(), client.right()),
                      std::clamp(at.y(), client.top(), client.bottom()));
    // With a window 600 high and the pointer at y 630, the edge is 599 and the view scrolls by 31
    // pixels per call; a pointer further out scrolls faster.
    const QPoint past = at - edge;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const QPoint before(h->value(), v->value());
    if (past.x() != 0)
        h->setValue(before.x() + past.x());
    if (past.y() != 0)
        v->setValue(before.y() + past.y());
    const bool scrolled = QPoint(h->value(), v->value()) != before;
    int page = -1;
    int character = -1;
    // Looked up after the scrolling, so the character is the one now at the edge. The bands are
    // rebuilt only when the end has really changed.
    if (HitChar(edge, page, character) && (page != m_endPage || character != m_endChar)) {
        m_endPage = page;
        m_endChar = character;
        BuildTextRects();
        viewport()->update();
    }
    return scrolled;
}

void CPdfViewerWnd::OnAutoScroll()
{
    // Repeats the last move with the stored pointer place; a selection that was cleared meanwhile
    // stops the timer.
    if (!m_textActive || m_anchorChar < 0 || !ExtendTextSelection(m_dragPoint))
        m_autoScroll.stop();
}

void CPdfViewerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const int link = HitCodedArea(at);
        // The value is the id of the link under the pointer, or 0 when there is none.
        SendNotice(ViewerNotice::RightButtonUp, link >= 0 ? m_links[link].id : 0);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_autoScroll.stop();
    if (m_banding) {
        m_banding = false;
        m_band->hide();
        // The area is taken from the press and release points, not from the band widget, whose
        // last geometry may be older.
        SelectArea(Normalised(m_pressPoint, at));
    } else if (m_dragPending) {
        // A click inside the selection without a drag clears it.
        ClearAreaSelection();
        ClearTextSelection();
        viewport()->update();
    }
    // A click on a character selects nothing.
    if (m_anchorChar >= 0 && m_endChar < 0)
        ClearTextSelection();
    // Stays set while a finished selection exists; mouseMoveEvent reads it together with the
    // button state, so hovering does not extend the selection.
    m_textActive = HasTextSelection();
    m_releasePoint = at;
    m_dragPending = m_bandPending = false;
    // The link is looked up where the button is let go, after the selection has been settled.
    const int link = HitCodedArea(at);
    if (link >= 0)
        SendNotice(ViewerNotice::LinkClicked, m_links[link].id);
    if (m_picture) {
        viewport()->setCursor(Qt::ArrowCursor);
        ClearTextSelection();
    }
}

void CPdfViewerWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepted so that the event does not travel on to the parent widget.
    event->accept();
}

void CPdfViewerWnd::StartDrag()
{
    const CDragObject payload(TreeDragKind::BrowserSelection, 0);
    // The host names the project the selection comes from; without a host the text is empty.
    const QString identity = m_host ? m_host->ViewerProjectIdentity() : QString();
    // A runner, when set, gets payload and identity in place of the real drag and drop loop.
    if (m_dragRunner) {
        m_dragRunner(payload, identity);
        return;
    }
    payload.DoDragDrop(this, identity, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// ---- Printing ------------------------------------------------------------------------------

bool CPdfViewerWnd::Print(const QString& title, bool withCodes)
{
    Q_UNUSED(withCodes);
    if (!HasDocument())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFromTo(1, m_pageCount);
    // When the dialog returns false, nothing has been sent to the printer yet.
    if (!RunPrintDialog(printer, this))
        return false;
    return m_picture ? PrintPicture(printer) : PrintPdf(printer);
}

bool CPdfViewerWnd::PrintPdf(QPrinter& printer)
{
    int from = 0;
    int to = m_pageCount - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // The dialog counts pages from 1: 3 to 5 become 2 to 4. An end before the start is raised
        // to it, so at least one page is printed.
        from = std::clamp(printer.fromPage() - 1, 0, m_pageCount - 1);
        to = std::clamp(printer.toPage() - 1, from, m_pageCount - 1);
        break;
    case QPrinter::Selection:
    // A selection is not printed by itself; both choices print the page shown.
    case QPrinter::CurrentPage: from = to = GetCurrentPage(); break;
    default: break;
    }
    // A page at printer resolution takes about a second: the wait window
    // counts the pages and offers its Cancel.
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    // A page takes seconds at that resolution: the line also tells how much
    // of it is drawn, band by band.
    const QString partText = LoadString(kPrintingPagePartText);
    // The callback's false ends the run, and a negative result of PrintPageSpan is reported as
    // failure.
    return PrintPageSpan(printer, from, to, [&](QPainter& painter, int page) {
               const auto drawn = [&](int percent) { SetWaitText(partText.arg(page + 1).arg(to + 1).arg(percent)); };
               if (PrintPdfPage(painter, page, dpiX, dpiY, drawn))
                   return true;
               // A page also ends with false when the user cancels, which needs no error message.
               if (!WaitCancelAsked())
                   ShowMessage(LoadString(kPageNotPrinted).arg(page + 1), MessageKind::Error);
               return false;
           })
           >= 0;
}

bool CPdfViewerWnd::PrintPdfPage(QPainter& painter, int page, int dpiX, int dpiY,
                                 const std::function<void(int percent)>& drawn)
{
    const QSizeF points = m_engine.PageSize(page);
    // Here 72 points make an inch, so paper size is true: 612 by 792 points at 600 dpi are 5100 by
    // 6600 pixels.
    const double width = std::round(dpiX * points.width() / 72.0);
    const double height = std::round(dpiY * points.height() / 72.0);
    // The negated form also refuses values that are not numbers, and the upper limit keeps the
    // casts to int below in range.
    if (!(width >= 1 && height >= 1 && width <= kMaxPrintPixels && height <= kMaxPrintPixels))
        return false;
    // At printer resolution a whole page is hundreds of megabytes: it is
    // drawn and printed in bands of bounded size, top to bottom.
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    // At four bytes a pixel a row of 5100 pixels takes 20400 bytes; the band gets as many rows as
    // fit its limit, at least one.
    const int rows = int(std::max<qint64>(1, kPrintBandBytes / (qint64(size.width()) * 4)));
    for (int top = 0; top < size.height(); top += rows) {
        // The last band is cut to the rows left, so the bands meet without overlap and end with
        // the page.
        const QRect band(0, top, size.width(), std::min(rows, size.height() - top));
        const QImage image = m_engine.RenderPagePart(page, size, band);
        if (image.isNull())
            return false;
        painter.drawImage(band.topLeft(), image);
        // Row 3300 of 6600 reports 50. The last band reports nothing, since the page is then done;
        // the product is widened against overflow.
        if (drawn && band.bottom() + 1 < size.height())
            drawn(int(qint64(band.bottom() + 1) * 100 / size.height()));
        // Drawing blocks the event loop, so the wait window is repainted between bands, and a
        // Cancel takes effect after the current band, not after the whole page.
        KeepWaitWindowPainted();
        if (WaitCancelAsked())
            return false;
    }
    return true;
}

bool CPdfViewerWnd::PrintPicture(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paper = printer.pageRect(QPrinter::DevicePixel);
    // Pictures without a stored resolution count as 3780 dots per metre, which is about 96 per
    // inch.
    const double dpmX = m_sourcePicture.dotsPerMeterX() > 0 ? m_sourcePicture.dotsPerMeterX() : 3780;
    const double dpmY = m_sourcePicture.dotsPerMeterY() > 0 ? m_sourcePicture.dotsPerMeterY() : 3780;
    // The picture's own size in printer pixels, scaled to fit 90 % of the page.
    const QSizeF inches(m_sourcePicture.width() / (dpmX * 0.0254), m_sourcePicture.height() / (dpmY * 0.0254));
    const QSizeF natural(inches.width() * printer.logicalDpiX(), inches.height() * printer.logicalDpiY());
    // The scale may enlarge as well as shrink. As the result is fitted to the page, the resolution
    // matters only through its ratio of x to y, which keeps pixels that are not square in shape.
    const double scale =
        std::min(paper.width() * 0.9 / natural.width(), paper.height() * 0.9 / natural.height());
    const QSizeF size = natural * scale;
    // Centred in the printable area; the painter's origin is that area's corner, so its offset on
    // the sheet is not added.
    const QRectF target(QPointF((paper.width() - size.width()) / 2, (paper.height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_sourcePicture);
    return painter.end();
}

std::unique_ptr<IDocumentViewer> MakeDocumentViewer(qint32 kind, QWidget* parent)
{
    // One class shows both kinds, and the kind passed to Load decides which. For others there is
    // no viewer here, and the caller has to handle null.
    if (kind != DocumentKind::Pdf && kind != DocumentKind::Picture)
        return nullptr;
    return std::make_unique<CPdfViewerWnd>(parent);
}
