#pragma once

#include "foundation/commandtarget.h"

#include "document/activationcondition.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

class CKorDoc;
class FrameServices;
struct FrameViews;
class RequestOwner;
struct CSearchOptions;

/// @short The find commands and the analysis tables: the search dialogs,
/// the search and its hits or memos in their list, the crosstab and the
/// quote matrix.
class FindController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); `requests`
    /// answers the conditions dialog. Neither is owned.
    FindController(CKorDoc* document, FrameServices& services, const FrameViews& views, RequestOwner& requests);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The search dialog (or the extended one), then the search and its
    /// hits or memos in their list.
    void Find(bool extended);
    /// The search of a find command after its dialog: the hits in the
    /// search-hit list, or the memos found in the memo list.
    void RunFind(const CSearchOptions& options, bool extended);
    /// The analysis table with the activated codes: 0 crosstab, 1 quote matrix.
    void OpenAnalysisTable(qint32 mode);
    /// The conditions of the crosstab (the documents of each column) or the
    /// quote matrix, then the crosstab window or the quote-matrix file.
    void OpenAnalysisTableDialog(const QList<qint32>& codes, bool quoteMatrix);

signals:
    /// The memos a search found, for the memo list.
    void FoundMemosReady(const QList<qint32>& memos, const QString& title);
    /// The search hits stored, for the search-hit list.
    void SearchHitsReady(const QList<qint32>& hits, const QString& title);
    /// A new crosstab replaces the open one: the old window goes first.
    void CrosstabClosing();
    /// The crosstab of the codes by the documents of each condition.
    void CrosstabRequested(const QList<ActivationCondition>& conditions, const QList<qint32>& codes,
                           bool onlyActivated);

private:
    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    RequestOwner& m_requests;
};
