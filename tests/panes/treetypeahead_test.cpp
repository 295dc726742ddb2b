// Keys typed into the code-system and document-system trees: the selection
// moves to the next shown node whose name starts with what was typed, as an
// item view's own search does, from names the tree keeps until it changes.

#include "common/eventwait.h"
#include "store/storeids.h"
#include "treefixture.h"

#include "ui/redit4list.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <limits>

using treetest::TreeTest;

namespace {

class TreeTypeAheadTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        m_interval = QApplication::keyboardInputInterval();
        // The keys of one step make one text, however slow the machine.
        QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max() / 2);
    }
    void TearDown() override
    {
        QApplication::setKeyboardInputInterval(m_interval);
        TreeTest::TearDown();
    }

    /// From the node (kind, id) selected, types the keys as one text.
    void TypeFrom(CTreePaneBase& pane, qint32 kind, qint32 id, const char* keys)
    {
        QTreeView* tree = pane.TreeView();
        TreeNode* node = pane.FindNode(kind, id);
        ASSERT_TRUE(node) << kind << ":" << id;
        tree->setCurrentIndex(pane.Model().IndexOf(node));
        tree->keyboardSearch({});   // the next key starts a new text
        QTest::keyClicks(tree, QString::fromLatin1(keys));
    }
    void SetExpanded(CTreePaneBase& pane, TreeNode* node, bool expanded)
    {
        pane.TreeView()->setExpanded(pane.Model().IndexOf(node), expanded);
    }

    struct Step {
        qint32 kind;
        qint32 id;
        const char* keys;
        const char* selected;   // name of the node selected after the keys
    };
    void Walk(CTreePaneBase& pane, std::initializer_list<Step> steps)
    {
        for (const Step& step : steps) {
            TypeFrom(pane, step.kind, step.id, step.keys);
            const TreeNode* node = pane.SelectedNode();
            EXPECT_EQ(node ? Name(node) : QStringLiteral("(none)"), QString::fromUtf8(step.selected))
                << "typed \"" << step.keys << "\" from " << step.kind << ":" << step.id;
            EXPECT_EQ(pane.TreeView()->selectionModel()->selectedRows().size(), 1) << step.keys;
        }
    }

private:
    int m_interval = 0;
};

// Shown: Code system | Emotions | Joy | Fear | At night | Places | Sets |
// Feelings (collapsed: Emotions\Fear, Emotions\Joy hidden) | Other.
TEST_F(TreeTypeAheadTest, KeysInTheCodeTreeSelectTheNextShownCodeStartingWithThem)
{
    BuildProject();
    codeTree.show();
    SetExpanded(codeTree, codeTree.SecondRoot(), true);
    SetExpanded(codeTree, codeTree.FindNode(ObjectKind::CodeSets, codeSet), false);
    const qint32 root = ObjectKind::CodeSystemRoot;
    Walk(codeTree, {
        {root, 0, "f", "Fear"},                          // after the current node, in the order shown
        {ObjectKind::Codes, codeFear, "f", "Feelings"},  // a new text starts after the current node
        {ObjectKind::CodeSets, codeSet, "f", "Fear"},    // ... and goes round
        {root, 0, "fff", "Fear"},                        // a repeated key steps: Fear, Feelings, Fear
        {root, 0, "ff", "Feelings"},
        {root, 0, "pl", "Places"},
        {ObjectKind::Codes, codePlaces, "pl", "Places"},  // ... going round to the current node
        {root, 0, "AT", "At night"},                      // without regard to case
        {ObjectKind::Codes, codeJoy, "fea", "Fear"},
        // Members of the collapsed set are not shown: "e" goes round to Emotions.
        {ObjectKind::CodeSets, codeSet, "e", "Emotions"},
        {ObjectKind::CodeSets, codeSet, "o", "Other"},
    });

    // Expanded, its members are found.
    SetExpanded(codeTree, codeTree.FindNode(ObjectKind::CodeSets, codeSet), true);
    Walk(codeTree, {{ObjectKind::CodeSets, codeSet, "e", "Emotions\\Fear"},
                    {ObjectKind::CodeSetMembers, codeMember, "e", "Emotions\\Joy"}});
    // A collapsed code hides its subcodes: "At night" is found no more.
    SetExpanded(codeTree, codeTree.FindNode(ObjectKind::Codes, codeFear), false);
    Walk(codeTree, {{root, 0, "at", "Code system"}});
}

