// Writes the project refuses, through the commands as the user gives them:
// each route tells exactly one message, leaves the project's rows as they
// were (and consistent), and keeps what the user typed.

#include "app/contextcommands.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/toolcommands.h"
#include "app/toolcontroller.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/codings.h"
#include "document/consistency.h"
#include "document/documentids.h"
#include "document/listnotifyinfo.h"
#include "document/projectqueries.h"
#include "foundation/commandids.h"
#include "framefixture.h"
#include "panes/newcodedlg.h"
#include "store/projectfixture.h"
#include "store/storeids.h"
#include "ui/dlgbase.h"
#include "ui/sidecolumng.h"
#include "ui/numberentrydlg.h"
#include "ui/redit4list.h"
#include "ui/richtextinputdlg.h"
#include "app/requestrouter.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/treepanewindow.h"
#include "panes/objtreectrl.h"
#include "retrieval/segmentsctrl.h"
#include "ui/dragstripwnd.h"
#include "store/fielddescriptor.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTreeView>
#include <QTextEdit>

#include <functional>

using namespace frametest;
using doctest::AddRow;

namespace {

/// The sender id of a list window of codes.
constexpr qint32 kCodeList = 600;
/// The messages of a refused paste of copied and of moved codings.
constexpr int kCodingsNotCopied = 219500;
constexpr int kCodingsNotMoved = 219501;

/// The tables whose rows a refused command must leave as they were.
const char* const kDataTables[] = {"Textgroups", "Texts",    "Textsets",  "Textlinks",  "Codewords", "Wordsets",
                                   "Wordlinks",  "Codings",  "Memos",     "Links",      "MediaMarks", "sys_Values",
                                   "sys_Setup"};

class RefusedWritesTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The code tree starts a rename, not the fixture's recording pane.
        pane.startsEdit = false;
        g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, true);
        ShowFrame();
        path = MakeProject(QStringLiteral("Refused.kv4"));
        other = MakeProject(QStringLiteral("Other.kv4"));
        OpenThroughMenu(path);
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        later = document.NewDocumentGroupNamed(QStringLiteral("Later"));
        anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Home is far")}), {});
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        code = document.NewCode(record);
        record.name = QStringLiteral("Work");
        record.parent = code;
        subcode = document.NewCode(record);
        record.name = QStringLiteral("Place");
        record.parent = 0;
        place = document.NewCode(record);
        // One coding action of two codings, and a coding of its own.
        for (const qint32 doc : {anna, ben})
            AddRow(db(), ObjectKind::Codings,
                   {{CodingField::Document, doc}, {CodingField::Code, subcode}, {CodingField::StartChar, 0},
                    {CodingField::FinishChar, 4}, {CodingField::Page, 1}, {1, 7}});
        coding = AddRow(db(), ObjectKind::Codings,
                        {{CodingField::Document, anna}, {CodingField::Code, place}, {CodingField::StartChar, 5},
                         {CodingField::FinishChar, 7}, {CodingField::Page, 1}});
        ASSERT_TRUE(document.RecountCodings());
        ASSERT_NE(document.CreateCodeVariable(place, false), 0);
        ASSERT_TRUE(document.NewDocumentSetFromGroup(group));
        QList<qint32> members;
        db().GetAllKeys(ObjectKind::DocumentSetMembers, members);
        ASSERT_FALSE(members.isEmpty());
        member = members.first();
        CloseProject();
        messages.texts.clear();
    }
    void TearDown() override
    {
        CREdit4List::DestroyActive();
        if (frame && frame->GetDocument())
            CloseProject();
        FrameTest::TearDown();
    }
    void CloseProject()
    {
        frame->CloseProjectUI();
        document.CloseDatabase();
    }
    /// Every row of the data tables of the closed project file.
    QStringList Rows() const
    {
        QStringList rows;
        for (const char* table : kDataTables)
            for (const QVariantList& row :
                 projecttest::QueryFile(path, QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(QLatin1String(table)))) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells.append(cell.toString());
                rows.append(QLatin1String(table) + u'|' + cells.join(u'|'));
            }
        return rows;
    }
    /// Takes the file's rows into `before`, lets the file refuse, and opens it.
    void OpenRefusing(const QString& trigger, QStringList& before)
    {
        before = Rows();
        ASSERT_TRUE(projecttest::ExecOnFile(path, {trigger}));
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();
    }
    /// Closes the project and finds the file's rows as they were, consistent.
    void CloseUnchanged(const QStringList& before)
    {
        CloseProject();
        ASSERT_TRUE(projecttest::ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse];")}));
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(doctest::ConsistencyFaults(path), QStringList());
        messages.texts.clear();
    }
    QAction* ActionOf(QMenu* menu, int command)
    {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == command)
                return action;
        return nullptr;
    }
    /// Right-clicks the node as its pane reports it and clicks the command.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender)
    {
        QMenu* menu = RightClick(kind, item, sender);
        ASSERT_NE(menu, nullptr);
        QAction* action = ActionOf(menu, command);
        ASSERT_NE(action, nullptr) << "command " << command;
        ASSERT_TRUE(action->isEnabled()) << "command " << command;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();
    }
    /// The dialog that shows next is filled and confirmed; when it shows
    /// again, what it holds is kept in `offered` and it is cancelled.
    template <typename Dialog>
    void TypeInto(std::function<void(Dialog*)> fill, std::function<QString(Dialog*)> read)
    {
        WhenModalShows([this, fill, read](QWidget* modal) {
            auto* dialog = qobject_cast<Dialog*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another dialog";
                modal->close();
                return;
            }
            WhenModalShows([this, read](QWidget* again) {
                if (auto* shown = qobject_cast<Dialog*>(again))
                    offered = read(shown);
                qobject_cast<QDialog*>(again)->reject();
            });
            fill(dialog);
        });
    }
    void TypeIntoTextDialog(const QString& typed)
    {
        TypeInto<CRichTextInputDlg>(
            [typed](CRichTextInputDlg* dialog) {
                dialog->Edit()->setText(typed);
                dialog->accept();
            },
            [](CRichTextInputDlg* shown) { return shown->Edit()->text(); });
    }
    /// The new-code dialog: a name and a memo.
    void TypeIntoNewCodeDialog(const QString& name, const QString& memo)
    {
        TypeInto<CNewCodeDlg>(
            [name, memo](CNewCodeDlg* dialog) {
                QTest::keyClicks(dialog->NameField(), name);
                QTest::keyClicks(dialog->MemoField(), memo);
                QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
            },
            [](CNewCodeDlg* shown) { return shown->NameField()->text() + u'|' + shown->MemoField()->toPlainText(); });
    }
    void TypeIntoWeightDialog(int typed)
    {
        TypeInto<NumberEntryDlg>(
            [typed](NumberEntryDlg* dialog) {
                dialog->Edit()->setValue(typed);
                dialog->accept();
            },
            [](NumberEntryDlg* shown) { return QString::number(shown->Edit()->value()); });
    }
    /// A drop as a tree asks for it.
    void Drop(qint32 draggedKind, qint32 dragged, qint32 targetKind, qint32 target, qint32 keys = 0)
    {
        DropNotifyInfo drop;
        drop.perform = true;
        drop.modifierKeys = keys;
        drop.draggedKind = draggedKind;
        drop.draggedId = dragged;
        drop.targetKind = targetKind;
        drop.targetId = target;
        frame->Requests().Route(drop);
    }
    /// The question asked before deleting tells nothing of the refusal.
    void TakeQuestion()
    {
        ASSERT_FALSE(messages.texts.isEmpty());
        EXPECT_TRUE(messages.texts.first().endsWith(u'?')) << messages.texts.first().toStdString();
        messages.texts.removeFirst();
    }
    /// Copies or moves the codings of the subcode and inserts them at the
    /// other code; the question before a move is answered and not counted.
    void PasteCodings(int command)
    {
        Choose(ObjectKind::Codes, subcode, command, PaneControlId::CodeTree);
        if (command == ID_OBJ_WORD_CODESMOVE) {
            // Earlier routes' questions were answered already.
            messages.confirmations.clear();
            messages.AddAnswers({MessageAnswer::Ok});
        }
        Choose(ObjectKind::Codes, place, ID_OBJ_WORD_CODESINSERT, PaneControlId::CodeTree);
        if (command == ID_OBJ_WORD_CODESMOVE) {
            ASSERT_EQ(messages.confirmations.size(), 1);
            ASSERT_FALSE(messages.texts.isEmpty());
            messages.texts.removeFirst();
            messages.confirmations.clear();
        }
    }
    /// The refusal was the one message, and the subcode's codings are
    /// still there to be inserted again.
    void ExpectCodingsPending(int refusal)
    {
        EXPECT_EQ(messages.texts, QStringList{LoadString(refusal)});
        EXPECT_EQ(document.GetCodings().PendingCode(), subcode);
        EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::Codes, subcode, CodeField::Codes), 2);
        EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::Codes, place, CodeField::Codes), 1);
        QMenu* menu = RightClick(ObjectKind::Codes, place, PaneControlId::CodeTree);
        ASSERT_NE(menu, nullptr);
        QAction* again = ActionOf(menu, ID_OBJ_WORD_CODESINSERT);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isEnabled());
        menu->close();
        QCoreApplication::processEvents();
    }
    static QString Refuse(const char* when, const char* table)
    {
        return QStringLiteral("CREATE TRIGGER [refuse] BEFORE %1 ON [%2] BEGIN SELECT RAISE(ABORT, 'refused'); END;")
            .arg(QLatin1String(when), QLatin1String(table));
    }

    QString path, other, offered;
    qint32 group = 0, later = 0, anna = 0, ben = 0, code = 0, subcode = 0, place = 0, coding = 0, member = 0;
};

