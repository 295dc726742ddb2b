// The browser's side of table documents: the table view's stripes beside
// their rows, coded cells, edited cells and the context search over cells.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "browser/stripelayout.h"
#include "foundation/richtexthelpers.h"
#include "foundation/texthelpers.h"
#include "ui/chartwndc.h"

#include <algorithm>
#include <numeric>

namespace {

// A memo's icon stands this far below its cell's top; icons closer than
// the gap are put a step apart.
constexpr int kTableMemoInset = 3;
// Two icons exactly this far apart are left alone; only a smaller distance makes
// LayoutTableMemoPositions move one.
constexpr int kTableMemoGap = 13;
// Must not be less than the gap: an icon set a smaller step below another would still count as too
// close, and the loop in LayoutTableMemoPositions would not end.
constexpr int kTableMemoStep = 15;

}  // namespace

// Null unless both the document and its viewer are of the table kind. The static_cast has no check
// of its own and relies on this test, so callers test the result instead of casting m_viewer
// themselves.
CTableWnd* TextCoderWindow::TableView() const
{
    return d->m_kind == Table && d->m_viewerKind == Table ? static_cast<CTableWnd*>(d->m_viewer.get()) : nullptr;
}

bool TextCoderWindow::CanCut() const
{
    // A table answers through its view alone, and with no when there is no view; edit mode and
    // selection count for the other kinds only.
    if (d->m_kind == Table)
        return TableView() && TableView()->CanCut();
    return IsEditMode() && HasSelection();
}

bool TextCoderWindow::CanPaste() const
{
    if (d->m_kind == Table)
        return TableView() && TableView()->CanPaste();
    return IsEditMode();
}

// Finds the view by its type, so unlike TableView() it does not depend on the two kinds. Each call
// adds a further pair of connections: called twice for one view, it would have every edit handled
// twice.
void TextCoderWindow::Private::ConnectTableView()
{
    auto* table = dynamic_cast<CTableWnd*>(m_viewer.get());
    if (!table)
        return;
    QObject::connect(table, &CTableWnd::CellEdited, q, [this](qint32 row, qint32 column, const QString& oldText) {
        OnTableCellEdited(row, column, oldText);
    });
    QObject::connect(table, &CTableWnd::RowsMoved, q, [this] {
        // Rows that move during loading are ignored. Stripes come first, then the memo icons, as
        // both are placed beside the rows.
        if (m_kind == Table && !m_loading) {
            PositionStripes();
            m_stripeMargin->update();
            LayoutMemoPositions();
        }
    });
}

// Runs when the cell already holds its new text, so oldText is the only source of the former
// length. Columns count from 0 here but from 1 in a coding's Page: column 2 is Page 3.
void TextCoderWindow::Private::OnTableCellEdited(qint32 row, qint32 column, const QString& oldText)
{
    CTableWnd* table = q->TableView();
    if (!table)
        return;
    if (!m_tableEdited) {
        // The length before the first edit is worked out backwards: with 100 characters now and a
        // cell grown from 4 to 10, it was 100 - 10 + 4 = 94. Later edits leave it as it is.
        m_editStartLength = q->GetTextLength() - qint32(table->CellText(row, column).size()) + qint32(oldText.size());
        m_tableEdited = true;
    }
    m_modified = true;
    // A coding of the whole cell keeps the whole cell; one of a part keeps
    // what is left of it; an emptied cell loses its codings.
    const qint32 length = qint32(table->CellText(row, column).size());
    const qint32 oldLength = qint32(oldText.size());
    for (StripeItem& stripe : m_stripes) {
        CodingRecord& coding = stripe.row;
        if (!stripe.Live() || coding.PosX1 != row || coding.Page != column + 1)
            continue;
        stripe.editFlags |= EditFlag::Edited;
        // Measured against the old length, as the new one can't tell whether the whole cell was
        // coded. With an old length of 10 and a new one of 14, a coding 0 to 10 becomes 0 to 14.
        if (coding.StartChar <= 0 && coding.FinishChar >= oldLength) {
            coding.StartChar = 0;
            coding.FinishChar = length;
        } else {
            // Cut to the new end: a coding 4 to 9 becomes 4 to 6 in a cell of 6 characters. In a
            // cell of 3 it becomes 3 to 3, which is empty and is marked deleted below.
            coding.StartChar = std::min(coding.StartChar, length);
            coding.FinishChar = std::min(coding.FinishChar, length);
        }
        if (length == 0 || coding.StartChar >= coding.FinishChar)
            stripe.editFlags |= EditFlag::Deleted;
    }
    // The codings are adjusted before the redraw and the commit request, so both work with the new
    // extents.
    q->Refresh(true);
    // Each edited cell is stored at once, as one change with its codings.
    emit q->CommitRequested();
}

