// The context commands of the project panes: one dispatcher for the block,
// and the procedures many of its commands share.

#include "app/mainframe.h"
#include "foundation/sharedtexts.h"

#include "app/appids.h"
#include "app/conditioncommands.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/retrievalrequests.h"
#include "app/wordfreqcommands.h"
#include "browser/browserids.h"
#include "browser/framebrowser.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "foundation/commandids.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/idtreemodel.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "ui/dialogtext.h"

#include <QSet>
#include <QTreeView>

#include <algorithm>

namespace {

namespace ContextText {
constexpr int DeleteButton = 57674;
constexpr int AllDocuments = SharedText::AllDocuments;
constexpr int DocumentGroup = SharedText::DocumentGroup;
constexpr int Document = SharedText::Document;
constexpr int AllDocumentSets = SharedText::AllDocumentSets;
constexpr int DocumentSet = SharedText::DocumentSet;
constexpr int Code = SharedText::Code;
constexpr int CodeMemos = 57719;
constexpr int DeleteGroup = 102355;
constexpr int DeleteDocument = 102356;
constexpr int DeleteCodings = 102354;
constexpr int DeleteCode = 102357;
constexpr int DeleteSet = 102358;
constexpr int DeleteCodeSet = 102359;
constexpr int DeleteSetMember = 102360;
constexpr int DeleteCodeSetMember = 102361;
}  // namespace ContextText

/// The commands the dispatcher carries out. Ids of the block it does not
/// name are left to the panes' own handlers, or stay disabled.
constexpr int kCarriedOut[] = {
    ID_OBJ_TEXTGROUPS_NEW,
    ID_OBJ_TEXTGROUPS_CODINGS,
    ID_OBJ_TEXTGROUPS_MEMOS,
    ID_OBJ_TEXTGROUPS_TEXTS,
    ID_OBJ_SORT,
    ID_OBJ_TEXTGROUPS_DEACTIVATE,
    ID_OBJ_TEXTGROUPS_ACTIVATE,
    ID_OBJ_TEXTGROUP_CODINGS,
    ID_OBJ_TEXTGROUP_DEACTIVATE,
    ID_OBJ_TEXTGROUP_MEMOS,
    ID_OBJ_TEXTGROUP_TEXTS,
    ID_OBJ_TEXTGROUP_ACTIVATE,
    ID_OBJ_TEXTGROUP_DELETE,
    ID_OBJ_TEXTGROUP_RENAME,
    ID_OBJ_TEXT_ACTIVATE,
    ID_OBJ_TEXT_CODINGS,
    ID_OBJ_TEXT_MEMOS,
    ID_OBJ_TEXT_TEXTS,
    ID_OBJ_TEXT_OPEN,
    ID_OBJ_TEXT_DELETE,
    ID_OBJ_TEXT_RENAME,
    ID_OBJ_SETS_NEW,
    ID_OBJ_SETS_ACTIVATE,
    ID_OBJ_SETS_DEACTIVATE,
    ID_OBJ_SETS_CODINGS,
    ID_OBJ_SETS_MEMOS,
    ID_OBJ_SETS_TEXTS,
    ID_OBJ_SET_ACTIVATE,
    ID_OBJ_SET_DEACTIVATE,
    ID_OBJ_SET_DELETE,
    ID_OBJ_SET_CODINGS,
    ID_OBJ_SET_MEMOS,
    ID_OBJ_SET_TEXTS,
    ID_OBJ_SET_RENAME,
    ID_OBJ_TEXTLINK_ACTIVATE,
    ID_OBJ_TEXTLINK_DELETE,
    ID_OBJ_TEXTLINK_CODINGS,
    ID_OBJ_TEXTLINK_MEMOS,
    ID_OBJ_TEXTLINK_TEXTS,
    ID_OBJ_CODESYS_ACTIVATE,
    ID_OBJ_CODESYS_DEACTIVATE,
    ID_OBJ_CODESYS_MEMOS,
    ID_OBJ_CODESYS_NEW,
    ID_OBJ_WORD_CODE,
    ID_OBJ_WORD_MEMOS,
    ID_OBJ_WORD_DELETE,
    ID_OBJ_WORD_NEW,
    ID_OBJ_CODING_DELETE,
    ID_OBJ_WORD_RENAME,
    ID_OBJ_WORD_ACTIVATE,
    ID_OBJ_WORD_IMAGE_0,
    ID_OBJ_TEXTGROUPS_INVERT,
    ID_OBJ_CODESYS_INVERT,
    ID_OBJ_TEXT_SETCOLOR,
    ID_OBJ_CODESETS_ACTIVATE,
    ID_OBJ_CODESETS_DEACTIVATE,
    ID_OBJ_CODESET_ACTIVATE,
    ID_OBJ_CODESET_DEACTIVATE,
    ID_OBJ_CODESET_DELETE,
    ID_OBJ_CODESET_RENAME,
    ID_OBJ_CODESETLINK_DELETE,
    ID_OBJ_SORTUP,
    ID_OBJ_TEXTLINK_OPEN,
    ID_OBJ_TEXT_OPENTAB,
    ID_OBJ_ACTIVATE_LOGIK,
    ID_OBJ_ACTIVATECODES_LOGIK,
    ID_OBJ_TEXT_EXPORT,
    ID_OBJ_TEXT_IMPORT,
    ID_OBJ_CODESYS_EXPORT,
    ID_OBJ_CODESYS_IMPORT,
    ID_OBJ_TEXTGROUP_EXPORT,
    ID_OBJ_TEXTGROUP_IMPORT,
    ID_OBJ_TEXTGROUPS_IMPORT,
    ID_OBJ_TEXTGROUPS_EXPORT,
    ID_OBJ_TEXT_GEOLINKS,
    ID_TEXT_EXTLINK1,
    ID_TEXT_EXTLINK2,
    ID_TEXT_EXTLINK3,
    ID_OBJ_WORD_2MODELER,
    ID_OBJ_CODING_2MODELER,
    ID_OBJ_MEMO_2MODELER,
    ID_OBJ_SET_2MODELER,
    ID_OBJ_TEXT_2MODELER,
    ID_OBJ_TEXTGROUP_2MODELER,
    ID_OBJ_CODESYS_CODINGS,
    ID_OBJ_CODESYS_SAVE,
    ID_OBJ_WORD_CODINGS,
    ID_OBJ_WORD_EDITALIAS,
    ID_OBJ_WORD_CODESCOPY,
    ID_OBJ_WORD_CODESMOVE,
    ID_OBJ_WORD_CODESINSERT,
    ID_OBJ_CODING_WEIGHT,
    ID_OBJ_CODING_SHOWCODE,
    ID_OBJ_SEGMENTS_SORT_1,
    ID_OBJ_SEGMENTS_SORT_2,
    ID_OBJ_SEGMENTS_SORT_3,
    ID_OBJ_SEGMENTS_SUBWORDS,
    ID_OBJ_SEGMENTS_WEIGHT,
    ID_OBJ_SEGMENTS_WEIGHT_EDIT,
    ID_OBJ_SEGMENTS_CODINGS,
    ID_OBJ_WORD_VAR_DELETE,
    ID_OBJ_WORD_VAR_MAKE,
    ID_OBJ_WORD_COPY,
    ID_OBJ_WORD_INSERT,
    ID_OBJ_CODING_COMMENT,
    ID_OBJ_CODESETS_CODINGS,
    ID_OBJ_CODESETS_MEMOS,
    ID_OBJ_CODESETS_NEW,
    ID_OBJ_CODESET_CODINGS,
    ID_OBJ_CODESET_MEMOS,
    ID_OBJ_CODING_RECODE,
    ID_OBJ_WORD_SUBCODES,
    ID_OBJ_TEXT_MEMO,
    ID_OBJ_WORD_MEMO,
    ID_OBJ_MEMO_DELETE,
    ID_OBJ_MEMO_OPEN,
    ID_OBJ_SET_MEMO,
    ID_OBJ_TEXTLINK_MEMO,
    ID_OBJ_TEXTGROUP_MEMO,
    ID_OBJ_PROJECT_MEMO,
    ID_OBJ_MEMO_NEW,
    ID_OBJ_MEMO_INSERT,
    ID_OBJ_LINK_DELETE,
    ID_TEXTGROUPS_EXCELIMP,
    ID_CODES_EXCELIMP,
    ID_OBJ_CODESYS_OPEN,
    ID_QNT_EDITWORD,
    ID_QNT_CODE,
    ID_QNT_INDEXTOOL,
    ID_WORD_CROSSTABS,
    ID_OBJ_TEXTGROUP_NEW,
    ID_NEW_MEDIATEXT,
};

bool IsCarriedOut(int id)
{
    return std::find(std::begin(kCarriedOut), std::end(kCarriedOut), id) != std::end(kCarriedOut);
}

/// Menus of code sets reuse the ids of document sets and codes.
int RemapForKind(int id, qint32 kind)
{
    struct Remap {
        qint32 kind;
        int from;
        int to;
    };
    static constexpr Remap kRemaps[] = {
        {NodeKind::CodeSetsRoot, ID_OBJ_SETS_NEW, ID_OBJ_CODESETS_NEW},
        {NodeKind::CodeSetsRoot, ID_OBJ_SETS_ACTIVATE, ID_OBJ_CODESETS_ACTIVATE},
        {NodeKind::CodeSetsRoot, ID_OBJ_SETS_DEACTIVATE, ID_OBJ_CODESETS_DEACTIVATE},
        {NodeKind::CodeSetsRoot, ID_OBJ_SETS_CODINGS, ID_OBJ_CODESETS_CODINGS},
        {NodeKind::CodeSetsRoot, ID_OBJ_SETS_MEMOS, ID_OBJ_CODESETS_MEMOS},
        {NodeKind::CodeSet, ID_OBJ_SET_ACTIVATE, ID_OBJ_CODESET_ACTIVATE},
        {NodeKind::CodeSet, ID_OBJ_SET_DEACTIVATE, ID_OBJ_CODESET_DEACTIVATE},
        {NodeKind::CodeSet, ID_OBJ_SET_DELETE, ID_OBJ_CODESET_DELETE},
        {NodeKind::CodeSet, ID_OBJ_SET_CODINGS, ID_OBJ_CODESET_CODINGS},
        {NodeKind::CodeSet, ID_OBJ_SET_MEMOS, ID_OBJ_CODESET_MEMOS},
        {NodeKind::CodeSet, ID_OBJ_SET_RENAME, ID_OBJ_CODESET_RENAME},
        {NodeKind::CodeSetMember, ID_OBJ_WORD_DELETE, ID_OBJ_CODESETLINK_DELETE},
    };
    for (const Remap& remap : kRemaps)
        if (remap.kind == kind && remap.from == id)
            return remap.to;
    return id;
}

bool IsCodeCommand(int id)
{
    switch (id) {
        case ID_OBJ_WORD_CODE:
        case ID_OBJ_WORD_MEMOS:
        case ID_OBJ_WORD_MEMO:
        case ID_OBJ_WORD_ACTIVATE:
        case ID_OBJ_WORD_IMAGE_0:
        case ID_OBJ_WORD_INTERSECTION:
        case ID_OBJ_WORD_VAR_DELETE:
        case ID_OBJ_WORD_VAR_MAKE:
        case ID_OBJ_WORD_2MODELER:
        case ID_WORD_CODE2TOOLBAR:
            return true;
        default:
            return false;
    }
}

void AppendUnique(QList<qint32>& keys, QSet<qint32>& seen, const QList<qint32>& more)
{
    for (const qint32 key : more)
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
}

}  // namespace

