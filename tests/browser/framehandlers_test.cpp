// The frame's handlers around the browser, reached as a user reaches them:
// coding while the text is edited stores the edit first, drops between the
// trees run the project's operations, the drop test answers by the pair of
// kinds, every retrieved segment is coded with a new code from the
// segments pane's menu, and a memo made in the memo margin belongs to the
// paragraph beside it.

#include "common/eventwait.h"
#include "browser/studyframe.h"
#include "document/documentids.h"
#include "foundation/commandids.h"
#include "foundation/richtexthelpers.h"
#include "panes/memodlg.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/chartwnde.h"
#include "ui/dragstripwnd.h"
#include "app/requestrouter.h"
#include "app/panecontroller.h"
#include "app/memocontroller.h"
#include "app/contextcommands.h"

namespace {

using browsertest::SelectWordAt;
using FrameHandlers = browsertest::StudyFrame;

TEST_F(FrameHandlers, CodingWhileTheTextIsEditedStoresTheEditFirst)
{
    OpenAnnaActivated();
    ASSERT_TRUE(browser().SetEditable(true));
    QTest::mouseClick(text().viewport(), Qt::LeftButton, {}, browsertest::PointOfPosition(text(), 0) - QPoint(2, 0));
    QTest::keyClicks(&text(), QStringLiteral("So: "));
    browser().FlushLayout();
    ASSERT_EQ(At(QStringLiteral("Bees")), 4);

    SelectWordAt(text(), At(QStringLiteral("honey")) + 1);
    ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, honey, At(QStringLiteral("honey")) + 1));

    // The text was stored before the coding, so the two agree.
    EXPECT_FALSE(browser().IsEditMode());
    const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, anna, DocumentField::Text);
    const std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
    stored->StreamInRtf(&rtf, false);
    ASSERT_TRUE(stored->TextMap().text().startsWith(QStringLiteral("So: Bees and honey")));
    EXPECT_EQ(Codings(), QStringList{Coding(honey, QStringLiteral("honey"))});
    EXPECT_EQ(stored->GetTextRange(At(QStringLiteral("honey")), At(QStringLiteral("honey")) + 5),
              QStringLiteral("honey"));
    EXPECT_EQ(Retrieved().size(), 1);
}

TEST_F(FrameHandlers, DropsBetweenTheTreesRunTheProjectsOperations)
{
    OpenAnnaActivated();
    TreePaneWindow& documents = *frame->DocumentTree();
    CObjTreeCtrl& codes = *frame->CodeTree();

    // The group dropped on the sets root becomes a set of its documents.
    const qint32 group = db().GetIntValue(ObjectKind::Documents, anna, DocumentField::GroupID);
    ASSERT_TRUE(DragNode(documents, ObjectKind::DocumentGroups, group, ObjectKind::DocumentSetsRoot, 0));
    QList<qint32> sets;
    db().GetAllKeys(ObjectKind::DocumentSets, sets);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(documents.GetSetDocuments(sets.at(0)).size(), 2);

    // A code dropped on the code sets' root makes a set of it.
    ASSERT_TRUE(DragNode(codes, ObjectKind::Codes, honey, ObjectKind::CodeSetsRoot, 0));
    QList<qint32> codeSets;
    db().GetAllKeys(ObjectKind::CodeSets, codeSets);
    EXPECT_EQ(codeSets.size(), 1);

    // A document dropped on the browser opens it there.
    ASSERT_TRUE(DragNodeToText(documents, ObjectKind::Documents, ben, 0));
    EXPECT_EQ(browser().GetShownDocument(), ben);
}

