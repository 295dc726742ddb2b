// The frame's part of the document browser: making it and handing it to the
// router, the drop and open-item handlers, the handlers that code its
// selection (also from the code tool window and the quick codes), commit
// its edits and follow its links, and the browser's commands.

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

constexpr qint32 kFromDocumentView = 0x200;
constexpr int kParagraphPopupCaption = 57707;
constexpr int kPagePopupCaption = 102079;
constexpr int kPreviewLength = 63;
constexpr int kCodingsMade = SharedText::CodingsMade;        ///< "%1 codings made"
constexpr int kNoQuickCode = SharedText::NoQuickCodes;
constexpr int kNoCodingsSelected = 5794;
constexpr int kMaxWeight = 100;

/// Inverts an int flag of a memory-only row (0 becomes 1, any other value
/// 0), writes the row back and tells the windows.
void InvertRowFlag(CKorDoc& document, qint32 topic, qint32 key, qint32 field)
{
    document.InvertListFlag(topic, key, field);
}
/// Drop targets and dragged kinds that are not tree nodes.
constexpr qint32 kBrowserSelection = BrowserKind::Selection;

/// File types a link may open: documents, pictures, media and map files.
/// Programs and scripts are never among them.
bool IsOpenableDocument(const QFileInfo& file)
{
    static const QStringList kTypes = {
        QStringLiteral("rtf"),  QStringLiteral("txt"),  QStringLiteral("doc"),  QStringLiteral("docx"),
        QStringLiteral("odt"),  QStringLiteral("pdf"),  QStringLiteral("htm"),  QStringLiteral("html"),
        QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ods"),  QStringLiteral("csv"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("odp"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("svg"),  QStringLiteral("mp3"),
        QStringLiteral("wav"),  QStringLiteral("ogg"),  QStringLiteral("m4a"),  QStringLiteral("mp4"),
        QStringLiteral("avi"),  QStringLiteral("mov"),  QStringLiteral("wmv"),  QStringLiteral("mkv"),
        QStringLiteral("kml"),  QStringLiteral("kmz"),
    };
    return file.isFile() && !file.isExecutable() && kTypes.contains(file.suffix().toLower());
}

/// The memo text of the new-code dialog as the rich text a memo stores.
QByteArray MemoRtf(const QString& text)
{
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->SetText(text);
    QByteArray rtf;
    edit->StreamOutRtf(&rtf, false, true);
    return rtf;
}

}  // namespace

