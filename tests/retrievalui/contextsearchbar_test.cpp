// The context search bar in a pane's view: opened by the search button,
// one search once typing pauses, the hit counter, next and previous without
// wrapping, and closing; a pane without the search gets no bar.

#include "common/eventwait.h"
#include "segmentsfixture.h"

#include "app/baseview.h"
#include "common/screenshots.h"
#include "document/objectlistregistry.h"
#include "foundation/programpaths.h"
#include "retrieval/contextsearchbar.h"
#include "retrieval/segmentsctrl.h"
#include "ui/textpaneex.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

/// A pane that counts the requests that reach it.
class CountingPane : public SegmentsCtrl {
public:
    bool OnContextSearch(ContextSearchRequest& request) override
    {
        // The code is logged before the base class handles the request, so the list keeps the
        // order of arrival whatever the search finds.
        codes.append(request.code);
        return SegmentsCtrl::OnContextSearch(request);
    }
    QList<qint32> codes;
};

class ContextSearchBar : public segmentstest::SegmentsProject {
protected:
    void SetUp() override
    {
        SegmentsProject::SetUp();
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        // The tests map the pane's position to the view, which Qt allows only for a descendant; so
        // the view is the pane's ancestor, and Qt deletes the pane with it.
        pane = new CountingPane;
        pane->SetOwner(&owner);
        doc.GetRegistry().Register(pane);
        view.SetPane(pane, QStringLiteral("Retrieved Segments"));
        view.resize(520, 360);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testutil::kEventWaitMs));
        Run();
    }
    void TearDown() override
    {
        // The view is a fixture member and outlives TearDown, so the pane is still alive here. It
        // leaves the registry before the base class takes the project down.
        doc.GetRegistry().Unregister(pane);
        g_program = {};
        SegmentsProject::TearDown();
    }

    // The button toggles, so this opens a bar only while none is open; otherwise the click closes
    // the bar and the result is null.
    CContextSearchBar* OpenBar()
    {
        QTest::mouseClick(view.SearchButton(), Qt::LeftButton);
        return view.SearchBar();
    }
    // Only the pane's text is lowered, so the argument must already be lower case.
    qint32 Occurrences(const QString& text) const
    {
        return qint32(pane->Text()->TextMap().text().toLower().count(text));
    }

    // Members are destroyed in reverse order: the view and the pane in it go before the owner the
    // pane refers to.
    segmentstest::DocumentOwner owner{doc};
    CBaseView view{32771};
    CountingPane* pane = nullptr;
};

TEST_F(ContextSearchBar, TypingSearchesOnceAndTheCounterFollows)
{
    CContextSearchBar* bar = OpenBar();
    ASSERT_TRUE(bar);
    QApplication::processEvents();
    EXPECT_EQ(pane->mapTo(&view, QPoint(0, 0)).y(), 50);
    EXPECT_TRUE(bar->Field()->Edit()->hasFocus());

    QSignalSpy searched(bar, &CContextSearchBar::Searched);
    QTest::keyClicks(bar->Field()->Edit(), QStringLiteral("iR"));
    EXPECT_TRUE(pane->codes.isEmpty());  // nothing while typing
    ASSERT_TRUE(searched.wait(testutil::kEventWaitMs));
    EXPECT_EQ(pane->codes, QList<qint32>{ContextSearchCode::Search});
    const qint32 hits = Occurrences(QStringLiteral("ir"));
    ASSERT_GE(hits, 2);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("1 / %1").arg(hits));
    EXPECT_TRUE(testutil::MatchesReferenceImage(&view, QStringLiteral(KORVAN_TEST_DATA_DIR)
                                                           + QStringLiteral("/screenshots/context_search.png")));

    // The first hit is current after a search, so hits - 1 presses reach the last one. The loop
    // presses hits + 1 times; with two hits, the second and third press must leave the counter at
    // 2 / 2.
    for (int step = 0; step <= hits; ++step)
        QTest::keyClick(bar->Field()->Edit(), Qt::Key_Down);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("%1 / %1").arg(hits));
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_Up);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("%1 / %2").arg(hits - 1).arg(hits));
    // Three clicks lead from hit hits - 1 back to the first only when there are at most five hits,
    // so a fixture text with more of them needs more clicks here.
    QTest::mouseClick(bar->PreviousButton(), Qt::LeftButton);
    QTest::mouseClick(bar->PreviousButton(), Qt::LeftButton);
    QTest::mouseClick(bar->PreviousButton(), Qt::LeftButton);
    EXPECT_EQ(bar->CounterText(), QStringLiteral("1 / %1").arg(hits));

    // The letters are added to the ones already in the field, so the bar now looks for a text the
    // pane does not contain.
    QTest::keyClicks(bar->Field()->Edit(), QStringLiteral("zq"));
    ASSERT_TRUE(searched.wait(testutil::kEventWaitMs));
    EXPECT_EQ(bar->CounterText(), QStringLiteral("Not found"));
    bar->Field()->Edit()->selectAll();
    // An emptied field still ends in a Searched signal, but the counter shows 0 / 0 and not the
    // text for a failed search.
    QTest::keyClick(bar->Field()->Edit(), Qt::Key_Backspace);
    ASSERT_TRUE(searched.wait(testutil::kEventWaitMs));
    EXPECT_EQ(bar->CounterText(), QStringLiteral("0 / 0"));
}

TEST_F(ContextSearchBar, ARebuiltPaneIsSearchedAgainAndCloseForgetsTheBar)
{
    CContextSearchBar* bar = OpenBar();
    ASSERT_TRUE(bar);
    QSignalSpy searched(bar, &CContextSearchBar::Searched);
    QTest::keyClicks(bar->Field()->Edit(), QStringLiteral("words"));
    ASSERT_TRUE(searched.wait(testutil::kEventWaitMs));
    EXPECT_EQ(bar->CounterText(), QStringLiteral("1 / 1"));

    // Without D1 the text is gone: the bar searches the new content.
    Activate(ObjectKind::Documents, d1, false);
    Run();
    EXPECT_EQ(bar->CounterText(), QStringLiteral("Not found"));

    // Earlier searches are dropped from the log, so the check below sees just what closing sends:
    // a single Reset.
    pane->codes.clear();
    QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
    EXPECT_EQ(view.SearchBar(), nullptr);
    EXPECT_EQ(pane->codes, QList<qint32>{ContextSearchCode::Reset});
    // The bar is gone for the view at once, but the pane moves up only when the pending layout
    // events have run.
    QApplication::processEvents();
    EXPECT_EQ(pane->mapTo(&view, QPoint(0, 0)).y(), CBaseView::kCaptionHeight);

    // The button toggles: a second press closes the bar it opened.
    ASSERT_TRUE(OpenBar());
    QTest::mouseClick(view.SearchButton(), Qt::LeftButton);
    EXPECT_EQ(view.SearchBar(), nullptr);
}

TEST_F(ContextSearchBar, APaneWithoutTheSearchGetsNoBar)
{
    CBaseView other(32772);
    // Declared after the view and so destroyed first; it has left its parent by the time the view
    // deletes its children.
    QWidget plain;
    other.SetPane(&plain, QStringLiteral("Code System"));
    other.show();
    QTest::mouseClick(other.SearchButton(), Qt::LeftButton);
    EXPECT_EQ(other.SearchBar(), nullptr);
}

}  // namespace
