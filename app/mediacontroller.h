#pragma once

#include "browser/browseritems.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CCommandManager;
class CKorDoc;
class CMediaPlayer;
class CMediaToolBar;
class CMPVideoDlg;
class FootswitchReader;
class FrameServices;
class IReportSource;
class OpenListWindows;
class QMainWindow;
class UdevMonitor;
struct FrameViews;

/// @short The frame's media player and its windows: the media toolbar and
/// commands, the position timer, the video window, the shown transcript's
/// media file and time marks, and the foot switch.
class MediaController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `window` takes the media toolbar and parents the video window;
    /// `document` may be null (tests) and is not owned.
    /// `lists` tells whether the media-mark list is open, for its check.
    MediaController(QMainWindow& window, CKorDoc* document, FrameServices& services, const FrameViews& views,
                    CCommandManager& commands, const OpenListWindows& lists);
    ~MediaController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The media toolbar, made once, at the bottom of the frame and hidden.
    CMediaToolBar* BuildMediaToolBar();
    /// The player, on for whatever transcript the browser shows, and the
    /// foot switch.
    void SetupMediaPlayer();
    /// The foot switch's reader stops before the player and the video
    /// window go (the frame goes).
    void Shutdown();

    /// Puts the shown document's media file into the player, or empties it
    /// (empty path), and keeps the toolbar, the mark list, the video window
    /// and the browser's time-mark column in step. False without an open
    /// project.
    bool LoadMedia(const QString& fileName);
    CMediaPlayer* MediaPlayer() const { return m_mediaPlayer.get(); }
    CMediaToolBar* MediaToolBar() const { return m_mediaBar; }
    /// The video window; null until it is first needed.
    CMPVideoDlg* VideoWindow() const;
    /// The time marks the browser shows for the player's transcript.
    const QList<TimeMarkItem>& TimeMarks() const { return m_timeMarks; }
    /// A foot-switch event (FootswitchReader::Event; 99 inserts a time
    /// stamp when the option allows).
    void OnFootswitch(int event);
    /// The position timer's tick: position text, slider, and the mark
    /// broadcast when the current mark changed.
    void OnMediaPositionTimer();
    /// Reads the pedal from another source (tests); restarts the reader.
    void SetFootswitchSource(std::unique_ptr<IReportSource> source);
    FootswitchReader* Footswitch() const { return m_footswitch.get(); }

    /// A file is loaded into the active player.
    bool MediaReady() const;
    void RefreshMediaPosition();
    /// The transcript's marks changed in the project: the player and the
    /// browser's time marks read them again while it plays that transcript.
    void ReloadMarks(const CKorDoc& document, qint32 transcript);

signals:
    /// The loaded transcript's marks, for the media-mark list if it is open.
    void MarksLoaded(qint32 document, const QList<qint32>& marks, const QString& title);
    /// The media-mark list opens with the transcript's marks.
    void MarkListRequested(qint32 document, const QList<qint32>& marks, const QString& title);
    /// The media-mark list closes: no media, or the list is no longer wanted.
    void MarkListClosed();

private:
    void StartFootswitch(std::unique_ptr<IReportSource> source);
    void ApplyMediaDuration();
    /// Selects the current mark in the lists while following marks.
    void BroadcastCurrentMark();
    /// The browser's time marks from the player's marks.
    void FillTimeMarks();
    /// The transcript's stored marks into the player, sorted by position.
    void LoadPlayerMarks(const CKorDoc& document, qint32 transcript);
    /// A time stamp at the browser's selection; atCaret (the foot switch's
    /// stamp, which Enter sends after its line break replaced any
    /// selection) takes the caret's place without one.
    void OnMediaStamp(bool atCaret = false);
    void ShowMediaMarkList(bool open);
    void ShowVideoWindow(bool show);

    QMainWindow& m_window;
    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    const OpenListWindows& m_lists;
    std::unique_ptr<CMediaPlayer> m_mediaPlayer;
    CMediaToolBar* m_mediaBar = nullptr;
    QPointer<CMPVideoDlg> m_videoDialog;
    QList<TimeMarkItem> m_timeMarks;   // the browser reads them, not owned there
    qint32 m_broadcastMark = -1;       // the mark the lists were last told of
    std::unique_ptr<FootswitchReader> m_footswitch;
    std::unique_ptr<UdevMonitor> m_deviceMonitor;
};
