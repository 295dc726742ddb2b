#pragma once

/// SQLite's locks, made ones that only SQLite's own closes let go of.
///
/// SQLite locks its files with POSIX record locks, which belong to the
/// process and the file: closing any descriptor of the file in this process
/// drops them all, whoever opened it (a file dialog reading the file's type,
/// a look at its header). Another program may then open the project, and
/// recover, copy and remove its log under the writer.
///
/// Once this is in use, SQLite's lock calls on a file go to one open file
/// description of that file, kept apart for the purpose, as open-file-
/// description locks. Those conflict with the POSIX locks of other programs
/// exactly as SQLite's own did, and they go only when that description's
/// last descriptor closes. Every lock call of this process on the file goes
/// to the same description, so connections of this process never conflict
/// with one another in the kernel, as with POSIX locks: SQLite settles that
/// among them itself. The description is closed when SQLite closes the last
/// descriptor of the file that locked, which SQLite does only once none of
/// its connections holds a lock on the file.
namespace dao {

/// Switches SQLite's default file layer, and every layer in front of it, to
/// the locks above. Takes effect once, at the first call, which must come
/// before any connection of this process holds a lock; later calls do
/// nothing. False when the system's layer cannot be switched, and SQLite
/// locks as it always did.
bool UseDescriptionLocks();

}  // namespace dao
