// The frame's commands around the two trees: new codes, colours of codes and
// documents and the colour filters.

#include "app/mainframe.h"

#include "app/appids.h"
#include "app/codetoollistener.h"
#include "app/contextmenus.h"
#include "browser/codetoolbardlg.h"
#include "browser/framebrowser.h"
#include "document/kordoc.h"
#include "exchange/importtexts.h"
#include "document/objectlistregistry.h"
#include "foundation/commandids.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/colorfilterdlg.h"
#include "panes/newcodedlg.h"
#include "panes/idtreemodel.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "platform/rtf/rtfwriter.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/colorpicdlg.h"

#include <QTextDocument>
#include <QTreeView>

namespace {

namespace TreeCommandText {
// Carries out the commands around the code and document trees, working mostly on the target the
// context menu left behind. The colour commands share one path: find the ids meant, let PickColour
// ask with the colours in use, then write through the document. RunTreeKeyCommand goes the other
// way and fills the target from the tree's selection, so that a key runs the same command as the
// menu. Changes to codes are passed on to the quick-code list, which holds codes by id.
constexpr int ColourSubcodesToo = 101011;
}  // namespace TreeCommandText

/// The target's codes: the selected ones when there are, else the item.
QList<qint32> TargetCodes(const ContextTarget& target)
{
    QList<qint32> codes;
    for (const quint32 id : target.selection)
        codes.append(qint32(id));
    // The single item counts only when nothing is selected and its id is positive; otherwise the
    // list stays empty and the caller has to check for that.
    if (codes.isEmpty() && target.item > 0)
        codes.append(target.item);
    return codes;
}

}  // namespace

void CMainFrame::BuildCodeToolListener()
{
    m_codeToolListener = std::make_unique<CodeToolListener>();
    // Without a document the listener is made but not registered, and the registry's owner is not
    // set.
    if (m_document) {
        m_document->GetRegistry().Register(m_codeToolListener.get());
        m_document->GetRegistry().SetOwner(this);
    }
}

// Only codes with a positive id concern the quick-code list; anything else is answered with false
// and changes nothing.
bool CMainFrame::OnObjectChanged(qint32 topic, qint32 id)
{
    if (topic != TopicId::Codes || id <= 0)
        return false;
    return m_quickCodes.UpdateCode(id);
}

void CMainFrame::OnObjectDeleted(qint32 topic, qint32 id)
{
    if (topic == TopicId::Codes && id >= 1)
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

bool CMainFrame::OnTreeCommand(int id)
{
    switch (id) {
    case TreeCommand::ImportDocuments:
        ImportDocumentFiles(ImportGroupOf(m_context->Target().kind, m_context->Target().item), nullptr, nullptr, false);
        // Reset after the import call, whose group is worked out from the target.
        m_context->Target().Reset();
        return true;
    case ImportsCommand::StructuredTexts: {
        // The group is taken out before the reset, which would otherwise lose it; the import then
        // runs with the target already cleared.
        const qint32 group = ImportGroupOf(m_context->Target().kind, m_context->Target().item);
        m_context->Target().Reset();
        ImportStructuredTexts(group);
        return true;
    }
    // Counts as handled even when there is no code tree to switch.
    case CObjTreeCtrl::ToggleListMode:
        if (m_codeTree)
            m_codeTree->OnCaptionCommand(id);
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnUpdateTreeCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case TreeCommand::ImportDocuments:
    case ImportsCommand::StructuredTexts:
    case TreeCommand::CodesColourFilter:
    case TreeCommand::DocumentsColourFilter:
        ui.Enable(GetDocument() != nullptr);
        return true;
    case CObjTreeCtrl::ToggleListMode:
        ui.Enable(m_codeTree != nullptr);
        ui.SetCheck(m_codeTree && m_codeTree->InListMode());
        return true;
    default:
        return false;
    }
}

// The colour is both start value and result: the picker opens on it, and it changes only when the
// user accepts.
bool CMainFrame::PickColour(QWidget* parent, COLORREF& colour, const QList<COLORREF>& used)
{
    ColorPicDlg picker(parent);
    picker.m_color = colour;
    picker.m_colors = used;
    if (picker.exec() != QDialog::Accepted)
        return false;
    colour = picker.m_color;
    return true;
}

void CMainFrame::NewCodeUnder(qint32 parent)
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    CNewCodeDlg dialog(this);
    dialog.m_pDoc = document;
    dialog.m_parentCode = parent;
    // The existing names are collected only if the option to check new names is on; otherwise the
    // dialog's list is left as it was.
    if (g_qdaOptions.GetBool(QdaOption::CheckNewCodeNames))
        document->ListCodeNames(dialog.m_names);
    // The dialog picks colours through the frame's own picker and passes itself as owner, so the
    // picker opens above it.
    dialog.SetColourChooser([this](QWidget* owner, COLORREF& colour, const QList<COLORREF>& used) {
        return PickColour(owner, colour, used);
    });
    // An accepted dialog with an empty name makes no code, just like a cancelled one.
    if (dialog.exec() != QDialog::Accepted || dialog.m_name.isEmpty())
        return;
    BeginWait();
    CodeRecord record;
    record.parent = parent;
    record.name = dialog.m_name;
    record.color = qint32(dialog.m_color);
    const qint32 code = document->NewCode(record);
    // An id of 0 means the code was not made: no quick code, no memo and no tree update follow.
    if (code) {
        m_quickCodes.AddCode(code);
        // The plain text from the dialog is turned into RTF for the memo; without text no memo is
        // asked for.
        if (!dialog.m_memo.isEmpty()) {
            QTextDocument memo;
            memo.setPlainText(dialog.m_memo);
            bool created = false;
            document->GetCodeMemo(code, created, true, rtf::WriteRtf(memo));
        }
        if (m_codeTree)
            m_codeTree->UpdateAllItems();
    }
    EndWait();
}

