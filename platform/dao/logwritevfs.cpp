/*
 * Registers a SQLite file system layer that wraps the default one and steps in only for
 * write-ahead logs. Open decides per file: a log gets a LogFile with the method table below, while
 * another file is opened by the default layer directly in SQLite's memory and never comes back
 * here. LogWrite gathers bytes as long as each write starts where the last one ended. The calls
 * that depend on the log's contents or length run Flush first and stop at its error; locking,
 * shared memory and property calls pass straight through.
 */
#include "platform/dao/logwritevfs.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace dao {

namespace {

// Writes gathered before they go to the file together: below what the
// default layer writes in one call (it masks a length to 17 bits).
constexpr sqlite3_int64 kGathered = 120 << 10;

// The default layer, stored in pAppData at registration. Its functions must be handed this pointer
// and not the wrapper's, since they may keep data of their own in pAppData.
sqlite3_vfs* Real(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

/// A log file: the writes that follow one another, not yet written, in
/// front of the default layer's file, which lies right behind it.
struct LogFile {
    // Must stay the first member: SQLite holds a pointer to it, which Log() casts back to the
    // whole LogFile.
    sqlite3_file base;
    sqlite3_int64 at;     // where the gathered bytes go
    sqlite3_int64 count;  // how many are gathered
    char* bytes;          // kGathered of them, made on the first write

    sqlite3_file* File() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + Offset()); }
    // Rounded up to 16 so that the default layer's file behind it is aligned. With 8-byte pointers
    // the struct takes 32 bytes and stays at 32; one more such field would make it 40, rounded to
    // 48.
    static size_t Offset() { return (sizeof(LogFile) + 15) & ~size_t(15); }

    // Does nothing when nothing is gathered, so callers need not check. The count is zero
    // afterwards whatever the result, and the next write may start at any offset.
    int Flush()
    {
        if (count == 0)
            return SQLITE_OK;
        const int rc = File()->pMethods->xWrite(File(), bytes, int(count), at);
        count = 0;  // failed: the bytes are lost as a failed write's are
        return rc;
    }
};

LogFile* Log(sqlite3_file* file)
{
    return reinterpret_cast<LogFile*>(file);
}

int LogClose(sqlite3_file* file)
{
    LogFile* log = Log(file);
    // Every commit syncs the log, so what is still gathered was never
    // committed; a failure to write it is reported all the same.
    const int flushed = log->Flush();
    // The default file is closed and the buffer freed even after a failed flush; an error of the
    // close itself is reported before the flush's.
    const int rc = log->File()->pMethods ? log->File()->pMethods->xClose(log->File()) : SQLITE_OK;
    delete[] log->bytes;
    log->bytes = nullptr;
    return rc != SQLITE_OK ? rc : flushed;
}

int LogRead(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    LogFile* log = Log(file);
    // The bytes asked for may still be only in the buffer; the file alone would give old contents
    // or a short read.
    if (const int rc = log->Flush(); rc != SQLITE_OK)
        return rc;
    return log->File()->pMethods->xRead(log->File(), into, amount, offset);
}

int LogWrite(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset)
{
    LogFile* log = Log(file);
    // A write that leaves a gap, goes back or would overfill the buffer sends the gathered bytes
    // out first, which keeps the writes in order. For example, a 24-byte header at 32 and a
    // 4096-byte page at 56 join, as 32 + 24 = 56. After 29 such frames (119480 bytes) the next
    // header still fits, but its page would make 123600, over 122880, and causes a flush.
    if (log->count > 0 && (offset != log->at + log->count || log->count + amount > kGathered)) {
        if (const int rc = log->Flush(); rc != SQLITE_OK)
            return rc;
    }
    // Nothing is gathered at this point: a write this large has failed the sum above if anything
    // was, and so caused a flush.
    if (amount >= kGathered)
        return log->File()->pMethods->xWrite(log->File(), from, amount, offset);
    if (!log->bytes) {
        log->bytes = new (std::nothrow) char[kGathered];
        // Without memory for the buffer each write goes straight to the file; gathering is tried
        // again at the next one.
        if (!log->bytes)
            return log->File()->pMethods->xWrite(log->File(), from, amount, offset);
    }
    if (log->count == 0)
        log->at = offset;
    std::memcpy(log->bytes + log->count, from, size_t(amount));
    log->count += amount;
    return SQLITE_OK;
}

int LogTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    LogFile* log = Log(file);
    // Written before the cut: gathered bytes written later could make the file grow again past the
    // new size.
    if (const int rc = log->Flush(); rc != SQLITE_OK)
        return rc;
    return log->File()->pMethods->xTruncate(log->File(), size);
}

int LogSync(sqlite3_file* file, int flags)
{
    LogFile* log = Log(file);
    // The sync covers only what the file has been given, so the gathered bytes go first; if they
    // cannot be written, no sync is reported as done.
    if (const int rc = log->Flush(); rc != SQLITE_OK)
        return rc;
    return log->File()->pMethods->xSync(log->File(), flags);
}

int LogFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    LogFile* log = Log(file);
    // The file's own size would leave out gathered bytes that extend it.
    if (const int rc = log->Flush(); rc != SQLITE_OK)
        return rc;
    return log->File()->pMethods->xFileSize(log->File(), size);
}

// Locks do not depend on the contents, so nothing is flushed. The default layer must get its own
// file object, not the wrapper.
int LogLock(sqlite3_file* file, int lock)
{
    return Log(file)->File()->pMethods->xLock(Log(file)->File(), lock);
}

int LogUnlock(sqlite3_file* file, int lock)
{
    return Log(file)->File()->pMethods->xUnlock(Log(file)->File(), lock);
}

int LogCheckReservedLock(sqlite3_file* file, int* out)
{
    return Log(file)->File()->pMethods->xCheckReservedLock(Log(file)->File(), out);
}

int LogFileControl(sqlite3_file* file, int op, void* arg)
{
    LogFile* log = Log(file);
    // Whatever the control asks of the file, it finds every byte written.
    if (const int rc = log->Flush(); rc != SQLITE_OK)
        return rc;
    return log->File()->pMethods->xFileControl(log->File(), op, arg);
}

int LogSectorSize(sqlite3_file* file)
{
    return Log(file)->File()->pMethods->xSectorSize(Log(file)->File());
}

int LogDeviceCharacteristics(sqlite3_file* file)
{
    return Log(file)->File()->pMethods->xDeviceCharacteristics(Log(file)->File());
}

int LogShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** map)
{
    return Log(file)->File()->pMethods->xShmMap(Log(file)->File(), page, size, extend, map);
}

int LogShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return Log(file)->File()->pMethods->xShmLock(Log(file)->File(), offset, n, flags);
}

void LogShmBarrier(sqlite3_file* file)
{
    Log(file)->File()->pMethods->xShmBarrier(Log(file)->File());
}

int LogShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return Log(file)->File()->pMethods->xShmUnmap(Log(file)->File(), deleteFlag);
}

int LogFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer)
{
    LogFile* log = Log(file);
    // Mapped memory shows the file, not the buffer, so the gathered bytes must be in the file
    // before a pointer is given out.
    if (const int rc = log->Flush(); rc != SQLITE_OK)
        return rc;
    return log->File()->pMethods->xFetch(log->File(), offset, amount, pointer);
}

int LogUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
{
    return Log(file)->File()->pMethods->xUnfetch(Log(file)->File(), offset, pointer);
}

