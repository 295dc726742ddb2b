/*
 * Shows a retrieval result as one scrolling text with a strip of boxes beside it, while only a
 * window of the result is loaded. m_all lists the whole result and m_allIds its ids; the strip's
 * items match the entries from m_first on, and m_segments keeps their data. Read asks the owner
 * for a segment, InsertSegments puts it into text and strip, then AlignBoxes, LayoutMemoMarkers
 * and SyncStrip must follow in that order. Scrolling calls SlideIfNeeded, which loads at one end
 * and drops at the other. Those edits scroll the text too, so m_filling and m_sliding hold further
 * slides back.
 */
#include "retrieval/segmentsctrl.h"

#include "document/projectqueries.h"
#include "document/segmentsrole.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "platform/files/completesavefile.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "retrieval/retrievalids.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "ui/dragstripwnd.h"
#include "ui/headerctrl.h"
#include "ui/printengine.h"
#include "ui/textpaneex.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <malloc.h>

namespace {

constexpr int kTextId = 7;
constexpr int kStripId = 98;
constexpr int kHeaderId = 505;
constexpr int kMemoMarginId = 516;
constexpr int kHeaderHeight = 14;
constexpr int kMinimumMemoWidth = 23;
// The limits for a dragged strip, and for the share of the pane that automatic fitting may take. A
// width read from the settings, or fitted by a double click on the header's handle, is not clamped
// to them here.
constexpr int kMinimumStripWidth = 50;
constexpr int kMaximumStripWidth = 200;
constexpr int kPreviewUnits = 63;
constexpr int kPictureWidth = 400;
constexpr int kBoxGap = 8;
constexpr int kGlyphSize = 12;
constexpr COLORREF kBoxColour = MakeColor(255, 255, 200);
// The header's columns by their logical index.
constexpr int kStripColumn = 0;
constexpr int kTextColumn = 1;
const QString kSection = QStringLiteral("SegmentsCtrl");
const QString kSettingsKey = QStringLiteral("Settings");

/// The wait window of a report that writes no file (a print), with the wait
/// cursor and a Cancel: the heading stands before the report's count.
class ReportWait {
public:
    explicit ReportWait(const QString& heading) : m_window(heading) { SetWaitHeading(heading); }
    ~ReportWait() { SetWaitHeading(QString()); }
    ReportWait(const ReportWait&) = delete;
    ReportWait& operator=(const ReportWait&) = delete;

private:
    // Members are destroyed in reverse order, so the cancel scope ends first, then the window, and
    // the cursor last. The destructor's body runs before all three and clears the heading while
    // the window still stands.
    WaitCursor m_cursor;
    WaitWindowScope m_window;
    WaitCancelScope m_cancel;
};

/// A stopped report has freed its text, a great many small blocks among
/// others still in use: the allocator keeps such pages unless asked to
/// hand them back to the system.
void GiveBackFreedMemory()
{
    // The argument is the spare room to leave at the top of the heap, here none. This is a call of
    // the GNU C library, so the file depends on a platform that has it.
    malloc_trim(0);
}

// The strip's line icons: 0 group, 1 code, 2 paragraphs, 3 + the document
// kind (rich text, PDF, picture, table).
QList<QPixmap> StripGlyphs()
{
    QList<QPixmap> glyphs;
    // Draws one glyph on a transparent square and appends it, so the order of the calls below
    // fixes each glyph's index.
    const auto glyph = [&glyphs](const std::function<void(QPainter&)>& draw) {
        QPixmap picture(kGlyphSize, kGlyphSize);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        draw(painter);
        glyphs << picture;
    };
    glyph([](QPainter& p) {  // group: a folder
        p.fillRect(1, 3, 10, 8, QColor(235, 190, 70));
        p.fillRect(1, 2, 4, 2, QColor(235, 190, 70));
        p.setPen(QColor(150, 110, 30));
        p.drawRect(1, 3, 9, 7);
    });
    glyph([](QPainter& p) {  // code
        p.fillRect(2, 2, 8, 8, QColor(200, 60, 60));
        p.setPen(QColor(120, 30, 30));
        p.drawRect(2, 2, 7, 7);
    });
    glyph([](QPainter& p) {  // paragraphs
        p.setPen(QColor(110, 110, 110));
        // Gives lines at 2, 5 and 8; the one at 8 stops short, like the last line of a paragraph.
        for (int y = 2; y <= 10; y += 3)
            p.drawLine(1, y, y == 8 ? 7 : 10, y);
    });
    // The order here is that of the document kind: kind 0 lands at index 3 and kind 3 at index 6.
    // InsertSegments clamps the kind to 0 to 3 to match these four, so a new kind needs a colour
    // here and a wider clamp there.
    const QColor kinds[] = {QColor(70, 120, 210), QColor(200, 40, 40), QColor(60, 150, 70), QColor(120, 90, 160)};
    for (const QColor& colour : kinds) {
        glyph([&colour](QPainter& p) {  // a page in the kind's colour
            p.fillRect(2, 1, 8, 10, Qt::white);
            p.setPen(colour);
            p.drawRect(2, 1, 7, 9);
            p.drawLine(4, 4, 7, 4);
            p.drawLine(4, 7, 7, 7);
        });
    }
    return glyphs;
}

// The margin gets a list of one icon, which is why AddMemoMarkers gives each marker image 0.
QList<QPixmap> MemoIcons()
{
    QPixmap icon(12, 14);
    icon.fill(QColor(250, 220, 80));
    QPainter painter(&icon);
    painter.setPen(QColor(150, 120, 30));
    painter.drawRect(0, 0, 11, 13);
    for (int y = 4; y < 12; y += 3)
        painter.drawLine(2, y, 9, y);
    return {icon};
}

// At most 63 units of a segment's text, with its breaks and tabs as spaces.
QString PreviewOf(const QString& text, int start, int end)
{
    // The text is cut first and then replaced unit for unit, so a range of 200 units gives a
    // preview of 63 and one of 10 keeps its 10. Callers pass an end without the separator marks,
    // or the marks would show up as trailing spaces.
    QString preview = text.mid(start, std::min(kPreviewUnits, end - start));
    for (QChar& unit : preview)
        if (unit == QLatin1Char('\r') || unit == QChar(0x000B) || unit == QLatin1Char('\t'))
            unit = QLatin1Char(' ');
    return preview;
}

// A field that the row lacks reads as 0, so callers cannot tell it from a stored 0.
qint32 IntOf(RowBuffer& row, qint32 fieldId)
{
    FieldValue value;
    return row.GetFieldValue(fieldId, value) ? value.GetInt() : 0;
}

}  // namespace

// Builds the children in the order of their needs: the text comes before the strip, which is bound
// to it, and the settings come after the header, whose sections they may move.
SegmentsCtrl::SegmentsCtrl(QWidget* parent) : QWidget(parent), m_glyphs(StripGlyphs())
{
    setFocusPolicy(Qt::StrongFocus);
    m_text = new CTextPaneEx(this);
    m_text->Create(QRect(), this, kTextId);
    m_text->SetOwner(this);
    m_text->m_scrollSync = true;
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fills, slides and spacer changes all edit this document. With undo on, they would be
    // recorded, and an undo would change the text while the strip's items kept their old
    // positions.
    m_text->document()->setUndoRedoEnabled(false);
    // Lets eventFilter see the text's keys before the text handles them, which Ctrl+Home and
    // Ctrl+End need.
    m_text->installEventFilter(this);

    // The model has no rows; it is there to give the header its two sections.
    m_headerModel = new QStandardItemModel(0, 2, this);
    m_headerModel->setHorizontalHeaderLabels({QString(), QString()});
    auto* header = new CHeaderCtrlEx(this);
    // The two columns show their glyphs (source, segment), no captions.
    CHeaderCtrlEx::Look look = header->GetLook();
    look.showGlyphs = true;
    look.drawCaptions = false;
    header->SetLook(look);
    m_header = header;
    m_header->setProperty("controlId", kHeaderId);
    m_header->setModel(m_headerModel);
    m_header->setSectionsMovable(true);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    // LayoutChildren sets sections as narrow as 1 pixel in a small pane. A larger minimum would
    // make the header disagree with the panes below it.
    m_header->setMinimumSectionSize(1);
    m_header->setFixedHeight(kHeaderHeight);
    QFont headerFont = m_header->font();
    headerFont.setPixelSize(kHeaderHeight - 4);
    m_header->setFont(headerFont);
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        // As a posted command, once the header has finished its move.
        QTimer::singleShot(0, this, [this] { OnPaneCommand(SegmentsCommand::HeaderOrder); });
    });
    connect(m_header, &QHeaderView::sectionResized, this, &SegmentsCtrl::HeaderResized);
    connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this] {
        // A successful fit leaves the new width in the strip's own geometry, so it is taken from
        // there. It then counts as the user's choice, which ends the automatic fitting.
        if (m_strip->FitWidth(false)) {
            m_stripWidthChosen = true;
            m_stripWidth = m_strip->width();
            Relayout();
        }
    });

    m_strip = new CDragStripWnd(this);
    m_strip->Create(QRect(), this, kStripId);
    m_strip->SetOwner(this);
    m_strip->SetTextControl(m_text);
    m_strip->SetGlyphs(m_glyphs);
    m_strip->SetLineMetrics(kGlyphSize, kGlyphSize);

    m_memoMargin = new CChartWndE(this);
    m_memoMargin->SetOwner(this);
    m_memoMargin->SetControlId(kMemoMarginId);
    m_memoMargin->SetImages(MemoIcons());
    // The list is handed over once, by address, and edited in place from then on; PlaceMemoMarkers
    // and ClearWindow then only ask the margin to repaint. The list must therefore stay the same
    // member object.
    m_memoMargin->SetMemos(&m_memoMarks);

    // May move a header section, which posts a HeaderOrder command. That command arrives after
    // construction and finds m_stripLeft already matching the header, so it merely lays out again.
    ReadSettings();
    LayoutChildren();
}

