// The model canvas window offscreen: drawing links, moving a link's end,
// dragging, rubber-band selection, the wheel, panning, the scroll bars, the
// object menu, double clicks on linked files, and its screenshot.
#include "common/eventwait.h"
#include "common/screenshots.h"
#include "common/scriptedmessages.h"

#include "document/listnotifyinfo.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "store/storeids.h"
#include "visual/canvasrecorder.h"
#include "visual/modelercanvas.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Gives texts a size that depends only on their length, so layouts do not change with the fonts
// installed: five characters at size 10 measure 50 by 12. An empty text gets the default QSizeF,
// which Qt treats as invalid, rather than a zero width with a line's height.
class FixedMeasurer : public ModelTextMeasurer {
public:
    QSizeF Measure(const QString& text, const QString&, float size) const override
    {
        return text.isEmpty() ? QSizeF() : QSizeF(double(text.size()) * size, 1.2 * size);
    }
};

// Stands in for the window around the canvas and writes what it is asked into `log` as short
// strings, so a test can compare calls, their arguments and their order in one expectation.
class RecordingOwner : public IModelerCanvasOwner {
public:
    void Request(NotifyHead& record) override
    {
        // The code has to be checked before the cast: static_cast verifies nothing at run time,
        // and only these two requests are read as an IdListNotifyInfo. Other requests leave no
        // trace in the log.
        if (record.code == RequestCode::FollowItem || record.code == RequestCode::OpenItem) {
            const auto& info = static_cast<const IdListNotifyInfo&>(record);
            log.append(QStringLiteral("%1(%2,%3)")
                           .arg(record.code == RequestCode::FollowItem ? QStringLiteral("follow") : QStringLiteral("open"))
                           .arg(info.kind)
                           .arg(info.itemId));
        }
    }
    void RebuildMenuBar() override { ++rebuilds; }
    bool CanRunObjectCommand() const override { return true; }
    void RunObjectCommand(int command, const ModelObjectCommandTarget& target) override
    {
        // The order is command, topic, id, so command 20063 on the object with topic 8 and id 5
        // reads "command(20063,8,5)".
        log.append(QStringLiteral("command(%1,%2,%3)").arg(command).arg(target.topic).arg(target.refId));
    }

    QStringList log;
    int rebuilds = 0;
};

// Shows a fresh editable canvas for each test, with snapping off and text sizes fixed. The options
// and the text measurer are global, so SetUp changes them and TearDown puts them back; a test may
// switch snapping on without harming the next one.
class CanvasWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The option has to be defined before it can be read or saved below; a negative index
        // means that the definitions have not been built yet in this process.
        if (g_mapsOptions.FindIndex(MapsOption::SnapToGrid) < 0)
            BuildOptionDefinitions();
        savedSnap = g_mapsOptions.GetBool(MapsOption::SnapToGrid);
        // Without snapping, a drag moves objects by exactly the pointer's way, which the expected
        // rectangles count on. The grid tests switch it on again themselves.
        g_mapsOptions.SetBool(MapsOption::SnapToGrid, false);
        // Only the address is handed over, and the measurer is a member of this fixture, so it
        // must be withdrawn before the fixture is destroyed.
        SetTextMeasurer(&measurer);
        canvas = std::make_unique<ModelerCanvas>();
        canvas->resize(440, 340);
        canvas->Attach(nullptr, &owner, true, false);
        canvas->show();
        // Mouse events and grabs need a window that is really up. A fatal failure here keeps the
        // test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get(), testutil::kEventWaitMs));
    }
    void TearDown() override
    {
        // The canvas goes first, while the measurer and the owner it was given still exist; after
        // that the global pointer can be cleared.
        canvas.reset();
        SetTextMeasurer(nullptr);
        g_mapsOptions.SetBool(MapsOption::SnapToGrid, savedSnap);
    }
    // A symbol without label: its bounds lie 2 beyond the rectangle.
    ModelObject& Add(ModelRect rect, qint32 topic = 0, qint32 refId = 0)
    {
        // Appends an object under the next free id, so in a fresh model the objects get 1, 2, 3 in
        // the order of the calls, and the links in the tests rely on that. The returned reference
        // points into the model's container: use it before the next Add, which may move the
        // objects.
        ModelObject o;
        o.Id = ++canvas->Core().EditModel().LastObjectId;
        o.Rect = rect;
        o.Shape = ModelShape::Rectangle;
        o.RefTopic = topic;
        o.RefId = refId;
        canvas->Core().Objects().push_back(o);
        canvas->RenderNow();
        canvas->Redraw();
        return canvas->Core().Objects().back();
    }
    QWidget* View() const { return canvas->viewport(); }
    // Presses, moves in four equal steps and releases. Multiplying before dividing makes the last
    // step land exactly on `to`, so the release adds no movement of its own. The keys go only with
    // the press and the release, since QTest's mouseMove takes none.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(View(), Qt::LeftButton, keys, from);
        const int steps = 4;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(View(), from + (to - from) * i / steps);
        QTest::mouseRelease(View(), Qt::LeftButton, keys, to);
    }
    // One flag per object in the model's order, so a test compares the whole selection at once and
    // also notices an object selected by mistake.
    std::vector<bool> Selected() const
    {
        std::vector<bool> selected;
        for (const ModelObject& o : canvas->Core().Model().Objects)
            selected.push_back(o.Selected);
        return selected;
    }
    ModelerCanvasCore& Core() { return canvas->Core(); }

    bool savedSnap = false;
    FixedMeasurer measurer;
    RecordingOwner owner;
    std::unique_ptr<ModelerCanvas> canvas;
};

}  // namespace

