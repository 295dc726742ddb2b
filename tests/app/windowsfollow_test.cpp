// What the windows show after a change made somewhere else, through the real
// frame: the quick-code list after a rename and after another project
// opened, the browser and the variables window after imports, the counts of
// code sets after coding, and the order of imported documents once the
// project is opened again, and new objects where their trees put them.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "exchange/importcolumnsdlg.h"
#include "exchange/importtexts.h"
#include "exchange/tableexports.h"
#include "foundation/commandids.h"
#include "framefixture.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"
#include "ui/redit4list.h"
#include "ui/sidecolumng.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <tuple>

namespace {

using namespace frametest;

/// Clicks OK in the columns dialog of a variables import once it shows.
void AcceptColumnsDialog()
{
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CImportColumnsDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
}

}  // namespace

// The frame measures media files through this probe.
void SetMediaDurationProbe(std::function<qint64(const QString&)> probe);

namespace {

class WindowsFollowTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Only the frame's own windows answer here, as in the program.
        document.GetRegistry().Unregister(&pane);
        TableExports::SetOpener({});
        g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
        path = dir.file(QStringLiteral("Study.kv4"));
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        group = maker.NewDocumentGroupNamed(QStringLiteral("G"));
        anna = maker.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Hello world")}), {});
        ben = maker.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Good day")}), {});
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        themes = maker.NewCode(record);
        ASSERT_TRUE(maker.NewCodeSet(QStringLiteral("Core")));
        codeSet = maker.GetDatabase().GetLastKey(ObjectKind::CodeSets);
        ASSERT_TRUE(maker.AddCodeSetMember(themes, codeSet, -1));
        member = maker.GetDatabase().GetLastKey(ObjectKind::CodeSetMembers);
        ASSERT_TRUE(anna && ben && themes && codeSet && member);
        maker.CloseDatabase();
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();
        messages.prompts.clear();
        QApplication::setActiveWindow(frame.get());
    }
    void TearDown() override
    {
        if (frame)
            frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }

    static QByteArray RtfLines(const QStringList& lines)
    {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + lines.join(QStringLiteral("\\par ")).toLatin1() +
               "}";
    }
    /// The point on a node's label, well right of its check box.
    static QPoint LabelPoint(CTreePaneBase* tree, qint32 kind, qint32 id)
    {
        tree->ExpandAll();
        QCoreApplication::processEvents();
        const TreeNode* node = tree->FindNode(kind, id);
        EXPECT_NE(node, nullptr) << kind << " " << id;
        const QRect row = node ? tree->NodeRect(node) : QRect();
        EXPECT_FALSE(row.isEmpty());
        return QPoint(row.left() + 60, row.center().y());
    }
    static void ClickNode(CTreePaneBase* tree, qint32 kind, qint32 id)
    {
        QTest::mouseClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, LabelPoint(tree, kind, id));
        QCoreApplication::processEvents();
    }
    static void DoubleClickNode(CTreePaneBase* tree, qint32 kind, qint32 id)
    {
        QTest::mouseDClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, LabelPoint(tree, kind, id));
        QCoreApplication::processEvents();
    }
    /// The text the browser shows; empty when it shows nothing.
    QString BrowserText() const
    {
        TextCoderWindow* browser = frame->BrowserWindow();
        return browser && browser->GetShownDocument() != 0 ? browser->TextControl()->toPlainText().trimmed()
                                                             : QString();
    }
    /// The count a tree shows for a node.
    static QString CountShown(CTreePaneBase* tree, qint32 kind, qint32 id)
    {
        const TreeNode* node = tree->FindNode(kind, id);
        if (!node)
            return QStringLiteral("<none>");
        return QString::number(node->count);
    }
    /// The documents of the group in the order the tree shows them.
    QStringList DocumentsShown(qint32 groupId)
    {
        QStringList names;
        const TreeNode* node = frame->DocumentTree()->FindNode(ObjectKind::DocumentGroups, groupId);
        if (!node)
            return names;
        for (const auto& child : node->children)
            names.append(db().FormatRowDisplay(ObjectKind::Documents, child->Id(), false));
        return names;
    }
    /// Picks an entry of the quick-code list as a user does: opens the
    /// list and confirms the entry with the keyboard.
    void PickQuickCode(int row)
    {
        QComboBox* combo = frame->QuickCodeCombo();
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(row);
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), testutil::kEventWaitMs));
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    /// Every node of both roots of a tree, depth first, as "kind id".
    static QStringList TreeShown(CTreePaneBase* tree)
    {
        QStringList nodes;
        std::function<void(const TreeNode*)> walk = [&](const TreeNode* node) {
            for (const auto& child : node->children) {
                nodes.append(QStringLiteral("%1 %2").arg(child->kind).arg(child->Id()));
                walk(child.get());
            }
        };
        walk(tree->FirstRoot());
        walk(tree->SecondRoot());
        return nodes;
    }
    /// Makes a new group from the documents root's menu; its proposed name stays.
    void NewGroupThroughMenu()
    {
        QMenu* menu = RightClick(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree);
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, ID_OBJ_TEXTGROUPS_NEW);
        QCoreApplication::processEvents();
        if (CREdit4List* editor = CREdit4List::Active())
            if (auto* line = editor->findChild<QLineEdit*>())
                QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Imports a table of document variables through File > Import (the
    /// heading and `rows`); the project has the variable "Age" afterwards,
    /// described in `age` when given.
    void ImportAgeVariable(const QByteArray& rows = {}, FieldDescriptor* age = nullptr)
    {
        const QString table = dir.file(QStringLiteral("vars.txt"));
        ASSERT_TRUE(testutil::WriteFile(table, "Textgroup\tTextname\tAge\r\n" + rows));
        messages.files.append({table});
        AcceptColumnsDialog();
        ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, TableCommand::ImportDocumentVariables);
        QCoreApplication::processEvents();
        FieldDescriptor found;
        ASSERT_TRUE(db().FindFieldByName(ObjectKind::Documents, QStringLiteral("Age"), found));
        if (age)
            *age = found;
    }

    /// Opens another project and this one again, its trees expanded.
    void ReopenThroughMenu()
    {
        const QString other = dir.file(QStringLiteral("Other.kv4"));
        if (!QFileInfo::exists(other)) {
            CKorDoc maker;
            ASSERT_NE(maker.CreateProjectFile(other, QStringLiteral("MAIN")), nullptr);
        }
        OpenThroughMenu(other);
        ASSERT_EQ(OpenPath(), other);
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path);
        frame->DocumentTree()->ExpandAll();
        frame->CodeTree()->ExpandAll();
    }

    QString path;
    qint32 group = 0;
    qint32 anna = 0;
    qint32 ben = 0;
    qint32 themes = 0;
    qint32 codeSet = 0;
    qint32 member = 0;
};

}  // namespace

