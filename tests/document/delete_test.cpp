// Deletion of project objects: what goes with each kind of object, the
// counters after it, references checked on the reopened file, the
// broadcasts, the repairs of the ids the document keeps, and deletions
// that fail half-way.

#include "objectstest.h"

#include "common/recordingretrieval.h"
#include "document/activation.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "foundation/optionsrecord.h"
#include "store/topicdatabase.h"

#include <set>

using namespace doctest;

namespace {

using Ref = std::pair<qint32, qint32>;  // (topic, key)
using Refs = std::set<Ref>;

/// A small project with one object of each kind and their dependants.
struct Project {
    // Documents d1 and d2 lie in the group and d3 outside it, while the set holds d1 and d3. The
    // codes form a chain of three, code, sub and subsub, with other beside it. Deleting the group,
    // the set or a code therefore always leaves something that must survive.
    qint32 group, d1, d2, d3, set, m1, m3;
    qint32 code, sub, subsub, other, codeSet, csCode, csOther;
    qint32 k1, k2, k3, k4, k5;  // codings: d1/code, d1/sub, d2/subsub, d3/other, d3/code
    qint32 groupMemo, docMemo, posMemo, codeMemo, setMemo;
    // The two links name each other across d1 and d3, so deleting either document reaches into the
    // other one. The mark belongs to d2.
    qint32 l1, l2, mark;
    qint32 age;  // a document variable with values for d1 and d3

