/*
 * Keeps the model a canvas shows and carries out selection, editing, hit tests, link geometry,
 * undo and storage on it; the drawing is left to an attached view, which is told to redraw or that
 * the selection changed. Attach supplies the project and the view: without a project nothing is
 * loaded or stored. Window points pass through ClientToModel before they are tested. The order of
 * the object list is the stacking order, tested from the last to the first, with a background at
 * index 0. Links name objects by id, while drags hold indexes, so those are reset whenever another
 * model is shown.
 */
#include "visual/modelercanvascore.h"

#include "document/modelerrole.h"
#include "document/projectqueries.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {

// Side of the resize handle and of the geo-link marker in window pixels.
constexpr double kHandleSide = 10.0;
constexpr double kGeoMarkerSide = 16.0;
// Zoom step of the view scale.
constexpr float kZoomStep = 0.2f;
// Where a pasted object starts, from the window's top-left corner.
constexpr float kPasteOffset = 10.0f;
// The pinned view of preview mode.
constexpr float kPreviewOriginY = 4.0f;
// Greatest detour through a point that still hits a link.
constexpr double kLinkHitTolerance = 0.2;

double Distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// acos(dx / length), negated when dy < 0; 0 for a zero vector.
double DirectionAngle(double dx, double dy)
{
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return 0;
    // Rounding can push the quotient a hair past 1, where acos gives no number; the clamp prevents
    // that.
    const double angle = std::acos(std::clamp(dx / length, -1.0, 1.0));
    return dy < 0 ? -angle : angle;
}

// Distance from a rectangle's centre to its border along a line at angle
// theta (magnitude, 0..pi).
double BorderDistance(const ModelRect& rect, double theta)
{
    const double w = rect.width;
    const double h = rect.height;
    // The angle of a corner tells which side the line leaves through. For 80 by 60 it is about 143
    // degrees, so lines below 37 or above 143 degrees leave through the left or right side, the
    // others through the top or bottom. At 0 degrees the result is 40, at 90 degrees 30, and at
    // the corner 40 / 0.8 = 50, half the diagonal.
    const double corner = std::abs(DirectionAngle(-w / 2, -h / 2));
    if (theta < std::numbers::pi - corner || theta > corner) {
        const double c = std::cos(theta);
        return c == 0 ? w / 2 : std::abs(w / c) / 2;
    }
    const double c = std::cos(std::numbers::pi / 2 - theta);
    return c == 0 ? h / 2 : std::abs(h / c) / 2;
}

// Object indexes by id for a pass over many links: a table when the ids
// are small (the usual case), else a hash. The first object of an id wins,
// as FindObjectIndex finds it.
class ObjectIdIndex {
public:
    explicit ObjectIdIndex(const std::vector<ModelObject>& objects)
    {
        // Ten objects give a limit of 104, so the table never grows out of proportion to the
        // model. One negative or larger id sends all of them to the hash.
        const qint64 limit = 4 * qint64(objects.size()) + 64;
        const bool small = std::all_of(objects.begin(), objects.end(),
                                       [limit](const ModelObject& o) { return o.Id >= 0 && o.Id <= limit; });
        if (small)
            m_table.assign(size_t(limit) + 1, -1);
        for (size_t i = 0; i < objects.size(); ++i) {
            if (small) {
                qint32& slot = m_table[size_t(objects[i].Id)];
                // Keeps the first object of a repeated id; emplace does the same for the hash, as
                // it leaves an existing entry alone.
                if (slot < 0)
                    slot = qint32(i);
            } else {
                m_hash.emplace(objects[i].Id, qint32(i));
            }
        }
    }
    qint32 Find(qint32 id) const
    {
        // A table in use has at least 65 entries, even for a model without objects, so an empty
        // one means that the hash was filled. The positions found hold only as long as the object
        // list is not changed.
        if (!m_table.empty())
            return id >= 0 && size_t(id) < m_table.size() ? m_table[size_t(id)] : -1;
        const auto it = m_hash.find(id);
        return it == m_hash.end() ? -1 : it->second;
    }

private:
    std::vector<qint32> m_table;
    std::unordered_map<qint32, qint32> m_hash;
};

// Unlike UniteRect, an empty rectangle is not ignored here: its corner still pulls the result
// towards it.
ModelRect Union(const ModelRect& a, const ModelRect& b)
{
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    return {left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top};
}

// Every rectangle a link end of the object can lie in.
ModelRect LinkReach(const ModelObject& o)
{
    // These are the three rectangles LinkEndRect chooses from, so a new choice there has to be
    // added here as well.
    return Union(Union(o.Bounds, o.GetOutlineRect()), o.LabelRect);
}

// Each end point lies in its object's reach, and every point of the hit
// ellipse lies within sqrt(0.05 d + 0.01) of the line (d its length): a
// point beyond that margin around both reaches cannot hit, and most points
// of a large model are.
bool WithinLinkReach(const ModelRect& a, const ModelRect& b, const QPointF& point)
{
    const ModelRect reach = Union(a, b);
    const double margin = std::sqrt(0.05 * std::hypot(double(reach.width), double(reach.height)) + 0.01) + 0.01;
    return point.x() >= reach.x - margin && point.x() <= reach.Right() + margin && point.y() >= reach.y - margin
           && point.y() <= reach.Bottom() + margin;
}

// Rectangles that only touch do not overlap. PasteObject relies on it: it puts the new object
// exactly at the lower right corner of another one, and its search would never end if touching
// counted.
bool Overlaps(const ModelRect& a, const ModelRect& b)
{
    return a.x < b.Right() && a.y < b.Bottom() && a.Right() > b.x && a.Bottom() > b.y;
}

}  // namespace

ModelerCanvasCore::ModelerCanvasCore() = default;

// Both pointers may be null, which the methods check before use; otherwise they must stay valid as
// long as they are attached. Preview mode starts in panning mode with a fixed origin, and
// ShowModel and NewModel set that origin again for each model.
void ModelerCanvasCore::Attach(ModelerRole* project, IModelCanvasView* view, bool undoEnabled, bool preview)
{
    m_project = project;
    m_view = view;
    m_undoEnabled = undoEnabled;
    m_preview = preview;
    if (m_preview) {
        m_mode = CanvasMode::Pan;
        m_model.OriginX = 0;
        m_model.OriginY = kPreviewOriginY;
    }
}

void ModelerCanvasCore::Notify()
{
    if (m_view)
        m_view->SelectionChanged();
}

