// Coding many segments at once through the frame: every retrieved segment
// from the segments pane's menu, and the codings selected in the codings
// list, each with the code and weight the coding options dialog confirms;
// a batch or its undo while the text is edited works on the text as typed.

#include "document/codings.h"
#include "common/eventwait.h"
#include "app/codingoptionsdlg.h"
#include "app/framehelp.h"
#include "app/listwindows.h"
#include "app/toolcommands.h"
#include "app/toolcontroller.h"
#include "browser/studyframe.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "foundation/sharedtexts.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/lexicalengine.h"
#include "store/topicdatabase.h"
#include "ui/dragstripwnd.h"
#include "app/panecontroller.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolBar>

#include <tuple>

namespace {

using browsertest::SelectWordAt;

class BatchCoding : public browsertest::StudyFrame {
protected:
    /// Codes a word of the shown document by dragging the code onto it.
    void CodeWord(qint32 code, const QString& word)
    {
        SelectWordAt(text(), At(word) + 1);
        ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, code, At(word) + 1));
    }

    /// When the coding options dialog shows: picks the code by its name
    /// from the list, types the weight and clicks OK; notes the weight it
    /// offered first.
    void AnswerCodingOptions(const QString& code, const QString& weight)
    {
        frametest::WhenModalShows([this, code, weight](QWidget* modal) {
            auto* dialog = qobject_cast<CCodingOptionsDlg*>(modal);
            ASSERT_TRUE(dialog);
            offeredWeight = dialog->WeightField()->value();
            offeredCode = dialog->CodeCombo()->currentText();
            QComboBox* combo = dialog->CodeCombo();
            const int row = combo->findText(code);
            ASSERT_GE(row, 0) << code.toStdString();
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
            ASSERT_EQ(combo->currentText(), code);
            dialog->WeightField()->setFocus();
            dialog->WeightField()->selectAll();
            QTest::keyClicks(dialog->WeightField(), weight);
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
    }

    /// Right-clicks the segments strip below its boxes and clicks the
    /// command in the menu.
    void SegmentsMenuCommand(int command)
    {
        CDragStripWnd* strip = frame->Segments()->Strip();
        if (!segmentsMaximised) {
            QTest::mouseClick(frame->Panes().ViewOf(CommandId::PaneRetrievedSegments)->MaximiseButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            segmentsMaximised = true;
        }
        ASSERT_GT(strip->height(), 100);
        QTest::mouseClick(strip, Qt::RightButton, {}, QPoint(strip->width() / 2, strip->height() - 4));
        ASSERT_TRUE(ClickContextCommand(command));
    }

    ObjectListWindow* OpenCodingsList()
    {
        frame->Commands().Execute(ListWindowCommand::CodingsList);
        ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
        EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window, testutil::kEventWaitMs));
        return window;
    }
    static void ClickRow(ObjectListWindow* window, qint32 coding)
    {
        ObjectListCtrl* list = window->List1();
        const int row = list->Model()->RowOfKey(coding);
        ASSERT_GE(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    static void ClickCodeSelection(ObjectListWindow* window)
    {
        for (QAction* action : window->ToolBar()->actions())
            if (action->data().toInt() == ListCommand::CodeSelection) {
                QWidget* button = window->ToolBar()->widgetForAction(action);
                ASSERT_TRUE(button && button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        FAIL() << "no code-selection button";
    }
    qint32 CodingOf(qint32 code, const QString& word)
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        for (const qint32 key : keys)
            if (db().GetIntValue(ObjectKind::Codings, key, CodingField::Code) == code
                && db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar) == At(word))
                return key;
        return 0;
    }
    qint32 WeightOf(qint32 coding) { return db().GetIntValue(ObjectKind::Codings, coding, CodingField::Weight); }

    /// Codes the characters from..to of the shown document by dragging the
    /// code onto them.
    void CodeRange(qint32 code, int from, int to)
    {
        text().SetSel(from, to);
        ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, code, from + 1));
    }
    /// "Edit text", then the words typed at the start of the text; the
    /// edit is left in progress.
    void TypeAtStart(const QString& typed)
    {
        frame->Commands().Execute(FormatCommand::EditText);
        ASSERT_TRUE(browser().IsEditMode());
        QTest::mouseClick(text().viewport(), Qt::LeftButton, {},
                          browsertest::PointOfPosition(text(), 0) - QPoint(2, 0));
        QTest::keyClicks(&text(), typed);
        browser().FlushLayout();
        ASSERT_TRUE(text().TextMap().text().startsWith(typed + browsertest::kStudyText.first()));
    }
    /// "Edit text" again when the text is still edited: what is left of
    /// the edit is stored.
    void EndEditing()
    {
        if (browser().IsEditMode())
            frame->Commands().Execute(FormatCommand::EditText);
        ASSERT_FALSE(browser().IsEditMode());
    }
    /// Each coding of Anna as "code: the characters it covers" in Anna's
    /// stored text, sorted.
    QStringList Covered()
    {
        const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, anna, DocumentField::Text);
        const std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
        stored->StreamInRtf(&rtf, false);
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        QStringList covered;
        for (const qint32 key : keys)
            if (db().GetIntValue(ObjectKind::Codings, key, CodingField::Document) == anna)
                covered.append(QStringLiteral("%1: %2").arg(
                    QString::number(db().GetIntValue(ObjectKind::Codings, key, CodingField::Code)),
                    stored->GetTextRange(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar),
                                         db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar))));
        covered.sort();
        return covered;
    }
    QString Covers(qint32 code, const QString& words) { return QStringLiteral("%1: %2").arg(code).arg(words); }

    int offeredWeight = -1;
    QString offeredCode;
    bool segmentsMaximised = false;
};

