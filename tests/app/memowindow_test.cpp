// The memo window and the project logbook through the frame: memos opened
// from the memo list and the context menus, edited, switched, closed and
// checked in the project file; the logbook edited, stored and its links.

#include "common/eventwait.h"
#include "app/memocontroller.h"
#include "app/contextcommands.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "common/printcapture.h"
#include "common/screenshots.h"
#include "framefixture.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "foundation/dragobject.h"
#include "panes/dragrichedit.h"
#include "panes/listheaderctrl.h"
#include "panes/listids.h"
#include "panes/logbookdlg.h"
#include "panes/memodlg.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topictable.h"
#include "ui/dlgbase.h"
#include "ui/propertygrid.h"
#include "ui/typologytabledlg.h"
#include "ui/richeditwnd.h"
#include "ui/richtexteditorwnd.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTabBar>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QtEndian>

using namespace frametest;

namespace {

/// Records what the desktop was asked to open, in place of the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by slot name through the meta-object, so Open has to stay a slot under
    // exactly this name, and the class needs its Q_OBJECT macro and the moc include at the end.
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // Handlers are global to the process. They are removed here so that a later link does not
    // reach a destroyed recorder.
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // The addresses in the order they were opened.
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// The members keep their defaults when the project or the row cannot be read, so a failed read
// shows up as empty text in the caller's comparisons.
struct StoredMemo {
    QString title;
    QString author;
    qint32 type = 0;
    QString text;
    QList<qint32> codes;
};

/// A memo as a fresh reader of the project file sees it.
StoredMemo ReadMemoFromFile(const QString& path, qint32 memo)
{
    StoredMemo stored;
    // A document of its own, apart from the fixture's, so the result comes from the file and not
    // from anything the frame still holds in memory.
    CKorDoc reader;
    std::unique_ptr<ProjectDataEngine> engine = reader.OpenProjectFile(path, QStringLiteral("MAIN"));
    // A file that cannot be opened ends in the empty memo; the function raises no test failure
    // itself.
    if (!engine || !reader.OpenProject(std::move(engine), false))
        return stored;
    RowBuffer row;
    if (reader.GetDatabase().ReadRow(ObjectKind::Memos, memo, row, true)) {
        stored.title = rowfields::TextOf(row, MemoField::Title);
        stored.author = rowfields::TextOf(row, MemoField::Author);
        stored.type = rowfields::IntOf(row, MemoField::Type);
        FieldValue text;
        if (row.GetFieldValue(MemoField::Text, text) && text.GetBlob()) {
            // The stored RTF goes through a rich edit control, so the tests compare words and not
            // markup.
            CRichEditCtrlEx edit;
            edit.StreamInRtf(text.GetBlob(), false);
            stored.text = edit.GetDocument()->toPlainText();
        }
        // The codes are stored as consecutive 4-byte little-endian ids. The loop takes whole ids
        // only: a blob of 6 bytes gives one id and the last 2 bytes are skipped.
        FieldValue codes;
        if (row.GetFieldValue(MemoField::Codewords, codes) && codes.GetBlob())
            for (qsizetype at = 0; at + 4 <= codes.GetBlob()->size(); at += 4)
                stored.codes.append(qFromLittleEndian<qint32>(codes.GetBlob()->constData() + at));
    }
    reader.CloseDatabase();
    return stored;
}

// Starts each test with a project opened through the menu that holds three memos without text,
// three codes and one document. The helpers act on the memo window through mouse and keys wherever
// a user would.
class MemoWindowTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Makes the program ask before it deletes, so the deletion test can count questions and
        // answer them.
        g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, true);
        ShowFrame();
        path = MakeProject(QStringLiteral("Memos.kv4"));
        OpenThroughMenu(path);
        // Without an open project every later line would work on nothing; the collected message
        // texts say why the opening failed.
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        const QDateTime date(QDate(2024, 3, 5), QTime(14, 30));
        first = document.GetMemosAndLinks().NewMemo(QStringLiteral("Field notes"), QStringLiteral("Ada"), date, {});
        second = document.GetMemosAndLinks().NewMemo(QStringLiteral("Method"), QStringLiteral("Ben"), date, {});
        third = document.GetMemosAndLinks().NewMemo(QStringLiteral("Questions"), QStringLiteral("Cy"), date, {});
        CodeRecord record;
        for (const char* name : {"Work", "Home", "Family"}) {
            record.name = QString::fromLatin1(name);
            // One record is reused with a new name each time, and the ids are kept in that order:
            // codes[0] is Work, codes[1] Home and codes[2] Family.
            codes.append(document.NewCode(record));
        }
        doc = document.NewDocument(0, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Some text")}), {});
    }
    // A context menu left open by a failed test and the list windows are closed while the frame
    // still exists, which the base class's TearDown takes care of next.
    void TearDown() override
    {
        if (QMenu* menu = frame->Context().ShownMenu())
            menu->close();
        frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }
    /// Double-clicks the memo's row in the memo list, as a user opens it.
    void OpenFromList(qint32 memo)
    {
        // The list window is opened through the menu the first time only; later calls use the one
        // that is there.
        ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Memos);
        if (!list) {
            ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::MemosList);
            list = frame->ListWindows().Window(CListWindows::Memos);
        }
        ASSERT_NE(list, nullptr);
        ObjectListCtrl* rows = list->List1();
        int row = -1;
        // Finds the row by the memo's key, since its position depends on how the list is sorted.
        for (int i = 0; i < rows->RowCount(); ++i)
            if (rows->KeyAt(i) == memo)
                row = i;
        ASSERT_GE(row, 0);
        // A column that opens rather than edits.
        int column = 0;
        // A double click on an editable column would start editing the cell, so the first
        // displayed column that cannot be edited is used, or column 0 when there is none.
        const QList<int> shown = rows->DisplayedColumns();
        for (const int each : shown)
            if (!rows->Columns().at(each).IsEditable()) {
                column = each;
                break;
            }
        const QPoint at = rows->visualRect(rows->model()->index(row, column)).center();
        // The single click makes the row current before the double click arrives, as it happens
        // under a real hand.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // Asks the controller each time instead of keeping a pointer, because the window can be closed
    // and built again within one test. It is null while no memo window exists.
    CMemoDlg* Window() { return frame->Memos().MemoWindow(); }
    // Follows Window() without a check, so a memo window has to be open.
    QTextEdit* Editor() { return Window()->Editor()->Editor(); }
    // Puts the cursor at the end first, so that the words are added behind what is there, whatever
    // was selected or clicked before.
    void TypeInto(const QString& text)
    {
        Editor()->setFocus();
        QTextCursor cursor = Editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        Editor()->setTextCursor(cursor);
        QTest::keyClicks(Editor(), text);
    }
    // Sends the key to the editor, where a user's focus would be. The window is activated only
    // when it is not active yet, which spares the wait in a run of several keys.
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // The window's keys act in the active window, as a user types.
        if (QApplication::activeWindow() != Window()) {
            Window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Window(), testutil::kEventWaitMs));
        }
        QTest::keyClick(Editor(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    QStringList TabTexts()
    {
        QStringList texts;
        for (int i = 0; i < Window()->Tabs()->count(); ++i)
            texts << Window()->Tabs()->tabText(i);
        return texts;
    }
    // The raw bytes of the memo's text in the open project. Empty when the row or its text is
    // missing, so a test that expects emptiness should know that the memo exists.
    QByteArray MemoText(qint32 memo)
    {
        RowBuffer row;
        FieldValue text;
        if (!db().ReadRow(ObjectKind::Memos, memo, row, true) || !row.GetFieldValue(MemoField::Text, text)
            || !text.GetBlob())
            return {};
        return *text.GetBlob();
    }
    /// Right-clicks the node and clicks the command.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender, QList<quint32> ids = {})
    {
        // The ids are the nodes the command applies to when there are several. If no menu comes
        // up, the assertion leaves this helper only and the test goes on.
        QMenu* menu = RightClick(kind, item, sender, ids);
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, command);
        QCoreApplication::processEvents();
    }

    // The project file the fixture made, read again by the tests after the frame has closed.
    QString path;
    // Ids given by the document in SetUp; 0 stands for none.
    qint32 first = 0, second = 0, third = 0, doc = 0;
    QList<qint32> codes;
};

