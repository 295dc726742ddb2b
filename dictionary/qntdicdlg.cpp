/*
 * Runs the modeless dictionary window: the categories, as a tree or a list, beside the entries of
 * one category, with commands to edit, read, save and export them. Create must follow the
 * constructor, which makes no controls. Commands change m_document, and additions are announced
 * through its registry, where m_treeMember hands them on to the tree; display texts are requested
 * from the owner. Both category panes exist side by side, and m_treeMode decides which one is
 * visible and supplies the selection. Closing ends a running rename, stores the settings and
 * writes the dictionary back to its file.
 */
#include "dictionary/qntdicdlg.h"

#include "dictionary/categoryexport.h"
#include "dictionary/cattreectrl.h"
#include "dictionary/dictionaryids.h"
#include "document/documentids.h"
#include "document/dictionaryrole.h"
#include "document/listnotifyinfo.h"
#include "document/objectlistregistry.h"
#include "foundation/dragobject.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"
#include "ui/commandtoolbar.h"
#include "ui/redit4list.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>

#include <functional>

namespace {

constexpr int kMargin = 8;
constexpr int kLabelTop = 29;
constexpr int kLabelHeight = 20;
// Equals kLabelTop plus kLabelHeight (29 + 20), so the panes start right below the labels; the
// three change together.
constexpr int kPaneTop = 49;
// Serves both as the gap between the panes and as the mouse target for dragging the splitter.
constexpr int kSplitterBand = 12;
/// Header colours of the two lists (COLORREF).
constexpr COLORREF kCategoryColour = 0x00FFDCDC;   // RGB(220, 220, 255)
// A COLORREF keeps red in its lowest byte, so the hex digits read blue, green, red.
constexpr COLORREF kEntryColour = 0x00D2D2FF;      // RGB(255, 210, 210)

struct CommandRow {
    int id;
    const char* shortcut;
};

/// The tool bar's buttons in order (0 = separator) with their shortcuts.
const CommandRow kToolBar[] = {
    {DictCommand::ToggleTree, "Ctrl+T"},
    {0, nullptr},
    {DictCommand::NewCategory, "Ctrl+Shift+N"},
    {DictCommand::DeleteCategory, nullptr},
    {0, nullptr},
    {DictCommand::NewEntry, "Ctrl+N"},
    {DictCommand::DeleteEntries, nullptr},
    {0, nullptr},
    {DictCommand::OpenDictionary, "Ctrl+O"},
    {DictCommand::MergeDictionary, "Ctrl+I"},
    {DictCommand::SaveDictionary, "Ctrl+S"},
    {DictCommand::ExportText, "Ctrl+E"},
    {0, nullptr},
    {DictCommand::DeleteAllCategories, "Ctrl+Alt+N"},
    {0, nullptr},
    {SharedCommand::Help, nullptr},
    {SharedCommand::Close, nullptr},
};

// The file pattern is added here, so the text in the language table holds only the description.
QString DictionaryFilter()
{
    return LoadString(DictText::DictionaryFilter) + QStringLiteral(" (*.kvd)");
}

}  // namespace

// ---- The tree's registry member ---------------------------------------------

void DictPaneMember::SetTree(CCatTreeCtrl* tree)
{
    m_tree = tree;
}

bool DictPaneMember::IsShown(qint32 topic, qint32 id)
{
    return m_tree && topic == ObjectKind::DictionaryCategories && m_tree->Contains(id);
}

// The announced parent is ignored and the document is asked per id, since one batch can hold
// categories of several levels while the announcement names a single parent.
bool DictPaneMember::OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32 parentTopic, qint32 parentId)
{
    Q_UNUSED(parentTopic);
    Q_UNUSED(parentId);
    if (!m_tree || topic != ObjectKind::DictionaryCategories)
        return false;
    m_tree->setUpdatesEnabled(false);
    for (const quint32 id : ids) {
        const qint32 parent = m_document ? m_document->GetCategoryParent(qint32(id)) : 0;
        OnObjectAdded(topic, qint32(id), -1, ObjectKind::DictionaryCategories, parent, false);
    }
    m_tree->setUpdatesEnabled(true);
    return true;
}

void DictPaneMember::ResetContent()
{
    if (m_tree)
        m_tree->ResetCategories();
}

// Other topics answer true although nothing is inserted; false means there is no tree or the
// insertion failed. The select flag only decides whether the parent is expanded; selecting is the
// work of SelectObject.
bool DictPaneMember::OnObjectAdded(qint32 topic, qint32 id, qint32 after, qint32 parentTopic, qint32 parentId,
                                   bool select)
{
    Q_UNUSED(parentTopic);
    if (!m_tree)
        return false;
    if (topic != ObjectKind::DictionaryCategories)
        return true;
    return m_tree->InsertCategory(id, parentId, after, select) != nullptr;
}

