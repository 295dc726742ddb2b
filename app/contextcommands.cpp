// The context commands of the project panes: the table that chooses each
// command's handler, the handlers of the document side, and the procedures
// many of the commands share.

#include "app/contextcommands.h"
#include "foundation/sharedtexts.h"

#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "browser/browserids.h"
#include "browser/framebrowser.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "foundation/commandids.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/memodlg.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "ui/chartwnde.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "ui/dialogtext.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

namespace ContextText {
// Caption of the confirming button when the caller names no other; the one-text form of
// AskDeleteConfirmation fills it in.
constexpr int DeleteButton = 57674;
constexpr int AllDocuments = SharedText::AllDocuments;
constexpr int DocumentGroup = SharedText::DocumentGroup;
constexpr int Document = SharedText::Document;
constexpr int AllDocumentSets = SharedText::AllDocumentSets;
constexpr int DocumentSet = SharedText::DocumentSet;
constexpr int DeleteGroup = 102355;
constexpr int DeleteDocument = 102356;
constexpr int DeleteSet = 102358;
constexpr int DeleteSetMember = 102360;
constexpr int DeleteMemos = 102353;
}  // namespace ContextText

/// A word row's stop-list mark.
constexpr qint32 kWordStopMark = 1;

}  // namespace

// The document may be null or closed here: OnCommand and OnUpdateCommand ask DocumentIfOpen before
// a handler gets it, so handlers receive a reference and need no check of their own.
ContextCommands::ContextCommands(CKorDoc* document, FrameServices& services, const FrameViews& views,
                                 CCommandManager& commands)
    : m_document(document), m_services(services), m_views(views), m_commands(commands)
{
}

// The handlers of the document side too long for their rows, and what only
// they share.
struct ContextCommands::DocumentHandlers {
    using Self = ContextCommands;
    // The codings, memos or documents of a node in their list; listed is
    // the topic shown.
    static void AllDocumentsLists(Self& self, CKorDoc& document, qint32 listed);
    // This and the next four name their object from m_target or a fixed root and leave the listing
    // itself to ShowLists; listed decides between codings, memos and documents.
    static void GroupLists(Self& self, CKorDoc& document, qint32 listed);
    static void AllSetsLists(Self& self, CKorDoc& document, qint32 listed);
    static void SetLists(Self& self, CKorDoc& document, qint32 listed);
    static void DocumentLists(Self& self, CKorDoc& document, qint32 listed);
    // Resolves the member to its document first, so the list belongs to the document and not to
    // the set.
    static void MemberLists(Self& self, CKorDoc& document, qint32 listed);
    /// The lists of one object, titled with the text and its name; none
    /// without the object.
    static void ItemLists(Self& self, CKorDoc& document, qint32 listed, qint32 kind, qint32 item, int textId);
    /// The group of the menu's node; 0 off a group.
    static qint32 TargetGroup(const Self& self);
    // Handlers with the signature (Self&, CKorDoc&, int) can stand in a row's run field directly
    // by address; the others are wrapped in a lambda that supplies their extra argument.
    static void NewDocument(Self& self, CKorDoc& document, int id);
    static void NewDocumentSet(Self& self, CKorDoc& document, int id);
    /// The document's stored outside link of that index.
    static void OpenLink(Self& self, CKorDoc& document, int index);
    static void GeoLinks(Self& self, CKorDoc& document, int id);
    /// The memo of the menu's object of the kind, made when it has none.
    static void ObjectMemo(Self& self, CKorDoc& document, qint32 kind);
    // Separate from ObjectMemo because a member's memo is looked up through the member's key by a
    // call of its own.
    static void MemberMemo(Self& self, CKorDoc& document, int id);
    static void OpenMemo(Self& self, CKorDoc& document, int id);
    /// The memo a memo command found or made into the memo window; none
    /// when 0.
    static void ShowMemo(Self& self, qint32 memo);
    /// A free memo, or from the browser's memo margin one at the paragraph
    /// clicked; 0 when none was made.
    static qint32 NewContextMemo(Self& self, CKorDoc& document);
    /// A free copy of the memo remembered by "copy memo"; 0 when none.
    static qint32 InsertRememberedMemo(Self& self, CKorDoc& document);
    /// The selected memos, else the menu's one, after one question.
    static void DeleteMemos(Self& self, CKorDoc& document, int id);
    /// Where a memo made from the context menu goes in the text: the click
    /// in the browser's memo margin beside a paragraph of the shown rich
    /// text. False elsewhere.
    static bool MemoPlace(const Self& self, qint32& document, qint32& position, qint32& paragraph);
    static void CodeFrequencies(Self& self, CKorDoc& document, int id);
    /// Whether the menu's node has children for the sort commands to put
    /// in order.
    static bool HasChildrenToSort(const Self& self, CKorDoc& document);
    /// The word rows "edit word" takes: the word list's selected rows,
    /// else the menu's one; none without the word list.
    static QList<qint32> StopListRows(const Self& self);
    static void StopListWords(Self& self, CKorDoc& document, int id);
    static void WordTable(Self& self, CKorDoc& document, int id);
};

