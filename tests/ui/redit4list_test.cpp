// The in-place rename editor: its reports, its trimmed text and the rule
// that only one exists.

#include "common/eventwait.h"
#include "ui/redit4list.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the rename editor over a plain widget, ends it by key, click or a second editor, and
// compares the reports it sent with those expected. The editor goes away by itself, so tests hold
// it in a QPointer and call settle before they check that it is gone.
class RenameEditor : public testing::Test {
protected:
    void SetUp() override
    {
        list.resize(300, 200);
        list.show();
        // Keys and focus changes need an active window, so each test waits for it.
        QApplication::setActiveWindow(&list);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list, testutil::kEventWaitMs));
    }
    /// An editor over the list's top row; its reports go to `reports`,
    /// each with the text it could read then.
    QPointer<CREdit4List> open(const QString& text, qint32 value = 7)
    {
        auto* editor = new CREdit4List;
        EXPECT_TRUE(editor->Create(&list, nullptr, QRect(10, 10, 150, 22), text, 64, value));
        // The text is read during the signal, while the editor still exists.
        QObject::connect(editor, &CREdit4List::finished, [this, editor](bool accepted) {
            reports.push_back({accepted, editor->GetText(), editor->CallerValue()});
        });
        return editor;
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents alone may leave deferred deletions pending, so they are sent explicitly;
        // otherwise the QPointer checks could still see the editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    struct Report {
        bool accepted;
        QString text;
        qint32 value;
        // Lets whole report lists be compared at once, order included.
        bool operator==(const Report&) const = default;
    };
    QWidget list;
    std::vector<Report> reports;
};

}  // namespace

TEST_F(RenameEditor, EnterAcceptsTrimmedEscapeCancels)
{
    QPointer<CREdit4List> editor = open(QStringLiteral("old"));
    QLineEdit* field = editor->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The old name starts out selected, so typing replaces it.
    EXPECT_EQ(field->selectedText(), "old");
    QTest::keyClicks(field, "  new name  ");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(CREdit4List::Active(), nullptr);

    editor = open(QStringLiteral("keep"), 9);
    QTest::keyClicks(editor->findChild<QLineEdit*>(), "x");
    QTest::keyClick(editor->findChild<QLineEdit*>(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(editor.isNull());
    // A cancelled editor reports too, with the text typed so far and its caller value.
    EXPECT_EQ(reports, (std::vector<Report>{{true, "new name", 7}, {false, "x", 9}}));
}

TEST_F(RenameEditor, AClickInsideKeepsItAClickElsewhereAccepts)
{
    QPointer<CREdit4List> editor = open(QStringLiteral("name"));
    QTest::mouseClick(editor->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(reports.empty());
    // The editor covers x 10 to 159 and y 10 to 31, so this point lies outside it.
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(250, 150));
    settle();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(reports, (std::vector<Report>{{true, "name", 7}}));
}

TEST_F(RenameEditor, ASecondEditorClosesTheFirstWithoutAReport)
{
    QPointer<CREdit4List> first = open(QStringLiteral("one"));
    QPointer<CREdit4List> second = open(QStringLiteral("two"));
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(CREdit4List::Active(), second.data());
    EXPECT_TRUE(reports.empty());
    // Closing it this way sends no report either.
    CREdit4List::DestroyActive();
    settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(reports.empty());
}
