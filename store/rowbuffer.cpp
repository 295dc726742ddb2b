/*
 * Holds one table row as raw bytes, with its blobs in four lists of equal length, where slot n
 * means index n - 1. Attaching copies the row, zeroes its blob slots, then lets the table fill the
 * sparse values by key. Field values get addresses inside the copied bytes. Commit and WriteBack
 * pass the whole buffer to the table and release it on success; both need the writable table
 * pointer, which a const attach leaves null.
 */
#include "store/rowbuffer.h"

#include "store/compressedblob.h"
#include "store/fieldvalue.h"
#include "store/topictable.h"

#include <cstring>

void RowBuffer::Attach(TopicTable* table, const char* sourceRow)
{
    AttachTo(table, table, sourceRow);
}

void RowBuffer::Attach(const TopicTable* table, const char* sourceRow)
{
    AttachTo(table, nullptr, sourceRow);
}

// The source row must not lie in this buffer's own block, which resize may move before the copy.
void RowBuffer::AttachTo(const TopicTable* table, TopicTable* writable, const char* sourceRow)
{
    m_blobs.clear();
    m_references.clear();
    m_storedForms.clear();
    m_encoded.clear();
    m_table = table;
    m_writable = writable;
    const qsizetype size = table ? table->GetRowSize() : 0;
    // resize keeps the block when it is large enough.
    m_row.resize(table ? table->GetBufferSize() : 0);
    if (sourceRow) {
        // With a row size of 40 and a buffer size of 56, bytes 0 to 39 are copied and 40 to 55
        // become zero.
        std::memcpy(m_row.data(), sourceRow, size_t(size));
        // The sparse fields follow the row: 0 unless the table holds a value.
        std::memset(m_row.data() + size, 0, size_t(m_row.size() - size));
    } else {
        m_row.fill('\0');
    }
    // Blob numbers of another buffer mean nothing here.
    for (int position : table ? table->Fields().ScanList() : QList<int>()) {
        const FieldDescriptor* field = table->Fields().GetAt(position);
        if (field->Type == FieldType::Blob)
            std::memset(m_row.data() + field->Offset, 0, sizeof(qint32));
    }
    SyncKey();
    // Runs after SyncKey because the lookup needs the key. Without a table m_row is empty, so the
    // size test also keeps a null table from being used.
    if (sourceRow && m_row.size() > size)
        table->FillSparseValues(m_key, m_row.data());
}

void RowBuffer::SyncKey()
{
    // A row shorter than four bytes keeps key 0. The key is a copy: later changes to those bytes
    // show only after another call.
    m_key = 0;
    if (m_row.size() >= qsizetype(sizeof m_key))
        std::memcpy(&m_key, m_row.constData(), sizeof m_key);
}

bool RowBuffer::GetFieldValue(qint32 fieldId, FieldValue& value)
{
    return m_table && GetFieldValueByIndex(m_table->Fields().PositionOf(fieldId), value);
}

bool RowBuffer::GetFieldValueByIndex(int position, FieldValue& value)
{
    const FieldDescriptor* field = m_table ? m_table->Fields().GetAt(position) : nullptr;
    // A field at offset 36 of size 8 needs 44 bytes; a 40-byte row refuses it and leaves value
    // untouched.
    if (!field || m_row.size() < field->Offset + field->Size)
        return false;
    value = FieldValue(*field, m_row.data() + field->Offset, this);
    return true;
}

const FieldDescriptor* RowBuffer::FieldOf(qint32 fieldId) const
{
    const FieldDescriptor* field = m_table ? m_table->Fields().GetAt(m_table->Fields().PositionOf(fieldId)) : nullptr;
    return field && m_row.size() >= field->Offset + field->Size ? field : nullptr;
}

int RowBuffer::GetFieldCount() const
{
    return m_table ? m_table->Fields().Count() : 0;
}

bool RowBuffer::SetFieldText(qint32 fieldId, const QString& text)
{
    return m_writable && m_writable->SetFieldText(*this, fieldId, text);
}

