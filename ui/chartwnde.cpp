/*
 * Shows memo icons beside the text and lets the user drag one to another paragraph. A press on an
 * icon arms the drag, a large enough move starts it, and the release either drops the memo or,
 * without a drag, reports a click. m_pressed, m_armed and m_dragging carry this state between the
 * events, and EndDrag resets them. The memo list is borrowed; a drop changes its entry and sends
 * the new place to the owner as field requests.
 */
#include "ui/chartwnde.h"

#include "store/storeids.h"
#include "ui/richviewowner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kFieldParagraph = 3;
constexpr int kFieldPosition = 7;
constexpr int kAutoScrollMs = 50;
// The drop zone starts below the owner's caption strip.
constexpr int kCaptionHeight = 14;

}  // namespace

CChartWndE::CChartWndE(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_autoScroll.setInterval(kAutoScrollMs);
    // The timer keeps the text scrolling while the pointer rests outside it and no move events
    // arrive. The direction is read at each tick, so a change takes effect without a restart.
    connect(&m_autoScroll, &QTimer::timeout, this, [this] {
        if (m_owner && m_scrollDirection != 0)
            m_owner->ScrollTextLines(m_scrollDirection);
    });
}

void CChartWndE::SetMemos(QList<MemoMark>* memos)
{
    m_memos = memos;
    // The pressed index belongs to the old list. With -1, a drag still under way ends without
    // moving a memo of the new one.
    m_pressed = -1;
    update();
}

void CChartWndE::SetImages(const QList<QPixmap>& images)
{
    m_images = images;
    // The first image sets the size for all icons; without images both measures are 0.
    m_iconWidth = images.isEmpty() ? 0 : images.front().width();
    m_iconHeight = images.isEmpty() ? 0 : images.front().height();
    update();
}

int CChartWndE::NeededWidth() const
{
    if (!m_memos || m_memos->isEmpty())
        return 0;
    int largest = 0;
    for (const MemoMark& memo : *m_memos)
        largest = std::max(largest, int(memo.column));
    // Columns count from 0, hence the + 1: icons 16 wide with a largest column of 2 need 21 * 3 +
    // 5 = 68 pixels.
    return (m_iconWidth + 5) * (largest + 1) + 5;
}

QRect CChartWndE::IconRect(const MemoMark& memo) const
{
    const int left = memo.column * (m_iconWidth + 5) + 5;
    // Both corners are inside the rectangle, so a 16 x 16 icon gets a hit area of 17 x 18,
    // slightly larger than its picture.
    return QRect(QPoint(left, memo.topY - 1), QPoint(left + m_iconWidth, memo.topY + m_iconHeight));
}

int CChartWndE::HitTest(QPoint point) const
{
    if (!m_memos)
        return -1;
    for (int i = 0; i < m_memos->size(); ++i)
        if (m_memos->at(i).visible && IconRect(m_memos->at(i)).contains(point))
            return i;
    return -1;
}

void CChartWndE::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(kMarginGrey, kMarginGrey, kMarginGrey));
    if (!m_memos)
        return;
    for (const MemoMark& memo : *m_memos) {
        if (!memo.visible)
            continue;
        const QRect icon = IconRect(memo);
        // The frame lies one pixel outside the icon rectangle, so the test is widened; otherwise a
        // repaint touching only the frame would leave it out.
        if (!icon.intersects(event->rect().adjusted(-2, -2, 2, 2)))
            continue;
        // An image index outside the list only drops the picture; the memo can still be framed,
        // hit and dragged.
        if (memo.image >= 0 && memo.image < m_images.size())
            painter.drawPixmap(icon.left(), memo.topY, m_images[memo.image]);
        if (memo.framed) {
            painter.setPen(QColor(32, 32, 255));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(icon.adjusted(-1, -1, 0, 0));
        }
    }
}

void CChartWndE::Send(int code, int memoId, QPoint globalPoint, int modifiers, int kind)
{
    IdListNotifyInfo info(static_cast<RequestCode>(code));
    info.kind = kind;
    info.itemId = memoId;
    info.point = globalPoint;
    info.modifierKeys = modifiers;
    SendRequest(m_owner, this, m_controlId, info);
}

void CChartWndE::mousePressEvent(QMouseEvent* event)
{
    if (m_owner)
        m_owner->Activate();
    // A further press during a drag is ignored, so the memo being dragged stays the pressed one.
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    m_pressed = HitTest(event->position().toPoint());
    m_armed = m_pressed >= 0;
    m_pressPoint = event->position().toPoint();
    QToolTip::hideText();
}

