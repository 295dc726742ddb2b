// In-text memos, links and media time marks of the shown document.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "foundation/externalfiles.h"
#include "foundation/kmlreader.h"
#include "foundation/linktarget.h"
#include "foundation/stringstore.h"
#include "store/storeids.h"
#include "ui/sidecolumng.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor kLinkColour(0, 0, 255);

// The link tip: as wide as this, as high as its text needs within these.
constexpr int kLinkTipWidth = 300;
constexpr int kLinkTipMinHeight = 32;
constexpr int kLinkTipMaxHeight = 160;
constexpr int kLinkTipPadding = 8;
/// The square around the cursor the tip stays for.
constexpr int kLinkTipSquare = 10;

}  // namespace

// ---- Memos ------------------------------------------------------------------------

void TextCoderWindow::Private::InsertMemo(const MemoRow& row)
{
    // Memos at one position keep their arrival order; a negative position
    // is never shown.
    if (row.Pos < 0)
        return;
    InTextMemoItem memo;
    memo.row = row;
    // The search needs the list in ascending order of Pos, so items must enter it through here.
    // With positions 4, 9, 9, 12 a new memo at 9 goes to index 3, behind its equals.
    const auto at = std::upper_bound(m_memos.begin(), m_memos.end(), row.Pos,
                                     [](qint32 pos, const InTextMemoItem& m) { return pos < m.row.Pos; });
    m_memos.insert(at, memo);
}

// Common last step of adding, updating and removing. The marks are synced even without layout,
// because LayoutMemoPositions indexes them in parallel with the memos. A caller that passes false
// for a series of changes has to run the layout itself afterwards. A full refresh is needed just
// when LayoutMemos reports a new margin width; otherwise new icon positions are enough.
void TextCoderWindow::Private::AfterMemosChanged(bool layout)
{
    SyncMemoMarks();
    if (!layout)
        return;
    if (LayoutMemos())
        q->Refresh(true);
    else
        LayoutMemoPositions();
}

bool TextCoderWindow::Private::AddMemoItem(const MemoRow& row, bool layout)
{
    if (row.Pos < 0)
        return false;
    InsertMemo(row);
    AfterMemosChanged(layout);
    return true;
}

// Replaces the memo with the same ID, and returns false if the list has none. The item is taken
// out and inserted again instead of overwritten, since a changed position would break the order of
// the list.
bool TextCoderWindow::Private::UpdateMemoItem(const MemoRow& stored, bool layout)
{
    const auto it = std::find_if(m_memos.begin(), m_memos.end(), [&stored](const InTextMemoItem& m) { return m.row.ID == stored.ID; });
    if (it == m_memos.end())
        return false;
    MemoRow row = stored;
    quint32 editFlags = 0;
    if (q->IsEditMode()) {
        // A memo changed while an edit waits keeps the place the edit gave
        // it (the stored one is from before the edit) and stays to be
        // written with the edit.
        row.Pos = it->row.Pos;
        row.Paragraph = it->row.Paragraph;
        editFlags = it->editFlags;
    }
    m_memos.erase(it);
    InsertMemo(row);
    // InsertMemo builds a fresh item without edit flags, so the saved ones are put back by ID; the
    // iterator from before the erase can no longer be used.
    if (editFlags != 0) {
        for (InTextMemoItem& memo : m_memos)
            if (memo.row.ID == row.ID)
                memo.editFlags = editFlags;
    }
    AfterMemosChanged(layout);
    return true;
}

bool TextCoderWindow::Private::RemoveMemoItem(qint32 id, bool layout)
{
    const auto it = std::find_if(m_memos.begin(), m_memos.end(), [id](const InTextMemoItem& m) { return m.row.ID == id; });
    if (it == m_memos.end())
        return false;
    m_memos.erase(it);
    AfterMemosChanged(layout);
    return true;
}

// Moves the view to a memo. In a table, Pos and Page name a cell, and Page counts from 1 where
// SelectCell counts from 0: Page 3 selects index 2. In rich text an empty selection at Pos sets
// the caret, which is then scrolled into view before the relayout.
bool TextCoderWindow::SelectMemoById(qint32 id)
{
    const auto it = std::find_if(d->m_memos.cbegin(), d->m_memos.cend(), [id](const InTextMemoItem& m) { return m.row.ID == id; });
    if (it == d->m_memos.cend())
        return false;
    if (d->m_kind == Table) {
        if (CTableWnd* table = TableView())
            table->SelectCell(it->row.Pos, it->row.Page - 1);
        d->LayoutMemoPositions();
        return TableView() != nullptr;
    }
    if (d->m_kind != RichText)
        return false;
    d->m_text->SetSel(it->row.Pos, it->row.Pos);
    d->m_text->ensureCursorVisible();
    d->RelayoutView();
    return true;
}

