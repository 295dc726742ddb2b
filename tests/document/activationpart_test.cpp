// The activation on its own, over the tables and registry of an open
// project, with its follow-ups recorded instead of run: the counters, the
// rules that decide which codes switch, activation by variables, and
// clearing everything.

#include "document/activation.h"

#include "docfixture.h"

#include "document/colorhsl.h"
#include "document/documentframe.h"
#include "document/projectqueries.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"

using namespace doctest;

namespace {

struct RecordingFollowUp final : Activation::FollowUp {
    int runs = 0;
    int frequencies = 0;
    int clears = 0;
    void RerunRetrieval() override { ++runs; }
    void UpdateCodeFrequencies() override { ++frequencies; }
    void ClearSegmentCodings() override { ++clears; }
    /// The follow-ups since the last call, as "runs/frequencies/clears".
    std::string Take()
    {
        const std::string taken =
            std::to_string(runs) + '/' + std::to_string(frequencies) + '/' + std::to_string(clears);
        runs = frequencies = clears = 0;
        return taken;
    }
};

/// The option that switches a code's subcodes with it, set while it lives.
class SubcodesOption {
public:
    SubcodesOption()
    {
        BuildOptionDefinitions();
        m_saved = g_qdaOptions.GetString(QdaOption::ActivateWithSubcodes);
        Set(true);
    }
    ~SubcodesOption() { g_qdaOptions.SetValueText(QdaOption::ActivateWithSubcodes, m_saved); }
    SubcodesOption(const SubcodesOption&) = delete;
    SubcodesOption& operator=(const SubcodesOption&) = delete;
    void Set(bool on)
    {
        g_qdaOptions.SetValueText(QdaOption::ActivateWithSubcodes, on ? QStringLiteral("1") : QStringLiteral("0"));
    }

private:
    QString m_saved;
};

class ActivationPartTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        group = AddGroup(QStringLiteral("G"));
        top = AddDocument(0, QStringLiteral("Top"));
        first = AddDocument(group, QStringLiteral("First"));
        second = AddDocument(group, QStringLiteral("Second"));
        code = AddCode(QStringLiteral("C"), 0, 3);
        sub1 = AddCode(QStringLiteral("C1"), code, 4);
        sub2 = AddCode(QStringLiteral("C2"), code, 3);
        subsub = AddCode(QStringLiteral("C21"), sub2, 4);
        log.Take();
    }
    QList<qint32> On(qint32 topic)
    {
        return queries.ActivatedRows(topic, topic == ObjectKind::Documents ? qint32(DocumentField::State)
                                                                        : qint32(CodeField::State));
    }

    SubcodesOption subcodesOption;
    qint32 group = 0, top = 0, first = 0, second = 0, code = 0, sub1 = 0, sub2 = 0, subsub = 0;
    OptionsRecord settings;
    ProgramLists lists;
    ProjectQueries queries{db()};
    RecordingFollowUp followUp;
    Activation activation{db(), doc.GetRegistry(), settings, lists, queries, followUp};
};

}  // namespace

