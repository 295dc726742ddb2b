// The frame's commands on the document browser: drops and open requests,
// coding the selection (also from the code tool window and the quick
// codes), batch coding, the code tool window and following links.

#include "app/browsercodingcontroller.h"
#include "app/newcodestore.h"

#include "app/codingoptionsdlg.h"
#include "app/contextmenus.h"
#include "app/droptest.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "app/quickcodes.h"
#include "app/refusedwrite.h"
#include "browser/browserids.h"
#include "browser/codetoolbardlg.h"
#include "browser/textcoderwindow.h"
#include "document/codingrecord.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "document/mediamarks.h"
#include "document/codings.h"
#include "document/projectqueries.h"
#include "foundation/commandids.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/linktarget.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "panes/newcodedlg.h"
#include "panes/treepanewindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "ui/colorpicdlg.h"
#include "ui/titleeditpopup.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <tuple>

namespace {

// OpenDocument compares this with the whole of sourceFlags and does not test it as a bit, so a
// request carrying further flags does not match.
constexpr qint32 kFromDocumentView = 0x200;
constexpr int kParagraphPopupCaption = 57707;
// Limits two things: the preview text of a coding and each part of a code path made from selected
// words. Changing it changes both.
constexpr int kPreviewLength = 63;
constexpr int kCodingsMade = SharedText::CodingsMade;        ///< "%1 codings made"
constexpr int kNoQuickCode = SharedText::NoQuickCodes;
constexpr int kNoCodingsSelected = 5794;
// Upper bound of the weight taken from the coding options dialog; the lower bound is 0.
constexpr int kMaxWeight = 100;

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
    // Only the last suffix counts, in lower case: "Report.PDF" passes as "pdf", while
    // "report.pdf.exe" is looked up as "exe" and refused. Folders and missing files fail the first
    // test, and a file marked executable fails even with a listed suffix.
    return file.isFile() && !file.isExecutable() && kTypes.contains(file.suffix().toLower());
}

/// The memo text of the new-code dialog as the rich text a memo stores.
QByteArray MemoRtf(const QString& text)
{
    // A hidden editor serves as the converter: plain text goes in, and its rich text comes out.
    // AskNewCode hands this function on as the memo conversion.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->SetText(text);
    QByteArray rtf;
    edit->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    return rtf;
}

bool Shifted(const DropNotifyInfo& info)
{
    // Tests the one bit, so Shift counts also when other modifier keys are held with it.
    return (info.modifierKeys & ModifierKey::Shift) != 0;
}

bool Shifted(const IdListNotifyInfo& info)
{
    return (info.modifierKeys & ModifierKey::Shift) != 0;
}

/// The codings lists open only on a plain double click.
bool Plain(const IdListNotifyInfo& info)
{
    return info.modifierKeys == 0;
}

}  // namespace

BrowserCodingController::BrowserCodingController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                                                 RequestOwner& requests, CQuickCodeList& quickCodes,
                                                 ContextTarget& target)
    : m_document(document), m_services(services), m_views(views), m_requests(requests), m_quickCodes(quickCodes),
      m_contextTarget(target)
{
}

// Can be null. OnCommand and OnUpdateCommand check it once at their start, and the methods that
// other callers reach check it themselves.
TextCoderWindow* BrowserCodingController::Browser() const
{
    return m_views.browser;
}

// ---- Commands ----------------------------------------------------------------------

bool BrowserCodingController::OnCommand(int id)
{
    // Without a browser no command is taken, not even those on the retrieved segments or the code
    // tool window. OnUpdateCommand answers in the same way.
    if (!Browser())
        return false;
    // True means the command belongs here, not that it did something: a zoom on a hidden browser
    // or a page command without a PDF still returns true.
    switch (id) {
    case BrowserCommand::CodeInVivo: OnCodeInVivo(); return true;
    case BrowserCommand::CodeWithNewCode: OnCodeWithNewCode(); return true;
    case ID_CODE_WITH_LAST_CODE:
        // The text margin's: the code of the latest coding action, as a quick code would.
        if (IsProjectOpen(m_document))
            if (const qint32 code = LastCodingCode(*m_document))
                OnCodeSelectionWith(code);
        return true;
    case BrowserCommand::CodeToolWindow: ShowCodeToolWindow(); return true;
    case BrowserCommand::CodesToToolWindow: AddCodesToCodeToolWindow(); return true;
    case BrowserCommand::CodeSegmentsWithNewCode: CodeRetrievedSegmentsWithNewCode(); return true;
    case BrowserCommand::CodeSegments: CodeRetrievedSegments(); return true;
    case BrowserCommand::Cut: Browser()->Cut(); return true;
    case BrowserCommand::Copy: Browser()->CopySelection(); return true;
    case BrowserCommand::Paste: Browser()->Paste(); return true;
    case BrowserCommand::Undo: Browser()->Undo(); return true;
    case BrowserCommand::UndoAll: Browser()->UndoAll(); return true;
    case BrowserCommand::Bold: Browser()->ToggleBold(); return true;
    case BrowserCommand::Italic: Browser()->ToggleItalic(); return true;
    case BrowserCommand::Underline: Browser()->ToggleUnderline(); return true;
    // A hidden browser would take the zoom unseen.
    case BrowserCommand::ZoomIn:
        if (BrowserZoomable())
            Browser()->ZoomIn();
        return true;
    case BrowserCommand::ZoomOut:
        if (BrowserZoomable())
            Browser()->ZoomOut();
        return true;
    case BrowserCommand::ZoomReset:
        if (BrowserZoomable())
            Browser()->ZoomReset();
        return true;
    // Pages, fit and bookmarks, like the zoom, act only on a browser in view.
    case BrowserCommand::FirstPage:
    case BrowserCommand::PreviousPage:
    case BrowserCommand::NextPage:
    case BrowserCommand::LastPage:
    case BrowserCommand::FitPage:
    case BrowserCommand::FitWidth:
    case BrowserCommand::ContinuousView:
    case BrowserCommand::Bookmarks:
        if (BrowserShown())
            RunPageCommand(id);
        return true;
    default: return false;
    }
}

