// The schema upgrade chain: each step turns one dated schema version into
// the next. A step runs in one transaction with the write of its version,
// so a failed step leaves the file exactly as the step found it.

#include "store/projectdataengine.h"

#include "platform/dao/recordset.h"
#include "store/compressedblob.h"
#include "store/projectschema.h"
#include "store/storeids.h"

#include <algorithm>

// Brings an older project file to the current schema by walking a table of steps, each a method
// that edits tables, field rows and stored data through one shared database reference.
// UpgradeSchema finds the step that starts at m_version, opens a transaction, runs the step,
// writes the new version and commits before it looks for the next. CanUpgradeFrom walks the same
// table without touching a database. A step reports failure by returning false and leaves the
// undoing to the transaction, so it must run inside one.
class SchemaUpgrade {
public:
    explicit SchemaUpgrade(dao::Database& db) : m_db(db) {}

    // The step is a member pointer rather than a plain function, so it is called on the instance
    // that holds the database.
    struct Step {
        const char* from;
        const char* to;
        bool (SchemaUpgrade::*run)();
    };
    static const Step* FindStep(const QString& from);

    bool UpgradeTo020524();
    bool UpgradeTo020905();
    bool UpgradeTo030419();
    bool UpgradeTo040328();
    bool UpgradeTo050829();
    bool UpgradeTo060909();
    bool UpgradeTo061229();
    bool UpgradeTo080302();
    bool UpgradeTo090101();
    bool UpgradeTo090827();
    bool UpgradeTo090909();
    bool UpgradeTo091031();
    bool UpgradeTo100101();
    bool UpgradeTo100121();
    bool UpgradeTo100206();
    bool UpgradeTo100526();
    bool UpgradeTo100806();
    bool UpgradeTo100813();
    bool UpgradeTo100829();

    // Updates the version row that is already there and inserts none. UpgradeSchema calls it after
    // the step's own work, inside the same transaction.
    bool SetVersion(const char* version)
    {
        return m_db.Execute(QStringLiteral("UPDATE [sys_Setup] SET [Value]=? WHERE [Key]=?;"),
                            {QString::fromLatin1(version), QString::fromLatin1(schema::kVersionKey)});
    }

private:
    bool Sql(const char* sql, const QVariantList& values = {})
    {
        return m_db.Execute(QString::fromLatin1(sql), values);
    }

    // Stops at the first column that fails; columns added before it go away only with the caller's
    // transaction.
    bool AddColumns(const char* table, const QList<schema::Column>& columns)
    {
        for (const schema::Column& column : columns) {
            if (!m_db.AddColumn(QString::fromLatin1(table), schema::FieldDefOf(column)))
                return false;
        }
        return true;
    }

    // Names only the seven columns that sys_Fields has from the start. DefaultValue and Categorial
    // arrive in UpgradeTo100806, so a row added after that has NULL in both until a later
    // statement fills them.
    bool AddField(const schema::FieldRow& field)
    {
        return m_db.Execute(QStringLiteral("INSERT INTO [sys_Fields]([TopicID],[ID],[Name],[Source],[Type],[State],"
                                           "[ParentTopicID]) VALUES(?,?,?,?,?,?,?);"),
                            {field.topic, field.id, QString::fromLatin1(field.name), field.Source(), field.type,
                             field.state, field.parentTopic});
    }

    /// Each field's row, and its column in the topic's table.
    bool AddFieldsWithColumns(const QList<schema::FieldRow>& fields)
    {
        // The topic must be one of TopicRows(), since the lookup is dereferenced at once. A field
        // with its own source gets a column of that name: Codings field 15 is named Group, but its
        // column is GroupID.
        for (const schema::FieldRow& field : fields) {
            if (!AddColumns(schema::FindTopic(field.topic)->table, {field.AsColumn()}) || !AddField(field))
                return false;
        }
        return true;
    }

    /// The field rows of a topic as a new file has them.
    bool AddFieldsOf(qint32 topic)
    {
        // Takes the rows from the current dictionary, not from the dictionary of the step's date,
        // so it belongs with a table made by NewTable. A field added to such a topic later is
        // already present in files that pass through here, and a new step must allow for that.
        for (const schema::FieldRow& field : schema::FieldRows()) {
            if (field.topic == topic && !AddField(field))
                return false;
        }
        return true;
    }

