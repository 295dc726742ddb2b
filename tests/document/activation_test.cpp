// Activation of documents and codes: which objects each command switches,
// the counts, the broadcasts, and whether the retrieval reruns.

#include "docfixture.h"
#include "common/variables.h"

#include "common/recordingretrieval.h"
#include "document/activation.h"
#include "document/colorhsl.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "store/topicdatabase.h"

#include <functional>
#include <set>

using namespace doctest;

namespace {

using Keys = std::set<qint32>;

// Fixture project on which the expected key sets rest: group G holds First and Second, and Top
// lies outside it. Set S holds Top and First. Code C has the subcodes C1 and C2, C21 lies below
// C2, and D stands alone. Code set CS holds C2, CT holds D. So activating CS with subcodes must
// give C2 and C21, though only C2 is a member.
class ActivationTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        BuildOptionDefinitions();
        // The options are global and outlive the test, so the old text is kept here and put back
        // in TearDown; otherwise later tests would run with the value set below.
        m_savedSubcodes = g_qdaOptions.GetString(QdaOption::ActivateWithSubcodes);
        g_qdaOptions.SetValueText(QdaOption::ActivateWithSubcodes, QStringLiteral("1"));
        NewProject();
        // The document gets the address of a fixture member, which TearDown has to take back. From
        // here on, runs are recorded in retrieval.runs and can be counted.
        doc.SetRetrievalService(&retrieval);

        group = AddGroup(QStringLiteral("G"));
        top = AddDocument(0, QStringLiteral("Top"));
        first = AddDocument(group, QStringLiteral("First"));
        second = AddDocument(group, QStringLiteral("Second"));
        set = AddRow(db(), ObjectKind::DocumentSets, {{GroupField::Name, QStringLiteral("S")}});
        topMember = AddMember(ObjectKind::DocumentSetMembers, set, top);
        firstMember = AddMember(ObjectKind::DocumentSetMembers, set, first);
        code = AddCode(QStringLiteral("C"));
        sub1 = AddCode(QStringLiteral("C1"), code);
        sub2 = AddCode(QStringLiteral("C2"), code);
        subsub = AddCode(QStringLiteral("C21"), sub2);
        other = AddCode(QStringLiteral("D"));
        codeSet = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("CS")}});
        sub2Member = AddMember(ObjectKind::CodeSetMembers, codeSet, sub2);
        otherSet = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("CT")}});
        otherMember = AddMember(ObjectKind::CodeSetMembers, otherSet, other);
        // Creating the rows above may broadcast too; emptying the log leaves only what the test
        // itself causes.
        log.Take();
    }
    void TearDown() override
    {
        // Detached before the base teardown, so that nothing done there can still reach the
        // recording service.
        doc.SetRetrievalService(nullptr);
        g_qdaOptions.SetValueText(QdaOption::ActivateWithSubcodes, m_savedSubcodes);
        DocTest::TearDown();
    }

    // Serves document sets and code sets alike, because both member tables use the same two
    // fields. The returned key is that of the membership row, not of the document or code it
    // points to; broadcasts about members carry this key.
    qint32 AddMember(qint32 topic, qint32 owner, qint32 object)
    {
        return AddRow(db(), topic, {{SetMemberField::SetID, owner}, {SetMemberField::ObjectID, object}});
    }
    // Asks the document about each row instead of using the activation's counters, so a test can
    // hold Count against an independent result. The set makes comparisons independent of the order
    // in which keys are read.
    Keys Activated(qint32 topic)
    {
        QList<qint32> keys;
        db().GetAllKeys(topic, keys);
        Keys on;
        for (const qint32 key : keys) {
            if (doc.IsActivated(topic, key))
                on.insert(key);
        }
        return on;
    }
    /// Nothing activated, no run or broadcast on record.
    void Clear()
    {
        // Must come before the two lines below: dropping an existing result is itself broadcast,
        // and that entry would otherwise show up in the next log.Take().
        doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
        retrieval.runs.clear();
        log.Take();
    }

    testutil::RecordingRetrieval retrieval;
    qint32 group = 0, top = 0, first = 0, second = 0, set = 0, topMember = 0, firstMember = 0;
    qint32 code = 0, sub1 = 0, sub2 = 0, subsub = 0, other = 0, codeSet = 0, sub2Member = 0, otherSet = 0,
           otherMember = 0;

