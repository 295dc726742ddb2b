#pragma once

#include "document/codingrecord.h"
#include "document/lexicalservice.h"
#include "document/projectmergeservice.h"
#include "document/exportservice.h"
#include "document/retrievalservice.h"
#include "document/teamexchangeservice.h"
#include "document/wordcounter.h"
#include "store/rowbuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

/// @short The thin calls into the services the shell registers: table
/// exports, merging, teamwork exchange, retrieval and lexical search.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class ServicesRole {
public:
    // ---- Table exports ------------------------------------------------------------
    // Thin calls into the registered export service (exportservice.h);
    // without one nothing is written and false is returned.

    virtual void SetExportService(IExportService* service) = 0;
    /// One sheet of objects of a topic; an empty path writes into the
    /// documents folder under the topic's title. With a book the sheet goes
    /// into it and nothing is saved. `path` becomes the name written.
    [[nodiscard]] virtual bool ExportRetrievedSegments(qint32 topic, const QList<qint32>& ids, QString& path, bool openAfter,
                                               CWorkbook* book = nullptr) = 0;
    /// A table of texts as an HTML page; cells[r × columns + c], "~" a line
    /// break. An empty path writes into the working folder.
    [[nodiscard]] virtual bool ExportHtmlTable(const QStringList& columns, const QStringList& rows, const QStringList& cells,
                         const QString& path = QString()) = 0;
    [[nodiscard]] virtual bool ExportCodingsHtml(const QList<qint32>& codings, const QString& path) = 0;
    /// The variables of the documents (with CodeVariables of the codes) as
    /// tab text; keys: those rows only. Of the options Unicode counts too.
    [[nodiscard]] virtual bool WriteTabTextFile(const QString& path, const QList<qint32>* keys,
                                                TableExportOptions options) = 0;
    [[nodiscard]] virtual bool ExportDocumentFolders(const QString& base) = 0;
    /// The hits as RTF in output mode 0 (counts), 1 (list) or 2 (ranges);
    /// the counts follow modes 1 and 2 when asked.
    [[nodiscard]] virtual bool ExportSearchHitsText(const QString& path, const QList<qint32>& hits, int mode, bool withCounts) = 0;
    /// Fills the link overview (topic 21) from the links of one document,
    /// or of all with 0, after emptying it (unless `append`).
    virtual void BuildLinkTable(qint32 document, bool append = false) = 0;
    /// The code matrix: documents × codes, as a workbook or tab text.
    /// ActivatedOnly, Workbook and Unicode (for tab text) count.
    [[nodiscard]] virtual bool ExportTableExcel(const QString& path, TableExportOptions options) = 0;
    /// A document's content as its file holds it: the stored bytes, or for
    /// a document kept outside the project ("EXTERN:") the resolved file's
    /// bytes. False when there is none (`error` empty) or the file cannot
    /// be read (the reason in `error`).
    [[nodiscard]] virtual bool GetDocumentContentBytes(qint32 document, QByteArray& bytes, QString* error = nullptr) = 0;
    /// The plain text of a coding (topic 10) or memo (11). A picture or PDF
    /// coding with pictures allowed gives its area as JPEG bytes in
    /// `picture` and its size, the text empty. `edit` (made when null)
    /// reads the rich text; many calls should share one.
    [[nodiscard]] virtual bool GetObjectPlainText(qint32 topic, qint32 id, QString& text, bool picturesAllowed, QByteArray* picture = nullptr,
                                          int* width = nullptr, int* height = nullptr, CRichEditCtrlEx* edit = nullptr) = 0;

    // ---- Merging another project ----------------------------------------------
    // Thin calls into the registered merge service (projectmergeservice.h);
    // without one nothing is merged.

    /// The merge; not owned, null merges nothing.
    virtual void SetMergeService(IProjectMergeService* service) = 0;
    virtual IProjectMergeService* GetMergeService() const = 0;
    /// The project at path opened and read as a merge source; null, with a
    /// message, without a service, for the open project itself and for
    /// whatever the service refuses. Neither file is written.
    [[nodiscard]] virtual std::unique_ptr<MergeSource> OpenMergeSource(const QString& path) = 0;
    /// Adds the whole source to the open project, all or nothing; with
    /// replaceCodeMemos the memos of merged codes replace those of codes
    /// the project has already. Windows hear nothing while it runs and are
    /// reset once it is committed; a failure (with a message) leaves memory,
    /// file and windows as they were.
    [[nodiscard]] virtual bool MergeProject(MergeSource& source, bool replaceCodeMemos) = 0;
    /// False when a link of the document in store (default the project's)
    /// has this page, start, finish, x1 and x2; true otherwise.
    virtual bool IsNewDocumentLink(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                           const TopicDatabase* store = nullptr) const = 0;
    /// False when a memo of the document in store has this page, position
    /// and title; true otherwise.
    virtual bool IsNewDocumentMemo(qint32 document, qint32 page, qint32 position, const QString& title,
                           const TopicDatabase* store = nullptr) const = 0;
    /// Converts a legacy Jet file into a new project file at target (which
    /// must not exist), leaving the legacy file alone; false with a message.
    [[nodiscard]] virtual bool ConvertLegacyFileTo(const QString& path, const QString& target) = 0;

    // ---- Teamwork exchange ----------------------------------------------------
    // The imports run the registered exchange service (teamexchangeservice.h)
    // in the document's transaction; the exports, which do not change the
    // project, are the caller's to run on the service itself. Without one
    // nothing is exchanged. A failure or refusal is shown and leaves project
    // and exchange file as they were.

    /// The exchange; not owned, null exchanges nothing.
    virtual void SetExchangeService(ITeamExchangeService* service) = 0;
    virtual ITeamExchangeService* GetExchangeService() const = 0;
    /// Windows hear nothing until the import is committed, then are reset.
    [[nodiscard]] virtual bool ImportCodeSystemFromExchange(const QString& path) = 0;
    [[nodiscard]] virtual bool ImportExchangeFile(const QString& path, qint32 scope, qint32 id, IExchangeImportHost& host,
                                          ExchangeChoices& choices) = 0;

    // ---- Retrieval and code relations ------------------------------------
    // Thin calls into the registered retrieval service; without one they
    // leave their outputs empty. The result segments of combined codings
    // live in the memory-only topic ObjectKind::RetrievedSegments, never in
    // the project file.

    virtual void SortRetrievedSegments(const OptionsRecord* settings, CSegmentArray& rows, qint32 key) = 0;
    virtual void RemoveDuplicateRows(CSegmentArray& rows) = 0;
    /// Adds a result segment (no code of its own in the project) to the
    /// memory-only topic with the row's document, code, positions, weight
    /// and page, the text and the paragraphs; the new key goes into the
    /// row's coding. Nothing is written to the file and nothing announced.
    [[nodiscard]] virtual bool AddSegmentCoding(CSegmentRow& row, const QByteArray& text, qint32 firstParagraph, qint32 lastParagraph) = 0;
    /// Empties the memory-only result topic.
    virtual void ClearSegmentCodings() = 0;
    /// The text of a result segment; false when it does not exist.
    [[nodiscard]] virtual bool ReadSegmentText(qint32 segment, QByteArray& text) const = 0;
    /// The counters a broadcasting retrieval run sets.
    virtual void SetRetrievalCounters(qint32 activatedCodes, qint32 segments) = 0;
    /// True when the document exists and is activated; its Index in order.
    virtual bool IsDocumentActivated(qint32 document, qint32* order = nullptr) const = 0;
    virtual void ComputeCodeRelations(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& counts,
                                      QList<qint32>& documents, CodeRelationOptions options, qint32 distance) = 0;
    /// Refills the co-occurrence list (GetCoOccurrences) for the code.
    virtual void CountCodingsForChart(qint32 code, QList<CodeRelationEntry>& entries) = 0;
    virtual const QList<CoOccurrence>& GetCoOccurrences() const = 0;
    virtual void CountCodingsForNode(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& ids) = 0;
    virtual void ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                            QList<qint32>& counts, QList<qint32>& documents,
                                            CodeRelationOptions options, qint32 distance) = 0;
    /// The same matrix keeping only the cells that are not 0.
    virtual void ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                            SparseCells& counts, SparseCells& documents, CodeRelationOptions options,
                                            qint32 distance) = 0;
    virtual void FormatTypologyCells(QList<TypologyColumn>& columns, QList<TypologyRow>& rows, QStringList& cells,
                             bool skipMissing) = 0;
    [[nodiscard]] virtual bool CollectCodedStretches(qint32 document, qint32 length, CodedStretchOptions options,
                                                     SegmentRecordArray& items, const QStringList& pageTexts,
                                                     qint32 columnCount) = 0;
    /// The portrait's slices of a document: its coded stretches (with the
    /// white background unless CodedOnly), merged, cut into `slices`
    /// colours and codings. False when `slices` is 0 or the stretches could
    /// not be read.
    [[nodiscard]] virtual bool ComputeCodeDistribution(qint32 document, qint32 length, qint32 slices,
                                                       CodedStretchOptions options, QList<quint32>& colours,
                                                       QList<quint32>& codings, const QStringList& pageTexts,
                                                       qint32 columnCount) = 0;

    // ---- Lexical search, autocoding and rich-text outputs ------------------
    // Thin calls into the registered lexical service (see lexicalservice.h);
    // without one they do nothing and give 0, false or empty results.

    /// The lexical service; not owned, null leaves these calls idle.
    virtual void SetLexicalService(ILexicalService* service) = 0;
    /// The dictionary's word table writer; not owned, null counts nothing.
    virtual void SetWordTally(IWordTally* tally) = 0;
    virtual IWordTally* GetWordTally() const = 0;
    /// The word counter and tag cloud; not owned, null leaves them idle.
    virtual void SetWordCounter(IWordCounter* counter) = 0;
    virtual void SetWordCountSettings(const WordCountSettings& settings) = 0;
    /// The words counted by the last count (all occurrences).
    virtual qint64 GetTotalWordCount() const = 0;
    /// Word frequencies into the word table (see IWordCounter); unit 0, 4 or 5.
    virtual void CountWordsAll(qint32 unit, const CSegmentArray* segments) = 0;
    [[nodiscard]] virtual bool CountWordsInDocuments(const QList<qint32>& documents, const QList<qint32>& sets, qint32 unit,
                                             const CSegmentArray* segments) = 0;
    virtual void CollectWords(const QList<qint32>& documents, QByteArray& rtf) = 0;
    virtual qint32 RunLexicalSearch(const LexicalSearch& search, LexicalHitList& hits) = 0;
    /// Fills and answers the category-hit list (see ILexicalService).
    virtual const LexicalHitList& SearchCategoryWords(qint32 breakdown, const CSegmentArray* rows) = 0;
    /// The category search takes only activated documents.
    virtual void SetCategoryActivatedOnly(bool on) = 0;
    virtual bool IsCategoryActivatedOnly() const = 0;
    /// The category search takes only the retrieved segments given to it.
    virtual void SetCategoryInSegmentsOnly(bool on) = 0;
    virtual bool IsCategoryInSegmentsOnly() const = 0;
    virtual LexicalHitList& GetCategoryHits() = 0;
    /// Hits of the category overviews (MarkCategoryHits appends).
    virtual LexicalHitList& GetOverviewHits() = 0;
    virtual qint32 AutoCodeHits(qint32 code, bool pdfOnly) = 0;
    virtual qint32 AutoCodeHitSentences(qint32 code, bool& pdfSeen) = 0;
    virtual qint32 AutoCodeHitParagraphs(qint32 code, bool& pdfSeen, bool& tableSeen) = 0;
    virtual qint32 AutoCodeHitsRemaining(qint32 code) = 0;
    virtual qint32 AutoCodeSearchHits(qint32 code) = 0;
    [[nodiscard]] virtual bool SaveSegmentListRtf(const QString& path, const QList<qint32>& codings) = 0;
    [[nodiscard]] virtual bool SaveMemosRtf(const QString& path, const QList<qint32>& memos) = 0;
    virtual qint32 FormatSearchHitList(const QList<qint32>& hits, CRichEditCtrlEx* control, bool& pdfSeen) = 0;
    virtual qint32 FormatSearchHitCounts(const QList<qint32>& hits, CRichEditCtrlEx* control, bool pdfOnly) = 0;
    virtual qint32 FormatSearchHitRanges(const QList<qint32>& hits, CRichEditCtrlEx* control, bool& pdfSeen) = 0;
    virtual QString WriteSearchHitsInContext(qint32 hit) = 0;
    virtual QString WriteSearchHitsByDocument(qint32 hit) = 0;
    virtual QString WriteSearchHitsPlain(qint32 hit) = 0;
    /// The number of documents the last find hit, which titles the search-hit list.
    virtual void SetSearchHitDocuments(qint32 count) = 0;
    virtual qint32 SearchHitDocuments() const = 0;
    virtual qint32 MarkCategoryHits(qint32 document, qint32 page, const QString& text, qint32 base,
                            const QList<qint32>& categories, QList<qint32>& counts, CRichEditCtrlEx* control,
                            qint32 code) = 0;
    virtual qint32 WriteOverview(qint32 document, CRichEditCtrlEx* control) = 0;
    virtual qint32 WriteDocumentOverview(qint32 document, qint32 code, RowBuffer* row, CRichEditCtrlEx* control) = 0;
    virtual qint32 BuildOverviewRows(qint32 document, qint32 code, qint32 depth, qint32 targetDepth,
                             CRichEditCtrlEx* control) = 0;
    /// Empties the overview hits, defines the overview table afresh and
    /// fills it: rows per document and code at the target depth (codes
    /// walked from the given ones), or with depth 0 the documents'
    /// overviews. With the dictionary's validation option the overviews
    /// are also written as plain text into the validation file. False only
    /// when the table cannot be had.
    [[nodiscard]] virtual bool BuildOverviewTable(qint32 targetDepth, const QList<qint32>& documents, const QList<qint32>& codes) = 0;

protected:
    ~ServicesRole() = default;
};
