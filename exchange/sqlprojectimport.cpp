/*
 * Brings a project kept as an SQL Server database file into the open document. One constructor
 * copies the file and has the server attach the copy; then a fixed list of read steps runs inside
 * one transaction, so a failed step rolls everything back. Users and memos are read first, then
 * folders with their documents, then codes. These steps record which store id a source GUID
 * became, and the codings step joins code and document through those maps. A step that fails
 * leaves its text in m_error, and RunImport shows it after the rollback. The destructor detaches
 * the database and deletes the copy.
 */
#include "exchange/sqlprojectimport.h"

#include "document/codingrecord.h"
#include "document/documentfileimport.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/storeaccess.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/upgradesteps.h"
#include "document/codings.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/regvalue.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "platform/office/officeconverter.h"
#include "store/oledate.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

// The stream reads its input through a const pointer.
#define ZLIB_CONST
#include <zlib.h>

using namespace rowfields;

namespace {

constexpr int kImportDone = 102275;
constexpr int kImportWaiting = 102298;
constexpr int kCodingsProgress = 218180;    ///< "%1" the codings read
constexpr int kFinishingCodings = 218181;
constexpr int kConnectFailed = 213000;
// "%1" takes the step's name from m_step, "%2" the detail handed to Fail.
constexpr int kStepFailed = 213001;
constexpr int kNoServer = 213004;
// "%1" is the project's path, "%2" the local folder it should have been copied to.
constexpr int kNotCopied = 213005;
// "%1" is the item's name, "%2" the reason InflateRaw gave.
constexpr int kDamagedContent = 213006;
constexpr int kWriteFailed = 213008;
// "%1" is the first memo's name: all memos go through one run, so the failure is not tied to a
// particular one.
constexpr int kMemoNotConverted = 213007;
/// LibreOffice converts every memo in one run; the wait window offers a
/// Cancel meanwhile, so the limit only ends one that hangs.
constexpr int kMemoConversionTimeoutMs = 10 * 60 * 1000;

// Stored names have this added to every UTF-16 unit; DecodeItemName takes it off again.
constexpr char16_t kNameOffset = 641;
constexpr int kNameUnits = 256;
// ColorFromArgb never returns a value up to this one, so an RGB colour cannot be mistaken for a
// palette index.
constexpr qint32 kLastPaletteIndex = 10;
constexpr int kAuthorLength = 63;
// 256 MiB, or 268435456 bytes. It is applied twice: to the packed bytes as they are fetched and to
// their size once inflated.
constexpr qint64 kContentLimit = qint64(256) << 20;
// Attach, USE and detach must agree on this name. It is put between brackets or quotes as it
// stands, so it must stay free of "]" and "'".
const QString kDatabase = QStringLiteral("NV4Import");
// The columns must keep the order in which ReadContentRows fetches them, the same as in the query
// of ReadMemos. The one parameter is the folder's id.
const QString kDocumentsQuery = QStringLiteral(
    "SELECT [Item].[Id],[Item].[Name],[Item].[CreatedBy],[Item].[CreatedDate],[Source].[Object] FROM [Source] "
    "INNER JOIN ([Item] INNER JOIN [Role] ON [Item].[Id] = [Role].[Item2_Id]) ON [Source].[Item_Id] = "
    "[Item].[Id] WHERE ([Item].[TypeId]=2 OR [Item].[TypeId]=4) AND ([Role].[Item1_Id]=?)");

// A function-local static exists from its first use on, whatever the order of static
// initialisation. While the hook is empty, OpenOdbc makes a real connection.
nvp::Connector& ConnectorHook()
{
    static nvp::Connector hook;
    return hook;
}
nvp::SourceFileImport& SourceImportHook()
{
    static nvp::SourceFileImport hook;
    return hook;
}
nvp::MemoConversion& MemoConversionHook()
{
    static nvp::MemoConversion hook;
    return hook;
}

// Gives an open connection or null. Without a hook, the diagnostics are taken from the failed
// connection before it is destroyed, as they would be lost with it.
std::unique_ptr<OdbcConnection> OpenOdbc(const QString& connectionString, QList<OdbcDiagnostic>& errors)
{
    if (ConnectorHook())
        return ConnectorHook()(connectionString, errors);
    auto connection = std::make_unique<OdbcConnection>();
    if (connection->Open(connectionString))
        return connection;
    errors = connection->Diagnostics();
    return nullptr;
}

// Both lists may be changed in place. ReadDocuments compares the number of paths left with the
// number it sent and takes the ids by position, so the ids must follow the order of the paths.
void ImportSourceFiles(CKorDoc& doc, qint32 group, QStringList& paths, QList<qint32>& ids)
{
    if (SourceImportHook())
        return SourceImportHook()(doc, group, paths, ids);
    DocumentFileImport(doc).Run(group, &paths, &ids, true);
}

/// False when the memos could not be converted; `stopped` then says that
/// the user stopped the conversion.
bool ConvertMemos(const QStringList& paths, const QString& folder, QList<QByteArray>& rtf, bool& stopped)
{
    stopped = false;
    if (MemoConversionHook())
        return MemoConversionHook()(paths, folder, rtf);
    QStringList outputs;
    QString error;
    // LibreOffice takes seconds: the line counts the memos made and the
    // seconds so far, and a Cancel stops it.
    const QString counting = LoadString(ImportText::ConvertingWordFiles);
    const WaitCancelScope cancellable;
    TimedWaitLine line;
    const OfficeConvertResult result =
        ConvertManyWithOffice(paths, QStringLiteral("rtf"), folder, outputs, error, kMemoConversionTimeoutMs,
                              [&](int made) { return line.Show(counting.arg(made).arg(paths.size())); });
    stopped = result == OfficeConvertResult::Stopped;
    if (result != OfficeConvertResult::Converted)
        return false;
    rtf.clear();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(outputs.value(i));
        // Every input gets an entry, an empty one where the output is missing or cannot be opened.
        // Leaving it out would shift the later entries, and ReadMemos pairs memo and RTF by index.
        rtf.append(!outputs.value(i).isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        file.close();
        if (!outputs.value(i).isEmpty())
            QFile::remove(outputs.value(i));
    }
    return true;
}

// An invalid date becomes the current moment. Date and time are otherwise taken as they stand,
// with no change of time zone.
OleDate OleOf(const QDateTime& date)
{
    if (!date.isValid())
        return DateTimeNow();
    OleDate ole;
    ole.value = OleDaysFromDateTime(date.date(), date.time());
    return ole;
}

}  // namespace

