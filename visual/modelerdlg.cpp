/*
 * Runs the modeling window: a canvas in the middle, a list of stored models on the left, a layer
 * list on the right and a library canvas along the bottom. Menu items, buttons and popup menus go
 * through OnCommand, which works on the canvas core or a helper and then refreshes the command
 * states. One class serves as the first window, with the models list, and as a second window
 * opened from it for one model. Opening a listed model saves the shown one, loads the other, and
 * then MakeCurrent brings list, title and layers in line. OnInitDialog must load a model before
 * the idle timer starts.
 */
#include "visual/modelerdlg.h"

#include "foundation/help.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "document/modelerrole.h"
#include "ui/commandtoolbar.h"
#include "ui/propertiesdlg.h"
#include "ui/printengine.h"
#include "visual/modeldrawing.h"
#include "visual/visualids.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

namespace {

// Selection or mode changes made inside the canvas reach the menus and the toolbar at the latest
// with the next tick of this period.
constexpr int kIdleMs = 200;
constexpr int kImageRole = Qt::UserRole + 1;  ///< 1 marks the current model
constexpr int kNameRole = Qt::UserRole + 2;   ///< the last accepted name
// Layout also writes 53 and positions derived from it (73, C + 58, C + 78) as plain numbers, so a
// change here has to be carried over there.
constexpr int kBarsHeight = 53;               ///< the panes start below menu and toolbar
constexpr int kNewModelRefused = 218325;      ///< the project refused a new model

/// A wait cursor for the long model operations.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so nested waits work as long as each set is matched by
    // one restore. A copy of this object would restore twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A flat table describes a menu one sub-menu deep. The -2 row returns to the top menu and not to
// the enclosing one, so a second -1 inside a sub-menu would lose its parent.
struct MenuRow {
    int id;      ///< 0 a separator, -1 a sub-menu of the rows that follow up to -2
    int textId;
};

// The new-model commands by model kind, from 1.
constexpr int kNewModelKindCommands[] = {
    ModelerCommand::NewModelKind1, ModelerCommand::NewModelKind2, ModelerCommand::NewModelKind3,
    ModelerCommand::NewModelKind4, ModelerCommand::NewModelKind5, ModelerCommand::NewModelKind6,
    ModelerCommand::NewModelKind7,
};
// The link commands by the arrows they draw: none, at the target, both.
constexpr int kLinkArrowCommands[] = {ModelerCommand::LinkNoArrows, ModelerCommand::LinkArrowAtTarget,
                                      ModelerCommand::LinkArrowsBoth};
// The shape commands by free object kind, from 1 (0 is text).
constexpr int kShapeCommands[] = {ModelerCommand::ShapeEllipse, ModelerCommand::ShapeRectangle,
                                  ModelerCommand::ShapeRoundedRectangle};

// Ids other than the link and pan commands give select-and-move; OnCommand passes just the three
// mode commands.
qint32 CanvasModeOf(int id)
{
    switch (id) {
    case ModelerCommand::ModeLink: return CanvasMode::Connect;
    case ModelerCommand::ModePan: return CanvasMode::Pan;
    default: return CanvasMode::SelectAndMove;
    }
}

// Menu 239. Sub-menus open with -1 and close with -2.
const MenuRow kModelMenu[] = {
    {ModelerCommand::NewModel, 100293},   {-1, 101100},
    {ModelerCommand::NewModelKind1, 101101}, {ModelerCommand::NewModelKind3, 101102},
    {ModelerCommand::NewModelKind4, 101103}, {ModelerCommand::NewModelKind5, 101104},
    {ModelerCommand::NewModelKind6, 101105}, {-2, 0},
    {ModelerCommand::OpenModel, 100294},  {ModelerCommand::OpenInSecond, 101155},
    {ModelerCommand::RenameModel, 100295}, {ModelerCommand::DuplicateModel, 100296},
    {ModelerCommand::DeleteModel, 100297}, {0, 0},
    {ModelerCommand::ExportPicture, 100298}, {ModelerCommand::PrintModel, 100299},
    {ModelerCommand::OpenModelFile, 100300}, {ModelerCommand::SaveModelFile, 100301},
    {0, 0},
    {ModelerCommand::Sync, 100302},       {ModelerCommand::ShowLayers, 100303},
    {ModelerCommand::MapSettings, 101061}, {0, 0},
    {SharedCommand::Close, 100304},
};
const MenuRow kModeMenu[] = {
    {ModelerCommand::ModeSelect, 100306}, {ModelerCommand::ModeLink, 100307}, {ModelerCommand::ModePan, 100308}};
const MenuRow kEditMenu[] = {
    {ModelerCommand::Undo, 102314},         {0, 0},
    {ModelerCommand::InsertShape, 100310},  {ModelerCommand::InsertText, 100311},
    {ModelerCommand::DeleteSelection, 100312}, {ModelerCommand::Properties, 100313},
    {ModelerCommand::Group, 100314},        {ModelerCommand::Ungroup, 100315},
    {ModelerCommand::BringToFront, 100316}, {ModelerCommand::SendToBack, 100317},
    {ModelerCommand::PickUpStyle, 100318},  {ModelerCommand::ApplyStyle, 100319},
    {-1, 100320},
    {ModelerCommand::LinkNoArrows, 100321}, {ModelerCommand::LinkArrowAtTarget, 100322},
    {ModelerCommand::LinkArrowsBoth, 100323}, {-2, 0},
};
const MenuRow kViewMenu[] = {
    {ModelerCommand::ZoomReset, 100325}, {ModelerCommand::ZoomIn, 100326}, {ModelerCommand::ZoomOut, 100327},
    {ModelerCommand::FitToWindow, 100328}, {ModelerCommand::Manual, 100329}};
// Menu 240 of the models list.
const MenuRow kModelsPopup[] = {
    {ModelerCommand::OpenModel, 100330}, {ModelerCommand::OpenInSecond, 101156},
    {ModelerCommand::RenameModel, 100331}, {ModelerCommand::DuplicateModel, 100332},
    {ModelerCommand::DeleteModel, 100333}};

// Toolbar 264; 0 a separator.
const int kToolBar[] = {
    6020, 6021, 6022, 0, 0, 6056, 6023, 6028, 6024, 6025, 6026, 6027, 6029, 6030, 6031, 6032, 6033, 6034,
    6035, 6036, 6037, 0, 6041, 6039, 6040, 6042, 0, 6017, 6014, 6013, 6019, 6048, 0, 6018, 6046, 6047, 0, 9, 8};

// Texts of the toolbar's tips (commands without a menu item have their own).
int ToolTextId(int id)
{
    // Built on the first call and kept from then on. Separators and sub-menu marks land in the map
    // too, under 0, -1 and -2, where later rows overwrite earlier ones; BuildToolBar skips 0 and
    // asks for command ids. An id without an entry gives 0.
    static const QHash<int, int> texts = [] {
        QHash<int, int> map;
        for (const MenuRow& row : kModelMenu)
            map.insert(row.id, row.textId);
        for (const MenuRow& row : kModeMenu)
            map.insert(row.id, row.textId);
        for (const MenuRow& row : kEditMenu)
            map.insert(row.id, row.textId);
        for (const MenuRow& row : kViewMenu)
            map.insert(row.id, row.textId);
        map.insert(ModelerCommand::CopyObject, 202010);
        map.insert(ModelerCommand::PasteObject, 202011);
        map.insert(ModelerCommand::NewLayer, 202012);
        map.insert(ModelerCommand::DeleteLayer, 202013);
        map.insert(ModelerCommand::ShowLibrary, 202014);
        map.insert(SharedCommand::Help, 202015);
        return map;
    }();
    return texts.value(id);
}

/// The button pictures of toolbar 264: simple strokes, the same on every
/// machine.
QIcon ToolIcon(int id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    // Draws a shaft with a head at either end. The head is two strokes from the point, 4 back
    // along the unit vector d and 3 aside along its normal n: from (2, 8) to (14, 8), d is (1, 0)
    // and the strokes end at (10, 11) and (10, 5). The lower bound of 1 on the length keeps two
    // equal points from dividing by zero.
    const auto arrow = [&p](QPointF a, QPointF b, bool head, bool tail) {
        p.drawLine(a, b);
        const auto tip = [&p](QPointF from, QPointF to) {
            const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
            const QPointF n(-d.y(), d.x());
            p.drawLine(to, to - d * 4 + n * 3);
            p.drawLine(to, to - d * 4 - n * 3);
        };
        if (head)
            tip(a, b);
        if (tail)
            tip(b, a);
    };
    // An id without a case keeps the transparent pixmap, so its button shows up blank.
    switch (id) {
    case 6020: p.drawPolygon(QPolygonF({{4, 2}, {4, 13}, {7, 10}, {10, 14}, {11, 13}, {9, 9}, {13, 9}})); break;
    case 6021: p.drawEllipse(1, 1, 5, 5); p.drawEllipse(10, 10, 5, 5); p.drawLine(5, 5, 11, 11); break;
    case 6022: arrow({8, 8}, {8, 1}, true, false); arrow({8, 8}, {8, 15}, true, false);
               arrow({8, 8}, {1, 8}, true, false); arrow({8, 8}, {15, 8}, true, false); break;
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so 180 * 16
    // is the upper half of the ellipse.
    case 6056: p.drawArc(3, 4, 10, 9, 0, 180 * 16); arrow({3, 9}, {3, 10}, true, false); break;
    case 6023: p.drawEllipse(1, 3, 14, 10); break;
    case 6028: p.drawLine(3, 3, 13, 3); p.drawLine(8, 3, 8, 14); break;
    case 6024: p.drawLine(3, 3, 13, 13); p.drawLine(13, 3, 3, 13); break;
    case 6025: p.drawRect(2, 2, 12, 12); p.drawLine(5, 6, 11, 6); p.drawLine(5, 10, 11, 10); break;
    case 6026: p.drawRect(1, 1, 14, 14); p.drawRect(3, 3, 4, 4); p.drawEllipse(8, 8, 5, 5); break;
    case 6027: p.drawRect(3, 3, 4, 4); p.drawEllipse(8, 8, 5, 5); break;
    case 6029: p.drawRect(1, 1, 8, 8); p.fillRect(6, 6, 9, 9, QColor(40, 40, 40)); break;
    case 6030: p.fillRect(1, 1, 9, 9, QColor(40, 40, 40)); p.fillRect(6, 6, 9, 9, Qt::white); p.drawRect(6, 6, 9, 9); break;
    // The order matters: the white square has to cover the corner of the dark one before its
    // outline is drawn.
    case 6031: p.drawRect(2, 2, 11, 5); p.drawLine(8, 7, 8, 14); break;
    case 6032: p.fillRect(2, 2, 11, 5, QColor(40, 40, 40)); p.drawLine(8, 7, 8, 14); break;
    case 6033: p.drawRect(1, 1, 9, 9); p.drawRect(5, 5, 9, 9); break;
    case 6034: p.drawRect(3, 2, 10, 13); p.drawRect(6, 1, 4, 3); break;
    case 6035: p.drawLine(2, 8, 14, 8); break;
    case 6036: arrow({2, 8}, {14, 8}, true, false); break;
    case 6037: arrow({2, 8}, {14, 8}, true, true); break;
    case 6041: p.drawEllipse(2, 2, 9, 9); p.drawLine(10, 10, 14, 14); break;
    case 6039: p.drawEllipse(2, 2, 9, 9); p.drawLine(10, 10, 14, 14); p.drawLine(4, 6, 9, 6); p.drawLine(6, 4, 6, 9); break;
    case 6040: p.drawEllipse(2, 2, 9, 9); p.drawLine(10, 10, 14, 14); p.drawLine(4, 6, 9, 6); break;
    case 6042: p.drawRect(1, 1, 14, 14); p.drawRect(4, 4, 8, 8); break;
    case 6017: arrow({2, 5}, {14, 5}, true, false); arrow({14, 11}, {2, 11}, true, false); break;
    case 6014: p.drawRect(2, 6, 12, 6); p.drawRect(4, 2, 8, 4); p.drawRect(4, 10, 8, 5); break;
    case 6013: p.drawRect(1, 2, 14, 12); p.drawPolyline(QPolygonF({{2, 13}, {6, 7}, {9, 11}, {11, 9}, {14, 13}})); break;
    case 6019: p.drawEllipse(4, 4, 8, 8); p.drawLine(8, 0, 8, 3); p.drawLine(8, 13, 8, 16); p.drawLine(0, 8, 3, 8); p.drawLine(13, 8, 16, 8); break;
    case 6048: p.drawRect(1, 1, 14, 14); p.drawLine(1, 10, 15, 10); break;
    case 6018: p.drawRect(1, 1, 14, 14); p.drawLine(10, 1, 10, 15); break;
    case 6046: p.drawRect(1, 4, 10, 8); p.drawLine(12, 3, 12, 9); p.drawLine(9, 6, 15, 6); break;
    case 6047: p.drawRect(1, 4, 10, 8); p.drawLine(9, 6, 15, 6); break;
    // The arc starts at six o'clock (-90 degrees) and runs 270 degrees counter-clockwise to nine
    // o'clock, which leaves the lower left open.
    case 9: p.drawArc(4, 2, 8, 7, -90 * 16, 270 * 16); p.drawLine(8, 9, 8, 11); p.drawPoint(8, 14); break;
    case 8: p.drawLine(4, 4, 12, 12); p.drawLine(12, 4, 4, 12); break;
    default: break;
    }
    return QIcon(pixmap);
}

/// The two marks of the models list: none, and the current model.
QIcon ModelMark(bool current)
{
    QPixmap pixmap(15, 19);
    pixmap.fill(Qt::transparent);
    // Without the mark the pixmap stays transparent but has the same size, so the names line up in
    // marked and unmarked rows. The painter ends with this block, before the pixmap goes into the
    // icon.
    if (current) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 120, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({{3, 4}, {12, 9.5}, {3, 15}}));
    }
    return QIcon(pixmap);
}

