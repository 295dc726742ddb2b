#pragma once

// What a SQLite program that was killed leaves beside its database once the
// user has deleted or moved the database itself: its log and the log's
// index, or a rollback journal of a transaction it had begun. A new file
// made at that name must never take them for its own.

#include "common/childreport.h"
#include "common/testutil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

namespace testutil {

enum class LeftBy {
    Log,      ///< a commit in the log, and the index beside it
    Journal,  ///< a transaction that spilled into the file, with its journal
};

/// A file's bytes as a digest, which a failed comparison shows in a line.
inline QString Digest(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex());
}

/// The companions that lie beside `path`, by name, with their bytes'
/// digests.
inline QMap<QString, QString> CompanionsBeside(const QString& path)
{
    QMap<QString, QString> left;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            left.insert(QFileInfo(companion).fileName(), Digest(companion));
    }
    return left;
}

/// Runs the sqlite3 shell on the database at `path` (made by the shell
/// where there is none) until it has written what `by` names, kills it,
/// and removes `path` as a user would. Returns what it left beside the name
/// (see CompanionsBeside).
inline QMap<QString, QString> LeaveWhatAKilledWriterLeaves(const QString& path, LeftBy by)
{
    // Rows enough that the journal's transaction cannot stay in the cache.
    const QByteArray rows = by == LeftBy::Log ? "200" : "2000";
    const QByteArray statements =
        (by == LeftBy::Log ? QByteArray("PRAGMA journal_mode=WAL;")
                           : QByteArray("PRAGMA journal_mode=DELETE;PRAGMA cache_size=10;BEGIN;")) +
        "CREATE TABLE LeftBehind(x);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + rows + ") "
        "INSERT INTO LeftBehind SELECT randomblob(1000) FROM n;"
        "SELECT 'HELD 1';\n";
    {
        TalkingChild shell;
        shell.Process().start(QStringLiteral("sqlite3"), {path});
        shell.Process().write(statements);
        EXPECT_TRUE(shell.WaitFor("HELD", 1)) << shell.Errors().toStdString();
        shell.Kill();
    }
    EXPECT_TRUE(QFile::remove(path));
    const QMap<QString, QString> left = CompanionsBeside(path);
    const QString name = QFileInfo(path).fileName();
    if (by == LeftBy::Log) {
        EXPECT_EQ(left.keys(), (QStringList{name + QStringLiteral("-shm"), name + QStringLiteral("-wal")}));
    } else {
        EXPECT_EQ(left.keys(), QStringList{name + QStringLiteral("-journal")});
    }
    for (const QString& name : left.keys())
        EXPECT_GT(QFileInfo(QFileInfo(path).dir().filePath(name)).size(), 0) << name.toStdString();
    return left;
}

}  // namespace testutil
