/*
 * Opens, creates, upgrades and closes a project's SQLite file, and reads and writes its setup
 * rows, stored models and undo records. Opening goes from checks on a read-only probe to the
 * writable database, its setup rows and then the schema changes. Failures end in Fail, which keeps
 * a kind and a text for the caller and returns false. Writes can also be held in memory and
 * written later, in slices of one transaction; methods such as WriteModel therefore call
 * WriteHeldFirst, so that nothing overtakes the held writes or is lost with them.
 */
#include "store/projectdataengine.h"

#include "foundation/stringstore.h"
#include "platform/dao/filehold.h"
#include "platform/dao/heldfile.h"
#include "platform/dao/recordset.h"
#include "platform/jet/databasefilekind.h"
#include "store/compressedblob.h"
#include "store/fieldvalue.h"
#include "store/projectschema.h"
#include "store/replacedfile.h"
#include "store/storedmodel.h"
#include "store/topictable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

// The data type given here is what Create writes into a new file. Opening a file replaces it with
// the type stored there, if the file names one.
ProjectDataEngine::ProjectDataEngine(const QString& dataType)
    : m_dataType(dataType), m_version(QLatin1String(schema::kCurrentVersion))
{
}

ProjectDataEngine::~ProjectDataEngine()
{
    Close();
}

// ---------------------------------------------------------------------------
// Errors

void ProjectDataEngine::ClearError()
{
    m_errorKind = EngineError::None;
    m_error.clear();
}

// Returns false so that a caller can report and leave in one expression, as in
// "transaction.Commit() || FailDb()". A later failure replaces the earlier one.
bool ProjectDataEngine::Fail(EngineError kind, const QString& text)
{
    m_errorKind = kind;
    m_error = text;
    return false;
}

bool ProjectDataEngine::FailText(int textId, EngineError kind, const QString& detail)
{
    QString text = LoadString(textId);
    if (text.isEmpty())  // no language table: the facts still reach the user
        text = detail.isEmpty() ? QStringLiteral("%1") : QStringLiteral("%1: %2");
    // One pass: a "%2" in the file's name is no place for the detail.
    const QString name = QFileInfo(m_path).fileName();
    text = text.contains(QLatin1String("%2")) ? text.arg(name, detail) : text.arg(name);
    return Fail(kind, text);
}

namespace {

// Tables made with their first row: a file that never needed one lacks it.
constexpr char kCodingUndoTable[] = "sys_CodingUndo";
constexpr char kActionsWithoutCodingsTable[] = "sys_ActionsWithoutCodings";
constexpr char kCodingUndoDocumentsTable[] = "sys_CodingUndoDocuments";

QString DbDetail(const QString& what, const QString& error)
{
    return what.isEmpty() ? error : what + QStringLiteral(": ") + error;
}

// Bytes 18 and 19 of the header are 1 for a rollback journal, 2 for the log.
bool UsesRollbackJournal(const QString& path)
{
    QByteArray header;
    return dao::ReadFileHead(path, 20, header) && header.size() == 20 && (header.at(18) == 1 || header.at(19) == 1);
}

}  // namespace

bool ProjectDataEngine::FailDb(const QString& what)
{
    return FailText(StoreText::CannotWrite, EngineError::Failed, DbDetail(what, m_db.LastError()));
}

bool ProjectDataEngine::FailRead(const QString& what)
{
    return FailText(StoreText::CannotRead, EngineError::Unreadable, DbDetail(what, m_db.LastError()));
}

// ---------------------------------------------------------------------------
// Opening, creating, closing

bool ProjectDataEngine::OpenAsItIs(const QString& given)
{
    // Must come before m_path changes: closing may still write held changes to the previous file,
    // and an error text made then takes the file's name from m_path. ClearError afterwards drops
    // whatever that closing reported.
    Close();
    ClearError();
    // A link stands for its target: the file held, named and kept.
    const QString path = dao::LinkedFile(given);
    m_path = path;
    m_version = QLatin1String(schema::kCurrentVersion);
    m_openedVersion.clear();
    // Both checks work without writing to the file, so one they refuse is left as it was. Their
    // order matters too: the second reads the file through SQLite and expects the first to have
    // ruled out other kinds.
    if (!CheckFileKind(path) || !CheckBeforeOpening(path))
        return false;
    if (!m_db.Open(path)) {
        switch (m_db.LastStatus()) {
        case dao::Status::InUse: return FailText(StoreText::ProjectInUse, EngineError::InUse);
        case dao::Status::NotADatabase: return FailText(StoreText::NotAProject, EngineError::NotAProject);
        case dao::Status::NotFound: return FailText(StoreText::ProjectMissing, EngineError::NotFound);
        case dao::Status::FileReadOnly:
            return FailText(StoreText::FileNotWritable, EngineError::NotWritable, m_db.LastError());
        case dao::Status::FolderReadOnly:
            return FailText(StoreText::FolderNotWritable, EngineError::NotWritable, m_db.LastError());
        default: return FailText(StoreText::CannotRead, EngineError::Unreadable, m_db.LastError());
        }
    }
    // The file is an SQLite database by now; what can be lacking is one of the needed system
    // tables or the version row.
    if (!ReadSetup()) {
        m_db.Close();
        return FailText(StoreText::NotAProject, EngineError::NotAProject);
    }
    // Keeps the version the file was found with, before BringUpToDate gets to work on it.
    m_openedVersion = m_version;
    return true;
}

bool ProjectDataEngine::Open(const QString& path)
{
    if (!OpenAsItIs(path))
        return false;
    // A project that could not be brought up to date does not stay open. The reason remains in
    // m_error for the caller.
    if (!BringUpToDate()) {
        m_db.Close();
        return false;
    }
    return true;
}

bool ProjectDataEngine::OpenUntilAccepted(const QString& path)
{
    if (!OpenAsItIs(path))
        return false;
    // This outer transaction encloses all that BringUpToDate writes. The transactions opened in
    // there, such as the one in NormaliseFields, are levels inside it, so their commits reach the
    // file only when AcceptOpening commits this one. Closing without accepting takes them back.
    if (!m_db.BeginTrans()) {
        FailDb();
        m_db.Close();
        return false;
    }
    m_openingHeld = true;
    if (!BringUpToDate()) {
        Close();
        return false;
    }
    return true;
}

bool ProjectDataEngine::AcceptOpening()
{
    // After a plain Open, or when called a second time, there is nothing to commit and the answer
    // is just whether a project is open.
    if (!m_openingHeld)
        return IsOpen();
    m_openingHeld = false;
    return m_db.CommitTrans() || FailDb();
}