TEST_F(WindowsFollowTest, TheQuickCodeListFollowsARenameAndLeavesWithItsProject)
{
    CObjTreeCtrl* codes = frame->CodeTree();
    QComboBox* combo = frame->QuickCodeCombo();
    ASSERT_TRUE(codes && combo);
    ClickNode(codes, ObjectKind::Codes, themes);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Themes"));

    // Renamed in place from the code's menu in the code tree.
    QMenu* menu = RightClick(ObjectKind::Codes, themes, PaneControlId::CodeTree);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, ID_OBJ_WORD_RENAME);
    QCoreApplication::processEvents();
    CREdit4List* editor = CREdit4List::Active();
    ASSERT_NE(editor, nullptr);
    auto* line = editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Topics"));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(db().FormatRowDisplay(ObjectKind::Codes, themes, false), QStringLiteral("Topics"));
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Topics"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Topics"));

    // Another project whose first code has the same key: nothing of the
    // project before is offered.
    const QString other = dir.file(QStringLiteral("Other.kv4"));
    {
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(other, QStringLiteral("MAIN")), false));
        CodeRecord record;
        record.name = QStringLiteral("Elsewhere");
        ASSERT_EQ(maker.NewCode(record), themes);
        maker.CloseDatabase();
    }
    OpenThroughMenu(other);
    ASSERT_EQ(OpenPath(), other);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(frame->QuickCodes().SelectedCode(), 0);

    // An import that starts the windows afresh keeps what is listed.
    ClickNode(codes, ObjectKind::Codes, themes);
    ASSERT_EQ(combo->count(), 1);
    ASSERT_NO_FATAL_FAILURE(ImportAgeVariable());
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Elsewhere"));
}

