// The frame's memo lists, activation resets, coding actions undone, links
// and geo links, code variables, externals extraction and the co-occurring
// codes popup, each chosen from its menu or popup.

#include "common/eventwait.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/textviewerdlg.h"
#include "app/toolcommands.h"
#include "browser/textcoderwindow.h"
#include "common/screenshots.h"
#include "document/activation.h"
#include "document/codings.h"
#include "document/documentids.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/mediamarks.h"
#include "exchange/tableexports.h"
#include "foundation/externalfiles.h"
#include "foundation/linktarget.h"
#include "foundation/optionsrecord.h"
#include "framefixture.h"
#include "panes/colorfilterdlg.h"
#include "store/storeids.h"
#include "ui/colourchecklist.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "retrieval/lexicalengine.h"
#include "retrieval/retrievalengine.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/topictable.h"
#include "ui/chartwndf.h"
#include "ui/waitwnd.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "app/toolcontroller.h"
#include "app/framestatusbar.h"
#include "app/contextcommands.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QApplication>

#include <zip.h>

using namespace frametest;
using doctest::AddRow;

namespace {


/// An archive with entry names exactly as given, as a hostile program writes it.
void WriteRawZip(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    // APPEND_STATUS_CREATE starts a new archive, so whatever already stood at this path is
    // replaced.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    // A fatal assertion leaves this helper only; the calling test runs on and then works with a
    // missing or incomplete archive.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        // The fields run seconds, minutes, hours, day, month, year, with months counted from 0, so
        // this is noon on 1 January 2020. A fixed time keeps the archive the same from run to run.
        info.tmz_date = {0, 0, 12, 1, 0, 2020};
        // minizip stores the name as it is passed, so "../x" and absolute paths reach the archive
        // unaltered. A failed open ends the helper before any data is written to an entry that
        // does not exist.
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, the same as an empty file. Comparisons
    // against expected content therefore fail on a missing file, but an empty result does not
    // prove that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixture of all the tests here: a frame with a freshly made project holding two documents, Anna
// and Ben, and four codes without any codings. The tests add their rows straight to the database
// or through the document, act through menus and popups as a user would, and read the outcome from
// the open database or, after CloseProject(), from the file.
class ToolCommandsTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the lines below already use its document and its
        // temporary folder.
        FrameTest::SetUp();
        // The document is handed addresses of this fixture's own members, so it must be detached
        // from them before they are destroyed; TearDown() does that.
        document.SetRetrievalService(&engine);
        document.SetExportService(&exports);
        document.SetLexicalService(&lexical);
        // Tests that delete queue an answer for the question they expect, so the question has to
        // be switched on whatever the option held before.
        g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, true);
        // The options object is global and outlives the test. The folder is remembered before it
        // is redirected into the temporary directory, and TearDown() puts it back.
        savedFolder = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, dir.file(QStringLiteral("externals")));
        ShowFrame();
        path = MakeProject(QStringLiteral("Tools.kv4"));
        OpenThroughMenu(path);
        // The program reports problems through messages, which the fixture collects; joining them
        // here shows why the project did not open.
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        // The character positions used throughout follow from these texts. In Anna's, "Work" is
        // 0-4, "is" 5-7 and "hard" 8-12; the paragraph break takes one position, so "Home" is
        // 13-17. In Ben's, "Rest" is 0-4 and "is" 5-7.
        anna = document.NewDocument(0, QStringLiteral("Anna"),
                                    doctest::RtfOf({QStringLiteral("Work is hard"), QStringLiteral("Home is far")}), {});
        ben = document.NewDocument(0, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Rest is good")}), {});
        CodeRecord record;
        for (const char* name : {"Work", "Home", "Rest", "Play"}) {
            // The order of the names fixes the indexes the tests use: codes[0] is Work, codes[1]
            // Home, codes[2] Rest and codes[3] Play.
            record.name = QString::fromLatin1(name);
            codes.append(document.NewCode(record));
        }
        log.Take();
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave its popup or context menu open, so
        // both are closed while the frame still exists.
        if (QMenu* menu = frame->Tools().ShownToolPopup())
            menu->close();
        if (QMenu* menu = frame->Context().ShownMenu())
            menu->close();
        frame->ListWindows().CloseAll();
        FrameTest::TearDown();
        // Members of this class are destroyed before those of the base class, so the document
        // would otherwise keep pointers to services that are gone. The services stay attached
        // until the base has finished its own teardown, which may still need them.
        document.SetRetrievalService(nullptr);
        document.SetExportService(nullptr);
        document.SetLexicalService(nullptr);
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, savedFolder);
    }
    // Inserts a coding row directly instead of going through GetCodings().AddCoding(), so no
    // overlap handling takes place and no undo record is made. Field 1 holds the action the coding
    // belongs to, with 0 for none. Returns the key of the new row.
    qint32 Coding(qint32 doc, qint32 code, qint32 start, qint32 end, qint32 action = 0)
    {
        return AddRow(db(), ObjectKind::Codings,
                      {{CodingField::Document, doc}, {CodingField::Code, code}, {CodingField::StartChar, start},
                       {CodingField::FinishChar, end}, {CodingField::Page, 1}, {1, action}});
    }
    /// Rows of the project file itself, once the program let it go.
    QString FileCount(const QString& table, const QString& where = QString())
    {
        // The condition is appended as it stands, so it must begin with a space: " WHERE
        // LinkID=-1" gives "SELECT COUNT(*) FROM [Links] WHERE LinkID=-1". The count comes back as
        // text, and as an empty string if the query yields no row.
        return doctest::QueryRows(path, QStringLiteral("SELECT COUNT(*) FROM [%1]%2").arg(table, where)).value(0);
    }
    void CloseProject()
    {
        // The user interface lets go of the project first, then the database is closed.
        // FileCount() and other queries on the file belong after this call, and db() must not be
        // used for rows any more.
        frame->CloseProjectUI();
        document.CloseDatabase();
    }
    // A missing table gives -1, which keeps it apart from an existing table without rows.
    int Rows(qint32 topic) { return db().GetTable(topic) ? db().GetTable(topic)->GetRowCount() : -1; }
    QMenu* ShownPopup()
    {
        // Returns null when no popup is up, which callers check before using it. If the popup
        // exists but is not exposed in time, the test is marked as failed yet still gets the menu.
        QMenu* menu = frame->Tools().ShownToolPopup();
        if (menu) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
        }
        return menu;
    }
    QStringList Texts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        return texts;
    }
    // The popups label a code with this form of its name. The message of a refused undo ends with
    // the other form, the one requested with false, so the two must not be mixed up in
    // expectations.
    QString Name(qint32 code) { return db().FormatRowDisplay(ObjectKind::Codes, code, true); }
    /// Right-clicks the node and clicks the command of its menu.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender = PaneControlId::CodeTree)
    {
        // The sender tells which control the click comes from: the code tree by default, the
        // document tree where named, and 0 for the tests that work on memos, media marks and map
        // links. Item 0 stands for a click on no particular row.
        QMenu* menu = RightClick(kind, item, sender);
        // This ends Choose() alone; the calling test goes on and fails at its own expectations.
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, command);
        // Lets work that the command posted to the event loop run before the caller looks at the
        // result.
        QCoreApplication::processEvents();
    }
    void SelectInBrowser(qint32 doc, qint32 start, qint32 end)
    {
        // The document has to be open before a segment of it can be selected. The link commands
        // then act on this selection.
        ASSERT_TRUE(document.SetOpenDocument(doc, OpenMode::ActiveTab));
        frame->BrowserWindow()->SelectSegment(start, end, 1, 0, 0, 1);
        QCoreApplication::processEvents();
    }

    QString path;
    QString savedFolder;
    // The three services are owned here and lent to the document between SetUp() and TearDown().
    retrieval::RetrievalEngine engine;
    TableExports exports;
    retrieval::LexicalEngine lexical;
    qint32 anna = 0, ben = 0;
    QList<qint32> codes;
};

