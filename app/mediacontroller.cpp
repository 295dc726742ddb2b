// The frame's media rows: the player and its toolbar, the media commands
// and their states, the position timer, the video window, loading the
// shown transcript's media file and the foot switch.

#include "app/mediacontroller.h"

#include "app/commandtable.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/openlistwindows.h"
#include "app/projectopen.h"

#include "browser/mediaids.h"
#include "browser/mediaplayer.h"
#include "browser/mediatoolbar.h"
#include "browser/mpvideodlg.h"
#include "browser/textcoderwindow.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "document/mediamarks.h"
#include "document/projectqueries.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/footswitch/footswitchreader.h"
#include "platform/footswitch/udevmonitor.h"
#include "platform/profile/privateprofile.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QAction>
#include <QMainWindow>

namespace {

// The buttons of the media toolbar, in order.
constexpr int kMediaButtons[] = {MediaCommand::Load,         MediaCommand::MarkList, MediaCommand::FollowMarks,
                                 MediaCommand::Video,        MediaCommand::Stamp,    MediaCommand::PreviousMark,
                                 MediaCommand::Rewind,       MediaCommand::Stop,     MediaCommand::TogglePlay,
                                 MediaCommand::NextMark};

// The range check holds only while every media command id lies between Load and Video, both ends
// included. OnCommand and OnUpdateCommand use it to decide whether an id is theirs, so an id
// outside the range never reaches their switches.
bool IsMediaCommand(int id)
{
    return id >= MediaCommand::Load && id <= MediaCommand::Video;
}

// The media file named by a document row; empty when none.
QString MediaFileOf(const ProjectQueries& queries, qint32 document)
{
    // A row that can't be read and a row without the field both give an empty name. Trimming makes
    // a name of blanks count as none too, so LoadMedia then empties the player instead of trying
    // to open blanks.
    RowBuffer row;
    FieldValue value;
    if (!queries.ReadRow(ObjectKind::Documents, document, row, false)
        || !row.GetFieldValue(DocumentField::MediaFile, value))
        return QString();
    return value.GetText().trimmed();
}

}  // namespace

MediaController::MediaController(QMainWindow& window, CKorDoc* document, FrameServices& services,
                                 const FrameViews& views, CCommandManager& commands, const OpenListWindows& lists)
    : m_window(window), m_document(document), m_services(services), m_views(views), m_commands(commands),
      m_lists(lists)
{
}

MediaController::~MediaController() = default;

// The order matters: the video window was given a plain pointer to the player, so it goes before
// the player does. The device monitor stays, which is why its handler checks that a reader still
// exists.
void MediaController::Shutdown()
{
    // The reader thread ends before anything it reports to goes.
    m_footswitch.reset();
    // The QPointer turns null by itself once the window is deleted, and deleting a null one does
    // nothing, so a second call does no harm.
    delete m_videoDialog.data();
    m_mediaPlayer.reset();
}

void MediaController::ReloadMarks(const CKorDoc& document, qint32 transcript)
{
    // Without a loaded file there are no marks on show, and LoadPlayerMarks uses the player
    // unchecked, so this test has to come first.
    if (!m_mediaPlayer || !MediaReady())
        return;
    LoadPlayerMarks(document, transcript);
    m_mediaPlayer->UpdateCurrentMark();
    // The browser holds a pointer to this same list, so refilling it in place is enough and no new
    // pointer has to be handed over.
    FillTimeMarks();
}

CMediaToolBar* MediaController::BuildMediaToolBar()
{
    m_mediaBar = new CMediaToolBar(LoadString(MediaText::Toolbar), &m_window);
    QList<QAction*> buttons;
    // The buttons are the command manager's own actions, so enabling and checking in
    // OnUpdateCommand shows on the toolbar without any extra wiring.
    for (const int id : kMediaButtons)
        buttons.append(m_commands.Action(id));
    m_mediaBar->AddButtons(buttons);
    m_window.addToolBar(Qt::BottomToolBarArea, m_mediaBar);
    m_mediaBar->hide();
    // The slider works in whole seconds. After a seek the mark is broadcast at once, so the lists
    // follow even while the player is paused; the timer broadcasts only while it runs.
    QObject::connect(m_mediaBar, &CMediaToolBar::SeekRequested, &m_window, [this](int seconds) {
        if (!MediaReady())
            return;
        m_mediaPlayer->SeekToSeconds(seconds);
        BroadcastCurrentMark();
        RefreshMediaPosition();
    });
    return m_mediaBar;
}

