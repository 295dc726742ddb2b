#pragma once

#include "platform/dao/filehold.h"

#include <QHash>
#include <QTemporaryDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

/// @short The project file's database layer: a small set of database
/// operations on one SQLite file, in the shape the store expects of a
/// desktop database (create, open, execute, table definitions, recordsets,
/// transactions, compaction).
///
/// Values always travel as bound parameters ("?" in the SQL text), never
/// formatted into it. Table and column names are quoted with "[" "]" by the
/// layer and refused when they hold a "]". Errors never throw: an operation
/// returns false and LastError() carries SQLite's message.
///
/// A Database and its recordsets belong to one thread at a time. Every
/// connection knows the collation UNICODE_NOCASE, which compares texts
/// ignoring case in every script (SQLite's NOCASE folds ASCII only); it
/// exists on this program's connections only, so schemas keep NOCASE and
/// queries name UNICODE_NOCASE where they need it.
namespace dao {

/// Declared column types; a value's own storage class may still differ.
enum class ColumnType { Integer, Real, Text, Blob };

struct FieldDef {
    QString name;
    ColumnType type = ColumnType::Integer;
    bool noCase = false;  ///< text compared ignoring ASCII case (COLLATE NOCASE)
};

struct IndexDef {
    QString name;         ///< per-table name; stored as "<table>_<name>"
    QStringList columns;  ///< ascending, in this order
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;  ///< in ordinal order
    QList<IndexDef> indexes;
};

/// A value to bind read in place, without a QVariant: for long runs of
/// writes whose values come from packed rows. Texts and variants must live
/// until the statement ran.
struct BoundValue {
    enum class Kind { Null, Integer, Real, Text, Variant };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    const char16_t* text = nullptr;  ///< never null for a text; "" when empty
    qsizetype units = 0;
    const QVariant* variant = nullptr;
};

/// Why the last operation failed, where a caller needs to tell cases apart.
enum class Status {
    Ok,
    NotFound,      ///< Open of a path without a file
    Exists,        ///< Create or CompactTo onto an existing path
    NotADatabase,  ///< the file is not an SQLite database
    InUse,         ///< another connection (or program) holds the file
    FileReadOnly,    ///< Open or Create: the file may not be written
    FolderReadOnly,  ///< Open: the file's folder, where its log goes, may not be written
    Companions,    ///< Create or CompactTo: another file's log, index or journal lies beside the path
    LogName,       ///< Create or CompactTo: the path is another file's log, index or journal
    Failed,        ///< any other error; see LastError()
};

/// "[name]", or an empty text when the name cannot be quoted that way.
QString QuoteName(const QString& name);

/// Binds a value to a statement's parameter (1-based) as the layer stores
/// values: integers and bool as INTEGER, double and float as REAL, QString
/// as TEXT ("" stays apart from NULL), QByteArray as BLOB (an empty one
/// stays an empty blob), a null QVariant as NULL. False with why set for a
/// value that cannot be stored as it is (another type, an unsigned number
/// beyond the signed 64-bit range, NaN, which SQLite would make NULL) or
/// when SQLite refuses it.
/// With `copy` false the statement reads texts and blobs where the value
/// holds them: only for a statement run to its end while the value lives.
bool BindValue(sqlite3_stmt* statement, int index, const QVariant& value, QString* why, bool copy = true);

class Recordset;

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Makes a new database file; refuses a path that exists (Status::Exists)
    /// and one beside which another file's log, index or journal lies
    /// (Status::Companions), or that is such a file's name (Status::LogName).
    /// Held as Open holds a file.
    bool Create(const QString& path);
    /// Opens an existing file exclusively for reading and writing:
    /// synchronous=FULL, and locks held until Close, so a second opener
    /// (this program or another) fails with Status::InUse and leaves the
    /// file as it was. SQLite's locks, which no other descriptor of the file
    /// opened and closed in this process drops (UseDescriptionLocks), and a
    /// lock of its own taken before SQLite opens the file (FileHold), keep
    /// every other program out until Close. A file in journal mode WAL
    /// stays in it; a file with a rollback journal keeps that until UseLog
    /// (a new file from Create starts in WAL). A file, or a folder, that
    /// may not be written is refused (Status::FileReadOnly,
    /// Status::FolderReadOnly). A symbolic link opens its target.
    bool Open(const QString& path);
    /// Switches the open file to journal mode WAL (a no-op when it is);
    /// false when the mode could not be changed.
    bool UseLog();
    /// Opens an existing file for reading what SQLite would read in it,
    /// committed changes still in its log ("-wal") included, without ever
    /// writing to the file or its log and without making companion files
    /// beside it. For looking at a file before deciding to Open it. A file
    /// with a log is read through a private view in a temporary folder
    /// (the file linked or copied there, with a copy of the log), removed
    /// at Close. Refused with Status::InUse while any program (this one
    /// too) holds the file open, by whatever name; while it is open no
    /// writer of this program opens the file (FileHold::TakeForReading).
    bool OpenReadOnly(const QString& path);
    /// Rolls back an open transaction, checkpoints the log into the file and
    /// closes it; a closed database is one self-contained file.
    void Close();
    /// Flushes the open file to disk through the connection's own
    /// descriptor.
    bool SyncFile();
    /// Waits until a log copy running in the background has ended; for
    /// callers that time or compare the file itself.
    void WaitForCheckpoint();
    bool IsOpen() const { return m_db != nullptr; }
    /// The file opened (a symbolic link's target); empty when closed.
    QString GetName() const { return m_path; }

