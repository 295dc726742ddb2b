// Codes: creation with aliases and colours, paths, copies of subtrees, code
// sets, document variables made from codes, frequencies and colours.

#include "objectstest.h"

#include "document/colorhsl.h"
#include "document/documentids.h"
#include "document/projectqueries.h"
#include "store/topicdatabase.h"

using namespace doctest;

namespace {

// Fixture for codes in a project with an author and a call log. Tests empty the log with Take()
// before the step they examine, so that the expected calls belong to that step alone. The option
// for frequencies with subcodes is global; it is set to 1 for a test and restored afterwards.
class CodesTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        BuildOptionDefinitions();
        m_savedOption = g_qdaOptions.GetString(QdaOption::FrequenciesWithSubcodes);
        g_qdaOptions.SetValueText(QdaOption::FrequenciesWithSubcodes, QStringLiteral("1"));
    }
    void TearDown() override
    {
        g_qdaOptions.SetValueText(QdaOption::FrequenciesWithSubcodes, m_savedOption);
        ObjectsTest::TearDown();
    }
    // Goes through NewCode as the program does, so name, alias, colour and notifications are
    // handled there. The result is the new key, or 0 when the code could not be made.
    qint32 Code(const QString& name, qint32 parent = 0, qint32 color = 0)
    {
        CodeRecord record;
        record.name = name;
        record.parent = parent;
        record.color = color;
        return doc.NewCode(record);
    }
    QString Name(qint32 code) { return Value(ObjectKind::Codes, code, CodeField::Name); }
    // The order of the list matters to callers: the test of subtree copies takes the last child as
    // the one added last.
    QList<qint32> Children(qint32 code)
    {
        QList<qint32> ids;
        doc.GetQueries().GetChildCodes(code, ids);
        return ids;
    }

private:
    QString m_savedOption;
};

}  // namespace

TEST_F(CodesTest, ANewCodeIsAnnouncedUnderItsParentWithItsAliasAndColour)
{
    const qint32 parent = Code(QStringLiteral("Parent"));
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(8," + N(parent) + ",0,7,0,1)", "pane.SelectObject(8,0,0)"}));
    EXPECT_EQ(Value(ObjectKind::Codes, parent, CodeField::Author), QStringLiteral("Ada"));

    // 70 units long: the name column keeps the first 63, which is the 60 letters and "012", while
    // the alias keeps the whole text.
    const QString longName = QString(60, QLatin1Char('x')) + QStringLiteral("0123456789");
    const qint32 child = Code(longName, parent, int(kPaletteGreen));
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(8," + N(child) + ",0,8," + N(parent) + ",1)",
                                 "pane.SelectObject(8," + N(parent) + ",0)"}));
    EXPECT_EQ(Name(child), longName.left(63));
    EXPECT_EQ(doc.GetCodeAlias(child), longName);
    // Palette green is stored as 0, so a code given that colour looks the same in the table as one
    // given no colour.
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, child, CodeField::Type), 0);
    EXPECT_EQ(Value(ObjectKind::Codes, child, CodeField::Parent), QString::number(parent));

    const qint32 unnamed = Code(QString(), 0, 9);
    // An empty name is replaced by "Code" and the key of the row itself.
    EXPECT_EQ(Name(unnamed), QStringLiteral("Code %1").arg(unnamed));
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, unnamed, CodeField::Type), 9);
    // The new colour joins the codings colour filter as a colour value.
    EXPECT_TRUE(doc.GetProgramLists().codingsColorFilter.contains(ColorOfType(9)));
    // A parent that does not exist gives 0 and no row, which is why the count below is 3 and not
    // 4.
    EXPECT_EQ(Code(QStringLiteral("orphan"), unnamed + 40), 0);

    log.Take();
    // The database refuses the insert here. The long name matters, since it is what would require
    // an alias to be stored along with the code.
    ExpectRefusedWrite(RefuseInsert("Codewords"), [&] {
        EXPECT_EQ(Code(longName + QStringLiteral("!")), 0);
        EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 3);
    });
    // No alias was left behind for the code that was never written.
    QString alias;
    // The refused code would have had the key after `unnamed`. The read may fail or give an empty
    // text; both mean that no alias is stored.
    EXPECT_FALSE(doc.ReadSetting(QStringLiteral("Alias_Code_%1").arg(unnamed + 1), alias) && !alias.isEmpty());
}

