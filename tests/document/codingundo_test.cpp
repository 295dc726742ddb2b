// The undo of coding actions against later work: an undo takes back its own
// action and nothing done after it, keeps a later comment or weight, refuses
// where later work stands in the way and never leaves two codings of one
// code overlapping; a selection over two codings joins them, and the
// comments of codings merged away stay said.

#include "codingstest.h"

#include "document/codings.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "store/rowbuffer.h"
#include "store/topicdatabase.h"

#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace doctest;

namespace {

/// What a coding is to the user: where it is, its weight and its comment.
struct Held {
    qint32 document = 0;
    qint32 code = 0;
    qint32 start = 0;
    qint32 finish = 0;
    qint32 weight = 0;
    QString comment;

    auto Place() const { return std::tie(document, code, start, finish); }
    bool operator==(const Held& other) const = default;
};

using Table = std::map<qint32, Held>;  // coding -> what it is

std::ostream& operator<<(std::ostream& out, const Held& held)
{
    return out << held.document << '/' << held.code << ' ' << held.start << '-' << held.finish << " w" << held.weight
               << " \"" << held.comment.toStdString() << '"';
}

class CodingUndoTest : public CodingsTest {
protected:
    qint32 Int(qint32 topic, qint32 key, qint32 field) { return db().GetIntValue(topic, key, field); }
    bool DeleteAllCodings()
    {
        QList<qint32> all;
        db().GetAllKeys(ObjectKind::Codings, all);
        return all.isEmpty() || doc.DeleteCodings(all);
    }
    /// Every field of every coding, in the order of their keys.
    QStringList CodingRows()
    {
        QStringList rows = Rows(ObjectKind::Codings);
        std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
            return a.section(u':', 0, 0).toInt() < b.section(u':', 0, 0).toInt();
        });
        return rows;
    }
    QString Comment(qint32 coding)
    {
        return doc.GetQueries().FieldText(ObjectKind::Codings, coding, CodingField::Comment);
    }
    Table Codings()
    {
        Table table;
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        for (const qint32 key : std::as_const(keys))
            table[key] = {Int(ObjectKind::Codings, key, CodingField::Document),
                          Int(ObjectKind::Codings, key, CodingField::Code),
                          Int(ObjectKind::Codings, key, CodingField::StartChar),
                          Int(ObjectKind::Codings, key, CodingField::FinishChar),
                          Int(ObjectKind::Codings, key, CodingField::Weight), Comment(key)};
        return table;
    }
    /// The characters of each document the code holds.
    std::map<qint32, std::set<qint32>> Covered(qint32 code)
    {
        std::map<qint32, std::set<qint32>> characters;
        for (const auto& [key, held] : Codings())
            if (held.code == code)
                for (qint32 c = held.start; c < held.finish; ++c)
                    characters[held.document].insert(c);
        return characters;
    }
    /// The newest coding action and its code; 0 when there is none.
    qint32 NewestAction(qint32* code = nullptr)
    {
        qint32 ofAction = 0;
        const qint32 action = doc.GetCodings().FindPreviousAction(ofAction, 0);
        if (code)
            *code = ofAction;
        return action;
    }
    qint32 ActionAt(qint32 n)
    {
        qint32 code = 0;
        qint32 action = 0;
        for (qint32 i = 0; i <= n; ++i) {
            action = doc.GetCodings().FindPreviousAction(code, action);
            if (action == 0)
                break;
        }
        return action;
    }
    /// Where the action stands in the undo list, counted from the newest; -1
    /// when it is not listed.
    qint32 ActionIndex(qint32 action)
    {
        for (qint32 n = 0;; ++n) {
            const qint32 at = ActionAt(n);
            if (at == action || at == 0)
                return at == action ? n : -1;
        }
    }
    /// The undo of the n-th action, which must be refused and change no
    /// coding: what it said.
    QString RefusedUndo(qint32 n)
    {
        const QStringList before = CodingRows();
        QString refusal;
        EXPECT_FALSE(doc.GetCodings().UndoCodingAction(n, &refusal));
        EXPECT_EQ(CodingRows(), before) << "a refused undo changed the codings";
        EXPECT_FALSE(refusal.isEmpty());
        return refusal;
    }
    /// Two codings of one code in one place that overlap, as "a b" lines.
    QStringList Overlaps()
    {
        QStringList found;
        const Table table = Codings();
        for (auto a = table.cbegin(); a != table.cend(); ++a)
            for (auto b = std::next(a); b != table.cend(); ++b)
                if (a->second.document == b->second.document && a->second.code == b->second.code &&
                    CodingExtentsConflict({a->second.start, a->second.finish, 0, 0},
                                          {b->second.start, b->second.finish, 0, 0}, false))
                    found.append(QStringLiteral("%1 %2").arg(a->first).arg(b->first));
        return found;
    }
    /// Counters that do not equal the codings they count, one line each.
    /// The documents a code has are counted in memory only: a reopen of
    /// this project counts them afresh only where the options ask for it.
    QStringList WrongCounters(bool inMemoryToo = true, std::vector<qint32> codes = {},
                              std::vector<qint32> documents = {})
    {
        if (codes.empty())
            codes = {joy, fear, dread};
        if (documents.empty())
            documents = {document, other};
        QStringList wrong;
        const Table table = Codings();
        for (const qint32 code : codes) {
            qint32 codings = 0;
            std::set<qint32> documents;
            for (const auto& [key, held] : table)
                if (held.code == code) {
                    ++codings;
                    documents.insert(held.document);
                }
            if (Int(ObjectKind::Codes, code, CodeField::Codes) != codings)
                wrong.append(QStringLiteral("codings of code %1").arg(code));
            if (inMemoryToo && Int(ObjectKind::Codes, code, CodeFrequencyField::DocumentCount) != qint32(documents.size()))
                wrong.append(QStringLiteral("documents of code %1: %2, not %3")
                                 .arg(code)
                                 .arg(Int(ObjectKind::Codes, code, CodeFrequencyField::DocumentCount))
                                 .arg(documents.size()));
        }
        for (const qint32 inDocument : documents) {
            const auto codings = std::count_if(table.cbegin(), table.cend(),
                                               [&](const auto& entry) { return entry.second.document == inDocument; });
            if (Int(ObjectKind::Documents, inDocument, DocumentField::Codes) != codings)
                wrong.append(QStringLiteral("codings of document %1").arg(inDocument));
        }
        return wrong;
    }

public:
    // The steps before a refused undo, each after Joy 0-10, Bee 20-30 and
    // Bee 35-45: the action to undo, counted from the newest.
    qint32 MoveBeeHereAndDeleteIt(qint32 bee)
    {
        doc.GetCodings().SetPendingCodings(bee, false);
        EXPECT_EQ(doc.GetCodings().PastePendingCodings(joy), bee);
        EXPECT_TRUE(doc.DeleteItem(ObjectKind::Codes, bee));
        return 0;
    }
    qint32 MoveOneOfBeeAndDeleteIt(qint32 bee)
    {
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, bee, codings);
        std::sort(codings.begin(), codings.end());
        EXPECT_TRUE(!codings.isEmpty() && doc.GetCodings().MoveCodingToCode(codings.first(), joy));
        EXPECT_TRUE(doc.DeleteItem(ObjectKind::Codes, bee));
        return 0;
    }
    /// Joy's codings as an earlier version stored them, each its own action
    /// without a record.
    void ForgetJoysRecords()
    {
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, joy, codings);
        for (const qint32 coding : std::as_const(codings))
            ForgetUndoRecord(Int(ObjectKind::Codings, coding, 1));
    }
    qint32 JoinUnrecorded(qint32)
    {
        EXPECT_NE(Code(joy, 30, 40), 0);
        ForgetJoysRecords();
        // Joins 0-10 and 30-40 into the first, which makes no action.
        EXPECT_NE(Code(joy, 5, 35), 0);
        return 2;
    }
    qint32 WidenUnrecorded(qint32)
    {
        ForgetJoysRecords();
        // The batch is an action of its own, which made no coding.
        EXPECT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 5, 15)}, joy, 50).joined, 1);
        return 3;
    }
};

}  // namespace

