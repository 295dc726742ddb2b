#include "platform/dao/database.h"

#include "platform/dao/descriptionlocks.h"
#include "platform/dao/heldfile.h"
#include "platform/dao/logwritevfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace dao {

namespace {

// Prepared statements kept per connection; beyond this the cache starts over.
constexpr qsizetype kStatementCacheLimit = 128;

// Log pages after which a commit asks for a copy into the file; SQLite's
// own automatic checkpoint uses the same threshold.
constexpr int kCheckpointPages = 1000;

const char* TypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Real: return "REAL";
    case ColumnType::Text: return "TEXT";
    case ColumnType::Blob: return "BLOB";
    }
    return "BLOB";
}

Status StatusOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::InUse;
    case SQLITE_NOTADB: return Status::NotADatabase;
    default: return Status::Failed;
    }
}

int CompareIgnoringCase(void*, int leftBytes, const void* left, int rightBytes, const void* right)
{
    const QStringView a(static_cast<const char16_t*>(left), leftBytes / 2);
    const QStringView b(static_cast<const char16_t*>(right), rightBytes / 2);
    return a.compare(b, Qt::CaseInsensitive);
}

// One counter for the table stamps of every connection: a stamp is never
// handed out twice, not even by a connection opened later on another file.
std::atomic<quint64> g_lastTableStamp{0};

quint64 NextTableStamp()
{
    return ++g_lastTableStamp;
}

/// Moves from past blanks and comments.
void SkipBlanks(const char*& from)
{
    for (;;) {
        while (std::isspace(uchar(*from)))
            ++from;
        if (from[0] == '-' && from[1] == '-') {
            while (*from && *from != '\n')
                ++from;
        } else if (from[0] == '/' && from[1] == '*') {
            const char* end = std::strstr(from + 2, "*/");
            from = end ? end + 2 : from + std::strlen(from);
        } else {
            return;
        }
    }
}

/// Whether the next word of the statement is the keyword (in capitals),
/// whole; from moves past it when it is.
bool TakeWord(const char*& from, const char* keyword)
{
    SkipBlanks(from);
    const size_t length = std::strlen(keyword);
    if (qstrnicmp(from, keyword, length) != 0 || std::isalnum(uchar(from[length])) || from[length] == '_')
        return false;
    from += length;
    return true;
}

QString ColumnSql(const FieldDef& field)
{
    QString sql = QuoteName(field.name) + QLatin1Char(' ') + QLatin1String(TypeName(field.type));
    if (field.noCase)
        sql += QLatin1String(" COLLATE NOCASE");
    return sql;
}

/// Whether a statement of the connection has started and not yet ended.
bool AnyStatementBusy(sqlite3* db)
{
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement))
            return true;
    return false;
}

/// Binds the values in place, as BindValue binds the equal QVariants of
/// Execute; empty, or why they cannot be bound.
QString BindBoundValues(sqlite3* db, sqlite3_stmt* statement, const BoundValue* values, qsizetype count)
{
    if (sqlite3_bind_parameter_count(statement) != count)
        return QStringLiteral("The statement takes %1 values, %2 were given.")
            .arg(sqlite3_bind_parameter_count(statement))
            .arg(count);
    for (qsizetype i = 0; i < count; ++i) {
        const BoundValue& value = values[i];
        const int index = int(i + 1);
        QString why;
        int rc = SQLITE_OK;
        switch (value.kind) {
        case BoundValue::Kind::Null: rc = sqlite3_bind_null(statement, index); break;
        case BoundValue::Kind::Integer: rc = sqlite3_bind_int64(statement, index, value.integer); break;
        case BoundValue::Kind::Real:
            if (std::isnan(value.real))
                why = QStringLiteral("the number is not a number (NaN)");
            else
                rc = sqlite3_bind_double(statement, index, value.real);
            break;
        case BoundValue::Kind::Text:
            rc = sqlite3_bind_text16(statement, index, value.text ? value.text : u"", int(value.units * 2),
                                     SQLITE_STATIC);
            break;
        case BoundValue::Kind::Variant:
            if (!BindValue(statement, index, value.variant ? *value.variant : QVariant(), &why, false))
                rc = SQLITE_ERROR;
            break;
        }
        if (rc != SQLITE_OK && why.isEmpty())
            why = QString::fromUtf8(sqlite3_errmsg(db));
        if (!why.isEmpty())
            return QStringLiteral("Value %1: %2.").arg(index).arg(why);
    }
    return {};
}

/// Prepares the one statement of an SQL text; empty, or why not (a text
/// holding none or more than one is refused).
std::pair<sqlite3_stmt*, QString> PrepareOne(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK)
        return {nullptr, {}};  // the connection's error says why
    if (!statement)
        return {nullptr, QStringLiteral("The SQL text holds no statement.")};
    for (const char* p = tail; p && p < text.constData() + text.size(); ++p) {
        if (*p != ';' && !QChar::isSpace(uchar(*p))) {
            sqlite3_finalize(statement);
            return {nullptr, QStringLiteral("The SQL text holds more than one statement.")};
        }
    }
    return {statement, {}};
}

QString InUseMessage(const QString& path)
{
    return QStringLiteral("The file %1 is in use by another program.").arg(path);
}

