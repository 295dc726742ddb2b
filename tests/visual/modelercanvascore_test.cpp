// The canvas core's model operations: selection, geometry, editing, the
// format painter, pasting, zooming, hit tests, layers and the undo ring.
#include "canvasrecorder.h"

#include "foundation/ids.h"
#include "foundation/options.h"

#include <gtest/gtest.h>

using visualtest::LinkBetween;
using visualtest::PlacedObject;

namespace {

// Fixture around one core that is attached to no document, so these tests touch the in-memory
// model and nothing in a project. The window is 400 x 300, and the expected centres, fitted scales
// and drop positions below are worked out from that size.
class CanvasCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.Attach(nullptr, &view, true, false);
        core.SetViewportSize(QSize(400, 300));
    }
    // Writes straight into the object array, so no undo snapshot is taken and the window is not
    // told. With ids added in the order 1, 2, 3 the array index is the id less one, which matters
    // because some calls below take an index and others an id.
    void Add(qint32 id, ModelRect rect, bool selected = false)
    {
        ModelObject o = PlacedObject(id, rect);
        o.Selected = selected;
        core.Objects().push_back(o);
        // The counter must not lag behind the ids in use: pasting takes the next number from it,
        // so after adding 1, 2 and 3 a copy becomes object 4. Taking the maximum keeps it right
        // when ids are added out of order.
        core.EditModel().LastObjectId = std::max(core.Model().LastObjectId, id);
    }
    // The ids come in array order, which is also the stacking order from back to front, so one
    // comparison checks both which objects are left and how they are stacked.
    std::vector<qint32> Ids() const
    {
        std::vector<qint32> ids;
        for (const ModelObject& o : core.Model().Objects)
            ids.push_back(o.Id);
        return ids;
    }

    visualtest::CanvasRecorder view;
    ModelerCanvasCore core;
};

}  // namespace

// The count takes the selected links together as one: one object with two links gives 2, two links
// alone give 1, and two objects with one link give 3. For the same reason two selected links still
// pass as a single selection, while two objects do not.
TEST_F(CanvasCore, SelectionQueriesCountObjectsAndLinks)
{
    Add(1, {0, 0, 30, 30});
    Add(2, {50, 0, 30, 30});
    core.Links().push_back(LinkBetween(1, 2));
    core.Links().push_back(LinkBetween(2, 1));
    const struct {
        const char* what;
        std::vector<bool> objects;
        std::vector<bool> links;
        bool single;
        qint32 countWithLinks;
        qint32 firstKind;
        qint32 firstIndex;
    } cases[] = {
        {"nothing", {false, false}, {false, false}, false, 0, ModelHitKind::Nothing, 0},
        {"one object and links", {false, true}, {true, true}, true, 2, ModelHitKind::Object, 1},
        {"two links only", {false, false}, {true, true}, true, 1, ModelHitKind::Link, 0},
        {"two objects", {true, true}, {false, true}, false, 3, ModelHitKind::Object, 0},
    };
    for (const auto& c : cases) {
        // Both flags of both arrays are set again for each row, so no selection is carried over
        // from the row before.
        for (size_t i = 0; i < 2; ++i) {
            core.Objects()[i].Selected = c.objects[i];
            core.Links()[i].Selected = c.links[i];
        }
        EXPECT_EQ(core.HasSingleSelection(), c.single) << c.what;
        EXPECT_EQ(core.CountSelected(true), c.countWithLinks) << c.what;
        qint32 kind = -1;
        // Index 0 comes back for an empty selection as well as for object 0 or link 0. The kind
        // written through the parameter is what tells these apart, so a caller has to look at it
        // before using the index.
        EXPECT_EQ(core.FirstSelectedObject(kind), c.firstIndex) << c.what;
        EXPECT_EQ(kind, c.firstKind) << c.what;
    }
}

// A group number comes from the counter, which is raised first: it stands at 4, so the new group
// is 5. Objects outside a group carry 0.
TEST_F(CanvasCore, GroupingTakesANewGroupOnlyWhenItChangesSomething)
{
    Add(1, {0, 0, 30, 30}, true);
    Add(2, {50, 0, 30, 30}, true);
    Add(3, {100, 0, 30, 30});
    core.EditModel().LastGroupId = 4;
    ASSERT_TRUE(core.CanGroupSelection());
    core.GroupSelection();
    EXPECT_EQ(core.Objects()[0].GroupId, 5);
    EXPECT_EQ(core.Objects()[1].GroupId, 5);
    EXPECT_EQ(core.Objects()[2].GroupId, 0);
    EXPECT_EQ(core.Model().LastGroupId, 5);
    EXPECT_EQ(core.Record().UndoCount, 1);

    // Exactly one group: nothing, and no snapshot.
    EXPECT_FALSE(core.CanGroupSelection());
    // Called although CanGroupSelection has just refused, to show that the operation checks for
    // itself: the counter stays at 5 and the undo count at 1.
    core.GroupSelection();
    EXPECT_EQ(core.Model().LastGroupId, 5);
    EXPECT_EQ(core.Record().UndoCount, 1);

    // One group plus an ungrouped object can be grouped again.
    core.Objects()[2].Selected = true;
    EXPECT_TRUE(core.CanGroupSelection());
    core.ClearSelection(false);
    // With true as the second argument the rest of the group is selected too. Naming index 0
    // therefore also selects object 1 of group 5, while the ungrouped object 2 stays out.
    core.SelectObject(0, true);
    EXPECT_TRUE(core.Objects()[1].Selected);
    EXPECT_FALSE(core.Objects()[2].Selected);
    core.UngroupSelection();
    EXPECT_FALSE(core.SelectionHasGroup());
    // One snapshot for the grouping and one for the ungrouping; the refused grouping and the
    // selection changes added none.
    EXPECT_EQ(core.Record().UndoCount, 2);
}

