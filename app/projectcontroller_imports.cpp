// The frame's imports of pre-structured texts and of exported XML
// projects, and the conversion of word-processor files for them.

#include "app/appids.h"
#include "app/frameservices.h"
#include "app/projectcontroller.h"
#include "app/projectopen.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/wordconversion.h"
#include "exchange/importtexts.h"
#include "exchange/sqlprojectimport.h"
#include "exchange/structuredtextimport.h"
#include "exchange/xmlprojectimport.h"
#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "platform/office/officeconverter.h"
#include "platform/office/officesignature.h"
#include "store/projectdataengine.h"
#include "store/replacedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QTemporaryDir>

namespace {

/// How long LibreOffice may take over one run of files.
constexpr int kConversionTimeoutMs = 120000;
/// The package that brings LibreOffice's word processor without a desktop.
const char* const kOfficePackage = "libreoffice-writer-nogui";

/// A folder for converted files that goes with the conversion.
std::unique_ptr<QTemporaryDir> ConversionFolder()
{
    // Without a settings folder the system's temporary folder is used. QTemporaryDir puts random
    // letters in place of the six X and deletes the folder with its contents when the pointer is
    // destroyed, so a result worth keeping must be moved out before the caller returns.
    const QString base = g_program.SettingsFolder.isEmpty() ? QDir::tempPath() : g_program.SettingsFolder;
    return std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("convert-XXXXXX")));
}

}  // namespace

bool ProjectController::ConvertWithWordProcessor(const QString& source, const QString& target)
{
    QString error;
    if (ConvertWithWordProcessor(source, target, error))
        return true;
    ShowMessage(error, MessageKind::Error);
    return false;
}

bool ProjectController::ConvertWithWordProcessor(const QString& source, const QString& target, QString& error)
{
    QStringList errors;
    // A batch of one, so both lists hold their only entry at index 0.
    const QList<bool> done = ConvertManyWithWordProcessor({source}, {target}, errors);
    error = errors.value(0);
    return done.value(0);
}

QList<bool> ProjectController::ConvertManyWithWordProcessor(const QStringList& sources, const QStringList& targets,
                                                      QStringList& errors, bool* stopped)
{
    // Both lists get one entry per source at once, so that every early return below hands back
    // lists of the right length with all sources marked as not converted.
    QList<bool> done(sources.size(), false);
    errors = QStringList(sources.size());
    if (stopped)
        *stopped = false;
    const std::unique_ptr<QTemporaryDir> folder = ConversionFolder();
    // Without the folder nothing can be converted, so every source gets the same reason.
    if (!folder->isValid()) {
        for (QString& error : errors)
            error = folder->errorString();
        return done;
    }
    // Where LibreOffice is missing, that is what the user must hear first.
    const bool installed = !FindOfficeProgram().isEmpty();
    // Only files that pass the check go into words, and places keeps the index each came from.
    // With sources A, B and C and B turned away, words is A, C and places is 0, 2, so outcome 1
    // belongs to source 2.
    QStringList words;
    QList<qsizetype> places;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // LibreOffice takes any file as text: one renamed from another kind
        // would come back as a document of its bytes.
        if (installed && !HoldsWhatItsNameSays(sources[i])) {
            errors[i] = LoadString(AppText::OfficeFailed).arg(sources[i], LoadString(ImportText::NotWordDocument));
            continue;
        }
        words.append(sources[i]);
        places.append(i);
    }
    QList<WordFileConversion> outcomes;
    // False is taken as the user's stop. No target has been touched by then, as files are moved to
    // their targets only in the loop below, and done is still false throughout.
    if (!ConvertWordFilesToRtf(words, folder->path(), kConversionTimeoutMs, outcomes)) {
        if (stopped)
            *stopped = true;
        return done;
    }
    for (qsizetype k = 0; k < places.size(); ++k) {
        const qsizetype i = places[k];
        // The index k runs over places and outcomes alike, so the conversion must deliver one
        // outcome per file handed over, in the same order.
        if (outcomes[k].result == OfficeConvertResult::NotInstalled) {
            errors[i] = LoadString(AppText::OfficeMissing).arg(QLatin1String(kOfficePackage));
        } else if (outcomes[k].result != OfficeConvertResult::Converted) {
            errors[i] = LoadString(AppText::OfficeFailed).arg(sources[i], outcomes[k].error);
        } else {
            QString reason;
            // The RTF leaves the temporary folder only here, which must happen before folder is
            // destroyed at the return. If the move fails, done stays false and the message names
            // the target, not the source.
            done[i] = RenameReplacing(outcomes[k].made, targets.value(i), &reason);
            if (!done[i])
                errors[i] = LoadString(AppText::FileNotReplaced).arg(targets.value(i), reason);
        }
    }
    return done;
}

