// The dictionary window over a real project in the real frame: opened from
// the Window menu, dictionary files opened, merged and written back, new
// and deleted categories and entries, and drops of words, entries and
// categories, all through clicks, keys and drag events.

#include "common/eventwait.h"
#include "app/listwindows.h"
#include "common/screenshots.h"
#include "dictionary/cattreectrl.h"
#include "dictionary/dictionaryids.h"
#include "dictionary/qntdicdlg.h"
#include "document/documentids.h"
#include "document/projectqueries.h"
#include "foundation/dragobject.h"
#include "framefixture.h"
#include "platform/profile/privateprofile.h"
#include "store/storeids.h"
#include "ui/commandtoolbar.h"
#include "ui/redit4list.h"
#include "app/requestrouter.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

#include <limits>

namespace {

using frametest::ClickMenuCommand;
using frametest::kWindowMenu;


// Each test gets a fresh frame with a project open, and drives the dictionary window through real
// clicks, keys and drag events. State sits in three places: the document holds the categories and
// entries, the window shows them, and messages holds the queued file names and answers and records
// what was prompted or reported. A test must queue a file or an answer before the click that
// consumes it.
class DictionaryWindowTest : public frametest::FrameTest {
protected:
    // The order matters: the pane flag is set before the frame shows, and the project is opened
    // through the frame's menu, so the frame must be up by then. The engine check stops a test
    // early when the project did not open.
    void SetUp() override
    {
        FrameTest::SetUp();
        // The recording pane would take every rename before the tree does.
        pane.startsEdit = false;
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("words.kv4")));
        ASSERT_TRUE(document.GetEngine());
    }
    void TearDown() override
    {
        // The pointer is already null when a test closed the window itself and let the deletion
        // run.
        if (window)
            window->close();
        // Closing only schedules the deletion. Running it here destroys the window while the
        // document and the frame still exist, before the base class takes them down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameTest::TearDown();
    }

    /// The window through the frame's menu row.
    CQntDicDlg* OpenWindow()
    {
        // May be called again within a test after a close; the pointer then follows the new
        // window. The size is fixed before any clicking so that rows and buttons lie at
        // predictable places, and the window must be active for key events to reach its widgets.
        // The checks are EXPECT because a function that returns a value cannot use ASSERT, so
        // callers wrap the call in ASSERT_TRUE.
        ClickMenuCommand(*frame, kWindowMenu, 33084);
        window = frame->ListWindows().DictionaryWindow();
        EXPECT_TRUE(window);
        if (window) {
            window->resize(640, 360);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window, testutil::kEventWaitMs));
        }
        return window;
    }
    /// A dictionary file of the text, UTF-16 with its mark.
    QString Kvd(const QString& name, const QString& text)
    {
        const QString path = dir.file(name);
        // The length counts UTF-16 units of two bytes each, hence the doubling. The units are
        // written in the machine's own order, which fits the FF FE mark on a little-endian
        // machine.
        EXPECT_TRUE(testutil::WriteFile(
            path, QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
        return path;
    }
    QString TwoLevels() { return Kvd(QStringLiteral("two.kvd"), kTwoLevels); }
    void ClickButton(int command)
    {
        // Goes through the button that the tool bar made for the action, so a command that is
        // missing from the bar or disabled fails here. The ASSERTs leave only this helper; the
        // calling test runs on.
        QAction* action = window->Action(command);
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled()) << command;
        QWidget* button = window->ToolBar()->widgetForAction(action);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Opens the file through the tool bar's open button.
    void OpenFile(const QString& path)
    {
        // The name must be queued before the click, because the file prompt is answered while the
        // click is still being handled.
        messages.files.append({path});
        ClickButton(DictCommand::OpenDictionary);
    }
    // The tests take 0 as "no such category". PointOf takes the same 0 for the root row, so a
    // missing name can turn into a click on the root unless the caller checks it.
    qint32 CategoryNamed(const QString& name) { return document.FindCategoryByName(name); }
    QPoint PointOf(qint32 category)
    {
        CCatTreeCtrl* tree = window->Tree();
        QTreeWidgetItem* item = tree->ItemOf(category);
        EXPECT_TRUE(item) << category;
        if (!item)
            return {};
        // Scrolling comes first because visualItemRect gives viewport coordinates for the current
        // scroll position. Qt's scrollToItem also opens collapsed parents, so asking for the point
        // of Anger expands Emotion as a side effect.
        tree->scrollToItem(item);
        return tree->visualItemRect(item).center();
    }
    void ClickCategory(qint32 category, Qt::KeyboardModifiers keys = {})
    {
        // Mouse events of an item view belong to its viewport, and PointOf returns coordinates of
        // that widget.
        QTest::mouseClick(window->Tree()->viewport(), Qt::LeftButton, keys, PointOf(category));
    }
    QStringList TreeTexts()
    {
        QStringList texts;
        // A std::function, because a lambda held in an auto variable cannot call itself by name.
        // The walk visits items, not painted rows, so children of a collapsed category are
        // included. Each level indents by two spaces: Anger below Emotion below the root is at
        // depth 2 and reads "    Anger".
        const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            texts.append(QString(depth * 2, u' ') + item->text(0));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < window->Tree()->topLevelItemCount(); ++i)
            walk(window->Tree()->topLevelItem(i), 0);
        return texts;
    }
    /// The row of the list that shows the key; -1 when none.
    static int RowOf(ObjectListCtrl* list, qint32 key)
    {
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->KeyAt(row) == key)
                return row;
        return -1;
    }
    QPoint CellPoint(ObjectListCtrl* list, qint32 key, qint32 field)
    {
        // Turns a key and a field into viewport coordinates, so tests do not depend on the sort
        // order or on the column layout. The list is not scrolled here; the cell must already be
        // in view.
        const int row = RowOf(list, key);
        const int column = list->ColumnOfField(field);
        EXPECT_GE(row, 0);
        EXPECT_GE(column, 0);
        return list->visualRect(list->model()->index(row, column)).center();
    }
    /// Types over the text of the list's open cell editor and commits it.
    void TypeIntoCell(ObjectListCtrl* list, const QString& text)
    {
        auto* line = qobject_cast<QLineEdit*>(list->CellEditor());
        ASSERT_TRUE(line);
        // Selecting everything first makes the typed text replace the old one instead of being
        // added to it.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        // An editor that is still open after Return is left with Escape, which drops the typed
        // text. EntriesAndCategoriesAreRenamedInPlace relies on this when it types a word that the
        // category already holds.
        if (list->HasCellEditor())
            QTest::keyClick(list->CellEditor(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    qint32 CategoryState(qint32 category)
    {
        return document.GetDatabase().GetIntValue(ObjectKind::DictionaryCategories, category, CategoryField::State);
    }
    QStringList Words(qint32 category)
    {
        // Reads the document and not the list widget, so it also works for a category that is not
        // shown or while no window is open. The order is that of GetCategoryEntries, and the tests
        // compare it exactly.
        QStringList words;
        for (const qint32 entry : document.GetCategoryEntries(category))
            words.append(document.GetDatabase().FormatRowDisplay(ObjectKind::DictionaryEntries, entry, false));
        return words;
    }
    /// Enter, move and drop on the widget, as the platform delivers a drag.
    bool Drop(QWidget* target, const CDragObject& payload, QPoint at, Qt::KeyboardModifiers keys = {},
              const QString& identity = {})
    {
        // Without an identity the data carries that of the open project, as for a drag inside the
        // program. A test passes another one to imitate a drag from a different project. The data
        // must outlive all the events below, which hold only a plain pointer to it.
        std::unique_ptr<QMimeData> data =
            payload.CreateMimeData(identity.isEmpty() ? frame->ProjectIdentity() : identity);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        // A real drag delivers no drop to a target that refused it. The leave event ends the drag
        // for the widget instead, and false tells the test that the drop was refused.
        if (!enter.isAccepted() || !move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            return false;
        }
        // The drop carries the action that the target settled on in its move handler, as the
        // platform would deliver it, and not the full set offered.
        QDropEvent drop(QPointF(at), move.dropAction(), data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    // A category line holds its name, a flag, its own number, its parent's number and a last
    // field; a line that starts with a tab is an entry of the category above it. Anger has number
    // 2 and parent 1, so it goes below Emotion, while Emotion and Places have parent 0 and stand
    // at the top level. Places has no entries, which makes it a clean drop target for the move
    // tests.
    static inline const QString kTwoLevels = QStringLiteral(
        "Emotion\t0\t1\t0\t0\r\n\tangry\t0\t0\t0\t0\r\n\tsad\t0\t0\t0\t0\r\n"
        "Anger\t0\t2\t1\t0\r\n\tfury\t0\t0\t0\t0\r\n"
        "Places\t0\t3\t0\t0\r\n");
    // A QPointer turns null when the window is destroyed. The tests use this to see that a close
    // really deleted the window.
    QPointer<CQntDicDlg> window;
};

}  // namespace

TEST_F(DictionaryWindowTest, OpenedFromTheMenuItShowsAFileAsTreeAndLists)
{
    ASSERT_TRUE(OpenWindow());
    EXPECT_TRUE(window->IsTreeMode());
    const QString path = TwoLevels();
    OpenFile(path);
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Emotion", "    Anger", "  Places"}));
    // The category list is flat: Anger counts as a row of its own although the tree shows it below
    // Emotion.
    EXPECT_EQ(window->CategoryList()->RowCount(), 3);
    EXPECT_TRUE(window->windowTitle().endsWith(path));
    EXPECT_EQ(document.GetDictionaryFile(), path);

    // A click on a category shows its entries; the frame follows it.
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    ClickCategory(emotion);
    EXPECT_EQ(window->GetSelectedId(), emotion);
    EXPECT_EQ(window->ShownCategory(), emotion);
    EXPECT_EQ(window->EntryList()->RowCount(), 2);
    // A click right of the text still hits the row.
    const qint32 anger = CategoryNamed(QStringLiteral("Anger"));
    // PointOf gives the middle of the row's item rectangle; moving x to four pixels from the
    // viewport's right edge leaves the text but stays on the same row.
    QPoint farRight = PointOf(anger);
    farRight.setX(window->Tree()->viewport()->width() - 4);
    QTest::mouseClick(window->Tree()->viewport(), Qt::LeftButton, {}, farRight);
    EXPECT_EQ(window->ShownCategory(), anger);
    EXPECT_EQ(window->EntryList()->RowCount(), 1);
    // A shown category is enough for a new entry, but deleting needs selected entries, and none is
    // selected after the click on the tree.
    EXPECT_TRUE(window->Action(DictCommand::NewEntry)->isEnabled());
    EXPECT_FALSE(window->Action(DictCommand::DeleteEntries)->isEnabled());

    // The menu command again brings the same window back.
    ClickMenuCommand(*frame, kWindowMenu, 33084);
    EXPECT_EQ(frame->ListWindows().DictionaryWindow(), window.data());
}

TEST_F(DictionaryWindowTest, NewCategoriesAreRenamedInTreeModeAndTopLevelInListMode)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    ClickCategory(emotion);
    QTest::keyClick(window->Tree(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // The shortcut makes the category and opens its name editor at once, so the test can type the
    // name without another step.
    CREdit4List* editor = window->Tree()->ActiveEditor();
    ASSERT_TRUE(editor);
    auto* line = editor->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Joy"));
    QTest::keyClick(line, Qt::Key_Return);
    // The editor is deleted later, after Return. The pending deletion runs here so that no old
    // editor is left when ActiveEditor is asked again below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint32 joy = CategoryNamed(QStringLiteral("Joy"));
    ASSERT_NE(joy, 0);
    EXPECT_EQ(document.GetCategoryParent(joy), emotion);
    // A new category becomes the first child of the selected one, so Joy stands ahead of the older
    // Anger.
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Emotion", "    Joy", "    Anger", "  Places"}));

    // List mode: the new category stands at the top level, not renamed.
    QTest::keyClick(window->Tree(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(window->IsTreeMode());
    EXPECT_TRUE(window->CategoryList()->isVisible());
    const int rows = window->CategoryList()->RowCount();
    ClickButton(DictCommand::NewCategory);
    EXPECT_EQ(window->CategoryList()->RowCount(), rows + 1);
    const QList<qint32> all = document.GetDictionaryCategories();
    // The test takes the last category of the document's list as the one just made. Parent 0 means
    // the top level.
    EXPECT_EQ(document.GetCategoryParent(all.last()), 0);
    EXPECT_FALSE(window->Tree()->ActiveEditor());
}

TEST_F(DictionaryWindowTest, EntriesAndCategoriesAreMadeAndDeletedAfterConfirmation)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    ClickCategory(emotion);
    ClickButton(DictCommand::NewEntry);
    EXPECT_EQ(Words(emotion).size(), 3);
    EXPECT_EQ(window->EntryList()->RowCount(), 3);

    // Entries: No keeps them, Yes deletes the selected ones.
    ObjectListCtrl* entries = window->EntryList();
    entries->SelectAllRows();
    // The buttons follow the selection only after a command update. It is asked for here, as
    // ClickButton fails on a disabled action.
    window->UpdateCommands();
    // The answers are used up in order: the button click gets No and keeps all three entries, the
    // Delete key gets Yes and removes them.
    messages.AddAnswers({MessageAnswer::No, MessageAnswer::Yes});
    ClickButton(DictCommand::DeleteEntries);
    EXPECT_EQ(Words(emotion).size(), 3);
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_Delete);
    EXPECT_TRUE(Words(emotion).isEmpty());
    EXPECT_EQ(entries->RowCount(), 0);

    // A category goes with its subtree.
    ClickCategory(emotion);
    // Emotion takes Anger along, so one confirmed deletion brings three categories down to one.
    messages.AddAnswers({MessageAnswer::Yes});
    ClickButton(DictCommand::DeleteCategory);
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Places"}));
    EXPECT_EQ(document.GetDictionaryCategories().size(), 1);
    messages.AddAnswers({MessageAnswer::Yes});
    ClickButton(DictCommand::DeleteAllCategories);
    EXPECT_TRUE(document.GetDictionaryCategories().isEmpty());
    EXPECT_EQ(TreeTexts(), QStringList{"Categories"});
}

TEST_F(DictionaryWindowTest, MergingTwiceGivesTwoCopiesAndABadFileChangesNothing)
{
    ASSERT_TRUE(OpenWindow());
    const QString path = TwoLevels();
    OpenFile(path);
    // Merging adds and does not match by name: three categories plus the same three give six, with
    // a second Anger below a second Emotion. The dictionary's file stays the one that was opened.
    messages.files.append({path});
    ClickButton(DictCommand::MergeDictionary);
    EXPECT_EQ(document.GetDictionaryCategories().size(), 6);
    EXPECT_EQ(TreeTexts().count(QStringLiteral("    Anger")), 2);
    EXPECT_EQ(document.GetDictionaryFile(), path);

    // A file that holds no dictionary: a message, the dictionary and the
    // file as they were.
    const QByteArray junk("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const QString bad = dir.file(QStringLiteral("bad.kvd"));
    ASSERT_TRUE(testutil::WriteFile(bad, junk));
    // The tree is recorded after the merge, so a failed open that emptied or reloaded the
    // dictionary would show as a difference.
    const QStringList before = TreeTexts();
    OpenFile(bad);
    EXPECT_EQ(TreeTexts(), before);
    EXPECT_EQ(document.GetDictionaryCategories().size(), 6);
    EXPECT_EQ(document.GetDictionaryFile(), path);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("bad.kvd")));
    // The refused file itself must keep its bytes too.
    EXPECT_EQ(testutil::ReadFile(bad), junk);
}

TEST_F(DictionaryWindowTest, ClosingWritesTheTreeBackAndWithoutAFileAsksForOne)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    // Without a file the close asks; cancelled, the dictionary stays.
    document.SetDictionaryFile(QString());
    const int prompts = int(messages.prompts.size());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window still closes after a cancelled prompt; only the writing is skipped. The three
    // categories live in the document, so the window opened next shows them again.
    EXPECT_FALSE(window);
    EXPECT_EQ(messages.prompts.size(), prompts + 1);
    EXPECT_EQ(document.GetDictionaryCategories().size(), 3);

    // Given a file, the tree is written in pre-order and read back.
    ASSERT_TRUE(OpenWindow());
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Emotion", "    Anger", "  Places"}));
    const QString written = dir.file(QStringLiteral("written.kvd"));
    messages.files.append({written});
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(document.GetDictionaryFile(), written);
    const QByteArray bytes = testutil::ReadFile(written);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Skips the two bytes of the mark and halves the rest, since the length is wanted in UTF-16
    // units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Emotion\t")));
    // Pre-order puts a child straight after its parent's part, so Anger must come before Places
    // although both are categories of the same file. The tab in the search text keeps the match to
    // the name field of a category line.
    EXPECT_LT(text.indexOf(QStringLiteral("Anger\t")), text.indexOf(QStringLiteral("Places\t")));
    EXPECT_EQ(document.GetDictionaryCategories().size(), 3);
    // The close also stores the view mode in the profile; the window was in tree mode, hence 1.
    // The default of 0 makes a value that was not written fail the check.
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetInt(QStringLiteral("dlgQntDic"), QStringLiteral("CatTreeView"), 0),
              1);

    // A file that cannot be written: reported, the dictionary kept.
    ASSERT_TRUE(OpenWindow());
    // The folders do not exist, so the file cannot be created. One more message is expected, and
    // the three categories must survive the failed write.
    document.SetDictionaryFile(dir.file(QStringLiteral("no/such/folder/x.kvd")));
    const int texts = int(messages.texts.size());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(messages.texts.size(), texts + 1);
    EXPECT_EQ(document.GetDictionaryCategories().size(), 3);
}

// Every close writes the file and reads it back: what the user typed must
// come back as typed, a "%" with a digit included.
TEST_F(DictionaryWindowTest, ClosingKeepsPercentSignsInNamesAndEntries)
{
    // A "%" followed by a digit is what QString::arg takes for a place marker, so text passed
    // through it could come back altered. "Sale 50%" ends in a bare sign and has parent 1, which
    // also puts the case below the top level.
    const QString path = Kvd(QStringLiteral("percent.kvd"),
                             QStringLiteral("Top %1\t0\t1\t0\t0\r\n\tup 5%1\t0\t0\t0\t0\r\n"
                                            "\twww.example.org/a%20b\t0\t0\t0\t0\r\nSale 50%\t0\t2\t1\t0\r\n"));
    ASSERT_TRUE(OpenWindow());
    OpenFile(path);
    // The second round starts from what the first one wrote and read back, so a change that shows
    // only after a repeated save is found as well. OpenWindow at the end of each round supplies
    // the window that the next round closes.
    for (int close = 0; close < 2; ++close) {
        SCOPED_TRACE(close);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window);
        const qint32 top = CategoryNamed(QStringLiteral("Top %1"));
        ASSERT_NE(top, 0);
        EXPECT_EQ(Words(top), (QStringList{QStringLiteral("up 5%1"), QStringLiteral("www.example.org/a%20b")}));
        const qint32 sale = CategoryNamed(QStringLiteral("Sale 50%"));
        ASSERT_NE(sale, 0);
        EXPECT_EQ(document.GetDatabase().GetIntValue(ObjectKind::DictionaryCategories, sale, CategoryField::Parent),
                  top);
        ASSERT_TRUE(OpenWindow());
        EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Top %1", "    Sale 50%"}));
    }
}

