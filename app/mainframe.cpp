/*
 * Builds the main window and joins its parts: controllers do the work, while the frame owns them,
 * connects their signals and passes commands and requests between them. The controllers share the
 * pane pointers in m_views, the quick-code list and the command manager, so the constructor makes
 * them first, wires them next and builds menus and panes last. A command travels along a route of
 * active view, active document, context commands, controllers and application until one takes it.
 * Edited text goes back to the project through CommitBrowserEdits. Closing stores open edits
 * first, as only that step can still refuse, and then takes down the project's windows, the
 * settings and the database.
 */
#include "app/mainframe.h"

#include "app/appids.h"
#include "app/wordlistfiles.h"
#include "app/toolcontroller.h"
#include "app/memocontroller.h"
#include "app/mediacontroller.h"
#include "app/helpcontroller.h"
#include "app/framestatusbar.h"
#include "app/treecontroller.h"
#include "app/retrievalcontroller.h"
#include "app/requestrouter.h"
#include "app/projectcontroller.h"
#include "app/printcontroller.h"
#include "app/tableimportcontroller.h"
#include "app/panecontroller.h"
#include "app/optionscontroller.h"
#include "app/dialogcontroller.h"
#include "app/documentpropertiescontroller.h"
#include "app/contextmenus.h"
#include "app/contextcommands.h"
#include "app/browsercodingcontroller.h"
#include "app/baseview.h"
#include "app/chartcommands.h"
#include "app/codetoollistener.h"
#include "app/codingoptionsdlg.h"
#include "app/conditioncommands.h"
#include "app/findcommands.h"
#include "app/findcontroller.h"
#include "app/framehelp.h"
#include "app/listwindows.h"
#include "app/optionsids.h"
#include "app/projectopen.h"
#include "app/retrievalrequests.h"
#include "app/splash.h"
#include "app/splitterwndex.h"
#include "app/tipdlg.h"
#include "app/toolcommands.h"
#include "app/wordfreqcommands.h"
#include "browser/browserids.h"
#include "browser/codetoolbardlg.h"
#include "browser/framebrowser.h"
#include "browser/mediaplayer.h"
#include "browser/mediatoolbar.h"
#include "browser/mpvideodlg.h"
#include "browser/pdfviewerwnd.h"
#include "browser/tablewnd.h"
#include "browser/textcoderwindow.h"
#include "dictionary/qntdicdlg.h"
#include "document/codingrecord.h"
#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "exchange/importtexts.h"
#include "foundation/externalfiles.h"
#include "foundation/help.h"
#include "foundation/ids.h"
#include "foundation/linktarget.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "panes/newcodedlg.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "platform/footswitch/footswitchreader.h"
#include "platform/footswitch/udevmonitor.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/retrievalids.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topictable.h"
#include "ui/colorpicdlg.h"
#include "ui/commandstate.h"
#include "ui/commandtoolbar.h"
#include "ui/numberentrydlg.h"
#include "ui/sidecolumng.h"
#include "ui/titleeditpopup.h"
#include "ui/waitwnd.h"
#include "visual/modelerdlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

constexpr int kPagePopupCaption = 102079;

// Becomes part of the toolbar's object name, under which Qt stores its position; another number
// would lose the stored place of the bar.
constexpr int kFrameToolbarId = 128;
// A first start leaves a twentieth of the screen free on each side.
constexpr int kFirstStartBorder = 20;
// This key lives in QSettings, whereas the rest of the frame's settings go to the profile file.
const QString kBarStateKey = QStringLiteral("prFrameR/BarState");

// Used for both the Window menu and the frame toolbar, so a change of order or content shows in
// both.
constexpr int kPaneCommands[] = {CommandId::PaneDocumentTree, CommandId::PaneCodeTree, CommandId::PaneDocumentBrowser,
                                 CommandId::PaneRetrievedSegments};

/// The File menu after the project entries: exports, prints, imports, exit.
void FillFileMenu(CCommandManager& commands, QMenu* file)
{
    // The menus are made in another order than they appear: exports and prints are appended, and
    // the import menu is then inserted in front of the exports. The user sees import, export,
    // print, a separator and exit.
    QMenu* exports = commands.CreateMenu(200006, file);
    for (int id : {612, 613, 614, 616, 611, 658, 618, 619, 620, 621, 622})
        exports->addAction(commands.Action(id));
    exports->addAction(commands.Action(TableCommand::ExportDocumentVariables));
    exports->addAction(commands.Action(TableCommand::ExportCodeVariables));
    file->addMenu(exports);
    QMenu* prints = commands.CreateMenu(200007, file);
    for (int id : {600, 602, 604, 606, 608, 610})
        prints->addAction(commands.Action(id));
    file->addMenu(prints);
    QMenu* imports = commands.CreateMenu(ImportsText::ImportMenu, file);
    for (int id : {TreeCommand::ImportDocuments, ImportsCommand::StructuredTexts, ImportsText::XmlImportCommand})
        imports->addAction(commands.Action(id));
    imports->addSeparator();
    imports->addAction(commands.Action(TableCommand::ImportDocumentVariables));
    file->insertMenu(exports->menuAction(), imports);
    file->addSeparator();
    file->addAction(commands.Action(CommandId::AppExit));
}

/// The Window menu: panes, lists, tool windows; the media bar's toggle is
/// made where it stands in the menu.
void FillWindowMenu(CCommandManager& commands, QMenu* window, const std::function<QAction*()>& mediaToggle)
{
    for (int id : kPaneCommands)
        window->addAction(commands.Action(id));
    window->addSeparator();
    for (int id : {NavigationCommand::ShowDocumentTree, NavigationCommand::ShowCodeTree,
                   NavigationCommand::ShowDocumentBrowser, NavigationCommand::ShowRetrievedSegments})
        window->addAction(commands.Action(id));
    window->addSeparator();
    for (int id : {ListWindowCommand::DocumentsList, ListWindowCommand::CodesList, ListWindowCommand::CodingsList,
                   ListWindowCommand::MemosList, ListWindowCommand::DocumentVariables,
                   ListWindowCommand::CodeVariables, ListWindowCommand::SearchHitsList, ListWindowCommand::WordList,
                   ListWindowCommand::OverviewList, ListWindowCommand::GeoLinkList, ListWindowCommand::Dictionary})
        window->addAction(commands.Action(id));
    window->addAction(commands.Action(FrameModelerCommand::Open));
    window->addAction(commands.Action(BrowserCommand::CodeToolWindow));
    window->addAction(commands.Action(CommandId::RetrievalFunction));
    window->addAction(commands.Action(CommandId::ShowSegmentMemos));
    window->addAction(commands.Action(33234));
    // Calling this builds the media toolbar, so it has to be called once, and only after the media
    // controller exists.
    window->addAction(mediaToggle());
    window->addAction(commands.Action(ConditionCommand::ActivateDocuments));
    window->addAction(commands.Action(ToolCommand::EditIdListAtPointer));
    window->addAction(commands.Action(ConditionCommand::InterCoder));
}

void FillAnalysisMenu(CCommandManager& commands, QMenu* analysis)
{
    for (int id : {FindCommand::Find, FindCommand::FindExtended})
        analysis->addAction(commands.Action(id));
    analysis->addSeparator();
    for (int id : {FindCommand::Crosstabs, FindCommand::QuoteMatrix})
        analysis->addAction(commands.Action(id));
    analysis->addSeparator();
    for (int id : {WordFreqCommand::WordCounter, WordFreqCommand::GoList, WordFreqCommand::TagCloud,
                   WordFreqCommand::StopList})
        analysis->addAction(commands.Action(id));
    analysis->addSeparator();
    analysis->addAction(commands.Action(ChartFrameCommand::Typology));
}

}  // namespace