struct Route {
    const char* name;
    QString trigger;                                  // what the project file refuses
    std::function<void()> command;  // the command as the user gives it
    QString typed;                  // what the user typed, offered again
    std::function<void()> kept;     // what else must still be there
    std::function<void()> prepare = {};  // run in the open project before its rows are taken
};

}  // namespace

// Each route: exactly one message, the project's rows as they were and
// consistent, and what was typed offered again.
TEST_F(RefusedWritesTest, ARefusedWriteChangesNothingIsToldOnceAndKeepsWhatWasTyped)
{
    const Route routes[] = {
        {"long name of a code", Refuse("INSERT", "sys_Setup"),
         [this] {
             TypeIntoTextDialog(QStringLiteral("Work, as the interviewees use the word"));
             // The tree leaves the long name to the code lists.
             Choose(ObjectKind::Codes, subcode, ID_OBJ_WORD_EDITALIAS, kCodeList);
         },
         QStringLiteral("Work, as the interviewees use the word"), {}},
        {"comment of a coding", Refuse("UPDATE", "Codings"),
         [this] {
             TypeIntoTextDialog(QStringLiteral("Said twice"));
             Choose(ObjectKind::Codings, coding, ID_OBJ_CODING_COMMENT, PaneControlId::RetrievedSegments);
         },
         QStringLiteral("Said twice"), {}},
        {"new code with its memo", Refuse("INSERT", "Memos"),
         [this] {
             TypeIntoNewCodeDialog(QStringLiteral("Leisure"), QStringLiteral("Time off work"));
             Choose(ObjectKind::Codes, code, ID_OBJ_WORD_NEW, PaneControlId::CodeTree);
         },
         QStringLiteral("Leisure|Time off work"), {}},
        {"document variable of a code", Refuse("INSERT", "sys_Values"),
         [this] { Choose(ObjectKind::Codes, subcode, ID_OBJ_WORD_VAR_MAKE, PaneControlId::CodeTree); },
         {}, {}},
        {"deleted variable of a code", Refuse("UPDATE", "Codewords"),
         [this] {
             messages.AddAnswers({MessageAnswer::Ok});
             Choose(ObjectKind::Codes, place, ID_OBJ_WORD_VAR_DELETE, PaneControlId::CodeTree);
             TakeQuestion();
         },
         {}, [this] { EXPECT_NE(document.GetQueries().IntValue(ObjectKind::Codes, place, CodeField::Variable), 0); }},
        {"undone coding action", Refuse("DELETE", "Codings"),
         [this] {
             // The fixture's action carries no undo record, as one stored
             // by an earlier version: the undo asks first.
             messages.AddAnswers({MessageAnswer::Yes});
             frame->Tools().OnCommand(ToolCommand::Uncode[0]);
             TakeQuestion();
         },
         {}, {}},
        {"new document group", Refuse("INSERT", "Textgroups"),
         [this] { Choose(ObjectKind::DocumentsRoot, 0, ID_OBJ_TEXTGROUPS_NEW, PaneControlId::DocumentTree); },
         {}, {}},
        {"deleted document", Refuse("DELETE", "Texts"),
         [this] {
             messages.AddAnswers({MessageAnswer::Ok});
             Choose(ObjectKind::Documents, ben, ID_OBJ_TEXT_DELETE, PaneControlId::DocumentTree);
             TakeQuestion();
         },
         {}, [this] { EXPECT_TRUE(db().HasRow(ObjectKind::Documents, ben)); }},
        {"document moved to another group", Refuse("UPDATE", "Codings"),
         [this] {
             // As the document tree asks when a document is dropped on a group.
             ListNotifyInfo move;
             move.topic = ObjectKind::Documents;
             move.itemId = ben;
             move.mask = ListNotifyMask::Parent;
             move.newParentTopic = ObjectKind::DocumentGroups;
             move.newParentId = later;
             frame->Requests().Route(move);
         },
         {},
         [this] {
             EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, ben, DocumentField::GroupID), group);
         }},
        {"coding moved to another code", Refuse("DELETE", "Codings"),
         [this] {
             // As a coding stripe dropped on a code of the tree.
             DropNotifyInfo drop;
             drop.perform = true;
             drop.answer = Qt::MoveAction;
             drop.draggedKind = ObjectKind::Codings;
             drop.draggedId = coding;
             drop.targetKind = ObjectKind::Codes;
             drop.targetId = code;
             frame->Requests().Route(drop);
         },
         {}, [this] { EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 3); }},
        {"weight of a coding", Refuse("UPDATE", "Codings"),
         [this] {
             TypeIntoWeightDialog(70);
             Choose(ObjectKind::Codings, coding, ID_OBJ_CODING_WEIGHT, PaneControlId::RetrievedSegments);
         },
         QStringLiteral("70"), {}},
        {"copied code inserted", Refuse("INSERT", "Codewords"),
         [this] {
             // A copy takes the code's subcodes.
             Choose(ObjectKind::Codes, code, ID_OBJ_WORD_COPY, PaneControlId::CodeTree);
             Choose(ObjectKind::Codes, place, ID_OBJ_WORD_INSERT, PaneControlId::CodeTree);
         },
         {}, [this] { EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 3); }},
        // A copy takes the code's subcodes.
        {"code copied by a drop", Refuse("INSERT", "Codewords"),
         [this] { Drop(ObjectKind::Codes, code, ObjectKind::Codes, place, ModifierKey::Ctrl); }, {},
         [this] { EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 3); }},
        {"document copied by a drop", Refuse("INSERT", "Texts"),
         [this] { Drop(ObjectKind::Documents, ben, ObjectKind::DocumentGroups, later, ModifierKey::Ctrl); }, {},
         [this] { EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 2); }},
        // The codings of a code pasted onto another: the same codings stay
        // pending, and the target's menu offers them again.
        {"codings copied to another code", Refuse("INSERT", "Codings"),
         [this] { PasteCodings(ID_OBJ_WORD_CODESCOPY); }, {},
         [this] { ExpectCodingsPending(kCodingsNotCopied); }},
        {"codings moved to another code, the new ones refused", Refuse("INSERT", "Codings"),
         [this] { PasteCodings(ID_OBJ_WORD_CODESMOVE); }, {},
         [this] { ExpectCodingsPending(kCodingsNotMoved); }},
        {"codings moved to another code, the old ones kept", Refuse("DELETE", "Codings"),
         [this] { PasteCodings(ID_OBJ_WORD_CODESMOVE); }, {},
         [this] { ExpectCodingsPending(kCodingsNotMoved); }},
        {"new code set", Refuse("INSERT", "Wordsets"),
         [this] { Choose(ObjectKind::CodeSetsRoot, 0, ID_OBJ_SETS_NEW, PaneControlId::CodeTree); }, {}, {}},
        {"code renamed in the tree", Refuse("UPDATE", "Codewords"),
         [this] {
             Choose(ObjectKind::Codes, subcode, ID_OBJ_WORD_RENAME, PaneControlId::CodeTree);
             CREdit4List* editor = CREdit4List::Active();
             ASSERT_NE(editor, nullptr);
             QLineEdit* line = editor->findChild<QLineEdit*>();
             ASSERT_NE(line, nullptr);
             line->setText(QStringLiteral("Labour"));
             QTest::keyClick(line, Qt::Key_Return);
             // The editor opens again over the code, holding what was typed.
             const QPointer<CREdit4List> first(editor);
             ASSERT_TRUE(QTest::qWaitFor(
                 [&first] { return CREdit4List::Active() != nullptr && CREdit4List::Active() != first.data(); },
                 testutil::kEventWaitMs));
             offered = CREdit4List::Active()->GetText();
             CREdit4List::Active()->Finish(false);
         },
         QStringLiteral("Labour"),
         [this] { EXPECT_EQ(db().FormatRowDisplay(ObjectKind::Codes, subcode, false), QStringLiteral("Work")); }},
        {"document of a set member opened", Refuse("UPDATE", "Texts"),
         [this] { Choose(ObjectKind::DocumentSetMembers, member, ID_OBJ_TEXTLINK_OPEN, PaneControlId::DocumentTree); },
         {}, [this] { EXPECT_EQ(document.GetShownDocument(), 0); }},
        {"document set of a dropped group", Refuse("INSERT", "Textsets"),
         [this] { Drop(ObjectKind::DocumentGroups, group, ObjectKind::DocumentSetsRoot, 0); }, {}, {}},
        {"code set of a dropped code", Refuse("INSERT", "Wordsets"),
         [this] { Drop(ObjectKind::Codes, code, ObjectKind::CodeSetsRoot, 0); }, {}, {}},
        {"new document set", Refuse("INSERT", "Textsets"),
         [this] { Choose(ObjectKind::DocumentSetsRoot, 0, ID_OBJ_SETS_NEW, PaneControlId::DocumentTree); }, {}, {}},
        // The text is refused; the document was open before.
        {"browser's edit when another project opens", Refuse("UPDATE OF [Text]", "Texts"),
         [this] {
             ASSERT_EQ(document.GetShownDocument(), anna);
             TextCoderWindow* browser = frame->BrowserWindow();
             ASSERT_TRUE(browser->SetEditable(true));
             QTest::keyClicks(browser->TextControl(), QStringLiteral("Keep me "));
             OpenThroughMenu(other);
             EXPECT_EQ(OpenPath(), path);
             EXPECT_TRUE(browser->IsEditMode());
             if (browser->TextControl()->TextMap().text().contains(QStringLiteral("Keep me ")))
                 offered = QStringLiteral("Keep me ");
             // The caret back where the open put it: its place is view state,
             // which the close keeps whatever the text.
             QTest::keyClick(browser->TextControl(), Qt::Key_Home, Qt::ControlModifier);
             // The program's close stops as well.
             messages.texts.clear();
             EXPECT_FALSE(frame->close());
             EXPECT_EQ(messages.texts.size(), 1);
         },
         QStringLiteral("Keep me "), {}, [this] { ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab)); }},
    };
    // The first open through the frame stores its options in the file:
    // that write belongs to no route.
    OpenThroughMenu(path);
    CloseProject();
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        if (route.prepare) {
            OpenThroughMenu(path);
            route.prepare();
            CloseProject();
        }
        QStringList before;
        ASSERT_NO_FATAL_FAILURE(OpenRefusing(route.trigger, before));
        offered.clear();
        route.command();
        EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(offered, route.typed);
        if (route.kept)
            route.kept();
        CloseUnchanged(before);
    }
}

