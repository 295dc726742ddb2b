/*
 * Copies the tables of a JetReader into a new SQLite file that gets its final name last.
 * CopyJetToSqlite checks the target name, reserves a temporary file beside it and has a Copier
 * fill that file. The Copier creates, fills and indexes one table after another in a single
 * transaction, and the first failure ends the whole copy. PlaceAtFreeName then gives the finished
 * file the target name; if anything fails after the reservation, the temporary file and its
 * journal are removed.
 */
#include "platform/jet/jetcopy.h"

#include "platform/dao/database.h"
#include "platform/dao/filehold.h"
#include "platform/jet/jetreader.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// "[name]"; empty with error set for a name that cannot be quoted so (inside
// [ ] nothing can be escaped, so a name with "]" cannot be written).
QString Quoted(const QString& name, const QString& what, QString* error)
{
    const QString quoted = dao::QuoteName(name);
    // error is written without a null test, so callers must pass a real string.
    if (quoted.isEmpty())
        *error = QStringLiteral("The %1 name \"%2\" cannot be used in the new file").arg(what, name);
    return quoted;
}

// Decimal becomes TEXT because a numeric affinity would rewrite its digits: "12.50" would come
// back as 12.5.
const char* DeclaredType(JetColumnType type)
{
    switch (type) {
    case JetColumnType::Boolean:
    case JetColumnType::Integer:
        return "INTEGER";
    case JetColumnType::Real:
    case JetColumnType::Currency:
    case JetColumnType::Date:
        return "REAL";
    case JetColumnType::Text:
    case JetColumnType::Memo:
    case JetColumnType::Decimal:
        return "TEXT";
    case JetColumnType::Binary:
        return "BLOB";
    }
    return "BLOB";
}

/// Reserves a fresh file beside target, created with the usual permissions
/// (0666 less the umask); empty on failure.
QString CreateTemporaryBeside(const QString& target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The random number is padded to 8 hex digits: 0xab for "new.kv4" gives
        // "new.kv4.000000ab.tmp".
        const QString candidate = QStringLiteral("%1.%2.tmp")
                                      .arg(target, QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8,
                                                                            16, QLatin1Char('0')));
        // O_EXCL makes the call fail on a name that exists, so a file belonging to someone else is
        // not opened.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name is worth another try. For other failures errno is left for the caller,
        // which puts it into its message.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// State of one copy run. The reader and the options are held by reference and must outlive the
// object.
class Copier {
public:
    Copier(JetReader& reader, const JetCopyOptions& options) : m_reader(reader), m_options(options) {}
    ~Copier()
    {
        // Members are destroyed after this body, so the statement is finalized by hand before its
        // connection closes. Closing also rolls back a transaction that a failed run left open.
        m_insert.reset();
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    bool Run(const QString& file, QString* error);

private:
    bool Exec(const QString& sql);
    bool CopyTable(const JetTable& table, QString* error);
    bool InsertRow(const JetTable& table, const QVariantList& row);
    QString DatabaseError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    JetReader& m_reader;
    const JetCopyOptions& m_options;
    sqlite3* m_db = nullptr;
    Statement m_insert;
    QString m_rowError;  // why the last InsertRow failed
};

bool Copier::Run(const QString& file, QString* error)
{
    // Without SQLITE_OPEN_CREATE the file must exist already; the empty one reserved by
    // CreateTemporaryBeside counts as an empty database. A failed open can still leave a handle,
    // which the destructor closes.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("The new file cannot be written: %1").arg(m_db ? DatabaseError() : QString());
        return false;
    }
    if (!Exec(QStringLiteral("BEGIN"))) {
        *error = DatabaseError();
        return false;
    }
    for (const JetTable& table : m_reader.Tables())
        if (!CopyTable(table, error))
            return false;
    if (!Exec(QStringLiteral("COMMIT"))) {
        *error = QStringLiteral("The new file cannot be completed: %1").arg(DatabaseError());
        return false;
    }
    // Unlike sqlite3_close_v2 in the destructor, this call reports statements that are still open.
    // Clearing m_db keeps the destructor from closing the handle again, and the message below is
    // made from the code alone.
    const int rc = sqlite3_close(m_db);
    m_db = nullptr;
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("The new file cannot be closed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

bool Copier::Exec(const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, &tail) != SQLITE_OK)
        return false;
    Statement statement(raw);
    // The text must hold one statement that returns no rows: text left after it, or a row from the
    // step, counts as failure.
    return *tail == '\0' && sqlite3_step(statement.get()) == SQLITE_DONE;
}

