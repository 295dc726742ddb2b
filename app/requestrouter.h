#pragma once

#include "document/listnotifyinfo.h"

#include <QHash>
#include <QObject>

#include <functional>

class CKorDoc;
class CQuickCodeList;
class IFrameBrowser;
struct DropNotifyInfo;
struct FrameViews;
struct IdListNotifyInfo;

/// @short The frame's answers to the request records of the panes: each
/// code goes to its document handler or to a handler the frame set, and
/// the router's own answers for the drop test, context menus and following
/// or activating an item. A context menu and a followed dictionary item
/// are asked of their windows by signals.
class RequestRouter : public QObject {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null; not owned);
    /// the browser in `views` is read when an item is followed.
    RequestRouter(CKorDoc* document, const FrameViews& views, CQuickCodeList& quickCodes);

    /// Answers a request record by its code; false when nothing was routed
    /// (no project is open, or a code nobody answers), and the answer
    /// fields then keep the sender's presets.
    bool Route(NotifyHead& record);
    /// A handler for a code the router hands on unchanged (opening an
    /// item, performing a drop); an empty one removes it.
    using Handler = std::function<void(NotifyHead& record)>;
    void SetRequestHandler(RequestCode code, Handler handler);
    /// The drop test: writes the answer (refused, copy or move) and
    /// returns whether it is not refused.
    bool TestDrop(DropNotifyInfo& info);

signals:
    /// A pane asked for the context menu of its node.
    void ContextMenuRequested(const IdListNotifyInfo& info);
    /// A dictionary category or entry was followed.
    void DictionaryItemFollowed(qint32 kind, qint32 id);

private:
    void OnRequestItemActivate(IdListNotifyInfo& info);
    void ActivateItem(const IdListNotifyInfo& info);
    void FollowItem(const IdListNotifyInfo& info);
    void FollowSearchHit(CKorDoc& document, qint32 id);
    void FollowCoding(CKorDoc& document, qint32 id);
    void FollowMemo(CKorDoc& document, qint32 id);
    /// The browser while it shows the document; null otherwise.
    IFrameBrowser* BrowserShowing(const CKorDoc& document, qint32 documentId) const;
    void OpenDocumentOf(qint32 document);

    CKorDoc* m_document;
    const FrameViews& m_views;
    CQuickCodeList& m_quickCodes;
    QHash<int, Handler> m_handlers;
};
