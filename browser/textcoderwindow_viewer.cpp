// What the PDF and picture viewer tells the browser, and the links the
// browser draws over its pages.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include <QAbstractScrollArea>
#include <QCursor>

namespace {
/// The viewer's context menus are the text-margin kind, chosen by document kind.
constexpr qint32 kViewerMenuKind = 15;
}  // namespace

void TextCoderWindow::UpdateViewerLinks(bool clear)
{
    IDocumentViewer* viewer = Viewer();
    if (!viewer)
        return;
    if (clear)
        viewer->ClearCodedAreas();
    for (const LinkItem& link : std::as_const(d->m_links)) {
        if (!link.Live())
            continue;
        const LinkRow& row = link.row;
        QRect rect;
        rect.setCoords(row.PosX1, row.StartChar, row.PosX2, row.FinishChar);
        viewer->AddCodedArea(row.ID, link.linkType, row.Page - 1, rect, row.IsText != 0);
    }
}

void TextCoderWindow::OnViewerNotice(int notice, qint32 value)
{
    switch (notice) {
    case ViewerNotice::PageChanged:
        // A page change in single-page view drops the link areas.
        if (Viewer() && !Viewer()->IsContinuous())
            UpdateViewerLinks(true);
        RelayoutViewer();
        emit ViewerPageChanged(Viewer() ? Viewer()->GetCurrentPage() + 1 : 0);
        break;
    case ViewerNotice::ZoomChanged: RelayoutViewer(); break;
    case ViewerNotice::LinkClicked: {
        const int index = FindLinkById(value);
        if (index >= 0)
            FollowLink(index);
        break;
    }
    case ViewerNotice::OverLink: {
        const int index = FindLinkById(value);
        if (index < 0 || !Viewer())
            break;
        // The area is in the viewer's view port; the tip stays while the
        // pointer is inside it.
        QWidget* view = Viewer()->Widget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
            view = area->viewport();
        const QRect rect = Viewer()->GetCodedAreaRect(value);
        ShowLinkTip(index, QRect(view->mapToGlobal(rect.topLeft()), rect.size()));
        break;
    }
    case ViewerNotice::RightButtonUp: {
        d->m_linkTip.Hide();
        d->m_pendingLinkId = value;
        // The document kind picks the viewer's menu.
        IdListNotifyInfo info(RequestCode::ContextMenu);
        info.kind = kViewerMenuKind;
        info.itemId = d->m_kind;
        info.point = QCursor::pos();
        SendRequest(GetOwner(), this, 0, info);
        break;
    }
    default: break;
    }
}

void TextCoderWindow::OnViewerScrolled()
{
    RelayoutViewer();
}

void TextCoderWindow::RelayoutViewer()
{
    if (d->m_loading || !Viewer())
        return;
    // Lanes follow the positions on screen, which change with every scroll.
    // The lanes read the stripes' extents only: for pages and pictures the
    // labels are placed once, after the lanes (placing them is the costly
    // part, and the second pass places them anew).
    if ((d->m_kind == Pdf || d->m_kind == Picture) && !d->m_stripes.isEmpty()) {
        for (StripeItem& stripe : d->m_stripes) {
            stripe.bottom = -1;
            stripe.labelY = 0;
        }
        PositionViewerStripes(*Viewer());
    } else {
        PositionStripes();
    }
    LayoutStripeLanes();
    PositionStripes();
}
