/*
 * Takes a document as open while it has an engine.
 */
#include "app/projectopen.h"

#include "document/kordoc.h"

bool IsProjectOpen(const CKorDoc* document)
{
    return document && document->GetEngine();
}
