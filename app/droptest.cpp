// Which drops the project admits, before any is carried out.

#include "app/droptest.h"

#include "app/projectopen.h"
#include "document/projectqueries.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "foundation/ids.h"
#include "foundation/optionsrecord.h"
#include "store/storeids.h"

namespace {

// Bits of a drop's modifier keys as the drop table names them.
constexpr qint32 kDropBit0 = ModifierKey::Shift;
// Ctrl lets a document or code be dropped within its own tree, while Shift alone decides between
// copy and move at the end.
constexpr qint32 kDropBit1 = ModifierKey::Ctrl;

}  // namespace

// Starts from a refusal, so a pair of kinds that no case names stays refused. The handled flag is
// written only when no project is open.
bool AnswerDropTest(CKorDoc* kept, DropNotifyInfo& info)
{
    CKorDoc* document = DocumentIfOpen(kept);
    if (!document) {
        info.handled = false;
        return false;
    }
    info.answer = Qt::IgnoreAction;
    const qint32 keys = info.modifierKeys;
    const qint32 dragged = info.draggedId;
    const qint32 target = info.targetId;
    bool accepted = false;
    switch (info.draggedKind) {
    case ObjectKind::DocumentGroups:
        accepted = info.targetKind == ObjectKind::DocumentText || info.targetKind == ObjectKind::DocumentSetsRoot;
        break;
    case ObjectKind::DocumentSets:
        accepted = info.targetKind == ObjectKind::DocumentText;
        break;
    case ObjectKind::Documents:
        switch (info.targetKind) {
        case ObjectKind::DocumentText: accepted = dragged != document->GetShownDocument(); break;
        case ObjectKind::DocumentsRoot:
        case ObjectKind::DocumentGroups:
        // Without Ctrl these drops are refused. Ctrl alone gives a move, Ctrl with Shift a copy.
        case ObjectKind::Documents: accepted = (keys & kDropBit1) != 0; break;
        case ObjectKind::DocumentSets: accepted = true; break;
        default: break;
        }
        break;
    case ObjectKind::DocumentSetMembers:
        // A set member has an id of its own, so it is resolved to its document before the
        // comparison; the document already shown is refused here as it is for a plain document.
        accepted = info.targetKind == ObjectKind::DocumentText
                   && document->GetQueries().GetSetMemberDocument(dragged) != document->GetShownDocument();
        break;
    case ObjectKind::Codes:
        switch (info.targetKind) {
        case ObjectKind::CodeSystemRoot:
        case ObjectKind::Codes: accepted = (keys & kDropBit1) != 0; break;
        case ObjectKind::SegmentsPane: {
            const OptionsRecord& settings = document->GetRetrievalSettings();
            // A code may go to the segments pane only while retrieval uses Intersection without a
            // weight filter and the code itself is activated; id 0 is refused first.
            accepted = dragged != 0 && settings.Function() == RetrievalFunction::Intersection && !settings.weightFilter
                       && document->IsActivated(ObjectKind::Codes, dragged);
            break;
        }
        case ObjectKind::DocumentText: accepted = dragged >= 1; break;
        case ObjectKind::CodeSetsRoot:
        case ObjectKind::CodeSets: accepted = true; break;
        default: break;
        }
        break;
    case ObjectKind::Codings:
        accepted = info.targetKind == ObjectKind::Codes;
        break;
    case ObjectKind::DocumentText:
        accepted = info.targetKind == ObjectKind::Codes && target >= 1;
        break;
    case ObjectKind::ListPreview:
        accepted = info.targetKind == ObjectKind::Codes && dragged > 0;
        break;
    default:
        break;
    }
    // Shift matters only once a drop is accepted, so it cannot turn a refusal into a copy.
    if (accepted)
        info.answer = (keys & kDropBit0) ? Qt::CopyAction : Qt::MoveAction;
    return info.answer != Qt::IgnoreAction;
}