// ---- Later work and the undo of an older action -----------------------------------

TEST_F(CodingUndoTest, AnUndoRefusesWhereALaterEditChangedACodingItWouldPutBack)
{
    // Joy holds 0-10. Code the segments widens it to 0-20 and makes 30-35;
    // a selection of 15-20 then gives it that extent, and 0-10 is coded
    // again. Putting 0-10 back would lay two equal codings over each other.
    const qint32 first = Code(joy, 0, 10);
    ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 5, 20), Segment(joy, 30, 35)}, joy, 50).made,
              1);
    const qint32 batch = NewestAction();
    ASSERT_EQ(Int(ObjectKind::Codings, first, CodingField::FinishChar), 20);
    ASSERT_EQ(Code(joy, 15, 20), first);  // a resize makes no coding of its own
    ASSERT_EQ(Int(ObjectKind::Codings, first, CodingField::StartChar), 15);
    const qint32 again = Code(joy, 0, 10);
    ASSERT_NE(again, 0);
    ASSERT_EQ(ActionAt(1), batch);

    const QString refusal = RefusedUndo(1);
    EXPECT_TRUE(Overlaps().isEmpty());
    EXPECT_EQ(refusal,
              QStringLiteral("The coding action \"Joy  (1)\" was not undone: work done after it stands in the way, and "
                             "undoing it would take that work back. Nothing was changed.\n"
                             "First: 15-20 of \"Joy\": changed, merged or deleted since\n"
                             "First: 0-10 of \"Joy\": coded again on the code since"));
    // Without the later coding of 0-10 the resize alone still stands in the way.
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, again));
    EXPECT_TRUE(RefusedUndo(0).contains(QStringLiteral("First: 15-20 of \"Joy\": changed, merged or deleted since")));
    EXPECT_TRUE(WrongCounters().isEmpty());
}

TEST_F(CodingUndoTest, AnOlderActionWaitsForTheLaterOneThatChangedItsCodings)
{
    // Code the segments makes Fear's 0-5 and widens its 12-15; Insert
    // copied codings then widens both of those. The older undo would take
    // back what the insert put on them.
    const qint32 older = Code(fear, 12, 15);
    ASSERT_TRUE(doc.SetCodingComment(older, QStringLiteral("older")));
    const QStringList beforeBatch = CodingRows();
    ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 0, 5), Segment(joy, 11, 16)}, fear, 50).made,
              1);
    const qint32 batch = NewestAction();
    const QStringList afterBatch = CodingRows();
    ASSERT_TRUE(Code(joy, 3, 8) && Code(joy, 14, 20) && Code(joy, 30, 40, other));
    doc.GetCodings().SetPendingCodings(joy, true);
    ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
    const qint32 insert = NewestAction();
    ASSERT_GT(insert, batch);
    ASSERT_EQ(ActionAt(4), batch);  // three single codings of Joy lie between them
    EXPECT_EQ(Int(ObjectKind::Codings, older, CodingField::FinishChar), 20);

    const QString refusal = RefusedUndo(4);
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Nothing was changed.\n"
                                                "Undo the later coding action \"Fear  (1)\" first.\n"
                                                "First: 0-8 of \"Fear\": changed by a later coding action\n"
                                                "First: 11-20 of \"Fear\": changed by a later coding action")))
        << refusal.toStdString();

    // Newest first, each undo gives back the table as it was before its action.
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(CodingRows(), afterBatch);
    Reopen();
    ASSERT_EQ(NewestAction(), batch);
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(CodingRows(), beforeBatch);
    EXPECT_EQ(Comment(older), QStringLiteral("older"));
    EXPECT_TRUE(WrongCounters(false).isEmpty());
}

TEST_F(CodingUndoTest, ALaterCommentOrWeightStaysAndOneOnTheActionsOwnCodingStandsInTheWay)
{
    struct Case {
        const char* name;
        bool onOwn;             // on the coding the action made, else on the one it widened
        const char* comment;    // typed after the action; null: none
        qint32 weight;          // given after the action; 0: none
        bool undone;
    };
    const Case cases[] = {
        {"a comment on the widened coding", false, "later", 0, true},
        {"a weight on the widened coding", false, nullptr, 90, true},
        {"both on the widened coding", false, "later", 90, true},
        {"a comment on the action's own coding", true, "later", 0, false},
        {"a weight on the action's own coding", true, nullptr, 90, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 widened = Code(fear, 10, 15);
        ASSERT_TRUE(doc.SetCodingWeight(widened, 30));
        ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 12, 20), Segment(joy, 30, 35)}, fear, 50)
                      .made,
                  1);
        const qint32 own = NewestAction();
        const qint32 edited = test.onOwn ? own : widened;
        if (test.comment) {
            ASSERT_TRUE(doc.ReplaceComment(ObjectKind::Codings, edited, QString::fromUtf8(test.comment)));
        }
        if (test.weight) {
            ASSERT_TRUE(doc.SetCodingWeight(edited, test.weight));
        }
        const Table before = Codings();

        QString refusal;
        EXPECT_EQ(doc.GetCodings().UndoCodingAction(0, &refusal), test.undone) << refusal.toStdString();
        if (!test.undone) {
            EXPECT_EQ(Codings(), before);
            EXPECT_TRUE(refusal.contains(QStringLiteral("First: 30-35 of \"Fear\": changed, merged or deleted since")))
                << refusal.toStdString();
            continue;
        }
        // The extent goes back, what was given since stays.
        EXPECT_FALSE(db().HasRow(ObjectKind::Codings, own));
        const Held back = Codings().at(widened);
        EXPECT_EQ(std::make_pair(back.start, back.finish), std::make_pair(10, 15));
        EXPECT_EQ(back.comment, QString::fromUtf8(test.comment ? test.comment : ""));
        EXPECT_EQ(back.weight, test.weight ? test.weight : 30);
    }
}

TEST_F(CodingUndoTest, AnUndoRefusesToPutBackAMovedCodingWhoseTextItsCodeHoldsAgain)
{
    const qint32 moved = Code(joy, 10, 20);
    ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(moved, fear));
    ASSERT_FALSE(db().HasRow(ObjectKind::Codings, moved));
    const qint32 move = NewestAction();
    const qint32 again = Code(joy, 15, 25);
    ASSERT_NE(again, 0);
    ASSERT_EQ(ActionAt(1), move);

    const QString refusal = RefusedUndo(1);
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("First: 15-25 of \"Joy\": coded again on the code since")))
        << refusal.toStdString();
    // Once that coding is undone, the move's undo brings the coding back.
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, moved));
    EXPECT_EQ(Int(ObjectKind::Codings, moved, CodingField::Code), joy);
    EXPECT_TRUE(Covered(fear).empty());
}

