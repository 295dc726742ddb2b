// Typing values into the document-variables window through the real frame:
// the window opened from the Window menu, default values of every variable
// type entered by F2, a double click, typing and a click on the selected
// cell; values that are no value of their type refused with a message and
// nothing stored; cells that take no edits left as they are.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/listwindows.h"
#include "document/documentids.h"
#include "framefixture.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "store/fielddescriptor.h"
#include "store/oledate.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace frametest;

enum class Trigger { F2, DoubleClick, Typing, ClickOnSelected };

/// A text typed into a variable's cell by one way of starting the editor,
/// and what the project then holds.
struct TypedCase {
    qint32* variable;
    Trigger trigger;
    QString typed;
    QString stored;
};

class VariablesEditingTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        document.GetRegistry().Unregister(&pane);
        path = dir.file(QStringLiteral("Study.kv4"));
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        const qint32 group = maker.NewDocumentGroupNamed(QStringLiteral("G"));
        anna = maker.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Hello world")}), {});
        ASSERT_NE(anna, 0);
        const struct {
            const char* name;
            qint32 type;
            qint32* id;
        } made[] = {{"Place", FieldType::ShortText, &place},   {"Age", FieldType::Integer, &age},
                         {"Score", FieldType::Real, &score},        {"Interviewed", FieldType::DateTime, &interviewed},
                         {"Consent", FieldType::Boolean, &consent}};
        for (const auto& v : made) {
            // As a table import makes them.
            FieldDescriptor field;
            field.Name = QString::fromLatin1(v.name);
            field.Type = v.type;
            field.State = FieldState::UserVariable;
            ASSERT_TRUE(StoreAccess::Writable(maker).AddField(ObjectKind::Documents, field));
            *v.id = field.ID;
        }
        RowBuffer row;
        ASSERT_TRUE(StoreAccess::Writable(maker).ReadRow(ObjectKind::Documents, anna, row, false));
        ASSERT_TRUE(row.SetFieldText(age, QStringLiteral("31")));
        maker.CloseDatabase();
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();

        ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::DocumentVariables);
        window = frame->ListWindows().Window(CListWindows::Variables);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->VariablesShown());
        QApplication::setActiveWindow(window);
        variables = window->List2();
        ASSERT_TRUE(variables->isVisible());
    }
    void TearDown() override
    {
        if (frame)
            frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }

    QPoint CellPoint(ObjectListCtrl* list, qint32 key, qint32 field)
    {
        const QModelIndex index = list->model()->index(list->Model()->RowOfKey(key), list->ColumnOfField(field));
        EXPECT_TRUE(index.isValid()) << key << " " << field;
        list->scrollTo(index);
        return list->visualRect(index).center();
    }
    void Click(ObjectListCtrl* list, qint32 key, qint32 field)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellPoint(list, key, field));
    }
    QString Shown(ObjectListCtrl* list, qint32 key, qint32 field)
    {
        return list->RowTexts(key).value(list->ColumnOfField(field));
    }
    QString DefaultOf(qint32 variable)
    {
        FieldDescriptor field;
        EXPECT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, variable, field));
        return field.DefaultValue;
    }
    static QLineEdit* EditorLine(const ObjectListCtrl* list)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(list->CellEditor()))
            return edit;
        auto* combo = qobject_cast<QComboBox*>(list->CellEditor());
        return combo ? combo->lineEdit() : nullptr;
    }
    /// Types `text` into a cell as the user does by the trigger, then Enter.
    void TypeInto(ObjectListCtrl* list, qint32 key, qint32 field, Trigger trigger, const QString& text)
    {
        Click(list, key, field);
        ASSERT_FALSE(list->HasCellEditor());
        const QPoint at = CellPoint(list, key, field);
        switch (trigger) {
        case Trigger::F2: QTest::keyClick(list, Qt::Key_F2); break;
        case Trigger::DoubleClick: QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at); break;
        case Trigger::ClickOnSelected:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            // The editor waits for a double click that does not come.
            EXPECT_FALSE(list->HasCellEditor());
            QTRY_VERIFY_WITH_TIMEOUT(list->HasCellEditor(), testutil::kEventWaitMs);
            break;
        case Trigger::Typing: QTest::keyClick(list, text.at(0).toLatin1()); break;
        }
        QLineEdit* line = EditorLine(list);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(list->CellEditor()->geometry().center().y(), at.y());
        if (trigger == Trigger::Typing) {
            // The typed character replaces the cell's text; typing goes on in the editor.
            EXPECT_EQ(line->text(), text.left(1));
            QTest::keyClicks(line, text.mid(1));
        } else {
            line->selectAll();
            QTest::keyClicks(line, text);
        }
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void CloseEditor(ObjectListCtrl* list)
    {
        if (QLineEdit* line = EditorLine(list))
            QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->HasCellEditor());
    }

    QString path;
    qint32 anna = 0, place = 0, age = 0, score = 0, interviewed = 0, consent = 0;
    ObjectListWindow* window = nullptr;
    ObjectListCtrl* variables = nullptr;
};

