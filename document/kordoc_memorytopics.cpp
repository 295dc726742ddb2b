// Topics that live in memory only: their field dictionaries are the
// program's, they have no engine behind them, and their rows never reach
// the project file.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/rowfields.h"

#include "foundation/stringstore.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <algorithm>

namespace {

/// One field of a memory-only topic. Its name is the text of textId
/// followed by name, or name alone when textId is 0.
struct ListColumn {
    // Other code finds a field by this number and not by its place in the list: the word rows, for
    // example, are written through WordTableField ids. A changed id must be changed there too.
    qint32 id;
    int textId;
    const char* name;
    qint32 type;
    qint32 state;
    // The topic whose rows the field refers to, or 0 for a plain value. Field 2 of
    // CoderComparison, for instance, refers to Documents.
    qint32 parentTopic = 0;
};

/// Field State values of these topics: every field is built in.
constexpr qint32 kVisible = FieldState::BuiltIn;
constexpr qint32 kHidden = FieldState::BuiltIn | FieldState::Hidden;
constexpr qint32 kPinned = FieldState::BuiltIn | FieldState::Pinned;
constexpr qint32 kWeighted = FieldState::BuiltIn | FieldState::WeightComment;

using namespace FieldType;

// The definition of one topic as DefineListColumns applies it: the fields first, then the
// templates if there are some.
struct ListTopic {
    qint32 topic;
    QList<ListColumn> columns;
    const char* shortTemplate = nullptr;  // display templates; none when null
    // Looked at only when shortTemplate is set, so a topic cannot have a full template alone.
    const char* fullTemplate = nullptr;   // also the annotation
};

// Built once, at the first call. It holds text ids and not the texts, so the field names are
// looked up each time AddColumns runs.
const QList<ListTopic>& ListTopics()
{
    // Shared by the variables of documents and of codes, so a change here alters both topics
    // alike.
    static const QList<ListColumn> variableList = {
        {0, 0, "ID", Integer, kVisible},       {1, 0, "Type", Integer, kPinned},
        {2, 5782, "", ShortText, kWeighted},   {3, 5783, "", ShortText, kVisible},
        {4, 5784, "", Boolean, kWeighted},     {5, 101001, "", ShortText, kVisible},
        {6, 102224, "", ShortText, kWeighted}, {7, 102225, "", Boolean, kWeighted},
        {8, 0, "VarType", Integer, kHidden}};
    // Field ids are set per topic and do not line up between topics: Type is field 1 in the other
    // lists but field 2 in DictionaryEntries, where field 1 is the category.
    static const QList<ListTopic> topics = {
        {ObjectKind::CoderComparison,
         {{0, 0, "ID", Integer, kHidden},
          {1, 0, "Type", Integer, kPinned},
          {2, 102169, "", Integer, kVisible, ObjectKind::Documents},
          {3, 102170, "", Integer, kVisible, ObjectKind::Codes},
          {4, 102171, "", Boolean, kVisible},
          {5, 102172, "", Boolean, kVisible},
          {6, 102173, "", Boolean, kVisible},
          {7, 0, "Coding1ID", Integer, kHidden},
          {8, 0, "Coding2ID", Integer, kHidden},
          {9, 57846, "", Integer, kVisible},
          {10, 57847, "", Integer, kVisible}}},
        {ObjectKind::CoderAgreement,
         {{0, 0, "ID", Integer, kHidden},
          {1, 0, "Type", Integer, kPinned},
          {2, 102175, "", Integer, kVisible, ObjectKind::Codes},
          {3, 102176, "", Integer, kVisible},
          {4, 102177, "", Integer, kVisible},
          {5, 102178, "", Integer, kVisible},
          {6, 102179, "", Real, kVisible}}},
        {ObjectKind::DocumentVariables, variableList},
        {ObjectKind::CodeVariables, variableList},
        {ObjectKind::MapLinks,
         {{0, 0, "ID", Integer, kHidden},
          {1, 0, "Type", Integer, kPinned},
          {2, 0, "LinkID1", Integer, kHidden},
          {3, 1042, " 1", Integer, kVisible, ObjectKind::Documents},
          {4, 57834, " 1", Integer, kVisible},
          {5, 57849, " 1", ShortText, kVisible},
          {6, 0, "Page1", Integer, kHidden},
          {7, 0, "PosX1_1", Integer, kHidden},
          {8, 0, "PosX2_1", Integer, kHidden},
          {9, 0, "IsText1", Boolean, kHidden},
          {10, 0, "LinkID2", Integer, kHidden},
          {11, 1042, " 2", Integer, kVisible, ObjectKind::Documents},
          {12, 57834, " 2", Integer, kVisible},
          {13, 57849, " 2", ShortText, kVisible},
          {14, 0, "Page2", Integer, kHidden},
          {15, 0, "PosX1_2", Integer, kHidden},
          {16, 0, "PosX2_2", Integer, kHidden},
          {17, 0, "IsText2", Boolean, kHidden}}},
        {ObjectKind::SearchHits,
         {{0, 0, "ID", Integer, kHidden},
          {1, 0, "Type", Integer, kPinned},
          {2, 1042, "", Integer, kVisible, ObjectKind::Documents},
          {3, 57732, "", ShortText, kVisible},
          {4, 57698, "", Integer, kHidden},
          {5, 57698, "", Integer, kHidden},
          {6, 102085, "", Integer, kVisible},
          {7, 57834, "", Integer, kVisible},
          {8, 5750, "", Integer, kVisible, ObjectKind::DictionaryCategories}}},
        {ObjectKind::DictionaryCategories,
         {{0, 0, "ID", Integer, kHidden},
          {1, 0, "Type", Integer, kPinned},
          {2, 5750, "", ShortText, kWeighted},
          {3, 5762, "", Integer, kVisible},
          {4, 101022, "", Integer, kVisible, ObjectKind::DictionaryCategories},
          {5, 0, "State", Integer, kHidden}},
         "$2",
         "$4;\\;$2"},
        {ObjectKind::DictionaryEntries,
         {{0, 0, "ID", Integer, kHidden},
          {1, 0, "Cat", Integer, kHidden, ObjectKind::DictionaryCategories},
          {2, 0, "Type", Integer, kPinned},
          {3, 5749, "", ShortText, kWeighted},
          {4, 5751, "", Boolean, kWeighted},
          {5, 5752, "", Boolean, kWeighted},
          {6, 5765, "", Boolean, kWeighted}},
         "$3",
         "$3"},
    };
    return topics;
}

// The fixed fields of the word table. PrepareWordTable adds the count columns behind them, with
// ids from kWordCountBase up, far above the 0 to 6 used here.
const QList<ListColumn>& WordTableColumns()
{
    static const QList<ListColumn> columns = {
        {0, 0, "ID", Integer, kHidden},      {1, 0, "Type", Integer, kPinned},
        {2, 5736, "", ShortText, kVisible},  {3, 5741, "", Integer, kVisible},
        {4, 5737, "", Integer, kVisible},    {5, 5738, "", Real, kVisible},
        {6, 0, "QntDicWordID", Integer, kHidden}};
    return columns;
}

// The fixed fields of the overview table. DefineOverviewTable puts the category columns behind
// them.
const QList<ListColumn>& OverviewColumns()
{
    static const QList<ListColumn> columns = {
        {0, 0, "ID", Integer, kHidden},
        {OverviewField::Type, 0, "Type", Integer, kPinned},
        {OverviewField::Group, 57718, "", Integer, kVisible, ObjectKind::DocumentGroups},
        {OverviewField::Document, 1042, "", Integer, kVisible, ObjectKind::Documents},
        {OverviewField::Segments, 5764, "", Integer, kVisible},
        {OverviewField::Code, 1040, "", Integer, kVisible, ObjectKind::Codes},
        {OverviewField::Result, 5761, "", Integer, kVisible}};
    return columns;
}

/// Fields of a dictionary category read here.
constexpr qint32 kCategoryType = 1;
// These two ids must match the DictionaryCategories entry in ListTopics, where field 1 is Type and
// field 2 the short text that its short template shows.
constexpr qint32 kCategoryName = 2;

/// Word-count columns of documents or document sets: 100000000 + the id.
constexpr qint32 kWordCountBase = 100000000;

// Sets the five members given here and leaves the rest of the descriptor at its defaults.
FieldDescriptor MakeField(qint32 id, const QString& name, qint32 type, qint32 state, qint32 parentTopic = 0)
{
    FieldDescriptor field;
    field.ID = id;
    field.Name = name;
    field.Type = type;
    field.State = state;
    field.ParentTopicID = parentTopic;
    return field;
}

// Only adds to the table: the callers reset it first, so that fields of an earlier definition are
// not met again.
void AddColumns(TopicTable& table, const QList<ListColumn>& columns)
{
    for (const ListColumn& column : columns) {
        const QString literal = QString::fromLatin1(column.name);
        // With textId 1042 and name " 1" the field is called by text 1042 followed by " 1"; the
        // same text with " 2" names the other side of a map link. With textId 0 the literal stands
        // alone, as in "ID".
        const QString name = column.textId ? LoadString(column.textId) + literal : literal;
        table.AddField(MakeField(column.id, name, column.type, column.state, column.parentTopic));
    }
}

}  // namespace

