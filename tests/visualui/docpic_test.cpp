// The document portrait window: its layout, the clicks that follow a
// coding, the switches and their settings, and the picture it paints.

#include "common/eventwait.h"
#include "visual/docpicdlg.h"

#include "common/screenshots.h"
#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "document/listnotifyinfo.h"
#include "foundation/colorhelpers.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"
#include "ui/commandtoolbar.h"
#include "ui/treeimages.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The positions in these tests count on 30 columns by 40 rows, numbered row by row: column 1 of
// row 1 is 30 + 1 = 31, and the last cell is 1199.
constexpr int kSlices = DocPicDlg::kSlices;

class DocPicTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no window is built without its
    // strings. The profile lies in the test's own temporary folder, which keeps switches and
    // placement written by one test out of the next.
    void SetUp() override
    {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
    }
    void TearDown() override
    {
        while (!portraits.isEmpty())
            delete portraits.takeLast();
        // No event loop runs between tests. Windows that were closed but still wait for their
        // deferred deletion are destroyed here, while the string store is open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_pStringStore->Close();
        g_program = {};
    }
    /// Four tables told apart: the table index is every slice's coding.
    DocPicDlg* Make(qint32 document)
    {
        // The window enters itself in the list it is given, and TearDown deletes what the list
        // holds. A test that deletes a window itself relies on the window leaving the list again.
        auto* window = new DocPicDlg(nullptr, &portraits, document);
        window->m_documentName = QStringLiteral("Group\\Interview: 1");
        const quint32 palette[4] = {MakeColor(200, 40, 40), MakeColor(40, 160, 40), MakeColor(40, 40, 200),
                                    MakeColor(230, 180, 20)};
        // The uncoded cells stay white with coding 0. With t = 2 the coded cells are 120 to 179,
        // in rows 4 and 5, with coding 102. No cell is coded in two tables, so a click shows which
        // table answered.
        for (int t = 0; t < 4; ++t) {
            window->m_colours[t].fill(0xFFFFFF, kSlices);
            window->m_codings[t].fill(0, kSlices);
            // Rows 2t and 2t + 1 are coded.
            for (int k = 60 * t; k < 60 * t + 60; ++k) {
                window->m_colours[t][k] = palette[t];
                window->m_codings[t][k] = quint32(100 + t);
            }
        }
        // The code is tested before the cast because static_cast checks nothing: a record of
        // another kind must not be read as an IdListNotifyInfo.
        window->SetRequestSink([this](NotifyHead& record) {
            if (record.code == RequestCode::FollowItem) {
                const auto& info = static_cast<IdListNotifyInfo&>(record);
                followed.append({info.kind, info.itemId});
            }
        });
        return window;
    }

    testutil::TempDir dir;
    QList<DocPicDlg*> portraits;
    QList<QPair<qint32, qint32>> followed;
};

TEST_F(DocPicTest, CellsFitAndCentreInTheWindow)
{
    CDocPicWnd portrait;
    QList<quint32> colours(kSlices, 0xFFFFFF), codings(kSlices, 0);
    portrait.SetTables(&colours, &codings);
    const struct {
        QSize size;
        int side;
        QPoint origin;
    } cases[] = {{{300, 400}, 10, {0, 0}}, {{301, 400}, 10, {0, 0}}, {{330, 400}, 10, {15, 0}},
                 {{300, 500}, 10, {0, 50}}, {{29, 400}, 0, {14, 200}}};
    // The side is the smaller of width / 30 and height / 40 in whole pixels, and half of what is
    // left over goes before the grid. At 330 x 400 that is min(11, 10) = 10 and (330 - 300) / 2 =
    // 15. At 29 x 400 no cell fits, so the side is 0 and the origin is half the window.
    for (const auto& c : cases) {
        portrait.resize(c.size);
        EXPECT_EQ(portrait.CellSide(), c.side) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(portrait.GridOrigin(), c.origin) << c.size.width() << "x" << c.size.height();
    }
    portrait.resize(300, 400);
    // Cell 31 (row 1, column 1) spans 10..19; its border pixel belongs to none.
    EXPECT_EQ(portrait.SliceAt({15, 15}), 31);
    EXPECT_EQ(portrait.SliceAt({10, 15}), -1);
    // Column 29 of row 39: 39 * 30 + 29 = 1199, so the last pixel of a window that fits exactly
    // still belongs to a cell.
    EXPECT_EQ(portrait.SliceAt({299, 399}), 1199);
    // A table of another size paints nothing and hit-tests nothing.
    QList<quint32> short_(10, 0);
    portrait.SetTables(&short_, &short_);
    EXPECT_EQ(portrait.SliceAt({15, 15}), -1);
}

