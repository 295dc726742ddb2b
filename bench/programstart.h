#pragma once

// The program as a user starts it on the large project: a copy of the
// generated project and the language table in folders of the benchmark's
// own (home, profile and settings there too), the application started with
// the project on its command line and run until the frame reports the
// project loaded.

#include "app/mainapp.h"
#include "app/mainframe.h"
#include "bench/projectgenerator.h"
#include "document/kordoc.h"
#include "document/upgradesteps.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "store/projectdataengine.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace benchstart {

/// The folders of one benchmark: the program's and a home holding the
/// project copy.
class ProgramHome {
public:
    ProgramHome() = default;
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;
    /// The environment as it was: with HOME left on the removed home, the
    /// next benchmark generated the large project anew under it, and left
    /// it behind.
    ~ProgramHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    /// False, with the reason, when the project or the table is missing.
    bool Make(QString* error)
    {
        m_source = BenchProject(1.0, error);
        m_project = QDir(m_home.path()).filePath(QStringLiteral("large.kv4"));
        if (m_source.isEmpty() || !QFile::copy(m_source, m_project) ||
            !QFile::copy(QStringLiteral(KORVAN_BIN_DIR "/KORVAN10.str"),
                         QDir(m_program.path()).filePath(QStringLiteral("KORVAN10.str"))))
            return false;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            if (std::none_of(m_saved.cbegin(), m_saved.cend(), [name](const auto& saved) { return qstrcmp(saved.first, name) == 0; }))
                m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, m_home.path().toUtf8());
        }
        return true;
    }
    /// The project copied anew without the one-time repairs' keys, as a
    /// converted project of an older version opens the first time. False
    /// when the copy failed.
    bool RenewLegacyProject() const
    {
        QFile::remove(m_project);
        ProjectDataEngine engine;
        return QFile::copy(m_source, m_project) && engine.Open(m_project) && UpgradeSteps::ForgetAll(engine);
    }
    QString ProgramFolder() const { return m_program.path(); }
    const QString& Project() const { return m_project; }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_program;
    QString m_source;  ///< the generated project, found before HOME moved
    QString m_project;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;  // before Make
};

/// Drops the file's pages from the page cache, as after a reboot (dirty
/// pages are written first: only clean ones can be dropped).
inline void EvictFromPageCache(const QString& path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

/// The share of the file's pages in the page cache, 0 to 1.
inline double CachedShare(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return 0;
    const size_t length = size_t(file.size());
    void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, file.handle(), 0);
    if (map == MAP_FAILED)
        return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((length + pageSize - 1) / pageSize);
    size_t cached = 0;
    if (mincore(map, length, pages.data()) == 0)
        for (const unsigned char page : pages)
            cached += page & 1;
    munmap(map, length);
    return double(cached) / pages.size();
}

/// Starts the program on the project and runs it until the frame reports
/// the project loaded; null when it did not open.
inline std::unique_ptr<CMainApp> StartProgram(const ProgramHome& home)
{
    auto app = std::make_unique<CMainApp>();
    if (!app->InitInstance({QStringLiteral("KORVAN10"), home.Project()}, home.ProgramFolder()))
        return nullptr;
    bool loaded = false;
    QEventLoop loop;
    QObject::connect(app->MainFrame(), &CMainFrame::StartupFinished, &loop, [&](bool open) {
        loaded = open;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!loaded) {
        app->ExitInstance(0);
        return nullptr;
    }
    return app;
}

/// Makes `home` and starts the program on it; null after telling the
/// benchmark why it skips. prepare, when given, changes the project copy
/// before the program opens it (false: it could not).
inline std::unique_ptr<CMainApp> StartProgramOrSkip(benchmark::State& state, ProgramHome& home,
                                                    const std::function<bool(const QString& project)>& prepare = {})
{
    QString error;
    if (!home.Make(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no project: ") + error));
        return nullptr;
    }
    if (prepare && !prepare(home.Project())) {
        state.SkipWithError("the project copy was not prepared");
        return nullptr;
    }
    std::unique_ptr<CMainApp> app = StartProgram(home);
    if (!app)
        state.SkipWithError("the project did not open");
    return app;
}

/// Shuts the program down as its exit does.
inline void StopProgram(std::unique_ptr<CMainApp> app)
{
    if (app)
        app->ExitInstance(0);
    app.reset();
    g_pStringStore->Close();
    g_program = {};
}

}  // namespace benchstart
