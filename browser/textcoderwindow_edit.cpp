// The selection as coding data, the paragraph table, the text's notices
// (scrolling, selection, edits) and editing with its write-back iterators.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "browser/stripelayout.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "ui/sidecolumng.h"

#include <QAbstractTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

// ---- Notices of the text ------------------------------------------------------

void TextCoderWindow::TextScrolled()
{
    // The text tells of scrolling and of its changes from inside its
    // document's edit, where the layout is not final yet and cursors must
    // not come and go: the margins follow once that edit is over.
    d->ScheduleRelayout(false);
}

void TextCoderWindow::Private::ScheduleRelayout(bool afterEdit)
{
    m_relayoutAfterEdit = m_relayoutAfterEdit || afterEdit;
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QMetaObject::invokeMethod(q, [this] { RunScheduledRelayout(); }, Qt::QueuedConnection);
}

void TextCoderWindow::Private::RunScheduledRelayout()
{
    if (!m_relayoutPending)
        return;
    m_relayoutPending = false;
    if (std::exchange(m_relayoutAfterEdit, false))
        AfterTextChange();
    else
        RelayoutView();
}

void TextCoderWindow::FlushLayout()
{
    d->RunScheduledRelayout();
}

void TextCoderWindow::Private::RelayoutView()
{
    if (m_loading || m_kind != RichText)
        return;
    PositionStripes();
    LayoutMemoPositions();
    LayoutParagraphPositions();
    LayoutTimeMarks();
    m_memoMargin->update();
    m_paragraphMargin->update();
}

void TextCoderWindow::Private::ZoomChanged()
{
    if (!m_loading)
        q->Refresh(true);
}

void TextCoderWindow::Private::SelectionChanged() {}

void TextCoderWindow::Private::Activate()
{
    // The frame learns of the active pane through the focus.
}

void TextCoderWindow::Private::TextChanged(bool deleteKey)
{
    Q_UNUSED(deleteKey);
}

void TextCoderWindow::Private::OnContentsChange(int from, int removed, int added)
{
    if (m_loading || m_kind != RichText || (removed == 0 && added == 0))
        return;
    const bool editing = m_text->Editable();
    const QTextDocument* document = m_text->document();
    const int blocks = document->blockCount();
    if (!editing) {
        // Text set while not editing (loading, clearing) moves nothing.
        m_blockCount = blocks;
        return;
    }
    m_modified = true;
    // A pasted table brings positions that only the rich-edit text has (the
    // marks of its rows); deleting the last one takes them away.
    m_hasTables = HoldsTable(*document);
    // The text's undo and redo give back the text only: what is anchored in
    // it goes back to where it stood at the step reached, not where the
    // change would move it. Only an undo leaves a redo behind and fewer
    // steps than the last change reached.
    const bool replayed = m_replayingHistory
                          || (document->isRedoAvailable() && document->availableUndoSteps() < m_anchorHistory.Step());
    // Everything anchored moves by what really changed, counted in stored
    // positions: a table row counts its row marks too.
    const FollowedEdit followed = FollowEditText(from, removed, added);
    const TextEdit& edit = followed.edit;
    if (replayed) {
        m_anchorHistory.Restore(document->availableUndoSteps(), Anchored());
    } else {
        if (edit.removed != 0 || edit.added != 0) {
            TrackTextEdit(m_stripes, m_memos, m_links, m_timeMarks, edit.position, edit.removed, edit.added);
            if (m_textEdits.isEmpty() || !MergeTextEdit(m_textEdits.last(), edit))
                m_textEdits.append(edit);
        }
        const int reported = followed.reportedEnd - followed.reportedStart;
        if (reported > 0 && (followed.reportedStart != edit.position || reported != edit.added)) {
            // The paragraphs reported may have taken a new format: the codings
            // over them store their segments again.
            TrackTextEdit(m_stripes, m_memos, m_links, m_timeMarks, followed.reportedStart, reported, reported);
        }
        m_anchorHistory.Record(document->availableUndoSteps(), Anchored());
    }

    // Paragraphs: a new or removed paragraph end rebuilds the table; other
    // changes shift the paragraphs after the change.
    const int start = edit.position;
    if (blocks != m_blockCount || m_paragraphsDirty) {
        // Rebuilt once the edit is over: it measures the text.
        m_blockCount = blocks;
        m_paragraphsDirty = true;
    } else {
        const int delta = edit.added - edit.removed;
        QList<quint32>& pairs = m_paragraphs.characters;
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            if (int(pairs[i + 1]) < start)
                continue;
            if (int(pairs[i]) > start)
                pairs[i] = quint32(std::max(0, int(pairs[i]) + delta));
            pairs[i + 1] = quint32(std::max(int(pairs[i]), int(pairs[i + 1]) + delta));
            m_paragraphMap[i] = qint32(pairs[i]);
            m_paragraphMap[i + 1] = qint32(pairs[i + 1]);
        }
    }
    m_textLength = int(m_editText.size());
    ScheduleRelayout(true);
}

