#pragma once

#include "platform/dao/database.h"
#include "store/dataengine.h"
#include "store/heldwrites.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class FieldValue;

/// Why the last Open, Create or load of a project failed.
enum class EngineError {
    None,
    NotFound,         ///< no file at the path
    InUse,            ///< another program (or connection) has the project open
    NotAProject,      ///< a file that is neither a project nor a database to convert
    NeedsConversion,  ///< a Jet database: to be converted into a new project file first
    Unreadable,       ///< the file cannot be read (permissions, damage)
    NotWritable,      ///< the file, or its folder, may not be written
    CannotUpgrade,    ///< a schema version no step knows, or a failed upgrade step
    Exists,           ///< Create onto an existing path
    Companions,       ///< Create or CompactTo beside another file's log, index or journal
    LogName,          ///< Create or CompactTo at another file's log, index or journal name
    BadValue,         ///< a stored value does not fit its field
    Failed,           ///< any other database error
};

/// @short The project file: an SQLite database with the system tables and
/// one table per stored topic, written through at every change.
///
/// Open works on existing files only and recognises them by their header;
/// Create makes a new project file of the current schema (through a
/// temporary file renamed into place). While open the file is locked
/// exclusively (journal WAL, synchronous FULL); Close checkpoints it, so a
/// closed project is one file. An older schema is upgraded on open, each
/// step in its own transaction together with its version, so a failed step
/// leaves the file at the last version it reached.
///
/// Every operation that writes more than one statement runs in one
/// transaction (a savepoint inside the caller's). Errors never throw: the
/// operation returns false, and LastError() holds a text for the user.
///
/// Key and field-id high-water marks: a topic's greatest key and greatest
/// user field id are the greatest present in its rows and dictionary, or
/// the mark kept in sys_Setup under "HighKey_<topic>" and
/// "HighField_<topic>", which a deletion writes when it removes a key or
/// field at or above the kept mark. New files carry no such rows.
class ProjectDataEngine : public DataEngine {
public:
    explicit ProjectDataEngine(const QString& dataType = QStringLiteral("MAIN"));
    ~ProjectDataEngine() override;
    ProjectDataEngine(const ProjectDataEngine&) = delete;
    ProjectDataEngine& operator=(const ProjectDataEngine&) = delete;

    /// Opens an existing project file and brings it to the current schema.
    /// Never creates a file. A file that is refused (no project, damaged,
    /// a version no upgrade leads from) is only read: it keeps every byte
    /// and gets no log files beside it.
    bool Open(const QString& path) override;
    /// Open without bringing the file up to date, so nothing is written:
    /// for a user's file written into only once it proved readable, with
    /// BringUpToDate inside the writer's own transaction.
    bool OpenAsItIs(const QString& path);
    /// Upgrades an older schema and runs NormaliseFields. Inside an open
    /// transaction, so that its rollback takes all of it back.
    bool BringUpToDate();
    /// Makes a new project file of the current schema with this engine's
    /// data type at a path that must not exist, nor have another file's
    /// log, index or journal beside it, and opens it.
    bool Create(const QString& path);
    /// Copies the project at source into copy (which must not exist), with
    /// the committed changes still in its log, without writing source or
    /// making files beside it, and opens the copy, upgraded when older: for
    /// a project that is only read from. Refused as Open refuses (no
    /// project, in use, damaged, a format no upgrade leads from), the
    /// message naming source.
    bool OpenCopy(const QString& source, const QString& copy);
    /// The data type stored in the file at path, read without writing to
    /// it; false when it is no readable project file of ours.
    static bool ReadDataType(const QString& path, QString& dataType);
    bool Close() override;
    bool IsOpen() const override { return m_db.IsOpen(); }
    /// For a file this engine has just made that is written in one
    /// transaction and put in place only once whole: on, its rollback
    /// journal stays in memory and nothing is synced; off, the log and the
    /// syncs of an open project come back and the file is synced once.
    /// Not inside a transaction.
    bool WriteAsNewFile(bool on);