void CMainFrame::BuildBrowser()
{
    m_browser = new TextCoderWindow(this);
    m_browser->setWindowTitle(LoadString(AppText::DocumentBrowser));
    m_browser->SetControlId(PaneControlId::DocumentBrowser);
    m_browser->SetOwner(this);
    m_browser->SetViewerFactory([](qint32 kind, QWidget* parent) -> std::unique_ptr<IDocumentViewer> {
        if (kind == TextCoderWindow::Table)
            return std::make_unique<CTableWnd>(parent);
        return MakeDocumentViewer(kind, parent);
    });
    SetBrowser(m_browser);
    connect(m_browser, &TextCoderWindow::FollowLinkRequested, this,
            [this](qint32 link, bool external) { OpenLinkTarget(link, external); }, Qt::QueuedConnection);
    connect(m_browser, &TextCoderWindow::CommitRequested, this, [this] { CommitBrowserEdits(); });
    // Posted, as the foot switch's events are: by then the key's line break
    // is in the text and the caret stands at the start of the new line.
    connect(m_browser, &TextCoderWindow::EnterPressedInText, this, [this] { OnFootswitch(FootswitchReader::TimeStamp); },
            Qt::QueuedConnection);
    connect(m_browser, &TextCoderWindow::ViewerPageChanged, this, [this](int page) {
        const IDocumentViewer* viewer = m_browser->Viewer();
        StatusPane(StatusPane::Page)
            ->setText(QStringLiteral("%1 / %2").arg(page).arg(viewer ? viewer->GetPageCount() : 1));
    });
    connect(this, &CMainFrame::StatusPaneDoubleClicked, this, [this](int pane, int) {
        IDocumentViewer* viewer = m_browser ? m_browser->Viewer() : nullptr;
        if (pane != StatusPane::Page || !viewer)
            return;
        // Over the page pane, its bottom 3 pixels above the status bar; the
        // popup keeps itself on the screen.
        const QLabel* pagePane = StatusPane(StatusPane::Page);
        const int left = pagePane->mapToGlobal(QPoint(0, 0)).x();
        const int cursorX = QCursor::pos().x();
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
    SetRequestHandler(RequestCode::OpenItem,
                      [this](NotifyHead& record) { OnRequestOpenItem(static_cast<IdListNotifyInfo&>(record)); });
    SetRequestHandler(RequestCode::Drop,
                      [this](NotifyHead& record) { OnDropRequest(static_cast<DropNotifyInfo&>(record)); });
    // A code picked in the quick-code list codes the selection.
    if (m_quickCodeCombo)
        connect(m_quickCodeCombo, &QComboBox::activated, this, [this](int row) {
            if (m_browser && m_browser->HasSelection())
                OnCodeSelectionWith(m_quickCodes.Codes().value(row));
        });
    // The coding shortcuts work wherever the focus is in the frame.
    for (const int id : {BrowserCommand::CodeInVivo, BrowserCommand::CodeWithNewCode, BrowserCommand::ZoomIn,
                         BrowserCommand::ZoomOut, BrowserCommand::ZoomReset})
        m_commands.Action(id);
    if (m_document) {
        m_document->GetRegistry().Register(m_browser);
        m_previousDocumentFrame = m_document->GetFrame();
        m_document->SetFrame(this);
    }
}

void CMainFrame::DestroyBrowser()
{
    if (m_document && m_document->GetFrame() == this)
        m_document->SetFrame(m_previousDocumentFrame);
    SetRequestHandler(RequestCode::OpenItem, {});
    SetRequestHandler(RequestCode::Drop, {});
    SetBrowser(nullptr);
    delete m_codeToolWindow.data();
    delete std::exchange(m_browser, nullptr);
}

QWidget* CMainFrame::BrowserWidget() const
{
    return m_browser;
}

bool CMainFrame::SetWindowTitle(const QString& title)
{
    setWindowTitle(title);
    return true;
}

void CMainFrame::RefreshBrowser()
{
    if (m_browser)
        m_browser->Refresh(true);
}

// ---- Commands ----------------------------------------------------------------------

bool CMainFrame::OnBrowserCommand(int id)
{
    if (!m_browser)
        return false;
    switch (id) {
    case BrowserCommand::CodeInVivo: OnCodeInVivo(); return true;
    case BrowserCommand::CodeWithNewCode: OnCodeWithNewCode(); return true;
    case BrowserCommand::CodeToolWindow: ShowCodeToolWindow(); return true;
    case BrowserCommand::CodesToToolWindow: AddCodesToCodeToolWindow(); return true;
    case BrowserCommand::CodeSegmentsWithNewCode: CodeRetrievedSegmentsWithNewCode(); return true;
    case BrowserCommand::CodeSegments: CodeRetrievedSegments(); return true;
    case BrowserCommand::Cut: m_browser->Cut(); return true;
    case BrowserCommand::Copy: m_browser->CopySelection(); return true;
    case BrowserCommand::Paste: m_browser->Paste(); return true;
    case BrowserCommand::Undo: m_browser->Undo(); return true;
    case BrowserCommand::UndoAll: m_browser->UndoAll(); return true;
    case BrowserCommand::Bold: m_browser->ToggleBold(); return true;
    case BrowserCommand::Italic: m_browser->ToggleItalic(); return true;
    case BrowserCommand::Underline: m_browser->ToggleUnderline(); return true;
    // A hidden browser would take the zoom unseen.
    case BrowserCommand::ZoomIn:
        if (BrowserZoomable())
            m_browser->ZoomIn();
        return true;
    case BrowserCommand::ZoomOut:
        if (BrowserZoomable())
            m_browser->ZoomOut();
        return true;
    case BrowserCommand::ZoomReset:
        if (BrowserZoomable())
            m_browser->ZoomReset();
        return true;
    case BrowserCommand::FirstPage: m_browser->FirstPdfPage(); return true;
    case BrowserCommand::PreviousPage: m_browser->PrevPdfPage(); return true;
    case BrowserCommand::NextPage: m_browser->NextPdfPage(); return true;
    case BrowserCommand::LastPage: m_browser->LastPdfPage(); return true;
    case BrowserCommand::FitPage: m_browser->FitPage(); return true;
    case BrowserCommand::FitWidth: m_browser->FitWidth(); return true;
    case BrowserCommand::ContinuousView: m_browser->ToggleContinuousView(); return true;
    case BrowserCommand::Bookmarks: m_browser->ShowPdfBookmarks(); return true;
    default: return false;
    }
}

bool CMainFrame::BrowserZoomable() const
{
    return m_browser && m_browser->HasDocument() && m_browser->isVisibleTo(this);
}

bool CMainFrame::OnUpdateBrowserCommand(CCmdUI& ui)
{
    if (!m_browser)
        return false;
    const bool project = GetDocument() != nullptr;
    switch (ui.id) {
    case BrowserCommand::CodeInVivo:
    case BrowserCommand::CodeWithNewCode: ui.Enable(project && m_browser->HasSelection()); return true;
    case BrowserCommand::CodeToolWindow:
    case BrowserCommand::CodesToToolWindow: ui.Enable(project); return true;
    case BrowserCommand::CodeSegmentsWithNewCode:
    case BrowserCommand::CodeSegments:
        ui.Enable(project && m_segments && m_segments->GetSegmentCount() > 0);
        return true;
    case BrowserCommand::Cut: ui.Enable(m_browser->CanCut()); return true;
    case BrowserCommand::Copy: ui.Enable(m_browser->CanCopy()); return true;
    case BrowserCommand::Paste: ui.Enable(m_browser->CanPaste()); return true;
    case BrowserCommand::Undo:
    case BrowserCommand::UndoAll: ui.Enable(m_browser->IsEditMode() && m_browser->CanUndo()); return true;
    case BrowserCommand::Bold:
    case BrowserCommand::Italic:
    case BrowserCommand::Underline: ui.Enable(m_browser->IsEditMode() && m_browser->IsTextDocument()); return true;
    case BrowserCommand::ZoomIn:
    case BrowserCommand::ZoomOut:
    case BrowserCommand::ZoomReset: ui.Enable(BrowserZoomable()); return true;
    case BrowserCommand::FirstPage:
    case BrowserCommand::PreviousPage: ui.Enable(m_browser->CanGoPrevPage()); return true;
    case BrowserCommand::NextPage:
    case BrowserCommand::LastPage: ui.Enable(m_browser->CanGoNextPage()); return true;
    case BrowserCommand::FitPage:
    case BrowserCommand::FitWidth: ui.Enable(m_browser->IsPdfOrPicture()); return true;
    case BrowserCommand::ContinuousView:
        ui.Enable(m_browser->IsPdf());
        ui.SetCheck(m_browser->IsContinuousView());
        return true;
    case BrowserCommand::Bookmarks:
        ui.Enable(m_browser->IsPdf());
        ui.SetCheck(m_browser->HasBookmarksWindow());
        return true;
    default: return false;
    }
}

// ---- Drops ---------------------------------------------------------------------

void CMainFrame::OnDropRequest(DropNotifyInfo& info)
{
    if (!GetDocument()) {
        info.handled = false;
        return;
    }
    // A pair the test admits but no operation carries out is refused, so
    // the cursor never promises a drop that would do nothing.
    if (!TestDrop(info) || !PerformDrop(info, false))
        info.answer = 0;
    if (!info.perform) {
        info.handled = true;
        return;
    }
    if (info.answer == 0)
        return;
    PerformDrop(info, true);
    info.handled = true;
}

bool CMainFrame::PerformDrop(const DropNotifyInfo& info, bool perform)
{
    CKorDoc& document = *GetDocument();
    const bool shift = (info.modifierKeys & ModifierKey::Shift) != 0;
    const qint32 dragged = info.draggedId;
    const qint32 target = info.targetId;
    const auto openDocuments = [&](const QList<qint32>& documents) {
        CommitBrowserEdits();
        document.OpenDocuments(documents, !shift);
    };
    const auto openDocument = [&](qint32 shown) {
        if (shown == document.GetShownDocument())
            return;
        CommitBrowserEdits();
        document.SetOpenDocument(shown, shift ? OpenMode::NewTab : OpenMode::ActiveTab);
    };
    switch (info.draggedKind) {
    case NodeKind::DocumentGroup:
        if (!perform)
            return info.targetKind == kBrowserSelection || info.targetKind == NodeKind::DocumentSetsRoot;
        if (info.targetKind == kBrowserSelection)
            openDocuments(m_documentTree ? m_documentTree->GetGroupDocuments(dragged) : QList<qint32>());
        else
            document.NewDocumentSetFromGroup(dragged);
        return true;
    case NodeKind::DocumentSet: {
        if (!perform)
            return info.targetKind == kBrowserSelection;
        QList<qint32> documents;
        if (m_documentTree)
            for (const qint32 member : m_documentTree->GetSetDocuments(dragged))
                documents.append(document.GetSetMemberDocument(member));
        openDocuments(documents);
        return true;
    }
    case NodeKind::Document:
        switch (info.targetKind) {
        case kBrowserSelection:
            if (perform)
                openDocument(dragged);
            return true;
        // A document dropped with Ctrl on a group or document is copied there.
        case NodeKind::DocumentsRoot:
            return !perform || document.DuplicateDocument(dragged, NodeKind::DocumentGroup, 0);
        case NodeKind::DocumentGroup:
        case NodeKind::Document:
            return !perform || document.DuplicateDocument(dragged, info.targetKind, target);
        case NodeKind::DocumentSet: return !perform || document.AddDocumentSetMember(dragged, target, -1);
        default: return false;
        }
    case NodeKind::SetMember:
        if (info.targetKind != kBrowserSelection)
            return false;
        if (perform)
            openDocument(document.GetSetMemberDocument(dragged));
        return true;
    case NodeKind::Code:
        switch (info.targetKind) {
        case NodeKind::CodeSystemRoot: return !perform || document.CopyCodeSubtree(dragged, 0, true);
        case NodeKind::Code: return !perform || document.CopyCodeSubtree(dragged, target, shift);
        case kBrowserSelection:
            if (perform)
                CodeAllSelectionRanges(dragged, true);
            return true;
        case NodeKind::CodeSetsRoot: return !perform || document.NewCodeSetFromSubcodes(dragged);
        case NodeKind::CodeSet: return !perform || document.AddCodeSetMember(dragged, target, -1);
        // The retrieval node would set a code of the current function, and
        // the function the test admits has none.
        default: return false;
        }
    case NodeKind::Coding:
        // Recoding moves the coding to the code: a new coding of the code
        // for the same segment, the comment carried over.
        return info.targetKind == NodeKind::Code && (!perform || document.MoveCodingToCode(dragged, target));
    case kBrowserSelection:
        if (info.targetKind != NodeKind::Code)
            return false;
        if (perform) {
            document.SelectInLists(TopicId::Codes, target);
            CodeAllSelectionRanges(target, false);
        }
        return true;
    default:
        // A selection in a list's preview codes part of a coding: the
        // codings list has no preview to drag from yet.
        return false;
    }
}

// ---- Open requests ---------------------------------------------------------------

void CMainFrame::OnRequestOpenItem(IdListNotifyInfo& info)
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    const bool shift = info.modifierKeys & ModifierKey::Shift;
    // With Alt held an item goes to the open Modeler window instead.
    const bool toModeler = (info.modifierKeys & ModifierKey::Alt) && ModelEditor();
    // The codings lists open only on a plain double click.
    const bool plain = info.modifierKeys == 0;
    switch (info.kind) {
    case NodeKind::DocumentGroup:
    case NodeKind::DocumentSet:
        if (toModeler)
            AddItemToModeler(false, info.kind, info.itemId);
        break;
    case NodeKind::Code:
        if (toModeler)
            AddItemToModeler(false, info.kind, info.itemId);
        else if (plain)
            ShowCodeSetCodings(info.kind, info.itemId);
        break;
    case NodeKind::CodeSystemRoot:
    case NodeKind::CodeSetsRoot:
    case NodeKind::CodeSet:
    case NodeKind::CodeSetMember:
        if (plain)
            ShowCodeSetCodings(info.kind, info.itemId);
        break;
    case NodeKind::Memo:
        // Alt asks for a model object, which a memo cannot become.
        if (toModeler || info.itemId == 0)
            break;
        {
            const WaitCursor wait;
            OpenMemo(info.itemId);
        }
        if (m_browser)
            m_browser->UpdateStripeHotItem();
        break;
    case NodeKind::Document:
        if (toModeler) {
            AddItemToModeler(false, info.kind, info.itemId);
            break;
        }
        CommitBrowserEdits();
        document->SetOpenDocument(info.itemId, shift ? OpenMode::NewTab : OpenMode::ActiveTab);
        if (info.sourceFlags == kFromDocumentView && m_browser)
            m_browser->FocusView();
        break;
    case NodeKind::SetMember:
        CommitBrowserEdits();
        document->OpenSetMemberDocument(info.itemId, shift ? OpenMode::NewTab : OpenMode::ActiveTab);
        break;
    case NodeKind::SearchHit:
        // Only the hit's own flag column toggles it.
        if (info.itemId != 0 && info.extra == SearchHitField::Type)
            InvertRowFlag(*document, TopicId::SearchHits, info.itemId, SearchHitField::Type);
        break;
    case NodeKind::DictionaryCategory:
        if (info.itemId != 0)
            InvertRowFlag(*document, TopicId::DictionaryCategories, info.itemId, CategoryField::Type);
        break;
    case NodeKind::DictionaryWord:
        if (info.itemId != 0)
            InvertRowFlag(*document, TopicId::DictionaryEntries, info.itemId, EntryField::Column);
        break;
    case TopicId::DocumentVariables:
        // The row is usually double-clicked in the window the list replaces:
        // that window goes once its event is over.
        if (info.itemId != 0)
            QMetaObject::invokeMethod(
                this, [this, field = info.itemId] { m_listWindows->OpenDocumentsAtField(field); },
                Qt::QueuedConnection);
        break;
    case NodeKind::Coding:
        if (m_browser)
            m_browser->UpdateStripeHotItem();
        break;
    case TopicId::WordFrequencies:
        if (info.itemId == 0)
            break;
        if (info.extra == WordTableField::Mark) {
            m_wordFreq->ToggleStopWord(info.itemId);
        } else if (const CQntDicDlg* dictionary = m_listWindows->DictionaryWindow()) {
            // Another column takes the word into the dictionary's chosen category.
            if (const qint32 category = dictionary->GetSelectedId(); category != 0)
                m_listWindows->AddWordsToCategory(category, {info.itemId});
        }
        break;
    case TopicId::CoderComparison:
        if (info.itemId != 0 && (info.extra == ComparisonField::InFirst || info.extra == ComparisonField::InSecond))
            ShowComparedSegment(info.itemId, info.extra);
        break;
    case TopicId::CoderAgreement:
        if (info.itemId != 0
            && (info.extra == AgreementField::Agreements || info.extra == AgreementField::Disagreements))
            SelectAgreementRows(info.itemId, info.extra);
        break;
    case NodeKind::Paragraph: {
        if (!m_browser || m_browser->GetParagraphCount() == 0)
            break;
        CTitleEditPopup popup({this, info.point.x(), info.point.y(), 0, LoadString(kParagraphPopupCaption)});
        popup.SetValue(0);
        if (popup.exec() != QDialog::Accepted)
            break;
        // An entry outside the text goes to its first or last paragraph.
        const int n = std::clamp(int(popup.Value()), 1, m_browser->GetParagraphCount());
        m_browser->GoToParagraph(n, false);
        break;
    }
    case NodeKind::MediaMark: {
        CKorDoc::MediaMarkRecord mark;
        if (!document->GetMediaMark(info.itemId, mark))
            break;
        document->GetRegistry().SelectObject(TopicId::MediaMarks, info.itemId, 1);
        // The player starts at the mark's beginning, playing.
        if (m_mediaPlayer && m_mediaPlayer->SeekToTimeText(mark.Begin))
            RefreshMediaPosition();
        break;
    }
    default:
        break;
    }
}

void CMainFrame::ShowComparedSegment(qint32 row, qint32 column)
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    const WaitCursor wait;
    const TopicDatabase& db = document->GetDatabase();
    RowBuffer comparison;
    if (!db.ReadRow(TopicId::CoderComparison, row, comparison, false))
        return;
    using rowfields::IntOf;
    const qint32 first = IntOf(comparison, ComparisonField::FirstCoding);
    const qint32 second = IntOf(comparison, ComparisonField::SecondCoding);
    const bool firstColumn = column == ComparisonField::InFirst;
    const bool own = IntOf(comparison, firstColumn ? ComparisonField::InFirst : ComparisonField::InSecond) != 0;
    // Without a coding of its own the document's id stands in the row: it
    // is opened at the place the other document's coding covers.
    const qint32 coding = own ? (firstColumn ? first : second) : (firstColumn ? second : first);
    const qint32 forced = own ? 0 : (firstColumn ? first : second);
    RowBuffer segment;
    if (coding == 0 || !db.ReadRow(TopicId::Codings, coding, segment, false))
        return;
    const qint32 code = IntOf(segment, CodingField::Code);
    const qint32 shown = forced != 0 ? forced : IntOf(segment, CodingField::Document);
    if (shown != document->GetShownDocument())
        CommitBrowserEdits();
    if (document->SetOpenDocument(shown, OpenMode::ActiveTab) && m_browser) {
        // A coding the browser shows no stripe of is selected by its span.
        if (forced != 0 || code == 0 || !m_browser->SelectCodingById(coding))
            m_browser->SelectSegment(IntOf(segment, CodingField::StartChar), IntOf(segment, CodingField::FinishChar),
                                     IntOf(segment, CodingField::Page), 0, 0, 1);
    }
    document->GetRegistry().SelectObject(TopicId::Codes, code, 0);
    document->SelectDocumentInLists(shown);
    if (forced == 0)
        document->SelectInLists(TopicId::Codings, coding);
}