// Rests on the numeric order of ModelerCommand: the range from InsertShape to PasteObject, which
// ToolStates walks as well. A command numbered into it is disabled in the menus outside select
// mode, and its toolbar button is hidden there.
bool IsModelEditing(int id)
{
    return id >= ModelerCommand::InsertShape && id <= ModelerCommand::PasteObject;
}

/// Menu items that wait while a prepared model waits for its drop: every
/// item of the model from the picture export to the library pane.
bool RestsWhileKindRuns(int id)
{
    return id >= ModelerCommand::ExportPicture && id <= ModelerCommand::ShowLibrary;
}

}  // namespace

// Creates the widgets and connections; settings and models are not read before OnInitDialog.
// Without modelListMode this is the second window: it has its own settings section, hides the
// models list and loses its model menu items at the first UpdateCommands. A modelId of 0 asks for
// no particular model.
CModelerDlg::CModelerDlg(QWidget* parent, ModelerRole* project, RequestOwner* owner, bool modelListMode,
                         qint32 modelId)
    : CResizableDlgBase(kTemplateId, parent),
      m_project(project),
      m_owner(owner),
      m_section(modelListMode ? QStringLiteral("dlgModeler") : QStringLiteral("dlgModeler2")),
      m_modelListMode(modelListMode),
      m_stripModelItems(!modelListMode),
      m_openModel(modelId)
{
    // The window deletes itself once it is closed, which is why OpenInSecondWindow can create one
    // with new and has no matching delete.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window);
    // Move events are needed without a pressed button too, so that mouseMoveEvent can show the
    // resize cursor over a splitter strip.
    setMouseTracking(true);
    m_strSection = m_section;
    setWindowTitle(TextKey(ModelerText::WindowCaption, "Modeler"));
    resize(900, 640);

    m_canvas = new ModelerCanvas(this);
    SetControlId(m_canvas, 13100);
    m_library = new ModelerCanvas(this);
    SetControlId(m_library, 13102);
    // The library is a low strip that scrolls sideways: Layout gives it 70 pixels plus the extent
    // of a scroll bar.
    m_library->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const auto makeList = [this](int id) {
        auto* list = new QListWidget(this);
        SetControlId(list, id);
        list->setSortingEnabled(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // A double click is left out of the edit triggers because in the models list it opens the
        // model.
        list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        return list;
    };
    m_models = makeList(1156);
    m_models->setIconSize(QSize(15, 19));
    // Qt emits customContextMenuRequested, which ShowModelsMenu depends on, under this policy and
    // not under the default one.
    m_models->setContextMenuPolicy(Qt::CustomContextMenu);
    m_layers = makeList(1249);
    // Layers keep the model's order.
    m_layers->setSortingEnabled(false);

    m_modelsCaption = new QLabel(TextKey(ModelerText::ModelsCaption, "Models"), this);
    SetControlId(m_modelsCaption, 1180);
    m_layersCaption = new QLabel(TextKey(ModelerText::LayersCaption, "Layers"), this);
    SetControlId(m_layersCaption, 1185);
    m_libraryCaption = new QLabel(TextKey(ModelerText::LibraryCaption, "Map library"), this);
    SetControlId(m_libraryCaption, 1187);
    m_layersHelp = MakeIconButton(this, ModelerCommand::LayersHelp, QStyle::SP_MessageBoxQuestion,
                                  HelpButtonTip);
    m_libraryHelp = MakeIconButton(this, ModelerCommand::LibraryHelp, QStyle::SP_MessageBoxQuestion,
                                   HelpButtonTip);
    connect(m_layersHelp, &QPushButton::clicked, this, [this] { OnCommand(ModelerCommand::LayersHelp); });
    connect(m_libraryHelp, &QPushButton::clicked, this, [this] { OnCommand(ModelerCommand::LibraryHelp); });

    BuildMenuBar();
    BuildToolBar();

    // OnCommand takes the model from the selection, which the click has set to this item by now. A
    // model already shown in the second window brings that window forward instead of being loaded
    // here as well, and a double click on the current model does nothing.
    connect(m_models, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const qint32 id = item->data(Qt::UserRole).toInt();
        if (m_second && m_second->CurrentModel() == id)
            OnCommand(ModelerCommand::OpenInSecond);
        else if (id != m_currentModel)
            OnCommand(ModelerCommand::OpenModel);
    });
    connect(m_models, &QListWidget::customContextMenuRequested, this, &CModelerDlg::ShowModelsMenu);
    connect(m_models, &QListWidget::itemSelectionChanged, this, &CModelerDlg::UpdateCommands);
    // itemChanged also fires when code sets an icon, a role or a check state, so the methods that
    // fill or mark the lists block signals. Without that, marking the current model would run the
    // rename handler.
    connect(m_models, &QListWidget::itemChanged, this, &CModelerDlg::OnModelEdited);
    connect(m_layers, &QListWidget::itemChanged, this, &CModelerDlg::OnLayerChanged);
    connect(m_layers, &QListWidget::itemSelectionChanged, this, &CModelerDlg::OnLayerSelection);

    // The timer is only created here. OnInitDialog starts it as its last step, when the canvas has
    // been set up, and closeEvent stops it.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(kIdleMs);
    connect(m_idleTimer, &QTimer::timeout, this, &CModelerDlg::UpdateCommands);
}

