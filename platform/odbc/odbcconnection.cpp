/*
 * Wraps the ODBC C API in a connection that makes prepared statements, and in statements that bind
 * text parameters, step through rows and read columns by type. Open has to succeed before Prepare
 * or Query can hand out a statement; the statement is then executed, fetched row by row, and read
 * column by column. Failures come back as false or null, with the driver's records copied into the
 * diagnostics of the object that failed. Query and Prepare also copy a statement's records to the
 * connection, because the failed statement is destroyed on return. Column numbers count from 0
 * here and from 1 in ODBC, hence the `column + 1` in the calls.
 */
#include "platform/odbc/odbcconnection.h"

#include <QUuid>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr SQLLEN kChunk = 32768;

// QString buffers go to the driver manager by a plain cast, without conversion, so a build with
// 4-byte SQLWCHAR would misread all text.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 units");
static_assert(std::is_same_v<SQLLEN, long>, "lengths and types are kept as the driver's SQLLEN");

// The pointer borrows the string's own zero-terminated buffer: the string must outlive the call
// that uses it and stay unchanged meanwhile.
const SQLWCHAR* Wide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// Records are numbered from 1 and read until the driver has no more. Call it before the handle is
// freed or used again, since the next ODBC call on a handle discards its records.
QList<OdbcDiagnostic> DiagnosticsOf(SQLSMALLINT type, SQLHANDLE handle)
{
    QList<OdbcDiagnostic> records;
    if (!handle)
        return records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN result = SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(result))
            break;
        // The driver reports the full message length even when it had to cut the text. A message
        // of 3000 units therefore yields 1023, the buffer less its terminator.
        const int units = qBound(0, int(length), int(std::size(text)) - 1);
        records.append({QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5), qint32(native),
                        QString::fromUtf16(reinterpret_cast<const char16_t*>(text), units)});
    }
    return records;
}

}  // namespace

// Makes a value fit for a connection string, where a closing brace would end it early: `a}b`
// becomes `{a}}b}`.
QString OdbcQuoteValue(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('}'), QLatin1String("}}"));
    return u'{' + quoted + u'}';
}

// Makes a Unicode SQL literal: `O'Brien` becomes `N'O''Brien'`.
QString OdbcQuoteLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1String("N'") + quoted + u'\'';
}

// Expects the memory layout of SQLGUID, whose first three fields are in the machine's byte order:
// on a little-endian machine the leading bytes 00 11 22 33 print as 33221100. Any size but 16
// bytes gives an empty string.
QString OdbcGuidText(const QByteArray& bytes)
{
    if (bytes.size() != qsizetype(sizeof(SQLGUID)))
        return {};
    SQLGUID guid;
    std::memcpy(&guid, bytes.constData(), sizeof guid);
    const QUuid uuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                     guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return uuid.toString(QUuid::WithBraces).toUpper();
}

QString OdbcNormalizeGuid(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool braced = trimmed.startsWith(u'{') && trimmed.endsWith(u'}');
    // 32 digits and 4 hyphens make 36 characters, braces make it 38. A brace on one side alone
    // fails here.
    if (trimmed.size() != (braced ? 38 : 36))
        return {};
    const QUuid uuid = QUuid::fromString(trimmed);
    // Text that does not parse and the all-zero GUID both come out as null, so both give an empty
    // string.
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithBraces).toUpper();
}

// ---- OdbcStatement ---------------------------------------------------------

