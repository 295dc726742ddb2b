// The frame's part of the document browser: making it and handing it to the
// router and the coding commands, committing its edits, and what the object
// lists ask.

#include "app/appids.h"
#include "app/codingoptionsdlg.h"
#include "app/listwindows.h"
#include "app/mainframe.h"
#include "app/retrievalrequests.h"
#include "app/wordfreqcommands.h"
#include "browser/browserids.h"
#include "browser/codetoolbardlg.h"
#include "browser/mediaplayer.h"
#include "browser/tablewnd.h"
#include "browser/pdfviewerwnd.h"
#include "browser/textcoderwindow.h"
#include "dictionary/qntdicdlg.h"
#include "document/codingrecord.h"
#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/linktarget.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/footswitch/footswitchreader.h"
#include "panes/listids.h"
#include "panes/newcodedlg.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/treepanewindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/colorpicdlg.h"
#include "ui/commandstate.h"
#include "ui/titleeditpopup.h"

#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QUrl>

namespace {

constexpr int kPagePopupCaption = 102079;

}  // namespace

// Needs m_requests to exist already, since handlers are set on it directly, and the quick-code
// combo too, because a combo made afterwards would not be connected. m_browserCoding, m_media and
// m_status are only reached inside the lambdas, so they must exist by the time a signal or request
// arrives. DestroyBrowser takes back the handlers and the document's frame.
void CMainFrame::BuildBrowser()
{
    m_browser = new TextCoderWindow(this);
    m_browser->setWindowTitle(LoadString(AppText::DocumentBrowser));
    m_browser->SetControlId(PaneControlId::DocumentBrowser);
    m_browser->SetOwner(this);
    // Table documents get their viewer here; each other kind is left to MakeDocumentViewer.
    m_browser->SetViewerFactory([](qint32 kind, QWidget* parent) -> std::unique_ptr<IDocumentViewer> {
        if (kind == TextCoderWindow::Table)
            return std::make_unique<CTableWnd>(parent);
        return MakeDocumentViewer(kind, parent);
    });
    SetBrowser(m_browser);
    // Queued, so the target opens from the event loop after the browser's code that raised the
    // signal has returned, not in the middle of it.
    connect(m_browser, &TextCoderWindow::FollowLinkRequested, this,
            [this](qint32 link, bool external) { m_browserCoding->OpenLinkTarget(link, external); }, Qt::QueuedConnection);
    // Runs inside the emit, so when the signal returns the browser has either left edit mode or
    // been put back into it. The result can be dropped because CommitBrowserEdits tells the user
    // itself when the store is refused.
    connect(m_browser, &TextCoderWindow::CommitRequested, this, [this] { CommitBrowserEdits(); });
    // Posted, as the foot switch's events are: by then the key's line break
    // is in the text and the caret stands at the start of the new line.
    connect(m_browser, &TextCoderWindow::EnterPressedInText, this, [this] { m_media->OnFootswitch(FootswitchReader::TimeStamp); },
            Qt::QueuedConnection);
    // Without a viewer the document counts as one page, so the pane reads "1 / 1" for page 1.
    connect(m_browser, &TextCoderWindow::ViewerPageChanged, this, [this](int page) {
        const IDocumentViewer* viewer = m_browser->Viewer();
        m_status->Pane(StatusPane::Page)
            ->setText(QStringLiteral("%1 / %2").arg(page).arg(viewer ? viewer->GetPageCount() : 1));
    });
    // This connection belongs to the frame and outlives the browser, hence the null test on
    // m_browser before its viewer is asked for.
    connect(this, &CMainFrame::StatusPaneDoubleClicked, this, [this](int pane, int) {
        IDocumentViewer* viewer = m_browser ? m_browser->Viewer() : nullptr;
        if (pane != StatusPane::Page || !viewer)
            return;
        // Over the page pane, its bottom 3 pixels above the status bar; the
        // popup keeps itself on the screen.
        const QLabel* pagePane = m_status->Pane(StatusPane::Page);
        const int left = pagePane->mapToGlobal(QPoint(0, 0)).x();
        const int cursorX = QCursor::pos().x();
        // The popup opens at the cursor if that is within the pane's width, otherwise at the
        // pane's left edge. With the pane at 500 and 80 wide, a cursor at 530 gives 530, while one
        // at 580 gives 500.
        const int x = cursorX >= left && cursorX < left + pagePane->width() ? cursorX : left;
        const int above = statusBar()->mapToGlobal(QPoint(0, 0)).y() - 3;
        CTitleEditPopup popup({this, x, above - CTitleEditPopup::kHeight, above, LoadString(kPagePopupCaption)});
        popup.SetValue(1);
        if (popup.exec() != QDialog::Accepted)
            return;
        // An entry outside the document goes to its first or last page.
        viewer->ShowPage(std::clamp(int(popup.Value()), 1, std::max(1, viewer->GetPageCount())) - 1);
    });
    connect(m_browser, &TextCoderWindow::CaptionCommandForOwner, this, [this](int id) { m_commands.Execute(id); });
    // The casts in both handlers are unchecked: a record sent with OpenItem must be an
    // IdListNotifyInfo, and one sent with Drop a DropNotifyInfo.
    m_requests->SetRequestHandler(RequestCode::OpenItem,
                      [this](NotifyHead& record) {
                          m_browserCoding->OnRequestOpenItem(static_cast<IdListNotifyInfo&>(record));
                      });
    m_requests->SetRequestHandler(RequestCode::Drop,
                      [this](NotifyHead& record) { m_browserCoding->OnDropRequest(static_cast<DropNotifyInfo&>(record)); });
    // A code picked in the quick-code list codes the selection.
    if (m_quickCodeCombo)
        connect(m_quickCodeCombo, &QComboBox::activated, this, [this](int row) {
            // The combo's row is used as the index into the quick codes, so both must keep the
            // same order. Without a selection the pick does nothing.
            if (m_browser && m_browser->HasSelection())
                m_browserCoding->OnCodeSelectionWith(m_quickCodes.Codes().value(row));
        });
    // The coding shortcuts work wherever the focus is in the frame.
    for (const int id : {BrowserCommand::CodeInVivo, BrowserCommand::CodeWithNewCode, BrowserCommand::ZoomIn,
                         BrowserCommand::ZoomOut, BrowserCommand::ZoomReset})
        m_commands.Action(id);
    if (m_document) {
        m_document->GetRegistry().Register(m_browser);
        // Read before SetFrame replaces it, so that DestroyBrowser can give the earlier frame
        // back.
        m_previousDocumentFrame = m_document->GetFrame();
        m_document->SetFrame(this);
    }
}