    // Every seeded row apart from the variable, as a set that a test can walk to see what went and
    // what stayed. An object added to Build has to be added here as well, or its loss goes
    // unnoticed.
    Refs All() const
    {
        using namespace ObjectKind;
        using ObjectKind::Codings, ObjectKind::MediaMarks;  // the topics, not the classes of those names
        return {{DocumentGroups, group}, {Documents, d1},     {Documents, d2},      {Documents, d3},
                {DocumentSets, set},     {DocumentSetMembers, m1}, {DocumentSetMembers, m3},
                {Codes, code},           {Codes, sub},        {Codes, subsub},      {Codes, other},
                {CodeSets, codeSet},     {CodeSetMembers, csCode}, {CodeSetMembers, csOther},
                {Codings, k1},           {Codings, k2},       {Codings, k3},        {Codings, k4},
                {Codings, k5},           {Memos, groupMemo},  {Memos, docMemo},     {Memos, posMemo},
                {Memos, codeMemo},       {Memos, setMemo},    {Links, l1},          {Links, l2},
                {MediaMarks, mark}};
    }
};

// Adds a recording retrieval service and a small linked project to the objects fixture. Tests call
// Build on an open project, delete through the document and then compare rows, counters and
// broadcasts with what was seeded.
class DeleteTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        BuildOptionDefinitions();
        doc.SetRetrievalService(&retrieval);
    }
    void TearDown() override
    {
        // The recorder is a member of this class and is destroyed before the base fixture's
        // members, the document among them. The document must therefore let go of it here.
        doc.SetRetrievalService(nullptr);
        ObjectsTest::TearDown();
    }

    // Writes one field past the document's own methods, for references that can be set only once
    // both rows exist. A failing ASSERT leaves only this helper, not the test that called it.
    void SetField(qint32 topic, qint32 key, qint32 field, qint32 value)
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(topic, key, row, false));
        ASSERT_TRUE(rowfields::SetInt(row, field, value));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    // Serves document sets and code sets alike, because the member rows of both use the same
    // fields for owner and object.
    qint32 Member(qint32 topic, qint32 owner, qint32 object)
    {
        return AddRow(db(), topic, {{SetMemberField::SetID, owner}, {SetMemberField::ObjectID, object}});
    }
    // Seeds the rows in the order of their references: owners before the rows that name them, and
    // back references last. It ends with correct counters and an empty log, so a test sees only
    // the effects of its own deletion.
    Project Build()
    {
        using namespace ObjectKind;
        using ObjectKind::Codings, ObjectKind::MediaMarks;  // the topics, not the classes of those names
        Project p{};
        p.group = AddGroup(QStringLiteral("G"));
        p.d1 = AddDocument(p.group, QStringLiteral("D1"));
        p.d2 = AddDocument(p.group, QStringLiteral("D2"));
        // The 0 stands for no group. This document, its codings and its set member have to survive
        // the deletion of the group.
        p.d3 = AddDocument(0, QStringLiteral("D3"));
        p.set = AddRow(db(), DocumentSets, {{GroupField::Name, QStringLiteral("S")}});
        p.m1 = Member(DocumentSetMembers, p.set, p.d1);
        p.m3 = Member(DocumentSetMembers, p.set, p.d3);
        p.code = AddCode(QStringLiteral("C"));
        p.sub = AddCode(QStringLiteral("C1"), p.code);
        p.subsub = AddCode(QStringLiteral("C11"), p.sub);
        p.other = AddCode(QStringLiteral("O"));
        p.codeSet = AddRow(db(), CodeSets, {{GroupField::Name, QStringLiteral("CS")}});
        p.csCode = Member(CodeSetMembers, p.codeSet, p.code);
        p.csOther = Member(CodeSetMembers, p.codeSet, p.other);
        // A coding repeats the group of its document. The codings of d3 leave it out, as d3 has
        // none.
        const auto inGroup = [&](qint32 group) { return FieldValues{{CodingField::Group, group}}; };
        p.k1 = AddCoding(p.d1, p.code, 0, 4, inGroup(p.group));
        p.k2 = AddCoding(p.d1, p.sub, 5, 9, inGroup(p.group));
        p.k3 = AddCoding(p.d2, p.subsub, 0, 4, inGroup(p.group));
        p.k4 = AddCoding(p.d3, p.other, 0, 4);
        p.k5 = AddCoding(p.d3, p.code, 5, 9);
        p.groupMemo = AddMemo({{MemoField::GroupID, p.group}, {MemoField::Source, MemoSource::DocumentGroup}});
        // This memo belongs to the document as a whole and has position -1, while the next one
        // sits at position 5 in the text. Only the first is also named by its document's MemoID
        // below.
        p.docMemo = AddMemo({{MemoField::Document, p.d1}, {MemoField::GroupID, p.group}, {MemoField::Pos, -1},
                             {MemoField::Source, MemoSource::Document}});
        p.posMemo = AddMemo({{MemoField::Document, p.d2}, {MemoField::GroupID, p.group}, {MemoField::Pos, 5},
                             {MemoField::Source, MemoSource::DocumentPosition}});
        p.codeMemo = AddMemo({{MemoField::Code, p.code}, {MemoField::Source, MemoSource::Code}});
        p.setMemo = AddMemo({{MemoField::SetID, p.set}, {MemoField::Source, MemoSource::DocumentSet}});
        // Owner and memo name each other, so the memo has to exist before its key can be entered
        // in the owner. Deleting the memo alone must clear this field again, or the closed file
        // holds a reference to a missing row.
        SetField(DocumentGroups, p.group, GroupField::MemoID, p.groupMemo);
        SetField(Documents, p.d1, DocumentField::MemoID, p.docMemo);
        SetField(Codes, p.code, CodeField::MemoID, p.codeMemo);
        SetField(DocumentSets, p.set, GroupField::MemoID, p.setMemo);
        // The first link is added without a partner because the key of the second is not known
        // yet; it is completed two lines further down.
        p.l1 = AddRow(db(), Links, {{1, p.d1}});
        p.l2 = AddRow(db(), Links, {{1, p.d3}, {LinkField::LinkID, p.l1}});
        SetField(Links, p.l1, LinkField::LinkID, p.l2);
        p.mark = AddRow(db(), MediaMarks, {{MediaMarkField::Document, p.d2}});
        FieldDescriptor age;
        age.Name = QStringLiteral("Age");
        age.Type = FieldType::Integer;
        age.State = FieldState::UserVariable;
        EXPECT_TRUE(db().AddField(Documents, age));
        // AddField enters the key of the new field in the descriptor, so it can be read only after
        // the call.
        p.age = age.ID;
        for (const qint32 document : {p.d1, p.d3}) {
            RowBuffer row;
            EXPECT_TRUE(db().ReadRow(Documents, document, row, false));
            EXPECT_TRUE(row.SetFieldText(p.age, QString::number(document * 10)));
        }
        // The codings were added as bare rows, so the counters are brought up to date here.
        // Afterwards code has 2 (k1 and k5), d1 has 2 (k1 and k2) and subsub has 1 (k3); later
        // tests count down from these numbers.
        EXPECT_TRUE(doc.RecountCodings());
        // Throws away the broadcasts of the seeding.
        log.Take();
        return p;
    }
    bool Exists(const Ref& ref) { return db().GetTable(ref.first)->HasKey(ref.second); }

    testutil::RecordingRetrieval retrieval;
};

}  // namespace