bool DictPaneMember::BeginEditLabel(qint32 topic, qint32 id)
{
    return m_tree && topic == ObjectKind::DictionaryCategories && m_tree->BeginRename(id);
}

void DictPaneMember::OnObjectDeleted(qint32 topic, qint32 id)
{
    if (m_tree && topic == ObjectKind::DictionaryCategories)
        m_tree->RemoveCategory(id);
}

void DictPaneMember::OnObjectChanged(qint32 topic, qint32 id)
{
    if (m_tree && topic == ObjectKind::DictionaryCategories)
        m_tree->RefreshCategory(id);
}

void DictPaneMember::SelectObject(qint32 topic, qint32 id, qint32 flag)
{
    Q_UNUSED(flag);
    if (m_tree && topic == ObjectKind::DictionaryCategories)
        m_tree->SelectCategory(id);
}

// ---- The window ---------------------------------------------------------------

CQntDicDlg::CQntDicDlg(RequestOwner* owner, DictionaryRole* document, QWidget* parent)
    : CResizableDlgBase(DictText::WindowTitle, parent), m_owner(owner), m_document(document)
{
    // Closing deletes the window, so it has to live on the heap, and a pointer to it is invalid
    // once the close is done.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setObjectName(QStringLiteral("dictionaryWindow"));
    m_strSection = QString::fromLatin1(DictProfile::Section);
    resize(640, 420);
}

CQntDicDlg::~CQntDicDlg()
{
    // The listeners must stop before the controls they point at go.
    m_categoryListener.SetHost(nullptr);
    m_entryListener.SetHost(nullptr);
    m_treeMember.SetTree(nullptr);
    // WriteBack may have left the registry already while closing, so on that path LeaveRegistry
    // runs a second time here.
    m_categoryListener.LeaveRegistry();
    m_entryListener.LeaveRegistry();
    m_treeMember.LeaveRegistry();
}

QList<CPaneWnd*> CQntDicDlg::Listeners()
{
    return {&m_categoryListener, &m_entryListener, &m_treeMember};
}

// The order matters: the tree member needs its tree and document before FillTree inserts through
// it, the listeners need their lists, and the settings must be read before the visible pane and
// the splitter position are set.
void CQntDicDlg::Create()
{
    BuildToolBar();
    m_categoryLabel = new QLabel(this);
    m_entryLabel = new QLabel(this);
    m_categoryLabel->setText(u' ' + LoadString(DictText::CategoriesLabel));
    m_entryLabel->setText(u' ' + LoadString(DictText::EntriesLabel));

    m_tree = new CCatTreeCtrl(this, m_owner, this);
    m_treeMember.SetTree(m_tree);
    m_treeMember.SetDocument(m_document);

    // The owner is asked for the fields of both lists before they are initialised. Without an
    // owner the field lists are passed on as they were constructed.
    FieldIdsNotifyInfo categoryFields, entryFields;
    categoryFields.topic = ObjectKind::DictionaryCategories;
    entryFields.topic = ObjectKind::DictionaryEntries;
    if (m_owner) {
        m_owner->Request(categoryFields);
        m_owner->Request(entryFields);
    }
    m_categories = new ObjectListCtrl(m_owner, DictControl::Categories, this);
    m_categories->setObjectName(QStringLiteral("categoryList"));
    m_categories->Init(ObjectKind::DictionaryCategories, 0, 0, categoryFields.ids,
                       m_document ? m_document->GetDictionaryCategories() : QList<qint32>());
    m_categories->SetProfileSection(QString::fromLatin1(DictProfile::Section) + QStringLiteral("_Categories"));
    m_categories->RestoreState(true);
    m_categories->Setup(kCategoryColour, false);
    m_categories->SetListParent(this);
    m_entries = new ObjectListCtrl(m_owner, DictControl::Entries, this);
    m_entries->setObjectName(QStringLiteral("entryList"));
    m_entries->Init(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, 0, entryFields.ids, {});
    m_entries->SetProfileSection(QString::fromLatin1(DictProfile::Section) + QStringLiteral("_Entries"));
    m_entries->RestoreState(true);
    m_entries->Setup(kEntryColour, false);
    m_entries->SetListParent(this);
    for (ObjectListCtrl* list : {m_categories, m_entries}) {
        // Names and words are renamed in place: double click or F2.
        list->SetEditing(true, false);
        list->setFrameShape(QFrame::Box);
        list->setAcceptDrops(true);
        list->viewport()->setAcceptDrops(true);
        // Drag and drop events of an item view arrive at its viewport, so the filter sits there
        // and eventFilter compares against the viewports.
        list->viewport()->installEventFilter(this);
    }
    m_categoryListener.SetHost(m_categories);
    m_entryListener.SetHost(m_entries);

    ReadSettings();
    m_tree->setVisible(m_treeMode);
    m_categories->setVisible(!m_treeMode);
    // Painting is held back so that the insertions show as one repaint.
    m_tree->setUpdatesEnabled(false);
    FillTree(0);
    m_tree->setUpdatesEnabled(true);
    UpdateTitle();
    LayoutChildren();
    UpdateCommands();
}