// Filled by position, so the order must be that of sqlite3_io_methods. Version 3 promises SQLite
// every entry down to xUnfetch; as these forward without a check, Open wraps only files whose own
// table is version 3 or later.
const sqlite3_io_methods kLogMethods = {
    3,
    LogClose,
    LogRead,
    LogWrite,
    LogTruncate,
    LogSync,
    LogFileSize,
    LogLock,
    LogUnlock,
    LogCheckReservedLock,
    LogFileControl,
    LogSectorSize,
    LogDeviceCharacteristics,
    LogShmMap,
    LogShmLock,
    LogShmBarrier,
    LogShmUnmap,
    LogFetch,
    LogUnfetch,
};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // Any other file is the default layer's own, in place.
    if (!(flags & SQLITE_OPEN_WAL))
        return Real(vfs)->xOpen(Real(vfs), name, file, flags, outFlags);
    // Built in the memory SQLite provides, szOsFile bytes long. No destructor runs on it, so
    // LogClose has to free the buffer.
    auto* log = new (file) LogFile{};
    log->base.pMethods = nullptr;
    const int rc = Real(vfs)->xOpen(Real(vfs), name, log->File(), flags, outFlags);
    // A file the default layer could not open is not closed either.
    if (rc == SQLITE_OK && log->File()->pMethods && log->File()->pMethods->iVersion >= 3)
        log->base.pMethods = &kLogMethods;
    else if (rc == SQLITE_OK && log->File()->pMethods)
        log->File()->pMethods->xClose(log->File());
    // SQLite closes a file only if its pMethods is set. A log opened with an older method table
    // was closed above and is reported as a failure, with pMethods left null.
    return rc == SQLITE_OK && !log->base.pMethods ? SQLITE_CANTOPEN : rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* name)
{
    return Real(vfs)->xDlOpen(Real(vfs), name);
}

void DlError(sqlite3_vfs* vfs, int size, char* out)
{
    Real(vfs)->xDlError(Real(vfs), size, out);
}

void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}

void DlClose(sqlite3_vfs* vfs, void* handle)
{
    Real(vfs)->xDlClose(Real(vfs), handle);
}

int Randomness(sqlite3_vfs* vfs, int size, char* out)
{
    return Real(vfs)->xRandomness(Real(vfs), size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds)
{
    return Real(vfs)->xSleep(Real(vfs), microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* now)
{
    return Real(vfs)->xCurrentTime(Real(vfs), now);
}

int GetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return Real(vfs)->xGetLastError(Real(vfs), size, out);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), now);
}

// The replacement is made in the default layer itself, so it is not limited to files opened
// through this one.
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call)
{
    return Real(vfs)->xSetSystemCall(Real(vfs), name, call);
}

sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name)
{
    return Real(vfs)->xGetSystemCall(Real(vfs), name);
}

const char* NextSystemCall(sqlite3_vfs* vfs, const char* name)
{
    return Real(vfs)->xNextSystemCall(Real(vfs), name);
}

}  // namespace

const char* LogWriteVfsName()
{
    // The static is initialized once, even with several threads calling, so the layer is
    // registered once and its result, null included, is kept for good.
    static const char* const name = [] () -> const char* {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        if (!real || real->iVersion < 3)
            return nullptr;  // the default layer then
        // Static because SQLite keeps the pointer itself after registering, not a copy.
        static sqlite3_vfs vfs{};
        vfs.iVersion = 3;
        // Room for both objects in one allocation: the LogFile, padded, then the default layer's
        // file. Files that are not logs use only the front of it.
        vfs.szOsFile = int(LogFile::Offset()) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "korvan-logwrite";
        vfs.pAppData = real;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xDlOpen = DlOpen;
        vfs.xDlError = DlError;
        vfs.xDlSym = DlSym;
        vfs.xDlClose = DlClose;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        vfs.xSetSystemCall = SetSystemCall;
        vfs.xGetSystemCall = GetSystemCall;
        vfs.xNextSystemCall = NextSystemCall;
        // The 0 keeps the default layer the default: only connections that ask for this name use
        // the wrapper, and sqlite3_vfs_find(nullptr) does not start to return it.
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

}  // namespace dao
