#pragma once

#include <QString>

#include <sys/types.h>

/// What a connection of this process holds of its database file besides
/// SQLite's own locks.
///
/// SQLite locks with POSIX record locks, which belong to the process and
/// the file: any descriptor of the file closed in this process (a file
/// dialog looking at the file's type) drops them all, and another program
/// may then open the file and remove its log under the writer. So a writer
/// also locks a byte of the file through a descriptor of its own, with an
/// open-file-description lock: that one goes only with its descriptor, and
/// a second writer is refused, in this process as in any other.
///
/// Closing that descriptor would drop SQLite's locks as well, so it is
/// closed only once no connection of this process uses the file any more.
namespace dao {

class FileHold {
public:
    enum class Outcome { Taken, InUse, Exists, NotFound, Failed };

    FileHold() = default;
    ~FileHold() { Release(); }
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    /// Locks the file for one writer before SQLite opens it. With `create`
    /// the file is made here, empty, and must not exist yet. After Failed,
    /// Error() is the system's error number.
    Outcome TakeForWriting(const QString& path, bool create);
    /// Notes a connection that reads the file and may hold SQLite's locks
    /// on it (a look through a link to it).
    void NoteReading(const QString& path);
    /// Unlocks at once; the descriptor waits for the last connection of
    /// this process on the file.
    void Release();
    int Error() const { return m_error; }

private:
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_used = false;    // counted among the file's users
    bool m_writer = false;  // the file's one writer in this process
    int m_fd = -1;          // the lock's descriptor
    int m_error = 0;
};

}  // namespace dao
