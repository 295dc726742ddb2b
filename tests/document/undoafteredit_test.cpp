// The undo of a coding action after an edit of the text its codings lie in.
// An edit only moves codings, so it is no later work: the undo records follow
// it as the codings do, and the undo puts every coding back where its text
// lies now; it refuses only where an edit removed the text of a coding it
// would put back, and names no work that did not happen. An undo that cannot
// put back a coding a move took says so before it runs.

#include "codingstest.h"

#include "document/codings.h"
#include "document/documentedits.h"
#include "document/rowfields.h"
#include "foundation/richtexthelpers.h"
#include "foundation/textedit.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace doctest {
namespace {

/// What the user types over the text in the browser: `removed` positions
/// at `position` replaced by `typed` (a CR ends a paragraph).
struct Typing {
    qint32 position = 0;
    qint32 removed = 0;
    const char* typed = "";
};

class UndoAfterEditTest : public CodingsTest {
protected:
    /// Every field of every coding, the segment's text too, in the order of
    /// their keys.
    QStringList CodingRows()
    {
        QStringList rows = Rows(ObjectKind::Codings);
        for (QString& row : rows)
            row += u'|' + QString::fromLatin1(BlobOf(db(), ObjectKind::Codings, row.section(u':', 0, 0).toInt(),
                                                     CodingField::Text));
        std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
            return a.section(u':', 0, 0).toInt() < b.section(u':', 0, 0).toInt();
        });
        return rows;
    }
    qint32 NewestAction()
    {
        qint32 code = 0;
        return doc.GetCodings().FindPreviousAction(code, 0);
    }
    /// Where the action stands in the undo list, counted from the newest.
    qint32 ActionIndex(qint32 action)
    {
        qint32 n = 0;
        qint32 code = 0;
        for (qint32 at = NewestAction(); at != 0 && at != action; at = doc.GetCodings().FindPreviousAction(code, at))
            ++n;
        return n;
    }
    /// The first document's text in a control, as the browser shows it.
    std::unique_ptr<CRichEditCtrlEx> Shown()
    {
        std::unique_ptr<CRichEditCtrlEx> shown = CreateHiddenRichEdit();
        RowBuffer row;
        FieldValue text;
        EXPECT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, true) &&
                    row.GetFieldValue(DocumentField::Text, text) && text.GetBlob());
        if (text.GetBlob())
            shown->StreamInRtf(text.GetBlob(), false);
        return shown;
    }
    /// What the browser takes of the text a coding covers: the segment's
    /// text, its preview, its share of the text and its paragraphs.
    static void TakeSegment(CodingRecord& record, CRichEditCtrlEx& shown)
    {
        const ParagraphMap paragraphs = GetParagraphRanges(shown);
        const qint32 length = shown.GetTextLength();
        shown.SetSel(record.StartChar, record.FinishChar);
        record.Text.clear();
        shown.StreamOutRtf(&record.Text, RtfOutOption::Selection | RtfOutOption::WithObjects);
        record.Preview = GetRichEditTextRange(&shown, record.StartChar, record.FinishChar, 63);
        record.Area = record.FinishChar - record.StartChar;
        record.Coverage = length > 0 ? double(record.Area) / length * 100.0 : 0.0;
        if (const int start = ParagraphOfPosition(record.StartChar, true, paragraphs); start > 0)
            record.StartPara = start;
        if (const int finish = ParagraphOfPosition(record.FinishChar, false, paragraphs); finish > 0)
            record.FinishPara = finish;
    }
    /// A selection of the first document coded as the browser codes it.
    qint32 CodeShown(qint32 code, qint32 start, qint32 finish, const char* comment)
    {
        CodingRecord record = TextCoding(document, code, start, finish);
        record.Weight = 50;
        TakeSegment(record, *Shown());
        qint32 action = 0;
        bool written = false;
        doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
        EXPECT_TRUE(written && doc.SetCodingComment(record.ID, QString::fromUtf8(comment)));
        return written ? record.ID : 0;
    }
    /// A coding of the code laid over start-finish where the overlap rules
    /// would not put it, as imports and merges bring them.
    qint32 LayShown(qint32 code, qint32 start, qint32 finish)
    {
        const qint32 coding = CodeShown(code, 46, 50, "laid");
        CodingRecord record = TextCoding(document, code, start, finish);
        record.ID = coding;
        TakeSegment(record, *Shown());
        EXPECT_TRUE(coding != 0 && doc.GetCodings().UpdateCodingSegment(record));
        return coding;
    }
    /// The edits the browser hands over once the user typed in the first
    /// document: the new text, each change in stored positions, the
    /// paragraphs, and every coding the typing moved or changed
    /// (FollowCodedExtent), with what it takes of the new text.
    DocumentEdits Edit(const std::vector<Typing>& typing)
    {
        const std::unique_ptr<CRichEditCtrlEx> shown = Shown();
        DocumentEdits edits;
        edits.document = document;
        const qint32 before = shown->GetTextLength();
        for (const Typing& typed : typing) {
            const qint32 length = shown->GetTextLength();
            shown->SetSel(typed.position, typed.position + typed.removed);
            if (*typed.typed)
                shown->ReplaceSelText(QString::fromUtf8(typed.typed));
            else
                shown->StreamInRtf(nullptr, true);
            edits.textEdits.append({typed.position, typed.removed, shown->GetTextLength() - length + typed.removed});
        }
        shown->StreamOutRtf(&edits.text, RtfOutOption::WithObjects);
        edits.length = shown->GetTextLength();
        edits.lengthChanged = edits.length != before;
        edits.paragraphs = GetParagraphRanges(*shown);
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        std::sort(codings.begin(), codings.end());
        for (const qint32 coding : std::as_const(codings)) {
            RowBuffer row;
            CodingRecord record;
            EXPECT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, true));
            record.CopyFrom(row, true);
            const ExtentFollow follow = FollowCodedExtent(record.StartChar, record.FinishChar, edits.textEdits);
            if (follow == ExtentFollow::Changed)
                TakeSegment(record, *shown);
            if (follow != ExtentFollow::Untouched)
                edits.codings.append({record, follow == ExtentFollow::Deleted});
        }
        return edits;
    }
    /// The coding rows the typing leaves where nothing was done before it:
    /// the edit stored in a transaction that is rolled back.
    QStringList RowsAfter(const std::vector<Typing>& typing)
    {
        const QStringList before = CodingRows();
        QStringList after;
        {
            CKorDoc::Transaction trial(doc);
            EXPECT_TRUE(trial.IsActive() && doc.CommitDocumentEdits(Edit(typing)));
            after = CodingRows();
            trial.Rollback();
        }
        EXPECT_EQ(CodingRows(), before);
        log.Take();
        return after;
    }

    // The codings before each action: Fear holds A over "Alpha beta gamma"
    // (0-16), S laid over 3-8 inside it, and B over "Second" (18-24); Joy
    // holds J1 over A's text, J2 over 21-34 across B's end, and J3 over
    // "Third" (41-46), where Fear holds nothing. Handed to Fear, J1 passes
    // its comment on to A, J2 widens B, J3 makes a coding.
    void CodeTheParagraphs()
    {
        a = CodeShown(fear, 0, 16, "target");
        laid = LayShown(fear, 3, 8);
        b = CodeShown(fear, 18, 24, "b");
        j1 = CodeShown(joy, 0, 16, "one");
        j2 = CodeShown(joy, 21, 34, "two");
        j3 = CodeShown(joy, 41, 46, "three");
        ASSERT_TRUE(a && laid && b && j1 && j2 && j3);
    }

    qint32 a = 0;
    qint32 laid = 0;
    qint32 b = 0;
    qint32 j1 = 0;
    qint32 j2 = 0;
    qint32 j3 = 0;
};