void CQntDicDlg::BuildToolBar()
{
    m_toolbar = new CommandToolBar(QString(), this);
    m_toolbar->setObjectName(QStringLiteral("QntDicBar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const CommandRow& row : kToolBar) {
        if (row.id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        auto* action = new QAction(LoadString(row.id), this);
        action->setData(row.id);
        action->setCheckable(row.id == DictCommand::ToggleTree);
        if (row.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText));
            // This context only works for widgets the action was added to, which is why the action
            // goes to the window as well as to the tool bar.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(action, &QAction::triggered, this, [this, id = row.id] { OnCommand(id); });
        m_toolbar->addAction(action);
        addAction(action);
        // UpdateCommands looks the actions up by command id to enable or check them.
        m_actions.insert(row.id, action);
    }
    // Delete and F2 have no button, so their actions belong to the window alone. What Delete
    // removes is decided in OnCommand by the focus.
    auto* remove = new QAction(this);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QAction::triggered, this, [this] { OnCommand(SharedCommand::Delete); });
    addAction(remove);
    auto* rename = new QAction(this);
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(rename, &QAction::triggered, this, [this] { RenameSelected(); });
    addAction(rename);
}

// The focused pane decides what is renamed; with the focus elsewhere, as in an open editor,
// nothing happens.
void CQntDicDlg::RenameSelected()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_tree) {
        m_tree->BeginRename(m_tree->SelectedId());
        return;
    }
    ObjectListCtrl* list = focus == m_categories ? m_categories : focus == m_entries ? m_entries : nullptr;
    if (!list)
        return;
    const int row = list->GetFirstSelectedIndex();
    // The column is looked up by field, so its position in the list does not matter; a negative
    // answer ends the rename.
    const int column = list->ColumnOfField(list == m_entries ? qint32(EntryField::Text) : qint32(CategoryField::Name));
    if (row >= 0 && column >= 0)
        list->BeginCellEdit(row, column);
}

void CQntDicDlg::ReadSettings()
{
    const PrivateProfile profile(g_program.ProfilePath);
    const QString section = QString::fromLatin1(DictProfile::Section);
    m_defaultPath = profile.GetString(section, QString::fromLatin1(DictProfile::DefaultPath));
    // Without a stored value the window starts with the tree.
    m_treeMode = profile.GetInt(section, QString::fromLatin1(DictProfile::TreeView), 1) != 0;
    // A splitter of 0 means that no position was chosen, and the layout then takes two fifths of
    // the width.
    m_splitter = std::max(0, profile.GetInt(section, QString::fromLatin1(DictProfile::SepWidth), 0));
}

void CQntDicDlg::WriteSettings() const
{
    // Without a profile path there is nowhere to write, and the settings last only as long as the
    // window.
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    const QString section = QString::fromLatin1(DictProfile::Section);
    profile.WriteString(section, QString::fromLatin1(DictProfile::DefaultPath), m_defaultPath);
    profile.WriteInt(section, QString::fromLatin1(DictProfile::TreeView), m_treeMode ? 1 : 0);
    profile.WriteInt(section, QString::fromLatin1(DictProfile::SepWidth), m_splitter);
}

// Works in two passes. With 1 under 0, 2 under 1 and 3 under a missing 9, the first pass places 1
// and then 2 below it, and the second places 3 beside the root.
void CQntDicDlg::FillTree(qint32 parent)
{
    if (!m_document)
        return;
    const QList<qint32> categories = m_document->GetDictionaryCategories();
    // Children by parent, in key order, gathered once.
    QHash<qint32, QList<qint32>> children;
    for (const qint32 category : categories)
        children[m_document->GetCategoryParent(category)].append(category);
    // Places a category before descending into it, so a child finds its parent's item in the tree.
    // Reading with value() gives an empty list for a leaf and leaves the hash unchanged during the
    // recursion.
    const std::function<void(qint32)> fill = [&](qint32 id) {
        for (const qint32 child : children.value(id)) {
            // A damaged parent chain may lead back to a placed category.
            if (m_tree->Contains(child))
                continue;
            m_treeMember.OnObjectAdded(ObjectKind::DictionaryCategories, child, -1, ObjectKind::DictionaryCategories,
                                       id, false);
            fill(child);
        }
    };
    fill(parent);
    // Categories whose parent is not there stand beside the root.
    for (const qint32 category : categories)
        if (!m_tree->Contains(category)) {
            // A loop in the parent chain also ends up here. If 4 and 5 name each other as parent,
            // 4 is placed at the top level, 5 goes below it, and the descent from 5 skips 4
            // because it is already placed.
            m_tree->InsertCategory(category, m_document->GetCategoryParent(category), -1, false);
            fill(category);
        }
}

