// Codings: the overlap rules, adding a coding with its counters and
// broadcasts, merges, refusals, deleting single codings, coding actions and
// their undo, copying, moving and pasting codings, and counts.

#include "codingstest.h"

#include "document/activation.h"
#include "document/codings.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "foundation/optionsrecord.h"
#include "store/topicdatabase.h"

#include <map>
#include <set>
#include <tuple>

using namespace doctest;

namespace {

// Tests the Codings part of a document against a real project: finding overlaps, adding and
// merging codings, grouping them into actions, undoing these, moving and pasting. Segment builds a
// record in memory, Code stores one and returns its key, and Int, Real and Field read the stored
// values back. A typical test empties the log, runs one command, then compares the broadcasts, the
// rows and the counters of the code and the document. Where nothing may change, a Snapshot taken
// before the command is compared with one taken after it.
class CodingsOpsTest : public CodingsTest {
protected:
    // Gives -1 when the row or the field cannot be read, so that a failed read does not pass for a
    // share of 0.
    double Real(qint32 topic, qint32 key, qint32 field)
    {
        RowBuffer row;
        FieldValue value;
        return db().ReadRow(topic, key, row, false) && row.GetFieldValue(field, value) ? value.GetReal() : -1.0;
    }
    qint32 Int(qint32 topic, qint32 key, qint32 field) { return db().GetIntValue(topic, key, field); }
};

}  // namespace

// ---- Overlap rules ---------------------------------------------------------------

TEST_F(CodingsOpsTest, OverlapRulesOfTheNewSegmentAgainstTheStoredOne)
{
    // A text coding of Joy at 10-30 (paragraphs 1 to 2) in the first document;
    // in the second an area of Joy on page 1 and a range on page 3 at x 4.
    const qint32 text = AddCoding(document, joy, 10, 30,
                                  {{CodingField::StartPara, 1}, {CodingField::FinishPara, 2}, {CodingField::Page, 1}});
    // For an area, StartChar and FinishChar are the vertical extent, here 100 to 200, and PosX1
    // and PosX2 the horizontal one.
    const qint32 area = AddCoding(other, joy, 100, 200,
                                  {{CodingField::IsText, 0}, {CodingField::PosX1, 100}, {CodingField::PosX2, 200},
                                   {CodingField::Page, 1}});
    // IsText 2 marks a range on a page. It is compared by its character positions, but only with
    // codings of the same PosX1.
    const qint32 range = AddCoding(other, joy, 10, 30,
                                   {{CodingField::IsText, 2}, {CodingField::Page, 3}, {CodingField::PosX1, 4}});
    const qint32 r = OverlapResult::Replace, c = OverlapResult::Combined, f = OverlapResult::Free,
                 d = OverlapResult::Drop;
    // One row of input and the record as the call leaves it. The call writes into the record, so
    // the expected ID and extent belong to the result: Drop comes with the stored coding's ID when
    // the two are equal, and with 0 when the mode drops an overlap.
    struct Case {
        const char* name;
        qint32 doc, code, page, isText, start, finish, x1, x2;
        OverlapMode mode;
        qint32 result;
        qint32 id;       // the record's ID afterwards
        qint32 s, e;     // its extent afterwards
        qint32 ex1, ex2; // its x extent afterwards
    };
    // Capitals, because the small d already stands for Drop in the table.
    const qint32 D = document, O = other;
    // Equality is decided before the mode, so an equal segment gives Drop even under Union. Text
    // extents are half open: 0-10 and 30-40 only touch 10-30 and are free. Areas that share the
    // side edge x = 200 do overlap, while areas that share the edge 200 between top and bottom do
    // not. For 25-45 against the stored 10-30, union gives 10-45 and intersection 25-30.
    const Case cases[] = {
        {"equal", D, joy, 1, 1, 10, 30, 0, 0, OverlapMode::Union, d, text, 10, 30, 0, 0},
        {"inside, replace", D, joy, 1, 1, 15, 20, 0, 0, OverlapMode::Replace, r, text, 15, 20, 0, 0},
        {"inside, drop", D, joy, 1, 1, 15, 20, 0, 0, OverlapMode::Drop, d, 0, 15, 20, 0, 0},
        {"inside, union", D, joy, 1, 1, 15, 20, 0, 0, OverlapMode::Union, c, text, 10, 30, 0, 0},
        {"inside, intersection", D, joy, 1, 1, 15, 20, 0, 0, OverlapMode::Intersection, c, text, 15, 20, 0, 0},
        {"enclosing, union", D, joy, 1, 1, 5, 40, 0, 0, OverlapMode::Union, c, text, 5, 40, 0, 0},
        {"enclosing, intersection", D, joy, 1, 1, 5, 40, 0, 0, OverlapMode::Intersection, c, text, 10, 30, 0, 0},
        {"crossing, union", D, joy, 1, 1, 25, 45, 0, 0, OverlapMode::Union, c, text, 10, 45, 0, 0},
        {"crossing, intersection", D, joy, 1, 1, 25, 45, 0, 0, OverlapMode::Intersection, c, text, 25, 30, 0, 0},
        {"an unknown mode codes again", D, joy, 1, 1, 25, 45, 0, 0, OverlapMode(7), f, 0, 25, 45, 0, 0},
        {"touching before", D, joy, 1, 1, 0, 10, 0, 0, OverlapMode::Union, f, 0, 0, 10, 0, 0},
        {"touching after", D, joy, 1, 1, 30, 40, 0, 0, OverlapMode::Drop, f, 0, 30, 40, 0, 0},
        {"disjoint", D, joy, 1, 1, 40, 50, 0, 0, OverlapMode::Drop, f, 0, 40, 50, 0, 0},
        {"other code", D, fear, 1, 1, 15, 20, 0, 0, OverlapMode::Drop, f, 0, 15, 20, 0, 0},
        {"other page", D, joy, 2, 1, 15, 20, 0, 0, OverlapMode::Drop, f, 0, 15, 20, 0, 0},
        {"other document", O, joy, 1, 1, 15, 20, 0, 0, OverlapMode::Drop, f, 0, 15, 20, 0, 0},
        {"areas crossing at a corner", O, joy, 1, 0, 150, 250, 150, 250, OverlapMode::Union, c, area, 100, 250, 100, 250},
        {"areas crossing, intersection", O, joy, 1, 0, 150, 250, 150, 250, OverlapMode::Intersection, c, area, 150, 200,
         150, 200},
        {"areas sharing a side edge", O, joy, 1, 0, 100, 200, 200, 300, OverlapMode::Drop, d, 0, 100, 200, 200, 300},
        {"areas side by side", O, joy, 1, 0, 100, 200, 201, 300, OverlapMode::Drop, f, 0, 100, 200, 201, 300},
        {"areas one above the other", O, joy, 1, 0, 200, 300, 100, 200, OverlapMode::Drop, f, 0, 200, 300, 100, 200},
        {"equal area", O, joy, 1, 0, 100, 200, 100, 200, OverlapMode::Replace, d, area, 100, 200, 100, 200},
        {"page range at the same x", O, joy, 3, 2, 15, 20, 4, 9, OverlapMode::Replace, r, range, 15, 20, 4, 9},
        {"page range at another x", O, joy, 3, 2, 15, 20, 5, 9, OverlapMode::Replace, f, 0, 15, 20, 5, 9},
    };
    // Taken once for all cases and compared after the last: finding an overlap changes the record
    // only, never the stored rows.
    const QStringList before = Snapshot();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh record for each case, since the call may have changed the ID and the extent of
        // the last one.
        CodingRecord record = Segment(test.code, test.start, test.finish, test.doc);
        record.Page = test.page;
        record.IsText = test.isText;
        record.PosX1 = test.x1;
        record.PosX2 = test.x2;
        EXPECT_EQ(doc.GetCodings().FindOverlappingCoding(record, test.mode), test.result);
        EXPECT_EQ(record.ID, test.id);
        EXPECT_EQ(std::make_pair(record.StartChar, record.FinishChar), std::make_pair(test.s, test.e));
        EXPECT_EQ(std::make_pair(record.PosX1, record.PosX2), std::make_pair(test.ex1, test.ex2));
    }
    // Union and intersection take the paragraphs along.
    CodingRecord record = Segment(joy, 25, 45);
    // The stored coding covers paragraphs 1 to 2 and the record 2 to 3, so their union is 1 to 3.
    record.StartPara = 2;
    record.FinishPara = 3;
    doc.GetCodings().FindOverlappingCoding(record, OverlapMode::Union);
    EXPECT_EQ(std::make_pair(record.StartPara, record.FinishPara), std::make_pair(1, 3));
    // The record's own coding is never its own overlap; the test writes nothing.
    record = Segment(joy, 10, 30);
    // With the ID of the stored coding the record is that coding, so the equal extent does not
    // count and the answer is Free instead of Drop.
    record.ID = text;
    EXPECT_EQ(doc.GetCodings().FindOverlappingCoding(record, OverlapMode::Drop), OverlapResult::Free);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(log.Take(), Calls{});
}

// The coding 0-20 has the lower key and overlaps 10-30, but the one stored after it is equal. A
// search that stopped at the first overlap would answer Replace and let the record take over the
// wrong coding.
TEST_F(CodingsOpsTest, AnEqualCodingWinsOverAnOverlapFoundFirst)
{
    const qint32 first = AddCoding(document, joy, 0, 20, {{CodingField::Page, 1}});
    const qint32 equal = AddCoding(document, joy, 10, 30, {{CodingField::Page, 1}});
    CodingRecord record = Segment(joy, 10, 30);
    EXPECT_EQ(doc.GetCodings().FindOverlappingCoding(record, OverlapMode::Replace), OverlapResult::Drop);
    EXPECT_EQ(record.ID, equal);
    EXPECT_NE(record.ID, first);
}