// The pages and fits are the viewer's: the fits apply to a PDF or a picture,
// the pages, the continuous view and the bookmarks to a PDF only.
void BrowserCodingController::RunPageCommand(int id)
{
    // The fits ask the browser for its viewer directly, so they also work on a picture; the
    // commands below go through PdfViewer and end when the document is not a PDF.
    if (id == BrowserCommand::FitPage || id == BrowserCommand::FitWidth) {
        if (IDocumentViewer* viewer = Browser()->Viewer())
            id == BrowserCommand::FitPage ? viewer->ZoomFitPage() : viewer->ZoomFitWidth();
        return;
    }
    IDocumentViewer* viewer = PdfViewer();
    if (!viewer)
        return;
    // Pages count from 0, so a document of five pages ends at page 4. The steps are not bounded
    // here: OnUpdateCommand offers Previous only above page 0 and Next only below the last page.
    switch (id) {
    case BrowserCommand::FirstPage: viewer->ShowPage(0); break;
    case BrowserCommand::PreviousPage: viewer->ShowPage(viewer->GetCurrentPage() - 1); break;
    case BrowserCommand::NextPage: viewer->ShowPage(viewer->GetCurrentPage() + 1); break;
    case BrowserCommand::LastPage: viewer->ShowPage(viewer->GetPageCount() - 1); break;
    case BrowserCommand::ContinuousView: viewer->SetContinuous(!viewer->IsContinuous()); break;
    case BrowserCommand::Bookmarks: viewer->ToggleBookmarks(); break;
    default: break;
    }
}

// Uses the browser unchecked, so callers make sure that there is one. Null means no PDF is shown,
// or that the PDF has no viewer.
IDocumentViewer* BrowserCodingController::PdfViewer() const
{
    return Browser()->IsPdf() ? Browser()->Viewer() : nullptr;
}

bool BrowserCodingController::BrowserShown() const
{
    // Asks whether the browser would be visible if the main window were, so a minimised window
    // does not count as a hidden browser.
    return Browser() && Browser()->isVisibleTo(m_services.Window());
}

bool BrowserCodingController::BrowserZoomable() const
{
    return BrowserShown() && Browser()->HasDocument();
}

bool BrowserCodingController::OnUpdateCommand(CCmdUI& ui)
{
    if (!Browser())
        return false;
    // Read once and tested first in the conditions below: the document is only dereferenced for
    // the last code when a project is open.
    const bool project = IsProjectOpen(m_document);
    switch (ui.id) {
    case BrowserCommand::CodeInVivo:
    case BrowserCommand::CodeWithNewCode: ui.Enable(project && Browser()->HasSelection()); return true;
    case ID_CODE_WITH_LAST_CODE:
        ui.Enable(project && Browser()->HasSelection() && LastCodingCode(*m_document) != 0);
        return true;
    case BrowserCommand::CodeToolWindow:
    case BrowserCommand::CodesToToolWindow: ui.Enable(project); return true;
    case BrowserCommand::CodeSegmentsWithNewCode:
    case BrowserCommand::CodeSegments:
        ui.Enable(project && m_views.segments && m_views.segments->GetSegmentCount() > 0);
        return true;
    case BrowserCommand::Cut: ui.Enable(Browser()->CanCut()); return true;
    case BrowserCommand::Copy: ui.Enable(Browser()->CanCopy()); return true;
    case BrowserCommand::Paste: ui.Enable(Browser()->CanPaste()); return true;
    case BrowserCommand::Undo:
    // Undo needs edit mode as well as something to undo, so the commands are off while the
    // document is only being read.
    case BrowserCommand::UndoAll: ui.Enable(Browser()->IsEditMode() && Browser()->CanUndo()); return true;
    case BrowserCommand::Bold:
    case BrowserCommand::Italic:
    case BrowserCommand::Underline: ui.Enable(Browser()->IsEditMode() && Browser()->IsTextDocument()); return true;
    case BrowserCommand::ZoomIn:
    case BrowserCommand::ZoomOut:
    case BrowserCommand::ZoomReset: ui.Enable(BrowserZoomable()); return true;
    case BrowserCommand::FirstPage:
    case BrowserCommand::PreviousPage: {
        const IDocumentViewer* viewer = PdfViewer();
        ui.Enable(BrowserShown() && viewer && viewer->GetCurrentPage() > 0);
        return true;
    }
    case BrowserCommand::NextPage:
    case BrowserCommand::LastPage: {
        const IDocumentViewer* viewer = PdfViewer();
        // With five pages the last index is 4, so Next and Last are offered on pages 0 to 3 and go
        // off on page 4.
        ui.Enable(BrowserShown() && viewer && viewer->GetCurrentPage() < viewer->GetPageCount() - 1);
        return true;
    }
    case BrowserCommand::FitPage:
    case BrowserCommand::FitWidth: ui.Enable(BrowserShown() && Browser()->IsPdfOrPicture()); return true;
    case BrowserCommand::ContinuousView:
        ui.Enable(BrowserShown() && Browser()->IsPdf());
        // The check mark is set apart from the enabling: without a PDF viewer it is cleared, so no
        // mark is left over from the document before.
        ui.SetCheck(PdfViewer() && PdfViewer()->IsContinuous());
        return true;
    case BrowserCommand::Bookmarks:
        ui.Enable(BrowserShown() && Browser()->IsPdf());
        ui.SetCheck(PdfViewer() && PdfViewer()->HasBookmarksWindow());
        return true;
    default: return false;
    }
}

// ---- Drops --------------------------------------------------------------------------

void BrowserCodingController::OnDropRequest(DropNotifyInfo& info)
{
    // The request is marked as not handled, and the answer field is left as it came in.
    if (!IsProjectOpen(m_document)) {
        info.handled = false;
        return;
    }
    // A pair the test admits but no operation carries out is refused, so
    // the cursor never promises a drop that would do nothing.
    if (!AnswerDropTest(m_document, info) || !PerformDrop(info, false))
        info.answer = Qt::IgnoreAction;
    // A request that only tests ends here and counts as handled even when refused, with the
    // refusal in the answer. Only a real drop goes further.
    if (!info.perform) {
        info.handled = true;
        return;
    }
    // A refused real drop changes nothing, and handled is not set for it here.
    if (info.answer == Qt::IgnoreAction)
        return;
    PerformDrop(info, true);
    info.handled = true;
}

// Called twice for a real drop. With perform false it must change nothing and only tell whether
// the pair of kinds has an operation; with perform true it carries that operation out. Each helper
// below keeps this split, and a new one has to as well, because the first call also runs while the
// user is still dragging.
bool BrowserCodingController::PerformDrop(const DropNotifyInfo& info, bool perform)
{
    CKorDoc& document = *m_document;
    switch (info.draggedKind) {
    case ObjectKind::DocumentGroups: return DropDocumentGroup(document, info, perform);
    case ObjectKind::DocumentSets: return DropDocumentSet(document, info, perform);
    case ObjectKind::Documents: return DropDocument(document, info, perform);
    case ObjectKind::DocumentSetMembers: return DropSetMember(document, info, perform);
    case ObjectKind::Codes: return DropCode(document, info, perform);
    case ObjectKind::Codings:
        // Recoding moves the coding to the code: a new coding of the code
        // for the same segment, the comment carried over.
        return info.targetKind == ObjectKind::Codes
               && (!perform || document.GetCodings().MoveCodingToCode(info.draggedId, info.targetId));
    case ObjectKind::DocumentText: return DropSelection(document, info, perform);
    default:
        // A selection in a list's preview codes part of a coding: the
        // codings list has no preview to drag from yet.
        return false;
    }
}

