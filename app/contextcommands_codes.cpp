// The context commands of codes, code sets, codings and the retrieved
// segments, each node kind's handler on its own.

#include "app/contextcommands.h"
#include "foundation/sharedtexts.h"

#include "app/appids.h"
#include "app/fileprompts.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "document/codingrecord.h"
#include "app/contextmenus.h"
#include "app/refusedwrite.h"
#include "browser/framebrowser.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/codings.h"
#include "document/projectqueries.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "panes/objtreectrl.h"
#include "retrieval/segmentsctrl.h"
#include "store/storeids.h"
#include "ui/dialogtext.h"
#include "ui/numberentrydlg.h"
#include "ui/richtextinputdlg.h"

#include <QSet>

#include <algorithm>

namespace {

namespace CodeContextText {
// Some of these ids are taken over from SharedText and DocumentText, so a change there reaches the
// titles and messages here; the others are given directly as numbers and have to match the string
// table that LoadString reads.
constexpr int Code = SharedText::Code;
constexpr int AllDocumentSets = SharedText::AllDocumentSets;
constexpr int AllObjects = SharedText::AllObjects;
constexpr int Weight = SharedText::Weight;
constexpr int CopyingCodings = SharedText::CopyingCodings;
constexpr int MovingCodings = DocumentText::MovingCodings;
constexpr int MoveQuestion = 204000;
constexpr int DeleteVariableButton = 204001;
constexpr int DeleteVariableQuestion = 204002;
constexpr int Subcodes = 102187;
constexpr int CodeSet = 204004;
constexpr int AliasTitle = 204006;
constexpr int CommentTitle = 204007;
constexpr int AllCodes = 57719;  ///< the codings or the memos of all codes
// This and the next three are questions put before a deletion. The rows pass them on as the
// confirmTextId of DeleteSelection or DeleteFromCodeSets, so each has to fit the topic it is
// passed with.
constexpr int DeleteCodings = 102354;
constexpr int DeleteCode = 102357;
constexpr int DeleteCodeSet = 102359;
constexpr int DeleteCodeSetMember = 102361;
constexpr int CodingsNotCopied = 219500;  ///< a refused paste of copied codings
constexpr int CodingsNotMoved = 219501;   ///< a refused paste of moved codings
}  // namespace CodeContextText

// Upper end of the range 0 to kMaxWeight that EditCodingWeight clamps to, both for the weight it
// shows and for the comparison with the stored one.
constexpr qint32 kMaxWeight = 100;

/// Only a real key names a row: 0 is a root.
bool HasRow(const ProjectQueries& queries, qint32 topic, qint32 key)
{
    // The key is tested first, so a root's 0 or a negative key never reaches the query. The query
    // is still needed for a positive key: a remembered code, for example, may have been deleted
    // since it was copied.
    return key > 0 && queries.HasRow(topic, key);
}

QList<qint32> Children(const ProjectQueries& queries, qint32 topic, qint32 parentTopic, qint32 parent)
{
    // The topic of the rows wanted comes first, then the topic and key of their parent. For
    // subcodes both topics are Codes; for the members of a set they are CodeSetMembers and
    // CodeSets. Swapping the two topics would compile without complaint, since both are plain
    // qint32.
    return queries.KeysByParent(topic, parentTopic, parent);
}

}  // namespace

// Handlers too long for their row.
struct ContextCommands::CodeHandlers {
    // The code system.
    static void InvertCodes(ContextCommands& self, CKorDoc& document, int id);
    static void CodeSystemMemos(ContextCommands& self, CKorDoc& document, int id);
    static void SaveActivatedCodes(ContextCommands& self, CKorDoc& document, int id);
    // Codes.
    static void SubcodeTable(ContextCommands& self, CKorDoc& document, int id);
    static void CodeMemos(ContextCommands& self, CKorDoc& document, int id);
    /// The code's codings remembered for a later insert, to be copied or moved.
    static void RememberCodings(ContextCommands& self, CKorDoc& document, bool copy);
    static void InsertCopiedCode(ContextCommands& self, CKorDoc& document, int id);
    static void EditAlias(ContextCommands& self, CKorDoc& document, int id);
    static void MakeVariable(ContextCommands& self, CKorDoc& document, int id);
    static void DeleteVariable(ContextCommands& self, CKorDoc& document, int id);
    // Code sets.
    static void NewCodeSet(ContextCommands& self, CKorDoc& document, int id);
    /// A code set or a member of one, after the question of its text.
    static void DeleteFromCodeSets(ContextCommands& self, CKorDoc& document, qint32 topic, int confirmTextId);
    static void AllCodeSetMemos(ContextCommands& self, CKorDoc& document, int id);
    static void CodeSetMemos(ContextCommands& self, CKorDoc& document, int id);
    // Codings and the retrieved segments.
    static void ShowCode(ContextCommands& self, CKorDoc& document, int id);
    /// The segments in the sort order of that key (1 to 3).
    static void SortSegments(ContextCommands& self, CKorDoc& document, qint32 order);
    /// The retrieval again after one of its settings changed.
    static void RerunSegments(ContextCommands& self);
    static void ListSegmentCodings(ContextCommands& self, CKorDoc& document, int id);
};