// Works in two passes: the Word files are converted together first, then all chosen files are read
// in the order chosen. The lists readPaths and failures share the indexes of chosen, so the second
// pass needs no knowledge of which files were converted.
void ProjectController::ImportStructuredTexts(qint32 group)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFiles;
    prompt.title = LoadString(ImportsText::StructuredPromptTitle);
    prompt.filter = QStringLiteral("%1 (*.rtf *.doc *.docx)").arg(LoadString(ImportsText::StructuredFilter));
    prompt.defaultSuffix = QStringLiteral("rtf");
    const QStringList chosen = PromptForFiles(prompt);
    PumpUiMessages();
    if (chosen.isEmpty())
        return;
    const bool keepCodeNames = AskYesNo(LoadString(ImportsText::KeepCodeNamesQuestion));
    PumpUiMessages();
    WaitCursor wait;

    // Word files are converted in one run, into a folder of their own that
    // goes with the import; the chosen files are only read.
    const std::unique_ptr<QTemporaryDir> converted = ConversionFolder();
    QStringList readPaths = chosen;
    QStringList failures(chosen.size());
    QStringList sources;
    QStringList targets;
    QList<qsizetype> places;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (!IsWordFile(chosen[i]))
            continue;
        sources.append(chosen[i]);
        // The index in front keeps files of the same name from different folders apart: a
        // report.docx at index 0 and a report.doc at index 2 become 0-report.rtf and 2-report.rtf.
        targets.append(QDir(converted->path()).filePath(QStringLiteral("%1-%2.rtf").arg(i).arg(
            QFileInfo(chosen[i]).completeBaseName())));
        places.append(i);
    }
    if (!sources.isEmpty()) {
        QStringList errors;
        bool stopped = false;
        // With an invalid folder no conversion is tried and errors stays empty, so the lookup
        // below falls back to the folder's own error text.
        const QList<bool> done = converted->isValid() ? ConvertManyWithWordProcessor(sources, targets, errors, &stopped)
                                                      : QList<bool>(sources.size(), false);
        // A stop ends the whole import, including rich-text files that needed no conversion.
        if (stopped) {
            ShowMessage(LoadString(ImportText::ConversionCancelled), MessageKind::Information);
            return;
        }
        // Here k counts the Word files and places[k] is the position in chosen. For a.rtf and
        // b.docx, k is 0 and the place is 1: readPaths[1] becomes the converted file while
        // readPaths[0] stays the chosen one.
        for (qsizetype k = 0; k < places.size(); ++k) {
            if (done.value(k))
                readPaths[places[k]] = targets[k];
            else
                failures[places[k]] = errors.value(k, converted->errorString());
        }
    }

    StructuredTextImport import(*document);
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        // A reason left by the conversion skips the reading. ImportFile may fill the same
        // variable, so both kinds of failure end in the one message below, and the loop goes on
        // with the next file.
        QString reason = failures[i];
        if (reason.isEmpty()) {
            ::ShowWaitWindow(LoadString(ImportsText::ReadingFile));
            import.ImportFile(readPaths[i], group, keepCodeNames, reason);
            ::CloseWaitWindow();
        }
        if (!reason.isEmpty())
            ShowMessage(QStringLiteral("%1 %2\n%3").arg(LoadString(ImportText::CannotImport), chosen[i], reason),
                        MessageKind::Warning);
    }
}

namespace {

// A source that cannot be read makes no project.
bool IsReadableImportSource(const QFileInfo& source, const QString& path)
{
    // This is false for a missing path and for a folder alike.
    if (source.isFile())
        return true;
    ShowMessage(QStringLiteral("%1 %2\n%3").arg(LoadString(ImportText::CannotImport), path,
                                                 LoadString(ImportText::CannotRead)),
                MessageKind::Error);
    return false;
}

}  // namespace

