#pragma once

#include "foundation/commandtarget.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>

class CKorDoc;
class CLogbookDlg;
class CMemoDlg;
class CQuickCodeList;
class FrameServices;
class RequestOwner;

/// @short The memo window and the project logbook of the frame: opening
/// them, storing their edits before the project goes, and the logbook
/// command.
class MemoController : public ICommandTarget {
public:
    /// `document` may be null (tests) and is not owned; `owner` answers the
    /// memo window's requests.
    MemoController(CKorDoc* document, FrameServices& services, RequestOwner& owner, CQuickCodeList& quickCodes);
    ~MemoController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Shows the memo in the memo window, made when none is open, and
    /// brings the window to the front; nothing without a project.
    void OpenMemo(qint32 memo);
    /// A new free memo in the memo window.
    void NewFreeMemo();
    /// The open memo window; null when none.
    CMemoDlg* MemoWindow() const;
    /// Opens the logbook window or brings it to the front.
    void OnShowLogbook();
    /// The open logbook; null when none.
    CLogbookDlg* LogbookWindow() const;
    /// Writes the logbook's text as the project's "LOG"; false when refused.
    bool OnRequestWriteLog(const QByteArray& rtf);
    /// Closes the memo's tab in the memo window, storing it first with
    /// store; true when it has none. False when the store failed.
    bool CloseMemoTab(qint32 memo, bool store);
    /// Stores the memo window's edits and closes it and the logbook, which
    /// stores a changed text: the project goes.
    void CloseMemoWindows();
    /// Stores the edits of the memo window and the logbook before the
    /// project goes. False when the project refused a write: the window
    /// keeps its text, the user was told, and the project must stay open
    /// (no exit, no other project opened or created).
    [[nodiscard]] bool StoreMemoWindows();
    /// The windows go without storing anything (the frame goes).
    void DestroyWindows();
    /// The memo becomes a document, both or neither; its open tab is stored
    /// and closed first, so its edits go into the document.
    void ConvertMemoToDocument(qint32 memo);
    /// Opens a link target of the logbook; true when it was opened.
    void SetLinkOpener(std::function<bool(const QString&)> opener) { m_linkOpener = std::move(opener); }

private:
    CKorDoc* m_document;
    FrameServices& m_services;
    RequestOwner& m_owner;
    CQuickCodeList& m_quickCodes;
    std::function<bool(const QString&)> m_linkOpener;
    QPointer<CMemoDlg> m_memoWindow;
    QPointer<CLogbookDlg> m_logbook;
};
