// The code selection dialogs, the code-frequency table they start from the
// document tree's menus, its transfer into document variables, and the word
// list's context commands that add stop words and find words.

#include "common/eventwait.h"
#include "document/storeaccess.h"
#include "framefixture.h"
#include "store/storeids.h"

#include "app/wordlistfiles.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/textviewerdlg.h"
#include "app/wordfreqcommands.h"
#include "common/screenshots.h"
#include "dictionary/codeselectdlg.h"
#include "dictionary/wordfrequency.h"
#include "dictionary/wordfrequencydlg.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "document/codings.h"
#include "panes/objectlistwindow.h"
#include "retrieval/lexicalengine.h"
#include "store/fielddescriptor.h"
#include "store/topictable.h"
#include "panes/objectlistctrl.h"
#include "app/projectcontroller.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

using namespace frametest;

// Casts the control with this id to T. The cast yields null when the control is of another class,
// and the callers use the result at once, so T has to match the id.
template <class T>
T* Control(QWidget* dialog, int id)
{
    return qobject_cast<T*>(FindControl(dialog, id));
}

/// Ticks or unticks a row as a user does: a click selects it, the space bar flips its box.
void ToggleRow(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    // The click lands 4 pixels inside the right edge, away from a check box at the left, so it
    // only selects the row. The space bar then flips the box exactly once; a click that also hit
    // the box would flip it back.
    const QRect rect = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    QTest::keyClick(list, Qt::Key_Space);
}

// Builds one selectable code. In these tests `level` is the depth the code allows: 1 for a leaf, 3
// for a code that can be followed down to depth 3.
CodeSelItem Item(qint32 code, qint32 parent, qint32 level, const char* name, bool checked = false)
{
    CodeSelItem item;
    item.codeId = code;
    item.parentId = parent;
    item.level = level;
    item.name = QString::fromLatin1(name);
    item.checked = checked;
    return item;
}

/// Codes given out of order: the dialog shows them by parent, then by code.
CodeSelItemArray ThreeCodes()
{
    // Array positions and dialog rows differ, and the tests use both: items[0] is Deep in row 2,
    // items[1] is Leaf in row 0, items[2] is Middle in row 1.
    CodeSelItemArray items;
    items.Add(Item(30, 0, 3, "Deep"));
    items.Add(Item(10, 0, 1, "Leaf"));
    items.Add(Item(20, 0, 2, "Middle"));
    return items;
}