void BrowserCodingController::OpenDroppedDocuments(CKorDoc& document, const QList<qint32>& documents, bool shift)
{
    // If the text being edited cannot be stored, the documents are not opened, and the edit stays
    // in the browser.
    if (m_services.StoreBrowserEdits())
        document.OpenDocuments(documents, !shift);
}

void BrowserCodingController::OpenDroppedDocument(CKorDoc& document, qint32 shown, bool shift)
{
    // Dropping the document already shown does nothing. The test comes before the edit is stored,
    // so such a drop does not end in a needless write.
    if (shown == document.GetShownDocument())
        return;
    if (!m_services.StoreBrowserEdits())
        return;
    // Shift opens the document in a new tab; otherwise the active tab takes it. A failure is told
    // to the user here, so the callers need not report it.
    if (!document.SetOpenDocument(shown, shift ? OpenMode::NewTab : OpenMode::ActiveTab))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
}

bool BrowserCodingController::DropDocumentGroup(CKorDoc& document, const DropNotifyInfo& info, bool perform)
{
    // The test admits two targets. The branch below checks only for the text and takes the other
    // to be the sets root, which holds because OnDropRequest makes this test with the same request
    // before performing.
    if (!perform)
        return info.targetKind == ObjectKind::DocumentText || info.targetKind == ObjectKind::DocumentSetsRoot;
    if (info.targetKind == ObjectKind::DocumentText) {
        TreePaneWindow* tree = m_views.documentTree;
        // Without a document tree the group's documents are unknown, and an empty list is passed
        // on.
        OpenDroppedDocuments(document, tree ? tree->GetGroupDocuments(info.draggedId) : QList<qint32>(), Shifted(info));
    } else if (!document.NewDocumentSetFromGroup(info.draggedId)) {
        // The tree shows the set once it is made.
        ShowMessage(LoadString(RefusedWriteText::NewDocumentSet), MessageKind::Error);
    }
    return true;
}

bool BrowserCodingController::DropDocumentSet(CKorDoc& document, const DropNotifyInfo& info, bool perform)
{
    if (!perform)
        return info.targetKind == ObjectKind::DocumentText;
    QList<qint32> documents;
    // The tree gives the ids of set members, not of documents, so each one is translated before
    // opening. Without a tree the list stays empty.
    if (TreePaneWindow* tree = m_views.documentTree)
        for (const qint32 member : tree->GetSetDocuments(info.draggedId))
            documents.append(document.GetQueries().GetSetMemberDocument(member));
    OpenDroppedDocuments(document, documents, Shifted(info));
    return true;
}

bool BrowserCodingController::DropDocument(CKorDoc& document, const DropNotifyInfo& info, bool perform)
{
    const qint32 dragged = info.draggedId;
    switch (info.targetKind) {
    case ObjectKind::DocumentText:
        if (perform)
            OpenDroppedDocument(document, dragged, Shifted(info));
        return true;
    // A document dropped with Ctrl on a group or document is copied there.
    case ObjectKind::DocumentsRoot:
    case ObjectKind::DocumentGroups:
    case ObjectKind::Documents:
        if (perform) {
            // The root is not a group itself, so a drop there is passed on as a copy to group id
            // 0. On a group or a document the target's own kind and id are used.
            const bool copied = info.targetKind == ObjectKind::DocumentsRoot
                ? document.DuplicateDocument(dragged, ObjectKind::DocumentGroups, 0)
                : document.DuplicateDocument(dragged, info.targetKind, info.targetId);
            if (!copied)
                ShowMessage(LoadString(RefusedWriteText::DocumentCopied), MessageKind::Error);
        }
        return true;
    case ObjectKind::DocumentSets: return !perform || document.AddDocumentSetMember(dragged, info.targetId, -1);
    default: return false;
    }
}

bool BrowserCodingController::DropSetMember(CKorDoc& document, const DropNotifyInfo& info, bool perform)
{
    if (info.targetKind != ObjectKind::DocumentText)
        return false;
    // The dragged id names a set member. It is translated to the document's id first, since that
    // is what OpenDroppedDocument compares with the document shown.
    if (perform)
        OpenDroppedDocument(document, document.GetQueries().GetSetMemberDocument(info.draggedId), Shifted(info));
    return true;
}

bool BrowserCodingController::DropCode(CKorDoc& document, const DropNotifyInfo& info, bool perform)
{
    const qint32 dragged = info.draggedId;
    const qint32 target = info.targetId;
    switch (info.targetKind) {
    case ObjectKind::CodeSystemRoot:
    case ObjectKind::Codes:
        if (perform) {
            // A drop on the root passes 0 as the target and a fixed true, whatever keys are held.
            // Only a drop on another code lets Shift decide the last argument.
            const bool copied = info.targetKind == ObjectKind::Codes
                ? document.CopyCodeSubtree(dragged, target, Shifted(info))
                : document.CopyCodeSubtree(dragged, 0, true);
            if (!copied)
                ShowMessage(LoadString(RefusedWriteText::CodeCopied), MessageKind::Error);
        }
        return true;
    case ObjectKind::DocumentText:
        // Here the dragged code is applied to the text selected in the browser; the drop position
        // is not used.
        if (perform)
            CodeAllSelectionRanges(dragged);
        return true;
    case ObjectKind::CodeSetsRoot:
        if (perform && !document.NewCodeSetFromSubcodes(dragged))
            ShowMessage(LoadString(RefusedWriteText::NewCodeSet), MessageKind::Error);
        return true;
    case ObjectKind::CodeSets: return !perform || document.AddCodeSetMember(dragged, target, -1);
    // The retrieval node would set a code of the current function, and
    // the function the test admits has none.
    default: return false;
    }
}

bool BrowserCodingController::DropSelection(CKorDoc& document, const DropNotifyInfo& info, bool perform)
{
    if (info.targetKind != ObjectKind::Codes)
        return false;
    if (perform) {
        // The mirror of dropping a code on the text: the target is the code, and the selection is
        // what gets coded. The lists move to that code first, so it is selected even if the coding
        // is then refused.
        document.SelectInLists(ObjectKind::Codes, info.targetId);
        CodeAllSelectionRanges(info.targetId);
    }
    return true;
}

// ---- Open requests ------------------------------------------------------------------