bool CMainFrame::IsContextCommand(int id)
{
    // A document's outside links act on the context item as well.
    return (id >= ContextCommandRange::First && id <= ContextCommandRange::Last) ||
           (id >= ID_TEXT_EXTLINK1 && id <= ID_TEXT_EXTLINK3);
}

bool CMainFrame::OnUpdateContextCommand(CCmdUI& ui)
{
    if (!IsContextCommand(ui.id))
        return false;
    const int id = RemapForKind(ui.id, m_contextTarget.kind);
    if (!IsCarriedOut(id))
        return false;   // a pane's own handler may know it; else it stays disabled
    CKorDoc* document = GetDocument();
    ui.Enable(document != nullptr);
    if (!document)
        return true;
    // The retrieved segments' menu shows the settings it switches.
    const OptionsRecord& settings = document->GetRetrievalSettings();
    switch (id) {
    case ID_OBJ_SEGMENTS_SORT_1:
    case ID_OBJ_SEGMENTS_SORT_2:
    case ID_OBJ_SEGMENTS_SORT_3: ui.SetCheck(settings.sortOrder == id - ID_OBJ_SEGMENTS_SORT_1 + 1); break;
    case ID_OBJ_SEGMENTS_SUBWORDS: ui.SetCheck(settings.l4); break;
    case ID_OBJ_SEGMENTS_WEIGHT: ui.SetCheck(settings.weightFilter); break;
    case ID_OBJ_MEMO_NEW: {
        // A memo margin offers a memo only where it can place one.
        qint32 shown = 0, position = 0, paragraph = 0;
        if (m_contextTarget.sender == BrowserControl::MemoMargin)
            ui.Enable(ContextMemoPlace(shown, position, paragraph));
        break;
    }
    default: break;
    }
    return true;
}

