/*
 * Holds the rows of one topic as fixed-width records in numbered slots, next to a sorted key index
 * and an index of child slots for each field that refers to a parent topic. Integer fields marked
 * sparse live outside the records, as their nonzero values by key. Changes go to the listening
 * engine first and to memory after it accepts them, and the owner journals them so that a rollback
 * can undo them slot by slot. Removed rows leave dead slots behind, which Compact squeezes out
 * outside transactions. The display templates at the end build texts from a row and the rows it
 * refers to.
 */
#include "store/topictable.h"

#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"
#include "store/dataengine.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/tableowner.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Reference chains (parent codes, dependants of dependants) are followed at
// most this deep, so that a cycle or a runaway chain in a damaged file ends.
constexpr int kMaxReferenceDepth = 256;

// Fields are packed without padding, so an integer may lie at any address; memcpy reads it
// regardless of alignment.
qint32 ReadInt(const char* p)
{
    qint32 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void WriteInt(char* p, qint32 value)
{
    std::memcpy(p, &value, sizeof value);
}

// Parent indexes: child slots of a parent key, ascending.
void AddChild(QHash<qint32, QList<qint32>>& index, qint32 parentKey, qint32 slot)
{
    // Creates the parent's list on first use. A slot above the last one is simply appended, which
    // keeps the list ascending for the binary searches.
    QList<qint32>& children = index[parentKey];
    if (children.isEmpty() || children.last() < slot) {
        children.append(slot);
        return;
    }
    // A slot brought back while its removal was put off is there still.
    const auto position = std::lower_bound(children.begin(), children.end(), slot);
    if (position == children.end() || *position != slot)
        children.insert(position, slot);
}

// A parent or slot that is not listed is left without complaint. The last child takes the parent's
// entry with it, so no empty lists pile up.
void RemoveChild(QHash<qint32, QList<qint32>>& index, qint32 parentKey, qint32 slot)
{
    auto children = index.find(parentKey);
    if (children == index.end())
        return;
    auto position = std::lower_bound(children->begin(), children->end(), slot);
    if (position != children->end() && *position == slot)
        children->erase(position);
    if (children->isEmpty())
        index.erase(children);
}

void AppendCut(QString& buffer, const QString& text)
{
    // With 10 units of room, a longer text contributes at most its first 10; with none left the
    // buffer stays as it is.
    const qsizetype room = TopicTable::kDisplayUnits - buffer.size();
    if (room > 0)
        buffer += CutToUnits(text, room);
}

}  // namespace

// ---------------------------------------------------------------------------
// FieldList

void FieldList::Rebuild()
{
    // Positions and offsets are cached here, so this must run after a field is put in or taken out
    // anywhere but at the end.
    m_positions.clear();
    m_scanList.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        m_positions.insert(m_fields.at(i).ID, i);
        // Types with the bit 2 or 4 set enter the scan list, which DuplicateRow walks to find the
        // blobs.
        if (m_fields.at(i).Type & 6)
            m_scanList.append(i);
    }
    RebuildBlobOffsets();
}

// ClearBlobSlots writes at these offsets in stored rows; a stale one would zero bytes of another
// field.
void FieldList::RebuildBlobOffsets()
{
    m_blobOffsets.clear();
    for (const FieldDescriptor& field : std::as_const(m_fields))
        if (field.Type == FieldType::Blob)
            m_blobOffsets.append(field.Offset);
}

// Extends the caches instead of rebuilding them, which suffices because a field at the end moves
// no other.
void FieldList::Append(const FieldDescriptor& field)
{
    m_fields.append(field);
    m_positions.insert(field.ID, int(m_fields.size() - 1));
    if (field.Type & 6)
        m_scanList.append(int(m_fields.size() - 1));
    if (field.Type == FieldType::Blob)
        m_blobOffsets.append(field.Offset);
    m_idHighWater = qMax(m_idHighWater, field.ID);
}

void FieldList::Insert(int position, const FieldDescriptor& field)
{
    m_fields.insert(position, field);
    // Fields behind the inserted one move up by its size: with 4 bytes inserted at offset 8, the
    // field that was at 8 goes to 12. The new field keeps the offset it came with, and Rebuild
    // must follow the shift to pick up the blob offsets.
    for (qsizetype i = position + 1; i < m_fields.size(); ++i)
        m_fields[i].Offset += field.Size;
    m_idHighWater = qMax(m_idHighWater, field.ID);
    Rebuild();
}

// Leaves the offsets of later fields alone; the caller closes the gap with ShiftOffsets. The id
// high-water mark stays, so the removed id is not handed out again.
bool FieldList::Remove(int position)
{
    if (position < 0 || position >= m_fields.size())
        return false;
    m_fields.removeAt(position);
    Rebuild();
    return true;
}

const FieldDescriptor* FieldList::GetAt(int position) const
{
    // The pointer leads into the list and does not outlast a change of it. An out-of-range
    // position, such as the negative one of an unknown id, gives null.
    return position >= 0 && position < m_fields.size() ? &m_fields.at(position) : nullptr;
}

const FieldDescriptor* FieldList::GetById(qint32 id) const
{
    return GetAt(PositionOf(id));
}

