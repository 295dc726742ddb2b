// The browser's outer surface: profile settings, zoom, the context search
// and the header between the codes column and the text.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "foundation/filehelpers.h"
#include "foundation/programpaths.h"
#include "platform/profile/privateprofile.h"
#include "ui/sidecolumng.h"

#include <QHeaderView>
#include <QStringList>

#include <algorithm>

namespace {

// Keeps the browser's display settings in the program profile and carries out zoom, context
// search, range selection, committing and header drags for whichever document kind is shown. Each
// public command branches on the kind: rich text goes to the text control, a table to the table
// view, the rest to the viewer. Search hits share one state, which stepping, selecting and
// answering all read. The width and side of the codes column are shared too: loading sets them,
// header drags change them, saving writes them back. PDF settings are read separately, when they
// are first applied.
const QString kSection = QStringLiteral("TextCoderWindow");

// One part that is no number discards the whole list, so the callers' size checks fail and their
// defaults stay: "1, 120, 0" gives three numbers, "1, x, 0" none. Empty parts are skipped rather
// than counted, so "1,,0" gives two.
QList<int> ParseNumbers(const QString& text)
{
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        numbers.append(value);
    }
    return numbers;
}

}  // namespace

// ---- Settings -------------------------------------------------------------------

void TextCoderWindow::Private::LoadSettings()
{
    // The defaults are set before the profile path is tested, so they hold without a profile too.
    m_codesLeft = true;
    m_codesWidth = BrowserLayout::MinMarginWidth;
    m_showLabels = true;
    if (g_program.ProfilePath.isEmpty())
        return;
    const PrivateProfile profile(g_program.ProfilePath);
    const QList<int> settings = ParseNumbers(profile.GetString(kSection, QStringLiteral("Settings")));
    if (settings.size() >= 3) {
        m_codesLeft = settings[0] != 0;
        m_codesWidth = std::max(settings[1], BrowserLayout::MinMarginWidth);
        m_showLabels = settings[2] != 0;
    }
    m_stripeMargin->m_showLabels = m_showLabels;
    // The fourth number is optional: with three numbers, or an unreadable entry, extended tips are
    // on.
    m_stripeMargin->m_extendedTip = settings.size() < 4 || settings[3] != 0;
    const QList<int> filter = ParseNumbers(profile.GetString(kSection, QStringLiteral("Filter")));
    if (filter.size() >= 3) {
        m_userFilterOn = filter[0] != 0;
        m_activatedFilterOn = filter[1] != 0;
        // A stored 0 switches colour-all off; it starts off anyway.
        if (filter[2] == 0)
            m_colourAll = false;
    }
    m_userFilter = profile.GetString(kSection, QStringLiteral("FilterUser"));
    m_paragraphMargin->m_showGeoStrip = profile.GetInt(kSection, QStringLiteral("ShowGeoLinksBar"), 0) != 0;
    // The section is moved only when the header disagrees with the setting. Section 0 is the codes
    // column, so visual place 0 means it lies left of the text.
    if (m_codesLeft != (m_header->visualIndex(0) == 0))
        m_header->moveSection(m_header->visualIndex(0), m_codesLeft ? 0 : 1);
}

// The order of the numbers in each entry must match the indexes LoadSettings reads, since the
// entries carry no names.
void TextCoderWindow::Private::SaveSettings() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    profile.WriteString(kSection, QStringLiteral("Settings"),
                        QStringLiteral("%1, %2, %3, %4").arg(int(m_codesLeft)).arg(m_codesWidth).arg(int(m_showLabels)).arg(int(m_stripeMargin->m_extendedTip)));
    profile.WriteString(kSection, QStringLiteral("Filter"),
                        QStringLiteral("%1, %2, %3").arg(int(m_userFilterOn)).arg(int(m_activatedFilterOn)).arg(int(m_colourAll)));
    profile.WriteString(kSection, QStringLiteral("FilterUser"), m_userFilter);
    profile.WriteInt(kSection, QStringLiteral("ShowGeoLinksBar"), m_paragraphMargin->m_showGeoStrip ? 1 : 0);
    // Values the viewer never read stay as they are.
    if (!m_viewerSettingsRead)
        return;
    // The getters are asked rather than the fields, so what the user switched in an open PDF
    // viewer is what gets stored.
    profile.WriteInt(kSection, QStringLiteral("ShowBookmarks"), PdfBookmarksShown() ? 1 : 0);
    profile.WriteInt(kSection, QStringLiteral("PdfContinousView"), PdfContinuous() ? 1 : 0);
}

