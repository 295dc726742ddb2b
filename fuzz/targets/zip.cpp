// A zip archive extracted beside a model file or into the externals folder:
// nothing is written outside the folder, no entry becomes a link, and the
// archive is only read.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "foundation/externalfiles.h"

#include <QDir>
#include <QDirIterator>

int FuzzZip(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "zip";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("Input.zip"), data, size);
    if (path.isEmpty())
        return 0;
    const QString folder = scratch.File(QStringLiteral("Extracted"));
    QDir().mkpath(folder);
    QStringList refused;
    ExtractZipArchive(path, folder, &refused);
    fuzzing::CheckUnchanged(kName, path, data, size);
    // Only the archive and the folder lie beside each other afterwards.
    const QStringList beside = QDir(scratch.File(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : beside)
        if (entry != QStringLiteral("Input.zip") && entry != QStringLiteral("Extracted"))
            fuzzing::Fail(kName, QStringLiteral("an entry was written outside the folder: %1").arg(entry));
    QDirIterator inside(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
    while (inside.hasNext()) {
        const QFileInfo entry(inside.next());
        if (entry.isSymLink())
            fuzzing::Fail(kName, QStringLiteral("an entry became a link: %1").arg(entry.filePath()));
    }
    return 0;
}