BrowserCodingController::OpenHandler BrowserCodingController::OpenHandlerOf(qint32 kind)
{
    struct Entry {
        qint32 kind;
        OpenHandler handler;
    };
    // Ties each kind of object to the method that opens it. All handlers share one signature, so a
    // new kind needs a method and a row here; OnRequestOpenItem stays as it is.
    static const Entry kHandlers[] = {
        {ObjectKind::DocumentGroups, &BrowserCodingController::OpenGroupOrSet},
        {ObjectKind::DocumentSets, &BrowserCodingController::OpenGroupOrSet},
        {ObjectKind::Codes, &BrowserCodingController::OpenCode},
        {ObjectKind::CodeSystemRoot, &BrowserCodingController::OpenCodeSetNode},
        {ObjectKind::CodeSetsRoot, &BrowserCodingController::OpenCodeSetNode},
        {ObjectKind::CodeSets, &BrowserCodingController::OpenCodeSetNode},
        {ObjectKind::CodeSetMembers, &BrowserCodingController::OpenCodeSetNode},
        {ObjectKind::Memos, &BrowserCodingController::OpenMemo},
        {ObjectKind::Documents, &BrowserCodingController::OpenDocument},
        {ObjectKind::DocumentSetMembers, &BrowserCodingController::OpenSetMember},
        {ObjectKind::SearchHits, &BrowserCodingController::ToggleSearchHit},
        {ObjectKind::DictionaryCategories, &BrowserCodingController::ToggleCategory},
        {ObjectKind::DictionaryEntries, &BrowserCodingController::ToggleWord},
        {ObjectKind::DocumentVariables, &BrowserCodingController::OpenDocumentVariables},
        {ObjectKind::Codings, &BrowserCodingController::OpenCoding},
        {ObjectKind::WordFrequencies, &BrowserCodingController::OpenWordFrequency},
        {ObjectKind::CoderComparison, &BrowserCodingController::OpenComparison},
        {ObjectKind::CoderAgreement, &BrowserCodingController::OpenAgreement},
        {ObjectKind::Paragraph, &BrowserCodingController::OpenParagraph},
        {ObjectKind::MediaMarks, &BrowserCodingController::OpenMediaMark},
    };
    for (const Entry& entry : kHandlers)
        if (entry.kind == kind)
            return entry.handler;
    // A kind without a row has no handler, and OnRequestOpenItem then ignores the request.
    return nullptr;
}

void BrowserCodingController::OnRequestOpenItem(IdListNotifyInfo& info)
{
    // The check is made once for all handlers, which therefore receive a document with an open
    // project and need not test it.
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    if (const OpenHandler handler = OpenHandlerOf(info.kind))
        (this->*handler)(*document, info);
}

bool BrowserCodingController::ToModeler(const IdListNotifyInfo& info) const
{
    // Holding Alt is not enough: the callback must be set and report an open modeler. When it does
    // not, the caller goes on as if for an ordinary request, with Alt still in the modifier keys.
    return (info.modifierKeys & ModifierKey::Alt) && m_modelerOpen && m_modelerOpen();
}

void BrowserCodingController::OpenGroupOrSet(CKorDoc&, IdListNotifyInfo& info)
{
    // Groups and sets have no other action here: without an open modeler, or without Alt, the
    // request does nothing.
    if (ToModeler(info))
        emit ModelerItemRequested(info.kind, info.itemId);
}

void BrowserCodingController::OpenCode(CKorDoc&, IdListNotifyInfo& info)
{
    // Alt with no modeler open does nothing at all: the first test fails, and Plain refuses
    // because a modifier key is held.
    if (ToModeler(info))
        emit ModelerItemRequested(info.kind, info.itemId);
    else if (Plain(info))
        emit CodeSetCodingsRequested(info.kind, info.itemId);
}

void BrowserCodingController::OpenCodeSetNode(CKorDoc&, IdListNotifyInfo& info)
{
    if (Plain(info))
        emit CodeSetCodingsRequested(info.kind, info.itemId);
}

void BrowserCodingController::OpenMemo(CKorDoc&, IdListNotifyInfo& info)
{
    // Alt asks for a model object, which a memo cannot become.
    if (ToModeler(info) || info.itemId == 0)
        return;
    {
        // The inner block ends the wait cursor as soon as the memo request has been dealt with,
        // before the browser is touched.
        const WaitCursor wait;
        emit MemoOpenRequested(info.itemId);
    }
    if (Browser())
        Browser()->UpdateStripeHotItem();
}

void BrowserCodingController::OpenDocument(CKorDoc& document, IdListNotifyInfo& info)
{
    if (ToModeler(info)) {
        emit ModelerItemRequested(info.kind, info.itemId);
        return;
    }
    // A request that goes to the modeler has returned by now, so it never stores the edit. Here a
    // refused store keeps the current document open.
    if (!m_services.StoreBrowserEdits())
        return;
    if (!document.SetOpenDocument(info.itemId, Shifted(info) ? OpenMode::NewTab : OpenMode::ActiveTab))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
    // The focus moves into the text only for a request with exactly this source; from elsewhere it
    // stays where it was.
    if (info.sourceFlags == kFromDocumentView && Browser())
        Browser()->FocusView();
}

void BrowserCodingController::OpenSetMember(CKorDoc& document, IdListNotifyInfo& info)
{
    if (!m_services.StoreBrowserEdits())
        return;
    // An absent member opens nothing; the browser stays as it was.
    if (document.GetQueries().GetSetMemberDocument(info.itemId) > 0
        && !document.OpenSetMemberDocument(info.itemId, Shifted(info) ? OpenMode::NewTab : OpenMode::ActiveTab))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
}

void BrowserCodingController::ToggleSearchHit(CKorDoc& document, IdListNotifyInfo& info)
{
    // Only the hit's own flag column toggles it. The list lives in memory
    // only: no file refuses the flag, and false is a row gone meanwhile.
    if (info.itemId != 0 && info.extra == SearchHitField::Type)
        static_cast<void>(document.InvertListFlag(ObjectKind::SearchHits, info.itemId, SearchHitField::Type));
}

void BrowserCodingController::ToggleCategory(CKorDoc& document, IdListNotifyInfo& info)
{
    // The list lives in memory only: no file refuses the flag, and false
    // is a row gone meanwhile.
    if (info.itemId != 0)
        static_cast<void>(document.InvertListFlag(ObjectKind::DictionaryCategories, info.itemId, CategoryField::Type));
}

void BrowserCodingController::ToggleWord(CKorDoc& document, IdListNotifyInfo& info)
{
    // The list lives in memory only: no file refuses the flag, and false
    // is a row gone meanwhile.
    if (info.itemId != 0)
        static_cast<void>(document.InvertListFlag(ObjectKind::DictionaryEntries, info.itemId, EntryField::Column));
}

