// The frame's Modeler window: opened by its command, one at a time.

#include "app/treecontroller.h"

#include "app/contextmenus.h"
#include "app/frameservices.h"
#include "app/projectopen.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "foundation/ids.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "visual/modelerdlg.h"

// The pointer is a QPointer, so it turns null by itself when the window is destroyed, and the cast
// then gives null too.
CModelerDlg* TreeController::ModelEditor() const
{
    return qobject_cast<CModelerDlg*>(m_modeler.data());
}

void TreeController::OnModeler()
{
    if (CModelerDlg* open = ModelEditor()) {
        // Raising alone would leave a minimized window minimized, so it is restored first.
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    // Without a project the window shows an empty model that nothing keeps.
    CKorDoc* project = DocumentIfOpen(m_document);
    auto* window = new CModelerDlg(m_services.Window(), project, &m_requests, true, 0);
    // The window's menu commands come back to this controller, which the callback holds by a plain
    // pointer; it must therefore exist as long as the window can call it.
    window->SetObjectCommandRunner(
        [this](int id, const ModelObjectCommandTarget& object) { RunModelObjectCommand(id, object); });
    m_modeler = window;
    window->show();
}

// Each topic first proves that the item's row can be read, then supplies the label and the colour
// value. Groups and sets have no colour here and pass 0; the others pass their row's Type field.
bool TreeController::AddItemToModeler(bool withUndo, qint32 topic, qint32 item)
{
    CModelerDlg* window = ModelEditor();
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!window || !document || item <= 0)
        return false;
    const ProjectQueries& queries = document->GetQueries();
    RowBuffer row;
    QString label;
    qint32 colour = 0;
    qint32 reference = item;
    switch (topic) {
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
        if (!queries.HasRow(topic, item))
            return false;
        label = queries.Title(topic, item);
        break;
    case ObjectKind::Documents:
        if (!queries.ReadRow(topic, item, row, false))
            return false;
        label = queries.Title(topic, item);
        colour = rowfields::IntOf(row, DocumentField::Type);
        break;
    case ObjectKind::Codes:
        if (!queries.ReadRow(topic, item, row, false))
            return false;
        label = rowfields::TextOf(row, CodeField::Name);
        colour = rowfields::IntOf(row, CodeField::Type);
        break;
    case ObjectKind::Codings: {
        if (!queries.ReadRow(topic, item, row, false))
            return false;
        colour = rowfields::IntOf(row, CodingField::Type);
        label = rowfields::TextOf(row, CodingField::Comment);
        // A coding whose code cannot be read is not added.
        const qint32 code = rowfields::IntOf(row, CodingField::Code);
        RowBuffer codeRow;
        if (!queries.ReadRow(ObjectKind::Codes, code, codeRow, false))
            return false;
        // The coding's comment is preferred as label; with an empty comment, a coding of the code
        // "Trust" is labelled "Trust".
        if (label.isEmpty())
            label = rowfields::TextOf(codeRow, CodeField::Name);
        break;
    }
    case ObjectKind::Memos:
        if (!queries.ReadRow(topic, item, row, false))
            return false;
        label = rowfields::TextOf(row, MemoField::Title);
        colour = rowfields::IntOf(row, MemoField::Type);
        break;
    default:
        return false;
    }
    return window->AddObject(withUndo, topic, reference, label, colour) != 0;
}

// Fills the shared target as a tree's menu would and then emits the signal, in that order, because
// the receiver reads the item from the target.
void TreeController::RunModelObjectCommand(int id, const ModelObjectCommandTarget& object)
{
    // The objects of the menu's topics stand for tree nodes of the same
    // kind numbers: the command acts as on that node.
    m_target.Reset();
    m_target.kind = object.topic;
    m_target.item = object.refId;
    // The selection is set as well, since commands such as ColourCodes look at it before the item.
    m_target.selection = {quint32(object.refId)};
    m_target.point = object.point;
    m_target.sender = ModelerCanvas::kControlId;
    emit ContextCommandRequested(id);
}

QStringList TreeController::StoredModelReferences()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return {};
    // What the windows show counts, saved or not yet.
    if (CModelerDlg* editor = ModelEditor()) {
        // The references are read from the document afterwards, so both windows have to write
        // their models into it first.
        editor->Canvas()->Core().SaveStoredModel();
        if (CModelerDlg* second = editor->SecondWindow())
            second->Canvas()->Core().SaveStoredModel();
    }
    return ModelerCanvasCore::StoredModelReferences(*document);
}

// Clearing the pointer makes the next OnModeler build a new window, even if the closed one has not
// been destroyed yet.
void TreeController::CloseModeler()
{
    if (m_modeler) {
        m_modeler->close();
        m_modeler = nullptr;
    }
}
