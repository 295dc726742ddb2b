// The find commands through the frame's menu: the dialog, the search, and
// the hits or memos found in their lists; the analysis tables without an
// activated document.

#include "framefixture.h"
#include "common/cuttexts.h"

#include "app/findcommands.h"
#include "app/listwindows.h"
#include "document/documentids.h"
#include "foundation/segmentarray.h"
#include "panes/objectlistwindow.h"
#include "retrieval/projectrows.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/searchdlg.h"
#include "retrieval/segmentsctrl.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "app/chartcommands.h"
#include "app/findcontroller.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace frametest;


// Each test starts with an open project of two documents and two memos, where one memo holds the
// word searched for and the other does not. Searches run through the real menu and dialog, and
// their results are read from the store and the list windows.
class FindTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The document is given the engine before the project is opened, and the ASSERT below
        // makes sure that it is there for the searches.
        document.SetRetrievalService(&engine);
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("Find.kv4")));
        ASSERT_TRUE(document.GetEngine());
        group = doctest::AddRow(db(), ObjectKind::DocumentGroups, {{3, QStringLiteral("Interviews")}});
        // "work" at 0 and at 17 (paragraph 2); Ben has it once.
        anna = Document(QStringLiteral("Anna"), 1, {QStringLiteral("work at home"), QStringLiteral("more work")});
        ben = Document(QStringLiteral("Ben"), 2, {QStringLiteral("no work here")});
        memo = doctest::AddRow(db(), ObjectKind::Memos,
                               {{MemoField::Title, QStringLiteral("Plans")},
                                {MemoField::Pos, -1},
                                {MemoField::Text, doctest::RtfOf({QStringLiteral("work to do")})}});
        doctest::AddRow(db(), ObjectKind::Memos,
                        {{MemoField::Title, QStringLiteral("Other")},
                         {MemoField::Pos, -1},
                         {MemoField::Text, doctest::RtfOf({QStringLiteral("nothing")})}});
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        // The engine is a member of this class and is destroyed before the base fixture, so the
        // document must let go of the pointer here. The base is torn down first, while the service
        // is still set.
        document.SetRetrievalService(nullptr);
    }
    qint32 Document(const QString& name, qint32 index, const QStringList& paragraphs)
    {
        return doctest::AddRow(db(), ObjectKind::Documents,
                               {{DocumentField::GroupID, group},
                                {DocumentField::Name, name},
                                {retrieval::kIndexField, index},
                                {DocumentField::DocType, DocumentKind::RichText},
                                {DocumentField::Text, doctest::RtfOf(paragraphs)}});
    }
    /// Runs a find command through the menu; `fill` sets the dialog up
    /// before OK is clicked.
    void RunFind(int command, std::function<void(CSearchDlgBase*)> fill)
    {
        // Registered before the click, because the dialog appears while the menu command runs.
        WhenModalShows([fill](QWidget* modal) {
            auto* dialog = qobject_cast<CSearchDlgBase*>(modal);
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
            auto* ok = qobject_cast<QPushButton*>(FindControl(dialog, SearchDlgIds::Ok));
            // The fill step must leave the dialog ready to search. A disabled button would ignore
            // the click, and the dialog would stay open.
            ASSERT_TRUE(ok && ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        ClickMenuCommand(*frame, kAnalysisMenu, command);
        // Handles the events the command has posted before the test looks at the windows.
        QCoreApplication::processEvents();
    }
    static void AddTerm(CSearchDlgBase* dialog, const QString& term)
    {
        // For the simple find dialog only; the extended one has text boxes that are filled
        // directly.
        auto* search = qobject_cast<CSearchDlg*>(dialog);
        ASSERT_NE(search, nullptr);
        search->AddTerm();
        // Adding a term opens an editor on the new row and gives it the focus, so the focus widget
        // is the way to reach it.
        auto* editor = qobject_cast<QLineEdit*>(dialog->focusWidget());
        ASSERT_NE(editor, nullptr);
        // With everything selected, the typed term replaces whatever the editor held at the start.
        editor->selectAll();
        QTest::keyClicks(editor, term);
        QTest::keyClick(editor, Qt::Key_Return);
        // The item view takes the text once the key has been handled.
        QCoreApplication::processEvents();
    }
    static void Click(CSearchDlgBase* dialog, int id)
    {
        QWidget* control = FindControl(dialog, id);
        ASSERT_NE(control, nullptr);
        // Clicks 6 pixels from the left edge, on the box or circle itself. A check box reacts only
        // over its indicator and label, so the middle of a wide one could miss.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    }
    /// The hits in topic 9 as "document:start-end:word".
    QStringList Hits()
    {
        // The rows are read in the order the store returns the keys, and the tests compare lists,
        // so the order of the hits is checked too.
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::SearchHits, keys);
        QStringList hits;
        for (const qint32 key : keys)
            hits.append(QStringLiteral("%1:%2-%3:%4")
                            .arg(db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::Document))
                            .arg(db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::Start))
                            .arg(db().GetIntValue(ObjectKind::SearchHits, key, SearchHitField::End))
                            .arg(doctest::ValueOf(db(), ObjectKind::SearchHits, key, SearchHitField::Text)));
        return hits;
    }
    QString Hit(qint32 document, int start, int end, const QString& word = QStringLiteral("work"))
    {
        // The same format as in Hits(), so that expected and stored hits can be compared as text.
        return QStringLiteral("%1:%2-%3:%4").arg(document).arg(start).arg(end).arg(word);
    }

    retrieval::RetrievalEngine engine;
    qint32 group = 0, anna = 0, ben = 0, memo = 0;
};

}  // namespace