// The profile is read once at most; later calls only pass the remembered values to the viewer, and
// only when it shows a PDF.
void TextCoderWindow::Private::ApplyViewerSettings()
{
    if (!m_viewerSettingsRead && !g_program.ProfilePath.isEmpty()) {
        const PrivateProfile profile(g_program.ProfilePath);
        m_pdfBookmarks = profile.GetInt(kSection, QStringLiteral("ShowBookmarks"), 0) != 0;
        m_pdfContinuous = profile.GetInt(kSection, QStringLiteral("PdfContinousView"), 1) != 0;
        m_viewerSettingsRead = true;
    }
    if (m_viewerKind != Pdf || !m_viewer)
        return;
    m_viewer->SetContinuous(m_pdfContinuous);
    // The viewer offers only a toggle here, so its state is checked first; calling it with the
    // window already open would close it.
    if (m_pdfBookmarks && !m_viewer->HasBookmarksWindow())
        m_viewer->ToggleBookmarks();
}

// An open PDF viewer knows the current state; without one the remembered setting answers.
bool TextCoderWindow::Private::PdfContinuous() const
{
    return m_viewerKind == Pdf && m_viewer ? m_viewer->IsContinuous() : m_pdfContinuous;
}

bool TextCoderWindow::Private::PdfBookmarksShown() const
{
    return m_viewerKind == Pdf && m_viewer ? m_viewer->HasBookmarksWindow() : m_pdfBookmarks;
}

// ---- Zoom -------------------------------------------------------------------------

void TextCoderWindow::ZoomIn()
{
    // With no document shown, no branch applies and the call does nothing.
    if (d->m_kind == RichText)
        d->m_text->ZoomIn();
    else if (TableView())
        TableView()->ZoomIn();
    else if (IDocumentViewer* viewer = Viewer())
        viewer->ZoomIn();
}

void TextCoderWindow::ZoomOut()
{
    if (d->m_kind == RichText)
        d->m_text->ZoomOut();
    else if (TableView())
        TableView()->ZoomOut();
    else if (IDocumentViewer* viewer = Viewer())
        viewer->ZoomOut();
}

void TextCoderWindow::ZoomReset()
{
    if (d->m_kind == RichText)
        d->m_text->ZoomReset();
    else if (TableView())
        TableView()->ZoomReset();
    else if (IDocumentViewer* viewer = Viewer())
        viewer->ZoomReset();
}

// ---- Context search ---------------------------------------------------------------

QList<qint32> TextCoderWindow::Private::FindPageHits(const QStringList& pages, const QString& searched, QList<qint32>& hitPages)
{
    // The two lists run in parallel: hit i lies at positions[i] on page hitPages[i], counted from
    // 1. The empty search must return early, because the inner loop advances by the length of the
    // searched text and would never end with a length of 0.
    QList<qint32> positions;
    hitPages.clear();
    if (searched.isEmpty())
        return positions;
    // Both sides lower-cased one unit at a time: the search is without
    // regard to case, and a hit keeps its position on the page.
    QString wanted = searched;
    LowerCase(wanted);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        QString text = pages[page];
        LowerCase(text);
        // Hits do not overlap: "aa" in "aaaa" is found at 0 and 2.
        for (qsizetype at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + wanted.size())) {
            positions.append(qint32(at));
            hitPages.append(qint32(page + 1));
        }
    }
    return positions;
}

