// The dialog bases translate their texts from the language table, keep
// their placement in the profile, and CheckMessageDlg keeps its check box.

#include "common/screenshots.h"
#include "common/testutil.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "ui/checkmessagedlg.h"
#include "ui/dlgbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Shows dialogs whose texts carry @STR keys and reads back what the dialog code made of their
// texts, placement and check box. Translation happens on showing, so a test opens the language and
// sets the texts before it calls show(). The string store and the program paths are globals shared
// by the whole process; the fixture points the profile into a temporary directory and undoes both
// after each test. The two constants are the language numbers handed to the store.
constexpr int kGerman = 0;
constexpr int kEnglish = 1;

// The language table opened in one language for a test, closed after it;
// the profile is a file of the test's own.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole structure is copied before its profile path is changed, so that TearDown can
        // put everything back at once.
        m_savedProgram = g_program;
        g_program.ProfilePath = m_dir.file(QStringLiteral("KORVAN10.ini"));
    }
    void TearDown() override
    {
        // A table left open would leak into the next test; the one that checks untranslated keys
        // relies on starting with it closed.
        g_pStringStore->Close();
        g_program = m_savedProgram;
    }
    // Tests call this before showing a dialog. If the table cannot be opened, the store's own
    // error text goes into the failure message.
    void OpenLanguage(int language)
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), language)) << g_pStringStore->LastError().toStdString();
    }

    testutil::TempDir m_dir;

private:
    ProgramPaths m_savedProgram;
};

// ReadTexts and the expected tables fill this by position, so the order of the fields must not
// change alone.
struct DialogTexts {
    QString title, check, ok, cancel;
};

DialogTexts ReadTexts(const CheckMessageDlg& dialog)
{
    return {dialog.windowTitle(), ControlText(FindControl(&dialog, CheckMessageDlg::kCheckId)),
            ControlText(FindControl(&dialog, CheckMessageDlg::kOkId)),
            ControlText(FindControl(&dialog, CheckMessageDlg::kCancelId))};
}

// A dialog with one label per case, to see which keys the base replaces.
class KeyDialog : public CResizableDlgBase {
public:
    // The title is a key as well, which lets the tests follow the window title along with the
    // labels.
    KeyDialog() : CResizableDlgBase(1) { setWindowTitle(QStringLiteral("@STR102372|Note")); }
    // The label becomes a child of the dialog, which deletes it. It needs no layout, since only
    // its text is read.
    QLabel* Add(int id, const QString& text)
    {
        auto* label = new QLabel(text, this);
        SetControlId(label, id);
        return label;
    }
};

}  // namespace

