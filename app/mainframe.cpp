#include "app/mainframe.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"

#include "app/appids.h"
#include "app/findcommands.h"
#include "app/findcontroller.h"
#include "app/framehelp.h"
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
constexpr int kStatusIntervalMs = 250;
constexpr int kStatusTextMargin = 6;
// A first start leaves a twentieth of the screen free on each side.
constexpr int kFirstStartBorder = 20;
const QString kBarStateKey = QStringLiteral("prFrameR/BarState");

struct ViewInfo {
    int bit;
    int paneCommandId;
};
// In the order of the View enum.
constexpr ViewInfo kViews[] = {
    {ViewBit::Blau, CommandId::PaneDocumentTree},
    {ViewBit::White, CommandId::PaneDocumentBrowser},
    {ViewBit::Black, CommandId::PaneRetrievedSegments},
    {ViewBit::Green, CommandId::PaneCodeTree},
};

constexpr int kStatusIconSize = 16;

/// The pictures of the icon panes, drawn: subcodes (state 0 off, 1 on),
/// the weight filter (0 off, 1 on) and the sort key (1 to 3).
QPixmap StatusIcon(int pane, int state)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture(QSize(kStatusIconSize, kStatusIconSize) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor on(0, 110, 40);
    const QColor off(150, 150, 150);
    switch (pane) {
    case StatusPane::Subcodes: {
        // A code with two subcodes; the subcodes grey while not included.
        painter.setPen(QPen(off, 1));
        painter.drawLine(QPointF(4.5, 6), QPointF(4.5, 13.5));
        painter.drawLine(QPointF(4.5, 9.5), QPointF(8, 9.5));
        painter.drawLine(QPointF(4.5, 13.5), QPointF(8, 13.5));
        painter.fillRect(QRectF(2, 1, 6, 5), on);
        painter.fillRect(QRectF(8, 8, 6, 3), state ? on : off);
        painter.fillRect(QRectF(8, 12, 6, 3), state ? on : off);
        break;
    }
    case StatusPane::WeightFilter: {
        QPainterPath funnel;
        funnel.moveTo(1.5, 2.5);
        funnel.lineTo(14.5, 2.5);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        painter.setPen(QPen(state ? on.darker() : off, 1));
        painter.setBrush(state ? on : QColor(Qt::transparent));
        painter.drawPath(funnel);
        break;
    }
    case StatusPane::SortKey: {
        // The key's number beside a downward arrow.
        painter.setPen(QPen(on, 1.5));
        painter.drawLine(QPointF(3.5, 2), QPointF(3.5, 13));
        painter.drawLine(QPointF(1, 10.5), QPointF(3.5, 13.5));
        painter.drawLine(QPointF(6, 10.5), QPointF(3.5, 13.5));
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(6, 0, 10, 16), Qt::AlignCenter, QString::number(state));
        break;
    }
    default: break;
    }
    return picture;
}

struct StatusPaneInfo {
    int id;
    int width;
    int tipTextId;
};
constexpr StatusPaneInfo kStatusPanes[] = {
    {30001, 64, 57796}, {30002, 64, 57797}, {30003, 80, 57798}, {30004, 64, 5767},   {30006, 64, 57799},
    {30005, 64, 57697}, {30007, 64, 57800}, {30008, 200, 57801}, {30017, 80, 102078},
};

bool IsSingleView(int mask)
{
    return mask != 0 && (mask & (mask - 1)) == 0;
}

bool PaneLayoutOn()
{
    return g_qdaOptions.GetBool(QdaOption::PaneLayout);
}

// Sizes for a splitter of two children: the first keeps `first` pixels and
// the second takes the rest; growth goes to the second as well.
void SetFirstSize(QSplitter* splitter, int first)
{
    const int extent = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    splitter->setSizes({first, std::max(extent - first - splitter->handleWidth(), 1)});
}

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
        const TopicTable* codes = document ? document->GetDatabase().GetTable(TopicId::Codes) : nullptr;
        if (!codes || !codes->HasKey(code))
            return false;
        text = document->GetDatabase().FormatRowDisplay(TopicId::Codes, code, false);
        return true;
    });
    BuildMenus();
    m_help->BuildHelpCommands();
    m_tools->BuildToolCommands();
    BuildStatusBar();
    m_media->SetupMediaPlayer();
    BuildPanes();
    ApplyLayout();
    restoreState(QSettings().value(kBarStateKey).toByteArray());
    m_waitHost = std::make_unique<CWaitWndHost>(this);
    m_previousWaitHost = SetWaitWindowHost(m_waitHost.get());
    // At a session's end only the settings are saved: the session may still
    // be cancelled, and the project then stays open and whole.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        StoreSplitterSizes();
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
    m_commands.Action(WordFreqCommand::FrequencyVariables);  // by its key only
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