    bool LoadTopic(TopicTable& table) override;
    /// Told now and then while LoadTopic reads the records of a topic: the
    /// records read and the records the topic holds. None by default.
    void SetLoadProgress(std::function<void(qint32 read, qint32 total)> progress)
    {
        m_loadProgress = std::move(progress);
    }
    /// While a whole project is read the file is mapped, which spares a
    /// copy of every page read; afterwards the map goes again, so that the
    /// file's pages do not stay counted as the program's memory.
    void MapForReading(bool on);
    /// Open, with the writes that bring the file up to date kept in a
    /// transaction until AcceptOpening: a project refused once it is read
    /// (Close without AcceptOpening) keeps every byte of its file.
    bool OpenUntilAccepted(const QString& path);
    /// Commits what OpenUntilAccepted wrote; false when that failed.
    bool AcceptOpening();
    /// Takes a file opened with a rollback journal to the log once its
    /// project was accepted; until then a refusal leaves it as it was.
    bool UseLog() { return IsOpen() && m_db.UseLog(); }
    bool WriteRecord(RowBuffer& row, bool withBlobs, bool full) override;
    bool WriteFieldValue(TopicTable& table, qint32 key, const FieldValue& value) override;
    bool WriteFields(TopicTable& table, const QList<qint32>& fieldIds, const QList<RowBuffer*>& rows) override;
    bool DeleteObject(TopicTable& table, qint32 key) override;
    bool DeleteObjects(TopicTable& table, const QList<qint32>& keys) override;
    bool ReadRecord(RowBuffer& row) override;
    bool ReadStoredBlob(const TopicTable& table, qint32 key, qint32 fieldId, QByteArray& stored) override;
    /// Every record's blob of the field in its stored form (empty for
    /// NULL, null where the column holds no blob), in one pass over the
    /// table; the sink returning false stops.
    bool ReadStoredBlobs(const TopicTable& table, qint32 fieldId,
                         const std::function<bool(qint32 key, const QByteArray* stored)>& sink);
    /// ReadStoredBlob for many records at once, one statement for up to
    /// kStoredBlobsPerQuery of them: the sink gets each key whose value
    /// ReadStoredBlob would give, in no particular order; a key it does
    /// not get is left to the caller. False when the statement failed.
    static constexpr qsizetype kStoredBlobsPerQuery = 64;
    bool ReadStoredBlobsOf(const TopicTable& table, const QList<qint32>& keys, qint32 fieldId,
                           const std::function<void(qint32 key, QByteArray&& stored)>& sink);
    quint64 StoredStamp(const TopicTable& table) override;
    bool AddField(TopicTable& table, const FieldDescriptor& field) override;
    bool SetFieldProperties(qint32 topicId, qint32 fieldId, const QString& text, int which) override;
    /// Changes the type in sys_Fields and converts the stored values to the
    /// new type (what does not read as the new type becomes its empty value);
    /// text, boolean and memo fields become categorial, others not.
    bool SetFieldType(qint32 topicId, qint32 fieldId, qint32 type) override;
    bool DeleteField(TopicTable& table, const FieldDescriptor& field) override;

    QString GetFileName(bool withFolder) const override;
    /// Setup keys compare without case in every script.
    bool GetSetupData(const QString& key, QByteArray& bytes) override;
    bool GetSetupValue(const QString& key, QString& value) override;
    bool SetSetupData(const QString& key, const QByteArray& bytes) override;
    bool SetSetupValue(const QString& key, const QString& value) override;
    bool DeleteSetupKey(const QString& key) override;

    bool ReadModel(StoredModel& model) override;
    bool WriteModel(StoredModel& model) override;
    bool DeleteModel(qint32 modelId) override;
    bool ListModels(QList<qint32>& ids, QStringList& names) override;

