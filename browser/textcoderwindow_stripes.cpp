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
    const qsizetype slash = name.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? name : QStringLiteral("..") + name.mid(slash);
}

}  // namespace

// ---- Positions --------------------------------------------------------------

int TextCoderWindow::ToDoc(int position) const
{
    // Without tables every rich-edit position is the cursor position; the
    // map would be rebuilt over the whole text after each change.
    if (!d->m_hasTables)
        return std::clamp(position, 0, DocumentLength());
    return d->m_text->ToDocumentPosition(position);
}

int TextCoderWindow::FromDoc(int documentPosition) const
{
    if (!d->m_hasTables)
        return std::clamp(documentPosition, 0, DocumentLength());
    return d->m_text->FromDocumentPosition(documentPosition);
}

int TextCoderWindow::DocumentLength() const
{
    return std::max(0, d->m_text->document()->characterCount() - 1);
}

// ---- Building stripes ---------------------------------------------------------

bool TextCoderWindow::AskCodeColour(qint32 code, COLORREF& colour, qint32& state)
{
    ListNotifyInfo info;
    info.topic = ObjectKind::Codes;
    info.itemId = code;
    info.mask = BrowserRequest::CodeColour;
    colour = kNoColor;
    state = 0;
    if (!RequestFromParent(info))
        return false;
    colour = info.colour;
    state = info.state;
    return true;
}

QString TextCoderWindow::GetStripeLabel(int n)
{
    const StripeItem& stripe = d->m_stripes.at(n);
    ListNotifyInfo info;
    info.topic = ObjectKind::Codings;
    info.itemId = stripe.row.ID;
    info.mask = ListNotifyMask::Name;
    if (!RequestFromParent(info))
        return {};
    return ShortLabel(info.name);
}

bool TextCoderWindow::AddStripe(const CodingRecord& row, bool layout)
{
    StripeItem stripe;
    stripe.row = row;
    COLORREF colour = kNoColor;
    qint32 state = 0;
    const bool answered = AskCodeColour(row.WordID, colour, state);
    stripe.colour = colour;
    // Equal starts keep their arrival order.
    const auto at = std::upper_bound(d->m_stripes.begin(), d->m_stripes.end(), row.StartChar,
                                     [](qint32 start, const StripeItem& s) { return start < s.row.StartChar; });
    const int index = int(at - d->m_stripes.begin());
    d->m_stripes.insert(index, stripe);
    StripeRecord record;
    d->m_stripeRecords.insert(index, record);
    d->m_stripeRecords[index].codePath = GetStripeLabel(index);
    ApplyStripeFilter(index, state, answered);
    if (layout && !d->m_batchUpdate) {
        UpdateStripeLines();
        LayoutStripeLanes();
        PositionStripes();
        UpdateStripeParagraphs();
        RedrawCodingStripes();
    }
    return true;
}

bool TextCoderWindow::UpdateStripe(const CodingRecord& row, bool layout)
{
    const auto it = std::find_if(d->m_stripes.begin(), d->m_stripes.end(),
                                 [&row](const StripeItem& s) { return s.row.ID == row.ID; });
    if (it == d->m_stripes.end())
        return false;
    int index = int(it - d->m_stripes.begin());
    COLORREF colour = kNoColor;
    qint32 state = 0;
    const bool answered = AskCodeColour(row.WordID, colour, state);
    const CodingRecord& old = it->row;
    const bool changed = old.Page != row.Page || old.StartChar != row.StartChar || old.FinishChar != row.FinishChar
                         || old.Weight != row.Weight || old.Comment.size() != row.Comment.size()
                         || old.Comment.left(1) != row.Comment.left(1) || (answered && colour != it->colour);
    const bool moved = old.StartChar != row.StartChar;
    it->row = row;
    if (answered)
        it->colour = colour;
    if (moved) {
        // Keep the array in start order.
        StripeItem stripe = d->m_stripes.takeAt(index);
        StripeRecord record = d->m_stripeRecords.takeAt(index);
        const auto at = std::upper_bound(d->m_stripes.begin(), d->m_stripes.end(), stripe.row.StartChar,
                                         [](qint32 start, const StripeItem& s) { return start < s.row.StartChar; });
        index = int(at - d->m_stripes.begin());
        d->m_stripes.insert(index, stripe);
        d->m_stripeRecords.insert(index, record);
    }
    d->m_stripeRecords[index].codePath = GetStripeLabel(index);
    ApplyStripeFilter(index, state, answered);
    if (changed && layout) {
        UpdateStripeLines();
        LayoutStripeLanes();
        PositionStripes();
        UpdateStripeParagraphs();
        RedrawCodingStripes();
    } else {
        SyncStripeRecords();
        d->m_stripeMargin->update();
    }
    return true;
}