bool CMainFrame::OnContextCommand(int id)
{
    if (!IsContextCommand(id))
        return false;
    CKorDoc* document = GetDocument();
    if (!document)
        return IsCarriedOut(RemapForKind(id, m_contextTarget.kind));
    ContextTarget& target = m_contextTarget;
    if (id != ID_OBJ_SORT && id != ID_OBJ_SORTUP)
        id = RemapForKind(id, target.kind);
    if (!IsCarriedOut(id))
        return false;
    if (IsCodeCommand(id) && target.kind == NodeKind::CodeSetMember) {
        target.kind = NodeKind::Code;
        target.item = document->GetCodeSetMemberCode(target.item);
    }
    RunContextCommand(*document, id);
    // A target serves one command.
    target.Reset();
    return true;
}

void CMainFrame::RunContextCommand(CKorDoc& document, int id)
{
    const ContextTarget& target = m_contextTarget;
    const qint32 item = target.item;
    const TopicDatabase& db = document.GetDatabase();
    const auto display = [&](qint32 topic, qint32 key) { return db.FormatRowDisplay(topic, key, false); };
    const auto titled = [&](int textId, qint32 topic, qint32 key) {
        return LoadString(textId) + QStringLiteral(": ") + display(topic, key);
    };
    const auto children = [&](qint32 topic, qint32 parentTopic, qint32 parent) {
        QList<qint32> keys;
        db.FindKeysByParent(topic, parentTopic, parent, keys);
        return keys;
    };
    const auto allKeys = [&](qint32 topic) {
        QList<qint32> keys;
        db.GetAllKeys(topic, keys);
        return keys;
    };
    // The documents of a scope, each once, in order.
    const auto documentsOf = [&](qint32 kind, qint32 key) {
        QList<qint32> documents;
        QSet<qint32> seen;
        switch (kind) {
        case NodeKind::DocumentsRoot: documents = allKeys(TopicId::Documents); break;
        case NodeKind::DocumentGroup: documents = children(TopicId::Documents, TopicId::DocumentGroups, key); break;
        case NodeKind::DocumentSetsRoot:
        case NodeKind::DocumentSet: {
            const QList<qint32> members = kind == NodeKind::DocumentSet
                                              ? children(TopicId::DocumentSetMembers, TopicId::DocumentSets, key)
                                              : allKeys(TopicId::DocumentSetMembers);
            for (const qint32 member : members)
                if (const qint32 doc = document.GetSetMemberDocument(member))
                    AppendUnique(documents, seen, {doc});
            break;
        }
        case NodeKind::Document:
            if (db.GetTable(TopicId::Documents) && db.GetTable(TopicId::Documents)->HasKey(key))
                documents = {key};
            break;
        case NodeKind::SetMember:
            if (const qint32 doc = document.GetSetMemberDocument(key))
                documents = {doc};
            break;
        default: break;
        }
        return documents;
    };
    const auto codingsOf = [&](const QList<qint32>& documents) {
        QList<qint32> codings;
        for (const qint32 doc : documents)
            codings += children(TopicId::Codings, TopicId::Documents, doc);
        return codings;
    };
    const auto memosOf = [&](const QList<qint32>& documents) {
        QList<qint32> memos;
        for (const qint32 doc : documents)
            memos += children(TopicId::Memos, TopicId::Documents, doc);
        return memos;
    };
    // The list commands of the document side share one shape: the scope's
    // codings, memos or documents.
    const auto showLists = [&](int which, qint32 kind, qint32 key, qint32 originKind, const QString& title) {
        const QList<qint32> documents = documentsOf(kind, key);
        switch (which) {
        case 0:
            m_listWindows->ShowObjectList(CListWindows::Codings, TopicId::Codings, originKind, key,
                                          codingsOf(documents), title);
            break;
        case 1:
            m_listWindows->ShowObjectList(CListWindows::Memos, TopicId::Memos, originKind, key, memosOf(documents),
                                          title);
            break;
        default:
            m_listWindows->ShowObjectList(CListWindows::Variables, TopicId::Documents, originKind, key, documents,
                                          title);
            break;
        }
    };
    const auto activation = [&](qint32 type, qint32 key, bool on) {
        BeginWait();
        document.SetItemActivation(type, key, on, false);
        EndWait();
        UpdateStatusBar();
    };
    const auto toggle = [&](qint32 type, qint32 key) { activation(type, key, !document.IsActivated(type, key)); };
    const auto refreshBrowser = [this] {
        if (m_browserAccess)
            m_browserAccess->Refresh();
    };
    const auto rename = [&](qint32 topic) {
        if (item > 0)
            document.BeginRename(topic, item);
    };
    const auto openDocument = [&](qint32 doc, OpenMode mode) {
        CommitBrowserEdits();
        if (doc > 0)
            document.SetOpenDocument(doc, mode);
    };

    switch (id) {
    // ---- any kind
    case ID_OBJ_SORT:
    case ID_OBJ_SORTUP:
        SortContextChildren(document, id == ID_OBJ_SORTUP ? 0 : 1);
        break;

    // ---- documents root
    case ID_OBJ_TEXTGROUPS_NEW: document.NewDocumentGroup(); break;
    case ID_OBJ_TEXTGROUPS_CODINGS:
        showLists(0, NodeKind::DocumentsRoot, 0, NodeKind::DocumentsRoot, LoadString(ContextText::AllDocuments));
        break;
    case ID_OBJ_TEXTGROUPS_MEMOS:
        showLists(1, NodeKind::DocumentsRoot, 0, NodeKind::DocumentsRoot, LoadString(ContextText::AllDocuments));
        break;
    case ID_OBJ_TEXTGROUPS_TEXTS:
        showLists(2, NodeKind::DocumentsRoot, 0, NodeKind::DocumentsRoot, LoadString(ContextText::AllDocuments));
        break;
    case ID_OBJ_TEXTGROUPS_DEACTIVATE: activation(NodeKind::DocumentsRoot, 0, false); break;
    case ID_OBJ_TEXTGROUPS_ACTIVATE: activation(NodeKind::DocumentsRoot, 0, true); break;
    case ID_OBJ_ACTIVATE_LOGIK: ActivateByVariables(*this, false); break;
    case ID_OBJ_TEXTGROUPS_INVERT:
        BeginWait();
        document.InvertDocumentActivation();
        EndWait();
        UpdateStatusBar();
        break;

    // ---- teamwork exchange
    case ID_OBJ_TEXT_EXPORT:
    case ID_OBJ_TEXTGROUP_EXPORT:
    case ID_OBJ_TEXTGROUPS_EXPORT:
        ExportCodingsToExchange(document, id);
        break;
    case ID_OBJ_TEXT_IMPORT:
    case ID_OBJ_TEXTGROUP_IMPORT:
    case ID_OBJ_TEXTGROUPS_IMPORT:
        ImportExchangeProject(document, id);
        break;
    case ID_OBJ_CODESYS_EXPORT: ExportCodeSystemToExchange(document); break;
    case ID_OBJ_CODESYS_IMPORT: ImportCodeSystemFromExchange(document); break;

    // ---- document group
    case ID_OBJ_TEXTGROUP_CODINGS:
    case ID_OBJ_TEXTGROUP_MEMOS:
    case ID_OBJ_TEXTGROUP_TEXTS:
        if (item > 0)
            showLists(id == ID_OBJ_TEXTGROUP_CODINGS ? 0
                      : id == ID_OBJ_TEXTGROUP_MEMOS ? 1
                                                     : 2,
                      NodeKind::DocumentGroup, item, NodeKind::DocumentGroup,
                      titled(ContextText::DocumentGroup, TopicId::DocumentGroups, item));
        break;
    case ID_OBJ_TEXTGROUP_DEACTIVATE: activation(NodeKind::DocumentGroup, item, false); break;
    case ID_OBJ_TEXTGROUP_NEW: {
        // A new empty document, shown and opened for writing at once.
        const qint32 made =
            document.NewDocument(target.kind == NodeKind::DocumentGroup ? item : 0, QString(), QByteArray(), QString());
        if (made) {
            CommitBrowserEdits();
            if (document.SetOpenDocument(made, OpenMode::ActiveTab))
                EnterEditMode();
        }
        break;
    }
    case ID_NEW_MEDIATEXT: NewMediaTranscript(target.kind == NodeKind::DocumentGroup ? item : 0); break;
    case ID_OBJ_TEXTGROUP_ACTIVATE: activation(NodeKind::DocumentGroup, item, true); break;
    case ID_OBJ_TEXTGROUP_DELETE:
        ConfirmedDelete(document, TopicId::DocumentGroups, item, ContextText::DeleteGroup);
        break;
    case ID_OBJ_TEXTGROUP_RENAME: rename(TopicId::DocumentGroups); break;

    // ---- document sets
    case ID_OBJ_SETS_NEW:
        if (db.GetRowCount(TopicId::Documents) > 0 && document.NewDocumentSet(QString()) && m_documentTree)
            m_documentTree->UpdateAllItems();
        break;
    case ID_OBJ_SETS_ACTIVATE: activation(NodeKind::DocumentSetsRoot, 0, true); break;
    case ID_OBJ_SETS_DEACTIVATE: activation(NodeKind::DocumentSetsRoot, 0, false); break;
    case ID_OBJ_SETS_CODINGS:
    case ID_OBJ_SETS_MEMOS:
    case ID_OBJ_SETS_TEXTS:
        showLists(id - ID_OBJ_SETS_CODINGS, NodeKind::DocumentSetsRoot, 0, NodeKind::DocumentSetsRoot,
                  LoadString(ContextText::AllDocumentSets));
        break;
    case ID_OBJ_SET_ACTIVATE: activation(NodeKind::DocumentSet, item, true); break;
    case ID_OBJ_SET_DEACTIVATE: activation(NodeKind::DocumentSet, item, false); break;
    case ID_OBJ_SET_DELETE:
        if (ConfirmedDelete(document, TopicId::DocumentSets, item, ContextText::DeleteSet, false))
            document.GetRegistry().NotifyChange(NodeKind::DocumentSetsRoot, 0);
        break;
    case ID_OBJ_SET_CODINGS:
    case ID_OBJ_SET_MEMOS:
    case ID_OBJ_SET_TEXTS:
        if (item > 0)
            showLists(id - ID_OBJ_SET_CODINGS, NodeKind::DocumentSet, item, NodeKind::DocumentSet,
                      titled(ContextText::DocumentSet, TopicId::DocumentSets, item));
        break;
    case ID_OBJ_SET_RENAME: rename(TopicId::DocumentSets); break;

    // ---- document and set member
    case ID_OBJ_TEXT_ACTIVATE: toggle(NodeKind::Document, item); break;
    case ID_OBJ_TEXT_CODINGS:
    case ID_OBJ_TEXT_MEMOS:
    case ID_OBJ_TEXT_TEXTS:
        if (item > 0)
            showLists(id - ID_OBJ_TEXT_CODINGS, NodeKind::Document, item, NodeKind::Document,
                      titled(ContextText::Document, TopicId::Documents, item));
        break;
    case ID_OBJ_TEXT_OPEN: openDocument(item, OpenMode::ActiveTab); break;
    case ID_OBJ_TEXT_DELETE:
        // Edits of the shown document are kept before it may go.
        if (item == document.GetShownDocument())
            CommitBrowserEdits();
        ConfirmedDelete(document, TopicId::Documents, item, ContextText::DeleteDocument);
        break;
    case ID_OBJ_TEXT_RENAME: rename(TopicId::Documents); break;
    case ID_OBJ_TEXT_SETCOLOR: ColourDocument(); break;
    case ID_OBJ_TEXT_GEOLINKS: {
        // The links of the group's, set member's or document's documents.
        const bool group = target.kind == NodeKind::DocumentGroup;
        const QList<qint32> documents = documentsOf(group ? NodeKind::DocumentGroup : target.kind, item);
        const qint32 first = documents.value(0);
        if (group) {
            document.ClearListTopic(TopicId::MapLinks);
            for (const qint32 each : documents)
                document.BuildLinkTable(each, true);
        } else {
            document.BuildLinkTable(first);
        }
        const QString title = group ? display(TopicId::DocumentGroups, item) : display(TopicId::Documents, first);
        m_listWindows->ShowObjectList(CListWindows::GeoLinks, TopicId::MapLinks, 0, 0, allKeys(TopicId::MapLinks),
                                      title);
        break;
    }
    case ID_TEXT_EXTLINK1:
    case ID_TEXT_EXTLINK2:
    case ID_TEXT_EXTLINK3:
        // The document's stored outside links go through the same opener as
        // link clicks: they may come from imported projects.
        if (target.kind == NodeKind::Document) {
            QString links[3];
            document.GetDocumentSourceInfo(item, links[0], links[1], links[2]);
            OpenTargetSafely(links[id - ID_TEXT_EXTLINK1]);
        }
        break;
    case ID_OBJ_TEXT_OPENTAB:
        if (target.kind == NodeKind::SetMember) {
            CommitBrowserEdits();
            document.OpenSetMemberDocument(item, OpenMode::NewTab);
        } else {
            openDocument(item, OpenMode::NewTab);
        }
        break;
    case ID_OBJ_TEXTLINK_ACTIVATE: toggle(NodeKind::SetMember, item); break;
    case ID_OBJ_TEXTLINK_DELETE:
        ConfirmedDelete(document, TopicId::DocumentSetMembers, item, ContextText::DeleteSetMember, false);
        break;
    case ID_OBJ_TEXTLINK_CODINGS:
    case ID_OBJ_TEXTLINK_MEMOS:
    case ID_OBJ_TEXTLINK_TEXTS: {
        const qint32 doc = document.GetSetMemberDocument(item);
        if (doc > 0)
            showLists(id - ID_OBJ_TEXTLINK_CODINGS, NodeKind::Document, doc, NodeKind::Document,
                      titled(ContextText::Document, TopicId::Documents, doc));
        break;
    }
    case ID_OBJ_TEXTLINK_OPEN:
        CommitBrowserEdits();
        document.OpenSetMemberDocument(item, OpenMode::ActiveTab);
        break;

    // ---- code system and codes
    case ID_OBJ_CODESYS_ACTIVATE:
    case ID_OBJ_CODESYS_DEACTIVATE:
        activation(NodeKind::CodeSystemRoot, 0, id == ID_OBJ_CODESYS_ACTIVATE);
        refreshBrowser();
        break;
    case ID_OBJ_CODESYS_MEMOS: {
        QList<qint32> memos;
        for (const qint32 memo : allKeys(TopicId::Memos))
            if (db.GetIntValue(TopicId::Memos, memo, MemoField::Code) > 0)
                memos.append(memo);
        m_listWindows->ShowObjectList(CListWindows::Memos, TopicId::Memos, NodeKind::Code, 0, memos,
                                      LoadString(ContextText::CodeMemos));
        break;
    }
    case ID_OBJ_CODESYS_NEW: NewCodeUnder(0); break;
    case ID_OBJ_ACTIVATECODES_LOGIK: ActivateByVariables(*this, true); break;
    case ID_WORD_CROSSTABS:
        if (item > 0) {
            const QList<qint32> subcodes = children(TopicId::Codes, TopicId::Codes, item);
            if (!subcodes.isEmpty())
                OpenAnalysisTableDialog(subcodes, false);
        }
        break;
    case ID_OBJ_WORD_MEMOS:
        if (item > 0) {
            QList<qint32> memos;
            document.CollectMemosOfCode(item, memos);
            m_listWindows->ShowObjectList(CListWindows::Memos, TopicId::Memos, NodeKind::Code, item, memos,
                                          titled(ContextText::Code, TopicId::Codes, item));
        }
        break;
    case ID_OBJ_WORD_CODE:
        if (item > 0)
            OnCodeSelectionWith(item);
        break;
    case ID_OBJ_WORD_DELETE: DeleteContextSelection(document, TopicId::Codes, ContextText::DeleteCode); break;
    case ID_OBJ_CODING_DELETE:
        if (DeleteContextSelection(document, TopicId::Codings, ContextText::DeleteCodings))
            m_retrievalRequests->RerunRetrieval();
        break;
    case ID_OBJ_WORD_NEW: NewCodeUnder(target.kind == NodeKind::Code ? item : 0); break;
    case ID_OBJ_WORD_RENAME: rename(TopicId::Codes); break;
    case ID_OBJ_WORD_ACTIVATE:
        toggle(NodeKind::Code, item);
        refreshBrowser();
        break;
    case ID_OBJ_WORD_IMAGE_0: ColourCodes(); break;
    case ID_OBJ_CODESYS_INVERT:
        BeginWait();
        document.InvertCodeActivation();
        EndWait();
        UpdateStatusBar();
        refreshBrowser();
        break;

    // ---- code sets (remapped from the document-set ids)
    case ID_OBJ_CODESETS_ACTIVATE: activation(NodeKind::CodeSetsRoot, 0, true); break;
    case ID_OBJ_CODESETS_DEACTIVATE: activation(NodeKind::CodeSetsRoot, 0, false); break;
    case ID_OBJ_CODESET_ACTIVATE: activation(NodeKind::CodeSet, item, true); break;
    case ID_OBJ_CODESET_DEACTIVATE: activation(NodeKind::CodeSet, item, false); break;
    case ID_OBJ_CODESET_DELETE:
        if (ConfirmedDelete(document, TopicId::CodeSets, item, ContextText::DeleteCodeSet))
            document.GetRegistry().NotifyChange(NodeKind::CodeSetsRoot, 0);
        break;
    case ID_OBJ_CODESET_RENAME: rename(TopicId::CodeSets); break;
    case ID_OBJ_CODESETLINK_DELETE:
        if (ConfirmedDelete(document, TopicId::CodeSetMembers, item, ContextText::DeleteCodeSetMember))
            document.GetRegistry().NotifyChange(NodeKind::CodeSetsRoot, 0);
        break;
    // ---- map objects: the main Modeler window only
    case ID_OBJ_WORD_2MODELER: AddItemToModeler(true, TopicId::Codes, item); break;
    case ID_OBJ_CODING_2MODELER: AddItemToModeler(true, TopicId::Codings, item); break;
    case ID_OBJ_MEMO_2MODELER: AddItemToModeler(true, TopicId::Memos, item); break;
    case ID_OBJ_SET_2MODELER: AddItemToModeler(true, TopicId::DocumentSets, item); break;
    case ID_OBJ_TEXT_2MODELER: AddItemToModeler(true, TopicId::Documents, item); break;
    case ID_OBJ_TEXTGROUP_2MODELER: AddItemToModeler(true, TopicId::DocumentGroups, item); break;
    // ---- memos
    case ID_OBJ_TEXT_MEMO:
    case ID_OBJ_WORD_MEMO:
    case ID_OBJ_MEMO_DELETE:
    case ID_OBJ_MEMO_OPEN:
    case ID_OBJ_SET_MEMO:
    case ID_OBJ_TEXTLINK_MEMO:
    case ID_OBJ_TEXTGROUP_MEMO:
    case ID_OBJ_PROJECT_MEMO:
    case ID_OBJ_MEMO_NEW:
    case ID_OBJ_MEMO_INSERT:
        RunMemoContextCommand(document, id);
        break;
    // ---- geo links
    case ID_OBJ_LINK_DELETE: DeleteSelectedGeoLink(document); break;
    // ---- code frequencies and the word lists
    case ID_QNT_CODE:
        if (target.kind == NodeKind::SetMember)
            m_wordFreq->ShowCodeFrequencies(NodeKind::Document, document.GetSetMemberDocument(item));
        else
            m_wordFreq->ShowCodeFrequencies(target.kind, item);
        break;
    case ID_QNT_EDITWORD:
        if (ObjectListWindow* words = m_listWindows->Window(CListWindows::Words)) {
            QList<qint32> rows;
            words->List1()->GetSelection(rows);
            if (rows.isEmpty() && item > 0)
                rows.append(item);
            m_wordFreq->AddWordsToStopList(rows);
            words->List1()->clearSelection();
        }
        break;
    case ID_QNT_INDEXTOOL:
        if (target.kind == NodeKind::WordTableEntry) {
            const qint32 category = target.extra < 1 || target.extra > 2000000000 ? 0 : target.extra;
            m_wordFreq->BuildWordTable(db.GetIntValue(TopicId::OverviewTable, item, OverviewField::Document),
                                       db.GetIntValue(TopicId::OverviewTable, item, OverviewField::Code), category);
        } else if (const ObjectListWindow* words = m_listWindows->Window(CListWindows::Words);
                   words && words->Mode() == 1) {
            m_wordFreq->BuildParagraphWordTable(item);
        } else {
            m_wordFreq->SearchDictionaryWords();
        }
        break;
    default: RunCodeContextCommand(document, id); break;
    }
}

