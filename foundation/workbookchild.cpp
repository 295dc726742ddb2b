/*
 * Runs a sheet reader in a forked process and brings its result back through a pipe, so that a
 * crash or a hang ends only the child. ReadSheetInChild forks; the child applies its limits, runs
 * the reader and sends one QDataStream message built by Answer. The parent gathers bytes until the
 * pipe ends or the deadline passes, reaps the child and decodes the message with ReadAnswer.
 * Answer and ReadAnswer must agree on field order, integer widths and stream version.
 */
#include "foundation/workbookchild.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// gcc names AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KORVAN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVAN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KORVAN_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Set by tests only: makes the child fail as a fault of the library would.
constexpr char kFaultVariable[] = "KORVAN_XLSREAD_FAULT";
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr int kChunkBytes = 64 * 1024;

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// "crash" ends the child by a signal and "hang" keeps it asleep until the parent's deadline; any
// other value, or none, changes nothing.
void InjectFault()
{
    const QByteArray fault = qgetenv(kFaultVariable);
    if (fault == "crash")
        std::abort();
    if (fault == "hang")
        for (;;)
            pause();
}

// A fault of the library ends the child as itself: the crash handlers a
// harness installed in the program (a fuzzer's, which would file the input
// as its own crash) are not inherited.
void DropInheritedCrashHandlers()
{
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        std::signal(signal, SIG_DFL);
#if defined(KORVAN_ADDRESS_SANITIZER)
    __sanitizer_set_death_callback(nullptr);
#endif
}

void LimitMemory(qint64 budget)
{
#if !defined(KORVAN_ADDRESS_SANITIZER)
    if (budget <= 0)
        return;
    // The child starts with the program's whole address space.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // The first field of statm is the address space in pages. With 50000 pages of 4096 bytes and a
    // budget of 100000000 the limit is 204800000 + 100000000 = 304800000 bytes.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(budget);
    const rlimit space{limit, limit};
    setrlimit(RLIMIT_AS, &space);
#else
    Q_UNUSED(budget);
#endif
}

QByteArray Answer(bool read, const WorkbookSheetContent& sheet, const QString& error)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << read << error << sheet.name << qint32(sheet.rows) << qint32(sheet.columns) << qint64(sheet.cells.size());
    // The hash has no fixed order, so each cell carries its own row and column.
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        out << qint32(it.key().first) << qint32(it.key().second) << qint32(it->kind) << it->text << it->number;
    return bytes;
}

bool ReadAnswer(const QByteArray& bytes, bool& read, WorkbookSheetContent& sheet, QString& error)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    qint32 rows = 0;
    qint32 columns = 0;
    qint64 count = 0;
    in >> read >> error >> sheet.name >> rows >> columns >> count;
    // Each cell takes more than 20 bytes: a count past that is not whole.
    if (in.status() != QDataStream::Ok || rows < 0 || columns < 0 || count < 0 || count > bytes.size() / 20)
        return false;
    sheet.rows = rows;
    sheet.columns = columns;
    // A cell is at least 24 bytes (three 4-byte integers, a 4-byte text length, an 8-byte double),
    // so the check above ties this reservation to what arrived: 480 bytes allow a count of 24 at
    // most.
    sheet.cells.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        qint32 row = 0;
        qint32 column = 0;
        qint32 kind = 0;
        WorkbookCell cell;
        in >> row >> column >> kind >> cell.text >> cell.number;
        if (in.status() != QDataStream::Ok || kind < WorkbookCell::Empty || kind > WorkbookCell::Boolean)
            return false;
        cell.kind = WorkbookCell::Kind(kind);
        sheet.cells.insert({row, column}, cell);
    }
    // Bytes left over also make the answer unusable. After any false the sheet may be partly
    // filled, and the caller clears it.
    return in.atEnd();
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        // A pipe may take only part of the bytes, so `done` advances by what was really written.
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

[[noreturn]] void RunChild(int fd, const SheetReader& read, const SheetReaderLimits& limits)
{
    DropInheritedCrashHandlers();
    LimitMemory(limits.memoryBytes);
    InjectFault();
    WorkbookSheetContent sheet;
    QString error;
    const bool done = read(sheet, &error);
    // A reader that fails still exits with 0, because its reason travels in the answer; 1 means
    // the answer could not be written. _exit skips the exit handlers and the stdio buffers
    // inherited from the parent.
    _exit(WriteAll(fd, Answer(done, sheet, error)) ? 0 : 1);
}

}  // namespace

bool ReadSheetInChild(const SheetReader& read, WorkbookSheetContent& sheet, QString* error,
                      const SheetReaderLimits& limits)
{
    sheet = WorkbookSheetContent();
    int fds[2];
    // O_CLOEXEC keeps a program started meanwhile by another thread from holding the write end
    // open, which would delay the end of the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return Fail(error, QStringLiteral("the reader of the workbook could not be started"));
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], read, limits);
    }
    ::close(fds[1]);
    // The parent's own write end had to be closed first: while it is open, read() never reports
    // the end of the pipe.
    if (pid < 0) {
        ::close(fds[0]);
        return Fail(error, QStringLiteral("the reader of the workbook could not be started"));
    }
    QByteArray bytes;
    bool timedOut = false;
    // One deadline covers the whole answer, so a child that trickles bytes gains no extra time.
    const QDeadlineTimer deadline(limits.timeoutMs);
    char chunk[kChunkBytes];
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready == 0) {
            timedOut = true;
            break;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        const ssize_t got = ready > 0 ? ::read(fds[0], chunk, sizeof chunk) : -1;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk, got);
    }
    ::close(fds[0]);
    // The kill must come before waitpid, which would otherwise block on a hung child.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the status, since the SIGKILL above makes that abnormal too. A limit of 120000
    // ms is reported as 120 s.
    if (timedOut)
        return Fail(error, QStringLiteral("reading the workbook took longer than %1 s and was stopped")
                               .arg(limits.timeoutMs / 1000.0, 0, 'g', 3));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail(error, QStringLiteral("the reader of the workbook stopped unexpectedly on this file "
                                          "(it may be damaged)"));
    bool done = false;
    QString why;
    if (!ReadAnswer(bytes, done, sheet, why)) {
        sheet = WorkbookSheetContent();
        return Fail(error, QStringLiteral("the reader of the workbook gave no usable answer"));
    }
    if (!done) {
        sheet = WorkbookSheetContent();
        return Fail(error, why);
    }
    return true;
}