TEST_F(DictionaryWindowTest, AFileThatCouldNotBeReadIsNeverWrittenBackAndACutFileIsNamed)
{
    // The project's dictionary file is there but holds no dictionary: the
    // close must not put the empty dictionary in its place.
    const QByteArray junk("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const QString bad = dir.file(QStringLiteral("bad.kvd"));
    ASSERT_TRUE(testutil::WriteFile(bad, junk));
    // The name is set before the second project is opened. After that open the document must
    // report the file as unread, which is the state the close has to respect.
    document.SetDictionaryFile(bad);
    OpenThroughMenu(MakeProject(QStringLiteral("other.kv4")));
    ASSERT_TRUE(document.IsDictionaryFileUnread());
    ASSERT_TRUE(OpenWindow());
    const int texts = int(messages.texts.size());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one message, naming the file, and the junk bytes unchanged: the close reports the
    // file but does not write to it.
    ASSERT_EQ(messages.texts.size(), texts + 1);
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("bad.kvd")));
    EXPECT_EQ(testutil::ReadFile(bad), junk);

    // A file cut short: read up to its last whole line, and named.
    const QString cut = Kvd(QStringLiteral("cut.kvd"), kTwoLevels.left(kTwoLevels.size() - 4));
    ASSERT_TRUE(OpenWindow());
    OpenFile(cut);
    // Two messages since the count was taken: one from the close above and one from this open.
    // Unlike the junk file, the cut one becomes the dictionary's file.
    ASSERT_EQ(messages.texts.size(), texts + 2);
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("cut.kvd")));
    EXPECT_EQ(document.GetDictionaryCategories().size(), 2);
    EXPECT_EQ(document.GetDictionaryFile(), cut);
}