// The null in place of this window cuts the canvas loose from the dialog while both are whole.
// Child widgets are destroyed later, by the base classes, when the members of this class are
// already gone.
CModelerDlg::~CModelerDlg()
{
    // The canvases write back their models as they go; the window's
    // requests end first.
    m_canvas->Attach(m_project, nullptr, true, false);
}

// A command in both menu and toolbar gets two actions, one from each builder, and UpdateCommands
// keeps them in step. The connection uses triggered, which setChecked does not emit, so refreshing
// a check mark does not run its command again. The owner given here deletes the action.
QAction* CModelerDlg::MakeAction(int id, const QString& text, QObject* owner)
{
    auto* action = new QAction(text, owner);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

// Fills m_menus, whose first entry UpdateCommands cuts down in the second window, and
// m_menuActions, the map from command id to menu action. The map holds one action per id: if an id
// stood in two menus, only the last one would be refreshed.
void CModelerDlg::BuildMenuBar()
{
    m_menuBar = new QMenuBar(this);
    SetControlId(m_menuBar, 1222);
    m_menuBar->setObjectName(QStringLiteral("ModelerMenuBar"));
    m_menuBar->setNativeMenuBar(false);
    const auto fill = [this](int titleId, const MenuRow* begin, const MenuRow* end) {
        QMenu* menu = m_menuBar->addMenu(TextKey(titleId));
        m_menus.append(menu);
        QMenu* target = menu;
        // In kModelMenu the -1 row turns target to a new sub-menu, the five kind rows go in there,
        // and -2 turns target back to the top menu, where OpenModel is added next.
        for (const MenuRow* row = begin; row != end; ++row) {
            if (row->id == 0) {
                target->addSeparator();
            } else if (row->id == -1) {
                target = target->addMenu(TextKey(row->textId));
            } else if (row->id == -2) {
                target = menu;
            } else {
                QAction* action = MakeAction(row->id, TextKey(row->textId), this);
                target->addAction(action);
                m_menuActions.insert(row->id, action);
            }
        }
        // Texts are translated and states refreshed as each menu shows.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            TranslateMenu(menu);
            UpdateCommands();
        });
        TranslateMenu(menu);
    };
    fill(100292, std::begin(kModelMenu), std::end(kModelMenu));
    fill(100305, std::begin(kModeMenu), std::end(kModeMenu));
    fill(100309, std::begin(kEditMenu), std::end(kEditMenu));
    fill(100324, std::begin(kViewMenu), std::end(kViewMenu));
    // The titles are actions of the bar itself, so they are translated apart from the items of the
    // menus.
    for (QAction* title : m_menuBar->actions()) {
        QString text = title->text();
        if (TranslateKey(text))
            title->setText(text);
    }
    // An id listed here needs a row in one of the four tables filled above, because value() gives
    // null for an unknown id and the call goes straight through it. BuildToolBar makes the same
    // ids checkable, and 6048 besides.
    for (const int id : {6017, 6018, 6020, 6021, 6022, 6035, 6036, 6037})
        m_menuActions.value(id)->setCheckable(true);
}

