/*
 * Shows open memos as tabs of one window that share a single editor, property grid and code list.
 * Selecting a tab first stores the memo on show, then points m_memoId at the new one, has the
 * derived window load it and fills the widgets from m_body and m_properties; a step that fails
 * leaves the old tab selected. Edits raise flags that StoreCurrent tests, and m_loading keeps the
 * filling of the widgets from raising them. Toolbar buttons and shortcuts meet in OnCommand, and
 * notices of deleted or changed memos close or refresh tabs.
 */
#include "foundation/sharedtexts.h"
#include "panes/noticedlg.h"

#include "document/listnotifyinfo.h"
#include "foundation/dragobject.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"
#include "ui/propertygrid.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"
#include "ui/richviewowner.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

constexpr int kHelpTopic = 1018;
constexpr int kNoQuickCodes = SharedText::NoQuickCodes;
constexpr int kStoreFailed = 205000;
constexpr int kFocusDelayMs = 50;
constexpr int kTextLimit = 10'000'000;
constexpr int kBarHeight = 28;

}  // namespace

// ---- Header ----------------------------------------------------------------------

NoticeHeader::NoticeHeader(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    m_titleLeft = new QLabel(QStringLiteral("?"), this);
    m_titleRight = new QLabel(QStringLiteral("?"), this);
    m_titleRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_titleLeft->font();
    bold.setBold(true);
    m_titleLeft->setFont(bold);
    m_grid = new CPropertyGridCtrl(this);
    SetControlId(m_grid, kGridId);
    m_grid->SetBorder(false);
    m_codes = new QTreeWidget(this);
    SetControlId(m_codes, kCodeListId);
    m_codes->setHeaderHidden(true);
    m_codes->setColumnCount(1);
    m_codes->setRootIsDecorated(false);
    m_codes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_codes->setAcceptDrops(true);
    m_codes->viewport()->setAcceptDrops(true);
    // An item view gets its drag events on the viewport, not on the view itself, so that is where
    // the filter has to sit.
    m_codes->viewport()->installEventFilter(this);
}

void NoticeHeader::SetTitles(const QString& left, const QString& right)
{
    m_titleLeft->setText(left);
    m_titleRight->setText(right);
}

QString NoticeHeader::TitleText() const
{
    return m_titleLeft->text();
}

void NoticeHeader::ShowCodeList(bool show)
{
    // m_showCodes has to be set before Layout runs, because Layout splits the width by it.
    m_showCodes = show;
    m_codes->setVisible(show);
    Layout();
}

void NoticeHeader::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Layout();
}

// Places the children by hand, the title strip above and the grid and code list side by side
// below. With the list shown the grid takes three fifths: an inner width of 654 gives the grid 654
// * 3 / 5 = 392 and the list the remaining 262. With the list hidden the grid gets the full width.
void NoticeHeader::Layout()
{
    const QRect inner = contentsRect();
    const int half = inner.width() / 2;
    m_titleLeft->setGeometry(inner.left() + 4, inner.top(), half - 4, kTitleHeight);
    m_titleRight->setGeometry(inner.left() + half, inner.top(), inner.width() - half - 4, kTitleHeight);
    const int top = inner.top() + kTitleHeight;
    // A header lower than the title strip would give a negative height, so it stops at 0.
    const int height = std::max(0, inner.height() - kTitleHeight);
    const int gridWidth = m_showCodes ? inner.width() * 3 / 5 : inner.width();
    m_grid->setGeometry(inner.left(), top, gridWidth, height);
    m_codes->setGeometry(inner.left() + gridWidth, top, inner.width() - gridWidth, height);
    // The single column follows the viewport's width, less 2 pixels, and is set again only when it
    // differs.
    const int column = m_codes->viewport()->width() - 2;
    if (m_codes->columnWidth(0) != column)
        m_codes->setColumnWidth(0, std::max(0, column));
}

