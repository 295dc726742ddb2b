/*
 * Shows read-only content whose selection can be dragged out as one ListPreview object, carried by
 * its id. SetDragObject names the object; a left press while text is selected then arms
 * m_dragPending, and a move far enough from m_pressPoint starts the drag, through m_starter if one
 * is set and otherwise with a CDragObject. The base class sees neither the arming press nor the
 * moves up to the start of the drag.
 */
#include "panes/dragrichedit.h"

#include "document/requestowner.h"
#include "foundation/dragobject.h"
#include "store/storeids.h"

#include <QImage>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

CDragRichEditCtrl::CDragRichEditCtrl(QWidget* parent) : CRichEditWnd(parent)
{
    // Qt's setReadOnly sets the interaction flags itself, so it must come before the call that
    // adds selection by keyboard.
    setReadOnly(true);
    // Read-only text keeps its selection by mouse and keys.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CDragRichEditCtrl::SetDragObject(bool enable, qint32 id)
{
    // Id 0 stands for no object and keeps dragging off even when enable is true.
    m_dragEnabled = enable && id != 0;
    m_objectId = id;
    // A press armed for the former object must not drag the new one.
    m_dragPending = false;
}

void CDragRichEditCtrl::ShowPicture(const QImage& picture)
{
    // The picture travels in memory: nothing passes through the clipboard.
    StreamInRtf(nullptr, false);
    const QUrl name(QStringLiteral("korvan-preview://picture"));
    document()->addResource(QTextDocument::ImageResource, name, picture);
    QTextImageFormat image;
    // The document finds the picture by this name, so it must match the one the resource was added
    // under.
    image.setName(name.toString());
    image.setWidth(picture.width());
    image.setHeight(picture.height());
    QTextCursor cursor(document());
    cursor.insertImage(image);
    moveCursor(QTextCursor::Start);
}

void CDragRichEditCtrl::mousePressEvent(QMouseEvent* event)
{
    if (m_dragEnabled && event->button() == Qt::LeftButton) {
        m_pressPoint = event->position().toPoint();
        m_dragPending = textCursor().hasSelection();
        if (m_dragPending) {
            // A press inside the selection must keep it for the drag.
            event->accept();
            return;
        }
    }
    CRichEditWnd::mousePressEvent(event);
}

void CDragRichEditCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragPending) {
        const QPoint moved = event->position().toPoint() - m_pressPoint;
        // Reaching kDragDistance along one axis is enough; until then the move is swallowed and
        // the selection stays as it is.
        if (std::abs(moved.x()) < kDragDistance && std::abs(moved.y()) < kDragDistance) {
            event->accept();
            return;
        }
        // Cleared before the drag starts, so that later moves do not start a second one from the
        // same press.
        m_dragPending = false;
        if (m_starter) {
            m_starter(ObjectKind::ListPreview, m_objectId);
        } else {
            const CDragObject payload(ObjectKind::ListPreview, m_objectId);
            payload.DoDragDrop(this, m_owner ? m_owner->ProjectIdentity() : QString(),
                               Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        }
        event->accept();
        return;
    }
    CRichEditWnd::mouseMoveEvent(event);
}

void CDragRichEditCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragPending = false;
    CRichEditWnd::mouseReleaseEvent(event);
}
