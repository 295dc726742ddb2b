// The status bar's panes double-clicked as a user does: subcodes, the sort
// key, the weight filter and its range, the default weight; the icon panes
// show the state they switch.

#include "document/activation.h"
#include "document/kordoc.h"
#include "document/rowfields.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "framefixture.h"
#include "store/topicdatabase.h"
#include "ui/commandstate.h"
#include "ui/numberentrydlg.h"
#include "ui/weightrangedlg.h"
#include "app/framestatusbar.h"

#include <QLabel>
#include <QSpinBox>

using namespace frametest;

namespace {

// Double-clicks panes of the status bar in a real frame and checks what the click did to the
// stored settings, the pane's text and its icon. SetUp opens a new project through the menu, so
// the settings and rows a test writes belong to the document the bar shows. Tests that set values
// directly call Status().Update() before they read a pane, then let DoubleClick drive the rest.
// The x of a click matters, because some panes act differently on their left and right parts.
// Dialog answers are registered before the click that opens the dialog.
class StatusBarTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Status.kv4")));
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
    }
    OptionsRecord& settings() { return document.GetRetrievalSettings(); }
    void DoubleClick(int pane, int x)
    {
        // The point is in the pane's own coordinates, so x alone picks the part that is hit.
        // Events are processed afterwards so that posted updates are done before the caller reads
        // the pane.
        QTest::mouseDClick(frame->Status().Pane(pane), Qt::LeftButton, {}, QPoint(x, 5));
        QCoreApplication::processEvents();
    }
    QImage IconOf(int pane) const
    {
        // Without an icon label the result is a null image. Two null images compare equal, so a
        // test should assert that its reference picture is not null before comparing.
        const auto* icon = frame->Status().Pane(pane)->findChild<QLabel*>(QStringLiteral("icon"));
        return icon ? icon->pixmap().toImage() : QImage();
    }
};

TEST_F(StatusBarTest, SubcodesAndTheSortKeySwitchOverAndTheirPicturesFollow)
{
    // Starting at key 3 makes the first double click wrap round to 1. Update is needed because
    // writing the fields directly is not a click on the pane.
    settings().l4 = false;
    settings().sortOrder = 3;
    frame->Status().Update();
    const QImage subcodesOff = IconOf(StatusPane::Subcodes);
    const QImage sortThree = IconOf(StatusPane::SortKey);
    ASSERT_FALSE(subcodesOff.isNull());
    ASSERT_FALSE(sortThree.isNull());

    DoubleClick(StatusPane::Subcodes, 10);
    EXPECT_TRUE(settings().l4);
    EXPECT_NE(IconOf(StatusPane::Subcodes), subcodesOff);
    // The second click has to bring back the very picture taken at the start, not just another
    // one.
    DoubleClick(StatusPane::Subcodes, 10);
    EXPECT_FALSE(settings().l4);
    EXPECT_EQ(IconOf(StatusPane::Subcodes), subcodesOff);

    // Seeded with the picture of key 3, so keys 1 and 2 must each show one not seen yet. The
    // clicks go 3, 1, 2, 3; the last repeats a picture and is compared separately below.
    QList<QImage> seen{sortThree};
    for (const int expected : {1, 2, 3}) {
        DoubleClick(StatusPane::SortKey, 10);
        EXPECT_EQ(settings().sortOrder, expected);
        if (expected < 3) {
            EXPECT_FALSE(seen.contains(IconOf(StatusPane::SortKey))) << "key " << expected;
        }
        seen.append(IconOf(StatusPane::SortKey));
    }
    EXPECT_EQ(IconOf(StatusPane::SortKey), sortThree);
    // A key outside one to three stays as it is.
    settings().sortOrder = 7;
    DoubleClick(StatusPane::SortKey, 10);
    EXPECT_EQ(settings().sortOrder, 7);
    // Beyond the clickable part nothing happens.
    DoubleClick(StatusPane::Subcodes, 50);
    // The flag was left off by the second click above, so a click that wrongly counted would show
    // here as true.
    EXPECT_FALSE(settings().l4);
}