// Opens a fresh project through the real menu and fills it with two documents, three codes, one
// dictionary category and one coding. The tests then work the menus and dialogs as a user would
// and read the results from the store, the settings and the list windows. The numbers they expect
// follow from the few words in documents A and B, so a change to the texts here changes the
// expected counts as well.
class CodeSelectTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The services are handed over before the project is opened and any command runs. They are
        // members of this fixture, and the document holds plain pointers to them until TearDown
        // takes them back.
        document.SetLexicalService(&lexical);
        document.SetWordCounter(&counter);
        document.SetWordTally(&counter);
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Codes.kv4")));
        ASSERT_TRUE(document.GetEngine());
        group = document.NewDocumentGroupNamed(QStringLiteral("G"));
        first = document.NewDocument(group, QStringLiteral("A"),
                                     doctest::RtfOf({QStringLiteral("red work"), QStringLiteral("more red work")}),
                                     QString());
        second = document.NewDocument(group, QStringLiteral("B"), doctest::RtfOf({QStringLiteral("blue green")}),
                                      QString());
        // One record serves all three codes, so `parent` carries over from call to call: it is set
        // for Sub and has to go back to 0, or Mood would become a subcode of Topics too.
        CodeRecord record;
        record.name = QStringLiteral("Topics");
        topics = document.NewCode(record);
        record.name = QStringLiteral("Sub");
        record.parent = topics;
        sub = document.NewCode(record);
        record.name = QStringLiteral("Mood");
        record.parent = 0;
        mood = document.NewCode(record);
        // One category with one entry, "work". That word stands in both paragraphs of A and
        // nowhere in B, which is what the frequency and hit checks count on.
        jobs = doctest::AddRow(db(), ObjectKind::DictionaryCategories,
                               {{CategoryField::Type, 0}, {CategoryField::Name, QStringLiteral("Jobs")},
                                {CategoryField::Number, 5}});
        doctest::AddRow(db(), ObjectKind::DictionaryEntries,
                        {{EntryField::Category, jobs}, {EntryField::Text, QStringLiteral("work")},
                         {EntryField::Flag1, 1}});
        ASSERT_TRUE(first && second && topics && sub && mood && jobs);
        // Sub codes the second paragraph of A, "more red work".
        CodingRecord coding;
        // Positions run through the whole text: "red work" takes 0 to 7, the paragraph break takes
        // 8, so "more red work" starts at 9 and its 13 characters end before 22. The finish is
        // therefore one past the last character, while the paragraphs count from 1.
        coding.TextID = first;
        coding.WordID = sub;
        coding.StartChar = 9;
        coding.FinishChar = 22;
        coding.StartPara = 2;
        coding.FinishPara = 2;
        coding.Weight = 50;
        coding.Text = doctest::RtfOf({QStringLiteral("more red work")});
        qint32 action = 0;
        bool written = false;
        // `written` reports whether the coding was stored. Without it the tables would lack the
        // one counted "work", so the setup stops here instead of letting later counts fail.
        document.GetCodings().AddCoding(coding, action, OverlapMode::Replace, &written, false);
        ASSERT_TRUE(written);
    }
    void TearDown() override
    {
        // The base class is torn down first, while the services are still set. The pointers are
        // cleared afterwards because `lexical` and `counter` are destroyed with this fixture,
        // before anything it inherits.
        FrameTest::TearDown();
        document.SetLexicalService(nullptr);
        document.SetWordCounter(nullptr);
        document.SetWordTally(nullptr);
    }
    TopicDatabase& db() { return StoreAccess::Writable(document); }

    /// 20123 from the menu of the documents root; `fill` works the dialog before OK.
    void CodeFrequenciesFromMenu(std::function<void(CodeSelectDlg*)> fill)
    {
        QMenu* menu = RightClick(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree);
        // The handler is set up before the click, since the command opens a modal dialog and
        // nothing after the click could work it. An ASSERT inside leaves only the lambda; the test
        // itself goes on.
        WhenModalShows([fill](QWidget* modal) {
            auto* dialog = qobject_cast<CodeSelectDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
            QTest::mouseClick(Control<QPushButton>(dialog, CodeSelectDlg::OkButton), Qt::LeftButton);
        });
        ClickCommandIn(menu, 20123);
        QCoreApplication::processEvents();
    }
    QString Setting(const QString& key)
    {
        QString text;
        // An absent key reads as empty.
        static_cast<void>(document.ReadSetting(key, text));
        return text;
    }
    /// The menu of a word list's row, and a click on one of its commands.
    void WordCommand(qint32 row, int command, qint32 kind = ObjectKind::WordFrequencies)
    {
        QMenu* menu = RightClick(kind, row, 0);
        ClickCommandIn(menu, command);
        QCoreApplication::processEvents();
    }
    // Tells whether the menu holds the command at all, enabled or not, and closes the menu so that
    // it does not stay open for the next step. Entries without data, such as separators, read as 0
    // and match no command.
    static bool Offers(QMenu* menu, int command)
    {
        bool found = false;
        for (QAction* action : menu->actions())
            found |= action->data().toInt() == command;
        menu->close();
        return found;
    }
    // Finds the row by its text in field 2. The result is 0 when no row has the word, so a key can
    // be tested like a flag. Look words up again after a new count instead of keeping old keys.
    qint32 WordRow(const QString& word)
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::WordFrequencies, keys);
        for (const qint32 key : std::as_const(keys))
            if (rowfields::TextOfKey(db(), ObjectKind::WordFrequencies, key, 2) == word)
                return key;
        return 0;
    }
    /// The word counter from the Analysis menu with the dialog's values.
    void CountWords()
    {
        WhenModalShows([](QWidget* modal) {
            QTest::mouseClick(Control<QPushButton>(modal, 1), Qt::LeftButton);
        });
        ClickMenuCommand(*frame, kAnalysisMenu, WordFreqCommand::WordCounter);
        QCoreApplication::processEvents();
    }
    // Writes the hits as document:word@paragraph in the order of the keys, so one comparison
    // covers all three values. "work" in the second paragraph of document 7 reads "7:work@2".
    QStringList HitWords()
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::SearchHits, keys);
        QStringList words;
        for (const qint32 key : std::as_const(keys))
            words.append(QStringLiteral("%1:%2@%3")
                             .arg(db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::Document))
                             .arg(rowfields::TextOfKey(db(), ObjectKind::SearchHits, key, SearchHitField::Text))
                             .arg(db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::Paragraph)));
        return words;
    }

    retrieval::LexicalEngine lexical;
    // Takes the address of the document, which does not belong to this class and is therefore
    // there before the counter is built.
    dictionary::WordFrequencyCounter counter{&document};
    qint32 group = 0;
    qint32 first = 0;
    qint32 second = 0;
    qint32 topics = 0;
    qint32 sub = 0;
    qint32 mood = 0;
    qint32 jobs = 0;
};

}  // namespace