void CMainFrame::ColourCodes()
{
    CKorDoc* document = GetDocument();
    QList<qint32> codes = TargetCodes(m_context->Target());
    // A set member's item is the id of the membership, not of the code, so it is translated. This
    // replaces the whole list, leaving one code.
    if (m_context->Target().kind == NodeKind::CodeSetMember && document)
        codes = {document->GetCodeSetMemberCode(m_context->Target().item)};
    // An id of 0 stands for no code; if nothing else is left, the check below ends the command.
    codes.removeAll(0);
    if (!document || codes.isEmpty())
        return;
    // With several codes the picker opens on the colour of the first.
    COLORREF colour = document->GetItemColor(TopicId::Codes, codes.first());
    QList<COLORREF> used;
    document->ListUsedColors(used, TopicId::Codes);
    if (!PickColour(this, colour, used))
        return;
    bool withSubcodes = false;
    // Asked at most once, at the first code that has children, and the answer holds for the whole
    // list. With codes 5, 8 and 12, of which only 8 has subcodes, the question comes at 8 and 12
    // is not looked at.
    for (const qint32 code : std::as_const(codes)) {
        QList<qint32> children;
        document->GetChildCodes(code, children);
        if (!children.isEmpty()) {
            withSubcodes = AskYesNo(LoadString(TreeCommandText::ColourSubcodesToo));
            break;
        }
    }
    BeginWait();
    // A code and its subcodes take the colour in one write.
    QList<qint32> coloured;
    // With subcodes wanted, code 5 with 6 and 7 below it gives 5, 6, 7. If 6 was selected as well
    // it is listed twice, with the same colour both times.
    for (const qint32 code : std::as_const(codes)) {
        coloured.append(code);
        if (withSubcodes) {
            QList<qint32> below;
            document->CollectSubcodes(code, below);
            coloured.append(below);
        }
    }
    document->SetItemColors(TopicId::Codes, coloured, qint32(colour));
    EndWait();
}

void CMainFrame::ColourDocument()
{
    CKorDoc* document = GetDocument();
    if (!document || m_context->Target().item <= 0)
        return;
    // A set member's item is translated to its document first, so the colour goes to the document
    // itself and not to the membership.
    const qint32 target = m_context->Target().kind == NodeKind::SetMember
                              ? document->GetSetMemberDocument(m_context->Target().item)
                              : m_context->Target().item;
    COLORREF colour = document->GetItemColor(TopicId::Documents, target);
    QList<COLORREF> used;
    document->ListUsedColors(used, TopicId::Documents);
    if (!PickColour(this, colour, used))
        return;
    BeginWait();
    document->SetItemColor(TopicId::Documents, target, qint32(colour));
    EndWait();
}

