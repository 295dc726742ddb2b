/*
 * Draws a vertical strip of boxes, one for each segment of a text, and turns mouse actions on them
 * into requests and drags. m_items holds the boxes in text order, and each box knows its character
 * range; whoever inserts, removes or replaces an item must shift the ranges of all items after it.
 * Boxes are kept in content coordinates: drawing subtracts m_offset and hit tests add it. The
 * mouse handlers share m_hot, an index with -1 for none, and m_pressed, an item id with 0 for
 * none.
 */
#include "ui/dragstripwnd.h"

#include "foundation/dragobject.h"
#include "store/storeids.h"
#include "ui/richeditwnd.h"
#include "ui/richviewowner.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kBandHeight = 11;
// The band fills rows 0 to 10 of a box, and the lines are laid out from row 12.
constexpr int kBandSpace = 12;
// More than this many pixels of movement turn a press into a drag.
constexpr int kDragThreshold = 3;
// The pane writes this many separator characters after each segment.
constexpr int kSeparatorLength = 5;
// Indices into m_glyphs. An item's m_glyphBase is added to kGlyphDocuments, so base 2 picks
// picture 5.
enum Glyph { kGlyphGroup = 0, kGlyphCode = 1, kGlyphParagraphs = 2, kGlyphDocuments = 3 };

QColor toColor(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace

SegmentBoxItem::SegmentBoxItem(COLORREF baseColour, const SegmentCoding& coding)
    : m_fillColour(baseColour), m_baseColour(baseColour), m_coding(coding)
{
}

void SegmentBoxItem::SetState(bool highlighted, qint16 value)
{
    m_highlighted = highlighted;
    m_state = value;
    // Darkens the base colour, not the current fill, so repeated highlighting does not make the
    // box darker and darker.
    m_fillColour = highlighted ? DarkenColor(m_baseColour) : m_baseColour;
}

void SegmentBoxItem::MoveTo(int top, int textEndY)
{
    // Moves the box without changing its size. Both values are content coordinates, not yet
    // scrolled.
    m_box.moveTop(top);
    m_textEndY = textEndY;
}

// With `both` false only the start moves, which changes the length: 10 to 25 shifted by 5 gives 15
// to 30, or 15 to 25 when `both` is false.
void SegmentBoxItem::ShiftRange(int delta, bool both)
{
    m_textStart += delta;
    if (both)
        m_textEnd += delta;
}

void SegmentBoxItem::Draw(QPainter& painter, int offset) const
{
    const QRect box = m_box.translated(0, -offset);
    painter.fillRect(box.adjusted(1, 1, -1, -1), toColor(m_fillColour));
    painter.setPen(toColor(m_frameColour));
    painter.setBrush(Qt::NoBrush);
    // The frame leaves the edge side open by one pixel, towards the text.
    painter.drawRect(box.adjusted(m_rightSide ? 0 : 1, 0, m_rightSide ? -2 : -1, -1));
    if (m_highlighted) {
        // The highlighted double line is drawn only when the segment's text reaches below the box;
        // a shorter segment shows just the darker fill.
        if (m_textEndY > m_box.bottom()) {
            painter.setPen(toColor(m_highlightLineColour));
            const int x1 = m_rightSide ? box.right() : box.left();
            const int x2 = m_rightSide ? box.right() - 1 : box.left() + 1;
            painter.drawLine(x1, box.top() + 2, x1, m_textEndY - offset);
            painter.drawLine(x2, box.top() + 2, x2, m_textEndY - offset);
        }
        return;
    }
    // The extent runs to the lower of box and text end: box bottom 100, text end 180 and offset 50
    // give 131.
    const int end = std::max(m_box.bottom(), m_textEndY) + 1 - offset;
    const int edge = m_rightSide ? box.right() : box.left();
    painter.setPen(toColor(m_extentColour1));
    painter.drawLine(edge, box.top(), edge, end);
    painter.setPen(toColor(m_extentColour2));
    const int beside = m_rightSide ? edge - 1 : edge + 1;
    // Starts at the box's bottom, not its top, because beside the box this column already belongs
    // to the frame.
    painter.drawLine(beside, box.bottom(), beside, end);
}

CDragStripWnd::CDragStripWnd(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is down, and the hot item would not
    // follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetLineMetrics(16, 16);
}

CDragStripWnd::~CDragStripWnd() = default;

bool CDragStripWnd::Create(const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    m_controlId = id;
    m_offset = 0;
    // setParent hides a widget, so it must be shown again.
    show();
    return true;
}

int CDragStripWnd::IndexOf(qint32 id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Id() == id)
            return int(i);
    return -1;
}