SegmentsCtrl::~SegmentsCtrl()
{
    LeaveRegistry();
    // Dragged widths and moved columns live in the members until now and are stored here once,
    // however many changes there were.
    WriteSettings();
}

// ---- Settings ----------------------------------------------------------------

void SegmentsCtrl::ReadSettings()
{
    const QString stored = g_program.ProfilePath.isEmpty()
                               ? QString()
                               : PrivateProfile(g_program.ProfilePath).GetString(kSection, kSettingsKey);
    // The value is a side flag and a width: "0, 120" puts the strip on the right at 120 pixels. A
    // missing or unreadable flag means left, and a missing, unreadable or non-positive width means
    // 50.
    const QStringList parts = stored.split(QLatin1Char(','));
    bool sideRead = false;
    bool widthRead = false;
    const int side = parts.value(0).trimmed().toInt(&sideRead);
    const int width = parts.value(1).trimmed().toInt(&widthRead);
    m_stripLeft = !(sideRead && side == 0);
    // The stored width is taken as it is: the clamp belongs to dragging.
    m_stripWidth = widthRead && width > 0 ? width : kMinimumStripWidth;
    // WriteSettings does not record whether a width was fitted or chosen, so any stored width
    // counts as chosen at the next start and FitStripUnlessChosen leaves it alone.
    m_stripWidthChosen = widthRead && width > 0;
    if (!m_stripLeft)
        m_header->moveSection(m_header->visualIndex(kTextColumn), 0);
}

void SegmentsCtrl::WriteSettings() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile(g_program.ProfilePath)
        .WriteString(kSection, kSettingsKey, QStringLiteral("%1, %2").arg(m_stripLeft ? 1 : 0).arg(m_stripWidth));
}

// ---- Requests -------------------------------------------------------------------

void SegmentsCtrl::Request(NotifyHead& record)
{
    // The strip's clicks, menus and reads go to the owner as they are.
    if (m_owner)
        m_owner->Request(record);
}

// Sends the owner a request and unpacks the row that comes back in the same record. On false,
// loaded is untouched. Without withText the blobs are not asked for, which suits callers that need
// just the numbers.
bool SegmentsCtrl::Read(qint32 topic, qint32 id, Loaded& loaded, bool withText)
{
    RecordNotifyInfo info;
    info.topic = topic;
    info.key = id;
    info.readBlobs = withText;
    info.imageWidth = kPictureWidth;
    info.imageHeight = 0;
    SendRequest(m_owner, this, kControlId, info);
    if (!info.found || info.row.IsEmpty())
        return false;
    ShownSegment& segment = loaded.segment;
    segment.topic = topic;
    segment.coding = id;
    segment.document = IntOf(info.row, CodingField::Document);
    segment.code = IntOf(info.row, CodingField::Code);
    segment.start = IntOf(info.row, CodingField::StartChar);
    segment.end = IntOf(info.row, CodingField::FinishChar);
    segment.firstParagraph = IntOf(info.row, CodingField::StartPara);
    segment.lastParagraph = IntOf(info.row, CodingField::FinishPara);
    segment.weight = IntOf(info.row, CodingField::Weight);
    segment.areaLeft = IntOf(info.row, CodingField::PosX1);
    segment.areaRight = IntOf(info.row, CodingField::PosX2);
    segment.page = IntOf(info.row, CodingField::Page);
    segment.isText = IntOf(info.row, CodingField::IsText);
    segment.area = IntOf(info.row, CodingField::Area);
    FieldValue value;
    // Coverage and comment are assigned only when the row has the field; otherwise the defaults of
    // ShownSegment stand.
    if (info.row.GetFieldValue(CodingField::Coverage, value))
        segment.coverage = value.GetReal();
    if (info.row.GetFieldValue(CodingField::Comment, value))
        segment.comment = value.GetText();
    segment.documentKind = info.documentKind;
    segment.documentName = DisplayText(ObjectKind::Documents, segment.document);
    // Code 0 means no code, and no name is asked for. The empty path then counts as zero levels in
    // BoxHeight.
    segment.codePath = segment.code != 0 ? DisplayText(ObjectKind::Codes, segment.code) : QString();
    loaded.rtf = info.text;
    if (!segment.isText && info.imageMade)
        loaded.picture.loadFromData(info.image);
    return true;
}

QString SegmentsCtrl::DisplayText(qint32 topic, qint32 id)
{
    // The topic fills the upper 32 bits and the id the lower: topic 2 with id 5 gives
    // 0x0000000200000005. The id passes through quint32 first, since a negative one would
    // otherwise spread its sign bits over the topic.
    const quint64 key = (quint64(quint32(topic)) << 32) | quint32(id);
    const auto found = m_names.constFind(key);
    if (found != m_names.cend())
        return *found;
    ListNotifyInfo info;
    info.topic = topic;
    info.itemId = id;
    info.mask = ListNotifyMask::FullName;
    info.query = true;
    SendRequest(m_owner, this, kControlId, info);
    const QString text = info.handled ? info.name : QString();
    // An unanswered name is cached as empty too, so it is not asked for again within the batch.
    // FillWindow, Slide, OnObjectAdded and OnObjectChanged clear the cache before they read, so
    // renamed documents and codes show up.
    m_names.insert(key, text);
    return text;
}

// Hovering and dropping send the same request and differ in perform alone, so one decision of the
// owner serves both. An unhandled request refuses the drop.
Qt::DropAction SegmentsCtrl::RequestDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos, bool perform)
{
    DropNotifyInfo info;
    info.point = screenPos;
    info.perform = perform;
    info.draggedKind = draggedKind;
    info.draggedId = draggedId;
    info.targetKind = ObjectKind::SegmentsPane;
    info.targetId = 0;
    SendRequest(m_owner, this, kControlId, info);
    if (!info.handled)
        return Qt::IgnoreAction;
    return info.answer;
}

Qt::DropAction SegmentsCtrl::OnDragOver(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    return RequestDrop(draggedKind, draggedId, screenPos, false);
}

bool SegmentsCtrl::OnDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos)
{
    return RequestDrop(draggedKind, draggedId, screenPos, true) != Qt::IgnoreAction;
}

// ---- The pane interface ----------------------------------------------------------

bool SegmentsCtrl::IsShown(qint32 topic, qint32 id)
{
    // Id -1 gets a yes whatever the result holds, even when it is empty.
    if (topic == ObjectKind::Codings && id == -1)
        return true;
    // The lookup is in the whole result, so a segment outside the loaded window counts as shown as
    // well.
    return (topic == ObjectKind::Codings || topic == ObjectKind::RetrievedSegments) && m_allIds.contains(id);
}

// Lists the new entries at the end of the result without reading them; their text comes with
// FillWindow or a later slide. Ids already listed, or given twice, are passed over, which keeps
// m_all and m_allIds in step.
bool SegmentsCtrl::OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32, qint32)
{
    if (topic != ObjectKind::Codings && topic != ObjectKind::RetrievedSegments)
        return false;
    if (!m_owner)
        return false;
    m_all.reserve(m_all.size() + ids.size());
    m_allIds.reserve(m_allIds.size() + ids.size());
    for (const quint32 id : ids) {
        if (!m_allIds.contains(qint32(id))) {
            m_allIds.insert(qint32(id));
            m_all.append({topic, qint32(id)});
        }
    }
    // A window that has its first segments needs no filling, as the new entries lie behind it and
    // are reached by sliding.
    if (m_strip->ItemCount() < kFirstSegments)
        FillWindow();
    SlideIfNeeded();
    NotifyContextSearch(ContextSearchCode::SearchAgain);
    return true;
}

