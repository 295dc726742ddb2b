#include "platform/dao/filehold.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace dao {

namespace {

// SQLite locks bytes 0x40000000 to 0x400001FF of a database file (pending,
// reserved and shared); the byte at 2 GiB lies well clear of them, so this
// lock never meets one of SQLite's, of this program or of another.
constexpr off_t kWriterByte = off_t(1) << 31;

// SQLite creates a database file with these permissions.
constexpr mode_t kNewFileMode = 0644;

struct Users {
    int count = 0;          // FileHolds of this process on the file
    bool writer = false;
    std::vector<int> idle;  // descriptors let go of, closed with the last user
};

using FileKey = std::pair<dev_t, ino_t>;

std::mutex g_mutex;
std::map<FileKey, Users> g_files;

bool LockByte(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kWriterByte;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

bool HasWriter(const FileKey& key)
{
    std::lock_guard lock(g_mutex);
    const auto found = g_files.find(key);
    return found != g_files.end() && found->second.writer;
}

}  // namespace

FileHold::FileHold(FileHold&& other) noexcept
    : m_device(other.m_device),
      m_inode(other.m_inode),
      m_used(std::exchange(other.m_used, false)),
      m_writer(std::exchange(other.m_writer, false)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_error(other.m_error)
{
}

FileHold& FileHold::operator=(FileHold&& other) noexcept
{
    if (this != &other) {
        Release();
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_used = std::exchange(other.m_used, false);
        m_writer = std::exchange(other.m_writer, false);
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
    struct stat info {};
    // A writer of this process is there already: refused without opening a
    // descriptor that would have to be closed again.
    if (!create && ::stat(name.constData(), &info) == 0 && HasWriter({info.st_dev, info.st_ino}))
        return Outcome::InUse;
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
    if (::fstat(fd, &info) != 0) {
        m_error = errno;
        ::close(fd);
        return Outcome::Failed;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_fd = fd;
    m_used = true;
    {
        std::lock_guard lock(g_mutex);
        Users& users = g_files[{m_device, m_inode}];
        ++users.count;
        m_writer = !users.writer;
        users.writer = true;
    }
    if (!m_writer) {
        Release();
        return Outcome::InUse;
    }
    if (!LockByte(fd, type)) {
        m_error = errno;
        Release();
        return m_error == EAGAIN || m_error == EACCES ? Outcome::InUse : Outcome::Failed;
    }
    return Outcome::Taken;
}

void FileHold::NoteReading(const QString& path)
{
    Release();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_used = true;
    std::lock_guard lock(g_mutex);
    ++g_files[{m_device, m_inode}].count;
}

void FileHold::Release()
{
    if (!m_used)
        return;
    // Free for another program now, even when the descriptor must wait.
    if (m_fd >= 0)
        LockByte(m_fd, F_UNLCK);
    std::vector<int> closing;
    {
        std::lock_guard lock(g_mutex);
        const auto found = g_files.find({m_device, m_inode});
        Users& users = found->second;
        if (m_writer)
            users.writer = false;
        if (m_fd >= 0)
            users.idle.push_back(m_fd);
        if (--users.count == 0) {
            closing.swap(users.idle);
            g_files.erase(found);
        }
    }
    for (const int fd : closing)
        ::close(fd);
    m_used = false;
    m_writer = false;
    m_fd = -1;
}

}  // namespace dao