void CQntDicDlg::UpdateTitle()
{
    const QString file = m_document ? m_document->GetDictionaryFile() : QString();
    setWindowTitle(LoadString(DictText::WindowTitle) + QStringLiteral(": ") + file);
}

void CQntDicDlg::LayoutChildren()
{
    // Resize events can arrive before Create has made the controls.
    if (!m_tree)
        return;
    const int width = this->width();
    const int height = this->height();
    if (m_toolbar)
        m_toolbar->setGeometry(0, 0, width, kLabelTop - 2);
    // At a width of 640 and no chosen splitter, position is 256. The left pane covers 8 to 262,
    // the entries start at 268 and are 363 wide, which leaves 9 pixels at the right edge.
    const int position = m_splitter > 0 ? m_splitter : width * 2 / 5;
    const int paneHeight = std::max(0, height - kPaneTop - kMargin);
    m_categoryLabel->setGeometry(kMargin, kLabelTop, std::max(0, position - 2), kLabelHeight);
    m_entryLabel->setGeometry(position + kSplitterBand, kLabelTop, std::max(0, width - position - 21), kLabelHeight);
    const QRect left(kMargin, kPaneTop, std::max(0, position - 2), paneHeight);
    // Tree and list share one rectangle, so switching between them needs no new layout.
    m_tree->setGeometry(left);
    m_categories->setGeometry(left);
    m_entries->setGeometry(position + kSplitterBand, kPaneTop, std::max(0, width - position - 21), paneHeight);
}

void CQntDicDlg::resizeEvent(QResizeEvent* event)
{
    CResizableDlgBase::resizeEvent(event);
    LayoutChildren();
}

void CQntDicDlg::mousePressEvent(QMouseEvent* event)
{
    // Must match the position worked out in LayoutChildren, or the band that reacts to the mouse
    // drifts away from the visible gap.
    const int position = m_splitter > 0 ? m_splitter : width() * 2 / 5;
    const int x = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && x >= position && x < position + kSplitterBand) {
        m_dragging = true;
        return;
    }
    CResizableDlgBase::mousePressEvent(event);
}

void CQntDicDlg::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const int position = m_splitter > 0 ? m_splitter : width() * 2 / 5;
    // The resize cursor stays for the whole drag, even when the mouse has run out of the band.
    setCursor(m_dragging || (x >= position && x < position + kSplitterBand) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (!m_dragging)
        return;
    m_splitter = std::max(0, x - kMargin);
    LayoutChildren();
}

void CQntDicDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        m_splitter = std::max(0, int(event->position().x()));
        LayoutChildren();
        return;
    }
    CResizableDlgBase::mouseReleaseEvent(event);
}

// Only visibility and focus change, as both panes hold the categories all the time. They keep
// separate selections, so GetSelectedId may answer another category after the switch.
void CQntDicDlg::SetTreeMode(bool tree)
{
    m_treeMode = tree;
    m_tree->setVisible(tree);
    m_categories->setVisible(!tree);
    // The focus moves after the pane is shown, because a hidden widget cannot take it.
    if (tree)
        m_tree->setFocus();
    else
        m_categories->setFocus();
    UpdateCommands();
}

// Answers 0 for the root, for no selection and before Create, so callers test for a value above 0.
qint32 CQntDicDlg::GetSelectedId() const
{
    if (!m_tree)
        return 0;
    if (m_treeMode)
        return m_tree->SelectedId();
    const qint32 selected = m_categories->GetSelectedItemData();
    return selected > 0 ? selected : 0;
}

// Showing the same category again does not refill the list, which keeps its rows and selection.
// Category 0 empties it.
void CQntDicDlg::ShowCategory(qint32 category)
{
    if (!m_entries)
        return;
    if (category != m_shownCategory) {
        m_shownCategory = category;
        m_entries->Fill(ObjectKind::DictionaryCategories, category,
                        category > 0 && m_document ? m_document->GetCategoryEntries(category) : QList<qint32>());
    }
    UpdateCommands();
}