void SegmentsCtrl::ResetContent()
{
    Clear();
    NotifyContextSearch(ContextSearchCode::Reset);
}

bool SegmentsCtrl::OnObjectAdded(qint32 topic, qint32 id, qint32 after, qint32, qint32, bool select)
{
    if ((topic != ObjectKind::Codings && topic != ObjectKind::RetrievedSegments) || m_allIds.contains(id) || !m_owner)
        return false;
    // The new entry goes to the end unless after names a listed segment: with that one at index 4,
    // the new one gets index 5. An unknown or negative after leaves it at the end.
    int resultIndex = int(m_all.size());
    if (after >= 0) {
        const int afterIndex = IndexInResult(after);
        resultIndex = afterIndex >= 0 ? afterIndex + 1 : resultIndex;
    }
    // Both edges count as inside. With m_first 10 and 5 loaded items, index 10 goes in front of
    // the first box and index 15 is appended to the window, while 9 and 16 are merely listed.
    if (resultIndex < m_first || resultIndex > m_first + m_strip->ItemCount()) {
        // Outside the window: read when the window comes to it.
        m_all.insert(resultIndex, {topic, id});
        m_allIds.insert(id);
        // One more entry now stands before the window, so m_first moves along to keep naming the
        // same segment.
        if (resultIndex < m_first)
            ++m_first;
        if (select)
            SelectObject(topic, id, 0);
        return true;
    }
    m_names.clear();
    // Read comes before the result is changed, so a segment the owner cannot deliver is not listed
    // at all.
    QList<Loaded> segments(1);
    if (!Read(topic, id, segments.front()))
        return false;
    m_all.insert(resultIndex, {topic, id});
    m_allIds.insert(id);
    int start = 0;
    int end = 0;
    // Selection and scroll value are noted before the insertion, because the text edits below can
    // change both.
    m_text->GetSel(start, end);
    const int index = resultIndex - m_first;
    const int firstScrolled = m_text->verticalScrollBar()->value();
    m_filling = true;
    InsertSegments(segments, index);
    AlignBoxes();
    LayoutMemoMarkers();
    m_filling = false;
    if (select) {
        SelectObject(topic, id, 0);
    } else {
        // Text inserted before the selection moves it along.
        const int at = IndexOfCoding(id);
        SegmentBoxItem* item = m_strip->Item(at);
        const int length = item->m_textEnd - item->m_textStart;
        // Text that goes in at or before the selection pushes it along. A segment of 40 units put
        // in at 100 turns a selection of 120 to 130 into 160 to 170; one of 50 to 60 stays.
        const int shift = item->m_textStart <= start ? length : 0;
        m_text->SetSel(start + shift, end + shift);
        m_text->verticalScrollBar()->setValue(firstScrolled);
    }
    SyncStrip();
    update();
    return true;
}

void SegmentsCtrl::OnObjectDeleted(qint32 topic, qint32 id)
{
    // Id 0 stands for all codings, so the whole result goes at once.
    if (topic == ObjectKind::Codings && id == 0) {
        Clear();
        NotifyContextSearch(ContextSearchCode::SearchAgain);
        return;
    }
    if (topic == ObjectKind::Codings || topic == ObjectKind::RetrievedSegments) {
        OnObjectsDeleted(topic, {id});
        return;
    }
    if (topic == ObjectKind::Memos) {
        const qsizetype before = m_memoMarks.size();
        // One memo can have several marks, since overlapping segments of its document each get
        // their own, so the walk covers the whole list. It runs from the back because a removal
        // shifts what follows, and both lists must lose the same index.
        for (qsizetype i = m_memoMarks.size() - 1; i >= 0; --i) {
            if (m_memoMarks.at(i).memoId == id) {
                m_memoMarks.removeAt(i);
                m_memoLineY.removeAt(i);
            }
        }
        if (m_memoMarks.size() != before) {
            LayoutMemoMarkers();
            PlaceMemoMarkers();
        }
    }
}

void SegmentsCtrl::OnObjectsDeleted(qint32 topic, const QList<qint32>& ids)
{
    // The single pass below is for plain lists of segments. Other topics go to the base class, and
    // so does a list with a 0, which OnObjectDeleted reads as the whole result.
    if ((topic != ObjectKind::Codings && topic != ObjectKind::RetrievedSegments) || ids.contains(0)) {
        CPaneWnd::OnObjectsDeleted(topic, ids);
        return;
    }
    // The result leaves out all of them in one pass, and the boxes are laid
    // out once: a walk of the whole result per segment made deleting many
    // slow in proportion to their square.
    QSet<qint32> gone;
    bool boxesRemoved = false;
    // Strip and result change together: no slide in between.
    m_filling = true;
    for (const qint32 id : ids) {
        if (!m_allIds.contains(id))
            continue;
        if (m_segments.contains(id)) {
            // If the strip does not remove the box, the segment stays in m_segments and in the
            // result too, so the strip and m_all still agree.
            if (!m_strip->RemoveItemById(id))
                continue;
            m_segments.remove(id);
            boxesRemoved = true;
        }
        gone.insert(id);
    }
    if (!gone.isEmpty()) {
        QList<Entry> kept;
        kept.reserve(m_all.size() - gone.size());
        // Counted against the old indexes and taken off m_first once the pass is over. With
        // m_first 10 and the entries 3, 7 and 12 gone, the count is 2 and m_first becomes 8.
        int goneBefore = 0;
        for (qsizetype i = 0; i < m_all.size(); ++i) {
            if (!gone.contains(m_all.at(i).id)) {
                kept.append(m_all.at(i));
                continue;
            }
            m_allIds.remove(m_all.at(i).id);
            if (i < m_first)
                ++goneBefore;
        }
        m_all = std::move(kept);
        m_first -= goneBefore;
    }
    m_filling = false;
    // Segments outside the window have no text, box or marker, so their removal changes nothing on
    // the screen.
    if (!boxesRemoved)
        return;
    // Hit positions count units of the old text and m_highlighted is an index into the old strip,
    // so neither holds after the removal.
    m_hits.Reset();
    m_highlighted = -1;
    RebuildMemoMarkers();
    AlignBoxes();
    LayoutMemoMarkers();
    SyncStrip();
    m_text->viewport()->update();
}

void SegmentsCtrl::OnObjectChanged(qint32 topic, qint32 id)
{
    // A segment that is not loaded needs nothing now, because it is read afresh when the window
    // reaches it.
    if ((topic != ObjectKind::Codings && topic != ObjectKind::RetrievedSegments) || !m_segments.contains(id))
        return;
    m_names.clear();
    Loaded loaded;
    // Asks under the topic the segment was listed with, which can differ from the topic of the
    // notice, as both kinds of notice are accepted above.
    if (!Read(m_segments.value(id).topic, id, loaded))
        return;
    const int index = IndexOfCoding(id);
    // Starts from the coding the box has now, so that what is not overwritten below, such as the
    // document path, stays as it is.
    SegmentCoding coding = m_strip->Item(index)->m_coding;
    coding.weight = loaded.segment.weight;
    coding.comment = loaded.segment.comment;
    coding.firstParagraph = loaded.segment.firstParagraph;
    coding.lastParagraph = loaded.segment.lastParagraph;
    coding.codePath = loaded.segment.codePath;
    m_filling = true;
    if (loaded.segment.isText && !loaded.rtf.isEmpty())
        m_strip->ReplaceItemText(id, coding, loaded.rtf);
    else
        m_strip->Item(index)->UpdateCoding(coding);
    m_segments.insert(id, loaded.segment);
    m_hits.Reset();
    RebuildMemoMarkers();
    AlignBoxes();
    LayoutMemoMarkers();
    m_filling = false;
    SyncStrip();
}

void SegmentsCtrl::SelectObject(qint32 topic, qint32 id, qint32)
{
    if (topic != ObjectKind::Codings && topic != ObjectKind::RetrievedSegments)
        return;
    int index = IndexOfCoding(id);
    if (index < 0) {
        // A segment outside the window: the window moves to it.
        const int resultIndex = IndexInResult(id);
        if (resultIndex < 0)
            return;
        // Starts kSlideSegments entries early so that there is text above the target; near the
        // beginning this clamps to 0. The target is part of the first fill only as long as
        // kSlideSegments is smaller than kFirstSegments.
        LoadWindowAt(std::max(0, resultIndex - kSlideSegments));
        // The target can still be missing here, because ReadRange drops an entry that can no
        // longer be read.
        index = IndexOfCoding(id);
        if (index < 0)
            return;
    }
    const SegmentBoxItem* item = m_strip->Item(index);
    const QString& text = m_text->TextMap().text();
    // The item's range includes its separator marks, so the end steps back over the trailing
    // breaks and the selection covers just the visible text. An empty segment gives an empty
    // selection at its start.
    int end = item->m_textEnd;
    while (end > item->m_textStart && text.at(end - 1) == QLatin1Char('\r'))
        --end;
    // From the end back to the start: the caret stands at the start.
    m_text->SetSel(end, item->m_textStart);
    m_text->ensureCursorVisible();
    SyncStrip();
}