void ModelerCanvasCore::Redraw()
{
    if (m_view)
        m_view->Redraw();
}

// The value -1 stands for no drag, no target and no link being reattached. The fields hold indexes
// into the lists of the current model, which would point at the wrong items after a change of
// model.
void ModelerCanvasCore::ResetInteraction()
{
    m_dragStart = -1;
    m_dragOnHandle = false;
    m_dragOnGeoMarker = false;
    m_linkTarget = -1;
    m_reattachedLink = -1;
    m_reattachedEnd = 1;
}

// ---------------------------------------------------------------------------
// Coordinates and lookups

QPointF ModelerCanvasCore::ClientToModel(double x, double y) const
{
    // The origin is in model units and is added before scaling. With scale 2 and origin 10, window
    // point 100 is 100 / 2 - 10 = 40 in the model, and ModelToClient leads back with (40 + 10) * 2
    // = 100.
    return {x / m_model.Scale - m_model.OriginX, y / m_model.Scale - m_model.OriginY};
}

QPointF ModelerCanvasCore::ModelToClient(double x, double y) const
{
    return {(x + m_model.OriginX) * m_model.Scale, (y + m_model.OriginY) * m_model.Scale};
}

QPointF ModelerCanvasCore::CenterPoint() const
{
    return ClientToModel(m_viewport.width() / 2, m_viewport.height() / 2);
}

// An index is good only until the list is reordered or shortened, as by DeleteSelection or
// BringSelectionToFront. Keep the id when an object has to be found again later.
qint32 ModelerCanvasCore::FindObjectIndex(qint32 id) const
{
    const auto& objects = m_model.Objects;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].Id == id)
            return qint32(i);
    return -1;
}

// Gives back an object id, not an index, and 0 for none, whereas FindObjectIndex reports a miss
// with -1. If several objects stand for the same item, the first in the list is taken.
qint32 ModelerCanvasCore::FindObjectByRef(qint32 topic, qint32 id) const
{
    for (const ModelObject& o : m_model.Objects)
        if (o.RefTopic == topic && o.RefId == id)
            return o.Id;
    return 0;
}

// Direction does not count: a link from 3 to 5 also answers for 5 to 3, so AddLink cannot put a
// second link between the same two objects.
bool ModelerCanvasCore::LinkExists(qint32 a, qint32 b) const
{
    return std::any_of(m_model.Links.begin(), m_model.Links.end(), [a, b](const ModelLink& l) {
        return (l.SourceId == a && l.TargetId == b) || (l.SourceId == b && l.TargetId == a);
    });
}

qint32 ModelerCanvasCore::FindLayerIndex(qint32 id) const
{
    const auto& layers = m_model.Layers;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].Id == id)
            return qint32(i);
    return -1;
}

// An object whose layer id is not in the list counts as shown.
bool ModelerCanvasCore::IsHidden(const ModelObject& object) const
{
    const qint32 index = FindLayerIndex(object.LayerId);
    return index >= 0 && !m_model.Layers[size_t(index)].Visible;
}

// ---------------------------------------------------------------------------
// Selection

bool ModelerCanvasCore::HasSelection(bool withLinks) const
{
    const auto selected = [](const auto& item) { return item.Selected; };
    return std::any_of(m_model.Objects.begin(), m_model.Objects.end(), selected)
           || (withLinks && std::any_of(m_model.Links.begin(), m_model.Links.end(), selected));
}

// Links add one at most, however many are selected: two objects and three links give 3. Use the
// result to tell none, one and several apart, not as a number of links.
qint32 ModelerCanvasCore::CountSelected(bool withLinks) const
{
    qint32 count = qint32(std::count_if(m_model.Objects.begin(), m_model.Objects.end(),
                                        [](const ModelObject& o) { return o.Selected; }));
    if (withLinks && std::any_of(m_model.Links.begin(), m_model.Links.end(),
                                 [](const ModelLink& l) { return l.Selected; }))
        ++count;
    return count;
}

// One selected object counts as single even if links are selected with it. With no object
// selected, any number of links counts as single.
bool ModelerCanvasCore::HasSingleSelection() const
{
    const qint32 objects = CountSelected(false);
    if (objects == 0)
        return CountSelected(true) > 0;
    return objects == 1;
}

// Objects come before links. The result 0 is also a valid index, so the caller must look at kind
// before using it.
qint32 ModelerCanvasCore::FirstSelectedObject(qint32& kind) const
{
    for (size_t i = 0; i < m_model.Objects.size(); ++i)
        if (m_model.Objects[i].Selected) {
            kind = ModelHitKind::Object;
            return qint32(i);
        }
    for (size_t i = 0; i < m_model.Links.size(); ++i)
        if (m_model.Links[i].Selected) {
            kind = ModelHitKind::Link;
            return qint32(i);
        }
    kind = ModelHitKind::Nothing;
    return 0;
}

// Looking at the first object is enough, because the background keeps that place: both methods
// that change the stacking order leave it there.
bool ModelerCanvasCore::IsBackgroundSelected() const
{
    return !m_model.Objects.empty() && m_model.Objects.front().IsBackground && m_model.Objects.front().Selected;
}

bool ModelerCanvasCore::SelectionHasGroup() const
{
    return std::any_of(m_model.Objects.begin(), m_model.Objects.end(),
                       [](const ModelObject& o) { return o.Selected && o.GroupId != 0; });
}

// Needs two selected objects that do not already form one group. Groups 3 and 3 give false; 3 and
// 0, or 0 and 0, give true, since 0 means no group.
bool ModelerCanvasCore::CanGroupSelection() const
{
    qint32 count = 0;
    qint32 group = 0;
    bool oneGroup = true;
    for (const ModelObject& o : m_model.Objects) {
        if (!o.Selected)
            continue;
        if (count++ == 0)
            group = o.GroupId;
        else if (o.GroupId != group)
            oneGroup = false;
    }
    if (count < 2)
        return false;
    return !(oneGroup && group != 0);
}

// The answer -1 covers both an empty selection and one spread over several layers. Selected
// objects on hidden layers are not considered.
qint32 ModelerCanvasCore::GetSelectionLayer() const
{
    qint32 layer = -1;
    for (const ModelObject& o : m_model.Objects) {
        if (!o.Selected || IsHidden(o))
            continue;
        if (layer == -1)
            layer = o.LayerId;
        else if (layer != o.LayerId)
            return -1;
    }
    return layer;
}