private:
    QString m_savedSubcodes;
};

// Turns a key into the text used in the recorded calls: with a document key of 7, the expected
// entry reads "pane.OnObjectChanged(5,7)".
std::string N(qint64 value)
{
    return std::to_string(value);
}

}  // namespace

// Runs each kind of tree item through the same cycle: on, on again, off. The return value says
// whether anything changed, and a change of many objects may cause only one retrieval run.
TEST_F(ActivationTest, EachItemTypeSwitchesItsObjectsAndRerunsOnce)
{
    const ActivationOptions subcodes = ActivationOption::WithSubcodes;
    const struct {
        const char* what;
        ObjectKind::Kind type;
        // Root items stand for everything below them and are passed with key 0; the other cases
        // pass the key of a fixture row.
        std::function<qint32()> id;
        ActivationOptions options;
        // Both sets are checked in each case, so an empty one demands that objects of the other
        // kind stay off.
        Keys documents;
        Keys codes;
    } cases[] = {
        {"all documents", ObjectKind::DocumentsRoot, [] { return 0; }, subcodes, {top, first, second}, {}},
        {"a group", ObjectKind::DocumentGroups, [&] { return group; }, subcodes, {first, second}, {}},
        {"every set member", ObjectKind::DocumentSetsRoot, [] { return 0; }, subcodes, {top, first}, {}},
        {"a set", ObjectKind::DocumentSets, [&] { return set; }, subcodes, {top, first}, {}},
        {"a document", ObjectKind::Documents, [&] { return second; }, subcodes, {second}, {}},
        {"a set member", ObjectKind::DocumentSetMembers, [&] { return firstMember; }, subcodes, {first}, {}},
        {"the code system",
         ObjectKind::CodeSystemRoot,
         [] { return 0; },
         subcodes,
         {},
         {code, sub1, sub2, subsub, other}},
        {"a code with subcodes", ObjectKind::Codes, [&] { return code; }, subcodes, {}, {code, sub1, sub2, subsub}},
        {"a code alone", ObjectKind::Codes, [&] { return code; }, ActivationOption::None, {}, {code}},
        // Only WithSubcodes is read: a code is never switched by colour here.
        {"a code, colour ignored", ObjectKind::Codes, [&] { return code; }, ActivationOption::ByColor, {}, {code}},
        {"every code-set member", ObjectKind::CodeSetsRoot, [] { return 0; }, subcodes, {}, {sub2, subsub, other}},
        {"a code set", ObjectKind::CodeSets, [&] { return codeSet; }, subcodes, {}, {sub2, subsub}},
        {"a code-set member", ObjectKind::CodeSetMembers, [&] { return otherMember; }, subcodes, {}, {other}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing activated; leftovers of the case before would change both
        // the key sets and the return value.
        Clear();
        EXPECT_TRUE(doc.GetActivation().SetItemActivation(c.type, c.id(), true, c.options));
        EXPECT_EQ(Activated(ObjectKind::Documents), c.documents);
        EXPECT_EQ(Activated(ObjectKind::Codes), c.codes);
        // The counters are kept apart from the rows' own state, so both are compared. For the code
        // set CS the rows give C2 and C21, and Count must say 2.
        EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), qint32(c.documents.size()));
        EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), qint32(c.codes.size()));
        // An assertion rather than an expectation, since the next line reads the first entry. The
        // code system switches five codes and still gets a single run.
        ASSERT_EQ(retrieval.runs.size(), 1u);
        EXPECT_EQ(retrieval.runs[0].run, RetrievalRun::Announce);

        // Switching the same objects on again changes nothing and reruns nothing.
        retrieval.runs.clear();
        // Throws away the broadcasts of the first switch, so that the empty log expected below
        // speaks for the repeated call alone.
        log.Take();
        EXPECT_FALSE(doc.GetActivation().SetItemActivation(c.type, c.id(), true, c.options));
        EXPECT_TRUE(retrieval.runs.empty());
        EXPECT_TRUE(log.Take().empty());

        // And off again: everything it switched on goes off.
        EXPECT_TRUE(doc.GetActivation().SetItemActivation(c.type, c.id(), false, c.options));
        EXPECT_TRUE(Activated(ObjectKind::Documents).empty());
        EXPECT_TRUE(Activated(ObjectKind::Codes).empty());
        EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 0);
        EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 0);
        // The list was cleared after switching on and the repeated call added nothing, so this one
        // run belongs to switching off.
        EXPECT_EQ(retrieval.runs.size(), 1u);
    }

    Clear();
    // The key is that of an existing code, so these calls are refused because of the kind and not
    // because the row is missing.
    for (const qint32 type : {0, 9, 10, 99}) {
        EXPECT_FALSE(doc.GetActivation().SetItemActivation(ObjectKind::Kind(type), code, true)) << type;
    }
    EXPECT_FALSE(doc.GetActivation().SetItemActivation(ObjectKind::Documents, 999, true));  // no such document
    EXPECT_FALSE(doc.GetActivation().SetItemActivation(ObjectKind::CodeSetMembers, 999, true)); // no such member
    EXPECT_TRUE(Activated(ObjectKind::Documents).empty());
    EXPECT_TRUE(Activated(ObjectKind::Codes).empty());
    EXPECT_TRUE(retrieval.runs.empty());
    EXPECT_TRUE(log.Take().empty());
}

