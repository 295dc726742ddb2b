// The frame's help commands hand their file or address to the desktop; the
// tip of the day lists, wraps and remembers; the text viewer shows its
// kinds with the English fallback, copies and saves; toolbar and language
// check marks.

#include "common/eventwait.h"
#include "app/helpcontroller.h"
#include "app/framefixture.h"
#include "app/framehelp.h"
#include "app/textviewerdlg.h"
#include "app/tipdlg.h"
#include "common/screenshots.h"
#include "platform/profile/privateprofile.h"
#include "ui/richeditwnd.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QUrl>

namespace {

// Receives what the desktop would open.
class Desktop : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived. The fixture makes a new receiver for each test, so the
    // list starts empty; a test that runs several commands clears it in between.
    QList<QUrl> opened;
public slots:
    // QDesktopServices looks this slot up by the name passed as a string in SetUp and hands it one
    // QUrl. Renaming it or changing its parameter still compiles, but the addresses no longer
    // arrive.
    void Open(const QUrl& url) { opened.append(url); }
};

// The title is a bold first paragraph, so the plain text of a shown tip starts with it. That is
// how the tests tell which tip is on display.
const QByteArray kTipRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b %1}\\par Tip text.\\par}";

class FrameHelp : public frametest::FrameTest {
protected:
    // The base runs first because it creates the settings in g_program that are extended here.
    // Pointing ProgramFolder at the temporary folder makes the program look for manuals and tips
    // where Put writes them.
    void SetUp() override
    {
        FrameTest::SetUp();
        g_program.ProgramFolder = dir.path() + u'/';
        g_program.LanguageIndex = 1;
        // Manuals go out as file addresses and online pages as https, so both schemes are
        // redirected. With one left out, its commands would start a real viewer or browser during
        // the test.
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "Open");
    }
    // Undoes SetUp in reverse. The URL handlers are registered for the whole process and point at
    // this fixture's receiver, so they must be gone before it is destroyed.
    void TearDown() override
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The tip window is closed while the frame that hands it out still exists; the base then
        // destroys the frame. The first check covers tests that never call ShowFrame.
        if (frame && frame->Help().TipWindow())
            frame->Help().TipWindow()->close();
        FrameTest::TearDown();
    }
    // Writes a file below the temporary folder, creating the folders on its way, and returns its
    // path. One byte is enough by default, since the desktop commands are checked by address and
    // not by content.
    QString Put(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString path = dir.file(relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(testutil::WriteFile(path, bytes));
        return path;
    }
    // Texts come from the string store and the language index is kept in g_program, so both are
    // switched together. If the table can't be opened, the assertion leaves this helper before the
    // index changes, but the calling test runs on.
    void UseLanguage(int index)
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), index));
        g_program.LanguageIndex = index;
    }
    // Replacing works in place, so it is done on a copy and the template keeps its placeholder for
    // the next tip.
    static QByteArray Tip(const char* title) { return QByteArray(kTipRtf).replace("%1", title); }
    // Asks the command route for the present state rather than reading a menu item, so no menu has
    // to be opened first. It needs the frame, so ShowFrame must come before it.
    CCmdUI State(int id) { return frame->Commands().QueryState(id); }
    PrivateProfile Profile() const { return PrivateProfile(g_program.ProfilePath); }

    Desktop desktop;
};

}  // namespace

