// A .xlsx workbook's parts behind a sound archive: the input is the parts,
// which are packed into a zip here, so that mutations reach the list of
// sheets, the shared texts, the styles and the sheet; in a mutated archive
// the parts' checksums refuse nearly every change to them. The archive then
// goes through the table imports as a .xlsx file does.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"
#include "fuzz/targets/tableimport.h"

#include <QFile>

#include <iterator>

#include <zip.h>

namespace {

/// The parts in the order the input holds them, split at NUL bytes, which
/// no part's XML contains. An empty part is left out of the archive.
constexpr const char* kPartNames[] = {
    "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml",
    "xl/worksheets/sheet1.xml",
};

}  // namespace

int FuzzWorkbookParts(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    fuzzing::Scratch packing;
    const QString path = packing.File(QStringLiteral("Packed.xlsx"));
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return 0;
    bool packed = true;
    for (qsizetype i = 0; i < qsizetype(std::size(kPartNames)) && i < parts.size(); ++i) {
        const QByteArray& part = parts.at(i);
        if (part.isEmpty())
            continue;
        // Stored, not deflated: packing is then no part of each run's time.
        zip_fileinfo info = {};
        packed = packed &&
                 zipOpenNewFileInZip64(zip, kPartNames[i], &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK &&
                 zipWriteInFileInZip(zip, part.constData(), unsigned(part.size())) == ZIP_OK &&
                 zipCloseFileInZip(zip) == ZIP_OK;
    }
    if (zipClose(zip, nullptr) != ZIP_OK || !packed)
        return 0;
    const QByteArray archive = fuzzing::BytesOf(path);
    return fuzzing::ImportOneTable("workbook_parts", QStringLiteral("Input.xlsx"),
                                   reinterpret_cast<const uint8_t*>(archive.constData()), size_t(archive.size()));
}
