#pragma once

// A stand-in for LibreOffice, first on the search path while it lives: it
// starts a child of its own (as LibreOffice's launcher starts the real
// program), then writes each output as LibreOffice names it once the test
// released that file or all of them, except for a source whose bytes hold
// "refuse", which it cannot load. Both processes note their ids; the
// settings of the profile it was given are kept.

#include "common/testutil.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace testutil {

class FakeOffice {
public:
    FakeOffice() : m_path(qgetenv("PATH"))
    {
        const QString script = m_dir.file(QStringLiteral("soffice"));
        EXPECT_TRUE(WriteFile(script, kScript));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (m_dir.path() + u':').toUtf8() + m_path);
    }
    ~FakeOffice() { qputenv("PATH", m_path); }
    FakeOffice(const FakeOffice&) = delete;
    FakeOffice& operator=(const FakeOffice&) = delete;

    /// Lets the waiting converter write its outputs and end.
    void Release() { EXPECT_TRUE(WriteFile(m_dir.file(QStringLiteral("go")), "go")); }
    /// Lets it write the output of its `n`th source (from 1) only.
    void ReleaseFile(int n) { EXPECT_TRUE(WriteFile(m_dir.file(QStringLiteral("go%1").arg(n)), "go")); }
    /// True once the launcher and its child both run.
    bool Started() const { return QFile::exists(m_dir.file(QStringLiteral("launcher.pid"))); }
    qint64 LauncherId() const { return IdIn(QStringLiteral("launcher.pid")); }
    qint64 ChildId() const { return IdIn(QStringLiteral("child.pid")); }
    /// The settings the profile it was given held as it started; empty
    /// when it had none.
    QByteArray ProfileSettings() const { return ReadFile(m_dir.file(QStringLiteral("profile.xcu"))); }

    /// Waits until the process has ended: gone, or a zombie no parent
    /// reaps. False when it still runs after a generous bound.
    static bool Ended(qint64 id)
    {
        for (int round = 0; round < 1000000; ++round) {
            if (HasEnded(id))
                return true;
            QThread::yieldCurrentThread();
        }
        return false;
    }
    /// True when the process has ended, at one look.
    static bool HasEnded(qint64 id)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && line.mid(close + 2, 1) == "Z";
    }

private:
    qint64 IdIn(const QString& name) const { return ReadFile(m_dir.file(name)).trimmed().toLongLong(); }

    static constexpr const char* kScript = R"(#!/bin/sh
here=$(dirname "$0")
out=.
format=rtf
while [ $# -gt 0 ]; do
    case "$1" in
        --outdir) out=$2; shift 2 ;;
        --convert-to) format=${2%%:*}; shift 2 ;;
        -env:UserInstallation=file://*) profile=${1#-env:UserInstallation=file://}; shift ;;
        -*) shift ;;
        *) break ;;
    esac
done
cp "$profile/user/registrymodifications.xcu" "$here/profile.xcu" 2>/dev/null
sleep 100000 &
echo $! > "$here/child.tmp" && mv "$here/child.tmp" "$here/child.pid"
echo $$ > "$here/launcher.tmp" && mv "$here/launcher.tmp" "$here/launcher.pid"
n=0
for source in "$@"; do
    n=$((n + 1))
    while [ ! -e "$here/go" ] && [ ! -e "$here/go$n" ]; do sleep 0.02; done
    name=$(basename "$source")
    name=${name%.*}
    if grep -q refuse "$source"; then
        echo "Error: source file could not be loaded"
        continue
    fi
    printf '{\\rtf1\\ansi converted %s\\par}' "$name" > "$out/$name.$format"
done
kill $!
)";

    TempDir m_dir;
    QByteArray m_path;
};

}  // namespace testutil