bool ModelerCanvasCore::GetSelectionCorner(QPoint& point) const
{
    qint32 single = -1;
    const ModelRect box = GetSelectionBounds(single);
    if (!HasSelection(false) || box.IsEmpty())
        return false;
    const QPointF corner = ModelToClient(box.Right(), box.Bottom());
    point = QPoint(int(corner.x()), int(corner.y()));
    return true;
}

// Adds to the selection without clearing it first. An object in a group brings in the whole group
// when withGroup is set.
void ModelerCanvasCore::SelectObject(qint32 index, bool withGroup)
{
    if (!ValidObject(index))
        return;
    ModelObject& object = m_model.Objects[size_t(index)];
    if (withGroup && object.GroupId != 0) {
        SelectGroup(object.GroupId);
        return;
    }
    object.Selected = true;
    Notify();
}

void ModelerCanvasCore::SelectGroup(qint32 group)
{
    if (group == 0)
        return;
    for (ModelObject& o : m_model.Objects)
        if (o.GroupId == group)
            o.Selected = true;
    Notify();
}

void ModelerCanvasCore::SelectLink(qint32 index)
{
    if (!ValidLink(index))
        return;
    m_model.Links[size_t(index)].Selected = true;
    Notify();
}

void ModelerCanvasCore::SelectInRect(const ModelRect& rect)
{
    bool any = false;
    for (ModelObject& o : m_model.Objects) {
        if (IsHidden(o))
            continue;
        // A member of a group is tested with the bounds of the whole group, so a frame around only
        // a part of the group selects none of it. Links are not selected by a frame.
        const ModelRect tested = o.GroupId != 0 ? GetGroupBounds(o.GroupId) : o.Bounds;
        if (rect.Holds(tested)) {
            o.Selected = true;
            any = true;
        }
    }
    if (any)
        Notify();
}

bool ModelerCanvasCore::ClearSelection(bool redraw)
{
    bool any = false;
    // The exchange has to stand left of the "or": on the right it would be skipped once any is
    // true, and later items would stay selected.
    for (ModelObject& o : m_model.Objects)
        any = std::exchange(o.Selected, false) || any;
    for (ModelLink& l : m_model.Links)
        any = std::exchange(l.Selected, false) || any;
    if (redraw && any)
        Redraw();
    // The view is told even if nothing was selected; only the redraw depends on a real change.
    Notify();
    return any;
}

// ---------------------------------------------------------------------------
// Geometry

void ModelerCanvasCore::UniteRect(ModelRect& accumulated, const ModelRect& next)
{
    // An empty rectangle means that nothing has been gathered yet. Taking the next one as it is
    // keeps the point 0, 0 from being drawn into the result.
    if (accumulated.IsEmpty()) {
        accumulated = next;
        return;
    }
    const float left = std::min(accumulated.x, next.x);
    const float top = std::min(accumulated.y, next.y);
    const ModelRect united{left, top, std::max(accumulated.Right(), next.Right()) - left,
                           std::max(accumulated.Bottom(), next.Bottom()) - top};
    if (!united.IsEmpty())
        accumulated = united;
}

ModelRect ModelerCanvasCore::GetModelBounds() const
{
    ModelRect box;
    for (const ModelObject& o : m_model.Objects)
        UniteRect(box, o.Bounds);
    return box;
}

// Alongside the joint bounds, single gets the index of the selected object if there is exactly
// one, else -1. Hit tests use it to find the object that can show a geo marker.
ModelRect ModelerCanvasCore::GetSelectionBounds(qint32& single) const
{
    ModelRect box;
    qint32 count = 0;
    single = -1;
    for (size_t i = 0; i < m_model.Objects.size(); ++i) {
        const ModelObject& o = m_model.Objects[i];
        if (!o.Selected)
            continue;
        UniteRect(box, o.Bounds);
        single = qint32(i);
        ++count;
    }
    if (count != 1)
        single = -1;
    return box;
}

ModelRect ModelerCanvasCore::GetGroupBounds(qint32 group) const
{
    ModelRect box;
    for (const ModelObject& o : m_model.Objects)
        if (o.GroupId == group)
            UniteRect(box, o.Bounds);
    return box;
}

// ---------------------------------------------------------------------------
// Editing

void ModelerCanvasCore::MoveSelection(float dx, float dy)
{
    for (ModelObject& o : m_model.Objects) {
        if (!o.Selected)
            continue;
        // The three rectangles move by the same offset, so they keep their places relative to each
        // other and no new layout is asked for. Undo and redraw are not handled here.
        for (ModelRect* r : {&o.Rect, &o.Bounds, &o.LabelRect}) {
            r->x += dx;
            r->y += dy;
        }
    }
}

void ModelerCanvasCore::ResizeSelection(float dw, float dh)
{
    // Both sides change by the larger component, so objects keep their
    // proportions; a correction for one object carries on to the next.
    if (std::abs(dw) < std::abs(dh))
        dw = dh;
    else
        dh = dw;
    for (ModelObject& o : m_model.Objects) {
        if (!o.Selected)
            continue;
        if (o.Rect.width + dw < kMinSymbolSide)
            dw = kMinSymbolSide - o.Rect.width;
        if (o.Rect.height + dh < kMinSymbolSide)
            dh = kMinSymbolSide - o.Rect.height;
        o.Rect.width += dw;
        o.Rect.height += dh;
        // Border and font follow the change in width: 30 units more add 3 to the border and about
        // 10 to the font, which does not fall below 10. The layout flag is set because the label
        // has to fit the new size.
        o.BorderWidth += dw * 0.1f;
        o.FontSize = std::max(10.0f, o.FontSize + dw * 3.333f * 0.1f);
        o.NeedsLayout = true;
    }
}

void ModelerCanvasCore::RenameObject(qint32 id, const QString& text)
{
    const qint32 index = FindObjectIndex(id);
    if (index < 0)
        return;
    ModelObject& object = m_model.Objects[size_t(index)];
    object.Label = text;
    object.NeedsLayout = true;
    Redraw();
    Notify();
}

void ModelerCanvasCore::RemoveLinksOf(qint32 id)
{
    std::erase_if(m_model.Links, [id](const ModelLink& l) { return l.SourceId == id || l.TargetId == id; });
}