TEST_F(FrameHelp, EachHelpCommandHandsItsFileOrAddressToTheDesktop)
{
    const QString intro = Put(QStringLiteral("Manuals/ENG/kv10intro_ENG.pdf"));
    // Only the introduction exists in German. With language 0 it must therefore open from the GER
    // folder, while the news, asked for in the same language, must fall back to the ENG file.
    const QString germanIntro = Put(QStringLiteral("Manuals/GER/kv10intro_GER.pdf"));
    const QString news = Put(QStringLiteral("Manuals/ENG/kv10news_ENG.pdf"));
    const QString help = Put(QStringLiteral("Manuals/ENG/kv10_ENG/index.html"));
    const QString shortcuts = Put(QStringLiteral("Manuals/ENG/kv10_ENG/topic1057.html"));
    const QString mixed = Put(QStringLiteral("Manuals/ENG/kv10_ENG/topic1043.html"));
    const QString dictionary = Put(QStringLiteral("Manuals/ENG/kv10dictio_ENG/index.html"));
    ShowFrame();

    // Each row runs one command in one language. The address rows cover the fallback too:
    // tutorials in language 2 keep their own page, while language 5 is expected to get the page of
    // language 1.
    const struct {
        int language;
        int command;
        QUrl expected;
    } cases[] = {
        {11, HelpCommand::Introduction, QUrl::fromLocalFile(intro)},   // Thai has none: English
        {0, HelpCommand::Introduction, QUrl::fromLocalFile(germanIntro)},
        {0, HelpCommand::News, QUrl::fromLocalFile(news)},
        {1, HelpCommand::Help, QUrl::fromLocalFile(help)},
        {1, HelpCommand::Shortcuts, QUrl::fromLocalFile(shortcuts)},
        {1, HelpCommand::MixedMethods, QUrl::fromLocalFile(mixed)},
        {1, HelpCommand::DictionaryHelp, QUrl::fromLocalFile(dictionary)},
        {0, HelpCommand::Tutorials, QUrl(HelpResource::TutorialAddress(0))},
        {2, HelpCommand::Tutorials, QUrl(HelpResource::TutorialAddress(2))},
        {5, HelpCommand::Tutorials, QUrl(HelpResource::TutorialAddress(1))},
        {0, HelpCommand::Manuals, QUrl(HelpResource::ManualsAddress(0))},
        {3, HelpCommand::Manuals, QUrl(HelpResource::ManualsAddress(1))},
        {0, HelpCommand::DictionaryManuals, QUrl(HelpResource::DictionaryManualsAddress(0))},
        {9, HelpCommand::DictionaryManuals, QUrl(HelpResource::DictionaryManualsAddress(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SCOPED_TRACE(c.language);
        UseLanguage(c.language);
        // Emptied for each row, so that the comparison with a one-element list below also proves
        // that the command opened its target exactly once.
        desktop.opened.clear();
        EXPECT_TRUE(State(c.command).enabled);
        EXPECT_TRUE(frame->Commands().Execute(c.command));
        EXPECT_EQ(desktop.opened, QList<QUrl>{c.expected});
    }
    // Spanish, English and German pages are three different ones.
    EXPECT_NE(HelpResource::TutorialAddress(2), HelpResource::TutorialAddress(1));
    // The table takes its expected addresses from the same functions the commands rely on, so it
    // would still pass if they returned one page for every language. These comparisons rule that
    // out.
    EXPECT_NE(HelpResource::TutorialAddress(0), HelpResource::TutorialAddress(1));
    // Falling back to English is silent: no row may have raised a message.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(FrameHelp, AMissingManualIsReportedAndNothingOpens)
{
    // No manual is put in the folder, so the German file and its English substitute are both
    // missing.
    ShowFrame();
    UseLanguage(0);
    EXPECT_TRUE(frame->Commands().Execute(HelpCommand::News));
    EXPECT_TRUE(desktop.opened.isEmpty());
    // Must stop the test on failure, because the next line takes the first element of the list.
    // The message is expected to name the English file, although the language is German.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("kv10news_ENG.pdf"))) << messages.texts.first().toStdString();
}

TEST_F(FrameHelp, TheShippedManualsTipsAndHelpTextsAreInPlace)
{
    // The build puts them beside the program, in English and German.
    const QString folder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
    for (const QString& language : {QStringLiteral("ENG"), QStringLiteral("GER")}) {
        SCOPED_TRACE(language.toStdString());
        for (const QString& name : {QStringLiteral("kv10intro"), QStringLiteral("kv10news")}) {
            // The language fills two places: ENG and kv10intro give Manuals/ENG/kv10intro_ENG.pdf.
            // Passing all three values in one call keeps a percent sign in the folder's path from
            // being taken for a placeholder.
            QFile pdf(QStringLiteral("%1Manuals/%2/%3_%2.pdf").arg(folder, language, name));
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
            const QByteArray bytes = pdf.readAll();
            // Checks both ends of the file, so a truncated copy fails as well as a wrong one.
            // Trimming allows for a line break after the end marker.
            EXPECT_TRUE(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
        }
        EXPECT_TRUE(QFileInfo::exists(CTextViewerDlg::HelpTextFile(folder, CTextViewerDlg::Shortcuts)));
        EXPECT_GE(QDir(QStringLiteral("%1Tipps/%2").arg(folder, language)).entryList({QStringLiteral("*.tip")}).size(), 3);
    }
}

TEST_F(FrameHelp, TheProgramsStartShowsATipOnceAProjectOpened)
{
    Put(QStringLiteral("Tipps/ENG/A tip 00000001.tip"), Tip("First"));
    const QString path = MakeProject(QStringLiteral("Study.kv4"));
    ShowFrame();
    // The spy has to be connected before StartUp is called. The wait counts only a signal that
    // arrives while it runs, so the start must finish from the event loop and not inside the call.
    QSignalSpy finished(frame.get(), &CMainFrame::StartupFinished);
    frame->StartUp(path, 0);
    ASSERT_TRUE(finished.wait(testutil::kEventWaitMs));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
    // A guarded pointer, because the window belongs to the program and may delete itself; the
    // pointer then turns null instead of dangling.
    QPointer<CTipDlg> tips = frame->Help().TipWindow();
    ASSERT_TRUE(tips);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tips, testutil::kEventWaitMs));
    EXPECT_EQ(tips->TipTitles(), QStringList{QStringLiteral("A tip 00000001")});
}

TEST_F(FrameHelp, TipsAreSortedWrapAndTheNextOpeningShowsTheFollowingOne)
{
    // Written out of order and with a file of another type among them, so that sorting and the
    // filter on the extension both show in the list of titles.
    Put(QStringLiteral("Tipps/ENG/b tip 00000002.tip"), Tip("Second"));
    Put(QStringLiteral("Tipps/ENG/A tip 00000001.tip"), Tip("First"));
    Put(QStringLiteral("Tipps/ENG/c tip 00000017.tip"), Tip("Third"));
    Put(QStringLiteral("Tipps/ENG/notes.txt"), "not a tip");
    ShowFrame();

    // The menu command opens the window, a second one raises the same.
    EXPECT_TRUE(frame->Commands().Execute(HelpCommand::Tips));
    QPointer<CTipDlg> tips = frame->Help().TipWindow();
    ASSERT_TRUE(tips);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tips, testutil::kEventWaitMs));
    EXPECT_TRUE(frame->Commands().Execute(HelpCommand::Tips));
    EXPECT_EQ(frame->Help().TipWindow(), tips.data());
    EXPECT_EQ(tips->TipTitles(), (QStringList{QStringLiteral("A tip 00000001"), QStringLiteral("b tip 00000002"),
                                              QStringLiteral("c tip 00000017")}));
    EXPECT_EQ(tips->CurrentIndex(), 0);
    // The number in the window title comes from the digits of the file name without their leading
    // zeros, not from the position: the third tip, at index 2, is called 00000017 and shows 17.
    EXPECT_TRUE(tips->windowTitle().endsWith(QStringLiteral("   (1)"))) << tips->windowTitle().toStdString();
    EXPECT_TRUE(tips->TextControl()->toPlainText().startsWith(QStringLiteral("First")));

    auto* previous = static_cast<QPushButton*>(FindControl(tips, CTipDlg::PreviousButton));
    QTest::mouseClick(previous, Qt::LeftButton);   // from the first to the last
    EXPECT_EQ(tips->CurrentIndex(), 2);
    EXPECT_TRUE(tips->windowTitle().endsWith(QStringLiteral("   (17)")));
    EXPECT_TRUE(tips->TextControl()->toPlainText().startsWith(QStringLiteral("Third")));
    EXPECT_TRUE(tips->TextControl()->isReadOnly());

    // Closing on the last stores an index past the end: the next opening
    // starts again at the first tip.
    tips->StartUpBox()->setChecked(false);
    QTest::mouseClick(static_cast<QPushButton*>(FindControl(tips, 1)), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Processing events does not necessarily deliver a deferred deletion, so it is sent
    // explicitly. Only then is the closed window really destroyed and the guarded pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tips);
    // Closing stores the index of the tip to show next, which is the current one plus one: closed
    // at index 2 it stores 3, and closed at index 1, further down, it stores 2.
    EXPECT_EQ(Profile().GetInt(QStringLiteral("dlgTips"), QStringLiteral("Tipp"), -1), 3);
    EXPECT_EQ(Profile().GetInt(QStringLiteral("dlgTips"), QStringLiteral("ShowOnStartUp"), -1), 0);
    EXPECT_FALSE(CTipDlg::ShowOnStartUp());

    // The cleared box stops only the automatic showing at start-up; the menu command right after
    // it must still open the window.
    frame->Help().ShowTipsAtStartUp();
    EXPECT_FALSE(frame->Help().TipWindow());
    EXPECT_TRUE(frame->Commands().Execute(HelpCommand::Tips));
    // Fetched again, since the first window is gone and this one is a new object. Its cleared box
    // shows that the setting was read back from the profile.
    tips = frame->Help().TipWindow();
    ASSERT_TRUE(tips);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tips, testutil::kEventWaitMs));
    EXPECT_EQ(tips->CurrentIndex(), 0);
    EXPECT_FALSE(tips->StartUpBox()->isChecked());
    QTest::mouseClick(static_cast<QPushButton*>(FindControl(tips, CTipDlg::NextButton)), Qt::LeftButton);
    EXPECT_EQ(tips->CurrentIndex(), 1);
    tips->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Profile().GetInt(QStringLiteral("dlgTips"), QStringLiteral("Tipp"), -1), 2);
}

