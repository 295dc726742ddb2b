// The browser window: its children, the pane interface, opening and closing
// documents, the document tabs, the view state and the layout.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "browser/browserids.h"
#include "document/documentids.h"
#include "document/requestowner.h"
#include "foundation/dragobject.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "ui/sidecolumng.h"
#include "ui/treeimages.h"

#include <QAbstractTextDocumentLayout>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// SaveDocTabs writes the tab ids under this key, each followed by a bar, and then the active id
// once more. Tabs 12, 7 and 9 with 7 active give "12|7|9|7|".
constexpr char kDocTabsKey[] = "DocTabs";

/// The control's zoom step for a stored scale factor (1.0 is no zoom).
int ZoomStepOf(double scale)
{
    // The negated comparison also catches NaN, so zero, negative and undefined scales all mean no
    // zoom and never reach the division below.
    if (!(scale > 0) || std::abs(scale - 1.0) < 1e-6)
        return 0;
    // Enlarging and shrinking use two formulas that mirror each other: 2.0 gives 64 - 32 = 32 and
    // 0.5 gives 32 - 64 = -32. ScaleOf inverts both, so the two functions must be changed
    // together.
    const double step = scale >= 1.0 ? 64.0 - 64.0 / scale : 64.0 * scale - 64.0;
    return std::clamp(int(std::lround(step)), CSideColumnG::kZoomMin, CSideColumnG::kZoomMax);
}

// Inverse of ZoomStepOf: step 32 gives 64 / 32 = 2.0 and step -32 gives 32 / 64 = 0.5. The step
// must stay strictly between -64 and 64, as 64 would divide by zero and -64 would give a scale of
// 0.
double ScaleOf(int step)
{
    if (step == 0)
        return 1.0;
    return step > 0 ? 64.0 / (64.0 - step) : (64.0 + step) / 64.0;
}

}  // namespace

// The margins and the text control get the private part as their owner, and the margins also get
// pointers to lists inside it. The destructor undoes each of these links, so a link added here
// needs its counterpart there.
TextCoderWindow::TextCoderWindow(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    d->m_tabs = new QTabBar(this);
    d->m_tabs->setDrawBase(false);
    d->m_tabs->setExpanding(false);
    d->m_tabs->hide();
    // The clicked signal is used because it comes from the mouse alone. The current tab is also
    // set from code, in UpdateTabs and RestoreDocTabs, and that must not ask for a document to be
    // opened.
    connect(d->m_tabs, &QTabBar::tabBarClicked, this, [this](int index) { d->OnTabClicked(index); });

    d->m_headerModel = new QStandardItemModel(0, 2, this);
    // The two items name nothing: the codes column and the text column.
    d->m_headerModel->setHorizontalHeaderLabels({QString(), QString()});
    d->m_header = new QHeaderView(Qt::Horizontal, this);
    d->m_header->setModel(d->m_headerModel);
    d->m_header->setSectionsMovable(true);
    d->m_header->setStretchLastSection(false);
    d->m_header->setFixedHeight(BrowserLayout::HeaderHeight);
    d->m_header->setProperty("controlId", BrowserControl::Header);
    connect(d->m_header, &QHeaderView::sectionMoved, this, [this] { d->OnHeaderMoved(); });
    // LayoutChildren resizes the sections itself with m_layoutSuspended set, so a size that gets
    // past this test is a change from outside the layout, such as the user's drag.
    connect(d->m_header, &QHeaderView::sectionResized, this, [this](int item, int, int width) {
        if (!d->m_layoutSuspended)
            d->OnHeaderEndTrack(item, width);
    });
    connect(d->m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this] { d->OnHeaderDividerDblClick(); });

    d->m_text = new CSideColumnG(this);
    d->m_text->Create(kStyleChild | kStyleVisible | kStyleVScroll | kStyleMultiline | kStyleReadOnly | kStyleNoHideSel,
                      QRect(), this, BrowserControl::Text);
    d->m_text->SetOwner(d.get());
    d->m_text->document()->setUndoRedoEnabled(true);
    // This signal also comes when the program replaces the text. OpenDocument and
    // CloseShownDocument keep m_loading set meanwhile, which tells such changes from the user's.
    connect(d->m_text->document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { d->OnContentsChange(from, removed, added); });
    connect(d->m_text, &CRichEditWnd::LinkClicked, this, [this](const QString& target) { d->OnLinkClicked(target); });
    d->m_text->setAcceptDrops(true);
    // Mouse and drag events of a scrolling control arrive at its viewport, so the filter sits
    // there and not on the control itself.
    d->m_text->viewport()->installEventFilter(this);
    // The tip of a link shows while the mouse rests over it.
    d->m_text->viewport()->setMouseTracking(true);
    d->m_linkTip.Create(this);
    d->m_linkTip.SetTipsEnabled(true);

    d->m_memoMargin = new CChartWndE(this);
    d->m_memoMargin->SetOwner(d.get());
    d->m_memoMargin->SetControlId(BrowserControl::MemoMargin);
    // The margin is given the address of the list, not a copy. The list is therefore cleared in
    // place and has to be detached before the private part goes.
    d->m_memoMargin->SetMemos(&d->m_memoMarks);
    // One symbol per memo type; without them no memo could be seen or clicked.
    d->m_memoMargin->SetImages(TreeImages::MemoImages());

    d->m_stripeMargin = new CChartWndC(this);
    d->m_stripeMargin->SetOwner(d.get());
    d->m_stripeMargin->SetControlId(BrowserControl::StripeMargin);
    d->m_stripeMargin->SetStripes(&d->m_stripeRecords);

    d->m_paragraphMargin = new CChartWndF(this);
    d->m_paragraphMargin->SetOwner(d.get());
    d->m_paragraphMargin->SetControlId(BrowserControl::ParagraphMargin);
    d->m_paragraphMargin->SetTextControl(d->m_text);
    d->m_paragraphMargin->SetSource(&d->m_paragraphs);
    // The address of the mark bands is passed with a count of 0, as there are no marks to show
    // yet.
    d->m_paragraphMargin->SetMediaMarks(&d->m_markBands, 0);
    d->m_paragraphMargin->m_showGeoStrip = false;

    d->LoadSettings();
    d->LayoutChildren();
}

