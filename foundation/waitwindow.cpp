/*
 * Keeps the program's one wait window in file-level state and passes text, repaints and Cancel on
 * to it. The installed host makes and destroys the window; the pointer to it is null whenever none
 * is shown, and the functions here then skip it. The scope classes sit on top: one opens and
 * closes the window, one counts Cancel offers, and TimedWaitLine feeds lines through SetWaitText
 * and KeepWaitWindowPainted.
 */
#include "foundation/waitwindow.h"

#include "foundation/ids.h"
#include "foundation/stringstore.h"
#include "foundation/uimessages.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

namespace {
IWaitWindowHost* g_waitWindowHost = nullptr;
IWaitWindow* g_waitWindow = nullptr;  // owned by g_waitWindowHost
QString g_waitHeading;
QElapsedTimer g_sincePaint;           // since KeepWaitWindowPainted last pumped
int g_cancelOffers = 0;               // WaitCancelScopes alive
}  // namespace

IWaitWindowHost* SetWaitWindowHost(IWaitWindowHost* host)
{
    // Runs before the host is exchanged, since the shown window must be destroyed by the host that
    // made it.
    CloseWaitWindow();
    IWaitWindowHost* previous = g_waitWindowHost;
    g_waitWindowHost = host;
    return previous;
}

IWaitWindow* GetWaitWindow()
{
    return g_waitWindow;
}

bool ShowWaitWindow(const QString& text)
{
    CloseWaitWindow();
    if (!g_waitWindowHost)
        return true;
    g_waitWindow = g_waitWindowHost->OpenWaitWindow(text);
    g_sincePaint.invalidate();   // the first call of long work repaints
    if (g_waitWindow && g_cancelOffers > 0)
        g_waitWindow->OfferCancel(true);
    return g_waitWindow != nullptr;
}

void CloseWaitWindow()
{
    // The pointer is cleared before the host destroys the window, so code running meanwhile finds
    // none.
    IWaitWindow* window = g_waitWindow;
    g_waitWindow = nullptr;
    g_waitHeading.clear();
    if (window && g_waitWindowHost)
        g_waitWindowHost->CloseWaitWindow(window);
}

void SetWaitText(const QString& text)
{
    if (!g_waitWindow)
        return;
    // The two-argument arg fills both places in one pass, so a "%1" within the heading stays as it
    // is.
    g_waitWindow->SetText(g_waitHeading.isEmpty() ? text
                                                  : LoadString(FoundationText::WaitHeadingAndStep).arg(g_waitHeading, text));
}

void SetWaitHeading(const QString& heading)
{
    g_waitHeading = heading;
}

void KeepWaitWindowPainted()
{
    if (!g_waitWindow || (g_sincePaint.isValid() && g_sincePaint.elapsed() < kWaitPaintIntervalMs))
        return;
    // Only the thread that shows the window paints it.
    if (const QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        return;
    g_waitWindow->Pump();
    // Started after Pump, so the time a slow repaint takes does not count towards the interval.
    g_sincePaint.start();
}

QString TimedWaitText(const QString& text, qint64 seconds)
{
    if (seconds <= 0)
        return text;
    // Without the language table (tools, some tests) the line stays as given.
    const QString format = LoadString(FoundationText::WaitTimeSoFar);
    return format.contains(QLatin1String("%2")) ? format.arg(text).arg(seconds) : text;
}

TimedWaitLine::TimedWaitLine()
{
    m_clock.start();
}

bool TimedWaitLine::Show(const QString& text)
{
    // Whole seconds: 999 ms gives 0 and the plain text, 2500 ms gives 2.
    const QString line = TimedWaitText(text, m_clock.elapsed() / 1000);
    if (line != m_shown) {
        m_shown = line;
        SetWaitText(line);
    }
    KeepWaitWindowPainted();
    return !WaitCancelAsked();
}

WaitWindowScope::WaitWindowScope(const QString& text)
{
    if (GetWaitWindow()) {
        SetWaitText(text);
        return;
    }
    // ShowWaitWindow is also true without a host, so the pointer decides whether there is a window
    // to close.
    m_shown = ShowWaitWindow(text) && GetWaitWindow();
}

WaitWindowScope::~WaitWindowScope()
{
    if (m_shown)
        CloseWaitWindow();
}

WaitCancelScope::WaitCancelScope()
{
    if (++g_cancelOffers == 1 && g_waitWindow)
        g_waitWindow->OfferCancel(true);
}

WaitCancelScope::~WaitCancelScope()
{
    // Scopes nest: an inner one ending takes 2 to 1 and leaves the Cancel offered.
    if (--g_cancelOffers == 0 && g_waitWindow)
        g_waitWindow->OfferCancel(false);
}

bool WaitCancelAsked()
{
    return g_waitWindow && g_waitWindow->CancelAsked();
}

int BeginWait(int value)
{
    if (HasGuiApplication())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return value;
}

void EndWait()
{
    if (HasGuiApplication())
        QGuiApplication::restoreOverrideCursor();
}