namespace nvp {

// Applies to every later import in this process; an empty connector brings back the ODBC
// connection.
void SetConnector(Connector connector)
{
    ConnectorHook() = std::move(connector);
}

void SetSourceFileImport(SourceFileImport import)
{
    SourceImportHook() = std::move(import);
}

// With a conversion set, LibreOffice is not started and `stopped` stays false, so a failure is
// reported as a failed conversion and never as a cancelled one.
void SetMemoConversion(MemoConversion conversion)
{
    MemoConversionHook() = std::move(conversion);
}

// The values come from the registry, with 1433 as the port and the default of ServerSettings as
// the driver when nothing is stored. The password is not among them; the caller hands it to
// ConnectionString separately.
ServerSettings ReadServerSettings()
{
    const auto value = [](const char* name, const QString& fallback = {}) {
        return CRegValue(QStringLiteral("Software\\Zepha\\KORVAN10\\SqlServer\\") + QLatin1String(name), fallback)
            .Read();
    };
    ServerSettings settings;
    settings.server = value("Server");
    settings.port = value("Port", QStringLiteral("1433")).toInt();
    settings.login = value("Login");
    settings.localFolder = value("LocalFolder");
    settings.serverFolder = value("ServerFolder");
    settings.driver = value("Driver", settings.driver);
    // The first instance with a version entry wins, so the order of the list is the order of
    // preference. If none is found, `instance` keeps its initial value.
    for (const char* name : {"KORVAN", "QSRNVIVO9", "QSRNVIVO8", "VIDEZ"}) {
        const QString key = QStringLiteral("Software\\Microsoft\\Microsoft SQL Server\\%1\\MSSQLServer\\CurrentVersion\\"
                                           "CurrentVersion")
                                .arg(QLatin1String(name));
        if (!CRegValue(key).Read().isEmpty()) {
            settings.instance = QLatin1String(name);
            break;
        }
    }
    return settings;
}

// A named instance is addressed as server\instance and the port is left out; otherwise server and
// port are given. Server "db1" with instance "KORVAN" becomes db1\KORVAN, and without an instance
// db1 with Port=1433. Values from the settings and the password are quoted, so that a semicolon in
// one of them does not end its field.
QString ConnectionString(const ServerSettings& settings, const QString& password)
{
    QString text = QStringLiteral("Driver=%1;").arg(OdbcQuoteValue(settings.driver));
    if (settings.instance.isEmpty())
        text += QStringLiteral("Server=%1;Port=%2;").arg(OdbcQuoteValue(settings.server), QString::number(settings.port));
    else
        text += QStringLiteral("Server=%1;").arg(OdbcQuoteValue(settings.server + u'\\' + settings.instance));
    // The session starts in master because the project's database is not known to the server until
    // the attach statement has run.
    text += QStringLiteral("UID=%1;PWD=%2;Database=master;ClientCharset=UTF-8;")
                .arg(OdbcQuoteValue(settings.login), OdbcQuoteValue(password));
    return text;
}

// Only the data file was copied, without its log, so the server is told to build a new log as it
// attaches. The path must be the one the server sees, not the local one.
QString AttachStatement(const QString& serverPath)
{
    return QStringLiteral("CREATE DATABASE [%1] ON (FILENAME=%2) FOR ATTACH_REBUILD_LOG")
        .arg(kDatabase, OdbcQuoteLiteral(serverPath));
}

// Makes one line per record with tabs between the fields and the native code as unsigned hex: 911
// becomes 0x38F. An empty list gives an empty string, which ExecuteSQL tests for in order to
// supply a line of its own.
QString FormatDiagnostics(const QString& tag, const QList<OdbcDiagnostic>& records, const QString& command)
{
    QStringList lines;
    for (const OdbcDiagnostic& record : records)
        lines.append(QStringLiteral("%1\t0x%2\t[%3] %4\t%5")
                         .arg(tag, QString::number(quint32(record.native), 16).toUpper(), record.state, record.text,
                              command));
    return lines.join(u'\n');
}

// Takes kNameOffset off each unit: 706 becomes 65, the letter "A". The cast back to char16_t makes
// a smaller unit wrap round instead of going negative. The name ends at a zero unit, or after
// kNameUnits units when there is none.
QString DecodeItemName(const QList<char16_t>& units)
{
    QString name;
    for (qsizetype i = 0; i < units.size() && i < kNameUnits && units[i] != 0; ++i)
        name.append(QChar(char16_t(units[i] - kNameOffset)));
    return name;
}

// "9.0.1" gives 9. Text without a dot, with the dot in first place or with something other than a
// number before it gives 0, which ReadTopCodes treats as a version before 9.
int MajorVersion(const QString& version)
{
    const qsizetype dot = version.indexOf(u'.');
    if (dot < 1)
        return 0;
    bool ok = false;
    const int major = version.left(dot).toInt(&ok);
    return ok ? major : 0;
}

// Swaps red and blue and drops alpha: 0xFF102030 becomes 0x302010. Results from 0 to 10 are raised
// to 11, so pure black is stored as 11, a red too dark to tell from black.
qint32 ColorFromArgb(quint32 argb)
{
    const quint32 red = (argb >> 16) & 0xFF;
    const quint32 green = (argb >> 8) & 0xFF;
    const quint32 blue = argb & 0xFF;
    const qint32 color = qint32(red | (green << 8) | (blue << 16));
    return color <= kLastPaletteIndex ? kLastPaletteIndex + 1 : color;
}

// The unpacked size is not known beforehand, so the output grows until zlib reports the end of the
// stream. Only that end counts as success; in every other case `output` is emptied and `error`
// holds the reason.
bool InflateRaw(const QByteArray& input, QByteArray& output, QString& error, qint64 limit)
{
    output.clear();
    z_stream stream{};
    // Negative window bits tell zlib to expect raw deflate data, with no header or checksum round
    // it; 15 stands for the largest window, 32 KiB.
    if (inflateInit2(&stream, -15) != Z_OK) {
        error = QStringLiteral("not enough memory");
        return false;
    }
    stream.next_in = reinterpret_cast<const Bytef*>(input.constData());
    stream.avail_in = uInt(input.size());
    // The first step is four times the input but at least 4096 bytes, and each later one doubles
    // up to 64 MiB. An input of 1000 bytes gets 4096, then 8192, then 16384.
    qsizetype room = qMax<qsizetype>(4096, input.size() * 4);
    int result = Z_OK;
    while (result == Z_OK) {
        // Reached only while the stream has not ended, so content larger than the limit fails as
        // incomplete instead of filling the memory.
        if (output.size() >= limit) {
            result = Z_BUF_ERROR;
            break;
        }
        const qsizetype used = output.size();
        const qsizetype grow = qMin<qint64>(room, limit - used);
        output.resize(used + grow);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + used);
        stream.avail_out = uInt(grow);
        result = inflate(&stream, Z_NO_FLUSH);
        // Cut back to the bytes really written: the next round appends at output.size(), and the
        // caller takes it as the length of the content.
        output.resize(used + grow - qsizetype(stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break;  // the input ended before the stream did
        // With input left, a buffer error only means that inflate wants more room, which the next
        // round provides.
        if (result == Z_BUF_ERROR)
            result = Z_OK;
        room = qMin<qsizetype>(room * 2, qsizetype(1) << 26);
    }
    inflateEnd(&stream);
    if (result == Z_STREAM_END)
        return true;
    output.clear();
    error = result == Z_MEM_ERROR ? QStringLiteral("not enough memory")
            : result == Z_DATA_ERROR ? QStringLiteral("input data corrupted")
            : QStringLiteral("input data incomplete");
    return false;
}

}  // namespace nvp

// ---- connection ------------------------------------------------------------

SqlProjectImporter::SqlProjectImporter(CKorDoc& doc, const QString& projectPath, const nvp::ServerSettings& settings,
                                       const QString& password)
    : m_doc(doc)
{
    // Checked before anything is copied or opened. An early return from here on still leaves a
    // complete object, so the destructor clears away whatever was made up to that point.
    if (settings.localFolder.isEmpty() || settings.serverFolder.isEmpty() || settings.server.isEmpty()) {
        m_error = LoadString(kNoServer);
        ShowMessage(m_error, MessageKind::Error);
        return;
    }
    // The server writes to a file it attaches: it gets a copy, never the user's file.
    const QFileInfo source(projectPath);
    QString base = source.completeBaseName();
    SanitizeFileName(base, true);
    m_copyPath = QDir(settings.localFolder).filePath(QStringLiteral("%1.mdf").arg(base));
    if (!MakeUniqueFileName(m_copyPath) || !QFile::copy(source.absoluteFilePath(), m_copyPath)) {
        // Cleared so that the destructor does not delete a file this import did not make.
        m_copyPath.clear();
        m_error = LoadString(kNotCopied).arg(projectPath, settings.localFolder);
        ShowMessage(m_error, MessageKind::Error);
        return;
    }
    // QFile::copy carries the permissions over, so the copy of a read-only project would be
    // read-only too, and the server has to write to it.
    QFile::setPermissions(m_copyPath, QFile::permissions(m_copyPath) | QFileDevice::WriteOwner);
    const QString name = QFileInfo(m_copyPath).fileName();
    // The new log is expected beside the copy, study_log.ldf for study.mdf. The path is noted now
    // so that the destructor can delete the file.
    m_logPath = QDir(settings.localFolder).filePath(QFileInfo(m_copyPath).completeBaseName() + QStringLiteral("_log.ldf"));
    // The server may run on another system than this program, so its folder's own style decides:
    // /var/kv gives /var/kv/study.mdf, D:\kv gives D:\kv\study.mdf. The local and the server
    // folder must be the same directory, named once as seen from here and once as the server sees
    // it.
    const QChar separator = settings.serverFolder.contains(u'\\') ? u'\\' : u'/';
    QString serverPath = settings.serverFolder;
    if (!serverPath.endsWith(separator))
        serverPath += separator;
    serverPath += name;

    if (!Connect(nvp::ConnectionString(settings, password)))
        return;
    if (!ExecuteSQL(nvp::AttachStatement(serverPath)))
        return;
    // Set as soon as the attach has succeeded, so that the database is detached even if the USE
    // after it fails.
    m_attached = true;
    if (!ExecuteSQL(QStringLiteral("USE [%1]").arg(kDatabase)))
        return;
    RunImport();
}

// Imports over a connection that already stands in the project's database, so nothing is copied or
// attached here. With a null connection no import runs.
SqlProjectImporter::SqlProjectImporter(CKorDoc& doc, std::unique_ptr<OdbcConnection> connection)
    : m_doc(doc), m_connection(std::move(connection))
{
    if (m_connection)
        RunImport();
}

// The order matters: the server holds the files as long as the database is attached. It is
// detached first, over the connection still open, and only then are the connection closed and both
// files deleted.
SqlProjectImporter::~SqlProjectImporter()
{
    Detach();
    m_connection.reset();
    if (!m_copyPath.isEmpty())
        QFile::remove(m_copyPath);
    if (!m_logPath.isEmpty())
        QFile::remove(m_logPath);
}

bool SqlProjectImporter::Connect(const QString& connectionString)
{
    QList<OdbcDiagnostic> errors;
    m_connection = OpenOdbc(connectionString, errors);
    if (m_connection)
        return true;
    // The password is not shown with the connection string.
    m_error = errors.isEmpty() ? LoadString(kConnectFailed) : nvp::FormatDiagnostics(QStringLiteral("Connect::1"), errors, {});
    ShowMessage(m_error, MessageKind::Error);
    return false;
}

// For statements that return no rows. It shows its error itself, since it is used outside
// RunImport, which reports for the read steps. A failure without diagnostics still gets a line
// naming the statement.
bool SqlProjectImporter::ExecuteSQL(const QString& sql)
{
    if (m_connection && m_connection->ExecDirect(sql))
        return true;
    m_error = nvp::FormatDiagnostics(QStringLiteral("ExecuteSQL"),
                                     m_connection ? m_connection->Diagnostics() : QList<OdbcDiagnostic>(), sql);
    if (m_error.isEmpty())
        m_error = QStringLiteral("ExecuteSQL\t0x0\t\t%1").arg(sql);
    ShowMessage(m_error, MessageKind::Error);
    return false;
}

void SqlProjectImporter::Detach()
{
    if (!m_attached || !m_connection)
        return;
    // Cleared before the statements run, so a detach that fails is not tried a second time.
    m_attached = false;
    // A database in use cannot be detached, so the session moves to master first.
    ExecuteSQL(QStringLiteral("USE [master]"));
    ExecuteSQL(QStringLiteral("EXEC sp_detach_db '%1', 'false'").arg(kDatabase));
}

// ---- read model ------------------------------------------------------------

void SqlProjectImporter::Pump()
{
    if (IWaitWindow* window = GetWaitWindow())
        window->Pump();
}

// The steps only fill m_error; the message comes from here, once the rollback is done. A failed
// commit counts as a failed import, and where no text was set the general one for a failed write
// is shown.
void SqlProjectImporter::RunImport()
{
    m_work = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("korvan-nvp-XXXXXX")));
    ShowWaitWindow(LoadString(kImportWaiting));
    if (m_work->isValid()) {
        // Windows hear nothing of the import; once it is in the file they
        // start afresh. After a rollback the colour filters follow the rows.
        CKorDoc::Transaction transaction(m_doc, CKorDoc::Transaction::Undo::RowsAndLists);
        // The chain sets the order: nothing is read unless the transaction is active, and nothing
        // is committed unless every step succeeded.
        m_succeeded = transaction.IsActive() && Import() && transaction.CommitAndRestartWindows(true);
        if (!m_succeeded) {
            transaction.Rollback();
            if (m_error.isEmpty())
                m_error = LoadString(kWriteFailed);
            ShowMessage(m_error, MessageKind::Error);
        }
    }
    CloseWaitWindow();
    m_work.reset();  // the converted contents go in every case
    if (m_succeeded)
        ShowMessage(LoadString(kImportDone), MessageKind::Information);
}

