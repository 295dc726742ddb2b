#pragma once

#include "foundation/commandtarget.h"

#include <QList>
#include <QtGlobal>

class CMainFrame;
struct CSearchOptions;

/// @short The find commands and the analysis tables: the search dialogs,
/// the search and its hits or memos in their list, the crosstab and the
/// quote matrix, and the chart windows' requests to rebuild a tool.
class FindController : public ICommandTarget {
public:
    explicit FindController(CMainFrame& frame);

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
    /// A chart window's request (tool kind 0-5, action): action 2 exports
    /// the code matrix's or crosstab's table, 0 recounts the code
    /// relations, any other rebuilds the tool through its command. Always 0.
    qint32 OnRefreshToolWindows(qint32 kind, qint32 action);

private:
    CMainFrame& m_frame;
};