// Takes one pair of memos through each way an edit gets stored: switching tabs, closing a tab and
// closing the frame. The file is read at the end to see that nothing was lost on the way.
TEST_F(MemoWindowTest, EditsOfTwoMemosAreStoredOnSwitchCloseAndReopen)
{
    OpenFromList(first);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window(), testutil::kEventWaitMs));
    OpenFromList(second);
    // Tabs stand in the order the memos were opened, and the newest is the current one.
    EXPECT_EQ(TabTexts(), (QStringList{"Field notes", "Method"}));
    EXPECT_EQ(Window()->CurrentMemo(), second);

    TypeInto(QStringLiteral("Second thoughts"));
    // The grid's title and type cells, as the user leaves them.
    Window()->Header()->Grid()->Binding().SetText(QString(), QStringLiteral("Memo"), QStringLiteral("Method v2"), true);
    // Sets the list cell by its index; the same number 4 is expected as the memo's type in the
    // file.
    Window()->Header()->Grid()->Binding().Store()->Find(QString(), QStringLiteral("Memo type"), false)->selection = 4;
    ASSERT_TRUE(Window()->AttachCode(codes[1]));
    // Ctrl+Shift+Tab goes back to the first memo and stores the second.
    Key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Window()->CurrentMemo(), first);
    // The second tab's text has changed with the title typed into the grid, although another memo
    // is current now.
    EXPECT_EQ(TabTexts(), (QStringList{"Field notes", "Method v2"}));
    TypeInto(QStringLiteral("First words"));
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Window()->CurrentMemo(), second);
    // The words come back after the switch, so they were kept for the memo and not just in the
    // shared editor.
    EXPECT_TRUE(Window()->Editor()->Editor()->document()->toPlainText().contains(QStringLiteral("Second thoughts")));
    // Ctrl+Tab at the last tab stays.
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Window()->CurrentMemo(), second);
    // Ctrl+F4 closes the second memo; the first one is shown.
    TypeInto(QStringLiteral(" again"));
    Key(Qt::Key_F4, Qt::ControlModifier);
    // Closing the tab has to store the words typed just before it; the reopening below proves that
    // it did.
    EXPECT_EQ(TabTexts(), QStringList{"Field notes"});
    EXPECT_EQ(Window()->CurrentMemo(), first);

    OpenFromList(second);
    // The reopened memo gets a new tab at the end of the row.
    EXPECT_EQ(TabTexts(), (QStringList{"Field notes", "Method v2"}));
    EXPECT_TRUE(Editor()->toPlainText().contains(QStringLiteral("Second thoughts again")));
    EXPECT_EQ(Window()->Codes(), QList<qint32>{codes[1]});

    // The project file holds both memos as they were left.
    frame->close();
    // Read only after the frame has closed, when the tab still open has been stored as well.
    const StoredMemo one = ReadMemoFromFile(path, first);
    EXPECT_EQ(one.title, QStringLiteral("Field notes"));
    EXPECT_EQ(one.author, QStringLiteral("Ada"));
    EXPECT_TRUE(one.text.contains(QStringLiteral("First words"))) << one.text.toStdString();
    // Title, type, text and code were each changed in a different place of the window, and all
    // four must have reached the same row.
    const StoredMemo two = ReadMemoFromFile(path, second);
    EXPECT_EQ(two.title, QStringLiteral("Method v2"));
    EXPECT_EQ(two.type, 4);
    EXPECT_TRUE(two.text.contains(QStringLiteral("Second thoughts again"))) << two.text.toStdString();
    EXPECT_EQ(two.codes, QList<qint32>{codes[1]});
}

