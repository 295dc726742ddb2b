/*
 * Plays the media file linked to the transcript and keeps position, duration and time marks in
 * step with it. LoadFile and Reload make a fresh playback through CreateGraph and, on an active
 * player, go on to RenderMedia, which starts the position timer. A tick merely emits
 * PositionTimer; the texts and the current mark move when UpdatePosition is called. m_running is
 * the player's own record of the state, so code that pauses, stops or releases the playback has to
 * set it as well. Seeks on a running player pause first and resume through TogglePlay.
 */
#include "browser/mediaplayer.h"

#include "browser/mediaids.h"
#include "foundation/externalfiles.h"
#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QString kZeroTime = QStringLiteral("00:00:00");

// A stored media path may come from Windows, and a relative one lives in
// the externals folder.
QString AbsoluteMediaPath(const QString& path)
{
    // An empty path stays empty: joined to the externals folder it would become the folder itself,
    // and HasFileName would report a file.
    if (path.isEmpty())
        return path;
    QString local = path;
    // The path is tried as stored first, since a backslash is a legal character in Unix file
    // names. Otherwise "media\a.mp3" becomes "media/a.mp3" and is then joined to the externals
    // folder.
    if (!QFileInfo::exists(local) && local.contains(u'\\'))
        local.replace(u'\\', u'/');
    if (QFileInfo(local).isRelative())
        local = QDir(GetExternalsFolder()).filePath(local);
    return QDir::cleanPath(local);
}

}  // namespace

CMediaPlayer::CMediaPlayer(bool active, QObject* parent)
    : QObject(parent), m_positionText(kZeroTime), m_durationText(kZeroTime), m_active(active)
{
    m_positionTimer.setInterval(MediaIds::PositionTimerMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &CMediaPlayer::PositionTimer);
    connect(&m_playback, &MediaPlayback::DurationChanged, this, &CMediaPlayer::OnDurationChanged);
    connect(&m_playback, &MediaPlayback::Failed, this, [this](const QString& reason) {
        // A play or a seek asked while the file loaded ends here.
        m_running = false;
        m_positionSeconds = 0;
        m_positionText = kZeroTime;
        emit MediaFailed(reason);
    });
    connect(&m_playback, &MediaPlayback::EndOfMedia, this, [this] {
        // The flag makes OnGraphEvent act on this end of media; a call without it changes nothing.
        m_endPending = true;
        OnGraphEvent();
    });
}

CMediaPlayer::~CMediaPlayer()
{
    Release();
}

