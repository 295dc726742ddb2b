#include "app/mainframe.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"

#include "app/appids.h"
#include "app/findcommands.h"
#include "app/findcontroller.h"
#include "app/framehelp.h"
#include "app/projectopen.h"
#include "app/baseview.h"
#include "app/chartcommands.h"
#include "app/conditioncommands.h"
#include "app/listwindows.h"
#include "app/wordfreqcommands.h"
#include "app/retrievalrequests.h"
#include "app/splash.h"
#include "app/splitterwndex.h"
#include "app/toolcommands.h"
#include "app/optionsids.h"
#include "panes/listids.h"
#include "browser/browserids.h"
#include "browser/framebrowser.h"
#include "browser/mediaplayer.h"
#include "browser/mediatoolbar.h"
#include "browser/mpvideodlg.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "exchange/importtexts.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "platform/footswitch/footswitchreader.h"
#include "platform/footswitch/udevmonitor.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/segmentsctrl.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "ui/commandstate.h"
#include "ui/commandtoolbar.h"
#include "ui/waitwnd.h"
#include "visual/modelerdlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int kFrameToolbarId = 128;
// A first start leaves a twentieth of the screen free on each side.
constexpr int kFirstStartBorder = 20;
const QString kBarStateKey = QStringLiteral("prFrameR/BarState");

constexpr int kPaneCommands[] = {CommandId::PaneDocumentTree, CommandId::PaneCodeTree, CommandId::PaneDocumentBrowser,
                                 CommandId::PaneRetrievedSegments};

/// The File menu after the project entries: exports, prints, imports, exit.
void FillFileMenu(CCommandManager& commands, QMenu* file)
{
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

CMainFrame::CMainFrame(ICommandTarget* app, CKorDoc* document)
    : m_commands(this), m_app(app), m_document(document),
      m_settings(FrameSettings::Load(PrivateProfile(g_program.ProfilePath)))
{
    m_context = std::make_unique<ContextCommands>(*this);
    m_requests = std::make_unique<RequestRouter>(*this);
    // The controllers only keep the frame: the parts made below may call them.
    m_find = std::make_unique<FindController>(*this);
    m_print = std::make_unique<PrintController>(*this);
    m_retrieval = std::make_unique<RetrievalController>(*this);
    m_dialogs = std::make_unique<DialogController>(*this);
    m_trees = std::make_unique<TreeController>(*this);
    m_project = std::make_unique<ProjectController>(*this);
    m_options = std::make_unique<OptionsController>(*this);
    m_panes = std::make_unique<PaneController>(*this);
    setWindowTitle(g_program.AppTitle);
    m_commands.SetRoute([this] { return CommandRoute(); });
    m_listWindows = std::make_unique<CListWindows>(this, document);
    m_listWindows->SetOwner(this);
    m_wordFreq = std::make_unique<CWordFreqCommands>(this, document);
    m_wordFreq->ApplyModuleSettings(PrivateProfile(g_program.ProfilePath));
    m_charts = std::make_unique<CChartCommands>(this);
    m_memos = std::make_unique<MemoController>(*this);
    m_media = std::make_unique<MediaController>(*this);
    m_tools = std::make_unique<ToolController>(*this);
    m_browserCoding = std::make_unique<BrowserCodingController>(*this);
    m_help = std::make_unique<HelpController>(*this);
    if (document)
        document->SetStoredModelFiles([this] { return m_trees->StoredModelReferences(); });
    m_quickCodes.SetTextOf([this](qint32 code, QString& text) {
        const CKorDoc* document = GetDocument();
        if (!document || !document->GetDatabase().HasRow(ObjectKind::Codes, code))
            return false;
        text = document->GetDatabase().FormatRowDisplay(ObjectKind::Codes, code, false);
        return true;
    });
    BuildMenus();
    m_help->BuildHelpCommands();
    m_tools->BuildToolCommands();
    m_status = std::make_unique<FrameStatusBar>(*this);
    m_media->SetupMediaPlayer();
    BuildPanes();
    m_panes->ApplyLayout();
    restoreState(QSettings().value(kBarStateKey).toByteArray());
    m_waitHost = std::make_unique<CWaitWndHost>(this);
    m_previousWaitHost = SetWaitWindowHost(m_waitHost.get());
    // At a session's end only the settings are saved: the session may still
    // be cancelled, and the project then stays open and whole.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        m_panes->StoreSplitterSizes();
        SaveSettings();
    });
    m_commands.StartIdleUpdates();
}