TEST_F(WindowsFollowTest, TheBrowserKeepsItsDocumentThroughImports)
{
    TreePaneWindow* tree = frame->DocumentTree();
    DoubleClickNode(tree, ObjectKind::Documents, anna);
    ASSERT_EQ(BrowserText(), QStringLiteral("Hello world"));

    // Pre-structured texts.
    const QString rtf = dir.file(QStringLiteral("More.rtf"));
    ASSERT_TRUE(testutil::WriteFile(rtf, RtfLines({"#TEXT Carla", "#CODE Mood", "all fine", "#ENDCODE"})));
    messages.files.append({rtf});
    messages.AddAnswers({MessageAnswer::No});
    ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, ImportsCommand::StructuredTexts);
    ASSERT_EQ(db().GetRowCount(ObjectKind::Documents), 3) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(BrowserText(), QStringLiteral("Hello world"));
    EXPECT_EQ(document.GetShownDocument(), anna);

    // Variables, one of them new.
    ASSERT_NO_FATAL_FAILURE(ImportAgeVariable(QByteArray("G\tAnna\t30\r\nG\tBen\t41")));
    EXPECT_EQ(BrowserText(), QStringLiteral("Hello world"));

    // Another document, then the first again, each by a double click.
    DoubleClickNode(tree, ObjectKind::Documents, ben);
    EXPECT_EQ(BrowserText(), QStringLiteral("Good day"));
    DoubleClickNode(tree, ObjectKind::Documents, anna);
    EXPECT_EQ(BrowserText(), QStringLiteral("Hello world"));
}

TEST_F(WindowsFollowTest, TheOpenVariablesWindowShowsImportedVariables)
{
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::DocumentVariables);
    ObjectListWindow* before = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(before->VariablesShown());

    FieldDescriptor age;
    ASSERT_NO_FATAL_FAILURE(ImportAgeVariable(QByteArray("G\tAnna\t30\r\nG\tBen\t41"), &age));

    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->VariablesShown());
    // The variable is a row of the variables list and a column of the documents.
    EXPECT_TRUE(window->List2()->HasRow(age.ID));
    const int column = window->List1()->ColumnOfField(age.ID);
    ASSERT_GE(column, 0);
    EXPECT_TRUE(window->List1()->Columns().at(column).visible);
    EXPECT_EQ(window->List1()->Model()->RowTexts(anna).value(column), QStringLiteral("30"));
    EXPECT_EQ(window->List1()->RowCount(), 2);

    // A second import changes a value the window shows.
    ASSERT_NO_FATAL_FAILURE(ImportAgeVariable(QByteArray("G\tAnna\t31")));
    window = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_NE(window, nullptr);
    const int again = window->List1()->ColumnOfField(age.ID);
    ASSERT_GE(again, 0);
    EXPECT_EQ(window->List1()->Model()->RowTexts(anna).value(again), QStringLiteral("31"));
}

