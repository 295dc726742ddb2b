#pragma once

// A full disk for one piece of work: it runs in a forked child whose files
// may not grow past a limit, so writes come back short and then fail with
// EFBIG, as they do when the disk fills up.

#include <QtGlobal>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

/// What `work` answered in a child limited to files of `limitBytes`;
/// nothing (and a test failure) when the child crashed. `prepare` runs in
/// the child before the limit holds (to open the files the work then
/// writes); when it fails, so does the work.
template <class Prepare, class Work>
std::optional<bool> RunWithFileSizeLimit(qint64 limitBytes, Prepare&& prepare, Work&& work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!prepare())
            _exit(1);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        ADD_FAILURE() << "the limited child did not end normally";
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

template <class Work>
std::optional<bool> RunWithFileSizeLimit(qint64 limitBytes, Work&& work)
{
    return RunWithFileSizeLimit(limitBytes, [] { return true; }, std::forward<Work>(work));
}

}  // namespace testutil
