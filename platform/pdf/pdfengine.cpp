/*
 * Serves page sizes, images, text, character and line boxes, hit tests and bookmarks of one PDF
 * held in memory, using QtPdf. Load closes the previous document first, so a failed load leaves
 * the engine closed. Text and boxes are worked out when first asked for and kept per page until
 * Close; PageText fills the text and lines that the character and band methods build on. Page
 * coordinates here have y running upwards while QtPdf's run downwards, so rectangles are flipped
 * with the page height.
 */
#include "platform/pdf/pdfengine.h"

#include "platform/pdf/pdftextworkers.h"

#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

/// One line of a page's text: its characters [first, end) and its box.
struct TextLine {
    int first = 0;
    int end = 0;
    PdfPageRect box;
};

/// The text's lines (its CR LF pieces) with their boxes, from QtPdf's
/// rectangles of the whole text (y downwards on a page of that height):
/// one or more per line, a new one at every text object, so lines are told
/// apart by their vertical extent. Empty when the two do not match up.
QList<TextLine> MatchLines(double pageHeight, const QString& text, const QList<QRectF>& bounds)
{
    QList<PdfPageRect> bands;
    for (const QRectF& r : bounds) {
        // Flips y: on a page 800 high, a rectangle from 100 to 112 downwards gets top 700 and
        // bottom 688, so top is the larger number from here on.
        const PdfPageRect rect{r.left(), pageHeight - r.top(), r.right(), pageHeight - r.bottom()};
        // A rectangle joins the last band when their vertical extents overlap. After a band 700 to
        // 688, one of 698 to 690 widens it, while 686 to 674 starts a new band, as does one that
        // merely touches. Earlier bands are not looked at, so the result depends on the order of
        // the rectangles.
        if (!bands.isEmpty() && rect.top > bands.last().bottom && rect.bottom < bands.last().top) {
            PdfPageRect& line = bands.last();
            line.left = std::min(line.left, rect.left);
            line.right = std::max(line.right, rect.right);
            line.top = std::max(line.top, rect.top);
            line.bottom = std::min(line.bottom, rect.bottom);
        } else {
            bands.append(rect);
        }
    }
    QList<TextLine> lines;
    qsizetype from = 0;
    // Each round moves past the CR LF. For "a\r\nb" the pieces are [0, 1) and [3, 4), then from is
    // 6 and the loop ends. An empty last piece, as after a final break, is skipped as blank.
    while (from <= text.size()) {
        qsizetype end = text.indexOf(QStringLiteral("\r\n"), from);
        if (end < 0)
            end = text.size();
        // Blank lines have no rectangle.
        if (!text.mid(from, end - from).trimmed().isEmpty()) {
            if (lines.size() == bands.size())
                return {};
            // Pairs the nth line that is not blank with the nth band; the check above keeps the
            // index in range.
            lines.append(TextLine{int(from), int(end), bands[lines.size()]});
        }
        from = end + 2;
    }
    // Bands left over mean the pairing cannot be trusted, so no line is returned rather than some
    // with wrong boxes.
    if (lines.size() != bands.size())
        return {};
    return lines;
}

}  // namespace

struct PdfEngine::PageCache {
    // Tells a page whose text is empty from one not read yet, so that an empty page is not read
    // again.
    bool textRead = false;
    QString text;
    /// Empty when the text's lines and QtPdf's rectangles do not match up.
    QList<TextLine> lines;
    QHash<int, PdfPageRect> charBoxes;
    QHash<QPair<int, int>, QList<PdfPageRect>> runs;  // (first, count)
};

PdfEngine::PdfEngine() = default;
PdfEngine::~PdfEngine() = default;

bool PdfEngine::Load(const QByteArray& bytes)
{
    Close();
    auto pdf = std::make_unique<PdfMemoryDocument>(bytes);
    if (!pdf->IsOpen())
        return false;
    m_pdf = std::move(pdf);
    return true;
}