// 3725 seconds give "01:02:05". Two digits are a minimum width, so 360000 seconds give
// "100:00:00"; negative values count as 0.
QString CMediaPlayer::FormatTime(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Marks, rate, rewind seconds and file name are left alone, so they survive a Reload.
void CMediaPlayer::ResetTimes()
{
    m_durationSeconds = 0;
    m_durationMs = 0;
    m_positionSeconds = 0;
    m_running = false;
    m_endPending = false;
    m_positionText = kZeroTime;
    m_durationText = kZeroTime;
}

bool CMediaPlayer::CreateGraph()
{
    Release();
    m_playback.Create();
    ResetTimes();
    // Rate and video output are kept in the player and handed to the new playback here.
    // m_videoOutput turns null by itself when the widget is destroyed, and is then skipped.
    m_playback.SetRate(m_rate);
    if (m_videoOutput)
        m_playback.SetVideoOutput(m_videoOutput);
    return true;
}

bool CMediaPlayer::Open(bool active)
{
    if (!CreateGraph())
        return false;
    m_active = active;
    return true;
}

void CMediaPlayer::Release()
{
    m_playback.Release();
    m_running = false;
    KillTimer();
}

void CMediaPlayer::KillTimer()
{
    m_positionTimer.stop();
}

void CMediaPlayer::LoadFile(const QString& path)
{
    // Stopping before m_fileName changes means that slots of Stopped still see the old file's
    // name.
    if (m_running)
        Stop();
    m_fileName = AbsoluteMediaPath(path);
    Reload();
}

void CMediaPlayer::Reload()
{
    if (m_running)
        Stop();
    if (!CreateGraph())
        return;
    // An inactive player keeps the empty playback and the file name; ToggleActive renders the file
    // later.
    if (!m_active)
        return;
    if (m_fileName.isEmpty())
        KillTimer();
    else
        RenderMedia();
}

bool CMediaPlayer::RenderMedia()
{
    switch (m_playback.SetSource(m_fileName)) {
    case MediaPlayback::CreateResult::NoBackend:
        ShowMessage(LoadString(MediaText::NoGraphBuilder), MessageKind::Error);
        return false;
    case MediaPlayback::CreateResult::NoOutput:
        ShowMessage(LoadString(MediaText::NoReferences), MessageKind::Error);
        return false;
    case MediaPlayback::CreateResult::Ready:
        break;
    }
    // A duration the back end knows at once is taken now; later ones arrive
    // through DurationChanged.
    OnDurationChanged(m_playback.Duration());
    m_positionTimer.start();
    UpdateCurrentMark();
    return true;
}

void CMediaPlayer::OnDurationChanged(qint64 ms)
{
    // Zero means that the length is not known yet, and a signal that arrives after Release is
    // dropped.
    if (ms <= 0 || !m_playback.IsCreated())
        return;
    // Milliseconds are cut to the 32-bit maximum, 2147483647, which shows as "596:31:23".
    m_durationMs = qint32(std::min<qint64>(ms, std::numeric_limits<qint32>::max()));
    m_durationSeconds = m_durationMs / 1000;
    m_durationText = FormatTime(m_durationSeconds);
    emit DurationKnown(m_durationSeconds);
}

// Switching off pauses and keeps the playback; switching on renders the file again and falls back
// to inactive when that fails. Without a file the player simply becomes active.
bool CMediaPlayer::ToggleActive()
{
    if (m_active) {
        if (m_running)
            TogglePlay(false);
        KillTimer();
        m_active = false;
        return false;
    }
    m_active = true;
    if (HasFileName()) {
        if (!m_playback.IsCreated())
            CreateGraph();
        if (!RenderMedia())
            m_active = false;
    }
    return m_active;
}

bool CMediaPlayer::TogglePlay(bool rewind)
{
    if (m_running) {
        m_playback.Pause();
        m_running = false;
        // Taken anew on pause, because the rewind of the next start counts from this value: paused
        // at 12 with 3 rewind seconds, play resumes at 9.
        m_positionSeconds = GetPositionMs() / 1000;
        return true;
    }
    m_playback.SetRate(m_rate);
    if (rewind && m_rewindSeconds != 0)
        SetPositionSeconds(std::max(0, m_positionSeconds - m_rewindSeconds));
    m_playback.Play();
    m_running = true;
    return true;
}

bool CMediaPlayer::Stop()
{
    if (m_running) {
        m_playback.Stop();
        m_running = false;
    }
    // Done for a paused player too, so Stop also serves as a return to the start.
    m_playback.SetPosition(0);
    m_positionSeconds = 0;
    m_positionText = kZeroTime;
    UpdateCurrentMark();
    emit Stopped();
    return true;
}

bool CMediaPlayer::UpdatePosition()
{
    if (!m_running)
        return false;
    // An unknown duration (0) never ends playback here; the end event does.
    if (m_durationSeconds == 0 || m_positionSeconds < m_durationSeconds)
        m_positionSeconds = GetPositionMs() / 1000;
    // Stop sets the seconds to 0, so the text built next reads "00:00:00" and not the duration.
    if (m_durationSeconds > 0 && m_positionSeconds >= m_durationSeconds)
        Stop();
    m_positionText = FormatTime(m_positionSeconds);
    UpdateCurrentMark();
    return true;
}

bool CMediaPlayer::OnGraphEvent()
{
    if (!m_playback.IsCreated()) {
        ShowMessage(LoadString(MediaText::NoEventInterface), MessageKind::Error);
        return false;
    }
    // The flag is cleared before Stop runs, so a slot of Stopped that calls back into this method
    // does not stop a second time.
    if (std::exchange(m_endPending, false)) {
        // The back end stops by itself at the end; the player follows.
        m_running = true;
        Stop();
    }
    return true;
}

void CMediaPlayer::SetPositionSeconds(qint32 seconds)
{
    m_positionSeconds = seconds;
    // Widened before multiplying: from 2147484 seconds on, the milliseconds no longer fit 32 bits.
    m_playback.SetPosition(qint64(seconds) * 1000);
}

// Unlike TogglePlay it does not refresh m_positionSeconds, since the seeks that call it set a new
// position at once.
bool CMediaPlayer::PauseForSeek()
{
    if (!m_running)
        return false;
    m_playback.Pause();
    m_running = false;
    return true;
}

void CMediaPlayer::SeekToSeconds(qint32 seconds)
{
    const bool wasRunning = PauseForSeek();
    SetPositionSeconds(std::max(seconds, 0));
    m_positionText = FormatTime(m_positionSeconds);
    UpdateCurrentMark();
    if (wasRunning)
        TogglePlay(false);
}

// The playback gets the exact milliseconds, the text whole seconds. m_currentMark is left to the
// callers: PreviousMark and NextMark set it before they seek.
bool CMediaPlayer::SeekToMs(qint32 ms)
{
    if (!Usable())
        return false;
    const bool wasRunning = PauseForSeek();
    ms = std::max(ms, 0);
    m_positionSeconds = ms / 1000;
    m_playback.SetPosition(ms);
    m_positionText = FormatTime(m_positionSeconds);
    if (wasRunning)
        TogglePlay(false);
    return true;
}

bool CMediaPlayer::SeekToTimeText(const QString& text)
{
    if (!Usable())
        return false;
    // Paused here, the player no longer counts as running inside SeekToMs, which therefore does
    // not resume; the TogglePlay below starts it in either case.
    PauseForSeek();
    SeekToMs(ParseVersionSuffix(text));
    if (!m_running)
        TogglePlay(false);
    return true;
}

bool CMediaPlayer::CanGoPreviousMark() const
{
    return Usable() && m_marks.size() >= 2 && m_currentMark > 0;
}

bool CMediaPlayer::CanGoNextMark() const
{
    return Usable() && m_marks.size() >= 2 && m_currentMark < m_marks.size() - 1;
}

bool CMediaPlayer::PreviousMark()
{
    if (!CanGoPreviousMark())
        return false;
    --m_currentMark;
    return SeekToMs(m_marks.at(m_currentMark).beginMs);
}

bool CMediaPlayer::NextMark()
{
    if (!CanGoNextMark())
        return false;
    ++m_currentMark;
    return SeekToMs(m_marks.at(m_currentMark).beginMs);
}

// The end is exclusive: with marks 0 to 5000 and 5000 to 9000, position 5000 belongs to the
// second. A position in a gap selects mark 0.
bool CMediaPlayer::UpdateCurrentMark()
{
    const qint32 position = GetPositionMs();
    qint32 found = 0;
    for (qsizetype i = 0; i < m_marks.size(); ++i) {
        if (m_marks.at(i).beginMs <= position && position < m_marks.at(i).endMs) {
            found = qint32(i);
            break;
        }
    }
    return std::exchange(m_currentMark, found) != found;
}

bool CMediaPlayer::SplitMarkAtPosition(qint32 textPosition, QList<qint32>& changed)
{
    if (!Usable())
        return false;
    const qint32 t = GetPositionMs();
    qsizetype i = 0;
    while (i < m_marks.size() && !(m_marks.at(i).beginMs < t && t < m_marks.at(i).endMs))
        ++i;
    if (i == m_marks.size())
        return false;
    MediaMark added;
    added.textPosition = textPosition;
    added.beginMs = t;
    if (i == m_marks.size() - 1) {
        added.endMs = m_marks.at(i).endMs;
    } else {
        const qint32 here = m_marks.at(i).textPosition;
        const qint32 next = m_marks.at(i + 1).textPosition;
        // Checked before anything is written, so a refusal leaves the list as it was.
        if (textPosition <= here || textPosition >= next)
            return false;
        // The new mark runs to the start of the next one. Splitting 0 to 10000 at 4000 gives 0 to
        // 4000 and 4000 to 10000 when the next mark begins at 10000.
        added.endMs = m_marks.at(i + 1).beginMs;
    }
    m_marks[i].endMs = t;
    m_marks.insert(i + 1, added);
    changed.append(qint32(i));
    changed.append(qint32(i + 1));
    return true;
}

void CMediaPlayer::InsertMarks(qsizetype index, const QList<MediaMark>& marks)
{
    index = std::clamp<qsizetype>(index, 0, m_marks.size());
    for (qsizetype k = 0; k < marks.size(); ++k)
        m_marks.insert(index + k, marks.at(k));
}

void CMediaPlayer::SetRate(double rate)
{
    m_rate = rate > 0 ? rate : 1.0;
    m_playback.SetRate(m_rate);
}

qint32 CMediaPlayer::GetPositionMs() const
{
    return qint32(std::min<qint64>(m_playback.Position(), std::numeric_limits<qint32>::max()));
}

qint32 CMediaPlayer::FormatPosition(QString& text) const
{
    text = QStringLiteral("%1 / %2").arg(m_positionText, m_durationText);
    return m_positionSeconds;
}

bool CMediaPlayer::SetVideoWindow(QObject* output)
{
    // Without a playback the output is not remembered either, so the call has to come after
    // CreateGraph or Open.
    if (!m_playback.IsCreated())
        return false;
    m_videoOutput = output;
    m_playback.SetVideoOutput(output);
    return true;
}