// The title and author cells took any length, and the memo kept only the
// first units of either. They take no more than the memo keeps: the file
// holds what they show.
TEST_F(MemoWindowTest, TheTitleAndAuthorCellsTakeNoMoreThanTheMemoKeeps)
{
    // Types more than fits into each cell, then checks that the cell and the file show the same
    // shortened text.
    OpenFromList(first);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window(), testutil::kEventWaitMs));
    CPropertyGridWnd* grid = Window()->Header()->Grid()->Grid();
    QStringList shown;
    for (const char* cell : {"Memo", "Author"}) {
        SCOPED_TRACE(cell);
        QTreeWidgetItem* item = grid->FindItem(QString(), QString::fromLatin1(cell));
        ASSERT_NE(item, nullptr);
        // Column 1 holds the values; F2 opens the editor on the current cell.
        grid->setCurrentItem(item, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* edit = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        // 80 characters against a limit of 63. They are typed one by one, so the limit has to work
        // while the user is still writing.
        QTest::keyClicks(edit, QString(80, u'M'));
        // Taken before Return, so it is the editor's own limit that is recorded and not a cut made
        // on storing.
        shown.append(edit->text());
        QTest::keyClick(edit, Qt::Key_Return);
        // The cell takes the text and its editor goes before the next opens.
        QCoreApplication::processEvents();
        // processEvents alone does not delete objects released with deleteLater here. Without this
        // line findChild could return the old editor in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A memo's title and author fields hold 63 units each.
    EXPECT_EQ(shown, QStringList(2, QString(63, u'M')));
    frame->close();
    const StoredMemo stored = ReadMemoFromFile(path, first);
    // A cell that took more than the row keeps would differ from the file here.
    EXPECT_EQ(stored.title, shown.value(0));
    EXPECT_EQ(stored.author, shown.value(1));
}

// The default paragraph exists for display only. Opening, leaving and closing an empty memo must
// not turn it into stored text.
TEST_F(MemoWindowTest, AnEmptyMemoShowsTheDefaultParagraphAndLoadingWritesNothing)
{
    // No text was ever given to this memo, and the assertion makes sure of it, since the test
    // would mean nothing otherwise.
    const QByteArray before = MemoText(third);
    ASSERT_TRUE(before.isEmpty());
    frame->Memos().OpenMemo(third);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->Body(), CMemoDlg::DefaultBody());
    const QTextDocument* text = Editor()->document();
    // One block without characters: the default body brings a format with it but no visible text.
    EXPECT_EQ(text->blockCount(), 1);
    EXPECT_TRUE(text->toPlainText().isEmpty());
    const QTextCharFormat format = text->firstBlock().charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(format.fontPointSize(), 10.0);
    // Switching away and closing without a change writes nothing.
    frame->Memos().OpenMemo(first);
    Window()->CloseMemoTab(third, true);
    // Still empty after the memo was left for another and its tab closed, the two moments at which
    // edits are stored.
    EXPECT_TRUE(MemoText(third).isEmpty());
}

TEST_F(MemoWindowTest, AttachmentAndHeaderLines)
{
    bool created = false;
    // With true as the last argument the memo is created when the document has none yet.
    const qint32 memo = document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, doc, created, true);
    ASSERT_GT(memo, 0);
    // Attached to a document and a code: the document is shown.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, memo, row, true));
    // The code is written into the row by hand, so that the memo names both a document and a code
    // and the window has to choose between them.
    ASSERT_TRUE(rowfields::SetInt(row, MemoField::Code, codes[0]));
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    frame->Memos().OpenMemo(memo);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->HeaderLine(), QStringLiteral("Document: Anna"));
    // The label and the name are two tabs apart, the same form the header text uses for its lines.
    EXPECT_EQ(Window()->Attachment(), QStringLiteral("Document\t\tAnna"));
    // No codes: no codes line.
    QStringList lines = Window()->BuildHeaderText().split(u'\n');
    EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("Codes")));
    // The header begins with the title, then an empty line, then the attachment.
    EXPECT_EQ(lines.value(0), Window()->GetTitle());
    EXPECT_TRUE(lines.value(1).isEmpty());
    EXPECT_EQ(lines.value(2), QStringLiteral("Document\t\tAnna"));
    // Three codes: the label with the first, two lines after two TABs.
    for (const qint32 code : codes)
        Window()->AttachCode(code);
    lines = Window()->BuildHeaderText().split(u'\n');
    // The line number is searched for, because other lines may stand between the attachment and
    // the codes.
    const qsizetype at = lines.indexOf(QStringLiteral("Codes\t\tWork"));
    ASSERT_GE(at, 0) << lines.join(u'|').toStdString();
    // Only the first code carries the label; the others start with the two tabs so that the names
    // line up.
    EXPECT_EQ(lines.value(at + 1), QStringLiteral("\t\tHome"));
    EXPECT_EQ(lines.value(at + 2), QStringLiteral("\t\tFamily"));
    // An empty line closes the block of codes.
    EXPECT_TRUE(lines.value(at + 3).isEmpty());
}

// Closes tabs from the middle, from the end and finally the only one, each time with the key a
// user would press.
TEST_F(MemoWindowTest, TabsCloseToTheirSuccessorAndTheLastClosesTheWindow)
{
    for (const qint32 memo : {first, second, third})
        frame->Memos().OpenMemo(memo);
    ASSERT_EQ(Window()->Tabs()->count(), 3);
    // A middle tab: the one taking its place is shown.
    ASSERT_TRUE(Window()->SelectMemo(1));
    Key(Qt::Key_F4, Qt::ControlModifier);
    // Closing index 1 of three moves the third memo into that place, and this is the one shown
    // next.
    EXPECT_EQ(TabTexts(), (QStringList{"Field notes", "Questions"}));
    EXPECT_EQ(Window()->CurrentMemo(), third);
    // The last one of the row: the new last one.
    Key(Qt::Key_F4, Qt::ControlModifier);
    // The closed tab was the last in the row, so nothing takes its place and the tab before it is
    // shown.
    EXPECT_EQ(Window()->CurrentMemo(), first);
    // Ctrl+Shift+Tab at the first stays; Escape keeps the window.
    Key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Window()->CurrentMemo(), first);
    ASSERT_TRUE(Window()->isVisible());
    // The only tab: the window goes.
    QPointer<CMemoDlg> window = Window();
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, testutil::kEventWaitMs));
}

// Covers three ways between codes and the memo: dropping one on the list, the quick code command,
// and a click on a listed code.
TEST_F(MemoWindowTest, CodesDroppedOnceQuickCodesAndTheClickedCode)
{
    frame->Memos().OpenMemo(first);
    QTreeWidget* list = Window()->Header()->CodeList();
    // Sends the enter and the drop event straight to the list, without a real drag. The mime data
    // belongs to this lambda and lives until both events are handled. The result tells only
    // whether the enter event was accepted.
    const auto drop = [&](qint32 kind, qint32 id) {
        CDragObject object(kind, id);
        std::unique_ptr<QMimeData> data = object.CreateMimeData(frame->ProjectIdentity());
        const QPoint at = list->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent dropped(at, Qt::LinkAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &dropped);
        return enter.isAccepted();
    };
    EXPECT_TRUE(drop(ObjectKind::Codes, codes[0]));
    // The same code again: the drag is accepted, but the list must not grow, as the check of
    // Codes() shows.
    EXPECT_TRUE(drop(ObjectKind::Codes, codes[0]));
    // A document is turned away when it enters, and the drop that follows adds nothing either.
    EXPECT_FALSE(drop(ObjectKind::Documents, doc));
    EXPECT_EQ(Window()->Codes(), QList<qint32>{codes[0]});
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Work"));

    // No quick codes: the message, no menu.
    messages.texts.clear();
    // The quick code list is empty in this test. Had a menu opened instead of the message, the
    // call would wait for a choice.
    Window()->OnCommand(NoticeCommand::AttachQuickCode);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("quick")));

    // A click on a code row selects the code in the trees.
    log.Take();
    // Taken from the row's own rectangle, so the click hits the code whatever the row height is.
    const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    std::string calls;
    for (const std::string& call : log.Take())
        calls += call + '|';
    // The searched text ends with a comma after the id, so that id 1 is not found in a call with
    // id 10.
    EXPECT_NE(calls.find("SelectObject(8," + std::to_string(codes[0])), std::string::npos) << calls;
}

