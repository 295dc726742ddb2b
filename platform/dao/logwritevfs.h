#pragma once

namespace dao {

/// The name of a file system layer for project files that gathers SQLite's
/// writes to a log ("-wal") that follow one another into few large writes.
/// A commit appends two writes per page (the frame's header, then the page)
/// and a commit of thousands of pages spent as long in those calls as in
/// its sync. Everything gathered is written before the log is synced,
/// read, measured, cut or closed; a write that fails then fails that call
/// with the system's error, as it would have failed the write. Registered
/// on first use; every other file and call goes to the default layer as it
/// is.
const char* LogWriteVfsName();

}  // namespace dao