// The signal is sent through the event queue. The field id is copied into the call, as the request
// belongs to the caller and may be gone by then. Naming this object as the context drops the call
// if the controller is destroyed first.
void BrowserCodingController::OpenDocumentVariables(CKorDoc&, IdListNotifyInfo& info)
{
    // The row is usually double-clicked in the window the list replaces:
    // that window goes once its event is over.
    if (info.itemId != 0)
        QMetaObject::invokeMethod(
            this, [this, field = info.itemId] { emit DocumentsAtFieldRequested(field); }, Qt::QueuedConnection);
}

void BrowserCodingController::OpenCoding(CKorDoc&, IdListNotifyInfo&)
{
    if (Browser())
        Browser()->UpdateStripeHotItem();
}

void BrowserCodingController::OpenWordFrequency(CKorDoc&, IdListNotifyInfo& info)
{
    if (info.itemId == 0)
        return;
    // The column decides: the mark column toggles the stop word, and a double click elsewhere in
    // the row asks for the word to go into a category.
    if (info.extra == WordTableField::Mark)
        emit StopWordToggleRequested(info.itemId);
    else
        emit WordToCategoryRequested(info.itemId);
}

void BrowserCodingController::OpenComparison(CKorDoc&, IdListNotifyInfo& info)
{
    // Only the two columns that stand for the compared documents lead to a segment, and the column
    // is passed on because it tells which document is meant.
    if (info.itemId != 0 && (info.extra == ComparisonField::InFirst || info.extra == ComparisonField::InSecond))
        ShowComparedSegment(info.itemId, info.extra);
}

void BrowserCodingController::OpenAgreement(CKorDoc&, IdListNotifyInfo& info)
{
    if (info.itemId != 0 && (info.extra == AgreementField::Agreements || info.extra == AgreementField::Disagreements))
        emit AgreementRowsRequested(info.itemId, info.extra);
}

void BrowserCodingController::OpenParagraph(CKorDoc&, IdListNotifyInfo& info)
{
    // An empty text ends here. The clamp below also needs this, since its upper bound must not
    // fall under 1. With 40 paragraphs an entry of 0 goes to 1 and one of 99 to 40.
    if (!Browser() || Browser()->GetParagraphCount() == 0)
        return;
    CTitleEditPopup popup({m_services.Window(), info.point.x(), info.point.y(), 0, LoadString(kParagraphPopupCaption)});
    popup.SetValue(0);
    if (popup.exec() != QDialog::Accepted)
        return;
    // An entry outside the text goes to its first or last paragraph.
    const int n = std::clamp(int(popup.Value()), 1, Browser()->GetParagraphCount());
    Browser()->GoToParagraph(n, false);
}

void BrowserCodingController::OpenMediaMark(CKorDoc& document, IdListNotifyInfo& info)
{
    MediaMarkRecord mark;
    // A mark that cannot be read changes neither the selection nor the player.
    if (!document.GetMediaMarks().Get(info.itemId, mark))
        return;
    document.GetRegistry().SelectObject(ObjectKind::MediaMarks, info.itemId, 1);
    // The player starts at the mark's beginning, playing.
    emit MediaSeekRequested(mark.Begin);
}

void BrowserCodingController::ShowComparedSegment(qint32 row, qint32 column)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // Reads the comparison row, decides from the clicked column which coding and which document to
    // use, opens the document and then selects the stripe or the span. Nothing is changed until
    // both rows have been read.
    const WaitCursor wait;
    const ProjectQueries& queries = document->GetQueries();
    RowBuffer comparison;
    if (!queries.ReadRow(ObjectKind::CoderComparison, row, comparison, false))
        return;
    using rowfields::IntOf;
    // Each of these two fields holds a coding id if its document has the coding, and otherwise
    // that document's id. The flag for the column tells which of the two it is.
    const qint32 first = IntOf(comparison, ComparisonField::FirstCoding);
    const qint32 second = IntOf(comparison, ComparisonField::SecondCoding);
    const bool firstColumn = column == ComparisonField::InFirst;
    const bool own = IntOf(comparison, firstColumn ? ComparisonField::InFirst : ComparisonField::InSecond) != 0;
    // Without a coding of its own the document's id stands in the row: it
    // is opened at the place the other document's coding covers.
    const qint32 coding = own ? (firstColumn ? first : second) : (firstColumn ? second : first);
    // Example: the first field is 7 with its flag 0, the second is 52 with its flag 1. A click on
    // the first column takes coding 52 for the place and 7 as the document to open. A click on the
    // second column takes coding 52 and leaves this at 0, so the coding's own document is opened.
    const qint32 forced = own ? 0 : (firstColumn ? first : second);
    RowBuffer segment;
    // With no coding, or one that can no longer be read, the click has no effect: this comes
    // before the edit is stored and before a document is opened.
    if (coding == 0 || !queries.ReadRow(ObjectKind::Codings, coding, segment, false))
        return;
    const qint32 code = IntOf(segment, CodingField::Code);
    const qint32 shown = forced != 0 ? forced : IntOf(segment, CodingField::Document);
    // Storing the edit is only needed when another document takes the browser's place; a segment
    // in the document already shown is reached without it.
    if (shown != document->GetShownDocument() && !m_services.StoreBrowserEdits())
        return;
    if (document->SetOpenDocument(shown, OpenMode::ActiveTab) && Browser()) {
        // A coding the browser shows no stripe of is selected by its span.
        if (forced != 0 || code == 0 || !Browser()->SelectCodingById(coding))
            Browser()->SelectSegment(IntOf(segment, CodingField::StartChar), IntOf(segment, CodingField::FinishChar),
                                     IntOf(segment, CodingField::Page), 0, 0, 1);
    }
    document->GetRegistry().SelectObject(ObjectKind::Codes, code, 0);
    document->SelectInLists(ObjectKind::Documents, shown);
    // In the borrowed case the coding belongs to the other document, so it is not selected in the
    // lists; the code and the opened document still are.
    if (forced == 0)
        document->SelectInLists(ObjectKind::Codings, coding);
}

// ---- Coding the selection -----------------------------------------------------------

