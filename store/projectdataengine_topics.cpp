// Records and the field dictionary: loading topics, writing rows and single
// values, deleting objects, reading blobs, and the edits of sys_Fields.

#include "store/projectdataengine.h"

#include "foundation/externalfiles.h"
#include "foundation/filehelpers.h"
#include "platform/dao/recordset.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/projectschema.h"
#include "store/rowbuffer.h"
#include "store/topictable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace {

using Kind = dao::Recordset::Kind;

// LoadTopic, WriteRecord, WriteFields, ReadRecord and the blob readers all ask here whether a
// field has a column in its topic's table, so the columns selected and the columns written follow
// one rule. A change here moves all of them at once. Memos and fields without a source never count
// as columns.
bool IsColumnField(const FieldDescriptor& field)
{
    return FieldDescriptor::IsKnownType(field.Type) && field.Type != FieldType::Memo && !field.Source.isEmpty() &&
           !field.HasState(FieldState::NotStored | FieldState::ValueTable);
}

/// Appends the value of the row's field at the position as a column holds
/// it (FieldView::ToColumnValue), read in place from the row's bytes; a
/// blob's value is made into `made`, which must have room for it. False
/// when there is nothing to write.
bool BindFieldOfRow(RowBuffer& row, int position, const FieldDescriptor& field,
                    QVarLengthArray<dao::BoundValue, 64>& values, QVarLengthArray<QVariant, 8>& made)
{
    // The row must reach the end of the field: one at offset 40 with 4 bytes needs at least 44.
    // Returning false makes WriteRecord leave the column out of the statement, which is not the
    // same as writing NULL into it.
    if (!row.GetTable() || row.RowSize() < qsizetype(field.Offset) + field.Size)
        return false;
    const char* data = std::as_const(row).RowData() + field.Offset;
    // The kind stays at its default, which is bound as NULL, unless a case below sets another.
    // Such a field still counts as written: the function returns true and the column is
    // overwritten with NULL.
    dao::BoundValue value;
    switch (field.Type) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        qint32 number;
        // Copied rather than read through a cast pointer, since a field's offset in the row
        // promises no alignment for its type. The other numeric cases do the same.
        std::memcpy(&number, data, sizeof number);
        // Only a field that can be missing gives kMissingInt its special meaning; in any other
        // integer field the same number is written as a plain number.
        if (field.CanBeMissing() && number == FieldDescriptor::kMissingInt)
            break;   // no value: NULL
        value.kind = dao::BoundValue::Kind::Integer;
        value.integer = number;
        break;
    }
    case FieldType::Real:
        std::memcpy(&value.real, data, sizeof value.real);
        // Unlike the integer case this does not ask CanBeMissing: a NaN in any real field goes to
        // the file as NULL.
        if (!std::isnan(value.real))   // no value: NULL
            value.kind = dao::BoundValue::Kind::Real;
        break;
    case FieldType::DateTime: {
        // A date lies in the row as its double followed directly by a 32-bit status. Only the
        // double has a place in the column, so each status other than a valid one ends up as NULL
        // and cannot be told apart afterwards.
        OleDate date;
        qint32 status;
        std::memcpy(&date.value, data, sizeof date.value);
        std::memcpy(&status, data + sizeof date.value, sizeof status);
        date.status = DateStatus(status);
        if (date.IsValid()) {
            value.kind = dao::BoundValue::Kind::Real;
            value.real = date.value;
        }
        break;
    }
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText:
        // Up to the first zero unit of the field's room, as GetText reads it.
        if (reinterpret_cast<quintptr>(data) % alignof(char16_t) == 0) {
            // The bound value points into the row itself, so the row must neither change nor go
            // away until the statement has run. The cast is allowed only because the address was
            // just checked for alignment.
            const auto* text = reinterpret_cast<const char16_t*>(data);
            const qsizetype capacity = field.Size / 2;
            value.kind = dao::BoundValue::Kind::Text;
            value.text = text;
            // When there is no zero unit, find returns the end of the room and the whole field is
            // text. With a Size of 20 the capacity is 10 units: "abc" gives 3, a full field gives
            // 10, an empty one 0.
            value.units = std::find(text, text + capacity, u'\0') - text;
            break;
        }
        // Text at an odd address cannot be read as char16_t in place, so it takes the general way
        // below and is bound from a value made for it. This is why `made` needs room for more than
        // the blobs.
        [[fallthrough]];
    default: {
        FieldValue other;
        QVariant stored;
        // Both lists are still untouched when this returns false, so the caller can skip the field
        // and keep its column list in step with the values.
        if (!row.GetFieldValueByIndex(position, other) || !other.ToColumnValue(stored))
            return false;
        // The caller reserved room for every field: values point into it.
        Q_ASSERT(made.size() < made.capacity());
        made.append(std::move(stored));
        value.kind = dao::BoundValue::Kind::Variant;
        value.variant = &made.last();
        break;
    }
    }
    values.append(value);
    return true;
}

/// The table's stored blob column of the field and its key column; false
/// when the field is no such column.
bool StoredBlobColumn(const TopicTable& table, qint32 fieldId, const FieldDescriptor*& field,
                      const FieldDescriptor*& keyField)
{
    // Id 0 is the key field in every topic's dictionary lookup of this class. Both out parameters
    // are set even when the result is false, and may then be null, so a caller may use them only
    // after true.
    field = table.Fields().GetById(fieldId);
    keyField = table.Fields().GetById(0);
    return !table.GetSource().isEmpty() && field && keyField && field->Type == FieldType::Blob &&
           IsColumnField(*field);
}

// Dates between 0100-01-01 and 9998-12-31 are valid wherever their time
// rounds to; the few outside take the general conversion.
constexpr double kFirstSureDay = -657434.0;
// The upper bound is exclusive: 2958099.5 is stored directly by StoreColumn, 2958100.0 already
// goes through the general conversion.
constexpr double kLastSureDay = 2958100.0;

/// Where one loaded column goes in a row.
struct ColumnSlot {
    // Index in the topic's FieldList. The direct way in StoreColumn works from offset and type
    // alone; LoadTopic needs the position when it has to fall back on a FieldValue.
    int position;  // of the field
    qint32 offset;
    qint32 type;
    qsizetype units;  // capacity of a text field
    bool canBeMissing;  // NULL is no value, which the general conversion stores
};

