// The media player on real WAV files: loading and the late duration, the
// time texts, playing, pausing with rewind, the end of the media, the marks
// and their split, and what a player without file or playback refuses.

#include "common/eventwait.h"
#include "browser/mediaplayer.h"
#include "common/childreport.h"
#include "common/mediafiles.h"
#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"

#include <QDir>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>
#include <QVideoWidget>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

constexpr int kLoadTimeoutMs = 20000;
// The folder of the tones the child of the loading test plays, and its rounds.
constexpr const char* kToneFolderVariable = "KORVAN_TEST_TONES";
// Each round picks its case and its mark's time by round % 4, so 40 rounds run each of the four
// cases ten times. The parent test expects exactly this many ROUND lines.
constexpr int kChildRounds = 40;

// googletest builds a new fixture for each test, so every test has an empty folder and a freshly
// opened string store. The usual path is Tone for the file, Loaded for a player that has it, then
// PausedAt for a known starting place. The helpers that the table lambdas call are static, because
// those lambdas capture nothing.
class MediaPlayerTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works without the string
    // table.
    void SetUp() override { ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1)); }
    void TearDown() override { g_pStringStore->Close(); }

    /// A tone of the length in the test's folder, made once per name.
    QString Tone(const QString& name, double seconds, int sampleRate = 8000)
    {
        const QString path = dir.file(name);
        // The name alone decides: asking again for the same name with another length or sample
        // rate returns the first file. Give each length a name of its own.
        if (!QFileInfo::exists(path)) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and so only compiles
            // in a void function. After a failure the path is still returned, and the test fails
            // further when it loads the file.
            EXPECT_TRUE(testutil::MakeToneWav(path, seconds, sampleRate)) << "sox failed for " << name.toStdString();
        }
        return path;
    }
    /// An active player with the file loaded: what is asked of it from
    /// here on reaches the back end at once.
    std::unique_ptr<CMediaPlayer> Loaded(const QString& path)
    {
        auto player = std::make_unique<CMediaPlayer>();
        EXPECT_TRUE(player->Open(true));
        player->LoadFile(path);
        // qWaitFor runs the event loop while it waits, which lets the asynchronous load make
        // progress. If the time runs out the failure is recorded, but the player is returned all
        // the same, not loaded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->IsMediaLoaded(); }, testutil::kEventWaitMs))
            << path.toStdString();
        return player;
    }
    /// Seeks while paused and waits until the playback is there.
    static void PausedAt(CMediaPlayer& player, qint32 ms)
    {
        // The player must not be running, since a moving position could leave the window before it
        // is seen. An ASSERT in here returns from this helper only; the caller goes on, with the
        // test already marked as failed.
        ASSERT_FALSE(player.IsRunning());
        ASSERT_TRUE(player.SeekToMs(ms));
        // A seek need not land on the exact millisecond: for 3000 anything from 2951 to 3049
        // counts as there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(player.GetPositionMs() - ms) < 50; }, testutil::kEventWaitMs))
            << "position " << player.GetPositionMs() << " for " << ms;
    }
    /// Waits for the file to load and playback to move on from `ms`; every
    /// position seen once loaded lies from `ms` on.
    static testing::AssertionResult LoadsAndPlaysFrom(CMediaPlayer& player, qint32 ms)
    {
        if (!QTest::qWaitFor([&] { return player.IsMediaLoaded(); }, testutil::kEventWaitMs))
            return testing::AssertionFailure() << "the file never loaded";
        // Starts at the largest value so that the first sample replaces it. Sampling begins only
        // after the load, so the position shown for a pending request does not count.
        qint32 lowest = std::numeric_limits<qint32>::max();
        qint32 last = 0;
        // Arriving past the mark is not enough, as a player that wrongly began at 0 would get
        // there too. With ms at 4000 playback has to pass 4200, and the lowest sample must not be
        // under 3950. After a timeout, last tells where it stood still.
        const bool moved = QTest::qWaitFor(
            [&] {
                last = player.GetPositionMs();
                lowest = std::min(lowest, last);
                return last > ms + 200;
            },
            testutil::kEventWaitMs);
        if (!moved)
            return testing::AssertionFailure() << "stays at " << last << " ms, not past " << ms;
        if (lowest < ms - 50)
            return testing::AssertionFailure() << "played from " << lowest << " ms, not from " << ms;
        return testing::AssertionSuccess();
    }
    // Each row is text position, begin and end in milliseconds. Ids count up from 1, and the
    // remaining fields are zero.
    static QList<MediaMark> Marks(std::initializer_list<std::array<qint32, 3>> rows)
    {
        QList<MediaMark> marks;
        qint32 id = 1;
        // The braces evaluate from left to right in field order: a second row {20, 4000, 8000}
        // becomes {2, 20, 0, 0, 4000, 8000, 0}.
        for (const auto& [position, begin, end] : rows)
            marks.append(MediaMark{id++, position, 0, 0, begin, end, 0});
        return marks;
    }

    testutil::TempDir dir;
};

