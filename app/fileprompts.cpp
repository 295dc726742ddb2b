/*
 * Turns a file-type code into a configured file dialog and returns the one path chosen. A table
 * gives each code its dialog kind, suffix, filter and title, and the prompt function copies the
 * matching row into a FilePrompt, completes the starting path and shows it. Targets that would
 * write a project file are then compared with the open project. Cancelling and refusal both come
 * back as an empty path.
 */
#include "app/fileprompts.h"

#include "app/appids.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// One row of the prompt table. A null suffix or a 0 text id leaves that part of the FilePrompt as
// it was constructed.
struct PromptKind {
    int code;
    FilePromptKind kind;
    const char* suffix;   // default suffix; null for none
    int filterText;       // 0: no filter
    int titleText;        // 0: no title
};

// Rows are found by their code, so their order has no effect. A row with a filter text needs a
// suffix too, because the filter pattern is built from it.
const PromptKind kPromptKinds[] = {
    {ProjectFileType::NewProject, FilePromptKind::SaveFile, "kv4", AppText::FilterProjects, AppText::TitleNewProject},
    {ProjectFileType::OpenProject, FilePromptKind::OpenFile, "kv4", AppText::FilterProjects, AppText::TitleOpenProject},
    {ProjectFileType::SaveCopy, FilePromptKind::SaveFile, "kv4", AppText::FilterProjects, AppText::TitleSaveCopy},
    {ProjectFileType::OpenArchive, FilePromptKind::OpenFile, "kar", AppText::FilterArchives, AppText::TitleOpenArchive},
    {ProjectFileType::SaveProject, FilePromptKind::SaveFile, "kv4", AppText::FilterProjects, AppText::TitleNewProject},
    {ProjectFileType::AddProject, FilePromptKind::OpenFile, "kv4", AppText::FilterProjects, AppText::TitleAddProject},
    {ProjectFileType::SaveExchange, FilePromptKind::SaveFile, "kex", AppText::FilterExchange,
     AppText::TitleExportExchange},
    {ProjectFileType::OpenExchange, FilePromptKind::OpenFile, "kex", AppText::FilterExchange,
     AppText::TitleImportExchange},
    {ProjectFileType::SaveCodeSystemExchange, FilePromptKind::SaveFile, "ktr", AppText::FilterCodeSystemExchange,
     AppText::TitleExportExchange},
    {ProjectFileType::OpenCodeSystemExchange, FilePromptKind::OpenFile, "ktr", AppText::FilterCodeSystemExchange,
     AppText::TitleImportExchange},
    {ProjectFileType::SaveCodeList, FilePromptKind::SaveFile, "act", AppText::FilterCodeLists,
     AppText::TitleSaveCodeList},
    {ProjectFileType::OpenCodeList, FilePromptKind::OpenFile, "act", AppText::FilterCodeLists,
     AppText::TitleOpenCodeList},
    {ProjectFileType::OpenAnyFile, FilePromptKind::OpenFile, nullptr, 0, 0},
    {ProjectFileType::OpenKml, FilePromptKind::OpenFile, "kml", AppText::FilterKml, 0},
};

// Both places are filled in one arg call, so a percent sign in the loaded text is not taken for a
// place. A text "Projects" with suffix "kv4" gives "Projects (*.kv4)".
QString Filter(int textId, const QString& suffix)
{
    return QStringLiteral("%1 (*.%2)").arg(LoadString(textId), suffix);
}

// Project files of every generation, then the foreign ones.
QString OpenProjectFilter()
{
    const std::pair<int, const char*> kinds[] = {
        {AppText::FilterProjects, "kv4"},   {AppText::FilterProjectsV3, "kv3"}, {AppText::FilterProjectsV2, "kv2"},
        {AppText::FilterProjectsV1, "k2k"}, {AppText::FilterTeamwork, "nvp"},   {AppText::FilterExchangeXml, "xml"},
    };
    QStringList filters;
    for (const auto& [text, suffix] : kinds)
        filters.append(Filter(text, QLatin1String(suffix)));
    // Qt's file dialogs separate filters by two semicolons; the order above is the order offered,
    // with kv4 first.
    return filters.join(QStringLiteral(";;"));
}

// The codes that write a project file. Opening or adding a project is not among them, so those
// paths are returned without the comparison with the open project.
bool IsProjectTarget(int fileType)
{
    return fileType == ProjectFileType::NewProject || fileType == ProjectFileType::SaveCopy
           || fileType == ProjectFileType::SaveProject;
}

// The exchange files get their type whatever name was typed: their
// commands ask before the file so named is replaced, not the prompt.
bool GetsItsOwnType(int fileType)
{
    return fileType == ProjectFileType::SaveExchange || fileType == ProjectFileType::SaveCodeSystemExchange;
}

}  // namespace

// A code without a row still shows a prompt, with only the path and the replace question set here.
QString PromptForFileOfType(const CKorDoc* document, const QString& fileName, int fileType)
{
    FilePrompt prompt;
    prompt.path = fileName;
    prompt.askBeforeReplacing = !GetsItsOwnType(fileType);
    for (const PromptKind& kind : kPromptKinds) {
        if (kind.code != fileType)
            continue;
        prompt.kind = kind.kind;
        if (kind.suffix)
            prompt.defaultSuffix = QLatin1String(kind.suffix);
        if (kind.titleText)
            prompt.title = LoadString(kind.titleText);
        // Opening a project replaces the single filter of its row by the list of six; the row
        // still supplies the suffix and title.
        if (fileType == ProjectFileType::OpenProject)
            prompt.filter = OpenProjectFilter();
        else if (kind.filterText)
            prompt.filter = Filter(kind.filterText, prompt.defaultSuffix);
    }
    // A prompt without a folder of its own starts in the user's documents.
    if (QFileInfo(prompt.path).isRelative()) {
        // An empty name counts as relative too. It becomes the documents folder with a closing
        // slash, which leaves the file name open, while "Study.kv4" becomes that file inside the
        // folder. An absolute path is kept.
        const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        prompt.path = prompt.path.isEmpty() ? documents.path() + QLatin1Char('/') : documents.filePath(prompt.path);
    }
    // Cancelling gives an empty list, for which value(0) yields an empty string instead of
    // failing.
    QString path = PromptForFiles(prompt).value(0);
    PumpUiMessages();
    // Nothing is deleted here: the callers write a new file under another
    // name and put it in place only once it is whole. The open project can
    // never be that place.
    if (!path.isEmpty() && IsProjectTarget(fileType) && document && document->IsOpenProjectPath(path)) {
        // The message is the only sign that tells a refusal from a cancelled prompt, as both
        // return an empty path.
        ShowMessage(LoadString(DocumentText::TargetIsOpenProject).arg(path), MessageKind::Error);
        return {};
    }
    return path;
}
