/*
 * Keeps pending writes as flat bytes: one store of fixed-size entries, one of the packed fields of
 * row writes, and a list of setup writes that entries point into. A reader walks them with a
 * cursor, calling ValuesOf and then Advance for each entry, because a row's byte position follows
 * from the rows before it. A level is just the three sizes at its beginning, so rolling back cuts
 * the stores to them.
 */
#include "store/heldwrites.h"

#include "store/fieldvalue.h"

#include <cstring>

HeldWrites::Entry HeldWrites::At(qsizetype index) const
{
    Entry entry;
    // Copied out, so nothing depends on how the store aligns an Entry.
    std::memcpy(&entry, m_entries.constData() + index * qsizetype(sizeof(Entry)), sizeof entry);
    return entry;
}

bool HeldWrites::ValuesOf(const Entry& entry, const Cursor& at, QVariantList& values) const
{
    values.clear();
    const char* bytes = m_bytes.constData() + at.byte;
    for (const FieldDescriptor& field : m_shapes.at(entry.shape).fields) {
        QVariant stored;
        if (!FieldView(field, bytes).ToColumnValue(stored))
            return false;
        values.append(stored);
        // Packed by AddRow: the next field follows directly, whatever its Offset in a full row.
        bytes += field.Size;
    }
    values.append(entry.key);
    return true;
}

void HeldWrites::Advance(const Entry& entry, Cursor& at) const
{
    ++at.entry;
    if (entry.shape >= 0)
        at.byte += m_shapes.at(entry.shape).bytes;
}

qint32 HeldWrites::ShapeIndex(const QString& sql, const QList<FieldDescriptor>& fields)
{
    for (qsizetype i = 0; i < m_shapes.size(); ++i) {
        // The text alone decides, so one statement must come with the same fields each time.
        if (m_shapes.at(i).sql == sql)
            return qint32(i);
    }
    Shape shape{sql, fields};
    for (const FieldDescriptor& field : fields)
        shape.bytes += field.Size;
    m_shapes.append(shape);
    return qint32(m_shapes.size() - 1);
}

void HeldWrites::AddEntry(Entry entry)
{
    m_entries.append(reinterpret_cast<const char*>(&entry), sizeof entry);
}

void HeldWrites::AddRow(qint32 shape, qint32 key, const char* row)
{
    AddEntry({shape, key});
    for (const FieldDescriptor& field : m_shapes.at(shape).fields)
        m_bytes.append(row + field.Offset, field.Size);
}

void HeldWrites::AddSetupWrite(const QString& key, std::optional<QString> value)
{
    AddEntry({-1, qint32(m_setups.size())});
    m_setups.push_back({key, std::move(value)});
}

std::optional<std::optional<QString>> HeldWrites::SetupValue(const QString& key) const
{
    // Newest first, since the last write to a key wins.
    for (auto setup = m_setups.crbegin(); setup != m_setups.crend(); ++setup) {
        if (setup->key.compare(key, Qt::CaseInsensitive) == 0)
            return setup->value;
    }
    return std::nullopt;
}

void HeldWrites::BeginLevel()
{
    m_levels.push_back({m_entries.size(), m_bytes.size(), m_setups.size()});
}

bool HeldWrites::CommitLevel()
{
    if (m_levels.empty())
        return false;
    m_levels.pop_back();
    return true;
}

bool HeldWrites::RollbackLevel()
{
    if (m_levels.empty())
        return false;
    const Level level = m_levels.back();
    m_levels.pop_back();
    // Shapes stay, so indexes given out inside the level still hold.
    m_entries.truncate(level.entries);
    m_bytes.truncate(level.bytes);
    m_setups.resize(level.setups);
    return true;
}

void HeldWrites::Clear()
{
    // Indexes from ShapeIndex are void from here on.
    m_shapes.clear();
    m_entries.clear();
    m_bytes.clear();
    std::vector<SetupWrite>().swap(m_setups);
    m_levels.clear();
}
