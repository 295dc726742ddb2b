// Drawing of models without a window: label wrapping and layout, the scene
// in the canvas's order (screenshots at scale 1 and 2, hidden layers, the
// grid) and the picture exports.
#include "visual/canvasrecorder.h"
#include "common/screenshots.h"

#include "visual/modeldrawing.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

using visualtest::LinkBetween;

namespace {

// Ten pixels a character at size 10, twelve a line: sizes that do not
// depend on the fonts.
class FixedMeasurer : public ModelTextMeasurer {
public:
    // The width is that of the longest line and the height counts the lines: "aa bb\r\ncc" at size
    // 10 is 5 * 10 = 50 wide and 2 * 12 = 24 high. A line break at the end counts as one more,
    // empty line.
    QSizeF Measure(const QString& text, const QString&, float size) const override
    {
        // A default QSizeF is -1 by -1, so an empty text counts as narrower than even a maximum of
        // 0.
        if (text.isEmpty())
            return {};
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        qsizetype widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, line.size());
        return {double(widest) * size, 1.2 * size * double(lines.size())};
    }
};

class MeasuredTest : public ::testing::Test {
protected:
    // The measurer is global to the drawing code. Setting it in the constructor puts it in place
    // before the members and SetUp of a derived fixture, and the destructor takes it back while
    // m_measurer still exists.
    MeasuredTest() { SetTextMeasurer(&m_measurer); }
    ~MeasuredTest() override { SetTextMeasurer(nullptr); }

private:
    FixedMeasurer m_measurer;
};

using Wrapping = MeasuredTest;
using Layout = MeasuredTest;

ModelObject Object(qint32 id, ModelRect rect)
{
    ModelObject o;
    o.Id = id;
    o.Rect = rect;
    return o;
}

QString ReferencePath(const char* name)
{
    return QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/%1.png").arg(QLatin1String(name));
}

}  // namespace

TEST_F(Wrapping, LabelsBreakAtTheLastBlankThatMakesTheLineFit)
{
    // At ten pixels a character "aa bb cc" is 80 wide. At 60 the head "aa bb" (50) fits; at 30 it
    // has to shrink to "aa" (20). A label wrapped by paragraphs ends with a line break after the
    // last one as well, while a label that fits comes back unchanged.
    const struct {
        const char* label;
        float maxWidth;
        const char* expected;
    } cases[] = {
        {"aa bb cc", 80, "aa bb cc"},              // narrower than the maximum
        {"aa bb cc", 60, "aa bb\r\ncc"},           // the first line takes what fits
        {"aa bb cc", 30, "aa\r\nbb\r\ncc"},
        {"abcdefgh ij", 30, "abcdefgh\r\nij"},     // a long word keeps its own line
        {"aa bb\r\ncc dd ee", 60, "aa bb\r\ncc dd\r\nee\r\n"},  // paragraphs wrap one by one
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrapLabel(QString::fromLatin1(c.label), QStringLiteral("Verdana"), 10, c.maxWidth),
                  QString::fromLatin1(c.expected))
            << c.label << " at " << c.maxWidth;
    }
}

namespace {

// Each character its own width (from 3 to 17 pixels at size 10), so that
// where a line is cut depends on which characters it holds.
class VaryingMeasurer : public ModelTextMeasurer {
public:
    // At size 10 a blank (code 32) is 3 + 32 % 15 = 5 wide and 'a' (code 97) is 3 + 97 % 15 = 10,
    // so two lines of the same length can differ in width.
    QSizeF Measure(const QString& text, const QString&, float size) const override
    {
        if (text.isEmpty())
            return {};
        double widest = 0;
        qsizetype lines = 0;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            double width = 0;
            for (const QChar c : line)
                width += (3 + c.unicode() % 15) * size / 10;
            widest = std::max(widest, width);
            ++lines;
        }
        return {widest, 1.2 * size * double(lines)};
    }
};

// The wrapping as it was first written, kept to compare with: it cut the
// paragraph at its last blanks until the head fitted and wrapped the rest
// again (quadratic in the label's length, recursive per line).
QString ReferenceParagraph(const QString& paragraph, float maxWidth)
{
    QString head = paragraph;
    QString rest;
    // With "aa bb cc" at 30 and ten pixels a character, the head shrinks from 80 to 50 to 20 while
    // the rest grows to " cc" and then " bb cc". The result is "aa", a line break and the wrapped
    // "bb cc".
    while (GetTextMeasurer().Measure(head, QStringLiteral("Verdana"), 10).width() > maxWidth) {
        const qsizetype blank = head.lastIndexOf(u' ');
        // -1 means that no blank is left, 0 that it stands at the very front, where a cut would
        // leave an empty line before the word. Either way a word that is too wide stays whole.
        if (blank <= 0)
            break;
        rest.prepend(head.mid(blank));
        head.truncate(blank);
    }
    if (rest.isEmpty())
        return head;
    // The head holds at least one character here, so the rest is shorter than the paragraph and
    // the recursion ends. Trimming takes off tabs and no-break spaces too, not just the blank of
    // the cut.
    return head + QStringLiteral("\r\n") + ReferenceParagraph(rest.trimmed(), maxWidth);
}

