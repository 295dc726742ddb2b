// The frame's commands around the two trees: new codes, colours of codes and
// documents and the colour filters.

#include "app/treecontroller.h"

#include "app/appids.h"
#include "app/colourprompt.h"
#include "app/commandtable.h"
#include "app/contextmenus.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/newcodestore.h"
#include "app/projectopen.h"
#include "app/quickcodes.h"
#include "app/refusedwrite.h"
#include "browser/framebrowser.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "exchange/importtexts.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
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

#include <QTextDocument>
#include <QTreeView>

namespace {

namespace TreeCommandText {
constexpr int ColourSubcodesToo = 101011;
}  // namespace TreeCommandText

/// The target's codes: the selected ones when there are, else the item.
QList<qint32> TargetCodes(const ContextTarget& target)
{
    QList<qint32> codes;
    for (const quint32 id : target.selection)
        codes.append(qint32(id));
    // The item counts only without a selection: selection {4, 9} with item 4 gives {4, 9}, an
    // empty selection with item 4 gives {4}. An item of 0 or below gives an empty list, which
    // callers must expect.
    if (codes.isEmpty() && target.item > 0)
        codes.append(target.item);
    return codes;
}

}  // namespace

TreeController::TreeController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                               CCommandManager& commands, CQuickCodeList& quickCodes, ContextTarget& target,
                               RequestOwner& requests)
    : m_document(document), m_services(services), m_views(views), m_commands(commands), m_quickCodes(quickCodes),
      m_target(target), m_requests(requests)
{
}

TreeController::~TreeController() = default;

bool TreeController::OnCommand(int id)
{
    switch (id) {
    case TreeCommand::ImportDocuments:
        emit ImportDocumentsRequested(m_target.kind, m_target.item);
        m_target.Reset();
        return true;
    case ImportsCommand::StructuredTexts: {
        // Kind and item are copied because the target is reset before the signal goes out; the
        // slots get the node as arguments and find the shared target already cleared.
        const qint32 kind = m_target.kind;
        const qint32 item = m_target.item;
        m_target.Reset();
        emit ImportStructuredTextsRequested(kind, item);
        return true;
    }
    case CObjTreeCtrl::ToggleListMode:
        // Without a code tree the command still counts as handled, it just does nothing.
        if (m_views.codeTree)
            m_views.codeTree->OnCaptionCommand(id);
        return true;
    default:
        return false;
    }
}

bool TreeController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case TreeCommand::ImportDocuments:
    case ImportsCommand::StructuredTexts:
    case TreeCommand::CodesColourFilter:
    case TreeCommand::DocumentsColourFilter:
        ui.Enable(IsProjectOpen(m_document));
        return true;
    case CObjTreeCtrl::ToggleListMode:
        ui.Enable(m_views.codeTree != nullptr);
        // The tree is tested again here because the check mark is set even while the command is
        // disabled; without a tree it is off.
        ui.SetCheck(m_views.codeTree && m_views.codeTree->InListMode());
        return true;
    default:
        return false;
    }
}

// Runs the dialog through ExecNewCodeUntilStored, which hands back the new code's key. On 0
// neither the quick codes nor the tree are touched; otherwise the code joins the quick-code list
// before the tree refreshes.
void TreeController::NewCodeUnder(qint32 parent)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    CNewCodeDlg dialog(m_services.Window());
    dialog.m_pDoc = document;
    dialog.m_parentCode = parent;
    // The existing names are loaded only when the option asks for the check; otherwise the
    // dialog's list stays as it was constructed.
    if (g_qdaOptions.GetBool(QdaOption::CheckNewCodeNames))
        document->GetQueries().ListCodeNames(dialog.m_names);
    dialog.SetColourChooser([](QWidget* owner, COLORREF& colour, const QList<COLORREF>& used) {
        return ::PickColour(owner, colour, used);
    });
    // The memo is typed as plain text but handed on as RTF, so a temporary QTextDocument does the
    // conversion.
    const qint32 code = ExecNewCodeUntilStored(dialog, *document, parent, [](const QString& text) {
        QTextDocument memo;
        memo.setPlainText(text);
        return rtf::WriteRtf(memo);
    });
    if (code) {
        m_quickCodes.AddCode(code);
        if (m_views.codeTree)
            m_views.codeTree->UpdateAllItems();
    }
}

