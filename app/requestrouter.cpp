// The frame's answers to the request records of the panes: each code goes to
// its document handler or to a frame handler, and the frame's own handlers
// for the drop test, context menus and following or activating an item.

#include "app/requestrouter.h"

#include "app/droptest.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "app/quickcodes.h"
#include "browser/framebrowser.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/documentrequests.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/optionsrecord.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

/// Only a real key names a row: 0 is a root.
bool HasRow(CKorDoc& document, qint32 topic, qint32 key)
{
    return key > 0 && document.GetQueries().HasRow(topic, key);
}

qint32 FieldOf(CKorDoc& document, qint32 topic, qint32 key, qint32 field)
{
    return document.GetQueries().IntValue(topic, key, field);
}

// Whether every row of the topic under the parent is activated (true for
// none): a toggle of the parent then deactivates.
bool AllRelatedActivated(CKorDoc& document, qint32 topic, qint32 parentTopic, qint32 parentKey)
{
    // With three rows under the parent and two of them activated, 2 >= 3 is false and a toggle
    // activates; once all three are, it deactivates.
    return document.CountActivatedRelated(topic, parentTopic, parentKey)
           >= document.GetQueries().KeysByParent(topic, parentTopic, parentKey).size();
}

/// Search hits: the document and the range of the hit.
namespace HitField {
constexpr qint32 Document = 2;
constexpr qint32 Start = 4;
constexpr qint32 End = 5;
constexpr qint32 Page = 6;
}  // namespace HitField

}  // namespace

RequestRouter::RequestRouter(CKorDoc* document, const FrameViews& views, CQuickCodeList& quickCodes)
    : m_document(document), m_views(views), m_quickCodes(quickCodes)
{
}

void RequestRouter::SetRequestHandler(RequestCode code, Handler handler)
{
    // An empty function clears the entry. After that a drop is answered by TestDrop again, and an
    // open request does nothing.
    if (handler)
        m_handlers.insert(int(code), std::move(handler));
    else
        m_handlers.remove(int(code));
}

// The result says whether the record was answered; without an open project none is. The casts
// check nothing, so a record must be of the type its code implies: IdListNotifyInfo for context
// menus and following, DropNotifyInfo for drops.
bool RequestRouter::Route(NotifyHead& record)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return false;
    switch (record.code) {
    case RequestCode::ContextMenu:
        emit ContextMenuRequested(static_cast<IdListNotifyInfo&>(record));
        return true;
    case RequestCode::FollowItem:
        OnRequestItemActivate(static_cast<IdListNotifyInfo&>(record));
        return true;
    case RequestCode::OpenItem:
        // The handler is a copy, so it may replace or remove its own entry while it runs. The
        // request counts as answered even if no handler is set.
        if (const Handler handler = m_handlers.value(int(record.code)))
            handler(record);
        return true;
    case RequestCode::Drop:
        // A handler that is set takes the place of the built-in drop test altogether.
        if (const Handler handler = m_handlers.value(int(record.code)))
            handler(record);
        else
            TestDrop(static_cast<DropNotifyInfo&>(record));
        return true;
    default:
        return AnswerDocumentRequest(*document, record);
    }
}

bool RequestRouter::TestDrop(DropNotifyInfo& info)
{
    return AnswerDropTest(m_document, info);
}

void RequestRouter::OnRequestItemActivate(IdListNotifyInfo& info)
{
    if (!IsProjectOpen(m_document))
        return;
    // Both steps use m_document without testing it and rely on the check above. They run for every
    // click: Ctrl on a code toggles its activation and then still selects it in the panes.
    ActivateItem(info);
    FollowItem(info);
}