using Command = Handover;
enum class Place { Before, Inside, After, OverWhatComesBack };
enum class Course { AtOnce, IndexedBeforeAndReopened };

const char* Name(Command command)
{
    switch (command) {
    case Command::Move: return "MoveCodingsHere";
    case Command::Insert: return "InsertCopiedCodings";
    case Command::CodeSegments: return "CodeTheSegments";
    case Command::MoveOne: return "OneCodingMovedOntoTheCode";
    }
    return "";
}

const char* Name(Place place)
{
    switch (place) {
    case Place::Before: return "TwoParagraphsPastedBefore";
    case Place::Inside: return "TypedAndDeletedInside";
    case Place::After: return "TypedAfter";
    case Place::OverWhatComesBack: return "DeletedWhatComesBack";
    }
    return "";
}

/// The typing, in the positions of the text as each change found it.
std::vector<Typing> TypingAt(Place place)
{
    switch (place) {
    // Ctrl+Home, two paragraphs pasted: every coding moves by 18.
    case Place::Before: return {{0, 0, "New one.\rNew two.\r"}};
    // " very" inside "gamma", in A and J1; then "co" of "Second", in B and J2.
    case Place::Inside: return {{12, 0, " very"}, {25, 2, ""}};
    case Place::After: return {{50, 0, ", and more"}};
    // "Second", all of B as it was before the action.
    case Place::OverWhatComesBack: return {{18, 6, ""}};
    }
    return {};
}

