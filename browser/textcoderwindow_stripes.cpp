// Coding stripes: building them from coding rows, filters, line extents,
// lanes, pixel positions and labels, and the coloured background of coded
// text.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "browser/stripelayout.h"
#include "store/storeids.h"
#include "ui/sidecolumng.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

/// A label that names a path shows ".." and its last part.
QString ShortLabel(const QString& name)
{
    // The backslash stays in the part kept: "A\B\C" becomes "..\C", while a name without one is
    // returned whole.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? name : QStringLiteral("..") + name.mid(slash);
}

}  // namespace

// ---- Positions --------------------------------------------------------------

int TextCoderWindow::Private::ToDoc(int position) const
{
    // Without tables every rich-edit position is the cursor position; the
    // map would be rebuilt over the whole text after each change.
    if (!m_hasTables)
        return std::clamp(position, 0, DocumentLength());
    return m_text->ToDocumentPosition(position);
}

int TextCoderWindow::Private::FromDoc(int documentPosition) const
{
    if (!m_hasTables)
        return std::clamp(documentPosition, 0, DocumentLength());
    return m_text->FromDocumentPosition(documentPosition);
}

int TextCoderWindow::Private::DocumentLength() const
{
    // Qt counts the final paragraph separator as a character, so an empty document reports 1 and
    // has length 0 here. The result is also the last position a cursor can take.
    return std::max(0, m_text->document()->characterCount() - 1);
}

// ---- Building stripes ---------------------------------------------------------

bool TextCoderWindow::Private::AskCodeColour(qint32 code, COLORREF& colour, qint32& state)
{
    ListNotifyInfo info;
    info.topic = ObjectKind::Codes;
    info.itemId = code;
    info.mask = BrowserRequest::CodeColour;
    // Both results are reset before the request, so a caller that goes on after a failure holds
    // "no colour" and state 0, not leftovers.
    colour = kNoColor;
    state = 0;
    if (!RequestFromParent(info))
        return false;
    colour = info.colour;
    state = info.state;
    return true;
}

QString TextCoderWindow::Private::GetStripeLabel(int n)
{
    // The index is used unchecked and the coding's id is read from m_stripes, so the stripe must
    // already be in the list. Each call sends a request to the owner; a failed one gives an empty
    // label.
    const StripeItem& stripe = m_stripes.at(n);
    ListNotifyInfo info;
    info.topic = ObjectKind::Codings;
    info.itemId = stripe.row.ID;
    info.mask = ListNotifyMask::Name;
    if (!RequestFromParent(info))
        return {};
    return ShortLabel(info.name);
}

// Inserts the stripe at its place in start order, with a record at the same index. Without
// `layout`, or during a batch update, the extents, lanes and positions are left as they are, and
// the caller has to lay out once at the end.
bool TextCoderWindow::Private::AddStripe(const CodingRecord& row, bool layout)
{
    StripeItem stripe;
    stripe.row = row;
    COLORREF colour = kNoColor;
    qint32 state = 0;
    const bool answered = AskCodeColour(row.WordID, colour, state);
    stripe.colour = colour;
    // Equal starts keep their arrival order.
    const auto at = std::upper_bound(m_stripes.begin(), m_stripes.end(), row.StartChar,
                                     [](qint32 start, const StripeItem& s) { return start < s.row.StartChar; });
    // With starts 5, 10, 10 and 20 a new coding at 10 gets index 3, behind its equals.
    // PositionStripes relies on this order to stop early.
    const int index = int(at - m_stripes.begin());
    m_stripes.insert(index, stripe);
    StripeRecord record;
    m_stripeRecords.insert(index, record);
    // The label is looked up through m_stripes, so this has to follow both inserts.
    m_stripeRecords[index].codePath = GetStripeLabel(index);
    ApplyStripeFilter(index, state, answered);
    if (layout && !m_batchUpdate) {
        UpdateStripeLines();
        LayoutStripeLanes();
        PositionStripes();
        q->RedrawCodingStripes();
    }
    return true;
}

