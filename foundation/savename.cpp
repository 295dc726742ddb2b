#include "foundation/savename.h"

#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool MayWriteCompletedName(const QString& chosen, const QString& completed)
{
    return completed == chosen || MayReplaceFile(completed);
}

bool MayReplaceFile(const QString& path)
{
    const QFileInfo target(path);
    if (!target.exists() && !target.isSymLink())
        return true;
    return AskYesNo(LoadString(FoundationText::ReplaceExistingFile).arg(target.fileName()));
}

namespace {

const QString kOwnFilesSection = QStringLiteral("WrittenViews");

/// The profile's key of a file: its path may hold what a key cannot.
QString OwnFileKey(const QString& path)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex());
}

/// What tells whether anybody changed a file: its size, its last change
/// and its inode (a program that saves a new file in its place changes it).
QString Signature(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return QStringLiteral("%1 %2.%3 %4")
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec))
        .arg(quint64(info.st_ino));
}

bool IsFreeOrOwn(const QString& path)
{
    // Nothing there, or nothing this process may look at: the writer meets
    // whatever stands in its way and tells why.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return true;
    const QString signature = Signature(path);
    return !signature.isEmpty()
           && PrivateProfile(g_program.ProfilePath).GetString(kOwnFilesSection, OwnFileKey(path)) == signature;
}

}  // namespace

QString OwnFileName(const QString& folder, const QString& name)
{
    const QString first = QDir(folder).filePath(name);
    QString candidate = first;
    // The folder's files cannot take every number: a free one comes.
    for (int counter = 1; !IsFreeOrOwn(candidate);)
        candidate = MakeNumberedName(first, counter);
    return candidate;
}

void RememberOwnFile(const QString& path)
{
    const QString signature = Signature(path);
    if (signature.isEmpty() || g_program.ProfilePath.isEmpty())
        return;
    if (!PrivateProfile(g_program.ProfilePath).WriteString(kOwnFilesSection, OwnFileKey(path), signature))
        qCWarning(lcRefusedWrites) << "the view's file was not remembered in" << g_program.ProfilePath;
}
