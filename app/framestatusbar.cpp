// The frame's status bar: the indicator panes, their pictures, the idle
// refresh of the counts and the double clicks on the panes.

#include "app/framestatusbar.h"

#include "app/frameviews.h"
#include "app/projectopen.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "retrieval/segmentsctrl.h"
#include "ui/commandstate.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int kStatusIntervalMs = 250;
constexpr int kStatusTextMargin = 6;
constexpr int kStatusIconSize = 16;

/// The pictures of the icon panes, drawn: subcodes (state 0 off, 1 on),
/// the weight filter (0 off, 1 on) and the sort key (1 to 3).
QPixmap StatusIcon(int pane, int state)
{
    // The pixmap is allocated in device pixels and then told its ratio, so the drawing below can
    // keep to a 16 by 16 grid: at ratio 2 it holds 32 by 32 pixels.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture(QSize(kStatusIconSize, kStatusIconSize) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor on(0, 110, 40);
    const QColor off(150, 150, 150);
    switch (pane) {
    case StatusPane::Subcodes: {
        // A code with two subcodes; the subcodes grey while not included.
        painter.setPen(QPen(off, 1));
        painter.drawLine(QPointF(4.5, 6), QPointF(4.5, 13.5));
        painter.drawLine(QPointF(4.5, 9.5), QPointF(8, 9.5));
        painter.drawLine(QPointF(4.5, 13.5), QPointF(8, 13.5));
        painter.fillRect(QRectF(2, 1, 6, 5), on);
        painter.fillRect(QRectF(8, 8, 6, 3), state ? on : off);
        painter.fillRect(QRectF(8, 12, 6, 3), state ? on : off);
        break;
    }
    case StatusPane::WeightFilter: {
        QPainterPath funnel;
        funnel.moveTo(1.5, 2.5);
        funnel.lineTo(14.5, 2.5);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        painter.setPen(QPen(state ? on.darker() : off, 1));
        painter.setBrush(state ? on : QColor(Qt::transparent));
        painter.drawPath(funnel);
        break;
    }
    case StatusPane::SortKey: {
        // The key's number beside a downward arrow.
        painter.setPen(QPen(on, 1.5));
        painter.drawLine(QPointF(3.5, 2), QPointF(3.5, 13));
        painter.drawLine(QPointF(1, 10.5), QPointF(3.5, 13.5));
        painter.drawLine(QPointF(6, 10.5), QPointF(3.5, 13.5));
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(6, 0, 10, 16), Qt::AlignCenter, QString::number(state));
        break;
    }
    default: break;
    }
    return picture;
}

// One pane: the id, its least width in pixels and the string id of its tool tip.
struct StatusPaneInfo {
    int id;
    int width;
    int tipTextId;
};
// The order of the table is the order on screen, which is why 30006 can stand before 30005.
constexpr StatusPaneInfo kStatusPanes[] = {
    {30001, 64, 57796}, {30002, 64, 57797}, {30003, 80, 57798}, {30004, 64, 5767},   {30006, 64, 57799},
    {30005, 64, 57697}, {30007, 64, 57800}, {30008, 200, 57801}, {30017, 80, 102078},
};

}  // namespace

FrameStatusBar::FrameStatusBar(QMainWindow& window, CKorDoc* document, const FrameViews& views)
    : m_window(window), m_document(document), m_views(views)
{
    // The window and the views are kept by reference and must outlive this object. The pointers
    // inside the views may still be null now; Update reads them afresh on each run.
    QStatusBar* bar = window.statusBar();
    for (const StatusPaneInfo& info : kStatusPanes) {
        auto* pane = new QLabel(&window);
        // The id as text is what ties a label to its pane: Pane finds the label by this name, and
        // eventFilter turns the name back into the number.
        pane->setObjectName(QString::number(info.id));
        pane->setMinimumWidth(info.width);
        pane->setToolTip(LoadString(info.tipTextId));
        pane->installEventFilter(this);
        if (info.id == StatusPane::Subcodes || info.id == StatusPane::WeightFilter ||
            info.id == StatusPane::SortKey) {
            // The picture sits in the pane's clickable left part, the text
            // (the weight range) after it.
            auto* icon = new QLabel(pane);
            icon->setObjectName(QStringLiteral("icon"));
            icon->setGeometry(2, 2, kStatusIconSize, kStatusIconSize);
            // The mouse passes through the picture to the pane, which is the label that carries
            // the event filter.
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The picture covers x 2 to 18, so text indented by 20 starts clear of it.
            pane->setIndent(kStatusIconSize + 4);
        }
        // Adding the label also makes the status bar its parent, which both Pane and eventFilter
        // rely on. Only the settings pane has a stretch factor, so it takes the width left over.
        bar->addPermanentWidget(pane, info.id == StatusPane::Settings ? 1 : 0);
    }
    bar->setMinimumHeight(20);
    Pane(30017)->setText(QStringLiteral("1 / 1"));
    // The counts follow activations from anywhere: refreshed when idle.
    m_timer = new QTimer(this);
    m_timer->setInterval(kStatusIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &FrameStatusBar::Update);
    m_timer->start();
}

