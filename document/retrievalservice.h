#pragma once

#include "foundation/segmentarray.h"
#include "foundation/segmentrecord.h"
#include "foundation/sparsecells.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CKorDoc;
class OptionsRecord;

/// What a retrieval run does with its rows.
enum class RetrievalRun : qint32 {
    Announce = 0,   ///< stores and announces them and sets the counters
    CountOnly = 1,  ///< only counts them; changes nothing at all
};

/// How the relations between codes are counted.
enum class CodeRelationOption {
    None = 0x0,
    /// Only the codings in activated documents.
    ActivatedOnly = 0x1,
    /// Pairs of codings that lie within the distance in paragraphs, rather
    /// than pairs that overlap.
    Proximity = 0x2,
};
Q_DECLARE_FLAGS(CodeRelationOptions, CodeRelationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(CodeRelationOptions)

/// How a document's coded stretches are collected and, for its portrait,
/// sliced.
enum class CodedStretchOption {
    None = 0x0,
    /// Without the white stretch over the whole text beneath the codings.
    CodedOnly = 0x1,
    /// Only the codings of activated codes.
    ActivatedCodesOnly = 0x2,
    /// The portrait mixes the colours of a slice by their share, rather
    /// than showing the last coding that touches it.
    Blend = 0x4,
};
Q_DECLARE_FLAGS(CodedStretchOptions, CodedStretchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(CodedStretchOptions)

/// One code of a chart or matrix axis: the code and the number of coding
/// pairs the last computation found for it.
struct CodeRelationEntry {
    qint32 code = 0;
    qint32 counter = 0;
};

/// One code of the document's co-occurrence list: the code and its count.
struct CoOccurrence {
    qint32 code = 0;
    qint32 count = 0;
};

/// A column of the typology table: a condition on a document variable in
/// the form logical activation keeps it, and the documents that meet it.
struct TypologyColumn {
    qint32 fieldId = 0;
    QString fieldName;
    qint32 link = 0;       ///< 0 OR, 1 AND; not read here
    qint32 comparison = 0; ///< 0 "=", 1 "<>", 2 "<", 3 ">"; others match nothing
    QString value;
    qint32 documents = 0;  ///< out: documents meeting the condition
};

/// A row of the typology table: a document variable, read as a number or
/// against one category value, with its accumulators.
struct TypologyRow {
    qint32 fieldId = 0;
    bool numeric = false;
    QString category;      ///< the counted value of a categorial row
    QString missingValue;  ///< the variable's missing marker; empty for none
    qint32 count = 0;
    double sum = 0;
    double mean = 0;
    double deviation = 0;
};

/// @short What the project document asks of the retrieval engine.
///
/// The engine lives above the document (retrieval/), so the document
/// declares the calls it needs and the engine registers itself through
/// CKorDoc::SetRetrievalService at start-up; tests register a recording
/// fake. Callers reach it through CKorDoc::GetRetrieval; without a
/// registered engine that is one that runs no retrieval at all and leaves
/// every output empty. UI thread only, like the document. Positions are rich-edit positions
/// (UTF-16 units); PDF rows count characters of their page.
class IRetrievalService {
public:
    virtual ~IRetrievalService() = default;

    /// Rebuilds the retrieved segments of the document's activated
    /// documents and codes under the settings' retrieval function and
    /// announces them to the panes; the number of result rows. A CountOnly
    /// run changes nothing at all (no row, no counter, no broadcast).
    virtual qint32 RunRetrieval(CKorDoc& doc, const OptionsRecord& settings, RetrievalRun run) = 0;
    /// Sorts rows stably: key 1 by document, 2 by code, 3 by weight; key 0
    /// takes the settings' sort order (nothing without settings); other
    /// keys leave the rows as they are.
    virtual void SortRetrievedSegments(const OptionsRecord* settings, CSegmentArray& rows, qint32 key) = 0;
    /// Keeps the first of rows with equal document, page, code, start and
    /// end, order kept.
    virtual void RemoveDuplicateRows(CSegmentArray& rows) = 0;
    /// The RTF of each row's range, cut from its document (each document
    /// read once); empty for rows of pictures and of missing documents.
    virtual void GetSegmentTexts(CKorDoc& doc, const CSegmentArray& rows, QList<QByteArray>& texts) = 0;

    /// For each entry: the pairs of codings of code and of the entry's code
    /// that overlap (or, with Proximity, lie within distance paragraphs),
    /// in counts, and the documents holding them, in documents (both
    /// replaced). Counters start from 0.
    virtual void ComputeCodeRelations(CKorDoc& doc, qint32 code, QList<CodeRelationEntry>& entries,
                                      QList<qint32>& counts, QList<qint32>& documents, CodeRelationOptions options,
                                      qint32 distance) = 0;
    /// Refills the document's co-occurrence list (CKorDoc::GetCoOccurrences)
    /// with the overlap counts of code against entries, sorted by counter
    /// (descending, stable): at most ten codes with a counter of 1 or more.
    virtual void CountCodingsForChart(CKorDoc& doc, qint32 code, QList<CodeRelationEntry>& entries) = 0;
    /// The same sort; appends the codes of all entries with a counter.
    virtual void CountCodingsForNode(CKorDoc& doc, qint32 code, QList<CodeRelationEntry>& entries,
                                     QList<qint32>& ids) = 0;
    /// The relations of every row code against every column code: counts
    /// and documents, reset to the columns, as rows x columns cells, only
    /// those not 0 kept.
    virtual void ComputeCodeRelationsMatrix(CKorDoc& doc, QList<CodeRelationEntry>& columns,
                                            QList<CodeRelationEntry>& rows, SparseCells& counts,
                                            SparseCells& documents, CodeRelationOptions options,
                                            qint32 distance) = 0;
    /// Cells of columns x rows (cell = column + row x columns), replaced.
    virtual void FormatTypologyCells(CKorDoc& doc, QList<TypologyColumn>& columns, QList<TypologyRow>& rows,
                                     QStringList& cells, bool skipMissing) = 0;
    /// The document's text codings as items (coding, start, end, weight as
    /// priority, colour; emptied first), after a white one over the whole
    /// text unless CodedOnly; false when its codings cannot be listed. Blend
    /// does not count here.
    virtual bool CollectCodedStretches(CKorDoc& doc, qint32 document, qint32 length, CodedStretchOptions options,
                                       SegmentRecordArray& items, const QStringList& pageTexts,
                                       qint32 columnCount) = 0;
};

/// The portrait's slices of a document: its coded stretches (with the
/// white background unless CodedOnly), merged, cut into `slices` colours
/// and codings. False when `slices` is 0 or the stretches could not be
/// read.
bool ComputeCodeDistribution(CKorDoc& doc, qint32 document, qint32 length, qint32 slices,
                             CodedStretchOptions options, QList<quint32>& colours, QList<quint32>& codings,
                             const QStringList& pageTexts, qint32 columnCount);
