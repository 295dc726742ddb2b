/*
 * Grabs a widget as an image and writes it as PNG; without a window the reason stays empty, and
 * JoinedReason then gives the message alone.
 */
#include "ui/windowpicture.h"

#include "foundation/imageexport.h"

#include <QPixmap>
#include <QWidget>

bool SaveWindowAsPng(QWidget* window, const QString& path, QString* error)
{
    QString why;
    const bool saved = window && WriteImageFile(window->grab().toImage(), path, QStringLiteral("image/png"), -1, why);
    if (error)
        *error = why;
    return saved;
}

QString JoinedReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}