// ---- Adding a coding ----------------------------------------------------------------

TEST_F(CodingsOpsTest, ANewCodingIsWrittenCountedAndAnnouncedInOrder)
{
    // The call that makes the set answers only whether it worked, so the key is worked out
    // beforehand as the next one.
    const qint32 set = db().GetLastKey(ObjectKind::DocumentSets) + 1;
    ASSERT_TRUE(doc.NewDocumentSetFromGroup(group));
    // The set has a member for each of the two documents, the last key being the second one's. The
    // check below makes sure of this before the broadcasts rely on it.
    const qint32 member = db().GetLastKey(ObjectKind::DocumentSetMembers) - 1;  // the first document's
    ASSERT_EQ(Int(ObjectKind::DocumentSetMembers, member, SetMemberField::ObjectID), document);
    Activate(ObjectKind::Documents, document);
    // The 4 is what the share of activated codings is taken of: one coding of Joy gives the 25
    // percent checked below.
    doc.GetActivation().SetRetrievalCounters(1, 4);
    log.Take();

    // Three values that have to be mended on the way in: the extent 30 to 5 is stored as 5 to 30
    // and the weight 250 as 100.
    CodingRecord record = Segment(joy, 30, 5);  // reversed
    record.Weight = 250;
    record.Comment = QStringLiteral("why");
    qint32 action = 0;
    bool written = false;
    // Joy is not activated: written, but no rerun.
    EXPECT_FALSE(doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, true));
    const qint32 key = record.ID;
    EXPECT_TRUE(written);
    // An action of 0 asks for a new one; the coding's own key becomes the action's number and is
    // handed back for the codings that follow.
    EXPECT_EQ(action, key);
    // Writing the coding takes the rich text out of the record, so a caller that still needs it
    // has to keep a copy.
    EXPECT_TRUE(record.Text.isEmpty());
    // The open edit of the document is stored first. The new coding is then told once under its
    // document and once under its code, and only then follow the objects whose counters changed,
    // from the code and the document up to the group, the set member and the set.
    EXPECT_EQ(log.Take(), Join({{"frame.CommitDocumentEdits()", "pane.OnObjectAdded(10," + N(key) + ",0,5," + N(document) + ",1)",
                                 "pane.OnObjectAdded(10," + N(key) + ",0,8," + N(joy) + ",1)"},
                                Changed(8, joy), Changed(5, document), Changed(2, group), Changed(6, member),
                                Changed(4, set), Changed(1, 0), Changed(3, 0), Changed(7, 0)}));
    // Field 1 holds the action, here the coding's own key. The group comes from the document and
    // the author from the user name, neither of which the test sets in the record.
    const std::vector<std::pair<qint32, QString>> fields = {
        {1, QString::number(key)},          {CodingField::StartChar, QStringLiteral("5")},
        {CodingField::FinishChar, QStringLiteral("30")}, {CodingField::Weight, QStringLiteral("100")},
        {CodingField::Group, QString::number(group)},    {CodingField::Author, QStringLiteral("Ada")},
        {CodingField::Comment, QStringLiteral("why")},   {CodingField::Preview, QStringLiteral("preview")}};
    for (const auto& [field, value] : fields)
        EXPECT_EQ(Field(ObjectKind::Codings, key, field), value) << "field " << field;
    EXPECT_EQ(BlobOf(db(), ObjectKind::Codings, key, CodingField::Text), QByteArray("{\\rtf1 segment}"));
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 1);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 1);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::ActiveCodes), 1);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeFrequencyField::DocumentCount), 1);
    // It is the only coding in the project, so Joy's share of all codings is 100 percent.
    EXPECT_DOUBLE_EQ(Real(ObjectKind::Codes, joy, CodeFrequencyField::ShareOfCodings), 100.0);
    EXPECT_DOUBLE_EQ(Real(ObjectKind::Codes, joy, CodeFrequencyField::ShareOfActivated), 25.0);

    // The second coding of Joy in the document raises no document count;
    // one in the second document, which is not activated, no active count.
    EXPECT_NE(Code(joy, 40, 45), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeFrequencyField::DocumentCount), 1);
    EXPECT_NE(Code(joy, 40, 45, other), 0);
    // The first coding of Joy in another document raises the document count, while the second in
    // the same document did not.
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeFrequencyField::DocumentCount), 2);
    // Three codings of Joy are stored by now, but only the two in the activated document count as
    // active.
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::ActiveCodes), 2);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 3);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 2);

    // Everything but the memory-only counters is in the file.
    Reopen();
    // Reads again after the project was closed and opened, so the values come from the file and
    // not from counters kept in memory.
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 3);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 2);
    EXPECT_EQ(Field(ObjectKind::Codings, key, CodingField::FinishChar), QStringLiteral("30"));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Codings, key, CodingField::Text), QByteArray("{\\rtf1 segment}"));
}

// The return value of AddCoding says whether the new coding belongs in the current retrieval. That
// needs an activated document and a code the retrieval uses: an activated one, a subcode of it
// when subcodes are included, or the code set as codeA under function 5.
TEST_F(CodingsOpsTest, TheRetrievalRerunsForACodingInTheActivatedCodesUnderEveryFunction)
{
    Activate(ObjectKind::Documents, document);
    Activate(ObjectKind::Codes, fear);
    OptionsRecord& settings = doc.GetRetrievalSettings();
    // Only the first document and Fear are activated. Dread is a subcode of Fear, and Joy counts
    // only where function 5 takes it from codeA.
    const struct {
        const char* name;
        qint32 code;
        qint32 document;
        qint32 function;
        bool subcodes;
        bool weightFilter;
        bool rerun;
    } cases[] = {
        {"activated code, function 0", fear, document, 0, false, false, true},
        {"activated code, function 3", fear, document, 3, false, false, true},
        {"document not activated", fear, other, 1, false, false, false},
        {"code not activated", joy, document, 1, false, false, false},
        {"subcode without subcodes included", dread, document, 1, false, false, false},
        {"subcode with subcodes included", dread, document, 1, true, false, true},
        {"the code of function 5", joy, document, 5, false, false, true},
        {"weight outside the filter", fear, document, 1, false, true, false},
    };
    // Each segment is two positions long and starts three after the last: 0-2, 3-5, 6-8 and so on.
    // None overlaps another, so every case writes a new coding instead of merging.
    qint32 start = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        settings.retrievalFunction = test.function;
        settings.codeA = joy;
        settings.l4 = test.subcodes;
        settings.weightFilter = test.weightFilter;
        // Set in every pass, but it matters only in the last case, the only one that turns the
        // weight filter on: 50 lies below 60.
        settings.weightMinimum = 60;  // the segments weigh 50
        CodingRecord record = Segment(test.code, start, start + 2, test.document);
        start += 3;
        qint32 action = 0;
        bool written = false;
        EXPECT_EQ(doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false), test.rerun);
        // A coding outside the retrieval is still written; only the rerun depends on the answer.
        EXPECT_TRUE(written);
        // A coding of it counts as activated exactly when it belongs in the retrieval.
        if (!test.weightFilter) {
            EXPECT_EQ(doc.IsActivated(ObjectKind::Codings, record.ID), test.rerun);
        }
    }
    // AddCoding only answers; the caller reruns once.
    EXPECT_TRUE(retrieval.runs.empty());
}

// The action argument goes in and out: 0 starts an action and receives the first coding's key, -1
// stores no action, and another number is stored as given. Codings added with the same variable
// thereby form one action, which can be undone as a whole.
TEST_F(CodingsOpsTest, ActionIdsNameTheFirstCodingOfAnAction)
{
    qint32 action = 0;
    CodingRecord first = Segment(joy, 0, 2);
    doc.GetCodings().AddCoding(first, action, OverlapMode::Replace, nullptr, false);
    EXPECT_EQ(action, first.ID);
    // The variable now holds the first coding's key, so this coding is stored with that number and
    // not with its own.
    CodingRecord second = Segment(fear, 0, 2);
    doc.GetCodings().AddCoding(second, action, OverlapMode::Replace, nullptr, false);
    EXPECT_EQ(Int(ObjectKind::Codings, second.ID, 1), first.ID);
    qint32 none = -1;
    CodingRecord loose = Segment(joy, 5, 7);
    doc.GetCodings().AddCoding(loose, none, OverlapMode::Replace, nullptr, false);
    // With -1 the field holds 0 and the variable is left as it was.
    EXPECT_EQ(Int(ObjectKind::Codings, loose.ID, 1), 0);
    EXPECT_EQ(none, -1);
    qint32 given = 77;
    CodingRecord kept = Segment(joy, 9, 11);
    doc.GetCodings().AddCoding(kept, given, OverlapMode::Replace, nullptr, false);
    // The number given is stored without asking whether a coding of that key exists.
    EXPECT_EQ(Int(ObjectKind::Codings, kept.ID, 1), 77);

    // A merge keeps the coding's own action and hands none out, so the undo
    // of the new action never reaches the older coding.
    qint32 next = 0;
    // 1-4 crosses the first coding at 0-2, so the union widens that coding and no new one is made.
    CodingRecord merged = Segment(joy, 1, 4);
    bool written = false;
    doc.GetCodings().AddCoding(merged, next, OverlapMode::Union, &written, false);
    EXPECT_TRUE(written);
    EXPECT_EQ(merged.ID, first.ID);
    // Still 0, so the next coding added with this variable would start the action.
    EXPECT_EQ(next, 0);
    EXPECT_EQ(Int(ObjectKind::Codings, first.ID, 1), first.ID);
}