QString ReferenceLabel(const QString& label, float maxWidth)
{
    if (label.isEmpty() || GetTextMeasurer().Measure(label, QStringLiteral("Verdana"), 10).width() <= maxWidth)
        return label;
    if (!label.contains(QStringLiteral("\r\n")))
        return ReferenceParagraph(label, maxWidth);
    QString wrapped;
    for (const QString& paragraph : label.split(QStringLiteral("\r\n")))
        wrapped += ReferenceParagraph(paragraph, maxWidth) + QStringLiteral("\r\n");
    return wrapped;
}

}  // namespace

TEST(WrappingAsBefore, RandomLabelsWrapAsTheFirstWrappingDid)
{
    FixedMeasurer fixed;
    VaryingMeasurer varying;
    // The generator's sequence is fixed by the standard, so seed 77 gives the same labels in every
    // run. It runs on from one measurer to the next, which gives the second 3000 labels of its
    // own.
    std::mt19937 random(77);
    // A line is cut at blanks alone, but what is trimmed after the cut includes tabs and no-break
    // spaces. Runs of mixed white space bring out a wrapping that treats the two alike.
    const QString pieces[] = {QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t"),
                              QStringLiteral("\r\n"), QStringLiteral("\u00A0"), QStringLiteral(" \t ")};
    for (const ModelTextMeasurer* measurer : {static_cast<const ModelTextMeasurer*>(&fixed),
                                              static_cast<const ModelTextMeasurer*>(&varying)}) {
        SetTextMeasurer(measurer);
        for (int round = 0; round < 3000; ++round) {
            QString label;
            const int words = int(random() % 14);
            for (int w = 0; w < words; ++w) {
                // One separator in three is taken from the pieces, otherwise it is a blank; about
                // half of the labels have none before the first word. Words of no letters,
                // possible with random() % 12, leave two separators next to each other.
                if (random() % 3 == 0)
                    label += pieces[random() % std::size(pieces)];
                else if (w > 0 || random() % 4 == 0)
                    label += u' ';
                const int letters = int(random() % 12);
                for (int l = 0; l < letters; ++l)
                    label += QChar(u'a' + int(random() % 26));
            }
            const float maxWidth = float(random() % 200);
            EXPECT_EQ(WrapLabel(label, QStringLiteral("Verdana"), 10, maxWidth), ReferenceLabel(label, maxWidth))
                << label.toStdString() << " at " << maxWidth;
        }
    }
    // Both measurers are local, so the global pointer has to be cleared before they go. The checks
    // in the loop are EXPECTs, which do not leave the test early.
    SetTextMeasurer(nullptr);
}

TEST_F(Layout, BoundsFollowSymbolLabelAndMargins)
{
    // A 30 x 30 symbol has a shadow of 3.33.
    ModelObject plain = Object(1, {0, 0, 30, 30});
    EXPECT_NEAR(ShadowSize(plain), 3.333, 0.001);

    // Without symbol and label: the symbol grown by 2.
    ModelObject hidden = Object(1, {10, 20, 30, 30});
    hidden.ShowSymbol = false;
    LayoutObject(hidden);
    EXPECT_EQ(hidden.Bounds, (ModelRect{8, 18, 34, 34}));
    EXPECT_FALSE(hidden.LabelLaidOut);
    EXPECT_FALSE(hidden.NeedsLayout);

    // A label wider than the symbol widens the bounds to it.
    ModelObject wide = Object(1, {0, 0, 30, 30});
    wide.Label = QStringLiteral("abcdef");   // 60 wide, 12 high
    LayoutObject(wide);
    const float s = 30.0f / 9;
    EXPECT_TRUE(wide.LabelLaidOut);
    // The label is centred under the symbol: the middle is 30 / 2 = 15 and half the label 60 / 2 =
    // 30, which gives -15. The bounds then add 2 on both sides: x is -17 and the width 64.
    EXPECT_FLOAT_EQ(wide.LabelRect.x, 15 - 30);
    EXPECT_FLOAT_EQ(wide.LabelRect.y, 30 - 4 + 1 + s / 4 + 3);
    EXPECT_FLOAT_EQ(wide.LabelRect.width, 60);
    EXPECT_FLOAT_EQ(wide.Bounds.x, -15 - 2);
    EXPECT_FLOAT_EQ(wide.Bounds.width, 60 + 4);
    EXPECT_GE(wide.Bounds.Bottom(), wide.LabelRect.Bottom());

    // A narrow label: the symbol grown by two thirds of the border.
    ModelObject narrow = Object(1, {0, 0, 90, 90});
    narrow.Label = QStringLiteral("ab");
    // Two thirds of 3 is 2, so the bounds run from -2 to 92. The label, 20 wide, lies inside that
    // width and does not change it.
    narrow.BorderWidth = 3;
    LayoutObject(narrow);
    EXPECT_FLOAT_EQ(narrow.Bounds.x, -2);
    EXPECT_FLOAT_EQ(narrow.Bounds.width, 94);

    // Without symbol the label moves up to the top of the symbol.
    ModelObject textOnly = Object(1, {0, 50, 30, 30});
    textOnly.ShowSymbol = false;
    textOnly.Label = QStringLiteral("a");
    LayoutObject(textOnly);
    EXPECT_FLOAT_EQ(textOnly.LabelRect.y, 50);
    EXPECT_FLOAT_EQ(textOnly.Bounds.y, 48);
}

