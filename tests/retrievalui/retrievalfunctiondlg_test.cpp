// The retrieval-function dialog: the live count from counting runs that
// change nothing, the rerun only after OK with a change, the controls of
// each function and the clamped numbers.

#include "common/eventwait.h"
#include "segmentsfixture.h"

#include "common/screenshots.h"
#include "document/objectlistregistry.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "retrieval/retrievalfunctiondlg.h"
#include "retrieval/segmentsctrl.h"
#include "store/topicdatabase.h"
#include "ui/dlgbase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

/// The frame's side: counting runs and reruns on the document, logged.
class TestHost : public IRetrievalFunctionHost {
public:
    explicit TestHost(CKorDoc& doc) : m_doc(doc) {}

    // The settings come from the dialog and are only counted with; the document's own settings and
    // the pane stay as they are.
    qint32 CountRetrieval(const OptionsRecord& settings) override
    {
        ++counts;
        return m_doc.RunRetrieval(settings, RetrievalRun::CountOnly);
    }
    // The dialog was given a pointer to the document's settings, so after OK they already hold the
    // accepted choice and the rerun reads them from there.
    void RetrievalSettingsApplied() override
    {
        ++applied;
        m_doc.RunRetrieval(m_doc.GetRetrievalSettings(), RetrievalRun::Announce);
    }
    QString CodeName(qint32 code) override
    {
        return m_doc.GetDatabase().FormatRowDisplay(ObjectKind::Codes, code, false);
    }
    QList<qint32> ActivatedCodes() override
    {
        return retrieval::RetrievalEngine::CollectActivatedCodes(m_doc.GetDatabase());
    }
    // The test fills this list; its order is the order of the menu, where one Down press reaches
    // the first entry.
    QList<QPair<qint32, QString>> QuickCodes() override { return quick; }

    int counts = 0;
    int applied = 0;
    QList<QPair<qint32, QString>> quick;

private:
    CKorDoc& m_doc;
};

class RetrievalFunctionDialog : public segmentstest::SegmentsProject {
protected:
    void SetUp() override
    {
        SegmentsProject::SetUp();
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        pane.SetOwner(&owner);
        doc.GetRegistry().Register(&pane);
        Run();
        // The first retrieval belongs to the setup. Starting from zero lets a test show that
        // counting in the dialog causes no reads.
        owner.reads = 0;
        host.quick = {{places, QStringLiteral("Places")}, {anger, QStringLiteral("Anger")}};
        dialog = new CRetrievalFunctionDlg(&host, &doc.GetRetrievalSettings());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testutil::kEventWaitMs));
    }
    void TearDown() override
    {
        delete dialog.data();
        g_program = {};
        SegmentsProject::TearDown();
    }

    // The cast gives null when the control is of another type, and the tests use the result
    // without a check, so id and type must fit together.
    template <typename Widget>
    Widget* Control(int id) const
    {
        return qobject_cast<Widget*>(FindControl(dialog, id));
    }
    /// Chooses a function in the combo with the keyboard.
    void ChooseFunction(int function)
    {
        auto* combo = Control<QComboBox>(1054);
        combo->setFocus();
        // The entry is found by the function number stored as its data, not by its position. The
        // function must be in the combo: findData returns -1 for an unknown one, and the second
        // loop could never reach that index.
        const int target = combo->findData(function);
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    QString CountText() const { return Control<QLabel>(1116)->text().trimmed(); }

    segmentstest::DocumentOwner owner{doc};
    SegmentsCtrl pane;
    TestHost host{doc};
    // The dialog deletes itself after OK. The guarded pointer then turns null, which the tests
    // check and which makes the delete in TearDown harmless.
    QPointer<CRetrievalFunctionDlg> dialog;
};