// Builds the table on the first call and returns a view of it. The lambdas capture nothing, which
// is what lets them convert to the plain function pointers Handler and Updater; whatever a handler
// needs has to come through self, document or id. As they stand inside a member function, they may
// use the private members of self.
std::span<const ContextCommands::Row> ContextCommands::CodeRows()
{
    using Self = ContextCommands;
    using Handlers = CodeHandlers;
    namespace Menu = ContextMenuId;
    namespace Rule = ContextRule;
    // The codings of the codes the node stands for.
    constexpr Handler NodeCodings = [](Self& self, CKorDoc&, int) {
        // Shared by three rows. The kind goes along with the key because the same number can name
        // a code, a set or a set member. The row for codes does not set onMemberCode, so a set
        // member arrives here under its own key and ShowCodeSetCodings looks up its code.
        self.ShowCodeSetCodings(self.m_target.kind, self.m_target.item);
    };
    // The table must be static, since Rows() hands out pointers to rows and CodeRows a span over
    // them. A place reads menu, group, order, rules: {Menu::Code, 2, 8, Subcodes |
    // NotSeveralInList} stands eighth in the second group of the code menu and stays if both rules
    // hold. A row with shownAs and onKind is reached through another id: on the code sets' root,
    // ID_OBJ_SETS_NEW leads to the row of ID_OBJ_CODESETS_NEW.
    static const Row kRows[] = {
        // The code system.
        {.id = ID_TEXTGROUPS_EXCELIMP,
         .run = [](Self& self, CKorDoc&, int) { emit self.CodedSegmentTablesImportRequested(); },
         .places = {{Menu::DocumentsRoot, 1, 3}}},
        {.id = ID_OBJ_CODESYS_NEW,
         .run = [](Self& self, CKorDoc&, int) { emit self.NewCodeRequested(0); },
         .places = {{Menu::CodeSystemRoot, 1, 1}}},
        {.id = ID_OBJ_CODESYS_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             // The root has no row of its own, so its kind is passed with key 0. The target is not
             // consulted, since this command stands in the root's menu alone.
             self.SetActivation(document, ObjectKind::CodeSystemRoot, 0, true);
             self.RefreshBrowser();
         },
         .places = {{Menu::CodeSystemRoot, 2, 1}}},
        {.id = ID_OBJ_CODESYS_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::CodeSystemRoot, 0, false);
             self.RefreshBrowser();
         },
         .places = {{Menu::CodeSystemRoot, 2, 2}}},
        {.id = ID_OBJ_CODESYS_INVERT, .run = &Handlers::InvertCodes, .places = {{Menu::CodeSystemRoot, 2, 3}}},
        {.id = ID_OBJ_ACTIVATECODES_LOGIK,
         .run = [](Self& self, CKorDoc&, int) { emit self.ActivationByVariablesRequested(true); },
         .places = {{Menu::CodeSystemRoot, 2, 4}}},
        {.id = ID_OBJ_CODESYS_CODINGS,
         .run = [](Self& self, CKorDoc&, int) { self.ShowCodeSetCodings(ObjectKind::CodeSystemRoot, 0); },
         .places = {{Menu::CodeSystemRoot, 3, 1}}},
        {.id = ID_OBJ_CODESYS_MEMOS, .run = &Handlers::CodeSystemMemos, .places = {{Menu::CodeSystemRoot, 3, 2}}},
        {.id = ID_OBJ_CODESYS_SAVE, .run = &Handlers::SaveActivatedCodes, .places = {{Menu::CodeSystemRoot, 5, 1}}},
        {.id = ID_OBJ_CODESYS_OPEN,
         .run = [](Self& self, CKorDoc&, int) { emit self.CodeListActivationRequested(); },
         .places = {{Menu::CodeSystemRoot, 5, 2}}},
        {.id = ID_CODES_EXCELIMP,
         .run = [](Self& self, CKorDoc&, int) { emit self.CodeListImportRequested(); },
         .places = {{Menu::CodeSystemRoot, 5, 5}}},
        // Codes.
        {.id = ID_OBJ_WORD_CODE,
         .run = [](Self& self, CKorDoc&, int) {
             // The row sets onMemberCode, so on a code-set member the item is already the member's
             // code at this point. A key of 0 asks for no selection.
             if (self.m_target.item > 0)
                 emit self.CodeSelectionRequested(self.m_target.item);
         },
         .places = {{Menu::Code, 1, 1, Rule::BrowserSelection | Rule::NotSeveralInList},
                    {Menu::CodeSetMember, 1, 2, Rule::BrowserSelection}},
         .onMemberCode = true},
        {.id = ID_OBJ_WORD_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             // The topic can be fixed to Codes although the row also stands in the menu of set
             // members: onMemberCode has the command run on the member's code. Without that flag,
             // a member's key would be taken for a code's.
             self.ToggleActivation(document, ObjectKind::Codes, self.m_target.item);
             self.RefreshBrowser();
         },
         .places = {{Menu::Code, 1, 2, Rule::FromTree | Rule::ActivationCaption},
                    {Menu::CodeSetMember, 1, 1, Rule::ActivationCaption}},
         .onMemberCode = true},
        {.id = ID_OBJ_WORD_CODINGS,
         .run = NodeCodings,
         .places = {{Menu::Code, 2, 1, Rule::NotSeveralInList}, {Menu::CodeSetMember, 2, 1}}},
        {.id = ID_OBJ_WORD_MEMOS,
         .run = &Handlers::CodeMemos,
         .places = {{Menu::Code, 2, 2, Rule::NotSeveralInList}, {Menu::CodeSetMember, 2, 2}},
         .onMemberCode = true},
        {.id = ID_WORD_CROSSTABS,
         .run = &Handlers::SubcodeTable,
         .places = {{Menu::Code, 2, 8, Rule::Subcodes | Rule::NotSeveralInList}}},
        {.id = ID_OBJ_WORD_IMAGE_0,
         .run = [](Self& self, CKorDoc&, int) { emit self.CodeColourRequested(); },
         .places = {{Menu::Code, 3, 2, Rule::OrdinaryCodeInTree}, {Menu::CodeSetMember, 1, 3, Rule::OrdinaryCode}},
         .onMemberCode = true},
        {.id = ID_OBJ_WORD_RENAME,
         .run = [](Self& self, CKorDoc& document, int) { self.Rename(document, ObjectKind::Codes); },
         .places = {{Menu::Code, 3, 4, Rule::FromTree | Rule::OrdinaryCode}}},
        {.id = ID_OBJ_WORD_DELETE,
         .run = [](Self& self, CKorDoc& document, int) {
             // A selection of several codes goes as a whole, with the menu's item as the fallback
             // when nothing is selected; this is why the row's place has no rule against several
             // items, unlike many of its neighbours.
             self.DeleteSelection(document, ObjectKind::Codes, CodeContextText::DeleteCode);
         },
         .places = {{Menu::Code, 3, 5}},
         .texts = {{ObjectKind::Codes, 100204}}},
        {.id = ID_OBJ_WORD_NEW,
         .run = [](Self& self, CKorDoc&, int) {
             // On a code the new one becomes its subcode; on a node of another kind the parent is
             // 0, the same value the code system's own command passes for the top level.
             emit self.NewCodeRequested(self.m_target.kind == ObjectKind::Codes ? self.m_target.item : 0);
         },
         .places = {{Menu::Code, 5, 1, Rule::FromTree}}},
        // Codes copied, and their codings copied or moved.
        {.id = ID_OBJ_WORD_INSERT,
         .run = &Handlers::InsertCopiedCode,
         .places = {{Menu::CodeSystemRoot, 4, 3, Rule::CopiedCode},
                    {Menu::Code, 5, 3, Rule::CopiedCode | Rule::NotSeveral}}},
        {.id = ID_OBJ_WORD_CODESCOPY,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::RememberCodings(self, document, true); },
         .places = {{Menu::Code, 4, 1, Rule::FromTree | Rule::CodeCodings}}},
        {.id = ID_OBJ_WORD_CODESMOVE,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::RememberCodings(self, document, false); },
         .places = {{Menu::Code, 4, 2, Rule::FromTree | Rule::CodeCodings}}},
        {.id = ID_OBJ_WORD_CODESINSERT,
         .run = [](Self& self, CKorDoc& document, int) { self.InsertRememberedCodings(document, self.m_target.item); },
         .places = {{Menu::Code, 4, 3, Rule::FromTree}}},
        {.id = ID_OBJ_WORD_COPY,
         .run = [](Self& self, CKorDoc&, int) {
             // Notes the key and reads nothing of the code yet. What gets inserted is the code as
             // it stands at the time of the insert, and InsertCopiedCode first checks that it
             // still exists.
             if (self.m_target.item > 0)
                 self.m_clipboard.copiedCode = self.m_target.item;
         },
         .places = {{Menu::Code, 5, 2, Rule::NotSeveralInList}}},
        // A code's alias, variable and subcodes.
        {.id = ID_OBJ_WORD_SUBCODES,
         .run = [](Self& self, CKorDoc& document, int) { self.ShowSubcodes(document); },
         .places = {{Menu::Code, 2, 3, Rule::NotSeveralInList}, {Menu::CodeSet, 2, 3}}},
        {.id = ID_OBJ_WORD_VAR_MAKE,
         .run = &Handlers::MakeVariable,
         .places = {{Menu::Code, 2, 4, Rule::NoVariable | Rule::NotSeveralInList | Rule::OrdinaryCodeInList},
                    {Menu::CodeSetMember, 3, 1, Rule::NoVariable}},
         .onMemberCode = true},
        {.id = ID_OBJ_WORD_VAR_DELETE,
         .run = &Handlers::DeleteVariable,
         .places = {{Menu::Code, 2, 5, Rule::Variable | Rule::NotSeveralInList},
                    {Menu::CodeSetMember, 3, 2, Rule::Variable}},
         .onMemberCode = true},
        {.id = ID_OBJ_WORD_EDITALIAS, .run = &Handlers::EditAlias, .places = {{Menu::Code, 3, 3, Rule::NotFromTree}}},
        // Code sets: their menus carry the document sets' ids.
        {.id = ID_OBJ_CODESETS_NEW,
         .run = &Handlers::NewCodeSet,
         .places = {{Menu::CodeSetsRoot, 1, 1}},
         .shownAs = ID_OBJ_SETS_NEW,
         .onKind = ObjectKind::CodeSetsRoot},
        {.id = ID_OBJ_CODESETS_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             // Key 0 together with the kind CodeSetsRoot stands for the root above the sets, not
             // for a set. The kind has to be right here, because the same 0 with CodeSystemRoot
             // means the whole code system.
             self.SetActivation(document, ObjectKind::CodeSetsRoot, 0, true);
         },
         .places = {{Menu::CodeSetsRoot, 2, 1}},
         .texts = {{ObjectKind::CodeSetsRoot, 100246}},
         .shownAs = ID_OBJ_SETS_ACTIVATE,
         .onKind = ObjectKind::CodeSetsRoot},
        {.id = ID_OBJ_CODESETS_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::CodeSetsRoot, 0, false);
         },
         .places = {{Menu::CodeSetsRoot, 2, 2}},
         .texts = {{ObjectKind::CodeSetsRoot, 100247}},
         .shownAs = ID_OBJ_SETS_DEACTIVATE,
         .onKind = ObjectKind::CodeSetsRoot},
        {.id = ID_OBJ_CODESETS_CODINGS,
         .run = NodeCodings,
         .places = {{Menu::CodeSetsRoot, 3, 1}},
         .shownAs = ID_OBJ_SETS_CODINGS,
         .onKind = ObjectKind::CodeSetsRoot},
        {.id = ID_OBJ_CODESETS_MEMOS,
         .run = &Handlers::AllCodeSetMemos,
         .places = {{Menu::CodeSetsRoot, 3, 2}},
         .texts = {{ObjectKind::CodeSetsRoot, 100249}},
         .shownAs = ID_OBJ_SETS_MEMOS,
         .onKind = ObjectKind::CodeSetsRoot},
        {.id = ID_OBJ_CODESET_ACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::CodeSets, self.m_target.item, true);
         },
         .places = {{Menu::CodeSet, 1, 1}},
         .texts = {{ObjectKind::CodeSets, 100252}},
         .shownAs = ID_OBJ_SET_ACTIVATE,
         .onKind = ObjectKind::CodeSets},
        {.id = ID_OBJ_CODESET_DEACTIVATE,
         .run = [](Self& self, CKorDoc& document, int) {
             self.SetActivation(document, ObjectKind::CodeSets, self.m_target.item, false);
         },
         .places = {{Menu::CodeSet, 1, 2}},
         .texts = {{ObjectKind::CodeSets, 100253}},
         .shownAs = ID_OBJ_SET_DEACTIVATE,
         .onKind = ObjectKind::CodeSets},
        {.id = ID_OBJ_CODESET_CODINGS,
         .run = NodeCodings,
         .places = {{Menu::CodeSet, 2, 1}},
         .shownAs = ID_OBJ_SET_CODINGS,
         .onKind = ObjectKind::CodeSets},
        {.id = ID_OBJ_CODESET_MEMOS,
         .run = &Handlers::CodeSetMemos,
         .places = {{Menu::CodeSet, 2, 2}},
         .texts = {{ObjectKind::CodeSets, 100258}},
         .shownAs = ID_OBJ_SET_MEMOS,
         .onKind = ObjectKind::CodeSets},
        {.id = ID_OBJ_CODESET_RENAME,
         .run = [](Self& self, CKorDoc& document, int) { self.Rename(document, ObjectKind::CodeSets); },
         .places = {{Menu::CodeSet, 3, 2}},
         .shownAs = ID_OBJ_SET_RENAME,
         .onKind = ObjectKind::CodeSets},
        {.id = ID_OBJ_CODESET_DELETE,
         .run = [](Self& self, CKorDoc& document, int) {
             // The set's own key is deleted under the topic CodeSets. The codes it refers to are
             // separate rows of another topic.
             Handlers::DeleteFromCodeSets(self, document, ObjectKind::CodeSets, CodeContextText::DeleteCodeSet);
         },
         .places = {{Menu::CodeSet, 3, 3}},
         .shownAs = ID_OBJ_SET_DELETE,
         .onKind = ObjectKind::CodeSets},
        {.id = ID_OBJ_CODESETLINK_DELETE,
         .run = [](Self& self, CKorDoc& document, int) {
             // The menu of a set member carries ID_OBJ_WORD_DELETE, the id that deletes a code in
             // the code menu; onKind is what leads to this row instead. The row must not set
             // onMemberCode: the item has to stay the member's key, as a code's key under the
             // topic CodeSetMembers would name some other member.
             Handlers::DeleteFromCodeSets(self, document, ObjectKind::CodeSetMembers,
                                          CodeContextText::DeleteCodeSetMember);
         },
         .places = {{Menu::CodeSetMember, 4, 1}},
         .texts = {{ObjectKind::CodeSetMembers, 100266}},
         .shownAs = ID_OBJ_WORD_DELETE,
         .onKind = ObjectKind::CodeSetMembers},
        // Codings.
        {.id = ID_OBJ_CODING_SHOWCODE, .run = &Handlers::ShowCode, .places = {{Menu::Coding, 1, 1}}},
        {.id = ID_OBJ_CODING_RECODE,
         .run = [](Self& self, CKorDoc&, int) {
             // Only the stripe margin knows which selection the coding should take.
             if (self.m_target.kind == ObjectKind::Codings && self.m_target.sender == PaneControlId::CodingStripe)
                 self.RecodeFromSelection(self.m_target.item);
         },
         .places = {{Menu::Coding, 2, 1, Rule::FromCodingStripe | Rule::BrowserSelection}}},
        {.id = ID_OBJ_CODING_WEIGHT,
         .run = [](Self& self, CKorDoc& document, int) { self.EditCodingWeight(document); },
         .places = {{Menu::Coding, 3, 1}}},
        {.id = ID_OBJ_CODING_COMMENT,
         .run = [](Self& self, CKorDoc& document, int) { self.EditComment(document); },
         .places = {{Menu::Coding, 3, 2}, {Menu::MediaMark, 1, 1}}},
        {.id = ID_OBJ_CODING_DELETE,
         .run = [](Self& self, CKorDoc& document, int) {
             // The result is true when the codings went, so a declined question or a refused
             // deletion leaves the retrieval alone. After a deletion it has to run again, as its
             // segments come from codings that may no longer exist.
             if (self.DeleteSelection(document, ObjectKind::Codings, CodeContextText::DeleteCodings))
                 self.RerunRetrieval();
         },
         .places = {{Menu::Coding, 5, 1}}},
        // The retrieved segments; the menu shows the settings it switches.
        {.id = ID_OBJ_SEGMENTS_SORT_1,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::SortSegments(self, document, 1); },
         .places = {{Menu::RetrievedSegments, 2, 1}, {Menu::SegmentText, 2, 1}},
         .update = [](Self&, CKorDoc& document, CCmdUI& ui, int) {
             // The three sort rows test the same field against 1, 2 and 3, so at most one of them
             // shows a check and no row has to clear the others.
             ui.SetCheck(document.GetRetrievalSettings().sortOrder == 1);
         }},
        {.id = ID_OBJ_SEGMENTS_SORT_2,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::SortSegments(self, document, 2); },
         .places = {{Menu::RetrievedSegments, 2, 2}, {Menu::SegmentText, 2, 2}},
         .update = [](Self&, CKorDoc& document, CCmdUI& ui, int) {
             ui.SetCheck(document.GetRetrievalSettings().sortOrder == 2);
         }},
        {.id = ID_OBJ_SEGMENTS_SORT_3,
         .run = [](Self& self, CKorDoc& document, int) { Handlers::SortSegments(self, document, 3); },
         .places = {{Menu::RetrievedSegments, 2, 3}, {Menu::SegmentText, 2, 3}},
         .update = [](Self&, CKorDoc& document, CCmdUI& ui, int) {
             ui.SetCheck(document.GetRetrievalSettings().sortOrder == 3);
         }},
        {.id = ID_OBJ_SEGMENTS_SUBWORDS,
         .run = [](Self& self, CKorDoc& document, int) {
             OptionsRecord& settings = document.GetRetrievalSettings();
             settings.l4 = !settings.l4;
             Handlers::RerunSegments(self);
         },
         .places = {{Menu::RetrievedSegments, 3, 1}, {Menu::SegmentText, 3, 1}},
         .update = [](Self&, CKorDoc& document, CCmdUI& ui, int) { ui.SetCheck(document.GetRetrievalSettings().l4); }},
        {.id = ID_OBJ_SEGMENTS_WEIGHT,
         .run = [](Self& self, CKorDoc& document, int) {
             // Taken by reference: the switch has to change the document's own settings, which the
             // retrieval and the check mark of this row read afterwards. A copy would leave both
             // as they were.
             OptionsRecord& settings = document.GetRetrievalSettings();
             settings.weightFilter = !settings.weightFilter;
             Handlers::RerunSegments(self);
         },
         .places = {{Menu::RetrievedSegments, 3, 2}, {Menu::SegmentText, 3, 2}},
         .update = [](Self&, CKorDoc& document, CCmdUI& ui, int) {
             ui.SetCheck(document.GetRetrievalSettings().weightFilter);
         }},
        {.id = ID_OBJ_SEGMENTS_WEIGHT_EDIT,
         .run = [](Self& self, CKorDoc&, int) { emit self.WeightRangeEditRequested(); },
         .places = {{Menu::RetrievedSegments, 3, 3}, {Menu::SegmentText, 3, 3}}},
        {.id = ID_OBJ_SEGMENTS_CODINGS,
         .run = &Handlers::ListSegmentCodings,
         .places = {{Menu::RetrievedSegments, 4, 3}, {Menu::SegmentText, 4, 3}}},
    };
    // The span refers to the static array and stays valid until the program ends.
    return kRows;
}

