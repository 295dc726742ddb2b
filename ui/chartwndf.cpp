/*
 * Paints the paragraph margin from tables laid out elsewhere and turns mouse input over it into
 * requests to the owner. The setters keep pointers and schedule a repaint; paintEvent then reads
 * the tables and draws number cells with their geo dots first, the media bands last. The mouse
 * handlers let OverMediaColumn choose between MarkAt and ParagraphAt, and the id found travels to
 * the owner through SendRequest. Drawing and hit testing of marks both go through MarkBand, so a
 * change to the band's shape reaches both.
 */
#include "ui/chartwndf.h"

#include "store/storeids.h"
#include "ui/marginlayout.h"
#include "ui/richeditwnd.h"
#include "ui/richviewowner.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kNumberColour(96, 96, 255);
const QColor kDotFill(94, 219, 41);
const QColor kDotLine(48, 112, 21);

}  // namespace

void DrawGradientBand(QPainter& painter, const QRect& rect, bool current)
{
    // The band is one column and one row larger than the rectangle's own size: 13 by 20 fills 14
    // by 21 pixels.
    const QRect band(rect.left(), rect.top(), rect.width() + 1, rect.height() + 1);
    QLinearGradient gradient(0, band.top(), 0, band.bottom());
    gradient.setColorAt(0, current ? QColor(203, 214, 230) : QColor(242, 242, 242));
    gradient.setColorAt(1, current ? QColor(165, 185, 216) : QColor(186, 186, 186));
    painter.fillRect(band, gradient);
}

CChartWndF::CChartWndF(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so each path through paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events come only while a button is held, and the tooltips would not
    // follow the pointer.
    setMouseTracking(true);
}

void CChartWndF::SetSource(const ParagraphTables* tables)
{
    // Only the pointer is kept and it is read again at each paint and hit test, so the tables must
    // live until another source or null is set.
    m_tables = tables;
    update();
}

void CChartWndF::SetMediaMarks(const QList<MediaMarkBand>* marks, qint32 currentMarkId)
{
    m_marks = marks;
    m_currentMark = currentMarkId;
    update();
}

int CChartWndF::ParagraphAt(int y) const
{
    if (!m_tables)
        return 0;
    const QList<qint32>& positions = m_tables->positions;
    // Slots come in pairs, the top at the even index and the bottom after it, so slot 4 is
    // paragraph 3. A negative first slot is raised to 0, and an incomplete last pair is left out.
    // Both edges count as inside; where two cells share an edge, the upper paragraph wins.
    for (int slot = std::max(0, m_tables->firstSlot); slot <= m_tables->lastSlot && slot + 1 < positions.size();
         slot += 2)
        if (positions[slot] <= y && y <= positions[slot + 1])
            return slot / 2 + 1;
    return 0;
}

int CChartWndF::MeasureNumberWidth(int n) const
{
    return fontMetrics().horizontalAdvance(QString::number(n)) + 6;
}

int CChartWndF::NeededWidth() const
{
    // With the default widths this is 13 + 23 = 36 pixels, and 49 once the media column is shown.
    return (m_showGeoStrip ? m_geoStripWidth : 0) + m_numberWidth + (m_showMediaColumn ? m_mediaWidth : 0);
}

void CChartWndF::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background(kMarginGrey, kMarginGrey, kMarginGrey);
    if (!m_tables || m_tables->positions.isEmpty()) {
        painter.fillRect(rect(), background);
        return;
    }
    DrawNumbers(painter);
}

