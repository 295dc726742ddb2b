/*
 * Describes a small project once, as a list of topic specs, and builds it either in memory through
 * AddTopic or in an SQLite file through CreateProject. SqliteTestEngine::LoadTopic then reads the
 * definitions back from sys_Topics and sys_Fields, lays out the table from them and appends the
 * stored rows, so CreateProject has to run before it. From then on the engine is the table's
 * listener, and changes of rows and fields arrive at its write methods. Each of these asks Refuse
 * first, and the failAfter counter they share lets a test choose which write fails. Blobs are left
 * out at loading and come later through ReadRecord.
 */
#pragma once

// A small real data engine for the store's tests: topics in an SQLite file
// through the database layer, with the topic rows, field dictionary and
// records that the tables need, and switches that make writes fail.

#include "common/stubdataengine.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "store/fieldvalue.h"
#include "store/projectschema.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace storetest {

// An aggregate, so a spec can stop after the state when the field refers to no topic and has no
// default. A field with a default but no parent has to spell out the 0 between them, as Weight
// does with 65, 0, "0".
struct FieldSpec {
    qint32 id;
    // The field's display name, which need not be unique in its topic: Codings has two fields
    // named Text. The column behind it must be unique, since CreateProject makes one column per
    // field.
    const char* name;
    const char* source;  // null: the name
    qint32 type;
    qint32 state;
    qint32 parentTopic = 0;
    const char* defaultValue = "";
};

// The three formats are handed to ParseDisplayTemplate as templates 1, 2 and 3 in the order they
// stand here. The table string serves as both the name and the source of the topic.
struct TopicSpec {
    qint32 id;
    const char* table;
    const char* sortField;
    const char* nameFormat;
    const char* fullNameFormat;
    const char* annotationFormat;
    QList<FieldSpec> fields;
};

// A cut-down project: groups, documents, codes (with parent codes), codings
// and memos, with the references, templates and orders of the real schema.
inline QList<TopicSpec> ProjectTopics()
{
    using namespace FieldType;
    // Field ids are what the tests and templates refer to, and they may have gaps: Memos goes from
    // 2 to 4 and on to 8. A "$6" in a template stands for the value of field 6, so "$2;\\;$6"
    // shows document "first" in group "G" as G, a backslash and first. Changing an id here means
    // changing the templates and the tests' literal ids too.
    return {
        {ObjectKind::DocumentGroups,
         "Textgroups",
         "Index",
         "$3",
         "$3",
         "$3",
         {{0, "ID", nullptr, Integer, 9},
          {1, "Index", nullptr, Integer, 9},
          {2, "State", nullptr, Integer, 9},
          {3, "Name", nullptr, ShortText, 1},
          {4, "MemoID", nullptr, Integer, 9}}},
        {ObjectKind::Documents,
         "Texts",
         "Index",
         "$6",
         "$2;\\;$6",
         "$2;\\;$6",
         {{0, "ID", nullptr, Integer, 9},
          {1, "Index", nullptr, Integer, 9},
          {2, "Group", "GroupID", Integer, 1, ObjectKind::DocumentGroups},
          {3, "State", nullptr, Integer, 9},
          {4, "Type", nullptr, Integer, 33},
          {5, "Text", nullptr, Blob, 9},
          {6, "Name", nullptr, ShortText, 1},
          {7, "Date", nullptr, DateTime, 1},
          {8, "Codes", nullptr, Integer, 1}}},
        {ObjectKind::Codes,
         "Codewords",
         "Index",
         "$5",
         "$2;\\;$5",
         "$2;\\;$5",
         {{0, "ID", nullptr, Integer, 9},
          {1, "Index", nullptr, Integer, 1},
          {2, "Parent", "WordID", Integer, 1, ObjectKind::Codes},
          {3, "State", nullptr, Integer, 9},
          {4, "Type", nullptr, Integer, 33},
          {5, "Name", nullptr, ShortText, 1},
          {6, "MemoID", nullptr, Integer, 9},
          {7, "Codes", nullptr, Integer, 1}}},
        {ObjectKind::Codings,
         "Codings",
         "ID",
         "$4",
         "$4",
         "$4;&[;$9;]",
         {{0, "ID", nullptr, Integer, 9},
          {1, "TAID", nullptr, Integer, 9},
          {2, "Type", nullptr, Integer, 33},
          {3, "Text", "TextID", Integer, 1, ObjectKind::Documents},
          {4, "Codeword", "WordID", Integer, 1, ObjectKind::Codes},
          {5, "StartChar", nullptr, Integer, 9},
          {6, "FinishChar", nullptr, Integer, 9},
          {7, "Start", "StartPara", Integer, 1},
          {8, "Finish", "FinishPara", Integer, 1},
          {9, "Weight", nullptr, Integer, 65, 0, "0"},
          {10, "Preview", nullptr, ShortText, 1},
          {11, "Text", nullptr, Blob, 9},
          {12, "Author", nullptr, ShortText, 1},
          {13, "Date", nullptr, DateTime, 1},
          {14, "Comment", "CommentL", Text, 65},
          {15, "Group", "GroupID", Integer, 1, ObjectKind::DocumentGroups}}},
        {ObjectKind::Memos,
         "Memos",
         "ID",
         "",
         "",
         "$8",
         {{0, "ID", nullptr, Integer, 9},
          {1, "GroupID", nullptr, Integer, 1, ObjectKind::DocumentGroups},
          {2, "Text", "TextID", Integer, 1, ObjectKind::Documents},
          {4, "Codeword", "WordID", Integer, 1, ObjectKind::Codes},
          {8, "Title", nullptr, ShortText, 1},
          {11, "Text", nullptr, Blob, 9}}},
    };
}