void CChartWndE::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_armed && !m_dragging) {
        // Leaving the 10 x 10 square around the press starts the move.
        const QPoint moved = point - m_pressPoint;
        // A move of 5 pixels still counts as a click, 6 in either direction starts the drag.
        if (std::abs(moved.x()) > 5 || std::abs(moved.y()) > 5) {
            m_dragging = true;
            setCursor(Qt::SizeAllCursor);
            // The grab keeps move and release events coming here when the pointer leaves the
            // narrow margin. EndDrag gives it back.
            grabMouse();
        }
    }
    if (m_dragging) {
        const QWidget* text = parentWidget();
        const int y = text ? mapTo(text, point).y() : point.y();
        // Measured in the parent's coordinates: above the caption's lower edge scrolls up, below
        // the parent's bottom scrolls down, and in between the timer stops.
        const int direction = !text ? 0 : y < kCaptionHeight ? -1 : y > text->height() ? 1 : 0;
        m_scrollDirection = direction;
        if (direction != 0 && !m_autoScroll.isActive())
            m_autoScroll.start();
        else if (direction == 0)
            m_autoScroll.stop();
        return;
    }
    if (event->buttons() != Qt::NoButton)
        return;
    const int hit = HitTest(point);
    if (hit < 0) {
        QToolTip::hideText();
        return;
    }
    const MemoMark& memo = m_memos->at(hit);
    QString heading = memo.title + QStringLiteral(" (");
    // With an author the heading reads "Plan (Bo, date)", without one "Plan (date)".
    if (!memo.author.isEmpty())
        heading += memo.author + QStringLiteral(", ");
    heading += memo.created + QLatin1Char(')');
    const QString tip = memo.text.isEmpty() ? heading : heading + QLatin1Char('\n') + memo.text;
    // Qt hides the tip once the pointer leaves the given rectangle, here the icon with a pixel
    // around it.
    QToolTip::showText(event->globalPosition().toPoint(), tip, this, IconRect(memo).adjusted(-1, -1, 1, 1));
}

// Stores the pressed memo's new place. Each early return comes before anything is changed.
void CChartWndE::Drop(QPoint point)
{
    if (m_pressed < 0 || !m_memos || m_pressed >= m_memos->size() || !m_owner)
        return;
    // Only a drop beside the text moves the memo; anywhere else it stays.
    QWidget* text = parentWidget();
    if (!text)
        return;
    const QPoint inText = mapTo(text, point);
    if (!text->rect().adjusted(0, kCaptionHeight, 0, 0).contains(inText))
        return;
    int paragraph = 0;
    int position = 0;
    // The height is passed in this margin's own coordinates, not the parent's. A paragraph of 0 or
    // less counts as no target.
    if (!m_owner->ParagraphAtY(point.y(), paragraph, position) || paragraph <= 0)
        return;
    MemoMark& memo = (*m_memos)[m_pressed];
    memo.paragraph = paragraph;
    memo.position = position;
    const qint32 id = memo.memoId;
    // The position goes first, so when it is refused the paragraph is not sent at all.
    for (const auto& [field, value] : {std::pair{kFieldPosition, position}, std::pair{kFieldParagraph, paragraph}}) {
        FieldValueNotifyInfo set;
        set.topic = ObjectKind::Memos;
        set.itemId = id;
        set.fieldId = field;
        set.text = QString::number(value);
        SendRequest(m_owner, this, m_controlId, set);
        // A refusal has been told once; the memo stays where it was stored.
        if (set.refused)
            break;
    }
    m_owner->TextScrolled();
}

void CChartWndE::EndDrag()
{
    m_autoScroll.stop();
    m_scrollDirection = 0;
    // The mouse is grabbed only once a drag has started, so this test must precede the clearing of
    // m_dragging.
    if (m_dragging)
        releaseMouse();
    unsetCursor();
    m_dragging = false;
    m_armed = false;
    m_pressed = -1;
}

void CChartWndE::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_dragging) {
            // Drop needs m_pressed, which EndDrag clears, so the order matters.
            Drop(point);
        } else if (m_pressed >= 0 && m_memos && m_pressed < m_memos->size()) {
            // A plain click is reported on release and names the memo that was pressed, even if
            // the pointer has slipped off it by a few pixels.
            Send(int(RequestCode::FollowItem), m_memos->at(m_pressed).memoId, event->globalPosition().toPoint(),
                 ModifierKeysOf(event->modifiers()));
        }
        EndDrag();
    } else if (event->button() == Qt::RightButton) {
        QToolTip::hideText();
        const int hit = HitTest(point);
        // A click beside the icons still asks for a menu, with -1 as the id.
        Send(int(RequestCode::ContextMenu), hit >= 0 ? m_memos->at(hit).memoId : -1,
             event->globalPosition().toPoint(), 0);
    }
}

void CChartWndE::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    // A hit of 0 or more implies that the memo list is set, so it needs no check of its own.
    if (event->button() == Qt::LeftButton && hit >= 0)
        Send(int(RequestCode::OpenItem), m_memos->at(hit).memoId, event->globalPosition().toPoint(),
             ModifierKeysOf(event->modifiers()));
}
