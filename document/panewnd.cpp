/*
 * Supplies the do-nothing bodies behind a pane's notifications and carries the pane's own requests
 * to its owner. A derived window overrides the slots it reacts to, and a bulk deletion falls back
 * to one OnObjectDeleted per id. Requests run the other way: QueryOwner, NotifyOwner and
 * RequestDrop fill a record, SendToOwner stamps and delivers it, and the answer is then read from
 * that same record.
 */
#include "document/panewnd.h"

#include "document/listnotifyinfo.h"
#include "document/objectlistregistry.h"
#include "document/requestowner.h"

CPaneWnd::~CPaneWnd()
{
    LeaveRegistry();
}

void CPaneWnd::LeaveRegistry()
{
    // The registry clears this pointer, so the base destructor's call after a derived destructor's
    // finds null and does nothing.
    if (m_pRegistry)
        m_pRegistry->Unregister(this);
}

bool CPaneWnd::IsShown(qint32, qint32)
{
    return false;
}

bool CPaneWnd::OnObjectsAdded(qint32, const QList<quint32>&, qint32, qint32)
{
    return false;
}

void CPaneWnd::ResetContent() {}

bool CPaneWnd::OnObjectAdded(qint32, qint32, qint32, qint32, qint32, bool)
{
    return false;
}

bool CPaneWnd::BeginEditLabel(qint32, qint32)
{
    return false;
}

void CPaneWnd::OnObjectDeleted(qint32, qint32) {}

void CPaneWnd::OnObjectsDeleted(qint32 topic, const QList<qint32>& ids)
{
    for (const qint32 id : ids)
        OnObjectDeleted(topic, id);
}

void CPaneWnd::OnObjectChanged(qint32, qint32) {}

void CPaneWnd::OnObjectsReordered(qint32, const QList<qint32>&) {}

void CPaneWnd::ExpandObject(qint32, qint32) {}

void CPaneWnd::SortChildren(qint32, qint32, qint32) {}

Qt::DropAction CPaneWnd::OnDragOver(qint32, qint32, QPoint)
{
    return Qt::IgnoreAction;
}

void CPaneWnd::OnDragLeave() {}

bool CPaneWnd::OnDrop(qint32, qint32, QPoint)
{
    return false;
}

void CPaneWnd::DragScroll(qint32) {}

bool CPaneWnd::ShowDocument(qint32, qint32, OpenMode)
{
    return false;
}

void CPaneWnd::SelectObject(qint32, qint32, qint32) {}

bool CPaneWnd::SendToOwner(NotifyHead& record)
{
    if (!m_pOwner)
        return false;
    record.sender = RequestSender();
    record.controlId = m_controlId;
    m_pOwner->Request(record);
    return true;
}

bool CPaneWnd::QueryOwner(ListNotifyInfo& info)
{
    // The answer fields are reset first, since a record used before would otherwise still carry
    // its old handled flag and colour.
    info.query = true;
    info.handled = false;
    info.colour = 0;
    return SendToOwner(info) && info.handled;
}

bool CPaneWnd::NotifyOwner(ListNotifyInfo& info)
{
    info.query = false;
    info.handled = false;
    return SendToOwner(info) && info.handled;
}

Qt::DropAction CPaneWnd::RequestDrop(bool perform, QPoint screenPos, qint32 modifierKeys, qint32 draggedKind,
                                     qint32 draggedId, qint32 targetKind, qint32 targetId)
{
    DropNotifyInfo info;
    info.point = screenPos;
    info.modifierKeys = modifierKeys;
    info.perform = perform;
    info.draggedId = draggedId;
    info.draggedKind = draggedKind;
    info.targetId = targetId;
    info.targetKind = targetKind;
    info.handled = false;
    // The answer counts only when the owner set handled; otherwise the drop is refused.
    if (!SendToOwner(info) || !info.handled)
        return Qt::IgnoreAction;
    return info.answer;
}