// Turns a spec into the descriptor that LoadTopic would build from the record CreateProject writes
// for the same spec, so tables made in memory and tables loaded from a file agree.
inline FieldDescriptor DescriptorOf(const FieldSpec& field)
{
    // A null source falls back to the name: Index gets the column Index, while Group names its
    // column GroupID. The closing 0 is the categorial value, the same that CreateProject stores.
    return FieldDescriptor::FromFieldRecord(field.id, QString::fromLatin1(field.name),
                                            QString::fromLatin1(field.source ? field.source : field.name), field.type,
                                            field.state, field.parentTopic, QString::fromLatin1(field.defaultValue), 0);
}

/// A table of the database filled from a spec, in memory only.
inline TopicTable* AddTopic(TopicDatabase& database, const TopicSpec& topic)
{
    // No engine is involved here, so the table starts without rows and nothing is read from a
    // file.
    TopicTable* table = database.CreateTable(topic.id);
    table->SetName(QString::fromLatin1(topic.table));
    table->SetSource(QString::fromLatin1(topic.table));
    table->SetSortField(QString::fromLatin1(topic.sortField));
    // The template numbers have to match those in LoadTopic: 1 for the name, 2 for the full name,
    // 3 for the annotation.
    table->ParseDisplayTemplate(QString::fromLatin1(topic.nameFormat), 1);
    table->ParseDisplayTemplate(QString::fromLatin1(topic.fullNameFormat), 2);
    table->ParseDisplayTemplate(QString::fromLatin1(topic.annotationFormat), 3);
    // Fields go in one by one in the order of the spec. A refused field is reported with the
    // table's own error, but the loop goes on and the table is still returned.
    for (const FieldSpec& field : topic.fields)
        EXPECT_TRUE(table->AddField(DescriptorOf(field))) << table->LastError().toStdString();
    return table;
}

/// Adds and commits a row with values typed by field id; the new key, or
/// 0 when the row could not be added or committed.
inline qint32 AddObject(TopicDatabase& database, qint32 topic, qint32 key,
                        std::initializer_list<std::pair<qint32, QString>> values)
{
    // Passing -1 as the key lets the table choose the next one, as the tests do. The first key
    // given out is 1, which leaves 0 free to mean failure.
    RowBuffer row;
    if (!database.AddRow(topic, row, key))
        return 0;
    // The values are given as text and parsed by the type of their field, so a reference is passed
    // as the digits of its key. A field not listed keeps what AddRow put into the buffer.
    for (const auto& [id, text] : values) {
        FieldValue value;
        EXPECT_TRUE(row.GetFieldValue(id, value)) << id;
        value.Parse(text);
    }
    // Taken before the commit, so the result does not depend on what the buffer holds afterwards.
    const qint32 added = row.GetKey();
    return row.Commit(RowBuffer::FieldsOnly) ? added : 0;
}

/// A field of a stored row as text.
inline QString TextOf(TopicDatabase& database, qint32 topic, qint32 key, qint32 fieldId)
{
    // Declared before the value, because the value refers into this buffer and must not outlive
    // it.
    RowBuffer row;
    FieldValue value;
    // Blobs are not asked for. A missing row or field gives a marker text instead of an empty
    // string, so a test can tell it from a field that is merely empty.
    if (!database.ReadRow(topic, key, row, false) || !row.GetFieldValue(fieldId, value))
        return QStringLiteral("<absent>");
    return value.Format();
}

