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

void TextCoderWindow::Private::UpdateViewerLinks(bool clear)
{
    IDocumentViewer* viewer = q->Viewer();
    if (!viewer)
        return;
    if (clear)
        viewer->ClearCodedAreas();
    for (const LinkItem& link : std::as_const(m_links)) {
        if (!link.Live())
            continue;
        const LinkRow& row = link.row;
        QRect rect;
        rect.setCoords(row.PosX1, row.StartChar, row.PosX2, row.FinishChar);
        viewer->AddCodedArea(row.ID, link.linkType, row.Page - 1, rect, row.IsText != 0);
    }
}

void TextCoderWindow::Private::OnViewerNotice(int notice, qint32 value)
{
    switch (notice) {
    case ViewerNotice::PageChanged:
        // A page change in single-page view drops the link areas.
        if (q->Viewer() && !q->Viewer()->IsContinuous())
            UpdateViewerLinks(true);
        RelayoutViewer();
        emit q->ViewerPageChanged(q->Viewer() ? q->Viewer()->GetCurrentPage() + 1 : 0);
        break;
    case ViewerNotice::ZoomChanged: RelayoutViewer(); break;
    case ViewerNotice::LinkClicked: {
        const int index = q->FindLinkById(value);
        if (index >= 0)
            FollowLink(index);
        break;
    }
    case ViewerNotice::OverLink: {
        const int index = q->FindLinkById(value);
        if (index < 0 || !q->Viewer())
            break;
        // The area is in the viewer's view port; the tip stays while the
        // pointer is inside it.
        QWidget* view = q->Viewer()->Widget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
            view = area->viewport();
        const QRect rect = q->Viewer()->GetCodedAreaRect(value);
        ShowLinkTip(index, QRect(view->mapToGlobal(rect.topLeft()), rect.size()));
        break;
    }
    case ViewerNotice::RightButtonUp: {
        m_linkTip.Hide();
        m_pendingLinkId = value;
        // The document kind picks the viewer's menu.
        IdListNotifyInfo info(RequestCode::ContextMenu);
        info.kind = kViewerMenuKind;
        info.itemId = m_kind;
        info.point = QCursor::pos();
        SendRequest(q->GetOwner(), q, 0, info);
        break;
    }
    default: break;
    }
}

void TextCoderWindow::Private::OnViewerScrolled()
{
    RelayoutViewer();
}

void TextCoderWindow::Private::RelayoutViewer()
{
    if (m_loading || !q->Viewer())
        return;
    // Lanes follow the positions on screen, which change with every scroll.
    // The lanes read the stripes' extents only: for pages and pictures the
    // labels are placed once, after the lanes (placing them is the costly
    // part, and the second pass places them anew).
    if ((m_kind == Pdf || m_kind == Picture) && !m_stripes.isEmpty()) {
        for (StripeItem& stripe : m_stripes) {
            stripe.bottom = -1;
            stripe.labelY = 0;
        }
        PositionViewerStripes(*q->Viewer());
    } else {
        PositionStripes();
    }
    LayoutStripeLanes();
    PositionStripes();
}
