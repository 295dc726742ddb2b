// The frame's settings commands: program options and their follow-ups, the
// language switch's restart, the update check against a local server and
// the document properties.

#include "common/eventwait.h"
#include "app/framefixture.h"
#include "app/framehelp.h"
#include "app/mainapp.h"
#include "app/optionsids.h"
#include "app/updatecheck.h"
#include "browser/mediaplayer.h"
#include "common/mediafiles.h"
#include "common/screenshots.h"
#include "document/documentids.h"
#include "foundation/externalfiles.h"
#include "foundation/waitwindow.h"
#include "platform/profile/privateprofile.h"
#include "panes/logbookdlg.h"
#include "panes/spinoptionsdlg.h"
#include "store/storeids.h"
#include "ui/propertiesdlg.h"
#include "ui/usernamedlg.h"
#include "ui/propertygrid.h"
#include "app/documentpropertiescontroller.h"
#include "app/optionscontroller.h"
#include "app/projectcontroller.h"
#include "app/memocontroller.h"
#include "app/mediacontroller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

// Drives the main frame as a user would and checks what ends up in the options file, the profile,
// the project database and the recorded messages. OptionsCommands opens a project in a visible
// frame, and DocumentProperties adds a media file and helpers for documents and marks. Modal
// dialogs block their caller, so a test first registers a handler through WhenModalShows and only
// then issues the command; the handler inspects the dialog and ends it. Options, probe, page
// opener and update address are process-wide, so tests set a baseline first, and the fixture or
// the test puts back what would otherwise leak.
void SetMediaDurationProbe(std::function<qint64(const QString&)> probe);

namespace {

using frametest::WhenModalShows;

// Opens with WriteOnly, which truncates an existing file, and reports false when the open fails or
// fewer bytes are written. It makes no folders, so the parent must exist.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The menu of the menu bar that holds the command; -1 when none does.
int MenuIndexOf(QMainWindow& window, int commandId)
{
    // Looks one level deep: a command inside a submenu is not found. An action without data reads
    // as 0, so a search for command 0 would match the first such entry.
    const QList<QAction*> titles = window.menuBar()->actions();
    for (int i = 0; i < titles.size(); ++i)
        if (QMenu* menu = titles[i]->menu())
            for (QAction* action : menu->actions())
                if (action->data().toInt() == commandId)
                    return i;
    return -1;
}

// Shared fixture of the settings tests. A test calls Open itself, because some need the profile,
// the folder or the application object prepared before the frame appears.
class OptionsCommands : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // An empty function removes the probe, so a test starts without a length left by an
        // earlier one.
        SetMediaDurationProbe({});
    }
    void TearDown() override
    {
        SetMediaDurationProbe({});
        // The opener set by the update test captures a local list by reference. It has to go
        // before another test could call it with that list already destroyed.
        SetReleasePageOpener({});
        FrameTest::TearDown();
    }
    // Creates the project, shows the frame and opens the project through the menu, in that order.
    // The name may contain a folder, which the caller must have made. Messages from opening are
    // printed if the path does not match and are then dropped, so that later counts start at zero.
    void Open(const QString& name = QStringLiteral("Study.kv4"))
    {
        const QString path = MakeProject(name);
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();
    }
    // Counts recorded messages equal to the whole loaded string. Texts with filled-in arguments
    // don't match and are counted separately where needed.
    int CountTexts(int textId) const
    {
        return int(messages.texts.count(LoadString(textId)));
    }
};

TEST_F(OptionsCommands, TheToolsMenuOpensTheOptionsAndOkWithoutChangeDoesNothing)
{
    Open();
    g_qdaOptions.ClearModified();   // the fixture's own settings
    const QByteArray before = testutil::ReadFile(g_program.OptionsFilePath);
    // Content and time are both kept: a rewrite with the same bytes would pass the content check
    // but still move the time.
    const QDateTime written = QFileInfo(g_program.OptionsFilePath).lastModified();
    const int menu = MenuIndexOf(*frame, OptionsCommand::ProgramOptions);
    ASSERT_GE(menu, 0);
    // The expectations in the handler run only if a dialog appears, so this flag turns a dialog
    // that never opened into a failure.
    bool shown = false;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), LoadString(OptionsText::ProgramOptionsTitle));
        EXPECT_TRUE(dialog->HelpButton()->isVisible());
        EXPECT_FALSE(dialog->ExtraButton()->isVisible());
        // Control 1 is the OK button; pressing it leaves through the accepting path, where a
        // needless save would show up.
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    frametest::ClickMenuCommand(*frame, menu, OptionsCommand::ProgramOptions);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(g_qdaOptions.IsModified());
    EXPECT_EQ(testutil::ReadFile(g_program.OptionsFilePath), before);
    EXPECT_EQ(QFileInfo(g_program.OptionsFilePath).lastModified(), written);
}