    /// Runs one statement with its values bound in order; a text holding
    /// more than one statement is refused.
    bool Execute(const QString& sql, const QVariantList& values = {});
    /// The same with the values given in place, bound as Execute binds the
    /// equal QVariants.
    bool Execute(const QString& sql, const BoundValue* values, qsizetype count);
    /// From now until the transaction ends, ExecuteBehind runs its
    /// statements on a thread of its own while the caller goes on; every
    /// other operation waits for them first. For long runs of row writes.
    /// False outside a transaction.
    bool BeginWriteBehind();
    bool IsWritingBehind() const { return m_behind != nullptr; }
    /// Execute, queued behind when writes go behind and the statement is a
    /// plain INSERT INTO or UPDATE of `table`; the values are copied, and an
    /// UPDATE that changes no row fails. False when a queued statement
    /// failed (LastError says why): from then on every operation fails until
    /// the transaction level is rolled back, and a commit of the outermost
    /// rolls it back.
    bool ExecuteBehind(const QString& sql, const BoundValue* values, qsizetype count, const QString& table);
    /// Rows changed by the last Execute.
    qint64 GetRecordsAffected() const { return m_recordsAffected; }
    /// The first column of the first row of a query run often (its
    /// statement is kept); false when it fails or gives no row.
    bool QueryValue(const QString& sql, const QVariantList& values, QVariant& value);
    /// Every column of the first row of a query run often (its statement is
    /// kept); `row` stays empty when there is none. False when it fails.
    bool QueryFirstRow(const QString& sql, const QVariantList& values, QVariantList& row);
    /// Every row of a query run often (its statement is kept), each handed
    /// to `row` as its columns' values; false when it fails.
    bool QueryRows(const QString& sql, const QVariantList& values, const std::function<void(const QVariantList&)>& row);

    /// Creates the table and its indexes as one unit.
    bool CreateTable(const TableDef& table);
    /// Appends a column to an existing table.
    bool AddColumn(const QString& table, const FieldDef& field);
    /// Removes a column; SQLite refuses a column that an index uses.
    bool DropColumn(const QString& table, const QString& column);
    QStringList GetTableNames();
    /// Column names in ordinal order; empty for an unknown table.
    QStringList GetColumnNames(const QString& table);

    /// Transactions nest: the outermost is a real transaction, inner ones
    /// are savepoints that Rollback undoes on their own.
    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();
    int GetTransDepth() const { return m_transDepth; }
    /// Whether a statement has started and not yet ended, as while a
    /// recordset is being read.
    bool IsReading() const;

    /// Writes a compacted copy of the open database to a target that must
    /// not exist yet, nor have another file's companions beside it (see
    /// Create), through a temporary file renamed into place. Not inside a
    /// transaction. On failure the error text says why.
    bool CompactTo(const QString& target, QString& error);

    QString LastError() const { return m_lastError; }
    Status LastStatus() const { return m_lastStatus; }

    /// A number that stands for the rows of a table as this connection
    /// finds them now: it changes with every statement that may have
    /// changed one of them (a row written or deleted, a rollback of any
    /// kind, a statement on the schema, a deletion of which SQLite tells
    /// nothing), and a number once given never comes again, from any
    /// connection of the program. 0 while closed. For caches of what rows
    /// hold, which then need not read them to know they are still right.
    /// Only for tables with row ids (all that CreateTable makes): SQLite
    /// tells nothing of the rows of others.
    quint64 TableStamp(const QString& table);

private:
    friend class Recordset;