// Takes ownership and places the item before `index`; an index out of range appends it. The item's
// range must already be set, since its length moves the later items: a new 20 to 32 turns a
// following 20 to 50 into 32 to 62. The text itself is not touched here.
void CDragStripWnd::InsertItem(std::unique_ptr<SegmentBoxItem> item, int index)
{
    item->m_glyphs = &m_glyphs;
    item->m_rightSide = m_rightSide;
    if (index < 0 || index >= int(m_items.size())) {
        m_items.push_back(std::move(item));
        return;
    }
    const int length = item->m_textEnd - item->m_textStart;
    for (size_t i = size_t(index); i < m_items.size(); ++i)
        m_items[i]->ShiftRange(length, true);
    m_items.insert(m_items.begin() + index, std::move(item));
    update();
}

void CDragStripWnd::RemoveAllItems(bool repaint)
{
    // Clears the boxes only: the text stays, and the owner is not told that the highlight is gone.
    m_items.clear();
    m_hot = -1;
    m_pressed = 0;
    if (repaint)
        update();
}

bool CDragStripWnd::RemoveItemById(qint32 id)
{
    const int index = IndexOf(id);
    if (index < 0)
        return false;
    const SegmentBoxItem& item = *m_items[size_t(index)];
    // Copied because the item is destroyed by the erase below. The text is deleted first, while
    // the stored range still matches it.
    const int length = item.m_textEnd - item.m_textStart;
    if (m_owner)
        m_owner->DeleteTextRange(item.m_textStart, item.m_textEnd);
    for (size_t i = size_t(index) + 1; i < m_items.size(); ++i)
        m_items[i]->ShiftRange(-length, true);
    m_items.erase(m_items.begin() + index);
    if (m_hot >= int(m_items.size()) || m_hot == index)
        m_hot = -1;
    update();
    return true;
}

void CDragStripWnd::RemoveItems(int index, int count)
{
    index = std::clamp(index, 0, int(m_items.size()));
    // Bounded after the index, on which its limit depends: index 3 and count 10 in a list of 5
    // remove two items.
    count = std::clamp(count, 0, int(m_items.size()) - index);
    if (count == 0)
        return;
    const int start = m_items[size_t(index)]->m_textStart;
    const int end = m_items[size_t(index + count - 1)]->m_textEnd;
    if (m_owner)
        m_owner->DeleteTextRange(start, end);
    // start - end is negative: removing 10 to 20 and 20 to 35 moves all later items back by 25.
    for (size_t i = size_t(index + count); i < m_items.size(); ++i)
        m_items[i]->ShiftRange(start - end, true);
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    m_hot = -1;
    update();
}

// Stored ends are exclusive, so the end given out is one less: 10 to 30 yields 10 and 29. For an
// unknown id the outputs keep their values.
bool CDragStripWnd::GetItemRange(qint32 id, int& start, int& end) const
{
    const int index = IndexOf(id);
    if (index < 0)
        return false;
    start = m_items[size_t(index)]->m_textStart;
    end = m_items[size_t(index)]->m_textEnd - 1;
    return true;
}

