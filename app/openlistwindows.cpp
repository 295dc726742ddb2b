/*
 * Reads one slot; the QPointer gives null once its window is destroyed.
 */
#include "app/openlistwindows.h"

#include "panes/objectlistwindow.h"

ObjectListWindow* OpenListWindows::Window(Kind kind) const
{
    return (*this)[kind].data();
}
