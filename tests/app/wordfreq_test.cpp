// The word-frequency commands through the frame's menu: the options dialog,
// the word list window it fills, and the stop-list dialog with its files.

#include "common/eventwait.h"
#include "framefixture.h"

#include "app/wordlistfiles.h"
#include "app/appids.h"
#include "app/listwindows.h"
#include "app/textviewerdlg.h"
#include "common/screenshots.h"
#include "app/wordfreqcommands.h"
#include "dictionary/stoplistdlg.h"
#include "dictionary/wordfrequency.h"
#include "dictionary/wordfrequencydlg.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "document/wordcountoptions.h"
#include "document/wordlist.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "platform/profile/privateprofile.h"
#include "ui/redit4list.h"
#include "app/projectcontroller.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>

namespace {

using namespace frametest;

// Drives the word-frequency commands as a user does, through menu clicks, modal dialogs and list
// cells, and checks the rows, window titles, settings and stop-list files that result. The fixture
// opens a project with two short documents, and CountFromMenu arranges the answer to the options
// dialog before it clicks the menu command. A count leaves its rows in the WordFrequencies table:
// RowOf and Mark read them there, while DoubleClickCell acts on the window that shows them. Within
// a test the document, its stop list and the frame's stop-list path carry over from step to step,
// so a word added in one step changes the next count.
template <class T>
T* Control(QWidget* dialog, int id)
{
    // qobject_cast gives null for a widget of another class, so T has to be the class the dialog
    // really uses for this id.
    return qobject_cast<T*>(FindControl(dialog, id));
}

/// A click on the box of a check box or radio button, which may stretch far beyond its text.
void ClickBox(QAbstractButton* button)
{
    // The point is in the button's own coordinates: at a height of 20 it is (6, 10), near the left
    // edge. Without a point QTest clicks the centre, which on a wide button can lie outside the
    // part that reacts.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Gives the document a word counter and two known texts. The document keeps plain pointers to the
// counter, which is a member here, so they have to be cleared before the fixture is destroyed.
class WordFreqTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // One object fills both roles. It is attached before the project is opened, so it is in
        // place when the first document is made.
        document.SetWordCounter(&counter);
        document.SetWordTally(&counter);
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Words.kv4")));
        // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(document.GetEngine());
        group = document.NewDocumentGroupNamed(QStringLiteral("G"));
        // A and B together hold five words in three forms: red 2, blue 2, green 1. The titles and
        // row counts expected in the tests rest on these numbers, so a change to either text
        // changes them too.
        ASSERT_NE(document.NewDocument(group, QStringLiteral("A"), doctest::RtfOf({QStringLiteral("red red blue")}), QString()), 0);
        ASSERT_NE(document.NewDocument(group, QStringLiteral("B"), doctest::RtfOf({QStringLiteral("blue green")}), QString()), 0);
    }
    void TearDown() override
    {
        // The base is torn down while the counter is still attached. The document outlives the
        // counter, so both pointers are cleared afterwards and none is left to a destroyed member.
        FrameTest::TearDown();
        document.SetWordCounter(nullptr);
        document.SetWordTally(nullptr);
    }
    /// The word counter from the Analysis menu; `fill` sets the dialog up before OK.
    void CountFromMenu(std::function<void(CWordFrequencyDlg*)> fill = {})
    {
        // The handler has to be waiting before the click that opens the modal. It holds its own
        // copy of fill, so it doesn't depend on the parameter.
        WhenModalShows([fill](QWidget* modal) {
            auto* dialog = qobject_cast<CWordFrequencyDlg*>(modal);
            // A fatal assertion inside the lambda leaves only the lambda; the test that called
            // CountFromMenu goes on to its own checks.
            ASSERT_NE(dialog, nullptr);
            if (fill)
                fill(dialog);
            // Id 1 is the button that accepts; the cancelling step of the first test presses id 2.
            QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
        });
        ClickMenuCommand(*frame, kAnalysisMenu, WordFreqCommand::WordCounter);
        // Delivers events still queued when the dialog closes, so callers see the finished list.
        QCoreApplication::processEvents();
    }

