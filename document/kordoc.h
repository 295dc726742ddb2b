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
#include "store/storeids.h"

#include <QByteArray>
#include <QFlags>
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

class Activation;
class Codings;
class CRichEditCtrlEx;
class CWorkbook;
class ObjectListRegistry;
class OptionsRecord;
class ProjectDataEngine;
class ProjectQueries;
class TopicDatabase;
class UpgradeSteps;
class WordList;
struct FieldDescriptor;
struct ObjectRef;
struct CKorDocPrivate;
class JetReader;
class MediaMarks;
class MemosAndLinks;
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
struct OrderNotifyInfo;
struct ListNotifyInfo;
struct RecordNotifyInfo;

/// How NewTableDocument makes its document.
enum class NewDocumentOption {
    None = 0x0,
    Append = 0x1,     ///< announced at the end of the group's documents rather than first
    WithTable = 0x2,  ///< the content is an empty table rather than nothing
};
Q_DECLARE_FLAGS(NewDocumentOptions, NewDocumentOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(NewDocumentOptions)

/// @short What CKorDoc::NewCode makes a code from.
struct CodeRecord {
    qint32 parent = 0;  ///< 0: top level
    QString name;       ///< empty: the default name; longer than 63 units: kept whole as the alias
    qint32 color = 0;   ///< a palette index or a COLORREF
    QString author;     ///< empty: the project's user name
    QDateTime date;     ///< invalid: now
    qint32 memoId = 0;
    qint32 position = 0;  ///< where it is shown among its siblings: 0 first, -1 last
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
/// UI thread only. The few windows and engines that need only part of it
/// (the model editor, the word counter, the dictionary, the stop list, the
/// new-code dialog, the retrieved segments) see it through the role
/// interfaces it implements; everyone else takes the document itself.
class CKorDoc final : public ModelerRole,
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
    /// The current local time; tests inject a fixed one.
    using Clock = std::function<QDateTime()>;
    /// Opens a legacy file for conversion in this process; tests serve
    /// tables from memory this way. Without one the file is converted by
    /// the helper program in a process of its own.
    using JetOpener = std::function<std::unique_ptr<JetReader>(const QString& path, QString* error)>;
    /// The references of the stored models to outside files, as stored;
    /// the model store fills it once it exists.
    using StoredModelFiles = std::function<QStringList()>;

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
        /// Commit; the outermost commit then resets every window and fills
        /// the trees again instead of announcing (an import, a merge).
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
    /// The registered engine, or without one a service that retrieves
    /// nothing and leaves its outputs empty.
    IRetrievalService& GetRetrieval();
    /// Reruns the retrieval through the registered service (or only counts
    /// its rows); the number of retrieved segments, 0 without a service.
    qint32 RunRetrieval(const OptionsRecord& settings, RetrievalRun run);

    // ---- State ------------------------------------------------------------

    /// The open project's engine; null while no project is open.
    ProjectDataEngine* GetEngine() const;
    const TopicDatabase& GetDatabase() const;
    /// Stores the browser's edits of a document (its text, then its codings,
    /// memo places, links and time marks, then the codings' coverage) as one
    /// Transaction and announces the document; the windows hear of the
    /// rest once it is stored. A link deleted takes the link that names it
    /// as its partner, which is then not written. False, with nothing of the
    /// edits stored, memory as before and nothing announced, when any write
    /// fails or a row to write is not there.
    [[nodiscard]] bool CommitDocumentEdits(const DocumentEdits& edits);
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
    [[nodiscard]] bool RemoveListRow(qint32 topic, qint32 key);
    /// Gives each item of the topic the colour (SetItemColor), as one
    /// transaction; false when it could not be committed.
    [[nodiscard]] bool SetItemColors(qint32 topic, const QList<qint32>& items, qint32 color);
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
    /// The project's retrieval settings, stored under "Options".
    OptionsRecord& GetRetrievalSettings();
    /// The colour filters and quick codes; they outlive a project.
    ProgramLists& GetProgramLists();
    /// The document's own title, kept when no main window takes it.
    QString GetTitle() const;
    /// The document shown in the browser; 0 for none.
    qint32 GetShownDocument() const;
    /// The code whose State carries kSpecialCodeBits[slot]; 0 for none.
    qint32 GetSpecialCode(int slot) const;
    /// The stop list and the dictionary file (wordlist.h).
    const WordList& GetWords() const;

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
    [[nodiscard]] std::unique_ptr<ProjectDataEngine> OpenProjectFile(const QString& path, const QString& dataType);
    /// A new project file of the current schema and the data type, opened;
    /// null (with a message) when the path names the open project or a file
    /// that exists. A new file needs none of the one-time repairs: their
    /// keys are stored as done.
    [[nodiscard]] std::unique_ptr<ProjectDataEngine> CreateProjectFile(const QString& path, const QString& dataType);
    /// Takes the engine, loads every stored topic, runs the upgrade steps,
    /// loads the settings, rebuilds the trees and shows the document last
    /// shown. False for a null engine, and (with a message) when a topic
    /// cannot be loaded: the project open before, if any, is loaded again.
    /// `imported`: the project was just made by importing a foreign project.
    [[nodiscard]] bool OpenProject(std::unique_ptr<ProjectDataEngine> engine, bool imported);
    /// Loads the stored topics registered in target from the engine, which
    /// becomes their listener, and names the built-in fields in the current
    /// language. False at the first topic that cannot be loaded, with the
    /// engine's reason in error.
    [[nodiscard]] bool LoadProjectTables(ProjectDataEngine& engine, TopicDatabase& target, bool showProgress,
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
    [[nodiscard]] bool SetOpenDocument(qint32 document, OpenMode mode);
    /// Removes the hyperlink fields from every rich-text document.
    [[nodiscard]] bool RemoveAllHyperlinks();

    // ---- One-time upgrade steps -------------------------------------------

    /// The UpgradeSteps part (upgradesteps.h), which tells when a step runs
    /// and what it stores.
    UpgradeSteps& GetUpgradeSteps();
    /// UpgradeSteps::UpgradeMemoSource for the project memo; false when it
    /// failed.
    [[nodiscard]] bool UpgradeMemoSource(bool force);

    // ---- Project settings ---------------------------------------------------

    /// Writes the retrieval settings, the project memo, the colour filters
    /// and the quick codes; nothing without an engine.
    void SaveProjectSettings();
    /// Reads them back; a missing key leaves the list empty or the memo 0.
    void LoadProjectSettings();
    [[nodiscard]] bool WriteSettingString(const QString& key, const QString& text);
    [[nodiscard]] bool ReadSetting(const QString& key, QString& text);
    [[nodiscard]] bool DeleteSetting(const QString& key);
    [[nodiscard]] bool WriteSettingData(const QString& key, const QByteArray& bytes);
    [[nodiscard]] bool ReadSettingData(const QString& key, QByteArray& bytes);
    /// The code's stored alias, else its display text; empty without engine.
    QString GetCodeAlias(qint32 code);
    [[nodiscard]] bool DeleteCodeAlias(qint32 code);

    // ---- Backup -------------------------------------------------------------

    /// Saves the settings, then writes a compacted copy of the open project
    /// to target, which must not exist (nor be the project); the project
    /// stays open. False with the reason in error (empty without engine).
    [[nodiscard]] bool BackupProject(const QString& target, QString& error);
    /// Stores today as the date of the last automatic backup.
    void StoreBackupDate();
    /// The date of the last automatic backup; a project without one (or
    /// with a malformed one) stores today and answers today.
    QDate GetLastBackupDate();
    /// Whole days since the last automatic backup when automatic backups
    /// are on and that many days reach the interval; otherwise 0.
    int GetDaysSinceBackup();
    /// Where a backup made now goes: "<folder>/<project name>_yyyymmdd-hhmmss.kv4"
    /// of now, numbered on past a name that another file's log, index or
    /// journal takes (MakeFreeProjectName). Empty where a backup of this
    /// second is there already, and without engine.
    QString MakeBackupPath(const QString& folder) const;
    /// The project file's name without folder and extension.
    QString GetProjectName() const;

    // ---- Memory-only topics -----------------------------------------------

    /// Resets and defines the fields of the memory-only list topics.
    void DefineListColumns();
    void PrepareWordTable(const QList<qint32>& ids, qint32 kind) override;
    bool AddWordRow(const QString& word, qint32 count, double percentage,
                    const QList<std::pair<qint32, qint32>>& counts) override;
    qint32 AddToWordRow(qint32 key, const QString& word, qint32 entry, qint32 column, qint32 count) override;
    void SetWordPercentage(qint32 key, double percentage) override;
    /// Creates (or resets) the overview table and defines its columns: the
    /// seven fixed ones and one per dictionary category of Type 0.
    [[nodiscard]] bool DefineOverviewTable();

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
    bool BeginRename(qint32 topic, qint32 key);
    int SelectInLists(qint32 topic, qint32 key);
    /// Every list sorts the children of the node (kind, key); the subcodes
    /// of code 0 are the top-level codes.
    void SortInLists(qint32 kind, qint32 key, qint32 direction);
    /// Adds a colour (COLORREF) to the codings colour filter once.
    void AddColorFilterCode(quint32 color);
    /// Index of the single largest count; -1 when none is above 0, -2 when
    /// the largest occurs more than once.
    static int FindUniqueMaximum(const QList<qint32>& counts);
    /// Announces the whole project to the windows again, as after opening.
    void RebuildTree(bool resetFont);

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
    /// Writes a tree's order, and the move that changed it, in one
    /// transaction: the panes hear the move as a change and the order once
    /// per topic (NotifyReordered). A refusal changes nothing and is told in
    /// one message; result false.
    void HandleStoreOrder(OrderNotifyInfo& info);
    quint32 GetItemColor(qint32 kind, qint32 id) const override;
    bool IsSpecialCode(qint32 code) const;

    // ---- Variable lists and project queries -------------------------------

    /// The project's queries on its rows (projectqueries.h).
    const ProjectQueries& GetQueries() const override;
    /// The name of a field type as the variable lists show it.
    static QString VariableTypeName(qint32 type);
    /// Refills the codes' (or documents') variable list from the fields.
    [[nodiscard]] bool BuildVariableList(bool codes);
    /// The documents' variable made from code frequencies with the name
    /// (case ignored), added when there is none; 0 when adding failed.
    qint32 GetCodeVariableField(const QString& name);
    /// Stores a code's long name; the code's own name deletes the alias.
    /// False when the project refused the write.
    [[nodiscard]] bool SetCodeAlias(qint32 code, const QString& alias);
    bool IsActivated(qint32 kind, qint32 id) const override;
    qint32 CountActivatedRelated(qint32 topic, qint32 parentTopic, qint32 parentKey) const;
    /// The project file's folder with a trailing "/"; empty without one.
    QString GetProjectFolder() const;
    /// Inserts the project's counts at the start of the control.
    [[nodiscard]] bool WriteProjectStatistics(CRichEditCtrlEx& edit);
    /// The full names of the activated codes as UTF-16 lines; false (with a
    /// message) when the file cannot be written, which then stays as it was.
    [[nodiscard]] bool ExportActivatedCodeNames(const QString& path);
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
    [[nodiscard]] bool NewDocumentGroup();
    /// The new group's id; 0 on failure.
    [[nodiscard]] qint32 NewDocumentGroupNamed(const QString& name, qint32 position = 0);
    /// A rich-text document in the group (0: top level, else it must
    /// exist). Size is the character count of the text as the hidden
    /// rich-edit control loads it, the count every coding position uses.
    /// The new id; 0 on failure.
    [[nodiscard]] qint32 NewDocument(qint32 group, const QString& name, const QByteArray& rtf, const QString& mediaFile);
    /// An empty document, or WithTable one whose content is an empty table
    /// of rows x columns; announced at the end of the group's documents
    /// with Append, else first. The new id; 0 on failure.
    [[nodiscard]] qint32 NewTableDocument(qint32 group, const QString& name, const QString& mediaFile, NewDocumentOptions options,
                            qint32 rows, qint32 columns);
    /// A document whose content is the bytes (PDF, picture, table, or an
    /// "EXTERN:" reference to a file) of the DocumentKind. Size is the byte
    /// count unless the content is a reference. The new id; 0 on failure.
    [[nodiscard]] qint32 NewExternalDocument(qint32 group, const QString& name, const QByteArray& content, qint32 kind);
    /// The groups and documents of one file import, with the media marks of
    /// transcripts, all in one transaction; announced only once written.
    /// `ids` gets the new documents' ids in the batch's order. False, with
    /// nothing written or announced, when a write failed.
    [[nodiscard]] bool AddImportedDocuments(const DocumentImportBatch& batch, QList<qint32>& ids);
    /// A copy of the source with its content, named "<name> (<key>)", in a
    /// group (targetKind 2) or in the group of a document and after it
    /// (targetKind 5); it starts without codings, memos and memo. False for
    /// another kind, an absent source or target, or a failed write.
    [[nodiscard]] bool DuplicateDocument(qint32 source, qint32 targetKind, qint32 target);
    /// For imports: finds the document named documentName in the group named
    /// groupName (both trimmed, cut to 63 units and compared without case;
    /// an empty group name is the top level) and reads it into row. With
    /// create, a missing group and document are made (an empty document)
    /// and read into row; a document that exists already gives false, so
    /// no duplicate is made. Without create, false when either is missing.
    [[nodiscard]] bool FindOrCreateDocument(const QString& groupName, const QString& documentName, RowBuffer& row,
                              bool create);
    /// A set (empty name: the default) whose members are the activated
    /// documents in store order. False when the set row cannot be written.
    [[nodiscard]] bool NewDocumentSet(const QString& name);
    /// A set with the default name whose members are the group's documents.
    [[nodiscard]] bool NewDocumentSetFromGroup(qint32 group);
    /// Makes the document a member of the set, announced at position.
    /// False, announcing nothing, when the document or set is absent, the
    /// document is already a member, or the row cannot be written.
    [[nodiscard]] bool AddDocumentSetMember(qint32 document, qint32 set, qint32 position);
    /// SetOpenDocument for the member's document; false when it is absent.
    [[nodiscard]] bool OpenSetMemberDocument(qint32 member, OpenMode mode);
    /// Opens the documents from the last to the first, the first as the
    /// current one (NewTab), the others only offered (TabOnly); with
    /// resetTabs the open tabs are dropped first.
    void OpenDocuments(const QList<qint32>& documents, bool resetTabs);
    /// ExtLink1 to ExtLink3 of the document; false (the texts unchanged)
    /// when it is absent.
    [[nodiscard]] bool GetDocumentSourceInfo(qint32 document, QString& link1, QString& link2, QString& link3) const;

    // ---- Stored models ---------------------------------------------------------

    [[nodiscard]] bool ListModels(QList<qint32>& ids, QStringList& names) const override;
    [[nodiscard]] bool ReadModel(StoredModel& model) const override;
    [[nodiscard]] bool WriteModel(StoredModel& model) override;
    [[nodiscard]] bool RenameModel(qint32 id, const QString& name) override;
    [[nodiscard]] bool DeleteModel(qint32 id) override;

    // ---- External files --------------------------------------------------------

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

    /// The table exports; not owned, null writes nothing.
    void SetExportService(IExportService* service);
    /// The registered exports, or without one a service that writes nothing
    /// and answers false.
    IExportService& GetExports();
    /// A document's content as its file holds it: the stored bytes, or for
    /// a document kept outside the project ("EXTERN:") the resolved file's
    /// bytes. False when there is none (`error` empty) or the file cannot
    /// be read (the reason in `error`).
    [[nodiscard]] bool GetDocumentContentBytes(qint32 document, QByteArray& bytes, QString* error = nullptr);
    /// The plain text of a coding (topic 10) or memo (11). A picture or PDF
    /// coding with pictures allowed gives its area as JPEG bytes in
    /// `picture` and its size, the text empty. `edit` (made when null)
    /// reads the rich text; many calls should share one.
    [[nodiscard]] bool GetObjectPlainText(qint32 topic, qint32 id, QString& text, bool picturesAllowed, QByteArray* picture = nullptr,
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
    [[nodiscard]] std::unique_ptr<MergeSource> OpenMergeSource(const QString& path);
    /// Adds the whole source to the open project, all or nothing; with
    /// replaceCodeMemos the memos of merged codes replace those of codes
    /// the project has already. Windows hear nothing while it runs and are
    /// reset once it is committed; a failure (with a message) leaves memory,
    /// file and windows as they were.
    [[nodiscard]] bool MergeProject(MergeSource& source, bool replaceCodeMemos);
    /// Converts a legacy Jet file into a new project file at target (which
    /// must not exist), leaving the legacy file alone; false with a message.
    [[nodiscard]] bool ConvertLegacyFileTo(const QString& path, const QString& target);

    // ---- Teamwork exchange ----------------------------------------------------
    // The imports run the registered exchange service (teamexchangeservice.h)
    // in the document's transaction; the exports, which do not change the
    // project, are the caller's to run on the service itself. Without one
    // nothing is exchanged. A failure or refusal is shown and leaves project
    // and exchange file as they were.

    /// The exchange; not owned, null exchanges nothing.
    void SetExchangeService(ITeamExchangeService* service);
    ITeamExchangeService* GetExchangeService() const;
    /// Windows hear nothing until the import is committed, then are reset.
    [[nodiscard]] bool ImportCodeSystemFromExchange(const QString& path);
    [[nodiscard]] bool ImportExchangeFile(const QString& path, qint32 scope, qint32 id, IExchangeImportHost& host,
                                          ExchangeChoices& choices);

    // ---- Codes, code sets, code variables and code frequencies -------------
    // Creation, names and failures as for documents above. A name longer
    // than 63 units is stored whole as the code's alias, once the row is in
    // the file. A colour of kPaletteGreen is stored as index 0.

    /// The new code's id; 0 on failure (or an absent parent).
    [[nodiscard]] qint32 NewCode(const CodeRecord& record);
    /// Walks the backslash-separated path from the parent, each part found
    /// among the subcodes by name without case (cut to 63 units). A missing
    /// part is made when create is set (in store, default the project's:
    /// only the project's own store announces); the last part gets the
    /// state bits (and with a special-code bit its colour) and is announced
    /// after `position`, the codes above it at the end of their parent. With
    /// log, a line per new code; found takes each code found or made. The
    /// last code's id; 0 for an empty path or part, or a missing part
    /// without create.
    [[nodiscard]] qint32 AddCodeByPath(qint32 parent, const QString& path, bool create, TopicDatabase* store = nullptr,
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
    [[nodiscard]] bool CopyCodeSubtree(qint32 source, qint32 target, bool under);
    /// A code set (empty name: the default) whose members are the activated
    /// codes in store order; false when the set row cannot be written.
    [[nodiscard]] bool NewCodeSet(const QString& name);
    /// A set of the code followed by its direct subcodes.
    [[nodiscard]] bool NewCodeSetFromSubcodes(qint32 code);
    /// As AddDocumentSetMember, for codes and code sets.
    [[nodiscard]] bool AddCodeSetMember(qint32 code, qint32 set, qint32 position);
    /// A document variable named after the code that counts its codings
    /// (integer), or names the subcode coded most often (categorical, text).
    /// The new field's id; 0 on failure.
    [[nodiscard]] qint32 CreateCodeVariable(qint32 code, bool categorical);
    /// Sets the variable of every document to the count of the code's
    /// codings in it (categorical: the value UpdateCategoricalValue gives
    /// each document). False when a value could not be written.
    [[nodiscard]] bool FillCodeVariable(qint32 code, qint32 field, bool categorical);
    /// The document's value: the display name of the direct subcode of the
    /// parent coded most often in it, the tie text when the largest count is
    /// shared, empty when none is coded.
    [[nodiscard]] bool UpdateCategoricalValue(qint32 document, qint32 parent, qint32 field);
    /// Deletes the code's document variable (and its row of the variable
    /// list) and then forgets it in the code; false when there is none or
    /// the deletion failed.
    [[nodiscard]] bool ClearCodeLinks(qint32 code, bool categorical);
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
    [[nodiscard]] bool SetItemColor(qint32 topic, qint32 id, qint32 color);
    /// The distinct colours (COLORREF) of the named codes in colour order;
    /// the given colour joins the codings colour filter when no code has it.
    void CollectCodeColors(QList<COLORREF>& colors, qint32 color);
    /// The lines of an activation list: how many there were (blank lines
    /// aside), and those left out because they name no code of the project,
    /// or more than one (sibling codes of the same name).
    struct ListActivation {
        qsizetype lines = 0;
        QStringList unknown;
        QStringList several;
    };
    /// Activates exactly the codes named in a list file, one code path a
    /// line (the last line too, with or without its line end), and reruns
    /// the retrieval once. A line that names several codes activates none
    /// of them. False for an empty path or a file that cannot be read, and
    /// then nothing changes. `outcome`, when given, gets the lines read and
    /// those left out.
    [[nodiscard]] bool ActivateCodesFromList(const QString& path, ListActivation* outcome = nullptr);

    // ---- Codings ---------------------------------------------------------------
    // A coding is a segment of a document assigned to a code: a range of
    // rich-edit positions, or a rectangle (PosX1, StartChar)-(PosX2,
    // FinishChar) on a page. A stored end one past the text's length (older
    // files counted the last paragraph mark) is kept as stored and read as
    // the text's end. Codings of code 0 are temporary rows and count nowhere.

    /// Adding codings, copying and moving them, the pending codings, coded
    /// batches and the coding actions (codings.h).
    Codings& GetCodings();
    const Codings& GetCodings() const;
    /// For a run adding thousands of codings in the open Transaction: the
    /// counters of the codes and documents they count in are counted up
    /// aside and put in their rows once each when the outermost commits.
    /// Until then those counters are not read or changed otherwise, and
    /// the codings of those codes are only added to (a new coding's overlap
    /// test then knows them without a scan). The new codings' records are
    /// written to the file on a thread of their own meanwhile; a refused
    /// one fails the run at the latest when it commits (Codings::BatchFailed;
    /// Codings::SettleDocument writes a document's counters beside the run).
    void CountNewCodingsAtCommit();
    /// Writes text (CommentAsStored) into the coding's comment only when
    /// that is empty and the text is not; announced.
    [[nodiscard]] bool SetCodingComment(qint32 coding, const QString& text);
    /// Stores the weight (pulled into 0 to 100) of the coding and announces
    /// it; false when the coding is absent, the weight is the stored one or
    /// the row was not written.
    [[nodiscard]] bool SetCodingWeight(qint32 coding, qint32 weight);
    /// Replaces the comment of a coding or media mark (CommentAsStored)
    /// and announces it; false when the row is absent, the comment is the
    /// stored one or the row was not written.
    [[nodiscard]] bool ReplaceComment(qint32 topic, qint32 key, const QString& text);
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

    /// Codings in one transaction, announced together.
    [[nodiscard]] bool DeleteCodings(const QList<qint32>& codings);
    /// Deletes both ends of a link pair and the map links naming either.
    [[nodiscard]] bool DeleteLink(qint32 link);
    /// The mark alone; MediaMarks::Delete also closes the gap in the times.
    [[nodiscard]] bool DeleteMediaMarkRow(qint32 mark);

    // ---- Memos, links and media marks -----------------------------------------

    /// The memos and the links between places in documents
    /// (memosandlinks.h), and the media time marks (mediamarks.h).
    MemosAndLinks& GetMemosAndLinks();
    const MemosAndLinks& GetMemosAndLinks() const;
    MediaMarks& GetMediaMarks();
    const MediaMarks& GetMediaMarks() const;
    QList<qint32> GetMemoCodes(qint32 memo) override;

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
    [[nodiscard]] bool RecomputeDocumentCodings(qint32 document, const CRichEditCtrlEx& edit);
    /// For the text codings of every rich-text document of the project's
    /// own: paragraphs, preview, the segment's RTF, area and coverage, each
    /// document's text laid out once.
    [[nodiscard]] bool RebuildAllCodings();
    /// Codings and memos of every document and codings of every code
    /// counted again (code-0 rows never), changes announced, then the
    /// frequencies recounted.
    [[nodiscard]] bool RecountCodings();
    /// The distinct documents of the codings and the distinct groups of
    /// those documents (the top level not counted); absent codings skipped.
    void CountCodingSources(const QList<qint32>& codings, qint32& documents, qint32& groups) const;
    /// The picture of an area coding of a picture or PDF document, saved or
    /// copied as the image routines do; false for other kinds or no content.
    [[nodiscard]] bool SaveCodingImage(const CodingRecord& coding, int& maxHeight, int& maxWidth, bool save);

    // ---- Coder agreement by segments -----------------------------------------

    /// Compares the codings of the listed codes in two documents coded by
    /// two coders: each coding looks for the first coding of the other
    /// document with its code and page whose overlap over union reaches
    /// minimumOverlap percent (text codings by their ranges, area codings by
    /// their rectangles). The comparison table (topic 29) gets a row per
    /// coding, the agreement table (topic 30) a row per listed code and a
    /// total row (code 0); both are emptied first. False for one document
    /// compared with itself or an absent document.
    [[nodiscard]] bool CompareCoderSegments(qint32 first, qint32 second, const QList<qint32>& codes, qint32 minimumOverlap);

    // ---- Word counts, word lists and dictionary files ------------------------

    qint32 CountWords(QString& text, WordCounts& words, WordCounts* second, bool count) const override;
    bool FindWordPosition(const QString& word, qsizetype* position = nullptr) override;
    bool RemoveWord(const QString& word) override;
    void SetWordList(const QString& text, bool append) override;
    const QStringList& GetWordList() const override;
    /// The first category (store order) of the name, without case; 0.
    qint32 FindCategoryByName(const QString& name) const;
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
    [[nodiscard]] qint32 AddCategoryEntry(qint32 category, const QString& word);
    [[nodiscard]] bool ExportTabbedList(const QString& path, const QList<qint32>& categories) override;
    [[nodiscard]] bool ImportTextFile(const QString& path, QList<qint32>* categories, DictionaryRead* outcome = nullptr) override;
    [[nodiscard]] DictionaryRead ReplaceDictionary(const QString& path, QList<qint32>* categories) override;
    bool IsDictionaryFileUnread() const override;
    void DeleteAllCategories() override;
    /// Adds the words as new entries of the category, in order, each word
    /// once; words it holds already are skipped. Announces nothing. The new
    /// entries' keys.
    QList<qint32> AddCategoryEntries(qint32 category, const QStringList& words);
    QList<qint32> AddWordRowsToCategory(qint32 category, const QList<qint32>& wordIds) override;
    [[nodiscard]] qint32 AddDictionaryCategory(qint32 parent, int nameTextId) override;
    [[nodiscard]] qint32 AddDictionaryEntry(qint32 category, int wordTextId) override;
    QList<qint32> MoveDictionaryEntries(const QList<qint32>& entries, qint32 category) override;
    QList<qint32> GetDictionaryCategories() const override;
    qint32 GetCategoryParent(qint32 category) const override;
    QList<qint32> GetCategoryEntries(qint32 category) const override;
    const QString& GetDictionaryFile() const override;
    void SetDictionaryFile(const QString& path) override;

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
    /// alone and makes the result false, as does a column whose values the
    /// project refused (each column whole or not at all); `skipped` gets
    /// the names of the columns not transferred.
    [[nodiscard]] bool TransferTableVariables(QStringList* skipped = nullptr);

    // ---- Result segments and code relations ------------------------------
    // The result segments of combined codings live in the memory-only topic
    // ObjectKind::RetrievedSegments, never in the project file.

    /// Adds a result segment (no code of its own in the project) to the
    /// memory-only topic with the row's document, code, positions, weight
    /// and page, the text and the paragraphs; the new key goes into the
    /// row's coding. Nothing is written to the file and nothing announced.
    [[nodiscard]] bool AddSegmentCoding(CSegmentRow& row, const QByteArray& text, qint32 firstParagraph, qint32 lastParagraph);
    /// Empties the memory-only result topic.
    void ClearSegmentCodings();
    /// The text of a result segment; false when it does not exist.
    [[nodiscard]] bool ReadSegmentText(qint32 segment, QByteArray& text) const;
    /// The co-occurrence list IRetrievalService::CountCodingsForChart fills.
    QList<CoOccurrence>& GetCoOccurrences();

    // ---- Lexical search, word counts and the overview table ----------------

    /// The lexical service; not owned, null leaves it idle.
    void SetLexicalService(ILexicalService* service);
    /// The registered lexical service, or without one a service that does
    /// nothing and gives 0, false or empty results.
    ILexicalService& GetLexical();
    /// The dictionary's word table writer; not owned, null counts nothing.
    void SetWordTally(IWordTally* tally);
    IWordTally* GetWordTally() const;
    /// The word counter and tag cloud; not owned, null leaves them idle.
    void SetWordCounter(IWordCounter* counter);
    /// The registered word counter, or without one a counter that counts
    /// nothing and answers false.
    IWordCounter& GetWordCounter();
    const WordCountSettings& GetWordCountSettings() const override;
    void SetWordCountSettings(const WordCountSettings& settings);
    /// The words counted by the last count (all occurrences).
    qint64 GetTotalWordCount() const;
    void SetTotalWordCount(qint64 count) override;
    QString GetStopListText() const override;
    /// What the lexical search keeps between its calls (lexicalservice.h).
    LexicalState& GetLexicalState();
    QList<qint32>& GetKeptDocuments() override;
    std::unique_ptr<SegmentMemoWriter> SegmentMemos(CRichEditCtrlEx& report) override;
    /// Appends the blocks of the document's memos anchored from start to
    /// end (SegmentMemoWriter::Write of a writer of its own).
    [[nodiscard]] bool WriteSegmentMemos(CRichEditCtrlEx* control, qint32 document, qint32 start, qint32 end);
    /// Empties the overview hits, defines the overview table afresh and
    /// fills it: rows per document and code at the target depth (codes
    /// walked from the given ones), or with depth 0 the documents'
    /// overviews. With the dictionary's validation option the overviews
    /// are also written as plain text into the validation file. False only
    /// when the table cannot be had.
    [[nodiscard]] bool BuildOverviewTable(qint32 targetDepth, const QList<qint32>& documents, const QList<qint32>& codes);

    // ---- Activation of documents and codes ------------------------------------

    /// The activation of documents and codes, its questions and its counters.
    Activation& GetActivation();
    const Activation& GetActivation() const;

    // ---- Deletion of project objects ------------------------------------------

    [[nodiscard]] bool DeleteItem(qint32 topic, qint32 id) override;
    /// The objects of one user action, all in one transaction: all of them
    /// go or none. An object an earlier one took with it is skipped. False
    /// when nothing was deleted.
    [[nodiscard]] bool DeleteItems(const QList<ObjectRef>& items);
    /// Removes the variable list's row of the field (codes: the codes'
    /// list) and announces it; false when there is none.
    [[nodiscard]] bool DeleteVariableListRow(qint32 field, bool codes);

private:
    friend struct CKorDocPrivate;
    // Hands the services the document owns its writable store.
    friend class StoreAccess;

    // The state: the engine, the tables, the registry and the working state
    // of the operations; const in const operations.
    std::experimental::propagate_const<std::unique_ptr<CKorDocPrivate>> d;
};
