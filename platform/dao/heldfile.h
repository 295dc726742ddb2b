#pragma once

#include <QByteArray>
#include <QString>

/// Reading a file this program may hold open as a database. Where SQLite's
/// locks are POSIX locks (UseDescriptionLocks could not switch them),
/// closing any descriptor of the file releases every lock the process holds
/// on it, the open connection's included. These read through SQLite's own
/// file layer, which keeps such a descriptor open until the connection lets
/// go of its locks.
namespace dao {

/// The first `size` bytes of the file (fewer when it is shorter); false
/// when it cannot be read, with the reason in `error`.
bool ReadFileHead(const QString& path, qint64 size, QByteArray& head, QString* error = nullptr);
/// Copies the file to `target`, which is made or replaced; false when
/// either cannot be used.
bool CopyHeldFile(const QString& path, const QString& target);

}  // namespace dao