TEST_F(OptionsCommands, TheOptionsDialogLooksAsRecorded)
{
    Open();
    // The dialog displays these folders, so fixed paths keep the picture independent of the
    // machine's own directories.
    g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, QStringLiteral("/home/user/Externals"));
    g_qdaOptions.SetValueText(QdaOption::BackupFolder, QStringLiteral("/home/user/Backup"));
    QImage picture;
    WhenModalShows([&](QWidget* modal) {
        // The size must match that of the reference picture, and the events must run before the
        // grab so that the new layout is painted.
        modal->resize(480, 560);
        QCoreApplication::processEvents();
        picture = modal->grab().toImage();
        // Rejecting keeps the made-up folders from being applied by the dialog.
        qobject_cast<QDialog*>(modal)->reject();
    });
    frame->Options().OnOptions();
    EXPECT_TRUE(testutil::MatchesReferenceImage(
        picture, QStringLiteral(KORVAN_TEST_DATA_DIR "/screenshots/options_dialog.png")));
}

TEST_F(OptionsCommands, ANewExternalsFolderTakesTheOldFilesAlongAsAnswered)
{
    // One answer and where the file must be afterwards: Yes moves it, No copies it, Cancel leaves
    // it only in the old folder.
    struct Case {
        MessageAnswer answer;
        bool inOld, inNew;
    };
    const Case cases[] = {{MessageAnswer::Yes, false, true},
                          {MessageAnswer::No, true, true},
                          {MessageAnswer::Cancel, true, false}};
    Open();
    int round = 0;
    for (const Case& c : cases) {
        const QString old = dir.file(QStringLiteral("old %1").arg(round));
        // The counter moves on here, after the old folder used it, so round 0 pairs "old 0" with
        // "new folder 0/inner". The parent of "inner" doesn't exist either, so the whole path has
        // to be made.
        const QString fresh = dir.file(QStringLiteral("new folder %1/inner").arg(round++));
        ASSERT_TRUE(QDir().mkpath(old));
        ASSERT_TRUE(WriteFile(old + QStringLiteral("/scan.pdf"), "pdf"));
        // The old folder goes in as the baseline and the new one as the change; the old one is
        // also handed to ApplyProgramOptions, since the options no longer hold it.
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, old);
        g_qdaOptions.SetString(QdaOption::ExternalsFolder, fresh);
        messages.AddAnswers({c.answer});
        messages.questions.clear();
        // The current weight is passed as the old one, so the weight has not changed and only the
        // folder is at stake.
        frame->Options().ApplyProgramOptions(old, g_qdaOptions.GetInt(QdaOption::DefaultWeight));
        ASSERT_EQ(messages.questions.size(), 1);
        EXPECT_TRUE(messages.questions[0].message.contains(fresh));
        // The folder and the saved options are expected for all three answers: Cancel refuses the
        // transfer of files, not the new setting.
        EXPECT_TRUE(QDir(fresh).exists());
        EXPECT_EQ(QFile::exists(old + QStringLiteral("/scan.pdf")), c.inOld);
        EXPECT_EQ(QFile::exists(fresh + QStringLiteral("/scan.pdf")), c.inNew);
        EXPECT_FALSE(g_qdaOptions.IsModified());
        EXPECT_TRUE(QFile::exists(g_program.OptionsFilePath));
    }
}

TEST_F(OptionsCommands, AnExternalsFolderThatCannotBeMadeIsReported)
{
    Open();
    // A plain file stands where a parent folder would be needed, so making "plain/sub" must fail
    // whatever rights the test runs with.
    ASSERT_TRUE(WriteFile(dir.file(QStringLiteral("plain")), "x"));
    const QString bad = dir.file(QStringLiteral("plain/sub"));
    g_qdaOptions.SetString(QdaOption::ExternalsFolder, bad);
    frame->Options().ApplyProgramOptions(dir.path(), 0);
    EXPECT_EQ(messages.texts.count(LoadString(OptionsText::FolderNotMade).arg(bad)), 1);
    // Without a target folder there is nothing to transfer, so the question about the old files
    // must not come up.
    EXPECT_TRUE(messages.questions.isEmpty());
}

TEST_F(OptionsCommands, OptionsThatNeedARestartSayItOnce)
{
    // The options changed in one round, the value the reset option takes, and how many restart
    // notices are due. Several changes together still give one notice, and the reset option calls
    // for one only when switched on.
    struct Case {
        QList<qint32> changed;
        bool resetOn;
        int notices;
    };
    const Case cases[] = {{{QdaOption::PaneLayout}, false, 1},
                          {{QdaOption::PaneLayout, QdaOption::LargeFonts}, false, 1},
                          {{QdaOption::PaneLayout, QdaOption::LargeFonts, QdaOption::ResetProfileAtExit}, true, 1},
                          {{QdaOption::ResetProfileAtExit}, true, 1},
                          {{QdaOption::ResetProfileAtExit}, false, 0},
                          {{QdaOption::QuickCodeCount}, false, 0}};
    Open();
    for (const Case& c : cases) {
        // Sets the opposite of the wanted value, so that SetBool below is a real change. In the
        // last case this leaves the option at 1 and still no notice is due: the baseline itself
        // must not count as a change.
        g_qdaOptions.SetValueText(QdaOption::ResetProfileAtExit, c.resetOn ? QStringLiteral("0") : QStringLiteral("1"));
        for (const qint32 id : c.changed) {
            if (id == QdaOption::ResetProfileAtExit)
                g_qdaOptions.SetBool(id, c.resetOn);
            else
                g_qdaOptions.SetInt(id, g_qdaOptions.GetInt(id) + 1);
        }
        // Each round must count its own notices only.
        messages.texts.clear();
        frame->Options().ApplyProgramOptions(g_qdaOptions.GetString(QdaOption::ExternalsFolder), 0);
        EXPECT_EQ(CountTexts(OptionsText::RestartNeeded), c.notices) << c.changed.size();
    }
    // The options outlive the test; left at 1, the reset would stay switched on for whatever runs
    // next.
    g_qdaOptions.SetValueText(QdaOption::ResetProfileAtExit, QStringLiteral("0"));
}

