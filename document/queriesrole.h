#pragma once

#include "document/codingrecord.h"
#include "document/lexicalservice.h"
#include "foundation/colorhelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

struct FieldDescriptor;

/// @short Queries over the project: variable lists, counts, colours and
/// sort orders of codings, coder agreement and the colour grids.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class QueriesRole {
public:
    // ---- Variable lists and project queries -------------------------------

    /// Refills the codes' (or documents') variable list from the fields.
    [[nodiscard]] virtual bool BuildVariableList(bool codes) = 0;
    /// The list row of a new user field.
    [[nodiscard]] virtual bool AddVariableListRow(qint32 list, const FieldDescriptor& field) = 0;
    /// The documents' variable made from code frequencies with the name
    /// (case ignored), added when there is none; 0 when adding failed.
    virtual qint32 GetCodeVariableField(const QString& name) = 0;
    /// Stores a code's long name; the code's own name deletes the alias.
    /// False when the project refused the write.
    [[nodiscard]] virtual bool SetCodeAlias(qint32 code, const QString& alias) = 0;
    /// A coding counts as activated when its document is and its code is
    /// (or lies under an activated code with subcodes included, or is the
    /// code the retrieval function names).
    virtual bool IsCodingActivated(qint32 coding) const = 0;
    virtual qint32 CountActivatedRelated(qint32 topic, qint32 parentTopic, qint32 parentKey) const = 0;
    /// True when ancestor lies above code in the code tree.
    virtual bool IsCodeDescendant(qint32 ancestor, qint32 code) const = 0;
    virtual bool IsCategoryDescendant(qint32 ancestor, qint32 category) const = 0;
    /// depth for a code without subcodes, else the least such depth below.
    virtual qint32 GetMinLeafDepth(qint32 code, qint32 depth) const = 0;
    /// Names of all codes, trimmed and lower-cased, each once.
    virtual void ListCodeNames(QStringList& names) const = 0;
    /// Authors of all codings, trimmed, each once (case ignored).
    virtual void ListCodingAuthors(QStringList& authors) const = 0;
    virtual qint32 GetSetMemberDocument(qint32 member) const = 0;
    /// DocType; -1 for a missing document.
    virtual qint32 GetDocumentType(qint32 document) const = 0;
    /// The project file's folder with a trailing "/"; empty without one.
    virtual QString GetProjectFolder() const = 0;
    /// Inserts the project's counts at the start of the control.
    [[nodiscard]] virtual bool WriteProjectStatistics(CRichEditCtrlEx& edit) = 0;
    /// The full names of the activated codes as UTF-16 lines; false (with a
    /// message) when the file cannot be written, which then stays as it was.
    [[nodiscard]] virtual bool ExportActivatedCodeNames(const QString& path) = 0;
    /// A preview of the segment and the paragraph of its start (rich text);
    /// 1 and no text for other kinds; 0 for a missing document.
    virtual qint32 GetSegmentPreview(qint32 document, qint32 start, qint32 end, QString& text) = 0;

    // ---- Coding records, colours and sort orders ---------------------------

    /// Codings of the document with the code or any of its subcodes;
    /// codings of code 0 never count.
    virtual qint32 CountDocumentCodingsInSubtree(qint32 document, qint32 code) const = 0;

    /// Every coding of the default weight (option) gets the new weight
    /// (0 to 100) and is announced; true when a coding changed.
    virtual bool ReplaceCodingWeight(qint32 newWeight) = 0;
    /// Paragraphs, area and coverage of the document's text codings from
    /// the control that holds its text; only changed codings are written.
    [[nodiscard]] virtual bool RecomputeDocumentCodings(qint32 document, const CRichEditCtrlEx& edit) = 0;
    /// For the text codings of every rich-text document of the project's
    /// own: paragraphs, preview, the segment's RTF, area and coverage, each
    /// document's text laid out once.
    [[nodiscard]] virtual bool RebuildAllCodings() = 0;
    /// Codings and memos of every document and codings of every code
    /// counted again (code-0 rows never), changes announced, then the
    /// frequencies recounted.
    [[nodiscard]] virtual bool RecountCodings() = 0;
    /// The distinct documents of the codings and the distinct groups of
    /// those documents (the top level not counted); absent codings skipped.
    virtual void CountCodingSources(const QList<qint32>& codings, qint32& documents, qint32& groups) const = 0;
    /// The picture of an area coding of a picture or PDF document, saved or
    /// copied as the image routines do; false for other kinds or no content.
    [[nodiscard]] virtual bool SaveCodingImage(const CodingRecord& coding, int& maxHeight, int& maxWidth, bool save) = 0;

    // ---- Coder agreement by segments -----------------------------------------

    /// Compares the codings of the listed codes in two documents coded by
    /// two coders: each coding looks for the first coding of the other
    /// document with its code and page whose overlap over union reaches
    /// minimumOverlap percent (text codings by their ranges, area codings by
    /// their rectangles). The comparison table (topic 29) gets a row per
    /// coding, the agreement table (topic 30) a row per listed code and a
    /// total row (code 0); both are emptied first. False for one document
    /// compared with itself or an absent document.
    [[nodiscard]] virtual bool CompareCoderSegments(qint32 first, qint32 second, const QList<qint32>& codes, qint32 minimumOverlap) = 0;

    // ---- Colour grids and the overview table ---------------------------------

    /// codes x paragraphs cells (row by row per code), each the colour
    /// (COLORREF) of the first coding of the document, in store order, of
    /// that code whose paragraphs (from 1) hold the cell's paragraph; 0 for
    /// none. topOnly: only top-level codes, each taking its subcodes'
    /// codings.
    virtual void BuildParagraphCodeColors(qint32 document, qint32 paragraphs, QList<qint32> codes, QList<COLORREF>& grid,
                                  bool topOnly) const = 0;
    /// documents x paragraphs cells (row by row per document): 0 for a
    /// paragraph without codings, else the index in colors where the run of
    /// its codings' colours starts; every run ends with a 0 entry and
    /// colors[0] is 0. activatedOnly skips codings of codes not activated.
    virtual void BuildCodelineColors(qint32 paragraphs, const QList<qint32>& documents, QList<qint32>& grid,
                             QList<COLORREF>& colors, bool activatedOnly) const = 0;
    /// Each count column of the overview table becomes the integer document
    /// variable of its name (made when missing), each document's value the
    /// sum of its rows. A variable of that name of another type is left
    /// alone and makes the result false, as does a column whose values the
    /// project refused (each column whole or not at all); `skipped` gets
    /// the names of the columns not transferred.
    [[nodiscard]] virtual bool TransferTableVariables(QStringList* skipped = nullptr) = 0;

protected:
    ~QueriesRole() = default;
};