// The lookups fix the order of the steps: authors need the users, documents and codes need the
// memos, and codings need both documents and codes. The name beside each step goes into m_step and
// from there into its error text.
bool SqlProjectImporter::Import()
{
    const std::initializer_list<std::pair<const char*, bool (SqlProjectImporter::*)()>> steps = {
        {"ReadProjectVersion", &SqlProjectImporter::ReadProjectVersion},
        {"GetUserName", &SqlProjectImporter::ReadUserNames},
        {"ReadMemos", &SqlProjectImporter::ReadMemos},
        {"ReadTextGroups", &SqlProjectImporter::ReadTextGroups},
        {"ReadCodes::1", &SqlProjectImporter::ReadTopCodes},
        {"ReadFreeCodes", &SqlProjectImporter::ReadFreeCodes},
        {"ReadCodings", &SqlProjectImporter::ReadCodings},
        {"FinishCodings", &SqlProjectImporter::FinishCodings},
    };
    for (const auto& [name, step] : steps) {
        m_step = QLatin1String(name);
        if (!(this->*step)()) {
            // Some steps return false without a text, for example when a row cannot be committed,
            // and get the general one here. A text already set, such as the one for a cancelled
            // conversion, is kept.
            if (m_error.isEmpty())
                Fail(LoadString(kWriteFailed));
            return false;
        }
        Pump();
    }
    return true;
}

