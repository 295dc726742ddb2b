// The list of code paths that activates codes: read whole first, so a file
// that cannot be read changes nothing.

#include "document/kordoc.h"

#include "document/kordoc_p.h"
#include "platform/codepage/codepage.h"
#include "store/storeids.h"

#include <QFile>

bool CKorDoc::ActivateCodesFromList(const QString& path, ListActivation* outcome)
{
    if (path.isEmpty() || !d->m_engine)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    QString text = codepage::DecodeTextFile(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    ListActivation read;
    d->m_activation.DeactivateAllCodes();
    QList<qint32> activated;
    // The last line counts too: a list written without a final line end
    // would otherwise lose its last code.
    for (const QString& line : text.split(u'\n')) {
        const QString codePath = line.trimmed();
        if (codePath.isEmpty())
            continue;
        ++read.lines;
        // A path that reaches sibling codes of one name cannot tell which
        // is meant: neither is activated, and the line is named.
        const QList<qint32> codes = d->m_queries.CodesOfPath(codePath);
        if (codes.size() > 1)
            read.several.append(codePath);
        else if (codes.isEmpty())
            read.unknown.append(codePath);
        else if (d->m_activation.Write(ObjectKind::Codes, codes.constFirst(), true))
            activated.append(codes.constFirst());
    }
    NotifyListChanged(ObjectKind::Codes, activated);
    RunRetrieval(d->m_options, RetrievalRun::Announce);
    UpdateCodeFrequencies(0);
    if (outcome)
        *outcome = std::move(read);
    return true;
}