const FieldDescriptor* FieldList::FindByName(const QString& name) const
{
    for (const FieldDescriptor& field : m_fields) {
        if (field.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

QStringList FieldList::GetNames() const
{
    QStringList names;
    for (const FieldDescriptor& field : m_fields)
        names.append(field.Name);
    return names;
}

bool FieldList::SetProperty(qint32 id, const QString& text, int which)
{
    const int position = PositionOf(id);
    if (position < 0)
        return false;
    FieldDescriptor& field = m_fields[position];
    // 0 sets the name, 1 the default value and 2 the categorial flag, where any leading number but
    // 0 becomes 1.
    switch (which) {
    case 0: field.Name = CutToUnits(text, FieldDescriptor::kNameUnits); return true;
    case 1: field.DefaultValue = CutToUnits(text, FieldDescriptor::kDefaultUnits); return true;
    case 2: field.Categorial = ReadLeadingInt(text) != 0 ? 1 : 0; return true;
    default: return false;
    }
}

bool FieldList::SetState(qint32 id, qint32 state)
{
    const int position = PositionOf(id);
    if (position < 0)
        return false;
    m_fields[position].State = state;
    return true;
}

// Moves the fields from position on towards the row's start. After a removal, position names the
// follower: with 4 bytes gone at offset 12, the field at 16 comes to 12.
void FieldList::ShiftOffsets(int position, qint32 bytes)
{
    for (int i = position; i < m_fields.size(); ++i)
        m_fields[i].Offset -= bytes;
    RebuildBlobOffsets();
}

qint32 FieldList::NextUserFieldId() const
{
    // Starts from the greatest id ever seen, so ids of deleted fields stay retired. If user ids
    // begin at F, a greatest id of F + 3 yields F + 4, and a table with built-in fields below F
    // yields F.
    qint32 greatest = m_idHighWater;
    for (const FieldDescriptor& field : m_fields)
        greatest = qMax(greatest, field.ID);
    if (greatest >= FieldDescriptor::kFirstUserFieldId - 1 && greatest < std::numeric_limits<qint32>::max())
        return greatest + 1;
    return FieldDescriptor::kFirstUserFieldId;
}

// ---------------------------------------------------------------------------
// TopicTable: setup and fields

TopicTable::TopicTable(qint32 topicId, TableOwner* owner) : m_owner(owner), m_topicId(topicId)
{
}

TopicTable::~TopicTable() = default;

bool TopicTable::Fail(const QString& reason)
{
    // Returns false so that callers can record the reason and leave in one statement.
    m_lastError = reason;
    return false;
}

bool TopicTable::InTransaction() const
{
    return m_owner && m_owner->InTransaction();
}

// Owner, topic id and display templates survive a reset. The listener does not, so a caller that
// wants to load again must keep it beforehand.
void TopicTable::Reset()
{
    m_fields = FieldList();
    ClearRows();
    m_rowSize = 0;
    m_sparseBytes = 0;
    m_parentIndexes.clear();
    m_parentMap.clear();
    m_referringTopics.clear();
    m_valueFieldCount = 0;
    m_listener = nullptr;
    m_name.clear();
    m_source.clear();
    m_keyHighWater = 0;
    m_lastError.clear();
}

void TopicTable::ClearRows()
{
    m_rows.clear();
    m_slotCount = 0;
    m_liveCount = 0;
    m_deadSlots.clear();
    m_keyIndex.clear();
    m_keyIndexSorted = true;
    // The indexes themselves stay, emptied, because they belong to the fields, which ClearRows
    // keeps.
    for (auto& [field, index] : m_parentIndexes)
        index.clear();
    m_parentRemovals.clear();
    m_pendingNew.clear();
    m_sparseValues.clear();
}

bool TopicTable::AddField(const FieldDescriptor& descriptor)
{
    m_lastError.clear();
    if (!FieldDescriptor::IsKnownType(descriptor.Type))
        return Fail(QStringLiteral("Field \"%1\" of topic %2 has the unknown type %3.")
                        .arg(descriptor.Name, QString::number(m_topicId), QString::number(descriptor.Type)));
    if (m_fields.PositionOf(descriptor.ID) >= 0)
        return Fail(QStringLiteral("Topic %1 has a field %2 already.").arg(m_topicId).arg(descriptor.ID));
    FieldDescriptor field = descriptor;
    // Size and offset are worked out here, whatever the descriptor brought: the field goes to the
    // end of the row.
    field.Size = FieldDescriptor::SizeOfType(field.Type);
    field.Offset = m_rowSize;
    // A sparse field takes no room in stored rows. Its offset lies behind the row proper, where a
    // buffer holds it: with rows of 40 bytes and 8 sparse bytes so far, it gets offset 48.
    if (IsSparse(field)) {
        if (field.Type != FieldType::Integer || m_listener)
            return Fail(QStringLiteral("Field \"%1\" of topic %2 cannot be held sparsely.").arg(field.Name, QString::number(m_topicId)));
        field.Offset = m_rowSize + m_sparseBytes;
        m_fields.Append(field);
        m_sparseBytes += field.Size;
        return true;
    }
    // A stored field added now would widen the row and run into the offsets already given to the
    // sparse fields.
    if (m_sparseBytes > 0 && field.Size > 0)
        return Fail(QStringLiteral("Topic %1 takes no field after its sparse fields.").arg(m_topicId));
    const int position = m_fields.Count();
    m_fields.Append(field);
    const bool journaled = InTransaction();
    // Noted right after the field is in the list, before rows widen, so a rollback knows to take
    // it out again.
    if (journaled)
        m_owner->JournalFieldAdded(this, field.ID);
    if (field.Size == 0)
        return true;  // a memo lives in its column only

    QByteArray defaults;
    field.BuildDefaultBytes(defaults);
    // Each row is copied with the default behind it, so 3 slots of 12 bytes become 3 of 16 for a
    // 4-byte field. Dead slots are copied too, because slot numbers must keep their meaning for
    // the indexes and the journal.
    if (m_slotCount > 0) {
        const qint32 newSize = m_rowSize + field.Size;
        RowStore rows;
        rows.reserve(qsizetype(m_slotCount) * newSize);
        for (qint32 slot = 0; slot < m_slotCount; ++slot) {
            rows.append(SlotData(slot), m_rowSize);
            rows.append(defaults.constData(), defaults.size());
        }
        m_rows = std::move(rows);
    }
    m_rowSize += field.Size;

    // The index is built over the widened rows, so m_rowSize must be up to date by now. Telling
    // the parent topic about this one lets DeleteCascade find the dependants here.
    if (field.ParentTopicID != 0) {
        BuildParentIndex(field.ID);
        UpdateParentMap();
        if (m_owner)
            m_owner->AddReferringTopic(field.ParentTopicID, m_topicId);
    }
    if (field.HasState(FieldState::ValueTable)) {
        ++m_valueFieldCount;
        // With no live rows there is no value to write, so no transaction is needed.
        if (m_liveCount == 0)
            return true;
        // The new default goes into the value table for every object.
        StoreTransaction transaction(m_owner);
        // Stops at the first row that fails. The user variables are asked for explicitly, since an
        // ordinary commit of an existing row leaves them out.
        bool ok = transaction.IsActive();
        for (qint32 slot = 0; ok && slot < m_slotCount; ++slot) {
            if (m_deadSlots.at(slot))
                continue;
            RowBuffer buffer;
            buffer.Attach(this, SlotData(slot));
            ok = CommitRow(buffer, RowBuffer::WithUserVariables);
        }
        if (!ok || !transaction.Commit()) {
            // Undo the rows in the layout they were written in, then narrow.
            transaction.Rollback();
            if (!journaled)  // else the enclosing rollback narrows
                DropFieldInMemory(position);
            return Fail(QStringLiteral("The default of field \"%1\" could not be written.").arg(field.Name));
        }
    }
    return true;
}

void TopicTable::DropFieldInMemory(int position)
{
    // A copy, because the descriptor is still needed after Remove has taken it out of the list.
    const FieldDescriptor field = *m_fields.GetAt(position);
    if (IsSparse(field)) {
        for (auto& values : m_sparseValues)
            values.removeIf([&field](const std::pair<qint32, qint32>& value) { return value.first == field.ID; });
        m_fields.Remove(position);
        m_fields.ShiftOffsets(position, field.Size);
        m_sparseBytes -= field.Size;
        return;
    }
    // Copies what lies before and behind the field. For a 20-byte row with 4 bytes at offset 8,
    // that is 8 bytes and then another 20 - 8 - 4 = 8, giving rows of 16.
    if (field.Size > 0 && m_slotCount > 0) {
        const qint32 newSize = m_rowSize - field.Size;
        RowStore rows;
        rows.reserve(qsizetype(m_slotCount) * newSize);
        for (qint32 slot = 0; slot < m_slotCount; ++slot) {
            const char* row = SlotData(slot);
            rows.append(row, field.Offset);
            rows.append(row + field.Offset + field.Size, m_rowSize - field.Offset - field.Size);
        }
        m_rows = std::move(rows);
    }
    m_rowSize -= field.Size;
    m_fields.Remove(position);
    // After the removal, position is the follower's place, so the shift starts with the first
    // field that has to move.
    m_fields.ShiftOffsets(position, field.Size);
    if (field.HasState(FieldState::ValueTable))
        --m_valueFieldCount;
    // Rebuilding the map afterwards lets another field that refers to the same topic take over.
    m_parentIndexes.erase(field.ID);
    UpdateParentMap();
}

// The reverse of DropFieldInMemory: puts the saved column back between the bytes it was cut from,
// then restores descriptor, counts and parent index.
void TopicTable::RestoreFieldInMemory(const RemovedField& removed)
{
    const FieldDescriptor& field = removed.field;
    if (IsSparse(field)) {
        m_fields.Insert(removed.position, field);
        m_sparseBytes += field.Size;
        for (const auto& [key, value] : removed.sparse)
            m_sparseValues[key].append({field.ID, value});
        return;
    }
    if (field.Size > 0 && m_slotCount > 0) {
        QByteArray defaults;
        field.BuildDefaultBytes(defaults);
        // The saved column tells how many slots existed at the removal: 40 bytes of a 4-byte field
        // are 10 slots. Slots from 10 on came later and take the default.
        const qint32 saved = qint32(removed.column.size() / field.Size);
        const qint32 newSize = m_rowSize + field.Size;
        RowStore rows;
        rows.reserve(qsizetype(m_slotCount) * newSize);
        for (qint32 slot = 0; slot < m_slotCount; ++slot) {
            const char* row = SlotData(slot);
            rows.append(row, field.Offset);
            if (slot < saved)
                rows.append(removed.column.constData() + qsizetype(slot) * field.Size, field.Size);
            else
                rows.append(defaults.constData(), field.Size);
            rows.append(row + field.Offset, m_rowSize - field.Offset);
        }
        m_rows = std::move(rows);
    }
    m_rowSize += field.Size;
    // Insert moves the later fields up again, and must come before BuildParentIndex, which looks
    // up the field's offset by id.
    m_fields.Insert(removed.position, field);
    if (field.HasState(FieldState::ValueTable))
        ++m_valueFieldCount;
    if (field.ParentTopicID != 0)
        BuildParentIndex(field.ID);
    UpdateParentMap();
}

void TopicTable::UpdateParentMap()
{
    // When two fields refer to the same topic, the one added last wins.
    m_parentMap.clear();
    for (int i = 0; i < m_fields.Count(); ++i) {
        const FieldDescriptor* field = m_fields.GetAt(i);
        if (field->ParentTopicID != 0)
            m_parentMap.insert(field->ParentTopicID, field->ID);
    }
}

bool TopicTable::DeleteField(qint32 fieldId)
{
    m_lastError.clear();
    const int position = m_fields.PositionOf(fieldId);
    if (position < 0)
        return Fail(QStringLiteral("Topic %1 has no field %2.").arg(m_topicId).arg(fieldId));
    // The file goes first: when it refuses, the field and its values in memory are untouched.
    if (m_listener && !m_listener->DeleteField(*this, *m_fields.GetAt(position)))
        return Fail(QStringLiteral("The field could not be deleted from the project file."));
    // Inside a transaction the rollback brings the field back, and with it
    // the rows changed while it was there in their wider layout.
    if (InTransaction())
        m_owner->JournalFieldRemoved(this, position);
    DropFieldInMemory(position);
    return true;
}

bool TopicTable::ChangeFieldType(qint32 fieldId, qint32 type)
{
    m_lastError.clear();
    if (const FieldDescriptor* field = m_fields.GetById(fieldId); field && IsSparse(*field))
        return Fail(QStringLiteral("A sparse field keeps its type."));
    if (!m_listener || m_fields.PositionOf(fieldId) < 0)
        return Fail(QStringLiteral("Topic %1 has no field %2 to change.").arg(m_topicId).arg(fieldId));
    if (!FieldDescriptor::IsKnownType(type))
        return Fail(QStringLiteral("%1 is not a field type.").arg(type));
    // The reload gives up all slots, while the journal of an open transaction still refers to them
    // by number.
    if (InTransaction())
        return Fail(QStringLiteral("Fields cannot change inside a transaction."));
    // Reset clears m_listener, so the engine is kept here for the reload.
    DataEngine* listener = m_listener;
    if (!listener->SetFieldType(m_topicId, fieldId, type))
        return Fail(QStringLiteral("The field type could not be changed in the project file."));

    // The reload brings the new type, size and offsets; what the load
    // cannot know (who refers to this topic, which keys and field ids were
    // ever given) is carried over.
    const QList<qint32> referring = m_referringTopics;
    const qint32 keyHighWater = m_keyHighWater;
    const qint32 fieldIdHighWater = m_fields.GetIdHighWater();
    Reset();
    const bool loaded = listener->LoadTopic(*this);
    // Applied after the load, since Reset wiped them. The keys and field ids remembered here keep
    // numbers of deleted rows and fields from being given again.
    for (qint32 topic : referring)
        AddReferringTopic(topic);
    SetKeyHighWater(keyHighWater);
    m_fields.SetIdHighWater(fieldIdHighWater);
    return loaded || Fail(QStringLiteral("Topic %1 could not be loaded again.").arg(m_topicId));
}

bool TopicTable::SetFieldProperty(qint32 fieldId, const QString& input, int which, bool notify)
{
    if (m_fields.PositionOf(fieldId) < 0 || which < 0 || which > 2)
        return false;
    const QString text = CutToUnits(input, FieldDescriptor::kNameUnits);
    // The engine is asked before memory changes. With notify false the change stays in memory.
    if (notify && m_listener && !m_listener->SetFieldProperties(m_topicId, fieldId, text, which))
        return false;
    return m_fields.SetProperty(fieldId, text, which);
}

bool TopicTable::SetFieldState(qint32 fieldId, qint32 state)
{
    const FieldDescriptor* field = m_fields.GetById(fieldId);
    if (!field)
        return false;
    // Adds the difference between the new and the old flag: setting it gives 1 - 0 = 1, clearing
    // it 0 - 1 = -1, no change 0. It has to run before SetState overwrites the old state.
    m_valueFieldCount += ((state & FieldState::ValueTable) ? 1 : 0) - (field->HasState(FieldState::ValueTable) ? 1 : 0);
    return m_fields.SetState(fieldId, state);
}

// ---------------------------------------------------------------------------
// Row store and indexes

qint32 TopicTable::SlotKey(qint32 slot) const
{
    // The key is the first 4 bytes of each row; a table whose rows are too short for one reports
    // 0.
    return m_rowSize >= 4 ? ReadInt(SlotData(slot)) : 0;
}

// Removed entries stay in the index with slot -1 until the next clean-up, so the search walks past
// them. If row 7 was deleted and added again, the entries may be {7, -1} and {7, 12}, and 12 is
// returned.
qint32 TopicTable::FindSlot(qint32 key) const
{
    SortKeyIndex();
    auto it = std::lower_bound(m_keyIndex.cbegin(), m_keyIndex.cend(), key,
                               [](const KeyEntry& entry, qint32 k) { return entry.key < k; });
    for (; it != m_keyIndex.cend() && it->key == key; ++it) {
        if (it->slot >= 0)
            return it->slot;
    }
    return -1;
}

const char* TopicTable::RowOfKey(qint32 key) const
{
    const qint32 slot = FindSlot(key);
    return slot >= 0 ? SlotData(slot) : nullptr;
}

// The index ascends, so the first live entry from the back has the greatest key. An empty table
// gives 0.
qint32 TopicTable::GetLastKey() const
{
    SortKeyIndex();
    for (auto it = m_keyIndex.crbegin(); it != m_keyIndex.crend(); ++it) {
        if (it->slot >= 0)
            return it->key;
    }
    return 0;
}

// Needed after rows came in through AppendRow, which leaves the parent indexes alone. Put-off
// removals can be dropped, because the rebuild takes in live slots and no others.
void TopicTable::RebuildIndexes()
{
    m_parentRemovals.clear();
    m_keyIndexSorted = false;
    SortKeyIndex();
    for (auto it = m_parentIndexes.begin(); it != m_parentIndexes.end(); ++it)
        BuildParentIndex(it->first);
}

// Sorts lazily, so loading rows in any key order costs one sort at the first lookup. Dead entries
// are dropped first, and equal keys are ordered by slot. It is const because lookups call it.
void TopicTable::SortKeyIndex() const
{
    if (m_keyIndexSorted)
        return;
    m_keyIndex.removeIf([](const KeyEntry& entry) { return entry.slot < 0; });
    std::stable_sort(m_keyIndex.begin(), m_keyIndex.end(), [](const KeyEntry& a, const KeyEntry& b) {
        return a.key < b.key || (a.key == b.key && a.slot < b.slot);
    });
    m_keyIndexSorted = true;
}

qint32 TopicTable::NewSlot(const char* row)
{
    // The store grows by half: appends stay cheap and the spare room
    // below half the store.
    if (row)
        m_rows.append(row, m_rowSize);
    else
        m_rows.appendZeros(m_rowSize);
    m_deadSlots.append(false);
    ++m_liveCount;
    // The new slot's number is the old count. The slot is live but in no index yet, which is up to
    // the caller.
    return m_slotCount++;
}

void TopicTable::IndexInsert(qint32 key, qint32 slot)
{
    // Keys mostly arrive ascending; an equal key goes behind the others.
    if (m_keyIndexSorted && (m_keyIndex.isEmpty() || m_keyIndex.last().key <= key)) {
        m_keyIndex.append({key, slot});
        return;
    }
    // A key out of order is inserted at its place, which needs the index sorted first.
    SortKeyIndex();
    auto it = std::upper_bound(m_keyIndex.begin(), m_keyIndex.end(), key,
                               [](qint32 k, const KeyEntry& entry) { return k < entry.key; });
    m_keyIndex.insert(it, {key, slot});
}

void TopicTable::IndexRemove(qint32 key, qint32 slot)
{
    SortKeyIndex();
    auto it = std::lower_bound(m_keyIndex.begin(), m_keyIndex.end(), key,
                               [](const KeyEntry& entry, qint32 k) { return entry.key < k; });
    for (; it != m_keyIndex.end() && it->key == key; ++it) {
        // The slot is compared as well as the key, since an equal key may also stand for a dead
        // entry. Marking the entry instead of erasing it spares shifting the rest of the index.
        if (it->slot == slot) {
            it->slot = -1;
            return;
        }
    }
}

// Reads the references from the stored bytes, so the row must be complete in its slot before this
// call.
void TopicTable::ParentIndexAdd(qint32 slot)
{
    for (auto& [field, index] : m_parentIndexes)
        AddChild(index, ReadInt(SlotData(slot) + m_fields.GetById(field)->Offset), slot);
}

void TopicTable::ParentIndexRemove(qint32 slot)
{
    // Erasing from a long list shifts the rest of it: removals of one batch
    // leave each list in one pass at the end.
    if (m_owner && m_owner->BatchesRemovals()) {
        if (!m_parentIndexes.empty())
            m_parentRemovals.push_back(slot);
        return;
    }
    for (auto& [field, index] : m_parentIndexes)
        RemoveChild(index, ReadInt(SlotData(slot) + m_fields.GetById(field)->Offset), slot);
}

void TopicTable::FlushParentRemovals()
{
    if (m_parentRemovals.empty())
        return;
    // Taken out of the member first, which leaves the list ready for new removals.
    const std::vector<qint32> removed = std::exchange(m_parentRemovals, {});
    // The lists hold no dead slots but these; a slot brought back meanwhile
    // (a rollback) is live again and stays.
    const auto isRemoved = [this](qint32 slot) { return m_deadSlots.at(slot); };
    // Removals of a good part of the table (all codings of a list): every
    // list once costs less than finding the parents of each removal.
    const bool everyList = qsizetype(removed.size()) * 8 >= m_slotCount;
    for (auto& [field, index] : m_parentIndexes) {
        if (everyList) {
            for (auto children = index.begin(); children != index.end();) {
                children->removeIf(isRemoved);
                children = children->isEmpty() ? index.erase(children) : std::next(children);
            }
            continue;
        }
        const qint32 offset = m_fields.GetById(field)->Offset;
        // A dead slot keeps its bytes, so its parent can still be read. The set makes a parent
        // with many removed children cost a single pass.
        QSet<qint32> parents;
        for (const qint32 slot : removed)
            parents.insert(ReadInt(SlotData(slot) + offset));
        for (const qint32 parent : std::as_const(parents)) {
            const auto children = index.find(parent);
            if (children == index.end())
                continue;
            children->removeIf(isRemoved);
            if (children->isEmpty())
                index.erase(children);
        }
    }
}

// Must run while the slot still holds the old row: the old reference is read from there and the
// new one from row.
void TopicTable::ParentIndexMove(qint32 slot, const char* row)
{
    // Only references that change are touched: one parent (often 0) may
    // hold most rows of the table, and its list shifts on every edit.
    for (auto& [field, index] : m_parentIndexes) {
        const qint32 offset = m_fields.GetById(field)->Offset;
        const qint32 from = ReadInt(SlotData(slot) + offset);
        const qint32 to = ReadInt(row + offset);
        if (from != to) {
            RemoveChild(index, from, slot);
            AddChild(index, to, slot);
        }
    }
}

void TopicTable::BuildParentIndex(qint32 fieldId)
{
    // The offset is looked up by id, so the field must be in the list and the rows in its layout.
    const qint32 offset = m_fields.GetById(fieldId)->Offset;
    ParentIndex& index = m_parentIndexes[fieldId];
    index.clear();
    // Rows of one parent mostly lie together: the list found last is
    // reused until the parent changes.
    QList<qint32>* children = nullptr;
    qint32 parent = 0;
    for (qint32 slot = 0; slot < m_slotCount; ++slot) {
        if (m_deadSlots.at(slot))
            continue;
        const qint32 key = ReadInt(SlotData(slot) + offset);
        if (!children || key != parent) {
            // The pointer stays good until another key is added to the hash, which happens on this
            // line, where it is replaced too. Slots are visited in ascending order, so plain
            // appending keeps each list sorted.
            children = &index[key];
            parent = key;
        }
        children->append(slot);
    }
}

// Blob contents are not kept with stored rows; their places hold 0, whatever the buffer had there.
void TopicTable::ClearBlobSlots(char* row) const
{
    for (const qint32 offset : m_fields.BlobOffsets())
        WriteInt(row + offset, 0);
}

void TopicTable::ReplaceSlot(qint32 slot, const char* row)
{
    // The order matters: the journal needs the old bytes, and the parent indexes compare old with
    // new, so both come before the overwrite.
    char* target = SlotData(slot);
    if (m_owner)
        m_owner->Journal(TableOwner::Change::Changed, this, slot, target, row);
    const qint32 key = ReadInt(target);
    ParentIndexMove(slot, row);
    // memmove, as the source may overlap the slot.
    std::memmove(target, row, size_t(m_rowSize));
    WriteInt(target, key);  // the key of a stored row never changes
    ClearBlobSlots(target);
}

// The journal entry makes the removal undoable. DropSlot does the same work without a journal
// entry.
void TopicTable::KillSlot(qint32 slot)
{
    if (m_owner)
        m_owner->Journal(TableOwner::Change::Removed, this, slot, nullptr, nullptr);
    DropSlot(slot);
}

// Takes the slot out of the indexes but leaves its bytes, which later steps read for the key and
// the parents and which UndoRemove relies on. The slot number is not reused before Compact.
void TopicTable::DropSlot(qint32 slot)
{
    IndexRemove(SlotKey(slot), slot);
    ParentIndexRemove(slot);
    m_deadSlots[slot] = true;
    --m_liveCount;
    m_pendingNew.remove(SlotKey(slot));
    m_sparseValues.remove(SlotKey(slot));
}

// Expects a whole row in the present layout. The indexes move before the copy, as in ReplaceSlot,
// and nothing is journaled.
void TopicTable::UndoChange(qint32 slot, const QByteArray& row)
{
    ParentIndexMove(slot, row.constData());
    std::memcpy(SlotData(slot), row.constData(), size_t(m_rowSize));
}

// The bytes never left the slot, so reviving it takes the flag, the count and the index entries.
// AddChild copes with a slot still listed because its removal was put off.
void TopicTable::UndoRemove(qint32 slot)
{
    m_deadSlots[slot] = false;
    ++m_liveCount;
    IndexInsert(SlotKey(slot), slot);
    ParentIndexAdd(slot);
}

void TopicTable::MaybeCompact()
{
    // Compacts once a quarter of the slots are dead: 25 of 100 suffice, 24 do not. A table without
    // live rows is compacted at once. Inside a transaction the journal refers to slots by number,
    // so they must not move.
    const qint32 dead = m_slotCount - m_liveCount;
    if (!InTransaction() && dead > 0 && (m_liveCount == 0 || dead * 4 >= m_slotCount))
        Compact();
}

void TopicTable::Compact()
{
    // Put-off removals have to leave the child lists first, or their dead slots would be
    // renumbered to -1 below.
    FlushParentRemovals();
    SortKeyIndex();
    // Maps old slots to new ones: with slot 1 of three dead, 0 stays 0, 1 gives -1 and 2 becomes
    // 1.
    QList<qint32> newSlot(m_slotCount, -1);
    RowStore rows;
    rows.reserve(qsizetype(m_liveCount) * m_rowSize);
    qint32 next = 0;
    for (qint32 slot = 0; slot < m_slotCount; ++slot) {
        if (m_deadSlots.at(slot))
            continue;
        rows.append(SlotData(slot), m_rowSize);
        newSlot[slot] = next++;
    }
    m_rows = std::move(rows);
    m_slotCount = next;
    m_deadSlots = QList<bool>(next, false);
    // Renumbering keeps the order, so both indexes stay sorted.
    QList<KeyEntry> index;
    index.reserve(next);
    for (const KeyEntry& entry : std::as_const(m_keyIndex)) {
        if (entry.slot >= 0)
            index.append({entry.key, newSlot.at(entry.slot)});
    }
    // The entries of removed rows are gone from the index now, and the rest carry the new numbers.
    m_keyIndex = index;
    for (auto& [field, parents] : m_parentIndexes) {
        for (QList<qint32>& children : parents) {
            for (qint32& slot : children)
                slot = newSlot.at(slot);
        }
    }
}

// ---------------------------------------------------------------------------
// Rows

void TopicTable::ApplyDefaults(RowBuffer& buffer) const
{
    // Starts at 1 because position 0 is the key. A field that can be missing is parsed even with
    // an empty default, and blobs are left alone.
    for (int position = 1; position < m_fields.Count(); ++position) {
        const FieldDescriptor* field = m_fields.GetAt(position);
        if ((field->DefaultValue.isEmpty() && !field->CanBeMissing()) || field->Type == FieldType::Blob)
            continue;
        FieldValue value;
        if (buffer.GetFieldValueByIndex(position, value))
            value.Parse(field->DefaultValue);
    }
}

// Adds a row with default values under the given key, or under the next free one when key is
// negative. The row exists in memory at once but reaches the file with its first commit.
bool TopicTable::AddRow(RowBuffer& buffer, qint32 key)
{
    m_lastError.clear();
    if (m_rowSize < 4)
        return Fail(QStringLiteral("Topic %1 has no key field.").arg(m_topicId));
    // Two rows with one key would be committed over each other.
    if (key >= 0 && FindSlot(key) >= 0)
        return Fail(QStringLiteral("Topic %1 has a row %2 already.").arg(m_topicId).arg(key));
    const bool handedOut = key < 0;
    if (handedOut && !NextKey(key))
        return Fail(QStringLiteral("Topic %1 has no key left.").arg(m_topicId));
    const qint32 slot = NewSlot();
    WriteInt(SlotData(slot), key);
    buffer.Attach(this, SlotData(slot));
    ApplyDefaults(buffer);
    // Defaults were set in the buffer, so they are copied back into the slot. Blob places and key
    // are then settled, and the indexes read the finished bytes.
    std::memcpy(SlotData(slot), buffer.RowData(), size_t(m_rowSize));
    ClearBlobSlots(SlotData(slot));
    WriteInt(SlotData(slot), key);
    IndexInsert(key, slot);
    ParentIndexAdd(slot);
    SetKeyHighWater(key);
    if (m_owner)
        m_owner->Journal(TableOwner::Change::Added, this, slot, nullptr, nullptr);
    // Marks the row as not yet in the file, which CommitRow, SetFieldText and the deletions look
    // at. The flag tells whether the key was chosen here. Without a listener there is no file to
    // be behind.
    if (m_listener)
        m_pendingNew.insert(key, handedOut);
    return true;
}

bool TopicTable::NextKey(qint32& key) const
{
    // Looks at the high-water mark too, so a deleted key is not given to another row: after 10 was
    // the greatest and is deleted, the next is still 11. At the largest 32-bit value no key is
    // left.
    const qint32 greatest = qMax(GetLastKey(), m_keyHighWater);
    if (greatest == std::numeric_limits<qint32>::max())
        return false;
    key = greatest + 1;
    return true;
}

// The bulk way in for rows that exist already: it checks no duplicates and leaves the parent
// indexes alone, so RebuildIndexes has to follow.
bool TopicTable::AppendRow(RowBuffer& buffer, qint32 expectedCount)
{
    if (buffer.GetTable() != this || m_rowSize < 4)
        return false;
    // Reserves for the whole load once, so that the store need not grow step by step.
    if (expectedCount > m_slotCount && m_rows.capacity() < qsizetype(expectedCount) * m_rowSize)
        m_rows.reserve(qsizetype(expectedCount) * m_rowSize);
    const qint32 slot = NewSlot(buffer.RowData());
    ClearBlobSlots(SlotData(slot));
    buffer.SyncKey();
    const qint32 key = buffer.GetKey();
    // A row with a negative key gets a slot but no index entry. A key below the last one marks the
    // index unsorted instead of being inserted in place.
    if (key >= 0) {
        if (!m_keyIndex.isEmpty() && m_keyIndex.last().key > key)
            m_keyIndexSorted = false;
        m_keyIndex.append({key, slot});
    }
    SetKeyHighWater(key);
    if (m_owner)
        m_owner->Journal(TableOwner::Change::Added, this, slot, nullptr, nullptr);
    return true;
}

// Fills the buffer from memory and, with load, lets the listener add what is kept in the file,
// such as blobs.
bool TopicTable::ReadRow(qint32 key, RowBuffer& buffer, bool load)
{
    const qint32 slot = FindSlot(key);
    if (slot < 0)
        return false;
    buffer.Attach(this, SlotData(slot));
    if (load && m_listener)
        m_listener->ReadRecord(buffer);
    return true;
}

bool TopicTable::ReadRow(qint32 key, RowBuffer& buffer, bool load) const
{
    const qint32 slot = FindSlot(key);
    if (slot < 0)
        return false;
    // Attaching through a const table makes the buffer read-only; CommitRow, WriteRowBack and
    // SetFieldText then refuse it.
    buffer.Attach(this, SlotData(slot));
    if (load && m_listener)
        m_listener->ReadRecord(buffer);
    return true;
}

bool TopicTable::ReadStoredBlob(qint32 key, qint32 fieldId, QByteArray& stored) const
{
    // Asks the engine for rows present in memory and nothing else; without a listener there is no
    // stored form.
    return FindSlot(key) >= 0 && m_listener && m_listener->ReadStoredBlob(*this, key, fieldId, stored);
}

void TopicTable::InitRowBuffer(RowBuffer& buffer)
{
    // Gives the buffer this table's layout without a row behind it, for instance to fill it for
    // AppendRow.
    buffer.Attach(this, nullptr);
}

bool TopicTable::CommitRow(RowBuffer& buffer, RowBuffer::CommitOptions options)
{
    m_lastError.clear();
    if (buffer.GetTable() != this)
        return Fail(QStringLiteral("The row belongs to another table."));
    if (buffer.IsReadOnly())
        return Fail(QStringLiteral("The row was read for reading only."));
    const qint32 key = buffer.GetKey();
    const qint32 slot = FindSlot(key);
    // The first commit writes the user variables whatever the options say, because the file has no
    // values for the row yet.
    const bool isNew = m_pendingNew.contains(key);
    if (m_listener && !m_listener->WriteRecord(buffer, options.testFlag(RowBuffer::WithBlobs),
                                               options.testFlag(RowBuffer::WithUserVariables) || isNew)) {
        // A row that never reached the file must not stay in memory.
        if (isNew && slot >= 0) {
            KillSlot(slot);
            MaybeCompact();
        }
        return Fail(QStringLiteral("The row could not be written to the project file."));
    }
    m_pendingNew.remove(key);
    if (slot >= 0) {
        // Memory follows after the file took the row. Sparse values are not part of the stored
        // bytes and are saved separately.
        ReplaceSlot(slot, buffer.RowData());
        StoreSparseValues(key, buffer.RowData());
    }
    return true;
}

// Writes the same few fields of many rows in one engine call. Whole buffers then replace the rows
// in memory, so they should differ from them in the listed fields alone.
bool TopicTable::CommitFields(const QList<qint32>& fieldIds, const QList<RowBuffer*>& rows)
{
    m_lastError.clear();
    QList<RowBuffer*> stored;
    stored.reserve(rows.size());
    for (RowBuffer* row : rows) {
        if (row->GetTable() != this)
            return Fail(QStringLiteral("The row belongs to another table."));
        if (row->IsReadOnly())
            return Fail(QStringLiteral("The row was read for reading only."));
        // A row never written yet has no record to take single fields.
        if (m_pendingNew.contains(row->GetKey())) {
            if (!CommitRow(*row, RowBuffer::FieldsOnly))
                return false;
        } else if (FindSlot(row->GetKey()) >= 0) {
            stored.append(row);
        }
    }
    if (m_listener && !m_listener->WriteFields(*this, fieldIds, stored))
        return Fail(QStringLiteral("The rows could not be written to the project file."));
    for (RowBuffer* row : std::as_const(stored)) {
        ReplaceSlot(FindSlot(row->GetKey()), row->RowData());
        StoreSparseValues(row->GetKey(), row->RowData());
    }
    return true;
}

// Changes memory without telling the engine, yet through ReplaceSlot, so a rollback still restores
// the old row.
bool TopicTable::WriteRowBack(RowBuffer& buffer)
{
    if (buffer.GetTable() != this || buffer.IsReadOnly())
        return false;
    const qint32 slot = FindSlot(buffer.GetKey());
    if (slot < 0)
        return false;
    ReplaceSlot(slot, buffer.RowData());
    StoreSparseValues(buffer.GetKey(), buffer.RowData());
    return true;
}

bool TopicTable::SetFieldText(RowBuffer& buffer, qint32 fieldId, const QString& text)
{
    FieldValue value;
    // Fields of size 0 have no bytes in the row to set.
    if (buffer.GetTable() != this || buffer.IsReadOnly() || !buffer.GetFieldValue(fieldId, value) || value.Size == 0)
        return false;
    const qint32 slot = FindSlot(buffer.GetKey());
    if (slot < 0)
        return false;
    // Counters of long runs come here by the thousand: no heap copies.
    QVarLengthArray<char, 64> before(value.Size);
    std::memcpy(before.data(), value.Data(), size_t(value.Size));
    // Parse writes straight into the buffer, so its old bytes are put back when the text does not
    // fit the field or the file refuses the value.
    if (!value.Parse(text)) {
        std::memcpy(value.Data(), before.constData(), size_t(before.size()));
        return false;
    }
    // A row not yet in the file takes the value with its first commit.
    if (m_listener && !m_pendingNew.contains(buffer.GetKey())) {
        // The held write names row and field but no value; the engine's write is put off while
        // buffer and memory take the value now.
        if (m_owner && m_owner->HoldsFieldWrites()) {
            m_owner->HoldFieldWrite(*this, buffer.GetKey(), fieldId);
        } else if (!m_listener->WriteFieldValue(*this, buffer.GetKey(), value)) {
            std::memcpy(value.Data(), before.constData(), size_t(before.size()));
            return false;
        }
    }
    if (IsSparse(value)) {
        StoreSparseValues(buffer.GetKey(), buffer.RowData());
        return true;
    }
    // Starts from the stored row and replaces this field's bytes alone, so other edits waiting in
    // the buffer do not slip into memory uncommitted.
    QVarLengthArray<char, 2048> row(m_rowSize);
    std::memcpy(row.data(), SlotData(slot), size_t(m_rowSize));
    std::memcpy(row.data() + value.Offset, value.Data(), size_t(value.Size));
    ReplaceSlot(slot, row.constData());
    return true;
}

// Removes a single row without preparing or touching its dependants, unlike DeleteRow. The file
// goes first, unless the row was never written there.
bool TopicTable::RemoveRow(qint32 key)
{
    const qint32 slot = FindSlot(key);
    if (slot < 0)
        return false;
    if (m_listener && !m_pendingNew.contains(key) && !m_listener->DeleteObject(*this, key))
        return false;
    KillSlot(slot);
    MaybeCompact();
    return true;
}

bool TopicTable::DeleteRow(qint32 key, QList<ObjectRef>& removed, QList<ObjectRef>& changed)
{
    m_lastError.clear();
    // Remembered so that a failure can cut both lists back to what the caller passed in. On
    // success, removed gains the dependants but not the row itself.
    const qsizetype removedCount = removed.size();
    const qsizetype changedCount = changed.size();
    StoreTransaction transaction(m_owner);
    QSet<QPair<qint32, qint32>> deleting;
    if (transaction.IsActive() && DeleteCascade(key, removed, changed, deleting, 0) && transaction.Commit())
        return true;
    removed.resize(removedCount);
    changed.resize(changedCount);
    return false;
}

// Works depth first: dependants go before the row they refer to. If C refers to B and B to A,
// deleting A appends C and then B to removed.
bool TopicTable::DeleteCascade(qint32 key, QList<ObjectRef>& removed, QList<ObjectRef>& changed,
                               QSet<QPair<qint32, qint32>>& deleting, int depth)
{
    if (depth > kMaxReferenceDepth)
        return Fail(QStringLiteral("The rows referring to row %1 of topic %2 are nested too deeply.").arg(key).arg(m_topicId));
    // Entered before the descent, so a cycle that leads back here is recognised and skipped.
    deleting.insert({m_topicId, key});
    if (m_owner) {
        for (qint32 topic : QList<qint32>(m_referringTopics)) {
            TopicTable* dependants = m_owner->GetTable(topic);
            if (!dependants)
                continue;
            // The keys are collected up front, because deleting the dependants changes the lists
            // they come from.
            QList<qint32> keys;
            dependants->FindKeysByParent(m_topicId, key, keys);
            for (qint32 dependant : std::as_const(keys)) {
                // Skips rows that an earlier branch removed, and rows on the
                // way here (a row referring to itself, cycles of a damaged file).
                if (!dependants->HasKey(dependant) || deleting.contains({topic, dependant}))
                    continue;
                // Runs while the dependant and the rows it refers to still exist. Passing deleting
                // spares updates to rows that are about to go.
                if (!m_owner->PrepareDelete(topic, dependant, changed, &deleting))
                    return Fail(QStringLiteral("Row %1 of topic %2 could not be prepared for deletion.")
                                    .arg(dependant)
                                    .arg(topic));
                if (!dependants->DeleteCascade(dependant, removed, changed, deleting, depth + 1))
                    return Fail(dependants->m_lastError);
                removed.append({topic, dependant});
            }
        }
    }
    const qint32 slot = FindSlot(key);
    if (slot < 0)
        return Fail(QStringLiteral("Topic %1 has no row %2.").arg(m_topicId).arg(key));
    // A row never written has no record in the file. In a batch the file's removal waits for the
    // commit, while memory drops the row here.
    if (m_listener && !m_pendingNew.contains(key)) {
        if (m_owner && m_owner->BatchesRemovals())
            m_owner->HoldDelete(*this, key);
        else if (!m_listener->DeleteObject(*this, key))
            return Fail(
                QStringLiteral("Row %1 of topic %2 could not be deleted from the project file.").arg(key).arg(m_topicId));
    }
    KillSlot(slot);
    MaybeCompact();
    return true;
}

// The copy gets a fresh key. Its values are in the buffer while the table still holds the
// defaults, so the caller has to commit it.
bool TopicTable::DuplicateRow(qint32 key, RowBuffer& buffer)
{
    RowBuffer source;
    if (!ReadRow(key, source, true) || !AddRow(buffer, -1))
        return false;
    // Skips the 4 bytes of the key, which must stay the new row's own.
    std::memcpy(buffer.RowData() + 4, source.RowData() + 4, size_t(m_rowSize - 4));
    for (int position : m_fields.ScanList()) {
        FieldValue from;
        FieldValue to;
        if (m_fields.GetAt(position)->Type != FieldType::Blob || !source.GetFieldValueByIndex(position, from) ||
            !buffer.GetFieldValueByIndex(position, to))
            continue;
        // The byte copy also overwrote the blob places with the source's, so each is cleared and
        // then given its own content, along with the external reference where there is one.
        to.ClearBlob();
        const QByteArray* blob = from.GetBlob();
        const QByteArray* reference = from.GetExternalReference();
        if (blob && reference)
            to.SetExternalContent(*blob, *reference);
        else if (blob)
            to.SetBlob(*blob);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Queries

void TopicTable::GetAllKeys(QList<qint32>& keys) const
{
    // Replaces the list's content. Keys come in slot order, the order in which rows were added,
    // not sorted by key.
    keys.clear();
    keys.reserve(m_liveCount);
    for (qint32 slot = 0; slot < m_slotCount; ++slot) {
        if (!m_deadSlots.at(slot))
            keys.append(SlotKey(slot));
    }
}

bool TopicTable::FindKeysByParent(qint32 parentTopic, qint32 parentKey, QList<qint32>& keys) const
{
    // False means that no field here refers to the topic; a parent without children gives true.
    // Found keys are appended to whatever the list holds.
    const auto field = m_parentMap.constFind(parentTopic);
    if (field == m_parentMap.cend())
        return false;
    const auto found = m_parentIndexes.find(field.value());
    if (found == m_parentIndexes.end())
        return true;
    const ParentIndex& index = found->second;
    const auto children = index.constFind(parentKey);
    if (children == index.cend())
        return true;
    for (qint32 slot : children.value()) {
        // Dead slots wait here for a batch's end.
        if (!m_deadSlots.at(slot))
            keys.append(SlotKey(slot));
    }
    return true;
}

qint32 TopicTable::GetParentKey(qint32 key, qint32 parentTopic) const
{
    const auto field = m_parentMap.constFind(parentTopic);
    return field == m_parentMap.cend() ? 0 : GetIntValue(key, field.value());
}

qint32 TopicTable::GetIntValue(qint32 key, qint32 fieldId) const
{
    const FieldDescriptor* field = m_fields.GetById(fieldId);
    const char* row = RowOfKey(key);
    // An unknown field or row reads as 0, the same as a stored 0.
    if (!field || !row)
        return 0;
    if (IsSparse(*field)) {
        // A sparse value without an entry is 0, since zeros are not kept.
        for (const auto& [id, value] : m_sparseValues.value(key))
            if (id == fieldId)
                return value;
        return 0;
    }
    return FieldView(*field, row + field->Offset).GetInt();
}

// Writes the kept values behind the row proper in a buffer. Sparse places without a value are not
// touched, so the buffer must have them zeroed.
void TopicTable::FillSparseValues(qint32 key, char* bufferRow) const
{
    const auto found = m_sparseValues.constFind(key);
    if (found == m_sparseValues.cend())
        return;
    for (const auto& [id, value] : *found)
        if (const FieldDescriptor* field = m_fields.GetById(id))
            std::memcpy(bufferRow + field->Offset, &value, sizeof value);
}

void TopicTable::StoreSparseValues(qint32 key, const char* bufferRow)
{
    if (m_sparseBytes == 0)
        return;
    // Builds the row's list anew from the buffer, leaving out zeros: values 0, 5 and 0 keep one
    // pair, and a row of zeros keeps no entry.
    QList<std::pair<qint32, qint32>> values;
    for (int position = 0; position < m_fields.Count(); ++position) {
        const FieldDescriptor* field = m_fields.GetAt(position);
        if (!IsSparse(*field))
            continue;
        qint32 value = 0;
        std::memcpy(&value, bufferRow + field->Offset, sizeof value);
        if (value != 0)
            values.append({field->ID, value});
    }
    if (values.isEmpty())
        m_sparseValues.remove(key);
    else
        m_sparseValues.insert(key, std::move(values));
}

bool TopicTable::GetDistinctValues(qint32 fieldId, QStringList* texts) const
{
    if (!texts)
        return false;
    const FieldDescriptor* field = m_fields.GetById(fieldId);
    if (!field)
        return true;
    for (qint32 slot = 0; slot < m_slotCount; ++slot) {
        // The row with key 0 is left out of the values, along with dead slots.
        if (m_deadSlots.at(slot) || SlotKey(slot) == 0)
            continue;
        // A sparse value has no bytes in the slot, so it is copied to a local that the field view
        // can read.
        const qint32 sparse = IsSparse(*field) ? GetIntValue(SlotKey(slot), fieldId) : 0;
        const char* data = IsSparse(*field) ? reinterpret_cast<const char*>(&sparse) : SlotData(slot) + field->Offset;
        const QString text = FieldView(*field, data).FormatToBuffer();
        if (text.isEmpty())
            continue;
        // Keeps the list sorted and free of duplicates by binary search. Texts already in it must
        // be sorted, which lets several calls gather into one list.
        auto it = std::lower_bound(texts->begin(), texts->end(), text);
        if (it == texts->end() || *it != text)
            texts->insert(it, text);
    }
    return true;
}

void TopicTable::AddReferringTopic(qint32 topicId)
{
    if (!m_referringTopics.contains(topicId))
        m_referringTopics.append(topicId);
}

// ---------------------------------------------------------------------------
// Display templates

void TopicTable::ParseDisplayTemplate(const QString& input, int which)
{
    // Templates are numbered from 1: the first is the short form, the second the full form and the
    // third the annotation.
    if (which < 1 || which > kTemplateCount)
        return;
    QList<qint32>& entries = m_templates[which - 1];
    entries.clear();
    qsizetype begin = 0;
    qsizetype end = input.size();
    while (begin < end && input.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && input.at(end - 1) == QLatin1Char(' '))
        --end;
    const QString text = input.mid(begin, end - begin);
    // Turns the text into a list of numbers, positive for a field id and negative for a literal
    // character. "$3;: ;$5" becomes 3, -58, -32, 5.
    for (const QString& token : text.split(QLatin1Char(';'))) {
        if (token.isEmpty())
            continue;
        if (token.startsWith(QLatin1Char('$'))) {
            qint64 id = 0;
            // Reading stops at the first character that is no digit, so "$12x" means 12. The bound
            // ends the loop before the 64-bit number can overflow, and ids of 0 or beyond 32 bits
            // are dropped.
            for (qsizetype i = 1; i < token.size() && token.at(i).isDigit() && id <= 0x7FFFFFFF; ++i)
                id = id * 10 + token.at(i).digitValue();
            if (id > 0 && id <= 0x7FFFFFFF)
                entries.append(qint32(id));
            continue;
        }
        // An ampersand stands for a line feed, character 10.
        for (QChar c : token)
            entries.append(c == QLatin1Char('&') ? -10 : -qint32(c.unicode()));
    }
}

const char* TopicTable::ReferredRow(const FieldDescriptor& field, const char* row, int depth,
                                    const TopicTable*& parent) const
{
    // Null, at the depth limit or without an owner, ends the chain there; callers then add nothing
    // for the field. An absent parent row does the same.
    parent = m_owner && depth < kMaxReferenceDepth ? m_owner->GetTable(field.ParentTopicID) : nullptr;
    return parent ? parent->RowOfKey(FieldView(field, row + field.Offset).GetInt()) : nullptr;
}

void TopicTable::AppendTemplate(QString& buffer, const char* row, bool full) const
{
    // The present end of the buffer is the start, so text the caller put there does not count as
    // output of this row.
    AppendTemplateAt(buffer, buffer.size(), row, full, 0);
}

void TopicTable::AppendTemplateAt(QString& buffer, qsizetype start, const char* row, bool full, int depth) const
{
    for (qint32 entry : m_templates[full ? 1 : 0]) {
        // Checked before each entry, also in nested calls, so a full buffer ends the work early.
        if (buffer.size() >= kDisplayUnits)
            return;
        if (entry < 0) {
            // Literals of the short and full forms are single-byte characters.
            // A separator before anything else was appended is dropped, so a
            // top-level object does not begin with one.
            const QChar c(char16_t((-entry) & 0xFF));
            if (c == QLatin1Char('\\') && buffer.size() == start)
                continue;
            buffer.append(c);
            continue;
        }
        const FieldDescriptor* field = m_fields.GetById(entry);
        if (!field)
            continue;
        if (field->ParentTopicID != 0) {
            const TopicTable* parent = nullptr;
            // A reference is shown through the parent's full template, even inside the short form.
            // The same start is passed on, so a separator at the very beginning is dropped at any
            // depth.
            if (const char* parentRow = ReferredRow(*field, row, depth, parent))
                parent->AppendTemplateAt(buffer, start, parentRow, true, depth + 1);
            continue;
        }
        AppendCut(buffer, FieldView(*field, row + field->Offset).FormatToBuffer());
    }
}

QString TopicTable::FormatAnnotation(const char* row) const
{
    return AnnotationAt(row, 0);
}

QString TopicTable::AnnotationAt(const char* row, int depth) const
{
    QString text;
    // Uses the third template. Unlike the display text, the result has no length limit, and
    // literals keep all 16 bits.
    for (qint32 entry : m_templates[2]) {
        if (entry < 0) {
            text.append(QChar(char16_t(-entry)));
            continue;
        }
        const FieldDescriptor* field = m_fields.GetById(entry);
        if (!field)
            continue;
        if (field->ParentTopicID != 0) {
            const TopicTable* parent = nullptr;
            if (const char* parentRow = ReferredRow(*field, row, depth, parent))
                text += parent->AnnotationAt(parentRow, depth + 1);
            continue;
        }
        text += FieldView(*field, row + field->Offset).Format();
    }
    // Applied at each depth, so a referred row's text also loses one leading separator before it
    // is joined in.
    if (text.startsWith(QLatin1Char('\\')))
        text.remove(0, 1);
    return text;
}