// An equal segment is dropped under each of the three modes, and one that lies inside a stored
// coding under Drop. Both leave the rows and the log untouched.
TEST_F(CodingsOpsTest, DuplicatesAndDroppedOverlapsWriteNothing)
{
    const qint32 stored = Code(joy, 10, 30);
    log.Take();
    const QStringList before = Snapshot();
    for (const OverlapMode mode : {OverlapMode::Replace, OverlapMode::Drop, OverlapMode::Union}) {
        CodingRecord same = Segment(joy, 10, 30);
        qint32 action = 0;
        // Set to true beforehand to show that the call clears it.
        bool written = true;
        EXPECT_FALSE(doc.GetCodings().AddCoding(same, action, mode, &written, false));
        EXPECT_FALSE(written);
        // The record receives the key of the equal coding, so a caller can find the one that is
        // already there.
        EXPECT_EQ(same.ID, stored);
        // Unlike after a successful write, the rich text is still in the record.
        EXPECT_FALSE(same.Text.isEmpty()) << "the text stays with the record";
    }
    CodingRecord inside = Segment(joy, 12, 20);
    qint32 action = 0;
    EXPECT_FALSE(doc.GetCodings().AddCoding(inside, action, OverlapMode::Drop, nullptr, false));
    // Nothing was written, so no action has started and the variable stays 0.
    EXPECT_EQ(action, 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(log.Take(), Calls{});
}

TEST_F(CodingsOpsTest, AbsentObjectsAreRefusedAndOddValuesMended)
{
    const QStringList before = Snapshot();
    // The keys lie well past the last document and the last code, so no such rows exist. The
    // document 0 is set after Segment has run, because Segment puts in a document of its own for
    // 0.
    const struct {
        const char* name;
        qint32 document;
        qint32 code;
    } refused[] = {{"absent document", other + 50, joy}, {"absent code", document, dread + 50}, {"no document", 0, joy}};
    for (const auto& test : refused) {
        SCOPED_TRACE(test.name);
        CodingRecord record = Segment(test.code, 0, 5);
        record.TextID = test.document;
        qint32 action = 0;
        bool written = true;
        EXPECT_FALSE(doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false));
        EXPECT_FALSE(written);
        EXPECT_EQ(record.ID, 0);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(log.Take(), Calls{});

    // An end one past the text (the last paragraph mark counted) is kept.
    const qint32 pastEnd = Code(joy, 41, kTextLength + 1);
    ASSERT_NE(pastEnd, 0);
    EXPECT_EQ(Field(ObjectKind::Codings, pastEnd, CodingField::FinishChar), QString::number(kTextLength + 1));
    // Merged into, it keeps its end and reads up to the end of the text.
    CodingRecord inside = Segment(joy, 44, 48);
    // The segment 44 to 48 lies inside the stored one, so the union leaves the stored extent as it
    // is.
    qint32 none = 0;
    bool merged = false;
    doc.GetCodings().AddCoding(inside, none, OverlapMode::Union, &merged, false);
    EXPECT_TRUE(merged);
    EXPECT_EQ(inside.ID, pastEnd);
    EXPECT_EQ(Field(ObjectKind::Codings, pastEnd, CodingField::FinishChar), QString::number(kTextLength + 1));
    // The preview starts at position 41 and stops with the text, although the stored end lies one
    // further on.
    EXPECT_EQ(Field(ObjectKind::Codings, pastEnd, CodingField::Preview), QStringLiteral("Third one."));
    CodingRecord light = Segment(fear, 0, 3);
    // A negative weight is raised to 0, just as one above 100 is lowered to 100.
    light.Weight = -4;
    qint32 action = 0;
    doc.GetCodings().AddCoding(light, action, OverlapMode::Replace, nullptr, false);
    EXPECT_EQ(Int(ObjectKind::Codings, light.ID, CodingField::Weight), 0);

    // A coding without a code checks no overlap and counts nowhere.
    const qint32 loose = Code(0, 42, 45);
    // The same extent a second time is stored as a second coding; with a real code it would have
    // been dropped as equal.
    const qint32 again = Code(0, 42, 45);
    EXPECT_NE(loose, 0);
    EXPECT_NE(again, 0);
    // The two counted are the coding of Joy that ends past the text and the light one of Fear. The
    // two codings without a code are not among them, and deleting one of these must not lower the
    // count either.
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 2);
    EXPECT_TRUE(doc.DeleteCodings({loose}));
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 2);
}

// A union keeps the key, the action and the comment of the stored coding and widens it; its text
// and preview are read afresh from the document. If the wider extent reaches a further coding of
// the code, that one is taken in and deleted.
TEST_F(CodingsOpsTest, MergesKeepTheStoredCodingAndLoseNothingCoded)
{
    const qint32 stored = Code(joy, 6, 10);  // "beta"
    ASSERT_NE(stored, 0);
    {
        // The comment goes straight into the row, and the braces end the row buffer before the
        // merge writes the same row.
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, stored, row, false));
        ASSERT_TRUE(rowfields::SetText(row, CodingField::Comment, QStringLiteral("first")));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    // It starts at 18, beyond the first union, which ends at 16, and is reached only by the second
    // one.
    const qint32 later = Code(joy, 18, 24);  // "Second"
    log.Take();

    // Union with "gamma." (11-17): the stored coding grows; its text, preview
    // and shares are those of the stored extent, read from the document.
    CodingRecord record = Segment(joy, 8, 16);
    record.Comment = QStringLiteral("second");
    qint32 action = 0;
    bool written = false;
    doc.GetCodings().AddCoding(record, action, OverlapMode::Union, &written, false);
    EXPECT_TRUE(written);
    EXPECT_EQ(record.ID, stored);
    // Only the coding is told. No coding was added or removed, so the counters of the code and the
    // document stay as they were.
    EXPECT_EQ(log.Take(), Join({Changed(10, stored)}));
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::StartChar), QStringLiteral("6"));
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::FinishChar), QStringLiteral("16"));
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::Preview), QStringLiteral("beta gamma"));
    // The length of the merged extent: 16 - 6 = 10.
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::Area), QStringLiteral("10"));
    // The record's own comment, "second", is not taken over by AddCoding; moving a coding joins
    // the two comments instead.
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::Comment), QStringLiteral("first"));
    // The text is that of the union, not the short segment the record brought along.
    EXPECT_TRUE(BlobOf(db(), ObjectKind::Codings, stored, CodingField::Text).contains("beta gamma"));
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 2);

    // A union that reaches a second coding takes it in and deletes it.
    record = Segment(joy, 14, 20);
    // 14-20 joins the stored 6-16 to 6-20, which now overlaps the coding at 18-24. That one is
    // taken in as well, giving 6-24.
    doc.GetCodings().AddCoding(record, action, OverlapMode::Union, &written, false);
    EXPECT_EQ(record.ID, stored);
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, later));
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::FinishChar), QStringLiteral("24"));
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 1);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 1);
    const Calls calls = log.Take();
    // The size is checked first because the next line builds a range from the first four calls.
    ASSERT_GE(calls.size(), 4u);
    // The widened coding is told before the deletion of the one it took in, each to the pane and
    // the owner. The counter broadcasts that follow are not compared here.
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4), Join({Changed(10, stored), Deleted(10, later)}));

    // Replace: the stored coding takes the new extent and text.
    record = Segment(joy, 30, 45);
    doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    EXPECT_NE(record.ID, stored);  // no overlap: a new coding
    // 40-44 lies inside the coding just stored at 30-45. Replace gives that coding the new extent,
    // so it shrinks, and 30-40 and 44-45 are no longer coded.
    record = Segment(joy, 40, 44);
    record.Text = "{\\rtf1 new}";
    doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    const qint32 replaced = record.ID;
    EXPECT_EQ(Field(ObjectKind::Codings, replaced, CodingField::StartChar), QStringLiteral("40"));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Codings, replaced, CodingField::Text), QByteArray("{\\rtf1 new}"));

    Reopen();
    EXPECT_EQ(Field(ObjectKind::Codings, stored, CodingField::FinishChar), QStringLiteral("24"));
    // What is left is the coding at 6-24 and the replaced one at 40-44.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 2);
}

// Each block makes the file refuse a different write: the new coding's row, the document's
// counter, and the update of a coding in a merge. In each case the snapshot must be the same
// before and after.
TEST_F(CodingsOpsTest, ARefusedWriteChangesNothingAndAnnouncesNothing)
{
    // Needed by the last block, where 2-8 crosses this coding and the union updates it instead of
    // inserting a row.
    Code(joy, 0, 5);
    ExpectRefusedWrite(RefuseInsert("Codings"), [&] {
        const QStringList before = Snapshot();
        CodingRecord record = Segment(joy, 10, 20);
        qint32 action = 0;
        bool written = true;
        EXPECT_FALSE(doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false));
        EXPECT_FALSE(written);
        // A refused write hands out no action number, so codings that follow are not tied to a row
        // that does not exist.
        EXPECT_EQ(action, 0);
        EXPECT_EQ(Snapshot(), before);
    });
    // The counters of code and document are written in the same transaction.
    ExpectRefusedWrite(RefuseUpdate("Texts"), [&] {
        // Here the coding's row itself could be inserted and the refusal comes with the counter.
        // The snapshot shows that the inserted row is gone again.
        const QStringList before = Snapshot();
        CodingRecord record = Segment(joy, 10, 20);
        qint32 action = 0;
        EXPECT_FALSE(doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, nullptr, false));
        EXPECT_EQ(Snapshot(), before);
    });
    // The union writes no new coding, so the refusal has to be set on updates.
    ExpectRefusedWrite(RefuseUpdate("Codings"), [&] {
        const QStringList before = Snapshot();
        CodingRecord record = Segment(joy, 2, 8);
        qint32 action = 0;
        EXPECT_FALSE(doc.GetCodings().AddCoding(record, action, OverlapMode::Union, nullptr, false));
        EXPECT_EQ(Snapshot(), before);
    });
}