void CMainFrame::BuildStatusBar()
{
    for (const StatusPaneInfo& info : kStatusPanes) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QString::number(info.id));
        pane->setMinimumWidth(info.width);
        pane->setToolTip(LoadString(info.tipTextId));
        pane->installEventFilter(this);
        if (info.id == StatusPane::Subcodes || info.id == StatusPane::WeightFilter ||
            info.id == StatusPane::SortKey) {
            // The picture sits in the pane's clickable left part, the text
            // (the weight range) after it.
            auto* icon = new QLabel(pane);
            icon->setObjectName(QStringLiteral("icon"));
            icon->setGeometry(2, 2, kStatusIconSize, kStatusIconSize);
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            pane->setIndent(kStatusIconSize + 4);
        }
        statusBar()->addPermanentWidget(pane, info.id == StatusPane::Settings ? 1 : 0);
    }
    statusBar()->setMinimumHeight(20);
    StatusPane(30017)->setText(QStringLiteral("1 / 1"));
    // The counts follow activations from anywhere: refreshed when idle.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(kStatusIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, &CMainFrame::UpdateStatusBar);
    m_statusTimer->start();
}

void CMainFrame::UpdateStatusBar()
{
    CKorDoc* document = GetDocument();
    const bool open = document && document->GetEngine();
    const auto set = [this](int id, const QString& text) {
        QLabel* pane = StatusPane(id);
        if (!pane || pane->text() == text)
            return;
        pane->setText(text);
        // A pane grows to its text rather than cutting it.
        const int needed =
            pane->fontMetrics().horizontalAdvance(text) + 2 * kStatusTextMargin + std::max(0, pane->indent());
        if (needed > pane->minimumWidth())
            pane->setMinimumWidth(needed);
    };
    if (!open) {
        for (const int id : {StatusPane::Documents, StatusPane::Codes, StatusPane::Segments, StatusPane::Weight,
                             StatusPane::WeightFilter, StatusPane::Settings})
            set(id, QString());
        return;
    }
    const OptionsRecord& settings = document->GetRetrievalSettings();
    set(30001, QString::number(document->GetActivatedCount(TopicId::Documents)));
    set(30002, QString::number(document->GetActivatedCount(TopicId::Codes)));
    set(30003, QString::number(m_segments ? m_segments->GetSegmentCount()
                                          : document->GetActivatedCount(TopicId::Codings)));
    set(30004, QString::number(g_qdaOptions.GetInt(QdaOption::DefaultWeight)));
    set(30005, settings.weightFilter
                   ? QStringLiteral("%1 - %2").arg(settings.weightMinimum).arg(settings.weightMaximum)
                   : QString());
    set(StatusPane::Settings, settings.Describe(true));
    const auto picture = [this](int id, int state) {
        QLabel* pane = StatusPane(id);
        auto* icon = pane ? pane->findChild<QLabel*>(QStringLiteral("icon")) : nullptr;
        if (!icon || icon->property("state").toInt() == state + 1)
            return;
        icon->setProperty("state", state + 1);
        icon->setPixmap(StatusIcon(id, state));
    };
    picture(StatusPane::Subcodes, settings.l4 ? 1 : 0);
    picture(StatusPane::WeightFilter, settings.weightFilter ? 1 : 0);
    // Another key leaves the picture as it was.
    if (settings.sortOrder >= 1 && settings.sortOrder <= 3)
        picture(StatusPane::SortKey, settings.sortOrder);
}