// Handles drags over the code list in place of the tree widget: the handled events answer true, so
// the view's own drag code does not see them. Everything else goes to the base class.
bool NoticeHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_codes->viewport())
        return QFrame::eventFilter(watched, event);
    // Only codes of this project are taken, as links.
    const auto codesOf = [this](const QMimeData* data) {
        // An empty list stands for every refusal: no data, a drag that is not accepted for this
        // project, another kind of object, or an id of 0. A drag with a list of ids gives that
        // list, one without gives its single id.
        CDragObject object;
        QList<qint32> codes;
        if (!data || CDragObject::ReadMimeData(data, projectIdentity ? projectIdentity() : QString(), object)
                         != CDragObject::ReadResult::Accepted
            || object.m_kind != ObjectKind::Codes || object.m_id == 0)
            return codes;
        codes = object.m_ids.isEmpty() ? QList<qint32>{object.m_id} : object.m_ids;
        return codes;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (codesOf(drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::LinkAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<qint32> codes = codesOf(drop->mimeData());
        if (codes.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::LinkAction);
        drop->accept();
        // One signal goes out for each positive id, so a drop of 5, 0 and 7 sends 5 and 7. Codes
        // already in the list are sorted out later by AttachCode.
        for (const qint32 code : codes)
            if (code > 0)
                emit CodeDropped(code);
        return true;
    }
    default: return QFrame::eventFilter(watched, event);
    }
}

// ---- Window ----------------------------------------------------------------------

NoticeDlg::NoticeDlg(QWidget* parent) : CResizableDlgBase(kTemplateId, parent)
{
    setWindowFlag(Qt::Window);
    setModal(false);
    // The window deletes itself once a close is accepted, so a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_strSection = QStringLiteral("dlgNotice");

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("NoticeBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    const auto addCommand = [this](int id) {
        QAction* action = m_toolBar->addAction(LoadString(id));
        // The id is kept as the action's data because UpdateButtons finds the actions by it.
        action->setData(id);
        action->setToolTip(LoadString(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    using namespace NoticeCommand;
    using namespace SharedCommand;
    addCommand(Print);
    addCommand(SaveToFile);
    m_toolBar->addSeparator();
    addCommand(CloseWithoutStoring);
    m_toolBar->addSeparator();
    addCommand(AttachQuickCode);
    addCommand(Unused);
    m_toolBar->addSeparator();
    addCommand(Help);
    addCommand(Close);

    m_tabs = new QTabBar(this);
    ::SetControlId(m_tabs, kTabsId);
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    // Reacts to tab changes made by the user. Changes made by code run under a QSignalBlocker, or
    // each of them would start another store and load from here.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != m_currentTab)
            SelectMemo(index);
    });

    m_header = new NoticeHeader(this);
    ::SetControlId(m_header, kHeaderId);
    // The identity is asked for at each drag event and not copied, so it follows the owner the
    // window has at that moment.
    m_header->projectIdentity = [this] {
        return GetOwner() ? GetOwner()->ProjectIdentity() : QString();
    };
    connect(m_header, &NoticeHeader::CodeDropped, this, [this](qint32 code) { AttachCode(code); });
    // A code clicked in the list is shown by the frame.
    connect(m_header->CodeList(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        IdListNotifyInfo info(RequestCode::FollowItem);
        info.itemId = item->data(0, Qt::UserRole).toInt();
        info.kind = ObjectKind::Codes;
        info.modifierKeys = ModifierKeysOf(QGuiApplication::keyboardModifiers());
        info.point = QCursor::pos();
        SendToOwner(info);
    });
    // Grid changes count as edits except while a memo is being loaded or shown, when the values
    // come from the store.
    connect(m_header->Grid()->Grid()->model(), &QAbstractItemModel::dataChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });

    m_editor = new RichTextEditorWnd(this);
    ::SetControlId(m_editor, kEditorId);
    m_editor->SetEditable(true);
    CRichEditWnd* edit = m_editor->Editor();
    edit->LimitText(kTextLimit);
    edit->setFrameShape(QFrame::NoFrame);
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskBold;
    format.faceName = QStringLiteral("Arial");
    format.height = 200;
    edit->SetDefaultCharFormat(format);
    // The filter gets Tab and Escape before the editor can act on them.
    edit->installEventFilter(this);
    connect(m_editor, &RichTextEditorWnd::TextChanged, this, [this] {
        // Typing raises both flags: m_modified for a change of whatever sort, m_textEdited for the
        // body alone.
        if (!m_loading)
            m_modified = m_textEdited = true;
    });

    const auto shortcut = [this](const QKeySequence& keys, int id) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, id] { OnCommand(id); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), CloseTab);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), NextTab);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), PreviousTab);
    // Qt can report Shift+Tab as Key_Backtab, so the step back is bound to both forms.
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), PreviousTab);
    resize(kFirstStartWidth, 520);
    UpdateButtons();
}