TEST_F(WindowsFollowTest, CodeSetCountsFollowCodingAndUncoding)
{
    CObjTreeCtrl* codes = frame->CodeTree();
    DoubleClickNode(frame->DocumentTree(), ObjectKind::Documents, anna);
    ASSERT_EQ(BrowserText(), QStringLiteral("Hello world"));
    codes->ExpandAll();
    QCoreApplication::processEvents();
    ASSERT_EQ(CountShown(codes, ObjectKind::CodeSetMembers, member), QStringLiteral("0"));
    ASSERT_EQ(CountShown(codes, ObjectKind::CodeSets, codeSet), QStringLiteral("0"));

    // The selection coded with the code picked in the quick-code list.
    ClickNode(codes, ObjectKind::Codes, themes);
    frame->BrowserWindow()->TextControl()->SetSel(0, 5);
    PickQuickCode(0);
    QList<qint32> codings;
    db().GetAllKeys(ObjectKind::Codings, codings);
    ASSERT_EQ(codings.size(), 1);
    EXPECT_EQ(CountShown(codes, ObjectKind::Codes, themes), QStringLiteral("1"));
    EXPECT_EQ(CountShown(codes, ObjectKind::CodeSetMembers, member), QStringLiteral("1"));
    EXPECT_EQ(CountShown(codes, ObjectKind::CodeSets, codeSet), QStringLiteral("1"));

    // Deleted from the coding's menu in the browser's stripe.
    QMenu* menu = RightClick(ObjectKind::Codings, codings.first(), PaneControlId::CodingStripe);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, ID_OBJ_CODING_DELETE);
    QCoreApplication::processEvents();
    ASSERT_EQ(db().GetRowCount(ObjectKind::Codings), 0);
    EXPECT_EQ(CountShown(codes, ObjectKind::CodeSetMembers, member), QStringLiteral("0"));
    EXPECT_EQ(CountShown(codes, ObjectKind::CodeSets, codeSet), QStringLiteral("0"));
}

TEST_F(WindowsFollowTest, ImportedDocumentsKeepTheirPlaceWhenTheProjectOpensAgain)
{
    // A new group numbers every node of the tree.
    NewGroupThroughMenu();
    ASSERT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 2);
    ASSERT_GT(db().GetIntValue(ObjectKind::Documents, anna, DocumentField::Index), 0);

    // Pre-structured texts into the group, then files.
    const QString rtf = dir.file(QStringLiteral("More.rtf"));
    ASSERT_TRUE(testutil::WriteFile(rtf, RtfLines({"#TEXT Emil", "#CODE Mood", "fine", "#ENDCODE"})));
    messages.files.append({rtf});
    messages.AddAnswers({MessageAnswer::No});
    QMenu* menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, ImportsCommand::StructuredTexts);
    QCoreApplication::processEvents();
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("Carla.txt")), "carla"));
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("Dora.txt")), "dora"));
    messages.files.append({dir.file(QStringLiteral("Carla.txt")), dir.file(QStringLiteral("Dora.txt"))});
    menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, TreeCommand::ImportDocuments);
    QCoreApplication::processEvents();
    const QStringList shown = DocumentsShown(group);
    // Ben was made after Anna, and put first.
    ASSERT_EQ(shown, (QStringList{"Ben", "Anna", "Emil", "Carla", "Dora"})) << messages.texts.join(u'\n').toStdString();

    // Away and back: the same order.
    ReopenThroughMenu();
    EXPECT_EQ(DocumentsShown(group), shown);
}

TEST_F(WindowsFollowTest, ProjectsNeverNumberedOpenInKeyOrderAsBefore)
{
    // Rows that no tree numbered keep Index 0 when documents are added
    // behind them, and load in key order, new ones last.
    for (const qint32 key : {anna, ben}) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, key, row, false));
        ASSERT_TRUE(rowfields::SetInt(row, DocumentField::Index, 0));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    ReopenThroughMenu();
    ASSERT_EQ(DocumentsShown(group), (QStringList{"Anna", "Ben"}));
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("Carla.txt")), "carla"));
    messages.files.append({dir.file(QStringLiteral("Carla.txt"))});
    QMenu* menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, TreeCommand::ImportDocuments);
    QCoreApplication::processEvents();
    QList<qint32> keys;
    db().GetAllKeys(ObjectKind::Documents, keys);
    ASSERT_EQ(keys.size(), 3);
    for (const qint32 key : std::as_const(keys))
        EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, key, DocumentField::Index), 0) << key;
    EXPECT_EQ(DocumentsShown(group), (QStringList{"Anna", "Ben", "Carla"}));
    ReopenThroughMenu();
    EXPECT_EQ(DocumentsShown(group), (QStringList{"Anna", "Ben", "Carla"}));
}

