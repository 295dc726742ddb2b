// The find commands and the analysis-table commands.

#include "app/findcommands.h"
#include "app/findcontroller.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "document/activation.h"
#include "document/analysistable.h"
#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "exchange/tableexports.h"
#include "foundation/messageservice.h"
#include "foundation/searchsettings.h"
#include "foundation/searchsource.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "retrieval/logicalactivationdlg.h"
#include "retrieval/searchdlg.h"
#include "retrieval/segmentsctrl.h"
#include "store/storeids.h"
#include "ui/treeimages.h"

#include <memory>

// Each hit refers to its word by an index into the terms. An index outside the list gives an empty
// word, so the row is kept with empty text.
void StoreSearchHits(CKorDoc& doc, const QStringList& terms, const CRowArray& hits)
{
    QList<SearchHitRow> rows;
    for (const SearchHit& hit : hits) {
        const QString word = terms.value(hit.term);
        SearchHitRow row;
        row.document = hit.objectId;
        row.start = hit.start;
        // The end is computed from the uncut word: start 120 and a word of 80 units give 200,
        // although the stored text stops at 63 units.
        row.end = hit.end < 0 ? hit.start + qint32(word.size()) : hit.end;
        row.page = hit.page;
        row.paragraph = hit.paragraph;
        row.text = CutToUnits(word, kMaxHitWordLength);
        rows.append(std::move(row));
    }
    // The rows go over in one call even when there are none, so a search without hits also clears
    // the earlier ones.
    doc.ReplaceSearchHits(rows, false);
}

// The result counts documents, not rows: ten hits spread over three documents give 3.
qint32 StoreSearchHits(CKorDoc& doc, const CSearchSettings& search)
{
    StoreSearchHits(doc, search.Options().terms, search.Hits());
    QList<qint32> documents;
    search.CollectIds(documents);
    doc.GetLexicalState().searchHitDocuments = qint32(documents.size());
    return qint32(documents.size());
}

FindController::FindController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                               RequestOwner& requests)
    : m_document(document), m_services(services), m_views(views), m_requests(requests)
{
}

// True means that the id belongs here, not that the command succeeded; a cancelled dialog also
// returns true.
bool FindController::OnCommand(int id)
{
    switch (id) {
    case FindCommand::Find: Find(false); return true;
    case FindCommand::FindExtended: Find(true); return true;
    case FindCommand::Crosstabs: OpenAnalysisTable(0); return true;
    case FindCommand::QuoteMatrix: OpenAnalysisTable(1); return true;
    default: return false;
    }
}

bool FindController::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case FindCommand::Find:
    case FindCommand::FindExtended:
        ui.Enable(IsProjectOpen(m_document));
        return true;
    case FindCommand::Crosstabs:
    case FindCommand::QuoteMatrix:
        // The analysis tables need at least one activated document to be enabled. Activated codes
        // are checked only when the command runs.
        ui.Enable(IsProjectOpen(m_document) && m_document->GetActivation().Count(ObjectKind::Documents) > 0);
        return true;
    default: return false;
    }
}

void FindController::Find(bool extended)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    std::unique_ptr<CSearchDlgBase> dialog;
    if (extended)
        dialog = std::make_unique<CSearchExtDlg>(m_services.Window());
    else
        dialog = std::make_unique<CSearchDlg>(m_services.Window());
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The options are copied out first, because the reset on the next line destroys the dialog
    // that holds them.
    const CSearchOptions options = dialog->Options();
    dialog.reset();
    PumpUiMessages();
    // Pending browser edits are committed before RunFind builds its search source from the
    // document.
    m_services.CommitBrowserEdits();
    PumpUiMessages();
    RunFind(options, extended);
}

// Looks the document up again instead of taking it from Find, since the messages pumped there may
// have closed the project.
void FindController::RunFind(const CSearchOptions& options, bool extended)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;

    CSegmentArray rows;
    // Memo searches ignore the restriction to retrieved segments, and without a segments pane the
    // search covers the whole project.
    const bool inSegments = options.onlyRetrieved && !options.searchMemos && m_views.segments;
    if (inSegments) {
        WaitCursor wait;
        m_views.segments->GetRetrievedSegments(rows);
        document->GetRetrieval().SortRetrievedSegments(&document->GetRetrievalSettings(), rows, 0);
    }
    // The search gets only a raw pointer. The source is declared before it and so outlives it,
    // which this order must keep.
    const std::unique_ptr<SearchSource> source = document->GetQueries().TextSearchSource();
    CSearchSettings search(options, source.get(), extended);
    // An empty pane leaves nothing to search, not the whole project.
    if (!search.SearchProject(inSegments ? &rows : nullptr))
        return;
    // Found memos go straight to the signal; the search-hit table keeps its earlier rows.
    if (options.searchMemos) {
        QList<qint32> memos;
        search.CollectIds(memos);
        emit FoundMemosReady(memos, LoadString(ListText::FoundMemos));
        return;
    }
    BeginWait();
    // The hits must be stored before the keys are read, as the keys come from the table just
    // filled. The number placed in the title is that of documents.
    const qint32 documents = StoreSearchHits(*document, search);
    const QList<qint32> keys = document->GetQueries().Keys(ObjectKind::SearchHits);
    EndWait();
    emit SearchHitsReady(keys, LoadString(ListText::FoundHits).arg(documents));
}

void FindController::OpenAnalysisTable(qint32 mode)
{
    // The signal comes before the checks, so an open crosstab is told to close even if no code is
    // activated and no new one follows.
    if (mode == 0)
        emit CrosstabClosing();
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const QList<qint32> codes = document->GetQueries().ActivatedRows(ObjectKind::Codes, CodeField::State);
    if (!codes.isEmpty())
        OpenAnalysisTableDialog(codes, mode == 1);
}

void FindController::OpenAnalysisTableDialog(const QList<qint32>& codes, bool quoteMatrix)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    const QList<qint32> fields = document->GetQueries().FieldIds(ObjectKind::Documents, false);
    CLogicalActivationDlg dialog(m_services.Window(), &m_requests, fields, TreeImages::NodeImages());
    // The dialog counts its modes from 1: crosstab is 1 and quote matrix 2, against 0 and 1 in
    // OpenAnalysisTable.
    dialog.m_mode = quoteMatrix ? 2 : 1;
    dialog.m_topic = ObjectKind::Documents;
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<ActivationCondition> conditions = dialog.Rows();
    // The question is asked only if some document is activated; otherwise the answer is false
    // without a prompt.
    const bool onlyActivated = document->GetActivation().Count(ObjectKind::Documents) > 0
                               && AskYesNo(LoadString(FindText::OnlyActivatedDocuments));
    PumpUiMessages();
    // The crosstab ends here with a signal that carries all its input; only the quote matrix is
    // written to a file below.
    if (!quoteMatrix) {
        emit CrosstabRequested(conditions, codes, onlyActivated);
        return;
    }
    QString written;
    bool ok = false;
    {
        // The inner block ends the wait cursor before the written file is opened.
        const WaitCursor wait;
        ok = AnalysisTable::ExportQuoteMatrix(*document, conditions, codes, onlyActivated, &written);
    }
    if (ok && !written.isEmpty())
        TableExports::OpenResult(written);
}