// Always returns false, so a step can set its error and leave in one statement.
bool SqlProjectImporter::Fail(const QString& detail)
{
    m_error = LoadString(kStepFailed).arg(m_step, detail);
    return false;
}

bool SqlProjectImporter::QueryFailed(const QString& sql)
{
    return Fail(nvp::FormatDiagnostics(m_step, m_connection->Diagnostics(), sql));
}

// When the result is null, m_error is already filled and the caller only has to return false.
std::unique_ptr<OdbcStatement> SqlProjectImporter::Run(const QString& sql, const QStringList& parameters)
{
    std::unique_ptr<OdbcStatement> rows = m_connection->Query(sql, parameters);
    if (!rows)
        QueryFailed(sql);
    return rows;
}

// A Project table without a row is no error: the version then counts as 0, and the codes are read
// with the queries for versions before 9.
bool SqlProjectImporter::ReadProjectVersion()
{
    const QString sql = QStringLiteral("SELECT Version FROM Project");
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    QString version;
    if (rows->Fetch() && !rows->GetText(0, version))
        return Fail(nvp::FormatDiagnostics(m_step, rows->Diagnostics(), sql));
    if (rows->Failed())
        return Fail(nvp::FormatDiagnostics(m_step, rows->Diagnostics(), sql));
    m_version = nvp::MajorVersion(version);
    return true;
}