bool ProjectDataEngine::BringUpToDate()
{
    // NormaliseFields also runs on files that already have the current version, and after the
    // upgrade on the others, since it works on the tables of the current schema. A failed upgrade
    // skips it.
    return (m_version == QLatin1String(schema::kCurrentVersion) || UpgradeSchema()) && NormaliseFields();
}

bool ProjectDataEngine::CheckFileKind(const QString& path)
{
    QString reason;
    switch (DetectDatabaseFile(path, &reason)) {
    case DatabaseFileKind::Unreadable:
        if (!QFileInfo::exists(path))
            return FailText(StoreText::ProjectMissing, EngineError::NotFound);
        return FailText(StoreText::CannotRead, EngineError::Unreadable, reason);
    case DatabaseFileKind::Jet: return FailText(StoreText::NeedsConversion, EngineError::NeedsConversion);
    case DatabaseFileKind::Other: return FailText(StoreText::NotAProject, EngineError::NotAProject);
    case DatabaseFileKind::Sqlite: break;
    }
    return true;
}

// Works on a copy and leaves the chosen file unwritten: the source is checked, written compacted
// to the copy's path through a read-only connection, and the copy is then opened, and upgraded if
// needed, as the project. After success m_path names the copy.
bool ProjectDataEngine::OpenCopy(const QString& given, const QString& copy)
{
    Close();
    ClearError();
    const QString source = dao::LinkedFile(given);
    m_path = source;
    if (!CheckFileKind(source) || !CheckBeforeOpening(source))
        return false;
    {
        // VACUUM INTO reads every page of the source, so a damaged one is
        // found here, before anything is written anywhere.
        dao::Database probe;
        QString error;
        if (!probe.OpenReadOnly(source) || !probe.CompactTo(copy, error)) {
            if (probe.LastStatus() == dao::Status::InUse)
                return FailText(StoreText::ProjectInUse, EngineError::InUse);
            return FailText(StoreText::CannotRead, EngineError::Unreadable, probe.LastError());
        }
    }
    if (Open(copy))
        return true;
    // The reasons name the file the user chose, not the copy.
    const EngineError kind = m_errorKind;
    QString error = m_error;
    // Open had set this to the copy. It goes back to the source, so that later messages name the
    // file the user chose too.
    m_path = source;
    return Fail(kind, error.replace(QFileInfo(copy).fileName(), QFileInfo(source).fileName()));
}

void ProjectDataEngine::MapForReading(bool on)
{
    // Only a speed-up: reads work the same without the map.
    if (IsOpen())
        m_db.Execute(on ? QStringLiteral("PRAGMA mmap_size=1073741824;") : QStringLiteral("PRAGMA mmap_size=0;"));
}

// Checks that the name is free, builds the schema under a temporary name beside it, closes that
// file, moves it into place and opens it in the ordinary way. A failure while building or placing
// removes the temporary file.
bool ProjectDataEngine::Create(const QString& path)
{
    Close();
    ClearError();
    m_path = path;
    m_version = QLatin1String(schema::kCurrentVersion);
    m_openedVersion.clear();
    // exists() follows links, so a link whose target is gone would pass as a free name;
    // isSymLink() catches it.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return FailText(StoreText::FileExists, EngineError::Exists);
    if (const QString refused = dao::LogNameRefusal(path); !refused.isEmpty())
        return Fail(EngineError::LogName, refused);
    if (const QStringList left = dao::CompanionsOf(path); !left.isEmpty())
        return Fail(EngineError::Companions, CompanionsMessage(path, left));

    // The schema is built in a file of its own and renamed into place, so
    // the path never holds a partial project.
    QString temporaryPath;
    {
        // QTemporaryFile picks an unused name and deletes its file at the end of this block, which
        // leaves the name for m_db.Create. The name extends the target's path, so both lie in one
        // folder and placing the file needs no copying between file systems.
        QTemporaryFile reserve(path + QStringLiteral(".XXXXXX"));
        if (!reserve.open())
            return FailText(StoreText::CannotWrite, EngineError::Failed, reserve.errorString());
        temporaryPath = reserve.fileName();
    }
    if (!m_db.Create(temporaryPath))
        return FailDb();
    const bool built = CreateSystemTables();
    // The database is closed before its file is renamed or removed. FailDb has already taken the
    // error text by then if building failed.
    m_db.Close();
    if (!built) {
        QFile::remove(temporaryPath);
        return false;
    }
    const dao::Placing placed = dao::PlaceAtFreeName(temporaryPath, path);
    if (placed != dao::Placing::Placed) {
        // Read at once, because QFile::remove below may set errno to something else.
        const QString why = qt_error_string(errno);
        QFile::remove(temporaryPath);
        if (placed == dao::Placing::Companions)
            return Fail(EngineError::Companions, CompanionsMessage(path, dao::CompanionsOf(path)));
        if (placed == dao::Placing::LogName)
            return Fail(EngineError::LogName, dao::LogNameRefusal(path));
        if (placed == dao::Placing::NameTaken)
            return FailText(StoreText::FileExists, EngineError::Exists);
        return FailText(StoreText::CannotWrite, EngineError::Failed, why);
    }
    if (!Open(path))
        return false;
    // Set after Open, not before: Open calls Close, which clears the flag. WriteAsNewFile depends
    // on it.
    m_created = true;
    return true;
}

bool ProjectDataEngine::CreateSystemTables()
{
    // Tables, dictionary rows and setup rows go in as one transaction. The tables come first,
    // since the rows below are inserted into sys_Topics, sys_Fields and sys_Setup.
    dao::Transaction transaction(m_db);
    if (!transaction.IsActive())
        return FailDb();
    for (const schema::Table& table : schema::Tables()) {
        if (!m_db.CreateTable(schema::TableDefOf(table)))
            return FailDb(QString::fromLatin1(table.name));
    }
    for (const schema::TopicRow& topic : schema::TopicRows()) {
        const QString table = QString::fromLatin1(topic.table);
        if (!m_db.Execute(QStringLiteral("INSERT INTO [sys_Topics]([ID],[Name],[Source],[SortField],[NameFormat],"
                                         "[FullNameFormat],[AnnotationFormat]) VALUES(?,?,?,?,?,?,?);"),
                          {topic.id, table, table, QString::fromLatin1(topic.sortField),
                           QString::fromLatin1(topic.nameFormat), QString::fromLatin1(topic.fullNameFormat),
                           QString::fromLatin1(topic.annotationFormat)}))
            return FailDb();
    }
    for (const schema::FieldRow& field : schema::FieldRows()) {
        // Text and boolean fields are categorial; the others keep no value.
        const bool categorial = field.type == FieldType::ShortText || field.type == FieldType::Text ||
                                field.type == FieldType::Boolean || field.type == FieldType::LongText;
        if (!m_db.Execute(QStringLiteral("INSERT INTO [sys_Fields]([TopicID],[ID],[Name],[Source],[Type],[State],"
                                         "[ParentTopicID],[Categorial]) VALUES(?,?,?,?,?,?,?,?);"),
                          {field.topic, field.id, QString::fromLatin1(field.name), field.Source(), field.type,
                           field.state, field.parentTopic, categorial ? QVariant(1) : QVariant()}))
            return FailDb();
    }
    const QString version = QLatin1String(schema::kCurrentVersion);
    const QList<std::pair<const char*, QString>> setup = {
        {schema::kVersionKey, version}, {schema::kDataTypeKey, m_dataType}, {schema::kModelsKey, version}};
    for (const auto& [key, value] : setup) {
        if (!m_db.Execute(QStringLiteral("INSERT INTO [sys_Setup]([Key],[Value]) VALUES(?,?);"),
                          {QString::fromLatin1(key), value}))
            return FailDb();
    }
    return transaction.Commit() || FailDb();
}

