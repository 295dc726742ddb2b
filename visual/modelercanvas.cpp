/*
 * Scrolls, zooms, paints and edits a diagram of objects and links inside a widget. Mouse, wheel
 * and scroll-bar input becomes calls on m_core, which holds the model, and the result reaches the
 * screen through Redraw, SelectionMoved or a plain viewport update. RenderScene keeps the last
 * picture in m_scene and decides whether to reuse it, shift it, stretch it or paint it again. A
 * drag runs press, move, release over shared member state, and takes its undo step at the first
 * real movement. Record texts, menu commands and copies to another canvas are requested from
 * m_owner.
 */
#include "visual/modelercanvas.h"

#include "document/listnotifyinfo.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/kmlreader.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/savename.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "ui/rtftipctrl.h"
#include "visual/modelerdialogs.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How long the wheel rests before a zoomed scene is painted whole.
constexpr int kRefineDelayMs = 150;

// One wheel notch.
constexpr int kWheelNotch = 120;
// Side of the geo marker's tooltip square in window pixels.
constexpr double kGeoTipSide = 16.0;
// Tooltip sizes: a file or address, and a memo or coded segment.
const QSize kPlainTipSize(300, 32);
const QSize kRichTipSize(300, 160);
// Where a new object starts, from the window's top-left corner.
constexpr float kNewObjectOffset = 10.0f;
// Gap below an object that a preview object moves past.
constexpr float kPreviewGap = 5.0f;

// The comparisons are strict, so rectangles that merely touch do not overlap: one spanning 0 to 60
// and one starting at 60 are apart. AddObject relies on this, because it moves an object exactly
// onto another's right and bottom edge and must then count as clear of it.
bool Overlaps(const ModelRect& a, const ModelRect& b)
{
    return a.x < b.Right() && a.y < b.Bottom() && a.Right() > b.x && a.Bottom() > b.y;
}

// Scroll position of an origin coordinate: −origin / 10, toward zero.
int ScrollPosition(float origin)
{
    // The view's left or top edge shows model coordinate -origin, so an origin of -250 gives
    // position 25. The cast drops the fraction: -253 also gives 25, which is why the origin, not
    // the bar, is the exact position.
    return int(-origin / ModelerCanvas::kScrollUnit);
}

}  // namespace

// Builds a canvas that can run without a project: the core is attached to null until Attach
// supplies one. The bars are wired to user actions and releases rather than to value changes,
// because the model's origin is the real scroll position and the bars mirror it.
ModelerCanvas::ModelerCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Moves must arrive with no button held too, since mouseMoveEvent shows the tooltips then.
    viewport()->setMouseTracking(true);
    // paintEvent covers the viewport with m_scene, so Qt need not erase the background before it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_refine = new QTimer(this);
    m_refine->setSingleShot(true);
    m_refine->setInterval(kRefineDelayMs);
    // Asks for one more paint while the picture is still a stretched one; RenderScene then sees
    // m_sceneRough and paints the scene anew. If a full paint came first, the flag is clear and
    // nothing happens.
    connect(m_refine, &QTimer::timeout, this, [this] {
        if (m_sceneRough)
            viewport()->update();
    });
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        bar->setRange(-kScrollRange, kScrollRange);
        bar->setPageStep(kScrollPage);
        bar->setSingleStep(1);
        // Qt emits actionTriggered after it has adjusted the slider position but before it takes
        // over the value, so the handler can still correct where the bar ends up. A plain
        // setValue, as in UpdateScrollBars, does not emit it.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, orientation](int action) { OnScrollAction(orientation, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, orientation]() { OnSliderReleased(orientation); });
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A child of the viewport, so its geometry is in the same window pixels as the mouse events.
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_tip = new CRTFTipCtrl();
    m_tip->Create(this);
    m_core.Attach(nullptr, this, false, false);
    m_kindSettings.Canvas = this;
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// Saving comes first, while the core and the canvas it reports to are still whole. The tooltip
// control is deleted by hand here.
ModelerCanvas::~ModelerCanvas()
{
    m_core.SaveStoredModel();
    delete m_tip;
}

// Connects the canvas to a project and an owner. The core is attached before the bars are set,
// since their range and position are read from its model and its preview flag.
void ModelerCanvas::Attach(ModelerRole* project, IModelerCanvasOwner* owner, bool undoEnabled, bool preview)
{
    m_owner = owner;
    m_core.Attach(project, this, undoEnabled, preview);
    // A preview scrolls sideways only, and not left of zero. UpdateScrollRange returns early for a
    // preview, so the range set here stays in force.
    if (preview) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalScrollBar()->setRange(0, kScrollRange);
    }
    UpdateScrollBars();
    Redraw();
}

void ModelerCanvas::SetGrid(bool on)
{
    m_grid = on;
    Redraw();
}

// ---------------------------------------------------------------------------
// View and scrolling

ModelRect ModelerCanvas::ClientRectToModel(double x1, double y1, double x2, double y2) const
{
    // The corners are sorted first, so a band dragged up or to the left still gives a positive
    // size. With scale 2 and origin 0, (100, 60) to (20, 10) becomes x 10, y 5, width 40, height
    // 25.
    const QPointF a = m_core.ClientToModel(std::min(x1, x2), std::min(y1, y2));
    const QPointF b = m_core.ClientToModel(std::max(x1, x2), std::max(y1, y2));
    return {float(a.x()), float(a.y()), float(b.x() - a.x()), float(b.y() - a.y())};
}

QPointF ModelerCanvas::TopCentre() const
{
    return m_core.ClientToModel(viewport()->width() / 2, 0);
}

QPointF ModelerCanvas::Centre() const
{
    return m_core.ClientToModel(viewport()->width() / 2, viewport()->height() / 2);
}

// Changes the scale and leaves the origin alone. The window's top-left pixel shows -origin at any
// scale, so that model point stays put while the rest moves around it.
void ModelerCanvas::ResetZoom()
{
    if (m_core.Model().Scale == 1.0f)
        return;
    m_core.EditModel().Scale = 1.0f;
    Redraw();
}

ModelRect ModelerCanvas::GetModelExtent()
{
    // Bounds are worked out by the layout step, so objects still waiting for it would report old
    // ones.
    LayoutModel(m_core.EditModel());
    return m_core.GetModelBounds();
}

// Widens the bars to the model's bounds but does not make them narrower than the fixed range. An
// empty model gets the fixed range back, and a preview keeps the range that Attach gave it.
void ModelerCanvas::UpdateScrollRange()
{
    if (m_core.IsPreview())
        return;
    // A large model (a ring of a thousand codes) reaches past the fixed
    // range; the bars grow so that every object can be scrolled to.
    const ModelRect box = m_core.GetModelBounds();
    const auto widen = [&box](QScrollBar* bar, float from, float to) {
        // Changing a range can also change the bar's value; with signals blocked neither is
        // announced.
        const QSignalBlocker quiet(bar);
        if (box.IsEmpty()) {
            bar->setRange(-kScrollRange, kScrollRange);
            return;
        }
        // A position is the model coordinate at the window's left or top edge in scroll units.
        // Going one page below the lowest edge lets the view start before the model, while at the
        // upper end the model's far edge meets the window's near one. A right edge at 25003 gives
        // ceil(2500.3) = 2501.
        const float low = std::floor(from / kScrollUnit) - float(kScrollPage);
        const float high = std::ceil(to / kScrollUnit);
        // The inner limits keep at least the fixed range; the outer ones of 1e8 keep the float
        // within what int can hold before the cast.
        bar->setRange(int(std::clamp(low, -1e8f, float(-kScrollRange))), int(std::clamp(high, float(kScrollRange), 1e8f)));
    };
    widen(horizontalScrollBar(), box.x, box.Right());
    widen(verticalScrollBar(), box.y, box.Bottom());
}