bool SqlProjectImporter::ReadUserNames()
{
    // Every user at once: no query per row, and none while another
    // statement's rows are still being read.
    const QString sql = QStringLiteral("SELECT [Id],[Name] FROM [UserProfile]");
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    while (rows->Fetch()) {
        QString id, name;
        // A field that cannot be read only leaves the loop; the test of Failed() after it decides
        // whether the step fails. The other row loops here work the same way.
        if (!rows->GetGuid(0, id) || !rows->GetText(1, name))
            break;
        // The first row of an id names it.
        if (!m_users.contains(id))
            m_users.insert(id, CutToUnits(name, kAuthorLength));
    }
    if (rows->Failed())
        return Fail(nvp::FormatDiagnostics(m_step, rows->Diagnostics(), sql));
    return true;
}

// Empty for an id that is not among the users read, which is not treated as an error.
QString SqlProjectImporter::UserName(const QString& id) const
{
    return m_users.value(id);
}

// Serves memos and documents alike. An item whose content is null or empty is left out and so
// never enters the id maps; codings that refer to it are passed over later in ReadCodings.
bool SqlProjectImporter::ReadContentRows(OdbcStatement& rows, const QString& sql, QList<Content>& contents)
{
    while (rows.Fetch()) {
        KeepWaitWindowPainted();
        Content content;
        QList<char16_t> units;
        QString author;
        bool null = false;
        if (!rows.GetGuid(0, content.id) || !rows.GetUnits(1, units) || !rows.GetGuid(2, author) ||
            !rows.GetTimestamp(3, content.date) || !rows.GetBinary(4, content.bytes, kContentLimit, &null))
            return Fail(nvp::FormatDiagnostics(m_step, rows.Diagnostics(), sql));
        content.name = nvp::DecodeItemName(units);
        content.author = UserName(author);
        if (!null && !content.bytes.isEmpty())
            contents.append(content);
    }
    if (rows.Failed())
        return Fail(nvp::FormatDiagnostics(m_step, rows.Diagnostics(), sql));
    return true;
}

// Inflates one content into a .doc file in the work folder and gives back its path. Two items of
// the same name get different files, and an item without a name becomes "source".
bool SqlProjectImporter::WriteContent(const Content& content, QString& path)
{
    QByteArray inflated;
    QString reason;
    if (!nvp::InflateRaw(content.bytes, inflated, reason, kContentLimit))
        return Fail(LoadString(kDamagedContent).arg(content.name, reason));
    QString name = content.name.isEmpty() ? QStringLiteral("source") : content.name;
    SanitizeFileName(name);
    path = QDir(m_work->path()).filePath(name + QStringLiteral(".doc"));
    QFile file;
    if (MakeUniqueFileName(path)) {
        file.setFileName(path);
        // The length and the flush are checked so that a full disk is noticed here and not later
        // as a document cut short.
        if (file.open(QIODevice::WriteOnly) && file.write(inflated) == inflated.size() && file.flush())
            return true;
    }
    return Fail(file.errorString());
}

// Fills m_memoOfOwner, which leads from an item to its memo: in these roles Item2 is the memo and
// Item1 the item it belongs to. If an owner has several memos, the first row read is kept.
bool SqlProjectImporter::ReadMemoOwners()
{
    // One query for every item's memo rather than one per item.
    const QString sql = QStringLiteral(
        "SELECT [Item].[Id],[Role].[Item1_Id] FROM [Item] INNER JOIN [Role] ON [Item].[Id] = [Role].[Item2_Id] "
        "WHERE [Item].[TypeId]=3");
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    while (rows->Fetch()) {
        QString memo, owner;
        if (!rows->GetGuid(0, memo) || !rows->GetGuid(1, owner))
            break;
        if (!m_memoOfOwner.contains(owner))
            m_memoOfOwner.insert(owner, memo);
    }
    if (rows->Failed())
        return Fail(nvp::FormatDiagnostics(QStringLiteral("GetMemoID"), rows->Diagnostics(), sql));
    return true;
}