// Ctrl changes activation, while Shift counts only for codes and code set members. Without either
// key only those two kinds do anything here: their code goes to the top of the quick codes.
void RequestRouter::ActivateItem(const IdListNotifyInfo& info)
{
    CKorDoc& document = *m_document;
    const bool ctrl = (info.modifierKeys & ModifierKey::Ctrl) != 0;
    const bool shift = (info.modifierKeys & ModifierKey::Shift) != 0;
    const qint32 id = info.itemId;
    // With Shift a code's subcodes follow it; with Ctrl alone it switches alone.
    const ActivationOptions subcodes = shift ? ActivationOption::WithSubcodes : ActivationOption::None;
    // Groups, sets and roots use the default and take subcodes along; codes and code set members
    // pass their own choice, made from the Shift key.
    const auto activate = [&](qint32 kind, qint32 item, bool on,
                              ActivationOptions options = ActivationOption::WithSubcodes) {
        BeginWait();
        document.GetActivation().SetItemActivation(ObjectKind::Kind(kind), item, on, options);
        EndWait();
    };
    // There may be no browser, and then there is nothing to refresh.
    const auto refreshBrowser = [this] {
        if (IFrameBrowser* browser = m_views.browserAccess)
            browser->Refresh();
    };
    switch (info.kind) {
    case ObjectKind::DocumentsRoot:
        // The root switches on only if no document is activated: one activated out of ten is
        // enough for the click to switch off.
        if (ctrl)
            activate(info.kind, 0, document.GetActivation().Count(ObjectKind::Documents) == 0);
        break;
    case ObjectKind::DocumentGroups:
        if (ctrl)
            activate(info.kind, id,
                     !AllRelatedActivated(document, ObjectKind::Documents, ObjectKind::DocumentGroups, id));
        break;
    case ObjectKind::DocumentSetsRoot:
        // Unlike the documents root, this one does not toggle: it switches on each time.
        if (ctrl)
            activate(info.kind, 0, true);
        break;
    case ObjectKind::DocumentSets:
        if (ctrl)
            activate(info.kind, id,
                     !AllRelatedActivated(document, ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, id));
        break;
    case ObjectKind::Documents:
    case ObjectKind::DocumentSetMembers:
        if (ctrl)
            activate(info.kind, id, !document.IsActivated(info.kind, id));
        break;
    case ObjectKind::CodeSystemRoot:
        if (ctrl) {
            activate(info.kind, 0, document.GetActivation().Count(ObjectKind::Codes) == 0);
            refreshBrowser();
        }
        break;
    case ObjectKind::Codes:
        if (ctrl || shift) {
            // Shift alone toggles as well, and together with Ctrl it still takes the subcodes
            // along.
            activate(info.kind, id, !document.IsActivated(ObjectKind::Codes, id), subcodes);
            refreshBrowser();
        } else {
            m_quickCodes.AddCode(id);
        }
        break;
    case ObjectKind::CodeSets:
        if (ctrl)
            activate(info.kind, id,
                     !AllRelatedActivated(document, ObjectKind::CodeSetMembers, ObjectKind::CodeSets, id));
        break;
    case ObjectKind::CodeSetMembers: {
        // A member stands for its code: activation is read and set on the code itself, and the
        // quick codes receive the code's id, not the member's.
        const qint32 code = document.GetQueries().GetCodeSetMemberCode(id);
        if (ctrl || shift) {
            activate(ObjectKind::Codes, code, !document.IsActivated(ObjectKind::Codes, code), subcodes);
            refreshBrowser();
        } else if (code) {
            m_quickCodes.AddCode(code);
        }
        break;
    }
    default:
        break;
    }
}

// Nothing is returned on failure. Callers ask BrowserShowing afterwards whether the document is
// really the one shown.
void RequestRouter::OpenDocumentOf(qint32 documentId)
{
    CKorDoc& document = *m_document;
    // A document already shown is left alone, so edits in progress in it are not committed just by
    // following an item.
    if (documentId == document.GetShownDocument())
        return;
    // A refused edit keeps the document open for editing.
    if (IFrameBrowser* browser = m_views.browserAccess; browser && !browser->CommitEdits())
        return;
    // A document that cannot be shown leaves the browser as it was.
    if (!document.SetOpenDocument(documentId, OpenMode::ActiveTab))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Error);
}

// The modifier keys matter here only for paragraphs; other kinds are followed the same way with or
// without them. Kinds not listed are ignored.
void RequestRouter::FollowItem(const IdListNotifyInfo& info)
{
    CKorDoc& document = *m_document;
    ObjectListRegistry& panes = document.GetRegistry();
    const qint32 id = info.itemId;
    switch (info.kind) {
    case ObjectKind::Documents:
    case ObjectKind::Codes:
        panes.SelectObject(info.kind, id, 0);
        break;
    case ObjectKind::SearchHits: FollowSearchHit(document, id); break;
    case ObjectKind::Codings: FollowCoding(document, id); break;
    case ObjectKind::Memos: FollowMemo(document, id); break;
    case ObjectKind::Paragraph:
        if (IFrameBrowser* browser = m_views.browserAccess) {
            // With Shift the selection grows up to the paragraph, otherwise the browser only
            // scrolls there.
            if (info.modifierKeys & ModifierKey::Shift)
                browser->ExtendSelectionToParagraph(id);
            else
                browser->ScrollToParagraph(id);
        }
        break;
    case ObjectKind::DictionaryCategories:
    case ObjectKind::DictionaryEntries:
        emit DictionaryItemFollowed(info.kind, id);
        break;
    case ObjectKind::MediaMarks:
        // Flag 1: the browser selects the mark's stretch as well.
        panes.SelectObject(ObjectKind::MediaMarks, id, 1);
        break;
    default:
        break;
    }
}