/// Stores the column of the current row into the row for the types and
/// storage classes a column normally holds; false when the value needs the
/// general conversion (and its checks). The row starts zeroed.
bool StoreColumn(const dao::Recordset& rs, int column, const ColumnSlot& slot, char* row)
{
    char* at = row + slot.offset;
    const Kind kind = rs.GetKind(column);
    switch (slot.type) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        // The row was zeroed, so a NULL that simply reads as 0 needs no work. In a field that can
        // be missing 0 would be a real value, so false sends it to the conversion that stores the
        // missing mark.
        if (kind == Kind::Null)
            return !slot.canBeMissing;
        const qint64 number = rs.GetInt64(column);
        // SQLite integers have 64 bits, the row's have 32. A stored 2147483648 must not be
        // narrowed without notice, so it is handed to FromColumnValue, which accepts or refuses it
        // with a reason.
        if (kind != Kind::Integer || number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max())
            return false;
        const qint32 value = qint32(number);
        std::memcpy(at, &value, sizeof value);
        return true;
    }
    case FieldType::Real: {
        if (kind == Kind::Null)
            return !slot.canBeMissing;
        // SQLite keeps a storage class per value, not per column, so a whole number may lie in a
        // real column as an integer. Both classes convert to double; text and blobs are left to
        // the general conversion.
        if (kind != Kind::Real && kind != Kind::Integer)
            return false;
        const double value = rs.GetDouble(column);
        std::memcpy(at, &value, sizeof value);
        return true;
    }
    case FieldType::DateTime: {
        const double days = kind == Kind::Null ? 0 : rs.GetDouble(column);
        // The range test is negated as a whole, so that a NaN, which fails both comparisons, is
        // turned away as well. Within the range the status can be set to valid without asking
        // OleDate.
        if (kind != Kind::Null && (kind != Kind::Real || !(days >= kFirstSureDay && days < kLastSureDay)))
            return false;
        const qint32 status = qint32(kind == Kind::Null ? DateStatus::Null : DateStatus::Valid);
        // The same layout BindFieldOfRow reads: the double first, the 32-bit status right behind
        // it. A NULL gets 0 days and an explicit Null status, so it is not left to what a zeroed
        // status would mean.
        std::memcpy(at, &days, sizeof days);
        std::memcpy(at + sizeof days, &status, sizeof status);
        return true;
    }
    case FieldType::ShortText:
    case FieldType::Text:
    case FieldType::LongText: {
        if (kind == Kind::Null)
            return true;
        if (kind != Kind::Text)
            return false;
        const QStringView text = rs.GetTextView(column);
        qsizetype units = qMin(text.size(), slot.units);
        // A cut at the capacity may fall inside a surrogate pair. With room for 10 units and a
        // pair in units 9 and 10, counted from 0, the tenth unit kept would be half a character,
        // so only 9 are kept. Text that fits is not touched.
        if (units < text.size() && units > 0 && text.at(units - 1).isHighSurrogate())
            --units;
        // An empty text may come with a null pointer, which memcpy must not be given even for 0
        // bytes. The end of a shorter text needs no writing, since the zeroed row already supplies
        // the zero unit.
        if (units > 0)
            std::memcpy(at, text.utf16(), size_t(units) * 2);
        return true;
    }
    default: return false;
    }
}

/// The text a value gives to another type: reals in full, everything else
/// as it is displayed.
QString TextForRetype(const FieldValue& value)
{
    // The shortest digits that read back as the same double, without an exponent: 0.1 gives "0.1"
    // and 1e-7 gives "0.0000001". ConvertStoredValues parses this text as the new type, so digits
    // dropped here would be lost from the file.
    return value.Type == FieldType::Real ? QString::number(value.GetReal(), 'f', QLocale::FloatingPointShortest)
                                         : value.Format();
}

}  // namespace