TEST_F(ActivationPartTest, CountersFollowEachChangeAndManyObjectsAreFollowedUpOnce)
{
    EXPECT_TRUE(activation.ActivateGroupDocuments(group, true));
    EXPECT_EQ(On(ObjectKind::Documents), (QList<qint32>{first, second}));
    EXPECT_EQ(activation.Count(ObjectKind::Documents), 2);
    EXPECT_EQ(followUp.Take(), "1/1/0");
    EXPECT_FALSE(log.Take().empty());

    // The same again changes nothing, announces nothing, follows up nothing.
    EXPECT_FALSE(activation.ActivateGroupDocuments(group, true));
    EXPECT_EQ(followUp.Take(), "0/0/0");
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(activation.ActivateDocument(4711, true, ActivationOption::Rerun));
    EXPECT_FALSE(activation.ToggleDocument(4711));

    EXPECT_TRUE(activation.ToggleDocument(first));
    EXPECT_TRUE(activation.ActivateDocument(top, true, ActivationOption::None));
    EXPECT_EQ(activation.Count(ObjectKind::Documents), 2);
    EXPECT_EQ(followUp.Take(), "0/0/0");

    // A code with its subcodes: the retrieval alone follows.
    EXPECT_TRUE(activation.SetCodeActivation(code, true, ActivationOption::Rerun | ActivationOption::WithSubcodes));
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 4);
    EXPECT_EQ(followUp.Take(), "1/0/0");
    EXPECT_TRUE(activation.InvertCodes());
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 0);
    EXPECT_TRUE(activation.InvertDocuments());
    EXPECT_EQ(On(ObjectKind::Documents), QList<qint32>{first});
    EXPECT_EQ(followUp.Take(), "2/1/0");

    // A broadcasting retrieval run sets the counters; a recount mends them.
    activation.SetRetrievalCounters(7, 9);
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 7);
    EXPECT_EQ(activation.Count(ObjectKind::Codings), 9);
    EXPECT_EQ(activation.Count(ObjectKind::Memos), 0);
    activation.Recount(false, true);
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 0);
    EXPECT_EQ(activation.Count(ObjectKind::Codings), 9);
    activation.ResetCounters();
    EXPECT_EQ(activation.Count(ObjectKind::Documents), 0);
    activation.Recount(true, false);
    EXPECT_EQ(activation.Count(ObjectKind::Documents), 1);
}

TEST_F(ActivationPartTest, SubcodesColoursTheDocumentCodeAndACycleDecideWhatACodeSwitches)
{
    // By colour: each code of the tree on exactly when its colour is in
    // the filter, whatever was asked.
    lists.codesColorFilter = {ColorOfType(3)};
    EXPECT_TRUE(activation.SetCodeActivation(code, false, ActivationOption::ByColor));
    EXPECT_EQ(On(ObjectKind::Codes), (QList<qint32>{code, sub2}));
    EXPECT_TRUE(activation.IsCodeOrAncestorActivated(subsub));
    EXPECT_FALSE(activation.IsCodeActivated(sub1));
    EXPECT_TRUE(activation.IsCodeOrAncestorActivated(sub1));
    EXPECT_FALSE(activation.IsCodeOrAncestorActivated(0));

    // The retrieval's document code is forgotten once its code goes off.
    settings.documentCode = sub2;
    EXPECT_TRUE(activation.SetCodeActivation(code, false, ActivationOption::WithSubcodes));
    EXPECT_TRUE(On(ObjectKind::Codes).isEmpty());
    EXPECT_EQ(settings.documentCode, 0);

    // Without the option a code switches alone.
    subcodesOption.Set(false);
    EXPECT_TRUE(activation.SetItemActivation(ObjectKind::Codes, code, true, ActivationOption::WithSubcodes));
    EXPECT_EQ(On(ObjectKind::Codes), QList<qint32>{code});
    subcodesOption.Set(true);

    // Two codes that are each other's parent: each switched once.
    AllowInconsistentProject();
    const qint32 e = AddCode(QStringLiteral("E"));
    const qint32 f = AddCode(QStringLiteral("F"), e);
    RowBuffer row;
    FieldValue parent;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, e, row, false));
    ASSERT_TRUE(row.GetFieldValue(CodeField::Parent, parent));
    parent.SetInt(f);
    ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    followUp.Take();
    EXPECT_TRUE(activation.SetCodeActivation(f, true, ActivationOption::Rerun | ActivationOption::WithSubcodes));
    EXPECT_TRUE(activation.IsCodeActivated(e));
    EXPECT_TRUE(activation.IsCodeActivated(f));
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 3);
    EXPECT_EQ(followUp.Take(), "1/0/0");
}