bool CMainFrame::AskDeleteConfirmation(int confirmTextId)
{
    return AskDeleteConfirmation(confirmTextId, ContextText::DeleteButton);
}

bool CMainFrame::AskDeleteConfirmation(int confirmTextId, int okTextId)
{
    if (!g_qdaOptions.GetBool(QdaOption::AskBeforeDeleting))
        return true;
    ConfirmPrompt prompt;
    prompt.point = m_contextTarget.point;
    prompt.okText = LoadString(okTextId);
    prompt.cancelText = LoadString(DialogText::Cancel);
    prompt.message = LoadString(confirmTextId);
    return AskConfirm(prompt);
}

bool CMainFrame::ConfirmedDelete(CKorDoc& document, qint32 topic, qint32 key, int confirmTextId, bool busy)
{
    if (key <= 0 || !AskDeleteConfirmation(confirmTextId))
        return false;
    if (busy)
        BeginWait();
    const bool deleted = document.DeleteItem(topic, key);
    if (busy) {
        EndWait();
        UpdateStatusBar();
    }
    return deleted;
}

bool CMainFrame::DeleteContextSelection(CKorDoc& document, qint32 topic, int confirmTextId)
{
    ContextTarget& target = m_contextTarget;
    QList<ObjectRef> items;
    for (const quint32 id : std::as_const(target.selection))
        items.append({topic, qint32(id)});
    if (items.isEmpty() && target.item > 0)
        items.append({topic, target.item});
    if (items.isEmpty() || !AskDeleteConfirmation(confirmTextId))
        return false;
    BeginWait();
    // One action: all of them go, or none does.
    const bool deleted = document.DeleteItems(items);
    EndWait();
    target.selection.clear();
    UpdateStatusBar();
    if (m_browserAccess)
        m_browserAccess->Refresh();
    return deleted;
}