// Replaces the row of a known coding and returns false for an unknown one. The colour and label
// are asked for again, and the filter is applied anew, since a changed code or author can alter
// whether the stripe shows.
bool TextCoderWindow::Private::UpdateStripe(const CodingRecord& stored, bool layout)
{
    const auto it = std::find_if(m_stripes.begin(), m_stripes.end(),
                                 [&stored](const StripeItem& s) { return s.row.ID == stored.ID; });
    if (it == m_stripes.end())
        return false;
    int index = int(it - m_stripes.begin());
    const CodingRecord& old = it->row;
    CodingRecord row = stored;
    if (q->IsEditMode()) {
        // The row stored holds the place from before the edit that waits:
        // a change of its other fields (comment, weight, colour) leaves the
        // place the edit gave the coding, which the commit writes.
        row.StartChar = old.StartChar;
        row.FinishChar = old.FinishChar;
        row.StartPara = old.StartPara;
        row.FinishPara = old.FinishPara;
        row.Area = old.Area;
        row.Coverage = old.Coverage;
        row.Preview = old.Preview;
        row.Text = old.Text;
    }
    COLORREF colour = kNoColor;
    qint32 state = 0;
    const bool answered = AskCodeColour(row.WordID, colour, state);
    // `old` refers to the row inside the list, so `changed` and `moved` must be worked out before
    // that row is overwritten below. Comments are compared only by length and first character;
    // another difference skips the lane layout, but the new text still reaches the margin through
    // SyncStripeRecords.
    const bool changed = old.Page != row.Page || old.StartChar != row.StartChar || old.FinishChar != row.FinishChar
                         || old.Weight != row.Weight || old.Comment.size() != row.Comment.size()
                         || old.Comment.left(1) != row.Comment.left(1) || (answered && colour != it->colour);
    const bool moved = old.StartChar != row.StartChar;
    it->row = row;
    // Without an answer the stripe keeps the colour it had.
    if (answered)
        it->colour = colour;
    // While editing this is never true, because the start was copied from the old row above.
    if (moved) {
        // Keep the array in start order.
        StripeItem stripe = m_stripes.takeAt(index);
        // The record travels with its stripe to keep both lists matched index for index. From here
        // on `it` and `old` must not be used, as taking an item out of the list invalidates them.
        StripeRecord record = m_stripeRecords.takeAt(index);
        const auto at = std::upper_bound(m_stripes.begin(), m_stripes.end(), stripe.row.StartChar,
                                         [](qint32 start, const StripeItem& s) { return start < s.row.StartChar; });
        index = int(at - m_stripes.begin());
        m_stripes.insert(index, stripe);
        m_stripeRecords.insert(index, record);
    }
    m_stripeRecords[index].codePath = GetStripeLabel(index);
    ApplyStripeFilter(index, state, answered);
    if (changed && layout) {
        UpdateStripeLines();
        LayoutStripeLanes();
        PositionStripes();
        q->RedrawCodingStripes();
    } else {
        SyncStripeRecords();
        m_stripeMargin->update();
    }
    return true;
}

bool TextCoderWindow::Private::RemoveStripe(qint32 id, bool layout)
{
    const auto it = std::find_if(m_stripes.begin(), m_stripes.end(), [id](const StripeItem& s) { return s.row.ID == id; });
    if (it == m_stripes.end())
        return false;
    const int index = int(it - m_stripes.begin());
    m_stripes.removeAt(index);
    m_stripeRecords.removeAt(index);
    // A removed coding must not stay the hot one, or HighlightSegment would take a later call with
    // the same id for no change.
    if (m_hotCoding == id)
        m_hotCoding = 0;
    // The margin gets the shortened list at once, even when the caller puts off the layout.
    m_stripeMargin->SetStripes(&m_stripeRecords);
    if (layout)
        LayoutAfterStripesRemoved();
    return true;
}

void TextCoderWindow::OnObjectsDeleted(qint32 topic, const QList<qint32>& ids)
{
    if (topic != ObjectKind::Codings) {
        CPaneWnd::OnObjectsDeleted(topic, ids);
        return;
    }
    // The lanes are laid out once for all of them.
    bool removed = false;
    for (const qint32 id : ids)
        removed = d->RemoveStripe(id, false) || removed;
    if (removed)
        d->LayoutAfterStripesRemoved();
}

// The line extents of the remaining stripes do not depend on the removed ones, so
// UpdateStripeLines is not needed. Lanes come first because they also set the margin width needed.
void TextCoderWindow::Private::LayoutAfterStripesRemoved()
{
    LayoutStripeLanes();
    PositionStripes();
    LayoutMemos();
    LayoutParagraphPositions();
    q->RedrawCodingStripes();
    q->InvalidateAll();
}

// ---- Filters and layout ----------------------------------------------------------

