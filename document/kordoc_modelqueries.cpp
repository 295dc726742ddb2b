// The project queries the model builders ask, answered by the document's
// read-only queries.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

void CKorDoc::CollectSubcodes(qint32 code, QList<qint32>& ids, bool onlyActivated, qint32 maxDepth) const
{
    d->m_queries.CollectSubcodes(code, ids, onlyActivated, maxDepth);
}

void CKorDoc::CollectCooccurringCodes(qint32 code, QList<qint32>& ids, qint32 minCount, qint32 minWeight,
                                      qint32 maxWeight) const
{
    d->m_queries.CollectCooccurringCodes(code, ids, minCount, minWeight, maxWeight);
}

void CKorDoc::CollectLinkedDocuments(qint32 document, QList<qint32>& ids) const
{
    d->m_queries.CollectLinkedDocuments(document, ids);
}
