// The project as XML for other programs: the whole project with its content
// files, and the report file of picked codes, whose folder is then opened
// (the report program itself is not part of this build).

#include "app/projectxmlcommands.h"

#include "app/refusedwrite.h"

#include "dictionary/codeselectdlg.h"
#include "document/activation.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "exchange/projectxml.h"
#include "exchange/tableexports.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "panes/treepanewindow.h"
#include "store/storeids.h"

#include <QDir>

namespace {

constexpr int kIncompleteText = 208003;
const QString kReportCodesKey = QStringLiteral("ReportCodes");

void ShowProblems(const QStringList& problems)
{
    // All problems go into one warning, one per line; an empty list shows nothing.
    if (!problems.isEmpty())
        ShowMessage(LoadString(kIncompleteText).arg(problems.join(u'\n')), MessageKind::Warning);
}

// The brackets make a plain text search exact: [12] is not found within [112], where a bare 12
// would be.
QString CodeToken(qint32 code)
{
    return QStringLiteral("[%1]").arg(code);
}

}  // namespace

QString PromptForExportFolder()
{
    FilePrompt prompt;
    prompt.kind = FilePromptKind::Folder;
    prompt.path = g_program.ExportFolder;
    const QString folder = PromptForFiles(prompt).value(0);
    // A cancelled prompt leaves the remembered folder as it was.
    if (!folder.isEmpty())
        g_program.ExportFolder = folder;
    return folder;
}

void ExportProjectXml(CKorDoc& document)
{
    const QString folder = PromptForExportFolder();
    if (folder.isEmpty())
        return;
    PumpUiMessages();
    // The outcome is declared outside the block so that the wait cursor is gone before the
    // problems are shown.
    ProjectXml::Outcome outcome;
    {
        WaitCursor wait;
        outcome = ProjectXml::ExportProject(document, folder);
    }
    ShowProblems(outcome.problems);
}

void ExportReportXml(CKorDoc& document, QWidget* parent, const TreePaneWindow* documentTree)
{
    const ProjectQueries& queries = document.GetQueries();
    QString setting;
    // A choice never kept leaves every code unticked.
    static_cast<void>(document.ReadSetting(kReportCodesKey, setting));
    ReportCodeSelectDlg dialog(parent);
    CodeSelItemArray items;
    for (const qint32 code : queries.Keys(ObjectKind::Codes)) {
        // Parent 0 marks a top-level code.
        if (queries.IntValue(ObjectKind::Codes, code, CodeField::Parent) != 0)
            continue;
        CodeSelItem item;
        item.codeId = code;
        // A setting of [3][17] ticks codes 3 and 17. A token whose code is no longer listed
        // matches nothing and drops out with the next write, as the value is rebuilt from the
        // list.
        item.checked = setting.contains(CodeToken(code));
        item.name = CutToUnits(queries.Title(ObjectKind::Codes, code), CodeSelItem::kNameUnits);
        items.Add(item);
    }
    // The dialog works on this local list through its address, and the ticks are read back from
    // the same list after exec.
    dialog.m_items = &items;
    // The restriction to activated documents is allowed only if at least one document is
    // activated.
    dialog.m_allowOnlyActivated = document.GetActivation().Count(ObjectKind::Documents) > 0;
    if (dialog.exec() != QDialog::Accepted)
        return;
    PumpUiMessages();
    QList<qint32> picked;
    QString value;
    for (qsizetype i = 0; i < items.GetSize(); ++i)
        if (items[i].checked) {
            picked.append(items[i].codeId);
            value += CodeToken(items[i].codeId);
        }
    // A refused write is only logged; the export goes on with the codes just picked.
    LogChoiceNotKept(document.WriteSettingString(kReportCodesKey, value), kReportCodesKey);

    ProjectXml::Outcome outcome;
    {
        WaitCursor wait;
        QList<qint32> documents;
        if (documentTree)
            documents = documentTree->GetDocumentsInTreeOrder();
        else
            documents = queries.Keys(ObjectKind::Documents);
        // Removing the documents that are not activated keeps the order of the rest, so the tree's
        // order survives the filter.
        if (dialog.m_onlyActivated)
            documents.removeIf([&document](qint32 id) { return !document.IsActivated(ObjectKind::Documents, id); });
        const QString base = g_program.DocumentsFolder.isEmpty() ? QDir::homePath() : g_program.DocumentsFolder;
        outcome = ProjectXml::ExportReport(document, base, picked, documents);
    }
    // Problems are told whether or not a report was written, but the folder is opened only if it
    // was.
    ShowProblems(outcome.problems);
    if (outcome.written)
        TableExports::OpenResult(outcome.folder);
}