// Each step needs the one before: the topic's row names its table and sort field, the dictionary
// fixes the layout of a row, the values from sys_Values are gathered by object, and then the
// records are read and take theirs as they pass. A failure leaves the table with whatever was read
// so far, so its rows may be used only after true.
bool ProjectDataEngine::LoadTopic(TopicTable& table)
{
    if (!WriteHeldFirst())
        return false;
    // Kept statements are found by field positions, and the dictionary is about to be read anew. A
    // position that now means another field would bring back a statement that writes into the
    // wrong column. The caches are shared by all topics, so the others' statements are made again
    // too.
    m_writeStatements.clear();
    m_fieldStatements.clear();
    table.Reset();
    table.SetListener(this);
    const qint32 topic = table.GetTopicId();
    if (!IsOpen())
        return FailText(StoreText::ProjectMissing, EngineError::Failed);
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT [Name],[Source],[SortField],[NameFormat],[FullNameFormat],[AnnotationFormat] "
                                "FROM [sys_Topics] WHERE [ID]=?;"),
                 {topic}))
        return FailRead();
    if (rs.IsEOF())
        return FailText(StoreText::CannotRead, EngineError::BadValue,
                        QStringLiteral("sys_Topics has no row %1").arg(topic));
    table.SetName(rs.GetValue(0).toString());
    table.SetSource(rs.GetValue(1).toString());
    table.SetSortField(rs.GetValue(2).toString());
    // Template 1 comes from column 3 of the SELECT, template 2 from column 4 and template 3 from
    // column 5, hence the 2 + which. The order of the columns in the SELECT and kTemplateCount
    // have to change together.
    for (int which = 1; which <= TopicTable::kTemplateCount; ++which)
        table.ParseDisplayTemplate(rs.GetValue(2 + which).toString(), which);

    if (!rs.Open(QStringLiteral("SELECT [ID],[Name],[Source],[Type],[State],[ParentTopicID],[DefaultValue],"
                                "[Categorial] FROM [sys_Fields] WHERE [TopicID]=? ORDER BY [ID];"),
                 {topic}))
        return FailRead();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // A field the table refuses (a type this program does not know, an
        // id given twice) would hide its values: the topic is not loaded.
        if (!table.AddField(FieldDescriptor::FromFieldRecord(
                qint32(rs.GetInt64(0)), rs.GetValue(1).toString(), rs.GetValue(2).toString(), qint32(rs.GetInt64(3)),
                qint32(rs.GetInt64(4)), qint32(rs.GetInt64(5)), rs.GetValue(6).toString(), qint32(rs.GetInt64(7)))))
            return FailText(StoreText::BadValue, EngineError::BadValue,
                            QStringLiteral("sys_Fields, %1: %2").arg(table.GetSource(), table.LastError()));
    }
    // A failed step ends the loop just as the last row does. Without a look at the status a
    // dictionary cut short would pass for a whole one, and the fields after the break would
    // silently be absent.
    if (rs.IsOpen() && m_db.LastStatus() != dao::Status::Ok)
        return FailRead();
    // Set before the return below, so that a topic without a table of its own gets it as well. The
    // mark may lie above every id just read, when the field with the greatest id was deleted.
    table.SetFieldIdHighWater(ReadMark(schema::kFieldMarkPrefix, topic));
    const QString source = table.GetSource();
    // A topic without a source has a dictionary but no records; that is a complete load, not a
    // failure.
    if (source.isEmpty())
        return true;

    if (!rs.Open(QStringLiteral("SELECT count(*) FROM %1;").arg(dao::QuoteName(source))))
        return FailRead();
    // The count only accompanies the rows into AppendRow and serves as the total for the progress;
    // the loop below ends with the records themselves, not with this number.
    const qint32 expected = qint32(qMin<qint64>(rs.GetInt64(0), std::numeric_limits<qint32>::max()));

    // The values kept in sys_Values, by object: one query for the topic.
    QHash<qint32, QList<std::pair<qint32, QString>>> userValues;
    // A topic without such fields is spared the query. Reading in rowid order settles duplicates:
    // if an object has two rows for one field, the later one is applied last and its value stands.
    if (table.CountValueFields() > 0) {
        if (!rs.Open(QStringLiteral("SELECT [ObjectID],[FieldID],[Value] FROM [sys_Values] WHERE [TopicID]=? "
                                    "ORDER BY rowid;"),
                     {topic}))
            return FailRead();
        for (; !rs.IsEOF(); rs.MoveNext())
            userValues[qint32(rs.GetInt64(0))].append({qint32(rs.GetInt64(1)), rs.GetValue(2).toString()});
    }

    const FieldList& fields = table.Fields();
    QList<ColumnSlot> loaded;
    QList<int> valuePositions;
    QList<int> missingValuePositions;
    QStringList columns;
    for (int i = 0; i < fields.Count(); ++i) {
        const FieldDescriptor* field = fields.GetAt(i);
        // These fields have a place in the row but no column, so they stay out of the SELECT and
        // are filled from userValues instead.
        if (field->HasState(FieldState::ValueTable) && !field->HasState(FieldState::NotStored)) {
            valuePositions.append(i);
            if (field->CanBeMissing())
                missingValuePositions.append(i);
        }
        // Blobs are left out of the load, which keeps large contents out of memory; ReadRecord and
        // the ReadStoredBlob methods fetch them from the file when they are wanted.
        if (IsColumnField(*field) && field->Type != FieldType::Blob) {
            // Both lists must grow together: entry c of `loaded` describes column c of the SELECT,
            // and that index is what StoreColumn and GetValue are given below.
            loaded.append({i, field->Offset, field->Type, FieldDescriptor::TextUnitsOfType(field->Type),
                           field->CanBeMissing()});
            columns.append(dao::QuoteName(field->Source));
        }
    }
    if (columns.isEmpty())
        return true;
    // Records are mostly stored in key order: a topic ordered by key reads
    // them as they lie, and only when one comes out of order asks SQLite to
    // sort (through the key index, which costs a lookup per record).
    const QString sort = table.GetSortField();
    const bool byKey = sort.isEmpty() || sort.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0;
    const QString select =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), dao::QuoteName(source));
    // The key is added as a second criterion, so that records with equal sort values come in the
    // same order at each load.
    const QString sorted = select + QStringLiteral(" ORDER BY %1;")
                                        .arg(byKey ? QStringLiteral("[ID]")
                                                   : dao::QuoteName(sort) + QStringLiteral(",[ID]"));
    // OutOfOrder is no error and sets none: it only tells the caller that the unsorted pass was
    // not enough.
    enum class Read { Done, OutOfOrder, Failed };
    const auto readRecords = [&](const QString& sql, bool inKeyOrder) {
        if (!rs.Open(sql))
            return FailRead(), Read::Failed;
        // One buffer serves all records. Starting each from zeroed bytes keeps the last record's
        // values out of the next, and StoreColumn relies on it for NULLs and for the end of short
        // texts.
        RowBuffer row;
        table.InitRowBuffer(row);
        // The smallest possible number, so that the first record passes the order check whatever
        // its key, a negative one included.
        qint32 previousKey = std::numeric_limits<qint32>::min();
        qint32 read = 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            char* data = row.RowData();
            std::memset(data, 0, size_t(table.GetRowSize()));
            for (int c = 0; c < loaded.size(); ++c) {
                if (StoreColumn(rs, c, loaded.at(c), data))
                    continue;
                FieldValue value;
                QString reason;
                // The value is a view of the field inside the row, so what FromColumnValue stores
                // lands in the row's own bytes.
                row.GetFieldValueByIndex(loaded.at(c).position, value);
                if (!value.FromColumnValue(rs.GetValue(c), &reason)) {
                    // The buffer still carries the key of the record before, since the columns
                    // were written straight into its bytes. Without this the message would name
                    // the wrong record.
                    row.SyncKey();
                    FailText(StoreText::BadValue, EngineError::BadValue,
                             QStringLiteral("%1, %2: %3").arg(source, QString::number(row.GetKey()), reason));
                    return Read::Failed;
                }
            }
            row.SyncKey();
            // With keys 1, 2, 5, 3 the pass stops at 3, after three rows were already appended.
            // Equal neighbours do not count as out of order.
            if (inKeyOrder && row.GetKey() < previousKey)
                return Read::OutOfOrder;
            previousKey = row.GetKey();
            // An object without a row of its own in sys_Values holds no value there.
            for (const int position : std::as_const(missingValuePositions)) {
                FieldValue value;
                if (row.GetFieldValueByIndex(position, value))
                    value.SetMissing();
            }
            for (const auto& [fieldId, text] : userValues.value(row.GetKey())) {
                FieldValue value;
                // A row of sys_Values whose field the dictionary no longer has, or which is not
                // kept there, is passed over and does not make the topic unreadable. The missing
                // marks were set just before, so a stored value replaces the mark.
                if (!row.GetFieldValue(fieldId, value) || !valuePositions.contains(fields.PositionOf(fieldId)))
                    continue;
                // Read as strictly as a column: a text that is not wholly a
                // value of the field's type is refused, not read as zero.
                if (!value.FromColumnValue(text)) {
                    FailText(StoreText::BadValue, EngineError::BadValue,
                             QStringLiteral("sys_Values, %1 %2, %3: \"%4\"")
                                 .arg(source, QString::number(row.GetKey()), value.Name, text));
                    return Read::Failed;
                }
            }
            table.AppendRow(row, expected);
            // Told once per 256 records: a topic of 1000 reports 256, 512 and 768 and nothing at
            // the end, so a listener cannot wait for read to reach total. A second, sorted pass
            // starts again from the beginning.
            if (m_loadProgress && (++read & 255) == 0)
                m_loadProgress(read, expected);
        }
        return m_db.LastStatus() == dao::Status::Ok ? Read::Done : (FailRead(), Read::Failed);
    };
    Read read = readRecords(byKey ? select + QLatin1Char(';') : sorted, byKey);
    // The rows before the break are already in the table and would be there twice after the second
    // pass, so they go first. The second pass does not check the order and therefore cannot come
    // back with OutOfOrder.
    if (read == Read::OutOfOrder) {
        table.ClearRows();
        read = readRecords(sorted, false);
    }
    if (read != Read::Done)
        return false;
    // Only now do the rows stand in their final order and number, so the indexes are built once
    // here, after a possible second pass.
    table.RebuildIndexes();
    table.SetKeyHighWater(ReadMark(schema::kKeyMarkPrefix, topic));
    return true;
}