// Status bar and browser are refreshed after the inversion, so that both show the new activation.
// EndWait comes before them and has to match BeginWait; an early return put between the two would
// leave the wait state on.
void ContextCommands::CodeHandlers::InvertCodes(ContextCommands& self, CKorDoc& document, int)
{
    BeginWait();
    document.GetActivation().InvertCodes();
    EndWait();
    self.m_services.UpdateStatus();
    self.RefreshBrowser();
}

void ContextCommands::CodeHandlers::CodeSystemMemos(ContextCommands& self, CKorDoc& document, int)
{
    const ProjectQueries& queries = document.GetQueries();
    QList<qint32> memos;
    // Goes through the memos and not through the codes, so a memo is listed once at most and the
    // order is that of the memo keys. A memo whose code field is 0 belongs to no code and is left
    // out.
    for (const qint32 memo : queries.Keys(ObjectKind::Memos))
        if (queries.IntValue(ObjectKind::Memos, memo, MemoField::Code) > 0)
            memos.append(memo);
    emit self.ObjectListRequested(ObjectKind::Memos, ObjectKind::Codes, 0, memos,
                                  LoadString(CodeContextText::AllCodes));
}

// An empty path means no file was chosen, and nothing is written. The cast to void marks the
// export's result as dropped on purpose, since no step here depends on it.
void ContextCommands::CodeHandlers::SaveActivatedCodes(ContextCommands& self, CKorDoc& document, int)
{
    // The activated codes, as the list that activates them again reads it.
    const QString path = PromptForFileOfType(self.m_document, QString(), ProjectFileType::SaveCodeList);
    // A file not written is said so, and stays as it was.
    if (!path.isEmpty())
        static_cast<void>(document.ExportActivatedCodeNames(path));
}