TEST_F(FindTest, HitsFillTheSearchHitListTitledWithTheirDocuments)
{
    // Before any find there are no hits to list.
    EXPECT_FALSE(MenuOffersEnabled(*frame, kWindowMenu, ListWindowCommand::SearchHitsList));
    // An earlier search's rows go.
    doctest::AddRow(db(), ObjectKind::SearchHits,
                    {{SearchHitField::Document, ben}, {SearchHitField::Text, QStringLiteral("old")}});
    RunFind(FindCommand::Find, [](CSearchDlgBase* dialog) {
        AddTerm(dialog, QStringLiteral("work"));
        Click(dialog, SearchDlgIds::WholeWords);
    });
    // The paragraph break counts as one character: "work at home" takes 0 to 11, the break is 12,
    // the second paragraph starts at 13, and "more " puts its "work" at 18 to 22. The end is the
    // position after the word. The row of the earlier search is gone.
    EXPECT_EQ(Hits(), (QStringList{Hit(anna, 0, 4), Hit(anna, 18, 22), Hit(ben, 3, 7)}));
    EXPECT_EQ(document.GetLexicalState().searchHitDocuments, 2);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_NE(list, nullptr);
    // The number in the title counts documents, not hits: three rows from two documents.
    EXPECT_EQ(list->Title(), QStringLiteral("Search hits (2)"));
    EXPECT_EQ(list->List1()->RowCount(), 3);
    FieldDescriptor category;
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::SearchHits, SearchHitField::Category, category));
    // The category column is in the table but marked hidden.
    EXPECT_TRUE(category.State & FieldState::Hidden);

    // A second find reuses the window; the list command keeps the title.
    RunFind(FindCommand::Find, [](CSearchDlgBase* dialog) {
        // The dialog still has the term of the first search, so the test changes that row instead
        // of adding one. A second term would bring the old hits back.
        QListWidget* terms = qobject_cast<CSearchDlg*>(dialog)->TermList();
        terms->item(0)->setText(QStringLiteral("home"));
    });
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::SearchHits), list);
    EXPECT_EQ(Hits(), QStringList{Hit(anna, 8, 12, QStringLiteral("home"))});
    EXPECT_EQ(list->Title(), QStringLiteral("Search hits (1)"));
    list->close();
    // Lets the closing finish, so that the menu command has to bring the window back and its title
    // cannot simply be left over on an open one.
    QCoreApplication::processEvents();
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::SearchHitsList);
    ASSERT_NE(frame->ListWindows().Window(CListWindows::SearchHits), nullptr);
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::SearchHits)->Title(), QStringLiteral("Search hits (1)"));
}