// The component of larger magnitude sets the change for both sides: of 5 and -20 that is -20.
// Object 0 would shrink from 40 to 20 but stops at 30, and the reduced change of -10 is what the
// next object gets, so 60 x 80 becomes 50 x 70.
TEST_F(CanvasCore, ResizeTakesTheLargerComponentAndCarriesCorrections)
{
    Add(1, {0, 0, 40, 40}, true);
    Add(2, {0, 0, 60, 80}, true);
    Add(3, {0, 0, 90, 90});
    core.ResizeSelection(5, -20);
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{0, 0, 30, 30}));
    EXPECT_EQ(core.Objects()[1].Rect, (ModelRect{0, 0, 50, 70}));
    EXPECT_EQ(core.Objects()[2].Rect.width, 90);
    EXPECT_FLOAT_EQ(core.Objects()[0].BorderWidth, 2.0f);
    EXPECT_FLOAT_EQ(core.Objects()[1].FontSize, 10.0f);

    // Here 10 outweighs -2, so both sides grow from 30 to 40. The font follows the size: 13.333 is
    // 10 * 40 / 30, which means it stood at 10 after the shrinking.
    core.ResizeSelection(-2, 10);
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{0, 0, 40, 40}));
    EXPECT_NEAR(core.Objects()[0].FontSize, 13.333, 1e-3);
}

// The rule depends on the order. An empty box is replaced by whatever comes next, but an empty
// rectangle joined to a box that has an area still counts with its position, so (50, 50) stretches
// a 10 x 10 box to 50 x 50. A height of 1e-8 is treated as empty.
TEST_F(CanvasCore, TheUnionRuleSkipsEmptyRectangles)
{
    const struct {
        const char* what;
        std::vector<ModelRect> rects;
        ModelRect result;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{1, 2, 3, 4}}, {1, 2, 3, 4}},
        {"two", {{0, 0, 10, 10}, {20, -5, 5, 5}}, {0, -5, 25, 15}},
        {"an empty first one is replaced", {{100, 100, 0, 0}, {1, 1, 2, 2}}, {1, 1, 2, 2}},
        {"an empty later one still widens", {{0, 0, 10, 10}, {50, 50, 0, 0}}, {0, 0, 50, 50}},
        {"a flat first one is replaced", {{0, 0, 100, 1e-8f}, {5, 5, 1, 1}}, {5, 5, 1, 1}},
    };
    for (const auto& c : cases) {
        // The box starts out empty, so the first rectangle replaces it instead of being joined
        // with the point (0, 0). Without that, {1, 2, 3, 4} alone would come out reaching back to
        // the origin.
        ModelRect box;
        for (const ModelRect& r : c.rects)
            ModelerCanvasCore::UniteRect(box, r);
        EXPECT_EQ(box, c.result) << c.what;
    }
}

TEST_F(CanvasCore, APastedCopyMovesPastEveryObjectItOverlaps)
{
    Add(1, {10, 10, 30, 30}, true);
    Add(2, {35, 35, 30, 30});
    Add(3, {200, 0, 30, 30});
    // Nothing has been copied yet, so pasting is refused. It leaves no snapshot either, as the
    // final count of 2 for the two successful pastes shows.
    EXPECT_FALSE(core.PasteObject());
    ASSERT_TRUE(core.CanCopyObject());
    ASSERT_TRUE(core.CopyObject());
    // The copy goes to the current layer and not to the layer of its source, which is why the
    // expected LayerId is 4.
    core.EditModel().CurrentLayer = 4;
    ASSERT_TRUE(core.PasteObject());
    // This reference into the object vector must not be used after the next paste, which appends
    // and may move the elements. The later check therefore calls back() again.
    const ModelObject& pasted = core.Objects().back();
    EXPECT_EQ(pasted.Id, 4);
    EXPECT_EQ(core.Model().LastObjectId, 4);
    EXPECT_EQ(pasted.LayerId, 4);
    // (10, 10) overlaps object 1, (40, 40) overlaps object 2, (65, 65) is free.
    EXPECT_EQ(pasted.Rect, (ModelRect{65, 65, 30, 30}));
    EXPECT_FALSE(pasted.Selected);

    // The window's top-left corner moves with the origin.
    core.EditModel().OriginX = -500;
    core.EditModel().OriginY = 20;
    // With the origin at (-500, 20) the window's top-left corner is the model point (500, -20). A
    // copy starts 10 further in both directions, at (510, -10), where nothing is in its way.
    ASSERT_TRUE(core.PasteObject());
    EXPECT_EQ(core.Objects().back().Rect, (ModelRect{510, -10, 30, 30}));
    EXPECT_EQ(core.Record().UndoCount, 2);
}

