// The frame's small dialogs: the list and the archive of the project's
// external files, and the display options of the browser's stripes.

#include "app/appids.h"
#include "app/conditioncommands.h"
#include "app/dialogcontroller.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "browser/displayoptionsdlg.h"
#include "browser/textcoderwindow.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "foundation/externalfiles.h"
#include "foundation/help.h"
#include "foundation/messageservice.h"
#include "foundation/savename.h"
#include "foundation/stringstore.h"
#include "panes/externalfilesdlg.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "ui/dialogtext.h"

#include <QApplication>

namespace {

namespace ArchiveText {
constexpr int Caption = 102250;
constexpr int Archived = 102252;      ///< "The external files were archived in"
constexpr int NothingToArchive = 102253;
constexpr int NotArchived = 193420;   ///< "These files could not be added to the archive"
constexpr int NotFound = 218081;      ///< "These files the project refers to were not found ..."
constexpr int NoneFound = 218082;     ///< "No archive was written: none of the files ... was found"
constexpr int NotWritten = 220422;    ///< "No archive was written: %1 could not be written (%2). ..."
}  // namespace ArchiveText

namespace ArchiveHelp {
constexpr int Archived = 1001;
constexpr int NothingToArchive = 1002;
}  // namespace ArchiveHelp

/// The wait cursor for the lifetime of the guard, after pending paints.
class WaitCursor {
public:
    WaitCursor()
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

DialogController::DialogController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                                   RequestOwner& requests)
    : m_document(document), m_services(services), m_views(views), m_requests(requests)
{
}

ConditionScope DialogController::Scope() const
{
    return {m_document, m_services, m_requests, m_views.browserAccess, m_views.documentTree};
}

bool DialogController::OnCommand(int id)
{
    switch (id) {
    case CommandId::ShowExternals: OnShowExternals(); return true;
    case CommandId::ArchiveExternals: OnArchiveExternals(); return true;
    case ConditionCommand::ActivateDocuments:
    case ConditionCommand::InterCoder: {
        const InterCoderResults results{
            [this](qint32 first, qint32 second, bool onlyActivated) {
                emit CoderPresenceRequested(first, second, onlyActivated);
            },
            [this] { emit CoderListsClosing(); },
            [this](const QList<qint32>& comparison, const QList<qint32>& agreement) {
                emit CoderListsReady(comparison, agreement);
            }};
        return OnConditionCommand(Scope(), results, id);
    }
    default: return false;
    }
}

bool DialogController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case CommandId::ShowExternals:
    case CommandId::ArchiveExternals:
        ui.Enable(IsProjectOpen(m_document));
        return true;
    case ConditionCommand::ActivateDocuments:
    case ConditionCommand::InterCoder: return OnUpdateConditionCommand(m_document, ui);
    default: return false;
    }
}

void DialogController::OnShowExternals()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    ExternalFilesDlg dialog(m_services.Window());
    {
        WaitCursor wait;
        QStringList paths;
        document->CollectExternalFiles(paths, &dialog.m_records);
    }
    dialog.exec();
}

void DialogController::OnArchiveExternals()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    QuestionPrompt report;
    report.caption = LoadString(ArchiveText::Caption);
    report.firstButton = QLatin1String(kQuestionHelpButton);
    report.thirdButton = LoadString(DialogText::Ok);
    int helpTopic = ArchiveHelp::NothingToArchive;
    const QString archive = document->GetEngine()->GetFileName(true) + QStringLiteral(".zip");
    QStringList paths;
    QStringList missing;
    {
        WaitCursor wait;
        document->CollectExternalFiles(paths, nullptr, &missing);
    }
    const QString missingList = missing.join(QLatin1Char('\n'));
    if (paths.isEmpty() && missing.isEmpty()) {
        // Nothing is written: an empty archive would only mislead.
        report.message = QStringLiteral("\n%1").arg(LoadString(ArchiveText::NothingToArchive));
    } else if (paths.isEmpty()) {
        // Files are referred to but none is there: that is no success.
        report.message = QStringLiteral("\n%1:\n\n%2").arg(LoadString(ArchiveText::NoneFound), missingList);
    } else {
        // The name is the program's choice, and a file manager gives it to a
        // zipped copy of the project: a file there that this command did not
        // write, or that changed since, is the user's to give up.
        if (!IsOwnUnchangedFile(archive) && !MayReplaceFile(archive))
            return;
        QStringList failed;
        QString notWritten;
        {
            WaitCursor wait;
            ZipFileList(archive, paths, &failed, &notWritten);
        }
        if (notWritten.isEmpty()) {
            NoteOwnFile(archive);
            report.message = QStringLiteral("\n%1:\n\n%2").arg(LoadString(ArchiveText::Archived), archive);
        } else {
            report.message = QStringLiteral("\n%1").arg(LoadString(ArchiveText::NotWritten).arg(archive, notWritten));
        }
        if (!missing.isEmpty())
            report.message += QStringLiteral("\n\n%1:\n%2").arg(LoadString(ArchiveText::NotFound), missingList);
        if (!failed.isEmpty())
            report.message += QStringLiteral("\n\n%1:\n%2").arg(LoadString(ArchiveText::NotArchived),
                                                                failed.join(QLatin1Char('\n')));
        helpTopic = ArchiveHelp::Archived;
    }
    if (AskQuestion(report) == MessageAnswer::Yes)
        ShowHelpTopic(int(HelpKind::Program), helpTopic);
}

void DialogController::ShowDisplayOptions(QPoint point)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || !m_views.browser)
        return;
    auto* dialog = new DisplayOptionsDlg221(m_views.browser, m_services.Window());
    dialog->m_point = point;
    document->GetQueries().ListCodingAuthors(dialog->m_coders);
    document->ListUsedColors(dialog->m_colors, ObjectKind::Codes);
    dialog->m_filter = document->GetProgramLists().codingsColorFilter;
    connect(dialog, &DisplayOptionsDlg221::codingColourFilterChanged, this, [this](const QList<COLORREF>& filter) {
        if (CKorDoc* open = DocumentIfOpen(m_document))
            open->GetProgramLists().codingsColorFilter = filter;
    });
    dialog->show();
}
