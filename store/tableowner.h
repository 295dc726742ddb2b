#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QtGlobal>

struct ObjectRef;
class TopicTable;

/// @short What a topic table asks of the database that holds it: its
/// transactions and their journal, the other tables, and the deferred file
/// writes of long runs. The table knows its owner only through this, so the
/// database and its tables do not include each other.
class TableOwner {
public:
    /// A row change recorded for a rollback.
    enum class Change { Added, Changed, Removed, FieldAdded, FieldRemoved };

    virtual bool BeginTransaction() = 0;
    virtual bool CommitTransaction() = 0;
    virtual bool RollbackTransaction() = 0;
    virtual bool InTransaction() const = 0;

    /// The table of a topic, or null.
    virtual TopicTable* GetTable(qint32 topic) = 0;
    /// Records that rows of referringTopic refer to rows of topic.
    virtual bool AddReferringTopic(qint32 topic, qint32 referringTopic) = 0;
    /// Keeps dependants consistent before a row is deleted; see
    /// TopicDatabase::PrepareDelete.
    virtual bool PrepareDelete(qint32 topic, qint32 key, QList<ObjectRef>& changed,
                               const QSet<QPair<qint32, qint32>>* deleting) = 0;

    /// Records a change of the table's slot inside the open transaction;
    /// row is the slot's content before a change and replacement the row
    /// replacing it (the owner may keep only the bytes that differ), else
    /// both are null.
    virtual void Journal(Change change, TopicTable* table, qint32 slot, const char* row,
                         const char* replacement) = 0;
    /// A field added to the table's rows inside the open transaction.
    virtual void JournalFieldAdded(TopicTable* table, qint32 fieldId) = 0;
    /// The field at position is about to leave the table's rows inside the
    /// open transaction: the owner keeps its values for a rollback.
    virtual void JournalFieldRemoved(TopicTable* table, int position) = 0;

    /// While true, a field value set through the table is left to the
    /// owner, which writes it once before the outermost commit.
    virtual bool HoldsFieldWrites() const = 0;
    virtual void HoldFieldWrite(const TopicTable& table, qint32 key, qint32 fieldId) = 0;
    /// While true, a row removed from memory leaves the file through the
    /// owner, with the others of its batch, before the outermost commit.
    virtual bool BatchesRemovals() const = 0;
    virtual void HoldDelete(const TopicTable& table, qint32 key) = 0;

protected:
    TableOwner() = default;
    ~TableOwner() = default;
    TableOwner(const TableOwner&) = default;
    TableOwner& operator=(const TableOwner&) = default;
};

/// Begins a transaction of the owner (nothing without one) and rolls it
/// back on destruction unless committed.
class StoreTransaction {
public:
    explicit StoreTransaction(TableOwner* database)
        : m_database(database), m_active(!database || database->BeginTransaction())
    {
    }
    ~StoreTransaction() { Rollback(); }
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    bool IsActive() const { return m_active; }
    bool Commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        return !m_database || m_database->CommitTransaction();
    }
    void Rollback()
    {
        if (m_active && m_database)
            m_database->RollbackTransaction();
        m_active = false;
    }

private:
    TableOwner* m_database;
    bool m_active;
};