TEST_F(CanvasWindow, DrawingALinkInConnectModeLinksTheTwoObjects)
{
    Add({20, 20, 40, 40});
    Add({200, 20, 40, 40});
    // The second argument is the kind of arrow that links drawn from now on receive; the check of
    // Arrows below depends on it.
    Core().SetModeAndRedraw(CanvasMode::Connect, LinkArrows::AtTarget);
    // From the middle of the first object (20..60) to the middle of the second (200..240). The
    // object under the press becomes the source, the one under the release the target.
    Drag({40, 40}, {220, 40});
    ASSERT_EQ(Core().Links().size(), 1u);
    EXPECT_EQ(Core().Links()[0].SourceId, 1);
    EXPECT_EQ(Core().Links()[0].TargetId, 2);
    EXPECT_EQ(Core().Links()[0].Arrows, LinkArrows::AtTarget);
    // Released over nothing, a drawn line links nothing; over the source neither.
    Drag({220, 40}, {300, 250});
    // (225,45) still lies inside the second object, so source and target would be the same.
    Drag({220, 40}, {225, 45});
    EXPECT_EQ(Core().Links().size(), 1u);
    // A link exists in either direction only once.
    Drag({220, 40}, {40, 40});
    EXPECT_EQ(Core().Links().size(), 1u);
    // A double click in connect mode does nothing.
    canvas->SetFollowLinks(true);
    // Links are being followed at this point, so it is connect mode that the empty log is checked
    // under.
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {40, 40});
    EXPECT_TRUE(owner.log.isEmpty());
}

TEST_F(CanvasWindow, APressNearALinksEndMovesThatEndToAThirdObject)
{
    Add({20, 20, 40, 40});
    Add({200, 20, 40, 40});
    Add({200, 200, 40, 40});
    // The link is put straight into the model, so this test does not depend on drawing one with
    // the mouse.
    Core().Links().push_back(ModelLink{});
    Core().Links()[0].SourceId = 1;
    Core().Links()[0].TargetId = 2;
    Core().SetModeAndRedraw(CanvasMode::Connect, LinkArrows::None);
    // The line runs at y 40 from x 61.5 to 198.5: near the target end.
    Drag({190, 40}, {220, 220});
    EXPECT_EQ(Core().Links()[0].SourceId, 1);
    // The press at x 190 was 8.5 from the target end at 198.5, and the release at (220,220) lies
    // inside the third object, 200..240 both ways.
    EXPECT_EQ(Core().Links()[0].TargetId, 3);
    // Near the source end the source moves.
    Core().Links()[0].TargetId = 2;
    // With the link back at 1 to 2, x 70 is 8.5 from the source end at 61.5, so this time the
    // other end is taken.
    Drag({70, 40}, {220, 220});
    EXPECT_EQ(Core().Links()[0].SourceId, 3);
    EXPECT_EQ(Core().Links()[0].TargetId, 2);
}