void ContextCommands::CodeHandlers::SubcodeTable(ContextCommands& self, CKorDoc& document, int)
{
    const qint32 item = self.m_target.item;
    if (item <= 0)
        return;
    // The table gets the subcodes without the code itself. The row's Subcodes rule takes the item
    // out of the menu for a code that has none; the test below holds the same condition when the
    // command runs, so no empty table is asked for.
    const QList<qint32> subcodes = Children(document.GetQueries(), ObjectKind::Codes, ObjectKind::Codes, item);
    if (!subcodes.isEmpty())
        emit self.AnalysisTableRequested(subcodes);
}

void ContextCommands::CodeHandlers::CodeMemos(ContextCommands& self, CKorDoc& document, int)
{
    const qint32 item = self.m_target.item;
    if (item <= 0)
        return;
    // The list opens even when the code has no memos and then stays empty. The code serves as the
    // origin of the list and, by its name, in the title.
    QList<qint32> memos;
    document.GetMemosAndLinks().CollectMemosOfCode(item, memos);
    emit self.ObjectListRequested(ObjectKind::Memos, ObjectKind::Codes, item, memos,
                                  Titled(document.GetQueries(), CodeContextText::Code, ObjectKind::Codes, item));
}

// Neither copies nor moves anything yet. The source and the mode are kept twice: in the clipboard,
// where InsertRememberedCodings checks them, and as the pending codings that the paste works from.
// Remembering another code replaces the former one in both places, and so does switching between
// copy and move.
void ContextCommands::CodeHandlers::RememberCodings(ContextCommands& self, CKorDoc& document, bool copy)
{
    const qint32 item = self.m_target.item;
    if (item <= 0)
        return;
    self.m_clipboard.codingsSource = item;
    self.m_clipboard.codingsCopy = copy;
    document.GetCodings().SetPendingCodings(item, copy);
}