    /// The row of the word; 0 when none.
    qint32 RowOf(const QString& word)
    {
        // Searches the table itself, not the window. The comparison is exact, so "Blue" would not
        // find the row of "blue".
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::WordFrequencies, keys);
        for (const qint32 key : std::as_const(keys))
            if (rowfields::TextOfKey(db(), ObjectKind::WordFrequencies, key, WordTableField::Word) == word)
                return key;
        return 0;
    }
    /// Double-clicks the word list's cell of the row and field, as a user does.
    void DoubleClickCell(qint32 key, qint32 field)
    {
        ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Words);
        // ASSERT returns from the function it stands in, which must therefore be void. With no
        // word list open the double click is left out and the caller goes on.
        ASSERT_NE(window, nullptr);
        ObjectListCtrl* list = window->List1();
        DoubleClickListCell(list, key, field);
    }
    // Reads the stored mark, not the displayed cell: 1 while the word is on the stop list, 0
    // otherwise.
    qint32 Mark(qint32 key) { return db().GetIntValue(ObjectKind::WordFrequencies, key, WordTableField::Mark); }
    /// The words of a stop-list file (UTF-16 with its mark).
    static QStringList FileWords(const QString& path)
    {
        QFile file(path);
        // A file that can't be opened gives the same empty list as one without words.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Drops the two mark bytes. For FF FE and "red" the file has 8 bytes; 6 remain, and 6 / 2
        // gives the three UTF-16 units.
        const QByteArray bytes = file.readAll().mid(2);
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        // Skipping empty parts drops the piece behind a final CR LF, so a file reads the same with
        // or without one: "blue" and CR LF give one word, not two.
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    doctest::WordCountOptions options;
    dictionary::WordFrequencyCounter counter{&document};
    qint32 group = 0;
};

}  // namespace

TEST_F(WordFreqTest, ACountFromTheMenuFillsTheWordListAndASecondReusesIt)
{
    // No count yet: the last word list is not offered.
    EXPECT_FALSE(MenuOffersEnabled(*frame, kWindowMenu, ListWindowCommand::WordList));
    CountFromMenu();
    EXPECT_TRUE(MenuOffersEnabled(*frame, kWindowMenu, ListWindowCommand::WordList));
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(window, nullptr);
    // Three words of A and two of B make 5.
    EXPECT_EQ(window->Title(), QStringLiteral("Documents counted: 2, words counted: 5"));
    // Rows stand for distinct words: red, blue and green.
    EXPECT_EQ(window->ShownList()->model()->rowCount(), 3);

    // Per document, with a minimum length of 4: the same window, new rows.
    CountFromMenu([](CWordFrequencyDlg* dialog) {
        ClickBox(Control<QRadioButton>(dialog, CWordFrequencyDlg::UnitDocument));
        QSpinBox* length = Control<QSpinBox>(dialog, CWordFrequencyDlg::MinCharsEdit);
        // Typing replaces a selected value. Without the selection the 4 would join the digits
        // already there, so a 1 could become 14 or 41.
        length->selectAll();
        QTest::keyClicks(length, QStringLiteral("4"));
    });
    ObjectListWindow* again = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(again, nullptr);
    // At a minimum of 4 letters both occurrences of "red" drop out, which leaves blue, blue and
    // green: 5 - 2 = 3. Both documents still count.
    EXPECT_EQ(again->Title(), QStringLiteral("Documents counted: 2, words counted: 3"));
    EXPECT_EQ(document.GetWordCountSettings().minChars, 4);
    EXPECT_EQ(document.GetWordCountSettings().typeCount, 1);
    // Accepted without a change, the dialog has to start from the last settings, as typeCount is
    // still expected to be 1 further down. The window pointer shows that the open window was
    // filled again, not replaced.
    CountFromMenu();
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::Words), again);

    // Cancel keeps the settings and counts nothing.
    const qint64 total = document.GetTotalWordCount();
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CWordFrequencyDlg*>(modal);
        // A different unit is chosen first, so that Cancel has something to discard: a dialog that
        // stored its state on every close would change typeCount.
        ClickBox(Control<QRadioButton>(dialog, CWordFrequencyDlg::UnitAll));
        QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
    });
    ClickMenuCommand(*frame, kAnalysisMenu, WordFreqCommand::WordCounter);
    QCoreApplication::processEvents();
    EXPECT_EQ(document.GetWordCountSettings().typeCount, 1);
    EXPECT_EQ(document.GetTotalWordCount(), total);

    // The settings go to "QNT" and come back; the recent lists are written
    // from the first key, and the keys beyond them keep what the file had.
    PrivateProfile profile(g_program.ProfilePath);
    // Plants three older entries, so that a list shorter than the stored one can be told from one
    // that clears the rest.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(profile.WriteString(QStringLiteral("QNT"), QStringLiteral("Path%1").arg(i),
                                        QStringLiteral("old%1.txt").arg(i)));
    // One entry against three keys: Path1 becomes new.txt, while Path2 and Path3 have to keep
    // old2.txt and old3.txt.
    frame->WordFreqCommands().RecentStopLists() = {QStringLiteral("new.txt")};
    ASSERT_TRUE(frame->SaveSettings());
    // The default of 0 differs from the expected 4 and 1, so a key that was not written fails the
    // check.
    EXPECT_EQ(profile.GetInt(QStringLiteral("QNT"), QStringLiteral("MinCharsCount"), 0), 4);
    EXPECT_EQ(profile.GetInt(QStringLiteral("QNT"), QStringLiteral("TypeCount"), 0), 1);
    EXPECT_EQ(profile.GetString(QStringLiteral("QNT"), QStringLiteral("Path1")), QStringLiteral("new.txt"));
    EXPECT_EQ(profile.GetString(QStringLiteral("QNT"), QStringLiteral("Path2")), QStringLiteral("old2.txt"));
    EXPECT_EQ(profile.GetString(QStringLiteral("QNT"), QStringLiteral("Path3")), QStringLiteral("old3.txt"));
}