void CChartWndF::DrawNumbers(QPainter& painter)
{
    const QColor background(kMarginGrey, kMarginGrey, kMarginGrey);
    painter.fillRect(rect(), background);
    const QList<qint32>& positions = m_tables->positions;
    const QList<quint32>& characters = m_tables->characters;
    // With no visible slots the media column is still drawn, because its marks do not depend on
    // the paragraph tables' slot range.
    if (m_tables->firstSlot < 0 || m_tables->lastSlot < m_tables->firstSlot) {
        DrawMediaColumn(painter);
        return;
    }
    const int right = width() - (m_showMediaColumn ? m_mediaWidth : 0);
    // With the geo strip the number column keeps its fixed width against the right side; without
    // it the cells stretch over all the space from 0.
    const int left = m_showGeoStrip ? right - m_numberWidth : 0;
    const int clientBottom = height();
    painter.setFont(font());
    for (int i = m_tables->firstSlot; i <= m_tables->lastSlot && i + 1 < positions.size(); i += 2) {
        const int top = positions[i];
        const int bottom = positions[i + 1];
        // The third test catches a paragraph taller than the margin, whose top and bottom both lie
        // outside the view.
        const bool inView = (top >= 0 && top <= clientBottom) || (bottom >= 0 && bottom <= clientBottom)
                            || (top <= 0 && bottom >= clientBottom);
        if (!inView)
            continue;
        // A QRect built from two points includes both, hence the - 1: positions 40 and 60 fill
        // rows 40 to 59 and leave row 60 to the next paragraph.
        const QRect cell(QPoint(left, top), QPoint(right - 1, bottom - 1));
        painter.fillRect(cell, Qt::white);
        painter.setPen(palette().color(QPalette::Base));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(kNumberColour);
        painter.drawText(cell.adjusted(0, 1, 0, -1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         QString::number(i / 2 + 1));
        if (m_showGeoStrip && m_text && i + 1 < characters.size()) {
            // Saved and restored so that the dots' antialiasing, pen and brush do not carry over
            // into the next cell.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(kDotLine, 1));
            painter.setBrush(kDotFill);
            for (quint32 position : m_geoLinks)
                if (characters[i] <= position && position < characters[i + 1]) {
                    // The range test above is half open, so a link on the first character of a
                    // paragraph gets one dot, in that paragraph. The height comes from the text
                    // control, which puts the dot beside the link's own line in a long paragraph.
                    const int y = m_text->PosFromChar(int(position)).y();
                    painter.drawEllipse(QRect(left - 12, y + 6, 10, 10));
                }
            painter.restore();
        }
    }
    DrawMediaColumn(painter);
}

QRect CChartWndF::MarkBand(int index, int left) const
{
    const QList<MediaMarkBand>& marks = *m_marks;
    int bottom = height();
    // Marks that are not laid out have no usable y and are skipped. With marks at 10, one not laid
    // out, and 50, the first band runs from 10 to 50; the last laid-out mark reaches the margin's
    // bottom.
    for (int j = index + 1; j < marks.size(); ++j)
        if (!(marks[j].flags & kMarkNotLaidOut)) {
            bottom = marks[j].y;
            break;
        }
    return QRect(QPoint(left, marks[index].y), QPoint(width() - 1, bottom));
}

void CChartWndF::DrawMediaColumn(QPainter& painter)
{
    if (!m_showMediaColumn)
        return;
    const int left = width() - m_mediaWidth;
    painter.fillRect(QRect(left, 0, m_mediaWidth, height()), QColor(kMarginGrey, kMarginGrey, kMarginGrey));
    if (!m_marks)
        return;
    for (int i = 0; i < m_marks->size(); ++i)
        if (m_marks->at(i).visible) {
            const QRect band = MarkBand(i, left);
            DrawGradientBand(painter, band, m_marks->at(i).id == m_currentMark);
            // The mark glyph: a small play triangle.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(80, 110, 200));
            const QPointF tip[3] = {{left + 3.0, band.top() + 2.0}, {left + 3.0, band.top() + 10.0},
                                    {left + 9.0, band.top() + 6.0}};
            painter.drawPolygon(tip, 3);
            painter.restore();
        }
}

// Needs m_marks to be set; both callers test OverMediaColumn first, which checks it. Adjacent
// bands share one row, and there the earlier mark wins. The left edge is 0 because the caller has
// already settled the column.
int CChartWndF::MarkAt(QPoint point) const
{
    for (int i = 0; i < m_marks->size(); ++i)
        if (m_marks->at(i).visible && MarkBand(i, 0).contains(point))
            return m_marks->at(i).id;
    return 0;
}

bool CChartWndF::OverMediaColumn(QPoint point) const
{
    return m_showMediaColumn && m_marks && !m_marks->isEmpty() && point.x() >= width() - m_mediaWidth;
}

QString CChartWndF::GetLongText(int topic, qint32 id)
{
    ListNotifyInfo info;
    info.topic = topic;
    info.itemId = id;
    info.mask = ListNotifyMask::LongText;
    info.query = true;
    // The answer is read from info right after this call, so the owner must fill it before
    // SendRequest returns. An unhandled request gives an empty string, which clears the tooltip.
    SendRequest(m_owner, this, m_controlId, info);
    return info.handled ? info.longText : QString();
}

void CChartWndF::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (OverMediaColumn(point)) {
        // Forgetting the paragraph makes the margin ask for its text again when the pointer comes
        // back, as a mark's text may have replaced the tooltip meanwhile. m_tipMark is reset below
        // for the same reason.
        m_tipParagraph = 0;
        const qint32 mark = MarkAt(point);
        if (mark != 0 && mark != m_tipMark) {
            m_tipMark = mark;
            setToolTip(GetLongText(ObjectKind::MediaMarks, mark));
        }
        return;
    }
    m_tipMark = 0;
    const int paragraph = ParagraphAt(point.y());
    if (paragraph != m_tipParagraph) {
        m_tipParagraph = paragraph;
        setToolTip(paragraph > 0 ? GetLongText(ObjectKind::Paragraph, paragraph) : QString());
    }
}

// Takes two points: the widget's own for finding the item, the global one for the owner. With no
// marks the media column counts as paragraph area. Clicks on the geo strip, or where no item is
// found, send nothing.
void CChartWndF::Notify(int code, QPoint point, QPoint globalPoint, int modifiers)
{
    IdListNotifyInfo info(static_cast<RequestCode>(code));
    info.point = globalPoint;
    info.modifierKeys = modifiers;
    if (OverMediaColumn(point)) {
        info.kind = ObjectKind::MediaMarks;
        info.itemId = MarkAt(point);
    } else if (m_showGeoStrip && point.x() < m_geoStripWidth) {
        return;
    } else {
        info.kind = ObjectKind::Paragraph;
        info.itemId = ParagraphAt(point.y());
    }
    if (info.itemId == 0)
        return;
    SendRequest(m_owner, this, m_controlId, info);
}

void CChartWndF::mousePressEvent(QMouseEvent* event)
{
    // Any button activates the owner, and does so before the request goes out.
    if (m_owner)
        m_owner->Activate();
    if (event->button() == Qt::LeftButton)
        Notify(int(RequestCode::FollowItem), event->position().toPoint(), event->globalPosition().toPoint(),
               ModifierKeysOf(event->modifiers()));
}

// Qt delivers the first press of a double click as an ordinary press, so a FollowItem request has
// already gone out before this OpenItem.
void CChartWndF::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Notify(int(RequestCode::OpenItem), event->position().toPoint(), event->globalPosition().toPoint(), 0);
}

void CChartWndF::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        Notify(int(RequestCode::ContextMenu), event->position().toPoint(), event->globalPosition().toPoint(), 0);
}
