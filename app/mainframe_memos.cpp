// The memo window and the project logbook: opening them, what they ask of
// the project, and the memo commands of the context menus.

#include "app/mainframe.h"

#include "app/contextmenus.h"
#include "browser/browserids.h"
#include "browser/textcoderwindow.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "ui/chartwnde.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"

#include <QTabBar>

namespace {

// Keeps one memo window and one logbook window for the frame and turns the memo commands of the
// context menus into memos opened there. The memo window is made on first use and then takes
// further memos. Both windows write through callbacks that ask for the open project at the time of
// the call. StoreMemoWindows can refuse when a write fails, while CloseMemoWindows stores what it
// can and then deletes both windows.
constexpr int kMemoCaption = 100366;
constexpr int kDeleteMemos = 102353;
constexpr int kLogbookCommand = 33234;
// Reading and writing the logbook both use this key; changed in one place alone, a stored log
// would not be found again.
const QString kLogKey = QStringLiteral("LOG");
constexpr int kLogNotStored = 205002;

}  // namespace

// Null as long as no memo window exists, so callers have to check.
CMemoDlg* CMainFrame::MemoWindow() const
{
    return m_memoWindow.data();
}

CLogbookDlg* CMainFrame::LogbookWindow() const
{
    return m_logbook.data();
}

void CMainFrame::OpenMemo(qint32 memo)
{
    CKorDoc* document = GetDocument();
    // Memo ids start at 1; 0 or less is the answer of a failed lookup and opens nothing.
    if (!document || memo <= 0)
        return;
    if (!m_memoWindow) {
        auto* window = new CMemoDlg(this);
        window->SetOwner(this);
        // The callbacks hold the frame, not the document, and fetch the project anew on each call.
        // With no project open, storing fails, the code list is empty and the name is blank.
        window->storer = [this](const CMemoDlg::Edit& edit) {
            CKorDoc* open = GetDocument();
            return open && open->StoreMemo(edit);
        };
        window->quickCodes = [this] {
            QList<QPair<qint32, QString>> entries;
            if (CKorDoc* open = GetDocument())
                for (const qint32 code : m_quickCodes.Codes())
                    entries.append({code, open->GetDatabase().FormatRowDisplay(TopicId::Codes, code, false)});
            return entries;
        };
        window->projectName = [this] {
            const CKorDoc* open = GetDocument();
            return open ? open->GetProjectName() : QString();
        };
        // Registered once, when the window is made; CloseMemoWindows takes it out again before
        // deleting it.
        document->GetRegistry().Register(window);
        m_memoWindow = window;
    }
    // The window goes only if the memo failed to open and no tab is left. With another memo still
    // open it stays and is brought to the front as usual.
    if (!m_memoWindow->OpenMemo(memo, LoadString(kMemoCaption)) && m_memoWindow->Tabs()->count() == 0) {
        delete m_memoWindow.data();
        return;
    }
    if (m_memoWindow->isMinimized())
        m_memoWindow->showNormal();
    else
        m_memoWindow->show();
    m_memoWindow->raise();
    m_memoWindow->activateWindow();
}

void CMainFrame::NewFreeMemo()
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    // The empty title, author, date and text make a blank memo; an id of 0 or less means none was
    // made and nothing opens.
    const qint32 memo = document->NewMemo(QString(), QString(), QDateTime(), QByteArray());
    if (memo > 0)
        OpenMemo(memo);
}

bool CMainFrame::CloseMemoTab(qint32 memo, bool store)
{
    // Without a window there is no tab to close, which counts as success.
    return !m_memoWindow || m_memoWindow->CloseMemoTab(memo, store);
}

