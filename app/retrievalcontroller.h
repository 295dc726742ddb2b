#pragma once

#include "foundation/commandtarget.h"

#include <QPointer>

class CMainFrame;
class CRetrievalFunctionDlg;

/// @short The retrieval commands: the retrieval-function dialog, the
/// segments' memos, and the status bar's retrieval panes.
class RetrievalController : public ICommandTarget {
public:
    explicit RetrievalController(CMainFrame& frame);
    ~RetrievalController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Brings the open retrieval-function dialog to the front, or opens one
    /// on the document's settings; nothing without a document.
    void OpenRetrievalFunctionDialog();
    /// The open dialog; null when none.
    CRetrievalFunctionDlg* RetrievalFunctionDialog() const;
    /// A double click on a status-bar pane (flag: the weight filter's right
    /// part): the default weight, the weight filter or its range, subcodes,
    /// the sort key or the retrieval-function dialog.
    void OnStatusPaneCommand(int pane, int flag);
    /// The weight filter's range asked for; retrieves again while it is on.
    void EditWeightRange();

private:
    CMainFrame& m_frame;
    QPointer<CRetrievalFunctionDlg> m_dialog;
};