void ModelerCanvasCore::DeleteSelection()
{
    if (!HasSelection(true))
        return;
    PushUndo();
    auto& objects = m_model.Objects;
    // The links have to go while the selected objects are still in the list, as their ids are read
    // from there. Links selected on their own are removed afterwards.
    for (const ModelObject& o : objects)
        if (o.Selected)
            RemoveLinksOf(o.Id);
    std::erase_if(objects, [](const ModelObject& o) { return o.Selected; });
    std::erase_if(m_model.Links, [](const ModelLink& l) { return l.Selected; });
    Redraw();
}

void ModelerCanvasCore::GroupSelection()
{
    if (!CanGroupSelection())
        return;
    PushUndo();
    // The number comes from a counter and not from the groups in use, so it does not run into an
    // existing group. Objects taken from another group leave it, and its unselected members stay
    // behind.
    const qint32 group = ++m_model.LastGroupId;
    for (ModelObject& o : m_model.Objects)
        if (o.Selected)
            o.GroupId = group;
    Notify();
}

void ModelerCanvasCore::UngroupSelection()
{
    if (!SelectionHasGroup())
        return;
    PushUndo();
    for (ModelObject& o : m_model.Objects)
        if (o.Selected)
            o.GroupId = 0;
    Notify();
}

// Hidden objects keep their layer even if selected. Dropping the selection at the end also keeps
// objects that went to a hidden layer from staying selected out of sight.
void ModelerCanvasCore::SetSelectionLayer(qint32 layer)
{
    for (ModelObject& o : m_model.Objects)
        if (o.Selected && !IsHidden(o))
            o.LayerId = layer;
    ClearSelection(false);
    Redraw();
}

// Gives back the position of the new layer, not its id. The two differ once a layer has been
// deleted, because ids come from a counter.
qint32 ModelerCanvasCore::AddLayer()
{
    const qint32 id = ++m_model.LastLayerId;
    m_model.Layers.push_back({id, QStringLiteral("%1 %2").arg(LoadString(VisualText::LayerNamePrefix), QString::number(id)), true});
    return qint32(m_model.Layers.size()) - 1;
}

// False means that the layer is unknown; a layer already in the wanted state gives true without a
// redraw. A real change clears the selection, so objects that vanish do not stay selected.
bool ModelerCanvasCore::SetLayerVisible(qint32 layerId, bool visible)
{
    const qint32 index = FindLayerIndex(layerId);
    if (index < 0)
        return false;
    ModelLayer& layer = m_model.Layers[size_t(index)];
    if (layer.Visible == visible)
        return true;
    layer.Visible = visible;
    ClearSelection(false);
    Redraw();
    return true;
}

// The first layer and an unknown id are refused by the same test on the index. Objects of the
// deleted layer are kept and move to layer 0, as does the current layer if it was the deleted one.
bool ModelerCanvasCore::DeleteLayer(qint32 id)
{
    const qint32 index = FindLayerIndex(id);
    if (index <= 0 || id == 0)   // layer 0 always exists
        return false;
    const bool hidden = !m_model.Layers[size_t(index)].Visible;
    m_model.Layers.erase(m_model.Layers.begin() + index);
    bool moved = false;
    for (ModelObject& o : m_model.Objects)
        if (o.LayerId == id) {
            o.LayerId = 0;
            moved = true;
        }
    if (m_model.CurrentLayer == id)
        m_model.CurrentLayer = 0;
    if (moved && hidden)
        Redraw();
    return true;
}

void ModelerCanvasCore::BringSelectionToFront()
{
    if (!HasSelection(false))
        return;
    PushUndo();
    // The partition is stable, so the order within both parts is kept. With background G and A and
    // C selected, G A B C becomes G B A C.
    std::stable_partition(m_model.Objects.begin(), m_model.Objects.end(),
                          [](const ModelObject& o) { return !o.Selected || o.IsBackground; });
    Redraw();
    Notify();
}

void ModelerCanvasCore::SendSelectionToBack()
{
    if (!HasSelection(false))
        return;
    PushUndo();
    auto& objects = m_model.Objects;
    // The partition starts behind a background, which would otherwise end up above the objects
    // sent back. With B and D selected, G A B C D becomes G B D A C. Links are not affected, as
    // they refer to ids.
    const auto first = !objects.empty() && objects.front().IsBackground ? objects.begin() + 1 : objects.begin();
    std::stable_partition(first, objects.end(), [](const ModelObject& o) { return o.Selected && !o.IsBackground; });
    Redraw();
    Notify();
}

// The check for an existing link comes before the undo step, so a refused link leaves no step that
// would undo nothing. The two ids are not looked up here.
void ModelerCanvasCore::AddLink(qint32 source, qint32 target, qint32 arrows, qint32 width, quint32 color,
                                bool withUndo)
{
    if (LinkExists(source, target))
        return;
    if (withUndo)
        PushUndo();
    ModelLink link;
    link.SourceId = source;
    link.TargetId = target;
    link.Arrows = arrows;
    link.Width = width;
    link.LineColor = color;
    m_model.Links.push_back(std::move(link));
    Redraw();
}

// A negative arrows value keeps the arrow setting for new links. The redraw happens only if
// something was selected.
void ModelerCanvasCore::SetModeAndRedraw(qint32 mode, qint32 arrows)
{
    m_mode = mode;
    if (arrows >= 0)
        m_linkArrows = arrows;
    ClearSelection(true);
}

// ---------------------------------------------------------------------------
// Format painter and object copy

void ModelerCanvasCore::PickUpFormat()
{
    if (!HasSingleSelection())
        return;
    qint32 kind = 0;
    const qint32 index = FirstSelectedObject(kind);
    if (kind == ModelHitKind::Object) {
        m_styleHolder.CopyStyle(m_model.Objects[size_t(index)]);
        // The id serves as a mark that a style is held: CanApplyFormat and ApplyFormat treat 0 as
        // none. Object and link styles are kept apart, so picking up one leaves the other in
        // place.
        m_styleHolder.Id = 1;
    } else if (kind == ModelHitKind::Link) {
        m_linkStyleHolder.CopyStyle(m_model.Links[size_t(index)]);
        m_linkStyleHeld = true;
    }
}

// A selected object takes precedence over selected links. The background on its own takes no
// format, but it does not stand in the way when selected together with other objects.
bool ModelerCanvasCore::CanApplyFormat() const
{
    qint32 kind = 0;
    FirstSelectedObject(kind);
    if (kind == ModelHitKind::Object)
        return m_styleHolder.Id != 0 && (!HasSingleSelection() || !IsBackgroundSelected());
    if (kind == ModelHitKind::Link)
        return m_linkStyleHeld;
    return false;
}

