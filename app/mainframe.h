#pragma once

#include "app/codetoollistener.h"
#include "app/commandtable.h"
#include "app/contextcommandcontroller.h"
#include "app/contextmenus.h"
#include "app/dialogcontroller.h"
#include "app/findcontroller.h"
#include "app/optionscontroller.h"
#include "app/panecontroller.h"
#include "app/printcontroller.h"
#include "app/projectcontroller.h"
#include "app/requestrouter.h"
#include "app/retrievalcontroller.h"
#include "app/treecontroller.h"
#include "app/framesettings.h"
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
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QColor>

#include <array>
#include <functional>
#include <memory>

class CBaseView;
class CTipDlg;
class QToolBar;
class CMediaPlayer;
class CMediaToolBar;
class CMPVideoDlg;
class CModelerDlg;
struct ModelObjectCommandTarget;
class CChartCommands;
class FootswitchReader;
class IReportSource;
class UdevMonitor;
class CodeToolBarDlg;
class CKorDoc;
struct LinkRecord;
class TextCoderWindow;
struct CodingRecord;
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
class CMemoDlg;
class CLogbookDlg;
class TopicDatabase;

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
    CBaseView* ViewAt(View view) const { return m_views[view]; }
    /// A view's bit in the view mask.
    static int BitOf(View view);
    /// The view that hosts a pane toggle's content under the current option 12.
    View HostOf(int contentCommandId) const;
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
    /// For the controllers that change them: recent projects, users, the
    /// maximised pane.
    FrameSettings& MutableSettings() { return m_settings; }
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

    // ---- The registry's hooks, after its panes (mainframe_trees.cpp)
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
    /// The find commands and the analysis tables.
    FindController& Find() { return *m_find; }
    /// The print, export and table commands.
    PrintController& Print() { return *m_print; }
    /// The external files' dialogs, the conditions and the display options.
    DialogController& Dialogs() { return *m_dialogs; }

    // ---- The trees' commands (treecontroller.cpp) --------------------------
    /// The trees' commands and the Modeler window.
    TreeController& Trees() { return *m_trees; }
    // Forwards for the tools' and browser's commands.
    void OnEditIdList(qint32 topic) { m_trees->OnEditIdList(topic); }
    /// The colour filters of documents and codes offered in a popup at the point.
    void ShowColourFilterPopup(QPoint point);

    // ---- Retrieved segments (retrievalcontroller.cpp) ------------------------
    SegmentsCtrl* Segments() const { return m_segments; }
    /// The owner of the segments pane, which runs the retrievals.
    CRetrievalRequests& RetrievalRequests() { return *m_retrievalRequests; }
    /// The retrieval commands and the retrieval-function dialog.
    RetrievalController& Retrieval() { return *m_retrieval; }

    // ---- Requests of the panes (requestrouter.cpp) -----------------------------
    /// The open project's document; null while no project is open, and then
    /// no request is answered.
    CKorDoc* GetDocument() const;
    /// Answers a request record by its code; false when nothing was routed
    /// (no project is open, or a code nobody answers), and the answer
    /// fields then keep the sender's presets.
    bool RouteRequest(NotifyHead& record) { return m_requests->Route(record); }
    void Request(NotifyHead& record) override { m_requests->Route(record); }
    /// The running program and the open project's file; empty while none
    /// is open.
    QString ProjectIdentity() const override;
    /// A frame handler for a code the router hands on unchanged (opening an
    /// item, performing a drop); an empty one removes it.
    using RequestHandler = RequestRouter::Handler;
    void SetRequestHandler(RequestCode code, RequestHandler handler)
    {
        m_requests->SetRequestHandler(code, std::move(handler));
    }
    /// The drop test: writes the answer (0 refused, 1 copy, 2 move) and
    /// returns whether it is not 0.
    bool TestDrop(DropNotifyInfo& info) { return m_requests->TestDrop(info); }
    /// The document browser; not owned, null while there is none.
    void SetBrowser(IFrameBrowser* browser) { m_browserAccess = browser; }
    IFrameBrowser* Browser() const { return m_browserAccess; }
    /// The node of the last context menu, for the command that follows.
    ContextTarget& GetContextTarget() { return m_context->Target(); }
    /// The main Modeler window; null while none is open.
    CModelerDlg* ModelEditor() const { return m_trees->ModelEditor(); }
    /// The context commands' controller, a target of the route.
    ContextCommands& Context() { return *m_context; }

    // ---- Project commands (projectcontroller.cpp, fileprompts.cpp) ----------
    /// The project commands, file prompts, imports and the stop-list files.
    ProjectController& Project() { return *m_project; }
    /// For the tools' commands.
    QString PromptForFile(const QString& fileName, int fileType)
    {
        return m_project->PromptForFile(fileName, fileType);
    }
    /// Tears the project's windows down before another project loads.
    void CloseProjectUI() override;
    /// Stores the edits of the memo window and the logbook before the
    /// project goes. False when the project refused a write: the window
    /// keeps its text, the user was told, and the project must stay open
    /// (no exit, no other project opened or created).
    [[nodiscard]] bool StoreMemoWindows();

    // ---- Document browser (mainframe_browser.cpp) -----------------------------
    /// The document browser's window; null only while the frame is built
    /// or destroyed.
    TextCoderWindow* BrowserWindow() const { return m_browser; }
    /// Writes the browser's edited text and every coding, memo, link and
    /// time mark it moved back in one transaction; false when the browser
    /// was not editing or the project could not take the edit (then the
    /// browser stays in edit mode and the user is told).
    bool CommitBrowserEdits();
    /// A drop request (-206): the drop test (TestDrop) answers it; a
    /// performed drop runs the action of its pair of kinds. Pairs the test
    /// admits but no operation of the project carries out are refused.
    void OnDropRequest(DropNotifyInfo& info);
    /// An open request (-205) of a document, set member, coding, paragraph
    /// or media mark.
    void OnRequestOpenItem(IdListNotifyInfo& info);
    /// The segment a coder comparison row refers to, for the document of
    /// the presence column (field 4 the first, 5 the second) that was
    /// double-clicked: its own coding, or where it lacks one, the span of
    /// the other document's coding shown in it.
    void ShowComparedSegment(qint32 row, qint32 column);
    /// The comparison rows of an agreement row's code whose agreement is
    /// set (column 3) or clear (column 4) become the comparison list's
    /// selection; nothing while that list is closed.
    void SelectAgreementRows(qint32 row, qint32 column);
    /// Codes the browser's selection with the code (the code tool window,
    /// the quick-code list).
    void OnCodeSelectionWith(qint32 code);
    /// Makes a code of the selected words and codes the selection with it.
    void OnCodeInVivo();
    /// Asks for a new code and codes the selection with it.
    void OnCodeWithNewCode();
    /// Asks for a new code and codes every retrieved segment with it.
    void CodeRetrievedSegmentsWithNewCode();
    /// Codes every retrieved segment with a quick code and a weight the
    /// coding options dialog confirms.
    void CodeRetrievedSegments();
    /// Codes the segments of the codings (the selection of the codings
    /// list) once more with a quick code and a weight the coding options
    /// dialog confirms.
    void OnCodeSelectedSegments(const QList<qint32>& codings);
    /// The codings list asks to code its selected rows; other messages of
    /// the lists are not taken yet.
    void ListMessage(ObjectListWindow* window, int message, const QList<qint32>& keys, const QString& path) override;
    /// The text around a search hit in the extent of the spin settings:
    /// the hit, its sentence or its paragraph.
    bool WriteSearchHits(qint32 hit, QString& text) override;
    /// The search hits' extent: 0 the hit, 1 its sentence, 2 its paragraph.
    int GetSearchHitsOption() const;
    /// Shows the document with the paragraph at the top.
    void OnGoToDocumentParagraph(int paragraph, qint32 document);
    /// Follows a link: an external target is opened, an anchor is shown;
    /// link 0 opens the address the browser found in its text.
    void OpenLinkTarget(qint32 link, bool external);
    /// Opens the code tool window on the project's favourite codes, or
    /// brings it to the front.
    void ShowCodeToolWindow();
    /// The open code tool window; null when none.
    CodeToolBarDlg* CodeToolWindow() const;

    // ---- What the project document asks of the frame --------------------------
    bool SetWindowTitle(const QString& title) override;
    void CommitDocumentEdits() override { CommitBrowserEdits(); }
    void LoadMediaFile(const QString& fileName) override { LoadMedia(fileName); }
    /// The paragraph margin's green dots: the open document's links to
    /// ".kml" files, while the margin's geo-link strip shows.
    void RebuildGeoLinkList() override;
    void RefreshBrowser() override;

    // ---- Media player and foot switch (mainframe_media.cpp) --------------------
    /// Puts the shown document's media file into the player, or empties it
    /// (empty path), and keeps the toolbar, the mark list, the video window
    /// and the browser's time-mark column in step. False without an open
    /// project.
    bool LoadMedia(const QString& fileName);
    CMediaPlayer* MediaPlayer() const { return m_mediaPlayer.get(); }
    CMediaToolBar* MediaToolBar() const { return m_mediaBar; }
    /// The video window; null until it is first needed.
    CMPVideoDlg* VideoWindow() const;
    /// The time marks the browser shows for the player's transcript.
    const QList<TimeMarkItem>& TimeMarks() const { return m_timeMarks; }
    /// A foot-switch event (FootswitchReader::Event; 99 inserts a time
    /// stamp when the option allows).
    void OnFootswitch(int event);
    /// The position timer's tick: position text, slider, and the mark
    /// broadcast when the current mark changed.
    void OnMediaPositionTimer();
    /// Reads the pedal from another source (tests); restarts the reader.
    void SetFootswitchSource(std::unique_ptr<IReportSource> source);
    FootswitchReader* Footswitch() const { return m_footswitch.get(); }
    /// Writes the counts and the retrieval state of the open project into
    /// the status bar's panes (run on the idle timer too); empty panes
    /// without a project.
    void UpdateStatusBar();

    // ---- Help, formatting, toolbars, languages, navigation (mainframe_help.cpp)
    /// Switches the browser's text to editing and the main toolbar to its
    /// editing buttons; false when it was editing already or cannot edit.
    bool EnterEditMode();
    bool IsEditMode() const;
    /// The toolbar of a bar id (128, 149, 254, 278, 285); null for the bars
    /// that are never made (145, 146, 148) and other ids.
    QToolBar* ToolbarOf(int barId) const;
    /// The main toolbar shows its editing buttons.
    bool ToolbarInEditMode() const { return m_toolbarEditing; }
    /// The tip of the day, open or not.
    CTipDlg* TipWindow() const;
    /// After start-up: the tip of the day while the profile asks for it.
    void ShowTipsAtStartUp();
    /// The view whose pane holds the focus; null when none.
    CBaseView* ActiveView() const;

    // ---- Memo window and logbook (mainframe_memos.cpp) -------------------------
    /// Shows the memo in the memo window, made when none is open, and
    /// brings the window to the front; nothing without a project.
    void OpenMemo(qint32 memo);
    /// A new free memo in the memo window.
    void NewFreeMemo();
    /// The open memo window; null when none.
    CMemoDlg* MemoWindow() const;
    /// Opens the logbook window or brings it to the front.
    void OnShowLogbook();
    /// The open logbook; null when none.
    CLogbookDlg* LogbookWindow() const;
    /// Writes the logbook's text as the project's "LOG"; false when refused.
    bool OnRequestWriteLog(const QByteArray& rtf);
    /// Closes the memo's tab in the memo window, storing it first with
    /// store; true when it has none. False when the store failed.
    bool CloseMemoTab(qint32 memo, bool store);

    // ---- The program's settings (optionscontroller.cpp) ----------------------
    /// The options, language, user name, update check and document properties.
    OptionsController& Options() { return *m_options; }
    /// For the help's navigation commands.
    void OnOptionsLayout() { m_options->OnOptionsLayout(); }
    /// Search hits ask for the extent before they are coded or exported.
    bool ListCommand(ObjectListWindow* window, int commandId) override;

    // ---- Memo lists, activation, coding actions, links and tools (mainframe_tools.cpp)
    /// The popup of recent coding actions or of co-occurring codes while it
    /// is open; null otherwise.
    QMenu* ShownToolPopup() const { return m_toolPopup && m_toolPopup->isVisible() ? m_toolPopup : nullptr; }
    /// The recent coding actions, newest first, each entry removing the
    /// action it shows; nothing without one.
    void ShowUncodePopup(QPoint point);
    /// The codes that co-occur most with the code, to retrieve a pair.
    void ShowCooccurrencePopup(qint32 code, QPoint point);
    /// The memos the user wrote: scope 0 all, 1 of codes, 2 at places in
    /// documents (author compared without case), in store order.
    static QList<qint32> MemosOfUser(const TopicDatabase& db, int scope);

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
    void BuildHelpCommands();
    void BuildFormatBar(QToolBar* bar);
    QToolBar* AddFrameBar(int barId, int captionTextId, const QList<int>& commands);
    bool OnHelpCommand(int id);
    bool OnUpdateHelpCommand(CCmdUI& ui);
    void OpenManual(const QString& format);
    void OpenAddress(const QString& address);
    void ShowTips();
    void SetToolbarEditing(bool editing);
    void FollowEditMode();
    void PickTextColour();
    void WrapBrowserLines();
    void ActivateNeighbourPane(int step);
    /// The pane of the content (a pane toggle's id) shown when hidden and focused.
    void ShowPane(int paneCommandId);
    bool ActivatePane(CBaseView* view);
    void BuildStatusBar();
    void BuildPanes();
    void BuildBrowser();
    void DestroyBrowser();
    QWidget* BrowserWidget() const;
    bool OnBrowserCommand(int id);
    bool OnUpdateBrowserCommand(CCmdUI& ui);
    /// Fills a new coding of the code from selection range `range`.
    bool BuildBrowserCoding(qint32 code, int range, CodingRecord& record) const;
    /// Codes selection range `range` through AddCoding (commitEdits as
    /// given; action as AddCoding takes it); false when there is no such
    /// range. belongs becomes true when the coding belongs in the current
    /// retrieval.
    bool CodeBrowserSelection(qint32 code, int range, bool commitEdits, qint32& action, bool& belongs);
    /// Codes every selection range as one action, puts the code first in
    /// the quick codes and reruns the retrieval when a coding belongs in it.
    void CodeAllSelectionRanges(qint32 code, bool commitEdits);
    /// Whether a drop the test admitted has an operation; with perform the
    /// operation runs.
    bool PerformDrop(const DropNotifyInfo& info, bool perform);
    /// The new-code dialog: the code it made (first in the quick codes, its
    /// memo attached); 0 when cancelled or refused.
    qint32 AskNewCode(qint32 parent);
    /// The coding options dialog on the quick codes, the selected one
    /// first: the code and the weight (0 to 100, kept by the document) it
    /// confirmed. False, after a message, without a quick code, or when
    /// cancelled.
    bool AskCodingOptions(qint32& code, qint32& weight);
    /// The weight the coding options dialog offers: the document's kept
    /// one, else the default weight of new codings.
    qint32 BatchCodingWeight() const;
    /// Every retrieved segment as a coding record.
    QList<CodingRecord> RetrievedSegmentRecords() const;
    /// Codes the segments with the code and weight under the wait window,
    /// then reruns the retrieval (or lays the segments out again) and
    /// tells how many codings were made; that count.
    int CodeSegmentRecords(QList<CodingRecord> records, qint32 code, qint32 weight);
    /// The frame around a batch the document codes (code: the document's
    /// CodeSegments with the flag and the progress); the count.
    int CodeBatch(const std::function<qint32(bool*, const std::function<void(qint32)>&)>& code);
    /// The favourite codes of the code tool window, from the code-tree
    /// context command: the selected codes go first.
    void AddCodesToCodeToolWindow();
    bool OpenTargetSafely(const QString& target);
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
    bool AddItemToModeler(bool withUndo, qint32 topic, qint32 item)
    {
        return m_trees->AddItemToModeler(withUndo, topic, item);
    }
    /// Stores the memo window's edits and closes it and the logbook, which
    /// stores a changed text: the project goes.
    void CloseMemoWindows();
    bool OnMemoCommand(int id);
    bool OnUpdateMemoCommand(CCmdUI& ui);

    /// The codings of the codes a code-tree node stands for, in the codings list.
    void ShowCodeSetCodings(qint32 kind, qint32 id) { m_context->ShowCodeSetCodings(kind, id); }
    bool PickColour(QWidget* parent, COLORREF& colour, const QList<COLORREF>& used)
    {
        return TreeController::PickColour(parent, colour, used);
    }
    void ApplyLayout();
    void DeferredStartup(const QString& pendingProject);
    void BuildSegmentsPane();
    // Media player.
    CMediaToolBar* BuildMediaToolBar();
    void SetupMediaPlayer();
    void StartFootswitch(std::unique_ptr<IReportSource> source);
    bool OnMediaCommand(int id);
    bool OnUpdateMediaCommand(CCmdUI& ui);
    /// A file is loaded into the active player.
    bool MediaReady() const;
    void RefreshMediaPosition();
    void ApplyMediaDuration();
    /// Selects the current mark in the lists while following marks.
    void BroadcastCurrentMark();
    /// The browser's time marks from the player's marks.
    void FillTimeMarks();
    /// The transcript's stored marks into the player, sorted by position.
    void LoadPlayerMarks(const CKorDoc& document, qint32 transcript);
    /// A time stamp at the browser's selection; atCaret (the foot switch's
    /// stamp, which Enter sends after its line break replaced any
    /// selection) takes the caret's place without one.
    void OnMediaStamp(bool atCaret = false);
    void ShowMediaMarkList(bool open);
    void ShowVideoWindow(bool show);
    /// The browser shows a document in a visible pane: its zoom can be seen.
    bool BrowserZoomable() const;
    void BuildToolCommands();
    bool OnToolCommand(int id);
    bool OnUpdateToolCommand(CCmdUI& ui);
    void ShowMemoList(int commandId);
    /// The commands of memos, media marks and codes that reach the frame
    /// from context menus outside the context block; the target is reset.
    void RunToolContextCommand(int id);
    void DeactivateWith(bool documents, bool codes);
    void OnResetRetrieval();
    void UndoRecentCodingAction(int n);
    void PrepareCooccurrencePopup(QMenu* menu);
    void OnPickCooccurringCode(int id);
    void OnToggleMarginColumn();
    void InsertLinkAtSelection(bool geo);
    void InsertDocumentLinkEnd();
    /// The browser's selection as a link's place in the shown document; null
    /// without a project, a browser or a selection.
    CKorDoc* LinkPlaceOfSelection(LinkRecord& record) const;
    void OnLinkDelete();
    void OnSupportInfo();
    void OnExtractExternals();
    /// The link of the geo-link list's selected row, after the question.
    void DeleteSelectedGeoLink(CKorDoc& document);
    /// The search hits coded with a quick code the coding options dialog
    /// confirms; then how many codings were made.
    void OnCodeWithQuickCode();
    /// The listed codings or memos as RTF at the path the list chose.
    void ExportListRtf(ObjectListWindow* window, const QList<qint32>& keys, const QString& path);
    /// The selected rows of the search-hit list are marked.
    void MarkSelectedSearchHits(ObjectListWindow* window);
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
    std::unique_ptr<CChartCommands> m_charts;
    std::unique_ptr<FindController> m_find;
    std::unique_ptr<PrintController> m_print;
    std::unique_ptr<RetrievalController> m_retrieval;
    std::unique_ptr<DialogController> m_dialogs;
    std::unique_ptr<TreeController> m_trees;
    std::unique_ptr<ProjectController> m_project;
    std::unique_ptr<OptionsController> m_options;
    std::unique_ptr<PaneController> m_panes;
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
    QPointer<CodeToolBarDlg> m_codeToolWindow;
    IDocumentFrame* m_previousDocumentFrame = nullptr;   // given back when the frame goes
    std::unique_ptr<CodeToolListener> m_codeToolListener;
    SegmentsCtrl* m_segments = nullptr;
    QTimer* m_statusTimer = nullptr;
    std::unique_ptr<CRetrievalRequests> m_retrievalRequests;
    QPointer<CMemoDlg> m_memoWindow;
    QPointer<CLogbookDlg> m_logbook;

    // Requests and context menus.
    IFrameBrowser* m_browserAccess = nullptr;
    std::unique_ptr<RequestRouter> m_requests;
    std::unique_ptr<ContextCommands> m_context;

    // Media player, its windows and the foot switch.
    std::unique_ptr<CMediaPlayer> m_mediaPlayer;
    CMediaToolBar* m_mediaBar = nullptr;
    QPointer<CMPVideoDlg> m_videoDialog;
    QList<TimeMarkItem> m_timeMarks;   // the browser reads them, not owned there
    qint32 m_broadcastMark = -1;       // the mark the lists were last told of
    std::unique_ptr<FootswitchReader> m_footswitch;
    std::unique_ptr<UdevMonitor> m_deviceMonitor;

    // Help, formatting and toolbars.
    QPointer<CTipDlg> m_tipWindow;
    QHash<int, QToolBar*> m_toolbars;
    QHash<int, QAction*> m_toolbarItems;   // the main toolbar's buttons and combos by command id
    QComboBox* m_fontNameCombo = nullptr;
    QComboBox* m_fontSizeCombo = nullptr;
    QColor m_textColour;
    bool m_toolbarEditing = false;

    // The tool popups and the frame mode of the co-occurring codes popup.
    QPointer<QMenu> m_toolPopup;
    int m_frameMode = 0;
    qint32 m_frameModeCode = 0;
};