CMainFrame::~CMainFrame()
{
    // The chart windows ask the frame while they go.
    m_charts.reset();
    m_media->Shutdown();
    m_memos->DestroyWindows();
    if (m_document && m_document->GetRegistry().GetOwner() == this)
        m_document->GetRegistry().SetOwner(nullptr);
    if (m_document)
        m_document->SetStoredModelFiles({});
    DestroyBrowser();
    DestroyTrees();
    if (GetWaitWindow() && m_waitHost)
        CloseWaitWindow();
    SetWaitWindowHost(m_previousWaitHost);
}



void CMainFrame::BuildMenus()
{
    QMenu* file = m_commands.CreateMenu(AppText::MenuFile, this);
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
    bar->setObjectName(QStringLiteral("IDT_FRAME_%1").arg(kFrameToolbarId));
    for (int id : kPaneCommands)
        bar->addAction(m_commands.Action(id));
    bar->addSeparator();
    m_quickCodeCombo = new QComboBox(bar);
    m_quickCodeCombo->setMinimumContentsLength(24);
    m_quickCodeCombo->setModel(&m_quickCodes);
    bar->addWidget(m_quickCodeCombo);
    connect(&m_quickCodes, &CQuickCodeList::SelectionChanged, m_quickCodeCombo, &QComboBox::setCurrentIndex);
    connect(m_quickCodeCombo, &QComboBox::activated, &m_quickCodes, &CQuickCodeList::SelectRow);
    bar->addSeparator();
    bar->addAction(m_commands.Action(FindCommand::Find));
}

void CMainFrame::BuildPanes()
{
    BuildTrees();
    BuildBrowser();
    BuildSegmentsPane();
    m_panes->BuildViews();
}

void CMainFrame::BuildSegmentsPane()
{
    m_retrievalRequests = std::make_unique<CRetrievalRequests>(*this, m_document);
    m_segments = new SegmentsCtrl(this);
    m_segments->setWindowTitle(LoadString(AppText::RetrievedSegments));
    // The memo display as the user left it.
    if (!m_settings.showMemos)
        m_segments->HideMemos();
    m_segments->SetOwner(m_retrievalRequests.get());
    connect(m_segments, &SegmentsCtrl::OwnerCommand, this, [this](int id) { m_commands.Execute(id); });
    connect(this, &CMainFrame::StatusPaneDoubleClicked, this,
            [this](int pane, int flag) { m_retrieval->OnStatusPaneCommand(pane, flag); });
    if (m_document) {
        m_segments->SetDocument(m_document);
        m_document->GetRegistry().Register(m_segments);
    }
}

QList<std::pair<const char*, ICommandTarget*>> CMainFrame::Controllers() const
{
    // The order decides where two controllers claim one id.
    return {{"find", m_find.get()},       {"help", m_help.get()},         {"wordfreq", m_wordFreq.get()},
            {"memo", m_memos.get()},      {"charts", m_charts.get()},     {"panes", m_panes.get()},
            {"options", m_options.get()}, {"tools", m_tools.get()},       {"project", m_project.get()},
            {"dialogs", m_dialogs.get()}, {"media", m_media.get()},       {"retrieval", m_retrieval.get()},
            {"print", m_print.get()},     {"browser", m_browserCoding.get()}, {"trees", m_trees.get()},
            {"lists", m_listWindows.get()}};
}

bool CMainFrame::OnCommand(int id)
{
    for (const auto& [name, controller] : Controllers())
        if (controller && controller->OnCommand(id))
            return true;
    return false;
}

bool CMainFrame::OnUpdateCommand(CCmdUI& ui)
{
    for (const auto& [name, controller] : Controllers())
        if (controller && controller->OnUpdateCommand(ui))
            return true;
    return false;
}

QList<std::pair<const char*, ICommandTarget*>> CMainFrame::NamedRoute()
{
    QList<std::pair<const char*, ICommandTarget*>> route = {
        {"view", m_activeView}, {"document", m_activeDocument}, {"context", m_context.get()}};
    route.append(Controllers());
    route.append({"application", m_app});
    return route;
}