void ModelerCanvasCore::ApplyFormat()
{
    qint32 kind = 0;
    const qint32 index = FirstSelectedObject(kind);
    if (kind == ModelHitKind::Object && m_styleHolder.Id != 0) {
        PushUndo();
        for (ModelObject& o : m_model.Objects)
            if (o.Selected)
                o.CopyStyle(m_styleHolder);
    } else if (kind == ModelHitKind::Link && m_linkStyleHeld) {
        PushUndo();
        // Only the first selected link gets the style, while in the branch above every selected
        // object does.
        m_model.Links[size_t(index)].CopyStyle(m_linkStyleHolder);
    }
    Redraw();
}

bool ModelerCanvasCore::CanCopyObject() const
{
    qint32 kind = 0;
    const qint32 index = FirstSelectedObject(kind);
    // The object is read last in the chain, because the index is an object's only once kind says
    // so; for a link it would point into the other list.
    return HasSingleSelection() && !IsBackgroundSelected() && kind == ModelHitKind::Object
           && m_model.Objects[size_t(index)].IsShapeChangeable();
}

bool ModelerCanvasCore::CopyObject()
{
    qint32 kind = 0;
    const qint32 index = FirstSelectedObject(kind);
    if (!HasSingleSelection() || kind != ModelHitKind::Object || !m_model.Objects[size_t(index)].IsShapeChangeable())
        return false;
    // The clipboard belongs to the core and not to the model, so an object copied here can still
    // be pasted after another model has been loaded. Id 1 only marks it as filled; PasteObject
    // hands out a real one.
    m_clipboard.CopyFrom(m_model.Objects[size_t(index)]);
    m_clipboard.Id = 1;
    return true;
}

bool ModelerCanvasCore::PasteObject()
{
    if (m_clipboard.Id == 0)
        return false;
    PushUndo();
    ModelObject object;
    object.CopyFrom(m_clipboard);
    object.Id = ++m_model.LastObjectId;
    object.LayerId = m_model.CurrentLayer;
    // The window's corner lies at minus the origin in model units: with origin 20 the object
    // starts at -20 + 10 = -10. Both coordinates are set before the search for a free place.
    object.Rect.x = -m_model.OriginX + kPasteOffset;
    object.Rect.y = -m_model.OriginY + kPasteOffset;
    // Walk past every object the new symbol overlaps, starting again after
    // each move; each move goes right and down, so the walk ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const ModelObject& other : m_model.Objects) {
            // A symbol starting at 10, 10 over one that covers 0, 0 to 40, 40 moves to 40, 40. The
            // search then begins again at the first object, since the new place may cover one
            // already passed.
            if (Overlaps(object.Rect, other.Rect)) {
                object.Rect.x = other.Rect.Right();
                object.Rect.y = other.Rect.Bottom();
                moved = true;
                break;
            }
        }
    }
    object.LoadPicture(m_preview);
    m_model.Objects.push_back(std::move(object));
    Redraw();
    Notify();
    return true;
}

// ---------------------------------------------------------------------------
// View

void ModelerCanvasCore::ZoomView(float newScale)
{
    // Keeps the model point in the middle of the window where it is. In a window 800 wide at scale
    // 1 and origin 0 that point is 400; at scale 2 the origin becomes 400 / 2 - 400 = -200, and
    // (400 - 200) * 2 is again 400.
    const float cx = float(m_viewport.width() / 2);
    const float cy = float(m_viewport.height() / 2);
    const float s = m_model.Scale;
    const float mx = cx / s - m_model.OriginX;
    const float my = cy / s - m_model.OriginY;
    m_model.Scale = newScale;
    m_model.OriginX = cx / newScale - mx;
    m_model.OriginY = cy / newScale - my;
}

// With a selection the objects grow and the view stays as it is; without one the view zooms, and
// no undo step is taken. Of the selected links only the first gets a larger font. Two steps from
// scale 1 lead to 1.4 if the maximum allows it.
void ModelerCanvasCore::ZoomIn(qint32 steps)
{
    if (HasSelection(true)) {
        PushUndo();
        for (ModelObject& o : m_model.Objects)
            if (o.Selected)
                o.Grow(steps);
        const auto link = std::find_if(m_model.Links.begin(), m_model.Links.end(),
                                       [](const ModelLink& l) { return l.Selected; });
        if (link != m_model.Links.end())
            link->LargerFont(steps);
    } else {
        ZoomView(std::min(kMaxScale, m_model.Scale + kZoomStep * float(steps)));
    }
    Redraw();
}

// Mirrors ZoomIn, with the smallest scale as the lower limit for the view.
void ModelerCanvasCore::ZoomOut(qint32 steps)
{
    if (HasSelection(true)) {
        PushUndo();
        for (ModelObject& o : m_model.Objects)
            if (o.Selected)
                o.Shrink(steps);
        const auto link = std::find_if(m_model.Links.begin(), m_model.Links.end(),
                                       [](const ModelLink& l) { return l.Selected; });
        if (link != m_model.Links.end())
            link->SmallerFont(steps);
    } else {
        ZoomView(std::max(kMinScale, m_model.Scale - kZoomStep * float(steps)));
    }
    Redraw();
}

void ModelerCanvasCore::FitToWindow()
{
    const ModelRect box = GetModelBounds();
    if (box.IsEmpty())
        return;
    // Puts the upper left corner of the model in the corner of the window. The smaller ratio wins
    // so that both sides fit: a model of 1000 by 500 in a window of 500 by 500 gets 0.5 and not 1.
    // An empty model has been turned away before these divisions.
    m_model.OriginX = -box.x;
    m_model.OriginY = -box.y;
    const float scale = std::min(float(m_viewport.height()) / box.height, float(m_viewport.width()) / box.width);
    m_model.Scale = std::clamp(scale, kMinScale, kMaxScale);
    if (scale < kMinScale) {
        // Too large to fit even at the smallest zoom: the corner of a ring
        // model is empty, its middle holds the code it was built around.
        m_model.OriginX = float(m_viewport.width()) / (2 * m_model.Scale) - (box.x + box.width / 2);
        // Half the window in model units minus the middle of the model. At scale 0.5 a window 400
        // high and a middle of 1500 give 400 - 1500 = -1100, which shows the middle at (1500 -
        // 1100) * 0.5 = 200.
        m_model.OriginY = float(m_viewport.height()) / (2 * m_model.Scale) - (box.y + box.height / 2);
    }
    Redraw();
}

