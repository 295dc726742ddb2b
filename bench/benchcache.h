#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

/// The folder the benchmarks keep what they make on first use (projects,
/// recordings, PDFs): $KORVAN_BENCH_CACHE, else the user's cache folder +
/// "korvan10-bench". Made when missing.
inline QString BenchCacheFolder()
{
    QString cache = qEnvironmentVariable("KORVAN_BENCH_CACHE");
    if (cache.isEmpty())
        cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/korvan10-bench");
    QDir().mkpath(cache);
    return cache;
}