TEST_F(OptionsCommands, ANewDefaultWeightRewritesTheCodingsOfTheOldOne)
{
    Open();
    const qint32 doc = doctest::AddRow(db(), ObjectKind::Documents, {{DocumentField::Name, QStringLiteral("Ann")}});
    const qint32 code = doctest::AddRow(db(), ObjectKind::Codes, {{CodeField::Name, QStringLiteral("Joy")}});
    // Makes codings that differ only in weight, so the weight alone can decide which one is
    // rewritten.
    const auto coding = [&](int weight) {
        return doctest::AddRow(db(), ObjectKind::Codings,
                               {{CodingField::Document, doc}, {CodingField::Code, code},
                                {CodingField::StartChar, 0}, {CodingField::FinishChar, 3},
                                {CodingField::Weight, weight}});
    };
    const qint32 ofDefault = coding(10);
    const qint32 other = coding(20);
    g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QStringLiteral("10"));
    g_qdaOptions.SetInt(QdaOption::DefaultWeight, 55);
    // The third value of the rule is the old weight, 10. The coding with 10 becomes 55, while the
    // one with 20 was not made with the default and keeps its weight.
    frame->Options().ApplyProgramOptions(g_qdaOptions.GetString(QdaOption::ExternalsFolder), 10);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, ofDefault, CodingField::Weight), 55);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, other, CodingField::Weight), 20);
    EXPECT_EQ(g_qdaOptions.GetInt(QdaOption::DefaultWeight), 55);
    EXPECT_FALSE(g_qdaOptions.IsModified());
    // Puts the shared default back, so that 55 does not reach later tests.
    g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QStringLiteral("0"));
}

TEST_F(OptionsCommands, RateAndRewindGoToThePlayer)
{
    Open();
    g_qdaOptions.SetInt(QdaOption::MediaRewind, 7);
    frame->Options().ApplyProgramOptions(g_qdaOptions.GetString(QdaOption::ExternalsFolder), 0);
    // The player must exist after the options are applied, though no media file was loaded.
    ASSERT_NE(frame->Media().MediaPlayer(), nullptr);
    EXPECT_EQ(frame->Media().MediaPlayer()->RewindSeconds(), 7);
}

TEST_F(OptionsCommands, AChangedRateGoesToThePlayer)
{
    Open();
    g_qdaOptions.SetDouble(QdaOption::MediaRate, 1.5);
    frame->Options().ApplyProgramOptions(g_qdaOptions.GetString(QdaOption::ExternalsFolder), 0);
    ASSERT_NE(frame->Media().MediaPlayer(), nullptr);
    // An exact comparison is fine here, as 1.5 has an exact binary form.
    EXPECT_EQ(frame->Media().MediaPlayer()->Rate(), 1.5);
    // Later tests share these options and should not start with the raised rate.
    g_qdaOptions.SetDouble(QdaOption::MediaRate, 1.0);
}

TEST_F(OptionsCommands, TheFirstProjectOfTheStartUpRunsTheQuietUpdateCheck)
{
    const QString path = MakeProject(QStringLiteral("Study.kv4"));
    ShowFrame();
    g_qdaOptions.SetBool(QdaOption::UpdateCheck, true);
    // Nothing answers there: the quiet check shows nothing.
    QTcpServer closed;
    // With no port given the system picks a free one, so parallel runs don't collide. The listener
    // lives until the end of the test but never sends a reply.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    GetUpdateAddresses().releaseCheck = QUrl(QStringLiteral("http://127.0.0.1:%1/release.txt").arg(closed.serverPort()));
    // The date is taken before and again after the check, so a run that crosses midnight still
    // passes.
    const QDate before = QDate::currentDate();
    // The spy must be connected before the start, or a signal sent early would be missed.
    QSignalSpy finished(frame.get(), &CMainFrame::StartupFinished);
    frame->Project().StartDeferred(path, 0);
    ASSERT_TRUE(finished.wait(testutil::kEventWaitMs));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
    // A missing or malformed entry gives an invalid date, which sorts before valid ones and so
    // fails the range check.
    const QDate checked = QDate::fromString(
        PrivateProfile(g_program.ProfilePath).GetString(QStringLiteral("Update"), QStringLiteral("LastCheck")), Qt::ISODate);
    EXPECT_TRUE(checked >= before && checked <= QDate::currentDate()) << checked.toString().toStdString();
}