bool TextCoderWindow::Private::ApplyStripeFilter(int index, qint32 codeState, bool stateKnown)
{
    StripeItem& stripe = m_stripes[index];
    if (!stripe.Live())
        return false;
    // Each filter can only hide, so a stripe shows when it passes all that are on. Starting from
    // true brings back stripes that an earlier filter setting hid.
    stripe.visible = true;
    if (m_userFilterOn && stripe.row.Author.compare(m_userFilter, Qt::CaseInsensitive) != 0)
        stripe.visible = false;
    if (!m_colourFilter.isEmpty() && !m_colourFilter.contains(stripe.colour))
        stripe.visible = false;
    // An unanswered colour request counts as state 0 for this filter.
    if (m_activatedFilterOn && !((stateKnown ? codeState : 0) & ObjectState::Activated))
        stripe.visible = false;
    return stripe.visible;
}

void TextCoderWindow::Private::ApplyStripeFilters()
{
    for (int i = 0; i < m_stripes.size(); ++i) {
        if (!m_activatedFilterOn) {
            // With the activated filter off the state is not looked at, so 0 will do, and no
            // request per stripe goes to the owner.
            ApplyStripeFilter(i, 0, true);
            continue;
        }
        // The code's state is read again; an unreadable code leaves the
        // stripe visible.
        COLORREF colour = kNoColor;
        qint32 state = 0;
        const bool answered = AskCodeColour(m_stripes[i].row.WordID, colour, state);
        // Passing the activated bit for an unreadable code satisfies only this one filter; the
        // author and colour filters can still hide the stripe.
        ApplyStripeFilter(i, answered ? state : ObjectState::Activated, true);
    }
}

// Sets the range, firstLine to lastLine, over which stripes compete for lanes. Its unit depends on
// the document kind: text positions for rich text, the row for tables. Hidden and deleted stripes
// keep their old range. Returns whether any range changed.
bool TextCoderWindow::Private::UpdateStripeLines()
{
    bool changed = false;
    const QTextDocument* document = m_text->document();
    for (StripeItem& stripe : m_stripes) {
        if (!stripe.Live() || !stripe.visible)
            continue;
        qint32 first = stripe.row.StartChar;
        qint32 last = stripe.row.FinishChar;
        if (m_kind == RichText) {
            // Stripes meet when they share a paragraph: a paragraph's lines
            // are not measured until they are shown, and two codings in one
            // paragraph may share a line.
            const QTextBlock block = document->findBlock(ToDoc(std::max(first, last - 1)));
            last = block.isValid() ? FromDoc(block.position() + block.length() - 1) : last;
            last = std::max(last, first);
        } else if (m_kind == Pdf) {
            // PDF stripes get their range from PositionViewerStripes, where the drawn pixels are
            // known.
            continue;
        } else if (m_kind == Table) {
            // Stripes compete for lanes only within their row.
            first = last = stripe.row.PosX1;
        }
        changed = changed || first != stripe.firstLine || last != stripe.lastLine;
        stripe.firstLine = first;
        stripe.lastLine = last;
    }
    return changed;
}

void TextCoderWindow::Private::LayoutStripeLanes()
{
    // The leading :: calls the free function; without it the name would mean this method.
    m_laneCount = ::LayoutStripeLanes(m_stripes, m_kind == Table);
    SyncStripeRecords();
    m_stripeWidthNeeded = m_stripeMargin->ComputeColumnWidths(m_laneCount);
}

// Gives pixel positions to the stripes in view, then passes them to the margin and the text
// background. It must run again after scrolling, since the positions are relative to the view.
void TextCoderWindow::Private::PositionStripes()
{
    for (StripeItem& stripe : m_stripes) {
        // A bottom of -1 marks a stripe as not in view. All start that way, so those skipped below
        // are neither drawn in the margin nor coloured in the text.
        stripe.bottom = -1;
        stripe.labelY = 0;
    }
    if (m_kind == RichText && !m_stripes.isEmpty()) {
        const VisibleRange range = VisibleTextRange(*m_text);
        for (StripeItem& stripe : m_stripes) {
            if (!stripe.Live() || !stripe.visible)
                continue;
            const CodingRecord& row = stripe.row;
            // Stripes stand in start order: all later ones start lower.
            if (row.StartChar > range.last)
                break;
            // A coding that ends where the view begins is out of view, but an empty one standing
            // exactly at range.first is kept.
            if (row.FinishChar <= range.first && row.StartChar < range.first)
                continue;
            stripe.top = LineExtentAt(*m_text, row.StartChar).first + 1;
            stripe.bottom = LineExtentAt(*m_text, std::max(row.StartChar, row.FinishChar - 1)).second - 2;
            // The insets of 1 and 2 pixels can turn a very low line upside down: an extent of 100
            // to 102 gives top 101 and bottom 100, which is raised to 101.
            stripe.bottom = std::max(stripe.bottom, stripe.top);
            // The label is set around the middle of the stripe and moved down by its row: top 100,
            // bottom 160 and row 0 give 0 + 30 + 100 - 7 = 123. ResolveStripeLabels then works on
            // these values.
            stripe.labelY = stripe.labelRow * BrowserLayout::LabelHeight + (stripe.bottom - stripe.top) / 2 + stripe.top
                            - 7;
        }
        ResolveStripeLabels(m_stripes, BrowserLayout::LabelHeight);
    } else if (m_kind == Table) {
        PositionTableStripes();
    } else if (IDocumentViewer* viewer = q->Viewer(); viewer && !m_stripes.isEmpty()) {
        PositionViewerStripes(*viewer);
        ResolveStripeLabels(m_stripes, BrowserLayout::LabelHeight);
    }
    SyncStripeRecords();
    m_stripeMargin->update();
    ColourCodedText();
}