void TextCoderWindow::Private::SyncMemoMarks()
{
    // One mark for each memo at the same index. Deleted memos keep their mark and are just hidden,
    // because leaving them out would shift the marks behind them against the memos.
    m_memoMarks.resize(m_memos.size());
    for (qsizetype i = 0; i < m_memos.size(); ++i) {
        const InTextMemoItem& memo = m_memos[i];
        MemoMark& mark = m_memoMarks[i];
        mark.memoId = memo.row.ID;
        mark.paragraph = memo.row.Paragraph;
        mark.position = memo.row.Pos;
        mark.title = memo.row.Title;
        mark.author = memo.row.Author;
        mark.created = FormatDateText(memo.row.Date);
        mark.text = memo.row.Preview;
        mark.image = memo.row.Type;
        mark.column = memo.lane;
        mark.topY = memo.y;
        mark.visible = memo.visible && (memo.editFlags & EditFlag::Deleted) == 0 && memo.row.Pos >= 0;
    }
    m_memoMargin->SetMemos(&m_memoMarks);
}

// Assigns each visible memo its line and lane and works out the margin width. Returns true if that
// width changed, which tells the caller that the surroundings must be laid out again. Vertical
// places are left to LayoutMemoPositions.
bool TextCoderWindow::Private::LayoutMemos()
{
    // Lanes by paragraph: memos of one paragraph stand side by side, so
    // no two icons of one line can meet whatever the line breaks.
    QHash<qint32, qint16> lanes;
    int widest = -1;
    const QTextDocument* document = m_text->document();
    for (InTextMemoItem& memo : m_memos) {
        memo.visible = (m_kind == RichText || m_kind == Table) && memo.row.Pos >= 0 &&
                       !(memo.editFlags & EditFlag::Deleted);
        if (!memo.visible)
            continue;
        // Memos of cells stand apart vertically instead of in lanes.
        if (m_kind == Table) {
            memo.line = memo.row.Pos;
            memo.lane = 0;
            continue;
        }
        memo.line = document->findBlock(ToDoc(memo.row.Pos)).blockNumber();
        // A missing hash entry starts at 0, so the first memo of block 7 gets lane 0, the second
        // lane 1. As the list is in order of position, lanes follow the text.
        memo.lane = lanes[memo.line]++;
        widest = std::max(widest, int(memo.lane));
    }
    // Has to come before NeededWidth, so that the margin is asked with the new lanes in the marks.
    SyncMemoMarks();
    const int needed = std::max(BrowserLayout::MinMarginWidth, m_memoMargin->NeededWidth() + 2);
    if (needed == m_memoWidth)
        return false;
    m_memoWidth = needed;
    return true;
}

// Works out just the vertical places, for the current scroll position. It writes straight into the
// existing marks, so SyncMemoMarks must have run since the list last changed its size.
void TextCoderWindow::Private::LayoutMemoPositions()
{
    if (m_memos.isEmpty())
        return;
    if (m_kind == Table) {
        LayoutTableMemoPositions();
        return;
    }
    const VisibleRange range = m_kind == RichText ? VisibleTextRange(*m_text) : VisibleRange{};
    for (qsizetype i = 0; i < m_memos.size(); ++i) {
        InTextMemoItem& memo = m_memos[i];
        const bool inView = memo.visible && memo.row.Pos >= range.first && memo.row.Pos <= range.last;
        // A memo outside the visible range is put above the top edge instead of having its line
        // measured.
        memo.y = inView ? LineExtentAt(*m_text, memo.row.Pos).first : -100;
        m_memoMarks[i].topY = memo.y;
        m_memoMarks[i].visible = inView;
    }
    m_memoMargin->update();
}

// ---- Links ------------------------------------------------------------------------

bool TextCoderWindow::Private::AddLinkItem(const LinkRow& row, bool layout)
{
    LinkItem link;
    link.row = row;
    link.linkType = LinkTypeOf(row);
    m_links.append(link);
    // Without layout the link is listed but not yet painted; the caller has to run
    // UpdateLinkEffects after the last one.
    if (layout)
        UpdateLinkEffects();
    return true;
}

