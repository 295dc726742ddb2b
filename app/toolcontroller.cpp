// The frame's memo lists, activation resets, coding actions undone, links
// and geo links, code variables, the externals extraction, the support
// information and the co-occurring codes popup.

#include "app/toolcontroller.h"

#include "app/appids.h"
#include "app/commandtable.h"
#include "app/contextmenus.h"
#include "app/fileprompts.h"
#include "app/findcommands.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/openlistwindows.h"
#include "app/projectopen.h"
#include "app/textviewerdlg.h"
#include "app/toolcommands.h"
#include "visual/chartbrowserdlg.h"
#include "browser/mediaplayer.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/mediamarks.h"
#include "document/codings.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/linktarget.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "foundation/systemreport.h"
#include "foundation/waitwindow.h"
#include "foundation/tablewriter.h"
#include "ui/popupmenu.h"
#include "panes/listids.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "ui/chartwndf.h"
#include "ui/dialogtext.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <iterator>

namespace {

// Taken from the y of the clicked point, so a context click at y = 200 puts the corner of the
// co-occurrence popup at y = 190.
constexpr int kCooccurrenceMenuOffset = 10;
constexpr int kUndoWithoutRecordText = 219935;  // "This coding action was stored by an earlier version ..."
constexpr qsizetype kMaxUnrestorableLines = 12;   // codings named in that question
// Counted from the command table itself, so the popup has one entry for each id and its loop stays
// inside the table.
constexpr int kCooccurrenceEntries = int(std::size(ToolCommand::Cooccurring));

// CommandIndex gives the place of an id in a table and a negative number when the id is not in it.
// OnCommand asks again for the same place and uses it as the number of the action to undo.
bool IsUncodeCommand(int id)
{
    return CommandIndex(ToolCommand::Uncode, id) >= 0;
}

bool IsCooccurringEntry(int id)
{
    return CommandIndex(ToolCommand::Cooccurring, id) >= 0;
}

/// A menu of the bar by its title's place; null when there is none.
QMenu* MenuAt(QMenuBar* bar, int index)
{
    // QList::value gives null for a place past the end, so a bar with too few titles and a title
    // without a menu both come out as null, and the callers skip that menu.
    QAction* title = bar->actions().value(index);
    return title ? title->menu() : nullptr;
}

/// A file name as the wide characters a link's text block holds.
QByteArray WideText(const QString& text)
{
    // The size is in bytes without a closing zero: a name of 5 UTF-16 units gives 10 bytes. The
    // array makes its own copy, so it stays valid after the text is gone.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

}  // namespace

ToolController::ToolController(QMainWindow& window, CKorDoc* document, FrameServices& services,
                               const FrameViews& views, CCommandManager& commands, ContextTarget& target,
                               ContextClipboard& clipboard, const OpenListWindows& lists)
    : m_window(window), m_document(document), m_services(services), m_views(views), m_commands(commands),
      m_target(target), m_clipboard(clipboard), m_lists(lists)
{
}

// ---- Building -----------------------------------------------------------------------

void ToolController::BuildToolCommands()
{
    // The menus are found by their place in the bar, not by name, so a title put in front of these
    // would send the commands to the wrong menu. The menus must already hold their own items,
    // because some of the insertions look for a neighbour.
    QMenuBar* bar = m_window.menuBar();
    // File, Edit, Window, Analysis, Tools, Help.
    if (QMenu* file = MenuAt(bar, 0)) {
        // This is the item that follows the archive command. It stays null when that command is
        // absent or last, and insertAction with null appends at the end of the menu.
        QAction* after = nullptr;
        const QList<QAction*> items = file->actions();
        // The loop stops one short of the end so that the item at i + 1 exists.
        for (qsizetype i = 0; i + 1 < items.size(); ++i)
            if (items.at(i)->data().toInt() == CommandId::ArchiveExternals)
                after = items.at(i + 1);
        file->insertAction(after, m_commands.Action(ToolCommand::ExtractExternals));
    }
    if (QMenu* edit = MenuAt(bar, 1)) {
        edit->addSeparator();
        for (const int id : {ToolCommand::UncodePopup, ToolCommand::InsertExternalLink, ToolCommand::InsertGeoLink,
                             ToolCommand::InsertDocumentLink, ToolCommand::CancelDocumentLink, ToolCommand::DeleteLink})
            edit->addAction(m_commands.Action(id));
    }
    if (QMenu* window = MenuAt(bar, 2)) {
        QAction* memos = m_commands.Action(ListWindowCommand::MemosList);
        const QList<QAction*> items = window->actions();
        const qsizetype at = items.indexOf(memos);
        // The four memo commands go in front of the same neighbour one after the other, which
        // keeps them in the order listed. If the memo list command is last or absent, the
        // neighbour is null and they are appended.
        QAction* before = at >= 0 ? items.value(at + 1) : nullptr;
        for (const int id : {ToolCommand::MemosOfUser, ToolCommand::CodeMemosOfUser, ToolCommand::TextMemosOfUser,
                             ToolCommand::MemosOfOpenDocument})
            window->insertAction(before, m_commands.Action(id));
        window->addSeparator();
        window->addAction(m_commands.Action(ToolCommand::ToggleGeoStrip));
    }
    if (QMenu* analysis = MenuAt(bar, 3)) {
        analysis->addSeparator();
        for (const int id : {ToolCommand::DeactivateAll, ToolCommand::DeactivateDocuments, ToolCommand::DeactivateCodes,
                             ToolCommand::ResetRetrieval, ToolCommand::ActivateSubcodes})
            analysis->addAction(m_commands.Action(id));
        analysis->addSeparator();
        analysis->addAction(m_commands.Action(ChartFrameCommand::DocumentPortrait));
    }
    // Help is taken as the last title whatever the number of menus, unlike the fixed places above.
    if (QMenu* help = MenuAt(bar, int(bar->actions().size()) - 1)) {
        QAction* about = m_commands.Action(CommandId::AppAbout);
        // The About item serves as the anchor when it really is in this menu; otherwise null
        // appends the command.
        help->insertAction(help->actions().contains(about) ? about : nullptr, m_commands.Action(ToolCommand::SupportInfo));
    }
}

// ---- Dispatch -------------------------------------------------------------------------

bool ToolController::OnCommand(int id)
{
    // The two tables are tried before the switch because their ids stand for a position in a list,
    // not for a command of their own. True means that the id belongs here, even if its handler
    // found nothing to do; false says the id is not handled here.
    if (IsUncodeCommand(id)) {
        UndoRecentCodingAction(CommandIndex(ToolCommand::Uncode, id));
        return true;
    }
    if (IsCooccurringEntry(id)) {
        OnPickCooccurringCode(id);
        return true;
    }
    switch (id) {
    case ToolCommand::MemosOfUser:
    case ToolCommand::CodeMemosOfUser:
    case ToolCommand::TextMemosOfUser:
    case ToolCommand::MemosOfOpenDocument: ShowMemoList(id); return true;
    case ToolCommand::MemoCopy:
    case ToolCommand::MemoConvert:
    case ToolCommand::MediaMarkDelete:
    case ToolCommand::MakeCategoricalVariable:
    case ToolCommand::DeleteCategoricalVariable:
    case ToolCommand::CooccurringPopup:
        RunToolContextCommand(id);
        return true;
    case ToolCommand::ResetRetrieval: OnResetRetrieval(); return true;
    case ToolCommand::ActivateSubcodes:
        // The command flips the stored option, and OnUpdateCommand shows the same option as the
        // check mark.
        g_qdaOptions.SetBool(QdaOption::ActivateWithSubcodes, !g_qdaOptions.GetBool(QdaOption::ActivateWithSubcodes));
        return true;
    case ToolCommand::ToggleGeoStrip: OnToggleMarginColumn(); return true;
    case ToolCommand::SupportInfo: OnSupportInfo(); return true;
    case ToolCommand::ExtractExternals: OnExtractExternals(); return true;
    case ToolCommand::DeactivateAll:
        DeactivateWith(DeactivationOption::Documents | DeactivationOption::Codes);
        return true;
    case ToolCommand::DeactivateDocuments: DeactivateWith(DeactivationOption::Documents); return true;
    case ToolCommand::DeactivateCodes: DeactivateWith(DeactivationOption::Codes); return true;
    case ToolCommand::UncodePopup: ShowUncodePopup(QCursor::pos()); return true;
    // The flag chooses the kind of target: false offers a clipboard address or any file, true asks
    // for a KML file.
    case ToolCommand::InsertExternalLink: InsertLinkAtSelection(false); return true;
    case ToolCommand::InsertGeoLink: InsertLinkAtSelection(true); return true;
    case ToolCommand::InsertDocumentLink: InsertDocumentLinkEnd(); return true;
    case ToolCommand::CancelDocumentLink:
        // The browser is redrawn when a link was really removed; with nothing deleted its picture
        // is still right.
        if (CKorDoc* document = DocumentIfOpen(m_document); document && document->GetMemosAndLinks().DeleteFirstLink())
            m_services.RefreshBrowser();
        return true;
    case ToolCommand::DeleteLink: OnLinkDelete(); return true;
    case ToolCommand::EditIdListAtPointer: ShowColourFilterPopup(QCursor::pos()); return true;
    default: return false;
    }
}

// Sets the state of a command and returns true for the ids OnCommand handles. For another id it
// leaves ui untouched and returns false. The handlers test their conditions again, since a command
// may arrive without this state having been refreshed.
bool ToolController::OnUpdateCommand(CCmdUI& ui)
{
    const int id = ui.id;
    const CKorDoc* document = DocumentIfOpen(m_document);
    const bool open = document != nullptr;
    if (IsUncodeCommand(id) || IsCooccurringEntry(id)) {
        ui.Enable(open);
        return true;
    }
    switch (id) {
    case ToolCommand::MemosOfOpenDocument:
        // The test of open comes first and guards the document pointer, which is null without an
        // open project. The other conditions here rely on the same order.
        ui.Enable(open && document->GetShownDocument() != 0);
        return true;
    case ToolCommand::ActivateSubcodes:
        ui.Enable(true);
        ui.SetCheck(g_qdaOptions.GetBool(QdaOption::ActivateWithSubcodes));
        return true;
    case ToolCommand::ToggleGeoStrip:
        ui.Enable(open && m_views.browser);
        ui.SetCheck(m_views.browser && m_views.browser->IsMarginColumnShown());
        return true;
    case ToolCommand::SupportInfo:
        ui.Enable(true);
        return true;
    case ToolCommand::CancelDocumentLink:
        // There is something to cancel while one end of a document link has been set and its
        // partner has not.
        ui.Enable(open && document->GetMemosAndLinks().HasWaitingLink());
        return true;
    case ToolCommand::InsertDocumentLink:
    case ToolCommand::InsertExternalLink:
    case ToolCommand::InsertGeoLink:
        // A link is anchored to a selection in a text, so a browser without a text document or
        // without a selection leaves all three insert commands disabled.
        ui.Enable(open && m_views.browser && m_views.browser->IsTextDocument() && m_views.browser->HasSelection());
        return true;
    case ToolCommand::DeleteLink:
        // An id of 0 or below stands for no link; OnLinkDelete applies the same limit.
        ui.Enable(open && m_views.browser && m_views.browser->PendingLinkId() > 0);
        return true;
    case ToolCommand::EditIdListAtPointer:
    case ToolCommand::MemosOfUser:
    case ToolCommand::CodeMemosOfUser:
    case ToolCommand::TextMemosOfUser:
    case ToolCommand::MemoCopy:
    case ToolCommand::MemoConvert:
    case ToolCommand::MediaMarkDelete:
    case ToolCommand::MakeCategoricalVariable:
    case ToolCommand::DeleteCategoricalVariable:
    case ToolCommand::CooccurringPopup:
    case ToolCommand::ResetRetrieval:
    case ToolCommand::ExtractExternals:
        ui.Enable(open);
        return true;
    // Nothing to deactivate or to undo: the command rests.
    case ToolCommand::DeactivateAll:
        ui.Enable(open && (document->GetActivation().Count(ObjectKind::Documents) > 0
                           || document->GetActivation().Count(ObjectKind::Codes) > 0));
        return true;
    case ToolCommand::DeactivateDocuments:
        ui.Enable(open && document->GetActivation().Count(ObjectKind::Documents) > 0);
        return true;
    case ToolCommand::DeactivateCodes:
        ui.Enable(open && document->GetActivation().Count(ObjectKind::Codes) > 0);
        return true;
    case ToolCommand::UncodePopup: {
        // Starting from action 0 the search yields the newest coding action, and a result of 0
        // means that there is none. The code it writes back is not needed for this test.
        qint32 code = 0;
        ui.Enable(open && document->GetCodings().FindPreviousAction(code, 0) != 0);
        return true;
    }
    default: return false;
    }
}

// ---- Memo lists -------------------------------------------------------------------------

void ToolController::ShowMemoList(int commandId)
{
    // Collects the keys and a matching title and hands both on by signal; no window is opened
    // here. The signal is sent even when no memo was found, with an empty list of keys.
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const ProjectQueries& queries = document->GetQueries();
    // A shown document of 0 means that the browser shows none, so there would be no parent to look
    // the memos up by.
    const qint32 shown = document->GetShownDocument();
    if (commandId == ToolCommand::MemosOfOpenDocument && shown == 0)
        return;
    const WaitCursor wait;
    QList<qint32> keys;
    QString title;
    if (commandId == ToolCommand::MemosOfOpenDocument) {
        // These are the memos attached to the shown document, whoever wrote them as far as this
        // query asks; the other three commands go by user instead.
        keys = queries.KeysByParent(ObjectKind::Memos, ObjectKind::Documents, shown);
        title = queries.Title(ObjectKind::Documents, shown, true);
    } else {
        // The plain user command is the fallback of this choice and of the title below. Both must
        // test the commands alike, or a list would appear under the heading of another.
        const MemoScope scope = commandId == ToolCommand::CodeMemosOfUser   ? MemoScope::OfCodes
                                : commandId == ToolCommand::TextMemosOfUser ? MemoScope::InDocuments
                                                                            : MemoScope::All;
        keys = queries.MemosOfUser(scope);
        title = LoadString(commandId == ToolCommand::CodeMemosOfUser   ? ToolText::TitleCodeMemosOfUser
                           : commandId == ToolCommand::TextMemosOfUser ? ToolText::TitleTextMemosOfUser
                                                                       : ToolText::TitleMemosOfUser);
    }
    emit MemoListRequested(keys, title);
}

// ---- Context items: memos, media marks, code variables, co-occurring codes ------------

void ToolController::RunToolContextCommand(int id)
{
    // Acts on the object the context menu was opened on. Both ways out reset that shared target,
    // so a later command cannot act on an object clicked earlier.
    CKorDoc* document = DocumentIfOpen(m_document);
    ContextTarget& target = m_target;
    if (!document) {
        target.Reset();
        return;
    }
    const ProjectQueries& queries = document->GetQueries();
    // Keys of 0 or below are turned away before the query. The row is looked up again because the
    // target was noted earlier than the command runs.
    const auto hasRow = [&](qint32 topic, qint32 key) { return key > 0 && queries.HasRow(topic, key); };
    qint32 item = target.item;
    // In a code set the target is the membership row, not the code. It is exchanged for the code
    // behind it, so that the code commands below work from a set as they do from a code.
    if (target.kind == ObjectKind::CodeSetMembers)
        item = queries.GetCodeSetMemberCode(item);
    switch (id) {
    case ToolCommand::MemoCopy:
        // Just the key is remembered for a later insertion; the memo itself is not read or copied
        // here.
        if (hasRow(ObjectKind::Memos, item))
            m_clipboard.memoToInsert = item;
        break;
    case ToolCommand::MemoConvert:
        if (hasRow(ObjectKind::Memos, item))
            emit MemoConversionRequested(item);
        break;
    case ToolCommand::MediaMarkDelete: {
        // A missing row ends the case before the question is asked, and the question appears only
        // if the option for it is set. The break still reaches the reset at the end.
        if (!hasRow(ObjectKind::MediaMarks, item)
            || (g_qdaOptions.GetBool(QdaOption::AskBeforeDeleting)
                && !AskYesNo(LoadString(ToolText::DeleteMediaMarkQuestion))))
            break;
        // The document is read before the deletion, since the row that names it is gone
        // afterwards.
        const qint32 transcript = queries.IntValue(ObjectKind::MediaMarks, item, MediaMarkField::Document);
        if (!document->GetMediaMarks().Delete(item)) {
            ShowMessage(LoadString(RefusedWriteText::MediaMarkDeleted), MessageKind::Error);
            break;
        }
        // The signal concerns the marks of the document on screen, so it is left out when the mark
        // belonged to another one.
        if (transcript == document->GetShownDocument())
            emit MediaMarksChanged(transcript);
        m_services.RefreshBrowser();
        break;
    }
    case ToolCommand::MakeCategoricalVariable:
        if (!hasRow(ObjectKind::Codes, item))
            break;
        // A result of 0 means that the variable was not created. On success the variable list is
        // requested for all documents of the project.
        if (document->CreateCodeVariable(item, true) != 0) {
            emit VariableListRequested(queries.Keys(ObjectKind::Documents), LoadString(ToolText::AllObjects));
        } else {
            ShowMessage(LoadString(RefusedWriteText::CodeVariable), MessageKind::Error);
        }
        break;
    case ToolCommand::DeleteCategoricalVariable: {
        if (!hasRow(ObjectKind::Codes, item))
            break;
        // The confirmation still needs the target, which is one reason why the reset waits until
        // after the switch.
        if (!ConfirmDeleteAtTarget(target, ToolText::DeleteVariableButton, ToolText::DeleteVariableQuestion))
            break;
        if (!document->ClearCodeLinks(item, true))
            ShowMessage(LoadString(RefusedWriteText::VariableDeleted), MessageKind::Error);
        break;
    }
    case ToolCommand::CooccurringPopup:
        // The popup gets its own copies of the code and the point, so the reset below does not
        // disturb it while it is open.
        if (hasRow(ObjectKind::Codes, item))
            ShowCooccurrencePopup(item, target.point - QPoint(0, kCooccurrenceMenuOffset));
        break;
    default: break;
    }
    target.Reset();
}

// ---- Activation ---------------------------------------------------------------------------

void ToolController::DeactivateWith(DeactivationOptions scope)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    {
        const WaitCursor wait;
        // Notify is added here, so the callers name just what to deactivate. The block ends the
        // wait cursor before the status and the browser are refreshed.
        document->GetActivation().DeactivateAll(scope | DeactivationOption::Notify);
    }
    m_services.UpdateStatus();
    m_services.RefreshBrowser();
}