/// The connection's last error in the words the user is shown, and its
/// status.
std::pair<QString, Status> ErrorOf(sqlite3* db)
{
    // Code and text are read together: the log copier works on this
    // connection too, and may have replaced the error in between.
    sqlite3_mutex* const mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    const int code = sqlite3_extended_errcode(db);
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    const int systemError = sqlite3_system_errno(db);
    sqlite3_mutex_leave(mutex);
    if (code == SQLITE_OK)
        return {QStringLiteral("The database refused the operation."), Status::Failed};
    // A full disk or a failed read or write is said in the system's words,
    // which tell the user more than the database's general ones.
    if ((code & 0xff) == SQLITE_FULL)
        text = QString::fromLocal8Bit(std::strerror(ENOSPC));
    else if ((code & 0xff) == SQLITE_IOERR && systemError != 0)
        text = QStringLiteral("%1: %2").arg(text, QString::fromLocal8Bit(std::strerror(systemError)));
    return {text, StatusOf(code)};
}

}  // namespace

QString QuoteName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char(']')) || name.contains(QChar(0)))
        return {};
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// One thread per connection that copies the log into the file when asked.
// The connection is opened serialized, so the copy may run while the owning
// thread works: SQLite's connection mutex keeps the two apart, and the file
// lock this program holds exclusively stays with the one connection.
class Database::Checkpointer {
public:
    explicit Checkpointer(sqlite3* db) : m_db(db), m_thread([this] { Run(); }) {}
    ~Checkpointer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Request()
    {
        {
            std::lock_guard lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_all();
    }

    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return !m_requested && !m_running; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_requested; });
            if (m_stop)
                break;
            m_requested = false;
            m_running = true;
            lock.unlock();
            // Passive: copies what no reader still needs and never waits
            // for the owner; what is left goes with the next request or
            // the checkpoint at close. Only while the owner is between
            // statements, so that the copy never sets an error of its own
            // on the connection the owner may be about to read; a busy
            // owner is waited for a little, then left to the next request.
            for (int tries = 1; !CopyWhileIdle() && tries < kIdleTries; ++tries) {
                lock.lock();
                const bool stop = m_wake.wait_for(lock, kIdleWait, [this] { return m_stop; });
                lock.unlock();
                if (stop)
                    break;
            }
            lock.lock();
            m_running = false;
            m_done.notify_all();
        }
    }

    static constexpr int kIdleTries = 100;
    static constexpr std::chrono::milliseconds kIdleWait{5};

    /// True when the owner was idle and the copy ran.
    bool CopyWhileIdle()
    {
        sqlite3_mutex* const owner = sqlite3_db_mutex(m_db);
        sqlite3_mutex_enter(owner);
        const bool idle = sqlite3_get_autocommit(m_db) && !AnyStatementBusy(m_db);
        if (idle)
            sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_mutex_leave(owner);
        return idle;
    }

    sqlite3* m_db;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_requested = false;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the rest is set up
};

/// Runs queued statements in their order on a thread of its own, on the
/// owner's connection, while the owner goes on with its own work; the owner
/// makes no call on the connection until it has drained the queue. After a
/// statement fails the rest are dropped and the failure stays until End.
class Database::WriteBehind {
public:
    explicit WriteBehind(sqlite3* db) : m_db(db), m_thread([this] { Run(); }) {}
    ~WriteBehind()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        for (sqlite3_stmt* statement : std::as_const(m_statements))
            sqlite3_finalize(statement);
    }

    /// Queues the statement with copies of its values; false once a
    /// statement failed, and then it is dropped.
    bool Add(const QString& sql, const BoundValue* values, qsizetype count, bool mustChange)
    {
        std::unique_lock lock(m_mutex);
        // An owner faster than the file waits rather than queue without end.
        if (m_filling.jobs.size() >= kMostQueued)
            m_done.wait(lock, [this] { return m_filling.jobs.size() < kMostQueued || m_failed; });
        if (m_failed)
            return false;
        Batch& batch = m_filling;
        if (batch.sqls.isEmpty() || batch.sqls.constLast().constData() != sql.constData())
            batch.sqls.append(sql);
        batch.jobs.push_back({int(batch.sqls.size() - 1), batch.values.size(), size_t(count), mustChange});
        for (qsizetype i = 0; i < count; ++i) {
            BoundValue value = values[i];
            if (value.kind == BoundValue::Kind::Text) {
                value.integer = qint64(batch.texts.size());
                batch.texts.append(value.text ? value.text : u"", size_t(value.units));
                value.text = nullptr;
            } else if (value.kind == BoundValue::Kind::Variant) {
                value.integer = qint64(batch.variants.size());
                batch.variants.push_back(value.variant ? *value.variant : QVariant());
                value.variant = nullptr;
            }
            batch.values.push_back(value);
        }
        // Woken for a batch, not for each statement: a wake costs the owner
        // as much as the insert it hands over.
        const bool wake = batch.jobs.size() == kBatch;
        lock.unlock();
        if (wake)
            m_wake.notify_one();
        return true;
    }

    /// Waits until every queued statement ran; false with why when one failed.
    bool Drain(QString& error, Status& status)
    {
        std::unique_lock lock(m_mutex);
        if (!m_filling.jobs.empty()) {
            m_flush = true;
            m_wake.notify_one();
        }
        m_done.wait(lock, [this] { return m_filling.jobs.empty() && !m_running; });
        m_flush = false;
        if (!m_failed)
            return true;
        error = m_error;
        status = m_status;
        return false;
    }

    bool OnWriter() const { return std::this_thread::get_id() == m_thread.get_id(); }

    /// SQLite rolled the transaction back while a queued statement ran.
    std::atomic<bool> rolledBack{false};