void CQntDicDlg::RefreshEntries(qint32 entry)
{
    Q_UNUSED(entry);
    UpdateCommands();
}

void CQntDicDlg::UpdateCommands()
{
    // Selection changes can come in while Create is still building the window, before the lists
    // exist.
    if (m_actions.isEmpty() || !m_entries)
        return;
    const bool category = GetSelectedId() > 0;
    QList<qint32> entries;
    m_entries->GetSelection(entries);
    // value() gives null for an id that is not in the map, so the four commands used here have to
    // stay in kToolBar.
    m_actions.value(DictCommand::DeleteCategory)->setEnabled(category);
    m_actions.value(DictCommand::NewEntry)->setEnabled(category && m_shownCategory > 0);
    m_actions.value(DictCommand::DeleteEntries)->setEnabled(!entries.isEmpty());
    m_actions.value(DictCommand::ToggleTree)->setChecked(m_treeMode);
}

void CQntDicDlg::ListSelectionChanged(ObjectListCtrl* list, bool rowSelected)
{
    Q_UNUSED(list);
    Q_UNUSED(rowSelected);
    UpdateCommands();
}

// False means that the id is not a command of this window. Handled commands refresh the buttons
// afterwards, as they may have changed the selection.
bool CQntDicDlg::OnCommand(int id)
{
    switch (id) {
    case DictCommand::ToggleTree: SetTreeMode(!m_treeMode); break;
    case DictCommand::NewCategory: NewCategory(); break;
    case DictCommand::NewEntry: NewEntry(); break;
    case DictCommand::DeleteCategory: DeleteCategory(); break;
    case DictCommand::DeleteEntries: DeleteEntries(); break;
    case DictCommand::DeleteAllCategories: DeleteAll(); break;
    case DictCommand::OpenDictionary: ReadFile(true); break;
    case DictCommand::MergeDictionary: ReadFile(false); break;
    case DictCommand::SaveDictionary: SaveFile(); break;
    case DictCommand::ExportText: ExportText(); break;
    case SharedCommand::Help: ShowHelpTopic(int(HelpKind::Dictionary), kDictionaryHelpTopic); break;
    // The close is queued so that the action's handler and the refresh below finish first; closing
    // deletes the window.
    case SharedCommand::Close: QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); break;
    case SharedCommand::Delete: {
        QWidget* focus = QApplication::focusWidget();
        const bool inCategories = focus == m_tree || focus == m_categories;
        // A category is deleted only with the focus in a category pane and a category selected. In
        // other cases the command goes to the selected entries.
        if (inCategories && GetSelectedId() > 0)
            DeleteCategory();
        else if (m_entries->GetSelectedItemData() > 0)
            DeleteEntries();
        break;
    }
    case SharedCommand::SwitchPane:
        // From any place but the entry list the focus goes to the entries; from there it goes back
        // to the visible category pane.
        if (QApplication::focusWidget() == m_entries)
            (m_treeMode ? static_cast<QWidget*>(m_tree) : m_categories)->setFocus(Qt::TabFocusReason);
        else
            m_entries->setFocus(Qt::TabFocusReason);
        break;
    default: return false;
    }
    UpdateCommands();
    return true;
}

bool CQntDicDlg::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab switch between the category pane and the entries.
    if (m_tree && m_tree->ActiveEditor())
        return CResizableDlgBase::focusNextPrevChild(next);
    OnCommand(SharedCommand::SwitchPane);
    // Answering true tells Qt that the focus has been dealt with, so it does not look for another
    // widget.
    return true;
}

void CQntDicDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc belong to the active list (a dialog would close).
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int command = event->key() == Qt::Key_Escape ? SharedCommand::Escape : SharedCommand::Enter;
        for (ObjectListCtrl* list : {m_categories, m_entries})
            if (list && list->hasFocus()) {
                list->HandleCommand(command);
                return;
            }
        // With neither list focused, Enter moves the focus through focusNextPrevChild and so
        // switches panes; Escape is swallowed.
        if (command == SharedCommand::Enter)
            focusNextChild();
        return;
    }
    CResizableDlgBase::keyPressEvent(event);
}

void CQntDicDlg::NewCategory()
{
    if (!m_document)
        return;
    // In list mode a new category goes to the top, since the list shows no levels.
    const qint32 parent = m_treeMode ? m_tree->SelectedId() : 0;
    const qint32 id = m_document->AddDictionaryCategory(parent, DictText::NewCategoryName);
    if (!id)
        return;
    ObjectListRegistry& registry = m_document->GetRegistry();
    // The 0 for the sibling puts the new item first below its parent, and true expands the parent
    // so that the item can be seen. The parent is read back from the document, which has the last
    // word on where the category went.
    registry.NotifyAdded(ObjectKind::DictionaryCategories, id, 0, ObjectKind::DictionaryCategories,
                         m_document->GetCategoryParent(id), true);
    // Only the tree is selected and put into rename mode from here.
    if (!m_treeMode)
        return;
    registry.SelectObject(ObjectKind::DictionaryCategories, id, 0);
    registry.BeginEditLabel(ObjectKind::DictionaryCategories, id);
}