// ---- Coding actions -----------------------------------------------------------------

TEST_F(ToolCommandsTest, UndoingTheSecondMostRecentActionRemovesExactlyItsCodings)
{
    // Three actions are built: the first with 2 codings of Work, the second with 3 of Home, the
    // third with 1 of Rest. The key of an action's first coding serves as its number, which the
    // later codings are given at once.
    const qint32 first = Coding(anna, codes[0], 0, 4);
    Coding(ben, codes[0], 0, 4, first);
    const qint32 second = Coding(anna, codes[1], 5, 7);
    for (const qint32 start : {8, 13})
        Coding(anna, codes[1], start, start + 2, second);
    const qint32 third = Coding(ben, codes[2], 0, 4);
    // The first coding of an action names it.
    for (const qint32 coding : {first, second, third}) {
        RowBuffer row;
        // The key of a first coding is unknown until its row exists, so field 1 of these three
        // rows can be filled in only now. Until then they count as codings of no action.
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, true));
        ASSERT_TRUE(rowfields::SetInt(row, 1, coding));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    ASSERT_EQ(Rows(ObjectKind::Codings), 6);

    ClickMenuCommand(*frame, kEditMenu, ToolCommand::UncodePopup);
    QMenu* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    // The latest action stands on top, so the order is the reverse of their making, and the number
    // in brackets is how many codings each would remove.
    EXPECT_EQ(Texts(popup), (QStringList{Name(codes[2]) + QStringLiteral("  (1)"), Name(codes[1]) + QStringLiteral("  (3)"),
                                         Name(codes[0]) + QStringLiteral("  (2)")}));
    // Uncode[1] is the command of the second entry, the action with Home's three codings. Of the
    // six rows, 6 - 3 = 3 must remain.
    ClickCommandIn(popup, ToolCommand::Uncode[1]);
    QCoreApplication::processEvents();

    EXPECT_EQ(Rows(ObjectKind::Codings), 3);

    // The popup now offers what is left, each entry what it removes.
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::UncodePopup);
    popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    // The popup is built anew each time: the undone action has dropped out and Work's entry has
    // moved up to second place with its count unchanged.
    EXPECT_EQ(Texts(popup), (QStringList{Name(codes[2]) + QStringLiteral("  (1)"), Name(codes[0]) + QStringLiteral("  (2)")}));
    popup->close();

    CloseProject();
    // The same result is checked in the file, which shows that the removal was stored and not just
    // made in memory.
    EXPECT_EQ(FileCount(QStringLiteral("Codings")), QStringLiteral("3"));
    EXPECT_EQ(FileCount(QStringLiteral("Codings"), QStringLiteral(" WHERE WordID=%1").arg(codes[1])), QStringLiteral("0"));
    EXPECT_EQ(FileCount(QStringLiteral("Codings"), QStringLiteral(" WHERE WordID=%1").arg(codes[0])), QStringLiteral("2"));
}

TEST_F(ToolCommandsTest, AnActionStoredWithoutAnUndoRecordAsksBeforeItIsUndone)
{
    // As an earlier version stored a batch: the coding it replaced took
    // the batch's time, and no record says what it was.
    constexpr double kBatchTime = 45000.5;
    // The two codings share the code and, after the loop, the time, but just the second one
    // belongs to an action. That common time is all that ties the replaced coding to the batch.
    const qint32 replaced = Coding(anna, codes[0], 0, 9);
    const qint32 action = Coding(ben, codes[0], 0, 4);
    for (const qint32 coding : {replaced, action}) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, true));
        FieldValue date;
        // The date is set explicitly so that both rows carry exactly the same value; rows created
        // one after the other could differ.
        ASSERT_TRUE(row.GetFieldValue(CodingField::Date, date) && date.SetDate(OleDate{kBatchTime}));
        // The action's coding names itself as the action, the replaced one stays at 0. Undoing
        // must therefore remove the former and leave the latter.
        ASSERT_TRUE(rowfields::SetInt(row, 1, coding == action ? action : 0));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    const auto undo = [this] {
        ClickMenuCommand(*frame, kEditMenu, ToolCommand::UncodePopup);
        QMenu* popup = ShownPopup();
        // The assertion leaves the lambda only. With no popup nothing is clicked, and the message
        // counts below then fail.
        ASSERT_NE(popup, nullptr);
        ClickCommandIn(popup, ToolCommand::Uncode[0]);
        QCoreApplication::processEvents();
    };
    // Declined: nothing changes. The question names the coding it cannot restore.
    messages.texts.clear();
    // Answers are queued ahead of the command, because the question is asked while the click is
    // still being handled.
    messages.AddAnswers({MessageAnswer::No});
    undo();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("cannot restore these 1 codings of \"%1\"")
                                                    .arg(Name(codes[0]))))
        << messages.texts.first().toStdString();
    // The question also gives the place of the coding that is at stake: document Anna, characters
    // 0 to 9.
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("Anna: 0-9"))) << messages.texts.first().toStdString();
    EXPECT_EQ(Rows(ObjectKind::Codings), 2);
    // Accepted: the action's coding goes, and nothing claims the undo succeeded.
    messages.AddAnswers({MessageAnswer::Yes});
    undo();
    // Two messages in total are the two questions, one for each attempt. A report of success after
    // the second would make it three.
    EXPECT_EQ(messages.texts.size(), 2);
    EXPECT_EQ(Rows(ObjectKind::Codings), 1);
    // The replaced coding was merely named in the question; accepting must not take it along with
    // the action.
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, replaced));
}