private:
    struct Job {
        int sql;        // in Batch::sqls
        size_t first;   // in Batch::values
        size_t count;
        bool mustChange;  // fails when it changes no row
    };
    /// Statements one after another, their values side by side: filled and
    /// run in turn, their memory kept for the next.
    struct Batch {
        QStringList sqls;
        std::vector<Job> jobs;
        std::vector<BoundValue> values;  // a text's offset in texts, a variant's index, as integer
        std::u16string texts;
        std::vector<QVariant> variants;
        void clear()
        {
            sqls.clear();
            jobs.clear();
            values.clear();
            texts.clear();
            variants.clear();
        }
    };

    void Run()
    {
        Batch running;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] {
                return m_stop || m_filling.jobs.size() >= kBatch || (m_flush && !m_filling.jobs.empty());
            });
            if (m_filling.jobs.empty())
                break;
            std::swap(running, m_filling);
            m_running = true;
            lock.unlock();
            m_done.notify_all();  // room for an owner that waits
            QString error;
            Status status = Status::Failed;
            bool ok = true;
            for (const Job& job : running.jobs) {
                if (!(ok = Execute(running, job, error, status)))
                    break;
            }
            running.clear();
            lock.lock();
            m_running = false;
            if (!ok) {
                m_failed = true;
                m_error = error;
                m_status = status;
                m_filling.clear();
            }
            m_done.notify_all();
        }
    }

    bool Execute(const Batch& batch, const Job& job, QString& error, Status& status)
    {
        const QString& sql = batch.sqls.at(job.sql);
        sqlite3_stmt*& statement = m_statements[sql];
        if (!statement) {
            std::tie(statement, error) = PrepareOne(m_db, sql);
            if (!statement) {
                if (error.isEmpty())
                    std::tie(error, status) = ErrorOf(m_db);
                return false;
            }
        }
        m_values.assign(batch.values.begin() + qsizetype(job.first),
                        batch.values.begin() + qsizetype(job.first + job.count));
        for (BoundValue& value : m_values) {
            if (value.kind == BoundValue::Kind::Text)
                value.text = batch.texts.data() + value.integer;
            else if (value.kind == BoundValue::Kind::Variant)
                value.variant = &batch.variants[size_t(value.integer)];
        }
        error = BindBoundValues(m_db, statement, m_values.data(), qsizetype(m_values.size()));
        bool ok = error.isEmpty();
        if (ok) {
            int rc;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            if (!(ok = rc == SQLITE_DONE)) {
                std::tie(error, status) = ErrorOf(m_db);
            } else if (job.mustChange && sqlite3_changes64(m_db) == 0) {
                error = QStringLiteral("The record to write is not in the file.");
                ok = false;
            }
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return ok;
    }

    static constexpr size_t kBatch = 256;
    static constexpr size_t kMostQueued = 16 * kBatch;

    sqlite3* m_db;
    QHash<QString, sqlite3_stmt*> m_statements;  // the thread's own
    std::vector<BoundValue> m_values;            // reused
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    Batch m_filling;
    bool m_running = false;
    bool m_stop = false;
    bool m_flush = false;  // the owner waits for what is queued
    bool m_failed = false;
    QString m_error;
    Status m_status = Status::Failed;
    std::thread m_thread;  // last: starts once the rest is set up
};

Database::Database() = default;

bool Database::IsReading() const
{
    return m_db && AnyStatementBusy(m_db);
}

Database::~Database()
{
    Close();
}

int Database::OnCommitToLog(void* self, sqlite3* db, const char*, int pages)
{
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    auto* database = static_cast<Database*>(self);
    if (!database->m_checkpointer)
        database->m_checkpointer = std::make_unique<Checkpointer>(db);
    database->m_checkpointer->Request();
    return SQLITE_OK;
}

void Database::WaitForCheckpoint()
{
    if (m_checkpointer)
        m_checkpointer->Wait();
}

bool Database::Create(const QString& path)
{
    return OpenFile(path, OpenMode::Create);
}

bool Database::Open(const QString& path)
{
    return OpenFile(path, OpenMode::Open);
}

bool Database::OpenReadOnly(const QString& path)
{
    return OpenFile(path, OpenMode::ReadOnly);
}

