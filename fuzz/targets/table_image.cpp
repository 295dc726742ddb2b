// The byte image of a table document, as the document browser, the exports
// and the search read it from the project. A refused image leaves the table
// as it was; a read one is of the size it states, saves to an image in
// proportion to the bytes it came from, and reads back the same.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "foundation/tabledata.h"

#include <QtEndian>

namespace {

constexpr const char* kName = "table_image";

CTableData Sample()
{
    CTableData table;
    table.SetSize(2, 2);
    table.SetCell(0, 0, QStringLiteral("keep"));
    table.SetCell(1, 1, QStringLiteral("me"));
    table.SetColumnLabel(1, QStringLiteral("label"));
    return table;
}

QByteArray ImageOf(const CTableData& table)
{
    QByteArray bytes;
    if (!table.SaveToBytes(bytes))
        fuzzing::Fail(kName, QStringLiteral("a table that was read cannot be saved"));
    return bytes;
}

}  // namespace

int FuzzTableImage(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray sample = ImageOf(Sample());
    CTableData table = Sample();
    if (!table.LoadFromBytes(bytes)) {
        if (ImageOf(table) != sample)
            fuzzing::Fail(kName, QStringLiteral("a refused image changed the table"));
        return 0;
    }
    // The stated size, and an image no larger than the bytes describe: an
    // image that ends after its sizes holds a cell and a column per byte at
    // most, each of which takes 12 and 17 bytes once written whole.
    const qint64 rows = bytes.size() >= 12 ? qFromLittleEndian<qint32>(bytes.constData() + 4) : -1;
    const qint64 columns = bytes.size() >= 12 ? qFromLittleEndian<qint32>(bytes.constData() + 8) : -1;
    if (table.GetRowCount() != rows || table.GetColumnCount() != columns)
        fuzzing::Fail(kName, QStringLiteral("the image states %1 x %2 cells, the table has %3 x %4")
                                 .arg(QString::number(rows), QString::number(columns),
                                      QString::number(table.GetRowCount()), QString::number(table.GetColumnCount())));
    const QByteArray saved = ImageOf(table);
    if (saved.size() > 48 + 29 * qint64(bytes.size()))
        fuzzing::Fail(kName, QStringLiteral("%1 bytes made a table whose image takes %2")
                                 .arg(QString::number(bytes.size()), QString::number(saved.size())));
    CTableData again;
    if (!again.LoadFromBytes(saved) || ImageOf(again) != saved)
        fuzzing::Fail(kName, QStringLiteral("the saved image of a table read does not read back the same"));
    return 0;
}