// ---------------------------------------------------------------------------
// Hit tests and link geometry

qint32 ModelerCanvasCore::HitTestPoint(double x, double y, bool withHandles, qint32& kind, bool& onResizeHandle,
                                       bool& onGeoMarker) const
{
    // The tests run from what lies on top to what lies below: resize handle, geo marker, box of a
    // multiple selection, objects, links, and last the background. The first hit ends the search.
    // The result is an index into the list that kind names, the code for the whole selection, or
    // -1.
    kind = ModelHitKind::Nothing;
    onResizeHandle = false;
    onGeoMarker = false;
    const QPointF m = ClientToModel(x, y);
    const float px = float(m.x());
    const float py = float(m.y());
    const float scale = m_model.Scale;
    const auto& objects = m_model.Objects;
    qint32 single = -1;
    const qint32 n = CountSelected(false);
    const ModelRect box = n > 0 ? GetSelectionBounds(single) : ModelRect();

    const auto geoMarkerHit = [&]() {
        if (single < 0 || objects[size_t(single)].GeoLinkFile.isEmpty())
            return false;
        const float side = float(kGeoMarkerSide) / scale;
        return ModelRect{box.Right() - side / 2, box.y - side / 2, side, side}.Contains(px, py);
    };
    if (withHandles && n > 0 && !box.IsEmpty()) {
        // Dividing by the scale keeps the handle the same size on screen: at scale 2 its 10 pixels
        // are 5 model units. The square is centred on the lower right corner of the selection.
        const float side = float(kHandleSide) / scale;
        if (ModelRect{box.Right() - side / 2, box.Bottom() - side / 2, side, side}.Contains(px, py)) {
            kind = ModelHitKind::Object;
            onResizeHandle = true;
            return kWholeSelectionHit;
        }
    }
    // The marker is tested even without handles, but only for a single selected object with a geo
    // link file. Its square sits on the upper right corner.
    if (n == 1 && geoMarkerHit()) {
        kind = ModelHitKind::Object;
        onGeoMarker = true;
        return single;
    }
    // With several objects selected, a point in a gap between them also hits the selection, so it
    // can be gripped anywhere in its box.
    if (withHandles && n > 1 && box.Contains(px, py)) {
        kind = ModelHitKind::Object;
        return kWholeSelectionHit;
    }
    for (size_t i = objects.size(); i-- > 0;) {
        const ModelObject& o = objects[i];
        // The background is passed over here and tested after the links; otherwise it would hide
        // every link that runs across it.
        if (o.IsBackground || !o.Bounds.Contains(px, py) || IsHidden(o))
            continue;
        kind = ModelHitKind::Object;
        return withHandles && n > 1 && o.Selected ? kWholeSelectionHit : qint32(i);
    }
    // One pass over many links: ids, reaches and visibility looked up once.
    const ObjectIdIndex ids(objects);
    std::vector<ModelRect> reaches(objects.size());
    std::vector<char> shown(objects.size(), 1);
    // Looking up the layer of each object is only worth it if some layer is hidden.
    const bool anyHidden = std::any_of(m_model.Layers.begin(), m_model.Layers.end(),
                                       [](const ModelLayer& layer) { return !layer.Visible; });
    for (size_t i = 0; i < objects.size(); ++i) {
        reaches[i] = LinkReach(objects[i]);
        shown[i] = !anyHidden || !IsHidden(objects[i]);
    }
    for (size_t i = m_model.Links.size(); i-- > 0;) {
        const ModelLink& l = m_model.Links[i];
        // An id of 0 marks an end without an object. Such links, links to ids not found and links
        // with an end on a hidden layer cannot be hit.
        const qint32 source = l.SourceId != 0 ? ids.Find(l.SourceId) : -1;
        const qint32 target = l.TargetId != 0 ? ids.Find(l.TargetId) : -1;
        if (source < 0 || target < 0 || !shown[size_t(source)] || !shown[size_t(target)])
            continue;
        if (WithinLinkReach(reaches[size_t(source)], reaches[size_t(target)], m) && LinkHitsPoint(source, target, m)) {
            kind = ModelHitKind::Link;
            return qint32(i);
        }
    }
    // Only a background gets this far: any other visible object containing the point was already
    // returned by the loop over the objects.
    if (!objects.empty() && !IsHidden(objects.front()) && objects.front().Bounds.Contains(px, py)) {
        kind = ModelHitKind::Object;
        return withHandles && n > 1 && objects.front().Selected ? kWholeSelectionHit : 0;
    }
    return -1;
}

// Shortens the segment by a at p and by b at q: from 0 to 100 with 20 and 30 it leaves 20 to 70.
// If nothing would be left, as with overlapping objects, it gives false and does not touch the
// points.
bool ModelerCanvasCore::ClipSegment(QPointF& p, QPointF& q, double a, double b)
{
    const double length = Distance(p, q);
    if (a + b >= length)
        return false;
    const double phi = DirectionAngle(q.x() - p.x(), q.y() - p.y());
    const QPointF unit(std::cos(phi), std::sin(phi));
    p += unit * a;
    q -= unit * b;
    return true;
}

// Framed objects and those without a symbol offer their full bounds. A label not laid out yet has
// no usable rectangle, so the outline stands in for it.
ModelRect ModelerCanvasCore::LinkEndRect(const ModelObject& object, bool useOutline) const
{
    if (!object.ShowSymbol || object.Framed)
        return object.Bounds;
    if (!useOutline && object.LabelLaidOut)
        return object.LabelRect;
    return object.GetOutlineRect();
}

bool ModelerCanvasCore::ClipLineToRects(qint32 index1, qint32 index2, bool useOutline1, bool useOutline2,
                                        QPointF& p, QPointF& q) const
{
    if (!ValidObject(index1) || !ValidObject(index2))
        return false;
    const ModelRect r1 = LinkEndRect(m_model.Objects[size_t(index1)], useOutline1);
    const ModelRect r2 = LinkEndRect(m_model.Objects[size_t(index2)], useOutline2);
    p = QPointF(r1.CentreX(), r1.CentreY());
    q = QPointF(r2.CentreX(), r2.CentreY());
    // One angle serves both ends. Seen from the other end it is pi minus theta, and BorderDistance
    // gives the same value for both because a rectangle is symmetric about its centre.
    const double theta = std::abs(DirectionAngle(q.x() - p.x(), q.y() - p.y()));
    return ClipSegment(p, q, BorderDistance(r1, theta), BorderDistance(r2, theta));
}