bool Database::OpenFile(const QString& given, OpenMode mode)
{
    Close();
    ClearError();
    // Before this process's first connection locks anything.
    UseDescriptionLocks();
    // A link is opened as its target, which then holds the log and the
    // locks; SQLite itself refuses to open a link.
    const QString path = LinkedFile(given);
    const bool create = mode == OpenMode::Create;
    const bool exists = QFileInfo::exists(path);
    // A link is a name taken, whether its target exists or not.
    if (create && (exists || QFileInfo(given).isSymLink()))
        return Fail(QStringLiteral("The file %1 exists already.").arg(exists ? path : given), Status::Exists);
    if (!create && !exists)
        return Fail(QStringLiteral("The file %1 does not exist.").arg(path), Status::NotFound);
    // SQLite would take them for the new file's own at its first read, or
    // the new file for another's log.
    if (const QString refused = create ? LogNameRefusal(path) : QString(); !refused.isEmpty())
        return Fail(refused, Status::LogName);
    if (const QStringList left = create ? CompanionsOf(path) : QStringList(); !left.isEmpty())
        return Fail(CompanionsText(path, left), Status::Companions);

    // Before SQLite touches the file: a file someone else holds is left
    // exactly as it was, without a log or index made or removed beside it,
    // and one this program reads is not written meanwhile.
    const FileHold::Outcome held =
        mode == OpenMode::ReadOnly ? m_hold.TakeForReading(path) : m_hold.TakeForWriting(path, create);
    switch (held) {
    case FileHold::Outcome::Taken: break;
    case FileHold::Outcome::InUse: return Fail(InUseMessage(path), Status::InUse);
    case FileHold::Outcome::Exists:
        return Fail(QStringLiteral("The file %1 exists already.").arg(path), Status::Exists);
    case FileHold::Outcome::NotFound:
        return Fail(QStringLiteral("The file %1 does not exist.").arg(path), Status::NotFound);
    case FileHold::Outcome::FileReadOnly:
        return Fail(QStringLiteral("The file %1 may not be written (%2), and it is opened for writing.")
                        .arg(path, qt_error_string(m_hold.Error())),
                    Status::FileReadOnly);
    case FileHold::Outcome::FolderReadOnly:
        return Fail(QStringLiteral("The folder of %1 may not be written (%2), and its log is kept there.")
                        .arg(path, qt_error_string(m_hold.Error())),
                    Status::FolderReadOnly);
    case FileHold::Outcome::Failed: {
        const QString why = create ? QStringLiteral("The file %1 cannot be made: %2")
                                   : QStringLiteral("The file %1 cannot be opened: %2");
        return Fail(why.arg(path, qt_error_string(m_hold.Error())));
    }
    }

    // A reading connection is used by one thread only: no mutex around each
    // call. A writing one shares itself with its log copier.
    int flags = 0;
    QByteArray name = QFile::encodeName(path);
    if (mode == OpenMode::ReadOnly) {
        flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = ReadOnlyName(path);
        if (name.isEmpty()) {
            m_hold.Release();
            return false;
        }
    } else {
        flags |= SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    }
    // A writing connection gathers the log's writes (see LogWriteVfsName).
    const char* const vfs = mode == OpenMode::ReadOnly ? nullptr : LogWriteVfsName();
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, vfs);
    if (rc != SQLITE_OK) {
        FailFromDb();
        sqlite3_close(m_db);
        m_db = nullptr;
        m_view.reset();
        if (create)
            QFile::remove(path);  // made empty by the hold
        m_hold.Release();
        return false;
    }
    // A read-only connection cannot checkpoint; said once more for the
    // view, whose main file may be the user's file linked.
    if (mode == OpenMode::ReadOnly)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_create_collation_v2(m_db, "UNICODE_NOCASE", SQLITE_UTF16_ALIGNED, nullptr, CompareIgnoringCase, nullptr);
    m_path = path;
    if (mode == OpenMode::ReadOnly)
        return true;
    if (!ApplyOpenSettings(create)) {
        const QString error = m_lastError;
        const Status status = m_lastStatus;
        FinalizeAll();
        sqlite3_close(m_db);
        m_db = nullptr;
        m_path.clear();
        if (create)
            QFile::remove(path);
        m_hold.Release();
        return Fail(status == Status::InUse ? InUseMessage(path) : error, status);
    }
    // Replaces SQLite's automatic checkpoint, which copies inside the commit.
    sqlite3_wal_hook(m_db, &Database::OnCommitToLog, this);
    sqlite3_update_hook(m_db, &Database::OnRowChanged, this);
    sqlite3_rollback_hook(m_db, &Database::OnRolledBack, this);
    return true;
}

quint64 Database::TableStamp(const QString& table)
{
    if (!m_db)
        return 0;
    const QByteArray name = table.toUtf8();
    for (const TableStampEntry& entry : m_tableStamps) {
        if (qstricmp(entry.table.constData(), name.constData()) == 0)
            return entry.stamp;
    }
    m_tableStamps.push_back({name, NextTableStamp()});
    return m_tableStamps.back().stamp;
}

void Database::OnRowChanged(void* self, int, const char*, const char* table, qint64)
{
    // A row written behind was stamped when it was queued.
    if (const auto& behind = static_cast<Database*>(self)->m_behind; behind && behind->OnWriter())
        return;
    static_cast<Database*>(self)->StampTable(table);
}

void Database::StampTable(const char* table)
{
    for (TableStampEntry& entry : m_tableStamps) {
        if (qstricmp(entry.table.constData(), table) == 0)
            entry.stamp = NextTableStamp();
    }
}

void Database::OnRolledBack(void* self)
{
    if (const auto& behind = static_cast<Database*>(self)->m_behind; behind && behind->OnWriter()) {
        behind->rolledBack = true;  // the owner renews the stamps once it drained
        return;
    }
    static_cast<Database*>(self)->RenewTableStamps();
}

bool Database::BeginWriteBehind()
{
    ClearError();
    if (!m_db || m_transDepth == 0)
        return Fail(QStringLiteral("Writes go behind only inside a transaction."));
    if (!m_behind)
        m_behind = std::make_unique<WriteBehind>(m_db);
    return true;
}

