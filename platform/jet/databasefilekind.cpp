/*
 * Tells database files apart by looking for magic strings in their first 32 bytes. A folder or a
 * failed read gives Unreadable; a head that matches no magic gives Other.
 */
#include "platform/jet/databasefilekind.h"

#include "platform/dao/heldfile.h"

#include <QByteArray>
#include <QFileInfo>

namespace {

// Both headers include their terminating NUL.
constexpr char kSqliteMagic[] = "SQLite format 3";
constexpr char kJetMagic[] = "Standard Jet DB";
constexpr char kAceMagic[] = "Standard ACE DB";
constexpr int kJetMagicOffset = 4;

bool HasAt(const QByteArray& head, int offset, const char* magic, int sizeWithNul)
{
    // The length test comes first because sliced() requires a range inside the data. The Jet magic
    // takes 16 bytes with its NUL, so at offset 4 the head must have at least 20.
    return head.size() >= offset + sizeWithNul
        && QByteArrayView(head).sliced(offset, sizeWithNul) == QByteArrayView(magic, sizeWithNul);
}

}  // namespace

DatabaseFileKind DetectDatabaseFile(const QString& path, QString* error)
{
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("%1 is a folder").arg(path);
        return DatabaseFileKind::Unreadable;
    }
    // The file may be the open project: read without a descriptor of our own.
    QByteArray head;
    QString reason;
    // 32 bytes cover the longest comparison, which ends at byte 20.
    if (!dao::ReadFileHead(path, 32, head, &reason)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, reason);
        return DatabaseFileKind::Unreadable;
    }
    if (HasAt(head, 0, kSqliteMagic, sizeof kSqliteMagic))
        return DatabaseFileKind::Sqlite;
    if (HasAt(head, kJetMagicOffset, kJetMagic, sizeof kJetMagic)
        || HasAt(head, kJetMagicOffset, kAceMagic, sizeof kAceMagic))
        return DatabaseFileKind::Jet;
    return DatabaseFileKind::Other;
}
