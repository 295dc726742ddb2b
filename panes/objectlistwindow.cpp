/*
 * Shows the objects of one topic in a top-level window, with a coloured caption, a toolbar, a text
 * preview for some topics and a second list of variables for documents and codes. The constructor
 * makes and fills the lists; Create then applies the topic's settings, restores the saved state
 * and shows the right list, while setters called earlier mostly just store values. Buttons and
 * shortcuts meet in OnCommand, which works on the lists or passes the command to the owner. The
 * lists call back when their rows or selection change, which refreshes the count and toolbar.
 * Closing saves the state, and the destructor tells the owner.
 */
#include "panes/objectlistwindow.h"

#include "document/documentids.h"
#include "foundation/filehelpers.h"
#include "foundation/help.h"
#include "foundation/ids.h"
#include "foundation/imageexport.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/savename.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "foundation/workbook.h"
#include "panes/dragrichedit.h"
#include "panes/listheaderctrl.h"
#include "panes/listids.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"
#include "ui/commandtooltip.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolBar>

namespace {

/// How a topic's list window looks and behaves.
struct TopicSettings {
    qint32 topic;
    int windowTextId;   // 0: the window text stays the title
    int countLabelId;
    COLORREF colour;
    int colourMarker;
    bool preview;
    bool referenceDisplay;
    bool headerMenu;
    bool keepColumnOrder;
    int buttonCommand;
};

// SettingsOf looks a topic up here by its first field, so the order of rows has no effect as long
// as each topic appears once. A topic without a row gets the fallback of SettingsOf.
constexpr TopicSettings kTopicSettings[] = {
    {ObjectKind::Documents, ListText::Documents, ListText::DocumentsCount, MakeColor(200, 225, 224), 3, false, true,
     true, true, 0},
    {ObjectKind::Codes, ListText::Codes, ListText::Codes, MakeColor(225, 255, 225), 1, false, true, true, true, 0},
    {ObjectKind::SearchHits, ListText::SearchHits, ListText::SearchHitsCount, MakeColor(255, 210, 224), 0, false, true,
     true, true, SharedCommand::SpinSettings},
    {ObjectKind::Codings, ListText::Codings, ListText::Codings, MakeColor(255, 224, 180), 2, true, false, true, true,
     0},
    {ObjectKind::Memos, ListText::Memos, ListText::MemosCount, MakeColor(232, 232, 255), 0, true, false, true, true, 0},
    {ObjectKind::WordFrequencies, ListText::WordFrequencies, ListText::WordFrequenciesCount, MakeColor(255, 215, 215),
     0, false, true, true, true, 0},
    {ObjectKind::OverviewTable, ListText::OverviewTable, ListText::OverviewTableCount, MakeColor(255, 220, 220), 0,
     false, false, false, false, 0},
    {ObjectKind::MapLinks, ListText::MapLinks, ListText::MapLinks, MakeColor(232, 232, 255), 0, false, true, true, true,
     0},
    {ObjectKind::MediaMarks, ListText::MediaMarks, ListText::MediaMarks, MakeColor(232, 232, 255), 0, false, true, true,
     true, 0},
    {ObjectKind::CoderComparison, ListText::CoderComparison, ListText::Objects, MakeColor(255, 220, 220), 0, false,
     false, false, false, 0},
    {ObjectKind::CoderAgreement, ListText::CoderAgreement, ListText::Objects, MakeColor(232, 232, 255), 0, false, false,
     false, false, 0},
};

TopicSettings SettingsOf(qint32 topic)
{
    for (const TopicSettings& settings : kTopicSettings)
        if (settings.topic == topic)
            return settings;
    // The window text id 0 makes Create use the title passed to the constructor, so an unlisted
    // topic still gets a usable window.
    return {topic, 0, ListText::Objects, MakeColor(232, 232, 255), 0, false, true, true, true, 0};
}

/// The toolbar's commands by kind of list.
QList<int> ToolbarCommands(qint32 topic)
{
    using namespace ListCommand;
    using namespace SharedCommand;
    // The order of ids in each list is the order of the buttons, since BuildToolbar adds them one
    // after the other.
    switch (topic) {
    case ObjectKind::Documents:
    case ObjectKind::Codes:
        return {OpenInExcel, OpenAsHtml, Export, ToggleVariables, NewVariable, DeleteVariable, VariablesBoolean,
                VariablesText, FrequencyVariables, Help, Close};
    case ObjectKind::SearchHits:
    case ObjectKind::Codings:
        return {OpenInExcel, OpenAsHtml, Export, CodeSelection, ButtonCommand, MarkSearchHits, Help, Close};
    case ObjectKind::OverviewTable:
        return {OpenInExcel, OpenAsHtml, Export, FrequencyVariables, OverviewHits, Help, Close};
    default:
        return {OpenInExcel, OpenAsHtml, Export, CodeSelection, Hidden1172, Hidden23001, Help, Close};
    }
}

struct Shortcut {
    int id;
    const char* keys;
};
// Read twice: BuildToolbar gives a key to each button whose id is listed here, then AddShortcuts
// makes actions for the remaining ids. Copy and SelectAll are on no toolbar, so they come from the
// second pass.
constexpr Shortcut kShortcuts[] = {
    {SharedCommand::OpenAsHtml, "Ctrl+H"},       {ListCommand::Export, "Ctrl+E"},
    {ListCommand::CodeSelection, "Ctrl+Q"},    {ListCommand::ButtonCommand, "Ctrl+P"},
    {ListCommand::ToggleVariables, "Ctrl+O"},  {ListCommand::VariablesBoolean, "Ctrl+B"},
    {ListCommand::VariablesText, "Ctrl+S"},    {SharedCommand::FrequencyVariables, "Ctrl+Shift+R"},
    {SharedCommand::OverviewHits, "Ctrl+R"}, {ListCommand::Hidden23001, "Ctrl+M"},
    {ListCommand::Copy, "Ctrl+C"},             {ListCommand::SelectAll, "Ctrl+A"},
};

// Returns null for a command without a key, which BuildToolbar tests before setting a shortcut.
const char* ShortcutOf(int id)
{
    for (const Shortcut& shortcut : kShortcuts)
        if (shortcut.id == id)
            return shortcut.keys;
    return nullptr;
}

/// Help topics of the main help by topic; 0 none.
int HelpTopicOf(qint32 topic, bool variablesShown, int mode)
{
    // For codes the variable view takes precedence over the mode: variables give 1020, otherwise
    // mode 1 gives 1023 and any other mode 1054. A result of 0 lets the Help command try the
    // dictionary help instead.
    switch (topic) {
    case ObjectKind::Documents: return variablesShown ? 1021 : 1024;
    case ObjectKind::Codes: return variablesShown ? 1020 : (mode == 1 ? 1023 : 1054);
    case ObjectKind::SearchHits: return 1031;
    case ObjectKind::Codings: return 1028;
    case ObjectKind::Memos: return 1019;
    case ObjectKind::MapLinks: return 1005;
    case ObjectKind::MediaMarks: return 1052;
    case ObjectKind::CoderComparison: return 1016;
    case ObjectKind::CoderAgreement: return 1017;
    default: return 0;
    }
}

WindowPlacement DefaultPlacement(qint32 topic)
{
    WindowPlacement placement;
    placement.showCommand = WindowPlacement::Normal;
    // The two points are inclusive corners, so the usual rectangle is 599 - 50 + 1 = 550 wide and
    // 399 - 120 + 1 = 280 high; the coder agreement window is 520 by 250.
    placement.normal = topic == ObjectKind::CoderAgreement ? QRect(QPoint(80, 150), QPoint(599, 399))
                                                        : QRect(QPoint(50, 120), QPoint(599, 399));
    return placement;
}

/// The workbook type of the program's option.
QString DefaultWorkbookType()
{
    // A preference rather than the final extension: OpenAs and ExportWithDialog pass it through
    // WorkbookExtensionFor together with the row count.
    return g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

}  // namespace

// Both lists and the preview are created whatever the topic, so the other methods use them without
// null tests. They are children of the window and are deleted with it by Qt. The second list is
// initialised only when there are variables to show.
ObjectListWindow::ObjectListWindow(IListWindowOwner* owner, qint32 topic, qint32 parentTopic, qint32 parentId,
                                   const QList<qint32>& fieldIds, const QList<qint32>& keys, const QString& title,
                                   const VariableListContent* variables, QWidget* parent)
    : QWidget(parent, Qt::Window), m_owner(owner), m_topic(topic), m_title(title)
{
    // Qt deletes the window once it has closed, so the owner must drop its pointer when the
    // destructor sends WindowClosed.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list1 = new ObjectListCtrl(owner, ListControl::List1, this);
    m_list1->Init(topic, parentTopic, parentId, fieldIds, keys);
    m_list2 = new ObjectListCtrl(owner, ListControl::List2, this);
    m_list2->hide();
    // Variables passed for any other topic are ignored. This flag guards every switch to the
    // second list, which would otherwise appear without fields or keys.
    m_hasVariables = variables && (topic == ObjectKind::Documents || topic == ObjectKind::Codes);
    if (m_hasVariables)
        m_list2->Init(topic == ObjectKind::Documents ? ObjectKind::DocumentVariables : ObjectKind::CodeVariables, 0, 0,
                      variables->fieldIds, variables->keys);
    m_list1->SetProfileSection(Section());
    // The suffix keeps the two lists' saved states apart: for a topic numbered 7 they use
    // dlgObjList7 and dlgObjList7_2. The window's own position and splitter go into the first
    // section.
    m_list2->SetProfileSection(Section() + QStringLiteral("_2"));
    m_list1->SetListParent(this);
    m_list2->SetListParent(this);
    m_preview = new CDragRichEditCtrl(this);
    m_preview->SetOwner(owner);
    m_preview->hide();
    m_preview->setObjectName(QStringLiteral("preview"));
    m_list1->setObjectName(QStringLiteral("list1"));
    m_list2->setObjectName(QStringLiteral("list2"));
}

ObjectListWindow::~ObjectListWindow()
{
    // The listener must stop before the lists it points at go.
    m_listener.SetHost(nullptr);
    m_listener.LeaveRegistry();
    // The lists still exist during this call, because Qt deletes child widgets in the QWidget
    // destructor, after this body has run.
    if (m_owner)
        m_owner->ListMessage(this, ListMessage::WindowClosed, {}, QString());
}

// The name depends on the topic alone, so two windows of the same topic share one section and the
// one closed last leaves its position and splitter there.
QString ObjectListWindow::Section() const
{
    return QStringLiteral("dlgObjList%1").arg(m_topic);
}

// The two numbers appear in the caption of the codings list only. If a callback is set through
// SetCodingSources, UpdateCount replaces them with its results when it recounts.
void ObjectListWindow::SetCodingsCounts(int first, int second)
{
    m_codingsCounts[0] = first;
    m_codingsCounts[1] = second;
    if (m_created)
        UpdateCount();
}

void ObjectListWindow::SetCodingSources(CodingSources count)
{
    m_codingSources = std::move(count);
    // No list has -1 rows, so the next UpdateCount is forced to call the new callback.
    m_sourcesRows = -1;
    if (m_created)
        UpdateCount();
}

// Before Create the wish is only stored, and Create shows the matching list. Afterwards the early
// return has ruled out equal states, so a single toggle leads to the wanted one.
void ObjectListWindow::SetVariablesShown(bool shown)
{
    if (!m_hasVariables || m_variablesShown == shown)
        return;
    if (m_created)
        ToggleVariables();
    else
        m_variablesShown = shown;
}

// The variable list is returned only after SetVariablesShown or ToggleVariables has turned it on,
// and both refuse to do so without variables.
ObjectListCtrl* ObjectListWindow::ShownList() const
{
    return m_variablesShown ? m_list2 : m_list1;
}

// Second stage of construction, to be called after the constructor and after setters such as
// SetVariablesShown. A repeated call returns at once, so the toolbar and caption are not built
// twice.
void ObjectListWindow::Create()
{
    if (m_created)
        return;
    const TopicSettings settings = SettingsOf(m_topic);
    m_windowTextId = settings.windowTextId;
    m_countLabelId = settings.countLabelId;
    m_colour = settings.colour;
    m_previewShown = settings.preview;
    m_buttonCommand = settings.buttonCommand;
    setWindowTitle(m_windowTextId ? LoadString(m_windowTextId) : m_title);

    m_preview->LimitText(10000000);
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize;
    format.faceName = QStringLiteral("Arial");
    format.height = 200;
    m_preview->SetDefaultCharFormat(format);

    auto* caption = new QWidget(this);
    caption->setObjectName(QStringLiteral("caption"));
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(4, 0, 4, 0);
    m_captionTitle = new QLabel(caption);
    m_captionCount = new QLabel(caption);
    QFont bold = m_captionTitle->font();
    bold.setBold(true);
    m_captionTitle->setFont(bold);
    captionLayout->addWidget(m_captionTitle, 1);
    captionLayout->addWidget(m_captionCount);
    BuildToolbar();
    // Must follow BuildToolbar, because it skips the ids that the toolbar has already put into
    // m_actions.
    AddShortcuts();

    ApplyTopicSettings();
    m_list1->RestoreState(true);
    m_list1->Setup(m_colour, settings.headerMenu);
    // Cells edit in place: the field's own editable flag decides per column.
    m_list1->SetEditing(true, true);
    if (m_previewShown)
        m_list1->SetPreview(m_preview);
    if (m_hasVariables) {
        m_list2->RestoreState(true);
        m_list2->Setup(m_colour, true);
        m_list2->SetEditing(true, true);
    }
    // Reads the splitter position as well as the geometry, so it has to come before LayoutChildren
    // divides the space between preview and list.
    RestoreWindowState();
    m_listener.SetHost(m_list1);
    // From here on the setters update the window at once instead of just storing their values.
    m_created = true;
    m_captionTitle->setText(CaptionTitle());
    UpdateCount();
    m_preview->setVisible(m_previewShown);
    // Exactly one of the two lists is visible; both occupy the same rectangle.
    m_list1->setVisible(!m_variablesShown);
    m_list2->setVisible(m_variablesShown);
    LayoutChildren();
    UpdateToolbar();
    // Field 0 means that no column was asked for. The column is revealed last, when the list
    // already has its final size.
    if (m_initialField != 0)
        m_list1->RevealFieldColumn(m_initialField);
}

// The topic's values go to the object list; the variable list merely has its colour marker
// switched off.
void ObjectListWindow::ApplyTopicSettings()
{
    const TopicSettings settings = SettingsOf(m_topic);
    m_list1->m_colourMarker = settings.colourMarker;
    m_list1->m_referenceDisplay = settings.referenceDisplay;
    m_list1->m_keepColumnOrder = settings.keepColumnOrder;
    m_list2->m_colourMarker = 0;
}

void ObjectListWindow::BuildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolbar->setIconSize(QSize(16, 16));
    for (const int id : ToolbarCommands(m_topic)) {
        QAction* action = m_toolbar->addAction(LoadString(id));
        action->setData(id);
        if (const char* keys = ShortcutOf(id)) {
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
            // The key works wherever the focus is inside the window, for example in the preview or
            // in either list.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        action->setToolTip(CommandTooltip(action->text(), action->shortcut()));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // UpdateToolbar finds the actions by id in this map, and AddShortcuts uses it to see which
        // commands already have one.
        m_actions.insert(id, action);
    }
}

void ObjectListWindow::AddShortcuts()
{
    // Commands with a key but no button.
    for (const Shortcut& shortcut : kShortcuts) {
        // A second action with the same key in the same window would make the shortcut ambiguous,
        // and Qt then triggers neither of them.
        if (m_actions.contains(shortcut.id))
            continue;
        auto* action = new QAction(this);
        action->setData(shortcut.id);
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = shortcut.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // Attaches the action to the window itself; without a widget its shortcut would not fire.
        addAction(action);
        m_actions.insert(id, action);
    }
}

QString ObjectListWindow::WindowText() const
{
    // Codes need one text and documents the other; no further topic can show variables, so the
    // second branch covers just the documents.
    if (m_variablesShown)
        return LoadString(m_topic == ObjectKind::Codes ? ListText::CodeVariables : ListText::DocumentVariables);
    return windowTitle();
}

QString ObjectListWindow::CaptionTitle() const
{
    if (m_variablesShown)
        return LoadString(m_topic == ObjectKind::Codes ? ListText::CodeVariables : ListText::DocumentVariables);
    // Uses the title given by the caller, whereas WindowText returns the window's title, which may
    // be the topic's fixed text.
    return QStringLiteral("    ") + m_title;
}

QString ObjectListWindow::CountText() const
{
    if (m_variablesShown)
        return QStringLiteral("%1 %2    ").arg(m_list2->RowCount()).arg(LoadString(ListText::Documents));
    // Codings have a text of their own with three numbers. Each arg call fills the lowest
    // remaining placeholder, so the order is rows, then the first count, then the second.
    if (m_topic == ObjectKind::Codings)
        return LoadString(ListText::CodingsCount)
                   .arg(m_list1->RowCount())
                   .arg(m_codingsCounts[0])
                   .arg(m_codingsCounts[1])
            + QStringLiteral("    ");
    return QStringLiteral("%1 %2    ").arg(m_list1->RowCount()).arg(LoadString(m_countLabelId));
}

// The callback gets the keys of the whole list, so its result is kept until the row count differs
// from the remembered one. With 40 rows remembered and 40 present it is not called. Code that
// changes rows without changing their number has to set m_sourcesRows to -1.
void ObjectListWindow::UpdateCount()
{
    if (m_codingSources && m_sourcesRows != m_list1->RowCount()) {
        const auto [documents, groups] = m_codingSources(m_list1->Model()->Keys());
        m_codingsCounts[0] = documents;
        m_codingsCounts[1] = groups;
        m_sourcesRows = m_list1->RowCount();
    }
    // SetContent can get here before Create has made the caption labels.
    if (m_captionCount)
        m_captionCount->setText(CountText());
}

// Refills the same window with other objects. While the variables are shown the caption does not
// contain the title, so it is left alone; ToggleVariables sets the new title when the object list
// returns.
void ObjectListWindow::SetContent(qint32 parentTopic, qint32 parentId, const QList<qint32>& keys, const QString& title)
{
    m_title = title;
    if (!m_variablesShown && m_captionTitle)
        m_captionTitle->setText(CaptionTitle());
    m_list1->Fill(parentTopic, parentId, keys);
    UpdateCount();
}

void ObjectListWindow::ApplyFont(const QFont& font)
{
    m_list1->setFont(font);
    m_list1->viewport()->update();
    m_list2->setFont(font);
}

void ObjectListWindow::ClearIds()
{
    m_list1->ClearIds();
}

// Sets the visibility and state of the commands from the topic, the mode and the selection. It
// must run again whenever the selection or the shown list changes, as the hooks and
// ToggleVariables do.
void ObjectListWindow::UpdateToolbar()
{
    using namespace ListCommand;
    using namespace SharedCommand;
    // Ids without an action are skipped, so commands can be set here without first asking whether
    // this topic has them.
    const auto set = [this](int id, bool visible, bool enabled) {
        if (QAction* action = m_actions.value(id)) {
            action->setVisible(visible);
            action->setEnabled(enabled);
        }
    };
    set(Hidden23001, false, true);
    set(Hidden1172, false, true);
    if (m_topic == ObjectKind::Codings) {
        set(ButtonCommand, false, true);
        set(MarkSearchHits, false, true);
    }
    // The codings list codes its selected rows, the hits list every hit,
    // through the owner; the other lists have nothing to code.
    const bool codes = m_topic == ObjectKind::Codings || (m_topic == ObjectKind::SearchHits && m_owner != nullptr);
    set(CodeSelection, m_actions.contains(CodeSelection), codes);
    if (m_topic == ObjectKind::Documents || m_topic == ObjectKind::Codes) {
        QAction* toggle = m_actions.value(ListCommand::ToggleVariables);
        if (toggle) {
            toggle->setEnabled(m_hasVariables);
            toggle->setCheckable(true);
            toggle->setChecked(m_variablesShown);
        }
        // All four commands are first disabled and shown only with the variable list. The block
        // below then enables the two type commands again if a variable is selected, so it has to
        // come second.
        for (const int id : {NewVariable, DeleteVariable, VariablesBoolean, VariablesText})
            set(id, m_variablesShown, false);
        // Boolean and text types act on the selected variables.
        if (m_variablesShown) {
            const bool selected = m_list2->GetFirstSelectedIndex() >= 0;
            set(VariablesBoolean, true, selected);
            set(VariablesText, true, selected);
        }
    }
    // The same condition under which OnCommand ignores this command; keep the two in step.
    if (m_topic == ObjectKind::OverviewTable || m_mode != 0)
        set(FrequencyVariables, m_actions.contains(FrequencyVariables), false);
    // Needs a selected row, which OnCommand checks again before it forwards the command.
    if (m_topic == ObjectKind::SearchHits)
        set(MarkSearchHits, true, m_list1->GetFirstSelectedIndex() >= 0);
}

// ---------------------------------------------------------------- layout

void ObjectListWindow::LayoutChildren()
{
    // Caption and toolbar have fixed heights: the caption fills y 2 to 21 and the toolbar y 22 to
    // 47. The rest goes to the list, or to preview and list. The std::max calls keep sizes from
    // becoming negative in a very small window.
    const int w = width();
    const int h = height();
    const int inner = std::max(w - 2 * kMargin, 0);
    if (QWidget* caption = findChild<QWidget*>(QStringLiteral("caption")))
        caption->setGeometry(kMargin, 2, inner, 20);
    if (m_toolbar)
        m_toolbar->setGeometry(kMargin, 22, inner, 26);
    if (m_previewShown) {
        m_preview->setGeometry(kMargin, kContentTop, inner, std::max(m_splitter - kContentTop, 0));
        // The list starts kMargin below the splitter and ends kMargin above the window's lower
        // edge, hence two margins are taken from the height. The gap above it is the band that
        // SplitterBand returns.
        const QRect list(kMargin, m_splitter + kMargin, inner, std::max(h - m_splitter - 2 * kMargin, 0));
        m_list1->setGeometry(list);
        m_list2->setGeometry(list);
    } else {
        const QRect list(kMargin, kContentTop, inner, std::max(h - kContentTop - kMargin, 0));
        m_list1->setGeometry(list);
        m_list2->setGeometry(list);
    }
}

// The strip between the preview's lower edge and the list, where the splitter can be grabbed.
// Without a preview the rectangle is empty and contains no point, so the mouse handlers need no
// separate test.
QRect ObjectListWindow::SplitterBand() const
{
    if (!m_previewShown)
        return {};
    return QRect(kMargin, m_splitter, std::max(width() - 2 * kMargin, 0), kMargin);
}

void ObjectListWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void ObjectListWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The caption band in the list's colour.
    QPainter painter(this);
    // The height of 22 is the caption's offset of 2 plus its height of 20, so the colour ends
    // where the toolbar begins.
    painter.fillRect(QRect(0, 0, width(), 22), ToQColor(m_colour));
}

void ObjectListWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && SplitterBand().contains(event->position().toPoint())) {
        m_dragging = true;
        // Remembers the last pointer position, not the splitter's, so that the splitter does not
        // jump when grabbed a few pixels below its edge.
        m_dragY = int(event->position().y());
        return;
    }
    QWidget::mousePressEvent(event);
}

void ObjectListWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        if (!rect().contains(point)) {
            // Leaving the window ends the drag.
            m_dragging = false;
            unsetCursor();
            return;
        }
        // Adds the pointer's movement to the splitter. With the splitter at 200 and the drag begun
        // at y 203, a pointer at y 215 gives 200 + 215 - 203 = 212.
        const int position = m_splitter + point.y() - m_dragY;
        // The splitter position counts from the top of the window.
        if (position > kMinPreview && position < height() - 2 * kMargin) {
            // Splitter and drag position change together or not at all, so their distance stays
            // the same. When the pointer goes past a limit and comes back, the splitter follows
            // again from the same grip. The lower limit matches the one RestoreWindowState
            // accepts.
            m_splitter = position;
            m_dragY = point.y();
            LayoutChildren();
        }
        return;
    }
    if (SplitterBand().contains(point))
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void ObjectListWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ObjectListWindow::leaveEvent(QEvent* event)
{
    m_dragging = false;
    unsetCursor();
    QWidget::leaveEvent(event);
}