bool CDragStripWnd::ReplaceItemText(qint32 id, const SegmentCoding& coding, const QByteArray& rtf)
{
    const int index = IndexOf(id);
    // Checked before anything changes, so a refused call leaves both the coding and the text as
    // they were.
    if (index < 0 || !m_text || rtf.isEmpty())
        return false;
    SegmentBoxItem& item = *m_items[size_t(index)];
    item.UpdateCoding(coding);
    // The caret goes back to the top of the view, so the view stays put.
    auto* window = dynamic_cast<CRichEditWnd*>(m_text);
    // Only a CRichEditWnd is asked for its top character; any other text gives -1, and the
    // selection then stays as streaming left it.
    const int topCharacter = window ? window->CharFromPos(QPoint(0, 0)) : -1;
    // The separators stay outside the selection and so survive the replacement. For a range of 100
    // to 150 this selects 100 to 145; if the selection then ends at 160, the new range end is 165
    // and all later items move by 15.
    m_text->SetSel(item.m_textStart, item.m_textEnd - kSeparatorLength);
    m_text->StreamInRtf(&rtf, true);
    int start = 0;
    int end = 0;
    m_text->GetSel(start, end);
    const int newEnd = end + kSeparatorLength;
    const int delta = newEnd - item.m_textEnd;
    item.m_textEnd = newEnd;
    for (size_t i = size_t(index) + 1; i < m_items.size(); ++i)
        m_items[i]->ShiftRange(delta, true);
    if (topCharacter >= 0)
        m_text->SetSel(topCharacter, topCharacter);
    update();
    return true;
}

void CDragStripWnd::SetScrollOffset(int offset, bool force)
{
    // An unchanged offset costs no repaint unless the caller forces one.
    if (offset == m_offset && !force)
        return;
    m_offset = offset;
    update();
}

void CDragStripWnd::SetLineMetrics(int glyphWidth, int glyphHeight)
{
    m_glyphWidth = glyphWidth;
    m_glyphHeight = glyphHeight;
    m_textHeight = QFontMetrics(font()).boundingRect(QStringLiteral("H")).height();
    // Kept even for the halving below: a measured 21 becomes 20, and with glyphs 16 high the
    // offset is 2. Taller glyphs give offset 0.
    if (m_textHeight % 2)
        --m_textHeight;
    m_textOffset = m_textHeight > glyphHeight ? (m_textHeight - glyphHeight) / 2 : 0;
    m_defaultWidth = 3 * glyphWidth + 2 * m_margin;
}

void CDragStripWnd::Layout(int width)
{
    // The height is the owner's to set; only the width follows the items.
    resize(width, height());
    // QRect counts its right column as inside, hence - 1: left 0 and width 80 give right 79.
    for (const auto& item : m_items)
        item->m_box.setRight(item->m_box.left() + width - 1);
    update();
}

bool CDragStripWnd::FitWidth(bool lastOnly)
{
    const QFontMetrics metrics(font());
    int needed = 0;
    for (size_t i = lastOnly && !m_items.empty() ? m_items.size() - 1 : 0; i < m_items.size(); ++i) {
        const QStringList lines = LinesOf(*m_items[i]);
        for (int line = 0; line < lines.size(); ++line) {
            const int indent =
                line <= 2 ? line * m_glyphWidth : (line - 3) * (m_glyphWidth / 2 + 2);
            needed = std::max(needed, metrics.horizontalAdvance(lines[line]) + indent + m_glyphWidth + 2
                                          + 2 * m_margin);
        }
    }
    // True tells the caller that the width changed and Layout has run; without lines the strip
    // keeps its width.
    if (needed == 0 || needed == width())
        return false;
    Layout(needed);
    return true;
}

void CDragStripWnd::SetItemsFlag(bool rightSide)
{
    m_rightSide = rightSide;
    for (const auto& item : m_items)
        item->m_rightSide = rightSide;
    update();
}

// The position in the list decides indent, picture and connector elsewhere: 0 and 1 are the two
// parts of the document path, 2 is the paragraph range, and from 3 on come the levels of the code
// path.
QStringList CDragStripWnd::LinesOf(const SegmentBoxItem& item) const
{
    const SegmentCoding& coding = item.m_coding;
    const qsizetype split = coding.documentPath.indexOf(QLatin1Char('\\'));
    QStringList lines;
    // Two empty lines hold the places, so that the paragraph range stays at index 2. Otherwise
    // only the first backslash splits: "A\B\C" gives "A" and "B\C".
    if (split < 0)
        lines << QString() << QString();
    else
        lines << coding.documentPath.left(split) << coding.documentPath.mid(split + 1);
    lines << QStringLiteral("%1-%2").arg(coding.firstParagraph).arg(coding.lastParagraph);
    if (!coding.codePath.isEmpty())
        lines << coding.codePath.split(QLatin1Char('\\'));
    return lines;
}