OdbcStatement::~OdbcStatement()
{
    if (m_handle) {
        SQLFreeStmt(m_handle, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
}

// Pass a result here straight after its call, before another call on the handle replaces the
// records. Success with a warning counts as success and its records are not kept.
bool OdbcStatement::Check(short result)
{
    if (SQL_SUCCEEDED(result))
        return true;
    m_failed = true;
    m_diagnostics = DiagnosticsOf(SQL_HANDLE_STMT, m_handle);
    return false;
}

// Can be run again on the same prepared statement: the old cursor and bindings go first. The
// parameters are kept in a member because the driver reads the bound buffers only in SQLExecute,
// after the loop has ended.
bool OdbcStatement::Execute(const QStringList& parameters)
{
    m_failed = false;
    m_diagnostics.clear();
    SQLFreeStmt(m_handle, SQL_CLOSE);
    SQLFreeStmt(m_handle, SQL_RESET_PARAMS);
    m_types.clear();
    m_parameters = parameters;
    // Sized in full before the loop, since the address of each element is bound; growing the
    // vector later would move them.
    m_lengths.assign(size_t(m_parameters.size()), 0);
    for (qsizetype i = 0; i < m_parameters.size(); ++i) {
        SQLLEN& length = m_lengths[size_t(i)];
        // The length is in bytes, the column size in characters: `abc` binds as 6 and 3. An empty
        // string binds as 0 and 1, because drivers may refuse a column size of 0. A null QString
        // is sent as an empty string, not as SQL NULL.
        length = SQLLEN(m_parameters[i].size() * 2);
        const SQLULEN columnSize = SQLULEN(qMax<qsizetype>(1, m_parameters[i].size()));
        if (!Check(SQLBindParameter(m_handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                    columnSize, 0, const_cast<ushort*>(m_parameters[i].utf16()), length, &length)))
            return false;
    }
    const SQLRETURN result = SQLExecute(m_handle);
    // An update or delete that touches no row returns SQL_NO_DATA, which is no failure.
    return result == SQL_NO_DATA || Check(result);
}

// Asks the driver once and keeps the answer until the next Execute; -1 marks a column not asked
// yet.
bool OdbcStatement::ColumnType(int column, long& type)
{
    if (m_types.size() <= size_t(column))
        m_types.resize(size_t(column) + 1, -1);
    if (m_types[size_t(column)] == -1) {
        SQLLEN asked = 0;
        if (!Check(SQLColAttribute(m_handle, SQLUSMALLINT(column + 1), SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &asked)))
            return false;
        m_types[size_t(column)] = asked;
    }
    type = m_types[size_t(column)];
    return true;
}

// False means either the end of the rows or an error; only an error sets m_failed.
bool OdbcStatement::Fetch()
{
    const SQLRETURN result = SQLFetch(m_handle);
    if (result == SQL_NO_DATA)
        return false;
    return Check(result);
}

// Reads a value of any length by calling SQLGetData until it is complete, handing each part to
// `append`. A false from `append` stops the read, and `append` must then record the error itself.
// A value already read to its end gives SQL_NO_DATA, which returns true with nothing appended.
bool OdbcStatement::ReadParts(int column, short cType, qint64 room, const std::function<bool(const char*, qint64)>& append,
                              bool* null)
{
    if (null)
        *null = false;
    // Text parts end in a terminator the room leaves out; binary parts do not.
    const qint64 size = cType == SQL_C_WCHAR ? room + qint64(sizeof(SQLWCHAR)) : room;
    // The buffer is shared by all reads of this statement and only grows; the driver is still told
    // the size this read asked for.
    if (m_part.size() < size_t(size))
        m_part.resize(size_t(size));
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result =
            SQLGetData(m_handle, SQLUSMALLINT(column + 1), cType, m_part.data(), SQLLEN(size), &indicator);
        if (result == SQL_NO_DATA)
            return true;
        if (!Check(result))
            return false;
        if (indicator == SQL_NULL_DATA) {
            if (null)
                *null = true;
            return true;
        }
        // The indicator holds what was left before this part, not the part's size. With 10000
        // bytes of text and room for 4096 it reads 10000, 5904 and 1808, giving parts of 4096,
        // 4096 and 1808. When the driver cannot tell the total, the part is taken as full.
        const qint64 length = indicator == SQL_NO_TOTAL || indicator > room ? room : qint64(indicator);
        if (!append(m_part.data(), length))
            return false;
        // A cut part returns success with information, so plain success marks the last one.
        if (result == SQL_SUCCESS)
            return true;
    }
}

// Lengths arrive in bytes, two to a unit. Units are appended unconverted, so a surrogate pair
// split between two parts is whole again afterwards.
bool OdbcStatement::GetUnits(int column, QList<char16_t>& units, bool* null)
{
    units.clear();
    return ReadParts(column, SQL_C_WCHAR, 4096, [&units](const char* data, qint64 length) {
        const auto* first = reinterpret_cast<const char16_t*>(data);
        units.append(QList<char16_t>(first, first + length / 2));
        return true;
    }, null);
}

bool OdbcStatement::GetText(int column, QString& text, bool* null)
{
    text.clear();
    return ReadParts(column, SQL_C_WCHAR, 4096, [&text](const char* data, qint64 length) {
        text.append(QStringView(reinterpret_cast<const char16_t*>(data), qsizetype(length / 2)));
        return true;
    }, null);
}

// NULL reads as 0; a caller that must tell the two apart has to pass `null`.
bool OdbcStatement::GetInt32(int column, qint32& value, bool* null)
{
    SQLINTEGER number = 0;
    SQLLEN indicator = 0;
    if (!Check(SQLGetData(m_handle, SQLUSMALLINT(column + 1), SQL_C_SLONG, &number, 0, &indicator)))
        return false;
    if (null)
        *null = indicator == SQL_NULL_DATA;
    value = indicator == SQL_NULL_DATA ? 0 : qint32(number);
    return true;
}

bool OdbcStatement::GetGuid(int column, QString& text, bool* null)
{
    long type = 0;
    if (!ColumnType(column, type))
        return false;
    // Columns of other types are read as text and normalized. Text that is no GUID gives an empty
    // string and still returns true.
    if (type != SQL_GUID) {
        QString raw;
        if (!GetText(column, raw, null))
            return false;
        text = OdbcNormalizeGuid(raw);
        return true;
    }
    SQLGUID guid{};
    SQLLEN indicator = 0;
    if (!Check(SQLGetData(m_handle, SQLUSMALLINT(column + 1), SQL_C_GUID, &guid, sizeof guid, &indicator)))
        return false;
    if (null)
        *null = indicator == SQL_NULL_DATA;
    text = indicator == SQL_NULL_DATA
               ? QString()
               : OdbcGuidText(QByteArray(reinterpret_cast<const char*>(&guid), sizeof guid));
    return true;
}

bool OdbcStatement::GetTimestamp(int column, QDateTime& value, bool* null)
{
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN indicator = 0;
    if (!Check(SQLGetData(m_handle, SQLUSMALLINT(column + 1), SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &indicator)))
        return false;
    if (null)
        *null = indicator == SQL_NULL_DATA;
    // The fraction counts billionths of a second: 123456789 becomes 123 ms, and the rest is
    // dropped. No time zone is given, so QDateTime takes the value as local time.
    value = indicator == SQL_NULL_DATA
                ? QDateTime()
                : QDateTime(QDate(stamp.year, stamp.month, stamp.day),
                            QTime(stamp.hour, stamp.minute, stamp.second, int(stamp.fraction / 1000000)));
    return true;
}

bool OdbcStatement::GetBinary(int column, QByteArray& bytes, qint64 limit, bool* null)
{
    bytes.clear();
    return ReadParts(column, SQL_C_BINARY, kChunk, [this, &bytes, limit](const char* data, qint64 length) {
        // Checked before appending, so `bytes` never exceeds the limit. With a limit of 40000 a
        // value of 70000 bytes fails at its second part, and `bytes` keeps the first 32768. The
        // error is set here because no ODBC call failed.
        if (bytes.size() + length > limit) {
            m_failed = true;
            m_diagnostics = {{QStringLiteral("22001"), 0, QStringLiteral("binary value too long")}};
            return false;
        }
        bytes.append(data, qsizetype(length));
        return true;
    }, null);
}

// ---- OdbcConnection --------------------------------------------------------

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection()
{
    Close();
}

bool OdbcConnection::Open(const QString& connectionString)
{
    Close();
    m_diagnostics.clear();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment))) {
        m_environment = nullptr;
        m_diagnostics = {{QStringLiteral("HY001"), 0, QStringLiteral("no ODBC environment")}};
        return false;
    }
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection))) {
        m_diagnostics = DiagnosticsOf(SQL_HANDLE_ENV, m_environment);
        m_connection = nullptr;
        Close();
        return false;
    }
    SQLSetConnectAttr(m_connection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    QString text = connectionString;
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // No dialog may ask for missing details, so the connection string must be complete.
    const SQLRETURN result = SQLDriverConnectW(m_connection, nullptr, const_cast<SQLWCHAR*>(Wide(text)), SQL_NTS,
                                               out, SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(result)) {
        // Read before Close frees the handle that holds the records.
        m_diagnostics = DiagnosticsOf(SQL_HANDLE_DBC, m_connection);
        if (m_diagnostics.isEmpty())
            m_diagnostics = {{QStringLiteral("08001"), 0, QStringLiteral("connection failed")}};
        Close();
        return false;
    }
    m_connected = true;
    return true;
}