void ContextCommands::CodeHandlers::InsertCopiedCode(ContextCommands& self, CKorDoc& document, int)
{
    // The remembered code is not cleared after the insert, so it can be inserted under several
    // codes one after the other. As it may have been deleted in between, its row is looked up each
    // time.
    const qint32 source = self.m_clipboard.copiedCode;
    if (!HasRow(document.GetQueries(), ObjectKind::Codes, source))
        return;
    // On the root the copy goes to the top level, parent 0; on a code, say 12, it becomes a
    // subcode of 12.
    const qint32 parent = self.m_target.kind == ObjectKind::CodeSystemRoot ? 0 : self.m_target.item;
    BeginWait();
    // The wait state ends right after the copy, before the outcome is looked at, so that the error
    // message does not come up under a wait cursor.
    const bool copied = document.CopyCodeSubtree(source, parent, true);
    EndWait();
    // A refused copy leaves the tree as it is: its refresh would store
    // the nodes' places.
    if (!copied)
        ShowMessage(LoadString(RefusedWriteText::CodeCopied), MessageKind::Error);
    else if (self.m_views.codeTree)
        self.m_views.codeTree->UpdateAllItems();
}

void ContextCommands::CodeHandlers::EditAlias(ContextCommands& self, CKorDoc& document, int)
{
    const qint32 item = self.m_target.item;
    if (!HasRow(document.GetQueries(), ObjectKind::Codes, item))
        return;
    // Read before the dialog opens and used twice: as the text to edit and, in the callback below,
    // to tell whether anything changed. An unchanged alias counts as done without a write, so it
    // cannot be refused either.
    const QString alias = document.GetCodeAlias(item);
    CRichTextInputDlg2 dialog(self.m_services.Window());
    dialog.SetTitle(LoadString(CodeContextText::AliasTitle));
    dialog.SetText(alias);
    ExecUntilStored(dialog, RefusedWriteText::CodeAlias,
                    [&] { return dialog.Text() == alias || document.SetCodeAlias(item, dialog.Text()); });
}