// Copies the origin into the bars. The range has to be set before the values, because a bar clamps
// its value to the range it has at that moment.
void ModelerCanvas::UpdateScrollBars()
{
    const QSignalBlocker h(horizontalScrollBar());
    const QSignalBlocker v(verticalScrollBar());
    UpdateScrollRange();
    horizontalScrollBar()->setValue(ScrollPosition(m_core.Model().OriginX));
    if (!m_core.IsPreview())
        verticalScrollBar()->setValue(ScrollPosition(m_core.Model().OriginY));
}

// Turns a bar action into a new origin. Steps are applied to the origin itself, not to the bar's
// rounded position, so an origin of -253 moved one unit back becomes -243 and keeps the part the
// bar cannot show. The signs are opposite: a higher position means a lower origin.
void ModelerCanvas::OnScrollAction(Qt::Orientation orientation, int action)
{
    const bool horizontal = orientation == Qt::Horizontal;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    ModelContent& model = m_core.EditModel();
    float& origin = horizontal ? model.OriginX : model.OriginY;
    bool lineStep = false;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        origin += kScrollUnit;
        lineStep = true;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        origin -= kScrollUnit;
        lineStep = true;
        break;
    case QAbstractSlider::SliderPageStepSub: origin += kScrollUnit * kScrollPage; break;
    case QAbstractSlider::SliderPageStepAdd: origin -= kScrollUnit * kScrollPage; break;
    case QAbstractSlider::SliderMove:
        // Thumb tracking moves the view; the bar stays where the user holds it.
        origin = -float(bar->sliderPosition()) * kScrollUnit;
        // Returns before the final setSliderPosition, which would otherwise move the thumb during
        // the user's drag.
        ViewMoved();
        return;
    // For the two ends Qt has already put the slider position at the limit, so the origin is read
    // back from it.
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        origin = -float(bar->sliderPosition()) * kScrollUnit;
        break;
    default: return;
    }
    // A line step is taken from the origin and could pass zero, where the preview's range ends.
    // The limit keeps its left edge from going below model coordinate 0.
    if (m_core.IsPreview() && horizontal && lineStep)
        origin = std::min(origin, 0.0f);
    ViewMoved();
    // Brings the bar to the origin just set. Qt takes the value from this position once the signal
    // returns, so its own step is replaced and not added on top.
    bar->setSliderPosition(ScrollPosition(origin));
}

// Takes the origin from the final thumb position, so the view ends exactly where the bar was let
// go even if the last tracked move was earlier.
void ModelerCanvas::OnSliderReleased(Qt::Orientation orientation)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    ModelContent& model = m_core.EditModel();
    (orientation == Qt::Horizontal ? model.OriginX : model.OriginY) = -float(bar->sliderPosition()) * kScrollUnit;
    ViewMoved();
}

void ModelerCanvas::scrollContentsBy(int, int)
{
    // The origin moves the view; the scroll area must not shift the window.
}

// ---------------------------------------------------------------------------
// Painting

bool ModelerCanvas::AwaitsRefinement() const
{
    return m_refine->isActive();
}

// For changes to the model or its marks: both kept pictures are dropped, and the next paint lays
// out the model and works out the link ends again. When just the preview line or the view has
// changed, a plain viewport()->update() is enough and far cheaper.
void ModelerCanvas::Redraw()
{
    UpdateScrollRange();
    m_sceneValid = false;
    m_stillValid = false;
    viewport()->update();
}

void ModelerCanvas::SelectionChanged()
{
    if (m_owner)
        m_owner->RebuildMenuBar();
}

// Drops the drag state before painting again. The fixed object, link target and moved link are
// indices into the model's lists and must not outlive the lists they were taken from.
void ModelerCanvas::ViewReset()
{
    m_fixedObject = -1;
    m_linkTarget = -1;
    m_movedLink = -1;
    m_dragging = false;
    m_movingSelection = false;
    m_movingLayer = {};
    m_pressed = false;
    UpdateScrollBars();
    Redraw();
}

// Describes the scene for the kept picture. The fixed object and the pointer stay at their
// defaults, since paintEvent draws the preview line over the picture. The state points at
// m_linkEnds without copying it, so the ends must be worked out before it is used for painting.
ModelSceneState ModelerCanvas::SceneState() const
{
    ModelSceneState state;
    state.grid = m_grid && g_mapsOptions.GetBool(MapsOption::SnapToGrid);
    state.linkMode = m_core.Mode() == CanvasMode::Connect;
    state.movedLink = m_dragging ? m_movedLink : -1;
    state.linkEnds = &m_linkEnds;
    return state;
}

// Brings m_scene up to date by the cheapest way that still gives the right picture: the
// moving-selection path, no work at all, stretching for a wheel zoom, shifting for a scroll, and
// otherwise a full paint. What m_scene shows is recorded in m_sceneScale and m_sceneOrigin,
// against which the next call compares.
void ModelerCanvas::RenderScene()
{
    const QSize size = viewport()->size();
    const qreal ratio = viewport()->devicePixelRatioF();
    // The picture has device pixels while the painting works in window pixels. Rounding up covers
    // a partly used last column: a width of 801 at ratio 1.25 is 1001.25 and gives 1002.
    const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    if (m_scene.size() != pixels) {
        m_scene = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_sceneValid = false;
    }
    m_scene.setDevicePixelRatio(ratio);
    m_core.SetViewportSize(size);
    // This path, like the stretching and shifting below, counts window pixels as image pixels,
    // which holds at ratio 1 alone. On other screens a drag is painted as a whole scene.
    if (m_movingSelection && ratio == 1.0) {
        RenderMovingSelection(pixels);
        return;
    }
    const ModelContent& model = m_core.Model();
    const QPointF origin(model.OriginX, model.OriginY);
    // Rough pictures are excluded here, or a stretched one would count as current and never be
    // refined.
    if (m_sceneValid && !m_sceneRough && model.Scale == m_sceneScale && origin == m_sceneOrigin)
        return;
    // The request for a quick zoom serves one frame: it is cleared as it is read, so the paint
    // started by the timer takes the full path.
    const bool quick = std::exchange(m_quickZoom, false);
    if (quick && m_sceneValid && ratio == 1.0 && m_sceneScale > 0 && model.Scale != m_sceneScale) {
        ScaleScene(model.Scale, origin);
        return;
    }
    // The end points change with the model only; a moved view reuses them.
    if (!m_sceneValid) {
        LayoutModel(m_core.EditModel());
        m_linkEnds = ComputeLinkEnds(m_core);
    }
    // The order of the tests matters: ScrollScene changes m_scene, so it may run just when the old
    // picture is valid, exact and of the same scale. It returns false without touching the picture
    // if the shift cannot be done in whole pixels.
    if (!m_sceneValid || m_sceneRough || model.Scale != m_sceneScale || ratio != 1.0
        || !ScrollScene((origin - m_sceneOrigin) * model.Scale)) {
        PaintModelSceneInto(m_scene, m_core, size, SceneState());
    }
    m_sceneRough = false;
    m_refine->stop();
    m_sceneValid = true;
    m_sceneScale = model.Scale;
    m_sceneOrigin = QPointF(model.OriginX, model.OriginY);
}

