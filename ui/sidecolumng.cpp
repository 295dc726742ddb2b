/*
 * Turns the input of a rich-text view into calls on its RichViewOwner and switches the text
 * between reading and editing. m_editable decides much of it: text changes are reported while it
 * is set, and a selection can be dragged out while it is clear. A drag runs through three mouse
 * handlers: the press on a selection sets m_dragArmed, a long enough move starts the drag, and a
 * release before that places the caret. m_deleteTyped carries the Delete key from keyPressEvent to
 * the next reported change.
 */
#include "ui/sidecolumng.h"

#include "foundation/dragobject.h"
#include "foundation/richtexthelpers.h"
#include "store/storeids.h"
#include "ui/richviewowner.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

constexpr int kTextLimit = 10'000'000;
constexpr int kDragDistance = 5;

}  // namespace

CSideColumnG::CSideColumnG(QWidget* parent) : CRichEditWnd(parent)
{
    LimitText(kTextLimit);
    SetAutoUrlDetect(1);
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskBold | kCharMaskUnderline;
    format.faceName = QStringLiteral("Arial");
    format.height = 200;
    SetDefaultCharFormat(format);
    SetBackgroundColor(0x00FFFFFF);
    setReadOnly(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_owner)
            m_owner->TextScrolled();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (m_owner)
            m_owner->SelectionChanged();
    });
    // Loading a text into the read-only view is no edit of the document.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_editable)
            return;
        // Taken and cleared before the owner is called, so an edit the owner makes in reply is not
        // reported as another Delete.
        const bool deleteKey = m_deleteTyped;
        m_deleteTyped = false;
        if (m_owner)
            m_owner->TextChanged(deleteKey);
    });
}

bool CSideColumnG::SetEditable(bool editable)
{
    if (editable == m_editable)
        return true;
    setReadOnly(!editable);
    // Undo must not reach back past the switch into steps recorded before it.
    document()->clearUndoRedoStacks();
    m_editable = editable;
    // A press armed in the read-only text must not start a drag once the text is editable.
    m_dragArmed = false;
    return true;
}

void CSideColumnG::SetZoom(int step)
{
    // A step out of range is dropped, not clamped: at 46, ZoomIn asks for 50 and the zoom stays at
    // 46.
    if (step > kZoomMax || step < kZoomMin || step == m_zoomStep)
        return;
    m_zoomStep = step;
    SetZoomStep(step);
    if (m_owner)
        m_owner->ZoomChanged();
}

void CSideColumnG::ZoomIn() { SetZoom(m_zoomStep + kZoomStep); }
void CSideColumnG::ZoomOut() { SetZoom(m_zoomStep - kZoomStep); }
void CSideColumnG::ZoomReset() { SetZoom(0); }

void CSideColumnG::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A held key arrives as repeated presses. m_enterHeld lets the first one through and stays
        // set until the real release or a press of another key.
        if (m_editable && !m_enterHeld && m_owner)
            m_owner->EnterPressed();
        m_enterHeld = true;
    } else {
        m_enterHeld = false;
    }
    if (event->key() == Qt::Key_Delete)
        m_deleteTyped = true;
    // The owner undoes what the text's undo does not: what it anchors there.
    if (m_editable && m_owner && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        && m_owner->UndoKey(event->matches(QKeySequence::Redo))) {
        // The owner has done the undo or redo, so the base handler is skipped; otherwise the
        // text's own would run as well.
        event->accept();
        return;
    }
    // Has to precede the base handler, so that its paste finds the clipboard as this call leaves
    // it.
    if (event->matches(QKeySequence::Paste))
        CleanClipboardRtfLinks();
    CRichEditWnd::keyPressEvent(event);
}

void CSideColumnG::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat can send releases between the repeated presses; clearing the flag on those would
    // report a held Enter again and again.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
        m_enterHeld = false;
    CRichEditWnd::keyReleaseEvent(event);
}

void CSideColumnG::mousePressEvent(QMouseEvent* event)
{
    if (m_owner)
        m_owner->Activate();
    m_pressPoint = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_editable && textCursor().hasSelection()) {
        // A press on the read-only text keeps the selection to drag it out;
        // over table cells the selection may be several ranges.
        const int at = FromDocumentPosition(cursorForPosition(m_pressPoint).position());
        for (const TextRange& range : GetSelRanges())
            if (at >= range.start && at <= range.end) {
                m_dragArmed = true;
                return;
            }
    }
    CRichEditWnd::mousePressEvent(event);
}

void CSideColumnG::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragArmed) {
        const QPoint moved = event->position().toPoint() - m_pressPoint;
        // Either axis is enough: a move by (5, 0) starts the drag, one by (4, 4) does not.
        if (std::abs(moved.x()) >= kDragDistance || std::abs(moved.y()) >= kDragDistance) {
            // Disarmed first, since StartDrag blocks until the drag ends and later moves must not
            // start another.
            m_dragArmed = false;
            StartDrag(CDragObject(ObjectKind::DocumentText, 0));
        }
        // The base class did not get the press, so it does not get the moves either.
        return;
    }
    CRichEditWnd::mouseMoveEvent(event);
}

void CSideColumnG::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragArmed) {
        // A click on the selection without a drag places the caret.
        m_dragArmed = false;
        QTextCursor cursor = cursorForPosition(event->position().toPoint());
        setTextCursor(cursor);
        return;
    }
    CRichEditWnd::mouseReleaseEvent(event);
}

void CSideColumnG::StartDrag(const CDragObject& object)
{
    if (m_dragRunner) {
        m_dragRunner(object, m_owner ? m_owner->ProjectIdentity() : QString());
        return;
    }
    object.DoDragDrop(this, m_owner ? m_owner->ProjectIdentity() : QString(),
                      Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void CSideColumnG::contextMenuEvent(QContextMenuEvent* event)
{
    IdListNotifyInfo info(RequestCode::ContextMenu);
    info.kind = ObjectKind::DocumentText;
    // A menu opened without the mouse appears at the view's top left corner.
    info.point = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(0, 0));
    SendRequest(m_owner, this, property("controlId").toInt(), info);
}

void CSideColumnG::resizeEvent(QResizeEvent* event)
{
    CRichEditWnd::resizeEvent(event);
    // New wrapping can shift the lines without changing the scroll bar's value, so the resize is
    // reported separately.
    if (m_owner)
        m_owner->TextScrolled();
}
