// The document's transaction: the store's transaction, the registry's held
// broadcasts and the batch of new codings, opened and ended together.

#include "document/kordoc.h"

#include "document/codings.h"
#include "document/kordoc_p.h"

CKorDoc::Transaction::Transaction(CKorDoc& doc, Undo undo) : m_doc(doc)
{
    CKorDocPrivate& d = *doc.d;
    m_active = d.m_db.BeginTransaction();
    if (!m_active)
        return;
    // Counters counted up again and again reach the file once, at the end.
    d.m_db.HoldFieldWrites();
    if (d.m_transaction)
        return;
    d.m_transaction = this;
    m_outermost = true;
    if (undo == Undo::RowsAndLists)
        m_lists = std::make_unique<ProgramLists>(d.m_lists);
    d.m_registry.Hold();
    d.m_codings->BeginBatch();
}

CKorDoc::Transaction::~Transaction()
{
    Rollback();
}

bool CKorDoc::Transaction::Commit()
{
    if (!m_active)
        return false;
    m_active = false;
    CKorDocPrivate& d = *m_doc.d;
    bool committed = false;
    if (m_outermost)
        d.m_codings->WriteHeldCounts();
    if (d.m_codings->BatchFailed())
        d.m_db.RollbackTransaction();
    else
        committed = d.m_db.CommitTransaction();  // a failed commit rolled back already
    if (m_outermost)
        EndOutermost(committed);
    return committed;
}

bool CKorDoc::Transaction::CommitAndRestartWindows(bool resetFont)
{
    if (Transaction* outermost = m_doc.d->m_transaction; outermost && m_active) {
        outermost->m_restart = true;
        outermost->m_resetFont = outermost->m_resetFont || resetFont;
    }
    return Commit();
}

void CKorDoc::Transaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_doc.d->m_db.RollbackTransaction();
    if (m_outermost)
        EndOutermost(false);
}

void CKorDoc::Transaction::EndOutermost(bool committed)
{
    CKorDocPrivate& d = *m_doc.d;
    d.m_transaction = nullptr;
    const QSet<std::pair<qint32, qint32>> newCodings = d.m_codings->HeldObjects();
    const QList<ObjectListRegistry::Notice> notices = d.m_registry.Release();
    if (!committed) {
        d.m_codings->EndBatch(false);
        if (m_lists) {
            // Counts kept only in memory follow the rows back.
            d.m_lists = *m_lists;
            m_doc.UpdateCodeFrequencies(0);
        }
        return;
    }
    if (m_restart) {
        d.m_codings->EndBatch(false);
        m_doc.d->RestartWindows(m_resetFont);
        return;
    }
    // New codings are announced by the batch, after the rest.
    d.m_registry.Announce(notices, newCodings);
    d.m_codings->EndBatch(true);
}

void CKorDoc::CountNewCodingsAtCommit()
{
    if (!d->m_transaction)
        return;
    d->m_codings->CountAtCommit();
    // The file has each new coding and counter before anything reads it; a
    // refused one fails the commit.
    static_cast<void>(d->m_db.WriteRowsBehind());  // false: written in place
}

bool CKorDoc::InTransaction() const
{
    return d->m_transaction != nullptr;
}