// Creates the table, inserts its rows, then builds the indexes, so that the inserts do not have to
// maintain them.
bool Copier::CopyTable(const JetTable& table, QString* error)
{
    // Callers may pass *error itself as why: the new text is complete before it is assigned.
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("Table \"%1\": %2").arg(table.name, why);
        return false;
    };
    const QString tableName = Quoted(table.name, QStringLiteral("table"), error);
    if (tableName.isEmpty())
        return false;
    // SQLite has no tables without columns, so this gives a clearer reason than its syntax error.
    if (table.columns.isEmpty())
        return fail(QStringLiteral("it has no columns"));
    QStringList definitions;
    QStringList placeholders;
    for (const JetColumn& column : table.columns) {
        QString definition = Quoted(column.name, QStringLiteral("column"), error);
        if (definition.isEmpty())
            return fail(*error);
        definition += QLatin1Char(' ') + QLatin1String(DeclaredType(column.type));
        const bool text = column.type == JetColumnType::Text || column.type == JetColumnType::Memo;
        // noCase may be an empty function, and calling one throws, so it is tested first.
        if (text && m_options.noCase && m_options.noCase(table.name, column.name))
            definition += QLatin1String(" COLLATE NOCASE");
        definitions.append(definition);
        placeholders.append(QStringLiteral("?"));
    }
    if (!Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName, definitions.join(QLatin1String(", ")))))
        return fail(DatabaseError());

    // A table with three columns gives "VALUES (?,?,?)".
    const QByteArray insert =
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tableName, placeholders.join(QLatin1Char(','))).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, insert.constData(), int(insert.size()), &raw, nullptr) != SQLITE_OK)
        return fail(DatabaseError());
    m_insert.reset(raw);
    qint64 rowNumber = 0;
    // Must be empty before the reading: afterwards its content tells whether InsertRow or the
    // reader caused a failure.
    m_rowError.clear();
    QString readError;
    const bool read = m_reader.ReadRows(table.name, [&](const QVariantList& row) {
        ++rowNumber;
        return InsertRow(table, row);
    }, &readError);
    m_insert.reset();
    if (!read) {
        // When the sink stops the reading, readError stays untouched and m_rowError has the
        // reason; rowNumber is then the refused row, counted from 1. Otherwise the reader failed,
        // and its own text is passed on unchanged.
        if (!m_rowError.isEmpty())
            return fail(QStringLiteral("row %1: %2").arg(rowNumber).arg(m_rowError));
        *error = readError;
        return false;
    }

    // Index names are schema-wide in SQLite, so each carries its table's name.
    for (const JetIndex& index : table.indexes) {
        QStringList columns;
        for (const QString& column : index.columns)
            columns.append(dao::QuoteName(column));
        const QString name = Quoted(table.name + QLatin1Char('_') + index.name, QStringLiteral("index"), error);
        if (name.isEmpty())
            return fail(*error);
        if (!Exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, tableName, columns.join(QLatin1String(", ")))))
            return fail(QStringLiteral("index \"%1\": %2").arg(index.name, DatabaseError()));
    }
    return true;
}

bool Copier::InsertRow(const JetTable& table, const QVariantList& row)
{
    // sqlite3_reset keeps old bindings, so a row that is too short would silently take over values
    // from the row before it.
    if (row.size() != table.columns.size()) {
        m_rowError = QStringLiteral("%1 values for %2 columns").arg(row.size()).arg(table.columns.size());
        return false;
    }
    sqlite3_stmt* statement = m_insert.get();
    // A statement that has been stepped accepts new bindings only after a reset.
    sqlite3_reset(statement);
    for (qsizetype i = 0; i < row.size(); ++i) {
        QString why;
        // SQLite counts parameters from 1, so row[0] goes to parameter 1.
        if (!dao::BindValue(statement, int(i) + 1, row[i], &why)) {
            m_rowError = QStringLiteral("column \"%1\": %2").arg(table.columns[i].name, why);
            return false;
        }
    }
    if (sqlite3_step(statement) != SQLITE_DONE) {
        m_rowError = DatabaseError();
        return false;
    }
    return true;
}

}  // namespace

bool CopyJetToSqlite(JetReader& reader, const QString& targetPath, QString* error, const JetCopyOptions& options)
{
    // Collects the reason from whichever branch fails, so that error, which may be null, is
    // written in one place at the end.
    QString why;
    const QFileInfo target(targetPath);
    if (target.exists() || target.isSymLink()) {
        why = QStringLiteral("%1 exists already").arg(targetPath);
    } else if (const QString refused = dao::LogNameRefusal(targetPath); !refused.isEmpty()) {
        why = refused;
    } else if (const QStringList left = dao::CompanionsOf(targetPath); !left.isEmpty()) {
        // The new file would read them as its own at its first open.
        why = dao::CompanionsText(targetPath, left);
    } else {
        const QString temporary = CreateTemporaryBeside(targetPath);
        if (temporary.isEmpty()) {
            why = QStringLiteral("No file can be created beside %1: %2").arg(targetPath, QString::fromLocal8Bit(strerror(errno)));
        } else {
            bool copied = false;
            {
                // The scope ends the Copier here, so after a failed run its connection is closed
                // before the files are removed below.
                Copier copier(reader, options);
                copied = copier.Run(temporary, &why);
            }
            if (copied) {
                // Only Placed returns from here. The other results set a reason and go on to the
                // removal, for instance when the target name was taken during the copy.
                switch (dao::PlaceAtFreeName(temporary, targetPath)) {
                case dao::Placing::Placed: return true;
                case dao::Placing::Companions:
                    why = dao::CompanionsText(targetPath, dao::CompanionsOf(targetPath));
                    break;
                case dao::Placing::LogName: why = dao::LogNameRefusal(targetPath); break;
                case dao::Placing::NameTaken:
                case dao::Placing::Failed:
                    why = QStringLiteral("The new file cannot be renamed to %1").arg(targetPath);
                    break;
                }
            }
            QFile::remove(temporary);
            // SQLite names a rollback journal after its database file; removing one that does not
            // exist merely returns false.
            QFile::remove(temporary + QLatin1String("-journal"));
        }
    }
    if (error)
        *error = why;
    return false;
}