// Runs the depth rule through a table of cases. The limit is the smallest level among the ticked
// codes, or 1 with no tick; a depth above the limit is cut down to it. Raising the limit later
// does not bring the old depth back. With Deep and Leaf ticked the limit is min(3, 1) = 1; when
// Leaf is unticked it returns to 3, but the depth stays 1.
TEST_F(CodeSelectTest, TheDepthStaysWithinTheShallowestLeafOfTheTickedCodes)
{
    // Rows by code: Leaf (level 1), Middle (2), Deep (3).
    struct Case {
        const char* what;
        int depth;                 // given by the caller
        QList<int> toggles;        // rows flipped in order
        int button;                // 0, or 3 / 4 clicked last
        // Typing comes after the ticks and the button, so the typed depth meets the final limit: 5
        // with only Middle ticked ends as 2.
        int typed;                 // -1, or a depth typed last
        int depthAfter;
        int limitAfter;
    };
    const Case cases[] = {
        {"nothing ticked: at most 1", 3, {}, 0, -1, 1, 1},
        {"nothing ticked at the start cuts the depth before a tick", 3, {2}, 0, -1, 1, 3},
        {"a deep code allows its depth", 1, {2}, 0, 3, 3, 3},
        {"a leaf among the ticks limits to 1", 3, {2, 0}, 0, -1, 1, 1},
        {"unticking the leaf raises the limit, not the depth", 3, {2, 0, 0}, 0, -1, 1, 3},
        {"a typed depth above the limit is cut", 1, {1}, 0, 5, 2, 2},
        {"check all: the leaf limits", 2, {}, CodeSelectDlg::CheckAllButton, -1, 1, 1},
        {"uncheck all: back to 1", 2, {2}, CodeSelectDlg::UncheckAllButton, -1, 1, 1},
        {"0 stays 0", 0, {}, 0, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new array for each case, because OK writes the ticks into it. The dialog keeps only a
        // pointer, so the array is declared first and outlives the dialog.
        CodeSelItemArray items = ThreeCodes();
        CodeSelectDlg dialog(frame.get());
        // Codes and depth are given before show(), as the opened dialog already has its rows and
        // has cut the depth. That is why a depth of 3 with no tick is 1 before the first row is
        // flipped.
        dialog.m_items = &items;
        dialog.m_depth = c.depth;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
        QListWidget* list = dialog.List();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Leaf"));
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("Deep"));
        for (const int row : c.toggles)
            ToggleRow(list, row);
        if (c.button)
            QTest::mouseClick(Control<QPushButton>(&dialog, c.button), Qt::LeftButton);
        QSpinBox* depth = dialog.DepthBox();
        if (c.typed >= 0) {
            // Selecting all makes the digits replace the old value. Tab then takes the focus away,
            // which makes the spin box settle what was typed.
            depth->setFocus();
            depth->selectAll();
            QTest::keyClicks(depth, QString::number(c.typed));
            QTest::keyClick(depth, Qt::Key_Tab);
        }
        EXPECT_EQ(depth->value(), c.depthAfter);
        EXPECT_EQ(depth->maximum(), c.limitAfter);
        // A depth of 0 leaves the codes aside.
        EXPECT_EQ(list->isEnabled(), c.depthAfter != 0);
        EXPECT_EQ(Control<QPushButton>(&dialog, CodeSelectDlg::CheckAllButton)->isEnabled(), c.depthAfter != 0);
        QTest::mouseClick(Control<QPushButton>(&dialog, CodeSelectDlg::OkButton), Qt::LeftButton);
        // The field passed in by the caller also carries the result, so after OK it holds the cut
        // depth, not the one given at the start.
        EXPECT_EQ(dialog.m_depth, c.depthAfter);
    }
}