TEST(MediaTimeTextTest, HoursAreNotWrappedAndEachPartHasTwoDigits)
{
    // 3725 s are 3600 + 120 + 5, so 01:02:05. Hours run on past 24 and may take a third digit, as
    // in 100:01:01, and a negative time shows as zero.
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {3725, "01:02:05"}, {7200, "02:00:00"},
        {60 * 3600, "60:00:00"}, {100 * 3600 + 61, "100:01:01"}, {-5, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMediaPlayer::FormatTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(MediaMarkTest, IsSevenIntegersAsTheMarkArraysStoreThem)
{
    // Seven fields of four bytes without padding. The check sees a field added, removed or
    // widened, but not two fields of the same type that change places.
    EXPECT_EQ(sizeof(MediaMark), 28u);
}

TEST_F(MediaPlayerTest, DurationArrivesLaterAndSetsTheTexts)
{
    auto player = std::make_unique<CMediaPlayer>();
    ASSERT_TRUE(player->Open(true));
    EXPECT_EQ(player->PositionText(), QStringLiteral("00:00:00"));
    // Connected before LoadFile, so that the signal cannot come before the spy listens.
    QSignalSpy duration(player.get(), &CMediaPlayer::DurationKnown);
    player->LoadFile(Tone(QStringLiteral("five.wav"), 5));
    // The timer runs from the moment the file is given, while the duration is still to come.
    EXPECT_TRUE(player->IsPositionTimerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !duration.isEmpty(); }, testutil::kEventWaitMs));
    // The signal carries whole seconds, the same unit as GetDuration(true); GetDuration(false)
    // gives milliseconds.
    EXPECT_EQ(duration.last().at(0).toInt(), 5);
    EXPECT_EQ(player->GetDuration(true), 5);
    EXPECT_NEAR(player->GetDuration(false), 5000, 50);
    QString text;
    EXPECT_EQ(player->FormatPosition(text), 0);
    EXPECT_EQ(text, QStringLiteral("00:00:00 / 00:00:05"));
}

TEST_F(MediaPlayerTest, RelativePathsLiveInTheExternalsFolder)
{
    BuildOptionDefinitions();
    // Set before the load, because LoadFile turns a relative name into a full path in this folder,
    // and FileName then returns that full path.
    g_qdaOptions.SetString(QdaOption::ExternalsFolder, dir.path());
    Tone(QStringLiteral("talk.wav"), 1);
    CMediaPlayer player;
    ASSERT_TRUE(player.Open(true));
    player.LoadFile(QStringLiteral("talk.wav"));
    EXPECT_EQ(player.FileName(), dir.file(QStringLiteral("talk.wav")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.GetDuration(true) == 1; }, testutil::kEventWaitMs));
    // An empty name unloads: the file name is cleared and the position timer stops.
    player.LoadFile(QString());
    EXPECT_FALSE(player.HasFileName());
    EXPECT_FALSE(player.IsPositionTimerRunning());
}

