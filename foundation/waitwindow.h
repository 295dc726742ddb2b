#pragma once

#include <QElapsedTimer>
#include <QString>

/// @short The progress line that long work on the UI thread shows in the
/// program's single wait window.
///
/// Headless code (the document, the text search) reaches the window only
/// through this interface and GetWaitWindow(); the shell implements it.
class IWaitWindow {
public:
    virtual ~IWaitWindow() = default;
    /// Replaces the line when it changed and lets windows repaint. No key or
    /// click reaches the program meanwhile. Returns 0.
    virtual int SetText(const QString& text) = 0;
    /// Repaints and lets windows repaint without changing the line. Returns 0.
    virtual int Pump() = 0;
    /// Hides the window and lets go of the mouse, so that a message or
    /// prompt shown now can be answered; the next SetText or Pump brings
    /// it back.
    virtual void StepAside() {}
    /// Shows or hides a Cancel button. While it is offered, a click on it
    /// or Escape asks the work to stop (CancelAsked); other keys and clicks
    /// are dropped rather than kept for later.
    virtual void OfferCancel(bool offered) { static_cast<void>(offered); }
    /// True once the user asked to stop since the Cancel was offered.
    virtual bool CancelAsked() const { return false; }
};

/// @short Makes and destroys the wait window over the main window; the
/// frame installs one (SetWaitWindowHost). Tests install their own.
class IWaitWindowHost {
public:
    virtual ~IWaitWindowHost() = default;
    /// A new wait window with its first line, owned by the host; null when
    /// it cannot be made.
    virtual IWaitWindow* OpenWaitWindow(const QString& text) = 0;
    /// Destroys the window made by OpenWaitWindow.
    virtual void CloseWaitWindow(IWaitWindow* window) = 0;
};

/// Installs the host (not owned; nullptr removes it, closing a shown window
/// first) and returns the one installed before.
IWaitWindowHost* SetWaitWindowHost(IWaitWindowHost* host);

/// The program-wide pointer: the wait window while one is shown, otherwise
/// null. Callers test it before use.
IWaitWindow* GetWaitWindow();

/// Replaces any shown wait window by a new one. False when the installed
/// host could not make one. Without a host (no main window: tools, tests)
/// nothing is shown and the result is true.
bool ShowWaitWindow(const QString& text = QString());
/// Destroys the shown wait window and clears the pointer; nothing when none.
void CloseWaitWindow();
/// Sets the line of the shown wait window; nothing when none is shown.
/// Under a heading the line reads "heading: text".
void SetWaitText(const QString& text);
/// Names the whole work for the lines SetWaitText shows next, so that the
/// counts of its steps still say what runs; an empty heading removes it.
/// Closing the window removes it too.
void SetWaitHeading(const QString& heading);

/// Offers the wait window's Cancel for a scope, to the window shown now
/// and to one shown later within it; work that can stop asks
/// WaitCancelAsked() each time it pumps.
class WaitCancelScope {
public:
    WaitCancelScope();
    ~WaitCancelScope();
    WaitCancelScope(const WaitCancelScope&) = delete;
    WaitCancelScope& operator=(const WaitCancelScope&) = delete;
};

/// True when the user asked the shown wait window's Cancel to stop the work.
bool WaitCancelAsked();

/// How often at most long work repaints the wait window; well under the
/// tenth of a second after which a window looks frozen.
constexpr int kWaitPaintIntervalMs = 40;
/// How often at most long work that formats its line sets it: half the
/// paint interval. At the full interval each new line came just before the
/// window's own interval was over, was not painted, and the window went
/// twice as long between paints.
constexpr int kWaitTextIntervalMs = kWaitPaintIntervalMs / 2;

/// Repaints the shown wait window when the last repaint is
/// kWaitPaintIntervalMs or longer ago. Cheap enough to call once per item
/// of a long loop; nothing when no window is shown.
void KeepWaitWindowPainted();

/// The line of work another program does for this one (LibreOffice), which
/// tells little or nothing of how far it is: after the first second the
/// line carries the seconds so far, so that the window shows the work goes
/// on. `seconds` 0 gives the text alone.
QString TimedWaitText(const QString& text, qint64 seconds);

/// Shows such a line from the time it is made: each call sets it when the
/// text or the second changed and keeps the window painted, so that a call
/// every few milliseconds moves the line once a second at least.
class TimedWaitLine {
public:
    TimedWaitLine();
    /// False once the user asked the shown window's Cancel to stop.
    bool Show(const QString& text);

private:
    QElapsedTimer m_clock;
    QString m_shown;
};

/// The wait window for a scope: shows one with `text` unless one is shown
/// already (then only its line changes), and closes at the end only the
/// window it showed.
class WaitWindowScope {
public:
    explicit WaitWindowScope(const QString& text);
    ~WaitWindowScope();
    WaitWindowScope(const WaitWindowScope&) = delete;
    WaitWindowScope& operator=(const WaitWindowScope&) = delete;

private:
    bool m_shown = false;
};

/// Starts the wait cursor (nothing without a GUI application) and returns
/// `value`. Calls nest; each BeginWait is ended by one EndWait.
int BeginWait(int value = 0);
void EndWait();

/// The wait cursor for a scope.
struct WaitCursor {
    WaitCursor() { BeginWait(); }
    ~WaitCursor() { EndWait(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