// Makes the memos before any document or code of the import exists. They stand unattached until
// ReadDocuments and MakeCodes link them to their items.
bool SqlProjectImporter::ReadMemos()
{
    const QString sql = QStringLiteral(
        "SELECT [Item].[Id],[Item].[Name],[Item].[CreatedBy],[Item].[CreatedDate],[Source].[Object] FROM [Source] "
        "INNER JOIN [Item] ON [Source].[Item_Id] = [Item].[Id] WHERE [Item].[TypeId]=3");
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    QList<Content> memos;
    if (!ReadContentRows(*rows, sql, memos))
        return false;
    // The statement is closed before the long conversion, and before ReadMemoOwners runs a query
    // on the same connection.
    rows.reset();
    QStringList paths;
    for (const Content& memo : memos) {
        QString path;
        if (!WriteContent(memo, path))
            return false;
        paths.append(path);
    }
    QList<QByteArray> rtf;
    bool stopped = false;
    if (!paths.isEmpty() && !ConvertMemos(paths, m_work->path(), rtf, stopped)) {
        if (!stopped)
            return Fail(LoadString(kMemoNotConverted).arg(memos.first().name));
        m_error = LoadString(ImportText::ConversionCancelled);
        return false;
    }
    if (!paths.isEmpty())
        SetWaitText(LoadString(kImportWaiting));   // the import's own line again
    for (const QString& path : std::as_const(paths))
        QFile::remove(path);
    for (qsizetype i = 0; i < memos.size(); ++i) {
        const qint32 memo = m_doc.GetMemosAndLinks().NewMemo(memos[i].name, memos[i].author, memos[i].date, rtf.value(i));
        if (!memo)
            return false;
        // Keyed by the memo's own GUID, not its owner's. Getting from an item to its memo takes
        // two lookups, m_memoOfOwner first and then m_memos.
        m_memos.insert(memos[i].id, memo);
    }
    return ReadMemoOwners();
}

// The item must already be stored with this memo's id. GetObjectMemo then has to answer with the
// same id; any other answer counts as a failure.
bool SqlProjectImporter::AttachMemoToItem(qint32 memo, qint32 item, bool forDocument)
{
    // The item names the memo already: the project document attaches it
    // with its owner fields and counters.
    bool created = false;
    const qint32 attached =
        forDocument ? m_doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, item, created, false) : m_doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, item, created, false);
    return attached == memo;
}

// Makes one document group for each folder that directly holds sources, the items of type 2 or 4.
// The list of folders is read to its end first, because ReadDocuments runs another statement on
// the same connection.
bool SqlProjectImporter::ReadTextGroups()
{
    const QString sql = QStringLiteral(
        "SELECT Item_1.Id,Item_1.Name FROM ([Item] INNER JOIN [Role] ON [Item].[Id] = [Role].[Item2_Id]) INNER JOIN "
        "[Item] AS [Item_1] ON [Role].[Item1_Id] = [Item_1].[Id] GROUP BY "
        "[Item_1].[TypeId],[Item_1].[Id],[Item_1].[Name],[Item].[TypeId] HAVING [Item_1].[TypeId]=0 AND "
        "([Item].[TypeId]=2 OR [Item].[TypeId]=4)");
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    QList<std::pair<QString, QString>> folders;
    QSet<QString> seen;
    while (rows->Fetch()) {
        QString id;
        QList<char16_t> units;
        if (!rows->GetGuid(0, id) || !rows->GetUnits(1, units))
            break;
        // A folder with sources of both kinds comes back twice: it makes one group.
        if (!seen.contains(id)) {
            seen.insert(id);
            folders.append({id, nvp::DecodeItemName(units)});
        }
    }
    if (rows->Failed())
        return Fail(nvp::FormatDiagnostics(m_step, rows->Diagnostics(), sql));
    rows.reset();
    // A project without such folders is no error; the steps for the codes still run.
    if (folders.isEmpty())
        return true;
    // Prepared once, run for each folder.
    const std::unique_ptr<OdbcStatement> sources = m_connection->Prepare(kDocumentsQuery);
    if (!sources)
        return QueryFailed(kDocumentsQuery);
    for (const auto& [id, name] : std::as_const(folders)) {
        // The project's folders and codes stand in the order they are read.
        const qint32 group = m_doc.NewDocumentGroupNamed(name, -1);
        if (!group || !ReadDocuments(*sources, id, group))
            return false;
        Pump();
    }
    return true;
}