bool TextCoderWindow::RemoveStripe(qint32 id, bool layout)
{
    const auto it = std::find_if(d->m_stripes.begin(), d->m_stripes.end(), [id](const StripeItem& s) { return s.row.ID == id; });
    if (it == d->m_stripes.end())
        return false;
    const int index = int(it - d->m_stripes.begin());
    d->m_stripes.removeAt(index);
    d->m_stripeRecords.removeAt(index);
    if (d->m_hotCoding == id)
        d->m_hotCoding = 0;
    d->m_stripeMargin->SetStripes(&d->m_stripeRecords);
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
        removed = RemoveStripe(id, false) || removed;
    if (removed)
        LayoutAfterStripesRemoved();
}

void TextCoderWindow::LayoutAfterStripesRemoved()
{
    LayoutStripeLanes();
    PositionStripes();
    UpdateStripeParagraphs();
    LayoutMemos();
    LayoutParagraphPositions();
    RedrawCodingStripes();
    InvalidateAll();
}

// ---- Filters and layout ----------------------------------------------------------

bool TextCoderWindow::ApplyStripeFilter(int index, qint32 codeState, bool stateKnown)
{
    StripeItem& stripe = d->m_stripes[index];
    if (!stripe.Live())
        return false;
    stripe.visible = true;
    if (d->m_userFilterOn && stripe.row.Author.compare(d->m_userFilter, Qt::CaseInsensitive) != 0)
        stripe.visible = false;
    if (!d->m_colourFilter.isEmpty() && !d->m_colourFilter.contains(stripe.colour))
        stripe.visible = false;
    // An unanswered colour request counts as state 0 for this filter.
    if (d->m_activatedFilterOn && !((stateKnown ? codeState : 0) & ObjectState::Activated))
        stripe.visible = false;
    return stripe.visible;
}

void TextCoderWindow::ApplyStripeFilters()
{
    for (int i = 0; i < d->m_stripes.size(); ++i) {
        if (!d->m_activatedFilterOn) {
            ApplyStripeFilter(i, 0, true);
            continue;
        }
        // The code's state is read again; an unreadable code leaves the
        // stripe visible.
        COLORREF colour = kNoColor;
        qint32 state = 0;
        const bool answered = AskCodeColour(d->m_stripes[i].row.WordID, colour, state);
        ApplyStripeFilter(i, answered ? state : ObjectState::Activated, true);
    }
}

bool TextCoderWindow::UpdateStripeLines()
{
    bool changed = false;
    const QTextDocument* document = d->m_text->document();
    for (StripeItem& stripe : d->m_stripes) {
        if (!stripe.Live() || !stripe.visible)
            continue;
        qint32 first = stripe.row.StartChar;
        qint32 last = stripe.row.FinishChar;
        if (d->m_kind == RichText) {
            // Stripes meet when they share a paragraph: a paragraph's lines
            // are not measured until they are shown, and two codings in one
            // paragraph may share a line.
            const QTextBlock block = document->findBlock(ToDoc(std::max(first, last - 1)));
            last = block.isValid() ? FromDoc(block.position() + block.length() - 1) : last;
            last = std::max(last, first);
        } else if (d->m_kind == Pdf) {
            continue;
        } else if (d->m_kind == Table) {
            // Stripes compete for lanes only within their row.
            first = last = stripe.row.PosX1;
        }
        changed = changed || first != stripe.firstLine || last != stripe.lastLine;
        stripe.firstLine = first;
        stripe.lastLine = last;
    }
    return changed;
}