// The settings are loaded in the initialiser list because the pane controller made below takes
// them in its constructor. The document may be null, in which case the frame is built without
// registering anything with it.
CMainFrame::CMainFrame(ICommandTarget* app, CKorDoc* document)
    : m_commands(this), m_app(app), m_document(document),
      m_settings(FrameSettings::Load(PrivateProfile(g_program.ProfilePath)))
{
    // The list windows come first: other controllers ask which list is open.
    m_listWindows = std::make_unique<CListWindows>(this, document);
    // Has to exist before the controllers that take its target or clipboard, such as table
    // imports, trees, document properties and tools.
    m_context = std::make_unique<ContextCommands>(document, *this, m_views, m_commands);
    m_requests = std::make_unique<RequestRouter>(document, m_views, m_quickCodes);
    // The controllers only keep the frame: the parts made below may call them.
    m_find = std::make_unique<FindController>(document, *this, m_views, *this);
    m_print = std::make_unique<PrintController>(m_document, *this, m_views);
    m_tableImports =
        std::make_unique<TableImportController>(m_document, *this, m_views, m_context->Target(), m_listWindows->Windows());
    m_retrieval = std::make_unique<RetrievalController>(document, *this, m_views);
    m_dialogs = std::make_unique<DialogController>(document, *this, m_views, *this);
    m_trees = std::make_unique<TreeController>(m_document, *this, m_views, m_commands, m_quickCodes,
                                               m_context->Target(), *this);
    m_project = std::make_unique<ProjectController>(document, *this, m_commands);
    m_wordLists = std::make_unique<WordListFiles>(document);
    m_options = std::make_unique<OptionsController>(document, *this, m_views, m_commands, *this);
    m_documentProperties = std::make_unique<DocumentPropertiesController>(document, *this, m_context->Target());
    m_panes = std::make_unique<PaneController>(*this, m_settings, m_views, m_commands);
    setWindowTitle(g_program.AppTitle);
    // The route is put together anew whenever it is asked for, so it follows changes of the active
    // view and document and leaves no stale controller pointer in the command manager.
    m_commands.SetRoute([this] { return CommandRoute(); });
    m_listWindows->SetOwner(this);
    m_wordFreq = std::make_unique<CWordFreqCommands>(document, *this, m_views, *m_wordLists, m_listWindows->Windows());
    m_wordFreq->ApplyModuleSettings(PrivateProfile(g_program.ProfilePath));
    m_charts = std::make_unique<CChartCommands>(document, *this, m_views, *this, m_commands);
    m_memos = std::make_unique<MemoController>(m_document, *this, *this, m_quickCodes);
    m_media = std::make_unique<MediaController>(*this, m_document, *this, m_views, m_commands, m_listWindows->Windows());
    m_tools = std::make_unique<ToolController>(*this, m_document, *this, m_views, m_commands, m_context->Target(),
                                               m_context->Clipboard(), m_listWindows->Windows());
    m_browserCoding = std::make_unique<BrowserCodingController>(document, *this, m_views, *this, m_quickCodes,
                                                                m_context->Target());
    m_help = std::make_unique<HelpController>(*this, m_document, *this, m_views, m_commands);
    // The wiring needs the controllers but not the panes. Objects that BuildPanes makes later are
    // reached through lambdas that read the member when they run.
    WireToolsMediaMemosHelp();
    WireBrowserAndAnalysis();
    WireProjectOptionsPanes();
    WireContextAndRequests();
    WireTreesAndPrint();
    if (document)
        document->SetStoredModelFiles([this] { return m_trees->StoredModelReferences(); });
    // The list fetches a code's title through this callback. It answers false and leaves the text
    // alone when no project is open or the code has no row, which is how ClearQuickCodes gets rid
    // of entries that are gone. GetDocument is asked on each call because projects open and close
    // while the frame lives.
    m_quickCodes.SetTextOf([this](qint32 code, QString& text) {
        const CKorDoc* document = GetDocument();
        if (!document || !document->GetQueries().HasRow(ObjectKind::Codes, code))
            return false;
        text = document->GetQueries().Title(ObjectKind::Codes, code);
        return true;
    });
    // The menus come before the panes because BuildBrowser connects to the quick-code combo box
    // that BuildMenus makes.
    BuildMenus();
    m_help->BuildHelpCommands();
    m_tools->BuildToolCommands();
    m_status = std::make_unique<FrameStatusBar>(*this, m_document, m_views);
    connect(m_status.get(), &FrameStatusBar::PaneDoubleClicked, this, &CMainFrame::StatusPaneDoubleClicked);
    m_media->SetupMediaPlayer();
    BuildPanes();
    // A first application of the layout, to a frame not yet placed; ShowWithPlacement repeats it
    // once the frame is on the screen.
    m_panes->ApplyLayout();
    // Qt finds the bars by their object names, so every toolbar whose place is to be restored must
    // exist by now. On a first start the stored bytes are empty and the call changes nothing.
    restoreState(QSettings().value(kBarStateKey).toByteArray());
    m_waitHost = std::make_unique<CWaitWndHost>(this);
    // The former host is remembered so that the destructor can put it back.
    m_previousWaitHost = SetWaitWindowHost(m_waitHost.get());
    // At a session's end only the settings are saved: the session may still
    // be cancelled, and the project then stays open and whole.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        m_panes->StoreSplitterSizes();
        SaveSettings();
    });
    // Comes last, so that no command state is asked for while parts of the frame are still
    // missing.
    m_commands.StartIdleUpdates();
}

void CMainFrame::WireToolsMediaMemosHelp()
{
    // Links in memos are opened by the browser coding controller, the same one that opens links
    // for the context commands.
    m_memos->SetLinkOpener([this](const QString& target) { return m_browserCoding->OpenTargetSafely(target); });
    // Newly loaded marks only refresh a list that is already open; MarkListRequested below is the
    // signal that opens one.
    connect(m_media.get(), &MediaController::MarksLoaded, this,
            [this](qint32 document, const QList<qint32>& marks, const QString& title) {
                m_listWindows->UpdateMediaMarks(document, marks, title);
            });
    connect(m_media.get(), &MediaController::MarkListRequested, this,
            [this](qint32 document, const QList<qint32>& marks, const QString& title) {
                m_listWindows->OpenMediaMarks(document, marks, title);
            });
    connect(m_media.get(), &MediaController::MarkListClosed, this, [this] { m_listWindows->CloseMediaMarks(); });
    connect(m_help.get(), &HelpController::NeighbourPaneRequested, this,
            [this](int step) { m_panes->ActivateNeighbourPane(step); });
    connect(m_help.get(), &HelpController::PaneRequested, this, [this](int pane) { m_panes->ShowPane(pane); });
    connect(m_help.get(), &HelpController::LayoutOptionsRequested, this, [this] { m_options->OnOptionsLayout(); });
    m_tools->SetCodingOptionsAsker(
        [this](qint32& code, qint32& weight) { return m_browserCoding->AskCodingOptions(code, weight); });
    // Origin kind and id are 0 here and in the similar calls of this file, because the list was
    // not asked for on a particular tree item.
    connect(m_tools.get(), &ToolController::MemoListRequested, this,
            [this](const QList<qint32>& memos, const QString& title) {
                m_listWindows->ShowObjectList(CListWindows::Memos, ObjectKind::Memos, 0, 0, memos, title);
            });
    // The keys are documents, yet they go to the variables window, which has a slot of its own
    // apart from the plain document list.
    connect(m_tools.get(), &ToolController::VariableListRequested, this,
            [this](const QList<qint32>& documents, const QString& title) {
                m_listWindows->ShowObjectList(CListWindows::Variables, ObjectKind::Documents, 0, 0, documents, title);
            });
    // The marks are reloaded from the project, passed by reference, so a signal that arrives with
    // no project open is dropped.
    connect(m_tools.get(), &ToolController::MediaMarksChanged, this, [this](qint32 transcript) {
        if (const CKorDoc* document = GetDocument())
            m_media->ReloadMarks(*document, transcript);
    });
    connect(m_tools.get(), &ToolController::MemoConversionRequested, this,
            [this](qint32 memo) { m_memos->ConvertMemoToDocument(memo); });
    connect(m_tools.get(), &ToolController::ColourFilterRequested, this,
            [this](qint32 topic) { m_trees->OnEditIdList(topic); });
}

