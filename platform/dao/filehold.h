#pragma once

#include <QString>
#include <QStringList>

/// This program's hold on a database file, besides SQLite's own locks:
/// locks taken through a descriptor of its own, before SQLite opens the
/// file or before anything is written in its place.
///
/// A writer locks one byte that SQLite never locks; a look locks it shared,
/// together with SQLite's own lock bytes. So a second writer of this program,
/// in this process or in another, is refused before SQLite touches the file,
/// a look is refused while any program holds the file open or writes it,
/// and while a look reads no writer of this program takes the file. A file
/// to be replaced is held against all of them until the new one is in its
/// place. Locks belong to the file, not its name: a hard link or a symbolic
/// link meets the same ones.
///
/// The locks are open-file-description locks: they go only with the hold's
/// own descriptor, whatever other descriptors of the file this process
/// opens and closes.
namespace dao {

class FileHold {
public:
    enum class Outcome {
        Taken,
        InUse,           ///< a program holds the file open, or writes it now
        Exists,          ///< create: the file is there already
        NotFound,
        FileReadOnly,    ///< the file may not be written
        FolderReadOnly,  ///< its folder may not be written
        Failed,          ///< see Error()
    };

    FileHold() = default;
    ~FileHold() { Release(); }
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    /// Locks the file for one writer before SQLite opens it. With `create`
    /// the file is made here, empty, and must not exist yet. A writer keeps
    /// a log beside its file: a file, or an existing file's folder, that may
    /// not be written is refused. After Failed, Error() is the system's
    /// error number.
    Outcome TakeForWriting(const QString& path, bool create);
    /// Holds the file for reading it as it is: InUse while any program holds
    /// it open, reads or writes it in a way that may change it, by any
    /// name. While held, no writer of this program takes it and no SQLite
    /// program writes its main file.
    Outcome TakeForReading(const QString& path);
    /// Holds an existing file that a new one is to replace: InUse while any
    /// program holds it open or reads it. While held, no program of SQLite
    /// opens it (only reads it, where the file may not be written).
    Outcome TakeForReplacing(const QString& path);
    /// After TakeForReplacing: removes what SQLite kept beside the held file
    /// (its log, its index and a rollback journal), then puts `finished` in
    /// its place in one step, and releases. False, with Error() set, when
    /// either cannot be done; the held file then stays.
    bool ReplaceWith(const QString& finished);
    /// Unlocks and closes the hold's descriptor.
    void Release();
    int Error() const { return m_error; }

private:
    Outcome Open(const QString& path, int access);
    /// Locks the writer's byte, and SQLite's lock bytes too where asked,
    /// with `type`; refused while a program shares the file's log index.
    Outcome Lock(short type, bool sqliteLocks);

    int m_fd = -1;  // the locks' descriptor
    int m_error = 0;
    QString m_path;  // the held file
};

/// What lies beside `path` that SQLite takes for the file's own when it
/// opens it: its log, its index and its rollback journal, those there.
QStringList CompanionsOf(const QString& path);
/// Why a new file is not made at `path`, in the layer's own words.
QString CompanionsText(const QString& path, const QStringList& companions);
/// Whether a new file may take the name: no file, link or companion has it,
/// and it is no other file's log, index or journal (LogOwnerOf).
bool NameIsFree(const QString& path);
/// The file whose log, index or rollback journal SQLite keeps at `path`:
/// `path` without its "-wal", "-shm" or "-journal", where a file of that
/// name exists (whether its log exists now or not); else empty. A file
/// written there would be taken for that file's own, or removed with it.
QString LogOwnerOf(const QString& path);

/// How a whole new file was given its name.
enum class Placing {
    Placed,
    NameTaken,   ///< a file has the name
    Companions,  ///< another file's log, index or journal lies beside the name
    LogName,     ///< the name is another file's log, index or journal (LogOwnerOf)
    Failed,      ///< errno tells why
};
/// Gives the whole file `finished` the name `target` in one step, never over
/// a file of that name, and never beside what another file left there (see
/// CompanionsOf): SQLite would read that into the new file at its next
/// open; nor at another file's log name. What lies there stays as it is;
/// so does `finished` where refused.
Placing PlaceAtFreeName(const QString& finished, const QString& target);

/// @short The name a written file is about to take, checked before anything
/// is written and held until the file is in its place.
///
/// Every writer of whole files asks here first: no file is put in the place
/// of a project file that a program holds (this process's open project
/// included), nor at a name that is another file's log, index or journal.
/// A file there that nobody holds is held as TakeForReplacing holds it, so
/// that no program opens it before it is replaced. A symbolic link stands
/// for the name it leads to (LinkedFile), which need not exist yet.
class TargetHold {
public:
    enum class Outcome {
        Free,     ///< write; a file there is held until Release
        InUse,    ///< a program holds the database file there
        LogName,  ///< the name is another file's log, index or journal
    };
    Outcome Take(const QString& path);
    /// After a refusal: what the user is told, naming the file.
    QString Message() const { return m_message; }
    void Release() { m_hold.Release(); }

private:
    FileHold m_hold;
    QString m_message;
};

/// The language table, seen from below it: the program hands in its own
/// lookup of texts by id once; without one the refusals are told in English.
void SetTextSource(QString (*source)(int id));
/// What the user is told where `file`, a project file, is held by a program.
QString InUseText(const QString& file);
/// What the user is told where `name` is `owner`'s log, index or journal.
QString LogNameText(const QString& name, const QString& owner);
/// Where `path`, or any name a link there leads through, is another file's
/// log, index or journal: what the user is told (LogNameText); else empty.
QString LogNameRefusal(const QString& path);

/// The file a path names: where it is a symbolic link, the name its chain of
/// links ends at, whether a file has that name yet or not (the name a
/// writer through the link writes); else the path itself.
QString LinkedFile(const QString& path);
/// The names of the file in its folder: the path, then every other name
/// (hard link) of the same file there. SQLite keeps a file's log and index
/// beside the name it was opened by.
QStringList NamesInFolder(const QString& path);

}  // namespace dao