// A file the back end cannot load reports so, also when a seek and a play
// were asked while it loaded; the player then neither runs nor shows a time.
TEST_F(MediaPlayerTest, AFileThatCannotLoadReportsItAndKeepsZeroTimes)
{
    const QString broken = dir.file(QStringLiteral("broken.wav"));
    {
        // The block ends the life of the QFile, which flushes and closes it before a player opens
        // the same path.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF not really a wave file");
    }
    // Two ways to fail, a file with unusable content and a path where no file was made, each with
    // and without requests pending: four players in all.
    for (const QString& path : {broken, dir.file(QStringLiteral("missing.wav"))}) {
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(path.toStdString() + (asked ? ", seek and play asked" : ""));
            CMediaPlayer player;
            ASSERT_TRUE(player.Open(true));
            QSignalSpy failed(&player, &CMediaPlayer::MediaFailed);
            player.LoadFile(path);
            if (asked) {
                ASSERT_TRUE(player.SeekToTimeText(QStringLiteral("00:00:01.500")));
                // The pending play already counts as running, so the failure has to take that
                // state back and not merely leave it unset.
                EXPECT_TRUE(player.IsRunning());
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, testutil::kEventWaitMs));
            EXPECT_FALSE(player.IsRunning());
            EXPECT_FALSE(player.IsMediaLoaded());
            EXPECT_FALSE(player.UpdatePosition());
            EXPECT_EQ(player.GetDuration(false), 0);
            EXPECT_EQ(player.DurationText(), QStringLiteral("00:00:00"));
            EXPECT_EQ(player.PositionText(), QStringLiteral("00:00:00"));
            EXPECT_EQ(player.GetPositionSeconds(), 0);
        }
    }
}

// What is asked while the file loads is shown at once and done once it has
// loaded; of several seeks the last one counts.
TEST_F(MediaPlayerTest, WhatIsAskedWhileTheFileLoadsIsShownAndDoneOnceLoaded)
{
    const QString ten = Tone(QStringLiteral("ten.wav"), 10);
    // shownMs and running are what the player must report right after ask, and also what it must
    // do once the file has loaded.
    const struct {
        const char* name;
        std::function<void(CMediaPlayer&)> ask;
        qint32 shownMs;
        bool running;
    } cases[] = {
        {"a seek", [](CMediaPlayer& player) { ASSERT_TRUE(player.SeekToMs(6000)); }, 6000, false},
        {"the last of three seeks",
         [](CMediaPlayer& player) {
             // The last value is neither the largest nor the smallest, so a player that kept the
             // first, the highest or the lowest seek would fail.
             for (const qint32 ms : {2000, 7000, 4000})
                 ASSERT_TRUE(player.SeekToMs(ms));
         },
         4000, false},
        {"a time text, which plays",
         [](CMediaPlayer& player) { ASSERT_TRUE(player.SeekToTimeText(QStringLiteral("00:00:07.250"))); }, 7250,
         true},
        {"a play, then a seek",
         [](CMediaPlayer& player) {
             ASSERT_TRUE(player.TogglePlay(false));
             ASSERT_TRUE(player.SeekToMs(5000));
         },
         5000, true},
        {"a seek, then a play with a rewind of 2 s",
         [](CMediaPlayer& player) {
             // The rewind applies to the pending seek, not to the back end's position: 6000 - 2 *
             // 1000 = 4000.
             player.SetRewindSeconds(2);
             ASSERT_TRUE(player.SeekToMs(6000));
             ASSERT_TRUE(player.TogglePlay(true));
         },
         4000, true},
        {"a seek and a play, then a stop",
         [](CMediaPlayer& player) {
             ASSERT_TRUE(player.SeekToTimeText(QStringLiteral("00:00:05.000")));
             // A stop drops both the pending seek and the pending play, so the loaded file rests
             // at 0.
             ASSERT_TRUE(player.Stop());
         },
         0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaPlayer player;
        ASSERT_TRUE(player.Open(true));
        player.LoadFile(ten);
        // The event loop has not run since LoadFile. Were the file loaded already, the case would
        // test ordinary seeks and not pending ones.
        ASSERT_FALSE(player.IsMediaLoaded());
        c.ask(player);
        // No tolerance here: nothing has played yet, so the player must return the very time that
        // was asked. The seconds are cut, not rounded, so 7250 gives 7.
        EXPECT_EQ(player.GetPositionMs(), c.shownMs);
        EXPECT_EQ(player.GetPositionSeconds(), c.shownMs / 1000);
        EXPECT_EQ(player.IsRunning(), c.running);
        if (c.running) {
            EXPECT_TRUE(LoadsAndPlaysFrom(player, c.shownMs));
            EXPECT_TRUE(player.IsRunning());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.IsMediaLoaded(); }, testutil::kEventWaitMs));
            // The position read before the load was only the request; this waits for the loaded
            // player to hold the same place without starting to play.
            EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(player.GetPositionMs() - c.shownMs) < 50; },
                                        testutil::kEventWaitMs))
                << "position " << player.GetPositionMs();
            EXPECT_FALSE(player.IsRunning());
        }
    }
}