TEST_F(RetrievalFunctionDialog, TheCountFollowsTheChoiceAndOkReruns)
{
    EXPECT_EQ(CountText(), QStringLiteral("4 segments"));
    ChooseFunction(7);  // not overlapping code B
    QTest::mouseClick(Control<QPushButton>(5), Qt::LeftButton);
    // Without code B nothing is excluded.
    EXPECT_EQ(dialog->ShownCount(), 4);
    EXPECT_EQ(Control<QListWidget>(1150)->count(), 2);

    // Code B from the quick codes' menu: Places, the first entry.
    QTimer::singleShot(0, [] {
        // The click on button 3 returns only after the menu has closed. The timer is therefore set
        // before the click and fires in the menu's own event loop, where the menu is the active
        // popup.
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_TRUE(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(Control<QPushButton>(3), Qt::LeftButton);
    EXPECT_EQ(Control<QLabel>(1113)->text(), QStringLiteral("Places"));
    // Segment c2 drops out because it overlaps Places; c1, c3 and c4 remain, as the ids at the end
    // of the test confirm.
    EXPECT_EQ(CountText(), QStringLiteral("3 segments"));
    EXPECT_TRUE(testutil::MatchesReferenceImage(dialog.data(), QStringLiteral(KORVAN_TEST_DATA_DIR)
                                                                   + QStringLiteral("/screenshots/retrieval_function.png")));

    // Counting changed nothing: the document's settings and the pane.
    EXPECT_EQ(doc.GetRetrievalSettings().retrievalFunction, 0);
    EXPECT_EQ(pane.GetSegmentCount(), 4);
    EXPECT_EQ(owner.reads, 0);

    QTest::mouseClick(Control<QPushButton>(1), Qt::LeftButton);
    EXPECT_EQ(host.applied, 0);  // posted: it arrives once the dialog is gone
    QApplication::processEvents();
    // In Qt, processEvents does not carry out a deleteLater requested outside a running event
    // loop, so the deferred deletion is sent explicitly. Without this the dialog would still exist
    // at the next check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(host.applied, 1);
    EXPECT_EQ(doc.GetRetrievalSettings().retrievalFunction, 7);
    EXPECT_EQ(doc.GetRetrievalSettings().excludedCode, places);
    QList<qint32> ids;
    pane.GetSegmentIds(ids);
    EXPECT_EQ(ids, (QList<qint32>{c1, c3, c4}));
}

TEST_F(RetrievalFunctionDialog, CancelAndUnchangedOkCauseNoRun)
{
    ChooseFunction(1);
    QTest::mouseClick(Control<QPushButton>(2), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(host.applied, 0);
    EXPECT_EQ(doc.GetRetrievalSettings().retrievalFunction, 0);

    dialog = new CRetrievalFunctionDlg(&host, &doc.GetRetrievalSettings());
    dialog->show();
    // OK is pressed without touching a control, so the settings equal the document's and no rerun
    // may be announced.
    QTest::mouseClick(Control<QPushButton>(1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(host.applied, 0);
    EXPECT_EQ(pane.GetSegmentCount(), 4);
}

TEST_F(RetrievalFunctionDialog, EachFunctionShowsItsControls)
{
    struct Case {
        int function;
        bool list, code, number, variants;
    };
    // The flags follow the order list, code, number, variants. Function 4, for example, shows the
    // code list and the number, but neither the button for code B nor the variants.
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, true, false, false, false},
        {3, true, false, false, false},  {4, true, false, true, false},  {5, true, true, false, false},
        {6, true, true, false, true},    {7, true, true, false, false},  {8, true, true, true, true},
        {9, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ChooseFunction(c.function);
        EXPECT_EQ(dialog->WorkingSettings().retrievalFunction, c.function);
        // A Qt widget counts as visible only when its parents are shown too, so these checks
        // depend on SetUp having shown the dialog.
        EXPECT_EQ(Control<QListWidget>(1150)->isVisible(), c.list);
        EXPECT_EQ(Control<QPushButton>(3)->isVisible(), c.code);
        EXPECT_EQ(Control<QSpinBox>(1115)->isVisible(), c.number);
        // 1055 is the first of the three variant radio buttons and stands for the whole group.
        EXPECT_EQ(FindControl(dialog, 1055)->isVisible(), c.variants);
    }
}

TEST_F(RetrievalFunctionDialog, TypedNumbersAreClampedAndCountedOnceTypingPauses)
{
    ChooseFunction(4);
    QTest::mouseClick(Control<QPushButton>(5), Qt::LeftButton);
    auto* number = Control<QSpinBox>(1115);
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("1"));
    // Leaving the field ends the input at once, without the typing pause. The 1 is below the
    // lowest allowed count and becomes 2.
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_EQ(dialog->WorkingSettings().minCount, 2);

    // The same spin box now edits another setting: minCount under function 4, nearDistance under
    // function 9.
    ChooseFunction(9);
    number->setFocus();
    number->selectAll();
    const int runs = dialog->CountRuns();
    QSignalSpy counted(dialog.data(), &CRetrievalFunctionDlg::Counted);
    // Of the three keys the minus sign is rejected, and 1 and 2 give 12. The two accepted digits
    // must lead to one counting run, not two.
    QTest::keyClicks(number, QStringLiteral("-12"));
    EXPECT_EQ(dialog->CountRuns(), runs);  // not while typing
    ASSERT_TRUE(counted.wait(testutil::kEventWaitMs));
    EXPECT_EQ(dialog->CountRuns(), runs + 1);
    EXPECT_EQ(dialog->WorkingSettings().nearDistance, 12);  // no sign can be typed
    EXPECT_GE(dialog->WorkingSettings().nearDistance, 0);
}

TEST_F(RetrievalFunctionDialog, RemovingEveryListedCodeLeavesOnlyCodeA)
{
    ChooseFunction(1);
    QTest::mouseClick(Control<QPushButton>(5), Qt::LeftButton);
    auto* list = Control<QListWidget>(1150);
    list->setFocus();
    list->selectAll();
    EXPECT_TRUE(Control<QPushButton>(4)->isEnabled());
    QTest::mouseClick(Control<QPushButton>(4), Qt::LeftButton);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(dialog->WorkingSettings().codeIds.empty());
    EXPECT_FALSE(Control<QPushButton>(4)->isEnabled());
    // Function 1 needs listed codes to compare, so an empty list finds nothing.
    EXPECT_EQ(dialog->ShownCount(), 0);

    ChooseFunction(5);
    // The code is set directly, without the menu. With no listed code left, nothing can exclude
    // one of its segments.
    dialog->ChooseCode(anger);
    EXPECT_EQ(dialog->ShownCount(), 3);  // every segment of code A: c1, c3, c4
}

/// A segment the pane shows: its code (0 for a span of several codes), start and end.
using Shown = std::tuple<qint32, qint32, qint32>;

TEST_F(RetrievalFunctionDialog, EachEntryRetrievesWhatItsFunctionFindsInAHandMadeProject)
{
    // One document of five paragraphs of 20 positions each. Red and Blue
    // are the listed codes (A), Green the chosen one (B):
    //   x1 Red [0,10) p1     x2 Blue [5,15) p1     x3 Green [2,18) p1
    //   x4 Red [22,30) p2    x5 Green [62,70) p4   x6 Green [85,95) p5
    delete dialog.data();
    // Nineteen letters and the paragraph end make 20 positions, so a position p lies in paragraph
    // p / 20 + 1: 22 in the second, 62 in the fourth, 85 in the fifth.
    const QString line(19, u'w');
    const qint32 d4 = Document(QStringLiteral("Dora"), 4, true, doctest::RtfOf({line, line, line, line, line}));
    // The codes of the shared project are deactivated, so their segments cannot mix with the
    // expected rows.
    Activate(ObjectKind::Codes, anger, false);
    Activate(ObjectKind::Codes, places, false);
    const qint32 red = Code(QStringLiteral("Red"), 0, 3, true);
    const qint32 blue = Code(QStringLiteral("Blue"), 0, 4, true);
    const qint32 green = Code(QStringLiteral("Green"), 0, 5, true);
    Coding(d4, red, 0, 10, 1, 0);
    Coding(d4, blue, 5, 15, 1, 0);
    Coding(d4, green, 2, 18, 1, 0);
    Coding(d4, red, 22, 30, 2, 0);
    Coding(d4, green, 62, 70, 4, 0);
    Coding(d4, green, 85, 95, 5, 0);
    // With Green as the only quick code, one Down press and Enter choose it in every case that
    // needs code B.
    host.quick = {{green, QStringLiteral("Green")}};
    Run();
    // Zero cannot mean "not used", because it is a real distance for functions 8 and 9 and the
    // index of the first variant.
    constexpr int kNone = -1;
    struct Case {
        int function;
        // For functions 8 and 9 this is a distance in paragraphs. With 2, x5 in paragraph 4 is
        // near enough to x4 in paragraph 2, while x6 in paragraph 5 is three away and drops out.
        // With 0 only the segments of paragraph 1 remain.
        int number;   // typed into C, or kNone
        int variant;  // radio 0 P, 1 R, 2 P then R, or kNone
        // A multiset ignores the order of the rows but still notices a row that appears twice or
        // is missing.
        std::multiset<Shown> shown;
    };
    // Function 4 cuts out what the overlapping codes share. With 2 each pair gives a span: Red and
    // Blue [5,10), Red and Green [2,10), Blue and Green [5,15); with 3 only [5,10) is left. For
    // function 6, Blue [5,15) lies inside Green [2,18), but Red [0,10) starts before Green and
    // does not count.
    const Case cases[] = {
        {0, kNone, kNone, {{red, 0, 10}, {red, 22, 30}, {blue, 5, 15}, {green, 2, 18}, {green, 62, 70}, {green, 85, 95}}},
        {1, kNone, kNone, {{red, 5, 10}}},          // all three overlap within x1 and x2
        {2, kNone, kNone, {{0, 0, 18}}},
        {3, kNone, kNone, {{red, 22, 30}, {green, 62, 70}, {green, 85, 95}}},
        {4, 2, kNone, {{0, 5, 10}, {0, 2, 10}, {0, 5, 15}}},
        {4, 3, kNone, {{0, 5, 10}}},
        {5, kNone, kNone, {{green, 62, 70}, {green, 85, 95}}},  // Green's segments that no Red or Blue overlaps
        {6, kNone, 0, {{green, 2, 18}}},
        {6, kNone, 1, {{blue, 5, 15}}},
        {6, kNone, 2, {{blue, 5, 15}, {green, 2, 18}}},
        {7, kNone, kNone, {{red, 22, 30}}},
        {8, 2, 1, {{red, 0, 10}, {red, 22, 30}, {blue, 5, 15}}},
        {8, 2, 0, {{green, 2, 18}, {green, 62, 70}}},
        {8, 0, 1, {{red, 0, 10}, {blue, 5, 15}}},
        {9, 1, 2, {{red, 0, 10}, {red, 22, 30}, {blue, 5, 15}, {green, 2, 18}}},
        {9, 0, 0, {{green, 2, 18}}},
        {9, 2, 1, {{red, 0, 10}, {red, 22, 30}, {blue, 5, 15}}},
    };
    const int radios[] = {1055, 1056, 1059};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.function << " number " << c.number << " variant "
                                        << c.variant);
        // OK deletes the dialog, so each case opens a new one, which starts from the settings the
        // previous case left in the document.
        dialog = new CRetrievalFunctionDlg(&host, &doc.GetRetrievalSettings());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testutil::kEventWaitMs));
        ChooseFunction(c.function);
        // Function 0 has no code list, so the button that fills it is used from function 1 on;
        // code B is needed from function 5 on.
        if (c.function > 0)
            QTest::mouseClick(Control<QPushButton>(5), Qt::LeftButton);
        if (c.function >= 5) {
            QTimer::singleShot(0, [] {
                QWidget* menu = QApplication::activePopupWidget();
                ASSERT_TRUE(menu);
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QTest::mouseClick(Control<QPushButton>(3), Qt::LeftButton);
            ASSERT_EQ(Control<QLabel>(1113)->text(), QStringLiteral("Green"));
        }
        if (c.number != kNone) {
            auto* number = Control<QSpinBox>(1115);
            number->setFocus();
            number->selectAll();
            QTest::keyClicks(number, QString::number(c.number));
            // Tab completes the number at once, so the count read below already belongs to it.
            QTest::keyClick(number, Qt::Key_Tab);
        }
        if (c.variant != kNone) {
            auto* radio = Control<QRadioButton>(radios[c.variant]);
            // The click aims at the round mark on the left, since the middle of a wide radio
            // button can lie outside the area that reacts.
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        }
        // The count must be read before OK, which deletes the dialog. It is compared below with
        // the number of rows the real run has to deliver.
        const qint32 previewed = dialog->ShownCount();
        QTest::mouseClick(Control<QPushButton>(1), Qt::LeftButton);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(dialog.isNull());
        EXPECT_EQ(doc.GetRetrievalSettings().retrievalFunction, c.function);
        CSegmentArray rows;
        pane.GetRetrievedSegments(rows);
        std::multiset<Shown> shown;
        for (const CSegmentRow& row : rows)
            shown.insert({row.code, row.start, row.end});
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(previewed, qint32(c.shown.size()));
    }
}

}  // namespace