void MediaController::SetupMediaPlayer()
{
    // The signals are connected before Open, so nothing the player reports while opening is lost.
    m_mediaPlayer = std::make_unique<CMediaPlayer>();
    QObject::connect(m_mediaPlayer.get(), &CMediaPlayer::PositionTimer, &m_window, [this] { OnMediaPositionTimer(); });
    QObject::connect(m_mediaPlayer.get(), &CMediaPlayer::DurationKnown, &m_window, [this] { ApplyMediaDuration(); });
    QObject::connect(m_mediaPlayer.get(), &CMediaPlayer::Stopped, &m_window, [this] { RefreshMediaPosition(); });
    // The player is on for whatever transcript the browser shows.
    if (m_mediaPlayer->Open(true)) {
        m_mediaPlayer->SetRate(g_qdaOptions.GetDouble(QdaOption::MediaRate));
        m_mediaPlayer->SetRewindSeconds(g_qdaOptions.GetInt(QdaOption::MediaRewind));
        RefreshMediaPosition();
        if (!g_program.ProfilePath.isEmpty()
            && PrivateProfile(g_program.ProfilePath).GetInt(QStringLiteral("MediaPlayer"), QStringLiteral("On"), 0) != 0) {
            // Makes the video window ahead of time but leaves it hidden; the profile entry counts
            // as off when it is absent.
            ShowVideoWindow(false);
        }
    }
    // The foot switch starts even when the player did not open. OnFootswitch drops its events
    // until a file is loaded.
    StartFootswitch(nullptr);
}

void MediaController::StartFootswitch(std::unique_ptr<IReportSource> source)
{
    // The old reader is destroyed before the new one is made, so two readers never run side by
    // side.
    m_footswitch.reset();
    m_footswitch = std::make_unique<FootswitchReader>(std::move(source));
    QObject::connect(m_footswitch.get(), &FootswitchReader::FootswitchEvent, &m_window,
                     [this](int event) { OnFootswitch(event); });
    // The monitor is made once and outlives each reader. Its handler looks up the current reader
    // at every event, so a replaced reader gets device changes without a new connection.
    if (!m_deviceMonitor) {
        m_deviceMonitor = std::make_unique<UdevMonitor>();
        QObject::connect(m_deviceMonitor.get(), &UdevMonitor::DeviceChanged, &m_window,
                         [this](bool arrived, const QString& path) {
                             if (m_footswitch)
                                 m_footswitch->OnDeviceChange(arrived, path);
                         });
    }
    // Started last, when both connections stand, so the first pedal event already finds its
    // handler.
    m_footswitch->Start();
}

void MediaController::SetFootswitchSource(std::unique_ptr<IReportSource> source)
{
    StartFootswitch(std::move(source));
}

CMPVideoDlg* MediaController::VideoWindow() const
{
    return m_videoDialog.data();
}

bool MediaController::MediaReady() const
{
    // True also guarantees that the player exists, so callers may use it unchecked after this
    // test.
    return m_mediaPlayer && m_mediaPlayer->IsActive() && m_mediaPlayer->HasFileName();
}

void MediaController::RefreshMediaPosition()
{
    if (!m_mediaPlayer || !m_mediaBar)
        return;
    QString text;
    // One call gives both forms of the position: the text through the argument and the seconds as
    // the result, so label and slider can't disagree.
    const qint32 seconds = m_mediaPlayer->FormatPosition(text);
    m_mediaBar->SetTimeText(text);
    m_mediaBar->SetSliderPosition(seconds);
}

void MediaController::ApplyMediaDuration()
{
    if (!m_mediaPlayer || !m_mediaBar)
        return;
    const qint32 duration = m_mediaPlayer->GetDuration(true);
    // The two steps are fractions of the length, cut to whole numbers: a duration of 3600 gives
    // 120 and 12.
    m_mediaBar->SetSlider(duration, duration / 30, duration / 300);
    // The range has to be set first, so that the position is placed on the new scale.
    RefreshMediaPosition();
}