TEST_F(Layout, APictureNarrowerThanTheSymbolCentresTheBounds)
{
    ModelObject o = Object(1, {0, 0, 100, 100});
    o.Picture = QImage(50, 100, QImage::Format_RGB32);
    LayoutObject(o);
    // 50 x 100 drawn, moved right by 25, then grown by 2.
    EXPECT_EQ(o.Bounds, (ModelRect{23, -2, 54, 104}));
    // The copy brings along the bounds just computed, so the value below also shows that
    // LayoutObject works them out anew. A background keeps its picture at the left edge instead of
    // centring it: -2, not 23.
    ModelObject background = o;
    background.IsBackground = true;
    LayoutObject(background);
    EXPECT_EQ(background.Bounds, (ModelRect{-2, -2, 54, 104}));
}

// ---------------------------------------------------------------------------
// The scene

namespace {

class Scene : public MeasuredTest {
protected:
    void SetUp() override
    {
        core.Attach(nullptr, &view, false, false);
        core.SetViewportSize(size);
    }
    // Ids count up from 1, so the object with id n is at index n - 1 as long as nothing is
    // removed. The reference points into the objects' container: use it before the next Add, whose
    // push_back may move the elements.
    ModelObject& Add(qint32 shape, ModelRect rect, const char* label = "")
    {
        ModelObject o = Object(++core.EditModel().LastObjectId, rect);
        o.Shape = shape;
        o.Label = QString::fromLatin1(label);
        core.Objects().push_back(o);
        return core.Objects().back();
    }
    QImage Paint(ModelSceneState state = {})
    {
        // QImage leaves its pixels uninitialised here, so the background the tests compare with
        // has to come from the scene's own painting.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        PaintModelScene(painter, core, size, state);
        painter.end();
        return image;
    }

    // Every shape, labels with boxes and shadows, a picture, framed objects,
    // dashed and labelled links with their arrows, a hidden layer.
    void BuildShowcase()
    {
        // Fourteen shapes in two rows of seven, 64 apart across and 90 down. Shape s gets id s +
        // 1; the picture follows as 15 and the hidden object as 16, which the links below count
        // on.
        for (qint32 shape = 0; shape <= 13; ++shape) {
            ModelObject& o = Add(shape, {float(20 + (shape % 7) * 64), float(20 + (shape / 7) * 90), 40, 40});
            o.Label = QStringLiteral("S%1").arg(shape);
            o.FillColor = 0xFFE0F0FF;
            o.BorderColor = shape % 2 ? 0xFF0000C4 : 0xFF008000;
            o.SymbolShadow = shape % 3 == 0;
            o.LabelBox = shape % 4 == 1;
            o.LabelShadow = shape % 4 == 1;
            o.Framed = shape == 12;
        }
        ModelObject& picture = Add(ModelShape::Ellipse, {30, 200, 60, 40}, "pic");
        picture.Picture = QImage(30, 40, QImage::Format_RGB32);
        picture.Picture.fill(QColor(200, 80, 40));
        ModelContent& model = core.EditModel();
        model.Layers.push_back({1, QStringLiteral("hidden"), false});
        ModelObject& hidden = Add(ModelShape::Rectangle, {400, 220, 40, 40}, "hidden");
        hidden.LayerId = 1;
        hidden.FillColor = 0xFFFF0000;
        const struct {
            qint32 from, to, arrows, dash, width;
            const char* label;
        } links[] = {
            {1, 2, LinkArrows::AtTarget, LinkDash::Solid, 1, ""},
            {2, 3, LinkArrows::AtBothEnds, LinkDash::Dashed, 2, "both"},
            {3, 4, LinkArrows::AtSource, LinkDash::Dotted, 3, ""},
            {8, 10, LinkArrows::None, LinkDash::Solid, 1, "plain"},
            {9, 16, LinkArrows::AtTarget, LinkDash::Solid, 1, ""},   // to the hidden object
        };
        for (const auto& l : links) {
            ModelLink link = LinkBetween(l.from, l.to);
            link.Arrows = l.arrows;
            link.DashStyle = l.dash;
            link.Width = l.width;
            link.Label = QString::fromLatin1(l.label);
            link.LabelFramed = l.label[0] == 'b';
            core.Links().push_back(link);
        }
        // Ids 6 and 7, which have no links in the showcase. They stay selected in the scenes built
        // on this one, so a selection made there comes on top of them.
        core.Objects()[5].Selected = true;
        core.Objects()[6].Selected = true;
    }