// A refusal may cost the user nothing: whichever way the memo is left, the tab, the text and the
// window stay.
TEST_F(MemoWindowTest, ARefusedWriteKeepsTheTabAndItsEdits)
{
    frame->Memos().OpenMemo(first);
    frame->Memos().OpenMemo(second);
    TypeInto(QStringLiteral("Keep me"));
    // The store refuses every write from now on.
    Window()->storer = [](const CMemoDlg::Edit&) { return false; };
    // Clears earlier messages, so the count below belongs to the refused switch alone.
    messages.texts.clear();
    Key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Window()->CurrentMemo(), second);
    // The tab bar has to stand on the memo that is still shown; a bar that had already moved on
    // would name the wrong one.
    EXPECT_EQ(Window()->Tabs()->currentIndex(), 1);
    EXPECT_EQ(messages.texts.size(), 1);
    Key(Qt::Key_F4, Qt::ControlModifier);
    // Closing the tab needs the same write and is refused in the same way.
    EXPECT_EQ(Window()->Tabs()->count(), 2);
    Window()->close();
    // A window that was going to be deleted later would be gone after this, and the next line
    // would notice.
    QCoreApplication::processEvents();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Editor()->toPlainText().contains(QStringLiteral("Keep me")));
    // The bytes in the project are still those from before the typing.
    EXPECT_FALSE(MemoText(second).contains("Keep me"));
}

// Edits the project refuses stop the project from going: no exit, no other
// project; the window keeps its text until a write succeeds.
TEST_F(MemoWindowTest, RefusedMemoOrLogbookEditsKeepTheProjectOpen)
{
    // Made before any edits, so that the only thing in the way of opening it later is the refused
    // write.
    const QString other = MakeProject(QStringLiteral("Other.kv4"));
    const QString open = OpenPath();
    frame->Memos().OpenMemo(first);
    TypeInto(QStringLiteral("Keep memo"));
    // The working store function is put aside and given back later, once for the memo and once for
    // the logbook.
    const auto memoStorer = Window()->storer;
    Window()->storer = [](const CMemoDlg::Edit&) { return false; };
    messages.texts.clear();
    // QWidget::close returns false when the window declines to close.
    EXPECT_FALSE(frame->close());
    OpenThroughMenu(other);
    EXPECT_EQ(OpenPath(), open);
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Editor()->toPlainText().contains(QStringLiteral("Keep memo")));
    // One message for the refused exit and one for the refused change of project.
    EXPECT_EQ(messages.texts.size(), 2);
    // From here the memo can be stored again, so the second half is held up by the logbook alone.
    Window()->storer = memoStorer;

    frame->Memos().OnShowLogbook();
    CLogbookDlg* log = frame->Memos().LogbookWindow();
    ASSERT_NE(log, nullptr);
    QTest::keyClicks(log->Editor()->Editor(), QStringLiteral("Keep log"));
    const auto logStorer = log->storer;
    log->storer = [](const QByteArray&) { return false; };
    messages.texts.clear();
    EXPECT_FALSE(frame->close());
    OpenThroughMenu(other);
    EXPECT_EQ(OpenPath(), open);
    // The same window as before the attempts, not a new one with the old text.
    EXPECT_EQ(frame->Memos().LogbookWindow(), log);
    EXPECT_TRUE(log->Editor()->Editor()->toPlainText().contains(QStringLiteral("Keep log")));
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_EQ(messages.texts.first(), LoadString(205002));

    // Once the project takes the edits, the other project opens.
    log->storer = logStorer;
    messages.texts.clear();
    OpenThroughMenu(other);
    EXPECT_EQ(OpenPath(), other);
    // The first project's file is read after the change of project, so the memo's words were
    // written before that project was given up.
    EXPECT_TRUE(ReadMemoFromFile(open, first).text.contains(QStringLiteral("Keep memo")));
}

// Calls the document's store function directly, first with an unknown id and then with a real one,
// while the memo's window is open.
TEST_F(MemoWindowTest, TheDocumentRefusingTheRowLeavesItAsItWas)
{
    frame->Memos().OpenMemo(first);
    const QByteArray before = MemoText(first);
    MemoEdit edit;
    edit.ID = first;
    edit.Title = QStringLiteral("Other");
    // An absent memo is refused without a write.
    edit.ID = 9999;
    // No memo has this id. The call reports failure and does not create a row under it.
    EXPECT_FALSE(document.GetMemosAndLinks().StoreMemo(edit));
    edit.ID = first;
    edit.Text = "{\\rtf1 Changed}";
    edit.Codewords = {codes[2]};
    // The edit still carries the title set above, so title, text and codes change in one call.
    ASSERT_TRUE(document.GetMemosAndLinks().StoreMemo(edit));
    EXPECT_EQ(document.GetMemoCodes(first), QList<qint32>{codes[2]});
    // The window retitles the memo's tab.
    EXPECT_EQ(TabTexts(), QStringList{"Other"});
    // Shows that the successful call did reach the text, which the window itself never edited.
    EXPECT_NE(MemoText(first), before);
}