void CMainFrame::DestroyBrowser()
{
    // Only while this frame is still the one set; a frame that took over in the meantime stays.
    if (m_document && m_document->GetFrame() == this)
        m_document->SetFrame(m_previousDocumentFrame);
    // Empty handlers replace the lambdas, so a late request no longer reaches m_browserCoding
    // through them.
    m_requests->SetRequestHandler(RequestCode::OpenItem, {});
    m_requests->SetRequestHandler(RequestCode::Drop, {});
    SetBrowser(nullptr);
    delete m_browserCoding->CodeToolWindow();
    // The member is null before the destructor starts, so slots that run during the deletion and
    // test m_browser find no browser.
    delete std::exchange(m_browser, nullptr);
}

bool CMainFrame::SetWindowTitle(const QString& title)
{
    setWindowTitle(title);
    return true;
}

void CMainFrame::RefreshBrowser()
{
    // There is no browser before BuildBrowser or after DestroyBrowser; the request is then
    // ignored.
    if (m_browser)
        m_browser->Refresh(true);
}

void CMainFrame::ListMessage(ObjectListWindow* window, int message, const QList<qint32>& keys, const QString& path)
{
    Q_UNUSED(window);
    Q_UNUSED(path);
    // The quick-code branch passes on neither keys nor window. A message that matches no branch
    // has no effect.
    if (message == ListMessage::CodeSelectedSegments)
        m_browserCoding->OnCodeSelectedSegments(keys);
    else if (message == ListMessage::CodeHitsWithQuickCode)
        m_tools->OnCodeWithQuickCode();
    else if (message == ListMessage::ExportRtf)
        m_tools->ExportListRtf(window, keys, path);
}

