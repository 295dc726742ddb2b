#pragma once

#include "app/contextmenus.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class CCommandManager;
class CKorDoc;
class CMemoDlg;
class CQntDicDlg;
class FrameServices;
class ObjectListWindow;
class ProjectQueries;
class QMenu;
struct CodingRecord;
struct FrameViews;
struct IdListNotifyInfo;
enum class OpenMode : qint32;

/// @short What the context commands must ask of the frame's other windows
/// while a command or menu runs; the frame sets the answers as it wires its
/// parts. One left unset answers none.
struct ContextQueries {
    /// Whether the Modeler's editor is open.
    std::function<bool()> modelEditorOpen;
    /// The memo window while it is open.
    std::function<CMemoDlg*()> memoWindow;
    /// The word list window while it is open.
    std::function<ObjectListWindow*()> wordListWindow;
    /// The dictionary window while it is open.
    std::function<const CQntDicDlg*()> dictionaryWindow;
    /// A coding of the code filled from the browser's selection; false
    /// without one.
    std::function<bool(qint32 code, CodingRecord& record)> browserCoding;
};

/// @short The commands of the panes' context menus (the object block and
/// a document's outside links): each runs on the node the last menu was
/// opened on, which it then forgets; what one command leaves for a later
/// one stays in the clipboard.
///
/// A command target of the frame's route, after the active view and its
/// document. Each command has one handler, chosen from a table by its id;
/// the handlers are grouped by the node kind they serve. What another part
/// of the frame carries out is asked for by a signal.
class ContextCommands : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null; not owned);
    /// the panes in `views` are read when a command needs them.
    ContextCommands(CKorDoc* document, FrameServices& services, const FrameViews& views, CCommandManager& commands);

    void SetQueries(ContextQueries queries) { m_queries = std::move(queries); }

    /// Whether the id is one of the context commands.
    static bool IsContextCommand(int id);
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The node of the last context menu, for the command that follows.
    ContextTarget& Target() { return m_target; }
    /// What the context commands remember between two commands.
    ContextClipboard& Clipboard() { return m_clipboard; }

    /// The context menu of a menu id adjusted to the target, shown at the
    /// point (screen coordinates). Its commands run through the command
    /// route when chosen.
    void ShowMenu(int menuId, QPoint point);
    /// A pane's request of a context menu: its node becomes the target and
    /// the node kind's menu shows; the stripe margin's empty space and the
    /// browser's menu button open the display options instead.
    void OpenMenuFor(const IdListNotifyInfo& info);
    /// The menu shown last while it is open; null otherwise.
    QMenu* ShownMenu() const;
    void CloseMenu();

    /// The question before a deletion, when the options ask for it, at the
    /// menu's point; true to go on.
    bool AskDeleteConfirmation(int confirmTextId);
    /// The same with the OK button's own text.
    bool AskDeleteConfirmation(int confirmTextId, int okTextId);
    /// The codings of the codes a code-tree node stands for, in the codings list.
    void ShowCodeSetCodings(qint32 kind, qint32 id);

signals:
    /// A list window of the topic's rows (codings, memos, codes, map links;
    /// documents with their variables), asked on an item (origin).
    void ObjectListRequested(qint32 topic, qint32 originKind, qint32 originId, const QList<qint32>& keys,
                             const QString& title);
    void RetrievalRerunRequested();
    /// The condition dialog over the variables of documents or codes.
    void ActivationByVariablesRequested(bool codes);
    void NewCodeRequested(qint32 parent);
    void CodeColourRequested();
    void DocumentColourRequested();
    /// The item into the main Modeler window.
    void ModelerItemRequested(qint32 topic, qint32 item);
    /// A document's outside link, opened as a link click would be.
    void LinkOpenRequested(const QString& target);
    void CodeSelectionRequested(qint32 code);
    void MemoOpenRequested(qint32 memo);
    /// The browser's document opened for writing.
    void EditModeRequested();
    void MediaTranscriptRequested(qint32 group);
    void GeoLinkDeletionRequested();
    void AnalysisTableRequested(const QList<qint32>& codes);
    void CodeListActivationRequested();
    void CodedSegmentTablesImportRequested();
    void CodeListImportRequested();
    void WeightRangeEditRequested();
    void DisplayOptionsRequested(QPoint point);
    // The word lists' commands.
    void CodeFrequenciesRequested(qint32 kind, qint32 id);
    void StopListWordsRequested(const QList<qint32>& rows);
    void WordTableRequested(qint32 document, qint32 code, qint32 category);
    void ParagraphWordTableRequested(qint32 row);
    void DictionaryWordsSearchRequested();