NoticeDlg::~NoticeDlg()
{
    // Storing may announce a change: the registry lets go of us first.
    LeaveRegistry();
}

bool NoticeDlg::OnInitDialog()
{
    CResizableDlgBase::OnInitDialog();
    // The children are placed by hand, so the window has no size hint of its
    // own: a placement that would leave no room for the text is not kept.
    if (height() < kMinUsableHeight)
        resize(std::max(width(), kFirstStartWidth), 520);
    setWindowTitle(m_captionPrefix + GetTitle() + m_captionSuffix);
    m_modified = false;
    UpdateButtons();
    // Widens a window that is too narrow on the first start, then writes NextStart as 1 so that
    // later starts keep the user's width. Without a profile path there is nowhere to remember
    // this, and the step is skipped.
    if (!g_program.ProfilePath.isEmpty()) {
        PrivateProfile profile(g_program.ProfilePath);
        const QString section = QStringLiteral("dlgNotice");
        if (profile.GetInt(section, QStringLiteral("NextStart"), 0) == 0) {
            if (width() < kFirstStartWidth)
                resize(kFirstStartWidth, height());
            profile.WriteInt(section, QStringLiteral("NextStart"), 1);
        }
    }
    Layout();
    // Focus is given after a short delay, once control is back in the event loop. With this as the
    // timer's context, the call is dropped if the window is destroyed before then.
    QTimer::singleShot(kFocusDelayMs, this, [this] {
        m_editor->Editor()->setFocus();
        m_editor->UpdateCommandStates();
    });
    return true;
}

void NoticeDlg::resizeEvent(QResizeEvent* event)
{
    CResizableDlgBase::resizeEvent(event);
    Layout();
}

// Stacks toolbar, tabs, header and editor with a margin of 7 at each side. At a height of 520 and
// a header height of 110 the header spans 60 to 170, and the editor starts at 174 with 520 - 110 -
// 74 = 336 pixels, which leaves 10 below it.
void NoticeDlg::Layout()
{
    const int w = std::max(0, width() - 14);
    m_toolBar->setGeometry(0, 0, width(), kBarHeight);
    m_tabs->setGeometry(7, 28, w, 32);
    m_header->setGeometry(7, 60, w, m_headerHeight);
    m_editor->setGeometry(7, m_headerHeight + 64, w, std::max(0, height() - m_headerHeight - 74));
}

// Looks a memo up by the id in the tab data. Indexes shift when a tab is removed, so the id is the
// lasting key and an index must be looked up anew afterwards.
int NoticeDlg::TabOf(qint32 memo) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabData(i).toInt() == memo)
            return i;
    return -1;
}

int NoticeDlg::AddTab(qint32 memo)
{
    const int existing = TabOf(memo);
    if (existing >= 0)
        return existing;
    // The first tab makes the bar select it and signal that. Blocked, m_currentTab stays -1, so a
    // following SelectMemo(0) does load the memo instead of taking it for the current one.
    const QSignalBlocker block(m_tabs);
    const int index = m_tabs->addTab(GetMemoTitle(memo));
    m_tabs->setTabData(index, memo);
    // The tab bar moves its current index when the first tab comes.
    if (m_currentTab >= 0)
        m_tabs->setCurrentIndex(m_currentTab);
    return index;
}

bool NoticeDlg::OpenMemo(qint32 memo, const QString& caption)
{
    if (memo <= 0)
        return false;
    // An empty caption keeps the one from an earlier call.
    if (!caption.isEmpty())
        m_captionPrefix = caption;
    // Asked before AddTab, since afterwards the memo has a tab in either case. A failure must
    // remove only a tab that this call added.
    const bool isNew = TabOf(memo) < 0;
    const int index = AddTab(memo);
    if (SelectMemo(index) || m_currentTab == index)
        return true;
    // A memo that could not be read or shown leaves no tab behind.
    if (isNew && m_memoId != memo) {
        // The new tab was added at the end, so taking it away moves no other tab and m_currentTab
        // stays right.
        const QSignalBlocker block(m_tabs);
        m_tabs->removeTab(index);
        if (m_currentTab >= 0)
            m_tabs->setCurrentIndex(m_currentTab);
    }
    return false;
}