void CMainFrame::SelectAgreementRows(qint32 row, qint32 column)
{
    CKorDoc* document = GetDocument();
    ObjectListWindow* comparison = m_listWindows->Window(CListWindows::CoderComparison);
    if (!document || !comparison)
        return;
    const WaitCursor wait;
    const TopicDatabase& db = document->GetDatabase();
    RowBuffer agreement;
    if (!db.ReadRow(TopicId::CoderAgreement, row, agreement, false))
        return;
    const qint32 code = rowfields::IntOf(agreement, AgreementField::Code);
    const bool agreeing = column == AgreementField::Agreements;
    QList<qint32> keys;
    db.GetAllKeys(TopicId::CoderComparison, keys);
    QList<qint32> rows;
    for (const qint32 key : std::as_const(keys))
        if (db.GetIntValue(TopicId::CoderComparison, key, ComparisonField::Code) == code
            && (db.GetIntValue(TopicId::CoderComparison, key, ComparisonField::Agreement) != 0) == agreeing)
            rows.append(key);
    comparison->List1()->SelectIds(rows);
}

// ---- Coding the selection -----------------------------------------------------------

bool CMainFrame::BuildBrowserCoding(qint32 code, int range, CodingRecord& record) const
{
    if (!m_browser || !m_document)
        return false;
    if (!m_browser->GetSelection(record.Page, record.StartChar, record.FinishChar, record.PosX1, record.PosX2,
                                 record.IsText, range))
        return false;
    record.TextID = m_document->GetShownDocument();
    record.WordID = code;
    record.StartPara = m_browser->GetParagraphAt(record.StartChar, true, range, record.PosX1);
    record.FinishPara = m_browser->GetParagraphAt(record.FinishChar, false, range, record.PosX1);
    record.Weight = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    m_browser->GetSelectionRtf(record.Text, range);
    record.Preview = record.IsText ? m_browser->GetSelectedText(kPreviewLength, range)
                                   : LoadString(BrowserText::ImagePreview);
    m_browser->GetSelectionCoverage(record.Area, record.Coverage, range);
    return true;
}