// The child of the test below: each round loads a tone and asks at once what
// a user may ask while it loads, again and again until it has loaded, the
// last a time mark's seek and play; it reports each round that then played
// from the mark's time.
TEST_F(MediaPlayerTest, DISABLED_ChildAsksWhileEachFileLoads)
{
    // The DISABLED_ prefix keeps googletest from running this test unless asked to. The parent
    // test asks for it and passes the folder in this variable.
    const QDir tones(qEnvironmentVariable(kToneFolderVariable));
    const QStringList files = tones.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    // One round loads a second file over the first; with a single file both indexes would name the
    // same one.
    ASSERT_GE(files.size(), 2);
    // Declared before the player and so destroyed after it: the window outlives the player that it
    // is set on.
    QVideoWidget video;
    CMediaPlayer player;
    ASSERT_TRUE(player.Open(true));
    ASSERT_TRUE(player.SetVideoWindow(&video));
    for (int round = 0; round < kChildRounds; ++round) {
        SCOPED_TRACE(round);
        // Gives 1000, 1500, 2000 or 2500 ms. With the 200 ms that playback must move on, this
        // stays well inside the parent's shortest tone of 5 s.
        const qint32 at = 1000 + 500 * (round % 4);
        // Seconds are padded to two digits and milliseconds to three: 2500 becomes 00:00:02.500,
        // and 1000 becomes 00:00:01.000. Minutes are fixed, so the time must stay under a minute.
        const QString mark = QStringLiteral("00:00:%1.%2").arg(at / 1000, 2, 10, QLatin1Char('0')).arg(at % 1000, 3, 10, QLatin1Char('0'));
        player.LoadFile(tones.filePath(files.at(round % files.size())));
        switch (round % 4) {
        case 1:   // another file while the first loads
            player.LoadFile(tones.filePath(files.at((round + 1) % files.size())));
            break;
        case 2:   // play and pause, a new rate, the video window away and back
            player.TogglePlay(false);
            player.TogglePlay(false);
            // Rounds 2, 10, 18, 26 and 34 ask for 1.5, and rounds 6, 14, 22, 30 and 38 for 1.0, so
            // both rates are asked for during a load.
            player.SetRate(round % 8 == 2 ? 1.5 : 1.0);
            player.SetVideoWindow(nullptr);
            player.SetVideoWindow(&video);
            break;
        case 3:   // play with a rewind, then stop
            player.TogglePlay(true);
            player.Stop();
            break;
        default: break;
        }
        // Asks at least once, then again after each wait of about 5 ms, so the requests fall on
        // many different moments of the load. The loop has no limit of its own; the parent's wait
        // ends it if the file never loads.
        do {
            ASSERT_TRUE(player.SeekToTimeText(mark));
        } while (!QTest::qWaitFor([&] { return player.IsMediaLoaded(); }, 5));
        ASSERT_TRUE(player.IsRunning());
        ASSERT_TRUE(LoadsAndPlaysFrom(player, at));
        // Reported only after the checks, so the number of lines is the number of rounds passed. A
        // failed ASSERT leaves the test before this line and before END.
        Report("ROUND %d", round);
    }
    player.LoadFile(QString());
    // The players dropped while they loaded have gone since.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QCoreApplication::instance()->findChildren<QMediaPlayer*>(Qt::FindDirectChildrenOnly).isEmpty(); },
        testutil::kEventWaitMs));
    Report("END");
}