bool BrowserCodingController::BuildBrowserCoding(qint32 code, int range, CodingRecord& record) const
{
    // False tells the caller that there is no coding to build for this range.
    // CodeAllSelectionRanges uses that answer to end its walk through the selection.
    if (!Browser() || !m_document)
        return false;
    if (!Browser()->GetSelection(record.Page, record.StartChar, record.FinishChar, record.PosX1, record.PosX2,
                                 record.IsText, range))
        return false;
    // The selection carries no document id of its own, so the record takes the document shown now.
    // The edit must be stored and the document unchanged before this is called.
    record.TextID = m_document->GetShownDocument();
    record.WordID = code;
    // For text both paragraph numbers come from one call on the two character positions. Other
    // documents are asked for each end separately, with the flag marking the start, and both calls
    // use the left position.
    if (Browser()->IsTextDocument()) {
        std::tie(record.StartPara, record.FinishPara) = Browser()->CodingParagraphs(record.StartChar, record.FinishChar);
    } else {
        record.StartPara = Browser()->GetParagraphAt(record.StartChar, true, range, record.PosX1);
        record.FinishPara = Browser()->GetParagraphAt(record.FinishChar, false, range, record.PosX1);
    }
    // Codings of the browser selection take the default weight from the options. The weight kept
    // for batch coding plays no part here.
    record.Weight = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    Browser()->GetSelectionRtf(record.Text, range);
    // Text is previewed by its first 63 characters at most; a selection that is not text gets a
    // fixed wording in their place.
    record.Preview = record.IsText ? Browser()->GetSelectedText(kPreviewLength, range)
                                   : LoadString(BrowserText::ImagePreview);
    Browser()->GetSelectionCoverage(record.Area, record.Coverage, range);
    return true;
}

// The common end of coding from a drop, the code tool window, the last code, in-vivo coding and a
// new code. It stores the edit itself, so callers that have already done so lose nothing, and
// those that have not are covered.
void BrowserCodingController::CodeAllSelectionRanges(qint32 code)
{
    // No code has an id of 0 or below, so a failed lookup or a cancelled dialog can be passed in
    // without effect.
    if (code <= 0 || !IsProjectOpen(m_document))
        return;
    const WaitCursor wait;
    // The text being edited is stored first; a refused edit (told) codes
    // nothing. The selection's positions and the stored text then agree.
    if (!m_services.StoreBrowserEdits())
        return;
    // Every piece of the selection (table cells, pages) is one coding
    // action, asked about once where a join would cut a comment.
    QList<CodingRecord> ranges;
    // The number of pieces is not known beforehand: the loop asks for range after range until one
    // is missing. Three selected table cells give ranges 0, 1 and 2, and the request for 3 ends
    // it.
    for (int range = 0;; ++range) {
        CodingRecord record;
        if (!BuildBrowserCoding(code, range, record))
            break;
        ranges.append(std::move(record));
    }
    qint32 action = 0;
    bool belongs = false;
    // When the document does not carry out the coding, the code is not added to the quick codes
    // and the retrieval is not run again.
    if (!m_document->GetCodings().CodeSelection(ranges, action, belongs))
        return;
    m_quickCodes.AddCode(code);
    // A coding that belongs in the current retrieval shows there at once.
    if (belongs)
        emit RetrievalRerunRequested();
}

void BrowserCodingController::OnCodeSelectionWith(qint32 code)
{
    // Every piece of the selection (table cells, pages) is coded.
    CodeAllSelectionRanges(code);
}

void BrowserCodingController::OnCodeInVivo()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || !Browser() || !Browser()->HasSelection())
        return;
    const WaitCursor wait;
    // The selected words become a path of codes: line breaks and the marks
    // of table cells and rows as blanks, empty parts dropped, each part at
    // most 63 units.
    // Cells selected apart (down a column, a block) are a piece each, and
    // every piece names the code; a PDF or picture answers its whole
    // selection for any piece.
    const int kind = Browser()->GetDocKind();
    QStringList pieces;
    qint32 page, start, end, x1, x2, isText;
    // The call serves only to ask whether the piece exists; the positions it fills in are not
    // used. The text of the piece is read separately.
    for (int piece = 0; Browser()->GetSelection(page, start, end, x1, x2, isText, piece); ++piece) {
        pieces.append(Browser()->GetSelectedText(-1, piece));
        // Only rich text and tables have separate pieces. Elsewhere one round is enough, as
        // another would add the same text once more.
        if (kind != TextCoderWindow::RichText && kind != TextCoderWindow::Table)
            break;
    }
    // The blank keeps words from neighbouring cells apart: "North" and "Coast" become "North
    // Coast" and not one word.
    QString text = pieces.join(QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar(0x000B), QLatin1Char(' ')).replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    for (const char16_t mark : {rtf::kCellEnd, rtf::kRowStart, rtf::kRowEnd})
        text.replace(QChar(mark), QLatin1Char(' '));
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('\\'))) {
        // Simplifying comes before the cut, so surplus blanks do not use up the 63 units. The cut
        // may fall right after a word and leave a blank at the end, which the second trim takes
        // off.
        const QString trimmed = CutToUnits(part.simplified(), kPreviewLength).trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    // The edit is stored before the code is made: a refused one (told)
    // leaves no code behind.
    if (parts.isEmpty() || !m_services.StoreBrowserEdits())
        return;
    // The path starts at parent 0, the top level. A result of 0 or below means no code was made or
    // found, and nothing is coded.
    const qint32 code = document->AddCodeByPath(0, parts.join(QLatin1Char('\\')), true);
    if (code <= 0)
        return;
    CodeAllSelectionRanges(code);
}

qint32 BrowserCodingController::AskNewCode(qint32 parent)
{
    // Returns the id of the code, or 0 when no project is open. Callers code only with an id above
    // 0, so a dialog that yields no code leaves the segments alone.
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return 0;
    CNewCodeDlg dialog(m_services.Window());
    dialog.m_pDoc = document;
    dialog.m_parentCode = parent;
    // The name list is filled only when the option asks for the check; otherwise the dialog has no
    // names to compare with.
    if (g_qdaOptions.GetBool(QdaOption::CheckNewCodeNames))
        document->GetQueries().ListCodeNames(dialog.m_names);
    // The colour picker is handed in as a function. The colour works both ways: it presets the
    // picker and receives the choice, and it keeps its old value when the picker is cancelled.
    dialog.SetColourChooser([](QWidget* owner, COLORREF& colour, const QList<COLORREF>& used) {
        ColorPicDlg picker(owner);
        picker.m_colors = used;
        picker.m_color = colour;
        if (picker.exec() != QDialog::Accepted)
            return false;
        colour = picker.m_color;
        return true;
    });
    // The memo is typed as plain text, so the conversion to rich text goes along with the dialog.
    const qint32 code = ExecNewCodeUntilStored(dialog, *document, parent, &MemoRtf);
    if (code > 0)
        m_quickCodes.AddCode(code);
    return code;
}

void BrowserCodingController::OnCodeWithNewCode()
{
    // The conditions run from left to right: the edit is stored only once there is a selection to
    // code, and the dialog opens only once the store has succeeded. No code is made that could not
    // be used.
    if (!IsProjectOpen(m_document) || !Browser() || !Browser()->HasSelection() || !m_services.StoreBrowserEdits())
        return;
    if (const qint32 code = AskNewCode(0))
        CodeAllSelectionRanges(code);
}