// Works in three stages: find the codes, ask for the colour and perhaps about subcodes, then write
// everything at once. Cancelling the colour choice leaves before anything is written.
void TreeController::ColourCodes()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    QList<qint32> codes = TargetCodes(m_target);
    // In a code set the item is the key of the membership, not of the code, so it is translated
    // first. The result replaces the list from TargetCodes, so just this one code is coloured
    // there, whatever is selected.
    if (m_target.kind == ObjectKind::CodeSetMembers && document)
        codes = {document->GetQueries().GetCodeSetMemberCode(m_target.item)};
    // Zero is no code key; dropping it here lets the empty test below also catch a member whose
    // code was not found.
    codes.removeAll(0);
    if (!document || codes.isEmpty())
        return;
    // With several codes the chooser starts from the first one's colour, and the choice then
    // applies to them all.
    COLORREF colour = document->GetItemColor(ObjectKind::Codes, codes.first());
    QList<COLORREF> used;
    document->ListUsedColors(used, ObjectKind::Codes);
    if (!::PickColour(m_services.Window(), colour, used))
        return;
    // The question comes at most once: the first code with children triggers it, and the answer
    // holds for all the codes. Without children anywhere it is not asked.
    bool withSubcodes = false;
    for (const qint32 code : std::as_const(codes)) {
        QList<qint32> children;
        document->GetQueries().GetChildCodes(code, children);
        if (!children.isEmpty()) {
            withSubcodes = AskYesNo(LoadString(TreeCommandText::ColourSubcodesToo));
            break;
        }
    }
    // The wait state starts after the last dialog, so it does not cover the question.
    BeginWait();
    // A code and its subcodes take the colour in one write.
    QList<qint32> coloured;
    // For codes 3 and 7, where CollectSubcodes finds 4 and 5 under 3, the list becomes 3, 4, 5, 7
    // with subcodes and 3, 7 without. A subcode selected along with its parent may be listed
    // twice, with the same colour both times.
    for (const qint32 code : std::as_const(codes)) {
        coloured.append(code);
        if (withSubcodes) {
            QList<qint32> below;
            document->GetQueries().CollectSubcodes(code, below);
            coloured.append(below);
        }
    }
    const bool stored = document->SetItemColors(ObjectKind::Codes, coloured, qint32(colour));
    // Ended before the error message, so that the user does not answer it under the wait state.
    EndWait();
    if (!stored)
        ShowMessage(LoadString(RefusedWriteText::ColourNotStored), MessageKind::Error);
}

// Colours the target's single item; unlike ColourCodes it does not look at the selection.
void TreeController::ColourDocument()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || m_target.item <= 0)
        return;
    // A document set's node carries the membership's key, so the document behind it is looked up;
    // other kinds are taken as the document's own key.
    const qint32 target = m_target.kind == ObjectKind::DocumentSetMembers
                              ? document->GetQueries().GetSetMemberDocument(m_target.item)
                              : m_target.item;
    COLORREF colour = document->GetItemColor(ObjectKind::Documents, target);
    QList<COLORREF> used;
    document->ListUsedColors(used, ObjectKind::Documents);
    if (!::PickColour(m_services.Window(), colour, used))
        return;
    BeginWait();
    const bool stored = document->SetItemColor(ObjectKind::Documents, target, qint32(colour));
    EndWait();
    if (!stored)
        ShowMessage(LoadString(RefusedWriteText::ColourNotStored), MessageKind::Error);
}