// The reference points into the cache, where the next insertion or a clear may invalidate it; both
// callers take a copy. The key column is not part of the cache key, so one topic has to come with
// the same key column each time.
const std::pair<QString, QString>& ProjectDataEngine::WriteStatements(const TopicTable& table, const QString& keyColumn,
                                                                     const qint32* columnSet, qsizetype size)
{
    // Looked up without a copy; the key is copied only when it is new.
    const QByteArray key =
        QByteArray::fromRawData(reinterpret_cast<const char*>(columnSet), size * qsizetype(sizeof(qint32)));
    auto statements = m_writeStatements.constFind(key);
    if (statements != m_writeStatements.cend())
        return *statements;
    QStringList assignments;
    QStringList columns;
    // Entry 0 is the tag that tells statement families apart, not a position. For topic 3 and
    // fields 0, 1 and 4 the set is 3, 0, 1, 4, and only the last three name columns.
    for (qsizetype c = 1; c < size; ++c) {
        const QString column = dao::QuoteName(table.Fields().GetAt(columnSet[c])->Source);
        assignments.append(column + QStringLiteral("=?"));
        columns.append(column);
    }
    const QString source = dao::QuoteName(table.GetSource());
    const QStringList marks(columns.size(), QStringLiteral("?"));
    // Both statements list the columns in the same order, so one list of values serves either. For
    // columns A and B they read UPDATE t SET A=?,B=? WHERE ID=? and INSERT INTO t(A,B)
    // VALUES(?,?): the UPDATE takes the key as one more value at the end. The cache key is copied
    // because the raw one points into the caller's array.
    return *m_writeStatements.insert(
        QByteArray(key.constData(), key.size()),
        {QStringLiteral("UPDATE %1 SET %2 WHERE %3=?;")
             .arg(source, assignments.join(QLatin1Char(',')), dao::QuoteName(keyColumn)),
         QStringLiteral("INSERT INTO %1(%2) VALUES(%3);")
             .arg(source, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))});
}

// Collects the columns to write and their values, then inserts straight away where the record is
// known to be new, and otherwise updates first and inserts if no record was found. With full, the
// values in sys_Values follow in the same transaction.
bool ProjectDataEngine::WriteRecord(RowBuffer& row, bool withBlobs, bool full)
{
    const TopicTable* table = row.GetTable();
    if (!IsOpen() || !table || table->GetSource().isEmpty() || row.GetKeyColumn().isEmpty() || !WriteHeldFirst())
        return false;
    const FieldList& fields = table->Fields();
    // The statements depend on the columns written: they are kept by the
    // topic id followed by the positions of those fields.
    QVarLengthArray<qint32, 64> columnSet{table->GetTopicId()};
    // Values are bound from the row's bytes in place; only blobs take a
    // value made for them. Neither list may grow past its reserve.
    QVarLengthArray<dao::BoundValue, 64> values;
    QVarLengthArray<QVariant, 8> made;
    // One more than the fields, for the key that the UPDATE needs behind the column values: a
    // topic of 12 fields reserves 13 here and 12 made values.
    values.reserve(fields.Count() + 1);
    made.reserve(fields.Count());
    for (int i = 0; i < fields.Count(); ++i) {
        const FieldDescriptor* field = fields.GetAt(i);
        // Without full, the user's variables stay as they are in the file.
        if (!IsColumnField(*field) || (!full && field->HasState(FieldState::UserVariable)) ||
            (field->Type == FieldType::Blob && !withBlobs))
            continue;
        if (!BindFieldOfRow(row, i, *field, values, made))
            continue;  // a blob that was not loaded keeps its column
        // Appended only after the value was bound, so value n belongs to position n + 1 of the
        // set. If the two lists got out of step, values would go into the wrong columns.
        columnSet.append(i);
    }
    if (values.isEmpty())
        return false;
    const auto statements = WriteStatements(*table, row.GetKeyColumn(), columnSet.constData(), columnSet.size());
    // The record is one statement that changes the file (an UPDATE that
    // finds no record changes nothing before its INSERT), and a statement is
    // atomic. Only the user's values add writes that must stand or fall
    // with it, and only they need a transaction of their own.
    const bool withValues = full && table->CountValueFields() > 0;
    std::optional<dao::Transaction> transaction;
    if (withValues && !transaction.emplace(m_db).IsActive())
        return FailDb();
    const qint32 key = row.GetKey();
    // Null means nothing is known about the key, as in a file this engine did not make or for a
    // key outside the tracked range; the write then tries the UPDATE first.
    std::vector<bool>* written =
        m_created && key >= 0 && key < kTrackedKeys ? &m_writtenKeys[table->GetTopicId()] : nullptr;
    // Doubling keeps the growth cheap when keys rise one by one: with 1000 entries key 1000 makes
    // it 2000, while key 5000 makes it 5001. The cap cannot cut off the key itself, which was
    // checked to be below kTrackedKeys. New entries start as false.
    if (written && size_t(key) >= written->size())
        written->resize(std::min(std::max(size_t(key) + 1, written->size() * 2), size_t(kTrackedKeys)));
    const qsizetype count = values.size();
    bool ok;
    if (table->HasNoRecordYet(key) || (written && !(*written)[size_t(key)])) {
        // A record with values of its own takes them in its own transaction.
        ok = withValues ? m_db.Execute(statements.second, values.constData(), count)
                        : m_db.ExecuteBehind(statements.second, values.constData(), count, table->GetSource());
    } else {
        dao::BoundValue keyValue;
        keyValue.kind = dao::BoundValue::Kind::Integer;
        keyValue.integer = key;
        values.append(keyValue);
        // The count includes the key for the WHERE. SQLite counts a row it found as changed even
        // if the values were the same, so 0 affected rows means that there is no record, and the
        // INSERT then takes the list without the key.
        ok = m_db.Execute(statements.first, values.constData(), count + 1);
        if (ok && m_db.GetRecordsAffected() == 0)
            ok = m_db.Execute(statements.second, values.constData(), count);
    }
    // The mark stays even if the caller's transaction is rolled back later. That errs on the
    // harmless side: a key wrongly marked costs an UPDATE that finds nothing, while a key wrongly
    // unmarked would be inserted over an existing record.
    if (ok && written)
        (*written)[size_t(key)] = true;
    ok = ok && (!withValues || (WriteUserValues(row) && transaction->Commit()));
    return ok || FailDb(table->GetSource());
}