void BrowserCodingController::CodeRetrievedSegmentsWithNewCode()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document || !m_views.segments)
        return;
    // An empty retrieval is told before the dialog, so the user does not name a code that would
    // have nothing to code.
    if (m_views.segments->GetSegmentCount() == 0) {
        ShowMessage(LoadString(BrowserText::NoRetrievedSegments), MessageKind::Warning);
        return;
    }
    // The edit is stored before the code is made: a refused one (told)
    // leaves no code behind.
    if (!m_services.StoreBrowserEdits())
        return;
    const qint32 code = AskNewCode(0);
    if (code <= 0)
        return;
    // Unlike CodeRetrievedSegments this way shows no options dialog and takes the weight of the
    // last batch, or the default.
    CodeRetrievedSegmentsWith(code, BatchCodingWeight());
}

QList<CodingRecord> BrowserCodingController::RetrievedSegmentRecords() const
{
    // The segments are read before any is coded: each new coding is
    // announced, and the pane must not change under the walk.
    QList<CodingRecord> records;
    CodingRecord record;
    // The flag true starts the walk at the first segment, and false moves on from the last one
    // given. The segment pane must exist, which the callers check.
    for (bool more = m_views.segments->GetNextSegmentCoding(record, true); more;
         more = m_views.segments->GetNextSegmentCoding(record, false)) {
        records.append(std::move(record));
        // The record was moved from, so a fresh one is used for the next segment; values of the
        // previous one cannot linger in fields that are not filled again.
        record = CodingRecord();
    }
    return records;
}

qint32 BrowserCodingController::BatchCodingWeight() const
{
    // A negative value means no weight has been kept. Zero is a real weight: a kept 0 is returned
    // as 0 and does not fall back to the default.
    const qint32 kept = m_document ? m_document->GetCodings().BatchCodingWeight() : -1;
    return kept >= 0 ? kept : g_qdaOptions.GetInt(QdaOption::DefaultWeight);
}

bool BrowserCodingController::AskCodingOptions(qint32& code, qint32& weight)
{
    // Both parameters are outputs and count only when the answer is true: the code is written here
    // already, before the user has confirmed anything.
    code = m_quickCodes.SelectedCode();
    if (code <= 0) {
        ShowMessage(LoadString(kNoQuickCode), MessageKind::Warning);
        return false;
    }
    CCodingOptionsDlg dialog(m_services.Window(), false);
    const int selected = m_quickCodes.SelectedRow();
    dialog.m_codeText = m_quickCodes.data(m_quickCodes.index(selected)).toString();
    dialog.m_weight = BatchCodingWeight();
    // Ids and names are filled row by row from the same list, so equal positions belong together.
    for (int row = 0; row < m_quickCodes.rowCount(); ++row) {
        dialog.m_codeIds.append(m_quickCodes.Codes().value(row));
        dialog.m_codeNames.append(m_quickCodes.data(m_quickCodes.index(row)).toString());
    }
    dialog.m_selectedCode = code;
    if (dialog.exec() != QDialog::Accepted || dialog.m_selectedCode <= 0)
        return false;
    code = dialog.m_selectedCode;
    // A weight of 140 is taken as 100 and one of -5 as 0. The bounded value is also what is kept,
    // so the next batch starts from it.
    weight = std::clamp(dialog.m_weight, 0, kMaxWeight);
    m_document->GetCodings().SetBatchCodingWeight(weight);
    return true;
}

// The callback refers to the parameters of this method. That holds because CodeBatch runs it
// before it returns; it must not be kept for later.
void BrowserCodingController::CodeRetrievedSegmentsWith(qint32 code, qint32 weight)
{
    // Read once the edit is stored: its commit moved the segments the pane
    // shows.
    CodeBatch([&](bool* belongs, const std::function<void(qint32)>& progress) {
        return m_document->GetCodings().CodeSegments(RetrievedSegmentRecords(), code, weight, belongs, progress);
    });
}

// The frame around both batch commands: it stores the edit, shows the wait window, runs the given
// function once, brings the browser and the retrieval up to date and reports the tally. The
// function gets a flag to set when a coding belongs in the retrieval, and a callback for progress.
void BrowserCodingController::CodeBatch(
    const std::function<CodingTally(bool*, const std::function<void(qint32)>&)>& code)
{
    const WaitCursor wait;
    // The text being edited is stored first, on its own: a batch that
    // fails must not take the edit with it, and the batch reads the
    // positions the edit left. A refused edit (told) codes nothing.
    if (!m_services.StoreBrowserEdits())
        return;
    ::ShowWaitWindow(QStringLiteral("..."));
    // Loaded once before the batch; each progress call fills in its own number. After 20 codings
    // the window shows the text with 20 in the place of "%1".
    const QString progress = LoadString(kCodingsMade);
    bool belongs = false;
    // The document codes the batch in one transaction; the browser lays
    // its stripes out once.
    if (Browser())
        Browser()->SetBatchUpdate(true);
    const CodingTally tally = code(&belongs, [&progress](qint32 written) { SetWaitText(progress.arg(written)); });
    if (Browser()) {
        // Batch mode is ended first, so the refresh and the stripes that follow are drawn normally
        // and show the finished batch.
        Browser()->SetBatchUpdate(false);
        Browser()->Refresh(true);
        Browser()->RedrawCodingStripes();
    }
    ::CloseWaitWindow();
    // A new coding that belongs in the retrieval shows there; otherwise
    // the pane only lays its segments out again.
    if (belongs)
        emit RetrievalRerunRequested();
    else if (m_views.segments)
        m_views.segments->Relayout();
    // What the code holds now, not what was handed to it: the overlap rule
    // joins segments with codings the code has.
    ShowMessage(CodingTallyText(tally), tally.cutComments.isEmpty() ? MessageKind::Information : MessageKind::Warning);
}

void BrowserCodingController::CodeRetrievedSegments()
{
    if (!IsProjectOpen(m_document) || !m_views.segments)
        return;
    if (m_views.segments->GetSegmentCount() == 0) {
        ShowMessage(LoadString(BrowserText::NoRetrievedSegments), MessageKind::Warning);
        return;
    }
    qint32 code = 0;
    qint32 weight = 0;
    // A cancelled dialog leaves the segments uncoded. The edit is stored later, inside CodeBatch,
    // so opening and cancelling the dialog writes nothing.
    if (AskCodingOptions(code, weight))
        CodeRetrievedSegmentsWith(code, weight);
}

void BrowserCodingController::OnCodeSelectedSegments(const QList<qint32>& codings)
{
    if (!IsProjectOpen(m_document))
        return;
    // Asked here as well as in AskCodingOptions, so that a missing quick code is told before a
    // missing selection.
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
        // This form takes ids and not records. Ids do not depend on text positions, so unlike the
        // records of the retrieved segments they can be gathered before the edit is stored.
        return m_document->GetCodings().CodeSegments(codings, code, weight, belongs, progress);
    });
}

