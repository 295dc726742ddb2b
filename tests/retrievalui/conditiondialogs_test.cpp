// The condition dialog, the tick list of variables and the inter-coder
// options, driven by clicks and keys over a small project whose documents
// have the variables Age (integer), Sex (text) and Income (real).

#include "common/cuttexts.h"
#include "common/eventwait.h"
#include "common/documentowner.h"
#include "common/variables.h"
#include "common/screenshots.h"
#include "document/docfixture.h"
#include "foundation/programpaths.h"
#include "panes/objcombobox.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/conditionrows.h"
#include "retrieval/intercoderoptdlg.h"
#include "retrieval/logicalactivationdlg.h"
#include "store/oledate.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/dlgbase.h"
#include "ui/typologytabledlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// qobject_cast gives null for a control of another class as well as for none, so a test that uses
// the result straight away depends on both the id and the class being right.
template <typename Widget>
Widget* Control(QWidget* dialog, int id)
{
    return qobject_cast<Widget*>(FindControl(dialog, id));
}

// The texts come in row order from the top, so comparing them with a list checks the order of the
// rows as well as their wording.
QStringList ListTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// ASSERT_TRUE leaves just this function: when the button is not found, the failure is recorded
// with its id and the calling test goes on.
void Click(QWidget* dialog, int id)
{
    auto* button = Control<QAbstractButton>(dialog, id);
    ASSERT_TRUE(button) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Gives each test a new project with the documents Anna, Ben and Cleo and a profile path in the
// fixture's folder. Rows written with WriteData before a dialog opens are the rows it loads, and
// ReadData shows what it stored on closing. Income has no value in the three documents.
class ConditionDialogs : public doctest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // WriteData and ReadData take the path from here, and the dialog has to find the same
        // file, so it is set before a test can write rows or open a dialog.
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        NewProject();
        age = Field(QStringLiteral("Age"), FieldType::Integer);
        sex = Field(QStringLiteral("Sex"), FieldType::ShortText);
        income = Field(QStringLiteral("Income"), FieldType::Real);
        const qint32 group = AddGroup(QStringLiteral("Interviews"));
        const struct {
            const char* name;
            const char* age;
            const char* sex;
        } values[] = {{"Anna", "30", "f"}, {"Ben", "50", "m"}, {"Cleo", "70", "f"}};
        for (const auto& v : values) {
            const qint32 document = AddDocument(group, QString::fromUtf8(v.name));
            documents.append(document);
            RowBuffer row;
            // A failed ASSERT ends SetUp, and GoogleTest then skips the test body, so no test runs
            // over documents that are half filled.
            ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
            ASSERT_TRUE(row.SetFieldText(age, QString::fromUtf8(v.age)));
            ASSERT_TRUE(row.SetFieldText(sex, QString::fromUtf8(v.sex)));
        }
    }
    void TearDown() override
    {
        // The program settings are global and outlive the fixture. Without the reset a later test
        // in the same process would start with this test's profile path.
        g_program = {};
        DocTest::TearDown();
    }

    // The check is an EXPECT because GoogleTest's ASSERT macros can't be used in a function that
    // returns a value. After a failure the test goes on with the id 0.
    qint32 Field(const QString& name, qint32 type)
    {
        const qint32 id = testutil::AddVariable(db(), ObjectKind::Documents, name, type);
        EXPECT_NE(id, 0);
        return id;
    }

    /// A condition dialog of the mode over the three variables, shown.
    std::unique_ptr<CLogicalActivationDlg> OpenDialog(qint32 mode)
    {
        // The ids are deliberately not in name order here: the tick list later shows Age, Income,
        // Sex, so its order can't come from this list.
        auto dialog = std::make_unique<CLogicalActivationDlg>(nullptr, &requests, QList<qint32>{income, sex, age},
                                                              QList<QPixmap>{});
        // The mode has to be in place before show(), because the tests read the title, the link
        // buttons and the loaded rows as soon as the window is up.
        dialog->m_mode = mode;
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), testutil::kEventWaitMs));
        return dialog;
    }

    // Stores rows as records of id, name, link, operator and value, parted by "|" and each ended
    // by "~". Link 0 is .OR. and 1 is .AND.; operator 0 is =, 1 is <>, 2 is < and 3 is >. So
    // "Income|1|2|1000" after its id shows as ".AND. [Income] < 1000". It must run before the
    // dialog opens.
    void WriteData(const QString& section, const QString& data)
    {
        PrivateProfile(g_program.ProfilePath).WriteString(section, QStringLiteral("Data"), data);
    }
    QString ReadData(const QString& section) const
    {
        return PrivateProfile(g_program.ProfilePath).GetString(section, QStringLiteral("Data"));
    }

    // Refers to the base class's doc, which is built before this member and destroyed after it.
    testutil::DocumentOwner requests{doc};
    qint32 age = 0;
    qint32 sex = 0;
    qint32 income = 0;
    // In the order of the values table, so 0 is Anna, 1 is Ben and 2 is Cleo.
    QList<qint32> documents;
};