TEST_F(CodingUndoTest, AnActionStoredWithoutARecordWaitsForALaterActionThatMergedItsCodingAway)
{
    // An action of two codings as an earlier version stored it, without an
    // undo record; a later batch bridges an older coding and one of them.
    ASSERT_NE(Code(fear, 30, 35), 0);
    qint32 action = 0;
    CodingRecord one = Segment(fear, 10, 20);
    CodingRecord two = Segment(fear, 0, 5, other);
    doc.GetCodings().AddCoding(one, action, OverlapMode::Replace, nullptr, false);
    doc.GetCodings().AddCoding(two, action, OverlapMode::Replace, nullptr, false);
    ASSERT_TRUE(one.ID && two.ID);
    ForgetUndoRecord(action);
    ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 40, 45), Segment(joy, 18, 31)}, fear, 50)
                  .merged,
              1);
    ASSERT_FALSE(db().HasRow(ObjectKind::Codings, one.ID));
    ASSERT_EQ(ActionAt(1), action);

    // Its undo would leave the batch's undo a coding of an action undone.
    const QString refusal = RefusedUndo(1);
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Undo the later coding action \"Fear  (1)\" first.\n"
                                                "First: 10-20 of \"Fear\": changed by a later coding action")))
        << refusal.toStdString();
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, one.ID));
    EXPECT_FALSE(db().HasRow(ObjectKind::Codings, two.ID));
    EXPECT_TRUE(Overlaps().isEmpty());
    EXPECT_TRUE(WrongCounters(false).isEmpty());
}

// ---- A random walk of coding, editing and undoing --------------------------------

namespace {

/// The codings before and after an action of the walk.
struct ActionTrace {
    Table before;
    Table after;
    QStringList rowsBefore;
    QStringList rowsAfter;
};

}  // namespace

TEST_F(CodingUndoTest, ARandomWalkOfCodingAndUndoingKeepsLaterWorkAndNeverOverlaps)
{
    // Codes and documents the walk deletes are replaced by new ones.
    std::vector<qint32> codes = {joy, fear, dread};
    std::vector<qint32> documents = {document, other};
    qint32 made = 0;
    qint32 undone = 0;
    qint32 refused = 0;
    qint32 olderUndone = 0;
    for (const quint32 seed : {11u, 23u, 37u, 41u, 59u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&random](qint32 low, qint32 high) {
            return std::uniform_int_distribution<qint32>(low, high)(random);
        };
        const auto anyCoding = [&]() -> qint32 {
            QList<qint32> keys;
            db().GetAllKeys(ObjectKind::Codings, keys);
            return keys.isEmpty() ? 0 : keys.at(pick(0, qint32(keys.size()) - 1));
        };
        const auto segment = [&](qint32 code) {
            // A few extents come often: codings of one extent on several codes.
            static constexpr std::pair<qint32, qint32> kOften[] = {{0, 10}, {5, 15}, {20, 30}};
            const qint32 inDocument = documents[pick(0, 1)];
            if (pick(0, 2) == 0) {
                const auto [start, finish] = kOften[pick(0, 2)];
                return Segment(code, start, finish, inDocument);
            }
            const qint32 start = pick(0, kTextLength - 2);
            return Segment(code, start, std::min(kTextLength, start + pick(1, 14)), inDocument);
        };
        ASSERT_TRUE(DeleteAllCodings());
        std::map<qint32, ActionTrace> traces;
        bool reopened = false;
        for (int step = 0; step < 160; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const Table before = Codings();
            const QStringList rowsBefore = CodingRows();
            const qint32 newest = NewestAction();
            const qint32 op = pick(0, 15);
            const qint32 code = codes[pick(0, 2)];
            std::string did;
            if (op <= 2) {
                const CodingRecord chosen = segment(code);
                did = "select";
                Code(code, chosen.StartChar, chosen.FinishChar, chosen.TextID);
            } else if (op <= 4) {
                QList<CodingRecord> segments;
                for (qint32 i = pick(1, 4); i > 0; --i)
                    segments.append(segment(joy));
                did = "code the segments";
                (void)doc.GetCodings().CodeSegments(segments, code, pick(0, 100));
            } else if (op <= 6) {
                const qint32 source = codes[pick(0, 2)];
                did = op == 5 ? "insert copies" : "insert moved";
                doc.GetCodings().SetPendingCodings(source, op == 5);
                (void)doc.GetCodings().PastePendingCodings(code);
                doc.GetCodings().ForgetPendingCode();
            } else if (op == 7) {
                did = "move one";
                if (const qint32 coding = anyCoding())
                    (void)doc.GetCodings().MoveCodingToCode(coding, code);
            } else if (op == 8) {
                did = "comment";
                if (const qint32 coding = anyCoding())
                    (void)doc.ReplaceComment(ObjectKind::Codings, coding, QStringLiteral("note %1").arg(step));
            } else if (op == 9) {
                did = "weight";
                if (const qint32 coding = anyCoding())
                    (void)doc.SetCodingWeight(coding, pick(0, 100));
            } else if (op == 10) {
                did = "delete";
                if (const qint32 coding = anyCoding()) {
                    ASSERT_TRUE(doc.DeleteCodings({coding}));
                }
            } else if (op == 14) {
                // Fear is Dread's parent: it goes only once Dread went.
                const qint32 at = pick(0, 2);
                if (codes[at] == fear && std::count(codes.cbegin(), codes.cend(), dread))
                    continue;
                did = "delete a code";
                ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, codes[at]));
                CodeRecord record;
                record.name = QStringLiteral("Code %1").arg(++made);
                codes[at] = doc.NewCode(record);
                ASSERT_NE(codes[at], 0);
            } else if (op == 15) {
                if (pick(0, 2) != 0)
                    continue;
                did = "delete a document";
                const qint32 at = pick(0, 1);
                ASSERT_TRUE(doc.DeleteItem(ObjectKind::Documents, documents[at]));
                documents[at] = doc.NewDocument(group, QStringLiteral("Document %1").arg(++made), Text(), QString());
                ASSERT_NE(documents[at], 0);
            } else {
                const qint32 n = pick(0, op == 13 ? 4 : 0);
                const qint32 action = ActionAt(n);
                if (action == 0)
                    continue;
                did = "undo " + std::to_string(n);
                // The latest action with nothing done since gives back the table as it was.
                const auto trace = traces.find(action);
                const bool latest = n == 0 && trace != traces.end() && trace->second.rowsAfter == rowsBefore;
                QString refusal;
                if (!doc.GetCodings().UndoCodingAction(n, &refusal)) {
                    ++refused;
                    EXPECT_FALSE(latest) << "the latest action was not undone: " << refusal.toStdString();
                    EXPECT_FALSE(refusal.isEmpty());
                    EXPECT_EQ(CodingRows(), rowsBefore) << "a refused undo changed the codings";
                } else {
                    ++undone;
                    olderUndone += latest ? 0 : 1;
                    if (latest) {
                        EXPECT_EQ(CodingRows(), trace->second.rowsBefore);
                    }
                    ASSERT_NE(trace, traces.end());
                    // Field by field: what later work changed stays as it is
                    // now; what it left comes back as it was before the action.
                    const Table& was = trace->second.before;
                    const Table& left = trace->second.after;
                    const Table now = Codings();
                    for (const auto& [key, held] : before) {
                        SCOPED_TRACE("coding " + std::to_string(key));
                        const auto leftAt = left.find(key);
                        const auto wasAt = was.find(key);
                        if (leftAt == left.end()) {
                            EXPECT_EQ(now.count(key) ? now.at(key) : Held{}, held) << "made since and not kept";
                            continue;
                        }
                        if (held.Place() != leftAt->second.Place()) {
                            EXPECT_EQ(now.count(key) ? now.at(key) : Held{}, held) << "moved since and not kept";
                            continue;
                        }
                        if (wasAt == was.end()) {
                            EXPECT_EQ(now.count(key), 0u) << "a coding of the action stays";
                            continue;
                        }
                        ASSERT_EQ(now.count(key), 1u) << "a coding the action changed is gone";
                        Held expected = wasAt->second;
                        if (held.comment != leftAt->second.comment)
                            expected.comment = held.comment;
                        if (held.weight != leftAt->second.weight)
                            expected.weight = held.weight;
                        EXPECT_EQ(now.at(key), expected);
                    }
                    for (const auto& [key, held] : now) {
                        if (before.count(key))
                            continue;
                        // Back: only a coding the action took, as it was.
                        EXPECT_TRUE(was.count(key) && !left.count(key)) << "coding " << key << " never was";
                        if (was.count(key)) {
                            EXPECT_EQ(held, was.at(key));
                        }
                    }
                    // Text the action took is back on its code: an undo that
                    // cannot put it back (its code is gone) refuses. Where its
                    // document went, so did the text.
                    for (const auto& [key, held] : was) {
                        if (!left.count(key) && !before.count(key) &&
                            db().HasRow(ObjectKind::Documents, held.document)) {
                            EXPECT_EQ(now.count(key), 1u) << "coding " << key << " the action took is not back";
                        }
                    }
                }
            }
            if (const qint32 made = NewestAction(); made > newest)
                traces[made] = {before, Codings(), rowsBefore, CodingRows()};
            EXPECT_EQ(Overlaps(), QStringList()) << "after " << did;
            EXPECT_EQ(WrongCounters(!reopened, codes, documents), QStringList()) << "after " << did;
            if (HasFailure())
                return;
            if (pick(0, 40) == 0) {
                Reopen();
                reopened = true;
            }
        }
    }
    // The walk reached every end of the rule: undos of the latest action,
    // of older ones, and refusals.
    EXPECT_GT(undone - olderUndone, 0);
    EXPECT_GT(olderUndone, 0);
    EXPECT_GT(refused, 0);
}