TEST_F(BatchCoding, EveryRetrievedSegmentGetsTheChosenQuickCodeAndWeight)
{
    OpenAnnaActivated();
    CodeWord(honey, QStringLiteral("honey"));
    CodeWord(honey, QStringLiteral("summer"));
    CodeWord(bees, QStringLiteral("Grandmother"));   // not retrieved: Bees is not activated
    ASSERT_EQ(Retrieved().size(), 2);
    ASSERT_EQ(frame->QuickCodes().SelectedCode(), bees);

    AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("40"));
    SegmentsMenuCommand(BrowserCommand::CodeSegments);

    EXPECT_EQ(offeredCode, QStringLiteral("Bees"));
    EXPECT_EQ(offeredWeight, g_qdaOptions.GetInt(QdaOption::DefaultWeight));
    EXPECT_EQ(Codings(), Sorted({Coding(honey, QStringLiteral("honey")), Coding(honey, QStringLiteral("summer")),
                                 Coding(bees, QStringLiteral("honey")), Coding(bees, QStringLiteral("summer")),
                                 Coding(bees, QStringLiteral("Grandmother"))}));
    EXPECT_EQ(WeightOf(CodingOf(bees, QStringLiteral("honey"))), 40);
    EXPECT_EQ(WeightOf(CodingOf(bees, QStringLiteral("summer"))), 40);
    // The segment's stored text goes with the new coding.
    EXPECT_EQ(doctest::BlobOf(db(), ObjectKind::Codings, CodingOf(bees, QStringLiteral("honey")), CodingField::Text),
              doctest::BlobOf(db(), ObjectKind::Codings, CodingOf(honey, QStringLiteral("honey")), CodingField::Text));
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("2 codings made")});
    EXPECT_EQ(browser().GetStripeCount(), 5);

    // The document keeps the weight for the next batch; codings the
    // segments already have are not made twice.
    messages.texts.clear();
    AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("55"));
    SegmentsMenuCommand(BrowserCommand::CodeSegments);
    EXPECT_EQ(offeredWeight, 40);
    EXPECT_EQ(frame->Document()->GetCodings().BatchCodingWeight(), 55);
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("0 codings made, 2 merged into existing ones (widened where needed)")});
    EXPECT_EQ(Codings().size(), 5);
}

