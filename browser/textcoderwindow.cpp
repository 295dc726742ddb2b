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

constexpr char kDocTabsKey[] = "DocTabs";

/// The control's zoom step for a stored scale factor (1.0 is no zoom).
int ZoomStepOf(double scale)
{
    if (!(scale > 0) || std::abs(scale - 1.0) < 1e-6)
        return 0;
    const double step = scale >= 1.0 ? 64.0 - 64.0 / scale : 64.0 * scale - 64.0;
    return std::clamp(int(std::lround(step)), CSideColumnG::kZoomMin, CSideColumnG::kZoomMax);
}

double ScaleOf(int step)
{
    if (step == 0)
        return 1.0;
    return step > 0 ? 64.0 / (64.0 - step) : (64.0 + step) / 64.0;
}

}  // namespace

TextCoderWindow::TextCoderWindow(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>())
{
    setFocusPolicy(Qt::StrongFocus);
    d->m_tabs = new QTabBar(this);
    d->m_tabs->setDrawBase(false);
    d->m_tabs->setExpanding(false);
    d->m_tabs->hide();
    connect(d->m_tabs, &QTabBar::tabBarClicked, this, &TextCoderWindow::OnTabClicked);

    d->m_headerModel = new QStandardItemModel(0, 2, this);
    // The two items name nothing: the codes column and the text column.
    d->m_headerModel->setHorizontalHeaderLabels({QString(), QString()});
    d->m_header = new QHeaderView(Qt::Horizontal, this);
    d->m_header->setModel(d->m_headerModel);
    d->m_header->setSectionsMovable(true);
    d->m_header->setStretchLastSection(false);
    d->m_header->setFixedHeight(BrowserLayout::HeaderHeight);
    d->m_header->setProperty("controlId", BrowserControl::Header);
    connect(d->m_header, &QHeaderView::sectionMoved, this, [this] { OnHeaderMoved(); });
    connect(d->m_header, &QHeaderView::sectionResized, this, [this](int item, int, int width) {
        if (!d->m_layoutSuspended)
            OnHeaderEndTrack(item, width);
    });
    connect(d->m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this] { OnHeaderDividerDblClick(); });

    d->m_text = new CSideColumnG(this);
    d->m_text->Create(kStyleChild | kStyleVisible | kStyleVScroll | kStyleMultiline | kStyleReadOnly | kStyleNoHideSel,
                   QRect(), this, BrowserControl::Text);
    d->m_text->SetOwner(this);
    d->m_text->document()->setUndoRedoEnabled(true);
    connect(d->m_text->document(), &QTextDocument::contentsChange, this, &TextCoderWindow::OnContentsChange);
    connect(d->m_text, &CRichEditWnd::LinkClicked, this, &TextCoderWindow::OnLinkClicked);
    d->m_text->setAcceptDrops(true);
    d->m_text->viewport()->installEventFilter(this);
    // The tip of a link shows while the mouse rests over it.
    d->m_text->viewport()->setMouseTracking(true);
    d->m_linkTip.Create(this);
    d->m_linkTip.SetTipsEnabled(true);

    d->m_memoMargin = new CChartWndE(this);
    d->m_memoMargin->SetOwner(this);
    d->m_memoMargin->SetControlId(BrowserControl::MemoMargin);
    d->m_memoMargin->SetMemos(&d->m_memoMarks);
    // One symbol per memo type; without them no memo could be seen or clicked.
    d->m_memoMargin->SetImages(TreeImages::MemoImages());

    d->m_stripeMargin = new CChartWndC(this);
    d->m_stripeMargin->SetOwner(this);
    d->m_stripeMargin->SetControlId(BrowserControl::StripeMargin);
    d->m_stripeMargin->SetStripes(&d->m_stripeRecords);

    d->m_paragraphMargin = new CChartWndF(this);
    d->m_paragraphMargin->SetOwner(this);
    d->m_paragraphMargin->SetControlId(BrowserControl::ParagraphMargin);
    d->m_paragraphMargin->SetTextControl(d->m_text);
    d->m_paragraphMargin->SetSource(&d->m_paragraphs);
    d->m_paragraphMargin->SetMediaMarks(&d->m_markBands, 0);
    d->m_paragraphMargin->m_showGeoStrip = false;

    LoadSettings();
    LayoutChildren();
}

