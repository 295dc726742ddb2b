#pragma once

#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPoint>

class CKorDoc;
class FrameServices;
class RequestOwner;
struct ConditionScope;
struct FrameViews;

/// @short The frame's small dialogs: the list and the archive of the
/// project's external files, the activation and inter-coder conditions, and
/// the display options of the browser's stripes.
class DialogController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); `requests`
    /// answers the condition dialog's requests for values.
    DialogController(CKorDoc* document, FrameServices& services, const FrameViews& views, RequestOwner& requests);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Collects the project's external files and lists them in their dialog.
    void OnShowExternals();
    /// Writes the found external files into "<project file>.zip" and reports
    /// what was archived and what could not be, or that there was nothing.
    void OnArchiveExternals();
    /// Opens the display options of the browser's stripes at the point
    /// (screen coordinates); the popup applies them itself.
    void ShowDisplayOptions(QPoint point);

signals:
    /// The inter-coder check asks for the coders' presence chart.
    void CoderPresenceRequested(qint32 first, qint32 second, bool onlyActivated);
    /// The comparison and agreement lists go before a new comparison.
    void CoderListsClosing();
    /// A new comparison's rows, for the comparison and agreement lists.
    void CoderListsReady(const QList<qint32>& comparison, const QList<qint32>& agreement);

private:
    ConditionScope Scope() const;

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    RequestOwner& m_requests;
};
