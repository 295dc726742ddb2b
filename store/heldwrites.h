#pragma once

#include "store/fielddescriptor.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

/// @short Writes to the project file kept in memory, in their order, to be
/// written later in one transaction.
///
/// Holds row writes (an UPDATE of some fields of a record by its key) and
/// setup writes (a key set to a value, or removed), with the levels of the
/// transactions they were made in: a level rolled back drops what was kept
/// in it. A row write keeps only the bytes of its fields, since a repair of
/// a large project keeps hundreds of thousands of them.
class HeldWrites {
public:
    /// One kept write.
    struct Entry {
        qint32 shape = -1;  ///< the row write's statement and fields; -1 for a setup write
        qint32 key = 0;     ///< the record's key
        size_t at = 0;      ///< where its field bytes start, or its setup write
    };
    /// The statement of row writes and the fields it writes, in its order
    /// (the key follows them).
    struct Shape {
        QString sql;
        QList<FieldDescriptor> fields;
    };
    struct SetupWrite {
        QString key;
        std::optional<QString> value;  ///< none: the key is removed
    };

    bool IsEmpty() const { return m_entries.empty(); }
    qsizetype Count() const { return qsizetype(m_entries.size()); }
    const Entry& At(qsizetype index) const { return m_entries[size_t(index)]; }
    const QString& TextOf(const Entry& entry) const { return m_shapes.at(entry.shape).sql; }
    const SetupWrite& SetupOf(const Entry& entry) const { return m_setups[entry.at]; }
    /// The row write's values in its statement's order, the key last, into
    /// a list that is reused; false when a value cannot be stored.
    bool ValuesOf(const Entry& entry, QVariantList& values) const;

    /// The index of a statement with its fields, kept once; a caller
    /// writing many rows with one statement asks once.
    qint32 ShapeIndex(const QString& sql, const QList<FieldDescriptor>& fields);
    /// Keeps the shape's fields of a row (its bytes, laid out as the
    /// fields' offsets say) for the record with the key.
    void AddRow(qint32 shape, qint32 key, const char* row);
    void AddSetupWrite(const QString& key, std::optional<QString> value);
    /// The value the last kept setup write gave the key (keys compare
    /// without case): outer empty when none was kept, inner empty when the
    /// key was removed.
    std::optional<std::optional<QString>> SetupValue(const QString& key) const;

    void BeginLevel();
    /// False without an open level.
    bool CommitLevel();
    /// Drops what the innermost level kept; false without an open level.
    bool RollbackLevel();

    void Clear();

private:
    struct Level {
        size_t entries;
        size_t bytes;
        size_t setups;
    };

    QList<Shape> m_shapes;
    std::vector<Entry> m_entries;
    std::vector<char> m_bytes;
    std::vector<SetupWrite> m_setups;
    std::vector<Level> m_levels;
};
