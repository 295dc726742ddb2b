// The frame's condition commands: documents and codes activated by their
// variables from the Window menu and the trees' menus, and the inter-coder
// check from its options to the two result lists.

#include "framefixture.h"
#include "common/cuttexts.h"
#include "common/variables.h"
#include "store/storeids.h"

#include "app/chartcommands.h"
#include "app/conditioncommands.h"
#include "app/listwindows.h"
#include "panes/objectlistctrl.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/openmode.h"
#include "browser/textcoderwindow.h"
#include "panes/listids.h"
#include "panes/objcombobox.h"
#include "panes/objectlistwindow.h"
#include "platform/profile/privateprofile.h"
#include "retrieval/intercoderoptdlg.h"
#include "retrieval/logicalactivationdlg.h"
#include "store/rowbuffer.h"
#include "ui/dlgbase.h"
#include "visual/chartbrowserdlg.h"
#include "app/framestatusbar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace frametest;
using doctest::AddRow;

namespace {

// Each test starts from an open project with three documents and two codes whose variable values
// are known, then drives the frame the way a user would: a modal handler is queued, a menu command
// is clicked, events are processed, and the store, the activation or the opened windows are
// checked. The helpers below wrap those steps. The expected lists depend on the order in which
// SetUp creates documents and codes.
class ConditionCommandsTest : public FrameTest {
protected:
    // Builds the data the expected values are worked out from. The variables come first, because
    // SetValue needs their field ids, and the coding rows come last, because they need the keys of
    // documents and codes.
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Conditions.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        age = Field(ObjectKind::Documents, QStringLiteral("Age"));
        level = Field(ObjectKind::Codes, QStringLiteral("Level"));
        const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        // The ages lie on both sides of 40, the value the tests compare with: one below (30) and
        // two above (50 and 70). A changed age can move a document to the other side and alter the
        // expected activations and set members.
        const struct {
            const char* name;
            int age;
        } people[] = {{"Anna", 30}, {"Ben", 50}, {"Cleo", 70}};
        for (const auto& p : people) {
            const qint32 doc = document.NewDocument(group, QString::fromUtf8(p.name),
                                                    doctest::RtfOf({QStringLiteral("Work is hard at home")}), {});
            documents.append(doc);
            SetValue(ObjectKind::Documents, doc, age, QString::number(p.age));
        }
        for (const char* name : {"Work", "Home"}) {
            CodeRecord record;
            record.name = QString::fromUtf8(name);
            codes.append(document.NewCode(record));
        }
        SetValue(ObjectKind::Codes, codes.at(0), level, QStringLiteral("2"));
        SetValue(ObjectKind::Codes, codes.at(1), level, QStringLiteral("1"));
        // Anna and Ben get the same code on the same span, 0 to 4, the word "Work"; Cleo stays
        // uncoded. The inter-coder tests rely on this: Anna against Ben agrees on Work, Anna
        // against Cleo does not.
        for (const qint32 doc : {documents.at(0), documents.at(1)})
            AddRow(db(), ObjectKind::Codings,
                   {{CodingField::Document, doc}, {CodingField::Code, codes.at(0)}, {CodingField::StartChar, 0},
                    {CodingField::FinishChar, 4}});
        // The coding rows were added straight to the store, not through the document, so the
        // document is told to recount before a test uses it.
        ASSERT_TRUE(document.RecountCodings());
    }
    // The list windows are closed while the frame still exists; the base class takes the fixture
    // down only afterwards.
    void TearDown() override
    {
        frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }

    // Adds an integer variable to the topic and returns its field id, which the tests also write
    // into the saved conditions. The check is an EXPECT because a googletest ASSERT cannot be used
    // in a function that returns a value.
    qint32 Field(qint32 topic, const QString& name)
    {
        const qint32 id = testutil::AddVariable(db(), topic, name, FieldType::Integer);
        EXPECT_NE(id, 0);
        return id;
    }
    // Sets one field of an existing row from text. A failed ASSERT leaves only this helper; the
    // calling test runs on with the failure recorded.
    void SetValue(qint32 topic, qint32 key, qint32 field, const QString& value)
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(topic, key, row, false));
        ASSERT_TRUE(row.SetFieldText(field, value));
    }
    // Asks the document about each key of the topic instead of reading a list of activated ones.
    // The result keeps the order in which the store returns the keys, and QList comparison is
    // sensitive to order, so expected lists must be written in that order.
    QList<qint32> Activated(qint32 topic)
    {
        QList<qint32> keys;
        db().GetAllKeys(topic, keys);
        keys.removeIf([&](qint32 key) { return !document.IsActivated(topic, key); });
        return keys;
    }
    /// The condition dialog, when it shows, closed with the button.
    void AnswerConditions(int button)
    {
        // The button number is captured by value, because the handler runs after this function has
        // returned. An ASSERT inside the handler leaves the handler alone, not the test.
        WhenModalShows([button](QWidget* modal) {
            auto* dialog = qobject_cast<CLogicalActivationDlg*>(modal);
            ASSERT_TRUE(dialog);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, button)), Qt::LeftButton);
        });
    }
    // Right-clicks the root node of the kind in the given tree and clicks the command in the menu
    // that opens. Pending events are processed before returning, so callers can check the outcome
    // at once.
    void ClickContextCommand(qint32 kind, qint32 sender, int command)
    {
        ClickCommandIn(RightClick(kind, 0, sender), command);
        QCoreApplication::processEvents();
    }

    /// The segment comparison of the first two documents from the Window menu, at 50 %.
    void CompareSegments()
    {
        WhenModalShows([](QWidget* modal) {
            auto* dialog = qobject_cast<CInterCoderOptDlg*>(modal);
            ASSERT_TRUE(dialog);
            qobject_cast<CObjComboBox*>(FindControl(dialog, 1214))->setCurrentIndex(1);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1101)), Qt::LeftButton);
            auto* percent = qobject_cast<QSpinBox*>(FindControl(dialog, 1091));
            // Selecting the old text first makes the typed digits replace it; otherwise "50" would
            // be added to the 90 already shown.
            percent->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(percent->findChild<QLineEdit*>(), QStringLiteral("50"));
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
        ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::InterCoder);
        QCoreApplication::processEvents();
    }
    /// Double-clicks the list's cell of the key and field, as a user does.
    static void DoubleClickCell(ObjectListCtrl* list, qint32 key, qint32 field)
    {
        DoubleClickListCell(list, key, field);
    }
    /// The comparison rows whose fields hold the values, in store order.
    QList<qint32> ComparisonRows(std::initializer_list<std::pair<qint32, qint32>> values)
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::CoderComparison, keys);
        keys.removeIf([&](qint32 key) {
            for (const auto& [field, value] : values)
                if (db().GetIntValue(ObjectKind::CoderComparison, key, field) != value)
                    return true;
            return false;
        });
        return keys;
    }
    /// The browser's selection as (start, end).
    std::pair<qint32, qint32> BrowserSelection()
    {
        // Start and end begin at -1, so a call that does not fill them yields (-1, -1), which
        // equals no span the tests expect. The other outputs are needed for the call only.
        qint32 page = 0, start = -1, end = -1, x1 = 0, x2 = 0, isText = 0;
        frame->BrowserWindow()->GetSelection(page, start, end, x1, x2, isText, 0);
        return {start, end};
    }
    // Looks for the whole call text, arguments included. Where an argument is not known
    // beforehand, the test searches for a prefix itself.
    bool Logged(const std::string& call) const
    {
        return std::find(log.calls.begin(), log.calls.end(), call) != log.calls.end();
    }

    qint32 age = 0;
    qint32 level = 0;
    // Keys in order of creation: Anna, Ben, Cleo. The dialog's document boxes are addressed by the
    // same positions, 0 to 2.
    QList<qint32> documents;
    // Work with Level 2, then Home with Level 1.
    QList<qint32> codes;
};

TEST_F(ConditionCommandsTest, WindowMenuActivatesDocumentsByTheirVariables)
{
    // The conditions are put into the profile before the dialog opens, so the test only has to
    // accept them. The entry holds the field id, the name, the comparison and the value; here it
    // reads "[Age] > 40", so 30 fails while 50 and 70 pass, leaving Ben and Cleo.
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgLogActivation"), QStringLiteral("Data"),
                     QStringLiteral("%1|Age|0|3|40~").arg(age));
    AnswerConditions(1);
    ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::ActivateDocuments);
    QCoreApplication::processEvents();
    EXPECT_EQ(Activated(ObjectKind::Documents), (QList<qint32>{documents.at(1), documents.at(2)}));
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 2);
    EXPECT_EQ(frame->Status().Pane(30001)->text().isEmpty(), false);

    // The same from the documents root's menu; Cancel changes nothing.
    AnswerConditions(2);
    ClickContextCommand(ObjectKind::DocumentsRoot, PaneControlId::DocumentTree,
                        ConditionCommand::ActivateDocumentsContext);
    EXPECT_EQ(Activated(ObjectKind::Documents), (QList<qint32>{documents.at(1), documents.at(2)}));
    // With 2 in place of 3 the comparison turns round and only Anna's 30 passes. Ben and Cleo must
    // lose their activation, which shows that a new run replaces the earlier result and does not
    // add to it.
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgLogActivation"), QStringLiteral("Data"),
                     QStringLiteral("%1|Age|0|2|40~").arg(age));
    AnswerConditions(1);
    ClickContextCommand(ObjectKind::DocumentsRoot, PaneControlId::DocumentTree,
                        ConditionCommand::ActivateDocumentsContext);
    EXPECT_EQ(Activated(ObjectKind::Documents), (QList<qint32>{documents.at(0)}));
}