void CQntDicDlg::NewEntry()
{
    const qint32 category = GetSelectedId();
    if (!m_document || category <= 0)
        return;
    // The list must show this category before the new entry is announced, as the entry belongs to
    // its rows. The selected category may differ from the one shown.
    ShowCategory(category);
    const qint32 id = m_document->AddDictionaryEntry(category, DictText::NewEntryWord);
    if (id)
        m_document->GetRegistry().NotifyAdded(ObjectKind::DictionaryEntries, id, 0, ObjectKind::DictionaryCategories,
                                              category, true);
}

void CQntDicDlg::DeleteCategory()
{
    const qint32 category = GetSelectedId();
    if (!m_document || category <= 0 || !AskYesNo(LoadString(DictText::DeleteCategoryQuestion)))
        return;
    // Emptied before the deletion, so that the entry list does not go on showing a category that
    // is about to vanish.
    if (category == m_shownCategory)
        ShowCategory(0);
    // What could not be deleted stays in the window.
    static_cast<void>(m_document->DeleteItem(ObjectKind::DictionaryCategories, category));
}

void CQntDicDlg::DeleteEntries()
{
    // The selection is copied before the first deletion, because it can change as rows disappear.
    QList<qint32> entries;
    m_entries->GetSelection(entries);
    if (!m_document || entries.isEmpty() || !AskYesNo(LoadString(DictText::DeleteEntriesQuestion)))
        return;
    // What could not be deleted stays in the window.
    for (const qint32 entry : std::as_const(entries))
        static_cast<void>(m_document->DeleteItem(ObjectKind::DictionaryEntries, entry));
}

void CQntDicDlg::DeleteAll()
{
    if (!m_document || !AskYesNo(LoadString(DictText::DeleteAllQuestion)))
        return;
    // No category remains to be shown after this, so the entry list is emptied first.
    ShowCategory(0);
    m_document->DeleteAllCategories();
}

// An empty answer means that the user cancelled, and the remembered folder then stays. Choosing
// /a/b/x.kvd remembers /a/b as the start of the next prompt.
QString CQntDicDlg::PromptFile(bool save, int titleId, const QString& filter, const QString& suffix)
{
    FilePrompt prompt;
    prompt.kind = save ? FilePromptKind::SaveFile : FilePromptKind::OpenFile;
    prompt.title = LoadString(titleId);
    prompt.filter = filter;
    prompt.path = m_defaultPath;
    prompt.defaultSuffix = suffix;
    const QStringList files = PromptForFiles(prompt);
    if (files.isEmpty() || files.first().isEmpty())
        return {};
    m_defaultPath = QFileInfo(files.first()).absolutePath();
    return files.first();
}

void CQntDicDlg::AnnounceCategories(const QList<qint32>& categories)
{
    if (categories.isEmpty())
        return;
    QList<quint32> ids;
    ids.reserve(categories.size());
    for (const qint32 id : categories)
        ids.append(quint32(id));
    // The parent 0 is only a placeholder for the batch; the tree member asks the document for the
    // real parents.
    m_document->GetRegistry().NotifyAddedMany(ObjectKind::DictionaryCategories, ids, ObjectKind::DictionaryCategories,
                                              0);
}

// Replacing opens a dictionary in place of the current one; otherwise the file is merged into it.
// The two paths fill the same category list and read outcome, so announcing and reporting are
// shared.
void CQntDicDlg::ReadFile(bool replace)
{
    if (!m_document)
        return;
    const QString path = PromptFile(false, DictText::OpenPrompt, DictionaryFilter(), QStringLiteral("kvd"));
    if (path.isEmpty())
        return;
    QList<qint32> categories;
    BeginWait();
    DictionaryRole::DictionaryRead read = DictionaryRole::DictionaryRead::Read;
    if (replace) {
        // The entries shown belong to the dictionary that is about to be replaced.
        ShowCategory(0);
        read = m_document->ReplaceDictionary(path, &categories);
    } else {
        // The outcome is in read.
        static_cast<void>(m_document->ImportTextFile(path, &categories, &read));
    }
    // Announced whatever the outcome, so that categories taken in before a read stopped appear in
    // the window too.
    AnnounceCategories(categories);
    EndWait();
    if (read != DictionaryRole::DictionaryRead::Read) {
        int text = DictText::NoDictionary;
        switch (read) {
        case DictionaryRole::DictionaryRead::NotOpened: text = DictText::CannotOpen; break;
        case DictionaryRole::DictionaryRead::EndsEarly: text = DictText::EndsEarly; break;
        case DictionaryRole::DictionaryRead::TooManyCategories: text = DictText::TooManyCategories; break;
        default: break;
        }
        ShowMessage(LoadString(text).arg(QDir::toNativeSeparators(path)), MessageKind::Warning);
        // Some outcomes bring a warning and still count as read; those go on to take over the file
        // name.
        if (!DictionaryRole::WasRead(read))
            return;
    }
    // A merge keeps the current file, so later saving at close does not go to the merged one.
    if (replace) {
        m_document->SetDictionaryFile(path);
        UpdateTitle();
    }
}

