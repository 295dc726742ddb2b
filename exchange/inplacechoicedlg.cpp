/*
 * Carries the keys and focus changes of a combo box laid over a list row: leaving the box stores
 * its value through TakeChoice before CloseChoice removes it, and Enter clicks a focused push
 * button or moves on.
 */
#include "exchange/inplacechoicedlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

bool CInPlaceChoiceDlg::LeaveChoice(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return false;
        TakeChoice();
        CloseChoice();
        focusNextPrevChild(key == Qt::Key_Tab);
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QComboBox* choice = ShownChoice();
        // Opening the box's own drop-down list also takes the focus from it; that is not leaving,
        // so the box stays while its list is up.
        if (reason != Qt::PopupFocusReason && choice && !choice->view()->isVisible()) {
            TakeChoice();
            // Closed after the event: the box is still delivering it.
            QTimer::singleShot(0, this, [this] { CloseChoice(); });
        }
    }
    return false;
}

void CInPlaceChoiceDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        focusNextChild();
        return;
    }
    CResizableDlgBase::keyPressEvent(event);
}