bool ObjectListWindow::focusNextPrevChild(bool next)
{
    // Tab moves between the preview and the list, or commits an open editor
    // and moves it on.
    if (ShownList()->HasCellEditor())
        return ShownList()->HandleCommand(SharedCommand::SwitchPane);
    // Topics with a preview are codings and memos, which have no variables, so the object list is
    // the right partner here. With two stops both directions lead to the other one, which is why
    // the direction is not looked at.
    if (m_previewShown) {
        if (m_preview->hasFocus())
            m_list1->setFocus(Qt::TabFocusReason);
        else
            m_preview->setFocus(Qt::TabFocusReason);
        // Tells Qt that the focus has been dealt with, so it does not look for another widget.
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

// ---------------------------------------------------------------- state

void ObjectListWindow::RestoreWindowState()
{
    // Stays in force if there is no profile or the stored text is unusable.
    WindowPlacement placement = DefaultPlacement(m_topic);
    if (!g_program.ProfilePath.isEmpty()) {
        const PrivateProfile profile(g_program.ProfilePath);
        const QString text = profile.GetString(Section(), QStringLiteral("WindowPos"));
        const WindowPlacement stored = WindowPlacement::FromText(text);
        // A stored position needs ten comma-separated parts and a rectangle different from that of
        // an empty placement. A missing entry is an empty text, which splits into one part, so the
        // default is kept.
        if (text.split(u',').size() == 10 && stored.normal != WindowPlacement().normal)
            placement = stored;
        m_splitter = profile.GetInt(Section(), QStringLiteral("SplitterH"), kDefaultSplitter);
        // Replaces positions that would leave the preview no more than its minimum height, the
        // same limit that applies when dragging.
        if (m_splitter <= kMinPreview)
            m_splitter = kDefaultSplitter;
    }
    QRect normal = placement.normal;
    // A position saved on a larger or different screen is fitted into the area available now.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        normal = WindowPlacement::FitToScreen(normal, screen->availableGeometry());
    setGeometry(normal);
    // The geometry is set first so that the window has a normal rectangle to return to when it is
    // no longer maximised.
    if (placement.showCommand == WindowPlacement::Maximised)
        setWindowState(Qt::WindowMaximized);
}

void ObjectListWindow::SaveWindowState()
{
    if (g_program.ProfilePath.isEmpty())
        return;
    WindowPlacement placement;
    placement.showCommand = isMaximized() ? WindowPlacement::Maximised : WindowPlacement::Normal;
    // For a maximised window geometry() would give the maximised size, so the normal rectangle is
    // preferred if Qt knows one.
    placement.normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    PrivateProfile profile(g_program.ProfilePath);
    profile.WriteString(Section(), QStringLiteral("WindowPos"), placement.ToText());
    profile.WriteString(Section(), QStringLiteral("SplitterH"), QString::number(m_splitter));
}

// Everything is saved before the event is accepted, because acceptance leads to the window's
// deletion. An open cell editor is closed first, while its list still exists. The variable list is
// left out if it was never initialised.
void ObjectListWindow::closeEvent(QCloseEvent* event)
{
    BeginWait();
    m_list1->CloseCellEditor(true);
    m_list1->StopMeasuring();
    m_list1->SaveState();
    if (m_hasVariables) {
        m_list2->CloseCellEditor(true);
        m_list2->StopMeasuring();
        m_list2->SaveState();
    }
    SaveWindowState();
    EndWait();
    event->accept();
}

// ---------------------------------------------------------------- hooks of the lists

void ObjectListWindow::ListCountChanged(ObjectListCtrl* list)
{
    // The codings counts depend on the object list alone. Resetting forces a recount even if the
    // total is the same as before, for example after one row has gone and another has come.
    if (list == m_list1)
        m_sourcesRows = -1;
    UpdateCount();
}

void ObjectListWindow::ListSelectionChanged(ObjectListCtrl* list, bool rowSelected)
{
    Q_UNUSED(list);
    Q_UNUSED(rowSelected);
    // The toolbar reads the selections it needs from the lists itself, so neither argument is
    // required.
    UpdateToolbar();
}

bool ObjectListWindow::SearchHitText(qint32 hit, QString& text)
{
    return m_owner && m_owner->WriteSearchHits(hit, text);
}

// A row of the variable list stands for a field of the object list, so an edit there changes the
// column here: its visibility, name, default value or categorial setting. Edits from the object
// list itself are not taken.
CellWrite ObjectListWindow::EditVariable(ObjectListCtrl* list, VariableEdit edit, qint32 fieldId, const QString& text)
{
    if (list != m_list2)
        return CellWrite::NotTaken;
    const int column = m_list1->ColumnOfField(fieldId);
    switch (edit) {
    case VariableEdit::Shown:
        // The text is read as a number: "1" shows the column, while "0" or text that is no number
        // hides it.
        m_list1->ShowFieldColumn(fieldId, text.toInt() != 0);
        return CellWrite::Stored;
    case VariableEdit::Name:
    case VariableEdit::DefaultValue:
    case VariableEdit::Categorial: {
        // The index test must come first, since an unknown field has no column to look up. Columns
        // that are not user fields cannot be changed this way.
        if (column < 0 || !m_list1->Columns().at(column).IsUserField())
            return CellWrite::NotTaken;
        const int mode = edit == VariableEdit::Name ? 0 : edit == VariableEdit::DefaultValue ? 1 : 2;
        return m_list1->RenameField(fieldId, text, mode);
    }
    }
    return CellWrite::NotTaken;
}

// ---------------------------------------------------------------- commands

void ObjectListWindow::ForwardCommand(int id)
{
    if (m_owner)
        m_owner->ListCommand(this, id);
}

// Other topics may go on at once. For search hits the owner's answer to SpinSettings decides, and
// without an owner the answer is no, so the export ends there.
bool ObjectListWindow::ConfirmSearchHits()
{
    if (m_topic != ObjectKind::SearchHits)
        return true;
    return m_owner && m_owner->ListCommand(this, SharedCommand::SpinSettings);
}

void ObjectListWindow::ToggleVariables()
{
    if (!m_hasVariables)
        return;
    // Changed before anything else, because the caption, the count and the toolbar all read this
    // flag.
    m_variablesShown = !m_variablesShown;
    m_list1->setVisible(!m_variablesShown);
    m_list2->setVisible(m_variablesShown);
    if (m_captionTitle)
        m_captionTitle->setText(CaptionTitle());
    UpdateCount();
    UpdateToolbar();
    LayoutChildren();
}

void ObjectListWindow::ChangeVariableTypes(qint32 type)
{
    // The keys for these commands exist in every list window, so the command can arrive while the
    // object list is shown.
    if (!m_variablesShown)
        return;
    QList<qint32> variables;
    m_list2->GetSelection(variables);
    bool changed = false;
    // The |= operator evaluates its right side each time, so every selected field is changed. A
    // short-circuiting || would stop after the first success.
    for (const qint32 fieldId : std::as_const(variables))
        changed |= m_list1->ChangeFieldType(fieldId, type);
    // The variable list shows properties of these fields, so its texts are out of date after a
    // change.
    if (changed)
        m_list2->InvalidateTexts();
    UpdateToolbar();
}

// With the cut, everything up to the first colon is dropped and the rest trimmed: "Codes:
// Interview 1" becomes "Interview 1". A title without a colon is kept whole.
QString ObjectListWindow::ExportTitle(bool cutAtColon) const
{
    QString title = WindowText();
    if (cutAtColon) {
        const qsizetype colon = title.indexOf(u':');
        if (colon >= 0)
            title = title.mid(colon + 1);
        title = title.trimmed();
    }
    return title;
}

// Counts one row beyond the list's own, so 65,535 entries give 65,536, the most an ".xls" sheet
// can hold.
qint64 ObjectListWindow::ExportedRows() const
{
    const ObjectListCtrl* list = ShownList();
    return (list ? list->RowCount() : 0) + 1;
}

void ObjectListWindow::OpenAs(int kind)
{
    if (!ConfirmSearchHits())
        return;
    QString name = ExportTitle(false);
    // The title becomes a file name, and titles may contain characters such as a colon that file
    // names do not allow.
    SanitizeFileName(name);
    const QString folder = QFileInfo(TemporaryPictureFile()).path() + u'/';
    const QString path = kind == ObjectListCtrl::ExportWorkbook
        ? QStringLiteral("%1%2.%3").arg(folder, name, WorkbookExtensionFor(DefaultWorkbookType(), ExportedRows()))
        : QStringLiteral("%1%2.htm").arg(folder, name);
    ShownList()->Export(path, ExportTitle(true), kind, true, true);
}

namespace {

/// The lists whose rich text the owner writes (ListMessage::ExportRtf):
/// the documents as their variable table. Any other list writes a name of
/// that type as the tab text it writes for every type it does not offer.
bool OwnerWritesRtf(qint32 topic)
{
    return topic == ObjectKind::Codings || topic == ObjectKind::Memos || topic == ObjectKind::SearchHits ||
           topic == ObjectKind::Documents;
}

}  // namespace

// Works out the proposed file type, asks for a name and lets the extension of that name decide how
// to write. The type is remembered per topic, and only after a successful export.
void ObjectListWindow::ExportWithDialog()
{
    QString stored;
    if (!g_program.ProfilePath.isEmpty())
        stored = PrivateProfile(g_program.ProfilePath).GetString(Section(), QStringLiteral("ExportFileType"));
    if (stored.isEmpty())
        stored = DefaultWorkbookType();
    // A list longer than an ".xls" sheet is offered as ".xlsx".
    stored = WorkbookExtensionFor(stored, ExportedRows());
    // Decides which workbook pattern stands first in the filter. If the stored type is no
    // workbook, such as "htm", the program's option decides.
    const bool xlsx = stored == u"xlsx" || (stored != u"xls" && DefaultWorkbookType() == u"xlsx");
    const QString excel = LoadString(ListText::FilterExcel)
        + (xlsx ? QStringLiteral(" (*.xlsx *.xls)") : QStringLiteral(" (*.xls *.xlsx)"));
    const QString html = LoadString(ListText::FilterHtml) + QStringLiteral(" (*.htm)");
    const QString rtf = LoadString(ListText::FilterRtf) + QStringLiteral(" (*.rtf)");
    const QString text = LoadString(ListText::FilterText) + QStringLiteral(" (*.txt *.csv)");
    QStringList offered;
    if (m_topic == ObjectKind::SearchHits || m_topic == ObjectKind::Memos)
        offered = {excel, html, rtf};
    else if (m_topic == ObjectKind::Codings)
        offered = {excel, html, rtf, text};
    else
        offered = {excel, html, text};
    // An unknown stored type falls back to the workbook filter.
    const QString first = stored == u"htm" ? html : stored == u"rtf" ? rtf : (stored == u"txt" || stored == u"csv") ? text
                                                                                                                   : excel;
    // Moves the remembered type to the front: for codings with "txt" stored, the order becomes
    // text, workbook, HTML, RTF. A type this topic does not offer leaves the order as it was.
    if (offered.removeAll(first) > 0)
        offered.prepend(first);

    // Asked before the file prompt, so a refusal does not cost the user a choice of name.
    if (!ConfirmSearchHits())
        return;
    QString name = ExportTitle(false);
    SanitizeFileName(name);
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(ListText::ExportTitle);
    prompt.filter = offered.join(QStringLiteral(";;"));
    prompt.path = QDir(g_program.ExportFolder).filePath(name);
    prompt.defaultSuffix = stored;
    const QStringList chosen = PromptForFiles(prompt);
    if (chosen.isEmpty())
        return;   // nothing changes, not even the stored type
    QString path = chosen.first();
    // A name typed without an extension gets the proposed one, so "hits" with "xlsx" becomes
    // "hits.xlsx".
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + stored;
    // The name may have been completed after the prompt closed, so the check gets both the chosen
    // and the final form.
    if (!MayWriteCompletedName(chosen.first(), path))
        return;
    // Lower case lets "LIST.XLS" match the comparisons below.
    const QString extension = QFileInfo(path).suffix().toLower();
    // Kept once the file is written: a refused name is no proposal.
    const auto rememberType = [this, &extension] {
        if (!g_program.ProfilePath.isEmpty())
            PrivateProfile(g_program.ProfilePath).WriteString(Section(), QStringLiteral("ExportFileType"), extension);
    };
    BeginWait();
    // Stays in force for each extension not recognised below, including "rtf" in lists whose rich
    // text the owner does not write.
    int kind = ObjectListCtrl::ExportText;
    bool unicode = true;
    if (extension == u"htm" || extension == u"html") {
        kind = ObjectListCtrl::ExportHtmlPage;
    } else if (extension == u"xls" || extension == u"xlsx") {
        kind = ObjectListCtrl::ExportWorkbook;
    } else if (extension == u"rtf" && OwnerWritesRtf(m_topic)) {
        // The owner writes the RTF file of the listed objects.
        m_list1->CollectItemData(false);
        // The keys are collected just before this call and cleared right after it, whether or not
        // the owner succeeds.
        if (m_owner && m_owner->ListMessage(this, ListMessage::ExportRtf, m_list1->KeyArray(), path))
            rememberType();
        m_list1->ClearIds();
        // This branch returns early and needs its own EndWait to match the BeginWait above.
        EndWait();
        return;
    } else {
        // The question concerns text files alone; workbooks and HTML pages keep the initial true.
        unicode = AskYesNo(LoadString(ListText::AskUnicode), true);
    }
    if (ShownList()->Export(path, ExportTitle(kind == ObjectListCtrl::ExportWorkbook), kind, unicode, false))
        rememberType();
    EndWait();
}

// Returns true for each command it knows, even if the topic or selection leaves nothing to do, and
// false for unknown ids.
bool ObjectListWindow::OnCommand(int id)
{
    using namespace ListCommand;
    using namespace SharedCommand;
    switch (id) {
    case Close:
        ShownList()->CloseCellEditor(true);
        // Queued, because closing deletes the window; the action or list that sent the command can
        // finish first.
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        return true;
    case Help:
        if (const int topic = HelpTopicOf(m_topic, m_variablesShown, m_mode))
            ShowHelpTopic(int(HelpKind::Program), topic);
        else if (m_topic == ObjectKind::WordFrequencies || m_topic == ObjectKind::OverviewTable)
            ShowHelpTopic(int(HelpKind::Dictionary), m_topic == ObjectKind::WordFrequencies ? 3002 : 3007);
        return true;
    case OpenInExcel: OpenAs(ObjectListCtrl::ExportWorkbook); return true;
    case OpenAsHtml: OpenAs(ObjectListCtrl::ExportHtmlPage); return true;
    case Export: ExportWithDialog(); return true;
    case CodeSelection: {
        // Ctrl+Q is registered in every list window, so the other topics must be turned away here.
        if (m_topic != ObjectKind::SearchHits && m_topic != ObjectKind::Codings)
            return true;
        QList<qint32> keys;
        m_list1->GetSelection(keys);
        if (m_owner)
            m_owner->ListMessage(this,
                                 m_topic == ObjectKind::SearchHits ? ListMessage::CodeHitsWithQuickCode
                                                                : ListMessage::CodeSelectedSegments,
                                 keys, QString());
        return true;
    }
    case ButtonCommand:
        // Of the listed topics only the search hits have such a command; elsewhere the key has no
        // effect.
        if (m_buttonCommand != 0)
            ForwardCommand(m_buttonCommand);
        return true;
    // The qualifier is needed because inside this class the plain name means the method
    // ToggleVariables.
    case ListCommand::ToggleVariables: ToggleVariables(); return true;
    case VariablesBoolean: ChangeVariableTypes(FieldType::Boolean); return true;
    case VariablesText: ChangeVariableTypes(FieldType::ShortText); return true;
    case FrequencyVariables:
        if (m_mode == 0 && m_topic != ObjectKind::OverviewTable)
            ForwardCommand(id);
        return true;
    case OverviewHits:
        if (m_topic == ObjectKind::OverviewTable)
            ForwardCommand(id);
        return true;
    case MarkSearchHits:
        if (m_topic == ObjectKind::SearchHits && m_list1->GetFirstSelectedIndex() >= 0)
            ForwardCommand(id);
        return true;
    case Hidden23001:
        if (m_topic == ObjectKind::Memos)
            ForwardCommand(NewFreeMemo);
        return true;
    case Enter:
    case SharedCommand::Escape:
        // Goes to the list that is active rather than the one shown; if neither is active, the
        // command still counts as handled.
        if (m_list1->IsActive())
            m_list1->HandleCommand(id);
        else if (m_list2->IsActive())
            m_list2->HandleCommand(id);
        return true;
    // Takes the same path as the Tab key, including the handling of an open cell editor.
    case SwitchPane: focusNextPrevChild(true); return true;
    case Copy:
        // The preview is a text control of its own, so the focus decides whether its text or the
        // list's rows are copied.
        if (m_preview->hasFocus())
            m_preview->copy();
        else
            ShownList()->HandleCommand(Copy);
        return true;
    case SelectAll:
        BeginWait();
        if (m_preview->hasFocus())
            m_preview->selectAll();
        else
            ShownList()->SelectAllRows();
        EndWait();
        // Selecting all rows can enable commands that need a selection.
        UpdateToolbar();
        return true;
    case SharedCommand::Delete:
    case NewVariable:
    case DeleteVariable:
        return true;
    default:
        return false;
    }
}