// The ticks live in the list widget until the dialog is closed. Both rounds flip the same two
// rows: after OK, Leaf is on and Deep is off in the caller's array, and after Cancel the array
// still has only Deep.
TEST_F(CodeSelectTest, OkWritesTheTicksBackAndCancelLeavesThem)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CodeSelItemArray items = ThreeCodes();
        items[0].checked = true;  // Deep
        ReportCodeSelectDlg dialog(frame.get());
        dialog.m_items = &items;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
        // Not allowed by the caller: the check box rests.
        EXPECT_FALSE(Control<QCheckBox>(&dialog, ReportCodeSelectDlg::OnlyActivated)->isEnabled());
        EXPECT_EQ(dialog.List()->item(2)->checkState(), Qt::Checked);
        ToggleRow(dialog.List(), 0);  // Leaf on
        ToggleRow(dialog.List(), 2);  // Deep off
        // Button 1 is OK and button 2 is Cancel.
        QTest::mouseClick(Control<QPushButton>(&dialog, ok ? 1 : 2), Qt::LeftButton);
        EXPECT_EQ(items[0].checked, !ok);
        EXPECT_EQ(items[1].checked, ok);
        EXPECT_FALSE(items[2].checked);
    }
    // The second part lets the caller's permission switch the check box on, then takes the ticks
    // from the button instead of single rows. Both results must come back with OK.
    CodeSelItemArray items = ThreeCodes();
    ReportCodeSelectDlg dialog(frame.get());
    dialog.m_items = &items;
    dialog.m_allowOnlyActivated = true;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    auto* only = Control<QCheckBox>(&dialog, ReportCodeSelectDlg::OnlyActivated);
    ASSERT_TRUE(only->isEnabled());
    // The click goes to the left end, onto the box itself, since the widget can be wider than its
    // label and a click in its middle may miss.
    QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, only->height() / 2));
    QTest::mouseClick(Control<QPushButton>(&dialog, ReportCodeSelectDlg::CheckAllButton), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
    EXPECT_TRUE(dialog.m_onlyActivated);
    for (const CodeSelItem& item : items)
        EXPECT_TRUE(item.checked);
}

TEST_F(CodeSelectTest, TheCodeFrequencyDialogLooksAsRecorded)
{
    // Leaf and Middle are ticked here. As Leaf allows only depth 1, the given depth of 2 is cut,
    // and the picture belongs to a dialog showing 1.
    CodeSelItemArray items = ThreeCodes();
    items[1].checked = true;
    items[2].checked = true;
    CodeSelectDlg dialog(frame.get());
    dialog.m_items = &items;
    dialog.m_depth = 2;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    // The size is fixed so that the picture can be compared at all, and the pending events are run
    // first so that the new layout is painted.
    dialog.setFixedSize(360, 330);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(&dialog, testutil::DataPath(QStringLiteral("dictionary/codeselectdlg.png"))));
}