// ---- Language -------------------------------------------------------------------

TEST_F(OptionsCommands, ALanguageSwitchRestartsWithTheProjectAfterTheClose)
{
    // Holds the exit actions that the language switch fills in, so it must exist before the
    // command runs.
    CMainApp app;
    // The folder and the project name contain spaces, to show that the path reaches the new
    // process as one argument.
    const QString folder = dir.file(QStringLiteral("my projects"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Open(QStringLiteral("my projects/Field Study 2.kv4"));
    g_program.LanguageIndex = 1;

    frame->Options().OnLanguage(LanguageCommand::All[1]);   // the current one
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.Exit().program.isEmpty());
    // The default -1 comes back only when the key was not written: choosing the current language
    // must leave no trace in the profile.
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetInt(QStringLiteral("Basic"), QStringLiteral("LangMain"), -1),
              -1);
    EXPECT_TRUE(frame->isVisible());

    frame->Options().OnLanguage(LanguageCommand::All[0]);
    // The choice is stored at once, before the window has closed, as the index 0 in the language
    // list.
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetInt(QStringLiteral("Basic"), QStringLiteral("LangMain"), -1), 0);
    EXPECT_EQ(app.Exit().program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(app.Exit().arguments, QStringList{folder + QStringLiteral("/Field Study 2.kv4")});
    // The close arrives through the event loop, so the test waits for it. The project path is
    // checked before this point and its count again after it, because closing must neither drop
    // nor repeat the argument.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, testutil::kEventWaitMs));
    EXPECT_EQ(app.Exit().arguments.size(), 1);
    // Empties the exit actions, so that no restart is left pending when the application object
    // goes.
    app.Exit() = ExitActions();
}

TEST_F(OptionsCommands, ALanguageSwitchWhoseCloseIsRefusedRestartsNothing)
{
    CMainApp app;
    Open();
    g_program.LanguageIndex = 1;
    ASSERT_TRUE(ShowWaitWindow());   // work still running refuses the close
    frame->Options().OnLanguage(LanguageCommand::All[3]);
    // The restart is noted as soon as the command runs; whether it stands is decided when the
    // close is handled later.
    EXPECT_FALSE(app.Exit().program.isEmpty());
    // Runs the event loop long enough for the close to be tried and refused, which must take the
    // noted restart back.
    QTest::qWait(50);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(app.Exit().program.isEmpty());
    CloseWaitWindow();
}

TEST_F(OptionsCommands, TheLanguageMenuChecksTheCurrentLanguage)
{
    Open();
    // Index 4 must check the fifth command and no other, and the commands stay enabled, the
    // current one included.
    g_program.LanguageIndex = 4;
    for (const int id : LanguageCommand::All) {
        const CCmdUI state = frame->Commands().QueryState(id);
        EXPECT_TRUE(state.enabled) << id;
        EXPECT_EQ(state.checked, id == LanguageCommand::All[4]) << id;
    }
}

// ---- Update check -------------------------------------------------------------------

/// Answers every request with one fixed HTTP response.
class ReleaseServer {
public:
    // Listens on a free local port. The server lives in the test's own thread, so it accepts and
    // answers only while the code under test runs an event loop.
    explicit ReleaseServer(QByteArray response) : m_response(std::move(response))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends the request head; a chunk without it gets no answer.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write(m_response);
                    // The socket closes only after the pending bytes are written, so the response
                    // goes out whole.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl Address() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/release.txt").arg(m_server.serverPort())); }
    int requests = 0;

private:
    // Declared before the server and so destroyed after it: sockets belong to the server and their
    // handlers read this member.
    QByteArray m_response;
    QTcpServer m_server;
};