int CDragStripWnd::LineX(const SegmentBoxItem& item, int line) const
{
    return item.m_box.left() + m_margin
           + (line <= 2 ? line * m_glyphWidth : (line - 3) * (m_glyphWidth / 2 + 2));
}

int CDragStripWnd::LineY(const SegmentBoxItem& item, int line) const
{
    const int pitch = m_glyphHeight + 2 * (m_margin + m_textOffset) - 2;
    return item.m_box.top() + kBandSpace + line * pitch - m_offset;
}

void CDragStripWnd::DrawItem(QPainter& painter, const SegmentBoxItem& item) const
{
    // The weight band, open by a pixel away from the edge.
    const QRect box = item.m_box.translated(0, -m_offset);
    QRect band(QPoint(box.left(), box.top()), QPoint(box.right(), box.top() + kBandHeight - 1));
    band.adjust(m_rightSide ? 1 : 0, 0, m_rightSide ? 0 : -1, 0);
    painter.fillRect(band, m_bandColour);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(band.left(), band.top() - 1), QPoint(box.right() - 2 * m_margin, band.bottom())),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::number(item.m_coding.weight));

    const QStringList lines = LinesOf(item);
    for (int line = 0; line < lines.size(); ++line) {
        const int x = LineX(item, line);
        const int y = LineY(item, line);
        const int glyph = line == 0   ? kGlyphGroup
                          : line == 1 ? item.m_glyphBase + kGlyphDocuments
                          : line == 2 ? kGlyphParagraphs
                                      : kGlyphCode;
        // An index without a picture, as before any glyphs are set, leaves the picture out; the
        // text is still drawn.
        if (glyph >= 0 && glyph < m_glyphs.size())
            painter.drawPixmap(x, y + m_margin - 1 + m_textOffset, m_glyphs[glyph]);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(QPoint(x + m_glyphWidth + 2, y + m_margin - 1),
                               QPoint(box.right() - 1, y + m_margin - 1 + std::max(13, m_textHeight))),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[line]);
        // Tree connectors from the line above.
        painter.setPen(m_connectorColour);
        const int textTop = y + m_margin - 1;
        const int joinY = textTop + m_glyphHeight / 2 + m_textOffset;
        if (line == 1 || line == 2) {
            const int lineX = x - m_glyphWidth / 2 - 1;
            painter.drawLine(lineX, textTop - 2 * m_margin - m_textOffset + 3, lineX, joinY);
            painter.drawLine(lineX, joinY, x - 1, joinY);
        } else if (line > 3) {
            painter.drawLine(x - 3, textTop - 2 * m_margin - m_textOffset + 1, x - 3, joinY);
            painter.drawLine(x - 3, joinY, x, joinY);
        }
    }
}

void CDragStripWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const int visibleBottom = height() + m_offset;
    for (const auto& item : m_items) {
        // Items stand in text order: past the visible band nothing follows.
        if (item->m_box.top() >= visibleBottom)
            break;
        // Skipped rather than ending the loop, because later items lie further down and may be
        // visible.
        if (item->ExtentBottom() < m_offset)
            continue;
        item->Draw(painter, m_offset);
        DrawItem(painter, *item);
    }
    // Drawn last, so that the boxes do not cover the edge line.
    painter.setPen(m_edgeColour);
    const int edge = m_rightSide ? width() - 1 : 0;
    painter.drawLine(edge, 0, edge, height());
}

// Expects a content point, that is, the widget point plus m_offset. Where boxes overlap, the first
// in text order wins.
int CDragStripWnd::ItemAt(QPoint contentPoint) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->HitTest(contentPoint))
            return int(i);
    return -1;
}