void TextCoderWindow::LayoutStripeLanes()
{
    d->m_laneCount = ::LayoutStripeLanes(d->m_stripes, d->m_kind == Table);
    SyncStripeRecords();
    d->m_stripeWidthNeeded = d->m_stripeMargin->ComputeColumnWidths(d->m_laneCount);
}

void TextCoderWindow::PositionStripes()
{
    for (StripeItem& stripe : d->m_stripes) {
        stripe.bottom = -1;
        stripe.labelY = 0;
    }
    if (d->m_kind == RichText && !d->m_stripes.isEmpty()) {
        const VisibleRange range = VisibleTextRange(*d->m_text);
        for (StripeItem& stripe : d->m_stripes) {
            if (!stripe.Live() || !stripe.visible)
                continue;
            const CodingRecord& row = stripe.row;
            // Stripes stand in start order: all later ones start lower.
            if (row.StartChar > range.last)
                break;
            if (row.FinishChar <= range.first && row.StartChar < range.first)
                continue;
            stripe.top = LineExtentAt(*d->m_text, row.StartChar).first + 1;
            stripe.bottom = LineExtentAt(*d->m_text, std::max(row.StartChar, row.FinishChar - 1)).second - 2;
            stripe.bottom = std::max(stripe.bottom, stripe.top);
            stripe.labelY = stripe.labelRow * BrowserLayout::LabelHeight + (stripe.bottom - stripe.top) / 2 + stripe.top
                            - 7;
        }
        ResolveStripeLabels(d->m_stripes, BrowserLayout::LabelHeight);
    } else if (d->m_kind == Table) {
        PositionTableStripes();
    } else if (IDocumentViewer* viewer = Viewer(); viewer && !d->m_stripes.isEmpty()) {
        PositionViewerStripes(*viewer);
        ResolveStripeLabels(d->m_stripes, BrowserLayout::LabelHeight);
    }
    SyncStripeRecords();
    d->m_stripeMargin->update();
    ColourCodedText();
}

