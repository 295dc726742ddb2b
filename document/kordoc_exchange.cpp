// The teamwork exchange: the imports run the exchange service with the
// windows held until they are committed.

#include "document/kordoc.h"

#include "document/kordoc_p.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "store/projectdataengine.h"

#include <QFileInfo>


void CKorDoc::SetExchangeService(ITeamExchangeService* service)
{
    d->m_exchange = service;
}

ITeamExchangeService* CKorDoc::GetExchangeService() const
{
    return d->m_exchange;
}

namespace {

constexpr int kExchangeImportNotWrittenText = 201004;   ///< "%1" the file, "%2" the reason

bool Report(bool done, const QString& error)
{
    if (!done && !error.isEmpty())
        ShowMessage(error, MessageKind::Error);
    return done;
}

}  // namespace

bool CKorDoc::ImportCodeSystemFromExchange(const QString& path)
{
    return d->ImportExchange([&](QString& error) { return d->m_exchange->ImportCodeSystemFromExchange(*this, path, error); },
                          path);
}

bool CKorDoc::ImportExchangeFile(const QString& path, qint32 scope, qint32 id, IExchangeImportHost& host,
                                 ExchangeChoices& choices)
{
    return d->ImportExchange(
        [&](QString& error) {
            return d->m_exchange->ImportExchangeFile(*this, path, scope, id, host, choices, error);
        },
        path);
}

bool CKorDocPrivate::ImportExchange(const std::function<bool(QString&)>& import, const QString& path)
{
    if (!m_exchange || !m_engine || path.isEmpty())
        return false;
    QString error;
    // Windows start afresh once the import is in the file and hear nothing
    // of one rolled back; new codes put their colours into the colour
    // filters, which follow a rollback too.
    CKorDoc::Transaction transaction(*q, CKorDoc::Transaction::Undo::RowsAndLists);
    const bool begun = transaction.IsActive();
    const bool imported = begun && import(error);
    if (imported && transaction.CommitAndRestartWindows(true))
        return true;
    transaction.Rollback();
    // The file refused to start or to take what was imported (a full
    // disk): the store says why.
    if (const QString stored = m_engine->LastError(); (!begun || imported) && !stored.isEmpty())
        error = LoadString(kExchangeImportNotWrittenText).arg(QFileInfo(path).fileName(), stored);
    return Report(false, error);
}