// Five records go in and three rows come out. Age is found by its name although its id is given as
// 5, Gone is dropped because no variable has that name, and the last record is dropped because it
// stops after the link.
TEST_F(ConditionDialogs, StoredRowsLoadByNameAndTheFirstRowShowsNoLink)
{
    // Age was stored under an id that is no longer its own; Gone is no
    // variable any more; the last record is broken.
    WriteData(QStringLiteral("dlgLogActivation"),
              QStringLiteral("5|Age|1|3|30~%1|Sex|0|0|f~%2|Income|1|2|1000~9|Gone|0|0|x~%1|Sex|0~")
                  .arg(sex)
                  .arg(income));
    auto dialog = OpenDialog(0);
    auto* list = Control<QListWidget>(dialog.get(), 1032);
    ASSERT_TRUE(list);
    EXPECT_EQ(ListTexts(list), (QStringList{QStringLiteral("[Age] > 30"), QStringLiteral(".OR. [Sex] = f"),
                                            QStringLiteral(".AND. [Income] < 1000")}));
    ASSERT_EQ(dialog->Rows().size(), 3);
    EXPECT_EQ(dialog->Rows().at(0).fieldId, age);
    EXPECT_EQ(dialog->Rows().at(0).link, 1);  // kept, though not shown
    EXPECT_TRUE(Control<QRadioButton>(dialog.get(), 1089)->isVisible());
    EXPECT_TRUE(Control<QCheckBox>(dialog.get(), 1260)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(dialog.get(), 1260)->isChecked());
    // The link buttons and the value box follow the current row, so a row after the first is
    // selected before they are checked. The documents hold f, m and f, which leaves two values to
    // offer.
    list->setCurrentRow(1);
    EXPECT_TRUE(Control<QRadioButton>(dialog.get(), 1089)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(dialog.get(), 1019)->count(), 2);  // the distinct values f and m
    EXPECT_TRUE(testutil::MatchesReferenceImage(dialog.get(), QStringLiteral(KORVAN_TEST_DATA_DIR)
                                                                  + QStringLiteral("/screenshots/condition_dialog.png")));

    // The Delete key on the first row: the next one leads, without its link.
    list->setCurrentRow(0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(ListTexts(list), (QStringList{QStringLiteral("[Sex] = f"), QStringLiteral(".AND. [Income] < 1000")}));
    EXPECT_FALSE(Control<QRadioButton>(dialog.get(), 1089)->isEnabled());

    // Cancel keeps the rows in the profile too.
    Click(dialog.get(), 2);
    // What is stored is the rows as they stand, not the text that was loaded: the deleted Age row
    // is gone, and so are the two records that loading dropped.
    EXPECT_EQ(ReadData(QStringLiteral("dlgLogActivation")),
              QStringLiteral("%1|Sex|0|0|f~%2|Income|1|2|1000~").arg(sex).arg(income));
}

// Edits both rows through the value box, the operator buttons and the link buttons, and then
// checks that OK stores the result. Age starts with an empty value and Sex with "f".
TEST_F(ConditionDialogs, TheControlsEditTheSelectedRow)
{
    WriteData(QStringLiteral("dlgLogActivation"), QStringLiteral("%1|Age|0|0|~%2|Sex|0|0|f~").arg(age).arg(sex));
    auto dialog = OpenDialog(0);
    auto* list = Control<QListWidget>(dialog.get(), 1032);
    list->setCurrentRow(0);
    auto* value = Control<QComboBox>(dialog.get(), 1019);
    value->lineEdit()->clear();
    QTest::keyClicks(value->lineEdit(), QStringLiteral("4~2x"));
    // "~" is refused where typed; the integer keeps its number.
    EXPECT_EQ(value->currentText(), QStringLiteral("42x"));
    // The box and the row differ on purpose: the box still shows "42x" while the row has already
    // taken the number 42. A "~" in a value would end its record too early in the stored text.
    EXPECT_EQ(dialog->Rows().at(0).value, QStringLiteral("42"));
    // Button 1096 sets the operator >, which is stored as 3.
    Click(dialog.get(), 1096);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("[Age] > 42"));

    list->setCurrentRow(1);
    // Button 1090 turns the link from .OR. to .AND., and 1094 sets the operator <>. Both act on
    // the current row, so the Sex row has to be selected first.
    Click(dialog.get(), 1090);
    Click(dialog.get(), 1094);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral(".AND. [Sex] <> f"));
    // Picking a value from the box takes it once the choice has settled.
    value->setCurrentIndex(value->findText(QStringLiteral("m")));
    // QComboBox emits activated when the user picks an entry, not when setCurrentIndex is called,
    // so the test emits it itself.
    emit value->activated(value->currentIndex());
    // The picked value reaches the row through an event posted to the dialog. It is delivered
    // here, as no event loop runs between the pick and the check.
    QCoreApplication::sendPostedEvents(dialog.get());
    EXPECT_EQ(list->item(1)->text(), QStringLiteral(".AND. [Sex] <> m"));

    Click(dialog.get(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ReadData(QStringLiteral("dlgLogActivation")),
              QStringLiteral("%1|Age|0|3|42~%2|Sex|1|1|m~").arg(age).arg(sex));
}