    QSize size{480, 320};
    // Declared before the core, so the recorder outlives the core that it is attached to.
    visualtest::CanvasRecorder view;
    ModelerCanvasCore core;
};

bool HasColour(const QImage& image, QRgb colour)
{
    // Alpha is masked off and the match is exact, so edge pixels blended by antialiasing do not
    // count: some pixel has to carry the plain colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

}  // namespace

TEST_F(Scene, ShowcaseMatchesItsPicturesAtScaleOneAndTwo)
{
    BuildShowcase();
    ModelSceneState state;
    state.grid = true;
    EXPECT_TRUE(testutil::MatchesReferenceImage(Paint(state), ReferencePath("showcase_scale1")));
    core.EditModel().Scale = 2;
    core.EditModel().OriginX = -10;
    core.EditModel().OriginY = -5;
    EXPECT_TRUE(testutil::MatchesReferenceImage(Paint(state), ReferencePath("showcase_scale2")));
}

TEST_F(Scene, AHiddenLayerPaintsNeitherItsObjectsNorTheirLinks)
{
    Add(ModelShape::Rectangle, {20, 20, 40, 40}).FillColor = 0xFF00FF00;
    ModelObject& hidden = Add(ModelShape::Rectangle, {200, 20, 40, 40});
    hidden.FillColor = 0xFFFF0000;
    hidden.LayerId = 1;
    ModelLink link = LinkBetween(1, 2);
    link.LineColor = 0xFF0000FF;
    link.Width = 3;
    core.Links().push_back(link);
    core.EditModel().Layers.push_back({1, QStringLiteral("L"), true});
    // Painted once with the layer shown: if red and blue were not there first, their absence
    // afterwards would prove nothing.
    QImage shown = Paint();
    EXPECT_TRUE(HasColour(shown, 0xFF0000));
    EXPECT_TRUE(HasColour(shown, 0x0000FF));
    core.SetLayerVisible(1, false);
    QImage painted = Paint();
    EXPECT_TRUE(HasColour(painted, 0x00FF00));
    EXPECT_FALSE(HasColour(painted, 0xFF0000));
    EXPECT_FALSE(HasColour(painted, 0x0000FF));
}

TEST_F(Scene, GridPointsStayOnePixelAtAnyScale)
{
    for (const float scale : {1.0f, 2.0f}) {
        core.EditModel().Scale = scale;
        ModelSceneState state;
        state.grid = true;
        const QImage image = Paint(state);
        // Grid points are 15 units apart: 15 or 30 pixels, each one pixel alone.
        const int step = int(15 * scale);
        // At scale 2 a point that grew with the scale would also cover the pixels to its right and
        // below; the two checks after this one rule that out.
        EXPECT_EQ(image.pixel(step, step) & 0xFFFFFF, 0xC4C4C4u) << scale;
        EXPECT_EQ(image.pixel(step + 1, step) & 0xFFFFFF, 0xFFFFFFu) << scale;
        EXPECT_EQ(image.pixel(step, step + 1) & 0xFFFFFF, 0xFFFFFFu) << scale;
    }
}

TEST_F(Scene, SelectedLinksAndArrowHeadsAreDrawnWhereAsked)
{
    Add(ModelShape::Rectangle, {0, 100, 30, 30});
    Add(ModelShape::Rectangle, {300, 100, 30, 30});
    ModelLink link = LinkBetween(1, 2);
    link.LineColor = 0xFF00C000;
    link.Width = 4;
    core.Links().push_back(link);
    // The line runs at y 115 from x 31.5 to 298.5; heads of this width are
    // 28 long and 20 wide, so 20 from each end a head is 14 across.
    const auto headWidth = [&](double x) {
        // Counts the painted pixels of one column between y 95 and 135. The line alone takes about
        // 4, a head at 20 from its tip 20 / 28 * 20 = 14, so a limit of 8 tells them apart.
        const QImage image = Paint();
        int painted = 0;
        for (int y = 95; y < 136; ++y)
            painted += (image.pixel(int(x), y) & 0xFFFFFF) != 0xFFFFFF;
        return painted;
    };
    const struct {
        qint32 arrows;
        bool atSource;
        bool atTarget;
    } cases[] = {
        {LinkArrows::None, false, false},
        {LinkArrows::AtTarget, false, true},
        {LinkArrows::AtBothEnds, true, true},
        {LinkArrows::AtSource, true, false},
    };
    for (const auto& c : cases) {
        core.Links()[0].Arrows = c.arrows;
        EXPECT_EQ(headWidth(51.5) > 8, c.atSource) << c.arrows;
        EXPECT_EQ(headWidth(278.5) > 8, c.atTarget) << c.arrows;
    }
    core.Links()[0].Selected = true;
    EXPECT_TRUE(HasColour(Paint(), 0x0000FF));
}

// ---------------------------------------------------------------------------
// Strips painted on helper threads

namespace {

// Helper threads of the painting for as long as it lives.
class PaintHelpers {
public:
    // The helper count is global. The destructor sets it to -1 and not to the count found before,
    // so two of these must not overlap: the end of one would undo the other.
    explicit PaintHelpers(int helpers) { SetModelPaintHelpers(helpers); }
    ~PaintHelpers() { SetModelPaintHelpers(-1); }
};

// The largest channel difference, and how many pixels differ by more than
// a few steps.
struct Difference {
    int largest = 0;
    qsizetype visible = 0;
};

// The loops follow the size of a, so b must be at least as large. Alpha is left out, and a pixel
// counts as visible from a channel difference of 9.
Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int delta = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            d.largest = std::max(d.largest, delta);
            d.visible += delta > 8;
        }
    }
    return d;
}

