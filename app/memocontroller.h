#pragma once

#include "foundation/commandtarget.h"

#include <QByteArray>
#include <QPointer>

class CLogbookDlg;
class CMainFrame;
class CMemoDlg;

/// @short The memo window and the project logbook of the frame: opening
/// them, storing their edits before the project goes, and the logbook
/// command.
class MemoController : public ICommandTarget {
public:
    explicit MemoController(CMainFrame& frame);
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

private:
    CMainFrame& m_frame;
    QPointer<CMemoDlg> m_memoWindow;
    QPointer<CLogbookDlg> m_logbook;
};