// Paints one frame of a drag from two kept parts: m_still, the scene without the selection, and
// m_movingLayer, the selection's picture and the list of its links. Both are made on the first
// frame or after a size change.
void ModelerCanvas::RenderMovingSelection(const QSize& pixels)
{
    // What does not move is painted once a drag; each move only copies it
    // and paints the selection with its links over it, where the selection
    // was and now is.
    QRegion area = std::exchange(m_movedArea, QRegion());
    if (!m_stillValid || m_still.size() != pixels) {
        // A fresh still picture has to reach the whole of m_scene, because that still holds the
        // last ordinary scene.
        area = QRect(QPoint(0, 0), pixels);
        LayoutModel(m_core.EditModel());
        m_linkEnds = ComputeLinkEnds(m_core);
        m_still = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Taken after the link ends above were renewed, since the state refers to them by pointer.
        ModelSceneState state = SceneState();
        state.withoutSelection = true;
        PaintModelSceneInto(m_still, m_core, pixels, state);
        // A resize changes the objects' drawing; a move only shifts it.
        m_movingLayer = PrepareMovingSelection(m_core, SceneState(), !m_onHandle);
        m_stillValid = true;
    }
    ModelSceneState state = SceneState();
    state.movingLayer = &m_movingLayer;
    PaintMovingSelectionInto(m_scene, m_still, m_core, state, area);
    // Once the drag ends the whole scene is painted again in its order.
    m_sceneValid = false;
}

bool ModelerCanvas::ScrollScene(const QPointF& shift)
{
    const QPoint pixels = shift.toPoint();
    if (std::abs(shift.x() - pixels.x()) > 1e-3 || std::abs(shift.y() - pixels.y()) > 1e-3
        || std::abs(pixels.x()) >= m_scene.width() || std::abs(pixels.y()) >= m_scene.height())
        return false;
    // The old pixels are copied because the picture is painted onto itself.
    const QImage old = m_scene.copy();
    QPainter painter(&m_scene);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(pixels, old);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect whole = m_scene.rect();
    // What the moved picture does not cover. In an 800 by 600 window a shift of (15, -20) leaves a
    // band 15 wide at the left and one 20 high at the bottom, and each rectangle is painted with
    // its own clip.
    const QRegion exposed = QRegion(whole).subtracted(QRegion(whole.translated(pixels)));
    for (const QRect& strip : exposed)
        PaintModelScene(painter, m_core, whole.size(), SceneState(), strip);
    return true;
}

void ModelerCanvas::ScaleScene(float scale, const QPointF& origin)
{
    // A point c of the new view shows the model point c / scale - origin,
    // which the last picture shows at (c / scale - origin + old origin) * old scale.
    const QImage old = m_scene.copy();
    QPainter painter(&m_scene);
    painter.fillRect(m_scene.rect(), Qt::white);
    // An old pixel p lands at p * scale / old scale + (origin - old origin) * scale. Going from
    // scale 1 and origin 0 to scale 2 and origin -50, pixel 50 lands at 100 - 100 = 0. The
    // translation is set first, so the following scale does not multiply it.
    painter.translate((origin - m_sceneOrigin) * scale);
    painter.scale(scale / m_sceneScale, scale / m_sceneScale);
    painter.drawImage(QPoint(0, 0), old);
    m_sceneScale = scale;
    m_sceneOrigin = origin;
    m_sceneRough = true;
    // start() begins the wait anew if it is already running, so a series of wheel steps leads to
    // one full paint after the last.
    m_refine->start();
}

// Updates the picture before handing it out, so the caller need not wait for a paint event. QImage
// shares its pixels until one side writes.
QImage ModelerCanvas::RenderedScene()
{
    RenderScene();
    return m_scene;
}

void ModelerCanvas::paintEvent(QPaintEvent*)
{
    RenderScene();
    QPainter painter(viewport());
    painter.drawImage(QPoint(0, 0), m_scene);
    // The preview line follows the pointer over the kept picture.
    if (m_core.Mode() == CanvasMode::Connect && m_dragging && m_fixedObject >= 0) {
        ModelSceneState state = SceneState();
        state.fixedObject = m_fixedObject;
        state.pointerObject = m_linkTarget;
        state.pointer = m_lastPoint;
        state.movedEnd = m_movedEnd;
        state.newLinkArrows = m_core.GetLinkArrows();
        painter.setRenderHint(QPainter::Antialiasing);
        const ModelContent& model = m_core.Model();
        // Scale first, then translate, so a model point m lands at (m + origin) * scale, the
        // inverse of ClientToModel.
        painter.scale(model.Scale, model.Scale);
        painter.translate(model.OriginX, model.OriginY);
        DrawPreviewLine(painter, m_core, state);
    }
}

void ModelerCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_core.SetViewportSize(viewport()->size());
    m_sceneValid = false;
}

bool ModelerCanvas::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave && m_tip)
        m_tip->Hide();
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------------------
// Mouse

bool ModelerCanvas::InsideClient(const QPoint& point) const
{
    return viewport()->rect().contains(point);
}

// Starts whatever the mode makes of a press. The right button acts in select mode alone, and its
// menu opens later, on release.
void ModelerCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    m_tip->Hide();
    if (event->button() == Qt::RightButton) {
        // The object under the pointer becomes the selection for its menu.
        if (m_core.Mode() != CanvasMode::SelectAndMove)
            return;
        qint32 kind = 0;
        bool handle = false;
        bool geo = false;
        const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), true, kind, handle, geo);
        // A press on the frame around several objects leaves that selection as it is instead of
        // reducing it to one.
        if (kind == ModelHitKind::Object && hit != kWholeSelectionHit) {
            m_core.ClearSelection(false);
            m_core.SelectObject(hit, false);
            Redraw();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_lastPoint = point;
    switch (m_core.Mode()) {
    case CanvasMode::SelectAndMove: PressInSelectMode(point, event->modifiers()); break;
    case CanvasMode::Connect: PressInLinkMode(point); break;
    case CanvasMode::Pan: {
        // In a preview the object under the pointer is remembered as well: if the button is
        // released outside the window, CarryOut offers that object to the owner.
        m_pressed = true;
        m_pressedObject = -1;
        qint32 kind = 0;
        bool handle = false;
        bool geo = false;
        const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), false, kind, handle, geo);
        if (m_core.IsPreview() && kind == ModelHitKind::Object)
            m_pressedObject = hit;
        break;
    }
    default: break;
    }
}