bool TextCoderWindow::Private::HoldsTable(const QTextDocument& document)
{
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    return std::any_of(frames.begin(), frames.end(), [](QTextFrame* frame) { return qobject_cast<QTextTable*>(frame); });
}

void TextCoderWindow::Private::TakeEditText()
{
    // The text's map stays while editing: it follows each change and
    // reports the stretch that changed.
    m_editText = m_text->TextMap().text();
}

TextCoderWindow::Private::FollowedEdit TextCoderWindow::Private::FollowEditText(int from, int removed, int added)
{
    // The map has followed the change already; it is built again where it
    // could not.
    const QString& now = m_text->TextMap().text();
    const CRichEditCtrlEx::FollowedChange& followed = m_text->LastFollowedChange();
    rtf::RichTextMap::TextChange region = followed.text;
    const int before = int(m_editText.size());
    const bool known = followed.position == from && followed.removed == removed && followed.added == added
                       && region.start >= 0 && region.start + region.removed <= before
                       && before - region.removed + region.added == int(now.size());
    if (!known) {
        // Not the change the map followed: the whole texts are compared.
        region = {0, before, int(now.size())};
    }
    const QStringView after = QStringView(now).mid(region.start, region.added);
    qint32 earliest = 0;
    TextEdit edit = NarrowTextEdit(region.start, QStringView(m_editText).mid(region.start, region.removed), after,
                                   &earliest);
    if (earliest < edit.position) {
        // Where the change could lie at several places (a letter typed
        // beside the same letter) it lies where it was made: it ends at the
        // caret when typed, pasted or deleted there. Else it keeps its
        // latest place: a table row taken out is reported from the cell
        // mark before it, whose row it is no part of.
        const int caretStart = FromDoc(m_text->textCursor().position()) - edit.added;
        if (caretStart >= earliest && caretStart <= edit.position)
            edit.position = caretStart;
    }
    m_editText.replace(region.start, region.removed, after.data(), after.size());
    return {edit, FromDoc(from), FromDoc(from + added)};
}

AnchoredItems TextCoderWindow::Private::Anchored()
{
    return {m_stripes, m_memos, m_links, m_timeMarks, m_textEdits};
}

void TextCoderWindow::Private::ReplayTextHistory(bool redo, bool all)
{
    QTextDocument* document = m_text->document();
    {
        const QScopedValueRollback replaying(m_replayingHistory, true);
        do {
            if (redo ? !document->isRedoAvailable() : !document->isUndoAvailable())
                break;
            if (redo)
                m_text->redo();
            else
                m_text->undo();
        } while (all);
    }
    // Also where the step's change was no change of the text's characters.
    if (m_anchorHistory.Restore(document->availableUndoSteps(), Anchored()))
        ScheduleRelayout(true);
}

bool TextCoderWindow::Private::UndoKey(bool redo)
{
    if (redo)
        q->Redo();
    else
        q->Undo();
    return true;
}