TEST_F(ToolCommandsTest, AnUndoThatLaterWorkStandsInTheWayOfSaysWhatAndChangesNothing)
{
    // A coding action, then a comment typed on its coding.
    CodingRecord record;
    // This coding goes through AddCoding() and not through the Coding() helper, so that it is made
    // the way the program makes one and can then be changed by later work.
    record.TextID = anna;
    record.WordID = codes[0];
    record.StartChar = 0;
    record.FinishChar = 4;
    qint32 action = 0;
    bool written = false;
    // AddCoding() puts the key of the new row into the record, where the next lines pick it up,
    // and reports through the flag whether a row was written at all.
    document.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    // The comment alters the coding after the action was made. Undoing the action would now
    // destroy work that the action did not contain, which is the situation under test.
    ASSERT_TRUE(document.ReplaceComment(ObjectKind::Codings, record.ID, QStringLiteral("later")));

    messages.texts.clear();
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::UncodePopup);
    QMenu* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    ClickCommandIn(popup, ToolCommand::Uncode[0]);
    QCoreApplication::processEvents();
    // Exactly one message is expected: the refusal, without a question before it.
    ASSERT_EQ(messages.texts.size(), 1);
    // The refusal quotes the popup entry as the user saw it, including the count of codings in
    // brackets.
    EXPECT_TRUE(messages.texts.first().startsWith(QStringLiteral("The coding action \"%1  (1)\" was not undone")
                                                      .arg(Name(codes[0]))))
        << messages.texts.first().toStdString();
    EXPECT_TRUE(messages.texts.first().endsWith(QStringLiteral("Anna: 0-4 of \"%1\": changed, merged or deleted since")
                                                    .arg(db().FormatRowDisplay(ObjectKind::Codes, codes[0], false))))
        << messages.texts.first().toStdString();
    // Both the row and the comment must survive, since a refused undo may not carry out a part of
    // itself.
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, record.ID));
    EXPECT_EQ(document.GetQueries().FieldText(ObjectKind::Codings, record.ID, CodingField::Comment),
              QStringLiteral("later"));
}

TEST_F(ToolCommandsTest, WithoutACodingActionNothingIsOffered)
{
    // Field 1 stays 0 here, so the project does hold a coding and yet has nothing to undo.
    Coding(anna, codes[0], 0, 4);   // a coding of no action
    EXPECT_FALSE(frame->Commands().QueryState(ToolCommand::UncodePopup).enabled);
    // The menu command is disabled, so the popup is asked for directly. Even then it must not
    // appear, as it would have no entries.
    frame->Tools().ShowUncodePopup(frame->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Tools().ShownToolPopup(), nullptr);
    // Nothing activated: nothing to deactivate.
    for (const int id : {ToolCommand::DeactivateAll, ToolCommand::DeactivateDocuments, ToolCommand::DeactivateCodes})
        EXPECT_FALSE(frame->Commands().QueryState(id).enabled) << id;
}

// ---- Activation ---------------------------------------------------------------------

TEST_F(ToolCommandsTest, TheThreeDeactivationsClearWhatTheyName)
{
    // Each case names a command and which of the two kinds it clears; the kind that is not cleared
    // must keep its full count.
    struct Case {
        int command;
        bool documentsCleared;
        bool codesCleared;
    };
    const Case cases[] = {
        {ToolCommand::DeactivateAll, true, true},
        {ToolCommand::DeactivateDocuments, true, false},
        {ToolCommand::DeactivateCodes, false, true},
    };
    for (const Case& c : cases) {
        // Activating a root with key 0 reaches everything below it: 2 documents and 4 codes. It is
        // repeated in each round because the previous command has cleared some or all of it.
        document.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
        document.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
        ASSERT_EQ(document.GetActivation().Count(ObjectKind::Documents), 2);
        ASSERT_EQ(document.GetActivation().Count(ObjectKind::Codes), 4);
        // For DeactivateDocuments, for example, the counts must go from 2 and 4 to 0 and 4, which
        // would reveal a command that clears too much as well as one that clears too little.
        ClickMenuCommand(*frame, kAnalysisMenu, c.command);
        QCoreApplication::processEvents();
        EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), c.documentsCleared ? 0 : 2) << c.command;
        EXPECT_EQ(document.GetActivation().Count(ObjectKind::Codes), c.codesCleared ? 0 : 4) << c.command;
        // The panes are refreshed explicitly, so their texts can be compared without waiting for
        // the frame to update them in its own time.
        frame->Status().Update();
        // Pane 30001 shows the number of activated documents and pane 30002 that of activated
        // codes.
        EXPECT_EQ(frame->Status().Pane(30001)->text(), QString::number(c.documentsCleared ? 0 : 2)) << c.command;
        EXPECT_EQ(frame->Status().Pane(30002)->text(), QString::number(c.codesCleared ? 0 : 4)) << c.command;
    }
}

TEST_F(ToolCommandsTest, ResetClearsActivationsFunctionAndWeightFilter)
{
    // This is a reference to the document's live settings, not a copy, so the values changed by
    // the command can be read through it afterwards.
    OptionsRecord& settings = document.GetRetrievalSettings();
    settings.retrievalFunction = 3;
    settings.weightFilter = true;
    document.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
    document.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
    // The colour filter is emptied beforehand so that its content after the reset can come only
    // from the reset itself.
    document.GetProgramLists().codesColorFilter.clear();
    ClickMenuCommand(*frame, kAnalysisMenu, ToolCommand::ResetRetrieval);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.retrievalFunction, 0);
    EXPECT_FALSE(settings.weightFilter);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Documents), 0);
    EXPECT_EQ(document.GetActivation().Count(ObjectKind::Codes), 0);
    QList<COLORREF> used;
    document.ListUsedColors(used, ObjectKind::Codes);
    // After a reset the filter holds the colours in use among the codes, in the order
    // ListUsedColors() returns them; the comparison is sensitive to that order.
    EXPECT_EQ(document.GetProgramLists().codesColorFilter, QList<quint32>(used.begin(), used.end()));

    // The command flips a global option whose starting value is not fixed here, so the test
    // compares with the value before and not with a constant.
    const bool before = g_qdaOptions.GetBool(QdaOption::ActivateWithSubcodes);
    ClickMenuCommand(*frame, kAnalysisMenu, ToolCommand::ActivateSubcodes);
    EXPECT_NE(g_qdaOptions.GetBool(QdaOption::ActivateWithSubcodes), before);
}

// ---- Media marks, memos, code variables ---------------------------------------------

TEST_F(ToolCommandsTest, AMediaMarkDeletionDeclinedChangesNothing)
{
    // Two adjoining marks: seconds 0 to 5 at character 0 and seconds 5 to 9 at character 13, the
    // start of the second paragraph. The first ends where the second begins.
    ASSERT_TRUE(document.GetMediaMarks().Add(anna, {{anna, 0, 0, QStringLiteral("00:00:00.000"), QStringLiteral("00:00:05.000")},
                                               {anna, 0, 13, QStringLiteral("00:00:05.000"), QStringLiteral("00:00:09.000")}}));
    QList<qint32> marks;
    db().GetAllKeys(ObjectKind::MediaMarks, marks);
    ASSERT_EQ(marks.size(), 2);
    // The file is compared byte by byte while the project is open, a stricter check than the row
    // count: a declined deletion may not write anything.
    const QByteArray before = ReadAll(path);
    messages.AddAnswers({MessageAnswer::No});
    Choose(ObjectKind::MediaMarks, marks[1], ToolCommand::MediaMarkDelete, 0);
    EXPECT_EQ(Rows(ObjectKind::MediaMarks), 2);
    EXPECT_EQ(ReadAll(path), before);

    messages.AddAnswers({MessageAnswer::Yes});
    // Deleting the second mark must leave one mark that runs from 0 to 9 seconds, so that no
    // stretch of the recording is left without a mark.
    Choose(ObjectKind::MediaMarks, marks[1], ToolCommand::MediaMarkDelete, 0);
    CloseProject();
    EXPECT_EQ(FileCount(QStringLiteral("MediaMarks")), QStringLiteral("1"));
    // The mark before takes over its end.
    EXPECT_EQ(doctest::QueryRows(path, QStringLiteral("SELECT [End] FROM MediaMarks")),
              QStringList{QStringLiteral("00:00:09.000")});
}