TEST_F(CodesTest, PathsReuseCodesOfTheSameNameAndMakeTheRest)
{
    const qint32 root = Code(QStringLiteral("Root"));
    // Lower case on purpose: the paths below say "A" and must still find this code.
    const qint32 a = Code(QStringLiteral("a"), root);
    log.Take();
    const struct {
        const char* name;
        QString path;
        bool create;
        qint32 bits;
        bool made;  // a new code is the result
        qint32 result;
    } cases[] = {
        {"missing without create", QStringLiteral("A\\B\\C"), false, 0, false, 0},
        {"an empty first part", QStringLiteral("\\A"), true, 0, false, 0},
        {"an empty part later", QStringLiteral("A\\ \\C"), true, 0, false, 0},
        {"found without create", QStringLiteral(" A "), false, 0, false, a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doc.AddCodeByPath(root, c.path, c.create), c.result);
    }
    // No case made a code, even those with `create` set: parts are trimmed, so " " counts as
    // empty, and an empty part refuses the whole path before its first parts are made.
    EXPECT_EQ(log.Take(), Calls{});
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 2);

    QString lines;
    qint32 found = 0;
    // "A" is found, "B" and "C" are made. The returned key and the one given through `found` are
    // both that of the last part.
    const qint32 c = doc.AddCodeByPath(root, QStringLiteral("A\\B\\C"), true, nullptr, 0x10, &lines, &found, 0, a);
    ASSERT_NE(c, 0);
    EXPECT_EQ(found, c);
    const qint32 b = db().GetIntValue(ObjectKind::Codes, c, CodeField::Parent);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, b, CodeField::Parent), a);
    EXPECT_EQ(Name(b), QStringLiteral("B"));
    // Only the code the path names takes the role, its colour and the place.
    EXPECT_EQ(Value(ObjectKind::Codes, c, CodeField::State), QStringLiteral("16"));
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, c, CodeField::Type), 2);
    EXPECT_EQ(Value(ObjectKind::Codes, b, CodeField::State), QStringLiteral("0"));
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, b, CodeField::Type), 0);
    // The third argument of the notification is the place: the code in between gets -1, and the
    // one the path names gets the key passed in as the last parameter.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(8," + N(b) + ",-1,8," + N(a) + ",1)",
                                 "pane.OnObjectAdded(8," + N(c) + "," + N(a) + ",8," + N(b) + ",1)"}));
    // One line for each code that was made, with a tab in front and a line break behind; the
    // reused "a" is not listed.
    EXPECT_EQ(lines, QStringLiteral("\t%1\r\n\t%2\r\n")
                         .arg(db().FormatRowDisplay(ObjectKind::Codes, b, true),
                              db().FormatRowDisplay(ObjectKind::Codes, c, true)));

    // A long part is found by its first 63 units and kept whole as alias.
    const QString longPart(80, QLatin1Char('L'));
    const qint32 made = doc.AddCodeByPath(0, longPart, true);
    EXPECT_EQ(doc.GetCodeAlias(made), longPart);
    // This text has 84 units and the stored alias 80, but their first 63 agree, so it is the same
    // code. The 62 units below are one short of the stored name, and a mere beginning is no match.
    EXPECT_EQ(doc.AddCodeByPath(0, longPart + QStringLiteral("tail"), false), made);
    EXPECT_EQ(doc.AddCodeByPath(0, longPart.left(62), false), 0);
}