TEST_F(DeleteTest, EachKindTakesItsDependantsAndLeavesNoReferenceBehind)
{
    using namespace ObjectKind;
    using ObjectKind::Codings, ObjectKind::MediaMarks;  // the topics, not the classes of those names
    // Each case holds functions instead of keys, because every case builds its own project and the
    // keys are known only after that. The item itself is not listed among the dependants; the loop
    // adds it.
    const struct {
        const char* what;
        std::function<Ref(const Project&)> item;
        std::function<Refs(const Project&)> alsoGone;
    } cases[] = {
        {"group", [](const Project& p) { return Ref{DocumentGroups, p.group}; },
         [](const Project& p) {
             // Both links go although l2 lies in d3, since a link does not outlive its partner.
             // The other set member, m3, stays, because d3 is not in the group.
             return Refs{{Documents, p.d1}, {Documents, p.d2},  {DocumentSetMembers, p.m1}, {Codings, p.k1},
                         {Codings, p.k2},   {Codings, p.k3},    {Memos, p.groupMemo},       {Memos, p.docMemo},
                         {Memos, p.posMemo}, {Links, p.l1},     {Links, p.l2},              {MediaMarks, p.mark}};
         }},
        {"document", [](const Project& p) { return Ref{Documents, p.d1}; },
         [](const Project& p) {
             // The group's memo is missing here on purpose: it belongs to the group, which stays.
             return Refs{{DocumentSetMembers, p.m1}, {Codings, p.k1}, {Codings, p.k2}, {Memos, p.docMemo},
                         {Links, p.l1},              {Links, p.l2}};
         }},
        {"document set", [](const Project& p) { return Ref{DocumentSets, p.set}; },
         [](const Project& p) {
             // A set owns its memberships and its memo, but not the documents in it.
             return Refs{{DocumentSetMembers, p.m1}, {DocumentSetMembers, p.m3}, {Memos, p.setMemo}};
         }},
        {"set member", [](const Project& p) { return Ref{DocumentSetMembers, p.m3}; },
         [](const Project&) { return Refs{}; }},
        {"code with subcodes", [](const Project& p) { return Ref{Codes, p.code}; },
         [](const Project& p) {
             // The codings of the whole subtree go, in whichever document they lie: k1 and k2 in
             // d1, k3 in d2 and k5 in d3. Only k4, which belongs to the other code, is left.
             return Refs{{Codes, p.sub},   {Codes, p.subsub}, {CodeSetMembers, p.csCode}, {Codings, p.k1},
                         {Codings, p.k2},  {Codings, p.k3},   {Codings, p.k5},            {Memos, p.codeMemo}};
         }},
        {"subcode", [](const Project& p) { return Ref{Codes, p.sub}; },
         [](const Project& p) { return Refs{{Codes, p.subsub}, {Codings, p.k2}, {Codings, p.k3}}; }},
        {"code set", [](const Project& p) { return Ref{CodeSets, p.codeSet}; },
         [](const Project& p) { return Refs{{CodeSetMembers, p.csCode}, {CodeSetMembers, p.csOther}}; }},
        {"code-set member", [](const Project& p) { return Ref{CodeSetMembers, p.csOther}; },
         [](const Project&) { return Refs{}; }},
        {"coding", [](const Project& p) { return Ref{Codings, p.k5}; }, [](const Project&) { return Refs{}; }},
        {"document memo", [](const Project& p) { return Ref{Memos, p.docMemo}; },
         [](const Project&) { return Refs{}; }},
        {"code memo", [](const Project& p) { return Ref{Memos, p.codeMemo}; },
         [](const Project&) { return Refs{}; }},
        {"group memo", [](const Project& p) { return Ref{Memos, p.groupMemo}; },
         [](const Project&) { return Refs{}; }},
        {"link", [](const Project& p) { return Ref{Links, p.l2}; },
         [](const Project& p) { return Refs{{Links, p.l1}}; }},
        {"media mark", [](const Project& p) { return Ref{MediaMarks, p.mark}; },
         [](const Project&) { return Refs{}; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file of its own for each case, so every deletion starts from the complete project and
        // each result can be checked on its own file.
        path = dir.file(QStringLiteral("case %1.kv4").arg(++n));
        NewProject();
        const Project p = Build();
        const Ref item = c.item(p);
        Refs gone = c.alsoGone(p);
        gone.insert(item);

        ASSERT_TRUE(doc.DeleteItem(item.first, item.second));
        // The project has to be closed first, as the consistency check reads the file itself. By
        // default it also recounts the codings and memos behind the counters.
        frame.ExitCommand();
        EXPECT_EQ(ConsistencyFaults(path), QStringList());
        ASSERT_TRUE(frame.OpenCommand(path));
        // Tests both directions at once: a row in the expected set must be gone, and any other
        // seeded row must still be there. A deletion that takes too much fails just like one that
        // takes too little.
        for (const Ref& ref : p.All())
            EXPECT_EQ(Exists(ref), !gone.count(ref)) << ref.first << " " << ref.second;
        // Nothing named the deleted object's key since.
        EXPECT_FALSE(doc.DeleteItem(item.first, item.second));
    }
}

TEST_F(DeleteTest, TheWindowsHearWhatWentThenWhatChanged)
{
    const Project p = Build();
    // d3 has dependants of several kinds: a set member, two codings and a link whose partner lies
    // in another document.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Documents, p.d3));
    std::vector<std::string> deleted;
    std::vector<std::string> changed;
    bool changeSeen = false;
    for (const std::string& call : log.Take()) {
        // Comparing the result of rfind from position 0 with 0 asks whether the text begins with
        // this name.
        if (call.rfind("pane.OnObjectDeleted", 0) == 0) {
            EXPECT_FALSE(changeSeen) << call << " after a change";
            // The name with its opening bracket is 21 characters long, so what is left is topic,
            // comma, key and closing bracket, such as "5,3)". Changes are cut the same way, which
            // makes the two lists comparable.
            deleted.push_back(call.substr(21));
        } else if (call.rfind("pane.OnObjectChanged", 0) == 0) {
            changeSeen = true;
            changed.push_back(call.substr(21));
        }
    }
    // The document's dependants, then the document itself.
    EXPECT_EQ(deleted, (std::vector<std::string>{"6," + N(p.m3) + ")", "10," + N(p.k4) + ")",
                                                 "10," + N(p.k5) + ")", "12," + N(p.l1) + ")",
                                                 "12," + N(p.l2) + ")", "5," + N(p.d3) + ")"}));
    // Each changed object once, none that went; the codes whose counters fell among them.
    EXPECT_EQ(std::set<std::string>(changed.begin(), changed.end()).size(), changed.size());
    // A change reported for an object that is already gone would send a window looking for a
    // missing row.
    for (const std::string& call : changed)
        EXPECT_EQ(std::find(deleted.begin(), deleted.end(), call), deleted.end()) << call;
    // k4 and k5 went with the document, so both codes lost a coding and have to be announced as
    // changed.
    for (const qint32 code : {p.code, p.other})
        EXPECT_NE(std::find(changed.begin(), changed.end(), "8," + N(code) + ")"), changed.end()) << code;
    // The set lost its member m3, which counts as a change of the set itself.
    EXPECT_NE(std::find(changed.begin(), changed.end(), "4," + N(p.set) + ")"), changed.end());
    // d1 keeps both its codings, while code falls from 2 to 1: k5 went and k1 in d1 is left.
    EXPECT_EQ(Value(ObjectKind::Documents, p.d1, DocumentField::Codes), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codes, p.code, CodeField::Codes), QStringLiteral("1"));

    // A key that is gone and a topic that does not exist are both refused, and without any
    // broadcast.
    EXPECT_FALSE(doc.DeleteItem(ObjectKind::Documents, p.d3));
    EXPECT_FALSE(doc.DeleteItem(99, 1));
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(DeleteTest, ManyObjectsOfOneActionGoTogetherOrNotAtAll)
{
    const Project p = Build();
    // The second object fails in the middle of its codings: the first stays too.
    ExpectRefusedWrite(
        QStringLiteral("CREATE TRIGGER [refuse] BEFORE DELETE ON [Codings] WHEN OLD.ID=%1 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
            .arg(p.k5),
        [&] {
            // d2 comes first and can be deleted. The code's turn then runs into the trigger at k5,
            // and the refusal has to take back the work already done for d2 too.
            EXPECT_FALSE(doc.DeleteItems({{ObjectKind::Documents, p.d2}, {ObjectKind::Codes, p.code}}));
            for (const Ref& ref : p.All())
                EXPECT_TRUE(Exists(ref)) << ref.first << " " << ref.second;
            EXPECT_EQ(Value(ObjectKind::Codes, p.code, CodeField::Codes), QStringLiteral("2"));
            EXPECT_EQ(Value(ObjectKind::Documents, p.d1, DocumentField::Codes), QStringLiteral("2"));
            // The only coding of subsub lies in d2, so its counter is the one that the first,
            // successful half would have brought to 0.
            EXPECT_EQ(Value(ObjectKind::Codes, p.subsub, CodeField::Codes), QStringLiteral("1"));
        });
    // Checked a second time after the helper has returned, so the rows must have survived the end
    // of the refused write as well.
    for (const Ref& ref : p.All())
        EXPECT_TRUE(Exists(ref)) << ref.first << " " << ref.second;

    // Without the trigger: both go, and a subcode the code took along is
    // skipped, not refused.
    EXPECT_TRUE(
        doc.DeleteItems({{ObjectKind::Codes, p.code}, {ObjectKind::Codes, p.sub}, {ObjectKind::Documents, p.d2}}));
    EXPECT_FALSE(Exists({ObjectKind::Codes, p.sub}));
    EXPECT_FALSE(Exists({ObjectKind::Documents, p.d2}));
    // Here the only object of the action was already gone before it began, so the call fails. A
    // subcode that disappears during the action, as above, does not make it fail.
    EXPECT_FALSE(doc.DeleteItems({{ObjectKind::Codes, p.code}}));
    frame.ExitCommand();
    EXPECT_EQ(ConsistencyFaults(path), QStringList());
}

TEST_F(DeleteTest, KeptIdsOfObjectsThatWentAreForgotten)
{
    const Project p = Build();
    ASSERT_TRUE(doc.SetOpenDocument(p.d1, OpenMode::NewTab));
    // The project memo is the one placed in d2, so it goes only indirectly, with the group's
    // documents. It is written as a setting and then loaded, so both the stored and the loaded
    // value are there to be corrected.
    ASSERT_TRUE(doc.WriteSettingString(QLatin1String(SetupKey::ProjectMemo), QString::number(p.posMemo)));
    doc.LoadProjectSettings();
    ASSERT_EQ(doc.GetMemosAndLinks().ProjectMemo(), p.posMemo);
    // A reference to the document's own settings: the checks below see what the deletions do to
    // them without fetching them again.
    OptionsRecord& settings = doc.GetRetrievalSettings();
    settings.codeIds = {p.other, p.subsub};
    settings.retrievalFunction = 1;
    doc.GetProgramLists().quickCodes = {p.sub, p.other};
    doc.GetActivation().ActivateDocument(p.d1, true, ActivationOption::None);
    doc.GetActivation().ActivateDocument(p.d3, true, ActivationOption::None);
    // Anything recorded during the preparation is dropped, so the runs counted from here on come
    // from the deletions.
    retrieval.runs.clear();

    // The group takes the open document, an activated document and the
    // project memo with it.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::DocumentGroups, p.group));
    EXPECT_EQ(doc.GetShownDocument(), 0);
    EXPECT_EQ(doc.GetMemosAndLinks().ProjectMemo(), 0);
    // Of the two activated documents d1 went with the group, and d3 is left.
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 1);
    EXPECT_TRUE(retrieval.runs.empty());
    QString memo;
    // The setting in the project has to be reset as well; otherwise the next load would bring back
    // the key of a memo that no longer exists.
    ASSERT_TRUE(doc.ReadSetting(QLatin1String(SetupKey::ProjectMemo), memo));
    EXPECT_EQ(memo, QStringLiteral("0"));

    // A code outside the retrieval's list reruns nothing; a subcode in it
    // leaves the list and reruns the retrieval.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, p.other));
    EXPECT_EQ(retrieval.runs.size(), 1u);  // p.other was in the list
    // Only the deleted code leaves the list; the rest of the retrieval stays as the user set it
    // up.
    EXPECT_EQ(settings.codeIds, std::vector<qint32>{p.subsub});
    retrieval.runs.clear();
    settings.retrievalFunction = 5;
    // One setting names the code that is deleted below and the other names its subcode, so
    // clearing only the deleted key itself would not be enough.
    settings.codeA = p.subsub;
    settings.documentCode = p.sub;
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, p.sub));
    EXPECT_TRUE(settings.codeIds.empty());
    EXPECT_EQ(settings.codeA, 0);
    EXPECT_EQ(settings.documentCode, 0);
    // One deletion clears three settings but reruns the retrieval once, not once for each of them.
    EXPECT_EQ(retrieval.runs.size(), 1u);
    // The list lost one code to each of the two deletions.
    EXPECT_TRUE(doc.GetProgramLists().quickCodes.isEmpty());
}