// Takes over the new record and derives the link type again. In edit mode the edit flags stay as
// they are along with the range; otherwise nothing is pending and they are cleared.
bool TextCoderWindow::Private::UpdateLinkItem(const LinkRow& row)
{
    const int index = q->FindLinkById(row.ID);
    if (index < 0)
        return false;
    LinkItem& link = m_links[index];
    if (q->IsEditMode()) {
        // Changed while an edit waits (its partner, its target): the place
        // the edit gave it stays, to be written with the edit.
        const LinkRow placed = link.row;
        link.row = row;
        link.row.StartChar = placed.StartChar;
        link.row.FinishChar = placed.FinishChar;
    } else {
        link.row = row;
        link.editFlags = 0;
    }
    link.linkType = LinkTypeOf(row);
    UpdateLinkEffects();
    return true;
}

bool TextCoderWindow::Private::RemoveLinkItem(qint32 id)
{
    const int index = q->FindLinkById(id);
    if (index < 0)
        return false;
    m_links.removeAt(index);
    UpdateLinkEffects();
    return true;
}

// Rebuilds the painted look of the links from the list. Extra selections colour the text without
// changing the document, so links do not end up in the stored format. Deleted or empty ranges are
// left out. Clearing the tip's link ID makes the next tip read its record again, as the change may
// concern its text.
void TextCoderWindow::Private::UpdateLinkEffects()
{
    m_tipLinkId = 0;
    m_linkSelections.clear();
    if (m_kind == RichText) {
        for (const LinkItem& link : std::as_const(m_links)) {
            if (!link.Live() || link.row.FinishChar <= link.row.StartChar)
                continue;
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(m_text->document());
            selection.cursor.setPosition(ToDoc(link.row.StartChar));
            selection.cursor.setPosition(ToDoc(link.row.FinishChar), QTextCursor::KeepAnchor);
            selection.format.setForeground(kLinkColour);
            selection.format.setFontUnderline(true);
            selection.format.setProperty(QTextFormat::UserProperty, link.row.ID);
            m_linkSelections.append(selection);
        }
    }
    UpdateViewerLinks(true);
    ColourCodedText();
}

int TextCoderWindow::FindLinkById(qint32 id) const
{
    for (int i = 0; i < d->m_links.size(); ++i)
        if (d->m_links[i].row.ID == id)
            return i;
    return -1;
}

// LinkID selects the way: 0 has no target, -1 is an external target kept in the link's own record,
// and another value is the ID of the link at the other end. The signal's second argument is true
// for external targets. A negative index stands for an address in the text and sends ID 0, with
// the address waiting in m_pendingLinkText.
void TextCoderWindow::Private::FollowLink(int index)
{
    if (index < 0) {
        emit q->FollowLinkRequested(0, true);
        return;
    }
    const LinkItem& link = m_links.at(index);
    // A link without target leads nowhere; the pending address of an
    // earlier click must not be opened for it.
    if (link.row.LinkID == 0)
        return;
    if (link.row.LinkID == -1)
        emit q->FollowLinkRequested(link.row.ID, true);
    else
        emit q->FollowLinkRequested(link.row.LinkID, false);
}

void TextCoderWindow::Private::OnLinkClicked(const QString& target)
{
    // A link item under the click was followed already; an address in the
    // text itself is handed over as the pending link text.
    if (m_kind != RichText || std::exchange(m_followedOnRelease, false))
        return;
    // Set before the signal goes out, so that a directly connected receiver already finds the
    // address.
    m_pendingLinkText = target;
    FollowLink(-1);
    m_linkTip.Hide();
}

int TextCoderWindow::Private::LinkIndexAtPoint(QPoint point) const
{
    if (m_kind != RichText)
        return -1;
    const int character = m_text->CharacterAtPoint(point);
    if (character < 0)
        return -1;
    const int at = FromDoc(character);
    for (int i = 0; i < m_links.size(); ++i) {
        const LinkRow& row = m_links[i].row;
        // The end is exclusive: a link from 10 to 15 is hit at 10 to 14, not at 15. Where links
        // overlap, the first in the list wins.
        if (m_links[i].Live() && row.StartChar <= at && at < row.FinishChar)
            return i;
    }
    return -1;
}