void MediaController::BroadcastCurrentMark()
{
    // Does nothing unless marks are followed, and then leaves m_broadcastMark as it was. Turning
    // the following on therefore sends the current mark at once.
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!m_mediaPlayer || !m_mediaPlayer->IsFollowingMarks() || !document)
        return;
    const qint32 index = m_mediaPlayer->GetCurrentMark();
    // Noted before the range check, so a position outside every mark is remembered too and the
    // timer doesn't come back here at each tick.
    m_broadcastMark = index;
    // Only a mark with an id can be selected in the lists; an id of 0 stands for a mark without a
    // stored row.
    if (index >= 0 && index < m_mediaPlayer->Marks().size() && m_mediaPlayer->Marks().at(index).id != 0)
        document->GetRegistry().SelectObject(ObjectKind::MediaMarks, m_mediaPlayer->Marks().at(index).id, 1);
}

void MediaController::OnMediaPositionTimer()
{
    // UpdatePosition answers whether there is anything to show; when it says no, the toolbar and
    // the lists are left alone.
    if (!m_mediaPlayer || !m_mediaPlayer->UpdatePosition())
        return;
    RefreshMediaPosition();
    // Comparing with the last mark sent keeps the lists from being told again at every tick within
    // the same mark.
    if (m_mediaPlayer->IsRunning() && m_mediaPlayer->GetCurrentMark() != m_broadcastMark)
        BroadcastCurrentMark();
}

void MediaController::FillTimeMarks()
{
    // The list object stays the same and only its contents change, because the browser keeps a
    // pointer to it.
    m_timeMarks.clear();
    if (!m_mediaPlayer)
        return;
    for (const MediaMark& mark : m_mediaPlayer->Marks()) {
        TimeMarkItem item;
        item.id = mark.id;
        item.position = mark.textPosition;
        item.beginMs = mark.beginMs;
        item.endMs = mark.endMs;
        m_timeMarks.append(item);
    }
}

// Replaces the player's marks as a whole. The player must exist, as it isn't checked here.
void MediaController::LoadPlayerMarks(const CKorDoc& document, qint32 transcript)
{
    QList<MediaTimestamp> stamps;
    // An absent transcript has no marks.
    static_cast<void>(document.GetMediaMarks().Load(transcript, stamps));
    QList<MediaMark>& marks = m_mediaPlayer->Marks();
    marks.clear();
    for (const MediaTimestamp& stamp : std::as_const(stamps))
        marks.append(MediaMark{stamp.id, stamp.startChar, 0, 0, stamp.begin, stamp.end, 0});
    // The current mark is an index into the list just replaced, so it has to be found again.
    m_mediaPlayer->UpdateCurrentMark();
}

bool MediaController::LoadMedia(const QString& fileName)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return false;
    // Nothing loaded and nothing to load counts as success, and so does a frame without a player.
    // False is kept for a project that isn't open.
    if (!m_mediaPlayer || (!m_mediaPlayer->HasFileName() && fileName.isEmpty()))
        return true;
    const WaitCursor wait;
    if (m_mediaPlayer->IsRunning())
        m_mediaPlayer->Stop();
    // An empty name unloads the current file. MediaReady then tells which of the two branches
    // below brings the windows into step.
    m_mediaPlayer->LoadFile(fileName);
    ApplyMediaDuration();

    const qint32 shown = document->GetShownDocument();
    if (MediaReady()) {
        LoadPlayerMarks(*document, shown);
        QList<qint32> ids;
        for (const MediaMark& mark : m_mediaPlayer->Marks())
            ids.append(mark.id);
        FillTimeMarks();
        // The browser may be absent; the marks are still loaded and announced without it.
        if (TextCoderWindow* browser = m_views.browser) {
            browser->SetTimeMarks(&m_timeMarks);
            browser->SetShowTimeMarks(true);
        }
        emit MarksLoaded(shown, ids, document->GetQueries().Title(ObjectKind::Documents, shown, true));
        // The window is made at the first load and kept for later ones; it is laid out again each
        // time because the file has changed.
        if (!m_videoDialog)
            m_videoDialog = new CMPVideoDlg(&m_window, m_mediaPlayer.get());
        m_videoDialog->LayoutPlayer();
    } else {
        m_mediaPlayer->Marks().clear();
        m_mediaPlayer->UpdateCurrentMark();
        m_timeMarks.clear();
        if (TextCoderWindow* browser = m_views.browser) {
            // The column is hidden and the pointer taken back, so the browser has no list to draw
            // from while no media is loaded.
            browser->SetShowTimeMarks(false);
            browser->SetTimeMarks(nullptr);
        }
        emit MarkListClosed();
        if (m_videoDialog)
            m_videoDialog->hide();
    }
    // Forgets the old file's mark. If index 2 was sent for the old file and the new one also
    // starts at index 2, the timer would otherwise see no change and send nothing.
    m_broadcastMark = -1;
    m_commands.UpdateToolbarActions();
    return true;
}