// Goes through the context menus of the trees: opening memos, deleting several at once, declining
// a deletion, and adding a new memo.
TEST_F(MemoWindowTest, DeletedElsewhereClosesWithoutStoringAndContextCommandsOpenMemos)
{
    // The memo commands of the trees and lists open the memo window.
    Choose(ObjectKind::Documents, doc, 20029, PaneControlId::DocumentTree);
    ASSERT_NE(Window(), nullptr);
    bool created = false;
    // Looked up with false, so the memo found here was made by the menu command and not by this
    // line.
    const qint32 docMemo = document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, doc, created, false);
    EXPECT_EQ(Window()->CurrentMemo(), docMemo);
    Choose(ObjectKind::Codes, codes[0], 20067, PaneControlId::CodeTree);
    const qint32 codeMemo = document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, codes[0], created, false);
    EXPECT_GT(codeMemo, 0);
    EXPECT_EQ(Window()->CurrentMemo(), codeMemo);
    Choose(ObjectKind::DocumentsRoot, 0, 20116, PaneControlId::DocumentTree);
    EXPECT_EQ(Window()->CurrentMemo(), document.GetMemosAndLinks().GetProjectMemo(created, false));
    Choose(ObjectKind::Memos, first, 20089, PaneControlId::DocumentTree);
    EXPECT_EQ(Window()->CurrentMemo(), first);
    // One tab each for the document's, the code's and the project's memo, and one for the first
    // memo.
    EXPECT_EQ(Window()->Tabs()->count(), 4);

    // Deleting three memos asks once and closes their tabs.
    TypeInto(QStringLiteral("Gone anyway"));
    // The answer is queued in advance, because the question comes up while the command is still
    // running.
    messages.AddAnswers({MessageAnswer::Ok});
    Choose(ObjectKind::Memos, first, 20088, PaneControlId::DocumentTree,
           {quint32(first), quint32(codeMemo), quint32(second)});
    EXPECT_EQ(messages.confirmations.size(), 1);
    EXPECT_FALSE(db().HasRow(ObjectKind::Memos, first));
    EXPECT_FALSE(db().HasRow(ObjectKind::Memos, codeMemo));
    EXPECT_FALSE(db().HasRow(ObjectKind::Memos, second));
    // Three memos are deleted but only two of them had a tab, so 4 - 2 = 2 are left. The words
    // just typed into the first must not bring it back through a late store.
    EXPECT_EQ(Window()->Tabs()->count(), 2);
    // TabOf gives -1 for a memo without a tab.
    EXPECT_EQ(Window()->TabOf(first), -1);

    // A declined question deletes nothing.
    messages.AddAnswers({MessageAnswer::Cancel});
    Choose(ObjectKind::Memos, third, 20088, PaneControlId::DocumentTree);
    EXPECT_TRUE(db().HasRow(ObjectKind::Memos, third));

    // A new memo from an empty memo row opens in the window.
    const qint32 before = db().GetLastKey(ObjectKind::Memos);
    // Item 0 is a node with no memo behind it, so the command has to create one; the last key of
    // the table tells which.
    Choose(ObjectKind::Memos, 0, 20120, PaneControlId::DocumentTree);
    EXPECT_GT(db().GetLastKey(ObjectKind::Memos), before);
    EXPECT_EQ(Window()->CurrentMemo(), db().GetLastKey(ObjectKind::Memos));
}

// Stored data that does not read completely must come out of opening and closing byte for byte as
// it went in.
TEST_F(MemoWindowTest, DamagedStoredBytesAreShownAsFarAsTheyReadAndLeftAlone)
{
    // Text that is no RTF and a code blob with two stray bytes.
    const QByteArray text = QByteArray("{\\rtf1 broken {\\b never closed") + QByteArray(3, '\0');
    // Four bytes for one valid id and two more that make no complete id, 6 in all.
    QByteArray codewords(4, '\0');
    qToLittleEndian<qint32>(codes[2], codewords.data());
    // The length is given so that exactly two bytes are added, whatever their values.
    codewords.append("\x01\x02", 2);
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, first, row, true));
    ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Text, text));
    ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Codewords, codewords));
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    frame->Memos().OpenMemo(first);
    ASSERT_NE(Window(), nullptr);
    // One id is shown, the two spare bytes are passed over.
    EXPECT_EQ(Window()->Codes(), QList<qint32>{codes[2]});
    frame->Memos().OpenMemo(second);
    Window()->CloseMemoTab(first, true);
    // Compared as raw bytes, including the three zero bytes at the end. Storing the editor's own
    // RTF would have tidied them away.
    EXPECT_EQ(MemoText(first), text);
    EXPECT_EQ(document.GetMemoCodes(first), QList<qint32>{codes[2]});
    RowBuffer after;
    FieldValue blob;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, first, after, true));
    ASSERT_TRUE(after.GetFieldValue(MemoField::Codewords, blob) && blob.GetBlob());
    // A list of codes written back from the window would be 4 bytes long; the 6 stored ones show
    // that nothing was written.
    EXPECT_EQ(*blob.GetBlob(), codewords);

    // A logbook of bytes that are neither RTF nor UTF-16 shows as text and
    // stays as it was when nothing is typed.
    const QByteArray log("plain \xff\xfe words");
    ASSERT_TRUE(document.WriteSettingData(QStringLiteral("LOG"), log));
    frame->Memos().OnShowLogbook();
    ASSERT_NE(frame->Memos().LogbookWindow(), nullptr);
    // Only the beginning is compared, since how the two odd bytes are shown is left open.
    EXPECT_TRUE(frame->Memos().LogbookWindow()->Editor()->Editor()->toPlainText().startsWith(QStringLiteral("plain")));
    frame->Memos().LogbookWindow()->close();
    QCoreApplication::processEvents();
    QByteArray stored;
    ASSERT_TRUE(document.ReadSettingData(QStringLiteral("LOG"), stored));
    // The logbook follows the same rule as the memos: closing without typing writes nothing.
    EXPECT_EQ(stored, log);
}

// Saves once to a good path, then to two that cannot be written.
TEST_F(MemoWindowTest, SavedRtfFilesAreWholeOrUntouched)
{
    frame->Memos().OpenMemo(first);
    const QString target = dir.file(QStringLiteral("Field notes.rtf"));
    // Queues the answer for the file dialog that the command will open.
    messages.files.append({target});
    const qsizetype prompts = messages.prompts.size();
    Window()->OnCommand(SharedCommand::SaveToFile);
    ASSERT_EQ(messages.prompts.size(), prompts + 1);
    // The suggested file name is made from the memo's title.
    EXPECT_EQ(messages.prompts.back().path, QStringLiteral("Field notes.rtf"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    CRichEditCtrlEx reader;
    const QByteArray bytes = saved.readAll();
    // Read back through a rich edit control, so that the file has to be RTF that parses and not
    // just some bytes.
    reader.StreamInRtf(&bytes, false);
    const QStringList lines = reader.GetDocument()->toPlainText().split(QChar(u'\n'));
    // The file starts with the memo's title, although the memo itself has no text.
    EXPECT_EQ(lines.value(0), QStringLiteral("Field notes"));
    // A target that cannot be written is reported and nothing is left.
    const QString folder = dir.file(QStringLiteral("taken.rtf"));
    // A folder already stands under the target's name, so no file can be written there.
    ASSERT_TRUE(QDir().mkpath(folder));
    messages.files.append({folder});
    messages.texts.clear();
    Window()->OnCommand(SharedCommand::SaveToFile);
    EXPECT_EQ(messages.texts.size(), 1);
    // The failed save must not have removed or replaced what was at the target.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Nor is a file in a folder that does not exist.
    EXPECT_FALSE(Window()->WriteRtfFile(dir.file(QStringLiteral("missing/folder/x.rtf"))));
}

// The title is changed past the window while the tab has no edits yet. The store that follows must
// not put the old title back.
TEST_F(MemoWindowTest, ARenameElsewhereRetitlesAndSurvivesTheNextStore)
{
    frame->Memos().OpenMemo(first);
    frame->Memos().OpenMemo(second);
    // Renamed in the memo list, say: the row changes and is announced.
    RowBuffer row;
    // Read and committed with the fields only, so the text stays out of this write.
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, second, row, false));
    ASSERT_TRUE(rowfields::SetText(row, MemoField::Title, QStringLiteral("Method, revised")));
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    // Announces the change as the memo list would do; the open window learns of the new title from
    // this.
    document.NotifyChanged(ObjectKind::Memos, second);
    EXPECT_EQ(TabTexts(), (QStringList{"Field notes", "Method, revised"}));
    // Gives the tab something to store, so that the switch below really writes the row.
    TypeInto(QStringLiteral("More"));
    Key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    // Read from the row itself. A window still holding the title from when it opened would have
    // written "Method" back.
    EXPECT_EQ(db().GetTable(ObjectKind::Memos) ? rowfields::TextOfKey(db(), ObjectKind::Memos, second, MemoField::Title)
                                            : QString(),
              QStringLiteral("Method, revised"));
}