bool CMainFrame::CodeBrowserSelection(qint32 code, int range, bool commitEdits, qint32& action, bool& belongs)
{
    CodingRecord record;
    if (code <= 0 || !GetDocument() || !BuildBrowserCoding(code, range, record))
        return false;
    // AddCoding first has the frame write pending edits (commitEdits), so
    // the new coding's positions and the stored text agree.
    if (m_document->AddCoding(record, action, OverlapMode::Replace, nullptr, commitEdits))
        belongs = true;
    return true;
}

void CMainFrame::CodeAllSelectionRanges(qint32 code, bool commitEdits)
{
    if (code <= 0 || !GetDocument())
        return;
    const WaitCursor wait;
    // The ranges of one selection are one coding action.
    qint32 action = 0;
    bool belongs = false;
    bool coded = false;
    for (int range = 0; CodeBrowserSelection(code, range, commitEdits, action, belongs); ++range)
        coded = true;
    if (!coded)
        return;
    m_quickCodes.AddCode(code);
    // A coding that belongs in the current retrieval shows there at once.
    if (belongs)
        m_retrievalRequests->RerunRetrieval();
}

void CMainFrame::OnCodeSelectionWith(qint32 code)
{
    // Every piece of the selection (table cells, pages) is coded.
    CodeAllSelectionRanges(code, true);
}