// A date variable takes a date or nothing: a text that is no date, typed or
// stored by an older file, is refused at OK and at Save with the forms a
// date is read in, and stays as it was typed.
TEST_F(ConditionDialogs, ADateConditionRefusesATextThatIsNoDate)
{
    // Born exists in this test alone, and OpenDialog offers a fixed set of variables, so the
    // dialog is built by hand below.
    const qint32 born = Field(QStringLiteral("Born"), FieldType::DateTime);
    WriteData(QStringLiteral("dlgLogActivation"),
              QStringLiteral("%1|Born|0|1|someday~%2|Born|0|0|~").arg(born).arg(born));
    CLogicalActivationDlg dialog(nullptr, &requests, {born, age}, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    auto* list = Control<QListWidget>(&dialog, 1032);
    auto* value = Control<QComboBox>(&dialog, 1019);
    // The stored text is shown as it is, never read as an empty one.
    EXPECT_EQ(ListTexts(list), (QStringList{QStringLiteral("[Born] <> someday"), QStringLiteral(".OR. [Born] = ")}));

    // Taken from the function that lists the forms, so the check of the message keeps up when a
    // form is added.
    const QStringList forms = ReadableDateForms();
    // Clicks OK or Save and expects a refusal: the dialog stays open and one message names the
    // typed text and each date form. The offending row must be row 1. Callers select row 0 first,
    // so finding row 1 current shows that the refusal moved the selection there.
    const auto expectRefused = [&](int button, const QString& typed) {
        // Older messages are dropped so that the count of one belongs to this click.
        messages.texts.clear();
        Click(&dialog, button);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts.first().contains(typed)) << messages.texts.first().toStdString();
        for (const QString& form : forms)
            EXPECT_TRUE(messages.texts.first().contains(form)) << form.toStdString();
        // The row with the text is selected and its text is in the box.
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(value->currentText(), typed);
        EXPECT_EQ(dialog.Rows().at(1).value, typed);
    };

    // The empty row stands for the documents without a date; the first one
    // is mended, then the second gets a text that is no date.
    list->setCurrentRow(0);
    value->lineEdit()->clear();
    QTest::keyClicks(value->lineEdit(), QStringLiteral("2010-03-05"));
    list->setCurrentRow(1);
    // The box needs no clearing first, because it follows the selection and the second row's value
    // is still empty.
    QTest::keyClicks(value->lineEdit(), QStringLiteral("next week"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral(".OR. [Born] = next week"));
    list->setCurrentRow(0);
    expectRefused(1, QStringLiteral("next week"));
    const QString path = dir.file(QStringLiteral("dates.loa"));
    // A file name is ready for Save, so the missing file checked below is due to the refusal and
    // not to a cancelled choice.
    messages.files = {{path}};
    list->setCurrentRow(0);
    expectRefused(4, QStringLiteral("next week"));
    EXPECT_FALSE(QFile::exists(path));

    // The refusal left the second row selected with its text in the box, so clearing the box
    // empties that row. An empty value is accepted, and OK goes through.
    value->lineEdit()->clear();
    Click(&dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.Rows().size(), 2);
    EXPECT_EQ(dialog.Rows().at(0).value, conditions::NormaliseValue(FieldType::DateTime, QStringLiteral("2010-03-05")));
    // Guards the comparison above, which would also hold if the date were not understood and both
    // sides came out empty.
    EXPECT_FALSE(dialog.Rows().at(0).value.isEmpty());
    EXPECT_EQ(dialog.Rows().at(1).value, QString());
}

// Adds rows through the modal tick list, first one per value and then one without a value, and
// removes them again. OK and Save are disabled while there are no rows.
TEST_F(ConditionDialogs, AddingThroughTheTickListWithAndWithoutValues)
{
    auto dialog = OpenDialog(0);
    auto* list = Control<QListWidget>(dialog.get(), 1032);
    EXPECT_FALSE(Control<QPushButton>(dialog.get(), 1)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog.get(), 4)->isEnabled());
    // Tick Sex (the offered variables are in name order: Age, Income, Sex),
    // with one row per value.
    const auto choose = [](bool perValue) {
        // The tick list is modal, so the click that opens it doesn't return until it is closed.
        // The timer is therefore set before the click and fires inside the tick list's own event
        // loop, where it ticks, checks and presses OK.
        QTimer::singleShot(0, [perValue] {
            auto* choice = qobject_cast<CTypologyTableDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(choice);
            auto* rows = Control<QListWidget>(choice, 1032);
            ASSERT_EQ(ListTexts(rows), (QStringList{QStringLiteral("Age"), QStringLiteral("Income"), QStringLiteral("Sex")}));
            rows->item(2)->setCheckState(Qt::Checked);
            auto* option = Control<QCheckBox>(choice, 1170);
            EXPECT_TRUE(option->isVisible());
            option->setChecked(perValue);
            Click(choice, 1);
        });
    };
    // Three documents hold f, m and f, so ticking Sex with one row per value adds two rows, not
    // three.
    choose(true);
    Click(dialog.get(), 1093);
    EXPECT_EQ(ListTexts(list), (QStringList{QStringLiteral("[Sex] = f"), QStringLiteral(".OR. [Sex] = m")}));
    // Without the option the variable adds one row with an empty value. It goes below the rows
    // already there and becomes the current row, ready to be filled in.
    choose(false);
    Click(dialog.get(), 1093);
    EXPECT_EQ(ListTexts(list).last(), QStringLiteral(".OR. [Sex] = "));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(Control<QPushButton>(dialog.get(), 1)->isEnabled());

    // Delete all asks first; No keeps the rows.
    messages.AddAnswers({MessageAnswer::No, MessageAnswer::Yes});
    Click(dialog.get(), 1097);
    EXPECT_EQ(list->count(), 3);
    Click(dialog.get(), 1097);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(Control<QPushButton>(dialog.get(), 1)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog.get(), 558)->isEnabled());
}