void ToolController::OnResetRetrieval()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    {
        const WaitCursor wait;
        // The order matters: activation is cleared first, then the settings are changed, and the
        // retrieval runs last, so that it works on the final state and not on the previous
        // selection.
        document->GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
        // This is a reference to the document's own settings, so the plain function and the
        // switched-off weight filter stay in force after this run.
        OptionsRecord& settings = document->GetRetrievalSettings();
        settings.SetFunction(RetrievalFunction::Plain);
        settings.weightFilter = false;
        document->RunRetrieval(settings, RetrievalRun::Announce);
        // The code filter lets every colour in use through again.
        QList<COLORREF> colours;
        // The colours arrive as COLORREF while the filter holds quint32, so the list is built anew
        // by converting each element.
        document->ListUsedColors(colours, ObjectKind::Codes);
        document->GetProgramLists().codesColorFilter = QList<quint32>(colours.begin(), colours.end());
    }
    m_services.UpdateStatus();
    m_services.RefreshBrowser();
}

// Gives every tool popup of this class its menu. Callers fill it and then show it; they should set
// their own popup state after this call, because closing the older popup can run that popup's
// closing step.
QMenu* ToolController::NewToolPopup()
{
    // One tool popup at a time: a new one closes the one still open.
    if (m_toolPopup)
        m_toolPopup->close();
    // The window owns the menu as its child. The member marks the current popup, which lets the
    // closing step of an older one see that it has been replaced.
    m_toolPopup = new QMenu(&m_window);
    return m_toolPopup;
}

