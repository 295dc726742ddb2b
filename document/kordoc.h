#pragma once

#include "document/activationcondition.h"
#include "document/codingrecord.h"
#include "document/colorsrole.h"
#include "document/dictionaryrole.h"
#include "document/documentframe.h"
#include "document/openmode.h"
#include "document/lexicalservice.h"
#include "document/memorecords.h"
#include "document/modelerrole.h"
#include "document/projectmergeservice.h"
#include "document/exportservice.h"
#include "document/retrievalservice.h"
#include "document/segmentsrole.h"
#include "document/teamexchangeservice.h"
#include "document/wordcounter.h"
#include "document/wordcountrole.h"
#include "document/wordlistrole.h"
#include "foundation/colorhelpers.h"
#include "foundation/externalfiles.h"
#include "store/rowbuffer.h"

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

/// @short What CKorDoc::NewCode makes a code from.
struct CodeRecord {
    qint32 parent = 0;  ///< 0: top level
    QString name;       ///< empty: the default name; longer than 63 units: kept whole as the alias
    qint32 color = 0;   ///< a palette index or a COLORREF
    QString author;     ///< empty: the project's user name
    QDateTime date;     ///< invalid: now
    qint32 memoId = 0;
};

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
class CKorDoc : public ModelerRole,
                public WordCountRole,
                public DictionaryRole,
                public WordListRole,
                public ColorsRole,
                public SegmentsRole {
public:
    /// The current local time; tests inject a fixed one.
    using Clock = std::function<QDateTime()>;
    /// Opens a legacy file for conversion in this process; tests serve
    /// tables from memory this way. Without one the file is converted by
    /// the helper program in a process of its own.
    using JetOpener = std::function<std::unique_ptr<JetReader>(const QString& path, QString* error)>;

    /// The topics the constructor registers, in this order: the stored ones
    /// and those that live in memory only.
    static const QList<qint32>& RegisteredTopics();
    /// State bits of the five special codes, in slot order.
    static constexpr std::array<qint32, 5> kSpecialCodeBits = {0x08, 0x20, 0x10, 0x40, 0x100};

    CKorDoc();
    ~CKorDoc();
    CKorDoc(const CKorDoc&) = delete;
    CKorDoc& operator=(const CKorDoc&) = delete;

    // ---- Services of the shell --------------------------------------------

    /// The main window's services; not owned, null runs headless.
    void SetFrame(IDocumentFrame* frame);
    IDocumentFrame* GetFrame() const;
    void SetClock(Clock clock);
    QDateTime Now() const;
    void SetJetOpener(JetOpener opener);
    /// How long the helper program may take over a legacy file; 0 for the
    /// usual limit.
    void SetLegacyConversionTimeout(int milliseconds);
    /// The retrieval engine; not owned, null runs no retrieval.
    void SetRetrievalService(IRetrievalService* service);
    IRetrievalService* GetRetrievalService() const;
    /// Reruns the retrieval through the registered service (or only counts
    /// its rows); the number of retrieved segments, 0 without a service.
    qint32 RunRetrieval(const OptionsRecord& settings, RetrievalRun run);

    // ---- State ------------------------------------------------------------

    /// The open project's engine; null while no project is open.
    ProjectDataEngine* GetEngine() const;
    const TopicDatabase& GetDatabase() const override;
    /// Stores the browser's edits of a document (its text, then its codings,
    /// memo places, links and time marks, then the codings' coverage) as one
    /// transaction and announces the document. False, with nothing of the
    /// edits stored and memory as before, when any write fails.
    bool CommitDocumentEdits(const DocumentEdits& edits);
    /// Replaces the search hits (a memory-only topic) with the rows, in
    /// order, and shows the hits' category column only for the dictionary's
    /// hits. The keys of the new hits and the documents of those stored, in
    /// first-seen order.
    QList<qint32> ReplaceSearchHits(const QList<SearchHitRow>& rows, bool dictionaryHits,
                                    QList<qint32>* documents = nullptr);
    /// Marks the hits, which leaves them out of autocoding and the outputs,
    /// and announces each; the hits marked.
    QList<qint32> MarkSearchHits(const QList<qint32>& hits);
    /// The author of new objects, set by the shell; it outlives a project.
    void SetUserName(const QString& name);
    /// Empties a memory-only list topic (search hits, link table, variable
    /// overview) without announcing it.
    void ClearListTopic(qint32 topic);
    /// Removes one row of a memory-only list topic without announcing it;
    /// false when it is absent.
    bool RemoveListRow(qint32 topic, qint32 key);
    /// Gives each item of the topic the colour (SetItemColor), as one
    /// transaction; false when it could not be committed.
    bool SetItemColors(qint32 topic, const QList<qint32>& items, qint32 color);
    /// Writes a row a window read and changed, with the given options;
    /// false when the write fails. The caller announces the change.
    bool CommitEditedRow(RowBuffer& row, RowBuffer::CommitOptions options);
    ObjectListRegistry& GetRegistry() override;
    /// The project's retrieval settings, stored under "Options".
    OptionsRecord& GetRetrievalSettings();
    /// The colour filters and quick codes; they outlive a project.
    ProgramLists& GetProgramLists();
    /// The document's own title, kept when no main window takes it.
    QString GetTitle() const;
    /// The document shown in the browser; 0 for none.
    qint32 GetShownDocument() const;
    qint32 GetProjectMemo() const;
    /// The code whose State carries kSpecialCodeBits[slot]; 0 for none.
    qint32 GetSpecialCode(int slot) const;
    int GetMinWordLength() const;
    /// Word-list lookups find nothing while this is off.
    bool IsWordListOn() const;

    // ---- The document class -----------------------------------------------

    /// Shows the title on the main window; without one keeps it as the
    /// document's own title.
    void SetTitle(const QString& title);
    /// Resets every topic table; the tables stay registered.
    void DeleteContents();
    /// Detaches, closes and frees the engine; nothing without one.
    void CloseDatabase();
    /// Forgets the shown document, the pending code and the activated
    /// counts, resets every table and tells every window to drop its
    /// content. The engine, the project memo and the settings stay.
    void ResetCaches();

    // ---- Opening and closing ----------------------------------------------

    /// An opened engine for the file at path, owned by the caller, or null
    /// (the reason shown through the message service). A legacy Jet file is
    /// first copied into a new project file beside it (ConvertedProjectPath);
    /// the old file stays. Never creates a project and never touches the
    /// project that is open, so a failed open leaves it open. What the open
    /// writes into the file is committed only when OpenProject accepts it.
    std::unique_ptr<ProjectDataEngine> OpenProjectFile(const QString& path, const QString& dataType);
    /// A new project file of the current schema and the data type, opened;
    /// null (with a message) when the path names the open project or a file
    /// that exists. A new file needs none of the one-time repairs: their
    /// keys are stored as done.
    std::unique_ptr<ProjectDataEngine> CreateProjectFile(const QString& path, const QString& dataType);
    /// Takes the engine, loads every stored topic, runs the upgrade steps,
    /// loads the settings, rebuilds the trees and shows the document last
    /// shown. False for a null engine, and (with a message) when a topic
    /// cannot be loaded: the project open before, if any, is loaded again.
    /// `imported`: the project was just made by importing a foreign project.
    bool OpenProject(std::unique_ptr<ProjectDataEngine> engine, bool imported);
    /// Loads the stored topics registered in target from the engine, which
    /// becomes their listener, and names the built-in fields in the current
    /// language. False at the first topic that cannot be loaded, with the
    /// engine's reason in error.
    bool LoadProjectTables(ProjectDataEngine& engine, TopicDatabase& target, bool showProgress,
                           QString* error = nullptr);
    /// The name a converted legacy file gets: the path with its extension
    /// replaced by "kv4", or, when that exists, the path without extension
    /// followed by "_yyyymmdd_hhmmss.kv4" of now.
    static QString ConvertedProjectPath(const QString& oldPath, const QDateTime& now);
    /// True when path names the open project's file (canonical paths).
    bool IsOpenProjectPath(const QString& path) const;
    /// Finds the special codes again (GetSpecialCode).
    void FindSpecialCodes();
    /// The first document, in key order, that was shown in the browser; 0.
    qint32 FirstOpenDocument() const;
    /// Makes the document the one shown in the browser (TabOnly: only offers
    /// it to the windows). False when it does not exist or cannot be marked.
    bool SetOpenDocument(qint32 document, OpenMode mode);
    /// Passes every rich-text document through the rich-edit control once,
    /// so its stored RTF is the control's own. True when all were stored.
    bool ReencodeDocumentTexts();
    /// Removes the hyperlink fields from every rich-text document.
    bool RemoveAllHyperlinks();

    // ---- One-time upgrade steps -------------------------------------------
    // Each runs unless its sys_Setup key holds the done value, and stores
    // that value when it has run; the work and the key form one transaction,
    // so a step that fails leaves memory and file as they were and runs
    // again at the next open. A forced step neither reads nor stores its
    // key. Each returns false when it failed.

    /// Stores every step's key as done: for a project file this program
    /// made, which needs none of the repairs.
    static bool MarkUpgradeStepsDone(ProjectDataEngine& engine);
    /// Removes every step's key, so that the next open runs every repair
    /// as for a converted file of an older version.
    static bool ForgetUpgradeSteps(ProjectDataEngine& engine);
    /// The steps run at an open write their changes after the window shows,
    /// between events; this writes what they still keep at once. False,
    /// with the file as it was, when that failed.
    bool WriteHeldRepairs();
    bool UpgradeRichText(bool force);
    bool UpgradeMemoParagraphs();
    bool UpgradeCodingsType();
    bool UpgradeCodingsParagraphs();
    bool UpgradeCodingsTxtGroup();
    bool UpgradeMemosTxtGroup(bool force);
    bool UpgradeCodesVariableID();
    bool UpgradeCodingsCoverage();
    bool UpgradeCheckOptions();
    bool CheckCodingStatistics();
    bool UpgradeMemoSource(bool force);
    /// Area and Coverage (percent of length, in characters) of the
    /// document's text codings; with a length of 0 or less Coverage is 0 and
    /// Area stays. False when a coding could not be stored.
    bool UpdateCodingCoverage(qint32 document, qint32 length);

    // ---- Project settings ---------------------------------------------------

    /// Writes the retrieval settings, the project memo, the colour filters
    /// and the quick codes; nothing without an engine.
    void SaveProjectSettings();
    /// Reads them back; a missing key leaves the list empty or the memo 0.
    void LoadProjectSettings();
    bool WriteSettingString(const QString& key, const QString& text);
    bool ReadSetting(const QString& key, QString& text);
    bool DeleteSetting(const QString& key);
    bool WriteSettingData(const QString& key, const QByteArray& bytes);
    bool ReadSettingData(const QString& key, QByteArray& bytes);
    /// The code's stored alias, else its display text; empty without engine.
    QString GetCodeAlias(qint32 code);
    bool DeleteCodeAlias(qint32 code);

    // ---- Backup -------------------------------------------------------------

    /// Saves the settings, then writes a compacted copy of the open project
    /// to target, which must not exist (nor be the project); the project
    /// stays open. False with the reason in error (empty without engine).
    bool BackupProject(const QString& target, QString& error);
    /// Stores today as the date of the last automatic backup.
    void StoreBackupDate();
    /// The date of the last automatic backup; a project without one (or
    /// with a malformed one) stores today and answers today.
    QDate GetLastBackupDate();
    /// Whole days since the last automatic backup when automatic backups
    /// are on and that many days reach the interval; otherwise 0.
    int GetDaysSinceBackup();
    /// "<folder>/<project name>_yyyymmdd-hhmmss.kv4" of now, made unique
    /// when that file exists; empty without engine.
    QString MakeBackupPath(const QString& folder) const;
    /// The project file's name without folder and extension.
    QString GetProjectName() const;

    // ---- Memory-only topics -----------------------------------------------

    /// Resets and defines the fields of the memory-only list topics.
    void DefineListColumns();
    void PrepareWordTable(const QList<qint32>& ids, qint32 kind) override;
    /// Creates (or resets) the overview table and defines its columns: the
    /// seven fixed ones and one per dictionary category of Type 0.
    bool DefineOverviewTable();

    // ---- Change notifications and list queries ----------------------------

    /// Every window re-reads the object, then the frame's hook runs; the
    /// hook's answer.
    bool NotifyChanged(qint32 topic, qint32 key);
    void NotifyListChanged(qint32 topic, const QList<qint32>& keys);
    /// A change notice for every row of the topic that refers to the parent.
    void NotifyRelatedChanged(qint32 topic, qint32 parentTopic, qint32 parentKey);
    /// Announces the subcodes of the code (0: the top-level codes) under
    /// it, then theirs, depth first.
    void NotifyCodeSubtree(qint32 code);
    bool BeginRename(qint32 topic, qint32 key) override;
    int SelectInLists(qint32 topic, qint32 key);
    int SelectDocumentInLists(qint32 document);
    void SortLists(qint32 direction);
    void SortGroupDocuments(qint32 group, qint32 direction);
    void SortSets();
    void SortSetMembers(qint32 set);
    void SortCodeSets();
    void SortCodeSetMembers(qint32 codeSet);
    void SortSubcodes(qint32 code);
    /// Activated documents (5), codes (8) or codings (10); 0 for any other.
    qint32 GetActivatedCount(qint32 kind) const;
    bool GetChildCodes(qint32 code, QList<qint32>& ids) const override;
    /// Appends every subcode at any depth: each child, then its subcodes.
    void CollectSubcodes(qint32 code, QList<qint32>& ids) const;
    void CollectSubcodes(qint32 code, QList<qint32>& ids, bool onlyActivated, qint32 maxDepth) const override;
    void CollectCooccurringCodes(qint32 code, QList<qint32>& ids, qint32 minCount, qint32 minWeight,
                                 qint32 maxWeight) const override;
    void CollectLinkedDocuments(qint32 document, QList<qint32>& ids) const override;
    /// Adds a colour (COLORREF) to the codings colour filter once.
    void AddColorFilterCode(quint32 color);
    qint32 CountCodingsOfDocumentAndCode(qint32 document, qint32 code) const;
    /// Index of the single largest count; -1 when none is above 0, -2 when
    /// the largest occurs more than once.
    static int FindUniqueMaximum(const QList<qint32>& counts);
    /// Announces the whole project to the windows again, as after opening.
    void RebuildTree(bool resetFont);
    /// After a change the windows were not told of while it ran (an import,
    /// a merge): every window is reset and the trees are filled again, while
    /// the project stays open; the browser shows again the document it
    /// showed, when that is still there.
    void RestartWindows(bool resetFont);

    // ---- Requests of the views on rows and fields ------------------------
    // Each answers in the record; a request on a topic, field or row that
    // does not exist answers false and changes nothing.

    /// One row; for an area coding read with its blobs also its picture.
    void HandleGetRecord(RecordNotifyInfo& info);
    void HandleGetFieldDescriptor(FieldDescriptorNotifyInfo& info);
    /// The sort callback of every list: one field of two rows, references
    /// by what the referenced rows show; rows that cannot be read last,
    /// equal values by key, so that a sort stays a strict weak ordering.
    void HandleCompareRows(CompareRowsNotifyInfo& info);
    /// Writes one field from text. Refused (result untouched, nothing
    /// written): the key, references, counters, state and derived fields,
    /// a coding weight outside 0 to 100, a category name that any category
    /// has (case ignored), an entry text its category has, a number that
    /// is not wholly a number.
    void SetItemFieldValue(FieldValueNotifyInfo& info);
    void HandleGetDistinctValues(DistinctValuesNotifyInfo& info);
    /// Adds a user field; a documents' or codes' variable gets its row in
    /// the variable list.
    void HandleAddField(AddFieldNotifyInfo& info);
    void HandleSetFieldProperties(FieldPropertyNotifyInfo& info);
    /// Deletes a user field; codes whose variable it was forget it once
    /// the field is gone.
    void HandleDeleteField(DeleteFieldNotifyInfo& info);
    void HandleGetFieldIds(FieldIdsNotifyInfo& info);
    void HandleGetFieldNames(FieldNamesNotifyInfo& info);
    /// Changes a user field's type; the reloaded topic keeps its activation
    /// and its memory-only fields.
    void HandleChangeFieldType(FieldTypeNotifyInfo& info);
    /// -1, 0 or 1 as HandleCompareRows answers.
    int CompareRowField(qint32 topic, qint32 fieldId, qint32 first, qint32 second) const;

    // ---- Item texts and changes from the views ----------------------------

    /// Answers what the mask asks of the item (kind and id); handled is
    /// false when its row cannot be read.
    void HandleItemQuery(ListNotifyInfo& info);
    /// Applies a rename, move, expansion, new index, content or view state
    /// from a view; handled is the commit's result. Views change only the
    /// expanded bit of a state; empty names are refused; a code never moves
    /// under itself or a subcode, nor a category under its own subtree.
    void HandleItemChange(ListNotifyInfo& info);

    // ---- Expansion of many tree nodes at once --------------------------------
    /// Gives every listed object the expanded state as HandleItemChange does
    /// for one, all in one transaction; result is false (and nothing stays
    /// written) when the transaction could not be committed.
    void HandleExpandStates(ExpandStatesNotifyInfo& info);
    quint32 GetItemColor(qint32 kind, qint32 id) const override;
    bool IsSpecialCode(qint32 code) const;
    /// Sums of the Codes counters: of a document, of a group's documents
    /// (0: all documents), of the documents in a set (0: in every set), of
    /// the codes in a code set (0: in every code set).
    qint32 CountDocumentCodings(qint32 document) const;
    qint32 CountGroupCodings(qint32 group) const;
    qint32 CountSetCodings(qint32 set) const;
    qint32 CountAllSetCodings() const;
    qint32 CountCodeSetCodings(qint32 codeSet) const;
    qint32 CountAllCodeSetCodings() const;
    /// Gives every coding (memo) of the document the group, in one
    /// transaction, and announces them.
    bool SetCodingsGroup(qint32 document, qint32 group);
    bool SetMemosGroup(qint32 document, qint32 group);
    /// The document's media marks, by start position.
    bool LoadDocumentTimestamps(qint32 document, QList<MediaTimestamp>& marks) const;
    /// Reads the time stamps of a transcript (hyperlinks "file=... time=ms",
    /// else "#hh:mm:ss-t#", which are replaced in the text) as marks; the
    /// media file of the links, "*" for the other stamps, empty for none.
    QString ReadTranscriptTimestamps(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks);
    /// Renames of codes refuse a name any code has (case ignored).
    void SetUniqueCodeNames(bool on);

    // ---- Variable lists and project queries -------------------------------

    /// The name of a field type as the variable lists show it.
    static QString VariableTypeName(qint32 type);
    /// Refills the codes' (or documents') variable list from the fields.
    bool BuildVariableList(bool codes);
    /// The list row of a new user field.
    bool AddVariableListRow(qint32 list, const FieldDescriptor& field);
    /// The documents' variable made from code frequencies with the name
    /// (case ignored), added when there is none; 0 when adding failed.
    qint32 GetCodeVariableField(const QString& name);
    /// Stores a code's long name; the code's own name deletes the alias
    /// and answers false.
    bool SetCodeAlias(qint32 code, const QString& alias);
    bool IsActivated(qint32 kind, qint32 id) const override;
    /// A coding counts as activated when its document is and its code is
    /// (or lies under an activated code with subcodes included, or is the
    /// code the retrieval function names).
    bool IsCodingActivated(qint32 coding) const;
    qint32 CountActivatedRelated(qint32 topic, qint32 parentTopic, qint32 parentKey) const;
    /// True when ancestor lies above code in the code tree.
    bool IsCodeDescendant(qint32 ancestor, qint32 code) const;
    bool IsCategoryDescendant(qint32 ancestor, qint32 category) const;
    /// depth for a code without subcodes, else the least such depth below.
    qint32 GetMinLeafDepth(qint32 code, qint32 depth) const;
    /// Names of all codes, trimmed and lower-cased, each once.
    void ListCodeNames(QStringList& names) const;
    /// Authors of all codings, trimmed, each once (case ignored).
    void ListCodingAuthors(QStringList& authors) const;
    qint32 GetSetMemberDocument(qint32 member) const;
    /// DocType; -1 for a missing document.
    qint32 GetDocumentType(qint32 document) const;
    /// The project file's folder with a trailing "/"; empty without one.
    QString GetProjectFolder() const;
    /// Inserts the project's counts at the start of the control.
    bool WriteProjectStatistics(CRichEditCtrlEx& edit);
    /// The full names of the activated codes as UTF-16 lines; false (with a
    /// message) when the file cannot be written, which then stays as it was.
    bool ExportActivatedCodeNames(const QString& path);
    /// A preview of the segment and the paragraph of its start (rich text);
    /// 1 and no text for other kinds; 0 for a missing document.
    qint32 GetSegmentPreview(qint32 document, qint32 start, qint32 end, QString& text);
    // ---- Document groups, documents and document sets ---------------------
    // Each creation takes the next key above the topic's high-water mark,
    // writes the row to the file and only then announces it; a row that
    // cannot be written leaves memory and file as they were and announces
    // nothing. Names are trimmed and cut to 63 units; an empty one becomes
    // "<word> <key>".

    /// A group with the default name, offered for renaming in place when a
    /// pane took it. False when the row could not be written.
    bool NewDocumentGroup();
    /// The new group's id; 0 on failure.
    qint32 NewDocumentGroupNamed(const QString& name);
    /// A rich-text document in the group (0: top level, else it must
    /// exist). Size is the character count of the text as the hidden
    /// rich-edit control loads it, the count every coding position uses.
    /// The new id; 0 on failure.
    qint32 NewDocument(qint32 group, const QString& name, const QByteArray& rtf, const QString& mediaFile);
    /// An empty document, or with createTable one whose content is an empty
    /// table of rows x columns; announced at the end of the group's
    /// documents when append is set, else first. The new id; 0 on failure.
    qint32 NewTableDocument(qint32 group, const QString& name, const QString& mediaFile, bool append,
                            bool createTable, qint32 rows, qint32 columns);
    /// A document whose content is the bytes (PDF, picture, table, or an
    /// "EXTERN:" reference to a file) of the DocumentKind. Size is the byte
    /// count unless the content is a reference. The new id; 0 on failure.
    qint32 NewExternalDocument(qint32 group, const QString& name, const QByteArray& content, qint32 kind);
    /// The groups and documents of one file import, with the media marks of
    /// transcripts, all in one transaction; announced only once written.
    /// `ids` gets the new documents' ids in the batch's order. False, with
    /// nothing written or announced, when a write failed.
    bool AddImportedDocuments(const DocumentImportBatch& batch, QList<qint32>& ids);
    /// A copy of the source with its content, named "<name> (<key>)", in a
    /// group (targetKind 2) or in the group of a document and after it
    /// (targetKind 5); it starts without codings, memos and memo. False for
    /// another kind, an absent source or target, or a failed write.
    bool DuplicateDocument(qint32 source, qint32 targetKind, qint32 target);
    /// For imports: finds the document named documentName in the group named
    /// groupName (both trimmed, cut to 63 units and compared without case;
    /// an empty group name is the top level) and reads it into row. With
    /// create, a missing group and document are made (an empty document)
    /// and read into row; a document that exists already gives false, so
    /// no duplicate is made. Without create, false when either is missing.
    bool FindOrCreateDocument(const QString& groupName, const QString& documentName, RowBuffer& row,
                              bool create);
    /// A set (empty name: the default) whose members are the activated
    /// documents in store order. False when the set row cannot be written.
    bool NewDocumentSet(const QString& name);
    /// A set with the default name whose members are the group's documents.
    bool NewDocumentSetFromGroup(qint32 group);
    /// Makes the document a member of the set, announced at position.
    /// False, announcing nothing, when the document or set is absent, the
    /// document is already a member, or the row cannot be written.
    bool AddDocumentSetMember(qint32 document, qint32 set, qint32 position);
    /// SetOpenDocument for the member's document; false when it is absent.
    bool OpenSetMemberDocument(qint32 member, OpenMode mode);
    /// Opens the documents from the last to the first, the first as the
    /// current one (NewTab), the others only offered (TabOnly); with
    /// resetTabs the open tabs are dropped first.
    void OpenDocuments(const QList<qint32>& documents, bool resetTabs);
    /// True when the document is activated; index is its Index (0 when absent).
    bool IsDocumentActivated(qint32 document, qint32& index) const;
    /// The document's group; 0 when absent.
    qint32 GetDocumentGroup(qint32 document) const;
    /// ExtLink1 to ExtLink3 of the document; false (the texts unchanged)
    /// when it is absent.
    bool GetDocumentSourceInfo(qint32 document, QString& link1, QString& link2, QString& link3) const;

    // ---- Stored models ---------------------------------------------------------

    bool ListModels(QList<qint32>& ids, QStringList& names) const override;
    bool ReadModel(StoredModel& model) const override;
    bool WriteModel(StoredModel& model) override;
    bool RenameModel(qint32 id, const QString& name) override;
    bool DeleteModel(qint32 id) override;

    // ---- External files --------------------------------------------------------

    /// The references of the stored models to outside files, as stored;
    /// the model store fills it once it exists.
    using StoredModelFiles = std::function<QStringList()>;
    void SetStoredModelFiles(StoredModelFiles lister);
    /// Resolves every outside file the project refers to against the
    /// externals folder and then the project's folder, in this order: each
    /// document in key order (its "EXTERN:" content, ExtLink1 to ExtLink3,
    /// MediaFile, trimmed), each link to a file or address with a text, the
    /// stored models' files. Appends each found file's path to paths
    /// (duplicates kept) and, when given, a record of every file reference,
    /// found or not, to records, and every reference that resolves to no
    /// file, as stored and once each, to missing. Addresses are none of these.
    void CollectExternalFiles(QStringList& paths, QList<ExternalFileRecord>* records = nullptr,
                              QStringList* missing = nullptr);

    // ---- Table exports ------------------------------------------------------------
    // Thin calls into the registered export service (exportservice.h);
    // without one nothing is written and false is returned.

    void SetExportService(IExportService* service);
    IExportService* GetExportService() const;
    /// One sheet of objects of a topic; an empty path writes into the
    /// documents folder under the topic's title. With a book the sheet goes
    /// into it and nothing is saved. `path` becomes the name written.
    bool ExportRetrievedSegments(qint32 topic, const QList<qint32>& ids, QString& path, bool openAfter,
                                 CWorkbook* book = nullptr);
    /// A table of texts as an HTML page; cells[r × columns + c], "~" a line
    /// break. An empty path writes into the working folder.
    bool ExportHtmlTable(const QStringList& columns, const QStringList& rows, const QStringList& cells,
                         const QString& path = QString());
    bool ExportCodingsHtml(const QList<qint32>& codings, const QString& path);
    bool WriteTabTextFile(const QString& path, const QList<qint32>* keys, bool unicode, bool codes);
    bool ExportDocumentFolders(const QString& base);
    /// The hits as RTF in output mode 0 (counts), 1 (list) or 2 (ranges);
    /// the counts follow modes 1 and 2 when asked.
    bool ExportSearchHitsText(const QString& path, const QList<qint32>& hits, int mode, bool withCounts);
    /// Fills the link overview (topic 21) from the links of one document,
    /// or of all with 0, after emptying it (unless `append`).
    void BuildLinkTable(qint32 document, bool append = false);
    /// The code matrix: documents × codes, as a workbook or tab text.
    bool ExportTableExcel(const QString& path, bool activatedOnly, bool unicode, bool excel);
    /// A document's content as its file holds it: the stored bytes, or for
    /// a document kept outside the project ("EXTERN:") the resolved file's
    /// bytes. False when there is none (`error` empty) or the file cannot
    /// be read (the reason in `error`).
    bool GetDocumentContentBytes(qint32 document, QByteArray& bytes, QString* error = nullptr);
    /// The plain text of a coding (topic 10) or memo (11). A picture or PDF
    /// coding with pictures allowed gives its area as JPEG bytes in
    /// `picture` and its size, the text empty. `edit` (made when null)
    /// reads the rich text; many calls should share one.
    bool GetObjectPlainText(qint32 topic, qint32 id, QString& text, bool picturesAllowed, QByteArray* picture = nullptr,
                            int* width = nullptr, int* height = nullptr, CRichEditCtrlEx* edit = nullptr);

    // ---- Merging another project ----------------------------------------------
    // Thin calls into the registered merge service (projectmergeservice.h);
    // without one nothing is merged.

    /// The merge; not owned, null merges nothing.
    void SetMergeService(IProjectMergeService* service);
    IProjectMergeService* GetMergeService() const;
    /// The project at path opened and read as a merge source; null, with a
    /// message, without a service, for the open project itself and for
    /// whatever the service refuses. Neither file is written.
    std::unique_ptr<MergeSource> OpenMergeSource(const QString& path);
    /// Adds the whole source to the open project, all or nothing; with
    /// replaceCodeMemos the memos of merged codes replace those of codes
    /// the project has already. Windows hear nothing while it runs and are
    /// reset once it is committed; a failure (with a message) leaves memory,
    /// file and windows as they were.
    bool MergeProject(MergeSource& source, bool replaceCodeMemos);
    /// False when a link of the document in store (default the project's)
    /// has this page, start, finish, x1 and x2; true otherwise.
    bool IsNewDocumentLink(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                           const TopicDatabase* store = nullptr) const;
    /// False when a memo of the document in store has this page, position
    /// and title; true otherwise.
    bool IsNewDocumentMemo(qint32 document, qint32 page, qint32 position, const QString& title,
                           const TopicDatabase* store = nullptr) const;
    /// Converts a legacy Jet file into a new project file at target (which
    /// must not exist), leaving the legacy file alone; false with a message.
    bool ConvertLegacyFileTo(const QString& path, const QString& target);

    // ---- Teamwork exchange ----------------------------------------------------
    // Thin calls into the registered exchange service (teamexchangeservice.h);
    // without one nothing is exchanged. A failure or refusal is shown and
    // leaves project and exchange file as they were.

    /// The exchange; not owned, null exchanges nothing.
    void SetExchangeService(ITeamExchangeService* service);
    ITeamExchangeService* GetExchangeService() const;
    bool ExportDocumentsToExchange(const QString& path, qint32 scope, qint32 id, const QString& sourceText = {},
                                   const QString& sourceGroup = {});
    bool ExportCodesToExchange(const QString& path, const QList<qint32>& codes);
    /// Windows hear nothing until the import is committed, then are reset.
    bool ImportCodeSystemFromExchange(const QString& path);
    bool ImportExchangeFile(const QString& path, qint32 scope, qint32 id, IExchangeImportHost& host,
                            ExchangeChoices& choices);
    /// Runs an import of the caller's that makes its own transaction and
    /// writes through the operations here: windows hear nothing of it; once
    /// it answers true they are reset and the trees filled again. When it
    /// answers false (its transaction rolled back) the counts kept in
    /// memory follow the rows back and its error, when not empty, is shown.
    bool RunHeldImport(const std::function<bool(QString&)>& import);

    // ---- Codes, code sets, code variables and code frequencies -------------
    // Creation, names and failures as for documents above. A name longer
    // than 63 units is stored whole as the code's alias, once the row is in
    // the file. A colour of kPaletteGreen is stored as index 0.

    /// The new code's id; 0 on failure (or an absent parent).
    qint32 NewCode(const CodeRecord& record);
    /// Walks the backslash-separated path from the parent, each part found
    /// among the subcodes by name without case (cut to 63 units). A missing
    /// part is made when create is set (in store, default the project's:
    /// only the project's own store announces); the last part gets the
    /// state bits (and with a special-code bit its colour) and is announced
    /// after `position`, the codes above it at the end of their parent. With
    /// log, a line per new code; found takes each code found or made. The
    /// last code's id; 0 for an empty path or part, or a missing part
    /// without create.
    qint32 AddCodeByPath(qint32 parent, const QString& path, bool create, TopicDatabase* store = nullptr,
                         qint32 stateBits = 0, QString* log = nullptr, qint32* found = nullptr, qint32 color = 0,
                         qint32 position = 0);
    /// Appends the code's path (its name, or "prefix\name") and, when it is
    /// not empty, the paths of its subcodes, parents before children.
    void CollectCodePaths(qint32 code, const QString& prefix, QStringList& paths) const;
    /// Copies the codes below source (not source itself) under the target
    /// (under: first in place) or, next to the target, under the target's
    /// parent; codes of the same name there are reused, not doubled. False
    /// when the target or source is absent, the target lies inside the
    /// source's subtree, or a code could not be made.
    bool CopyCodeSubtree(qint32 source, qint32 target, bool under);
    /// A code set (empty name: the default) whose members are the activated
    /// codes in store order; false when the set row cannot be written.
    bool NewCodeSet(const QString& name);
    /// A set of the code followed by its direct subcodes.
    bool NewCodeSetFromSubcodes(qint32 code);
    /// As AddDocumentSetMember, for codes and code sets.
    bool AddCodeSetMember(qint32 code, qint32 set, qint32 position);
    /// The member's code; 0 when absent.
    qint32 GetCodeSetMemberCode(qint32 member) const;
    /// A document variable named after the code that counts its codings
    /// (integer), or names the subcode coded most often (categorical, text).
    /// The new field's id; 0 on failure.
    qint32 CreateCodeVariable(qint32 code, bool categorical);
    /// Sets the variable of every document to the count of the code's
    /// codings in it (categorical: FillCategoricalVariable). False when a
    /// value could not be written.
    bool FillCodeVariable(qint32 code, qint32 field, bool categorical);
    bool FillCategoricalVariable(qint32 parent, qint32 field);
    /// The document's value: the display name of the direct subcode of the
    /// parent coded most often in it, the tie text when the largest count is
    /// shared, empty when none is coded.
    bool UpdateCategoricalValue(qint32 document, qint32 parent, qint32 field);
    /// The code's CatVariable or Variable; 0 when absent.
    qint32 GetCodeLinkObject(qint32 code, bool categorical) const;
    /// Deletes the code's document variable (and its row of the variable
    /// list) and then forgets it in the code; false when there is none or
    /// the deletion failed.
    bool ClearCodeLinks(qint32 code, bool categorical);
    /// The code's count of codings; with subcodes (and the option on) plus
    /// those of every subcode at any depth.
    qint32 GetCodeFrequency(qint32 code, bool withSubcodes) const;
    /// Recounts, in memory only, the activated codings, the shares and the
    /// number of coded documents of the code (0: every code), announcing
    /// each code that changed; only while automatic frequencies and the
    /// option are on. Codings of code 0 are never counted.
    void UpdateCodeFrequencies(qint32 code);
    /// Switching on recounts every code.
    void SetAutoFrequencies(bool on);
    bool GetAutoFrequencies() const;
    /// Stores the colour of a document (5), code (8) or coding (10); a
    /// code's codings take it too. False for another topic, an absent row or
    /// a failed write; true without change when the colour is the same.
    bool SetItemColor(qint32 topic, qint32 id, qint32 color);
    /// The distinct colours (COLORREF) of the named codes in colour order;
    /// the given colour joins the codings colour filter when no code has it.
    void CollectCodeColors(QList<COLORREF>& colors, qint32 color);
    /// The code's Type; 0 when absent.
    qint32 GetCodeColorIndex(qint32 code) const;

    // ---- Codings ---------------------------------------------------------------
    // A coding is a segment of a document assigned to a code: a range of
    // rich-edit positions, or a rectangle (PosX1, StartChar)-(PosX2,
    // FinishChar) on a page. A stored end one past the text's length (older
    // files counted the last paragraph mark) is kept as stored and read as
    // the text's end. Codings of code 0 are temporary rows and count nowhere.

    /// Writes the coding of record, or merges it into an overlapping coding
    /// of the same code as overlapMode (OverlapMode) says; the file first,
    /// in one transaction with the counters of code and document, then the
    /// broadcasts. Refused (false, nothing written): an absent document, an
    /// absent code (code 0 is allowed and checks no overlap), a record that
    /// an equal coding already holds or that mode Drop drops. A reversed
    /// range is turned round and the weight kept within 0 to 100. actionId
    /// 0 receives the new coding's key (a merge keeps the coding's own
    /// action and leaves actionId 0), -1 stores no action, any other value
    /// is stored as given. record.Text moves into the row; record.ID names
    /// the stored coding afterwards. commitEdits first has the frame write
    /// the browser's edits. True when the coding was written or merged into
    /// an activated code (or one under an activated code with subcodes
    /// included, or the code of the current retrieval function) of an
    /// activated document and passes the weight filter: the caller then
    /// reruns the retrieval once (RunRetrieval), whatever the function.
    bool AddCoding(CodingRecord& record, qint32& actionId, qint32 overlapMode, bool* written = nullptr,
                   bool commitEdits = true);
    /// For a run that adds many codings in one transaction: from now on
    /// AddCoding keeps the broadcasts of the codings it writes until
    /// EndCodingBatch, which tells the panes of them together (with
    /// announce, once the transaction committed) or forgets them (after a
    /// rollback, which leaves the panes with nothing to undo). The panes
    /// end as after the broadcasts one by one. A merge is still announced
    /// at once. Batches do not nest.
    void BeginCodingBatch();
    /// True once a coding of the open batch could not be written (the
    /// store refused it, not the overlap rules): the caller rolls its
    /// transaction back, which takes back what that coding wrote too.
    bool CodingBatchFailed() const;
    void EndCodingBatch(bool announce);
    /// Looks among the codings of the record's document with its code and
    /// page (IsText 2: and its PosX1) for one equal to the record (result
    /// Drop, ID the equal coding's) or overlapping it (OverlapResult by
    /// mode, ID the coding's; Union and Intersection also change the
    /// record's extent). Ranges that only touch do not overlap. The record's
    /// own ID is skipped. store: default the project's.
    qint32 FindOverlappingCoding(CodingRecord& record, qint32 overlapMode, const TopicDatabase* store = nullptr) const;
    /// Gives the coding named by record.ID the record's extent, paragraphs,
    /// preview, text (moved), area and coverage, and announces it; false
    /// (record.Text cleared) when the coding is absent or was not written.
    bool UpdateCodingSegment(CodingRecord& record);
    /// Writes text (cut to 127 units) into the coding's comment only when
    /// that is empty and the text is not; announced.
    bool SetCodingComment(qint32 coding, const QString& text);
    QString GetCodingComment(qint32 coding) const;
    /// Stores the weight (pulled into 0 to 100) of the coding and announces
    /// it; false when the coding is absent, the weight is the stored one or
    /// the row was not written.
    bool SetCodingWeight(qint32 coding, qint32 weight);
    /// Replaces the comment of a coding or media mark (cut to 127 units)
    /// and announces it; false when the row is absent, the comment is the
    /// stored one or the row was not written.
    bool ReplaceComment(qint32 topic, qint32 key, const QString& text);
    /// Adds a copy of the coding (with its text) to the code, dropped when
    /// the code already overlaps it there, and reruns the retrieval when it
    /// belongs in it. False when the code is the coding's own or absent;
    /// true otherwise, also for an absent coding.
    bool CopyCodingToCode(qint32 coding, qint32 code);
    /// As the copy, but an overlapping coding of the code takes the extent,
    /// and the coding is deleted once its copy is stored; its comment is
    /// carried over (after a blank line when the target has one).
    bool MoveCodingToCode(qint32 coding, qint32 code);
    /// Remembers the code whose codings PastePendingCodings copies (copy)
    /// or moves.
    void SetPendingCodings(qint32 code, bool copy);
    qint32 GetPendingCode() const;
    bool IsPendingCopy() const;
    /// Copies or moves every coding of the pending code to the target (the
    /// copies as one coding action) and forgets the pending code; the
    /// retrieval reruns once when a coding belongs in it. The former
    /// pending code; 0 when none was pending, the target is absent or is
    /// the pending code itself (the pending code is then kept).
    qint32 PastePendingCodings(qint32 target);
    /// The greatest coding action below bound (0: no bound) and, in code,
    /// the code of a coding of it; 0 when there is none.
    qint32 FindPreviousAction(qint32& code, qint32 bound) const;
    qint32 CountActionCodings(qint32 action) const;
    /// Up to count lines "<code's full name>  (<codings>)" for the most
    /// recent coding actions, newest first; true.
    bool BuildCodeRankingList(qint32 count, QStringList& lines) const;
    /// Deletes every coding of the action n steps below the most recent one
    /// (0: the most recent), in one transaction; false when there are fewer
    /// actions or the deletion failed.
    bool UndoCodingAction(qint32 n);
    /// Drops the ids of codings that exist without a code; absent ones stay.
    void RemoveDeadCodings(QList<qint32>& ids) const;
    /// The document's codings of the code; store: default the project's.
    qint32 CountCodingsOfCodeInDocument(qint32 code, qint32 document, const TopicDatabase* store = nullptr) const;
    /// documents x codes cells, cell i + k x documents for document i and
    /// the k-th code: the number of its codings of that code, and 1 in
    /// presence when there is any. With the weight filter on, codings whose
    /// weight lies outside it are left out.
    void CountCodingsByDocumentAndCode(const QList<qint32>& documents, const QList<qint32>& codes,
                                       QList<qint32>& counts, QList<quint8>& presence) const;
    /// Every window selects the coding's code.
    void SelectCodingCode(qint32 coding);

    // ---- Deleting single codings, links and media marks -----------------------
    // Each deletes through the store in one transaction (the counters of the
    // rows that counted the object kept right), then tells every window:
    // the removed dependants, the object, then the changed objects once
    // each. False, with nothing changed and nothing announced, when the row
    // is absent or the file refused the deletion.

    bool DeleteCoding(qint32 coding);
    /// Codings in one transaction, announced together.
    bool DeleteCodings(const QList<qint32>& codings);
    /// Deletes both ends of a link pair and the map links naming either.
    bool DeleteLink(qint32 link);
    /// The mark alone; DeleteMediaMark also closes the gap in the times.
    bool DeleteMediaMarkRow(qint32 mark);

    // ---- Memos, links and media marks -----------------------------------------

    /// A free memo: title (empty: "Memo <key>"; cut to 63 units), author
    /// (empty: the user name), date (invalid: now), rich text (empty: none);
    /// announced. The new id; 0 on failure.
    qint32 NewMemo(const QString& title, const QString& author, const QDateTime& date, const QByteArray& rtf);
    /// The memo of a code, document, document group or document set (of a
    /// set member: of its document, which is announced as changed); 0 when
    /// it has none. A memo that no longer names its owner is attached to it
    /// again, unless another object or a place in a document holds it, in
    /// which case the asking object forgets it. With create, a missing memo
    /// is made with the rich text and attached (created set); 0 when the
    /// object is absent or the memo could not be written.
    qint32 GetCodeMemo(qint32 code, bool& created, bool create = false, const QByteArray& rtf = {});
    qint32 GetDocumentMemo(qint32 document, bool& created, bool create = false, const QByteArray& rtf = {});
    qint32 GetGroupMemo(qint32 group, bool& created, bool create = false, const QByteArray& rtf = {});
    qint32 GetSetMemo(qint32 set, bool& created, bool create = false, const QByteArray& rtf = {});
    qint32 GetSetMemberMemo(qint32 member, bool& created, bool create = false, const QByteArray& rtf = {});
    /// The project memo; with create made (and its id stored) when missing.
    qint32 GetProjectMemo(bool& created, bool create = false, const QByteArray& rtf = {});
    /// A memo at a place in the document ("Memo <key>"); the document's
    /// memo count rises. The new id; 0 when the document is absent or the
    /// memo could not be written.
    qint32 NewDocumentMemo(qint32 document, qint32 page, qint32 position, qint32 paragraph);
    /// A new top-level rich-text document named after the memo: its title,
    /// author and date in bold, then its text. The new id; 0 when the memo
    /// is absent.
    qint32 NewDocumentFromMemo(qint32 memo);
    /// The memos linked to the code (with subcodes included: or to one of
    /// its subcodes), in store order; true.
    bool CollectMemosOfCode(qint32 code, QList<qint32>& ids);
    /// The memos linked to any existing code, in store order; true.
    bool CollectCodeMemos(QList<qint32>& ids);
    QList<qint32> GetMemoCodes(qint32 memo) override;
    using MemoEdit = ::MemoEdit;
    /// Writes title, author, type, date, text and codes of the memo in one
    /// commit and announces the change; false (nothing written, nothing
    /// announced) when the memo is absent or the store refuses.
    bool StoreMemo(const MemoEdit& edit);
    /// False when a memo of the document has that page, position and title.
    bool IsMemoPlaceFree(qint32 document, qint32 page, qint32 position, const QString& title,
                         const TopicDatabase* store = nullptr) const;
    using LinkRecord = ::LinkRecord;
    /// Stores a link end (Text moved in; ID set). An end with LinkID 0
    /// pairs with the oldest end still waiting for its partner, and both
    /// then name each other; without one it waits. False (nothing written
    /// or announced) for an absent document or a refused write.
    bool AddLink(LinkRecord& record);
    /// Gives the link the record's extent, page and text (moved); announced.
    bool UpdateLink(LinkRecord& record);
    /// Deletes the oldest end still waiting for its partner; false when none.
    bool DeleteFirstLink();
    /// True while a link end waits for its partner.
    bool HasWaitingLink() const;
    /// False when a link of the document has exactly this place.
    bool IsLinkPlaceFree(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                         const TopicDatabase* store = nullptr) const;
    using MediaMarkRecord = ::MediaMarkRecord;
    /// One row per record for the document, in one transaction; announces
    /// nothing. False for an absent document or a refused write.
    bool AddMediaMarks(qint32 document, const QList<MediaMarkRecord>& marks);
    /// Writes the listed entries of the document's marks (times in
    /// milliseconds): an entry with an id updates its row, one without gets
    /// a new row, whose id goes into the entry, and is selected. One
    /// transaction; false when a write failed or the document is absent.
    bool StoreMediaMarks(qint32 document, QList<MediaTimestamp>& marks, const QList<qsizetype>& indexes);
    bool GetMediaMark(qint32 mark, MediaMarkRecord& record) const;
    /// Deletes a mark of a document with at least two: the mark before it
    /// takes over its end, or, for the first mark, the next one starts at
    /// position 0 and time 0. False, nothing deleted, otherwise.
    bool DeleteMediaMark(qint32 mark);
    /// Reads "file=<name> time=<milliseconds>" (quotes ignored; "time="
    /// after "file="): the file name with XML entities decoded and the time
    /// as "hh:mm:ss.mmm". False otherwise.
    static bool ParseTimeMark(const QString& text, QString& fileName, QString& time);

    // ---- Coding records, colours and sort orders ---------------------------

    void ListUsedColors(QList<COLORREF>& colors, qint32 kind) const override;
    /// Codings of the document with the code or any of its subcodes;
    /// codings of code 0 never count.
    qint32 CountDocumentCodingsInSubtree(qint32 document, qint32 code) const;

    // Maintenance of the fields of codings that follow from other data. Each
    // runs in one transaction: a write that fails leaves everything as it was.

    /// Every coding of the default weight (option) gets the new weight
    /// (0 to 100) and is announced; true when a coding changed.
    bool ReplaceCodingWeight(qint32 newWeight);
    /// Paragraphs, area and coverage of the document's text codings from
    /// the control that holds its text; only changed codings are written.
    bool RecomputeDocumentCodings(qint32 document, const CRichEditCtrlEx& edit);
    /// For the text codings of every rich-text document of the project's
    /// own: paragraphs, preview, the segment's RTF, area and coverage, each
    /// document's text laid out once.
    bool RebuildAllCodings();
    /// Codings and memos of every document and codings of every code
    /// counted again (code-0 rows never), changes announced, then the
    /// frequencies recounted.
    bool RecountCodings();
    /// The distinct documents of the codings and the distinct groups of
    /// those documents (the top level not counted); absent codings skipped.
    void CountCodingSources(const QList<qint32>& codings, qint32& documents, qint32& groups) const;
    /// The picture of an area coding of a picture or PDF document, saved or
    /// copied as the image routines do; false for other kinds or no content.
    bool SaveCodingImage(const CodingRecord& coding, int& maxHeight, int& maxWidth, bool save);

    // ---- Coder agreement by segments -----------------------------------------

    /// Compares the codings of the listed codes in two documents coded by
    /// two coders: each coding looks for the first coding of the other
    /// document with its code and page whose overlap over union reaches
    /// minimumOverlap percent (text codings by their ranges, area codings by
    /// their rectangles). The comparison table (topic 29) gets a row per
    /// coding, the agreement table (topic 30) a row per listed code and a
    /// total row (code 0); both are emptied first. False for one document
    /// compared with itself or an absent document.
    bool CompareCoderSegments(qint32 first, qint32 second, const QList<qint32>& codes, qint32 minimumOverlap);

    // ---- Word counts, word lists and dictionary files ------------------------

    qint32 CountWords(QString& text, WordCounts& words, WordCounts* second, bool count) const override;
    /// Words of 2 to 63 units, separators applied, case kept.
    static qint32 CountTextWords(const QString& text);
    /// True when the list is on and holds the word (lower-cased).
    bool FindWordInList(QStringView word) const;
    bool FindWordPosition(const QString& word, qsizetype* position = nullptr) override;
    bool RemoveWord(const QString& word) override;
    void SetWordList(const QString& text, bool append) override;
    const QStringList& GetWordList() const override;
    void SetWordListOn(bool on);
    /// The first category (store order) of the name, without case; 0.
    qint32 FindCategoryByName(const QString& name) const;
    /// The entry's category; 0 when the entry is absent.
    qint32 GetEntryCategory(qint32 entry) const;
    /// The first entry of the category with exactly the text; 0.
    qint32 FindEntryInCategory(qint32 category, const QString& text) const;
    /// All entries, each text (without case) once by its last entry, in
    /// store order.
    void ListDistinctEntries(QList<qint32>& ids) const;

    // ---- Counted words taken into dictionary categories ----------------------
    /// Adds the word as a new entry of the category (trimmed, cut to a
    /// name's length); announces nothing. 0 when the word is empty, the
    /// category does not exist or already holds the word, or the row could
    /// not be written.
    qint32 AddCategoryEntry(qint32 category, const QString& word);
    bool ExportTabbedList(const QString& path, const QList<qint32>& categories) override;
    bool ImportTextFile(const QString& path, QList<qint32>* categories, DictionaryRead* outcome = nullptr) override;
    DictionaryRead ReplaceDictionary(const QString& path, QList<qint32>* categories) override;
    bool IsDictionaryFileUnread() const override;
    void DeleteAllCategories() override;
    /// Adds the words as new entries of the category, in order, each word
    /// once; words it holds already are skipped. Announces nothing. The new
    /// entries' keys.
    QList<qint32> AddCategoryEntries(qint32 category, const QStringList& words);
    QList<qint32> AddWordRowsToCategory(qint32 category, const QList<qint32>& wordIds) override;
    qint32 AddDictionaryCategory(qint32 parent, int nameTextId) override;
    qint32 AddDictionaryEntry(qint32 category, int wordTextId) override;
    QList<qint32> MoveDictionaryEntries(const QList<qint32>& entries, qint32 category) override;
    QList<qint32> GetDictionaryCategories() const override;
    qint32 GetCategoryParent(qint32 category) const override;
    QList<qint32> GetCategoryEntries(qint32 category) const override;
    bool IsDictionaryLoaded() const;
    const QString& GetDictionaryFile() const override;
    void SetDictionaryFile(const QString& path) override;
    /// Without a name, or when the file can neither be read nor made, the
    /// name becomes "Default.kvd" in the settings folder. Creates nothing.
    void EnsureDictionaryFile();

    // ---- Colour grids and the overview table ---------------------------------

    /// codes x paragraphs cells (row by row per code), each the colour
    /// (COLORREF) of the first coding of the document, in store order, of
    /// that code whose paragraphs (from 1) hold the cell's paragraph; 0 for
    /// none. topOnly: only top-level codes, each taking its subcodes'
    /// codings.
    void BuildParagraphCodeColors(qint32 document, qint32 paragraphs, QList<qint32> codes, QList<COLORREF>& grid,
                                  bool topOnly) const;
    /// documents x paragraphs cells (row by row per document): 0 for a
    /// paragraph without codings, else the index in colors where the run of
    /// its codings' colours starts; every run ends with a 0 entry and
    /// colors[0] is 0. activatedOnly skips codings of codes not activated.
    void BuildCodelineColors(qint32 paragraphs, const QList<qint32>& documents, QList<qint32>& grid,
                             QList<COLORREF>& colors, bool activatedOnly) const;
    /// Each count column of the overview table becomes the integer document
    /// variable of its name (made when missing), each document's value the
    /// sum of its rows. A variable of that name of another type is left
    /// alone and makes the result false.
    bool TransferTableVariables();
    // ---- Retrieval and code relations ------------------------------------
    // Thin calls into the registered retrieval service; without one they
    // leave their outputs empty. The result segments of combined codings
    // live in the memory-only topic TopicId::RetrievedSegments, never in
    // the project file.

    void SortRetrievedSegments(const OptionsRecord* settings, CSegmentArray& rows, qint32 key);
    void RemoveDuplicateRows(CSegmentArray& rows);
    /// Adds a result segment (no code of its own in the project) to the
    /// memory-only topic with the row's document, code, positions, weight
    /// and page, the text and the paragraphs; the new key goes into the
    /// row's coding. Nothing is written to the file and nothing announced.
    bool AddSegmentCoding(CSegmentRow& row, const QByteArray& text, qint32 firstParagraph, qint32 lastParagraph);
    /// Empties the memory-only result topic.
    void ClearSegmentCodings();
    /// The text of a result segment; false when it does not exist.
    bool ReadSegmentText(qint32 segment, QByteArray& text) const;
    /// The counters a broadcasting retrieval run sets.
    void SetRetrievalCounters(qint32 activatedCodes, qint32 segments);
    /// True when the document exists and is activated; its Index in order.
    bool IsDocumentActivated(qint32 document, qint32* order = nullptr) const;
    void ComputeCodeRelations(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& counts,
                              QList<qint32>& documents, bool activatedOnly, bool proximity, qint32 distance);
    /// Refills the co-occurrence list (GetCoOccurrences) for the code.
    void CountCodingsForChart(qint32 code, QList<CodeRelationEntry>& entries);
    const QList<CoOccurrence>& GetCoOccurrences() const;
    void CountCodingsForNode(qint32 code, QList<CodeRelationEntry>& entries, QList<qint32>& ids);
    void ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                    QList<qint32>& counts, QList<qint32>& documents, bool activatedOnly,
                                    bool proximity, qint32 distance);
    /// The same matrix keeping only the cells that are not 0.
    void ComputeCodeRelationsMatrix(QList<CodeRelationEntry>& columns, QList<CodeRelationEntry>& rows,
                                    SparseCells& counts, SparseCells& documents, bool activatedOnly,
                                    bool proximity, qint32 distance);
    void FormatTypologyCells(QList<TypologyColumn>& columns, QList<TypologyRow>& rows, QStringList& cells,
                             bool skipMissing);
    bool CollectCodedStretches(qint32 document, qint32 length, bool noFiller, bool activatedCodesOnly,
                               SegmentRecordArray& items, const QStringList& pageTexts, qint32 columnCount);
    /// The portrait's slices of a document: its coded stretches (with the
    /// white background unless `codedOnly`), merged, cut into `slices`
    /// colours and codings. False when `slices` is 0 or the stretches could
    /// not be read.
    bool ComputeCodeDistribution(qint32 document, qint32 length, qint32 slices, bool codedOnly, bool blend,
                                 QList<quint32>& colours, QList<quint32>& codings, bool activatedCodesOnly,
                                 const QStringList& pageTexts, qint32 columnCount);

    // ---- Lexical search, autocoding and rich-text outputs ------------------
    // Thin calls into the registered lexical service (see lexicalservice.h);
    // without one they do nothing and give 0, false or empty results.

    /// The lexical service; not owned, null leaves these calls idle.
    void SetLexicalService(ILexicalService* service);
    ILexicalService* GetLexicalService() const;
    /// The dictionary's word table writer; not owned, null counts nothing.
    void SetWordTally(IWordTally* tally);
    IWordTally* GetWordTally() const;
    /// The word counter and tag cloud; not owned, null leaves them idle.
    void SetWordCounter(IWordCounter* counter);
    IWordCounter* GetWordCounter() const;
    const WordCountSettings& GetWordCountSettings() const override;
    void SetWordCountSettings(const WordCountSettings& settings);
    /// The words counted by the last count (all occurrences).
    qint64 GetTotalWordCount() const;
    void SetTotalWordCount(qint64 count) override;
    /// Word frequencies into the word table (see IWordCounter); unit 0, 4 or 5.
    void CountWordsAll(qint32 unit, const CSegmentArray* segments);
    bool CountWordsInDocuments(const QList<qint32>& documents, const QList<qint32>& sets, qint32 unit,
                               const CSegmentArray* segments);
    void CollectWords(const QList<qint32>& documents, QByteArray& rtf);
    QString GetStopListText() const override;
    qint32 RunLexicalSearch(const LexicalSearch& search, LexicalHitList& hits);
    static bool AddSearchHit(const LexicalHit& hit, LexicalHitList& hits) { return AddLexicalHit(hit, hits); }
    /// Fills and answers the category-hit list (see ILexicalService).
    const LexicalHitList& SearchCategoryWords(qint32 breakdown, const CSegmentArray* rows);
    /// The category search takes only activated documents.
    void SetCategoryActivatedOnly(bool on);
    bool IsCategoryActivatedOnly() const;
    /// The category search takes only the retrieved segments given to it.
    void SetCategoryInSegmentsOnly(bool on);
    bool IsCategoryInSegmentsOnly() const;
    LexicalHitList& GetCategoryHits();
    /// Hits of the category overviews (MarkCategoryHits appends).
    LexicalHitList& GetOverviewHits();
    QList<qint32>& GetKeptDocuments() override;
    qint32 AutoCodeHits(qint32 code, bool pdfOnly);
    qint32 AutoCodeHitSentences(qint32 code, bool& pdfSeen);
    qint32 AutoCodeHitParagraphs(qint32 code, bool& pdfSeen, bool& tableSeen);
    qint32 AutoCodeHitsRemaining(qint32 code);
    qint32 AutoCodeSearchHits(qint32 code);
    bool WriteSegmentMemos(CRichEditCtrlEx* control, qint32 document, qint32 start, qint32 end) override;
    bool SaveSegmentListRtf(const QString& path, const QList<qint32>& codings);
    bool SaveMemosRtf(const QString& path, const QList<qint32>& memos);
    qint32 FormatSearchHitList(const QList<qint32>& hits, CRichEditCtrlEx* control, bool& pdfSeen);
    qint32 FormatSearchHitCounts(const QList<qint32>& hits, CRichEditCtrlEx* control, bool pdfOnly);
    qint32 FormatSearchHitRanges(const QList<qint32>& hits, CRichEditCtrlEx* control, bool& pdfSeen);
    QString WriteSearchHitsInContext(qint32 hit);
    QString WriteSearchHitsByDocument(qint32 hit);
    QString WriteSearchHitsPlain(qint32 hit);
    /// The number of documents the last find hit, which titles the search-hit list.
    void SetSearchHitDocuments(qint32 count);
    qint32 SearchHitDocuments() const;
    qint32 MarkCategoryHits(qint32 document, qint32 page, const QString& text, qint32 base,
                            const QList<qint32>& categories, QList<qint32>& counts, CRichEditCtrlEx* control,
                            qint32 code);
    qint32 WriteOverview(qint32 document, CRichEditCtrlEx* control);
    qint32 WriteDocumentOverview(qint32 document, qint32 code, RowBuffer* row, CRichEditCtrlEx* control);
    qint32 BuildOverviewRows(qint32 document, qint32 code, qint32 depth, qint32 targetDepth,
                             CRichEditCtrlEx* control);
    /// Empties the overview hits, defines the overview table afresh and
    /// fills it: rows per document and code at the target depth (codes
    /// walked from the given ones), or with depth 0 the documents'
    /// overviews. With the dictionary's validation option the overviews
    /// are also written as plain text into the validation file. False only
    /// when the table cannot be had.
    bool BuildOverviewTable(qint32 targetDepth, const QList<qint32>& documents, const QList<qint32>& codes);
    // ---- Activation of documents and codes ------------------------------------
    // Activation is the ObjectState::Activated bit of a document's or code's
    // State. It lives in memory only: these operations never write it to the
    // file. Every change is announced; the counts of activated documents and
    // codes follow each change. An operation over many objects reruns the
    // retrieval (and, for documents, the code frequencies) once at the end,
    // and only when something changed.

    /// Flips the document's activation; false when it is absent.
    bool ToggleDocumentActivation(qint32 document);
    /// Flips the code's activation; false when it is absent.
    bool ToggleCodeActivation(qint32 code);
    /// Flips every document, then reruns the retrieval and the frequencies.
    void ToggleAllDocuments();
    /// Flips every code, then reruns the retrieval.
    void ToggleAllCodes();
    /// False, changing nothing, when the document is absent or already in
    /// that state. rerun: the retrieval and the code frequencies follow.
    bool ActivateDocument(qint32 document, bool on, bool rerun);
    /// ActivateDocument for the member's document; false when it is absent.
    bool ActivateSetMember(qint32 member, bool on, bool rerun);
    /// Switches the code; byColor decides per code by the codes colour
    /// filter. withSubcodes or byColor, while the option to activate with
    /// subcodes is on: every code below it as well. True when any changed.
    bool SetCodeActivation(qint32 code, bool on, bool rerun, bool withSubcodes, bool byColor);
    /// SetCodeActivation for every top-level code (with subcodes unless by
    /// colour); true when any changed.
    bool ActivateTopCodes(bool on, bool byColor);
    /// SetCodeActivation with subcodes for the member's code.
    bool ActivateCodeSetMember(qint32 member, bool on, bool rerun);
    /// Activates every deactivated document and deactivates every activated
    /// one; the retrieval and the code frequencies run once. False when no
    /// document changed.
    bool InvertDocumentActivation();
    /// The same for every code, with one retrieval.
    bool InvertCodeActivation();
    /// Every document; byColor: on only for documents whose colour is in the
    /// documents colour filter.
    bool ActivateDocumentsByColor(bool on, bool byColor);
    bool ActivateGroupDocuments(qint32 group, bool on);
    bool ActivateSetDocuments(qint32 set, bool on);
    bool ActivateAllSetMembers(bool on);
    /// The codes of every code-set member, each with its subcodes.
    bool ActivateAllCodeSetMembers(bool on);
    /// The codes of the code set's members (0: of every code set), each
    /// with its subcodes.
    bool ActivateCodeSet(qint32 codeSet, bool on);
    /// Activates the documents (codes) whose variables meet the conditions,
    /// read from left to right without precedence, and deactivates the
    /// others. A condition on a field the topic does not have is met. An
    /// empty list changes nothing. True when any row changed.
    bool ActivateByVariables(const QList<ActivationCondition>& conditions, bool codes);
    /// Clears the activation of the documents and/or codes. With both the
    /// retrieval result is dropped without a run; otherwise it is rerun.
    /// notify: the cleared objects, the set members and the retrieval
    /// result are announced and the frequencies recounted.
    void DeactivateAll(bool notify, bool documents, bool codes);
    /// Clears every code's activation and drops the retrieval result.
    void DeactivateAllCodes();
    /// Activates exactly the codes named in a list file, one code path a
    /// line (the last line too, with or without its line end), and reruns
    /// the retrieval once. False for an empty path or a file that cannot be
    /// read, and then nothing changes.
    bool ActivateCodesFromList(const QString& path);
    bool IsCodeActivated(qint32 code) const;
    /// The code or a code above it is activated; false for 0 or an absent code.
    bool IsCodeOrAncestorActivated(qint32 code) const;
    /// The frame's activation commands by item type: 1 all documents, 2 a
    /// group's documents, 3 all document-set members, 4 a set's members, 5 a
    /// document, 6 a set member's document, 7 the top-level codes, 8 a code
    /// (with its subcodes unless flag), 23 all code-set members, 24 a code
    /// set's members, 25 a code-set member's code. Other types change
    /// nothing. True when anything changed.
    bool SetItemActivation(qint32 itemType, qint32 id, bool on, bool flag);

    // ---- Deletion of project objects ------------------------------------------

    bool DeleteItem(qint32 topic, qint32 id) override;
    /// The objects of one user action, all in one transaction: all of them
    /// go or none. An object an earlier one took with it is skipped. False
    /// when nothing was deleted.
    bool DeleteItems(const QList<ObjectRef>& items);
    /// Removes the variable list's row of the field (codes: the codes'
    /// list) and announces it; false when there is none.
    bool DeleteVariableListRow(qint32 field, bool codes);

    // ---- Batch coding -----------------------------------------------------------

    /// The weight the coding options dialog offers next (0 to 100); -1
    /// until a batch was coded in this session.
    qint32 GetBatchCodingWeight() const;
    void SetBatchCodingWeight(qint32 weight);
    /// Codes every segment with the code and weight as one coding action,
    /// each replacing a coding of the code that it overlaps, in one
    /// transaction: when a coding cannot be written or the transaction not
    /// committed, nothing of the batch stays (the trees are rebuilt).
    /// Segments an equal coding holds are skipped. progress hears the
    /// running count of codings written. The codings written (0 after a
    /// failure); belongs is set when one belongs in the current retrieval,
    /// which the caller then reruns. The browser's edits are the caller's
    /// to commit first.
    qint32 CodeSegments(QList<CodingRecord> records, qint32 code, qint32 weight, bool* belongs = nullptr,
                        const std::function<void(qint32)>& progress = {});
    /// The segments of the codings (absent ones skipped) coded once more:
    /// place, text, paragraphs and date, nothing of the old codings'
    /// author, comment, colour or action.
    qint32 CodeSegments(const QList<qint32>& codings, qint32 code, qint32 weight, bool* belongs = nullptr,
                        const std::function<void(qint32)>& progress = {});

private:
    friend struct CKorDocPrivate;
    // Hands the services the document owns its writable store.
    friend class StoreAccess;

    // The state: the engine, the tables, the registry and the working state
    // of the operations; const in const operations.
    std::experimental::propagate_const<std::unique_ptr<CKorDocPrivate>> d;
};
