// What the canvas shows for an object standing for a memo, a document or a
// code: the memo's heading and its text, read through the owner's requests.
#include "document/docfixture.h"

#include "document/listnotifyinfo.h"
#include "document/memosandlinks.h"
#include "store/storeids.h"
#include "visual/modelercanvas.h"

#include <gtest/gtest.h>

namespace {

// Passes the canvas's requests straight to the document, so the test reads real stored memos. Each
// code is paired with the concrete record type its cast assumes; a request with another code
// returns unanswered.
class DocumentCanvasOwner : public IModelerCanvasOwner {
public:
    explicit DocumentCanvasOwner(CKorDoc& doc) : m_doc(doc) {}
    void Request(NotifyHead& record) override
    {
        if (record.code == RequestCode::GetRecord)
            m_doc.HandleGetRecord(static_cast<RecordNotifyInfo&>(record));
        else if (record.code == RequestCode::ItemInfo)
            m_doc.HandleItemQuery(static_cast<ListNotifyInfo&>(record));
    }

private:
    CKorDoc& m_doc;
};

// Binds a canvas to a fresh project. The base SetUp must run before NewProject, and the canvas is
// attached last. canvasOwner is declared before canvas, so it is destroyed after it and the
// attached pointer stays valid.
class ObjectText : public doctest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        canvas.Attach(nullptr, &canvasOwner, false, false);
    }
    bool Text(qint32 topic, qint32 id, QString& text, QByteArray& rtf)
    {
        ModelObject object;
        object.RefTopic = topic;
        object.RefId = id;
        bool rich = false;
        QSize size;
        // The size is the same whatever the text's length, so it is checked here for each object
        // shown. When nothing is shown, rich and size are left unchecked.
        const bool shown = canvas.BuildObjectText(object, rich, text, rtf, size, false);
        if (shown) {
            EXPECT_TRUE(rich);
            EXPECT_EQ(size, QSize(300, 160));
        }
        return shown;
    }

    DocumentCanvasOwner canvasOwner{doc};
    ModelerCanvas canvas;
};

}  // namespace

TEST_F(ObjectText, AMemoShowsTitleAuthorAndDateBeforeItsText)
{
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    const qint32 full = doc.GetMemosAndLinks().NewMemo(QStringLiteral("Plan"), QStringLiteral("Bo"), when, "{\\rtf1 body}");
    const qint32 bare = doc.GetMemosAndLinks().NewMemo(QStringLiteral("x"), QStringLiteral("y"), when, {});
    // The second memo's title and author are emptied in its stored row, which leaves only the date
    // for its heading.
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, bare, row, false));
    FieldValue value;
    ASSERT_TRUE(row.GetFieldValue(MemoField::Title, value));
    value.SetText(QString());
    ASSERT_TRUE(row.GetFieldValue(MemoField::Author, value));
    value.SetText(QString());
    ASSERT_TRUE(row.WriteBack());

    QString text;
    QByteArray rtf;
    ASSERT_TRUE(Text(ObjectKind::Memos, full, text, rtf));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Plan (Bo, "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2021"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(")\r")));
    EXPECT_EQ(rtf, QByteArray("{\\rtf1 body}"));
    // "Plan (Bo, " is 10 characters and the closing ")\r" is 2, so dropping 12 leaves the date
    // alone. Taking it from the first memo keeps the test free of any fixed date format.
    const QString dateText = text.mid(10, text.size() - 12);

    ASSERT_TRUE(Text(ObjectKind::Memos, bare, text, rtf));
    // Both memos share one timestamp, so the date cut from the first heading must reappear here,
    // with nothing in front of it.
    EXPECT_EQ(text, dateText + QStringLiteral(")\r"));

    // A code without memo and an unknown row show nothing.
    const qint32 code = AddCode(QStringLiteral("c"));
    EXPECT_FALSE(Text(ObjectKind::Codes, code, text, rtf));
    EXPECT_FALSE(Text(ObjectKind::Memos, 9999, text, rtf));
}
