#pragma once

// A database of the foreign ".nvp" schema written with the SQLite API, read
// back through the SQLite ODBC driver, and a connection that records the
// attach and detach statements instead of sending them.

#include "document/documentfileimport.h"
#include "platform/odbc/odbcconnection.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>
#include <zlib.h>

namespace nvptest {

/// An ODBC driver of this machine by its file name; empty when missing.
inline QString DriverPath(const char* file)
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/", "/usr/lib/odbc/"})
        if (QFile::exists(QLatin1String(folder) + QLatin1String(file)))
            return QLatin1String(folder) + QLatin1String(file);
    return {};
}

inline QString SqliteDriver()
{
    return DriverPath("libsqlite3odbc.so");
}

inline QString TdsDriver()
{
    return DriverPath("libtdsodbc.so");
}

inline QString SqliteConnectionString(const QString& path)
{
    // This driver takes no braced values: the path must hold no ";".
    return QStringLiteral("Driver=%1;Database=%2;").arg(SqliteDriver(), path);
}

inline QByteArray Deflate(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

/// A name as the foreign program stores it: each unit plus 641.
inline QString Scramble(const QString& name)
{
    QString scrambled;
    for (const QChar c : name)
        scrambled.append(QChar(char16_t(c.unicode() + 641)));
    return scrambled;
}

inline QString NewId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

/// @short Writes the tables the import reads.
class Fixture {
public:
    explicit Fixture(const QString& path, const QString& version = QStringLiteral("9.0.123"))
    {
        QFile::remove(path);
        sqlite3_open(path.toUtf8().constData(), &m_db);
        Exec("CREATE TABLE Project(Version TEXT);"
             "CREATE TABLE UserProfile(Id TEXT, Name TEXT);"
             "CREATE TABLE Item(Id TEXT, Name TEXT, TypeId INTEGER, CreatedBy TEXT, CreatedDate TIMESTAMP, ColorArgb INTEGER);"
             "CREATE TABLE Role(Item1_Id TEXT, Item2_Id TEXT, TypeId INTEGER);"
             "CREATE TABLE Source(Item_Id TEXT, Object BLOB);"
             "CREATE TABLE NodeReference(Node_Item_Id TEXT, Source_Item_Id TEXT, StartX INTEGER, EndX INTEGER, "
             "CreatedBy TEXT, CreatedDate TIMESTAMP);");
        Run("INSERT INTO Project VALUES(?)", {version});
        user = NewId();
        Run("INSERT INTO UserProfile VALUES(?,?)", {user, QStringLiteral("Ann Analyst")});
        Exec("BEGIN");
    }
    ~Fixture() { Close(); }
    void Close()
    {
        if (!m_db)
            return;
        Exec("COMMIT");
        sqlite3_close(m_db);
        m_db = nullptr;
    }

    QString Item(const QString& name, int type, quint32 argb = 0)
    {
        const QString id = NewId();
        Run("INSERT INTO Item VALUES(?,?,?,?,'2011-02-03 04:05:06',?)",
            {id, Scramble(name), QString::number(type), user, QString::number(qint32(argb))});
        return id;
    }
    void Role(const QString& parent, const QString& child, int type)
    {
        Run("INSERT INTO Role VALUES(?,?,?)", {parent, child, QString::number(type)});
    }
    void Content(const QString& item, const QByteArray& stored)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO Source VALUES(?,?)", -1, &statement, nullptr);
        const QByteArray id = item.toUtf8();
        sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 2, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    void Reference(const QString& node, const QString& source, int start, int end)
    {
        Run("INSERT INTO NodeReference VALUES(?,?,?,?,?,'2012-03-04 05:06:07')",
            {node, source, QString::number(start), QString::number(end), user});
    }
    /// A name of raw UTF-16 units (zero units kept).
    void RawName(const QString& item, const QList<char16_t>& units)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "UPDATE Item SET Name=? WHERE Id=?", -1, &statement, nullptr);
        sqlite3_bind_text16(statement, 1, units.constData(), int(units.size() * 2), SQLITE_TRANSIENT);
        const QByteArray id = item.toUtf8();
        sqlite3_bind_text(statement, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    void Exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    QString user;

private:
    void Run(const char* sql, const QStringList& values)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text16(statement, i + 1, values[i].utf16(), int(values[i].size() * 2), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    sqlite3* m_db = nullptr;
};

/// Imports the sources' content files as RTF, so that no office run is
/// needed (the content of the fixtures is RTF).
inline void ImportAsRtf(CKorDoc& doc, qint32 group, QStringList& paths, QList<qint32>& ids)
{
    QStringList renamed;
    for (const QString& path : std::as_const(paths)) {
        const QString rtf = path + QStringLiteral(".rtf");
        QFile::rename(path, rtf);
        renamed.append(rtf);
    }
    DocumentFileImport(doc).Run(group, &renamed, &ids, true);
    for (const QString& path : std::as_const(renamed))
        QFile::remove(path);
}

/// Takes the memos' content files as RTF.
inline bool MemosAsRtf(const QStringList& paths, const QString&, QList<QByteArray>& rtf)
{
    for (const QString& path : paths) {
        QFile file(path);
        rtf.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return true;
}

/// Sends queries to the SQLite database but records the statements that
/// attach, switch and detach databases, which that driver does not know.
class RecordingConnection : public OdbcConnection {
public:
    explicit RecordingConnection(QStringList& log) : m_log(log) {}
    bool ExecDirect(const QString& sql) override
    {
        m_log.append(sql);
        return true;
    }

private:
    QStringList& m_log;
};

}  // namespace nvptest
