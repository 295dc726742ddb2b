// The display options of the browser's coding stripes.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "ui/chartwndc.h"

#include <QGuiApplication>

StripeDisplayOptions TextCoderWindow::GetDisplayOptions() const
{
    StripeDisplayOptions options;
    options.titles = d->m_showLabels;
    options.authors = d->m_stripeMargin->m_extendedTip;
    options.activatedOnly = d->m_activatedFilterOn;
    options.oneCoder = d->m_userFilterOn;
    options.colourAll = d->m_colourAll;
    options.coder = d->m_userFilter;
    return options;
}

// Under the wait cursor: the view state is stored, the filters and lanes run
// again, the colouring of the text follows a changed colour-all and the view
// state comes back.
void TextCoderWindow::ApplyDisplayOptions(const StripeDisplayOptions& options, const QList<COLORREF>& colourFilter)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    d->m_showLabels = options.titles;
    d->m_stripeMargin->m_showLabels = options.titles;
    d->m_stripeMargin->m_extendedTip = options.authors;
    d->m_activatedFilterOn = options.activatedOnly;
    d->m_userFilterOn = options.oneCoder;
    d->m_userFilter = options.coder;
    d->m_colourFilter = colourFilter;
    d->m_colourAll = options.colourAll;
    d->StoreViewState(false);
    Refresh(true);
    // The text's backgrounds follow the visible stripes and colour-all.
    RedrawCodingStripes();
    d->RestoreViewState();
    QGuiApplication::restoreOverrideCursor();
}
