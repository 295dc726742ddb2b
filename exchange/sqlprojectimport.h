#pragma once

// The import of a foreign ".nvp" project: a SQL Server database file read
// over ODBC (FreeTDS). The user's file is never attached: a copy in a
// folder the server sees is, and it is detached and removed afterwards.

#include "platform/odbc/odbcconnection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CKorDoc;
class QTemporaryDir;

namespace nvp {

/// Where the server is and how it sees our files; read from the settings.
struct ServerSettings {
    QString driver = QStringLiteral("FreeTDS");
    QString server;        ///< host name
    qint32 port = 1433;
    QString instance;      ///< the first registered of the known names; empty: the port
    QString login;
    QString localFolder;   ///< a folder of ours that the server sees ...
    QString serverFolder;  ///< ... under this path
};

/// The settings (Software/Zepha/KORVAN10/SqlServer) and the instance.
ServerSettings ReadServerSettings();
/// The connection string; every value in braces.
QString ConnectionString(const ServerSettings& settings, const QString& password);
/// The statement that attaches the copy at the server's path.
QString AttachStatement(const QString& serverPath);
/// Diagnostics as lines of "tag\t0xNATIVE\t[SQLSTATE] text\tcommand".
QString FormatDiagnostics(const QString& tag, const QList<OdbcDiagnostic>& records, const QString& command);

/// Units less 641 up to the first zero unit, at most 256.
QString DecodeItemName(const QList<char16_t>& units);
/// The number before the first "." when it stands after the first character; else 0.
int MajorVersion(const QString& version);
/// An ARGB colour as a COLORREF; values that would name palette entries become 11.
qint32 ColorFromArgb(quint32 argb);
/// Inflates a raw deflate stream whole; false with the reason for a stream
/// that is cut, damaged, or inflates beyond `limit` bytes.
bool InflateRaw(const QByteArray& input, QByteArray& output, QString& error, qint64 limit = qint64(1) << 30);

/// Makes and opens a connection; null with the diagnostics on failure.
using Connector = std::function<std::unique_ptr<OdbcConnection>(const QString& connectionString,
                                                                 QList<OdbcDiagnostic>& errors)>;
/// Replaces how connections are made (tests); an empty one restores ODBC.
void SetConnector(Connector connector);
/// Turns the content files of sources into documents of the group; one id
/// per path, 0 where none was made. The default is the document-file import.
using SourceFileImport = std::function<void(CKorDoc& doc, qint32 group, QStringList& paths, QList<qint32>& ids)>;
void SetSourceFileImport(SourceFileImport import);
/// Converts ".doc" memo contents to RTF; one result per path, empty where
/// none. The default is the office batch conversion.
using MemoConversion = std::function<bool(const QStringList& paths, const QString& folder, QList<QByteArray>& rtf)>;
void SetMemoConversion(MemoConversion conversion);

}  // namespace nvp

/// @short Reads a ".nvp" project into the open (new) project.
///
/// Everything it makes is written in one transaction through the project
/// document: all or nothing, and a failure names the step. The constructor
/// runs the whole import and shows its outcome; the destructor detaches
/// the database and removes the copy, also after a failed import.
/// GUI thread only.
class SqlProjectImporter {
public:
    /// Copies the project for the server, connects, attaches and imports.
    SqlProjectImporter(CKorDoc& doc, const QString& projectPath, const nvp::ServerSettings& settings,
                       const QString& password);
    /// Imports from a connection that already reads the project's tables.
    SqlProjectImporter(CKorDoc& doc, std::unique_ptr<OdbcConnection> connection);
    ~SqlProjectImporter();
    SqlProjectImporter(const SqlProjectImporter&) = delete;
    SqlProjectImporter& operator=(const SqlProjectImporter&) = delete;

    bool Succeeded() const { return m_succeeded; }
    /// The message shown for a failure.
    const QString& Error() const { return m_error; }
    qint32 ProjectVersion() const { return m_version; }

private:
    struct Content {
        QString id;
        QString name;
        QString author;
        QDateTime date;
        QByteArray bytes;
    };
    /// A node's row; `parent` only where the query names it.
    struct CodeRow {
        QString parent;
        QString id;
        QString name;
        QString author;
        QDateTime date;
        qint32 color = 0;
    };

    bool Connect(const QString& connectionString);
    bool ExecuteSQL(const QString& sql);
    void Detach();
    void RunImport();
    bool Import();
    bool Fail(const QString& detail);
    bool QueryFailed(const QString& sql);
    std::unique_ptr<OdbcStatement> Run(const QString& sql, const QStringList& parameters = {});
    bool ReadContentRows(OdbcStatement& rows, const QString& sql, QList<Content>& contents);
    bool WriteContent(const Content& content, QString& path);

    bool ReadProjectVersion();
    bool ReadUserNames();
    /// The user's name (at most 63 characters); empty for an unknown id.
    QString UserName(const QString& id) const;
    bool ReadMemoOwners();
    bool ReadMemos();
    bool ReadTextGroups();
    /// Runs the prepared query of a folder's sources and imports them.
    bool ReadDocuments(OdbcStatement& rows, const QString& folder, qint32 group);
    bool ReadTopCodes();
    bool ReadCodeRows(const QString& sql, bool colored, bool withParent, QList<CodeRow>& codes);
    /// Makes the codes under `parent`, and the subtree of each from `children` (by parent item id).
    bool MakeCodes(const QList<CodeRow>& codes, qint32 parent, const QHash<QString, QList<CodeRow>>* children);
    bool ReadFreeCodes();
    bool ReadCodings();
    bool FinishCodings();
    bool AttachMemoToItem(qint32 memo, qint32 item, bool forDocument);
    void Pump();

    CKorDoc& m_doc;
    std::unique_ptr<OdbcConnection> m_connection;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_copyPath;
    QString m_logPath;
    bool m_attached = false;
    qint32 m_version = 0;
    QString m_step;
    QString m_error;
    bool m_succeeded = false;
    QHash<QString, QString> m_users;
    QHash<QString, qint32> m_documents;   // item id -> document
    QHash<QString, qint32> m_codes;       // item id -> code
    QHash<QString, qint32> m_memos;       // item id -> memo
    QHash<QString, QString> m_memoOfOwner;  // owner item id -> memo item id
    QList<qint32> m_newCodings;
};