// Builds a complete response whose Content-Length is taken from the body. A status other than 200
// gets the reason "Not Found", which suits the one error used here.
QByteArray Http(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
           + "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

TEST(ReleaseCodes, AreComparedByYearMonthAndDay)
{
    // A code is day, month, year: 24 January 2013 comes before 1 February 2014, though 240113 is
    // the larger plain number. The next line crosses the turn of a year in the same way.
    EXPECT_LT(ReleaseNumber(QStringLiteral("240113")), ReleaseNumber(QStringLiteral("010214")));
    EXPECT_LT(ReleaseNumber(QStringLiteral("311213")), ReleaseNumber(QStringLiteral("010114")));
    // Five digits or a letter among six give -1 instead of a number.
    EXPECT_EQ(ReleaseNumber(QStringLiteral("24011")), -1);
    EXPECT_EQ(ReleaseNumber(QStringLiteral("2401x3")), -1);
    // A text without a six-digit code yields the same fallback as an empty one; otherwise the
    // digits are picked out of the surrounding words.
    EXPECT_EQ(InstalledReleaseCode(QStringLiteral("10.0 ")), InstalledReleaseCode(QString()));
    EXPECT_EQ(InstalledReleaseCode(QStringLiteral("Rel. 240113 x")), QStringLiteral("240113"));
}

TEST_F(OptionsCommands, TheUpdateCheckTellsWhatTheServerOffers)
{
    struct Case {
        const char* name;
        QByteArray response;   // empty: no server listening
        bool quiet;
        QList<MessageAnswer> answers;
        int questions;         // the newer-release question
        int shownTextId;       // a message shown, 0 for none
        bool pageOpened;
    };
    // Fixes the installed release at 240113, against which the offers below are measured.
    g_program.BuildString = QStringLiteral("Rel. 240113");
    // A body is "#" and six digits; what follows is ignored, and the line end may be missing.
    // Quiet suppresses "no newer release" and "no server" but not the question about a newer one.
    // The 404 case carries a newer code on purpose: the status must win over the body.
    const QList<Case> cases = {
        {"newer, accepted", Http(200, "#010214\r\nnotes"), false, {MessageAnswer::Yes}, 1, 0, true},
        {"newer, declined", Http(200, "#010214\r\n"), false, {MessageAnswer::No}, 1, 0, false},
        {"newer while quiet", Http(200, "#010214"), true, {MessageAnswer::Yes}, 1, 0, true},
        {"same release", Http(200, "#240113\r\n"), false, {}, 0, OptionsText::NoNewerRelease, false},
        {"same release, quiet", Http(200, "#240113\r\n"), true, {}, 0, 0, false},
        {"never offered", Http(200, "#188811\r\n"), false, {}, 0, OptionsText::NoNewerRelease, false},
        {"an error page", Http(404, "#010299\r\n"), false, {}, 0, OptionsText::NoReleaseServer, false},
        {"no server", QByteArray(), false, {}, 0, OptionsText::NoReleaseServer, false},
        {"no server, quiet", QByteArray(), true, {}, 0, 0, false},
    };
    QList<QUrl> opened;
    // Records the page instead of opening a browser, and returns true as a successful opener
    // would.
    SetReleasePageOpener([&](const QUrl& page) {
        opened.append(page);
        return true;
    });
    for (const Case& c : cases) {
        std::unique_ptr<ReleaseServer> server;
        if (!c.response.isEmpty()) {
            server = std::make_unique<ReleaseServer>(c.response);
            GetUpdateAddresses().releaseCheck = server->Address();
        } else {
            // Listens only to obtain a port that is free. The object is destroyed at the end of
            // this block, before the check runs, so the connection is refused.
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
            GetUpdateAddresses().releaseCheck =
                QUrl(QStringLiteral("http://127.0.0.1:%1/release.txt").arg(closed.serverPort()));
        }
        messages.texts.clear();
        opened.clear();
        messages.AddAnswers(c.answers);
        // The frame is made in the first round and reused by the later ones.
        frame ? void() : ShowFrame();
        frame->Options().CheckForUpdate(c.quiet);
        const QString question = LoadString(OptionsText::NewerRelease).arg(QStringLiteral("240113"),
                                                                           QStringLiteral("010214"));
        // Questions are recorded among the texts as well, so the question can be counted there
        // with both codes filled in.
        EXPECT_EQ(int(messages.texts.count(question)), c.questions) << c.name;
        if (c.shownTextId) {
            // Comparing the whole list also rules out a second message or a question beside the
            // expected one.
            EXPECT_EQ(messages.texts, QStringList{LoadString(c.shownTextId)}) << c.name;
        } else {
            // With no message due, the questions must be the only texts.
            EXPECT_EQ(messages.texts.size(), c.questions) << c.name;
        }
        EXPECT_EQ(!opened.isEmpty(), c.pageOpened) << c.name;
    }
}

// ---- Document properties ----------------------------------------------------------------

class DocumentProperties : public OptionsCommands {
protected:
    void SetUp() override
    {
        OptionsCommands::SetUp();
        Open();
        media = dir.file(QStringLiteral("talk.wav"));
        // Four bytes are not a playable file, so its length has to come from the probe that a test
        // installs.
        ASSERT_TRUE(WriteFile(media, "RIFF"));
    }
    qint32 AddDocument(qint32 docType = 0, const QString& mediaFile = {})
    {
        return doctest::AddRow(db(), ObjectKind::Documents,
                               {{DocumentField::Name, QStringLiteral("Ann")}, {DocumentField::DocType, docType},
                                {DocumentField::MediaFile, mediaFile}});
    }
    // Start character 4 and a begin of one second are deliberately not zero, so that a reset to
    // the start becomes visible.
    qint32 AddMark(qint32 doc, const QString& end)
    {
        return doctest::AddRow(db(), ObjectKind::MediaMarks,
                               {{MediaMarkField::Document, doc}, {MediaMarkField::StartChar, 4},
                                {MediaMarkField::Begin, QStringLiteral("00:00:01.000")}, {MediaMarkField::End, end}});
    }
    // Reads the keys afresh on each call, so it also shows marks added or removed by the dialog.
    QList<qint32> Marks(qint32 doc)
    {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::MediaMarks, ObjectKind::Documents, doc, keys);
        return keys;
    }
    QString Field(qint32 topic, qint32 key, qint32 field) { return doctest::ValueOf(db(), topic, key, field); }
    /// Opens the properties, sets the named text cell and presses OK.
    void SetText(qint32 doc, int captionId, const QString& text)
    {
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            CPropertyGridWnd* grid = dialog->Grid()->Grid();
            PropertyCell* cell = grid->CellOf(grid->FindItem(QString(), LoadString(captionId)));
            ASSERT_NE(cell, nullptr);
            // Writes to the cell directly and not through its editor, so the editor's own limits
            // play no part; the grid is then refreshed to match.
            cell->text = text;
            grid->RefreshValues();
            QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
        frame->DocumentProperties().ShowTextProperties(ObjectKind::Documents, doc);
    }
    QString media;
};