// Works in two passes over ListTopics. SearchHits shows why: its field 8 refers to
// DictionaryCategories, which stands later in the list. With reset and definition in one pass, the
// reset of DictionaryCategories would come after that reference was registered and drop it.
void CKorDoc::DefineListColumns()
{
    // All are reset before any is defined: a definition registers its
    // references with the tables it refers to, and a later reset of one of
    // those would forget them.
    for (const ListTopic& list : ListTopics()) {
        // A topic without a table is passed over in both passes; the others are still defined.
        if (TopicTable* table = d->m_db.GetTable(list.topic))
            table->Reset();
    }
    for (const ListTopic& list : ListTopics()) {
        TopicTable* table = d->m_db.GetTable(list.topic);
        if (!table)
            continue;
        AddColumns(*table, list.columns);
        // Only the two dictionary topics have templates. The full one is parsed twice, as template
        // 2 and as template 3, the annotation.
        if (list.shortTemplate) {
            table->ParseDisplayTemplate(QString::fromLatin1(list.shortTemplate), 1);
            table->ParseDisplayTemplate(QString::fromLatin1(list.fullTemplate), 2);
            table->ParseDisplayTemplate(QString::fromLatin1(list.fullTemplate), 3);
        }
    }
}

// Must run before AddWordRow or AddToWordRow writes counts, since the columns they write to are
// made here. The id of a column does not tell the kind: document 12 and set 12 would both be field
// 100000012, so one table serves one kind at a time.
void CKorDoc::PrepareWordTable(const QList<qint32>& ids, qint32 kind)
{
    TopicTable* table = d->m_db.GetTable(ObjectKind::WordFrequencies);
    if (!table)
        return;
    table->Reset();
    AddColumns(*table, WordTableColumns());
    // For other kinds the ids are ignored and the table keeps just its fixed fields, so rows
    // should then be written without counts per column.
    if (kind != ObjectKind::Documents && kind != ObjectKind::DocumentSets)
        return;
    // W words x D documents or sets: the counts are held sparsely.
    for (const qint32 id : ids)
        table->AddField(MakeField(kWordCountBase + id, d->m_db.FormatRowDisplay(kind, id, false), Integer,
                                  kVisible | TopicTable::kSparseState));
}