// ---- Deleting single codings --------------------------------------------------------

TEST_F(CodingsOpsTest, DeletingACodingRestoresItsCountersAndTellsTheWindows)
{
    // Two document variables that follow codings: one shows the name of the subcode of Fear used
    // in a document, the other the number of codings of Dread.
    const qint32 mood = doc.CreateCodeVariable(fear, true);
    const qint32 count = doc.CreateCodeVariable(dread, false);
    ASSERT_NE(mood, 0);
    ASSERT_NE(count, 0);
    Activate(ObjectKind::Documents, document);
    doc.GetActivation().SetRetrievalCounters(1, 2);
    // Taken after the variables exist and before the coding does, so that the deletion has to lead
    // back to exactly this state.
    const QStringList empty = Snapshot();
    const qint32 coding = Code(dread, 0, 5);
    // One coding of Dread changes both variables, as Dread is a subcode of Fear and also the code
    // of the second variable.
    EXPECT_EQ(Field(ObjectKind::Documents, document, mood), QStringLiteral("Dread"));
    EXPECT_EQ(Field(ObjectKind::Documents, document, count), QStringLiteral("1"));
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::ActiveCodes), 1);
    log.Take();

    EXPECT_TRUE(doc.DeleteCodings({coding}));
    // The coding goes first, then the objects whose counters fell. No document set exists in this
    // test, so nothing of the kinds 3, 4 and 6 is told.
    EXPECT_EQ(log.Take(), Join({Deleted(10, coding), Changed(8, dread), Changed(5, document), Changed(2, group),
                                Changed(1, 0), Changed(7, 0)}));
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::Codes), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::ActiveCodes), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeFrequencyField::DocumentCount), 0);
    EXPECT_EQ(Field(ObjectKind::Documents, document, mood), QString());
    EXPECT_EQ(Field(ObjectKind::Documents, document, count), QStringLiteral("0"));
    EXPECT_EQ(Snapshot(), empty);

    // With no such row left, a second deletion answers false and tells nothing.
    EXPECT_FALSE(doc.DeleteCodings({coding}));
    EXPECT_EQ(log.Take(), Calls{});
    Reopen();
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 0);
    EXPECT_EQ(Int(ObjectKind::Documents, document, DocumentField::Codes), 0);
}

// The trigger aborts the deletion of the row. The counters must then keep their values too, or
// they would no longer match the coding that is still there.
TEST_F(CodingsOpsTest, ARefusedDeletionKeepsTheCoding)
{
    const qint32 coding = Code(joy, 0, 5);
    ExpectRefusedWrite(
        QStringLiteral("CREATE TRIGGER [refuse] BEFORE DELETE ON [Codings] BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
        [&] {
            const QStringList before = Snapshot();
            EXPECT_FALSE(doc.DeleteCodings({coding}));
            EXPECT_EQ(Snapshot(), before);
        });
}

// ---- Coding actions -------------------------------------------------------------------

TEST_F(CodingsOpsTest, UndoingAnActionRemovesExactlyItsCodings)
{
    Activate(ObjectKind::Documents, document);
    doc.GetActivation().SetRetrievalCounters(1, 3);
    Code(joy, 0, 5);                          // one action
    // Holds the one coding of Joy with its counters, the state to which undoing the next action
    // has to lead back.
    const QStringList beforeAction = Snapshot();
    qint32 action = 0;
    // Three codings of three codes in two documents share one action variable and so form one
    // action. For the document 0, Segment puts in its own.
    for (const auto& [code, start] : {std::pair{fear, 0}, std::pair{dread, 10}, std::pair{joy, 20}}) {
        CodingRecord record = Segment(code, start, start + 4, start == 10 ? other : 0);
        doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, nullptr, false);
    }
    EXPECT_EQ(doc.GetCodings().CountActionCodings(action), 3);
    qint32 code = 0;
    // A 0 asks for the newest action. The code handed back is that of the action's first coding,
    // Fear, although the action also coded with Dread and Joy.
    EXPECT_EQ(doc.GetCodings().FindPreviousAction(code, 0), action);
    EXPECT_EQ(code, fear);
    // Going on from an action's number gives the one before it, and 0 when there is none.
    const qint32 older = doc.GetCodings().FindPreviousAction(code, action);
    EXPECT_EQ(code, joy);
    EXPECT_EQ(doc.GetCodings().FindPreviousAction(code, older), 0);

    QStringList lines;
    // One line for each action, newest first, with the code of its first coding and the number of
    // its codings. The first argument limits the lines.
    EXPECT_TRUE(doc.GetCodings().BuildCodeRankingList(5, lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Fear  (3)"), QStringLiteral("Joy  (1)")}));
    EXPECT_TRUE(doc.GetCodings().BuildCodeRankingList(1, lines));
    EXPECT_EQ(lines.size(), 1);

    // Actions are counted from 0, the newest. Only 0 and 1 exist, so 2 is refused.
    EXPECT_FALSE(doc.GetCodings().UndoCodingAction(2));
    log.Take();
    EXPECT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(Snapshot(), beforeAction);
    // Each coding announced as gone, then the objects that changed, once each.
    const Calls calls = log.Take();
    // Only the pane's calls are counted, since the owner hears of each deletion as well.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("pane.OnObjectDeleted(10,", 0) == 0; }),
              3);
    // The three codings touch three codes, but the codes as a whole are told once, not once for
    // each coding.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pane.OnObjectChanged(7,0)"), 1);
    // The first undo removed the newest action, so 0 now names the one before it, the single
    // coding of Joy.
    EXPECT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 0);
    EXPECT_FALSE(doc.GetCodings().UndoCodingAction(0));
    Reopen();
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 0);
}

// ---- Comments, extents, copies, moves ---------------------------------------------------

TEST_F(CodingsOpsTest, ACommentIsWrittenOnlyIntoAnEmptyOne)
{
    const qint32 coding = Code(joy, 0, 5);
    log.Take();
    // An empty comment is not written, and the coding keeps an empty field that can still be
    // filled.
    EXPECT_FALSE(doc.SetCodingComment(coding, QString()));
    EXPECT_TRUE(doc.SetCodingComment(coding, QString(200, QLatin1Char('c'))));
    EXPECT_EQ(log.Take(), Changed(10, coding));
    // Of the 200 characters the first 127 are stored, the longest comment the field takes.
    EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment),
              QString(127, QLatin1Char('c')));
    EXPECT_FALSE(doc.SetCodingComment(coding, QStringLiteral("other")));
    EXPECT_FALSE(doc.SetCodingComment(coding + 9, QStringLiteral("other")));
    // Reading a field of an absent coding gives an empty text.
    EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, coding + 9, CodingField::Comment), QString());
}

// UpdateCodingSegment changes the extent, preview and text of one existing coding, found by the
// record's ID. It puts a reversed extent in order, as AddCoding does.
TEST_F(CodingsOpsTest, UpdatingTheSegmentOfACoding)
{
    const qint32 coding = Code(joy, 0, 5);
    log.Take();
    CodingRecord record = Segment(joy, 20, 12);
    record.ID = coding;
    record.Preview = QStringLiteral("moved");
    record.Text = "{\\rtf1 moved}";
    EXPECT_TRUE(doc.GetCodings().UpdateCodingSegment(record));
    EXPECT_TRUE(record.Text.isEmpty());
    // Neither the code nor the document gains or loses a coding, so only the coding itself is
    // told.
    EXPECT_EQ(log.Take(), Changed(10, coding));
    EXPECT_EQ(Field(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("12"));
    EXPECT_EQ(Field(ObjectKind::Codings, coding, CodingField::Preview), QStringLiteral("moved"));
    EXPECT_EQ(BlobOf(db(), ObjectKind::Codings, coding, CodingField::Text), QByteArray("{\\rtf1 moved}"));
    record.ID = coding + 5;
    record.Text = "x";
    EXPECT_FALSE(doc.GetCodings().UpdateCodingSegment(record));
    // The text is taken out of the record even when the coding is absent, whereas an AddCoding
    // dropped as a duplicate leaves it there.
    EXPECT_TRUE(record.Text.isEmpty());
}

// A copy or a move goes through the overlap rules of the target code. It may therefore end in an
// existing coding instead of a new one.
TEST_F(CodingsOpsTest, CopyingAndMovingACodingToAnotherCode)
{
    Activate(ObjectKind::Documents, document);
    Activate(ObjectKind::Codes, fear);
    const qint32 coding = Code(joy, 0, 5);
    ASSERT_TRUE(doc.SetCodingComment(coding, QStringLiteral("note")));
    log.Take();

    // The coding's own code and an absent code are refused as targets.
    EXPECT_FALSE(doc.GetCodings().CopyCodingToCode(coding, joy));
    EXPECT_FALSE(doc.GetCodings().CopyCodingToCode(coding, dread + 40));
    // An absent coding answers true although nothing is copied, so the answer alone does not show
    // that a copy was made.
    EXPECT_TRUE(doc.GetCodings().CopyCodingToCode(coding + 40, fear));
    EXPECT_TRUE(doc.GetCodings().CopyCodingToCode(coding, fear));
    const qint32 copy = db().GetLastKey(ObjectKind::Codings);
    EXPECT_EQ(Int(ObjectKind::Codings, copy, CodingField::Code), fear);
    EXPECT_EQ(BlobOf(db(), ObjectKind::Codings, copy, CodingField::Text), QByteArray("{\\rtf1 segment}"));
    EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, copy, CodingField::Comment), QStringLiteral("note"));
    // Only the real copy caused a rerun: it lies in the activated document and the activated code
    // Fear.
    ASSERT_EQ(retrieval.runs.size(), 1u);
    // Copying again finds the copy there and adds nothing.
    EXPECT_TRUE(doc.GetCodings().CopyCodingToCode(coding, fear));
    // The original and one copy. The second attempt met an equal coding and was dropped.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 2);

    // A move onto an overlapping coding with a comment of its own: that
    // coding takes the extent and both comments; the original goes.
    const qint32 target = Code(dread, 2, 9);
    ASSERT_TRUE(doc.SetCodingComment(target, QStringLiteral("own")));
    // The coding 0-5 of Joy meets 2-9 of Dread. The target keeps its key and becomes 0-9, and the
    // comments are joined with an empty line between them, the target's own first.
    EXPECT_TRUE(doc.GetCodings().MoveCodingToCode(coding, dread));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, coding));
    EXPECT_EQ(Field(ObjectKind::Codings, target, CodingField::StartChar), QStringLiteral("0"));
    EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, target, CodingField::Comment),
              QStringLiteral("own\n\nnote"));
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 0);
    // Still one, because the moved coding went into the one that was there.
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::Codes), 1);

    // A move that cannot be written keeps the original.
    const qint32 kept = Code(joy, 30, 35);
    EXPECT_FALSE(doc.GetCodings().MoveCodingToCode(kept, dread + 40));
    ExpectRefusedWrite(RefuseInsert("Codings"), [&] {
        // The answer is true even though the write is refused, so whether the coding has moved
        // shows only in the rows. The original may go only once the target holds its segment.
        EXPECT_TRUE(doc.GetCodings().MoveCodingToCode(kept, fear));
        EXPECT_TRUE(db().HasRow(ObjectKind::Codings, kept));
        // The open edit is stored before the write is tried; nothing else is told.
        EXPECT_EQ(log.Take(), Calls{"frame.CommitDocumentEdits()"});
    });
}

