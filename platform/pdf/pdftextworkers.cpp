#include "platform/pdf/pdftextworkers.h"

#include "platform/pdf/pdflibrarymemory.h"

#include <QElapsedTimer>
#include <QPdfSelection>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kWorkerFlag = "--pdf-text-worker";
// Options after the page range.
/// The texts without their rectangles.
constexpr const char* kTextsOnlyFlag = "--texts-only";
/// The count of pages read so far is written to descriptor 3 after each page.
constexpr const char* kProgressFlag = "--progress";
/// The library's freed memory goes back to the system at once, as where
/// the worker was started (KeepPdfLibraryMemory).
constexpr const char* kReturnMemoryFlag = "--return-memory";
constexpr int kProgressFd = 3;
/// How often at most the count of pages read is gathered from the workers.
constexpr qint64 kProgressIntervalNs = 10 * 1000 * 1000;
constexpr char kMagic[8] = {'K', 'V', 'P', 'D', 'F', 'T', 'X', '1'};
constexpr char kEnd[8] = {'K', 'V', 'P', 'D', 'F', 'E', 'N', 'D'};
/// The largest document a worker reads (project content stays far below).
constexpr qint64 kMaxInput = qint64(2) << 30;
/// Texts in UTF-16 may take more room than the compressed document.
constexpr qint64 kMaxAnswer = qint64(8) << 30;
/// Pages fewer than this per process are read faster here than a worker
/// starts.
constexpr int kMinPagesPerProcess = 16;
/// Blocks up to this size come from the worker's heap rather than a mapping
/// of their own (the largest the C library allows).
constexpr int kKeptHeapBlock = 32 << 20;

std::atomic<bool> g_canServe{false};
/// Workers running in the whole program: extractions on several threads at
/// once share the cores rather than each taking all of them.
std::atomic<int> g_running{0};

struct WorkerSettings {
    std::mutex mutex;
    QString program;
    int minimumTimeMs = 2000;
};

WorkerSettings& Settings()
{
    static WorkerSettings settings;
    return settings;
}

// ---- the worker's side ----

[[noreturn]] void Refuse(const char* why)
{
    std::fprintf(stderr, "pdf text worker: %s\n", why);
    _exit(2);
}

bool ParsePage(const char* text, int& value)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 9)
        return false;
    value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

/// All there is to read: a file from its start (workers share one, and so
/// its position), a pipe to its end. False beyond `limit` bytes.
bool ReadWhole(int fd, qint64 limit, QByteArray& bytes)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return false;
    const bool file = S_ISREG(info.st_mode);
    if (file && info.st_size > limit)
        return false;
    bytes.clear();
    if (file)
        bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = file ? pread(fd, chunk, sizeof chunk, offset) : read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        offset += got;
        if (offset > limit)
            return false;
        bytes.append(chunk, got);
    }
}

bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t put = write(fd, data.constData() + done, size_t(data.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

/// @short Writes the fields of an answer into a buffer sized beforehand.
///
/// QByteArray::append costs about 100 ns a call, and a page that
/// places each glyph on its own has thousands of rectangles.
class AnswerWriter {
public:
    explicit AnswerWriter(QByteArray& out) : m_at(out.data()) {}

    void Put(const void* data, size_t size)
    {
        std::memcpy(m_at, data, size);
        m_at += size;
    }
    template <typename T>
    void Put(T value)
    {
        Put(&value, sizeof value);
    }

private:
    char* m_at;
};

[[noreturn]] void ServeWorker(int argc, char** argv)
{
    int first = 0;
    int end = 0;
    if (argc < 4 || !ParsePage(argv[2], first) || !ParsePage(argv[3], end) || first >= end)
        Refuse("expected a page range FIRST END with FIRST < END");
    bool textsOnly = false;
    bool progress = false;
    bool returnMemory = false;
    for (int i = 4; i < argc; ++i) {
        bool* option = std::strcmp(argv[i], kTextsOnlyFlag) == 0      ? &textsOnly
                       : std::strcmp(argv[i], kProgressFlag) == 0     ? &progress
                       : std::strcmp(argv[i], kReturnMemoryFlag) == 0 ? &returnMemory
                                                                      : nullptr;
        if (!option || *option)
            Refuse("expected after the page range only --texts-only, --progress and --return-memory, each once");
        *option = true;
    }
    KeepPdfLibraryMemory(!returnMemory);
    // Each page's objects take some megabytes that are freed when the page
    // closes; by default the heap is given back to the system then and
    // faulted in anew for the next page, a third of the worker's time. The
    // worker ends after its pages, so it keeps what it took.
    mallopt(M_MMAP_THRESHOLD, kKeptHeapBlock);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    QByteArray bytes;
    if (!ReadWhole(0, kMaxInput, bytes) || bytes.isEmpty())
        Refuse("no document on standard input");
    PdfMemoryDocument pdf(bytes);
    if (!pdf.IsOpen())
        Refuse("the input is not a readable PDF");
    if (end > pdf.PageCount())
        Refuse("the page range is beyond the document");
    QList<PdfPageText> texts;
    texts.reserve(end - first);
    qsizetype size = qsizetype(sizeof kMagic + sizeof(qint32) + sizeof kEnd);
    for (int page = first; page < end; ++page) {
        texts.append(ReadPdfPageText(pdf, page, !textsOnly));
        size += qsizetype(sizeof(qint64) + 2 * sizeof(qint32)) + texts.last().text.size() * qsizetype(sizeof(char16_t)) +
                texts.last().boxes.size() * qsizetype(4 * sizeof(double));
        if (progress) {
            const qint32 done = page + 1 - first;
            // A count that cannot be written only leaves the wait line behind.
            static_cast<void>(pwrite(kProgressFd, &done, sizeof done, 0));
        }
    }
    QByteArray out(size, Qt::Uninitialized);
    AnswerWriter writer(out);
    writer.Put(kMagic, sizeof kMagic);
    writer.Put<qint32>(end - first);
    for (const PdfPageText& read : texts) {
        writer.Put<qint64>(read.count);
        writer.Put<qint32>(qint32(read.text.size()));
        writer.Put(read.text.utf16(), size_t(read.text.size()) * sizeof(char16_t));
        writer.Put<qint32>(qint32(read.boxes.size()));
        for (const QRectF& box : read.boxes) {
            for (const double value : {box.x(), box.y(), box.width(), box.height()})
                writer.Put<double>(value);
        }
    }
    writer.Put(kEnd, sizeof kEnd);
    // No exit handlers: the worker holds nothing that needs them.
    _exit(WriteAll(1, out) ? 0 : 3);
}

// ---- the caller's side ----

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

/// The descriptor moved to `lowest` or above, so that placing it as a
/// worker's input, output or progress cannot clash with those.
int AboveFds(int fd, int lowest = 3)
{
    if (fd < 0 || fd >= lowest)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, lowest);
    close(fd);
    return moved;
}

/// A worker's answer for `pages` pages, checked field by field.
bool ParseAnswer(const QByteArray& data, int pages, QList<PdfPageText>& texts)
{
    qsizetype at = 0;
    const auto take = [&](void* to, qsizetype size) {
        if (size < 0 || data.size() - at < size)
            return false;
        std::memcpy(to, data.constData() + at, size_t(size));
        at += size;
        return true;
    };
    char magic[sizeof kMagic];
    qint32 count = 0;
    if (!take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !take(&count, sizeof count) ||
        count != pages)
        return false;
    texts.clear();
    texts.reserve(pages);
    for (int i = 0; i < pages; ++i) {
        PdfPageText page;
        qint32 units = 0;
        if (!take(&page.count, sizeof page.count) || !take(&units, sizeof units) || page.count < 0 || units < 0 ||
            data.size() - at < qsizetype(units) * 2)
            return false;
        page.text = QString(units, Qt::Uninitialized);
        take(page.text.data(), qsizetype(units) * 2);
        qint32 boxes = 0;
        if (!take(&boxes, sizeof boxes) || boxes < 0 || (data.size() - at) / qsizetype(4 * sizeof(double)) < boxes)
            return false;
        page.boxes.reserve(boxes);
        for (qint32 b = 0; b < boxes; ++b) {
            double values[4];
            take(values, sizeof values);
            page.boxes.append(QRectF(values[0], values[1], values[2], values[3]));
        }
        texts.append(std::move(page));
    }
    char end[sizeof kEnd];
    return take(end, sizeof end) && std::memcmp(end, kEnd, sizeof kEnd) == 0 && at == data.size();
}

/// @short Worker processes, each reading a range of pages.
///
/// Ends and reaps every worker still running when destroyed.
class WorkerGroup {
public:
    struct Range {
        int first = 0;
        int end = 0;
    };

    WorkerGroup(const QByteArray& bytes, const QList<Range>& ranges, bool withBoxes) : m_workers(ranges.size())
    {
        QString program;
        {
            WorkerSettings& settings = Settings();
            const std::lock_guard lock(settings.mutex);
            program = settings.program;
            m_minimumTimeMs = settings.minimumTimeMs;
        }
        // Started through /proc/self/exe, the program is this very one even
        // when its file was replaced since.
        const QByteArray path = program.isEmpty() ? QByteArray("/proc/self/exe") : program.toLocal8Bit();
        const int input = AboveFds(memfd_create("korvan-pdf", MFD_CLOEXEC));
        if (input < 0)
            return;
        if (WriteAll(input, bytes)) {
            const bool returnMemory = !IsPdfLibraryMemoryKept();
            for (qsizetype i = 0; i < ranges.size(); ++i) {
                m_workers[i].range = ranges[i];
                Start(path, input, withBoxes, returnMemory, m_workers[i]);
            }
        }
        close(input);
    }

    ~WorkerGroup()
    {
        for (Worker& worker : m_workers)
            Stop(worker);
    }

    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    /// How many of its pages worker i has read so far, as it last said.
    int PagesRead(qsizetype i) const
    {
        const Worker& worker = m_workers[i];
        qint32 done = 0;
        if (worker.progress < 0 || pread(worker.progress, &done, sizeof done, 0) != qint64(sizeof done))
            return 0;
        return std::clamp(int(done), 0, worker.range.end - worker.range.first);
    }

    /// The texts of worker i's pages, waiting for it for its time: the
    /// least time plus eight times what its pages took here (`msPerPage`),
    /// calling `waiting` meanwhile. False when it failed in any way; its
    /// pages are then the caller's.
    bool Take(qsizetype i, double msPerPage, QList<PdfPageText>& texts, const std::function<void()>& waiting)
    {
        Worker& worker = m_workers[i];
        if (worker.pid <= 0)
            return false;
        const int pages = worker.range.end - worker.range.first;
        const qint64 limit = m_minimumTimeMs + qint64(8 * msPerPage * pages);
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(worker.pid, &status, WNOHANG);
            if (done == worker.pid)
                break;
            if (done < 0 && errno != EINTR) {
                worker.pid = -1;
                Stop(worker);
                return false;
            }
            if (worker.started.elapsed() > limit) {
                Stop(worker);
                return false;
            }
            waiting();
            const timespec pause{0, 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        worker.pid = -1;
        QByteArray answer;
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadWhole(worker.output, kMaxAnswer, answer) &&
                        ParseAnswer(answer, pages, texts);
        Stop(worker);
        return ok;
    }

private:
    struct Worker {
        Range range;
        pid_t pid = -1;
        int output = -1;
        /// Where the worker writes how many pages it has read.
        int progress = -1;
        QElapsedTimer started;
    };

    static void Start(const QByteArray& path, int input, bool withBoxes, bool returnMemory, Worker& worker)
    {
        worker.output = AboveFds(memfd_create("korvan-pdf-texts", MFD_CLOEXEC));
        // Above the descriptor it is placed on, which it must not be already.
        worker.progress = AboveFds(memfd_create("korvan-pdf-progress", MFD_CLOEXEC), kProgressFd + 1);
        if (worker.output < 0 || worker.progress < 0)
            return;
        const QByteArray first = QByteArray::number(worker.range.first);
        const QByteArray end = QByteArray::number(worker.range.end);
        QList<char*> args{const_cast<char*>(path.constData()), const_cast<char*>(kWorkerFlag),
                          const_cast<char*>(first.constData()), const_cast<char*>(end.constData()),
                          const_cast<char*>(kProgressFlag)};
        if (!withBoxes)
            args.append(const_cast<char*>(kTextsOnlyFlag));
        if (returnMemory)
            args.append(const_cast<char*>(kReturnMemoryFlag));
        args.append(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, worker.output, 1);
        posix_spawn_file_actions_adddup2(&actions, worker.progress, kProgressFd);
        // Nothing else of this process (pipes of other children among them)
        // stays open in the worker.
        posix_spawn_file_actions_addclosefrom_np(&actions, kProgressFd + 1);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        if (posix_spawn(&pid, path.constData(), &actions, &attributes, args.data(), environ) == 0) {
            worker.pid = pid;
            worker.started.start();
            ++g_running;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    static void Stop(Worker& worker)
    {
        if (worker.pid > 0) {
            kill(worker.pid, SIGKILL);
            while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (worker.started.isValid()) {
            worker.started.invalidate();
            --g_running;
        }
        worker.pid = -1;
        for (int* fd : {&worker.output, &worker.progress}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }

    QList<Worker> m_workers;
    int m_minimumTimeMs = 2000;
};

}  // namespace

PdfPageText ReadPdfPageText(PdfMemoryDocument& pdf, int page, bool withBoxes)
{
    const QPdfSelection selection = pdf.Document().getAllText(page);
    QList<QRectF> boxes;
    if (withBoxes) {
        const QList<QPolygonF> bounds = selection.bounds();
        boxes.reserve(bounds.size());
        for (const QPolygonF& polygon : bounds)
            boxes.append(polygon.boundingRect());
    }
    // The engine's own count, which the text's length equals for text of
    // the Basic Multilingual Plane.
    return {selection.text(), qint64(selection.endIndex()) - selection.startIndex(), std::move(boxes)};
}

void ServePdfTextWorkerIfAsked(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kWorkerFlag) == 0)
        ServeWorker(argc, argv);
    KeepPdfLibraryMemory();
    g_canServe = true;
}

int PdfTextWorkerCount(int pageCount)
{
    if (!g_canServe)
        return 0;
    return std::max(0, std::min(AvailableCores() - g_running, pageCount / kMinPagesPerProcess) - 1);
}

int ReadPdfPageTexts(PdfMemoryDocument& pdf, int workers, QList<PdfPageText>& texts, bool withBoxes,
                     std::atomic<int>* pagesRead)
{
    const int pageCount = pdf.PageCount();
    texts.clear();
    texts.resize(pageCount);
    workers = std::max(0, std::min(workers, pageCount - 1));
    // Equal shares, this thread's first: the workers take some time to start.
    QList<WorkerGroup::Range> ranges;
    const int processes = workers + 1;
    for (int i = 1; i < processes; ++i)
        ranges.append({int(qint64(pageCount) * i / processes), int(qint64(pageCount) * (i + 1) / processes)});
    const int own = ranges.isEmpty() ? pageCount : ranges.first().first;
    std::optional<WorkerGroup> group;
    if (!ranges.isEmpty())
        group.emplace(pdf.Bytes(), ranges, withBoxes);

    // Pages read: here, and by the workers whose texts were taken; the
    // others as they last said. The count never goes back, though the
    // pages of a worker that failed are read here again.
    int settled = 0;
    qsizetype untaken = 0;
    QElapsedTimer sinceReport;
    const auto report = [&](bool now) {
        if (!pagesRead || (!now && sinceReport.isValid() && sinceReport.nsecsElapsed() < kProgressIntervalNs))
            return;
        sinceReport.start();
        int read = settled;
        for (qsizetype i = untaken; i < ranges.size(); ++i)
            read += group->PagesRead(i);
        if (read > pagesRead->load())
            pagesRead->store(read);
    };
    if (pagesRead)
        pagesRead->store(0);

    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < own; ++page) {
        texts[page] = ReadPdfPageText(pdf, page, withBoxes);
        ++settled;
        report(false);
    }
    const double msPerPage = own > 0 ? double(timer.nsecsElapsed()) / 1e6 / own : 50.0;

    int fromWorkers = 0;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const WorkerGroup::Range range = ranges[i];
        QList<PdfPageText> read;
        if (group->Take(i, msPerPage, read, [&] { report(false); })) {
            std::move(read.begin(), read.end(), texts.begin() + range.first);
            fromWorkers += range.end - range.first;
            settled += range.end - range.first;
            untaken = i + 1;
        } else {
            untaken = i + 1;
            for (int page = range.first; page < range.end; ++page) {
                texts[page] = ReadPdfPageText(pdf, page, withBoxes);
                ++settled;
                report(false);
            }
        }
    }
    report(true);
    return fromWorkers;
}

void SetPdfTextWorkerProgram(const QString& program, int minimumTimeMs)
{
    WorkerSettings& settings = Settings();
    const std::lock_guard lock(settings.mutex);
    settings.program = program;
    settings.minimumTimeMs = minimumTimeMs;
}