void TextCoderWindow::Private::AfterTextChange()
{
    // Lanes and positions follow every keystroke; they measure only the
    // part of the text in view.
    if (std::exchange(m_paragraphsDirty, false))
        RebuildParagraphs();
    UpdateStripeLines();
    LayoutStripeLanes();
    PositionStripes();
    LayoutMemos();
    LayoutMemoPositions();
    LayoutParagraphPositions();
    UpdateLinkEffects();
    LayoutTimeMarks();
    m_memoMargin->update();
    m_paragraphMargin->update();
}

// ---- Paragraphs ----------------------------------------------------------------

void TextCoderWindow::Private::RebuildParagraphs()
{
    m_paragraphs.characters.clear();
    m_paragraphMap.clear();
    if (m_kind == RichText) {
        m_paragraphMap = GetParagraphRanges(*m_text);
        for (const qint32 value : std::as_const(m_paragraphMap))
            m_paragraphs.characters.append(quint32(value));
    }
    m_paragraphs.positions.fill(0, m_paragraphs.characters.size());
    m_paragraphs.firstSlot = 0;
    m_paragraphs.lastSlot = -1;
    m_blockCount = m_text->document()->blockCount();
    const int count = q->GetParagraphCount();
    const int needed = std::max(BrowserLayout::MinMarginWidth, m_paragraphMargin->MeasureNumberWidth(std::max(1, count)));
    if (m_kind == RichText && needed != m_paragraphWidth) {
        m_paragraphWidth = needed;
        LayoutChildren();
    }
}

void TextCoderWindow::Private::LayoutParagraphPositions()
{
    m_paragraphs.firstSlot = 0;
    m_paragraphs.lastSlot = -1;
    const QList<quint32>& pairs = m_paragraphs.characters;
    if (m_kind != RichText || pairs.isEmpty())
        return;
    m_paragraphs.positions.resize(pairs.size());
    const VisibleRange range = VisibleTextRange(*m_text);
    // The first paragraph whose end reaches the view.
    qsizetype low = 0;
    qsizetype high = pairs.size() / 2;
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (int(pairs[2 * middle + 1]) < range.first)
            low = middle + 1;
        else
            high = middle;
    }
    for (qsizetype k = low; k < pairs.size() / 2; ++k) {
        const int start = int(pairs[2 * k]);
        if (start > range.last)
            break;
        const int slot = int(2 * k);
        m_paragraphs.positions[slot] = LineExtentAt(*m_text, start).first;
        m_paragraphs.positions[slot + 1] = LineExtentAt(*m_text, int(pairs[2 * k + 1])).second;
        if (m_paragraphs.lastSlot < 0)
            m_paragraphs.firstSlot = slot;
        m_paragraphs.lastSlot = slot;
    }
}

int TextCoderWindow::GetParagraphAt(int position, bool endBased, int index, int x1) const
{
    if (d->m_kind == Pdf || d->m_kind == Picture) {
        qint32 page = 1, start = -1, end = -1, left = 0, right = 0, isText = 0;
        if (!d->m_viewer || !d->m_viewer->GetSelection(index, page, start, end, left, right, isText))
            return 0;
        return endBased ? start : end + 1;
    }
    if (d->m_kind == Table)
        return x1 + 1;
    // Both rules find the first matching paragraph by halving.
    return ParagraphOfPosition(position, endBased, d->m_paragraphMap);
}

int TextCoderWindow::GetParagraphStart(int n) const
{
    if (n < 1 || n > GetParagraphCount())
        return -1;
    return int(d->m_paragraphs.characters[2 * (n - 1)]);
}

bool TextCoderWindow::ParagraphAtY(int y, int& paragraph, int& position)
{
    if (d->m_kind != RichText)
        return false;
    const int at = d->m_text->CharFromPos(QPoint(0, y));
    paragraph = GetParagraphAt(at, true, 0, 0);
    position = paragraph > 0 ? GetParagraphStart(paragraph) : at;
    return paragraph > 0;
}

void TextCoderWindow::Private::ScrollTextLines(int lines)
{
    QScrollBar* bar = m_text->verticalScrollBar();
    bar->setValue(bar->value() + lines * bar->singleStep());
}