TEST_F(DocumentProperties, APdfShowsTheFlagOnAndTheContextMenuOpensThem)
{
    // Type 1 is a PDF. No state is written for it, so the flag seen in the dialog must come from
    // the type.
    const qint32 pdf = AddDocument(1);
    bool flag = false;
    QString title;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        CPropertyGridWnd* grid = dialog->Grid()->Grid();
        PropertyCell* cell = grid->CellOf(grid->FindItem(QString(), LoadString(OptionsText::Flag80)));
        ASSERT_NE(cell, nullptr);
        flag = cell->check;
        EXPECT_FALSE(dialog->ExtraButton()->isVisible());
        dialog->reject();
    });
    QMenu* menu = RightClick(ObjectKind::Documents, pdf, 0);
    ASSERT_NE(menu, nullptr);
    QAction* properties = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == OptionsCommand::DocumentProperties)
            properties = action;
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    // The menu is put away first and the command triggered by hand, as RightClick leaves the menu
    // open for inspection.
    menu->hide();
    properties->trigger();
    QCoreApplication::processEvents();   // the command runs once the menu is done
    EXPECT_TRUE(flag);
    EXPECT_TRUE(title.startsWith(LoadString(OptionsText::DocumentCaption) + QStringLiteral(": ")));
}

TEST_F(DocumentProperties, TheFlagAndTheLinksAreWrittenBack)
{
    const qint32 doc = AddDocument();
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
        CPropertyGridWnd* grid = dialog->Grid()->Grid();
        // Column 1 holds the value; with it current, the space key toggles the check as a user
        // would.
        grid->setCurrentItem(grid->FindItem(QString(), LoadString(OptionsText::Flag80)), 1);
        QTest::keyClick(grid, Qt::Key_Space);
        // Setting the text past the editor lets 400 characters reach the write-back, which must
        // cut them to what the field takes instead of failing.
        grid->CellOf(grid->FindItem(QString(), LoadString(OptionsText::Link2)))->text = QString(400, u'x');
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    frame->DocumentProperties().ShowTextProperties(ObjectKind::Documents, doc);
    // The mask looks at the one bit, so other state bits may have any value.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, doc, DocumentField::State) & 0x80, 0x80);
    const QString link = Field(ObjectKind::Documents, doc, DocumentField::ExtLink2);
    EXPECT_GT(link.size(), 0);
    EXPECT_LT(link.size(), 400);
}