int SegmentsCtrl::IndexInResult(qint32 id) const
{
    for (qsizetype i = 0; i < m_all.size(); ++i)
        if (m_all.at(i).id == id)
            return int(i);
    return -1;
}

// The index is the strip's: adding m_first gives the place in m_all. A segment outside the window
// gives -1, where IndexInResult would still find it.
int SegmentsCtrl::IndexOfCoding(qint32 coding) const
{
    for (int i = 0; i < m_strip->ItemCount(); ++i)
        if (m_strip->Item(i)->Id() == coding)
            return i;
    return -1;
}

// The pointer leads into m_segments, so use it up before that container is changed.
const SegmentsCtrl::ShownSegment* SegmentsCtrl::Segment(qint32 coding) const
{
    const auto found = m_segments.constFind(coding);
    return found == m_segments.cend() ? nullptr : &*found;
}

// ---- Building the text ---------------------------------------------------------------

void SegmentsCtrl::ClearWindow()
{
    // Unloads the window but leaves m_all, m_allIds and m_first alone. Clearing the text can raise
    // a scroll, so a caller first sets m_filling, as LoadWindowAt does, or empties the result, as
    // Clear does.
    m_strip->RemoveAllItems(true);
    m_text->document()->clear();
    m_segments.clear();
    m_memoMarks.clear();
    m_memoLineY.clear();
    m_hits.Reset();
    m_runningHeight = 0;
    m_highlighted = -1;
    m_memoWidth = kMinimumMemoWidth;
    m_memoMargin->update();
    LayoutChildren();
}

void SegmentsCtrl::Clear()
{
    // The result goes first: clearing the text scrolls, and nothing may
    // slide back in.
    m_all.clear();
    m_allIds.clear();
    m_first = 0;
    m_nextSegment = 0;
    ClearWindow();
}

// Reads the entries from one index up to, but not including, the other and drops those that cannot
// be read from the result. For 20 to 30 with one unreadable entry, nine segments come back and the
// result is one shorter.
QList<SegmentsCtrl::Loaded> SegmentsCtrl::ReadRange(int from, int to)
{
    QList<Loaded> segments;
    segments.reserve(std::max(0, to - from));
    for (int i = from; i < to;) {
        // A copy, because the id is still needed after the entry has been removed.
        const Entry entry = m_all.at(i);
        Loaded loaded;
        if (Read(entry.topic, entry.id, loaded)) {
            segments.append(std::move(loaded));
            ++i;
            continue;
        }
        m_all.removeAt(i);
        m_allIds.remove(entry.id);
        // The next entry has moved into index i, so i stays and the end comes one closer. An entry
        // lost in front of the window also lowers m_first.
        --to;
        if (i < m_first)
            --m_first;
    }
    return segments;
}

void SegmentsCtrl::FillWindow()
{
    SetRedraw(false);
    m_filling = true;
    m_names.clear();
    // Only what the window lacks is read, from behind its last item up to kFirstSegments entries
    // after m_first. A window that already has that many gives an empty range.
    const int end = m_first + m_strip->ItemCount();
    QList<Loaded> segments = ReadRange(end, std::min(int(m_all.size()), m_first + kFirstSegments));
    InsertSegments(segments, -1);
    m_text->SetSel(0, 0);
    m_filling = false;
    // Fitting needs the names, which the strip has only now. A new width narrows the text and
    // wraps its lines differently, so the layout must come before AlignBoxes measures it.
    if (FitStripUnlessChosen())
        LayoutChildren();
    AlignBoxes();
    LayoutMemoMarkers();
    SetRedraw(true);
    SyncStrip();
}

void SegmentsCtrl::LoadWindowAt(int index)
{
    // No slide may run while the window is empty.
    m_filling = true;
    ClearWindow();
    // The clamp takes care of callers such as eventFilter, whose index is negative when the result
    // is shorter than kFirstSegments. FillWindow counts from m_first, so this comes before it; it
    // also switches m_filling off again.
    m_first = std::clamp(index, 0, std::max(0, int(m_all.size()) - 1));
    FillWindow();
}

void SegmentsCtrl::ShowSegmentAt(int index)
{
    LoadWindowAt(index);
    m_text->verticalScrollBar()->setValue(0);
    // At scroll value 0 a window that starts past the first entry loads the segments before it,
    // and Slide keeps the wanted one in place on the screen.
    SlideIfNeeded();
}

void SegmentsCtrl::SlideIfNeeded()
{
    if (m_sliding || m_filling)
        return;
    const QScrollBar* bar = m_text->verticalScrollBar();
    const int page = std::max(1, m_text->viewport()->height());
    // Bounded: a window of very short segments fills in a few rounds.
    for (int round = 0; round < kWindowSegments / kSlideSegments; ++round) {
        // The next segments are loaded two pages ahead of the end and the previous ones less than
        // a page from the top. With a page of 600 and a maximum of 5000, that means a value of
        // 3800 or more, or below 600. The end is tested first.
        if (bar->value() + 2 * page >= bar->maximum() && m_first + m_strip->ItemCount() < m_all.size())
            Slide(kSlideSegments);
        else if (bar->value() < page && m_first > 0)
            Slide(-kSlideSegments);
        else
            break;
    }
}

void SegmentsCtrl::Slide(int count)
{
    QScrollBar* bar = m_text->verticalScrollBar();
    const int loaded = m_strip->ItemCount();
    // The segment at the top of the view keeps its place on the screen.
    int anchor = -1;
    for (int i = 0; i < loaded && anchor < 0; ++i)
        if (m_strip->Item(i)->ExtentBottom() >= bar->value())
            anchor = i;
    const qint32 anchorId = anchor >= 0 ? m_strip->Item(anchor)->Id() : 0;
    // The distance from the anchor's box top to the view's top is restored at the end. With the
    // box at 400 and the view at 430 it is 30; if 900 pixels go in above, the box is at 1300 and
    // the view is set to 1330.
    const int anchorOffset = anchor >= 0 ? bar->value() - m_strip->Item(anchor)->m_box.top() : 0;
    // Remembered by id, since items added or dropped at the front shift the strip's indexes.
    const qint32 highlightedId =
        m_highlighted >= 0 && m_highlighted < loaded ? m_strip->Item(m_highlighted)->Id() : 0;
    // The ids are taken from the strip's items, so m_segments must be cleaned before the items go.
    const auto drop = [this](int index, int dropped) {
        for (int i = index; i < index + dropped; ++i)
            m_segments.remove(m_strip->Item(i)->Id());
        m_strip->RemoveItems(index, dropped);
    };
    m_sliding = true;
    SetRedraw(false);
    m_names.clear();
    if (count > 0) {
        const int end = m_first + loaded;
        QList<Loaded> segments = ReadRange(end, std::min(int(m_all.size()), end + count));
        InsertSegments(segments, -1);
        // Drops at most the items above the anchor, so what is on the screen stays. A window 10
        // items too long with the anchor at index 6 loses 6; the rest waits for a later slide.
        const int excess = std::min(m_strip->ItemCount() - kWindowSegments, std::max(0, anchor));
        // The new segments' spacers are set while the text above them is
        // still laid out: after the top is dropped, one format change would
        // lay out the whole window again (12 ms where this costs 1).
        if (excess > 0) {
            AlignBoxes();
            drop(0, excess);
            m_first += excess;
        }
    } else {
        const int from = std::max(0, m_first + count);
        QList<Loaded> segments = ReadRange(from, m_first);
        const int added = int(segments.size());
        InsertSegments(segments, 0);
        // ReadRange may have lowered m_first already for entries it dropped, but what was read now
        // starts at from, so the index is set outright.
        m_first = from;
        // The added items push the anchor down: from index 2 with 20 added it moves to 22, so at
        // least 23 items must stay, even when that exceeds kWindowSegments.
        const int keep = std::max(kWindowSegments, anchor + added + 1);
        if (m_strip->ItemCount() > keep)
            drop(keep, m_strip->ItemCount() - keep);
    }
    m_hits.Reset();
    RebuildMemoMarkers();
    AlignBoxes();
    LayoutMemoMarkers();
    if (anchorId != 0) {
        const int index = IndexOfCoding(anchorId);
        if (index >= 0)
            bar->setValue(m_strip->Item(index)->m_box.top() + anchorOffset);
    }
    m_highlighted = highlightedId != 0 ? IndexOfCoding(highlightedId) : -1;
    SetRedraw(true);
    SyncStrip();
    // Cleared last, as setting the scroll value above is itself a scroll and would start the next
    // slide.
    m_sliding = false;
}