void CModelerDlg::BuildToolBar()
{
    m_toolbar = new CommandToolBar(TextKey(ModelerText::ToolBarTitle), this);
    m_toolbar->setObjectName(QStringLiteral("ModelerToolBar"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const int id : kToolBar) {
        if (id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        QString tip = TextKey(ToolTextId(id));
        TranslateKey(tip);
        // The ampersand marks the shortcut letter of a menu text. A tip has no use for it, so a
        // text such as "&Open" becomes "Open".
        tip.remove(u'&');
        QAction* action = MakeAction(id, tip, m_toolbar);
        action->setIcon(ToolIcon(id));
        action->setCheckable(id == 6017 || id == 6018 || id == 6048 || (id >= 6020 && id <= 6022)
                             || (id >= 6035 && id <= 6037));
        m_toolbar->addAction(action);
    }
}

bool CModelerDlg::OnInitDialog()
{
    const QSize designed = size();
    CResizableDlgBase::OnInitDialog();
    // The panes are placed by hand, not by a layout, so fitting the window
    // to its layout shrinks it to a strip: without a saved placement it
    // opens at its own size.
    if (!RestorePlacement())
        resize(designed);
    // The bare caption is kept because UpdateTitle builds each title from it. Starting from the
    // current title instead would pile up model names.
    m_caption = windowTitle();
    {
        WaitCursor wait;
        ReadSettings();
        // The library canvas gets no project: its content comes from the library loaded in the
        // next step.
        m_library->Attach(nullptr, this, false, true);
        m_library->Core().LoadPinwallLibrary();
        m_canvas->Attach(m_project, this, true, false);
        m_canvas->SetGrid(g_mapsOptions.GetBool(MapsOption::SnapToGrid));
        if (!m_modelListMode) {
            m_modelsCaption->hide();
            m_models->hide();
        }
        QList<qint32> ids;
        QStringList names;
        // Without models the list offers none.
        if (m_project)
            static_cast<void>(m_project->ListModels(ids, names));
        // The model asked for comes first, then the first stored one, then a new one. With stored
        // ids 3 and 5 and a request for 7 that does not load, model 3 opens; if that fails too, a
        // new model is made and added to both lists so that it gets a row. If even this gives 0,
        // the window opens without a current model.
        qint32 shown = 0;
        if (m_openModel != 0 && m_canvas->Core().LoadStoredModel(m_openModel)) {
            shown = m_openModel;
        } else if (!ids.isEmpty() && m_canvas->Core().LoadStoredModel(ids.first())) {
            shown = ids.first();
        } else {
            QString name;
            shown = m_canvas->Core().NewModel(name, 0);
            if (shown != 0) {
                ids.append(shown);
                names.append(name);
            }
        }
        // The rows have to exist before MakeCurrent runs, since FillModels adds them unmarked and
        // MakeCurrent sets the mark.
        if (m_modelListMode)
            FillModels(ids, names);
        MakeCurrent(shown);
    }
    m_canvas->setFocus();
    Layout();
    UpdateCommands();
    m_idleTimer->start();
    return true;
}

void CModelerDlg::ReadSettings()
{
    if (g_program.ProfilePath.isEmpty())
        return;
    const PrivateProfile profile(g_program.ProfilePath);
    // A stored width below the minimum is raised to it; otherwise the first move of a splitter
    // drag would fall under the limit and end the drag.
    m_splitterW = std::max(kMinPaneWidth, profile.GetInt(m_section, QStringLiteral("SplitterW"), 150));
    m_layersW = std::max(kMinPaneWidth, profile.GetInt(m_section, QStringLiteral("LayersW"), 150));
    const int mode = profile.GetInt(m_section, QStringLiteral("Mode"), 0);
    const int arrows = profile.GetInt(m_section, QStringLiteral("SubMode"), 0);
    // Both values run from 0 to 2, and a value outside is brought to the nearer end: a stored 7
    // becomes 2, a -1 becomes 0.
    m_canvas->Core().SetModeAndRedraw(std::clamp(mode, 0, 2), std::clamp(arrows, 0, 2));
    m_canvas->SetFollowLinks(profile.GetInt(m_section, QStringLiteral("Sync"), 0) != 0);
    const bool layers = profile.GetInt(m_section, QStringLiteral("Layers"), 0) != 0;
    const bool library = profile.GetInt(m_section, QStringLiteral("Lib"), 0) != 0;
    // The visibility of the widgets is the only record of which panes are open; LayersShown and
    // LibraryShown read it back for Layout and WriteSettings. List, caption and help button have
    // to change together.
    m_layers->setVisible(layers);
    m_layersCaption->setVisible(layers);
    m_layersHelp->setVisible(layers);
    m_library->setVisible(library);
    m_libraryCaption->setVisible(library);
    m_libraryHelp->setVisible(library);
}

// Uses the same section and keys as ReadSettings, so a new setting has to be added to both.
// closeEvent calls it while canvas and panes are still as the user left them.
void CModelerDlg::WriteSettings() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    profile.WriteInt(m_section, QStringLiteral("SplitterW"), m_splitterW);
    profile.WriteInt(m_section, QStringLiteral("Mode"), m_canvas->Core().Mode());
    profile.WriteInt(m_section, QStringLiteral("SubMode"), m_canvas->Core().GetLinkArrows());
    profile.WriteInt(m_section, QStringLiteral("Sync"), m_canvas->FollowLinks() ? 1 : 0);
    profile.WriteInt(m_section, QStringLiteral("LayersW"), m_layersW);
    profile.WriteInt(m_section, QStringLiteral("Layers"), LayersShown() ? 1 : 0);
    profile.WriteInt(m_section, QStringLiteral("Lib"), LibraryShown() ? 1 : 0);
}

// Asks whether the pane itself was hidden. isVisible would also answer false while the whole
// window is not shown, and Layout would then give the room of an open pane to the canvas.
bool CModelerDlg::LayersShown() const
{
    return !m_layers->isHidden();
}

bool CModelerDlg::LibraryShown() const
{
    return !m_library->isHidden();
}

void CModelerDlg::Layout()
{
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    // The bar fills the space between the menu and y 46, seven pixels above the panes: under a
    // menu 22 high it gets 24. A menu taller than 46 leaves it a height of 0, not a negative one.
    m_toolbar->setGeometry(0, menuHeight, width(), std::max(0, kBarsHeight - 7 - menuHeight));
    const int W = width();
    const int H = height();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With a width of 900, both side panes 150 wide and the list shown, the canvas starts at 162
    // and is 900 - 150 - 162 - 12 = 576 wide. It ends at 738, five pixels before the layers at
    // 743. Without the layers it is 731 wide and ends at 893, which leaves a margin of 7.
    const int left = m_modelListMode ? m_splitterW + 12 : 7;
    const int canvasWidth = LayersShown() ? W - m_layersW - left - 12 : W - left - 7;
    // C is the canvas height. In a window 640 high without the library it is 580 and the canvas
    // ends at 633. With the library and a scroll bar of 17 it is 468: the library caption stands
    // at 526, the library at 546 with a height of 87, and the bottom is again 633.
    const int C = LibraryShown() ? H - scrollBar - 155 : H - 60;
    m_canvas->setGeometry(left, 53, canvasWidth, C);
    if (m_modelListMode) {
        m_modelsCaption->setGeometry(7, 53, m_splitterW, 20);
        m_models->setGeometry(7, 73, m_splitterW, C - 20);
    }
    m_layersCaption->setGeometry(W - m_layersW - 7, 53, m_layersW - 20, 20);
    m_layersHelp->setGeometry(W - 27, 53, 20, 20);
    m_layers->setGeometry(W - m_layersW - 7, 73, m_layersW, C - 20);
    m_libraryCaption->setGeometry(7, C + 58, W - 34, 20);
    m_libraryHelp->setGeometry(W - 27, C + 58, 20, 20);
    m_library->setGeometry(7, C + 78, W - 14, scrollBar + 70);
}

void CModelerDlg::resizeEvent(QResizeEvent* event)
{
    CResizableDlgBase::resizeEvent(event);
    // The size of a minimised window says nothing about the panes, so they keep their places until
    // it is restored.
    if (!isMinimized())
        Layout();
}

// Gives 1 for the strip beside the models, 2 for the one beside the layers and 0 elsewhere. The
// strips are 7 pixels wide and follow the sums in Layout: with panes of 150 in a window of 900
// they cover x 155 to 161 and 738 to 744. A change to the gaps in Layout has to be made here too.
int CModelerDlg::SplitterAt(const QPoint& point) const
{
    if (point.y() < 46 || point.y() > height() - 5)
        return 0;
    if (m_modelListMode && point.x() >= m_splitterW + 5 && point.x() < m_splitterW + 12)
        return 1;
    if (LayersShown() && point.x() >= width() - m_layersW - 12 && point.x() < width() - m_layersW - 5)
        return 2;
    return 0;
}

void CModelerDlg::mousePressEvent(QMouseEvent* event)
{
    const int strip = SplitterAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && strip != 0) {
        m_dragSplitter = strip;
        m_dragging = true;
        m_lastX = event->position().toPoint().x();
        return;
    }
    CResizableDlgBase::mousePressEvent(event);
}

// Without a drag this just sets the cursor. During one, the change since the last accepted
// position goes to one pane: the models pane grows to the right, the layers pane to the left,
// hence the minus. Dragging the layers strip from 740 to 730 makes a pane of 150 one of 160.
void CModelerDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_dragging) {
        const int strip = SplitterAt(point);
        if (strip != 0)
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        return;
    }
    // Qt goes on sending moves to the pressed widget when the pointer is outside it, so leaving
    // the window has to be tested here.
    if (!rect().contains(point)) {
        EndSplitterDrag();
        return;
    }
    const int delta = point.x() - m_lastX;
    const int splitter = m_dragSplitter == 1 ? m_splitterW + delta : m_splitterW;
    const int layers = m_dragSplitter == 2 ? m_layersW - delta : m_layersW;
    const int paneWidth = m_dragSplitter == 1 ? splitter : layers;
    // A step that makes the pane too narrow or leaves too little in the middle ends the drag and
    // is not stored, so the last good widths stay. Both stored widths count for the middle, even
    // when one of the panes is hidden.
    if (paneWidth < kMinPaneWidth || width() - splitter - layers <= kMinMiddleWidth) {
        EndSplitterDrag();
        return;
    }
    m_splitterW = splitter;
    m_layersW = layers;
    m_lastX = point.x();
    Layout();
}

void CModelerDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        EndSplitterDrag();
        return;
    }
    CResizableDlgBase::mouseReleaseEvent(event);
}

// Called on release and also when a move oversteps a limit. In the second case the later release
// finds no drag and goes to the base class.
void CModelerDlg::EndSplitterDrag()
{
    m_dragging = false;
    m_dragSplitter = 0;
    unsetCursor();
}

// Models