// Follows one project through four runs of the command: a table at depth 2, a cancelled dialog,
// the transfer and search from that table, and a run at depth 0. The steps build on each other,
// since the stored choice, the open window and the document variable of one step are what the next
// one checks.
TEST_F(CodeSelectTest, CodeFrequenciesFromTheDocumentMenuFillTheTableAndKeepTheChoice)
{
    // No table yet: the Window menu does not offer it.
    EXPECT_FALSE(MenuOffersEnabled(*frame, kWindowMenu, ListWindowCommand::OverviewList));
    // Topics has a subcode: depth 2 reaches it; Mood is a leaf, not ticked.
    CodeFrequenciesFromMenu([](CodeSelectDlg* dialog) {
        ASSERT_EQ(dialog->List()->count(), 2);  // the top-level codes only
        // The menu of the root takes every document of the project, here A and B.
        EXPECT_EQ(dialog->m_documents.size(), 2);
        // Row 0 is Topics. The tick has to come before the depth is typed: with nothing ticked the
        // limit is 1 and the 2 would be cut.
        ToggleRow(dialog->List(), 0);
        QSpinBox* depth = dialog->DepthBox();
        depth->setFocus();
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("2"));
        QTest::keyClick(depth, Qt::Key_Tab);
    });
    // The choice is stored as a bracketed list of the ticked codes. Sub is reached through the
    // depth, so it does not appear in the list.
    EXPECT_EQ(Setting(QStringLiteral("QntCodes")), QStringLiteral("[%1]").arg(topics));
    EXPECT_EQ(Setting(QStringLiteral("QntDepth")), QStringLiteral("2"));
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Overview);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Mode(), 2);
    // One subcode times two documents makes two rows. B gets its row although nothing in it is
    // coded.
    EXPECT_EQ(db().GetRowCount(ObjectKind::OverviewTable), 2);  // the subcode in each document
    // The Window menu brings the open table back, the same window.
    window->showMinimized();
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::OverviewList);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::Overview), window);
    EXPECT_FALSE(window->isMinimized());

    // The next run starts from that choice; Cancel changes nothing.
    QMenu* menu = RightClick(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree);
    // Both start at values the checks reject, so the test also fails if the dialog never shows.
    bool preTicked = false;
    int depthShown = -1;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CodeSelectDlg*>(modal);
        preTicked = dialog->List()->item(0)->checkState() == Qt::Checked;
        depthShown = dialog->DepthBox()->value();
        QTest::mouseClick(Control<QPushButton>(dialog, CodeSelectDlg::CancelButton), Qt::LeftButton);
    });
    ClickCommandIn(menu, 20123);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preTicked);
    EXPECT_EQ(depthShown, 2);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::Overview), window);

    // The table's category columns go into document variables, summed per document.
    const auto variable = [&] {
        return db().GetTable(ObjectKind::Documents)->Fields().FindByName(QStringLiteral("Jobs"));
    };
    // A shortcut reaches only the active window, so the frame is made active before the key is
    // sent. The table window could otherwise still be in front.
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    const FieldDescriptor* field = variable();
    ASSERT_NE(field, nullptr);
    // A holds "work" twice, but only the one in the paragraph coded with Sub counts, hence 1. B
    // has no such word and gets 0.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, first, field->ID), 1);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, second, field->ID), 0);

    // A row of the table finds its dictionary hits, with their paragraphs.
    QList<qint32> rows;
    // There is one row for each document, so the document field alone is enough to pick the row of
    // A.
    db().GetAllKeys(ObjectKind::OverviewTable, rows);
    qint32 row = 0;
    for (const qint32 key : std::as_const(rows))
        if (db().GetIntValue(ObjectKind::OverviewTable, key, OverviewField::Document) == first)
            row = key;
    ASSERT_NE(row, 0);
    WordCommand(row, 20124, ObjectKind::OverviewTable);
    // Only the hit behind this row is listed: the "work" of the coded paragraph 2, not the one in
    // paragraph 1.
    EXPECT_EQ(HitWords(), QStringList{QStringLiteral("%1:work@2").arg(first)});
    ASSERT_NE(frame->ListWindows().Window(CListWindows::SearchHits), nullptr);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::SearchHits)->Title(), QStringLiteral("Search hits (1)"));

    // Depth 0 leaves the codes aside and makes no rows: nothing to transfer.
    CodeFrequenciesFromMenu([](CodeSelectDlg* dialog) {
        QSpinBox* depth = dialog->DepthBox();
        depth->setFocus();
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("0"));
        QTest::keyClick(depth, Qt::Key_Tab);
        EXPECT_FALSE(dialog->List()->isEnabled());
    });
    // Fetched again, so that the checks do not rely on the earlier window having survived the new
    // run.
    window = frame->ListWindows().Window(CListWindows::Overview);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Mode(), 0);
    EXPECT_EQ(Setting(QStringLiteral("QntDepth")), QStringLiteral("0"));
    EXPECT_EQ(db().GetRowCount(ObjectKind::OverviewTable), 0);
    // The window exists, yet the menu entry is off: the offer depends on the table having rows,
    // not on the window.
    EXPECT_FALSE(MenuOffersEnabled(*frame, kWindowMenu, ListWindowCommand::OverviewList));
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // The second transfer found no rows and must not write zeros: the variable of A keeps the 1
    // from the first run.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, first, variable()->ID), 1);
}