class UndoAfterEditOfItsCodingsTest : public UndoAfterEditTest,
                                      public ::testing::WithParamInterface<std::tuple<Command, Place, Course>> {
};

TEST_P(UndoAfterEditOfItsCodingsTest, TheUndoPutsEveryCodingBackWhereItsTextLiesNow)
{
    const auto [command, place, course] = GetParam();
    CodeTheParagraphs();
    if (course == Course::IndexedBeforeAndReopened) {
        // An edit before the action: its record is written where the
        // records are known by document already.
        ASSERT_TRUE(doc.CommitDocumentEdits(Edit({{50, 0, "!"}})));
    }
    const std::vector<Typing> typing = TypingAt(place);
    const QStringList expected = RowsAfter(typing);
    const qint32 newest = NewestAction();

    Hand(command, j2);
    ASSERT_GT(NewestAction(), newest);
    ASSERT_TRUE(doc.CommitDocumentEdits(Edit(typing)));
    if (course == Course::IndexedBeforeAndReopened)
        Reopen();

    const QStringList before = CodingRows();
    QString refusal;
    if (place == Place::OverWhatComesBack) {
        // B as it was cannot come back: its text is gone. Nothing else is
        // in the way, and nothing else is named.
        EXPECT_FALSE(doc.GetCodings().UndoCodingAction(0, &refusal));
        EXPECT_EQ(CodingRows(), before);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("The coding action \"Fear  (")) &&
                    refusal.endsWith(QStringLiteral(
                        "\" was not undone: the text of a coding it would put back was deleted in an edit of its "
                        "document since. Nothing was changed.\n"
                        "First: 18-24 of \"Fear\": its text was deleted in an edit of the document since, so the "
                        "coding cannot come back")))
            << refusal.toStdString();
        return;
    }
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0, &refusal)) << refusal.toStdString();
    EXPECT_EQ(CodingRows(), expected);
    EXPECT_EQ(NewestAction(), newest);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoAfterEditOfItsCodingsTest,
    ::testing::Combine(::testing::Values(Command::Move, Command::Insert, Command::CodeSegments, Command::MoveOne),
                       ::testing::Values(Place::Before, Place::Inside, Place::After, Place::OverWhatComesBack),
                       ::testing::Values(Course::AtOnce, Course::IndexedBeforeAndReopened)),
    [](const ::testing::TestParamInfo<std::tuple<Command, Place, Course>>& info) {
        return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param)) +
               (std::get<2>(info.param) == Course::AtOnce ? "" : "_AfterAReopen");
    });

TEST_F(UndoAfterEditTest, ARecordKeptAmongTheSettingsFollowsTheEditToo)
{
    // An earlier version kept the records among the settings.
    CodeTheParagraphs();
    const std::vector<Typing> typing = {{0, 0, "New one.\rNew two.\r"}};
    const QStringList expected = RowsAfter(typing);
    ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(j2, fear));
    const qint32 move = NewestAction();
    QByteArray record;
    ASSERT_TRUE(doc.GetEngine()->ReadCodingUndo(move, record));
    ASSERT_FALSE(record.isEmpty());
    ForgetUndoRecord(move);
    const QString key = QStringLiteral("CodingUndo_%1").arg(move);
    ASSERT_TRUE(doc.WriteSettingData(key, record));

    ASSERT_TRUE(doc.CommitDocumentEdits(Edit(typing)));
    QByteArray kept;
    ASSERT_TRUE(doc.ReadSettingData(key, kept));
    EXPECT_TRUE(kept.isEmpty()) << "the record stays among the settings";
    QString refusal;
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0, &refusal)) << refusal.toStdString();
    EXPECT_EQ(CodingRows(), expected);
}

// Work done on the place after an edit is named for what it was.
enum class Since { TheLaidCodingResized, TheMovedTextCodedAgain };

class WorkAfterAnEditTest : public UndoAfterEditTest,
                            public ::testing::WithParamInterface<std::pair<Since, const char*>> {};

