// The display options of the browser's coding stripes: opened from the
// browser's menu button or an empty spot of the stripes, clicked as a user
// does, and what they change.

#include "common/eventwait.h"
#include "app/mainframe.h"
#include "browser/browserfixture.h"
#include "browser/framefixture.h"
#include "ui/colourchecklist.h"
#include "browser/displayoptionsdlg.h"
#include "foundation/options.h"
#include "panes/objcombobox.h"
#include "app/requestrouter.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

using doctest::RtfOf;

// Opens the popup from its two entry points, changes its controls with clicks and keys, and reads
// the result from the browser's options, the project's colour filter and the visibility of the
// stripes. Changes stay inside the popup until it is accepted; a click outside drops them. Two
// codings that differ in author and colour let a single filter hide exactly one of them. The last
// tests check where the popup is placed and how it looks. COLORREF keeps red in the lowest byte,
// so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr int kPaneMenuButton = 20113;

class DisplayOptions : public browsertest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        const qint32 group = AddGroup(QStringLiteral("G"));
        document = AddDocument(group, QStringLiteral("Anna"),
                               RtfOf({QStringLiteral("Bees and honey in the garden.")}));
        const qint32 honey = AddCode(QStringLiteral("Honey"), 0, qint32(kRed));
        const qint32 bees = AddCode(QStringLiteral("Bees"), 0, qint32(kBlue));
        // The codings are added against their order in the text: Ann's red one covers "honey", 9
        // to 14, and Ben's blue one "Bees", 0 to 4. The stripes follow the text, so Ben comes
        // first in VisibleAuthors.
        AddCoding(document, honey, 9, 14, {{CodingField::Author, QStringLiteral("Ann")}, {CodingField::IsText, 1}});
        AddCoding(document, bees, 0, 4, {{CodingField::Author, QStringLiteral("Ben")}, {CodingField::IsText, 1}});
        ASSERT_TRUE(doc.SetOpenDocument(document, OpenMode::ActiveTab));
        ASSERT_EQ(browser().GetStripeCount(), 2);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test at once and may leave its popup open. The popup is closed
        // before the base fixture takes down the frame.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        FrameTest::TearDown();
    }
    // Gives null both when no popup is open and when the active one is of another type, so a test
    // can use it to check for opening and for closing.
    static DisplayOptionsDlg221* Popup()
    {
        return qobject_cast<DisplayOptionsDlg221*>(QApplication::activePopupWidget());
    }
    /// The authors of the visible stripes, in stripe order.
    QStringList VisibleAuthors()
    {
        QStringList authors;
        // Hidden stripes still count in GetStripeCount, so the visible flag of each one decides
        // and not the number of stripes.
        for (int n = 0; n < browser().GetStripeCount(); ++n)
            if (browser().StripeAt(n).visible)
                authors.append(browser().StripeAt(n).row.Author);
        return authors;
    }
    // Aims 8 pixels from the left edge, where the box of a check box is. The middle of a wide one
    // may lie beyond its label, where a click does not toggle it.
    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2)); }
    static void ClickCheck(DisplayOptionsDlg221& popup, int row)
    {
        QTest::mouseClick(popup.List()->viewport(), Qt::LeftButton, {}, popup.List()->CheckRect(row).center());
    }

    qint32 document = 0;
};

}  // namespace

TEST_F(DisplayOptions, TheMenuButtonOpensThemAndAClickOutsideChangesNothing)
{
    const StripeDisplayOptions before = browser().GetDisplayOptions();
    browser().OnCaptionCommand(kPaneMenuButton);
    // The popup deletes itself after closing, so it is held in a QPointer that turns null and can
    // be waited for.
    QPointer<DisplayOptionsDlg221> popup = Popup();
    ASSERT_FALSE(popup.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.data(), testutil::kEventWaitMs));
    EXPECT_EQ(popup->Flag(DisplayOptionsDlg221::kTitlesId)->isChecked(), before.titles);
    EXPECT_EQ(popup->Flag(DisplayOptionsDlg221::kOneCoderId)->isChecked(), before.oneCoder);
    ASSERT_EQ(popup->CoderCombo()->count(), 2);
    EXPECT_EQ(popup->CoderCombo()->ComboBoxItemText(0), QStringLiteral("Ann"));
    // The coder list is usable only while the one-coder box is ticked, which is why it is disabled
    // here and enabled after the click below.
    EXPECT_FALSE(popup->CoderCombo()->isEnabled());
    EXPECT_EQ(popup->m_colors.size(), 2);

    // Changes inside the popup, then a click outside it.
    Click(popup->Flag(DisplayOptionsDlg221::kOneCoderId));
    EXPECT_TRUE(popup->CoderCombo()->isEnabled());
    Click(popup->Flag(DisplayOptionsDlg221::kTitlesId));
    // Together with the two boxes this changes all three kinds of setting: a flag, the coder
    // restriction and the colour filter. The checks at the end show that none of them got out.
    ClickCheck(*popup, 0);
    // The point is relative to the popup, up and left of its corner. An open popup receives mouse
    // events outside its own area too, so it sees this click and closes.
    QTest::mouseClick(popup.data(), Qt::LeftButton, {}, QPoint(-20, -20));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), testutil::kEventWaitMs);

    const StripeDisplayOptions after = browser().GetDisplayOptions();
    EXPECT_EQ(after.titles, before.titles);
    EXPECT_EQ(after.oneCoder, before.oneCoder);
    EXPECT_TRUE(doc.GetProgramLists().codingsColorFilter.isEmpty());
    EXPECT_EQ(VisibleAuthors(), (QStringList{QStringLiteral("Ben"), QStringLiteral("Ann")}));
}