qsizetype NonWhite(const QImage& image)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return count;
}

class Strips : public Scene {
protected:
    // The showcase under a crowd of labelled, dashed and arrowed links
    // between a lattice of objects, so that strips cut through all of them.
    void BuildCrowd()
    {
        BuildShowcase();
        // The showcase takes ids 1 to 16, so the crowd starts at id 17 and index 16. The object
        // labelled c4 has id 21 and index 20, the first one that the tests below select.
        const qint32 first = core.EditModel().LastObjectId + 1;
        for (int i = 0; i < 48; ++i) {
            ModelObject& o = Add(i % 14, {float(10 + (i % 8) * 58), float(10 + (i / 8) * 50), 30, 24});
            o.Label = QStringLiteral("c%1").arg(i);
            o.SymbolShadow = i % 5 == 0;
            o.LabelBox = i % 3 == 0;
        }
        for (int i = 0; i < 90; ++i) {
            // Link 0 runs from 17 to 22. Since 7 and 13 share no factor with 48, the first 48
            // links start once at each crowd object and end once at each. No link returns to its
            // own start: the offsets differ by 6 * i + 5, which is odd and so not a multiple of
            // 48.
            ModelLink link = LinkBetween(first + (i * 7) % 48, first + (i * 13 + 5) % 48);
            link.Arrows = i % 4;
            link.DashStyle = i % 3;
            link.Width = 1 + i % 3;
            link.LineColor = i % 2 ? 0xFF303030 : 0xFF0060C0;
            if (i % 5 == 0)
                link.Label = QStringLiteral("l%1").arg(i);
            core.Links().push_back(link);
        }
    }
    QImage PaintInto(int helpers, const ModelSceneState& state = {})
    {
        const PaintHelpers threads(helpers);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        PaintModelSceneInto(image, core, size, state);
        return image;
    }
    // The scene without the selection, as a drag keeps it.
    QImage Still()
    {
        ModelSceneState state;
        state.withoutSelection = true;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        PaintModelSceneInto(image, core, size, state);
        return image;
    }
    // A whole frame of the moving selection over the still part.
    QImage Frame(const QImage& still, const ModelSceneState& state = {})
    {
        // The area passed is the whole image, which matters because the new frame is
        // uninitialised: the still part has to be laid under the selection everywhere.
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        PaintMovingSelectionInto(frame, still, core, state, QRect(QPoint(0, 0), size));
        return frame;
    }
    QImage MovingFrame(int helpers)
    {
        const PaintHelpers threads(helpers);
        return Frame(Still());
    }
};

}  // namespace

TEST_F(Strips, HelperThreadsPaintTheSceneAsOnePainterDoes)
{
    BuildCrowd();
    ModelSceneState state;
    state.grid = true;
    for (const float scale : {0.5f, 1.0f, 2.0f}) {
        core.EditModel().Scale = scale;
        const QImage one = PaintInto(0, state);
        // The crowd reaches the last strip.
        EXPECT_GT(NonWhite(one.copy(0, size.height() - 40, size.width(), 40)), 100) << scale;
        // Two paintings by one painter must not differ at all, so a difference found below comes
        // from the strips.
        const QImage oneAgain = PaintInto(0, state);
        EXPECT_EQ(Compare(one, oneAgain).largest, 0) << scale;
        // A line cut at a strip's edge is antialiased a step or two apart;
        // nothing a viewer could tell.
        const Difference d = Compare(one, PaintInto(3, state));
        EXPECT_LE(d.largest, 40) << scale;
        EXPECT_LE(d.visible, one.width() * one.height() / 200) << scale;
    }
}