TEST_F(BatchCoding, CodingsSelectedInTheCodingsListAreCodedOnceMore)
{
    OpenAnnaActivated();
    CodeWord(honey, QStringLiteral("honey"));
    CodeWord(honey, QStringLiteral("summer"));
    CodeWord(bees, QStringLiteral("kept"));
    const qint32 honeyCoding = CodingOf(honey, QStringLiteral("honey"));
    const qint32 summerCoding = CodingOf(honey, QStringLiteral("summer"));
    ASSERT_TRUE(honeyCoding && summerCoding);

    ObjectListWindow* list = OpenCodingsList();
    ASSERT_TRUE(list);
    ClickRow(list, honeyCoding);
    // Every row: the Bees coding of "kept" is not made twice.
    QTest::keyClick(list->List1(), Qt::Key_A, Qt::ControlModifier);
    AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("70"));
    ClickCodeSelection(list);

    EXPECT_EQ(Codings(), Sorted({Coding(honey, QStringLiteral("honey")), Coding(honey, QStringLiteral("summer")),
                                 Coding(bees, QStringLiteral("kept")), Coding(bees, QStringLiteral("honey")),
                                 Coding(bees, QStringLiteral("summer"))}));
    const qint32 copy = CodingOf(bees, QStringLiteral("honey"));
    EXPECT_EQ(WeightOf(copy), 70);
    EXPECT_EQ(doctest::BlobOf(db(), ObjectKind::Codings, copy, CodingField::Text),
              doctest::BlobOf(db(), ObjectKind::Codings, honeyCoding, CodingField::Text));
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, copy, CodingField::StartPara),
              db().GetIntValue(ObjectKind::Codings, honeyCoding, CodingField::StartPara));
    // The Bees coding of "kept" was there already: it is told as merged into it.
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("2 codings made, 1 merged into existing ones (widened where needed)")});
    list->close();
}

TEST_F(BatchCoding, WithoutSegmentsAQuickCodeOrASelectedCodingNothingIsCoded)
{
    OpenAnnaActivated();
    // The segments pane's command with an empty pane says so.
    ASSERT_TRUE(Retrieved().isEmpty());
    frame->Commands().Execute(BrowserCommand::CodeSegments);
    EXPECT_EQ(messages.texts, QStringList{LoadString(BrowserText::NoRetrievedSegments)});

    messages.texts.clear();
    ObjectListWindow* list = OpenCodingsList();
    ASSERT_TRUE(list);
    ClickCodeSelection(list);
    EXPECT_EQ(messages.texts, QStringList{LoadString(57744)});

    // With a quick code but no row selected.
    CodeWord(honey, QStringLiteral("honey"));
    messages.texts.clear();
    list->List1()->clearSelection();
    ClickCodeSelection(list);
    EXPECT_EQ(messages.texts, QStringList{LoadString(5794)});
    EXPECT_EQ(Codings(), QStringList{Coding(honey, QStringLiteral("honey"))});
    list->close();
}

// A batch, or the undo of one, while typed words wait in the browser.
struct EditedCase {
    const char* name;
    bool batchFirst;   // the batch is coded before the edit, and undone during it
};

class EditedBatch : public BatchCoding, public ::testing::WithParamInterface<EditedCase> {};