void ContextCommands::CodeHandlers::DeleteVariable(ContextCommands& self, CKorDoc& document, int)
{
    // The steps below hang on one condition: the message appears when the question was answered
    // with yes and the document then refused the deletion. A declined question ends the command
    // without a word and without touching the variable.
    const qint32 item = self.m_target.item;
    if (!HasRow(document.GetQueries(), ObjectKind::Codes, item))
        return;
    // The tree shows the variable while it is still there.
    if (self.AskDeleteConfirmation(CodeContextText::DeleteVariableQuestion, CodeContextText::DeleteVariableButton)
        && !document.ClearCodeLinks(item, false))
        ShowMessage(LoadString(RefusedWriteText::VariableDeleted), MessageKind::Error);
}

void ContextCommands::CodeHandlers::MakeVariable(ContextCommands& self, CKorDoc& document, int)
{
    const qint32 item = self.m_target.item;
    if (!HasRow(document.GetQueries(), ObjectKind::Codes, item))
        return;
    // Any result but 0 means the variable was made. The list of all documents then opens, where
    // the new variable can be seen; after a refusal the error message takes its place.
    if (document.CreateCodeVariable(item, false) != 0) {
        emit self.ObjectListRequested(ObjectKind::Documents, 0, 0, document.GetQueries().Keys(ObjectKind::Documents),
                                      LoadString(CodeContextText::AllObjects));
    } else {
        ShowMessage(LoadString(RefusedWriteText::CodeVariable), MessageKind::Error);
    }
}

// Serves two menus. On a code set it lists the codes of the members; on a code it lists that code
// first and its child codes after it.
void ContextCommands::ShowSubcodes(CKorDoc& document)
{
    const qint32 item = m_target.item;
    const ProjectQueries& queries = document.GetQueries();
    QList<qint32> codes;
    // The topic follows the node's kind because the title looks up the item's name under it: set 5
    // and code 5 are different rows.
    qint32 topic = ObjectKind::Codes;
    if (m_target.kind == ObjectKind::CodeSets) {
        topic = ObjectKind::CodeSets;
        // A member that yields code 0 is skipped, so that the list holds real codes. The subcodes
        // of the members' codes are not added.
        for (const qint32 member : Children(queries, ObjectKind::CodeSetMembers, ObjectKind::CodeSets, item))
            if (const qint32 code = queries.GetCodeSetMemberCode(member))
                codes.append(code);
    } else if (HasRow(queries, ObjectKind::Codes, item)) {
        // The code heads its own list, so a code without subcodes still gives a list of one row.
        codes.append(item);
        QList<qint32> children;
        queries.GetChildCodes(item, children);
        codes += children;
    }
    // A root opens no list. A set without members does open one, which is then empty.
    if (item > 0)
        emit ObjectListRequested(ObjectKind::Codes, ObjectKind::Codes, item, codes,
                                 Titled(queries, CodeContextText::Subcodes, topic, item));
}

void ContextCommands::CodeHandlers::NewCodeSet(ContextCommands&, CKorDoc& document, int)
{
    // A project without codes gets no code set, and the command ends without a message.
    if (document.GetQueries().RowCount(ObjectKind::Codes) == 0)
        return;
    // The change is announced on the sets' root and not on the new set, as it is the list of sets
    // under the root that has grown. A refused set announces nothing.
    if (document.NewCodeSet(QString()))
        document.GetRegistry().NotifyChange(ObjectKind::CodeSetsRoot, 0);
    else
        ShowMessage(LoadString(RefusedWriteText::NewCodeSet), MessageKind::Error);
}

void ContextCommands::CodeHandlers::DeleteFromCodeSets(ContextCommands& self, CKorDoc& document, qint32 topic,
                                                       int confirmTextId)
{
    // Both topics report the change on the sets' root, since a set and a member both stand below
    // it. A declined or refused deletion changes nothing, so the notification is left out.
    if (self.ConfirmedDelete(document, topic, self.m_target.item, confirmTextId))
        document.GetRegistry().NotifyChange(ObjectKind::CodeSetsRoot, 0);
}

void ContextCommands::CodeHandlers::AllCodeSetMemos(ContextCommands& self, CKorDoc& document, int)
{
    // Takes the members of every set in one go. The same code may stand in several sets and then
    // comes up several times among these members.
    emit self.ObjectListRequested(ObjectKind::Memos, ObjectKind::Codes, 0,
                                  MemosOfMembers(document, document.GetQueries().Keys(ObjectKind::CodeSetMembers)),
                                  LoadString(CodeContextText::AllDocumentSets));
}

void ContextCommands::CodeHandlers::CodeSetMemos(ContextCommands& self, CKorDoc& document, int)
{
    // The row lookup below keeps a stale or empty key from opening a list. The members are
    // narrowed to those of this one set, where AllCodeSetMemos passes the keys of all members.
    const qint32 item = self.m_target.item;
    const ProjectQueries& queries = document.GetQueries();
    if (HasRow(queries, ObjectKind::CodeSets, item))
        emit self.ObjectListRequested(
            ObjectKind::Memos, ObjectKind::Codes, item,
            MemosOfMembers(document, Children(queries, ObjectKind::CodeSetMembers, ObjectKind::CodeSets, item)),
            Titled(queries, CodeContextText::CodeSet, ObjectKind::CodeSets, item));
}