void CMainFrame::OnShowLogbook()
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    // One logbook at a time: a second call brings the open one forward and does not read the log
    // again, so unsaved edits stay.
    if (m_logbook) {
        if (m_logbook->isMinimized())
            m_logbook->showNormal();
        m_logbook->raise();
        m_logbook->activateWindow();
        return;
    }
    const WaitCursor wait;
    auto* window = new CLogbookDlg(this);
    document->ReadSettingData(kLogKey, window->Log());
    window->author = document->GetDatabase().GetUserName();
    window->storer = [this](const QByteArray& rtf) { return OnRequestWriteLog(rtf); };
    window->linkOpener = [this](const QString& target) { return OpenTargetSafely(target); };
    // Set before the window shows, because OnRequestWriteLog refuses to write while there is no
    // logbook window.
    m_logbook = window;
    window->show();
    // Start and end both 0: the caret goes to the top and nothing is selected.
    window->Editor()->Editor()->SetSel(0, 0);
}

bool CMainFrame::OnRequestWriteLog(const QByteArray& rtf)
{
    CKorDoc* document = GetDocument();
    return document && m_logbook && document->WriteSettingData(kLogKey, rtf);
}

// Stops at the first refusal: if the memo window cannot store, the logbook is not tried. True also
// covers the case that neither window is open.
bool CMainFrame::StoreMemoWindows()
{
    // The memo window tells of its own refused write.
    if (m_memoWindow && !m_memoWindow->StoreCurrent())
        return false;
    if (m_logbook && m_logbook->IsModified() && !m_logbook->StoreLog()) {
        ShowMessage(LoadString(kLogNotStored), MessageKind::Error);
        return false;
    }
    return true;
}

void CMainFrame::CloseMemoWindows()
{
    // The project goes: what was edited is stored, whatever the outcome.
    if (m_memoWindow) {
        m_memoWindow->StoreCurrent();
        // Has to come before the delete, or the registry would be left with a window that no
        // longer exists.
        m_memoWindow->LeaveRegistry();
        delete m_memoWindow.data();
    }
    if (m_logbook) {
        if (m_logbook->IsModified())
            m_logbook->StoreLog();
        delete m_logbook.data();
    }
}