// A number or date never given showed as 0 and 30.12.1899 in the documents
// list. It shows as an empty cell.
TEST_F(VariablesEditingTest, ValuesNeverGivenShowAsEmptyCells)
{
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::DocumentsList);
    window = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Topic(), ObjectKind::Documents);
    QApplication::setActiveWindow(window);
    ObjectListCtrl* list = window->List1();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(Shown(list, anna, age), QStringLiteral("31"));
    EXPECT_EQ(Shown(list, anna, score), QString());
    EXPECT_EQ(Shown(list, anna, interviewed), QString());
}

TEST_F(VariablesEditingTest, DefaultValuesOfEveryTypeAreTypedInPlace)
{
    const QString date = FormatDateText({OleDaysFromDateTime(QDate(2021, 3, 4), QTime(0, 0)), DateStatus::Valid});
    const TypedCase cases[] = {
        {&place, Trigger::F2, QStringLiteral("  North hill "), QStringLiteral("North hill")},
        {&age, Trigger::DoubleClick, QStringLiteral("42"), QStringLiteral("42")},
        {&score, Trigger::Typing, QStringLiteral("2.75"), QStringLiteral("2.75")},
        {&interviewed, Trigger::ClickOnSelected, date, date},
        {&consent, Trigger::Typing, QStringLiteral("1"), QStringLiteral("1")},
        {&age, Trigger::Typing, QStringLiteral("-7"), QStringLiteral("-7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TypeInto(variables, *c.variable, VariableListField::DefaultValue, c.trigger, c.typed);
        EXPECT_EQ(DefaultOf(*c.variable), c.stored);
        EXPECT_EQ(Shown(variables, *c.variable, VariableListField::DefaultValue), c.stored);
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
        // Enter moved the editor on to the next row.
        CloseEditor(variables);
    }

    // The name takes typing too, and the documents' column follows.
    TypeInto(variables, age, VariableListField::Name, Trigger::Typing, QStringLiteral("Years"));
    CloseEditor(variables);
    FieldDescriptor renamed;
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, age, renamed));
    EXPECT_EQ(renamed.Name, u"Years");
    ObjectListCtrl* documents = window->List1();
    EXPECT_EQ(documents->Columns().at(documents->ColumnOfField(age)).name, u"Years");
}

