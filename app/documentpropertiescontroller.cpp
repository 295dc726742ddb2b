// A document's properties in the properties dialog, and the new transcript
// of a media file.

#include "app/documentpropertiescontroller.h"

#include "app/contextmenus.h"
#include "app/frameservices.h"
#include "app/optionsids.h"
#include "app/projectopen.h"
#include "document/documentframe.h"
#include "document/documentids.h"
#include "document/documentproperties.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/filehelpers.h"
#include "foundation/help.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/propertylist.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/media/mediaduration.h"
#include "store/compressedblob.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "ui/propertiesdlg.h"

#include <QFileInfo>

#include <functional>

namespace {

using namespace rowfields;

constexpr int kDocumentHelpTopic = 1058;

// The function-local static is built on first use, and returning it by reference lets the setter
// and MeasureMedia share one slot. It starts empty, which means that no probe is installed.
std::function<qint64(const QString&)>& DurationProbe()
{
    static std::function<qint64(const QString&)> probe;
    return probe;
}

// An installed probe wins over ProbeMediaDuration. Both the new transcript and the properties
// dialog measure through here, so a replaced probe takes effect in both.
qint64 MeasureMedia(const QString& path)
{
    return DurationProbe() ? DurationProbe()(path) : ProbeMediaDuration(path);
}

}  // namespace

// Replaces the probe for the whole process, not for one controller. Passing an empty function
// brings back ProbeMediaDuration.
void SetMediaDurationProbe(std::function<qint64(const QString&)> probe)
{
    DurationProbe() = std::move(probe);
}

// The services and the target are held by reference and must outlive the controller. The target is
// shared with whoever fills it, and OnCommand clears it after use.
DocumentPropertiesController::DocumentPropertiesController(CKorDoc* document, FrameServices& services,
                                                           ContextTarget& target)
    : m_document(document), m_services(services), m_target(target)
{
}

// Returns false, with the target untouched, for another command or a target that is not a
// document. Once it takes the command it returns true, even if ShowTextProperties found nothing to
// show.
bool DocumentPropertiesController::OnCommand(int id)
{
    if (id != OptionsCommand::DocumentProperties)
        return false;
    // Until the context dispatcher carries it, the tree's node is taken here.
    if (m_target.kind != ObjectKind::Documents)
        return false;
    // Kind and item go in by value, and the call returns only after the dialog has closed. The
    // reset then keeps a later command from acting on this node.
    ShowTextProperties(m_target.kind, m_target.item);
    m_target.Reset();
    return true;
}

bool DocumentPropertiesController::OnUpdateCommand(CCmdUI& ui)
{
    // The same two conditions as in OnCommand, so the state is set here only for a command that
    // this controller would also carry out.
    if (ui.id != OptionsCommand::DocumentProperties || m_target.kind != ObjectKind::Documents)
        return false;
    ui.Enable(IsProjectOpen(m_document));
    return true;
}

