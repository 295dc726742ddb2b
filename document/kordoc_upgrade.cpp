// The document's one-time upgrade steps, each handed to its UpgradeSteps
// part.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

bool CKorDoc::MarkUpgradeStepsDone(ProjectDataEngine& engine) { return UpgradeSteps::MarkAllDone(engine); }
bool CKorDoc::ForgetUpgradeSteps(ProjectDataEngine& engine) { return UpgradeSteps::ForgetAll(engine); }
bool CKorDoc::WriteHeldRepairs() { return d->m_upgrade.WriteHeldNow(); }
bool CKorDoc::UpgradeRichText(bool force) { return d->m_upgrade.UpgradeRichText(force); }
bool CKorDoc::UpgradeMemoParagraphs() { return d->m_upgrade.UpgradeMemoParagraphs(); }
bool CKorDoc::UpgradeCodingsType() { return d->m_upgrade.UpgradeCodingsType(); }
bool CKorDoc::UpgradeCodingsParagraphs() { return d->m_upgrade.UpgradeCodingsParagraphs(); }
bool CKorDoc::UpgradeCodingsTxtGroup() { return d->m_upgrade.UpgradeCodingsTxtGroup(); }
bool CKorDoc::UpgradeMemosTxtGroup(bool force) { return d->m_upgrade.UpgradeMemosTxtGroup(force); }
bool CKorDoc::UpgradeCodesVariableID() { return d->m_upgrade.UpgradeCodesVariableID(); }
bool CKorDoc::UpgradeCodingsCoverage() { return d->m_upgrade.UpgradeCodingsCoverage(); }
bool CKorDoc::UpgradeCheckOptions() { return d->m_upgrade.UpgradeCheckOptions(); }
bool CKorDoc::CheckCodingStatistics() { return d->m_upgrade.CheckCodingStatistics(); }
bool CKorDoc::UpgradeMemoSource(bool force) { return d->m_upgrade.UpgradeMemoSource(force, GetProjectMemo()); }
bool CKorDoc::UpdateCodingCoverage(qint32 document, qint32 length)
{
    return d->m_upgrade.UpdateCodingCoverage(document, length);
}