TextCoderWindow::~TextCoderWindow()
{
    // Storing the settings and closing may reach the registry: leave it first.
    LeaveRegistry();
    // The settings are stored while the children and their links to the private part are still
    // intact; the lines below take those links apart.
    d->SaveSettings();
    // The lists belong to the private part, which is destroyed before the base class deletes the
    // child widgets. Without these resets the margins would be left pointing at freed lists.
    d->m_stripeMargin->SetStripes(nullptr);
    d->m_memoMargin->SetMemos(nullptr);
    d->m_paragraphMargin->SetSource(nullptr);
    d->m_paragraphMargin->SetMediaMarks(nullptr, 0);
    // The children are deleted after the private part: they no longer
    // report to it.
    d->m_text->SetOwner(nullptr);
    d->m_memoMargin->SetOwner(nullptr);
    d->m_stripeMargin->SetOwner(nullptr);
    d->m_paragraphMargin->SetOwner(nullptr);
    // The connected lambdas reach into the private part. A signal sent while the children are
    // being deleted would otherwise run them after that part is gone.
    d->m_text->document()->disconnect(this);
    d->m_text->disconnect(this);
    d->m_tabs->disconnect(this);
    d->m_header->disconnect(this);
}

// ---- Requests to the owner ---------------------------------------------------

void TextCoderWindow::Private::Request(NotifyHead& record)
{
    // The children's requests go on as they came, with their own sender.
    if (RequestOwner* owner = q->GetOwner())
        owner->Request(record);
}

QString TextCoderWindow::Private::ProjectIdentity() const
{
    // Without an owner the identity is empty. The drop filter compares a payload's project with
    // this value.
    return q->GetOwner() ? q->GetOwner()->ProjectIdentity() : QString();
}

bool TextCoderWindow::Private::RequestFromParent(ListNotifyInfo& info)
{
    return q->QueryOwner(info);
}

// Fetches one record through the owner and passes its row to the callback. The result is true only
// when the row was found, was not empty and was accepted by the callback. The row lives in the
// local request, so the callback must not keep a reference to it.
bool TextCoderWindow::Private::ReadRecord(qint32 topic, qint32 id, const std::function<bool(RowBuffer&)>& take)
{
    RecordNotifyInfo info;
    info.topic = topic;
    info.key = id;
    // Only a link's blob (its target) is shown; a coding's segment text is
    // streamed anew from the text when its edit is written back.
    info.readBlobs = topic == ObjectKind::Links;
    q->SendToOwner(info);
    return info.found && !info.row.IsEmpty() && take(info.row);
}

// A setting the owner does not supply comes back as an empty string, so a caller cannot tell a
// missing setting from one stored empty.
QString TextCoderWindow::Private::ReadSetting(const QString& key)
{
    SettingNotifyInfo info(RequestCode::ReadSetting);
    info.key = key;
    q->SendToOwner(info);
    return info.result ? info.value : QString();
}

void TextCoderWindow::Private::WriteSetting(const QString& key, const QString& value)
{
    SettingNotifyInfo info(RequestCode::WriteSetting);
    info.key = key;
    info.value = value;
    q->SendToOwner(info);
}

// ---- Pane interface -----------------------------------------------------------

bool TextCoderWindow::IsShown(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::Documents:
    case BroadcastKind::OpenDocumentItems:
        // An id of 0 stands for no document, so a question about id 0 must not match the empty
        // window.
        return d->m_shownId != 0 && id == d->m_shownId;
    case BroadcastKind::DocumentTabs:
        // The tab list belongs to this window whatever the id, even while no tab is open.
        return true;
    case ObjectKind::Codings:
        return std::any_of(d->m_stripes.cbegin(), d->m_stripes.cend(), [id](const StripeItem& s) { return s.row.ID == id; });
    case ObjectKind::Memos:
        return std::any_of(d->m_memos.cbegin(), d->m_memos.cend(), [id](const InTextMemoItem& m) { return m.row.ID == id; });
    case ObjectKind::Links:
        return FindLinkById(id) >= 0;
    case ObjectKind::MediaMarks:
        // The list of time marks is reached through a pointer that can be null, hence the test
        // before the search.
        return d->m_timeMarks && std::any_of(d->m_timeMarks->cbegin(), d->m_timeMarks->cend(),
                                          [id](const TimeMarkItem& m) { return m.id == id; });
    default:
        return false;
    }
}

bool TextCoderWindow::OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32 parentTopic, qint32 parentId)
{
    // The test for 0 matters when the window is empty: a parent id of 0 would otherwise equal
    // m_shownId and records would be added to no document.
    if (ids.isEmpty() || (parentTopic != ObjectKind::Documents && parentTopic != BroadcastKind::OpenDocumentItems)
        || parentId != d->m_shownId || d->m_shownId == 0)
        return false;
    // Counts the records that were taken in; TakeRecord's true adds 1 and its false adds 0.
    int taken = 0;
    // A record that cannot be read is skipped.
    for (const quint32 id : ids)
        taken += d->TakeRecord(topic, qint32(id), false, false);
    // The loop took the records with layout switched off, so the layout is made up for here once
    // for the whole list instead of once per record.
    if (topic == ObjectKind::Codings) {
        // While a batch runs even this single layout is left out; whoever ends the batch has to
        // refresh the window.
        if (!d->m_batchUpdate) {
            Refresh(true);
            RedrawCodingStripes();
        }
    } else if (topic == ObjectKind::Memos) {
        Refresh(true);
    } else if (topic == ObjectKind::Links) {
        d->UpdateLinkEffects();
    }
    return taken > 0;
}

bool TextCoderWindow::OnObjectAdded(qint32 topic, qint32 id, qint32, qint32 parentTopic, qint32 parentId, bool)
{
    // Records of documents other than the shown one are turned away; they are read when their own
    // document is opened or announced.
    if ((parentTopic != ObjectKind::Documents && parentTopic != BroadcastKind::OpenDocumentItems)
        || parentId != d->m_shownId || d->m_shownId == 0)
        return false;
    // During a batch the frame lays out once at the end.
    return d->TakeRecord(topic, id, topic == ObjectKind::Codings ? !d->m_batchUpdate : true, false);
}