bool ProjectController::LoadNewProjectAt(QString target)
{
    // Open edits are stored before anything is created; a refusal ends the call with no new file
    // made.
    if (!m_services.StoreOpenEdits())
        return false;
    // Another file's log beside a name takes the name as a file does.
    if (!MakeFreeProjectName(target)) {
        ShowMessage(LoadString(AppText::FileNotReplaced).arg(target, QString()), MessageKind::Error);
        return false;
    }
    // A null engine means that no project could be created. Otherwise LoadProject takes over
    // ownership of it.
    std::unique_ptr<ProjectDataEngine> engine = CreateProject(target);
    return engine && LoadProject(std::move(engine), true, false);
}

// All checks on the source come before the new project is made, so a bad file leaves nothing
// behind. After that a failed import shows only in the return value; the new project is not undone
// here. Only the last suffix is replaced: survey.2.xml leads to survey.2.kv4.
bool ProjectController::ImportXmlProject(const QString& path)
{
    if (!m_document)
        return false;
    const QFileInfo source(path);
    if (!IsReadableImportSource(source, path))
        return false;
    // A file that is no exported project makes no project either.
    QString error;
    if (!CXmlProjectImport::CheckFile(source.absoluteFilePath(), error)) {
        ShowMessage(error, MessageKind::Error);
        return false;
    }
    // The new project lies beside the file, under its name.
    if (!LoadNewProjectAt(source.dir().filePath(source.completeBaseName() + QStringLiteral(".kv4"))))
        return false;
    BeginWait();
    // The constructor does the import, so the document must already hold the new project, and the
    // object is only asked for its result afterwards.
    const CXmlProjectImport import(*m_document, source.absoluteFilePath(), m_lastFolder);
    EndWait();
    // The status and the backup offer follow whether or not the import succeeded.
    m_services.UpdateStatus();
    BackupProject();
    return import.Succeeded();
}

void ProjectController::OnImportXmlProject()
{
    if (!m_document)
        return;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFile;
    prompt.title = LoadString(ImportsText::XmlPromptTitle);
    prompt.filter = QStringLiteral("%1 (*.xml)").arg(LoadString(AppText::FilterExchangeXml));
    prompt.defaultSuffix = QStringLiteral("xml");
    // A cancelled prompt gives an empty list and so an empty path.
    const QString path = PromptForFiles(prompt).value(0);
    PumpUiMessages();
    if (!path.isEmpty())
        ImportXmlProject(path);
}

// Source, server settings and password are settled before the new project is made, so an
// incomplete setup or a cancelled password prompt creates no file.
bool ProjectController::ImportNvpProject(const QString& path)
{
    if (!m_document)
        return false;
    const QFileInfo source(path);
    if (!IsReadableImportSource(source, path))
        return false;
    const nvp::ServerSettings settings = nvp::ReadServerSettings();
    // The server and both folders are required; an empty login is let through.
    if (settings.server.isEmpty() || settings.localFolder.isEmpty() || settings.serverFolder.isEmpty()) {
        ShowMessage(LoadString(213004), MessageKind::Error);
        return false;
    }
    // The password is asked for each time and kept nowhere.
    bool ok = false;
    // The flag ok tells a cancelled prompt from an empty password, which is accepted.
    const QString password =
        QInputDialog::getText(m_services.Window(), LoadString(213002), LoadString(213003).arg(settings.login, settings.server),
                              QLineEdit::Password, QString(), &ok);
    PumpUiMessages();
    if (!ok)
        return false;
    const QString absolute = source.absoluteFilePath();
    // The extension is found in any case and replaced: Study.NVP leads to Study.kv4. A name
    // without it keeps all its parts, so study.bak leads to study.bak.kv4.
    const qsizetype cut = absolute.indexOf(QLatin1String(".nvp"), 0, Qt::CaseInsensitive);
    if (!LoadNewProjectAt((cut < 0 ? absolute : absolute.left(cut)) + QStringLiteral(".kv4")))
        return false;
    BeginWait();
    bool succeeded = false;
    {
        // The block destroys the importer before the wait ends and before the backup is offered,
        // so its result has to be copied out first.
        const SqlProjectImporter import(*m_document, absolute, settings, password);
        succeeded = import.Succeeded();
    }
    EndWait();
    m_services.UpdateStatus();
    BackupProject();
    return succeeded;
}