TEST_F(CodesTest, CopiesOfASubtreeReuseNamesAndKeepBackslashesInNames)
{
    const qint32 source = Code(QStringLiteral("Source"));
    const qint32 x = Code(QStringLiteral("X"), source);
    Code(QStringLiteral("Y"), x);
    Code(QStringLiteral("a\\b"), source);
    const qint32 target = Code(QStringLiteral("Target"));
    // Differs from "X" in the source by case only, so the copy must merge into this code.
    const qint32 existing = Code(QStringLiteral("x"), target);
    log.Take();

    ASSERT_TRUE(doc.CopyCodeSubtree(source, target, true));
    // The children of the source arrive under the target, not the source code itself, or there
    // would be a child named "Source" as well.
    EXPECT_EQ(Children(target).size(), 2);  // x reused, "a\b" new
    const QList<qint32> under = Children(existing);
    ASSERT_EQ(under.size(), 1);
    EXPECT_EQ(Name(under.first()), QStringLiteral("Y"));
    // The backslash separates parts in AddCodeByPath, yet here "a\b" must stay one code. A copy
    // that went through path texts would make "a" with "b" below it.
    const qint32 slash = Children(target).last();
    EXPECT_EQ(Name(slash), QStringLiteral("a\\b"));
    // The place is the code handled just before: "Y" follows the reused "x", and "a\b" follows "Y"
    // although that lies one level deeper.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(8," + N(under.first()) + "," + N(existing) + ",8," + N(existing) + ",1)",
                                 "pane.OnObjectAdded(8," + N(slash) + "," + N(under.first()) + ",8," + N(target) + ",1)"}));
    // Copied again: everything is there, nothing is doubled.
    const qint32 count = db().GetRowCount(ObjectKind::Codes);
    ASSERT_TRUE(doc.CopyCodeSubtree(source, target, true));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), count);

    // Beside the target: under the target's parent, after the target.
    ASSERT_TRUE(doc.CopyCodeSubtree(x, existing, false));
    // Rises from 2 to 3, because a place beside `existing` is a place among the children of its
    // parent.
    EXPECT_EQ(Children(target).size(), 3);
    EXPECT_FALSE(doc.CopyCodeSubtree(source, target + 100, false));
    EXPECT_FALSE(doc.CopyCodeSubtree(source + 100, target, true));

    QStringList paths;
    doc.CollectCodePaths(x, QStringLiteral("P"), paths);
    // The path of the code itself comes first, then its subcodes, so a reader of the list meets a
    // parent before its children.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("P\\X"), QStringLiteral("P\\X\\Y")}));
}

TEST_F(CodesTest, CodeSetsTakeActivatedCodesOrASubtreesFirstLevel)
{
    const qint32 a = Code(QStringLiteral("A"));
    const qint32 b = Code(QStringLiteral("B"), a);
    const qint32 c = Code(QStringLiteral("C"), a);
    Code(QStringLiteral("D"), b);
    // One activated code out of four, so the new set must have exactly one member.
    Activate(ObjectKind::Codes, c);
    log.Take();
    ASSERT_TRUE(doc.NewCodeSet(QStringLiteral("Mine")));
    const qint32 set = db().GetLastKey(ObjectKind::CodeSets);
    const qint32 member = db().GetLastKey(ObjectKind::CodeSetMembers);
    // The set is announced before its members, and the change of the set and of the list of sets
    // comes last, when the content is complete.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectAdded(24," + N(set) + ",0,23,0,1)",
                                 "pane.OnObjectsAdded(25,[" + N(member) + "],24," + N(set) + ")",
                                 "pane.OnObjectChanged(24," + N(set) + ")", "owner.OnObjectChanged(24," + N(set) + ")",
                                 "pane.OnObjectChanged(23,0)", "owner.OnObjectChanged(23,0)"}));
    EXPECT_EQ(doc.GetQueries().GetCodeSetMemberCode(member), c);
    EXPECT_EQ(doc.GetQueries().GetCodeSetMemberCode(member + 1), 0);
    // The code is already a member of this set, so it is refused; "B" is not and is taken.
    EXPECT_FALSE(doc.AddCodeSetMember(c, set, 0));
    EXPECT_TRUE(doc.AddCodeSetMember(b, set, 0));

    ASSERT_TRUE(doc.NewCodeSetFromSubcodes(a));
    const qint32 fromSubcodes = db().GetLastKey(ObjectKind::CodeSets);
    EXPECT_EQ(Value(ObjectKind::CodeSets, fromSubcodes, GroupField::Name), QStringLiteral("Set %1").arg(fromSubcodes));
    QList<qint32> members;
    db().FindKeysByParent(ObjectKind::CodeSetMembers, ObjectKind::CodeSets, fromSubcodes, members);
    QList<qint32> codes;
    for (const qint32 m : std::as_const(members))
        codes.append(doc.GetQueries().GetCodeSetMemberCode(m));
    // The code itself and its direct subcodes. "D" lies under "B", one level too deep, and stays
    // out.
    EXPECT_EQ(codes, (QList<qint32>{a, b, c}));
    EXPECT_FALSE(doc.NewCodeSetFromSubcodes(a + 100));
}