TEST_F(VariablesEditingTest, TextsThatAreNoValueOfTheTypeAreRefusedWithAMessage)
{
    TypeInto(variables, age, VariableListField::DefaultValue, Trigger::DoubleClick, QStringLiteral("12"));
    CloseEditor(variables);
    ASSERT_EQ(DefaultOf(age), u"12");
    const QByteArray fileBefore = testutil::ReadFile(path);

    const TypedCase cases[] = {
        {&age, Trigger::F2, QStringLiteral("twelve"), QStringLiteral("12")},
        {&age, Trigger::Typing, QStringLiteral("12.5"), QStringLiteral("12")},
        {&age, Trigger::DoubleClick, QStringLiteral("99999999999"), QStringLiteral("12")},
        {&score, Trigger::Typing, QStringLiteral("2,5"), QString()},
        {&score, Trigger::F2, QStringLiteral("1.5 points"), QString()},
        {&interviewed, Trigger::DoubleClick, QStringLiteral("next week"), QString()},
        {&consent, Trigger::F2, QStringLiteral("yes"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.texts.clear();
        TypeInto(variables, *c.variable, VariableListField::DefaultValue, c.trigger, c.typed);
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.texts.size(), 1);
        const QString message = messages.texts.first();
        EXPECT_TRUE(message.contains(c.typed)) << message.toStdString();
        EXPECT_TRUE(message.contains(Shown(variables, *c.variable, VariableListField::Name))) << message.toStdString();
        EXPECT_EQ(DefaultOf(*c.variable), c.stored);
        EXPECT_EQ(Shown(variables, *c.variable, VariableListField::DefaultValue), c.stored);
        // The editor is back on the same cell with the typed text to mend.
        QLineEdit* line = EditorLine(variables);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), c.typed);
        EXPECT_EQ(variables->CellEditor()->geometry().center().y(),
                  CellPoint(variables, *c.variable, VariableListField::DefaultValue).y());
        CloseEditor(variables);
    }
    EXPECT_EQ(testutil::ReadFile(path), fileBefore);

    // Mending the text in the editor that came back stores it.
    messages.texts.clear();
    TypeInto(variables, age, VariableListField::DefaultValue, Trigger::Typing, QStringLiteral("1x"));
    QCoreApplication::processEvents();
    QLineEdit* line = EditorLine(variables);
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(DefaultOf(age), u"1");
    EXPECT_EQ(messages.texts.size(), 1);
    CloseEditor(variables);
}

TEST_F(VariablesEditingTest, CellsThatTakeNoEditsStayReadOnly)
{
    const QString typeName = Shown(variables, age, VariableListField::TypeName);
    ASSERT_FALSE(typeName.isEmpty());

    // The type column: a click on the selected cell and a typed character
    // open no editor there.
    Click(variables, age, VariableListField::TypeName);
    Click(variables, age, VariableListField::TypeName);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(variables->HasCellEditor());
    QTest::keyClick(variables, 'x');
    EXPECT_FALSE(variables->HasCellEditor());
    // F2 there edits the row's name, the cell that takes text.
    QTest::keyClick(variables, Qt::Key_F2);
    ASSERT_TRUE(variables->HasCellEditor());
    EXPECT_EQ(EditorLine(variables)->text(), u"Age");
    EXPECT_EQ(variables->CellEditor()->geometry().left(),
              variables->visualRect(variables->model()->index(variables->Model()->RowOfKey(age),
                                                               variables->ColumnOfField(VariableListField::Name)))
                  .left());
    CloseEditor(variables);
    EXPECT_EQ(Shown(variables, age, VariableListField::TypeName), typeName);
    FieldDescriptor field;
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, age, field));
    EXPECT_EQ(field.Type, FieldType::Integer);
    EXPECT_EQ(field.Name, u"Age");

    // A double click there opens no editor but the list of documents at
    // the variable's column.
    QTest::mouseDClick(variables->viewport(), Qt::LeftButton, {},
                       CellPoint(variables, age, VariableListField::TypeName));
    QCoreApplication::processEvents();
    window = frame->ListWindows().Window(CListWindows::Variables);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->VariablesShown());
    ObjectListCtrl* documents = window->List1();
    ASSERT_TRUE(documents->isVisible());
    EXPECT_FALSE(documents->HasCellEditor());

    // The documents' own values of a variable take no edits in the list
    // of documents: typing, F2 and a double click leave the value.
    QApplication::setActiveWindow(window);
    Click(documents, anna, age);
    QTest::keyClick(documents, '5');
    QTest::keyClick(documents, Qt::Key_F2);
    EXPECT_FALSE(documents->HasCellEditor());
    const QPointer<ObjectListCtrl> alive(documents);
    QTest::mouseDClick(documents->viewport(), Qt::LeftButton, {}, CellPoint(documents, anna, age));
    QCoreApplication::processEvents();
    if (alive) {
        EXPECT_FALSE(documents->HasCellEditor());
    }
    EXPECT_EQ(doctest::ValueOf(db(), ObjectKind::Documents, anna, age), u"31");
}

}  // namespace
