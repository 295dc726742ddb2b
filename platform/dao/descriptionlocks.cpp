#include "platform/dao/descriptionlocks.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace dao {

namespace {

using FcntlCall = int (*)(int, int, ...);
using CloseCall = int (*)(int);
using FileKey = std::pair<dev_t, ino_t>;

// SQLite keeps its files off the standard streams; so does a description.
constexpr int kLowestDescriptor = 3;

/// The descriptions that hold this process's locks, one per file, and the
/// descriptors of SQLite's that locked through them.
struct Registry {
    struct Description {
        int fd = -1;    // its one descriptor, which nothing else uses
        int users = 0;  // SQLite's descriptors of the file in `users` below
    };
    std::mutex mutex;
    std::unordered_map<int, FileKey> users;
    std::map<FileKey, Description> files;
};

// The layer's own calls, set once before the first lock goes through here.
FcntlCall g_fcntl = nullptr;
CloseCall g_close = nullptr;

// Never destroyed: a connection that an object of static storage keeps
// open closes after main returned, once other statics may be gone.
Registry& Files()
{
    static Registry* const registry = new Registry;
    return *registry;
}

// A descriptor at kLowestDescriptor or above for `fd`'s description, or -1.
int AboveStreams(int fd)
{
    if (fd < 0 || fd >= kLowestDescriptor)
        return fd;
    const int moved = g_fcntl(fd, F_DUPFD_CLOEXEC, kLowestDescriptor);
    const int error = errno;
    g_close(fd);
    errno = error;
    return moved;
}

// A description of the file `fd` is open on, for locks alone. Opened for
// writing where the system allows it, so that a writing connection can lock
// through the description a reading one made.
int OpenDescription(int fd)
{
    const int flags = g_fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDWR) {
        char name[40];
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
        if (const int own = ::open(name, O_RDWR | O_CLOEXEC | O_NOCTTY); own >= 0)
            return AboveStreams(own);
    }
    // A copy of SQLite's descriptor shares its description, which then
    // outlives SQLite's close of it.
    return g_fcntl(fd, F_DUPFD_CLOEXEC, kLowestDescriptor);
}

// The description `fd`'s locks go to; `fd` counts among its users from now
// until SQLite closes it.
int DescriptionFor(int fd)
{
    Registry& registry = Files();
    std::lock_guard lock(registry.mutex);
    if (const auto user = registry.users.find(fd); user != registry.users.end())
        return registry.files.at(user->second).fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return -1;
    const FileKey key{info.st_dev, info.st_ino};
    auto file = registry.files.find(key);
    if (file == registry.files.end()) {
        const int description = OpenDescription(fd);
        if (description < 0)
            return -1;
        file = registry.files.emplace(key, Registry::Description{description, 0}).first;
    }
    ++file->second.users;
    registry.users.emplace(fd, key);
    return file->second.fd;
}

int LockingFcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* const argument = va_arg(arguments, void*);
    va_end(arguments);
    int own = 0;
    switch (command) {
    case F_GETLK: own = F_OFD_GETLK; break;
    case F_SETLK: own = F_OFD_SETLK; break;
    case F_SETLKW: own = F_OFD_SETLKW; break;
    default: return g_fcntl(fd, command, argument);
    }
    // The description stays open during the call: `fd` is one of its users,
    // and SQLite does not close a descriptor while it locks through it.
    const int description = DescriptionFor(fd);
    if (description < 0)
        return -1;
    auto* const range = static_cast<struct flock*>(argument);
    range->l_pid = 0;  // these commands require it; SQLite leaves it unset
    return g_fcntl(description, own, range);
}

int ClosingClose(int fd)
{
    int description = -1;
    {
        Registry& registry = Files();
        std::lock_guard lock(registry.mutex);
        if (const auto user = registry.users.find(fd); user != registry.users.end()) {
            const auto file = registry.files.find(user->second);
            if (--file->second.users == 0) {
                description = file->second.fd;
                registry.files.erase(file);
            }
            registry.users.erase(user);
        }
    }
    const int result = g_close(fd);
    if (description >= 0) {
        const int error = errno;
        g_close(description);
        errno = error;
    }
    return result;
}

bool Switch()
{
    sqlite3_vfs* const system = sqlite3_vfs_find("unix");
    if (!system || system->iVersion < 3 || !system->xSetSystemCall || !system->xGetSystemCall)
        return false;
    g_fcntl = reinterpret_cast<FcntlCall>(system->xGetSystemCall(system, "fcntl"));
    g_close = reinterpret_cast<CloseCall>(system->xGetSystemCall(system, "close"));
    if (!g_fcntl || !g_close)
        return false;
    // Closes first: every descriptor that locks through a description is
    // then seen when it closes.
    if (system->xSetSystemCall(system, "close", reinterpret_cast<sqlite3_syscall_ptr>(&ClosingClose)) != SQLITE_OK)
        return false;
    if (system->xSetSystemCall(system, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&LockingFcntl)) != SQLITE_OK) {
        system->xSetSystemCall(system, "close", reinterpret_cast<sqlite3_syscall_ptr>(g_close));
        return false;
    }
    return true;
}

}  // namespace

bool UseDescriptionLocks()
{
    static const bool used = Switch();
    return used;
}

}  // namespace dao