bool ProjectDataEngine::Close()
{
    // Kept writes that cannot be written now are lost with the file as it
    // was before them, which is whole.
    EndHolding();
    // Goes on with a transaction that an earlier slice left open, or begins a new one. EndHolding
    // had to come first, because WriteHeldPart refuses to write while m_holding is set. The result
    // is not passed on: Close returns true either way.
    if (!m_held.IsEmpty())
        WriteHeld();
    m_held.Clear();
    m_writingHeld = false;
    m_heldFailed = false;
    // Opening writes never accepted go back with the transaction.
    m_openingHeld = false;
    m_db.Close();
    m_created = false;
    m_writtenKeys.clear();
    return true;
}

bool ProjectDataEngine::WriteAsNewFile(bool on)
{
    // Limited to a file that Create made and that has stayed open since. The settings cannot be
    // switched in the middle of a transaction, and held writes go out first under the settings
    // they were to be written with.
    if (!IsOpen() || !m_created || m_db.GetTransDepth() > 0 || !WriteHeldFirst())
        return false;
    // A failed write leaves only a file that is thrown away, so its pages
    // need no log on disk; savepoints still roll back from memory.
    const QString journal = on ? QStringLiteral("memory") : QStringLiteral("wal");
    QVariant mode;
    if (!m_db.Execute(on ? QStringLiteral("PRAGMA synchronous=OFF;") : QStringLiteral("PRAGMA synchronous=FULL;")) ||
        !m_db.QueryValue(QStringLiteral("PRAGMA journal_mode=%1;").arg(journal), {}, mode) ||
        mode.toString().compare(journal, Qt::CaseInsensitive) != 0)
        return FailDb();
    if (on)
        return true;
    // Back in the log, the file is synced once as a whole.
    return m_db.SyncFile() || FailText(StoreText::CannotWrite, EngineError::Failed, m_db.LastError());
}

// Reads through a connection of its own, so a project open in this engine is not touched and no
// error is set. A file that has a version but no data type row gives true and leaves dataType as
// the caller passed it.
bool ProjectDataEngine::ReadDataType(const QString& path, QString& dataType)
{
    if (DetectDatabaseFile(path) != DatabaseFileKind::Sqlite)
        return false;
    dao::Database probe;
    QString version;
    return probe.OpenReadOnly(path) && ReadSetupFrom(probe, version, dataType);
}

// Reads what the opening will need and refuses the file if that fails: the setup rows, a version
// that can be upgraded, the whole dictionary and, for a rollback journal, every page. It uses a
// probe of its own, so m_version and m_dataType keep their values until ReadSetup reads them from
// the opened database.
bool ProjectDataEngine::CheckBeforeOpening(const QString& path)
{
    dao::Database probe;
    if (!probe.OpenReadOnly(path)) {
        if (probe.LastStatus() == dao::Status::InUse)
            return FailText(StoreText::ProjectInUse, EngineError::InUse);
        return FailText(StoreText::CannotRead, EngineError::Unreadable, probe.LastError());
    }
    QString version;
    QString dataType;
    if (!ReadSetupFrom(probe, version, dataType)) {
        // A file with a log is read under SQLite's locks, which the program
        // writing it holds.
        if (probe.LastStatus() == dao::Status::InUse)
            return FailText(StoreText::ProjectInUse, EngineError::InUse);
        // ReadSetupFrom gives false both for a read error and for a file that merely lacks a table
        // or the version row. An error text tells the first from the second, which is a sound
        // database but not a project.
        if (!probe.LastError().isEmpty())
            return FailText(StoreText::CannotRead, EngineError::Unreadable, probe.LastError());
        return FailText(StoreText::NotAProject, EngineError::NotAProject);
    }
    if (!CanUpgradeFrom(version))
        return FailText(StoreText::CannotUpgrade, EngineError::CannotUpgrade, version);
    // The dictionary is read on every load; reading it here finds damage
    // in it before anything is written.
    dao::Recordset rs(probe);
    for (const char* table : {"sys_Topics", "sys_Fields"}) {
        if (!rs.Open(QStringLiteral("SELECT * FROM [%1];").arg(QLatin1String(table))))
            return FailText(StoreText::CannotRead, EngineError::Unreadable, probe.LastError());
        while (!rs.IsEOF())
            rs.MoveNext();
        // A reading that broke off at damage must not pass for one that reached the last row, so
        // the error is asked for after the loop.
        if (!probe.LastError().isEmpty())
            return FailText(StoreText::CannotRead, EngineError::Unreadable, probe.LastError());
        rs.Close();
    }
    // Opening switches a file kept with a rollback journal to the log,
    // which writes its header; such a file comes from elsewhere, so it is
    // checked whole first (pages, and indexes against their tables) and a
    // damaged one is refused before that write.
    if (UsesRollbackJournal(path)) {
        QString problem;
        const QString check = QStringLiteral("PRAGMA integrity_check(1);");
        // The argument 1 ends the check at the first problem found. An intact file answers with
        // the single row "ok"; other text describes the damage and becomes the detail of the
        // error.
        const bool checked = probe.QueryRows(check, {}, [&](const QVariantList& row) {
            if (problem.isEmpty() && !row.isEmpty() && row.first().toString() != QLatin1String("ok"))
                problem = row.first().toString();
        });
        if (!checked || !problem.isEmpty())
            return FailText(StoreText::CannotRead, EngineError::Unreadable,
                            checked ? problem : probe.LastError());
    }
    return true;
}

bool ProjectDataEngine::ReadSetup()
{
    return ReadSetupFrom(m_db, m_version, m_dataType);
}

