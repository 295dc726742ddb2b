// Formatting the edited text and moving between the document tabs.

#include "browser/textcoderwindow.h"
#include "browser/textcoderwindow_p.h"

#include "ui/sidecolumng.h"

#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>

// Reads and changes the format of the selected text and switches tabs, working on the text widget
// and tab bar that the private part holds. The setters do nothing outside edit mode or for
// anything but rich text; they merge one property, so the rest of the format survives, and mark
// the document modified. Both tab functions end in OnTabClicked, so a switch from code takes the
// same path as a mouse click.
QTextCharFormat TextCoderWindow::SelectionCharFormat() const
{
    if (d->m_kind != RichText)
        return QTextCharFormat();
    // The format of the selection's first character, as the rich edit
    // reports it; the caret's format without a selection.
    QTextCursor cursor = d->m_text->textCursor();
    if (cursor.hasSelection()) {
        QTextCursor first(d->m_text->document());
        // A cursor's charFormat describes the character before it, hence the one step past the
        // start: for a selection from 5 to 9 the cursor stands at 6 and reports character 5.
        first.setPosition(cursor.selectionStart() + 1);
        return first.charFormat();
    }
    return d->m_text->currentCharFormat();
}

Qt::Alignment TextCoderWindow::SelectionAlignment() const
{
    if (d->m_kind != RichText)
        return Qt::AlignLeft;
    const Qt::Alignment alignment = d->m_text->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (alignment & Qt::AlignRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

void TextCoderWindow::SetAlignment(Qt::Alignment alignment)
{
    if (!IsEditMode() || d->m_kind != RichText)
        return;
    QTextCursor cursor = d->m_text->textCursor();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
    d->m_modified = true;
}

void TextCoderWindow::SetTextColour(const QColor& colour)
{
    if (!IsEditMode() || d->m_kind != RichText || !colour.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(colour);
    d->m_text->mergeCurrentCharFormat(format);
    d->m_modified = true;
}

bool TextCoderWindow::SelectNeighbourTab(int step)
{
    const int count = d->m_tabs->count();
    const int target = d->m_tabs->currentIndex() + step;
    if (count < 2 || target < 0 || target >= count)
        return false;
    // As a click on the tab: the owner stores pending edits and shows it.
    d->OnTabClicked(target);
    return true;
}

bool TextCoderWindow::CloseCurrentTab()
{
    const int count = d->m_tabs->count();
    const int tab = d->m_tabs->currentIndex();
    if (count < 2 || tab < 0)
        return false;
    d->m_tabs->removeTab(tab);
    d->m_tabs->setVisible(d->m_tabs->count() > 1);
    d->LayoutChildren();
    // The index was taken before the removal and is now the tab that moved up. Closing index 2 of
    // three leaves two, and min(2, 1) shows index 1.
    d->OnTabClicked(std::min(tab, int(d->m_tabs->count()) - 1));
    SaveDocTabs();
    return true;
}