TEST_F(WordFreqTest, PerSetTheTitleCountsTheDocumentsOfTheSetsAndTheLastListKeepsIt)
{
    QList<qint32> documents;
    db().GetAllKeys(ObjectKind::Documents, documents);
    // The first key has to be that of A, since the numbers expected below are those of its text.
    ASSERT_EQ(documents.size(), 2);
    // The set is written straight into the tables, one row for the set and one that ties a
    // document to it. B gets no such row and so stays out of the count.
    const qint32 set = doctest::AddRow(db(), ObjectKind::DocumentSets,
                                       {{GroupField::State, 0}, {GroupField::Name, QStringLiteral("S")}});
    doctest::AddRow(db(), ObjectKind::DocumentSetMembers,
                    {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, documents.first()}});
    CountFromMenu([](CWordFrequencyDlg* dialog) { ClickBox(Control<QRadioButton>(dialog, CWordFrequencyDlg::UnitSet)); });
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(window, nullptr);
    // A's "red red blue": one document, three words.
    EXPECT_EQ(window->Title(), QStringLiteral("Documents counted: 1, words counted: 3"));
    // A yields two distinct words, red and blue; green occurs only in B.
    EXPECT_EQ(window->ShownList()->model()->rowCount(), 2);

    // The last word list, shown again from the Window menu, says the same;
    // while it is open the command only brings it back.
    delete window;
    // The window is gone but the rows are still in the database. No options dialog is answered
    // here, so the command has to rebuild title and rows without a new count.
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::WordList);
    QCoreApplication::processEvents();
    // Looked up afresh, because the earlier pointer died with its window.
    ObjectListWindow* last = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Title(), QStringLiteral("Documents counted: 1, words counted: 3"));
    EXPECT_EQ(last->ShownList()->model()->rowCount(), 2);
    // Minimised first, so that the same pointer and a window no longer minimised together prove it
    // was restored, not opened anew.
    last->showMinimized();
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::WordList);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::Words), last);
    EXPECT_FALSE(last->isMinimized());
}