// The harder order of the same case: the tab already holds typed text when the rename arrives, so
// the title has to be taken over and the text kept.
TEST_F(MemoWindowTest, ARenameElsewhereWhileTheTabHoldsEditsKeepsTheNewTitleAndThePreviewFollows)
{
    // Opened from the list because that window is needed at the end for its preview.
    OpenFromList(second);
    ASSERT_NE(Window(), nullptr);
    ASSERT_EQ(Window()->CurrentMemo(), second);
    TypeInto(QStringLiteral("Typed in the window"));
    // Makes sure that the rename meets unsaved edits, which is the point of this test.
    ASSERT_TRUE(Window()->IsModified());

    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Memos);
    ASSERT_NE(list, nullptr);
    // Renamed elsewhere meanwhile: the row changes and is announced.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, second, row, false));
    ASSERT_TRUE(rowfields::SetText(row, MemoField::Title, QStringLiteral("Method, revised")));
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    document.NotifyChanged(ObjectKind::Memos, second);
    // The tab, the grid and the caption show it; the typed text stays.
    EXPECT_EQ(TabTexts(), QStringList{"Method, revised"});
    // The grid's value counts most, since a title still standing there could be written back with
    // the next store.
    EXPECT_EQ(Window()->Properties().GetString(CMemoDlg::TitleItem), QStringLiteral("Method, revised"));
    EXPECT_TRUE(Window()->windowTitle().contains(QStringLiteral("Method, revised")));
    EXPECT_TRUE(Editor()->toPlainText().contains(QStringLiteral("Typed in the window")));

    // Storing the edits (the tab closes) keeps the new title and writes the text.
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(rowfields::TextOfKey(db(), ObjectKind::Memos, second, MemoField::Title),
              QStringLiteral("Method, revised"));
    // The rename touched only the title, so the author must still be the one from SetUp.
    EXPECT_EQ(rowfields::TextOfKey(db(), ObjectKind::Memos, second, MemoField::Author), QStringLiteral("Ben"));
    // Searches the raw RTF, which works because plain letters typed in one run stand in it
    // unchanged.
    EXPECT_TRUE(MemoText(second).contains("Typed in the window"));
    // The list's preview of the memo shows the stored text.
    ASSERT_TRUE(list->PreviewShown());
    // The list was open all the time, so its preview has to follow the store without being
    // reopened.
    EXPECT_TRUE(list->Preview()->toPlainText().contains(QStringLiteral("Typed in the window")));
}

// Makes one memo for each kind of owner and compares the source column with the expected name.
TEST_F(MemoWindowTest, TheMemoListSaysWhatEachMemoBelongsTo)
{
    bool created = false;
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    ASSERT_TRUE(document.NewDocumentSet(QStringLiteral("Chosen")));
    // The call that makes the set is only tested for success here, so its id is taken as the last
    // key of the table.
    const qint32 set = db().GetLastKey(ObjectKind::DocumentSets);
    ASSERT_GT(group, 0);
    ASSERT_GT(set, 0);
    // Filling this table creates the memos, and that happens before the list is opened below. The
    // created flag is passed only because the calls require it.
    const struct {
        qint32 memo;
        const char* shown;
    } cases[] = {
        {first, "Free memo"},
        {document.GetMemosAndLinks().NewDocumentMemo(doc, 1, 2, 1), "In-text memo"},
        {document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, doc, created, true), "Document"},
        {document.GetMemosAndLinks().GetObjectMemo(ObjectKind::DocumentGroups, group, created, true), "Document group"},
        {document.GetMemosAndLinks().GetProjectMemo(created, true), "Project"},
        {document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, codes[0], created, true, {}), "Code"},
        {document.GetMemosAndLinks().GetObjectMemo(ObjectKind::DocumentSets, set, created, true), "Document set"},
    };
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::MemosList);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Memos);
    ASSERT_NE(list, nullptr);
    for (const auto& c : cases) {
        // A memo that could not be made would have no row, and the comparison of the text would
        // only mislead.
        ASSERT_GT(c.memo, 0) << c.shown;
        EXPECT_EQ(list->List1()->GetCellText(c.memo, MemoField::Source), QString::fromLatin1(c.shown)) << c.shown;
    }
}