QList<ICommandTarget*> CMainFrame::CommandRoute()
{
    QList<ICommandTarget*> route;
    for (const auto& [name, target] : NamedRoute())
        route.append(target);
    return route;
}

QString CMainFrame::CommandClaimant(int id)
{
    for (const auto& [name, target] : NamedRoute()) {
        if (!target)
            continue;
        CCmdUI ui;
        ui.id = id;
        if (target->OnUpdateCommand(ui))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("-");
}

bool CMainFrame::SaveSettings()
{
    if (g_program.ProfilePath.isEmpty())
        return false;
    m_settings.placement.showCommand = isMaximized() ? WindowPlacement::Maximised : WindowPlacement::Normal;
    if (normalGeometry().isValid())
        m_settings.placement.normal = normalGeometry();
    QSettings().setValue(kBarStateKey, saveState());
    if (m_segments)
        m_settings.showMemos = m_segments->MemosShown();
    PrivateProfile profile(g_program.ProfilePath);
    const bool wordFreqSaved = m_wordFreq->SaveSettings(profile);
    return m_settings.Save(profile) && wordFreqSaved;
}

void CMainFrame::ShowWithPlacement()
{
    const QRect normal = m_settings.placement.normal;
    const QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && !m_settings.placement.kept) {
        // A first start: most of the screen, also where no window manager
        // maximises the frame.
        const QRect available = screen->availableGeometry();
        m_settings.placement.normal = available.adjusted(available.width() / kFirstStartBorder, available.height() / kFirstStartBorder,
                                                         -available.width() / kFirstStartBorder,
                                                         -available.height() / kFirstStartBorder);
        setGeometry(m_settings.placement.normal);
    } else if (screen) {
        setGeometry(WindowPlacement::FitToScreen(normal, screen->availableGeometry()));
    }
    if (m_settings.placement.showCommand == WindowPlacement::Maximised)
        showMaximized();
    else
        showNormal();
    m_panes->ApplyLayout();
}

void CMainFrame::CloseProjectUI()
{
    if (!GetDocument())
        return;
    m_memos->CloseMemoWindows();
    if (m_browserAccess) {
        m_browserAccess->SaveViewState();
        // The callers that can stop stored the edits first (StoreOpenEdits);
        // a refusal here was told by the commit itself.
        static_cast<void>(m_browserAccess->CommitEdits());
    }
    m_document->SaveProjectSettings();
    m_listWindows->CloseAll();
    m_charts->CloseWindows();
    // The Modeler writes its model back into the going project and goes.
    m_trees->CloseModeler();
    // The dialog counts in the project that is going.
    if (CRetrievalFunctionDlg* dialog = m_retrieval->RetrievalFunctionDialog())
        dialog->close();
    m_context->CloseMenu();
    m_context->Target().Reset();
    m_context->Clipboard() = {};
    m_media->LoadMedia(QString());
    m_document->ResetCaches();
    PumpUiMessages();
}

bool CMainFrame::StoreOpenEdits()
{
    return m_memos->StoreMemoWindows() && StoreBrowserEdits();
}

bool CMainFrame::StoreBrowserEdits()
{
    return !m_browserAccess || m_browserAccess->CommitEdits();
}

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
    m_options->OnSpinSettings();
    return OptionsController::SpinSettingsChanged();
}

CKorDoc* CMainFrame::GetDocument() const
{
    return IsProjectOpen(m_document) ? m_document : nullptr;
}

QString CMainFrame::ProjectIdentity() const
{
    const CKorDoc* document = GetDocument();
    if (!document)
        return {};
    return QStringLiteral("%1|%2").arg(QCoreApplication::applicationPid()).arg(document->GetEngine()->GetPath());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Work under the wait window is still running on this thread.
    if (GetWaitWindow()) {
        event->ignore();
        return;
    }
    if (!StoreOpenEdits()) {
        event->ignore();
        return;
    }
    m_panes->StoreSplitterSizes();
    CloseProjectUI();
    SaveSettings();
    if (m_document)
        m_document->CloseDatabase();
    if (CMediaPlayer* player = m_media->MediaPlayer())
        player->Release();
    event->accept();
}
