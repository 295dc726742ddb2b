/*
 * Drives CListWindows by command id against a small project, with a bare widget in place of the
 * main frame. A command opens or reuses a window kept in a slot; the tests fetch it through
 * Window() and compare its rows and texts with the project's. The windows also touch state on the
 * document, namely its pane registry and its automatic code counting, so the tests check that too.
 * A closed window is deleted only when its posted DeferredDelete event is delivered, so that must
 * happen before a slot is checked for being empty.
 */
#include "app/listwindows.h"

#include "common/documentowner.h"
#include "common/recordingpane.h"
#include "document/docfixture.h"
#include "panes/listids.h"
#include "panes/objectlistwindow.h"
#include "document/documentids.h"

#include "document/objectlistregistry.h"
#include "foundation/programpaths.h"
#include "store/topicdatabase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class ListWindowsTest : public doctest::DocTest {
protected:
    // Members are built in the order of their declaration, so frameWidget and listOwner exist
    // before windows. No owner is set here; SetUp does that once the project is filled.
    ListWindowsTest() : listOwner(doc), windows(&frameWidget, &doc) {}

    void SetUp() override
    {
        DocTest::SetUp();
        // g_program outlives the test, so the path is kept for TearDown to put back. Until then it
        // names a file in the test's own folder.
        m_savedProfile = g_program.ProfilePath;
        g_program.ProfilePath = dir.file("KORVAN10.ini");
        NewProject();
        const qint32 group = AddGroup("G");
        document = AddDocument(group, "Anna", doctest::RtfOf({"text"}));
        code = AddCode("Bank");
        // This coding and the next differ only in their code, so a list that shows one of them can
        // have chosen by nothing else.
        coding = AddCoding(document, code, 0, 2);
        AddCoding(document, 0, 0, 2);   // a coding of no code is not listed
        memo = AddMemo({{MemoField::Title, QStringLiteral("memo")}});
        windows.SetOwner(&listOwner);
    }
    void TearDown() override
    {
        // Closing alone leaves the windows waiting for deletion. The posted events are delivered
        // here so that the windows leave the registry while the project is still there, before the
        // base class takes it down.
        windows.CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_program.ProfilePath = m_savedProfile;
        DocTest::TearDown();
    }

    // Destruction runs in reverse order: windows goes first, while the widget and the owner it was
    // given still exist.
    QWidget frameWidget;
    testutil::DocumentOwner listOwner;
    CListWindows windows;
    qint32 document = 0, code = 0, coding = 0, memo = 0;

private:
    QString m_savedProfile;
};

}  // namespace

TEST_F(ListWindowsTest, ListCommandTwiceReusesItsWindowWithNewRows)
{
    // A baseline rather than a fixed number, so the checks below measure only what the list window
    // adds or removes.
    const int panes = doc.GetRegistry().GetCount();
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::MemosList));
    ObjectListWindow* window = windows.Window(CListWindows::Memos);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->List1()->RowCount(), 1);
    EXPECT_EQ(doc.GetRegistry().GetCount(), panes + 1);
    // Added while the window is open. The same pointer and an unchanged registry count then show
    // that the second command made no second window.
    const qint32 second = AddMemo({{MemoField::Title, QStringLiteral("another")}});
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::MemosList));
    EXPECT_EQ(windows.Window(CListWindows::Memos), window);
    EXPECT_TRUE(window->List1()->HasRow(second));
    EXPECT_EQ(doc.GetRegistry().GetCount(), panes + 1);
    // A window that goes clears its slot and leaves the registry.
    window->close();
    // No event loop runs in the test, so the deletion queued by close() has to be delivered by
    // hand before the slot is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(windows.Window(CListWindows::Memos));
    EXPECT_EQ(doc.GetRegistry().GetCount(), panes);
}

TEST_F(ListWindowsTest, CodingsListLeavesOutCodingsOfNoCodeAndCountsTheirSources)
{
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::CodingsList));
    ObjectListWindow* window = windows.Window(CListWindows::Codings);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->List1()->RowCount(), 1);
    EXPECT_TRUE(window->List1()->HasRow(coding));
    EXPECT_EQ(window->CountText(), LoadString(ListText::CodingsCount).arg(1).arg(1).arg(1) + "    ");
    // The sources are counted again as the rows go.
    ASSERT_TRUE(doc.DeleteCodings({coding}));
    // No command is sent after the deletion, so the open window has to drop the row and recount by
    // itself.
    EXPECT_EQ(window->List1()->RowCount(), 0);
    EXPECT_EQ(window->CountText(), LoadString(ListText::CodingsCount).arg(0).arg(0).arg(0) + "    ");
}

