#pragma once

#include "document/activationcondition.h"
#include "document/activationrole.h"
#include "document/codesrole.h"
#include "document/codingrecord.h"
#include "document/codingsrole.h"
#include "document/colorsrole.h"
#include "document/dictionaryrole.h"
#include "document/documentframe.h"
#include "document/documentsrole.h"
#include "document/listsrole.h"
#include "document/openmode.h"
#include "document/lexicalservice.h"
#include "document/memorecords.h"
#include "document/modelerrole.h"
#include "document/projectmergeservice.h"
#include "document/projectrole.h"
#include "document/queriesrole.h"
#include "document/exportservice.h"
#include "document/retrievalservice.h"
#include "document/segmentsrole.h"
#include "document/servicesrole.h"
#include "document/teamexchangeservice.h"
#include "document/wordcounter.h"
#include "document/wordcountrole.h"
#include "document/wordlistrole.h"
#include "foundation/colorhelpers.h"
#include "foundation/externalfiles.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <experimental/propagate_const>
#include <functional>
#include <memory>
#include <optional>

class CRichEditCtrlEx;
class CWorkbook;
class ObjectListRegistry;
class OptionsRecord;
class ProjectDataEngine;
class TopicDatabase;
struct FieldDescriptor;
struct ObjectRef;
struct CKorDocPrivate;
class JetReader;
class WordCounts;
struct AddFieldNotifyInfo;
struct CompareRowsNotifyInfo;
struct DictionaryFileContent;
struct DocumentImportBatch;
struct DocumentEdits;
struct SearchHitRow;
struct StoredModel;
struct DeleteFieldNotifyInfo;
struct DistinctValuesNotifyInfo;
struct FieldDescriptorNotifyInfo;
struct FieldIdsNotifyInfo;
struct FieldNamesNotifyInfo;
struct FieldPropertyNotifyInfo;
struct FieldTypeNotifyInfo;
struct FieldValueNotifyInfo;
struct ExpandStatesNotifyInfo;
struct ListNotifyInfo;
struct RecordNotifyInfo;