TEST_F(DeleteTest, SpecialCodesAndTheirSubtreesLeaveTheirSlots)
{
    const Project p = Build();
    // The bit in the state field marks a code as special, and FindSpecialCodes fills the slots
    // from these bits. The mark is put on the lowest code so that it goes as part of a subtree.
    SetField(ObjectKind::Codes, p.subsub, CodeField::State, CKorDoc::kSpecialCodeBits[1]);
    doc.FindSpecialCodes();
    ASSERT_EQ(doc.GetSpecialCode(1), p.subsub);
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, p.code, true);
    // Activating the top code takes its subtree along: code, sub and subsub make 3. Deleting sub
    // removes two of them, which leaves the 1 expected at the end.
    ASSERT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 3);
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, p.sub));
    EXPECT_EQ(doc.GetSpecialCode(1), 0);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 1);
}

TEST_F(DeleteTest, TheCategoricalValueFollowsTheCodingsThatWent)
{
    const Project p = Build();
    // code's direct subcode sub is coded once in d1; the other subcode twice.
    const qint32 sibling = AddCode(QStringLiteral("C2"), p.code);
    const qint32 s1 = AddCoding(p.d1, sibling, 10, 12);
    AddCoding(p.d1, sibling, 13, 14);
    // The only coding in d3 that lies under a direct subcode of code; k5 is on code itself. Once
    // this one is gone, d3 has no value left.
    const qint32 s3 = AddCoding(p.d3, sibling, 10, 12);
    ASSERT_TRUE(doc.RecountCodings());
    const qint32 field = doc.CreateCodeVariable(p.code, true);
    ASSERT_NE(field, 0);
    // The variable gives each document the direct subcode that is coded most often in it. In d1
    // that is the sibling with two codings against one of sub.
    ASSERT_TRUE(doc.FillCodeVariable(p.code, field, true));
    // The names are fetched now because the sibling's row no longer exists when the values are
    // compared later.
    const QString siblingName = db().FormatRowDisplay(ObjectKind::Codes, sibling, false);
    const QString subName = db().FormatRowDisplay(ObjectKind::Codes, p.sub, false);
    ASSERT_EQ(Value(ObjectKind::Documents, p.d1, field), siblingName);

    // One coding less: a tie.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codings, s1));
    // With one coding each neither subcode leads, so the test asks only that the old winner no
    // longer stands there.
    EXPECT_NE(Value(ObjectKind::Documents, p.d1, field), siblingName);
    // The last coding of the subcode in d3 goes with the subcode itself.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, sibling));
    // Only k2 on sub is left in d1, so sub takes the value over without a new fill being asked
    // for.
    EXPECT_EQ(Value(ObjectKind::Documents, p.d1, field), subName);
    EXPECT_EQ(Value(ObjectKind::Documents, p.d3, field), QString());
    EXPECT_FALSE(Exists({ObjectKind::Codings, s3}));
    // After reopening, the value comes from the file, so the update cannot have been made in
    // memory alone.
    Reopen();
    EXPECT_EQ(Value(ObjectKind::Documents, p.d1, field), subName);
}