// ---- Coding actions undone ----------------------------------------------------------------

void ToolController::ShowUncodePopup(QPoint point)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // The actions newest first, each as its code and number of codings.
    QStringList lines;
    // The limit matches the ids that the entries take from the command table, one for each line.
    document->GetCodings().BuildCodeRankingList(kMaxUncodeEntries, lines);
    // With nothing to undo no menu is opened at all, instead of an empty one.
    if (lines.isEmpty())
        return;
    QMenu* menu = NewToolPopup();
    menu->setToolTipsVisible(true);
    // The position links line, command and action. The third line has i = 2 and takes the id
    // Uncode[2]; OnCommand turns that id back into 2, and UndoRecentCodingAction(2) undoes the
    // third newest action.
    for (int i = 0; i < lines.size() && i < kMaxUncodeEntries; ++i) {
        QAction* item = menu->addAction(lines.at(i));
        const int id = ToolCommand::Uncode[i];
        item->setData(id);
        item->setToolTip(lines.at(i));
        ConnectPopupCommand(item, &m_window, [this, id] { m_commands.Execute(id); });
    }
    ShowPopupMenu(menu, point);
}

void ToolController::ShowColourFilterPopup(QPoint point)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // Offers the two kinds of objects that have a colour filter. The choice leaves as a signal
    // carrying the kind; the filter itself is not changed here.
    QMenu* menu = NewToolPopup();
    for (const auto& [text, topic] : {std::pair{ToolText::DocumentsColourFilter, ObjectKind::Documents},
                                      std::pair{ToolText::CodesColourFilter, ObjectKind::Codes}}) {
        QAction* item = menu->addAction(LoadString(text));
        item->setData(topic);
        // The kind is copied into the lambda under a new name, because a structured binding cannot
        // be captured directly before C++20. The copy is also needed since the lambda runs after
        // the loop has ended.
        ConnectPopupCommand(item, &m_window, [this, list = topic] { emit ColourFilterRequested(list); });
    }
    ShowPopupMenu(menu, point);
}

