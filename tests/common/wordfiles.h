#pragma once

// Small word-processor files for tests: zips of the parts a Word or
// OpenDocument file holds (stored, not packed, so that a marker text in
// them stays readable to a stand-in converter), and the head of an OLE
// compound file.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace testutil {

/// Writes a zip of the named parts; false when it could not be written.
inline bool WriteStoredZip(const QString& path, const QList<QPair<const char*, QByteArray>>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        const zip_fileinfo info = {};
        ok = ok && zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

/// A Word (.docx) file whose document part holds `text`.
inline bool WriteDocx(const QString& path, const QByteArray& text)
{
    return WriteStoredZip(path, {{"[Content_Types].xml", "<Types/>"},
                                 {"word/document.xml", "<w:document><w:t>" + text + "</w:t></w:document>"}});
}

/// An OpenDocument text (.odt) whose content part holds `text`.
inline bool WriteOdt(const QString& path, const QByteArray& text)
{
    return WriteStoredZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                 {"content.xml", "<office:text>" + text + "</office:text>"}});
}

/// The head of an OLE compound file, as Word 97-2003 writes, then `text`.
inline QByteArray CompoundFileBytes(const QByteArray& text)
{
    return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0') + text;
}

}  // namespace testutil