// SetPendingCodings notes a code and whether its codings are to be copied (true) or moved (false).
// PastePendingCodings hands them all to a target, forgets the pending code and returns it, or
// returns 0 if it did nothing.
TEST_F(CodingsOpsTest, PastingPendingCodingsCopiesOrMovesThemAll)
{
    Activate(ObjectKind::Documents, document);
    Activate(ObjectKind::Codes, joy);
    const qint32 a = Code(joy, 0, 5);
    const qint32 b = Code(joy, 20, 25, other);
    ASSERT_TRUE(doc.SetCodingComment(b, QStringLiteral("b")));
    // No code is pending yet, so there is nothing to paste.
    EXPECT_EQ(doc.GetCodings().PastePendingCodings(fear), 0);

    doc.GetCodings().SetPendingCodings(joy, true);
    // Pasting onto the pending code itself does nothing and keeps it pending, so the user can
    // still choose another target.
    EXPECT_EQ(doc.GetCodings().PastePendingCodings(joy), 0);
    EXPECT_EQ(doc.GetCodings().PendingCode(), joy);
    EXPECT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
    EXPECT_EQ(doc.GetCodings().PendingCode(), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), 2);
    // Copying leaves Joy its two codings.
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 2);
    // The copies form one action; fear is not activated: no rerun.
    qint32 code = 0;
    const qint32 action = doc.GetCodings().FindPreviousAction(code, 0);
    EXPECT_EQ(code, fear);
    // One paste makes one action even though its codings lie in two documents, so one undo takes
    // back both copies.
    EXPECT_EQ(doc.GetCodings().CountActionCodings(action), 2);
    EXPECT_TRUE(retrieval.runs.empty());

    doc.GetCodings().SetPendingCodings(joy, false);
    EXPECT_FALSE(doc.GetCodings().IsPendingCopy());
    CodingTally tally;
    EXPECT_EQ(doc.GetCodings().PastePendingCodings(dread, &tally), joy);
    // Dread had no codings, so both segments became new ones and none joined an existing one.
    EXPECT_EQ(tally.made, 2);
    EXPECT_EQ(tally.joined, 0);
    // The moved segments form one coding action, whose undo brings them
    // back to their former code.
    const qint32 moves = doc.GetCodings().FindPreviousAction(code, 0);
    EXPECT_GT(moves, action);
    EXPECT_EQ(code, dread);
    EXPECT_EQ(doc.GetCodings().CountActionCodings(moves), 2);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 0);
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::Codes), 2);
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, a));
    QList<qint32> moved;
    db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, dread, moved);
    ASSERT_EQ(moved.size(), 2);
    // A moved coding keeps its comment. The keys come in the order of the originals, so the second
    // is the coding with the comment "b".
    EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, moved.at(1), CodingField::Comment), QStringLiteral("b"));
    // Activated codings left the retrieval: it reruns once.
    EXPECT_EQ(retrieval.runs.size(), 1u);
    Reopen();
    EXPECT_EQ(Int(ObjectKind::Codes, dread, CodeField::Codes), 2);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 0);
}

TEST_F(CodingsOpsTest, AMoveOfCodingsAndItsUndoTellEachObjectOnce)
{
    // Moved onto Fear, each Joy coding widens the first Fear coding it meets
    // and takes the second: the undo brings back codings of both codes.
    for (const qint32 in : {document, other}) {
        // In each document Joy 0-10 spans Fear 2-4 and 6-8, and Joy 18-30 spans Fear 19-21 and
        // 23-25. Over both documents that makes four codings of Joy and eight of Fear.
        for (const auto& [code, start, finish] : {std::tuple{joy, 0, 10}, {fear, 2, 4}, {fear, 6, 8},
                                                  {joy, 18, 30}, {fear, 19, 21}, {fear, 23, 25}})
            ASSERT_NE(Code(code, start, finish, in), 0);
    }
    // Sorted, so that rows an undo brings back compare equal in whatever order they are read.
    const auto codings = [this] {
        QStringList rows = Rows(ObjectKind::Codings);
        rows.sort();
        return rows;
    };
    const QStringList before = codings();
    // Lists the changes the pane heard of more than once. Taking the log empties it, so the second
    // use covers the undo alone.
    const auto toldMoreThanOnce = [this] {
        std::map<std::string, int> told;
        for (const std::string& call : log.Take())
            if (call.rfind("pane.OnObjectChanged(", 0) == 0)
                ++told[call];
        QStringList repeated;
        for (const auto& [call, times] : told)
            if (times > 1)
                repeated.append(QString::fromStdString(call));
        return repeated;
    };
    doc.GetCodings().SetPendingCodings(joy, false);
    log.Take();
    ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
    // Without codings of Joy left, the move is complete, and the undo has to bring back four rows
    // of Joy and the four of Fear that were merged away.
    ASSERT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 0);
    EXPECT_EQ(toldMoreThanOnce(), QStringList());
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(codings(), before);
    EXPECT_EQ(Int(ObjectKind::Codes, joy, CodeField::Codes), 4);
    // Four codings of Fear had been widened and four taken in; the undo narrows the first and
    // restores the others, with the counters.
    EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), 8);
    EXPECT_EQ(toldMoreThanOnce(), QStringList());
}

// ---- Counts ----------------------------------------------------------------------------

TEST_F(CodingsOpsTest, CountsByDocumentAndCode)
{
    Code(joy, 0, 5);
    Code(joy, 10, 15);
    Code(fear, 0, 5, other);
    CodingRecord heavy = Segment(fear, 20, 25);
    // The others weigh 50, so the filter at 60 below tells this one apart.
    heavy.Weight = 90;
    qint32 action = 0;
    doc.GetCodings().AddCoding(heavy, action, OverlapMode::Replace, nullptr, false);
    // A coding without a code, for the check on dead codings further down.
    const qint32 loose = Code(0, 30, 35);

    QList<qint32> counts;
    QList<quint8> presence;
    doc.CountCodingsByDocumentAndCode({document, other}, {joy, fear, dread}, counts, presence);
    // The values run code by code, with one place per document: Joy 2 and 0, Fear 1 and 1, Dread 0
    // and 0. The presence list has the same order and holds 1 where the count is not 0.
    EXPECT_EQ(counts, (QList<qint32>{2, 0, 1, 1, 0, 0}));
    EXPECT_EQ(presence, (QList<quint8>{1, 0, 1, 1, 0, 0}));
    doc.GetRetrievalSettings().weightFilter = true;
    doc.GetRetrievalSettings().weightMinimum = 60;
    doc.CountCodingsByDocumentAndCode({document, other}, {joy, fear, dread}, counts, presence);
    // With a minimum of 60 only the heavy coding of Fear in the first document is left, at the
    // third place.
    EXPECT_EQ(counts, (QList<qint32>{0, 0, 1, 0, 0, 0}));
    // This count takes no notice of the weight filter, which is still on: both codings of Joy
    // weigh 50 and are counted.
    EXPECT_EQ(doc.CountCodingsOfCodeInDocument(joy, document), 2);
    EXPECT_EQ(doc.CountCodingsOfCodeInDocument(joy, other), 0);

    QList<qint32> ids{loose, heavy.ID, loose + 50};
    doc.RemoveDeadCodings(ids);
    // The coding without a code is taken out of the list. An id that has no row at all stays in
    // it.
    EXPECT_EQ(ids, (QList<qint32>{heavy.ID, loose + 50}));
    log.Take();
    doc.SelectCodingCode(heavy.ID);
    // Selecting the code of a coding only tells the pane; nothing is written.
    EXPECT_EQ(log.Take(), Calls{"pane.SelectObject(8," + N(fear) + ",0)"});
}

// ---- The Codings part through its own interface --------------------------------------

namespace {

/// A Codings part of its own over the fixture's project, beside the one
/// the document owns: its pending code and batch weight are its own.
class CodingsPartTest : public CodingsOpsTest {
protected:
    // It works on the same database, registry and retrieval settings as the document's own part,
    // so codings made by either are seen by both.
    Codings part{doc, db(), doc.GetRegistry(), doc.GetRetrievalSettings()};
};

}  // namespace