TEST_F(WordFreqTest, AWordPutOnTheStopListFromTheListIsLeftOutOfTheNextCount)
{
    // Counted as written; U+0130 lower-cases to two units as a whole string.
    const QString izmir = QChar(0x130) + QStringLiteral("zmir");
    // RTF writes a character by its decimal code: 304 is 0x130, and the question mark is the
    // fallback for readers without Unicode. "rain" is there as a control word from the same
    // document.
    ASSERT_NE(document.NewDocument(group, QStringLiteral("C"), doctest::RtfOf({QStringLiteral("\\u304?zmir rain")}), QString()), 0);
    // Has to be set before the count. The lookup below is exact, so it finds the word only if its
    // capital was kept.
    g_dictioOptions.SetValueText(DictioOption::CaseSensitive, QStringLiteral("1"));
    const auto rowOf = [this](const QString& word) {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::WordFrequencies, keys);
        for (const qint32 key : std::as_const(keys))
            if (rowfields::TextOfKey(db(), ObjectKind::WordFrequencies, key, WordTableField::Word) == word)
                return key;
        return 0;
    };
    CountFromMenu();
    const qint32 row = rowOf(izmir);
    ASSERT_NE(row, 0);
    // Takes the keys of rows in the word list, not the words themselves, so a count has to come
    // first.
    frame->WordFreqCommands().AddWordsToStopList({row});
    EXPECT_TRUE(document.GetWords().FindWordInList(izmir));
    CountFromMenu();
    EXPECT_EQ(rowOf(izmir), 0);
    // The document was still counted and lost just the one word.
    EXPECT_NE(rowOf(QStringLiteral("rain")), 0);
}

TEST_F(WordFreqTest, WithoutAStopListFileTheWordsGoToTheDefaultOne)
{
    // An empty path makes the command choose a file by itself.
    frame->WordFreqCommands().SetStopListPath(QString());
    CountFromMenu();
    const qint32 blue = RowOf(QStringLiteral("blue"));
    ASSERT_NE(blue, 0);
    frame->WordFreqCommands().AddWordsToStopList({blue});
    // The choice is made without asking or reporting. The recorded texts are printed if there are
    // any.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    const QString file = QDir(g_program.SettingsFolder).filePath(QStringLiteral("StopList.txt"));
    // The default file also becomes the current one, so later edits go to the same place.
    EXPECT_EQ(frame->WordFreqCommands().StopListPath(), file);
    EXPECT_TRUE(FileWords(file).contains(QStringLiteral("blue")));
}

TEST_F(WordFreqTest, ADoubleClickOnAWordsMarkPutsItOnTheStopListAndTakesItOffAgain)
{
    const QString stopList = dir.file(QStringLiteral("stop.txt"));
    frame->WordFreqCommands().SetStopListPath(stopList);
    CountFromMenu();
    const qint32 blue = RowOf(QStringLiteral("blue"));
    ASSERT_NE(blue, 0);
    // The word itself is no switch.
    DoubleClickCell(blue, WordTableField::Word);
    EXPECT_EQ(Mark(blue), 0);
    EXPECT_FALSE(document.GetWordList().contains(QStringLiteral("blue")));
    // The same gesture has to switch both ways. The second pass needs the state left by the first,
    // so the order true, false matters.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        DoubleClickCell(blue, WordTableField::Mark);
        EXPECT_EQ(Mark(blue), on ? 1 : 0);
        // The mark in the row, the document's list and the file have to change together on each
        // double click.
        EXPECT_EQ(document.GetWordList().contains(QStringLiteral("blue")), on);
        EXPECT_EQ(FileWords(stopList).contains(QStringLiteral("blue")), on) << "the file follows";
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(WordFreqTest, InATagCloudsWordListTheMarkGoesToTheTagCloudsStopListOnly)
{
    const QString stopList = dir.file(QStringLiteral("stop.txt"));
    // The length is given because the text holds zero bytes: as a C string it would end after "r".
    // Two mark bytes and three units of two bytes make 8.
    ASSERT_TRUE(testutil::WriteFile(stopList, QByteArray("\xFF\xFEr\0e\0d\0", 8)));
    // Puts "red" on the project's list, which sets it apart from the tag cloud's list, where
    // "blue" comes and goes.
    ASSERT_TRUE(frame->WordLists().LoadWordList(stopList));
    frame->WordFreqCommands().SetStopListPath(stopList);
    g_program.TagCloudStopListPath = dir.file(QStringLiteral("cloud.txt"));
    CountFromMenu();
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(window, nullptr);
    // The mode is set on the window already filled and decides which stop list the double clicks
    // below change.
    window->SetMode(CWordFreqCommands::kTagCloudListMode);
    const qint32 blue = RowOf(QStringLiteral("blue"));
    ASSERT_NE(blue, 0);
    QFile projectFile(stopList);
    ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
    // The whole file is kept as bytes, so even a rewrite with the same words in another layout
    // would be noticed.
    const QByteArray before = projectFile.readAll();
    // QFile refuses to open while it is already open, so it is closed here and after each pass.
    projectFile.close();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        DoubleClickCell(blue, WordTableField::Mark);
        EXPECT_EQ(Mark(blue), on ? 1 : 0);
        EXPECT_EQ(FileWords(g_program.TagCloudStopListPath).contains(QStringLiteral("blue")), on);
        EXPECT_EQ(document.GetWordList(), QStringList{QStringLiteral("red")}) << "the project's list is back";
        ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(projectFile.readAll(), before);
        projectFile.close();
    }
}