QList<qint32> ContextCommands::MemosOfMembers(CKorDoc& document, const QList<qint32>& members)
{
    // One entry per member, in the order given and without filtering: a code that stands in two
    // sets is in this list twice, and a member without a code adds a 0. That each memo comes out
    // once therefore rests on MemosOfCodes, not on this loop.
    QList<qint32> codes;
    codes.reserve(members.size());
    for (const qint32 member : members)
        codes.append(document.GetQueries().GetCodeSetMemberCode(member));
    return document.GetMemosAndLinks().MemosOfCodes(codes);
}

void ContextCommands::CodeHandlers::ShowCode(ContextCommands& self, CKorDoc& document, int)
{
    if (const qint32 item = self.m_target.item; item > 0) {
        // A coding whose code field reads 0 selects nothing. The registry is asked for the
        // selection, so this handler does not need to know the pane that shows the code.
        if (const qint32 code = document.GetQueries().IntValue(ObjectKind::Codings, item, CodingField::Code))
            document.GetRegistry().SelectObject(ObjectKind::Codes, code, 1);
    }
    // Done whether or not a code was selected, as the stripe has to be tracked anew after the menu
    // in either case.
    self.RetrackStripe();
}

void ContextCommands::RetrackStripe()
{
    // The browser may be missing from the views; there is then no stripe to track and nothing
    // happens.
    if (IFrameBrowser* browser = m_views.browserAccess)
        browser->RetrackStripe();
}

void ContextCommands::EditCodingWeight(CKorDoc& document)
{
    const qint32 item = m_target.item;
    const ProjectQueries& queries = document.GetQueries();
    // The kind is tested along with the row, because the item's number alone could just as well be
    // the key of another topic.
    if (m_target.kind == ObjectKind::Codings && HasRow(queries, ObjectKind::Codings, item)) {
        const qint32 stored = queries.IntValue(ObjectKind::Codings, item, CodingField::Weight);
        // The dialog starts within 0 to 100 whatever is stored: a stored 130 opens as 100, a
        // stored -5 as 0.
        NumberEntryDlg dialog(std::clamp(stored, 0, kMaxWeight), 0, m_services.Window());
        dialog.setWindowTitle(LoadString(CodeContextText::Weight));
        // A null point means that no menu position is known, and the dialog keeps its default
        // place. QPoint counts exactly (0, 0) as null.
        if (!m_target.point.isNull())
            dialog.move(m_target.point);
        // The weight as stored writes nothing.
        ExecUntilStored(dialog, RefusedWriteText::CodingWeight, [&] {
            return std::clamp(dialog.Value(), 0, kMaxWeight) == stored || document.SetCodingWeight(item, dialog.Value());
        });
    }
    RetrackStripe();
}

void ContextCommands::EditComment(CKorDoc& document)
{
    const qint32 item = m_target.item;
    const ProjectQueries& queries = document.GetQueries();
    // Codings and media marks share this command but keep their comments in different tables. Any
    // other kind gives 0 and ends below, before a key could be read under the wrong topic.
    const qint32 topic = m_target.kind == ObjectKind::Codings      ? ObjectKind::Codings
                         : m_target.kind == ObjectKind::MediaMarks ? ObjectKind::MediaMarks
                                                                : 0;
    if (topic == 0 || !HasRow(queries, topic, item))
        return;
    // The comment's field has its own number in each topic, so it has to be chosen together with
    // the topic; the casts give both branches of the choice one type.
    const QString stored = queries.FieldText(
        topic, item, topic == ObjectKind::Codings ? qint32(CodingField::Comment) : qint32(MediaMarkField::Comment));
    CRichTextInputDlg2 dialog(m_services.Window());
    dialog.SetTitle(LoadString(CodeContextText::CommentTitle));
    dialog.SetText(stored);
    ExecUntilStored(dialog, RefusedWriteText::CodingComment, [&] {
        // Cut before it is compared: the stored text can then only be matched by what would really
        // be written. A text typed beyond the limit whose first part equals the stored comment
        // counts as unchanged and writes nothing.
        const QString typed = CutToUnits(dialog.Text(), CRichTextInputDlg::kMaxLength);
        return typed == stored || document.ReplaceComment(topic, item, typed);
    });
}

void ContextCommands::CodeHandlers::SortSegments(ContextCommands& self, CKorDoc& document, qint32 order)
{
    OptionsRecord& settings = document.GetRetrievalSettings();
    // Choosing the order already in force does nothing, which spares a full retrieval. Otherwise
    // the new order is set before the rerun, because the rerun has to find it in the settings.
    if (settings.sortOrder != order) {
        settings.sortOrder = order;
        RerunSegments(self);
    }
}

void ContextCommands::CodeHandlers::RerunSegments(ContextCommands& self)
{
    // Called after the setting has been changed, never before. The status bar follows the
    // retrieval so that it reflects the new result.
    self.RerunRetrieval();
    self.m_services.UpdateStatus();
}

void ContextCommands::CodeHandlers::ListSegmentCodings(ContextCommands& self, CKorDoc&, int)
{
    // Stays empty when there is no segments pane; the list is still asked for and then has no
    // rows. Its origin is the pane with key 0, as the segments belong to no single object.
    QList<qint32> codings;
    if (SegmentsCtrl* segments = self.m_views.segments)
        segments->GetSegmentIds(codings);
    emit self.ObjectListRequested(ObjectKind::Codings, ObjectKind::SegmentsPane, 0, codings,
                                  LoadString(AppText::RetrievedSegments));
}