// Gives true when the three system tables exist, a version row was found and no read error
// occurred. It sets the outputs while reading, so after false they may already have changed. It
// sets no engine error; callers decide what a failure means.
bool ProjectDataEngine::ReadSetupFrom(dao::Database& db, QString& version, QString& dataType)
{
    QStringList tables = db.GetTableNames();
    if (!db.LastError().isEmpty())
        return false;
    // SQLite's table names ignore case, so they are compared in lower case: a file with
    // "SYS_SETUP" passes as well.
    for (QString& table : tables)
        table = table.toLower();
    for (const char* needed : {"sys_setup", "sys_topics", "sys_fields"}) {
        if (!tables.contains(QLatin1String(needed)))
            return false;
    }
    dao::Recordset rs(db);
    if (!rs.Open(QStringLiteral("SELECT [Key],[Value] FROM [sys_Setup] ORDER BY rowid;")))
        return false;
    bool hasVersion = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString key = rs.GetValue(0).toString();
        if (key == QLatin1String(schema::kVersionKey)) {
            version = rs.GetValue(1).toString();
            hasVersion = true;
        } else if (key == QLatin1String(schema::kDataTypeKey)) {
            dataType = rs.GetValue(1).toString();
        }
    }
    // The loop also ends at a read error, which would otherwise look like a complete reading.
    return hasVersion && db.LastError().isEmpty();
}

bool ProjectDataEngine::NormaliseFields()
{
    const schema::TopicRow* links = schema::FindTopic(ObjectKind::Links);
    dao::Transaction transaction(m_db);
    // Each statement acts only where something still differs, so running them at every opening
    // changes nothing in a file already in order. The test for NULL is needed beside "<>", because
    // comparing NULL with a value is not true in SQL. An annotation format is replaced only while
    // it still equals the old default; another one is kept. The steps share one transaction and
    // stop at the first failure.
    const bool ok =
        transaction.IsActive() &&
        m_db.Execute(QStringLiteral("UPDATE [sys_Fields] SET [Type]=? WHERE [TopicID]=? AND [ID]=? AND "
                                    "([Type] IS NULL OR [Type]<>?);"),
                     {FieldType::LongText, ObjectKind::Documents, DocumentField::MediaFile, FieldType::LongText}) &&
        // Files upgraded by earlier versions may lack the topic row of links.
        m_db.Execute(QStringLiteral("INSERT INTO [sys_Topics]([ID],[Name],[Source],[SortField],[NameFormat],"
                                    "[FullNameFormat],[AnnotationFormat]) SELECT ?,?,?,?,?,?,? WHERE NOT EXISTS "
                                    "(SELECT 1 FROM [sys_Topics] WHERE [ID]=?);"),
                     {links->id, QString::fromLatin1(links->table), QString::fromLatin1(links->table),
                      QString::fromLatin1(links->sortField), QString(), QString(), QString(), links->id}) &&
        m_db.Execute(QStringLiteral("UPDATE [sys_Topics] SET [AnnotationFormat]=? WHERE [ID]=? AND "
                                    "[AnnotationFormat]=?;"),
                     {QString::fromLatin1(schema::kMemoAnnotation), ObjectKind::Memos,
                      QString::fromLatin1(schema::kOldMemoAnnotation)}) &&
        m_db.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS [sys_Values_Object] ON [sys_Values]([TopicID],"
                                    "[ObjectID]);")) &&
        transaction.Commit();
    return ok || FailDb();
}

QString ProjectDataEngine::GetFileName(bool withFolder) const
{
    if (!IsOpen())
        return {};
    if (withFolder)
        return m_path;
    // Accepts both kinds of separator and takes whichever comes last. Without one, both searches
    // give -1, so the name starts at 0 and the whole path is returned: "/data/a.x" gives "a.x",
    // and "a.x" stays "a.x".
    return m_path.mid(qMax(m_path.lastIndexOf(u'/'), m_path.lastIndexOf(u'\\')) + 1);
}

bool ProjectDataEngine::CompactTo(const QString& target, QString& error)
{
    ClearError();
    if (!IsOpen()) {
        error = LoadString(StoreText::ProjectMissing).arg(target);
        return Fail(EngineError::Failed, error);
    }
    // The copy is made from the file, so writes still held in memory would be absent from it.
    // While writes are being held this fails, and so does the copying.
    if (!WriteHeldFirst()) {
        error = m_error;
        return false;
    }
    if (m_db.CompactTo(target, error))
        return true;
    switch (m_db.LastStatus()) {
    case dao::Status::Exists: return Fail(EngineError::Exists, error);
    case dao::Status::Companions:
        error = CompanionsMessage(target, dao::CompanionsOf(target));
        return Fail(EngineError::Companions, error);
    case dao::Status::LogName: return Fail(EngineError::LogName, error);
    default: return Fail(EngineError::Failed, error);
    }
}

// ---------------------------------------------------------------------------
// Setup store

bool ProjectDataEngine::FindSetupRow(const QString& key, qint64& rowid)
{
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT rowid FROM [sys_Setup] WHERE [Key]=? COLLATE UNICODE_NOCASE "
                                "ORDER BY rowid LIMIT 1;"),
                 {key}))
        return false;
    // 0 stands for "no such key", which WriteSetupColumn reads as a request to insert. Row ids
    // that SQLite assigns itself begin at 1. Of several rows that differ only in case, the oldest
    // is taken, as in ReadSetupColumn.
    rowid = rs.IsEOF() ? 0 : rs.GetInt64(0);
    return true;
}

bool ProjectDataEngine::ReadSetupColumn(const QString& key, const char* column, QVariant& value)
{
    // A key without a row leaves the value null and still gives true; false is for a failed read.
    // This looks at the file alone, so callers must consider held writes first.
    value.clear();
    dao::Recordset rs(m_db);
    if (!IsOpen() || !rs.Open(QStringLiteral("SELECT [%1] FROM [sys_Setup] WHERE [Key]=? COLLATE UNICODE_NOCASE "
                                             "ORDER BY rowid LIMIT 1;")
                                  .arg(QLatin1String(column)),
                              {key}))
        return FailRead();
    if (!rs.IsEOF())
        value = rs.GetValue(0);
    return true;
}

bool ProjectDataEngine::WriteSetupColumn(const QString& key, const char* column, const QVariant& value)
{
    // The lookup and the write share a transaction, so the row found is still the one being
    // written. An update also stores the caller's spelling of the key, since the lookup ignored
    // case, and leaves the row's other column alone: Value and Data of one key live side by side.
    dao::Transaction transaction(m_db);
    qint64 rowid = 0;
    const QString name = QLatin1String(column);
    const bool ok =
        transaction.IsActive() && FindSetupRow(key, rowid) &&
        (rowid ? m_db.Execute(QStringLiteral("UPDATE [sys_Setup] SET [Key]=?,[%1]=? WHERE rowid=?;").arg(name),
                              {key, value, rowid})
               : m_db.Execute(QStringLiteral("INSERT INTO [sys_Setup]([Key],[%1]) VALUES(?,?);").arg(name),
                              {key, value})) &&
        transaction.Commit();
    return ok || FailDb();
}