// ---- A selection over codings of its code ------------------------------------------

TEST_F(CodingUndoTest, ASelectionResizesTheOneCodingItMeetsAndJoinsTwoOrMore)
{
    // Joy holds 10-20 (weight 80, comment "x") and 30-40 (comment "y").
    struct Case {
        const char* name;
        qint32 start, finish;
        std::vector<std::pair<qint32, qint32>> covered;  // Joy's codings afterwards
        const char* comment;                             // of the first
        qint32 weight;                                   // of the first
    };
    const Case cases[] = {
        {"inside one", 12, 15, {{12, 15}, {30, 40}}, "x", 50},
        {"across one", 15, 25, {{15, 25}, {30, 40}}, "x", 50},
        {"around one", 5, 25, {{5, 25}, {30, 40}}, "x", 50},
        {"between them", 20, 30, {{10, 20}, {20, 30}, {30, 40}}, "x", 80},
        {"inside both", 12, 38, {{10, 40}}, "x\n\ny", 80},
        {"across both", 5, 35, {{5, 40}}, "x\n\ny", 80},
        {"around both", 5, 45, {{5, 45}}, "x\n\ny", 80},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 first = Code(joy, 10, 20);
        const qint32 second = Code(joy, 30, 40);
        ASSERT_TRUE(doc.SetCodingWeight(first, 80) && doc.SetCodingComment(first, QStringLiteral("x")) &&
                    doc.SetCodingComment(second, QStringLiteral("y")));
        Code(joy, test.start, test.finish);
        std::vector<std::pair<qint32, qint32>> covered;
        for (const auto& [key, held] : Codings())
            covered.emplace_back(held.start, held.finish);
        std::sort(covered.begin(), covered.end());
        EXPECT_EQ(covered, test.covered);
        ASSERT_TRUE(db().HasRow(ObjectKind::Codings, first));
        EXPECT_EQ(Comment(first), QString::fromUtf8(test.comment));
        EXPECT_EQ(Int(ObjectKind::Codings, first, CodingField::Weight), test.weight);
        EXPECT_TRUE(WrongCounters().isEmpty());
    }
}

// ---- Comments of codings merged away ----------------------------------------------

TEST_F(CodingUndoTest, TheCommentsOfCodingsMergedAwayStayWithTheOneThatStaysUntilTheUndo)
{
    enum class Command { CodeSegments, InsertCopies, InsertMoved };
    const std::pair<const char*, Command> cases[] = {
        {"code the segments", Command::CodeSegments},
        {"insert copied codings", Command::InsertCopies},
        {"move codings here", Command::InsertMoved},
    };
    for (const auto& [name, command] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DeleteAllCodings());
        // Fear: A 0-5 "one", B 11-16 "two" (weight 77), C 20-25 "three".
        // One segment bridges A and B, one meets C; a copied coding brings
        // its own comment.
        const qint32 a = Code(fear, 0, 5);
        const qint32 b = Code(fear, 11, 16);
        const qint32 c = Code(fear, 20, 25);
        ASSERT_TRUE(doc.SetCodingComment(a, QStringLiteral("one")) && doc.SetCodingComment(b, QStringLiteral("two")) &&
                    doc.SetCodingWeight(b, 77) && doc.SetCodingComment(c, QStringLiteral("three")));
        const QStringList before = CodingRows();
        if (command == Command::CodeSegments) {
            ASSERT_EQ(doc.GetCodings()
                          .CodeSegments(QList<CodingRecord>{Segment(joy, 3, 13), Segment(joy, 22, 28),
                                                            Segment(joy, 0, 5, other)},
                                        fear, 50)
                          .merged,
                      1);
        } else {
            const qint32 bridge = Code(joy, 3, 13);
            const qint32 meet = Code(joy, 22, 28);
            ASSERT_TRUE(doc.SetCodingComment(meet, QStringLiteral("copied")));
            ASSERT_TRUE(bridge && Code(joy, 0, 5, other));
            doc.GetCodings().SetPendingCodings(joy, command == Command::InsertCopies);
            ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear), joy);
        }
        const Table after = Codings();
        ASSERT_FALSE(after.count(b));
        EXPECT_EQ(std::make_pair(after.at(a).start, after.at(a).finish), std::make_pair(0, 16));
        EXPECT_EQ(after.at(a).comment, QStringLiteral("one\n\ntwo"));
        EXPECT_EQ(after.at(a).weight, 50);  // its own
        EXPECT_EQ(after.at(c).comment,
                  command == Command::CodeSegments ? QStringLiteral("three") : QStringLiteral("three\n\ncopied"));

        ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
        if (command == Command::CodeSegments) {
            EXPECT_EQ(CodingRows(), before);
        } else {
            EXPECT_EQ(Comment(a), QStringLiteral("one"));
            EXPECT_EQ(Comment(b), QStringLiteral("two"));
            EXPECT_EQ(Int(ObjectKind::Codings, b, CodingField::Weight), 77);
            EXPECT_EQ(Comment(c), QStringLiteral("three"));
        }
    }
}

TEST_F(CodingUndoTest, AnUndoThatPutsBackARetrievedCodingRerunsTheRetrieval)
{
    Activate(ObjectKind::Documents, document);
    Activate(ObjectKind::Codes, fear);
    const qint32 widened = Code(fear, 10, 15);
    ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 12, 20), Segment(joy, 30, 35, other)}, fear, 50)
                  .made,
              1);
    retrieval.runs.clear();
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(Int(ObjectKind::Codings, widened, CodingField::FinishChar), 15);
    EXPECT_EQ(retrieval.runs.size(), 1u);
    // An undo that puts nothing back leaves the retrieval to the deletion's notices.
    ASSERT_TRUE(Code(fear, 40, 45));
    retrieval.runs.clear();
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_TRUE(retrieval.runs.empty());
}

// ---- What an undo cannot give back, or did not code ------------------------------

