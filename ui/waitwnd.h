#pragma once

// The busy window that long operations put up over the main window.

#include "foundation/waitwindow.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

/// @short A 400 × 50 frameless window with an optional icon and one line of
/// bold text, shown while work runs on the UI thread.
///
/// While it exists it holds the mouse and shows the wait cursor, and the
/// program's windows ignore requests to close. SetText and Pump let windows
/// repaint and handle other pending events, but keep every key and click
/// queued until the work has ended. The line is redrawn at most about 25
/// times a second, so loops may call SetText once per item. A message to
/// the user makes it step aside (hidden, the mouse free) until the next
/// line. Work that can stop offers a Cancel button: then the window takes
/// a press on it and Escape, and drops other keys and clicks; the work's
/// own pumps take the user's input meanwhile too (PumpUiMessages).
class CWaitWnd : public QWidget, public IWaitWindow {
    Q_OBJECT
public:
    CWaitWnd();
    ~CWaitWnd() override;

    /// Shows the window centred over `owner` (else the active window) with
    /// the icon drawn at its left (none when null) and its first line,
    /// painted with it from the start. True when shown.
    bool Create(QWidget* owner, const QPixmap& icon = QPixmap(), const QString& text = QString());

    int SetText(const QString& text) override;
    int Pump() override;
    void StepAside() override;
    void OfferCancel(bool offered) override;
    bool CancelAsked() const override { return m_cancelAsked; }

    QString Text() const { return m_text; }

    /// How a line is drawn in `box`: as it is on one line where it fits,
    /// else wrapped at its blanks onto the lines the box holds, else on one
    /// line without its middle.
    struct WaitLine {
        QString text;
        int flags = 0;
    };
    static WaitLine LayOutLine(const QFontMetrics& metrics, const QRect& box, const QString& text);
    /// The Cancel button; null until a Cancel was first offered.
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HoldMouse();
    void Refresh();
    /// Installs or removes the filter of the user's input, as the window is
    /// shown or aside, and lets the work's pumps take input while it offers
    /// its Cancel.
    void FilterInput(bool filter);
    bool IsOwn(const QObject* object) const;
    /// True for a press (or double click) of the left button on the
    /// offered Cancel.
    bool PressesCancel(const QObject* watched, const QEvent* event) const;

    QString m_text;
    QFont m_font;
    QPixmap m_icon;
    QElapsedTimer m_sinceRefresh;
    bool m_aside = false;   // hidden for a message; back on the next line
    QPushButton* m_cancel = nullptr;
    bool m_cancelOffered = false;
    bool m_cancelAsked = false;
    bool m_filtering = false;
};

/// @short The frame's show and close operations of its single wait window:
/// installed with SetWaitWindowHost, it lets headless code show progress.
class CWaitWndHost : public IWaitWindowHost {
public:
    /// `frame` is the main window the wait window stands over; not owned.
    explicit CWaitWndHost(QWidget* frame, const QPixmap& icon = QPixmap());
    ~CWaitWndHost() override;

    IWaitWindow* OpenWaitWindow(const QString& text) override;
    void CloseWaitWindow(IWaitWindow* window) override;

private:
    QPointer<QWidget> m_frame;
    QPixmap m_icon;
    std::unique_ptr<CWaitWnd> m_window;
};