TEST_F(CodeSelectTest, CtrlRInTheCodeFrequencyTableListsAllItsDictionaryHits)
{
    CodeFrequenciesFromMenu([](CodeSelectDlg* dialog) {
        ToggleRow(dialog->List(), 0);
        QSpinBox* depth = dialog->DepthBox();
        depth->setFocus();
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("2"));
        QTest::keyClick(depth, Qt::Key_Tab);
    });
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Overview);
    ASSERT_NE(window, nullptr);
    // A hit of the other document too: the key takes every row's hits.
    LexicalHitList& hits = document.GetLexicalState().overviewHits;
    ASSERT_EQ(hits.size(), 1);
    // Copied out before the append, as the copy is changed and the list may move its elements when
    // it grows. Position 0 puts the hit into the first paragraph of B. Characters 0 to 4 there
    // spell "blue", yet "work" is expected, so the listed word is not read from that span.
    LexicalHit other = hits.first();
    other.document = second;
    other.start = 0;
    other.end = 4;
    other.base = 0;
    hits.append(other);
    // No hit window is open yet, so the one found afterwards comes from this key.
    ASSERT_EQ(frame->ListWindows().Window(CListWindows::SearchHits), nullptr);
    // The table window is made active here, not the frame: Ctrl+R without Shift belongs to the
    // list, while the frame's Ctrl+Shift+R does the transfer.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window->List1(), Qt::Key_R, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(HitWords(), (QStringList{QStringLiteral("%1:work@2").arg(first), QStringLiteral("%1:work@1").arg(second)}));
    ASSERT_NE(frame->ListWindows().Window(CListWindows::SearchHits), nullptr);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::SearchHits)->Title(), QStringLiteral("Search hits (2)"));
}

TEST_F(CodeSelectTest, ADocumentsMenuTakesThatDocumentAndCancelMakesNoTable)
{
    QMenu* menu = RightClick(ObjectKind::Documents, second, PaneControlId::DocumentTree);
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<CodeSelectDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The pairs hold the document first and its group second.
        EXPECT_EQ(dialog->m_documents, (QList<QPair<qint32, qint32>>{{second, group}}));
        QTest::mouseClick(Control<QPushButton>(dialog, CodeSelectDlg::CancelButton), Qt::LeftButton);
    });
    ClickCommandIn(menu, 20123);
    QCoreApplication::processEvents();
    // No run was confirmed in this test, so a table window could only come from the cancelled
    // dialog.
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::Overview), nullptr);
}

