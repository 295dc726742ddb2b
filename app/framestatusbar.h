#pragma once

#include <QObject>

class CKorDoc;
class QLabel;
class QMainWindow;
struct FrameViews;
class QTimer;

/// @short The frame's status bar: its indicator panes, the counts and
/// retrieval state written into them when idle, and the double clicks on
/// their left parts, which it signals.
class FrameStatusBar : public QObject {
    Q_OBJECT
public:
    /// Adds the panes to the window's status bar and starts the idle
    /// refresh; `document` may be null (tests) and is not owned.
    FrameStatusBar(QMainWindow& window, CKorDoc* document, const FrameViews& views);

    /// Writes the counts and the retrieval state of the open project into
    /// the panes; empty panes without a project.
    void Update();
    QLabel* Pane(int indicatorId) const;

signals:
    /// A double click on the left part of a pane (128 pixels of the
    /// retrieval settings, 60 of the weight filter, 36 of the others): its
    /// indicator id, and 1 on the weight filter's right 40 pixels.
    void PaneDoubleClicked(int indicatorId, int flag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& m_window;
    CKorDoc* m_document;
    const FrameViews& m_views;
    QTimer* m_timer = nullptr;
};