// Derives the preview, RTF text, area and coverage from the coding's place. StartChar and
// FinishChar count within the cell, not within the document.
void TextCoderWindow::Private::RefreshTableStripeText(CodingRecord& row) const
{
    const CTableWnd* table = q->TableView();
    if (!table)
        return;
    const QString text = table->CellText(row.PosX1, row.Page - 1).mid(row.StartChar, row.FinishChar - row.StartChar);
    row.Preview = CutToUnits(text, 63);
    // The cell's text is plain; the hidden edit control serves only to turn it into RTF.
    const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
    hidden->SetText(text);
    row.Text.clear();
    hidden->StreamOutRtf(&row.Text, RtfOutOption::WholeText);
    row.Area = row.FinishChar - row.StartChar;
    // A percentage of the whole table's text: 5 characters of 200 give 2.5. An empty table gives 0
    // instead of a division by zero.
    const int total = q->GetTextLength();
    row.Coverage = total > 0 ? double(row.Area) / total * 100.0 : 0.0;
}

// Converts row extents from the view's coordinates to those of the stripe margin. A stripe whose
// row yields no extent keeps the values it had.
void TextCoderWindow::Private::PositionTableStripes()
{
    const CTableWnd* table = q->TableView();
    if (!table)
        return;
    // Only rows in view are measured; the view's top is the margins' top.
    const int offset = table->geometry().top() - m_stripeMargin->geometry().top();
    for (StripeItem& stripe : m_stripes) {
        if (!stripe.Live() || !stripe.visible)
            continue;
        int top = 0;
        int bottom = 0;
        if (!table->RowExtent(stripe.row.PosX1, top, bottom))
            continue;
        // One pixel is left free at each end, and a very low row still gets a bottom no higher
        // than its top. A row from 40 to 60 with offset 10 gives 51 to 69, and labelY 9 + 51 - 7 =
        // 53 for label row 0.
        stripe.top = top + offset + 1;
        stripe.bottom = std::max(stripe.top, bottom + offset - 1);
        stripe.labelY =
            stripe.labelRow * BrowserLayout::LabelHeight + (stripe.bottom - stripe.top) / 2 + stripe.top - 7;
    }
    ResolveStripeLabels(m_stripes, BrowserLayout::LabelHeight);
}

// Writes each memo's y and the mark with the same index, so m_memoMarks must be as long as m_memos
// and in the same order.
void TextCoderWindow::Private::LayoutTableMemoPositions()
{
    const CTableWnd* table = q->TableView();
    const int offset = table ? table->geometry().top() - m_memoMargin->geometry().top() : 0;
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < m_memos.size(); ++i) {
        InTextMemoItem& memo = m_memos[i];
        int top = 0;
        const bool inView = table && memo.visible && table->CellTop(memo.row.Pos, memo.row.Page - 1, top);
        // -100 lies above the margin's top edge and stands for a memo that is not shown; without a
        // table view all memos get it.
        memo.y = inView ? top + offset + kTableMemoInset : -100;
        m_memoMarks[i].visible = inView;
        if (inView)
            shown.append(i);
    }
    // Two icons closer than this are moved apart, the lower one below the
    // upper, until none are; each move only pushes an icon down, so it ends.
    for (bool moved = true; moved;) {
        // The search starts again after each move, because the moved icon may now be too near a
        // third. Places 10, 10 and 20 become 10, 25, 20, then 10, 25, 25 and at last 10, 25, 40.
        moved = false;
        for (qsizetype a = 0; a < shown.size() && !moved; ++a)
            for (qsizetype b = 0; b < shown.size() && !moved; ++b) {
                if (a == b)
                    continue;
                const InTextMemoItem& upper = m_memos[shown[a]];
                InTextMemoItem& lower = m_memos[shown[b]];
                // Equal places: the later memo goes below.
                const bool below = lower.y > upper.y || (lower.y == upper.y && b > a);
                if (below && lower.y - upper.y < kTableMemoGap) {
                    lower.y = upper.y + kTableMemoStep;
                    moved = true;
                }
            }
    }
    // The marks take their place only now, when no icon will move again.
    for (const qsizetype i : std::as_const(shown))
        m_memoMarks[i].topY = m_memos[i].y;
    for (qsizetype i = 0; i < m_memos.size(); ++i)
        if (!m_memoMarks[i].visible)
            m_memoMarks[i].topY = -100;
    m_memoMargin->update();
}

