// The chart windows of the frame: what each view's command computes before
// the window shows it, and the windows' requests.

#include "app/chartcommands.h"
#include "foundation/sharedtexts.h"

#include "app/commandtable.h"
#include "app/findcommands.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "app/refusedwrite.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/analysistable.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "document/requestowner.h"
#include "document/retrievalservice.h"
#include "document/projectqueries.h"
#include "exchange/projectworkbooks.h"
#include "exchange/tableexports.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/tabledata.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "panes/listids.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/conditionrows.h"
#include "retrieval/logicalactivationdlg.h"
#include "retrieval/segmentrows.h"
#include "retrieval/typologyrows.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/treeimages.h"
#include "ui/typologytabledlg.h"
#include "visual/chartoptiondlgs.h"
#include "visual/docpicdlg.h"
#include "platform/pdf/pdfmemorydocument.h"

#include <QApplication>

#include <algorithm>

namespace {

namespace Text {
constexpr int OnlyActivatedBoth = SharedText::OnlyActivatedDocumentsAndCodes;
constexpr int OnlyActivatedDocuments = SharedText::OnlyActivatedDocuments;
constexpr int OnlyActivatedCodes = SharedText::OnlyActivatedCodes;
// Words of the typology's column labels: a marked variable called Age reads "Age, 102238 (102239)"
// with the two texts put in, an unmarked one "Age, 102240 (%)".
constexpr int TypologyMean = 102238;
constexpr int TypologyDeviation = 102239;
constexpr int TypologyShare = 102240;
constexpr int NoParagraphs = 207002;
constexpr int MatrixCounting = 219201;   ///< "%1" documents counted, "%2" all
constexpr int MatrixTable = 219202;      ///< "%1" codes' rows made, "%2" all
}  // namespace Text

/// From how many codings on counting the code matrix takes a second: the
/// large projects' 300,000 take several.
qint32 g_waitedMatrixCodings = 50'000;

// A code's place among its siblings: field 1 of every topic's rows.
constexpr qint32 kCodeIndexField = 1;

// The setting of the codes ticked for the code relations.
const QString kCodeRelationsSetting = QStringLiteral("COCodesX");

// The brackets make a code's entry findable by a plain substring search: code 1 is looked up as
// "[1]", which does not occur in "[12][21]", while a bare "1" would.
QString CodeToken(qint32 code)
{
    return QStringLiteral("[%1]").arg(code);
}

/// The questions whether only activated documents and codes count: one
/// question for what is activated; none when nothing is.
void AskScope(CKorDoc& document, bool& onlyDocuments, bool& onlyCodes)
{
    const bool documentsActivated = document.GetActivation().Count(ObjectKind::Documents) > 0;
    const bool codesActivated = document.GetActivation().Count(ObjectKind::Codes) > 0;
    // Both answers are cleared first, so a caller gets no restriction when nothing is activated
    // and no question is put.
    onlyDocuments = onlyCodes = false;
    // One answer settles both flags here: Yes restricts documents and codes together, No restricts
    // neither.
    if (documentsActivated && codesActivated)
        onlyDocuments = onlyCodes = AskYesNo(LoadString(Text::OnlyActivatedBoth));
    else if (documentsActivated)
        onlyDocuments = AskYesNo(LoadString(Text::OnlyActivatedDocuments));
    else if (codesActivated)
        onlyCodes = AskYesNo(LoadString(Text::OnlyActivatedCodes));
}

/// The code matrix of the window's documents (columns) by its code rows:
/// codings in B, presence in C. With many codings a wait window counts the
/// documents: they are counted a run at a time.
void CountCodeMatrix(CKorDoc& document, CChartBrowserDlg& window)
{
    // The order of this list is the order of the table rows, so it must follow m_rows exactly.
    QList<qint32> codes;
    codes.reserve(window.m_rows.size());
    for (const MatrixRow& row : std::as_const(window.m_rows))
        codes.append(row.id);
    const QList<qint32>& columns = window.m_columnIds;
    // The codings read: the project's share of the documents counted.
    const TopicDatabase& db = document.GetDatabase();
    // The count is kept at 1 or more, so that a project without documents still compares against
    // the plain threshold instead of against zero.
    const qint64 all = std::max<qint64>(1, db.GetRowCount(ObjectKind::Documents));
    // The expected share, codings × columns / documents, is compared with the threshold by
    // cross-multiplying in 64 bits. With 300,000 codings and 1,000 documents, 100 columns give
    // 30,000,000 against 50,000,000 and take the short way; 200 columns give 60,000,000 and take
    // the long one.
    if (qint64(db.GetRowCount(ObjectKind::Codings)) * columns.size() < qint64(g_waitedMatrixCodings) * all) {
        QList<quint8> presence;
        // The short way counts everything in one call. The counts go straight into the window's
        // table, while presence arrives in a list of its own and is copied over afterwards.
        document.CountCodingsByDocumentAndCode(columns, codes, window.m_tableB, presence);
        window.m_tableC.resize(presence.size());
        std::copy(presence.cbegin(), presence.cend(), window.m_tableC.begin());
        return;
    }
    const qsizetype total = columns.size();
    const WaitWindowScope waiting(LoadString(Text::MatrixTable).arg(0).arg(codes.size()));
    ExportProgress rows(Text::MatrixTable, int(codes.size()));
    // The tables are tens of millions of cells: made a code's row at a
    // time, the window painted between.
    window.m_tableB.resize(0);
    window.m_tableC.resize(0);
    // Room for the full size is reserved before the rows are added, so the row-by-row growth below
    // does not move the tables again and again.
    window.m_tableB.reserve(total * codes.size());
    window.m_tableC.reserve(total * codes.size());
    for (qsizetype k = 0; k < codes.size(); ++k) {
        // Each pass appends one code's row of zeros, one cell per document. After the loop every
        // cell index document + row × total exists, which the indexed writes further down rely on.
        window.m_tableB.insert(window.m_tableB.size(), total, 0);
        window.m_tableC.insert(window.m_tableC.size(), total, 0);
        rows.Step(int(k + 1));
    }
    SetWaitText(LoadString(Text::MatrixCounting).arg(0).arg(total));
    ExportProgress progress(Text::MatrixCounting, int(total));
    // Runs of a two-hundredth of the documents: a step a few milliseconds long.
    const qsizetype run = std::max<qsizetype>(1, total / 200);
    QList<qint32> counts;
    QList<quint8> presence;
    // The last run may be shorter than the others: 1,051 documents are counted in runs of 5 with a
    // final run of 1. Below 200 documents the division gives 0, and without the lower bound of 1
    // this loop would not advance.
    for (qsizetype first = 0; first < total; first += run) {
        const qsizetype size = std::min(run, total - first);
        document.CountCodingsByDocumentAndCode(columns.mid(first, size), codes, counts, presence);
        for (qsizetype k = 0; k < codes.size(); ++k)
            for (qsizetype i = 0; i < size; ++i) {
                // The block just counted is `size` cells wide, the window's table `total` cells
                // wide, so the row offsets differ. With 1,000 documents, first 15, size 5, i 2 and
                // k 3, cell 17 of the block goes to cell 3,017 of the table.
                window.m_tableB[first + i + k * total] = counts.at(i + k * size);
                window.m_tableC[first + i + k * total] = presence.at(i + k * size);
            }
        progress.Step(int(first + size));
    }
}

}  // namespace

