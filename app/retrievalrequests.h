#pragma once

#include "retrieval/retrievalfunctiondlg.h"
#include "ui/richviewowner.h"

#include <QObject>

class CKorDoc;
class CQuickCodeList;
class RequestOwner;

/// @short The frame's side of the retrieved-segments pane and the
/// retrieval-function dialog: the pane's requests go to the frame's router;
/// counting runs, the rerun after new settings and the quick codes.
///
/// Holds the router, the document and the quick codes, which outlive it.
class CRetrievalRequests : public QObject, public RichViewOwner, public IRetrievalFunctionHost {
    Q_OBJECT
public:
    CRetrievalRequests(RequestOwner& requests, CKorDoc* document, CQuickCodeList& quickCodes)
        : m_requests(requests), m_document(document), m_quickCodes(quickCodes)
    {
    }

    void Request(NotifyHead& record) override;

    qint32 CountRetrieval(const OptionsRecord& settings) override;
    void RetrievalSettingsApplied() override;
    QString CodeName(qint32 code) override;
    QList<qint32> ActivatedCodes() override;
    QList<QPair<qint32, QString>> QuickCodes() override;

    /// Reruns the retrieval with the document's settings and shows its
    /// counts and settings in the status bar.
    void RerunRetrieval();

signals:
    /// A rerun ended: the activated codes, the segments found and the
    /// settings' description, for the status bar.
    void RetrievalRerun(qint32 codes, qint32 segments, const QString& settings);

private:
    RequestOwner& m_requests;
    CKorDoc* m_document;
    CQuickCodeList& m_quickCodes;
};
