// The editors over a list cell and the list search popup.

#include "common/eventwait.h"
#include "ui/inplaceedit.h"
#include "ui/listsearchpopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives in-place cell editors with simulated keys and focus changes, and checks the reports they
// emit, the text they write into the caller's variable and their deletion. The fixture shows a
// list, opens an editor over its first cell and records each signal as a pair: 1030 for changed or
// 1031 for unchanged, then the signal's flag. Closing an editor takes two rounds, queued calls and
// then deferred deletions, so settle or leave must run before a test checks that its pointer went
// null. The later tests run the search popup over words held in memory; they share its static
// history.
void settle();

/// A list with a second widget to take the focus away from an editor.
class CellEditing : public testing::Test {
protected:
    void SetUp() override
    {
        list.addItems({"alpha", "beta", "gamma"});
        list.resize(300, 200);
        list.show();
        QApplication::setActiveWindow(&list);
        // Focus changes reach an editor only in an active window, so a test body is not run when
        // this wait fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list, testutil::kEventWaitMs));
    }

    /// An editor over the first cell editing `target`, with its reports counted.
    template <typename Editor>
    Editor* open(QString* target, qint32* data = nullptr)
    {
        auto* editor = new Editor(&list, 40);
        editor->setGeometry(list.visualItemRect(list.item(0)));
        // Both signals are connected before the target and the focus are set, so a report made
        // that early would be recorded too.
        QObject::connect(editor, &Editor::changed, [this](int flag) { reports.push_back({1030, flag}); });
        QObject::connect(editor, &Editor::unchanged, [this](int flag) { reports.push_back({1031, flag}); });
        editor->show();
        // The editor hands its result back through these pointers, so the caller's variables must
        // live until it has closed.
        editor->SetTarget(target, data);
        editor->setFocus();
        return editor;
    }
    void retype(QWidget* field, const QString& text)
    {
        // Selecting everything makes the typed text replace the old one. Empty text needs the
        // Delete key, because typing nothing would leave the selected text in place.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    /// Takes the focus away, as a click elsewhere does, and lets a pending close run.
    void leave()
    {
        list.setFocus(Qt::MouseFocusReason);
        settle();
    }

    QListWidget list;
    // Signal code and flag in order of arrival. The tests expect flag 1 after Enter and 0 after a
    // focus loss or Escape.
    std::vector<std::pair<int, int>> reports;
};

using Report = std::pair<int, int>;

/// Runs queued calls and the deletions they asked for.
void settle()
{
    // The order matters: a queued call may ask for a deletion, and processEvents does not itself
    // carry out deferred deletions, so these are sent explicitly afterwards.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(CellEditing, LeavingReportsWhetherTheTextChanged)
{
    struct Case {
        const char* name;
        const char* typed;
        Report report;
        const char* target;
    };
    // The text is compared as typed but stored trimmed. So " alpha " differs from "alpha" and
    // gives 1030, while the target still ends as "alpha".
    const std::vector<Case> cases = {
        {"changed", "delta", {1030, 0}, "delta"},
        {"typed back to the start", "alpha", {1031, 0}, "alpha"},
        {"blanks are a change, but not kept", " alpha ", {1030, 0}, "alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        QString target = QStringLiteral("alpha");
        // The editor deletes itself, so it is held by a QPointer, which turns null instead of
        // dangling.
        QPointer<CInplaceEdit> editor = open<CInplaceEdit>(&target);
        retype(editor, QString::fromLatin1(c.typed));
        leave();
        // Fatal on purpose: reports[0] below would read past the end of an empty vector.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.report);
        EXPECT_EQ(target, c.target);
        EXPECT_TRUE(editor.isNull());   // closed and deleted
    }
}

TEST_F(CellEditing, EnterReportsAndStaysOpenEscapeCancels)
{
    QString target = QStringLiteral("alpha");
    QPointer<CInplaceEdit> editor = open<CInplaceEdit>(&target);
    retype(editor, QStringLiteral(" new "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(reports, (std::vector<Report>{{1030, 1}}));
    EXPECT_EQ(target, "new");
    QCoreApplication::processEvents();
    ASSERT_FALSE(editor.isNull());
    // Leaving afterwards does not report the same text again.
    leave();
    // Enter made "new" the text to compare with, so leaving without further typing adds 1031 with
    // flag 0.
    EXPECT_EQ(reports, (std::vector<Report>{{1030, 1}, {1031, 0}}));

    reports.clear();
    target = QStringLiteral("alpha");
    // The first editor is gone by now, since leave closed it; the pointer and the target are used
    // again for the second.
    editor = open<CInplaceEdit>(&target);
    retype(editor, QStringLiteral("zzz"));
    QTest::keyClick(editor, Qt::Key_Escape);
    leave();
    EXPECT_EQ(reports, (std::vector<Report>{{1031, 0}}));   // no second report on focus loss
    EXPECT_EQ(target, "alpha");
    EXPECT_TRUE(editor.isNull());
}

TEST_F(CellEditing, TheEditGrowsWithItsText)
{
    QString target = QStringLiteral("a");
    CInplaceEdit* editor = open<CInplaceEdit>(&target);
    editor->resize(60, 20);
    retype(editor, QString(40, QLatin1Char('w')));
    EXPECT_GT(editor->width(), 60);
    retype(editor, QStringLiteral("w"));
    // The width follows the text plus 20 pixels, but never falls below the 40 given in open. A "w"
    // 12 pixels wide gives 32, so 40 is expected. The list's font is used for measuring.
    EXPECT_EQ(editor->width(), std::max(40, 20 + list.fontMetrics().horizontalAdvance(QStringLiteral("w"))));
    editor->EndEdit();
}

TEST_F(CellEditing, TheComboGivesTheChosenEntrysData)
{
    QString target = QStringLiteral("one");
    // No entry carries -1, so the 2 expected below can only come from the chosen entry.
    qint32 data = -1;
    QPointer<CInplaceCombo> combo = open<CInplaceCombo>(&target, &data);
    combo->addItem(QStringLiteral("one"), 1);
    combo->addItem(QStringLiteral("two"), 2);
    // The entries are added after open, so the shown text is first set to the start value;
    // choosing the second entry then counts as a change.
    combo->setEditText(QStringLiteral("one"));
    combo->setCurrentIndex(1);
    leave();
    EXPECT_EQ(reports, (std::vector<Report>{{1030, 0}}));
    EXPECT_EQ(target, "two");
    EXPECT_EQ(data, 2);
    EXPECT_TRUE(combo.isNull());
}

// An editable combo box completes what is typed with the rest of the first
// entry it begins, and takes Enter to accept that when the key reaches its
// line edit. The in-place combo shows what was typed and Enter reports it.
TEST_F(CellEditing, TheComboKeepsWhatIsTypedAndEnterReportsIt)
{
    const QString grin = QString::fromUcs4(U"\U0001F600");
    for (const bool toLineEdit : {false, true}) {
        SCOPED_TRACE(toLineEdit ? "keys to the line edit" : "keys to the combo");
        reports.clear();
        QString target;
        QPointer<CInplaceCombo> combo = open<CInplaceCombo>(&target);
        combo->addItems({grin + QStringLiteral(" another row"), QStringLiteral("apple")});
        // An empty combo makes its first added entry current, so the text is cleared again before
        // typing.
        combo->setEditText({});
        QWidget* keys = toLineEdit ? static_cast<QWidget*>(combo->lineEdit()) : combo.data();
        // One key with a character of two units, as a keyboard sends it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, grin);
        QApplication::sendEvent(keys, &press);
        // Completion would have made this the whole first entry, with " another row" behind the
        // character.
        EXPECT_EQ(combo->currentText(), grin);
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_EQ(reports, (std::vector<Report>{{1030, 1}}));
        EXPECT_EQ(target, grin);
        // Enter leaves the combo open, so it is closed explicitly before its deletion is checked.
        combo->EndEdit();
        settle();
        EXPECT_TRUE(combo.isNull());
    }
}

namespace {

/// A list of the test's own that the popup searches.
class WordList : public IRowFinder {
public:
    explicit WordList(QStringList words) : m_words(std::move(words)) {}
    bool RowsLoaded() const override { return loaded; }
    // Searches from start, that row included, and gives -1 when no row matches or start is past
    // the end. The start must not be negative, as it is used as an index.
    int FindRow(int start, int, const QString& text) const override
    {
        for (int i = start; i < m_words.size(); ++i)
            if (RowMatches(m_words[i], text))
                return i;
        return -1;
    }
    void ShowFoundRow(int row, int previous) override { shown.push_back({row, previous}); }

    bool loaded = true;
    // Each found row with the one shown before it, in order; -1 stands for no earlier match.
    std::vector<std::pair<int, int>> shown;

private:
    QStringList m_words;
};

}  // namespace

// The comparison ignores case. Without a star the row must begin with the text; with a leading
// star "VIEW" is found at position 5 of "Interview 12", and a star alone matches any row.
TEST(ListSearch, RowsMatchByStartOrAnywhereWithAStar)
{
    EXPECT_TRUE(RowMatches("Interview 12", "inter"));
    EXPECT_FALSE(RowMatches("Interview 12", "view"));
    EXPECT_TRUE(RowMatches("Interview 12", "*VIEW"));
    EXPECT_TRUE(RowMatches("anything", "*"));
}

TEST(ListSearch, TypingFindsEnterFindsNextEscapeRemembers)
{
    ListSearchPopup::ClearHistory();
    WordList words({"apple", "banana", "avocado", "cherry", "apricot"});
    // Allocated on the heap because WA_DeleteOnClose makes the popup delete itself when Escape
    // closes it.
    auto* popup = new ListSearchPopup(&words, 0, -1, 10, 300, 150);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ListSearchPopup> alive = popup;
    popup->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
    EXPECT_GE(popup->width(), ListSearchPopup::kMinWidth);
    // bottom() is the last pixel row inside the popup, so one is added to get the edge at 300.
    EXPECT_EQ(popup->geometry().bottom() + 1, 300);

    QLineEdit* field = popup->Combo()->lineEdit();
    QTest::keyClicks(field, "a");
    EXPECT_EQ(popup->CurrentMatch(), 0);
    // Enter looks on behind the current match: row 1, "banana", does not begin with "a", so row 2,
    // "avocado", is next.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(popup->CurrentMatch(), 2);
    QTest::keyClicks(field, "p");   // "ap": back to the first row that starts so
    EXPECT_EQ(popup->CurrentMatch(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(popup->CurrentMatch(), 4);
    QTest::keyClick(field, Qt::Key_Return);   // no more: the match stays
    EXPECT_EQ(popup->CurrentMatch(), 4);
    // The last Enter found nothing and so added no pair.
    EXPECT_EQ(words.shown, (std::vector<std::pair<int, int>>{{0, -1}, {2, 0}, {0, 2}, {4, 0}}));

    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(alive.isNull());
    // Only the text present at Escape is remembered, not the "a" that Enter was pressed on
    // earlier.
    EXPECT_EQ(ListSearchPopup::History(), QStringList{"ap"});
    ListSearchPopup::ClearHistory();
}

TEST(ListSearch, HistoryKeepsTwentyDistinctTextsNewestFirst)
{
    ListSearchPopup::ClearHistory();
    for (int i = 0; i < 25; ++i)
        ListSearchPopup::AddToHistory(QString::number(i));
    // After 25 additions the history holds 24 down to 5. Adding 10 again moves it to the front
    // instead of doubling it, so the size stays 20 and 24 comes second.
    ListSearchPopup::AddToHistory(QStringLiteral("10"));
    const QStringList h = ListSearchPopup::History();
    ASSERT_EQ(h.size(), ListSearchPopup::kHistorySize);
    EXPECT_EQ(h.front(), "10");
    EXPECT_EQ(h.count(QStringLiteral("10")), 1);
    EXPECT_EQ(h[1], "24");
    ListSearchPopup::ClearHistory();
}

// The arguments are left edge, width and screen width; the result is left edge and width. A width
// of 150 is raised to 200. At 700, a width of 400 would end at 1100, so it is cut to 300. At 900
// only 100 pixels remain, less than 200, so the popup moves left to 800.
TEST(ListSearch, APopupAtTheRightEdgeStaysOnScreen)
{
    EXPECT_EQ(ListSearchPopup::FitToScreen(100, 150, 1000), (std::pair<int, int>{100, 200}));
    EXPECT_EQ(ListSearchPopup::FitToScreen(700, 400, 1000), (std::pair<int, int>{700, 300}));
    EXPECT_EQ(ListSearchPopup::FitToScreen(900, 400, 1000), (std::pair<int, int>{800, 200}));
}
