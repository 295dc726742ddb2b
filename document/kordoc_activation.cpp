// The document's Activation part, and what follows a change of activation,
// which the document does.

#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "store/storeids.h"

void ActivationFollowUp::RerunRetrieval()
{
    doc->RunRetrieval(doc->GetRetrievalSettings(), RetrievalRun::Announce);
}

void ActivationFollowUp::UpdateCodeFrequencies()
{
    doc->UpdateCodeFrequencies(0);
}

void ActivationFollowUp::ClearSegmentCodings()
{
    doc->ClearSegmentCodings();
}

Activation& CKorDoc::GetActivation() { return d->m_activation; }
const Activation& CKorDoc::GetActivation() const { return d->m_activation; }