TEST_F(StatusBarTest, TheWeightFilterSwitchesOnItsLeftPartAndTakesItsRangeOnItsRight)
{
    settings().weightFilter = false;
    settings().weightMinimum = 0;
    settings().weightMaximum = 100;
    frame->Status().Update();
    const QImage filterOff = IconOf(StatusPane::WeightFilter);

    // The right part of a filter that is off does nothing.
    DoubleClick(StatusPane::WeightFilter, 50);
    EXPECT_FALSE(settings().weightFilter);
    DoubleClick(StatusPane::WeightFilter, 5);
    EXPECT_TRUE(settings().weightFilter);
    // The range is written in the pane only while the filter is on; switching it off below empties
    // the text.
    EXPECT_EQ(frame->Status().Pane(StatusPane::WeightFilter)->text(), QStringLiteral("0 - 100"));
    EXPECT_NE(IconOf(StatusPane::WeightFilter), filterOff);

    // A range of 80 to 20 is stored as 20 to 20.
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CWeightRangeDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The lower value goes in while the upper one is still 100, so 80 is valid at that moment;
        // the 20 that follows then falls below it.
        dialog->LowerEdit()->setValue(80);
        dialog->UpperEdit()->setValue(20);
        dialog->accept();
    });
    DoubleClick(StatusPane::WeightFilter, 50);
    EXPECT_EQ(settings().weightMinimum, 20);
    EXPECT_EQ(settings().weightMaximum, 20);
    EXPECT_EQ(frame->Status().Pane(StatusPane::WeightFilter)->text(), QStringLiteral("20 - 20"));

    DoubleClick(StatusPane::WeightFilter, 5);
    EXPECT_FALSE(settings().weightFilter);
    EXPECT_EQ(frame->Status().Pane(StatusPane::WeightFilter)->text(), QString());
    EXPECT_EQ(IconOf(StatusPane::WeightFilter), filterOff);
}

TEST_F(StatusBarTest, TheDefaultWeightIsAskedForAndCodingsOfTheOldOneFollow)
{
    // The old default is 0, the same weight the coding below gets, which is what makes that coding
    // follow the change.
    g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QStringLiteral("0"));
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    const qint32 anna = document.NewDocument(group, QStringLiteral("Anna"), {}, {});
    CodeRecord code;
    code.name = QStringLiteral("Work");
    const qint32 work = document.NewCode(code);
    // Weight 0 equals the default in force, so the change to 40 has to rewrite this row as well as
    // the option.
    const qint32 coding = doctest::AddRow(db(), ObjectKind::Codings,
                                          {{CodingField::Document, anna}, {CodingField::Code, work},
                                           {CodingField::Weight, 0}, {CodingField::FinishChar, 4}});
    frame->Status().Update();

    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<NumberEntryDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->Edit()->setValue(40);
        dialog->accept();
    });
    DoubleClick(StatusPane::Weight, 10);
    EXPECT_EQ(g_qdaOptions.GetInt(QdaOption::DefaultWeight), 40);
    EXPECT_EQ(frame->Status().Pane(StatusPane::Weight)->text(), QStringLiteral("40"));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Weight), 40);

    // Cancel changes nothing.
    WhenModalShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    DoubleClick(StatusPane::Weight, 10);
    // Still the 40 from the accepted dialog.
    EXPECT_EQ(g_qdaOptions.GetInt(QdaOption::DefaultWeight), 40);
}

}  // namespace

TEST_F(StatusBarTest, AnotherProjectShowsItsOwnCountsAtOnce)
{
    // This project: one document shown, coded three times, all activated.
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    const qint32 anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
    CodeRecord code;
    code.name = QStringLiteral("Work");
    const qint32 work = document.NewCode(code);
    // Three codings of one code in one document: the panes must still read 1 and 1, as they count
    // documents and codes rather than codings.
    for (const qint32 start : {0, 5, 8})
        doctest::AddRow(db(), ObjectKind::Codings,
                        {{CodingField::Document, anna}, {CodingField::Code, work}, {CodingField::StartChar, start},
                         {CodingField::FinishChar, start + 2}});
    ASSERT_TRUE(document.RecountCodings());
    ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, anna, true));
    ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Codes, work, true));
    QCoreApplication::processEvents();
    frame->Status().Update();
    // Reads the panes anew at each call, so the same lambda serves before and after the switch of
    // project.
    const auto shown = [this] {
        QStringList texts;
        for (const int pane : {StatusPane::Documents, StatusPane::Codes})
            texts.append(frame->Status().Pane(pane)->text());
        return texts;
    };
    // Makes sure that the zeros expected at the end are a real change and not the state from the
    // start.
    ASSERT_EQ(shown(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));

    // The idle refresh held back: what shows is what the opening wrote.
    for (QTimer* timer : frame->Status().findChildren<QTimer*>())
        timer->stop();
    OpenThroughMenu(MakeProject(QStringLiteral("Other.kv4")));
    ASSERT_TRUE(OpenPath().endsWith(QStringLiteral("Other.kv4")));
    // Nothing is activated in the new project. A 1 here would be left over from the project
    // before.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
}