bool ProjectDataEngine::GetSetupValue(const QString& key, QString& value)
{
    // A held write is newer than the row in the file and answers first. A held removal reads as an
    // empty value with success, just as a key that was never there does.
    if (!m_held.IsEmpty()) {
        if (const auto held = m_held.SetupValue(key)) {
            value = held->value_or(QString());
            return true;
        }
    }
    QVariant stored;
    const bool ok = ReadSetupColumn(key, "Value", stored);
    value = stored.toString();
    return ok;
}

bool ProjectDataEngine::SetSetupValue(const QString& key, const QString& value)
{
    return StoreSetupWrite(key, value);
}

bool ProjectDataEngine::GetSetupData(const QString& key, QByteArray& bytes)
{
    bytes.clear();
    // A kept value leaves the data as it is; a kept removal takes it away.
    if (!m_held.IsEmpty()) {
        if (const auto held = m_held.SetupValue(key); held && !*held)
            return true;
    }
    QVariant stored;
    if (!ReadSetupColumn(key, "Data", stored))
        return false;
    QString reason;
    // A null column, or no row at all, is an empty value and not an error. Only bytes that do not
    // decode are reported, with the key in the message.
    if (!stored.isNull() && !DecompressBlob(stored.toByteArray(), bytes, &reason))
        return FailText(StoreText::DamagedValue, EngineError::BadValue,
                        QStringLiteral("sys_Setup, %1: %2").arg(key, reason));
    return true;
}

bool ProjectDataEngine::SetSetupData(const QString& key, const QByteArray& bytes)
{
    // Held setup writes carry text only, so binary data goes straight to the file. That requires
    // the held writes to be written before it, and makes this fail while writes are being held.
    return WriteHeldFirst() && WriteSetupColumn(key, "Data", StoredBlobValue(bytes));
}

bool ProjectDataEngine::DeleteSetupKey(const QString& key)
{
    return StoreSetupWrite(key, std::nullopt);
}

// Takes one of three ways: while holding, the write is only kept; while finished held writes wait
// with no transaction open and no failed attempt, it is written and kept; otherwise the held
// writes go to the file first. Passing no value means removing the key.
bool ProjectDataEngine::StoreSetupWrite(const QString& key, const std::optional<QString>& value)
{
    if (m_holding) {
        m_held.AddSetupWrite(key, value);
        return true;
    }
    const auto write = [&] { return value ? WriteSetupColumn(key, "Value", *value) : RemoveSetupRows(key); };
    // Acknowledged means in the file. While kept writes wait and their
    // transaction is not open yet, the setting needs nothing of them: it is
    // written at once, so the window does not wait for them, and kept as
    // well, so that they end with it when written. Inside their open
    // transaction it would be lost with them: they are written first.
    if (!m_held.IsEmpty() && !m_writingHeld && !m_heldFailed) {
        if (!write())
            return false;
        // Kept after the write succeeded, so a refused setting does not come back with the held
        // writes. If an older held write has the same key, this later entry is the one that ends
        // up in the file.
        m_held.AddSetupWrite(key, value);
        return true;
    }
    return WriteHeldFirst() && write();
}

// Deletes every row whose key matches without regard to case, whereas writing touches only the
// first such row. No older duplicate can therefore show through after a removal.
bool ProjectDataEngine::RemoveSetupRows(const QString& key)
{
    return m_db.Execute(QStringLiteral("DELETE FROM [sys_Setup] WHERE [Key]=? COLLATE UNICODE_NOCASE;"), {key}) ||
           FailDb();
}

// The mark is stored under the prefix followed by the topic's number. A missing or unreadable mark
// counts as 0. Values are cached only inside a transaction: BeginTrans empties the cache at the
// outermost level and Rollback at any level, so a cached mark does not outlive what it was read
// from.
qint32 ProjectDataEngine::ReadMark(const char* prefix, qint32 topic)
{
    const QString key = QLatin1String(prefix) + QString::number(topic);
    const bool cached = m_db.GetTransDepth() > 0;
    if (cached) {
        const auto found = m_markCache.constFind(key);
        if (found != m_markCache.cend())
            return *found;
    }
    QString value;
    GetSetupValue(key, value);
    if (cached)
        m_markCache.insert(key, value.toInt());
    return value.toInt();
}

bool ProjectDataEngine::RaiseMark(const char* prefix, qint32 topic, qint32 value)
{
    // A mark only rises: with 40 stored, 38 changes nothing and 41 is written. Raising it to the
    // value it has already costs no write.
    if (value <= ReadMark(prefix, topic))
        return true;
    const QString key = QLatin1String(prefix) + QString::number(topic);
    if (!SetSetupValue(key, QString::number(value))) {
        // After a failed write the cached number is no longer relied on; the next ReadMark asks
        // the store again.
        m_markCache.remove(key);
        return false;
    }
    if (m_db.GetTransDepth() > 0)
        m_markCache.insert(key, value);
    return true;
}

// While writes are held, a level is opened in memory and the database is not touched. Otherwise
// the held writes must be in the file first, or this transaction would be nested in theirs and
// share its fate.
bool ProjectDataEngine::BeginTrans()
{
    if (m_holding) {
        m_held.BeginLevel();
        return true;
    }
    if (!WriteHeldFirst())
        return false;
    // Only at the outermost level: an inner one must keep both the marks cached so far and the
    // error that the enclosing work may already have met.
    if (m_db.GetTransDepth() == 0) {
        m_markCache.clear();
        // New work starts: what failed before says nothing about it.
        ClearError();
    }
    return m_db.BeginTrans() || FailDb();
}

bool ProjectDataEngine::CommitTrans()
{
    // Ends the level in memory. Its entries stay held and join the level around it; nothing
    // reaches the file until WriteHeldPart runs.
    if (m_holding)
        return m_held.CommitLevel();
    // The file is written now: a full disk shows here first.
    return m_db.CommitTrans() || FailDb();
}

// Needs an open transaction and refuses while writes are held. A refusal sets no error.
bool ProjectDataEngine::WriteRecordsBehind()
{
    // Held writes keep their order in memory already.
    return !m_holding && IsOpen() && m_db.GetTransDepth() > 0 && m_db.BeginWriteBehind();
}