    // The table name serves as both Name and Source. The id must be in TopicRows(), as the result
    // is used without a null test.
    bool AddTopic(qint32 id)
    {
        const schema::TopicRow* topic = schema::FindTopic(id);
        const QString table = QString::fromLatin1(topic->table);
        return m_db.Execute(QStringLiteral("INSERT INTO [sys_Topics]([ID],[Name],[Source],[SortField],[NameFormat],"
                                           "[FullNameFormat],[AnnotationFormat]) VALUES(?,?,?,?,?,?,?);"),
                            {topic->id, table, table, QString::fromLatin1(topic->sortField),
                             QString::fromLatin1(topic->nameFormat), QString::fromLatin1(topic->fullNameFormat),
                             QString::fromLatin1(topic->annotationFormat)});
    }

    // A query that fails also counts as "not there", so the caller then goes on to insert the row.
    bool HasTopic(qint32 id)
    {
        dao::Recordset rs(m_db);
        return rs.Open(QStringLiteral("SELECT 1 FROM [sys_Topics] WHERE [ID]=?;"), {id}) && !rs.IsEOF();
    }

    /// A table of a new file, created as it is there.
    bool NewTable(const char* name)
    {
        return m_db.CreateTable(schema::TableDefOf(*schema::FindTable(name)));
    }

    bool HasTable(const char* name)
    {
        return m_db.GetTableNames().contains(QString::fromLatin1(name), Qt::CaseInsensitive);
    }

    // The result says whether the query ran, not whether the key exists: a missing key gives true
    // and an empty value. Among duplicate keys the one with the lowest rowid wins.
    bool SetupText(const char* key, QString& value)
    {
        dao::Recordset rs(m_db);
        if (!rs.Open(QStringLiteral("SELECT [Value] FROM [sys_Setup] WHERE [Key]=? ORDER BY rowid LIMIT 1;"),
                     {QString::fromLatin1(key)}))
            return false;
        value = rs.IsEOF() ? QString() : rs.GetValue(0).toString();
        return true;
    }

    dao::Database& m_db;
};

using namespace FieldType;
using namespace ObjectKind;

namespace {

// The target of each entry is the start of the next, and the last target equals
// schema::kCurrentVersion. A new version needs both a new entry and the new constant; with the
// constant alone, every walk would run past the last entry and fail.
const SchemaUpgrade::Step kSteps[] = {
    {"010406", "020524", &SchemaUpgrade::UpgradeTo020524}, {"020524", "020905", &SchemaUpgrade::UpgradeTo020905},
    {"020905", "030419", &SchemaUpgrade::UpgradeTo030419}, {"030419", "040328", &SchemaUpgrade::UpgradeTo040328},
    {"040328", "050829", &SchemaUpgrade::UpgradeTo050829}, {"050829", "060909", &SchemaUpgrade::UpgradeTo060909},
    {"060909", "061229", &SchemaUpgrade::UpgradeTo061229}, {"061229", "080302", &SchemaUpgrade::UpgradeTo080302},
    {"080302", "090101", &SchemaUpgrade::UpgradeTo090101}, {"090101", "090827", &SchemaUpgrade::UpgradeTo090827},
    {"090827", "090909", &SchemaUpgrade::UpgradeTo090909}, {"090909", "091031", &SchemaUpgrade::UpgradeTo091031},
    {"091031", "100101", &SchemaUpgrade::UpgradeTo100101}, {"100101", "100121", &SchemaUpgrade::UpgradeTo100121},
    {"100121", "100206", &SchemaUpgrade::UpgradeTo100206}, {"100206", "100526", &SchemaUpgrade::UpgradeTo100526},
    {"100526", "100806", &SchemaUpgrade::UpgradeTo100806}, {"100806", "100813", &SchemaUpgrade::UpgradeTo100813},
    {"100813", "100829", &SchemaUpgrade::UpgradeTo100829},
};

}  // namespace