TEST_F(CanvasWindow, DraggingASelectionMovesItByThePointerOverTheScale)
{
    Add({20, 20, 40, 40});
    Add({100, 20, 40, 40});
    // The scale is written directly into the model, so the canvas has to be told to redraw.
    Core().EditModel().Scale = 2;
    canvas->Redraw();
    // At scale 2 the first object covers the window's (36..124, 36..124).
    Drag({80, 80}, {120, 100});
    // The pointer went 40 right and 20 down; divided by the scale of 2 that is 20 and 10 in the
    // model, from (20,20) to (40,30).
    EXPECT_EQ(Core().Objects()[0].Rect, (ModelRect{40, 30, 40, 40}));
    EXPECT_EQ(Core().Objects()[1].Rect, (ModelRect{100, 20, 40, 40}));
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false}));
    // Shift keeps the first selected; the move takes both along.
    Drag({240, 80}, {250, 80}, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, true}));
    // 10 pixels are 5 model units: 40 becomes 45 and 100 becomes 105. The press at (240,80) is
    // model point (120,40), inside the second object.
    EXPECT_EQ(Core().Objects()[0].Rect.x, 45);
    EXPECT_EQ(Core().Objects()[1].Rect.x, 105);
    // One undo goes back before the whole second drag.
    EXPECT_TRUE(Core().Undo());
    // The drag consisted of four moves, yet a single undo takes x from 45 back to 40 and not to a
    // place in between.
    EXPECT_EQ(Core().Objects()[0].Rect.x, 40);
}

TEST_F(CanvasWindow, AMovingSelectionIsPaintedWhereItIsNow)
{
    Add({20, 20, 40, 40}).FillColor = 0xFF00C000;
    Add({200, 20, 40, 40}).FillColor = 0xFFC00000;
    // The link joins the moving object to the still one, so its line changes with the drag as
    // well.
    Core().Links().push_back(ModelLink{});
    Core().Links()[0].SourceId = 1;
    Core().Links()[0].TargetId = 2;
    // The mask drops the alpha byte, so the expected values are plain RGB.
    const auto colourAt = [this](int x, int y) { return canvas->RenderedScene().pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(colourAt(40, 40), 0x00C000u);
    QTest::mousePress(View(), Qt::LeftButton, {}, {40, 40});
    QTest::mouseMove(View(), {40, 120});
    // The checked frame follows a second move, so anything left behind by an earlier position
    // would count as an error too.
    QTest::mouseMove(View(), {40, 160});
    // Mid-drag: the object is at its new place, its old place is empty, the
    // still object stays.
    EXPECT_EQ(colourAt(40, 160), 0x00C000u);
    EXPECT_EQ(colourAt(40, 40), 0xFFFFFFu);
    EXPECT_EQ(colourAt(220, 40), 0xC00000u);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, {40, 160});
    EXPECT_EQ(colourAt(40, 160), 0x00C000u);
    EXPECT_EQ(colourAt(40, 40), 0xFFFFFFu);
}

