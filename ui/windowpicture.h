#pragma once

#include <QString>

class QWidget;

/// Writes what the window shows (its client area, as grabbed from the
/// widget) as a PNG file at `path`. False for no window or a file that could
/// not be written; an existing file then stays as it was.
/// `error`, where given, says why a file was not written.
bool SaveWindowAsPng(QWidget* window, const QString& path, QString* error = nullptr);
/// What the user is told of a picture not saved: `message`, then why on a
/// line of its own where that is known.
QString JoinedReason(const QString& message, const QString& reason);
