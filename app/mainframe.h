#pragma once

#include "app/browsercodingcontroller.h"
#include "app/codetoollistener.h"
#include "app/commandtable.h"
#include "app/contextcommandcontroller.h"
#include "app/contextmenus.h"
#include "app/framesettings.h"
#include "app/helpcontroller.h"
#include "app/mediacontroller.h"
#include "app/memocontroller.h"
#include "app/quickcodes.h"
#include "app/toolcontroller.h"
#include "browser/browseritems.h"
#include "document/documentframe.h"
#include "document/listnotifyinfo.h"
#include "document/registryowner.h"
#include "foundation/colorhelpers.h"
#include "foundation/commandtarget.h"
#include "panes/objectlistwindow.h"

#include <QMainWindow>
#include <QMenu>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QColor>

#include <array>
#include <functional>
#include <memory>

class CBaseView;
class CModelerDlg;
struct ModelObjectCommandTarget;
class CChartCommands;
class CKorDoc;
class TextCoderWindow;
struct CSearchOptions;
struct DropNotifyInfo;
struct IdListNotifyInfo;
class CListWindows;
class CWordFreqCommands;
class CObjTreeCtrl;
class CRetrievalFunctionDlg;
class CRetrievalRequests;
class SegmentsCtrl;
class QTimer;
class IFrameBrowser;
class CTreePaneBase;
class TreePaneWindow;
class CSplitterWndEx;
class CWaitWndHost;
class IWaitWindowHost;
class ProjectDataEngine;
class QComboBox;
class QLabel;
class RowBuffer;
class CPropertyList;

