// The memo window and the project logbook: opening them, what they ask of
// the project, and the memo commands of the context menus.

#include "app/memocontroller.h"

#include "app/contextmenus.h"
#include "app/frameservices.h"
#include "app/projectopen.h"
#include "app/quickcodes.h"
#include "app/toolcommands.h"
#include "browser/browserids.h"
#include "browser/textcoderwindow.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topictable.h"
#include "ui/chartwnde.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"

#include <QTabBar>

namespace {

constexpr int kMemoCaption = 100366;
constexpr int kLogbookCommand = 33234;
// The logbook is read and written under this one key; both sides must use the same one or the
// stored log wouldn't be found again.
const QString kLogKey = QStringLiteral("LOG");
constexpr int kLogNotStored = 205002;

}  // namespace

MemoController::MemoController(CKorDoc* document, FrameServices& services, RequestOwner& owner,
                               CQuickCodeList& quickCodes)
    : m_document(document), m_services(services), m_owner(owner), m_quickCodes(quickCodes)
{
}

MemoController::~MemoController() = default;

CMemoDlg* MemoController::MemoWindow() const
{
    return m_memoWindow.data();
}

CLogbookDlg* MemoController::LogbookWindow() const
{
    return m_logbook.data();
}

void MemoController::OpenMemo(qint32 memo)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || memo <= 0)
        return;
    // One window serves all memos, each on its own tab, so it is set up only when there is none.
    if (!m_memoWindow) {
        auto* window = new CMemoDlg(m_services.Window());
        window->SetOwner(&m_owner);
        // The callbacks look the document up at each call instead of keeping the pointer found
        // here, because the window may ask after the project has closed. Storing then fails.
        window->storer = [this](const CMemoDlg::Edit& edit) {
            CKorDoc* open = DocumentIfOpen(m_document);
            return open && open->GetMemosAndLinks().StoreMemo(edit);
        };
        // Gives each quick code with its title as it is at the moment of asking; the list is empty
        // without an open project.
        window->quickCodes = [this] {
            QList<QPair<qint32, QString>> entries;
            if (CKorDoc* open = DocumentIfOpen(m_document))
                for (const qint32 code : m_quickCodes.Codes())
                    entries.append({code, open->GetQueries().Title(ObjectKind::Codes, code)});
            return entries;
        };
        window->projectName = [this] {
            const CKorDoc* open = DocumentIfOpen(m_document);
            return open ? open->GetProjectName() : QString();
        };
        document->GetRegistry().Register(window);
        m_memoWindow = window;
    }
    // A memo that can't be opened takes the window with it only when no other tab is left. With
    // tabs remaining, the window is still shown and brought to the front.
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

void MemoController::NewFreeMemo()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const qint32 memo = document->GetMemosAndLinks().NewMemo(QString(), QString(), QDateTime(), QByteArray());
    // An id of 0 or less means that no memo was made, so no window opens.
    if (memo > 0)
        OpenMemo(memo);
}

bool MemoController::CloseMemoTab(qint32 memo, bool store)
{
    // No window means nothing is left to close, which counts as success; ConvertMemoToDocument
    // relies on that for a memo that isn't open.
    return !m_memoWindow || m_memoWindow->CloseMemoTab(memo, store);
}

void MemoController::ConvertMemoToDocument(qint32 memo)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    // The tab is closed with storing, so the document is made from the latest text. If the tab
    // refuses to close, nothing is converted.
    if (!document || !CloseMemoTab(memo, true))
        return;
    const WaitCursor wait;
    bool converted = false;
    {
        // The steps run in order and stop at the first failure: the memo is deleted only after its
        // document exists, and Commit is reached only when both worked. The block ends the
        // transaction before the warning is shown.
        CKorDoc::Transaction transaction(*document);
        converted = transaction.IsActive() && document->GetMemosAndLinks().NewDocumentFromMemo(memo) != 0
                    && document->DeleteItem(ObjectKind::Memos, memo) && transaction.Commit();
    }
    if (!converted)
        ShowMessage(LoadString(ToolText::MemoNotConverted), MessageKind::Warning);
}

void MemoController::OnShowLogbook()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // An open logbook is only brought forward; reading the log again would replace what is being
    // typed.
    if (m_logbook) {
        if (m_logbook->isMinimized())
            m_logbook->showNormal();
        m_logbook->raise();
        m_logbook->activateWindow();
        return;
    }
    const WaitCursor wait;
    auto* window = new CLogbookDlg(m_services.Window());
    // A log never kept opens empty.
    static_cast<void>(document->ReadSettingData(kLogKey, window->Log()));
    window->author = document->GetQueries().UserName();
    window->storer = [this](const QByteArray& rtf) { return OnRequestWriteLog(rtf); };
    // The opener is tested at each call, so it may be set after the window was made. Without one
    // the link counts as not opened.
    window->linkOpener = [this](const QString& target) { return m_linkOpener && m_linkOpener(target); };
    m_logbook = window;
    window->show();
    window->Editor()->Editor()->SetSel(0, 0);
}

bool MemoController::OnRequestWriteLog(const QByteArray& rtf)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    // Refused without an open project or a logbook window, and the window learns of it through the
    // false result.
    return document && m_logbook && document->WriteSettingData(kLogKey, rtf);
}

bool MemoController::StoreMemoWindows()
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

void MemoController::CloseMemoWindows()
{
    // The project goes: what was edited is stored, whatever the outcome.
    if (m_memoWindow) {
        // Has to run while the project is still open, since the storer finds its document through
        // DocumentIfOpen. The result is dropped because closing goes on either way.
        m_memoWindow->StoreCurrent();
        m_memoWindow->LeaveRegistry();
        delete m_memoWindow.data();
    }
    if (m_logbook) {
        // An unchanged log isn't written again.
        if (m_logbook->IsModified())
            m_logbook->StoreLog();
        delete m_logbook.data();
    }
}

bool MemoController::OnCommand(int id)
{
    if (id != kLogbookCommand)
        return false;
    OnShowLogbook();
    return true;
}

bool MemoController::OnUpdateCommand(CCmdUI& ui)
{
    if (ui.id != kLogbookCommand)
        return false;
    // Off without an open project, in line with OnShowLogbook, which does nothing then.
    ui.Enable(IsProjectOpen(m_document));
    return true;
}

void MemoController::DestroyWindows()
{
    // Neither window is asked to store here, so edits to be kept must go through StoreMemoWindows
    // or CloseMemoWindows first. A window already gone is a null pointer, and deleting that does
    // nothing.
    delete m_memoWindow.data();
    delete m_logbook.data();
}
