#pragma once

#include <QString>

/// A writer's hold on its database file, besides SQLite's own locks: one
/// byte of the file locked through a descriptor of its own, taken before
/// SQLite opens the file. A second writer of this program, in this process
/// or in another, is refused before SQLite touches the file, so that a file
/// someone else writes gets no log or index made or removed beside it.
///
/// The lock is an open-file-description lock: it goes only with the hold's
/// own descriptor, whatever other descriptors of the file this process
/// opens and closes.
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
    /// Unlocks and closes the hold's descriptor.
    void Release();
    int Error() const { return m_error; }

private:
    int m_fd = -1;  // the lock's descriptor
    int m_error = 0;
};

}  // namespace dao