// Matches the version text exactly, so a version between two steps, or one newer than the table
// knows, gives null.
const SchemaUpgrade::Step* SchemaUpgrade::FindStep(const QString& from)
{
    for (const Step& step : kSteps) {
        if (from == QLatin1String(step.from))
            return &step;
    }
    return nullptr;
}

// The current version needs no step and gives true at once. "100806" goes to "100813", then to
// "100829", and succeeds; an unknown version fails on the first lookup.
bool ProjectDataEngine::CanUpgradeFrom(const QString& version)
{
    QString at = version;
    // Every step moves forward, so the walk ends.
    while (at != QLatin1String(schema::kCurrentVersion)) {
        const SchemaUpgrade::Step* step = SchemaUpgrade::FindStep(at);
        if (!step)
            return false;
        at = QLatin1String(step->to);
    }
    return true;
}

bool ProjectDataEngine::UpgradeSchema()
{
    SchemaUpgrade upgrade(m_db);
    // Each pass commits one step, so a failure in the third step keeps the first two. The file is
    // then at a valid older version, and the next attempt resumes from there.
    while (m_version != QLatin1String(schema::kCurrentVersion)) {
        const SchemaUpgrade::Step* step = SchemaUpgrade::FindStep(m_version);
        if (!step)
            return FailText(StoreText::CannotUpgrade, EngineError::CannotUpgrade, m_version);
        dao::Transaction transaction(m_db);
        // The order matters: without an active transaction the step must not start, and the
        // version is written only after the step succeeded. The inner parentheses are needed
        // because a call binds tighter than the member pointer operator. The error text is built
        // before the transaction object is destroyed, so LastError is read ahead of any cleanup.
        if (!transaction.IsActive() || !(upgrade.*step->run)() || !upgrade.SetVersion(step->to) ||
            !transaction.Commit())
            return FailText(StoreText::CannotUpgrade, EngineError::CannotUpgrade,
                            QStringLiteral("%1 (%2)").arg(m_version, m_db.LastError()));
        // Moves on only after the commit, so m_version names what the file really holds, also when
        // a later step fails.
        m_version = QLatin1String(step->to);
    }
    return true;
}

bool SchemaUpgrade::UpgradeTo020524()
{
    return NewTable("sys_Values");
}

// Names only Key and Value, because the Data column of sys_Setup does not exist before
// UpgradeTo080302.
bool SchemaUpgrade::UpgradeTo020905()
{
    return Sql("INSERT INTO [sys_Setup]([Key],[Value]) VALUES(?,'1');", {QString::fromLatin1(schema::kRichTextKey)});
}