// Switches in a fixed order: store the old memo, change m_memoId, load, then show. StoreCurrent
// works on m_memoId, so changing the id first would send the old content to the new memo.
bool NoticeDlg::SelectMemo(int index)
{
    if (index < 0 || index >= m_tabs->count() || m_tabs->tabData(index).toInt() < 0)
        return false;
    if (index == m_currentTab)
        return true;
    // After a click the bar has already moved to the new tab. This puts it back on the memo still
    // on show, without a signal that would start a second switch.
    const auto stay = [this] {
        const QSignalBlocker block(m_tabs);
        if (m_currentTab >= 0)
            m_tabs->setCurrentIndex(m_currentTab);
    };
    if (!StoreCurrent()) {
        stay();
        return false;
    }
    const qint32 previous = m_memoId;
    m_memoId = m_tabs->tabData(index).toInt();
    m_loading = true;
    const bool loaded = LoadMemo();
    m_loading = false;
    if (!loaded) {
        // A failed load changes nothing, so restoring the id is enough to make the old memo
        // current again with its content in the widgets.
        m_memoId = previous;
        stay();
        return false;
    }
    m_currentTab = index;
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    ShowBody();
    setWindowTitle(m_captionPrefix + GetTitle() + m_captionSuffix);
    UpdateButtons();
    QTimer::singleShot(kFocusDelayMs, this, [this] {
        m_editor->Editor()->setFocus();
        m_editor->UpdateCommandStates();
    });
    return true;
}

// Takes the editor's content into m_body and m_plainText, for storing as well as for printing and
// saving to a file. It leaves the edit flags alone, so a printed memo still counts as edited.
void NoticeDlg::CopyOut()
{
    if (m_memoId <= 0)
        return;
    m_body.clear();
    m_editor->Editor()->StreamOutRtf(&m_body, RtfOutOption::WithObjects);
    m_plainText = m_editor->Editor()->document()->toPlainText();
}

// Fills the widgets from m_properties and m_body, which LoadMemo must have set before. What was in
// the editor is replaced without a question, so edits have to be stored or given up first.
void NoticeDlg::ShowBody()
{
    m_loading = true;
    m_header->Grid()->SetPropertyList(&m_properties);
    OnGridBuilt();
    m_editor->Editor()->StreamInRtf(&m_body, false);
    m_editor->Editor()->SetSel(0, 0);
    m_loading = false;
    // The flags are cleared last, after the grid and the editor have been filled, so the memo
    // starts out as unedited.
    m_modified = m_textEdited = false;
    m_properties.ClearModified();
    m_header->m_codesChanged = false;
}

// Answers true when there is nothing to store: no memo, or no flag raised. Switching, closing a
// tab and closing the window all go through here, and each stops when it answers false.
bool NoticeDlg::StoreCurrent()
{
    if (m_memoId <= 0)
        return true;
    CopyOut();
    // The grid is applied before the flags are tested, so that a value it hands over only now
    // still counts as an edit.
    m_header->Grid()->Apply();
    if (!m_modified && !m_properties.IsModified() && !m_header->m_codesChanged)
        return true;
    // Storing may announce the change back to this window. While m_storing is set, OnObjectChanged
    // renews the tab's title but does not load the memo again in the middle of the store.
    m_storing = true;
    const bool stored = StoreMemo();
    m_storing = false;
    if (!stored) {
        // The flags stay raised after a failure, so the next switch or close tries the store
        // again.
        ReportStoreFailure();
        return false;
    }
    m_modified = m_textEdited = false;
    m_properties.ClearModified();
    m_header->m_codesChanged = false;
    return true;
}

void NoticeDlg::ReportStoreFailure()
{
    ShowMessage(LoadString(kStoreFailed), MessageKind::Error);
}