TEST_F(WordFreqTest, TheOptionsDialogHidesInGoListModeAndKeepsItsRanges)
{
    QStringList recent = {QStringLiteral("/a/one.txt"), QStringLiteral("/a/two.txt")};
    {
        CWordFrequencyDlg dialog(frame.get());
        // The dialog gets a pointer, so the list is declared outside the blocks and outlives all
        // three dialogs.
        dialog.m_recentStopLists = &recent;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
        QSpinBox* length = Control<QSpinBox>(&dialog, CWordFrequencyDlg::MinCharsEdit);
        // The box starts at its lowest value, 1, and a step down has to stay there. The same is
        // tried at the top with 10000.
        QTest::keyClick(length, Qt::Key_Down);
        EXPECT_EQ(length->value(), 1);
        length->setValue(10000);
        QTest::keyClick(length, Qt::Key_Up);
        EXPECT_EQ(length->value(), 10000);
        QComboBox* combo = Control<QComboBox>(&dialog, CWordFrequencyDlg::StopListCombo);
        // Two recent files and one entry before them, so index 2 is /a/two.txt.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_TRUE(combo->isEnabled());
        combo->setCurrentIndex(2);
        // Unticks the box, as the combo was enabled until now. The entry chosen above then has to
        // be ignored on accept.
        ClickBox(Control<QCheckBox>(&dialog, CWordFrequencyDlg::UseStopList));
        EXPECT_FALSE(combo->isEnabled());
        dialog.accept();
        EXPECT_TRUE(dialog.m_stopListFile.isEmpty());  // the stop list is off
        EXPECT_FALSE(dialog.m_useStopList);
        EXPECT_EQ(dialog.m_minChars, 10000);
    }
    {
        CWordFrequencyDlg dialog(frame.get());
        dialog.m_recentStopLists = &recent;
        dialog.show();
        // The same choice with the stop list left on, for contrast: now the file name has to come
        // through.
        Control<QComboBox>(&dialog, CWordFrequencyDlg::StopListCombo)->setCurrentIndex(2);
        dialog.accept();
        EXPECT_EQ(dialog.m_stopListFile, QStringLiteral("/a/two.txt"));
    }
    CWordFrequencyDlg dialog(frame.get());
    dialog.m_goList = true;
    dialog.m_minChars = 7;
    dialog.show();
    // isVisible is true only when the parents are shown too, so the window has to be up before the
    // checks below mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    for (int id : {int(CWordFrequencyDlg::MinCharsEdit), int(CWordFrequencyDlg::MinCharsLabel),
                   int(CWordFrequencyDlg::UseStopList), int(CWordFrequencyDlg::StopListCombo)})
        EXPECT_FALSE(FindControl(&dialog, id)->isVisible()) << id;
    for (int id : {int(CWordFrequencyDlg::UnitAll), int(CWordFrequencyDlg::OnlyActivated),
                   int(CWordFrequencyDlg::OnlySegments)})
        EXPECT_TRUE(FindControl(&dialog, id)->isVisible()) << id;
    EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" - Dictionary word frequencies")));
    dialog.accept();
    // The hidden length box must not write its own value over the 7 set before the dialog was
    // shown.
    EXPECT_EQ(dialog.m_minChars, 7);
}

