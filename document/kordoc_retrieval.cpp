// The document's side of retrieval: thin calls into the registered service,
// and the memory-only topic that holds result segments of combined codings.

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
constexpr qint32 kWeightField = 9;
constexpr qint32 kPosX1Field = 16;
constexpr qint32 kPosX2Field = 17;
constexpr qint32 kPageField = 18;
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

bool SetInt(RowBuffer& row, qint32 fieldId, qint32 value)
{
    FieldValue field;
    return row.GetFieldValue(fieldId, field) && field.SetInt(value);
}

}  // namespace

void CKorDoc::SortRetrievedSegments(const OptionsRecord* settings, CSegmentArray& rows, qint32 key)
{
    if (d->m_retrieval)
        d->m_retrieval->SortRetrievedSegments(settings, rows, key);
}

void CKorDoc::RemoveDuplicateRows(CSegmentArray& rows)
{
    if (d->m_retrieval)
        d->m_retrieval->RemoveDuplicateRows(rows);
}

bool CKorDoc::AddSegmentCoding(CSegmentRow& row, const QByteArray& text, qint32 firstParagraph,
                               qint32 lastParagraph)
{
    TopicTable* table = SegmentTable(d->m_db);
    RowBuffer buffer;
    if (!table || !table->AddRow(buffer, -1))
        return false;
    const qint32 key = buffer.GetKey();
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
        table->RemoveRow(key);
        return false;
    }
    d->m_segmentTexts.insert(key, text);
    row.coding = key;
    return true;
}

void CKorDoc::ClearSegmentCodings()
{
    if (TopicTable* table = d->m_db.GetTable(ObjectKind::RetrievedSegments))
        table->ClearRows();
    d->m_segmentTexts.clear();
}

bool CKorDoc::ReadSegmentText(qint32 segment, QByteArray& text) const
{
    const auto found = d->m_segmentTexts.constFind(segment);
    if (!d->m_db.HasRow(ObjectKind::RetrievedSegments, segment) || found == d->m_segmentTexts.cend())
        return false;
    text = *found;
    return true;
}

void CKorDoc::ComputeCodeRelations(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& counts,
                                   QList<qint32>& documents, CodeRelationOptions options, qint32 distance)
{
    counts.clear();
    documents.clear();
    if (d->m_retrieval)
        d->m_retrieval->ComputeCodeRelations(*this, code, entries, counts, documents, options, distance);
}

void CKorDoc::CountCodingsForChart(qint32 code, QList<CodeRelationEntry>& entries)
{
    d->m_coOccurrences.clear();
    if (d->m_retrieval)
        d->m_coOccurrences = d->m_retrieval->CountCodingsForChart(*this, code, entries);
}

void CKorDoc::CountCodingsForNode(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& ids)
{
    if (d->m_retrieval)
        d->m_retrieval->CountCodingsForNode(*this, code, entries, ids);
}

void CKorDoc::ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                         QList<qint32>& counts, QList<qint32>& documents, CodeRelationOptions options,
                                         qint32 distance)
{
    SparseCells sparseCounts, sparseDocuments;
    ComputeCodeRelationsMatrix(columns, rows, sparseCounts, sparseDocuments, options, distance);
    counts = sparseCounts.ToDense();
    documents = sparseDocuments.ToDense();
}

void CKorDoc::ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                         SparseCells& counts, SparseCells& documents, CodeRelationOptions options,
                                         qint32 distance)
{
    counts.Reset(qint32(columns.size()));
    documents.Reset(qint32(columns.size()));
    if (d->m_retrieval)
        d->m_retrieval->ComputeCodeRelationsMatrix(*this, columns, rows, counts, documents, options, distance);
}

void CKorDoc::FormatTypologyCells(QList<TypologyColumn>& columns, QList<TypologyRow>& rows, QStringList& cells,
                                  bool skipMissing)
{
    cells.clear();
    if (d->m_retrieval)
        d->m_retrieval->FormatTypologyCells(*this, columns, rows, cells, skipMissing);
}

bool CKorDoc::CollectCodedStretches(qint32 document, qint32 length, CodedStretchOptions options,
                                    SegmentRecordArray& items, const QStringList& pageTexts, qint32 columnCount)
{
    items.RemoveAll();
    return d->m_retrieval &&
           d->m_retrieval->CollectCodedStretches(*this, document, length, options, items, pageTexts, columnCount);
}

bool CKorDoc::ComputeCodeDistribution(qint32 document, qint32 length, qint32 slices, CodedStretchOptions options,
                                      QList<quint32>& colours, QList<quint32>& codings, const QStringList& pageTexts,
                                      qint32 columnCount)
{
    colours.clear();
    codings.clear();
    if (slices <= 0)
        return false;
    SegmentRecordArray records;
    if (!CollectCodedStretches(document, length, options, records, pageTexts, columnCount))
        return false;
    const bool codedOnly = options.testFlag(CodedStretchOption::CodedOnly);
    const bool blend = options.testFlag(CodedStretchOption::Blend);
    MergeSegmentRecords(codedOnly, blend, records);
    return SliceCodeDistribution(records, slices, codedOnly, blend, colours, codings);
}
