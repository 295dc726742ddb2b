/*
 * Runs the colour picker on a copy of the colour, so cancelling leaves the caller's value
 * untouched.
 */
#include "app/colourprompt.h"

#include "ui/colorpicdlg.h"

bool PickColour(QWidget* parent, COLORREF& colour, const QList<COLORREF>& used)
{
    ColorPicDlg picker(parent);
    picker.m_color = colour;
    picker.m_colors = used;
    if (picker.exec() != QDialog::Accepted)
        return false;
    colour = picker.m_color;
    return true;
}