TEST_F(DictionaryWindowTest, DroppedWordsBecomeEntriesOnceAndEntriesMoveToACategory)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    document.PrepareWordTable({}, ObjectKind::Codes);
    QList<qint32> words;
    // "angry" is already an entry of Emotion and "glad" is new, so one drop tests both the
    // duplicate and the added word.
    for (const char* word : {"angry", "glad"})
        words.append(doctest::AddRow(db(), ObjectKind::WordFrequencies, {{2, QString::fromLatin1(word)}}));
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    QWidget* entryView = window->EntryList()->viewport();
    CDragObject wordsPayload(ObjectKind::WordFrequencies, words.first());
    // The constructor takes a single id; the full selection is set afterwards.
    wordsPayload.m_ids = words;
    // No category shown: refused; from another project: refused.
    EXPECT_FALSE(Drop(entryView, wordsPayload, QPoint(20, 20)));
    ClickCategory(emotion);
    EXPECT_FALSE(Drop(entryView, wordsPayload, QPoint(20, 20), {}, QStringLiteral("1|/elsewhere.kv4")));
    EXPECT_TRUE(Drop(entryView, wordsPayload, QPoint(20, 20)));
    // Of the two dropped words only "glad" is added, at the end: angry, sad and angry, glad give
    // angry, sad, glad.
    EXPECT_EQ(Words(emotion), (QStringList{"angry", "sad", "glad"}));
    EXPECT_EQ(window->EntryList()->RowCount(), 3);

    // Entries onto another category of the tree, and of the list.
    const qint32 places = CategoryNamed(QStringLiteral("Places"));
    const QList<qint32> moving = document.GetCategoryEntries(emotion).mid(0, 2);
    CDragObject entries(ObjectKind::DictionaryEntries, moving.first());
    entries.m_ids = moving;
    EXPECT_FALSE(Drop(window->Tree()->viewport(), entries, PointOf(0)));   // the root is no category
    EXPECT_TRUE(Drop(window->Tree()->viewport(), entries, PointOf(places)));
    EXPECT_EQ(Words(places), (QStringList{"angry", "sad"}));
    // The entry list still shows Emotion, which keeps only "glad" after the move.
    EXPECT_EQ(window->EntryList()->RowCount(), 1);
    QTest::keyClick(window->Tree(), Qt::Key_T, Qt::ControlModifier);
    ObjectListCtrl* list = window->CategoryList();
    const int row = list->Model()->RowOfKey(emotion);
    // The list is asked for the row by key, because its order need not be that of the tree.
    ASSERT_GE(row, 0);
    const QPoint onEmotion = list->visualRect(list->Model()->index(row, 1)).center();
    EXPECT_TRUE(Drop(list->viewport(), entries, onEmotion));
    // The same payload goes back through the category list: "glad" plus the two returned entries
    // make three.
    EXPECT_EQ(Words(emotion).size(), 3);
}