TEST_F(CodesTest, CodeVariablesAreCountedOnceAndTiesNamed)
{
    const qint32 d1 = doc.NewDocument(0, QStringLiteral("D1"), {}, QString());
    const qint32 d2 = doc.NewDocument(0, QStringLiteral("D2"), {}, QString());
    const qint32 d3 = doc.NewDocument(0, QStringLiteral("D3"), {}, QString());
    const qint32 parent = Code(QStringLiteral("Mood"));
    const qint32 happy = Code(QStringLiteral("happy"), parent);
    const qint32 sad = Code(QStringLiteral("sad"), parent);
    // D1 has "happy" twice and "sad" once, D2 has one of each, D3 has none: a clear winner, a tie
    // and an empty case.
    AddCoding(d1, happy, 0, 1);
    AddCoding(d1, happy, 2, 3);
    AddCoding(d1, sad, 4, 5);
    AddCoding(d2, happy, 0, 1);
    AddCoding(d2, sad, 2, 3);

    const qint32 counts = doc.CreateCodeVariable(happy, false);
    ASSERT_NE(counts, 0);
    // The code keeps the key of its variable; ClearCodeLinks further down has to reset this field
    // as well.
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, happy, CodeField::Variable), counts);
    FieldDescriptor field;
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, counts, field));
    EXPECT_EQ(field.Name, QStringLiteral("happy"));
    EXPECT_EQ(field.State, 0x182);
    const auto values = [&](qint32 id) {
        return QStringList{Value(ObjectKind::Documents, d1, id), Value(ObjectKind::Documents, d2, id),
                           Value(ObjectKind::Documents, d3, id)};
    };
    EXPECT_EQ(values(counts), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}));
    ASSERT_TRUE(doc.FillCodeVariable(happy, counts, false));  // assigned, never added up
    EXPECT_EQ(values(counts), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}));

    const qint32 mood = doc.CreateCodeVariable(parent, true);
    ASSERT_NE(mood, 0);
    // The variable of the parent names the subcode with the most codings: 2 against 1 gives
    // "happy", 1 against 1 gives the tie text, no coding gives an empty value.
    EXPECT_EQ(values(mood), (QStringList{QStringLiteral("happy"), QStringLiteral("(tie)"), QString()}));
    AddCoding(d2, sad, 6, 7);
    // D2 now has 1 "happy" against 2 "sad". The update works on a single document, so the values
    // of the others are not recomputed here.
    ASSERT_TRUE(doc.UpdateCategoricalValue(d2, parent, mood));
    EXPECT_EQ(Value(ObjectKind::Documents, d2, mood), QStringLiteral("sad"));

    // Reading again from the file shows that the new columns and their values were written, not
    // just held in memory.
    Reopen();
    EXPECT_EQ(values(counts), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(Value(ObjectKind::Documents, d2, mood), QStringLiteral("sad"));

    {
        RowBuffer listed;  // the variable as the variable list shows it
        ASSERT_TRUE(db().AddRow(ObjectKind::DocumentVariables, listed, counts));
        ASSERT_TRUE(listed.Commit(RowBuffer::WithUserVariables));
    }
    log.Take();
    // Three things must go together: the row in the variable list, the key in the code and the
    // column of the documents. The second call below finds no link and returns false.
    ASSERT_TRUE(doc.ClearCodeLinks(happy, false));
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectDeleted(22," + N(counts) + ")", "owner.OnObjectDeleted(22," + N(counts) + ")"}));
    EXPECT_FALSE(db().HasRow(ObjectKind::DocumentVariables, counts));
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, happy, CodeField::Variable), 0);
    EXPECT_FALSE(db().GetFieldDescriptor(ObjectKind::Documents, counts, field));
    EXPECT_FALSE(doc.ClearCodeLinks(happy, false));
    EXPECT_EQ(doc.CreateCodeVariable(happy + 100, false), 0);
}