bool ProjectDataEngine::Rollback()
{
    // Levels of held writes were opened in memory by BeginTrans, so they are taken back there; the
    // caches and the database are not concerned.
    if (m_holding)
        return m_held.RollbackLevel();
    // A level rolled back may have taken a mark written inside it along.
    m_markCache.clear();
    // ... and a column added inside it: statements naming it must go.
    m_writeStatements.clear();
    m_fieldStatements.clear();
    if (m_db.Rollback())
        return true;
    // The failure that led here stays the one reported.
    return m_error.isEmpty() ? FailDb() : false;
}

// ---------------------------------------------------------------------------
// Stored models

bool ProjectDataEngine::ReadModel(StoredModel& model)
{
    // An ID of 0 is a model not stored yet; there is nothing to read, and it is left as it is.
    if (model.ID == 0)
        return true;
    dao::Recordset rs(m_db);
    if (!IsOpen() ||
        !rs.Open(QStringLiteral("SELECT [Name],[Date],[Author],[Comment],[Data] FROM [sys_Models] WHERE [ID]=?;"),
                 {model.ID}))
        return FailRead();
    if (rs.IsEOF())
        return false;
    const auto text = [&rs](int column) {
        return rs.GetKind(column) == dao::Recordset::Kind::Text ? rs.GetValue(column).toString() : QString();
    };
    // A whole day count may come back as an integer instead of a real, so both kinds count as a
    // date. Anything else, NULL included, gives a null date.
    const dao::Recordset::Kind dateKind = rs.GetKind(1);
    const bool dated = dateKind == dao::Recordset::Kind::Real || dateKind == dao::Recordset::Kind::Integer;
    QByteArray comment;
    QByteArray data;
    QString reason;
    // Both blobs are decoded into locals before the model is touched, so a damaged one leaves the
    // model as it was.
    if (!DecompressBlob(rs.GetValue(3).toByteArray(), comment, &reason) ||
        !DecompressBlob(rs.GetValue(4).toByteArray(), data, &reason))
        return FailText(StoreText::DamagedValue, EngineError::BadValue,
                        QStringLiteral("sys_Models, %1: %2").arg(model.ID).arg(reason));
    model.Name = text(0);
    model.Date = dated ? OleDate{rs.GetDouble(1), DateStatus::Valid} : OleDate{0, DateStatus::Null};
    model.Author = text(2);
    model.Comment = comment;
    model.Data = SerialBuffer(data);
    return true;
}

bool ProjectDataEngine::WriteModel(StoredModel& model)
{
    if (!WriteHeldFirst())
        return false;
    dao::Transaction transaction(m_db);
    if (!transaction.IsActive())
        return FailDb();
    // Kept so that a failure can put it back; otherwise a new model would carry an ID for which no
    // row exists.
    const qint32 givenId = model.ID;
    if (model.ID == 0) {
        dao::Recordset rs(m_db);
        if (!rs.Open(QStringLiteral("SELECT max([ID]) FROM [sys_Models];")))
            return FailDb();
        // A new model gets the highest ID plus one: after 7 comes 8. Reading the maximum and
        // inserting happen in the same transaction, so the number is still free when it is used.
        model.ID = qint32(rs.GetInt64(0)) + 1;
    }
    // One list serves both statements, so the ID stands last: it fills the WHERE of the UPDATE and
    // the last column of the INSERT. A date that is not valid is stored as NULL.
    const QVariantList values = {model.Name, model.Date.IsValid() ? QVariant(model.Date.value) : QVariant(),
                                 model.Author, StoredBlobValue(model.Comment), StoredBlobValue(model.Data.Data()),
                                 model.ID};
    bool ok = m_db.Execute(QStringLiteral("UPDATE [sys_Models] SET [Name]=?,[Date]=?,[Author]=?,[Comment]=?,"
                                          "[Data]=? WHERE [ID]=?;"),
                           values);
    // No row updated means there is none with this ID, so the model is inserted. That covers a new
    // model and also one that arrives with an ID unknown to the file.
    if (ok && m_db.GetRecordsAffected() == 0)
        ok = m_db.Execute(QStringLiteral("INSERT INTO [sys_Models]([Name],[Date],[Author],[Comment],[Data],[ID]) "
                                         "VALUES(?,?,?,?,?,?);"),
                          values);
    if (ok && transaction.Commit())
        return true;
    model.ID = givenId;
    return FailDb();
}

bool ProjectDataEngine::DeleteModel(qint32 modelId)
{
    if (!WriteHeldFirst())
        return false;
    return m_db.Execute(QStringLiteral("DELETE FROM [sys_Models] WHERE [ID]=?;"), {modelId}) || FailDb();
}