// Fills the tip from the link's target. The return value tells whether a target was read, not
// whether there is text: a link without target returns false but still sets a message.
bool TextCoderWindow::Private::GetLinkTipText(int index, QString& text, QByteArray& rtf)
{
    text.clear();
    rtf.clear();
    if (index < 0 || index >= m_links.size())
        return false;
    const LinkRow& link = m_links.at(index).row;
    if (link.LinkID == 0) {
        text = LoadString(BrowserText::LinkWithoutTarget);
        return false;
    }
    const bool external = link.LinkID == -1;
    LinkRow target;
    // An external link's target stands in its own record; an internal one is described by the
    // record of its partner.
    if (!ReadRecord(ObjectKind::Links, external ? link.ID : link.LinkID,
                    [&](RowBuffer& row) { return LinkRowFromRow(row, target); }))
        return false;
    if (external) {
        const QString stored = LinkTargetText(target.Text);
        QString externals = GetExternalsFolder();
        const QString resolved = ResolveLinkTarget(stored, externals, QString());
        text = resolved.isEmpty() ? stored : resolved;
        // A map file tells its place; one that cannot be read shows its path.
        if (!resolved.isEmpty() && !IsLinkAddress(resolved)
            && resolved.endsWith(QLatin1String(".kml"), Qt::CaseInsensitive)) {
            const QString place = ReadKmlPlacemark(resolved);
            if (!place.isEmpty())
                text = place;
        }
        return true;
    }
    ListNotifyInfo document;
    document.topic = ObjectKind::Documents;
    document.itemId = target.TextID;
    document.mask = ListNotifyMask::FullName;
    if (RequestFromParent(document))
        text = document.name;
    // The document's name forms the first line, and the partner's text follows separately as RTF.
    text += QLatin1Char('\n');
    rtf = target.Text;
    return true;
}

void TextCoderWindow::Private::ShowLinkTipAt(QPoint point)
{
    const QPoint cursor = m_text->viewport()->mapToGlobal(point);
    const QRect square(cursor - QPoint(kLinkTipSquare / 2, kLinkTipSquare / 2), QSize(kLinkTipSquare, kLinkTipSquare));
    const int index = LinkIndexAtPoint(point);
    QString text;
    // A link item takes precedence; an address in the text itself is looked up just where no item
    // lies under the mouse.
    if (index < 0 && m_kind == RichText) {
        const int character = m_text->CharacterAtPoint(point);
        if (character >= 0)
            text = m_text->LinkAt(character);
    }
    ShowLinkTip(index, square, text);
}

void TextCoderWindow::Private::ShowLinkTip(int index, const QRect& square, QString text)
{
    QByteArray rtf;
    if (index >= 0) {
        // The texts of the link last shown are kept: every move of the
        // mouse over it would read its record and look for its file again.
        const qint32 id = m_links.at(index).row.ID;
        // UpdateLinkEffects and leaving the view reset the kept ID to 0, which forces a new read
        // here.
        if (id != m_tipLinkId) {
            GetLinkTipText(index, m_tipText, m_tipRtf);
            m_tipLinkId = id;
        }
        text = m_tipText;
        rtf = m_tipRtf;
    }
    if (text.isEmpty() && rtf.isEmpty()) {
        m_linkTip.Hide();
        return;
    }
    // Show comes first because BuildDocument is given no text and lays out what the tip already
    // holds.
    m_linkTip.Show(square, text, rtf);
    // As high as the text needs: a path is one line, an anchor's text more.
    QTextDocument measure;
    m_linkTip.BuildDocument(measure);
    measure.setTextWidth(kLinkTipWidth - kLinkTipPadding);
    // A measured height of 20.3 becomes 21 + 4 = 25 and is raised to 32; one of 200 becomes 204
    // and is cut to 160.
    const int height = std::clamp(int(std::ceil(measure.size().height())) + kLinkTipPadding / 2, kLinkTipMinHeight,
                                  kLinkTipMaxHeight);
    m_linkTip.SetTipSize(QSize(kLinkTipWidth, height));
}

// Opens no menu itself: it hides the tip and notes which link a menu command is meant for. The ID
// is cleared first, so a click beside any link does not leave the previous one pending.
void TextCoderWindow::Private::OpenLinkMenu(int index)
{
    m_pendingLinkId = 0;
    if (index < 0 || index >= m_links.size() || m_links.at(index).row.LinkID == 0)
        return;
    m_linkTip.Hide();
    m_pendingLinkId = m_links.at(index).row.ID;
}

