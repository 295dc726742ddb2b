// The teamwork exchange commands of the context menus: codings out to an
// exchange file and back in through the exchange dialog, the code system
// out and in.

#include "app/contextcommands.h"

#include "app/appids.h"
#include "app/fileprompts.h"
#include "app/framesettings.h"
#include "app/frameservices.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/teamexchangeservice.h"
#include "exchange/exchangechoicedlg.h"
#include "exchange/exchangeids.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "foundation/savename.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/profile/privateprofile.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <functional>

namespace {

// Moves codings and the code system between the open project and exchange files, as commands run
// from the context menus. ExchangeRows places the commands in their menus and binds each to its
// handler, which takes the object concerned from the menu's target where the command has one. The
// exports prompt for a path, settle whether a file may be replaced and then write through
// ExportToExchange, which shows a refusal's reason. The import of codings starts with the choices
// stored in the retrieval settings, lets FrameExchangeHost ask the user, and stores the answers
// back. File work runs between BeginWait and EndWait, so the early returns come before that pair.
const QString kProfileSection = QStringLiteral("Project");
const QString kProfileKey = QStringLiteral("Options");

/// The frame's answers to the import: its dialog, and the protocol opened
/// by the desktop.
class FrameExchangeHost : public IExchangeImportHost {
public:
    // The host borrows the parent window and does not own it; ImportExchangeProject creates the
    // host on its stack for the length of one import.
    explicit FrameExchangeHost(QWidget* parent) : m_parent(parent) {}