namespace {

/// An editor laid over a name or a cell: where it opens, and which editor
/// is open now (null when none).
struct InPlaceRoute {
    const char* name;
    QString trigger;                 // what the project file refuses
    std::function<void()> open;      // opens the editor as the user does
    std::function<QWidget*()> editor;
    QString typed;
    std::function<void()> kept;      // the rows as the project shows them
    bool opensAhead = false;         // the opening itself stores view state: done once before
};

QLineEdit* LineOf(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit();
    return editor ? editor->findChild<QLineEdit*>() : nullptr;
}

}  // namespace

// Every name and cell typed in place: the refusal is told once, the editor
// opens again over the same item holding what was typed, and the project
// keeps its rows.
TEST_F(RefusedWritesTest, ARefusedEditInPlaceIsToldOnceAndOpensAgainWithWhatWasTyped)
{
    // A memo, a code set and a user variable with a value for the lists.
    // The memo list's title column is not edited in place, so the memo has
    // no row of its own here.
    OpenThroughMenu(path);
    ASSERT_NE(AddRow(db(), ObjectKind::Memos,
                     {{MemoField::Document, anna}, {MemoField::Pos, -1}, {MemoField::Title, QStringLiteral("Notes")}}),
              0);
    ASSERT_TRUE(document.NewCodeSet(QStringLiteral("Core")));
    QList<qint32> codeSets;
    db().GetAllKeys(ObjectKind::CodeSets, codeSets);
    ASSERT_EQ(codeSets.size(), 1);
    const qint32 codeSet = codeSets.first();
    QList<qint32> documentSets;
    db().GetAllKeys(ObjectKind::DocumentSets, documentSets);
    ASSERT_EQ(documentSets.size(), 1);
    const qint32 documentSet = documentSets.first();
    FieldDescriptor field;
    field.Name = QStringLiteral("Site");
    field.Type = FieldType::ShortText;
    field.State = FieldState::UserVariable;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, field));
    const qint32 site = field.ID;
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, anna, row, false));
        ASSERT_TRUE(row.SetFieldText(site, QStringLiteral("south")));
        // The document counts its memo.
        ASSERT_TRUE(row.SetFieldText(DocumentField::Memos, QStringLiteral("1")));
    }
    CloseProject();

    const auto tree = [this](qint32 kind, qint32 id, int command) {
        const bool codes = kind == ObjectKind::CodeSets;
        return [this, kind, id, command, codes] {
            CTreePaneBase* pane = codes ? static_cast<CTreePaneBase*>(frame->CodeTree())
                                        : static_cast<CTreePaneBase*>(frame->DocumentTree());
            pane->ExpandAll();
            QCoreApplication::processEvents();
            if (command) {
                Choose(kind, id, command, codes ? PaneControlId::CodeTree : PaneControlId::DocumentTree);
                return;
            }
            // F2 on the node the user clicked.
            const QRect row = pane->NodeRect(pane->FindNode(kind, id));
            ASSERT_FALSE(row.isEmpty());
            QApplication::setActiveWindow(frame.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testutil::kEventWaitMs));
            QTest::mouseClick(pane->TreeView()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
            pane->TreeView()->setFocus();
            QTest::keyClick(pane->TreeView(), Qt::Key_F2);
        };
    };
    const auto treeEditor = [] { return static_cast<QWidget*>(CREdit4List::Active()); };
    const auto nameOf = [this](qint32 kind, qint32 id, const char* name) {
        return [this, kind, id, name] { EXPECT_EQ(db().FormatRowDisplay(kind, id, false), QString::fromUtf8(name)); };
    };
    // The list window of the Window menu's document variables: the
    // variables, or the documents' values.
    ObjectListCtrl* list = nullptr;
    const auto variables = [this, &list](bool names, qint32 key, qint32 fieldId) {
        return [this, &list, names, key, fieldId] {
            ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::DocumentVariables);
            ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Variables);
            ASSERT_NE(window, nullptr);
            window->SetVariablesShown(names);
            QApplication::setActiveWindow(window);
            list = names ? window->List2() : window->List1();
            const QModelIndex index = list->model()->index(list->Model()->RowOfKey(key), list->ColumnOfField(fieldId));
            ASSERT_TRUE(index.isValid());
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            QTest::keyClick(list, Qt::Key_F2);
        };
    };
    // A cell of a coding in the codings list of all documents.
    const auto codings = [this, &list](qint32 fieldId) {
        return [this, &list, fieldId] {
            Choose(ObjectKind::DocumentsRoot, 0, 20002, PaneControlId::DocumentTree);
            ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
            ASSERT_NE(window, nullptr);
            QApplication::setActiveWindow(window);
            list = window->List1();
            const QModelIndex index = list->model()->index(list->Model()->RowOfKey(coding), list->ColumnOfField(fieldId));
            ASSERT_TRUE(index.isValid());
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            QTest::keyClick(list, Qt::Key_F2);
        };
    };
    const auto listEditor = [&list] { return list ? list->CellEditor() : nullptr; };
    const auto variable = [this, site](const char* name, const char* value) {
        return [this, site, name, value] {
            FieldDescriptor stored;
            ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, site, stored));
            EXPECT_EQ(stored.Name, QString::fromUtf8(name));
            EXPECT_EQ(stored.DefaultValue, QString::fromUtf8(value));
        };
    };

    const InPlaceRoute routes[] = {
        {"document renamed by F2", Refuse("UPDATE", "Texts"), tree(ObjectKind::Documents, anna, 0), treeEditor,
         QStringLiteral("Anna, first interview"), nameOf(ObjectKind::Documents, anna, "Anna")},
        {"document renamed from its menu", Refuse("UPDATE", "Texts"), tree(ObjectKind::Documents, ben, ID_OBJ_TEXT_RENAME),
         treeEditor, QStringLiteral("Ben, second interview"), nameOf(ObjectKind::Documents, ben, "Ben")},
        {"document group renamed", Refuse("UPDATE", "Textgroups"),
         tree(ObjectKind::DocumentGroups, group, ID_OBJ_TEXTGROUP_RENAME), treeEditor, QStringLiteral("Spring"),
         nameOf(ObjectKind::DocumentGroups, group, "Interviews")},
        {"document group renamed by F2", Refuse("UPDATE", "Textgroups"), tree(ObjectKind::DocumentGroups, later, 0),
         treeEditor, QStringLiteral("Autumn"), nameOf(ObjectKind::DocumentGroups, later, "Later")},
        {"document set renamed", Refuse("UPDATE", "Textsets"),
         tree(ObjectKind::DocumentSets, documentSet, ID_OBJ_SET_RENAME), treeEditor, QStringLiteral("Pairs"),
         nameOf(ObjectKind::DocumentSets, documentSet, "Set 1")},
        {"code set renamed", Refuse("UPDATE", "Wordsets"), tree(ObjectKind::CodeSets, codeSet, ID_OBJ_SET_RENAME),
         treeEditor, QStringLiteral("Kernel"), nameOf(ObjectKind::CodeSets, codeSet, "Core")},
        {"variable's name", Refuse("UPDATE", "sys_Fields"), variables(true, site, VariableListField::Name), listEditor,
         QStringLiteral("Region"), variable("Site", "")},
        {"variable's default value", Refuse("UPDATE", "sys_Fields"),
         variables(true, site, VariableListField::DefaultValue), listEditor, QStringLiteral("north"), variable("Site", "")},
        // A document's own value of a user variable is not edited in place.
        {"comment of a coding in the codings list", Refuse("UPDATE", "Codings"), codings(CodingField::Comment),
         listEditor, QStringLiteral("Said twice"),
         [this] { EXPECT_EQ(document.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment), QString()); },
         true},
        {"weight of a coding in the codings list", Refuse("UPDATE", "Codings"), codings(CodingField::Weight), listEditor,
         QStringLiteral("70"), [this] {
             EXPECT_EQ(document.GetQueries().IntValue(ObjectKind::Codings, coding, CodingField::Weight), 0);
         },
         true},
    };
    for (const InPlaceRoute& route : routes) {
        SCOPED_TRACE(route.name);
        if (route.opensAhead) {
            // A click on a coding shows its document: that view state is
            // no part of the refused write.
            OpenThroughMenu(path);
            list = nullptr;
            route.open();
            frame->ListWindows().CloseAll();
            CloseProject();
        }
        QStringList before;
        ASSERT_NO_FATAL_FAILURE(OpenRefusing(route.trigger, before));
        list = nullptr;
        route.open();
        const QPointer<QWidget> first(route.editor());
        ASSERT_NE(first.data(), nullptr);
        QLineEdit* line = LineOf(first);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, route.typed);
        QTest::keyClick(line, Qt::Key_Return);
        // The editor opens again over the item, holding what was typed.
        ASSERT_TRUE(QTest::qWaitFor(
            [&route, &first] { return route.editor() != nullptr && route.editor() != first.data(); },
            testutil::kEventWaitMs));
        QLineEdit* again = LineOf(route.editor());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text().trimmed(), route.typed);
        EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        QTest::keyClick(again, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        route.kept();
        frame->ListWindows().CloseAll();
        CloseUnchanged(before);
    }
}

TEST_F(RefusedWritesTest, ADocumentNotOpenedFromTheCodingsListIsToldOnce)
{
    ASSERT_TRUE(projecttest::ExecOnFile(path, {Refuse("UPDATE", "Texts")}));
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
    messages.texts.clear();
    Choose(ObjectKind::DocumentsRoot, 0, 20002, PaneControlId::DocumentTree);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    ObjectListCtrl* list = window->List1();
    const int row = list->Model()->RowOfKey(coding);
    ASSERT_GE(row, 0);
    const QModelIndex index = list->model()->index(row, std::max(0, list->DisplayedColumns().value(0)));
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts, QStringList{LoadString(RefusedWriteText::DocumentNotOpened)});
    // A double click on it asks once more, and is told once more.
    messages.texts.clear();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QCoreApplication::processEvents();
    EXPECT_LE(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(document.GetShownDocument(), 0);
    frame->ListWindows().CloseAll();
}