TEST_F(FrameHelp, WithoutTipFilesTheWindowIsEmptyAndTheButtonsDoNothing)
{
    ShowFrame();
    frame->Help().ShowTipsAtStartUp();   // shown at start-up by default
    QPointer<CTipDlg> tips = frame->Help().TipWindow();
    ASSERT_TRUE(tips);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tips, testutil::kEventWaitMs));
    const QString title = tips->windowTitle();
    EXPECT_TRUE(tips->TipTitles().isEmpty());
    // With no tips there is nothing to wrap around to, so both directions must cope with a count
    // of zero and leave index, title and text as they are.
    QTest::mouseClick(static_cast<QPushButton*>(FindControl(tips, CTipDlg::NextButton)), Qt::LeftButton);
    QTest::mouseClick(static_cast<QPushButton*>(FindControl(tips, CTipDlg::PreviousButton)), Qt::LeftButton);
    EXPECT_EQ(tips->CurrentIndex(), 0);
    EXPECT_EQ(tips->windowTitle(), title);
    EXPECT_TRUE(tips->TextControl()->toPlainText().isEmpty());
}

TEST_F(FrameHelp, TheTipsOfTheLanguageElseEnglishLookAsRecorded)
{
    Put(QStringLiteral("Tipps/ENG/tip00000004.tip"), Tip("Moving between panes"));
    UseLanguage(11);
    CTipDlg tips(nullptr, g_program.ProgramFolder);
    // This window lives on the stack, so it must not delete itself when it is closed at the end.
    tips.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(tips.Folder(), g_program.ProgramFolder + QStringLiteral("Tipps/ENG/"));
    tips.resize(480, 260);
    tips.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tips, testutil::kEventWaitMs));
    // Repeated once the window is exposed, in case showing it changed the size. The recorded
    // picture can only match at exactly these dimensions.
    tips.resize(480, 260);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tips.windowTitle().endsWith(QStringLiteral("   (4)")));
    EXPECT_TRUE(testutil::MatchesReferenceImage(tips.grab().toImage(), testutil::DataPath(QStringLiteral("app/tipdlg.png"))));
    tips.close();
}