TextCoderWindow::~TextCoderWindow()
{
    // Storing the settings and closing may reach the registry: leave it first.
    LeaveRegistry();
    SaveSettings();
    d->m_stripeMargin->SetStripes(nullptr);
    d->m_memoMargin->SetMemos(nullptr);
    d->m_paragraphMargin->SetSource(nullptr);
    d->m_paragraphMargin->SetMediaMarks(nullptr, 0);
}

// ---- Requests to the owner ---------------------------------------------------

void TextCoderWindow::Request(NotifyHead& record)
{
    // The children's requests go on as they came, with their own sender.
    if (RequestOwner* owner = GetOwner())
        owner->Request(record);
}

QString TextCoderWindow::ProjectIdentity() const
{
    return GetOwner() ? GetOwner()->ProjectIdentity() : QString();
}

bool TextCoderWindow::RequestFromParent(ListNotifyInfo& info)
{
    return QueryOwner(info);
}

bool TextCoderWindow::ReadRecord(qint32 topic, qint32 id, const std::function<bool(RowBuffer&)>& take)
{
    RecordNotifyInfo info;
    info.topic = topic;
    info.key = id;
    // Only a link's blob (its target) is shown; a coding's segment text is
    // streamed anew from the text when its edit is written back.
    info.readBlobs = topic == ObjectKind::Links;
    SendToOwner(info);
    return info.found && !info.row.IsEmpty() && take(info.row);
}

QString TextCoderWindow::ReadSetting(const QString& key)
{
    SettingNotifyInfo info(RequestCode::ReadSetting);
    info.key = key;
    SendToOwner(info);
    return info.result ? info.value : QString();
}

void TextCoderWindow::WriteSetting(const QString& key, const QString& value)
{
    SettingNotifyInfo info(RequestCode::WriteSetting);
    info.key = key;
    info.value = value;
    SendToOwner(info);
}

// ---- Pane interface -----------------------------------------------------------

bool TextCoderWindow::IsShown(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::Documents:
    case BroadcastKind::OpenDocumentItems:
        return d->m_shownId != 0 && id == d->m_shownId;
    case BroadcastKind::DocumentTabs:
        return true;
    case ObjectKind::Codings:
        return std::any_of(d->m_stripes.cbegin(), d->m_stripes.cend(), [id](const StripeItem& s) { return s.row.ID == id; });
    case ObjectKind::Memos:
        return std::any_of(d->m_memos.cbegin(), d->m_memos.cend(), [id](const InTextMemoItem& m) { return m.row.ID == id; });
    case ObjectKind::Links:
        return FindLinkById(id) >= 0;
    case ObjectKind::MediaMarks:
        return d->m_timeMarks && std::any_of(d->m_timeMarks->cbegin(), d->m_timeMarks->cend(),
                                          [id](const TimeMarkItem& m) { return m.id == id; });
    default:
        return false;
    }
}

bool TextCoderWindow::OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32 parentTopic, qint32 parentId)
{
    if (ids.isEmpty() || (parentTopic != ObjectKind::Documents && parentTopic != BroadcastKind::OpenDocumentItems)
        || parentId != d->m_shownId || d->m_shownId == 0)
        return false;
    int taken = 0;
    // A record that cannot be read is skipped.
    for (const quint32 id : ids)
        taken += TakeRecord(topic, qint32(id), false, false);
    if (topic == ObjectKind::Codings) {
        if (!d->m_batchUpdate) {
            Refresh(true);
            RedrawCodingStripes();
        }
    } else if (topic == ObjectKind::Memos) {
        Refresh(true);
    } else if (topic == ObjectKind::Links) {
        UpdateLinkEffects();
    }
    return taken > 0;
}