TEST_F(ActivationPartTest, VariablesDecideLeftToRightAndACommittedRunIsAnnounced)
{
    const auto condition = [](qint32 field, qint32 link, qint32 comparison, const QString& value) {
        ActivationCondition c;
        c.fieldId = field;
        c.link = link;
        c.comparison = comparison;
        c.value = value;
        return c;
    };
    ASSERT_TRUE(activation.ActivateDocument(top, true, ActivationOption::None));
    EXPECT_FALSE(activation.ActivateByVariables({}, false));
    // (Name = First or Name = Second) and GroupID = group, and a field the
    // documents lack, which is met.
    const QList<ActivationCondition> conditions = {
        condition(DocumentField::Name, 0, 0, QStringLiteral("First")),
        condition(DocumentField::Name, 0, 0, QStringLiteral("Second")),
        condition(DocumentField::GroupID, 1, 0, QString::number(group)),
        condition(9999, 1, 1, QStringLiteral("x")),
    };
    log.Take();
    EXPECT_TRUE(activation.ActivateByVariables(conditions, false));
    EXPECT_EQ(On(ObjectKind::Documents), (QList<qint32>{first, second}));
    EXPECT_EQ(activation.Count(ObjectKind::Documents), 2);
    EXPECT_EQ(followUp.Take(), "1/1/0");
    EXPECT_FALSE(log.Take().empty());
    // Decided again, nothing changes.
    EXPECT_FALSE(activation.ActivateByVariables(conditions, false));
    EXPECT_EQ(followUp.Take(), "0/0/0");

    // Codes: the retrieval alone follows; subcodes are decided each alone.
    EXPECT_TRUE(activation.ActivateByVariables({condition(CodeField::Type, 0, 2, QStringLiteral("4"))}, true));
    EXPECT_EQ(On(ObjectKind::Codes), (QList<qint32>{code, sub2}));
    EXPECT_EQ(followUp.Take(), "1/0/0");
}

TEST_F(ActivationPartTest, ClearingEverythingDropsTheResultWithoutARunAndBitsComeBackOnlyWhenRestored)
{
    ASSERT_TRUE(activation.ActivateGroupDocuments(group, true));
    ASSERT_TRUE(activation.SetCodeActivation(code, true, ActivationOption::WithSubcodes));
    activation.SetRetrievalCounters(4, 5);
    followUp.Take();
    log.Take();

    // Both: nothing can be retrieved, so the result goes without a run.
    activation.DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
    EXPECT_TRUE(On(ObjectKind::Documents).isEmpty());
    EXPECT_TRUE(On(ObjectKind::Codes).isEmpty());
    EXPECT_EQ(activation.Count(ObjectKind::Documents) + activation.Count(ObjectKind::Codes) +
                  activation.Count(ObjectKind::Codings),
              0);
    EXPECT_EQ(followUp.Take(), "0/0/1");
    EXPECT_FALSE(log.Take().empty());  // the result's deletion
    // Nothing left to drop: not even the windows hear of it.
    activation.DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
    EXPECT_EQ(followUp.Take(), "0/0/0");
    EXPECT_TRUE(log.Take().empty());
    // One kind alone reruns; notify announces and recounts.
    activation.DeactivateAll(DeactivationOption::Documents | DeactivationOption::Notify);
    EXPECT_EQ(followUp.Take(), "1/1/0");

    // The bits without the counters: for a project just loaded.
    ASSERT_TRUE(activation.Write(ObjectKind::Documents, first, true));
    ASSERT_TRUE(activation.Write(ObjectKind::Codes, sub1, true));
    EXPECT_FALSE(activation.Write(ObjectKind::Codes, sub1, true));
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 1);
    activation.ClearBits();
    EXPECT_TRUE(On(ObjectKind::Documents).isEmpty());
    EXPECT_TRUE(On(ObjectKind::Codes).isEmpty());
    activation.RestoreBits(ObjectKind::Codes, {sub1, subsub});
    EXPECT_EQ(On(ObjectKind::Codes), (QList<qint32>{sub1, subsub}));
    activation.Recount(true, true);
    EXPECT_EQ(activation.Count(ObjectKind::Documents), 0);
    EXPECT_EQ(activation.Count(ObjectKind::Codes), 2);
    EXPECT_EQ(followUp.Take(), "0/0/0");
}