TEST_F(ToolCommandsTest, MemoListsOfTheUserAndOfTheOpenDocument)
{
    const QString user = db().GetUserName();
    // The author is stored in capitals on purpose: the user's lists are expected to match names
    // without regard to case.
    const qint32 free = AddRow(db(), ObjectKind::Memos,
                               {{MemoField::Title, QStringLiteral("Free")}, {MemoField::Author, user.toUpper()}});
    const qint32 ofCode = AddRow(db(), ObjectKind::Memos, {{MemoField::Code, codes[0]}, {MemoField::Author, user}});
    const qint32 inText = AddRow(db(), ObjectKind::Memos, {{MemoField::Document, anna}, {MemoField::Paragraph, 2},
                                                        {MemoField::Pos, 14}, {MemoField::Author, user}});
    // A memo by someone else in the same document. It must stay out of the three lists of the
    // user's memos, but counts among those of the open document.
    const qint32 other = AddRow(db(), ObjectKind::Memos, {{MemoField::Document, anna}, {MemoField::Paragraph, 1},
                                                       {MemoField::Pos, 3}, {MemoField::Author, QStringLiteral("Someone else")}});
    struct Case {
        int command;
        QList<qint32> keys;
        int title;
    };
    const Case cases[] = {
        {ToolCommand::MemosOfUser, {free, ofCode, inText}, ToolText::TitleMemosOfUser},
        {ToolCommand::CodeMemosOfUser, {ofCode}, ToolText::TitleCodeMemosOfUser},
        {ToolCommand::TextMemosOfUser, {inText}, ToolText::TitleTextMemosOfUser},
    };
    for (const Case& c : cases) {
        // The three commands share one memo list window, so its rows and its title must both
        // change with each command.
        ClickMenuCommand(*frame, kWindowMenu, c.command);
        ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Memos);
        ASSERT_NE(window, nullptr);
        QList<qint32> shown;
        for (int row = 0; row < window->List1()->RowCount(); ++row)
            shown.append(window->List1()->KeyAt(row));
        // The order of display is not under test. Sorting the keys makes them comparable with the
        // expected lists, which are written in the order the memos were created and rely on keys
        // that grow.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.keys) << c.command;
        EXPECT_EQ(window->Title(), LoadString(c.title)) << c.command;
    }

    // The open document's memos need a document in the browser.
    EXPECT_FALSE(frame->Commands().QueryState(ToolCommand::MemosOfOpenDocument).enabled);
    ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
    ClickMenuCommand(*frame, kWindowMenu, ToolCommand::MemosOfOpenDocument);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Memos);
    ASSERT_NE(window, nullptr);
    // Anna has two memos, the user's own and the other author's; the free memo and the code's memo
    // belong to no document and are absent.
    EXPECT_EQ(window->List1()->RowCount(), 2);
    EXPECT_EQ(window->Title(), db().FormatRowDisplay(ObjectKind::Documents, anna, true));
    Q_UNUSED(other);
}

TEST_F(ToolCommandsTest, AMemoConvertedBecomesADocumentAndGoes)
{
    const qint32 memo = document.GetMemosAndLinks().NewMemo(QStringLiteral("Field notes"), QStringLiteral("Eva"), {},
                                         doctest::RtfOf({QStringLiteral("Seen at the harbour")}));
    ASSERT_NE(memo, 0);
    // Counted before the conversion, since the fixture's own documents are in the table too.
    const int documentsBefore = Rows(ObjectKind::Documents);
    Choose(ObjectKind::Memos, memo, ToolCommand::MemoCopy, 0);
    // Copying remembers the key of the memo, not its content.
    EXPECT_EQ(frame->Context().Clipboard().memoToInsert, memo);

    Choose(ObjectKind::Memos, memo, ToolCommand::MemoConvert, 0);
    // Closing comes before the checks because they read the file: the memo's row must be gone, and
    // the Texts table must have one row more, named after the memo's title.
    CloseProject();
    EXPECT_EQ(FileCount(QStringLiteral("Memos"), QStringLiteral(" WHERE ID=%1").arg(memo)), QStringLiteral("0"));
    EXPECT_EQ(FileCount(QStringLiteral("Texts")), QString::number(documentsBefore + 1));
    EXPECT_EQ(FileCount(QStringLiteral("Texts"), QStringLiteral(" WHERE Name='Field notes'")), QStringLiteral("1"));
}

TEST_F(ToolCommandsTest, ACopiedMemoIsInsertedAsAFreeCopy)
{
    // Kept in a variable so that the text of the inserted copy can be compared with it byte by
    // byte at the end.
    const QByteArray rtf = doctest::RtfOf({QStringLiteral("Seen at the harbour")});
    const qint32 memo = document.GetMemosAndLinks().NewMemo(QStringLiteral("Field notes"), QStringLiteral("Eva"), {}, rtf);
    ASSERT_NE(memo, 0);
    // Right-clicks the memo list away from any memo, item 0, and looks for the insert command by
    // the id stored in the action's data. The menu is closed again so that the next right-click
    // starts without one open.
    const auto offersInsert = [&] {
        QMenu* menu = RightClick(ObjectKind::Memos, 0, 0);
        const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
        const bool offered = std::any_of(actions.begin(), actions.end(),
                                         [](QAction* action) { return action->data().toInt() == 20127; });
        if (menu)
            menu->close();
        return offered;
    };
    // Nothing has been copied yet, so the command must be absent. This also proves that the
    // positive check further down depends on the copy.
    EXPECT_FALSE(offersInsert());

    Choose(ObjectKind::Memos, memo, ToolCommand::MemoCopy, 0);
    ASSERT_TRUE(offersInsert());
    const int before = Rows(ObjectKind::Memos);
    Choose(ObjectKind::Memos, 0, 20127, 0);
    ASSERT_EQ(Rows(ObjectKind::Memos), before + 1);
    // The newest row is taken to be the copy. The check that follows guards against picking up the
    // original, should no row have been added.
    const qint32 copy = db().GetLastKey(ObjectKind::Memos);
    ASSERT_NE(copy, memo);
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Memos, copy, MemoField::Title), "Field notes");
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Memos, copy, MemoField::Author), "Eva");
    RowBuffer row;
    FieldValue text;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, copy, row, true));
    // The text is stored as binary data, so it is read from the row as a blob and compared
    // unconverted.
    ASSERT_TRUE(row.GetFieldValue(MemoField::Text, text) && text.GetBlob());
    EXPECT_EQ(*text.GetBlob(), rtf);

    // A remembered memo that is gone is offered no more.
    ASSERT_TRUE(document.DeleteItem(ObjectKind::Memos, memo));
    EXPECT_FALSE(offersInsert());
}

