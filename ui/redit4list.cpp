/*
 * Lays a one-line editor over an item and ends it on a key, a click or a wheel turn. g_active
 * points at the single live editor, which filters the whole application's events while it is
 * active. Those events lead to Finish, which reports the result; DestroyActive ends the editor
 * silently. Both set m_finished and delete later, since they can run inside the editor's own event
 * handling.
 */
#include "ui/redit4list.h"

#include "ui/lineeditlimit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

CREdit4List* g_active = nullptr;
constexpr int kInset = 2;   // the editor sits inside a two-pixel frame

}  // namespace

CREdit4List::CREdit4List()
{
    // Must come before g_active is set, or the new editor would close itself.
    DestroyActive();
    g_active = this;
    qApp->installEventFilter(this);
}

CREdit4List::~CREdit4List()
{
    // A parent can delete the editor without Finish having run; g_active must not keep its
    // address.
    if (g_active == this) {
        g_active = nullptr;
        qApp->removeEventFilter(this);
    }
}

CREdit4List* CREdit4List::Active()
{
    return g_active;
}

void CREdit4List::DestroyActive()
{
    if (CREdit4List* active = g_active) {
        active->m_finished = true;
        g_active = nullptr;
        qApp->removeEventFilter(active);
        active->hide();
        active->deleteLater();
    }
}

bool CREdit4List::Create(QWidget* parent, QObject* owner, const QRect& rect, const QString& text, int limit,
                         qint32 callerValue)
{
    if (!parent)
        return false;
    setParent(parent);
    m_owner = owner ? owner : parent;
    m_callerValue = callerValue;
    setGeometry(rect);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    LimitLineEdit(m_edit, std::max(1, limit));
    // Turns the parent's coordinates into the editor's own: 120 by 20 at (40, 100) moves to (0,
    // 0), then shrinks to 116 by 16 at (2, 2).
    m_edit->setGeometry(rect.translated(-rect.topLeft()).adjusted(kInset, kInset, -kInset, -kInset));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    m_edit->setFont(font);
    m_edit->setText(text);
    m_edit->selectAll();
    show();
    m_edit->setFocus();
    return true;
}

QString CREdit4List::GetText() const
{
    return m_edit ? m_edit->text().trimmed() : QString();
}

void CREdit4List::Finish(bool accept)
{
    if (m_finished)
        return;
    // Set before the signal, so that events handled while the receiver runs cannot report a second
    // time.
    m_finished = true;
    if (m_owner)
        emit finished(accept);
    // The receiver may have made another editor meanwhile; g_active is then no longer this one and
    // stays as it is.
    if (g_active == this) {
        g_active = nullptr;
        qApp->removeEventFilter(this);
    }
    hide();
    deleteLater();
}

void CREdit4List::Copy()
{
    if (m_edit)
        m_edit->copy();
}

bool CREdit4List::eventFilter(QObject* watched, QEvent* event)
{
    if (m_finished || g_active != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Finish(true);
            return true;   // the list under the editor must not act on it too
        }
        if (key == Qt::Key_Escape) {
            Finish(false);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!QRect(mapToGlobal(QPoint()), size()).contains(at))
            Finish(true);
        // The press is not swallowed, so the widget under the mouse still gets it.
        break;
    }
    case QEvent::Wheel: {
        const QPoint at = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
        if (!QRect(mapToGlobal(QPoint()), size()).contains(at))
            Finish(true);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CREdit4List::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, hence one less
    // each way.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