// Storing concerns the current memo alone, because SelectMemo stores a memo before leaving its tab
// and the other tabs hold no edits.
bool NoticeDlg::CloseMemoTab(qint32 memo, bool store)
{
    const int index = TabOf(memo);
    if (index < 0)
        return true;
    const bool current = memo == m_memoId;
    if (store && current && !StoreCurrent())
        return false;
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->removeTab(index);
    }
    if (!current) {
        // Removing a tab before the current one shifts it: with tabs 0 to 2, the current one at 2
        // and tab 0 closed, the same memo is now at 1. Its index is looked up again by id.
        m_currentTab = TabOf(m_memoId);
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_currentTab);
        return true;
    }
    // Both are reset before the next tab is selected. With m_memoId at 0 StoreCurrent has nothing
    // to store, so the closed memo is not written, and with m_currentTab at -1 SelectMemo does not
    // take the same index for the current tab.
    m_currentTab = -1;
    m_memoId = 0;
    m_modified = m_textEdited = false;
    if (m_tabs->count() == 0) {
        m_properties.RemoveAll();
        m_header->Grid()->SetPropertyList(nullptr);
        // The close is queued so that the window, which deletes itself on closing, is not closed
        // while the caller is still at work in it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    // The tab that moved into the gap is selected, or the last one if there was none. Of three
    // tabs, closing 1 selects the former 2, now at 1; closing 2 gives min(2, 1) = 1.
    SelectMemo(std::min(index, m_tabs->count() - 1));
    return true;
}

void NoticeDlg::StepTab(int step)
{
    if (m_tabs->count() < 2)
        return;
    // The step does not wrap round: back from tab 0 gives -1, and nothing happens.
    const int next = m_currentTab + step;
    if (next >= 0 && next < m_tabs->count())
        SelectMemo(next);
}

// Puts the code in the list and raises the flags; the memo itself is written with the next store.
// Answers false also for an id that is not positive and when no memo is open.
bool NoticeDlg::AttachCode(qint32 code)
{
    if (code <= 0 || m_memoId <= 0)
        return false;
    QTreeWidget* list = m_header->CodeList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == code)
            return false;
    AddCodeRow(code);
    m_header->m_codesChanged = true;
    m_modified = true;
    return true;
}

// Asks the owner for the code's name and keeps the id in the row's user data, where AttachCode
// looks for duplicates and a click finds the code to follow. It raises no flag, so filling the
// list this way is not an edit.
void NoticeDlg::AddCodeRow(qint32 code)
{
    ListNotifyInfo info;
    info.itemId = code;
    info.topic = ObjectKind::Codes;
    info.mask = ListNotifyMask::Name;
    QueryOwner(info);
    auto* row = new QTreeWidgetItem(m_header->CodeList(), {info.name});
    row->setData(0, Qt::UserRole, code);
}

void NoticeDlg::OfferQuickCodes()
{
    // The list is a copy held for the whole call, so the indexes in the menu still fit after the
    // user has chosen.
    const QList<QPair<qint32, QString>> entries = quickCodes ? quickCodes() : QList<QPair<qint32, QString>>();
    if (entries.isEmpty()) {
        ShowMessage(LoadString(kNoQuickCodes), MessageKind::Warning);
        return;
    }
    QMenu menu(this);
    // An entry carries its place in the list; the menu sends no command.
    for (int i = 0; i < entries.size(); ++i)
        menu.addAction(entries[i].second)->setData(i);
    const QAction* chosen = menu.exec(QCursor::pos());
    // A menu closed without a choice gives a null action, which becomes -1 and attaches nothing.
    const int index = chosen ? chosen->data().toInt() : -1;
    if (index >= 0 && index < entries.size())
        AttachCode(entries[index].first);
}

void NoticeDlg::UpdateButtons()
{
    for (QAction* action : m_toolBar->actions()) {
        // Separators carry no data and read as 0, which matches none of the ids below.
        const int id = action->data().toInt();
        // 557 has no work; closing without storing would drop the edits.
        if (id == NoticeCommand::Unused || id == NoticeCommand::CloseWithoutStoring)
            action->setEnabled(false);
        else if (id == NoticeCommand::AttachQuickCode || id == NoticeCommand::Print || id == SharedCommand::SaveToFile)
            action->setEnabled(m_memoId > 0);
    }
}

