#pragma once

#include "platform/dao/filehold.h"

#include <QString>

/// @short The file a new project file takes the place of, held from the
/// moment it is chosen until the new file is in its place.
///
/// A file that any program holds open, or reads, is refused before anything
/// is written, and while it is held no program takes it. The new file takes
/// its place whole, and what SQLite kept beside the old file (its log, index
/// and journal) goes with it, so that the new file never meets the old one's
/// log. A free name beside which another file left its log, index or
/// journal is refused: the new file would read them as its own, and they
/// are not this command's to remove; so is a name that is itself another
/// file's log, index or journal. A symbolic link stands for its target.
class ReplacedFile {
public:
    enum class Outcome {
        Free,        ///< no file there: the new one is made in place
        Held,        ///< a file there, held until ReplaceWith or the end
        InUse,       ///< a program holds the file: see InUseMessage
        Companions,  ///< no file, but another's companions: see Error
        LogName,     ///< the name is another file's log, index or journal: see Error
        Failed,      ///< see Error
    };

    Outcome Hold(const QString& path);
    /// The file to replace or make: the path given, or a link's target.
    QString Path() const { return m_path; }
    /// Whether a file is held (Hold said Held, and it was not replaced yet).
    bool Held() const { return m_held; }
    /// What the user is told of a file in use.
    QString InUseMessage() const;
    /// Why the file cannot be held or replaced, in the system's words; after
    /// Companions and LogName, the whole message for the user.
    QString Error() const { return m_error; }
    /// Puts `finished` at Path() in one step, the held file's companions
    /// gone; false with Error() set and `finished` removed, the held file
    /// then as it was.
    bool ReplaceWith(const QString& finished);

private:
    dao::FileHold m_hold;
    QString m_path;
    QString m_error;
    bool m_held = false;
};

/// What the user is told where a new project file is refused because
/// `companions` (dao::CompanionsOf), which another file left, lie beside
/// `path`.
QString CompanionsMessage(const QString& path, const QStringList& companions);

/// Makes `path` a name a new project file may take, as MakeUniqueFileName
/// does, passing by the names that another file's companions have too.
bool MakeFreeProjectName(QString& path);