// Mid-drag the selection's marks and objects are a picture kept from the
// drag's first frame, moved by whole pixels: the frame looks as the scene
// drawn afresh there, and as the whole scene painted once it is dropped.
TEST_F(CanvasWindow, ADraggedSelectionLooksAsTheSceneDrawnWholeAtTheDrop)
{
    // Returns the largest difference in any red, green or blue channel over all pixels; alpha is
    // not compared. It walks the size of `a`, so `b` must be at least as large.
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        return largest;
    };
    for (const float scale : {1.0f, 2.0f}) {
        // The links below name objects 1, 2 and 3, so the reset has to start the numbering again
        // for the second scale.
        Core().EditModel().Reset();
        Core().EditModel().Scale = scale;
        ModelObject& moved = Add({20, 20, 30, 30});
        moved.Label = QStringLiteral("moved");
        moved.SymbolShadow = true;
        moved.LabelBox = true;
        moved.Selected = true;
        ModelObject& along = Add({80, 20, 30, 30});
        along.Shape = ModelShape::Ellipse;
        along.Selected = true;
        Add({20, 120, 30, 30}).FillColor = 0xFFC00000;
        // Both ends of this link are selected, so it travels with the selection unchanged. The
        // link from 1 to 3 has one still end and must be drawn anew as the drag goes on.
        ModelLink between = visualtest::LinkBetween(1, 2);
        between.Label = QStringLiteral("with");
        between.Arrows = LinkArrows::AtBothEnds;
        Core().Links().push_back(between);
        ModelLink stretched = visualtest::LinkBetween(1, 3);
        stretched.Arrows = LinkArrows::AtTarget;
        Core().Links().push_back(stretched);
        canvas->Redraw();
        // (35,35) is the middle of the first object in model units; converting it makes the press
        // hit that object at either scale.
        const QPoint start = Core().ModelToClient(35, 35).toPoint();
        QTest::mousePress(View(), Qt::LeftButton, Qt::ShiftModifier, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(View(), start + QPoint(10, 8) * step);
        const QPoint end = start + QPoint(40, 32);
        // Taken before the release, so this is the picture in the middle of the drag.
        const QImage dragged = canvas->RenderedScene();
        // The four steps add up to 40 and 32 pixels. At scale 1 the first object's x goes from 20
        // to 60, at scale 2 only to 40; the second's y goes to 52 or 36.
        EXPECT_FLOAT_EQ(Core().Objects()[0].Rect.x, 20 + 40 / scale) << scale;
        EXPECT_FLOAT_EQ(Core().Objects()[1].Rect.y, 20 + 32 / scale) << scale;
        // The same moment drawn afresh: the still part, the selection over it.
        const QSize size = dragged.size();
        ModelSceneState stillState;
        // Leaves the selected objects out, since the next call paints them over this picture;
        // otherwise they would appear twice.
        stillState.withoutSelection = true;
        QImage still(size, QImage::Format_ARGB32_Premultiplied);
        PaintModelSceneInto(still, Core(), size, stillState);
        QImage afresh(size, QImage::Format_ARGB32_Premultiplied);
        PaintMovingSelectionInto(afresh, still, Core(), {}, QRect(QPoint(0, 0), size));
        // A difference of one step in a colour channel is allowed, which rounding can cause when
        // pictures are laid over each other.
        EXPECT_LE(largestDifference(dragged, afresh), 1) << scale;
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::ShiftModifier, end);
        // Nothing still lies under the selection: the whole scene at the drop
        // is the last frame of the drag.
        const QImage dropped = canvas->RenderedScene();
        EXPECT_EQ(Core().Objects()[0].Rect.x, 20 + 40 / scale) << scale;
        EXPECT_LE(largestDifference(dragged, dropped), 1) << scale;
        // (35,135) is the middle of the third object, which was never selected: it must still be
        // there, in its own colour, after the drop.
        EXPECT_EQ(dropped.pixel(Core().ModelToClient(35, 135).toPoint()) & 0xFFFFFF, 0xC00000u) << scale;
    }
}

TEST_F(CanvasWindow, ARubberBandSelectsTheObjectsWhollyInside)
{
    Add({20, 20, 40, 40});
    Add({100, 20, 40, 40});
    Add({100, 120, 40, 40});
    // The band spans 5..150 across and 5..80 down: the first two objects end at y 60 and are
    // inside, the third only begins at y 120.
    Drag({5, 5}, {150, 80});
    EXPECT_EQ(Selected(), (std::vector<bool>{true, true, false}));
    // A band around the third alone replaces the selection, with Ctrl adds to it.
    Drag({90, 110}, {160, 170});
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, true}));
    Drag({5, 5}, {70, 70}, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false, true}));
    // A click on nothing clears it.
    QTest::mouseClick(View(), Qt::LeftButton, {}, {300, 250});
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false}));
}

