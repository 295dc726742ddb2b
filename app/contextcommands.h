#pragma once

#include "app/contextmenus.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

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

    // The answers, none where unset.
    bool ModelEditorOpen() const { return modelEditorOpen && modelEditorOpen(); }
    CMemoDlg* MemoWindow() const { return memoWindow ? memoWindow() : nullptr; }
    ObjectListWindow* WordListWindow() const { return wordListWindow ? wordListWindow() : nullptr; }
    const CQntDicDlg* DictionaryWindow() const { return dictionaryWindow ? dictionaryWindow() : nullptr; }
    bool BrowserCoding(qint32 code, CodingRecord& record) const { return browserCoding && browserCoding(code, record); }
};

/// When an item of a context menu stays in it, and what names it: the
/// conditions of a place must all hold on the menu's node, else the item
/// goes.
namespace ContextRule {
constexpr unsigned FromTree = 1u << 0;           ///< the tree of the node asked (document or code tree)
constexpr unsigned NotFromTree = 1u << 1;
constexpr unsigned NotSeveral = 1u << 2;         ///< at most one item selected
constexpr unsigned NotSeveralInList = 1u << 3;   ///< the tree, or a list with at most one item selected
constexpr unsigned BrowserSelection = 1u << 4;   ///< the browser has a selection
constexpr unsigned ModelerOpen = 1u << 5;        ///< the Modeler's editor is open
constexpr unsigned FromCodingStripe = 1u << 6;
constexpr unsigned CopiedCode = 1u << 7;         ///< a code was copied
constexpr unsigned RememberedMemo = 1u << 8;     ///< the memo "copy memo" remembered is there
constexpr unsigned Subcodes = 1u << 9;           ///< the code has subcodes
constexpr unsigned CodeCodings = 1u << 10;       ///< the code has codings
constexpr unsigned NoVariable = 1u << 11;        ///< the code makes no document variable
constexpr unsigned Variable = 1u << 12;
constexpr unsigned NoCategoryVariable = 1u << 13;
constexpr unsigned CategoryVariable = 1u << 14;
constexpr unsigned OrdinaryCode = 1u << 15;      ///< not one of the special codes
constexpr unsigned OrdinaryCodeInTree = 1u << 16;   ///< the same, asked of the code tree only
constexpr unsigned DocumentLink = 1u << 17;      ///< the document has the outside link of that command
constexpr unsigned NotOverview = 1u << 18;       ///< the word list, not the overview table
constexpr unsigned DictionaryCategory = 1u << 19;   ///< the dictionary window has a category selected
constexpr unsigned NotGoList = 1u << 20;         ///< the word list shows no go-list
constexpr unsigned OrdinaryCodeInList = 1u << 21;   ///< not one of the special codes, asked of a list only
/// Not a condition: the caption says Activate or Deactivate after the node's state.
constexpr unsigned ActivationCaption = 1u << 31;
}  // namespace ContextRule

