#include "store/replacedfile.h"

#include "foundation/stringstore.h"
#include "store/storeids.h"

#include <QFile>
#include <QFileInfo>

ReplacedFile::Outcome ReplacedFile::Hold(const QString& path)
{
    m_hold.Release();
    m_held = false;
    m_error.clear();
    m_path = dao::LinkedFile(path);
    switch (m_hold.TakeForReplacing(m_path)) {
    case dao::FileHold::Outcome::Taken: m_held = true; return Outcome::Held;
    case dao::FileHold::Outcome::NotFound: return Outcome::Free;
    case dao::FileHold::Outcome::InUse: return Outcome::InUse;
    default: m_error = qt_error_string(m_hold.Error()); return Outcome::Failed;
    }
}

QString ReplacedFile::InUseMessage() const
{
    return LoadString(StoreText::ProjectInUse).arg(QFileInfo(m_path).fileName());
}

bool ReplacedFile::ReplaceWith(const QString& finished)
{
    m_error.clear();
    if (!m_held) {
        // Nothing held: the name was free, and a rename never replaces
        // what someone made there since.
        if (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink() || !QFile::rename(finished, m_path)) {
            m_error = LoadString(StoreText::FileExists).arg(QFileInfo(m_path).fileName());
            QFile::remove(finished);
            return false;
        }
        return true;
    }
    if (!m_hold.ReplaceWith(finished)) {
        m_error = qt_error_string(m_hold.Error());
        QFile::remove(finished);
        return false;
    }
    m_held = false;
    return true;
}