// Uses the calls for single objects with no options, which announce their change but start no
// retrieval. Later steps build on the state left by earlier ones, so their order matters.
TEST_F(ActivationTest, AChangeIsAnnouncedWithTheSetMembersThatShowIt)
{
    Clear();
    EXPECT_TRUE(doc.GetActivation().ActivateDocument(first, true, ActivationOption::None));
    // The order counts as well: first the document (kind 5), then its membership row (kind 6),
    // each told to the pane before the owner. First is in one set, which makes two rows times two
    // listeners, four calls.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "pane.OnObjectChanged(5," + N(first) + ")", "owner.OnObjectChanged(5," + N(first) + ")",
                              "pane.OnObjectChanged(6," + N(firstMember) + ")",
                              "owner.OnObjectChanged(6," + N(firstMember) + ")"}));
    EXPECT_TRUE(retrieval.runs.empty());

    EXPECT_TRUE(doc.GetActivation().SetCodeActivation(sub2, true, ActivationOption::None));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "pane.OnObjectChanged(8," + N(sub2) + ")", "owner.OnObjectChanged(8," + N(sub2) + ")",
                              "pane.OnObjectChanged(25," + N(sub2Member) + ")",
                              "owner.OnObjectChanged(25," + N(sub2Member) + ")"}));
    // Without WithSubcodes in the call, C21 stays off although the global option is on.
    EXPECT_EQ(Activated(ObjectKind::Codes), (Keys{sub2}));

    // Toggling announces the same way and keeps the counts.
    EXPECT_TRUE(doc.GetActivation().ToggleCode(sub2));
    // Four calls again: C2 and its one membership row, each to pane and owner.
    EXPECT_EQ(log.Take().size(), 4u);
    EXPECT_TRUE(doc.GetActivation().ToggleDocument(second));
    // First is still on from the start of the test and Second has just joined it; C2 was the only
    // active code and is off again.
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 2);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 0);
    EXPECT_FALSE(doc.GetActivation().ToggleDocument(999));
    EXPECT_FALSE(doc.GetActivation().ToggleCode(999));
    EXPECT_TRUE(retrieval.runs.empty());

    // Inverts each document on its own: First and Second were on and go off, Top was off and comes
    // on. No code is on at this point, so inverting the codes activates all five.
    doc.GetActivation().ToggleAllDocuments();
    EXPECT_EQ(Activated(ObjectKind::Documents), (Keys{top}));
    doc.GetActivation().ToggleAllCodes();
    EXPECT_EQ(Activated(ObjectKind::Codes), (Keys{code, sub1, sub2, subsub, other}));
    // Unlike the single toggles above, each of the two inversions reruns the retrieval once.
    EXPECT_EQ(retrieval.runs.size(), 2u);
}

