/*
 * Describes the current schema as constant data and turns it into definitions that the database
 * layer can create. FieldRows is the root: the table of a topic is derived from its field rows, so
 * columns and dictionary cannot drift apart. Tables draws on TopicRows and FieldRows while it is
 * being built, and neither of those may call back into Tables. Each list is built on first use and
 * then lives unchanged to the end of the program, so the pointers that the Find functions return
 * stay valid. Names are string literals and are not copied.
 */
#include "store/projectschema.h"

#include "store/storeids.h"

namespace schema {

namespace {

using namespace FieldType;
using namespace FieldState;

// Shared by DocumentGroups, DocumentSets and CodeSets, so a change here changes all three tables.
// Their topic rows show "$3", which is the Name field below, so its id must stay 3.
QList<FieldRow> GroupFields(qint32 topic)
{
    return {{topic, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {topic, 1, "Index", nullptr, Integer, BuiltIn | Hidden, 0},
            {topic, 2, "State", nullptr, Integer, BuiltIn | Hidden, 0},
            {topic, 3, "Name", nullptr, ShortText, BuiltIn, 0},
            {topic, 4, "MemoID", nullptr, Integer, BuiltIn | Hidden, 0}};
}

/// The table of a stored topic: a column for each of its fields, in id order.
Table TableOfTopic(qint32 topic)
{
    // The topic must have a row in TopicRows(), as the lookup is not tested. The single index is
    // on the key column, ID.
    Table table{FindTopic(topic)->table, {}, {{"ID", {"ID"}}}};
    // The columns follow the order of FieldRows(), which lists each topic by rising id. The state
    // is not looked at: ActiveCodes is marked NotStored and still gets a column. The column takes
    // the field's source name, so the Parent field of Codes gives WordID.
    for (const FieldRow& field : FieldRows()) {
        if (field.topic == topic)
            table.columns.append(field.AsColumn());
    }
    return table;
}

}  // namespace

const QList<Table>& Tables()
{
    // Built once, on the first call. The system tables are written out because they have no field
    // rows; the topic tables are derived. The order is the creation order. Index names are unique
    // only within their table, which is why nearly every table can have one called ID.
    static const QList<Table> tables = {
        {"sys_Setup", {{"Key", Text}, {"Value", Memo}, {"Data", Blob}}, {{"ID", {"Key"}}}},
        {"sys_Topics",
         {{"ID", Integer}, {"Name", ShortText}, {"Source", ShortText}, {"SortField", ShortText},
          {"NameFormat", Text}, {"FullNameFormat", Text}, {"AnnotationFormat", Text}},
         {{"ID", {"ID"}}}},
        {"sys_Fields",
         {{"TopicID", Integer}, {"ID", Integer}, {"Name", ShortText}, {"Source", ShortText}, {"Type", Integer},
          {"State", Integer}, {"ParentTopicID", Integer}, {"DefaultValue", LongText}, {"Categorial", Integer}},
         {{"ID", {"TopicID", "ID"}}}},
        // The second index serves the values of one object (reads and deletions).
        {"sys_Values",
         {{"TopicID", Integer}, {"FieldID", Integer}, {"ObjectID", Integer}, {"Value", ShortText}},
         {{"ID", {"TopicID", "FieldID", "ObjectID"}}, {"Object", {"TopicID", "ObjectID"}}}},
        TableOfTopic(ObjectKind::DocumentGroups),
        TableOfTopic(ObjectKind::DocumentSets),
        TableOfTopic(ObjectKind::Documents),
        TableOfTopic(ObjectKind::DocumentSetMembers),
        TableOfTopic(ObjectKind::Codes),
        TableOfTopic(ObjectKind::CodeSets),
        TableOfTopic(ObjectKind::CodeSetMembers),
        TableOfTopic(ObjectKind::Codings),
        TableOfTopic(ObjectKind::Memos),
        TableOfTopic(ObjectKind::Links),
        {"sys_Models",
         {{"ID", Integer}, {"Name", ShortText}, {"Date", DateTime}, {"Author", ShortText}, {"Comment", Blob},
          {"Data", Blob}},
         {{"ID", {"ID"}}}},
        TableOfTopic(ObjectKind::MediaMarks),
    };
    return tables;
}

const QList<TopicRow>& TopicRows()
{
    // In the formats, "$n" stands for the field with id n of the same topic: "$6" of Documents is
    // Name, and "$2" is Group. Renumbering fields therefore means changing these texts too.
    // Codings, Memos and Links have no Index field and sort by ID, while MediaMarks sorts by
    // Begin. The doubled backslash is a single one in the stored text.
    static const QList<TopicRow> rows = {
        {ObjectKind::DocumentGroups, "Textgroups", "Index", "$3", "$3", "$3"},
        {ObjectKind::DocumentSets, "Textsets", "Index", "$3", "$3", "$3"},
        {ObjectKind::Documents, "Texts", "Index", "$6", "$2;\\;$6", "$2;\\;$6"},
        {ObjectKind::DocumentSetMembers, "Textlinks", "Index", "$3", "$2;\\;$3", "$2;\\;$3"},
        {ObjectKind::Codes, "Codewords", "Index", "$5", "$2;\\;$5", "$2;\\;$5"},
        {ObjectKind::Codings, "Codings", "ID", "$4", "$4", "$4;&[;$9;]"},
        {ObjectKind::Memos, "Memos", "ID", "", "", kMemoAnnotation},
        {ObjectKind::Links, "Links", "ID", "", "", ""},
        {ObjectKind::CodeSets, "Wordsets", "Index", "$3", "$3", "$3"},
        {ObjectKind::CodeSetMembers, "Wordlinks", "Index", "$3", "$2;\\;$3", "$2;\\;$3"},
        {ObjectKind::MediaMarks, "MediaMarks", "Begin", "$4;-;$5", "$4;-;$5", "$4; ;-; ;$5;\r;$6"},
    };
    return rows;
}

const QList<FieldRow>& FieldRows()
{
    // Built by a function that is called on the spot, because the list is put together from shared
    // and single parts and still has to end up in a constant.
    static const QList<FieldRow> rows = [] {
        using namespace ObjectKind;
        // Within a topic the ids start at 0 and rise without gaps, and a new field belongs at the
        // end of its topic. It also needs an upgrade step, or files of the version before would
        // lack its column and row. Inserting one in the middle would shift ids that the topic
        // formats and stored values refer to.
        QList<FieldRow> list;
        list << GroupFields(DocumentGroups) << GroupFields(DocumentSets);
        // User fields of Documents and Codes sit above 100000000 after the upgrade, so both topics
        // can grow here. MediaFile and its column differ in name: the column is MediaFileX,
        // because UpgradeTo100526 replaced the earlier one. Parent of Codes points back to Codes
        // itself, through the column WordID.
        list << QList<FieldRow>{
            {Documents, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 1, "Index", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 2, "Group", "GroupID", Integer, BuiltIn, DocumentGroups},
            {Documents, 3, "State", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 4, "Type", nullptr, Integer, BuiltIn | Pinned, 0},
            {Documents, 5, "Text", nullptr, Blob, BuiltIn | Hidden, 0},
            {Documents, 6, "Name", nullptr, ShortText, BuiltIn, 0},
            {Documents, 7, "Date", nullptr, DateTime, BuiltIn, 0},
            {Documents, 8, "Codes", nullptr, Integer, BuiltIn, 0},
            {Documents, 9, "Memos", nullptr, Integer, BuiltIn, 0},
            {Documents, 10, "MemoID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 11, "Author", nullptr, ShortText, BuiltIn, 0},
            {Documents, 12, "Size", nullptr, Integer, BuiltIn, 0},
            {Documents, 13, "DocType", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 14, "MediaFile", "MediaFileX", LongText, BuiltIn | Hidden, 0},
            {Documents, 15, "ScaleFactor", nullptr, Real, BuiltIn | Hidden, 0},
            {Documents, 16, "CodesWndWidth", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 17, "ScrollPosPage", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 18, "ScrollPosX", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 19, "ScrollPosY", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 20, "SelPage", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 21, "SelX1", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 22, "SelY1", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 23, "SelX2", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 24, "SelY2", nullptr, Integer, BuiltIn | Hidden, 0},
            {Documents, 25, "ExtLink1", nullptr, Text, BuiltIn | Hidden, 0},
            {Documents, 26, "ExtLink2", nullptr, Text, BuiltIn | Hidden, 0},
            {Documents, 27, "ExtLink3", nullptr, Text, BuiltIn | Hidden, 0},
            {DocumentSetMembers, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {DocumentSetMembers, 1, "Index", nullptr, Integer, BuiltIn | Hidden, 0},
            {DocumentSetMembers, 2, "SetID", nullptr, Integer, BuiltIn | Hidden, DocumentSets},
            {DocumentSetMembers, 3, "TextID", nullptr, Integer, BuiltIn | Hidden, Documents},
            {Codes, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codes, 1, "Index", nullptr, Integer, BuiltIn, 0},
            {Codes, 2, "Parent", "WordID", Integer, BuiltIn, Codes},
            {Codes, 3, "State", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codes, 4, "Type", nullptr, Integer, BuiltIn | Pinned, 0},
            {Codes, 5, "Name", nullptr, ShortText, BuiltIn, 0},
            {Codes, 6, "MemoID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codes, 7, "Codes", nullptr, Integer, BuiltIn, 0},
            {Codes, 8, "ActiveCodes", nullptr, Integer, BuiltIn | NotStored, 0},
            {Codes, 9, "Author", nullptr, ShortText, BuiltIn, 0},
            {Codes, 10, "Date", nullptr, DateTime, BuiltIn, 0},
            {Codes, 11, "Variable", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codes, 12, "CatVariable", nullptr, Integer, BuiltIn | Hidden, 0},
        };
        // Comes after Codes only in this list; the place decides the insertion order, while
        // lookups go by topic id.
        list << GroupFields(CodeSets);
        // Field names are not unique within a topic, but columns are. Codings has two fields named
        // Text: id 3 is the document, in column TextID, and id 11 is a blob in column Text. Memos
        // repeats this with ids 2 and 11. A lookup by name alone could therefore hit the wrong
        // one, so use the id.
        list << QList<FieldRow>{
            {CodeSetMembers, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {CodeSetMembers, 1, "Index", nullptr, Integer, BuiltIn | Hidden, 0},
            {CodeSetMembers, 2, "SetID", nullptr, Integer, BuiltIn | Hidden, CodeSets},
            {CodeSetMembers, 3, "WordID", nullptr, Integer, BuiltIn | Hidden, Codes},
            {Codings, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codings, 1, "TAID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codings, 2, "Type", nullptr, Integer, BuiltIn | Pinned, 0},
            {Codings, 3, "Text", "TextID", Integer, BuiltIn, Documents},
            {Codings, 4, "Codeword", "WordID", Integer, BuiltIn, Codes},
            {Codings, 5, "StartChar", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codings, 6, "FinishChar", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codings, 7, "Start", "StartPara", Integer, BuiltIn, 0},
            {Codings, 8, "Finish", "FinishPara", Integer, BuiltIn, 0},
            {Codings, 9, "Weight", nullptr, Integer, BuiltIn | WeightComment, 0},
            {Codings, 10, "Preview", nullptr, ShortText, BuiltIn, 0},
            {Codings, 11, "Text", nullptr, Blob, BuiltIn | Hidden, 0},
            {Codings, 12, "Author", nullptr, ShortText, BuiltIn, 0},
            {Codings, 13, "Date", nullptr, DateTime, BuiltIn, 0},
            {Codings, 14, "Comment", "CommentL", Text, BuiltIn | WeightComment, 0},
            {Codings, 15, "Group", "GroupID", Integer, BuiltIn, DocumentGroups},
            {Codings, 16, "PosX1", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codings, 17, "PosX2", nullptr, Integer, BuiltIn | Hidden, 0},
            {Codings, 18, "Page", nullptr, Integer, BuiltIn, 0},
            {Codings, 19, "IsText", nullptr, Boolean, BuiltIn | Derived, 0},
            {Codings, 20, "Area", nullptr, Integer, BuiltIn | Derived, 0},
            {Codings, 21, "Coverage", nullptr, Real, BuiltIn | Derived, 0},
            {Memos, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Memos, 1, "GroupID", nullptr, Integer, BuiltIn, DocumentGroups},
            {Memos, 2, "Text", "TextID", Integer, BuiltIn, Documents},
            {Memos, 3, "Paragraph", nullptr, Integer, BuiltIn, 0},
            {Memos, 4, "Codeword", "WordID", Integer, BuiltIn, Codes},
            {Memos, 5, "SetID", nullptr, Integer, BuiltIn, DocumentSets},
            {Memos, 6, "Type", nullptr, Integer, BuiltIn | Pinned, 0},
            {Memos, 7, "Pos", nullptr, Integer, BuiltIn | Hidden, 0},
            {Memos, 8, "Title", nullptr, ShortText, BuiltIn, 0},
            {Memos, 9, "Author", nullptr, ShortText, BuiltIn, 0},
            {Memos, 10, "Date", nullptr, DateTime, BuiltIn, 0},
            {Memos, 11, "Text", nullptr, Blob, BuiltIn | Hidden, 0},
            {Memos, 12, "Codewords", nullptr, Blob, BuiltIn | Hidden, 0},
            {Memos, 13, "Preview", nullptr, ShortText, BuiltIn, 0},
            {Memos, 14, "Page", nullptr, Integer, BuiltIn, 0},
            {Memos, 15, "Source", nullptr, Integer, BuiltIn, 0},
            {Links, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {Links, 1, "TextID", nullptr, Integer, BuiltIn | Hidden, Documents},
            {Links, 2, "StartChar", nullptr, Integer, BuiltIn | Hidden, 0},
            {Links, 3, "FinishChar", nullptr, Integer, BuiltIn | Hidden, 0},
            {Links, 4, "LinkID", nullptr, Integer, BuiltIn | Hidden, Links},
            {Links, 5, "Text", nullptr, Blob, BuiltIn | Hidden, 0},
            {Links, 6, "PosX1", nullptr, Integer, BuiltIn | Hidden, 0},
            {Links, 7, "PosX2", nullptr, Integer, BuiltIn | Hidden, 0},
            {Links, 8, "Page", nullptr, Integer, BuiltIn | Hidden, 0},
            {Links, 9, "IsText", nullptr, Boolean, BuiltIn | Derived, 0},
            {MediaMarks, 0, "ID", nullptr, Integer, BuiltIn | Hidden, 0},
            {MediaMarks, 1, "TextID", nullptr, Integer, BuiltIn | Hidden, Documents},
            {MediaMarks, 2, "State", nullptr, Integer, BuiltIn | Pinned, 0},
            {MediaMarks, 3, "StartChar", nullptr, Integer, BuiltIn | Hidden, 0},
            {MediaMarks, 4, "Begin", nullptr, ShortText, BuiltIn, 0},
            {MediaMarks, 5, "End", nullptr, ShortText, BuiltIn, 0},
            {MediaMarks, 6, "Comment", nullptr, Text, BuiltIn | WeightComment, 0},
        };
        return list;
    }();
    return rows;
}

// Compares exactly, including case: "Texts" is found, "texts" is not. An unknown name gives null,
// which a caller that dereferences the result must rule out.
const Table* FindTable(const char* name)
{
    for (const Table& table : Tables()) {
        if (qstrcmp(table.name, name) == 0)
            return &table;
    }
    return nullptr;
}

// Searches by id because the position in the list says nothing about it: CodeSets, for one, comes
// after Links. Gives null for an id without a row.
const TopicRow* FindTopic(qint32 id)
{
    for (const TopicRow& row : TopicRows()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Needs both numbers, since ids repeat from topic to topic: 5 is Text in Documents but Name in
// Codes. User fields are not in this list, so an id such as 100000013 gives null.
const FieldRow* FindField(qint32 topic, qint32 id)
{
    for (const FieldRow& row : FieldRows()) {
        if (row.topic == topic && row.id == id)
            return &row;
    }
    return nullptr;
}

// Several field types share one SQL type, so the type code cannot be recovered from the column;
// sys_Fields keeps it.
dao::ColumnType ColumnTypeOf(qint32 type)
{
    switch (type) {
    case ShortText:
    case Text:
    case LongText:
    case Memo: return dao::ColumnType::Text;
    case Real:
    // Dates are stored as numbers, in the same kind of column as Real.
    case DateTime: return dao::ColumnType::Real;
    case Blob: return dao::ColumnType::Blob;
    // Covers Integer and Boolean, and also any code not listed above. A new type that holds text
    // or fractions needs its own case, or its column silently becomes an integer one.
    default: return dao::ColumnType::Integer;
    }
}

// Used for new tables and for columns added by an upgrade step, so both get the same type for the
// same field type code.
dao::FieldDef FieldDefOf(const Column& column)
{
    // Setup keys are compared as the original database compared them: without case.
    const bool noCase = qstrcmp(column.name, "Key") == 0;
    // The test goes by column name alone, whatever the table. Among the tables here only sys_Setup
    // has a column called Key, and another one of that name would lose case sensitivity as well.
    return {QString::fromLatin1(column.name), ColumnTypeOf(column.type), noCase};
}

// Copies the names into strings of its own, so the result does not depend on the lists it came
// from. Fields keep the order of the columns.
dao::TableDef TableDefOf(const Table& table)
{
    dao::TableDef definition{QString::fromLatin1(table.name), {}, {}};
    for (const Column& column : table.columns)
        definition.fields.append(FieldDefOf(column));
    for (const Index& index : table.indexes) {
        QStringList columns;
        for (const char* column : index.columns)
            columns.append(QString::fromLatin1(column));
        // The index name is handed over without the table in front, as "ID" and not "Texts_ID".
        // The order of its columns is kept and matters: in sys_Values the Object index starts with
        // TopicID and ObjectID, so it finds the values of one object without knowing the field.
        definition.indexes.append({QString::fromLatin1(index.name), columns});
    }
    return definition;
}

}  // namespace schema