TEST_F(DocPicTest, AClickFollowsTheCodingOfItsCell)
{
    DocPicDlg* window = Make(7);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
    CDocPicWnd* portrait = window->Portrait();
    portrait->resize(300, 400);
    // Both switches off: table 0, rows 0 and 1 coded with 100.
    QTest::mouseClick(portrait, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed[0], qMakePair(qint32(ObjectKind::Codings), qint32(100)));
    // A cell without a coding sends nothing.
    QTest::mouseClick(portrait, Qt::LeftButton, {}, QPoint(15, 395));
    EXPECT_EQ(followed.size(), 1);
    // A right click neither.
    QTest::mouseClick(portrait, Qt::RightButton, {}, QPoint(15, 15));
    EXPECT_EQ(followed.size(), 1);

    // Full view + 2 × intersect chooses the table: on, off → 1; on, on → 3; off, on → 2.
    const struct {
        int command;
        qint32 coding;
    } steps[] = {{DocPicDlg::FullView, 101}, {DocPicDlg::Intersect, 103}, {DocPicDlg::FullView, 102}};
    // Each trigger flips one switch and leaves the other, so the steps depend on their order. The
    // click goes to the first row that the expected table codes, at y = 25, 65 and 45. The other
    // tables have no coding there, so a wrong choice would leave the previous entry last.
    for (const auto& step : steps) {
        window->ToolBar()->CommandAction(step.command)->trigger();
        const int row = 2 * (step.coding - 100);
        QTest::mouseClick(portrait, Qt::LeftButton, {}, QPoint(15, row * 10 + 5));
        ASSERT_FALSE(followed.isEmpty());
        EXPECT_EQ(followed.last().second, step.coding) << step.command;
    }
    EXPECT_FALSE(window->ToolBar()->CommandAction(DocPicDlg::FullView)->isChecked());
    EXPECT_TRUE(window->ToolBar()->CommandAction(DocPicDlg::Intersect)->isChecked());
}

TEST_F(DocPicTest, SwitchesAreKeptAndThePortraitLeavesTheList)
{
    DocPicDlg* window = Make(7);
    window->show();
    window->RunCommand(DocPicDlg::FullView);
    window->RunCommand(DocPicDlg::Circles);
    EXPECT_TRUE(window->Portrait()->Circles());
    DocPicDlg* other = Make(8);
    other->show();
    EXPECT_EQ(portraits.size(), 2);
    // The close leads to a deferred deletion, which is carried out by hand here because no event
    // loop is running. The list is compared after it.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(portraits, QList<DocPicDlg*>({other}));
    const PrivateProfile profile(g_program.ProfilePath);
    // The default of -1 tells a missing key from a switch stored as off: Intersect was not
    // touched, yet it has to be there as 0.
    EXPECT_EQ(profile.GetInt(QStringLiteral("dlgDocPic"), QStringLiteral("FullView"), -1), 1);
    EXPECT_EQ(profile.GetInt(QStringLiteral("dlgDocPic"), QStringLiteral("Intersect"), -1), 0);
    EXPECT_EQ(profile.GetInt(QStringLiteral("dlgDocPic"), QStringLiteral("Circles"), -1), 1);

    DocPicDlg* reopened = Make(9);
    reopened->show();
    EXPECT_TRUE(reopened->FullViewOn());
    EXPECT_TRUE(reopened->Portrait()->Circles());
    EXPECT_TRUE(reopened->ToolBar()->CommandAction(DocPicDlg::Circles)->isChecked());
    EXPECT_TRUE(reopened->windowTitle().endsWith(QStringLiteral(": Group\\Interview: 1")));
}

