// The document's side of retrieval: the registered service, the memory-only
// topic that holds result segments of combined codings, and the portrait of
// a document's codings.

#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "foundation/codedistribution.h"

#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

namespace {

/// Fields of the result topic; the ids are those of the codings, so readers
/// of a coding read a result segment alike.
struct SegmentField {
    qint32 id;
    const char* name;
};
// AddSegmentCoding writes these columns by the same constants, so the field list below and the
// writes must keep using one set of ids.
constexpr qint32 kWeightField = 9;
constexpr qint32 kPosX1Field = 16;
constexpr qint32 kPosX2Field = 17;
constexpr qint32 kPageField = 18;
// AddSegmentCoding fills every field here except the first, "ID"; the key comes from the row that
// AddRow makes.
constexpr SegmentField kSegmentFields[] = {
    {0, "ID"},
    {CodingField::Document, "TextID"},
    {CodingField::Code, "WordID"},
    {CodingField::StartChar, "StartChar"},
    {CodingField::FinishChar, "FinishChar"},
    {CodingField::StartPara, "StartPara"},
    {CodingField::FinishPara, "FinishPara"},
    {kWeightField, "Weight"},
    {kPosX1Field, "PosX1"},
    {kPosX2Field, "PosX2"},
    {kPageField, "Page"},
    {CodingField::IsText, "IsText"},
};

/// The result topic with its fields; made on first use and defined again
/// after the tables were reset.
TopicTable* SegmentTable(TopicDatabase& db)
{
    TopicTable* table = db.CreateTable(ObjectKind::RetrievedSegments);
    // This runs for each added segment, so fields are defined only while the table has none; a
    // second call returns the table as it stands.
    if (table && table->Fields().Count() == 0) {
        for (const SegmentField& field : kSegmentFields) {
            FieldDescriptor descriptor;
            descriptor.ID = field.id;
            descriptor.Name = QString::fromLatin1(field.name);
            descriptor.Source = descriptor.Name;
            descriptor.Type = field.id == CodingField::IsText ? FieldType::Boolean : FieldType::Integer;
            descriptor.State = FieldState::BuiltIn;
            table->AddField(descriptor);
        }
    }
    return table;
}

/// The retrieval of a document without a registered engine: it retrieves
/// and counts nothing and leaves its outputs empty.
class NoRetrieval final : public IRetrievalService {
public:
    qint32 RunRetrieval(CKorDoc&, const OptionsRecord&, RetrievalRun) override { return 0; }
    void SortRetrievedSegments(const OptionsRecord*, CSegmentArray&, qint32) override {}
    void RemoveDuplicateRows(CSegmentArray&) override {}
    // Nothing is appended, so a caller must cope with a missing entry: HandleGetRecord reads
    // texts.value(0), which yields an empty array for an empty list.
    void GetSegmentTexts(CKorDoc&, const CSegmentArray&, QList<QByteArray>&) override {}
    void ComputeCodeRelations(CKorDoc&, qint32, QList<CodeRelationEntry>&, QList<qint32>& counts,
                              QList<qint32>& documents, CodeRelationOptions, qint32) override
    {
        counts.clear();
        documents.clear();
    }
    void CountCodingsForChart(CKorDoc& doc, qint32, QList<CodeRelationEntry>&) override
    {
        // The counts are read from the document's own co-occurrence store, not from a parameter,
        // so it is emptied here to keep earlier results from showing.
        doc.GetCoOccurrences().clear();
    }
    void CountCodingsForNode(CKorDoc&, qint32, QList<CodeRelationEntry>&, QList<qint32>&) override {}
    void ComputeCodeRelationsMatrix(CKorDoc&, QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>&,
                                    SparseCells& counts, SparseCells& documents, CodeRelationOptions,
                                    qint32) override
    {
        // Both cell sets are reset to the caller's column count, for example 5 for five columns,
        // while the column list itself stays untouched.
        counts.Reset(qint32(columns.size()));
        documents.Reset(qint32(columns.size()));
    }
    void FormatTypologyCells(CKorDoc&, QList<TypologyColumn>&, QList<TypologyRow>&, QStringList& cells,
                             bool) override
    {
        cells.clear();
    }
    bool CollectCodedStretches(CKorDoc&, qint32, qint32, CodedStretchOptions, SegmentRecordArray& items,
                               const QStringList&, qint32) override
    {
        items.RemoveAll();
        // False makes ComputeCodeDistribution stop before merging, with its colour and coding
        // lists already cleared.
        return false;
    }
};

// Returns false if the row does not yield the field or the field refuses the value, so calls can
// be chained with && and stop at the first failure.
bool SetInt(RowBuffer& row, qint32 fieldId, qint32 value)
{
    FieldValue field;
    return row.GetFieldValue(fieldId, field) && field.SetInt(value);
}

}  // namespace