// Common path of added and changed records: the owner supplies the row, the row is converted, and
// the matching list is extended or updated. A row that fails to convert stops at the && and leaves
// the lists as they were. The layout flag has no effect on an updated link.
bool TextCoderWindow::Private::TakeRecord(qint32 topic, qint32 id, bool layout, bool update)
{
    return ReadRecord(topic, id, [&](RowBuffer& row) {
        if (topic == ObjectKind::Codings) {
            CodingRecord record;
            return CodingRecordFromRow(row, record)
                   && (update ? UpdateStripe(record, layout) : AddStripe(record, layout));
        }
        if (topic == ObjectKind::Memos) {
            MemoRow memo;
            return MemoRowFromRow(row, memo) && (update ? UpdateMemoItem(memo, layout) : AddMemoItem(memo, layout));
        }
        if (topic == ObjectKind::Links) {
            LinkRow link;
            return LinkRowFromRow(row, link) && (update ? UpdateLinkItem(link) : AddLinkItem(link, layout));
        }
        return false;
    });
}

void TextCoderWindow::ResetContent()
{
    // The document goes first, while the tabs still stand; the search is told next, when the hits
    // have already been reset.
    d->ClearDocument(true, true);
    NotifyContextSearch(ContextSearchCode::Reset);
    // Removing a tab does not count as a click, so emptying the bar sends no request to open the
    // tab that becomes current in between.
    while (d->m_tabs->count() > 0)
        d->m_tabs->removeTab(0);
    d->m_tabs->hide();
    d->LayoutChildren();
}

void TextCoderWindow::RestartContent()
{
    // While the text is being edited the content is left alone, since a reset would throw away
    // what has been typed.
    if (IsEditMode())
        return;
    ResetContent();
}

void TextCoderWindow::OnObjectDeleted(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::Documents: {
        const int tab = d->TabOf(id);
        // Taken when the document is not the shown one, or when it has a tab and others remain.
        // The shown document with the last tab, or with no tab, falls through to the plain
        // clearing below.
        if ((tab >= 0 && d->m_tabs->count() > 1) || id != d->m_shownId) {
            // Neither shown nor on a tab: the deletion does not concern this window.
            if (tab < 0)
                return;
            const bool shown = id == d->m_shownId;
            d->m_tabs->removeTab(tab);
            d->m_tabs->setVisible(d->m_tabs->count() > 1);
            // After the removal the old index points at the right-hand neighbour. With tabs 5, 8
            // and 9, deleting 8 at index 1 leads to 9; deleting 9 at index 2 is cut to index 1 and
            // leads to 8.
            if (shown && d->m_tabs->count() > 0) {
                // The neighbour takes the place of the deleted document.
                const qint32 neighbour = d->m_tabs->tabData(std::min(tab, d->m_tabs->count() - 1)).toInt();
                // Clearing sets m_shownId to 0, so the OpenDocument that follows does not try to
                // store a view state for the document just deleted.
                d->ClearDocument(false, true);
                // The neighbour already has a tab, so UpdateTabs makes that tab current and does
                // not relabel another one.
                OpenDocument(ObjectKind::Documents, neighbour, OpenMode::ActiveTab);
            }
            // The tab bar may just have disappeared, which gives its height back to the children.
            d->LayoutChildren();
            return;
        }
        // No other tab can take over here, so the window is left empty and repainted.
        d->ClearDocument(true, true);
        if (tab >= 0)
            d->m_tabs->removeTab(tab);
        return;
    }
    case ObjectKind::Codings:
        d->RemoveStripe(id, true);
        return;
    case ObjectKind::Memos:
        d->RemoveMemoItem(id, true);
        return;
    case ObjectKind::Links:
        d->RemoveLinkItem(id);
        return;
    case BroadcastKind::DocumentTabs:
        while (d->m_tabs->count() > 0)
            d->m_tabs->removeTab(0);
        d->m_tabs->hide();
        d->ClearDocument(false, true);
        return;
    default:
        return;
    }
}

void TextCoderWindow::OnObjectChanged(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::Documents: {
        const int tab = d->TabOf(id);
        if (id != d->m_shownId && tab < 0)
            return;
        ListNotifyInfo info;
        info.topic = ObjectKind::Documents;
        info.itemId = id;
        // One request brings both texts: the name becomes the window caption and the second text
        // the label of the tab.
        info.mask = BrowserRequest::DocumentChanged;
        if (!d->RequestFromParent(info))
            return;
        if (id == d->m_shownId)
            d->SetCaptionText(info.name);
        if (tab >= 0)
            d->m_tabs->setTabText(tab, info.secondText);
        return;
    }
    case ObjectKind::Codings:
    case ObjectKind::Memos:
    case ObjectKind::Links:
        // The record is read anew and replaces the one held under the same id, with layout.
        d->TakeRecord(topic, id, true, true);
        return;
    case BroadcastKind::DocumentTabs:
        // The tabs are read back from the settings only when the bar is empty; open tabs are left
        // as they are.
        RestoreDocTabs();
        return;
    default:
        return;
    }
}

namespace {

/// Kinds that may be dropped on the browser: a document, group, set or set
/// member opens its documents; a code codes the selection.
bool IsBrowserDropKind(qint32 kind)
{
    // The range test counts on the kinds from document groups to document set members being
    // consecutive values. A kind inserted between them would become droppable too.
    return (kind >= ObjectKind::DocumentGroups && kind <= ObjectKind::DocumentSetMembers) || kind == ObjectKind::Codes;
}

}  // namespace

Qt::DropAction TextCoderWindow::OnDragOver(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    if (!IsBrowserDropKind(draggedKind))
        return Qt::IgnoreAction;
    // The first argument is false while the drag hovers and true in OnDrop, so both ask the same
    // question and the cursor shown agrees with what a drop will do. m_dropKeys holds the modifier
    // keys that eventFilter noted for this event.
    return RequestDrop(false, screenPos, d->m_dropKeys, draggedKind, draggedId, ObjectKind::DocumentText, 0);
}