// With the option off a code is switched without its subtree, which also gives the state needed to
// tell a code's own activation from that of its ancestors.
TEST_F(ActivationTest, SubcodesFollowOnlyWhileTheOptionIsOn)
{
    Clear();
    g_qdaOptions.SetValueText(QdaOption::ActivateWithSubcodes, QStringLiteral("0"));
    EXPECT_TRUE(doc.GetActivation().SetItemActivation(ObjectKind::Codes, code, true));
    EXPECT_EQ(Activated(ObjectKind::Codes), (Keys{code}));
    // Adds C2 to what is already on; C stays active and C21 below C2 stays off.
    EXPECT_TRUE(doc.GetActivation().ActivateCodeSetMember(sub2Member, true, ActivationOption::None));
    EXPECT_EQ(Activated(ObjectKind::Codes), (Keys{code, sub2}));

    // C21 is off itself but lies below C2 and C, which are on; C1 is found through C. D has no
    // active ancestor, and neither 0 nor an unknown key names a code.
    EXPECT_TRUE(doc.GetActivation().IsCodeOrAncestorActivated(subsub));
    EXPECT_TRUE(doc.GetActivation().IsCodeOrAncestorActivated(sub1));
    EXPECT_FALSE(doc.GetActivation().IsCodeOrAncestorActivated(other));
    EXPECT_FALSE(doc.GetActivation().IsCodeOrAncestorActivated(0));
    EXPECT_FALSE(doc.GetActivation().IsCodeOrAncestorActivated(999));
    EXPECT_TRUE(doc.GetActivation().IsCodeActivated(sub2));
    // The plain check looks at the code alone, so the active parent C2 does not count here.
    EXPECT_FALSE(doc.GetActivation().IsCodeActivated(subsub));
}

TEST_F(ActivationTest, ColourFiltersDecidePerObject)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red and not blue.
    const COLORREF red = 0x0000FF;
    RowBuffer row;
    // Only First becomes red. Second gets the value 3, whose colour is not in the filter, and Top
    // keeps the type it was created with.
    for (const qint32 key : {first, second}) {
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, key, row, false));
        FieldValue type;
        ASSERT_TRUE(row.GetFieldValue(DocumentField::Type, type));
        // The value works on the row it was fetched from: nothing is set back into the row before
        // Commit writes it.
        type.SetInt(key == first ? qint32(red) : 3);
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    // C1 is a subcode and D a top code, while C stays as it was. This shows whether a match
    // depends on the parent.
    for (const qint32 key : {sub1, other}) {
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, key, row, false));
        FieldValue type;
        ASSERT_TRUE(row.GetFieldValue(CodeField::Type, type));
        type.SetInt(qint32(red));
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }
    // Two entries for documents: red matches First, and the colour of type 0 matches Top.
    doc.GetProgramLists().documentsColorFilter = {red, ColorOfType(0)};
    doc.GetProgramLists().codesColorFilter = {red};

    Clear();
    EXPECT_TRUE(doc.GetActivation().ActivateDocumentsByColor(true, ActivationOption::ByColor));
    EXPECT_EQ(Activated(ObjectKind::Documents), (Keys{top, first}));  // top has the palette's green
    EXPECT_EQ(retrieval.runs.size(), 1u);

    // By colour every code of the tree is decided by its own colour.
    EXPECT_TRUE(doc.GetActivation().ActivateTopCodes(true, ActivationOption::ByColor));
    // C1 comes on although its parent C does not, and D although it has no subcodes; colour is not
    // handed down the tree.
    EXPECT_EQ(Activated(ObjectKind::Codes), (Keys{sub1, other}));
    EXPECT_EQ(retrieval.runs.size(), 2u);
}