TEST_F(WordFreqTest, StopListEditsAndFiles)
{
    QString path = dir.file(QStringLiteral("StopList.txt"));
    QStringList recent;
    {
        // The list of recent files and the path are passed as pointers; loading a file in the
        // dialog changes them for the caller and for the dialogs that follow.
        CStopListDlg dialog(frame.get(), &document, &recent, &path);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
        QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::NewWord), Qt::LeftButton);
        // The button opens an editor inside the list, reached through Active() while it is being
        // edited.
        ASSERT_NE(CREdit4List::Active(), nullptr);
        QLineEdit* edit = CREdit4List::Active()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("Foo bar"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Of "Foo bar" one word is kept, in lower case.
        EXPECT_EQ(document.GetWordList(), QStringList{QStringLiteral("foo")});
        ASSERT_EQ(dialog.List()->count(), 1);
        EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("foo"));
        EXPECT_TRUE(dialog.List()->item(0)->isSelected());
        QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::CloseButton), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), CStopListDlg::kModified);
    }
    {
        // Nothing changed: 2, and the frame leaves the file alone.
        CStopListDlg dialog(frame.get(), &document, &recent, &path);
        dialog.show();
        QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::CloseButton), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), CStopListDlg::kUnchanged);
    }

    // Files in UTF-16 with its mark and in 8-bit; "," is a separator.
    const QString wide = dir.file(QStringLiteral("wide.txt"));
    const QString narrow = dir.file(QStringLiteral("narrow.txt"));
    // Five words in three forms: The/the, and/AND and été. Loading has to fold case, drop repeats
    // and the comma, and sort; é is U+00E9 and so comes after the plain letters.
    const QString text = QStringLiteral("The, and\r\nthe AND \u00e9t\u00e9");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    testutil::WriteFile(wide, bytes);
    // Without a mark the file is read as 8-bit text, where the byte E9 stands for é. The escape
    // ends before "t", which is no hex digit.
    testutil::WriteFile(narrow, QByteArray("The, and\r\nthe AND \xE9t\xE9"));
    const QStringList expected = {QStringLiteral("and"), QStringLiteral("the"), QStringLiteral("\u00e9t\u00e9")};
    for (const QString& file : {wide, narrow}) {
        CStopListDlg dialog(frame.get(), &document, &recent, &path);
        dialog.show();
        // The answer to the file dialog is queued before the click that asks for it.
        messages.files.append({file});
        QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::ReplaceButton), Qt::LeftButton);
        EXPECT_EQ(document.GetWordList(), expected) << file.toStdString();
        EXPECT_EQ(dialog.List()->count(), 3);
        EXPECT_EQ(path, file);
        EXPECT_EQ(recent.constFirst(), file);
        // Path and recent list have already changed by now, so leaving through reject doesn't take
        // them back.
        dialog.reject();
    }
    // The newest comes first: wide was loaded, then narrow.
    EXPECT_EQ(recent, (QStringList{narrow, wide}));

    CStopListDlg dialog(frame.get(), &document, &recent, &path);
    dialog.show();
    // A file that cannot be read: reported, nothing changed.
    messages.files.append({dir.file(QStringLiteral("missing.txt"))});
    QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::AddButton), Qt::LeftButton);
    EXPECT_EQ(document.GetWordList(), expected);
    // The first message of this test, so every step before it ran without one.
    EXPECT_EQ(messages.texts.size(), 1);
    // Export: FF FE and each word with CR LF.
    const QString exported = dir.file(QStringLiteral("out.txt"));
    messages.files.append({exported});
    QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::ExportButton), Qt::LeftButton);
    const QString words = QStringLiteral("and\r\nthe\r\n\u00e9t\u00e9\r\n");
    EXPECT_EQ(testutil::ReadFile(exported),
              QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(words.utf16()), words.size() * 2));
    // A folder in the way: reported, the folder stays.
    messages.files.append({dir.path()});
    QTest::mouseClick(Control<QPushButton>(&dialog, CStopListDlg::ExportButton), Qt::LeftButton);
    // The messages add up: one for the missing file, one for the folder.
    EXPECT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    // Delete removes the selected words.
    dialog.List()->item(0)->setSelected(true);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    EXPECT_EQ(document.GetWordList(), (QStringList{QStringLiteral("the"), QStringLiteral("\u00e9t\u00e9")}));
    dialog.reject();
}