// Gives each coded cell one colour. When several codings share a cell, insert() replaces the
// earlier entry, so the last one in m_stripes decides.
void TextCoderWindow::Private::ColourTableCells()
{
    CTableWnd* table = q->TableView();
    if (!table)
        return;
    QHash<quint64, COLORREF> colours;
    for (const StripeItem& stripe : std::as_const(m_stripes)) {
        if (!stripe.Live() || !stripe.visible || stripe.colour == kNoColor)
            continue;
        if (!m_colourAll && !stripe.highlight)
            continue;
        colours.insert(CTableWnd::CellKey(stripe.row.PosX1, stripe.row.Page - 1), stripe.colour);
    }
    table->SetCellColours(std::move(colours));
}

// m_hits steps through plain numbers while m_tableHits holds the cells, so the two must be set and
// cleared together.
bool TextCoderWindow::Private::TableContextSearch(ContextSearchRequest& request)
{
    CTableWnd* table = q->TableView();
    switch (request.code) {
    case ContextSearchCode::Reset:
        m_hits.Reset();
        m_tableHits.clear();
        break;
    case ContextSearchCode::Search: {
        m_tableHits = table ? table->FindInCells(request.text) : QList<TableHit>();
        // The hits are counted by their index; their cells are kept here.
        QList<qint32> indexes(m_tableHits.size());
        // Three hits become 0, 1 and 2, so that the current position is also the index into
        // m_tableHits.
        std::iota(indexes.begin(), indexes.end(), 0);
        m_hits.SetHits(indexes, qint32(request.text.size()));
        break;
    }
    case ContextSearchCode::Next: m_hits.Next(); break;
    case ContextSearchCode::Previous: m_hits.Previous(); break;
    default: break;
    }
    // Reached after a new search as well as after a step, so the first search already selects a
    // cell. The empty test comes first because at() needs a valid index.
    if (request.code != ContextSearchCode::Reset && table && !m_hits.IsEmpty()) {
        const TableHit& hit = m_tableHits.at(m_hits.CurrentPosition());
        table->SelectCell(hit.row, hit.page - 1);
    }
    m_hits.Answer(request);
    return true;
}

bool TextCoderWindow::Private::PrintTable(bool withCodes)
{
    CTableWnd* table = q->TableView();
    if (!table || !table->IsLoaded())
        return false;
    const TablePrintText text = table->BuildPrintText(withCodes);
    CodedTextPrintSource source;
    // A bare pointer into the print text, which therefore has to live until Print() returns.
    source.text = text.document.get();
    source.paragraphStarts = text.RowStarts();
    source.title = q->GetDocumentTitle();
    if (withCodes) {
        // Counted by number, not by element, because GetStripeLabel() takes the stripe's number.
        for (int n = 0; n < q->GetStripeCount(); ++n) {
            const StripeItem& stripe = m_stripes.at(n);
            const CodingRecord& coding = stripe.row;
            if (!stripe.Live() || !stripe.visible)
                continue;
            // Offsets within a cell become positions in the print text; a negative one means there
            // is no place for it there, and the coding is left out.
            const qint32 start = text.PositionOf(coding.PosX1, coding.Page - 1, coding.StartChar);
            const qint32 finish = text.PositionOf(coding.PosX1, coding.Page - 1, coding.FinishChar);
            if (start < 0 || finish < 0)
                continue;
            source.codings.append({start, std::max(start, finish), stripe.lane, stripe.colour, GetStripeLabel(n)});
        }
        source.laneCount = q->GetStripeLaneCount();
        for (const InTextMemoItem& memo : std::as_const(m_memos)) {
            // A memo belongs to the cell as a whole, so it is placed at the cell's first
            // character.
            const qint32 at = text.PositionOf(memo.row.Pos, memo.row.Page - 1, 0);
            if (memo.visible && !(memo.editFlags & EditFlag::Deleted) && at >= 0)
                source.memoPositions.append(at);
        }
    }
    CCodedTextPrintEngine engine(std::move(source), withCodes, q);
    return engine.Print();
}
