// The context commands of codes, codings and the retrieved segments: the
// part of the dispatcher that RunContextCommand hands on.

#include "app/mainframe.h"
#include "foundation/sharedtexts.h"

#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/retrievalrequests.h"
#include "browser/framebrowser.h"
#include "browser/textcoderwindow.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/objtreectrl.h"
#include "retrieval/segmentsctrl.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "ui/dialogtext.h"
#include "ui/numberentrydlg.h"
#include "ui/richtextinputdlg.h"

#include <QSet>

#include <algorithm>

namespace {

namespace CodeContextText {
constexpr int Code = SharedText::Code;
constexpr int AllCodes = 204008;
constexpr int AllDocumentSets = SharedText::AllDocumentSets;
constexpr int AllObjects = SharedText::AllObjects;
constexpr int Weight = SharedText::Weight;
constexpr int CopyingCodings = SharedText::CopyingCodings;
constexpr int MoveQuestion = 204000;
constexpr int DeleteVariableButton = 204001;
constexpr int DeleteVariableQuestion = 204002;
constexpr int Subcodes = 204003;
constexpr int CodeSet = 204004;
constexpr int AliasTitle = 204006;
constexpr int CommentTitle = 204007;
}  // namespace CodeContextText

// Upper end of the range into which a stored weight is brought before the entry dialog shows it: a
// stored 250 opens as 100, a stored -5 as 0.
constexpr qint32 kMaxWeight = 100;

}  // namespace