// Writes a folder's sources out as files, sends them through the file import, and then gives each
// new document the author, date and memo of its source. A folder whose sources all lack content
// leaves its group empty.
bool SqlProjectImporter::ReadDocuments(OdbcStatement& rows, const QString& folder, qint32 group)
{
    if (!rows.Execute({folder}))
        return Fail(nvp::FormatDiagnostics(m_step, rows.Diagnostics(), kDocumentsQuery));
    QList<Content> sources;
    if (!ReadContentRows(rows, kDocumentsQuery, sources))
        return false;
    if (sources.isEmpty())
        return true;
    QStringList paths;
    for (const Content& source : std::as_const(sources)) {
        QString path;
        if (!WriteContent(source, path))
            return false;
        paths.append(path);
        KeepWaitWindowPainted();
    }
    // The file import may change the list it is given, so it gets a copy; `paths` still names
    // every file to delete afterwards.
    QStringList written = paths;
    QList<qint32> ids;
    ImportSourceFiles(m_doc, group, written, ids);
    for (const QString& path : std::as_const(paths))
        QFile::remove(path);
    TopicDatabase& db = StoreAccess::Writable(m_doc);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // value() gives 0 past the end, so a list of ids that is too short is caught by the same
        // test as a document that was not made.
        const qint32 document = ids.value(i);
        // The file import said why; a source left out would leave its codings behind.
        if (written.size() != paths.size() || !document)
            return Fail(sources[i].name);
        const Content& source = sources[i];
        m_documents.insert(source.id, document);
        // 0 when the source has no memo, or when its memo had no content and was not imported.
        const qint32 memo = m_memos.value(m_memoOfOwner.value(source.id));
        RowBuffer row;
        FieldValue date;
        if (!db.ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Date, date) ||
            !date.SetDate(OleOf(source.date)) || !SetText(row, DocumentField::Author, source.author) ||
            !SetInt(row, DocumentField::MemoID, memo) || !row.Commit(RowBuffer::FieldsOnly))
            return false;
        if (memo && !AttachMemoToItem(memo, document, true))
            return false;
        KeepWaitWindowPainted();
    }
    return true;
}

// From version 9 on, tree nodes are items of type 16 with a colour. Before that they are type 15,
// and the query selects a constant 0 so that the columns stay the same. A top node is recognised
// by a role of type 2 that points to itself.
bool SqlProjectImporter::ReadTopCodes()
{
    const bool colored = m_version >= 9;
    const QString sql =
        colored ? QStringLiteral("SELECT Item.Id,Item.Name,Item.CreatedBy,Item.CreatedDate,Item.ColorArgb FROM (Item "
                                 "INNER JOIN Role ON Item.[Id] = Role.[Item2_Id]) INNER JOIN Item AS Item_1 ON "
                                 "Role.[Item1_Id] = Item_1.[Id] WHERE (Item.TypeId)=16 AND (Item.Id)=(Item_1.Id) AND "
                                 "(Role.TypeId)=2")
                : QStringLiteral("SELECT Item.Id,Item.Name,Item.CreatedBy,Item.CreatedDate, 0 AS Color FROM (Item "
                                 "INNER JOIN Role ON Item.[Id] = Role.[Item2_Id]) INNER JOIN Item AS Item_1 ON "
                                 "Role.[Item1_Id] = Item_1.[Id] WHERE (Item.TypeId)=15 AND (Item.Id)=(Item_1.Id) AND "
                                 "(Role.TypeId)=2");
    QList<CodeRow> top;
    if (!ReadCodeRows(sql, colored, false, top))
        return false;
    if (top.isEmpty())
        return true;
    // Every parent-child role in one query, its parent first, instead of
    // one query per node: the tree is then built from memory.
    const QString children =
        colored ? QStringLiteral("SELECT Role.Item1_Id,Item.Id,Item.Name,Item.CreatedBy,Item.CreatedDate,Item.ColorArgb "
                                 "FROM Item INNER JOIN Role ON Item.Id = Role.Item2_Id WHERE (Item.TypeId)=16 AND "
                                 "(Role.Item1_Id)<>(Role.Item2_Id) AND (Role.TypeId)=1")
                : QStringLiteral("SELECT Role.Item1_Id,Item.Id,Item.Name,Item.CreatedBy,Item.CreatedDate, 0 AS Color "
                                 "FROM Item INNER JOIN Role ON Item.Id = Role.Item2_Id WHERE (Item.TypeId)=15 AND "
                                 "(Role.Item1_Id)<>(Role.Item2_Id) AND (Role.TypeId)=1");
    QList<CodeRow> rows;
    // The name changes only so that an error tells which of the two queries it came from.
    m_step = QStringLiteral("ReadCodes::2");
    if (!ReadCodeRows(children, colored, true, rows))
        return false;
    m_step = QStringLiteral("ReadCodes::1");
    // Children are grouped under their parent's GUID in the order of the rows. MakeCodes walks
    // down from the top nodes, so only nodes that can be reached from one of them are made.
    QHash<QString, QList<CodeRow>> byParent;
    for (CodeRow& row : rows)
        byParent[row.parent].append(std::move(row));
    rows.clear();
    return MakeCodes(top, 0, &byParent);
}

// With withParent the parent's GUID is column 0 and `first` moves the others up by one, so the
// colour is column 5 instead of 4. The author is kept as a GUID until MakeCodes looks up the name.
bool SqlProjectImporter::ReadCodeRows(const QString& sql, bool colored, bool withParent, QList<CodeRow>& codes)
{
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    const int first = withParent ? 1 : 0;
    while (rows->Fetch()) {
        CodeRow code;
        QList<char16_t> units;
        qint32 argb = 0;
        if ((withParent && !rows->GetGuid(0, code.parent)) || !rows->GetGuid(first, code.id) ||
            !rows->GetUnits(first + 1, units) || !rows->GetGuid(first + 2, code.author) ||
            !rows->GetTimestamp(first + 3, code.date) || !rows->GetInt32(first + 4, argb))
            break;
        code.name = nvp::DecodeItemName(units);
        // 0 marks a node read without a colour. ColorFromArgb gives at least 11, so the two cases
        // cannot be confused.
        code.color = colored ? nvp::ColorFromArgb(quint32(argb)) : 0;
        codes.append(std::move(code));
    }
    if (rows->Failed())
        return Fail(nvp::FormatDiagnostics(m_step, rows->Diagnostics(), sql));
    return true;
}