TEST_F(CodesTest, FrequenciesNeverCountCodeZeroRows)
{
    const qint32 d1 = doc.NewDocument(0, QStringLiteral("D1"), {}, QString());
    const qint32 d2 = doc.NewDocument(0, QStringLiteral("D2"), {}, QString());
    const qint32 a = Code(QStringLiteral("A"));
    const qint32 b = Code(QStringLiteral("B"), a);
    AddCoding(d1, a, 0, 1);
    AddCoding(d2, a, 0, 1);
    AddCoding(d2, a, 2, 3);
    AddCoding(d1, b, 0, 1);
    AddCoding(d1, 0, 0, 1);  // a temporary retrieval row
    AddCoding(d2, 0, 0, 1);
    // The stored counts agree with the codings added above, three for `a` and one for `b`; the two
    // rows of code 0 belong to neither.
    for (const auto& [code, count] : {std::pair{a, 3}, std::pair{b, 1}}) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false));
        ASSERT_TRUE(row.SetFieldText(CodeField::Codes, QString::number(count)));
    }
    Activate(ObjectKind::Documents, d2);
    log.Take();

    doc.UpdateCodeFrequencies(0);  // automatic frequencies are off
    EXPECT_EQ(log.Take(), Calls{});
    g_qdaOptions.SetValueText(QdaOption::FrequenciesWithSubcodes, QStringLiteral("0"));
    doc.SetAutoFrequencies(true);
    EXPECT_EQ(log.Take(), Calls{});
    // Subcodes are added when both the argument and the option ask for them: option 0 gives 3,
    // option 1 gives 3 + 1 = 4, and the argument false gives 3 again.
    EXPECT_EQ(doc.GetCodeFrequency(a, true), 3);
    g_qdaOptions.SetValueText(QdaOption::FrequenciesWithSubcodes, QStringLiteral("1"));
    EXPECT_EQ(doc.GetCodeFrequency(a, true), 4);
    EXPECT_EQ(doc.GetCodeFrequency(a, false), 3);

    // Called again because the first call was made with the option at 0 and changed no code; now
    // the frequencies are computed and both codes are announced.
    doc.SetAutoFrequencies(true);
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectChanged(8," + N(a) + ")", "owner.OnObjectChanged(8," + N(a) + ")",
                                 "pane.OnObjectChanged(8," + N(b) + ")", "owner.OnObjectChanged(8," + N(b) + ")"}));
    // Four figures of a code: codings in activated documents, documents coded, share of the
    // codings, and share of the activated ones.
    const auto frequencies = [&](qint32 code) {
        return QStringList{Value(ObjectKind::Codes, code, CodeField::ActiveCodes),
                           Value(ObjectKind::Codes, code, CodeFrequencyField::DocumentCount),
                           Value(ObjectKind::Codes, code, CodeFrequencyField::ShareOfCodings),
                           Value(ObjectKind::Codes, code, CodeFrequencyField::ShareOfActivated)};
    };
    // Four codings count; no activated coding is known, so the share of
    // activated codings is 0.
    EXPECT_EQ(frequencies(a), (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("75"), QStringLiteral("0")}));
    EXPECT_EQ(frequencies(b), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("25"), QStringLiteral("0")}));
    // The figures come out the same, so nobody is notified. Without that comparison each update
    // would redraw codes that did not change.
    doc.UpdateCodeFrequencies(b);  // nothing changed
    EXPECT_EQ(log.Take(), Calls{});
    // Memory only: the file never holds them.
    frame.ExitCommand();
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [ActiveCodes] FROM [Codewords] WHERE [ID]=?;"), {a}),
              QStringList{QString()});
}