/// Writes the system tables and the topic tables of the specs.
inline bool CreateProject(dao::Database& db, const QList<TopicSpec>& topics)
{
    // All tables and records are made in one transaction, so a project is committed whole or not
    // at all.
    dao::Transaction transaction(db);
    // The system tables come first because the loop below inserts into them.
    bool ok = db.CreateTable(schema::TableDefOf(*schema::FindTable("sys_Topics"))) &&
              db.CreateTable(schema::TableDefOf(*schema::FindTable("sys_Fields")));
    for (const TopicSpec& topic : topics) {
        const QString table = QString::fromLatin1(topic.table);
        // The insert names no columns, so the seven values must follow the column order of
        // sys_Topics: id, name, source, sort field and the three formats. LoadTopic reads them
        // back by column name.
        ok = ok && db.Execute(QStringLiteral("INSERT INTO [sys_Topics] VALUES(?,?,?,?,?,?,?);"),
                              {topic.id, table, table, QString::fromLatin1(topic.sortField),
                               QString::fromLatin1(topic.nameFormat), QString::fromLatin1(topic.fullNameFormat),
                               QString::fromLatin1(topic.annotationFormat)});
        // The column list starts empty and is filled by the loop below. The last part refers to
        // the ID column, which field 0 supplies in each topic of ProjectTopics.
        dao::TableDef definition{table, {}, {{QStringLiteral("ID"), {QStringLiteral("ID")}}}};
        for (const FieldSpec& field : topic.fields) {
            const QString source = QString::fromLatin1(field.source ? field.source : field.name);
            // The column is named after the source, not the name: the Codeword field of Codings
            // becomes the column WordID.
            definition.fields.append({source, schema::ColumnTypeOf(field.type)});
            // Again by position, nine values ending with the categorial 0. Once ok is false the &&
            // skips the remaining statements, though the loops still run to their end.
            ok = ok && db.Execute(QStringLiteral("INSERT INTO [sys_Fields] VALUES(?,?,?,?,?,?,?,?,?);"),
                                  {topic.id, field.id, QString::fromLatin1(field.name), source, field.type,
                                   field.state, field.parentTopic, QString::fromLatin1(field.defaultValue), 0});
        }
        // Only now does the definition hold all its columns.
        ok = ok && db.CreateTable(definition);
    }
    // ok is tested first, so Commit is not called after a failed step.
    return ok && transaction.Commit();
}

/// The engine. Writes count down failAfter (when not negative) and fail
/// once it reaches 0, without touching the file.
class SqliteTestEngine : public testutil::SqliteRowsEngine {
public:
    // A negative value lets writes through without counting, 0 refuses each one, and n lets n more
    // through. It stays at 0 once it gets there, so a test has to set it back to -1 to write
    // again.
    int failAfter = -1;
    // Counts attempts, including those that are then refused.
    int writeRecordCalls = 0;
    // Attempts too: a refused full write still raises it, which lets a test see that a failed
    // commit had tried to write the whole row.
    int fullWrites = 0;
    // Added to by each load and not cleared in between, so it covers all topics loaded since the
    // engine was made.
    QStringList loadErrors;  // values that did not fit, left at zero by LoadTopic