void CMainFrame::WireTreesAndPrint()
{
    // The clicked node may be a document or a group, so ImportGroupOf first turns its kind and id
    // into the group to import into. No path list is passed here, unlike in the file drop of
    // BuildTrees.
    connect(m_trees.get(), &TreeController::ImportDocumentsRequested, this, [this](qint32 kind, qint32 id) {
        m_project->ImportDocumentFiles(m_project->ImportGroupOf(kind, id), nullptr, nullptr, false);
    });
    connect(m_trees.get(), &TreeController::ImportStructuredTextsRequested, this,
            [this](qint32 kind, qint32 id) { m_project->ImportStructuredTexts(m_project->ImportGroupOf(kind, id)); });
    // A command no context command takes leaves no target behind.
    connect(m_trees.get(), &TreeController::ContextCommandRequested, this, [this](int id) {
        if (!m_context->OnCommand(id))
            m_context->Target().Reset();
    });
    // Imported variables may be new columns, which an open variables window only gets by being
    // made again.
    connect(m_tableImports.get(), &TableImportController::VariablesWindowOutdated, this,
            [this] { m_listWindows->RefreshVariables(); });
}

CMainFrame::~CMainFrame()
{
    // The chart windows ask the frame while they go.
    m_charts.reset();
    // The media player and the memo windows are taken down while the browser, the trees and all
    // other controllers still exist.
    m_media->Shutdown();
    m_memos->DestroyWindows();
    // Another object may have become the registry's owner in the meantime; its entry is left
    // alone.
    if (m_document && m_document->GetRegistry().GetOwner() == this)
        m_document->GetRegistry().SetOwner(nullptr);
    // The callback given in the constructor captures this frame and would otherwise outlive it in
    // the document.
    if (m_document)
        m_document->SetStoredModelFiles({});
    // The browser and trees are children of the frame. Left to QWidget's destructor they would go
    // after the controllers, which their signals and owner calls still use, so they are deleted
    // here.
    DestroyBrowser();
    DestroyTrees();
    // A wait window still showing depends on this frame's host, so it closes before the former
    // host returns.
    if (GetWaitWindow() && m_waitHost)
        CloseWaitWindow();
    SetWaitWindowHost(m_previousWaitHost);
}



// Runs once, from the constructor, after the controllers are made: the project and options
// controllers fill in their own entries, and the media toolbar is made on the way.
void CMainFrame::BuildMenus()
{
    QMenu* file = m_commands.CreateMenu(AppText::MenuFile, this);
    // The project entries come first; FillFileMenu appends everything else after them.
    m_project->BuildProjectMenu(file);
    FillFileMenu(m_commands, file);
    menuBar()->addMenu(file);
    QMenu* window = m_commands.CreateMenu(AppText::MenuWindow, this);
    FillWindowMenu(m_commands, window, [this] { return m_media->BuildMediaToolBar()->toggleViewAction(); });
    menuBar()->addMenu(window);
    QMenu* analysis = m_commands.CreateMenu(FindText::AnalysisMenu, this);
    FillAnalysisMenu(m_commands, analysis);
    menuBar()->addMenu(analysis);
    m_commands.Action(SharedCommand::FrequencyVariables);  // by its key only
    QMenu* visual = m_commands.CreateMenu(kVisualMenuTextId, this);
    for (int id : {ChartFrameCommand::CodeMatrix, ChartFrameCommand::CodeRelations, ChartFrameCommand::Sequence,
                   ChartFrameCommand::Comparison})
        visual->addAction(m_commands.Action(id));
    menuBar()->addMenu(visual);
    QMenu* help = m_commands.CreateMenu(AppText::MenuHelp, this);
    help->addAction(m_commands.Action(CommandId::AppAbout));
    menuBar()->addMenu(help);
    m_options->BuildOptionsMenus(help);

    // The frame's own bars start at their edge.
    auto* bar = new CommandToolBar(LoadString(AppText::FrameToolbar), this);
    bar->SetIndent(0);
    addToolBar(bar);
    // Gives "IDT_FRAME_128". saveState and restoreState recognise a toolbar by this name, so it
    // must stay unique and unchanged between sessions.
    bar->setObjectName(QStringLiteral("IDT_FRAME_%1").arg(kFrameToolbarId));
    for (int id : kPaneCommands)
        bar->addAction(m_commands.Action(id));
    bar->addSeparator();
    m_quickCodeCombo = new QComboBox(bar);
    m_quickCodeCombo->setMinimumContentsLength(24);
    // The combo box shows the shared list directly as its model, so codes added, renamed or
    // removed there need no copying. The list belongs to the frame, not to the combo box.
    m_quickCodeCombo->setModel(&m_quickCodes);
    bar->addWidget(m_quickCodeCombo);
    // The two connections keep list and combo box in step without a loop: setCurrentIndex does not
    // emit activated, which Qt sends only for a choice of the user.
    connect(&m_quickCodes, &CQuickCodeList::SelectionChanged, m_quickCodeCombo, &QComboBox::setCurrentIndex);
    connect(m_quickCodeCombo, &QComboBox::activated, &m_quickCodes, &CQuickCodeList::SelectRow);
    bar->addSeparator();
    bar->addAction(m_commands.Action(FindCommand::Find));
}

void CMainFrame::WireBrowserAndAnalysis()
{
    // The segments pane's owner is made with the panes, after this wiring.
    const auto rerun = [this] { m_retrievalRequests->RerunRetrieval(); };
    // Shared by the find controller and the word-frequency commands, so both fill the same
    // search-hits window.
    const auto showSearchHits = [this](const QList<qint32>& hits, const QString& title) {
        m_listWindows->ShowObjectList(CListWindows::SearchHits, ObjectKind::SearchHits, 0, 0, hits, title);
    };

    BrowserCodingController* browser = m_browserCoding.get();
    // A question rather than a signal: the controller asks at the moment of use whether a model
    // editor exists.
    browser->SetModelerOpen([this] { return m_trees->ModelEditor() != nullptr; });
    connect(browser, &BrowserCodingController::RetrievalRerunRequested, this, rerun);
    connect(browser, &BrowserCodingController::ModelerItemRequested, this,
            [this](qint32 kind, qint32 item) { m_trees->AddItemToModeler(false, kind, item); });
    connect(browser, &BrowserCodingController::CodeSetCodingsRequested, this,
            [this](qint32 kind, qint32 item) { m_context->ShowCodeSetCodings(kind, item); });
    connect(browser, &BrowserCodingController::MemoOpenRequested, this,
            [this](qint32 memo) { m_memos->OpenMemo(memo); });
    // Connected straight to the list windows as receiver, so Qt drops the connection by itself
    // when that object goes.
    connect(browser, &BrowserCodingController::DocumentsAtFieldRequested, m_listWindows.get(),
            &CListWindows::OpenDocumentsAtField);
    connect(browser, &BrowserCodingController::StopWordToggleRequested, m_wordFreq.get(),
            &CWordFreqCommands::ToggleStopWord);
    connect(browser, &BrowserCodingController::WordToCategoryRequested, m_listWindows.get(),
            &CListWindows::AddWordToChosenCategory);
    connect(browser, &BrowserCodingController::AgreementRowsRequested, m_listWindows.get(),
            &CListWindows::SelectAgreementRows);
    // The position display is refreshed only after a successful seek; without a player, or with a
    // time it does not accept, the display stays as it was.
    connect(browser, &BrowserCodingController::MediaSeekRequested, this, [this](const QString& time) {
        if (CMediaPlayer* player = m_media->MediaPlayer(); player && player->SeekToTimeText(time))
            m_media->RefreshMediaPosition();
    });
    // The listener is made in BuildTrees, later than this connection, hence the test.
    connect(browser, &BrowserCodingController::CodeToolWindowOpened, this, [this](CodeToolBarDlg* window) {
        if (m_codeToolListener)
            m_codeToolListener->SetHost(window);
    });

    connect(m_retrieval.get(), &RetrievalController::RetrievalRerunRequested, this, rerun);
    connect(m_retrieval.get(), &RetrievalController::DefaultWeightEditRequested, this,
            [this] { m_options->EditDefaultWeight(); });

    FindController* find = m_find.get();
    connect(find, &FindController::FoundMemosReady, this, [this](const QList<qint32>& memos, const QString& title) {
        m_listWindows->ShowObjectList(CListWindows::Memos, ObjectKind::Memos, 0, 0, memos, title);
    });
    connect(find, &FindController::SearchHitsReady, this, showSearchHits);
    // The chart windows are addressed by variant, so this closes the crosstab alone and leaves
    // other charts open.
    connect(find, &FindController::CrosstabClosing, this,
            [this] { m_charts->CloseWindow(int(ChartVariant::Crosstab)); });
    connect(find, &FindController::CrosstabRequested, m_charts.get(), &CChartCommands::OpenCrosstab);

    connect(m_charts.get(), &CChartCommands::DocumentParagraphRequested, browser,
            &BrowserCodingController::OnGoToDocumentParagraph);

    CWordFreqCommands* words = m_wordFreq.get();
    connect(words, &CWordFreqCommands::WordListRequested, this,
            [this](const QList<qint32>& rows, const QString& title, int mode) {
                ObjectListWindow* window =
                    m_listWindows->ShowObjectList(CListWindows::Words, ObjectKind::WordFrequencies, 0, 0, rows, title);
                // Mode 0 means that no particular mode was asked for: the window keeps the one it
                // has. The overview list below differs, as it passes its depth on even when that
                // is 0.
                if (window && mode)
                    window->SetMode(mode);
            });
    connect(words, &CWordFreqCommands::OverviewListRequested, this,
            [this](const QList<qint32>& rows, const QString& title, int depth) {
                if (ObjectListWindow* window = m_listWindows->ShowObjectList(
                        CListWindows::Overview, ObjectKind::OverviewTable, 0, 0, rows, title))
                    window->SetMode(depth);
            });
    connect(words, &CWordFreqCommands::SearchHitsReady, this, showSearchHits);
}

