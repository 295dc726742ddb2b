#include "foundation/savename.h"

#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kOwnFilesSection = QStringLiteral("WrittenFiles");

// The profile's key of a file's name: a digest, since a path may hold what
// a key may not ("=", a leading "[").
QString OwnFileKey(const QString& path)
{
    const QByteArray name = QFileInfo(path).absoluteFilePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex());
}

// What the file at `path` is now; empty for a link or no file. A file
// saved again over it, or edited in place, differs in one of these.
QString Signature(const QString& path)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return {};
    return QStringLiteral("%1 %2 %3 %4.%5")
        .arg(qulonglong(entry.st_dev))
        .arg(qulonglong(entry.st_ino))
        .arg(qlonglong(entry.st_size))
        .arg(qlonglong(entry.st_mtim.tv_sec))
        .arg(qlonglong(entry.st_mtim.tv_nsec));
}

bool NameTaken(const QString& path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

}  // namespace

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

void NoteOwnFile(const QString& path)
{
    const QString signature = Signature(path);
    if (g_program.ProfilePath.isEmpty() || signature.isEmpty())
        return;
    // Not kept, the next run takes the file for the user's and passes it
    // by: nothing is lost, so nothing is told.
    if (!PrivateProfile(g_program.ProfilePath).WriteString(kOwnFilesSection, OwnFileKey(path), signature))
        qCWarning(lcRefusedWrites) << "the written file" << path << "was not noted in" << g_program.ProfilePath;
}

bool IsOwnUnchangedFile(const QString& path)
{
    if (g_program.ProfilePath.isEmpty())
        return false;
    const QString signature = Signature(path);
    return !signature.isEmpty() &&
           PrivateProfile(g_program.ProfilePath).GetString(kOwnFilesSection, OwnFileKey(path)) == signature;
}

QString OwnOrFreeName(const QString& path)
{
    QString name = path;
    const bool found =
        MakeUniqueFileName(name, [](const QString& candidate) { return NameTaken(candidate) && !IsOwnUnchangedFile(candidate); });
    return found ? name : QString();
}
