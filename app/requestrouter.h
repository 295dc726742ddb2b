#pragma once

#include "document/listnotifyinfo.h"

#include <QHash>

#include <functional>

class CKorDoc;
class CMainFrame;
class IFrameBrowser;
struct DropNotifyInfo;
struct IdListNotifyInfo;

/// @short The frame's answers to the request records of the panes: each
/// code goes to its document handler or to a handler the frame set, and
/// the router's own answers for the drop test, context menus and following
/// or activating an item.
class RequestRouter {
public:
    explicit RequestRouter(CMainFrame& frame);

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

    CMainFrame& m_frame;
    QHash<int, Handler> m_handlers;
};