bool ModelerCanvasCore::ClipLineToObject(qint32 index, QPointF& p, const QPointF& target) const
{
    if (!ValidObject(index))
        return false;
    const ModelRect r = m_model.Objects[size_t(index)].Bounds;
    p = QPointF(r.CentreX(), r.CentreY());
    QPointF q = target;
    const double theta = std::abs(DirectionAngle(q.x() - p.x(), q.y() - p.y()));
    // The end at the target is a copy and is dropped; its length of 1 only sets the least gap.
    // With the border 30 from the centre, a target 31 away gives false, one further off succeeds.
    // On false p is the centre.
    return ClipSegment(p, q, BorderDistance(r, theta), 1.0);
}

bool ModelerCanvasCore::GetLinkEndpoints(qint32 index1, qint32 index2, QPointF& p, QPointF& q) const
{
    if (!ValidObject(index1) || !ValidObject(index2))
        return false;
    // Outline-outline, label-label, outline-label, label-outline: the
    // shortest wins, the earlier on a tie.
    static constexpr bool kCombinations[4][2] = {{true, true}, {false, false}, {true, false}, {false, true}};
    double best = -1;
    for (const auto& combination : kCombinations) {
        QPointF a;
        QPointF b;
        // The result is not needed: if the rectangles overlap, a and b stay at the two centres,
        // which still give a length to compare. The indexes were checked above, so both points are
        // set.
        ClipLineToRects(index1, index2, combination[0], combination[1], a, b);
        const double d = Distance(a, b);
        if (best < 0 || d < best) {
            best = d;
            p = a;
            q = b;
        }
    }
    return true;
}

// For a single link; HitTestPoint does its own lookup for the whole list. An id without an object
// becomes index -1, which LinkHitsPoint refuses.
bool ModelerCanvasCore::LinkHitTest(qint32 linkIndex, const QPointF& point) const
{
    if (!ValidLink(linkIndex))
        return false;
    const ModelLink& link = m_model.Links[size_t(linkIndex)];
    if (link.SourceId == 0 || link.TargetId == 0)
        return false;
    return LinkHitsPoint(FindObjectIndex(link.SourceId), FindObjectIndex(link.TargetId), point);
}

bool ModelerCanvasCore::LinkHitsPoint(qint32 source, qint32 target, const QPointF& point) const
{
    if (!ValidObject(source) || !ValidObject(target))
        return false;
    // Each end point lies in one of its object's candidate rectangles, and
    // every point of the hit ellipse lies within sqrt(0.05 d + 0.01) of
    // the line (d its length): a point beyond that reach of both objects'
    // rectangles cannot hit, and most points of a large model are.
    if (!WithinLinkReach(LinkReach(m_model.Objects[size_t(source)]), LinkReach(m_model.Objects[size_t(target)]),
                         point))
        return false;
    QPointF a;
    QPointF b;
    GetLinkEndpoints(source, target, a, b);
    return Distance(point, a) + Distance(point, b) - Distance(a, b) <= kLinkHitTolerance;
}

// ---------------------------------------------------------------------------
// Dragging

void ModelerCanvasCore::BeginDrag(qint32 startObject, bool onResizeHandle, bool onGeoMarker)
{
    // Only notes how the drag began; the model is not changed until EndDrag reads these fields.
    m_dragStart = startObject;
    m_dragOnHandle = onResizeHandle;
    m_dragOnGeoMarker = onGeoMarker;
}

// End 1 moves the target end, any other value the source end. BeginDrag is needed as well, because
// EndDrag does nothing while no drag start is set.
void ModelerCanvasCore::BeginReattach(qint32 link, qint32 end)
{
    m_reattachedLink = link;
    m_reattachedEnd = end;
}

// True says that a drag was under way, not that it changed anything. The fields are reset only
// after their last use, and the mode is looked at again afterwards.
bool ModelerCanvasCore::EndDrag()
{
    if (m_dragStart == -1)
        return false;
    if (m_mode == CanvasMode::SelectAndMove && g_mapsOptions.GetBool(MapsOption::SnapToGrid)) {
        for (ModelObject& o : m_model.Objects)
            if (o.Selected)
                o.SnapToGrid(m_gridSize, !m_dragOnHandle);
        Redraw();
    }
    if (m_mode == CanvasMode::Connect && ValidObject(m_linkTarget)) {
        const qint32 targetId = m_model.Objects[size_t(m_linkTarget)].Id;
        if (m_reattachedLink < 0) {
            if (ValidObject(m_dragStart))
                AddLink(m_model.Objects[size_t(m_dragStart)].Id, targetId, m_linkArrows, 1, 0xFF000000, true);
        } else if (ValidLink(m_reattachedLink)) {
            ModelLink& link = m_model.Links[size_t(m_reattachedLink)];
            const bool targetEnd = m_reattachedEnd == 1;
            const qint32 a = targetEnd ? link.SourceId : targetId;
            const qint32 b = targetEnd ? targetId : link.TargetId;
            // Moving the target end of A to B onto C asks for a link between A and C. If there is
            // one, the link stays where it was, and so it does when the end is dropped back on its
            // own object.
            if (!LinkExists(a, b))
                (targetEnd ? link.TargetId : link.SourceId) = targetId;
        }
    }
    ResetInteraction();
    if (m_mode == CanvasMode::Connect)
        ClearSelection(true);
    return true;
}

// ---------------------------------------------------------------------------
// Model kinds

void ModelerCanvasCore::RemovePlaceholder(qint32 placeholderId)
{
    if (placeholderId == 0)
        return;
    std::erase_if(m_model.Objects, [placeholderId](const ModelObject& o) { return o.Id == placeholderId; });
}

void ModelerCanvasCore::PlaceDroppedObject(qint32 droppedId, qint32 titleId)
{
    const qint32 index = droppedId != 0 ? FindObjectIndex(droppedId) : -1;
    if (index < 0)
        return;
    const qint32 title = titleId != 0 ? FindObjectIndex(titleId) : -1;
    // The object is centred under the title, or around x = 0 without one, at the height of the
    // window's middle. A title centred at 200 puts an object 80 wide at x = 160.
    const float cx = title >= 0 ? m_model.Objects[size_t(title)].Rect.CentreX() : 0.0f;
    const float cy = float(CenterPoint().y());
    ModelObject& object = m_model.Objects[size_t(index)];
    object.Rect.x = cx - object.Rect.width / 2;
    object.Rect.y = cy - object.Rect.height / 2;
    object.NeedsLayout = true;
}

