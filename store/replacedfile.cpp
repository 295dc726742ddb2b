#include "store/replacedfile.h"

#include "foundation/filehelpers.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

ReplacedFile::Outcome ReplacedFile::Hold(const QString& path)
{
    m_hold.Release();
    m_held = false;
    m_error.clear();
    m_path = dao::LinkedFile(path);
    // Another file's log name is no place for a project file, held or not.
    m_error = dao::LogNameRefusal(path);
    if (!m_error.isEmpty())
        return Outcome::LogName;
    switch (m_hold.TakeForReplacing(m_path)) {
    case dao::FileHold::Outcome::Taken: m_held = true; return Outcome::Held;
    case dao::FileHold::Outcome::NotFound:
        // What another file left beside a free name is not this file's to
        // take with it: the user decides where it goes.
        if (const QStringList left = dao::CompanionsOf(m_path); !left.isEmpty()) {
            m_error = CompanionsMessage(m_path, left);
            return Outcome::Companions;
        }
        return Outcome::Free;
    case dao::FileHold::Outcome::InUse: return Outcome::InUse;
    default: m_error = qt_error_string(m_hold.Error()); return Outcome::Failed;
    }
}

QString ReplacedFile::InUseMessage() const
{
    return dao::InUseText(m_path);
}

bool ReplacedFile::ReplaceWith(const QString& finished)
{
    m_error.clear();
    if (!m_held) {
        // Nothing held: the name was free, and a rename never replaces
        // what someone made there since, nor meets what was left beside it.
        const dao::Placing placed = dao::PlaceAtFreeName(finished, m_path);
        const int error = errno;
        switch (placed) {
        case dao::Placing::Placed: return true;
        case dao::Placing::NameTaken:
            m_error = LoadString(StoreText::FileExists).arg(QFileInfo(m_path).fileName());
            break;
        case dao::Placing::Companions: m_error = CompanionsMessage(m_path, dao::CompanionsOf(m_path)); break;
        case dao::Placing::LogName: m_error = dao::LogNameRefusal(m_path); break;
        case dao::Placing::Failed: m_error = qt_error_string(error); break;
        }
        QFile::remove(finished);
        return false;
    }
    if (!m_hold.ReplaceWith(finished)) {
        m_error = qt_error_string(m_hold.Error());
        QFile::remove(finished);
        return false;
    }
    m_held = false;
    return true;
}

QString CompanionsMessage(const QString& path, const QStringList& companions)
{
    QStringList names;
    for (const QString& companion : companions)
        names.append(QFileInfo(companion).fileName());
    // One pass: a "%2" in the file's name is no place for the names.
    return LoadString(StoreText::CompanionsLeft).arg(QFileInfo(path).fileName(), names.join(QStringLiteral(", ")));
}

bool MakeFreeProjectName(QString& path)
{
    return MakeUniqueFileName(path, [](const QString& name) { return !dao::NameIsFree(name); });
}