QLabel* CMainFrame::StatusPane(int indicatorId) const
{
    return statusBar()->findChild<QLabel*>(QString::number(indicatorId));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* pane = qobject_cast<QLabel*>(watched); pane && pane->parentWidget() == statusBar()) {
            const int id = pane->objectName().toInt();
            const int x = int(static_cast<QMouseEvent*>(event)->position().x());
            const int area = id == StatusPane::Settings ? 128 : id == StatusPane::WeightFilter ? 60 : 36;
            if (x < area)
                emit StatusPaneDoubleClicked(id, id == StatusPane::WeightFilter && x > area - 40 ? 1 : 0);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::BuildPanes()
{
    BuildTrees();
    BuildBrowser();
    BuildSegmentsPane();

    m_splitA = new CSplitterWndEx(Qt::Horizontal, this);
    m_splitB = new CSplitterWndEx(Qt::Vertical, m_splitA);
    m_splitC = new CSplitterWndEx(Qt::Vertical, m_splitA);
    m_splitA->addWidget(m_splitB);
    m_splitA->addWidget(m_splitC);
    for (int view = 0; view < ViewCount; ++view) {
        m_views[view] = new CBaseView(kViews[view].paneCommandId);
        connect(m_views[view], &CBaseView::HideRequested, this, &CMainFrame::HideView);
        connect(m_views[view], &CBaseView::MaximiseRequested, this, &CMainFrame::MaximiseView);
    }
    m_splitB->addWidget(m_views[Blau]);
    m_splitB->addWidget(m_views[Green]);
    m_splitC->addWidget(m_views[White]);
    m_splitC->addWidget(m_views[Black]);
    for (QSplitter* splitter : {static_cast<QSplitter*>(m_splitA), static_cast<QSplitter*>(m_splitB),
                                static_cast<QSplitter*>(m_splitC)}) {
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
    setCentralWidget(m_splitA);
    ConnectPaneCaptions();
}

int CMainFrame::BitOf(View view)
{
    return kViews[view].bit;
}

CBaseView* CMainFrame::ViewOf(int paneCommandId) const
{
    for (int view = 0; view < ViewCount; ++view)
        if (kViews[view].paneCommandId == paneCommandId)
            return m_views[view];
    return nullptr;
}

QWidget* CMainFrame::GetPaneWindow(int paneCommandId) const
{
    const bool on = PaneLayoutOn();
    switch (paneCommandId) {
    case CommandId::PaneDocumentTree: return on ? DocumentTreeWidget() : BrowserWidget();        // Blau
    case CommandId::PaneDocumentBrowser: return on ? BrowserWidget() : DocumentTreeWidget();     // White
    case CommandId::PaneRetrievedSegments: return on ? static_cast<QWidget*>(m_segments) : CodeTreeWidget();      // Black
    case CommandId::PaneCodeTree: return on ? CodeTreeWidget() : static_cast<QWidget*>(m_segments);               // Green
    default: return nullptr;
    }
}

CMainFrame::View CMainFrame::HostOf(int contentCommandId) const
{
    // The pane commands name contents; which view hosts one depends on option 12.
    const bool on = PaneLayoutOn();
    switch (contentCommandId) {
    case CommandId::PaneDocumentTree: return on ? Blau : White;
    case CommandId::PaneCodeTree: return on ? Green : Black;
    case CommandId::PaneDocumentBrowser: return on ? White : Blau;
    default: return on ? Black : Green;   // the retrieved segments
    }
}

void CMainFrame::ApplyLayout()
{
    const int mask = m_settings.viewState;
    const auto shown = [mask](View view) { return (mask & BitOf(view)) != 0; };
    for (int view = 0; view < ViewCount; ++view) {
        CBaseView* host = m_views[view];
        QWidget* pane = GetPaneWindow(kViews[view].paneCommandId);
        host->SetPane(pane, pane ? pane->windowTitle() : QString());
        host->setVisible(shown(View(view)));
        host->SetMaximised(m_settings.buttonState == 0);
    }
    const bool left = shown(Blau) || shown(Green);
    const bool right = shown(White) || shown(Black);
    m_splitB->setVisible(left);
    m_splitC->setVisible(right);
    // Two views of one column alone stand side by side, the left one as wide
    // as the left column.
    m_splitB->setOrientation(!right && shown(Blau) && shown(Green) ? Qt::Horizontal : Qt::Vertical);
    m_splitC->setOrientation(!left && shown(White) && shown(Black) ? Qt::Horizontal : Qt::Vertical);
    if (left && right)
        SetFirstSize(m_splitA, m_settings.splitter1);
    for (const auto& [splitter, rowHeight] : {std::pair{m_splitB, m_settings.splitter3}, std::pair{m_splitC, m_settings.splitter2}}) {
        if (splitter->widget(0)->isHidden() || splitter->widget(1)->isHidden())
            continue;
        SetFirstSize(splitter, splitter->orientation() == Qt::Horizontal ? m_settings.splitter1 : rowHeight);
    }
}

void CMainFrame::StoreSplitterSizes()
{
    if (!isVisible())
        return;
    const auto take = [](QSplitter* splitter, int& value) {
        if (splitter->isHidden() || splitter->widget(0)->isHidden() || splitter->widget(1)->isHidden())
            return;
        const int first = splitter->sizes().value(0);
        if (first > 0)
            value = first;
    };
    take(m_splitA, m_settings.splitter1);
    take(m_splitB, m_splitB->orientation() == Qt::Horizontal ? m_settings.splitter1 : m_settings.splitter3);
    take(m_splitC, m_splitC->orientation() == Qt::Horizontal ? m_settings.splitter1 : m_settings.splitter2);
}

void CMainFrame::ArrangePanes(int viewBit, bool fromUser)
{
    StoreSplitterSizes();
    const int mask = m_settings.viewState ^ viewBit;
    if (mask == 0)
        return;   // the last visible view stays
    m_settings.viewState = mask;
    if (IsSingleView(mask)) {
        m_settings.buttonState = 0;
        if (fromUser)
            m_settings.oldViewState = mask | viewBit;
    }
    ApplyLayout();
}

void CMainFrame::HideView(int paneCommandId)
{
    for (int view = 0; view < ViewCount; ++view)
        if (kViews[view].paneCommandId == paneCommandId)
            ArrangePanes(kViews[view].bit, true);
}

void CMainFrame::MaximiseView(int paneCommandId)
{
    CBaseView* requester = ViewOf(paneCommandId);
    if (!requester)
        return;
    if (m_settings.buttonState == 1) {
        m_settings.oldViewState = m_settings.viewState;
        m_settings.buttonState = 0;
        for (int view = 0; view < ViewCount; ++view)
            if (m_views[view] != requester && (m_settings.viewState & kViews[view].bit))
                ArrangePanes(kViews[view].bit, false);
    } else {
        m_settings.buttonState = 1;
        const View fromBlau[] = {Blau, White, Black, Green};
        const View fromOther[] = {Green, White, Black, Blau};
        for (View view : requester == m_views[Blau] ? fromBlau : fromOther)
            if ((m_settings.oldViewState & BitOf(view)) && !(m_settings.viewState & BitOf(view)))
                ArrangePanes(BitOf(view), false);
    }
    ApplyLayout();
    if (QWidget* pane = requester->Pane())
        pane->setFocus();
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
    ApplyLayout();
}

void CMainFrame::StartDeferred(const QString& pendingProject, int delayMs)
{
    QTimer::singleShot(delayMs, this, [this, pendingProject] { DeferredStartup(pendingProject); });
}

void CMainFrame::DeferredStartup(const QString& pendingProject)
{
    // Nothing modal may open under the splash.
    CSplash::CloseSplash();
    QString path = pendingProject;
    if (path.isEmpty())
        path = m_projectPrompt ? m_projectPrompt() : m_project->RunStartDialog();
    if (path.isEmpty() || !m_project->OpenProject(path)) {
        emit StartupFinished(false);
        close();
        return;
    }
    m_options->StartupUpdateCheck();
    emit StartupFinished(true);
}

void CMainFrame::CloseProjectUI()
{
    if (!GetDocument())
        return;
    m_memos->CloseMemoWindows();
    if (m_browserAccess) {
        m_browserAccess->SaveViewState();
        m_browserAccess->CommitEdits();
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

bool CMainFrame::ListCommand(ObjectListWindow* window, int commandId)
{
    Q_UNUSED(window);
    if (commandId == ListCommand::NewFreeMemo) {
        m_memos->NewFreeMemo();
        return true;
    }
    if (commandId == kMarkSearchHitsCommand) {
        m_tools->MarkSelectedSearchHits(window);
        return true;
    }
    if (commandId == WordFreqCommand::FrequencyVariables)
        return m_wordFreq->OnCommand(commandId);
    if (commandId == WordFreqCommand::OverviewHits) {
        // Every dictionary hit of the code-frequency table, unfiltered.
        m_wordFreq->BuildWordTable(0, 0, 0);
        return true;
    }
    if (commandId != OptionsCommand::SpinSettings)
        return false;
    m_options->OnSpinSettings();
    return OptionsController::SpinSettingsChanged();
}

CKorDoc* CMainFrame::GetDocument() const
{
    return m_document && m_document->GetEngine() ? m_document : nullptr;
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
    if (!m_memos->StoreMemoWindows()) {
        event->ignore();
        return;
    }
    StoreSplitterSizes();
    CloseProjectUI();
    SaveSettings();
    if (m_document)
        m_document->CloseDatabase();
    if (CMediaPlayer* player = m_media->MediaPlayer())
        player->Release();
    event->accept();
}