TEST_F(FrameHelp, TheTextViewerShowsEachKindWithTheEnglishFallback)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Shortcut list\\par}";
    Put(QStringLiteral("Manuals/ENG/shortcuts_ENG.rtf"), rtf);
    Put(QStringLiteral("Manuals/GER/excelimp_GER.rtf"), "{\\rtf1\\ansi Tabellen\\par}");
    // The table import text exists in both languages, so showing the German one proves the
    // preference. The shortcuts exist in English only and prove the fallback.
    Put(QStringLiteral("Manuals/ENG/excelimp_ENG.rtf"), "{\\rtf1\\ansi Tables\\par}");
    UseLanguage(0);
    const QString folder = g_program.ProgramFolder;
    // The unknown kind 42 is treated like the shortcuts. For a missing file the viewer still names
    // the English path but shows no text.
    const struct {
        int kind;
        QString file;   // relative to the folder; empty for the texts in memory
        QString shown;
    } cases[] = {
        {CTextViewerDlg::TableImport, QStringLiteral("Manuals/GER/excelimp_GER.rtf"), QStringLiteral("Tabellen")},
        {CTextViewerDlg::Shortcuts, QStringLiteral("Manuals/ENG/shortcuts_ENG.rtf"), QStringLiteral("Shortcut list")},
        {42, QStringLiteral("Manuals/ENG/shortcuts_ENG.rtf"), QStringLiteral("Shortcut list")},
        {CTextViewerDlg::TypologyBrowser, QStringLiteral("Manuals/ENG/typ_browser_ENG.rtf"), QString()},   // missing
        {CTextViewerDlg::SequenceBrowser, QStringLiteral("Manuals/ENG/seq_browser_ENG.rtf"), QString()},
        {CTextViewerDlg::InMemoryText, QString(), QStringLiteral("In memory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CTextViewerDlg viewer(nullptr, folder, c.kind);
        // The text in memory has to be supplied before the viewer is shown. Showing moves it into
        // the control, and the buffer is expected to be empty afterwards.
        if (c.kind == CTextViewerDlg::InMemoryText)
            viewer.Buffer() = "{\\rtf1\\ansi In memory\\par}";
        EXPECT_EQ(viewer.FilePath(), c.file.isEmpty() ? QString() : folder + c.file);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, testutil::kEventWaitMs));
        EXPECT_EQ(viewer.TextControl()->toPlainText().trimmed(), c.shown);
        EXPECT_TRUE(viewer.TextControl()->isReadOnly());
        EXPECT_TRUE(viewer.Buffer().isEmpty());
        EXPECT_EQ(viewer.windowTitle(), LoadString(CTextViewerDlg::TitleTextId(c.kind)));
        for (const int hidden : {CTextViewerDlg::RelatedButton, CTextViewerDlg::SaveButton, CTextViewerDlg::HelpButton})
            EXPECT_FALSE(FindControl(&viewer, hidden)->isVisible());
        viewer.close();
        // Closing the window without a button gives 2, while the OK button further down gives 1;
        // callers can tell the two apart.
        EXPECT_EQ(viewer.result(), 2);
    }
    // The table imports' help closes with "OK".
    CTextViewerDlg import(nullptr, folder, CTextViewerDlg::CodeTableImport);
    import.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&import, testutil::kEventWaitMs));
    EXPECT_EQ(ControlText(FindControl(&import, CTextViewerDlg::OkButton)), LoadString(57345));
    QTest::mouseClick(static_cast<QPushButton*>(FindControl(&import, CTextViewerDlg::OkButton)), Qt::LeftButton);
    EXPECT_EQ(import.result(), 1);
}

