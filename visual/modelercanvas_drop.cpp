// Project objects dropped onto the canvas, and the links a document object
// gets to the documents its project links lead to.

#include "visual/modelercanvas.h"

#include "document/modelerrole.h"
#include "document/projectqueries.h"
#include "document/listnotifyinfo.h"
#include "document/rowfields.h"
#include "foundation/dragobject.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "store/storeids.h"
#include "ui/richviewowner.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace {

constexpr quint32 kDocumentLinkColour = 0xFF4040FFu;

// Shared by AcceptsDrop and OnDrop. DocumentText passes here although no object is made from it:
// OnDrop deals with it in a branch of its own before the loop that adds objects.
bool TakenKind(qint32 kind)
{
    switch (kind) {
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
    case ObjectKind::Documents:
    case ObjectKind::Codes:
    case ObjectKind::Codings:
    case ObjectKind::Memos:
    case ObjectKind::DocumentText: return true;
    default: return false;
    }
}

}  // namespace

// The id is that of the object in the model. Its RefId, the document it stands for, is what the
// project query needs. An unknown id, or the option switched off, leaves the model as it is.
void ModelerCanvas::AutoLinkDocument(qint32 id)
{
    ModelerRole* project = Project();
    if (!project || !g_mapsOptions.GetBool(MapsOption::LinkDocuments))
        return;
    const qint32 index = m_core.FindObjectIndex(id);
    if (index < 0)
        return;
    QList<qint32> linked;
    project->GetQueries().CollectLinkedDocuments(m_core.Model().Objects[size_t(index)].RefId, linked);
    // FindObjectByRef gives 0 for a linked document that has no object in the model, and such a
    // document is passed over. AddLink itself refuses a pair already joined in either direction,
    // and the last argument keeps these links from taking undo steps of their own.
    for (const qint32 document : linked)
        if (const qint32 other = m_core.FindObjectByRef(ObjectKind::Documents, document); other != 0)
            m_core.AddLink(id, other, 0, 1, kDocumentLinkColour, false);
}

// While a model kind is active it decides what it takes, and then one object at a time: an empty
// m_ids counts as one, because OnDrop falls back to m_id. Without a kind the number of ids is not
// limited.
bool ModelerCanvas::AcceptsDrop(const CDragObject& payload) const
{
    if (!Project() || payload.m_kind == 0)
        return false;
    if (m_kindSettings.Kind != 0)
        return m_kindSettings.Accepts(payload.m_kind, payload.m_id) && payload.m_ids.size() <= 1;
    return TakenKind(payload.m_kind);
}