/// @short The commands of the panes' context menus (the object block and
/// a document's outside links): each runs on the node the last menu was
/// opened on, which it then forgets; what one command leaves for a later
/// one stays in the clipboard.
///
/// A command target of the frame's route, after the active view and its
/// document. Each command is one row (Row), kept beside its handler in the
/// file of the node kinds it serves: the menus are composed from the rows,
/// and the rows' rules say when an item stays. What another part of the
/// frame carries out is asked for by a signal.
class ContextCommands : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null; not owned);
    /// the panes in `views` are read when a command needs them.
    ContextCommands(CKorDoc* document, FrameServices& services, const FrameViews& views, CCommandManager& commands);

    void SetQueries(ContextQueries queries) { m_queries = std::move(queries); }

    /// Carries out the command; written in its row, where it may reach
    /// the members as the row's file does.
    using Handler = void (*)(ContextCommands& self, CKorDoc& document, int id);
    /// Sets what a menu or toolbar shows beyond enabled: a check, or a
    /// narrower enable.
    using Updater = void (*)(ContextCommands& self, CKorDoc& document, CCmdUI& ui, int id);

    /// Where a command stands in a context menu.
    struct Place {
        int menu;
        int group;             ///< separators part the groups, in ascending order
        int order;             ///< the place within the group
        unsigned rules = 0;    ///< ContextRule bits
    };
    /// The caption of a command on one node kind.
    struct KindText {
        qint32 kind;
        int textId;
    };
    /// One context command: the menus it stands in, its captions where the
    /// node kind names it otherwise, and its handler. A command another
    /// part of the frame carries out has none; the code sets' commands show
    /// under the document sets' ids on their node kinds.
    struct Row {
        int id;
        Handler run;
        std::initializer_list<Place> places;
        std::initializer_list<KindText> texts = {};
        Updater update = nullptr;
        bool onMemberCode = false;   ///< on a code-set member it runs on the member's code
        int shownAs = 0;             ///< the id the menus of onKind carry for it
        qint32 onKind = 0;
    };
    /// Every row, those of each node kind's file one after the other.
    static const std::vector<const Row*>& Rows();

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
    /// The row of a command on a node kind (a code set's own for the ids it
    /// shares with the document sets); null for ids nobody here carries out.
    static const Row* RowOf(int id, qint32 kind);
    // Each file's rows, beside their handlers.
    static std::span<const Row> DocumentRows();
    static std::span<const Row> CodeRows();
    static std::span<const Row> ExchangeRows();
    /// Commands the menus hold that other parts of the frame carry out.
    static std::span<const Row> ElsewhereRows();
    // Handlers too long for their row stand in their file's struct: as
    // nested types they reach the members as the rows do.
    struct DocumentHandlers;   // contextcommands.cpp
    struct CodeHandlers;       // contextcommands_codes.cpp

    // The teamwork exchange (contextcommands_exchange.cpp): codings of the
    // scope into an exchange file, an exchange file into the scope's
    // documents, the code system out and in.
    void ExportCodingsToExchange(CKorDoc& document, int id);
    void ImportExchangeProject(CKorDoc& document, int id);
    void ExportCodeSystemToExchange(CKorDoc& document);
    void ImportCodeSystemFromExchange(CKorDoc& document);
    // Codes, codings and the retrieved segments (contextcommands_codes.cpp).
    void ShowSubcodes(CKorDoc& document);
    void EditCodingWeight(CKorDoc& document);
    /// The comment of a coding or media mark.
    void EditComment(CKorDoc& document);
    void RetrackStripe();
    /// Gives the coding the extent and text of the browser's selection.
    void RecodeFromSelection(qint32 coding);

    // What the handlers share.
    /// The documents a node of the document tree stands for; none for
    /// other kinds.
    QList<qint32> DocumentsOfNode(CKorDoc& document, qint32 kind, qint32 key) const;
    /// The scope's codings, memos or documents in their list: listed is
    /// the topic shown.
    void ShowLists(CKorDoc& document, qint32 listed, qint32 kind, qint32 key, const QString& title);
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

    // The menu's items after the target's state (contextmenus.cpp): the
    // rules of each item's place, then what no rule can say.
    void AdjustMenu(QMenu* menu, int menuId);
    /// Whether every condition of the rules holds on the target.
    bool RulesHold(CKorDoc& document, unsigned rules, int command) const;
    bool ModelEditorClosed() const;
    bool BrowserHasSelection() const;
    /// Activate or Deactivate, after the object's state.
    void SetActivationCaption(CKorDoc& document, QMenu* menu, int command, qint32 kind, qint32 id);
    /// The code tree's code menu: the remembered codings' insert command.
    void AdjustCodingsInsert(CKorDoc& document, QMenu* menu);
    /// The text margins: coding with the latest coding's code.
    void AdjustLastCodeItem(CKorDoc& document, QMenu* menu);

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    ContextQueries m_queries;
    ContextTarget m_target;
    ContextClipboard m_clipboard;
    QPointer<QMenu> m_menu;
};