// At most one of the two statements changes the file, so the pair needs no transaction of its own.
// A failure only returns false; setting LastError is left to the caller.
bool ProjectDataEngine::UpsertUserValue(qint32 topic, qint32 fieldId, qint32 objectId, const QString& text)
{
    // In the order of both the WHERE and the INSERT's first three columns; the text therefore
    // stands before these values in the UPDATE and after them in the INSERT.
    const QVariantList where = {topic, fieldId, objectId};
    if (!m_db.Execute(QStringLiteral("UPDATE [sys_Values] SET [Value]=? WHERE [TopicID]=? AND [FieldID]=? AND "
                                     "[ObjectID]=?;"),
                      QVariantList{text} + where))
        return false;
    return m_db.GetRecordsAffected() > 0 ||
           m_db.Execute(QStringLiteral("INSERT INTO [sys_Values]([TopicID],[FieldID],[ObjectID],[Value]) "
                                       "VALUES(?,?,?,?);"),
                        where + QVariantList{text});
}

// Writes all stored value fields of the row, changed or not, each as its storage text. It runs
// inside WriteRecord's transaction, after the record itself, so that neither can be committed
// without the other.
bool ProjectDataEngine::WriteUserValues(RowBuffer& row)
{
    const TopicTable* table = row.GetTable();
    for (int i = 0; i < row.GetFieldCount(); ++i) {
        FieldValue value;
        if (!row.GetFieldValueByIndex(i, value) || !value.HasState(FieldState::ValueTable) ||
            value.HasState(FieldState::NotStored))
            continue;
        if (!UpsertUserValue(table->GetTopicId(), value.ID, row.GetKey(), value.ToStorageText()))
            return false;
    }
    return true;
}

bool ProjectDataEngine::WriteFieldValue(TopicTable& table, qint32 key, const FieldValue& value)
{
    if (!IsOpen() || !WriteHeldFirst())
        return false;
    // Having nothing to store counts as success, so a caller may pass any field without sorting
    // out these kinds first.
    if (value.HasState(FieldState::NotStored) || value.Type == FieldType::Memo)
        return true;
    if (value.HasState(FieldState::ValueTable))
        return UpsertUserValue(table.GetTopicId(), value.ID, key, value.ToStorageText()) || FailDb();
    const FieldDescriptor* keyField = table.Fields().GetById(0);
    QVariant stored;
    if (!keyField || table.GetSource().isEmpty() || !value.ToColumnValue(stored))
        return false;
    // Counters are written one value at a time, often in long loops.
    auto statement = m_fieldStatements.constFind({table.GetTopicId(), value.ID});
    if (statement == m_fieldStatements.cend()) {
        statement = m_fieldStatements.insert({table.GetTopicId(), value.ID},
                                             QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?;")
                                                 .arg(dao::QuoteName(table.GetSource()), dao::QuoteName(value.Source),
                                                      dao::QuoteName(keyField->Source)));
    }
    if (m_db.IsWritingBehind()) {
        // Behind, a row without its record fails the transaction instead.
        const QVariant keyValue(key);
        dao::BoundValue values[2];
        values[0].kind = values[1].kind = dao::BoundValue::Kind::Variant;
        values[0].variant = &stored;
        values[1].variant = &keyValue;
        return m_db.ExecuteBehind(*statement, values, 2, table.GetSource()) || FailDb(table.GetSource());
    }
    if (!m_db.Execute(*statement, {stored, key}))
        return FailDb(table.GetSource());
    // A row that was never committed has no record to take the value.
    return m_db.GetRecordsAffected() > 0;
}

bool ProjectDataEngine::WriteFields(TopicTable& table, const QList<qint32>& fieldIds, const QList<RowBuffer*>& rows)
{
    const FieldDescriptor* keyField = table.Fields().GetById(0);
    // While holding, the kept writes have to stay kept, and WriteHeldFirst would refuse; so it is
    // asked only when not holding, to bring older kept writes into the file before newer ones.
    if (!IsOpen() || !keyField || table.GetSource().isEmpty() || (!m_holding && !WriteHeldFirst()))
        return false;
    const FieldList& fields = table.Fields();
    // Keyed like the row statements, with the topic id negated.
    QVarLengthArray<qint32, 16> columnSet{-1 - table.GetTopicId()};
    for (const qint32 id : fieldIds) {
        // One unsuitable field sends the whole call, with all its fields, to the base class. The
        // key is among them: an UPDATE that finds its record by the key is not the place to change
        // it.
        const int position = fields.PositionOf(id);
        const FieldDescriptor* field = position >= 0 ? fields.GetAt(position) : nullptr;
        // Values kept outside the record and blobs take the whole row's path.
        if (!field || !IsColumnField(*field) || field->HasState(FieldState::UserVariable) ||
            field->Type == FieldType::Blob || id == 0)
            return DataEngine::WriteFields(table, fieldIds, rows);
        columnSet.append(position);
    }
    // A size of 1 means the tag alone: no field was asked for.
    if (columnSet.size() == 1 || rows.isEmpty())
        return true;
    // A copy: a row written whole below may add statements to the cache.
    const auto statements = WriteStatements(table, keyField->Source, columnSet.constData(), columnSet.size());
    if (m_holding) {
        // The fields' bytes are kept, made values only when written.
        QList<FieldDescriptor> written;
        // The descriptors are copied with their types and offsets, so that the kept bytes can
        // still be turned into values without asking the table.
        for (qsizetype c = 1; c < columnSet.size(); ++c)
            written.append(*fields.GetAt(columnSet.at(c)));
        const qint32 shape = m_held.ShapeIndex(statements.first, written);
        for (RowBuffer* row : rows)
            m_held.AddRow(shape, row->GetKey(), row->RowData());
        return true;
    }
    QVariantList values;
    values.reserve(columnSet.size());
    // Each row is a statement of its own, without a transaction opened here: a failure part of the
    // way leaves the earlier rows written, and it is the caller's transaction that ties them
    // together.
    for (RowBuffer* row : rows) {
        values.clear();
        for (qsizetype c = 1; c < columnSet.size(); ++c) {
            FieldValue value;
            QVariant stored;
            if (!row->GetFieldValueByIndex(columnSet.at(c), value) || !value.ToColumnValue(stored))
                return false;
            values.append(stored);
        }
        values.append(row->GetKey());
        if (!m_db.Execute(statements.first, values))
            return FailDb(table.GetSource());
        // The UPDATE found no record, so the row is written whole instead, but without blobs and
        // without the user's variables.
        if (m_db.GetRecordsAffected() == 0 && !WriteRecord(*row, false, false))
            return false;
    }
    return true;
}