// Each context command once: the menus it stands in as (menu, group,
// order within the group, the rules that keep it there), its captions where
// a node kind names it otherwise, and its handler. The code side's rows are
// in contextcommands_codes.cpp, the exchange's beside their handlers, and
// those the frame's other parts carry out in contextmenus.cpp.
std::span<const ContextCommands::Row> ContextCommands::DocumentRows()
{
    using Self = ContextCommands;
    using Handlers = DocumentHandlers;
    namespace Menu = ContextMenuId;
    namespace Rule = ContextRule;
    // The array has to be static: Rows() and RowOf() keep pointers to its elements for as long as
    // the program runs. A row's fields must be written in the order Row declares them, as
    // designated initialisers require.
    static const Row kRows[] = {
        // Sorting a node's children.
        {.id = ID_OBJ_SORT,
         .run = [](Self& self, CKorDoc& document, int) { self.SortChildren(document, 1); },
         .places = {{Menu::DocumentsRoot, 4, 1},
                    {Menu::DocumentGroup, 4, 1},
                    {Menu::DocumentSetsRoot, 4, 1},
                    {Menu::DocumentSet, 3, 1},
                    {Menu::CodeSystemRoot, 4, 1},
                    {Menu::Code, 3, 6, Rule::FromTree},
                    {Menu::CodeSetsRoot, 4, 1},
                    {Menu::CodeSet, 3, 1}},
         .texts = {{ObjectKind::DocumentsRoot, 100131},
                   {ObjectKind::DocumentGroups, 100141},
                   {ObjectKind::DocumentSetsRoot, 100162},
                   {ObjectKind::DocumentSets, 100166},
                   {ObjectKind::CodeSystemRoot, 100190},
                   {ObjectKind::Codes, 100214},
                   {ObjectKind::CodeSetsRoot, 100251},
                   {ObjectKind::CodeSets, 100254}},
         .update = [](Self& self, CKorDoc& document, CCmdUI& ui,
                      int) { ui.Enable(Handlers::HasChildrenToSort(self, document)); }},
        {.id = ID_OBJ_SORTUP,
         .run = [](Self& self, CKorDoc& document, int) { self.SortChildren(document, 0); },
         .places = {{Menu::DocumentsRoot, 4, 2}, {Menu::DocumentGroup, 4, 2}},
         .texts = {{ObjectKind::DocumentsRoot, 102002}, {ObjectKind::DocumentGroups, 102003}},
         .update = [](Self& self, CKorDoc& document, CCmdUI& ui,
                      int) { ui.Enable(Handlers::HasChildrenToSort(self, document)); }},
        // The documents root.
        {.id = ID_OBJ_TEXTGROUPS_NEW,
         .run =
             [](Self&, CKorDoc& document, int) {
                 // A group that cannot be written never shows in the tree.
                 if (!document.NewDocumentGroup())
                     ShowMessage(LoadString(RefusedWriteText::NewDocumentGroup), MessageKind::Error);
             },
         .places = {{Menu::DocumentsRoot, 1, 1}}},
        {.id = ID_OBJ_TEXTGROUPS_CODINGS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::AllDocumentsLists(self, document, ObjectKind::Codings); },
         .places = {{Menu::DocumentsRoot, 2, 1}}},
        {.id = ID_OBJ_TEXTGROUPS_MEMOS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::AllDocumentsLists(self, document, ObjectKind::Memos); },
         .places = {{Menu::DocumentsRoot, 2, 2}}},
        {.id = ID_OBJ_TEXTGROUPS_TEXTS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::AllDocumentsLists(self, document, ObjectKind::Documents); },
         .places = {{Menu::DocumentsRoot, 2, 3}}},
        {.id = ID_OBJ_TEXTGROUPS_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) { self.SetActivation(document, ObjectKind::DocumentsRoot, 0, true); },
         .places = {{Menu::DocumentsRoot, 3, 1}}},
        {.id = ID_OBJ_TEXTGROUPS_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) { self.SetActivation(document, ObjectKind::DocumentsRoot, 0, false); },
         .places = {{Menu::DocumentsRoot, 3, 2}}},
        {.id = ID_OBJ_TEXTGROUPS_INVERT,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 // The wait state is opened and closed around the change itself, and the status
                 // bar is refreshed after it, when the new activation can be counted.
                 BeginWait();
                 document.GetActivation().InvertDocuments();
                 EndWait();
                 self.m_services.UpdateStatus();
             },
         .places = {{Menu::DocumentsRoot, 3, 3}}},
        {.id = ID_OBJ_ACTIVATE_LOGIK,
         .run = [](Self& self, CKorDoc&, int) { emit self.ActivationByVariablesRequested(false); },
         .places = {{Menu::DocumentsRoot, 3, 4}}},
        // Document groups.
        {.id = ID_NEW_MEDIATEXT,
         .run = [](Self& self, CKorDoc&, int) { emit self.MediaTranscriptRequested(Handlers::TargetGroup(self)); },
         .places = {{Menu::DocumentsRoot, 1, 2}, {Menu::DocumentGroup, 1, 2}}},
        {.id = ID_OBJ_TEXTGROUP_NEW, .run = &Handlers::NewDocument, .places = {{Menu::DocumentGroup, 1, 1}}},
        {.id = ID_OBJ_TEXTGROUP_CODINGS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::GroupLists(self, document, ObjectKind::Codings); },
         .places = {{Menu::DocumentGroup, 2, 1}}},
        {.id = ID_OBJ_TEXTGROUP_MEMOS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::GroupLists(self, document, ObjectKind::Memos); },
         .places = {{Menu::DocumentGroup, 2, 2}}},
        {.id = ID_OBJ_TEXTGROUP_TEXTS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::GroupLists(self, document, ObjectKind::Documents); },
         .places = {{Menu::DocumentGroup, 2, 3}}},
        {.id = ID_OBJ_TEXTGROUP_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::DocumentGroups, self.m_target.item, true);
         },
         .places = {{Menu::DocumentGroup, 3, 1}}},
        {.id = ID_OBJ_TEXTGROUP_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::DocumentGroups, self.m_target.item, false);
         },
         .places = {{Menu::DocumentGroup, 3, 2}}},
        {.id = ID_OBJ_TEXTGROUP_RENAME,
         .run = [](Self& self, CKorDoc& document, int) { self.Rename(document, ObjectKind::DocumentGroups); },
         .places = {{Menu::DocumentGroup, 4, 3}}},
        {.id = ID_OBJ_TEXTGROUP_DELETE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.ConfirmedDelete(document, ObjectKind::DocumentGroups, self.m_target.item, ContextText::DeleteGroup);
         },
         .places = {{Menu::DocumentGroup, 4, 4}}},
        // Document sets.
        {.id = ID_OBJ_SETS_NEW, .run = &Handlers::NewDocumentSet, .places = {{Menu::DocumentSetsRoot, 1, 1}}},
        {.id = ID_OBJ_SETS_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) { self.SetActivation(document, ObjectKind::DocumentSetsRoot, 0, true); },
         .places = {{Menu::DocumentSetsRoot, 2, 1}},
         .texts = {{ObjectKind::DocumentSetsRoot, 100156}}},
        {.id = ID_OBJ_SETS_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) { self.SetActivation(document, ObjectKind::DocumentSetsRoot, 0, false); },
         .places = {{Menu::DocumentSetsRoot, 2, 2}},
         .texts = {{ObjectKind::DocumentSetsRoot, 100157}}},
        {.id = ID_OBJ_SETS_CODINGS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::AllSetsLists(self, document, ObjectKind::Codings); },
         .places = {{Menu::DocumentSetsRoot, 3, 1}}},
        {.id = ID_OBJ_SETS_MEMOS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::AllSetsLists(self, document, ObjectKind::Memos); },
         .places = {{Menu::DocumentSetsRoot, 3, 2}},
         .texts = {{ObjectKind::DocumentSetsRoot, 100159}}},
        {.id = ID_OBJ_SETS_TEXTS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::AllSetsLists(self, document, ObjectKind::Documents); },
         .places = {{Menu::DocumentSetsRoot, 3, 3}}},
        {.id = ID_OBJ_SET_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::DocumentSets, self.m_target.item, true);
         },
         .places = {{Menu::DocumentSet, 1, 1}},
         .texts = {{ObjectKind::DocumentSets, 100164}}},
        {.id = ID_OBJ_SET_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::DocumentSets, self.m_target.item, false);
         },
         .places = {{Menu::DocumentSet, 1, 2}},
         .texts = {{ObjectKind::DocumentSets, 100165}}},
        {.id = ID_OBJ_SET_CODINGS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::SetLists(self, document, ObjectKind::Codings); },
         .places = {{Menu::DocumentSet, 2, 1}}},
        {.id = ID_OBJ_SET_MEMOS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::SetLists(self, document, ObjectKind::Memos); },
         .places = {{Menu::DocumentSet, 2, 2}},
         .texts = {{ObjectKind::DocumentSets, 100171}}},
        {.id = ID_OBJ_SET_TEXTS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::SetLists(self, document, ObjectKind::Documents); },
         .places = {{Menu::DocumentSet, 2, 3}}},
        {.id = ID_OBJ_SET_RENAME,
         .run = [](Self& self, CKorDoc& document, int) { self.Rename(document, ObjectKind::DocumentSets); },
         .places = {{Menu::DocumentSet, 3, 2}}},
        {.id = ID_OBJ_SET_DELETE,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 // The last argument turns off the wait state and the status update of
                 // ConfirmedDelete. The sets root is told of the change only after a deletion that
                 // went through, not after a cancelled or refused one.
                 if (self.ConfirmedDelete(document, ObjectKind::DocumentSets, self.m_target.item, ContextText::DeleteSet,
                                          false))
                     document.GetRegistry().NotifyChange(ObjectKind::DocumentSetsRoot, 0);
             },
         .places = {{Menu::DocumentSet, 3, 3}}},
        // Documents.
        {.id = ID_OBJ_TEXT_GEOLINKS,
         .run = &Handlers::GeoLinks,
         .places = {{Menu::DocumentGroup, 2, 4}, {Menu::Document, 2, 4}, {Menu::SetMember, 2, 4}}},
        {.id = ID_OBJ_TEXT_OPEN,
         .run = [](Self& self, CKorDoc& document, int) { self.OpenDocument(document, self.m_target.item, OpenMode::ActiveTab); },
         .places = {{Menu::Document, 1, 1}}},
        {.id = ID_OBJ_TEXT_OPENTAB,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 // The command stands in the menus of documents and of set members. On a member
                 // the item is the member's key and must be resolved by OpenSetMember; taken as a
                 // document key it could open a different document.
                 if (self.m_target.kind == ObjectKind::DocumentSetMembers)
                     self.OpenSetMember(document, self.m_target.item, OpenMode::NewTab);
                 else
                     self.OpenDocument(document, self.m_target.item, OpenMode::NewTab);
             },
         .places = {{Menu::Document, 1, 2}, {Menu::SetMember, 1, 2}}},
        {.id = ID_OBJ_TEXT_CODINGS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::DocumentLists(self, document, ObjectKind::Codings); },
         .places = {{Menu::Document, 2, 1}}},
        {.id = ID_OBJ_TEXT_MEMOS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::DocumentLists(self, document, ObjectKind::Memos); },
         .places = {{Menu::Document, 2, 2}}},
        {.id = ID_OBJ_TEXT_TEXTS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::DocumentLists(self, document, ObjectKind::Documents); },
         .places = {{Menu::Document, 2, 3, Rule::FromTree}}},
        {.id = ID_OBJ_TEXT_SETCOLOR,
         .run = [](Self& self, CKorDoc&, int) { emit self.DocumentColourRequested(); },
         .places = {{Menu::Document, 3, 2}}},
        {.id = ID_OBJ_TEXT_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             // One command serves both directions: the caption follows the state through the
             // ActivationCaption rule, and the handler reverses the state it finds.
             self.ToggleActivation(document, ObjectKind::Documents, self.m_target.item);
         },
         .places = {{Menu::Document, 4, 1, Rule::FromTree | Rule::ActivationCaption}}},
        {.id = ID_OBJ_TEXT_RENAME,
         .run = [](Self& self, CKorDoc& document, int) { self.Rename(document, ObjectKind::Documents); },
         .places = {{Menu::Document, 4, 2, Rule::FromTree}}},
        {.id = ID_OBJ_TEXT_DELETE,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 // Edits of the shown document are kept before it may go.
                 if (self.m_target.item == document.GetShownDocument())
                     self.m_services.CommitBrowserEdits();
                 self.ConfirmedDelete(document, ObjectKind::Documents, self.m_target.item, ContextText::DeleteDocument);
             },
         .places = {{Menu::Document, 4, 3, Rule::FromTree}}},
        {.id = ID_TEXT_EXTLINK1,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::OpenLink(self, document, 0); },
         .places = {{Menu::Document, 4, 5, Rule::DocumentLink}}},
        {.id = ID_TEXT_EXTLINK2,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::OpenLink(self, document, 1); },
         .places = {{Menu::Document, 4, 6, Rule::DocumentLink}}},
        {.id = ID_TEXT_EXTLINK3,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::OpenLink(self, document, 2); },
         .places = {{Menu::Document, 4, 7, Rule::DocumentLink}}},
        // Set members.
        {.id = ID_OBJ_TEXTLINK_OPEN,
         .run = [](Self& self, CKorDoc& document, int) { self.OpenSetMember(document, self.m_target.item, OpenMode::ActiveTab); },
         .places = {{Menu::SetMember, 1, 1}}},
        {.id = ID_OBJ_TEXTLINK_CODINGS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::MemberLists(self, document, ObjectKind::Codings); },
         .places = {{Menu::SetMember, 2, 1}}},
        {.id = ID_OBJ_TEXTLINK_MEMOS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::MemberLists(self, document, ObjectKind::Memos); },
         .places = {{Menu::SetMember, 2, 2}}},
        {.id = ID_OBJ_TEXTLINK_TEXTS,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::MemberLists(self, document, ObjectKind::Documents); },
         .places = {{Menu::SetMember, 2, 3}}},
        {.id = ID_OBJ_TEXTLINK_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             // The kind passed is that of the member, because the item is a member key. The state
             // is read and set under this same kind.
             self.ToggleActivation(document, ObjectKind::DocumentSetMembers, self.m_target.item);
         },
         .places = {{Menu::SetMember, 3, 2, Rule::ActivationCaption}}},
        {.id = ID_OBJ_TEXTLINK_DELETE,
         .run = [](Self& self, CKorDoc& document, int) {
             // Passes false for busy, so the removal of a member runs without wait state and
             // status update.
             self.ConfirmedDelete(document, ObjectKind::DocumentSetMembers, self.m_target.item,
                                  ContextText::DeleteSetMember, false);
         },
         .places = {{Menu::SetMember, 3, 3}}},
        // Into the main Modeler window only.
        {.id = ID_OBJ_TEXTGROUP_2MODELER,
         .run = [](Self& self, CKorDoc&, int) { emit self.ModelerItemRequested(ObjectKind::DocumentGroups, self.m_target.item); },
         .places = {{Menu::DocumentGroup, 6, 3, Rule::ModelerOpen}}},
        {.id = ID_OBJ_SET_2MODELER,
         .run = [](Self& self, CKorDoc&, int) { emit self.ModelerItemRequested(ObjectKind::DocumentSets, self.m_target.item); },
         .places = {{Menu::DocumentSet, 4, 2, Rule::ModelerOpen}}},
        {.id = ID_OBJ_TEXT_2MODELER,
         .run = [](Self& self, CKorDoc&, int) { emit self.ModelerItemRequested(ObjectKind::Documents, self.m_target.item); },
         .places = {{Menu::Document, 6, 1, Rule::ModelerOpen}}},
        {.id = ID_OBJ_WORD_2MODELER,
         .run = [](Self& self, CKorDoc&, int) { emit self.ModelerItemRequested(ObjectKind::Codes, self.m_target.item); },
         .places = {{Menu::Code, 4, 4, Rule::ModelerOpen | Rule::NotSeveral},
                    {Menu::CodeSetMember, 3, 3, Rule::ModelerOpen}},
         .onMemberCode = true},
        {.id = ID_OBJ_CODING_2MODELER,
         .run = [](Self& self, CKorDoc&, int) { emit self.ModelerItemRequested(ObjectKind::Codings, self.m_target.item); },
         .places = {{Menu::Coding, 4, 1, Rule::ModelerOpen}}},
        {.id = ID_OBJ_MEMO_2MODELER,
         .run = [](Self& self, CKorDoc&, int) { emit self.ModelerItemRequested(ObjectKind::Memos, self.m_target.item); },
         .places = {{Menu::Memo, 3, 1, Rule::ModelerOpen}}},
        // Memos: each found or made under the wait cursor.
        {.id = ID_OBJ_PROJECT_MEMO,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 // The wait cursor lasts until the handler returns, which includes opening the
                 // memo window. The created flag is required by the call and not used afterwards.
                 const WaitCursor wait;
                 bool created = false;
                 Handlers::ShowMemo(self, document.GetMemosAndLinks().GetProjectMemo(created, true));
             },
         .places = {{Menu::DocumentsRoot, 5, 1}}},
        {.id = ID_OBJ_TEXTGROUP_MEMO,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::ObjectMemo(self, document, ObjectKind::DocumentGroups); },
         .places = {{Menu::DocumentGroup, 5, 1}}},
        {.id = ID_OBJ_SET_MEMO,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::ObjectMemo(self, document, ObjectKind::DocumentSets); },
         .places = {{Menu::DocumentSet, 4, 1}}},
        {.id = ID_OBJ_TEXT_MEMO,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::ObjectMemo(self, document, ObjectKind::Documents); },
         .places = {{Menu::Document, 3, 1}}},
        {.id = ID_OBJ_TEXTLINK_MEMO, .run = &Handlers::MemberMemo, .places = {{Menu::SetMember, 3, 1}}},
        {.id = ID_OBJ_WORD_MEMO,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::ObjectMemo(self, document, ObjectKind::Codes); },
         .places = {{Menu::Code, 3, 1, Rule::NotSeveralInList}, {Menu::CodeSetMember, 2, 3}},
         .onMemberCode = true},
        {.id = ID_OBJ_MEMO_OPEN, .run = &Handlers::OpenMemo, .places = {{Menu::Memo, 1, 1}}},
        {.id = ID_OBJ_MEMO_DELETE, .run = &Handlers::DeleteMemos, .places = {{Menu::Memo, 2, 1}}},
        {.id = ID_OBJ_MEMO_NEW,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 const WaitCursor wait;
                 // NewContextMemo gives 0 when no memo was made, and ShowMemo ignores 0, so the
                 // two can be chained without a check.
                 Handlers::ShowMemo(self, Handlers::NewContextMemo(self, document));
             },
         .places = {{Menu::EmptyMemo, 1, 1}, {Menu::MemoHeader, 1, 1}},
         .update =
             [](Self& self, CKorDoc&, CCmdUI& ui, int) {
                 // A memo margin offers a memo only where it can place one.
                 qint32 shown = 0, position = 0, paragraph = 0;
                 // OnUpdateCommand has already enabled the item for an open document. Just the
                 // memo margin narrows this further; from another sender the item stays enabled.
                 // The three values found are thrown away, as only the answer counts here.
                 if (self.m_target.sender == BrowserControl::MemoMargin)
                     ui.Enable(Handlers::MemoPlace(self, shown, position, paragraph));
             }},
        {.id = ID_OBJ_MEMO_INSERT,
         .run =
             [](Self& self, CKorDoc& document, int) {
                 const WaitCursor wait;
                 // The remembered memo is copied, not moved: the clipboard keeps its key and the
                 // command can be repeated.
                 Handlers::ShowMemo(self, Handlers::InsertRememberedMemo(self, document));
             },
         .places = {{Menu::EmptyMemo, 2, 1, Rule::RememberedMemo}}},
        // Geo links.
        {.id = ID_OBJ_LINK_DELETE,
         .run = [](Self& self, CKorDoc&, int) { emit self.GeoLinkDeletionRequested(); },
         .places = {{Menu::GeoLink, 1, 1}}},
        // Word lists and word tables.
        {.id = ID_QNT_CODE,
         .run = &Handlers::CodeFrequencies,
         .places = {{Menu::DocumentsRoot, 2, 4},
                    {Menu::DocumentGroup, 2, 5},
                    {Menu::DocumentSetsRoot, 3, 4},
                    {Menu::DocumentSet, 2, 4},
                    {Menu::Document, 2, 5, Rule::FromTree},
                    {Menu::SetMember, 2, 5}}},
        {.id = ID_QNT_INDEXTOOL, .run = &Handlers::WordTable, .places = {{Menu::WordList, 1, 1}}},
        {.id = ID_QNT_EDITWORD,
         .run = &Handlers::StopListWords,
         .places = {{Menu::WordList, 2, 2, Rule::NotOverview | Rule::NotGoList}},
         .update =
             [](Self& self, CKorDoc& document, CCmdUI& ui, int) {
                 // Words already on the stop list are left as they are.
                 const QList<qint32> rows = Handlers::StopListRows(self);
                 // One word that can still be added is enough: rows marked 1, 1, 0 enable the
                 // command, rows marked 1, 1 do not. An empty list of rows disables it as well.
                 // HasRow comes first so that a row gone from the table is not read as unmarked.
                 ui.Enable(std::any_of(rows.cbegin(), rows.cend(), [&](qint32 row) {
                     return document.GetQueries().HasRow(ObjectKind::WordFrequencies, row)
                            && document.GetQueries().IntValue(ObjectKind::WordFrequencies, row, kWordStopMark) == 0;
                 }));
             }},
    };
    return kRows;
}