// A text no shown node starts with changes nothing: neither the node
// selected nor the current one.
TEST_F(TreeTypeAheadTest, AKeyNoShownNodeStartsWithChangesNothing)
{
    BuildProject();
    codeTree.show();
    docTree.show();
    for (CTreePaneBase* pane : {static_cast<CTreePaneBase*>(&codeTree), static_cast<CTreePaneBase*>(&docTree)}) {
        QTreeView* tree = pane->TreeView();
        const TreeNode* first = pane->FirstRoot()->children.front().get();
        TypeFrom(*pane, first->kind, first->Id(), "q");
        EXPECT_EQ(pane->SelectedNode(), first);
        EXPECT_EQ(pane->Model().NodeOf(tree->currentIndex()), first);
        const QString name = Name(first);
        // Its own first letters find it; one more that no node has keeps it.
        TypeFrom(*pane, first->kind, first->Id(), qPrintable(name.left(2) + "qx"));
        EXPECT_EQ(pane->SelectedNode(), first);
        EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    }
}

// Shown: Documents | Loose page | Interviews | Anna | Ben | Notes
// (collapsed: Field note hidden) | Sets | Women | Interviews\Anna.
TEST_F(TreeTypeAheadTest, KeysInTheDocumentTreeSelectTheNextShownDocument)
{
    BuildProject();
    docTree.show();
    SetExpanded(docTree, docTree.SecondRoot(), true);
    SetExpanded(docTree, docTree.FindNode(ObjectKind::DocumentGroups, groupB), false);
    const qint32 root = docTree.FirstRoot()->kind;
    Walk(docTree, {
        {root, 0, "b", "Ben"},
        {root, 0, "i", "Interviews"},
        {ObjectKind::DocumentGroups, groupA, "i", "Interviews\\Anna"},
        {ObjectKind::Documents, docA1, "l", "Loose page"},
        // The collapsed group hides its document: "f" finds nothing.
        {ObjectKind::Documents, docA2, "f", "Ben"},
        {ObjectKind::Documents, docA2, "wo", "Women"},
    });
    SetExpanded(docTree, docTree.FindNode(ObjectKind::DocumentGroups, groupB), true);
    Walk(docTree, {{ObjectKind::Documents, docA2, "f", "Field note"}});
}

// The names are kept until the tree changes: a new code, a renamed one and
// a removed one are found, or not, at the next key.
TEST_F(TreeTypeAheadTest, TheKeptNamesFollowTheTreesChanges)
{
    BuildProject();
    codeTree.show();
    const qint32 root = ObjectKind::CodeSystemRoot;
    Walk(codeTree, {{root, 0, "k", "Code system"}});
    CodeRecord record;
    record.parent = codePlaces;
    record.name = QStringLiteral("Kitchen");
    const qint32 kitchen = doc.NewCode(record);
    ASSERT_GT(kitchen, 0);
    Walk(codeTree, {{root, 0, "k", "Kitchen"}});

    ASSERT_TRUE(doc.BeginRename(ObjectKind::Codes, codeJoy));
    CREdit4List* editor = CREdit4List::Active();
    ASSERT_TRUE(editor);
    auto* line = editor->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    QTest::keyClicks(line, QStringLiteral("Bliss"));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(StoredValue(ObjectKind::Codes, codeJoy, CodeField::Name), QStringLiteral("Bliss"));
    Walk(codeTree, {{root, 0, "bl", "Bliss"}, {root, 0, "j", "Code system"}});

    doc.GetRegistry().NotifyDeleted(ObjectKind::Codes, kitchen);
    Walk(codeTree, {{root, 0, "k", "Code system"}});
}