// Conditions are joined strictly in list order, with no precedence of "and" over "or". The three
// documents differ in age, so a single comparison can pick out each of them.
TEST_F(ActivationTest, VariablesAreReadFromLeftToRight)
{
    FieldDescriptor age;
    age.Name = QStringLiteral("Age");
    age.Type = FieldType::Integer;
    age.State = FieldState::UserVariable;
    // AddField fills in the descriptor's ID, which the rows and conditions below use; the
    // descriptor must therefore be the one that was passed in.
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, age));
    FieldDescriptor city;
    city.Name = QStringLiteral("City");
    city.Type = FieldType::ShortText;
    city.State = FieldState::UserVariable;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, city));
    FieldDescriptor urban;
    urban.Name = QStringLiteral("Urban");
    urban.Type = FieldType::Boolean;
    urban.State = FieldState::UserVariable;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, urban));
    const struct {
        qint32 document;
        const char* age;
        const char* city;
        const char* urban;
    } values[] = {{top, "30", "Bonn", "1"}, {first, "50", "Köln", "0"}, {second, "70", "Bonn", "0"}};
    for (const auto& v : values) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, v.document, row, false));
        ASSERT_TRUE(row.SetFieldText(age.ID, QString::fromLatin1(v.age)));
        // This text is read as UTF-8 because "Köln" has a letter outside ASCII; read as Latin-1 it
        // would become a different word and no longer equal the value in the conditions.
        ASSERT_TRUE(row.SetFieldText(city.ID, QString::fromUtf8(v.city)));
        ASSERT_TRUE(row.SetFieldText(urban.ID, QString::fromLatin1(v.urban)));
    }
    // Link 0 joins a condition to the result so far with "or", link 1 with "and". Comparison 0 is
    // equal, 1 not equal, 2 less and 3 greater.
    const auto condition = [](qint32 field, qint32 link, qint32 comparison, const char* value) {
        return ActivationCondition{field, {}, link, comparison, QString::fromUtf8(value)};
    };
    const struct {
        const char* what;
        // Worked through for "or, then and": age 30 or 70 gives Top and Second, and neither is in
        // Köln, so nothing is left. If "and" bound tighter, Top would stay. For "and, then or",
        // age 30 and Köln gives nothing, then age 70 adds Second.
        QList<ActivationCondition> conditions;
        Keys activated;
    } cases[] = {
        {"less", {condition(age.ID, 0, 2, "50")}, {top}},
        {"greater", {condition(age.ID, 0, 3, "50")}, {second}},
        {"not equal, case ignored", {condition(city.ID, 0, 1, "BONN")}, {first}},
        // (A or B) and C, not A or (B and C).
        {"or, then and",
         {condition(age.ID, 0, 0, "30"), condition(age.ID, 0, 0, "70"), condition(city.ID, 1, 0, "Köln")},
         {}},
        {"and, then or",
         {condition(age.ID, 0, 0, "30"), condition(city.ID, 1, 0, "Köln"), condition(age.ID, 0, 0, "70")},
         {second}},
        {"a field the documents lack is met", {condition(999, 0, 0, "x"), condition(age.ID, 1, 0, "50")}, {first}},
        {"a boolean compared with 0", {condition(urban.ID, 0, 0, "0")}, {first, second}},
        {"a boolean compared with 1", {condition(urban.ID, 0, 0, "1")}, {top}},
        {"an unknown comparison is met", {condition(age.ID, 0, 7, "1")}, {top, first, second}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        // The last argument chooses documents (false) or codes (true). After Clear nothing is on,
        // so the call reports a change exactly when some document matches; without a match there
        // is no run either.
        EXPECT_EQ(doc.GetActivation().ActivateByVariables(c.conditions, false), !c.activated.empty());
        EXPECT_EQ(Activated(ObjectKind::Documents), c.activated);
        EXPECT_EQ(retrieval.runs.size(), c.activated.empty() ? 0u : 1u);
    }

    // Rows that already match are left alone; an empty list changes nothing.
    Clear();
    // First is already on and is the only document aged 50, so the next call finds each row as it
    // should be and returns false.
    ASSERT_TRUE(doc.GetActivation().ActivateDocument(first, true, ActivationOption::None));
    EXPECT_FALSE(doc.GetActivation().ActivateByVariables({condition(age.ID, 0, 0, "50")}, false));
    // An empty list is neither "all match" nor "none match": either reading would change some
    // document, while here First alone stays on.
    EXPECT_FALSE(doc.GetActivation().ActivateByVariables({}, false));
    EXPECT_EQ(Activated(ObjectKind::Documents), (Keys{first}));

    // Codes by their built-in fields, without their subcodes.
    Clear();
    // Case is ignored but the whole name must match: "c2" finds C2 and not C21. C21 also shows
    // that subcodes do not follow, since the option to take them along is on.
    EXPECT_TRUE(doc.GetActivation().ActivateByVariables({condition(CodeField::Name, 0, 0, "c2")}, true));
    EXPECT_EQ(Activated(ObjectKind::Codes), (Keys{sub2}));
}