TEST_F(CodingUndoTest, AnUndoRefusesWhereItWouldTakeTextItCannotGiveBackOrDidNotCode)
{
    // Joy holds 0-10; the code Bee holds 20-30 and 35-45.
    struct Case {
        const char* name;
        qint32 (CodingUndoTest::*steps)(qint32 bee);  // the action to undo, counted from the newest
        const char* says;                             // a line of the refusal
    };
    const Case cases[] = {
        {"codings moved here from a code deleted since", &CodingUndoTest::MoveBeeHereAndDeleteIt,
         "First: 20-30: its code \"Bee\" was deleted since, so the coding cannot come back"},
        {"one coding moved from a code deleted since", &CodingUndoTest::MoveOneOfBeeAndDeleteIt,
         "First: 20-30: its code \"Bee\" was deleted since, so the coding cannot come back"},
        {"a selection that joined a coding of an action without a record", &CodingUndoTest::JoinUnrecorded,
         "First: 0-40 of \"Joy\": changed, merged or deleted since"},
        {"a batch whose every segment went into a coding of an action without a record",
         &CodingUndoTest::WidenUnrecorded, "First: 0-15 of \"Joy\": changed by a later coding action"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(DeleteAllCodings());
        CodeRecord bee;
        bee.name = QStringLiteral("Bee");
        const qint32 code = doc.NewCode(bee);
        ASSERT_NE(code, 0);
        ASSERT_NE(Code(joy, 0, 10), 0);
        ASSERT_TRUE(Code(code, 20, 30) && Code(code, 35, 45));
        const qint32 n = (this->*test.steps)(code);
        if (HasFailure())
            return;
        const auto covered = Covered(joy);
        const QString refusal = RefusedUndo(n);
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(test.says))) << refusal.toStdString();
        EXPECT_EQ(Covered(joy), covered);
        EXPECT_TRUE(WrongCounters(false).isEmpty());
    }
}

TEST_F(CodingUndoTest, TheUndoOfMovedCodingsGivesBackTheCommentItAppendedToOneOfTheSameExtent)
{
    // Joy holds 0-20 "on A"; Fear holds 0-20 "on B", the same extent, and 30-40.
    const qint32 a = Code(joy, 0, 20);
    const qint32 b = Code(fear, 0, 20);
    ASSERT_TRUE(a && b && Code(fear, 30, 40));
    ASSERT_TRUE(doc.SetCodingComment(a, QStringLiteral("on A")) && doc.SetCodingComment(b, QStringLiteral("on B")));
    const QStringList before = CodingRows();
    doc.GetCodings().SetPendingCodings(fear, false);
    ASSERT_EQ(doc.GetCodings().PastePendingCodings(joy), fear);
    ASSERT_FALSE(db().HasRow(ObjectKind::Codings, b));
    ASSERT_EQ(Comment(a), QStringLiteral("on A\n\non B"));
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(CodingRows(), before);
}

TEST_F(CodingUndoTest, ACommentCutWhenJoinedIsToldAndTheUndoGivesItBackWhole)
{
    // Fear's 0-5 and 11-16 carry comments of 120 characters; a segment
    // bridges them, another makes the batch an action of its own.
    const QString first = QString(120, u'a');
    const QString second = QString(120, u'b');
    enum class Command { CodeSegments, InsertMoved };
    const std::pair<const char*, Command> cases[] = {
        {"code the segments", Command::CodeSegments},
        {"move codings here", Command::InsertMoved},
    };
    for (const auto& [name, command] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 a = Code(fear, 0, 5);
        const qint32 b = Code(fear, 11, 16);
        ASSERT_TRUE(doc.SetCodingComment(a, first) && doc.SetCodingComment(b, second));
        const QStringList before = CodingRows();
        CodingTally tally;
        if (command == Command::CodeSegments) {
            tally = doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 3, 13), Segment(joy, 30, 35)},
                                                  fear, 50);
        } else {
            ASSERT_TRUE(Code(joy, 3, 13) && Code(joy, 30, 35));
            doc.GetCodings().SetPendingCodings(joy, false);
            ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear, &tally), joy);
        }
        ASSERT_FALSE(db().HasRow(ObjectKind::Codings, b));
        EXPECT_EQ(Comment(a).size(), kCodingCommentUnits);
        const QString place = QStringLiteral("First: Fear, paragraph 1, \"Alpha beta gamma\"");
        EXPECT_EQ(tally.cutComments, QStringList{place});
        EXPECT_TRUE(CodingTallyText(tally, command == Command::InsertMoved)
                        .endsWith(QStringLiteral("\n1 joined comment was longer than the 127 characters a comment "
                                                 "holds and was cut at its end:\n") + place))
            << CodingTallyText(tally).toStdString();
        ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
        if (command == Command::CodeSegments) {
            EXPECT_EQ(CodingRows(), before);
        } else {
            EXPECT_EQ(Comment(a), first);
            EXPECT_EQ(Comment(b), second);
        }
    }
}

TEST_F(CodingUndoTest, AMoveNamesEachCodingWhoseCommentItCutOnce)
{
    // Fear holds 0-16 and, in the second paragraph, 18-39. Joy's 0-5, 6-10
    // and 11-16 merge into the first, its 20-25 into the second; every
    // comment is 120 characters, so every merge makes one too long.
    const qint32 first = Code(fear, 0, 16);
    CodingRecord record = Segment(fear, 18, 39);
    record.StartPara = record.FinishPara = 2;
    qint32 action = 0;
    bool written = false;
    doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(first && written);
    const qint32 second = record.ID;
    char filler = 'a';
    for (const qint32 coding : {first, second, Code(joy, 0, 5), Code(joy, 6, 10), Code(joy, 11, 16), Code(joy, 20, 25)})
        ASSERT_TRUE(coding && doc.SetCodingComment(coding, QString(120, QLatin1Char(filler++))));

    CodingTally tally;
    doc.GetCodings().SetPendingCodings(joy, false);
    ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear, &tally), joy);
    ASSERT_EQ(Codings().size(), 2u);
    EXPECT_EQ(Comment(first).size(), kCodingCommentUnits);
    EXPECT_EQ(Comment(second).size(), kCodingCommentUnits);
    const QStringList places = {QStringLiteral("First: Fear, paragraph 1, \"Alpha beta gamma\""),
                                QStringLiteral("First: Fear, paragraph 2, \"Second paragraph here\"")};
    EXPECT_EQ(tally.cutComments, places);
    EXPECT_TRUE(CodingTallyText(tally, true)
                    .endsWith(QStringLiteral("\n2 joined comments were longer than the 127 characters a comment "
                                             "holds and were cut at its end:\n") + places.join(u'\n')))
        << CodingTallyText(tally, true).toStdString();
}

