// The frame's Modeler window: opened by its command, one at a time.

#include "app/mainframe.h"
#include "app/treecontroller.h"
#include "app/contextmenus.h"
#include "document/kordoc.h"
#include "document/rowfields.h"
#include "foundation/ids.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "visual/modelerdlg.h"
#include "app/contextcommands.h"

CModelerDlg* TreeController::ModelEditor() const
{
    return qobject_cast<CModelerDlg*>(m_modeler.data());
}

void TreeController::OnModeler()
{
    if (CModelerDlg* open = ModelEditor()) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    // Without a project the window shows an empty model that nothing keeps.
    CKorDoc* project = m_frame.GetDocument();
    auto* window = new CModelerDlg(&m_frame, project, &m_frame, true, 0);
    window->SetObjectCommandRunner(
        [this](int id, const ModelObjectCommandTarget& object) { RunModelObjectCommand(id, object); });
    m_modeler = window;
    window->show();
}

bool TreeController::AddItemToModeler(bool withUndo, qint32 topic, qint32 item)
{
    CModelerDlg* window = ModelEditor();
    CKorDoc* document = m_frame.GetDocument();
    if (!window || !document || item <= 0)
        return false;
    const TopicDatabase& db = document->GetDatabase();
    RowBuffer row;
    QString label;
    qint32 colour = 0;
    qint32 reference = item;
    switch (topic) {
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
        if (!db.HasRow(topic, item))
            return false;
        label = db.FormatRowDisplay(topic, item, false);
        break;
    case ObjectKind::Documents:
        if (!db.ReadRow(topic, item, row, false))
            return false;
        label = db.FormatRowDisplay(topic, item, false);
        colour = rowfields::IntOf(row, DocumentField::Type);
        break;
    case ObjectKind::Codes:
        if (!db.ReadRow(topic, item, row, false))
            return false;
        label = rowfields::TextOf(row, CodeField::Name);
        colour = rowfields::IntOf(row, CodeField::Type);
        break;
    case ObjectKind::Codings: {
        if (!db.ReadRow(topic, item, row, false))
            return false;
        colour = rowfields::IntOf(row, CodingField::Type);
        label = rowfields::TextOf(row, CodingField::Comment);
        // A coding whose code cannot be read is not added.
        const qint32 code = rowfields::IntOf(row, CodingField::Code);
        RowBuffer codeRow;
        if (!db.ReadRow(ObjectKind::Codes, code, codeRow, false))
            return false;
        if (label.isEmpty())
            label = rowfields::TextOf(codeRow, CodeField::Name);
        break;
    }
    case ObjectKind::Memos:
        if (!db.ReadRow(topic, item, row, false))
            return false;
        label = rowfields::TextOf(row, MemoField::Title);
        colour = rowfields::IntOf(row, MemoField::Type);
        break;
    default:
        return false;
    }
    return window->AddObject(withUndo, topic, reference, label, colour) != 0;
}

void TreeController::RunModelObjectCommand(int id, const ModelObjectCommandTarget& object)
{
    // The objects of the menu's topics stand for tree nodes of the same
    // kind numbers: the command acts as on that node.
    ContextTarget& target = m_frame.Context().Target();
    target.Reset();
    target.kind = object.topic;
    target.item = object.refId;
    target.selection = {quint32(object.refId)};
    target.point = object.point;
    target.sender = ModelerCanvas::kControlId;
    if (!m_frame.Context().OnCommand(id))
        target.Reset();
}

QStringList TreeController::StoredModelReferences()
{
    CKorDoc* document = m_frame.GetDocument();
    if (!document)
        return {};
    // What the windows show counts, saved or not yet.
    if (CModelerDlg* editor = ModelEditor()) {
        editor->Canvas()->Core().SaveStoredModel();
        if (CModelerDlg* second = editor->SecondWindow())
            second->Canvas()->Core().SaveStoredModel();
    }
    return ModelerCanvasCore::StoredModelReferences(*document);
}

void TreeController::CloseModeler()
{
    if (m_modeler) {
        m_modeler->close();
        m_modeler = nullptr;
    }
}