// Sorts a press by what it hit, in order of precedence: resize handle, geo marker, object, link,
// empty space. The handle is tested before the object it belongs to, or a resize could not begin.
void ModelerCanvas::PressInSelectMode(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), true, kind, handle, geo);
    const bool adding = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    if (handle) {
        m_pressed = true;
        m_dragging = true;
        m_onHandle = true;
        // The undo step waits for MoveDragged, so a click without movement leaves none behind.
        m_undoPending = true;
        m_core.BeginDrag(hit, true, false);
        return;
    }
    if (kind == ModelHitKind::Object && geo) {
        OpenObjectLink(hit, viewport()->mapToGlobal(point), true);
        return;
    }
    if (kind == ModelHitKind::Object) {
        // Pressing inside an existing multiple selection skips the reselection, so that the group
        // can be dragged together.
        if (hit != kWholeSelectionHit) {
            if (!adding)
                m_core.ClearSelection(false);
            m_core.SelectObject(hit, true);
            Redraw();
            ShowProjectObject(hit, viewport()->mapToGlobal(point));
        }
        m_pressed = true;
        m_dragging = true;
        m_onHandle = false;
        m_undoPending = true;
        // Read after the selection is settled, because SnapCorner looks for the first selected
        // object.
        m_snapAnchor = SnapCorner();
        m_core.BeginDrag(hit, false, false);
        return;
    }
    // Links are selected but not dragged: m_pressed stays false, so the moves that follow do
    // nothing to them.
    if (kind == ModelHitKind::Link) {
        m_core.ClearSelection(false);
        m_core.SelectLink(hit);
        Redraw();
        return;
    }
    // Nothing hit: a rubber band, or a click that clears the selection.
    m_pressed = true;
    m_bandOrigin = point;
    // The band stays hidden until the pointer moves. Its visibility then serves as the record that
    // a band was drawn, which EndRubberBand reads to tell a band from a click.
    m_band->setGeometry(QRect(point, QSize()));
    m_band->hide();
}

// A press on an object starts a new link with that object as the fixed end; a press on a link
// picks up one of its ends to attach it elsewhere. Both leave the same state behind: a fixed
// object, no target yet, and a drag that mouseReleaseEvent completes.
void ModelerCanvas::PressInLinkMode(const QPoint& point)
{
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), false, kind, handle, geo);
    auto& objects = m_core.Objects();
    if (kind == ModelHitKind::Object && hit >= 0 && size_t(hit) < objects.size()) {
        m_core.ClearSelection(false);
        m_fixedObject = hit;
        // The mark is set straight on the object, so the owner's menus are refreshed through
        // SelectionChanged below.
        objects[size_t(hit)].Selected = true;
        m_linkTarget = -1;
        m_movedLink = -1;
        m_movedEnd = 1;
        m_core.SetLinkTarget(-1);
        m_core.BeginReattach(-1, 1);
        m_core.BeginDrag(hit, false, false);
        m_pressed = true;
        m_dragging = true;
        SelectionChanged();
        Redraw();
        return;
    }
    if (kind != ModelHitKind::Link)
        return;
    const ModelLink& link = m_core.Links()[size_t(hit)];
    // Links name their objects by id, while the drag state and the object list use indices. A link
    // with an end that cannot be found is left alone.
    const qint32 source = m_core.FindObjectIndex(link.SourceId);
    const qint32 target = m_core.FindObjectIndex(link.TargetId);
    if (source < 0 || target < 0)
        return;
    QPointF a;
    QPointF b;
    m_core.GetLinkEndpoints(source, target, a, b);
    const QPointF m = m_core.ClientToModel(point.x(), point.y());
    // The end nearer to the pointer is the one that moves. With the source at 0, the target at 100
    // and a press at 80, the distances are 80 and 20, so the target moves and the source stays
    // fixed.
    const bool targetMoves = QLineF(m, a).length() > QLineF(m, b).length();
    m_fixedObject = targetMoves ? source : target;
    m_movedEnd = targetMoves ? 1 : 0;
    m_movedLink = hit;
    m_linkTarget = -1;
    m_core.ClearSelection(false);
    objects[size_t(m_fixedObject)].Selected = true;
    m_core.SetLinkTarget(-1);
    m_core.BeginReattach(hit, m_movedEnd);
    m_core.BeginDrag(m_fixedObject, false, false);
    m_pressed = true;
    m_dragging = true;
    SelectionChanged();
    Redraw();
}

void ModelerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Placing the cursor in MoveDragged makes Qt report a move nobody made. That one event is
    // swallowed, and (-1, -1) then stands for none expected.
    if (point == m_ignoredMove) {
        m_ignoredMove = QPoint(-1, -1);
        return;
    }
    if (!m_pressed) {
        ShowTooltip(point);
        m_lastPoint = point;
        return;
    }
    switch (m_core.Mode()) {
    case CanvasMode::SelectAndMove:
        if (m_dragging)
            MoveDragged(point);
        else if (!m_band->isVisible() && point != m_bandOrigin) {
            m_band->setGeometry(QRect(m_bandOrigin, point).normalized());
            m_band->show();
        } else if (m_band->isVisible()) {
            m_band->setGeometry(QRect(m_bandOrigin, point).normalized());
        }
        break;
    case CanvasMode::Connect:
        if (m_dragging)
            UpdateLinkTarget(point);
        break;
    case CanvasMode::Pan: Pan(point); break;
    default: break;
    }
    m_lastPoint = point;
}

// Applies one pointer movement to the selection: resizing it on the handle, moving it in grid
// steps, or moving it freely. Positions outside the window are ignored, because a drag that ends
// there is handled by CarryOut on release.
void ModelerCanvas::MoveDragged(const QPoint& point)
{
    if (!InsideClient(point) || !m_core.HasSelection(false))
        return;
    const float scale = m_core.Model().Scale;
    // Pixels become model units: 10 pixels at scale 2 move the selection by 5.
    const QPointF delta = QPointF(point - m_lastPoint) / scale;
    if (delta.isNull())
        return;
    // Must run before the first change, so that the step holds the positions from before the drag.
    if (m_undoPending) {
        m_core.PushUndo();
        m_undoPending = false;
    }
    if (m_onHandle) {
        m_core.ResizeSelection(float(delta.x()), float(delta.y()));
    } else if (m_grid && g_mapsOptions.GetBool(MapsOption::SnapToGrid)) {
        // The selection's corner follows the pointer from grid point to grid
        // point, and the pointer is put where the corner landed.
        m_snapAnchor += delta;
        const float grid = m_core.GridSize();
        const QPointF corner = SnapCorner();
        // m_snapAnchor is where the corner would be without a grid; the nearest grid point is
        // taken from it. With a grid of 10, an anchor at 26 rounds to 30, and a corner now at 20
        // moves by 10.
        const double sx = grid * std::round(m_snapAnchor.x() / grid);
        const double sy = grid * std::round(m_snapAnchor.y() / grid);
        const QPointF moved(sx - corner.x(), sy - corner.y());
        m_core.MoveSelection(float(moved.x()), float(moved.y()));
        const QPoint snapped = point + QPointF((moved.x() - delta.x()) * scale, (moved.y() - delta.y()) * scale).toPoint();
        if (snapped != point) {
            m_ignoredMove = snapped;
            QCursor::setPos(viewport()->mapToGlobal(snapped));
            m_lastPoint = snapped;
            SelectionMoved();
            return;
        }
    } else {
        m_core.MoveSelection(float(delta.x()), float(delta.y()));
    }
    m_lastPoint = point;
    SelectionMoved();
}