TEST_F(CodeSelectTest, StopWordsFromTheWordListGoToTheirListOnce)
{
    CountWords();
    ObjectListWindow* words = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(words, nullptr);
    const qint32 red = WordRow(QStringLiteral("red"));
    const qint32 blue = WordRow(QStringLiteral("blue"));
    ASSERT_TRUE(red && blue);
    // The command is given on "red" but works on the whole selection, so all rows are selected
    // first. The keys are read before the command runs, because it leaves the selection empty.
    words->List1()->SelectAllRows();
    QList<qint32> all;
    words->List1()->GetSelection(all);
    WordCommand(red, 20121);
    QStringList expected;
    for (const qint32 key : std::as_const(all))
        expected.append(rowfields::TextOfKey(db(), ObjectKind::WordFrequencies, key, 2));
    // The document returns its word list in sorted order, while the rows come in the order of the
    // table.
    expected.sort();
    EXPECT_EQ(document.GetWordList(), expected);
    // Field 1 marks a word as being on the list. It is checked row by row, as the mark has to
    // reach the rows already shown, without a new count.
    for (const qint32 key : std::as_const(all))
        EXPECT_EQ(db().GetIntValue(ObjectKind::WordFrequencies, key, 1), 1);
    QList<qint32> selected;
    EXPECT_EQ(words->List1()->GetSelection(selected), 0);
    // A word on the list already: the command is shown, but off.
    QMenu* menu = RightClick(ObjectKind::WordFrequencies, blue, 0);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 20121) {
            EXPECT_FALSE(action->isEnabled());
        }
    menu->close();
    const QString path = frame->WordFreqCommands().StopListPath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("r\0e\0d\0"));
    file.close();

    // The tag cloud's list: the words go to its own file, the current list stays.
    g_program.TagCloudStopListPath = dir.file(QStringLiteral("TagCloudsStopp.txt"));
    // The current list is emptied in memory and in its file. A word found in it further down could
    // then only have come from the command under test.
    document.SetWordList(QString(), false);
    ASSERT_TRUE(frame->WordLists().SaveWordListText(path));
    WhenModalShows([](QWidget* modal) {
        QTest::mouseClick(Control<QPushButton>(modal, CTextViewerDlg::SaveButton), Qt::LeftButton);
    });
    ClickMenuCommand(*frame, kAnalysisMenu, WordFreqCommand::TagCloud);
    QCoreApplication::processEvents();
    // The tag cloud brings its own word list, so the window is fetched again and its mode checked.
    // The mode decides which file the command writes to.
    words = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->Mode(), CWordFreqCommands::kTagCloudListMode);
    const qint32 green = WordRow(QStringLiteral("green"));
    WordCommand(green, 20121);
    // This check has to come before the load below, which puts the words of the tag cloud's file
    // into the same document list.
    EXPECT_TRUE(document.GetWordList().isEmpty());
    ASSERT_TRUE(frame->WordLists().LoadWordList(g_program.TagCloudStopListPath));
    EXPECT_EQ(document.GetWordList(), QStringList{QStringLiteral("green")});

    // The go-list's rows are dictionary entries: no stop-word command there.
    words->SetMode(1);
    EXPECT_FALSE(Offers(RightClick(ObjectKind::WordFrequencies, green, 0), 20121));
    words->SetMode(0);
    EXPECT_TRUE(Offers(RightClick(ObjectKind::WordFrequencies, green, 0), 20121));
}

TEST_F(CodeSelectTest, WordsOfTheWordListAreFoundAsWholeWords)
{
    CountWords();
    ObjectListWindow* words = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_NE(words, nullptr);
    const qint32 red = WordRow(QStringLiteral("red"));
    // Only this row is selected, since the command searches for all selected words.
    words->List1()->SelectIds({red});
    WordCommand(red, 20124);
    QList<qint32> keys;
    db().GetAllKeys(ObjectKind::SearchHits, keys);
    // "red" stands once in each paragraph of A and nowhere in B, which makes two hits in one
    // document.
    ASSERT_EQ(keys.size(), 2);
    for (const qint32 key : std::as_const(keys))
        EXPECT_EQ(db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::Document), first);
    ObjectListWindow* hits = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_NE(hits, nullptr);
    // The number in the title is not the number of rows: two hits in A alone give 1 here, while
    // one hit in each of two documents gives 2 in the Ctrl+R test.
    EXPECT_EQ(hits->Title(), QStringLiteral("Search hits (1)"));
    QList<qint32> selected;
    EXPECT_EQ(words->List1()->GetSelection(selected), 0);
}