    enum class OpenMode { Create, Open, ReadOnly };
    bool OpenFile(const QString& path, OpenMode mode);
    bool ApplyOpenSettings(bool toLog);
    /// The name to open for reading path as SQLite would; empty (with the
    /// error set) when a private view of its log cannot be made.
    QByteArray ReadOnlyName(const QString& path);
    /// A statement with the values bound; cached statements are kept per
    /// SQL text and must be given back with Release. Null (and LastError
    /// set) when it cannot be prepared or bound.
    sqlite3_stmt* Prepare(const QString& sql, const QVariantList& values, bool cached);
    /// The statement of Prepare before its values are bound.
    sqlite3_stmt* PrepareUnbound(const QString& sql, bool cached);
    /// What Prepare does once the values are bound.
    void Prepared(sqlite3_stmt* statement, bool cached);
    /// Steps a prepared statement to its end for Execute and releases it.
    bool RunToEnd(sqlite3_stmt* statement);
    void Release(sqlite3_stmt* statement, bool cached);
    bool Bind(sqlite3_stmt* statement, const QVariantList& values, bool copy);
    static QVariant ColumnValue(sqlite3_stmt* statement, int column);
    /// The first column of every row as text.
    QStringList QueryTexts(const QString& sql, const QVariantList& values = {});
    /// Waits for the statements written behind; false (with why) when one
    /// failed.
    bool Settle();
    /// Settle, then writes in place again.
    bool EndWriteBehind();
    bool Fail(const QString& message, Status status = Status::Failed);
    bool FailFromDb();
    void ClearError();
    void FinalizeAll();
    /// A commit that left the log long asks for it to be copied into the
    /// file on a thread of its own, so the commit waits for the log's sync
    /// only and not for the copy.
    static int OnCommitToLog(void* self, sqlite3* db, const char* schema, int pages);
    /// SQLite's word of a row written or deleted, and of a rollback.
    static void OnRowChanged(void* self, int operation, const char* schema, const char* table, qint64 rowid);
    static void OnRolledBack(void* self);
    /// A new stamp for the table (as SQLite names it).
    void StampTable(const char* table);
    /// Every table stamp changes: after statements of which SQLite does
    /// not tell row by row.
    void RenewTableStamps();
    /// Whether a statement may change rows without SQLite telling of each
    /// (a rollback, a deletion, the schema, a replacing insert).
    static bool ChangesUntold(sqlite3_stmt* statement);
    /// ChangesUntold, kept for the kept statements.
    bool KeptChangesUntold(sqlite3_stmt* statement, bool cached);

    class Checkpointer;
    std::unique_ptr<Checkpointer> m_checkpointer;
    class WriteBehind;
    std::unique_ptr<WriteBehind> m_behind;
    QList<std::pair<QString, bool>> m_behindSqls;  // statements that go behind; true: an update
    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_lastError;
    Status m_lastStatus = Status::Ok;
    qint64 m_recordsAffected = 0;
    int m_transDepth = 0;
    QHash<QString, sqlite3_stmt*> m_statements;  // prepared once per SQL text
    QHash<sqlite3_stmt*, bool> m_untold;         // ChangesUntold of kept statements
    struct TableStampEntry {
        QByteArray table;  // as the schema names it
        quint64 stamp;
    };
    std::vector<TableStampEntry> m_tableStamps;   // tables someone asked about
    std::unique_ptr<QTemporaryDir> m_view;        // a read-only open's private view, if any
    FileHold m_hold;                              // the open file's, released once SQLite closed it
    /// A closed connection that recordsets still keep, and with it its
    /// file: held until their last statement is finalized.
    struct Lingering {
        sqlite3* db;
        int statements;
        FileHold hold;
    };
    std::vector<Lingering> m_lingering;
};

/// Begins a transaction and rolls it back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db), m_active(db.BeginTrans()) {}
    ~Transaction()
    {
        if (m_active)
            m_db.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool IsActive() const { return m_active; }
    bool Commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        return m_db.CommitTrans();
    }

private:
    Database& m_db;
    bool m_active;
};

}  // namespace dao