// A value of a longer text variable becomes a row's value cut to the 63
// units a condition holds, on a whole character; a shorter one stays whole.
TEST_F(ConditionDialogs, ValuesLongerThanAConditionHoldsAreCutOnAWholeCharacter)
{
    const qint32 note = Field(QStringLiteral("Note"), FieldType::Text);
    const QList<testutil::CutCase> cases = testutil::CutCases(conditions::kFieldUnits);
    // Each case needs a document of its own to hold its text, and the fixture makes three.
    ASSERT_LE(cases.size(), documents.size());
    QStringList kept;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, documents[i], row, false));
        ASSERT_TRUE(row.SetFieldText(note, cases[i].text));
        kept.append(cases[i].kept);
    }
    // Note is the one variable offered, so it is item 0 of the tick list.
    CLogicalActivationDlg dialog(nullptr, &requests, QList<qint32>{note}, QList<QPixmap>{});
    dialog.m_mode = 0;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    QTimer::singleShot(0, [] {
        auto* choice = qobject_cast<CTypologyTableDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(choice);
        Control<QListWidget>(choice, 1032)->item(0)->setCheckState(Qt::Checked);
        Control<QCheckBox>(choice, 1170)->setChecked(true);
        Click(choice, 1);
    });
    Click(&dialog, 1093);
    QStringList values;
    for (const ActivationCondition& row : dialog.Rows())
        values.append(row.value);
    // Both lists are sorted because the order in which the values become rows is not what is
    // tested here.
    values.sort();
    kept.sort();
    EXPECT_EQ(values, kept);
}