void CMainFrame::BuildPanes()
{
    // BuildTrees also makes the code tool listener and the registry entries that go with it.
    // BuildViews has to come last, since it works on the panes that the three calls before it put
    // into m_views.
    BuildTrees();
    BuildBrowser();
    BuildSegmentsPane();
    m_panes->BuildViews();
}

void CMainFrame::BuildSegmentsPane()
{
    // From here on the rerun signals wired earlier have an object to act on. It takes the document
    // as it is, null included.
    m_retrievalRequests = std::make_unique<CRetrievalRequests>(*this, m_document, m_quickCodes);
    m_retrieval->SetFunctionHost(m_retrievalRequests.get());
    // Each figure is written only if the status bar has its pane. A rerun with 3 codes and 12
    // segments shows "3" and "12", and the settings text goes in as received.
    connect(m_retrievalRequests.get(), &CRetrievalRequests::RetrievalRerun, this,
            [this](qint32 codes, qint32 segments, const QString& settings) {
                if (QLabel* pane = m_status->Pane(StatusPane::Codes))
                    pane->setText(QString::number(codes));
                if (QLabel* pane = m_status->Pane(StatusPane::Segments))
                    pane->setText(QString::number(segments));
                if (QLabel* pane = m_status->Pane(StatusPane::Settings))
                    pane->setText(settings);
            });
    m_views.segments = new SegmentsCtrl(this);
    m_views.segments->setWindowTitle(LoadString(AppText::RetrievedSegments));
    // The memo display as the user left it.
    if (!m_settings.showMemos)
        m_views.segments->HideMemos();
    m_views.segments->SetOwner(m_retrievalRequests.get());
    // Commands the pane hands back go through the whole command route, just as if chosen from a
    // menu.
    connect(m_views.segments, &SegmentsCtrl::OwnerCommand, this, [this](int id) { m_commands.Execute(id); });
    // A double-click in the status bar reaches this handler and the one in BuildBrowser alike;
    // each has to sort out by the pane number whether it is concerned.
    connect(this, &CMainFrame::StatusPaneDoubleClicked, this,
            [this](int pane, int flag) { m_retrieval->OnStatusPaneCommand(pane, flag); });
    if (m_document) {
        m_views.segments->SetDocument(m_document);
        // Registered after the document is set, so that the pane already knows its project when
        // the registry first reaches it.
        m_document->GetRegistry().Register(m_views.segments);
    }
}

void CMainFrame::WireProjectOptionsPanes()
{
    // Closing a project from the menu and closing the frame run through the same CloseProjectUI.
    connect(m_project.get(), &ProjectController::ProjectWindowsClosing, this, &CMainFrame::CloseProjectUI);
    connect(m_project.get(), &ProjectController::FirstProjectOpened, this, [this] { m_options->StartupUpdateCheck(); });
    connect(m_project.get(), &ProjectController::StartupFinished, this, &CMainFrame::StartupFinished);
    connect(m_project.get(), &ProjectController::CloseRequested, this, &CMainFrame::close);
    // A changed rate is applied to the present player at once; without a player there is nothing
    // to do here. The rewind time below is handled the same way.
    connect(m_options.get(), &OptionsController::MediaRateChanged, this, [this](double rate) {
        if (CMediaPlayer* player = m_media->MediaPlayer())
            player->SetRate(rate);
    });
    connect(m_options.get(), &OptionsController::MediaRewindChanged, this, [this](int seconds) {
        if (CMediaPlayer* player = m_media->MediaPlayer())
            player->SetRewindSeconds(seconds);
    });
    // Only a logbook window that is open now needs the new name pushed into it.
    connect(m_options.get(), &OptionsController::UserNameApplied, this, [this](const QString& name) {
        if (CLogbookDlg* logbook = m_memos->LogbookWindow())
            logbook->author = name;
    });
    connect(m_documentProperties.get(), &DocumentPropertiesController::EditModeRequested, this,
            [this] { m_help->EnterEditMode(); });
    connect(m_panes.get(), &PaneController::ModelerRequested, this, [this] { m_trees->OnModeler(); });
    connect(m_dialogs.get(), &DialogController::CoderPresenceRequested, this,
            [this](qint32 first, qint32 second, bool onlyActivated) {
                m_charts->OpenCoderPresence(first, second, onlyActivated);
            });
    // The windows are deleted rather than closed, so they are gone when this returns and their
    // slots are free for the lists of the next comparison. Deleting the null of a list that is not
    // open does nothing.
    connect(m_dialogs.get(), &DialogController::CoderListsClosing, this, [this] {
        for (const CListWindows::Kind kind : {CListWindows::CoderComparison, CListWindows::CoderAgreement})
            delete m_listWindows->Window(kind);
    });
    // Both lists are shown from one signal because they belong together: SelectAgreementRows picks
    // rows in the comparison list from a row of the agreement list.
    connect(m_dialogs.get(), &DialogController::CoderListsReady, this,
            [this](const QList<qint32>& comparison, const QList<qint32>& agreement) {
                m_listWindows->ShowObjectList(CListWindows::CoderComparison, ObjectKind::CoderComparison, 0, 0,
                                              comparison, LoadString(RetrievalText::InterCoderTitle));
                m_listWindows->ShowObjectList(CListWindows::CoderAgreement, ObjectKind::CoderAgreement, 0, 0,
                                              agreement, LoadString(ListText::AgreementTitle));
            });
}

// The names serve CommandClaimant and need not be unique: "options" and "print" each stand for two
// controllers. An entry is null while its controller is not made yet or already gone, so callers
// have to test it. A new controller gets no commands until it is entered here.
QList<std::pair<const char*, ICommandTarget*>> CMainFrame::Controllers() const
{
    // The order decides where two controllers claim one id.
    return {{"find", m_find.get()},       {"help", m_help.get()},         {"wordfreq", m_wordFreq.get()},
            {"memo", m_memos.get()},      {"charts", m_charts.get()},     {"panes", m_panes.get()},
            {"options", m_options.get()}, {"options", m_documentProperties.get()},
            {"tools", m_tools.get()},     {"project", m_project.get()},
            {"dialogs", m_dialogs.get()}, {"media", m_media.get()},       {"retrieval", m_retrieval.get()},
            {"print", m_print.get()},     {"print", m_tableImports.get()},
            {"browser", m_browserCoding.get()}, {"trees", m_trees.get()},
            {"lists", m_listWindows.get()}};
}