TEST_F(FindTest, AMemoSearchShowsTheMemosFound)
{
    RunFind(FindCommand::Find, [](CSearchDlgBase* dialog) {
        AddTerm(dialog, QStringLiteral("work"));
        // This switches the search from documents to memos.
        Click(dialog, SearchDlgIds::Memos);
    });
    ObjectListWindow* memos = frame->ListWindows().Window(CListWindows::Memos);
    ASSERT_NE(memos, nullptr);
    EXPECT_EQ(memos->Title(), QStringLiteral("Memos found"));
    EXPECT_EQ(memos->List1()->RowCount(), 1);
    EXPECT_TRUE(memos->List1()->HasRow(memo));
    // A memo search leaves the hits alone: it opens no hit list and writes no hit rows.
    EXPECT_EQ(frame->ListWindows().Window(CListWindows::SearchHits), nullptr);
    EXPECT_TRUE(Hits().isEmpty());
}

TEST_F(FindTest, OnlyInTheRetrievedSegmentsFindsInsideThemOnly)
{
    // Anna's second paragraph is coded with an activated code.
    const qint32 code = doctest::AddRow(db(), ObjectKind::Codes,
                                        {{5, QStringLiteral("Jobs")},
                                         {retrieval::kIndexField, 1},
                                         {CodeField::State, ObjectState::Activated}});
    // Characters 13 to 22 are exactly Anna's second paragraph, "more work": 12 characters and a
    // break come before it, and it is 9 long.
    doctest::AddRow(db(), ObjectKind::Codings,
                    {{CodingField::Document, anna},
                     {CodingField::Code, code},
                     {CodingField::StartChar, 13},
                     {CodingField::FinishChar, 22},
                     {CodingField::StartPara, 2},
                     {CodingField::FinishPara, 2},
                     {retrieval::CodingExtraField::Page, 1},
                     {CodingField::IsText, 1}});
    // Both documents are activated, so Ben's hit is not missing below merely because his document
    // was left out; it is the limit to the segments that excludes it.
    for (const qint32 d : {anna, ben}) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, d, row, false));
        FieldValue state;
        ASSERT_TRUE(row.GetFieldValue(DocumentField::State, state));
        state.SetInt(ObjectState::Activated);
        ASSERT_TRUE(row.WriteBack());
    }
    // One segment is retrieved. The search below takes its limits from the segments shown in the
    // pane, so the pane has to be filled first.
    ASSERT_EQ(document.RunRetrieval(document.GetRetrievalSettings(), RetrievalRun::Announce), 1);
    QCoreApplication::processEvents();
    CSegmentArray shown;
    frame->Segments()->GetRetrievedSegments(shown);
    ASSERT_EQ(shown.GetSize(), 1);

    RunFind(FindCommand::Find, [](CSearchDlgBase* dialog) {
        AddTerm(dialog, QStringLiteral("work"));
        Click(dialog, SearchDlgIds::OnlyActivated);
        Click(dialog, SearchDlgIds::OnlyRetrieved);
    });
    // Of the three places with "work", only 18 to 22 lies inside the segment from 13 to 22.
    EXPECT_EQ(Hits(), QStringList{Hit(anna, 18, 22)});

    // The extended dialog restricts the same way; an empty pane leaves
    // nothing to search.
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false));
        FieldValue state;
        ASSERT_TRUE(row.GetFieldValue(CodeField::State, state));
        // Without its activated code the next retrieval finds nothing, although both documents
        // stay activated.
        state.SetInt(0);
        ASSERT_TRUE(row.WriteBack());
    }
    document.RunRetrieval(document.GetRetrievalSettings(), RetrievalRun::Announce);
    QCoreApplication::processEvents();
    frame->Segments()->GetRetrievedSegments(shown);
    // The array still held one segment from before, so a size of 0 also shows that the call
    // replaces the contents and does not add to them.
    ASSERT_EQ(shown.GetSize(), 0);
    RunFind(FindCommand::FindExtended, [](CSearchDlgBase* dialog) {
        qobject_cast<CSearchExtDlg*>(dialog)->TermBox(0)->setText(QStringLiteral("work"));
        Click(dialog, SearchDlgIds::OnlyActivated);
        Click(dialog, SearchDlgIds::OnlyRetrieved);
    });
    // An empty pane must not be taken as no limit, which would find all three places again. The
    // hit of the previous search is gone as well.
    EXPECT_TRUE(Hits().isEmpty());
}