// Both records are stored with link 1, which mode 0 would show as ".AND. [Sex] = f" on the second
// row. The analysis modes must list the same row without the link and hide both link buttons.
TEST_F(ConditionDialogs, AnalysisModesShowNoLinks)
{
    const struct {
        qint32 mode;
        const char* section;
        const char* title;
    } cases[] = {{1, "dlgCrossTabsCond", "Crosstab conditions"},
                 {2, "dlgCrossTabsCond", "Quote matrix"},
                 {3, "dlgTypologyTabCond", "Typology table conditions"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Written anew in each round, because modes 1 and 2 share a section and a closing dialog
        // stores its own rows there.
        WriteData(QString::fromLatin1(c.section), QStringLiteral("%1|Age|1|3|30~%2|Sex|1|0|f~").arg(age).arg(sex));
        auto dialog = OpenDialog(c.mode);
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.title));
        EXPECT_FALSE(Control<QRadioButton>(dialog.get(), 1089)->isVisible());
        EXPECT_FALSE(Control<QRadioButton>(dialog.get(), 1090)->isVisible());
        EXPECT_EQ(ListTexts(Control<QListWidget>(dialog.get(), 1032)),
                  (QStringList{QStringLiteral("[Age] > 30"), QStringLiteral("[Sex] = f")}));
        dialog->close();
    }
}