bool Database::ExecuteBehind(const QString& sql, const BoundValue* values, qsizetype count, const QString& table)
{
    // Only a plain insert or update: SQLite tells of each row it writes,
    // and the stamp below says all there is to say of it. Callers pass a
    // few texts again and again: each is looked at once.
    if (!m_behind)
        return Execute(sql, values, count);
    const auto known = std::find_if(m_behindSqls.cbegin(), m_behindSqls.cend(), [&sql](const auto& entry) {
        return entry.first.constData() == sql.constData() && entry.first.size() == sql.size();
    });
    bool update = false;
    if (known != m_behindSqls.cend()) {
        update = known->second;
    } else {
        const QByteArray text = sql.toUtf8();
        const char* words = text.constData();
        const char* after = words;
        if (TakeWord(words, "INSERT") && TakeWord(words, "INTO"))
            update = false;
        else if (TakeWord(after, "UPDATE") && !TakeWord(after, "OR"))
            update = true;
        else
            return Execute(sql, values, count);
        if (m_behindSqls.size() >= 16)
            m_behindSqls.clear();
        m_behindSqls.append({sql, update});  // kept: its text cannot be freed and its address reused
    }
    ClearError();
    if (!m_behind->Add(sql, values, count, update))
        return Settle();
    // Its rows count as changed from now on: whoever reads them drains first.
    StampTable(table.toUtf8().constData());
    return true;
}

bool Database::Settle()
{
    if (!m_behind)
        return true;
    QString error;
    Status status = Status::Failed;
    const bool ok = m_behind->Drain(error, status);
    if (m_behind->rolledBack.exchange(false))
        RenewTableStamps();
    return ok || Fail(error, status);
}

bool Database::EndWriteBehind()
{
    if (!m_behind)
        return true;
    const bool ok = Settle();
    m_behind.reset();
    return ok;
}

void Database::RenewTableStamps()
{
    for (TableStampEntry& entry : m_tableStamps)
        entry.stamp = NextTableStamp();
}

bool Database::ChangesUntold(sqlite3_stmt* statement)
{
    const char* sql = sqlite3_sql(statement);
    if (!sql)
        return true;
    // Transaction statements change no row, but for a rollback to a
    // savepoint, of which SQLite says nothing; nor do reading statements.
    if (TakeWord(sql, "ROLLBACK"))
        return true;
    if (TakeWord(sql, "BEGIN") || TakeWord(sql, "COMMIT") || TakeWord(sql, "END") || TakeWord(sql, "SAVEPOINT") ||
        TakeWord(sql, "RELEASE") || sqlite3_stmt_readonly(statement))
        return false;
    // SQLite tells of each row a plain insert or update writes; a replacing
    // one deletes rows untold, and so may a deletion (a whole table at once).
    if (TakeWord(sql, "INSERT"))
        return !TakeWord(sql, "INTO");
    if (TakeWord(sql, "UPDATE"))
        return TakeWord(sql, "OR");
    return true;
}

namespace {

// The log of a database file: SQLite keeps it beside the name the file was
// opened by, which may be another of its names.
QString LogOf(const QString& path)
{
    for (const QString& name : NamesInFolder(path)) {
        const QString log = name + QStringLiteral("-wal");
        if (QFileInfo(log).size() > 0)
            return log;
    }
    return path + QStringLiteral("-wal");
}

}  // namespace

QByteArray Database::ReadOnlyName(const QString& path)
{
    const QString log = LogOf(path);
    if (QFileInfo(log).size() == 0) {
        // Nothing committed waits in a log: "immutable" reads the main file
        // without SQLite's locks and makes no -wal or -shm beside it, which
        // a plain read-only open would. The hold keeps writers off meanwhile.
        return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    }
    // After a stop during a checkpoint the main file alone is not whole;
    // only file and log together are. SQLite reads a log through a -shm
    // that it makes beside the file, so it reads them in a private folder:
    // the file hard-linked (a copy across file systems) and the log copied,
    // so that nothing SQLite does with a log reaches the user's.
    m_view = std::make_unique<QTemporaryDir>();
    const QString view = m_view->filePath(QStringLiteral("view.db"));
    // Through the link SQLite locks the user's file itself.
    const bool linked =
        m_view->isValid() && ::link(QFile::encodeName(path).constData(), QFile::encodeName(view).constData()) == 0;
    const bool made = m_view->isValid() && (linked || CopyHeldFile(path, view)) &&
                      QFile::copy(log, view + QStringLiteral("-wal"));
    if (!made) {
        m_view.reset();
        Fail(QStringLiteral("The file %1 and its log cannot be read.").arg(path));
        return {};
    }
    return QUrl::fromLocalFile(view).toEncoded() + "?mode=ro";
}

bool Database::ApplyOpenSettings(bool toLog)
{
    // Exclusive locking before WAL keeps the log index in private memory and
    // the file locked from the first access until Close. The read takes the
    // lock now, so a second opener fails here and not later. A file kept
    // with a rollback journal keeps it until UseLog: the switch writes the
    // header, and a file its owner refuses after opening keeps every byte.
    if (!Execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE;")) ||
        !Execute(QStringLiteral("PRAGMA synchronous=FULL;")) ||
        !Execute(QStringLiteral("PRAGMA cache_size=-32768;")) ||
        !Execute(QStringLiteral("SELECT count(*) FROM sqlite_master;")))
        return false;
    QVariant mode;
    if (!QueryValue(QStringLiteral("PRAGMA journal_mode;"), {}, mode))
        return false;
    return !toLog || mode.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 || UseLog();
}