// Makes the codes in list order under `parent`, 0 for the top level. If A holds B and B points
// back to A, then A is made, B below it, and the second A is found in m_codes and skipped. By the
// same test a node with two parents is made once, under the parent reached first.
bool SqlProjectImporter::MakeCodes(const QList<CodeRow>& codes, qint32 parent,
                                   const QHash<QString, QList<CodeRow>>* children)
{
    for (const CodeRow& code : codes) {
        // A node seen before (a cycle of roles) is not made again.
        if (m_codes.contains(code.id))
            continue;
        CodeRecord record;
        record.parent = parent;
        record.name = code.name;
        record.color = code.color;
        record.author = UserName(code.author);
        record.date = code.date;
        record.memoId = m_memos.value(m_memoOfOwner.value(code.id));
        record.position = -1;
        const qint32 id = m_doc.NewCode(record);
        if (!id || (record.memoId && !AttachMemoToItem(record.memoId, id, false)))
            return false;
        // Entered before the descent: the test at the head of the loop needs it to stop a cycle.
        m_codes.insert(code.id, id);
        // Each node's subtree right after the node, depth first.
        const auto below = children ? children->constFind(code.id) : QHash<QString, QList<CodeRow>>::const_iterator();
        if (children && below != children->cend()) {
            // Put back after the descent, so that a later error on this level names its own step
            // again.
            const QString step = m_step;
            m_step = QStringLiteral("ReadCodes::2");
            if (!MakeCodes(*below, id, children))
                return false;
            m_step = step;
        }
    }
    return true;
}

// Free nodes are items of type 14 that lie in a folder. They become top codes with colour 0 and no
// children, and MakeCodes skips an id that was already made from the tree.
bool SqlProjectImporter::ReadFreeCodes()
{
    const QString sql = QStringLiteral(
        "SELECT Item.Id,Item.Name,Item.CreatedBy,Item.CreatedDate, 0 AS Color FROM (Item INNER JOIN Role ON "
        "Item.[Id] = Role.[Item2_Id]) INNER JOIN Item AS Item_1 ON Role.[Item1_Id] = Item_1.[Id] WHERE "
        "(Item.TypeId)=14 AND (Item_1.TypeId)=0");
    QList<CodeRow> codes;
    return ReadCodeRows(sql, false, false, codes) && MakeCodes(codes, 0, nullptr);
}

// Each row joins a node to a passage of a source, and the two GUIDs are turned into store ids
// through m_codes and m_documents. Both maps must therefore be complete before this step.
bool SqlProjectImporter::ReadCodings()
{
    const QString sql = QStringLiteral(
        "SELECT [Node_Item_Id],[Source_Item_Id],[StartX],[EndX],[CreatedBy],[CreatedDate] FROM [NodeReference]");
    std::unique_ptr<OdbcStatement> rows = Run(sql);
    if (!rows)
        return false;
    const qint32 weight = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    const QString progress = LoadString(kCodingsProgress);
    qint32 read = 0;
    while (rows->Fetch()) {
        // The text changes at rows 256, 512 and so on. It counts the rows read, including those
        // that are then passed over.
        if ((++read & 255) == 0)
            SetWaitText(progress.arg(read));
        else
            KeepWaitWindowPainted();
        QString node, source, author;
        CodingRecord record;
        QDateTime date;
        if (!rows->GetGuid(0, node) || !rows->GetGuid(1, source) || !rows->GetInt32(2, record.StartChar) ||
            !rows->GetInt32(3, record.FinishChar) || !rows->GetGuid(4, author) || !rows->GetTimestamp(5, date))
            break;
        record.WordID = m_codes.value(node);
        record.TextID = m_documents.value(source);
        // References to memos, to sources outside folders or to anything not imported.
        if (!record.WordID || !record.TextID)
            continue;
        record.Author = UserName(author);
        // Paragraphs start at 1 as placeholders, since only character positions come with the row.
        // FinishCodings works the real ones out.
        record.StartPara = 1;
        record.FinishPara = 1;
        record.Weight = weight;
        record.Date = OleOf(date);
        record.Page = 1;
        record.IsText = 1;
        // The same passage coded twice by one node is kept once: a passage
        // that meets one stored before is dropped.
        qint32 action = 0;
        bool written = false;
        // Taken before AddCoding runs, so that the test below asks about the passage as it was
        // read, whatever happens to `record` in between.
        CodingRecord probe = record;
        m_doc.GetCodings().AddCoding(record, action, OverlapMode::Drop, &written, false);
        // A coding that was not written is accepted only if an overlap with a stored one explains
        // it. Otherwise the store did not take it, and the step fails.
        if (!written && m_doc.GetCodings().FindOverlappingCoding(probe, OverlapMode::Drop) != OverlapResult::Drop)
            return false;
    }
    if (rows->Failed())
        return Fail(nvp::FormatDiagnostics(m_step, rows->Diagnostics(), sql));
    return true;
}

// Runs once all codings are stored, as these calls go over the whole project and not over single
// codings. They run from left to right and stop at the first that fails, which ends the import and
// rolls it back.
bool SqlProjectImporter::FinishCodings()
{
    // Break positions first, then each coding's paragraphs, preview and
    // segment, the segment stored with the coding.
    SetWaitText(LoadString(kFinishingCodings));
    return m_doc.RemoveAllHyperlinks() && m_doc.GetUpgradeSteps().UpgradeRichText(true) && m_doc.RebuildAllCodings() &&
           m_doc.UpgradeMemoSource(true) && m_doc.GetUpgradeSteps().UpgradeMemosTxtGroup(true);
}