// Renumbering comes before adding in each topic, as the new fields take ids that older fields
// held. For documents, user field 9 becomes 13 and its rows in sys_Values follow, which frees 9 to
// 12. Links is built up field by field and not with NewTable, because later steps still add its
// fields 6 to 9.
bool SchemaUpgrade::UpgradeTo030419()
{
    return AddFieldsWithColumns({{Codes, 9, "Author", nullptr, ShortText, 1, 0},
                                 {Codes, 10, "Date", nullptr, DateTime, 1, 0},
                                 {Codes, 11, "Variable", nullptr, Integer, 9, 0},
                                 {Codings, 12, "Author", nullptr, ShortText, 1, 0},
                                 {Codings, 13, "Date", nullptr, DateTime, 1, 0}}) &&
           // Memo fields make room for the three new owner fields: 1 -> 2,
           // 2 -> 4, above 2 up by 3.
           Sql("UPDATE [sys_Fields] SET [ID]=CASE WHEN [ID]>2 THEN [ID]+3 WHEN [ID]=2 THEN 4 WHEN [ID]=1 THEN 2 "
               "ELSE [ID] END WHERE [TopicID]=?;",
               {Memos}) &&
           AddFieldsWithColumns({{Memos, 1, "GroupID", nullptr, Integer, 1, DocumentGroups},
                                 {Memos, 3, "Paragraph", nullptr, Integer, 1, 0},
                                 {Memos, 5, "SetID", nullptr, Integer, 1, DocumentSets}}) &&
           Sql("UPDATE [sys_Fields] SET [State]=1 WHERE [TopicID]=? AND [ID]=9;", {Memos}) &&
           // Document user fields move up by 4 for the new built-in fields.
           Sql("UPDATE [sys_Fields] SET [ID]=[ID]+4 WHERE [TopicID]=? AND [ID]>8;", {Documents}) &&
           Sql("UPDATE [sys_Values] SET [FieldID]=[FieldID]+4 WHERE [TopicID]=? AND [FieldID]>8;", {Documents}) &&
           AddFieldsWithColumns({{Documents, 9, "Memos", nullptr, Integer, 1, 0},
                                 {Documents, 10, "MemoID", nullptr, Integer, 9, 0},
                                 {Documents, 11, "Author", nullptr, ShortText, 1, 0},
                                 {Documents, 12, "Size", nullptr, Integer, 1, 0},
                                 {DocumentGroups, 4, "MemoID", nullptr, Integer, 9, 0},
                                 {DocumentSets, 4, "MemoID", nullptr, Integer, 9, 0}}) &&
           // The links table starts with its key; its other columns come with their fields.
           m_db.CreateTable({QStringLiteral("Links"),
                             {{QStringLiteral("ID"), dao::ColumnType::Integer}},
                             {{QStringLiteral("ID"), {QStringLiteral("ID")}}}}) &&
           AddField({Links, 0, "ID", nullptr, Integer, 9, 0}) &&
           AddFieldsWithColumns({{Links, 1, "TextID", nullptr, Integer, 9, Documents},
                                 {Links, 2, "StartChar", nullptr, Integer, 9, 0},
                                 {Links, 3, "FinishChar", nullptr, Integer, 9, 0},
                                 {Links, 4, "LinkID", nullptr, Integer, 9, Links},
                                 {Links, 5, "Text", nullptr, Blob, 9, 0}}) &&
           // The topic row without which links never load.
           (HasTopic(Links) || AddTopic(Links));
}

// Spelled out and not taken from the dictionary, which already describes field 14 with the column
// CommentL. UpgradeTo100121 relies on finding the column Comment made here.
bool SchemaUpgrade::UpgradeTo040328()
{
    return AddFieldsWithColumns({{Codings, 14, "Comment", nullptr, ShortText, 65, 0}});
}

bool SchemaUpgrade::UpgradeTo050829()
{
    // A file may hold the models table already (its "MOD" row says so).
    return HasTable("sys_Models") || NewTable("sys_Models");
}

bool SchemaUpgrade::UpgradeTo060909()
{
    // The column must exist before it is filled. A coding with TextID 7 takes the GroupID of
    // document 7; the EXISTS test skips codings without a document, which the subquery would
    // otherwise set to NULL.
    return AddFieldsWithColumns({{Codings, 15, "Group", "GroupID", Integer, 1, DocumentGroups}}) &&
           Sql("UPDATE [Codings] SET [GroupID]=(SELECT [Texts].[GroupID] FROM [Texts] WHERE "
               "[Texts].[ID]=[Codings].[TextID]) WHERE EXISTS (SELECT 1 FROM [Texts] WHERE "
               "[Texts].[ID]=[Codings].[TextID]);");
}

// Both topics are created complete, with table, topic row and field rows taken from the current
// schema data, so no later step adds to them.
bool SchemaUpgrade::UpgradeTo061229()
{
    return NewTable("Wordsets") && AddTopic(CodeSets) && AddFieldsOf(CodeSets) && NewTable("Wordlinks") &&
           AddTopic(CodeSetMembers) && AddFieldsOf(CodeSetMembers);
}