void CMainFrame::OnCodeInVivo()
{
    CKorDoc* document = GetDocument();
    if (!document || !m_browser || !m_browser->HasSelection())
        return;
    const WaitCursor wait;
    // The selected words become a path of codes: line breaks as blanks,
    // empty parts dropped, each part at most 63 units.
    QString text = m_browser->GetSelectedText(-1);
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar(0x000B), QLatin1Char(' ')).replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('\\'))) {
        const QString trimmed = part.simplified().left(kPreviewLength).trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (parts.isEmpty())
        return;
    const qint32 code = document->AddCodeByPath(0, parts.join(QLatin1Char('\\')), true);
    if (code <= 0)
        return;
    CodeAllSelectionRanges(code, true);
}

qint32 CMainFrame::AskNewCode(qint32 parent)
{
    CKorDoc* document = GetDocument();
    if (!document)
        return 0;
    CNewCodeDlg dialog(this);
    dialog.m_pDoc = document;
    dialog.m_parentCode = parent;
    if (g_qdaOptions.GetBool(QdaOption::CheckNewCodeNames))
        document->ListCodeNames(dialog.m_names);
    dialog.SetColourChooser([](QWidget* owner, COLORREF& colour, const QList<COLORREF>& used) {
        ColorPicDlg picker(owner);
        picker.m_colors = used;
        picker.m_color = colour;
        if (picker.exec() != QDialog::Accepted)
            return false;
        colour = picker.m_color;
        return true;
    });
    if (dialog.exec() != QDialog::Accepted || dialog.m_name.isEmpty())
        return 0;
    const WaitCursor wait;
    CodeRecord record;
    record.parent = parent;
    record.name = dialog.m_name;
    record.color = qint32(dialog.m_color);
    const qint32 code = document->NewCode(record);
    if (code <= 0)
        return 0;
    m_quickCodes.AddCode(code);
    if (!dialog.m_memo.isEmpty()) {
        bool created = false;
        document->GetCodeMemo(code, created, true, MemoRtf(dialog.m_memo));
    }
    return code;
}