// The values are chosen so that number and text order disagree: against "10", a text comparison
// would put "9.5" above it, but as a number it is below and Top must stay off.
TEST_F(ActivationTest, VariablesCompareByTheirType)
{
    const qint32 score = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Score"), FieldType::Real);
    const qint32 met = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Met"), FieldType::DateTime);
    // A field ID of 0 would mean that the variable was not created, and the rows and conditions
    // below would then be pointless.
    ASSERT_TRUE(score && met);
    const struct {
        qint32 document;
        const char* scoreText;
        const char* metText;
    } values[] = {{top, "9.5", "2023-12-31"}, {first, "10.25", "2024-01-02"}, {second, "100", "2024-02-01"}};
    for (const auto& v : values) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, v.document, row, false));
        ASSERT_TRUE(row.SetFieldText(score, QString::fromLatin1(v.scoreText)));
        ASSERT_TRUE(row.SetFieldText(met, QString::fromLatin1(v.metText)));
    }
    const struct {
        const char* what;
        ActivationCondition condition;
        Keys activated;
    } cases[] = {
        // As texts "100" < "9.5"; as numbers it is the largest.
        {"reals by number", {score, {}, 0, 3, QStringLiteral("10")}, {first, second}},
        {"reals equal in another form", {score, {}, 0, 0, QStringLiteral("10.250000")}, {first}},
        // As texts "2024-01-02" > "2024-01-10" fails; as dates it is earlier.
        {"dates by date", {met, {}, 0, 2, QStringLiteral("2024-01-10")}, {top, first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        log.Take();
        EXPECT_TRUE(doc.GetActivation().ActivateByVariables({c.condition}, false));
        EXPECT_EQ(Activated(ObjectKind::Documents), c.activated);
        EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), qint32(c.activated.size()));
        // One run for all the changes.
        ASSERT_EQ(retrieval.runs.size(), 1u);
    }
}

// Clearing both kinds leaves nothing to retrieve, so the old result is dropped without a run.
// Clearing one kind reruns the retrieval instead.
TEST_F(ActivationTest, DeactivatingEverythingDropsTheResultWithoutARun)
{
    Clear();
    doc.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
    doc.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
    // Sets the counters of codes and codings directly, since the recording service finds nothing
    // itself. The 12 has to be back at 0 after the clearing.
    doc.GetActivation().SetRetrievalCounters(5, 12);  // as a run that found twelve segments
    retrieval.runs.clear();
    log.Take();

    doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
    EXPECT_TRUE(retrieval.runs.empty());
    for (const qint32 kind : {ObjectKind::Documents, ObjectKind::Codes, ObjectKind::Codings})
        EXPECT_EQ(doc.GetActivation().Count(kind), 0) << kind;
    EXPECT_TRUE(Activated(ObjectKind::Documents).empty());
    EXPECT_TRUE(Activated(ObjectKind::Codes).empty());
    // The windows drop the old result; nothing else is announced.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pane.OnObjectDeleted(10,0)", "owner.OnObjectDeleted(10,0)"}));

    // Only the documents: the retrieval reruns; with notify the cleared
    // objects and all set members are announced.
    doc.GetActivation().SetItemActivation(ObjectKind::Documents, first, true);
    // Activating First has caused a run and broadcasts of its own; both records are emptied so
    // that only DeactivateAll is measured.
    retrieval.runs.clear();
    log.Take();
    doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Notify);
    EXPECT_EQ(retrieval.runs.size(), 1u);
    const std::vector<std::string> calls = log.Take();
    // The cleared document comes first, then the set members. The row of Top is among them
    // although Top was not active, because all members are announced and not just those of changed
    // documents.
    const std::vector<std::string> expectedStart = {
        "pane.OnObjectChanged(5," + N(first) + ")", "owner.OnObjectChanged(5," + N(first) + ")",
        "pane.OnObjectChanged(6," + N(topMember) + ")", "owner.OnObjectChanged(6," + N(topMember) + ")",
        "pane.OnObjectChanged(6," + N(firstMember) + ")", "owner.OnObjectChanged(6," + N(firstMember) + ")"};
    // Guards the range taken below, which would reach past the end of a shorter list. Only the
    // beginning is compared, so further calls may follow.
    ASSERT_GE(calls.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + qsizetype(expectedStart.size())),
              expectedStart);
    // The result is made anew by the run here, so the windows must not be told that it was
    // deleted.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("pane.OnObjectDeleted(10,0)")), 0);

    // DeactivateAllCodes tells the windows that the result went.
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, code, true);
    log.Take();
    doc.GetActivation().DeactivateAllCodes();
    EXPECT_TRUE(Activated(ObjectKind::Codes).empty());
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 0);
    const std::vector<std::string> codeCalls = log.Take();
    // Calling back() on an empty vector is undefined, hence the assertion. Only the last call is
    // fixed; announcements of the changed codes may come before it.
    ASSERT_FALSE(codeCalls.empty());
    EXPECT_EQ(codeCalls.back(), "owner.OnObjectDeleted(10,0)");
}

