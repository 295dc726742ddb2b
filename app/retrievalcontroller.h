#pragma once

#include "foundation/commandtarget.h"

#include <QObject>
#include <QPointer>

class CKorDoc;
class CRetrievalFunctionDlg;
class FrameServices;
struct FrameViews;
class IRetrievalFunctionHost;

/// @short The retrieval commands: the retrieval-function dialog, the
/// segments' memos, and the status bar's retrieval panes.
class RetrievalController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); not owned.
    RetrievalController(CKorDoc* document, FrameServices& services, const FrameViews& views);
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
    /// What the dialog counts and applies with: the segments pane's owner,
    /// made with the panes. Without one the dialog does not open.
    void SetFunctionHost(IRetrievalFunctionHost* host) { m_host = host; }

signals:
    /// The retrieval runs again with the document's settings.
    void RetrievalRerunRequested();
    /// The status bar's weight pane asks for the default weight of new codings.
    void DefaultWeightEditRequested();

private:
    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    IRetrievalFunctionHost* m_host = nullptr;
    QPointer<CRetrievalFunctionDlg> m_dialog;
};