TEST_F(ToolCommandsTest, ACategoricalCodeVariableIsMadeAndDeletedOnlyWhenConfirmed)
{
    CodeRecord record;
    record.parent = codes[0];
    record.name = QStringLiteral("Office");
    ASSERT_NE(document.NewCode(record), 0);
    Choose(ObjectKind::Codes, codes[0], ToolCommand::MakeCategoricalVariable);
    // The code's own row holds the key of its variable, with 0 meaning that it has none. The rest
    // of the test reads the state from this field.
    const qint32 variable = document.GetQueries().IntValue(ObjectKind::Codes, codes[0], CodeField::CatVariable);
    ASSERT_NE(variable, 0);
    ASSERT_NE(frame->ListWindows().Window(CListWindows::Variables), nullptr);

    // This question is a confirmation with Ok and Cancel, not Yes and No, and the fixture records
    // it in a list of its own.
    messages.AddAnswers({MessageAnswer::Cancel});
    Choose(ObjectKind::Codes, codes[0], ToolCommand::DeleteCategoricalVariable);
    EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::Codes, codes[0], CodeField::CatVariable), variable);
    messages.AddAnswers({MessageAnswer::Ok});
    Choose(ObjectKind::Codes, codes[0], ToolCommand::DeleteCategoricalVariable);
    EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::Codes, codes[0], CodeField::CatVariable), 0);
    // One confirmation for each of the two deletion attempts; making the variable must not have
    // asked anything.
    ASSERT_EQ(messages.confirmations.size(), 2);
    EXPECT_EQ(messages.confirmations[0].message, LoadString(ToolText::DeleteVariableQuestion));
}

// ---- Externals ----------------------------------------------------------------------

TEST_F(ToolCommandsTest, ExtractionRefusesEscapingEntriesAndKeepsAnExistingFileOnNo)
{
    // SetUp() pointed the option at a folder inside the temporary directory. The folder itself
    // does not exist yet and is created here so that it can hold a file before the extraction.
    const QString externals = GetExternalsFolder();
    ASSERT_TRUE(QDir().mkpath(externals));
    {
        // The braces end the life of the file object, which closes it and writes "old" to disk
        // before the extraction looks at the file.
        QFile old(externals + QStringLiteral("/kept.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Seen from the externals folder, "../x" is this path in the directory above it. It is where
    // the entry would land if its name were followed.
    const QString outside = dir.file(QStringLiteral("x"));
    const QString absolute = dir.file(QStringLiteral("absolute.txt"));
    const QString archive = dir.file(QStringLiteral("hostile.zip"));
    // Four cases in one archive: a relative path leading out of the folder, an absolute path, a
    // name that is already taken, and an ordinary new file that must still be extracted.
    WriteRawZip(archive, {{"../x", "escaped"}, {QFile::encodeName(absolute), "escaped"}, {"kept.txt", "new"},
                          {"fresh.txt", "fresh"}});
    messages.files.append({archive});
    // One answer is enough, because just kept.txt meets an existing file and causes a question.
    messages.AddAnswers({MessageAnswer::No});
    ClickMenuCommand(*frame, kFileMenu, ToolCommand::ExtractExternals);
    QCoreApplication::processEvents();

    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    // The refused entry must not be stored under its bare name inside the folder either; it is
    // left out altogether.
    EXPECT_FALSE(QFileInfo::exists(externals + QStringLiteral("/x")));
    EXPECT_EQ(ReadAll(externals + QStringLiteral("/kept.txt")), QByteArray("old"));
    EXPECT_EQ(ReadAll(externals + QStringLiteral("/fresh.txt")), QByteArray("fresh"));
    ASSERT_FALSE(messages.prompts.isEmpty());
    // The file prompt proposes the project's file name with .zip appended.
    EXPECT_TRUE(messages.prompts.last().path.endsWith(QStringLiteral("Tools.kv4.zip")));
    // The report names what was refused.
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().startsWith(LoadString(ToolText::Extracted)));
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("../x")));
}

// ---- Links and geo links ------------------------------------------------------------

TEST_F(ToolCommandsTest, AnExternalLinkTakesTheAddressOnTheClipboard)
{
    SelectInBrowser(anna, 0, 4);
    // The number of file prompts so far, for checking below that an address taken from the
    // clipboard makes the prompt unnecessary.
    const qsizetype prompts = messages.prompts.size();
    QGuiApplication::clipboard()->setText(QStringLiteral("https://example.org/harbour"));
    messages.AddAnswers({MessageAnswer::Yes});
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::InsertExternalLink);
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(ObjectKind::Links), 1);
    const qint32 link = db().GetLastKey(ObjectKind::Links);
    // LinkID tells the kinds of link apart: -1 here for an external target, while a link between
    // two places in documents holds 0 or the key of its partner.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, link, LinkField::LinkID), -1);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, link, LinkField::Document), anna);
    EXPECT_EQ(LinkTargetText(doctest::BlobOf(db(), ObjectKind::Links, link, LinkField::Text)),
              QStringLiteral("https://example.org/harbour"));
    EXPECT_EQ(messages.prompts.size(), prompts);

    // Declined, a file is asked for; a file of the externals folder is kept by its name.
    SelectInBrowser(anna, 5, 7);
    // This text does not qualify as an address, so no answer is queued for a question and the file
    // name given next is used instead.
    QGuiApplication::clipboard()->setText(QStringLiteral("not an address"));
    // The file is not created first. The link stores a target as text, and a path inside the
    // externals folder is cut down to "plan.pdf".
    messages.files.append({GetExternalsFolder() + QStringLiteral("/plan.pdf")});
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::InsertExternalLink);
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(ObjectKind::Links), 2);
    EXPECT_EQ(
        LinkTargetText(doctest::BlobOf(db(), ObjectKind::Links, db().GetLastKey(ObjectKind::Links), LinkField::Text)),
        QStringLiteral("plan.pdf"));
    CloseProject();
    EXPECT_EQ(FileCount(QStringLiteral("Links"), QStringLiteral(" WHERE LinkID=-1")), QStringLiteral("2"));
}

TEST_F(ToolCommandsTest, TwoLinkEndsMadeInTurnPointAtEachOtherAndAWaitingEndCanBeDropped)
{
    // With no link end waiting there is nothing to cancel, so the command starts out disabled.
    EXPECT_FALSE(MenuOffersEnabled(*frame, kEditMenu, ToolCommand::CancelDocumentLink));
    SelectInBrowser(anna, 0, 4);
    // Qt delivers a shortcut only to the active window, so the frame is activated before the key
    // is sent, both here and for the second end.
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(ObjectKind::Links), 1);
    const qint32 first = db().GetLastKey(ObjectKind::Links);
    // A LinkID of 0 marks an end that waits for its partner. The next link made completes the pair
    // instead of starting another.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, first, LinkField::LinkID), 0);
    EXPECT_TRUE(doctest::BlobOf(db(), ObjectKind::Links, first, LinkField::Text).contains("Work"));
    EXPECT_TRUE(MenuOffersEnabled(*frame, kEditMenu, ToolCommand::CancelDocumentLink));

    // The key again, after a menu showed the command disabled (no selection).
    frame->BrowserWindow()->SelectSegment(0, 0, 1, 0, 0, 1);
    // Opening the menu disables the command for the empty selection 0-0. The shortcut must work
    // again as soon as there is a selection, without the menu being opened in between.
    EXPECT_FALSE(MenuOffersEnabled(*frame, kEditMenu, ToolCommand::InsertDocumentLink));
    SelectInBrowser(ben, 5, 7);
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(ObjectKind::Links), 2);
    const qint32 second = db().GetLastKey(ObjectKind::Links);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, second, LinkField::Document), ben);
    // Completing the pair writes both rows: the new one points at the first, and the first, until
    // now 0, points at the new one.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, second, LinkField::LinkID), first);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Links, first, LinkField::LinkID), second);
    EXPECT_FALSE(MenuOffersEnabled(*frame, kEditMenu, ToolCommand::CancelDocumentLink));

    // A third end waits; dropping it leaves the pair.
    SelectInBrowser(anna, 5, 9);
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::InsertDocumentLink);
    QCoreApplication::processEvents();
    // With the pair complete, the next end starts anew: a third row, waiting like the first did.
    ASSERT_EQ(Rows(ObjectKind::Links), 3);
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::CancelDocumentLink);
    QCoreApplication::processEvents();
    // Cancelling deletes the waiting row, so the count falls from 3 back to 2, and the ends
    // already joined keep their partners.
    EXPECT_EQ(Rows(ObjectKind::Links), 2);
    EXPECT_FALSE(MenuOffersEnabled(*frame, kEditMenu, ToolCommand::CancelDocumentLink));
    CloseProject();
    EXPECT_EQ(FileCount(QStringLiteral("Links"), QStringLiteral(" WHERE LinkID>0")), QStringLiteral("2"));
}

