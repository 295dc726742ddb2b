/*
 * Lays out a fixed-size, frameless number prompt by hand, puts it on the screen and lets it be
 * dragged. The constructor makes the child widgets first, because layOut() measures the caption
 * and the field to get the window's size and only then picks a position. SetValue() fills both the
 * stored number and the field, and accept() takes the field back into the stored number, so after
 * Cancel Value() is still what SetValue() last gave.
 */
#include "ui/titleeditpopup.h"

#include "foundation/stringstore.h"
#include "ui/dialogtext.h"

#include <QDoubleValidator>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kLabelLeft = 10;
constexpr int kLabelPadding = 10;
constexpr int kEditGap = 5;
constexpr int kOkGap = 10;
constexpr int kCancelGap = 5;
constexpr int kButtonWidth = 16;
constexpr int kRightMargin = 7;
constexpr int kScreenMargin = 5;

}  // namespace

CTitleEditPopup::CTitleEditPopup(const Placement& placement)
    : QDialog(placement.parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    m_label = new QLabel(this);
    m_edit = new QLineEdit(this);
    auto* validator = new QDoubleValidator(0.0, kMaxValue, 6, m_edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // The C locale keeps the decimal separator a point on every system, matching how SetValue()
    // writes the text and accept() parses it.
    validator->setLocale(QLocale::c());
    m_edit->setValidator(validator);
    m_ok = new QToolButton(this);
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_ok->setToolTip(LoadString(DialogText::Ok));
    m_ok->setAutoRaise(true);
    m_cancel = new QToolButton(this);
    m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_cancel->setToolTip(LoadString(DialogText::Cancel));
    m_cancel->setAutoRaise(true);
    // accept() is virtual, so a click runs the override below with its range check, although the
    // base class is named here.
    connect(m_ok, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    layOut(placement);
}

void CTitleEditPopup::layOut(const Placement& placement)
{
    const int editHeight = m_edit->sizeHint().height();
    const int editWidth = 80;
    const int top = (kHeight - editHeight) / 2;
    m_label->setText(placement.caption);
    const int labelWidth = m_label->fontMetrics().horizontalAdvance(placement.caption) + kLabelPadding;
    m_label->setGeometry(kLabelLeft, 0, labelWidth, kHeight);
    const int editLeft = kLabelLeft + labelWidth + kEditGap;
    m_edit->setGeometry(editLeft, top, editWidth, editHeight);
    const int okLeft = editLeft + editWidth + kOkGap;
    m_ok->setGeometry(okLeft, (kHeight - kButtonWidth) / 2, kButtonWidth, kButtonWidth);
    const int cancelLeft = okLeft + kButtonWidth + kCancelGap;
    m_cancel->setGeometry(cancelLeft, (kHeight - kButtonWidth) / 2, kButtonWidth, kButtonWidth);
    // The width follows the caption: a text 100 pixels wide puts the field at 125, OK at 215 and
    // Cancel at 236, for a total of 259.
    const QSize size(cancelLeft + kButtonWidth + kRightMargin, kHeight);
    setFixedSize(size);

    const QScreen* screen = placement.parent ? placement.parent->screen() : QGuiApplication::primaryScreen();
    // Panels and docks take part of the screen: the popup stays off them.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A y of 0 asks for centring, over the parent's window if there is one; x and fallbackY are
    // then ignored.
    if (placement.y == 0) {
        QRect centred(QPoint(), size);
        centred.moveCenter((placement.parent ? placement.parent->window()->geometry() : area).center());
        move(centred.topLeft());
    } else {
        // The shift takes out the field's offset within the popup, so unless a screen edge
        // interferes the field itself starts editHeight pixels right of placement.x, with the
        // caption to its left.
        move(PlaceOnScreen(placement, size, editHeight - editLeft, area));
    }
}

QPoint CTitleEditPopup::PlaceOnScreen(const Placement& placement, const QSize& size, int editShift,
                                      const QRect& screen)
{
    int x = placement.x + editShift;
    if (x < screen.left())
        x = screen.left() + kScreenMargin;
    // The margin is applied only once an edge is crossed. On a screen from 0 to 1919, a popup 259
    // wide wanted at 1700 would end at 1959 and moves to 1656.
    if (x + size.width() > screen.right() + 1)
        x = screen.right() + 1 - size.width() - kScreenMargin;
    // max() keeps the limits of the clamp below in order on an area lower than the popup, as
    // std::clamp is undefined when the low limit exceeds the high one.
    const int lowest = std::max(screen.top(), screen.bottom() + 1 - kHeight);
    int y = placement.y;
    // On a screen 1080 high a y of 1060 does not fit: fallbackY 1040 gives 1012, while fallbackY 0
    // gives -28 and so ends at 1052.
    if (y + kHeight > screen.bottom() + 1) {
        y = placement.fallbackY - kHeight;
        // No room above the fallback (or none given): at the bottom edge.
        if (y < screen.top())
            y = lowest;
    }
    y = std::clamp(y, screen.top(), lowest);
    return QPoint(x, y);
}

void CTitleEditPopup::SetValue(double value)
{
    m_value = value;
    m_edit->setText(QLocale::c().toString(value, 'g', 15));
}

void CTitleEditPopup::accept()
{
    bool ok = false;
    const double value = QLocale::c().toDouble(m_edit->text().trimmed(), &ok);
    if (!ok || value < 0.0 || value > kMaxValue) {
        // Stays open with the field selected, as nothing valid was given.
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_value = value;
    QDialog::accept();
}

void CTitleEditPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Global coordinates, since the window moves under the pointer and local ones would shift
        // with it. The grab keeps the moves coming when the pointer leaves the small window, until
        // the release handler ends it.
        m_dragFrom = event->globalPosition().toPoint();
        grabMouse();
    }
    QDialog::mousePressEvent(event);
}

void CTitleEditPopup::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPoint now = event->globalPosition().toPoint();
        move(pos() + now - m_dragFrom);
        m_dragFrom = now;
    }
    QDialog::mouseMoveEvent(event);
}

void CTitleEditPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        releaseMouse();
    }
    QDialog::mouseReleaseEvent(event);
}

void CTitleEditPopup::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));   // the border a frameless window lacks
}