void TextCoderWindow::PositionViewerStripes(const IDocumentViewer& viewer)
{
    int firstPage = 0;
    int lastPage = -1;
    viewer.GetVisiblePages(firstPage, lastPage);
    for (StripeItem& stripe : d->m_stripes) {
        if (!stripe.Live() || !stripe.visible)
            continue;
        const CodingRecord& row = stripe.row;
        const int page = row.Page - 1;
        int top = 0;
        int bottom = 0;
        if (d->m_kind == Picture) {
            top = viewer.PageToView(0, row.StartChar, 0).y();
            bottom = viewer.PageToView(0, row.FinishChar, 0).y();
        } else if (page < firstPage || page > lastPage) {
            // Stripes show only beside the pages in view.
            continue;
        } else if (row.IsText) {
            const QRect band = viewer.GetTextBand(row.StartChar, std::max(row.StartChar, row.FinishChar - 1), page);
            if (band.isEmpty())
                continue;
            top = band.top();
            bottom = band.bottom();
        } else {
            top = viewer.PageToView(row.PosX1, row.FinishChar, page).y();
            bottom = viewer.PageToView(row.PosX2, row.StartChar, page).y();
        }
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

void TextCoderWindow::UpdateStripeParagraphs()
{
    if (d->m_kind != RichText || d->m_paragraphs.characters.isEmpty())
        return;
    for (StripeItem& stripe : d->m_stripes) {
        if (!stripe.Live() || !stripe.visible)
            continue;
        const int start = GetParagraphAt(stripe.row.StartChar, true, 0, 0);
        const int finish = GetParagraphAt(stripe.row.FinishChar, false, 0, 0);
        if (start > 0)
            stripe.row.StartPara = start;
        if (finish > 0)
            stripe.row.FinishPara = finish;
    }
}

void TextCoderWindow::UpdateMarginLayers(bool withParagraphs)
{
    UpdateStripeLines();
    LayoutStripeLanes();
    PositionStripes();
    if (withParagraphs)
        UpdateStripeParagraphs();
    d->m_stripeMargin->update();
}

void TextCoderWindow::SyncStripeRecords()
{
    if (d->m_stripeRecords.size() != d->m_stripes.size())
        d->m_stripeRecords.resize(d->m_stripes.size());
    for (int i = 0; i < d->m_stripes.size(); ++i) {
        const StripeItem& stripe = d->m_stripes[i];
        StripeRecord& record = d->m_stripeRecords[i];
        record.codingId = stripe.row.ID;
        record.comment = stripe.row.Comment;
        record.weight = stripe.row.Weight;
        record.author = stripe.row.Author;
        record.created = FormatDateText(stripe.row.Date);
        record.start = stripe.row.StartChar;
        record.end = stripe.row.FinishChar;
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

void TextCoderWindow::HighlightSegment(qint32 codingId)
{
    if (d->m_hotCoding == codingId)
        return;
    d->m_hotCoding = codingId;
    for (StripeItem& stripe : d->m_stripes)
        stripe.highlight = stripe.row.ID == codingId && codingId != 0 ? StripeFlag::Highlighted : 0;
    ColourCodedText();
}

void TextCoderWindow::RedrawCodingStripes()
{
    if (d->m_kind == RichText) {
        ColourCodedText();
        d->m_text->viewport()->update();
    }
    d->m_stripeMargin->update();
}

void TextCoderWindow::ColourCodedText()
{
    if (d->m_kind != RichText) {
        d->m_text->SetOwnerSelections({});
        if (d->m_kind == Table)
            ColourTableCells();
        return;
    }
    // Only codings on screen get a background; scrolling builds them anew.
    QList<QTextEdit::ExtraSelection> selections;
    for (const StripeItem& stripe : std::as_const(d->m_stripes)) {
        if (!stripe.Live() || !stripe.visible || stripe.bottom < 0 || stripe.colour == kNoColor)
            continue;
        if (!d->m_colourAll && !stripe.highlight)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(d->m_text->document());
        selection.cursor.setPosition(ToDoc(stripe.row.StartChar));
        selection.cursor.setPosition(ToDoc(stripe.row.FinishChar), QTextCursor::KeepAnchor);
        selection.format.setBackground(ToQColor(PastelColor(stripe.colour)));
        selections.append(selection);
    }
    d->m_text->SetOwnerSelections(selections + d->m_linkSelections);
}

void TextCoderWindow::SetColourAll(bool on)
{
    d->m_colourAll = on;
    ColourCodedText();
}

void TextCoderWindow::SetFilters(bool userFilter, const QString& user, bool activatedCodes)
{
    d->m_userFilterOn = userFilter;
    d->m_userFilter = user;
    d->m_activatedFilterOn = activatedCodes;
    Refresh(true);
}

void TextCoderWindow::SetColourFilter(const QList<COLORREF>& colours)
{
    d->m_colourFilter = colours;
    Refresh(true);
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
        const bool whole = it->row.StartChar <= 0 && it->row.FinishChar >= length;
        TableView()->SelectCell(it->row.PosX1, it->row.Page - 1, whole ? 0 : it->row.StartChar,
                                whole ? 0 : it->row.FinishChar);
    }
    if (d->m_kind == RichText) {
        // From the end back to the start: the caret and the view go to the start.
        d->m_text->SetSel(it->row.FinishChar, it->row.StartChar);
        d->m_text->ensureCursorVisible();
        RelayoutView();
    }
    return true;
}

void TextCoderWindow::UpdateStripeHotItem()
{
    d->m_stripeMargin->update();
}

void TextCoderWindow::SetStripeMarginOption(bool showLabels)
{
    d->m_showLabels = showLabels;
    d->m_stripeMargin->m_showLabels = showLabels;
    LayoutStripeLanes();
    d->m_stripeMargin->update();
}

int TextCoderWindow::GetStripeOverlap(int n, int from, int to) const
{
    const StripeItem& stripe = d->m_stripes.at(n);
    if (!stripe.visible || !stripe.Live() || stripe.row.StartChar >= to || stripe.row.FinishChar <= from)
        return 0;
    int bits = 1;
    if (stripe.row.StartChar >= from)
        bits |= 2;
    if (stripe.row.FinishChar <= to)
        bits |= 4;
    return bits;
}
