// Model files, the companion archive of their linked files and the map
// library: the canvas core's file operations.
#include "visual/modelercanvascore.h"

#include "document/modelerrole.h"
#include "foundation/externalfiles.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/savename.h"
#include "foundation/stringstore.h"
#include "visual/modelfile.h"

#include <QFileInfo>

namespace {

// Held without the dot, unlike kArchiveSuffix. The archive suffix is appended to the whole model
// path, so plan.mod has its linked files in plan.mod.zip beside it.
const QString kModelSuffix = QStringLiteral("mod");
const QString kArchiveSuffix = QStringLiteral(".zip");

FilePrompt ModelFilePrompt(FilePromptKind kind, int titleId)
{
    FilePrompt prompt;
    prompt.kind = kind;
    prompt.title = LoadString(titleId);
    prompt.filter = LoadString(VisualText::ModelFilesFilter) + QStringLiteral(" (*.mod)");
    prompt.defaultSuffix = kModelSuffix;
    return prompt;
}

// An empty reason selects the text for a damaged file: the bytes could be read but not understood.
// A reason that is given means that reading itself failed.
void ReportUnreadable(const QString& path, const QString& reason)
{
    if (reason.isEmpty())
        ShowMessage(LoadString(VisualText::ModelFileDamaged).arg(path), MessageKind::Error);
    else
        ShowMessage(LoadString(VisualText::ModelFileUnreadable).arg(path, reason), MessageKind::Error);
}

void ReportNotSaved(const QString& path, const QString& reason)
{
    ShowMessage(LoadString(VisualText::ModelFileNotSaved).arg(path, reason), MessageKind::Error);
}

}  // namespace

// The two parts are joined without a separator, so SettingsFolder has to end with one.
QString ModelerCanvasCore::PinwallLibraryPath()
{
    return g_program.SettingsFolder + QStringLiteral("Pinwall.klb");
}

// Returns the targets as they stand in the models, neither resolved nor freed of duplicates. A
// stored model that cannot be read or parsed is passed over, so its targets are missing from the
// result without a message.
QStringList ModelerCanvasCore::StoredModelReferences(const ModelerRole& project)
{
    QStringList references;
    QList<qint32> ids;
    QStringList names;
    if (!project.ListModels(ids, names))
        return references;
    for (const qint32 id : std::as_const(ids)) {
        StoredModel stored;
        stored.ID = id;
        ModelContent model;
        if (!project.ReadModel(stored) || !ReadModelImage(stored.Data, model))
            continue;
        for (const ModelObject& o : model.Objects)
            for (const QString* target : {&o.PictureFile, &o.LinkedFile, &o.GeoLinkFile})
                if (!target->isEmpty())
                    references.append(*target);
    }
    return references;
}

// Both lists grow in step: a target that is empty or does not resolve enters neither.
// SaveModelFile relies on this when it looks up details[i] for linked[i]; lists passed in must
// therefore start with equal lengths.
void ModelerCanvasCore::CollectLinkedFiles(QStringList& list, QList<ExternalLinkInfo>* details) const
{
    QString folder = GetExternalsFolder();
    for (const ModelObject& o : m_model.Objects) {
        for (const QString* target : {&o.PictureFile, &o.LinkedFile, &o.GeoLinkFile}) {
            if (target->isEmpty())
                continue;
            ExternalLinkInfo info;
            const QString resolved = ResolveLinkTarget(*target, folder, QString(), &info);
            if (resolved.isEmpty())
                continue;
            list.append(resolved);
            if (details)
                details->append(info);
        }
    }
}

