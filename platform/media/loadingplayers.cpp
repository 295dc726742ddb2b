#include "platform/media/loadingplayers.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <glib-object.h>

namespace {

QMutex g_holdMutex;
QWaitCondition g_holdReleased;
Qt::HANDLE g_holder = nullptr;
int g_holds = 0;

// Runs on the thread that adds the pad, before the handlers of "pad-added".
gboolean WaitWhileHeld(GSignalInvocationHint*, guint, const GValue*, gpointer)
{
    QMutexLocker lock(&g_holdMutex);
    while (g_holds > 0 && g_holder != QThread::currentThreadId())
        g_holdReleased.wait(&g_holdMutex);
    return TRUE;   // stays for the next pad
}

// The back end registers its types with the first player, so the hook is
// put in place at the first hold after that.
void HookPadAdditions()
{
    static bool hooked = false;
    if (hooked)
        return;
    const GType element = g_type_from_name("GstElement");
    if (element == 0)
        return;
    const guint padAdded = g_signal_lookup("pad-added", element);
    if (padAdded == 0)
        return;
    g_signal_add_emission_hook(padAdded, 0, WaitWhileHeld, nullptr, nullptr);
    hooked = true;
}

}  // namespace

bool HasLoaded(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
        || status == QMediaPlayer::EndOfMedia;
}

bool HasSettled(QMediaPlayer::MediaStatus status)
{
    return HasLoaded(status) || status == QMediaPlayer::InvalidMedia;
}

OutputConnectionHold::OutputConnectionHold()
{
    HookPadAdditions();
    QMutexLocker lock(&g_holdMutex);
    g_holder = QThread::currentThreadId();
    ++g_holds;
}

OutputConnectionHold::~OutputConnectionHold()
{
    QMutexLocker lock(&g_holdMutex);
    if (--g_holds == 0) {
        g_holder = nullptr;
        g_holdReleased.wakeAll();
    }
}

bool IsLoadingMedia(const QMediaPlayer& player)
{
    return player.mediaStatus() != QMediaPlayer::NoMedia && !HasSettled(player.mediaStatus());
}

void LetGoOfPlayer(std::unique_ptr<QMediaPlayer> owned, std::unique_ptr<QAudioOutput> audio)
{
    if (!owned)
        return;
    if (!IsLoadingMedia(*owned)) {
        owned->stop();
        owned->setVideoOutput(nullptr);
        owned.reset();
        return;
    }
    // Stopping the pipeline now could meet the streaming thread.
    QMediaPlayer* player = owned.release();
    if (audio)
        audio.release()->setParent(player);
    player->setParent(QCoreApplication::instance());
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus status) {
        if (HasSettled(status))
            player->deleteLater();
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, &QObject::deleteLater);
}
