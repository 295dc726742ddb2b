// The find commands, the analysis-table commands and the chart windows'
// requests to the frame.

#include "app/chartcommands.h"
#include "app/findcommands.h"
#include "app/listwindows.h"
#include "app/mainframe.h"
#include "document/analysistable.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "exchange/tableexports.h"
#include "foundation/messageservice.h"
#include "foundation/searchsettings.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "retrieval/logicalactivationdlg.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/searchdlg.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topicsearchsource.h"
#include "store/topictable.h"
#include "ui/treeimages.h"

#include <memory>

// Runs the project's searches, opens the analysis tables and answers the chart windows' requests.
// Find asks for the options and RunFind searches; text hits pass through the SearchHits table
// before a list window shows them, while memo hits go to their list straight from the search. The
// two StoreSearchHits functions fill that table and must run before its keys are read. Crosstabs
// and quote matrices share one condition dialog and part ways only after it. OnRefreshToolWindows
// serves windows already open, either in place, by an export or by running the tool's command
// again.
void StoreSearchHits(CKorDoc& doc, const QStringList& terms, const CRowArray& hits)
{
    TopicDatabase& db = doc.GetDatabase();
    if (TopicTable* table = db.GetTable(TopicId::SearchHits))
        table->ClearRows();
    for (const SearchHit& hit : hits) {
        RowBuffer row;
        // The first row that cannot be added ends the storing; the hits stored before it stay in
        // the table.
        if (!db.AddRow(TopicId::SearchHits, row, -1))
            break;
        // A term index outside the list gives an empty word, not an error.
        const QString word = terms.value(hit.term);
        const auto set = [&row](qint32 field, qint32 value) {
            FieldValue v;
            if (row.GetFieldValue(field, v))
                v.SetInt(value);
        };
        set(SearchHitField::Type, 0);
        set(SearchHitField::Document, hit.objectId);
        set(SearchHitField::Start, hit.start);
        set(SearchHitField::End, hit.end < 0 ? hit.start + qint32(word.size()) : hit.end);
        set(SearchHitField::Page, hit.page);
        set(SearchHitField::Paragraph, hit.paragraph);
        // Only the stored text is cut to the maximum length; the end position above was worked out
        // from the whole word.
        FieldValue text;
        if (row.GetFieldValue(SearchHitField::Text, text))
            text.SetText(QStringView(word).left(kMaxHitWordLength));
        row.Commit(RowBuffer::WithUserVariables);
    }
}

// Stores the hits, then notes in the document how many ids CollectIds gathered. That number, not
// the number of hits, is returned and ends up in the list's title.
qint32 StoreSearchHits(CKorDoc& doc, const CSearchSettings& search)
{
    StoreSearchHits(doc, search.Options().terms, search.Hits());
    QList<qint32> documents;
    search.CollectIds(documents);
    doc.SetSearchHitDocuments(qint32(documents.size()));
    return qint32(documents.size());
}

// True means the id belongs here, even when the user cancels the dialog or the command finds
// nothing to do.
bool CMainFrame::OnFindCommand(int id)
{
    switch (id) {
    case FindCommand::Find: Find(false); return true;
    case FindCommand::FindExtended: Find(true); return true;
    case FindCommand::Crosstabs: OpenAnalysisTable(0); return true;
    case FindCommand::QuoteMatrix: OpenAnalysisTable(1); return true;
    default: return false;
    }
}

bool CMainFrame::OnUpdateFindCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case FindCommand::Find:
    case FindCommand::FindExtended:
        ui.Enable(GetDocument() && GetDocument()->GetEngine());
        return true;
    case FindCommand::Crosstabs:
    case FindCommand::QuoteMatrix:
        // The document and engine tests come first, so the count is asked of an existing document
        // only. One activated document is enough.
        ui.Enable(GetDocument() && GetDocument()->GetEngine()
                  && GetDocument()->GetActivatedCount(TopicId::Documents) > 0);
        return true;
    default: return false;
    }
}

void CMainFrame::Find(bool extended)
{
    CKorDoc* document = GetDocument();
    if (!document || !document->GetEngine())
        return;
    std::unique_ptr<CSearchDlgBase> dialog;
    if (extended)
        dialog = std::make_unique<CSearchExtDlg>(this);
    else
        dialog = std::make_unique<CSearchDlg>(this);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The options are copied out because the dialog is destroyed before the search starts.
    const CSearchOptions options = dialog->Options();
    dialog.reset();
    PumpUiMessages();
    // Edits still pending in the browser are committed before the search, which reads from the
    // project's database.
    CommitBrowserEdits();
    PumpUiMessages();
    RunFind(options, extended);
}