// CodeSegments gives a list of segments to one code. The code in the records is replaced by the
// target, and a segment that meets a coding of the target joins it. The tally counts new codings
// as made and the others as joined.
TEST_F(CodingsPartTest, ABatchCodesEachNewSegmentOnceAsOneAction)
{
    const qint32 held = Code(fear, 10, 20);        // equal to the second segment: skipped
    const qint32 overlapped = Code(fear, 40, 45);  // overlapped by the third: widens to hold it
    ASSERT_TRUE(held && overlapped);
    // 0-5 and 30-35 in the other document are new. 10-20 equals a stored coding, and 41-47 meets
    // 40-45 and widens it to 40-47.
    const QList<CodingRecord> segments = {Segment(joy, 0, 5), Segment(joy, 10, 20), Segment(joy, 41, 47),
                                          Segment(joy, 30, 35, other)};
    std::vector<qint32> heard;
    bool belongs = true;
    // Two new codings; the equal one and the overlapping one joined those the code had.
    const CodingTally tally =
        part.CodeSegments(segments, fear, 150, &belongs, [&heard](qint32 n) { heard.push_back(n); });
    EXPECT_EQ(tally.made, 2);
    EXPECT_EQ(tally.joined, 2);
    // The function passed in hears the running number of codings made; joined segments do not
    // count.
    EXPECT_EQ(heard, (std::vector<qint32>{1, 2}));
    EXPECT_FALSE(belongs);  // nothing is activated

    QList<qint32> codings;
    db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, fear, codings);
    EXPECT_EQ(codings.size(), 4);
    // Two codings from before and two new ones.
    EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), 4);
    EXPECT_EQ(Int(ObjectKind::Codings, overlapped, CodingField::StartChar), 40);
    EXPECT_EQ(Int(ObjectKind::Codings, overlapped, CodingField::FinishChar), 47);
    // The two new codings are one action, named by the first, weight pulled to 100.
    qint32 code = 0;
    const qint32 action = part.FindPreviousAction(code, 0);
    EXPECT_EQ(code, fear);
    EXPECT_EQ(part.CountActionCodings(action), 2);
    // The weight 150 is limited to 100, as for a single coding.
    EXPECT_EQ(Int(ObjectKind::Codings, action, CodingField::Weight), 100);
    EXPECT_EQ(Int(ObjectKind::Codings, action, CodingField::StartChar), 0);

    // A new coding in the retrieval's activated code and document says so.
    Activate(ObjectKind::Documents, document);
    Activate(ObjectKind::Codes, fear);
    // This single segment is an action of its own, and the newest. The batch before it has
    // therefore moved to place 1, the one undone below.
    EXPECT_EQ(part.CodeSegments({Segment(joy, 25, 28)}, fear, 50, &belongs, {}).made, 1);
    EXPECT_TRUE(belongs);

    // Undoing the batch's action removes exactly its codings and narrows
    // the coding it widened again.
    ASSERT_TRUE(part.UndoCodingAction(1));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, action));
    EXPECT_EQ(Int(ObjectKind::Codings, overlapped, CodingField::FinishChar), 45);
    // Left are the two codings Fear had at first and the one added after the batch at 25-28. The
    // undo reaches past this newer action without touching it.
    EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), 3);
    Reopen();
    EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), 3);
}

// A batch is written as a whole or not at all. The test compares the rows, the activation and
// finally the bytes of the file.
TEST_F(CodingsPartTest, AFailedBatchLeavesTheProjectAsItWas)
{
    Code(fear, 10, 20);
    // The file refuses the batch's second coding.
    frame.ExitCommand();
    // The trigger lets the batch's first insert pass, when one coding is stored, and aborts the
    // second, when there are two. The trigger is put in while the project is closed.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE INSERT ON [Codings] "
                                                 "WHEN (SELECT COUNT(*) FROM [Codings]) >= 2 "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")}));
    ASSERT_TRUE(frame.OpenCommand(path));
    frame.ExitCommand();
    // Read while the project is closed, after one opening and closing with the trigger in place,
    // so that what these do to the file is already in the bytes compared later.
    const QByteArray file = testutil::ReadFile(path);
    ASSERT_TRUE(frame.OpenCommand(path));
    // Set again because the project has been opened anew since the fixture gave the user name.
    db().SetUserName(QStringLiteral("Ada"));
    // The activation is the user's: a failed batch leaves it too.
    Activate(ObjectKind::Documents, document);
    Activate(ObjectKind::Codes, joy);
    const QStringList before = Snapshot();

    // True beforehand, to show that a failed batch sets it to false.
    bool belongs = true;
    std::vector<qint32> heard;
    EXPECT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 0, 5), Segment(joy, 30, 35)}, joy, 50, &belongs,
                               [&heard](qint32 n) { heard.push_back(n); }).made,
              0);
    // The progress is told as each coding is written, before the batch is known to succeed, so a
    // listener must not take it for the result. The tally is what counts.
    EXPECT_EQ(heard, std::vector<qint32>{1});  // the first was written, then taken back
    EXPECT_FALSE(belongs);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(doc.IsActivated(ObjectKind::Documents, document));
    EXPECT_TRUE(doc.IsActivated(ObjectKind::Codes, joy));
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 1);
    // Closed before the bytes are read, so that the comparison sees the file as it is left behind.
    frame.ExitCommand();
    EXPECT_TRUE(testutil::ReadFile(path) == file) << "the file changed";
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse];")}));
}

// SegmentsOfCodings turns stored codings into records for coding again. What marks the old coding
// is emptied (ID, action, type, author and comment), while the extent and the text stay.
TEST_F(CodingsPartTest, CodingsCodedOnceMoreKeepTheirSegmentNotTheirOwnership)
{
    const qint32 coding = Code(joy, 18, 30);
    ASSERT_TRUE(doc.SetCodingComment(coding, QStringLiteral("mine")));
    const QList<CodingRecord> segments = part.SegmentsOfCodings({coding, coding + 100});
    ASSERT_EQ(segments.size(), 1);  // the absent one is skipped
    const CodingRecord& segment = segments.first();
    // With an ID of 0 the record is a new segment. A kept ID would make the overlap test pass over
    // the stored coding as the record's own.
    EXPECT_EQ(segment.ID, 0);
    EXPECT_EQ(segment.TAID, 0);
    EXPECT_EQ(segment.Type, 0);
    EXPECT_TRUE(segment.Author.isEmpty());
    EXPECT_TRUE(segment.Comment.isEmpty());
    EXPECT_EQ(segment.StartChar, 18);
    EXPECT_EQ(segment.FinishChar, 30);
    EXPECT_EQ(segment.Text, BlobOf(db(), ObjectKind::Codings, coding, CodingField::Text));

    // Through the document, by the codings' ids: the new coding is the user's own.
    db().SetUserName(QStringLiteral("Bea"));
    EXPECT_EQ(doc.GetCodings().CodeSegments(QList<qint32>{coding}, fear, 70).made, 1);
    QList<qint32> copies;
    db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, fear, copies);
    ASSERT_EQ(copies.size(), 1);
    // The author is the user who codes now, not the one who made the first coding.
    EXPECT_EQ(Field(ObjectKind::Codings, copies.first(), CodingField::Author), QStringLiteral("Bea"));
    EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, copies.first(), CodingField::Comment), QString());
    EXPECT_EQ(Int(ObjectKind::Codings, copies.first(), CodingField::Weight), 70);
    // The paragraph is carried over with the segment, and the new coding shows the same place as
    // the old one.
    EXPECT_EQ(Int(ObjectKind::Codings, copies.first(), CodingField::StartPara),
              Int(ObjectKind::Codings, coding, CodingField::StartPara));
}

// The pending code outlives a paste that is refused and is forgotten after one that works. It also
// goes when its code is deleted or the project closes.
TEST_F(CodingsPartTest, ThePendingCodeWaitsUntilAPasteTakesItOrItsCodeGoes)
{
    EXPECT_EQ(part.PendingCode(), 0);
    // Copying is the way of pasting until SetPendingCodings says otherwise.
    EXPECT_TRUE(part.IsPendingCopy());
    Code(joy, 0, 5);
    part.SetPendingCodings(joy, false);
    // The pending code itself and an absent code are both refused, and the user can try again with
    // another target.
    for (const qint32 target : {joy, dread + 100}) {
        EXPECT_EQ(part.PastePendingCodings(target), 0) << target;
        EXPECT_EQ(part.PendingCode(), joy);
    }
    EXPECT_EQ(part.PastePendingCodings(fear), joy);
    EXPECT_EQ(part.PendingCode(), 0);
    EXPECT_FALSE(part.IsPendingCopy());  // the way of pasting stays as the user set it
    // The part built by the fixture and the document's own keep separate pending codes, although
    // they work on the same rows.
    EXPECT_EQ(doc.GetCodings().PendingCode(), 0);  // the document's own part was not asked

    // The document forgets a pending code that is deleted or whose project closes.
    doc.GetCodings().SetPendingCodings(dread, true);
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, dread));
    // Otherwise a later paste would look for the codings of a code that is gone.
    EXPECT_EQ(doc.GetCodings().PendingCode(), 0);
    doc.GetCodings().SetPendingCodings(fear, false);
    Reopen();
    EXPECT_EQ(doc.GetCodings().PendingCode(), 0);
    // Only the code is forgotten on closing; the choice to move is still set.
    EXPECT_FALSE(doc.GetCodings().IsPendingCopy());
}

// ---- What a batch tells adds up to what the code gains ---------------------------------

namespace {

// The ways a batch reaches a code: as segments built in memory, or as the pending codings of Joy,
// copied or moved.
enum class Handing { Segments, PastedCopies, PastedMoves };

// One batch with the expected tally and its text. Made counts new codings, joined the segments
// that went into codings Fear had, and merged those codings of Fear that were taken in by another.
struct TallyCase {
    const char* name;
    Handing handing;
    bool bridge;  // a segment meets two codings Fear had
    qint32 made, joined, merged;
    const char* told;
};

}  // namespace

