#pragma once

#include <QObject>

class CMainFrame;
class QLabel;
class QTimer;

/// @short The frame's status bar: its indicator panes, the counts and
/// retrieval state written into them when idle, and the double clicks on
/// their left parts, which the frame signals.
class FrameStatusBar : public QObject {
    Q_OBJECT
public:
    /// Adds the panes to the frame's status bar and starts the idle refresh.
    explicit FrameStatusBar(CMainFrame& frame);

    /// Writes the counts and the retrieval state of the open project into
    /// the panes; empty panes without a project.
    void Update();
    QLabel* Pane(int indicatorId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame& m_frame;
    QTimer* m_timer = nullptr;
};
