#pragma once

#include "store/fielddescriptor.h"
#include "store/rowstore.h"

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
/// in it. A row write keeps its key and the bytes of its fields, one after
/// another, since a repair of a large project keeps hundreds of thousands;
/// they are read back in their order.
class HeldWrites {
public:
    /// One kept write.
    struct Entry {
        qint32 shape;  ///< the row write's statement and fields; -1 for a setup write
        qint32 key;    ///< the record's key, or the setup write's index
    };
    /// The statement of row writes and the fields it writes, in its order
    /// (the key follows them).
    struct Shape {
        QString sql;
        QList<FieldDescriptor> fields;
        qint32 bytes = 0;  ///< of the fields together
    };
    struct SetupWrite {
        QString key;
        std::optional<QString> value;  ///< none: the key is removed
    };
    /// Where a reading of the kept writes is: the next one and its bytes.
    struct Cursor {
        qsizetype entry = 0;
        qsizetype byte = 0;
    };

    bool IsEmpty() const { return Count() == 0; }
    qsizetype Count() const { return m_entries.size() / qsizetype(sizeof(Entry)); }
    Entry At(qsizetype index) const;
    const QString& TextOf(const Entry& entry) const { return m_shapes.at(entry.shape).sql; }
    const SetupWrite& SetupOf(const Entry& entry) const { return m_setups[size_t(entry.key)]; }
    /// The row write at the cursor's bytes: its values in its statement's
    /// order, the key last, into a list that is reused; false when a value
    /// cannot be stored.
    bool ValuesOf(const Entry& entry, const Cursor& at, QVariantList& values) const;
    /// Moves the cursor past the entry.
    void Advance(const Entry& entry, Cursor& at) const;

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
        qsizetype entries;
        qsizetype bytes;
        size_t setups;
    };
    void AddEntry(Entry entry);

    QList<Shape> m_shapes;
    RowStore m_entries;  // Entry after Entry
    RowStore m_bytes;    // the fields of the row writes, in their order
    std::vector<SetupWrite> m_setups;
    std::vector<Level> m_levels;
};