// Joins the rows of the four tables into one list of pointers. It is the base for the lookup in
// RowOf and the test in IsContextCommand, so a row added to one of the tables is known to both.
const std::vector<const ContextCommands::Row*>& ContextCommands::Rows()
{
    // Built once, on the first call. The pointers stay good because they lead into the tables' own
    // storage and not into the spans, which are gone after the loop.
    static const std::vector<const Row*> rows = [] {
        std::vector<const Row*> all;
        // The order of the parts matters if an id should occur twice: RowOf enters the rows in
        // this order, and a later entry replaces an earlier one.
        for (const std::span<const Row> part : {DocumentRows(), CodeRows(), ExchangeRows(), ElsewhereRows()})
            for (const Row& row : part)
                all.push_back(&row);
        return all;
    }();
    return rows;
}

// Finds the row that carries out a command on a node of the given kind. A row can also be shown
// under a second id on one kind of node; that pair is looked up first, then the plain id. Null
// means that no row with a handler fits.
const ContextCommands::Row* ContextCommands::RowOf(int id, qint32 kind)
{
    // Only rows with a handler: the ids left are the panes' own, or stay
    // disabled.
    struct Index {
        // Plain lookup by a row's own id, whatever the kind of node.
        QHash<int, const Row*> byId;
        QHash<QPair<qint32, int>, const Row*> shared;   ///< (kind, id shown)
    };
    // Made on the first call from Rows() and not changed later, so a lookup costs two hash
    // accesses at most.
    static const Index index = [] {
        Index made;
        for (const Row* row : Rows()) {
            if (!row->run)
                continue;
            // insert replaces an existing entry, so the ids of rows with a handler should be
            // unique over the tables.
            made.byId.insert(row->id, row);
            // A shownAs of 0 means the row has no second id. Otherwise the row is entered under
            // its kind and that id, in addition to its own id.
            if (row->shownAs)
                made.shared.insert({row->onKind, row->shownAs}, row);
        }
        return made;
    }();
    // The shared entry has to win. If row A is shown as B on kind K, then B on K means A, while B
    // on another kind means the row whose own id is B. A missing entry gives a null pointer and
    // falls through to the plain id.
    if (const Row* shared = index.shared.value({kind, id}))
        return shared;
    return index.byId.value(id);
}