// Returns early on the same index, so the owner hears only of changes, with id 0 for no item. The
// old index is checked against the list, which may have become shorter since.
void CDragStripWnd::SetHot(int index)
{
    if (index == m_hot)
        return;
    if (m_hot >= 0 && m_hot < int(m_items.size()))
        m_items[size_t(m_hot)]->SetState(false, -3);
    m_hot = index;
    if (m_hot >= 0)
        m_items[size_t(m_hot)]->SetState(true, 0);
    if (m_owner)
        m_owner->HighlightSegment(m_hot >= 0 ? m_items[size_t(m_hot)]->Id() : 0);
    update();
}

void CDragStripWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QPoint content = point + QPoint(0, m_offset);
    // While a button is held, moves arrive from outside the widget too; above or below the strip
    // the hot item then stays as it is.
    if (point.y() > 0 && point.y() < height())
        SetHot(ItemAt(content));
    if (m_pressed != 0 && (event->buttons() & Qt::LeftButton)) {
        const QPoint moved = point - m_pressPoint;
        if (std::abs(moved.x()) > kDragThreshold || std::abs(moved.y()) > kDragThreshold) {
            const CDragObject object(ObjectKind::Codings, m_pressed);
            // Cleared before the drag starts, so that one press gives one drag even if more moves
            // arrive meanwhile.
            m_pressed = 0;
            QToolTip::hideText();
            StartDrag(object);
            return;
        }
    }
    if (m_hot >= 0 && !m_items[size_t(m_hot)]->m_coding.comment.isEmpty()) {
        const SegmentBoxItem& item = *m_items[size_t(m_hot)];
        // The rectangle, in widget coordinates, makes Qt hide the tip once the pointer leaves the
        // box.
        QToolTip::showText(event->globalPosition().toPoint(), item.m_coding.comment, this,
                           item.m_box.translated(0, -m_offset));
    } else {
        QToolTip::hideText();
    }
}

void CDragStripWnd::leaveEvent(QEvent*)
{
    SetHot(-1);
}

void CDragStripWnd::StartDrag(const CDragObject& object)
{
    object.DoDragDrop(this, m_owner ? m_owner->ProjectIdentity() : QString(),
                      Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// A negative index means the strip itself: the request then carries the pane's kind and its
// control id instead of an item id.
void CDragStripWnd::Send(int code, int index, QPoint globalPoint, int modifiers)
{
    IdListNotifyInfo info(static_cast<RequestCode>(code));
    if (index >= 0) {
        info.kind = ObjectKind::Codings;
        info.itemId = m_items[size_t(index)]->Id();
    } else {
        info.kind = ObjectKind::SegmentsPane;
        info.itemId = m_controlId;
    }
    info.point = globalPoint;
    info.modifierKeys = modifiers;
    SendRequest(m_owner, this, m_controlId, info);
}

void CDragStripWnd::mousePressEvent(QMouseEvent* event)
{
    QToolTip::hideText();
    if (m_owner)
        m_owner->Activate();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = ItemAt(event->position().toPoint() + QPoint(0, m_offset));
    // Only a press on a box arms a drag; the request below goes out either way, for a press beside
    // the boxes with index -1.
    if (index >= 0) {
        m_pressed = m_items[size_t(index)]->Id();
        m_pressPoint = event->position().toPoint();
    }
    Send(int(RequestCode::FollowItem), index, event->globalPosition().toPoint(), ModifierKeysOf(event->modifiers()));
}

void CDragStripWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = 0;
        return;
    }
    if (event->button() != Qt::RightButton)
        return;
    QToolTip::hideText();
    const int index = ItemAt(event->position().toPoint() + QPoint(0, m_offset));
    Send(int(RequestCode::ContextMenu), index, event->globalPosition().toPoint(), ModifierKeysOf(event->modifiers()));
    // Comes after the request, so the item stays marked until Send returns.
    SetHot(-1);
}

// Qt sends this in place of the second press, so FollowItem has already gone out for the first
// one, and the second click arms no drag.
void CDragStripWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = ItemAt(event->position().toPoint() + QPoint(0, m_offset));
    Send(int(RequestCode::OpenItem), index, event->globalPosition().toPoint(), ModifierKeysOf(event->modifiers()));
}