TEST_F(ToolCommandsTest, GeoLinksAreListedAfterTheStripIsShownAndDeletedFromTheirList)
{
    // Characters 13 to 17 are "Home", at the very start of the second paragraph; that start is the
    // position the margin is expected to show later.
    SelectInBrowser(anna, 13, 17);
    messages.files.append({dir.file(QStringLiteral("harbour.kml"))});
    ClickMenuCommand(*frame, kEditMenu, ToolCommand::InsertGeoLink);
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(ObjectKind::Links), 1);
    const qint32 link = db().GetLastKey(ObjectKind::Links);
    CChartWndF* margin = frame->BrowserWindow()->ParagraphMargin();
    ASSERT_NE(margin, nullptr);
    // While hidden, the margin does not collect geo links, although the link is already in the
    // database.
    EXPECT_TRUE(margin->m_geoLinks.isEmpty());   // the strip is hidden

    ClickMenuCommand(*frame, kWindowMenu, ToolCommand::ToggleGeoStrip);
    EXPECT_TRUE(frame->BrowserWindow()->IsMarginColumnShown());
    EXPECT_EQ(margin->m_geoLinks, QList<quint32>{13});
    // Hiding empties the list again and showing refills it, so the margin's list is tied to its
    // being visible.
    ClickMenuCommand(*frame, kWindowMenu, ToolCommand::ToggleGeoStrip);
    EXPECT_TRUE(margin->m_geoLinks.isEmpty());
    ClickMenuCommand(*frame, kWindowMenu, ToolCommand::ToggleGeoStrip);

    // The document's geo links in their list; its menu deletes the selected one's link.
    Choose(ObjectKind::Documents, anna, 20140, PaneControlId::DocumentTree);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::GeoLinks);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->List1()->RowCount(), 1);
    // The key of the list's row is used for selecting and right-clicking, whereas the link itself
    // is tracked by its own key in the Links table.
    const qint32 row = list->List1()->KeyAt(0);
    list->List1()->SelectRow(row);
    // Both answers are queued at once and used in order: the first attempt is declined and keeps
    // the link, the second is accepted.
    messages.AddAnswers({MessageAnswer::No, MessageAnswer::Yes});
    Choose(ObjectKind::MapLinks, row, 20178, 0);
    EXPECT_EQ(Rows(ObjectKind::Links), 1);
    list->List1()->SelectRow(row);
    Choose(ObjectKind::MapLinks, row, 20178, 0);
    EXPECT_FALSE(db().HasRow(ObjectKind::Links, link));
    // The strip is still shown at this point, so the deletion itself has to update the margin,
    // without another toggle.
    EXPECT_TRUE(margin->m_geoLinks.isEmpty());
    CloseProject();
    EXPECT_EQ(FileCount(QStringLiteral("Links")), QStringLiteral("0"));
}

// ---- The co-occurring codes popup -----------------------------------------------------

TEST_F(ToolCommandsTest, CooccurringCodesWithTiesAndThePickedPairRetrieved)
{
    // Work overlaps Home twice and Rest twice (a tie), Play never.
    Coding(anna, codes[0], 0, 12);
    // Work covers 0-12. Home's 0-4 and 5-7 lie within it, as do Rest's 8-12 and 3-6, so each of
    // the two counts 2. Play's 13-17 begins behind its end and does not overlap.
    Coding(anna, codes[1], 0, 4);
    Coding(anna, codes[1], 5, 7);
    Coding(anna, codes[2], 8, 12);
    Coding(anna, codes[2], 3, 6);
    Coding(anna, codes[3], 13, 17);
    Choose(ObjectKind::Codes, codes[0], ToolCommand::CooccurringPopup);
    QMenu* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    QStringList texts = Texts(popup);
    // Between two codes with the same count the order is left open here, so the texts are sorted
    // before they are compared.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (QStringList{Name(codes[1]) + QStringLiteral("  (2)"), Name(codes[2]) + QStringLiteral("  (2)")}));
    EXPECT_TRUE(testutil::MatchesReferenceImage(popup, testutil::DataPath(QStringLiteral("screenshots/app/cooccurringcodes.png"))));

    const int picked = ToolCommand::Cooccurring[1];
    // Entry and code are matched by their index, 1 in both lists. The code is read before the
    // click, as the command may change what the document holds.
    const qint32 pickedCode = document.GetCoOccurrences().at(1).code;
    ClickCommandIn(popup, picked);
    QCoreApplication::processEvents();
    const OptionsRecord& settings = document.GetRetrievalSettings();
    EXPECT_EQ(settings.retrievalFunction, 1);
    // The picked code comes first and the code that was right-clicked second; the order is part of
    // the expectation.
    EXPECT_EQ(std::vector<qint32>(settings.codeIds), (std::vector<qint32>{pickedCode, codes[0]}));

    // Nothing co-occurs with Play: one "-" entry.
    Choose(ObjectKind::Codes, codes[3], ToolCommand::CooccurringPopup);
    popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    // The popup still appears when there is nothing to list, so the user gets an answer to the
    // command.
    EXPECT_EQ(Texts(popup), QStringList{QStringLiteral("-")});
    popup->close();
    QTest::qWait(20);
}

TEST_F(ToolCommandsTest, TheUncodePopupLooksAsItShould)
{
    // Two actions, one coding of Work and two of Home, so the picture shows entries with different
    // counts.
    const qint32 a = Coding(anna, codes[0], 0, 4);
    const qint32 b = Coding(anna, codes[1], 5, 7);
    Coding(ben, codes[1], 0, 4, b);
    for (const qint32 coding : {a, b}) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, true));
        ASSERT_TRUE(rowfields::SetInt(row, 1, coding));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    // Opened directly at a fixed point of the frame and not through the menu, so no other menu is
    // involved in the picture.
    frame->Tools().ShowUncodePopup(frame->mapToGlobal(QPoint(100, 100)));
    QMenu* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(testutil::MatchesReferenceImage(popup, testutil::DataPath(QStringLiteral("screenshots/app/uncodepopup.png"))));
    popup->close();
}