// Answers without looking at the node. A second id counts here on whatever kind of node, although
// RowOf accepts it just on the kind it belongs to.
bool ContextCommands::IsContextCommand(int id)
{
    for (const Row* row : Rows())
        if (row->run && (row->id == id || row->shownAs == id))
            return true;
    return false;
}

// Sets the state of a menu item in two steps: an open document enables it, then the row's own
// update may narrow that. The result tells whether the id belongs to a row here, not whether the
// item is enabled.
bool ContextCommands::OnUpdateCommand(CCmdUI& ui)
{
    const Row* row = RowOf(ui.id, m_target.kind);
    if (!row)
        return false;   // a pane's own handler may know it; else it stays disabled
    CKorDoc* document = DocumentIfOpen(m_document);
    ui.Enable(document != nullptr);
    // Runs after the general enabling, since the later Enable call decides. It gets row->id, which
    // differs from ui.id when the item is shown under a second id.
    if (document && row->update)
        row->update(*this, *document, ui, row->id);
    return true;
}

// Runs the handler of a command on the remembered target. The steps are bound to their order: find
// the row by the original kind, check the document, turn a member into its code if the row asks
// for it, run, then reset the target.
bool ContextCommands::OnCommand(int id)
{
    const Row* row = RowOf(id, m_target.kind);
    if (!row)
        return false;
    CKorDoc* document = DocumentIfOpen(m_document);
    // The command is ours even without an open document, so it counts as handled and is not
    // offered to another target.
    if (!document)
        return true;
    // Rows with this mark are written for codes but also stand in the menu of set members. A
    // member 12 that points to code 40 is turned into the target (Codes, 40), so the handler needs
    // no second path. This comes after RowOf, which needs the original kind.
    if (row->onMemberCode && m_target.kind == ObjectKind::CodeSetMembers) {
        m_target.kind = ObjectKind::Codes;
        m_target.item = document->GetQueries().GetCodeSetMemberCode(m_target.item);
    }
    // The row's own id is passed, not the one received, so a handler that distinguishes by id is
    // not confused by a second id.
    row->run(*this, *document, row->id);
    // A target serves one command.
    m_target.Reset();
    return true;
}