TEST_F(ListWindowsTest, VariablesCommandsReplaceTheOneVariablesWindow)
{
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::CodeVariables));
    ObjectListWindow* codes = windows.Window(CListWindows::Variables);
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->Topic(), ObjectKind::Codes);
    EXPECT_TRUE(codes->VariablesShown());
    // A QPointer turns null when its object is destroyed. Comparing raw addresses would prove
    // less, since a new window may be given the old one's memory. No posted events are delivered
    // here, so the old window must be gone when OnCommand returns.
    QPointer<ObjectListWindow> gone(codes);
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::DocumentVariables));
    EXPECT_TRUE(gone.isNull());
    ObjectListWindow* documents = windows.Window(CListWindows::Variables);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->Topic(), ObjectKind::Documents);
    EXPECT_TRUE(documents->VariablesShown());
    EXPECT_TRUE(documents->List2()->RowCount() > 0);
    // The plain documents list ends up in the same slot, with its variables hidden.
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::DocumentsList));
    EXPECT_FALSE(windows.Window(CListWindows::Variables)->VariablesShown());
}

TEST_F(ListWindowsTest, WithoutOwnerOrProjectTheCommandsAreDisabled)
{
    CCmdUI ui;
    ui.id = ListWindowCommand::CodesList;
    ASSERT_TRUE(windows.OnUpdateCommand(ui));
    EXPECT_TRUE(ui.enabled);
    // Shares the frame and the project with the fixture's windows but gets no owner, so the
    // missing owner alone accounts for the disabled command.
    CListWindows alone(&frameWidget, &doc);
    CCmdUI off;
    off.id = ListWindowCommand::CodesList;
    ASSERT_TRUE(alone.OnUpdateCommand(off));
    EXPECT_FALSE(off.enabled);
    // The command still counts as handled, though no window opens.
    EXPECT_TRUE(alone.OnCommand(ListWindowCommand::CodesList));
    EXPECT_FALSE(alone.Window(CListWindows::Codes));
    CCmdUI other;
    // An id that is not a list command is answered with false, which is different from a known
    // command that is disabled.
    other.id = 12345;
    EXPECT_FALSE(windows.OnUpdateCommand(other));
}

TEST_F(ListWindowsTest, ListsOfResultsAreOfferedOnlyWhileTheyHaveRows)
{
    doc.PrepareWordTable({}, ObjectKind::Codes);
    ASSERT_TRUE(doc.BuildOverviewTable(0, {}, {}));
    const struct {
        int command;
        qint32 topic;
        doctest::FieldValues row;
    } cases[] = {
        {ListWindowCommand::SearchHitsList, ObjectKind::SearchHits, {{SearchHitField::Document, document}}},
        {ListWindowCommand::WordList, ObjectKind::WordFrequencies, {{WordTableField::Word, QStringLiteral("bank")}}},
        {ListWindowCommand::OverviewList, ObjectKind::OverviewTable, {{OverviewField::Document, document}}},
    };
    // Expects the id to be recognised as well, so a false from here means disabled and not
    // unknown.
    const auto enabled = [this](int command) {
        CCmdUI ui;
        ui.id = command;
        EXPECT_TRUE(windows.OnUpdateCommand(ui));
        return ui.enabled;
    };
    // Rows of earlier cases stay in place, so each first check also shows that another topic's
    // rows do not enable this command.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_FALSE(enabled(c.command));
        ASSERT_GT(doctest::AddRow(db(), c.topic, c.row), 0);
        EXPECT_TRUE(enabled(c.command));
    }
    // The geo-link list is rebuilt by its command: offered while empty.
    EXPECT_EQ(db().GetRowCount(ObjectKind::MapLinks), 0);
    EXPECT_TRUE(enabled(ListWindowCommand::GeoLinkList));
}

