/*
 * Holds one in-memory table per topic and forwards row, field and display requests to it; an
 * unknown topic gives false, null, 0 or an empty result. Around the tables runs a nested
 * transaction scheme in which memory and the storage engine move together: each level remembers
 * where the journal stood when it began, tables report their changes to the journal, and a
 * rollback replays it backwards. Field writes and row deletions may be held back during long runs
 * and reach the engine just before the outermost commit. A few helpers for lists of ids close the
 * code.
 */
#include "store/topicdatabase.h"

#include "store/dataengine.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

TopicDatabase::TopicDatabase() = default;

TopicDatabase::~TopicDatabase()
{
    Clear();
}

// Returns the table already there if the topic has one, so a repeated call neither replaces a
// table nor loses its rows. The table is heap-allocated and owned by the map, so the returned
// pointer stays good until Clear.
TopicTable* TopicDatabase::CreateTable(qint32 topicId)
{
    auto& table = m_tables[topicId];
    if (!table)
        table = std::make_unique<TopicTable>(topicId, this);
    return table.get();
}

TopicTable* TopicDatabase::GetTable(qint32 topic)
{
    const auto it = m_tables.find(topic);
    return it == m_tables.end() ? nullptr : it->second.get();
}

const TopicTable* TopicDatabase::GetTable(qint32 topic) const
{
    const auto it = m_tables.find(topic);
    return it == m_tables.end() ? nullptr : it->second.get();
}

// Empties the tables but keeps the table objects, so pointers handed out by CreateTable and
// GetTable survive. Journal entries and level marks name slots that Reset is about to discard,
// which is why they go first.
void TopicDatabase::ResetTables()
{
    m_journal.clear();
    m_levels.clear();
    for (TopicTable* table : std::as_const(m_touched))
        table->m_levelSlotStart.clear();
    m_touched.clear();
    for (auto& [id, table] : m_tables)
        table->Reset();
    m_plainTexts.Clear();
}

// Destroys the tables themselves, so pointers from GetTable dangle afterwards. The journal and the
// touched list hold raw table pointers and are emptied before their targets go.
void TopicDatabase::Clear()
{
    m_journal.clear();
    m_levels.clear();
    m_touched.clear();
    m_tables.clear();
    m_plainTexts.Clear();
}

qint32 TopicDatabase::GetRowCount(qint32 topic) const
{
    const TopicTable* table = GetTable(topic);
    return table ? table->GetRowCount() : 0;
}

// Gives 0 for an unknown topic, as GetRowCount does.
qint32 TopicDatabase::GetLastKey(qint32 topic) const
{
    const TopicTable* table = GetTable(topic);
    return table ? table->GetLastKey() : 0;
}

bool TopicDatabase::AddRow(qint32 topic, RowBuffer& buffer, qint32 key)
{
    TopicTable* table = GetTable(topic);
    return table && table->AddRow(buffer, key);
}

bool TopicDatabase::ReadRow(qint32 topic, qint32 key, RowBuffer& buffer, bool load)
{
    TopicTable* table = GetTable(topic);
    return table && table->ReadRow(key, buffer, load);
}

bool TopicDatabase::ReadRow(qint32 topic, qint32 key, RowBuffer& buffer, bool load) const
{
    const TopicTable* table = GetTable(topic);
    return table && table->ReadRow(key, buffer, load);
}

// Returns 0 when the topic has no table or its table has no engine attached.
quint64 TopicDatabase::StoredStamp(qint32 topic) const
{
    // The engine that reads the table's stored values.
    const TopicTable* table = GetTable(topic);
    DataEngine* engine = table ? table->GetListener() : nullptr;
    return engine ? engine->StoredStamp(*table) : 0;
}

bool TopicDatabase::ReadStoredBlob(qint32 topic, qint32 key, qint32 fieldId, QByteArray& stored) const
{
    const TopicTable* table = GetTable(topic);
    return table && table->ReadStoredBlob(key, fieldId, stored);
}

bool TopicDatabase::GetAllKeys(qint32 topic, QList<qint32>& keys) const
{
    const TopicTable* table = GetTable(topic);
    if (!table)
        return false;
    table->GetAllKeys(keys);
    return true;
}