void CMainFrame::OnCodeWithNewCode()
{
    if (!GetDocument() || !m_browser || !m_browser->HasSelection())
        return;
    if (const qint32 code = AskNewCode(0))
        CodeAllSelectionRanges(code, true);
}

void CMainFrame::CodeRetrievedSegmentsWithNewCode()
{
    CKorDoc* document = GetDocument();
    if (!document || !m_segments)
        return;
    if (m_segments->GetSegmentCount() == 0) {
        ShowMessage(LoadString(BrowserText::NoRetrievedSegments), MessageKind::Warning);
        return;
    }
    const qint32 code = AskNewCode(0);
    if (code <= 0)
        return;
    CodeSegmentRecords(RetrievedSegmentRecords(), code, BatchCodingWeight());
}

QList<CodingRecord> CMainFrame::RetrievedSegmentRecords() const
{
    // The segments are read before any is coded: each new coding is
    // announced, and the pane must not change under the walk.
    QList<CodingRecord> records;
    CodingRecord record;
    for (bool more = m_segments->GetNextSegmentCoding(record, true); more;
         more = m_segments->GetNextSegmentCoding(record, false)) {
        records.append(std::move(record));
        record = CodingRecord();
    }
    return records;
}

qint32 CMainFrame::BatchCodingWeight() const
{
    const qint32 kept = m_document ? m_document->GetBatchCodingWeight() : -1;
    return kept >= 0 ? kept : g_qdaOptions.GetInt(QdaOption::DefaultWeight);
}