void CMainFrame::WireContextAndRequests()
{
    ContextCommands* context = m_context.get();
    // The callbacks are matched by position, so their order must follow the structure they fill.
    // Each answers with the present state when asked, as windows and editors come and go.
    context->SetQueries({
        [this] { return m_trees->ModelEditor() != nullptr; },
        [this] { return m_memos->MemoWindow(); },
        [this] { return m_listWindows->Window(CListWindows::Words); },
        [this]() -> const CQntDicDlg* { return m_listWindows->DictionaryWindow(); },
        [this](qint32 code, CodingRecord& record) { return m_browserCoding->BuildBrowserCoding(code, 0, record); },
    });
    connect(context, &ContextCommands::ObjectListRequested, this,
            [this](qint32 topic, qint32 originKind, qint32 originId, const QList<qint32>& keys, const QString& title) {
                // One list window per topic; documents show with their variables.
                CListWindows::Kind list = CListWindows::Variables;
                // Topics without a case of their own, documents among them, end in the variables
                // window chosen above. For example, ObjectKind::Codes opens the codes list, while
                // ObjectKind::Documents falls through to the default.
                switch (topic) {
                case ObjectKind::Codings: list = CListWindows::Codings; break;
                case ObjectKind::Memos: list = CListWindows::Memos; break;
                case ObjectKind::Codes: list = CListWindows::Codes; break;
                case ObjectKind::MapLinks: list = CListWindows::GeoLinks; break;
                default: break;
                }
                m_listWindows->ShowObjectList(list, topic, originKind, originId, keys, title);
            });
    connect(context, &ContextCommands::RetrievalRerunRequested, this, [this] { m_retrievalRequests->RerunRetrieval(); });
    // The last two members of the braced record are the browser and the document tree as they are
    // at the time of the call.
    connect(context, &ContextCommands::ActivationByVariablesRequested, this,
            [this](bool codes) { ActivateByVariables({m_document, *this, *this, Browser(), DocumentTree()}, codes); });
    connect(context, &ContextCommands::NewCodeRequested, this, [this](qint32 parent) { m_trees->NewCodeUnder(parent); });
    connect(context, &ContextCommands::CodeColourRequested, this, [this] { m_trees->ColourCodes(); });
    connect(context, &ContextCommands::DocumentColourRequested, this, [this] { m_trees->ColourDocument(); });
    connect(context, &ContextCommands::ModelerItemRequested, this,
            [this](qint32 topic, qint32 item) { m_trees->AddItemToModeler(true, topic, item); });
    connect(context, &ContextCommands::LinkOpenRequested, this,
            [this](const QString& target) { m_browserCoding->OpenTargetSafely(target); });
    connect(context, &ContextCommands::CodeSelectionRequested, this,
            [this](qint32 code) { m_browserCoding->OnCodeSelectionWith(code); });
    connect(context, &ContextCommands::MemoOpenRequested, this, [this](qint32 memo) { m_memos->OpenMemo(memo); });
    connect(context, &ContextCommands::EditModeRequested, this, [this] { m_help->EnterEditMode(); });
    connect(context, &ContextCommands::MediaTranscriptRequested, this,
            [this](qint32 group) { m_documentProperties->NewMediaTranscript(group); });
    // The deletion takes the document by reference, so the request is dropped when no project is
    // open.
    connect(context, &ContextCommands::GeoLinkDeletionRequested, this, [this] {
        if (CKorDoc* document = GetDocument())
            m_tools->DeleteSelectedGeoLink(*document);
    });
    connect(context, &ContextCommands::AnalysisTableRequested, this,
            [this](const QList<qint32>& codes) { m_find->OpenAnalysisTableDialog(codes, false); });
    connect(context, &ContextCommands::CodeListActivationRequested, this, [this] { m_tableImports->ActivateCodesFromListFile(); });
    connect(context, &ContextCommands::CodedSegmentTablesImportRequested, this,
            [this] { m_tableImports->ImportCodedSegmentTables(); });
    connect(context, &ContextCommands::CodeListImportRequested, this, [this] { m_tableImports->ImportCodeList(); });
    connect(context, &ContextCommands::WeightRangeEditRequested, this, [this] { m_retrieval->EditWeightRange(); });
    connect(context, &ContextCommands::DisplayOptionsRequested, this,
            [this](QPoint point) { m_dialogs->ShowDisplayOptions(point); });
    connect(context, &ContextCommands::CodeFrequenciesRequested, this,
            [this](qint32 kind, qint32 id) { m_wordFreq->ShowCodeFrequencies(kind, id); });
    connect(context, &ContextCommands::StopListWordsRequested, this,
            [this](const QList<qint32>& rows) { m_wordFreq->AddWordsToStopList(rows); });
    connect(context, &ContextCommands::WordTableRequested, this,
            [this](qint32 document, qint32 code, qint32 category) { m_wordFreq->BuildWordTable(document, code, category); });
    connect(context, &ContextCommands::ParagraphWordTableRequested, this,
            [this](qint32 row) { m_wordFreq->BuildParagraphWordTable(row); });
    connect(context, &ContextCommands::DictionaryWordsSearchRequested, this, [this] { m_wordFreq->SearchDictionaryWords(); });
    // The router only recognises that a request asks for a context menu; choosing and opening the
    // menu is left to the context commands.
    connect(m_requests.get(), &RequestRouter::ContextMenuRequested, context, &ContextCommands::OpenMenuFor);
    connect(m_requests.get(), &RequestRouter::DictionaryItemFollowed, this,
            [this](qint32 kind, qint32 id) { m_listWindows->FollowDictionary(kind, id); });
}

// Asks the controllers alone, in the order of Controllers(), and stops at the first that takes the
// id. View, document, context commands and application are not asked here; a command meant for all
// of them goes through m_commands.Execute.
bool CMainFrame::OnCommand(int id)
{
    for (const auto& [name, controller] : Controllers())
        if (controller && controller->OnCommand(id))
            return true;
    return false;
}

// Walks the controllers in the same order as OnCommand, so that of two controllers claiming an id
// the same one sets its state and runs it. False means that none of them knows the command.
bool CMainFrame::OnUpdateCommand(CCmdUI& ui)
{
    for (const auto& [name, controller] : Controllers())
        if (controller && controller->OnUpdateCommand(ui))
            return true;
    return false;
}

QList<std::pair<const char*, ICommandTarget*>> CMainFrame::NamedRoute()
{
    // What is closest to the user's work comes first and can take a command before any controller;
    // the application comes last. Entries may be null when no view or document is active.
    QList<std::pair<const char*, ICommandTarget*>> route = {
        {"view", m_activeView}, {"document", m_activeDocument}, {"context", m_context.get()}};
    route.append(Controllers());
    route.append({"application", m_app});
    return route;
}

QList<ICommandTarget*> CMainFrame::CommandRoute()
{
    // Drops the names but keeps order and length, null entries included, so whoever walks the
    // route has to skip those.
    QList<ICommandTarget*> route;
    for (const auto& [name, target] : NamedRoute())
        route.append(target);
    return route;
}