// Makes a filtered list of tree rows drawable again. Removing rows can leave a row deeper than its
// predecessor allows, or flags that speak of rows no longer there. Call it after the last filter
// and before the rows are shown.
void RepairTreeRows(QList<MatrixRow>& rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        MatrixRow& row = rows[i];
        // The ceiling uses the level already repaired in the row before, so the passes must run
        // from the top down. Levels 0, 1, 2 without the middle row are 0, 2 and become 0, 1;
        // without the first row they are 1, 2 and become 0, 1.
        const int ceiling = i == 0 ? 0 : rows[i - 1].level + 1;
        row.level = std::clamp(row.level, 0, ceiling);
        if (row.level == 0)
            row.hasParent = false;
        // A row keeps at most one ancestor line per level above it; the surplus of a row that
        // moved up is cut off.
        if (row.ancestorLines.size() > row.level)
            row.ancestorLines.resize(row.level);
    }
    // This needs a second pass, because a row has children exactly when the next row's final level
    // is deeper, and that level is not settled while the first pass is at the row. The last row
    // gets false.
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].hasChildren = i + 1 < rows.size() && rows[i + 1].level > rows[i].level;
}

CChartCommands::CChartCommands(CKorDoc* document, FrameServices& services, const FrameViews& views,
                               RequestOwner& requests, CCommandManager& commands)
    : m_document(document), m_services(services), m_views(views), m_requests(requests), m_commands(commands)
{
}

CChartCommands::~CChartCommands()
{
    // The windows ask this object while they go.
    for (QPointer<CChartBrowserDlg>& window : m_windows)
        delete window.data();
    // Each pointer leaves the list before its window is deleted. The portraits were given the
    // address of this list, so the loop must not depend on what a window does to it while closing.
    while (!m_portraits.isEmpty())
        delete m_portraits.takeLast();
}

// Closes the same windows as the destructor but leaves the object usable: the QPointer slots turn
// null by themselves, and deleting a null one does nothing, so a repeated call is harmless.
void CChartCommands::CloseWindows()
{
    for (QPointer<CChartBrowserDlg>& window : m_windows)
        delete window.data();
    while (!m_portraits.isEmpty())
        delete m_portraits.takeLast();
}

// The commands fetch the document here each time instead of using m_document directly, and take
// null as the sign to do nothing.
CKorDoc* CChartCommands::Document() const
{
    return DocumentIfOpen(m_document);
}

// The variant number is the index of the slot. Null means either a number out of range or a window
// that is not open, since the QPointer clears itself when its window is destroyed.
CChartBrowserDlg* CChartCommands::Window(int variant) const
{
    return variant >= 0 && variant < int(m_windows.size()) ? m_windows[size_t(variant)].data() : nullptr;
}

// True means that the id belongs to this object, not that a window was opened: a command the user
// cancelled or that found no document still counts as handled.
bool CChartCommands::OnCommand(int id)
{
    switch (id) {
    case ChartFrameCommand::CodeMatrix: OpenCodeMatrix(); return true;
    case ChartFrameCommand::CodeRelations: OpenCodeRelations(); return true;
    case ChartFrameCommand::Sequence: OpenSequence(); return true;
    case ChartFrameCommand::Comparison: OpenComparison(); return true;
    case ChartFrameCommand::Typology: OpenTypology(); return true;
    case ChartFrameCommand::ExportToolTable: ExportToolTable(); return true;
    case ChartFrameCommand::DocumentPortrait: OnDocpic(); return true;
    default: return false;
    }
}

bool CChartCommands::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case ChartFrameCommand::CodeMatrix:
    case ChartFrameCommand::CodeRelations:
    case ChartFrameCommand::Comparison:
    case ChartFrameCommand::Typology:
        ui.Enable(Document() != nullptr);
        return true;
    // The sequence needs a selected document that has paragraphs or table rows, so the state
    // follows the selection in the document tree.
    case ChartFrameCommand::Sequence:
        ui.Enable(Document() && SequenceDocument() != 0);
        return true;
    // The export writes what the typology window holds, hence the command is available just while
    // that window is open.
    case ChartFrameCommand::ExportToolTable:
        ui.Enable(Document() && Window(int(ChartVariant::Typology)));
        return true;
    case ChartFrameCommand::DocumentPortrait:
        ui.Enable(Document() && PortraitDocument() != 0);
        return true;
    default:
        return false;
    }
}

// Numbers out of range are ignored and an empty slot is a null delete, so the caller need not ask
// first whether the window is open.
void CChartCommands::CloseWindow(int variant)
{
    if (variant >= 0 && variant < int(m_windows.size()))
        delete m_windows[size_t(variant)].data();
}