void TreeController::OnEditIdList(qint32 topic)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || (topic != ObjectKind::Codes && topic != ObjectKind::Documents))
        return;
    const bool codes = topic == ObjectKind::Codes;
    ProgramLists& lists = document->GetProgramLists();
    // A reference into the document's program lists, not a copy: changing it below changes the
    // stored filter itself. The dialog therefore works on its own m_filter, and cancelling leaves
    // the stored one alone.
    QList<quint32>& filter = codes ? lists.codesColorFilter : lists.documentsColorFilter;
    ColorFilterDlg dialog(m_services.Window());
    dialog.m_helpTopic = codes ? ColorFilterDlg::kCodesHelpTopic : ColorFilterDlg::kDocumentsHelpTopic;
    document->ListUsedColors(dialog.m_colors, topic);
    for (const quint32 colour : std::as_const(filter))
        dialog.m_filter.append(COLORREF(colour));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new filter must be in place before the activation by colour below, which is meant to
    // follow it.
    filter.clear();
    for (const COLORREF colour : std::as_const(dialog.m_filter))
        filter.append(quint32(colour));
    BeginWait();
    if (codes)
        document->GetActivation().ActivateTopCodes(true, ActivationOption::ByColor);
    else
        document->GetActivation().ActivateDocumentsByColor(true, ActivationOption::ByColor);
    EndWait();
    if (IFrameBrowser* browser = m_views.browserAccess)
        browser->Refresh();
}

// Turns a key press into the matching context menu command: the table gives the command, the
// target is filled as a menu would fill it, and the command manager runs it. Kinds outside the
// table do nothing.
void TreeController::RunTreeKeyCommand(CTreePaneBase& tree, bool remove)
{
    struct KeyCommand {
        qint32 kind;
        int rename;
        int remove;
    };
    // A 0 means that the key has no command for this kind, as with renaming a set member. Codes
    // and code set members share one delete command, so the target's kind is what tells them
    // apart.
    static constexpr KeyCommand kKeyCommands[] = {
        {ObjectKind::DocumentGroups, ID_OBJ_TEXTGROUP_RENAME, ID_OBJ_TEXTGROUP_DELETE},
        {ObjectKind::DocumentSets, ID_OBJ_SET_RENAME, ID_OBJ_SET_DELETE},
        {ObjectKind::Documents, ID_OBJ_TEXT_RENAME, ID_OBJ_TEXT_DELETE},
        {ObjectKind::DocumentSetMembers, 0, ID_OBJ_TEXTLINK_DELETE},
        {ObjectKind::Codes, ID_OBJ_WORD_RENAME, ID_OBJ_WORD_DELETE},
        {ObjectKind::CodeSets, ID_OBJ_SET_RENAME, ID_OBJ_SET_DELETE},
        {ObjectKind::CodeSetMembers, 0, ID_OBJ_WORD_DELETE},
    };
    qint32 kind = 0;
    qint32 id = 0;
    if (!IsProjectOpen(m_document) || !tree.GetSelectedObject(kind, id))
        return;
    for (const KeyCommand& key : kKeyCommands) {
        const int command = remove ? key.remove : key.rename;
        if (key.kind != kind || command == 0)
            continue;
        // The target must be complete before Execute, since the command reads its object from
        // there. Resetting first keeps leftovers of an earlier target out.
        m_target.Reset();
        m_target.kind = kind;
        m_target.item = id;
        m_target.sender = &tree == m_views.codeTree ? PaneControlId::CodeTree : PaneControlId::DocumentTree;
        // The point is the lower left corner of the node's text in screen coordinates, which
        // stands in for the mouse position of a context menu.
        if (const TreeNode* node = tree.SelectedNode())
            m_target.point = tree.TreeView()->viewport()->mapToGlobal(tree.NodeTextRect(node).bottomLeft());
        m_commands.Execute(command);
        return;
    }
}