    /// The undo records of coding actions, one by action: read (empty when
    /// there is none), written (replacing one there) and removed. Their
    /// table is made with the first record a file gets: a key-value row of
    /// sys_Setup for each action would make every setting's lookup slower.
    bool ReadCodingUndo(qint32 action, QByteArray& bytes);
    /// documents: those whose codings the record holds, kept beside it
    /// where the file has the index of them (CreateCodingUndoIndex).
    bool WriteCodingUndo(qint32 action, const QByteArray& bytes, const QList<qint32>& documents = {});
    /// Removes the action's record, its documents and its entry among the
    /// actions without codings.
    bool DeleteCodingUndo(qint32 action);
    /// Every record with its action, in the order of the actions, read in
    /// one pass; one whose stored form is damaged is left out (reading it
    /// alone says why).
    bool ForEachCodingUndo(const std::function<void(qint32 action, const QByteArray& bytes)>& visit);
    /// The index of the documents each record holds codings of, by which an
    /// edit of a document finds the records it moves. It is made empty, and
    /// filled by IndexCodingUndo with the records written before it, in
    /// one transaction: a file that has it has every record in it.
    bool CreateCodingUndoIndex();
    bool IndexCodingUndo(qint32 action, const QList<qint32>& documents);
    /// The actions whose record holds codings of the document; indexed
    /// false (none listed) where the file has no index yet.
    bool FindCodingUndoOf(qint32 document, QList<qint32>& actions, bool& indexed);
    /// The setup keys that start with prefix (compared without case).
    bool ListSetupKeys(const QString& prefix, QStringList& keys);
    /// A coding action that left no coding of its own (all it handed over
    /// went into codings its code held): no coding names it, so it is
    /// listed here, with its code and the codings it changed, for as long
    /// as its undo record stands.
    struct ActionWithoutCodings {
        qint32 action = 0;
        qint32 code = 0;
        QList<qint32> codings;
    };
    bool ListActionsWithoutCodings(QList<ActionWithoutCodings>& actions);
    bool AddActionWithoutCodings(const ActionWithoutCodings& action);
    /// The table's next key, kept from every row from now on, in memory and
    /// in the file: a number that orders among the keys handed out.
    bool ReserveKey(TopicTable& table, qint32& key);

    bool BeginTrans() override;
    bool CommitTrans() override;
    bool Rollback() override;
    bool WriteRecordsBehind() override;

    /// Writes a compacted copy to a target that must not exist (nor be this
    /// project, nor have another file's companions beside it); the project
    /// stays open. Not inside a transaction.
    bool CompactTo(const QString& target, QString& error);
    /// Waits for the log copy a long commit started in the background.
    void WaitForCheckpoint() { m_db.WaitForCheckpoint(); }

    /// Holding: from HoldWrites (outside any transaction) until
    /// EndHolding, the row writes of WriteFields, SetSetupValue and
    /// DeleteSetupKey and the transactions around them are kept in memory,
    /// in order, instead of being written; setup values read meanwhile are
    /// what the file will hold. Any other write is refused while holding.
    /// What is kept reaches the file in one transaction, through
    /// WriteHeldPart or WriteHeld; until then the file is as it was, so a
    /// program that stops on the way loses only the kept writes. Every
    /// operation but reading blobs, setup values and models writes what is
    /// kept first, and fails when that fails; a setup value stored before
    /// their transaction is open is written at once and kept as well. What
    /// returned true is in the file, whatever is still kept. For the
    /// one-time repairs of an open, which change every row of a large
    /// project but need not keep the user waiting for the file.
    bool HoldWrites();
    void EndHolding();
    bool HasHeldWrites() const { return !m_held.IsEmpty(); }
    /// Writes kept writes for about the given time (at least 256 of them;
    /// -1: no limit); done is set once all are written and committed. A
    /// slice that comes while a recordset is being read writes nothing.
    /// False, with LastError set, when a write failed: the file is as
    /// before and what is kept stays kept, to be tried again.
    bool WriteHeldPart(qint64 budgetMs, bool& done);
    /// Writes all kept writes (see WriteHeldPart).
    bool WriteHeld();

    QString GetPath() const { return m_path; }
    QString GetDataType() const { return m_dataType; }
    QString GetSchemaVersion() const { return m_version; }
    /// The schema version the file had when it was opened, before upgrades
    /// (the shell drops saved list layouts that an upgrade renumbered).
    QString GetOpenedVersion() const { return m_openedVersion; }
    /// The file named by the last external-content blob that was read.
    QString GetLastExternalName() const { return m_lastExternalName; }

    EngineError LastErrorKind() const { return m_errorKind; }
    QString LastError() const { return m_error; }

    /// Reads the schema version and data type; false for a file without the
    /// system tables or without a version row.
    bool ReadSetup();
    /// One-time mends of a current file: the media-file field's type, a
    /// missing sys_Topics row of the links, the memo annotation template,
    /// the per-object index of sys_Values. Writes only what is missing.
    bool NormaliseFields();

private:
    friend class SchemaUpgrade;

    std::function<void(qint32, qint32)> m_loadProgress;

