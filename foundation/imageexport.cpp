/*
 * Cuts a rectangle out of a PDF page or a stored picture, shrinks it to optional limits and
 * delivers it as a JPEG file or on the clipboard. The Render functions do the geometry and fill an
 * image; the Copy functions call them on their own copies of the limits and pass the image to
 * Deliver. The limits run both ways: the allowed size goes in, the real size comes out. Image
 * files are written through a save file that takes the target's place only once encoding has
 * succeeded.
 */
#include "foundation/imageexport.h"

#include "foundation/uimessages.h"
#include "platform/files/completesavefile.h"
#include "platform/pdf/pdfmemorydocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

// The most pixels a rendered page may have; a hostile page size could ask
// for gigabytes otherwise.
constexpr qint64 kMaxPagePixels = 64 * 1024 * 1024;

QSizeF ScreenDotsPerInch()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
    return {96, 96};
}

// An area from two corners in any order; width and height are the corner
// differences.
struct Area {
    int left, top, dx, dy;
};

Area AreaBetween(QPoint a, QPoint b)
{
    // Corners (30, 5) and (10, 25) give left 10, top 5, dx 20 and dy 20. Corners sharing an x or y
    // give a side of 0, which both renderers reject.
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
}

// The factor that fits an area of dx × dy pixels into the limits without
// enlarging it.
double FitScale(int dx, int dy, int maxHeight, int maxWidth)
{
    // A limit of 0 or less, or one the side already meets, counts as 1.0. An area of 800 × 600
    // with maxWidth 400 and maxHeight 450 gives 0.5 and 0.75; the smaller factor satisfies both
    // limits, so the result is 400 × 300.
    const double vertical = maxHeight > 0 && maxHeight < dy ? double(maxHeight) / dy : 1.0;
    const double horizontal = maxWidth > 0 && maxWidth < dx ? double(maxWidth) / dx : 1.0;
    return std::min(vertical, horizontal);
}

bool Deliver(const QImage& picture, bool save)
{
    if (save)
        return WriteImageFile(picture, TemporaryPictureFile(), QStringLiteral("image/jpeg"));
    // The clipboard belongs to the GUI application; without one, only saving can succeed.
    if (!HasGuiApplication())
        return false;
    QGuiApplication::clipboard()->setImage(picture);
    return true;
}

}  // namespace

int GetEncoderClsid(const QString& mimeType, QByteArray& format)
{
    const QList<QByteArray> types = QImageWriter::supportedMimeTypes();
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (QString::fromLatin1(types[i]) != mimeType)
            continue;
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(types[i]);
        if (formats.isEmpty())
            return -1;
        format = formats.first();
        return int(i);
    }
    return -1;
}

bool WriteImageFile(const QImage& image, const QString& path, const QString& mimeType)
{
    return WriteImageFile(image, path, mimeType, -1);
}

bool WriteImageFile(const QImage& image, const QString& path, const QString& mimeType, int quality)
{
    QString error;
    return WriteImageFile(image, path, mimeType, quality, error);
}

bool WriteImageFile(const QImage& image, const QString& path, const QString& mimeType, int quality, QString& error)
{
    error.clear();
    QByteArray format;
    // Tested before the file is opened, so a null image or an unsupported MIME type leaves the
    // target untouched.
    if (image.isNull() || GetEncoderClsid(mimeType, format) < 0)
        return false;
    CompleteSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        error = writer.errorString();
        // The encoder may have written part of the picture already; cancelling keeps that part
        // from replacing the target.
        file.cancelWriting();
        return false;
    }
    if (file.CommitComplete())
        return true;
    error = file.errorString();
    return false;
}

QString TemporaryPictureFile()
{
    // Static, because QTemporaryDir deletes its folder when destroyed. Every call returns the same
    // path, so each saved picture replaces the one before.
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("image.jpg"));
}