QString CMainFrame::CommandClaimant(int id)
{
    // Finds out who would take a command without running it: each target is asked to update a
    // fresh CCmdUI, and the first to accept is named. The about command gives "application" unless
    // an earlier target claims it, and an unclaimed id gives "-".
    for (const auto& [name, target] : NamedRoute()) {
        if (!target)
            continue;
        // Made anew for each target, so that nothing one target wrote into it is seen by the next.
        CCmdUI ui;
        ui.id = id;
        if (target->OnUpdateCommand(ui))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("-");
}

bool CMainFrame::SaveSettings()
{
    // Without a profile path nothing at all is stored, the toolbar state included.
    if (g_program.ProfilePath.isEmpty())
        return false;
    // A minimised frame is stored as normal, so the next start does not open it out of sight.
    m_settings.placement.showCommand = isMaximized() ? WindowPlacement::Maximised : WindowPlacement::Normal;
    // This is the rectangle the frame has when not maximised, so a maximised frame remembers what
    // to return to. An invalid one leaves the stored value as it was.
    if (normalGeometry().isValid())
        m_settings.placement.normal = normalGeometry();
    QSettings().setValue(kBarStateKey, saveState());
    if (m_views.segments)
        m_settings.showMemos = m_views.segments->MemosShown();
    PrivateProfile profile(g_program.ProfilePath);
    // Saved into a variable first: within the && below, a failure of the frame's own settings
    // would skip it.
    const bool wordFreqSaved = m_wordFreq->SaveSettings(profile);
    return m_settings.Save(profile) && wordFreqSaved;
}

void CMainFrame::StartUp(const QString& pendingProject, int delayMs)
{
    // Connected before the deferred start is scheduled, so the signal cannot be missed. The tips
    // appear only when the start ended with an open project.
    connect(m_project.get(), &ProjectController::StartupFinished, m_help.get(), [help = m_help.get()](bool projectOpen) {
        if (projectOpen)
            help->ShowTipsAtStartUp();
    });
    m_project->StartDeferred(pendingProject, delayMs);
}

void CMainFrame::ShowWithPlacement()
{
    const QRect normal = m_settings.placement.normal;
    // The centre of the stored rectangle decides which screen is meant. If it lies on no screen,
    // for instance after a monitor was removed, the primary one is used.
    const QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && !m_settings.placement.kept) {
        // A first start: most of the screen, also where no window manager
        // maximises the frame.
        const QRect available = screen->availableGeometry();
        // On an available area of 1920 by 1080 at the origin the borders are 1920 / 20 = 96 and
        // 1080 / 20 = 54, which leaves a frame of 1728 by 972 at (96, 54).
        m_settings.placement.normal = available.adjusted(available.width() / kFirstStartBorder, available.height() / kFirstStartBorder,
                                                         -available.width() / kFirstStartBorder,
                                                         -available.height() / kFirstStartBorder);
        setGeometry(m_settings.placement.normal);
    } else if (screen) {
        // The screen may have become smaller since the last session, so the stored rectangle is
        // fitted to what is available now.
        setGeometry(WindowPlacement::FitToScreen(normal, screen->availableGeometry()));
    }
    // The geometry was set before this, so a maximised frame has a normal rectangle to go back to.
    if (m_settings.placement.showCommand == WindowPlacement::Maximised)
        showMaximized();
    else
        showNormal();
    // The constructor's first pass ran before the frame had this geometry, so the layout is
    // applied again at the real size.
    m_panes->ApplyLayout();
}

// Takes down everything that shows or points into the project, while the project is still open:
// settings, view state and the edited model are written into it on the way. The caller closes the
// database afterwards. A caller that can still stop must have run StoreOpenEdits first, because
// nothing here turns back.
void CMainFrame::CloseProjectUI()
{
    // With no project open there is nothing to take down, so closing the frame after the project
    // does no harm.
    if (!GetDocument())
        return;
    m_memos->CloseMemoWindows();
    if (m_views.browserAccess) {
        // The view state is taken first, while the browser still shows the document as the user
        // left it.
        m_views.browserAccess->SaveViewState();
        // The callers that can stop stored the edits first (StoreOpenEdits);
        // a refusal here was told by the commit itself.
        static_cast<void>(m_views.browserAccess->CommitEdits());
    }
    m_document->SaveProjectSettings();
    m_listWindows->CloseAll();
    m_charts->CloseWindows();
    // The Modeler writes its model back into the going project and goes.
    m_trees->CloseModeler();
    // The dialog counts in the project that is going.
    if (CRetrievalFunctionDlg* dialog = m_retrieval->RetrievalFunctionDialog())
        dialog->close();
    // An open menu acts on the context target, so it closes before the target is reset. The
    // clipboard is emptied too, since its contents refer to the project that goes.
    m_context->CloseMenu();
    m_context->Target().Reset();
    m_context->Clipboard() = {};
    m_media->LoadMedia(QString());
    m_document->ResetCaches();
    // Lets waiting window events run now, before the caller goes on to close the database.
    PumpUiMessages();
}

bool CMainFrame::StoreOpenEdits()
{
    // Memo windows come first; if one of them refuses, the browser is not asked and its text stays
    // in editing. False tells the caller to stop closing.
    return m_memos->StoreMemoWindows() && StoreBrowserEdits();
}

bool CMainFrame::StoreBrowserEdits()
{
    // Without a browser there are no edits, which counts as stored.
    return !m_views.browserAccess || m_views.browserAccess->CommitEdits();
}

// Answers commands a list window does not carry out itself. True mostly means that the command was
// taken, and false hands it back to the list.
bool CMainFrame::ListCommand(ObjectListWindow* window, int commandId)
{
    Q_UNUSED(window);
    if (commandId == ListCommand::NewFreeMemo) {
        m_memos->NewFreeMemo();
        return true;
    }
    if (commandId == SharedCommand::MarkSearchHits) {
        m_tools->MarkSelectedSearchHits(window);
        return true;
    }
    if (commandId == SharedCommand::FrequencyVariables)
        return m_wordFreq->OnCommand(commandId);
    if (commandId == SharedCommand::OverviewHits) {
        // Every dictionary hit of the code-frequency table, unfiltered.
        m_wordFreq->BuildWordTable(0, 0, 0);
        return true;
    }
    if (commandId != SharedCommand::SpinSettings)
        return false;
    // Here the result means something else than above: it tells whether the dialog changed the
    // settings, not whether the command is known.
    m_options->OnSpinSettings();
    return OptionsController::SpinSettingsChanged();
}

CKorDoc* CMainFrame::GetDocument() const
{
    // m_document exists for the whole session, with or without a project, so a plain null test on
    // it does not tell whether one is open. Code that reads project data goes through this method;
    // registering and setting services can use the member directly.
    return IsProjectOpen(m_document) ? m_document : nullptr;
}

QString CMainFrame::ProjectIdentity() const
{
    const CKorDoc* document = GetDocument();
    if (!document)
        return {};
    // Process 4711 with the project "/data/a" gives "4711|/data/a". The process id keeps apart two
    // running programs that have the same file open. Without a project the identity is empty.
    return QStringLiteral("%1|%2").arg(QCoreApplication::applicationPid()).arg(document->GetEngine()->GetPath());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Work under the wait window is still running on this thread.
    if (GetWaitWindow()) {
        event->ignore();
        return;
    }
    // The last point at which closing can be called off: a refusal leaves the frame, its windows
    // and the project as they are. All steps after this one go through to the end.
    if (!StoreOpenEdits()) {
        event->ignore();
        return;
    }
    // Taken before the project's windows are closed, which could change the sizes of the panes.
    m_panes->StoreSplitterSizes();
    CloseProjectUI();
    SaveSettings();
    // Closed only after CloseProjectUI, which still writes to the project.
    if (m_document)
        m_document->CloseDatabase();
    if (CMediaPlayer* player = m_media->MediaPlayer())
        player->Release();
    event->accept();
}