bool ProjectDataEngine::ListModels(QList<qint32>& ids, QStringList& names)
{
    dao::Recordset rs(m_db);
    if (!IsOpen() || !rs.Open(QStringLiteral("SELECT [ID],[Name] FROM [sys_Models] ORDER BY [ID];")))
        return FailRead();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ids.append(qint32(rs.GetInt64(0)));
        names.append(rs.GetValue(1).toString());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Undo records of coding actions

bool ProjectDataEngine::HasTable(const char* name)
{
    dao::Recordset rs(m_db);
    return rs.Open(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;"),
                   {QString::fromLatin1(name)}) &&
           !rs.IsEOF();
}

// An action without a record and a file without the table both give true with empty bytes. False
// is left for a failed read and for a record that does not decode.
bool ProjectDataEngine::ReadCodingUndo(qint32 action, QByteArray& bytes)
{
    bytes.clear();
    if (!IsOpen())
        return FailRead();
    if (!HasTable(kCodingUndoTable))
        return true;
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT [Data] FROM [sys_CodingUndo] WHERE [Action]=?;"), {action}))
        return FailRead();
    QString reason;
    if (!rs.IsEOF() && !DecompressBlob(rs.GetValue(0).toByteArray(), bytes, &reason))
        return FailText(StoreText::DamagedValue, EngineError::BadValue,
                        QStringLiteral("sys_CodingUndo, %1: %2").arg(action).arg(reason));
    return true;
}

// Replaces or adds one row, making the table if the file has none. The columns text is the body of
// CREATE TABLE and is also taken apart for the column names, so it must not contain a comma inside
// a definition. The values follow the same order, and the table needs a primary key for REPLACE to
// find the old row.
bool ProjectDataEngine::ReplaceRowMakingTable(const char* table, const char* columns, const QVariantList& values)
{
    if (!WriteHeldFirst())
        return false;
    QStringList names;
    QStringList marks;
    for (const QString& column : QString::fromLatin1(columns).split(u',')) {
        // Takes what stands before the first blank: "[Action] INTEGER PRIMARY KEY,[Data] BLOB"
        // gives the names "[Action],[Data]" and the marks "?,?". A name must therefore contain no
        // blank itself.
        names.append(column.section(u' ', 0, 0));
        marks.append(QStringLiteral("?"));
    }
    dao::Transaction transaction(m_db);
    const bool ok = transaction.IsActive() &&
                    (HasTable(table) ||
                     m_db.Execute(QStringLiteral("CREATE TABLE [%1](%2);").arg(QLatin1String(table), QLatin1String(columns)))) &&
                    m_db.Execute(QStringLiteral("INSERT OR REPLACE INTO [%1](%2) VALUES(%3);")
                                     .arg(QLatin1String(table), names.join(u','), marks.join(u',')),
                                 values) &&
                    transaction.Commit();
    return ok || FailDb();
}

bool ProjectDataEngine::WriteCodingUndo(qint32 action, const QByteArray& bytes, const QList<qint32>& documents)
{
    if (!WriteHeldFirst())
        return false;
    // Encloses the record and its index rows, so that they are committed together. The transaction
    // inside ReplaceRowMakingTable becomes a level of this one. Without an index table the
    // documents are ignored; the index is not created here.
    dao::Transaction transaction(m_db);
    const bool ok = transaction.IsActive() &&
                    ReplaceRowMakingTable(kCodingUndoTable, "[Action] INTEGER PRIMARY KEY,[Data] BLOB",
                                          {action, StoredBlobValue(bytes)}) &&
                    (!HasTable(kCodingUndoDocumentsTable) || IndexCodingUndo(action, documents)) &&
                    transaction.Commit();
    return ok || FailDb();
}

bool ProjectDataEngine::DeleteCodingUndo(qint32 action)
{
    if (!WriteHeldFirst())
        return false;
    // Removes the action's rows from all three tables in one transaction. Each statement is
    // guarded by HasTable, because a table that was never needed does not exist and SQL naming it
    // would fail.
    dao::Transaction transaction(m_db);
    const bool ok =
        transaction.IsActive() &&
        (!HasTable(kCodingUndoTable) ||
         m_db.Execute(QStringLiteral("DELETE FROM [sys_CodingUndo] WHERE [Action]=?;"), {action})) &&
        (!HasTable(kCodingUndoDocumentsTable) ||
         m_db.Execute(QStringLiteral("DELETE FROM [sys_CodingUndoDocuments] WHERE [Action]=?;"), {action})) &&
        (!HasTable(kActionsWithoutCodingsTable) ||
         m_db.Execute(QStringLiteral("DELETE FROM [sys_ActionsWithoutCodings] WHERE [Action]=?;"), {action})) &&
        transaction.Commit();
    return ok || FailDb();
}

bool ProjectDataEngine::ForEachCodingUndo(const std::function<void(qint32 action, const QByteArray& bytes)>& visit)
{
    if (!IsOpen())
        return FailRead();
    if (!HasTable(kCodingUndoTable))
        return true;
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT [Action],[Data] FROM [sys_CodingUndo] ORDER BY [Action];")))
        return FailRead();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QByteArray bytes;
        // A record that does not decode is passed over, so one damaged entry does not end the
        // walk. The visitor runs while the recordset is still open, so it is called in the middle
        // of a reading.
        if (DecompressBlob(rs.GetValue(1).toByteArray(), bytes, nullptr))
            visit(qint32(rs.GetInt64(0)), bytes);
    }
    return true;
}

// Creating the table is what turns indexing on: from then on WriteCodingUndo adds to it, and
// FindCodingUndoOf reports its answers as indexed. The new table is empty; records written earlier
// get into it only through calls of IndexCodingUndo. If the table exists, nothing is done.
bool ProjectDataEngine::CreateCodingUndoIndex()
{
    if (!WriteHeldFirst())
        return false;
    // By document for the edits, by action for the removal of a record.
    const bool ok =
        HasTable(kCodingUndoDocumentsTable) ||
        (m_db.Execute(QStringLiteral("CREATE TABLE [sys_CodingUndoDocuments]([Document] INTEGER NOT NULL,"
                                     "[Action] INTEGER NOT NULL,PRIMARY KEY([Document],[Action])) WITHOUT ROWID;")) &&
         m_db.Execute(QStringLiteral("CREATE INDEX [sys_CodingUndoDocumentsByAction] ON "
                                     "[sys_CodingUndoDocuments]([Action]);")));
    return ok || FailDb();
}

bool ProjectDataEngine::IndexCodingUndo(qint32 action, const QList<qint32>& documents)
{
    if (!WriteHeldFirst())
        return false;
    // A record only gains documents: an edit moves its codings, never away.
    for (const qint32 document : documents) {
        // The pair of document and action is the primary key, so adding one that is there already
        // is ignored and the same list can be given again.
        if (!m_db.Execute(QStringLiteral("INSERT OR IGNORE INTO [sys_CodingUndoDocuments]([Document],[Action]) "
                                         "VALUES(?,?);"),
                          {document, action}))
            return FailDb();
    }
    return true;
}

// An empty list means two things, told apart by indexed: true says that no action concerns the
// document, false that the file has no index and the caller has to find out from the records
// themselves.
bool ProjectDataEngine::FindCodingUndoOf(qint32 document, QList<qint32>& actions, bool& indexed)
{
    actions.clear();
    indexed = false;
    if (!IsOpen())
        return FailRead();
    if (!HasTable(kCodingUndoDocumentsTable))
        return true;
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT [Action] FROM [sys_CodingUndoDocuments] WHERE [Document]=? ORDER BY [Action];"),
                 {document}))
        return FailRead();
    for (; !rs.IsEOF(); rs.MoveNext())
        actions.append(qint32(rs.GetInt64(0)));
    indexed = true;
    return true;
}

bool ProjectDataEngine::ListSetupKeys(const QString& prefix, QStringList& keys)
{
    keys.clear();
    if (!IsOpen())
        return FailRead();
    // The query sees only the file, so held setup writes must be there first. As a consequence no
    // keys can be listed while writes are being held.
    if (!WriteHeldFirst())
        return false;
    QString pattern = prefix;
    // In LIKE "%" matches any run of characters and "_" any single one, so both are escaped to
    // stand for themselves: "a_b" becomes "a\_b", and "a1b" no longer matches. The backslash is
    // doubled first; done later, it would also double the ones just added.
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT [Key] FROM [sys_Setup] WHERE [Key] LIKE ? ESCAPE '\\' ORDER BY rowid;"),
                 {pattern + u'%'}))
        return FailRead();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString key = rs.GetValue(0).toString();
        if (key.startsWith(prefix, Qt::CaseInsensitive))
            keys.append(key);
    }
    return true;
}