// False without a table leaves keys as the caller passed them.
bool TopicDatabase::FindKeysByParent(qint32 topic, qint32 parentTopic, qint32 parentKey, QList<qint32>& keys) const
{
    const TopicTable* table = GetTable(topic);
    return table && table->FindKeysByParent(parentTopic, parentKey, keys);
}

qint32 TopicDatabase::GetParentKey(qint32 topic, qint32 key, qint32 parentTopic) const
{
    const TopicTable* table = GetTable(topic);
    return table ? table->GetParentKey(key, parentTopic) : 0;
}

bool TopicDatabase::HasRow(qint32 topic, qint32 key) const
{
    const TopicTable* table = GetTable(topic);
    return table && table->HasKey(key);
}

// An unknown topic reads as 0, which a caller cannot tell from a stored 0; use GetTable or HasRow
// first where that matters.
qint32 TopicDatabase::GetIntValue(qint32 topic, qint32 key, qint32 fieldId) const
{
    const TopicTable* table = GetTable(topic);
    return table ? table->GetIntValue(key, fieldId) : 0;
}

// Deletes a row with everything that depends on it, as one transaction of its own that nests
// inside an open one. A key that does not exist is refused before any transaction begins.
bool TopicDatabase::DeleteRow(qint32 topic, qint32 key, QList<ObjectRef>& removed, QList<ObjectRef>& changed)
{
    TopicTable* table = GetTable(topic);
    if (!table || !table->HasKey(key))
        return false;
    // Both lists may already hold entries of earlier deletions, so their lengths are kept and a
    // failure cuts off just what this call appended.
    const qsizetype changedCount = changed.size();
    const qsizetype filesCount = m_deletedDocumentFiles.size();
    StoreTransaction transaction(this);
    // PrepareDelete has to run while the row is still there, since it settles the dependants of an
    // existing row. If a step before the commit fails, the destructor of transaction rolls back; a
    // failed Commit has already undone the level and leaves the destructor nothing to do.
    if (transaction.IsActive() && PrepareDelete(topic, key, changed) && table->DeleteRow(key, removed, changed) &&
        transaction.Commit())
        return true;
    changed.resize(changedCount);
    m_deletedDocumentFiles.resize(filesCount);
    return false;
}

// Goes straight to the table: unlike DeleteRow it neither calls PrepareDelete nor opens a
// transaction here, so dependants are the caller's concern.
bool TopicDatabase::RemoveRow(qint32 topic, qint32 key)
{
    TopicTable* table = GetTable(topic);
    return table && table->RemoveRow(key);
}

bool TopicDatabase::DuplicateRow(qint32 topic, qint32 key, RowBuffer& buffer)
{
    TopicTable* table = GetTable(topic);
    return table && table->DuplicateRow(key, buffer);
}

bool TopicDatabase::AddReferringTopic(qint32 topic, qint32 referringTopic)
{
    TopicTable* table = GetTable(topic);
    if (!table)
        return false;
    table->AddReferringTopic(referringTopic);
    return true;
}

// Lists the field ids for columns in dictionary order. Hidden is tested first, so a field both
// hidden and pinned is left out; pinned fields are also left out unless pinnedFirst is set.
bool TopicDatabase::GetFieldIds(qint32 topic, QList<qint32>& ids, bool pinnedFirst) const
{
    const TopicTable* table = GetTable(topic);
    if (!table)
        return false;
    ids.clear();
    const FieldList& fields = table->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const FieldDescriptor* field = fields.GetAt(i);
        if (field->HasState(FieldState::Hidden))
            continue;
        if (!field->HasState(FieldState::Pinned))
            ids.append(field->ID);
        else if (pinnedFirst)
            ids.prepend(field->ID);
    }
    return true;
}

bool TopicDatabase::GetUserFieldIds(qint32 topic, QList<qint32>& ids) const
{
    const TopicTable* table = GetTable(topic);
    if (!table)
        return false;
    ids.clear();
    for (int i = 0; i < table->Fields().Count(); ++i) {
        const FieldDescriptor* field = table->Fields().GetAt(i);
        if (field->HasState(FieldState::UserVariable))
            ids.append(field->ID);
    }
    return true;
}