bool SchemaUpgrade::UpgradeTo080302()
{
    // The project log moves from the text column into the data column. It
    // is RTF, which is 8-bit text: one byte per unit, or UTF-8 when a unit
    // does not fit a byte.
    QString log;
    // The column comes first, since the update below writes to it. A file without a log is no
    // error: it goes on with an empty text.
    if (!AddColumns("sys_Setup", {{"Data", Blob}}) || !SetupText(schema::kLogKey, log))
        return false;
    // One wide character switches the whole log to UTF-8. "é" (U+00E9) alone is stored as the byte
    // E9, but in a log that also holds "€" (U+20AC) it becomes the two bytes C3 A9.
    const bool narrow = std::all_of(log.cbegin(), log.cend(), [](QChar c) { return c.unicode() < 0x100; });
    QByteArray bytes = narrow ? log.toLatin1() : log.toUtf8();
    // Drops every NUL at the end and keeps those inside. A log of nothing but NULs ends up empty,
    // which also ends the loop.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    const QVariant data = StoredBlobValue(bytes);
    const QString key = QString::fromLatin1(schema::kLogKey);
    if (!Sql("UPDATE [sys_Setup] SET [Data]=? WHERE [Key]=?;", {data, key}))
        return false;
    // No affected row means that the file had no log key, so the row is inserted. The count must
    // be read before another statement runs.
    return m_db.GetRecordsAffected() > 0 || Sql("INSERT INTO [sys_Setup]([Key],[Data]) VALUES(?,?);", {key, data});
}

bool SchemaUpgrade::UpgradeTo090101()
{
    // Moves user fields far above the built-in ids, so that later steps can number built-in fields
    // upward from 13 without meeting them. User field 13 becomes 100000013, in the dictionary and
    // in its values alike. This must come before fields 13 and 14 are added, or they would be
    // moved too.
    return Sql("UPDATE [sys_Fields] SET [ID]=[ID]+100000000 WHERE [TopicID]=? AND [ID]>=13;", {Documents}) &&
           Sql("UPDATE [sys_Values] SET [FieldID]=[FieldID]+100000000 WHERE [TopicID]=? AND [FieldID]>=13;",
               {Documents}) &&
           AddFieldsWithColumns({{Documents, 13, "DocType", nullptr, Integer, 9, 0},
                                 {Documents, 14, "MediaFile", nullptr, Text, 9, 0}}) &&
           NewTable("MediaMarks") && AddTopic(MediaMarks) && AddFieldsOf(MediaMarks);
}

// Codings made before there was a page number are all put on page 1; their new positions are left
// unset.
bool SchemaUpgrade::UpgradeTo090827()
{
    return AddFieldsWithColumns({{Codings, 16, "PosX1", nullptr, Integer, 9, 0},
                                 {Codings, 17, "PosX2", nullptr, Integer, 9, 0},
                                 {Codings, 18, "Page", nullptr, Integer, 1, 0}}) &&
           Sql("UPDATE [Codings] SET [Page]=1;");
}

bool SchemaUpgrade::UpgradeTo090909()
{
    return AddFieldsWithColumns({{Memos, 14, "Page", nullptr, Integer, 1, 0},
                                 {Documents, 15, "ScaleFactor", nullptr, Real, 9, 0}}) &&
           Sql("UPDATE [Memos] SET [Page]=1;");
}

bool SchemaUpgrade::UpgradeTo091031()
{
    return AddFieldsWithColumns({{Links, 6, "PosX1", nullptr, Integer, 9, 0},
                                 {Links, 7, "PosX2", nullptr, Integer, 9, 0},
                                 {Links, 8, "Page", nullptr, Integer, 9, 0}}) &&
           Sql("UPDATE [Links] SET [Page]=1;");
}

// The ids follow the order of the names, from 16 for CodesWndWidth to 24 for SelY2. Reordering the
// list would give fields other ids than FieldRows() has.
bool SchemaUpgrade::UpgradeTo100101()
{
    static const char* const kViewFields[] = {"CodesWndWidth", "ScrollPosPage", "ScrollPosX", "ScrollPosY", "SelPage",
                                              "SelX1",         "SelY1",         "SelX2",      "SelY2"};
    qint32 id = 16;
    for (const char* name : kViewFields) {
        if (!AddFieldsWithColumns({{Documents, id++, name, nullptr, Integer, 9, 0}}))
            return false;
    }
    return true;
}