bool ProjectDataEngine::DeleteObject(TopicTable& table, qint32 key)
{
    const FieldDescriptor* keyField = table.Fields().GetById(0);
    if (!IsOpen() || !keyField || table.GetSource().isEmpty() || !WriteHeldFirst())
        return false;
    const qint32 topic = table.GetTopicId();
    // Record, user values and key mark go together, so the file cannot lose its greatest key
    // without keeping the mark. With a greatest key of 10 and a kept mark of 7, deleting key 9
    // writes the mark 10, while deleting key 5 leaves it at 7.
    dao::Transaction transaction(m_db);
    bool ok = transaction.IsActive() &&
              m_db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2=?;")
                               .arg(dao::QuoteName(table.GetSource()), dao::QuoteName(keyField->Source)),
                           {key}) &&
              m_db.Execute(QStringLiteral("DELETE FROM [sys_Values] WHERE [TopicID]=? AND [ObjectID]=?;"),
                           {topic, key});
    // Once the greatest key is gone, only the kept mark keeps it from
    // being handed out again after the next open.
    if (ok && key >= ReadMark(schema::kKeyMarkPrefix, topic))
        ok = RaiseMark(schema::kKeyMarkPrefix, topic, qMax(key, table.GetKeyHighWater()));
    return (ok && transaction.Commit()) || FailDb(table.GetSource());
}

bool ProjectDataEngine::DeleteObjects(TopicTable& table, const QList<qint32>& keys)
{
    const FieldDescriptor* keyField = table.Fields().GetById(0);
    if (!IsOpen() || !keyField || table.GetSource().isEmpty() || !WriteHeldFirst())
        return false;
    if (keys.isEmpty())
        return true;
    // Sorted in a copy, since the caller's order is not ours to change. After the loop the last
    // entry is the greatest key, which is all the mark needs.
    QList<qint32> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const qint32 topic = table.GetTopicId();
    dao::Transaction transaction(m_db);
    bool ok = transaction.IsActive();
    // Keys go in lists of a few fixed lengths, so that the prepared
    // statements are reused; in key order, the pages are visited once.
    for (qsizetype done = 0; ok && done < sorted.size();) {
        const qsizetype left = sorted.size() - done;
        // For 600 keys the lists hold 512, 64, 8, 8 and 8; for 603, three single keys follow. Only
        // four statement texts per table can arise this way.
        const qsizetype count = left >= 512 ? 512 : left >= 64 ? 64 : left >= 8 ? 8 : 1;
        QVariantList values;
        values.reserve(count + 1);
        // The topic id stands first because the DELETE on sys_Values takes the list as it is; the
        // DELETE on the records drops it with mid(1).
        values.append(topic);
        for (qsizetype i = 0; i < count; ++i)
            values.append(sorted.at(done + i));
        QString marks = QStringLiteral("?");
        marks.reserve(int(count * 2));
        for (qsizetype i = 1; i < count; ++i)
            marks += QStringLiteral(",?");
        ok = m_db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3);")
                              .arg(dao::QuoteName(table.GetSource()), dao::QuoteName(keyField->Source), marks),
                          values.mid(1)) &&
             m_db.Execute(QStringLiteral("DELETE FROM [sys_Values] WHERE [TopicID]=? AND [ObjectID] IN (%1);").arg(marks),
                          values);
        done += count;
    }
    // As DeleteObject does for its key, once for the greatest.
    if (ok && sorted.last() >= ReadMark(schema::kKeyMarkPrefix, topic))
        ok = RaiseMark(schema::kKeyMarkPrefix, topic, qMax(sorted.last(), table.GetKeyHighWater()));
    return (ok && transaction.Commit()) || FailDb(table.GetSource());
}

// Fetches only the blob columns of the row; the other fields came with LoadTopic. Kept writes need
// not be written first, since WriteFields keeps no blobs. A damaged or unresolved blob does not
// make the result false.
bool ProjectDataEngine::ReadRecord(RowBuffer& row)
{
    const TopicTable* table = row.GetTable();
    if (!IsOpen() || !table || table->GetSource().isEmpty())
        return false;
    QList<int> positions;
    QStringList columns;
    for (int i = 0; i < row.GetFieldCount(); ++i) {
        const FieldDescriptor* field = table->Fields().GetAt(i);
        if (field->Type == FieldType::Blob && IsColumnField(*field)) {
            positions.append(i);
            columns.append(dao::QuoteName(field->Source));
        }
    }
    if (columns.isEmpty())
        return true;
    // The statement is kept: exports read every row of a topic this way.
    QVariantList stored;
    if (!m_db.QueryFirstRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? LIMIT 1;")
                                .arg(columns.join(QLatin1Char(',')), dao::QuoteName(table->GetSource()),
                                     dao::QuoteName(row.GetKeyColumn())),
                            {row.GetKey()}, stored))
        return FailRead(table->GetSource());
    // The bounds cover an empty result too: without a record nothing is touched and the blobs stay
    // as they were.
    for (int c = 0; c < stored.size() && c < positions.size(); ++c) {
        FieldValue value;
        QString reason;
        row.GetFieldValueByIndex(positions.at(c), value);
        // A damaged blob stays not loaded, so no write replaces it.
        if (!value.FromColumnValue(stored.at(c), &reason))
            FailText(StoreText::DamagedValue, EngineError::BadValue,
                     QStringLiteral("%1 %2: %3").arg(table->GetSource(), QString::number(row.GetKey()), reason));
        else
            LoadExternalContent(value);
    }
    return true;
}

bool ProjectDataEngine::ReadStoredBlob(const TopicTable& table, qint32 key, qint32 fieldId, QByteArray& stored)
{
    const FieldDescriptor* field = nullptr;
    const FieldDescriptor* keyField = nullptr;
    if (!IsOpen() || !StoredBlobColumn(table, fieldId, field, keyField))
        return false;
    QVariant value;
    if (!m_db.QueryValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? LIMIT 1;")
                             .arg(dao::QuoteName(field->Source), dao::QuoteName(table.GetSource()),
                                  dao::QuoteName(keyField->Source)),
                         {key}, value))
        return false;
    // toByteArray would quietly turn a text or a number into bytes. Such a value is no stored
    // blob, so it is refused and `stored` is left alone; NULL passes and gives an empty array.
    if (!value.isNull() && value.typeId() != QMetaType::QByteArray)
        return false;
    stored = value.toByteArray();
    return true;
}

quint64 ProjectDataEngine::StoredStamp(const TopicTable& table)
{
    // A topic without a table has nothing stored whose state could be stamped, and gets 0.
    return table.GetSource().isEmpty() ? 0 : m_db.TableStamp(table.GetSource());
}

bool ProjectDataEngine::ReadStoredBlobs(const TopicTable& table, qint32 fieldId,
                                        const std::function<bool(qint32 key, const QByteArray* stored)>& sink)
{
    const FieldDescriptor* field = nullptr;
    const FieldDescriptor* keyField = nullptr;
    if (!IsOpen() || !StoredBlobColumn(table, fieldId, field, keyField))
        return false;
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT %1,%2 FROM %3;")
                     .arg(dao::QuoteName(keyField->Source), dao::QuoteName(field->Source),
                          dao::QuoteName(table.GetSource()))))
        return FailDb(table.GetSource());
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QVariant value = rs.GetValue(1);
        const bool blob = value.isNull() || value.typeId() == QMetaType::QByteArray;
        const QByteArray stored = blob ? value.toByteArray() : QByteArray();
        // The pointer is good only during the call, as the array ends with this turn of the loop;
        // a sink that wants to keep the bytes copies them. A sink that stops the pass has what it
        // wanted, so that counts as success.
        if (!sink(qint32(rs.GetInt64(0)), blob ? &stored : nullptr))
            return true;
    }
    // The loop also ends when a step fails; the status tells that apart from the end of the table.
    return m_db.LastStatus() == dao::Status::Ok || FailDb(table.GetSource());
}

