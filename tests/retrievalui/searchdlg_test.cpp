// The search dialogs and their ".sea" files: the settings text, the files
// with and without byte-order mark, the term list edited in place, the
// enabling rules, and the last settings kept whichever way a dialog ends.

#include "common/eventwait.h"
#include "common/screenshots.h"
#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/searchdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace SearchDlgIds;

TEST(SearchSettingsText, ReadsAndWritesAsTheDialogsKeepIt)
{
    // The text holds nine numbers, then the terms, an empty field, and the operators, with bars
    // between them. The first five numbers are memos, all, within, distance and wholeWords.
    struct Case {
        const char* text;
        bool memos;
        bool all;
        bool within;
        int distance;
        bool wholeWords;
        QStringList terms;
        // Operators are kept as byte values: QByteArray(1, 1) is one byte with the value 1, not
        // the digit.
        QByteArray operators;
    };
    // A field cut short is treated by its place. The distance in "1|1|0|" is empty and reads as 0,
    // not as the default 1; the unfinished term "be" is kept; "junk" among the operators is
    // dropped.
    const Case cases[] = {
        // Four numbers: the rest keeps its defaults.
        {"1|0|0|5", true, false, false, 5, false, {}, {}},
        // Nine numbers and two bars: no terms, no operators.
        {"0|1|1|3|1|0|0|0|0||", false, true, true, 3, true, {}, {}},
        // Cut inside the terms: the terms before the cut stay.
        {"0|0|0|1|1|0|0|0|0|alpha|be", false, false, false, 1, true, {"alpha", "be"}, {}},
        // Cut inside the numbers: the fields before the cut stay.
        {"1|1|0|", true, true, false, 0, false, {}, {}},
        // Two terms and one operator, text after the last bar ignored.
        {"0|0|0|1|0|0|0|0|0|alpha|beta||1|junk", false, false, false, 1, false, {"alpha", "beta"}, QByteArray(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSearchOptions options;
        options.Parse(QString::fromLatin1(c.text));
        EXPECT_EQ(options.searchMemos, c.memos);
        EXPECT_EQ(options.allTerms, c.all);
        EXPECT_EQ(options.withinDistance, c.within);
        EXPECT_EQ(options.distance, c.distance);
        EXPECT_EQ(options.wholeWords, c.wholeWords);
        // No case sets one of these three flags, so a number read into the wrong field would show
        // here.
        EXPECT_FALSE(options.matchCase || options.onlyActivated || options.onlyRetrieved);
        EXPECT_EQ(options.terms, c.terms);
        EXPECT_EQ(options.operators, c.operators);
    }
    // A record without operators writes nothing after the two bars.
    CSearchOptions record;
    // Only the terms are set, so the fourth number in the expected text is the default distance of
    // 1.
    record.terms = {QStringLiteral("alpha")};
    EXPECT_EQ(record.Format(), QStringLiteral("0|0|0|1|0|0|0|0|0|alpha||"));
    // Each operator is followed by its own bar, so one operator adds "2|" after the empty field
    // that ends the terms.
    record.operators = QByteArray(1, 2);
    EXPECT_EQ(record.Format(), QStringLiteral("0|0|0|1|0|0|0|0|0|alpha||2|"));
}

class SearchDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        // Profile and settings files lie in the test's own directory, so no test sees what another
        // one, or the user, has stored.
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        g_program.SettingsFolder = dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        g_pStringStore->Close();
        g_program = {};
    }

    template <typename Dialog>
    std::unique_ptr<Dialog> Show()
    {
        // The dialog is shown, not executed, so the test keeps control and can press its buttons.
        // Key presses need a window with the focus, hence the wait until it is active.
        auto dialog = std::make_unique<Dialog>();
        dialog->show();
        dialog->activateWindow();
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
        // The test goes on after a failure here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get(), testutil::kEventWaitMs));
        return dialog;
    }
    template <typename Control>
    static Control* Find(QWidget* dialog, int id)
    {
        auto* control = qobject_cast<Control*>(FindControl(dialog, id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    /// Types into the open in-place editor of the term list and ends with Enter.
    static void TypeIntoEditor(QListWidget* list, const QString& text)
    {
        // The editor is not reachable through the list's interface, but it has the focus while it
        // is open. The checks below make sure the keys go to a line edit inside the list and not
        // to another field.
        auto* editor = qobject_cast<QLineEdit*>(list->window()->focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(list->isAncestorOf(editor));
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The item view takes the text once the key has been handled.
        QCoreApplication::processEvents();
    }
    static QStringList Items(const QListWidget* list)
    {
        QStringList items;
        for (int row = 0; row < list->count(); ++row)
            items.append(list->item(row)->text());
        return items;
    }

    testutil::TempDir dir;
    testutil::ScriptedMessages messages;
};

TEST_F(SearchDialogs, SearchFilesCarryTheMarkAndReadBothForms)
{
    CSearchOptions options;
    options.terms = {QStringLiteral("Grüße"), QStringLiteral("work")};
    options.matchCase = true;
    const QString path = dir.file(QStringLiteral("terms.sea"));
    ASSERT_TRUE(WriteSearchFile(path, options));
    const QByteArray bytes = testutil::ReadFile(path);
    // The file starts with the byte-order mark of little-endian UTF-16.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Two bytes for the mark and two for each UTF-16 unit of the text, so the umlaut and the sharp
    // s take no more room than other letters.
    EXPECT_EQ(bytes.size(), 2 + 2 * options.Format().size());
    // The first field "0" and its bar are each followed by a zero byte. The length is given
    // because the literal would otherwise end at the first of them.
    EXPECT_EQ(bytes.mid(2, 4), QByteArray("0\0|\0", 4));
    CSearchOptions read;
    ASSERT_TRUE(ReadSearchFile(path, read));
    EXPECT_EQ(read.Format(), options.Format());

    // Without the mark: 8-bit text, UTF-8 when it is well-formed, else
    // Windows-1252.
    struct Case {
        QByteArray bytes;
        QString term;
    };
    // FC DF is not valid UTF-8, so the first text is read as Windows-1252; C3 BC C3 9F is valid
    // and gives the same word. A lone 80 is not valid either and becomes the euro sign. The
    // literals are split before the "e", which would otherwise be taken as another hex digit.
    const Case cases[] = {
        {QByteArray("0|0|0|1|0|0|0|0|0|Gr\xFC\xDF" "e||"), QStringLiteral("Grüße")},
        {QByteArray("0|0|0|1|0|0|0|0|0|Gr\xC3\xBC\xC3\x9F" "e||"), QStringLiteral("Grüße")},
        {QByteArray("0|0|0|1|0|0|0|0|0|\x80uro||"), QStringLiteral("€uro")},
    };
    for (const Case& c : cases) {
        const QString plain = dir.file(QStringLiteral("plain.sea"));
        ASSERT_TRUE(testutil::WriteFile(plain, c.bytes));
        CSearchOptions eight;
        ASSERT_TRUE(ReadSearchFile(plain, eight));
        EXPECT_EQ(eight.terms, QStringList{c.term});
    }

    // A file that cannot be read, or is too large to be settings, changes nothing.
    CSearchOptions kept = options;
    QString error;
    EXPECT_FALSE(ReadSearchFile(dir.file(QStringLiteral("missing.sea")), kept, &error));
    EXPECT_FALSE(error.isEmpty());
    const QString large = dir.file(QStringLiteral("large.sea"));
    // 2 << 20 is 2,097,152 bytes, two mebibytes of a letter.
    ASSERT_TRUE(testutil::WriteFile(large, QByteArray(2 << 20, 'x')));
    EXPECT_FALSE(ReadSearchFile(large, kept, &error));
    EXPECT_EQ(kept.Format(), options.Format());
    // A file that cannot be written is reported; the earlier one stays.
    EXPECT_FALSE(WriteSearchFile(dir.file(QStringLiteral("no/such/folder.sea")), CSearchOptions(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SearchDialogs, TermsAreAddedTrimmedAndNeverTwice)
{
    auto dialog = Show<CSearchDlg>();
    QListWidget* list = dialog->TermList();
    auto* add = Find<QPushButton>(dialog.get(), Add);
    auto* ok = Find<QPushButton>(dialog.get(), Ok);
    // Without a term there is nothing to search, so OK starts disabled.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(dialog.get(), Memos)->isEnabled());

    QTest::mouseClick(add, Qt::LeftButton);
    // The new entry is in the list with its suggested name as soon as Add is pressed, and its
    // editor is already open. This is why TypeIntoEditor can follow at once.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Hit 1"));
    TypeIntoEditor(list, QStringLiteral("  work  "));
    EXPECT_EQ(Items(list), QStringList{"work"});
    // One term: OK, but no any/all and no distance.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(dialog.get(), AllTerms)->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(dialog.get(), WithinDistance)->isEnabled());

    QTest::mouseClick(add, Qt::LeftButton);
    TypeIntoEditor(list, QStringLiteral("work"));   // an existing text: refused
    // A refused text does not remove the entry: it keeps the name it had before, here the
    // suggested one.
    EXPECT_EQ(Items(list), (QStringList{"work", "Hit 2"}));
    list->editItem(list->item(1));
    TypeIntoEditor(list, QStringLiteral("   "));    // empty: refused
    EXPECT_EQ(Items(list), (QStringList{"work", "Hit 2"}));
    list->editItem(list->item(1));
    // The bar separates the fields in the settings text, so a term must not contain one. It is
    // left out before the length counts: "ab " and 60 of the 70 letters make the 63 characters.
    TypeIntoEditor(list, QStringLiteral("a|b ") + QString(70, u'x'));   // "|" refused, cut at 63
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("ab ") + QString(60, u'x'));

    // The new name takes the lowest free number above the count.
    list->item(0)->setText(QStringLiteral("Hit 3"));
    // The list has two entries, so the search for a name starts at 3. "Hit 3" is taken by the
    // renamed first entry, which leaves "Hit 4".
    QTest::mouseClick(add, Qt::LeftButton);
    // Escape closes the editor only; the entry stays under its suggested name.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Hit 4"));

    // Two terms and more: any/all; the distance only with "all" and on.
    auto* all = Find<QRadioButton>(dialog.get(), AllTerms);
    auto* within = Find<QCheckBox>(dialog.get(), WithinDistance);
    auto* distance = Find<QSpinBox>(dialog.get(), Distance);
    EXPECT_TRUE(all->isEnabled());
    EXPECT_FALSE(within->isEnabled());
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_TRUE(within->isEnabled());
    EXPECT_FALSE(distance->isEnabled());
    QTest::mouseClick(within, Qt::LeftButton);
    EXPECT_TRUE(distance->isEnabled());
    // The distance depends on both choices: going back to "any" disables the box and the number,
    // although the box had been switched on.
    QTest::mouseClick(Find<QRadioButton>(dialog.get(), AnyTerm), Qt::LeftButton);
    EXPECT_FALSE(within->isEnabled());
    EXPECT_FALSE(distance->isEnabled());

    // The Delete key removes every selected term.
    list->setFocus();
    // The entry added last may still be selected. Clearing first makes sure that exactly the first
    // and third are deleted.
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 1);
    // One term is left, so the choice between any and all is disabled again.
    EXPECT_FALSE(all->isEnabled());
}

TEST_F(SearchDialogs, MemosSwitchOffTheDocumentRestrictions)
{
    CSearchOptions last;
    last.terms = {QStringLiteral("work"), QStringLiteral("home")};
    // The dialog reads this file when it opens. The terms are needed because the button for memos
    // is disabled in a dialog without any.
    ASSERT_TRUE(WriteSearchFile(LastSearchFilePath(false), last));
    auto dialog = Show<CSearchDlg>();
    auto* activated = Find<QCheckBox>(dialog.get(), OnlyActivated);
    auto* retrieved = Find<QCheckBox>(dialog.get(), OnlyRetrieved);
    EXPECT_TRUE(activated->isEnabled());
    EXPECT_FALSE(retrieved->isEnabled());
    QTest::mouseClick(activated, Qt::LeftButton);
    // The second restriction is available only while the first is switched on.
    EXPECT_TRUE(retrieved->isEnabled());
    QTest::mouseClick(retrieved, Qt::LeftButton);
    EXPECT_TRUE(retrieved->isChecked());

    QTest::mouseClick(Find<QRadioButton>(dialog.get(), Memos), Qt::LeftButton);
    EXPECT_FALSE(activated->isEnabled());
    EXPECT_FALSE(retrieved->isEnabled());
    QTest::mouseClick(Find<QRadioButton>(dialog.get(), Documents), Qt::LeftButton);
    EXPECT_TRUE(activated->isEnabled());
    // Both are enabled again because choosing memos disabled the first restriction without
    // clearing it.
    EXPECT_TRUE(retrieved->isEnabled());
    // Switching the first restriction clears the second.
    QTest::mouseClick(activated, Qt::LeftButton);
    EXPECT_FALSE(retrieved->isChecked());
    EXPECT_FALSE(retrieved->isEnabled());

    auto ext = Show<CSearchExtDlg>();
    auto* extActivated = Find<QCheckBox>(ext.get(), OnlyActivated);
    QTest::mouseClick(Find<QRadioButton>(ext.get(), Memos), Qt::LeftButton);
    EXPECT_FALSE(extActivated->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(ext.get(), OnlyRetrieved)->isEnabled());
}

TEST_F(SearchDialogs, CancelStillKeepsTheSettingsForTheNextOpening)
{
    {
        auto dialog = Show<CSearchDlg>();
        QTest::mouseClick(Find<QPushButton>(dialog.get(), Add), Qt::LeftButton);
        TypeIntoEditor(dialog->TermList(), QStringLiteral("home"));
        QTest::mouseClick(Find<QCheckBox>(dialog.get(), MatchCase), Qt::LeftButton);
        // A position is set on purpose, so the next opening can prove that it was restored.
        dialog->move(40, 30);
        QTest::mouseClick(Find<QPushButton>(dialog.get(), Cancel), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    CSearchOptions kept;
    // The file is written although the dialog was rejected; Cancel affects the result, not the
    // memory of the settings.
    ASSERT_TRUE(ReadSearchFile(LastSearchFilePath(false), kept));
    EXPECT_EQ(kept.terms, QStringList{"home"});
    EXPECT_TRUE(kept.matchCase);
    const QString placement = PrivateProfile(g_program.ProfilePath).GetString(QStringLiteral("LookFor"),
                                                                              QStringLiteral("WindowPos"));
    // The window placement is stored as ten numbers separated by commas, and the next test shows
    // that a shorter record is ignored.
    EXPECT_EQ(placement.split(u',').size(), 10);

    auto dialog = Show<CSearchDlg>();
    EXPECT_EQ(Items(dialog->TermList()), QStringList{"home"});
    EXPECT_TRUE(Find<QCheckBox>(dialog.get(), MatchCase)->isChecked());
    EXPECT_EQ(dialog->pos(), QPoint(40, 30));
    // The extended dialog keeps its own file.
    EXPECT_FALSE(QFile::exists(LastSearchFilePath(true)));
}

TEST_F(SearchDialogs, APlacementOfFewerThanTenNumbersIsNotApplied)
{
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("SearchExt"), QStringLiteral("WindowPos"), QStringLiteral("0,1,0,0,0,0,30,40,500"));
    auto dialog = Show<CSearchExtDlg>();
    // The stored text has nine numbers, one too few, so the 30 and 40 in it must not become the
    // position.
    EXPECT_NE(dialog->pos(), QPoint(30, 40));
}

TEST_F(SearchDialogs, SaveAndLoadThroughTheButtons)
{
    CSearchOptions stored;
    stored.terms = {QStringLiteral("alpha")};
    stored.operators = QByteArray(1, 2);   // kept through a save of the search dialog
    ASSERT_TRUE(WriteSearchFile(LastSearchFilePath(false), stored));
    auto dialog = Show<CSearchDlg>();
    const QString saved = dir.file(QStringLiteral("mine.sea"));
    // The answer to the file prompt has to be ready before the click, because the prompt is
    // answered while the click is being handled.
    messages.files = {{saved}};
    QTest::mouseClick(Find<QPushButton>(dialog.get(), Save), Qt::LeftButton);
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_EQ(messages.prompts[0].kind, FilePromptKind::SaveFile);
    EXPECT_EQ(messages.prompts[0].filter, QStringLiteral("Search settings (*.sea)"));
    CSearchOptions read;
    ASSERT_TRUE(ReadSearchFile(saved, read));
    // Comparing the whole text also covers the operator, for which the term list of this dialog
    // has no entry.
    EXPECT_EQ(read.Format(), stored.Format());

    // A file that cannot be read is reported and leaves the dialog as it was.
    const QString broken = dir.file(QStringLiteral("folder.sea"));
    // A directory with the name of a settings file exists but cannot be read as a file, which
    // makes loading fail.
    ASSERT_TRUE(QDir().mkpath(broken));
    messages.files = {{broken}};
    QTest::mouseClick(Find<QPushButton>(dialog.get(), Load), Qt::LeftButton);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(broken));
    EXPECT_EQ(Items(dialog->TermList()), QStringList{"alpha"});

    const QString other = dir.file(QStringLiteral("other.sea"));
    // The file has no byte-order mark, so loading through the dialog covers the 8-bit form too.
    // Its first number, 1, selects the memos.
    ASSERT_TRUE(testutil::WriteFile(other, "1|0|0|1|0|0|0|0|0|x|y||"));
    messages.files = {{other}};
    QTest::mouseClick(Find<QPushButton>(dialog.get(), Load), Qt::LeftButton);
    EXPECT_EQ(Items(dialog->TermList()), (QStringList{"x", "y"}));
    EXPECT_TRUE(Find<QRadioButton>(dialog.get(), Memos)->isChecked());
    // The default folder follows the file.
    EXPECT_EQ(messages.prompts.last().path, dir.path() + QLatin1Char('/'));
    QTest::mouseClick(Find<QPushButton>(dialog.get(), Ok), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The folder of the last file is also kept in the profile, with the slash at its end.
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetString(QStringLiteral("LookFor"), QStringLiteral("DefaultPath")),
              dir.path() + QLatin1Char('/'));
    EXPECT_EQ(dialog->Options().terms, (QStringList{"x", "y"}));
}

TEST_F(SearchDialogs, EnterMovesOnUntilOkOrCancel)
{
    CSearchOptions last;
    // With a term present OK is enabled, which the second half of the test needs.
    last.terms = {QStringLiteral("work")};
    ASSERT_TRUE(WriteSearchFile(LastSearchFilePath(false), last));
    auto dialog = Show<CSearchDlg>();
    auto* whole = Find<QCheckBox>(dialog.get(), WholeWords);
    whole->setFocus();
    QTest::keyClick(whole, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // Enter on a check box moves the focus on and does not press OK, as a default button would
    // make it do.
    EXPECT_NE(dialog->focusWidget(), whole);
    auto* ok = Find<QPushButton>(dialog.get(), Ok);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SearchDialogs, ExtendedTermsUpToTheFirstEmptyBoxWithTheirOperators)
{
    CSearchOptions last;
    last.terms = {QStringLiteral("work"), QStringLiteral("home")};
    // The byte 2 selects "and not" in the first operator list. The byte 7 has no entry, so the
    // second list falls back to its first one.
    last.operators = QByteArray("\x02\x07", 2);   // an unknown operator shows as 0
    last.withinDistance = false;
    ASSERT_TRUE(WriteSearchFile(LastSearchFilePath(true), last));
    auto dialog = Show<CSearchExtDlg>();
    EXPECT_EQ(dialog->TermBox(0)->text(), QStringLiteral("work"));
    EXPECT_EQ(dialog->OperatorList(0)->currentText(), QStringLiteral("and not"));
    EXPECT_EQ(dialog->OperatorList(1)->currentIndex(), 0);
    auto* distance = Find<QSpinBox>(dialog.get(), Distance);
    EXPECT_FALSE(distance->isEnabled());
    EXPECT_TRUE(testutil::MatchesReferenceImage(dialog.get(), QStringLiteral(KORVAN_TEST_DATA_DIR)
                                                                  + QStringLiteral("/screenshots/search_extended.png")));

    QTest::mouseClick(Find<QCheckBox>(dialog.get(), ExtendedWithinDistance), Qt::LeftButton);
    EXPECT_TRUE(distance->isEnabled());
    // The value is moved away from 1 first, so that the 1 found below can only come from the
    // correction of the typed 0.
    distance->setValue(5);
    distance->setFocus();
    distance->selectAll();
    QTest::keyClicks(distance, QStringLiteral("0"));
    // Moving the focus to a term box ends the input in the number field, and this is when 0 is
    // raised to the minimum of 1.
    dialog->TermBox(2)->setFocus();
    EXPECT_EQ(distance->value(), 1);

    // The typed text is stored as "ab": the bar is dropped and the spaces around it are trimmed.
    QTest::keyClicks(dialog->TermBox(2), QStringLiteral(" a|b "));
    // The box before this one is empty, so this term lies behind a gap and must not appear in the
    // result.
    dialog->TermBox(4)->setText(QStringLiteral("after a gap"));
    dialog->OperatorList(1)->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(dialog.get(), Ok), Qt::LeftButton);
    EXPECT_EQ(dialog->Options().terms, (QStringList{"work", "home", "ab"}));
    // Every operator list is written, also those behind the last term, which gives six bytes. The
    // length is needed because the literal contains zeros.
    EXPECT_EQ(dialog->Options().operators, QByteArray("\x02\x01\x00\x00\x00\x00", 6));
    EXPECT_TRUE(dialog->Options().withinDistance);

    // Without a first term there is nothing to search.
    auto empty = Show<CSearchExtDlg>();
    // The new dialog opens with the terms just accepted. Clearing the first box is enough to
    // disable OK, although "home" still stands in the second.
    empty->TermBox(0)->clear();
    EXPECT_FALSE(Find<QPushButton>(empty.get(), Ok)->isEnabled());
}

TEST_F(SearchDialogs, SearchDialogLooksAsBefore)
{
    // The settings are chosen so that every dependent control is active: two terms allow "all",
    // "all" allows the distance box, and that enables the number.
    CSearchOptions last;
    last.terms = {QStringLiteral("work"), QStringLiteral("home")};
    last.allTerms = true;
    last.withinDistance = true;
    last.distance = 3;
    last.onlyActivated = true;
    ASSERT_TRUE(WriteSearchFile(LastSearchFilePath(false), last));
    auto dialog = Show<CSearchDlg>();
    // The picture is compared at a fixed size, and the pending layout events must run before it is
    // taken.
    dialog->resize(360, 440);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(dialog.get(), QStringLiteral(KORVAN_TEST_DATA_DIR)
                                                                  + QStringLiteral("/screenshots/search_dialog.png")));
}

}  // namespace