TEST_F(ConditionCommandsTest, CodeSystemMenuActivatesCodesByTheirVariables)
{
    // The codes' conditions have a profile section of their own. Level = 2 holds for Work and not
    // for Home, whose level is 1, and the documents must stay untouched.
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgLogActivationCodes"), QStringLiteral("Data"),
                     QStringLiteral("%1|Level|0|0|2~").arg(level));
    AnswerConditions(1);
    ClickContextCommand(ObjectKind::CodeSystemRoot, PaneControlId::CodeTree, ConditionCommand::ActivateCodesContext);
    EXPECT_EQ(Activated(ObjectKind::Codes), (QList<qint32>{codes.at(0)}));
    EXPECT_TRUE(Activated(ObjectKind::Documents).isEmpty());
}

TEST_F(ConditionCommandsTest, InterCoderCheckFillsTheTwoListsAndKeepsTheChoices)
{
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CInterCoderOptDlg*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(qobject_cast<QSpinBox*>(FindControl(dialog, 1091))->value(), 90);
        qobject_cast<CObjComboBox*>(FindControl(dialog, 1214))->setCurrentIndex(1);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1101)), Qt::LeftButton);
        auto* percent = qobject_cast<QSpinBox*>(FindControl(dialog, 1091));
        percent->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(percent->findChild<QLineEdit*>(), QStringLiteral("50"));
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::InterCoder);
    QCoreApplication::processEvents();
    ObjectListWindow* comparison = frame->ListWindows().Window(CListWindows::CoderComparison);
    ObjectListWindow* agreement = frame->ListWindows().Window(CListWindows::CoderAgreement);
    ASSERT_NE(comparison, nullptr) << messages.texts.join(u'\n').toStdString();
    ASSERT_NE(agreement, nullptr);
    EXPECT_EQ(comparison->Topic(), ObjectKind::CoderComparison);
    EXPECT_EQ(agreement->Topic(), ObjectKind::CoderAgreement);
    // The rows count codings, not pairs: Anna's Work and Ben's matching Work each give one, hence
    // 2.
    EXPECT_EQ(db().GetRowCount(ObjectKind::CoderComparison), 2);  // one coding on each side, agreeing
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetInt(QStringLiteral("InterCoder"), QStringLiteral("Percent"), 0), 50);

    // The next run offers the last choices; the same document twice is
    // reported, not shown as a result.
    WhenModalShows([this](QWidget* modal) {
        auto* dialog = qobject_cast<CInterCoderOptDlg*>(modal);
        ASSERT_TRUE(dialog);
        auto* second = qobject_cast<CObjComboBox*>(FindControl(dialog, 1214));
        // The remembered choice is checked by the document's key, not by its position in the box.
        EXPECT_EQ(second->GetItemValue(second->currentIndex()), quint32(documents.at(1)));
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(FindControl(dialog, 1101))->isChecked());
        EXPECT_EQ(qobject_cast<QSpinBox*>(FindControl(dialog, 1091))->value(), 50);
        // Position 0 is the document already chosen in the first box, so both sides are now Anna.
        second->setCurrentIndex(0);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    // Emptied so that the count below covers this run alone. The list window opened by the first
    // run must be gone as well, not left showing an outdated result.
    messages.texts.clear();
    ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::InterCoder);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::CoderComparison), nullptr);
}