TEST_F(DeleteTest, MapRowsOfALinkGoWithIt)
{
    const Project p = Build();
    // Fields 2 and 10 of a map row can each name a link, and 0 names none. The rows cover a link
    // in the first field, one in the second, one in both, and a foreign key that must stay
    // untouched.
    const qint32 first = AddRow(db(), ObjectKind::MapLinks, {{2, p.l1}, {10, 0}});
    const qint32 second = AddRow(db(), ObjectKind::MapLinks, {{2, 0}, {10, p.l2}});
    const qint32 third = AddRow(db(), ObjectKind::MapLinks, {{2, p.l1}, {10, p.l2}});
    const qint32 unrelated = AddRow(db(), ObjectKind::MapLinks, {{2, 999}, {10, 0}});
    ASSERT_NE(unrelated, 0);
    log.Take();
    // Deleting l1 also takes its partner l2, which is why the second row goes although it names
    // only l2.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Links, p.l1));
    for (const qint32 row : {first, second, third})
        EXPECT_FALSE(Exists({ObjectKind::MapLinks, row})) << row;
    EXPECT_TRUE(Exists({ObjectKind::MapLinks, unrelated}));
    const std::vector<std::string> calls = log.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "pane.OnObjectDeleted(21," + N(third) + ")"), calls.end());
}