// ---- Committing edits -------------------------------------------------------------

bool CMainFrame::CommitBrowserEdits()
{
    // False also covers having nothing to commit, so a caller can't tell that from a refused store
    // by the result alone.
    if (!GetDocument() || !m_browser || !m_browser->IsEditMode())
        return false;
    const qint32 document = m_document->GetShownDocument();
    // The document and the browser must agree on what is shown, or the text would be stored under
    // another document's id. These early exits come before SetEditable(false), so they leave edit
    // mode as it was.
    if (document == 0 || document != m_browser->GetShownDocument()
        || (!m_browser->IsTextDocument() && m_browser->GetDocKind() != TextCoderWindow::Table))
        return false;
    const WaitCursor wait;
    // Editing stops before anything is read, so the text, its length and the moved positions all
    // describe the same state.
    m_browser->SetEditable(false);
    m_browser->BeginBulkUpdate();
    QByteArray rtf;
    // A table document's bytes are its table image.
    m_browser->GetDocumentBytes(rtf);
    const qint32 length = m_browser->GetTextLength();
    m_browser->EndBulkUpdate();

    // The document stores the text and every position that moved with it
    // as one change.
    DocumentEdits edits;
    edits.document = document;
    edits.text = std::move(rtf);
    edits.length = length;
    // Compares lengths only: swapping a word for one equally long leaves this false, yet the new
    // text is still sent.
    edits.lengthChanged = length != m_browser->EditStartLength();
    CodingRecord coding;
    bool deleted = false;
    // True starts the walk and false continues it. Each call refills the same two variables, so
    // the values are copied into the list before the next step. Deleted codings are sent too, with
    // their flag set. The walks below follow the same pattern.
    for (bool more = m_browser->NextEditedStripe(true, coding, deleted); more;
         more = m_browser->NextEditedStripe(false, coding, deleted))
        edits.codings.append({coding, deleted});
    MemoRow memo;
    // Each memo also takes along the paragraph at its new position, so this has to run while the
    // browser still holds the edited text.
    for (bool more = m_browser->NextEditedMemo(true, memo, deleted); more;
         more = m_browser->NextEditedMemo(false, memo, deleted))
        edits.memos.append({memo.ID, memo.Pos, m_browser->GetParagraphAt(memo.Pos, true, 0, 0)});
    LinkRow link;
    for (bool more = m_browser->NextEditedLink(true, link, deleted); more;
         more = m_browser->NextEditedLink(false, link, deleted))
        edits.links.append({LinkRecord{link.ID, link.TextID, link.StartChar, link.FinishChar, link.LinkID,
                                                link.Text, link.PosX1, link.PosX2, link.Page, link.IsText},
                            deleted});
    TimeMarkItem mark;
    for (bool more = m_browser->NextEditedTimeMark(true, mark, deleted); more;
         more = m_browser->NextEditedTimeMark(false, mark, deleted))
        edits.marks.append({mark.id, mark.position, deleted});
    const bool ok = m_document->CommitDocumentEdits(edits);
    if (!ok) {
        // Nothing was stored: the text stays open for editing, and every
        // item is written again at the next commit.
        m_browser->MarkAllEdited();
        // Undoes the SetEditable(false) above; the browser is back in edit mode before the message
        // appears.
        m_browser->SetEditable(true);
        m_browser->NoteCommitRefused();
        ShowMessage(LoadString(BrowserText::CommitFailed), MessageKind::Error);
        return false;
    }
    // Reached only after a successful store, with edit mode left off; the margin and the view are
    // then brought up to date with the moved positions.
    m_browser->UpdateMarginLayers(true);
    m_browser->InvalidateAll();
    return true;
}