// A link typed into its cell past what its field keeps was stored cut. The
// cell stops there: the document keeps what it shows.
TEST_F(DocumentProperties, ALinkTypedIntoItsCellIsStoredAsTheCellShowsIt)
{
    const qint32 doc = AddDocument();
    QString shown;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        CPropertyGridWnd* grid = dialog->Grid()->Grid();
        grid->setCurrentItem(grid->FindItem(QString(), LoadString(OptionsText::Link1)), 1);
        QTest::keyClick(grid, Qt::Key_F2);
        // The dialog closes whatever was found, so that the test goes on.
        if (auto* edit = grid->viewport()->findChild<QLineEdit*>()) {
            // The address has 20 characters and the tail 200, so 220 are typed and the editor must
            // stop at 127.
            QTest::keyClicks(edit, QStringLiteral("https://example.org/") + QString(200, u'x'));
            // Read before Return, which ends the editing and may take the editor away.
            shown = edit->text();
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    frame->DocumentProperties().ShowTextProperties(ObjectKind::Documents, doc);
    ASSERT_FALSE(shown.isEmpty()) << "no editor opened on the link's cell";
    EXPECT_EQ(shown.size(), 127);   // a link's field holds 127 units
    EXPECT_EQ(Field(ObjectKind::Documents, doc, DocumentField::ExtLink1), shown);
}

TEST_F(DocumentProperties, AMediaFileSetsOneMarkOverItsLengthButLeavesTwoAlone)
{
    // The probe answers in milliseconds: 65432 is 1 minute, 5 seconds and 432 milliseconds, hence
    // the end 00:01:05.432 below.
    SetMediaDurationProbe([](const QString&) { return qint64(65432); });
    const qint32 none = AddDocument();
    SetText(none, OptionsText::MediaFile, media);
    EXPECT_EQ(Field(ObjectKind::Documents, none, DocumentField::MediaFile), media);
    // A document without a mark gets one that ends with the media.
    ASSERT_EQ(Marks(none).size(), 1);
    EXPECT_EQ(Field(ObjectKind::MediaMarks, Marks(none)[0], MediaMarkField::End), QStringLiteral("00:01:05.432"));

    const qint32 one = AddDocument();
    const qint32 mark = AddMark(one, QStringLiteral("00:00:02.000"));
    SetText(one, OptionsText::MediaFile, media);
    // The same key proves that the existing mark was changed in place and not replaced; its begin
    // goes from one second to zero and its start character from 4 to 0.
    EXPECT_EQ(Marks(one), QList<qint32>{mark});
    EXPECT_EQ(Field(ObjectKind::MediaMarks, mark, MediaMarkField::Begin), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, mark, MediaMarkField::End), QStringLiteral("00:01:05.432"));
    EXPECT_EQ(db().GetIntValue(ObjectKind::MediaMarks, mark, MediaMarkField::StartChar), 0);

    const qint32 two = AddDocument();
    const qint32 first = AddMark(two, QStringLiteral("00:00:02.000"));
    const qint32 second = AddMark(two, QStringLiteral("00:00:09.000"));
    SetText(two, OptionsText::MediaFile, media);
    EXPECT_EQ(Field(ObjectKind::Documents, two, DocumentField::MediaFile), media);
    // With two marks the division was made by hand and can't be stretched over the file, so both
    // stay, while the new media file is stored all the same.
    EXPECT_EQ(Marks(two), (QList<qint32>{first, second}));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, first, MediaMarkField::End), QStringLiteral("00:00:02.000"));
    EXPECT_EQ(Field(ObjectKind::MediaMarks, second, MediaMarkField::End), QStringLiteral("00:00:09.000"));
}

TEST_F(DocumentProperties, AMediaFileWithoutLengthKeepsTheOldOne)
{
    // A length of 0 means there is nothing to play. The whole change is refused: the old name
    // stays, no mark is made and one message names the file.
    SetMediaDurationProbe([](const QString&) { return qint64(0); });
    const qint32 doc = AddDocument(0, QStringLiteral("old.wav"));
    SetText(doc, OptionsText::MediaFile, media);
    EXPECT_EQ(Field(ObjectKind::Documents, doc, DocumentField::MediaFile), QStringLiteral("old.wav"));
    EXPECT_TRUE(Marks(doc).isEmpty());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(media));
    EXPECT_TRUE(messages.texts[0].contains(LoadString(ImportText::MediaEmpty)));
}

TEST_F(DocumentProperties, ClearingTheShownDocumentsMediaFileUnloadsThePlayer)
{
    const QString wav = dir.file(QStringLiteral("tone.wav"));
    // This test loads the file into the player, so it needs real sound and not the four-byte
    // stand-by of the fixture.
    ASSERT_TRUE(testutil::MakeToneWav(wav, 1.0));
    const qint32 doc = AddDocument(0, wav);
    // The document must be the one on display, since the player is unloaded for the shown
    // document.
    ASSERT_TRUE(document.SetOpenDocument(doc, OpenMode::ActiveTab));
    ASSERT_TRUE(frame->Media().LoadMedia(wav));
    ASSERT_TRUE(frame->Media().MediaPlayer()->HasFileName());
    SetText(doc, OptionsText::MediaFile, QString());
    EXPECT_EQ(Field(ObjectKind::Documents, doc, DocumentField::MediaFile), QString());
    EXPECT_FALSE(frame->Media().MediaPlayer()->HasFileName());
}

TEST_F(DocumentProperties, TheExtraButtonChecksTheExternalFileAndDeletesNothing)
{
    const QString pdf = dir.file(QStringLiteral("scan.pdf"));
    ASSERT_TRUE(WriteFile(pdf, "%PDF-1.4"));
    // The marker is seven UTF-16 characters of two bytes each, hence 14. The length must be given,
    // because the zero bytes would otherwise end the text after the first letter.
    QByteArray blob = QByteArray("E\0X\0T\0E\0R\0N\0:\0", 14);
    const QString path = pdf;
    // The path follows directly in UTF-16 without a terminator, two bytes for each unit.
    blob += QByteArray(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    const qint32 doc = doctest::AddRow(db(), ObjectKind::Documents,
                                       {{DocumentField::Name, QStringLiteral("Scan")}, {DocumentField::DocType, 1},
                                        {DocumentField::Text, blob}});
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->ExtraButton()->isVisible());
        QTest::mouseClick(dialog->ExtraButton(), Qt::LeftButton);
    });
    frame->DocumentProperties().ShowTextProperties(ObjectKind::Documents, doc);
    ASSERT_EQ(messages.texts.size(), 1);
    // The message must name the stored path and say that nothing was deleted; the file on disk is
    // then checked as well.
    EXPECT_TRUE(messages.texts[0].contains(LoadString(OptionsText::ExternalAtStoredPath).arg(pdf)));
    EXPECT_TRUE(messages.texts[0].contains(LoadString(OptionsText::ExternalNothingDeleted)));
    EXPECT_TRUE(QFile::exists(pdf));
}

}  // namespace