// Runs in a fixed order: check the target and the source, ask before a move, store the browser's
// edit, then paste and report. Up to the paste, each early return leaves the remembered codings in
// place, so the command can be given again on the same or another code.
void ContextCommands::InsertRememberedCodings(CKorDoc& document, qint32 code)
{
    ContextClipboard& clipboard = m_clipboard;
    // Ends silently without a real target, with nothing remembered, or when the target is the
    // source: codings remembered from code 7 cannot be inserted into 7. The row of the target is
    // looked up last, once its key is known to be positive.
    if (code <= 0 || !clipboard.codingsSource || clipboard.codingsSource == code
        || !document.GetQueries().HasRow(ObjectKind::Codes, code))
        return;
    // Moving empties the former code: asked whatever the delete option says.
    if (!clipboard.codingsCopy && !ConfirmAtTarget(m_target, DialogText::Ok, CodeContextText::MoveQuestion))
        return;
    // The codings are read with the browser's edit stored; a refused edit
    // (told) pastes nothing.
    if (!m_services.StoreBrowserEdits())
        return;
    // Set again from the clipboard although RememberCodings did so already: the paste then works
    // with the very source and mode that were checked and asked about above.
    document.GetCodings().SetPendingCodings(clipboard.codingsSource, clipboard.codingsCopy);
    const bool copy = clipboard.codingsCopy;
    ShowWaitWindow(LoadString(copy ? CodeContextText::CopyingCodings : CodeContextText::MovingCodings).arg(0));
    // Filled by the paste through the pointer. The closing message needs more than the number
    // returned: it also depends on whether comments had to be cut, which turns it into a warning.
    CodingTally tally;
    const qint32 moved = document.GetCodings().PastePendingCodings(code, &tally);
    // Closed before either message below can open, on success and on refusal alike; a return
    // placed ahead of this line would leave the wait window standing.
    CloseWaitWindow();
    m_services.UpdateStatus();
    // With a target and a code to paste from, nothing pasted means the
    // project refused it: the codings stay pending for another try.
    if (!moved) {
        ShowMessage(LoadString(copy ? CodeContextText::CodingsNotCopied : CodeContextText::CodingsNotMoved),
                    MessageKind::Error);
        // Leaves before codingsSource is cleared, which is what keeps the codings available for
        // the next try.
        return;
    }
    // One remembering serves one successful paste, for copies as well as moves. A second insert
    // then finds the source at 0 and stops at the first check.
    clipboard.codingsSource = 0;
    // What the code holds of them: the overlap rule joins codings with
    // those the code has.
    ShowMessage(CodingTallyText(tally, !copy),
                tally.cutComments.isEmpty() ? MessageKind::Information : MessageKind::Warning);
}

// Keeps the coding's row and its code and replaces its segment. The code is read first, because
// the query that turns the browser's selection into a record asks for it; the edit is stored
// before that selection is read.
void ContextCommands::RecodeFromSelection(qint32 coding)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || coding <= 0)
        return;
    const qint32 code = document->GetQueries().IntValue(ObjectKind::Codings, coding, CodingField::Code);
    const WaitCursor wait;
    // The selection's positions hold in the stored text once the edit is;
    // a refused edit (told) changes nothing.
    if (code <= 0 || !m_services.StoreBrowserEdits())
        return;
    // Starts as a fresh record and is filled from the selection. Without a selection the query
    // returns false, and the coding stays as it is.
    CodingRecord record;
    if (!m_queries.BrowserCoding(code, record))
        return;
    // The key of the existing coding goes in after the query has filled the record, so nothing the
    // query wrote there can remain. It is what directs the update to this coding.
    record.ID = coding;
    // The retrieval runs again when the segment was really changed. The status bar is refreshed
    // either way.
    if (document->GetCodings().UpdateCodingSegment(record))
        RerunRetrieval();
    m_services.UpdateStatus();
}

// Works in two stages: the switch turns the node into codes, directly or by way of set members,
// and the loops below turn the codes into codings. A set takes the codes of its members alone,
// while a single member also brings its code's subcodes. If code 5 has subcodes 6 and 7, its
// member lists the codings of 5, 6 and 7, but the set adds only those of 5.
void ContextCommands::ShowCodeSetCodings(qint32 kind, qint32 id)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const ProjectQueries& queries = document->GetQueries();
    const WaitCursor wait;
    QList<qint32> codes;
    QString title;
    // Used for a code and for a set member, whose code is looked up first. The title is therefore
    // the code's name in both cases. A code of 0 or less adds nothing and leaves the title empty.
    const auto withSubcodes = [&](qint32 code) {
        if (code <= 0)
            return;
        codes.append(code);
        queries.CollectSubcodes(code, codes);
        title = Titled(queries, CodeContextText::Code, ObjectKind::Codes, code);
    };
    // Filled for the sets' root and for a single set; it stays empty for the other kinds, and the
    // loop after the switch then adds nothing.
    QList<qint32> members;
    switch (kind) {
    case ObjectKind::CodeSystemRoot:
        codes = queries.Keys(ObjectKind::Codes);
        title = LoadString(CodeContextText::AllCodes);
        break;
    case ObjectKind::Codes: withSubcodes(id); break;
    case ObjectKind::CodeSetMembers: withSubcodes(queries.GetCodeSetMemberCode(id)); break;
    case ObjectKind::CodeSetsRoot:
        members = queries.Keys(ObjectKind::CodeSetMembers);
        break;
    case ObjectKind::CodeSets:
        members = queries.KeysByParent(ObjectKind::CodeSetMembers, ObjectKind::CodeSets, id);
        title = Titled(queries, CodeContextText::CodeSet, ObjectKind::CodeSets, id);
        break;
    // A node kind that stands for no codes opens no list at all, unlike a code without codings,
    // which opens an empty one.
    default: return;
    }
    for (const qint32 member : std::as_const(members))
        if (const qint32 code = queries.GetCodeSetMemberCode(member))
            codes.append(code);
    // Each code once; codings whose code is gone are left out.
    QList<qint32> codings;
    // The same code can come from several sets: codes 5, 8, 5 give the codings of 5, then those of
    // 8, and the second 5 is passed over. Without this, the codings of 5 would be listed twice.
    // The list itself is kept for its order, which a set does not have.
    QSet<qint32> seen;
    for (const qint32 code : std::as_const(codes)) {
        if (seen.contains(code))
            continue;
        seen.insert(code);
        codings += queries.KeysByParent(ObjectKind::Codings, ObjectKind::Codes, code);
    }
    // Sent even when no coding was found. The kind and id are those of the node asked, not those
    // of the codes behind it, so a set member remains the origin of its list.
    emit ObjectListRequested(ObjectKind::Codings, kind, id, codings, title);
}