TEST_F(DictionaryWindowTest, CategoriesMoveWithTheirSubtreeButNeverIntoIt)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    const qint32 anger = CategoryNamed(QStringLiteral("Anger"));
    const qint32 places = CategoryNamed(QStringLiteral("Places"));
    QWidget* view = window->Tree()->viewport();
    const auto payloadOf = [](qint32 id) {
        CDragObject payload(ObjectKind::DictionaryCategories, id);
        payload.m_ids = {id};
        return payload;
    };

    // Into its own subtree, or onto itself: refused.
    EXPECT_FALSE(Drop(view, payloadOf(emotion), PointOf(anger)));
    EXPECT_FALSE(Drop(view, payloadOf(emotion), PointOf(emotion)));
    EXPECT_EQ(document.GetCategoryParent(anger), emotion);

    // Without Shift: behind the target, under the target's parent.
    EXPECT_TRUE(Drop(view, payloadOf(anger), PointOf(places)));
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Emotion", "  Places", "  Anger"}));
    EXPECT_EQ(document.GetCategoryParent(anger), 0);
    EXPECT_EQ(window->GetSelectedId(), anger);
    // With Shift: the target's first child; the subtree goes along.
    EXPECT_TRUE(Drop(view, payloadOf(emotion), PointOf(places), Qt::ShiftModifier));
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Places", "    Emotion", "  Anger"}));
    EXPECT_EQ(document.GetCategoryParent(emotion), places);
    // The marks drawn while dragging must be gone after the drop, or the tree would keep pointing
    // at a target.
    EXPECT_FALSE(window->Tree()->DropHighlight());
    EXPECT_FALSE(window->Tree()->InsertMark());

    // The tree is the drag source: pressing and moving on a category
    // offers it, and the drop puts it first under the root.
    std::unique_ptr<CDragObject> offered;
    // The runner stands in for the platform's drag loop, which would wait for a real mouse. It
    // copies the payload, as the tree's object need not outlive the call, and reports a move.
    window->Tree()->SetDragRunner([&](const CDragObject& payload, const QString&) {
        offered = std::make_unique<CDragObject>(payload);
        return Qt::MoveAction;
    });
    const QPoint from = PointOf(anger);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // The first move goes 40 pixels to the side, past the distance Qt asks for before a press
    // counts as a drag.
    QTest::mouseMove(view, from + QPoint(40, 0));
    QTest::mouseMove(view, from + QPoint(60, 4));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(60, 4));
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->m_kind, ObjectKind::DictionaryCategories);
    EXPECT_EQ(offered->m_ids, QList<qint32>{anger});
    // Dropping on the root needs no Shift: the root has no siblings, so the category becomes its
    // first child.
    EXPECT_TRUE(Drop(view, *offered, PointOf(0)));
    EXPECT_EQ(TreeTexts(), (QStringList{"Categories", "  Anger", "  Places", "    Emotion"}));
}