private:
    using Handler = void (ContextCommands::*)(CKorDoc& document, int id);
    /// The handler of a command after the remapping for the node kind; null
    /// for ids of the block nobody here carries out.
    static Handler HandlerOf(int id);

    // One handler per node kind (contextcommands.cpp).
    void RunSort(CKorDoc& document, int id);
    void RunDocumentsRoot(CKorDoc& document, int id);
    void RunExchange(CKorDoc& document, int id);
    /// The teamwork exchange (contextcommands_exchange.cpp): codings of the scope
    /// into an exchange file, an exchange file into the scope's documents,
    /// the code system out and in.
    void ExportCodingsToExchange(CKorDoc& document, int id);
    void ImportExchangeProject(CKorDoc& document, int id);
    void ExportCodeSystemToExchange(CKorDoc& document);
    void ImportCodeSystemFromExchange(CKorDoc& document);
    void RunDocumentGroup(CKorDoc& document, int id);
    void RunDocumentSets(CKorDoc& document, int id);
    void RunDocument(CKorDoc& document, int id);
    void RunSetMember(CKorDoc& document, int id);
    void RunModeler(CKorDoc& document, int id);
    void RunMemo(CKorDoc& document, int id);
    /// A free memo, or from the browser's memo margin one at the paragraph
    /// clicked; 0 when none was made.
    qint32 NewContextMemo(CKorDoc& document);
    /// A free copy of the memo remembered by "copy memo"; 0 when none.
    qint32 InsertRememberedMemo(CKorDoc& document);
    /// The selected memos, else the menu's one, after one question.
    void DeleteMemos(CKorDoc& document);
    /// Where a memo made from the context menu goes in the text: the click
    /// in the browser's memo margin beside a paragraph of the shown rich
    /// text. False elsewhere.
    bool MemoPlace(qint32& document, qint32& position, qint32& paragraph) const;
    /// Gives the coding the extent and text of the browser's selection.
    void RecodeFromSelection(qint32 coding);
    void RunGeoLink(CKorDoc& document, int id);
    void RunWordLists(CKorDoc& document, int id);
    void ShowGeoLinks(CKorDoc& document);
    // Codes, codings and the retrieved segments (contextcommands_codes.cpp).
    void RunCodeSystem(CKorDoc& document, int id);
    void RunCode(CKorDoc& document, int id);
    void RunCodeClipboard(CKorDoc& document, int id);
    void RunCodeDetails(CKorDoc& document, int id);
    void RunCodeSets(CKorDoc& document, int id);
    void RunCoding(CKorDoc& document, int id);
    void RunSegments(CKorDoc& document, int id);
    void ShowSubcodes(CKorDoc& document);
    void EditCodingWeight(CKorDoc& document);
    /// The comment of a coding or media mark.
    void EditComment(CKorDoc& document);
    void RetrackStripe();

    // What the handlers share.
    /// The documents a node of the document tree stands for; none for
    /// other kinds.
    QList<qint32> DocumentsOfNode(CKorDoc& document, qint32 kind, qint32 key) const;
    /// The scope's codings, memos or documents in their list, as the
    /// node's command asks.
    void ShowLists(CKorDoc& document, int commandId, qint32 kind, qint32 key, const QString& title);
    /// "text: the row's display".
    static QString Titled(const ProjectQueries& queries, int textId, qint32 topic, qint32 key);
    void SetActivation(CKorDoc& document, qint32 kind, qint32 key, bool on);
    void ToggleActivation(CKorDoc& document, qint32 kind, qint32 key);
    void RefreshBrowser();
    void Rename(CKorDoc& document, qint32 topic);
    void OpenDocument(CKorDoc& document, qint32 shown, OpenMode mode);
    /// Opens the document of a set member; a refusal is told.
    void OpenSetMember(CKorDoc& document, qint32 member, OpenMode mode);
    /// Asks, then deletes the object with what depends on it; busy shows
    /// the wait cursor and refreshes the status bar. True when deleted.
    bool ConfirmedDelete(CKorDoc& document, qint32 topic, qint32 key, int confirmTextId, bool busy = true);
    /// The selected objects of the topic, else the menu's item, after one
    /// question, in one transaction; true when they went.
    bool DeleteSelection(CKorDoc& document, qint32 topic, int confirmTextId);
    void SortChildren(CKorDoc& document, qint32 direction);
    /// Copies or moves the codings remembered by the copy and move commands
    /// to the code, asking first before a move; all in one transaction.
    void InsertRememberedCodings(CKorDoc& document, qint32 code);
    /// The memos of the codes of code-set members, each once.
    static QList<qint32> MemosOfMembers(CKorDoc& document, const QList<qint32>& members);
    void RerunRetrieval();

    // The menu's items after the target's state, one adjuster per node
    // kind (contextmenus.cpp).
    void AdjustMenu(QMenu* menu, int menuId);
    bool ModelEditorClosed() const;
    bool BrowserHasSelection() const;
    /// Activate or Deactivate, after the object's state.
    void SetActivationCaption(CKorDoc& document, QMenu* menu, int command, qint32 kind, qint32 id);
    static void RemoveVariableCommands(CKorDoc& document, QMenu* menu, qint32 code);
    void AdjustModelerItem(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustDocumentMenu(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustSetMemberMenu(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustCodeSystemMenu(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustCodeMenu(CKorDoc& document, QMenu* menu, int menuId);
    /// The code tree's own code menu: captions and the remembered codings.
    void AdjustCodeTreeMenu(CKorDoc& document, QMenu* menu);
    void AdjustCodingMenu(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustMemoMenu(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustTextMarginMenu(CKorDoc& document, QMenu* menu, int menuId);
    /// Word lists and word tables.
    void AdjustWordListMenu(CKorDoc& document, QMenu* menu, int menuId);
    void AdjustCodeSetMemberMenu(CKorDoc& document, QMenu* menu, int menuId);

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    ContextQueries m_queries;
    ContextTarget m_target;
    ContextClipboard m_clipboard;
    QPointer<QMenu> m_menu;
};