// ---- What the handlers share

QList<qint32> ContextCommands::DocumentsOfNode(CKorDoc& document, qint32 kind, qint32 key) const
{
    // Pairs a node kind with the scope under which the queries find its documents. A new kind of
    // node on the document side needs an entry here, or its lists and its sort command find
    // nothing.
    struct Scope {
        qint32 kind;
        DocumentScope scope;
    };
    static constexpr Scope kScopes[] = {
        {ObjectKind::DocumentsRoot, DocumentScope::All}, {ObjectKind::DocumentGroups, DocumentScope::Group},
        {ObjectKind::DocumentSetsRoot, DocumentScope::AllSets}, {ObjectKind::DocumentSets, DocumentScope::Set},
        {ObjectKind::Documents, DocumentScope::Document}, {ObjectKind::DocumentSetMembers, DocumentScope::SetMember},
    };
    for (const Scope& scope : kScopes)
        if (scope.kind == kind)
            return document.GetQueries().DocumentsOf(scope.scope, key);
    // A kind without an entry, such as a code, has no documents; callers get an empty list and
    // need no special case.
    return {};
}

// Shared end of the list commands: from the node to its documents, from these to the codings or
// memos, then out as a signal. An empty result is sent too, so the list opens empty.
void ContextCommands::ShowLists(CKorDoc& document, qint32 listed, qint32 kind, qint32 key, const QString& title)
{
    const ProjectQueries& queries = document.GetQueries();
    const QList<qint32> documents = DocumentsOfNode(document, kind, key);
    // A topic other than codings and memos falls through to the last branch and lists the
    // documents themselves.
    if (listed == ObjectKind::Codings)
        emit ObjectListRequested(ObjectKind::Codings, kind, key, queries.CodingsOf(documents), title);
    else if (listed == ObjectKind::Memos)
        emit ObjectListRequested(ObjectKind::Memos, kind, key, queries.MemosOf(documents), title);
    else
        emit ObjectListRequested(ObjectKind::Documents, kind, key, documents, title);
}

// Makes a title of a label and the object's name, for example "Label: Name". topic and key must
// belong together, as key numbers repeat between tables.
QString ContextCommands::Titled(const ProjectQueries& queries, int textId, qint32 topic, qint32 key)
{
    return LoadString(textId) + QStringLiteral(": ") + queries.Title(topic, key);
}

// Common path for activating and deactivating a node. For the two roots the callers pass key 0,
// because no single object is meant.
void ContextCommands::SetActivation(CKorDoc& document, qint32 kind, qint32 key, bool on)
{
    BeginWait();
    // The parameter is a plain number so that handlers can pass m_target.kind and the like; the
    // cast brings it back to the enumeration the call expects.
    document.GetActivation().SetItemActivation(ObjectKind::Kind(kind), key, on);
    EndWait();
    m_services.UpdateStatus();
}

void ContextCommands::ToggleActivation(CKorDoc& document, qint32 kind, qint32 key)
{
    // Reads the state under the same kind and key it then sets, so a second call undoes the first.
    SetActivation(document, kind, key, !document.IsActivated(kind, key));
}

void ContextCommands::RefreshBrowser()
{
    if (IFrameBrowser* browser = m_views.browserAccess)
        browser->Refresh();
}

// Starts the renaming of the target and leaves the rest to the document. The topic comes from the
// row, so it must match the kind of the menu in which the row stands.
void ContextCommands::Rename(CKorDoc& document, qint32 topic)
{
    if (m_target.item > 0)
        document.BeginRename(topic, m_target.item);
}

// Opens a document in the current or a new tab. The order is fixed: the browser's edits are stored
// first, because the switch replaces what it shows.
void ContextCommands::OpenDocument(CKorDoc& document, qint32 shown, OpenMode mode)
{
    // If the edits could not be stored, the switch is given up and the browser keeps the document
    // with its edits.
    if (!m_services.StoreBrowserEdits())
        return;
    // A key of 0 is no error: nothing opens and no message appears. The message is for a document
    // that exists and was refused.
    if (shown > 0 && !document.SetOpenDocument(shown, mode))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
}

// The same procedure as OpenDocument for a member's key. The member is first checked for a
// document behind it, but the document is opened through the member and not through its document
// key.
void ContextCommands::OpenSetMember(CKorDoc& document, qint32 member, OpenMode mode)
{
    if (!m_services.StoreBrowserEdits())
        return;
    // An absent member opens nothing; the browser stays as it was.
    if (document.GetQueries().GetSetMemberDocument(member) > 0 && !document.OpenSetMemberDocument(member, mode))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
}

void ContextCommands::RerunRetrieval()
{
    emit RetrievalRerunRequested();
}

// ---- The document side