/// @short The one open project: its data engine, its topics in memory, the
/// registry of the windows that show them, its retrieval settings and the
/// working state of the operations on it.
///
/// One instance lives for the whole program and stands for the project
/// that is open (or for none). It owns the data engine from OpenProject to
/// the next open or CloseDatabase; the topic tables are reset between
/// projects, never deleted. Every change is written to the project file by
/// the operation that makes it and then announced through the registry;
/// nothing refreshes panes otherwise. The document shows no window: the
/// frame (IDocumentFrame), the message service and the wait window do.
/// UI thread only. The windows that need only part of it see it through
/// the role interfaces it implements.
class CKorDoc final : public ProjectRole,
                      public ListsRole,
                      public QueriesRole,
                      public DocumentsRole,
                      public ServicesRole,
                      public CodesRole,
                      public CodingsRole,
                      public ActivationRole,
                      public ModelerRole,
                      public WordCountRole,
                      public DictionaryRole,
                      public WordListRole,
                      public ColorsRole,
                      public SegmentsRole {
public:
    /// The topics the constructor registers, in this order: the stored ones
    /// and those that live in memory only.
    static const QList<qint32>& RegisteredTopics();
    /// State bits of the five special codes, in slot order.
    static constexpr std::array<qint32, 5> kSpecialCodeBits = {0x08, 0x20, 0x10, 0x40, 0x100};

    CKorDoc();
    ~CKorDoc();
    CKorDoc(const CKorDoc&) = delete;
    CKorDoc& operator=(const CKorDoc&) = delete;

    /// @short One change of the open project, all or nothing: the store's
    /// transaction and the windows' broadcasts together.
    ///
    /// Transactions nest; only the outermost decides. While one is open the
    /// registry keeps every broadcast (and answers none, see
    /// ObjectListRegistry::Hold), new codings wait to be announced together
    /// (by code and by document, newest first), and counters set
    /// through TopicTable::SetFieldText reach the file once, before the
    /// commit. After the outermost commit the windows hear of it all,
    /// merged per object; after its rollback they hear nothing. A commit
    /// that restarts the windows (the registry reset and every pane filled
    /// again) drops the broadcasts instead, for changes too wide to tell.
    /// A coding the store refused (CodingBatchFailed) fails every commit:
    /// its rows are part-written. An operation that needs a broadcast's
    /// answer (a pane placing a new object to rename it) sends it after
    /// its own commit. Rolled back on destruction unless committed.
    class Transaction {
    public:
        /// What the outermost rollback takes back besides the rows: with
        /// RowsAndLists the colour filters and quick codes too (they live
        /// in memory only), and the code frequencies are counted again.
        enum class Undo { Rows, RowsAndLists };
        explicit Transaction(CKorDoc& doc, Undo undo = Undo::Rows);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        /// False when the store could not begin it: nothing to commit.
        bool IsActive() const { return m_active; }
        [[nodiscard]] bool Commit();
        /// Commit; the outermost commit then restarts the windows instead
        /// of announcing (RestartWindows).
        [[nodiscard]] bool CommitAndRestartWindows(bool resetFont);
        void Rollback();

    private:
        void EndOutermost(bool committed);

        CKorDoc& m_doc;
        bool m_active = false;
        bool m_outermost = false;
        bool m_restart = false;     // the outermost: restart the windows after the commit
        bool m_resetFont = false;
        std::unique_ptr<ProgramLists> m_lists;  // the outermost with Undo::RowsAndLists
    };
    /// True while a Transaction is open.
    bool InTransaction() const;

    // ---- Services of the shell --------------------------------------------

    void SetFrame(IDocumentFrame* frame) override;
    IDocumentFrame* GetFrame() const override;
    void SetClock(Clock clock) override;
    QDateTime Now() const override;
    void SetJetOpener(JetOpener opener) override;
    void SetLegacyConversionTimeout(int milliseconds) override;
    void SetRetrievalService(IRetrievalService* service) override;
    qint32 RunRetrieval(const OptionsRecord& settings, RetrievalRun run) override;

    // ---- State ------------------------------------------------------------

    ProjectDataEngine* GetEngine() const override;
    const TopicDatabase& GetDatabase() const override;
    [[nodiscard]] bool CommitDocumentEdits(const DocumentEdits& edits) override;
    QList<qint32> ReplaceSearchHits(const QList<SearchHitRow>& rows, bool dictionaryHits,
                                    QList<qint32>* documents = nullptr) override;
    QList<qint32> MarkSearchHits(const QList<qint32>& hits) override;
    void SetUserName(const QString& name) override;
    void ClearListTopic(qint32 topic) override;
    [[nodiscard]] bool RemoveListRow(qint32 topic, qint32 key) override;
    [[nodiscard]] bool SetItemColors(qint32 topic, const QList<qint32>& items, qint32 color) override;
    /// What the document properties dialog sets of a document; what is
    /// left empty stays as it is.
    struct DocumentProperties {
        std::optional<qint32> state;
        std::array<std::optional<QString>, 3> links;  ///< the external links 1 to 3
        std::optional<QString> mediaFile;
    };
    /// Writes the properties into the document's row, texts cut to their
    /// fields' widths; false when the document is absent or the write
    /// fails. The caller announces the document.
    [[nodiscard]] bool SetDocumentProperties(qint32 document, const DocumentProperties& properties);
    /// Gives the document one media mark from begin to end: a new one
    /// (announced) when it has none, its only mark rewritten (unannounced)
    /// when it has one; several marks, which the user placed, stay. False
    /// when a write fails.
    [[nodiscard]] bool StoreWholeMediaMark(qint32 document, const QString& begin, const QString& end);
    /// Marks a row of the word frequencies (a stop word) or takes its mark
    /// away, and announces it; false when the row is absent or the write
    /// fails.
    [[nodiscard]] bool SetWordFrequencyMark(qint32 row, bool marked);
    /// Inverts an int flag of a row of a memory-only list topic (0 becomes
    /// 1, any other value 0) and announces it; false when the row is absent
    /// or the write fails.
    [[nodiscard]] bool InvertListFlag(qint32 topic, qint32 key, qint32 field);
    ObjectListRegistry& GetRegistry() override;
    OptionsRecord& GetRetrievalSettings() override;
    ProgramLists& GetProgramLists() override;
    QString GetTitle() const override;
    qint32 GetShownDocument() const override;
    qint32 GetProjectMemo() const override;
    qint32 GetSpecialCode(int slot) const override;
    int GetMinWordLength() const override;
    bool IsWordListOn() const override;

    // ---- The document class -----------------------------------------------

    void SetTitle(const QString& title) override;
    void DeleteContents() override;
    void CloseDatabase() override;
    void ResetCaches() override;

    // ---- Opening and closing ----------------------------------------------

    [[nodiscard]] std::unique_ptr<ProjectDataEngine> OpenProjectFile(const QString& path, const QString& dataType) override;
    [[nodiscard]] std::unique_ptr<ProjectDataEngine> CreateProjectFile(const QString& path, const QString& dataType) override;
    [[nodiscard]] bool OpenProject(std::unique_ptr<ProjectDataEngine> engine, bool imported) override;
    [[nodiscard]] bool LoadProjectTables(ProjectDataEngine& engine, TopicDatabase& target, bool showProgress,
                                         QString* error = nullptr) override;
    /// The name a converted legacy file gets: the path with its extension
    /// replaced by "kv4", or, when that exists, the path without extension
    /// followed by "_yyyymmdd_hhmmss.kv4" of now.
    static QString ConvertedProjectPath(const QString& oldPath, const QDateTime& now);
    bool IsOpenProjectPath(const QString& path) const override;
    void FindSpecialCodes() override;
    qint32 FirstOpenDocument() const override;
    [[nodiscard]] bool SetOpenDocument(qint32 document, OpenMode mode) override;
    [[nodiscard]] bool ReencodeDocumentTexts() override;
    [[nodiscard]] bool RemoveAllHyperlinks() override;

    // ---- One-time upgrade steps -------------------------------------------

    /// Stores every step's key as done: for a project file this program
    /// made, which needs none of the repairs.
    [[nodiscard]] static bool MarkUpgradeStepsDone(ProjectDataEngine& engine);
    /// Removes every step's key, so that the next open runs every repair
    /// as for a converted file of an older version.
    [[nodiscard]] static bool ForgetUpgradeSteps(ProjectDataEngine& engine);
    [[nodiscard]] bool WriteHeldRepairs() override;
    [[nodiscard]] bool UpgradeRichText(bool force) override;
    [[nodiscard]] bool UpgradeMemoParagraphs() override;
    [[nodiscard]] bool UpgradeCodingsType() override;
    [[nodiscard]] bool UpgradeCodingsParagraphs() override;
    [[nodiscard]] bool UpgradeCodingsTxtGroup() override;
    [[nodiscard]] bool UpgradeMemosTxtGroup(bool force) override;
    [[nodiscard]] bool UpgradeCodesVariableID() override;
    [[nodiscard]] bool UpgradeCodingsCoverage() override;
    [[nodiscard]] bool UpgradeCheckOptions() override;
    [[nodiscard]] bool CheckCodingStatistics() override;
    [[nodiscard]] bool UpgradeMemoSource(bool force) override;
    [[nodiscard]] bool UpdateCodingCoverage(qint32 document, qint32 length) override;

    // ---- Project settings ---------------------------------------------------

    void SaveProjectSettings() override;
    void LoadProjectSettings() override;
    [[nodiscard]] bool WriteSettingString(const QString& key, const QString& text) override;
    [[nodiscard]] bool ReadSetting(const QString& key, QString& text) override;
    [[nodiscard]] bool DeleteSetting(const QString& key) override;
    [[nodiscard]] bool WriteSettingData(const QString& key, const QByteArray& bytes) override;
    [[nodiscard]] bool ReadSettingData(const QString& key, QByteArray& bytes) override;
    QString GetCodeAlias(qint32 code) override;
    [[nodiscard]] bool DeleteCodeAlias(qint32 code) override;

    // ---- Backup -------------------------------------------------------------

    [[nodiscard]] bool BackupProject(const QString& target, QString& error) override;
    void StoreBackupDate() override;
    QDate GetLastBackupDate() override;
    int GetDaysSinceBackup() override;
    QString MakeBackupPath(const QString& folder) const override;
    QString GetProjectName() const override;

    // ---- Memory-only topics -----------------------------------------------

    void DefineListColumns() override;
    void PrepareWordTable(const QList<qint32>& ids, qint32 kind) override;
    [[nodiscard]] bool DefineOverviewTable() override;

    // ---- Change notifications and list queries ----------------------------

    bool NotifyChanged(qint32 topic, qint32 key) override;
    void NotifyListChanged(qint32 topic, const QList<qint32>& keys) override;
    void NotifyRelatedChanged(qint32 topic, qint32 parentTopic, qint32 parentKey) override;
    void NotifyCodeSubtree(qint32 code) override;
    bool BeginRename(qint32 topic, qint32 key) override;
    int SelectInLists(qint32 topic, qint32 key) override;
    int SelectDocumentInLists(qint32 document) override;
    void SortLists(qint32 direction) override;
    void SortGroupDocuments(qint32 group, qint32 direction) override;
    void SortSets() override;
    void SortSetMembers(qint32 set) override;
    void SortCodeSets() override;
    void SortCodeSetMembers(qint32 codeSet) override;
    void SortSubcodes(qint32 code) override;
    qint32 GetActivatedCount(qint32 kind) const override;
    bool GetChildCodes(qint32 code, QList<qint32>& ids) const override;
    void CollectSubcodes(qint32 code, QList<qint32>& ids) const override;
    void CollectSubcodes(qint32 code, QList<qint32>& ids, bool onlyActivated, qint32 maxDepth) const override;
    void CollectCooccurringCodes(qint32 code, QList<qint32>& ids, qint32 minCount, qint32 minWeight,
                                 qint32 maxWeight) const override;
    void CollectLinkedDocuments(qint32 document, QList<qint32>& ids) const override;
    void AddColorFilterCode(quint32 color) override;
    qint32 CountCodingsOfDocumentAndCode(qint32 document, qint32 code) const override;
    /// Index of the single largest count; -1 when none is above 0, -2 when
    /// the largest occurs more than once.
    static int FindUniqueMaximum(const QList<qint32>& counts);
    void RebuildTree(bool resetFont) override;
    void RestartWindows(bool resetFont) override;

    // ---- Requests of the views on rows and fields ------------------------

    void HandleGetRecord(RecordNotifyInfo& info) override;
    void HandleGetFieldDescriptor(FieldDescriptorNotifyInfo& info) override;
    void HandleCompareRows(CompareRowsNotifyInfo& info) override;
    void SetItemFieldValue(FieldValueNotifyInfo& info) override;
    void HandleGetDistinctValues(DistinctValuesNotifyInfo& info) override;
    void HandleAddField(AddFieldNotifyInfo& info) override;
    void HandleSetFieldProperties(FieldPropertyNotifyInfo& info) override;
    void HandleDeleteField(DeleteFieldNotifyInfo& info) override;
    void HandleGetFieldIds(FieldIdsNotifyInfo& info) override;
    void HandleGetFieldNames(FieldNamesNotifyInfo& info) override;
    void HandleChangeFieldType(FieldTypeNotifyInfo& info) override;
    int CompareRowField(qint32 topic, qint32 fieldId, qint32 first, qint32 second) const override;

    // ---- Item texts and changes from the views ----------------------------

    void HandleItemQuery(ListNotifyInfo& info) override;
    void HandleItemChange(ListNotifyInfo& info) override;

    // ---- Expansion of many tree nodes at once --------------------------------
    void HandleExpandStates(ExpandStatesNotifyInfo& info) override;
    quint32 GetItemColor(qint32 kind, qint32 id) const override;
    bool IsSpecialCode(qint32 code) const override;
    qint32 CountDocumentCodings(qint32 document) const override;
    qint32 CountGroupCodings(qint32 group) const override;
    qint32 CountSetCodings(qint32 set) const override;
    qint32 CountAllSetCodings() const override;
    qint32 CountCodeSetCodings(qint32 codeSet) const override;
    qint32 CountAllCodeSetCodings() const override;
    [[nodiscard]] bool SetCodingsGroup(qint32 document, qint32 group) override;
    [[nodiscard]] bool SetMemosGroup(qint32 document, qint32 group) override;
    [[nodiscard]] bool LoadDocumentTimestamps(qint32 document, QList<MediaTimestamp>& marks) const override;
    QString ReadTranscriptTimestamps(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks) override;
    void SetUniqueCodeNames(bool on) override;

    // ---- Variable lists and project queries -------------------------------

    /// The name of a field type as the variable lists show it.
    static QString VariableTypeName(qint32 type);
    [[nodiscard]] bool BuildVariableList(bool codes) override;
    [[nodiscard]] bool AddVariableListRow(qint32 list, const FieldDescriptor& field) override;
    qint32 GetCodeVariableField(const QString& name) override;
    [[nodiscard]] bool SetCodeAlias(qint32 code, const QString& alias) override;
    bool IsActivated(qint32 kind, qint32 id) const override;
    bool IsCodingActivated(qint32 coding) const override;
    qint32 CountActivatedRelated(qint32 topic, qint32 parentTopic, qint32 parentKey) const override;
    bool IsCodeDescendant(qint32 ancestor, qint32 code) const override;
    bool IsCategoryDescendant(qint32 ancestor, qint32 category) const override;
    qint32 GetMinLeafDepth(qint32 code, qint32 depth) const override;
    void ListCodeNames(QStringList& names) const override;
    void ListCodingAuthors(QStringList& authors) const override;
    qint32 GetSetMemberDocument(qint32 member) const override;
    qint32 GetDocumentType(qint32 document) const override;
    QString GetProjectFolder() const override;
    [[nodiscard]] bool WriteProjectStatistics(CRichEditCtrlEx& edit) override;
    [[nodiscard]] bool ExportActivatedCodeNames(const QString& path) override;
    qint32 GetSegmentPreview(qint32 document, qint32 start, qint32 end, QString& text) override;

    // ---- Document groups, documents and document sets ---------------------

    [[nodiscard]] bool NewDocumentGroup() override;
    [[nodiscard]] qint32 NewDocumentGroupNamed(const QString& name) override;
    [[nodiscard]] qint32 NewDocument(qint32 group, const QString& name, const QByteArray& rtf, const QString& mediaFile) override;
    [[nodiscard]] qint32 NewTableDocument(qint32 group, const QString& name, const QString& mediaFile, NewDocumentOptions options,
                            qint32 rows, qint32 columns) override;
    [[nodiscard]] qint32 NewExternalDocument(qint32 group, const QString& name, const QByteArray& content, qint32 kind) override;
    [[nodiscard]] bool AddImportedDocuments(const DocumentImportBatch& batch, QList<qint32>& ids) override;
    [[nodiscard]] bool DuplicateDocument(qint32 source, qint32 targetKind, qint32 target) override;
    [[nodiscard]] bool FindOrCreateDocument(const QString& groupName, const QString& documentName, RowBuffer& row,
                              bool create) override;
    [[nodiscard]] bool NewDocumentSet(const QString& name) override;
    [[nodiscard]] bool NewDocumentSetFromGroup(qint32 group) override;
    [[nodiscard]] bool AddDocumentSetMember(qint32 document, qint32 set, qint32 position) override;
    [[nodiscard]] bool OpenSetMemberDocument(qint32 member, OpenMode mode) override;
    void OpenDocuments(const QList<qint32>& documents, bool resetTabs) override;
    bool IsDocumentActivated(qint32 document, qint32& index) const override;
    qint32 GetDocumentGroup(qint32 document) const override;
    [[nodiscard]] bool GetDocumentSourceInfo(qint32 document, QString& link1, QString& link2, QString& link3) const override;

    // ---- Stored models ---------------------------------------------------------

    [[nodiscard]] bool ListModels(QList<qint32>& ids, QStringList& names) const override;
    [[nodiscard]] bool ReadModel(StoredModel& model) const override;
    [[nodiscard]] bool WriteModel(StoredModel& model) override;
    [[nodiscard]] bool RenameModel(qint32 id, const QString& name) override;
    [[nodiscard]] bool DeleteModel(qint32 id) override;

    // ---- External files --------------------------------------------------------

    void SetStoredModelFiles(StoredModelFiles lister) override;
    void CollectExternalFiles(QStringList& paths, QList<ExternalFileRecord>* records = nullptr,
                              QStringList* missing = nullptr) override;

    // ---- Table exports ------------------------------------------------------------

    void SetExportService(IExportService* service) override;
    [[nodiscard]] bool ExportRetrievedSegments(qint32 topic, const QList<qint32>& ids, QString& path, bool openAfter,
                                 CWorkbook* book = nullptr) override;
    [[nodiscard]] bool ExportHtmlTable(const QStringList& columns, const QStringList& rows, const QStringList& cells,
                         const QString& path = QString()) override;
    [[nodiscard]] bool ExportCodingsHtml(const QList<qint32>& codings, const QString& path) override;
    [[nodiscard]] bool WriteTabTextFile(const QString& path, const QList<qint32>* keys,
                                        TableExportOptions options) override;
    [[nodiscard]] bool ExportDocumentFolders(const QString& base) override;
    [[nodiscard]] bool ExportSearchHitsText(const QString& path, const QList<qint32>& hits, int mode, bool withCounts) override;
    void BuildLinkTable(qint32 document, bool append = false) override;
    [[nodiscard]] bool ExportTableExcel(const QString& path, TableExportOptions options) override;
    [[nodiscard]] bool GetDocumentContentBytes(qint32 document, QByteArray& bytes, QString* error = nullptr) override;
    [[nodiscard]] bool GetObjectPlainText(qint32 topic, qint32 id, QString& text, bool picturesAllowed, QByteArray* picture = nullptr,
                            int* width = nullptr, int* height = nullptr, CRichEditCtrlEx* edit = nullptr) override;

    // ---- Merging another project ----------------------------------------------

    void SetMergeService(IProjectMergeService* service) override;
    IProjectMergeService* GetMergeService() const override;
    [[nodiscard]] std::unique_ptr<MergeSource> OpenMergeSource(const QString& path) override;
    [[nodiscard]] bool MergeProject(MergeSource& source, bool replaceCodeMemos) override;
    bool IsNewDocumentLink(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                           const TopicDatabase* store = nullptr) const override;
    bool IsNewDocumentMemo(qint32 document, qint32 page, qint32 position, const QString& title,
                           const TopicDatabase* store = nullptr) const override;
    [[nodiscard]] bool ConvertLegacyFileTo(const QString& path, const QString& target) override;

    // ---- Teamwork exchange ----------------------------------------------------

    void SetExchangeService(ITeamExchangeService* service) override;
    ITeamExchangeService* GetExchangeService() const override;
    [[nodiscard]] bool ImportCodeSystemFromExchange(const QString& path) override;
    [[nodiscard]] bool ImportExchangeFile(const QString& path, qint32 scope, qint32 id, IExchangeImportHost& host,
                                          ExchangeChoices& choices) override;

    // ---- Codes, code sets, code variables and code frequencies -------------

    [[nodiscard]] qint32 NewCode(const CodeRecord& record) override;
    [[nodiscard]] qint32 AddCodeByPath(qint32 parent, const QString& path, bool create, TopicDatabase* store = nullptr,
                                       qint32 stateBits = 0, QString* log = nullptr, qint32* found = nullptr, qint32 color = 0,
                                       qint32 position = 0) override;
    void CollectCodePaths(qint32 code, const QString& prefix, QStringList& paths) const override;
    [[nodiscard]] bool CopyCodeSubtree(qint32 source, qint32 target, bool under) override;
    [[nodiscard]] bool NewCodeSet(const QString& name) override;
    [[nodiscard]] bool NewCodeSetFromSubcodes(qint32 code) override;
    [[nodiscard]] bool AddCodeSetMember(qint32 code, qint32 set, qint32 position) override;
    qint32 GetCodeSetMemberCode(qint32 member) const override;
    [[nodiscard]] qint32 CreateCodeVariable(qint32 code, bool categorical) override;
    [[nodiscard]] bool FillCodeVariable(qint32 code, qint32 field, bool categorical) override;
    [[nodiscard]] bool FillCategoricalVariable(qint32 parent, qint32 field) override;
    [[nodiscard]] bool UpdateCategoricalValue(qint32 document, qint32 parent, qint32 field) override;
    qint32 GetCodeLinkObject(qint32 code, bool categorical) const override;
    [[nodiscard]] bool ClearCodeLinks(qint32 code, bool categorical) override;
    qint32 GetCodeFrequency(qint32 code, bool withSubcodes) const override;
    void UpdateCodeFrequencies(qint32 code) override;
    void SetAutoFrequencies(bool on) override;
    bool GetAutoFrequencies() const override;
    [[nodiscard]] bool SetItemColor(qint32 topic, qint32 id, qint32 color) override;
    void CollectCodeColors(QList<COLORREF>& colors, qint32 color) override;
    qint32 GetCodeColorIndex(qint32 code) const override;

    // ---- Codings ---------------------------------------------------------------

    bool AddCoding(CodingRecord& record, qint32& actionId, OverlapMode overlapMode, bool* written = nullptr,
                   bool commitEdits = true) override;
    /// True once a coding of the open Transaction could not be written
    /// (the store refused it, not the overlap rules): the transaction can
    /// only roll back, which takes back what that coding wrote too.
    bool CodingBatchFailed() const;
    /// While new codings are counted at commit (CountNewCodingsAtCommit):
    /// the run is done with the document for now, and its counters take
    /// the run's codings so far, written beside the run. A refusal fails
    /// the batch (CodingBatchFailed).
    void SettleNewCodingsOf(qint32 document);
    /// For a run adding thousands of codings in the open Transaction: the
    /// counters of the codes and documents they count in are counted up
    /// aside and put in their rows once each when the outermost commits.
    /// Until then those counters are not read or changed otherwise, and
    /// the codings of those codes are only added to (a new coding's overlap
    /// test then knows them without a scan). The new codings' records are
    /// written to the file on a thread of their own meanwhile; a refused
    /// one fails the run at the latest when it commits.
    void CountNewCodingsAtCommit();
    qint32 FindOverlappingCoding(CodingRecord& record, OverlapMode overlapMode, const TopicDatabase* store = nullptr) const override;
    [[nodiscard]] bool UpdateCodingSegment(CodingRecord& record) override;
    [[nodiscard]] bool SetCodingComment(qint32 coding, const QString& text) override;
    QString GetCodingComment(qint32 coding) const override;
    [[nodiscard]] bool SetCodingWeight(qint32 coding, qint32 weight) override;
    [[nodiscard]] bool ReplaceComment(qint32 topic, qint32 key, const QString& text) override;
    [[nodiscard]] bool CopyCodingToCode(qint32 coding, qint32 code) override;
    [[nodiscard]] bool MoveCodingToCode(qint32 coding, qint32 code) override;
    void SetPendingCodings(qint32 code, bool copy) override;
    qint32 GetPendingCode() const override;
    bool IsPendingCopy() const override;
    [[nodiscard]] qint32 PastePendingCodings(qint32 target) override;
    qint32 FindPreviousAction(qint32& code, qint32 bound) const override;
    qint32 CountActionCodings(qint32 action) const override;
    bool BuildCodeRankingList(qint32 count, QStringList& lines) const override;
    [[nodiscard]] bool UndoCodingAction(qint32 n) override;
    void RemoveDeadCodings(QList<qint32>& ids) const override;
    qint32 CountCodingsOfCodeInDocument(qint32 code, qint32 document, const TopicDatabase* store = nullptr) const override;
    void CountCodingsByDocumentAndCode(const QList<qint32>& documents, const QList<qint32>& codes,
                                       QList<qint32>& counts, QList<quint8>& presence) const override;
    void SelectCodingCode(qint32 coding) override;

    // ---- Deleting single codings, links and media marks -----------------------

    [[nodiscard]] bool DeleteCoding(qint32 coding) override;
    [[nodiscard]] bool DeleteCodings(const QList<qint32>& codings) override;
    [[nodiscard]] bool DeleteLink(qint32 link) override;
    [[nodiscard]] bool DeleteMediaMarkRow(qint32 mark) override;

    // ---- Memos, links and media marks -----------------------------------------

    [[nodiscard]] qint32 NewMemo(const QString& title, const QString& author, const QDateTime& date, const QByteArray& rtf) override;
    /// The memo of a code, document, document group or document set (of a
    /// set member: of its document, which is announced as changed); 0 when
    /// it has none. A memo that no longer names its owner is attached to it
    /// again, unless another object or a place in a document holds it, in
    /// which case the asking object forgets it. With create, a missing memo
    /// is made with the rich text and attached (created set); 0 when the
    /// object is absent or the memo could not be written.
    [[nodiscard]] qint32 GetCodeMemo(qint32 code, bool& created, bool create = false, const QByteArray& rtf = {});
    [[nodiscard]] qint32 GetDocumentMemo(qint32 document, bool& created, bool create = false, const QByteArray& rtf = {});
    [[nodiscard]] qint32 GetGroupMemo(qint32 group, bool& created, bool create = false, const QByteArray& rtf = {});
    [[nodiscard]] qint32 GetSetMemo(qint32 set, bool& created, bool create = false, const QByteArray& rtf = {});
    [[nodiscard]] qint32 GetSetMemberMemo(qint32 member, bool& created, bool create = false, const QByteArray& rtf = {});
    /// The project memo; with create made (and its id stored) when missing.
    [[nodiscard]] qint32 GetProjectMemo(bool& created, bool create = false, const QByteArray& rtf = {});
    [[nodiscard]] qint32 NewDocumentMemo(qint32 document, qint32 page, qint32 position, qint32 paragraph) override;
    [[nodiscard]] qint32 NewDocumentFromMemo(qint32 memo) override;
    bool CollectMemosOfCode(qint32 code, QList<qint32>& ids) override;
    bool CollectCodeMemos(QList<qint32>& ids) override;
    QList<qint32> GetMemoCodes(qint32 memo) override;
    using MemoEdit = ::MemoEdit;
    [[nodiscard]] bool StoreMemo(const MemoEdit& edit) override;
    bool IsMemoPlaceFree(qint32 document, qint32 page, qint32 position, const QString& title,
                         const TopicDatabase* store = nullptr) const override;
    using LinkRecord = ::LinkRecord;
    [[nodiscard]] bool AddLink(LinkRecord& record) override;
    [[nodiscard]] bool UpdateLink(LinkRecord& record) override;
    bool DeleteFirstLink() override;
    bool HasWaitingLink() const override;
    bool IsLinkPlaceFree(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                         const TopicDatabase* store = nullptr) const override;
    using MediaMarkRecord = ::MediaMarkRecord;
    [[nodiscard]] bool AddMediaMarks(qint32 document, const QList<MediaMarkRecord>& marks) override;
    [[nodiscard]] bool StoreMediaMarks(qint32 document, QList<MediaTimestamp>& marks, const QList<qsizetype>& indexes) override;
    [[nodiscard]] bool GetMediaMark(qint32 mark, MediaMarkRecord& record) const override;
    [[nodiscard]] bool DeleteMediaMark(qint32 mark) override;
    /// Reads "file=<name> time=<milliseconds>" (quotes ignored; "time="
    /// after "file="): the file name with XML entities decoded and the time
    /// as "hh:mm:ss.mmm". False otherwise.
    [[nodiscard]] static bool ParseTimeMark(const QString& text, QString& fileName, QString& time);

    // ---- Coding records, colours and sort orders ---------------------------

    void ListUsedColors(QList<COLORREF>& colors, qint32 kind) const override;
    qint32 CountDocumentCodingsInSubtree(qint32 document, qint32 code) const override;

    // Maintenance of the fields of codings that follow from other data. Each
    // runs in one transaction: a write that fails leaves everything as it was.

    bool ReplaceCodingWeight(qint32 newWeight) override;
    [[nodiscard]] bool RecomputeDocumentCodings(qint32 document, const CRichEditCtrlEx& edit) override;
    [[nodiscard]] bool RebuildAllCodings() override;
    [[nodiscard]] bool RecountCodings() override;
    void CountCodingSources(const QList<qint32>& codings, qint32& documents, qint32& groups) const override;
    [[nodiscard]] bool SaveCodingImage(const CodingRecord& coding, int& maxHeight, int& maxWidth, bool save) override;

    // ---- Coder agreement by segments -----------------------------------------

    [[nodiscard]] bool CompareCoderSegments(qint32 first, qint32 second, const QList<qint32>& codes, qint32 minimumOverlap) override;

    // ---- Word counts, word lists and dictionary files ------------------------

    qint32 CountWords(QString& text, WordCounts& words, WordCounts* second, bool count) const override;
    /// Words of 2 to 63 units, separators applied, case kept.
    static qint32 CountTextWords(const QString& text);
    bool FindWordInList(QStringView word) const override;
    bool FindWordPosition(const QString& word, qsizetype* position = nullptr) override;
    bool RemoveWord(const QString& word) override;
    void SetWordList(const QString& text, bool append) override;
    const QStringList& GetWordList() const override;
    qint32 FindCategoryByName(const QString& name) const override;
    qint32 GetEntryCategory(qint32 entry) const override;
    qint32 FindEntryInCategory(qint32 category, const QString& text) const override;
    void ListDistinctEntries(QList<qint32>& ids) const override;

    // ---- Counted words taken into dictionary categories ----------------------
    [[nodiscard]] qint32 AddCategoryEntry(qint32 category, const QString& word) override;
    [[nodiscard]] bool ExportTabbedList(const QString& path, const QList<qint32>& categories) override;
    [[nodiscard]] bool ImportTextFile(const QString& path, QList<qint32>* categories, DictionaryRead* outcome = nullptr) override;
    [[nodiscard]] DictionaryRead ReplaceDictionary(const QString& path, QList<qint32>* categories) override;
    bool IsDictionaryFileUnread() const override;
    void DeleteAllCategories() override;
    QList<qint32> AddCategoryEntries(qint32 category, const QStringList& words) override;
    QList<qint32> AddWordRowsToCategory(qint32 category, const QList<qint32>& wordIds) override;
    [[nodiscard]] qint32 AddDictionaryCategory(qint32 parent, int nameTextId) override;
    [[nodiscard]] qint32 AddDictionaryEntry(qint32 category, int wordTextId) override;
    QList<qint32> MoveDictionaryEntries(const QList<qint32>& entries, qint32 category) override;
    QList<qint32> GetDictionaryCategories() const override;
    qint32 GetCategoryParent(qint32 category) const override;
    QList<qint32> GetCategoryEntries(qint32 category) const override;
    bool IsDictionaryLoaded() const override;
    const QString& GetDictionaryFile() const override;
    void SetDictionaryFile(const QString& path) override;
    void EnsureDictionaryFile() override;

    // ---- Colour grids and the overview table ---------------------------------

    void BuildParagraphCodeColors(qint32 document, qint32 paragraphs, QList<qint32> codes, QList<COLORREF>& grid,
                                  bool topOnly) const override;
    void BuildCodelineColors(qint32 paragraphs, const QList<qint32>& documents, QList<qint32>& grid,
                             QList<COLORREF>& colors, bool activatedOnly) const override;
    [[nodiscard]] bool TransferTableVariables(QStringList* skipped = nullptr) override;

    // ---- Retrieval and code relations ------------------------------------

    void SortRetrievedSegments(const OptionsRecord* settings, CSegmentArray& rows, qint32 key) override;
    void RemoveDuplicateRows(CSegmentArray& rows) override;
    [[nodiscard]] bool AddSegmentCoding(CSegmentRow& row, const QByteArray& text, qint32 firstParagraph, qint32 lastParagraph) override;
    void ClearSegmentCodings() override;
    [[nodiscard]] bool ReadSegmentText(qint32 segment, QByteArray& text) const override;
    void SetRetrievalCounters(qint32 activatedCodes, qint32 segments) override;
    bool IsDocumentActivated(qint32 document, qint32* order = nullptr) const override;
    void ComputeCodeRelations(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& counts,
                              QList<qint32>& documents, CodeRelationOptions options, qint32 distance) override;
    void CountCodingsForChart(qint32 code, QList<CodeRelationEntry>& entries) override;
    const QList<CoOccurrence>& GetCoOccurrences() const override;
    void CountCodingsForNode(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& ids) override;
    void ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                    QList<qint32>& counts, QList<qint32>& documents, CodeRelationOptions options,
                                    qint32 distance) override;
    void ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                    SparseCells& counts, SparseCells& documents, CodeRelationOptions options,
                                    qint32 distance) override;
    void FormatTypologyCells(QList<TypologyColumn>& columns, QList<TypologyRow>& rows, QStringList& cells,
                             bool skipMissing) override;
    [[nodiscard]] bool CollectCodedStretches(qint32 document, qint32 length, CodedStretchOptions options,
                                             SegmentRecordArray& items, const QStringList& pageTexts,
                                             qint32 columnCount) override;
    [[nodiscard]] bool ComputeCodeDistribution(qint32 document, qint32 length, qint32 slices,
                                               CodedStretchOptions options, QList<quint32>& colours,
                                               QList<quint32>& codings, const QStringList& pageTexts,
                                               qint32 columnCount) override;

    // ---- Lexical search, autocoding and rich-text outputs ------------------

    void SetLexicalService(ILexicalService* service) override;
    void SetWordTally(IWordTally* tally) override;
    IWordTally* GetWordTally() const override;
    void SetWordCounter(IWordCounter* counter) override;
    const WordCountSettings& GetWordCountSettings() const override;
    void SetWordCountSettings(const WordCountSettings& settings) override;
    qint64 GetTotalWordCount() const override;
    void SetTotalWordCount(qint64 count) override;
    void CountWordsAll(qint32 unit, const CSegmentArray* segments) override;
    [[nodiscard]] bool CountWordsInDocuments(const QList<qint32>& documents, const QList<qint32>& sets, qint32 unit,
                                             const CSegmentArray* segments) override;
    void CollectWords(const QList<qint32>& documents, QByteArray& rtf) override;
    QString GetStopListText() const override;
    qint32 RunLexicalSearch(const LexicalSearch& search, LexicalHitList& hits) override;
    static bool AddSearchHit(const LexicalHit& hit, LexicalHitList& hits) { return AddLexicalHit(hit, hits); }
    const LexicalHitList& SearchCategoryWords(qint32 breakdown, const CSegmentArray* rows) override;
    void SetCategoryActivatedOnly(bool on) override;
    bool IsCategoryActivatedOnly() const override;
    void SetCategoryInSegmentsOnly(bool on) override;
    bool IsCategoryInSegmentsOnly() const override;
    LexicalHitList& GetCategoryHits() override;
    LexicalHitList& GetOverviewHits() override;
    QList<qint32>& GetKeptDocuments() override;
    qint32 AutoCodeHits(qint32 code, bool pdfOnly) override;
    qint32 AutoCodeHitSentences(qint32 code, bool& pdfSeen) override;
    qint32 AutoCodeHitParagraphs(qint32 code, bool& pdfSeen, bool& tableSeen) override;
    qint32 AutoCodeHitsRemaining(qint32 code) override;
    qint32 AutoCodeSearchHits(qint32 code) override;
    [[nodiscard]] bool WriteSegmentMemos(CRichEditCtrlEx* control, qint32 document, qint32 start, qint32 end) override;
    [[nodiscard]] bool SaveSegmentListRtf(const QString& path, const QList<qint32>& codings) override;
    [[nodiscard]] bool SaveMemosRtf(const QString& path, const QList<qint32>& memos) override;
    qint32 FormatSearchHitList(const QList<qint32>& hits, CRichEditCtrlEx* control, bool& pdfSeen) override;
    qint32 FormatSearchHitCounts(const QList<qint32>& hits, CRichEditCtrlEx* control, bool pdfOnly) override;
    qint32 FormatSearchHitRanges(const QList<qint32>& hits, CRichEditCtrlEx* control, bool& pdfSeen) override;
    QString WriteSearchHitsInContext(qint32 hit) override;
    QString WriteSearchHitsByDocument(qint32 hit) override;
    QString WriteSearchHitsPlain(qint32 hit) override;
    void SetSearchHitDocuments(qint32 count) override;
    qint32 SearchHitDocuments() const override;
    qint32 MarkCategoryHits(qint32 document, qint32 page, const QString& text, qint32 base,
                            const QList<qint32>& categories, QList<qint32>& counts, CRichEditCtrlEx* control,
                            qint32 code) override;
    qint32 WriteOverview(qint32 document, CRichEditCtrlEx* control) override;
    qint32 WriteDocumentOverview(qint32 document, qint32 code, RowBuffer* row, CRichEditCtrlEx* control) override;
    qint32 BuildOverviewRows(qint32 document, qint32 code, qint32 depth, qint32 targetDepth,
                             CRichEditCtrlEx* control) override;
    [[nodiscard]] bool BuildOverviewTable(qint32 targetDepth, const QList<qint32>& documents, const QList<qint32>& codes) override;

    // ---- Activation of documents and codes ------------------------------------

    [[nodiscard]] bool ToggleDocumentActivation(qint32 document) override;
    [[nodiscard]] bool ToggleCodeActivation(qint32 code) override;
    void ToggleAllDocuments() override;
    void ToggleAllCodes() override;
    bool ActivateDocument(qint32 document, bool on, ActivationOptions options) override;
    bool ActivateSetMember(qint32 member, bool on, ActivationOptions options) override;
    bool SetCodeActivation(qint32 code, bool on, ActivationOptions options) override;
    bool ActivateTopCodes(bool on, ActivationOptions options) override;
    bool ActivateCodeSetMember(qint32 member, bool on, ActivationOptions options) override;
    bool InvertDocumentActivation() override;
    bool InvertCodeActivation() override;
    bool ActivateDocumentsByColor(bool on, ActivationOptions options) override;
    bool ActivateGroupDocuments(qint32 group, bool on) override;
    bool ActivateSetDocuments(qint32 set, bool on) override;
    bool ActivateAllSetMembers(bool on) override;
    bool ActivateAllCodeSetMembers(bool on) override;
    bool ActivateCodeSet(qint32 codeSet, bool on) override;
    bool ActivateByVariables(const QList<ActivationCondition>& conditions, bool codes) override;
    void DeactivateAll(DeactivationOptions options) override;
    void DeactivateAllCodes() override;
    [[nodiscard]] bool ActivateCodesFromList(const QString& path) override;
    bool IsCodeActivated(qint32 code) const override;
    bool IsCodeOrAncestorActivated(qint32 code) const override;
    bool SetItemActivation(ObjectKind::Kind itemType, qint32 id, bool on,
                           ActivationOptions options = ActivationOption::WithSubcodes) override;

    // ---- Deletion of project objects ------------------------------------------

    [[nodiscard]] bool DeleteItem(qint32 topic, qint32 id) override;
    [[nodiscard]] bool DeleteItems(const QList<ObjectRef>& items) override;
    [[nodiscard]] bool DeleteVariableListRow(qint32 field, bool codes) override;

    // ---- Batch coding -----------------------------------------------------------

    qint32 GetBatchCodingWeight() const override;
    void SetBatchCodingWeight(qint32 weight) override;
    /// Codes every segment with the code and weight as one coding action,
    /// each replacing a coding of the code that it overlaps, in one
    /// transaction: when a coding cannot be written or the transaction not
    /// committed, nothing of the batch stays (the trees are rebuilt).
    /// Segments an equal coding holds are skipped. progress hears the
    /// running count of codings written. The codings written (0 after a
    /// failure); belongs is set when one belongs in the current retrieval,
    /// which the caller then reruns. The browser's edits are the caller's
    /// to commit first.
    [[nodiscard]] qint32 CodeSegments(QList<CodingRecord> records, qint32 code, qint32 weight, bool* belongs = nullptr,
                                      const std::function<void(qint32)>& progress = {});
    /// The segments of the codings (absent ones skipped) coded once more:
    /// place, text, paragraphs and date, nothing of the old codings'
    /// author, comment, colour or action.
    [[nodiscard]] qint32 CodeSegments(const QList<qint32>& codings, qint32 code, qint32 weight, bool* belongs = nullptr,
                                      const std::function<void(qint32)>& progress = {});

private:
    friend struct CKorDocPrivate;
    // Hands the services the document owns its writable store.
    friend class StoreAccess;

    // The state: the engine, the tables, the registry and the working state
    // of the operations; const in const operations.
    std::experimental::propagate_const<std::unique_ptr<CKorDocPrivate>> d;
};