TEST_F(CodesTest, CodedDocumentsAreCountedOnceWhereverTheirCodingsLie)
{
    // The codings of a code come back to a document after others; then one
    // names a document key far beyond the others (no such document).
    const qint32 d1 = doc.NewDocument(0, QStringLiteral("D1"), {}, QString());
    const qint32 d2 = doc.NewDocument(0, QStringLiteral("D2"), {}, QString());
    const qint32 d3 = doc.NewDocument(0, QStringLiteral("D3"), {}, QString());
    const qint32 a = Code(QStringLiteral("A"));
    const qint32 b = Code(QStringLiteral("B"));
    const qint32 c = Code(QStringLiteral("C"));
    // The codings of `a` visit D1, D2, D1, D1, D2, D1. Counting a document whenever it differs
    // from the one before would give 5 instead of 2.
    for (const auto& [document, code] : std::vector<std::pair<qint32, qint32>>{
             {d1, a}, {d2, a}, {d1, a}, {d1, a}, {d3, b}, {d2, a}, {d1, b}, {d3, b}, {d1, a}})
        AddCoding(document, code, 0, 1);
    const auto documents = [&] {
        // The argument 0 brings the figures of all three codes up to date, where a key would name
        // one code.
        doc.UpdateCodeFrequencies(0);
        QList<qint32> counts;
        for (const qint32 code : {a, b, c})
            counts.append(Value(ObjectKind::Codes, code, CodeFrequencyField::DocumentCount).toInt());
        return counts;
    };
    doc.SetAutoFrequencies(true);
    EXPECT_EQ(documents(), (QList<qint32>{2, 2, 0}));
    // Documents are counted by the key in the coding, whether or not such a document exists: D1,
    // D2, this key and D3 make 4. Keys may lie far apart, so the count must not rely on their
    // being dense.
    const qint32 far = AddCoding(40'000'000, a, 0, 1);
    AddCoding(d3, a, 0, 1);
    EXPECT_EQ(documents(), (QList<qint32>{4, 2, 0}));
    QList<ObjectRef> removed, changed;
    ASSERT_TRUE(db().DeleteRow(ObjectKind::Codings, far, removed, changed));
    EXPECT_EQ(documents(), (QList<qint32>{3, 2, 0}));
    doc.SetAutoFrequencies(false);
}