void TextCoderWindow::Private::PositionViewerStripes(const IDocumentViewer& viewer)
{
    int firstPage = 0;
    // The range starts out empty, so no page counts as visible until the viewer fills it in.
    int lastPage = -1;
    viewer.GetVisiblePages(firstPage, lastPage);
    for (StripeItem& stripe : m_stripes) {
        if (!stripe.Live() || !stripe.visible)
            continue;
        const CodingRecord& row = stripe.row;
        // Rows count pages from 1, the viewer from 0.
        const int page = row.Page - 1;
        int top = 0;
        int bottom = 0;
        // A picture has the single page 0, and StartChar and FinishChar serve as its vertical
        // coordinates, not as text positions.
        if (m_kind == Picture) {
            top = viewer.PageToView(0, row.StartChar, 0).y();
            bottom = viewer.PageToView(0, row.FinishChar, 0).y();
        } else if (page < firstPage || page > lastPage) {
            // Stripes show only beside the pages in view.
            continue;
        } else if (row.IsText) {
            // The band takes the last character itself, so the end is one less than FinishChar,
            // but never before the start.
            const QRect band = viewer.GetTextBand(row.StartChar, std::max(row.StartChar, row.FinishChar - 1), page);
            if (band.isEmpty())
                continue;
            top = band.top();
            bottom = band.bottom();
        } else {
            top = viewer.PageToView(row.PosX1, row.FinishChar, page).y();
            bottom = viewer.PageToView(row.PosX2, row.StartChar, page).y();
        }
        // The two corners may come back in either vertical order; the margin needs the upper one
        // first.
        if (top > bottom)
            std::swap(top, bottom);
        stripe.top = top;
        stripe.bottom = bottom;
        // The next lane layout sees the stripes where they are drawn.
        stripe.firstLine = top;
        stripe.lastLine = bottom;
        stripe.labelY = stripe.labelRow * BrowserLayout::LabelHeight + (bottom - top) / 2 + top - 7;
    }
}

void TextCoderWindow::UpdateMarginLayers()
{
    // The order matters: lanes are built from the line ranges, and positions are handed to the
    // margin together with the lanes.
    d->UpdateStripeLines();
    d->LayoutStripeLanes();
    d->PositionStripes();
    d->m_stripeMargin->update();
}

// Copies what the margin draws from the stripes into its records. The label, codePath, is not
// copied, as it costs a request to the owner; AddStripe and UpdateStripe set it and keep each
// record at the index of its stripe.
void TextCoderWindow::Private::SyncStripeRecords()
{
    if (m_stripeRecords.size() != m_stripes.size())
        m_stripeRecords.resize(m_stripes.size());
    for (int i = 0; i < m_stripes.size(); ++i) {
        const StripeItem& stripe = m_stripes[i];
        StripeRecord& record = m_stripeRecords[i];
        record.codingId = stripe.row.ID;
        record.comment = stripe.row.Comment;
        record.weight = stripe.row.Weight;
        record.author = stripe.row.Author;
        record.created = FormatDateText(stripe.row.Date);
        record.start = stripe.row.StartChar;
        record.end = stripe.row.FinishChar;
        // The margin counts lanes from 1, so a stripe that has none yet is drawn in the first.
        record.lane = std::max(1, stripe.lane);
        record.topY = stripe.top;
        record.bottomY = stripe.bottom;
        record.colour = stripe.colour;
        record.labelLane = std::max(1, stripe.labelLane);
        record.labelTop = stripe.labelY;
        record.visible = stripe.Live() && stripe.visible && stripe.bottom >= 0;
        if (stripe.visible)
            record.flags &= ~StripeFlag::Hidden;
        else
            record.flags |= StripeFlag::Hidden;
    }
}