/// @short The program's main window: menus and toolbar made from the
/// command table, the status bar, and the four pane views in three
/// splitters, laid out by the `ViewState` mask.
///
/// Splitter A holds two columns; B (left) holds the document tree's view
/// over the code tree's, C (right) the browser's over the retrieved
/// segments' (with option 12 on; off, the columns trade contents). A column
/// or row without a visible view disappears; two views of the same column
/// alone stand side by side. Hiding the last visible view is refused.
/// Commands pass the active view, its document, the context commands, the
/// frame and the application, in this order.
class CMainFrame : public QMainWindow,
                   public ICommandTarget,
                   public IListWindowOwner,
                   public IDocumentFrame,
                   public RegistryOwner {
    Q_OBJECT
    // The context commands still reach into the frame's procedures.
    friend class ContextCommands;
public:
    /// Views in the order of their bits: Blau, White, Black, Green.
    enum View { Blau, White, Black, Green, ViewCount };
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

    // ---- Panes --------------------------------------------------------------
    int ViewState() const { return m_settings.viewState; }
    int OldViewState() const { return m_settings.oldViewState; }
    int ButtonState() const { return m_settings.buttonState; }
    CBaseView* ViewAt(View view) const { return m_views[view]; }
    /// The view with a pane command id (32769 to 32772); null for others.
    CBaseView* ViewOf(int paneCommandId) const;
    /// The pane a view command id hosts under the current option 12.
    QWidget* GetPaneWindow(int paneCommandId) const;
    /// Shows or hides one view (by its bit), as the pane commands do.
    /// `fromUser`: a one-view result remembers the views to restore.
    void ArrangePanes(int viewBit, bool fromUser);
    /// The caption's hide button: hides the view.
    void HideView(int paneCommandId);
    /// The caption's maximise button: shows the view alone, or brings the
    /// remembered views back when one is maximised.
    void MaximiseView(int paneCommandId);
    /// Reads the current splitter sizes into the settings.
    void StoreSplitterSizes();

    // ---- Settings and life cycle --------------------------------------------
    const FrameSettings& Settings() const { return m_settings; }
    /// Saves every frame value and the toolbar layout; false when the
    /// profile could not be written.
    bool SaveSettings();
    /// Shows the frame where it was last, maximised or not; a placement off
    /// the screens present is moved onto the primary screen.
    void ShowWithPlacement();
    /// Asks for a project when the command line named none, in place of the
    /// start dialog. Empty means cancelled.
    void SetProjectPrompt(std::function<QString()> prompt) { m_projectPrompt = std::move(prompt); }
    /// After the frame shows: opens `pendingProject`, or the prompted one;
    /// without one the program ends.
    void StartDeferred(const QString& pendingProject, int delayMs = 200);
    QLabel* StatusPane(int indicatorId) const;
    /// The quick-code list, also while no bar shows it.
    CQuickCodeList& QuickCodes() { return m_quickCodes; }
    QComboBox* QuickCodeCombo() const { return m_quickCodeCombo; }

    // ---- The registry's hooks, after its panes (mainframe_treecommands.cpp)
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
    TreePaneWindow* DocumentTree() const { return m_documentTree; }
    CObjTreeCtrl* CodeTree() const { return m_codeTree; }
    /// The object-list windows and their commands.
    CListWindows& ListWindows() { return *m_listWindows; }
    CWordFreqCommands& WordFreqCommands() { return *m_wordFreq; }
    /// The chart windows and their commands.
    CChartCommands& ChartCommands() { return *m_charts; }

    // ---- The trees' commands (mainframe_treecommands.cpp) --------------------
    /// The colour filter of codes (8) or documents (5): the dialog, then the
    /// document activates by the new filter. Other topics do nothing.
    void OnEditIdList(qint32 topic);

    // ---- Retrieved segments (mainframe_segments.cpp) ------------------------
    SegmentsCtrl* Segments() const { return m_segments; }
    /// Brings the open retrieval-function dialog to the front, or opens one
    /// on the document's settings; nothing without a document.
    void OpenRetrievalFunctionDialog();
    /// The open dialog; null when none.
    CRetrievalFunctionDlg* RetrievalFunctionDialog() const;
    /// A double click on a status-bar pane (flag: the weight filter's right
    /// part): the default weight, the weight filter or its range, subcodes,
    /// the sort key or the retrieval-function dialog.
    void OnStatusPaneCommand(int pane, int flag);
    /// The weight filter's range asked for; retrieves again while it is on.
    void EditWeightRange();

    // ---- Requests of the panes (mainframe_router.cpp) -------------------------
    /// The open project's document; null while no project is open, and then
    /// no request is answered.
    CKorDoc* GetDocument() const;
    /// Answers a request record by its code; false when nothing was routed
    /// (no project is open, or a code nobody answers), and the answer
    /// fields then keep the sender's presets.
    bool RouteRequest(NotifyHead& record);
    void Request(NotifyHead& record) override { RouteRequest(record); }
    /// The running program and the open project's file; empty while none
    /// is open.
    QString ProjectIdentity() const override;
    /// A frame handler for a code the router hands on unchanged (opening an
    /// item, performing a drop); an empty one removes it.
    using RequestHandler = std::function<void(NotifyHead& record)>;
    void SetRequestHandler(RequestCode code, RequestHandler handler);
    /// The drop test: writes the answer (0 refused, 1 copy, 2 move) and
    /// returns whether it is not 0.
    bool TestDrop(DropNotifyInfo& info);
    /// The document browser; not owned, null while there is none.
    void SetBrowser(IFrameBrowser* browser) { m_browserAccess = browser; }
    IFrameBrowser* Browser() const { return m_browserAccess; }
    /// The node of the last context menu, for the command that follows.
    ContextTarget& GetContextTarget() { return m_context->Target(); }
    /// The main Modeler window; null while none is open.
    CModelerDlg* ModelEditor() const;
    /// What the context commands remember between two commands.
    ContextClipboard& GetContextClipboard() { return m_context->Clipboard(); }
    /// The context commands' controller, a target of the route.
    ContextCommands& Context() { return *m_context; }
    /// The context menu of a menu id adjusted to the stored target, shown at
    /// the point (screen coordinates). Its commands run through the command
    /// route when chosen.
    void ShowContextMenu(int menuId, QPoint point) { m_context->ShowMenu(menuId, point); }
    /// The context menu shown last while it is open; null otherwise.
    QMenu* ShownContextMenu() const { return m_context->ShownMenu(); }

    // ---- Project commands (projectcommands.cpp, fileprompts.cpp) ------------
    /// The file prompt of a file-type code (ProjectFileType); the chosen
    /// path, empty when cancelled or refused.
    QString PromptForFile(const QString& fileName, int fileType);
    /// Moves the path to the front of the recent projects, at most ten.
    void AddToRecentList(const QString& path);
    /// Writes the recent-projects list to the profile now.
    void SaveRecentList();
    /// Converts a word-processor file into RTF at target through LibreOffice;
    /// false (with a message saying why) when no RTF was made.
    bool ConvertWithWordProcessor(const QString& source, const QString& target);
    /// The same, reporting to the caller instead: false, with the reason in
    /// error, when no RTF was made; nothing is shown.
    bool ConvertWithWordProcessor(const QString& source, const QString& target, QString& error);
    /// Converts the sources into RTF at their targets in one LibreOffice run
    /// (more where sources share a name), each result checked on its own:
    /// true where a target got its RTF, else false with the reason in errors
    /// (one entry per source). Nothing is shown.
    QList<bool> ConvertManyWithWordProcessor(const QStringList& sources, const QStringList& targets,
                                             QStringList& errors);
    /// Imports pre-structured rich-text and Word files into the group (0:
    /// top level), each file all or nothing (command 20019).
    void ImportStructuredTexts(qint32 group);
    /// Makes a new project beside an exported XML project (its name, made
    /// unique, with the project extension) and imports the file into it.
    bool ImportXmlProject(const QString& path);
    /// Asks for an exported XML project and imports it (File, Import).
    void OnImportXmlProject();
    /// Makes a new project beside a foreign ".nvp" project and imports it
    /// through the SQL Server set up in the settings (password asked).
    bool ImportNvpProject(const QString& path);
    /// Makes and opens a new project at the path, made unique first.
    bool LoadNewProjectAt(QString target);
    /// Imports files and folders as documents into the group (0: top level);
    /// without paths the user is asked for files. `paths` and `ids` as
    /// DocumentFileImport::Run takes them. Nothing without an open project.
    void ImportDocumentFiles(qint32 group, QStringList* paths, QList<qint32>* ids, bool noSizeQuestion);
    /// The group that takes documents imported on a node of the document
    /// tree: the group itself, a document's group, else the top level.
    qint32 ImportGroupOf(qint32 nodeKind, qint32 id) const;
    /// Writes the stop list as UTF-16 text; false (with a message) when the
    /// file cannot be written, or is there but could not be read the last
    /// time LoadWordList tried it (it then stays as it is).
    bool SaveWordListText(const QString& path);
    /// Reads the stop list from a text file, with or without an open
    /// project (the list outlives projects); false when it cannot be read.
    bool LoadWordList(const QString& path);
    void OnNewProject();
    /// Merges another project into the open one (all or nothing).
    void OnAddProject();
    void OnOpenProject();
    void OnBackupProject();
    /// Opens entry 1 to 5 of the recent list (commands 33028 to 33032).
    void OnOpenRecent(int commandId);
    /// Tears the project's windows down before another project loads.
    void CloseProjectUI() override;
    /// Offers the automatic backup when it is due.
    void BackupProject();
    /// The folder of the last opened project.
    const QString& LastProjectFolder() const { return m_lastProjectFolder; }

    // ---- External files and the stripes' display options (mainframe_dialogs.cpp)
    /// Collects the project's external files and lists them in their dialog.
    void OnShowExternals();
    /// Writes the found external files into "<project file>.zip" and reports
    /// what was archived and what could not be, or that there was nothing.
    void OnArchiveExternals();
    /// Opens the display options of the browser's stripes at the point
    /// (screen coordinates); the popup applies them itself.
    void ShowDisplayOptions(QPoint point);

    // ---- Document browser (mainframe_browser.cpp) -----------------------------
    /// The document browser's window; null only while the frame is built
    /// or destroyed.
    TextCoderWindow* BrowserWindow() const { return m_browser; }
    /// Writes the browser's edited text and every coding, memo, link and
    /// time mark it moved back in one transaction; false when the browser
    /// was not editing or the project could not take the edit (then the
    /// browser stays in edit mode and the user is told).
    bool CommitBrowserEdits();
    /// The commands on the browser, its drops and open requests, and coding.
    BrowserCodingController& BrowserCoding() { return *m_browserCoding; }
    /// The retrieval's requests of the segments pane and the dialogs.
    CRetrievalRequests& RetrievalRequests() { return *m_retrievalRequests; }
    /// Keeps the open code tool window current.
    CodeToolListener* CodeToolEvents() const { return m_codeToolListener.get(); }
    /// Adds a project item (topic, key) to the main Modeler window as an
    /// object; false when the window is closed or the item unreadable.
    bool AddItemToModeler(bool withUndo, qint32 topic, qint32 item);
    /// The codings list asks to code its selected rows; other messages of
    /// the lists are not taken yet.
    void ListMessage(ObjectListWindow* window, int message, const QList<qint32>& keys, const QString& path) override;
    bool WriteSearchHits(qint32 hit, QString& text) override { return m_tools->WriteSearchHits(hit, text); }
    /// A chart window's request (tool kind 0-5, action): action 2 exports
    /// the code matrix's or crosstab's table, 0 recounts the code
    /// relations, any other rebuilds the tool through its command. Always 0.
    qint32 OnRefreshToolWindows(qint32 kind, qint32 action);
    /// The search of a find command after its dialog: the hits in the
    /// search-hit list, or the memos found in the memo list.
    void RunFind(const CSearchOptions& options, bool extended);

    // ---- What the project document asks of the frame --------------------------
    bool SetWindowTitle(const QString& title) override;
    void CommitDocumentEdits() override { CommitBrowserEdits(); }
    void LoadMediaFile(const QString& fileName) override { m_media->LoadMedia(fileName); }
    void RebuildGeoLinkList() override { m_tools->RebuildGeoLinkList(); }
    void RefreshBrowser() override;

    // ---- Media player and foot switch (mediacontroller.cpp) --------------------
    MediaController& Media() { return *m_media; }
    /// Writes the counts and the retrieval state of the open project into
    /// the status bar's panes (run on the idle timer too); empty panes
    /// without a project.
    void UpdateStatusBar();

    // ---- Help, formatting, toolbars, languages (helpcontroller.cpp); navigation (mainframe_help.cpp)
    HelpController& Help() { return *m_help; }
    /// Moves the focus to the next (1) or previous (-1) visible pane.
    void ActivateNeighbourPane(int step);
    /// The pane of the content (a pane toggle's id) shown when hidden and focused.
    void ShowPane(int paneCommandId);
    /// The colour picker over the colours in use; false when cancelled.
    bool PickColour(QWidget* parent, COLORREF& colour, const QList<COLORREF>& used);
    /// The view whose pane holds the focus; null when none.
    CBaseView* ActiveView() const;

    // ---- Memo window and logbook (memocontroller.cpp) ---------------------------
    MemoController& Memos() { return *m_memos; }

    // ---- The program's settings (mainframe_options.cpp) ------------------------
    /// The program options in the properties dialog, then what follows from
    /// the changed ones (ApplyProgramOptions).
    void OnOptions();
    /// The follow-ups of changed program options, in order: code-tree check
    /// column, status bar, externals folder (made, its files moved or
    /// copied after a question), one restart notice, the default weight
    /// rewritten in the codings, the player's rate and rewind, the options
    /// file saved; the marks are cleared.
    void ApplyProgramOptions(const QString& previousExternalsFolder, qint32 previousDefaultWeight);
    /// The default weight (option) changed from previous: codings of the old
    /// default weight take the new one, and a weight filter retrieves again.
    void ApplyDefaultWeight(qint32 previous);
    /// The default weight asked for (status bar), applied and saved.
    void EditDefaultWeight();
    /// The dictionary options; changed separators apply at once.
    void OnQntOptions();
    /// The print and export options; the options file is saved when they changed.
    void OnOptionsLayout();
    /// Writes the language and restarts with the open project after an
    /// ordinary close; the current language does nothing.
    void OnLanguage(int commandId);
    void OnUserName();
    /// The search-hit extent of the retrieval settings; true after OK.
    bool OnSpinSettings();
    /// Whether the last extent dialog ended with OK (the lists ask it).
    static bool SpinSettingsChanged();
    /// Search hits ask for the extent before they are coded or exported.
    bool ListCommand(ObjectListWindow* window, int commandId) override;
    /// Asks the release server for a newer release; quiet shows nothing
    /// unless one is offered.
    void CheckForUpdate(bool quiet);
    /// The properties of a document (kind 5) in the properties dialog.
    void ShowTextProperties(qint32 nodeKind, qint32 item);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    bool ActivatePane(CBaseView* view);
    void BuildStatusBar();
    void BuildPanes();
    void BuildBrowser();
    void DestroyBrowser();
    QWidget* BrowserWidget() const;
    /// Makes the two trees, gives them their owner and registers them with
    /// the document, document tree first.
    void BuildTrees();
    /// The trees leave the registry and go before their owner does.
    void DestroyTrees();
    QWidget* DocumentTreeWidget() const;
    QWidget* CodeTreeWidget() const;
    /// The views ask the command route which caption buttons to show; the
    /// trees' commands reach the route and the colour filter.
    void ConnectPaneCaptions();
    void BuildCodeToolListener();
    bool OnTreeCommand(int id);
    bool OnUpdateTreeCommand(CCmdUI& ui);
    /// Opens the Modeler window, or brings the open one to the front.
    void OnModeler();
    /// A project command of the Modeler's object menu: the context
    /// command, run on the project item the object stands for.
    void RunModelObjectCommand(int id, const ModelObjectCommandTarget& object);
    /// The outside files of the stored models, the shown ones written first.
    QStringList StoredModelReferences();

    /// F2 or Delete in a tree: the rename or delete command of the selected node.
    void RunTreeKeyCommand(CTreePaneBase& tree, bool remove);
    /// The codings of the codes a code-tree node stands for, in the codings list.
    void ShowCodeSetCodings(qint32 kind, qint32 id) { m_context->ShowCodeSetCodings(kind, id); }
    /// Runs the new-code dialog and makes the code under `parent` (0: top).
    void NewCodeUnder(qint32 parent);
    void ColourCodes();
    void ColourDocument();
    void ApplyLayout();
    void DeferredStartup(const QString& pendingProject);
    void BuildSegmentsPane();
    bool OnRetrievalCommand(int id);
    bool OnUpdateRetrievalCommand(CCmdUI& ui);
    /// The print commands 600 to 610 (mainframe_print.cpp).
    bool OnPrintCommand(int id);
    bool OnUpdatePrintCommand(CCmdUI& ui);
    /// The export commands 612 to 622, 611 and 658 (mainframe_export.cpp).
    bool OnExportCommand(int id);
    bool OnUpdateExportCommand(CCmdUI& ui);
    void ExportBrowserDocument();
    /// The table commands (mainframe_tables.cpp): variables in and out, the
    /// project workbook (620).
    bool OnTableCommand(int id);
    bool OnUpdateTableCommand(CCmdUI& ui);
    void ImportVariablesTable(bool codes);
    void ExportVariablesTable(bool codes);
    /// The hint a table import shows first (a text viewer kind).
    void ShowTableHint(int kind);
    /// Documents with coded segments from one or more tables (20146).
    void ImportCodedSegmentTables();
    /// Codes with memos from a table (20172).
    void ImportCodeList();
    /// Activates the codes of a list file (20058).
    void ActivateCodesFromListFile();
    /// The whole project as one workbook (620).
    void ExportProjectWorkbook();
    bool OpenProject(const QString& path);
    // Routed requests.
    void OnRequestItemActivate(IdListNotifyInfo& info);
    void ActivateItem(const IdListNotifyInfo& info);
    void FollowItem(const IdListNotifyInfo& info);
    void OpenDocumentOf(qint32 document);
    // Project commands.
    void BuildProjectMenu(QMenu* file);
    void FillRecentMenu();
    bool LoadProject(std::unique_ptr<ProjectDataEngine> engine, bool withWaitWindow, bool legacy);
    std::unique_ptr<ProjectDataEngine> OpenProjectEngine(const QString& path);
    std::unique_ptr<ProjectDataEngine> CreateProject(const QString& path);
    bool CopyProjectTo(const QString& target, QString& error);
    QString RunStartDialog();
    bool OnProjectCommand(int id);
    bool OnUpdateProjectCommand(CCmdUI& ui);
    bool OnDialogCommand(int id);
    bool OnUpdateDialogCommand(CCmdUI& ui);
    // Find commands and analysis tables (mainframe_find.cpp).
    bool OnFindCommand(int id);
    bool OnUpdateFindCommand(CCmdUI& ui);
    /// The search dialog (or the extended one), then the search and its
    /// hits or memos in their list.
    void Find(bool extended);
    /// The analysis table with the activated codes: 0 crosstab, 1 quote matrix.
    void OpenAnalysisTable(qint32 mode);
    /// The conditions of the crosstab (the documents of each column) or the
    /// quote matrix, then the crosstab window or the quote-matrix file.
    void OpenAnalysisTableDialog(const QList<qint32>& codes, bool quoteMatrix);
    static int BitOf(View view);
    void BuildOptionsMenus(QMenu* help);
    /// The quiet update check after the first project opened, when the
    /// options ask for it and the last check is old enough; it runs in the
    /// background.
    void StartupUpdateCheck();
    void OfferNewerRelease(const QString& installed, const QString& offered);
    bool OnOptionsCommand(int id);
    bool OnUpdateOptionsCommand(CCmdUI& ui);
    void ApplyTextProperties(CKorDoc& document, qint32 item, RowBuffer& row, const CPropertyList& list);
    void StoreWholeMediaMark(CKorDoc& document, qint32 item, qint64 duration);
public:
    /// A new document in the group for transcribing a media file the user
    /// picks, with one media mark over the file's whole length; shown and
    /// opened for writing. A file without a playable length makes nothing.
    void NewMediaTranscript(qint32 group);
private:
    void ReportExternalFile(const QString& name);
    View HostOf(int contentCommandId) const;
    /// The pane toggles and the Modeler window.
    bool OnPaneCommand(int id);
    bool OnUpdatePaneCommand(CCmdUI& ui);
    /// The frame's own handlers, asked in order by OnCommand and
    /// OnUpdateCommand.
    struct FrameHandler {
        const char* name;
        std::function<bool(int)> run;
        std::function<bool(CCmdUI&)> update;
    };
    void BuildHandlers();
    /// The route with a name for each target.
    QList<std::pair<const char*, ICommandTarget*>> NamedRoute();

    CCommandManager m_commands;
    QList<FrameHandler> m_handlers;
    ICommandTarget* m_app;
    ICommandTarget* m_activeView = nullptr;
    ICommandTarget* m_activeDocument = nullptr;
    CKorDoc* m_document;
    FrameSettings m_settings;
    std::function<QString()> m_projectPrompt;
    std::unique_ptr<CWaitWndHost> m_waitHost;
    std::unique_ptr<CListWindows> m_listWindows;
    std::unique_ptr<CWordFreqCommands> m_wordFreq;
    QSet<QString> m_unreadWordLists;  // word-list files that are there but could not be read
    std::unique_ptr<CChartCommands> m_charts;
    IWaitWindowHost* m_previousWaitHost = nullptr;

    CQuickCodeList m_quickCodes;
    QComboBox* m_quickCodeCombo = nullptr;
    CSplitterWndEx* m_splitA = nullptr;
    CSplitterWndEx* m_splitB = nullptr;
    CSplitterWndEx* m_splitC = nullptr;
    std::array<CBaseView*, ViewCount> m_views{};
    TreePaneWindow* m_documentTree = nullptr;
    CObjTreeCtrl* m_codeTree = nullptr;
    TextCoderWindow* m_browser = nullptr;
    IDocumentFrame* m_previousDocumentFrame = nullptr;   // given back when the frame goes
    std::unique_ptr<CodeToolListener> m_codeToolListener;
    SegmentsCtrl* m_segments = nullptr;
    QTimer* m_statusTimer = nullptr;
    std::unique_ptr<CRetrievalRequests> m_retrievalRequests;
    QPointer<CRetrievalFunctionDlg> m_retrievalDialog;
    std::unique_ptr<MemoController> m_memos;
    std::unique_ptr<BrowserCodingController> m_browserCoding;

    // Requests and context menus.
    IFrameBrowser* m_browserAccess = nullptr;
    QHash<int, RequestHandler> m_requestHandlers;
    std::unique_ptr<ContextCommands> m_context;
    QPointer<QWidget> m_modelEditor;   // the map window; null while none is open
    QString m_lastProjectFolder;

    // Media player, its windows and the foot switch.
    std::unique_ptr<MediaController> m_media;

    // Help, formatting and toolbars.
    std::unique_ptr<HelpController> m_help;

    std::unique_ptr<ToolController> m_tools;
};
