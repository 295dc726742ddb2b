#include "foundation/uimessages.h"

#include <QGuiApplication>

namespace {
bool g_inputLetThrough = false;
}  // namespace

void SetUserInputLetThrough(bool letThrough)
{
    g_inputLetThrough = letThrough;
}

void PumpUiMessages()
{
    if (!QCoreApplication::instance())
        return;
    // Input set aside here would wait for the window's next repaint, or for
    // the work's end: a click on a Cancel is taken between the items.
    QCoreApplication::processEvents(g_inputLetThrough ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