void ContextCommands::DocumentHandlers::AllDocumentsLists(Self& self, CKorDoc& document, qint32 listed)
{
    // The root stands for the whole project, so the key is 0 and the title is the bare label
    // without a name.
    self.ShowLists(document, listed, ObjectKind::DocumentsRoot, 0, LoadString(ContextText::AllDocuments));
}

void ContextCommands::DocumentHandlers::GroupLists(Self& self, CKorDoc& document, qint32 listed)
{
    ItemLists(self, document, listed, ObjectKind::DocumentGroups, self.m_target.item, ContextText::DocumentGroup);
}

void ContextCommands::DocumentHandlers::AllSetsLists(Self& self, CKorDoc& document, qint32 listed)
{
    // Goes to ShowLists directly instead of ItemLists, which would drop the key 0 of a root as a
    // missing object.
    self.ShowLists(document, listed, ObjectKind::DocumentSetsRoot, 0, LoadString(ContextText::AllDocumentSets));
}

void ContextCommands::DocumentHandlers::SetLists(Self& self, CKorDoc& document, qint32 listed)
{
    ItemLists(self, document, listed, ObjectKind::DocumentSets, self.m_target.item, ContextText::DocumentSet);
}

void ContextCommands::DocumentHandlers::DocumentLists(Self& self, CKorDoc& document, qint32 listed)
{
    ItemLists(self, document, listed, ObjectKind::Documents, self.m_target.item, ContextText::Document);
}

void ContextCommands::DocumentHandlers::MemberLists(Self& self, CKorDoc& document, qint32 listed)
{
    // An unresolved member gives 0, which ItemLists treats as no object, so no list opens.
    const qint32 shown = document.GetQueries().GetSetMemberDocument(self.m_target.item);
    ItemLists(self, document, listed, ObjectKind::Documents, shown, ContextText::Document);
}

void ContextCommands::DocumentHandlers::ItemLists(Self& self, CKorDoc& document, qint32 listed, qint32 kind,
                                                  qint32 item, int textId)
{
    // Without this check a target without an object would open a list with a label and no name.
    if (item > 0)
        self.ShowLists(document, listed, kind, item, Titled(document.GetQueries(), textId, kind, item));
}

qint32 ContextCommands::DocumentHandlers::TargetGroup(const Self& self)
{
    // On the documents root the item is no group key, so callers get 0 there and the new document
    // belongs to no particular group.
    return self.m_target.kind == ObjectKind::DocumentGroups ? self.m_target.item : 0;
}

// Creates the document, shows it and asks for edit mode. If one step fails, the later ones are
// left out.
void ContextCommands::DocumentHandlers::NewDocument(Self& self, CKorDoc& document, int)
{
    // A new empty document, shown and opened for writing at once.
    const qint32 group = TargetGroup(self);
    // The edits are stored before anything is created. If that fails, no new document is left
    // behind that could not be shown.
    if (!self.m_services.StoreBrowserEdits())
        return;
    if (const qint32 made = document.NewDocument(group, QString(), QByteArray(), QString())) {
        // Edit mode applies to what the browser shows. If it were requested although the new
        // document did not open, the document shown before would be opened for writing.
        if (document.SetOpenDocument(made, OpenMode::ActiveTab))
            emit self.EditModeRequested();
    }
}

void ContextCommands::DocumentHandlers::NewDocumentSet(Self& self, CKorDoc& document, int)
{
    // A set collects existing documents, so in a project without documents the command ends here
    // without a message.
    if (document.GetQueries().RowCount(ObjectKind::Documents) == 0)
        return;
    // A refused write is reported. After a success the tree is rebuilt if there is one, so that
    // the new set appears.
    if (!document.NewDocumentSet(QString()))
        ShowMessage(LoadString(RefusedWriteText::NewDocumentSet), MessageKind::Error);
    else if (self.m_views.documentTree)
        self.m_views.documentTree->UpdateAllItems();
}

// index runs from 0 to 2 and picks one of three links; the three link rows pass 0, 1 and 2. It is
// used unchecked as an array index, so a fourth row would need a larger array as well.
void ContextCommands::DocumentHandlers::OpenLink(Self& self, CKorDoc& document, int index)
{
    // The document's stored outside links go through the same opener as
    // link clicks: they may come from imported projects.
    if (self.m_target.kind != ObjectKind::Documents)
        return;
    // The call fills the three links together, though a command needs just one of them.
    QString links[3];
    // An absent document leaves the links empty; empty opens nothing.
    static_cast<void>(document.GetDocumentSourceInfo(self.m_target.item, links[0], links[1], links[2]));
    emit self.LinkOpenRequested(links[index]);
}

// Fills the table of map links for the target and lists the whole table. What the table holds at
// the end is what the user sees, so links of an earlier request must not remain in it.
void ContextCommands::DocumentHandlers::GeoLinks(Self& self, CKorDoc& document, int)
{
    // The links of the group's, set member's or document's documents.
    const qint32 item = self.m_target.item;
    const bool group = self.m_target.kind == ObjectKind::DocumentGroups;
    const QList<qint32> documents = self.DocumentsOfNode(document, self.m_target.kind, item);
    // value(0) gives 0 for an empty list instead of failing, so a member or document that leads to
    // nothing still has a defined key here.
    const qint32 first = documents.value(0);
    if (group) {
        // Cleared once, before the loop: the links of the group's documents then add up. Clearing
        // inside the loop would leave those of the last document.
        document.ClearListTopic(ObjectKind::MapLinks);
        for (const qint32 each : documents)
            document.GetExports().BuildLinkTable(document, each, true);
    } else {
        document.GetExports().BuildLinkTable(document, first, false);
    }
    const ProjectQueries& queries = document.GetQueries();
    // The title is taken from the resolved document and not from item, because on a set member
    // item is a member key and would name the wrong row.
    const QString title = group ? queries.Title(ObjectKind::DocumentGroups, item)
                                : queries.Title(ObjectKind::Documents, first);
    emit self.ObjectListRequested(ObjectKind::MapLinks, 0, 0, queries.Keys(ObjectKind::MapLinks), title);
}

// kind comes from the row and item from the target; both together name the object. Rows that also
// stand in the menu of set members rely on OnCommand having turned the member into its code.
void ContextCommands::DocumentHandlers::ObjectMemo(Self& self, CKorDoc& document, qint32 kind)
{
    const WaitCursor wait;
    const qint32 item = self.m_target.item;
    bool created = false;
    // Without an object 0 goes to ShowMemo, which opens nothing, so no memo is made for a missing
    // object.
    ShowMemo(self, item > 0 ? document.GetMemosAndLinks().GetObjectMemo(kind, item, created, true) : 0);
}

void ContextCommands::DocumentHandlers::MemberMemo(Self& self, CKorDoc& document, int)
{
    const WaitCursor wait;
    const qint32 item = self.m_target.item;
    bool created = false;
    // The member's own key is passed here, not that of its document, so this memo is asked for
    // through the set member.
    ShowMemo(self, item > 0 ? document.GetMemosAndLinks().GetSetMemberMemo(item, created, true) : 0);
}

// Opens the menu's memo and then lets the browser bring its highlighted stripe item up to date, in
// this order, because the open memo may change which one that is.
void ContextCommands::DocumentHandlers::OpenMemo(Self& self, CKorDoc&, int)
{
    const WaitCursor wait;
    if (self.m_target.item <= 0)
        return;
    emit self.MemoOpenRequested(self.m_target.item);
    if (self.m_views.browser)
        self.m_views.browser->UpdateStripeHotItem();
}