TEST_P(EditedBatch, EveryCodingStaysOnItsCharacters)
{
    const EditedCase& test = GetParam();
    OpenAnnaActivated();
    // Honey codes "honey in the" and "summer": the retrieved segments. Bees
    // codes "honey" and "the", both inside the first segment: a batch of
    // Bees widens one over the segment and merges the other into it.
    ASSERT_NO_FATAL_FAILURE(CodeRange(honey, At(QStringLiteral("honey")), At(QStringLiteral(" garden"))));
    ASSERT_NO_FATAL_FAILURE(CodeWord(honey, QStringLiteral("summer")));
    ASSERT_NO_FATAL_FAILURE(CodeWord(bees, QStringLiteral("honey")));
    ASSERT_NO_FATAL_FAILURE(CodeRange(bees, At(QStringLiteral("the")), At(QStringLiteral("the")) + 3));
    ASSERT_EQ(Retrieved().size(), 2);
    const QStringList coded = Sorted({Covers(honey, QStringLiteral("honey in the")), Covers(honey, QStringLiteral("summer")),
                                      Covers(bees, QStringLiteral("honey")), Covers(bees, QStringLiteral("the"))});
    ASSERT_EQ(Covered(), coded);
    const QStringList batched = Sorted({Covers(honey, QStringLiteral("honey in the")),
                                        Covers(honey, QStringLiteral("summer")),
                                        Covers(bees, QStringLiteral("honey in the")), Covers(bees, QStringLiteral("summer"))});
    const auto codeSegments = [this] {
        AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("40"));
        SegmentsMenuCommand(BrowserCommand::CodeSegments);
    };
    if (test.batchFirst) {
        ASSERT_NO_FATAL_FAILURE(codeSegments());
        ASSERT_EQ(Covered(), batched);
    }

    ASSERT_NO_FATAL_FAILURE(TypeAtStart(QStringLiteral("Hello there ")));
    messages.texts.clear();
    if (test.batchFirst) {
        frametest::ClickMenuCommand(*frame, frametest::kEditMenu, ToolCommand::UncodePopup);
        QMenu* popup = frame->Tools().ShownToolPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
        frametest::ClickCommandIn(popup, ToolCommand::Uncode[0]);
        QCoreApplication::processEvents();
    } else {
        ASSERT_NO_FATAL_FAILURE(codeSegments());
    }
    ASSERT_NO_FATAL_FAILURE(EndEditing());

    // The edit only moved the codings: the undo puts back what the batch
    // changed, on the characters it held then, and says nothing.
    EXPECT_EQ(Covered(), test.batchFirst ? coded : batched);
    if (test.batchFirst) {
        EXPECT_EQ(messages.texts, QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(BatchCoding, EditedBatch,
                         ::testing::Values(EditedCase{"CodeTheSegments", false},
                                           EditedCase{"UndoTheBatch", true}),
                         [](const ::testing::TestParamInfo<EditedCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(BatchCoding, TheSearchHitsListCodesEveryHitWithTheChosenQuickCode)
{
    OpenAnnaActivated();
    CodeWord(bees, QStringLiteral("kept"));   // makes Bees the quick code
    for (const QString& word : {QStringLiteral("honey"), QStringLiteral("summer")})
        doctest::AddRow(db(), ObjectKind::SearchHits,
                        {{SearchHitField::Type, 0},
                         {SearchHitField::Document, anna},
                         {SearchHitField::Text, word},
                         {SearchHitField::Start, At(word)},
                         {SearchHitField::End, At(word) + int(word.size())},
                         {SearchHitField::Page, 1},
                         {SearchHitField::Paragraph, 1}});
    retrieval::LexicalEngine lexical;
    frame->Document()->SetLexicalService(&lexical);
    const auto detach = qScopeGuard([this] { frame->Document()->SetLexicalService(nullptr); });
    frame->Document()->GetRetrievalSettings().hitExtent = 0;
    frame->Commands().Execute(ListWindowCommand::SearchHitsList);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::SearchHits);
    ASSERT_TRUE(list && QTest::qWaitForWindowExposed(list, testutil::kEventWaitMs));
    ASSERT_EQ(list->List1()->RowCount(), 2);

    AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("30"));
    ClickCodeSelection(list);

    EXPECT_EQ(Codings(), Sorted({Coding(bees, QStringLiteral("kept")), Coding(bees, QStringLiteral("honey")),
                                 Coding(bees, QStringLiteral("summer"))}));
    EXPECT_EQ(messages.texts, QStringList{LoadString(SharedText::CodingsMade).arg(2)});
    list->close();
}

// ---- What a batch reports is what the file holds --------------------------------

namespace {

/// The ways a batch of segments or codings reaches one code in the frame.
enum class Batch { RetrievedWithQuickCode, RetrievedWithNewCode, SelectedInList, CopiedCodings, MovedCodings };

struct BatchCase {
    const char* name;
    Batch batch;
    bool bridge;    // a segment handed over meets two codings Bees has
    qint32 made;    // new codings of the target
    qint32 joined;  // handed over, but joined with (or held by) codings it had
    qint32 merged;  // codings the target had that a segment fused into another
};

class BatchCounts : public BatchCoding, public ::testing::WithParamInterface<BatchCase> {
protected:
    /// The codings of the code in the project file, once it is closed.
    qint32 CodingsInFile(qint32 code)
    {
        return doctest::QueryRows(path, QStringLiteral("SELECT COUNT(*) FROM Codings WHERE WordID = ?"), {code})
            .value(0)
            .toInt();
    }
    qint32 CodingsInMemory(qint32 code)
    {
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, codings);
        return qint32(codings.size());
    }
    /// The numbers of a tally message as made, joined and merged, the ones
    /// it leaves out 0; moved: the first, the codings moved, goes to moved.
    static CodingTally NumbersTold(const QString& text, bool moved, qint32* movedCount)
    {
        QList<qint32> numbers;
        static const QRegularExpression number(QStringLiteral("\\d+"));
        for (auto it = number.globalMatch(text); it.hasNext();)
            numbers.append(it.next().captured().toInt());
        if (moved && !numbers.isEmpty())
            *movedCount = numbers.takeFirst();
        return {numbers.value(0, -1), numbers.value(1, 0), numbers.value(2, 0), {}};
    }
    /// Codes a stretch from the first word to the end of the last with the
    /// code as the browser hands it over; the retrieval shows it.
    void CodeStretch(qint32 code, const QString& first, const QString& last)
    {
        CodingRecord record;
        record.TextID = anna;
        record.WordID = code;
        record.StartChar = At(first);
        record.FinishChar = At(last) + int(last.size());
        record.IsText = 1;
        qint32 action = 0;
        bool written = false;
        if (document.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false))
            document.RunRetrieval(document.GetRetrievalSettings(), RetrievalRun::Announce);
        ASSERT_TRUE(written) << first.toStdString();
    }
    void RightClickCode(qint32 code, int command)
    {
        CTreePaneBase& codes = *frame->CodeTree();
        QTest::mouseClick(codes.TreeView()->viewport(), Qt::RightButton, {}, LabelPoint(codes, ObjectKind::Codes, code));
        ASSERT_TRUE(ClickContextCommand(command)) << command;
    }
};

}  // namespace