TEST_F(DeleteTest, KeysOfDeletedObjectsAreNotGivenOutAgain)
{
    const Project p = Build();
    // This was the last code added and so has the highest key, as setMemo has among the memos. A
    // new key worked out as the highest one left plus one would hand out the same number again.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Codes, p.other));
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Memos, p.setMemo));
    // The keys already used have to be remembered in the file, not just by the running document.
    Reopen();
    CodeRecord record;
    record.name = QStringLiteral("New");
    EXPECT_GT(doc.NewCode(record), p.other);
    EXPECT_GT(AddMemo({{MemoField::Source, MemoSource::None}}), p.setMemo);
}

TEST_F(DeleteTest, ExternalCopiesNoOtherDocumentUsesAreOffered)
{
    const QString externals = dir.file(QStringLiteral("externals"));
    ASSERT_TRUE(QDir().mkpath(externals));
    // The options are global and outlive this test, so the folder is kept and put back at the end.
    const QString savedFolder = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
    g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, externals);
    for (const char* name : {"shared.mp3", "own.mp3"})
        testutil::WriteFile(QDir(externals).filePath(QLatin1String(name)), "x");
    // The documents name a path outside the externals folder. Only the file name links them to the
    // copy inside it, so that is what the search for other users has to compare.
    const auto media = [&](const char* name) { return QStringLiteral("/elsewhere/%1").arg(QLatin1String(name)); };
    const qint32 a = AddRow(db(), ObjectKind::Documents,
                            {{DocumentField::Name, QStringLiteral("A")}, {DocumentField::MediaFile, media("shared.mp3")}});
    // B names the file through another field than A does, and that has to count as a use just the
    // same.
    const qint32 b = AddRow(db(), ObjectKind::Documents,
                            {{DocumentField::Name, QStringLiteral("B")}, {DocumentField::ExtLink2, media("shared.mp3")}});
    const qint32 c = AddRow(db(), ObjectKind::Documents,
                            {{DocumentField::Name, QStringLiteral("C")}, {DocumentField::MediaFile, media("own.mp3")}});

    // Still used by B: nothing is asked.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Documents, a));
    // A question here would offer to delete a copy that B still needs.
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(externals).filePath(QStringLiteral("shared.mp3"))));

    // Only C used its file: the user is asked and agrees.
    testutil::ScriptedMessages answers({MessageAnswer::Yes});
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Documents, c));
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.first().contains(QStringLiteral("own.mp3")));
    EXPECT_FALSE(QFile::exists(QDir(externals).filePath(QStringLiteral("own.mp3"))));
    // Agreeing to delete one copy must not touch the other files in the folder.
    EXPECT_TRUE(QFile::exists(QDir(externals).filePath(QStringLiteral("shared.mp3"))));
    EXPECT_TRUE(Exists({ObjectKind::Documents, b}));
    g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, savedFolder);
}