TEST_F(DocPicTest, PlacementIsKeptAsTenNumbersAndTheIconIsTheFramesEighteenth)
{
    const QString section = QStringLiteral("dlgDocPic");
    const QString key = QStringLiteral("WindowPos");
    const QSize built(314, 436);
    // Only a text of ten numbers places the window; anything else leaves it
    // at the size it was built with.
    const struct {
        // The last four numbers are left, top, right and bottom, so the size is a difference: 340
        // - 40 = 300 and 480 - 60 = 420. The sixth case has 40 on both sides, an empty width, and
        // is refused.
        const char* text;
        QRect placed;
    } cases[] = {{"0,1,0,0,0,0,40,60,340,480", QRect(40, 60, 300, 420)},
                 {"0,3,0,0,0,0,10,20,330,470", QRect(10, 20, 320, 450)},
                 {"40,60,300,420", QRect()},
                 {"0,1,0,0,0,40,60,340,480", QRect()},
                 {"0,1,0,0,0,0,40,60,340,x", QRect()},
                 {"0,1,0,0,0,0,40,60,40,480", QRect()},
                 {"", QRect()}};
    for (const auto& c : cases) {
        PrivateProfile(g_program.ProfilePath).WriteString(section, key, QString::fromLatin1(c.text));
        DocPicDlg* window = Make(7);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
        if (c.placed.isValid())
            EXPECT_EQ(window->isMaximized() ? window->normalGeometry() : window->geometry(), c.placed) << c.text;
        else
            EXPECT_EQ(window->size(), built) << c.text;
        delete window;
    }

    // Closing keeps the place in the same form; the next portrait opens there.
    DocPicDlg* window = Make(7);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
    window->setGeometry(30, 50, 320, 440);
    const QRect placed = window->geometry();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString kept = PrivateProfile(g_program.ProfilePath).GetString(section, key);
    WindowPlacement read;
    ASSERT_TRUE(WindowPlacement::Read(kept, read)) << qPrintable(kept);
    EXPECT_EQ(read.normal, placed);
    EXPECT_EQ(read.showCommand, int(WindowPlacement::Normal));
    DocPicDlg* reopened = Make(8);
    reopened->show();
    EXPECT_EQ(reopened->geometry(), placed);

    const QImage icon = reopened->windowIcon().pixmap(TreeImages::kImageSize).toImage().convertToFormat(
        QImage::Format_ARGB32);
    EXPECT_EQ(icon, TreeImages::NodeImages().value(18).toImage().convertToFormat(QImage::Format_ARGB32));
    // Two null images are equal, so the comparison above would also pass if neither icon existed.
    EXPECT_FALSE(icon.isNull());
}

TEST_F(DocPicTest, PictureIsSavedUnderItsProposedName)
{
    DocPicDlg* window = Make(7);
    window->show();
    EXPECT_EQ(window->ProposedPictureName().left(7), QStringLiteral("DocPic_"));
    EXPECT_FALSE(window->ProposedPictureName().contains(u':'));
    EXPECT_FALSE(window->ProposedPictureName().contains(QStringLiteral("Group")));
    testutil::ScriptedMessages messages;
    const QString path = dir.file(QStringLiteral("portrait.png"));
    messages.files = {{path}};
    window->RunCommand(SharedCommand::SaveToFile);
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_EQ(messages.prompts[0].path, window->ProposedPictureName());
    // A file that was not written loads as a null image of size 0 x 0 and fails here too.
    EXPECT_EQ(QImage(path).size(), window->Portrait()->size());
}

TEST_F(DocPicTest, PortraitMatchesItsReference)
{
    DocPicDlg* window = Make(7);
    window->show();
    window->RunCommand(DocPicDlg::Intersect);   // table 2: rows 4 and 5
    // One pixel wider than 30 cells of 10: the spare column at the right is part of the reference.
    window->Portrait()->resize(301, 400);
    EXPECT_TRUE(testutil::MatchesReferenceImage(window->Portrait()->Render(),
                                                QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/docpic_squares.png")));
    window->RunCommand(DocPicDlg::Circles);
    // The circles are taken from the widget by grab, the squares above from Render, so both ways
    // of painting are held against a reference.
    EXPECT_TRUE(testutil::MatchesReferenceImage(window->Portrait()->grab().toImage(),
                                                QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/docpic_circles.png")));
}

}  // namespace