// Writes at the cursor, into whatever document the cursor belongs to, so the window, the report
// and single exports share it. Without text or a picture nothing is written, yet InsertSegments
// still adds the separator marks.
void SegmentsCtrl::InsertContent(QTextCursor& cursor, const Loaded& loaded)
{
    if (loaded.segment.isText) {
        if (rtf::IsRtf(loaded.rtf))
            rtf::InsertRtf(loaded.rtf, cursor);
        else
            cursor.insertText(rtf::PlainTextToDocumentText(QString::fromUtf8(loaded.rtf)));
    } else if (!loaded.picture.isNull()) {
        // The picture travels in the answer; the clipboard is never used.
        const QUrl name(QStringLiteral("segment-picture:%1").arg(loaded.segment.coding));
        // The name carries the coding id, so pictures of different segments in one document do not
        // replace each other.
        cursor.document()->addResource(QTextDocument::ImageResource, name, loaded.picture);
        QTextImageFormat picture;
        picture.setName(name.toString());
        picture.setWidth(loaded.picture.width());
        picture.setHeight(loaded.picture.height());
        cursor.insertImage(picture);
    }
}

int SegmentsCtrl::BoxHeight(const ShownSegment& segment) const
{
    // The path "A\B\C" has three levels. With a line height of 14 that gives 6 * 14 - 6 + 10 = 88
    // pixels, and a segment without a code gives 3 * 14 + 10 = 52.
    const int levels = segment.codePath.isEmpty() ? 0 : int(segment.codePath.count(QLatin1Char('\\'))) + 1;
    const int line = m_strip->LineHeight();
    return (levels + 3) * line - 2 * levels + 10;
}

void SegmentsCtrl::InsertSegments(QList<Loaded>& segments, int index)
{
    if (segments.isEmpty())
        return;
    QTextDocument* document = m_text->document();
    // An index at or past the end of the strip means appending, the same as -1.
    if (index >= m_strip->ItemCount())
        index = -1;
    // The last cursor position, just in front of the document's final paragraph mark.
    int position = document->characterCount() - 1;
    if (index >= 0)
        position = m_text->ToDocumentPosition(m_strip->Item(index)->m_textStart);
    QTextCursor cursor(document);
    cursor.setPosition(position);
    // The block the segments go in front of keeps its own format.
    const QTextBlockFormat following = index >= 0 ? cursor.blockFormat() : QTextBlockFormat();
    QTextBlockFormat spacer;
    // A first height of 8 / 4 = 2 pixels per spacer, the smallest AlignBoxes sets; text taller
    // than its box keeps it and needs no further change.
    spacer.setLineHeight(kBoxGap / 4, QTextBlockFormat::FixedHeight);
    std::vector<std::pair<int, int>> ranges;  // cursor positions of each segment
    ranges.reserve(size_t(segments.size()));
    cursor.beginEditBlock();
    for (const Loaded& loaded : segments) {
        const int start = cursor.position();
        InsertContent(cursor, loaded);
        // The separator marks: the first ends the segment's last paragraph,
        // the next four are the spacers sized by AlignBoxes.
        for (int mark = 1; mark < kSeparatorMarks; ++mark)
            cursor.insertBlock(spacer, QTextCharFormat());
        // The last mark opens the block where the next text goes. In front of a loaded segment
        // that is the segment's own first block, which would otherwise take over the spacer's
        // fixed height.
        cursor.insertBlock(following, QTextCharFormat());
        ranges.emplace_back(start, cursor.position());
    }
    cursor.endEditBlock();

    // The map is fetched after the edit is closed, so that it describes the finished text. That is
    // why the loop above kept cursor positions and they are translated here.
    const rtf::RichTextMap& map = m_text->TextMap();
    int at = index;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const ShownSegment& segment = segments.at(i).segment;
        SegmentCoding coding;
        coding.id = segment.coding;
        coding.weight = segment.weight;
        coding.comment = segment.comment;
        coding.firstParagraph = segment.firstParagraph;
        coding.lastParagraph = segment.lastParagraph;
        coding.documentPath = segment.documentName;
        coding.codePath = segment.codePath;
        auto item = std::make_unique<SegmentBoxItem>(kBoxColour, coding);
        item->m_textStart = map.fromDocument(ranges[size_t(i)].first);
        item->m_textEnd = map.fromDocument(ranges[size_t(i)].second);
        item->m_glyphBase = std::clamp(segment.documentKind, 0, 3);
        item->m_box = QRect(0, 0, m_stripWidth, BoxHeight(segment));
        // Read now because the item is moved into the strip on the next line.
        const int paneStart = item->m_textStart;
        m_strip->InsertItem(std::move(item), at);
        if (at >= 0)
            ++at;
        m_segments.insert(segment.coding, segment);
        if (at < 0)
            AddMemoMarkers(segment, paneStart);
    }
    // Segments placed between others move the markers behind them.
    if (index >= 0)
        RebuildMemoMarkers();
}