// Two separate reasons for refusing: the shape, shown with a Code object that becomes copyable
// once it is a Rectangle, and a second selected object. CopyObject refuses on its own and does not
// rely on the caller having asked CanCopyObject.
TEST_F(CanvasCore, OnlyFreeShapesOfASingleSelectionAreCopied)
{
    Add(1, {0, 0, 30, 30}, true);
    core.Objects()[0].Shape = ModelShape::Code;
    EXPECT_FALSE(core.CanCopyObject());
    EXPECT_FALSE(core.CopyObject());
    core.Objects()[0].Shape = ModelShape::Rectangle;
    Add(2, {50, 0, 30, 30}, true);
    EXPECT_FALSE(core.CanCopyObject());
}

TEST_F(CanvasCore, ZoomStaysWithinItsLimitsAroundTheCentre)
{
    const struct {
        float scale;
        bool in;
        qint32 steps;
        float after;
    } cases[] = {{9.9f, true, 1, 10.0f}, {1.0f, true, 2, 1.4f}, {0.5f, false, 1, 0.4f}, {2.0f, false, 3, 1.4f}};
    for (const auto& c : cases) {
        core.EditModel().Scale = c.scale;
        core.EditModel().OriginX = 15;
        core.EditModel().OriginY = -30;
        // Taken before the zoom as the reference. The origin has to move along with the scale for
        // this point to stay in the centre, and the rows where the limit cuts the step short check
        // that the origin follows the scale really reached.
        const QPointF centre = core.CenterPoint();
        if (c.in)
            core.ZoomIn(c.steps);
        else
            core.ZoomOut(c.steps);
        EXPECT_NEAR(core.Model().Scale, c.after, 1e-5) << c.scale;
        EXPECT_NEAR(core.CenterPoint().x(), centre.x(), 1e-3) << c.scale;
        EXPECT_NEAR(core.CenterPoint().y(), centre.y(), 1e-3) << c.scale;
    }
    // Zooming the view does not change the model's objects, so it takes no undo snapshot. With a
    // selection the same calls do, as the next test shows.
    EXPECT_EQ(core.Record().UndoCount, 0);
}

// With something selected the same calls leave the scale at 1 and resize the selection about its
// centre. One step adds 10 to each side and moves the corner by -5, so {0, 0, 30, 30} becomes {-5,
// -5, 40, 40}, and a step out takes it back exactly.
TEST_F(CanvasCore, ZoomWithASelectionGrowsItInstead)
{
    Add(1, {0, 0, 30, 30}, true);
    core.Links().push_back(LinkBetween(1, 1));
    core.Links().back().Label = QStringLiteral("l");
    core.Links().back().Selected = true;
    core.ZoomIn(1);
    EXPECT_EQ(core.Model().Scale, 1.0f);
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{-5, -5, 40, 40}));
    EXPECT_EQ(core.Links()[0].FontSize, 20.0f);
    core.ZoomOut(1);
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{0, 0, 30, 30}));
    EXPECT_EQ(core.Record().UndoCount, 2);
}

TEST_F(CanvasCore, FitToWindowShowsTheWholeModel)
{
    // An empty model has no bounds to divide the window by; the scale simply stays at 1.
    core.FitToWindow();
    EXPECT_EQ(core.Model().Scale, 1.0f);
    Add(1, {-100, 50, 200, 100});
    core.FitToWindow();
    // The origin is the negated top-left corner of the bounds, (-100, 50), which brings that
    // corner to the window's own corner.
    EXPECT_EQ(core.Model().OriginX, 100);
    EXPECT_EQ(core.Model().OriginY, -50);
    EXPECT_EQ(core.Model().Scale, 2.0f);   // min(300 / 100, 400 / 200)
    // The bounds are now 100100 wide, and 400 / 100100 is about 0.004, far below the smallest
    // scale. The result stops at 0.4, so the model no longer fits as a whole.
    Add(2, {0, 0, 100000, 30});
    core.FitToWindow();
    EXPECT_EQ(core.Model().Scale, 0.4f);
}

TEST_F(CanvasCore, AModelTooLargeForTheSmallestZoomIsFittedAroundItsMiddle)
{
    // A ring of codes about the one it was built around: the corners of its
    // bounds are empty, the middle holds the code.
    Add(1, {-32000, -32000, 60, 30});
    Add(2, {32000, 32000, 60, 30});
    // The bounds run from -32000 to 32060 across and from -32000 to 32030 down, so their middle is
    // (30, 15), the centre of this object. That point has to land at (200, 150), the centre of the
    // window.
    Add(3, {0, 0, 60, 30});
    core.FitToWindow();
    EXPECT_EQ(core.Model().Scale, 0.4f);
    const QPointF middle = core.ModelToClient(30, 15);
    EXPECT_NEAR(middle.x(), 200, 1);
    EXPECT_NEAR(middle.y(), 150, 1);
}

