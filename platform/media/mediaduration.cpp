#include "platform/media/mediaduration.h"

#include "platform/media/loadingplayers.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

qint64 ProbeMediaDuration(const QString& path, int timeoutMs)
{
    const QFileInfo info(path);
    // An empty file has no duration; the back end need not be asked.
    if (!info.isFile() || info.size() == 0)
        return 0;
    auto player = std::make_unique<QMediaPlayer>();
    // Without an audio output the back end's pipeline stops with a stream
    // error before it reports a duration. Nothing is played.
    auto output = std::make_unique<QAudioOutput>();
    output->setMuted(true);
    player->setAudioOutput(output.get());
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The duration is known once the file has loaded.
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, &loop, [&loop](QMediaPlayer::MediaStatus status) {
        if (HasSettled(status))
            loop.quit();
    });
    {
        const OutputConnectionHold hold;
        player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    if (IsLoadingMedia(*player) && player->error() == QMediaPlayer::NoError) {
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const qint64 duration = qMax<qint64>(0, player->duration());
    // A file still loading after the wait is left to finish first.
    LetGoOfPlayer(std::move(player), std::move(output));
    return duration;
}