bool TextCoderWindow::OnObjectAdded(qint32 topic, qint32 id, qint32, qint32 parentTopic, qint32 parentId, bool)
{
    if ((parentTopic != ObjectKind::Documents && parentTopic != BroadcastKind::OpenDocumentItems)
        || parentId != d->m_shownId || d->m_shownId == 0)
        return false;
    // During a batch the frame lays out once at the end.
    return TakeRecord(topic, id, topic == ObjectKind::Codings ? !d->m_batchUpdate : true, false);
}

bool TextCoderWindow::TakeRecord(qint32 topic, qint32 id, bool layout, bool update)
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
    ClearDocument(true, true);
    NotifyContextSearch(ContextSearchCode::Reset);
    while (d->m_tabs->count() > 0)
        d->m_tabs->removeTab(0);
    d->m_tabs->hide();
    LayoutChildren();
}

void TextCoderWindow::OnObjectDeleted(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::Documents: {
        const int tab = TabOf(id);
        if ((tab >= 0 && d->m_tabs->count() > 1) || id != d->m_shownId) {
            if (tab < 0)
                return;
            const bool shown = id == d->m_shownId;
            d->m_tabs->removeTab(tab);
            d->m_tabs->setVisible(d->m_tabs->count() > 1);
            if (shown && d->m_tabs->count() > 0) {
                // The neighbour takes the place of the deleted document.
                const qint32 neighbour = d->m_tabs->tabData(std::min(tab, d->m_tabs->count() - 1)).toInt();
                ClearDocument(false, true);
                OpenDocument(ObjectKind::Documents, neighbour, OpenMode::ActiveTab);
            }
            LayoutChildren();
            return;
        }
        ClearDocument(true, true);
        if (tab >= 0)
            d->m_tabs->removeTab(tab);
        return;
    }
    case ObjectKind::Codings:
        RemoveStripe(id, true);
        return;
    case ObjectKind::Memos:
        RemoveMemoItem(id, true);
        return;
    case ObjectKind::Links:
        RemoveLinkItem(id);
        return;
    case BroadcastKind::DocumentTabs:
        while (d->m_tabs->count() > 0)
            d->m_tabs->removeTab(0);
        d->m_tabs->hide();
        ClearDocument(false, true);
        return;
    default:
        return;
    }
}

void TextCoderWindow::OnObjectChanged(qint32 topic, qint32 id)
{
    switch (topic) {
    case ObjectKind::Documents: {
        const int tab = TabOf(id);
        if (id != d->m_shownId && tab < 0)
            return;
        ListNotifyInfo info;
        info.topic = ObjectKind::Documents;
        info.itemId = id;
        info.mask = BrowserRequest::DocumentChanged;
        if (!RequestFromParent(info))
            return;
        if (id == d->m_shownId)
            SetCaptionText(info.name);
        if (tab >= 0)
            d->m_tabs->setTabText(tab, info.secondText);
        return;
    }
    case ObjectKind::Codings:
    case ObjectKind::Memos:
    case ObjectKind::Links:
        TakeRecord(topic, id, true, true);
        return;
    case BroadcastKind::DocumentTabs:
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
    return (kind >= ObjectKind::DocumentGroups && kind <= ObjectKind::DocumentSetMembers) || kind == ObjectKind::Codes;
}

}  // namespace

Qt::DropAction TextCoderWindow::OnDragOver(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    if (!IsBrowserDropKind(draggedKind))
        return Qt::IgnoreAction;
    const qint32 answer =
        RequestDrop(false, screenPos, d->m_dropKeys, draggedKind, draggedId, ObjectKind::DocumentText, 0);
    return answer == 1 ? Qt::CopyAction : answer == 2 ? Qt::MoveAction : Qt::IgnoreAction;
}

bool TextCoderWindow::OnDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    if (!IsBrowserDropKind(draggedKind))
        return false;
    return RequestDrop(true, screenPos, d->m_dropKeys, draggedKind, draggedId, ObjectKind::DocumentText, 0) != 0;
}

