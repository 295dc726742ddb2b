#pragma once

// The sqlite3 shell: another program on SQLite's own library, none of this
// program's code, opening a file of the tests'.

#include "common/eventwait.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace testutil {

/// What the shell says to `arguments`: its exit code, a space, then what
/// it wrote to its output and its errors.
inline QByteArray AskTheSqliteShell(const QStringList& arguments)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), arguments);
    if (!shell.waitForFinished(kEventWaitMs)) {
        ADD_FAILURE() << "the shell did not end";
        return {};
    }
    return QByteArray::number(shell.exitCode()) + ' ' + shell.readAllStandardOutput() + shell.readAllStandardError();
}

/// What another program does with a file that has a table Items(ID):
/// reads it opened read-only, reads it opened for writing, writes it.
struct ShellCase {
    const char* name;
    QStringList arguments;  // the file goes in front of the last one
};
inline const ShellCase kShellCases[] = {
    {"reads read-only", {QStringLiteral("-readonly"), QStringLiteral("SELECT count(*) FROM Items;")}},
    {"reads", {QStringLiteral("SELECT count(*) FROM Items;")}},
    {"writes", {QStringLiteral("INSERT INTO Items(ID) VALUES(1000000);")}},
};

inline QByteArray AskTheSqliteShell(const ShellCase& c, const QString& file)
{
    QStringList arguments = c.arguments;
    arguments.insert(arguments.size() - 1, file);
    return AskTheSqliteShell(arguments);
}

/// Whether the shell was refused the file as locked.
inline bool RefusedAsLocked(const QByteArray& said)
{
    return !said.startsWith("0 ") && said.contains("database is locked");
}

}  // namespace testutil