bool TextCoderWindow::GoToParagraph(int n, bool toTop)
{
    if (d->m_kind == Pdf)
        return false;
    if (d->m_kind != RichText || n < 1 || n > GetParagraphCount())
        return false;
    const int start = int(d->m_paragraphs.characters[2 * (n - 1)]);
    const int end = int(d->m_paragraphs.characters[2 * (n - 1) + 1]);
    d->m_text->SetSel(end, start);
    if (toTop) {
        const QRect rect = d->m_text->cursorRect(d->m_text->textCursor());
        QScrollBar* bar = d->m_text->verticalScrollBar();
        bar->setValue(bar->value() + rect.top());
    } else {
        d->m_text->ensureCursorVisible();
    }
    d->RelayoutView();
    d->m_text->setFocus();
    return true;
}

void TextCoderWindow::ExtendSelectionToParagraph(int n)
{
    if (d->m_kind != RichText || n < 1 || n > GetParagraphCount())
        return;
    int start = 0;
    int end = 0;
    d->m_text->GetSel(start, end);
    const int paragraphStart = GetParagraphStart(n);
    if (paragraphStart < start)
        d->m_text->SetSel(paragraphStart, end);
    else
        d->m_text->SetSel(start, n < GetParagraphCount() ? GetParagraphStart(n + 1) : GetTextLength() - 1);
    d->m_text->setFocus();
}

// ---- The selection as coding data -------------------------------------------------

bool TextCoderWindow::GetSelection(qint32& page, qint32& start, qint32& end, qint32& x1, qint32& x2, qint32& isText,
                                   int index) const
{
    page = 1;
    start = end = -1;
    x1 = x2 = 0;
    isText = 0;
    switch (d->m_kind) {
    case RichText: {
        // Cells of a table not in one stretch of the text are a range each.
        const std::vector<CRichEditCtrlEx::TextRange> ranges = d->m_text->GetSelRanges();
        if (index < 0 || index >= int(ranges.size()))
            return false;
        isText = 1;
        start = ranges[size_t(index)].start;
        end = ranges[size_t(index)].end;
        return true;
    }
    case Pdf:
    case Picture:
    case Table:
        return d->m_viewer && d->m_viewer->GetSelection(index, page, start, end, x1, x2, isText);
    default:
        return false;
    }
}

int TextCoderWindow::CaretPosition() const
{
    if (d->m_kind != RichText)
        return -1;
    int from = 0;
    int to = 0;
    d->m_text->GetSel(from, to);
    return std::min(from, to);
}

void TextCoderWindow::Private::EnterPressed()
{
    emit q->EnterPressedInText();
}

bool TextCoderWindow::HasSelection() const
{
    qint32 page, start, end, x1, x2, isText;
    return GetSelection(page, start, end, x1, x2, isText, 0);
}

QString TextCoderWindow::GetSelectedText(int maxLength, int index) const
{
    switch (d->m_kind) {
    case Table: {
        const QString text = TableView() ? TableView()->PieceText(index) : QString();
        return maxLength >= 0 ? CutToUnits(text, maxLength) : text;
    }
    case RichText: {
        qint32 page, start, end, x1, x2, isText;
        if (!GetSelection(page, start, end, x1, x2, isText, index))
            return {};
        return GetRichEditTextRange(d->m_text, start, end, maxLength);
    }
    case Pdf: {
        QString text = d->m_viewer ? d->m_viewer->SelectedText() : QString();
        if (maxLength >= 0 && text.size() > maxLength) {
            text = CutToUnits(text, maxLength);
            const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
            if (blank > 0)
                text.truncate(blank);
        }
        return text;
    }
    case Picture:
        return LoadString(BrowserText::ImagePreview);
    default:
        return {};
    }
}