bool ProjectDataEngine::ReadStoredBlobsOf(const TopicTable& table, const QList<qint32>& keys, qint32 fieldId,
                                          const std::function<void(qint32 key, QByteArray&& stored)>& sink)
{
    const FieldDescriptor* field = nullptr;
    const FieldDescriptor* keyField = nullptr;
    if (!IsOpen() || !StoredBlobColumn(table, fieldId, field, keyField))
        return false;
    // One statement per many keys: each statement on its own costs a read
    // lock and a look at the file, more than reading the blob.
    const QString select = QStringLiteral("SELECT %1,%2 FROM %3 WHERE %1 IN (")
                               .arg(dao::QuoteName(keyField->Source), dao::QuoteName(field->Source),
                                    dao::QuoteName(table.GetSource()));
    for (qsizetype first = 0; first < keys.size(); first += kStoredBlobsPerQuery) {
        const qsizetype count = std::min(kStoredBlobsPerQuery, keys.size() - first);
        QString sql = select;
        QVariantList values;
        values.reserve(kStoredBlobsPerQuery);
        // A short last batch repeats its last key (IN reads it once): one
        // statement text, so the kept statements are not crowded out.
        for (qsizetype i = 0; i < kStoredBlobsPerQuery; ++i) {
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
            // With 150 keys the batches start at 0, 64 and 128. The last has 22 keys of its own,
            // and its remaining 42 places repeat the last of them.
            values.append(keys.at(first + std::min(i, count - 1)));
        }
        sql += QStringLiteral(");");
        const bool read = m_db.QueryRows(sql, values, [&](const QVariantList& columns) {
            const QVariant& value = columns.at(1);
            if (value.isNull() || value.typeId() == QMetaType::QByteArray)
                sink(qint32(columns.at(0).toLongLong()), value.toByteArray());
        });
        // Batches before the failed one have already reached the sink, so false does not mean that
        // it was given nothing.
        if (!read)
            return FailDb(table.GetSource());
    }
    return true;
}