TEST_F(FrameHelp, TheSupportKindCopiesSavesAndOpensItsDocument)
{
    // For this kind the second argument is not a folder: it ends up at the end of the window
    // title.
    CTextViewerDlg viewer(nullptr, QStringLiteral(" 10.0"), CTextViewerDlg::SupportInformation);
    viewer.Buffer() = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 System: {\\b Linux}\\par Memory: 8 GB\\par}";
    QStringList opened;
    // The viewer hands the address to this function instead of the desktop, so the test sees the
    // target without opening anything.
    viewer.SetRelatedDocument(QStringLiteral("https://example.org/support"), [&opened](const QString& target) {
        opened.append(target);
        return true;
    });
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, testutil::kEventWaitMs));
    EXPECT_TRUE(viewer.windowTitle().endsWith(QStringLiteral(" 10.0")));
    for (const int shown : {CTextViewerDlg::RelatedButton, CTextViewerDlg::SaveButton, CTextViewerDlg::HelpButton})
        EXPECT_TRUE(FindControl(&viewer, shown)->isVisible());

    // Cleared first, so that text left over from elsewhere can't pass for the copy.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(static_cast<QPushButton*>(FindControl(&viewer, CTextViewerDlg::CopyButton)), Qt::LeftButton);
    EXPECT_TRUE(viewer.isVisible());   // copying leaves it open
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The plain form loses the bold and turns the paragraph mark into a line break; the RTF form
    // offered beside it must keep the formatting.
    EXPECT_EQ(data->text().trimmed(), QStringLiteral("System: Linux\nMemory: 8 GB"));
    const QByteArray copied = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(copied.startsWith("{\\rtf1")) << copied.constData();
    EXPECT_TRUE(copied.contains("\\b")) << copied.constData();

    QTest::mouseClick(static_cast<QPushButton*>(FindControl(&viewer, CTextViewerDlg::RelatedButton)), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/support")});

    QTest::mouseClick(static_cast<QPushButton*>(FindControl(&viewer, CTextViewerDlg::SaveButton)), Qt::LeftButton);
    // Saving goes the opposite way to showing: the control's content is written back to the buffer
    // as RTF, and the special result tells the caller that it is there to be stored.
    EXPECT_EQ(viewer.result(), CTextViewerDlg::SavedResult);
    EXPECT_TRUE(viewer.Buffer().startsWith("{\\rtf1"));
    EXPECT_TRUE(viewer.Buffer().contains("Memory: 8 GB"));
}