TEST_F(CodesTest, ACodesColourReachesItsCodingsAndTheColourFilter)
{
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), {}, QString());
    const qint32 code = Code(QStringLiteral("C"), 0, 3);
    const qint32 first = AddCoding(d, code, 0, 1);
    const qint32 second = AddCoding(d, code, 2, 3);
    // Creating the code may have put its colour into the filter. Emptied here, the filter later
    // shows just what the change of colour adds.
    doc.GetProgramLists().codingsColorFilter.clear();
    log.Take();

    // Setting the colour the code already has succeeds without a notification. The two calls below
    // fail, for a kind that takes no colour and for a code that does not exist.
    EXPECT_TRUE(doc.SetItemColor(ObjectKind::Codes, code, 3));  // unchanged
    EXPECT_FALSE(doc.SetItemColor(ObjectKind::DocumentSets, 1, 3));
    EXPECT_FALSE(doc.SetItemColor(ObjectKind::Codes, code + 100, 3));
    EXPECT_EQ(log.Take(), Calls{});

    ASSERT_TRUE(doc.SetItemColor(ObjectKind::Codes, code, 0xABCDEF));
    // The code is announced first and then its codings, each to the pane and then to the owner.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectChanged(8," + N(code) + ")", "owner.OnObjectChanged(8," + N(code) + ")",
                                 "pane.OnObjectChanged(10," + N(first) + ")", "owner.OnObjectChanged(10," + N(first) + ")",
                                 "pane.OnObjectChanged(10," + N(second) + ")", "owner.OnObjectChanged(10," + N(second) + ")"}));
    EXPECT_EQ(Value(ObjectKind::Codings, second, CodingField::Type), QString::number(0xABCDEF));
    EXPECT_EQ(doc.GetProgramLists().codingsColorFilter, QList<quint32>{0xABCDEF});

    ASSERT_TRUE(doc.SetItemColor(ObjectKind::Documents, d, int(kPaletteGreen)));
    EXPECT_EQ(Value(ObjectKind::Documents, d, DocumentField::Type), QStringLiteral("0"));
    // A single coding may have a colour that differs from its code's. The value 7 also serves as
    // the witness in the refused write at the end.
    ASSERT_TRUE(doc.SetItemColor(ObjectKind::Codings, first, 7));
    EXPECT_EQ(Value(ObjectKind::Codings, first, CodingField::Type), QStringLiteral("7"));
    Reopen();
    EXPECT_EQ(Value(ObjectKind::Codings, second, CodingField::Type), QString::number(0xABCDEF));

    // A code whose codings cannot all take the colour keeps its own.
    ExpectRefusedWrite(
        QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE ON [Codings] WHEN NEW.[ID]=%1 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;").arg(second),
        [&] {
            // The trigger refuses the second coding alone, so the first may already have been
            // written when the failure comes. It must be back at 7 and the code at its old colour:
            // the change is made as a whole or not at all.
            EXPECT_FALSE(doc.SetItemColor(ObjectKind::Codes, code, 5));
            EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Codes, code, CodeField::Type), 0xABCDEF);
            EXPECT_EQ(Value(ObjectKind::Codings, first, CodingField::Type), QStringLiteral("7"));
        });
}

TEST_F(CodesTest, UsedColoursAreListedOnceInHueOrder)
{
    // Colour values hold red in the lowest byte and blue in the highest, which is why 0xFF0000 is
    // blue here and 0x0000FF is red.
    Code(QStringLiteral("blue"), 0, 8);          // 0xFF0000: blue
    Code(QStringLiteral("red by index"), 0, 9);  // 0x0000FF: red
    Code(QStringLiteral("red again"), 0, 9);
    // The same red as index 9, given as a value. Indexes are resolved before comparing, so five
    // codes yield three colours.
    Code(QStringLiteral("red by value"), 0, 0x0000FF);
    Code(QStringLiteral("green"), 0, 0);
    QList<COLORREF> colors;
    doc.ListUsedColors(colors, ObjectKind::Codes);
    // Green (hue 120), blue (240), red (360 sorts last).
    EXPECT_EQ(colors, (QList<COLORREF>{0x008000, 0xFF0000, 0x0000FF}));
    // There are no codings, and the list still holds three colours from the call before; it has to
    // be emptied, not added to.
    doc.ListUsedColors(colors, ObjectKind::Codings);
    EXPECT_TRUE(colors.isEmpty());

    doc.GetProgramLists().codingsColorFilter.clear();
    // Index 9 resolves to the red that is already in use, so the colour filter stays as it is.
    doc.CollectCodeColors(colors, 9);
    EXPECT_EQ(colors.size(), 3);
    EXPECT_TRUE(doc.GetProgramLists().codingsColorFilter.isEmpty());
    // One above palette green equals none of the three used colours, so this one is new and joins
    // the filter.
    doc.CollectCodeColors(colors, int(kPaletteGreen) + 1);
    EXPECT_EQ(doc.GetProgramLists().codingsColorFilter, QList<quint32>{kPaletteGreen + 1});
}