// Works on m_contextTarget, the node or row whose menu was opened. The switch goes by command id
// alone, so a case that needs a certain kind of node or an existing row checks that itself. An id
// without a case does nothing.
void CMainFrame::RunCodeContextCommand(CKorDoc& document, int id)
{
    // target refers to the member itself, while item is a copy of its key. A case that opens a
    // modal dialog therefore goes on with the key it started from.
    ContextTarget& target = m_contextTarget;
    const qint32 item = target.item;
    const TopicDatabase& db = document.GetDatabase();
    // Builds a list title from a label and the object's name, for example "Label: Name". The topic
    // must be the one the key belongs to, since the same number can be a key in several tables.
    const auto titled = [&](int textId, qint32 topic, qint32 key) {
        return LoadString(textId) + QStringLiteral(": ") + db.FormatRowDisplay(topic, key, false);
    };
    // Tells whether a remembered key still stands for a row. Keys start above 0, the table itself
    // may be missing, and the row can have been deleted since the key was taken.
    const auto hasRow = [&](qint32 topic, qint32 key) {
        const TopicTable* table = db.GetTable(topic);
        return key > 0 && table && table->HasKey(key);
    };
    const auto retrack = [this] {
        if (m_browserAccess)
            m_browserAccess->RetrackStripe();
    };
    // A reference to the document's own record: the sort and filter cases below write straight
    // into it, so the change must come before rerun() is called.
    OptionsRecord& settings = document.GetRetrievalSettings();
    const auto rerun = [this] {
        m_retrievalRequests->RerunRetrieval();
        UpdateStatusBar();
    };
    // The memos of the codes of code-set members, each once.
    const auto memosOfMembers = [&](const QList<qint32>& members) {
        // The list keeps the order in which memos are first met and the set answers whether one is
        // already there. Members whose codes have the memos 4, 7 and 7, 9 give 4, 7, 9.
        QList<qint32> memos;
        QSet<qint32> seen;
        for (const qint32 member : members) {
            QList<qint32> more;
            // A code-set member is a row of its own that points to a code, so its key must be
            // turned into the code's key before memos can be looked up.
            document.CollectMemosOfCode(document.GetCodeSetMemberCode(member), more);
            for (const qint32 memo : std::as_const(more))
                if (!seen.contains(memo)) {
                    seen.insert(memo);
                    memos.append(memo);
                }
        }
        return memos;
    };

    switch (id) {
    // ---- codings and media marks
    case ID_OBJ_CODING_WEIGHT: {
        // The kind is checked as well as the row: a key taken from another kind of node could by
        // chance exist among the codings too.
        if (target.kind == NodeKind::Coding && hasRow(TopicId::Codings, item)) {
            const qint32 stored = db.GetIntValue(TopicId::Codings, item, CodingField::Weight);
            NumberEntryDlg dialog(std::clamp(stored, 0, kMaxWeight), 0, this);
            dialog.setWindowTitle(LoadString(CodeContextText::Weight));
            // A null point means that no click position is known; the dialog then keeps its
            // default place.
            if (!target.point.isNull())
                dialog.move(target.point);
            if (dialog.exec() == QDialog::Accepted)
                document.SetCodingWeight(item, dialog.Value());
        }
        // Runs after the dialog whether it was accepted or cancelled, and also when the target was
        // no coding.
        retrack();
        break;
    }
    case ID_OBJ_CODING_COMMENT: {
        // Codings and media marks both carry a comment, each in its own table. Another kind of
        // node gives topic 0, which ends the command on the next check.
        const qint32 topic = target.kind == NodeKind::Coding      ? TopicId::Codings
                             : target.kind == NodeKind::MediaMark ? TopicId::MediaMarks
                                                                  : 0;
        if (topic == 0 || !hasRow(topic, item))
            break;
        // The comment has a separate field constant for each of the two topics. The casts give
        // both branches of the choice the same type.
        const QString stored = rowfields::TextOfKey(
            db, topic, item,
            topic == TopicId::Codings ? qint32(CodingField::Comment) : qint32(MediaMarkField::Comment));
        CRichTextInputDlg2 dialog(this);
        dialog.SetTitle(LoadString(CodeContextText::CommentTitle));
        dialog.SetText(stored);
        // The text is cut to the dialog's maximum length before it is stored. Accepting an
        // unchanged text writes it again, unlike the alias command below.
        if (dialog.exec() == QDialog::Accepted)
            document.ReplaceComment(topic, item, dialog.Text().left(CRichTextInputDlg::kMaxLength));
        break;
    }
    case ID_OBJ_CODING_SHOWCODE:
        if (item > 0) {
            // A code of 0 means the coding or its code was not found, and nothing is selected
            // then.
            if (const qint32 code = db.GetIntValue(TopicId::Codings, item, CodingField::Code))
                document.GetRegistry().SelectObject(TopicId::Codes, code, 1);
        }
        retrack();
        break;
    case ID_OBJ_CODING_RECODE:
        // Only the stripe margin knows which selection the coding should take.
        if (target.kind == NodeKind::Coding && target.sender == PaneControlId::CodingStripe)
            RecodeFromSelection(item);
        break;

    // ---- codes
    case ID_OBJ_CODESYS_CODINGS: ShowCodeSetCodings(NodeKind::CodeSystemRoot, 0); break;
    case ID_OBJ_CODESYS_SAVE: {
        // The activated codes, as the list that activates them again reads it.
        const QString path = PromptForFile(QString(), ProjectFileType::SaveCodeList);
        // An empty path means that no file was chosen, so nothing is exported.
        if (!path.isEmpty())
            document.ExportActivatedCodeNames(path);
        break;
    }
    case ID_OBJ_CODESYS_OPEN: ActivateCodesFromListFile(); break;
    case ID_TEXTGROUPS_EXCELIMP: ImportCodedSegmentTables(); break;
    case ID_CODES_EXCELIMP: ImportCodeList(); break;
    // These three menus share one handler; the kind of the target decides whether item is read as
    // a code, a code-set member or a code set.
    case ID_OBJ_WORD_CODINGS:
    case ID_OBJ_CODESETS_CODINGS:
    case ID_OBJ_CODESET_CODINGS: ShowCodeSetCodings(target.kind, item); break;
    case ID_OBJ_WORD_CODESCOPY:
    case ID_OBJ_WORD_CODESMOVE:
        if (item > 0) {
            m_contextClipboard.codingsSource = item;
            // Copy and move differ in this flag alone. Source and flag are kept in the frame's
            // clipboard, from which InsertRememberedCodings works later, and are handed to the
            // document as well.
            m_contextClipboard.codingsCopy = id == ID_OBJ_WORD_CODESCOPY;
            document.SetPendingCodings(item, id == ID_OBJ_WORD_CODESCOPY);
        }
        break;
    case ID_OBJ_WORD_CODESINSERT: InsertRememberedCodings(document, item); break;
    case ID_OBJ_WORD_COPY:
        // Just the key is remembered. The subtree is read when it is inserted, so changes made to
        // it in between are part of the copy.
        if (item > 0)
            m_contextClipboard.copiedCode = item;
        break;
    case ID_OBJ_WORD_INSERT: {
        const qint32 source = m_contextClipboard.copiedCode;
        // This covers both cases: no code was copied yet, so the source is 0, or the copied code
        // has been deleted in the meantime.
        if (!hasRow(TopicId::Codes, source))
            break;
        BeginWait();
        // On the code-system root the new parent is 0 and item is ignored; elsewhere the copy goes
        // below item. The remembered source is kept, so the same subtree can be inserted again.
        document.CopyCodeSubtree(source, target.kind == NodeKind::CodeSystemRoot ? 0 : item, true);
        EndWait();
        if (m_codeTree)
            m_codeTree->UpdateAllItems();
        break;
    }
    case ID_OBJ_WORD_EDITALIAS: {
        if (!hasRow(TopicId::Codes, item))
            break;
        const QString alias = document.GetCodeAlias(item);
        CRichTextInputDlg2 dialog(this);
        dialog.SetTitle(LoadString(CodeContextText::AliasTitle));
        dialog.SetText(alias);
        // An unchanged alias is not written, so accepting the dialog without an edit leaves the
        // document alone.
        if (dialog.exec() == QDialog::Accepted && dialog.Text() != alias)
            document.SetCodeAlias(item, dialog.Text());
        break;
    }
    case ID_OBJ_WORD_VAR_DELETE: {
        if (!hasRow(TopicId::Codes, item))
            break;
        // Uses the two-text form of the question, because the confirming button needs another
        // caption than the usual one for deletions.
        if (!AskDeleteConfirmation(CodeContextText::DeleteVariableQuestion, CodeContextText::DeleteVariableButton))
            break;
        document.ClearCodeLinks(item, false);
        break;
    }
    case ID_OBJ_WORD_VAR_MAKE:
        // The variable is created as part of this condition. A result of 0 means there is none,
        // and the document list is not opened.
        if (hasRow(TopicId::Codes, item) && document.CreateCodeVariable(item, false) != 0) {
            QList<qint32> documents;
            db.GetAllKeys(TopicId::Documents, documents);
            m_listWindows->ShowObjectList(CListWindows::Variables, TopicId::Documents, 0, 0, documents,
                                          LoadString(CodeContextText::AllObjects));
        }
        break;
    case ID_OBJ_WORD_SUBCODES: {
        QList<qint32> codes;
        // The topic is kept for the title: a code set is named from the code sets, a code from the
        // codes. The rows listed are codes in both cases.
        qint32 topic = TopicId::Codes;
        if (target.kind == NodeKind::CodeSet) {
            topic = TopicId::CodeSets;
            QList<qint32> members;
            db.FindKeysByParent(TopicId::CodeSetMembers, TopicId::CodeSets, item, members);
            for (const qint32 member : std::as_const(members))
                if (const qint32 code = document.GetCodeSetMemberCode(member))
                    codes.append(code);
        } else if (hasRow(TopicId::Codes, item)) {
            // The code itself heads the list, followed by its children: code 5 with the children 8
            // and 9 lists 5, 8, 9.
            codes.append(item);
            QList<qint32> children;
            document.GetChildCodes(item, children);
            codes += children;
        }
        // Checks the key and not whether codes were found, so a code set without members opens an
        // empty list.
        if (item > 0)
            m_listWindows->ShowObjectList(CListWindows::Codes, TopicId::Codes, NodeKind::Code, item, codes,
                                          titled(CodeContextText::Subcodes, topic, item));
        break;
    }

    // ---- code sets
    case ID_OBJ_CODESETS_MEMOS: {
        QList<qint32> members;
        db.GetAllKeys(TopicId::CodeSetMembers, members);
        m_listWindows->ShowObjectList(CListWindows::Memos, TopicId::Memos, NodeKind::Code, 0, memosOfMembers(members),
                                      LoadString(CodeContextText::AllDocumentSets));
        break;
    }
    case ID_OBJ_CODESET_MEMOS:
        if (hasRow(TopicId::CodeSets, item)) {
            QList<qint32> members;
            db.FindKeysByParent(TopicId::CodeSetMembers, TopicId::CodeSets, item, members);
            m_listWindows->ShowObjectList(CListWindows::Memos, TopicId::Memos, NodeKind::Code, item,
                                          memosOfMembers(members),
                                          titled(CodeContextText::CodeSet, TopicId::CodeSets, item));
        }
        break;
    case ID_OBJ_CODESETS_NEW:
        // A code set needs codes to choose from, so none is made in a project without codes. The
        // notice goes out only when the set was really made.
        if (db.GetRowCount(TopicId::Codes) > 0 && document.NewCodeSet(QString()))
            document.GetRegistry().NotifyChange(NodeKind::CodeSetsRoot, 0);
        break;

    // ---- retrieved segments
    case ID_OBJ_SEGMENTS_SORT_1:
    case ID_OBJ_SEGMENTS_SORT_2:
    case ID_OBJ_SEGMENTS_SORT_3:
        // The order is derived from the id: the first command gives 1, the second 2, the third 3.
        // This needs the three ids to be consecutive. Choosing the current order again does not
        // rerun the retrieval.
        if (settings.sortOrder != id - ID_OBJ_SEGMENTS_SORT_1 + 1) {
            settings.sortOrder = id - ID_OBJ_SEGMENTS_SORT_1 + 1;
            rerun();
        }
        break;
    case ID_OBJ_SEGMENTS_SUBWORDS:
        settings.l4 = !settings.l4;
        rerun();
        break;
    case ID_OBJ_SEGMENTS_WEIGHT:
        settings.weightFilter = !settings.weightFilter;
        rerun();
        break;
    case ID_OBJ_SEGMENTS_WEIGHT_EDIT: EditWeightRange(); break;
    case ID_OBJ_SEGMENTS_CODINGS: {
        QList<qint32> codings;
        // Without a segments pane the list opens empty.
        if (m_segments)
            m_segments->GetSegmentIds(codings);
        m_listWindows->ShowObjectList(CListWindows::Codings, TopicId::Codings, NodeKind::EmptyStrip, 0, codings,
                                      LoadString(AppText::RetrievedSegments));
        break;
    }
    default: break;
    }
}