TEST_F(FrameHandlers, TheDropTestAnswersByThePairOfKindsAndWhatTheProjectCanDo)
{
    OpenAnnaActivated();
    const struct {
        qint32 draggedKind;
        qint32 draggedId;
        qint32 targetKind;
        Qt::KeyboardModifiers keys;
        Qt::DropAction answer;
    } cases[] = {
        {ObjectKind::Documents, 0, ObjectKind::DocumentText, {}, Qt::IgnoreAction},  // the shown document: set below
        {ObjectKind::Documents, 0, ObjectKind::DocumentText, Qt::ShiftModifier, Qt::CopyAction},
        {ObjectKind::Codes, 0, ObjectKind::DocumentText, {}, Qt::MoveAction},
        {ObjectKind::Codes, 0, ObjectKind::SegmentsPane, {}, Qt::IgnoreAction},  // the retrieval has no code to set
        {31, 5, ObjectKind::Codes, {}, Qt::IgnoreAction},  // no list preview to code from
        {ObjectKind::Codings, 1, ObjectKind::DocumentText, {}, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        DropNotifyInfo info;
        info.draggedKind = c.draggedKind;
        info.draggedId = c.draggedId;
        if (c.draggedKind == ObjectKind::Documents)
            info.draggedId = c.keys ? ben : anna;
        if (c.draggedKind == ObjectKind::Codes)
            info.draggedId = honey;
        info.targetKind = c.targetKind;
        info.targetId = c.targetKind == ObjectKind::Codes ? honey : 0;
        info.modifierKeys = ModifierKeysOf(c.keys);
        ASSERT_TRUE(frame->Requests().Route(info));
        EXPECT_TRUE(info.handled) << c.draggedKind << ">" << c.targetKind;
        EXPECT_EQ(info.answer, c.answer) << c.draggedKind << ">" << c.targetKind;
    }
}

TEST_F(FrameHandlers, EveryRetrievedSegmentIsCodedWithANewCodeFromThePanesMenu)
{
    OpenAnnaActivated();
    for (const QString& word : {QStringLiteral("honey"), QStringLiteral("summer")}) {
        SelectWordAt(text(), At(word) + 1);
        ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, honey, At(word) + 1));
    }
    ASSERT_EQ(Retrieved().size(), 2);

    frametest::WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CNewCodeDlg*>(modal);
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->NameField(), QStringLiteral("Sweet"));
        QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
    });
    // The menu of the strip below its boxes, the pane maximised.
    QTest::mouseClick(frame->Panes().ViewOf(CommandId::PaneRetrievedSegments)->MaximiseButton(), Qt::LeftButton);
    CDragStripWnd* strip = frame->Segments()->Strip();
    QCoreApplication::processEvents();
    ASSERT_GT(strip->height(), 100);
    QTest::mouseClick(strip, Qt::RightButton, {}, QPoint(strip->width() / 2, strip->height() - 4));
    ASSERT_TRUE(ClickContextCommand(BrowserCommand::CodeSegmentsWithNewCode));

    const qint32 sweet = frame->QuickCodes().Codes().value(0);
    ASSERT_EQ(db().FormatRowDisplay(ObjectKind::Codes, sweet, false), QStringLiteral("Sweet"));
    EXPECT_EQ(Codings(), Sorted({Coding(honey, QStringLiteral("honey")), Coding(honey, QStringLiteral("summer")),
                                 Coding(sweet, QStringLiteral("honey")), Coding(sweet, QStringLiteral("summer"))}));
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("2 codings made")});
    EXPECT_EQ(browser().GetStripeCount(), 4);
}

TEST_F(FrameHandlers, CodingAllSegmentsOfAnEmptyPaneSaysSo)
{
    OpenAnnaActivated();
    ASSERT_TRUE(Retrieved().isEmpty());
    frame->Commands().Execute(BrowserCommand::CodeSegmentsWithNewCode);
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("There are no retrieved segments to code.")});
    EXPECT_TRUE(Codings().isEmpty());
}

TEST_F(FrameHandlers, ANewMemoFromTheMemoMarginBelongsToTheParagraphBesideIt)
{
    OpenAnnaActivated();
    const int second = At(QStringLiteral("Grandmother"));
    CChartWndE* margin = browser().MemoMargin();
    const QPoint beside = margin->mapFromGlobal(
        text().viewport()->mapToGlobal(browsertest::PointOfPosition(text(), second + 2)));
    QTest::mouseClick(margin, Qt::RightButton, {}, QPoint(margin->width() / 2, beside.y()));
    ASSERT_TRUE(ClickContextCommand(ID_OBJ_MEMO_NEW));

    QList<qint32> memos;
    db().GetAllKeys(ObjectKind::Memos, memos);
    ASSERT_EQ(memos.size(), 1);
    const qint32 memo = memos.at(0);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Document), anna);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Paragraph), 2);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Pos), second);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Page), 1);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Source), MemoSource::DocumentPosition);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, anna, DocumentField::Memos), 1);
    // Its icon shows beside the paragraph and the memo window opens on it.
    ASSERT_EQ(browser().GetMemoCount(), 1);
    EXPECT_EQ(browser().MemoAt(0).row.ID, memo);
    ASSERT_NE(frame->Memos().MemoWindow(), nullptr);
    EXPECT_EQ(frame->Memos().MemoWindow()->CurrentMemo(), memo);
    frame->Memos().MemoWindow()->close();

    // The retrieved segments' margin has no paragraph of a document to
    // give: there the command is shown but cannot be chosen.
    CChartWndE* segmentsMargin = frame->Segments()->MemoMargin();
    ASSERT_TRUE(segmentsMargin->isVisible());
    QTest::mouseClick(segmentsMargin, Qt::RightButton, {}, QPoint(segmentsMargin->width() / 2, 10));
    QMenu* menu = frame->Context().ShownMenu();
    ASSERT_TRUE(menu && QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
    const QList<QAction*> actions = menu->actions();
    const auto offered = std::find_if(actions.cbegin(), actions.cend(),
                                      [](const QAction* action) { return action->data().toInt() == ID_OBJ_MEMO_NEW; });
    ASSERT_NE(offered, actions.cend());
    EXPECT_FALSE((*offered)->isEnabled());
    menu->close();
    QCoreApplication::processEvents();
    db().GetAllKeys(ObjectKind::Memos, memos);
    EXPECT_EQ(memos.size(), 1);
}

}  // namespace