TEST_F(DictionaryWindowTest, TreeModeLooksAsRecorded)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    ClickCategory(CategoryNamed(QStringLiteral("Emotion")));
    // The picture is compared with a recorded one, so the size is fixed, and the pending layout
    // and paint events run before the window is captured.
    window->setFixedSize(560, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(window.data(),
                                                testutil::DataPath(QStringLiteral("dictionary/tree_mode.png"))));
}

TEST_F(DictionaryWindowTest, TheWordListsContextCommandTakesItsSelectedWordsIntoTheSelectedCategory)
{
    document.PrepareWordTable({}, ObjectKind::Codes);
    QList<qint32> words;
    for (const char* word : {"calm", "sad"})
        words.append(doctest::AddRow(db(), ObjectKind::WordFrequencies, {{2, QString::fromLatin1(word)}}));
    // Opens the context menu on the first word and looks for the command by its number, not by its
    // text. The menu is closed again so that each call starts without an open popup.
    const auto offered = [&] {
        QMenu* menu = RightClick(ObjectKind::WordFrequencies, words.first(), 0);
        bool found = false;
        if (menu) {
            for (QAction* action : menu->actions())
                found |= action->data().toInt() == 20119;
            menu->close();
        }
        return found;
    };
    EXPECT_FALSE(offered());   // no dictionary window
    frame->ListWindows().OnCommand(33067);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_TRUE(list);
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    EXPECT_FALSE(offered());   // no category selected
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    ClickCategory(emotion);
    // The menu is opened on one word but the command must take the whole selection, so both words
    // are selected first.
    list->List1()->SelectAllRows();
    QMenu* menu = RightClick(ObjectKind::WordFrequencies, words.first(), 0);
    ASSERT_TRUE(menu);
    QAction* command = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 20119)
            command = action;
    ASSERT_TRUE(command);
    command->trigger();
    QCoreApplication::processEvents();   // the command runs once the menu is done
    // "sad" is already in Emotion and is not added twice, so only "calm" is new. Once the words
    // are taken, the word list's selection is empty.
    EXPECT_EQ(Words(emotion), (QStringList{"angry", "sad", "calm"}));
    QList<qint32> selected;
    EXPECT_EQ(list->List1()->GetSelection(selected), 0);
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(DictionaryWindowTest, ADoubleClickedWordGoesIntoTheSelectedCategory)
{
    document.PrepareWordTable({}, ObjectKind::Codes);
    const qint32 calm = doctest::AddRow(db(), ObjectKind::WordFrequencies, {{2, QStringLiteral("calm")}});
    frame->ListWindows().OnCommand(33067);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Words);
    ASSERT_TRUE(list);
    ObjectListCtrl* words = list->List1();
    // The row and column are looked up afresh on each call, since the list may have been rebuilt
    // in between. The event loop runs afterwards so that anything the double click posted is done
    // before the checks.
    const auto doubleClickWord = [&] {
        const int row = RowOf(words, calm);
        ASSERT_GE(row, 0);
        const QModelIndex index = words->model()->index(row, words->ColumnOfField(2));
        ASSERT_TRUE(index.isValid());
        QTest::mouseDClick(words->viewport(), Qt::LeftButton, {}, words->visualRect(index).center());
        QCoreApplication::processEvents();
    };
    doubleClickWord();   // no dictionary window: nothing, and nothing breaks
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    const QStringList before = Words(emotion);
    doubleClickWord();
    EXPECT_EQ(Words(emotion), before) << "no category selected";
    ClickCategory(emotion);
    doubleClickWord();
    EXPECT_EQ(Words(emotion), (QStringList{"angry", "sad", "calm"}));
    // Field 1 of the word holds the stop-word mark. Adding the word to the dictionary must leave
    // it at 0.
    EXPECT_EQ(db().GetIntValue(ObjectKind::WordFrequencies, calm, 1), 0) << "the stop-word mark stays";
    doubleClickWord();
    EXPECT_EQ(Words(emotion), (QStringList{"angry", "sad", "calm"})) << "once only";
}