void CMainFrame::BuildBrowser()
{
    m_views.browser = new TextCoderWindow(this);
    m_views.browser->setWindowTitle(LoadString(AppText::DocumentBrowser));
    m_views.browser->SetControlId(PaneControlId::DocumentBrowser);
    m_views.browser->SetOwner(this);
    // The factory hands ownership of the new viewer to the browser. Tables get a widget of their
    // own; the remaining kinds are left to MakeDocumentViewer.
    m_views.browser->SetViewerFactory([](qint32 kind, QWidget* parent) -> std::unique_ptr<IDocumentViewer> {
        if (kind == TextCoderWindow::Table)
            return std::make_unique<CTableWnd>(parent);
        return MakeDocumentViewer(kind, parent);
    });
    SetBrowser(m_views.browser);
    // Queued, because following a link can load another document into the very browser that is
    // still handling the click.
    connect(m_views.browser, &TextCoderWindow::FollowLinkRequested, this,
            [this](qint32 link, bool external) { m_browserCoding->OpenLinkTarget(link, external); }, Qt::QueuedConnection);
    connect(m_views.browser, &TextCoderWindow::CommitRequested, this, [this] { CommitBrowserEdits(); });
    // Posted, as the foot switch's events are: by then the key's line break
    // is in the text and the caret stands at the start of the new line.
    connect(m_views.browser, &TextCoderWindow::EnterPressedInText, this, [this] { m_media->OnFootswitch(FootswitchReader::TimeStamp); },
            Qt::QueuedConnection);
    // Page 3 of a document with 12 pages shows as "3 / 12"; with no viewer the page count is taken
    // as 1.
    connect(m_views.browser, &TextCoderWindow::ViewerPageChanged, this, [this](int page) {
        const IDocumentViewer* viewer = m_views.browser->Viewer();
        m_status->Pane(StatusPane::Page)
            ->setText(QStringLiteral("%1 / %2").arg(page).arg(viewer ? viewer->GetPageCount() : 1));
    });
    // Opens the entry for a page number, for the page pane only and only while a viewer is shown.
    // The entry counts from 1 and the viewer from 0: with 12 pages, an entry of 15 is brought down
    // to 12 and shown as page index 11.
    connect(this, &CMainFrame::StatusPaneDoubleClicked, this, [this](int pane, int) {
        IDocumentViewer* viewer = m_views.browser ? m_views.browser->Viewer() : nullptr;
        if (pane != StatusPane::Page || !viewer)
            return;
        // Over the page pane, its bottom 3 pixels above the status bar; the
        // popup keeps itself on the screen.
        const QLabel* pagePane = m_status->Pane(StatusPane::Page);
        const int left = pagePane->mapToGlobal(QPoint(0, 0)).x();
        const int cursorX = QCursor::pos().x();
        // The popup opens at the pointer if that is over the pane, else at the pane's left edge.
        // For a pane from 800 to 899, a pointer at 850 gives 850 and one at 900 gives 800.
        const int x = cursorX >= left && cursorX < left + pagePane->width() ? cursorX : left;
        const int above = statusBar()->mapToGlobal(QPoint(0, 0)).y() - 3;
        CTitleEditPopup popup({this, x, above - CTitleEditPopup::kHeight, above, LoadString(kPagePopupCaption)});
        popup.SetValue(1);
        if (popup.exec() != QDialog::Accepted)
            return;
        // An entry outside the document goes to its first or last page.
        viewer->ShowPage(std::clamp(int(popup.Value()), 1, std::max(1, viewer->GetPageCount())) - 1);
    });
    connect(m_views.browser, &TextCoderWindow::CaptionCommandForOwner, this, [this](int id) { m_commands.Execute(id); });
    // The casts in these two handlers rely on the sender: a record with the code OpenItem has to
    // be an IdListNotifyInfo, and one with Drop a DropNotifyInfo. DestroyBrowser takes both
    // handlers away again.
    m_requests->SetRequestHandler(RequestCode::OpenItem,
                      [this](NotifyHead& record) {
                          m_browserCoding->OnRequestOpenItem(static_cast<IdListNotifyInfo&>(record));
                      });
    m_requests->SetRequestHandler(RequestCode::Drop,
                      [this](NotifyHead& record) { m_browserCoding->OnDropRequest(static_cast<DropNotifyInfo&>(record)); });
    // A code picked in the quick-code list codes the selection.
    if (m_quickCodeCombo)
        connect(m_quickCodeCombo, &QComboBox::activated, this, [this](int row) {
            // BuildMenus connected the same signal earlier, so the picked row is already the
            // list's selection when this runs. Without a selection in the browser the pick only
            // changes the quick code.
            if (m_views.browser && m_views.browser->HasSelection())
                m_browserCoding->OnCodeSelectionWith(m_quickCodes.Codes().value(row));
        });
    // The coding shortcuts work wherever the focus is in the frame.
    for (const int id : {BrowserCommand::CodeInVivo, BrowserCommand::CodeWithNewCode, BrowserCommand::ZoomIn,
                         BrowserCommand::ZoomOut, BrowserCommand::ZoomReset})
        m_commands.Action(id);
    if (m_document) {
        m_document->GetRegistry().Register(m_views.browser);
        // Kept so that DestroyBrowser can give the document its former frame back.
        m_previousDocumentFrame = m_document->GetFrame();
        m_document->SetFrame(this);
    }
}

void CMainFrame::DestroyBrowser()
{
    // Undone only if the document still points to this frame; a frame set later is left alone.
    if (m_document && m_document->GetFrame() == this)
        m_document->SetFrame(m_previousDocumentFrame);
    // The handlers go before the browser does, so no request can reach it while it is being
    // deleted.
    m_requests->SetRequestHandler(RequestCode::OpenItem, {});
    m_requests->SetRequestHandler(RequestCode::Drop, {});
    SetBrowser(nullptr);
    delete m_browserCoding->CodeToolWindow();
    // The member is already null while the widget is being destroyed, so calls back into the frame
    // find no browser and are turned away by its null tests.
    delete std::exchange(m_views.browser, nullptr);
}

bool CMainFrame::SetWindowTitle(const QString& title)
{
    setWindowTitle(title);
    return true;
}

void CMainFrame::RefreshBrowser()
{
    if (m_views.browser)
        m_views.browser->Refresh(true);
}

// Carries out work a list asks for on its rows. The two coding messages count as handled whatever
// they achieve, whereas the export returns its own success, so false can mean a failed export as
// well as an unknown message. The quick-code message does not use the keys.
bool CMainFrame::ListMessage(ObjectListWindow* window, int message, const QList<qint32>& keys, const QString& path)
{
    if (message == ListMessage::CodeSelectedSegments)
        m_browserCoding->OnCodeSelectedSegments(keys);
    else if (message == ListMessage::CodeHitsWithQuickCode)
        m_tools->OnCodeWithQuickCode();
    else if (message == ListMessage::ExportRtf)
        return m_tools->ExportListRtf(window, keys, path);
    else
        return false;
    return true;
}

// ---- Committing edits -------------------------------------------------------------

bool CMainFrame::CommitBrowserEdits()
{
    // False also means that there was nothing to commit. Callers that need to know whether edits
    // are still open have to look at the edit mode afterwards, as CommitDocumentEdits does.
    if (!GetDocument() || !m_views.browser || !m_views.browser->IsEditMode())
        return false;
    // The project and the browser must agree on the document shown, or the text would be stored
    // under another document's id. Kinds other than text and table hold nothing that could be
    // edited here.
    const qint32 document = m_document->GetShownDocument();
    if (document == 0 || document != m_views.browser->GetShownDocument()
        || (!m_views.browser->IsTextDocument() && m_views.browser->GetDocKind() != TextCoderWindow::Table))
        return false;
    const WaitCursor wait;
    // Editing is switched off before anything is read, so that text, length and positions all
    // describe the same state.
    m_views.browser->SetEditable(false);
    m_views.browser->BeginBulkUpdate();
    QByteArray rtf;
    // A table document's bytes are its table image.
    m_views.browser->GetDocumentBytes(rtf);
    // Read inside the bulk update together with the bytes, before the paragraph numbers are
    // followed up.
    const qint32 length = m_views.browser->GetTextLength();
    m_views.browser->EndBulkUpdate();
    // The paragraph numbers stored on codings and memos are those of the
    // new text.
    m_views.browser->FollowParagraphs();

    // The document stores the text and every position that moved with it
    // as one change.
    DocumentEdits edits;
    edits.document = document;
    edits.text = std::move(rtf);
    edits.length = length;
    // Compares with the length at the start of editing: 500 characters that became 512 set the
    // flag. Replacing a word by another of equal length does not, and such a change is carried by
    // the text and its list of edits.
    edits.lengthChanged = length != m_views.browser->EditStartLength();
    edits.textEdits = m_views.browser->TextEdits();
    edits.paragraphs = m_views.browser->ParagraphRanges();
    CodingRecord coding;
    bool deleted = false;
    // The true argument starts the walk over the changed codings and false continues it, until the
    // browser has no more. Deleted codings are passed on with their flag, so that the project can
    // remove them in the same change. The loops below walk in the same way.
    for (bool more = m_views.browser->NextEditedStripe(true, coding, deleted); more;
         more = m_views.browser->NextEditedStripe(false, coding, deleted))
        edits.codings.append({coding, deleted});
    MemoRow memo;
    // The paragraph is looked up from the memo's position in the new text, so FollowParagraphs
    // must have run before this.
    for (bool more = m_views.browser->NextEditedMemo(true, memo, deleted); more;
         more = m_views.browser->NextEditedMemo(false, memo, deleted))
        edits.memos.append({memo.ID, memo.Pos, m_views.browser->GetParagraphAt(memo.Pos, true, 0, 0)});
    LinkRow link;
    for (bool more = m_views.browser->NextEditedLink(true, link, deleted); more;
         more = m_views.browser->NextEditedLink(false, link, deleted))
        edits.links.append({LinkRecord{link.ID, link.TextID, link.StartChar, link.FinishChar, link.LinkID,
                                                link.Text, link.PosX1, link.PosX2, link.Page, link.IsText},
                            deleted});
    TimeMarkItem mark;
    for (bool more = m_views.browser->NextEditedTimeMark(true, mark, deleted); more;
         more = m_views.browser->NextEditedTimeMark(false, mark, deleted))
        edits.marks.append({mark.id, mark.position, deleted});
    // This is the document's method, not the frame's own of the same name. It takes the whole
    // record at once, so text and positions cannot come to differ in the project.
    const bool ok = m_document->CommitDocumentEdits(edits);
    if (!ok) {
        // Nothing was stored: the text stays open for editing, and what
        // the edits changed is written at the next commit.
        m_views.browser->NoteCommitRefused();
        ShowMessage(LoadString(BrowserText::CommitFailed), MessageKind::Error);
        return false;
    }
    // Reached only after a successful store. The collected changes are dropped, or the next commit
    // would apply them a second time to text that already contains them; the margins are then
    // drawn from the new state.
    m_views.browser->ForgetTextEdits();
    m_views.browser->ItemsStored();
    m_views.browser->UpdateMarginLayers();
    m_views.browser->InvalidateAll();
    return true;
}