TEST_F(CodingUndoTest, ASelectionsJoinThatWouldCutACommentAsksFirstAndNoChangesNothing)
{
    // Joy's 0-5 and 11-16 carry comments of 120 characters in both
    // documents; a selection over 3-13 joins them into the first, whose
    // comment would keep 127 of the 242 characters. Nothing gives the rest
    // back, so the user is asked once, before anything is written.
    const QString own = QString(120, u'a');
    const QString joined = QString(120, u'b');
    struct Case {
        const char* name;
        bool twoRanges;  // a selection of two ranges, one in each document
        MessageAnswer answer;
    };
    const Case cases[] = {
        {"one coding added, No", false, MessageAnswer::No},
        {"one coding added, Yes", false, MessageAnswer::Yes},
        {"a selection of two ranges, No", true, MessageAnswer::No},
        {"a selection of two ranges, Yes", true, MessageAnswer::Yes},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(DeleteAllCodings());
        QList<qint32> kept;
        for (const qint32 inDocument : {document, other}) {
            const qint32 a = Code(joy, 0, 5, inDocument);
            const qint32 b = Code(joy, 11, 16, inDocument);
            ASSERT_TRUE(doc.SetCodingComment(a, own) && doc.SetCodingComment(b, joined));
            kept.append(a);
        }
        const QStringList before = CodingRows();
        messages.texts.clear();
        messages.AddAnswers({test.answer});
        if (test.twoRanges) {
            QList<CodingRecord> ranges = {Segment(joy, 3, 13), Segment(joy, 3, 13, other)};
            qint32 action = 0;
            bool belongs = false;
            EXPECT_EQ(doc.GetCodings().CodeSelection(ranges, action, belongs), test.answer == MessageAnswer::Yes);
        } else {
            Code(joy, 3, 13);
        }
        // One question, and no message after it: a Yes was told beforehand.
        ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        const QString& question = messages.texts.first();
        EXPECT_TRUE(question.contains(QStringLiteral(
            "First: Joy, paragraph 1, \"preview\": 115 characters of the joined comment would be cut")))
            << question.toStdString();
        EXPECT_EQ(question.contains(QStringLiteral("Second: Joy")), test.twoRanges) << question.toStdString();
        if (test.answer == MessageAnswer::No) {
            EXPECT_EQ(CodingRows(), before);
            continue;
        }
        const qsizetype codings = test.twoRanges ? 2 : 3;
        ASSERT_EQ(qsizetype(Codings().size()), codings);
        EXPECT_EQ(Comment(kept.first()), (own + QStringLiteral("\n\n") + joined).left(kCodingCommentUnits));
        EXPECT_EQ(Int(ObjectKind::Codings, kept.first(), CodingField::FinishChar), 16);
        if (test.twoRanges) {
            EXPECT_EQ(Comment(kept.last()), Comment(kept.first()));
        }
        EXPECT_TRUE(WrongCounters().isEmpty());
    }
}

// ---- A command whose every coding merged, and one selection as a whole --------------

TEST_F(CodingUndoTest, ACommandWhoseEveryCodingMergedIsUndoneFromTheListAndGivesEveryCommentBack)
{
    // Fear holds 0-5 and 11-16 in the first paragraph, with comments of 100
    // characters, and 18-39 in the second. Everything handed to Fear lands
    // in them: 3-13 bridges the first two, whose comments no longer fit
    // one; 20-25 lies inside the third. No coding of Fear is made.
    enum class Command { CodeSegments, InsertCopies, InsertMoved, MoveOne };
    const std::pair<const char*, Command> cases[] = {
        {"code the segments", Command::CodeSegments},
        {"insert copied codings", Command::InsertCopies},
        {"move codings here", Command::InsertMoved},
        {"one coding moved onto the code", Command::MoveOne},
    };
    for (const auto& [name, command] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 first = Code(fear, 0, 5);
        const qint32 second = Code(fear, 11, 16);
        const qint32 third = Code(fear, 18, 39);
        ASSERT_TRUE(doc.SetCodingComment(first, QString(100, u'x')) && doc.SetCodingComment(second, QString(100, u'y')) &&
                    doc.SetCodingComment(third, QString(20, u'z')));
        const qint32 bridge = command == Command::CodeSegments ? 0 : Code(joy, 3, 13);
        const qint32 inside = command == Command::CodeSegments ? 0 : Code(joy, 20, 25);
        if (command != Command::CodeSegments) {
            ASSERT_TRUE(bridge && inside && doc.SetCodingComment(bridge, QString(60, u'a')) &&
                        doc.SetCodingComment(inside, QString(60, u'b')));
        }
        const qint32 newest = NewestAction();
        Reopen();
        const QStringList before = CodingRows();
        // What each code covers: Fear gains what it is handed, and a move
        // takes it from Joy; no character is left on no code.
        std::map<qint32, std::set<qint32>> fearCovers = Covered(fear);
        std::map<qint32, std::set<qint32>> joyCovers = Covered(joy);
        for (const auto& [start, finish] : {std::pair{3, 13}, std::pair{20, 25}}) {
            if (command == Command::MoveOne && start == 20)
                continue;
            for (qint32 c = start; c < finish; ++c) {
                fearCovers[document].insert(c);
                if (command == Command::InsertMoved || command == Command::MoveOne)
                    joyCovers[document].erase(c);
            }
        }
        std::erase_if(joyCovers, [](const auto& entry) { return entry.second.empty(); });

        messages.texts.clear();
        CodingTally tally;
        switch (command) {
        case Command::CodeSegments:
            tally = doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 3, 13), Segment(joy, 20, 25)}, fear,
                                                  50);
            break;
        case Command::InsertCopies:
        case Command::InsertMoved:
            doc.GetCodings().SetPendingCodings(joy, command == Command::InsertCopies);
            ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear, &tally), joy);
            break;
        case Command::MoveOne: ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(bridge, fear)); break;
        }
        ASSERT_EQ(tally.made, 0);
        EXPECT_EQ(Covered(fear), fearCovers);
        EXPECT_EQ(Covered(joy), joyCovers);
        ASSERT_FALSE(db().HasRow(ObjectKind::Codings, second));
        ASSERT_EQ(Comment(first).size(), kCodingCommentUnits);
        const QString place = QStringLiteral("First: Fear, paragraph 1, \"Alpha beta gamma\"");
        if (command == Command::MoveOne) {
            ASSERT_EQ(messages.texts.size(), 1);
            EXPECT_TRUE(messages.texts.first().endsWith(place)) << messages.texts.first().toStdString();
        } else {
            EXPECT_EQ(tally.cutComments, QStringList{place});
        }

        // The command is the newest entry of the undo list, under its code,
        // also once the project was closed and opened again.
        Reopen();
        QStringList lines;
        ASSERT_TRUE(doc.GetCodings().BuildCodeRankingList(10, lines));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Fear  ("))) << lines.join(u'\n').toStdString();
        EXPECT_GT(NewestAction(), newest);
        ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
        EXPECT_EQ(CodingRows(), before);
        EXPECT_EQ(NewestAction(), newest);
        EXPECT_TRUE(WrongCounters(false).isEmpty());
    }
}

TEST_F(CodingUndoTest, AnActionWithoutCodingsKeepsItsPlaceAmongLaterActions)
{
    // Code the segments over Fear's 0-5 only widens it; Joy's 41-45, coded
    // after the project was opened again, is an action of its own after it.
    const qint32 widened = Code(fear, 0, 5);
    ASSERT_TRUE(doc.SetCodingComment(widened, QStringLiteral("mine")));
    const QStringList before = CodingRows();
    ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 3, 10)}, fear, 50).joined, 1);
    const qint32 batch = NewestAction();
    Reopen();
    const qint32 later = Code(joy, 41, 45);
    ASSERT_NE(later, 0);
    EXPECT_GT(NewestAction(), batch);
    EXPECT_EQ(ActionAt(1), batch);
    // The older action goes first, the later coding stays.
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(1));
    EXPECT_EQ(Int(ObjectKind::Codings, widened, CodingField::FinishChar), 5);
    EXPECT_TRUE(db().HasRow(ObjectKind::Codings, later));
    ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0));
    EXPECT_EQ(CodingRows(), before);
    EXPECT_EQ(NewestAction(), widened);  // the coding of 0-5, an action of its own
}