// ---- Coloured text ----------------------------------------------------------------

void TextCoderWindow::Private::HighlightSegment(qint32 codingId)
{
    if (m_hotCoding == codingId)
        return;
    m_hotCoding = codingId;
    for (StripeItem& stripe : m_stripes)
        stripe.highlight = stripe.row.ID == codingId && codingId != 0 ? StripeFlag::Highlighted : 0;
    ColourCodedText();
}

void TextCoderWindow::RedrawCodingStripes()
{
    if (d->m_kind == RichText) {
        d->ColourCodedText();
        d->m_text->viewport()->update();
    }
    d->m_stripeMargin->update();
}

void TextCoderWindow::Private::ColourCodedText()
{
    if (m_kind != RichText) {
        // The other kinds do not show this text, so backgrounds left from a rich text are dropped.
        m_text->SetOwnerSelections({});
        if (m_kind == Table)
            ColourTableCells();
        return;
    }
    // Only codings on screen get a background; scrolling builds them anew.
    QList<QTextEdit::ExtraSelection> selections;
    for (const StripeItem& stripe : std::as_const(m_stripes)) {
        if (!stripe.Live() || !stripe.visible || stripe.bottom < 0 || stripe.colour == kNoColor)
            continue;
        // Unless all codings are coloured, only the highlighted one gets a background.
        if (!m_colourAll && !stripe.highlight)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(m_text->document());
        selection.cursor.setPosition(ToDoc(stripe.row.StartChar));
        selection.cursor.setPosition(ToDoc(stripe.row.FinishChar), QTextCursor::KeepAnchor);
        selection.format.setBackground(ToQColor(PastelColor(stripe.colour)));
        selections.append(selection);
    }
    // The link marks go in the same list as the codings, so they have to be added each time the
    // backgrounds are rebuilt.
    m_text->SetOwnerSelections(selections + m_linkSelections);
}

void TextCoderWindow::SetColourAll(bool on)
{
    d->m_colourAll = on;
    d->ColourCodedText();
}

// ---- Questions of the frame and the print engine ------------------------------------

bool TextCoderWindow::SelectCodingById(qint32 id)
{
    const auto it = std::find_if(d->m_stripes.cbegin(), d->m_stripes.cend(), [id](const StripeItem& s) { return s.row.ID == id; });
    if (it == d->m_stripes.cend())
        return false;
    if (d->m_kind == Table && TableView()) {
        // A part of a cell opens it with the part selected.
        const qint32 length = qint32(TableView()->CellText(it->row.PosX1, it->row.Page - 1).size());
        // A coding that covers the cell is passed as 0, 0: in a cell of 12 characters, 0 to 12
        // counts as whole, while 3 to 7 is passed on as it is. For table codings PosX1 is the row
        // and Page the column counted from 1.
        const bool whole = it->row.StartChar <= 0 && it->row.FinishChar >= length;
        TableView()->SelectCell(it->row.PosX1, it->row.Page - 1, whole ? 0 : it->row.StartChar,
                                whole ? 0 : it->row.FinishChar);
    }
    if (d->m_kind == RichText) {
        // From the end back to the start: the caret and the view go to the start.
        d->m_text->SetSel(it->row.FinishChar, it->row.StartChar);
        d->m_text->ensureCursorVisible();
        d->RelayoutView();
    }
    return true;
}

void TextCoderWindow::UpdateStripeHotItem()
{
    d->m_stripeMargin->update();
}

int TextCoderWindow::Private::GetStripeOverlap(int n, int from, int to) const
{
    const StripeItem& stripe = m_stripes.at(n);
    if (!stripe.visible || !stripe.Live() || stripe.row.StartChar >= to || stripe.row.FinishChar <= from)
        return 0;
    // For a coding from 10 to 20, the range 5 to 20 gives 1 + 2 + 4 = 7, and the range 15 to 30
    // gives 1 + 4 = 5, because the coding starts before it. Ranges that only touch give 0.
    int bits = 1;
    if (stripe.row.StartChar >= from)
        bits |= 2;
    if (stripe.row.FinishChar <= to)
        bits |= 4;
    return bits;
}