TEST_F(FindTest, AHitWithoutEndEndsAfterItsWord)
{
    CRowArray hits;
    SearchHit hit;
    hit.objectId = anna;
    hit.start = 5;
    // An end of -1 stands for unknown. It is worked out from the start and the word: 5 plus the 4
    // letters of "home" gives 9.
    hit.end = -1;
    hit.page = 1;
    hit.paragraph = 1;
    hits.Add(hit);
    // The term is an index into the list of words passed below; the first hit kept its default and
    // got "home".
    hit.term = 1;
    hit.start = 20;
    hit.end = 30;
    hits.Add(hit);
    const QString longWord(80, u'w');
    StoreSearchHits(document, {QStringLiteral("home"), longWord}, hits);
    // The long word is cut to 63 characters, but its given end, 30, is stored as it is: the length
    // of the word matters only where the end is missing.
    EXPECT_EQ(Hits(), (QStringList{Hit(anna, 5, 9, QStringLiteral("home")), Hit(anna, 20, 30, longWord.left(63))}));
}

TEST_F(FindTest, AHitsWordIsCutToItsFieldOnAWholeCharacter)
{
    QStringList terms;
    QStringList expected;
    CRowArray hits;
    for (const testutil::CutCase& c : testutil::CutCases(kMaxHitWordLength)) {
        SearchHit hit;
        hit.objectId = anna;
        // Taken before the word is appended, so the index points to the word this round adds.
        hit.term = qint32(terms.size());
        hit.start = 10 * hit.term;
        // The end is given, so it does not depend on the length of the word, and a failure points
        // to the cut text alone.
        hit.end = hit.start + 4;
        hit.page = 1;
        hit.paragraph = 1;
        hits.Add(hit);
        terms.append(c.text);
        expected.append(Hit(anna, hit.start, hit.end, c.kept));
    }
    StoreSearchHits(document, terms, hits);
    EXPECT_EQ(Hits(), expected);
}

TEST_F(FindTest, AnalysisTablesWaitForAnActivatedDocument)
{
    QMenu* analysis = frame->menuBar()->actions().value(kAnalysisMenu)->menu();
    ASSERT_NE(analysis, nullptr);
    // The menu is never opened here, so the signal that makes it bring its entries up to date is
    // sent by hand.
    emit analysis->aboutToShow();
    QStringList enabled;
    for (QAction* action : analysis->actions())
        if (!action->isSeparator())
            enabled.append(QStringLiteral("%1:%2").arg(action->data().toInt()).arg(action->isEnabled()));
    // Each entry reads as command number and state, 1 for enabled and 0 for disabled. Separators
    // were skipped, so the first four are real commands.
    EXPECT_EQ(enabled.mid(0, 4), (QStringList{"32910:1", "32913:1", "5795:0", "33631:0"}));
    EXPECT_EQ(frame->ChartCommands().OnRefreshToolWindows(ToolWindowKind::Crosstab, 1), 0);
    EXPECT_EQ(frame->ChartCommands().OnRefreshToolWindows(ToolWindowKind::CodeMatrix, 2), 0);
    // Asking for a refresh of the tables with no document activated must neither report one as
    // refreshed nor send a command.
    EXPECT_TRUE(app.commands.isEmpty());
}