void SegmentsCtrl::AlignBoxes()
{
    const int count = m_strip->ItemCount();
    if (count == 0) {
        m_runningHeight = 0;
        m_strip->update();
        return;
    }
    QTextDocument* document = m_text->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    struct Place {
        QTextBlock first;
        QTextBlock spacer;  // the first of the four spacers
        int boxHeight;
    };
    std::vector<Place> places;
    places.reserve(size_t(count));
    {
        // The blocks are looked up before any format changes. Setting a block's format moves no
        // character, so the blocks found here stay valid to the end.
        const rtf::RichTextMap& map = m_text->TextMap();
        for (int i = 0; i < count; ++i) {
            const SegmentBoxItem* item = m_strip->Item(i);
            const ShownSegment* segment = Segment(item->Id());
            Place place;
            // Items count in pane positions, which the map turns into document positions. An item
            // from 100 to 125 holds 20 units of text and five marks, and 121, four before its end,
            // lies in the first spacer.
            place.first = document->findBlock(map.toDocument(item->m_textStart));
            // The second separator mark ends the first spacer.
            place.spacer = document->findBlock(map.toDocument(item->m_textEnd - (kSeparatorMarks - 1)));
            place.boxHeight = segment ? BoxHeight(*segment) : item->m_box.height();
            places.push_back(place);
        }
    }
    // Spacer rule: the last four marks make a gap that covers the box plus
    // 8 pixels. A block's height does not depend on the blocks above it, so
    // every segment's text height is read before any spacer changes.
    std::vector<int> gaps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Place& place = places[size_t(i)];
        // Boxes after the first stand 2 pixels below the top of their text. The last loop places
        // them by the same rule, so the two must change together.
        const int top = int(layout->blockBoundingRect(place.first).top()) + (i > 0 ? 2 : 0);
        const int spacerTop = int(layout->blockBoundingRect(place.spacer).top());
        const int bottom = top + place.boxHeight;
        // A box of 88 pixels at 100 ends at 188. If the text ends at 140 the gap is 188 - 140 + 8
        // = 56; if it ends at 200 the gap is just 8.
        gaps[size_t(i)] = spacerTop < bottom ? bottom - spacerTop + kBoxGap : kBoxGap;
    }
    QTextCursor cursor(document);
    bool editing = false;
    for (int i = 0; i < count; ++i) {
        const int gap = gaps[size_t(i)];
        const int each = gap / 4;
        QTextBlock block = places[size_t(i)].spacer;
        for (int mark = 0; mark < 4 && block.isValid(); ++mark, block = block.next()) {
            // The last spacer takes the remainder, so the four add up exactly: a gap of 30 is
            // split into 7, 7, 7 and 9.
            const int height = mark < 3 ? each : gap - 3 * each;
            QTextBlockFormat format = block.blockFormat();
            if (format.lineHeightType() == QTextBlockFormat::FixedHeight && int(format.lineHeight()) == height)
                continue;
            // The edit is opened by the first spacer that really changes, so a pass that finds all
            // heights right does not touch the document and causes no new layout.
            if (!editing) {
                cursor.beginEditBlock();
                editing = true;
            }
            format.setLineHeight(height, QTextBlockFormat::FixedHeight);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    if (editing)
        cursor.endEditBlock();
    for (int i = 0; i < count; ++i) {
        SegmentBoxItem* item = m_strip->Item(i);
        const Place& place = places[size_t(i)];
        // Read again, because the changed spacers have moved the segments that follow them.
        const int top = int(layout->blockBoundingRect(place.first).top()) + (i > 0 ? 2 : 0);
        const int textEnd = int(layout->blockBoundingRect(place.spacer).top());
        item->m_box = QRect(0, top, m_stripWidth, place.boxHeight);
        item->MoveTo(top, textEnd);
        // Overwritten in each round, so after the loop it is the bottom of the last segment's gap,
        // the height of the whole text.
        m_runningHeight = int(layout->blockBoundingRect(places[size_t(i)].spacer).top()) + gaps[size_t(i)];
    }
    m_strip->Layout(m_strip->width());
}

// ---- Memo markers ----------------------------------------------------------------------

void SegmentsCtrl::AddMemoMarkers(const ShownSegment& segment, int paneStart)
{
    if (!m_document || !m_showMemos || !segment.isText)
        return;
    const ProjectQueries& queries = m_document->GetQueries();
    for (const qint32 memo : queries.KeysByParent(ObjectKind::Memos, ObjectKind::Documents, segment.document)) {
        const qint32 anchor = queries.IntValue(ObjectKind::Memos, memo, MemoField::Pos);
        // Both ends of the segment count, and a negative anchor gets no marker.
        if (anchor < 0 || anchor < segment.start || anchor > segment.end)
            continue;
        MemoMark mark;
        mark.memoId = memo;
        // Carries the place in the document over to the pane: for a segment that starts at 500 and
        // stands at pane position 1200, a memo at 520 gets 1220.
        mark.position = paneStart + (anchor - segment.start);
        mark.paragraph = queries.IntValue(ObjectKind::Memos, memo, MemoField::Paragraph);
        mark.title = queries.Title(ObjectKind::Memos, memo, false);
        mark.image = 0;
        // Keeps the markers sorted by position, with a new one after those at the same place.
        // LayoutMemoMarkers relies on this order to find the markers of one line side by side.
        const auto before = std::upper_bound(m_memoMarks.begin(), m_memoMarks.end(), mark.position,
                                             [](int position, const MemoMark& other) { return position < other.position; });
        const qsizetype at = before - m_memoMarks.begin();
        m_memoMarks.insert(at, mark);
        // Holds the same index as the marker; the 0 stands until LayoutMemoMarkers computes the
        // line.
        m_memoLineY.insert(at, 0);
    }
}

void SegmentsCtrl::RebuildMemoMarkers()
{
    // Takes the positions from the strip's items, so it must run after the items have been added
    // or removed.
    m_memoMarks.clear();
    m_memoLineY.clear();
    for (int i = 0; i < m_strip->ItemCount(); ++i) {
        const SegmentBoxItem* item = m_strip->Item(i);
        if (const ShownSegment* segment = Segment(item->Id()))
            AddMemoMarkers(*segment, item->m_textStart);
    }
}

void SegmentsCtrl::LayoutMemoMarkers()
{
    QTextDocument* document = m_text->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const rtf::RichTextMap& map = m_text->TextMap();
    for (qsizetype i = 0; i < m_memoMarks.size(); ++i) {
        const int position = map.toDocument(m_memoMarks.at(i).position);
        const QTextBlock block = document->findBlock(position);
        // The height is counted from the top of the text, not of the view. PlaceMemoMarkers takes
        // off the scroll value, so scrolling needs no new layout.
        int y = int(layout->blockBoundingRect(block).top());
        if (const QTextLayout* lines = block.layout()) {
            const QTextLine line = lines->lineForTextPosition(position - block.position());
            if (line.isValid())
                y += int(line.y());
        }
        m_memoLineY[i] = y;
        // Markers stand in anchor order, so those of one line follow each
        // other: each takes the lane above every earlier one on its line.
        qint16 lane = 0;
        // Three markers on one line get the lanes 0, 1 and 2; the walk back ends at the first
        // marker of another line.
        for (qsizetype j = i - 1; j >= 0 && m_memoLineY.at(j) == y; --j)
            lane = std::max<qint16>(lane, qint16(m_memoMarks.at(j).column + 1));
        m_memoMarks[i].column = lane;
    }
    const int width = std::max(kMinimumMemoWidth, m_memoMargin->NeededWidth());
    if (width != m_memoWidth) {
        m_memoWidth = width;
        LayoutChildren();
    }
    PlaceMemoMarkers();
}

void SegmentsCtrl::PlaceMemoMarkers()
{
    const int scroll = m_text->verticalScrollBar()->value();
    const int height = m_memoMargin->height();
    for (qsizetype i = 0; i < m_memoMarks.size(); ++i) {
        MemoMark& mark = m_memoMarks[i];
        mark.topY = m_memoLineY.at(i) - scroll + 1;
        // The bound of -20 is more than the icon's height of 14, so a marker partly scrolled out
        // at the top is still drawn.
        mark.visible = mark.topY > -20 && mark.topY < height;
    }
    m_memoMargin->update();
}

// ---- Layout ------------------------------------------------------------------------

void SegmentsCtrl::LayoutChildren()
{
    // Resizing the header's sections below also calls HeaderResized. Without this flag that would
    // pass for a drag by the user and fix the strip's width.
    m_layingOut = true;
    // Leaves one pixel on each side for the frame that paintEvent draws.
    const QRect client = rect().adjusted(1, 1, -1, -1);
    m_header->setGeometry(client.left(), client.top(), client.width(), kHeaderHeight);
    const QRect below = client.adjusted(0, kHeaderHeight, 0, 0);
    const int height = std::max(0, below.height());
    // Limits the strip to the pane without touching m_stripWidth, so the strip gets its full width
    // back when the pane grows.
    const int stripWidth = std::min(m_stripWidth, std::max(0, below.width()));
    if (m_stripLeft) {
        m_strip->setGeometry(below.left(), below.top(), stripWidth, height);
        m_memoMargin->setGeometry(below.left() + stripWidth, below.top(), m_memoWidth, height);
        // The memo margin lies between strip and text and belongs to the header's text column. In
        // 600 pixels with a strip of 120 and a margin of 23, the text gets 457 and its column 480.
        const int textLeft = below.left() + stripWidth + m_memoWidth;
        m_text->setGeometry(textLeft, below.top(), std::max(0, below.right() + 1 - textLeft), height);
        m_header->resizeSection(kStripColumn, stripWidth);
        m_header->resizeSection(kTextColumn, std::max(1, below.width() - stripWidth));
    } else {
        m_memoMargin->setGeometry(below.left(), below.top(), m_memoWidth, height);
        const int stripLeft = below.right() + 1 - stripWidth;
        m_text->setGeometry(below.left() + m_memoWidth, below.top(), std::max(0, stripLeft - below.left() - m_memoWidth),
                            height);
        m_strip->setGeometry(stripLeft, below.top(), stripWidth, height);
        m_header->resizeSection(kTextColumn, std::max(1, below.width() - stripWidth));
        m_header->resizeSection(kStripColumn, stripWidth);
    }
    m_strip->SetItemsFlag(m_stripLeft);
    m_strip->Layout(stripWidth);
    m_layingOut = false;
}

void SegmentsCtrl::Relayout()
{
    SetRedraw(false);
    // Each step builds on the one before: the new width wraps the text's lines, AlignBoxes
    // measures the wrapped text, and the markers need the gaps it has set.
    LayoutChildren();
    AlignBoxes();
    LayoutMemoMarkers();
    SetRedraw(true);
    SyncStrip();
    // A higher pane may reach past the loaded segments, so the window is topped up at the end.
    SlideIfNeeded();
}

bool SegmentsCtrl::FitStripUnlessChosen()
{
    // Until the researcher sizes the strip, it grows to show the names of
    // the first segments whole, up to a third of the pane; it never shrinks.
    if (m_stripWidthChosen || m_strip->ItemCount() == 0 || !m_strip->FitWidth(false))
        return false;
    // A third of the pane, held between 50 and 200: a pane of 330 pixels allows 110, one of 900
    // allows 200 and one of 120 allows 50.
    const int limit = std::clamp(width() / 3, kMinimumStripWidth, kMaximumStripWidth);
    const int fitted = std::max(m_stripWidth, std::min(m_strip->width(), limit));
    if (fitted == m_stripWidth) {
        // Measuring sized the strip to its names; its column stays.
        m_strip->Layout(m_stripWidth);
        return false;
    }
    m_stripWidth = fitted;
    return true;
}

void SegmentsCtrl::SyncStrip()
{
    m_strip->SetScrollOffset(m_text->verticalScrollBar()->value(), true);
    PlaceMemoMarkers();
}

// A plain switch, not a counter: of two nested pairs, the inner one already turns painting back
// on.
void SegmentsCtrl::SetRedraw(bool on)
{
    m_strip->setUpdatesEnabled(on);
    m_text->setUpdatesEnabled(on);
    if (on) {
        m_strip->update();
        m_text->viewport()->update();
    }
}

void SegmentsCtrl::HeaderResized(int logicalIndex, int, int newSize)
{
    if (m_layingOut)
        return;
    // When the text column was dragged, the strip gets what remains after the frame's 2 pixels: in
    // a pane of 602 with a text column of 480 that is 120.
    int width = logicalIndex == kStripColumn ? newSize : rect().width() - 2 - newSize;
    width = std::clamp(width, kMinimumStripWidth, kMaximumStripWidth);
    m_stripWidthChosen = true;
    // A drag past a limit can end at the width the strip already has. The header's section still
    // has its dragged size, so the layout is run to set it back.
    if (width == m_stripWidth) {
        LayoutChildren();
        return;
    }
    m_stripWidth = width;
    Relayout();
}

void SegmentsCtrl::HeaderOrderChanged()
{
    // Taken from the header's present order rather than by flipping the flag, so several posted
    // commands after one move come to the same answer.
    m_stripLeft = m_header->logicalIndex(0) != kTextColumn;
    Relayout();
}

void SegmentsCtrl::resizeEvent(QResizeEvent*)
{
    Relayout();
}

void SegmentsCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int x = m_text->geometry().left() - 1;
    painter.setPen(palette().color(QPalette::Button).darker(110));
    painter.drawLine(x, kHeaderHeight + 1, x, height() - 2);
}