// Tables have their own search. For the other kinds a search replaces the hits, next and previous
// step through them, and every request, a reset included, ends with the hits filling in the
// answer.
bool TextCoderWindow::OnContextSearch(ContextSearchRequest& request)
{
    if (d->m_kind == Table)
        return d->TableContextSearch(request);
    switch (request.code) {
    case ContextSearchCode::Reset: d->m_hits.Reset(); break;
    case ContextSearchCode::Search:
        // Only a PDF search fills the page list again. Left over from an earlier PDF, it would
        // give wrong pages to hits in a rich text, which use page 1.
        d->m_hitPages.clear();
        if (d->m_kind == RichText)
            d->m_hits.SetHits(FindContextHits(*d->m_text, request.text), qint32(request.text.size()));
        else if (d->m_kind == Pdf && Viewer())
            d->m_hits.SetHits(d->FindPageHits(Viewer()->GetPageTexts(), request.text, d->m_hitPages),
                           qint32(request.text.size()));
        else
            d->m_hits.Reset();
        break;
    case ContextSearchCode::Next: d->m_hits.Next(); break;
    case ContextSearchCode::Previous: d->m_hits.Previous(); break;
    default: break;
    }
    // A closed bar leaves the selection where the user put it.
    if (request.code != ContextSearchCode::Reset) {
        // A hit at 12 with length 5 selects 12 to 17. Without hits the selection collapses to
        // position 0, except in a PDF, where it is left alone.
        const int position = std::max(0, d->m_hits.CurrentPosition());
        const int page = d->m_hits.IsEmpty() || d->m_hitPages.isEmpty() ? 1 : d->m_hitPages.value(d->m_hits.CurrentIndex(), 1);
        if (d->m_kind != Pdf || !d->m_hits.IsEmpty())
            SelectSegment(position, position + (d->m_hits.IsEmpty() ? 0 : d->m_hits.Length()), page, 0, 0, 1);
    }
    d->m_hits.Answer(request);
    return true;
}

// ---- What the frame asks ------------------------------------------------------------

void TextCoderWindow::SelectRange(qint32 start, qint32 end, qint32 page)
{
    SelectSegment(start, end, page, 0, 0, 1);
}

bool TextCoderWindow::CommitEdits()
{
    if (!IsEditMode())
        return true;
    // Cleared first so that an earlier refusal does not count against this store. The answer is
    // read as soon as the signal returns, so the frame must handle it directly, not through a
    // queued connection.
    d->m_commitRefused = false;
    emit CommitRequested();
    return !d->m_commitRefused;
}

void TextCoderWindow::SaveViewState()
{
    d->StoreViewState(false);
    // A hidden browser leaves the stored tab list as it is.
    if (isVisible())
        SaveDocTabs();
}

// ---- Header -----------------------------------------------------------------------

void TextCoderWindow::Private::OnHeaderMoved()
{
    m_codesLeft = m_header->visualIndex(0) == 0;
    LayoutChildren();
    q->Refresh(true);
}

// Turns the dragged width of either header item into a width for the codes column, limited to
// about half the window. Item 0 is the codes column and item 1 the text, so dragging one implies
// the other as the rest of the total.
void TextCoderWindow::Private::OnHeaderEndTrack(int item, int width)
{
    const int total = std::max(0, q->width() - 2);
    int codes = m_codesWidth;
    if (!m_codesLeft) {
        // The text item is first: its width decides.
        const int textWidth = item == 1 ? width : total - width;
        // With a total of 800, a text width of 600 gives codes 198, a text width of 300 gives 400,
        // and 785 leaves only 15, which falls back to the minimum.
        if (textWidth < total / 2)
            codes = total / 2;
        else if (total - textWidth > 22)
            codes = total - textWidth - 2;
        else
            codes = BrowserLayout::MinMarginWidth;
    } else {
        codes = item == 0 ? width : total - width;
        if (codes > 22)
            codes = std::min(codes, std::max(total / 2, BrowserLayout::MinMarginWidth));
        else
            codes = BrowserLayout::MinMarginWidth;
    }
    // A drag can be limited back to the width already in use; the children are then laid out and
    // repainted without the full refresh.
    if (codes == m_codesWidth) {
        m_header->viewport()->update();
        m_stripeMargin->update();
        LayoutChildren();
        return;
    }
    m_codesWidth = codes;
    q->Refresh(true);
}

void TextCoderWindow::Private::OnHeaderDividerDblClick()
{
    if (m_codesWidth == m_stripeWidthNeeded)
        return;
    // Fits the column to the width the stripes need, but to no more than half the window: in a
    // window 800 wide, a need of 500 gives 400. The minimum is applied last, so it wins over the
    // half in a very narrow window.
    m_codesWidth = std::max(BrowserLayout::MinMarginWidth, std::min(m_stripeWidthNeeded, std::max(1, q->width() / 2)));
    q->Refresh(true);
}
