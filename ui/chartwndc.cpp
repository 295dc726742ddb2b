/*
 * Lays out, paints and hit-tests the coding bars held in a list borrowed from the owner.
 * ComputeColumnWidths has to run once lanes, ranges and visibility are set, because bar and label
 * positions come from the lane table and staggers it fills. Mouse events look up a stripe with
 * HitTest and make it hot through SetHot, which marks it in the shared list and informs the owner.
 * Send then reports the hot coding to the owner as a request.
 */
#include "foundation/sharedtexts.h"
#include "ui/chartwndc.h"

#include "foundation/filehelpers.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"
#include "ui/richviewowner.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kWeightText = SharedText::Weight;
constexpr int kCreatedText = SharedText::Created;
constexpr int kAuthorText = SharedText::Author;
// Serves as both the height of a label box and the step of one stagger, so staggered labels touch
// without overlapping.
constexpr int kLabelHeight = 13;

QColor toColor(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace

CChartWndC::CChartWndC(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is down, and stripes would not
    // light up under a resting hand.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CChartWndC::SetStripes(QList<StripeRecord>* stripes)
{
    m_stripes = stripes;
    // The old index means nothing in the new list. It is dropped directly, because SetHot would
    // clear the highlight bit of whichever new stripe has that index.
    m_hot = -1;
    update();
}

QSize CChartWndC::sizeHint() const
{
    // The last entry of the lane table is the total width; 10 stands in until the table has been
    // computed.
    return QSize(m_lanes.isEmpty() ? 10 : m_lanes.back(), 100);
}

bool CChartWndC::Drawable(const StripeRecord& stripe) const
{
    // The bar's ends may come in either order, so the larger one decides: a bar from -30 to 5 is
    // drawn, one from -30 to 0 is not.
    return stripe.visible && !(stripe.flags & StripeFlag::Hidden) && std::max(stripe.topY, stripe.bottomY) > 0;
}

QString CChartWndC::LabelText(const StripeRecord& stripe) const
{
    // The code path is shown from its last part on, as file paths are.
    QString path = stripe.codePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ShortenPathForDisplay(path);
}

// The table gets one bar offset per lane and then the total width, so lane n sits at index n - 1
// and the last entry is no lane. Without stripes it holds just the width 10.
int CChartWndC::ComputeColumnWidths(int laneCount)
{
    m_lanes.clear();
    if (!m_stripes || m_stripes->isEmpty()) {
        m_lanes.append(10);
        return 10;
    }
    if (!m_showLabels) {
        // Three lanes without labels give 5, 15, 25 and the width 30.
        for (int i = 0; i < laneCount; ++i)
            m_lanes.append(5 + 10 * i);
        m_lanes.append(10 * laneCount);
        return m_lanes.back();
    }
    QList<StripeRecord>& stripes = *m_stripes;
    // Staggers left from an earlier run would otherwise feed into the new ones, since each is
    // derived from the one above it.
    for (StripeRecord& stripe : stripes)
        stripe.stagger = 0;
    // Labels of codings with the same middle would print over each other:
    // each lower lane moves one line further, alternately below and above.
    for (int lane = laneCount; lane >= 1; --lane)
        for (const StripeRecord& upper : stripes) {
            if (!upper.visible || upper.lane != lane)
                continue;
            // The sum is formed in 64 bits so that large positions cannot overflow. Halving rounds
            // down, so ranges 10 to 14 and 10 to 15 share the middle 12.
            const qint64 middle = (qint64(upper.start) + upper.end) / 2;
            for (StripeRecord& lower : stripes) {
                if (!lower.visible || lower.lane >= lane || (qint64(lower.start) + lower.end) / 2 != middle)
                    continue;
                // Each pass overwrites what higher lanes assigned, so the nearest lane above has
                // the last word. Four codings with one middle in lanes 4, 3, 2 and 1 end with
                // staggers 0, 1, -1 and 2. Going from the highest lane down ensures that
                // upper.stagger is final when it is used.
                if (upper.stagger == 0)
                    lower.stagger = 1;
                else if (upper.stagger > 0)
                    lower.stagger = -upper.stagger;
                else
                    lower.stagger = -upper.stagger + 1;
            }
        }
    const QFontMetrics metrics(font());
    int total = 0;
    int widest = 0;
    for (int lane = 1; lane <= laneCount; ++lane) {
        m_lanes.append(total + 5);
        // A label needs its text width plus 3 pixels per lane. With label widths of 40 in lane 1
        // and 30 in lane 2, the widest is 43, and the table becomes 5, 15 and 63.
        for (const StripeRecord& stripe : stripes)
            if (stripe.visible && stripe.lane == lane)
                widest = std::max(widest, 3 * lane + metrics.horizontalAdvance(LabelText(stripe)));
        total += 10;
    }
    total += widest;
    m_lanes.append(total);
    return total;
}

int CChartWndC::StripeX(const StripeRecord& stripe) const
{
    // Only indexes before the last are lanes, hence the size minus one. A lane outside the table
    // falls back to offset 5 instead of reading past the end.
    const int laneX = stripe.lane >= 1 && stripe.lane <= m_lanes.size() - 1 ? m_lanes[stripe.lane - 1] : 5;
    // Lanes normally count from the right edge: offset 15 in a margin 63 wide puts the bar at x
    // 48.
    return m_lanesFromLeft ? laneX : width() - laneX;
}

QRect CChartWndC::LabelRect(const StripeRecord& stripe, QString* shown) const
{
    // The label goes by labelLane, not lane, so it may sit in a different lane from its bar.
    const int laneX =
        stripe.labelLane >= 1 && stripe.labelLane <= m_lanes.size() - 1 ? m_lanes[stripe.labelLane - 1] : 5;
    const QFontMetrics metrics(font());
    QString text = LabelText(stripe);
    // A margin narrower than its labels shows their start with an ellipsis
    // rather than a cut-off tail ("xiety" of "Anxiety").
    const int room = std::max(0, (m_lanesFromLeft ? width() - laneX - 4 : width() - laneX - 8) - 2);
    if (metrics.horizontalAdvance(text) > room)
        text = metrics.elidedText(text, Qt::ElideRight, room);
    // The 2 pixels added here were already taken off the room above. Empty text gives a box of
    // zero width, which contains no point and so can't be hit.
    const int labelWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 2;
    if (shown)
        *shown = text;
    // A negative stagger moves the label up: with labelTop 50, stagger 1 gives 63 and stagger -1
    // gives 37.
    const int top = stripe.labelTop + stripe.stagger * kLabelHeight;
    if (m_lanesFromLeft)
        return QRect(laneX + 4, top, labelWidth, kLabelHeight);
    return QRect(width() - laneX - 8 - labelWidth, top, labelWidth, kLabelHeight);
}

void CChartWndC::DrawStripe(QPainter& painter, const StripeRecord& stripe) const
{
    const bool highlighted = stripe.flags & StripeFlag::Highlighted;
    const QColor colour = toColor(highlighted ? AdjustPureColor(stripe.colour) : stripe.colour);
    const int x = StripeX(stripe);
    const int top = std::min(stripe.topY, stripe.bottomY);
    const int bottom = std::max(stripe.topY, stripe.bottomY);
    const int middle = top + (bottom - top) / 2;
    const QColor background(kMarginGrey, kMarginGrey, kMarginGrey);
    // Clears the spot for the circle of anything painted earlier. The bar is then drawn in two
    // pieces that stop 4 pixels from the middle, so it does not cross an unfilled circle.
    painter.fillRect(QRect(x - 4, middle - 4, 8, 8), background);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    const int tickLeft = m_lanesFromLeft ? x - 4 : x - 1;
    painter.drawLine(tickLeft, top, tickLeft + 5, top);
    painter.drawLine(x, top, x, middle - 4);
    painter.drawLine(x, middle + 4, x, bottom);
    painter.drawLine(tickLeft, bottom, tickLeft + 5, bottom);
    // A filled circle says the coding has a comment.
    painter.setBrush(stripe.comment.isEmpty() ? QBrush(background) : QBrush(colour));
    painter.drawEllipse(QRect(x - 3, middle - 3, 6, 6));
    if (m_showLabels) {
        QString text;
        const QRect label = LabelRect(stripe, &text);
        painter.setPen(highlighted ? QColor(Qt::black) : colour);
        if (!text.isEmpty())
            painter.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

void CChartWndC::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(kMarginGrey, kMarginGrey, kMarginGrey));
    if (!m_stripes)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const StripeRecord& stripe : *m_stripes)
        if (Drawable(stripe))
            DrawStripe(painter, stripe);
}

int CChartWndC::HitTest(QPoint point) const
{
    if (!m_stripes)
        return -1;
    // Labels reach across other lanes: a bar under the point wins over them.
    for (bool labels : {false, true}) {
        if (labels && !m_showLabels)
            break;
        for (int i = 0; i < m_stripes->size(); ++i) {
            const StripeRecord& stripe = m_stripes->at(i);
            if (!Drawable(stripe))
                continue;
            const int x = StripeX(stripe);
            // Both corners belong to the rectangle, so it is 10 pixels wide, exactly one lane
            // step. Bars at x 5 and 15 cover 1 to 10 and 11 to 20, and neighbouring lanes never
            // compete for a point.
            const QRect bar(QPoint(x - 4, std::min(stripe.topY, stripe.bottomY) - 1),
                            QPoint(x + 5, std::max(stripe.topY, stripe.bottomY) + 1));
            if (labels ? LabelRect(stripe).contains(point) : bar.contains(point))
                return i;
        }
    }
    return -1;
}

QString CChartWndC::TipText(const StripeRecord& stripe) const
{
    QString text = stripe.codePath + QLatin1Char('\n');
    if (m_extendedTip) {
        // The two-argument arg() fills both places in one pass, so a percent sign with a digit in
        // the inserted text is not expanded again.
        text += QStringLiteral("%1:\t\t%2\n").arg(LoadString(kWeightText), QString::number(stripe.weight));
        text += QStringLiteral("%1:\t%2\n").arg(LoadString(kCreatedText), stripe.created);
        text += QStringLiteral("%1:\t\t%2\n").arg(LoadString(kAuthorText), stripe.author);
    } else {
        text += QStringLiteral("%1:\t%2\n").arg(LoadString(kWeightText), QString::number(stripe.weight));
    }
    return text + stripe.comment;
}

// Keeps the highlight bit on the hot stripe alone. The index must be -1 or valid in the present
// list, as HitTest returns it.
void CChartWndC::SetHot(int index)
{
    if (index == m_hot)
        return;
    // The list belongs to the owner and may have become shorter since the index was stored, so the
    // old index is checked against its size.
    if (m_stripes && m_hot >= 0 && m_hot < m_stripes->size())
        (*m_stripes)[m_hot].flags &= ~StripeFlag::Highlighted;
    m_hot = index;
    if (m_stripes && m_hot >= 0)
        (*m_stripes)[m_hot].flags |= StripeFlag::Highlighted;
    update();
    // The owner colours the coded text of the hot stripe.
    if (m_owner)
        m_owner->HighlightSegment(m_stripes && m_hot >= 0 ? m_stripes->at(m_hot).codingId : 0);
}

void CChartWndC::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    // The tip changes only when the hot stripe does, so moving along one bar does not show it
    // again. A hit of 0 or more also implies that m_stripes is set.
    if (hit != m_hot) {
        SetHot(hit);
        if (hit >= 0)
            QToolTip::showText(event->globalPosition().toPoint(), TipText(m_stripes->at(hit)), this);
        else
            QToolTip::hideText();
    }
}