TEST_F(WordFreqTest, TheStopListCommandSavesAChangedList)
{
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CStopListDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(Control<QPushButton>(dialog, CStopListDlg::NewWord), Qt::LeftButton);
        QLineEdit* edit = CREdit4List::Active()->findChild<QLineEdit*>();
        QTest::keyClicks(edit, QStringLiteral("Zebra"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Closing after an edit reports a changed list, and on that the frame writes the file.
        QTest::mouseClick(Control<QPushButton>(dialog, CStopListDlg::CloseButton), Qt::LeftButton);
    });
    ClickMenuCommand(*frame, kAnalysisMenu, WordFreqCommand::StopList);
    QCoreApplication::processEvents();
    const QString file = frame->WordFreqCommands().StopListPath();
    const QString word = QStringLiteral("zebra");
    // Unlike an export, the saved file has no CR LF behind its last word: 2 mark bytes and 5
    // letters of 2 bytes make 12.
    EXPECT_EQ(testutil::ReadFile(file),
              QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(word.utf16()), word.size() * 2));
}

TEST_F(WordFreqTest, TheTagCloudLooksAsRecorded)
{
    // The words of the group in their sizes and colours by frequency: red
    // and blue twice, green once.
    document.GetRegistry().SelectObject(ObjectKind::DocumentGroups, group, 0);
    QCoreApplication::processEvents();
    // Starts as false, so a viewer that never opens fails the test as well.
    bool matches = false;
    WhenModalShows([&matches](QWidget* modal) {
        auto* viewer = qobject_cast<CTextViewerDlg*>(modal);
        ASSERT_NE(viewer, nullptr);
        // The picture is compared with a stored one, so the window needs a fixed size to keep the
        // word layout the same from run to run.
        viewer->setFixedSize(420, 240);
        QCoreApplication::processEvents();
        matches = testutil::MatchesReferenceImage(viewer->grab().toImage(),
                                                  testutil::DataPath(QStringLiteral("app/tagcloud.png")));
        // Closes the modal, so that the menu click below can return.
        viewer->reject();
    });
    ClickMenuCommand(*frame, kAnalysisMenu, WordFreqCommand::TagCloud);
    QCoreApplication::processEvents();
    EXPECT_TRUE(matches);
}

TEST_F(WordFreqTest, TheCodeButtonIsOfferedOnlyByTheListsWhoseRowsCanBeCoded)
{
    // Rows in the lists the frame opens: a counted word, a memo and a hit.
    CountFromMenu();
    QList<qint32> documents;
    db().GetAllKeys(ObjectKind::Documents, documents);
    ASSERT_FALSE(documents.isEmpty());
    doctest::AddRow(db(), ObjectKind::Memos, {{MemoField::Title, QStringLiteral("Note")}, {MemoField::Pos, -1}});
    // Marks characters 0 to 3 of the first document, the length of "red".
    doctest::AddRow(db(), ObjectKind::SearchHits,
                    {{SearchHitField::Document, documents.first()}, {SearchHitField::Text, QStringLiteral("red")},
                     {SearchHitField::Start, 0}, {SearchHitField::End, 3}, {SearchHitField::Page, 1}});
    frame->Commands().Execute(ListWindowCommand::MemosList);
    frame->Commands().Execute(ListWindowCommand::SearchHitsList);
    const struct {
        CListWindows::Kind kind;
        bool enabled;
    } cases[] = {
        {CListWindows::Words, false},
        {CListWindows::Memos, false},
        {CListWindows::SearchHits, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ObjectListWindow* window = frame->ListWindows().Window(c.kind);
        ASSERT_NE(window, nullptr);
        // The action is present and visible in all three lists; the difference is whether its
        // button is enabled.
        QAction* code = window->Action(ListCommand::CodeSelection);
        ASSERT_NE(code, nullptr);
        QWidget* button = window->ToolBar()->widgetForAction(code);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(code->isVisible());
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }

    // Ctrl+Q in the word list neither codes nor asks anything.
    ObjectListWindow* words = frame->ListWindows().Window(CListWindows::Words);
    // Key shortcuts depend on the active window and the focus, so both are set before the key is
    // sent.
    words->activateWindow();
    words->ShownList()->setFocus();
    // Earlier messages are counted first, so that only a new one would fail the check.
    const int shown = int(messages.texts.size());
    QTest::keyClick(words->ShownList(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(int(messages.texts.size()), shown);
}