// An unknown topic leaves ids empty and so counts as 0.
int TopicDatabase::CountUserFields(qint32 topic) const
{
    QList<qint32> ids;
    GetUserFieldIds(topic, ids);
    return int(ids.size());
}

// Copies the descriptor into field, so the caller's copy does not follow later changes of the
// table; field stays untouched when the name is not found.
bool TopicDatabase::FindFieldByName(qint32 topic, const QString& name, FieldDescriptor& field) const
{
    const TopicTable* table = GetTable(topic);
    const FieldDescriptor* found = table ? table->Fields().FindByName(name) : nullptr;
    if (found)
        field = *found;
    return found != nullptr;
}

bool TopicDatabase::GetFieldDescriptor(qint32 topic, qint32 fieldId, FieldDescriptor& field) const
{
    const TopicTable* table = GetTable(topic);
    const FieldDescriptor* found = table ? table->Fields().GetById(fieldId) : nullptr;
    if (found)
        field = *found;
    return found != nullptr;
}

bool TopicDatabase::GetFieldNames(qint32 topic, QStringList& names) const
{
    const TopicTable* table = GetTable(topic);
    if (!table)
        return false;
    names = table->Fields().GetNames();
    return true;
}

bool TopicDatabase::SetFieldProperties(qint32 topic, qint32 fieldId, const QString& text, int which)
{
    TopicTable* table = GetTable(topic);
    return table && table->SetFieldProperty(fieldId, text, which, true);
}

bool TopicDatabase::SetFieldState(qint32 topic, qint32 fieldId, qint32 state)
{
    TopicTable* table = GetTable(topic);
    return table && table->SetFieldState(fieldId, state);
}

// Adds a user field to the file and to memory in one transaction. The new ID, and a Source if none
// was given, are written back into the caller's descriptor, and they stay there even if the call
// then fails.
bool TopicDatabase::AddField(qint32 topic, FieldDescriptor& field)
{
    TopicTable* table = GetTable(topic);
    if (!table || !FieldDescriptor::IsKnownType(field.Type))
        return false;
    field.ID = table->Fields().NextUserFieldId();
    // The ID is padded with zeros to nine digits, so an ID of 12 would give the source name
    // F000000012.
    if (field.Source.isEmpty())
        field.Source = QStringLiteral("F%1").arg(field.ID, 9, 10, QLatin1Char('0'));
    StoreTransaction transaction(this);
    if (!transaction.IsActive())
        return false;
    DataEngine* listener = table->GetListener();
    // The engine goes first, so a refusal there leaves the rows in memory as they were; returning
    // lets the destructor of transaction roll back the engine.
    if (listener && !listener->AddField(*table, field))
        return false;
    // The table journals the new field: a failed commit, or the rollback
    // of an enclosing transaction, takes it out of memory again.
    return table->AddField(field) && transaction.Commit();
}

bool TopicDatabase::ChangeFieldType(qint32 topic, qint32 fieldId, qint32 type)
{
    TopicTable* table = GetTable(topic);
    return table && table->ChangeFieldType(fieldId, type);
}

bool TopicDatabase::DeleteField(qint32 topic, qint32 fieldId)
{
    TopicTable* table = GetTable(topic);
    return table && table->DeleteField(fieldId);
}

bool TopicDatabase::GetDistinctValues(qint32 topic, qint32 fieldId, QStringList* texts) const
{
    const TopicTable* table = GetTable(topic);
    return table && table->GetDistinctValues(fieldId, texts);
}

// Appends to buffer and keeps what it already holds, so several rows can be gathered in one
// string. A missing table or row gives false and adds nothing.
bool TopicDatabase::AppendRowDisplay(qint32 topic, qint32 key, bool full, QString& buffer) const
{
    const TopicTable* table = GetTable(topic);
    const char* row = table ? table->RowOfKey(key) : nullptr;
    if (!row)
        return false;
    table->AppendTemplate(buffer, row, full);
    return true;
}

// The result of AppendRowDisplay is dropped, so a missing row shows as an empty string.
QString TopicDatabase::FormatRowDisplay(qint32 topic, qint32 key, bool full) const
{
    QString text;
    AppendRowDisplay(topic, key, full, text);
    return text;
}