bool TextCoderWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == d->m_text->viewport())
        LinkMouseEvent(event);
    if (watched != d->m_text->viewport()
        || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QWidget::eventFilter(watched, event);
    // Only payloads of this program and project are ours; anything else
    // (text dragged in edit mode) is the text control's.
    auto* drag = static_cast<QDropEvent*>(event);
    CDragObject payload;
    if (CDragObject::ReadMimeData(drag->mimeData(), ProjectIdentity(), payload) != CDragObject::ReadResult::Accepted
        || !IsBrowserDropKind(payload.m_kind))
        return QWidget::eventFilter(watched, event);
    const QPoint screenPos = d->m_text->viewport()->mapToGlobal(drag->position().toPoint());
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
            drag->setDropAction(effect);
            drag->accept();
        }
    }
    d->m_dropKeys = 0;
    return true;
}

void TextCoderWindow::SelectObject(qint32 topic, qint32 id, qint32 flag)
{
    if (topic != ObjectKind::MediaMarks || flag != 1 || !d->m_timeMarks || !IsTextDocument())
        return;
    for (qsizetype i = 0; i < d->m_timeMarks->size(); ++i) {
        if (d->m_timeMarks->at(i).id != id)
            continue;
        const int start = d->m_timeMarks->at(i).position;
        const int end = i + 1 < d->m_timeMarks->size() ? d->m_timeMarks->at(i + 1).position : GetTextLength();
        d->m_text->SetSel(start, end);
        d->m_paragraphMargin->repaint();
        return;
    }
}

// ---- Opening and closing -------------------------------------------------------

bool TextCoderWindow::OpenDocument(qint32 topic, qint32 id, OpenMode mode)
{
    if (topic != ObjectKind::Documents || id == 0 || id == d->m_shownId)
        return false;
    if (mode == OpenMode::TabOnly) {
        if (TabOf(id) >= 0)
            return true;
        ListNotifyInfo tab;
        tab.topic = ObjectKind::Documents;
        tab.itemId = id;
        tab.mask = BrowserRequest::AddTab;
        if (RequestFromParent(tab)) {
            InsertTab(0, id, tab, false);
            d->m_tabs->setVisible(d->m_tabs->count() > 1);
            LayoutChildren();
        }
        return true;
    }
    if (d->m_shownId != 0)
        SaveViewState(true);
    ListNotifyInfo answer;
    answer.topic = ObjectKind::Documents;
    answer.itemId = id;
    answer.mask = BrowserRequest::OpenDocument;
    if (!RequestFromParent(answer))
        return false;

    d->m_loading = true;
    ClearDocument(false, answer.content.isEmpty());
    UpdateTabs(id, mode, answer);
    SetCaptionText(answer.name);
    SwitchChildren(answer.documentType);
    LoadContent(answer);
    const int stored = answer.viewState.codesWndWidth;
    d->m_codesWidth = stored == 0 ? BrowserLayout::DefaultCodesWidth : stored;
    Refresh(true);
    d->m_shownId = id;
    d->m_loading = false;
    ApplyViewValues(answer.viewState);
    emit PageChanged();
    NotifyContextSearch(ContextSearchCode::SearchAgain);
    return true;
}

void TextCoderWindow::UpdateTabs(qint32 id, OpenMode mode, const ListNotifyInfo& answer)
{
    const int existing = TabOf(id);
    if (existing >= 0) {
        d->m_tabs->setCurrentIndex(existing);
    } else if (mode == OpenMode::ActiveTab && d->m_tabs->count() > 0) {
        // The active tab now shows this document.
        const int current = std::max(0, d->m_tabs->currentIndex());
        d->m_tabs->setTabData(current, id);
        d->m_tabs->setTabText(current, answer.secondText);
    } else {
        InsertTab(0, id, answer, true);
    }
    d->m_tabs->setVisible(d->m_tabs->count() > 1);
}