bool CMainFrame::AskCodingOptions(qint32& code, qint32& weight)
{
    code = m_quickCodes.SelectedCode();
    if (code <= 0) {
        ShowMessage(LoadString(kNoQuickCode), MessageKind::Warning);
        return false;
    }
    CCodingOptionsDlg dialog(this, false);
    const int selected = m_quickCodes.SelectedRow();
    dialog.m_codeText = m_quickCodes.data(m_quickCodes.index(selected)).toString();
    dialog.m_weight = BatchCodingWeight();
    for (int row = 0; row < m_quickCodes.rowCount(); ++row) {
        dialog.m_codeIds.append(m_quickCodes.Codes().value(row));
        dialog.m_codeNames.append(m_quickCodes.data(m_quickCodes.index(row)).toString());
    }
    dialog.m_selectedCode = code;
    if (dialog.exec() != QDialog::Accepted || dialog.m_selectedCode <= 0)
        return false;
    code = dialog.m_selectedCode;
    weight = std::clamp(dialog.m_weight, 0, kMaxWeight);
    m_document->SetBatchCodingWeight(weight);
    return true;
}

int CMainFrame::CodeSegmentRecords(QList<CodingRecord> records, qint32 code, qint32 weight)
{
    return CodeBatch([&](bool* belongs, const std::function<void(qint32)>& progress) {
        return m_document->CodeSegments(std::move(records), code, weight, belongs, progress);
    });
}

int CMainFrame::CodeBatch(const std::function<qint32(bool*, const std::function<void(qint32)>&)>& code)
{
    const WaitCursor wait;
    // The text being edited is stored first, on its own: a batch that
    // fails must not take the edit with it.
    CommitBrowserEdits();
    ::ShowWaitWindow(QStringLiteral("..."));
    const QString progress = LoadString(kCodingsMade);
    bool belongs = false;
    // The document codes the batch in one transaction; the browser lays
    // its stripes out once.
    if (m_browser)
        m_browser->SetBatchUpdate(true);
    const qint32 count = code(&belongs, [&progress](qint32 written) { SetWaitText(progress.arg(written)); });
    if (m_browser) {
        m_browser->SetBatchUpdate(false);
        m_browser->Refresh(true);
        m_browser->RedrawCodingStripes();
    }
    ::CloseWaitWindow();
    // A new coding that belongs in the retrieval shows there; otherwise
    // the pane only lays its segments out again.
    if (belongs)
        m_retrievalRequests->RerunRetrieval();
    else if (m_segments)
        m_segments->Relayout();
    ShowMessage(progress.arg(count), MessageKind::Information);
    return count;
}

void CMainFrame::CodeRetrievedSegments()
{
    if (!GetDocument() || !m_segments)
        return;
    if (m_segments->GetSegmentCount() == 0) {
        ShowMessage(LoadString(BrowserText::NoRetrievedSegments), MessageKind::Warning);
        return;
    }
    qint32 code = 0;
    qint32 weight = 0;
    if (AskCodingOptions(code, weight))
        CodeSegmentRecords(RetrievedSegmentRecords(), code, weight);
}

void CMainFrame::OnCodeSelectedSegments(const QList<qint32>& codings)
{
    if (!GetDocument())
        return;
    if (m_quickCodes.SelectedCode() <= 0) {
        ShowMessage(LoadString(kNoQuickCode), MessageKind::Warning);
        return;
    }
    if (codings.isEmpty()) {
        ShowMessage(LoadString(kNoCodingsSelected), MessageKind::Warning);
        return;
    }
    qint32 code = 0;
    qint32 weight = 0;
    if (!AskCodingOptions(code, weight))
        return;
    // Each selected coding's segment once more, with the chosen code.
    CodeBatch([&](bool* belongs, const std::function<void(qint32)>& progress) {
        return m_document->CodeSegments(codings, code, weight, belongs, progress);
    });
}

void CMainFrame::ListMessage(ObjectListWindow* window, int message, const QList<qint32>& keys, const QString& path)
{
    Q_UNUSED(window);
    Q_UNUSED(path);
    if (message == ListMessage::CodeSelectedSegments)
        OnCodeSelectedSegments(keys);
    else if (message == ListMessage::CodeHitsWithQuickCode)
        OnCodeWithQuickCode();
    else if (message == ListMessage::ExportRtf)
        ExportListRtf(window, keys, path);
}

// ---- The code tool window ---------------------------------------------------------

CodeToolBarDlg* CMainFrame::CodeToolWindow() const
{
    return m_codeToolWindow;
}

void CMainFrame::ShowCodeToolWindow()
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    if (m_codeToolWindow) {
        if (m_codeToolWindow->isMinimized())
            m_codeToolWindow->showNormal();
        m_codeToolWindow->raise();
        m_codeToolWindow->activateWindow();
        return;
    }
    const WaitCursor wait;
    m_codeToolWindow = new CodeToolBarDlg(document->GetProgramLists().quickCodes, this, this);
    connect(m_codeToolWindow, &CodeToolBarDlg::CodeSelection, this, &CMainFrame::OnCodeSelectionWith);
    if (m_codeToolListener)
        m_codeToolListener->SetHost(m_codeToolWindow);
    m_codeToolWindow->show();
}