// The cases either leave a memo id in memo, which the end of the method opens, or return early. An
// id still 0 after the switch means there is nothing to open.
void CMainFrame::RunMemoContextCommand(CKorDoc& document, int id)
{
    const ContextTarget& target = m_contextTarget;
    const qint32 item = target.item;
    bool created = false;
    qint32 memo = 0;
    const WaitCursor wait;
    switch (id) {
    case ID_OBJ_TEXT_MEMO:
        if (item > 0)
            memo = document.GetDocumentMemo(item, created, true);
        break;
    case ID_OBJ_WORD_MEMO:
        if (item > 0)
            memo = document.GetCodeMemo(item, created, true, QByteArray());
        break;
    case ID_OBJ_SET_MEMO:
        if (item > 0)
            memo = document.GetSetMemo(item, created, true);
        break;
    case ID_OBJ_TEXTLINK_MEMO:
        if (item > 0)
            memo = document.GetSetMemberMemo(item, created, true);
        break;
    case ID_OBJ_TEXTGROUP_MEMO:
        if (item > 0)
            memo = document.GetGroupMemo(item, created, true);
        break;
    case ID_OBJ_PROJECT_MEMO: memo = document.GetProjectMemo(created, true); break;
    case ID_OBJ_MEMO_OPEN: memo = item; break;
    case ID_OBJ_MEMO_NEW: {
        // From the memo margin the memo belongs to the paragraph clicked;
        // elsewhere it is a free memo.
        if (target.sender != BrowserControl::MemoMargin) {
            memo = document.NewMemo(QString(), QString(), QDateTime(), QByteArray());
            break;
        }
        qint32 shown = 0, position = 0, paragraph = 0;
        // When the click cannot be tied to a paragraph, no memo is made, not even a free one.
        if (!ContextMemoPlace(shown, position, paragraph))
            return;
        // Positions are those of the text on screen: pending edits go first.
        CommitBrowserEdits();
        memo = document.NewDocumentMemo(shown, 1, position, paragraph);
        break;
    }
    case ID_OBJ_MEMO_INSERT: {
        // A free copy of the memo remembered by "copy memo": title, author
        // and text; the open memo's edits go into it first.
        const qint32 source = m_contextClipboard.memoToInsert;
        if (m_memoWindow && source > 0 && m_memoWindow->CurrentMemo() == source)
            m_memoWindow->StoreCurrent();
        RowBuffer row;
        FieldValue text;
        // Nothing is inserted if no memo was remembered or if its row can no longer be read.
        if (source <= 0 || !document.GetDatabase().ReadRow(TopicId::Memos, source, row, true))
            return;
        // A memo without stored text is copied with an empty one.
        const QByteArray rtf =
            row.GetFieldValue(MemoField::Text, text) && text.GetBlob() ? *text.GetBlob() : QByteArray();
        memo = document.NewMemo(rowfields::TextOf(row, MemoField::Title), rowfields::TextOf(row, MemoField::Author),
                                QDateTime(), rtf);
        break;
    }
    case ID_OBJ_MEMO_DELETE: {
        // The selection wins over the single item: selection 4 and 9 with item 9 deletes both,
        // while an empty selection with item 9 deletes 9 alone.
        QList<ObjectRef> items;
        for (const quint32 each : target.selection)
            items.append({TopicId::Memos, qint32(each)});
        if (items.isEmpty() && item > 0)
            items.append({TopicId::Memos, item});
        if (items.isEmpty() || !AskDeleteConfirmation(kDeleteMemos))
            return;
        // The open memo keeps its edits until it goes; its tab closes with it.
        if (m_memoWindow)
            for (const ObjectRef& each : std::as_const(items))
                if (each.key == m_memoWindow->CurrentMemo())
                    m_memoWindow->StoreCurrent();
        document.DeleteItems(items);
        // The selected ids have just been deleted, so the target must not offer them to a later
        // command.
        m_contextTarget.selection.clear();
        UpdateStatusBar();
        if (m_browser)
            m_browser->UpdateStripeHotItem();
        return;
    }
    default: return;
    }
    if (memo <= 0)
        return;
    OpenMemo(memo);
    if (id == ID_OBJ_MEMO_OPEN && m_browser)
        m_browser->UpdateStripeHotItem();
}

// The three results are written only once the checks have passed; on false the caller's values are
// unchanged.
bool CMainFrame::ContextMemoPlace(qint32& document, qint32& position, qint32& paragraph) const
{
    const ContextTarget& target = m_contextTarget;
    // The retrieved segments' memo margin has the same id: the click must
    // lie in the browser's.
    const CChartWndE* margin = m_browser ? m_browser->MemoMargin() : nullptr;
    if (target.sender != BrowserControl::MemoMargin || !margin || !margin->isVisible() ||
        m_browser->GetShownDocument() <= 0)
        return false;
    // The click is kept in screen coordinates, so it is mapped into the margin before it is tested
    // and turned into a paragraph.
    const QPoint at = margin->mapFromGlobal(target.point);
    if (!margin->rect().contains(at))
        return false;
    int number = 0;
    int start = 0;
    // Paragraph numbers count from 1, while a start position of 0 is valid: it is the beginning of
    // the text.
    if (!m_browser->ParagraphAtY(at.y(), number, start) || number <= 0 || start < 0)
        return false;
    document = m_browser->GetShownDocument();
    position = start;
    paragraph = number;
    return true;
}

bool CMainFrame::OnMemoCommand(int id)
{
    if (id != kLogbookCommand)
        return false;
    OnShowLogbook();
    return true;
}

bool CMainFrame::OnUpdateMemoCommand(CCmdUI& ui)
{
    if (ui.id != kLogbookCommand)
        return false;
    // An open document is enough here; the engine is not asked for.
    ui.Enable(GetDocument() != nullptr);
    return true;
}