// The result is an array index and not an id: object 2 is reported as 1. Objects in front are
// tried first, then links, then the background object, even though the background comes first in
// the array and covers the whole area.
TEST_F(CanvasCore, HitTestOrderPutsTheBackgroundLast)
{
    Add(1, {0, 0, 400, 300});
    core.Objects()[0].IsBackground = true;
    Add(2, {10, 10, 30, 30});
    Add(3, {110, 10, 30, 30});
    Add(4, {10, 100, 30, 30});
    Add(5, {15, 15, 10, 10});   // above object 2, on a hidden layer
    // Object 5 lies over the point (20, 20) and is last in the array, so it would be found first
    // if hidden layers were not skipped.
    core.Objects()[4].LayerId = 1;
    core.EditModel().Layers.push_back({1, QStringLiteral("hidden"), false});
    core.Links().push_back(LinkBetween(2, 3));

    const struct {
        const char* what;
        double x;
        double y;
        qint32 result;
        qint32 kind;
    } cases[] = {
        {"object above the background", 20, 20, 1, ModelHitKind::Object},
        {"right edge is outside", 40, 20, 0, ModelHitKind::Object},
        {"on the link", 75, 25, 0, ModelHitKind::Link},
        {"background where nothing else is", 200, 200, 0, ModelHitKind::Object},
        {"outside everything", 450, 20, -1, ModelHitKind::Nothing},
    };
    for (const auto& c : cases) {
        qint32 kind = -1;
        // Both flags start as true so that the check below fails unless the call clears them
        // itself.
        bool handle = true;
        bool geo = true;
        EXPECT_EQ(core.HitTestPoint(c.x, c.y, false, kind, handle, geo), c.result) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_FALSE(handle || geo) << c.what;
    }
    // The link counts only while both its ends are shown.
    core.Objects()[2].LayerId = 1;
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    // The index is 0 both for the link and for the background object, so this line alone could not
    // show that the link has dropped out. The kind checked next does.
    EXPECT_EQ(core.HitTestPoint(75, 25, false, kind, handle, geo), 0);
    EXPECT_EQ(kind, ModelHitKind::Object);
}

// The points are window coordinates while the objects are in model units: at scale 2 the point
// (110, 110) is the model point (55, 55), inside object 3. The selection box covers that point too
// and wins as long as the third argument is true.
TEST_F(CanvasCore, HandlesAndTheMultipleSelectionAreHitFirst)
{
    Add(1, {0, 0, 30, 30}, true);
    Add(2, {100, 100, 30, 30}, true);
    Add(3, {50, 50, 10, 10});
    core.EditModel().Scale = 2;
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    // The selection box is (0, 0)-(130, 130): window (260, 260), handle
    // 10 pixels square around it.
    EXPECT_EQ(core.HitTestPoint(258, 258, true, kind, handle, geo), kWholeSelectionHit);
    EXPECT_TRUE(handle);
    EXPECT_EQ(core.HitTestPoint(110, 110, true, kind, handle, geo), kWholeSelectionHit);
    EXPECT_FALSE(handle);
    // The same point with the third argument false: the selection box is left out of the test, and
    // object 3, at index 2, is found.
    EXPECT_EQ(core.HitTestPoint(110, 110, false, kind, handle, geo), 2);

    core.ClearSelection(false);
    core.SelectObject(1, false);
    core.Objects()[1].GeoLinkFile = QStringLiteral("a.kml");
    // At scale 2 object 2 covers 200 to 260 in both directions, so (260, 200) is its top-right
    // corner. The right edge is normally outside an object, but with a geo link file set this
    // corner still answers and sets the flag.
    EXPECT_EQ(core.HitTestPoint(260, 200, false, kind, handle, geo), 1);
    EXPECT_TRUE(geo);
}

