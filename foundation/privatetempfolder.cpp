/*
 * Holds one QTemporaryDir for the whole run and hands out its path.
 */
#include "foundation/privatetempfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

QString PrivateTempFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    // A folder that could not be made is tried again on the next call.
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir())
        folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("korvan10-XXXXXX")));
    return folder->isValid() ? folder->path() : QString();
}