TEST_F(CanvasWindow, WheelNotchesGrowTheSelectionOrZoomTheView)
{
    Add({20, 20, 40, 40}).Selected = true;
    // Sends one wheel event with the given angle delta, 120 being a notch. sendEvent delivers it
    // at once, so the result can be checked on the next line. The pointer at (200,150) is not over
    // the object: the selection alone decides what grows.
    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(200, 150), View()->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(View(), &event);
    };
    // Two notches at 10 units each take the width from 40 to 60.
    wheel(240);
    EXPECT_EQ(Core().Objects()[0].Rect.width, 60);
    wheel(-120);
    EXPECT_EQ(Core().Objects()[0].Rect.width, 50);
    wheel(60);   // half a notch waits for the other half
    EXPECT_EQ(Core().Objects()[0].Rect.width, 50);
    wheel(60);
    EXPECT_EQ(Core().Objects()[0].Rect.width, 60);
    Core().ClearSelection(false);
    // With nothing selected the same notch changes the view's scale instead, from 1 to 1.2.
    wheel(120);
    EXPECT_FLOAT_EQ(Core().Model().Scale, 1.2f);
}

TEST_F(CanvasWindow, AWheelZoomShowsTheLastSceneScaledUntilTheWheelRests)
{
    Add({20, 20, 40, 40});
    Add({120, 90, 60, 30}).Label = QStringLiteral("Label");
    const auto grab = [this] { return View()->grab().toImage(); };
    const QImage before = grab();
    QWheelEvent wheel(QPointF(200, 150), View()->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &wheel);
    // Grabbed right after the event, before the event loop has had a chance to run the refinement.
    const QImage quick = grab();
    EXPECT_FLOAT_EQ(Core().Model().Scale, 1.2f);
    EXPECT_NE(quick, before);
    // Once the wheel rests the scene is painted whole, as a fresh painting
    // of the same view shows it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !canvas->AwaitsRefinement(); }, testutil::kEventWaitMs));
    const QImage settled = grab();
    canvas->Redraw();
    // Equal pictures before and after a forced redraw show that the settled one was already
    // complete. It must also differ from the quick one, or the refinement would have changed
    // nothing.
    EXPECT_EQ(settled, grab());
    EXPECT_NE(settled, quick);
}

TEST_F(CanvasWindow, PanningMovesTheOriginAndTheBarsFollow)
{
    Core().SetModeAndRedraw(CanvasMode::Pan, -1);
    Drag({100, 100}, {130, 80});
    EXPECT_FLOAT_EQ(Core().Model().OriginX, 30);
    EXPECT_FLOAT_EQ(Core().Model().OriginY, -20);
    // The bars count in steps of 10 units and run against the origin: an origin of 30 is -3, one
    // of -20 is 2.
    EXPECT_EQ(canvas->horizontalScrollBar()->value(), -3);
    EXPECT_EQ(canvas->verticalScrollBar()->value(), 2);
    // A window point and the model point under it.
    Core().EditModel().Scale = 2;
    Core().EditModel().OriginX = -10;
    Core().EditModel().OriginY = 5;
    // The point is divided by the scale, then the origin is taken off: 100 / 2 + 10 = 60 and 50 /
    // 2 - 5 = 20. The origin is therefore in model units.
    EXPECT_EQ(canvas->ClientToModel(100, 50), QPointF(60, 20));
}

TEST_F(CanvasWindow, ThumbTrackingMovesTheViewAndLineStepsSetTheBar)
{
    QScrollBar* bar = canvas->horizontalScrollBar();
    // Marks the thumb as held, so the positions set below arrive as tracking.
    bar->setSliderDown(true);
    for (int i = 0; i < 3; ++i)
        bar->setSliderPosition(7);
    // Position 7 was reported three times but the view moved just once to -70: the position sets
    // the origin and does not add to it.
    EXPECT_FLOAT_EQ(Core().Model().OriginX, -70);
    EXPECT_EQ(bar->sliderPosition(), 7);
    // A line step back is 10 units, so the origin goes from -70 to -60 and the held thumb has to
    // follow to 6.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_FLOAT_EQ(Core().Model().OriginX, -60);
    EXPECT_EQ(bar->sliderPosition(), 6);
    bar->setSliderDown(false);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is 100 units, ten line steps: from -60 to -160, with the bar at 16.
    EXPECT_FLOAT_EQ(Core().Model().OriginX, -160);
    EXPECT_EQ(bar->value(), 16);
    canvas->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FLOAT_EQ(Core().Model().OriginY, -10);
    EXPECT_EQ(canvas->verticalScrollBar()->value(), 1);
}

