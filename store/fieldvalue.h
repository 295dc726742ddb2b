#pragma once

#include "store/fielddescriptor.h"
#include "store/oledate.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class PreparedBlob;
class RowBuffer;

/// @short A field's descriptor with the place of its value inside a row,
/// read only: what a const row (a table's own bytes) is read through.
///
/// The value bytes belong to the row buffer (or other block) it was made
/// from and are valid only while that row stays attached. Without a place
/// every operation does nothing and formatting gives an empty text. Texts
/// are read in the default QLocale (the user's locale); numbers are always
/// written and read with "." as decimal point.
class FieldView : public FieldDescriptor {
public:
    static constexpr qsizetype kBufferUnits = 1024;  ///< display buffers: at most 1023 units

    FieldView() = default;
    /// A value at data, which must hold Size bytes; blobs need the buffer.
    FieldView(const FieldDescriptor& descriptor, const char* data, const RowBuffer* buffer = nullptr)
        : FieldDescriptor(descriptor), m_data(data), m_buffer(buffer)
    {
    }

    bool IsAvailable() const { return m_data != nullptr; }
    const char* Data() const { return m_data; }

    /// Display text: integers "%d", reals "%g", dates as FormatDateText,
    /// booleans "1" or empty, blobs and memos empty; a missing value empty.
    QString Format() const;
    /// The same as built into display buffers (lists, templates): reals
    /// with two decimals, cut to 1023 units.
    QString FormatToBuffer() const;
    /// -1, 0 or 1; values of different types compare equal. Empty texts
    /// and missing numbers and variable dates sort after all others; texts
    /// by locale collation ignoring case.
    int Compare(const FieldView& other) const;
    /// -1, 0 or 1 against a text read by the same type; a missing value
    /// equals only an empty text and lies after every other.
    int CompareWithText(const QString& text) const;

    /// Holds no value: a variable's number or date never given (see
    /// CanBeMissing), a date that is null or day 0 (what a date never set
    /// holds), an empty text. Every export writes it as an empty cell.
    bool IsMissing() const;

    /// A typed text in the form the type stores it.
    static QString NormaliseText(qint32 type, const QString& text);
    /// The form used for conditions on variables.
    static QString CanonicalText(qint32 type, const QString& text);

    /// The text a table export writes: empty for a missing value, reals
    /// with every digit (the shortest text that reads back the same),
    /// else Format().
    QString ExportText() const;

    /// The form kept in sys_Values, which FieldValue::Parse reads back to
    /// the same value: reals with 17 significant digits, dates with seconds.
    QString ToStorageText() const;

    /// The value as a database column holds it: integer, text, real, REAL
    /// OLE days (NULL unless valid), NULL for a missing number, or for blobs the stored form of
    /// CompressBlob (NULL when empty; the reference for external content).
    /// False when there is nothing to write: no place, a memo, an unknown
    /// type, or a blob that was not loaded.
    bool ToColumnValue(QVariant& out) const;

    // Typed access; getters give 0 or empty for a field of another type or
    // without a place.
    qint32 GetInt() const;
    double GetReal() const;
    QString GetText() const;
    OleDate GetDate() const;
    /// The blob, or null when it was not loaded.
    const QByteArray* GetBlob() const;
    /// The stored reference of content read from an external file, or null.
    const QByteArray* GetExternalReference() const;

private:
    /// A number, or a variable's date, that holds no value: it sorts after
    /// every value. A built-in date that is not valid still compares equal.
    bool SortsAsMissing() const;

    const char* m_data = nullptr;
    const RowBuffer* m_buffer = nullptr;
};

/// @short A field's value inside a row buffer, to read and to change.
///
/// Texts are written in the default QLocale; setters give false for a
/// field of another type or without a place.
class FieldValue : public FieldView {
public:
    FieldValue() = default;
    /// A value at data, which must hold Size bytes; blobs need the buffer.
    FieldValue(const FieldDescriptor& descriptor, char* data, RowBuffer* buffer = nullptr)
        : FieldView(descriptor, data, buffer), m_target(data), m_targetBuffer(buffer)
    {
    }

    char* Data() const { return m_target; }

    /// Stores a typed text: leading digits for integers (0 when none),
    /// texts cut to their capacity, reals by their leading number, dates by
    /// ParseDateText (an empty text makes the date null), booleans true
    /// unless empty or 0. An empty text makes a value that can be missing
    /// missing. A date that does not parse becomes null and gives false, as
    /// does a type that takes no text.
    bool Parse(const QString& text);

    /// Stores a column's value. NULL reads as missing where the value can
    /// be, else as 0, empty, a null date or an empty loaded blob; a text that is wholly a number (or, for a date,
    /// a date) is read as one. A value that does not fit the type (other
    /// text in a number, a fraction or an out-of-range number in an
    /// integer, binary data outside a blob, a damaged blob) fails with a
    /// reason and leaves the field unchanged.
    bool FromColumnValue(const QVariant& stored, QString* error = nullptr);

    bool SetInt(qint32 value);
    bool SetReal(double value);
    bool SetText(QStringView text);  ///< cut to the capacity
    bool SetDate(const OleDate& date);
    /// No value: missing where the field can be, else 0, empty, a null date.
    bool SetMissing();
    /// Stores a blob in the row buffer; it counts as loaded from now on.
    bool SetBlob(const QByteArray& bytes);
    /// The same, with the stored form when prepared was made from bytes.
    bool SetBlob(const QByteArray& bytes, const PreparedBlob& prepared);
    /// The same, with the stored form this value was read in from a file
    /// (TopicTable::ReadStoredBlob): written as it is, not compressed anew.
    bool SetBlobWithStoredForm(const QByteArray& bytes, const QByteArray& stored);
    /// The same by the stored form alone: the value is decoded only when
    /// read (one that does not decode reads as empty; a reference to
    /// external content reads as the reference), so a blob only copied is
    /// never decoded.
    bool SetStoredBlob(const QByteArray& stored);
    /// Content read from an external file in place of the stored reference
    /// ("EXTERN:" and the file's path): the blob reads as the content, and
    /// a record write stores the reference again. SetBlob drops the
    /// reference (the content then belongs to the project).
    bool SetExternalContent(const QByteArray& content, const QByteArray& reference);
    /// Back to "not loaded": a record write leaves the column as it is.
    bool ClearBlob();

private:
    // The view's place, writable.
    char* m_target = nullptr;
    RowBuffer* m_targetBuffer = nullptr;
};