void DocumentPropertiesController::ShowTextProperties(qint32 nodeKind, qint32 item)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    // The document's frame shows a media file the properties name.
    IDocumentFrame* frame = document ? document->GetFrame() : nullptr;
    if (!document || nodeKind != ObjectKind::Documents || !frame)
        return;
    const ProjectQueries& queries = document->GetQueries();
    RowBuffer row;
    if (!queries.ReadRow(ObjectKind::Documents, item, row, false))
        return;
    // The external source: the file the stored content names after "EXTERN:".
    QByteArray stored;
    // Content that does not decompress is taken as it was stored. If the blob cannot be read at
    // all, content stays empty.
    QByteArray content;
    if (queries.ReadStoredBlob(ObjectKind::Documents, item, DocumentField::Text, stored)
        && !DecompressBlob(stored, content))
        content = stored;
    // An empty name stands for no external source from here on: it sets the HasExternal value,
    // drops the dialog's extra button and suppresses the report.
    const QString external = StripExternPrefix(&content);
    const qint32 state = IntOf(row, DocumentField::State);
    const bool pdf = IntOf(row, DocumentField::DocType) == DocumentKind::Pdf;

    CPropertyList list;
    // Adds one property to the list. The default storedIn of -1 marks a value with no length limit
    // from a row field, such as a group heading or a derived flag.
    const auto add = [&list, &row](qint32 id, int caption, PropertyType type, const QString& value,
                                   qint32 storedIn = -1) {
        CPropertyRecord record(id, 0, LoadString(caption), type);
        record.SetValueText(value);
        // A text written back to the row takes no more than its field keeps.
        FieldValue field;
        if (storedIn >= 0 && row.GetFieldValue(storedIn, field))
            record.SetTextUnits(FieldDescriptor::TextUnitsOfType(field.Type));
        list.Add(record);
    };
    using namespace DocumentProperty;
    add(MediaGroup, OptionsText::MediaGroup, PropertyType::Group, {});
    add(MediaFile, OptionsText::MediaFile, PropertyType::Text, TextOf(row, DocumentField::MediaFile).trimmed(),
        DocumentField::MediaFile);
    add(LinksGroup, OptionsText::LinksGroup, PropertyType::Group, {});
    add(Link1, OptionsText::Link1, PropertyType::Text, TextOf(row, DocumentField::ExtLink1), DocumentField::ExtLink1);
    add(Link2, OptionsText::Link2, PropertyType::Text, TextOf(row, DocumentField::ExtLink2), DocumentField::ExtLink2);
    add(Link3, OptionsText::Link3, PropertyType::Text, TextOf(row, DocumentField::ExtLink3), DocumentField::ExtLink3);
    add(MoreGroup, OptionsText::MoreGroup, PropertyType::Group, {});
    // The conditional binds last, so the whole "or" is tested: a PDF shows 1 even when its state
    // bit is clear, and another document shows 1 only with the bit set.
    add(Flag80, OptionsText::Flag80, PropertyType::Boolean,
        QString::number((state & kDocumentFlag80) || pdf ? 1 : 0));
    add(HasExternal, OptionsText::HasExternalSource, PropertyType::Boolean, QString::number(external.isEmpty() ? 0 : 1));
    add(ExternalFile, OptionsText::ExternalSource, PropertyType::Text, external);

    // Caption id 0 is passed when there is no external file. With one, the extra button ends the
    // dialog with kExtraResult, handled below.
    CPropertiesDlg dialog(m_services.Window(), int(HelpKind::Program), kDocumentHelpTopic, HelpButtonTip,
                          external.isEmpty() ? 0 : OptionsText::CheckExternalButton);
    dialog.m_strTitle = QStringLiteral("%1: %2").arg(LoadString(OptionsText::DocumentCaption),
                                                     queries.Title(ObjectKind::Documents, item));
    dialog.m_strSection = QStringLiteral("dlgTextProperties");
    // The dialog gets a pointer to the local list, so the list has to be declared before the
    // dialog and outlive it. The same list is handed to ApplyTextProperties after each acceptance.
    dialog.SetList(&list);
    int result = dialog.exec();
    // Properties the project refuses are told, and the dialog shows again
    // with what was typed.
    while (result == QDialog::Accepted) {
        // The inner block ends the wait cursor's scope before the refusal message and the reopened
        // dialog need the user.
        bool stored = false;
        {
            const WaitCursor wait;
            stored = ApplyTextProperties(*document, item, row, list, *frame, MeasureMedia);
        }
        if (stored)
            break;
        ShowMessage(LoadString(RefusedWriteText::DocumentProperties), MessageKind::Error);
        result = dialog.exec();
    }
    // The loop stores only on Accepted, so leaving through the extra button writes none of the
    // edits and just checks the file.
    if (result == CPropertiesDlg::kExtraResult) {
        const WaitCursor wait;
        if (!external.isEmpty())
            ReportExternalFile(external);
    }
}