void MediaController::ShowMediaMarkList(bool open)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!open || !document) {
        emit MarkListClosed();
        return;
    }
    const WaitCursor wait;
    const qint32 shown = document->GetShownDocument();
    QList<qint32> ids;
    // Uses the player unchecked: OnCommand lets this command through only when media is ready.
    for (const MediaMark& mark : m_mediaPlayer->Marks())
        ids.append(mark.id);
    emit MarkListRequested(shown, ids, document->GetQueries().Title(ObjectKind::Documents, shown, true));
}

void MediaController::ShowVideoWindow(bool show)
{
    // The window is given the player as it is now, so the player has to exist before the first
    // call.
    if (!m_videoDialog)
        m_videoDialog = new CMPVideoDlg(&m_window, m_mediaPlayer.get());
    if (show) {
        m_videoDialog->show();
        m_videoDialog->LayoutPlayer();
    } else {
        m_videoDialog->hide();
        m_videoDialog->LayoutPlayer();
    }
}

void MediaController::OnMediaStamp(bool atCaret)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    TextCoderWindow* browser = m_views.browser;
    if (!document || !MediaReady() || !browser)
        return;
    qint32 page = 0, start = 0, end = 0, x1 = 0, x2 = 0, isText = 0;
    // Without a selection the stamp is given up, unless the caller accepts the caret and the
    // browser has one; a negative caret position means none.
    if (!browser->GetSelection(page, start, end, x1, x2, isText, 0)) {
        if (!atCaret || browser->CaretPosition() < 0)
            return;
        start = browser->CaretPosition();
    }
    // Playback is held while the mark is split and stored, so the position doesn't move on
    // meanwhile. The same toggle at the end starts it again, but only if it was running.
    const bool wasRunning = m_mediaPlayer->IsRunning();
    if (wasRunning)
        m_mediaPlayer->TogglePlay(false);
    QList<qint32> changed;
    // The split changes the player's marks in memory and lists the indexes it touched; only when
    // it succeeds is anything written to the project.
    if (m_mediaPlayer->SplitMarkAtPosition(start, changed)) {
        QList<MediaTimestamp> stamps;
        for (const MediaMark& mark : m_mediaPlayer->Marks())
            stamps.append(MediaTimestamp{mark.id, mark.textPosition, mark.beginMs, mark.endMs});
        QList<qsizetype> indexes(changed.begin(), changed.end());
        if (document->GetMediaMarks().Store(document->GetShownDocument(), stamps, indexes)) {
            // Stamps were built one for one from the player's marks, so the same index means the
            // same mark. The ids are copied back so that marks new to the project can be selected
            // in the lists.
            for (qsizetype i = 0; i < stamps.size(); ++i)
                m_mediaPlayer->Marks()[i].id = stamps.at(i).id;
        } else {
            // The project keeps the marks it had; so does the player.
            LoadPlayerMarks(*document, document->GetShownDocument());
        }
        m_mediaPlayer->UpdateCurrentMark();
        FillTimeMarks();
        m_services.RefreshBrowser();
    }
    if (wasRunning)
        m_mediaPlayer->TogglePlay(false);
}

void MediaController::OnFootswitch(int event)
{
    if (!MediaReady())
        return;
    // TogglePlay flips the state, so each case looks at IsRunning first. A second press while
    // playing, or a release while paused, changes nothing. A removed device counts as a released
    // pedal, so playback doesn't run on without it.
    switch (event) {
    case FootswitchReader::PedalReleased:
    case FootswitchReader::DeviceRemoved:
        if (m_mediaPlayer->IsRunning())
            m_mediaPlayer->TogglePlay(false);
        break;
    case FootswitchReader::PedalPressed:
        if (!m_mediaPlayer->IsRunning())
            m_mediaPlayer->TogglePlay(true);
        break;
    case FootswitchReader::TimeStamp:
        if (g_qdaOptions.GetBool(QdaOption::FootSwitchStamps))
            OnMediaStamp(true);
        break;
    default: break;
    }
    RefreshMediaPosition();
}

