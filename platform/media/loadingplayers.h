#pragma once

#include <QMediaPlayer>

#include <memory>

class QAudioOutput;

// What the UI thread keeps from a player whose file is loading. Qt 6.4's
// GStreamer player connects a file's outputs on the back end's streaming
// thread, in the handler of the decoder's new pad, while that thread holds
// the demuxer's lock. A seek of the UI thread meanwhile (setPosition, and the
// seeks Qt's player makes itself in setSource, pause, stop and a new rate)
// holds the output's state lock while it waits for the demuxer's, and the
// streaming thread waits for the output's: both wait for good.

/// @short While it lives, a thread other than its own that adds a pad to a
/// media back-end element waits before the element's handlers hear of it.
///
/// Held around QMediaPlayer::setSource, which seeks right after it has
/// started the new pipeline: the new file's outputs are connected only once
/// that call has returned. Holds of the UI thread nest. UI thread only.
class OutputConnectionHold {
public:
    OutputConnectionHold();
    ~OutputConnectionHold();
    Q_DISABLE_COPY_MOVE(OutputConnectionHold)
};

/// The back end has finished with the file's streams: loaded, or past that.
bool HasLoaded(QMediaPlayer::MediaStatus status);
/// Loaded, or failed.
bool HasSettled(QMediaPlayer::MediaStatus status);
/// True while the player's file loads: from setSource until it has loaded
/// or failed.
bool IsLoadingMedia(const QMediaPlayer& player);

/// Deletes the player (and the audio output attached to it): at once when
/// its file is not loading, else once it has loaded or failed. Disconnect
/// from it first what should not hear of that. One still loading when the
/// application ends goes with it.
void LetGoOfPlayer(std::unique_ptr<QMediaPlayer> player, std::unique_ptr<QAudioOutput> audio);