TEST_F(CanvasWindow, TheBarsReachEveryObjectOfAModelBeyondTheirUsualRange)
{
    Add({0, 0, 60, 30});
    Add({-30000, 40000, 60, 30});
    QScrollBar* down = canvas->verticalScrollBar();
    QScrollBar* across = canvas->horizontalScrollBar();
    // The far object ends at y 40000 + 30, which makes 4003 steps of 10; its left edge at -30000
    // makes -3000.
    EXPECT_GE(down->maximum(), 4003);   // the far object's bottom over 10 units a step
    EXPECT_LE(across->minimum(), -3000);
    down->triggerAction(QAbstractSlider::SliderToMaximum);
    across->triggerAction(QAbstractSlider::SliderToMinimum);
    // With both bars at their ends, the window's top left corner must have reached the far
    // object's left and top edges.
    const QPointF corner = canvas->ClientToModel(0, 0);
    EXPECT_LE(corner.x(), -30000);
    EXPECT_GE(corner.y(), 40000);
    // A small model keeps the usual range.
    Core().Objects().erase(Core().Objects().begin() + 1);
    // The object was erased directly from the model, so the ranges are checked only after a
    // redraw.
    canvas->Redraw();
    EXPECT_EQ(down->maximum(), ModelerCanvas::kScrollRange);
    EXPECT_EQ(across->minimum(), -ModelerCanvas::kScrollRange);
}

TEST(CanvasPreview, PanningRightNeverMakesTheOriginPositive)
{
    ModelerCanvas canvas;
    canvas.resize(300, 200);
    // Works without an owner and with the two flags the other way round from the fixture, which
    // starts the canvas in Pan mode.
    canvas.Attach(nullptr, nullptr, false, true);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, testutil::kEventWaitMs));
    EXPECT_EQ(canvas.Core().Mode(), CanvasMode::Pan);
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, {50, 50});
    QTest::mouseMove(canvas.viewport(), {80, 90});
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, {80, 90});
    // A drag of 30 to the right would make the horizontal origin positive, so it stays at 0, while
    // the vertical one does move.
    EXPECT_FLOAT_EQ(canvas.Core().Model().OriginX, 0);
    EXPECT_FLOAT_EQ(canvas.Core().Model().OriginY, 4);
    // The scroll bar must keep the same limit: a step to the left from 0 would also lead to a
    // positive origin.
    canvas.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_FLOAT_EQ(canvas.Core().Model().OriginX, 0);
}

TEST_F(CanvasWindow, TheObjectMenuOffersOnlyTheCommandsOfItsTopic)
{
    Add({20, 20, 40, 40}, ObjectKind::Codes, 5);
    Add({200, 20, 40, 40}, ObjectKind::Codings, 6);
    Add({20, 200, 40, 40}, ObjectKind::Documents, 7);
    // Right-clicks a point and returns the command numbers offered there, choosing `choose` if it
    // is among them. A result of -1 alone means that no menu came up, which differs from an empty
    // menu.
    const auto menuOf = [this](QPoint point, int choose) {
        QList<int> offered;
        bool shown = false;
        // Set up before the click, because an open menu can hold the click's handler in its own
        // event loop; the timer then fires inside that loop and is what ends it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                offered.append(action->data().toInt());
                if (action->data().toInt() == choose)
                    chosen = action;
            }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // Without a command to choose the menu must still be closed, or it would stay open
                // and the test could not go on.
                menu->close();
            }
        });
        QTest::mousePress(View(), Qt::RightButton, {}, point);
        QTest::mouseRelease(View(), Qt::RightButton, {}, point);
        // If no menu opened, the timer is still waiting. It has to fire here, because it refers to
        // local variables that are gone once this function returns.
        QApplication::processEvents();
        return shown ? offered : QList<int>{-1};
    };
    EXPECT_EQ(menuOf({40, 40}, 20063), (QList<int>{20062, 20063}));
    EXPECT_EQ(owner.log, (QStringList{QStringLiteral("command(20063,8,5)")}));
    // The right click also selects the object under it and drops the earlier selection.
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(menuOf({220, 40}, 0), (QList<int>{-1}));   // a coding has no menu
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(menuOf({40, 220}, 0), (QList<int>{20021, 20022, 20023}));
}