TEST_F(DialogTest, CheckMessageTextsInEnglishAndGerman)
{
    const struct {
        int language;
        DialogTexts expected;
    } cases[] = {
        {kEnglish, {QStringLiteral("Note"), QStringLiteral("Backup"), QStringLiteral("OK"), QStringLiteral("Cancel")}},
        {kGerman, {QStringLiteral("Hinweis"), QStringLiteral("Sicherung"), QStringLiteral("OK"),
                   QStringLiteral("Abbrechen")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The second pass opens German while English is still open, so Open has to replace the
        // table in use.
        OpenLanguage(c.language);
        CheckMessageDlg dialog;
        // Set before show(), which is when the dialog puts it into its text control.
        dialog.m_strText = QStringLiteral("Seven days since the last backup.");
        dialog.show();
        const DialogTexts texts = ReadTexts(dialog);
        EXPECT_EQ(texts.title, c.expected.title);
        EXPECT_EQ(texts.check, c.expected.check);
        EXPECT_EQ(texts.ok, c.expected.ok);
        EXPECT_EQ(texts.cancel, c.expected.cancel);
        EXPECT_EQ(ControlText(FindControl(&dialog, CheckMessageDlg::kTextId)), dialog.m_strText);
        dialog.close();
    }
}

TEST_F(DialogTest, WhichTextsAreTranslated)
{
    OpenLanguage(kEnglish);
    // Ids up to 39999 are translated, while 40000 keeps its key. Leading spaces and small letters
    // in the key are accepted, but a number must follow @STR. The table's English text for 102371
    // is "Cancel", so the fallback "Abort" in its place would mean that the table was not asked.
    const struct {
        int id;
        QString text;
        QString expected;
    } cases[] = {
        {39999, QStringLiteral("@STR102371|Abort"), QStringLiteral("Cancel")},
        {40000, QStringLiteral("@STR102371|Abort"), QStringLiteral("@STR102371|Abort")},
        // A label a form layout made has no id and is a caption all the same.
        {0, QStringLiteral("@STR102371|Abort"), QStringLiteral("Cancel")},
        {10, QStringLiteral("   @str102371 | word "), QStringLiteral("Cancel")},
        {11, QStringLiteral("@STR|Word"), QStringLiteral("@STR|Word")},
        {12, QStringLiteral("@STRabc|Word"), QStringLiteral("@STRabc|Word")},
        {13, QStringLiteral("Plain text"), QStringLiteral("Plain text")},
        // An id the table does not hold shows the key's fallback, not nothing.
        {14, QStringLiteral("@STR9999991|Fallback word"), QStringLiteral("Fallback word")},
    };
    KeyDialog dialog;
    QList<QLabel*> labels;
    for (const auto& c : cases)
        labels.append(dialog.Add(c.id, c.text));
    // The labels must all exist by now, as showing the dialog is what translates them.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Note"));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(labels.at(i)->text(), cases[i].expected) << "case " << i;
}

TEST_F(DialogTest, TabColumnAndFormTitlesAreTranslatedButUntaggedEditsAreNot)
{
    OpenLanguage(kGerman);
    KeyDialog dialog;
    auto* form = new QFormLayout(&dialog);
    // Text in an edit may be the user's own, so it stays even when it looks like a key.
    auto* edit = new QLineEdit(QStringLiteral("@STR102371|typed by the user"));
    form->addRow(QStringLiteral("@STR102372|Note"), edit);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("@STR102370|OK"));
    tabs->addTab(new QWidget, QStringLiteral("Plain"));
    form->addRow(tabs);
    auto* tree = new QTreeWidget;
    // The second column has no text, which must pass through unchanged beside a translated one.
    tree->setHeaderLabels({QStringLiteral("@STR102371|Cancel"), QString()});
    form->addRow(tree);
    dialog.show();

    // The form layout made this label itself and gave it no control id, yet it is translated.
    EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(edit))->text(), QStringLiteral("Hinweis"));
    EXPECT_EQ(edit->text(), QStringLiteral("@STR102371|typed by the user"));
    // "OK" is both the fallback and the German text, so this check shows only that the key is
    // gone; the column title below proves the lookup, as its fallback is "Cancel".
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("OK"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Plain"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Abbrechen"));
    EXPECT_EQ(tree->headerItem()->text(1), QString());
}

TEST_F(DialogTest, TitleOverrideAndClosedTableKeepTexts)
{
    // With the table closed every key stays as built.
    KeyDialog untranslated;
    QLabel* label = untranslated.Add(5, QStringLiteral("@STR102371|Abort"));
    // Shown before any language is opened; here even the fallback after the bar is not used.
    untranslated.show();
    EXPECT_EQ(untranslated.windowTitle(), QStringLiteral("@STR102372|Note"));
    EXPECT_EQ(label->text(), QStringLiteral("@STR102371|Abort"));

    OpenLanguage(kGerman);
    KeyDialog titled;
    // A title set this way wins over the key given in the constructor, which would have become
    // "Hinweis".
    titled.m_strTitle = QStringLiteral("Optionen");
    titled.show();
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("Optionen"));
}

TEST_F(DialogTest, PopupMenusTranslateOnEveryShowing)
{
    OpenLanguage(kGerman);
    KeyDialog dialog;
    QMenu menu(&dialog);
    QAction* key = menu.addAction(QStringLiteral("@STR102371|Cancel"));
    QMenu* translatedSub = menu.addMenu(QStringLiteral("@STR102372|Note"));
    QAction* inTranslated = translatedSub->addAction(QStringLiteral("@STR102370|OK"));
    QMenu* plainSub = menu.addMenu(QStringLiteral("Plain"));
    QAction* inPlain = plainSub->addAction(QStringLiteral("@STR102371|Cancel"));
    // Registers the top menu alone; its sub-menus are reached from there, through the items whose
    // own text is a key.
    dialog.AddTranslatedMenu(&menu);
    dialog.show();

    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        // Changes nothing in the first pass. In the second it puts the key back in place of the
        // translation, so the text is right only if the menu is translated again.
        key->setText(QStringLiteral("@STR102371|Cancel"));
        // popup() returns at once, unlike exec(), so the texts can be read while the menu is open.
        menu.popup(dialog.geometry().center());
        EXPECT_EQ(key->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(translatedSub->title(), QStringLiteral("Hinweis"));
        EXPECT_EQ(inTranslated->text(), QStringLiteral("OK"));
        // The sub-menu of an item with plain text is not visited.
        EXPECT_EQ(plainSub->title(), QStringLiteral("Plain"));
        EXPECT_EQ(inPlain->text(), QStringLiteral("@STR102371|Cancel"));
        menu.close();
    }
}