int TextCoderWindow::TabOf(qint32 id) const
{
    for (int i = 0; i < d->m_tabs->count(); ++i)
        if (d->m_tabs->tabData(i).toInt() == id)
            return i;
    return -1;
}

void TextCoderWindow::InsertTab(int index, qint32 id, const ListNotifyInfo& answer, bool select)
{
    const QSignalBlocker block(d->m_tabs);
    const int tab = d->m_tabs->insertTab(index, answer.secondText);
    d->m_tabs->setTabData(tab, id);
    if (select)
        d->m_tabs->setCurrentIndex(tab);
}

void TextCoderWindow::OnTabClicked(int index)
{
    if (index < 0)
        return;
    const qint32 id = d->m_tabs->tabData(index).toInt();
    if (id == d->m_shownId)
        return;
    // The frame commits pending edits and shows the document.
    IdListNotifyInfo info(RequestCode::OpenItem);
    info.kind = ObjectKind::Documents;
    info.itemId = id;
    info.sourceFlags = 0x200;
    SendToOwner(info);
}

void TextCoderWindow::ClearDocument(bool repaint, bool close)
{
    if (close)
        CloseShownDocument();
    d->m_stripes.clear();
    d->m_stripeRecords.clear();
    d->m_memos.clear();
    d->m_memoMarks.clear();
    d->m_links.clear();
    d->m_linkTip.Hide();
    d->m_tipLinkId = 0;
    d->m_pendingLinkId = 0;
    d->m_pressedLink = -1;
    d->m_paragraphs = ParagraphTables();
    d->m_paragraphMap.clear();
    d->m_hits.Reset();
    d->m_tableHits.clear();
    d->m_tableEdited = false;
    d->m_stripeIterator = d->m_memoIterator = d->m_linkIterator = d->m_markIterator = 0;
    d->m_laneCount = 0;
    d->m_hotCoding = 0;
    d->m_memoWidth = BrowserLayout::MinMarginWidth;
    d->m_codesWidth = std::max(d->m_codesWidth, BrowserLayout::MinMarginWidth);
    d->m_text->SetOwnerSelections({});
    d->m_stripeMargin->SetStripes(&d->m_stripeRecords);
    d->m_shownId = 0;
    LayoutChildren();
    if (repaint)
        InvalidateAll();
}

void TextCoderWindow::CloseShownDocument()
{
    d->m_kind = NoDocument;
    if (d->m_viewer) {
        d->m_viewer->Close();
        d->m_viewer->Widget()->hide();
    }
    const bool wasLoading = std::exchange(d->m_loading, true);
    d->m_text->SetEditable(false);
    // An empty text, not a null one: a null text leaves the control as it is.
    d->m_text->SetText(QStringLiteral(""));
    d->m_text->document()->clearUndoRedoStacks();
    d->m_text->show();
    d->m_loading = wasLoading;
    d->m_modified = false;
    SetCaptionText(QString());
}

void TextCoderWindow::SwitchChildren(qint32 kind)
{
    d->m_kind = kind;
    if (kind == RichText || kind < RichText || kind > Table) {
        d->m_kind = RichText;
        if (d->m_viewer) {
            d->m_viewer->Close();
            d->m_viewer->Widget()->hide();
        }
        d->m_text->show();
        d->m_textLength = 0;
        d->m_paragraphWidth = BrowserLayout::MinMarginWidth;
        return;
    }
    if (!d->m_viewer || d->m_viewerKind != kind) {
        // The PDF viewer's view choices outlive it.
        d->m_pdfContinuous = PdfContinuous();
        d->m_pdfBookmarks = PdfBookmarksShown();
        d->m_viewer.reset();
        if (d->m_viewerFactory)
            d->m_viewer = d->m_viewerFactory(kind, this);
        if (d->m_viewer)
            d->m_viewer->SetHost(this);
        d->m_viewerKind = kind;
        if (kind == Table)
            ConnectTableView();
        else if (d->m_viewer)
            ApplyViewerSettings();
    }
    d->m_text->hide();
    d->m_text->SetText(QString());
    if (d->m_viewer)
        d->m_viewer->Widget()->show();
    d->m_paragraphWidth = 0;
}

