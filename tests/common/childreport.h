#pragma once

// How a child process of a test tells its parent where it is: one line a
// step, flushed at once, so that a parent that kills the child knows what
// the child had acknowledged; and the parent's side, which reads them.

#include "common/eventwait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include <sys/types.h>

/// A line to the parent; the format is checked at each call.
[[gnu::format(printf, 1, 2)]] inline void Report(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::printf("\n");
    std::fflush(stdout);
}

/// The lines a child wrote so far, read without waiting.
struct ChildLines {
    QByteArray text;
    void ReadFrom(QProcess& child) { text += child.readAllStandardOutput(); }
    int Count(const char* word) const { return int(text.count(QByteArray(word) + ' ')); }
    /// The number of the last line "<word> <n>", 0 for none.
    qint32 Last(const char* word) const
    {
        const QByteArray prefix = QByteArray(word) + ' ';
        qint32 last = 0;
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith(prefix))
                last = line.mid(prefix.size()).toInt();
        }
        return last;
    }
};

/// Reads the child's lines until `count` lines start with `word`; false
/// when the child ended first.
inline bool WaitForLines(QProcess& child, ChildLines& lines, const char* word, int count)
{
    lines.ReadFrom(child);
    while (lines.Count(word) < count && child.state() == QProcess::Running) {
        child.waitForReadyRead(testutil::kEventWaitMs);
        lines.ReadFrom(child);
    }
    return lines.Count(word) >= count;
}

/// Starts this test program as a child that runs the one disabled test
/// `test` ("Suite.DISABLED_Name"), with `variables` added to its
/// environment.
inline void StartChildTest(QProcess& child, const QString& test,
                           const QList<std::pair<const char*, QString>>& variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        environment.insert(QLatin1String(name), value);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
}

/// @short A child the test talks to by lines: each line sent is answered
/// with a line the child reports once it has done what was asked. Killed
/// with SIGKILL when the test is done with it, as a crash would end it.
class TalkingChild {
public:
    TalkingChild() = default;
    ~TalkingChild() { Kill(); }
    TalkingChild(const TalkingChild&) = delete;
    TalkingChild& operator=(const TalkingChild&) = delete;

    QProcess& Process() { return m_child; }
    /// Whether `count` lines that start with `word` came before the child ended.
    bool WaitFor(const char* word, int count)
    {
        if (m_child.state() == QProcess::Starting)
            m_child.waitForStarted(testutil::kEventWaitMs);
        return WaitForLines(m_child, m_lines, word, count);
    }
    /// Sends `line` and waits for one more line that starts with `word`.
    bool Ask(const QByteArray& line, const char* word)
    {
        const int before = m_lines.Count(word);
        m_child.write(line + '\n');
        return WaitFor(word, before + 1);
    }
    QByteArray Errors() { return m_child.readAllStandardError(); }
    void Kill()
    {
        if (m_child.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_child.processId()), SIGKILL);
        m_child.waitForFinished(testutil::kEventWaitMs);
    }

private:
    QProcess m_child;
    ChildLines m_lines;
};