TEST_F(DisplayOptions, OkChangesWhichStripesShow)
{
    // An empty spot of the stripes asks for the codings' menu without an item.
    IdListNotifyInfo request(RequestCode::ContextMenu);
    request.kind = ObjectKind::Codings;
    request.itemId = 0;
    request.point = frame->mapToGlobal(QPoint(100, 100));
    ASSERT_TRUE(frame->Requests().Route(request));
    DisplayOptionsDlg221* popup = Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));

    // Only Ben's codings.
    Click(popup->Flag(DisplayOptionsDlg221::kOneCoderId));
    popup->CoderCombo()->setFocus();
    // The coders are listed as Ann, Ben, so the End key selects Ben. The one-coder box has to be
    // ticked first, or the list would not take the key.
    QTest::keyClick(popup->CoderCombo(), Qt::Key_End);
    EXPECT_EQ(popup->CoderCombo()->GetCurrentText(), QStringLiteral("Ben"));
    Click(popup->Flag(DisplayOptionsDlg221::kColourAllId));
    QTest::mouseClick(FindControl(popup, 1), Qt::LeftButton);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(VisibleAuthors(), QStringList{QStringLiteral("Ben")});
    // A copy of the browser's options, taken after the popup has closed, so it shows what was
    // handed over and not what the controls held.
    StripeDisplayOptions options = browser().GetDisplayOptions();
    EXPECT_TRUE(options.oneCoder);
    EXPECT_EQ(options.coder, QStringLiteral("Ben"));
    EXPECT_TRUE(options.colourAll);

    // Every coder again, but only the red codings.
    ASSERT_TRUE(frame->Requests().Route(request));
    // The first popup has closed, so the pointer is fetched again. The new one starts from the
    // options just accepted, with the one-coder box ticked, and the next click on it turns the
    // restriction off.
    popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Flag(DisplayOptionsDlg221::kOneCoderId)->isChecked());
    Click(popup->Flag(DisplayOptionsDlg221::kOneCoderId));
    // The index in m_colors is also the row in the list, which has no fixed rows above the
    // colours. Looking it up keeps the test independent of their order.
    const int red = int(popup->m_colors.indexOf(kRed));
    ASSERT_GE(red, 0);
    ClickCheck(*popup, red);
    QTest::mouseClick(FindControl(popup, 1), Qt::LeftButton);
    // An empty filter lets every colour show. With red as its only entry it shows Ann's coding and
    // hides Ben's blue one.
    EXPECT_EQ(doc.GetProgramLists().codingsColorFilter, QList<quint32>{kRed});
    EXPECT_EQ(VisibleAuthors(), QStringList{QStringLiteral("Ann")});
    EXPECT_FALSE(browser().GetDisplayOptions().oneCoder);
}

TEST_F(DisplayOptions, ThePopupStaysInsideTheWorkArea)
{
    // The popup keeps 5 pixels from each edge of the area. At x 900 a width of 260 would reach
    // 1160, so x becomes 1000 - 5 - 260 = 735; at y 700 the height of 330 gives 800 - 5 - 330 =
    // 465. The last case corrects both axes at once, and the first already fits and stays put.
    const QRect area(0, 0, 1000, 800);
    const QSize size(260, 330);
    const struct {
        QPoint point;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {100, 100}},
        {{-40, 100}, {5, 100}},
        {{900, 100}, {1000 - 5 - 260, 100}},
        {{100, 700}, {100, 800 - 5 - 330}},
        {{990, 790}, {1000 - 5 - 260, 800 - 5 - 330}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayOptionsDlg221::PlaceInside(c.point, size, area), c.expected) << c.point.x() << "," << c.point.y();

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    IdListNotifyInfo request(RequestCode::ContextMenu);
    request.kind = ObjectKind::Codings;
    // Almost at the bottom right corner of the real work area, where the popup cannot open down
    // and to the right and has to be moved on both axes.
    request.point = screen.bottomRight() - QPoint(2, 2);
    ASSERT_TRUE(frame->Requests().Route(request));
    DisplayOptionsDlg221* popup = Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
    // The outer frame is measured once the window is exposed, when its final position and size are
    // known.
    const QRect shown = popup->frameGeometry();
    EXPECT_TRUE(screen.adjusted(5, 5, -5, -5).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in " << screen.width()
        << "x" << screen.height();
}

TEST(DisplayOptionsLook, LooksAsRecorded)
{
    // This test uses no fixture and no project, so it opens the string table itself and fills the
    // popup's fields by hand before showing it.
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    auto* popup = new DisplayOptionsDlg221(nullptr);
    popup->m_options.oneCoder = true;
    popup->m_options.coder = QStringLiteral("Ben");
    popup->m_coders = {QStringLiteral("Ann"), QStringLiteral("Ben")};
    popup->m_colors = {0x008000, 0x0000FF, 0x800000, 0x123456};
    // Two of the four colours are in the filter, so the picture shows ticked and unticked rows
    // side by side.
    popup->m_filter = {0x0000FF, 0x123456};
    popup->m_point = QPoint(20, 20);
    QPointer<DisplayOptionsDlg221> guard(popup);
    popup->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
    EXPECT_EQ(popup->CoderCombo()->GetCurrentText(), QStringLiteral("Ben"));
    EXPECT_TRUE(testutil::MatchesReferenceImage(
        popup, testutil::DataPath(QStringLiteral("screenshots/browser/displayoptions.png"))));
    popup->close();
    // The popup deletes itself after close(). The test waits for that before it closes the string
    // table, so the popup does not outlive it.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), testutil::kEventWaitMs);
    g_pStringStore->Close();
}