bool Database::UseLog()
{
    QVariant mode;
    return m_db && QueryValue(QStringLiteral("PRAGMA journal_mode=WAL;"), {}, mode) &&
           mode.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void Database::Close()
{
    if (!m_db)
        return;
    static_cast<void>(EndWriteBehind());  // rolled back below
    // The copier goes first: the checkpoint below is the last one.
    m_checkpointer.reset();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    m_transDepth = 0;
    m_tableStamps.clear();
    FinalizeAll();
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    // close_v2: a recordset still open keeps the connection alive until it
    // finalizes its statement, and the file stays held as long.
    int statements = 0;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(m_db, nullptr); statement;
         statement = sqlite3_next_stmt(m_db, statement))
        ++statements;
    sqlite3_close_v2(m_db);
    if (statements > 0)
        m_lingering.push_back({m_db, statements, std::move(m_hold)});
    m_hold.Release();
    m_db = nullptr;
    m_path.clear();
    m_view.reset();
}

bool Database::SyncFile()
{
    sqlite3_file* file = nullptr;
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return Fail(QStringLiteral("The database is not open."));
    return file->pMethods->xSync(file, SQLITE_SYNC_FULL) == SQLITE_OK ||
           Fail(QStringLiteral("Cannot flush %1 to disk.").arg(m_path));
}

void Database::FinalizeAll()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
    m_untold.clear();
}

void Database::ClearError()
{
    m_lastError.clear();
    m_lastStatus = Status::Ok;
}

bool Database::Fail(const QString& message, Status status)
{
    m_lastError = message;
    m_lastStatus = status;
    return false;
}

bool Database::FailFromDb()
{
    if (!m_db)
        return Fail(QStringLiteral("out of memory"));
    const auto [text, status] = ErrorOf(m_db);
    return Fail(text, status);
}

QVariant Database::ColumnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const void* text = sqlite3_column_text16(statement, column);
        const int bytes = sqlite3_column_bytes16(statement, column);
        return QVariant(QString(reinterpret_cast<const QChar*>(text), bytes / 2));
    }
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(statement, column);
        const int bytes = sqlite3_column_bytes(statement, column);
        return QVariant(QByteArray(static_cast<const char*>(data), bytes));
    }
    default: return QVariant();
    }
}

bool BindValue(sqlite3_stmt* statement, int index, const QVariant& value, QString* why, bool copy)
{
    const auto keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        // Values of the common types are read in place; converting each
        // through QVariant costs more than binding it.
        const void* data = value.constData();
        switch (value.typeId()) {
        case QMetaType::Int: rc = sqlite3_bind_int64(statement, index, *static_cast<const int*>(data)); break;
        case QMetaType::LongLong: rc = sqlite3_bind_int64(statement, index, *static_cast<const qlonglong*>(data)); break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.typeId() == QMetaType::Double ? *static_cast<const double*>(data)
                                                                      : value.toDouble();
            if (std::isnan(number)) {
                *why = QStringLiteral("the number is not a number (NaN)");
                return false;
            }
            rc = sqlite3_bind_double(statement, index, number);
            break;
        }
        case QMetaType::QString: {
            // utf16() of a null QString is "" too, never a null pointer (NULL).
            const QString& text = *static_cast<const QString*>(data);
            rc = sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), keep);
            break;
        }
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort: rc = sqlite3_bind_int64(statement, index, value.toLongLong()); break;
        case QMetaType::ULongLong:
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                *why = QStringLiteral("the number is too large for the database");
                return false;
            }
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::QByteArray: {
            const QByteArray& bytes = *static_cast<const QByteArray*>(data);
            // An empty array binds as a zero-length blob, not as NULL.
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(statement, index, 0)
                                 : sqlite3_bind_blob64(statement, index, bytes.constData(),
                                                       sqlite3_uint64(bytes.size()), keep);
            break;
        }
        default:
            *why = QStringLiteral("values of type %1 cannot be stored").arg(QLatin1String(value.typeName()));
            return false;
        }
    }
    if (rc != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
        return false;
    }
    return true;
}

bool Database::Bind(sqlite3_stmt* statement, const QVariantList& values, bool copy)
{
    if (sqlite3_bind_parameter_count(statement) != values.size())
        return Fail(QStringLiteral("The statement takes %1 values, %2 were given.")
                        .arg(sqlite3_bind_parameter_count(statement))
                        .arg(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        QString why;
        if (!BindValue(statement, i + 1, values.at(i), &why, copy))
            return Fail(QStringLiteral("Value %1: %2.").arg(i + 1).arg(why));
    }
    return true;
}

sqlite3_stmt* Database::PrepareUnbound(const QString& sql, bool cached)
{
    if (!m_db) {
        Fail(QStringLiteral("The database is not open."));
        return nullptr;
    }
    if (!Settle())
        return nullptr;
    sqlite3_stmt* statement = cached ? m_statements.value(sql) : nullptr;
    if (!statement) {
        QString why;
        std::tie(statement, why) = PrepareOne(m_db, sql);
        if (!statement) {
            static_cast<void>(why.isEmpty() ? FailFromDb() : Fail(why));
            return nullptr;
        }
        if (cached) {
            if (m_statements.size() >= kStatementCacheLimit)
                FinalizeAll();
            m_statements.insert(sql, statement);
        }
    }
    return statement;
}

bool Database::KeptChangesUntold(sqlite3_stmt* statement, bool cached)
{
    if (!cached)
        return ChangesUntold(statement);
    // Told once per kept statement: its text never changes.
    auto known = m_untold.constFind(statement);
    if (known == m_untold.cend())
        known = m_untold.insert(statement, ChangesUntold(statement));
    return *known;
}

void Database::Prepared(sqlite3_stmt* statement, bool cached)
{
    // Before and after it runs: rows read in between are read anew.
    if (!m_tableStamps.empty() && KeptChangesUntold(statement, cached))
        RenewTableStamps();
}

sqlite3_stmt* Database::Prepare(const QString& sql, const QVariantList& values, bool cached)
{
    sqlite3_stmt* statement = PrepareUnbound(sql, cached);
    if (!statement)
        return nullptr;
    // A kept statement runs to its end while the caller's values live and
    // loses its bindings on release: it may read them in place.
    if (!Bind(statement, values, !cached)) {
        Release(statement, cached);
        return nullptr;
    }
    Prepared(statement, cached);
    return statement;
}

void Database::Release(sqlite3_stmt* statement, bool cached)
{
    if (!m_tableStamps.empty() && KeptChangesUntold(statement, cached))
        RenewTableStamps();
    if (cached) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return;
    }
    sqlite3* const owner = sqlite3_db_handle(statement);
    sqlite3_finalize(statement);
    if (owner == m_db)
        return;
    // The last statement of a closed connection ends it.
    const auto lingering = std::find_if(m_lingering.begin(), m_lingering.end(),
                                        [owner](const Lingering& closed) { return closed.db == owner; });
    if (lingering != m_lingering.end() && --lingering->statements == 0)
        m_lingering.erase(lingering);
}