void CModelerDlg::FillModels(const QList<qint32>& ids, const QStringList& names)
{
    QSignalBlocker block(m_models);
    m_models->clear();
    // value() gives an empty name if there are fewer names than ids, where an index would run past
    // the end.
    for (qsizetype i = 0; i < ids.size(); ++i)
        AppendModel(ids[i], names.value(i), false);
}

// The row carries its model id, its mark and the accepted name that OnModelEdited falls back on.
// The list sorts it in by name, so rows are found again by id, not by position. Passing current
// does not clear the mark of another row; the callers that do so follow with MakeCurrent.
QListWidgetItem* CModelerDlg::AppendModel(qint32 id, const QString& name, bool current)
{
    QSignalBlocker block(m_models);
    auto* item = new QListWidgetItem(ModelMark(current), name);
    item->setData(Qt::UserRole, id);
    item->setData(kImageRole, current ? 1 : 0);
    item->setData(kNameRole, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_models->addItem(item);
    return item;
}

QListWidgetItem* CModelerDlg::ModelItem(qint32 id) const
{
    for (int row = 0; row < m_models->count(); ++row)
        if (m_models->item(row)->data(Qt::UserRole).toInt() == id)
            return m_models->item(row);
    return nullptr;
}

// Gives 0 when no row is selected, and the command methods take 0 as nothing to do.
qint32 CModelerDlg::SelectedModel() const
{
    const QList<QListWidgetItem*> selected = m_models->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
}

// Call it after the core has loaded or created the model, because title and layers are read from
// the core and not looked up by id. Begin(0) also ends a prepared model that still waits for its
// drop, so a new kind has to be started after this call. With an id of 0 no row is marked.
void CModelerDlg::MakeCurrent(qint32 id)
{
    m_currentModel = id;
    m_canvas->KindSettings().Begin(0);
    {
        QSignalBlocker block(m_models);
        for (int row = 0; row < m_models->count(); ++row) {
            QListWidgetItem* item = m_models->item(row);
            const bool current = item->data(Qt::UserRole).toInt() == id;
            item->setIcon(ModelMark(current));
            item->setData(kImageRole, current ? 1 : 0);
        }
    }
    UpdateTitle();
    FillLayers();
}

void CModelerDlg::UpdateTitle()
{
    setWindowTitle(LoadString(ModelerText::TitleFormat).arg(m_caption, m_canvas->Core().Record().Name));
}

// Selecting the row of the current layer would run OnLayerSelection, which writes to the model
// whose layers are being read here. The flag and the signal blocker both keep the handlers out
// until the rows are complete.
void CModelerDlg::FillLayers()
{
    m_refillingLayers = true;
    {
        QSignalBlocker block(m_layers);
        m_layers->clear();
        const ModelContent& model = m_canvas->Core().Model();
        for (const ModelLayer& layer : model.Layers) {
            auto* item = new QListWidgetItem(layer.Name);
            item->setData(Qt::UserRole, layer.Id);
            Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
            // The base layer keeps its name.
            if (layer.Id != 0)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            item->setCheckState(layer.Visible ? Qt::Checked : Qt::Unchecked);
            m_layers->addItem(item);
            if (layer.Id == model.CurrentLayer) {
                item->setSelected(true);
                m_layers->setCurrentItem(item);
            }
        }
    }
    m_refillingLayers = false;
}

// Ends an edit in the models list. "Plan" changed to " Plan B " is stored and shown as "Plan B";
// an empty name, or one the core refuses, puts "Plan" back. The blocker keeps setText and setData
// from calling this method again.
void CModelerDlg::OnModelEdited(QListWidgetItem* item)
{
    const QString accepted = item->data(kNameRole).toString();
    const QString text = item->text().trimmed();
    if (text == accepted)
        return;
    const qint32 id = item->data(Qt::UserRole).toInt();
    QSignalBlocker block(m_models);
    if (text.isEmpty() || !m_canvas->Core().RenameStoredModel(id, text)) {
        item->setText(accepted);
        return;
    }
    item->setText(text);
    item->setData(kNameRole, text);
    // The second window has its own record of the loaded model, so the new name has to be written
    // there as well.
    if (m_second && m_second->CurrentModel() == id)
        m_second->m_canvas->Core().EditRecord().Name = text;
    UpdateTitle();
}

// The list reports an edited name and a toggled check box through the same signal, so both are
// compared with the model and just the differences are applied. The base layer, id 0, and a blank
// name get the old text back, with signals blocked so that this does not call the handler again.
void CModelerDlg::OnLayerChanged(QListWidgetItem* item)
{
    if (m_refillingLayers)
        return;
    ModelerCanvasCore& core = m_canvas->Core();
    const qint32 id = item->data(Qt::UserRole).toInt();
    const qint32 index = core.FindLayerIndex(id);
    if (index < 0)
        return;
    ModelLayer& layer = core.EditModel().Layers[size_t(index)];
    if (item->text() != layer.Name) {
        if (id == 0 || item->text().trimmed().isEmpty()) {
            QSignalBlocker block(m_layers);
            item->setText(layer.Name);
        } else {
            layer.Name = item->text().trimmed();
        }
    }
    const bool visible = item->checkState() == Qt::Checked;
    if (visible != layer.Visible)
        core.SetLayerVisible(id, visible);
    UpdateCommands();
}

// With no row selected the base layer, id 0, becomes the current one.
void CModelerDlg::OnLayerSelection()
{
    if (m_refillingLayers)
        return;
    const QList<QListWidgetItem*> selected = m_layers->selectedItems();
    m_canvas->Core().EditModel().CurrentLayer = selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
    UpdateCommands();
}

void CModelerDlg::ShowModelsMenu(const QPoint& point)
{
    QMenu menu(this);
    for (const MenuRow& row : kModelsPopup) {
        QAction* action = menu.addAction(TextKey(row.textId));
        action->setData(row.id);
        // The popup has actions of its own, which copy their state by id from the menu bar. Ids in
        // kModelsPopup therefore need a row in the menu bar as well.
        QAction* twin = m_menuActions.value(row.id);
        action->setEnabled(twin && twin->isEnabled());
    }
    // The states are copied a second time after a refresh, so that they fit the row selected now.
    UpdateCommands();
    for (QAction* action : menu.actions())
        action->setEnabled(m_menuActions.value(action->data().toInt())->isEnabled());
    TranslateMenu(&menu);
    // A scroll area reports the point in the coordinates of its viewport, so the viewport has to
    // map it. exec gives null when the menu is dismissed; otherwise the command runs after the
    // menu has closed.
    QAction* chosen = menu.exec(m_models->viewport()->mapToGlobal(point));
    if (chosen)
        OnCommand(chosen->data().toInt());
}

void CModelerDlg::ShowShapeMenu()
{
    QMenu menu(this);
    // The casts to int give the pairs one common type, without which the braced list has no type
    // to loop over.
    for (const auto& [id, textId] : {std::pair{int(ModelerCommand::ShapeEllipse), int(VisualText::ShapeEllipse)},
                                     std::pair{int(ModelerCommand::ShapeRectangle), int(VisualText::ShapeRectangle)},
                                     std::pair{int(ModelerCommand::ShapeRoundedRectangle),
                                               int(VisualText::ShapeRoundedRectangle)}})
        menu.addAction(TextKey(textId))->setData(id);
    TranslateMenu(&menu);
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen)
        OnCommand(chosen->data().toInt());
}

// Objects

qint32 CModelerDlg::AddObject(bool withUndo, qint32 topic, qint32 id, const QString& label, qint32 value,
                              bool place, qint32 belowId)
{
    const qint32 added = m_canvas->AddObject(topic, id, label, value, place, belowId, false, QString(), nullptr,
                                             withUndo);
    UpdateCommands();
    return added;
}

qint32 CModelerDlg::AddObjectCopy(const ModelObject& object, bool toLibrary, std::optional<QPoint> at,
                                  qint32 belowId)
{
    ModelerCanvas* target = toLibrary ? m_library : m_canvas;
    // Remembered before the call, because a result above it is what marks a new object. With a
    // last id of 12, a result of 13 is a copy and gets the label; 12 or less is not, so its label
    // stays untouched and the method gives 0.
    const qint32 last = target->Core().Model().LastObjectId;
    const qint32 added = target->AddObject(object.RefTopic, object.RefId, object.Label, 0, at.has_value(),
                                           belowId, false, QString(), &object, false, at);
    // The style comes with the template, which brings no label: the copy
    // keeps its source's.
    if (added > last)
        target->Core().RenameObject(added, object.Label);
    if (!toLibrary)
        UpdateCommands();
    return added > last ? added : 0;
}