// ---------------------------------------------------------------------------
// Byte image and undo

bool ModelerCanvasCore::SerializeModel(bool toUndoSlot)
{
    if (!toUndoSlot)
        return WriteModelImage(m_model, m_record.Data);
    // The current undo slot is overwritten. An index outside the slots means there is none, and
    // the call fails.
    const qint32 index = m_record.UndoIndex;
    if (index < 0 || index >= StoredModel::kUndoSlots)
        return false;
    return WriteModelImage(m_model, m_record.UndoSlots[size_t(index)]);
}

bool ModelerCanvasCore::ParseModel(bool fromUndoSlot)
{
    SerialBuffer* source = &m_record.Data;
    if (fromUndoSlot) {
        const qint32 index = m_record.UndoIndex;
        if (index < 0 || index >= StoredModel::kUndoSlots)
            return false;
        source = &m_record.UndoSlots[size_t(index)];
    }
    // The image is read into a separate model, so a damaged one leaves the model on screen as it
    // was.
    ModelContent read;
    if (!ReadModelImage(*source, read))
        return false;
    // The record holds no data from here on until SerializeModel fills it again. Code that writes
    // the record must serialize first, or it stores an empty image.
    source->Clear();
    ShowModel(std::move(read));
    return true;
}

void ModelerCanvasCore::ShowModel(ModelContent&& model)
{
    // The old indexes must be dropped as soon as the lists are replaced. Pictures are loaded next,
    // before the view is reset and redrawn.
    m_model = std::move(model);
    ResetInteraction();
    for (ModelObject& o : m_model.Objects)
        o.LoadPicture(m_preview);
    if (m_preview) {
        m_model.OriginX = 0;
        m_model.OriginY = kPreviewOriginY;
    }
    if (m_view) {
        m_view->ViewReset();
        m_view->Redraw();
    }
}

// Saves an image of the whole model, so it must run before the change it is meant to undo. A false
// result does not stop the callers here: the edit goes on without a step to return to.
bool ModelerCanvasCore::PushUndo()
{
    if (!m_undoEnabled)
        return false;
    return WriteModelImage(m_model, m_record.NextUndoSlot());
}

bool ModelerCanvasCore::Undo()
{
    // The image is read before the step is taken off, because ParseModel finds its slot through
    // the current UndoIndex. If reading fails, the step remains.
    if (m_record.UndoCount < 1 || !ParseModel(true))
        return false;
    m_record.PopUndo();
    return true;
}

// ---------------------------------------------------------------------------
// Stored models

qint32 ModelerCanvasCore::NewModel(QString& name, qint32 kind)
{
    if (!m_project)
        return 0;
    m_record.Reset(kind, m_project->GetQueries().UserName());
    m_model.Reset();
    ResetInteraction();
    // The model has just been reset, so the fixed origin of the preview has to be set once more.
    if (m_preview) {
        m_model.OriginX = 0;
        m_model.OriginY = kPreviewOriginY;
    }
    if (m_view)
        m_view->ViewReset();
    // A model not written keeps id 0, which the callers take as none stored.
    static_cast<void>(m_project->WriteModel(m_record));
    Redraw();
    name = m_record.Name;
    return m_record.ID;
}

bool ModelerCanvasCore::LoadStoredModel(qint32 id)
{
    if (!m_project)
        return false;
    // Everything is read into local objects first. Record and model are replaced only after both
    // the row and its image were read, so a failed load keeps the current model. The undo steps of
    // the old record go with it.
    StoredModel loaded;
    loaded.ID = id;
    if (!m_project->ReadModel(loaded))
        return false;
    ModelContent read;
    if (!ReadModelImage(loaded.Data, read)) {
        ShowMessage(LoadString(VisualText::StoredModelDamaged).arg(loaded.Name), MessageKind::Error);
        return false;
    }
    m_record = std::move(loaded);
    // Has to come before the data is cleared, since the stored row is remembered with its data and
    // SaveStoredModel compares against it.
    RememberStoredRow();
    m_record.Data.Clear();
    ShowModel(std::move(read));
    return true;
}

void ModelerCanvasCore::RememberStoredRow()
{
    m_storedRow = {m_record.ID,   m_record.Name,          m_record.Author,     m_record.Comment,
                   m_record.Date.value, m_record.Date.IsValid(), m_record.Data.Data()};
}

bool ModelerCanvasCore::SaveStoredModel()
{
    // Serializing comes first so that the record carries the model as it stands now; the
    // comparison below would otherwise look at data emptied by loading.
    if (!m_project || !SerializeModel(false))
        return false;
    // Switching away from a model left as it was writes nothing: compressing
    // and storing a large model again costs more than the switch itself.
    if (m_storedRow.Matches(m_record))
        return true;
    // After a failed write the remembered row stays the old one, so the next save still sees a
    // difference and tries again.
    if (!m_project->WriteModel(m_record))
        return false;
    RememberStoredRow();
    return true;
}

bool ModelerCanvasCore::RenameStoredModel(qint32 id, const QString& name)
{
    if (!m_project)
        return false;
    if (id == m_record.ID) {
        // The record's data is emptied by every parse: write the model shown,
        // not an empty image over the stored one.
        const QString oldName = m_record.Name;
        m_record.Name = name;
        if (SaveStoredModel())
            return true;
        // The name goes back so that the record does not claim a name that was not stored.
        m_record.Name = oldName;
        return false;
    }
    return m_project->RenameModel(id, name);
}

bool ModelerCanvasCore::DuplicateStoredModel(qint32& id, QString& name)
{
    if (!m_project)
        return false;
    // The copy is made from the stored row, so changes not yet saved in the current model have to
    // be written first. If that fails, no copy is made.
    if (id == m_record.ID && !SaveStoredModel())
        return false;
    StoredModel copy;
    copy.ID = id;
    if (!m_project->ReadModel(copy))
        return false;
    // Id 0 marks the copy as not stored yet, so it does not go over the original. WriteModel fills
    // in the new id, which is passed back with the new name; the model shown stays the same.
    copy.ID = 0;
    copy.Name = QStringLiteral("%1 %2").arg(LoadString(VisualText::DuplicatePrefix), copy.Name);
    if (!m_project->WriteModel(copy))
        return false;
    id = copy.ID;
    name = copy.Name;
    return true;
}