// Works the column chooser as a user does, from the header's context menu through the dialog and
// its buttons.
TEST_F(MemoWindowTest, TheMemoListsColumnChooserUnticksAndTicksAllColumns)
{
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::MemosList);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Memos);
    ASSERT_NE(list, nullptr);
    ObjectListCtrl* rows = list->List1();
    // The displayed columns without column 0, sorted by index, because the order on screen may be
    // another one.
    const auto shown = [rows] {
        QList<int> columns = rows->DisplayedColumns();
        columns.removeAll(0);
        std::sort(columns.begin(), columns.end());
        return columns;
    };
    QList<int> all;
    QList<int> fixed;
    // Collects the columns that can be shown, leaving out column 0 and the removed ones, and among
    // them the derived ones, which the chooser does not untick.
    for (int i = 1; i < rows->Columns().size(); ++i) {
        if (rows->Columns().at(i).removed)
            continue;
        all.append(i);
        if (rows->Columns().at(i).state & FieldState::Derived)
            fixed.append(i);
    }
    // At least one column that can be unticked has to be visible, or unticking all would prove
    // nothing.
    ASSERT_GT(shown().size(), fixed.size());

    // The header's menu offers the chooser; its buttons tick for every row.
    const auto choose = [&](int button) {
        // The menu and then the dialog hold up the event sent below. The clicks on them therefore
        // have to be arranged beforehand, to run once each one is open.
        QTimer::singleShot(50, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            ClickCommandIn(menu, ListCommand::ChooseColumns);
        });
        WhenModalShows([button](QWidget* modal) {
            ASSERT_TRUE(qobject_cast<CTypologyTableDlg*>(modal));
            // Presses the ticking button first, then the one with id 1, which closes the dialog.
            QTest::mouseClick(FindControl(modal, button), Qt::LeftButton);
            QTest::mouseClick(FindControl(modal, 1), Qt::LeftButton);
        });
        // A right click on the header, as the platform reports it.
        QWidget* header = rows->Header()->viewport();
        const QPoint at(20, header->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
        QApplication::sendEvent(header, &click);
        QCoreApplication::processEvents();
    };
    choose(4);   // untick all: the fixed columns stay as they were
    // Each column still visible must be a fixed one. A fixed column that was hidden before may
    // stay hidden, so this is no test for equality.
    for (const int column : shown())
        EXPECT_TRUE(fixed.contains(column)) << column;
    choose(3);   // tick all
    // After ticking all, the visible columns are the full set, including any that was hidden at
    // the start.
    EXPECT_EQ(shown(), all);
}

// Clicks the toolbar button and picks from the menu it opens, with two codes in the quick list.
TEST_F(MemoWindowTest, AQuickCodeChosenFromTheMenuIsAttached)
{
    frame->QuickCodes().AddCode(codes[2]);
    frame->QuickCodes().AddCode(codes[0]);
    frame->Memos().OpenMemo(first);
    // The menu waits for a choice within the click further down, so the pick is prepared first and
    // runs while the menu is open.
    QTimer::singleShot(50, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    });
    // The button is found by the command number stored in its action, so its place on the bar does
    // not matter.
    QToolBar* bar = Window()->ToolBar();
    QAction* attach = nullptr;
    for (QAction* action : bar->actions())
        if (action->data().toInt() == NoticeCommand::AttachQuickCode)
            attach = action;
    ASSERT_NE(attach, nullptr);
    // A click on a disabled button would do nothing and leave the timer without a menu.
    ASSERT_TRUE(attach->isEnabled());
    QTest::mouseClick(bar->widgetForAction(attach), Qt::LeftButton);
    EXPECT_EQ(Window()->Codes().size(), 1);
    // An attached code is an edit that still has to be stored, so the window must count as
    // modified.
    EXPECT_TRUE(Window()->IsModified());
}

// Prints into a captured file and reads the first page back as text.
TEST_F(MemoWindowTest, APrintedMemoBeginsWithItsHeader)
{
    frame->Memos().OpenMemo(first);
    // The code and the typed words are not stored yet, so the page has to be made from what the
    // window holds.
    Window()->AttachCode(codes[0]);
    TypeInto(QStringLiteral("Printed words"));
    // Declared before the command so that it is in place when the print dialog would open, and in
    // force until the test ends.
    testutil::PrintCapture capture(dir.path());
    Window()->OnCommand(NoticeCommand::Print);
    ASSERT_EQ(capture.dialogs, 1);
    const QString page = testutil::PrintedPages(capture.LastFile()).value(0);
    // The project's name is that of its file, Memos.kv4, without the extension.
    EXPECT_TRUE(page.contains(QStringLiteral("Project: Memos"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Field notes"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Work"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Printed words"))) << page.toStdString();
    // Printing is no edit of the memo.
    EXPECT_FALSE(MemoText(first).contains("Printed"));
}

TEST_F(MemoWindowTest, ScreenshotOfTheMemoWindow)
{
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, first, row, true));
    // The text is written into the row before the memo is opened, so the window shows it as loaded
    // and no typing is involved.
    ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Text,
                                   QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Notes of the "
                                              "first visit.\\par\\b Open questions\\b0\\par}")));
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    frame->Memos().OpenMemo(first);
    frame->Memos().OpenMemo(second);
    ASSERT_TRUE(Window()->SelectMemo(0));
    Window()->AttachCode(codes[0]);
    Window()->AttachCode(codes[1]);
    // The reference picture was taken at this size, and a picture of another size cannot match.
    Window()->resize(670, 460);
    // Gives layout and painting a moment to settle before the window is grabbed.
    QTest::qWait(80);
    EXPECT_TRUE(testutil::MatchesReferenceImage(Window()->grab().toImage(),
                                                testutil::DataPath(QStringLiteral("app/memo_window.png"))));
}

// ---- The logbook -----------------------------------------------------------------

TEST_F(MemoWindowTest, LogbookTextFormatValues)
{
    // The stored text and what each field of the parsed format should be. The height 200 goes with
    // the default face.
    struct Case {
        const char* stored;
        const char* face;
        int height;
        quint32 effects;
        RichEditColor colour;
    };
    // Eight fields: face, height, three numbers for the effects, then red, green and blue. In the
    // first row 1 gives bold and 4 underline, and the colour 255, 0, 0 becomes 0x0000FF because
    // red sits in the lowest byte. A row that is too short or not numeric gives the whole default,
    // so even its valid face, Courier, is dropped.
    const Case cases[] = {
        {"Times New Roman, 240, 1, 0, 4, 255, 0, 0", "Times New Roman", 240, kCharBold | kCharUnderline, 0x0000FF},
        {"", "Arial", 200, 0, 0},
        {"Arial, 200, 0, 0, 0, 0, 0, 0", "Arial", 200, 0, 0},
        {"Courier, x, 1, 0, 0, 0, 0, 0", "Arial", 200, 0, 0},
        {"Courier, 300, 1, 2", "Arial", 200, 0, 0},
    };
    for (const Case& c : cases) {
        const RichEditCharFormat format = CLogbookDlg::ParseTextFormat(QString::fromLatin1(c.stored));
        EXPECT_EQ(format.faceName, QString::fromLatin1(c.face)) << c.stored;
        EXPECT_EQ(format.height, c.height) << c.stored;
        EXPECT_EQ(format.effects, c.effects) << c.stored;
        EXPECT_EQ(format.textColor, c.colour) << c.stored;
    }
    // Parsing and writing must give the same text again, or the format would drift each time it is
    // saved.
    EXPECT_EQ(CLogbookDlg::FormatTextFormat(CLogbookDlg::ParseTextFormat(
                  QStringLiteral("Times New Roman, 240, 1, 0, 4, 255, 0, 0"))),
              QStringLiteral("Times New Roman, 240, 1, 0, 4, 255, 0, 0"));
    EXPECT_EQ(CLogbookDlg::ParseTextFormat(CLogbookDlg::DefaultTextFormat()).height, 200);
}