    bool Fail(EngineError kind, const QString& text);
    bool FailText(int textId, EngineError kind, const QString& detail = {});
    bool FailDb(const QString& what = {});
    /// Before an operation that must see the file as memory has it: false,
    /// with LastError set, while holding or when the kept writes fail.
    bool WriteHeldFirst();
    /// SetSetupValue (a value) and DeleteSetupKey (none): kept while
    /// holding, else in the file when it returns true.
    bool StoreSetupWrite(const QString& key, const std::optional<QString>& value);
    /// One kept write, inside the kept writes' transaction.
    bool WriteHeldEntry(const HeldWrites::Entry& entry, QVariantList& values);
    /// The UPDATE by key and the INSERT of the columns at the positions
    /// columnSet[1..] of the table, kept under the whole set (its first
    /// number tells apart statements of the same columns), made once.
    const std::pair<QString, QString>& WriteStatements(const TopicTable& table, const QString& keyColumn,
                                                        const qint32* columnSet, qsizetype size);
    /// A database error while reading: the file cannot be read (damaged).
    bool FailRead(const QString& what = {});
    void ClearError();

    bool CreateSystemTables();
    /// Whether the file has the table (one made with its first row).
    bool HasTable(const char* name);
    /// Writes the row of values over one of the same key in the table,
    /// making the table (columns: "[Name] TYPE,...") where the file has
    /// none yet.
    bool ReplaceRowMakingTable(const char* table, const char* columns, const QVariantList& values);
    /// Refuses, with the reason, a path that holds no project file: missing,
    /// unreadable, a Jet database or anything else.
    bool CheckFileKind(const QString& path);
    /// Looks at the file without changing it (no lock, no journal switch,
    /// no log files) and refuses what must stay untouched: no project, a
    /// damaged one, a version no upgrade leads from.
    bool CheckBeforeOpening(const QString& path);
    /// The setup rows of a file; false without the system tables or a
    /// version row, or when reading fails (db's LastError then says why).
    static bool ReadSetupFrom(dao::Database& db, QString& version, QString& dataType);
    /// Whether the upgrade steps lead from this version to the current one.
    static bool CanUpgradeFrom(const QString& version);
    bool UpgradeSchema();

    // Records.
    bool WriteUserValues(RowBuffer& row);
    bool UpsertUserValue(qint32 topic, qint32 fieldId, qint32 objectId, const QString& text);
    bool LoadExternalContent(FieldValue& value);
    bool ConvertStoredValues(qint32 topicId, const FieldDescriptor& from, qint32 type);

    // Setup rows.
    bool FindSetupRow(const QString& key, qint64& rowid);
    bool ReadSetupColumn(const QString& key, const char* column, QVariant& value);
    bool RemoveSetupRows(const QString& key);
    bool WriteSetupColumn(const QString& key, const char* column, const QVariant& value);
    qint32 ReadMark(const char* prefix, qint32 topic);
    bool RaiseMark(const char* prefix, qint32 topic, qint32 value);

    dao::Database m_db;
    QString m_path;
    QString m_dataType;
    QString m_version;
    QString m_openedVersion;
    bool m_openingHeld = false;
    QString m_lastExternalName;
    EngineError m_errorKind = EngineError::None;
    QString m_error;
    // UPDATE and INSERT of a record, by the topic id and the positions of
    // the fields written (qint32 each, in memory order); emptied whenever a
    // field dictionary changes.
    QHash<QByteArray, std::pair<QString, QString>> m_writeStatements;
    // UPDATE of one value, by topic id and field id; emptied with the above.
    QHash<std::pair<qint32, qint32>, QString> m_fieldStatements;
    // Key marks read or written in the open transaction, by setup key; a
    // deletion of many rows asks for them once per row. Dropped when a
    // transaction begins anew or any level rolls back.
    QHash<QString, qint32> m_markCache;
    // In a file this engine made, the keys below kTrackedKeys it may have
    // given a record, by topic (never fewer than there are): any other of
    // them has none, so its first write is an INSERT without an UPDATE.
    static constexpr qint32 kTrackedKeys = 1 << 26;
    bool m_created = false;
    QHash<qint32, std::vector<bool>> m_writtenKeys;
    // See HoldWrites.
    HeldWrites m_held;
    bool m_holding = false;
    bool m_writingHeld = false;  // the kept writes' transaction is open
    bool m_heldFailed = false;   // the last try to write them failed
    HeldWrites::Cursor m_nextHeld;  // the next kept write to write

};
