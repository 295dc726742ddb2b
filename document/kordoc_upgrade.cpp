// The document's UpgradeSteps part, and the one step that needs the
// project memo.

#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "document/memosandlinks.h"

UpgradeSteps& CKorDoc::GetUpgradeSteps() { return d->m_upgrade; }
bool CKorDoc::UpgradeMemoSource(bool force) { return d->m_upgrade.UpgradeMemoSource(force, d->m_memos->ProjectMemo()); }