QString TopicDatabase::FormatAnnotation(qint32 topic, qint32 key) const
{
    const TopicTable* table = GetTable(topic);
    const char* row = table ? table->RowOfKey(key) : nullptr;
    return row ? table->FormatAnnotation(row) : QString();
}

// Models are not kept in topic tables: this and the three methods below go directly to the engine,
// and fail when there is none.
bool TopicDatabase::ReadModel(StoredModel& model)
{
    return m_engine && m_engine->ReadModel(model);
}

bool TopicDatabase::WriteModel(StoredModel& model)
{
    return m_engine && m_engine->WriteModel(model);
}

bool TopicDatabase::DeleteModel(qint32 modelId)
{
    return m_engine && m_engine->DeleteModel(modelId);
}

bool TopicDatabase::ListModels(QList<qint32>& ids, QStringList& names)
{
    return m_engine && m_engine->ListModels(ids, names);
}

// ---------------------------------------------------------------------------
// Transactions

bool TopicDatabase::BeginTransaction()
{
    // The engine opens its level first; if it refuses, no level is recorded, and the two sides
    // keep the same depth.
    if (m_engine && !m_engine->BeginTrans())
        return false;
    // The level's mark is the journal size at its start. If five changes are recorded when an
    // inner level begins, the mark is 5, and rolling that level back undoes entries until five are
    // left.
    m_levels.append(m_journal.size());
    return true;
}

// Closes the innermost level after a commit as well as after a rollback. The journal is not cut
// here: what a committed inner level recorded stays, so that the rollback of an outer level can
// still undo it.
void TopicDatabase::EndLevel()
{
    m_levels.removeLast();
    // The slot count noted for the closed level is dropped, so that the next level opened at this
    // depth notes its own.
    for (TopicTable* table : std::as_const(m_touched)) {
        if (table->m_levelSlotStart.size() > m_levels.size())
            table->m_levelSlotStart.resize(m_levels.size());
    }
    if (m_levels.isEmpty())
        FinishOutermost();
}

// Refused outside a transaction, because the held writes are carried out by the outermost commit.
// Once set, the flag lasts until the outermost level ends, even if an inner level asked for it.
bool TopicDatabase::HoldFieldWrites()
{
    if (m_levels.isEmpty())
        return false;
    m_holdFieldWrites = true;
    return true;
}

bool TopicDatabase::WriteRowsBehind()
{
    return !m_levels.isEmpty() && m_engine && m_engine->WriteRecordsBehind();
}

// Like HoldFieldWrites, this needs an open level and stays in force until the outermost one ends.
// An empty progress function is allowed and leaves any earlier one in place.
bool TopicDatabase::BatchRemovals(std::function<void(qsizetype done, qsizetype total)> progress)
{
    if (m_levels.isEmpty())
        return false;
    m_batchRemovals = true;
    // An inner level's batch keeps the listener of the outer one.
    if (progress)
        m_commitProgress = std::move(progress);
    return true;
}

// Notes which value is to be written, not the value itself. It is read from the row at commit, so
// many changes of one field cost a single write of the last value, and an inner rollback needs no
// correction here.
void TopicDatabase::HoldFieldWrite(const TopicTable& table, qint32 key, qint32 fieldId)
{
    m_heldFields.insert({table.GetTopicId(), key, fieldId});
}

// Writes the held values in the order of topic, key and field. The set is emptied before the first
// write. A value that WriteHeldField finds no longer needs writing still counts as done, so
// progress can reach total.
bool TopicDatabase::WriteHeldFields(qsizetype& done, qsizetype total)
{
    const auto held = std::exchange(m_heldFields, {});
    RowBuffer row;
    for (const auto& [topic, key, fieldId] : held) {
        if (!WriteHeldField(topic, key, fieldId, row))
            return false;
        if (m_commitProgress)
            m_commitProgress(++done, total);
    }
    return true;
}