// Writes a finished row in one go, for callers that already know the totals. The first number of
// each pair in counts is a document or set id as given to PrepareWordTable, the second its count.
// False means that the row could not be added or committed.
bool CKorDoc::AddWordRow(const QString& word, qint32 count, double percentage,
                        const QList<std::pair<qint32, qint32>>& counts)
{
    RowBuffer row;
    if (!d->m_db.AddRow(ObjectKind::WordFrequencies, row, -1))
        return false;
    rowfields::SetInt(row, WordTableField::Mark, 0);
    rowfields::SetText(row, WordTableField::Word, word);
    // QString counts UTF-16 units, so a character outside the basic plane adds two to the length.
    rowfields::SetInt(row, WordTableField::Length, qint32(word.size()));
    rowfields::SetInt(row, WordTableField::Frequency, count);
    rowfields::SetReal(row, WordTableField::Percentage, percentage);
    rowfields::SetInt(row, WordTableField::Entry, 0);
    for (const auto& [id, inColumn] : counts)
        rowfields::SetInt(row, kWordCountBase + id, inColumn);
    return row.Commit(RowBuffer::WithUserVariables);
}

// Builds a row up over several calls. Key 0 starts a new row, and the returned key is passed in to
// add to it; 0 comes back on failure. If a row has frequency 3, a call with column 12 and count 2
// makes it 5 and raises field 100000012 by 2.
qint32 CKorDoc::AddToWordRow(qint32 key, const QString& word, qint32 entry, qint32 column, qint32 count)
{
    RowBuffer row;
    if (key ? !d->m_db.ReadRow(ObjectKind::WordFrequencies, key, row, false)
            : !d->m_db.AddRow(ObjectKind::WordFrequencies, row, -1))
        return 0;
    // Word, length and entry are written only when the row is new; for an existing key the word
    // and entry arguments are ignored. Percentage is not set here at all: SetWordPercentage does
    // that.
    if (!key) {
        rowfields::SetInt(row, WordTableField::Mark, 0);
        rowfields::SetText(row, WordTableField::Word, word);
        rowfields::SetInt(row, WordTableField::Length, qint32(word.size()));
        rowfields::SetInt(row, WordTableField::Entry, entry);
    }
    // The total grows by count whether or not a column is named.
    rowfields::SetInt(row, WordTableField::Frequency, rowfields::IntOf(row, WordTableField::Frequency) + count);
    // Column 0 means that the count belongs to no single document or set, so only the total
    // changes.
    if (column != 0)
        rowfields::SetInt(row, kWordCountBase + column, rowfields::IntOf(row, kWordCountBase + column) + count);
    // A commit lets go of the row, key included.
    const qint32 written = row.GetKey();
    return row.Commit(RowBuffer::WithUserVariables) ? written : 0;
}