bool TextCoderWindow::OnDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    if (!IsBrowserDropKind(draggedKind))
        return false;
    // Any action other than ignore counts as a completed drop.
    return RequestDrop(true, screenPos, d->m_dropKeys, draggedKind, draggedId, ObjectKind::DocumentText, 0)
           != Qt::IgnoreAction;
}

bool TextCoderWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Link handling looks at the event first but does not consume it; the event still goes on
    // through the code below.
    if (watched == d->m_text->viewport())
        d->LinkMouseEvent(event);
    if (watched != d->m_text->viewport()
        || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QWidget::eventFilter(watched, event);
    // Only payloads of this program and project are ours; anything else
    // (text dragged in edit mode) is the text control's.
    auto* drag = static_cast<QDropEvent*>(event);
    CDragObject payload;
    // The payload must be accepted for this project and be of a kind the browser takes. Otherwise
    // the event goes on to the text control unchanged.
    if (CDragObject::ReadMimeData(drag->mimeData(), d->ProjectIdentity(), payload) != CDragObject::ReadResult::Accepted
        || !IsBrowserDropKind(payload.m_kind))
        return QWidget::eventFilter(watched, event);
    // The event's position is relative to the viewport, while OnDragOver and OnDrop take screen
    // coordinates.
    const QPoint screenPos = d->m_text->viewport()->mapToGlobal(drag->position().toPoint());
    // The pane interface has no parameter for the modifier keys, so they travel in this member for
    // the length of the call and are reset below.
    d->m_dropKeys = ModifierKeysOf(drag->modifiers());
    if (type == QEvent::Drop) {
        if (OnDrop(payload.m_kind, payload.m_id, screenPos))
            drag->acceptProposedAction();
        else
            drag->ignore();
    } else {
        const Qt::DropAction effect = OnDragOver(payload.m_kind, payload.m_id, screenPos);
        if (effect == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            // The chosen action may differ from the proposed one. Plain accept keeps it, where
            // acceptProposedAction would put the proposed one back.
            drag->setDropAction(effect);
            drag->accept();
        }
    }
    d->m_dropKeys = 0;
    // The event ends here, so the text control does not also treat the payload as dropped text.
    return true;
}

void TextCoderWindow::SelectObject(qint32 topic, qint32 id, qint32 flag)
{
    // Only time marks of a text document can be selected this way, and only with flag 1; other
    // calls do nothing.
    if (topic != ObjectKind::MediaMarks || flag != 1 || !d->m_timeMarks || !IsTextDocument())
        return;
    for (qsizetype i = 0; i < d->m_timeMarks->size(); ++i) {
        if (d->m_timeMarks->at(i).id != id)
            continue;
        const int start = d->m_timeMarks->at(i).position;
        // A mark covers the text up to the next mark, the last one up to the end. Marks at 10 and
        // 40 in a text of 100 characters select 10 to 40 and 40 to 100. This counts on the list
        // being in text order.
        const int end = i + 1 < d->m_timeMarks->size() ? d->m_timeMarks->at(i + 1).position : GetTextLength();
        d->m_text->SetSel(start, end);
        d->m_paragraphMargin->repaint();
        return;
    }
}

// ---- Opening and closing -------------------------------------------------------

bool TextCoderWindow::OpenDocument(qint32 topic, qint32 id, OpenMode mode)
{
    // Asking for the document already shown is refused, so its selection, scroll position and
    // unsaved changes are not disturbed by a reload.
    if (topic != ObjectKind::Documents || id == 0 || id == d->m_shownId)
        return false;
    // This mode adds a tab and leaves the shown document alone; a document that already has a tab
    // does not get a second one.
    if (mode == OpenMode::TabOnly) {
        if (d->TabOf(id) >= 0)
            return true;
        ListNotifyInfo tab;
        tab.topic = ObjectKind::Documents;
        tab.itemId = id;
        tab.mask = BrowserRequest::AddTab;
        if (d->RequestFromParent(tab)) {
            d->InsertTab(0, id, tab, false);
            d->m_tabs->setVisible(d->m_tabs->count() > 1);
            d->LayoutChildren();
        }
        return true;
    }
    // The selection and scroll position have to be read now, while the controls still hold the old
    // document.
    if (d->m_shownId != 0)
        d->StoreViewState(true);
    ListNotifyInfo answer;
    answer.topic = ObjectKind::Documents;
    answer.itemId = id;
    answer.mask = BrowserRequest::OpenDocument;
    // Nothing has been cleared up to this point, so a refusal leaves the old document on show.
    if (!d->RequestFromParent(answer))
        return false;

    // Stays set until the new content is in and laid out, so that text changes made by loading are
    // not taken for edits.
    d->m_loading = true;
    // With content at hand the old text may stay, since loading replaces it. With none, the close
    // argument empties the control so that the old text does not remain under the new caption.
    d->ClearDocument(false, answer.content.isEmpty());
    d->UpdateTabs(id, mode, answer);
    d->SetCaptionText(answer.name);
    d->SwitchChildren(answer.documentType);
    d->LoadContent(answer);
    // A width of 0 means that none was stored for this document, and the default takes its place.
    const int stored = answer.viewState.codesWndWidth;
    d->m_codesWidth = stored == 0 ? BrowserLayout::DefaultCodesWidth : stored;
    Refresh(true);
    d->m_shownId = id;
    d->m_loading = false;
    // The scroll position is a line number that has to become a pixel position, which depends on
    // how the text wraps. It is therefore applied after Refresh has given the control its final
    // width.
    d->ApplyViewValues(answer.viewState);
    emit PageChanged();
    // The hits of the previous document were dropped during clearing, so the search is asked to
    // run again on the new content.
    NotifyContextSearch(ContextSearchCode::SearchAgain);
    return true;
}