    // The choices go in as the dialog's starting values and come back only on OK. A cancelled
    // dialog leaves them untouched, which is how ImportExchangeProject can tell that nothing was
    // confirmed.
    bool ChooseExchangeImport(const TopicDatabase& exchange, const TopicDatabase& project,
                              const QString& sourceProject, const QList<qint32>& candidates,
                              ExchangeChoices& choices) override
    {
        // The dialog shows over the wait window, which waits meanwhile.
        ::CloseWaitWindow();
        CExchangeChoiceDlg dialog(&exchange, &project, sourceProject, m_parent);
        dialog.m_candidates = candidates;
        dialog.m_variables = choices.variables;
        dialog.m_codings = choices.codings;
        dialog.m_memos = choices.memos;
        dialog.m_links = choices.links;
        dialog.m_protocol = choices.protocol;
        dialog.m_mode = choices.codingMode;
        const bool ok = dialog.exec() == QDialog::Accepted;
        // The assignment travels outwards only, with no starting value set here. The wait window
        // comes back on OK alone, because the import then carries on; after a cancel it stays
        // closed.
        if (ok) {
            choices.variables = dialog.m_variables;
            choices.codings = dialog.m_codings;
            choices.memos = dialog.m_memos;
            choices.links = dialog.m_links;
            choices.protocol = dialog.m_protocol;
            choices.codingMode = dialog.m_mode;
            choices.assignment = dialog.m_assignment;
            ::ShowWaitWindow(LoadString(ExchangeText::ImportWaiting));
        }
        return ok;
    }
    void OpenProtocol(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

private:
    QWidget* m_parent;
};

/// ".kex" added when the name lacks it.
QString WithSuffix(QString path, const QString& suffix)
{
    // The tail is lowered before the comparison, so the suffix must be passed in lower case. With
    // ".kex", "Team.KEX" stays as it is, "Team" becomes "Team.kex" and "Team.txt" becomes
    // "Team.txt.kex".
    if (!path.right(suffix.size()).toLower().endsWith(suffix))
        path += suffix;
    return path;
}

/// The project's file name cut before its first "." (whole when that is
/// its first character or missing).
QString ProposedName(const CKorDoc& document)
{
    // Without an engine the name is empty. "Study.v2.dat" gives "Study", since the first dot
    // counts; ".dat" has its dot at 0 and stays whole, as does a name where indexOf returns -1.
    const ProjectDataEngine* engine = document.GetEngine();
    const QString name = engine ? QFileInfo(engine->GetPath()).fileName() : QString();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

/// The last import's choices, kept in the long form of the frame's
/// retrieval settings (in the profile only).
ExchangeChoices StoredChoices(const QString& longForm)
{
    // The flag true selects the long form for parsing, and StoreChoices formats with the same
    // flag, so that the exchange fields survive the round trip.
    OptionsRecord record;
    record.Parse(longForm, true);
    ExchangeChoices choices;
    choices.variables = record.exchangeVariables;
    choices.codings = record.exchangeCodings;
    choices.memos = record.exchangeMemos;
    choices.protocol = record.exchangeProtocol;
    choices.codingMode = OverlapMode(record.exchangeCodingMode);
    choices.links = record.exchangeLinks;
    return choices;
}

/// The long form with the choices in it, written to the profile at once.
QString StoreChoices(const QString& longForm, const ExchangeChoices& choices)
{
    // The present text is parsed first and only the exchange fields are overwritten, so that the
    // record's other settings pass through unchanged. The assignment is not among the stored
    // fields.
    OptionsRecord record;
    record.Parse(longForm, true);
    record.exchangeVariables = choices.variables;
    record.exchangeCodings = choices.codings;
    record.exchangeMemos = choices.memos;
    record.exchangeProtocol = choices.protocol;
    record.exchangeCodingMode = qint32(choices.codingMode);
    record.exchangeLinks = choices.links;
    const QString text = record.Format(true);
    // Without a profile path nothing is written, but the text is still returned, so the caller's
    // settings hold the choices in memory.
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteString(kProfileSection, kProfileKey, text);
    return text;
}

/// Runs an export on the document's exchange service: nothing without a
/// service, an open project or a path; a refusal's reason is shown.
void ExportToExchange(CKorDoc& document, const QString& path,
                      const std::function<bool(ITeamExchangeService&, QString&)>& write)
{
    // The callback runs before this function returns, so the callers' lambdas may capture their
    // locals by reference.
    ITeamExchangeService* exchange = document.GetExchangeService();
    if (!exchange || !document.GetEngine() || path.isEmpty())
        return;
    QString error;
    // A failure that leaves the error text empty ends without a message.
    if (!write(*exchange, error) && !error.isEmpty())
        ShowMessage(error, MessageKind::Error);
}

}  // namespace

std::span<const ContextCommands::Row> ContextCommands::ExchangeRows()
{
    using Self = ContextCommands;
    namespace Menu = ContextMenuId;
    namespace Rule = ContextRule;
    // One handler serves three commands; the id passed on tells ExportCodingsToExchange whether
    // the root, a group or a single document was meant.
    constexpr Handler ExportCodings = [](Self& self, CKorDoc& document, int id) {
        self.ExportCodingsToExchange(document, id);
    };
    constexpr Handler ImportProject = [](Self& self, CKorDoc& document, int id) {
        self.ImportExchangeProject(document, id);
    };
    // A place names the menu, the group in it, the order within the group and, optionally, its
    // rules: {Menu::Document, 5, 1, Rule::FromTree} is order 1 of group 5, offered from the
    // document tree only. The array is static because the returned span points into it.
    static const Row kRows[] = {
        // The teamwork exchange: the codings of the node's scope out and
        // an exchange file into it, the code system out and in.
        {.id = ID_OBJ_TEXTGROUPS_EXPORT, .run = ExportCodings, .places = {{Menu::DocumentsRoot, 6, 1}}},
        {.id = ID_OBJ_TEXTGROUPS_IMPORT, .run = ImportProject, .places = {{Menu::DocumentsRoot, 6, 2}}},
        {.id = ID_OBJ_TEXTGROUP_EXPORT, .run = ExportCodings, .places = {{Menu::DocumentGroup, 6, 1}}},
        {.id = ID_OBJ_TEXTGROUP_IMPORT, .run = ImportProject, .places = {{Menu::DocumentGroup, 6, 2}}},
        {.id = ID_OBJ_TEXT_EXPORT, .run = ExportCodings, .places = {{Menu::Document, 5, 1, Rule::FromTree}}},
        {.id = ID_OBJ_TEXT_IMPORT, .run = ImportProject, .places = {{Menu::Document, 5, 2, Rule::FromTree}}},
        {.id = ID_OBJ_CODESYS_EXPORT,
         .run = [](Self& self, CKorDoc& document, int) { self.ExportCodeSystemToExchange(document); },
         .places = {{Menu::CodeSystemRoot, 5, 3}}},
        {.id = ID_OBJ_CODESYS_IMPORT,
         .run = [](Self& self, CKorDoc& document, int) { self.ImportCodeSystemFromExchange(document); },
         .places = {{Menu::CodeSystemRoot, 5, 4}}},
    };
    return kRows;
}

void ContextCommands::ExportCodingsToExchange(CKorDoc& document, int id)
{
    const qint32 item = m_target.item;
    const ProjectQueries& queries = document.GetQueries();
    // Scope 0 takes in the whole project, 1 a document group and 2 one document. At most one of
    // the two source titles is filled, and for scope 0 the item is passed as 0, whatever the
    // target holds.
    qint32 scope = 0;
    QString proposed = ProposedName(document);
    QString sourceText;
    QString sourceGroup;
    if (id == ID_OBJ_TEXT_EXPORT) {
        scope = 2;
        proposed = sourceText = queries.Title(ObjectKind::Documents, item);
    } else if (id == ID_OBJ_TEXTGROUP_EXPORT) {
        scope = 1;
        proposed = sourceGroup = queries.Title(ObjectKind::DocumentGroups, item);
    }
    QString path = PromptForFileOfType(m_document, proposed, ProjectFileType::SaveExchange);
    if (path.isEmpty())
        return;
    // The suffix comes before the question about replacing, because it can turn the chosen name
    // into that of another, existing file.
    path = WithSuffix(path, QStringLiteral(".kex"));
    if (!MayReplaceFile(path))
        return;
    BeginWait();
    ::ShowWaitWindow(LoadString(ExchangeText::ExportWaiting));
    ExportToExchange(document, path, [&](ITeamExchangeService& exchange, QString& error) {
        // Asked above before a file of that name is replaced.
        return exchange.ExportDocumentsToExchange(document, path, ExchangeWrite::ReplaceFile, scope,
                                                  scope ? item : 0, sourceText, sourceGroup, error);
    });
    ::CloseWaitWindow();
    EndWait();
}

void ContextCommands::ImportExchangeProject(CKorDoc& document, int id)
{
    // The same scope numbers as in the export: 2 for a document, 1 for a group, 0 for the root,
    // where the target's item is dropped.
    const qint32 scope = id == ID_OBJ_TEXT_IMPORT ? 2 : id == ID_OBJ_TEXTGROUP_IMPORT ? 1 : 0;
    const qint32 item = scope ? m_target.item : 0;
    const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::OpenExchange);
    if (path.isEmpty())
        return;
    FrameExchangeHost host(m_services.Window());
    ExchangeChoices choices = StoredChoices(m_services.Settings().retrievalOptions);
    BeginWait();
    ::ShowWaitWindow(LoadString(ExchangeText::ImportWaiting));
    // The import changes the choices through the host's dialog, so a copy is needed to see
    // afterwards whether the user confirmed something different.
    const ExchangeChoices before = choices;
    // The wait window may have been closed and shown again by the host during this call; the close
    // below covers both outcomes of the dialog.
    const bool imported = document.ImportExchangeFile(path, scope, item, host, choices);
    ::CloseWaitWindow();
    EndWait();
    // Confirmed choices are kept, even when the import then failed.
    if (imported || choices.variables != before.variables || choices.codings != before.codings ||
        choices.memos != before.memos || choices.protocol != before.protocol || choices.links != before.links ||
        choices.codingMode != before.codingMode)
        m_services.MutableSettings().retrievalOptions = StoreChoices(m_services.Settings().retrievalOptions, choices);
    // The status is refreshed whether or not the import succeeded; only a cancelled file prompt
    // skips it.
    m_services.UpdateStatus();
}

void ContextCommands::ExportCodeSystemToExchange(CKorDoc& document)
{
    QString path =
        PromptForFileOfType(m_document, LoadString(ExchangeText::CodeSystemName), ProjectFileType::SaveCodeSystemExchange);
    if (path.isEmpty())
        return;
    path = WithSuffix(path, QStringLiteral(".ktr"));
    if (!MayReplaceFile(path))
        return;
    // The keys of all codes are passed, not just the target's: the command sits on the code
    // system's root and exports the system as a whole.
    const QList<qint32> codes = document.GetQueries().Keys(ObjectKind::Codes);
    BeginWait();
    ::ShowWaitWindow(LoadString(ExchangeText::CodeExportWaiting));
    ExportToExchange(document, path, [&](ITeamExchangeService& exchange, QString& error) {
        return exchange.ExportCodesToExchange(document, path, ExchangeWrite::ReplaceFile, codes, error);
    });
    ::CloseWaitWindow();
    EndWait();
}

void ContextCommands::ImportCodeSystemFromExchange(CKorDoc& document)
{
    const QString path = PromptForFileOfType(m_document, QString(), ProjectFileType::OpenCodeSystemExchange);
    if (path.isEmpty())
        return;
    // Unlike the import of codings, this one takes no host and no stored choices; the path is all
    // it needs.
    BeginWait();
    ::ShowWaitWindow(LoadString(ExchangeText::CodeImportWaiting));
    // An import that fails says so itself.
    static_cast<void>(document.ImportCodeSystemFromExchange(path));
    ::CloseWaitWindow();
    EndWait();
    m_services.UpdateStatus();
}