// Puts the codings remembered by the copy or move command on the given code. It relies on the
// clipboard set there and does nothing without a source or when the target code no longer exists.
void CMainFrame::InsertRememberedCodings(CKorDoc& document, qint32 code)
{
    ContextClipboard& clipboard = m_contextClipboard;
    const TopicTable* codes = document.GetDatabase().GetTable(TopicId::Codes);
    if (code <= 0 || !clipboard.codingsSource || !codes || !codes->HasKey(code))
        return;
    if (!clipboard.codingsCopy) {
        // Moving empties the former code: asked whatever the delete option says.
        ConfirmPrompt prompt;
        prompt.point = m_contextTarget.point;
        prompt.okText = LoadString(DialogText::Ok);
        prompt.cancelText = LoadString(DialogText::Cancel);
        prompt.message = LoadString(CodeContextText::MoveQuestion);
        // Declining leaves the clipboard as it was, so the move can still be made to another code.
        if (!AskConfirm(prompt))
            return;
    }
    // Source and mode are handed over again right before the paste, so that the document works
    // with what the frame's clipboard holds now.
    document.SetPendingCodings(clipboard.codingsSource, clipboard.codingsCopy);
    ShowWaitWindow(LoadString(CodeContextText::CopyingCodings).arg(0));
    const qint32 moved = document.PastePendingCodings(code);
    CloseWaitWindow();
    // The source is forgotten after a successful paste, for a copy as well as for a move. If
    // nothing was pasted it stays, and the command can be tried elsewhere.
    if (moved)
        clipboard.codingsSource = 0;
    UpdateStatusBar();
}