// Writes the held fields of one row ahead of the commit and removes them from the set, so the
// commit does not write them again.
bool TopicDatabase::WriteHeldFieldsOf(qint32 topic, qint32 key)
{
    // The set is sorted by topic, key and field, so the smallest and largest possible field ids
    // enclose the entries of this one row.
    const auto first = m_heldFields.lower_bound({topic, key, std::numeric_limits<qint32>::min()});
    const auto last = m_heldFields.upper_bound({topic, key, std::numeric_limits<qint32>::max()});
    bool ok = true;
    RowBuffer row;
    for (auto it = first; ok && it != last; ++it)
        ok = WriteHeldField(topic, key, std::get<2>(*it), row);
    // A failure fails the commit: what is left need not be written.
    m_heldFields.erase(first, last);
    return ok;
}

// Writes the present value of one field through the table's engine. True also covers the cases
// with nothing to write; false means the value could not be read or written, and makes the commit
// fail.
bool TopicDatabase::WriteHeldField(qint32 topic, qint32 key, qint32 fieldId, RowBuffer& row)
{
    TopicTable* table = GetTable(topic);
    // A row or field deleted meanwhile has nothing left to write (a field
    // whose deletion was rolled back is there again); a row never written
    // takes its values with its first commit.
    if (!table || !table->m_listener || !table->HasKey(key) || table->m_pendingNew.contains(key)
        || table->Fields().PositionOf(fieldId) < 0)
        return true;
    FieldValue value;
    return table->ReadRow(key, row, false) && row.GetFieldValue(fieldId, value) &&
           table->m_listener->WriteFieldValue(*table, key, value);
}

// Keys are gathered by topic, so that WriteHeldDeletes can pass them to the engine in batches,
// table by table.
void TopicDatabase::HoldDelete(const TopicTable& table, qint32 key)
{
    m_heldDeletes[table.GetTopicId()].append(key);
}

// Deletes the rows held by HoldDelete from the file. Rows that need no deletion are added to done
// at once, so that the count still ends at total.
bool TopicDatabase::WriteHeldDeletes(qsizetype& done, qsizetype total)
{
    // Told after each part of this many rows: a few hundredths of a second.
    constexpr qsizetype kPart = 4096;
    const auto held = std::exchange(m_heldDeletes, {});
    for (const auto& [topic, keys] : held) {
        TopicTable* table = GetTable(topic);
        if (!table || !table->m_listener) {
            done += keys.size();
            continue;
        }
        // A row that an inner level's rollback brought back stays.
        QList<qint32> gone;
        gone.reserve(keys.size());
        for (const qint32 key : keys) {
            if (!table->HasKey(key))
                gone.append(key);
        }
        done += keys.size() - gone.size();
        // With no one to tell about progress, all keys of the table go to the engine in one call.
        if (!m_commitProgress) {
            if (!gone.isEmpty() && !table->m_listener->DeleteObjects(*table, gone))
                return false;
            continue;
        }
        // In key order, each part visits its own pages of the file.
        std::sort(gone.begin(), gone.end());
        // With 10000 rows gone, the parts hold 4096, 4096 and 1808 keys, and progress is told
        // after each.
        for (qsizetype first = 0; first < gone.size(); first += kPart) {
            const qsizetype count = qMin(kPart, gone.size() - first);
            if (!table->m_listener->DeleteObjects(*table, gone.mid(first, count)))
                return false;
            done += count;
            m_commitProgress(done, total);
        }
    }
    return true;
}

// Commits the innermost level. On failure the level is undone in memory and closed as well, so the
// caller must not roll it back again; StoreTransaction clears its active mark before calling for
// this reason.
bool TopicDatabase::CommitTransaction()
{
    if (m_levels.isEmpty())
        return false;
    qsizetype done = 0;
    // The total covers held fields and held deletions together, since both report to the same
    // progress function and done runs on from one to the other.
    qsizetype total = qsizetype(m_heldFields.size());
    for (const auto& [topic, keys] : m_heldDeletes)
        total += keys.size();
    // Held work is written only when the level being closed is the outermost; an inner commit
    // leaves it in place. It must come before CommitTrans to be part of the same file transaction.
    // A failure here rolls back the engine, then memory.
    if (m_levels.size() == 1 && ((!m_heldFields.empty() && !WriteHeldFields(done, total)) ||
                                 (!m_heldDeletes.empty() && !WriteHeldDeletes(done, total)))) {
        if (m_engine)
            m_engine->Rollback();
        UndoTo(m_levels.last());
        EndLevel();
        return false;
    }
    if (m_engine && !m_engine->CommitTrans()) {
        // An inner level still has its savepoint; the outermost was rolled
        // back by the database already.
        if (m_levels.size() > 1)
            m_engine->Rollback();
        UndoTo(m_levels.last());
        EndLevel();
        return false;
    }
    EndLevel();
    return true;
}