// Limits the repaint to the tiles the selection left and the ones it entered. Leaving out the old
// area would keep a ghost of the selection on screen.
void ModelerCanvas::SelectionMoved()
{
    // Nothing outside where the selection was and now is changes.
    const QRegion now = MovingSelectionArea(m_core, m_movingSelection && m_stillValid ? &m_movingLayer : nullptr);
    const QRegion changed = now | m_movingArea;
    m_movingArea = now;
    // Added up and not replaced, since Qt may merge several updates into one paint.
    // RenderMovingSelection takes the sum and empties it.
    m_movedArea |= changed;
    if (!m_movingSelection) {
        // A drag's first frame paints the still part (this selection left
        // out) and the whole window.
        m_movingSelection = true;
        m_stillValid = false;
        viewport()->update();
        return;
    }
    viewport()->update(changed);
}

// The top-left corner of the first selected object in list order, or (0, 0) with nothing selected.
// It stands for the whole selection when snapping, so the other objects keep their distances to
// it.
QPointF ModelerCanvas::SnapCorner() const
{
    for (const ModelObject& o : m_core.Model().Objects)
        if (o.Selected)
            return {o.Rect.x, o.Rect.y};
    return {};
}

// Follows the pointer while a link is drawn. Neither a background object nor the fixed object
// itself can become the target.
void ModelerCanvas::UpdateLinkTarget(const QPoint& point)
{
    m_lastPoint = point;
    if (!InsideClient(point)) {
        viewport()->update();
        return;
    }
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), false, kind, handle, geo);
    auto& objects = m_core.Objects();
    qint32 target = -1;
    if (kind == ModelHitKind::Object && hit >= 0 && size_t(hit) < objects.size() && !objects[size_t(hit)].IsBackground
        && hit != m_fixedObject)
        target = hit;
    if (target != m_linkTarget) {
        // Off every object the pointer links nothing: releasing there adds no link.
        if (m_linkTarget >= 0 && size_t(m_linkTarget) < objects.size())
            objects[size_t(m_linkTarget)].Selected = false;
        if (target >= 0)
            objects[size_t(target)].Selected = true;
        m_linkTarget = target;
        m_core.SetLinkTarget(target);
        // The target's mark belongs to the kept picture, so a new target needs a full redraw. With
        // the same target a viewport update is enough to move the preview line.
        Redraw();
        return;
    }
    viewport()->update();
}

// Moves the origin by the pointer's path in model units, so the point under the pointer stays
// there: 30 pixels at scale 1.5 are 20 units. A preview moves sideways only and stops at zero.
void ModelerCanvas::Pan(const QPoint& point)
{
    ModelContent& model = m_core.EditModel();
    const QPointF delta = QPointF(point - m_lastPoint) / model.Scale;
    model.OriginX += float(delta.x());
    if (m_core.IsPreview())
        model.OriginX = std::min(model.OriginX, 0.0f);
    else
        model.OriginY += float(delta.y());
    UpdateScrollBars();
    ViewMoved();
}

void ModelerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (m_core.Mode() == CanvasMode::SelectAndMove)
            ShowObjectMenu(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const QPoint point = event->position().toPoint();
    // Without a drag in select mode the press was on empty space, so the release ends a band or a
    // plain click.
    if (m_core.Mode() == CanvasMode::SelectAndMove && !m_dragging) {
        EndRubberBand(point, event->modifiers());
        return;
    }
    // A drag let go over the owner's other canvas copies what it carried
    // there; the carried objects go back where they were.
    const bool movedOut = !m_undoPending;
    // m_undoPending was cleared only if MoveDragged took an undo step, so Undo here reverses this
    // drag and not an earlier edit.
    if (CarryOut(point) && m_core.Mode() == CanvasMode::SelectAndMove && movedOut)
        static_cast<void>(m_core.Undo());
    m_pressedObject = -1;
    const bool wasDragging = m_dragging;
    m_dragging = false;
    m_movingSelection = false;
    m_stillValid = false;
    m_movingLayer = {};
    m_movingArea = QRegion();
    m_movedArea = QRegion();
    m_onHandle = false;
    m_undoPending = false;
    // The core has to know the final target before EndDrag finishes the link; the indices are
    // cleared after both calls.
    if (m_core.Mode() == CanvasMode::Connect && wasDragging)
        m_core.SetLinkTarget(m_linkTarget);
    m_core.EndDrag();
    m_fixedObject = -1;
    m_linkTarget = -1;
    m_movedLink = -1;
    m_movedEnd = 1;
    // The frames of the drag showed the selection above everything else, so the scene is painted
    // again in its normal order.
    Redraw();
}

// Offers objects to the owner when the button is released outside the window: the pressed one in
// pan mode, the selected ones except backgrounds in select mode. A resize carries nothing. The
// objects are copied into a list of their own, and the result is true when the owner took them.
bool ModelerCanvas::CarryOut(const QPoint& point)
{
    if (!m_owner || InsideClient(point))
        return false;
    const auto& objects = m_core.Objects();
    std::vector<ModelObject> carried;
    if (m_core.Mode() == CanvasMode::Pan) {
        if (m_pressedObject >= 0 && size_t(m_pressedObject) < objects.size())
            carried.push_back(objects[size_t(m_pressedObject)]);
    } else if (m_core.Mode() == CanvasMode::SelectAndMove && m_dragging && !m_onHandle) {
        for (const ModelObject& object : objects)
            if (object.Selected && !object.IsBackground)
                carried.push_back(object);
    }
    return !carried.empty() && m_owner->CopyObjectsOut(*this, carried, viewport()->mapToGlobal(point));
}

// Ends a press on empty space. A band that was never shown means a click, which clears the
// selection; otherwise the objects in the band are selected, added to the earlier ones with Shift
// or Ctrl held.
void ModelerCanvas::EndRubberBand(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const bool drawn = m_band->isVisible();
    m_band->hide();
    if (!drawn) {
        m_core.ClearSelection(true);
        return;
    }
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_core.ClearSelection(false);
    m_core.SelectInRect(ClientRectToModel(m_bandOrigin.x(), m_bandOrigin.y(), point.x(), point.y()));
    Redraw();
}

// Opens what an object stands for. Handles, geo markers, backgrounds and the frame of a multiple
// selection are left out.
void ModelerCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_core.Mode() != CanvasMode::SelectAndMove || !m_followLinks)
        return;
    const QPoint point = event->position().toPoint();
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), true, kind, handle, geo);
    if (kind != ModelHitKind::Object || handle || geo || hit == kWholeSelectionHit || hit < 0
        || size_t(hit) >= m_core.Objects().size() || m_core.Objects()[size_t(hit)].IsBackground)
        return;
    // The press before the double click started a drag that must not move on.
    m_pressed = false;
    m_dragging = false;
    m_movingSelection = false;
    m_core.EndDrag();
    // Comes after the drag has ended, as it may send a request or open a file. The release that
    // follows finds m_pressed false and changes nothing.
    OpenObjectLink(hit, viewport()->mapToGlobal(point), false);
}

void ModelerCanvas::wheelEvent(QWheelEvent* event)
{
    // Fine-grained wheels and touchpads report parts of a notch, which are collected until they
    // make a whole one. Three steps of 50 give 150: one notch, with 30 carried over. Division
    // rounds toward zero, so turning back works the same way.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / kWheelNotch;
    m_wheelRemainder -= notches * kWheelNotch;
    // Without a selection the wheel zooms the view: its frames scale the
    // last picture until the wheel rests.
    m_quickZoom = notches != 0 && !m_core.HasSelection(true);
    // Kept from before the zoom, because the calls below may invalidate the picture, and
    // stretching needs it to be still valid.
    const bool sceneValid = m_sceneValid;
    if (notches > 0)
        m_core.ZoomIn(notches);
    else if (notches < 0)
        m_core.ZoomOut(-notches);
    // Only the view moved: the laid-out model and its link ends still hold.
    if (m_quickZoom)
        m_sceneValid = sceneValid;
    if (notches != 0)
        viewport()->update();
    event->accept();
}

void ModelerCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu opens on the button's release.
    event->accept();
}

// ---------------------------------------------------------------------------
// Tooltips, menu, links and requests

void ModelerCanvas::ShowTooltip(const QPoint& point)
{
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), true, kind, handle, geo);
    const auto& objects = m_core.Objects();
    // With link following switched off, geo markers are the one thing that still shows a tip.
    if (kind != ModelHitKind::Object || hit < 0 || size_t(hit) >= objects.size() || (!m_followLinks && !geo)) {
        m_tipObject = -1;
        m_tip->Hide();
        return;
    }
    // Moving within one object ends here, which avoids building the text and asking the owner for
    // records on every pixel. A failed build counts as well, so it is not tried again while the
    // pointer stays.
    if (hit == m_tipObject)
        return;
    m_tipObject = hit;
    const ModelObject& object = objects[size_t(hit)];
    bool rich = false;
    QString text;
    QByteArray rtf;
    QSize size;
    if (!BuildObjectText(object, rich, text, rtf, size, geo)) {
        m_tip->Hide();
        return;
    }
    QRectF area;
    if (geo) {
        qint32 single = -1;
        const ModelRect box = m_core.GetSelectionBounds(single);
        // The geo square is centred on the top-right corner of the selection's box. Dividing by
        // the scale keeps its size on screen: at scale 2 it is 8 model units, again 16 pixels.
        const double side = kGeoTipSide / m_core.Model().Scale;
        area = QRectF(box.Right() - side / 2, box.y - side / 2, side, side);
    } else {
        area = QRectF(object.Bounds.x, object.Bounds.y, object.Bounds.width, object.Bounds.height);
    }
    // The area is in model units, but the tip works with screen pixels, so both corners go through
    // the window's pixels first.
    const QPointF topLeft = m_core.ModelToClient(area.left(), area.top());
    const QPointF bottomRight = m_core.ModelToClient(area.right(), area.bottom());
    const QRect screen(viewport()->mapToGlobal(topLeft.toPoint()), viewport()->mapToGlobal(bottomRight.toPoint()));
    m_tip->SetTipsEnabled(true);
    m_tip->SetTipSize(size);
    m_tip->Show(screen, text, rich ? rtf : QByteArray());
}

// The commands on offer for each kind of object. An empty list means that no menu opens.
QList<int> ModelerCanvas::ObjectMenuCommands(qint32 refTopic)
{
    switch (refTopic) {
    case ObjectKind::Codes: return {ModelObjectCommand::CodeCodings, ModelObjectCommand::CodeMemos};
    case ObjectKind::Documents:
        return {ModelObjectCommand::DocumentCodings, ModelObjectCommand::DocumentMemos,
                ModelObjectCommand::DocumentInList};
    case ObjectKind::DocumentGroups:
        return {ModelObjectCommand::GroupCodings, ModelObjectCommand::GroupMemos, ModelObjectCommand::GroupDocuments};
    case ObjectKind::DocumentSets:
        return {ModelObjectCommand::SetCodings, ModelObjectCommand::SetMemos, ModelObjectCommand::SetDocuments};
    default: return {};
    }
}

void ModelerCanvas::ShowObjectMenu(const QPoint& point)
{
    qint32 kind = 0;
    bool handle = false;
    bool geo = false;
    const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), true, kind, handle, geo);
    if (kind == ModelHitKind::Nothing || hit < 0)
        return;
    // The frame of a multiple selection stands for all of it: no project commands.
    if (hit == kWholeSelectionHit || kind != ModelHitKind::Object)
        return;
    auto& objects = m_core.Objects();
    if (size_t(hit) >= objects.size())
        return;
    // A right press normally selected the object already. This covers a release over a different
    // one, so that the menu and the selection agree.
    if (!objects[size_t(hit)].Selected) {
        m_core.ClearSelection(false);
        m_core.SelectObject(hit, false);
        Redraw();
    }
    const ModelObject& object = objects[size_t(hit)];
    const QList<int> commands = ObjectMenuCommands(object.RefTopic);
    if (commands.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ModelerObject"));
    const bool runnable = m_owner && m_owner->CanRunObjectCommand();
    for (const int command : commands) {
        // The command's number is also the number of its text.
        QAction* action = menu.addAction(LoadString(command));
        action->setData(command);
        action->setEnabled(runnable);
    }
    // Filled in before the menu opens, as exec runs an event loop and the reference to the object
    // should not be needed after it.
    ModelObjectCommandTarget target;
    target.objectId = object.Id;
    target.topic = object.RefTopic;
    target.refId = object.RefId;
    target.point = viewport()->mapToGlobal(point);
    target.fromCanvas = !m_projectCommandsFlag;
    // exec returns null when the menu is dismissed. runnable also implies an owner, so the call
    // below does not meet a null one.
    QAction* chosen = menu.exec(target.point);
    if (!chosen || !runnable)
        return;
    const WaitCursor wait;
    m_owner->RunObjectCommand(chosen->data().toInt(), target);
}

void ModelerCanvas::SendFollowOrOpen(RequestCode code, const ModelObject& object, const QPoint& screenPoint)
{
    IdListNotifyInfo info(code);
    info.kind = object.RefTopic;
    info.itemId = object.RefId;
    info.point = screenPoint;
    SendRequest(m_owner, this, kControlId, info);
}

// Opens the target of an object: the geo file for its marker, the linked file for free objects and
// codings, and the project item for the rest through a request to the owner. Geo files open even
// when link following is off, since that test comes later.
void ModelerCanvas::OpenObjectLink(qint32 index, const QPoint& screenPoint, bool geoLink)
{
    const auto& objects = m_core.Objects();
    if (index < 0 || size_t(index) >= objects.size())
        return;
    // A copy, so the object's data stays intact whatever the opener or the owner does to the model
    // in the meantime.
    const ModelObject object = objects[size_t(index)];
    QString folder = GetExternalsFolder();
    if (geoLink) {
        if (!object.GeoLinkFile.isEmpty())
            OpenLinkTarget(object.GeoLinkFile, folder, QString());
        return;
    }
    if (!m_followLinks)
        return;
    if (object.RefTopic == 0 || object.RefTopic == ObjectKind::Codings) {
        // The opener asks before it starts a program: a foreign model may name one.
        if (!object.LinkedFile.isEmpty())
            OpenLinkTarget(object.LinkedFile, folder, QString());
        return;
    }
    if (object.RefId != 0)
        SendFollowOrOpen(RequestCode::OpenItem, object, screenPoint);
}

// Runs on a press that selects an object and asks the owner to follow it, whereas a double click
// sends the open request. Objects without a project reference send nothing.
void ModelerCanvas::ShowProjectObject(qint32 index, const QPoint& screenPoint)
{
    const auto& objects = m_core.Objects();
    if (!m_followLinks || index < 0 || size_t(index) >= objects.size())
        return;
    const ModelObject& object = objects[size_t(index)];
    if (object.RefTopic != 0 && object.RefId != 0)
        SendFollowOrOpen(RequestCode::FollowItem, object, screenPoint);
}