TEST_F(WindowsFollowTest, NewObjectsStayWhereTheTreesPutThemThroughARebuildAndAReopen)
{
    // Objects made each way the frame makes them, each where its tree puts it.
    const QString media = dir.file(QStringLiteral("talk.mp3"));
    ASSERT_TRUE(testutil::WriteFile(media, QByteArray()));
    SetMediaDurationProbe([](const QString&) { return qint64(60000); });
    messages.files.append({media});
    QMenu* menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, ID_NEW_MEDIATEXT);
    QCoreApplication::processEvents();
    SetMediaDurationProbe({});
    const qint32 transcript = db().GetLastKey(ObjectKind::Documents);
    ASSERT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, transcript, DocumentField::Name), QStringLiteral("talk"));
    ASSERT_EQ(DocumentsShown(group).value(0), QStringLiteral("talk")) << "a new transcript comes first in its group";
    menu = RightClick(ObjectKind::DocumentGroups, group, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, ID_OBJ_TEXTGROUP_NEW);
    QCoreApplication::processEvents();
    NewGroupThroughMenu();
    ASSERT_TRUE(document.NewDocumentSet(QStringLiteral("Later")));
    CodeRecord record;
    record.name = QStringLiteral("Topics");
    const qint32 topics = document.NewCode(record);
    ASSERT_NE(topics, 0);
    record.name = QStringLiteral("Detail");
    record.parent = themes;
    ASSERT_NE(document.NewCode(record), 0);
    ASSERT_TRUE(document.CopyCodeSubtree(themes, topics, true));
    ASSERT_TRUE(document.AddCodeSetMember(topics, codeSet, 0));
    frame->DocumentTree()->ExpandAll();
    frame->CodeTree()->ExpandAll();
    const QStringList documents = TreeShown(frame->DocumentTree());
    const QStringList codes = TreeShown(frame->CodeTree());

    // A variables import fills the trees again from the project.
    ASSERT_NO_FATAL_FAILURE(ImportAgeVariable());
    frame->DocumentTree()->ExpandAll();
    frame->CodeTree()->ExpandAll();
    EXPECT_EQ(TreeShown(frame->DocumentTree()), documents);
    EXPECT_EQ(TreeShown(frame->CodeTree()), codes);

    // Away and back.
    ReopenThroughMenu();
    EXPECT_EQ(TreeShown(frame->DocumentTree()), documents);
    EXPECT_EQ(TreeShown(frame->CodeTree()), codes);
}

TEST_F(WindowsFollowTest, NothingIsActivatedWhenTheProjectOpensAgain)
{
    // Activated by their check boxes; a new group then numbers the tree,
    // which writes every row with its activation bit.
    for (const auto& [tree, kind, id] : {std::tuple<CTreePaneBase*, qint32, qint32>{frame->DocumentTree(),
                                                                                     ObjectKind::Documents, anna},
                                         {frame->CodeTree(), ObjectKind::Codes, themes}}) {
        tree->ExpandAll();
        QCoreApplication::processEvents();
        const TreeNode* node = tree->FindNode(kind, id);
        ASSERT_NE(node, nullptr);
        const QRect row = tree->NodeRect(node);
        QTest::mouseClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 4, row.center().y()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(document.IsActivated(kind, id)) << kind;
    }
    NewGroupThroughMenu();
    ASSERT_NE(db().GetIntValue(ObjectKind::Documents, anna, DocumentField::Index), 0);

    ReopenThroughMenu();
    for (const auto& [tree, kind, id] : {std::tuple<CTreePaneBase*, qint32, qint32>{frame->DocumentTree(),
                                                                                     ObjectKind::Documents, anna},
                                         {frame->CodeTree(), ObjectKind::Codes, themes}}) {
        EXPECT_FALSE(document.IsActivated(kind, id)) << kind;
        EXPECT_EQ(document.GetActivation().Count(kind), 0) << kind;
        const TreeNode* node = tree->FindNode(kind, id);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->checked) << kind;
    }
}