// A seek and a play asked while a file loads, over many files: the back end
// connects the file's outputs then on a thread of its own, and a call into
// it at that moment could wait for that thread while the thread waited for
// it, for good. A hang is what this test is about: the child gets the
// event wait for each round.
TEST_F(MediaPlayerTest, SeeksAndPlaysAskedWhileFilesLoadNeverHang)
{
    for (int i = 0; i < 4; ++i)
        Tone(QStringLiteral("tone%1.wav").arg(i), 5 + i);
    // A process of its own, because a hang inside this one would stop the whole test run and could
    // not be ended from here.
    QProcess child;
    StartChildTest(child, QStringLiteral("MediaPlayerTest.DISABLED_ChildAsksWhileEachFileLoads"),
                   {{kToneFolderVariable, dir.path()}});
    ASSERT_TRUE(child.waitForStarted());
    ChildLines lines;
    // Ends on the END line or when the child is gone. The line breaks around END make sure that it
    // stands alone on its line.
    while (child.state() == QProcess::Running && !lines.text.contains("\nEND\n")) {
        // waitForReadyRead returns false both on a timeout and when the process ends, and the
        // second look at the state tells them apart. The time starts anew with each output, so it
        // limits a round and not the whole run.
        if (!child.waitForReadyRead(testutil::kEventWaitMs) && child.state() == QProcess::Running) {
            // Killed and waited for before the last read, so that the message holds everything the
            // child wrote and the last round it finished.
            child.kill();
            child.waitForFinished();
            lines.ReadFrom(child);
            FAIL() << "the child hung after round " << lines.Last("ROUND") << " of " << kChildRounds << "\n"
                   << lines.text.toStdString();
        }
        lines.ReadFrom(child);
    }
    // END comes before the child has cleaned up, so a hang while it shuts down is caught here.
    ASSERT_TRUE(child.waitForFinished(testutil::kEventWaitMs));
    // Takes the output that arrived between the last read in the loop and the exit.
    lines.ReadFrom(child);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << lines.text.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_EQ(lines.Count("ROUND"), kChildRounds);
    EXPECT_TRUE(lines.text.contains("\nEND\n"));
}

