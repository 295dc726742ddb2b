#include "platform/dao/filehold.h"

#include "platform/dao/heldfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace dao {

namespace {

struct Range {
    off_t first;
    off_t length;
};

// SQLite locks bytes 0x40000000 to 0x400001FF of a database file (pending,
// reserved and shared); the byte at 2 GiB lies well clear of them, so the
// writer's lock never meets one of SQLite's, of this program or of another.
constexpr Range kWriterByte{off_t(1) << 31, 1};
constexpr Range kSqliteLocks{0x40000000, 512};
// Every connection that shares a log index through a -shm file holds this
// byte of it for as long as it is open.
constexpr Range kIndexInUse{128, 1};

// SQLite creates a database file with these permissions.
constexpr mode_t kNewFileMode = 0644;

// What SQLite keeps beside a database file, and which belongs to it alone.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

struct flock LockOf(short type, Range range)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = range.first;
    lock.l_len = range.length;
    return lock;
}

bool LockRange(int fd, short type, Range range)
{
    struct flock lock = LockOf(type, range);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsConflict(int error)
{
    return error == EAGAIN || error == EACCES;
}

bool IsNotWritable(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Whether another connection shares the file's log index, by any of its
// names: a program that opened it in SQLite's shared log mode, which this
// program never uses.
bool IndexInUse(const QString& path)
{
    for (const QString& name : NamesInFolder(path)) {
        const int fd = ::open(QFile::encodeName(name + QStringLiteral("-shm")).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct flock lock = LockOf(F_WRLCK, kIndexInUse);
        const bool used = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::close(fd);
        if (used)
            return true;
    }
    return false;
}

bool FolderWritable(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Renames `from` to `to` unless `to` exists; false with errno set.
bool RenameNotReplacing(const QByteArray& from, const QByteArray& to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

// QSaveFile follows no more links than this; where the chain goes on (a
// loop), it renames its file over the link itself.
constexpr int kMaxLinksFollowed = 126;

// The names a writer through `path` passes: the path, then each link's
// target in turn, read as QSaveFile reads them (a relative target from its
// link's folder), whether the last exists yet or not. Only the path where
// the chain is longer than a writer follows.
QStringList LinkChain(const QString& path)
{
    QStringList names{path};
    QFileInfo name(path);
    while (name.isSymLink()) {
        if (names.size() > kMaxLinksFollowed)
            return {path};
        name.setFile(name.symLinkTarget());
        names.append(name.filePath());
    }
    return names;
}

}  // namespace

QStringList CompanionsOf(const QString& path)
{
    QStringList companions;
    for (const char* suffix : kCompanions) {
        const QString companion = path + QLatin1String(suffix);
        struct stat entry {};
        if (::lstat(QFile::encodeName(companion).constData(), &entry) == 0)
            companions.append(companion);
    }
    return companions;
}

QString CompanionsText(const QString& path, const QStringList& companions)
{
    return QStringLiteral("Beside %1 lie files that another database left: %2.")
        .arg(path, companions.join(QStringLiteral(", ")));
}

bool NameIsFree(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) != 0 && errno == ENOENT &&
           CompanionsOf(path).isEmpty() && LogOwnerOf(path).isEmpty();
}

QString LogOwnerOf(const QString& path)
{
    for (const char* suffix : kCompanions) {
        const QLatin1String ending(suffix);
        if (!path.endsWith(ending) || path.size() == ending.size())
            continue;
        const QString owner = path.chopped(ending.size());
        struct stat entry {};
        // A link counts too: SQLite keeps the log beside the name it opens.
        if (!owner.endsWith(QLatin1Char('/')) && ::lstat(QFile::encodeName(owner).constData(), &entry) == 0 &&
            !S_ISDIR(entry.st_mode))
            return owner;
    }
    return {};
}

Placing PlaceAtFreeName(const QString& finished, const QString& target)
{
    // Asked just before the rename: what another file left is refused, not
    // moved or removed unasked.
    if (!LogOwnerOf(target).isEmpty())
        return Placing::LogName;
    if (!CompanionsOf(target).isEmpty())
        return Placing::Companions;
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(target);
    bool placed = RenameNotReplacing(from, to);
    if (!placed && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without that rename: a new link never replaces.
        placed = ::link(from.constData(), to.constData()) == 0;
        if (placed)
            ::unlink(from.constData());
    }
    if (placed)
        return Placing::Placed;
    return errno == EEXIST ? Placing::NameTaken : Placing::Failed;
}

QString LinkedFile(const QString& path)
{
    return LinkChain(path).constLast();
}

QStringList NamesInFolder(const QString& path)
{
    QStringList names{path};
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || file.st_nlink < 2)
        return names;
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString other = folder.filePath(name);
        struct stat named {};
        if (name != info.fileName() && ::lstat(QFile::encodeName(other).constData(), &named) == 0 &&
            named.st_dev == file.st_dev && named.st_ino == file.st_ino)
            names.append(other);
    }
    return names;
}

FileHold::FileHold(FileHold&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_path(std::move(other.m_path))
{
}

FileHold& FileHold::operator=(FileHold&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_path = std::move(other.m_path);
    }
    return *this;
}

FileHold::Outcome FileHold::Open(const QString& path, int access)
{
    Release();
    m_error = 0;
    m_path = path;
    m_fd = ::open(QFile::encodeName(path).constData(), access | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    if (m_fd >= 0)
        return Outcome::Taken;
    m_error = errno;
    if (m_error == EEXIST)
        return Outcome::Exists;
    if (m_error == ENOENT && !(access & O_CREAT))
        return Outcome::NotFound;
    return Outcome::Failed;
}

FileHold::Outcome FileHold::Lock(short type, bool sqliteLocks)
{
    if (!LockRange(m_fd, type, kWriterByte) || (sqliteLocks && !LockRange(m_fd, type, kSqliteLocks))) {
        m_error = errno;
        Release();
        return IsConflict(m_error) ? Outcome::InUse : Outcome::Failed;
    }
    if (IndexInUse(m_path)) {
        m_error = EAGAIN;
        Release();
        return Outcome::InUse;
    }
    return Outcome::Taken;
}

FileHold::Outcome FileHold::TakeForWriting(const QString& path, bool create)
{
    const Outcome outcome = Open(path, O_RDWR | (create ? O_CREAT | O_EXCL : 0));
    if (outcome == Outcome::Failed && !create && IsNotWritable(m_error))
        return Outcome::FileReadOnly;
    if (outcome != Outcome::Taken)
        return outcome;
    // The log is made beside the file; a made file proved its folder.
    if (!create && !FolderWritable(path)) {
        m_error = errno;
        Release();
        return Outcome::FolderReadOnly;
    }
    // SQLite's own locks settle the rest once it opens the file.
    return Lock(F_WRLCK, false);
}

FileHold::Outcome FileHold::TakeForReading(const QString& path)
{
    const Outcome outcome = Open(path, O_RDONLY);
    // Shared locks: other looks go on beside this one, and SQLite programs
    // may read; a writer of this program, a program holding the file
    // exclusively and one writing its main file now are each refused.
    return outcome == Outcome::Taken ? Lock(F_RDLCK, true) : outcome;
}

FileHold::Outcome FileHold::TakeForReplacing(const QString& path)
{
    Outcome outcome = Open(path, O_RDWR);
    short type = F_WRLCK;
    if (outcome == Outcome::Failed && IsNotWritable(m_error)) {
        // Replaced by a rename all the same: its folder decides that.
        outcome = Open(path, O_RDONLY);
        type = F_RDLCK;
    }
    return outcome == Outcome::Taken ? Lock(type, true) : outcome;
}

bool FileHold::ReplaceWith(const QString& finished)
{
    m_error = 0;
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    const QByteArray target = QFile::encodeName(m_path);
    // The old file's companions are moved aside before the new file takes
    // its name, so that the new file never meets the old one's log; they go
    // back where the new file cannot take its place.
    std::vector<std::pair<QByteArray, QByteArray>> moved;
    auto putBack = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            ::rename(it->second.constData(), it->first.constData());
    };
    for (const char* suffix : kCompanions) {
        const QByteArray companion = target + suffix;
        QByteArray aside;
        bool done = false;
        for (int attempt = 0; attempt < 100 && !done; ++attempt) {
            aside = companion + ".replaced-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
            done = RenameNotReplacing(companion, aside);
            if (!done && errno != EEXIST)
                break;
        }
        if (done) {
            moved.emplace_back(companion, aside);
        } else if (errno != ENOENT) {
            m_error = errno;
            putBack();
            return false;
        }
    }
    if (::rename(QFile::encodeName(finished).constData(), target.constData()) != 0) {
        m_error = errno;
        putBack();
        return false;
    }
    for (const auto& companion : moved)
        ::unlink(companion.second.constData());
    Release();
    return true;
}

namespace {

QString (*g_textSource)(int id) = nullptr;

// The language table's ids of the refusals' texts.
constexpr int kInUseText = 190301;    // "%1" the file
constexpr int kLogNameText = 220420;  // "%1" the name, "%2" the file it belongs to

QString SourceText(int id, const char* english)
{
    const QString text = g_textSource ? g_textSource(id) : QString();
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

bool IsDatabaseFile(const QString& path)
{
    static const QByteArray kHeader("SQLite format 3", 16);
    QByteArray head;
    return ReadFileHead(path, kHeader.size(), head) && head == kHeader;
}

}  // namespace

void SetTextSource(QString (*source)(int id))
{
    g_textSource = source;
}

QString InUseText(const QString& file)
{
    return SourceText(kInUseText, "The project %1 is open in another program or window. Close it there and try again.")
        .arg(QFileInfo(file).fileName());
}

QString LogNameText(const QString& name, const QString& owner)
{
    // One pass: a "%2" in the first name is no place for the second.
    return SourceText(kLogNameText,
                      "The name %1 belongs to %2: its log, index or rollback journal goes there, and a file "
                      "written there would be taken for it or deleted with it. Nothing was changed. Choose "
                      "another name.")
        .arg(QFileInfo(name).fileName(), QFileInfo(owner).fileName());
}

QString LogNameRefusal(const QString& path)
{
    // The name as given and every name a writer passes through it: SQLite
    // follows a link at a log name to whatever it leads to.
    for (const QString& name : LinkChain(path)) {
        if (const QString owner = LogOwnerOf(name); !owner.isEmpty())
            return LogNameText(name, owner);
    }
    return {};
}

TargetHold::Outcome TargetHold::Take(const QString& path)
{
    m_hold.Release();
    m_message = LogNameRefusal(path);
    if (!m_message.isEmpty())
        return Outcome::LogName;
    const QString file = LinkedFile(path);
    switch (m_hold.TakeForReplacing(file)) {
    case FileHold::Outcome::InUse:
        // Only a database is a project some program may hold; the locks of
        // other programs on other files are theirs to mind.
        if (!IsDatabaseFile(file))
            return Outcome::Free;
        m_message = InUseText(file);
        return Outcome::InUse;
    default:
        // No file, or one that cannot be opened: the writer meets and tells
        // whatever stands in its way.
        return Outcome::Free;
    }
}

void FileHold::Release()
{
    // Closing the descriptor ends its locks; no other lock of this process
    // goes with it (see UseDescriptionLocks).
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

}  // namespace dao
