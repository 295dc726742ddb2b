#include "platform/dao/filehold.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dao {

namespace {

// SQLite locks bytes 0x40000000 to 0x400001FF of a database file (pending,
// reserved and shared); the byte at 2 GiB lies well clear of them, so this
// lock never meets one of SQLite's, of this program or of another.
constexpr off_t kWriterByte = off_t(1) << 31;

// SQLite creates a database file with these permissions.
constexpr mode_t kNewFileMode = 0644;

bool LockByte(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kWriterByte;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

}  // namespace

FileHold::FileHold(FileHold&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error)
{
}

FileHold& FileHold::operator=(FileHold&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

FileHold::Outcome FileHold::TakeForWriting(const QString& path, bool create)
{
    Release();
    m_error = 0;
    const QByteArray name = QFile::encodeName(path);
    short type = F_WRLCK;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT | O_EXCL : 0), kNewFileMode);
    if (fd < 0 && !create && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // SQLite opens a file it may not write read-only, as it did before
        // this lock; such a file is shared with readers alone.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        type = F_RDLCK;
    }
    if (fd < 0) {
        m_error = errno;
        if (m_error == EEXIST)
            return Outcome::Exists;
        return m_error == ENOENT && !create ? Outcome::NotFound : Outcome::Failed;
    }
    if (!LockByte(fd, type)) {
        m_error = errno;
        ::close(fd);
        return m_error == EAGAIN || m_error == EACCES ? Outcome::InUse : Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Taken;
}

void FileHold::Release()
{
    // Closing the descriptor ends its lock; no other lock of this process
    // goes with it (see UseDescriptionLocks).
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

}  // namespace dao