TEST_F(Strips, HelperThreadsPaintAMovingSelectionAsOnePainterDoes)
{
    BuildCrowd();
    // These come on top of indices 5 and 6 from the showcase and, unlike those, have links that
    // move with them.
    for (const qsizetype i : {20, 21, 30, 44, 50})
        core.Objects()[size_t(i)].Selected = true;
    core.MoveSelection(13, 7);
    const QImage one = MovingFrame(0);
    // The moved selection's marks are in the frame.
    EXPECT_TRUE(HasColour(one, 0x0000FF));
    const Difference d = Compare(one, MovingFrame(3));
    EXPECT_LE(d.largest, 40);
    EXPECT_LE(d.visible, one.width() * one.height() / 200);
}

TEST_F(Strips, AMovingFramePaintedWhereTheSelectionWasAndIsLeavesNoTrail)
{
    BuildCrowd();
    for (const qsizetype i : {20, 21, 28})
        core.Objects()[size_t(i)].Selected = true;
    ModelSceneState stillState;
    stillState.withoutSelection = true;
    QImage still(size, QImage::Format_ARGB32_Premultiplied);
    // The still part is painted once and serves all the moves: what moves is not in it, so it
    // stays valid.
    PaintModelSceneInto(still, core, size, stillState);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    PaintMovingSelectionInto(frame, still, core, {}, QRect(QPoint(0, 0), size));
    QRegion before = MovingSelectionArea(core);
    // A few links of three neighbours: the area follows them closely.
    EXPECT_GT(before.rectCount(), 3);
    EXPECT_LT(qint64(before.boundingRect().width()) * before.boundingRect().height(),
              qint64(size.width()) * size.height());
    // The steps add up. The last one is zero: the area is painted again in place, and translucent
    // edges must not build up.
    for (const QPointF step : {QPointF(13, 7), QPointF(-40, 25), QPointF(0, 0)}) {
        core.MoveSelection(float(step.x()), float(step.y()));
        const QRegion now = MovingSelectionArea(core);
        // The old area is needed to bring the still part back and the new one to draw the
        // selection. With just one of them the frame would keep a trail or miss a piece.
        PaintMovingSelectionInto(frame, still, core, {}, before | now);
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        PaintMovingSelectionInto(whole, still, core, {}, QRect(QPoint(0, 0), size));
        const Difference d = Compare(frame, whole);
        EXPECT_LE(d.largest, 40) << step.x();
        EXPECT_LE(d.visible, frame.width() * frame.height() / 500) << step.x();
        // Nothing of the selection is left where it was.
        for (const QRect& r : before.subtracted(now))
            EXPECT_EQ(Compare(frame.copy(r), still.copy(r)).visible, 0) << step.x();
        before = now;
    }
}

TEST_F(Strips, AMoveByWholePixelsPlacesTheKeptPictureOfTheSelection)
{
    BuildCrowd();
    for (const qsizetype i : {20, 21, 30, 44, 50})
        core.Objects()[size_t(i)].Selected = true;
    for (const float scale : {1.0f, 2.0f, 0.5f}) {
        core.EditModel().Scale = scale;
        const QImage still = Still();
        // The layer pictures the selection where it stands now. Later moves place that picture
        // instead of drawing the objects again, as long as the state points to the layer.
        const MovingSelectionLayer layer = PrepareMovingSelection(core, {}, true);
        ASSERT_FALSE(layer.picture.isNull()) << scale;
        // The links of the five with their ends shown, in the model's order.
        EXPECT_GT(layer.links.size(), 5u);
        EXPECT_TRUE(std::is_sorted(layer.links.begin(), layer.links.end(),
                                   [](const auto& a, const auto& b) { return a.index < b.index; }));
        ModelSceneState kept;
        kept.movingLayer = &layer;
        // Moves by whole pixels at this scale.
        QPointF total;
        for (const QPointF pixels : {QPointF(13, 7), QPointF(-40, 25), QPointF(27, -18)}) {
            // The move is given in model units: 13 pixels are 6.5 units at scale 2 and 26 at scale
            // 0.5. Such halves and whole numbers are exact as float, so the shift stays a whole
            // number of pixels.
            core.MoveSelection(float(pixels.x() / scale), float(pixels.y() / scale));
            total += pixels;
            const QImage placed = Frame(still, kept);
            // Antialiased edges over transparency, then over the still part,
            // round a step apart at most.
            const Difference d = Compare(placed, Frame(still));
            EXPECT_LE(d.largest, 1) << scale << " " << pixels.x();
            EXPECT_EQ(d.visible, 0) << scale << " " << pixels.x();
            // The marks moved along.
            EXPECT_TRUE(HasColour(placed, 0x0000FF));
        }
        // The three moves add up to (0, 14) pixels; undoing them lets the next scale start from
        // the same place.
        core.MoveSelection(float(-total.x() / scale), float(-total.y() / scale));
    }
}

