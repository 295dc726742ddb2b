// The frame's part of the two trees: making them, their owner, their place
// in the document's registry, and where their commands go.

#include "app/appids.h"
#include "app/baseview.h"
#include "app/codetoollistener.h"
#include "app/mainframe.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "foundation/stringstore.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"

#include <QShortcut>

void CMainFrame::BuildTrees()
{
    m_documentTree = new TreePaneWindow(this);
    m_documentTree->setWindowTitle(LoadString(AppText::DocumentTree));
    m_documentTree->SetControlId(PaneControlId::DocumentTree);
    // Files from the desktop go into the group under the drop, once the
    // drop has ended.
    m_documentTree->SetFileDropHandler([this](const QStringList& paths, qint32 kind, qint32 id) {
        if (!GetDocument())
            return false;
        const qint32 group = m_project->ImportGroupOf(kind, id);
        QMetaObject::invokeMethod(
            this,
            [this, paths, group] {
                QStringList list = paths;
                m_project->ImportDocumentFiles(group, &list, nullptr, false);
            },
            Qt::QueuedConnection);
        return true;
    });
    m_codeTree = new CObjTreeCtrl(this);
    m_codeTree->setWindowTitle(LoadString(AppText::CodeTree));
    m_codeTree->SetControlId(PaneControlId::CodeTree);
    for (CTreePaneBase* tree : {static_cast<CTreePaneBase*>(m_documentTree), static_cast<CTreePaneBase*>(m_codeTree)}) {
        tree->SetOwner(this);
        if (m_document)
            m_document->GetRegistry().Register(tree);
        // What a tree does not do itself runs through the command route.
        connect(tree, &CTreePaneBase::CommandForOwner, this, [this](int id) { m_commands.Execute(id); });
        connect(tree, &CTreePaneBase::ColourFilterRequested, this,
                [this](qint32 topic) { m_trees->OnEditIdList(topic); });
        // F2 renames and Delete deletes the selected node, as its menu does.
        const auto key = [this, tree](QKeySequence sequence, bool remove) {
            auto* shortcut = new QShortcut(sequence, tree, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, tree, remove] { m_trees->RunTreeKeyCommand(*tree, remove); });
        };
        key(QKeySequence(Qt::Key_F2), false);
        key(QKeySequence(Qt::Key_Delete), true);
    }
    BuildCodeToolListener();
}

void CMainFrame::DestroyTrees()
{
    delete std::exchange(m_documentTree, nullptr);
    delete std::exchange(m_codeTree, nullptr);
}

void CMainFrame::BuildCodeToolListener()
{
    m_codeToolListener = std::make_unique<CodeToolListener>();
    if (m_document) {
        m_document->GetRegistry().Register(m_codeToolListener.get());
        m_document->GetRegistry().SetOwner(this);
    }
}

bool CMainFrame::OnObjectChanged(qint32 topic, qint32 id)
{
    if (topic != ObjectKind::Codes || id <= 0)
        return false;
    return m_quickCodes.UpdateCode(id);
}

void CMainFrame::OnObjectDeleted(qint32 topic, qint32 id)
{
    if (topic == ObjectKind::Codes && id >= 1)
        m_quickCodes.RemoveCode(id);
}

void CMainFrame::ClearQuickCodes()
{
    // A closing project has emptied its tables before the reset, so every
    // entry goes; an import that rebuilds the trees keeps the codes it kept.
    for (const qint32 code : m_quickCodes.Codes())
        m_quickCodes.UpdateCode(code);
}

void CMainFrame::RefreshListFont()
{
    // The panes and lists take the application's font as it changes; there
    // is no font of their own to build again.
}