// The model file is written first and the archive second, so false can also mean that the model
// file is in place and just its archive failed.
bool ModelerCanvasCore::SaveModelFile()
{
    QStringList chosen = PromptForFiles(ModelFilePrompt(FilePromptKind::SaveFile, VisualText::SaveModelTitle));
    if (chosen.isEmpty())
        return false;
    QString path = chosen.front();
    // "plan" becomes "plan.mod", while "plan.v2" already has a suffix and stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + kModelSuffix;
    // The prompt saw the name as chosen. The completed name can belong to another file that
    // exists, so it is checked before anything is written.
    if (!MayWriteCompletedName(chosen.front(), path))
        return false;
    // The bytes written below come from m_record.Data, so the canvas has to be serialized before
    // them.
    if (!SerializeModel(false))
        return false;
    const ModelFileHeader header{m_record.Name, m_record.Author, m_record.Date};
    QString reason;
    if (!WriteWholeFile(path, ModelFileBytes(header, m_record.Data), reason)) {
        ReportNotSaved(path, reason);
        return false;
    }
    QStringList linked;
    QList<ExternalLinkInfo> details;
    CollectLinkedFiles(linked, &details);
    QStringList files;
    for (qsizetype i = 0; i < linked.size(); ++i)
        if (details[i].isFile)   // addresses travel in the image only
            files.append(linked[i]);
    if (files.isEmpty())
        return true;
    QStringList failed;
    if (!ZipFileList(path + kArchiveSuffix, files, &failed)) {
        ReportNotSaved(path + kArchiveSuffix, failed.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

// Returns the ID of the new stored model, or 0 when the user cancels or a step fails. On success
// name receives the name of the opened model.
qint32 ModelerCanvasCore::OpenModelFile(QString& name)
{
    if (!m_project)
        return 0;
    const QStringList chosen = PromptForFiles(ModelFilePrompt(FilePromptKind::OpenFile, VisualText::OpenModelTitle));
    if (chosen.isEmpty())
        return 0;
    const QString path = chosen.front();

    // Read and judge the whole file before anything changes.
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(path, bytes, reason)) {
        ReportUnreadable(path, reason);
        return 0;
    }
    ModelFileHeader header;
    SerialBuffer body;
    ModelContent read;
    // The header is split off first, and the body is parsed only if that worked. The empty reason
    // reports either failure as damage.
    if (!ParseModelFile(bytes, header, body) || !ReadModelImage(body, read)) {
        ReportUnreadable(path, QString());
        return 0;
    }
    // The canvas is about to be replaced, so its present model is stored first; if that fails, the
    // canvas stays as it is.
    if (!SaveStoredModel())
        return 0;

    // The file's model becomes a new stored model; the next save writes it
    // in UTF-16.
    StoredModel record;
    record.Reset(ModelKind::Free, name);
    record.Name = header.Name;
    record.Author = header.Author;
    record.Date = header.Date;
    if (!WriteModelImage(read, record.Data) || !m_project->WriteModel(record))
        return 0;
    // The image is already in the project and the canvas takes its content from read, so the
    // buffer can be emptied.
    record.Data.Clear();
    record.Data.SetUtf16(true);

    const QString archive = path + kArchiveSuffix;
    // The archive is optional, as SaveModelFile writes none for a model without linked files. It
    // is unpacked before ShowModel so that the files are in place when the model appears.
    if (QFileInfo::exists(archive)) {
        QStringList refused;
        ExtractZipArchive(archive, GetExternalsFolder(), &refused);
    }
    m_record = std::move(record);
    ShowModel(std::move(read));
    // record has been moved from, so the name and ID are taken from m_record.
    name = m_record.Name;
    return m_record.ID;
}

bool ModelerCanvasCore::LoadPinwallLibrary()
{
    QByteArray bytes;
    QString reason;
    // Cleared at the start so that an earlier refusal does not outlast a load that succeeds or
    // finds no file.
    m_libraryRefused = false;
    if (!ReadWholeFile(PinwallLibraryPath(), bytes, reason)) {
        // None yet is the usual start; one that is there is kept from writes.
        m_libraryRefused = QFileInfo::exists(PinwallLibraryPath());
        if (m_libraryRefused)
            ReportUnreadable(PinwallLibraryPath(), reason);
        return false;
    }
    // FF FE is the UTF-16 little-endian byte order mark. It is cut off before parsing and sets the
    // buffer's encoding; a file without it is parsed from its first byte with the flag off.
    SerialBuffer body(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
    body.SetUtf16(bytes.startsWith("\xFF\xFE"));
    ModelContent read;
    if (!ReadModelImage(body, read)) {
        m_libraryRefused = true;
        ReportUnreadable(PinwallLibraryPath(), QString());
        return false;
    }
    if (!m_model.Objects.empty()) {
        QString name;
        NewModel(name, ModelKind::Free);
    }
    // SavePinwallLibrary consults this flag to decide whether the file gets the byte order mark.
    m_record.Data.SetUtf16(true);
    ShowModel(std::move(read));
    return true;
}

bool ModelerCanvasCore::SavePinwallLibrary()
{
    if (m_libraryRefused) {
        // The canvas does not hold the library: writing it would lose it.
        ShowMessage(LoadString(VisualText::LibraryNotOverwritten).arg(PinwallLibraryPath()), MessageKind::Error);
        return false;
    }
    if (!SerializeModel(false))
        return false;
    QByteArray bytes;
    // The mark precedes the image because LoadPinwallLibrary recognises the encoding by the first
    // two bytes.
    if (m_record.Data.IsUtf16())
        bytes.append("\xFF\xFE", 2);
    bytes.append(m_record.Data.Data());
    QString reason;
    if (!WriteWholeFile(PinwallLibraryPath(), bytes, reason)) {
        ReportNotSaved(PinwallLibraryPath(), reason);
        return false;
    }
    return true;
}