bool TextCoderWindow::GetSelectionRtf(QByteArray& bytes, int index) const
{
    bytes.clear();
    if (d->m_kind == RichText) {
        qint32 page, start, end, x1, x2, isText;
        if (!GetSelection(page, start, end, x1, x2, isText, index))
            return false;
        // Backgrounds and link marks are no part of the text: the range
        // streams out as it is stored, as the stored text of a coding of it
        // is written.
        d->m_text->StreamOutRange(&bytes, start, end, RtfOutOption::Selection | RtfOutOption::WithObjects);
        return !bytes.isEmpty();
    }
    if ((d->m_kind == Pdf || d->m_kind == Picture || d->m_kind == Table) && d->m_viewer) {
        const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
        if (d->m_kind == Table)
            hidden->SetText(TableView() ? TableView()->PieceText(index) : QString());
        else
            hidden->SetText(d->m_kind == Picture ? LoadString(BrowserText::ImagePreview) : d->m_viewer->SelectedText());
        hidden->StreamOutRtf(&bytes, RtfOutOption::WholeText);
        return true;
    }
    return false;
}

void TextCoderWindow::GetSelectionCoverage(qint32& length, double& percent, int index) const
{
    length = 0;
    percent = 0;
    if (d->m_kind == Table) {
        qint32 page, start, end, x1, x2, isText;
        if (!GetSelection(page, start, end, x1, x2, isText, index))
            return;
        length = end - start;
        const int total = GetTextLength();
        if (total > 0)
            percent = double(length) / total * 100.0;
        return;
    } else if (IDocumentViewer* viewer = Viewer()) {
        double whole = 0;
        double part = 0;
        viewer->GetSelectionCoverage(index, whole, part);
        length = qint32(std::min(part, double(std::numeric_limits<qint32>::max())));
        if (whole > 0)
            percent = part / whole * 100.0;
        return;
    }
    qint32 page, start, end, x1, x2, isText;
    if (d->m_kind != RichText || !GetSelection(page, start, end, x1, x2, isText, index))
        return;
    length = end - start;
    const int total = GetTextLength();
    if (total > 0)
        percent = double(length) / total * 100.0;
}

void TextCoderWindow::SelectSegment(int start, int end, int page, int x1, int x2, int isText)
{
    if (IDocumentViewer* viewer = Viewer()) {
        viewer->SetSelection(page, x1, start, x2, end, isText != 0);
        return;
    }
    if (d->m_kind != RichText)
        return;
    // From the end back to the start, so the view scrolls to the start.
    d->m_text->SetSel(end, start);
    d->m_text->ensureCursorVisible();
    d->RelayoutView();
}

// ---- Editing -----------------------------------------------------------------------

bool TextCoderWindow::SetEditable(bool on)
{
    if (d->m_kind == Table) {
        // Cells stay editable; on and off only say whether edits wait for
        // the commit.
        if (on && !d->m_tableEdited)
            d->m_editStartLength = GetTextLength();
        d->m_tableEdited = on && TableView() && TableView()->IsLoaded();
        return d->m_tableEdited || !on;
    }
    if (d->m_kind != RichText)
        return false;
    d->m_blockCount = d->m_text->document()->blockCount();
    const bool starts = on && !d->m_text->Editable();
    if (starts) {
        d->m_editStartLength = GetTextLength();
        d->TakeEditText();
    } else if (!on) {
        d->m_editText.clear();
    }
    const bool changed = d->m_text->SetEditable(on);
    // The text starts editing with no undo history, and ends it without one.
    if (starts)
        d->m_anchorHistory.Start(d->Anchored());
    else if (!on)
        d->m_anchorHistory.Clear();
    return changed;
}

const QList<TextEdit>& TextCoderWindow::TextEdits() const
{
    return d->m_textEdits;
}

void TextCoderWindow::ForgetTextEdits()
{
    d->m_textEdits.clear();
}

