#pragma once

// Typed access to the fields of a row buffer, for the document's
// operations. A field the row does not have reads as 0 or empty, and
// setting it gives false.

#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

#include <QDateTime>

#include <cstring>
#include <functional>
#include <utility>

namespace rowfields {

/// Integers are read and set in place: a value would copy the field's
/// descriptor, and coding runs set them by the thousand.
inline const FieldDescriptor* IntegerFieldOf(const RowBuffer& row, qint32 field)
{
    const FieldDescriptor* place = row.FieldOf(field);
    return place && (place->Type == FieldType::Integer || place->Type == FieldType::Boolean) ? place : nullptr;
}

inline qint32 IntOf(RowBuffer& row, qint32 field)
{
    const FieldDescriptor* place = IntegerFieldOf(row, field);
    qint32 value = 0;
    if (place)
        std::memcpy(&value, std::as_const(row).RowData() + place->Offset, sizeof value);
    return value;
}

inline QString TextOf(RowBuffer& row, qint32 field)
{
    FieldValue value;
    return row.GetFieldValue(field, value) ? value.GetText() : QString();
}

inline bool SetInt(RowBuffer& row, qint32 field, qint32 newValue)
{
    const FieldDescriptor* place = IntegerFieldOf(row, field);
    if (place)
        std::memcpy(row.RowData() + place->Offset, &newValue, sizeof newValue);
    return place != nullptr;
}

/// Cut to the field's capacity.
inline bool SetText(RowBuffer& row, qint32 field, const QString& text)
{
    FieldValue value;
    return row.GetFieldValue(field, value) && value.SetText(text);
}

inline bool SetReal(RowBuffer& row, qint32 field, double newValue)
{
    FieldValue value;
    return row.GetFieldValue(field, value) && value.SetReal(newValue);
}

inline bool SetDate(RowBuffer& row, qint32 field, const QDateTime& time)
{
    FieldValue value;
    return row.GetFieldValue(field, value) &&
           value.SetDate(OleDate{OleDaysFromDateTime(time.date(), time.time()), DateStatus::Valid});
}

inline bool SetBlob(RowBuffer& row, qint32 field, const QByteArray& bytes)
{
    FieldValue value;
    return row.GetFieldValue(field, value) && value.SetBlob(bytes);
}

inline bool SetBlob(RowBuffer& row, qint32 field, const QByteArray& bytes, const PreparedBlob& prepared)
{
    FieldValue value;
    return row.GetFieldValue(field, value) && value.SetBlob(bytes, prepared);
}

/// An integer field of a packed row, read without a field value: for
/// passes over every row of a topic (TopicTable::ForEachRow).
inline qint32 IntAt(const char* row, qint32 offset)
{
    qint32 value;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}

/// A field of a stored row as text, without copying the row; empty when
/// the row or field is absent.
inline QString TextOfKey(const TopicDatabase& db, qint32 topic, qint32 key, qint32 fieldId)
{
    const TopicTable* table = db.GetTable(topic);
    const FieldDescriptor* field = table ? table->Fields().GetById(fieldId) : nullptr;
    const char* row = table ? table->RowOfKey(key) : nullptr;
    if (!field || !row)
        return {};
    return FieldView(*field, row + field->Offset).GetText();
}

/// Adds a row with the next key, lets fill set its fields and writes it
/// whole; the key, or 0 with the row gone from memory again.
inline qint32 CreateRow(TopicDatabase& db, qint32 topic, const std::function<bool(RowBuffer& row, qint32 key)>& fill,
                        bool withBlobs = false)
{
    RowBuffer row;
    if (!db.AddRow(topic, row, -1))
        return 0;
    const qint32 key = row.GetKey();
    if (!fill(row, key)) {
        row.Release();
        db.RemoveRow(topic, key);  // never reached the file
        return 0;
    }
    // A failed first commit takes the added row out of memory again.
    return row.Commit((withBlobs ? RowBuffer::WithBlobs : RowBuffer::FieldsOnly) | RowBuffer::WithUserVariables) ? key : 0;
}

}  // namespace rowfields