TEST_F(DictionaryWindowTest, TheTreeShowsImagesAndTellsTheProjectWhatTheUserExpands)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    const qint32 anger = CategoryNamed(QStringLiteral("Anger"));
    CCatTreeCtrl* tree = window->Tree();
    // Key 0 is the root, so this covers the root, a category with a child and one without.
    for (const qint32 id : {0, emotion, anger})
        EXPECT_FALSE(tree->ItemOf(id)->icon(0).isNull()) << id;
    ASSERT_FALSE(tree->ItemOf(emotion)->isExpanded());
    // The state is a set of bits, so the tests look at the one for expansion and do not compare
    // the whole value.
    EXPECT_FALSE(CategoryState(emotion) & ObjectState::Expanded);

    ClickCategory(emotion);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->ItemOf(emotion)->isExpanded());
    EXPECT_TRUE(CategoryState(emotion) & ObjectState::Expanded);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(tree->ItemOf(emotion)->isExpanded());
    EXPECT_FALSE(CategoryState(emotion) & ObjectState::Expanded);

    // A state the project changes comes back into the tree.
    ListNotifyInfo change;
    change.topic = ObjectKind::DictionaryCategories;
    change.itemId = emotion;
    change.mask = ListNotifyMask::State;
    change.state = ObjectState::Expanded;
    ASSERT_TRUE(frame->Requests().Route(change));
    EXPECT_TRUE(tree->ItemOf(emotion)->isExpanded());
    // New categories made below it come with the parent shown open.
    EXPECT_TRUE(tree->ItemOf(0)->isExpanded());
}