TEST_F(ConditionCommandsTest, ConditionsNameASetOfWhatTheyActivated)
{
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgLogActivation"), QStringLiteral("Data"),
                     QStringLiteral("%1|Age|0|3|40~").arg(age));
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CLogicalActivationDlg*>(modal);
        ASSERT_TRUE(dialog);
        auto* describe = qobject_cast<QCheckBox*>(FindControl(dialog, 1260));
        ASSERT_TRUE(describe);
        EXPECT_FALSE(describe->isChecked());
        // The box starts unticked, so one click ticks it and asks for a set. Its name is then the
        // text of the condition, and its members are the two documents that passed, Ben and Cleo.
        QTest::mouseClick(describe, Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::ActivateDocuments);
    QCoreApplication::processEvents();
    QList<qint32> sets;
    db().GetAllKeys(ObjectKind::DocumentSets, sets);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::DocumentSets, sets.first(), false), QStringLiteral("[Age] > 40"));
    QList<qint32> members;
    db().FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, sets.first(), members);
    EXPECT_EQ(members.size(), 2);

    // Left unticked, no set is made; the codes' own conditions make a code set.
    AnswerConditions(1);
    // The box is left alone this time. Had the earlier tick been remembered, this run would make a
    // second set and the count of 1 would fail.
    ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::ActivateDocuments);
    QCoreApplication::processEvents();
    db().GetAllKeys(ObjectKind::DocumentSets, sets);
    EXPECT_EQ(sets.size(), 1);
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgLogActivationCodes"), QStringLiteral("Data"),
                     QStringLiteral("%1|Level|0|0|2~").arg(level));
    WhenModalShows([](QWidget* modal) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1260)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1)), Qt::LeftButton);
    });
    ClickContextCommand(ObjectKind::CodeSystemRoot, PaneControlId::CodeTree, ConditionCommand::ActivateCodesContext);
    QList<qint32> codeSets;
    db().GetAllKeys(ObjectKind::CodeSets, codeSets);
    ASSERT_EQ(codeSets.size(), 1);
    EXPECT_EQ(db().FormatRowDisplay(ObjectKind::CodeSets, codeSets.first(), false), QStringLiteral("[Level] = 2"));
}

// The conditions' text names the set cut to a name's 63 units on a whole
// character; a shorter one names it whole.
TEST_F(ConditionCommandsTest, ASetsNameFromTheConditionsIsCutOnAWholeCharacter)
{
    const QString head = QStringLiteral("[Age] > ");
    // Each case's text starts with the head, which is what the dialog itself puts before the
    // value. The head takes 8 of the 63 units, so 55 remain for the value, and only the part after
    // the head is written to the profile.
    for (const testutil::CutCase& c : testutil::CutCases(63, head)) {
        SCOPED_TRACE(c.name);
        // Both placeholders are filled by a single arg call, so a percent sign followed by a digit
        // in the case's text would not be taken for another placeholder.
        PrivateProfile(g_program.ProfilePath)
            .WriteString(QStringLiteral("dlgLogActivation"), QStringLiteral("Data"),
                         QStringLiteral("%1|Age|0|3|%2~").arg(QString::number(age), c.text.mid(head.size())));
        WhenModalShows([](QWidget* modal) {
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1260)), Qt::LeftButton);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(modal, 1)), Qt::LeftButton);
        });
        ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::ActivateDocuments);
        QCoreApplication::processEvents();
        // Every round adds a set to the same project, so the newest one is found by the last key.
        EXPECT_EQ(db().FormatRowDisplay(ObjectKind::DocumentSets, db().GetLastKey(ObjectKind::DocumentSets), false),
                  c.kept);
    }
}

