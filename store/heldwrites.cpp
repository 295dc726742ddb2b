#include "store/heldwrites.h"

#include "store/fieldvalue.h"

bool HeldWrites::ValuesOf(const Entry& entry, QVariantList& values) const
{
    values.clear();
    const char* bytes = m_bytes.data() + entry.at;
    for (const FieldDescriptor& field : m_shapes.at(entry.shape).fields) {
        QVariant stored;
        if (!FieldView(field, bytes).ToColumnValue(stored))
            return false;
        values.append(stored);
        bytes += field.Size;
    }
    values.append(entry.key);
    return true;
}

qint32 HeldWrites::ShapeIndex(const QString& sql, const QList<FieldDescriptor>& fields)
{
    for (qsizetype i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes.at(i).sql == sql)
            return qint32(i);
    }
    m_shapes.append({sql, fields});
    return qint32(m_shapes.size() - 1);
}

void HeldWrites::AddRow(qint32 shape, qint32 key, const char* row)
{
    const size_t at = m_bytes.size();
    m_entries.push_back({shape, key, at});
    for (const FieldDescriptor& field : m_shapes.at(shape).fields)
        m_bytes.insert(m_bytes.end(), row + field.Offset, row + field.Offset + field.Size);
}

void HeldWrites::AddSetupWrite(const QString& key, std::optional<QString> value)
{
    m_entries.push_back({-1, 0, m_setups.size()});
    m_setups.push_back({key, std::move(value)});
}

std::optional<std::optional<QString>> HeldWrites::SetupValue(const QString& key) const
{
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
    m_entries.resize(level.entries);
    m_bytes.resize(level.bytes);
    m_setups.resize(level.setups);
    return true;
}

void HeldWrites::Clear()
{
    m_shapes.clear();
    std::vector<Entry>().swap(m_entries);
    std::vector<char>().swap(m_bytes);
    std::vector<SetupWrite>().swap(m_setups);
    m_levels.clear();
}
