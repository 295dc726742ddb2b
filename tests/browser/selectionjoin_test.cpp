// A selection coded in the browser that joins codings whose comments do
// not fit one comment together: no undo takes a join back, so the user is
// asked once before anything is written, and No leaves every row as it was.

#include "browser/studyframe.h"
#include "document/codingtext.h"
#include "foundation/commandids.h"

namespace {

class SelectionJoin : public browsertest::StudyFrame {
protected:
    /// Every coding as "start-end weight comment", sorted.
    QStringList CodingRows()
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        QStringList rows;
        for (const qint32 key : std::as_const(keys))
            rows.append(QStringLiteral("%1: %2-%3 %4 %5")
                            .arg(key)
                            .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar))
                            .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar))
                            .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::Weight))
                            .arg(doctest::ValueOf(db(), ObjectKind::Codings, key, CodingField::Comment)));
        rows.sort();
        return rows;
    }
    /// Clicks inside one word and shift-clicks inside another, then codes
    /// the selection with Honey from the code tree's context menu.
    void CodeSelectionBetween(const QString& first, const QString& last)
    {
        QTest::mouseClick(text().viewport(), Qt::LeftButton, {},
                          browsertest::PointOfPosition(text(), At(first) + 2));
        QTest::mouseClick(text().viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          browsertest::PointOfPosition(text(), At(last) + 2));
        CTreePaneBase& codes = *frame->CodeTree();
        QTest::mouseClick(codes.TreeView()->viewport(), Qt::RightButton, {},
                          LabelPoint(codes, ObjectKind::Codes, honey));
        ASSERT_TRUE(ClickContextCommand(ID_OBJ_WORD_CODE));
    }
};

}  // namespace

TEST_F(SelectionJoin, AJoinThatWouldCutACommentIsAskedFirstAndNoChangesNothing)
{
    OpenAnnaActivated();
    // Honey holds "honey" and "summer", each with a comment of 120
    // characters: joined they are 242, and a comment holds 127.
    const QString own = QString(120, u'h');
    const QString other = QString(120, u's');
    for (const QString& word : {QStringLiteral("honey"), QStringLiteral("summer")}) {
        browsertest::SelectWordAt(text(), At(word) + 1);
        ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, honey, At(word) + 1));
    }
    QList<qint32> keys;
    db().GetAllKeys(ObjectKind::Codings, keys);
    ASSERT_EQ(keys.size(), 2);
    std::sort(keys.begin(), keys.end());
    ASSERT_TRUE(document.SetCodingComment(keys.first(), own) && document.SetCodingComment(keys.last(), other));
    const QStringList before = CodingRows();
    const QString named = QStringLiteral("Anna: Honey, paragraph 1, \"honey\": 115 characters of the joined comment "
                                         "would be cut");

    messages.texts.clear();
    messages.AddAnswers({MessageAnswer::No});
    CodeSelectionBetween(QStringLiteral("honey"), QStringLiteral("summer"));
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(messages.texts.first().contains(named)) << messages.texts.first().toStdString();
    EXPECT_EQ(CodingRows(), before);

    // Yes: one coding from "honey" to the end of "summer", whose comment is
    // cut where the question said; nothing else is told.
    messages.texts.clear();
    messages.AddAnswers({MessageAnswer::Yes});
    CodeSelectionBetween(QStringLiteral("honey"), QStringLiteral("summer"));
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(messages.texts.first().contains(named)) << messages.texts.first().toStdString();
    const QString cut = (own + QStringLiteral("\n\n") + other).left(kCodingCommentUnits);
    EXPECT_EQ(CodingRows(), QStringList{QStringLiteral("%1: %2-%3 %4 %5")
                                            .arg(keys.first())
                                            .arg(At(QStringLiteral("honey")))
                                            .arg(At(QStringLiteral("summer")) + 6)
                                            .arg(db().GetIntValue(ObjectKind::Codings, keys.first(), CodingField::Weight))
                                            .arg(cut)});

    // The file holds the joined coding.
    frame->close();
    EXPECT_EQ(doctest::QueryRows(path, QStringLiteral("SELECT COUNT(*), MAX(length(CommentL)) FROM Codings")),
              QStringList{QStringLiteral("1|127")});
}