namespace {

TEST_F(OptionsCommands, TheUserNameJoinsTheKnownUsersOnce)
{
    Open();
    // The second name differs from the first only in case. It becomes the current name exactly as
    // typed but must not join the list again.
    for (const QString& typed : {QStringLiteral("Mira"), QStringLiteral("mira"), QStringLiteral("Jon")}) {
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<CUserNameDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->Combo()->setEditText(typed);
            dialog->accept();
        });
        frametest::ClickMenuCommand(*frame, MenuIndexOf(*frame, OptionsCommand::UserName), OptionsCommand::UserName);
        EXPECT_EQ(db().GetUserName(), typed);
    }
    const QString users = PrivateProfile(g_program.ProfilePath).GetString(QStringLiteral("User"), QStringLiteral("Users"));
    // Each listed name ends with a bar. Counting without regard to case gives one whichever
    // spelling was kept.
    EXPECT_EQ(users.count(QStringLiteral("Mira|"), Qt::CaseInsensitive), 1) << users.toStdString();
    EXPECT_TRUE(users.contains(QStringLiteral("Jon|")));
}

TEST_F(OptionsCommands, AnOpenLogbookLearnsTheNewUserName)
{
    Open();
    // Set before the logbook opens, so that the window starts with a known author.
    db().SetUserName(QStringLiteral("Anna"));
    frame->Memos().OnShowLogbook();
    ASSERT_NE(frame->Memos().LogbookWindow(), nullptr);
    EXPECT_EQ(frame->Memos().LogbookWindow()->author, QStringLiteral("Anna"));
    // A cancelled dialog changes nothing; OK hands the name on.
    for (const bool ok : {false, true}) {
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<CUserNameDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->Combo()->setEditText(QStringLiteral("Jon"));
            ok ? dialog->accept() : dialog->reject();
        });
        frametest::ClickMenuCommand(*frame, MenuIndexOf(*frame, OptionsCommand::UserName), OptionsCommand::UserName);
        EXPECT_EQ(frame->Memos().LogbookWindow()->author, ok ? QStringLiteral("Jon") : QStringLiteral("Anna")) << ok;
    }
    frame->Memos().LogbookWindow()->close();
}

TEST_F(OptionsCommands, TheHitExtentSetsTheSharedChangedFlagOnlyOnOk)
{
    Open();
    // OK comes first so that the flag is set when the second round starts: the cancel must clear
    // it, not merely leave it alone.
    for (const bool ok : {true, false}) {
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<SpinOptionsDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (!ok) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
        // A search-hit list asks the frame before it codes or exports.
        EXPECT_EQ(frame->ListCommand(nullptr, SharedCommand::SpinSettings), ok);
        EXPECT_EQ(OptionsController::SpinSettingsChanged(), ok);
    }
}

}  // namespace

TEST_F(OptionsCommands, TheLayoutOptionsOpenFromTheWindowMenuAndAChangeIsSaved)
{
    Open();
    const int menu = MenuIndexOf(*frame, NavigationCommand::OptionsLayout);
    ASSERT_EQ(menu, frametest::kWindowMenu);
    // Opens the dialog once and presses OK, with or without a change, so both runs take the same
    // path and differ only in the edit.
    const auto choose = [&](bool change) {
        bool shown = false;
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            EXPECT_EQ(dialog->windowTitle(), LoadString(102077));
            if (change) {
                g_prnexpOptions.SetString(PrnexpOption::HeaderText, QStringLiteral("Interviews 2026"));
                // Reloads the grid from the changed options; otherwise its cells would still hold
                // the old header when OK reads them.
                dialog->Grid()->SetPropertyList(&g_prnexpOptions);  // shown as typed in
            }
            QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
        frametest::ClickMenuCommand(*frame, menu, NavigationCommand::OptionsLayout);
        EXPECT_TRUE(shown);
    };
    // Clears changes left from elsewhere, which would make the first, unchanged OK save the file.
    g_prnexpOptions.ClearModified();
    const QDateTime written = QFileInfo(g_program.OptionsFilePath).lastModified();
    choose(false);
    EXPECT_EQ(QFileInfo(g_program.OptionsFilePath).lastModified(), written);
    choose(true);
    EXPECT_FALSE(g_prnexpOptions.IsModified());
    EXPECT_TRUE(testutil::ReadFile(g_program.OptionsFilePath).contains("Interviews 2026"));
    // Takes the header out of the shared options again, so later tests don't inherit it.
    g_prnexpOptions.SetValueText(PrnexpOption::HeaderText, QString());
}