TEST_F(FrameHelp, TheTextViewerLooksAsRecorded)
{
    Put(QStringLiteral("Manuals/ENG/shortcuts_ENG.rtf"),
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b\\fs24 Keyboard shortcuts}\\par F1\\tab Help\\par "
        "Ctrl+F\\tab Search bar\\par}");
    CTextViewerDlg viewer(nullptr, g_program.ProgramFolder, CTextViewerDlg::Shortcuts);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, testutil::kEventWaitMs));
    // Resized after the window is exposed, then the events are processed so that the layout has
    // settled before the picture is taken.
    viewer.resize(520, 360);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(viewer.grab().toImage(),
                                                testutil::DataPath(QStringLiteral("app/textviewerdlg.png"))));
    viewer.close();
}

TEST_F(FrameHelp, ToolbarAndLanguageItemsCarryTheirCheckMarks)
{
    ShowFrame();
    // The bars shown at first, the hidden ones, and those never made.
    const struct {
        // Enabled means that the bar exists, checked that it is showing. A hidden bar is therefore
        // enabled but unchecked, and one that was never made is neither.
        int bar;
        bool enabled;
        bool checked;
    } bars[] = {
        {ToolbarId::Frame, true, true},      {ToolbarId::Visual, true, true},        {ToolbarId::Document, true, true},
        {ToolbarId::Language, true, false},  {ToolbarId::MediaPlayer, true, false},  {ToolbarId::CodeBar, false, false},
        {ToolbarId::Qnt, false, false},      {ToolbarId::ColourCoding, false, false},
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.bar);
        const CCmdUI state = State(b.bar);
        EXPECT_EQ(state.enabled, b.enabled);
        EXPECT_EQ(state.checked, b.checked);
    }
    // Toggled from the toolbars menu, as a user does.
    QMenu* window = frame->menuBar()->actions().value(2)->menu();
    ASSERT_TRUE(window);
    QMenu* toolbars = nullptr;
    QMenu* languages = nullptr;
    for (QAction* action : window->actions()) {
        if (action->menu() && action->text() == LoadString(FrameHelpText::MenuToolbars))
            toolbars = action->menu();
        if (action->menu() && action->text() == LoadString(FrameHelpText::MenuLanguage))
            languages = action->menu();
    }
    ASSERT_TRUE(toolbars && languages);
    // The check marks are refreshed when the menu is about to show. Emitting the signal by hand
    // does this without opening the menu, and it has to be repeated after each change before the
    // action is read.
    emit toolbars->aboutToShow();
    QAction* visual = frame->Commands().Action(ToolbarId::Visual);
    EXPECT_TRUE(visual->isChecked());
    visual->trigger();
    // Asks whether the bar itself was hidden, which, unlike visibility, does not depend on the
    // windows around it.
    EXPECT_TRUE(frame->Help().ToolbarOf(ToolbarId::Visual)->isHidden());
    emit toolbars->aboutToShow();
    EXPECT_FALSE(visual->isChecked());
    frame->Commands().Action(ToolbarId::Language)->trigger();
    EXPECT_FALSE(frame->Help().ToolbarOf(ToolbarId::Language)->isHidden());
    EXPECT_TRUE(State(ToolbarId::Language).checked);

    // English, then the first and the last entry. Only the index is changed and the string table
    // stays open in English, as the check marks follow the index alone.
    for (const int language : {1, 0, 12}) {
        SCOPED_TRACE(language);
        g_program.LanguageIndex = language;
        emit languages->aboutToShow();
        // Must hold before the loop, which reads the entries by position. The position is also the
        // language index, so exactly one entry may be checked.
        ASSERT_EQ(languages->actions().size(), 13);
        for (int i = 0; i < 13; ++i) {
            EXPECT_TRUE(languages->actions().at(i)->isEnabled());
            EXPECT_EQ(languages->actions().at(i)->isChecked(), i == language) << i;
        }
    }
    // The commands that are always off, and those off while the browser exists.
    EXPECT_FALSE(State(NavigationCommand::AlwaysOff).enabled);
    EXPECT_FALSE(State(NavigationCommand::AlwaysOff).checked);
    for (int id = NavigationCommand::NoBrowserFirst; id <= NavigationCommand::NoBrowserLast; ++id)
        EXPECT_FALSE(State(id).enabled) << id;
}

#include "framehelp_test.moc"