// Memory is restored and the level closed even if the engine reports a failure, so the depth stays
// right; the engine's result is what the caller gets.
bool TopicDatabase::RollbackTransaction()
{
    if (m_levels.isEmpty())
        return false;
    const bool ok = !m_engine || m_engine->Rollback();
    UndoTo(m_levels.last());
    EndLevel();
    return ok;
}

namespace {

/// The first and one past the last byte in which the rows differ; first
/// equals last when they are equal.
std::pair<qint32, qint32> DifferingBytes(const char* a, const char* b, qint32 size)
{
    qint32 first = 0;
    while (first + 8 <= size && std::memcmp(a + first, b + first, 8) == 0)
        first += 8;
    while (first < size && a[first] == b[first])
        ++first;
    qint32 last = size;
    while (last - 8 >= first && std::memcmp(a + last - 8, b + last - 8, 8) == 0)
        last -= 8;
    while (last > first && a[last - 1] == b[last - 1])
        --last;
    return {first, last};
}

}  // namespace

// Records a row change for UndoTo; outside a transaction there is nothing to roll back to, and the
// call does nothing. Of a changed row only the span of differing bytes is kept, appended to one
// shared byte array that grows and shrinks in step with the journal.
void TopicDatabase::Journal(Change change, TopicTable* table, qint32 slot, const char* row, const char* replacement)
{
    if (m_levels.isEmpty())
        return;
    // A table's slots only grow through journaled additions, so its slot
    // count at its first change within a level is the count the level
    // began with. A slot added in the innermost level goes with that
    // level's rollback; its later changes need no record.
    const qsizetype depth = m_levels.size();
    QList<qint32>& starts = table->m_levelSlotStart;
    // Fills in the counts of all open levels in which the table had no change yet. Say it has 100
    // slots and the outer level adds slot 100: its start is 100, and later changes of that slot
    // are skipped. An inner level then starts at 101, so a change of slot 100 there is recorded,
    // as the inner rollback must restore it.
    while (starts.size() < depth)
        starts.append(change == Change::Added ? slot : table->m_slotCount);
    if (change == Change::Changed && slot >= starts.at(depth - 1))
        return;
    JournalEntry entry{change, slot, table};
    if (row) {
        const auto [first, last] =
            replacement ? DifferingBytes(row, replacement, table->GetRowSize()) : std::pair{0, table->GetRowSize()};
        if (first == last)
            return;  // nothing for a rollback to restore
        entry.offset = first;
        entry.length = last - first;
        m_journalBytes.append(row + first, last - first);
    }
    m_journal.append(entry);
    if (!m_touched.contains(table))
        m_touched.append(table);
}

void TopicDatabase::JournalFieldAdded(TopicTable* table, qint32 fieldId)
{
    if (m_levels.isEmpty())
        return;
    // For this kind of entry the slot member carries the field id, which UndoTo turns back into a
    // position.
    m_journal.append(JournalEntry{Change::FieldAdded, fieldId, table});
    if (!m_touched.contains(table))
        m_touched.append(table);
}

// Must be called while the field is still in the rows, as it copies the descriptor, the position
// and the values from them.
void TopicDatabase::JournalFieldRemoved(TopicTable* table, int position)
{
    if (m_levels.isEmpty())
        return;
    TopicTable::RemovedField removed;
    removed.field = *table->m_fields.GetAt(position);
    removed.position = position;
    const FieldDescriptor& field = removed.field;
    // Sparse values lie outside the rows, so they are collected as pairs of map key and value.
    // Other fields with a size are copied slot after slot: 1000 slots of a 4-byte field make a
    // column of 4000 bytes.
    if (table->IsSparse(field)) {
        for (auto it = table->m_sparseValues.cbegin(); it != table->m_sparseValues.cend(); ++it)
            for (const auto& [id, value] : it.value())
                if (id == field.ID)
                    removed.sparse.append({it.key(), value});
    } else if (field.Size > 0) {
        removed.column.reserve(qsizetype(table->m_slotCount) * field.Size);
        for (qint32 slot = 0; slot < table->m_slotCount; ++slot)
            removed.column.append(table->SlotData(slot) + field.Offset, field.Size);
    }
    // Here the slot member is the index of the saved field in m_removedFields, taken before the
    // append below.
    m_journal.append(JournalEntry{Change::FieldRemoved, qint32(m_removedFields.size()), table});
    m_removedFields.append(std::move(removed));
    if (!m_touched.contains(table))
        m_touched.append(table);
}

