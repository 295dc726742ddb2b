// The exchange imports: a whole exchange file into the project (every
// choice on) and a code system from an exchange file. A refused file
// changes nothing; the file is read from a private copy, never written.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "document/teamexchangeservice.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

namespace {

class AcceptingHost : public IExchangeImportHost {
public:
    // Pairs each exchange document with the project document of its name,
    // else with a candidate in turn, so that every document is imported.
    bool ChooseExchangeImport(const TopicDatabase& exchange, const TopicDatabase& project, const QString&,
                              const QList<qint32>& candidates, ExchangeChoices& choices) override
    {
        QList<qint32> documents;
        exchange.GetAllKeys(ObjectKind::Documents, documents);
        for (qsizetype i = 0; i < documents.size() && !candidates.isEmpty(); ++i) {
            qint32 pair = candidates[i % candidates.size()];
            const QString name = exchange.FormatRowDisplay(ObjectKind::Documents, documents[i], false);
            for (const qint32 candidate : candidates)
                if (project.FormatRowDisplay(ObjectKind::Documents, candidate, false) == name)
                    pair = candidate;
            choices.assignment.insert(documents[i], pair);
        }
        return true;
    }
    void OpenProtocol(const QString&) override {}
};

}  // namespace

int FuzzExchangeImport(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "exchange_import";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Input.kex"), data, size);
    if (path.isEmpty())
        return 0;
    fuzzing::ProjectSnapshot before = scratch.Snapshot();
    AcceptingHost host;
    ExchangeChoices choices;
    if (!scratch.Doc().ImportExchangeFile(path, 0, 0, host, choices))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the exchange import"));
    fuzzing::CheckUnchanged(kName, path, data, size);
    before = scratch.Snapshot();
    if (!scratch.Doc().ImportCodeSystemFromExchange(path))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the code system import"));
    fuzzing::CheckCodingsInside(kName, scratch.Doc());
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