TEST_F(CanvasWindow, PressAndDoubleClickAskTheOwnerOrTheOpener)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("run.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // When run, the script creates a file beside itself with ".ran" added to its name, so the test
    // can see whether it was started.
    file.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    Add({20, 20, 40, 40}).LinkedFile = script;
    Add({200, 20, 40, 40}, ObjectKind::Documents, 9);
    canvas->SetFollowLinks(true);

    // The one scripted answer refuses the question asked before a linked program is started.
    testutil::ScriptedMessages messages({MessageAnswer::No});
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {40, 40});
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_FALSE(QFile::exists(script + QStringLiteral(".ran")));

    QTest::mouseClick(View(), Qt::LeftButton, {}, {220, 40});
    EXPECT_EQ(owner.log, (QStringList{QStringLiteral("follow(5,9)")}));
    owner.log.clear();
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {220, 40});
    // Looks for the entry instead of comparing the whole log, since a double click also contains
    // ordinary presses, which can log a follow request.
    EXPECT_TRUE(owner.log.contains(QStringLiteral("open(5,9)"))) << owner.log.join(u' ').toStdString();
    // Without following links nothing is asked or sent.
    owner.log.clear();
    canvas->SetFollowLinks(false);
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {220, 40});
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {40, 40});
    EXPECT_TRUE(owner.log.isEmpty());
    // Still the one question from the first double click, so the linked file was not asked about
    // again.
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(CanvasWindow, TheWindowMatchesItsPicture)
{
    ModelObject& a = Add({30, 30, 60, 60});
    a.Label = QStringLiteral("first");
    a.Shape = ModelShape::Ellipse;
    a.SymbolShadow = true;
    Add({220, 120, 60, 60}).Selected = true;
    ModelLink link;
    link.SourceId = 1;
    link.TargetId = 2;
    link.Arrows = LinkArrows::AtTarget;
    link.Label = QStringLiteral("link");
    Core().Links().push_back(link);
    // The option and the canvas's own grid setting are both switched on; TearDown restores the
    // option.
    g_mapsOptions.SetBool(MapsOption::SnapToGrid, true);
    canvas->SetGrid(true);
    EXPECT_TRUE(testutil::MatchesReferenceImage(canvas.get(),
                                                QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/canvas_window.png")));
}

TEST_F(CanvasWindow, AddedObjectsFindTheirPlace)
{
    // From the window's corner + 10, past every object the symbol overlaps.
    const qint32 first = canvas->AddObject(0, 0, QStringLiteral("a"), 1, false, 0, false, QString(), nullptr, true);
    // The first object goes to (10,10) with a size of 30 by 30. The second starts from the same
    // corner, would overlap it, and ends up at (40,40).
    ASSERT_EQ(first, 1);
    EXPECT_EQ(Core().Objects()[0].Rect, (ModelRect{10, 10, 30, 30}));
    canvas->AddObject(0, 0, QStringLiteral("b"), 1, false, 0, false, QStringLiteral("map.KML"), nullptr, false);
    EXPECT_EQ(Core().Objects()[1].Rect, (ModelRect{40, 40, 30, 30}));
    EXPECT_EQ(Core().Objects()[1].GeoLinkFile, QStringLiteral("map.KML"));
    // Below another object: its left edge, under its bounds.
    const qint32 code = canvas->AddObject(ObjectKind::Codes, 7, QStringLiteral("c"), 0, true, first, false, QString(),
                                          nullptr, false);
    // The object's bounds are read below, so the scene is rendered first to have them up to date.
    canvas->RenderNow();
    const ModelObject& below = Core().Objects()[2];
    EXPECT_EQ(below.Rect.x, 10);
    EXPECT_FLOAT_EQ(below.Rect.y, 10 + Core().Objects()[0].Bounds.height);
    // A project object is added once.
    EXPECT_EQ(canvas->AddObject(ObjectKind::Codes, 7, QString(), 0, false, 0, false, QString(), nullptr, false), code);
    // The same project object again, this time to go below the first: nothing is added, and the
    // result is the id of the object named as the upper one.
    EXPECT_EQ(canvas->AddObject(ObjectKind::Codes, 7, QString(), 0, true, first, false, QString(), nullptr, false),
              first);
    EXPECT_EQ(Core().Objects().size(), 3u);
    // A background picture nobody chose is not added.
    testutil::ScriptedMessages messages;
    // The file prompt appears once and yields no file; 0 stands for no object, as ids begin at 1.
    EXPECT_EQ(canvas->AddObject(0, 0, QString(), 1, false, 0, true, QString(), nullptr, false), 0);
    EXPECT_EQ(Core().Objects().size(), 3u);
    EXPECT_EQ(messages.prompts.size(), 1);
}

TEST_F(CanvasWindow, ObjectTextsShowGeoLinksAndLinkedFiles)
{
    QTemporaryDir dir;
    const QString kml = dir.filePath(QStringLiteral("PLACE.KML"));
    // The copy gets an upper-case extension, so the placemark must be recognised whatever the case
    // of the file's name.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVAN_TEST_DATA_DIR "/kml/placemark.kml"), kml));
    const QString linked = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(linked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* what;
        QString geo;
        QString linkedFile;
        bool geoMode;
        bool shown;
        QString text;
    } cases[] = {
        {"placemark of a .KML", kml, QString(), true, true, QStringLiteral("Straße & Platz\r13.4050,52.5200")},
        {"another geo link as it stands", QStringLiteral("52.5,13.4"), QString(), true, true, QStringLiteral("52.5,13.4")},
        {"the linked file outside geo mode", kml, linked, false, true, linked},
        {"nothing to show", QString(), QString(), false, false, QString()},
    };
    for (const auto& c : cases) {
        ModelObject object;
        object.GeoLinkFile = c.geo;
        object.LinkedFile = c.linkedFile;
        // Starts as true so that the check below proves the call sets it to false, even when there
        // is nothing to show.
        bool rich = true;
        QString text;
        QByteArray rtf;
        QSize size;
        EXPECT_EQ(canvas->BuildObjectText(object, rich, text, rtf, size, c.geoMode), c.shown) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_FALSE(rich) << c.what;
        if (c.shown) {
            EXPECT_EQ(size, QSize(300, 32)) << c.what;
        }
    }
}

TEST_F(CanvasWindow, WithTheGridADragMovesFromGridPointToGridPoint)
{
    g_mapsOptions.SetBool(MapsOption::SnapToGrid, true);
    canvas->SetGrid(true);
    Add({15, 15, 30, 30});
    // Steps of 4 pixels: the corner stays until the path passes half the grid.
    QTest::mousePress(View(), Qt::LeftButton, {}, {30, 30});
    QTest::mouseMove(View(), {34, 30});
    // The pointer has moved 4, which would put the corner at 19, still nearer to 15 than to 30.
    EXPECT_EQ(Core().Objects()[0].Rect.x, 15);
    QTest::mouseMove(View(), {38, 30});
    // After 8 the corner would be at 23, past the midpoint of 22.5, so it jumps to 30. The way is
    // counted from the press, not from the last snapped place.
    EXPECT_EQ(Core().Objects()[0].Rect.x, 30);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, {38, 30});
    EXPECT_EQ(Core().Objects()[0].Rect, (ModelRect{30, 15, 30, 30}));
}