// Copies go to the other canvas of the pair: from the model to the library or back. An unknown
// source, a hidden target or a point outside the target's viewport gives false and copies nothing.
// True tells that the point lay over the target, not that an object was added.
bool CModelerDlg::CopyObjectsOut(ModelerCanvas& from, const std::vector<ModelObject>& objects,
                                 const QPoint& globalPoint)
{
    ModelerCanvas* target = &from == m_canvas ? m_library : &from == m_library ? m_canvas : nullptr;
    if (!target || !target->isVisible())
        return false;
    const QPoint at = target->viewport()->mapFromGlobal(globalPoint);
    if (!target->viewport()->rect().contains(at))
        return false;
    const bool toLibrary = target == m_library;
    // In the model the first copy is centred where the pointer let go, each
    // next one below the one before, as dropped project objects are.
    qint32 previous = 0;
    for (const ModelObject& object : objects) {
        const qint32 added = AddObjectCopy(object, toLibrary, toLibrary ? std::nullopt : std::optional<QPoint>(at),
                                           previous);
        // An object that gave no copy is passed over: if the second of three fails, the third goes
        // below the first.
        if (added != 0)
            previous = added;
    }
    target->Redraw();
    return true;
}

// The value picks the kind: 0 is text, and 1 to 3 are the shapes in the order of kShapeCommands.
// Topic and id are 0 because a free object refers to nothing in the project.
qint32 CModelerDlg::AddFreeObject(qint32 value)
{
    // A text object without a label would be invisible: it starts with one.
    const QString label = value == 0 ? LoadString(ModelerText::NewTextLabel) : QString();
    return m_canvas->AddObject(0, 0, label, value, false, 0, false, QString(), nullptr, true);
}

void CModelerDlg::RenameObject(qint32 id, const QString& text)
{
    const qint32 index = m_canvas->FindObjectIndex(id);
    if (index < 0)
        return;
    m_canvas->Core().RenameObject(id, text);
    m_canvas->Redraw();
    UpdateCommands();
}

// The link gets an arrow at its target whatever kind is passed.
void CModelerDlg::AddLink(qint32 source, qint32 target, qint32 kind)
{
    Q_UNUSED(kind);
    m_canvas->Core().AddLink(source, target, LinkArrows::AtTarget, 1, 0xFF000000u, false);
    m_canvas->Redraw();
}

// Without an owner the request is dropped and the record stays as the caller filled it.
void CModelerDlg::Request(NotifyHead& record)
{
    if (m_owner)
        m_owner->Request(record);
}

QString CModelerDlg::ProjectIdentity() const
{
    return m_owner ? m_owner->ProjectIdentity() : QString();
}

// Commands

bool CModelerDlg::OnCommand(int id)
{
    ModelerCanvasCore& core = m_canvas->Core();
    // The position in the table plus one is the kind: NewModelKind1 stands at 0 and gives 1. An id
    // that is not in the table gives no positive kind and goes on to the switch.
    if (const int kind = CommandIndex(kNewModelKindCommands, id) + 1; kind > 0) {
        NewModel(kind);
        UpdateCommands();
        return true;
    }
    switch (id) {
    case ModelerCommand::NewModel: NewModel(0); break;
    case ModelerCommand::OpenModel: OpenSelectedModel(); break;
    case ModelerCommand::OpenInSecond: OpenInSecondWindow(); break;
    case ModelerCommand::RenameModel:
        // This opens the editor in the row; the new name is taken or refused later, in
        // OnModelEdited.
        if (QListWidgetItem* item = ModelItem(SelectedModel()))
            m_models->editItem(item);
        break;
    case ModelerCommand::DuplicateModel: DuplicateModel(); break;
    case ModelerCommand::DeleteModel: DeleteModel(); break;
    case ModelerCommand::ExportPicture: m_canvas->ExportImage(); break;
    case ModelerCommand::PrintModel: PrintModel(core, this); break;
    case ModelerCommand::OpenModelFile: OpenModelFile(); break;
    case ModelerCommand::SaveModelFile: core.SaveModelFile(); break;
    case ModelerCommand::Sync: m_canvas->SetFollowLinks(!m_canvas->FollowLinks()); break;
    case ModelerCommand::ShowLayers: ShowPane(true, !LayersShown()); break;
    case ModelerCommand::ShowLibrary: ShowPane(false, !LibraryShown()); break;
    case ModelerCommand::ModeSelect:
    case ModelerCommand::ModeLink:
    case ModelerCommand::ModePan:
        core.SetModeAndRedraw(CanvasModeOf(id), core.GetLinkArrows());
        break;
    case ModelerCommand::LinkNoArrows:
    case ModelerCommand::LinkArrowAtTarget:
    case ModelerCommand::LinkArrowsBoth:
        // Choosing arrows also enters link mode. The position in the table is the arrows value, so
        // LinkArrowAtTarget gives 1; reordering the table would change what is drawn.
        core.SetModeAndRedraw(CanvasMode::Connect, CommandIndex(kLinkArrowCommands, id));
        break;
    case ModelerCommand::InsertShape: ShowShapeMenu(); break;
    case ModelerCommand::ShapeEllipse:
    case ModelerCommand::ShapeRectangle:
    case ModelerCommand::ShapeRoundedRectangle:
        AddFreeObject(CommandIndex(kShapeCommands, id) + 1);
        break;
    case ModelerCommand::InsertText: AddFreeObject(0); break;
    case ModelerCommand::MapSettings: ShowMapSettings(); break;
    case ModelerCommand::DeleteSelection: core.DeleteSelection(); break;
    case ModelerCommand::Properties: m_canvas->EditSelectionProperties(); break;
    case ModelerCommand::Group: core.GroupSelection(); break;
    case ModelerCommand::Ungroup: core.UngroupSelection(); break;
    case ModelerCommand::BringToFront: core.BringSelectionToFront(); break;
    case ModelerCommand::SendToBack: core.SendSelectionToBack(); break;
    case ModelerCommand::PickUpStyle: core.PickUpFormat(); break;
    case ModelerCommand::ApplyStyle: core.ApplyFormat(); break;
    // The call stands on the left so that it runs each time; the other way round, a set m_copied
    // would skip the copy. Once a copy has succeeded the flag stays set, even if a later one
    // fails.
    case ModelerCommand::CopyObject: m_copied = core.CopyObject() || m_copied; break;
    case ModelerCommand::PasteObject: core.PasteObject(); break;
    case ModelerCommand::ZoomIn: core.ZoomIn(1); break;
    case ModelerCommand::ZoomOut: core.ZoomOut(1); break;
    case ModelerCommand::ZoomReset: m_canvas->ResetZoom(); break;
    case ModelerCommand::FitToWindow: core.FitToWindow(); break;
    case ModelerCommand::NewLayer: NewLayer(); break;
    case ModelerCommand::DeleteLayer: DeleteLayer(); break;
    case ModelerCommand::Undo: core.Undo(); break;
    case ModelerCommand::Manual: ShowHelpTopic(int(HelpKind::Mapping), 2501); break;
    case ModelerCommand::LayersHelp: ShowHelpTopic(int(HelpKind::Mapping), 2512); break;
    case ModelerCommand::LibraryHelp: ShowHelpTopic(int(HelpKind::Mapping), 2513); break;
    // The topics of the modes follow one another: mode 0 opens 2502, mode 1 opens 2503 and mode 2
    // opens 2504.
    case SharedCommand::Help: ShowHelpTopic(int(HelpKind::Mapping), 2502 + core.Mode()); break;
    // Qt defers the deletion on close to the event loop, so the refresh after the switch still
    // finds the window and its widgets.
    case SharedCommand::Close: close(); break;
    default:
        return false;
    }
    UpdateCommands();
    return true;
}

