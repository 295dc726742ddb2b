#pragma once

#include <QByteArray>
#include <QFlags>
#include <QVariant>
#include <QList>
#include <QString>

class FieldValue;
struct FieldDescriptor;
class TopicTable;

/// @short A private copy of one row of a topic table: the only way to read
/// or change a row. It is edited through the field values it hands out and
/// then committed (file first, memory on success), written back (memory
/// only) or released.
///
/// The buffer owns the blobs of its row. A blob slot in the row holds 0
/// when the blob is not loaded, else its number in the buffer's blob list;
/// slots never travel with a row into the table or another buffer.
class RowBuffer {
public:
    /// What a commit writes to the file besides the row's own fields.
    enum CommitOption {
        FieldsOnly = 0x0,         ///< neither blobs nor the user's variables
        WithBlobs = 0x1,          ///< the blobs loaded into the buffer (others keep their columns)
        WithUserVariables = 0x2,  ///< every field, the user's variables too (a new row's first commit always)
    };
    Q_DECLARE_FLAGS(CommitOptions, CommitOption)

    RowBuffer() = default;
    ~RowBuffer() { Release(); }
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    /// Clears all members, releasing what the buffer held.
    void Init() { Release(); }
    /// True unless both a table and a row are set.
    bool IsEmpty() const { return !m_table || m_row.isEmpty(); }
    qint32 GetKey() const { return m_key; }
    const TopicTable* GetTable() const { return m_table; }
    /// Read from a const table: commits, write-backs and writes through fail.
    bool IsReadOnly() const { return m_table && !m_writable; }

    /// Holds a copy of the source row of the table (zeros when none); the
    /// block is reused when it is large enough; the blobs it held are freed.
    void Attach(TopicTable* table, const char* sourceRow);
    /// Attach, read-only.
    void Attach(const TopicTable* table, const char* sourceRow);
    /// Takes the kept key from the row's first field.
    void SyncKey();

    bool GetFieldValue(qint32 fieldId, FieldValue& value);
    bool GetFieldValueByIndex(int position, FieldValue& value);
    /// The field the row has room for, without making a value of it (for
    /// the hot typed accessors of rowfields); null when it has none.
    const FieldDescriptor* FieldOf(qint32 fieldId) const;
    int GetFieldCount() const;
    /// Sets the field from text and writes it through (TopicTable::SetFieldText).
    bool SetFieldText(qint32 fieldId, const QString& text);

    /// Commits the row; on success the buffer is released.
    [[nodiscard]] bool Commit(CommitOptions options);
    /// Writes the row into the table only; on success the buffer is released.
    [[nodiscard]] bool WriteBack();
    void Release();

    /// The table's database table name and key column; empty without table.
    QString GetTableSource() const;
    QString GetKeyColumn() const;
    /// Short or full display text, at most 1023 units.
    QString FormatTemplate(bool full) const;
    QString FormatAnnotation() const;

    const char* RowData() const { return m_row.constData(); }
    qsizetype RowSize() const { return m_row.size(); }
    char* RowData() { return m_row.data(); }

    /// The blob of a slot value, or null when not loaded.
    const QByteArray* BlobOfSlot(qint32 slot) const;
    /// Stores a blob in the slot (a new one when 0), dropping any external
    /// reference of the slot; returns the slot value.
    qint32 StoreBlob(qint32 slot, const QByteArray& bytes);
    /// Stores a blob by its stored form alone: written as it is, decoded
    /// only when first read.
    qint32 StoreEncodedBlob(qint32 slot, const QByteArray& stored);
    /// The blob's stored form when it came made ahead (StoreBlob drops it),
    /// else null.
    const QVariant* StoredFormOfSlot(qint32 slot) const;
    void SetStoredFormOfSlot(qint32 slot, const QVariant& stored);
    /// The stored reference of a blob read from an external file, or null.
    const QByteArray* ReferenceOfSlot(qint32 slot) const;
    void SetReferenceOfSlot(qint32 slot, const QByteArray& reference);

private:
    void AttachTo(const TopicTable* table, TopicTable* writable, const char* sourceRow);

    const TopicTable* m_table = nullptr;
    TopicTable* m_writable = nullptr;  // m_table when the buffer may write
    QByteArray m_row;
    qint32 m_key = 0;
    mutable QList<QByteArray> m_blobs;  // a still encoded one is decoded on first read
    QList<QByteArray> m_references;  // per blob; empty when the blob is its own value
    QList<QVariant> m_storedForms;   // per blob; invalid when not made ahead
    mutable QList<bool> m_encoded;   // per blob; true while only its stored form is held
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RowBuffer::CommitOptions)