void PdfEngine::Close()
{
    // The caches are keyed by page number alone and would answer for the next document if they
    // outlived this one.
    m_pages.clear();
    m_sizes.clear();
    m_pdf.reset();
}

bool PdfEngine::IsOpen() const
{
    return m_pdf != nullptr;
}

int PdfEngine::PageCount() const
{
    return m_pdf ? m_pdf->PageCount() : 0;
}

// A page out of range gives an invalid size, which counts as empty; the coordinate methods test
// for that before dividing. The size is stored on first use, so even this const method writes to
// shared state.
QSizeF PdfEngine::PageSize(int page) const
{
    if (page < 0 || page >= PageCount())
        return QSizeF();
    const auto found = m_sizes.constFind(page);
    if (found != m_sizes.cend())
        return *found;
    return *m_sizes.insert(page, m_pdf->Document().pagePointSize(page));
}

QImage RenderPdfPagePart(PdfMemoryDocument& pdf, int page, QSize pageSize, const QRect& clip)
{
    // The clip is in pixels of the page scaled to pageSize and is cut to it, so the image can be
    // smaller than asked for. With a page of 600 by 800, a clip at (500, 700) of 200 by 200 gives
    // 100 by 100 pixels.
    const QRect part = clip & QRect(QPoint(0, 0), pageSize);
    if (page < 0 || page >= pdf.PageCount() || part.isEmpty())
        return QImage();
    QImage drawn;
    if (part.size() == pageSize) {
        drawn = pdf.Document().render(page, pageSize);
    } else {
        QPdfDocumentRenderOptions options;
        options.setScaledSize(pageSize);
        options.setScaledClipRect(part);
        drawn = pdf.Document().render(page, part.size(), options);
    }
    if (drawn.isNull())
        return QImage();
    QImage image(part.size(), QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    // The render may have transparent pixels where the page paints nothing; drawn over white, they
    // come out as paper in an image without alpha.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), drawn);
    return image;
}

QImage PdfEngine::RenderPage(int page, QSize size)
{
    if (!m_pdf)
        return QImage();
    return RenderPdfPagePart(*m_pdf, page, size, QRect(QPoint(0, 0), size));
}

void PdfEngine::RenderPage(QPainter& painter, int page, const QRect& device)
{
    const QImage image = RenderPage(page, device.size());
    if (!image.isNull())
        painter.drawImage(device.topLeft(), image);
}

QImage PdfEngine::RenderPagePart(int page, QSize pageSize, const QRect& clip)
{
    if (!m_pdf)
        return QImage();
    return RenderPdfPagePart(*m_pdf, page, pageSize, clip);
}

QByteArray PdfEngine::Bytes() const
{
    return m_pdf ? m_pdf->Bytes() : QByteArray();
}

// Scales to the device rectangle and turns y over. With a page of 600 by 800 and a device at (10,
// 20) of 300 by 400, the point (150, 600) lands on (85, 120).
QPoint PdfEngine::PageToDevice(int page, const QRect& device, QPointF pagePoint) const
{
    const QSizeF size = PageSize(page);
    if (size.isEmpty())
        return device.topLeft();
    const double x = device.x() + pagePoint.x() * device.width() / size.width();
    const double y = device.y() + (size.height() - pagePoint.y()) * device.height() / size.height();
    return QPoint(qRound(x), qRound(y));
}

// The inverse of PageToDevice, up to its rounding: (85, 120) in that example gives (150, 600)
// again. The empty-device test also prevents a division by zero.
QPointF PdfEngine::DeviceToPage(int page, const QRect& device, QPoint devicePoint) const
{
    const QSizeF size = PageSize(page);
    if (size.isEmpty() || device.isEmpty())
        return QPointF();
    const double x = (devicePoint.x() - device.x()) * size.width() / device.width();
    const double y = size.height() - (devicePoint.y() - device.y()) * size.height() / device.height();
    return QPointF(x, y);
}

// Creates the page's entry on first use and gives null for a page out of range. Entries are held
// by pointer, so the result stays valid while other pages are added, until Close.
PdfEngine::PageCache* PdfEngine::Cache(int page)
{
    if (page < 0 || page >= PageCount())
        return nullptr;
    std::shared_ptr<PageCache>& cache = m_pages[page];
    if (!cache)
        cache = std::make_shared<PageCache>();
    return cache.get();
}

QString PdfEngine::PageText(int page)
{
    PageCache* cache = Cache(page);
    if (!cache)
        return QString();
    if (!cache->textRead)
        Keep(page, ReadPdfPageText(*m_pdf, page));
    return cache->text;
}

// The page must be in range, since the cache pointer is not tested here. Text and boxes have to
// come from the same reading, or the lines would not match up.
void PdfEngine::Keep(int page, const PdfPageText& read)
{
    PageCache* cache = Cache(page);
    cache->text = read.text;
    cache->textRead = true;
    cache->lines = MatchLines(PageSize(page).height(), cache->text, read.boxes);
}

QStringList PdfEngine::PageTexts()
{
    const int count = PageCount();
    int unread = 0;
    for (int page = 0; page < count; ++page)
        unread += Cache(page)->textRead ? 0 : 1;
    // Workers read every page; for a few pages left this thread is faster.
    if (const int workers = PdfTextWorkerCount(unread); workers > 0) {
        QList<PdfPageText> texts;
        ReadPdfPageTexts(*m_pdf, workers, texts);
        // Pages read earlier keep their text and lines; the workers' copy is used just for the
        // unread ones.
        for (int page = 0; page < count; ++page) {
            if (!Cache(page)->textRead)
                Keep(page, texts[page]);
        }
    }
    QStringList texts;
    // Takes the kept text, or reads the page here when no workers were used.
    for (int page = 0; page < count; ++page)
        texts.append(PageText(page));
    return texts;
}

// Both ends are inclusive, and a last beyond the text is cut to its final character. The result is
// one rectangle around the full lines touched, not just around the characters.
PdfPageRect PdfEngine::TextBand(int page, int first, int last)
{
    const int count = CountChars(page);
    if (first < 0 || last < first || first >= count)
        return {};
    last = std::min(last, count - 1);
    const PageCache* cache = Cache(page);
    // Without matched lines the band comes from the boxes of the two end characters; if one has no
    // box, the other's stands alone.
    if (cache->lines.isEmpty()) {
        const PdfPageRect a = CharBox(page, first);
        const PdfPageRect b = CharBox(page, last);
        if (a == PdfPageRect() || b == PdfPageRect())
            return a == PdfPageRect() ? b : a;
        return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }
    // The line of a character; a line break belongs to the line it ends.
    const auto lineOf = [&](int index) {
        const auto after = std::upper_bound(cache->lines.cbegin(), cache->lines.cend(), index,
                                            [](int i, const TextLine& line) { return i < line.first; });
        return std::max<qsizetype>(0, after - cache->lines.cbegin() - 1);
    };
    const qsizetype a = lineOf(first);
    const qsizetype b = lineOf(last);
    PdfPageRect band = cache->lines[a].box;
    for (qsizetype i = a + 1; i <= b; ++i) {
        const PdfPageRect& box = cache->lines[i].box;
        band.left = std::min(band.left, box.left);
        band.right = std::max(band.right, box.right);
        band.top = std::max(band.top, box.top);
        band.bottom = std::min(band.bottom, box.bottom);
    }
    return band;
}

// Counts UTF-16 units, reading the page's text if needed; 0 for a page out of range.
int PdfEngine::CountChars(int page)
{
    return int(PageText(page).size());
}

QString PdfEngine::GetText(int page, int first, int count)
{
    const QString text = PageText(page);
    if (first < 0 || count <= 0 || first >= text.size())
        return QString();
    return text.mid(first, count);
}

PdfPageRect PdfEngine::ToPageRect(int page, const QRectF& downwards) const
{
    const double height = PageSize(page).height();
    return {downwards.left(), height - downwards.top(), downwards.right(), height - downwards.bottom()};
}

PdfPageRect PdfEngine::CharBox(int page, int index)
{
    PageCache* cache = Cache(page);
    if (!cache || index < 0 || index >= CountChars(page))
        return {};
    const auto found = cache->charBoxes.constFind(index);
    if (found != cache->charBoxes.cend())
        return *found;
    const QList<QPolygonF> bounds = m_pdf->Document().getSelectionAtIndex(page, index, 1).bounds();
    // A character without a rectangle gets the default box, which is kept too, so QtPdf is not
    // asked again.
    const PdfPageRect box = bounds.isEmpty() ? PdfPageRect{} : ToPageRect(page, bounds.first().boundingRect());
    cache->charBoxes.insert(index, box);
    return box;
}

int PdfEngine::CharIndexAtPos(int page, QPointF pagePoint)
{
    const QSizeF size = PageSize(page);
    if (size.isEmpty())
        return -1;
    // QtPdf has no call for one character at a point. Its selection hit
    // tests both ends (with a fixed tolerance of 16 points, 8 on each side);
    // an end far off the page finds nothing, so the selection runs up to
    // and ends at the character under the point. The narrower tolerance
    // is applied to that character's box afterwards.
    const QPointF point(pagePoint.x(), size.height() - pagePoint.y());
    const QPointF nowhere(-1e6, -1e6);
    const QPdfSelection selection = m_pdf->Document().getSelection(page, point, nowhere);
    const int index = selection.endIndex();
    // A hit shows as a negative start, from the end that found nothing, with the character as the
    // end index. Other combinations count as a miss.
    if (selection.startIndex() >= 0 || index < 0 || index >= CountChars(page))
        return -1;
    const PdfPageRect box = CharBox(page, index);
    constexpr double margin = kHitTolerance / 2;
    // The box has its top above its bottom in value, so the margin is added to the top and taken
    // from the bottom.
    const bool near = pagePoint.x() >= box.left - margin && pagePoint.x() <= box.right + margin &&
                      pagePoint.y() <= box.top + margin && pagePoint.y() >= box.bottom - margin;
    return near ? index : -1;
}

QList<PdfPageRect> PdfEngine::RunRects(int page, int first, int count)
{
    PageCache* cache = Cache(page);
    if (!cache || first < 0 || count <= 0 || first >= CountChars(page))
        return {};
    // Keyed by the exact pair asked for: overlapping runs are separate entries, and a run without
    // rectangles is kept as an empty list.
    const QPair<int, int> key(first, count);
    const auto found = cache->runs.constFind(key);
    if (found != cache->runs.cend())
        return *found;
    QList<PdfPageRect> rects;
    const QList<QPolygonF> bounds = m_pdf->Document().getSelectionAtIndex(page, first, count).bounds();
    for (const QPolygonF& polygon : bounds)
        rects.append(ToPageRect(page, polygon.boundingRect()));
    cache->runs.insert(key, rects);
    return rects;
}

QList<PdfBookmark> PdfEngine::Bookmarks()
{
    if (!m_pdf)
        return {};
    QPdfBookmarkModel model;
    model.setDocument(&m_pdf->Document());
    // A named std::function, so that the lambda can call itself for the entries below each one. It
    // captures itself and the model by reference, so both must live until the outermost call
    // returns.
    const std::function<QList<PdfBookmark>(const QModelIndex&)> children = [&](const QModelIndex& parent) {
        QList<PdfBookmark> list;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            PdfBookmark bookmark;
            bookmark.title = index.data(int(QPdfBookmarkModel::Role::Title)).toString();
            // An entry without a go-to destination (a web address, another
            // kind of action) reports page -1 and leads to the first page.
            bookmark.page = qMax(0, index.data(int(QPdfBookmarkModel::Role::Page)).toInt());
            bookmark.children = children(index);
            list.append(std::move(bookmark));
        }
        return list;
    };
    // The invalid index stands for the model's root, so this collects the top-level entries with
    // their subtrees.
    return children(QModelIndex());
}