IFrameBrowser* RequestRouter::BrowserShowing(const CKorDoc& document, qint32 documentId) const
{
    // Null unless this very document is shown, so that after a failed or refused opening no
    // positions are applied to another document's text. Id 0 is ruled out first, as it could
    // otherwise equal a shown document of 0.
    return documentId != 0 && documentId == document.GetShownDocument() ? m_views.browserAccess : nullptr;
}

// The hit is looked up, its document opened and the range selected, in that order. A page field of
// 0 is passed on as page 1, so the browser gets no page below 1 from here.
void RequestRouter::FollowSearchHit(CKorDoc& document, qint32 id)
{
    // An id without a row, such as a root's 0, is ignored without a message.
    if (!HasRow(document, ObjectKind::SearchHits, id))
        return;
    const qint32 documentId = FieldOf(document, ObjectKind::SearchHits, id, HitField::Document);
    // This has to come before BrowserShowing, which compares with the document shown at that
    // moment.
    OpenDocumentOf(documentId);
    // A PDF hit's positions count on its own page.
    if (IFrameBrowser* browser = BrowserShowing(document, documentId))
        browser->SelectRange(FieldOf(document, ObjectKind::SearchHits, id, HitField::Start),
                             FieldOf(document, ObjectKind::SearchHits, id, HitField::End),
                             std::max<qint32>(1, FieldOf(document, ObjectKind::SearchHits, id, HitField::Page)));
}

void RequestRouter::FollowCoding(CKorDoc& document, qint32 id)
{
    if (!HasRow(document, ObjectKind::Codings, id))
        return;
    const qint32 documentId = FieldOf(document, ObjectKind::Codings, id, CodingField::Document);
    const qint32 code = FieldOf(document, ObjectKind::Codings, id, CodingField::Code);
    OpenDocumentOf(documentId);
    if (IFrameBrowser* browser = BrowserShowing(document, documentId)) {
        // A coding with a code is selected by its own id; one whose code field is 0 is selected by
        // its character range and page instead.
        if (code)
            browser->SelectCoding(id);
        else
            browser->SelectRange(FieldOf(document, ObjectKind::Codings, id, CodingField::StartChar),
                                 FieldOf(document, ObjectKind::Codings, id, CodingField::FinishChar),
                                 FieldOf(document, ObjectKind::Codings, id, CodingField::Page));
    }
    // This is reached even if the document could not be shown, so the panes follow the coding in
    // any case.
    ObjectListRegistry& panes = document.GetRegistry();
    panes.SelectObject(ObjectKind::Codes, code, 0);
    panes.SelectObject(ObjectKind::Codings, id, 0);
}

void RequestRouter::FollowMemo(CKorDoc& document, qint32 id)
{
    if (!HasRow(document, ObjectKind::Memos, id))
        return;
    const qint32 documentId = FieldOf(document, ObjectKind::Memos, id, MemoField::Document);
    // Only a memo with a document and a position of 0 or more has a place in the text. One with
    // position -1 opens nothing and goes straight on to its owner.
    if (documentId > 0 && FieldOf(document, ObjectKind::Memos, id, MemoField::Pos) >= 0) {
        OpenDocumentOf(documentId);
        if (IFrameBrowser* browser = BrowserShowing(document, documentId))
            browser->SelectMemo(id);
    }
    // The panes show the memo's owner.
    const std::pair<qint32, qint32> owners[] = {
        {ObjectKind::Documents, documentId},
        {ObjectKind::Codes, FieldOf(document, ObjectKind::Memos, id, MemoField::Code)},
        {ObjectKind::DocumentGroups, FieldOf(document, ObjectKind::Memos, id, MemoField::GroupID)},
        {ObjectKind::DocumentSets, FieldOf(document, ObjectKind::Memos, id, MemoField::SetID)},
    };
    // The order of the table is the priority, and only the first owner above 0 is selected. A memo
    // with document 12 and code 5 selects document 12 alone; one with document 0, code 0 and group
    // 4 selects the group.
    for (const auto& [topic, owner] : owners)
        if (owner > 0) {
            document.GetRegistry().SelectObject(topic, owner, 0);
            break;
        }
}