// The owner answers by filling the same info object, so the name can be read once SendRequest
// returns. An unhandled request gives an empty text.
QString ModelerCanvas::RequestCodingText(qint32 id)
{
    ListNotifyInfo info;
    info.topic = ObjectKind::Codings;
    info.itemId = id;
    info.mask = ListNotifyMask::FullName;
    info.query = true;
    SendRequest(m_owner, this, kControlId, info);
    return info.handled ? info.name : QString();
}

bool ModelerCanvas::BuildObjectText(const ModelObject& object, bool& rich, QString& text, QByteArray& rtf,
                                    QSize& size, bool geoMode)
{
    rich = false;
    text.clear();
    rtf.clear();
    QString folder = GetExternalsFolder();
    // The sources are tried in a fixed order: geo file, linked file, then the project's record.
    // The first that applies decides both the text and the tip's size, and false means there is
    // nothing to show.
    if (geoMode && !object.GeoLinkFile.isEmpty()) {
        size = kPlainTipSize;
        if (object.GeoLinkFile.endsWith(QStringLiteral(".kml"), Qt::CaseInsensitive)) {
            const QString path = ResolveLinkTarget(object.GeoLinkFile, folder, QString());
            text = path.isEmpty() ? QString() : ReadKmlPlacemark(path);
        } else {
            text = object.GeoLinkFile;
        }
        return true;
    }
    if (!object.LinkedFile.isEmpty()) {
        size = kPlainTipSize;
        const QString resolved = ResolveLinkTarget(object.LinkedFile, folder, QString());
        // A target that resolves to no path is shown as it was entered.
        text = resolved.isEmpty() ? object.LinkedFile : resolved;
        return true;
    }
    if (object.RefTopic == 0 || object.RefId == 0)
        return false;
    // Sends a query for one row with its blobs and reports whether the owner delivered it. Texts
    // are blobs, so without readBlobs the memo and segment contents would be missing.
    const auto readRow = [this](qint32 topic, qint32 key, RecordNotifyInfo& info) {
        info.topic = topic;
        info.key = key;
        info.readBlobs = true;
        SendRequest(m_owner, this, kControlId, info);
        return info.found && !info.row.IsEmpty();
    };
    const auto field = [](RowBuffer& row, qint32 id, FieldValue& value) { return row.GetFieldValue(id, value); };
    RecordNotifyInfo record;
    if (!readRow(object.RefTopic, object.RefId, record))
        return false;
    rich = true;
    size = kRichTipSize;
    FieldValue value;
    // A coding shows its own segment as rich text, with its name and weight as the heading. A
    // missing weight counts as 0.
    if (object.RefTopic == ObjectKind::Codings) {
        if (field(record.row, CodingField::Text, value) && value.GetBlob())
            rtf = *value.GetBlob();
        const qint32 weight = field(record.row, CodingField::Weight, value) ? value.GetInt() : 0;
        text = QStringLiteral("%1 (%2)\r").arg(RequestCodingText(object.RefId), QString::number(weight));
        return true;
    }
    qint32 memoId = object.RefId;
    // Documents and codes do not hold the memo text, just the id of a memo, so a second row is
    // read. An id of 0 means no memo and therefore no tip.
    if (object.RefTopic == ObjectKind::Documents || object.RefTopic == ObjectKind::Codes) {
        const qint32 memoField = object.RefTopic == ObjectKind::Documents ? qint32(DocumentField::MemoID)
                                                                       : qint32(CodeField::MemoID);
        memoId = field(record.row, memoField, value) ? value.GetInt() : 0;
    } else if (object.RefTopic != ObjectKind::Memos) {
        return false;
    }
    RecordNotifyInfo memoRecord;
    const bool memoItself = object.RefTopic == ObjectKind::Memos;
    // For a memo object the row read above is already the memo, so it is used directly and the
    // second request is saved.
    RecordNotifyInfo& memo = memoItself ? record : memoRecord;
    if (!memoItself && (memoId == 0 || !readRow(ObjectKind::Memos, memoId, memoRecord)))
        return false;
    if (field(memo.row, MemoField::Text, value) && value.GetBlob())
        rtf = *value.GetBlob();
    const QString title = field(memo.row, MemoField::Title, value) ? value.GetText() : QString();
    const QString author = field(memo.row, MemoField::Author, value) ? value.GetText() : QString();
    const QString date = field(memo.row, MemoField::Date, value) ? value.Format() : QString();
    text = title.isEmpty() ? QString() : title + QStringLiteral(" (");
    text += author.isEmpty() ? date + QStringLiteral(")\r") : author + QStringLiteral(", ") + date + QStringLiteral(")\r");
    return true;
}

// ---------------------------------------------------------------------------
// Objects, pictures, properties and export

