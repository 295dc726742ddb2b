#include "platform/media/mediaplayback.h"

#include "platform/media/loadingplayers.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

MediaPlayback::MediaPlayback(QObject* parent) : QObject(parent) {}

MediaPlayback::~MediaPlayback()
{
    Release();
}

void MediaPlayback::Create()
{
    Release();
    m_created = true;
}

MediaPlayback::CreateResult MediaPlayback::MakePlayer()
{
    auto player = std::make_unique<QMediaPlayer>();
    if (!player->isAvailable())
        return CreateResult::NoBackend;
    auto audio = std::make_unique<QAudioOutput>();
    player->setAudioOutput(audio.get());
    if (player->audioOutput() != audio.get())
        return CreateResult::NoOutput;
    // The rate and the video output reach the back end once the file has
    // loaded (EndLoading).
    connect(player.get(), &QMediaPlayer::durationChanged, this, &MediaPlayback::DurationChanged);
    connect(player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit EndOfMedia();
        if (m_loading && HasSettled(status))
            QueueLoadingEnd();
    });
    connect(player.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& reason) {
        if (m_loading)
            QueueLoadingEnd();
        emit Failed(reason);
    });
    m_audio = std::move(audio);
    m_player = std::move(player);
    return CreateResult::Ready;
}

void MediaPlayback::DropPlayer()
{
    if (!m_player)
        return;
    // Signals of a player on its way out reach nobody.
    m_player->disconnect(this);
    LetGoOfPlayer(std::move(m_player), std::move(m_audio));
    m_loading = false;
    ForgetAsked();
}

void MediaPlayback::Release()
{
    DropPlayer();
    m_created = false;
}

MediaPlayback::CreateResult MediaPlayback::SetSource(const QString& path)
{
    if (!m_created)
        return CreateResult::NoBackend;
    // A new player for each file: one that loads is left alone, and one
    // that never loaded has no video output to hand on.
    DropPlayer();
    if (path.isEmpty())
        return CreateResult::Ready;
    const CreateResult made = MakePlayer();
    if (made != CreateResult::Ready)
        return made;
    // Before the call: a file that fails at once reports so within it.
    m_loading = true;
    const OutputConnectionHold hold;
    m_player->setSource(QUrl::fromLocalFile(path));
    return CreateResult::Ready;
}

void MediaPlayback::QueueLoadingEnd()
{
    // The back end reports the loaded status before it has finished its
    // own work on it (it tells whether the file can seek only afterwards).
    QMetaObject::invokeMethod(
        this,
        [this, player = QPointer<QMediaPlayer>(m_player.get())] {
            if (player && player == m_player.get())
                EndLoading();
        },
        Qt::QueuedConnection);
}

void MediaPlayback::EndLoading()
{
    if (!m_loading)
        return;
    m_loading = false;
    // A file that failed does nothing that was asked.
    if (HasLoaded(m_player->mediaStatus())) {
        if (m_videoOutput)
            m_player->setVideoOutput(m_videoOutput.data());
        m_player->setPlaybackRate(m_rate);
        if (m_askedPosition)
            m_player->setPosition(*m_askedPosition);
        switch (m_asked) {
        case Asked::Playing: m_player->play(); break;
        case Asked::Paused: m_player->pause(); break;
        case Asked::Stopped: break;
        }
    }
    ForgetAsked();
}

void MediaPlayback::ForgetAsked()
{
    m_asked = Asked::Stopped;
    m_askedPosition.reset();
}

bool MediaPlayback::IsLoaded() const
{
    return m_player && !m_loading && HasLoaded(m_player->mediaStatus());
}

void MediaPlayback::Play()
{
    if (m_loading)
        m_asked = Asked::Playing;
    else if (m_player)
        m_player->play();
}

void MediaPlayback::Pause()
{
    if (m_loading)
        m_asked = Asked::Paused;
    else if (m_player)
        m_player->pause();
}

void MediaPlayback::Stop()
{
    if (m_loading) {
        m_asked = Asked::Stopped;
        m_askedPosition = 0;
        return;
    }
    if (!m_player)
        return;
    m_player->stop();
    m_player->setPosition(0);
}

void MediaPlayback::SetPosition(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    if (m_loading)
        m_askedPosition = ms;
    else if (m_player)
        m_player->setPosition(ms);
}

qint64 MediaPlayback::Position() const
{
    if (m_loading)
        return m_askedPosition.value_or(0);
    return m_player ? m_player->position() : 0;
}

qint64 MediaPlayback::Duration() const
{
    return m_player ? m_player->duration() : 0;
}

void MediaPlayback::SetRate(double rate)
{
    m_rate = rate > 0 ? rate : 1.0;
    if (m_player && !m_loading)
        m_player->setPlaybackRate(m_rate);
}

bool MediaPlayback::IsPlaying() const
{
    if (m_loading)
        return m_asked == Asked::Playing;
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaPlayback::SetVideoOutput(QObject* output)
{
    m_videoOutput = output;
    if (m_player && !m_loading)
        m_player->setVideoOutput(output);
}