// Answers a tool window's button by kind and action. The result is 0 on every path and so tells
// nothing about success.
qint32 CChartCommands::OnRefreshToolWindows(qint32 kind, qint32 action)
{
    // The range check also protects the lookup in ToolWindowKind::Commands below, which uses kind
    // as its index.
    if (!IsProjectOpen(m_document) || kind < 0 || kind > ToolWindowKind::Typology)
        return 0;
    // The second outputs (action 2) of the code matrix and the crosstab
    // are exports; the near switch (action 0) recounts the code relations
    // in place; any other action rebuilds the tool through its own command,
    // when that command can run.
    if (action == 0 && kind == ToolWindowKind::CodeRelations) {
        // The window is kept and just its numbers are renewed, so its rows, columns and document
        // scope survive; rebuilding through the command would put the questions again.
        RecomputeCodeRelations();
        if (CChartBrowserDlg* window = Window(kind)) {
            if (window->isMinimized())
                window->showNormal();
            window->raise();
        }
        return 0;
    }
    // Action 2 is an export for these two kinds alone. For any other kind it falls through to the
    // rebuild below, like action 1.
    const bool export_ = action == 2 && (kind == ToolWindowKind::CodeMatrix || kind == ToolWindowKind::Crosstab);
    if (export_)
        ExportSecondOutput(kind);
    // Action 0 for a kind other than the code relations reaches this point and does nothing.
    if (action != 0 && !export_) {
        const int command = ToolWindowKind::Commands[kind];
        // The state is asked first because the command may be unavailable by now, for instance the
        // sequence when no suitable document is selected any more.
        if (m_commands.QueryState(command).enabled)
            m_commands.Execute(command);
    }
    return 0;
}

// Keeps one window per variant: the old one is destroyed before the new one takes its slot, so a
// pointer to the old one must not be used after this call. The new window comes back empty and
// hidden; the caller fills it and then calls Show.
CChartBrowserDlg* CChartCommands::NewWindow(ChartVariant variant)
{
    const size_t slot = size_t(variant);
    delete m_windows[slot].data();
    auto* window = new CChartBrowserDlg(m_services.Window(), this, int(variant));
    m_windows[slot] = window;
    return window;
}