IRetrievalService& CKorDoc::GetRetrieval()
{
    static NoRetrieval none;
    return d->m_retrieval ? *d->m_retrieval : none;
}

bool CKorDoc::AddSegmentCoding(CSegmentRow& row, const QByteArray& text, qint32 firstParagraph,
                               qint32 lastParagraph)
{
    TopicTable* table = SegmentTable(d->m_db);
    RowBuffer buffer;
    if (!table || !table->AddRow(buffer, -1))
        return false;
    const qint32 key = buffer.GetKey();
    // IsText is set to 1 for every segment, which keeps HandleGetRecord from trying to make a
    // picture of it.
    const bool filled = SetInt(buffer, CodingField::Document, row.document) &&
                        SetInt(buffer, CodingField::Code, row.code) &&
                        SetInt(buffer, CodingField::StartChar, row.start) &&
                        SetInt(buffer, CodingField::FinishChar, row.end) &&
                        SetInt(buffer, CodingField::StartPara, firstParagraph) &&
                        SetInt(buffer, CodingField::FinishPara, lastParagraph) &&
                        SetInt(buffer, kWeightField, row.weight) && SetInt(buffer, kPosX1Field, row.areaLeft) &&
                        SetInt(buffer, kPosX2Field, row.areaRight) && SetInt(buffer, kPageField, row.page) &&
                        SetInt(buffer, CodingField::IsText, 1);
    // The table has no listener: a commit only writes the row into memory.
    if (!filled || !buffer.Commit(RowBuffer::WithUserVariables)) {
        // AddRow has already put the row into the table, so a failed fill or commit must take it
        // out again, or a partly filled segment would stay behind.
        table->RemoveRow(key);
        return false;
    }
    // The text follows only after the commit, so a failed segment leaves no text without a row.
    d->m_segmentTexts.insert(key, text);
    row.coding = key;
    return true;
}

// Rows and texts share their keys and must go together. The table may not exist yet, but the texts
// are cleared either way.
void CKorDoc::ClearSegmentCodings()
{
    if (TopicTable* table = d->m_db.GetTable(ObjectKind::RetrievedSegments))
        table->ClearRows();
    d->m_segmentTexts.clear();
}

// Needs both the row and its text; if either is missing it returns false and leaves the caller's
// text as it was.
bool CKorDoc::ReadSegmentText(qint32 segment, QByteArray& text) const
{
    const auto found = d->m_segmentTexts.constFind(segment);
    if (!d->m_db.HasRow(ObjectKind::RetrievedSegments, segment) || found == d->m_segmentTexts.cend())
        return false;
    text = *found;
    return true;
}

// Collects the coded stretches of a document through the retrieval service, merges them in place
// and cuts them into slices. The outputs are cleared first, so an early return never leaves values
// of a previous call.
bool ComputeCodeDistribution(CKorDoc& doc, qint32 document, qint32 length, qint32 slices, CodedStretchOptions options,
                             QList<quint32>& colours, QList<quint32>& codings, const QStringList& pageTexts,
                             qint32 columnCount)
{
    colours.clear();
    codings.clear();
    if (slices <= 0)
        return false;
    SegmentRecordArray records;
    if (!doc.GetRetrieval().CollectCodedStretches(doc, document, length, options, records, pageTexts, columnCount))
        return false;
    const bool codedOnly = options.testFlag(CodedStretchOption::CodedOnly);
    const bool blend = options.testFlag(CodedStretchOption::Blend);
    // Merging must come before slicing, since SliceCodeDistribution reads the merged records; both
    // steps get the same two flags.
    MergeSegmentRecords(codedOnly, blend, records);
    return SliceCodeDistribution(records, slices, codedOnly, blend, colours, codings);
}