// Saves one row, refuses a broken file, and then loads the saved file over the row that is still
// there.
TEST_F(ConditionDialogs, RowsGoToAFileAndComeBack)
{
    WriteData(QStringLiteral("dlgLogActivation"), QStringLiteral("%1|Age|1|3|30~").arg(age));
    auto dialog = OpenDialog(0);
    const QString path = dir.file(QStringLiteral("set.loa"));
    messages.files = {{path}};
    Click(dialog.get(), 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the same record text as the profile, in the file's encoding, and the first
    // row's link is kept although the list doesn't show it.
    EXPECT_EQ(file.readAll(), conditions::EncodeFileText(QStringLiteral("%1|Age|1|3|30~").arg(age)));
    file.close();

    // A file that is not one is refused and the rows stay.
    const QString bad = dir.file(QStringLiteral("bad.loa"));
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write("odd");
    badFile.close();
    messages.files = {{bad}};
    Click(dialog.get(), 3);
    EXPECT_EQ(dialog->Rows().size(), 1);
    EXPECT_FALSE(messages.texts.isEmpty());

    // No keeps the row, so the load that follows meets a row already in place. The one row found
    // afterwards shows that loading replaces the rows and doesn't add to them.
    messages.AddAnswers({MessageAnswer::No});
    Click(dialog.get(), 1097);
    EXPECT_EQ(dialog->Rows().size(), 1);
    messages.files = {{path}};
    Click(dialog.get(), 3);
    ASSERT_EQ(dialog->Rows().size(), 1);
    EXPECT_EQ(dialog->Rows().at(0).fieldId, age);
    EXPECT_EQ(dialog->DefaultFolder(), dir.path());
}

TEST_F(ConditionDialogs, TickListButtonsAndCancel)
{
    CTypologyTableDlg dialog(nullptr, true, false, true);
    dialog.m_showMarkedButton = true;
    // The four rows cover each pairing of marked and ticked, so a button that mixed up the two
    // flags would be noticed. The long text tests how the list draws a name that doesn't fit.
    const struct {
        bool marked;
        bool ticked;
        const char* text;
    } rows[] = {{true, false, "Age"}, {false, true, "Sex: f"}, {false, false, "Sex: m"},
                {true, true, "A variable with a name far too long to be shown whole in the list"}};
    for (const auto& r : rows) {
        typology::TickRow row;
        row.marked = r.marked;
        row.ticked = r.ticked;
        row.text = QString::fromUtf8(r.text);
        dialog.m_rows.append(row);
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Typology table"));
    EXPECT_TRUE(Control<QCheckBox>(&dialog, 1170)->isVisible());
    EXPECT_TRUE(testutil::MatchesReferenceImage(&dialog, QStringLiteral(KORVAN_TEST_DATA_DIR)
                                                              + QStringLiteral("/screenshots/typology_ticklist.png")));
    // Button 5 ticks the marked rows and unticks the others, which turns the ticks from 0,1,0,1
    // into 1,0,0,1. Cancel must leave m_rows at 0,1,0,1, so the ticks in the list may not be
    // written there before OK.
    Click(&dialog, 5);
    Click(&dialog, 2);
    // Cancel: the rows as the caller set them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.m_rows.at(i).ticked, rows[i].ticked) << i;

    // The same dialog is shown again and the same button pressed, but OK now takes the ticks over,
    // so each row's tick equals its mark.
    dialog.show();
    Click(&dialog, 5);
    Click(&dialog, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.m_rows.at(i).ticked, rows[i].marked) << i;
    EXPECT_FALSE(dialog.m_extraOption);

    // Without its flags the option box is hidden and OK returns it off.
    CTypologyTableDlg columns(nullptr, false, false, false);
    columns.show();
    EXPECT_FALSE(Control<QCheckBox>(&columns, 1170)->isVisible());
    EXPECT_FALSE(Control<QPushButton>(&columns, 9)->isVisible());
    EXPECT_FALSE(Control<QPushButton>(&columns, 5)->isVisible());
    Click(&columns, 1);
    EXPECT_FALSE(columns.m_extraOption);
    EXPECT_EQ(Control<QListWidget>(&columns, 1032)->count(), 0);
}

TEST_F(ConditionDialogs, InterCoderPercentageIsCheckedAtOk)
{
    CInterCoderOptDlg dialog;
    // The ids and names are parallel lists: a name chosen at index 0 gives back the id at index 0.
    dialog.m_documentIds = documents;
    dialog.m_documentNames = {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")};
    // Only the second document is preset. The first box then shows the first name, Anna.
    dialog.m_secondDocument = documents.at(2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    auto* percent = Control<QSpinBox>(&dialog, 1091);
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(&dialog, 1103)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(&dialog, 1086)->isEnabled());
    EXPECT_EQ(Control<CObjComboBox>(&dialog, 1212)->currentText(), QStringLiteral("Anna"));
    EXPECT_EQ(Control<CObjComboBox>(&dialog, 1214)->currentText(), QStringLiteral("Cleo"));

    Click(&dialog, 1101);
    EXPECT_TRUE(percent->isEnabled());
    // Both values can be typed into the spin box and are refused when OK is pressed, with one
    // message each and the dialog still open.
    for (const char* typed : {"0", "101"}) {
        // The old number is selected so that the typed digits replace it and aren't added to it.
        percent->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(percent->findChild<QLineEdit*>(), QLatin1String(typed));
        messages.texts.clear();
        Click(&dialog, 1);
        EXPECT_TRUE(dialog.isVisible()) << typed;
        EXPECT_EQ(messages.texts.size(), 1) << typed;
    }
    percent->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(percent->findChild<QLineEdit*>(), QStringLiteral("75"));
    // Switching to the other kind disables the percentage but keeps its number, so 75 is still
    // there when 1101 is chosen again.
    Click(&dialog, 1100);
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_EQ(percent->value(), 75);
    Click(&dialog, 1101);
    // The same document twice is not refused here.
    Control<CObjComboBox>(&dialog, 1214)->setCurrentIndex(0);
    Click(&dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Choice 1101 comes back as kind 2.
    EXPECT_EQ(dialog.m_kind, 2);
    EXPECT_EQ(dialog.m_percent, 75);
    EXPECT_EQ(dialog.m_firstDocument, documents.at(0));
    EXPECT_EQ(dialog.m_secondDocument, documents.at(0));
    EXPECT_FALSE(dialog.m_onlyActivated);
}

}  // namespace