void CChartCommands::Show(CChartBrowserDlg* window)
{
    // Showing a minimized window leaves it minimized, so that state is undone separately before
    // the window is raised and activated.
    window->show();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// Takes the rows in the order the code tree gives them. Without a code tree the list is empty, and
// the windows then open without code rows.
QList<MatrixRow> CChartCommands::CodeRows() const
{
    QList<MatrixRow> rows;
    if (CObjTreeCtrl* tree = m_views.codeTree) {
        const QList<TreeRow> treeRows = tree->GetCodeRows();
        rows.reserve(treeRows.size());
        for (const TreeRow& row : treeRows)
            rows.append(ToMatrixRow(row));
    }
    return rows;
}

// Gives the id of the document selected in the tree, or 0 when there is no project, no tree, no
// selection or another kind of node. `type` is written on success alone, so callers must set it
// beforehand.
qint32 CChartCommands::SelectedDocument(qint32& type) const
{
    CKorDoc* document = Document();
    TreePaneWindow* tree = m_views.documentTree;
    qint32 kind = 0;
    qint32 id = 0;
    if (!document || !tree || !tree->GetSelectedObject(kind, id) || kind != ObjectKind::Documents || id <= 0)
        return 0;
    type = document->GetQueries().GetDocumentType(id);
    return id;
}

// When nothing suitable is selected, id itself is 0, so the answer is 0 whatever the preset type
// compares to.
qint32 CChartCommands::SequenceDocument() const
{
    qint32 type = 0;
    const qint32 id = SelectedDocument(type);
    return type == DocumentKind::RichText || type == DocumentKind::Table ? id : 0;
}

// Counts what the sequence and comparison views use as columns: a table's rows, or the paragraphs
// of a rich text. Unreadable content, an empty text and other document kinds give 0, which the
// callers treat as nothing to show.
qint32 CChartCommands::CountParagraphs(CKorDoc& document, qint32 id)
{
    qint32 kind = 0;
    QByteArray content;
    if (!document.GetQueries().DocumentContent(id, kind, content))
        return 0;
    if (kind == DocumentKind::Table) {
        CTableData table;
        return table.LoadFromBytes(content) ? table.GetRowCount() : 0;
    }
    if (kind != DocumentKind::RichText || content.isEmpty())
        return 0;
    // The text is loaded into an edit control that is not shown, so that paragraphs are found by
    // the control's own division of the text and not by searching the RTF source.
    CRichEditCtrlEx edit;
    edit.StreamInRtf(&content, false);
    // The bounds hold two entries for each paragraph: 14 entries mean 7 paragraphs.
    return qint32(GetParagraphBounds(edit).size() / 2);
}

// ---------------------------------------------------------------- code matrix

void CChartCommands::SetWaitedMatrixCodings(qint32 codings)
{
    // The threshold is shared by every instance of this class. With 0 or less the comparison in
    // CountCodeMatrix cannot succeed, so each matrix is counted with the wait window.
    g_waitedMatrixCodings = codings;
}

// Collects documents and code rows from the trees, narrows them if the user wants that, counts,
// and shows the window last, when its tables are complete.
void CChartCommands::OpenCodeMatrix()
{
    CKorDoc* document = Document();
    if (!document || !m_views.documentTree)
        return;
    // The count comes first so that the question appears just when documents are activated. One
    // Yes narrows the documents and, if codes are activated too, the rows.
    const bool restrict = document->GetActivation().Count(ObjectKind::Documents) > 0
                          && AskYesNo(LoadString(Text::OnlyActivatedBoth));
    // Set after the question, so the dialog does not appear under a wait cursor.
    const WaitCursor wait;
    CChartBrowserDlg* window = NewWindow(ChartVariant::CodeMatrix);
    window->m_columnIds = m_views.documentTree->GetDocumentsInTreeOrder();
    window->m_rows = CodeRows();
    if (restrict) {
        window->m_columnIds.removeIf([document](qint32 id) { return !document->GetActivation().IsDocumentActivated(id); });
        // With no code activated the filter would remove every row, so the rows then stay complete
        // even though the documents are narrowed.
        if (document->GetActivation().Count(ObjectKind::Codes) > 0) {
            window->m_rows.removeIf([document](const MatrixRow& row) { return !document->GetActivation().IsCodeActivated(row.id); });
            RepairTreeRows(window->m_rows);
        }
    }
    // The columns and rows must be final here: the tables are laid out by their numbers, and
    // removing one later would shift every cell behind it.
    CountCodeMatrix(*document, *window);
    Show(window);
}

// ---------------------------------------------------------------- code relations

void CChartCommands::OpenCodeRelations()
{
    CKorDoc* document = Document();
    if (!document || !m_views.documentTree)
        return;
    // The old window goes before the questions, so cancelling the choice of codes leaves no code
    // relations window open.
    delete m_windows[size_t(ChartVariant::CodeRelations)].data();
    bool onlyDocuments = false;
    bool onlyCodes = false;
    AskScope(*document, onlyDocuments, onlyCodes);

    // The codes to relate: the ticked top-level codes, each with its subcodes.
    QString setting;
    // A choice never kept leaves every code unticked.
    static_cast<void>(document->ReadSetting(kCodeRelationsSetting, setting));
    CCOBrowserDlg choice(m_services.Window());
    const ProjectQueries& queries = document->GetQueries();
    // Parent 0 selects the top-level codes; their subcodes are not offered one by one but follow
    // their parent after the dialog.
    for (const qint32 code : queries.KeysByParent(ObjectKind::Codes, ObjectKind::Codes, 0)) {
        CodeCheckItem item;
        item.id = code;
        item.order = queries.IntValue(ObjectKind::Codes, code, kCodeIndexField);
        item.name = queries.Title(ObjectKind::Codes, code);
        item.checked = setting.contains(CodeToken(code));
        choice.m_items.append(item);
    }
    // Cancelling leaves the stored ticks as they were, since the setting is written further down.
    if (choice.exec() != QDialog::Accepted)
        return;
    QString ticked;
    QList<qint32> columns;
    for (const CodeCheckItem& item : std::as_const(choice.m_items)) {
        if (!item.checked)
            continue;
        // The tokens are strung together without a separator: ticks on codes 3 and 17 are stored
        // as "[3][17]", the form the lookup above searches.
        ticked += CodeToken(item.id);
        columns.append(item.id);
        // The ticked code is added before its subcodes, so each parent stands to the left of its
        // own branch.
        document->GetQueries().CollectSubcodes(item.id, columns);
    }
    // A setting that could not be stored does not stop the command; the chosen columns are used
    // all the same.
    LogChoiceNotKept(document->WriteSettingString(kCodeRelationsSetting, ticked), kCodeRelationsSetting);

    const WaitCursor wait;
    CChartBrowserDlg* window = NewWindow(ChartVariant::CodeRelations);
    window->m_columnIds = columns;
    window->m_rows = CodeRows();
    // The scope is kept in the window because a later recount through RecomputeCodeRelations reads
    // it from there and does not ask again.
    window->m_activatedOnly = onlyDocuments;
    // Without a profile the window keeps the near settings it was made with; with one, a missing
    // entry reads as 0, which is distance 0 and nearness off.
    if (!g_program.ProfilePath.isEmpty()) {
        const PrivateProfile profile(g_program.ProfilePath);
        window->m_nearDistance = profile.GetInt(window->Section(), QStringLiteral("NearDistance"), 0);
        window->m_near = profile.GetInt(window->Section(), QStringLiteral("Near"), 0) != 0;
    }
    // These are the documents of the view in tree order. ActivateCodePair activates exactly this
    // list when a cell is double-clicked, so it has to match the scope of the count.
    window->m_tableE = m_views.documentTree->GetDocumentsInTreeOrder();
    if (onlyDocuments)
        window->m_tableE.removeIf([document](qint32 id) { return !document->GetActivation().IsDocumentActivated(id); });
    // The restriction to activated codes applies to the rows; the columns stay as ticked in the
    // dialog.
    if (onlyCodes) {
        window->m_rows.removeIf([document](const MatrixRow& row) { return !document->GetActivation().IsCodeActivated(row.id); });
        RepairTreeRows(window->m_rows);
    }
    // The recount finds the window through its slot, so it must come after NewWindow and after the
    // fields above are set. It skips the redraw, as the window is still hidden.
    RecomputeCodeRelations();
    Show(window);
}

// Counts the matrix anew from what the window itself holds: its columns, rows, scope and near
// settings. It serves the first opening as well as the near switch of an open window.
void CChartCommands::RecomputeCodeRelations()
{
    CKorDoc* document = Document();
    CChartBrowserDlg* window = Window(int(ChartVariant::CodeRelations));
    if (!document || !window)
        return;
    QList<CodeRelationEntry> columns;
    columns.reserve(window->m_columnIds.size());
    for (const qint32 code : std::as_const(window->m_columnIds))
        columns.append({code, 0});
    QList<CodeRelationEntry> rows;
    rows.reserve(window->m_rows.size());
    for (const MatrixRow& row : std::as_const(window->m_rows))
        rows.append({row.id, 0});
    // The old results are dropped before the count, so nothing from other settings remains beside
    // the new numbers.
    window->m_tableB.clear();
    window->m_tableC.clear();
    window->m_relationCounts = {};
    window->m_relationDocuments = {};
    // The wait window is opened after the early return and closed below by hand; a return added
    // between the two would leave it standing.
    ShowWaitWindow(QStringLiteral("0 %"));
    CodeRelationOptions options;
    options.setFlag(CodeRelationOption::ActivatedOnly, window->m_activatedOnly);
    options.setFlag(CodeRelationOption::Proximity, window->m_near);
    document->GetRetrieval().ComputeCodeRelationsMatrix(*document, columns, rows, window->m_relationCounts,
                                                        window->m_relationDocuments, options, window->m_nearDistance);
    CloseWaitWindow();
    if (window->isVisible())
        window->Redraw();
}

// ---------------------------------------------------------------- sequence

void CChartCommands::OpenSequence()
{
    CKorDoc* document = Document();
    // An open sequence window is closed even when the command then finds no suitable document or
    // the user cancels.
    delete m_windows[size_t(ChartVariant::Sequence)].data();
    const qint32 id = document ? SequenceDocument() : 0;
    if (!id)
        return;
    CSeqBrowserOptDlg options(m_services.Window());
    options.m_codesActivated = document->GetActivation().Count(ObjectKind::Codes) > 0;
    if (options.exec() != QDialog::Accepted)
        return;
    // The wait cursor lives inside this lambda and is gone when the count returns, so the message
    // below appears with the normal cursor.
    const qint32 paragraphs = [&] {
        const WaitCursor wait;
        return CountParagraphs(*document, id);
    }();
    if (paragraphs <= 0) {
        ShowMessage(LoadString(Text::NoParagraphs));
        return;
    }
    const WaitCursor wait;
    CChartBrowserDlg* window = NewWindow(ChartVariant::Sequence);
    window->m_documentId = id;
    window->m_documentName = document->GetQueries().Title(ObjectKind::Documents, id);
    // Kept for GoToCoding, which must know whether a row also stands for the subcodes' codings.
    window->m_sequenceOption = options.m_option2;
    window->m_rows = CodeRows();
    if (options.m_option1)
        window->m_rows.removeIf([document](const MatrixRow& row) { return !document->GetActivation().IsCodeActivated(row.id); });
    // With the second option a top-level code shows its subcodes' codings.
    if (options.m_option2)
        window->m_rows.removeIf([](const MatrixRow& row) { return row.level > 0; });
    // Repaired once after both filters, since either of them may have taken out a row's parent or
    // its children.
    RepairTreeRows(window->m_rows);
    // Columns carry paragraph numbers from 1, the numbering in which GoToCoding compares a clicked
    // column with a coding's first and last paragraph.
    for (qint32 p = 1; p <= paragraphs; ++p)
        window->m_columnIds.append(p);
    QList<qint32> codes;
    for (const MatrixRow& row : std::as_const(window->m_rows))
        codes.append(row.id);
    QList<COLORREF> grid;
    // The codes are passed in row order and the option goes along, so the grid follows the rows
    // left after filtering.
    document->BuildParagraphCodeColors(id, paragraphs, codes, grid, options.m_option2);
    window->m_tableB.resize(grid.size());
    // The table holds signed numbers, so each colour is stored as a qint32 with the same 32 bits.
    std::transform(grid.cbegin(), grid.cend(), window->m_tableB.begin(), [](COLORREF c) { return qint32(c); });
    Show(window);
}

// ---------------------------------------------------------------- comparison

void CChartCommands::OpenComparison()
{
    CKorDoc* document = Document();
    if (!document || !m_views.documentTree)
        return;
    delete m_windows[size_t(ChartVariant::Comparison)].data();
    bool onlyDocuments = false;
    bool onlyCodes = false;
    AskScope(*document, onlyDocuments, onlyCodes);
    const WaitCursor wait;
    QList<qint32> documents = m_views.documentTree->GetDocumentsInTreeOrder();
    if (onlyDocuments)
        documents.removeIf([document](qint32 id) { return !document->GetActivation().IsDocumentActivated(id); });
    qint32 paragraphs = 0;
    // The longest document sets the number of columns: with 12, 40 and 7 paragraphs there are 40.
    // Documents without countable paragraphs add 0, and if there are no others the window opens
    // without columns.
    for (const qint32 id : std::as_const(documents))
        paragraphs = std::max(paragraphs, CountParagraphs(*document, id));
    CChartBrowserDlg* window = NewWindow(ChartVariant::Comparison);
    window->m_tableA = documents;
    for (qint32 p = 1; p <= paragraphs; ++p)
        window->m_columnIds.append(p);
    QList<COLORREF> colours;
    // The answer about activated codes is passed on here, because this view has no code rows that
    // could be filtered beforehand.
    document->BuildCodelineColors(paragraphs, documents, window->m_tableB, colours, onlyCodes);
    window->m_tableD = colours;
    Show(window);
}

// ---------------------------------------------------------------- typology

void CChartCommands::OpenTypology()
{
    delete m_windows[size_t(ChartVariant::Typology)].data();
    CKorDoc* document = Document();
    if (!document)
        return;
    const ProjectQueries& queries = document->GetQueries();
    QString setting;
    // A choice never kept leaves every variable unticked.
    static_cast<void>(document->ReadSetting(QString::fromLatin1(typology::kSettingKey), setting));
    bool option = false;
    CTypologyTableDlg variables(m_services.Window(), true, false, true);
    // Only the fields the lists show are offered.
    const QList<qint32> shown = queries.FieldIds(ObjectKind::Documents, false);
    variables.m_rows = typology::BuildRows(queries, setting, option);
    variables.m_extraOption = option;
    if (variables.exec() != QDialog::Accepted)
        return;
    // TakeTicked works on a copy: it reduces `entries` to the ticked rows and returns the text to
    // store. This happens before the second dialog, so the ticks are kept even when the conditions
    // are cancelled.
    QList<typology::TickRow> entries = variables.m_rows;
    LogChoiceNotKept(document->WriteSettingString(QString::fromLatin1(typology::kSettingKey),
                                                  typology::TakeTicked(entries, variables.m_extraOption)),
                     QString::fromLatin1(typology::kSettingKey));
    // TakeTicked keeps the ticked rows in list order.

    CLogicalActivationDlg conditions(m_services.Window(), &m_requests, shown,
                                     TreeImages::NodeImages());
    conditions.m_mode = 3;
    conditions.m_topic = ObjectKind::Documents;
    if (conditions.exec() != QDialog::Accepted)
        return;

    const WaitCursor wait;
    QList<TypologyColumn> columns;
    for (const ActivationCondition& row : conditions.Rows()) {
        TypologyColumn column;
        column.fieldId = row.fieldId;
        FieldDescriptor field;
        // The project's own field name is preferred; the name the dialog row carries is used when
        // the field cannot be read.
        column.fieldName = queries.Field(ObjectKind::Documents, row.fieldId, field) ? field.Name : row.fieldName;
        column.link = row.link;
        column.comparison = row.comparison;
        column.value = row.value;
        columns.append(column);
    }
    QList<TypologyRow> rows;
    QStringList labels;
    for (const typology::TickRow& entry : std::as_const(entries)) {
        TypologyRow row;
        row.fieldId = entry.id;
        // The same mark decides the calculation and the label below, so a numeric row is always
        // labelled with two figures and a category row with a percentage.
        row.numeric = entry.marked;
        row.category = entry.value;
        rows.append(row);
        labels.append(entry.marked ? QStringLiteral("%1, %2 (%3)").arg(entry.text, LoadString(Text::TypologyMean),
                                                                      LoadString(Text::TypologyDeviation))
                                   : QStringLiteral("%1, %2 (%)").arg(entry.text, LoadString(Text::TypologyShare)));
    }
    QStringList cells;
    // This must run before the row labels are built: nothing above sets the `documents` count of a
    // column, and the labels print it as N.
    document->GetRetrieval().FormatTypologyCells(*document, columns, rows, cells, false);

    CChartBrowserDlg* window = NewWindow(ChartVariant::Typology);
    // The computation lays the conditions out as columns; the view shows
    // them as rows.
    const qsizetype conditionCount = columns.size();
    const qsizetype entryCount = rows.size();
    // After the swap a row of the view is one condition, so its width is the number of variables
    // and not of conditions.
    window->m_cellsPerRow = qint32(entryCount);
    window->m_columnLabels = labels;
    for (const TypologyColumn& column : std::as_const(columns))
        window->m_rowLabels.append(QStringLiteral("%1 %2 %3 (N=%4)")
                                       .arg(column.fieldName, conditions::OperatorText(column.comparison), column.value,
                                            QString::number(column.documents)));
    window->m_cellTexts.reserve(conditionCount * entryCount);
    for (qsizetype c = 0; c < conditionCount; ++c)
        for (qsizetype r = 0; r < entryCount; ++r)
            window->m_cellTexts.append(cells.value(c + r * conditionCount));
    Show(window);
}

// Writes the labels and texts the window already holds, without calculating again, so the export
// matches what is on view even if the project has changed since.
void CChartCommands::ExportToolTable()
{
    CKorDoc* document = Document();
    CChartBrowserDlg* window = Window(int(ChartVariant::Typology));
    if (!document || !window)
        return;
    const WaitCursor wait;
    // An export that fails says so itself.
    static_cast<void>(document->GetExports().ExportHtmlTable(*document, window->m_columnLabels, window->m_rowLabels,
                                                             window->m_cellTexts, QString()));
}

// ---------------------------------------------------------------- crosstab

void CChartCommands::OpenCrosstab(const QList<ActivationCondition>& conditions, const QList<qint32>& codes,
                                  bool onlyActivated)
{
    CKorDoc* document = Document();
    if (!document)
        return;
    const WaitCursor wait;
    QList<qint32> codings;
    QList<qint32> documents;
    // The two result lists are complete before NewWindow closes the previous crosstab.
    AnalysisTable::CollectAnalysisTableCodings(*document, conditions, codes, codings, documents, onlyActivated);
    CChartBrowserDlg* window = NewWindow(ChartVariant::Crosstab);
    // The conditions are kept here and not in the window: the double click on a cell and the
    // export both need them, and they must belong to the crosstab now open. Set them together with
    // the window.
    m_crosstabConditions = conditions;
    window->m_cellsPerRow = qint32(conditions.size());
    for (const ActivationCondition& condition : conditions)
        window->m_columnLabels.append(AnalysisTable::FormatConditionLabel(condition));
    // One flat row per code: the counts are the code's own, so a row
    // never stands for a subtree.
    for (const qint32 code : codes) {
        MatrixRow row;
        row.id = code;
        window->m_rows.append(row);
        // The same codes are kept a second time in the form the export reads back.
        window->m_outputCodes.append(quint32(code));
    }
    window->m_tableB = codings;
    window->m_tableD.resize(documents.size());
    std::transform(documents.cbegin(), documents.cend(), window->m_tableD.begin(),
                   [](qint32 n) { return quint32(n); });
    // ExportSecondOutput reads this number back as the restriction to activated documents, so the
    // export covers the same scope as the table.
    window->m_outputOptions = onlyActivated ? 1 : 0;
    Show(window);
}

// Exports the detail behind an open code matrix or crosstab. It works from the window's own codes
// and columns, so a view that was narrowed when opened is exported just as narrow.
void CChartCommands::ExportSecondOutput(int variant)
{
    CKorDoc* document = Document();
    CChartBrowserDlg* window = Window(variant);
    if (!document || !window)
        return;
    const WaitCursor wait;
    if (variant == int(ChartVariant::Crosstab)) {
        QList<qint32> codes;
        for (const quint32 code : std::as_const(window->m_outputCodes))
            codes.append(qint32(code));
        QString written;
        // The file is opened for the user when the export succeeded and named one; an empty name
        // leaves nothing to open.
        if (AnalysisTable::ExportQuoteMatrix(*document, m_crosstabConditions, codes, window->m_outputOptions != 0,
                                             &written)
            && !written.isEmpty())
            TableExports::OpenResult(written);
    } else if (variant == int(ChartVariant::CodeMatrix)) {
        QList<qint32> codes;
        for (const MatrixRow& row : std::as_const(window->m_rows))
            codes.append(row.id);
        projectworkbooks::ExportCodingsExcel(*document, window->m_columnIds, codes);
    }
}

// ---------------------------------------------------------------- coder presence

void CChartCommands::OpenCoderPresence(qint32 first, qint32 second, bool onlyActivatedCodes)
{
    CKorDoc* document = Document();
    if (!document)
        return;
    const WaitCursor wait;
    // This view uses the slot of the code matrix, so opening it replaces an open code matrix and
    // the other way round.
    CChartBrowserDlg* window = NewWindow(ChartVariant::CodeMatrix);
    window->m_interCoder = true;
    window->m_documentCounterPreset = 1;
    // Exactly two columns, one per coder's document. The agreement count below depends on it, as
    // it finds row r's pair at cells 2r and 2r + 1.
    window->m_columnIds = {first, second};
    window->m_rows = CodeRows();
    if (onlyActivatedCodes) {
        window->m_rows.removeIf([document](const MatrixRow& row) { return !document->GetActivation().IsCodeActivated(row.id); });
        RepairTreeRows(window->m_rows);
    }
    CountCodeMatrix(*document, *window);
    const QList<qint32>& presence = window->m_tableC;
    const qsizetype codes = window->m_rows.size();
    // A code agrees when both coders set it or neither did.
    qsizetype agreeing = 0;
    for (qsizetype r = 0; r < codes; ++r)
        if (presence.value(2 * r) == presence.value(2 * r + 1))
            ++agreeing;
    // The division drops the fraction: 7 agreeing codes of 9 give 77. Without codes the result is
    // set to 0, which avoids dividing by zero.
    const qint32 percent = codes == 0 ? 0 : qint32(agreeing * 100 / codes);
    window->m_titleSuffix = QStringLiteral("  -  %1: %2%").arg(LoadString(ListText::AgreementTitle), QString::number(percent));
    Show(window);
}

// ---------------------------------------------------------------- requests

void CChartCommands::ChartRequest(NotifyHead& record)
{
    m_requests.Request(record);
}

// Passes the window's button on and drops the result, which is 0 in any case.
void CChartCommands::ChartRefresh(qint32 variant, qint32 action)
{
    OnRefreshToolWindows(variant, action);
}

void CChartCommands::ChartExportTable(CChartBrowserDlg& window)
{
    // The sender is compared with the window now in the typology slot, so a request from a window
    // of another variant does nothing.
    if (&window == Window(int(ChartVariant::Typology)))
        ExportToolTable();
}

void CChartCommands::ChartDoubleClick(CChartBrowserDlg& window, MatrixDoubleClick kind, qint32 first, qint32 second)
{
    // The handlers below use the document without testing it again, so this check must stay in
    // front of them.
    if (!Document())
        return;
    // The meaning of the two numbers depends on the kind: document and code, column code and row
    // code, paragraph and code, or crosstab column and code.
    switch (kind) {
    case MatrixDoubleClick::DocumentColumn: ActivateDocumentAndCode(first, second); break;
    case MatrixDoubleClick::CodeColumn: ActivateCodePair(window, first, second); break;
    case MatrixDoubleClick::OtherColumn: GoToCoding(window, first, second); break;
    case MatrixDoubleClick::PlainRows: emit DocumentParagraphRequested(first, second); break;
    case MatrixDoubleClick::NumberCell: ActivateFromCrosstabCell(first, second); break;
    }
}

// Common end of the cell handlers. The retrieval must run after activation and function are set,
// and the status and the browser are refreshed after it, so that they show the new state.
void CChartCommands::AfterActivation()
{
    CKorDoc* document = Document();
    document->RunRetrieval(document->GetRetrievalSettings(), RetrievalRun::Announce);
    m_services.UpdateStatus();
    m_services.RefreshBrowser();
}

void CChartCommands::ActivateDocumentAndCode(qint32 documentId, qint32 code)
{
    CKorDoc* document = Document();
    const WaitCursor wait;
    // The earlier activation is cleared first; otherwise the cell's document and code would be
    // added to it and the retrieval would show more than the cell counted.
    document->GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
    document->GetRetrievalSettings().SetFunction(RetrievalFunction::Plain);
    document->GetActivation().ActivateDocument(documentId, true, ActivationOption::None);
    // A collapsed parent stands for its subtree.
    document->GetActivation().SetCodeActivation(std::abs(code), true,
                                code < 0 ? ActivationOption::WithSubcodes : ActivationOption::None);
    AfterActivation();
}

// `first` is the column's code and `second` the row's. Neither is activated; both reach the
// retrieval through its settings, and just the documents are activated.
void CChartCommands::ActivateCodePair(const CChartBrowserDlg& window, qint32 first, qint32 second)
{
    CKorDoc* document = Document();
    const WaitCursor wait;
    document->GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
    OptionsRecord& settings = document->GetRetrievalSettings();
    if (window.m_near) {
        // Counted by nearness, the cell retrieves the column's code near the
        // row's one, both segments of each pair.
        settings.SetFunction(RetrievalFunction::Near);
        // The distance comes from the window and not from the profile, so the retrieval uses the
        // one the cell was counted with.
        settings.nearDistance = window.m_nearDistance;
        settings.nearVariant = retrieval::OutputPThenR;
        settings.nearCode = second;
        settings.codeIds = {first};
    } else {
        // Counted by overlap: the intersection of the two codes' codings.
        settings.SetFunction(RetrievalFunction::Intersection);
        settings.codeIds = {first, second};
    }
    // The documents the matrix was made for are activated, so the retrieval covers the same ones.
    for (const qint32 id : window.m_tableE)
        document->GetActivation().ActivateDocument(id, true, ActivationOption::None);
    AfterActivation();
}

void CChartCommands::ActivateFromCrosstabCell(qint32 column, qint32 code)
{
    CKorDoc* document = Document();
    // The conditions outlive their window, so both are tested: a list left from a closed crosstab
    // does not count.
    if (!Window(int(ChartVariant::Crosstab)) || m_crosstabConditions.isEmpty())
        return;
    const WaitCursor wait;
    document->GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes | DeactivationOption::Notify);
    // The cell counts the code's own codings: a function another command
    // left (a code relations cell's intersection) would retrieve others.
    document->GetRetrievalSettings().SetFunction(RetrievalFunction::Plain);
    // With code 0 nothing is activated after the clearing above, and the retrieval runs on that
    // empty activation.
    if (code != 0) {
        // A condition's column activates the documents that meet it; the
        // totals column those that meet any of them.
        QList<ActivationCondition> conditions;
        // Every column number outside the conditions is taken as the totals column: with 3
        // conditions, 0 to 2 are theirs and 3 is the totals.
        if (column >= 0 && column < m_crosstabConditions.size()) {
            conditions = {m_crosstabConditions.at(column)};
        } else {
            // A copy is changed here, so the links in m_crosstabConditions stay as they were for
            // the export and for later clicks.
            conditions = m_crosstabConditions;
            for (ActivationCondition& condition : conditions)
                condition.link = 0;
        }
        document->GetActivation().ActivateByVariables(conditions, false);
        document->GetActivation().SetCodeActivation(code, true, ActivationOption::None);
    }
    AfterActivation();
}

