#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

/// @short One media file's playback: a QMediaPlayer with an audio output and,
/// when one is handed in, a video output.
///
/// Times are milliseconds. Loading is asynchronous: the duration arrives
/// later through DurationChanged (0 until then and for a file that cannot
/// be played). The end of the media is reported once by EndOfMedia; a file
/// that cannot be played by Failed. Which formats play is the GStreamer
/// back end's choice. UI thread only.
///
/// While a file loads the back end is left alone, for its streaming thread
/// connects the outputs then (loadingplayers.h): what is asked meanwhile is
/// kept (the last position, the last of play, pause and stop, the rate, the
/// video output) and done once the file has loaded; Position() and
/// IsPlaying() answer what was asked. A player dropped while it loads goes
/// once it has loaded.
class MediaPlayback : public QObject {
    Q_OBJECT
public:
    /// What Create found.
    enum class CreateResult { Ready, NoBackend, NoOutput };

    explicit MediaPlayback(QObject* parent = nullptr);
    ~MediaPlayback() override;

    /// Readies a new playback; anything made before goes first. The
    /// multimedia back end itself starts with the first file, so a program
    /// that plays nothing never loads it.
    void Create();
    /// Drops the playback (and with it the file and the video output).
    void Release();
    bool IsCreated() const { return m_created; }

    /// Starts loading a file; an empty path unloads. Each file gets a player
    /// of its own, made with its audio output: NoBackend when the multimedia
    /// back end is missing, NoOutput when the audio output cannot be
    /// attached; only Ready loads anything. NoBackend without Create.
    CreateResult SetSource(const QString& path);
    /// True from SetSource until the file has loaded or failed.
    bool IsLoading() const { return m_loading; }
    /// The file has loaded and what was asked while it loaded has been done.
    bool IsLoaded() const;
    void Play();
    void Pause();
    /// Stops and goes back to the start.
    void Stop();
    void SetPosition(qint64 ms);
    qint64 Position() const;
    qint64 Duration() const;
    /// Playback speed, 1.0 normal; applied to a loaded file at once.
    void SetRate(double rate);
    bool IsPlaying() const;
    /// The widget (a QVideoWidget) or sink that shows the picture; null
    /// detaches. Not owned.
    void SetVideoOutput(QObject* output);

signals:
    void DurationChanged(qint64 ms);
    void EndOfMedia();
    void Failed(const QString& reason);

private:
    /// What was asked of the playback last while the file loaded.
    enum class Asked { Stopped, Paused, Playing };

    CreateResult MakePlayer();
    /// Lets the player go: at once when it is not loading, else once it has.
    void DropPlayer();
    /// Marks the end of loading after the back end has finished its report.
    void QueueLoadingEnd();
    void EndLoading();
    void ForgetAsked();

    bool m_created = false;
    bool m_loading = false;
    QPointer<QObject> m_videoOutput;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
    double m_rate = 1.0;
    Asked m_asked = Asked::Stopped;
    std::optional<qint64> m_askedPosition;
};