void CQntDicDlg::SaveFile()
{
    if (!m_document)
        return;
    const QString path = PromptFile(true, DictText::SavePrompt, DictionaryFilter(), QStringLiteral("kvd"));
    if (path.isEmpty())
        return;
    BeginWait();
    // The tree supplies the order, parents before their children, even while the list is the
    // visible pane.
    const bool written = m_document->ExportTabbedList(path, m_tree->PreorderIds());
    EndWait();
    if (!written) {
        ShowMessage(LoadString(DictText::NotWritten).arg(QDir::toNativeSeparators(path)), MessageKind::Error);
        return;
    }
    // The new file name is taken over only after a successful write; a failed one leaves the
    // dictionary with its former file.
    m_document->SetDictionaryFile(path);
    UpdateTitle();
}

// Asks for the name alone: the mask limits the request, and the owner fills info in place. An
// unhandled request gives an empty text. It serves entries as well as categories, though it names
// the tree as the control.
QString CQntDicDlg::DisplayText(qint32 topic, qint32 id) const
{
    if (!m_owner)
        return {};
    ListNotifyInfo info;
    info.topic = topic;
    info.itemId = id;
    info.mask = ListNotifyMask::Name;
    info.query = true;
    SendRequest(m_owner, this, DictControl::Tree, info);
    return info.handled ? info.name : QString();
}

void CQntDicDlg::ExportText()
{
    if (!m_document)
        return;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(ListText::ExportTitle);
    prompt.filter = LoadString(DictText::TextFilter) + QStringLiteral(" (*.txt)");
    prompt.path = QDir(m_defaultPath).filePath(LoadString(DictText::DictionaryFilter) + QStringLiteral(".txt"));
    prompt.defaultSuffix = QStringLiteral("txt");
    const QStringList files = PromptForFiles(prompt);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    QList<CategoryExportItem> items;
    for (const qint32 id : m_tree->PreorderIds()) {
        CategoryExportItem item;
        item.id = id;
        // The parent comes from the tree and not from the document, so the export has the
        // structure the tree shows. ItemOf finds an item here because the ids were just read from
        // the same tree.
        item.parent = CCatTreeCtrl::IdOf(m_tree->ItemOf(id)->parent());
        item.name = DisplayText(ObjectKind::DictionaryCategories, id);
        for (const qint32 entry : m_document->GetCategoryEntries(id))
            item.words.append(DisplayText(ObjectKind::DictionaryEntries, entry));
        items.append(item);
    }
    QString error;
    // The message takes two arguments, the path and then the reason the writer gave.
    if (!WriteUtf16TextFile(files.first(), BuildCategoryExportText(items), &error))
        ShowMessage(LoadString(DictText::ExportFailed).arg(QDir::toNativeSeparators(files.first()), error),
                    MessageKind::Error);
}

void CQntDicDlg::MoveEntries(const QList<qint32>& entries, qint32 category)
{
    if (m_document && category > 0)
        m_document->MoveDictionaryEntries(entries, category);
    // Moved entries may have left the list and its selection, so the buttons are refreshed.
    UpdateCommands();
}