// Looks up the coding behind a sequence cell and selects it in the browser. If no coding of the
// row covers the paragraph, the double click has no effect.
void CChartCommands::GoToCoding(const CChartBrowserDlg& window, qint32 paragraph, qint32 code)
{
    CKorDoc* document = Document();
    TextCoderWindow* browser = m_views.browser;
    const qint32 documentId = window.m_documentId;
    if (!browser || documentId <= 0)
        return;
    const ProjectQueries& queries = document->GetQueries();
    QList<qint32> codings = queries.KeysByParent(ObjectKind::Codings, ObjectKind::Documents, documentId);
    // Sorted by id so that the choice is fixed when several codings cover the paragraph: the one
    // with the lowest id is taken.
    std::sort(codings.begin(), codings.end());
    QList<qint32> codes{code};
    // Under this option the row shows its subcodes' codings too, so they have to be accepted here;
    // otherwise a coloured cell could lead nowhere.
    if (window.m_sequenceOption)
        document->GetQueries().CollectSubcodes(code, codes);
    for (const qint32 coding : std::as_const(codings)) {
        if (!codes.contains(queries.IntValue(ObjectKind::Codings, coding, CodingField::Code)))
            continue;
        // Both ends belong to the coding: one from paragraph 3 to 5 is found from columns 3, 4 and
        // 5.
        if (queries.IntValue(ObjectKind::Codings, coding, CodingField::StartPara) > paragraph
            || queries.IntValue(ObjectKind::Codings, coding, CodingField::FinishPara) < paragraph)
            continue;
        // Edits are stored before another document takes the place of the shown one. When the
        // right document is already shown, this step is left out.
        if (documentId != document->GetShownDocument())
            m_services.CommitBrowserEdits();
        // The coding is selected only if the document could be opened. The search ends at this
        // coding in either case and does not try the next one.
        if (document->SetOpenDocument(documentId, OpenMode::ActiveTab))
            browser->SelectCodingById(coding);
        return;
    }
}

