/*
 * Returns a reference to the store the document holds, no copy.
 */
#include "document/storeaccess.h"

#include "document/kordoc_p.h"

TopicDatabase& StoreAccess::Writable(CKorDoc& doc)
{
    return doc.d->m_db;
}