// The player's edge cases, each on a player of its own.
TEST_F(MediaPlayerTest, EdgeCases)
{
    const QString ten = Tone(QStringLiteral("ten.wav"), 10);
    const QString almostFive = Tone(QStringLiteral("almostfive.wav"), 4.9);
    const QString two = Tone(QStringLiteral("two.wav"), 2);
    // Each row refers to one of the strings above and does not copy it, so they must live as long
    // as the table.
    const struct {
        const char* name;
        const QString& file;
        std::function<void(CMediaPlayer&)> check;
    } cases[] = {
        {"resuming at 3 s with a rewind of 5 s starts at 0", ten,
         [](CMediaPlayer& player) {
             // 3 s less 5 s would be -2 s; the start is held at 0.
             player.SetRewindSeconds(5);
             PausedAt(player, 3000);
             ASSERT_TRUE(player.TogglePlay(true));
             EXPECT_TRUE(player.IsRunning());
             EXPECT_EQ(player.GetPositionSeconds(), 0);
             // The back end still stood at 3000, so a position under 2000 shows that it really
             // jumped back.
             EXPECT_TRUE(QTest::qWaitFor([&] { return player.GetPositionMs() < 2000; }, testutil::kEventWaitMs));
         }},
        {"pausing keeps the place, resuming with rewind goes back by the rewind", ten,
         [](CMediaPlayer& player) {
             player.SetRewindSeconds(2);
             PausedAt(player, 6000);
             // The first call plays and the second pauses, both without rewind, so the place stays
             // at 6 s or a little later.
             ASSERT_TRUE(player.TogglePlay(false));
             ASSERT_TRUE(player.TogglePlay(false));
             EXPECT_FALSE(player.IsRunning());
             EXPECT_GE(player.GetPositionSeconds(), 6);
             ASSERT_TRUE(player.TogglePlay(true));
             // From 6 s the rewind of 2 s leads to 4 s. The upper bound of 6 leaves room for the
             // time played but still fails if no rewind took place.
             EXPECT_GE(player.GetPositionSeconds(), 4);
             EXPECT_LT(player.GetPositionSeconds(), 6);
         }},
        {"the position timer reaching the duration stops and rewinds", almostFive,
         [](CMediaPlayer& player) {
             // 4.9 s last 4 whole seconds: at 4.5 s the timer ends playback
             // before the media does.
             QSignalSpy stopped(&player, &CMediaPlayer::Stopped);
             PausedAt(player, 4500);
             ASSERT_TRUE(player.TogglePlay(false));
             // Called directly in place of waiting for the timer: 4500 ms are 4 whole seconds,
             // which equals the duration in whole seconds, and that ends playback. The second call
             // below finds nothing playing and returns false.
             ASSERT_TRUE(player.UpdatePosition());
             EXPECT_FALSE(player.IsRunning());
             EXPECT_EQ(stopped.count(), 1);
             EXPECT_EQ(player.PositionText(), QStringLiteral("00:00:00"));
             EXPECT_EQ(player.GetPositionSeconds(), 0);
             EXPECT_FALSE(player.UpdatePosition());
         }},
        {"the end of the media stops and rewinds", two,
         [](CMediaPlayer& player) {
             QSignalSpy stopped(&player, &CMediaPlayer::Stopped);
             // Leaves half a second to play, so the end comes soon, and here the event loop brings
             // it without a direct call.
             PausedAt(player, 1500);
             ASSERT_TRUE(player.TogglePlay(false));
             ASSERT_TRUE(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, testutil::kEventWaitMs));
             EXPECT_FALSE(player.IsRunning());
             EXPECT_EQ(player.PositionText(), QStringLiteral("00:00:00"));
             EXPECT_EQ(player.GetPositionSeconds(), 0);
             QString text;
             player.FormatPosition(text);
             EXPECT_EQ(text, QStringLiteral("00:00:00 / 00:00:02"));
         }},
        {"next on the last mark and previous on the first refuse and stay", ten,
         [](CMediaPlayer& player) {
             player.Marks() = Marks({{0, 0, 4000}, {20, 4000, 8000}});
             PausedAt(player, 1000);
             // Makes the mark that holds the position current, here mark 0 for 1000 ms; the
             // refusals below depend on it.
             player.UpdateCurrentMark();
             EXPECT_FALSE(player.CanGoPreviousMark());
             EXPECT_FALSE(player.PreviousMark());
             EXPECT_NEAR(player.GetPositionMs(), 1000, 50);
             // The index changes at once, while the position follows once the back end has done
             // the seek to the mark's begin at 4000. That is why only the position is waited for.
             ASSERT_TRUE(player.NextMark());
             EXPECT_EQ(player.GetCurrentMark(), 1);
             ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(player.GetPositionMs() - 4000) < 50; }, testutil::kEventWaitMs));
             EXPECT_FALSE(player.CanGoNextMark());
             EXPECT_FALSE(player.NextMark());
             EXPECT_NEAR(player.GetPositionMs(), 4000, 50);
             ASSERT_TRUE(player.PreviousMark());
             EXPECT_EQ(player.GetCurrentMark(), 0);
         }},
        {"a position before the first mark makes mark 0 current", ten,
         [](CMediaPlayer& player) {
             player.Marks() = Marks({{0, 3000, 5000}, {20, 5000, 9000}});
             // Mark 1 is made current first, so that falling back to mark 0 is a real change and
             // UpdateCurrentMark returns true for it.
             PausedAt(player, 6000);
             EXPECT_TRUE(player.UpdateCurrentMark());
             EXPECT_EQ(player.GetCurrentMark(), 1);
             PausedAt(player, 1000);
             EXPECT_TRUE(player.UpdateCurrentMark());
             EXPECT_EQ(player.GetCurrentMark(), 0);
         }},
        {"a split exactly at a mark's begin or end is refused", ten,
         [](CMediaPlayer& player) {
             player.Marks() = Marks({{0, 0, 4000}, {20, 4000, 8000}});
             // A copy by value, which later changes to the player's list do not reach, so it can
             // show that a refused split altered nothing.
             const QList<MediaMark> before = player.Marks();
             // 4000 is the end of mark 0 and the begin of mark 1 at once; 8000 is the end of the
             // last mark.
             for (const qint32 at : {4000, 8000}) {
                 PausedAt(player, at);
                 QList<qint32> changed;
                 EXPECT_FALSE(player.SplitMarkAtPosition(10, changed)) << at;
                 EXPECT_TRUE(changed.isEmpty());
                 EXPECT_EQ(player.Marks(), before) << at;
             }
         }},
        {"a split inside a middle mark needs a text position between the marks", ten,
         [](CMediaPlayer& player) {
             player.Marks() = Marks({{0, 0, 4000}, {20, 4000, 8000}});
             const QList<MediaMark> before = player.Marks();
             PausedAt(player, 2500);
             QList<qint32> changed;
             // The marks stand at text positions 0 and 20. A new one must lie strictly between
             // them, so both bounds are refused, and so is 25 beyond them.
             for (const qint32 position : {0, 20, 25})
                 EXPECT_FALSE(player.SplitMarkAtPosition(position, changed)) << position;
             EXPECT_EQ(player.Marks(), before);
             ASSERT_TRUE(player.SplitMarkAtPosition(12, changed));
             EXPECT_EQ(changed, (QList<qint32>{0, 1}));
             ASSERT_EQ(player.Marks().size(), 3);
             // The split uses the position the player really has, which may be a little off 2500.
             // The new mark must begin at exactly this value, so that no gap opens between the
             // halves.
             const qint32 t = player.Marks().at(0).endMs;
             EXPECT_NEAR(t, 2500, 50);
             // The new half has id 0, the text position that was passed in and the old end of
             // 4000. The mark after it moves from index 1 to 2 unchanged.
             EXPECT_EQ(player.Marks().at(1), (MediaMark{0, 12, 0, 0, t, 4000, 0}));
             EXPECT_EQ(player.Marks().at(2), before.at(1));
         }},
        {"a single mark always splits when the time lies inside it", ten,
         [](CMediaPlayer& player) {
             player.Marks() = Marks({{5, 1000, 9000}});
             PausedAt(player, 3000);
             QList<qint32> changed;
             // Without a following mark the text position is not limited: 0 is accepted though the
             // mark itself stands at 5. The mark from 1000 to 9000 becomes two that meet near
             // 3000.
             ASSERT_TRUE(player.SplitMarkAtPosition(0, changed));
             EXPECT_EQ(changed, (QList<qint32>{0, 1}));
             ASSERT_EQ(player.Marks().size(), 2);
             EXPECT_EQ(player.Marks().at(0).endMs, player.Marks().at(1).beginMs);
             EXPECT_EQ(player.Marks().at(1).endMs, 9000);
             EXPECT_EQ(player.Marks().at(1).textPosition, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case, so marks, rewind and position do not carry over. A failed
        // ASSERT in a check leaves only that lambda, and the remaining cases still run.
        std::unique_ptr<CMediaPlayer> player = Loaded(c.file);
        c.check(*player);
    }
}

TEST_F(MediaPlayerTest, WithoutFileOrWhenOffNothingMoves)
{
    CMediaPlayer player;
    ASSERT_TRUE(player.Open(false));
    // Two marks and a file are set, so the refusals below come from the player being off and not
    // from having nowhere to go.
    player.Marks() = Marks({{0, 0, 1000}, {10, 1000, 2000}});
    player.LoadFile(Tone(QStringLiteral("one.wav"), 1));
    EXPECT_FALSE(player.IsPositionTimerRunning()) << "an inactive player renders nothing";
    QList<qint32> changed;
    EXPECT_FALSE(player.SeekToMs(500));
    EXPECT_FALSE(player.SeekToTimeText(QStringLiteral("00:00:00.500")));
    EXPECT_FALSE(player.NextMark());
    EXPECT_FALSE(player.CanGoNextMark());
    EXPECT_FALSE(player.SplitMarkAtPosition(5, changed));
    EXPECT_FALSE(player.UpdatePosition());

    // Switched on, the file renders and the duration follows.
    EXPECT_TRUE(player.ToggleActive());
    EXPECT_TRUE(player.IsPositionTimerRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.GetDuration(true) == 1; }, testutil::kEventWaitMs));
    // The same marks that were refused above can now be stepped through.
    EXPECT_TRUE(player.CanGoNextMark());
    EXPECT_FALSE(player.ToggleActive());
    EXPECT_FALSE(player.IsPositionTimerRunning());
}

TEST_F(MediaPlayerTest, ATimeTextSeeksAndAlwaysPlays)
{
    auto player = Loaded(Tone(QStringLiteral("ten.wav"), 10));
    ASSERT_TRUE(player->SeekToTimeText(QStringLiteral("00:00:07.250")));
    EXPECT_TRUE(player->IsRunning());
    // Whole seconds are cut from 7250 ms. The player is already running, so the check on
    // milliseconds sets only a lower bound.
    EXPECT_EQ(player->GetPositionSeconds(), 7);
    EXPECT_GE(player->GetPositionMs(), 7000);
}

TEST_F(MediaPlayerTest, EventsWithoutPlaybackAreReportedAsTheEventInterfaceError)
{
    testutil::ScriptedMessages messages;
    // Open is not called, so there is no playback whose events could be read. The call returns
    // false and gives exactly one message.
    CMediaPlayer player;
    EXPECT_FALSE(player.OnGraphEvent());
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("MediaEventEx interface error")});
}

}  // namespace
