#pragma once

// A small layer over unixODBC: a connection from a connection string,
// statements run directly or prepared with bound text parameters, and
// column reads of text, 32-bit integers, GUIDs, timestamps and long
// binaries. Every failure keeps all of the driver's diagnostic records.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

/// One diagnostic record of the driver.
struct OdbcDiagnostic {
    QString state;       ///< SQLSTATE, five characters
    qint32 native = 0;   ///< the driver's or server's own code
    QString text;
};

/// The value as a connection-string value: in braces, a "}" doubled, so
/// that ";", "=" or "'" in it name no other attribute.
QString OdbcQuoteValue(const QString& value);
/// The text as an N'…' literal with apostrophes doubled.
QString OdbcQuoteLiteral(const QString& text);
/// A GUID's 16 bytes (in the SQLGUID layout of this machine) as
/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString OdbcGuidText(const QByteArray& bytes);
/// A GUID text in any case, with or without braces, in the form above;
/// empty when it is none.
QString OdbcNormalizeGuid(const QString& text);

class OdbcConnection;

/// @short One statement's result: rows fetched in order, columns read by
/// their place (from 0), each column read once per row, in order.
class OdbcStatement {
public:
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    /// Runs the prepared statement with the texts bound to its "?" markers
    /// in order; a result still open is closed first, so that a statement
    /// prepared once runs again and again. False with the diagnostics.
    bool Execute(const QStringList& parameters = {});
    /// The next row; false at the end or on failure (then Failed is set).
    bool Fetch();
    bool Failed() const { return m_failed; }
    const QList<OdbcDiagnostic>& Diagnostics() const { return m_diagnostics; }

    /// Reads column `column` of the row. Each answers false for a failed
    /// read; `null` (when given) tells a NULL, which reads as empty or 0.
    bool GetText(int column, QString& text, bool* null = nullptr);
    /// The text's UTF-16 units as the driver gives them, zero units kept.
    bool GetUnits(int column, QList<char16_t>& units, bool* null = nullptr);
    bool GetInt32(int column, qint32& value, bool* null = nullptr);
    /// A GUID column (SQL_GUID, or text of a GUID) in the text form of
    /// OdbcGuidText; empty when the value is no GUID.
    bool GetGuid(int column, QString& text, bool* null = nullptr);
    bool GetTimestamp(int column, QDateTime& value, bool* null = nullptr);
    /// A long binary, read in chunks of 32,768 bytes until the end; at most
    /// `limit` bytes (false beyond it).
    bool GetBinary(int column, QByteArray& bytes, qint64 limit, bool* null = nullptr);

private:
    friend class OdbcConnection;
    explicit OdbcStatement(void* handle) : m_handle(handle) {}
    bool Check(short result);
    /// The column's SQL type, asked of the driver once per execution.
    bool ColumnType(int column, long& type);
    /// Reads the column in parts of at most `room` bytes, handing each on.
    bool ReadParts(int column, short cType, qint64 room, const std::function<bool(const char*, qint64)>& append,
                   bool* null);

    void* m_handle = nullptr;
    bool m_failed = false;
    QList<OdbcDiagnostic> m_diagnostics;
    // The bound texts and lengths live until the next execution.
    QStringList m_parameters;
    std::vector<long> m_lengths;  // the driver's SQLLEN
    std::vector<long> m_types;    // -1: not asked yet
    std::vector<char> m_part;     // the buffer of ReadParts, kept between reads
};

/// @short A connection to one data source through the driver manager.
///
/// Not thread-safe; one thread at a time. Statements must end before the
/// connection does. ExecDirect and Query are virtual so that a test can
/// record what is sent.
class OdbcConnection {
public:
    OdbcConnection();
    virtual ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    /// Connects without a prompt; false with the diagnostics on failure.
    bool Open(const QString& connectionString);
    bool IsOpen() const { return m_connected; }
    void Close();

    /// Runs a statement that returns no rows.
    virtual bool ExecDirect(const QString& sql);
    /// Prepares the statement, binds the texts to its "?" markers in order
    /// and executes it; null with the diagnostics on failure.
    virtual std::unique_ptr<OdbcStatement> Query(const QString& sql, const QStringList& parameters = {});
    /// Prepares the statement for OdbcStatement::Execute; null with the
    /// diagnostics on failure.
    std::unique_ptr<OdbcStatement> Prepare(const QString& sql);

    /// The diagnostics of the last failure.
    const QList<OdbcDiagnostic>& Diagnostics() const { return m_diagnostics; }

protected:
    QList<OdbcDiagnostic> m_diagnostics;

private:
    void* m_environment = nullptr;
    void* m_connection = nullptr;
    bool m_connected = false;
};