bool CMainFrame::CommitDocumentEdits()
{
    // The result is left out on purpose, since it is also false when nothing was being edited.
    // What counts is whether the browser is still in edit mode.
    CommitBrowserEdits();
    // Still editing: the project refused the text (told).
    return !m_views.browser || !m_views.browser->IsEditMode();
}

// The trees are plain child widgets held in m_views and deleted by DestroyTrees. What applies to
// both is set up once in the loop below.
void CMainFrame::BuildTrees()
{
    m_views.documentTree = new TreePaneWindow(this);
    m_views.documentTree->setWindowTitle(LoadString(AppText::DocumentTree));
    m_views.documentTree->SetControlId(PaneControlId::DocumentTree);
    // Files from the desktop go into the group under the drop, once the
    // drop has ended.
    m_views.documentTree->SetFileDropHandler([this](const QStringList& paths, qint32 kind, qint32 id) {
        // Refuses the drop when no project is open to take the files.
        if (!GetDocument())
            return false;
        // Worked out at once, while the node under the drop is certain to exist; the import itself
        // runs later from the event queue.
        const qint32 group = m_project->ImportGroupOf(kind, id);
        QMetaObject::invokeMethod(
            this,
            [this, paths, group] {
                // The captured list is constant inside the lambda, while the import wants a
                // pointer to one it may change, hence the copy.
                QStringList list = paths;
                m_project->ImportDocumentFiles(group, &list, nullptr, false);
            },
            Qt::QueuedConnection);
        return true;
    });
    m_views.codeTree = new CObjTreeCtrl(this);
    m_views.codeTree->setWindowTitle(LoadString(AppText::CodeTree));
    m_views.codeTree->SetControlId(PaneControlId::CodeTree);
    for (CTreePaneBase* tree : {static_cast<CTreePaneBase*>(m_views.documentTree), static_cast<CTreePaneBase*>(m_views.codeTree)}) {
        // The frame receives the tree's requests as its owner, and the registry reaches the tree
        // only when there is a document.
        tree->SetOwner(this);
        if (m_document)
            m_document->GetRegistry().Register(tree);
        // What a tree does not do itself runs through the command route.
        connect(tree, &CTreePaneBase::CommandForOwner, this, [this](int id) { m_commands.Execute(id); });
        connect(tree, &CTreePaneBase::ColourFilterRequested, this,
                [this](qint32 topic) { m_trees->OnEditIdList(topic); });
        // F2 renames and Delete deletes the selected node, as its menu does.
        const auto key = [this, tree](QKeySequence sequence, bool remove) {
            // The context limits the key to the tree that has the focus, itself or in a child.
            // With a wider one, the F2 and Delete keys of the two trees would collide.
            auto* shortcut = new QShortcut(sequence, tree, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, tree, remove] { m_trees->RunTreeKeyCommand(*tree, remove); });
        };
        key(QKeySequence(Qt::Key_F2), false);
        key(QKeySequence(Qt::Key_Delete), true);
    }
    BuildCodeToolListener();
}

void CMainFrame::DestroyTrees()
{
    // The pointers are cleared before the widgets go, so code that runs during the deletion sees
    // no tree.
    delete std::exchange(m_views.documentTree, nullptr);
    delete std::exchange(m_views.codeTree, nullptr);
}

void CMainFrame::BuildCodeToolListener()
{
    // Made even without a document; it gets its window when the browser coding controller reports
    // that the code tool window has opened.
    m_codeToolListener = std::make_unique<CodeToolListener>();
    if (m_document) {
        m_document->GetRegistry().Register(m_codeToolListener.get());
        // The destructor withdraws this entry, but only if the frame is still the owner by then.
        m_document->GetRegistry().SetOwner(this);
    }
}

bool CMainFrame::OnObjectChanged(qint32 topic, qint32 id)
{
    // Only codes with a positive id can stand in the quick-code list; for anything else the frame
    // has nothing to update. UpdateCode fetches the new title through the callback set in the
    // constructor.
    if (topic != ObjectKind::Codes || id <= 0)
        return false;
    return m_quickCodes.UpdateCode(id);
}

void CMainFrame::OnObjectDeleted(qint32 topic, qint32 id)
{
    if (topic == ObjectKind::Codes && id >= 1)
        m_quickCodes.RemoveCode(id);
}

// Does not empty the list outright: each entry looks its code up again, and those without a row
// drop out.
void CMainFrame::ClearQuickCodes()
{
    // A closing project has emptied its tables before the reset, so every
    // entry goes; an import that rebuilds the trees keeps the codes it kept.
    for (const qint32 code : m_quickCodes.Codes())
        m_quickCodes.UpdateCode(code);
}

void CMainFrame::RefreshListFont()
{
    // The panes and lists take the application's font as it changes; there
    // is no font of their own to build again.
}

// ---- Panes and tabs -------------------------------------------------------------------

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's menu key where the focused pane did not take it: the
    // menu of the active pane's selection.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        // Menus asked for with the mouse belong to the widget under the pointer and take Qt's
        // normal way.
        QMainWindow::contextMenuEvent(event);
        return;
    }
    event->accept();
    const CBaseView* view = m_panes->ActiveView();
    QWidget* pane = view ? view->Pane() : nullptr;
    if (!pane)
        return;
    // Three panes can answer: the document tree, the code tree while it shows a list, and the
    // browser while it shows text. For other panes the key is used up without a menu.
    if (m_views.documentTree && pane == m_views.documentTree) {
        m_views.documentTree->ShowContextMenuForSelection();
    } else if (m_views.codeTree && pane == m_views.codeTree && m_views.codeTree->InListMode() && m_views.codeTree->ListView()) {
        ObjectListCtrl* list = m_views.codeTree->ListView();
        // The list is sent a keyboard event of its own, as if it had the focus. Its reason tells
        // the receiver to go by the selection, since the position (0, 0) is only a placeholder.
        // The browser's text control below is served in the same way.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), list->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(list, &key);
    } else if (pane == m_views.browser && m_views.browser->TextControl() && m_views.browser->IsTextDocument()) {
        QWidget* text = m_views.browser->TextControl();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), text->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(text, &key);
    }
}

void CMainFrame::UpdateStatus()
{
    // The status bar is made late in the constructor, so calls from controllers before that are
    // ignored.
    if (m_status)
        m_status->Update();
}

void CMainFrame::Request(NotifyHead& record)
{
    // The router picks the handler by the record's code; BuildBrowser adds those that need the
    // browser, and they are absent before it has run.
    m_requests->Route(record);
}

bool CMainFrame::WriteSearchHits(qint32 hit, QString& text)
{
    return m_tools->WriteSearchHits(hit, text);
}

void CMainFrame::LoadMediaFile(const QString& fileName)
{
    m_media->LoadMedia(fileName);
}

void CMainFrame::RebuildGeoLinkList()
{
    m_tools->RebuildGeoLinkList();
}