// Undoes journal entries, newest first, until size are left. The order is essential: slot numbers,
// row size and byte offsets of an entry hold only for the state right after that change, which is
// reached once all later ones are undone.
void TopicDatabase::UndoTo(qsizetype size)
{
    while (m_journal.size() > size) {
        const JournalEntry entry = m_journal.takeLast();
        switch (entry.change) {
        case Change::Added: entry.table->DropSlot(entry.slot); break;
        case Change::Changed: {
            // Later changes are undone already: the slot holds the row as
            // this change left it.
            const qsizetype at = m_journalBytes.size() - entry.length;
            // Starts from the row as it is now and puts the saved span back over it; the bytes
            // outside the span were equal before and after the change. The entry's bytes are the
            // last in m_journalBytes, so they can be cut off the end.
            QByteArray before(entry.table->SlotData(entry.slot), entry.table->GetRowSize());
            std::memcpy(before.data() + entry.offset, m_journalBytes.constData() + at, size_t(entry.length));
            m_journalBytes.truncate(at);
            entry.table->UndoChange(entry.slot, before);
            break;
        }
        case Change::Removed: entry.table->UndoRemove(entry.slot); break;
        case Change::FieldAdded:
            entry.table->DropFieldInMemory(entry.table->Fields().PositionOf(entry.slot));
            break;
        case Change::FieldRemoved:
            entry.table->RestoreFieldInMemory(m_removedFields.at(entry.slot));
            // The field just restored is the last one saved, so cutting the list at its index
            // removes exactly that one.
            m_removedFields.resize(entry.slot);
            break;
        }
    }
}

// Clears what belonged to the transaction as a whole, after a commit and after a rollback alike;
// held writes that a rollback left over are dropped here.
void TopicDatabase::FinishOutermost()
{
    m_holdFieldWrites = false;
    m_heldFields.clear();
    m_heldDeletes.clear();
    m_journal.clear();
    m_removedFields.clear();
    m_journalBytes.truncate(0);
    m_commitProgress = nullptr;
    if (std::exchange(m_batchRemovals, false)) {
        for (auto& [id, table] : m_tables)
            table->FlushParentRemovals();
    }
    // Compaction waits until the journal is empty, because its entries name rows by slot number.
    // The list is copied and cleared first, so the loop does not depend on m_touched.
    const QList<TopicTable*> touched = m_touched;
    m_touched.clear();
    for (TopicTable* table : touched)
        table->MaybeCompact();
}

// ---------------------------------------------------------------------------
// Id lists

void UniqueDWordArray(QList<qint32>& list)
{
    QSet<qint32> seen;
    list.removeIf([&seen](qint32 value) {
        if (seen.contains(value))
            return true;
        seen.insert(value);
        return false;
    });
}

// Respects how often a value occurs: each match uses up one occurrence in other. With list 1, 1,
// 2, 3 and other 1, 3, 3 the result is 1, 3. The order of list is kept, and an empty other empties
// it.
void IntersectDWordArrays(QList<qint32>& list, const QList<qint32>& other)
{
    QHash<qint32, int> available;
    for (qint32 value : other)
        ++available[value];
    list.removeIf([&available](qint32 value) {
        auto it = available.find(value);
        if (it == available.end() || it.value() == 0)
            return true;
        --it.value();
        return false;
    });
}

bool DWordArrayContains(qint32 value, const QList<qint32>& list)
{
    return list.contains(value);
}

// Gives the position of the first match, or -1 if the value is not in the list.
qsizetype DWordArrayIndexOf(qint32 value, const QList<qint32>& list)
{
    return list.indexOf(value);
}
