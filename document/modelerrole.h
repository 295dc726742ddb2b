#pragma once

#include <QList>
#include <QStringList>

class ProjectQueries;
struct StoredModel;

/// @short What the model editor and its canvas ask of the open project: its
/// stored models and the objects a model shows.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class ModelerRole {
public:
    /// The questions over the project's rows; windows write through the
    /// operations below and the others of the document.
    virtual const ProjectQueries& GetQueries() const = 0;
    /// The model editor's models in the project file; each fails without
    /// an open project. Appends the id and name of every model, by id.
    [[nodiscard]] virtual bool ListModels(QList<qint32>& ids, QStringList& names) const = 0;
    /// Fills the record whose ID is set; ID 0 reads nothing and succeeds.
    [[nodiscard]] virtual bool ReadModel(StoredModel& model) const = 0;
    /// Stores the record, new or changed, in one transaction; a new one
    /// (ID 0) takes the next id. A refused write keeps the ID given.
    [[nodiscard]] virtual bool WriteModel(StoredModel& model) = 0;
    /// False, nothing written, for a model not stored.
    [[nodiscard]] virtual bool RenameModel(qint32 id, const QString& name) = 0;
    [[nodiscard]] virtual bool DeleteModel(qint32 id) = 0;
    /// Whether a document, set member, code, code-set member or coding is
    /// activated; false for other kinds and missing rows.
    virtual bool IsActivated(qint32 kind, qint32 id) const = 0;
    /// The code ids a memo is linked to; empty for an absent memo.
    virtual QList<qint32> GetMemoCodes(qint32 memo) = 0;

protected:
    ~ModelerRole() = default;
};