void TextCoderWindow::ItemsStored()
{
    const auto deleted = [](const auto& item) { return bool(item.editFlags & EditFlag::Deleted); };
    const auto stored = [](auto& items) {
        for (auto& item : items)
            item.editFlags &= ~EditFlag::Edited;
    };
    stored(d->m_stripes);
    stored(d->m_memos);
    stored(d->m_links);
    if (d->m_timeMarks)
        stored(*d->m_timeMarks);
    // The stripe margin draws its records index for index with the stripes.
    for (qsizetype i = d->m_stripes.size() - 1; i >= 0; --i) {
        if (!deleted(d->m_stripes[i]))
            continue;
        if (d->m_hotCoding == d->m_stripes[i].row.ID)
            d->m_hotCoding = 0;
        d->m_stripes.removeAt(i);
        if (i < d->m_stripeRecords.size())
            d->m_stripeRecords.removeAt(i);
    }
    d->m_stripeMargin->SetStripes(&d->m_stripeRecords);
    if (d->m_memos.removeIf(deleted) > 0)
        d->SyncMemoMarks();
    if (d->m_links.removeIf(deleted) > 0)
        d->UpdateLinkEffects();
    if (d->m_timeMarks)
        d->m_timeMarks->removeIf(deleted);
}

void TextCoderWindow::FollowParagraphs()
{
    if (d->m_kind != RichText)
        return;
    // Built anew: text typed into an empty paragraph, or a paragraph end in
    // place of a blank, numbers the paragraphs anew without any change of
    // the count of blocks.
    d->m_paragraphsDirty = false;
    d->RebuildParagraphs();
    // A stripe keeps the paragraphs stored on its coding until this write:
    // any that differ from those shown now are written, also where no edit
    // moved the coding.
    for (StripeItem& stripe : d->m_stripes) {
        if (!stripe.Live())
            continue;
        const auto [start, finish] = CodingParagraphs(stripe.row.StartChar, stripe.row.FinishChar);
        if (start == stripe.row.StartPara && finish == stripe.row.FinishPara)
            continue;
        stripe.row.StartPara = start;
        stripe.row.FinishPara = finish;
        stripe.editFlags |= EditFlag::Edited;
    }
    for (InTextMemoItem& memo : d->m_memos) {
        if (memo.editFlags & EditFlag::Deleted)
            continue;
        const int paragraph = GetParagraphAt(memo.row.Pos, true, 0, 0);
        if (paragraph == memo.row.Paragraph)
            continue;
        memo.row.Paragraph = paragraph;
        memo.editFlags |= EditFlag::Edited;
    }
}

const ParagraphMap& TextCoderWindow::ParagraphRanges() const
{
    return d->m_paragraphMap;
}

std::pair<int, int> TextCoderWindow::CodingParagraphs(qint32 start, qint32 finish) const
{
    return ParagraphsOfExtent(start, finish, d->m_paragraphMap);
}

void TextCoderWindow::NoteCommitRefused()
{
    d->m_commitRefused = true;
    // Nothing was stored: every item keeps what the edits did to it, for
    // the next store, which is measured against the text as it stood when
    // editing began, not as it stands now.
    const int startLength = d->m_editStartLength;
    SetEditable(true);
    d->m_editStartLength = startLength;
}

bool TextCoderWindow::IsEditMode() const
{
    if (d->m_kind == Table)
        return d->m_tableEdited;
    return d->m_kind == RichText && d->m_text->Editable();
}

namespace {

void ToggleEffect(CSideColumnG* text, const std::function<bool(const QTextCharFormat&)>& has,
                  const std::function<void(QTextCharFormat&, bool)>& set)
{
    QTextCursor cursor = text->textCursor();
    QTextCharFormat format;
    set(format, !has(cursor.charFormat()));
    cursor.mergeCharFormat(format);
    text->mergeCurrentCharFormat(format);
}

}  // namespace

void TextCoderWindow::ToggleBold()
{
    if (!IsEditMode())
        return;
    ToggleEffect(d->m_text, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; },
                 [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    d->m_modified = true;
}

void TextCoderWindow::ToggleItalic()
{
    if (!IsEditMode())
        return;
    ToggleEffect(d->m_text, [](const QTextCharFormat& f) { return f.fontItalic(); },
                 [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    d->m_modified = true;
}

void TextCoderWindow::ToggleUnderline()
{
    if (!IsEditMode())
        return;
    ToggleEffect(d->m_text, [](const QTextCharFormat& f) { return f.fontUnderline(); },
                 [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    d->m_modified = true;
}

void TextCoderWindow::SetFontSize(int points)
{
    if (!IsEditMode() || points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    d->m_text->mergeCurrentCharFormat(format);
    d->m_modified = true;
}

void TextCoderWindow::SetFontFace(const QString& face)
{
    if (!IsEditMode() || face.isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies({face});
    d->m_text->mergeCurrentCharFormat(format);
    d->m_modified = true;
}

void TextCoderWindow::CopySelection()
{
    if (d->m_kind == RichText)
        d->m_text->copy();
    else if (TableView())
        TableView()->Copy();
}

void TextCoderWindow::Cut()
{
    if (TableView()) {
        TableView()->Cut();
        return;
    }
    if (CanCut())
        d->m_text->cut();
}

void TextCoderWindow::Paste()
{
    if (TableView()) {
        TableView()->Paste();
        return;
    }
    if (CanPaste()) {
        CleanClipboardRtfLinks();
        d->m_text->paste();
    }
}

bool TextCoderWindow::CanUndo() const
{
    return IsEditMode() && d->m_text->document()->isUndoAvailable();
}

bool TextCoderWindow::CanRedo() const
{
    return IsEditMode() && d->m_text->document()->isRedoAvailable();
}

void TextCoderWindow::Undo()
{
    if (CanUndo())
        d->ReplayTextHistory(false, false);
}

void TextCoderWindow::Redo()
{
    if (CanRedo())
        d->ReplayTextHistory(true, false);
}

void TextCoderWindow::UndoAll()
{
    if (!CanUndo())
        return;
    d->m_text->setUpdatesEnabled(false);
    d->ReplayTextHistory(false, true);
    d->m_text->setUpdatesEnabled(true);
    Refresh(true);
}

void TextCoderWindow::WrapLines(int n)
{
    if (!IsEditMode() || n <= 0)
        return;
    const QString text = d->m_text->TextMap().text();
    QList<int> breaks;
    int count = 0;
    int lastBlank = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            count = 0;
            lastBlank = -1;
            continue;
        }
        if (c == QLatin1Char(' '))
            lastBlank = i;
        if (++count > n && lastBlank >= 0) {
            breaks.append(lastBlank);
            count = i - lastBlank;
            lastBlank = -1;
        }
    }
    // Each blank becomes a paragraph end: one position for one, so nothing
    // anchored moves.
    QTextCursor cursor(d->m_text->document());
    cursor.beginEditBlock();
    for (qsizetype k = breaks.size() - 1; k >= 0; --k) {
        cursor.setPosition(d->ToDoc(breaks[k]));
        cursor.setPosition(d->ToDoc(breaks[k]) + 1, QTextCursor::KeepAnchor);
        cursor.insertBlock();
    }
    cursor.endEditBlock();
    d->m_text->SetSel(0, 0);
    Refresh(true);
}

void TextCoderWindow::BeginBulkUpdate()
{
    if (d->m_kind != RichText)
        return;
    d->m_text->setUpdatesEnabled(false);
    d->m_stripeMargin->setUpdatesEnabled(false);
    d->m_memoMargin->setUpdatesEnabled(false);
    d->m_paragraphMargin->setUpdatesEnabled(false);
}

void TextCoderWindow::EndBulkUpdate()
{
    if (d->m_kind != RichText)
        return;
    for (QWidget* child : {static_cast<QWidget*>(d->m_text), static_cast<QWidget*>(d->m_stripeMargin),
                           static_cast<QWidget*>(d->m_memoMargin), static_cast<QWidget*>(d->m_paragraphMargin)})
        child->setUpdatesEnabled(true);
    InvalidateAll();
}

// ---- Write-back iterators ------------------------------------------------------------

bool TextCoderWindow::NextEditedStripe(bool restart, CodingRecord& row, bool& deleted)
{
    if (restart)
        d->m_stripeIterator = 0;
    while (d->m_stripeIterator < d->m_stripes.size() && !(d->m_stripes[d->m_stripeIterator].editFlags & EditFlag::Edited))
        ++d->m_stripeIterator;
    if (d->m_stripeIterator >= d->m_stripes.size())
        return false;
    const StripeItem& stripe = d->m_stripes[d->m_stripeIterator++];
    row = stripe.row;
    deleted = stripe.editFlags & EditFlag::Deleted;
    if (deleted)
        return true;
    if (d->m_kind == RichText) {
        // The segment's text as it is now, through the control's selection.
        const QTextCursor kept = d->m_text->textCursor();
        const int scroll = d->m_text->verticalScrollBar()->value();
        const QSignalBlocker block(d->m_text);
        d->m_text->SetSel(row.StartChar, row.FinishChar);
        row.Text.clear();
        d->m_text->StreamOutRtf(&row.Text, RtfOutOption::Selection | RtfOutOption::WithObjects);
        // The preview is the coding's own text, not all the cells a
        // selection of it would show.
        row.Preview = GetRichEditTextRange(d->m_text, row.StartChar, row.FinishChar, 63);
        // Its share is its extent: a selection of an extent that runs from
        // a cell into the next row selects cells, and one of them is a
        // range of its own.
        const int length = GetTextLength();
        row.Area = length > 0 ? std::abs(row.FinishChar - row.StartChar) : 0;
        row.Coverage = length > 0 ? row.Area * 100.0 / length : 0.0;
        d->m_text->setTextCursor(kept);
        d->m_text->verticalScrollBar()->setValue(scroll);
    } else if (d->m_kind == Table) {
        d->RefreshTableStripeText(row);
    }
    return true;
}

bool TextCoderWindow::NextEditedMemo(bool restart, MemoRow& row, bool& deleted)
{
    if (restart)
        d->m_memoIterator = 0;
    while (d->m_memoIterator < d->m_memos.size() && !(d->m_memos[d->m_memoIterator].editFlags & EditFlag::Edited))
        ++d->m_memoIterator;
    if (d->m_memoIterator >= d->m_memos.size())
        return false;
    const InTextMemoItem& memo = d->m_memos[d->m_memoIterator++];
    row = memo.row;
    deleted = memo.editFlags & EditFlag::Deleted;
    return true;
}

bool TextCoderWindow::NextEditedLink(bool restart, LinkRow& row, bool& deleted)
{
    if (restart)
        d->m_linkIterator = 0;
    while (d->m_linkIterator < d->m_links.size() && !(d->m_links[d->m_linkIterator].editFlags & EditFlag::Edited))
        ++d->m_linkIterator;
    if (d->m_linkIterator >= d->m_links.size())
        return false;
    const LinkItem& link = d->m_links[d->m_linkIterator++];
    row = link.row;
    deleted = link.editFlags & EditFlag::Deleted;
    if (!deleted && d->m_kind == RichText && link.row.LinkID != -1) {
        // An anchor keeps its rich text; an external link keeps its target.
        const QTextCursor kept = d->m_text->textCursor();
        const int scroll = d->m_text->verticalScrollBar()->value();
        const QSignalBlocker block(d->m_text);
        d->m_text->SetSel(link.row.StartChar, link.row.FinishChar);
        row.Text.clear();
        d->m_text->StreamOutRtf(&row.Text, RtfOutOption::Selection | RtfOutOption::WithObjects);
        d->m_text->setTextCursor(kept);
        d->m_text->verticalScrollBar()->setValue(scroll);
    }
    return true;
}

bool TextCoderWindow::NextEditedTimeMark(bool restart, TimeMarkItem& mark, bool& deleted)
{
    if (restart)
        d->m_markIterator = 0;
    if (!d->m_timeMarks)
        return false;
    while (d->m_markIterator < d->m_timeMarks->size() && !(d->m_timeMarks->at(d->m_markIterator).editFlags & EditFlag::Edited))
        ++d->m_markIterator;
    if (d->m_markIterator >= d->m_timeMarks->size())
        return false;
    mark = d->m_timeMarks->at(d->m_markIterator++);
    deleted = mark.editFlags & EditFlag::Deleted;
    return true;
}