void CMainFrame::SortContextChildren(CKorDoc& document, qint32 direction)
{
    const qint32 item = m_contextTarget.item;
    switch (m_contextTarget.kind) {
    case NodeKind::DocumentsRoot: document.SortLists(direction); break;
    case NodeKind::DocumentGroup: document.SortGroupDocuments(item, direction); break;
    case NodeKind::DocumentSetsRoot: document.SortSets(); break;
    case NodeKind::DocumentSet: document.SortSetMembers(item); break;
    case NodeKind::CodeSystemRoot: document.SortSubcodes(0); break;
    case NodeKind::Code: document.SortSubcodes(item); break;
    case NodeKind::CodeSetsRoot: document.SortCodeSets(); break;
    case NodeKind::CodeSet: document.SortCodeSetMembers(item); break;
    default: break;
    }
}

void CMainFrame::RunTreeKeyCommand(CTreePaneBase& tree, bool remove)
{
    struct KeyCommand {
        qint32 kind;
        int rename;
        int remove;
    };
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
        if (key.kind != kind || command == 0)
            continue;
        m_contextTarget.Reset();
        m_contextTarget.kind = kind;
        m_contextTarget.item = id;
        m_contextTarget.sender = &tree == m_codeTree ? PaneControlId::CodeTree : PaneControlId::DocumentTree;
        if (const TreeNode* node = tree.SelectedNode())
            m_contextTarget.point = tree.TreeView()->viewport()->mapToGlobal(tree.NodeTextRect(node).bottomLeft());
        m_commands.Execute(command);
        return;
    }
}