// An existing tab is made current, otherwise the active tab is relabelled in ActiveTab mode,
// otherwise a new tab is put in front. A document thus has one tab at most. The caller has to lay
// out afterwards, as the bar may appear or vanish.
void TextCoderWindow::Private::UpdateTabs(qint32 id, OpenMode mode, const ListNotifyInfo& answer)
{
    const int existing = TabOf(id);
    if (existing >= 0) {
        m_tabs->setCurrentIndex(existing);
    } else if (mode == OpenMode::ActiveTab && m_tabs->count() > 0) {
        // The active tab now shows this document.
        const int current = std::max(0, m_tabs->currentIndex());
        m_tabs->setTabData(current, id);
        m_tabs->setTabText(current, answer.secondText);
    } else {
        InsertTab(0, id, answer, true);
    }
    // A single tab offers no choice, so the bar shows from two tabs on.
    m_tabs->setVisible(m_tabs->count() > 1);
}

int TextCoderWindow::Private::TabOf(qint32 id) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabData(i).toInt() == id)
            return i;
    return -1;
}

// Signals stay blocked while the tab is added. Without select, a tab already current stays
// current, because Qt shifts the current index along when a tab is inserted before it.
void TextCoderWindow::Private::InsertTab(int index, qint32 id, const ListNotifyInfo& answer, bool select)
{
    const QSignalBlocker block(m_tabs);
    const int tab = m_tabs->insertTab(index, answer.secondText);
    m_tabs->setTabData(tab, id);
    if (select)
        m_tabs->setCurrentIndex(tab);
}

void TextCoderWindow::Private::OnTabClicked(int index)
{
    // Qt reports -1 for a click on the bar beside the tabs.
    if (index < 0)
        return;
    const qint32 id = m_tabs->tabData(index).toInt();
    // m_shownId decides here and not the current index, so after RestoreDocTabs, which marks a tab
    // without opening it, a click on that tab still opens its document.
    if (id == m_shownId)
        return;
    // The frame commits pending edits and shows the document.
    IdListNotifyInfo info(RequestCode::OpenItem);
    info.kind = ObjectKind::Documents;
    info.itemId = id;
    info.sourceFlags = 0x200;
    q->SendToOwner(info);
}

// Drops everything that belongs to the shown document and resets m_shownId. With close the viewer
// and the text are emptied too; without it they stay until new content replaces them.
void TextCoderWindow::Private::ClearDocument(bool repaint, bool close)
{
    if (close)
        CloseShownDocument();
    // Stripe records and memo marks are cleared in place, because the margins hold the addresses
    // of these lists.
    m_stripes.clear();
    m_stripeRecords.clear();
    m_memos.clear();
    m_memoMarks.clear();
    m_links.clear();
    // The tip and the link ids below refer to the links just removed, so none of them may survive.
    m_linkTip.Hide();
    m_tipLinkId = 0;
    m_pendingLinkId = 0;
    m_pressedLink = -1;
    m_paragraphs = ParagraphTables();
    m_paragraphMap.clear();
    m_hits.Reset();
    m_tableHits.clear();
    m_tableEdited = false;
    // Running iterations start over, as their old positions would point into lists that are now
    // empty.
    m_stripeIterator = m_memoIterator = m_linkIterator = m_markIterator = 0;
    m_laneCount = 0;
    m_hotCoding = 0;
    m_memoWidth = BrowserLayout::MinMarginWidth;
    m_codesWidth = std::max(m_codesWidth, BrowserLayout::MinMarginWidth);
    m_text->SetOwnerSelections({});
    m_stripeMargin->SetStripes(&m_stripeRecords);
    // From here on IsShown matches no document and StoreViewState does nothing until OpenDocument
    // sets the new id.
    m_shownId = 0;
    LayoutChildren();
    if (repaint)
        q->InvalidateAll();
}

void TextCoderWindow::Private::CloseShownDocument()
{
    m_kind = NoDocument;
    // The viewer is closed and hidden but kept, so that SwitchChildren can use it again for the
    // next document of the same kind.
    if (m_viewer) {
        m_viewer->Close();
        m_viewer->Widget()->hide();
    }
    // Emptying the text must not count as an edit. The old value is put back afterwards rather
    // than false, because OpenDocument may have set the flag already and still need it.
    const bool wasLoading = std::exchange(m_loading, true);
    m_text->SetEditable(false);
    // An empty text, not a null one: a null text leaves the control as it is.
    m_text->SetText(QStringLiteral(""));
    // Without this an undo would bring the closed document's text back.
    m_text->document()->clearUndoRedoStacks();
    // The empty text control is also what the window shows while no document is open.
    m_text->show();
    m_loading = wasLoading;
    m_modified = false;
    m_textEdits.clear();
    SetCaptionText(QString());
}

void TextCoderWindow::Private::SwitchChildren(qint32 kind)
{
    m_kind = kind;
    // A kind outside the known range is shown as rich text, so m_kind is valid after this call
    // whatever the owner answered.
    if (kind == RichText || kind < RichText || kind > Table) {
        m_kind = RichText;
        if (m_viewer) {
            m_viewer->Close();
            m_viewer->Widget()->hide();
        }
        m_text->show();
        m_textLength = 0;
        m_paragraphWidth = BrowserLayout::MinMarginWidth;
        return;
    }
    // A viewer of the same kind is used again; a different kind, or a missing viewer, leads to a
    // new one. If the factory returns none, the next call tries again even for the same kind.
    if (!m_viewer || m_viewerKind != kind) {
        // The PDF viewer's view choices outlive it.
        m_pdfContinuous = PdfContinuous();
        m_pdfBookmarks = PdfBookmarksShown();
        // The old viewer is destroyed before the factory runs, so two viewers never exist side by
        // side and m_viewer is null when no factory is set.
        m_viewer.reset();
        if (m_viewerFactory)
            m_viewer = m_viewerFactory(kind, q);
        if (m_viewer)
            m_viewer->SetHost(this);
        m_viewerKind = kind;
        // The table view is wired up through its own signals, whereas the other viewers receive
        // the stored viewer settings.
        if (kind == Table)
            ConnectTableView();
        else if (m_viewer)
            ApplyViewerSettings();
    }
    m_text->hide();
    m_text->SetText(QString());
    if (m_viewer)
        m_viewer->Widget()->show();
    // A width of 0 makes LayoutChildren hide the paragraph margin, which belongs to rich text.
    m_paragraphWidth = 0;
}

