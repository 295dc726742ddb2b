#include "ui/waitwnd.h"

#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "ui/dialogtext.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace {

constexpr QSize kWindowSize(400, 50);
constexpr qint64 kRefreshMs = kWaitPaintIntervalMs;   // the line is redrawn at most this often
constexpr qint64 kExposeWaitMs = 500;
constexpr unsigned long kExposePollMs = 5;
const QColor kFrameColor(112, 168, 31);
const QColor kGradientTop(240, 247, 228);
const QColor kGradientBottom(203, 228, 163);
constexpr QRect kCancelPlace(310, 12, 80, 26);

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

}  // namespace

CWaitWnd::CWaitWnd() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    m_font = QApplication::font("QMenu");
    m_font.setWeight(QFont::Bold);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWindowSize);
    setCursor(Qt::WaitCursor);
}

CWaitWnd::~CWaitWnd()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (m_filtering)
        FilterInput(false);
}

bool CWaitWnd::Create(QWidget* owner, const QPixmap& icon, const QString& text)
{
    m_icon = icon;
    m_text = text;
    QWidget* over = owner ? owner->window() : QApplication::activeWindow();
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    QRect placed(QPoint(), size());
    placed.moveCenter(area.center());
    move(placed.topLeft());
    show();
    if (!isVisible())
        return false;
    // A window painted before the display maps it stays blank until the
    // work ends: wait (briefly, paint events only) until it is exposed.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(kExposePollMs);
    }
    FilterInput(true);
    HoldMouse();
    Refresh();
    return true;
}

void CWaitWnd::HoldMouse()
{
    if (m_aside) {
        m_aside = false;
        show();
        FilterInput(true);
    }
    // Other windows may have taken it.
    if (QWidget::mouseGrabber() != this)
        grabMouse();
}

void CWaitWnd::StepAside()
{
    if (m_aside || !isVisible())
        return;
    m_aside = true;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    FilterInput(false);
    hide();
}

int CWaitWnd::SetText(const QString& text)
{
    HoldMouse();
    m_text = text;
    if (!m_sinceRefresh.isValid() || m_sinceRefresh.elapsed() >= kRefreshMs)
        Refresh();
    return 0;
}

int CWaitWnd::Pump()
{
    HoldMouse();
    Refresh();
    return 0;
}

void CWaitWnd::OfferCancel(bool offered)
{
    m_cancelOffered = offered;
    m_cancelAsked = false;
    if (m_filtering)
        SetUserInputLetThrough(offered);
    if (offered && !m_cancel) {
        m_cancel = new QPushButton(LoadString(DialogText::Cancel), this);
        m_cancel->setGeometry(kCancelPlace);
        m_cancel->setFocusPolicy(Qt::NoFocus);
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_cancelOffered)
                m_cancelAsked = true;
        });
    }
    if (m_cancel) {
        m_cancel->setDown(false);
        m_cancel->setVisible(offered);
    }
    update();
}

void CWaitWnd::Refresh()
{
    repaint();
    // With a Cancel the user's input is taken now (the filter keeps only
    // what stops the work); without one it waits until the work ends.
    if (m_cancelOffered) {
        // Input that a pump excluding it set aside is delivered only once
        // the loop is woken (on X: by the display's next event or a posted
        // one), which may not come before the work ends.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents();
    } else {
        PumpUiMessages();
    }
    m_sinceRefresh.start();
}

void CWaitWnd::FilterInput(bool filter)
{
    if (filter)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_filtering = filter;
    SetUserInputLetThrough(filter && m_cancelOffered);
}

bool CWaitWnd::IsOwn(const QObject* object) const
{
    if (object == this || (windowHandle() && object == windowHandle()))
        return true;
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && isAncestorOf(widget);
}

bool CWaitWnd::PressesCancel(const QObject* watched, const QEvent* event) const
{
    // A second press soon after the first comes as a double click.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!press || !m_cancel || !m_cancel->isVisible())
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The window holds the mouse, so the press comes to it; without the
    // grab it goes to the button itself.
    if (watched == m_cancel)
        return true;
    return watched == this && m_cancel->geometry().contains(mouse->position().toPoint());
}

// A user's request to close a window of the program would pull the project
// away from the running work: it is refused while the wait window exists.
// Closes made by the program itself are not spontaneous and pass.
bool CWaitWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && event->spontaneous() && watched != this && watched->isWidgetType()) {
        event->ignore();
        return true;
    }
    if (m_cancelOffered && IsUserInput(event->type())) {
        // Stopping takes effect on the press, as Escape does: the release
        // may come in a later pump, or only once the work has ended.
        if ((event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) ||
            PressesCancel(watched, event)) {
            m_cancelAsked = true;
            if (m_cancel)
                m_cancel->setDown(true);
            return true;
        }
        // An accepted override keeps a key from running a shortcut, so that
        // it comes here as a key press.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return !IsOwn(watched);
    }
    return QWidget::eventFilter(watched, event);
}

void CWaitWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect box = rect();
    const QRect inner = box.adjusted(2, 2, -3, -2);
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, kGradientTop);
    gradient.setColorAt(1, kGradientBottom);
    painter.fillRect(inner, gradient);

    painter.setPen(kFrameColor);
    for (int line = 0; line < 2; ++line) {
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        box.adjust(1, 1, -1, -1);
    }
    box.adjust(1, 1, -1, -1);

    QRect textBox = box.adjusted(2, 2, -2, -2);
    if (!m_icon.isNull()) {
        const int offset = (box.height() - m_icon.height()) / 2 + 2;
        painter.drawPixmap(offset, offset, m_icon);
        textBox.setLeft(textBox.left() + m_icon.width() + 2);
    }
    if (m_cancelOffered && m_cancel)
        textBox.setRight(m_cancel->geometry().left() - 4);
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::WindowText));
    const WaitLine line = LayOutLine(QFontMetrics(m_font), textBox, m_text);
    painter.drawText(textBox, line.flags, line.text);
}

CWaitWnd::WaitLine CWaitWnd::LayOutLine(const QFontMetrics& metrics, const QRect& box, const QString& text)
{
    if (metrics.horizontalAdvance(text) <= box.width())
        return {text, Qt::AlignCenter | Qt::TextSingleLine};
    // A heading with its count (an export names its file) takes two lines;
    // what needs more loses its middle, never its start or its count.
    constexpr int kWrapped = Qt::AlignCenter | Qt::TextWordWrap;
    const QRect wrapped = metrics.boundingRect(box, kWrapped, text);
    if (wrapped.height() <= box.height() && wrapped.width() <= box.width())
        return {text, kWrapped};
    return {metrics.elidedText(text, Qt::ElideMiddle, box.width()), Qt::AlignCenter | Qt::TextSingleLine};
}

CWaitWndHost::CWaitWndHost(QWidget* frame, const QPixmap& icon) : m_frame(frame), m_icon(icon) {}

CWaitWndHost::~CWaitWndHost() = default;

IWaitWindow* CWaitWndHost::OpenWaitWindow(const QString& text)
{
    m_window.reset();
    auto window = std::make_unique<CWaitWnd>();
    if (!window->Create(m_frame, m_icon, text))
        return nullptr;
    m_window = std::move(window);
    return m_window.get();
}

void CWaitWndHost::CloseWaitWindow(IWaitWindow* window)
{
    if (window == m_window.get())
        m_window.reset();
}
