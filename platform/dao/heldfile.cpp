/*
 * Reads a file's bytes through SQLite's default file layer, either its beginning or the whole for
 * a copy. Both functions build a LayerFile, which opens the file when made and closes it when
 * destroyed, and ask its size first. A size of -1 stands for a failed open as well, so one test
 * covers both. The reads then stay within the size measured at the start.
 */
#include "platform/dao/heldfile.h"

#include "platform/dao/filehold.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace dao {

namespace {

/// A file opened read-only through SQLite's default layer, which knows the
/// locks of this process's connections on it.
class LayerFile {
public:
    explicit LayerFile(const QString& path)
        : m_vfs(sqlite3_vfs_find(nullptr)),
          m_name(sqlite3_create_filename(QFile::encodeName(LinkedFile(path)).constData(), "", "", 0, nullptr))
    {
        if (!m_vfs || !m_name)
            return;
        m_file = static_cast<sqlite3_file*>(sqlite3_malloc(m_vfs->szOsFile));
        if (!m_file)
            return;
        // Zeroed so that pMethods is null unless xOpen sets it; the destructor decides by it
        // whether to close.
        std::memset(m_file, 0, size_t(m_vfs->szOsFile));
        int flags = 0;
        // Cleared before the open and copied right after it, so Error() tells no other call's
        // reason.
        errno = 0;
        m_open = m_vfs->xOpen(m_vfs, m_name, m_file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) == SQLITE_OK;
        m_errno = errno;
    }
    ~LayerFile()
    {
        // Set even by a failed open, and then closed all the same.
        if (m_file && m_file->pMethods)
            m_file->pMethods->xClose(m_file);
        sqlite3_free(m_file);
        sqlite3_free_filename(m_name);
    }
    LayerFile(const LayerFile&) = delete;
    LayerFile& operator=(const LayerFile&) = delete;

    bool IsOpen() const { return m_open; }
    QString Error() const { return m_errno ? qt_error_string(m_errno) : QStringLiteral("cannot be opened"); }
    qint64 Size() const
    {
        sqlite3_int64 size = 0;
        return m_open && m_file->pMethods->xFileSize(m_file, &size) == SQLITE_OK ? qint64(size) : -1;
    }
    bool Read(char* into, int count, qint64 offset) const
    {
        // SQLite reports a read past the file's end as an error, so a file that shrank since
        // Size() fails here.
        return m_open && m_file->pMethods->xRead(m_file, into, count, offset) == SQLITE_OK;
    }

private:
    sqlite3_vfs* m_vfs = nullptr;
    sqlite3_filename m_name = nullptr;
    sqlite3_file* m_file = nullptr;
    bool m_open = false;
    int m_errno = 0;
};

}  // namespace

bool ReadFileHead(const QString& path, qint64 size, QByteArray& head, QString* error)
{
    head.clear();
    const LayerFile file(path);
    const qint64 length = file.Size();
    if (length < 0) {
        if (error)
            *error = file.Error();
        return false;
    }
    head.resize(qMin(size, length));
    // An empty file needs no read: the head stays empty and the result is true.
    if (!head.isEmpty() && !file.Read(head.data(), int(head.size()), 0)) {
        head.clear();
        if (error)
            *error = QStringLiteral("cannot be read");
        return false;
    }
    return true;
}

bool CopyHeldFile(const QString& path, const QString& target)
{
    constexpr qint64 kChunk = 1 << 20;
    const LayerFile file(path);
    const qint64 length = file.Size();
    QFile copy(target);
    // The length is tested first, so a source that cannot be opened leaves the target untouched.
    if (length < 0 || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    // A file of 2.5 MiB goes in chunks of 1, 1 and 0.5 MiB.
    for (qint64 at = 0; at < length; at += chunk.size()) {
        chunk.resize(qMin(kChunk, length - at));
        if (!file.Read(chunk.data(), int(chunk.size()), at) || copy.write(chunk) != chunk.size())
            return false;
    }
    // QFile buffers what it is given, so a failed write may show only here.
    return copy.flush();
}

}  // namespace dao
