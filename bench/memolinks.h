#pragma once

// The links the generated project lacks for the lists of memos by code:
// memos linked to codes, and code sets. Made in the benchmark's own copy.

#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QtEndian>

namespace benchmemos {

struct Made {
    qint32 linkedMemos = 0;
    qint32 codeSets = 0;
    qint32 members = 0;
};

/// Every fourth memo linked to two codes spread over the code system, and
/// a code set of each of the first `sets` codes with subcodes (the code
/// and its children), in one transaction. False when a write failed.
inline bool LinkMemosAndMakeCodeSets(CKorDoc& doc, int sets, Made& made)
{
    TopicDatabase& db = StoreAccess::Writable(doc);
    const ProjectQueries& queries = doc.GetQueries();
    const QList<qint32> codes = queries.Keys(ObjectKind::Codes);
    const QList<qint32> memos = queries.Keys(ObjectKind::Memos);
    if (codes.isEmpty())
        return false;
    CKorDoc::Transaction transaction(doc);
    if (!transaction.IsActive())
        return false;
    for (qsizetype i = 0; i < memos.size(); i += 4) {
        QByteArray ids(8, '\0');
        qToLittleEndian<qint32>(codes.at(i % codes.size()), ids.data());
        qToLittleEndian<qint32>(codes.at((i * 7 + 3) % codes.size()), ids.data() + 4);
        RowBuffer row;
        if (!db.ReadRow(ObjectKind::Memos, memos.at(i), row, false) ||
            !rowfields::SetBlob(row, MemoField::Codewords, ids) || !row.Commit(RowBuffer::WithBlobs))
            return false;
        ++made.linkedMemos;
    }
    for (const qint32 code : codes) {
        if (made.codeSets == sets)
            break;
        QList<qint32> children;
        queries.GetChildCodes(code, children);
        if (children.isEmpty())
            continue;
        if (!doc.NewCodeSetFromSubcodes(code))
            return false;
        ++made.codeSets;
        made.members += qint32(children.size()) + 1;
    }
    return transaction.Commit();
}

}  // namespace benchmemos