void TextCoderWindow::LoadContent(const ListNotifyInfo& answer)
{
    if (d->m_kind != RichText) {
        if (d->m_viewer)
            d->m_viewer->Load(answer.content, d->m_kind, answer.zoom, answer.viewState);
        return;
    }
    d->m_text->setUpdatesEnabled(false);
    // Zoom and background first: changing them lays the whole text out again.
    d->m_text->SetZoom(ZoomStepOf(answer.zoom));
    if (d->m_text->BackgroundColor() != 0x00FFFFFF)
        d->m_text->SetBackgroundColor(0x00FFFFFF);
    d->m_text->StreamInRtf(&answer.content, false);
    d->m_text->document()->clearUndoRedoStacks();
    d->m_hasTables = false;
    for (QTextFrame* frame : d->m_text->document()->rootFrame()->childFrames())
        d->m_hasTables = d->m_hasTables || qobject_cast<QTextTable*>(frame);
    d->m_textLength = GetTextLength();
    RebuildParagraphs();
    d->m_text->setUpdatesEnabled(true);
}

void TextCoderWindow::ApplyViewValues(const DocumentViewState& view)
{
    if (d->m_kind != RichText)
        return;
    d->m_text->setUpdatesEnabled(false);
    d->m_text->SetSel(std::clamp(view.selY1, 0, GetTextLength()), std::clamp(view.selY2, 0, GetTextLength()));
    // The first visible line: lines the layout has not reached yet count
    // one per paragraph.
    const QTextBlock block = d->m_text->document()->findBlockByLineNumber(std::max(0, view.scrollPosY));
    if (block.isValid()) {
        const QRectF rect = d->m_text->document()->documentLayout()->blockBoundingRect(block);
        int top = int(rect.top());
        if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0) {
            const int line = std::clamp(view.scrollPosY - block.firstLineNumber(), 0, lines->lineCount() - 1);
            top += int(lines->lineAt(line).y());
        }
        d->m_text->verticalScrollBar()->setValue(top);
    }
    d->m_text->setUpdatesEnabled(true);
    Refresh(false);
}

void TextCoderWindow::SaveViewState(bool withContent)
{
    Q_UNUSED(withContent);   // only the table view stores its content with the view
    if (d->m_shownId == 0 || !HasDocument())
        return;
    ListNotifyInfo info;
    info.topic = ObjectKind::Documents;
    info.itemId = d->m_shownId;
    info.mask = ListNotifyMask::View;
    info.query = false;
    if (d->m_kind == RichText) {
        info.zoom = ScaleOf(d->m_text->ZoomStep());
        int start = 0;
        int end = 0;
        d->m_text->GetSel(start, end);
        const QTextCursor top = d->m_text->cursorForPosition(QPoint(0, 0));
        const QTextBlock block = top.block();
        int line = block.firstLineNumber();
        if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0)
            line += std::max(0, lines->lineForTextPosition(top.positionInBlock()).lineNumber());
        info.viewState = {d->m_codesWidth, 1, 0, line, 1, 0, start, 0, end};
    } else if (d->m_viewer) {
        d->m_viewer->SaveView(info.zoom, info.viewState);
        info.viewState.codesWndWidth = d->m_codesWidth;
    }
    SendToOwner(info);
}

void TextCoderWindow::RestoreViewState()
{
    if (d->m_shownId == 0 || d->m_kind != RichText)
        return;
    ListNotifyInfo info;
    info.topic = ObjectKind::Documents;
    info.itemId = d->m_shownId;
    info.mask = ListNotifyMask::View;
    if (RequestFromParent(info))
        ApplyViewValues(info.viewState);
    d->m_text->viewport()->update();
}

void TextCoderWindow::SaveDocTabs()
{
    QString value;
    for (int i = 0; i < d->m_tabs->count(); ++i)
        value += QStringLiteral("%1|").arg(d->m_tabs->tabData(i).toInt());
    if (d->m_tabs->count() > 0)
        value += QStringLiteral("%1|").arg(d->m_tabs->tabData(std::max(0, d->m_tabs->currentIndex())).toInt());
    WriteSetting(QString::fromLatin1(kDocTabsKey), value);
}