// The tolerance works sideways from the line: a distance of 3 hits and 4 misses. It does not
// lengthen the line, since a point just 1 beyond either end misses although it lies exactly on its
// course.
TEST_F(CanvasCore, LinksAreHitWithinTheirTolerance)
{
    Add(1, {-15, -15, 30, 30});
    Add(2, {85, -15, 30, 30});
    core.Objects()[0].ShowSymbol = core.Objects()[1].ShowSymbol = false;   // ends on Bounds
    // One unit wide about the centre, so the link should run from 0.5 to 99.5. Had the 30 x 30
    // Rect been used instead, the ends would be at 15 and 85.
    core.Objects()[0].Bounds = {-0.5f, -0.5f, 1, 1};
    core.Objects()[1].Bounds = {99.5f, -0.5f, 1, 1};
    core.Links().push_back(LinkBetween(1, 2));
    QPointF a;
    QPointF b;
    ASSERT_TRUE(core.GetLinkEndpoints(0, 1, a, b));
    EXPECT_NEAR(a.x(), 0.5, 1e-6);
    EXPECT_NEAR(b.x(), 99.5, 1e-6);
    const double middle = (a.x() + b.x()) / 2;
    const struct {
        QPointF p;
        bool hit;
    } cases[] = {{{middle, 0}, true}, {{middle, 3}, true}, {{middle, -3}, true}, {{middle, 4}, false},
                 {{a.x() - 1, 0}, false}, {{b.x() + 1, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(core.LinkHitTest(0, c.p), c.hit) << c.p.x() << "," << c.p.y();
    // No object has the id 0, so the link has lost an end and cannot be hit. Index 5 in the last
    // check is beyond the link array and gets the same answer.
    core.Links()[0].TargetId = 0;
    EXPECT_FALSE(core.LinkHitTest(0, {middle, 0}));
    EXPECT_FALSE(core.LinkHitTest(5, {middle, 0}));
}

TEST_F(CanvasCore, ClippingShortensToTheRectangleBorders)
{
    QPointF p(0, 0);
    QPointF q(10, 0);
    // Taking 6 and 4 off a segment of length 10 leaves nothing, so the call refuses and both
    // points stay as they were. With 2 and 3 the ends move to 2 and 7.
    EXPECT_FALSE(ModelerCanvasCore::ClipSegment(p, q, 6, 4));
    EXPECT_EQ(p, QPointF(0, 0));
    EXPECT_TRUE(ModelerCanvasCore::ClipSegment(p, q, 2, 3));
    EXPECT_NEAR(p.x(), 2, 1e-9);
    EXPECT_NEAR(q.x(), 7, 1e-9);

    // Diagonal between two squares: each end leaves through a corner region.
    Add(1, {0, 0, 20, 20});
    Add(2, {100, 100, 20, 20});
    // With no border width the ends are expected exactly on the rectangles. The line between the
    // centres (10, 10) and (110, 110) then leaves through the corner (20, 20) and arrives at (100,
    // 100).
    core.Objects()[0].BorderWidth = core.Objects()[1].BorderWidth = 0;
    QPointF a;
    QPointF b;
    ASSERT_TRUE(core.ClipLineToRects(0, 1, true, true, a, b));
    EXPECT_NEAR(a.x(), 20, 1e-4);
    EXPECT_NEAR(a.y(), 20, 1e-4);
    EXPECT_NEAR(b.x(), 100, 1e-4);
    EXPECT_FALSE(core.ClipLineToRects(-1, 1, true, true, a, b));
    // From the centre (10, 10) straight down to (10, 60) the line crosses the lower edge at y =
    // 20. The target (10, 15) in the last check lies inside the rectangle, so there is no crossing
    // to return.
    ASSERT_TRUE(core.ClipLineToObject(0, a, QPointF(10, 60)));
    EXPECT_NEAR(a.y(), 20, 1e-4);
    EXPECT_FALSE(core.ClipLineToObject(0, a, QPointF(10, 15)));
}

// The selected objects move as a block and keep their order among themselves: 3 stays before 5 in
// both directions. Sending to the back stops just above the background, which holds the first
// place.
TEST_F(CanvasCore, StackingOrderKeepsTheBackgroundFirst)
{
    Add(1, {0, 0, 500, 500});
    core.Objects()[0].IsBackground = true;
    Add(2, {0, 0, 30, 30});
    Add(3, {0, 0, 30, 30}, true);
    Add(4, {0, 0, 30, 30});
    Add(5, {0, 0, 30, 30}, true);
    core.SendSelectionToBack();
    EXPECT_EQ(Ids(), (std::vector<qint32>{1, 3, 5, 2, 4}));
    core.BringSelectionToFront();
    EXPECT_EQ(Ids(), (std::vector<qint32>{1, 2, 4, 3, 5}));
    // Even when the background itself is selected it stays first, while the call still takes its
    // snapshot, the third.
    core.Objects()[0].Selected = true;
    core.BringSelectionToFront();
    EXPECT_EQ(Ids().front(), 1);
    EXPECT_EQ(core.Record().UndoCount, 3);
}

// Removing object 1 takes the links 1-2 and 3-1 with it, since a link must not keep an id whose
// object is gone. Link 3-2 goes because it is selected itself, which leaves 2-3. One snapshot
// covers the whole deletion, so a single undo brings back the object and all four links.
TEST_F(CanvasCore, DeletingAnObjectDeletesItsLinks)
{
    Add(1, {0, 0, 30, 30}, true);
    Add(2, {50, 0, 30, 30});
    Add(3, {100, 0, 30, 30});
    core.Links().push_back(LinkBetween(1, 2));
    core.Links().push_back(LinkBetween(2, 3));
    core.Links().push_back(LinkBetween(3, 1));
    core.Links().push_back(LinkBetween(3, 2));
    core.Links()[3].Selected = true;
    core.DeleteSelection();
    EXPECT_EQ(Ids(), (std::vector<qint32>{2, 3}));
    ASSERT_EQ(core.Links().size(), 1u);
    EXPECT_EQ(core.Links()[0].SourceId, 2);
    EXPECT_EQ(core.Record().UndoCount, 1);
    core.DeleteSelection();   // nothing selected: no snapshot
    EXPECT_EQ(core.Record().UndoCount, 1);
    ASSERT_TRUE(core.Undo());
    EXPECT_EQ(Ids(), (std::vector<qint32>{1, 2, 3}));
    EXPECT_EQ(core.Links().size(), 4u);
}

TEST_F(CanvasCore, HiddenLayersKeepTheirObjects)
{
    Add(1, {0, 0, 30, 30}, true);
    Add(2, {50, 0, 30, 30}, true);
    const qint32 index = core.AddLayer();
    EXPECT_EQ(index, 1);
    EXPECT_EQ(core.Model().Layers[1].Id, 1);
    EXPECT_TRUE(core.Model().Layers[1].Name.endsWith(QStringLiteral(" 1")));
    // AddLayer returns the index of the new layer, but objects refer to a layer by its id, so the
    // id is read through the index.
    const qint32 hidden = core.Model().Layers[size_t(core.AddLayer())].Id;
    core.Objects()[1].LayerId = hidden;
    // The two selected objects are on different layers, which is answered with -1.
    EXPECT_EQ(core.GetSelectionLayer(), -1);
    ASSERT_TRUE(core.SetLayerVisible(hidden, false));
    // Hiding a layer drops the whole selection, including object 0, which sits on a layer that is
    // still visible.
    EXPECT_FALSE(core.HasSelection(false));
    EXPECT_FALSE(core.SetLayerVisible(99, false));

    // Setting the flags directly makes a state with a hidden object selected. Both layer calls
    // must pass over it: the selection's layer is 0, and only object 0 moves to layer 1.
    // Afterwards the selection is empty again.
    core.Objects()[0].Selected = core.Objects()[1].Selected = true;
    EXPECT_EQ(core.GetSelectionLayer(), 0);
    core.SetSelectionLayer(1);
    EXPECT_EQ(core.Objects()[0].LayerId, 1);
    EXPECT_EQ(core.Objects()[1].LayerId, hidden);
    EXPECT_FALSE(core.HasSelection(false));

    // Selecting by rectangle skips hidden objects.
    core.SelectInRect({-10, -10, 200, 200});
    EXPECT_TRUE(core.Objects()[0].Selected);
    EXPECT_FALSE(core.Objects()[1].Selected);

    // Layer 0 cannot be deleted, because it takes in the objects of a deleted layer: object 1
    // falls back to it and is not removed.
    EXPECT_FALSE(core.DeleteLayer(0));
    ASSERT_TRUE(core.DeleteLayer(hidden));
    EXPECT_EQ(core.Objects()[1].LayerId, 0);
    EXPECT_EQ(core.FindLayerIndex(hidden), -1);
}

// A group is selected only if all of it lies in the rectangle. Objects 1 and 2 form group 7, and
// object 2 reaches to x = 130, so a width of 130 is just enough.
TEST_F(CanvasCore, SelectingByRectangleTakesWholeGroups)
{
    Add(1, {0, 0, 30, 30});
    Add(2, {100, 0, 30, 30});
    Add(3, {0, 50, 30, 30});
    core.Objects()[0].GroupId = core.Objects()[1].GroupId = 7;
    // The difference is compared, not the total, so notifications from earlier calls do not count.
    // A rectangle that selects nothing sends none, and one that selects three objects sends a
    // single one.
    const int before = view.selectionChanges;
    core.SelectInRect({0, 0, 40, 40});   // object 1 alone, but its group reaches further
    EXPECT_FALSE(core.HasSelection(false));
    EXPECT_EQ(view.selectionChanges, before);
    core.SelectInRect({0, 0, 130, 80});   // edges included
    EXPECT_EQ(core.CountSelected(false), 3);
    EXPECT_EQ(view.selectionChanges, before + 1);
}

TEST_F(CanvasCore, TheFormatPainterCarriesAStyle)
{
    Add(1, {0, 0, 30, 30}, true);
    Add(2, {50, 0, 30, 30});
    Add(3, {100, 0, 30, 30});
    core.Objects()[0].FillColor = 0xFF00FF00;
    // The width travels with the style along with the colour, while the position stays: object 3
    // becomes 80 wide but keeps x = 100.
    core.Objects()[0].Rect.width = 80;
    EXPECT_FALSE(core.CanApplyFormat());
    core.PickUpFormat();
    core.ClearSelection(false);
    core.SelectObject(1, false);
    core.SelectObject(2, false);
    ASSERT_TRUE(core.CanApplyFormat());
    core.ApplyFormat();
    EXPECT_EQ(core.Objects()[1].FillColor, 0xFF00FF00u);
    EXPECT_EQ(core.Objects()[2].Rect.width, 80);
    EXPECT_EQ(core.Objects()[2].Rect.x, 100);

    core.Links().push_back(LinkBetween(1, 2));
    core.Links().push_back(LinkBetween(2, 3));
    core.Links()[0].Width = 6;
    core.ClearSelection(false);
    core.SelectLink(0);
    // The style held at this point came from an object and does not fit a link. A style has to be
    // picked up from a link first.
    EXPECT_FALSE(core.CanApplyFormat());
    core.PickUpFormat();
    core.ClearSelection(false);
    core.SelectLink(1);
    ASSERT_TRUE(core.CanApplyFormat());
    core.ApplyFormat();
    EXPECT_EQ(core.Links()[1].Width, 6);
    // One snapshot for each ApplyFormat call, however many objects it changes; picking up a style
    // takes none.
    EXPECT_EQ(core.Record().UndoCount, 2);
}

TEST_F(CanvasCore, TheUndoRingKeepsTheLastTwentyStates)
{
    for (qint32 i = 1; i <= 21; ++i) {
        // The object counter serves as the mark of a state: each push stores a different number,
        // so the value after an undo tells which push it came from.
        core.EditModel().LastObjectId = i;
        ASSERT_TRUE(core.PushUndo());
    }
    // Pushes 1 to 20 fill slots 0 to 19. Push 21 wraps round to slot 0 and overwrites the state of
    // push 1, so the count stays at 20.
    EXPECT_EQ(core.Record().UndoCount, 20);
    EXPECT_EQ(core.Record().UndoIndex, 0);
    // Slots 0, 19, 18, ..., 1 hold the states of pushes 21, 20, ..., 2.
    for (qint32 expected = 21; expected >= 2; --expected) {
        // Read before the undo, which moves the index on, from 0 back to 19 in the first round.
        // The slot just used must be empty afterwards.
        const qint32 slot = core.Record().UndoIndex;
        ASSERT_TRUE(core.Undo()) << expected;
        EXPECT_EQ(core.Model().LastObjectId, expected);
        EXPECT_TRUE(core.Record().UndoSlots[size_t(slot)].Data().isEmpty());
    }
    EXPECT_FALSE(core.Undo());
    EXPECT_EQ(core.Record().UndoCount, 0);
    EXPECT_EQ(core.Record().UndoIndex, -1);

    ASSERT_TRUE(core.PushUndo());
    ASSERT_TRUE(core.Undo());
    EXPECT_EQ(core.Record().UndoCount, 0);
    EXPECT_EQ(core.Record().UndoIndex, -1);

    // Once undo is switched off, pushing, undoing and both calls with true refuse, so nothing can
    // reach the ring.
    core.SetUndoEnabled(false);
    EXPECT_FALSE(core.PushUndo());
    EXPECT_FALSE(core.Undo());
    EXPECT_FALSE(core.SerializeModel(true));
    EXPECT_FALSE(core.ParseModel(true));
}

TEST_F(CanvasCore, ADamagedUndoSlotLeavesTheModel)
{
    Add(1, {0, 0, 30, 30});
    ASSERT_TRUE(core.PushUndo());
    // Replaces the stored state with five bytes, too few for a model. The length is given
    // explicitly because one of them is zero and would otherwise end the string early.
    core.EditRecord().UndoSlots[0] = SerialBuffer(QByteArray("\xD1\x8E\x8A\x00\x01", 5));
    Add(2, {50, 0, 30, 30});
    EXPECT_FALSE(core.Undo());
    EXPECT_EQ(Ids(), (std::vector<qint32>{1, 2}));
    // The slot is not used up by the failed undo, and the model keeps object 2, which was added
    // after the push. The stored state must be read completely before the current model is
    // replaced.
    EXPECT_EQ(core.Record().UndoCount, 1);
}

TEST_F(CanvasCore, IndexesOutsideTheArraysDoNothing)
{
    Add(1, {0, 0, 30, 30});
    core.Links().push_back(LinkBetween(1, 1));
    // With one object and one link, index 1 is the first one past the end of either array; the
    // negative values check the other side.
    core.SelectObject(1, true);
    core.SelectObject(-1, false);
    core.SelectLink(1);
    core.SelectLink(-5);
    // These three take object ids, not indexes, so 9 stands for an object that does not exist.
    core.RenameObject(9, QStringLiteral("x"));
    core.PlaceDroppedObject(9, 1);
    core.RemovePlaceholder(9);
    EXPECT_FALSE(core.HasSelection(true));
    QPointF p;
    QPointF q;
    EXPECT_FALSE(core.ClipLineToRects(0, 1, true, true, p, q));
    EXPECT_FALSE(core.ClipLineToObject(3, p, q));
    EXPECT_FALSE(core.GetLinkEndpoints(0, -1, p, q));
    EXPECT_EQ(Ids(), (std::vector<qint32>{1}));
    // From here the object array is empty while a link to object 1 remains, so none of the calls
    // may look at a first or selected object without checking.
    core.Objects().clear();
    core.MoveSelection(5, 5);
    core.ResizeSelection(5, 5);
    EXPECT_FALSE(core.CanCopyObject());
    EXPECT_FALSE(core.CopyObject());
    EXPECT_FALSE(core.CanApplyFormat());
    core.ApplyFormat();
    core.PickUpFormat();
}

TEST_F(CanvasCore, MovingRenamingAndPlacingObjects)
{
    Add(1, {0, 0, 30, 30}, true);
    Add(2, {100, 0, 60, 40});
    // Symbol, bounds and label rectangle move together. Hit tests and link ends work from these
    // rectangles, so one left behind would put them in the wrong place until the next layout.
    core.MoveSelection(5, -2);
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{5, -2, 30, 30}));
    EXPECT_EQ(core.Objects()[0].Bounds, (ModelRect{5, -2, 30, 30}));
    EXPECT_EQ(core.Objects()[0].LabelRect, (ModelRect{5, -2, 30, 30}));
    EXPECT_EQ(core.Objects()[1].Rect.x, 100);

    core.RenameObject(2, QStringLiteral("renamed"));
    EXPECT_EQ(core.Objects()[1].Label, QStringLiteral("renamed"));
    EXPECT_TRUE(core.Objects()[1].NeedsLayout);

    // The dropped object goes under the title's centre, on the window's
    // vertical centre.
    core.EditModel().OriginY = 50;
    // Both arguments are ids. The window's centre line at 150 less the origin of 50 is model y =
    // 100, and half the height of 30 gives a top of 85. The title's centre is 100 + 30 = 130, less
    // half the width gives x = 115.
    core.PlaceDroppedObject(1, 2);
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{115, 85, 30, 30}));
    // Without a title the object is centred on x = 0, hence -15.
    core.PlaceDroppedObject(1, 0);
    EXPECT_EQ(core.Objects()[0].Rect.x, -15);

    core.RemovePlaceholder(2);
    EXPECT_EQ(Ids(), (std::vector<qint32>{1}));
}