TEST_F(CodingsOpsTest, TheTallyOfEveryBatchAddsUpToTheCodingsTheCodeGains)
{
    const TallyCase cases[] = {
        {"segments, nothing merged", Handing::Segments, false, 2, 2, 0, "2 codings made, 2 merged into existing ones (widened where needed)"},
        {"segments bridging two", Handing::Segments, true, 2, 2, 1,
         "2 codings made, 2 merged into existing ones (widened where needed), 1 existing ones merged into others"},
        {"copies, nothing merged", Handing::PastedCopies, false, 2, 2, 0,
         "2 codings made, 2 merged into existing ones (widened where needed)"},
        {"copies bridging two", Handing::PastedCopies, true, 2, 2, 1,
         "2 codings made, 2 merged into existing ones (widened where needed), 1 existing ones merged into others"},
        {"moves, nothing merged", Handing::PastedMoves, false, 2, 2, 0,
         "4 coded segments moved: 2 as new codings, 2 merged into existing ones (widened where needed)"},
        {"moves bridging two", Handing::PastedMoves, true, 2, 2, 1,
         "4 coded segments moved: 2 as new codings, 2 merged into existing ones (widened where needed), 1 existing ones merged into "
         "others"},
    };
    // Counts the rows of the code, so that the code's stored counter can be checked against it.
    const auto codingsOf = [this](qint32 code) {
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, codings);
        return qint32(codings.size());
    };
    for (const TallyCase& test : cases) {
        SCOPED_TRACE(test.name);
        QList<qint32> all;
        db().GetAllKeys(ObjectKind::Codings, all);
        // The cases share one project, so each starts with no codings at all.
        ASSERT_TRUE(doc.DeleteCodings(all));
        // Fear has "Alpha", "gamma" and "Second". Handed over: "Alpha beta
        // gamma" (or only "pha"), "Second" again, and two segments Fear
        // does not touch.
        ASSERT_TRUE(Code(fear, 0, 5) && Code(fear, 11, 16) && Code(fear, 18, 24));
        // Without the bridge, 2-4 lies inside "Alpha" and joins it. With it, 0-16 meets both
        // "Alpha" and "gamma", widens one and takes in the other. 18-24 equals "Second" and joins
        // it, and the last two are new.
        const QList<CodingRecord> segments = {Segment(joy, test.bridge ? 0 : 2, test.bridge ? 16 : 4),
                                              Segment(joy, 18, 24), Segment(joy, 41, 46),
                                              Segment(joy, 0, 5, other)};
        const qint32 before = codingsOf(fear);
        CodingTally tally;
        if (test.handing == Handing::Segments) {
            tally = doc.GetCodings().CodeSegments(segments, fear, 50);
        } else {
            // Pasting works on stored codings, so the segments are first coded with Joy.
            for (const CodingRecord& segment : segments)
                ASSERT_TRUE(Code(joy, segment.StartChar, segment.FinishChar, segment.TextID));
            doc.GetCodings().SetPendingCodings(joy, test.handing == Handing::PastedCopies);
            ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear, &tally), joy);
        }
        const qint32 after = codingsOf(fear);
        // Fear starts with three codings. Without the bridge it ends with 3 + 2 = 5, with it 3 + 2
        // - 1 = 4.
        EXPECT_EQ(tally.made - tally.merged, after - before);
        // Each segment handed over is either made or joined, so none is missing from what the user
        // is told. Merged codings are Fear's own and no part of this sum.
        EXPECT_EQ(tally.made + tally.joined, qint32(segments.size()));
        EXPECT_EQ(std::make_tuple(tally.made, tally.joined, tally.merged),
                  std::make_tuple(test.made, test.joined, test.merged));
        EXPECT_EQ(CodingTallyText(tally, test.handing == Handing::PastedMoves), QString::fromUtf8(test.told));
        EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), after);
        // Copies leave Joy its codings, moves take them all.
        EXPECT_EQ(codingsOf(joy), test.handing == Handing::PastedCopies ? qint32(segments.size()) : 0);
    }
}

// The text names the codings made and leaves out the joined and merged parts when they are 0. For
// a move it starts with the sum of made and joined, so 3 and 2 give 5 segments. The places whose
// joined comment was cut follow as lines.
TEST_F(CodingsOpsTest, TheTallyTextsInEnglishAndGerman)
{
    // Ten places are two more than the text lists: eight lines appear, then a line for the other
    // two.
    QStringList tenPlaces;
    for (int i = 1; i <= 10; ++i)
        tenPlaces.append(QString::number(i));
    // The tally's values are made, joined, merged and the places where a joined comment was cut at
    // 127 characters.
    struct Case {
        CodingTally tally;
        bool moved;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {{3, 0, 0, {}}, false, "3 codings made", "3 Codierungen erstellt"},
        {{3, 2, 0, {}}, false, "3 codings made, 2 merged into existing ones (widened where needed)",
         "3 Codierungen erstellt, 2 in vorhandene übernommen (wo nötig erweitert)"},
        {{3, 2, 1, {}}, false, "3 codings made, 2 merged into existing ones (widened where needed), 1 existing ones merged into others",
         "3 Codierungen erstellt, 2 in vorhandene übernommen (wo nötig erweitert), 1 vorhandene in anderen aufgegangen"},
        {{3, 2, 0, {}}, true, "5 coded segments moved: 3 as new codings, 2 merged into existing ones (widened where needed)",
         "5 codierte Segmente verschoben: 3 als neue Codierungen, 2 in vorhandene übernommen (wo nötig erweitert)"},
        {{3, 2, 4, {}}, true,
         "5 coded segments moved: 3 as new codings, 2 merged into existing ones (widened where needed), 4 existing ones merged into others",
         "5 codierte Segmente verschoben: 3 als neue Codierungen, 2 in vorhandene übernommen (wo nötig erweitert), 4 vorhandene in "
         "anderen aufgegangen"},
        {{0, 2, 0, {QStringLiteral("First: Fear"), QStringLiteral("Second: Joy")}}, false,
         "0 codings made, 2 merged into existing ones (widened where needed)\n2 joined comments were longer than the 127 "
         "characters a comment holds and were cut at its end:\nFirst: Fear\nSecond: Joy",
         "0 Codierungen erstellt, 2 in vorhandene übernommen (wo nötig erweitert)\n2 zusammengeführte Kommentare waren "
         "länger als die 127 Zeichen eines Kommentars und wurden am Ende gekürzt:\nFirst: Fear\nSecond: Joy"},
        {{1, 0, 0, {QStringLiteral("First: Fear")}}, false,
         "1 codings made\n1 joined comment was longer than the 127 characters a comment holds and was cut at its "
         "end:\nFirst: Fear",
         "1 Codierungen erstellt\n1 zusammengeführter Kommentar war länger als die 127 Zeichen eines Kommentars und "
         "wurde am Ende gekürzt:\nFirst: Fear"},
        // A long list ends with how many more it holds: the count stays exact.
        {{0, 10, 0, tenPlaces}, false,
         "0 codings made, 10 merged into existing ones (widened where needed)\n10 joined comments were longer than the "
         "127 characters a comment holds and were cut at its end:\n1\n2\n3\n4\n5\n6\n7\n8\nand 2 more",
         "0 Codierungen erstellt, 10 in vorhandene übernommen (wo nötig erweitert)\n10 zusammengeführte Kommentare "
         "waren länger als die 127 Zeichen eines Kommentars und wurden am Ende gekürzt:\n1\n2\n3\n4\n5\n6\n7\n8\nund 2 "
         "weitere"},
    };
    // Language 1 is English and 0 German. The whole table runs under each.
    for (const int language : {1, 0}) {
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), language));
        for (const Case& test : cases)
            EXPECT_EQ(CodingTallyText(test.tally, test.moved),
                      QString::fromUtf8(language == 1 ? test.english : test.german));
    }
    // The string store is global, so it is opened in English again for the tests that follow.
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
}

// ---- Handing segments to a code keeps every coded character ------------------------

namespace {

using Coverage = std::map<qint32, std::set<qint32>>;  // document -> characters

// The commands that hand segments to a code. The first three are batches with one action each; the
// last moves coding by coding.
enum class Command { CodeSegments, InsertCopies, InsertMoved, MoveEach };

// A command to run on the same starting codings and whether one undo takes it back.
struct UnionCase {
    const char* name;
    Command command;
    bool undoable;  // the command is one coding action that an undo takes back
};

}  // namespace

