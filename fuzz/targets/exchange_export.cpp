// The code system exported into an existing exchange file, as the export
// command does when the user picks a file that is there: a file the export
// refuses stays byte for byte as it was, and the project never changes.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "exchange/teamexchange.h"

#include "store/storeids.h"
#include "store/topicdatabase.h"

int FuzzExchangeExport(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "exchange_export";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Codes.ktr"), data, size);
    if (path.isEmpty())
        return 0;
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    QList<qint32> codes;
    scratch.Doc().GetDatabase().GetAllKeys(ObjectKind::Codes, codes);
    QString error;
    const bool written =
        scratch.Exchange().ExportCodesToExchange(scratch.Doc(), path, ExchangeWrite::AddToFile, codes, error);
    fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the export"));
    if (!written)
        fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