// Carries out a command from the toolbar, a shortcut or the event filter. The checks for an open
// memo are repeated here because shortcuts do not pass through the enabled state of the buttons.
void NoticeDlg::OnCommand(int id)
{
    using namespace NoticeCommand;
    using namespace SharedCommand;
    switch (id) {
    case Print:
        if (m_memoId > 0) {
            // Copied out first, so that the print shows the text as it stands in the editor,
            // stored or not.
            CopyOut();
            PrintMemo();
        }
        break;
    case SaveToFile:
        if (m_memoId > 0) {
            CopyOut();
            SaveAsRtf();
        }
        break;
    case AttachQuickCode: OfferQuickCodes(); break;
    case CloseWithoutStoring:
        if (m_memoId > 0 && ConfirmCloseMemo())
            CloseMemoTab(m_memoId, false);
        break;
    case CloseTab:
        if (m_memoId > 0)
            CloseMemoTab(m_memoId, true);
        break;
    case NextTab: StepTab(1); break;
    case PreviousTab: StepTab(-1); break;
    // Moves the focus between editor and grid; from anywhere else it goes to the editor.
    case SwitchPane:
        if (m_editor->Editor()->hasFocus())
            m_header->Grid()->Grid()->setFocus();
        else
            m_editor->Editor()->setFocus();
        break;
    case Help: ShowHelpTopic(int(HelpKind::Program), kHelpTopic); break;
    case Close: close(); break;
    default: break;
    }
}

void NoticeDlg::OnObjectDeleted(qint32 topic, qint32 id)
{
    // A memo deleted elsewhere goes without being stored.
    if (topic == ObjectKind::Memos)
        CloseMemoTab(id, false);
}

void NoticeDlg::OnObjectChanged(qint32 topic, qint32 id)
{
    if (topic != ObjectKind::Memos)
        return;
    const int index = TabOf(id);
    if (index < 0)
        return;
    // The title is renewed for each open memo, shown or not. An empty one means the memo could not
    // be read, and the old text stays.
    const QString title = GetMemoTitle(id);
    if (!title.isEmpty())
        m_tabs->setTabText(index, title);
    // The shown memo changed elsewhere: without edits of ours it is read
    // again; with edits, what we did not edit follows the change, and the
    // store writes only what we edited.
    if (id != m_memoId || m_storing)
        return;
    // Applied before the test, as in StoreCurrent: a grid value not yet handed over would
    // otherwise be lost when the memo is loaded again.
    m_header->Grid()->Apply();
    if (m_modified || m_properties.IsModified() || m_header->m_codesChanged) {
        // The flags stay raised on this path, so the user's own edits are still stored later.
        TakeStoredChanges();
        setWindowTitle(m_captionPrefix + GetTitle() + m_captionSuffix);
        return;
    }
    m_loading = true;
    const bool loaded = LoadMemo();
    m_loading = false;
    // If the memo cannot be read, the window goes on showing what it has.
    if (loaded) {
        ShowBody();
        setWindowTitle(m_captionPrefix + GetTitle() + m_captionSuffix);
    }
}

void NoticeDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CResizableDlgBase::keyPressEvent(event);
}

bool NoticeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor->Editor() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
            return true;
        // Plain Tab and Shift+Tab leave the editor instead of typing a tab. With Ctrl held the
        // keys pass through, since those switch the memo tabs. Backtab comes with Shift set, so it
        // is tested for Ctrl alone.
        if ((key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier)
            || (key->key() == Qt::Key_Backtab && !(key->modifiers() & Qt::ControlModifier))) {
            OnCommand(SharedCommand::SwitchPane);
            return true;
        }
    }
    return CResizableDlgBase::eventFilter(watched, event);
}

void NoticeDlg::closeEvent(QCloseEvent* event)
{
    // Edits are stored before the window goes; a refused store keeps it.
    if (!StoreCurrent()) {
        event->ignore();
        return;
    }
    CResizableDlgBase::closeEvent(event);
    // Once the close is accepted, the parent window is brought to the front.
    if (event->isAccepted() && parentWidget())
        parentWidget()->activateWindow();
}