TEST_F(Strips, TheKeptPictureServesOnlyMovesByWholePixels)
{
    BuildCrowd();
    for (const qsizetype i : {20, 21, 30})
        core.Objects()[size_t(i)].Selected = true;
    const QImage still = Still();
    MovingSelectionLayer layer = PrepareMovingSelection(core, {}, true);
    ASSERT_FALSE(layer.picture.isNull());
    // A picture that shows whether it was placed.
    layer.picture.fill(QColor(1, 254, 3));
    ModelSceneState kept;
    kept.movingLayer = &layer;
    const struct {
        const char* what;
        std::function<void()> change;
        bool placed;
    } cases[] = {
        {"whole pixels", [&] { core.MoveSelection(9, -4); }, true},
        {"part of a pixel", [&] { core.MoveSelection(0.4f, 0); }, false},
        {"back to whole pixels", [&] { core.MoveSelection(0.6f, 0); }, true},
        {"zoomed", [&] { core.EditModel().Scale = 2; }, false},
        {"zoomed back", [&] { core.EditModel().Scale = 1; }, true},
        {"resized", [&] { core.ResizeSelection(6, 3); }, false},
    };
    // The cases build on each other: 9 units are whole pixels, 9.4 are not and 9.4 + 0.6 = 10 are
    // again. A picture made at scale 1 does not serve scale 2, but does once the scale is back.
    // Resizing comes last because nothing undoes it. The fill (1, 254, 3) is looked for as
    // 0x01FE03, so finding it means that the kept picture was placed.
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(HasColour(Frame(still, kept), 0x01FE03), c.placed) << c.what;
    }
    // Without its picture the layer still gives the selection's links.
    MovingSelectionLayer bare = PrepareMovingSelection(core, {}, false);
    EXPECT_TRUE(bare.picture.isNull());
    EXPECT_EQ(bare.links.size(), layer.links.size());
    kept.movingLayer = &bare;
    EXPECT_EQ(Compare(Frame(still, kept), Frame(still)).largest, 0);
}

// ---------------------------------------------------------------------------
// Exports

TEST(ModelExport, FormatsFollowTheExtensionOrTheFilter)
{
    // An extension of a known format wins over the filter, in upper or lower case, and the name
    // stays as it is. Otherwise the filter decides and its extension is appended: 1 is JPEG, 2
    // BMP, 3 SVG, and 7 falls back to JPEG. PNG is not among the known ones, so model.PNG becomes
    // model.PNG.jpg.
    const struct {
        const char* name;
        int filter;
        ModelPictureFormat format;
        const char* path;
    } cases[] = {
        {"/t/model", 2, ModelPictureFormat::Bmp, "/t/model.bmp"},
        {"/t/model.PNG", 1, ModelPictureFormat::Jpeg, "/t/model.PNG.jpg"},
        {"/t/model.SVG", 1, ModelPictureFormat::Svg, "/t/model.SVG"},
        {"/t/model.Jpg", 3, ModelPictureFormat::Jpeg, "/t/model.Jpg"},
        {"/t/model", 3, ModelPictureFormat::Svg, "/t/model.svg"},
        {"/t/model", 7, ModelPictureFormat::Jpeg, "/t/model.jpg"},
    };
    for (const auto& c : cases) {
        QString path = QString::fromLatin1(c.name);
        EXPECT_EQ(ExportFormatForName(path, c.filter), c.format) << c.name;
        EXPECT_EQ(path, QString::fromLatin1(c.path));
    }
}

TEST(ModelExport, TheFactorIsLoweredForHugeModels)
{
    EXPECT_DOUBLE_EQ(ExportFactor({0, 0, 200, 100}), 5.0);
    // At the factor 5 this would be 50000 x 50000, 2.5 billion pixels. The 1.0001 leaves room for
    // rounding in the lowered factor.
    const double factor = ExportFactor({0, 0, 10000, 10000});
    EXPECT_LT(factor, 5.0);
    EXPECT_LE(10000 * factor * 10000 * factor, kMaxExportPixels * 1.0001);
}