bool Database::RunToEnd(sqlite3_stmt* statement)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (ok)
        m_recordsAffected = sqlite3_changes64(m_db);
    else
        FailFromDb();
    Release(statement, true);
    return ok;
}

bool Database::Execute(const QString& sql, const QVariantList& values)
{
    ClearError();
    sqlite3_stmt* statement = Prepare(sql, values, true);
    return statement && RunToEnd(statement);
}

bool Database::Execute(const QString& sql, const BoundValue* values, qsizetype count)
{
    ClearError();
    sqlite3_stmt* statement = PrepareUnbound(sql, true);
    if (!statement)
        return false;
    if (QString why = BindBoundValues(m_db, statement, values, count); !why.isEmpty()) {
        Fail(why);
        Release(statement, true);
        return false;
    }
    Prepared(statement, true);
    return RunToEnd(statement);
}

bool Database::QueryValue(const QString& sql, const QVariantList& values, QVariant& value)
{
    ClearError();
    sqlite3_stmt* statement = Prepare(sql, values, true);
    if (!statement)
        return false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        value = ColumnValue(statement, 0);
    else if (rc != SQLITE_DONE)
        FailFromDb();
    Release(statement, true);
    return rc == SQLITE_ROW;
}

bool Database::QueryFirstRow(const QString& sql, const QVariantList& values, QVariantList& row)
{
    ClearError();
    row.clear();
    sqlite3_stmt* statement = Prepare(sql, values, true);
    if (!statement)
        return false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const int count = sqlite3_column_count(statement);
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(ColumnValue(statement, i));
    } else if (rc != SQLITE_DONE) {
        FailFromDb();
    }
    Release(statement, true);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool Database::QueryRows(const QString& sql, const QVariantList& values,
                         const std::function<void(const QVariantList&)>& row)
{
    ClearError();
    sqlite3_stmt* statement = Prepare(sql, values, true);
    if (!statement)
        return false;
    const int count = sqlite3_column_count(statement);
    QVariantList columns;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        columns.clear();
        for (int i = 0; i < count; ++i)
            columns.append(ColumnValue(statement, i));
        row(columns);
    }
    if (rc != SQLITE_DONE)
        FailFromDb();
    Release(statement, true);
    return rc == SQLITE_DONE;
}

QStringList Database::QueryTexts(const QString& sql, const QVariantList& values)
{
    QStringList texts;
    QueryRows(sql, values, [&texts](const QVariantList& row) { texts.append(row.value(0).toString()); });
    return texts;
}

bool Database::CreateTable(const TableDef& table)
{
    ClearError();
    const QString name = QuoteName(table.name);
    if (name.isEmpty() || table.fields.isEmpty())
        return Fail(QStringLiteral("Invalid table definition \"%1\".").arg(table.name));
    QStringList columns;
    for (const FieldDef& field : table.fields) {
        if (QuoteName(field.name).isEmpty())
            return Fail(QStringLiteral("Invalid column name \"%1\".").arg(field.name));
        columns.append(ColumnSql(field));
    }
    QStringList statements{QStringLiteral("CREATE TABLE %1(%2);").arg(name, columns.join(QStringLiteral(", ")))};
    for (const IndexDef& index : table.indexes) {
        const QString indexName = QuoteName(table.name + QLatin1Char('_') + index.name);
        QStringList indexColumns;
        for (const QString& column : index.columns)
            indexColumns.append(QuoteName(column));
        if (index.name.isEmpty() || indexName.isEmpty() || indexColumns.isEmpty() || indexColumns.contains(QString()))
            return Fail(QStringLiteral("Invalid index \"%1\" of table \"%2\".").arg(index.name, table.name));
        statements.append(QStringLiteral("CREATE %1INDEX %2 ON %3(%4);")
                              .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), indexName, name,
                                   indexColumns.join(QLatin1Char(','))));
    }
    Transaction transaction(*this);
    if (!transaction.IsActive())
        return false;
    for (const QString& statement : std::as_const(statements)) {
        if (!Execute(statement))
            return false;
    }
    return transaction.Commit();
}