// The one way from a memo key to its window for the commands that find or make a memo. Keys of 0
// stop here, so those commands need not check for failure.
void ContextCommands::DocumentHandlers::ShowMemo(Self& self, qint32 memo)
{
    if (memo > 0)
        emit self.MemoOpenRequested(memo);
}

qint32 ContextCommands::DocumentHandlers::NewContextMemo(Self& self, CKorDoc& document)
{
    // From the memo margin the memo belongs to the paragraph clicked;
    // elsewhere it is a free memo.
    if (self.m_target.sender != BrowserControl::MemoMargin)
        return document.GetMemosAndLinks().NewMemo(QString(), QString(), QDateTime(), QByteArray());
    qint32 shown = 0, position = 0, paragraph = 0;
    // The place is determined before the pending edits are committed, while the click still
    // matches the paragraphs on screen. Without a place no edits are committed and no memo is
    // made.
    if (!MemoPlace(self, shown, position, paragraph))
        return 0;
    // Positions are those of the text on screen: pending edits go first.
    self.m_services.CommitBrowserEdits();
    return document.GetMemosAndLinks().NewDocumentMemo(shown, 1, position, paragraph);
}

qint32 ContextCommands::DocumentHandlers::InsertRememberedMemo(Self& self, CKorDoc& document)
{
    // A free copy of the memo remembered by "copy memo": title, author
    // and text; the open memo's edits go into it first.
    const qint32 source = self.m_clipboard.memoToInsert;
    CMemoDlg* window = self.m_queries.MemoWindow();
    // Edits are stored just when the window shows the memo to be copied; another open memo has no
    // part in the copy. This must come before ReadRow, which would otherwise read the text without
    // the latest edits.
    if (window && source > 0 && window->CurrentMemo() == source)
        window->StoreCurrent();
    RowBuffer row;
    FieldValue text;
    // Also ends the command when the remembered memo has been deleted since it was copied.
    if (source <= 0 || !document.GetQueries().ReadRow(ObjectKind::Memos, source, row, true))
        return 0;
    // A memo without a stored text, or with a value that holds no blob, is copied with an empty
    // text instead of failing.
    const QByteArray rtf = row.GetFieldValue(MemoField::Text, text) && text.GetBlob() ? *text.GetBlob() : QByteArray();
    // The date is passed empty and not taken from the source, and no document is given, so the
    // copy is not tied to the place of the original.
    return document.GetMemosAndLinks().NewMemo(rowfields::TextOf(row, MemoField::Title),
                                               rowfields::TextOf(row, MemoField::Author), QDateTime(), rtf);
}

void ContextCommands::DocumentHandlers::DeleteMemos(Self& self, CKorDoc& document, int)
{
    const WaitCursor wait;
    // A selection takes precedence over the menu's memo: with 3 and 5 selected and 9 under the
    // menu, 3 and 5 are deleted and 9 stays.
    QList<ObjectRef> items;
    for (const quint32 each : std::as_const(self.m_target.selection))
        items.append({ObjectKind::Memos, qint32(each)});
    // Falls back to the memo under the menu just when nothing is selected.
    if (items.isEmpty() && self.m_target.item > 0)
        items.append({ObjectKind::Memos, self.m_target.item});
    // The question comes after the items are collected, so nothing is asked when there is nothing
    // to delete. Declining leaves the selection untouched.
    if (items.isEmpty() || !self.AskDeleteConfirmation(ContextText::DeleteMemos))
        return;
    // The open memo keeps its edits until it goes; its tab closes with it.
    if (CMemoDlg* window = self.m_queries.MemoWindow())
        for (const ObjectRef& each : std::as_const(items))
            if (each.key == window->CurrentMemo())
                window->StoreCurrent();
    // The items go to the document in one call, so one failure gives one message and not one for
    // each memo.
    if (!document.DeleteItems(items))
        ShowMessage(LoadString(RefusedWriteText::ObjectsNotDeleted), MessageKind::Error);
    // Cleared after a refused deletion too, so that the keys are not used again by a later
    // command.
    self.m_target.selection.clear();
    self.m_services.UpdateStatus();
    if (self.m_views.browser)
        self.m_views.browser->UpdateStripeHotItem();
}

// Turns the click into document, paragraph start and paragraph number. It serves the update and
// the command alike, so the menu offers a memo under the same conditions under which one is made.
bool ContextCommands::DocumentHandlers::MemoPlace(const Self& self, qint32& document, qint32& position,
                                                  qint32& paragraph)
{
    const ContextTarget& target = self.m_target;
    TextCoderWindow* browser = self.m_views.browser;
    // The retrieved segments' memo margin has the same id: the click must
    // lie in the browser's.
    const CChartWndE* margin = browser ? browser->MemoMargin() : nullptr;
    // Each condition guards the next: no browser or margin, a hidden margin, or a browser without
    // a document leaves no place for a memo.
    if (target.sender != BrowserControl::MemoMargin || !margin || !margin->isVisible() ||
        browser->GetShownDocument() <= 0)
        return false;
    // The target holds the click in screen coordinates; the margin's own rectangle and the
    // paragraph lookup need it relative to the margin.
    const QPoint at = margin->mapFromGlobal(target.point);
    if (!margin->rect().contains(at))
        return false;
    int number = 0;
    int start = 0;
    // Paragraph numbers start at 1, while a start position of 0 is valid, as for the first
    // paragraph. A click below the last paragraph may find none and gives no place.
    if (!browser->ParagraphAtY(at.y(), number, start) || number <= 0 || start < 0)
        return false;
    // The results are written only here, after the last check, so on false the caller's values
    // stay as they were.
    document = browser->GetShownDocument();
    position = start;
    paragraph = number;
    return true;
}

// Passes the node on by kind and key. A set member is the exception: it is replaced by its
// document, since the frequencies are counted for documents.
void ContextCommands::DocumentHandlers::CodeFrequencies(Self& self, CKorDoc& document, int)
{
    const qint32 item = self.m_target.item;
    if (self.m_target.kind == ObjectKind::DocumentSetMembers)
        emit self.CodeFrequenciesRequested(ObjectKind::Documents, document.GetQueries().GetSetMemberDocument(item));
    else
        emit self.CodeFrequenciesRequested(self.m_target.kind, item);
}

QList<qint32> ContextCommands::DocumentHandlers::StopListRows(const Self& self)
{
    QList<qint32> rows;
    ObjectListWindow* list = self.m_queries.WordListWindow();
    // Without the word list the menu's item is not used either, because it could not be told
    // whether it is a word row.
    if (!list)
        return rows;
    list->List1()->GetSelection(rows);
    // The menu's row counts when nothing is selected: rows 4 and 6 selected give 4 and 6, no
    // selection with the menu on 9 gives 9.
    if (rows.isEmpty() && self.m_target.item > 0)
        rows.append(self.m_target.item);
    return rows;
}