void TextCoderWindow::Private::LoadContent(const ListNotifyInfo& answer)
{
    if (m_kind != RichText) {
        // A viewer restores zoom, selection and scroll position itself from the state passed here;
        // rich text gets its selection and scroll position later from ApplyViewValues.
        if (m_viewer)
            m_viewer->Load(answer.content, m_kind, answer.zoom, answer.viewState);
        return;
    }
    // Painting stays off until the text and its paragraph tables are both new, so no half-loaded
    // state becomes visible.
    m_text->setUpdatesEnabled(false);
    // Zoom and background first: changing them lays the whole text out again.
    m_text->SetZoom(ZoomStepOf(answer.zoom));
    if (m_text->BackgroundColor() != 0x00FFFFFF)
        m_text->SetBackgroundColor(0x00FFFFFF);
    m_text->StreamInRtf(&answer.content, false);
    // Loading is not an editing step: undo must not lead back to the text before it.
    m_text->document()->clearUndoRedoStacks();
    m_hasTables = HoldsTable(*m_text->document());
    m_textEdits.clear();
    // The length is taken after loading, in the units that GetTextLength converts to, not in those
    // of the text control's document.
    m_textLength = q->GetTextLength();
    RebuildParagraphs();
    m_text->setUpdatesEnabled(true);
}

void TextCoderWindow::Private::ApplyViewValues(const DocumentViewState& view)
{
    if (m_kind != RichText)
        return;
    m_text->setUpdatesEnabled(false);
    // The text may have become shorter since the view was stored, so both ends are brought into
    // its range.
    m_text->SetSel(std::clamp(view.selY1, 0, q->GetTextLength()), std::clamp(view.selY2, 0, q->GetTextLength()));
    // The first visible line: lines the layout has not reached yet count
    // one per paragraph.
    const QTextBlock block = m_text->document()->findBlockByLineNumber(std::max(0, view.scrollPosY));
    if (block.isValid()) {
        const QRectF rect = m_text->document()->documentLayout()->blockBoundingRect(block);
        int top = int(rect.top());
        if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0) {
            const int line = std::clamp(view.scrollPosY - block.firstLineNumber(), 0, lines->lineCount() - 1);
            top += int(lines->lineAt(line).y());
        }
        m_text->verticalScrollBar()->setValue(top);
    }
    m_text->setUpdatesEnabled(true);
    // The margins follow the new scroll position; a full repaint is not asked for.
    q->Refresh(false);
}

void TextCoderWindow::Private::StoreViewState(bool withContent)
{
    Q_UNUSED(withContent);   // only the table view stores its content with the view
    // After clearing there is no document to store a view for, and the request would carry an id
    // of 0.
    if (m_shownId == 0 || !q->HasDocument())
        return;
    ListNotifyInfo info;
    info.topic = ObjectKind::Documents;
    info.itemId = m_shownId;
    info.mask = ListNotifyMask::View;
    // Marks the request as one that stores the view; RestoreViewState sends the same mask without
    // this line to read it.
    info.query = false;
    if (m_kind == RichText) {
        info.zoom = ScaleOf(m_text->ZoomStep());
        int start = 0;
        int end = 0;
        m_text->GetSel(start, end);
        // The character at the viewport's top left corner gives the first visible line, which
        // ApplyViewValues scrolls back to.
        const QTextCursor top = m_text->cursorForPosition(QPoint(0, 0));
        const QTextBlock block = top.block();
        int line = block.firstLineNumber();
        if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0)
            line += std::max(0, lines->lineForTextPosition(top.positionInBlock()).lineNumber());
        // The list fills the state by position: line, start and end are the values ApplyViewValues
        // reads as scrollPosY, selY1 and selY2. Reordering the fields of the structure would
        // silently mix them up.
        info.viewState = {m_codesWidth, 1, 0, line, 1, 0, start, 0, end};
    } else if (m_viewer) {
        m_viewer->SaveView(info.zoom, info.viewState);
        // The codes column belongs to this window and not to the viewer, so its width is set after
        // SaveView has filled in the rest.
        info.viewState.codesWndWidth = m_codesWidth;
    }
    q->SendToOwner(info);
}

void TextCoderWindow::Private::RestoreViewState()
{
    if (m_shownId == 0 || m_kind != RichText)
        return;
    ListNotifyInfo info;
    info.topic = ObjectKind::Documents;
    info.itemId = m_shownId;
    info.mask = ListNotifyMask::View;
    if (RequestFromParent(info))
        ApplyViewValues(info.viewState);
    m_text->viewport()->update();
}

void TextCoderWindow::SaveDocTabs()
{
    QString value;
    for (int i = 0; i < d->m_tabs->count(); ++i)
        value += QStringLiteral("%1|").arg(d->m_tabs->tabData(i).toInt());
    // The active id goes last, where RestoreDocTabs takes it off again. Without tabs nothing is
    // added and the stored value is empty.
    if (d->m_tabs->count() > 0)
        value += QStringLiteral("%1|").arg(d->m_tabs->tabData(std::max(0, d->m_tabs->currentIndex())).toInt());
    d->WriteSetting(QString::fromLatin1(kDocTabsKey), value);
}