TEST_F(CodingUndoTest, ASelectionOfRangesThatCutOnlyTogetherIsAskedAboutBeforeAnythingIsWritten)
{
    // Joy holds 0-5, 11-16 and 20-25 with comments of 60 characters. 3-13
    // joins the first two (122 characters fit); 14-22 then meets what it
    // widened and 20-25: 184 characters, of which the comment keeps 127.
    // Either range alone joins two comments that fit.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::No ? "No" : "Yes");
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 a = Code(joy, 0, 5);
        const qint32 b = Code(joy, 11, 16);
        const qint32 c = Code(joy, 20, 25);
        ASSERT_TRUE(doc.SetCodingComment(a, QString(60, u'a')) && doc.SetCodingComment(b, QString(60, u'b')) &&
                    doc.SetCodingComment(c, QString(60, u'c')));
        const QStringList before = CodingRows();
        const QStringList codes = Rows(ObjectKind::Codes);
        messages.texts.clear();
        messages.AddAnswers({answer});
        QList<CodingRecord> ranges = {Segment(joy, 3, 13), Segment(joy, 14, 22)};
        qint32 action = 0;
        bool belongs = false;
        EXPECT_EQ(doc.GetCodings().CodeSelection(ranges, action, belongs), answer == MessageAnswer::Yes);
        ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        // The coding named as the user knows it, before anything was joined.
        EXPECT_TRUE(messages.texts.first().contains(QStringLiteral(
            "\n\nFirst: Joy, paragraph 1, \"preview\": 57 characters of the joined comment would be cut\n\n")))
            << messages.texts.first().toStdString();
        if (answer == MessageAnswer::No) {
            EXPECT_EQ(CodingRows(), before);
            EXPECT_EQ(Rows(ObjectKind::Codes), codes);
            continue;
        }
        const Table after = Codings();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after.at(a).start, 0);
        EXPECT_EQ(after.at(a).finish, 25);
        const QString joined = QString(60, u'a') + QStringLiteral("\n\n") + QString(60, u'b') + QStringLiteral("\n\n") +
                               QString(60, u'c');
        EXPECT_EQ(after.at(a).comment, joined.left(kCodingCommentUnits));
        EXPECT_TRUE(WrongCounters().isEmpty());
    }
}

TEST_F(CodingUndoTest, ACutCommentEndsOnAWholeCharacterInEveryPathThatCutsIt)
{
    // A character outside the basic plane takes two units; one that would
    // end the field with its first half is left out whole.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    const QString own = QString(124, u'o');
    const QString added = face + QStringLiteral(" joined");
    const QString kept = own + QStringLiteral("\n\n");  // the face would stand at 126-127
    ASSERT_EQ(kept.size(), kCodingCommentUnits - 1);
    enum class Path { Move, MoveOne, MoveInto, MoveOneInto, SelectionJoin, SetComment, ReplaceComment };
    const std::pair<const char*, Path> cases[] = {
        {"move codings here onto one of the same extent", Path::Move},
        {"one coding moved onto the code", Path::MoveOne},
        // The merge passes the comment on: nothing passes it a second time.
        {"move codings here into a larger coding", Path::MoveInto},
        {"one coding moved into a larger coding", Path::MoveOneInto},
        {"a selection's join", Path::SelectionJoin},
        {"a comment given to a coding without one", Path::SetComment},
        {"a comment replaced", Path::ReplaceComment},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 target = Code(fear, 0, 16);
        ASSERT_NE(target, 0);
        QString expected = kept;
        messages.texts.clear();
        switch (path) {
        case Path::Move:
        case Path::MoveOne:
        case Path::MoveInto:
        case Path::MoveOneInto: {
            const bool into = path == Path::MoveInto || path == Path::MoveOneInto;
            const qint32 source = into ? Code(joy, 3, 8) : Code(joy, 0, 16);
            ASSERT_TRUE(doc.SetCodingComment(target, own) && doc.SetCodingComment(source, added));
            if (path == Path::Move || path == Path::MoveInto) {
                CodingTally tally;
                doc.GetCodings().SetPendingCodings(joy, false);
                ASSERT_EQ(doc.GetCodings().PastePendingCodings(fear, &tally), joy);
                EXPECT_EQ(tally.cutComments.size(), 1);
            } else {
                ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(source, fear));
                EXPECT_EQ(messages.texts.size(), 1);
            }
            break;
        }
        case Path::SelectionJoin: {
            // Fear's 0-16 and Fear's 18-39 joined by a selection over both.
            const qint32 other = Code(fear, 18, 39);
            ASSERT_TRUE(doc.SetCodingComment(target, own) && doc.SetCodingComment(other, added));
            messages.AddAnswers({MessageAnswer::Yes});
            ASSERT_EQ(Code(fear, 10, 20), target);
            ASSERT_EQ(messages.texts.size(), 1);
            break;
        }
        case Path::SetComment: ASSERT_TRUE(doc.SetCodingComment(target, QString(126, u'o') + face)); break;
        case Path::ReplaceComment:
            ASSERT_TRUE(doc.ReplaceComment(ObjectKind::Codings, target, QString(126, u'o') + face));
            break;
        }
        if (path == Path::SetComment || path == Path::ReplaceComment)
            expected = QString(126, u'o');
        EXPECT_EQ(Comment(target), expected);
        // The file holds it as whole text.
        Reopen();
        EXPECT_EQ(Comment(target), expected);
    }
}

TEST_F(CodingUndoTest, TheQuestionBeforeAJoinCountsTheWholeCharactersItWouldCut)
{
    // Fear's 0-16 and 18-39 joined by a selection over both: the first
    // comment, a blank line, then the second.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two units
    struct Case {
        const char* name;
        qsizetype own;
        QString added;
        const char* line;
    };
    const Case cases[] = {
        {"one character over", 125, QStringLiteral("x"), ": 1 character of the joined comment would be cut"},
        {"a character of two units across the end", 124, face, ": 2 characters of the joined comment would be cut"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(DeleteAllCodings());
        const qint32 first = Code(fear, 0, 16);
        const qint32 second = Code(fear, 18, 39);
        ASSERT_TRUE(doc.SetCodingComment(first, QString(test.own, u'o')) && doc.SetCodingComment(second, test.added));
        const QStringList before = CodingRows();
        messages.texts.clear();
        messages.AddAnswers({MessageAnswer::No});
        EXPECT_EQ(Code(fear, 10, 20), 0);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts.first().contains(QString::fromUtf8(test.line))) << messages.texts.first().toStdString();
        EXPECT_EQ(CodingRows(), before);
    }
}

// ---- Codings that overlapped before the action, and a merge that changed nothing ----

class CodingUndoOverlapTest : public CodingUndoTest {
protected:
    /// A coding of the code over start-finish laid where the overlap rules
    /// would not put it: resized there, as the browser's stripes and an
    /// edit do, or as imports and merges bring them.
    qint32 Overlapping(qint32 code, qint32 start, qint32 finish, qint32 from = 46)
    {
        const qint32 coding = Code(code, from, from + 4);
        CodingRecord record = Segment(code, start, finish);
        record.ID = coding;
        EXPECT_TRUE(coding != 0 && doc.GetCodings().UpdateCodingSegment(record));
        return coding;
    }
};