    // Fills the table from the file in three steps: the topic's record, its fields, its rows. The
    // table is reset at the start, so a load that returns false leaves it empty or partly filled,
    // not as it was.
    bool LoadTopic(TopicTable& table) override
    {
        table.Reset();
        table.SetListener(this);
        dao::Recordset rs(db);
        // A topic without a record in sys_Topics is a failure, not an empty table.
        if (!rs.Open(QStringLiteral("SELECT * FROM [sys_Topics] WHERE [ID]=?;"), {table.GetTopicId()}) || rs.IsEOF())
            return false;
        table.SetName(rs.GetValue(QStringLiteral("Name")).toString());
        table.SetSource(rs.GetValue(QStringLiteral("Source")).toString());
        table.SetSortField(rs.GetValue(QStringLiteral("SortField")).toString());
        table.ParseDisplayTemplate(rs.GetValue(QStringLiteral("NameFormat")).toString(), 1);
        table.ParseDisplayTemplate(rs.GetValue(QStringLiteral("FullNameFormat")).toString(), 2);
        table.ParseDisplayTemplate(rs.GetValue(QStringLiteral("AnnotationFormat")).toString(), 3);
        // The same recordset is opened again, which is possible because the values of the topic
        // record have been handed over by now. Sorting by ID gives the fields a fixed order,
        // however the records lie in the file.
        if (!rs.Open(QStringLiteral("SELECT * FROM [sys_Fields] WHERE [TopicID]=? ORDER BY [ID];"),
                     {table.GetTopicId()}))
            return false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // The columns are looked up by name here, while their order in the call follows the
            // parameters of FromFieldRecord.
            table.AddField(FieldDescriptor::FromFieldRecord(
                rs.GetValue(QStringLiteral("ID")).toInt(), rs.GetValue(QStringLiteral("Name")).toString(),
                rs.GetValue(QStringLiteral("Source")).toString(), rs.GetValue(QStringLiteral("Type")).toInt(),
                rs.GetValue(QStringLiteral("State")).toInt(), rs.GetValue(QStringLiteral("ParentTopicID")).toInt(),
                rs.GetValue(QStringLiteral("DefaultValue")).toString(),
                rs.GetValue(QStringLiteral("Categorial")).toInt()));
        }
        // The rows are appended in the order of the query, so this clause decides the order in
        // which the table lists its keys.
        const QString sort = table.GetSortField();
        QString order = QStringLiteral("[ID]");
        // ID breaks ties, so rows with equal sort values come in the same order at each load.
        // Documents are ordered by Index and then ID; Codings, whose sort field is ID itself, keep
        // plain ID and do not name it twice.
        if (!sort.isEmpty() && sort.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
            order = dao::QuoteName(sort) + QStringLiteral(",[ID]");
        if (!rs.Open(QStringLiteral("SELECT * FROM %1 ORDER BY %2;").arg(dao::QuoteName(table.GetSource()), order)))
            return false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // A new buffer for each record, so nothing of one row can show in the next.
            RowBuffer row;
            table.InitRowBuffer(row);
            for (int i = 0; i < row.GetFieldCount(); ++i) {
                FieldValue value;
                QString error;
                // Blobs are passed over, since ReadRecord fetches them when a caller asks. A value
                // that does not convert is noted, and its row is still appended with the other
                // fields.
                if (row.GetFieldValueByIndex(i, value) && value.Type != FieldType::Blob &&
                    !value.FromColumnValue(rs.GetValue(value.Source), &error))
                    loadErrors.append(error);
            }
            table.AppendRow(row, 0);
        }
        // Done once after the last row, so that lookups by key and by parent cover all the rows
        // just appended.
        table.RebuildIndexes();
        return true;
    }

    // Writes a whole row, whether it is new or changed: the record is looked up by its key, and
    // what is found decides between adding and editing.
    bool WriteRecord(RowBuffer& row, bool withBlobs, bool full) override
    {
        // Both counters are raised before Refuse is asked, as the tests for failed writes depend
        // on it.
        ++writeRecordCalls;
        fullWrites += full ? 1 : 0;
        if (Refuse())
            return false;
        dao::Recordset rs(db);
        if (!rs.OpenTable(row.GetTableSource(), QStringLiteral("%1=?").arg(dao::QuoteName(row.GetKeyColumn())),
                          {row.GetKey()}))
            return false;
        // No record under this key means a new row; otherwise the stored record is edited in
        // place.
        if (!(rs.IsEOF() ? rs.AddNew() : rs.Edit()))
            return false;
        for (int i = 0; i < row.GetFieldCount(); ++i) {
            FieldValue value;
            QVariant stored;
            row.GetFieldValueByIndex(i, value);
            // A skipped field leaves its column as it is. That keeps a stored blob from being
            // blanked when the row was read without it, and the same goes for a value that gives
            // no column value.
            if ((value.Type == FieldType::Blob && !withBlobs) || !value.ToColumnValue(stored))
                continue;
            if (!rs.SetValue(value.Source, stored))
                return false;
        }
        return rs.Update();
    }

    // Updates one column of an existing record.
    bool WriteFieldValue(TopicTable& table, qint32 key, const FieldValue& value) override
    {
        if (Refuse())
            return false;
        QVariant stored;
        // Field 0 is the key field in each topic; its source names the key column.
        const FieldDescriptor* keyField = table.Fields().GetById(0);
        dao::Recordset rs(db);
        // The conversion comes first, so a value with no column form fails before the file is
        // opened. Unlike WriteRecord, a missing record is a failure here and no record is added.
        return value.ToColumnValue(stored) &&
               rs.OpenTable(table.GetSource(), QStringLiteral("%1=?").arg(dao::QuoteName(keyField->Source)), {key}) &&
               !rs.IsEOF() && rs.Edit() && rs.SetValue(value.Source, stored) && rs.Update();
    }

    // Deletes the one record with this key. Dependent rows are not looked for here; the caller
    // sends each of them as a deletion of its own, so each counts against failAfter.
    bool DeleteObject(TopicTable& table, qint32 key) override
    {
        if (Refuse())
            return false;
        return db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2=?;")
                              .arg(dao::QuoteName(table.GetSource()),
                                   dao::QuoteName(table.Fields().GetById(0)->Source)),
                          {key});
    }

    // Fetches the blobs of a row whose other fields are already in memory. Being a read, it does
    // not ask Refuse and uses up none of the allowed writes.
    bool ReadRecord(RowBuffer& row) override
    {
        dao::Recordset rs(db);
        if (!rs.OpenTable(row.GetTableSource(), QStringLiteral("%1=?").arg(dao::QuoteName(row.GetKeyColumn())),
                          {row.GetKey()}))
            return false;
        // With no record under the key the loop does not run and the result is still true. This is
        // the case for a row that has not been written yet.
        for (int i = 0; !rs.IsEOF() && i < row.GetFieldCount(); ++i) {
            FieldValue value;
            if (row.GetFieldValueByIndex(i, value) && value.Type == FieldType::Blob)
                value.FromColumnValue(rs.GetValue(value.Source));
        }
        return true;
    }

    // Adds the column and then the field's record, and counts as a single write although it runs
    // two statements.
    bool AddField(TopicTable& table, const FieldDescriptor& field) override
    {
        if (Refuse())
            return false;
        return db.AddColumn(table.GetSource(), {field.Source, schema::ColumnTypeOf(field.Type)}) &&
               db.Execute(QStringLiteral("INSERT INTO [sys_Fields] VALUES(?,?,?,?,?,?,?,?,?);"),
                          {table.GetTopicId(), field.ID, field.Name, field.Source, field.Type, field.State,
                           field.ParentTopicID, field.DefaultValue, field.Categorial});
    }

    // One method for three properties, chosen by which: 0 is the name, 1 the default value, 2 the
    // categorial flag. Other values are outside the column array.
    bool SetFieldProperties(qint32 topicId, qint32 fieldId, const QString& text, int which) override
    {
        if (Refuse())
            return false;
        const char* column[] = {"Name", "DefaultValue", "Categorial"};
        // The flag arrives as text and is stored as 0 or 1: "5" becomes 1, while "0", an empty
        // text or one that is no number becomes 0.
        const QVariant value = which == 2 ? QVariant(text.toInt() != 0 ? 1 : 0) : QVariant(text);
        return db.Execute(QStringLiteral("UPDATE [sys_Fields] SET [%1]=? WHERE [TopicID]=? AND [ID]=?;")
                              .arg(QLatin1String(column[which])),
                          {value, topicId, fieldId});
    }

    // Changes only the field's record; the column in the topic's own table is left alone. The
    // categorial flag is cleared in the same statement, so the new type does not inherit it.
    bool SetFieldType(qint32 topicId, qint32 fieldId, qint32 type) override
    {
        if (Refuse())
            return false;
        return db.Execute(QStringLiteral("UPDATE [sys_Fields] SET [Type]=?,[Categorial]=0 WHERE [TopicID]=? AND [ID]=?;"),
                          {type, topicId, fieldId});
    }

    // The reverse order of AddField: the record goes first, then the column.
    bool DeleteField(TopicTable& table, const FieldDescriptor& field) override
    {
        if (Refuse())
            return false;
        return db.Execute(QStringLiteral("DELETE FROM [sys_Fields] WHERE [TopicID]=? AND [ID]=?;"),
                          {table.GetTopicId(), field.ID}) &&
               db.DropColumn(table.GetSource(), field.Source);
    }

    /// Rows of a table in the file.
    int CountRows(const QString& table, const QString& where = {}, const QVariantList& values = {})
    {
        dao::Recordset rs(db);
        // The condition is put into the SQL as it stands and may hold placeholders, which the
        // values fill in order: "[ID]=2 AND [GroupID]=?" takes one. Both texts go into one arg
        // call, so a percent sign within them is not taken for a place marker.
        const QString sql = QStringLiteral("SELECT count(*) AS n FROM %1%2;")
                                .arg(dao::QuoteName(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        EXPECT_TRUE(rs.Open(sql, values)) << db.LastError().toStdString();
        return rs.GetValue(QStringLiteral("n")).toInt();
    }

private:
    // Tells whether the current write must fail, and uses up one allowed write if not. A write
    // method has to call it exactly once, or the counts that the tests set would no longer fit.
    bool Refuse()
    {
        if (failAfter < 0)
            return false;
        if (failAfter == 0)
            return true;
        // With failAfter at 2, the first call leaves 1, the second leaves 0, and the third and
        // later ones are refused.
        --failAfter;
        return false;
    }
};

}  // namespace storetest