// Works out the states of the toolbar commands from canvas, panes and lists without changing a
// widget; UpdateCommands applies them to the toolbar and takes them over for the menus. Entries
// start with the defaults of CommandState, and the code below sets what differs.
QHash<int, CModelerDlg::CommandState> CModelerDlg::ToolStates() const
{
    const ModelerCanvasCore& core = m_canvas->Core();
    QHash<int, CommandState> states;
    for (const int id : kToolBar)
        if (id != 0)
            states.insert(id, {});
    states[ModelerCommand::Undo].shown = false;
    if (m_canvas->KindSettings().Kind != 0) {
        // A prepared model waits for its drop: the drawing tools rest.
        for (auto it = states.begin(); it != states.end(); ++it)
            if (it.key() != SharedCommand::Help && it.key() != SharedCommand::Close) {
                it->enabled = false;
                it->checked = false;
            }
        return states;
    }
    const int mode = core.Mode();
    const bool select = mode == CanvasMode::SelectAndMove;
    states[ModelerCommand::ModeSelect].checked = select;
    for (int id = ModelerCommand::InsertShape; id <= ModelerCommand::PasteObject; ++id)
        if (states.contains(id))
            states[id].shown = select;
    if (select) {
        qint32 kind = 0;
        const qint32 first = core.FirstSelectedObject(kind);
        const bool single = core.CountSelected(true) == 1;
        // The background is an object with id 0, so kind, id and selection flag are tested
        // together. It can be selected, but its properties and style are not offered.
        const bool background = kind == ModelHitKind::Object && first == 0 && core.IsBackgroundSelected();
        const bool anyObject = core.HasSelection(false);
        states[ModelerCommand::DeleteSelection].enabled = core.HasSelection(true);
        states[ModelerCommand::Properties].enabled = single && !background;
        states[ModelerCommand::PickUpStyle].enabled = single && !background;
        states[ModelerCommand::Group].enabled = core.CanGroupSelection();
        states[ModelerCommand::Ungroup].enabled = core.SelectionHasGroup();
        // When the background is the only thing selected it cannot change its place in the stack;
        // selected along with others, it does not hold the two commands back.
        const bool singleBackground = core.CountSelected(false) == 1 && core.IsBackgroundSelected();
        states[ModelerCommand::BringToFront].enabled = anyObject && !singleBackground;
        states[ModelerCommand::SendToBack].enabled = anyObject && !singleBackground;
        states[ModelerCommand::ApplyStyle].enabled = core.CanApplyFormat();
        states[ModelerCommand::CopyObject].enabled = core.CanCopyObject();
        states[ModelerCommand::PasteObject].enabled = m_copied;
    }
    const bool link = mode == CanvasMode::Connect;
    states[ModelerCommand::ModeLink].checked = link;
    for (const int id : kLinkArrowCommands) {
        states[id].shown = link;
        states[id].checked = link && core.GetLinkArrows() == CommandIndex(kLinkArrowCommands, id);
    }
    states[ModelerCommand::ModePan].checked = mode == CanvasMode::Pan;
    states[ModelerCommand::Sync].checked = m_canvas->FollowLinks();
    const bool layers = LayersShown();
    states[ModelerCommand::ShowLayers].checked = layers;
    states[ModelerCommand::NewLayer].enabled = layers;
    const QList<QListWidgetItem*> layer = m_layers->selectedItems();
    // Needs the pane shown and a layer other than the base one, id 0, selected. DeleteLayer tests
    // the id again.
    states[ModelerCommand::DeleteLayer].enabled =
        layers && !layer.isEmpty() && layer.first()->data(Qt::UserRole).toInt() != 0;
    states[ModelerCommand::ShowLibrary].checked = LibraryShown();
    return states;
}

// Runs after commands, on selection changes, as a menu opens and on each tick of the idle timer,
// so it has to stay cheap and may not start a command itself.
void CModelerDlg::UpdateCommands()
{
    if (!m_toolbar)
        return;
    const QHash<int, CommandState> states = ToolStates();
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        m_toolbar->ShowCommand(it.key(), it->shown);
        m_toolbar->EnableCommand(it.key(), it->enabled);
        m_toolbar->CheckCommand(it.key(), it->checked);
    }
    const bool select = m_canvas->Core().Mode() == CanvasMode::SelectAndMove;
    const bool kindRuns = m_canvas->KindSettings().Kind != 0;
    const qint32 selected = SelectedModel();
    const bool secondShows = m_second && m_second->CurrentModel() == selected;
    for (auto it = m_menuActions.cbegin(); it != m_menuActions.cend(); ++it) {
        const int id = it.key();
        QAction* action = it.value();
        const auto state = states.constFind(id);
        // The rules go from general to particular and a later one wins: the toolbar state if there
        // is one, then the mode, then a waiting prepared model, then single commands. The tests
        // for opening and for duplicate, delete and rename set the value outright, so they must
        // follow the general ones; the second test on OpenInSecond can just take it away.
        bool enabled = state == states.cend() || state->enabled;
        if (!select && IsModelEditing(id))
            enabled = false;
        if (kindRuns && RestsWhileKindRuns(id))
            enabled = false;
        if (id == ModelerCommand::OpenModel || id == ModelerCommand::OpenInSecond)
            enabled = selected != 0 && selected != m_currentModel;
        if (id == ModelerCommand::OpenInSecond && !m_modelListMode)
            enabled = false;
        // A model shown in the second window cannot be renamed, duplicated or deleted from here
        // while that window has it.
        if (id == ModelerCommand::DuplicateModel || id == ModelerCommand::DeleteModel
            || id == ModelerCommand::RenameModel)
            enabled = selected != 0 && !secondShows;
        if (id == ModelerCommand::Undo)
            enabled = false;
        action->setEnabled(enabled);
        // Qt toggles a checkable action by itself when it is clicked. Choosing the mode that is
        // already on would clear its mark, and this call sets it again.
        if (action->isCheckable())
            action->setChecked(state != states.cend() && state->checked);
    }
    if (m_stripModelItems && !m_menus.isEmpty()) {
        // The second window shows one model: its model items go, once.
        m_stripModelItems = false;
        QMenu* first = m_menus.first();
        const QList<QAction*> items = first->actions();
        // The eight items at the head of kModelMenu are new model, the sub-menu of kinds, open,
        // open in second, rename, duplicate, delete and the separator, so the number has to follow
        // changes to that table. Sub-menu and separator carry no id, and removing 0 from the map
        // does nothing. The map is changed here, after the loop over it has ended.
        for (int i = 0; i < 8 && i < items.size(); ++i) {
            first->removeAction(items[i]);
            m_menuActions.remove(items[i]->data().toInt());
        }
    }
}

void CModelerDlg::NewModel(qint32 kind)
{
    ModelerCanvasCore& core = m_canvas->Core();
    WaitCursor wait;
    // If the shown model cannot be saved, no new one is made and the canvas keeps its changes.
    if (!core.SaveStoredModel())
        return;
    QString name;
    const qint32 id = core.NewModel(name, kind);
    if (id == 0) {
        ShowMessage(LoadString(kNewModelRefused), MessageKind::Error);
        return;
    }
    AppendModel(id, name, true);
    MakeCurrent(id);
    // This has to come after MakeCurrent, which calls Begin(0) and would end the kind at once.
    if (kind != 0)
        m_canvas->KindSettings().Begin(kind);
}

void CModelerDlg::OpenSelectedModel()
{
    const qint32 id = SelectedModel();
    if (id == 0 || id == m_currentModel)
        return;
    WaitCursor wait;
    // The load is tried after a successful save, so a failed save leaves the shown model and its
    // changes in place.
    if (!m_canvas->Core().SaveStoredModel() || !m_canvas->Core().LoadStoredModel(id))
        return;
    MakeCurrent(id);
}

void CModelerDlg::OpenInSecondWindow()
{
    const qint32 id = SelectedModel();
    if (!m_modelListMode || id == 0 || id == m_currentModel)
        return;
    // There is one second window at most: an open one is brought forward and, if it shows another
    // model, saves that before it loads the chosen one. If either step fails it keeps its model.
    if (CModelerDlg* second = m_second) {
        if (second->isMinimized())
            second->showNormal();
        second->raise();
        second->activateWindow();
        if (second->CurrentModel() != id && second->m_canvas->Core().SaveStoredModel()
            && second->m_canvas->Core().LoadStoredModel(id))
            second->MakeCurrent(id);
        return;
    }
    // The shown model goes to the store first, so the second window reads
    // what this one shows.
    m_canvas->Core().SaveStoredModel();
    // Being the parent makes this window reachable for the second one: ApplyGridOption passes the
    // grid up through it, and closeEvent activates it. The second window loads the model itself,
    // in its OnInitDialog.
    auto* second = new CModelerDlg(this, m_project, m_owner, false, id);
    // The runner is not a constructor argument, so it has to be handed on; without it
    // RunObjectCommand does nothing in the second window.
    second->SetObjectCommandRunner(m_objectCommands);
    m_second = second;
    second->show();
}