bool ProjectDataEngine::ListActionsWithoutCodings(QList<ActionWithoutCodings>& actions)
{
    actions.clear();
    if (!IsOpen())
        return FailRead();
    if (!HasTable(kActionsWithoutCodingsTable))
        return true;
    dao::Recordset rs(m_db);
    if (!rs.Open(QStringLiteral("SELECT [Action],[Code],[Codings] FROM [sys_ActionsWithoutCodings] ORDER BY [Action];")))
        return FailRead();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ActionWithoutCodings action{qint32(rs.GetInt64(0)), qint32(rs.GetInt64(1)), {}};
        // The keys are stored as one text: "12,15" gives 12 and 15. Skipping empty parts makes an
        // empty text an empty list and not a list holding 0.
        for (const QString& key : rs.GetValue(2).toString().split(u',', Qt::SkipEmptyParts))
            action.codings.append(key.toInt());
        actions.append(std::move(action));
    }
    return true;
}

bool ProjectDataEngine::AddActionWithoutCodings(const ActionWithoutCodings& action)
{
    QStringList keys;
    for (const qint32 coding : action.codings)
        keys.append(QString::number(coding));
    return ReplaceRowMakingTable(kActionsWithoutCodingsTable,
                                 "[Action] INTEGER PRIMARY KEY,[Code] INTEGER NOT NULL,[Codings] TEXT NOT NULL",
                                 {action.action, action.code, keys.join(u',')});
}

// Takes the table's next key, records it as the topic's mark in the setup rows and only then hands
// it out. If a step fails, key and the table's own high-water value stay unchanged.
bool ProjectDataEngine::ReserveKey(TopicTable& table, qint32& key)
{
    qint32 next = 0;
    // The kept mark keeps the key from a row after the next open too.
    if (!IsOpen() || !table.NextKey(next) || !WriteHeldFirst() ||
        !RaiseMark(schema::kKeyMarkPrefix, table.GetTopicId(), next))
        return false;
    key = next;
    // Tells the table as well, so that its next key lies beyond this one although no row has been
    // written with it.
    table.SetKeyHighWater(key);
    return true;
}

// ---------------------------------------------------------------------------
// Held writes

bool ProjectDataEngine::HoldWrites()
{
    // Holding can begin only outside a transaction and with nothing left over from an earlier
    // time: levels in memory and levels in the database would otherwise mix, and the older held
    // writes would be joined by new ones.
    if (!IsOpen() || m_holding || m_db.GetTransDepth() > 0 || !WriteHeldFirst())
        return false;
    m_holding = true;
    return true;
}

void ProjectDataEngine::EndHolding()
{
    // A level nobody committed keeps nothing.
    while (m_held.RollbackLevel()) {
    }
    // Writes kept outside a level, or in levels that were committed, remain in m_held. They go to
    // the file with WriteHeldPart, which works only once this flag is off.
    m_holding = false;
}

bool ProjectDataEngine::WriteHeldFirst()
{
    // A direct write now would overtake the held ones, which cannot be written yet, so it is
    // refused with an error.
    if (m_holding)
        return FailText(StoreText::CannotWrite, EngineError::Failed,
                        QStringLiteral("the project is still being prepared"));
    // Nothing may be written inside the kept writes' open transaction: it
    // would be acknowledged and yet lost with them.
    return (m_held.IsEmpty() && !m_writingHeld) || WriteHeld();
}

bool ProjectDataEngine::WriteHeld()
{
    bool done = false;
    // A negative budget means no limit: everything is written and committed in this one call.
    return WriteHeldPart(-1, done);
}

// Writes held entries for about budgetMs and returns, so a caller can spread the work over many
// calls. True with done false means call again; done turns true once the commit has succeeded and
// nothing is held. All slices belong to one transaction, which stays open between calls with
// m_nextHeld as the place to go on from, so the file gets the held writes either whole or not at
// all.
bool ProjectDataEngine::WriteHeldPart(qint64 budgetMs, bool& done)
{
    done = m_held.IsEmpty() && !m_writingHeld;
    if (done)
        return true;
    if (m_holding || !IsOpen())
        return FailText(StoreText::CannotWrite, EngineError::Failed,
                        QStringLiteral("the project is still being prepared"));
    // A slice that came between the steps of a reading (events pumped
    // while a recordset is open) waits for the next one.
    if (budgetMs >= 0 && m_db.IsReading())
        return true;
    QElapsedTimer timer;
    timer.start();
    // True for the first slice and for a new attempt after a failure. The failed attempt was
    // rolled back entirely, so the cursor starts again at the first entry.
    if (!m_writingHeld) {
        if (!m_db.BeginTrans())
            return FailDb();
        m_writingHeld = true;
        m_nextHeld = {};
    }
    QVariantList values;
    while (m_nextHeld.entry < m_held.Count()) {
        const HeldWrites::Entry entry = m_held.At(m_nextHeld.entry);
        if (!WriteHeldEntry(entry, values)) {
            // The entries stay in m_held, so a later call can try them again from the beginning.
            // The failed flag also makes StoreSetupWrite write them before its own setting instead
            // of beside them.
            m_db.Rollback();
            m_writingHeld = false;
            m_heldFailed = true;
            return false;
        }
        m_held.Advance(entry, m_nextHeld);
        // The clock is read only at every 256th entry, so a slice may overrun its budget but still
        // moves on even when the budget is 0. If the last entry falls on such a count, the next
        // call finds nothing to write and just commits.
        if (budgetMs >= 0 && m_nextHeld.entry % 256 == 0 && timer.elapsed() >= budgetMs)
            return true;
    }
    m_writingHeld = false;
    // A commit that fails has rolled everything back: all stays kept.
    if (!m_db.CommitTrans()) {
        m_heldFailed = true;
        return FailDb();
    }
    // Cleared only after the commit: until then these entries are the only copy that is certain to
    // last.
    m_held.Clear();
    m_heldFailed = false;
    done = true;
    return true;
}

// Writes one entry inside the transaction that WriteHeldPart opened. A row write takes its bytes
// from m_nextHeld, so the cursor must stand at this entry and is advanced only afterwards.
bool ProjectDataEngine::WriteHeldEntry(const HeldWrites::Entry& entry, QVariantList& values)
{
    if (entry.shape < 0) {
        const HeldWrites::SetupWrite& setup = m_held.SetupOf(entry);
        // Calls the direct writers and not SetSetupValue or DeleteSetupKey, which would go through
        // StoreSetupWrite and WriteHeldFirst and come back here.
        return setup.value ? WriteSetupColumn(setup.key, "Value", *setup.value) : RemoveSetupRows(setup.key);
    }
    // Kept rows were read from the file, which nothing has changed since:
    // each has its record.
    if (!m_held.ValuesOf(entry, m_nextHeld, values))
        return FailText(StoreText::CannotWrite, EngineError::BadValue, QStringLiteral("a value cannot be stored"));
    return m_db.Execute(m_held.TextOf(entry), values) || FailDb();
}