TEST_F(CanvasCore, LinksAreAddedOncePerPair)
{
    Add(1, {0, 0, 30, 30});
    Add(2, {50, 0, 30, 30});
    core.AddLink(1, 2, LinkArrows::AtTarget, 2, 0xFF00FF00, true);
    // Links count as equal in either direction, so 2-1 is refused once 1-2 exists. The first link
    // keeps its arrows, width and colour, and the refused call takes no snapshot.
    core.AddLink(2, 1, LinkArrows::None, 1, 0xFF000000, true);
    ASSERT_EQ(core.Links().size(), 1u);
    EXPECT_EQ(core.Links()[0].Arrows, LinkArrows::AtTarget);
    EXPECT_EQ(core.Links()[0].Width, 2);
    EXPECT_EQ(core.Links()[0].LineColor, 0xFF00FF00u);
    EXPECT_EQ(core.Record().UndoCount, 1);
    EXPECT_TRUE(core.LinkExists(2, 1));
    EXPECT_EQ(core.FindObjectByRef(0, 0), 1);
    core.SetModeAndRedraw(CanvasMode::Connect, LinkArrows::AtBothEnds);
    EXPECT_EQ(core.Mode(), CanvasMode::Connect);
    EXPECT_EQ(core.GetLinkArrows(), LinkArrows::AtBothEnds);
    // An arrow value of -1 leaves the current setting alone, so changing the mode does not lose
    // it.
    core.SetModeAndRedraw(CanvasMode::SelectAndMove, -1);
    EXPECT_EQ(core.GetLinkArrows(), LinkArrows::AtBothEnds);
}