TEST_F(DialogTest, CheckBoxStateIsKeptWhicheverButtonCloses)
{
    OpenLanguage(kEnglish);
    // The box starts ticked: the case that leaves it alone expects 1, and the others untick it and
    // expect 0 whichever way the dialog closes.
    const struct {
        const char* how;
        bool untick;
        int expectedResult;
        int expectedCheck;
    } cases[] = {
        {"cancel", true, QDialog::Rejected, 0},
        {"ok", true, QDialog::Accepted, 0},
        {"ok", false, QDialog::Accepted, 1},
        {"escape", true, QDialog::Rejected, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CheckMessageDlg dialog;
        dialog.m_strText = QStringLiteral("Back up now?");
        // exec() blocks until the dialog closes, so the clicks are queued beforehand and run
        // inside its event loop.
        QTimer::singleShot(0, &dialog, [&] {
            if (c.untick) {
                // On the box itself: the check box is wider than its text.
                QWidget* check = FindControl(&dialog, CheckMessageDlg::kCheckId);
                QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
            }
            const QString how = QString::fromLatin1(c.how);
            if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(FindControl(&dialog, how == QLatin1String("ok") ? CheckMessageDlg::kOkId
                                                                                  : CheckMessageDlg::kCancelId),
                                  Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), c.expectedResult);
        // Read after exec() has returned, as the member must hold the box's last state after a
        // rejection too.
        EXPECT_EQ(dialog.m_nCheck, c.expectedCheck);
    }
}

TEST_F(DialogTest, PlacementIsKeptPerDialogSection)
{
    OpenLanguage(kEnglish);
    const QString section = QStringLiteral("dlgNotice");
    {
        CheckMessageDlg dialog;
        dialog.m_strSection = section;
        dialog.show();
        // Moved after show(), since showing is what places the dialog and would override an
        // earlier position.
        dialog.setGeometry(60, 70, 420, 210);
        dialog.accept();
    }
    PrivateProfile profile(g_program.ProfilePath);
    // The stored form is left, top, width, height.
    EXPECT_EQ(profile.GetString(section, QStringLiteral("WindowPos")), QStringLiteral("60,70,420,210"));
    {
        CheckMessageDlg dialog;
        dialog.m_strSection = section;
        dialog.show();
        // The new dialog shares nothing with the first but the section name, so its geometry can
        // only come from the profile.
        EXPECT_EQ(dialog.geometry(), QRect(60, 70, 420, 210));
        dialog.reject();
    }

    // A placement off every screen, or one that does not read, is not used.
    for (const QString& stored : {QStringLiteral("9000,9000,420,210"), QStringLiteral("60,70"),
                                  QStringLiteral("a,b,c,d"), QStringLiteral("60,70,-5,210")}) {
        SCOPED_TRACE(stored.toStdString());
        // The four values are a place off the screen, too few numbers, letters, and a negative
        // width. In each case the dialog must still open where the user can see it.
        ASSERT_TRUE(profile.WriteString(section, QStringLiteral("WindowPos"), stored));
        CheckMessageDlg dialog;
        dialog.m_strSection = section;
        dialog.show();
        EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().intersects(dialog.geometry()));
        EXPECT_NE(dialog.geometry().topLeft(), QPoint(9000, 9000));
        dialog.close();
    }

    // A dialog without a section keeps nothing.
    CheckMessageDlg unsaved;
    unsaved.show();
    unsaved.accept();
    // The profile still holds the single entry of the named section, so accepting a dialog without
    // one has added no second.
    EXPECT_EQ(testutil::ReadFile(g_program.ProfilePath).count("WindowPos"), 1);
}

TEST_F(DialogTest, GermanCheckMessageLooksAsRecorded)
{
    OpenLanguage(kGerman);
    CheckMessageDlg dialog;
    dialog.m_strText = QStringLiteral("Seit der letzten Sicherung sind 14 Tage vergangen. Jetzt sichern?");
    dialog.show();
    // Resized after show(), so that a size chosen on showing cannot make the picture differ.
    dialog.resize(360, 150);
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(&dialog, testutil::DataPath(QStringLiteral("ui/checkmessagedlg_ger.png"))));
}