// Frees in the order ODBC demands: disconnect, connection, environment. It copes with a
// half-finished Open and with repeated calls. Destroy this connection's statements first, since
// disconnecting frees their handles too.
void OdbcConnection::Close()
{
    if (m_connected)
        SQLDisconnect(m_connection);
    m_connected = false;
    if (m_connection)
        SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    m_connection = nullptr;
    if (m_environment)
        SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
    m_environment = nullptr;
}

// The statement dies on return, so any rows it produced are discarded.
bool OdbcConnection::ExecDirect(const QString& sql)
{
    std::unique_ptr<OdbcStatement> statement = Query(sql);
    return statement != nullptr;
}

std::unique_ptr<OdbcStatement> OdbcConnection::Query(const QString& sql, const QStringList& parameters)
{
    std::unique_ptr<OdbcStatement> statement = Prepare(sql);
    if (statement && !statement->Execute(parameters)) {
        m_diagnostics = statement->Diagnostics();
        return nullptr;
    }
    return statement;
}

std::unique_ptr<OdbcStatement> OdbcConnection::Prepare(const QString& sql)
{
    m_diagnostics.clear();
    if (!m_connected) {
        m_diagnostics = {{QStringLiteral("08003"), 0, QStringLiteral("not connected")}};
        return nullptr;
    }
    SQLHANDLE handle = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &handle))) {
        m_diagnostics = DiagnosticsOf(SQL_HANDLE_DBC, m_connection);
        return nullptr;
    }
    // Owns the handle from here on, so the early return below frees it.
    std::unique_ptr<OdbcStatement> statement(new OdbcStatement(handle));
    const QString text = sql;
    if (!statement->Check(SQLPrepareW(handle, const_cast<SQLWCHAR*>(Wide(text)), SQL_NTS))) {
        m_diagnostics = statement->Diagnostics();
        return nullptr;
    }
    return statement;
}