// A key typed into the category tree selects the next shown category whose
// name starts with it, going round; a collapsed category hides its
// subcategories, and a key no shown category starts with changes nothing.
TEST_F(DictionaryWindowTest, KeysTypedIntoTheTreeSelectTheNextShownCategoryStartingWithThem)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    // The interval belongs to the whole application, so the old value is kept and put back at the
    // end for the tests that follow.
    const int interval = QApplication::keyboardInputInterval();
    // The keys of one step make one text, however slow the machine.
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    CCatTreeCtrl* tree = window->Tree();
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    const qint32 anger = CategoryNamed(QStringLiteral("Anger"));
    const qint32 places = CategoryNamed(QStringLiteral("Places"));
    ASSERT_FALSE(tree->ItemOf(emotion)->isExpanded());
    const auto typeFrom = [&](qint32 from, const char* keys) {
        tree->setCurrentItem(tree->ItemOf(from));
        // An empty search text resets the text Qt has collected. With the huge interval set above
        // it would otherwise grow from one step into the next.
        tree->keyboardSearch({});   // the next key starts a new text
        QTest::keyClicks(tree, QString::fromLatin1(keys));
        return tree->SelectedId();
    };
    EXPECT_EQ(typeFrom(emotion, "p"), places);
    // Capitals find the same name, so the comparison ignores case.
    EXPECT_EQ(typeFrom(emotion, "PLA"), places);
    EXPECT_EQ(typeFrom(places, "e"), emotion);     // going round
    EXPECT_EQ(typeFrom(places, "a"), places);      // Anger lies in the collapsed Emotion
    // The first key already moves the selection to Places; the second makes "px", which matches
    // nothing and must not move it back.
    EXPECT_EQ(typeFrom(emotion, "px"), places);    // "px" starts nothing: Places stays
    EXPECT_EQ(tree->selectedItems().size(), 1);
    tree->expandItem(tree->ItemOf(emotion));
    EXPECT_EQ(typeFrom(places, "a"), anger);
    // "a" moves to Anger, and "an" still fits it, so the longer text stays there and does not
    // search on from the next category.
    EXPECT_EQ(typeFrom(emotion, "an"), anger);
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(DictionaryWindowTest, EntriesAndCategoriesAreRenamedInPlace)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    ClickCategory(emotion);
    ObjectListCtrl* entries = window->EntryList();
    const qint32 angry = document.FindEntryInCategory(emotion, QStringLiteral("angry"));
    const qint32 sad = document.FindEntryInCategory(emotion, QStringLiteral("sad"));
    // Both ids must be found before the rename, because the words are looked up by text and "sad"
    // is about to lose its old one.
    ASSERT_TRUE(angry && sad);

    // F2 on the selected entry, then a double click on another.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, CellPoint(entries, sad, EntryField::Text));
    QTest::keyClick(entries, Qt::Key_F2);
    TypeIntoCell(entries, QStringLiteral("unhappy"));
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, CellPoint(entries, angry, EntryField::Text));
    // A word the category holds already is refused.
    TypeIntoCell(entries, QStringLiteral("unhappy"));
    // The refused rename leaves "angry" as it was, while "sad" has become "unhappy" in the same
    // position.
    EXPECT_EQ(Words(emotion), (QStringList{"angry", "unhappy"}));

    // The tree's category with F2, the list's with a double click.
    ClickCategory(emotion);
    QTest::keyClick(window->Tree(), Qt::Key_F2);
    CREdit4List* editor = window->Tree()->ActiveEditor();
    ASSERT_TRUE(editor);
    auto* line = editor->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Feelings"));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The new name leads to the old id: a rename changes the category in place, so its entries and
    // children stay attached to it.
    EXPECT_EQ(CategoryNamed(QStringLiteral("Feelings")), emotion);
    EXPECT_EQ(window->Tree()->ItemOf(emotion)->text(0), QStringLiteral("Feelings"));

    QTest::keyClick(window->Tree(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_FALSE(window->IsTreeMode());
    const qint32 places = CategoryNamed(QStringLiteral("Places"));
    ObjectListCtrl* categories = window->CategoryList();
    QTest::mouseDClick(categories->viewport(), Qt::LeftButton, {}, CellPoint(categories, places, CategoryField::Name));
    TypeIntoCell(categories, QStringLiteral("Spots"));
    EXPECT_EQ(CategoryNamed(QStringLiteral("Spots")), places);
}

TEST_F(DictionaryWindowTest, ADoubleClickedCategoryOrEntryHasItsFlagInverted)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    ClickCategory(emotion);
    const qint32 angry = document.FindEntryInCategory(emotion, QStringLiteral("angry"));
    ASSERT_TRUE(angry);
    QTest::keyClick(window->Tree(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_FALSE(window->IsTreeMode());
    // One run for each list: the list clicked in, the table and row behind it, and the field that
    // must flip.
    struct Case {
        ObjectListCtrl* list;
        qint32 topic;
        qint32 key;
        qint32 flag;
    };
    for (const Case& c : {Case{window->CategoryList(), ObjectKind::DictionaryCategories, emotion, CategoryField::Type},
                          Case{window->EntryList(), ObjectKind::DictionaryEntries, angry, EntryField::Column}}) {
        // Any column that opens rather than edits.
        qint32 field = 0;
        // Takes the first displayed column that is not editable, because a double click on an
        // editable one opens the cell editor, as the rename test shows. The 0 stands for none
        // found and is refused below.
        for (const int each : c.list->DisplayedColumns())
            if (field == 0 && !c.list->Columns().at(each).IsEditable())
                field = c.list->Columns().at(each).fieldId;
        ASSERT_NE(field, 0) << c.topic;
        const qint32 before = db().GetIntValue(c.topic, c.key, c.flag);
        // Two double clicks, there and back: from 0 the flag must go to 1 and then 0, from another
        // value to 0 and then 1.
        for (const qint32 expected : {before == 0 ? 1 : 0, 1 - (before == 0 ? 1 : 0)}) {
            QTest::mouseDClick(c.list->viewport(), Qt::LeftButton, {}, CellPoint(c.list, c.key, field));
            QCoreApplication::processEvents();
            EXPECT_EQ(db().GetIntValue(c.topic, c.key, c.flag), expected) << c.topic;
        }
    }
}

TEST_F(DictionaryWindowTest, PlaceholderRowsOfTheCategoryListAreNoCategories)
{
    ASSERT_TRUE(OpenWindow());
    OpenFile(TwoLevels());
    QTest::keyClick(window->Tree(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_FALSE(window->IsTreeMode());
    ObjectListCtrl* categories = window->CategoryList();
    const qint32 emotion = CategoryNamed(QStringLiteral("Emotion"));
    const qint32 places = CategoryNamed(QStringLiteral("Places"));
    // Fills the list by hand with two real categories and a placeholder as the third row, so that
    // row 2 is the filler in the clicks and the drop below.
    categories->Fill(0, 0, {emotion, places, ObjectListCtrl::kPlaceholderKey});
    ASSERT_EQ(categories->RowCount(), 3);

    // All rows selected: the last real category counts, not the filler.
    categories->setFocus();
    categories->SelectAllRows();
    EXPECT_EQ(window->GetSelectedId(), places);
    QTest::mouseClick(categories->viewport(), Qt::LeftButton, {},
                      categories->visualRect(categories->model()->index(2, 0)).center());
    // The filler alone counts as no selection. The id must be 0 and not the placeholder's key, or
    // the delete command would be offered for a category that does not exist.
    EXPECT_EQ(window->GetSelectedId(), 0);
    window->UpdateCommands();
    EXPECT_FALSE(window->Action(DictCommand::DeleteCategory)->isEnabled());

    // Entries dropped on the filler stay where they are.
    const qint32 angry = document.FindEntryInCategory(emotion, QStringLiteral("angry"));
    CDragObject entries(ObjectKind::DictionaryEntries, angry);
    entries.m_ids = {angry};
    // The drop is aimed at the middle of the filler's row. It must be refused, and the entry must
    // still name Emotion as its category in the database.
    EXPECT_FALSE(Drop(categories->viewport(), entries, categories->visualRect(categories->model()->index(2, 0)).center()));
    EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::DictionaryEntries, angry, EntryField::Category), emotion);
}