TEST_F(CodingsOpsTest, CodingsHandedToACodeWidenItsCodingsAndAnUndoPutsThemBack)
{
    // Collects the characters a code covers in each document. The finish is not included, and a
    // set counts a character once even if two codings hold it.
    const auto covered = [this](qint32 code) {
        Coverage characters;
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, codings);
        for (const qint32 coding : std::as_const(codings))
            for (qint32 c = Int(ObjectKind::Codings, coding, CodingField::StartChar);
                 c < Int(ObjectKind::Codings, coding, CodingField::FinishChar); ++c)
                characters[Int(ObjectKind::Codings, coding, CodingField::Document)].insert(c);
        return characters;
    };
    // Counts the characters of the first map that the second lacks. Against an empty map this is
    // simply the number of characters covered.
    const auto missing = [](const Coverage& wanted, const Coverage& held) {
        qint32 count = 0;
        for (const auto& [document, characters] : wanted)
            for (const qint32 c : characters)
                count += held.count(document) && held.at(document).count(c) ? 0 : 1;
        return count;
    };
    // The stored rows in any order: of documents, codings, and the codes'
    // stored counts (those kept in memory are counted afresh after a reopen).
    const auto state = [this] {
        // The codes' rows are left out and only their stored count is added, because their other
        // counters are kept in memory and differ after a reopen.
        QStringList rows = Rows(ObjectKind::Documents) + Rows(ObjectKind::Codings);
        for (const qint32 code : {joy, fear, dread})
            rows.append(QStringLiteral("code %1: %2").arg(code).arg(Int(ObjectKind::Codes, code, CodeField::Codes)));
        rows.sort();
        return rows;
    };
    const UnionCase cases[] = {
        {"code the segments", Command::CodeSegments, true},
        {"insert copied codings", Command::InsertCopies, true},
        {"move codings here", Command::InsertMoved, true},
        {"each coding moved onto the code", Command::MoveEach, false},
    };
    // The whole table runs twice, the second time closing the project between command and undo,
    // which shows that the undo reads its record from the file.
    for (const bool reopen : {false, true}) {
        for (const UnionCase& test : cases) {
            SCOPED_TRACE(std::string(test.name) + (reopen ? ", undone after a reopen" : ""));
            QList<qint32> all;
            db().GetAllKeys(ObjectKind::Codings, all);
            ASSERT_TRUE(doc.DeleteCodings(all));
            // Fear has A 2-8 (weight 80, a comment), B 12-15, C 19-24, D 28-31
            // and E 34-38. Handed over: inside A, around B, across C, between
            // D and E, and one where Fear has nothing.
            CodingRecord a = Segment(fear, 2, 8);
            // A weight and a comment unlike those of the handed segments, so that the checks show
            // whose values the merged coding keeps.
            a.Weight = 80;
            qint32 action = 0;
            doc.GetCodings().AddCoding(a, action, OverlapMode::Replace, nullptr, false);
            ASSERT_TRUE(a.ID && doc.SetCodingComment(a.ID, QStringLiteral("mine")));
            ASSERT_TRUE(Code(fear, 12, 15) && Code(fear, 19, 24) && Code(fear, 28, 31) && Code(fear, 34, 38));
            // Against Fear's codings: 3-6 changes nothing, 11-16 widens 12-15, 22-26 widens 19-24
            // to 19-26, 30-35 joins 28-31 and 34-38 to 28-38, and 0-5 in the other document is
            // new.
            const QList<CodingRecord> segments = {Segment(joy, 3, 6), Segment(joy, 11, 16), Segment(joy, 22, 26),
                                                  Segment(joy, 30, 35), Segment(joy, 0, 5, other)};
            QList<qint32> handed;
            // The other commands need the segments as stored codings of Joy.
            if (test.command != Command::CodeSegments)
                for (const CodingRecord& segment : segments)
                    handed.append(Code(joy, segment.StartChar, segment.FinishChar, segment.TextID));
            // What Fear must cover afterwards: its own characters and those of each segment,
            // worked out apart from the merge rules.
            Coverage wanted = covered(fear);
            for (const CodingRecord& segment : segments)
                for (qint32 c = segment.StartChar; c < segment.FinishChar; ++c)
                    wanted[segment.TextID].insert(c);
            const QStringList before = state();
            // Five codings: A to E.
            const qint32 fearBefore = Int(ObjectKind::Codes, fear, CodeField::Codes);
            // A to E cover 6 + 3 + 5 + 3 + 4 = 21 characters. The number is used only in the
            // message of a failure.
            const qint32 coveredBefore = missing(covered(fear), {});

            switch (test.command) {
            case Command::CodeSegments:
                // Only the segment in the other document is new; the other four join codings of
                // Fear.
                EXPECT_EQ(doc.GetCodings().CodeSegments(segments, fear, 50).made, 1);
                break;
            case Command::InsertCopies:
            case Command::InsertMoved:
                // The same paste for both, told apart by the flag that chooses copying.
                doc.GetCodings().SetPendingCodings(joy, test.command == Command::InsertCopies);
                ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
                break;
            case Command::MoveEach:
                // Each move is a command of its own, so no single undo can take back all five and
                // the undo part is skipped.
                for (const qint32 coding : std::as_const(handed))
                    ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(coding, fear));
                break;
            }
            // Every character Fear or a handed segment covered is Fear's, and
            // no more: the codings met became one over their union.
            const Coverage after = covered(fear);
            EXPECT_EQ(missing(wanted, after), 0) << "characters lost, of " << coveredBefore << " Fear covered";
            // The first check finds lost characters, this one also any that Fear gained without a
            // segment covering them.
            EXPECT_EQ(after, wanted);
            // A took the inside segment and stays the user's; E went into D.
            EXPECT_EQ(Int(ObjectKind::Codings, a.ID, CodingField::StartChar), 2);
            // The segment 3-6 lay inside, so A's extent is unchanged, and so are its weight and
            // comment.
            EXPECT_EQ(Int(ObjectKind::Codings, a.ID, CodingField::FinishChar), 8);
            EXPECT_EQ(Int(ObjectKind::Codings, a.ID, CodingField::Weight), 80);
            EXPECT_EQ(doc.GetQueries().FieldText(ObjectKind::Codings, a.ID, CodingField::Comment),
                      QStringLiteral("mine"));
            // The new coding in the other document makes up for E, which D took in: 5 + 1 - 1 = 5.
            EXPECT_EQ(Int(ObjectKind::Codes, fear, CodeField::Codes), fearBefore);  // one made, one merged away
            // Copies leave Joy its codings; moves take them all.
            EXPECT_EQ(covered(joy).empty(), test.command != Command::InsertCopies);
            if (!test.undoable)
                continue;

            if (reopen)
                Reopen();
            if (test.command == Command::InsertMoved && !reopen) {
                // A refused write undoes nothing: the moved codings cannot come back.
                const QStringList done = state();
                // Undoing a move has to insert Joy's codings again. With inserts refused, the
                // whole undo has to stay out, including the narrowing of Fear's widened codings.
                ExpectRefusedWrite(RefuseInsert("Codings"), [&] {
                    EXPECT_FALSE(doc.GetCodings().UndoCodingAction(0));
                    EXPECT_EQ(state(), done);
                    // The browser's edit is stored before the undo reads the codings.
                    EXPECT_EQ(log.Take(), Calls{"frame.CommitDocumentEdits()"});
                });
            }
            // An action with its undo record can restore each coding it changed, so the list is
            // empty.
            EXPECT_TRUE(doc.GetCodings().UnrestorableCodings(0).isEmpty());
            ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
            EXPECT_EQ(state(), before);
            // Compared a second time from the file, to show that the restored rows were stored and
            // not only held in memory.
            Reopen();
            EXPECT_EQ(state(), before);
        }
    }
}

// Without an undo record, UnrestorableCodings names the codings an action changed but cannot put
// back, found by their sharing the action's time. UndoCodingAction then removes only the action's
// own codings.
TEST_F(CodingsOpsTest, AnActionStoredWithoutAnUndoRecordNamesTheCodingsItCannotRestore)
{
    // An action as an earlier version stored it: the segments replaced the
    // extent of the codings they met, which took the action's time, and no
    // record of what they were is kept.
    QDateTime now(QDate(2024, 3, 1), QTime(9, 0));
    // The clock reads the local variable by reference, so each change of now below moves the
    // document's time.
    doc.SetClock([&now] { return now; });
    const qint32 earlier = Code(fear, 41, 45);
    now = now.addSecs(60);
    // Coded an hour before the action. Only when the action replaces its extent does it take the
    // action's time.
    const qint32 replaced = Code(fear, 12, 15);
    now = now.addSecs(3600);
    qint32 action = 0;
    // 0-5 in the other document is new and gives the action its number. 11-16 overlaps the stored
    // 12-15, and under Replace that coding takes the new extent without becoming part of the
    // action.
    for (CodingRecord segment : {Segment(fear, 0, 5, other), Segment(fear, 11, 16)})
        doc.GetCodings().AddCoding(segment, action, OverlapMode::Replace, nullptr, false);
    ASSERT_NE(action, 0);
    // Taking the record away leaves the project in the state of an action stored without one.
    ForgetUndoRecord(action);
    EXPECT_EQ(doc.GetCodings().UnrestorableCodings(0), QList<qint32>{replaced});
    // Actions of single codings changed nothing, nor does a later coding
    // stamped with an action's time count for it.
    EXPECT_TRUE(doc.GetCodings().UnrestorableCodings(1).isEmpty());
    // The places 1 and 2 are the two single codings. Neither changed an existing coding, so
    // nothing is named for them.
    EXPECT_TRUE(doc.GetCodings().UnrestorableCodings(2).isEmpty());
    // The undo still takes back what it knows: the action's own coding.
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, action));
    // The replaced coding stays, with the extent 11-16 that the action gave it.
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, earlier) && db().HasRow(ObjectKind::Codings, replaced));

    // A stored record that this version cannot read refuses the undo.
    action = 0;
    // Touches none of the codings of Fear in this document, so it becomes a new one with an action
    // and a record of its own.
    CodingRecord segment = Segment(fear, 20, 30);
    doc.GetCodings().AddCoding(segment, action, OverlapMode::Replace, nullptr, false);
    // An earlier version kept its records among the settings.
    ForgetUndoRecord(action);
    // The length 4 is given because the data starts with zero bytes; read as a plain C string it
    // would be empty.
    ASSERT_TRUE(doc.WriteSettingData(QStringLiteral("CodingUndo_%1").arg(action), QByteArray("\x00\x00\x00\x09", 4)));
    const QStringList before = Snapshot();
    EXPECT_FALSE(doc.GetCodings().UndoCodingAction(0));
    // A record that cannot be read stops the undo before anything is removed, so even the action's
    // own coding stays.
    EXPECT_EQ(Snapshot(), before);
}