void CModelerDlg::DuplicateModel()
{
    qint32 id = SelectedModel();
    if (id == 0)
        return;
    WaitCursor wait;
    QString name;
    // The id goes in as that of the source and comes back as that of the copy. The copy is listed
    // without a mark, since the canvas goes on showing the same model.
    if (m_canvas->Core().DuplicateStoredModel(id, name))
        AppendModel(id, name, false);
}

void CModelerDlg::DeleteModel()
{
    const qint32 id = SelectedModel();
    if (id == 0 || !m_project)
        return;
    if (!AskYesNo(LoadString(ModelerText::DeleteModelQuestion)))
        return;
    activateWindow();
    WaitCursor wait;
    const bool wasCurrent = id == m_currentModel;
    if (!m_project->DeleteModel(id))
        return;
    {
        QSignalBlocker block(m_models);
        // Deleting an item takes it out of its list, and a null from ModelItem does no harm to
        // delete.
        delete ModelItem(id);
    }
    // The canvas still shows the deleted model, so it needs another one at once, and the old one
    // is not saved first. The top row of the list is tried, then a new model; with neither,
    // MakeCurrent gets 0 and no row is marked.
    if (wasCurrent) {
        ModelerCanvasCore& core = m_canvas->Core();
        qint32 next = 0;
        if (m_models->count() > 0) {
            next = m_models->item(0)->data(Qt::UserRole).toInt();
            if (!core.LoadStoredModel(next))
                next = 0;
        }
        if (next == 0) {
            QString name;
            next = core.NewModel(name, 0);
            if (next != 0)
                AppendModel(next, name, true);
        }
        MakeCurrent(next);
    }
    UpdateTitle();
}

void CModelerDlg::OpenModelFile()
{
    QString name;
    WaitCursor wait;
    const qint32 id = m_canvas->Core().OpenModelFile(name);
    if (id == 0)
        return;
    AppendModel(id, name, true);
    MakeCurrent(id);
}

void CModelerDlg::ShowPane(bool layers, bool show)
{
    // The cast gives both branches a common type, as the list and the canvas are different widget
    // classes. Layout follows because the canvas takes over or gives up the room of the pane.
    QWidget* parts[3] = {layers ? static_cast<QWidget*>(m_layers) : m_library,
                         layers ? m_layersCaption : m_libraryCaption, layers ? m_layersHelp : m_libraryHelp};
    for (QWidget* part : parts)
        part->setVisible(show);
    Layout();
}

void CModelerDlg::NewLayer()
{
    ModelerCanvasCore& core = m_canvas->Core();
    // The flag goes up before the core adds the layer and comes down when the row is complete, so
    // the handlers do not see a half-made row.
    m_refillingLayers = true;
    const qint32 index = core.AddLayer();
    const ModelLayer& layer = core.Model().Layers[size_t(index)];
    QListWidgetItem* item = nullptr;
    {
        QSignalBlocker block(m_layers);
        item = new QListWidgetItem(layer.Name);
        item->setData(Qt::UserRole, layer.Id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(layer.Visible ? Qt::Checked : Qt::Unchecked);
        m_layers->addItem(item);
    }
    m_refillingLayers = false;
    // Done with the handlers active again, because OnLayerSelection has to run: clearing the
    // selection makes layer 0 current, and selecting the row then makes the new layer current. The
    // name typed into the editor opened last arrives in OnLayerChanged.
    m_layers->setCurrentItem(item);
    m_layers->clearSelection();
    item->setSelected(true);
    m_layers->editItem(item);
}

void CModelerDlg::DeleteLayer()
{
    const QList<QListWidgetItem*> selected = m_layers->selectedItems();
    if (selected.isEmpty())
        return;
    const qint32 id = selected.first()->data(Qt::UserRole).toInt();
    // The base layer, id 0, stays. If the canvas refuses, list and model are left as they are;
    // otherwise the rows are built anew and the layer the model now names as current is selected.
    if (id == 0 || !m_canvas->DeleteLayer(id))
        return;
    FillLayers();
}

// The option is common to both windows, and either may have changed it: the first reaches the
// other through m_second, the second through its parent. The cast gives null when the parent is
// not a modeling window.
void CModelerDlg::ApplyGridOption()
{
    const bool grid = g_mapsOptions.GetBool(MapsOption::SnapToGrid);
    m_canvas->SetGrid(grid);
    if (m_second)
        m_second->m_canvas->SetGrid(grid);
    if (auto* first = qobject_cast<CModelerDlg*>(parentWidget()))
        first->m_canvas->SetGrid(grid);
}

void CModelerDlg::RunObjectCommand(int command, const ModelObjectCommandTarget& target)
{
    if (m_objectCommands)
        m_objectCommands(command, target);
}

void CModelerDlg::ShowMapSettings()
{
    CPropertiesDlg dialog(this, int(HelpKind::Mapping), 2510, HelpButtonTip, 0);
    dialog.m_strTitle = LoadString(ModelerText::MapSettingsTitle);
    dialog.m_strSection = QStringLiteral("dlgPinwallProperties");
    dialog.SetList(&g_mapsOptions);
    // The dialog works on the global options themselves, so there is nothing to copy back. A
    // cancelled or unchanged dialog writes no file.
    if (dialog.exec() != QDialog::Accepted || !g_mapsOptions.IsModified())
        return;
    // This has to come before ClearModified, which takes away the mark tested here.
    if (g_mapsOptions.IsItemModified(MapsOption::SnapToGrid))
        ApplyGridOption();
    g_mapsOptions.ClearModified();
    QString error;
    // When the file cannot be written the user is told, while the changed options stay in use in
    // the running program.
    if (!SaveOptionsFile(&error))
        ShowMessage(LoadString(FoundationText::OptionsNotSaved).arg(g_program.OptionsFilePath, error),
                    MessageKind::Error);
}

// Closing

void CModelerDlg::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        // Set first, because the base class comes back through reject while closing, and reject
        // would call close again. It also keeps the saving below from running twice.
        m_closed = true;
        m_idleTimer->stop();
        // The second window writes its own settings and model in its own closeEvent, while this
        // window and the project are still there.
        if (m_second)
            m_second->close();
        // A library not written was said so; the window closes all the same.
        static_cast<void>(m_library->Core().SavePinwallLibrary());
        WriteSettings();
        m_canvas->Core().SaveStoredModel();
        if (QWidget* owner = parentWidget())
            owner->activateWindow();
    }
    CResizableDlgBase::closeEvent(event);
}

void CModelerDlg::reject()
{
    // Escape and the close command take the way of closing the window;
    // closing ends in the base's reject, which hides it.
    if (!m_closed)
        close();
    else
        CResizableDlgBase::reject();
}

// Printing

QRect CModelerDlg::PrintTarget(const QRect& page)
{
    // Leaves a twentieth of the page free on each side: a page of 2000 by 3000 gives 1800 by 2700
    // at (100, 150). The division drops the remainder, so a side shorter than 20 gets no margin.
    const int dx = page.width() / 20;
    const int dy = page.height() / 20;
    return page.adjusted(dx, dy, -dx, -dy);
}

bool CModelerDlg::PrintModel(ModelerCanvasCore& canvas, QWidget* parent)
{
    // An empty model has no extent to fit: nothing to print.
    LayoutModel(canvas.EditModel());
    // The bounds are read after LayoutModel has placed the content; before that they could belong
    // to an older state.
    if (canvas.GetModelBounds().IsEmpty()) {
        ShowMessage(LoadString(ModelerText::PrintEmptyModel));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter(printer, LoadString(ModelerText::PrintJobTitle), parent))
        return false;
    printer.setFromTo(1, 1);
    bool drawn = false;
    const int pages = PrintPages(printer, 1, [&canvas, &printer, &drawn](QPainter& painter, int) {
        // The painter's origin lies at the corner of the printable area, so just the size of that
        // rectangle is used. Its own offset would count the page margins twice.
        const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
        drawn = DrawModelInto(painter, canvas, PrintTarget(page));
    });
    // A page can be printed and still hold no drawing, so both results have to be good.
    return pages == 1 && drawn;
}