TEST_F(ListWindowsTest, CodeFrequenciesCountWhileAListOfCodesIsOpen)
{
    // Counting must be off at the start, or the later checks could not credit the open list with
    // turning it on.
    ASSERT_FALSE(doc.GetAutoFrequencies());
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::CodesList));
    ObjectListWindow* codes = windows.Window(CListWindows::Codes);
    ASSERT_TRUE(codes);
    EXPECT_TRUE(doc.GetAutoFrequencies());

    // The code variables are a list of codes too: closing one of the two
    // keeps the counting on, closing the last ends it.
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::CodeVariables));
    ASSERT_TRUE(windows.Window(CListWindows::Variables));
    codes->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(windows.Window(CListWindows::Codes));
    EXPECT_TRUE(doc.GetAutoFrequencies());
    windows.Window(CListWindows::Variables)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(doc.GetAutoFrequencies());

    // Lists of other objects leave it alone.
    ASSERT_TRUE(windows.OnCommand(ListWindowCommand::MemosList));
    EXPECT_FALSE(doc.GetAutoFrequencies());
}

TEST_F(ListWindowsTest, CountedWordsJoinACategoryOnceEachAndAreAnnounced)
{
    doc.PrepareWordTable({}, ObjectKind::Codes);
    const qint32 category =
        doctest::AddRow(db(), ObjectKind::DictionaryCategories, {{1, 0}, {2, QStringLiteral("Geld")}});
    const qint32 other =
        doctest::AddRow(db(), ObjectKind::DictionaryCategories, {{1, 0}, {2, QStringLiteral("Arbeit")}});
    ASSERT_GT(category, 0);
    ASSERT_GT(other, 0);
    const qint32 held = doctest::AddRow(db(), ObjectKind::DictionaryEntries,
                                        {{EntryField::Category, category}, {EntryField::Text, QStringLiteral("bank")}});
    ASSERT_GT(held, 0);
    // The same word under another category does not count as held.
    ASSERT_GT(doctest::AddRow(db(), ObjectKind::DictionaryEntries,
                              {{EntryField::Category, other}, {EntryField::Text, QStringLiteral("kredit")}}),
              0);
    // Four rows but three different words. "bank" is already in the category, "kredit" is held
    // only by the other one and "zins" comes twice, so two new entries are due: "kredit" and one
    // "zins".
    QList<qint32> words;
    for (const char* word : {"kredit", "bank", "zins", "zins"})
        words.append(doctest::AddRow(db(), ObjectKind::WordFrequencies, {{2, QString::fromLatin1(word)}}));
    ASSERT_FALSE(words.contains(0));

    testutil::CallLog log;
    testutil::RecordingPane pane("p", log);
    pane.showsAll = true;
    doc.GetRegistry().Register(&pane);
    // Throws away whatever registering the pane logged, so the next Take covers only what adding
    // the words causes.
    log.Take();

    // The extra key belongs to no counted word and must be passed over without adding to the
    // result.
    EXPECT_EQ(windows.AddWordsToCategory(category, words + QList<qint32>{987654}), 2);
    QList<qint32> entries;
    db().FindKeysByParent(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, category, entries);
    QStringList texts;
    for (const qint32 entry : entries)
        texts.append(doc.GetDatabase().FormatRowDisplay(ObjectKind::DictionaryEntries, entry, false));
    EXPECT_EQ(texts, (QStringList{"bank", "kredit", "zins"}));
    ASSERT_EQ(entries.size(), 3);
    const auto calls = log.Take();
    std::vector<std::string> added;
    for (const std::string& call : calls)
        if (call.rfind("p.OnObjectAdded", 0) == 0)
            added.push_back(call);
    // The entry held beforehand comes first in the list, so the new ones are entries[1] and
    // entries[2]. Each is announced once, under its category, and "bank" not at all.
    EXPECT_EQ(added, (std::vector<std::string>{
                         testutil::FormatCall("p", "OnObjectAdded", {ObjectKind::DictionaryEntries, entries[1], 0,
                                                                     ObjectKind::DictionaryCategories, category, 1}),
                         testutil::FormatCall("p", "OnObjectAdded", {ObjectKind::DictionaryEntries, entries[2], 0,
                                                                     ObjectKind::DictionaryCategories, category, 1})}));

    // Nothing for an unknown category, no words, or without a project.
    EXPECT_EQ(windows.AddWordsToCategory(category + other + 100, words), 0);
    EXPECT_EQ(windows.AddWordsToCategory(category, {}), 0);
    // Built on a null document, so the call has to give 0 without reaching for a database.
    CListWindows alone(&frameWidget, nullptr);
    EXPECT_EQ(alone.AddWordsToCategory(category, words), 0);
    // The pane is a local of this test while the registry belongs to the fixture's document, so it
    // must be taken out before it goes out of scope.
    doc.GetRegistry().Unregister(&pane);
}