// False means the payload was turned down before anything was done. True does not promise a new
// object: text dropped beside a code, or ids whose rows cannot be read, also end in true.
bool ModelerCanvas::OnDrop(const CDragObject& payload, const QPoint& point, qint32 modifierKeys)
{
    if (!Project() || payload.m_kind == 0)
        return false;
    const ProjectQueries& queries = Project()->GetQueries();
    const bool kindActive = m_kindSettings.Kind != 0;
    if (kindActive && (!m_kindSettings.Accepts(payload.m_kind, payload.m_id) || payload.m_ids.size() > 1))
        return false;
    QList<qint32> ids = payload.m_ids;
    if (ids.isEmpty())
        ids.append(payload.m_id);

    const qint32 topic = payload.m_kind;
    if (topic == ObjectKind::DocumentText) {
        qint32 kind = ModelHitKind::Nothing;
        bool handle = false;
        bool geo = false;
        // Handles are left out of the test, so the answer is the index of the object under the
        // pointer even when several objects are selected, and not the code for the whole
        // selection.
        const qint32 hit = m_core.HitTestPoint(point.x(), point.y(), false, kind, handle, geo);
        const auto& objects = m_core.Model().Objects;
        // Text has an effect only on an object that stands for a code. The index is checked before
        // it is used, as -1 comes back when nothing was hit.
        if (kind != ModelHitKind::Object || hit < 0 || size_t(hit) >= objects.size()
            || objects[size_t(hit)].RefTopic != ObjectKind::Codes || !m_owner)
            return true;
        DropNotifyInfo info;
        info.controlId = kControlId;
        info.point = viewport()->mapToGlobal(point);
        info.modifierKeys = modifierKeys;
        info.perform = true;
        info.draggedId = payload.m_id;
        info.draggedKind = ObjectKind::DocumentText;
        info.targetKind = ObjectKind::Codes;
        info.targetId = objects[size_t(hit)].RefId;
        m_owner->Request(info);
        return true;
    }
    if (!TakenKind(topic))
        return true;

    qint32 last = 0;
    RowBuffer row;
    // An id whose row is missing is skipped by the continue statements inside the switch. They
    // leave last untouched, so the next object still follows the one added before the gap.
    for (const qint32 id : ids) {
        QString label;
        qint32 value = 0;
        switch (topic) {
        case ObjectKind::DocumentGroups:
        case ObjectKind::DocumentSets:
            if (!queries.HasRow(topic, id))
                continue;
            label = queries.Title(topic, id, false);
            break;
        case ObjectKind::Documents:
            if (!queries.ReadRow(topic, id, row, false))
                continue;
            label = queries.Title(topic, id, false);
            value = rowfields::IntOf(row, DocumentField::Type);
            break;
        case ObjectKind::Codes:
            if (!queries.ReadRow(topic, id, row, false))
                continue;
            label = rowfields::TextOf(row, CodeField::Name);
            value = rowfields::IntOf(row, CodeField::Type);
            break;
        // A coding has no name of its own here: the label is the name of its code, read into a
        // second buffer, while the value stays the type of the coding. If the code's row cannot be
        // read, the coding is skipped too.
        case ObjectKind::Codings: {
            if (!queries.ReadRow(topic, id, row, false))
                continue;
            value = rowfields::IntOf(row, CodingField::Type);
            RowBuffer code;
            if (!queries.ReadRow(ObjectKind::Codes, rowfields::IntOf(row, CodingField::Code), code, false))
                continue;
            label = rowfields::TextOf(code, CodeField::Name);
            break;
        }
        case ObjectKind::Memos:
            if (!queries.ReadRow(topic, id, row, false))
                continue;
            label = rowfields::TextOf(row, MemoField::Title);
            value = rowfields::IntOf(row, MemoField::Type);
            break;
        default: continue;
        }
        // An object already in the model gives back the last one added. The
        // first new one is centred where the pointer let it go, each next
        // one below the one before.
        last = AddObject(topic, id, label, value, true, last, false, QString(), nullptr, true, point);
    }
    // An active kind lets through one id at most, so last is the dropped object itself, or 0 if
    // its row could not be read.
    if (kindActive && last != 0) {
        m_kindSettings.EditOptions(last);
        if (m_owner)
            m_owner->RebuildMenuBar();
    }
    return true;
}

void ModelerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers no drop to a target that took nothing into the drag.
    dragMoveEvent(event);
}

// The pointer's position plays no part, so the answer is the same all over the canvas. Whether
// text lies over a code is found out only in OnDrop.
void ModelerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    CDragObject payload;
    const QString identity = m_owner ? m_owner->ProjectIdentity() : QString();
    if (CDragObject::ReadMimeData(event->mimeData(), identity, payload) == CDragObject::ReadResult::Accepted
        && AcceptsDrop(payload))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ModelerCanvas::dropEvent(QDropEvent* event)
{
    CDragObject payload;
    const QString identity = m_owner ? m_owner->ProjectIdentity() : QString();
    if (CDragObject::ReadMimeData(event->mimeData(), identity, payload) != CDragObject::ReadResult::Accepted) {
        event->ignore();
        return;
    }
    // The drop's work may open a modal dialog: answer the drag first.
    const QPoint point = event->position().toPoint();
    const qint32 keys = ModifierKeysOf(event->modifiers());
    if (!AcceptsDrop(payload)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OnDrop(payload, point, keys);
}