void TextCoderWindow::RestoreDocTabs()
{
    // Open tabs take precedence over stored ones; merging the two could upset their order.
    if (d->m_tabs->count() > 0)
        return;
    QList<qint32> ids;
    for (const QString& part : d->ReadSetting(QString::fromLatin1(kDocTabsKey)).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = part.trimmed().toInt(&ok);
        // Parts that are not numbers are passed over, so a damaged setting costs single tabs and
        // not the whole list.
        if (ok)
            ids.append(id);
    }
    qint32 active = 0;
    // The last id names the active tab and is not a tab of its own. A lone id is taken as a tab,
    // with none marked active.
    if (ids.size() > 1)
        active = ids.takeLast();
    // InsertTab puts each tab in front, so going backwards keeps the stored order: 12, 7, 9 are
    // inserted as 9, 7, 12.
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        if (d->TabOf(ids[i]) >= 0)
            continue;
        ListNotifyInfo tab;
        tab.topic = ObjectKind::Documents;
        tab.itemId = ids[i];
        tab.mask = BrowserRequest::RestoreTab;
        // A document the owner no longer supplies gets no tab, which is why the active id is
        // looked up again below.
        if (d->RequestFromParent(tab))
            d->InsertTab(0, ids[i], tab, false);
    }
    d->m_tabs->setVisible(d->m_tabs->count() > 1);
    if (active != 0 && d->TabOf(active) >= 0) {
        const QSignalBlocker block(d->m_tabs);
        // This marks the tab only; the document itself is not opened here.
        d->m_tabs->setCurrentIndex(d->TabOf(active));
    }
    d->LayoutChildren();
}

void TextCoderWindow::Private::SetCaptionText(const QString& text)
{
    if (m_caption == text)
        return;
    m_caption = text;
    q->setWindowTitle(text);
}

// ---- Layout --------------------------------------------------------------------

void TextCoderWindow::Private::LayoutChildren()
{
    // Leaves one pixel on every side for the frame that paintEvent draws.
    const QRect client = q->rect().adjusted(1, 1, -1, -1);
    if (client.width() <= 0)
        return;
    int top = client.top();
    if (m_tabs->isVisible()) {
        const int height = m_tabs->sizeHint().height();
        m_tabs->setGeometry(client.left(), top, client.width(), height);
        top += height;
    }
    const int width = client.width();
    int codes = std::max(m_codesWidth, BrowserLayout::MinMarginWidth);
    // In a wide window the codes column gets half the width at most: 500 wanted in 800 gives 400.
    // The result is written back to m_codesWidth, so it is also the width stored with the view.
    if (width > BrowserLayout::HalfWidthAbove)
        codes = std::min(codes, width / 2);
    m_codesWidth = codes;
    const int textWidth = width - codes;
    {
        // Sizing the header items must not read back as a user's drag.
        const bool wasSuspended = std::exchange(m_layoutSuspended, true);
        m_header->setGeometry(client.left(), top, width, BrowserLayout::HeaderHeight);
        // Sections are addressed by logical index, so 0 remains the codes column even after the
        // user has swapped the two.
        m_header->resizeSection(0, codes);
        m_header->resizeSection(1, textWidth);
        m_layoutSuspended = wasSuspended;
    }
    const int childTop = top + BrowserLayout::HeaderHeight + 1;
    // QRect's bottom is the last row inside the rectangle, hence the + 1 to get the edge below it.
    const int height = std::max(0, client.bottom() + 1 - childTop);
    const int codesLeft = m_codesLeft ? client.left() : client.left() + textWidth;
    const int textLeft = m_codesLeft ? client.left() + codes : client.left();
    m_stripeMargin->setGeometry(codesLeft + 1, childTop, codes - (m_codesLeft ? 1 : 0) - 1, height);
    m_stripeMargin->m_lanesFromLeft = !m_codesLeft;
    int x = textLeft + 1;
    m_memoMargin->setGeometry(x, childTop, std::max(0, m_memoWidth - 1), height);
    x += m_memoWidth;
    // Viewers have no paragraph numbers; an empty window keeps the margin so that it looks like a
    // text window.
    const int paragraphWidth = m_kind == RichText || m_kind == NoDocument ? m_paragraphWidth : 0;
    m_paragraphMargin->setVisible(paragraphWidth >= 1);
    if (paragraphWidth >= 1) {
        m_paragraphMargin->m_numberWidth = paragraphWidth - 1;
        // The number column grows by the media column and the geo strip when these are switched
        // on; the text starts to the right of all of them.
        const int full = paragraphWidth - 1 + (m_paragraphMargin->m_showMediaColumn ? m_paragraphMargin->m_mediaWidth : 0)
                         + (m_paragraphMargin->m_showGeoStrip ? m_paragraphMargin->m_geoStripWidth : 0);
        m_paragraphMargin->setGeometry(x, childTop, full, height);
        x += full + 1;
    }
    // The view gets what the margins leave. With the codes on the right, a client 800 wide from 1,
    // codes 200, memos 20 and paragraphs 30 without extra columns, x runs 2, 22, 52 and the width
    // is 1 + 600 - 52 - 1 = 548.
    const QRect viewer(x, childTop, std::max(0, textLeft + textWidth - x - (m_codesLeft ? 0 : 1)), height);
    m_text->setGeometry(viewer);
    if (m_viewer)
        m_viewer->Widget()->setGeometry(viewer);
}

void TextCoderWindow::Refresh(bool full)
{
    if (!d->m_layoutSuspended)
        d->LayoutChildren();
    const bool memoWidthChanged = d->LayoutMemos();
    // A new memo width moves the text and the margins beside it, so they are placed again before
    // the stripes are worked out.
    if (memoWidthChanged && !d->m_layoutSuspended)
        d->LayoutChildren();
    d->ApplyStripeFilters();
    d->UpdateStripeLines();
    d->LayoutStripeLanes();
    d->PositionStripes();
    if (!d->m_layoutSuspended)
        d->LayoutChildren();
    d->LayoutParagraphPositions();
    // In a table the memos are placed again at this point, after the last layout of the children.
    if (d->m_kind == Table)
        d->LayoutMemoPositions();
    d->LayoutTimeMarks();
    if (full && !d->m_layoutSuspended)
        InvalidateAll();
}

void TextCoderWindow::InvalidateAll()
{
    // Header and text control paint on their viewports, so updating the widgets themselves would
    // not redraw their content.
    d->m_header->viewport()->update();
    d->m_stripeMargin->update();
    d->m_memoMargin->update();
    d->m_paragraphMargin->update();
    d->m_text->viewport()->update();
    update();
}

void TextCoderWindow::FocusView()
{
    if (d->m_kind == RichText)
        d->m_text->setFocus();
    else if (d->m_viewer)
        d->m_viewer->Widget()->setFocus();
}