TEST_P(BatchCounts, TheMessageCountsWhatTheFileHolds)
{
    const BatchCase& batch = GetParam();
    OpenAnnaActivated();
    // Honey's three words are the retrieved segments. Bees holds "summer"
    // already and a coding that overlaps "honey": the overlap rule joins
    // the segments there with the codings Bees has.
    for (const QString& word : {QStringLiteral("honey"), QStringLiteral("summer"), QStringLiteral("garden")})
        CodeWord(honey, word);
    CodeWord(bees, QStringLiteral("summer"));
    CodingRecord overlapping;
    overlapping.TextID = anna;
    overlapping.WordID = bees;
    overlapping.StartChar = At(QStringLiteral("and"));
    overlapping.FinishChar = At(QStringLiteral("honey")) + 2;
    overlapping.IsText = 1;
    qint32 action = 0;
    bool written = false;
    document.GetCodings().AddCoding(overlapping, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);
    if (batch.bridge) {
        // "Grandmother kept bees" of Honey meets Bees' "Grandmother" and
        // "bees": one of them takes the segment, the other goes.
        CodeWord(bees, QStringLiteral("Grandmother"));
        CodeWord(bees, QStringLiteral("bees"));
        CodeStretch(honey, QStringLiteral("Grandmother"), QStringLiteral("bees"));
    }
    ASSERT_EQ(Retrieved().size(), batch.bridge ? 4 : 3);

    qint32 target = bees;
    qint32 handed = 0;
    bool moved = false;
    const qint32 beesBefore = CodingsInMemory(bees);
    const qint32 honeyBefore = CodingsInMemory(honey);
    messages.texts.clear();
    switch (batch.batch) {
    case Batch::RetrievedWithQuickCode:
        handed = qint32(Retrieved().size());
        AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("50"));
        SegmentsMenuCommand(BrowserCommand::CodeSegments);
        break;
    case Batch::RetrievedWithNewCode:
        // Bees' codings are retrieved too: segments of two codes overlap
        // and are joined within the batch.
        ClickNode(*frame->CodeTree(), ObjectKind::Codes, bees, Qt::ControlModifier);
        handed = qint32(Retrieved().size());
        ASSERT_EQ(handed, beesBefore + honeyBefore);
        frametest::WhenModalShows([](QWidget* modal) {
            auto* dialog = qobject_cast<CNewCodeDlg*>(modal);
            ASSERT_TRUE(dialog);
            QTest::keyClicks(dialog->NameField(), QStringLiteral("Sweet"));
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
        SegmentsMenuCommand(BrowserCommand::CodeSegmentsWithNewCode);
        target = frame->QuickCodes().Codes().value(0);
        ASSERT_EQ(db().FormatRowDisplay(ObjectKind::Codes, target, false), QStringLiteral("Sweet"));
        break;
    case Batch::SelectedInList: {
        ObjectListWindow* list = OpenCodingsList();
        ASSERT_TRUE(list);
        ClickRow(list, CodingOf(honey, QStringLiteral("honey")));
        QTest::keyClick(list->List1(), Qt::Key_A, Qt::ControlModifier);
        handed = qint32(list->List1()->selectionModel()->selectedRows().size());
        ASSERT_EQ(handed, beesBefore + honeyBefore);
        AnswerCodingOptions(QStringLiteral("Bees"), QStringLiteral("50"));
        ClickCodeSelection(list);
        list->close();
        break;
    }
    case Batch::CopiedCodings:
    case Batch::MovedCodings:
        moved = batch.batch == Batch::MovedCodings;
        handed = CodingsInMemory(honey);
        RightClickCode(honey, moved ? ID_OBJ_WORD_CODESMOVE : ID_OBJ_WORD_CODESCOPY);
        if (moved)
            messages.AddAnswers({MessageAnswer::Ok});
        RightClickCode(bees, ID_OBJ_WORD_CODESINSERT);
        break;
    }
    // A new code had none before.
    const qint32 before = target == bees ? beesBefore : 0;
    const qint32 honeyLeft = CodingsInMemory(honey);
    // A move asks first.
    ASSERT_EQ(messages.texts.size(), moved ? 2 : 1) << messages.texts.join(u'\n').toStdString();
    const QString told = messages.texts.last();

    frame->close();
    ASSERT_EQ(document.GetEngine(), nullptr);
    // The numbers as the user reads them add up to what the file gained,
    // and count every segment handed over.
    qint32 movedCount = -1;
    const CodingTally read = NumbersTold(told, moved, &movedCount);
    EXPECT_EQ(read.made - read.merged, CodingsInFile(target) - before) << told.toStdString();
    EXPECT_EQ(read.made + read.joined, handed) << told.toStdString();
    EXPECT_EQ(movedCount, moved ? handed : -1);
    EXPECT_EQ(std::make_tuple(read.made, read.joined, read.merged),
              std::make_tuple(batch.made, batch.joined, batch.merged))
        << told.toStdString();
    EXPECT_EQ(told, CodingTallyText({batch.made, batch.joined, batch.merged, {}}, moved));
    EXPECT_EQ(CodingsInFile(honey), honeyLeft);
    EXPECT_EQ(honeyLeft, moved ? 0 : honeyBefore);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBatchCommand, BatchCounts,
    ::testing::Values(BatchCase{"RetrievedSegmentsWithTheQuickCode", Batch::RetrievedWithQuickCode, false, 1, 2, 0},
                      BatchCase{"RetrievedSegmentsWithANewCode", Batch::RetrievedWithNewCode, false, 3, 2, 0},
                      BatchCase{"CodingsSelectedInTheList", Batch::SelectedInList, false, 1, 4, 0},
                      BatchCase{"CopiedCodingsInserted", Batch::CopiedCodings, false, 1, 2, 0},
                      BatchCase{"MovedCodingsInserted", Batch::MovedCodings, false, 1, 2, 0},
                      // A segment bridging two codings the target had: one
                      // of them goes (a new code has none to lose).
                      BatchCase{"RetrievedSegmentsBridgingTwo", Batch::RetrievedWithQuickCode, true, 1, 3, 1},
                      BatchCase{"CodingsSelectedInTheListBridgingTwo", Batch::SelectedInList, true, 1, 7, 1},
                      BatchCase{"CopiedCodingsBridgingTwo", Batch::CopiedCodings, true, 1, 3, 1},
                      BatchCase{"MovedCodingsBridgingTwo", Batch::MovedCodings, true, 1, 3, 1}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });
