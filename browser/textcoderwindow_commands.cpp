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

const QString kSection = QStringLiteral("TextCoderWindow");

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

void TextCoderWindow::LoadSettings()
{
    d->m_codesLeft = true;
    d->m_codesWidth = BrowserLayout::MinMarginWidth;
    d->m_showLabels = true;
    if (g_program.ProfilePath.isEmpty())
        return;
    const PrivateProfile profile(g_program.ProfilePath);
    const QList<int> settings = ParseNumbers(profile.GetString(kSection, QStringLiteral("Settings")));
    if (settings.size() >= 3) {
        d->m_codesLeft = settings[0] != 0;
        d->m_codesWidth = std::max(settings[1], BrowserLayout::MinMarginWidth);
        d->m_showLabels = settings[2] != 0;
    }
    d->m_stripeMargin->m_showLabels = d->m_showLabels;
    d->m_stripeMargin->m_extendedTip = settings.size() < 4 || settings[3] != 0;
    const QList<int> filter = ParseNumbers(profile.GetString(kSection, QStringLiteral("Filter")));
    if (filter.size() >= 3) {
        d->m_userFilterOn = filter[0] != 0;
        d->m_activatedFilterOn = filter[1] != 0;
        // A stored 0 switches colour-all off; it starts off anyway.
        if (filter[2] == 0)
            d->m_colourAll = false;
    }
    d->m_userFilter = profile.GetString(kSection, QStringLiteral("FilterUser"));
    d->m_paragraphMargin->m_showGeoStrip = profile.GetInt(kSection, QStringLiteral("ShowGeoLinksBar"), 0) != 0;
    if (d->m_codesLeft != (d->m_header->visualIndex(0) == 0))
        d->m_header->moveSection(d->m_header->visualIndex(0), d->m_codesLeft ? 0 : 1);
}

void TextCoderWindow::SaveSettings() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    profile.WriteString(kSection, QStringLiteral("Settings"),
                        QStringLiteral("%1, %2, %3, %4").arg(int(d->m_codesLeft)).arg(d->m_codesWidth).arg(int(d->m_showLabels)).arg(int(d->m_stripeMargin->m_extendedTip)));
    profile.WriteString(kSection, QStringLiteral("Filter"),
                        QStringLiteral("%1, %2, %3").arg(int(d->m_userFilterOn)).arg(int(d->m_activatedFilterOn)).arg(int(d->m_colourAll)));
    profile.WriteString(kSection, QStringLiteral("FilterUser"), d->m_userFilter);
    profile.WriteInt(kSection, QStringLiteral("ShowGeoLinksBar"), d->m_paragraphMargin->m_showGeoStrip ? 1 : 0);
    // Values the viewer never read stay as they are.
    if (!d->m_viewerSettingsRead)
        return;
    profile.WriteInt(kSection, QStringLiteral("ShowBookmarks"), PdfBookmarksShown() ? 1 : 0);
    profile.WriteInt(kSection, QStringLiteral("PdfContinousView"), PdfContinuous() ? 1 : 0);
}

void TextCoderWindow::ApplyViewerSettings()
{
    if (!d->m_viewerSettingsRead && !g_program.ProfilePath.isEmpty()) {
        const PrivateProfile profile(g_program.ProfilePath);
        d->m_pdfBookmarks = profile.GetInt(kSection, QStringLiteral("ShowBookmarks"), 0) != 0;
        d->m_pdfContinuous = profile.GetInt(kSection, QStringLiteral("PdfContinousView"), 1) != 0;
        d->m_viewerSettingsRead = true;
    }
    if (d->m_viewerKind != Pdf || !d->m_viewer)
        return;
    d->m_viewer->SetContinuous(d->m_pdfContinuous);
    if (d->m_pdfBookmarks && !d->m_viewer->HasBookmarksWindow())
        d->m_viewer->ToggleBookmarks();
}

bool TextCoderWindow::PdfContinuous() const
{
    return d->m_viewerKind == Pdf && d->m_viewer ? d->m_viewer->IsContinuous() : d->m_pdfContinuous;
}

bool TextCoderWindow::PdfBookmarksShown() const
{
    return d->m_viewerKind == Pdf && d->m_viewer ? d->m_viewer->HasBookmarksWindow() : d->m_pdfBookmarks;
}

// ---- Zoom -------------------------------------------------------------------------

void TextCoderWindow::ZoomIn()
{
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

void TextCoderWindow::FitPage()
{
    if (IDocumentViewer* viewer = Viewer())
        viewer->ZoomFitPage();
}

void TextCoderWindow::FitWidth()
{
    if (IDocumentViewer* viewer = Viewer())
        viewer->ZoomFitWidth();
}

// ---- PDF pages ---------------------------------------------------------------------

void TextCoderWindow::FirstPdfPage()
{
    if (IsPdf() && Viewer())
        Viewer()->ShowPage(0);
}

void TextCoderWindow::PrevPdfPage()
{
    if (IsPdf() && Viewer())
        Viewer()->ShowPage(Viewer()->GetCurrentPage() - 1);
}

void TextCoderWindow::NextPdfPage()
{
    if (IsPdf() && Viewer())
        Viewer()->ShowPage(Viewer()->GetCurrentPage() + 1);
}

void TextCoderWindow::LastPdfPage()
{
    if (IsPdf() && Viewer())
        Viewer()->ShowPage(Viewer()->GetPageCount() - 1);
}

bool TextCoderWindow::CanGoPrevPage() const
{
    return IsPdf() && Viewer() && Viewer()->GetCurrentPage() > 0;
}

bool TextCoderWindow::CanGoNextPage() const
{
    return IsPdf() && Viewer() && Viewer()->GetCurrentPage() < Viewer()->GetPageCount() - 1;
}

void TextCoderWindow::ToggleContinuousView()
{
    if (IsPdf() && Viewer())
        Viewer()->SetContinuous(!Viewer()->IsContinuous());
}

bool TextCoderWindow::IsContinuousView() const
{
    return IsPdf() && Viewer() && Viewer()->IsContinuous();
}

void TextCoderWindow::ShowPdfBookmarks()
{
    if (IsPdf() && Viewer())
        Viewer()->ToggleBookmarks();
}

bool TextCoderWindow::HasBookmarksWindow() const
{
    return IsPdf() && Viewer() && Viewer()->HasBookmarksWindow();
}

// ---- Context search ---------------------------------------------------------------

QList<qint32> TextCoderWindow::FindPageHits(const QStringList& pages, const QString& searched, QList<qint32>& hitPages)
{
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
        for (qsizetype at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + wanted.size())) {
            positions.append(qint32(at));
            hitPages.append(qint32(page + 1));
        }
    }
    return positions;
}

bool TextCoderWindow::OnContextSearch(ContextSearchRequest& request)
{
    if (d->m_kind == Table)
        return TableContextSearch(request);
    switch (request.code) {
    case ContextSearchCode::Reset: d->m_hits.Reset(); break;
    case ContextSearchCode::Search:
        d->m_hitPages.clear();
        if (d->m_kind == RichText)
            d->m_hits.SetHits(FindContextHits(*d->m_text, request.text), qint32(request.text.size()));
        else if (d->m_kind == Pdf && Viewer())
            d->m_hits.SetHits(FindPageHits(Viewer()->GetPageTexts(), request.text, d->m_hitPages),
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
    d->m_commitRefused = false;
    emit CommitRequested();
    return !d->m_commitRefused;
}

void TextCoderWindow::SaveViewState()
{
    SaveViewState(false);
    if (isVisible())
        SaveDocTabs();
}

// ---- Header -----------------------------------------------------------------------

void TextCoderWindow::OnHeaderMoved()
{
    d->m_codesLeft = d->m_header->visualIndex(0) == 0;
    LayoutChildren();
    Refresh(true);
}

void TextCoderWindow::OnHeaderEndTrack(int item, int width)
{
    const int total = std::max(0, this->width() - 2);
    int codes = d->m_codesWidth;
    if (!d->m_codesLeft) {
        // The text item is first: its width decides.
        const int textWidth = item == 1 ? width : total - width;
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
    if (codes == d->m_codesWidth) {
        d->m_header->viewport()->update();
        d->m_stripeMargin->update();
        LayoutChildren();
        return;
    }
    d->m_codesWidth = codes;
    Refresh(true);
}

void TextCoderWindow::OnHeaderDividerDblClick()
{
    if (d->m_codesWidth == d->m_stripeWidthNeeded)
        return;
    d->m_codesWidth = std::max(BrowserLayout::MinMarginWidth, std::min(d->m_stripeWidthNeeded, std::max(1, width() / 2)));
    Refresh(true);
}
