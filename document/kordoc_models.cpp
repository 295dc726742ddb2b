// The model editor's stored models: the part ModelStore keeps them.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

// Hands stored models to and from ModelStore, whose success or failure comes back unchanged;
// ReadModel and WriteModel both take the model by non-const reference, so either may alter it.
bool CKorDoc::ListModels(QList<qint32>& ids, QStringList& names) const
{
    return d->m_models.List(ids, names);
}

bool CKorDoc::ReadModel(StoredModel& model) const
{
    return d->m_models.Read(model);
}

bool CKorDoc::WriteModel(StoredModel& model)
{
    return d->m_models.Write(model);
}

bool CKorDoc::RenameModel(qint32 id, const QString& name)
{
    return d->m_models.Rename(id, name);
}

bool CKorDoc::DeleteModel(qint32 id)
{
    return d->m_models.Delete(id);
}
