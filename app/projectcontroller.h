#pragma once

#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CCommandManager;
class CKorDoc;
class FrameServices;
class ProjectDataEngine;
class QMenu;
class ReplacedFile;

/// @short The project commands: new, open, recent, add, save a copy, the
/// start dialog's choice and the timed backup; the recent projects, imports
/// of documents and foreign projects, and word-processor conversions.
class ProjectController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document; may be null (tests).
    ProjectController(CKorDoc* document, FrameServices& services, CCommandManager& commands);
    ~ProjectController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The project entries of the file menu; the recent ones show as the
    /// menu opens.
    void BuildProjectMenu(QMenu* file);
    /// The start dialog until a project is chosen or made: its path, empty
    /// when cancelled.
    QString RunStartDialog();
    bool OpenProject(const QString& path);

    /// Moves the path to the front of the recent projects, at most ten.
    void AddToRecentList(const QString& path);
    /// Writes the recent-projects list to the profile now.
    void SaveRecentList();
    /// Converts a word-processor file into RTF at target through LibreOffice;
    /// false (with a message saying why) when no RTF was made.
    bool ConvertWithWordProcessor(const QString& source, const QString& target);
    /// The same, reporting to the caller instead: false, with the reason in
    /// error, when no RTF was made; nothing is shown.
    bool ConvertWithWordProcessor(const QString& source, const QString& target, QString& error);
    /// Converts the sources into RTF at their targets in one LibreOffice run
    /// (more where sources share a name), each result checked on its own:
    /// true where a target got its RTF, else false with the reason in errors
    /// (one entry per source). A source whose bytes are no Word document is
    /// not handed to LibreOffice. Nothing is shown. The wait window offers
    /// to stop the conversion: then nothing is converted and `stopped`,
    /// when given, is set.
    QList<bool> ConvertManyWithWordProcessor(const QStringList& sources, const QStringList& targets,
                                             QStringList& errors, bool* stopped = nullptr);
    /// Imports pre-structured rich-text and Word files into the group (0:
    /// top level), each file all or nothing (command 20019).
    void ImportStructuredTexts(qint32 group);
    /// Makes a new project beside an exported XML project (its name, made
    /// unique, with the project extension) and imports the file into it.
    bool ImportXmlProject(const QString& path);
    /// Asks for an exported XML project and imports it (File, Import).
    void OnImportXmlProject();
    /// Makes a new project beside a foreign ".nvp" project and imports it
    /// through the SQL Server set up in the settings (password asked).
    bool ImportNvpProject(const QString& path);
    /// Makes and opens a new project at the path, made unique first.
    bool LoadNewProjectAt(QString target);
    /// Imports files and folders as documents into the group (0: top level);
    /// without paths the user is asked for files. `paths` and `ids` as
    /// DocumentFileImport::Run takes them. Nothing without an open project.
    void ImportDocumentFiles(qint32 group, QStringList* paths, QList<qint32>* ids, bool noSizeQuestion);
    /// The group that takes documents imported on a node of the document
    /// tree (ImportGroupOf in document/documentfileimport.h); the top level
    /// without an open project.
    qint32 ImportGroupOf(qint32 nodeKind, qint32 id) const;
    void OnNewProject();
    /// Merges another project into the open one (all or nothing).
    void OnAddProject();
    void OnOpenProject();
    void OnBackupProject();
    /// Opens entry 1 to 5 of the recent list (commands 33028 to 33032).
    void OnOpenRecent(int commandId);
    /// Offers the automatic backup when it is due.
    void BackupProject();
    /// The folder of the last opened project.
    const QString& LastProjectFolder() const { return m_lastFolder; }
    /// Asks for a project when the command line named none, in place of the
    /// start dialog. Empty means cancelled.
    void SetProjectPrompt(std::function<QString()> prompt) { m_projectPrompt = std::move(prompt); }
    /// After the frame shows: opens `pendingProject`, or the prompted one;
    /// without one the program ends. StartupFinished tells how it ended.
    void StartDeferred(const QString& pendingProject, int delayMs = 200);

signals:
    /// The project's windows go before another project loads.
    void ProjectWindowsClosing();
    /// The first project is open: the quiet update check may run.
    void FirstProjectOpened();
    /// The deferred start-up ended with the project open (true) or none.
    void StartupFinished(bool projectOpen);
    /// The start-up ended without a project: the frame closes.
    void CloseRequested();

private:
    void DeferredStartup(const QString& pendingProject);
    void FillRecentMenu();
    bool LoadProject(std::unique_ptr<ProjectDataEngine> engine, bool withWaitWindow, bool legacy);
    std::unique_ptr<ProjectDataEngine> OpenProjectEngine(const QString& path);
    std::unique_ptr<ProjectDataEngine> CreateProject(const QString& path);
    bool CopyProjectTo(ReplacedFile& replaced, QString& error);

    CKorDoc* m_document;
    FrameServices& m_services;
    CCommandManager& m_commands;
    QString m_lastFolder;
    std::function<QString()> m_projectPrompt;
};