void TextCoderWindow::focusInEvent(QFocusEvent*)
{
    // The window has nothing to type into, so focus is passed straight on to the view that shows
    // the document.
    FocusView();
}

void TextCoderWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->LayoutChildren();
    // Above this width the cap on the codes column moves with the window, so stripes, memos and
    // margins are all worked out again. In a narrower window placing the children is enough.
    if (width() > BrowserLayout::HalfWidthAbove)
        Refresh(true);
}

void TextCoderWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle, so the
    // rectangle is made smaller to keep the frame inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Separators beside the margins.
    const int top = d->m_stripeMargin->geometry().top();
    // The margins are laid out one pixel narrower than their share, and the line is drawn in the
    // column left free on their right.
    for (const QWidget* child : {static_cast<QWidget*>(d->m_memoMargin), static_cast<QWidget*>(d->m_paragraphMargin),
                                 static_cast<QWidget*>(d->m_stripeMargin)})
        if (child->isVisible())
            painter.drawLine(child->geometry().right() + 1, top, child->geometry().right() + 1, height());
}

int TextCoderWindow::GetTextLength() const
{
    // For a table this is the sum of its cell texts, for rich text the converted document length,
    // and for all other kinds 0.
    if (d->m_kind == Table)
        return TableView() ? TableView()->TextLength() : 0;
    return d->m_kind == RichText ? d->FromDoc(d->DocumentLength()) : 0;
}

bool TextCoderWindow::GetDocumentBytes(QByteArray& bytes) const
{
    // WriteRichTextTo appends to its argument, so bytes left from an earlier call have to go
    // first. For a PDF, a picture or no document the result is false and the bytes stay empty.
    bytes.clear();
    if (d->m_kind == Table)
        return TableView() && TableView()->SaveToBytes(bytes);
    return d->WriteRichTextTo(bytes);
}

bool TextCoderWindow::Private::WriteRichTextTo(QByteArray& bytes) const
{
    if (m_kind != RichText)
        return false;
    QByteArray rtf;
    m_text->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    bytes += rtf;
    return true;
}

// ---- Accessors -----------------------------------------------------------------

void TextCoderWindow::SetViewerFactory(DocumentViewerFactory factory)
{
    d->m_viewerFactory = std::move(factory);
}

IDocumentViewer* TextCoderWindow::Viewer() const
{
    // Hands out the viewer of a PDF or picture alone. For a table the result is null although
    // m_viewer is set, as the table is reached through TableView. A hidden viewer kept after
    // closing is not returned either.
    return d->m_kind == Pdf || d->m_kind == Picture ? d->m_viewer.get() : nullptr;
}

qint32 TextCoderWindow::GetDocKind() const
{
    return d->m_kind;
}

qint32 TextCoderWindow::GetShownDocument() const
{
    return d->m_shownId;
}

bool TextCoderWindow::IsTextDocument() const
{
    return d->m_kind == RichText;
}

bool TextCoderWindow::HasDocument() const
{
    // The kinds from rich text to table are taken as one run of values, with NoDocument outside
    // it.
    return d->m_kind >= RichText && d->m_kind <= Table;
}

bool TextCoderWindow::IsPdfOrPicture() const
{
    return d->m_kind == Pdf || d->m_kind == Picture;
}

bool TextCoderWindow::IsPdf() const
{
    return d->m_kind == Pdf;
}

QString TextCoderWindow::GetDocumentTitle() const
{
    return d->m_caption;
}

int TextCoderWindow::GetStripeCount() const
{
    return int(d->m_stripes.size());
}

int TextCoderWindow::GetMemoCount() const
{
    return int(d->m_memos.size());
}

int TextCoderWindow::GetLinkCount() const
{
    return int(d->m_links.size());
}

int TextCoderWindow::GetStripeLaneCount() const
{
    return d->m_laneCount;
}

const StripeItem& TextCoderWindow::StripeAt(int index) const
{
    // The index must lie between 0 and GetStripeCount() - 1. The reference holds until the list of
    // stripes changes, so it should not be kept across an added or removed coding.
    return d->m_stripes.at(index);
}

void TextCoderWindow::SetBatchUpdate(bool on)
{
    // While on, newly added codings are taken in without layout. Switching it off does not catch
    // up on that; the caller has to call Refresh.
    d->m_batchUpdate = on;
}

int TextCoderWindow::GetParagraphCount() const
{
    // The table holds two entries per paragraph, so 6 entries stand for 3 paragraphs.
    return int(d->m_paragraphs.characters.size() / 2);
}

int TextCoderWindow::EditStartLength() const
{
    return d->m_editStartLength;
}

const InTextMemoItem& TextCoderWindow::MemoAt(int index) const
{
    return d->m_memos.at(index);
}

const LinkItem& TextCoderWindow::LinkAt(int index) const
{
    return d->m_links.at(index);
}

QString TextCoderWindow::PendingLinkText() const
{
    return d->m_pendingLinkText;
}

qint32 TextCoderWindow::PendingLinkId() const
{
    // 0 means that no link is pending, which is also the state after a document has been cleared.
    return d->m_pendingLinkId;
}

CRTFTipCtrl& TextCoderWindow::LinkTip()
{
    return d->m_linkTip;
}

bool TextCoderWindow::OffersContextSearch() const
{
    // A picture has no text to search, so it is the one document kind left out.
    return d->m_kind == RichText || d->m_kind == Pdf || d->m_kind == Table;
}

const QList<TableHit>& TextCoderWindow::TableHits() const
{
    // Clearing the document empties this list, so positions taken from it do not outlast the table
    // they belong to.
    return d->m_tableHits;
}

CSideColumnG* TextCoderWindow::TextControl() const
{
    return d->m_text;
}

CChartWndC* TextCoderWindow::StripeMargin() const
{
    return d->m_stripeMargin;
}

CChartWndE* TextCoderWindow::MemoMargin() const
{
    return d->m_memoMargin;
}

CChartWndF* TextCoderWindow::ParagraphMargin() const
{
    return d->m_paragraphMargin;
}

QTabBar* TextCoderWindow::Tabs() const
{
    return d->m_tabs;
}
