/*
 * Paints a model's objects and links with QPainter into a window, an image split into strips, or
 * an exported picture. Layout comes first: it wraps labels and sets the label rectangle and bounds
 * that painting later uses to draw and to skip what lies outside the painted part. Link end points
 * can be worked out beforehand and handed in, so that threads painting strips share them. During a
 * drag the resting scene and the moving selection are painted separately, the latter from a layer
 * prepared at the start. Text goes through one replaceable measurer, while laid-out lines and font
 * metrics are cached per thread.
 */
#include "visual/modeldrawing.h"

#include "foundation/imageexport.h"
#include "platform/files/completesavefile.h"
#include "visual/modelercanvascore.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStaticText>
#include <QSvgGenerator>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <latch>
#include <mutex>
#include <optional>
#include <vector>

namespace {

const QColor kShadowColor = QColor::fromRgba(0xFF808080);
const QColor kFrameColor = QColor::fromRgba(0xFFC4C4C4);
const QColor kGridColor = QColor::fromRgba(0xFFC4C4C4);
const QColor kSelectionFill = QColor::fromRgba(0xFFF5F5F5);
const QColor kSelectionBlue = QColor::fromRgba(0xFF0000FF);
const QColor kGeoMarkerFill = QColor::fromRgba(0xFFC4C4FF);
// WrapParagraph inserts this pair, and measuring and drawing split at it, so these must keep using
// the same separator. A lone "\n" does not split a line here.
const QString kLineBreak = QStringLiteral("\r\n");

// Sides of the selection marks in window pixels.
constexpr double kCornerSquare = 4.0;
// DrawSelectionMarks divides these sides by the model's scale, so marks keep their size on screen
// at any zoom: at scale 2 the 10 pixel handle is drawn 5 model units wide.
constexpr double kHandleSquare = 10.0;
constexpr double kGeoSquare = 16.0;
constexpr double kGeoCircle = 12.0;

ModelTextMeasurer g_defaultMeasurer;
// Not owned: a measurer put here must outlive its use. SetTextMeasurer keeps the pointer from
// being null, so GetTextMeasurer can dereference it unchecked.
const ModelTextMeasurer* g_measurer = &g_defaultMeasurer;

// The colour constructor taking a QRgb ignores alpha; fromRgba keeps it, so half-transparent fills
// stay half-transparent.
QColor Argb(quint32 value)
{
    return QColor::fromRgba(value);
}

QRectF ToQt(const ModelRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

QSizeF Measure(const QString& text, const QString& family, float size)
{
    return GetTextMeasurer().Measure(text, family, size);
}

// Laid-out lines of the labels drawn, so that a frame only places glyphs.
// Labels change seldom; the cache is emptied when it grows past its limit.
class TextCache {
public:
    struct Line {
        QStaticText text;
        double width = 0;
    };
    // The reference points into the hash and holds only until the next Get, which may insert,
    // rehash or clear. DrawTextLines uses it up before it asks for the next line.
    const Line& Get(const QString& line, const QFont& font)
    {
        const Key key{line, font.family(), font.pixelSize()};
        const auto found = m_lines.constFind(key);
        if (found != m_lines.cend())
            return *found;
        // The whole cache is dropped at once, so no order of use has to be tracked; the lines
        // still needed are laid out again as they are asked for.
        if (m_lines.size() >= kLimit)
            m_lines.clear();
        Line entry;
        entry.text.setText(line);
        // The default text format guesses, and would treat a label that looks like markup as rich
        // text; plain text draws it as typed.
        entry.text.setTextFormat(Qt::PlainText);
        // The layout has to be made with the font used for drawing, since the width read below
        // comes from it and centres the line.
        entry.text.prepare(QTransform(), font);
        entry.width = entry.text.size().width();
        return *m_lines.insert(key, entry);
    }
    // This hash has no limit of its own: it grows with the number of fonts in use, not with the
    // number of labels.
    double LineSpacing(const QFont& font)
    {
        const QPair<QString, int> key(font.family(), font.pixelSize());
        const auto found = m_spacing.constFind(key);
        if (found != m_spacing.cend())
            return *found;
        return *m_spacing.insert(key, QFontMetricsF(font).lineSpacing());
    }

private:
    static constexpr qsizetype kLimit = 50000;
    // Family and pixel size identify the font here because ModelFont varies nothing else. If fonts
    // began to differ in weight or slant, that would have to join the key, its hash and the key of
    // the spacings, or lines laid out for one font would be drawn for another.
    struct Key {
        QString text;
        QString family;
        int pixelSize;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.text, key.family, key.pixelSize); }
    QHash<Key, Line> m_lines;
    QHash<QPair<QString, int>, double> m_spacing;
};

// One per thread: a laid-out text must not be shared by painters of
// different threads (drawing it may lay it out again).
TextCache& Texts()
{
    thread_local TextCache cache;
    return cache;
}

// Draws text whose lines are separated by "\r\n" from its top-left corner,
// or centred on `centreX` when given.
void DrawTextLines(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font,
                   const QColor& colour, std::optional<double> centreX = std::nullopt)
{
    painter.setFont(font);
    painter.setPen(colour);
    // Lines are set at the font's line spacing, the same quantity ModelTextMeasurer multiplies by
    // the number of lines, so text drawn here fits a box measured there.
    const double spacing = Texts().LineSpacing(font);
    double y = topLeft.y();
    for (const QString& line : text.split(kLineBreak)) {
        // An empty line draws nothing but still moves y down, so blank lines inside a label keep
        // their height.
        if (!line.isEmpty()) {
            const TextCache::Line& laid = Texts().Get(line, font);
            const double x = centreX ? *centreX - laid.width / 2 : topLeft.x();
            painter.drawStaticText(QPointF(x, y), laid.text);
        }
        y += spacing;
    }
}

// Each line ends at the last blank after its first character at which the
// line still fits, or at its first such blank when none fits; the next line
// starts after the blanks and other white space that follow, and white space
// at the paragraph's end is dropped once a line was cut. Prefix widths grow
// with their length, so the last fitting blank is found by a galloping
// search from the line's start: each line measures only texts about as long
// as itself, and a label wraps in time about linear in its length.
QString WrapParagraph(const QString& paragraph, const QString& family, float size, float maxWidth)
{
    // Positions are collected once and the search works on this list. Other white space, such as a
    // tab, is not a place to cut, though it is skipped after a cut.
    std::vector<qsizetype> blanks;   // every U+0020 of the paragraph, ascending
    for (qsizetype i = 0; i < paragraph.size(); ++i)
        if (paragraph.at(i) == u' ')
            blanks.push_back(i);
    // Text exactly as wide as the limit still fits. Each call measures a fresh copy of the part,
    // so the number of calls and the length of the parts decide what wrapping costs.
    const auto fits = [&](qsizetype from, qsizetype to) {
        return Measure(paragraph.mid(from, to - from), family, size).width() <= maxWidth;
    };
    QString wrapped;
    qsizetype start = 0;
    qsizetype end = paragraph.size();
    auto next = blanks.begin();
    // Example: "one two three" has blanks at 3 and 7. If "one two" fits but the whole does not,
    // the gallop accepts index 1, the check of the full rest fails, and the cut falls at 7. The
    // line "one two" and a break are added, start moves to 8, and "three", having no blank, ends
    // the loop.
    while (true) {
        // Cut points of this line: blanks after its first character.
        next = std::upper_bound(next, blanks.end(), start);
        // Blanks at or after `end` are white space already trimmed from the paragraph's end and
        // may not serve as cut points.
        const auto last = std::lower_bound(next, blanks.end(), end);
        // Without a cut point the rest is taken whole, even when it is wider than the limit: a
        // long word is not broken.
        if (next == last) {
            wrapped += QStringView(paragraph).mid(start, end - start);
            break;
        }
        // The first blank is the fallback when even the first word is too wide. As it lies after
        // start, the line has at least one character and the loop makes progress.
        qsizetype cut = *next;
        if (fits(start, *next)) {
            // Gallop until a cut point no longer fits, then halve the gap.
            qsizetype good = 0;
            qsizetype step = 1;
            const qsizetype count = last - next;
            // The search keeps next[good] fitting and next[bad] not fitting, with count standing
            // for a cut past the last one. With ten cuts of which the first six fit, it tests 1
            // and 3, fails at 7, then halves: 5 fits, 6 does not, so the cut is next[5].
            qsizetype bad = count;
            while (good + step < count) {
                if (!fits(start, next[good + step])) {
                    bad = good + step;
                    break;
                }
                good += step;
                step *= 2;
            }
            while (bad - good > 1) {
                const qsizetype middle = good + (bad - good) / 2;
                if (fits(start, next[middle]))
                    good = middle;
                else
                    bad = middle;
            }
            // The rest up to the end is longer than any cut, so it is worth measuring only when
            // the last cut fits. If it fits as well, no further break is needed.
            if (good == count - 1 && fits(start, end)) {
                wrapped += QStringView(paragraph).mid(start, end - start);
                break;
            }
            cut = next[good];
        }
        wrapped += QStringView(paragraph).mid(start, cut - start);
        wrapped += kLineBreak;
        // The blank at the cut is itself skipped here, so neither the line above nor the next one
        // carries it.
        start = cut;
        while (start < end && paragraph.at(start).isSpace())
            ++start;
        while (end > start && paragraph.at(end - 1).isSpace())
            --end;
        // Only white space was left. The text then ends with the break just added, which Measure
        // counts as one more, empty line.
        if (start == end)
            break;
    }
    return wrapped;
}

// The rounded rectangle of shapes 2 and 13: corner arcs of diameter h / 4.
QPainterPath RoundedRectanglePath(const QRectF& r, double diameter)
{
    QPainterPath path;
    // The inner rectangle is 6 units smaller than the object, so an object lower than that hands
    // in a negative diameter; it is taken as 0.
    const double d = std::max(diameter, 0.0);
    path.arcMoveTo(r.left(), r.top(), d, d, 180);
    path.arcTo(r.left(), r.top(), d, d, 180, -90);
    path.lineTo(r.right() - d / 2, r.top());
    path.arcTo(r.right() - d, r.top(), d, d, 90, -90);
    path.lineTo(r.right(), r.bottom() - d / 2);
    path.arcTo(r.right() - d, r.bottom() - d, d, d, 0, -90);
    path.lineTo(r.left() + d / 2, r.bottom());
    path.arcTo(r.left(), r.bottom() - d, d, d, 270, -90);
    path.closeSubpath();
    return path;
}

// One figure of a symbol (its outline path and inner lines) in the inner
// rectangle; the shadow draws the same figure moved.
struct Figure {
    QPainterPath outline;          ///< filled and outlined
    QPainterPath unfilledOutline;  ///< outlined only (stems of a coding)
    QList<QLineF> lines;           ///< inner lines
    bool shadowFilled = true;
};

// Everything is a fraction of the inner rectangle, so a symbol scales with its object. An unknown
// shape yields an empty figure, which DrawSymbol takes as nothing to draw.
Figure ShapeFigure(qint32 shape, const QRectF& inner)
{
    const double X = inner.x();
    const double Y = inner.y();
    const double W = inner.width();
    const double H = inner.height();
    Figure f;
    const auto pageLines = [&f](const QRectF& page, double w, std::initializer_list<double> ys) {
        for (const double y : ys)
            f.lines.append(QLineF(page.left() + w / 8, y, page.right() - w / 8, y));
    };
    switch (shape) {
    case ModelShape::Ellipse: f.outline.addEllipse(inner); break;
    case ModelShape::Document: {
        // The page takes the middle three quarters of the width. For W = 80 and H = 100 it is 60
        // wide, starting at X + 10, with lines at Y + 20, 40 and 60. The lines are spaced by the
        // width, not the height.
        const QRectF page(X + W / 8, Y, W - W / 4, H);
        f.outline.addRect(page);
        pageLines(page, W, {Y + W / 4, Y + W / 2, Y + 3 * W / 4});
        break;
    }
    case ModelShape::Code:
    case ModelShape::RoundedRectangle:
        // The bar fills the middle three quarters of the height: for H = 80 it runs from Y + 10 to
        // Y + 70 with corner arcs of diameter 20, and the two lines of a code lie at Y + 30 and Y
        // + 50.
        f.outline = RoundedRectanglePath(QRectF(X, Y + H / 8, W, H - H / 4), H / 4);
        if (shape == ModelShape::Code) {
            for (const double y : {Y + 3 * H / 8, Y + 5 * H / 8})
                f.lines.append(QLineF(X + H / 8, y, X + W - H / 8, y));
        }
        break;
    case ModelShape::Coding: {
        // The stems are W / 4 long, exactly the room left above and below the square, so they end
        // at the inner rectangle's top and bottom. With W = H = 40 the square spans 10 to 30 and
        // the stems 0 to 10 and 30 to 40.
        const QRectF square(X + W / 4, Y + W / 4, W / 2, H - W / 2);
        f.outline.addRect(square);
        const double cx = square.center().x();
        f.unfilledOutline.moveTo(cx, square.top() - W / 4);
        f.unfilledOutline.lineTo(cx, square.top());
        f.unfilledOutline.moveTo(cx, square.bottom());
        f.unfilledOutline.lineTo(cx, square.bottom() + W / 4);
        f.shadowFilled = false;
        break;
    }
    case ModelShape::Memo:
    case ModelShape::MemoExclamation:
    case ModelShape::MemoQuestion:
    case ModelShape::MemoT:
    case ModelShape::MemoL:
    case ModelShape::MemoM:
        f.outline.addRect(QRectF(X + W / 8, Y, W - W / 4, H));
        f.shadowFilled = false;
        break;
    case ModelShape::DocumentGroup:
    case ModelShape::DocumentSet: {
        // For W = H = 60 the back page spans 10 to 50 across and 0 to 50 down, the front one 0 to
        // 40 and 10 to 60. The back page must be added first, since FillAndOutline draws the
        // subpaths in order.
        const QRectF a(X + W / 6, Y, W - W / 3, H - W / 6);
        const QRectF b = a.translated(-W / 6, W / 6);
        f.outline.addRect(a);
        f.outline.addRect(b);
        for (const double step : {1.25, 2.5, 3.75})
            f.lines.append(QLineF(b.left() + W / 8, b.top() + step * W / 6, b.right() - W / 8, b.top() + step * W / 6));
        break;
    }
    case ModelShape::Rectangle: f.outline.addRect(inner); break;
    default: break;
    }
    return f;
}

// The two pages of a group or set are drawn one over the other, each
// filled, so the front page hides the back one.
void FillAndOutline(QPainter& painter, const QPainterPath& path, qint32 shape)
{
    if (shape == ModelShape::DocumentGroup || shape == ModelShape::DocumentSet) {
        // Drawn as one path, the overlap of the two pages would stay unfilled, because a painter
        // path fills by the odd-even rule unless told otherwise.
        for (const QPolygonF& page : path.toSubpathPolygons()) {
            QPainterPath one;
            one.addPolygon(page);
            one.closeSubpath();
            painter.drawPath(one);
        }
        return;
    }
    painter.drawPath(path);
}

// Works from a table of shapes, so a shape that is not in it, such as the plain memo, gets no
// character. The painter's font and pen are left changed; DrawSymbol calls this last and
// DrawModelObject restores them.
void DrawMemoCharacter(QPainter& painter, const ModelObject& object, const QRectF& inner)
{
    static const struct {
        qint32 shape;
        char character;
        quint32 colour;
    } kCharacters[] = {
        {ModelShape::MemoExclamation, '!', 0xFFFF0000}, {ModelShape::MemoQuestion, '?', 0xFF0000FF},
        {ModelShape::MemoT, 'T', 0xFFFF00FF},           {ModelShape::MemoL, 'L', 0xFFFF00FF},
        {ModelShape::MemoM, 'M', 0xFFFF00FF},
    };
    for (const auto& entry : kCharacters) {
        if (entry.shape != object.Shape)
            continue;
        const QString text(QChar::fromLatin1(entry.character));
        const float size = float(0.75 * inner.height());
        if (size <= 0)
            return;
        painter.setFont(ModelFont(QStringLiteral("Verdana"), size));
        painter.setPen(Argb(entry.colour));
        // Half the border width is taken off both coordinates, which moves the character slightly
        // up and to the left of the inner rectangle's centre.
        const double shift = object.BorderWidth / 2.0;
        painter.drawText(inner.translated(-shift, -shift), Qt::AlignCenter, text);
        return;
    }
}

void DrawSymbol(QPainter& painter, const ModelObject& object, const QPen& outlinePen, const QBrush& fill)
{
    // The figure is inset by 3 units on each side, so that part of a thick border and of the
    // shadow still falls inside the object's rectangle.
    const QRectF inner = ToQt(object.Rect).adjusted(3, 3, -3, -3);
    const Figure figure = ShapeFigure(object.Shape, inner);
    // This test comes before the shadow, so a shape without a figure leaves no shadow either.
    if (figure.outline.isEmpty())
        return;
    if (object.SymbolShadow) {
        const double s = ShadowSize(object);
        painter.save();
        // The shadow is the same figure moved down and right, and must be drawn before the symbol
        // that covers most of it. Its pen is as wide as the shadow size, which thickens the figure
        // as well.
        painter.translate(s - 1, s - 1);
        painter.setPen(QPen(kShadowColor, s));
        painter.setBrush(figure.shadowFilled ? QBrush(kShadowColor) : Qt::NoBrush);
        painter.drawPath(figure.outline);
        painter.drawPath(figure.unfilledOutline);
        painter.restore();
    }
    painter.setPen(outlinePen);
    painter.setBrush(fill);
    FillAndOutline(painter, figure.outline, object.Shape);
    // An open path is filled as though it were closed, so the brush is taken away before the stems
    // are drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(figure.unfilledOutline);
    painter.drawLines(figure.lines);
    DrawMemoCharacter(painter, object, inner);
}

// Size of the picture drawn into the symbol, keeping its proportions.
QSizeF DrawnPictureSize(const ModelObject& object)
{
    // An empty picture would divide by zero below. Otherwise the smaller ratio wins: a 200 x 100
    // picture in a 50 x 50 object gets k = 0.25 and is drawn 50 x 25. Small pictures are enlarged
    // in the same way.
    const QSize size = object.Picture.size();
    if (size.isEmpty())
        return {};
    const double k = std::min(double(object.Rect.width) / size.width(), double(object.Rect.height) / size.height());
    return {k * size.width(), k * size.height()};
}

QPen DashedPen(const QColor& colour, double width, qint32 dash)
{
    QPen pen(colour, width);
    pen.setStyle(dash == LinkDash::Dashed ? Qt::DashLine : dash == LinkDash::Dotted ? Qt::DotLine : Qt::SolidLine);
    // Qt's default square cap would run half a pen width past the ends, into the arrow head, and
    // lengthen every dash.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The model under a part of the window, for skipping what lies outside it.
QRectF VisibleModelRect(const ModelerCanvasCore& canvas, const QRect& area)
{
    const QPointF a = canvas.ClientToModel(area.left(), area.top());
    // Adds width and height instead of using right() and bottom(), which for an integer QRect lie
    // one pixel short of the true edge.
    const QPointF b = canvas.ClientToModel(area.left() + area.width(), area.top() + area.height());
    return QRectF(a, b).normalized();
}

QRectF VisibleModelRect(const ModelerCanvasCore& canvas, QSize viewport)
{
    return VisibleModelRect(canvas, QRect(QPoint(0, 0), viewport));
}

// Everything a link paints besides its line: the label box centred on the
// midpoint.
QRectF LinkLabelBox(const ModelLink& link, const QPointF& a, const QPointF& b)
{
    // The null rectangle marks a link without a label. Link labels are measured as they stand:
    // they break only where the text has breaks, not at a width.
    if (link.Label.isEmpty())
        return {};
    const QSizeF size = Measure(link.Label, link.FontName, link.FontSize);
    const QPointF mid = (a + b) / 2;
    return {mid.x() - size.width() / 2, mid.y() - size.height() / 2, size.width(), size.height()};
}

// DrawModelLink with the label's box worked out before; it leaves the
// painter's pen, brush and font changed. With `near` (model
// units, the painted part and a few pixels around it) heads and the label
// lying outside it are left out, as the clip would drop them anyway.
void DrawLink(QPainter& painter, const ModelLink& link, const QPointF& a, const QPointF& b, const QRectF& labelBox,
              const QRectF* near = nullptr);

void DrawLinkLine(QPainter& painter, const QPen& pen, const QPointF& a, const QPointF& b, bool headAtSource,
                  bool headAtTarget, double headLength, double headWidth, const QRectF* near = nullptr)
{
    QLineF line(a, b);
    // The line stops at the base of a head so that its end stays pointed.
    const double length = line.length();
    QPointF start = a;
    QPointF end = b;
    if (length > 0) {
        const QPointF unit = (b - a) / length;
        // On a short line both ends may be cut, so each gives up at most half: with a length of 10
        // and a head of 8, each cut is 5 and the two ends meet in the middle without crossing. A
        // line of length 0 has no direction and is not cut.
        const double cut = std::min(headLength, length / 2);
        if (headAtSource)
            start = a + unit * cut;
        if (headAtTarget)
            end = b - unit * cut;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(start, end);
    // Heads are filled in the line's colour without an outline, which would make them larger than
    // the length and width given.
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    // A head lies within its length and width of its tip.
    const double reach = headLength + headWidth;
    const auto seen = [&](const QPointF& tip) {
        return !near || near->intersects(QRectF(tip.x() - reach, tip.y() - reach, 2 * reach, 2 * reach));
    };
    if (headAtTarget && seen(b))
        DrawArrowHead(painter, a, b, headLength, headWidth);
    if (headAtSource && seen(a))
        DrawArrowHead(painter, b, a, headLength, headWidth);
}

void SetQualityHints(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

}  // namespace

// ---------------------------------------------------------------------------
// Text

QSizeF ModelTextMeasurer::Measure(const QString& text, const QString& family, float pixelSize) const
{
    // The negated comparison also turns away a size that is not a number, which would pass a test
    // for <= 0.
    if (text.isEmpty() || !(pixelSize > 0))
        return {};
    // Layout measures every label of a model at a handful of fonts. Kept
    // per thread, as the drawing may run on helper threads.
    thread_local QHash<QPair<QString, int>, QFontMetricsF> metrics;
    // The key keeps the size in steps of 1/64 pixel, so it can be hashed and compared exactly.
    // Sizes that ModelFont rounds to the same pixel size may hold separate entries with equal
    // metrics.
    const QPair<QString, int> key(family, int(std::lround(pixelSize * 64)));
    auto found = metrics.find(key);
    if (found == metrics.end())
        found = metrics.insert(key, QFontMetricsF(ModelFont(family, pixelSize)));
    double width = 0;
    const QStringList lines = text.split(kLineBreak);
    for (const QString& line : lines)
        width = std::max(width, found->horizontalAdvance(line));
    // The height counts empty lines too: "a\r\nb\r\n" splits into three. Both sides are rounded
    // up, so the text does not stick out of its box by a fraction.
    return {std::ceil(width), std::ceil(found->lineSpacing() * double(lines.size()))};
}

const ModelTextMeasurer& GetTextMeasurer()
{
    return *g_measurer;
}

const ModelTextMeasurer* SetTextMeasurer(const ModelTextMeasurer* measurer)
{
    // The built-in measurer is reported as null, so a caller can hand the returned value back
    // later and get exactly the former state.
    const ModelTextMeasurer* previous = g_measurer == &g_defaultMeasurer ? nullptr : g_measurer;
    g_measurer = measurer ? measurer : &g_defaultMeasurer;
    return previous;
}

QFont ModelFont(const QString& family, float pixelSize)
{
    QFont font(family);
    // Qt wants a pixel size of at least 1 and whole numbers: 11.6 becomes 12, and 0.4 becomes 1
    // instead of an invalid 0.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Normal);
    return font;
}

// Measure takes the widest line, so a label whose own lines all fit comes back unchanged. Once one
// of them is too wide, the paragraphs are wrapped one by one.
QString WrapLabel(const QString& label, const QString& family, float pixelSize, float maxWidth)
{
    if (label.isEmpty() || Measure(label, family, pixelSize).width() <= maxWidth)
        return label;
    if (!label.contains(kLineBreak))
        return WrapParagraph(label, family, pixelSize, maxWidth);
    QString wrapped;
    // A break follows each paragraph, the last one included, so a wrapped label of several
    // paragraphs ends with an empty line that counts in its measured height.
    for (const QString& paragraph : label.split(kLineBreak))
        wrapped += WrapParagraph(paragraph, family, pixelSize, maxWidth) + kLineBreak;
    return wrapped;
}

// ---------------------------------------------------------------------------
// Layout

void LayoutObject(ModelObject& o)
{
    o.NeedsLayout = false;
    o.LabelRect = ModelRect();
    o.LabelLaidOut = false;
    const float x = o.Rect.x;
    const float y = o.Rect.y;
    const float w = o.Rect.width;
    const float h = o.Rect.height;
    const float s = ShadowSize(o);
    const bool hasLabel = !o.Label.isEmpty();
    const bool hasPicture = !o.Picture.isNull();

    o.DisplayText = WrapLabel(o.Label, o.FontName, o.FontSize, w * o.WrapFactor);
    if (hasLabel) {
        const QSizeF size = Measure(o.DisplayText, o.FontName, o.FontSize);
        const float tw = float(size.width());
        const float th = float(size.height());
        ModelRect& l = o.LabelRect;
        // The label is centred under the symbol and starts slightly above its lower edge. For an
        // object at 0, 0 of 60 x 60 with shadow size 4 and a 40 x 14 text this gives x = 10 and y
        // = 60 - 4 + 2 + 1 = 59, before the shifts below.
        l = {x + w / 2 - tw / 2, y + h - 4 + w / 30 + s / 4, tw, th};
        if (o.LabelBox) {
            l = l.Grown(1);
            l.y += hasPicture ? 6 : 2;
        }
        // The conditional covers the whole condition: the label moves down by the shadow size when
        // a drawn symbol casts a shadow, and by 3 otherwise.
        l.y += o.ShowSymbol && o.SymbolShadow && !hasPicture ? s : 3;
        o.LabelLaidOut = true;
    }

    ModelRect b = o.Rect;
    if (!o.ShowSymbol && hasLabel) {
        // Without a symbol the label takes its place at the top of the object, and the bounds
        // shrink to the label's height.
        o.LabelRect.y = y;
        b.height = o.LabelRect.height;
    }
    if (hasPicture) {
        const QSizeF drawn = DrawnPictureSize(o);
        const float dw = float(drawn.width());
        const float dh = float(drawn.height());
        // DrawModelObject centres a foreground picture in the object and puts a background at its
        // top-left corner; the bounds have to follow the same rule.
        if (!o.IsBackground) {
            if (dw < w)
                b.x += (w - dw) / 2;
            if (dh < h) {
                b.y += (h - dh) / 2;
                // The label follows the picture's lower edge upwards: a picture drawn 60 x 30 in a
                // 60 x 60 object leaves 15 units above and below, so the bounds start 15 lower and
                // the label moves up by 15.
                o.LabelRect.y -= (h - dh) / 2;
            }
        }
        b.width = dw;
        b.height = dh;
    }
    if (hasLabel) {
        const ModelRect& l = o.LabelRect;
        const float left = std::min(b.x, l.x);
        // Takes in a label that is wider than the symbol: for an object from 0 to 60 and a label
        // 80 wide centred on it, the left edge becomes -10 and the width 80. The height then runs
        // down to the label's lower edge.
        b.width = std::max(b.width, l.width);
        b.x = left;
        b.height = l.Bottom() - b.y;
    }

    const bool labelWider = hasLabel && o.LabelRect.width > w;
    // The cases below add the room that frames, pens and shadows take beyond the joined rectangle.
    // Which one applies depends on the symbol being shown, on a picture, and on whether the label
    // is wider than the object.
    if (!o.ShowSymbol && !hasLabel) {
        b = o.Rect.Grown(2);
    } else if (!o.ShowSymbol) {
        b = o.LabelRect.Grown(2);
        if (o.LabelShadow) {
            b.width += s / 2;
            b.height += s / 2;
        }
    } else if (hasPicture) {
        b = b.Grown(2);
        if (labelWider && o.LabelShadow) {
            b.width += s / 2 + 2;
            b.height += s / 2 + 2;
        } else if (hasLabel) {
            if (!o.LabelBox) {
                b.height += 3;
            } else if (o.LabelShadow) {
                b.height += s / 2 + 3;
            } else {
                b.x -= 3;
                b.width += 6;
                b.height += 3;
            }
        }
    } else if (labelWider) {
        // Comes to 2 units more at the left, right and bottom and s / 2 more at the top: with s =
        // 4, bounds of 0, 0, 60 x 80 become -2, -2, 64 x 84.
        b = {b.x - 2, b.y - s / 2, b.width + 4, b.height + s + 2 - s / 2};
        if (o.LabelShadow) {
            b.width += s / 2;
            b.height += s / 2;
        }
    } else {
        b = b.Grown(o.BorderWidth * 2 / 3);
        if (o.SymbolShadow)
            b.width += s;
        if (hasLabel) {
            if (o.LabelBox && o.LabelShadow) {
                b.height += 4;
                b.x -= 3;
                b.width += 6;
            } else {
                b.height += 4 - s / 2;
            }
        }
    }
    // Painting tests these bounds, widened by 4 units, to decide whether an object is drawn, and
    // the area repainted during a drag is built from them. A change that paints further out has to
    // widen them here too, or objects get cut off at strip and clip edges.
    o.Bounds = b;
}

// Costs little when nothing changed, so the painting entry points call it freely. It also writes
// nothing then, which is what lets several strips call PaintModelScene at once after one layout on
// the calling thread.
void LayoutModel(ModelContent& model)
{
    for (ModelObject& o : model.Objects)
        if (o.NeedsLayout)
            LayoutObject(o);
}

// ---------------------------------------------------------------------------
// Objects and links

void DrawModelObject(QPainter& painter, const ModelObject& o)
{
    painter.save();
    const double s = ShadowSize(o);
    QPen outlinePen(Argb(o.BorderColor), o.BorderWidth);
    outlinePen.setJoinStyle(Qt::MiterJoin);
    const QBrush fill(Argb(o.FillColor));

    if (o.Framed) {
        painter.setPen(QPen(kFrameColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToQt(o.Bounds).adjusted(2, 2, -2, -2));
    }
    if (!o.Label.isEmpty() && o.LabelLaidOut) {
        const QRectF l = ToQt(o.LabelRect);
        if (o.LabelBox) {
            if (o.LabelShadow) {
                painter.setPen(QPen(kShadowColor, s));
                painter.setBrush(Qt::NoBrush);
                // The shadow's pen is s wide and centred on this rectangle. With s = 4 and a box
                // 40 wide the rectangle spans 4 to 41 and the pen 2 to 43, so 3 units show past
                // the box's right edge and the box drawn next covers the rest.
                painter.drawRect(QRectF(l.x() + s, l.y() + s, l.width() - (s - 1), l.height() - (s - 1)));
            }
            painter.setPen(QPen(Argb(o.LabelFrameColor), 1));
            painter.setBrush(Argb(o.LabelFillColor));
            painter.drawRect(l);
        }
        DrawTextLines(painter, QPointF(l.x() + 1, l.y() + 1), o.DisplayText, ModelFont(o.FontName, o.FontSize),
                      Argb(o.TextColor));
    }
    if (o.ShowSymbol) {
        if (!o.Picture.isNull()) {
            const QSizeF drawn = DrawnPictureSize(o);
            // A background stays at the object's top-left corner while other pictures are centred,
            // as LayoutObject assumed for the bounds. A background without a picture draws no
            // symbol.
            QRectF target(o.Rect.x, o.Rect.y, drawn.width(), drawn.height());
            if (!o.IsBackground)
                target.moveCenter(ToQt(o.Rect).center());
            painter.drawImage(target, o.Picture);
        } else if (!o.IsBackground) {
            DrawSymbol(painter, o, outlinePen, fill);
        }
    }
    painter.restore();
}

// Draws with the pen and brush the painter holds, which the caller sets. From 0, 0 to a tip at 10,
// 0 with length 5 and width 4, the corners are (10, 0), (5, 2) and (5, -2). The head keeps its
// full size even when the line is shorter.
void DrawArrowHead(QPainter& painter, const QPointF& from, const QPointF& tip, double length, double width)
{
    const QLineF line(from, tip);
    const double total = line.length();
    // Without a length there is no direction to point in, and the division below would fail.
    if (total <= 0)
        return;
    const QPointF unit = (tip - from) / total;
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = tip - unit * length;
    const QPointF corners[3] = {tip, base + normal * (width / 2), base - normal * (width / 2)};
    painter.drawPolygon(corners, 3);
}

void DrawModelLink(QPainter& painter, const ModelLink& link, const QPointF& a, const QPointF& b)
{
    painter.save();
    DrawLink(painter, link, a, b, LinkLabelBox(link, a, b));
    painter.restore();
}

namespace {

void DrawLink(QPainter& painter, const ModelLink& link, const QPointF& a, const QPointF& b, const QRectF& labelBox,
              const QRectF* near)
{
    const bool selected = link.Selected;
    // A selected link is drawn in the selection's colour with a width derived from its own: width
    // 4 becomes 5 and width 2 becomes 4, so thin links gain the most.
    const double width = selected ? link.Width / 2 + 3 : link.Width;
    const QColor colour = selected ? kSelectionBlue : Argb(link.LineColor);
    // Heads grow with the pen, as caps sized in pen widths do.
    const double penScale = std::max(1.0, width);
    // For an unselected link of width 2 the head is (1 + 5) * 2 = 12 long and (1 + 3) * 2 = 8
    // wide. MovingSelectionArea repeats this reach in its margin, so the two have to be changed
    // together.
    const double headLength = (link.Width / 2 + 5) * penScale;
    const double headWidth = (link.Width / 2 + 3) * penScale;
    const bool atSource = link.Arrows == LinkArrows::AtBothEnds || link.Arrows == LinkArrows::AtSource;
    const bool atTarget = link.Arrows == LinkArrows::AtTarget || link.Arrows == LinkArrows::AtBothEnds;
    DrawLinkLine(painter, DashedPen(colour, width, link.DashStyle), a, b, atSource, atTarget, headLength, headWidth,
                 near);

    // The label's frame, shadow and text stay within a font size of its box.
    const double f = link.FontSize;
    if (!link.Label.isEmpty() && (!near || near->intersects(labelBox.adjusted(-f - 2, -f - 2, f + 2, f + 2)))) {
        const QRectF text = labelBox;
        QRectF box = text;
        if (link.LabelFramed) {
            box.adjust(-1, -1, 1, 1);
            if (link.LabelShadow) {
                painter.setPen(QPen(kShadowColor, f / 4));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(box.x() + f / 3, box.y() + f / 3, box.width() - f / 4, box.height() - f / 4));
            }
        }
        // A label without a frame still has its box painted in the fill colour over the line, just
        // without an outline.
        painter.setPen(link.LabelFramed ? QPen(Argb(link.LabelFrameColor), 1) : QPen(Qt::NoPen));
        painter.setBrush(Argb(link.LabelFillColor));
        painter.drawRect(box);
        DrawTextLines(painter, text.topLeft(), link.Label, ModelFont(link.FontName, link.FontSize),
                      Argb(link.TextColor), text.center().x());
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Grid and selection marks

void DrawGrid(QPainter& painter, const ModelerCanvasCore& canvas, float spacing, QSize viewport)
{
    // Also turns away a spacing that is not a number; the divisions below need a positive one.
    if (!(spacing > 0))
        return;
    const QRectF area = VisibleModelRect(canvas, viewport);
    // Starts at the multiple of the spacing nearest to the left edge, so the points stay fixed in
    // the model while the window scrolls: with a spacing of 5, a left edge at 12 starts at 10 and
    // one at 13 at 15.
    const double x0 = spacing * std::round(area.x() / spacing);
    const double y0 = spacing * std::round(area.y() / spacing);
    const qint64 columns = std::llround(area.width() / spacing) + 1;
    const qint64 rows = std::llround(area.height() / spacing) + 1;
    // A grid finer than a pixel would only grey the window.
    if (columns * rows > qint64(viewport.width() + 1) * (viewport.height() + 1))
        return;
    painter.save();
    // Back from model units to the window's pixels, keeping whatever the
    // painter had before the model's transform (a page's or strip's offset).
    const ModelContent& model = canvas.Model();
    // Repeats the transform of PaintModelScene, which maps a model point p to (p + origin) *
    // scale. Multiplying its inverse in front of the painter's transform cancels that part alone.
    const QTransform modelPart = QTransform::fromTranslate(model.OriginX, model.OriginY)
                                 * QTransform::fromScale(model.Scale, model.Scale);
    painter.setWorldTransform(modelPart.inverted() * painter.worldTransform());
    // Without antialiasing a grid point is one crisp pixel and is not smeared over its neighbours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kGridColor, 1));
    QList<QPoint> points;
    points.reserve(qsizetype(columns * rows));
    for (qint64 c = 0; c < columns; ++c) {
        for (qint64 r = 0; r < rows; ++r) {
            const QPointF device = canvas.ModelToClient(x0 + double(c) * spacing, y0 + double(r) * spacing);
            // Rounding down, not towards zero, keeps the points evenly spaced across the window's
            // left and top edges, where coordinates turn negative.
            points.append(QPoint(int(std::floor(device.x())), int(std::floor(device.y()))));
        }
    }
    painter.drawPoints(points.constData(), int(points.size()));
    painter.restore();
}

void DrawSelectionMarks(QPainter& painter, const ModelerCanvasCore& canvas, bool asBox)
{
    // One window pixel in model units. Multiplying pen widths and mark sides by it cancels the
    // painter's scale.
    const double d = 1.0 / canvas.Model().Scale;
    painter.save();
    painter.setBrush(kSelectionFill);
    painter.setPen(QPen(kSelectionBlue, d));
    // Without the common box, each shown selected object gets a rectangle of its own and there are
    // no handles.
    if (!asBox) {
        for (const ModelObject& o : canvas.Model().Objects)
            if (o.Selected && !canvas.IsHidden(o))
                painter.drawRect(ToQt(o.Bounds));
        painter.restore();
        return;
    }
    qint32 single = -1;
    const ModelRect box = canvas.GetSelectionBounds(single);
    if (box.IsEmpty()) {
        painter.restore();
        return;
    }
    painter.drawRect(ToQt(box));
    if (!canvas.IsPreview()) {
        const auto square = [](double x, double y, double side) { return QRectF(x - side / 2, y - side / 2, side, side); };
        // Three corners get small squares. The bottom-right one is left out here, because the
        // larger solid handle takes its place.
        for (const QPointF& corner : {QPointF(box.x, box.y), QPointF(box.Right(), box.y), QPointF(box.x, box.Bottom())})
            painter.drawRect(square(corner.x(), corner.y(), kCornerSquare * d));
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSelectionBlue);
        painter.drawRect(square(box.Right(), box.Bottom(), kHandleSquare * d));
        // `single` stays negative unless the bounds belong to one object; the extra mark at the
        // top-right corner needs that object and its link file.
        if (single >= 0 && !canvas.Model().Objects[size_t(single)].GeoLinkFile.isEmpty()) {
            painter.setPen(QPen(kSelectionBlue, 2 * d));
            painter.setBrush(kGeoMarkerFill);
            painter.drawRect(square(box.Right(), box.y, kGeoSquare * d));
            painter.drawEllipse(square(box.Right(), box.y, kGeoCircle * d));
        }
    }
    painter.restore();
}

// ---------------------------------------------------------------------------
// The scene

namespace {

// Index of each object id (the first object of an id wins) and whether it
// is shown, worked out once per paint.
struct ShownObjects {
    explicit ShownObjects(const ModelerCanvasCore& canvas)
    {
        const auto& objects = canvas.Model().Objects;
        index.reserve(qsizetype(objects.size()));
        shown.resize(objects.size());
        // Runs from the back so that an earlier object with the same id overwrites a later one,
        // which makes the first one win.
        for (size_t i = objects.size(); i-- > 0;) {
            index[objects[i].Id] = qint32(i);
            shown[i] = !canvas.IsHidden(objects[i]);
        }
    }
    // The object index of an id, -1 for 0, an unknown id or a hidden object.
    qint32 Shown(qint32 id) const
    {
        if (id == 0)
            return -1;
        const qint32 i = index.value(id, -1);
        return i >= 0 && shown[size_t(i)] ? i : -1;
    }
    QHash<qint32, qint32> index;
    std::vector<bool> shown;
};

// The end points of the links, or only of those touching one of `only`.
std::vector<ModelLinkEnds> LinkEnds(const ModelerCanvasCore& canvas, const QSet<qint32>* only)
{
    const ShownObjects objects(canvas);
    const auto& links = canvas.Model().Links;
    // The result runs parallel to the model's links. Entries skipped below keep their default and
    // must read as not shown, so users have to test `shown` before using the points.
    std::vector<ModelLinkEnds> ends(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        if (only && !only->contains(links[i].SourceId) && !only->contains(links[i].TargetId))
            continue;
        const qint32 source = objects.Shown(links[i].SourceId);
        const qint32 target = objects.Shown(links[i].TargetId);
        if (source < 0 || target < 0)
            continue;
        ends[i].shown = true;
        canvas.GetLinkEndpoints(source, target, ends[i].source, ends[i].target);
        ends[i].labelBox = LinkLabelBox(links[i], ends[i].source, ends[i].target);
    }
    return ends;
}

}  // namespace

std::vector<ModelLinkEnds> ComputeLinkEnds(const ModelerCanvasCore& canvas)
{
    return LinkEnds(canvas, nullptr);
}

namespace {

// Window pixels a drawing of the model rectangle may reach, `margin` more
// around it.
QRect ClientPixels(const ModelerCanvasCore& canvas, const QRectF& r, int margin)
{
    const QPointF a = canvas.ModelToClient(r.left(), r.top());
    const QPointF b = canvas.ModelToClient(r.right(), r.bottom());
    // toAlignedRect rounds outwards, so a pixel touched only in part is included.
    return QRectF(a, b).normalized().toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

// Marks have squares of up to 16 pixels with their pen; lines only their
// antialiasing.
constexpr int kMarkMargin = 12;
constexpr int kLineMargin = 3;

// Where the layer's picture goes now: by how many whole pixels the
// selection moved since it was painted. False when it moved by part of a
// pixel or changed size, or the picture is missing.
bool LayerPictureShift(const ModelerCanvasCore& canvas, const MovingSelectionLayer& layer, QPoint& shift)
{
    const auto& objects = canvas.Model().Objects;
    if (layer.picture.isNull() || layer.anchorObject < 0 || size_t(layer.anchorObject) >= objects.size()
        || canvas.Model().Scale != layer.scale)
        return false;
    const ModelObject& o = objects[size_t(layer.anchorObject)];
    if (!o.Selected || QSizeF(o.Rect.width, o.Rect.height) != layer.anchorSize)
        return false;
    const QPointF moved = canvas.ModelToClient(o.Rect.x, o.Rect.y) - layer.anchor;
    shift = moved.toPoint();
    return std::abs(moved.x() - shift.x()) < 1e-3 && std::abs(moved.y() - shift.y()) < 1e-3;
}

}  // namespace

// Collects at a drag's start what each later frame needs: an anchor to tell how far the selection
// moved, the links that touch it with their label sizes, and, when asked for and not too large, a
// picture of its marks and objects. An empty selection returns an empty layer.
MovingSelectionLayer PrepareMovingSelection(ModelerCanvasCore& canvas, const ModelSceneState& state, bool picture)
{
    LayoutModel(canvas.EditModel());
    MovingSelectionLayer layer;
    const ModelContent& model = canvas.Model();
    QSet<qint32> selectedIds;
    QRect box;
    for (size_t i = 0; i < model.Objects.size(); ++i) {
        const ModelObject& o = model.Objects[i];
        if (!o.Selected)
            continue;
        selectedIds.insert(o.Id);
        // The first selected object serves as anchor, hidden or not. The picture is moved by this
        // object's shift, so the selection has to move as one.
        if (layer.anchorObject < 0) {
            layer.anchorObject = qint32(i);
            layer.anchor = canvas.ModelToClient(o.Rect.x, o.Rect.y);
            layer.anchorSize = QSizeF(o.Rect.width, o.Rect.height);
        }
        if (!canvas.IsHidden(o))
            box |= ClientPixels(canvas, ToQt(o.Bounds).adjusted(-4, -4, 4, 4), kMarkMargin);
    }
    if (selectedIds.isEmpty())
        return layer;
    const ShownObjects shown(canvas);
    for (size_t i = 0; i < model.Links.size(); ++i) {
        const ModelLink& link = model.Links[i];
        if (!selectedIds.contains(link.SourceId) && !selectedIds.contains(link.TargetId))
            continue;
        MovingSelectionLayer::Link kept;
        kept.index = qint32(i);
        // Ids are turned into indices once, so frames need no lookup. The indices hold only while
        // the object list keeps its order; a layer has to be prepared anew when objects are added
        // or removed.
        kept.source = shown.Shown(link.SourceId);
        kept.target = shown.Shown(link.TargetId);
        if (kept.source < 0 || kept.target < 0)
            continue;
        if (!link.Label.isEmpty())
            kept.label = Measure(link.Label, link.FontName, link.FontSize);
        layer.links.push_back(kept);
    }
    qint32 single = -1;
    const ModelRect bounds = canvas.GetSelectionBounds(single);
    if (!bounds.IsEmpty())
        box |= ClientPixels(canvas, ToQt(bounds), kMarkMargin);
    // A selection much larger than the window is drawn afresh each move.
    const QSize window = canvas.ViewportSize();
    if (!picture || box.isEmpty() || qint64(box.width()) * box.height() > 4 * qint64(window.width()) * window.height())
        return layer;
    // Returning above leaves the picture null but keeps anchor and links, so PaintMovingSelection
    // still uses the links and draws the objects itself. With a 1000 x 800 window the limit is a
    // box of 3.2 million pixels.
    layer.box = box;
    layer.scale = model.Scale;
    layer.picture = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.picture.fill(Qt::transparent);
    QPainter painter(&layer.picture);
    SetQualityHints(painter);
    // Moves the box's corner to the image's corner in window pixels before the model's transform
    // is applied. The box has whole coordinates, so the drawing falls on the same parts of a pixel
    // as in the window.
    painter.translate(-box.topLeft());
    painter.scale(model.Scale, model.Scale);
    painter.translate(model.OriginX, model.OriginY);
    DrawSelectionMarks(painter, canvas, !state.linkMode);
    for (const ModelObject& o : model.Objects)
        if (o.Selected && !canvas.IsHidden(o))
            DrawModelObject(painter, o);
    return layer;
}

std::vector<ModelLinkEnds> MovingLinkEnds(const ModelerCanvasCore& canvas, const MovingSelectionLayer& layer)
{
    std::vector<ModelLinkEnds> ends(layer.links.size());
    const size_t linkCount = canvas.Model().Links.size();
    for (size_t k = 0; k < layer.links.size(); ++k) {
        const MovingSelectionLayer::Link& link = layer.links[k];
        ModelLinkEnds& e = ends[k];
        // The layer was kept at the drag's start: a link gone since is not drawn.
        e.shown = link.index >= 0 && size_t(link.index) < linkCount &&
                  canvas.GetLinkEndpoints(link.source, link.target, e.source, e.target);
        // The label size measured at the drag's start is only centred anew, so a move measures no
        // text.
        if (e.shown && !link.label.isEmpty()) {
            const QPointF mid = (e.source + e.target) / 2;
            e.labelBox = QRectF(mid.x() - link.label.width() / 2, mid.y() - link.label.height() / 2,
                                link.label.width(), link.label.height());
        }
    }
    return ends;
}

namespace {

// Whether the segment passes through the rectangle: the part of the line
// left after cutting it at each edge (Liang-Barsky) is not empty.
bool SegmentMeetsRect(const QPointF& a, const QPointF& b, const QRectF& r)
{
    // t0 and t1 bound the part of the segment still inside, as fractions of its length. For a
    // segment from 0, 0 to 10, 0 and a rectangle from 4 to 6 across that holds y = 0, the left
    // edge raises t0 to 0.4, the right one lowers t1 to 0.6, and the segment meets it.
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // The segment runs parallel to this edge: it lies wholly beyond it, or the edge does
            // not cut it at all.
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Which links a pass draws: all, those not touching a selected object, or
// only those touching one.
enum class LinkPass { All, Still, Moving };

// Draws the link unless it and its label lie outside `visible` (model
// units; null draws it).
void DrawLinkIfSeen(QPainter& painter, const ModelLink& link, const ModelLinkEnds& ends, const QRectF* visible)
{
    if (visible) {
        // Leaves room around the line for its width and arrow heads, as the test itself knows only
        // a line without width: a link of width 3 is kept up to 26 units outside.
        const double margin = 2.0 * link.Width + 20;
        if (!SegmentMeetsRect(ends.source, ends.target, visible->adjusted(-margin, -margin, margin, margin))
            && (link.Label.isEmpty() || !visible->intersects(ends.labelBox.adjusted(-4, -4, 4, 4))))
            return;
        // Two pixels more for antialiasing.
        const QTransform& t = painter.worldTransform();
        // The length of the transform's first row is its scale, so this is 2 device pixels in
        // model units. The lower limit keeps a scale of 0 from dividing by zero.
        const double pixels = 2.0 / std::max(std::hypot(t.m11(), t.m12()), 1e-6);
        const QRectF near = visible->adjusted(-pixels, -pixels, pixels, pixels);
        DrawLink(painter, link, ends.source, ends.target, ends.labelBox, &near);
        return;
    }
    DrawLink(painter, link, ends.source, ends.target, ends.labelBox);
}

void DrawLinks(QPainter& painter, const ModelerCanvasCore& canvas, const QRectF* visible, qint32 skippedLink,
               const std::vector<ModelLinkEnds>* known, LinkPass pass = LinkPass::All)
{

    QSet<qint32> selectedIds;
    if (pass != LinkPass::All) {
        for (const ModelObject& o : canvas.Model().Objects)
            if (o.Selected)
                selectedIds.insert(o.Id);
    }
    std::vector<ModelLinkEnds> computed;
    // A differing count is the one sign of outdated end points noticed here. A caller that hands
    // some in has to renew them itself when objects move or are hidden.
    if (!known || known->size() != canvas.Model().Links.size()) {
        computed = LinkEnds(canvas, pass == LinkPass::Moving ? &selectedIds : nullptr);
        known = &computed;
    }
    const auto& links = canvas.Model().Links;
    // Each link sets what it draws with: the painter is saved once.
    painter.save();
    for (size_t i = 0; i < links.size(); ++i) {
        const ModelLinkEnds& ends = (*known)[i];
        if (qint32(i) == skippedLink || !ends.shown)
            continue;
        const ModelLink& link = links[i];
        // The Still and Moving passes share the links out: one that touches a selected object
        // belongs to Moving, another to Still, so painting both passes draws a link once.
        if (pass != LinkPass::All
            && (selectedIds.contains(link.SourceId) || selectedIds.contains(link.TargetId)) != (pass == LinkPass::Moving))
            continue;
        DrawLinkIfSeen(painter, link, ends, visible);
    }
    painter.restore();
}

// The moving pass over the links a drag kept: `ends` one for each.
void DrawLayerLinks(QPainter& painter, const ModelerCanvasCore& canvas, const QRectF* visible,
                    const MovingSelectionLayer& layer, const std::vector<ModelLinkEnds>& ends)
{
    const auto& links = canvas.Model().Links;
    painter.save();
    // The link index is used unchecked because MovingLinkEnds marks an entry as shown only if its
    // index is in range. `ends` must therefore come from this layer and the current model.
    for (size_t k = 0; k < layer.links.size() && k < ends.size(); ++k)
        if (ends[k].shown)
            DrawLinkIfSeen(painter, links[size_t(layer.links[k].index)], ends[k], visible);
    painter.restore();
}

}  // namespace

void DrawPreviewLine(QPainter& painter, const ModelerCanvasCore& canvas, const ModelSceneState& state)
{
    const auto& objects = canvas.Model().Objects;
    if (state.fixedObject < 0 || size_t(state.fixedObject) >= objects.size())
        return;
    const QPointF pointer = canvas.ClientToModel(state.pointer.x(), state.pointer.y());
    QPointF a;
    QPointF b = pointer;
    // Over another object the line joins the two as a finished link would. Elsewhere it runs from
    // the fixed object's edge to the pointer, and nothing is drawn when ClipLineToObject reports
    // no such line.
    if (state.pointerObject >= 0 && size_t(state.pointerObject) < objects.size()
        && state.pointerObject != state.fixedObject) {
        canvas.GetLinkEndpoints(state.fixedObject, state.pointerObject, a, b);
    } else if (!canvas.ClipLineToObject(state.fixedObject, a, pointer)) {
        return;
    }
    const auto& links = canvas.Model().Links;
    if (state.movedLink < 0 || size_t(state.movedLink) >= links.size()) {
        const bool both = state.newLinkArrows == LinkArrows::AtBothEnds;
        const bool atPointer = state.newLinkArrows == LinkArrows::AtTarget || both;
        // No existing link is being moved, so this is a new one: a thin black line one window
        // pixel wide, with heads according to the arrows chosen for it.
        DrawLinkLine(painter, QPen(Qt::black, 1.0 / canvas.Model().Scale), a, b, both, atPointer, 5, 7);
        return;
    }
    const ModelLink& link = links[size_t(state.movedLink)];
    bool atSource = link.Arrows == LinkArrows::AtBothEnds || link.Arrows == LinkArrows::AtSource;
    bool atTarget = link.Arrows == LinkArrows::AtTarget || link.Arrows == LinkArrows::AtBothEnds;
    // The line runs from the fixed end to the pointer: when the source end
    // moves, the link's heads come out reversed.
    if (state.movedEnd == 0)
        std::swap(atSource, atTarget);
    const double width = link.Width / 2 + 3;
    DrawLinkLine(painter, DashedPen(kSelectionBlue, width, link.DashStyle), a, b, atSource, atTarget,
                 link.Width / 2 + 3, link.Width / 2 + 5);
}

// Paints from back to front: white, background, grid, selection marks, objects, links, preview
// line. An invalid `area` means the whole viewport. With state.withoutSelection, the selection and
// the links touching it are left out, for PaintMovingSelection to add on top.
void PaintModelScene(QPainter& painter, ModelerCanvasCore& canvas, QSize viewport, const ModelSceneState& state,
                     const QRect& area)
{
    LayoutModel(canvas.EditModel());
    const ModelContent& model = canvas.Model();
    const QRect painted = area.isValid() ? area : QRect(QPoint(0, 0), viewport);
    painter.save();
    // The clip is set before the model's transform, so `area` counts in window pixels.
    if (area.isValid())
        painter.setClipRect(area);
    SetQualityHints(painter);
    painter.fillRect(painted, Qt::white);
    // Scaling comes first, so the origin is an offset in model units: a point p lands at (p +
    // origin) * scale. Swapping the two calls would make the offset count in pixels.
    painter.scale(model.Scale, model.Scale);
    painter.translate(model.OriginX, model.OriginY);
    const QRectF visible = VisibleModelRect(canvas, painted);

    const auto& objects = model.Objects;
    const bool still = state.withoutSelection;
    // Only the first object can serve as the background. The loop below skips objects flagged as
    // background, so one further back in the list is not painted here.
    const bool background = !objects.empty() && objects.front().IsBackground && !canvas.IsHidden(objects.front());
    if (background && !objects.front().Selected)
        DrawModelObject(painter, objects.front());
    if (state.grid)
        DrawGrid(painter, canvas, canvas.GridSize(), viewport);
    if (!still)
        DrawSelectionMarks(painter, canvas, !state.linkMode);
    // A selected background is drawn after the grid and the marks and covers them where it is
    // opaque; an unselected one lies beneath them.
    if (background && objects.front().Selected && !still)
        DrawModelObject(painter, objects.front());
    for (const ModelObject& o : objects) {
        if (o.IsBackground || canvas.IsHidden(o) || (still && o.Selected)
            || !visible.intersects(ToQt(o.Bounds).adjusted(-4, -4, 4, 4)))
            continue;
        DrawModelObject(painter, o);
    }
    // The link being moved is skipped, because the preview line stands in for it.
    DrawLinks(painter, canvas, &visible, state.movedLink, state.linkEnds, still ? LinkPass::Still : LinkPass::All);
    if (state.linkMode)
        DrawPreviewLine(painter, canvas, state);
    painter.restore();
}

void PaintMovingSelection(QPainter& painter, ModelerCanvasCore& canvas, const ModelSceneState& state,
                          const QRect& area)
{
    LayoutModel(canvas.EditModel());
    const ModelContent& model = canvas.Model();
    painter.save();
    // Narrows the clip instead of replacing it: PaintMovingSelectionInto has already set a region
    // that must stay in force.
    if (area.isValid())
        painter.setClipRect(area, Qt::IntersectClip);
    SetQualityHints(painter);
    const MovingSelectionLayer* layer = state.movingLayer;
    QPoint shift;
    const bool placed = layer && LayerPictureShift(canvas, *layer, shift);
    // The marks and objects as they were painted, moved by whole pixels.
    if (placed)
        painter.drawImage(layer->box.topLeft() + shift, layer->picture);
    painter.scale(model.Scale, model.Scale);
    painter.translate(model.OriginX, model.OriginY);
    const QRectF visible = area.isValid() ? VisibleModelRect(canvas, area) : QRectF();
    if (!placed) {
        DrawSelectionMarks(painter, canvas, !state.linkMode);
        for (const ModelObject& o : model.Objects)
            if (o.Selected && !canvas.IsHidden(o)
                && (!area.isValid() || visible.intersects(ToQt(o.Bounds).adjusted(-4, -4, 4, 4))))
                DrawModelObject(painter, o);
    }
    if (layer) {
        const std::vector<ModelLinkEnds>* ends = state.movedLinkEnds;
        std::vector<ModelLinkEnds> computed;
        // With a layer the end points are matched to the layer's links, without one to all links
        // of the model. A count that does not fit the layer is worked out again.
        if (!ends || ends->size() != layer->links.size()) {
            computed = MovingLinkEnds(canvas, *layer);
            ends = &computed;
        }
        DrawLayerLinks(painter, canvas, area.isValid() ? &visible : nullptr, *layer, *ends);
    } else {
        DrawLinks(painter, canvas, area.isValid() ? &visible : nullptr, -1, state.movedLinkEnds, LinkPass::Moving);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------
// Pictures painted in strips

namespace {

// Negative lets HelperCount decide by the model's size; 0 paints on the calling thread alone; a
// larger number fixes the count of helpers, up to kMaxHelpers.
std::atomic<int> g_paintThreads{-1};

// Below this many objects and links a picture is painted on the calling
// thread: starting helpers would cost more than it saves.
constexpr qsizetype kItemsForHelpers = 1000;
constexpr int kMaxHelpers = 7;
// Strips are no lower than this, so that little is drawn twice.
constexpr int kMinStripHeight = 32;

// The helper threads stay between paints, each keeping its laid-out texts.
QThreadPool& PaintHelpers()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        // Threads that expired would take their thread-local texts and font metrics with them, and
        // the next paint would lay out its labels anew.
        threads->setExpiryTimeout(-1);
        threads->setMaxThreadCount(kMaxHelpers);
        return threads;
    }();
    return *pool;
}

int HelperCount(qsizetype items)
{
    if (const int fixed = g_paintThreads.load(); fixed >= 0)
        return std::min(fixed, kMaxHelpers);
    if (items < kItemsForHelpers)
        return 0;
    // One processor is left to the calling thread, which paints strips too: 4 processors give 3
    // helpers, and 1 gives none.
    return std::clamp(QThread::idealThreadCount() - 1, 0, kMaxHelpers);
}

qsizetype ItemCount(const ModelerCanvasCore& canvas)
{
    return qsizetype(canvas.Model().Objects.size() + canvas.Model().Links.size());
}

}  // namespace

void SetModelPaintHelpers(int helpers)
{
    g_paintThreads.store(helpers);
}

// Calls `paint` once with an invalid rectangle for the whole image, or several times at once, each
// with a strip and a painter already clipped to it. `paint` must then be fit to run on several
// threads, and it has to set up the same transform each time. The call returns only after the
// helpers have finished.
void PaintImageInStrips(QImage& image, qsizetype items, const std::function<void(QPainter&, const QRect&)>& paint)
{
    const int height = image.height();
    // A height of 100 allows at most 100 / 32 - 1 = 2 helpers, and below 64 there are none. The
    // strip images made below have a device pixel ratio of 1, so an image with another ratio is
    // painted in one piece.
    const int helpers = image.devicePixelRatio() == 1.0 ? std::min(HelperCount(items), height / kMinStripHeight - 1) : 0;
    if (helpers <= 0) {
        QPainter painter(&image);
        paint(painter, QRect());
        return;
    }
    // Twice as many strips as threads: one that is quick to draw leaves
    // its thread free for another.
    const int strips = std::min(2 * (helpers + 1), height / kMinStripHeight);
    // bits() may detach the image, so it is called once here, before the threads start. They then
    // write to the same memory, but to separate rows.
    uchar* const bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    std::atomic<int> next{0};
    const auto work = [&]() {
        // The atomic counter hands a strip number to one thread only, so no strip is painted
        // twice.
        for (int i = next.fetch_add(1); i < strips; i = next.fetch_add(1)) {
            // Multiplying before dividing makes a strip end where the next begins, without gap or
            // overlap: a height of 100 in 3 strips is cut at 0, 33, 66 and 100.
            const int top = int(qint64(height) * i / strips);
            const int bottom = int(qint64(height) * (i + 1) / strips);
            // The whole picture again, painted only inside the strip: the
            // same transform as one painter's draws the same pixels.
            QImage whole(bits, image.width(), height, line, image.format());
            QPainter painter(&whole);
            const QRect strip(0, top, image.width(), bottom - top);
            painter.setClipRect(strip);
            paint(painter, strip);
        }
    };
    std::latch done(helpers);
    std::mutex failedLock;
    std::exception_ptr failed;
    for (int i = 0; i < helpers; ++i) {
        PaintHelpers().start([&]() {
            try {
                work();
            } catch (...) {
                // Goes on on the calling thread once every strip is done.
                const std::lock_guard lock(failedLock);
                failed = std::current_exception();
            }
            // Stands outside the try block so that a helper that failed is counted too; otherwise
            // the wait below would not end.
            done.count_down();
        });
    }
    try {
        work();
    } catch (...) {
        // The helpers use this function's local variables by reference, so they must have finished
        // before the exception leaves it.
        done.wait();
        throw;
    }
    done.wait();
    // Reached when the calling thread's own work went through. If several helpers failed, the
    // exception stored last is the one passed on.
    if (failed)
        std::rethrow_exception(failed);
}

void PaintModelSceneInto(QImage& image, ModelerCanvasCore& canvas, QSize viewport, const ModelSceneState& state)
{
    // Helpers only read the model: it is laid out and its links placed here.
    LayoutModel(canvas.EditModel());
    // A copy, because linkEnds may be pointed at the local vector. That vector outlives the
    // painting, as PaintImageInStrips waits for its helpers.
    ModelSceneState shared = state;
    std::vector<ModelLinkEnds> ends;
    if (!shared.linkEnds || shared.linkEnds->size() != canvas.Model().Links.size()) {
        ends = ComputeLinkEnds(canvas);
        shared.linkEnds = &ends;
    }
    PaintImageInStrips(image, ItemCount(canvas), [&](QPainter& painter, const QRect& strip) {
        PaintModelScene(painter, canvas, viewport, shared, strip);
    });
}

// Restores the resting scene from `still` inside `area`, then paints the selection over it. Pixels
// outside `area` keep the previous frame, so `area` has to cover where the selection was as well
// as where it is now. `still` must share the image's coordinates.
void PaintMovingSelectionInto(QImage& image, const QImage& still, ModelerCanvasCore& canvas,
                              const ModelSceneState& state, const QRegion& area)
{
    LayoutModel(canvas.EditModel());
    QSet<qint32> selectedIds;
    for (const ModelObject& o : canvas.Model().Objects)
        if (o.Selected)
            selectedIds.insert(o.Id);
    // The two forms differ in order: with a layer one entry for each of its links, without one an
    // entry for each link of the model. PaintMovingSelection chooses between them by the same
    // test.
    const std::vector<ModelLinkEnds> moved =
        state.movingLayer ? MovingLinkEnds(canvas, *state.movingLayer) : LinkEnds(canvas, &selectedIds);
    ModelSceneState shared = state;
    shared.movedLinkEnds = &moved;
    // Helpers pay only for a selection with many objects and links.
    const qsizetype items = selectedIds.size() + std::count_if(moved.begin(), moved.end(), [](const ModelLinkEnds& e) {
        return e.shown;
    });
    const QRect whole = image.rect();
    const QRegion painted = area & whole;
    if (painted.isEmpty())
        return;
    PaintImageInStrips(image, items, [&](QPainter& painter, const QRect& strip) {
        if (!strip.isValid() && painted == QRegion(whole)) {
            // The whole image at once: no clip.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(0, 0), still);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            PaintMovingSelection(painter, canvas, shared);
            return;
        }
        const QRegion part = strip.isValid() ? painted & strip : painted;
        if (part.isEmpty())
            return;
        painter.setClipRegion(part);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : part)
            painter.drawImage(r.topLeft(), still, r);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The rectangle around the part serves to skip what lies outside; the finer clip region
        // set above stays in force, because PaintMovingSelection only narrows it.
        PaintMovingSelection(painter, canvas, shared, part.boundingRect());
    });
}

// Tells which part of the window the selection reaches where it now stands: tiles are marked for
// objects, marks, link pieces and labels, then joined into runs. Empty means nothing of it is in
// the window; the whole window is returned where following the pieces would cost more than it
// saves.
QRegion MovingSelectionArea(ModelerCanvasCore& canvas, const MovingSelectionLayer* layer)
{
    LayoutModel(canvas.EditModel());
    const ModelContent& model = canvas.Model();
    const QRect window(QPoint(0, 0), canvas.ViewportSize());
    // Tiles of the window that anything of the selection reaches: a few
    // along each link instead of the rectangle around it.
    constexpr int kTile = 16;
    constexpr double kPieceLength = 32;  // pixels
    // Rounds up, so a last tile that is only partly in the window counts too: a width of 100 gives
    // 7 columns.
    const int columns = (window.width() + kTile - 1) / kTile;
    const int rows = (window.height() + kTile - 1) / kTile;
    if (columns <= 0 || rows <= 0)
        return {};
    std::vector<char> reached(size_t(columns) * size_t(rows), 0);
    bool any = false;
    const auto add = [&](const QRectF& r, int margin) {
        // Cutting to the window keeps the tile numbers below within `reached`; without it a
        // rectangle beyond the edge would write outside the vector.
        const QRect p = ClientPixels(canvas, r, margin) & window;
        if (p.isEmpty())
            return;
        any = true;
        for (int y = p.top() / kTile; y <= p.bottom() / kTile; ++y)
            std::fill_n(reached.begin() + qsizetype(y) * columns + p.left() / kTile, p.right() / kTile - p.left() / kTile + 1, 1);
    };
    QSet<qint32> selectedIds;
    for (const ModelObject& o : model.Objects) {
        if (!o.Selected)
            continue;
        selectedIds.insert(o.Id);
        if (!canvas.IsHidden(o))
            add(ToQt(o.Bounds).adjusted(-4, -4, 4, 4), kMarkMargin);
    }
    if (selectedIds.isEmpty())
        return {};
    qint32 single = -1;
    const ModelRect box = canvas.GetSelectionBounds(single);
    if (!box.IsEmpty())
        add(ToQt(box), kMarkMargin);
    // Many links reach most of the window: it is painted whole, without
    // the cost of a clip. A layer's links are all shown.
    constexpr qsizetype kMostFollowedLinks = 64;
    // The layer's count is tested before any end point is worked out. Without a layer the links
    // must be computed first to know how many are shown, so the same limit is applied again below.
    if (layer && qsizetype(layer->links.size()) > kMostFollowedLinks)
        return window;
    const std::vector<ModelLinkEnds> ends = layer ? MovingLinkEnds(canvas, *layer) : LinkEnds(canvas, &selectedIds);
    if (std::count_if(ends.begin(), ends.end(), [](const ModelLinkEnds& e) { return e.shown; }) > kMostFollowedLinks)
        return window;
    for (size_t i = 0; i < ends.size(); ++i) {
        if (!ends[i].shown)
            continue;
        // The line with its heads, the label with its frame and shadow.
        const ModelLink& link = model.Links[layer ? size_t(layer->links[i].index) : i];
        const double width = link.Selected ? link.Width / 2.0 + 3 : link.Width;
        // Room for the heads plus the line's width, in model units: an unselected link of width 2
        // gets (1 + 5) * 2 + 2 = 14, which covers its head of length 12.
        const double margin = (link.Width / 2.0 + 5) * std::max(1.0, width) + width;
        const QLineF line(ends[i].source, ends[i].target);
        // Short pieces have small rectangles, so a slanted link marks tiles near its line only. A
        // link of 100 units at scale 2 is 200 pixels long and is cut into 200 / 32 + 1 = 7 pieces.
        // The upper limit bounds the loop for very long lines.
        const int pieces = std::clamp(int(line.length() * model.Scale / kPieceLength) + 1, 1, 10000);
        for (int k = 0; k < pieces; ++k) {
            const QLineF piece(line.pointAt(double(k) / pieces), line.pointAt(double(k + 1) / pieces));
            add(QRectF(piece.p1(), piece.p2()).normalized().adjusted(-margin, -margin, margin, margin), kLineMargin);
        }
        if (!ends[i].labelBox.isEmpty()) {
            const double f = link.FontSize + 2;
            add(ends[i].labelBox.adjusted(-f, -f, f, f), kLineMargin);
        }
    }
    if (!any)
        return {};
    // Runs of reached tiles, row by row: rectangles sorted, apart, each
    // row of one height, as QRegion takes them at once.
    QList<QRect> runs;
    for (int y = 0; y < rows; ++y) {
        const char* row = reached.data() + qsizetype(y) * columns;
        for (int x = 0; x < columns;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < columns && row[x])
                ++x;
            // Cut to the window because the last column and row of tiles may reach beyond it.
            runs.append(QRect(start * kTile, y * kTile, (x - start) * kTile, kTile) & window);
        }
    }
    // A region of many pieces clips and copies slower than the rectangle
    // around it saves.
    constexpr qsizetype kMostRuns = 256;
    if (runs.size() > kMostRuns) {
        // Falls back to one rectangle around the runs. If that covers nine tenths of the window,
        // such as 720,000 of 1000 x 800 pixels, the window itself is returned, which
        // PaintMovingSelectionInto can paint without a clip when the image has that size.
        QRect bounds;
        for (const QRect& run : runs)
            bounds |= run;
        // Nearly all of it: the window, painted without a clip.
        if (qint64(bounds.width()) * bounds.height() * 10 >= qint64(window.width()) * window.height() * 9)
            return window;
        return bounds;
    }
    QRegion region;
    region.setRects(runs.constData(), int(runs.size()));
    return region;
}

// ---------------------------------------------------------------------------
// Whole-model pictures

namespace {

// Every shown object, then every link between shown objects; with
// `visible` (model units) only what reaches into it.
void DrawWholeModel(QPainter& painter, const ModelerCanvasCore& canvas, const QRectF* visible = nullptr,
                    const std::vector<ModelLinkEnds>* ends = nullptr)
{
    // Draws objects in list order, backgrounds included, without grid or selection marks. Links
    // follow, so they lie over the objects as in the window.
    for (const ModelObject& o : canvas.Model().Objects)
        if (!canvas.IsHidden(o) && (!visible || visible->intersects(ToQt(o.Bounds).adjusted(-4, -4, 4, 4))))
            DrawModelObject(painter, o);
    DrawLinks(painter, canvas, visible, -1, ends);
}

}  // namespace

bool DrawModelInto(QPainter& painter, ModelerCanvasCore& canvas, const QRectF& target)
{
    LayoutModel(canvas.EditModel());
    const ModelRect b = canvas.GetModelBounds();
    if (b.IsEmpty() || target.isEmpty())
        return false;
    // The smaller ratio makes the model fit both ways. For a target of 200 x 100 at 0, 0 and a
    // model of 50 x 50 starting at x = 10, k is 2 and the x offset (100 - 50) / 2 - 10 = 15, so
    // the model lands centred at 50 to 150 pixels.
    const double k = std::min(target.width() / b.width, target.height() / b.height);
    painter.save();
    SetQualityHints(painter);
    painter.scale(k, k);
    painter.translate((target.width() / k - b.width) / 2 + target.left() / k - b.x,
                      (target.height() / k - b.height) / 2 + target.top() / k - b.y);
    DrawWholeModel(painter, canvas);
    painter.restore();
    return true;
}

// A known ending of the name decides, whatever the filter says. Otherwise the filter entry does,
// and its ending is appended to `path`, so the caller must go on with the changed name: "plan.v2"
// with entry 2 becomes "plan.v2.bmp".
ModelPictureFormat ExportFormatForName(QString& path, int filterEntry)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"jpg")
        return ModelPictureFormat::Jpeg;
    if (suffix == u"bmp")
        return ModelPictureFormat::Bmp;
    if (suffix == u"svg")
        return ModelPictureFormat::Svg;
    const ModelPictureFormat format = filterEntry == 2   ? ModelPictureFormat::Bmp
                                      : filterEntry == 3 ? ModelPictureFormat::Svg
                                                         : ModelPictureFormat::Jpeg;
    path += format == ModelPictureFormat::Bmp   ? QStringLiteral(".bmp")
            : format == ModelPictureFormat::Svg ? QStringLiteral(".svg")
                                                : QStringLiteral(".jpg");
    return format;
}

// Keeps the raster picture within kMaxExportPixels. The factor applies to both sides, hence the
// square root: bounds that would give four times the allowed pixels get half the usual factor. The
// product is formed in double, so large bounds do not overflow.
double ExportFactor(const ModelRect& bounds)
{
    const double pixels = double(bounds.width) * bounds.height * kExportFactor * kExportFactor;
    if (pixels <= kMaxExportPixels)
        return kExportFactor;
    return kExportFactor * std::sqrt(kMaxExportPixels / pixels);
}

QImage RenderModelPicture(ModelerCanvasCore& canvas, double factor)
{
    LayoutModel(canvas.EditModel());
    const ModelRect b = canvas.GetModelBounds();
    if (b.IsEmpty())
        return {};
    // A narrow model times a small factor could round to 0, which would give a null image, so each
    // side is at least 1 pixel.
    const QSize size(std::max(1, int(std::lround(b.width * factor))), std::max(1, int(std::lround(b.height * factor))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image is null when its memory could not be had. The caller gets the same null result as
    // for an empty model and has to rule that case out beforehand, as ExportModelPicture does.
    if (image.isNull())
        return {};
    // Worked out once here and shared by the strips, which then neither look up objects nor
    // measure link labels.
    const std::vector<ModelLinkEnds> ends = ComputeLinkEnds(canvas);
    PaintImageInStrips(image, ItemCount(canvas), [&](QPainter& painter, const QRect& strip) {
        const QRect area = strip.isValid() ? strip : image.rect();
        painter.fillRect(area, Qt::white);
        SetQualityHints(painter);
        painter.scale(factor, factor);
        painter.translate(-b.x, -b.y);
        // Maps the strip's pixels back to the model, the inverse of the transform above: with
        // factor 2 and b.y = 10, a strip starting at pixel 100 starts at model y = 60.
        const QRectF visible(area.x() / factor + b.x, area.y() / factor + b.y, area.width() / factor,
                             area.height() / factor);
        DrawWholeModel(painter, canvas, strip.isValid() ? &visible : nullptr, &ends);
    });
    return image;
}

ModelExportResult ExportModelPicture(ModelerCanvasCore& canvas, const QString& path, ModelPictureFormat format,
                                     QString* error)
{
    LayoutModel(canvas.EditModel());
    const ModelRect b = canvas.GetModelBounds();
    if (b.IsEmpty())
        return ModelExportResult::EmptyModel;
    QString reason;
    // Reads `reason` when called, so it has to be set before. `error` may be null, and it is
    // written only when writing failed, not for an empty model.
    const auto failed = [&error, &reason] {
        if (error)
            *error = reason;
        return ModelExportResult::WriteFailed;
    };
    if (format != ModelPictureFormat::Svg) {
        const QImage image = RenderModelPicture(canvas, ExportFactor(b));
        if (image.isNull()) {
            // The picture's memory was not to be had.
            reason = QString::fromLocal8Bit(std::strerror(ENOMEM));
            return failed();
        }
        const QString mime = format == ModelPictureFormat::Jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/bmp");
        return WriteImageFile(image, path, mime, format == ModelPictureFormat::Jpeg ? 100 : -1, reason)
                   ? ModelExportResult::Written
                   : failed();
    }
    CompleteSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
        return failed();
    }
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        // A vector picture has no pixels to limit, so it takes the full factor, where the raster
        // formats go through ExportFactor.
        const QSize size(int(std::ceil(b.width * kExportFactor)), int(std::ceil(b.height * kExportFactor)));
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        QPainter painter;
        if (!painter.begin(&svg)) {
            file.cancelWriting();
            return failed();
        }
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        SetQualityHints(painter);
        painter.scale(kExportFactor, kExportFactor);
        painter.translate(-b.x, -b.y);
        DrawWholeModel(painter, canvas);
        // The painter must end, and the generator go out of scope, before the commit below, so
        // that the drawing has been written to the file by then.
        painter.end();
    }
    // Success is reported only after the commit went through; until then a failure while writing
    // can still show up here.
    if (file.CommitComplete())
        return ModelExportResult::Written;
    reason = file.errorString();
    return failed();
}