bool RowBuffer::Commit(CommitOptions options)
{
    if (!m_writable || !m_writable->CommitRow(*this, options))
        return false;
    Release();
    return true;
}

bool RowBuffer::WriteBack()
{
    if (!m_writable || !m_writable->WriteRowBack(*this))
        return false;
    Release();
    return true;
}

void RowBuffer::Release()
{
    m_blobs.clear();
    m_references.clear();
    m_storedForms.clear();
    m_encoded.clear();
    // Assigning a new array gives the block up, whereas AttachTo's resize can reuse it.
    m_row = QByteArray();
    m_table = nullptr;
    m_writable = nullptr;
    m_key = 0;
}

QString RowBuffer::GetTableSource() const
{
    return m_table ? m_table->GetSource() : QString();
}

QString RowBuffer::GetKeyColumn() const
{
    const FieldDescriptor* key = m_table ? m_table->Fields().GetById(0) : nullptr;
    return key ? key->Source : QString();
}

QString RowBuffer::FormatTemplate(bool full) const
{
    QString text;
    if (!IsEmpty())
        m_table->AppendTemplate(text, m_row.constData(), full);
    return text;
}

QString RowBuffer::FormatAnnotation() const
{
    return IsEmpty() ? QString() : m_table->FormatAnnotation(m_row.constData());
}

const QByteArray* RowBuffer::BlobOfSlot(qint32 slot) const
{
    if (slot <= 0 || slot > m_blobs.size())
        return nullptr;
    // The flag falls before decoding, so a form that fails is tried once, not on each read.
    if (m_encoded.at(slot - 1)) {
        // A form that does not decode reads as empty; it is still written as it came.
        m_encoded[slot - 1] = false;
        DecompressBlob(m_storedForms.at(slot - 1).toByteArray(), m_blobs[slot - 1]);
    }
    return &m_blobs.at(slot - 1);
}

// A slot in range is overwritten in all four lists; any other value appends. With two blobs, slot
// 0 returns 3. The row itself is not touched, so the caller must put the returned number into its
// blob field.
qint32 RowBuffer::StoreBlob(qint32 slot, const QByteArray& bytes)
{
    if (slot > 0 && slot <= m_blobs.size()) {
        m_blobs[slot - 1] = bytes;
        m_references[slot - 1].clear();
        m_storedForms[slot - 1] = QVariant();
        m_encoded[slot - 1] = false;
        return slot;
    }
    m_blobs.append(bytes);
    m_references.append(QByteArray());
    m_storedForms.append(QVariant());
    m_encoded.append(false);
    return qint32(m_blobs.size());
}

// StoreBlob first empties the slot and its flag. An empty stored form therefore ends as an empty
// blob with nothing to decode.
qint32 RowBuffer::StoreEncodedBlob(qint32 slot, const QByteArray& stored)
{
    slot = StoreBlob(slot, {});
    if (!stored.isEmpty()) {
        m_storedForms[slot - 1] = QVariant(stored);
        m_encoded[slot - 1] = true;
    }
    return slot;
}

const QVariant* RowBuffer::StoredFormOfSlot(qint32 slot) const
{
    const bool has = slot > 0 && slot <= m_storedForms.size() && m_storedForms.at(slot - 1).isValid();
    return has ? &m_storedForms.at(slot - 1) : nullptr;
}

void RowBuffer::SetStoredFormOfSlot(qint32 slot, const QVariant& stored)
{
    // The decoded bytes stay as they are, so the caller must pass a form that matches them.
    if (slot > 0 && slot <= m_storedForms.size())
        m_storedForms[slot - 1] = stored;
}

const QByteArray* RowBuffer::ReferenceOfSlot(qint32 slot) const
{
    const bool has = slot > 0 && slot <= m_references.size() && !m_references.at(slot - 1).isEmpty();
    return has ? &m_references.at(slot - 1) : nullptr;
}

void RowBuffer::SetReferenceOfSlot(qint32 slot, const QByteArray& reference)
{
    if (slot > 0 && slot <= m_references.size())
        m_references[slot - 1] = reference;
}