TEST_F(CodingUndoOverlapTest, WhatOverlappedTheChangedCodingsBeforeTheActionIsNoObstacleToItsUndo)
{
    // Fear holds 0-16 (a comment of 100 characters) and another coding that
    // overlapped it before anything is handed over. Joy's 0-16 (60
    // characters) lands on Fear's 0-16: its comment is appended and cut,
    // and the other coding is left as it was. Joy's 41-45, where Fear holds
    // nothing, makes a coding of the action's own.
    struct Case {
        const char* name;
        Handover command;
        std::pair<qint32, qint32> other;  // Fear's, or Joy's where onJoy
        bool onJoy;                       // the moved coding holds it, of its own code
        bool withOwn;
    };
    const Case cases[] = {
        {"move codings here, one inside the target", Handover::Move, {3, 8}, false, false},
        {"move codings here, one on the target's extent", Handover::Move, {0, 16}, false, false},
        {"move codings here, one crossing the target's end", Handover::Move, {12, 30}, false, true},
        {"one coding moved, one inside the target", Handover::MoveOne, {3, 8}, false, false},
        {"one coding moved, one crossing the target's end", Handover::MoveOne, {12, 30}, false, false},
        {"one coding moved, inside it one of its own code", Handover::MoveOne, {3, 8}, true, false},
        {"insert, one inside the target", Handover::Insert, {3, 8}, false, true},
        {"code the segments, one crossing the target's end", Handover::CodeSegments, {12, 30}, false, true},
    };
    for (const Case& test : cases) {
        for (const bool reopen : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (reopen ? ", undone after a reopen" : ", undone at once"));
            ASSERT_TRUE(DeleteAllCodings());
            const qint32 target = test.onJoy ? 0 : Code(fear, 0, 16);
            const qint32 handed = Code(joy, 0, 16);
            ASSERT_NE(handed, 0);
            if (test.withOwn) {
                ASSERT_NE(Code(joy, 41, 45), 0);
            }
            const qint32 stays = Overlapping(test.onJoy ? joy : fear, test.other.first, test.other.second);
            ASSERT_TRUE(doc.SetCodingComment(handed, QString(60, u'a')) && doc.SetCodingComment(stays, QStringLiteral("stays")));
            if (target) {
                ASSERT_TRUE(doc.SetCodingComment(target, QString(100, u'x')));
            }
            ASSERT_EQ(Overlaps().size(), 1);
            const qint32 newest = NewestAction();
            const QStringList before = CodingRows();

            Hand(test.command, handed);
            ASSERT_GT(NewestAction(), newest);
            if (reopen)
                Reopen();
            QString refusal;
            ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0, &refusal)) << refusal.toStdString();
            EXPECT_EQ(CodingRows(), before);
            EXPECT_EQ(NewestAction(), newest);
            EXPECT_TRUE(WrongCounters(!reopen).isEmpty());
        }
    }
}

TEST_F(CodingUndoOverlapTest, WorkLaidOnThePlaceSinceStillStandsInTheWay)
{
    // Fear's 0-16 holds Fear's 3-8; Joy's 0-16 moved onto Fear's 0-16
    // appends its comment. Joy's 10-20, moved to Fear where it holds
    // nothing, held Joy's 12-14.
    struct Case {
        const char* name;
        bool moveTen;         // the move of Joy's 10-20, else of Joy's 0-16
        std::function<void(qint32 inner)> since;
        const char* line;
    };
    const Case cases[] = {
        {"the coding inside the target resized since", false,
         [this](qint32 inner) {
             CodingRecord record = Segment(fear, 2, 9);
             record.ID = inner;
             EXPECT_TRUE(doc.GetCodings().UpdateCodingSegment(record));
         },
         "First: 2-9 of \"Fear\": changed, merged or deleted since"},
        {"another coding of the code resized onto the target since", false,
         [this](qint32) { Overlapping(fear, 10, 14, 30); },
         "First: 10-14 of \"Fear\": coded again on the code since"},
        {"the moved coding's place coded on its code since", true,
         [this](qint32) { EXPECT_NE(Code(joy, 16, 25), 0); },
         "First: 16-25 of \"Joy\": coded again on the code since"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(DeleteAllCodings());
        qint32 moved = 0;
        qint32 inner = 0;
        if (test.moveTen) {
            moved = Code(joy, 10, 20);
            inner = Overlapping(joy, 12, 14);
        } else {
            const qint32 target = Code(fear, 0, 16);
            inner = Overlapping(fear, 3, 8);
            moved = Code(joy, 0, 16);
            ASSERT_TRUE(doc.SetCodingComment(target, QStringLiteral("target")));
        }
        ASSERT_TRUE(moved && inner && doc.SetCodingComment(moved, QStringLiteral("moved")));
        ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(moved, fear));
        const qint32 move = NewestAction();
        test.since(inner);
        ASSERT_FALSE(HasFailure());
        const QString refusal = RefusedUndo(ActionIndex(move));
        EXPECT_TRUE(refusal.endsWith(QString::fromUtf8(test.line))) << refusal.toStdString();
        // What stood before and stands there still is not named.
        EXPECT_EQ(refusal.count(u'\n'), 1) << refusal.toStdString();
    }
}

TEST_F(CodingUndoOverlapTest, AMoveIntoACodingWhoseCommentIsFullIsListedAndUndoneExactly)
{
    // Fear's 0-16 holds a comment of 127 characters, and Joy's 3-8 with a
    // comment of its own lies inside it: the move leaves the target's row
    // as it was, and the moved coding and its comment can come back only
    // through the move's entry.
    for (const Handover command : {Handover::Move, Handover::MoveOne}) {
        for (const bool reopen : {false, true}) {
            SCOPED_TRACE(std::string(command == Handover::Move ? "move codings here" : "one coding moved") +
                         (reopen ? ", after a reopen" : ""));
            ASSERT_TRUE(DeleteAllCodings());
            const qint32 target = Code(fear, 0, 16);
            // A merge gives the target the text and preview of its extent,
            // as the document holds them.
            ASSERT_EQ(doc.GetCodings().CodeSegments(QList<CodingRecord>{Segment(joy, 2, 4)}, fear, 50).joined, 1);
            const qint32 moved = Code(joy, 3, 8);
            ASSERT_TRUE(doc.SetCodingComment(target, QString(kCodingCommentUnits, u'x')) &&
                        doc.SetCodingComment(moved, QStringLiteral("moved")));
            const qint32 newest = NewestAction();
            const QStringList before = CodingRows();
            const QString targetRow = Rows(ObjectKind::Codings).filter(QStringLiteral("%1: ").arg(target)).value(0);
            messages.texts.clear();
            Hand(command, moved);
            ASSERT_FALSE(db().HasRow(ObjectKind::Codings, moved));
            EXPECT_EQ(Rows(ObjectKind::Codings).filter(QStringLiteral("%1: ").arg(target)).value(0), targetRow);
            if (reopen)
                Reopen();

            EXPECT_GT(NewestAction(), newest);
            QStringList lines;
            ASSERT_TRUE(doc.GetCodings().BuildCodeRankingList(10, lines));
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.first(), QStringLiteral("Fear  (1)")) << lines.join(u'\n').toStdString();
            QString refusal;
            ASSERT_TRUE(doc.GetCodings().UndoCodingAction(0, &refusal)) << refusal.toStdString();
            EXPECT_EQ(CodingRows(), before);
            EXPECT_EQ(Comment(moved), QStringLiteral("moved"));
            EXPECT_TRUE(WrongCounters(!reopen).isEmpty());
        }
    }
}

TEST_F(CodingUndoOverlapTest, AnUndoThatCannotPutACodingBackInsideItsTextSaysWhichAndWhy)
{
    // Fear's 0-16 as a damaged file holds it, one past the text's 51
    // characters; Joy's 3-8 moved into it joins its comment. Putting the
    // coding back as it was would place it outside the text.
    const qint32 target = Code(fear, 0, 16);
    const qint32 moved = Code(joy, 3, 8);
    ASSERT_TRUE(target && moved && doc.SetCodingComment(moved, QStringLiteral("moved")));
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, target, row, false));
    ASSERT_TRUE(rowfields::SetInt(row, CodingField::FinishChar, kTextLength + 1) && row.Commit(RowBuffer::FieldsOnly));
    ASSERT_TRUE(doc.GetCodings().MoveCodingToCode(moved, fear));
    ASSERT_FALSE(db().HasRow(ObjectKind::Codings, moved));

    EXPECT_EQ(RefusedUndo(0), QStringLiteral("The coding action \"Fear  (1)\" was not undone: a coding it would put back "
                                             "does not fit its document's text. Nothing was changed.\n"
                                             "First: 0-52 of \"Fear\": lies outside its document's text of 51 "
                                             "characters, so it cannot be put back as it was"));
}
