#pragma once

#include "app/commandtable.h"
#include "app/framesettings.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/quickcodes.h"
#include "browser/browseritems.h"
#include "document/documentframe.h"
#include "document/listnotifyinfo.h"
#include "document/registryowner.h"
#include "foundation/colorhelpers.h"
#include "foundation/commandtarget.h"
#include "panes/objectlistwindow.h"

#include <QMainWindow>
#include <QMenu>

#include <array>
#include <functional>
#include <memory>

class BrowserCodingController;
class CodeToolListener;
class ContextCommands;
class DialogController;
class DocumentPropertiesController;
class FindController;
class FrameStatusBar;
class HelpController;
class MediaController;
class MemoController;
class OptionsController;
class PaneController;
class PrintController;
class ProjectController;
class RequestRouter;
class RetrievalController;
class TableImportController;
class ToolController;
class TreeController;
class WordListFiles;
class CChartCommands;
class CKorDoc;
class TextCoderWindow;
class CListWindows;
class CWordFreqCommands;
class CObjTreeCtrl;
class CRetrievalRequests;
class SegmentsCtrl;
class IFrameBrowser;
class TreePaneWindow;
class CWaitWndHost;
class IWaitWindowHost;
class QComboBox;

/// @short The program's main window: menus and toolbar made from the
/// command table, the status bar (FrameStatusBar), and the four pane views
/// in three splitters (PaneController), laid out by the `ViewState` mask.
///
/// Splitter A holds two columns; B (left) holds the document tree's view
/// over the code tree's, C (right) the browser's over the retrieved
/// segments' (with option 12 on; off, the columns trade contents). A column
/// or row without a visible view disappears; two views of the same column
/// alone stand side by side. Hiding the last visible view is refused.
/// Commands pass the active view, its document, the context commands, the
/// frame's command controllers and the application, in this order.
class CMainFrame : public QMainWindow,
                   public ICommandTarget,
                   public IListWindowOwner,
                   public IDocumentFrame,
                   public RegistryOwner,
                   public FrameServices {
    Q_OBJECT
public:
    /// The status bar's panes, by indicator id, left to right.
    static constexpr std::array<int, 9> kStatusPaneIds = {30001, 30002, 30003, 30004, 30006,
                                                          30005, 30007, 30008, 30017};

    /// `app` is the last target of the route, `document` the kept project
    /// document; both may be null (tests) and are not owned. Settings are
    /// read from the profile of g_program.
    explicit CMainFrame(ICommandTarget* app = nullptr, CKorDoc* document = nullptr);
    ~CMainFrame() override;

    CCommandManager& Commands() { return m_commands; }
    /// The targets a command passes, in order; null slots are skipped.
    QList<ICommandTarget*> CommandRoute();
    /// The name of the handler that answers the command's state first
    /// along the route (a route target, or one of the frame's own
    /// handlers); "-" when none does. Nothing is run.
    QString CommandClaimant(int id);
    /// The view that has the focus and its document; null when none.
    void SetActiveView(ICommandTarget* view) { m_activeView = view; }
    void SetActiveDocument(ICommandTarget* document) { m_activeDocument = document; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The pane views, their layout, the pane toggles and moving between panes.
    PaneController& Panes() { return *m_panes; }

    // ---- Settings and life cycle --------------------------------------------
    const FrameSettings& Settings() const override { return m_settings; }
    /// For the controllers that change them: recent projects, users, the
    /// maximised pane.
    FrameSettings& MutableSettings() override { return m_settings; }
    QWidget* Window() override { return this; }
    void UpdateStatus() override;
    /// Saves every frame value and the toolbar layout; false when the
    /// profile could not be written.
    bool SaveSettings();
    /// Shows the frame where it was last, maximised or not; a placement off
    /// the screens present is moved onto the primary screen.
    void ShowWithPlacement();
    /// The program's start: the pending project (or the start dialog) after
    /// the delay, then the tip of the day when a project opened.
    void StartUp(const QString& pendingProject, int delayMs);
    /// The status bar's panes and their idle refresh.
    FrameStatusBar& Status() { return *m_status; }
    /// The quick-code list, also while no bar shows it.
    CQuickCodeList& QuickCodes() { return m_quickCodes; }
    QComboBox* QuickCodeCombo() const { return m_quickCodeCombo; }

    // ---- The registry's hooks, after its panes
    /// A changed code's quick-code entry is read again (or goes with it).
    bool OnObjectChanged(qint32 topic, qint32 id) override;
    /// A deleted code leaves the quick-code list.
    void OnObjectDeleted(qint32 topic, qint32 id) override;
    /// The panes were reset: entries whose code the project no longer has
    /// go, so a closed project leaves none behind.
    void ClearQuickCodes() override;
    void RefreshListFont() override;
    /// The document kept since the frame was made.
    CKorDoc* Document() const { return m_document; }
    TreePaneWindow* DocumentTree() const { return m_views.documentTree; }
    CObjTreeCtrl* CodeTree() const { return m_views.codeTree; }
    /// The object-list windows and their commands.
    CListWindows& ListWindows() { return *m_listWindows; }
    CWordFreqCommands& WordFreqCommands() { return *m_wordFreq; }
    /// The chart windows and their commands.
    CChartCommands& ChartCommands() { return *m_charts; }
    /// The find commands and the analysis tables.
    FindController& Find() { return *m_find; }
    /// The print and export commands.
    PrintController& Print() { return *m_print; }
    /// The imports from tables and list files.
    TableImportController& TableImports() { return *m_tableImports; }
    /// The external files' dialogs, the conditions and the display options.
    DialogController& Dialogs() { return *m_dialogs; }

    // ---- The trees' commands (treecontroller.cpp) --------------------------
    /// The trees' commands and the Modeler window.
    TreeController& Trees() { return *m_trees; }

    // ---- Retrieved segments (retrievalcontroller.cpp) ------------------------
    SegmentsCtrl* Segments() const { return m_views.segments; }
    /// The owner of the segments pane, which runs the retrievals.
    CRetrievalRequests& RetrievalRequests() { return *m_retrievalRequests; }
    /// The retrieval commands and the retrieval-function dialog.
    RetrievalController& Retrieval() { return *m_retrieval; }

    // ---- Requests of the panes (requestrouter.cpp) -----------------------------
    /// The open project's document; null while no project is open, and then
    /// no request is answered.
    CKorDoc* GetDocument() const;
    /// Routes request records, their drop test and the frame's handlers.
    RequestRouter& Requests() { return *m_requests; }
    void Request(NotifyHead& record) override;
    /// The running program and the open project's file; empty while none
    /// is open.
    QString ProjectIdentity() const override;
    /// The document browser; not owned, null while there is none.
    void SetBrowser(IFrameBrowser* browser) { m_views.browserAccess = browser; }
    IFrameBrowser* Browser() const { return m_views.browserAccess; }
    /// The context commands' controller, a target of the route.
    ContextCommands& Context() { return *m_context; }

    // ---- Project commands (projectcontroller.cpp, fileprompts.cpp) ----------
    /// The project commands and imports.
    ProjectController& Project() { return *m_project; }
    /// The stop list's text files.
    WordListFiles& WordLists() { return *m_wordLists; }
    /// Tears the project's windows down before another project loads.
    void CloseProjectUI() override;
    /// Stores the edits of the memo window, the logbook and the browser
    /// before the project goes. False when the project refused a write: the
    /// window keeps its text, the user was told, and the project must stay
    /// open (no exit, no other project opened or created).
    [[nodiscard]] bool StoreOpenEdits() override;
    /// Stores the browser's edit before another document is shown; false
    /// when the project refused it (told; the browser keeps the text and
    /// the document stays).
    [[nodiscard]] bool StoreBrowserEdits() override;

    // ---- Document browser ------------------------------------------------------
    /// The document browser's window; null only while the frame is built
    /// or destroyed.
    TextCoderWindow* BrowserWindow() const { return m_views.browser; }
    /// Writes the browser's edited text and every coding, memo, link and
    /// time mark it moved back in one transaction; false when the browser
    /// was not editing or the project could not take the edit (then the
    /// browser stays in edit mode and the user is told).
    bool CommitBrowserEdits() override;
    /// The commands on the browser, its drops and open requests, and coding.
    BrowserCodingController& BrowserCoding() { return *m_browserCoding; }
    /// Keeps the open code tool window current.
    CodeToolListener* CodeToolEvents() const { return m_codeToolListener.get(); }
    /// The lists ask to code their selected rows or to write their RTF;
    /// other messages of the lists are not taken yet.
    bool ListMessage(ObjectListWindow* window, int message, const QList<qint32>& keys, const QString& path) override;
    bool WriteSearchHits(qint32 hit, QString& text) override;

    // ---- What the project document asks of the frame --------------------------
    bool SetWindowTitle(const QString& title) override;
    bool CommitDocumentEdits() override;
    void LoadMediaFile(const QString& fileName) override;
    void RebuildGeoLinkList() override;
    void RefreshBrowser() override;

    // ---- Media player and foot switch (mediacontroller.cpp) --------------------
    MediaController& Media() { return *m_media; }

    // ---- Help, formatting, toolbars, languages (helpcontroller.cpp)
    HelpController& Help() { return *m_help; }

    // ---- Memo window and logbook (memocontroller.cpp) ---------------------------
    MemoController& Memos() { return *m_memos; }

    // ---- The program's settings (optionscontroller.cpp) ----------------------
    /// The options, language, user name and update check.
    OptionsController& Options() { return *m_options; }
    /// A document's properties and the new media transcript.
    DocumentPropertiesController& DocumentProperties() { return *m_documentProperties; }
    /// Search hits ask for the extent before they are coded or exported.
    bool ListCommand(ObjectListWindow* window, int commandId) override;

    // ---- Memo lists, activation, coding actions, links and tools (toolcontroller.cpp)
    ToolController& Tools() { return *m_tools; }

signals:
    /// A double click on the left part of a status-bar pane (128 pixels of
    /// the retrieval settings, 60 of the weight filter, 36 of the others):
    /// its indicator id, and 1 on the weight filter's right 40 pixels.
    void StatusPaneDoubleClicked(int indicatorId, int flag);
    /// The deferred start-up ended with the project open (true) or none.
    void StartupFinished(bool projectOpen);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildMenus();
    void BuildPanes();
    void BuildBrowser();
    void DestroyBrowser();
    /// Makes the two trees, gives them their owner and registers them with
    /// the document, document tree first.
    void BuildTrees();
    /// The trees leave the registry and go before their owner does.
    void DestroyTrees();
    void BuildCodeToolListener();
    void BuildSegmentsPane();
    // The signals between controllers, connected once all are made; each
    // group wires the controllers named.
    void WireToolsMediaMemosHelp();
    void WireBrowserAndAnalysis();
    void WireProjectOptionsPanes();
    void WireContextAndRequests();
    void WireTreesAndPrint();
    /// The command controllers by name, in the order the route asks them.
    QList<std::pair<const char*, ICommandTarget*>> Controllers() const;
    /// The route with a name for each target.
    QList<std::pair<const char*, ICommandTarget*>> NamedRoute();

    CCommandManager m_commands;
    ICommandTarget* m_app;
    ICommandTarget* m_activeView = nullptr;
    ICommandTarget* m_activeDocument = nullptr;
    CKorDoc* m_document;
    FrameSettings m_settings;
    std::unique_ptr<CWaitWndHost> m_waitHost;
    std::unique_ptr<CListWindows> m_listWindows;
    std::unique_ptr<CWordFreqCommands> m_wordFreq;
    std::unique_ptr<CChartCommands> m_charts;
    std::unique_ptr<FindController> m_find;
    std::unique_ptr<PrintController> m_print;
    std::unique_ptr<TableImportController> m_tableImports;
    std::unique_ptr<RetrievalController> m_retrieval;
    std::unique_ptr<DialogController> m_dialogs;
    std::unique_ptr<TreeController> m_trees;
    std::unique_ptr<ProjectController> m_project;
    std::unique_ptr<WordListFiles> m_wordLists;
    std::unique_ptr<OptionsController> m_options;
    std::unique_ptr<DocumentPropertiesController> m_documentProperties;
    std::unique_ptr<PaneController> m_panes;
    IWaitWindowHost* m_previousWaitHost = nullptr;

    CQuickCodeList m_quickCodes;
    QComboBox* m_quickCodeCombo = nullptr;
    FrameViews m_views;
    IDocumentFrame* m_previousDocumentFrame = nullptr;   // given back when the frame goes
    std::unique_ptr<CodeToolListener> m_codeToolListener;
    std::unique_ptr<FrameStatusBar> m_status;
    std::unique_ptr<CRetrievalRequests> m_retrievalRequests;
    std::unique_ptr<MemoController> m_memos;
    std::unique_ptr<BrowserCodingController> m_browserCoding;

    // Requests and context menus.
    std::unique_ptr<RequestRouter> m_requests;
    std::unique_ptr<ContextCommands> m_context;

    // Media player, its windows and the foot switch.
    std::unique_ptr<MediaController> m_media;

    // Help, formatting and toolbars.
    std::unique_ptr<HelpController> m_help;

    std::unique_ptr<ToolController> m_tools;
};