void CChartWndC::leaveEvent(QEvent*)
{
    SetHot(-1);
}

// Reports whichever stripe is hot, so the callers run SetHot with the click's position first. With
// no hot stripe the item id is 0.
void CChartWndC::Send(int code, QPoint globalPoint, int modifiers)
{
    IdListNotifyInfo info(static_cast<RequestCode>(code));
    info.kind = ObjectKind::Codings;
    info.itemId = m_hot >= 0 && m_stripes ? m_stripes->at(m_hot).codingId : 0;
    info.point = globalPoint;
    info.modifierKeys = modifiers;
    SendRequest(m_owner, this, m_controlId, info);
}

void CChartWndC::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        SetHot(HitTest(event->position().toPoint()));
        // Sent for a click on empty margin as well, with id 0.
        Send(int(RequestCode::FollowItem), event->globalPosition().toPoint(), 0);
    }
    if (m_owner)
        m_owner->Activate();
}

void CChartWndC::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetHot(HitTest(event->position().toPoint()));
    // Qt delivers the first press before the double click, so FollowItem has already gone out when
    // OpenItem is sent.
    Send(int(RequestCode::OpenItem), event->globalPosition().toPoint(), ModifierKeysOf(event->modifiers()));
}

void CChartWndC::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    // Taken down first so the tip does not lie over a menu the owner opens.
    QToolTip::hideText();
    SetHot(HitTest(event->position().toPoint()));
    Send(int(RequestCode::ContextMenu), event->globalPosition().toPoint(), 0);
}