void TextCoderWindow::RestoreDocTabs()
{
    if (d->m_tabs->count() > 0)
        return;
    QList<qint32> ids;
    for (const QString& part : ReadSetting(QString::fromLatin1(kDocTabsKey)).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(id);
    }
    qint32 active = 0;
    if (ids.size() > 1)
        active = ids.takeLast();
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        if (TabOf(ids[i]) >= 0)
            continue;
        ListNotifyInfo tab;
        tab.topic = ObjectKind::Documents;
        tab.itemId = ids[i];
        tab.mask = BrowserRequest::RestoreTab;
        if (RequestFromParent(tab))
            InsertTab(0, ids[i], tab, false);
    }
    d->m_tabs->setVisible(d->m_tabs->count() > 1);
    if (active != 0 && TabOf(active) >= 0) {
        const QSignalBlocker block(d->m_tabs);
        d->m_tabs->setCurrentIndex(TabOf(active));
    }
    LayoutChildren();
}

void TextCoderWindow::SetCaptionText(const QString& text)
{
    if (d->m_caption == text)
        return;
    d->m_caption = text;
    setWindowTitle(text);
}

// ---- Layout --------------------------------------------------------------------

void TextCoderWindow::LayoutChildren()
{
    const QRect client = rect().adjusted(1, 1, -1, -1);
    if (client.width() <= 0)
        return;
    int top = client.top();
    if (d->m_tabs->isVisible()) {
        const int height = d->m_tabs->sizeHint().height();
        d->m_tabs->setGeometry(client.left(), top, client.width(), height);
        top += height;
    }
    const int width = client.width();
    int codes = std::max(d->m_codesWidth, BrowserLayout::MinMarginWidth);
    if (width > BrowserLayout::HalfWidthAbove)
        codes = std::min(codes, width / 2);
    d->m_codesWidth = codes;
    const int textWidth = width - codes;
    {
        // Sizing the header items must not read back as a user's drag.
        const bool wasSuspended = std::exchange(d->m_layoutSuspended, true);
        d->m_header->setGeometry(client.left(), top, width, BrowserLayout::HeaderHeight);
        d->m_header->resizeSection(0, codes);
        d->m_header->resizeSection(1, textWidth);
        d->m_layoutSuspended = wasSuspended;
    }
    const int childTop = top + BrowserLayout::HeaderHeight + 1;
    const int height = std::max(0, client.bottom() + 1 - childTop);
    const int codesLeft = d->m_codesLeft ? client.left() : client.left() + textWidth;
    const int textLeft = d->m_codesLeft ? client.left() + codes : client.left();
    d->m_stripeMargin->setGeometry(codesLeft + 1, childTop, codes - (d->m_codesLeft ? 1 : 0) - 1, height);
    d->m_stripeMargin->m_lanesFromLeft = !d->m_codesLeft;
    int x = textLeft + 1;
    d->m_memoMargin->setGeometry(x, childTop, std::max(0, d->m_memoWidth - 1), height);
    x += d->m_memoWidth;
    const int paragraphWidth = d->m_kind == RichText || d->m_kind == NoDocument ? d->m_paragraphWidth : 0;
    d->m_paragraphMargin->setVisible(paragraphWidth >= 1);
    if (paragraphWidth >= 1) {
        d->m_paragraphMargin->m_numberWidth = paragraphWidth - 1;
        const int full = paragraphWidth - 1 + (d->m_paragraphMargin->m_showMediaColumn ? d->m_paragraphMargin->m_mediaWidth : 0)
                         + (d->m_paragraphMargin->m_showGeoStrip ? d->m_paragraphMargin->m_geoStripWidth : 0);
        d->m_paragraphMargin->setGeometry(x, childTop, full, height);
        x += full + 1;
    }
    const QRect viewer(x, childTop, std::max(0, textLeft + textWidth - x - (d->m_codesLeft ? 0 : 1)), height);
    d->m_text->setGeometry(viewer);
    if (d->m_viewer)
        d->m_viewer->Widget()->setGeometry(viewer);
}