// The retrieval settings can name one code as documentCode. It is reset to 0 when that very code
// goes off, and stays when another one does.
TEST_F(ActivationTest, ACodeSwitchedOffNoLongerNarrowsTheRetrieval)
{
    Clear();
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, code, true);
    doc.GetRetrievalSettings().documentCode = sub1;
    // C2 is neither C1 nor above it, so the setting has to survive this step; the next one
    // switches off C1 itself.
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, sub2, false);
    EXPECT_EQ(doc.GetRetrievalSettings().documentCode, sub1);
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, sub1, false);
    EXPECT_EQ(doc.GetRetrievalSettings().documentCode, 0);

    doc.GetActivation().SetItemActivation(ObjectKind::Codes, code, true);
    doc.GetRetrievalSettings().documentCode = code;
    // Clearing all codes at once has to reset the setting as well, not only switching off a single
    // code.
    doc.GetActivation().DeactivateAll(DeactivationOption::Codes);
    EXPECT_EQ(doc.GetRetrievalSettings().documentCode, 0);
}

// Compares three moments: activated in the open project, stored in the file after closing, and
// read again after opening.
TEST_F(ActivationTest, ActivationStaysInMemoryAndEndsWithTheProject)
{
    Clear();
    doc.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
    doc.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 3);
    // The project is closed before the file is queried, so the counts describe what was really
    // stored. Three documents and all codes were active until now.
    frame.ExitCommand();
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT COUNT(*) FROM Texts WHERE (State & 4) <> 0")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT COUNT(*) FROM Codewords WHERE (State & 4) <> 0")),
              QStringList{QStringLiteral("0")});
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_TRUE(Activated(ObjectKind::Documents).empty());
    EXPECT_TRUE(Activated(ObjectKind::Codes).empty());
    // The counter is checked besides the rows, as a value of 3 left over from the closed project
    // would not show in them.
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 0);
}

// Restarting the windows resets what they show but must bring back both the activated rows and
// their counts.
TEST_F(ActivationTest, WindowsStartedAgainAfterAnImportKeepTheActivation)
{
    Clear();
    doc.GetActivation().SetItemActivation(ObjectKind::Documents, first, true);
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, other, true);
    // Drops the runs caused by the two activations, so that the single run expected at the end can
    // only come from the restart.
    retrieval.runs.clear();
    {
        // What an import or a merge ends with: the windows start again.
        CKorDoc::Transaction transaction(doc);
        ASSERT_TRUE(transaction.CommitAndRestartWindows(false));
    }
    EXPECT_EQ(Activated(ObjectKind::Documents), Keys{first});
    EXPECT_EQ(Activated(ObjectKind::Codes), Keys{other});
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 1);
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 1);
    // The reset emptied the retrieved segments: they are made again.
    EXPECT_EQ(retrieval.runs.size(), 1u);
}

// The counterpart to restarting the windows: here the activation is lost and the counter goes to 0
// with it. As nothing is active afterwards, no retrieval is run.
TEST_F(ActivationTest, RebuildingTheTreesStartsWithNothingActivated)
{
    Clear();
    doc.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true);
    doc.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true);
    // Both activations above caused runs; without this the final check for an empty list would
    // fail.
    retrieval.runs.clear();
    doc.RebuildTree(false);
    EXPECT_TRUE(Activated(ObjectKind::Documents).empty());
    EXPECT_TRUE(Activated(ObjectKind::Codes).empty());
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Documents), 0);
    EXPECT_TRUE(retrieval.runs.empty());
}