// ---- What the object lists ask ------------------------------------------------------------

TEST_F(ToolCommandsTest, TheSearchHitListMarksItsSelectedRows)
{
    QList<qint32> hits;
    for (const qint32 start : {0, 5, 8})
        hits.append(AddRow(db(), ObjectKind::SearchHits,
                           {{SearchHitField::Type, 0}, {SearchHitField::Document, anna}, {SearchHitField::Start, start},
                            {SearchHitField::End, start + 2}, {SearchHitField::Text, QStringLiteral("is")}}));
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::SearchHitsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_NE(window, nullptr);
    // Only the middle one of the three hits is selected; the unselected hits before and after it
    // show whether the command goes beyond the selection.
    ASSERT_TRUE(window->List1()->SelectRow(hits[1]));
    window->OnCommand(SharedCommand::MarkSearchHits);
    // A type of 0 is an unmarked hit, and marking sets some other value, which is all the test
    // relies on.
    EXPECT_EQ(db().GetIntValue(ObjectKind::SearchHits, hits[0], SearchHitField::Type), 0);
    EXPECT_NE(db().GetIntValue(ObjectKind::SearchHits, hits[1], SearchHitField::Type), 0);
    EXPECT_EQ(db().GetIntValue(ObjectKind::SearchHits, hits[2], SearchHitField::Type), 0);
}

TEST_F(ToolCommandsTest, TheCodingsListWritesItsCodingsAsRtf)
{
    Coding(anna, codes[0], 0, 4);
    Coding(ben, codes[1], 0, 4);
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::CodingsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    const QString target = dir.file(QStringLiteral("codings.rtf"));
    // The file name given to the prompt ends in .rtf, and that ending decides the format of the
    // export.
    messages.files.append({target});
    window->OnCommand(ListCommand::Export);
    QCoreApplication::processEvents();
    const QByteArray written = ReadAll(target);
    // Checks the opening of the file, which identifies it as RTF. On failure just the first 40
    // bytes are printed.
    EXPECT_TRUE(written.startsWith("{\\rtf")) << written.left(40).toStdString();
}

// The Codings list's export names the list and its file in the frame's wait
// window, and a click on the window's Cancel stops it: no file, and the
// user is told it was cancelled.
TEST_F(ToolCommandsTest, TheCodingsListExportStopsAtAClickOnItsCancel)
{
    Coding(anna, codes[0], 0, 4);
    Coding(ben, codes[1], 0, 4);
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::CodingsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    const QString target = dir.file(QStringLiteral("big.xlsx"));
    messages.files.append({target});
    messages.texts.clear();
    // Built from the same string resource the program uses, with the window's title and the bare
    // file name, so the check does not depend on the language.
    const QString heading = LoadString(TableWriterText::ExportListHeading).arg(window->windowTitle(), "big.xlsx");
    QString shown;
    // OnCommand() returns only when the export is over, so the click has to come from inside it. A
    // timer plays the user and fires whenever the export lets events be processed.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Once the click is made, later ticks do nothing, so Cancel is pressed a single time.
        if (!shown.isEmpty())
            return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<CWaitWnd*>(widget); wait && wait->isVisible() && wait->CancelButton()
                && wait->CancelButton()->isVisible() && wait->Text().startsWith(heading)) {
                // The text is saved before the click, since the window may be gone afterwards.
                shown = wait->Text();
                QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
                return;
            }
    });
    // An interval of 0 fires as soon as no other events wait, which gives the handler a chance
    // even in a short export.
    user.start(0);
    window->OnCommand(ListCommand::Export);
    QCoreApplication::processEvents();
    user.stop();
    EXPECT_FALSE(shown.isEmpty()) << "the window named the list and the file";
    EXPECT_EQ(messages.texts, QStringList{LoadString(TableWriterText::ExportCancelled).arg("big.xlsx")});
    EXPECT_FALSE(QFileInfo::exists(target));
    // Looks for anything whose name begins with "big", hidden entries included, so a partly
    // written or temporary file under such a name would be noticed too.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("big*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    // The shared wait window must have been released, or later work would find it still in place.
    EXPECT_EQ(GetWaitWindow(), nullptr);
}

TEST_F(ToolCommandsTest, TheSearchHitListWritesItsHitsAsRtf)
{
    for (const qint32 start : {0, 5})
        AddRow(db(), ObjectKind::SearchHits,
               {{SearchHitField::Type, 0}, {SearchHitField::Document, anna}, {SearchHitField::Start, start},
                {SearchHitField::End, start + 2}, {SearchHitField::Text, QStringLiteral("is")}});
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::SearchHitsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_NE(window, nullptr);
    const QString target = dir.file(QStringLiteral("hits.rtf"));
    messages.files.append({target});
    // The hits' extent is asked first; its OK keeps the settings.
    WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    // The handler for the dialog is registered before the command, because the command does not
    // return while the dialog is open.
    window->OnCommand(ListCommand::Export);
    QCoreApplication::processEvents();
    const QByteArray written = ReadAll(target);
    EXPECT_TRUE(written.startsWith("{\\rtf")) << written.left(40).toStdString();
    // Each row stores just the key of its document, so the export has to look up the name "Anna"
    // itself.
    EXPECT_TRUE(written.contains("Anna")) << "the hits name their document";
}

TEST_F(ToolCommandsTest, TheSearchHitListWritesTheTextAroundEachHitInTheChosenExtent)
{
    // "is" in "Work is hard." (the first paragraph of Anna's text).
    AddRow(db(), ObjectKind::SearchHits,
           {{SearchHitField::Type, 0}, {SearchHitField::Document, anna}, {SearchHitField::Start, 5},
            {SearchHitField::End, 7}, {SearchHitField::Text, QStringLiteral("is")}});
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::SearchHitsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_NE(window, nullptr);
    // The extent the export asks first decides how much text goes with each hit.
    for (const int extent : {0, 1, 2}) {
        // Each extent writes a file of its own, so the output of an earlier round cannot be taken
        // for the current one.
        const QString target = dir.file(QStringLiteral("hits%1.htm").arg(extent));
        messages.files.append({target});
        WhenModalShows([extent](QWidget* modal) {
            // The extents are chosen by the position of the radio buttons, and the setting checked
            // afterwards has the same numbers. The check for three buttons keeps the index within
            // range.
            const QList<QRadioButton*> choices = modal->findChildren<QRadioButton*>();
            ASSERT_EQ(choices.size(), 3);
            // On the indicator: a radio button takes clicks on its box and label only.
            QRadioButton* choice = choices.at(extent);
            QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
            QTest::keyClick(modal, Qt::Key_Return);
        });
        window->OnCommand(ListCommand::Export);
        QCoreApplication::processEvents();
        // Confirms that the click reached the intended button; otherwise the contents below would
        // be judged against the wrong extent.
        ASSERT_EQ(document.GetRetrievalSettings().hitExtent, extent);
        const QByteArray written = ReadAll(target);
        // With extent 0 the file has just "is"; with 1 and 2 the surrounding words appear. The
        // paragraph is a single sentence, so this check cannot tell those two extents apart.
        EXPECT_EQ(written.contains("Work is hard"), extent > 0) << extent << written.toStdString();
        EXPECT_FALSE(written.contains("Home")) << "one paragraph at most";
    }
}