TEST_F(DeleteTest, AVariableListRowGoesWithItsAnnouncement)
{
    FieldDescriptor age;
    age.Name = QStringLiteral("Age");
    age.Type = FieldType::Integer;
    age.State = FieldState::UserVariable;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, age));
    // The list exists only after it has been built; the false picks the list of the documents, as
    // it does in the delete call below.
    ASSERT_TRUE(doc.BuildVariableList(false));
    log.Take();
    EXPECT_FALSE(doc.DeleteVariableListRow(age.ID, true));  // not in the codes' list
    ASSERT_TRUE(doc.DeleteVariableListRow(age.ID, false));
    EXPECT_FALSE(Exists({ObjectKind::DocumentVariables, age.ID}));
    // The whole log is compared, so the pane hears first, the owner second, and nothing else is
    // sent.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectDeleted(22," + N(age.ID) + ")",
                                 "owner.OnObjectDeleted(22," + N(age.ID) + ")"}));
    EXPECT_FALSE(doc.DeleteVariableListRow(age.ID, false));
}

TEST_F(DeleteTest, CodesCountWhatIsLeftOfTheDocumentsThatWent)
{
    const Project p = Build();
    g_qdaOptions.SetValueText(QdaOption::FrequenciesWithSubcodes, QStringLiteral("1"));
    doc.SetAutoFrequencies(true);
    doc.GetActivation().ActivateDocument(p.d1, true, ActivationOption::Rerun);
    doc.GetActivation().ActivateDocument(p.d3, true, ActivationOption::Rerun);
    // k1 in d1 and k5 in d3 make 2. The coding k2 of the subcode in d1 is not part of this figure,
    // which would otherwise be 3.
    ASSERT_EQ(Value(ObjectKind::Codes, p.code, CodeField::ActiveCodes), QStringLiteral("2"));
    ASSERT_EQ(Value(ObjectKind::Codes, p.code, CodeFrequencyField::DocumentCount), QStringLiteral("2"));

    // Nothing asks for a recount after this call; the frequencies have to follow the deletion by
    // themselves.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::Documents, p.d3));
    EXPECT_EQ(Value(ObjectKind::Codes, p.code, CodeField::ActiveCodes), QStringLiteral("1"));
    EXPECT_EQ(Value(ObjectKind::Codes, p.code, CodeFrequencyField::DocumentCount), QStringLiteral("1"));
    // The only coding of this code was in d3, so its counters must really be written as 0 and not
    // be left at their last value.
    EXPECT_EQ(Value(ObjectKind::Codes, p.other, CodeField::ActiveCodes), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::Codes, p.other, CodeFrequencyField::DocumentCount), QStringLiteral("0"));
    // The group takes d1, the last activated document, so from here on there is nothing left to
    // count.
    ASSERT_TRUE(doc.DeleteItem(ObjectKind::DocumentGroups, p.group));
    EXPECT_EQ(Value(ObjectKind::Codes, p.code, CodeField::ActiveCodes), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::Codes, p.subsub, CodeFrequencyField::DocumentCount), QStringLiteral("0"));
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 0);
    doc.SetAutoFrequencies(false);
}