namespace {

class Export : public MeasuredTest {
protected:
    void SetUp() override { core.Attach(nullptr, &view, false, false); }
    // A free object without symbol or label: bounds 2 beyond its rectangle.
    void AddBox(ModelRect rect)
    {
        ModelObject o = Object(++core.EditModel().LastObjectId, rect);
        o.ShowSymbol = false;
        core.Objects().push_back(o);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    visualtest::CanvasRecorder view;
    ModelerCanvasCore core;
};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST_F(Export, ATwoHundredByHundredModelIsAThousandByFiveHundredJpegOnWhite)
{
    // The bounds reach 2 beyond the box, so the model covers {0, 0, 200, 100} and at factor 5 the
    // picture is 1000 x 500.
    AddBox({2, 2, 196, 96});
    ASSERT_EQ(ExportModelPicture(core, Path("m.jpg"), ModelPictureFormat::Jpeg), ModelExportResult::Written);
    QImageReader reader(Path("m.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(1000, 500));
    // JPEG is lossy, so the check leaves a few steps below 255. It also stores no transparency:
    // the white has to be painted.
    EXPECT_GT(qGray(image.pixel(500, 250)), 250);
    // Quality 100 keeps a flat white picture close to white everywhere.
    EXPECT_GT(qGray(image.pixel(0, 0)), 250);
    ASSERT_EQ(ExportModelPicture(core, Path("m.bmp"), ModelPictureFormat::Bmp), ModelExportResult::Written);
    EXPECT_EQ(QImageReader(Path("m.bmp")).format(), "bmp");
}

TEST_F(Export, TheSvgParsesAndShowsTheModel)
{
    ModelObject o = Object(1, {0, 0, 60, 60});
    o.Label = QStringLiteral("svg");
    core.Objects().push_back(o);
    ASSERT_EQ(ExportModelPicture(core, Path("m.svg"), ModelPictureFormat::Svg), ModelExportResult::Written);
    QSvgRenderer renderer(Path("m.svg"));
    ASSERT_TRUE(renderer.isValid());
    // The bounds are at least as wide as the symbol, so more than 4 times 60 shows that the SVG is
    // enlarged like the other pictures.
    EXPECT_GT(renderer.defaultSize().width(), 60 * 4);
    EXPECT_TRUE(Bytes(Path("m.svg")).contains("<svg"));
}

TEST_F(Export, AnEmptyModelOrAFailedWriteLeavesFilesAsTheyWere)
{
    QFile existing(Path("old.jpg"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old bytes");
    existing.close();
    // The format is passed in, so the extension in the name does not matter here. An empty model
    // has to be refused before the target is created or truncated, in all three formats.
    for (const ModelPictureFormat format : {ModelPictureFormat::Jpeg, ModelPictureFormat::Bmp, ModelPictureFormat::Svg}) {
        EXPECT_EQ(ExportModelPicture(core, Path("empty.jpg"), format), ModelExportResult::EmptyModel);
        EXPECT_FALSE(QFile::exists(Path("empty.jpg")));
        EXPECT_EQ(ExportModelPicture(core, Path("old.jpg"), format), ModelExportResult::EmptyModel);
    }
    EXPECT_EQ(Bytes(Path("old.jpg")), QByteArray("old bytes"));
    AddBox({0, 0, 20, 20});
    for (const ModelPictureFormat format : {ModelPictureFormat::Jpeg, ModelPictureFormat::Svg})
        EXPECT_EQ(ExportModelPicture(core, Path("missing/folder/m.jpg"), format), ModelExportResult::WriteFailed);
}

TEST_F(Export, HelperThreadsDrawThePictureAsOnePainterDoes)
{
    for (int i = 0; i < 12; ++i) {
        ModelObject o = Object(++core.EditModel().LastObjectId, {float(i % 4) * 50, float(i / 4) * 40, 30, 24});
        o.Shape = i % 14;
        o.Label = QStringLiteral("p%1").arg(i);
        core.Objects().push_back(o);
    }
    for (int i = 0; i < 12; ++i) {
        // Link 0 runs from 1 to 4. Both ends would meet where 4 * i + 3 is a multiple of 12, which
        // an odd number cannot be.
        ModelLink link = LinkBetween(1 + i, 1 + (i * 5 + 3) % 12);
        link.Arrows = i % 4;
        link.DashStyle = i % 3;
        link.Label = i % 3 ? QString() : QStringLiteral("link");
        core.Links().push_back(link);
    }
    QImage one;
    {
        // The block ends this setting before the next one begins, since the destructor resets the
        // global count.
        const PaintHelpers threads(0);
        one = RenderModelPicture(core, kExportFactor);
    }
    const PaintHelpers threads(3);
    const QImage strips = RenderModelPicture(core, kExportFactor);
    // Compare reads both pictures by the size of the first, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(strips.size(), one.size());
    const Difference d = Compare(one, strips);
    EXPECT_LE(d.largest, 40);
    EXPECT_LE(d.visible, one.width() * one.height() / 200);
}

TEST_F(Export, DrawModelIntoCentresTheModelAndRefusesAnEmptyOne)
{
    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_FALSE(DrawModelInto(painter, core, QRectF(0, 0, 300, 100)));
    ModelObject o = Object(1, {0, 0, 100, 100});
    o.Shape = ModelShape::Rectangle;
    o.FillColor = 0xFF0000FF;
    core.Objects().push_back(o);
    EXPECT_TRUE(DrawModelInto(painter, core, QRectF(0, 0, 300, 100)));
    painter.end();
    // The square model is centred in the 300 x 100 target and covers at most about x 100 to 200.
    // So (150, 50) lies in the blue fill and (20, 50) in the margin, which keeps the white the
    // image was filled with.
    EXPECT_EQ(image.pixel(150, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(20, 50) & 0xFFFFFF, 0xFFFFFFu);
}