// A node's name is read once: after the fill that placed it (the fill asks
// none, so that it costs what it did before keys were looked for), while
// idle or by the first key that finds it unread, or with the rest of the
// node when it is told again. No key asks a name read, nor one after a count
// update, a collapse or a move; a new code's name is asked once.
TEST_F(TreeTypeAheadTest, EachNameIsAskedOnceAfterTheFillAndNoKeyAsksItAgain)
{
    owner.nameQueries = 0;
    BuildProject();
    codeTree.show();
    docTree.show();
    EXPECT_EQ(owner.nameQueries, 0) << "the fill asks no name";
    int nodes = 0;
    CIdTreeModel::Walk(codeTree.Model().Top(), [&nodes](TreeNode*) { ++nodes; });
    ASSERT_GT(nodes, 8);
    const qint32 root = ObjectKind::CodeSystemRoot;
    // A key before any idle moment reads the names itself, each once.
    Walk(codeTree, {{root, 0, "j", "Joy"}});
    EXPECT_GT(owner.nameQueries, 0);
    EXPECT_LT(owner.nameQueries, nodes);   // the roots' came with the rest
    owner.nameQueries = 0;
    Walk(codeTree, {{root, 0, "f", "Fear"}});
    EXPECT_EQ(owner.nameQueries, 0);
    // The other tree's are read while idle.
    QCoreApplication::processEvents();
    EXPECT_GT(owner.nameQueries, 0);
    owner.nameQueries = 0;
    Walk(docTree, {{docTree.FirstRoot()->kind, 0, "b", "Ben"}});
    EXPECT_EQ(owner.nameQueries, 0);

    owner.nameQueries = 0;
    codeTree.Model().NodeChanged(codeTree.FindNode(ObjectKind::Codes, codeJoy));   // a count told again
    Walk(codeTree, {{root, 0, "j", "Joy"}});
    EXPECT_EQ(owner.nameQueries, 0);

    owner.nameQueries = 0;
    SetExpanded(codeTree, codeTree.FindNode(ObjectKind::Codes, codeFear), false);
    Walk(codeTree, {{root, 0, "at", "Code system"}});
    SetExpanded(codeTree, codeTree.FindNode(ObjectKind::Codes, codeFear), true);
    Walk(codeTree, {{root, 0, "at", "At night"}});
    EXPECT_EQ(owner.nameQueries, 0);

    owner.nameQueries = 0;
    TreeNode* places = codeTree.FindNode(ObjectKind::Codes, codePlaces);
    ASSERT_TRUE(codeTree.Model().Move(places, places->parent, 0));
    Walk(codeTree, {{root, 0, "e", "Emotions"}, {root, 0, "p", "Places"}});
    EXPECT_EQ(owner.nameQueries, 0);

    owner.nameQueries = 0;
    CodeRecord record;
    record.parent = codeFear;
    record.name = QStringLiteral("In crowds");
    ASSERT_GT(doc.NewCode(record), 0);
    Walk(codeTree, {{root, 0, "in", "In crowds"}});
    EXPECT_EQ(owner.nameQueries, 1);
}

// A key that finds names unread reads them for a short while only; the rest
// are read in slices while idle, and the node found then is selected,
// unless the user moved on meanwhile.
TEST_F(TreeTypeAheadTest, AKeyTypedWhileNamesAreReadSelectsOnceTheyAreReadUnlessTheUserMoved)
{
    // More names than a few keys read while the owner takes a while for each.
    constexpr int kFillers = 400;
    const auto addCodes = [this](int count, const QString& prefix) {
        for (int i = 0; i < count; ++i)
            Add(ObjectKind::Codes, {{CodeField::Name, prefix + QString::number(i)}, {CodeField::Parent, 0}});
    };
    addCodes(kFillers, QStringLiteral("Filler "));
    const qint32 zebra = Add(ObjectKind::Codes, {{CodeField::Name, QStringLiteral("Zebra")}, {CodeField::Parent, 0}});
    BuildProject();
    codeTree.show();
    owner.nameDelayMs = 1;
    const qint32 root = ObjectKind::CodeSystemRoot;
    const auto current = [this] { return codeTree.Model().NodeOf(codeTree.TreeView()->currentIndex()); };

    TypeFrom(codeTree, root, 0, "zeb");
    EXPECT_EQ(current(), codeTree.FirstRoot()) << "names were left to read";
    EXPECT_TRUE(QTest::qWaitFor([&] { return current() == codeTree.FindNode(ObjectKind::Codes, zebra); },
                                testutil::kEventWaitMs));

    // New codes, unread again; the user clicks elsewhere before they are read.
    owner.nameQueries = 0;
    for (int i = 0; i < kFillers; ++i) {
        CodeRecord record;
        record.name = QStringLiteral("Later %1").arg(i);
        ASSERT_GT(doc.NewCode(record), 0);
    }
    TypeFrom(codeTree, root, 0, "zeb");
    ASSERT_EQ(current(), codeTree.FirstRoot()) << "names were left to read";
    TreeNode* joy = codeTree.FindNode(ObjectKind::Codes, codeJoy);
    codeTree.TreeView()->setCurrentIndex(codeTree.Model().IndexOf(joy));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.nameQueries >= kFillers; }, testutil::kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), joy);
    owner.nameDelayMs = 0;
}

}  // namespace