// ---- The code tool window -----------------------------------------------------------

CodeToolBarDlg* BrowserCodingController::CodeToolWindow() const
{
    return m_codeToolWindow;
}

void BrowserCodingController::ShowCodeToolWindow()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // There is one tool window at a time. An open one is brought to the front, and a minimised one
    // is restored first, because raising alone does not do that.
    if (m_codeToolWindow) {
        if (m_codeToolWindow->isMinimized())
            m_codeToolWindow->showNormal();
        m_codeToolWindow->raise();
        m_codeToolWindow->activateWindow();
        return;
    }
    const WaitCursor wait;
    // The window works with the quick-code list held by the document, the same list that
    // AddCodesToCodeToolWindow extends.
    m_codeToolWindow = new CodeToolBarDlg(document->GetProgramLists().quickCodes, &m_requests, m_services.Window());
    connect(m_codeToolWindow, &CodeToolBarDlg::CodeSelection, this, [this](qint32 code) { OnCodeSelectionWith(code); });
    // Announced before the window is shown, so that receivers can prepare it while it is still
    // invisible.
    emit CodeToolWindowOpened(m_codeToolWindow);
    m_codeToolWindow->show();
}

void BrowserCodingController::AddCodesToCodeToolWindow()
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // A reference and not a copy: codes prepended below go straight into the document's list.
    QList<qint32>& codes = document->GetProgramLists().quickCodes;
    QList<qint32> chosen;
    for (const quint32 id : std::as_const(m_contextTarget.selection))
        chosen.append(qint32(id));
    // With nothing selected, the item the menu was opened on is the only choice.
    if (chosen.isEmpty())
        chosen.append(m_contextTarget.item);
    // Items of a code set are members with ids of their own, so these are translated to the codes
    // behind them.
    const bool members = m_contextTarget.kind == ObjectKind::CodeSetMembers;
    for (const qint32 item : std::as_const(chosen)) {
        const qint32 code = members ? document->GetQueries().GetCodeSetMemberCode(item) : item;
        // Two members can stand for the same code, and a code may be in the list already; in both
        // cases it is kept once. An id that leads to no code is passed over.
        if (code <= 0 || codes.contains(code))
            continue;
        // Each code goes to the front, so the order turns round: choosing 3, 5 and 8 puts 8, 5, 3
        // before the older codes.
        codes.prepend(code);
        // An open window is told of each code. One that is not open yet gets the complete list
        // when ShowCodeToolWindow creates it below.
        if (m_codeToolWindow)
            m_codeToolWindow->AddCode(code);
    }
    // The choice is used up; without this a later command could act on the same items again.
    m_contextTarget.Reset();
    ShowCodeToolWindow();
}

// ---- Navigation ---------------------------------------------------------------------

void BrowserCodingController::OnGoToDocumentParagraph(int paragraph, qint32 document)
{
    if (!IsProjectOpen(m_document) || !Browser())
        return;
    // A jump within the document already shown leaves the edit alone. The paragraph is only looked
    // for once the wanted document is open.
    if (document != m_document->GetShownDocument())
        m_services.CommitBrowserEdits();
    if (m_document->SetOpenDocument(document, OpenMode::ActiveTab))
        Browser()->GoToParagraph(paragraph, true);
}

void BrowserCodingController::OpenLinkTarget(qint32 link, bool external)
{
    if (!IsProjectOpen(m_document) || !Browser())
        return;
    const WaitCursor wait;
    // Zero stands for a link without a record: its target is the text the browser holds as
    // pending.
    if (link == 0) {
        OpenTargetSafely(Browser()->PendingLinkText());
        return;
    }
    RecordNotifyInfo info;
    info.topic = ObjectKind::Links;
    info.key = link;
    // The link's text is only used for an external target, so the larger fields are requested just
    // for that case.
    info.readBlobs = external;
    m_document->HandleGetRecord(info);
    LinkRow row;
    if (!info.found || !LinkRowFromRow(info.row, row))
        return;
    // A value of -1 marks a row whose target is given as text. Other rows go on to the jump inside
    // the project, even when the caller asked for an external one.
    if (external && row.LinkID == -1) {
        const QString target = LinkTargetText(row.Text);
        if (!target.isEmpty())
            OpenTargetSafely(target);
        return;
    }
    // From here on the row names a place in a document of the project. Edits are committed only if
    // that document is not the one shown.
    if (row.TextID != m_document->GetShownDocument())
        m_services.CommitBrowserEdits();
    if (m_document->SetOpenDocument(row.TextID, OpenMode::ActiveTab)) {
        // The row's page, character range and horizontal positions are handed over together, so
        // the same call serves text and page-based documents.
        Browser()->SelectSegment(row.StartChar, row.FinishChar, row.Page, row.PosX1, row.PosX2, row.IsText);
        m_document->SelectInLists(ObjectKind::Documents, row.TextID);
    }
}

bool BrowserCodingController::OpenTargetSafely(const QString& target)
{
    // Stored targets may come from imported projects: only web and mail
    // addresses and existing documents are opened, local files after a
    // question, and never a program.
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Mail addresses are handed to the desktop before the target is resolved, so they are never
    // taken for a file path. The answer is whether the desktop accepted the address.
    if (trimmed.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return QDesktopServices::openUrl(QUrl(trimmed));
    // The target is resolved with the externals folder and the project's folder at hand; without a
    // document the latter is empty.
    QString externals = GetExternalsFolder();
    const QString resolved =
        ResolveLinkTarget(trimmed, externals, m_document ? m_document->GetProjectFolder() : QString());
    if (IsLinkAddress(resolved)) {
        // An address without a scheme is completed by this call, usually to http. Any scheme other
        // than http and https is not opened and ends in the message below.
        const QUrl url = QUrl::fromUserInput(resolved);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            return QDesktopServices::openUrl(url);
    } else if (!resolved.isEmpty() && IsOpenableDocument(QFileInfo(resolved))) {
        // The question shows the resolved path and not the stored target, so the user sees which
        // file would be opened. Answering No ends quietly, without the message below.
        if (!AskYesNo(LoadString(BrowserText::OpenLocalFile).arg(resolved)))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(resolved).absoluteFilePath()));
    }
    // Reached by addresses with another scheme, by targets that resolve to nothing, and by files
    // that are missing or not of a listed type. The message shows the target as it was stored,
    // without outer blanks.
    ShowMessage(LoadString(BrowserText::LinkNotOpened).arg(trimmed), MessageKind::Warning);
    return false;
}
