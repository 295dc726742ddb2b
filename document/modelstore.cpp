// The stored models of the model editor, read and written through the
// project's data engine.

#include "document/modelstore.h"

#include "store/storedmodel.h"
#include "store/topicdatabase.h"

ModelStore::ModelStore(TopicDatabase& db) : m_db(db)
{
}

bool ModelStore::List(QList<qint32>& ids, QStringList& names) const
{
    return m_db.ListModels(ids, names);
}

bool ModelStore::Read(StoredModel& model) const
{
    return m_db.ReadModel(model);
}

bool ModelStore::Write(StoredModel& model)
{
    return m_db.WriteModel(model);
}

bool ModelStore::Rename(qint32 id, const QString& name)
{
    // Reading ID 0 succeeds with nothing read: writing it would add a model.
    if (id == 0)
        return false;
    StoredModel model;
    model.ID = id;
    if (!m_db.ReadModel(model))
        return false;
    model.Name = name;
    return m_db.WriteModel(model);
}

bool ModelStore::Delete(qint32 id)
{
    return m_db.DeleteModel(id);
}