// Opens the logbook twice through the menu, closes it untouched, then opens it again, types and
// closes.
TEST_F(MemoWindowTest, LogbookIsEditedStoredOnCloseAndOpenedOnce)
{
    ClickMenuCommand(*frame, kWindowMenu, 33234);
    CLogbookDlg* log = frame->Memos().LogbookWindow();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log, testutil::kEventWaitMs));
    // A second command brings the same window forward.
    ClickMenuCommand(*frame, kWindowMenu, 33234);
    // A second window on the same text could overwrite what the first one stored.
    EXPECT_EQ(frame->Memos().LogbookWindow(), log);
    // Closing without a change writes nothing.
    log->close();
    QCoreApplication::processEvents();
    QByteArray stored;
    // Either no entry exists or it is empty; both mean that nothing was written.
    EXPECT_FALSE(document.ReadSettingData(QStringLiteral("LOG"), stored) && !stored.isEmpty());

    ClickMenuCommand(*frame, kWindowMenu, 33234);
    // Asked for again, because the window of the first round has been closed and its pointer must
    // not be used any more.
    log = frame->Memos().LogbookWindow();
    ASSERT_NE(log, nullptr);
    QTextEdit* edit = log->Editor()->Editor();
    EXPECT_FALSE(edit->isReadOnly());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Coded the first interview"));
    // The format bar acts on the text.
    EXPECT_TRUE(log->Editor()->ToolBar()->Action(kEditorBold)->isEnabled());
    log->close();
    QCoreApplication::processEvents();
    // The window stores its text while closing, and the controller no longer knows it once the
    // events have run.
    EXPECT_EQ(frame->Memos().LogbookWindow(), nullptr);
    ASSERT_TRUE(document.ReadSettingData(QStringLiteral("LOG"), stored));
    CRichEditCtrlEx reader;
    reader.StreamInRtf(&stored, false);
    EXPECT_TRUE(reader.GetDocument()->toPlainText().contains(QStringLiteral("Coded the first interview")));
    // The text format went to the profile.
    const QString format = PrivateProfile(g_program.ProfilePath).GetString(QStringLiteral("dlgLog"),
                                                                            QStringLiteral("TextFormat"));
    // Seven commas separate the eight fields of the format.
    EXPECT_EQ(format.count(u','), 7) << format.toStdString();
}

// Opens a log that is no RTF, shows it, and then has the write refused when the window is closed.
TEST_F(MemoWindowTest, LogbookRefusedWriteKeepsTheWindowAndUtf16Logs)
{
    // An older project's log: UTF-16 text.
    const QString old = QStringLiteral("Old entry äö");
    // The bare 16-bit units in the machine's byte order, two bytes each, without a mark in front
    // or a zero at the end. The window has to recognise the text from these bytes alone.
    QByteArray utf16(reinterpret_cast<const char*>(old.utf16()), old.size() * 2);
    ASSERT_TRUE(document.WriteSettingData(QStringLiteral("LOG"), utf16));
    frame->Memos().OnShowLogbook();
    CLogbookDlg* log = frame->Memos().LogbookWindow();
    ASSERT_NE(log, nullptr);
    // Compared completely, so the two letters outside ASCII have to be decoded correctly as well.
    EXPECT_EQ(log->Editor()->Editor()->toPlainText(), old);
    QTest::keyClicks(log->Editor()->Editor(), QStringLiteral("new "));
    log->storer = [](const QByteArray&) { return false; };
    messages.texts.clear();
    log->close();
    QCoreApplication::processEvents();
    // The refused write keeps this very window open with its text, and one message tells the user.
    EXPECT_EQ(frame->Memos().LogbookWindow(), log);
    EXPECT_EQ(messages.texts.size(), 1);
    QByteArray stored;
    ASSERT_TRUE(document.ReadSettingData(QStringLiteral("LOG"), stored));
    // The old bytes are still there, not converted to RTF either.
    EXPECT_EQ(stored, utf16);
}

// Clicks two links in the logbook: a web address, which is passed on to the desktop, and the path
// of a script, which ends in a message.
TEST_F(MemoWindowTest, LogbookLinksOpenOnlyThroughTheSafeOpener)
{
    const QString script = dir.file(QStringLiteral("run.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch ran\n");
    }
    // The script is made executable, so that missing permissions cannot be the reason why it does
    // not run.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    const QByteArray rtf = "{\\rtf1\\ansi See https://example.org/notes and file://" + script.toUtf8() + " \\par}";
    ASSERT_TRUE(document.WriteSettingData(QStringLiteral("LOG"), rtf));
    // Takes the place of the desktop from here to the end of the test, so no browser starts.
    UrlRecorder desktop;
    frame->Memos().OnShowLogbook();
    CLogbookDlg* log = frame->Memos().LogbookWindow();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log, testutil::kEventWaitMs));
    CRichEditWnd* edit = log->Editor()->Editor();
    // Clicks on a link by its text. The position three characters behind the start lies inside the
    // link, and the cursor's rectangle turns it into a point on the screen. The text has to occur
    // in the log, since a failed search would give a position near the beginning.
    const auto clickAt = [&](const QString& text) {
        const int position = edit->toPlainText().indexOf(text) + 3;
        QTextCursor cursor(edit->document());
        cursor.setPosition(position);
        const QPoint at = edit->cursorRect(cursor).center();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    clickAt(QStringLiteral("https://"));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toString(), QStringLiteral("https://example.org/notes"));
    messages.texts.clear();
    clickAt(QStringLiteral("file://"));
    // Still the one web address from before: the file link was not handed to the desktop.
    EXPECT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("ran"))));
    log->close();
}

TEST_F(MemoWindowTest, ScreenshotOfTheLogbook)
{
    // Writes the log before the window opens, so the picture shows loaded text and no typing.
    ASSERT_TRUE(document.WriteSettingData(QStringLiteral("LOG"),
                                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\b 5 March\\b0\\par "
                                          "Imported the interviews.\\par}"));
    frame->Memos().OnShowLogbook();
    CLogbookDlg* log = frame->Memos().LogbookWindow();
    ASSERT_NE(log, nullptr);
    // The size is set before the wait, so the window is already laid out for the reference picture
    // when it is grabbed.
    log->resize(560, 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log, testutil::kEventWaitMs));
    QTest::qWait(80);
    EXPECT_TRUE(testutil::MatchesReferenceImage(log->grab().toImage(),
                                                testutil::DataPath(QStringLiteral("app/logbook.png"))));
    log->close();
}

}  // namespace

#include "memowindow_test.moc"