// Asks for a media file, measures it, creates an empty document for it in the group and opens that
// document. Each failure before the opening ends with a message, while a cancelled prompt ends
// silently.
void DocumentPropertiesController::NewMediaTranscript(qint32 group)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFile;
    prompt.title = LoadString(OptionsText::NewTranscriptTitle);
    prompt.filter = LoadString(OptionsText::MediaFile) + QStringLiteral(" (*.*)");
    // value(0) gives an empty string for an empty list, so a prompt without a file needs no
    // separate check.
    const QString path = PromptForFiles(prompt).value(0);
    if (path.isEmpty())
        return;
    // Measured before the transaction starts, because the mark needs the length; a file with a
    // duration of zero or less leaves the project unchanged.
    const qint64 duration = MeasureMedia(path);
    if (duration <= 0) {
        ShowMessage(path + u' ' + LoadString(ImportText::MediaEmpty), MessageKind::Warning);
        return;
    }
    QString externals = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
    const QString resolved = ResolveLinkTarget(path, externals, QString());
    const QString media = resolved.isEmpty() ? path : resolved;
    // The transcript and its mark over the media are made together or not at all.
    qint32 made = 0;
    {
        CKorDoc::Transaction transaction(*document);
        // The title is the file name up to its last dot: "talk.part1.mp3" becomes "talk.part1". An
        // inactive transaction gives 0, the same value as a failed creation.
        made = transaction.IsActive()
                   ? document->NewDocument(group, QFileInfo(media).completeBaseName(), QByteArray(), media)
                   : 0;
        // The order matters: the mark needs the new document's id, and Commit is reached only when
        // both exist. Any failure sets made to 0, which is what the test after the block relies
        // on.
        if (!made || !StoreWholeMediaMark(*document, made, duration) || !transaction.Commit())
            made = 0;
    }
    if (!made) {
        ShowMessage(LoadString(RefusedWriteText::NewTranscript).arg(path), MessageKind::Error);
        return;
    }
    // Pending browser edits are committed before the open document changes. Edit mode is requested
    // only if the new document could be opened.
    m_services.CommitBrowserEdits();
    if (document->SetOpenDocument(made, OpenMode::ActiveTab))
        emit EditModeRequested();
}

// Looks the file up and tells where it was found. Without an open project the project folder is
// passed as an empty string.
void DocumentPropertiesController::ReportExternalFile(const QString& name)
{
    const CKorDoc* document = DocumentIfOpen(m_document);
    const QString projectFolder =
        document ? QFileInfo(document->GetEngine()->GetPath()).absolutePath() : QString();
    const QList<ExternalFileCheck> checks = CheckExternalFiles({name}, projectFolder);
    QStringList lines;
    for (const ExternalFileCheck& check : checks) {
        switch (check.where) {
        case ExternalFileCheck::StoredPath:
            lines.append(LoadString(OptionsText::ExternalAtStoredPath).arg(check.foundPath));
            break;
        case ExternalFileCheck::ExternalsFolder:
            // The two-argument arg fills both places in one pass, so a file name that itself
            // contains "%2" is not expanded. The folder is shown without the file name:
            // "/data/a.pdf" gives "/data".
            lines.append(LoadString(OptionsText::ExternalInExternals).arg(check.name, QFileInfo(check.foundPath).absolutePath()));
            break;
        case ExternalFileCheck::ProjectFolder:
            lines.append(LoadString(OptionsText::ExternalInProject).arg(check.name, QFileInfo(check.foundPath).absolutePath()));
            break;
        case ExternalFileCheck::Missing:
            lines.append(LoadString(OptionsText::ExternalMissing).arg(check.name, GetExternalsFolder(), projectFolder));
            break;
        }
    }
    lines.append(LoadString(OptionsText::ExternalNothingDeleted));
    ShowMessage(lines.join(u'\n'), MessageKind::Information);
}