TEST_P(WorkAfterAnEditTest, IsNamedForWhatItWas)
{
    // Move codings here, then two paragraphs pasted before it all (+18).
    CodeTheParagraphs();
    doc.GetCodings().SetPendingCodings(joy, false);
    ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
    const qint32 move = NewestAction();
    ASSERT_TRUE(doc.CommitDocumentEdits(Edit({{0, 0, "New one.\rNew two.\r"}})));
    switch (GetParam().first) {
    case Since::TheLaidCodingResized: {
        // S stood inside A (now 21-26) before the action, and stays there.
        CodingRecord record = TextCoding(document, fear, 20, 27);
        record.ID = laid;
        ASSERT_TRUE(doc.GetCodings().UpdateCodingSegment(record));
        break;
    }
    // "gamma" of J1's text (now 28-34) coded on Joy again.
    case Since::TheMovedTextCodedAgain: ASSERT_NE(Code(joy, 28, 34), 0); break;
    }

    const QStringList before = CodingRows();
    QString refusal;
    EXPECT_FALSE(doc.GetCodings().UndoCodingAction(ActionIndex(move), &refusal));
    EXPECT_EQ(CodingRows(), before);
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Nothing was changed.\n") + QString::fromUtf8(GetParam().second)))
        << refusal.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Work, WorkAfterAnEditTest,
    ::testing::Values(std::pair{Since::TheLaidCodingResized, "First: 20-27 of \"Fear\": changed, merged or deleted since"},
                      std::pair{Since::TheMovedTextCodedAgain, "First: 28-34 of \"Joy\": coded again on the code since"}),
    [](const ::testing::TestParamInfo<std::pair<Since, const char*>>& info) {
        return std::string(info.param.first == Since::TheLaidCodingResized
                               ? "TheCodingThatStoodInsideTheTargetResized"
                               : "TheTextOfAMovedCodingCodedOnItsCodeAgain");
    });

// ---- A move whose coding cannot come back -----------------------------------------

TEST_F(UndoAfterEditTest, TheUndoOfAMoveWhoseCodesCodingIsGoneRefusesAndSaysWhich)
{
    // Bee's 3-8 moved onto Fear, into a coding that holds it; then Bee is
    // deleted. The moved coding cannot come back without its code.
    struct Case {
        const char* name;
        bool one;      // one coding moved, else move codings here
        bool widens;   // the target, 0-5, widens; else 0-16 with a full comment stays as it was
    };
    const Case cases[] = {
        {"one coding moved into a coding left as it was", true, false},
        {"one coding moved into a coding it widened", true, true},
        {"move codings here into a coding left as it was", false, false},
        {"move codings here into a coding it widened", false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QList<qint32> all;
        db().GetAllKeys(ObjectKind::Codings, all);
        ASSERT_TRUE(all.isEmpty() || doc.DeleteCodings(all));
        CodeRecord record;
        record.name = QStringLiteral("Bee");
        const qint32 bee = doc.NewCode(record);
        const qint32 target = test.widens ? Code(fear, 0, 5) : Code(fear, 0, 16);
        if (!test.widens) {
            // A merge gives the target the text and preview of its extent,
            // as the document holds them: the move leaves its row as it was.
            ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(fear, 2, 4)}, fear, 50).joined, 1);
            ASSERT_TRUE(doc.SetCodingComment(target, QString(kCodingCommentUnits, u'x')));
        }
        const qint32 moved = Code(bee, 3, 8);
        ASSERT_TRUE(bee && target && moved && doc.SetCodingComment(moved, QStringLiteral("moved")));
        const QStringList targetRow = Rows(ObjectKind::Codings).filter(QStringLiteral("%1: ").arg(target));
        if (test.one) {
            ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(moved, fear));
        } else {
            doc.GetCodings().SetPendingCodings(bee, false);
            ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), bee);
        }
        ASSERT_FALSE(db().HasRow(ObjectKind::Codings, moved));
        if (test.widens) {
            ASSERT_EQ(db().GetIntValue(ObjectKind::Codings, target, CodingField::FinishChar), 8);
        } else {
            ASSERT_EQ(Rows(ObjectKind::Codings).filter(QStringLiteral("%1: ").arg(target)), targetRow);
        }
        const qint32 move = NewestAction();
        ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, bee));

        const QStringList before = CodingRows();
        QString refusal;
        EXPECT_FALSE(doc.GetCodings().UndoCodingAction(0, &refusal));
        EXPECT_EQ(CodingRows(), before);
        EXPECT_TRUE(refusal.endsWith(QStringLiteral(
            "Nothing was changed.\nFirst: 3-8: its code \"Bee\" was deleted since, so the coding cannot come back")))
            << refusal.toStdString();
        EXPECT_EQ(NewestAction(), move);
    }
}

}  // namespace
}  // namespace doctest