// Undoes one coding action, with n = 0 for the newest. The waiting edit is stored, the user is
// asked about codings that cannot be restored, and then the undo runs and its failure is reported.
// Up to the undo itself every early exit leaves the codings as they were.
void ToolController::UndoRecentCodingAction(int n)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // The undo checks and puts back positions in the stored text: the edit
    // is stored first, and a refused one (told) undoes nothing.
    if (!m_services.StoreBrowserEdits())
        return;
    // At once: on a large project reading the actions and the record takes
    // a while. A question steps it aside.
    const bool waitShown = ShowWaitWindow(LoadString(57761).arg(0));
    // Closes the wait window if this call opened it. The declined question and the normal end both
    // go through here, so neither leaves it standing.
    const auto closeWait = [waitShown] {
        if (waitShown)
            CloseWaitWindow();
    };
    // An action stored without an undo record cannot bring back what it
    // changed: the user hears which codings before anything happens.
    if (const QList<qint32> lost = document->GetCodings().UnrestorableCodings(n); !lost.isEmpty()) {
        // Each step of the search goes from one action to the next older one and writes its code.
        // For n = 2 the loop makes three steps, from 0 to the newest, the second and the third
        // newest, and ends with the action and code the question needs.
        qint32 code = 0;
        qint32 action = 0;
        for (qint32 i = 0; i <= n; ++i)
            action = document->GetCodings().FindPreviousAction(code, action);
        QStringList lines;
        // At most 12 codings are named. With 15 lost ones the question shows 12 lines and an
        // ellipsis, while the number in its text is still 15.
        for (const qint32 coding : lost.mid(0, kMaxUnrestorableLines)) {
            const ProjectQueries& queries = document->GetQueries();
            lines.append(QStringLiteral("%1: %2-%3")
                             .arg(queries.Title(ObjectKind::Documents,
                                                   queries.IntValue(ObjectKind::Codings, coding, CodingField::Document)))
                             .arg(queries.IntValue(ObjectKind::Codings, coding, CodingField::StartChar))
                             .arg(queries.IntValue(ObjectKind::Codings, coding, CodingField::FinishChar)));
        }
        if (lost.size() > kMaxUnrestorableLines)
            lines.append(QStringLiteral("…"));
        // The code title and the lines are filled in by one call of arg with two values. A percent
        // sign with a digit inside the title is then not taken for a place still to be filled.
        if (!AskYesNo(LoadString(kUndoWithoutRecordText)
                          .arg(document->GetCodings().CountActionCodings(action))
                          .arg(lost.size())
                          .arg(document->GetQueries().Title(ObjectKind::Codes, code), lines.join(u'\n')))) {
            // Answering No leaves before anything was undone, but the wait window must still go.
            closeWait();
            return;
        }
    }
    bool undone = false;
    QString refusal;
    {
        const WaitCursor wait;
        undone = document->GetCodings().UndoCodingAction(n, &refusal);
    }
    // The window is closed before the result is examined, so that no message has to compete with
    // it.
    closeWait();
    // Later work in the way is the user's to settle; a refused write is the file's.
    if (!undone && !refusal.isEmpty())
        ShowMessage(refusal, MessageKind::Warning);
    else if (!undone)
        ShowMessage(LoadString(RefusedWriteText::UndoCodings), MessageKind::Error);
    m_services.UpdateStatus();
    m_services.RefreshBrowser();
}

// ---- The co-occurring codes popup ---------------------------------------------------------

void ToolController::ShowCooccurrencePopup(qint32 code, QPoint point)
{
    // The entries are created without text. Their names and counts are worked out by
    // PrepareCooccurrencePopup when the menu is about to show, which also removes the entries that
    // are not needed.
    QMenu* menu = NewToolPopup();
    for (int i = 0; i < kCooccurrenceEntries; ++i) {
        const int id = ToolCommand::Cooccurring[i];
        QAction* item = menu->addAction(QString());
        item->setData(id);
        ConnectPopupCommand(item, &m_window, [this, id] { m_commands.Execute(id); });
    }
    // The mode and the code must be set before the menu is shown, as the preparation does nothing
    // without the mode. They are set after NewToolPopup, because closing an older popup of this
    // kind can clear them.
    m_popupMode = kCooccurrenceFrameMode;
    m_popupModeCode = code;
    QObject::connect(menu, &QMenu::aboutToShow, &m_window, [this, menu] { PrepareCooccurrencePopup(menu); });
    // The picked entry has taken the mode by then; a newer popup keeps its own.
    ShowPopupMenu(menu, point, [this, menu] {
        if (m_toolPopup && m_toolPopup != menu)
            return;
        // A popup dismissed without a choice leaves no mode behind, so a co-occurrence command
        // arriving later by another way finds nothing to act on.
        m_popupMode = 0;
        m_popupModeCode = 0;
    });
}

// Fills the waiting popup with the codes that occur together with the remembered one. The counting
// happens here, at the moment of showing, and its result stays in the document for
// OnPickCooccurringCode to read.
void ToolController::PrepareCooccurrencePopup(QMenu* menu)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || m_popupMode != kCooccurrenceFrameMode)
        return;
    const WaitCursor wait;
    QList<CodeRelationEntry> entries;
    const QList<TreeRow> rows = m_views.codeTree ? m_views.codeTree->GetCodeRows() : QList<TreeRow>();
    // Every other code of the tree enters with a count of 0. The code itself is left out, since it
    // would always coincide with its own codings.
    for (const TreeRow& row : rows)
        if (row.id != m_popupModeCode)
            entries.append({row.id, 0});
    document->GetRetrieval().CountCodingsForChart(*document, m_popupModeCode, entries);
    const QList<CoOccurrence>& found = document->GetCoOccurrences();
    const ProjectQueries& queries = document->GetQueries();
    // actions() returns a list of its own, so removing entries from the menu in the loop does not
    // shift the positions still to be visited.
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items.at(i);
        // With 3 results the entries 0 to 2 get a title and a count, and those from 3 on are
        // deleted. Results beyond the number of entries are not offered.
        if (i < found.size()) {
            item->setText(QStringLiteral("%1  (%2)").arg(queries.Title(ObjectKind::Codes, found.at(i).code, true),
                                                         QString::number(found.at(i).count)));
        } else if (i == 0) {
            // If nothing was found, the first entry stays as a disabled dash, so the popup opens
            // and shows that there is no result.
            item->setText(QStringLiteral("-"));
            item->setEnabled(false);
        } else {
            menu->removeAction(item);
            delete item;
        }
    }
}

// Turns a picked entry into a retrieval of two codes. It relies on the result list being the one
// the popup was filled from, since the entry gives nothing but a position in it.
void ToolController::OnPickCooccurringCode(int id)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    // Mode and code are copied and cleared before any test, so one popup allows one pick and an
    // early return leaves no stale state.
    const qint32 context = m_popupModeCode;
    const bool inMode = m_popupMode == kCooccurrenceFrameMode;
    m_popupMode = 0;
    m_popupModeCode = 0;
    if (!document || !inMode)
        return;
    const QList<CoOccurrence>& found = document->GetCoOccurrences();
    const int index = CommandIndex(ToolCommand::Cooccurring, id);
    // The position is compared with the current results, which may be fewer than the table has
    // ids.
    if (index >= found.size())
        return;
    {
        const WaitCursor wait;
        document->GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
        OptionsRecord& settings = document->GetRetrievalSettings();
        settings.SetFunction(RetrievalFunction::Intersection);
        // The picked code and the one the popup was opened for form the pair to intersect. The
        // function and both ids must be in place before the retrieval runs.
        settings.codeIds = {found.at(index).code, context};
        document->RunRetrieval(settings, RetrievalRun::Announce);
    }
    m_services.UpdateStatus();
    m_services.RefreshBrowser();
}

// ---- Geo links and links ------------------------------------------------------------------

void ToolController::OnToggleMarginColumn()
{
    if (!DocumentIfOpen(m_document) || !m_views.browser)
        return;
    m_views.browser->ToggleMarginColumn();
    // The state is asked after the toggle. A column just shown gets its marks from the stored
    // links, and a column just hidden gives up those it held.
    if (m_views.browser->IsMarginColumnShown()) {
        RebuildGeoLinkList();
    } else if (CChartWndF* margin = m_views.browser->ParagraphMargin()) {
        margin->m_geoLinks.clear();
        margin->update();
    }
}

// Builds the marks of the margin anew from the stored links of the shown document, so it can
// follow any change to them. While the column is hidden it does nothing, and OnToggleMarginColumn
// calls it when the column appears.
void ToolController::RebuildGeoLinkList()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    CChartWndF* margin = m_views.browser ? m_views.browser->ParagraphMargin() : nullptr;
    if (!document || !margin || !m_views.browser->IsMarginColumnShown())
        return;
    const qint32 shown = document->GetShownDocument();
    if (shown == 0)
        return;
    margin->m_geoLinks.clear();
    const ProjectQueries& queries = document->GetQueries();
    for (const qint32 link : queries.KeysByParent(ObjectKind::Links, ObjectKind::Documents, shown)) {
        // InsertLinkAtSelection stores -1 for a link that leads to a file or an address. Links
        // with another number are ends of document links and have no such target.
        if (queries.IntValue(ObjectKind::Links, link, LinkField::LinkID) != -1)
            continue;
        RowBuffer row;
        FieldValue text;
        // A link whose row cannot be read or which has no stored target is passed over, and the
        // remaining links are still marked.
        if (!queries.ReadRow(ObjectKind::Links, link, row, true) || !row.GetFieldValue(LinkField::Text, text)
            || !text.GetBlob())
            continue;
        const QString target = LinkTargetText(*text.GetBlob());
        // The ending alone decides, in any case of letters: Tour.KML counts, tour.kmz does not. A
        // KML file chosen through the ordinary external link therefore gets a mark too. What is
        // kept is the character at which the link starts.
        if (target.endsWith(QStringLiteral(".kml"), Qt::CaseInsensitive))
            margin->m_geoLinks.append(quint32(rowfields::IntOf(row, LinkField::StartChar)));
    }
    margin->update();
}

// Fills in the place of a new link: page, characters, positions and document. The link number and
// the text are left to the caller. A null result means that no link may be added, and the record
// is then not fit for use.
CKorDoc* ToolController::LinkPlaceOfSelection(LinkRecord& record)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    // A link is made on the text as stored, as a coding is: the edit that
    // waits goes first, so that the link is an item of the stored text
    // that no undo of the edit can pass by, and a waiting end the edit
    // deleted waits no more. A refused store (told) makes no link.
    if (!document || !m_services.StoreBrowserEdits())
        return nullptr;
    // The selection is asked for after the edit was stored, even if the caller had already checked
    // it, because storing may have changed what is selected.
    if (!m_views.browser || !m_views.browser->HasSelection() ||
        !m_views.browser->GetSelection(record.Page, record.StartChar, record.FinishChar, record.PosX1, record.PosX2,
                                 record.IsText, 0))
        return nullptr;
    record.TextID = document->GetShownDocument();
    return document;
}

// Links the selected text to an address or a file. The first check keeps the user from choosing a
// target when there is nothing to attach it to.
void ToolController::InsertLinkAtSelection(bool geo)
{
    if (!DocumentIfOpen(m_document) || !m_views.browser || !m_views.browser->HasSelection())
        return;
    QString target;
    if (!geo) {
        // An address on the clipboard is offered first.
        const QString clipboard = QGuiApplication::clipboard()->text().trimmed();
        // The beginning of the trimmed text decides, ignoring upper and lower case. Other
        // clipboard content is not offered, and a geo link skips the clipboard because it needs a
        // KML file.
        const bool address = clipboard.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)
                             || clipboard.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
                             || clipboard.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
        if (address
            && AskYesNo(QStringLiteral("%1\n%2").arg(LoadString(ToolText::OfferClipboardAddress), clipboard), true))
            target = clipboard;
    }
    // This is reached with no address on the clipboard, with the offer declined, and for geo
    // links. Cancelling the file prompt ends the command with nothing changed.
    if (target.isEmpty()) {
        target = PromptForFileOfType(m_document, QString(), geo ? ProjectFileType::OpenKml : ProjectFileType::OpenAnyFile);
        if (target.isEmpty())
            return;
        // A file of the externals folder is kept by its name, so the folder can move.
        const QFileInfo file(target);
        // The comparison is with the file's own folder: map.kml directly in the externals folder
        // is stored as map.kml, while maps/map.kml below it keeps its full path.
        if (QDir(GetExternalsFolder()).absolutePath() == file.absolutePath())
            target = file.fileName();
    }
    // The place is determined after the target was chosen, so a cancelled prompt does not store
    // the waiting edit either.
    LinkRecord record;
    CKorDoc* document = LinkPlaceOfSelection(record);
    if (!document)
        return;
    // The -1 marks a link to something outside the project; RebuildGeoLinkList looks for this
    // value.
    record.LinkID = -1;
    record.Text = WideText(target);
    if (!document->GetMemosAndLinks().AddLink(record)) {
        ShowMessage(LoadString(ToolText::LinkNotAdded), MessageKind::Warning);
        return;
    }
    m_services.RefreshBrowser();
    if (geo)
        RebuildGeoLinkList();
}

// A document link takes two calls, one for each end, and until the second one CancelDocumentLink
// can withdraw the first. The browser needs no check of its own here, since LinkPlaceOfSelection
// returns null without one.
void ToolController::InsertDocumentLinkEnd()
{
    LinkRecord record;
    CKorDoc* document = LinkPlaceOfSelection(record);
    if (!document)
        return;
    // An anchor keeps the rich text it stands on, as the browser stores it.
    m_views.browser->GetSelectionRtf(record.Text, 0);
    record.LinkID = 0;  // pairs with the end already waiting, or waits for the next
    if (!document->GetMemosAndLinks().AddLink(record)) {
        ShowMessage(LoadString(ToolText::LinkNotAdded), MessageKind::Warning);
        return;
    }
    m_services.RefreshBrowser();
}

void ToolController::OnLinkDelete()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || !m_views.browser)
        return;
    // The browser knows which link the command is meant for; 0 or below means none.
    const qint32 link = m_views.browser->PendingLinkId();
    if (link <= 0)
        return;
    if (g_qdaOptions.GetBool(QdaOption::AskBeforeDeleting) && !AskYesNo(LoadString(ToolText::DeleteLinkQuestion)))
        return;
    // The margin is rebuilt after a successful deletion, so a geo link that is gone loses its
    // mark. If the link was not deleted the marks stay as they are.
    if (document->DeleteItem(ObjectKind::Links, link))
        RebuildGeoLinkList();
}

// ---- Support information and the externals archive ------------------------------------------

void ToolController::OnSupportInfo()
{
    QByteArray rtf;
    {
        // Outstanding repaints are done before the slow work starts. User input is held back, so
        // no second command can begin in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const WaitCursor wait;
        BuildSystemReport(rtf);
    }
    // The report is passed through the buffer of the viewer, which must be filled before exec, as
    // exec returns when the dialog is closed.
    CTextViewerDlg viewer(&m_window, QString(), CTextViewerDlg::InMemoryText);
    viewer.Buffer() = rtf;
    viewer.exec();
}

// Unpacks an archive chosen by the user into the externals folder. The files that could not be
// extracted are listed in the closing message.
void ToolController::OnExtractExternals()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFile;
    prompt.title = LoadString(ToolText::ExtractTitle);
    prompt.filter = LoadString(ToolText::ArchiveFilter) + QStringLiteral(" (*.zip)");
    // The prompt starts with the project's file name followed by .zip as its suggestion.
    prompt.path = document->GetEngine()->GetFileName(true) + QStringLiteral(".zip");
    // A cancelled prompt returns no files, and value(0) then gives an empty string instead of
    // failing.
    const QString archive = PromptForFiles(prompt).value(0);
    if (archive.isEmpty())
        return;
    QStringList refused;
    bool opened = false;
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const WaitCursor wait;
        if (!QFileInfo(archive).isFile())
            return;
        const QString folder = GetExternalsFolder();
        // mkpath creates missing parent folders as well and accepts a folder that already exists.
        QDir().mkpath(folder);
        // A failure that names refused files still counts as opened: if 2 of 10 files were
        // refused, the report lists those 2. A failure with an empty list is taken to mean that
        // the archive could not be opened.
        opened = ExtractZipArchive(archive, folder, &refused) || !refused.isEmpty();
    }
    if (!opened) {
        ShowMessage(LoadString(ToolText::ArchiveNotOpened).arg(archive), MessageKind::Warning);
        return;
    }
    QString report = LoadString(ToolText::Extracted);
    if (!refused.isEmpty())
        report += QStringLiteral("\n\n") + LoadString(ToolText::NotExtracted).arg(refused.join(QLatin1Char('\n')));
    ShowMessage(report, MessageKind::Warning);
}

// Deletes the link behind the selected row of the geo links window. Two rows are involved, the
// entry of the list and the link it names, and the entry is removed after the link.
void ToolController::DeleteSelectedGeoLink(CKorDoc& document)
{
    ObjectListWindow* window = m_lists.Window(OpenListWindows::GeoLinks);
    if (!window || !window->List1())
        return;
    const ProjectQueries& queries = document.GetQueries();
    const qint32 row = window->List1()->GetSelectedItemData();
    if (row <= 0 || !queries.HasRow(ObjectKind::MapLinks, row))
        return;
    // The link is looked up while the list row still exists, because that row holds the reference
    // to it.
    const qint32 link = queries.IntValue(ObjectKind::MapLinks, row, MapLinkField::FirstLink);
    if (g_qdaOptions.GetBool(QdaOption::AskBeforeDeleting) && !AskYesNo(LoadString(ToolText::DeleteLinkQuestion)))
        return;
    // If the deletion is refused the list row stays, so the window goes on showing a link that
    // still exists.
    if (!document.DeleteItem(ObjectKind::Links, link)) {
        ShowMessage(LoadString(RefusedWriteText::ObjectsNotDeleted), MessageKind::Error);
        return;
    }
    // The list's row named the link: it goes with it.
    // A row already gone needs no removing.
    static_cast<void>(document.RemoveListRow(ObjectKind::MapLinks, row));
    // The registry is told once the row has been removed, and the margin is then rebuilt from the
    // links that remain.
    document.GetRegistry().NotifyDeleted(ObjectKind::MapLinks, row);
    RebuildGeoLinkList();
}

// ---- What the object lists ask ------------------------------------------------------------

void ToolController::OnCodeWithQuickCode()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    // The code is chosen through a callback that writes it back. Without a callback, or when it
    // returns false, nothing is coded.
    qint32 code = 0;
    qint32 weight = 0;
    if (!document || !m_askCodingOptions || !m_askCodingOptions(code, weight))
        return;
    qint32 made = 0;
    {
        const WaitCursor wait;
        // A refused edit (told) codes nothing.
        if (!m_services.StoreBrowserEdits())
            return;
        // The wait window opens after the edit has been stored, so the early return above has none
        // to close.
        const bool waitShown = ShowWaitWindow(QStringLiteral("..."));
        made = document->GetLexical().AutoCodeSearchHits(*document, code);
        if (waitShown)
            CloseWaitWindow();
    }
    m_services.RefreshBrowser();
    m_services.UpdateStatus();
    ShowMessage(LoadString(ToolText::CodingsMade).arg(made));
}

// Writes the given rows of a list to a file, in a form that depends on the kind of list. True
// means that the file was written; a cancelled export, a failed one and a kind not handled here
// all give false.
bool ToolController::ExportListRtf(ObjectListWindow* window, const QList<qint32>& keys, const QString& path)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || !window || keys.isEmpty() || path.isEmpty())
        return false;
    if (window->Topic() == ObjectKind::Documents) {
        // Documents go out as their variable table, as tab-separated text.
        QList<qint32> list = keys;
        // The question is asked if the project has activated documents at all. Yes reduces the
        // list to those: with keys 1 to 5 and documents 2 and 4 activated, 2 and 4 are exported.
        // No keeps all the keys.
        if (document->GetActivation().Count(ObjectKind::Documents) > 0
            && AskYesNo(LoadString(FindText::OnlyActivatedDocuments)))
            list.removeIf([document](qint32 key) { return !document->GetActivation().IsDocumentActivated(key); });
        // The encoding is settled before the wait cursor appears, as the user still has to answer.
        const bool unicode = AskYesNo(LoadString(ListText::AskUnicode));
        const WaitCursor wait;
        // A failed export has told the user why itself.
        return document->GetExports().WriteTabTextFile(*document, path, &list,
                                                       unicode ? TableExportOption::Unicode : TableExportOption::None);
    }
    // The window names the list and the file, and its Cancel leaves no
    // file; an export that fails says so itself.
    return RunExport(TableWriterText::ExportListHeading, window->windowTitle(), path, [&] {
        // The kind of list picks the writer, and its result goes back to RunExport, which decides
        // the outcome. A kind without a writer counts as not written.
        switch (window->Topic()) {
        case ObjectKind::Codings: return document->GetLexical().SaveSegmentListRtf(*document, path, keys);
        case ObjectKind::Memos: return document->GetLexical().SaveMemosRtf(*document, path, keys);
        // The hits in the extent chosen for them (the hit, its sentence or its
        // paragraph), then how often each term was found.
        case ObjectKind::SearchHits:
            return document->GetExports().ExportSearchHitsText(*document, path, keys, GetSearchHitsOption(), true);
        default: return false;
        }
    }) == ExportOutcome::Written;
}

// Tells how much text goes with a search hit. Without an open project it gives 0, which
// WriteSearchHits handles by its default case.
int ToolController::GetSearchHitsOption() const
{
    CKorDoc* document = DocumentIfOpen(m_document);
    return document ? document->GetRetrievalSettings().hitExtent : 0;
}

// Fetches the text of one hit in the extent set for the project. It returns false and leaves the
// text untouched when no project is open.
bool ToolController::WriteSearchHits(qint32 hit, QString& text)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return false;
    // The values 1 and 2 have a writer of their own; 0 and any other value use the one by
    // document, so an unexpected setting still gives a text.
    switch (GetSearchHitsOption()) {
    case 1: text = document->GetLexical().WriteSearchHitsInContext(*document, hit); break;
    case 2: text = document->GetLexical().WriteSearchHitsPlain(*document, hit); break;
    default: text = document->GetLexical().WriteSearchHitsByDocument(*document, hit); break;
    }
    return true;
}

// Marks the hits selected in a list window. The window must be a list of search hits, because the
// row keys of another kind would be taken for hits.
void ToolController::MarkSelectedSearchHits(ObjectListWindow* window)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || !window || !window->List1() || window->Topic() != ObjectKind::SearchHits)
        return;
    QList<qint32> hits;
    window->List1()->GetSelection(hits);
    // Marked hits are left out of autocoding and the outputs.
    document->MarkSearchHits(hits);
}
