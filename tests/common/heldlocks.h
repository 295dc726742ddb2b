#pragma once

// The locks this process holds on a file, as the system lists them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace testutil {

struct HeldLock {
    QByteArray kind;  // "READ" or "WRITE"
    qint64 first = 0;
    qint64 last = -1;  // -1: to the file's end
};

/// The locks held through this process's descriptors of `path`, POSIX and
/// open-file-description ones alike, each once.
inline QList<HeldLock> LocksHeld(const QString& path)
{
    QList<HeldLock> held;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        ADD_FAILURE() << "no file " << path.toStdString();
        return held;
    }
    // "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:10952803 1073741824 1073742335"
    const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
    QSet<QByteArray> seen;  // a lock shows under every descriptor of its description
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        QFile listing(fds.filePath(fd));
        if (!listing.open(QIODevice::ReadOnly))
            continue;  // closed meanwhile
        for (const QByteArray& line : listing.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() < 9 || words[0] != "lock:" || !words[6].endsWith(inode))
                continue;
            const QByteArray lock = words.mid(2).join(' ');
            if (seen.contains(lock))
                continue;
            seen.insert(lock);
            held.append({words[4], words[7].toLongLong(), words[8] == "EOF" ? -1 : words[8].toLongLong()});
        }
    }
    return held;
}

/// Whether this process keeps every other reader of the SQLite file out: a
/// write lock over the bytes each reader must lock shared.
inline bool HoldsExclusively(const QString& path)
{
    constexpr qint64 kSharedFirst = 0x40000002;
    constexpr qint64 kSharedLast = kSharedFirst + 509;
    for (const HeldLock& lock : LocksHeld(path)) {
        if (lock.kind == "WRITE" && lock.first <= kSharedFirst && (lock.last == -1 || lock.last >= kSharedLast))
            return true;
    }
    return false;
}

}  // namespace testutil