void SegmentsCtrl::focusInEvent(QFocusEvent*)
{
    // The pane passes its focus on, so Activate, which focuses the pane, ends with the caret in
    // the text and its keys going through eventFilter.
    m_text->setFocus();
}

void SegmentsCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_strip->setFont(font());
        m_strip->SetLineMetrics(kGlyphSize, kGlyphSize);
        InvalidateStrip();
    }
    QWidget::changeEvent(event);
}

// ---- What the strip and text ask ----------------------------------------------------------

void SegmentsCtrl::TextScrolled()
{
    SyncStrip();
    SlideIfNeeded();
}

bool SegmentsCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Home and Ctrl+End reach the whole result: the window moves to
    // its start or end, and the caret and the view follow.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool toEnd = key->key() == Qt::Key_End;
        if (key->modifiers().testFlag(Qt::ControlModifier) && (toEnd || key->key() == Qt::Key_Home)) {
            // The window is reloaded only if it does not reach the wanted end yet; otherwise
            // moving the caret and the view is enough.
            if (toEnd && m_first + m_strip->ItemCount() < m_all.size())
                LoadWindowAt(int(m_all.size()) - kFirstSegments);
            else if (!toEnd && m_first > 0)
                LoadWindowAt(0);
            m_text->moveCursor(toEnd ? QTextCursor::End : QTextCursor::Start);
            QScrollBar* bar = m_text->verticalScrollBar();
            bar->setValue(toEnd ? bar->maximum() : bar->minimum());
            // Stops the key here, so the text does not act on it a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SegmentsCtrl::HighlightSegment(qint32 codingId)
{
    // Notes the index alone and changes no box. A segment outside the window gives -1, just as id
    // 0 does.
    m_highlighted = codingId != 0 ? IndexOfCoding(codingId) : -1;
}

void SegmentsCtrl::HighlightStripItem(int index)
{
    if (index >= m_strip->ItemCount())
        index = -1;
    const auto unmark = [this](int at) {
        if (at >= 0 && at < m_strip->ItemCount())
            m_strip->Item(at)->SetState(false, -3);
    };
    if (m_highlighted >= 0) {
        unmark(m_highlighted);
    } else if (index < 0) {
        // With no index noted, clearing looks for a box that still shows the mark and clears the
        // first one found.
        for (int i = 0; i < m_strip->ItemCount(); ++i) {
            if (m_strip->Item(i)->m_highlighted) {
                unmark(i);
                break;
            }
        }
    }
    if (index >= 0)
        m_strip->Item(index)->SetState(true, 0);
    m_highlighted = index;
    m_strip->update();
}

void SegmentsCtrl::DeleteTextRange(int start, int end)
{
    // Takes pane positions and removes the text alone, through a cursor of its own. The items'
    // m_textStart and m_textEnd are not adjusted here, so the caller has to see to them.
    QTextCursor cursor(m_text->document());
    cursor.setPosition(m_text->ToDocumentPosition(start));
    cursor.setPosition(m_text->ToDocumentPosition(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_text->viewport()->update();
}

void SegmentsCtrl::Activate()
{
    setFocus();
}

void SegmentsCtrl::CopyToClipboard()
{
    // The user's own copy command: the selection goes where the user asked.
    m_text->copy();
}

void SegmentsCtrl::InvalidateStrip()
{
    m_strip->update();
}

// ---- Context search ----------------------------------------------------------------

bool SegmentsCtrl::OnContextSearch(ContextSearchRequest& request)
{
    switch (request.code) {
    case ContextSearchCode::Reset: m_hits.Reset(); break;
    case ContextSearchCode::Search:
        // The search covers the text in the window, not the whole result. The hits are positions
        // in that text, which is why slides and removals reset them.
        m_hits.SetHits(FindContextHits(*m_text, request.text), qint32(request.text.size()));
        break;
    case ContextSearchCode::Next: m_hits.Next(); break;
    case ContextSearchCode::Previous: m_hits.Previous(); break;
    default: break;
    }
    // Without hits the caret goes to the start of the text, so no earlier hit stays selected.
    if (m_hits.IsEmpty()) {
        m_text->SetSel(0, 0);
    } else {
        const int position = m_hits.CurrentPosition();
        m_text->SetSel(position, position + m_hits.Length());
        m_text->ensureCursorVisible();
    }
    SyncStrip();
    m_hits.Answer(request);
    return true;
}

// ---- Frame operations ------------------------------------------------------------------

int SegmentsCtrl::GetSegmentCount() const
{
    return int(m_all.size());
}

void SegmentsCtrl::GetRetrievedSegments(CSegmentArray& rows)
{
    rows.RemoveAll();
    for (const Entry& entry : m_all) {
        // Segments outside the window are read without their text.
        Loaded read;
        // Loaded segments are taken from memory and the others are asked of the owner. One that
        // cannot be read is left out, so there can be fewer rows than GetSegmentCount says.
        const ShownSegment* segment = Segment(entry.id);
        if (!segment && Read(entry.topic, entry.id, read, false))
            segment = &read.segment;
        if (!segment)
            continue;
        CSegmentRow row;
        row.coding = segment->coding;
        row.document = segment->document;
        row.code = segment->code;
        // A plain segment is its own outer range; BuildIntersections is what makes the two differ.
        row.start = row.outerStart = segment->start;
        row.end = row.outerEnd = segment->end;
        row.firstParagraph = segment->firstParagraph;
        row.lastParagraph = segment->lastParagraph;
        row.weight = segment->weight;
        row.areaLeft = segment->areaLeft;
        row.areaRight = segment->areaRight;
        row.page = segment->page;
        row.textFlag = segment->isText;
        rows.Add(row);
    }
}

void SegmentsCtrl::GetSegmentIds(QList<qint32>& ids) const
{
    ids.clear();
    ids.reserve(m_all.size());
    for (const Entry& entry : m_all)
        ids.append(entry.id);
}

bool SegmentsCtrl::GetNextSegmentCoding(CodingRecord& record, bool restart)
{
    if (restart)
        m_nextSegment = 0;
    if (m_nextSegment < 0 || m_nextSegment >= m_all.size())
        return false;
    // The position moves on before the read, so an entry that fails is not met again by the next
    // call. False is the answer both at the end of the result and for an entry that cannot be
    // read.
    const Entry entry = m_all.at(m_nextSegment++);
    const int index = IndexOfCoding(entry.id);
    Loaded read;
    const ShownSegment* segment = Segment(entry.id);
    if (index >= 0 && segment) {
        const SegmentBoxItem* item = m_strip->Item(index);
        // Leaves out the separator marks, so the spacers are not exported; an empty segment gives
        // an empty range instead of a negative one.
        const int textEnd = std::max(item->m_textStart, item->m_textEnd - kSeparatorMarks);
        record.Text = rtf::WriteRtf(*m_text->document(), m_text->ToDocumentPosition(item->m_textStart),
                                    m_text->ToDocumentPosition(textEnd));
        record.Preview = PreviewOf(m_text->TextMap().text(), item->m_textStart, textEnd);
    } else {
        // Outside the window: the segment is read and built on its own.
        if (!Read(entry.topic, entry.id, read))
            return false;
        segment = &read.segment;
        // A document of its own receives the same content as the window would, but no separator
        // marks, so there is nothing to cut off at the end.
        QTextDocument single;
        QTextCursor cursor(&single);
        InsertContent(cursor, read);
        record.Text = rtf::WriteRtf(single, 0, single.characterCount() - 1);
        const rtf::RichTextMap map(single);
        record.Preview = PreviewOf(map.text(), 0, map.fromDocument(single.characterCount() - 1));
    }
    record.ID = segment->coding;
    record.TextID = segment->document;
    record.WordID = segment->code;
    record.StartChar = segment->start;
    record.FinishChar = segment->end;
    record.StartPara = segment->firstParagraph;
    record.FinishPara = segment->lastParagraph;
    record.PosX1 = segment->areaLeft;
    record.PosX2 = segment->areaRight;
    record.Page = segment->page;
    record.IsText = segment->isText;
    record.Area = segment->area;
    record.Coverage = segment->coverage;
    return true;
}

QList<int> SegmentsCtrl::CaptionButtons(int count) const
{
    static constexpr int kButtons[] = {SegmentsCommand::CodingList, SegmentsCommand::ExportDialog,
                                       SegmentsCommand::ExportHtml, SegmentsCommand::ExportTable,
                                       SegmentsCommand::PrintQuestion};
    QList<int> commands;
    // Slots past the five commands get 0: a count of 7 gives the five and two zeros.
    for (int slot = 0; slot < count; ++slot)
        commands.append(slot < int(std::size(kButtons)) ? kButtons[slot] : 0);
    return commands;
}

bool SegmentsCtrl::OnPaneCommand(int id)
{
    switch (id) {
    case SegmentsCommand::HeaderOrder: HeaderOrderChanged(); return true;
    case SegmentsCommand::PrintQuestion:
        // A yes goes to the owner as PrintWithMemos and a no as PrintQuestion itself, so from here
        // PrintQuestion means printing without memos.
        emit OwnerCommand(AskYesNo(LoadString(RetrievalText::MemosInPrint)) ? SegmentsCommand::PrintWithMemos
                                                                            : SegmentsCommand::PrintQuestion);
        return true;
    case SegmentsCommand::ExportDialog:
    case SegmentsCommand::CodingList:
    case SegmentsCommand::CodeSegments:
    case SegmentsCommand::ExportTable:
    case SegmentsCommand::CodeWithNewCode:
    case SegmentsCommand::ExportHtml: emit OwnerCommand(id); return true;
    default: return false;
    }
}

// ---- The report ---------------------------------------------------------------------

bool SegmentsCtrl::BuildReport(CRichEditCtrlEx& report, bool withMemos, SegmentsRole* document)
{
    int selectionStart = 0;
    int selectionEnd = 0;
    m_text->GetSel(selectionStart, selectionEnd);
    m_text->setUpdatesEnabled(false);

    QTextCharFormat headline;
    headline.setFontFamilies({QStringLiteral("Arial")});
    headline.setFontPointSize(9);
    headline.setFontWeight(QFont::Bold);
    headline.setForeground(QColor(64, 64, 64));
    const QTextDocument& source = *m_text->document();
    // The wait window pumps between segments: the result is walked as it
    // was when the report began.
    const QList<Entry> all = m_all;
    const int total = int(all.size());
    ExportProgress progress(SharedText::CountOfTotal, total);
    // The count shows, painted, from the start, and a Cancel is taken from
    // then on, however few the segments.
    SetWaitText(LoadString(SharedText::CountOfTotal).arg(0).arg(total));
    if (IWaitWindow* window = GetWaitWindow())
        window->Pump();
    bool stopped = false;
    // Stays null unless memos are wanted and there is a document to supply them; the loop tests
    // just this pointer.
    const std::unique_ptr<SegmentMemoWriter> memos = withMemos && document ? document->SegmentMemos(report) : nullptr;
    // The segments and their memos are one edit of the report, which Qt
    // then looks through for its tables once rather than after every table.
    {
        const CRichEditCtrlEx::AppendBatch batch(report);
        for (qsizetype i = 0; i < all.size(); ++i) {
            // The count is of the segments laid out before this one.
            if (!progress.Step(int(i))) {
                stopped = true;
                break;
            }
            // Looked up again in each round, because messages handled by the wait window may have
            // changed what is loaded since the last one.
            const int index = IndexOfCoding(all.at(i).id);
            const SegmentBoxItem* item = index >= 0 ? m_strip->Item(index) : nullptr;
            Loaded read;
            const ShownSegment* segment = Segment(all.at(i).id);
            // A segment with a box is copied from the window's text. Without one it is read from
            // the owner, and it is skipped if that fails and no data is at hand.
            if (!item && Read(all.at(i).topic, all.at(i).id, read))
                segment = &read.segment;
            if (!segment)
                continue;
            // Sets a blank line before each heading except that of the first entry.
            QString head = i > 0 ? QStringLiteral("\r") : QString();
            head += LoadString(RetrievalText::Document) + QStringLiteral(":\t") + segment->documentName + u'\r';
            head += LoadString(RetrievalText::Weight) + QStringLiteral(":\t") + QString::number(segment->weight) +
                    u'\r';
            head += LoadString(RetrievalText::Paragraphs) + QStringLiteral(":\t%1 - %2\r")
                                                               .arg(segment->firstParagraph)
                                                               .arg(segment->lastParagraph);
            head += LoadString(RetrievalText::Code) + QStringLiteral(":\t\t") + segment->codePath + u'\r';
            report.AppendAtEnd([&](QTextCursor& out) {
                out.insertText(rtf::PlainTextToDocumentText(head), headline);
                if (item) {
                    const int textEnd = std::max(item->m_textStart, item->m_textEnd - kSeparatorMarks);
                    const QByteArray text = rtf::WriteRtf(source, m_text->ToDocumentPosition(item->m_textStart),
                                                          m_text->ToDocumentPosition(textEnd));
                    if (!text.isEmpty())
                        rtf::InsertRtf(text, out);
                } else {
                    InsertContent(out, read);
                }
                out.insertBlock(QTextBlockFormat(), QTextCharFormat());
            });
            // The document appends the memos anchored in the segment.
            // A segment whose memos cannot be read is reported without them.
            if (memos)
                static_cast<void>(memos->Write(segment->document, segment->start, segment->end));
        }
    }
    // A Cancel taken at the last count still stops the print or the file.
    stopped = stopped || !progress.Step(total);
    m_text->SetSel(selectionStart, selectionEnd);
    m_text->setUpdatesEnabled(true);
    m_text->viewport()->update();
    // False leaves a partly filled report behind, which Print and ExportRtf both throw away.
    return !stopped;
}

bool SegmentsCtrl::Print(const QString& projectPath, bool withMemos, SegmentsRole* document)
{
    auto engine = std::make_unique<CPrintEngine>(PrintTitle(projectPath), PrintDateText(), this);
    {
        // The wait window lives in this block alone, so it is gone before the printing itself
        // starts.
        const ReportWait waiting(LoadString(RetrievalText::PreparingPrint));
        if (!BuildReport(engine->RichEdit(), withMemos, document)) {
            // Freeing a long report takes a while: the window stays meanwhile.
            engine.reset();
            GiveBackFreedMemory();
            return false;
        }
    }
    return engine->Print();
}

bool SegmentsCtrl::ExportRtf(const QString& path, SegmentsRole* document)
{
    // Asked before the wait window opens. Without a document there are no memos to add, so the
    // question is left out.
    const bool withMemos = document && AskYesNo(LoadString(RetrievalText::MemosInReport));
    bool written = false;
    bool cancelled = false;
    QString error;
    {
        ExportWait waiting(TableWriterText::ExportListHeading, LoadString(SharedText::Codings), path);
        auto report = std::make_unique<CRichEditCtrlEx>();
        report->LimitText(10'000'000);
        report->SetLayoutWidth(500);
        cancelled = !BuildReport(*report, withMemos, document);
        QByteArray bytes;
        if (!cancelled) {
            // Writing out names the file alone, at once: it counts nothing,
            // but takes seconds of a long report, the window painted and its
            // Cancel taken meanwhile.
            ExportWait::ShowHeading();
            if (IWaitWindow* window = GetWaitWindow())
                window->Pump();
            rtf::WriteOptions options;
            // Called while the text is written out: it keeps the window painted, and a false ends
            // the writing early. The bytes are then incomplete, so the Cancel is checked before
            // the file is opened.
            options.keepGoing = [] {
                KeepWaitWindowPainted();
                return !WaitCancelAsked();
            };
            bytes = rtf::WriteRtf(*report->GetDocument(), options);
            cancelled = waiting.Cancelled();
        }
        // Freeing a long report takes a while: the window stays meanwhile.
        report.reset();
        if (cancelled) {
            GiveBackFreedMemory();
        } else {
            KeepWaitWindowPainted();
            CompleteSaveFile file(path);
            // The steps run in order and stop at the first failure: a short write counts as one,
            // and CommitComplete is then not called.
            written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.CommitComplete();
            if (!written)
                error = file.errorString();
        }
    }
    // The window is gone before the user is told.
    if (cancelled) {
        TellExportCancelled(path);
        return false;
    }
    if (!written) {
        ShowMessage(LoadString(RetrievalText::FileNotWritten).arg(path, error), MessageKind::Error);
        return false;
    }
    // When m_openFile is set it takes the place of the desktop's own opener. This point is reached
    // only after the file has been written in full.
    if (m_openFile)
        m_openFile(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}