bool Database::AddColumn(const QString& table, const FieldDef& field)
{
    ClearError();
    const QString name = QuoteName(table);
    if (name.isEmpty() || QuoteName(field.name).isEmpty())
        return Fail(QStringLiteral("Invalid column \"%1\" of table \"%2\".").arg(field.name, table));
    return Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(name, ColumnSql(field)));
}

bool Database::DropColumn(const QString& table, const QString& column)
{
    ClearError();
    const QString name = QuoteName(table);
    const QString columnName = QuoteName(column);
    if (name.isEmpty() || columnName.isEmpty())
        return Fail(QStringLiteral("Invalid column \"%1\" of table \"%2\".").arg(column, table));
    return Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2;").arg(name, columnName));
}

QStringList Database::GetTableNames()
{
    ClearError();
    return QueryTexts(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid;"));
}

QStringList Database::GetColumnNames(const QString& table)
{
    ClearError();
    return QueryTexts(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid;"), {table});
}

bool Database::BeginTrans()
{
    ClearError();
    const bool ok = m_transDepth == 0 ? Execute(QStringLiteral("BEGIN IMMEDIATE;"))
                                      : Execute(QStringLiteral("SAVEPOINT dao_%1;").arg(m_transDepth));
    if (ok)
        ++m_transDepth;
    return ok;
}

bool Database::CommitTrans()
{
    ClearError();
    if (m_transDepth == 0)
        return Fail(QStringLiteral("No transaction is open."));
    // A write behind that failed fails the level it was made in; the
    // outermost is rolled back here, as a failed COMMIT is.
    if (!(m_transDepth > 1 ? Settle() : EndWriteBehind())) {
        if (m_transDepth > 1)
            return false;
        const QString error = m_lastError;
        const Status status = m_lastStatus;
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        m_transDepth = 0;
        return Fail(error, status);
    }
    // SQLite rolls a transaction back by itself after some errors (disk
    // full, I/O): then there is nothing left to commit.
    if (sqlite3_get_autocommit(m_db)) {
        m_transDepth = 0;
        return Fail(QStringLiteral("The transaction was rolled back after an error."));
    }
    if (m_transDepth > 1) {
        if (!Execute(QStringLiteral("RELEASE dao_%1;").arg(m_transDepth - 1)))
            return false;
        --m_transDepth;
        return true;
    }
    if (Execute(QStringLiteral("COMMIT;"))) {
        m_transDepth = 0;
        return true;
    }
    const QString error = m_lastError;
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    m_transDepth = 0;
    return Fail(error);
}

bool Database::Rollback()
{
    ClearError();
    if (m_transDepth == 0)
        return Fail(QStringLiteral("No transaction is open."));
    // What was queued is undone with the level, a failure among it too;
    // the rest of the transaction writes in place.
    static_cast<void>(EndWriteBehind());
    ClearError();
    if (sqlite3_get_autocommit(m_db)) {
        m_transDepth = 0;
        return true;
    }
    if (m_transDepth > 1) {
        const QString savepoint = QStringLiteral("dao_%1").arg(m_transDepth - 1);
        --m_transDepth;
        return Execute(QStringLiteral("ROLLBACK TO %1;").arg(savepoint)) &&
               Execute(QStringLiteral("RELEASE %1;").arg(savepoint));
    }
    m_transDepth = 0;
    return Execute(QStringLiteral("ROLLBACK;"));
}

bool Database::CompactTo(const QString& target, QString& error)
{
    ClearError();
    auto fail = [&](const QString& message, Status status = Status::Failed) {
        Fail(message, status);
        error = message;
        return false;
    };
    if (!m_db)
        return fail(QStringLiteral("The database is not open."));
    if (m_transDepth > 0)
        return fail(QStringLiteral("A database cannot be compacted inside a transaction."));
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("The file %1 exists already.").arg(target), Status::Exists);
    if (const QString refused = LogNameRefusal(target); !refused.isEmpty())
        return fail(refused, Status::LogName);
    if (const QStringList left = CompanionsOf(target); !left.isEmpty())
        return fail(CompanionsText(target, left), Status::Companions);

    // The copy is written beside the target and renamed into place, so the
    // target is either complete or absent.
    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return fail(QStringLiteral("Cannot write beside %1: %2").arg(target, temporary.errorString()));
    temporary.close();
    const QString temporaryPath = temporary.fileName();
    if (!Execute(QStringLiteral("VACUUM INTO ?;"), {temporaryPath}))
        return fail(m_lastError);
    QFile written(temporaryPath);
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
        return fail(QStringLiteral("Cannot flush %1 to disk.").arg(temporaryPath));
    written.close();
    switch (PlaceAtFreeName(temporaryPath, target)) {
    case Placing::Placed: temporary.setAutoRemove(false); return true;
    case Placing::NameTaken: return fail(QStringLiteral("The file %1 exists already.").arg(target), Status::Exists);
    case Placing::Companions: return fail(CompanionsText(target, CompanionsOf(target)), Status::Companions);
    case Placing::LogName: return fail(LogNameRefusal(target), Status::LogName);
    case Placing::Failed: {
        const QString why = qt_error_string(errno);
        return fail(QStringLiteral("Cannot rename %1 to %2: %3").arg(temporaryPath, target, why));
    }
    }
    return false;
}

}  // namespace dao
