// The document's activation operations, each handed to its Activation
// part, and what follows a change of activation, which the document does.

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

qint32 CKorDoc::GetActivatedCount(qint32 kind) const { return d->m_activation.Count(kind); }
bool CKorDoc::ToggleDocumentActivation(qint32 document) { return d->m_activation.ToggleDocument(document); }
bool CKorDoc::ToggleCodeActivation(qint32 code) { return d->m_activation.ToggleCode(code); }
void CKorDoc::ToggleAllDocuments() { d->m_activation.ToggleAllDocuments(); }
void CKorDoc::ToggleAllCodes() { d->m_activation.ToggleAllCodes(); }
bool CKorDoc::ActivateDocument(qint32 document, bool on, ActivationOptions options)
{
    return d->m_activation.ActivateDocument(document, on, options);
}
bool CKorDoc::ActivateSetMember(qint32 member, bool on, ActivationOptions options)
{
    return d->m_activation.ActivateSetMember(member, on, options);
}
bool CKorDoc::SetCodeActivation(qint32 code, bool on, ActivationOptions options)
{
    return d->m_activation.SetCodeActivation(code, on, options);
}
bool CKorDoc::ActivateTopCodes(bool on, ActivationOptions options)
{
    return d->m_activation.ActivateTopCodes(on, options);
}
bool CKorDoc::ActivateCodeSetMember(qint32 member, bool on, ActivationOptions options)
{
    return d->m_activation.ActivateCodeSetMember(member, on, options);
}
bool CKorDoc::InvertDocumentActivation() { return d->m_activation.InvertDocuments(); }
bool CKorDoc::InvertCodeActivation() { return d->m_activation.InvertCodes(); }
bool CKorDoc::ActivateDocumentsByColor(bool on, ActivationOptions options)
{
    return d->m_activation.ActivateDocumentsByColor(on, options);
}
bool CKorDoc::ActivateGroupDocuments(qint32 group, bool on) { return d->m_activation.ActivateGroupDocuments(group, on); }
bool CKorDoc::ActivateSetDocuments(qint32 set, bool on) { return d->m_activation.ActivateSetDocuments(set, on); }
bool CKorDoc::ActivateAllSetMembers(bool on) { return d->m_activation.ActivateAllSetMembers(on); }
bool CKorDoc::ActivateAllCodeSetMembers(bool on) { return d->m_activation.ActivateCodeSet(0, on); }
bool CKorDoc::ActivateCodeSet(qint32 codeSet, bool on) { return d->m_activation.ActivateCodeSet(codeSet, on); }
bool CKorDoc::ActivateByVariables(const QList<ActivationCondition>& conditions, bool codes)
{
    return d->m_activation.ActivateByVariables(conditions, codes);
}
void CKorDoc::DeactivateAll(DeactivationOptions options) { d->m_activation.DeactivateAll(options); }
void CKorDoc::DeactivateAllCodes() { d->m_activation.DeactivateAllCodes(); }
bool CKorDoc::IsCodeActivated(qint32 code) const { return d->m_activation.IsCodeActivated(code); }
bool CKorDoc::IsCodeOrAncestorActivated(qint32 code) const { return d->m_activation.IsCodeOrAncestorActivated(code); }
bool CKorDoc::SetItemActivation(ObjectKind::Kind itemType, qint32 id, bool on, ActivationOptions options)
{
    return d->m_activation.SetItemActivation(itemType, id, on, options);
}
void CKorDoc::SetRetrievalCounters(qint32 activatedCodes, qint32 segments)
{
    d->m_activation.SetRetrievalCounters(activatedCodes, segments);
}