// Follows a link by pairing press and release: the press notes the link, and the release acts if
// it lands on the same one. Moves with a button held show no tip, as they belong to a selection
// being dragged.
void TextCoderWindow::Private::LinkMouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() == Qt::NoButton)
            ShowLinkTipAt(mouse->position().toPoint());
        return;
    }
    case QEvent::Leave:
        m_linkTip.Hide();
        m_tipLinkId = 0;
        return;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Drops a flag left from an earlier release that no OnLinkClicked call consumed; it would
        // otherwise swallow the next click on an address.
        m_followedOnRelease = false;
        m_pressedLink = mouse->button() == Qt::LeftButton ? LinkIndexAtPoint(mouse->position().toPoint()) : -1;
        return;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int pressed = std::exchange(m_pressedLink, -1);
        // A click, not the end of a selection made by dragging.
        if (mouse->button() != Qt::LeftButton || pressed < 0 || m_text->textCursor().hasSelection()
            || LinkIndexAtPoint(mouse->position().toPoint()) != pressed)
            return;
        // Tells OnLinkClicked that this click is done, so that one click does not follow two
        // targets.
        m_followedOnRelease = true;
        FollowLink(pressed);
        m_linkTip.Hide();
        return;
    }
    case QEvent::ContextMenu: {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        // A menu opened from the keyboard has no mouse point to test, so it passes -1, which
        // clears the pending link.
        OpenLinkMenu(menu->reason() == QContextMenuEvent::Mouse ? LinkIndexAtPoint(menu->pos()) : -1);
        return;
    }
    default:
        return;
    }
}

// ---- Time marks -----------------------------------------------------------------

void TextCoderWindow::SetTimeMarks(QList<TimeMarkItem>* marks)
{
    // The list stays the caller's and just its pointer is kept, so it must live as long as it is
    // set here. LayoutTimeMarks also writes y and shown back into it. Null is accepted and shows
    // no marks.
    d->m_timeMarks = marks;
    if (d->m_showTimeMarks)
        Refresh(true);
}

void TextCoderWindow::SetShowTimeMarks(bool on)
{
    if (d->m_showTimeMarks == on)
        return;
    d->m_showTimeMarks = on;
    d->m_paragraphMargin->m_showMediaColumn = on;
    Refresh(true);
}

void TextCoderWindow::ToggleMarginColumn()
{
    d->m_paragraphMargin->m_showGeoStrip = !d->m_paragraphMargin->m_showGeoStrip;
    Refresh(true);
}

bool TextCoderWindow::IsMarginColumnShown() const
{
    return d->m_paragraphMargin->m_showGeoStrip;
}

// Builds a band for each mark that is not deleted and hands them to the paragraph margin. When
// marks are off or missing, the margin gets the emptied list, so that old bands disappear.
void TextCoderWindow::Private::LayoutTimeMarks()
{
    m_markBands.clear();
    if (m_kind != RichText || !m_showTimeMarks || !m_timeMarks || m_timeMarks->isEmpty()) {
        m_paragraphMargin->SetMediaMarks(&m_markBands, 0);
        return;
    }
    const VisibleRange range = VisibleTextRange(*m_text);
    const int clientBottom = m_text->viewport()->height();
    bool previousShown = false;
    for (qsizetype i = 0; i < m_timeMarks->size(); ++i) {
        TimeMarkItem& mark = (*m_timeMarks)[i];
        mark.shown = false;
        if (mark.editFlags & EditFlag::Deleted)
            continue;
        qsizetype next = i + 1;
        while (next < m_timeMarks->size() && (m_timeMarks->at(next).editFlags & EditFlag::Deleted))
            ++next;
        // A mark covers the text up to the next one not deleted, or up to the end of the text.
        // With marks at 100 and 300, a view starting at 200 still meets the first span.
        const int spanEnd = next < m_timeMarks->size() ? m_timeMarks->at(next).position : q->GetTextLength() - 1;
        MediaMarkBand band;
        band.id = mark.id;
        band.flags = kMarkNotLaidOut;
        if (spanEnd >= range.first && mark.position <= range.last) {
            const int y = i == 0 ? 0 : LineExtentAt(*m_text, mark.position).first;
            // The first mark below the bottom edge is still laid out if the one before it was
            // shown, but does not count as shown itself. In a view 500 high, marks at 450, 520 and
            // 600 give two visible bands, and the third keeps kMarkNotLaidOut.
            if (y <= clientBottom || previousShown) {
                mark.y = y;
                band.y = y;
                band.visible = true;
                band.flags = 0;
                mark.shown = y <= clientBottom;
            }
        }
        previousShown = mark.shown;
        m_markBands.append(band);
    }
    m_paragraphMargin->SetMediaMarks(&m_markBands, 0);
}