bool MediaController::OnCommand(int id)
{
    if (!IsMediaCommand(id))
        return false;
    // Load is the one command that works without a loaded file. The others are still reported as
    // handled, though they do nothing.
    if (!m_mediaPlayer || (id != MediaCommand::Load && !MediaReady()))
        return true;
    switch (id) {
    case MediaCommand::Load: {
        CKorDoc* document = DocumentIfOpen(m_document);
        const qint32 shown = document ? document->GetShownDocument() : 0;
        const QString media = shown ? MediaFileOf(document->GetQueries(), shown) : QString();
        // Unloaded first, so the same file loads again from its start.
        LoadMedia(QString());
        LoadMedia(media);
        break;
    }
    case MediaCommand::MarkList: ShowMediaMarkList(true); break;
    case MediaCommand::FollowMarks:
        m_mediaPlayer->SetFollowMarks(!m_mediaPlayer->IsFollowingMarks());
        BroadcastCurrentMark();
        break;
    case MediaCommand::Stamp: OnMediaStamp(); break;
    case MediaCommand::PreviousMark:
        m_mediaPlayer->PreviousMark();
        BroadcastCurrentMark();
        break;
    case MediaCommand::NextMark:
        m_mediaPlayer->NextMark();
        BroadcastCurrentMark();
        break;
    case MediaCommand::Stop:
        m_mediaPlayer->Stop();
        BroadcastCurrentMark();
        break;
    case MediaCommand::TogglePlay: m_mediaPlayer->TogglePlay(true); break;
    case MediaCommand::TimeLabel: break;
    case MediaCommand::Rewind: {
        // Back by the configured step, playing on when it played.
        const qint32 step = m_mediaPlayer->RewindSeconds() * 1000;
        // Kept from going below the start: at 3000 ms with a step of 5 seconds the target would be
        // -2000, so it becomes 0.
        m_mediaPlayer->SeekToMs(std::max(m_mediaPlayer->GetPositionMs() - step, 0));
        m_mediaPlayer->UpdateCurrentMark();
        BroadcastCurrentMark();
        break;
    }
    case MediaCommand::Video: ShowVideoWindow(!(m_videoDialog && m_videoDialog->isVisible())); break;
    default: break;
    }
    RefreshMediaPosition();
    return true;
}

bool MediaController::OnUpdateCommand(CCmdUI& ui)
{
    if (!IsMediaCommand(ui.id))
        return false;
    // Each check mark below tests ready first, which also keeps the player from being used when
    // there is none.
    const bool ready = MediaReady();
    switch (ui.id) {
    case MediaCommand::Load: ui.Enable(m_mediaPlayer && m_mediaPlayer->IsActive() && IsProjectOpen(m_document)); break;
    case MediaCommand::PreviousMark: ui.Enable(m_mediaPlayer && m_mediaPlayer->CanGoPreviousMark()); break;
    case MediaCommand::NextMark: ui.Enable(m_mediaPlayer && m_mediaPlayer->CanGoNextMark()); break;
    case MediaCommand::TogglePlay:
        ui.Enable(ready);
        ui.SetCheck(ready && m_mediaPlayer->IsRunning());
        break;
    case MediaCommand::MarkList:
        ui.Enable(ready);
        ui.SetCheck(ready && m_lists.Window(OpenListWindows::MediaMarks));
        break;
    case MediaCommand::FollowMarks:
        ui.Enable(ready);
        ui.SetCheck(ready && m_mediaPlayer->IsFollowingMarks());
        break;
    case MediaCommand::Video:
        ui.Enable(ready);
        ui.SetCheck(ready && m_videoDialog && m_videoDialog->isVisible());
        break;
    case MediaCommand::Stamp: {
        const TextCoderWindow* browser = m_views.browser;
        // The command needs a selection, as OnMediaStamp does without the caret option. The foot
        // switch calls OnMediaStamp directly and isn't bound by this state.
        ui.Enable(ready && browser && browser->HasSelection());
        break;
    }
    default: ui.Enable(ready); break;
    }
    return true;
}