void CMainFrame::AddCodesToCodeToolWindow()
{
    CKorDoc* document = GetDocument();
    if (!document)
        return;
    QList<qint32>& codes = document->GetProgramLists().quickCodes;
    QList<qint32> chosen;
    for (const quint32 id : std::as_const(m_context->Target().selection))
        chosen.append(qint32(id));
    if (chosen.isEmpty())
        chosen.append(m_context->Target().item);
    const bool members = m_context->Target().kind == NodeKind::CodeSetMember;
    for (const qint32 item : std::as_const(chosen)) {
        const qint32 code = members ? document->GetCodeSetMemberCode(item) : item;
        if (code <= 0 || codes.contains(code))
            continue;
        codes.prepend(code);
        if (m_codeToolWindow)
            m_codeToolWindow->AddCode(code);
    }
    m_context->Target().Reset();
    ShowCodeToolWindow();
}

// ---- Navigation -------------------------------------------------------------------

void CMainFrame::OnGoToDocumentParagraph(int paragraph, qint32 document)
{
    if (!GetDocument() || !m_browser)
        return;
    if (document != m_document->GetShownDocument())
        CommitBrowserEdits();
    if (m_document->SetOpenDocument(document, OpenMode::ActiveTab))
        m_browser->GoToParagraph(paragraph, true);
}

void CMainFrame::OpenLinkTarget(qint32 link, bool external)
{
    if (!GetDocument() || !m_browser)
        return;
    const WaitCursor wait;
    if (link == 0) {
        OpenTargetSafely(m_browser->PendingLinkText());
        return;
    }
    RecordNotifyInfo info;
    info.topic = TopicId::Links;
    info.key = link;
    info.readBlobs = external;
    m_document->HandleGetRecord(info);
    LinkRow row;
    if (!info.found || !LinkRowFromRow(info.row, row))
        return;
    if (external && row.LinkID == -1) {
        const QString target = LinkTargetText(row.Text);
        if (!target.isEmpty())
            OpenTargetSafely(target);
        return;
    }
    if (row.TextID != m_document->GetShownDocument())
        CommitBrowserEdits();
    if (m_document->SetOpenDocument(row.TextID, OpenMode::ActiveTab)) {
        m_browser->SelectSegment(row.StartChar, row.FinishChar, row.Page, row.PosX1, row.PosX2, row.IsText);
        m_document->SelectDocumentInLists(row.TextID);
    }
}

bool CMainFrame::OpenTargetSafely(const QString& target)
{
    // Stored targets may come from imported projects: only web and mail
    // addresses and existing documents are opened, local files after a
    // question, and never a program.
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (trimmed.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return QDesktopServices::openUrl(QUrl(trimmed));
    QString externals = GetExternalsFolder();
    const QString resolved = ResolveLinkTarget(trimmed, externals, m_document ? m_document->GetProjectFolder() : QString());
    if (IsLinkAddress(resolved)) {
        const QUrl url = QUrl::fromUserInput(resolved);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            return QDesktopServices::openUrl(url);
    } else if (!resolved.isEmpty() && IsOpenableDocument(QFileInfo(resolved))) {
        if (!AskYesNo(LoadString(BrowserText::OpenLocalFile).arg(resolved)))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(resolved).absoluteFilePath()));
    }
    ShowMessage(LoadString(BrowserText::LinkNotOpened).arg(trimmed), MessageKind::Warning);
    return false;
}

// ---- Committing edits -------------------------------------------------------------

bool CMainFrame::CommitBrowserEdits()
{
    if (!GetDocument() || !m_browser || !m_browser->IsEditMode())
        return false;
    const qint32 document = m_document->GetShownDocument();
    if (document == 0 || document != m_browser->GetShownDocument()
        || (!m_browser->IsTextDocument() && m_browser->GetDocKind() != TextCoderWindow::Table))
        return false;
    const WaitCursor wait;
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
    edits.lengthChanged = length != m_browser->EditStartLength();
    CodingRecord coding;
    bool deleted = false;
    for (bool more = m_browser->NextEditedStripe(true, coding, deleted); more;
         more = m_browser->NextEditedStripe(false, coding, deleted))
        edits.codings.append({coding, deleted});
    MemoRow memo;
    for (bool more = m_browser->NextEditedMemo(true, memo, deleted); more;
         more = m_browser->NextEditedMemo(false, memo, deleted))
        edits.memos.append({memo.ID, memo.Pos, m_browser->GetParagraphAt(memo.Pos, true, 0, 0)});
    LinkRow link;
    for (bool more = m_browser->NextEditedLink(true, link, deleted); more;
         more = m_browser->NextEditedLink(false, link, deleted))
        edits.links.append({CKorDoc::LinkRecord{link.ID, link.TextID, link.StartChar, link.FinishChar, link.LinkID,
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
        m_browser->SetEditable(true);
        ShowMessage(LoadString(BrowserText::CommitFailed), MessageKind::Error);
        return false;
    }
    m_browser->UpdateMarginLayers(true);
    m_browser->InvalidateAll();
    return true;
}