// Completes rows made by AddToWordRow, whose share can be worked out only when the counting is
// over. A key that cannot be read is passed over without notice.
void CKorDoc::SetWordPercentage(qint32 key, double percentage)
{
    RowBuffer row;
    if (!d->m_db.ReadRow(ObjectKind::WordFrequencies, key, row, false))
        return;
    rowfields::SetReal(row, WordTableField::Percentage, percentage);
    static_cast<void>(row.Commit(RowBuffer::WithUserVariables));  // memory only, of a row just read
}

// Adds one integer column per dictionary category of type 0, with the category's key as field id
// and no base added. The columns mirror the categories at the time of the call, so it has to run
// again after categories are added, renamed or deleted. False comes back only when there is no
// table.
bool CKorDoc::DefineOverviewTable()
{
    TopicTable* table = d->m_db.CreateTable(ObjectKind::OverviewTable);
    if (!table)
        return false;
    table->Reset();
    AddColumns(*table, OverviewColumns());
    QList<qint32> categories;
    d->m_db.GetAllKeys(ObjectKind::DictionaryCategories, categories);
    // Fixes the column order by key, whatever order GetAllKeys gives. Keys 9, 4 and 7, with 7 of a
    // type other than 0, give the columns 4 and 9.
    std::sort(categories.begin(), categories.end());
    for (const qint32 category : std::as_const(categories)) {
        if (d->m_db.GetIntValue(ObjectKind::DictionaryCategories, category, kCategoryType) != 0)
            continue;
        RowBuffer row;
        FieldValue name;
        // A category whose row or name cannot be read gets no column; the others still do, and the
        // result stays true.
        if (d->m_db.ReadRow(ObjectKind::DictionaryCategories, category, row, false)
            && row.GetFieldValue(kCategoryName, name))
            table->AddField(MakeField(category, name.GetText(), Integer, kVisible));
    }
    return true;
}