bool SchemaUpgrade::UpgradeTo100121()
{
    // Replaces the column in a fixed order: add the new one, point field 14 at it, copy the text,
    // and only then drop the old one. The field keeps its id and its name Comment, so whatever
    // refers to it by id still works.
    return AddColumns("Codings", {{"CommentL", Text}}) &&
           Sql("UPDATE [sys_Fields] SET [Source]='CommentL', [Type]=? WHERE [TopicID]=? AND [ID]=14;",
               {Text, Codings}) &&
           Sql("UPDATE [Codings] SET [CommentL]=[Comment];") &&
           m_db.DropColumn(QStringLiteral("Codings"), QStringLiteral("Comment")) &&
           AddFieldsWithColumns({{Documents, 25, "ExtLink1", nullptr, Text, 9, 0},
                                 {Documents, 26, "ExtLink2", nullptr, Text, 9, 0},
                                 {Documents, 27, "ExtLink3", nullptr, Text, 9, 0}});
}

// "Source" is the name of the field here. Its source entry is null, so the column is called Source
// as well.
bool SchemaUpgrade::UpgradeTo100206()
{
    return AddFieldsWithColumns({{Memos, 15, "Source", nullptr, Integer, 1, 0}});
}

bool SchemaUpgrade::UpgradeTo100526()
{
    // Same order as for the comment column: the old column is dropped last, after its paths are
    // copied. The copying statement also resets the scroll offsets and the selection, but leaves
    // ScrollPosPage and CodesWndWidth as they are.
    return AddColumns("Texts", {{"MediaFileX", LongText}}) &&
           Sql("UPDATE [sys_Fields] SET [Source]='MediaFileX' WHERE [TopicID]=? AND [ID]=14;", {Documents}) &&
           Sql("UPDATE [Texts] SET [MediaFileX]=[MediaFile],[ScrollPosX]=0,[ScrollPosY]=0,[SelPage]=0,[SelX1]=0,"
               "[SelY1]=0,[SelX2]=0,[SelY2]=0;") &&
           m_db.DropColumn(QStringLiteral("Texts"), QStringLiteral("MediaFile"));
}

bool SchemaUpgrade::UpgradeTo100806()
{
    // The same move as UpgradeTo090101 made for documents: user fields from 12 on go up by
    // 100000000 before built-in field 12 is added.
    return Sql("UPDATE [sys_Fields] SET [ID]=[ID]+100000000 WHERE [TopicID]=? AND [ID]>=12;", {Codes}) &&
           Sql("UPDATE [sys_Values] SET [FieldID]=[FieldID]+100000000 WHERE [TopicID]=? AND [FieldID]>=12;",
               {Codes}) &&
           AddColumns("sys_Fields", {{"DefaultValue", LongText}, {"Categorial", Integer}}) &&
           AddFieldsWithColumns({{Codes, 12, "CatVariable", nullptr, Integer, 9, 0}});
}

// Fields of other types keep NULL, not 0. UpgradeTo100829 depends on that difference.
bool SchemaUpgrade::UpgradeTo100813()
{
    return Sql("UPDATE [sys_Fields] SET [Categorial]=1 WHERE [Type]=2 OR [Type]=3 OR [Type]=8 OR [Type]=9;");
}

bool SchemaUpgrade::UpgradeTo100829()
{
    // The rows come first, so that the categorial update below reaches them too. DocType may be
    // NULL because UpgradeTo090101 adds it without a value, so such documents count as text along
    // with types 0 and 1.
    return AddFieldsWithColumns({{Codings, 19, "IsText", nullptr, Boolean, 5, 0},
                                 {Codings, 20, "Area", nullptr, Integer, 5, 0},
                                 {Codings, 21, "Coverage", nullptr, Real, 5, 0},
                                 {Links, 9, "IsText", nullptr, Boolean, 5, 0}}) &&
           // Fields added after the categorial flags were set get theirs; a
           // user's "not categorial" is 0, never NULL, and stays.
           Sql("UPDATE [sys_Fields] SET [Categorial]=1 WHERE [Categorial] IS NULL AND [Type] IN (2,3,8,9);") &&
           Sql("UPDATE [Codings] SET [IsText]=1 WHERE EXISTS (SELECT 1 FROM [Texts] WHERE "
               "[Texts].[ID]=[Codings].[TextID] AND ([Texts].[DocType] IS NULL OR [Texts].[DocType]<2));");
}