void FrameStatusBar::Update()
{
    // Runs on every timer tick, four times a second. Both helpers below return early when nothing
    // has changed, so a steady state causes no repainting.
    CKorDoc* document = DocumentIfOpen(m_document);
    const bool open = document != nullptr;
    const auto set = [this](int id, const QString& text) {
        QLabel* pane = Pane(id);
        if (!pane || pane->text() == text)
            return;
        pane->setText(text);
        // A pane grows to its text rather than cutting it.
        const int needed =
            pane->fontMetrics().horizontalAdvance(text) + 2 * kStatusTextMargin + std::max(0, pane->indent());
        // The minimum only grows; a shorter text later leaves the pane as wide as it was. A text
        // of 50 pixels in a pane with a picture needs 50 + 12 + 20 = 82. A label without an indent
        // reports -1, which the maximum with 0 keeps out of the sum.
        if (needed > pane->minimumWidth())
            pane->setMinimumWidth(needed);
    };
    if (!open) {
        for (const int id : {StatusPane::Documents, StatusPane::Codes, StatusPane::Segments, StatusPane::Weight,
                             StatusPane::WeightFilter, StatusPane::Settings})
            set(id, QString());
        return;
    }
    // These settings feed the weight range, the description and the pictures. The segment count
    // comes from the segments pane, or from the activation's count of codings while that pane does
    // not exist.
    const OptionsRecord& settings = document->GetRetrievalSettings();
    set(30001, QString::number(document->GetActivation().Count(ObjectKind::Documents)));
    set(30002, QString::number(document->GetActivation().Count(ObjectKind::Codes)));
    set(30003, QString::number(m_views.segments ? m_views.segments->GetSegmentCount()
                                          : document->GetActivation().Count(ObjectKind::Codings)));
    set(30004, QString::number(g_qdaOptions.GetInt(QdaOption::DefaultWeight)));
    set(30005, settings.weightFilter
                   ? QStringLiteral("%1 - %2").arg(settings.weightMinimum).arg(settings.weightMaximum)
                   : QString());
    set(StatusPane::Settings, settings.Describe(true));
    const auto picture = [this](int id, int state) {
        QLabel* pane = Pane(id);
        auto* icon = pane ? pane->findChild<QLabel*>(QStringLiteral("icon")) : nullptr;
        // An unset property reads as 0, so the state is stored plus one. State 0 is kept as 1 and
        // therefore differs from unset; otherwise the "off" picture would never be drawn the first
        // time.
        if (!icon || icon->property("state").toInt() == state + 1)
            return;
        icon->setProperty("state", state + 1);
        icon->setPixmap(StatusIcon(id, state));
    };
    picture(StatusPane::Subcodes, settings.l4 ? 1 : 0);
    picture(StatusPane::WeightFilter, settings.weightFilter ? 1 : 0);
    // Another key leaves the picture as it was.
    if (settings.sortOrder >= 1 && settings.sortOrder <= 3)
        picture(StatusPane::SortKey, settings.sortOrder);
}

QLabel* FrameStatusBar::Pane(int indicatorId) const
{
    // Null when no pane has this id, so callers that take an id from outside have to test the
    // result.
    return m_window.statusBar()->findChild<QLabel*>(QString::number(indicatorId));
}

bool FrameStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The parent test limits this to the panes themselves, whose object names are known to be
        // numbers.
        if (auto* pane = qobject_cast<QLabel*>(watched); pane && pane->parentWidget() == m_window.statusBar()) {
            const int id = pane->objectName().toInt();
            const int x = int(static_cast<QMouseEvent*>(event)->position().x());
            const int area = id == StatusPane::Settings ? 128 : id == StatusPane::WeightFilter ? 60 : 36;
            // On the weight filter the area is 60 wide: x from 0 to 20 sends flag 0, 21 to 59
            // sends flag 1, and from 60 on nothing is signalled.
            if (x < area)
                emit PaneDoubleClicked(id, id == StatusPane::WeightFilter && x > area - 40 ? 1 : 0);
            // The double click is consumed even when it fell outside the area, so the label does
            // not handle it further.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