TEST_F(ConditionCommandsTest, InterCoderCodePresenceOpensTheCodeMatrixOfTheTwoDocuments)
{
    // Work is coded in Anna, not in Cleo; Home in neither: one of two agrees.
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CInterCoderOptDlg*>(modal);
        ASSERT_TRUE(dialog);
        qobject_cast<CObjComboBox*>(FindControl(dialog, 1212))->setCurrentIndex(0);
        qobject_cast<CObjComboBox*>(FindControl(dialog, 1214))->setCurrentIndex(2);
        // Comparing presence has no overlap to measure, so choosing it must disable the percentage
        // box. The result opens as a chart window, not in the two lists.
        auto* presence = qobject_cast<QAbstractButton*>(FindControl(dialog, 1103));
        ASSERT_TRUE(presence->isEnabled());
        QTest::mouseClick(presence, Qt::LeftButton);
        EXPECT_FALSE(FindControl(dialog, 1091)->isEnabled());
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
    ClickMenuCommand(*frame, kWindowMenu, ConditionCommand::InterCoder);
    QCoreApplication::processEvents();
    CChartBrowserDlg* window = frame->ChartCommands().Window(int(ChartVariant::CodeMatrix));
    ASSERT_NE(window, nullptr) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(window->m_columnIds, (QList<qint32>{documents.at(0), documents.at(2)}));
    // Work is in Anna but not in Cleo, a disagreement; Home is missing from both, which counts as
    // agreement. One of two codes gives 50%.
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("  -  %1: 50%").arg(LoadString(ListText::AgreementTitle))))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->CountsDocuments()) << "presence is what is compared";
    EXPECT_EQ(window->HelpTopic(), 1014);
    // Work's row (in the tree's order) has Anna's mark only.
    ASSERT_EQ(window->m_rows.size(), 2);
    // The table is stored row by row with two columns, Anna then Cleo, so Work's mark for Anna
    // sits at 2 * work + 0. That is index 0 if Work is the first row and index 2 if it is the
    // second; the other three cells stay 0.
    const qsizetype work = window->m_rows.at(0).id == codes.at(0) ? 0 : 1;
    QList<qint32> expected(4, 0);
    expected[2 * work] = 1;
    EXPECT_EQ(window->m_tableC, expected);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::CoderComparison), nullptr);
    // TearDown closes the list windows only, so the chart window is closed here.
    frame->ChartCommands().CloseWindows();
}

}  // namespace

// ---- The comparison rows, double-clicked -------------------------------------------

namespace {

// Extends the base data with one coding that only Anna has and one that only Ben has, then runs
// the segment comparison, so each test starts with both result lists open and filled. The
// comparison has to run after the last coding is added, since its rows are made from the codings
// present at that moment.
class ComparisonRowsTest : public ConditionCommandsTest {
protected:
    void SetUp() override
    {
        ConditionCommandsTest::SetUp();
        anna = documents.at(0);
        ben = documents.at(1);
        work = codes.at(0);
        home = codes.at(1);
        // "Work is hard at home": both coded "Work" as Work; Anna alone
        // "hard" as Home, Ben alone "home" as Work.
        annaHome = AddRow(db(), ObjectKind::Codings,
                          {{CodingField::Document, anna}, {CodingField::Code, home}, {CodingField::StartChar, 8},
                           {CodingField::FinishChar, 12}});
        benWork = AddRow(db(), ObjectKind::Codings,
                         {{CodingField::Document, ben}, {CodingField::Code, work}, {CodingField::StartChar, 16},
                          {CodingField::FinishChar, 20}});
        QList<qint32> codings;
        db().GetAllKeys(ObjectKind::Codings, codings);
        // The keys cover all four codings, the two from the base class as well as the two just
        // added, so they are all marked alike.
        for (const qint32 coding : std::as_const(codings))
            SetValue(ObjectKind::Codings, coding, CodingField::IsText, QStringLiteral("1"));
        ASSERT_TRUE(document.RecountCodings());
        CompareSegments();
        comparison = frame->ListWindows().Window(CListWindows::CoderComparison);
        agreement = frame->ListWindows().Window(CListWindows::CoderAgreement);
        ASSERT_NE(comparison, nullptr) << messages.texts.join(u'\n').toStdString();
        ASSERT_NE(agreement, nullptr);
        // Two rows for the agreeing Work codings at 0 to 4, one for Anna's Home and one for Ben's
        // second Work.
        ASSERT_EQ(db().GetRowCount(ObjectKind::CoderComparison), 4);
    }

    // annaHome and benWork are keys of codings, not of comparison rows; the rows are looked up
    // with ComparisonRows.
    qint32 anna = 0, ben = 0, work = 0, home = 0, annaHome = 0, benWork = 0;
    ObjectListWindow* comparison = nullptr;
    ObjectListWindow* agreement = nullptr;
};

}  // namespace