qint32 ModelerCanvas::AddObject(qint32 topic, qint32 id, const QString& label, qint32 value, bool place,
                                qint32 belowId, bool background, const QString& file,
                                const ModelObject* objectTemplate, bool withUndo, std::optional<QPoint> placeAt)
{
    // Adds an object and returns its id, or 0 when none was added. The reference stays usable for
    // insertions into this same list, but references to single objects do not survive them.
    auto& objects = m_core.Objects();
    if (topic != 0) {
        const qint32 existing = m_core.FindObjectByRef(topic, id);
        if (existing != 0) {
            // A document added again still gains the links of its project.
            if (topic == ObjectKind::Documents && !m_core.IsPreview()) {
                AutoLinkDocument(existing);
                Redraw();
            }
            // With place set, belowId is handed back, so a caller that feeds each result into the
            // next call as belowId keeps its place in the stack when an item is already present.
            return place ? belowId : existing;
        }
    }
    // There is at most one background, and it sits at index 0, so looking at the first object is
    // enough.
    if (background && !objects.empty() && objects.front().IsBackground)
        return 0;
    if (withUndo)
        m_core.PushUndo();
    ModelContent& model = m_core.EditModel();
    ModelObject object;
    // Incremented before use, so an id is not given out twice, and 0 remains free to mean none.
    object.Id = ++model.LastObjectId;
    object.RefTopic = topic;
    object.RefId = id;
    object.Label = label;
    object.PictureQuality = g_mapsOptions.GetInt(MapsOption::PictureQuality);
    if (file.endsWith(QStringLiteral(".kml"), Qt::CaseInsensitive))
        object.GeoLinkFile = file;
    else
        object.LinkedFile = file;
    object.ApplyKindStyle(topic, value);
    // Applied after the kind's style, so whatever the template sets takes precedence.
    if (objectTemplate)
        object.ApplyTemplate(*objectTemplate);
    const bool preview = m_core.IsPreview();
    if (preview) {
        object.Rect = {4, 0, 60, 60};
        object.BorderWidth *= 2;
    } else {
        // The corner is a model point, so the object appears in the visible part of the view
        // however far it has been scrolled.
        const QPointF corner = m_core.ClientToModel(0, 0);
        object.Rect.x = float(corner.x()) + kNewObjectOffset;
        object.Rect.y = float(corner.y()) + kNewObjectOffset;
    }
    if (background) {
        object.Rect.width *= 10;
        object.Rect.height *= 10;
        object.IsBackground = true;
    }
    const qint32 below = belowId != 0 ? m_core.FindObjectIndex(belowId) : -1;
    // Each move goes down or right and down past an object, so the walks end.
    const auto walk = [&objects, &object](bool downOnly) {
        // The search starts over after each move, since the new spot may hit an object already
        // passed. In a preview with objects at 0 to 60 and 65 to 125, a new one of height 60 goes
        // from 0 to 65 and then to 130.
        for (bool moved = true; moved;) {
            moved = false;
            for (const ModelObject& other : objects) {
                if ((!downOnly && other.IsBackground) || !Overlaps(object.Rect, other.Rect))
                    continue;
                if (downOnly) {
                    object.Rect.y = other.Rect.Bottom() + kPreviewGap;
                } else {
                    object.Rect.x = other.Rect.Right();
                    object.Rect.y = other.Rect.Bottom();
                }
                moved = true;
                break;
            }
        }
    };
    if (preview) {
        walk(true);
    } else if (place && below >= 0) {
        // The height used below includes the label and is known only after layout, so a waiting
        // anchor is laid out first.
        ModelObject& anchor = objects[size_t(below)];
        if (anchor.NeedsLayout)
            LayoutObject(anchor);
        object.Rect.x = anchor.Rect.x;
        object.Rect.y = anchor.Rect.y + anchor.Bounds.height;
    } else if (place) {
        // The object is centred on the given window point, or on the mouse cursor when none is
        // given.
        const QPoint cursor = placeAt ? *placeAt : viewport()->mapFromGlobal(QCursor::pos());
        const QPointF centre = m_core.ClientToModel(cursor.x(), cursor.y());
        object.Rect.x = float(centre.x()) - object.Rect.width / 2;
        object.Rect.y = float(centre.y()) - object.Rect.height / 2;
    } else {
        walk(false);
    }
    object.LayerId = model.CurrentLayer;
    // Runs after the placing, so the final position lies on the grid whichever way it was found.
    if (g_mapsOptions.GetBool(MapsOption::SnapToGrid))
        object.SnapToGrid(m_core.GridSize(), true);
    // Read now, because the object is moved into the list below.
    const qint32 newId = object.Id;
    if (background) {
        // InsertPicture works on an object in the list, so the background is inserted before its
        // picture is chosen. If the user cancels or the picture cannot be loaded, it is taken out
        // again.
        objects.insert(objects.begin(), std::move(object));
        if (!InsertPicture(0)) {
            objects.erase(objects.begin());
            Redraw();
            return 0;
        }
    } else {
        object.LoadPicture(preview);
        objects.push_back(std::move(object));
    }
    // Needs the object in the list, because the links are made by its id.
    if (topic == ObjectKind::Documents && !preview)
        AutoLinkDocument(newId);
    Redraw();
    return newId;
}

// Lets the user choose a picture for the object at this index. False means a bad index, a
// cancelled prompt or a picture that does not load; in the last case the file name is cleared, so
// the object does not refer to it.
bool ModelerCanvas::InsertPicture(qint32 index)
{
    auto& objects = m_core.Objects();
    if (index < 0 || size_t(index) >= objects.size())
        return false;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFile;
    prompt.title = LoadString(VisualText::PictureTitle);
    // Qt reads no WMF, so none is offered.
    prompt.filter = LoadString(VisualText::PictureFilesFilter) + QStringLiteral(" (*);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;TIFF (*.tif *.tiff);;PNG (*.png)");
    const QStringList chosen = PromptForFiles(prompt);
    if (chosen.isEmpty())
        return false;
    ModelObject& object = objects[size_t(index)];
    object.PictureFile = chosen.front();
    QString folder = GetExternalsFolder();
    CopyToExternalsFolder(object.PictureFile, folder);
    if (object.LoadPicture(m_core.IsPreview())) {
        Redraw();
        return true;
    }
    object.PictureFile.clear();
    return false;
}

void ModelerCanvas::ExportImage()
{
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(VisualText::ExportTitle);
    prompt.filter = QStringLiteral("JPEG (*.jpg);;BMP (*.bmp);;SVG (*.svg)");
    // No default suffix: a name without one takes the chosen filter's. A
    // name of another type gets the picture's too, so the window, not the
    // dialog, asks before the file it writes is replaced.
    prompt.askBeforeReplacing = false;
    const FilePromptAnswer chosen = PromptForFilesWithFilter(prompt);
    if (chosen.paths.isEmpty())
        return;
    QString path = chosen.paths.front();
    // May append an extension to path, so the question about replacing comes afterwards and
    // concerns the file really written.
    const ModelPictureFormat format = ExportFormatForName(path, chosen.filter);
    if (!MayReplaceFile(path))
        return;
    ModelExportResult result = ModelExportResult::Written;
    QString error;
    {
        // The inner block ends the wait cursor before a message is shown.
        const WaitCursor wait;
        result = ExportModelPicture(m_core, path, format, &error);
    }
    if (result == ModelExportResult::EmptyModel)
        ShowMessage(LoadString(VisualText::ExportEmptyModel), MessageKind::Warning);
    else if (result == ModelExportResult::WriteFailed)
        ShowMessage(LoadString(SharedText::ExportNotWritten).arg(QFileInfo(path).fileName(), error), MessageKind::Error);
}

void ModelerCanvas::EditSelectionProperties()
{
    qint32 kind = ModelHitKind::Nothing;
    const qint32 index = m_core.FirstSelectedObject(kind);
    if (kind != ModelHitKind::Nothing)
        EditProperties(kind, index);
}

// Shows the dialog for a link or an object and applies it when accepted. The undo step is taken
// between the two, so cancelling leaves neither a change nor a step.
void ModelerCanvas::EditProperties(qint32 kind, qint32 index)
{
    if (kind == ModelHitKind::Link) {
        auto& links = m_core.Links();
        if (index < 0 || size_t(index) >= links.size())
            return;
        CModelerLinkDlg dialog(this);
        dialog.ReadFrom(links[size_t(index)]);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (m_core.IsUndoEnabled())
            m_core.PushUndo();
        dialog.WriteTo(m_core.Links()[size_t(index)]);
        Redraw();
        return;
    }
    if (kind != ModelHitKind::Object)
        return;
    auto& objects = m_core.Objects();
    if (index < 0 || size_t(index) >= objects.size())
        return;
    CModelerObjectDlg dialog(this);
    dialog.ReadFrom(objects[size_t(index)]);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (m_core.IsUndoEnabled())
        m_core.PushUndo();
    // Fetched again and not kept from before the dialog, as PushUndo and the dialog's event loop
    // have run since.
    ModelObject& object = m_core.Objects()[size_t(index)];
    const QString oldPicture = object.PictureFile;
    dialog.WriteTo(object);
    // Only a newly chosen picture is copied, and only if the externals folder has no copy yet.
    if (object.PictureFile != oldPicture && !object.PictureFile.isEmpty()) {
        QString folder = GetExternalsFolder();
        const QString copy = GetExternalCopyName(object.PictureFile, folder);
        if (copy.isEmpty())
            CopyToExternalsFolder(object.PictureFile, folder);
    }
    // The dialog may have changed what the label's place and the bounds depend on, so they are
    // worked out again at the next layout.
    object.NeedsLayout = true;
    object.LoadPicture(m_core.IsPreview());
    Redraw();
}