bool RenderPdfAreaImage(const QByteArray& pdf, int page, int x1, int y1, int x2, int y2, int& maxHeight,
                        int& maxWidth, QImage& picture)
{
    PdfMemoryDocument document(pdf);
    // Pages count from 1 here but from 0 in the PDF engine, hence page - 1 in the calls below.
    if (page < 1 || page > document.PageCount())
        return false;
    const QSizeF points = document.Document().pagePointSize(page - 1);
    if (points.width() <= 0 || points.height() <= 0)
        return false;
    const QSizeF dpi = ScreenDotsPerInch();
    // A point is 1/72 inch and adding 0.5 rounds: at 96 dpi a page of 595 × 842 points becomes 793
    // × 1123 pixels.
    const QSize pixels(int(dpi.width() * points.width() / 72 + 0.5), int(dpi.height() * points.height() / 72 + 0.5));

    // Page points (y upwards) to pixels of the page at screen resolution.
    const auto toDevice = [&](int x, int y) {
        // Subtracting y from the page height turns the axis round: on a page 842 points high, y =
        // 842 lands on pixel row 0.
        return QPoint(int(std::lround(x * pixels.width() / points.width())),
                      int(std::lround((points.height() - y) * pixels.height() / points.height())));
    };
    const Area area = AreaBetween(toDevice(x1, y1), toDevice(x2, y2));
    if (area.dx <= 0 || area.dy <= 0)
        return false;

    const double scale = FitScale(area.dx, area.dy, maxHeight, maxWidth);
    const QSize size(int(scale * area.dx), int(scale * area.dy));
    const QSize pageSize(int(scale * pixels.width()), int(scale * pixels.height()));
    // The whole page is rendered before the area is cut out, so the pixel limit applies to the
    // page, however small the area is. The product is taken in 64 bits because it could overflow
    // an int.
    if (size.isEmpty() || pageSize.isEmpty() || qint64(pageSize.width()) * pageSize.height() > kMaxPagePixels)
        return false;

    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations |
                           QPdfDocumentRenderOptions::RenderFlag::OptimizedForLcd);
    const QImage rendered = document.Document().render(page - 1, pageSize, options);
    if (rendered.isNull())
        return false;
    // The engine leaves the paper transparent.
    picture = QImage(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white must be laid down before anything is drawn.
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        // The negative offset moves the area's corner to (0, 0): at scale 0.5, left 200 and top
        // 100 put the page at (-100, -50). The painter clips whatever falls outside the picture.
        painter.drawImage(QPoint(int(-scale * area.left), int(-scale * area.top)), rendered);
    }
    maxWidth = size.width();
    maxHeight = size.height();
    return true;
}

bool RenderPictureAreaImage(const QByteArray& picture, int x1, int y1, int x2, int y2, int& maxHeight,
                            int& maxWidth, QImage& result)
{
    QImage image;
    if (!image.loadFromData(picture))
        return false;
    const Area area = AreaBetween(QPoint(x1, y1), QPoint(x2, y2));
    if (area.dx <= 0 || area.dy <= 0)
        return false;
    const double scale = FitScale(area.dx, area.dy, maxHeight, maxWidth);
    const QSize size(int(scale * area.dx), int(scale * area.dy));
    // Sizes are cut to whole pixels, so a thin area can vanish: 1000 × 3 with maxWidth 200 has
    // scale 0.2 and height 0.
    if (size.isEmpty())
        return false;

    result = QImage(size, QImage::Format_RGB32);
    // The corners are not clipped to the picture, so parts of the area beyond its edges stay
    // white, as do transparent parts.
    result.fill(Qt::white);
    {
        QPainter painter(&result);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        painter.drawImage(QRectF(-area.left * scale, -area.top * scale, image.width() * scale, image.height() * scale),
                          image);
    }
    maxWidth = size.width();
    maxHeight = size.height();
    return true;
}

bool CopyPdfAreaAsImage(const QByteArray& pdf, int page, int x1, int y1, int x2, int y2, int& maxHeight,
                        int& maxWidth, bool save)
{
    // The renderer overwrites its limits on success, yet delivery can still fail afterwards; the
    // copies keep the caller's values unchanged in that case.
    int height = maxHeight;
    int width = maxWidth;
    QImage picture;
    if (!RenderPdfAreaImage(pdf, page, x1, y1, x2, y2, height, width, picture) || !Deliver(picture, save))
        return false;
    maxHeight = height;
    maxWidth = width;
    return true;
}

bool CopyPictureAreaAsImage(const QByteArray& picture, int x1, int y1, int x2, int y2, int& maxHeight,
                            int& maxWidth, bool save)
{
    int height = maxHeight;
    int width = maxWidth;
    QImage result;
    if (!RenderPictureAreaImage(picture, x1, y1, x2, y2, height, width, result) || !Deliver(result, save))
        return false;
    maxHeight = height;
    maxWidth = width;
    return true;
}

void ClearClipboard()
{
    if (HasGuiApplication())
        QGuiApplication::clipboard()->clear();
}

QString GetClipboardText()
{
    return HasGuiApplication() ? QGuiApplication::clipboard()->text() : QString();
}