// Gives an existing coding the segment now selected in the browser and keeps its code. The record
// is built as if for a new coding and then given the old key.
void CMainFrame::RecodeFromSelection(qint32 coding)
{
    CKorDoc* document = GetDocument();
    if (!document || coding <= 0)
        return;
    const qint32 code = document->GetDatabase().GetIntValue(TopicId::Codings, coding, CodingField::Code);
    const WaitCursor wait;
    CodingRecord record;
    if (code <= 0 || !BuildBrowserCoding(code, 0, record))
        return;
    // This turns the new record into an update: without the key of the existing coding,
    // UpdateCodingSegment would not know which row to change.
    record.ID = coding;
    if (document->UpdateCodingSegment(record))
        m_retrievalRequests->RerunRetrieval();
    UpdateStatusBar();
}

// Lists the codings of a node of the code side in three steps: find the codes or set members, turn
// members into codes, then gather the codings of the codes. kind tells in which table id is a key.
void CMainFrame::ShowCodeSetCodings(qint32 kind, qint32 id)
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    const TopicDatabase& db = document->GetDatabase();
    const WaitCursor wait;
    QList<qint32> codes;
    QString title;
    const auto withSubcodes = [&](qint32 code) {
        if (code <= 0)
            return;
        codes.append(code);
        document->CollectSubcodes(code, codes);
        title =
            LoadString(CodeContextText::Code) + QStringLiteral(": ") + db.FormatRowDisplay(TopicId::Codes, code, false);
    };
    QList<qint32> members;
    // A case fills either codes directly or members, which the loop below resolves. Another kind
    // returns before a list is opened.
    switch (kind) {
    case NodeKind::CodeSystemRoot:
        db.GetAllKeys(TopicId::Codes, codes);
        title = LoadString(CodeContextText::AllCodes);
        break;
    case NodeKind::Code: withSubcodes(id); break;
    case NodeKind::CodeSetMember: withSubcodes(document->GetCodeSetMemberCode(id)); break;
    case NodeKind::CodeSetsRoot:
        db.GetAllKeys(TopicId::CodeSetMembers, members);
        break;
    case NodeKind::CodeSet:
        db.FindKeysByParent(TopicId::CodeSetMembers, TopicId::CodeSets, id, members);
        title = LoadString(CodeContextText::CodeSet) + QStringLiteral(": ") +
                db.FormatRowDisplay(TopicId::CodeSets, id, false);
        break;
    default: return;
    }
    for (const qint32 member : std::as_const(members))
        if (const qint32 code = document->GetCodeSetMemberCode(member))
            codes.append(code);
    // Each code once; codings whose code is gone are left out.
    QList<qint32> codings;
    QSet<qint32> seen;
    for (const qint32 code : std::as_const(codes)) {
        // The same code can arrive more than once, for example as a member of two sets. For the
        // codes 5, 8, 5 the codings are looked up for 5 and 8 once each.
        if (seen.contains(code))
            continue;
        seen.insert(code);
        QList<qint32> more;
        db.FindKeysByParent(TopicId::Codings, TopicId::Codes, code, more);
        codings += more;
    }
    m_listWindows->ShowObjectList(CListWindows::Codings, TopicId::Codings, kind, id, codings, title);
}