// Serves hovering and dropping with the same checks: with perform false it only answers the
// action, so the cursor promises what the drop will do.
Qt::DropAction CQntDicDlg::ListDrop(ObjectListCtrl* list, const QMimeData* data, const QPoint& point, bool perform)
{
    CDragObject payload;
    const QString identity = m_owner ? m_owner->ProjectIdentity() : QString();
    // Refuses data that was not accepted for this project's identity, and a payload without ids.
    if (!m_document || CDragObject::ReadMimeData(data, identity, payload) != CDragObject::ReadResult::Accepted ||
        payload.m_ids.isEmpty())
        return Qt::IgnoreAction;
    if (list == m_entries && payload.m_kind == ObjectKind::WordFrequencies) {
        // The category shown in the entry list comes first; the selected one stands in when none
        // is shown.
        const qint32 category = m_shownCategory > 0 ? m_shownCategory : GetSelectedId();
        if (category <= 0)
            return Qt::IgnoreAction;
        if (perform) {
            BeginWait();
            m_document->AddWordRowsToCategory(category, payload.m_ids);
            EndWait();
            UpdateCommands();
        }
        // A copy, because the word rows stay in the table they were dragged from.
        return Qt::CopyAction;
    }
    if (list == m_categories && payload.m_kind == ObjectKind::DictionaryEntries) {
        const QModelIndex index = m_categories->indexAt(point);
        // A point below the last row has no index and gives 0, which is refused like the
        // placeholder row.
        const qint32 category = index.isValid() ? m_categories->KeyAt(index.row()) : 0;
        if (category <= 0 || category == ObjectListCtrl::kPlaceholderKey)
            return Qt::IgnoreAction;
        if (perform)
            MoveEntries(payload.m_ids, category);
        return Qt::MoveAction;
    }
    return Qt::IgnoreAction;
}

bool CQntDicDlg::eventFilter(QObject* watched, QEvent* event)
{
    ObjectListCtrl* list = nullptr;
    if (m_entries && watched == m_entries->viewport())
        list = m_entries;
    else if (m_categories && watched == m_categories->viewport())
        list = m_categories;
    if (!list)
        return CResizableDlgBase::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast fits both cases, as a drag enter event derives from the move event.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const Qt::DropAction action = ListDrop(list, drag->mimeData(), drag->position().toPoint(), false);
        if (action == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            // The action may differ from the one Qt proposes, so it is set explicitly before
            // accepting.
            drag->setDropAction(action);
            drag->accept();
        }
        // Returning true keeps the list from handling the event itself and overruling the answer.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const Qt::DropAction action = ListDrop(list, drop->mimeData(), drop->position().toPoint(), true);
        if (action == Qt::IgnoreAction) {
            drop->ignore();
        } else {
            drop->setDropAction(action);
            drop->accept();
        }
        return true;
    }
    default: return CResizableDlgBase::eventFilter(watched, event);
    }
}

// Runs while closing. It can end early when no file is chosen, when the file was not read, or when
// writing fails, and the window closes in those cases too.
void CQntDicDlg::WriteBack()
{
    if (!m_document)
        return;
    QString path = m_document->GetDictionaryFile();
    if (path.isEmpty()) {
        // Without a file the dictionary would be lost: ask for one.
        path = PromptFile(true, DictText::SavePrompt, DictionaryFilter(), QStringLiteral("kvd"));
        if (path.isEmpty())
            return;
        m_document->SetDictionaryFile(path);
    }
    if (m_document->IsDictionaryFileUnread()) {
        // What the window shows is not what the file holds: the file stays.
        ShowMessage(LoadString(DictText::NotWrittenBack).arg(QDir::toNativeSeparators(path)), MessageKind::Error);
        return;
    }
    if (!m_document->ExportTabbedList(path, m_tree->PreorderIds())) {
        ShowMessage(LoadString(DictText::NotWritten).arg(QDir::toNativeSeparators(path)), MessageKind::Error);
        // Stops before reading back, so the dictionary in memory stays as it is when the file
        // could not be written.
        return;
    }
    // Read back, so that ids follow the file as the next open finds them.
    // The window hears nothing of it any more.
    m_categoryListener.LeaveRegistry();
    m_entryListener.LeaveRegistry();
    m_treeMember.LeaveRegistry();
    // The file was written just now; a read that fails leaves the dictionary
    // as the window showed it, and the next open reads the file.
    static_cast<void>(m_document->ReplaceDictionary(path, nullptr));
}

void CQntDicDlg::closeEvent(QCloseEvent* event)
{
    // The messages and prompts of WriteBack let further events through, so a second close can
    // arrive; the flag keeps the dictionary from being written twice.
    if (m_closed) {
        CResizableDlgBase::closeEvent(event);
        return;
    }
    m_closed = true;
    BeginWait();
    // Finishing the open editor first lets the typed name reach the document before it is written.
    if (CREdit4List* editor = m_tree ? m_tree->ActiveEditor() : nullptr)
        editor->Finish(true);
    for (ObjectListCtrl* list : {m_categories, m_entries}) {
        // The lists are null when the window closes without Create having run.
        if (!list)
            continue;
        list->StopMeasuring();
        list->SaveState();
    }
    WriteSettings();
    WriteBack();
    EndWait();
    CResizableDlgBase::closeEvent(event);
}
