#include "ui/popupmenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

void ConnectPopupCommand(QAction* action, QObject* context, std::function<void()> command)
{
    QObject::connect(action, &QAction::triggered, context, std::move(command), Qt::QueuedConnection);
}

void ShowPopupMenu(QMenu* menu, QPoint point, std::function<void()> closed)
{
    // The menu hides before its item triggers and queues the command; the
    // second hop puts the end of the menu behind that command.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, closed] {
        const QPointer<QMenu> guard(menu);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, closed] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [guard, closed] {
                        if (!guard || guard->isVisible())
                            return;
                        if (closed)
                            closed();
                        guard->deleteLater();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
    menu->popup(point);
}
