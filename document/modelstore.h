#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TopicDatabase;
struct StoredModel;

/// @short The models of the model editor kept in the project file: listed,
/// read, written, renamed and deleted, each row whole.
///
/// A write is one transaction of the data engine; a new model (ID 0) gets
/// the next free id. Without an open project every operation fails.
/// Owned by the project document, which hands it its store.
class ModelStore {
public:
    explicit ModelStore(TopicDatabase& db);

    /// Appends the id and name of every stored model, by id.
    bool List(QList<qint32>& ids, QStringList& names) const;
    /// Fills the record whose ID is set; ID 0 reads nothing and succeeds.
    bool Read(StoredModel& model) const;
    /// Stores the record, new or changed; a new one takes its id. A refused
    /// write leaves the ID as it was and nothing stored.
    bool Write(StoredModel& model);
    /// Gives a stored model a new name, its image and the rest kept; false
    /// (nothing written) for a model not stored.
    bool Rename(qint32 id, const QString& name);
    bool Delete(qint32 id);

private:
    TopicDatabase& m_db;
};