void ContextCommands::DocumentHandlers::StopListWords(Self& self, CKorDoc&, int)
{
    ObjectListWindow* list = self.m_queries.WordListWindow();
    if (!list)
        return;
    // The rows are read from the selection, so the signal has to go out before the selection is
    // cleared on the next line.
    emit self.StopListWordsRequested(StopListRows(self));
    list->List1()->clearSelection();
}

// Chooses between three requests by where the menu was opened: a cell of the overview table, a
// word list in mode 1, or another word list. The overview is tested first, as it does not depend
// on the word list's window.
void ContextCommands::DocumentHandlers::WordTable(Self& self, CKorDoc& document, int)
{
    const qint32 item = self.m_target.item;
    ObjectListWindow* list = self.m_queries.WordListWindow();
    if (self.m_target.kind == ObjectKind::OverviewTable) {
        const ProjectQueries& queries = document.GetQueries();
        // extra counts as a category from 1 to 2000000000 and is replaced by 0 outside that range:
        // 7 stays 7, while -1 and 2000000001 become 0.
        const qint32 category = self.m_target.extra < 1 || self.m_target.extra > 2000000000 ? 0 : self.m_target.extra;
        // The overview row holds the document and the code; item is the key of that row and
        // neither of the two.
        emit self.WordTableRequested(queries.IntValue(ObjectKind::OverviewTable, item, OverviewField::Document),
                                     queries.IntValue(ObjectKind::OverviewTable, item, OverviewField::Code), category);
    } else if (list && list->Mode() == 1) {
        // The list pointer is tested before its mode, so a missing word list goes to the last
        // branch.
        emit self.ParagraphWordTableRequested(item);
    } else {
        emit self.DictionaryWordsSearchRequested();
    }
}

// ---- Deleting and sorting

bool ContextCommands::AskDeleteConfirmation(int confirmTextId)
{
    // The short form for ordinary deletions, used by ConfirmedDelete, DeleteSelection and
    // DeleteMemos.
    return AskDeleteConfirmation(confirmTextId, ContextText::DeleteButton);
}

bool ContextCommands::AskDeleteConfirmation(int confirmTextId, int okTextId)
{
    // The two texts change places in this call: here the question comes first, there the button.
    // Both are plain int, so the compiler does not notice if they are swapped.
    return ConfirmDeleteAtTarget(m_target, okTextId, confirmTextId);
}

// Asks, deletes one object and reports a refusal. The result is true just when the object is gone;
// false covers a missing key, a declined question and a refused deletion, so callers can hang
// follow-up work on true.
bool ContextCommands::ConfirmedDelete(CKorDoc& document, qint32 topic, qint32 key, int confirmTextId, bool busy)
{
    if (key <= 0 || !AskDeleteConfirmation(confirmTextId))
        return false;
    // The wait state starts after the question has been answered, so the user does not have to
    // answer under a wait cursor.
    if (busy)
        BeginWait();
    const bool deleted = document.DeleteItem(topic, key);
    // Ended before a possible message for the same reason. Callers that pass false get no status
    // update either and see to what they need themselves.
    if (busy) {
        EndWait();
        m_services.UpdateStatus();
    }
    if (!deleted)
        ShowMessage(LoadString(RefusedWriteText::ObjectsNotDeleted), MessageKind::Error);
    return deleted;
}

// Like DeleteMemos for another topic: the selected rows, else the menu's item, after one question.
// It does not look at the memo window, so open memo edits are not stored here.
bool ContextCommands::DeleteSelection(CKorDoc& document, qint32 topic, int confirmTextId)
{
    QList<ObjectRef> items;
    // The selection holds unsigned ids while object keys are signed, hence the cast. The selection
    // is taken to belong to topic, which the caller must ensure.
    for (const quint32 id : std::as_const(m_target.selection))
        items.append({topic, qint32(id)});
    if (items.isEmpty() && m_target.item > 0)
        items.append({topic, m_target.item});
    if (items.isEmpty() || !AskDeleteConfirmation(confirmTextId))
        return false;
    BeginWait();
    // One action: all of them go, or none does.
    const bool deleted = document.DeleteItems(items);
    EndWait();
    // Emptied before the message appears and whether or not the deletion succeeded, since the keys
    // may no longer stand for rows. After a declined question it is kept.
    m_target.selection.clear();
    m_services.UpdateStatus();
    // The browser may show marks of the deleted objects and is redrawn even after a refusal.
    RefreshBrowser();
    if (!deleted)
        ShowMessage(LoadString(RefusedWriteText::ObjectsNotDeleted), MessageKind::Error);
    return deleted;
}

// Serves the update of both sort commands. Its cases are the same kinds that SortChildren handles;
// a kind added there needs one here, or its command stays disabled.
bool ContextCommands::DocumentHandlers::HasChildrenToSort(const Self& self, CKorDoc& document)
{
    const ProjectQueries& queries = document.GetQueries();
    const qint32 item = self.m_target.item;
    switch (self.m_target.kind) {
    case ObjectKind::DocumentsRoot:
    case ObjectKind::DocumentGroups:
    // These three count as sortable when at least one document belongs to them. For the root a
    // project with groups but no documents therefore has nothing to sort.
    case ObjectKind::DocumentSets: return !self.DocumentsOfNode(document, self.m_target.kind, item).isEmpty();
    case ObjectKind::DocumentSetsRoot: return !queries.Keys(ObjectKind::DocumentSets).isEmpty();
    case ObjectKind::CodeSystemRoot: return !queries.Keys(ObjectKind::Codes).isEmpty();
    case ObjectKind::Codes: {
        QList<qint32> children;
        // Both answers are needed: the lookup can fail, and it can succeed for a code without
        // children.
        return queries.GetChildCodes(item, children) && !children.isEmpty();
    }
    case ObjectKind::CodeSetsRoot: return !queries.Keys(ObjectKind::CodeSets).isEmpty();
    case ObjectKind::CodeSets:
        return !queries.KeysByParent(ObjectKind::CodeSetMembers, ObjectKind::CodeSets, item).isEmpty();
    default: return false;
    }
}

// Sorts the children of the target. direction is 1 for the plain sort command and 0 for the second
// one.
void ContextCommands::SortChildren(CKorDoc& document, qint32 direction)
{
    const qint32 item = m_target.item;
    switch (m_target.kind) {
    case ObjectKind::DocumentsRoot: document.SortInLists(ObjectKind::DocumentsRoot, 0, direction); break;
    case ObjectKind::DocumentGroups: document.SortInLists(ObjectKind::DocumentGroups, item, direction); break;
    // From here on the direction is fixed at 1. The command that passes 0 stands only in the menus
    // of the documents root and of the groups, the two cases above.
    case ObjectKind::DocumentSetsRoot: document.SortInLists(ObjectKind::DocumentSetsRoot, 0, 1); break;
    case ObjectKind::DocumentSets: document.SortInLists(ObjectKind::DocumentSets, item, 1); break;
    case ObjectKind::CodeSystemRoot: document.SortInLists(ObjectKind::CodeSystemRoot, 0, 1); break;
    case ObjectKind::Codes: document.SortInLists(ObjectKind::Codes, item, 1); break;
    case ObjectKind::CodeSetsRoot: document.SortInLists(ObjectKind::CodeSetsRoot, 0, 1); break;
    case ObjectKind::CodeSets: document.SortInLists(ObjectKind::CodeSets, item, 1); break;
    default: break;
    }
}
