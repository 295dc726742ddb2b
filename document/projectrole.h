#pragma once

#include "document/documentframe.h"
#include "document/openmode.h"
#include "document/projectmergeservice.h"
#include "document/retrievalservice.h"
#include "document/teamexchangeservice.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct DocumentEdits;
struct SearchHitRow;

class JetReader;

/// @short The open project as a whole: the services of the shell, its
/// state, opening and closing, upgrades, settings, backups and the memory-only
/// topics.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class ProjectRole {
public:
    /// The current local time; tests inject a fixed one.
    using Clock = std::function<QDateTime()>;
    /// Opens a legacy file for conversion in this process; tests serve
    /// tables from memory this way. Without one the file is converted by
    /// the helper program in a process of its own.
    using JetOpener = std::function<std::unique_ptr<JetReader>(const QString& path, QString* error)>;
    // ---- Services of the shell --------------------------------------------

    /// The main window's services; not owned, null runs headless.
    virtual void SetFrame(IDocumentFrame* frame) = 0;
    virtual IDocumentFrame* GetFrame() const = 0;
    virtual void SetClock(Clock clock) = 0;
    virtual QDateTime Now() const = 0;
    virtual void SetJetOpener(JetOpener opener) = 0;
    /// How long the helper program may take over a legacy file; 0 for the
    /// usual limit.
    virtual void SetLegacyConversionTimeout(int milliseconds) = 0;
    /// The retrieval engine; not owned, null runs no retrieval.
    virtual void SetRetrievalService(IRetrievalService* service) = 0;
    /// Reruns the retrieval through the registered service (or only counts
    /// its rows); the number of retrieved segments, 0 without a service.
    virtual qint32 RunRetrieval(const OptionsRecord& settings, RetrievalRun run) = 0;

    // ---- State ------------------------------------------------------------

    /// The open project's engine; null while no project is open.
    virtual ProjectDataEngine* GetEngine() const = 0;
    /// Stores the browser's edits of a document (its text, then its codings,
    /// memo places, links and time marks, then the codings' coverage) as one
    /// transaction and announces the document. False, with nothing of the
    /// edits stored and memory as before, when any write fails.
    [[nodiscard]] virtual bool CommitDocumentEdits(const DocumentEdits& edits) = 0;
    /// Replaces the search hits (a memory-only topic) with the rows, in
    /// order, and shows the hits' category column only for the dictionary's
    /// hits. The keys of the new hits and the documents of those stored, in
    /// first-seen order.
    virtual QList<qint32> ReplaceSearchHits(const QList<SearchHitRow>& rows, bool dictionaryHits,
                                    QList<qint32>* documents = nullptr) = 0;
    /// Marks the hits, which leaves them out of autocoding and the outputs,
    /// and announces each; the hits marked.
    virtual QList<qint32> MarkSearchHits(const QList<qint32>& hits) = 0;
    /// The author of new objects, set by the shell; it outlives a project.
    virtual void SetUserName(const QString& name) = 0;
    /// Empties a memory-only list topic (search hits, link table, variable
    /// overview) without announcing it.
    virtual void ClearListTopic(qint32 topic) = 0;
    /// Removes one row of a memory-only list topic without announcing it;
    /// false when it is absent.
    [[nodiscard]] virtual bool RemoveListRow(qint32 topic, qint32 key) = 0;
    /// Gives each item of the topic the colour (SetItemColor), as one
    /// transaction; false when it could not be committed.
    [[nodiscard]] virtual bool SetItemColors(qint32 topic, const QList<qint32>& items, qint32 color) = 0;
    /// The project's retrieval settings, stored under "Options".
    virtual OptionsRecord& GetRetrievalSettings() = 0;
    /// The colour filters and quick codes; they outlive a project.
    virtual ProgramLists& GetProgramLists() = 0;
    /// The document's own title, kept when no main window takes it.
    virtual QString GetTitle() const = 0;
    /// The document shown in the browser; 0 for none.
    virtual qint32 GetShownDocument() const = 0;
    virtual qint32 GetProjectMemo() const = 0;
    /// The code whose State carries kSpecialCodeBits[slot]; 0 for none.
    virtual qint32 GetSpecialCode(int slot) const = 0;
    virtual int GetMinWordLength() const = 0;
    /// Word-list lookups find nothing while this is off.
    virtual bool IsWordListOn() const = 0;

    // ---- The document class -----------------------------------------------

    /// Shows the title on the main window; without one keeps it as the
    /// document's own title.
    virtual void SetTitle(const QString& title) = 0;
    /// Resets every topic table; the tables stay registered.
    virtual void DeleteContents() = 0;
    /// Detaches, closes and frees the engine; nothing without one.
    virtual void CloseDatabase() = 0;
    /// Forgets the shown document, the pending code and the activated
    /// counts, resets every table and tells every window to drop its
    /// content. The engine, the project memo and the settings stay.
    virtual void ResetCaches() = 0;

    // ---- Opening and closing ----------------------------------------------

    /// An opened engine for the file at path, owned by the caller, or null
    /// (the reason shown through the message service). A legacy Jet file is
    /// first copied into a new project file beside it (ConvertedProjectPath);
    /// the old file stays. Never creates a project and never touches the
    /// project that is open, so a failed open leaves it open. What the open
    /// writes into the file is committed only when OpenProject accepts it.
    [[nodiscard]] virtual std::unique_ptr<ProjectDataEngine> OpenProjectFile(const QString& path, const QString& dataType) = 0;
    /// A new project file of the current schema and the data type, opened;
    /// null (with a message) when the path names the open project or a file
    /// that exists. A new file needs none of the one-time repairs: their
    /// keys are stored as done.
    [[nodiscard]] virtual std::unique_ptr<ProjectDataEngine> CreateProjectFile(const QString& path, const QString& dataType) = 0;
    /// Takes the engine, loads every stored topic, runs the upgrade steps,
    /// loads the settings, rebuilds the trees and shows the document last
    /// shown. False for a null engine, and (with a message) when a topic
    /// cannot be loaded: the project open before, if any, is loaded again.
    /// `imported`: the project was just made by importing a foreign project.
    [[nodiscard]] virtual bool OpenProject(std::unique_ptr<ProjectDataEngine> engine, bool imported) = 0;
    /// Loads the stored topics registered in target from the engine, which
    /// becomes their listener, and names the built-in fields in the current
    /// language. False at the first topic that cannot be loaded, with the
    /// engine's reason in error.
    [[nodiscard]] virtual bool LoadProjectTables(ProjectDataEngine& engine, TopicDatabase& target, bool showProgress,
                                         QString* error = nullptr) = 0;
    /// True when path names the open project's file (canonical paths).
    virtual bool IsOpenProjectPath(const QString& path) const = 0;
    /// Finds the special codes again (GetSpecialCode).
    virtual void FindSpecialCodes() = 0;
    /// The first document, in key order, that was shown in the browser; 0.
    virtual qint32 FirstOpenDocument() const = 0;
    /// Makes the document the one shown in the browser (TabOnly: only offers
    /// it to the windows). False when it does not exist or cannot be marked.
    [[nodiscard]] virtual bool SetOpenDocument(qint32 document, OpenMode mode) = 0;
    /// Passes every rich-text document through the rich-edit control once,
    /// so its stored RTF is the control's own. True when all were stored.
    [[nodiscard]] virtual bool ReencodeDocumentTexts() = 0;
    /// Removes the hyperlink fields from every rich-text document.
    [[nodiscard]] virtual bool RemoveAllHyperlinks() = 0;

    // ---- One-time upgrade steps -------------------------------------------
    // Each runs unless its sys_Setup key holds the done value, and stores
    // that value when it has run; the work and the key form one transaction,
    // so a step that fails leaves memory and file as they were and runs
    // again at the next open. A forced step neither reads nor stores its
    // key. Each returns false when it failed.

    /// The steps run at an open write their changes after the window shows,
    /// between events; this writes what they still keep at once. False,
    /// with the file as it was, when that failed.
    [[nodiscard]] virtual bool WriteHeldRepairs() = 0;
    [[nodiscard]] virtual bool UpgradeRichText(bool force) = 0;
    [[nodiscard]] virtual bool UpgradeMemoParagraphs() = 0;
    [[nodiscard]] virtual bool UpgradeCodingsType() = 0;
    [[nodiscard]] virtual bool UpgradeCodingsParagraphs() = 0;
    [[nodiscard]] virtual bool UpgradeCodingsTxtGroup() = 0;
    [[nodiscard]] virtual bool UpgradeMemosTxtGroup(bool force) = 0;
    [[nodiscard]] virtual bool UpgradeCodesVariableID() = 0;
    [[nodiscard]] virtual bool UpgradeCodingsCoverage() = 0;
    [[nodiscard]] virtual bool UpgradeCheckOptions() = 0;
    [[nodiscard]] virtual bool CheckCodingStatistics() = 0;
    [[nodiscard]] virtual bool UpgradeMemoSource(bool force) = 0;
    /// Area and Coverage (percent of length, in characters) of the
    /// document's text codings; with a length of 0 or less Coverage is 0 and
    /// Area stays. False when a coding could not be stored.
    [[nodiscard]] virtual bool UpdateCodingCoverage(qint32 document, qint32 length) = 0;

    // ---- Project settings ---------------------------------------------------

    /// Writes the retrieval settings, the project memo, the colour filters
    /// and the quick codes; nothing without an engine.
    virtual void SaveProjectSettings() = 0;
    /// Reads them back; a missing key leaves the list empty or the memo 0.
    virtual void LoadProjectSettings() = 0;
    [[nodiscard]] virtual bool WriteSettingString(const QString& key, const QString& text) = 0;
    [[nodiscard]] virtual bool ReadSetting(const QString& key, QString& text) = 0;
    [[nodiscard]] virtual bool DeleteSetting(const QString& key) = 0;
    [[nodiscard]] virtual bool WriteSettingData(const QString& key, const QByteArray& bytes) = 0;
    [[nodiscard]] virtual bool ReadSettingData(const QString& key, QByteArray& bytes) = 0;
    /// The code's stored alias, else its display text; empty without engine.
    virtual QString GetCodeAlias(qint32 code) = 0;
    [[nodiscard]] virtual bool DeleteCodeAlias(qint32 code) = 0;

    // ---- Backup -------------------------------------------------------------

    /// Saves the settings, then writes a compacted copy of the open project
    /// to target, which must not exist (nor be the project); the project
    /// stays open. False with the reason in error (empty without engine).
    [[nodiscard]] virtual bool BackupProject(const QString& target, QString& error) = 0;
    /// Stores today as the date of the last automatic backup.
    virtual void StoreBackupDate() = 0;
    /// The date of the last automatic backup; a project without one (or
    /// with a malformed one) stores today and answers today.
    virtual QDate GetLastBackupDate() = 0;
    /// Whole days since the last automatic backup when automatic backups
    /// are on and that many days reach the interval; otherwise 0.
    virtual int GetDaysSinceBackup() = 0;
    /// "<folder>/<project name>_yyyymmdd-hhmmss.kv4" of now, made unique
    /// when that file exists; empty without engine.
    virtual QString MakeBackupPath(const QString& folder) const = 0;
    /// The project file's name without folder and extension.
    virtual QString GetProjectName() const = 0;

    // ---- Memory-only topics -----------------------------------------------

    /// Resets and defines the fields of the memory-only list topics.
    virtual void DefineListColumns() = 0;
    /// Creates (or resets) the overview table and defines its columns: the
    /// seven fixed ones and one per dictionary category of Type 0.
    [[nodiscard]] virtual bool DefineOverviewTable() = 0;

protected:
    ~ProjectRole() = default;
};