// ---------------------------------------------------------------- portrait

qint32 CChartCommands::PortraitDocument() const
{
    // Differs from SequenceDocument in that it also admits PDF documents.
    qint32 type = 0;
    const qint32 id = SelectedDocument(type);
    return type == DocumentKind::RichText || type == DocumentKind::Pdf || type == DocumentKind::Table ? id : 0;
}

void CChartCommands::OnDocpic()
{
    CKorDoc* document = Document();
    const qint32 id = PortraitDocument();
    if (!document || id == 0)
        return;
    // Not const like the other wait cursors' scopes suggest a single stretch of waiting: it is
    // interrupted with EndWait and BeginWait around the question and the error message below.
    WaitCursor wait;
    const ProjectQueries& queries = document->GetQueries();
    qint32 kind = 0;
    QByteArray content;
    QStringList texts;
    qint32 columns = 0;
    qint64 length = 0;
    if (!queries.DocumentContent(id, kind, content))
        return;
    switch (kind) {
    case DocumentKind::RichText:
        // A rich text's length is taken from its stored size, so `texts` stays empty and the
        // adding up further down changes nothing.
        length = queries.IntValue(ObjectKind::Documents, id, DocumentField::Size);
        break;
    case DocumentKind::Pdf:
        // Every page, empty ones too: a coding's page is its index.
        ExtractPdfText(content, texts, false);
        break;
    case DocumentKind::Table: {
        CTableData table;
        if (!table.LoadFromBytes(content))
            return;
        columns = table.GetColumnCount();
        // The cells are listed row by row, and the column count is passed along to tell them
        // apart: with 4 columns, row 2 and column 1 (both from 0) is entry 9.
        for (qint32 r = 0; r < table.GetRowCount(); ++r)
            for (qint32 c = 0; c < columns; ++c)
                texts << table.GetCell(r, c);
        break;
    }
    default:
        return;
    }
    for (const QString& text : std::as_const(texts))
        length += text.size();
    // A PDF without pages or a table without cells ends the command without a message; an older
    // portrait of the document stays open.
    if (kind != DocumentKind::RichText && texts.isEmpty())
        return;
    // Asked when a retrieval holds codings; Yes counts the activated codes' codings only.
    CodedStretchOptions activatedOnly;
    if (document->GetActivation().Count(ObjectKind::Codings) > 0) {
        EndWait();
        activatedOnly.setFlag(CodedStretchOption::ActivatedCodesOnly, AskYesNo(LoadString(3132)));
        BeginWait();
    }
    // A document has one portrait at most, so an open one is replaced. The loop stops right after
    // the delete, because the closing window may change the list being walked.
    for (DocPicDlg* open : std::as_const(m_portraits)) {
        if (open->DocumentId() == id) {
            delete open;
            break;
        }
    }
    auto* window = new DocPicDlg(m_services.Window(), &m_portraits, id);
    window->m_documentName = queries.Title(ObjectKind::Documents, id, true);
    // The sum is kept in 64 bits and capped here: 3,000,000,000 characters become 2,147,483,647
    // and do not turn negative.
    const qint32 total = qint32(std::min<qint64>(length, std::numeric_limits<qint32>::max()));
    // In the order of the window's tables: full view + 2 × intersect.
    const CodedStretchOptions tables[4] = {CodedStretchOption::CodedOnly, CodedStretchOption::None,
                                           CodedStretchOption::CodedOnly | CodedStretchOption::Blend,
                                           CodedStretchOption::Blend};
    // All four tables are calculated before the window is shown. The answer about activated codes
    // is added to each table's own options, so the four agree on which codings count.
    for (int t = 0; t < 4; ++t) {
        // A document whose codings cannot be listed gets no portrait: empty
        // tables would draw it white as if it had no codings.
        if (!ComputeCodeDistribution(*document, id, total, DocPicDlg::kSlices, tables[t] | activatedOnly,
                                     window->m_colours[t], window->m_codings[t], texts, columns)) {
            // The window has not been shown yet, so it is removed unseen. The wait cursor is
            // lifted for the message and set again, to keep the calls paired.
            delete window;
            EndWait();
            ShowMessage(LoadString(RefusedWriteText::PortraitCodings), MessageKind::Error);
            BeginWait();
            return;
        }
    }
    // The lambda keeps the address of the request owner itself and not of this object, so that
    // owner must live longer than the portrait.
    window->SetRequestSink([requests = &m_requests](NotifyHead& record) { requests->Request(record); });
    window->show();
    window->raise();
    window->activateWindow();
}