TEST_F(ToolCommandsTest, TheSearchHitListAsRtfWritesEachHitInTheChosenExtent)
{
    AddRow(db(), ObjectKind::SearchHits,
           {{SearchHitField::Type, 0}, {SearchHitField::Document, anna}, {SearchHitField::Start, 5},
            {SearchHitField::End, 7}, {SearchHitField::Text, QStringLiteral("is")}});
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::SearchHitsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_NE(window, nullptr);
    // The hit alone, its sentence, its paragraph (headed by the paragraph numbers).
    for (const int extent : {0, 1, 2}) {
        // The same hit and the same three choices as for the HTML export, written as RTF by way of
        // the file's ending.
        const QString target = dir.file(QStringLiteral("hits%1.rtf").arg(extent));
        messages.files.append({target});
        WhenModalShows([extent](QWidget* modal) {
            const QList<QRadioButton*> choices = modal->findChildren<QRadioButton*>();
            ASSERT_EQ(choices.size(), 3);
            QRadioButton* choice = choices.at(extent);
            QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
            QTest::keyClick(modal, Qt::Key_Return);
        });
        window->OnCommand(ListCommand::Export);
        QCoreApplication::processEvents();
        ASSERT_EQ(document.GetRetrievalSettings().hitExtent, extent);
        const QByteArray written = ReadAll(target);
        ASSERT_TRUE(written.startsWith("{\\rtf")) << extent;
        EXPECT_EQ(written.contains("Work is hard"), extent > 0) << extent << written.toStdString();
        // Here the two wider extents do differ: the numbers "(1-1)", for the first paragraph
        // alone, head the text only when the whole paragraph was chosen.
        EXPECT_EQ(written.contains("(1-1)"), extent == 2) << extent << written.toStdString();
        EXPECT_FALSE(written.contains("Home")) << "one paragraph at most";
    }
}

TEST_F(ToolCommandsTest, TheDocumentListTypedAsRtfWritesTheActivatedDocumentsAsATable)
{
    // Ben alone is activated, which lets the export be told apart from one of all documents:
    // Anna's name must be missing.
    document.GetActivation().ActivateDocument(ben, true, ActivationOption::None);
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::DocumentsList);
    // The document list uses the window registered for variables, so the check of its topic below
    // makes sure that it is showing documents.
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Topic(), ObjectKind::Documents);
    const QString target = dir.file(QStringLiteral("documents.rtf"));
    messages.files.append({target});
    // Only the activated ones; 8-bit text.
    messages.AddAnswers({MessageAnswer::Yes, MessageAnswer::No});
    window->OnCommand(ListCommand::Export);
    QCoreApplication::processEvents();
    const QByteArray written = ReadAll(target);
    EXPECT_TRUE(written.contains("Ben")) << written.toStdString();
    EXPECT_FALSE(written.contains("Anna")) << "only the activated document";
    EXPECT_TRUE(written.contains('\t')) << "a tab-separated table";
}

// ---- Support information ------------------------------------------------------------------

TEST_F(ToolCommandsTest, SupportInformationShowsTheSystemReport)
{
    bool shown = false;
    WhenModalShows([&](QWidget* modal) {
        auto* viewer = qobject_cast<CTextViewerDlg*>(modal);
        ASSERT_NE(viewer, nullptr);
        // The kind distinguishes a viewer of text held in memory from the viewer's other uses, so
        // the test does not depend on the wording of the report.
        shown = viewer->Kind() == CTextViewerDlg::InMemoryText;
        // The dialog is modal, so the menu command below would not return until it is closed.
        viewer->reject();
    });
    // The help menu is the last one, whatever menus stand before it.
    ClickMenuCommand(*frame, int(frame->menuBar()->actions().size()) - 1, ToolCommand::SupportInfo);
    EXPECT_TRUE(shown);
}

TEST_F(ToolCommandsTest, ColourFiltersFromTheWindowMenuOfferBothFiltersAtThePointer)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000A4 is red 164 with neither green nor blue.
    const COLORREF red = 0x0000A4;
    // One of the two documents and one of the four codes get the colour, so filtering by it must
    // leave exactly one item activated in each case.
    ASSERT_TRUE(document.SetItemColor(ObjectKind::Documents, anna, qint32(red)));
    ASSERT_TRUE(document.SetItemColor(ObjectKind::Codes, codes.at(1), qint32(red)));
    const QPoint pointer = frame->mapToGlobal(QPoint(300, 220));
    const struct {
        int entry;
        qint32 topic;
        int helpTopic;
        QString text;
    } cases[] = {
        {0, ObjectKind::Documents, ColorFilterDlg::kDocumentsHelpTopic, QStringLiteral("Colour filter of documents")},
        {1, ObjectKind::Codes, ColorFilterDlg::kCodesHelpTopic, QStringLiteral("Colour filter of codes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The popup opens where the pointer is, so the pointer is placed before the command runs,
        // at a spot away from the menu.
        QCursor::setPos(pointer);
        ClickMenuCommand(*frame, kWindowMenu, ToolCommand::EditIdListAtPointer);
        QCoreApplication::processEvents();
        QMenu* popup = ShownPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Texts(popup), (QStringList{QStringLiteral("Colour filter of documents"),
                                             QStringLiteral("Colour filter of codes")}));
        EXPECT_TRUE(popup->geometry().contains(pointer)) << "at the pointer";
        // Starts at 0 and is set by the handler, so it also serves as the sign that the dialog has
        // been seen.
        int helpTopic = 0;
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<ColorFilterDlg*>(modal);
            // An unexpected dialog is reported and closed; left open, it would block the command
            // and with it the test.
            if (!dialog) {
                ADD_FAILURE() << "another dialog";
                modal->close();
                return;
            }
            helpTopic = dialog->m_helpTopic;
            // The dialog lists its colours in the order of m_colors, so the index of red is also
            // the row whose box has to be clicked.
            const int row = int(dialog->m_colors.indexOf(red));
            ASSERT_GE(row, 0);
            QTest::mouseClick(dialog->List()->viewport(), Qt::LeftButton, {}, dialog->List()->CheckRect(row).center());
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
        // The lookup gives null for an index beyond the last entry, which the next line catches.
        QAction* entry = popup->actions().value(c.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), c.text);
        // The entry is clicked at its place in the popup, as a user would, and not triggered
        // through its action.
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(entry).center());
        // The dialog's command has run whole once the dialog was seen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return helpTopic != 0; }, testutil::kEventWaitMs));
        EXPECT_EQ(helpTopic, c.helpTopic);
        const ProgramLists& lists = document.GetProgramLists();
        // Documents and codes have separate filters, so the case decides which of the two lists
        // must now hold red alone.
        const QList<quint32>& filter =
            c.topic == ObjectKind::Codes ? lists.codesColorFilter : lists.documentsColorFilter;
        EXPECT_EQ(filter, QList<quint32>{quint32(red)});
        // Only the red item stays activated.
        EXPECT_EQ(document.GetActivation().Count(c.topic), 1);
    }
}

}  // namespace