TEST_F(CanvasCore, EndingADragAddsOrReattachesALinkOnce)
{
    Add(1, {0, 0, 30, 30});
    Add(2, {50, 0, 30, 30});
    Add(3, {100, 0, 30, 30});
    EXPECT_FALSE(core.EndDrag());
    core.SetModeAndRedraw(CanvasMode::Connect, LinkArrows::AtTarget);

    // The drag works with array indexes, while the finished link stores ids: from index 0 to index
    // 1 becomes 1 to 2. The arrows come from the mode set before, and ending the drag resets the
    // start to -1.
    core.BeginDrag(0, false, false);
    core.SetLinkTarget(1);
    EXPECT_TRUE(core.EndDrag());
    ASSERT_EQ(core.Links().size(), 1u);
    EXPECT_EQ(core.Links()[0].SourceId, 1);
    EXPECT_EQ(core.Links()[0].TargetId, 2);
    EXPECT_EQ(core.Links()[0].Arrows, LinkArrows::AtTarget);
    EXPECT_EQ(core.DragStart(), -1);

    // The same pair the other way round is not added again.
    core.BeginDrag(1, false, false);
    core.SetLinkTarget(0);
    core.EndDrag();
    EXPECT_EQ(core.Links().size(), 1u);

    // Moving the target end to object 3, then the source end onto 3 as well
    // (which would duplicate nothing but makes 3-3): each end moves once.
    core.BeginDrag(0, false, false);
    // The second argument chooses the end, 1 for the target and 0 for the source. Between
    // BeginReattach and EndDrag the drop changes link 0 instead of adding a new one.
    core.BeginReattach(0, 1);
    core.SetLinkTarget(2);
    core.EndDrag();
    EXPECT_EQ(core.Links()[0].TargetId, 3);
    core.Links().push_back(LinkBetween(2, 3));
    core.BeginDrag(0, false, false);
    core.BeginReattach(0, 0);
    core.SetLinkTarget(1);   // 2-3 exists already: the source stays
    core.EndDrag();
    EXPECT_EQ(core.Links()[0].SourceId, 1);
    EXPECT_EQ(core.Links().size(), 2u);
}

// The expected values fit a grid of 15, rounded to the nearest line: x = 7 goes to 0 and y = 8 to
// 15. In the resize the right edge goes from 33 to 30 and the bottom edge from 48 to 45, so both
// sides become 30.
TEST_F(CanvasCore, EndingAMoveSnapsToTheGridWhenAsked)
{
    Add(1, {7, 8, 33, 33}, true);
    if (g_mapsOptions.FindIndex(MapsOption::SnapToGrid) < 0)
        BuildOptionDefinitions();
    // The options are global and outlive this test, so the value is put back at the end. The
    // checks between are EXPECT, which do not leave the function, so that last line is reached.
    const bool saved = g_mapsOptions.GetBool(MapsOption::SnapToGrid);
    g_mapsOptions.SetBool(MapsOption::SnapToGrid, true);
    core.BeginDrag(0, false, false);
    core.EndDrag();
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{0, 15, 33, 33}));
    core.BeginDrag(0, true, false);   // a resize snaps the far edges
    core.EndDrag();
    EXPECT_EQ(core.Objects()[0].Rect, (ModelRect{0, 15, 30, 30}));
    g_mapsOptions.SetBool(MapsOption::SnapToGrid, saved);
}