void TextCoderWindow::Refresh(bool full)
{
    if (!d->m_layoutSuspended)
        LayoutChildren();
    const bool memoWidthChanged = LayoutMemos();
    if (memoWidthChanged && !d->m_layoutSuspended)
        LayoutChildren();
    ApplyStripeFilters();
    UpdateStripeLines();
    LayoutStripeLanes();
    PositionStripes();
    if (!d->m_layoutSuspended)
        LayoutChildren();
    LayoutParagraphPositions();
    if (d->m_kind == Table)
        LayoutMemoPositions();
    LayoutTimeMarks();
    if (full && !d->m_layoutSuspended)
        InvalidateAll();
}

void TextCoderWindow::InvalidateAll()
{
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
    FocusView();
}

void TextCoderWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
    if (width() > BrowserLayout::HalfWidthAbove)
        Refresh(true);
}

void TextCoderWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Separators beside the margins.
    const int top = d->m_stripeMargin->geometry().top();
    for (const QWidget* child : {static_cast<QWidget*>(d->m_memoMargin), static_cast<QWidget*>(d->m_paragraphMargin),
                                 static_cast<QWidget*>(d->m_stripeMargin)})
        if (child->isVisible())
            painter.drawLine(child->geometry().right() + 1, top, child->geometry().right() + 1, height());
}

int TextCoderWindow::GetTextLength() const
{
    if (d->m_kind == Table)
        return TableView() ? TableView()->TextLength() : 0;
    return d->m_kind == RichText ? FromDoc(DocumentLength()) : 0;
}

bool TextCoderWindow::GetDocumentBytes(QByteArray& bytes) const
{
    bytes.clear();
    if (d->m_kind == Table)
        return TableView() && TableView()->SaveToBytes(bytes);
    return WriteRichTextTo(bytes);
}

bool TextCoderWindow::WriteRichTextTo(QByteArray& bytes) const
{
    if (d->m_kind != RichText)
        return false;
    QByteArray rtf;
    d->m_text->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    bytes += rtf;
    return true;
}

// ---- What the header answered inline --------------------------------------

void TextCoderWindow::SetViewerFactory(DocumentViewerFactory factory)
{
    d->m_viewerFactory = std::move(factory);
}

IDocumentViewer* TextCoderWindow::Viewer() const
{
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
    return d->m_stripes.at(index);
}

bool TextCoderWindow::ColourAll() const
{
    return d->m_colourAll;
}

void TextCoderWindow::SetBatchUpdate(bool on)
{
    d->m_batchUpdate = on;
}

bool TextCoderWindow::ShowsLabels() const
{
    return d->m_showLabels;
}

const QList<COLORREF>& TextCoderWindow::GetColourFilter() const
{
    return d->m_colourFilter;
}

int TextCoderWindow::GetParagraphCount() const
{
    return int(d->m_paragraphs.characters.size() / 2);
}

int TextCoderWindow::EditStartLength() const
{
    return d->m_editStartLength;
}

bool TextCoderWindow::IsModified() const
{
    return d->m_modified;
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
    return d->m_pendingLinkId;
}

CRTFTipCtrl& TextCoderWindow::LinkTip()
{
    return d->m_linkTip;
}

void TextCoderWindow::NoteCommitRefused()
{
    d->m_commitRefused = true;
}

bool TextCoderWindow::OffersContextSearch() const
{
    return d->m_kind == RichText || d->m_kind == Pdf || d->m_kind == Table;
}

int TextCoderWindow::CodesColumnWidth() const
{
    return d->m_codesWidth;
}

bool TextCoderWindow::CodesColumnLeft() const
{
    return d->m_codesLeft;
}

const QList<TableHit>& TextCoderWindow::TableHits() const
{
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