void CMainFrame::OnEditIdList(qint32 topic)
{
    CKorDoc* document = GetDocument();
    if (!document || (topic != TopicId::Codes && topic != TopicId::Documents))
        return;
    const bool codes = topic == TopicId::Codes;
    ProgramLists& lists = document->GetProgramLists();
    // A reference into the document's own lists: clearing and refilling it below changes the
    // project's filter directly.
    QList<quint32>& filter = codes ? lists.codesColorFilter : lists.documentsColorFilter;
    ColorFilterDlg dialog(this);
    dialog.m_helpTopic = codes ? ColorFilterDlg::kCodesHelpTopic : ColorFilterDlg::kDocumentsHelpTopic;
    document->ListUsedColors(dialog.m_colors, topic);
    // The dialog works on a copy of the filter, so cancelling leaves the project's filter as it
    // was.
    for (const quint32 colour : std::as_const(filter))
        dialog.m_filter.append(COLORREF(colour));
    if (dialog.exec() != QDialog::Accepted)
        return;
    filter.clear();
    for (const COLORREF colour : std::as_const(dialog.m_filter))
        filter.append(quint32(colour));
    // The activation by colour runs after the new filter is in place, and the browser is refreshed
    // after that.
    BeginWait();
    if (codes)
        document->ActivateTopCodes(true, true);
    else
        document->ActivateDocumentsByColor(true, true);
    EndWait();
    if (m_browserAccess)
        m_browserAccess->Refresh();
}

void CMainFrame::RunTreeKeyCommand(CTreePaneBase& tree, bool remove)
{
    struct KeyCommand {
        qint32 kind;
        int rename;
        int remove;
    };
    // A command of 0 means the kind has none: set members and code-set members cannot be renamed.
    // A code-set member shares its delete command with a code, so only the kind and item in the
    // target tell the two apart.
    static constexpr KeyCommand kKeyCommands[] = {
        {NodeKind::DocumentGroup, ID_OBJ_TEXTGROUP_RENAME, ID_OBJ_TEXTGROUP_DELETE},
        {NodeKind::DocumentSet, ID_OBJ_SET_RENAME, ID_OBJ_SET_DELETE},
        {NodeKind::Document, ID_OBJ_TEXT_RENAME, ID_OBJ_TEXT_DELETE},
        {NodeKind::SetMember, 0, ID_OBJ_TEXTLINK_DELETE},
        {NodeKind::Code, ID_OBJ_WORD_RENAME, ID_OBJ_WORD_DELETE},
        {NodeKind::CodeSet, ID_OBJ_SET_RENAME, ID_OBJ_SET_DELETE},
        {NodeKind::CodeSetMember, 0, ID_OBJ_WORD_DELETE},
    };
    qint32 kind = 0;
    qint32 id = 0;
    if (!GetDocument() || !tree.GetSelectedObject(kind, id))
        return;
    for (const KeyCommand& key : kKeyCommands) {
        const int command = remove ? key.remove : key.rename;
        // Renaming a set member finds its row but a command of 0, so the loop runs out and nothing
        // happens.
        if (key.kind != kind || command == 0)
            continue;
        // An earlier menu may have left a selection, and TargetCodes prefers a selection to the
        // item; without the reset the command could act on those old ids.
        m_context->Target().Reset();
        m_context->Target().kind = kind;
        m_context->Target().item = id;
        m_context->Target().sender = &tree == m_codeTree ? PaneControlId::CodeTree : PaneControlId::DocumentTree;
        // Gives the command a place on screen, the lower left corner of the node's text, as a menu
        // click would.
        if (const TreeNode* node = tree.SelectedNode())
            m_context->Target().point = tree.TreeView()->viewport()->mapToGlobal(tree.NodeTextRect(node).bottomLeft());
        // Run last, because the command gets only its id and has to find the rest in the target.
        m_commands.Execute(command);
        return;
    }
}