bool ProjectDataEngine::LoadExternalContent(FieldValue& value)
{
    const QByteArray* blob = value.GetBlob();
    // An empty name means an ordinary blob whose content is in the project itself. False then only
    // says that nothing was loaded from outside, which is why ReadRecord does not look at the
    // result.
    const QString name = StripExternPrefix(blob);
    if (name.isEmpty())
        return false;
    // Noted before the file is looked for, so that GetLastExternalName also names one that could
    // not be found or opened.
    m_lastExternalName = name;
    QString externals = GetExternalsFolder();
    const QString found = ResolveLinkTarget(name, externals, QFileInfo(m_path).absolutePath());
    QFile file(found);
    if (found.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // The blob belongs to the value whose content is about to be replaced, so the reference is
    // copied out first and handed over together with the content.
    const QByteArray reference = *blob;
    return value.SetExternalContent(file.readAll(), reference);
}

// ---------------------------------------------------------------------------
// Field dictionary

bool ProjectDataEngine::AddField(TopicTable& table, const FieldDescriptor& field)
{
    if (!WriteHeldFirst())
        return false;
    m_writeStatements.clear();
    m_fieldStatements.clear();
    if (!IsOpen())
        return false;
    // The column, its default and the dictionary row stand or fall together. A dictionary row
    // naming a column that is not there would make the SELECT of the next LoadTopic fail. The
    // table in memory is not changed here.
    dao::Transaction transaction(m_db);
    bool ok = transaction.IsActive();
    // A value kept in sys_Values has no column. A new column takes the
    // default in every existing record, as the rows in memory do.
    if (ok && !field.HasState(FieldState::ValueTable)) {
        ok = m_db.AddColumn(table.GetSource(), {field.Source, schema::ColumnTypeOf(field.Type)});
        // The size is taken from the type instead of from the caller's descriptor, so the
        // default's bytes have the room that the type needs.
        FieldDescriptor sized = field;
        sized.Size = FieldDescriptor::SizeOfType(field.Type);
        QByteArray bytes;
        QVariant stored;
        // A default that cannot be built or has no column form is no error: the existing records
        // keep NULL in the new column, and the field is added all the same.
        if (ok && !field.DefaultValue.isEmpty() && sized.BuildDefaultBytes(bytes) &&
            FieldValue(sized, bytes.data()).ToColumnValue(stored))
            ok = m_db.Execute(QStringLiteral("UPDATE %1 SET %2=?;")
                                  .arg(dao::QuoteName(table.GetSource()), dao::QuoteName(field.Source)),
                              {stored});
    }
    ok = ok &&
         m_db.Execute(QStringLiteral("INSERT INTO [sys_Fields]([TopicID],[ID],[Name],[Source],[Type],[State],"
                                     "[ParentTopicID],[DefaultValue],[Categorial]) VALUES(?,?,?,?,?,?,?,?,?);"),
                      {table.GetTopicId(), field.ID, field.Name, field.Source, field.Type, field.State,
                       field.ParentTopicID, field.DefaultValue, field.Categorial}) &&
         transaction.Commit();
    return ok || FailDb(field.Name);
}

bool ProjectDataEngine::SetFieldProperties(qint32 topicId, qint32 fieldId, const QString& text, int which)
{
    // `which` is used as an index into the column names below, so it is checked here. The
    // statement caches can stay, because none of the three properties appears in their texts.
    if (!IsOpen() || which < 0 || which > 2 || !WriteHeldFirst())
        return false;
    static const char* const kColumns[] = {"Name", "DefaultValue", "Categorial"};
    // The flag is reduced to 0 or 1: "0" is stored as 0, "2" as 1. Name and default go in as the
    // text they are.
    const QVariant value = which == 2 ? QVariant(ReadLeadingInt(text) != 0 ? 1 : 0) : QVariant(text);
    return m_db.Execute(QStringLiteral("UPDATE [sys_Fields] SET [%1]=? WHERE [TopicID]=? AND [ID]=?;")
                            .arg(QLatin1String(kColumns[which])),
                        {value, topicId, fieldId}) ||
           FailDb();
}

bool ProjectDataEngine::SetFieldType(qint32 topicId, qint32 fieldId, qint32 type)
{
    if (!WriteHeldFirst())
        return false;
    m_writeStatements.clear();
    m_fieldStatements.clear();
    if (!IsOpen() || !FieldDescriptor::IsKnownType(type))
        return false;
    dao::Transaction transaction(m_db);
    dao::Recordset rs(m_db);
    if (!transaction.IsActive() ||
        !rs.Open(QStringLiteral("SELECT [Name],[Source],[Type],[State] FROM [sys_Fields] WHERE [TopicID]=? AND "
                                "[ID]=?;"),
                 {topicId, fieldId}))
        return FailDb();
    // An unknown field returns false with nothing written and without setting LastError.
    if (rs.IsEOF())
        return false;
    // Parent topic, default and categorial are filled with blanks: the conversion needs only the
    // type, the source and the state, and the name serves the error message.
    const FieldDescriptor from = FieldDescriptor::FromFieldRecord(fieldId, rs.GetValue(0).toString(),
                                                                  rs.GetValue(1).toString(), qint32(rs.GetInt64(2)),
                                                                  qint32(rs.GetInt64(3)), 0, QString(), 0);
    rs.Close();
    const bool categorial = type == FieldType::ShortText || type == FieldType::Text ||
                            type == FieldType::Boolean || type == FieldType::LongText;
    // The new type and the converted values are committed together. With the type alone changed,
    // values of the old type would meet the strict reading in LoadTopic, which refuses a whole
    // topic for one value that does not fit.
    const bool ok =
        m_db.Execute(QStringLiteral("UPDATE [sys_Fields] SET [Type]=?,[Categorial]=? WHERE [TopicID]=? AND [ID]=?;"),
                     {type, categorial ? 1 : 0, topicId, fieldId}) &&
        ConvertStoredValues(topicId, from, type) && transaction.Commit();
    return ok || FailDb(from.Name);
}

bool ProjectDataEngine::ConvertStoredValues(qint32 topicId, const FieldDescriptor& from, qint32 type)
{
    const auto convertible = [](qint32 code) {
        return FieldDescriptor::IsKnownType(code) && code != FieldType::Blob && code != FieldType::Memo;
    };
    // With the same type, or with a blob or memo on either side, the stored values stay as they
    // are, and only the dictionary entry changes.
    if (from.Type == type || !convertible(from.Type) || !convertible(type))
        return true;
    FieldDescriptor to = from;
    to.Type = type;
    to.Size = FieldDescriptor::SizeOfType(type);
    // The two values are views of these buffers, which serve all records in turn; the buffers must
    // therefore outlive them and keep their size.
    QByteArray oldBytes(from.Size, '\0');
    QByteArray newBytes(to.Size, '\0');
    FieldValue oldValue(from, oldBytes.data());
    FieldValue newValue(to, newBytes.data());
    // Every stored value is read by the old type and typed in again.
    const auto retype = [&](const QVariant& stored, bool asText) {
        // Cleared for each value, so that one that cannot be read leaves the new type's empty
        // value and not that of the record before. From text to integer, "12" becomes 12 and "abc"
        // becomes empty. What even the old type cannot read is offered to the new type as it
        // stands in the file.
        oldBytes.fill('\0');
        newBytes.fill('\0');
        const bool read = asText ? oldValue.Parse(stored.toString()) : oldValue.FromColumnValue(stored);
        newValue.Parse(read ? TextForRetype(oldValue) : stored.toString());
    };

    dao::Recordset rs(m_db);
    // All changes are gathered before the first is written, because SQLite does not define whether
    // a running SELECT sees rows changed under it. The price is that the converted values of the
    // whole field are in memory at once.
    QList<std::pair<qint64, QVariant>> changes;
    if (from.HasState(FieldState::ValueTable)) {
        if (!rs.Open(QStringLiteral("SELECT rowid,[Value] FROM [sys_Values] WHERE [TopicID]=? AND [FieldID]=?;"),
                     {topicId, from.ID}))
            return false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            retype(rs.GetValue(1), true);
            changes.append({rs.GetInt64(0), newValue.ToStorageText()});
        }
        rs.Close();
        for (const auto& [rowid, value] : std::as_const(changes)) {
            if (!m_db.Execute(QStringLiteral("UPDATE [sys_Values] SET [Value]=? WHERE rowid=?;"), {value, rowid}))
                return false;
        }
        return true;
    }
    if (!rs.Open(QStringLiteral("SELECT [Source] FROM [sys_Topics] WHERE [ID]=?;"), {topicId}) || rs.IsEOF())
        return false;
    // Only the topic's id is passed in, so the table name is looked up. Its rows are addressed by
    // rowid, which spares finding out the key column.
    const QString table = dao::QuoteName(rs.GetValue(0).toString());
    const QString column = dao::QuoteName(from.Source);
    if (!rs.Open(QStringLiteral("SELECT rowid,%1 FROM %2;").arg(column, table)))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        retype(rs.GetValue(1), false);
        QVariant stored;
        newValue.ToColumnValue(stored);
        changes.append({rs.GetInt64(0), stored});
    }
    rs.Close();
    for (const auto& [rowid, value] : std::as_const(changes)) {
        if (!m_db.Execute(QStringLiteral("UPDATE %1 SET %2=? WHERE rowid=?;").arg(table, column), {value, rowid}))
            return false;
    }
    return true;
}

bool ProjectDataEngine::DeleteField(TopicTable& table, const FieldDescriptor& field)
{
    // The kept writes have to go before the column does: their UPDATE texts may name it, and would
    // fail once it is dropped.
    if (!WriteHeldFirst())
        return false;
    m_writeStatements.clear();
    m_fieldStatements.clear();
    if (!IsOpen())
        return false;
    const qint32 topic = table.GetTopicId();
    dao::Transaction transaction(m_db);
    bool ok = transaction.IsActive() &&
              m_db.Execute(QStringLiteral("DELETE FROM [sys_Fields] WHERE [TopicID]=? AND [ID]=?;"), {topic, field.ID});
    // The field's values are removed from where they were kept. A column that the table does not
    // have is passed over, so a field known only to the dictionary can still be deleted; the names
    // are compared without case, as SQLite does.
    if (ok && field.HasState(FieldState::ValueTable))
        ok = m_db.Execute(QStringLiteral("DELETE FROM [sys_Values] WHERE [TopicID]=? AND [FieldID]=?;"),
                          {topic, field.ID});
    else if (ok && m_db.GetColumnNames(table.GetSource()).contains(field.Source, Qt::CaseInsensitive))
        ok = m_db.DropColumn(table.GetSource(), field.Source);
    if (ok && field.ID >= FieldDescriptor::kFirstUserFieldId && field.ID >= ReadMark(schema::kFieldMarkPrefix, topic))
        ok = RaiseMark(schema::kFieldMarkPrefix, topic, qMax(field.ID, table.Fields().GetIdHighWater()));
    // The mark raised just above is part of this transaction: only user fields need it, so that
    // the id of a deleted one is not given to a new field after the next open. The descriptor in
    // memory is the caller's to remove.
    return (ok && transaction.Commit()) || FailDb(field.Name);
}