void CMainFrame::RunFind(const CSearchOptions& options, bool extended)
{
    // Find has let messages run since its own check, so the document and engine are checked again
    // here.
    CKorDoc* document = GetDocument();
    if (!document || !document->GetEngine())
        return;

    CSegmentArray rows;
    // A memo search ignores the restriction to retrieved segments, and so does a frame that has no
    // segments pane.
    const bool inSegments = options.onlyRetrieved && !options.searchMemos && m_segments;
    if (inSegments) {
        WaitCursor wait;
        m_segments->GetRetrievedSegments(rows);
        document->SortRetrievedSegments(&document->GetRetrievalSettings(), rows, 0);
    }
    // The search is given the address of this source, so the source is declared first and outlives
    // it.
    TopicSearchSource source(document->GetDatabase());
    CSearchSettings search(options, &source, extended);
    // An empty pane leaves nothing to search, not the whole project.
    if (!search.SearchProject(inSegments ? &rows : nullptr))
        return;
    if (options.searchMemos) {
        QList<qint32> memos;
        search.CollectIds(memos);
        m_listWindows->ShowObjectList(CListWindows::Memos, TopicId::Memos, 0, 0, memos,
                                      LoadString(ListText::FoundMemos));
        return;
    }
    BeginWait();
    const qint32 documents = StoreSearchHits(*document, search);
    TopicDatabase& db = document->GetDatabase();
    // The category column belongs to the dictionary's hits.
    db.SetFieldState(TopicId::SearchHits, SearchHitField::Category, FieldState::BuiltIn | FieldState::Hidden);
    // The list window is given keys read back from the table, so this has to follow the storing of
    // the hits.
    QList<qint32> keys;
    db.GetAllKeys(TopicId::SearchHits, keys);
    EndWait();
    m_listWindows->ShowObjectList(CListWindows::SearchHits, TopicId::SearchHits, 0, 0, keys,
                                  LoadString(ListText::FoundHits).arg(documents));
}

void CMainFrame::OpenAnalysisTable(qint32 mode)
{
    // Only the crosstab's old window is closed, and before the checks below: it goes even when no
    // code is activated and no dialog follows.
    if (mode == 0)
        m_charts->CloseWindow(int(ChartVariant::Crosstab));
    CKorDoc* document = GetDocument();
    if (!document || !document->GetEngine())
        return;
    const QList<qint32> codes = retrieval::RetrievalEngine::CollectActivatedCodes(document->GetDatabase());
    if (!codes.isEmpty())
        OpenAnalysisTableDialog(codes, mode == 1);
}

void CMainFrame::OpenAnalysisTableDialog(const QList<qint32>& codes, bool quoteMatrix)
{
    CKorDoc* document = GetDocument();
    if (!document || !document->GetEngine())
        return;
    QList<qint32> fields;
    document->GetDatabase().GetFieldIds(TopicId::Documents, fields, false);
    CLogicalActivationDlg dialog(this, static_cast<IListWindowOwner*>(this), fields, TreeImages::NodeImages());
    // The dialog counts its modes from 1, OpenAnalysisTable from 0: its mode 1 arrives here as
    // quoteMatrix true and becomes 2, its mode 0 becomes 1.
    dialog.m_mode = quoteMatrix ? 2 : 1;
    dialog.m_topic = TopicId::Documents;
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<ActivationCondition> conditions = dialog.Rows();
    // The question comes up only when at least one document is activated; otherwise the answer is
    // no without asking.
    const bool onlyActivated = document->GetActivatedCount(TopicId::Documents) > 0
                               && AskYesNo(LoadString(FindText::OnlyActivatedDocuments));
    PumpUiMessages();
    if (!quoteMatrix) {
        m_charts->OpenCrosstab(conditions, codes, onlyActivated);
        return;
    }
    QString written;
    // The inner block ends the wait cursor before the written result is opened.
    bool ok = false;
    {
        const WaitCursor wait;
        ok = AnalysisTable::ExportQuoteMatrix(*document, conditions, codes, onlyActivated, &written);
    }
    if (ok && !written.isEmpty())
        TableExports::OpenResult(written);
}

qint32 CMainFrame::OnRefreshToolWindows(qint32 kind, qint32 action)
{
    CKorDoc* document = GetDocument();
    // The range check on the kind also guards the index into the command table further down.
    if (!document || !document->GetEngine() || kind < 0 || kind > ToolWindowKind::Typology)
        return 0;
    // The second outputs (action 2) of the code matrix and the crosstab
    // are exports; the near switch (action 0) recounts the code relations
    // in place; any other action rebuilds the tool through its own command,
    // when that command can run.
    if (action == 0 && kind == ToolWindowKind::CodeRelations) {
        m_charts->RecomputeCodeRelations();
        if (CChartBrowserDlg* window = m_charts->Window(kind)) {
            if (window->isMinimized())
                window->showNormal();
            window->raise();
        }
        return 0;
    }
    // Action 2 on the crosstab exports, while action 2 on the typology falls through to its
    // command. Action 0 on a tool other than the code relations does nothing.
    const bool export_ = action == 2 && (kind == ToolWindowKind::CodeMatrix || kind == ToolWindowKind::Crosstab);
    if (export_)
        m_charts->ExportSecondOutput(kind);
    if (action != 0 && !export_) {
        const int command = ToolWindowKind::Commands[kind];
        if (m_commands.QueryState(command).enabled)
            m_commands.Execute(command);
    }
    return 0;
}