TEST_F(ComparisonRowsTest, APresenceColumnShowsTheSegmentInItsDocument)
{
    // Anna's Home, which Ben lacks; Ben's second Work, which Anna lacks.
    const QList<qint32> annaOnly = ComparisonRows({{ComparisonField::Code, home}});
    // Work also has two agreeing rows, so the code alone would not single out Ben's. Home occurs
    // once and needs no second condition.
    const QList<qint32> benOnly = ComparisonRows({{ComparisonField::Code, work}, {ComparisonField::Agreement, 0}});
    ASSERT_EQ(annaOnly.size(), 1);
    ASSERT_EQ(benOnly.size(), 1);
    // The row decides the span and the code, the column decides the document. So Ben is shown at 8
    // to 12 although he has no coding there, and in such a case no coding is expected to be
    // selected.
    const struct {
        const char* what;
        qint32 row;
        qint32 column;
        qint32 shown;
        std::pair<qint32, qint32> selection;
        qint32 code;
        qint32 coding;   // selected in the lists; 0: none
    } cases[] = {
        {"Anna's own coding", annaOnly.first(), ComparisonField::InFirst, anna, {8, 12}, home, annaHome},
        {"Ben, at Anna's span", annaOnly.first(), ComparisonField::InSecond, ben, {8, 12}, home, 0},
        {"Anna, at Ben's span", benOnly.first(), ComparisonField::InFirst, anna, {16, 20}, work, 0},
        {"Ben's own coding", benOnly.first(), ComparisonField::InSecond, ben, {16, 20}, work, benWork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // From another document each time.
        ASSERT_TRUE(document.SetOpenDocument(documents.at(2), OpenMode::ActiveTab));
        // Drops the calls recorded so far. The first two cases expect the same code, so a call
        // left from the first could otherwise satisfy the second.
        log.Take();
        DoubleClickCell(comparison->List1(), c.row, c.column);
        EXPECT_EQ(frame->BrowserWindow()->GetShownDocument(), c.shown);
        EXPECT_EQ(BrowserSelection(), c.selection);
        EXPECT_TRUE(Logged("pane.SelectObject(8," + std::to_string(c.code) + ",0)"));
        if (c.coding != 0) {
            EXPECT_TRUE(std::any_of(log.calls.begin(), log.calls.end(), [&](const std::string& call) {
                // The last argument is left open, so only the beginning is compared. The comma
                // after the key belongs to the prefix: without it, key 1 would also match 12.
                return call.rfind("pane.SelectObject(10," + std::to_string(c.coding) + ",", 0) == 0;
            }));
        }
    }
    // Another column shows nothing.
    ASSERT_TRUE(document.SetOpenDocument(documents.at(2), OpenMode::ActiveTab));
    DoubleClickCell(comparison->List1(), annaOnly.first(), ComparisonField::Code);
    EXPECT_EQ(frame->BrowserWindow()->GetShownDocument(), documents.at(2));
}

TEST_F(ComparisonRowsTest, AnAgreementCountSelectsItsCodesAgreeingOrDisagreeingRows)
{
    // Finds the agreement row of a code by scanning the topic; 0 means there is none.
    const auto agreementRow = [&](qint32 code) {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::CoderAgreement, keys);
        for (const qint32 key : std::as_const(keys))
            if (db().GetIntValue(ObjectKind::CoderAgreement, key, AgreementField::Code) == code)
                return key;
        return 0;
    };
    // Sorted, because a selection need not come back in key order, while the expected rows are in
    // store order.
    const auto selected = [&] {
        QList<qint32> keys;
        comparison->List1()->GetSelection(keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const struct {
        qint32 code;
        qint32 column;
        QList<qint32> rows;
    } cases[] = {
        {work, AgreementField::Agreements, ComparisonRows({{ComparisonField::Code, work}, {ComparisonField::Agreement, 1}})},
        {work, AgreementField::Disagreements, ComparisonRows({{ComparisonField::Code, work}, {ComparisonField::Agreement, 0}})},
        {home, AgreementField::Agreements, {}},
        {home, AgreementField::Disagreements, ComparisonRows({{ComparisonField::Code, home}})},
    };
    // Makes sure the first case expects real rows; if the lookup found none, an empty selection
    // would pass unnoticed.
    ASSERT_EQ(cases[0].rows.size(), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.column));
        DoubleClickCell(agreement->List1(), agreementRow(c.code), c.column);
        EXPECT_EQ(selected(), c.rows);
    }
    // The total's other columns select nothing new; with the comparison
    // list closed nothing happens.
    comparison->List1()->clearSelection();
    DoubleClickCell(agreement->List1(), agreementRow(work), AgreementField::Total);
    EXPECT_TRUE(selected().isEmpty());
    // Deleting the window stands for closing it. From here on neither comparison nor the selected
    // helper, which reads through it, may be used; the double-click must cope with the missing
    // list and must not open it again.
    delete comparison;
    DoubleClickCell(agreement->List1(), agreementRow(work), AgreementField::Agreements);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::CoderComparison), nullptr);
}
