// The upgrade steps on their own, over the tables of an open project: the
// key that guards each step, the text repairs that measure each document
// once, and the repairs whose inputs come from the caller.

#include "document/upgradesteps.h"

#include "docfixture.h"

#include "common/testutil.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"

#include <QDirIterator>

#include <random>

using namespace doctest;

namespace {

// Runs the upgrade steps, singly or through RunTextRepairs, on the tables of a freshly made
// project. The tests add rows with the document fixture's helpers, let a step work on them and
// read the stored fields back as text. Rows are reached through the database the helpers also
// write to, while the keys that mark a step as done live in the settings of the engine, which the
// steps get from a function. A new project counts the keyed steps as done, so such a step changes
// nothing until its key is forgotten or it is forced.
class UpgradeStepsPartTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
    }
    // The result of GetSetupValue is dropped, so a missing key and one stored with empty text look
    // alike. The tests take an empty string to mean that the step is not marked as done.
    QString Key(const char* key)
    {
        QString value;
        doc.GetEngine()->GetSetupValue(QLatin1String(key), value);
        return value;
    }
    QString Value(qint32 topic, qint32 key, qint32 field) { return ValueOf(db(), topic, key, field); }
    /// Writes a field of a row straight through the store.
    void Set(qint32 topic, qint32 key, qint32 field, qint32 value)
    {
        RowBuffer row;
        FieldValue fieldValue;
        // ASSERT_TRUE leaves a function with a plain return, which is why this helper is void. A
        // failure here ends only the helper; the calling test goes on.
        ASSERT_TRUE(db().ReadRow(topic, key, row, false));
        ASSERT_TRUE(row.GetFieldValue(field, fieldValue));
        // The fetched value works on the row's own buffer, so setting it is enough for Commit to
        // store the change; nothing has to be put back into the row.
        fieldValue.SetInt(value);
        ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    }

    // The member is built with the fixture, before SetUp has made a project. The engine is
    // therefore passed as a function that looks it up when called, not as a pointer taken now.
    UpgradeSteps steps{db(), [this] { return doc.GetEngine(); }};
    // Paragraph breaks at 10 and 20; text length 31.
    const QByteArray threeParagraphs =
        RtfOf({QStringLiteral("aaaaaaaaaa"), QStringLiteral("bbbbbbbbb"), QStringLiteral("cccccccccc")});
};

}  // namespace

TEST_F(UpgradeStepsPartTest, AStepRunsOnceUnderItsKeyAndAForcedOneNeitherReadsNorStoresIt)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    // The memo names a document but no group, so its GroupID starts at 0. The step fills it with
    // the group of the memo's document.
    const qint32 memo = AddMemo({{MemoField::Document, document}});
    // A new project has every key done: the step does nothing.
    ASSERT_EQ(Key("MemosTxtGroup"), QStringLiteral("OK"));
    EXPECT_TRUE(steps.UpgradeMemosTxtGroup(false));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::GroupID), QStringLiteral("0"));

    ASSERT_TRUE(UpgradeSteps::ForgetAll(*doc.GetEngine()));
    EXPECT_EQ(Key("MemosTxtGroup"), QString());
    EXPECT_EQ(Key("RichText"), QString());
    // The same unforced call that did nothing above now does its work, because the key is gone,
    // and stores OK itself.
    EXPECT_TRUE(steps.UpgradeMemosTxtGroup(false));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::GroupID), QString::number(group));
    EXPECT_EQ(Key("MemosTxtGroup"), QStringLiteral("OK"));

    // Done once, it stays done; forced, it runs and leaves the key alone.
    Set(ObjectKind::Memos, memo, MemoField::GroupID, 0);
    EXPECT_TRUE(steps.UpgradeMemosTxtGroup(false));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::GroupID), QStringLiteral("0"));
    // The key is removed before the forced run. Left at OK, it would hide whether that run had
    // stored it.
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("MemosTxtGroup")));
    EXPECT_TRUE(steps.UpgradeMemosTxtGroup(true));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::GroupID), QString::number(group));
    EXPECT_EQ(Key("MemosTxtGroup"), QString());

    // Marking does not depend on running: of these steps only UpgradeMemosTxtGroup has run in this
    // test, yet each of the keys must be filled.
    ASSERT_TRUE(UpgradeSteps::MarkAllDone(*doc.GetEngine()));
    for (const char* key : {"RichText", "MemoParagraph", "CodingsParagraph3", "MemosTxtGroup", "MemoSource"})
        EXPECT_FALSE(Key(key).isEmpty()) << key;
}

TEST_F(UpgradeStepsPartTest, TheTextRepairsLowerPositionsAndPlaceThemInOnePassWithBothKeys)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"), threeParagraphs);
    const qint32 code = AddCode(QStringLiteral("C"), 0, 3);
    const qint32 coding = AddCoding(document, code, 15, 25, {{CodingField::IsText, 1}});
    const qint32 memo = AddMemo({{MemoField::Document, document}, {MemoField::Pos, 25}});
    ASSERT_TRUE(UpgradeSteps::ForgetAll(*doc.GetEngine()));

    steps.RunTextRepairs();
    // Each break before a position counted twice once: 15 -> 14, 25 -> 23.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    // The finish has both breaks before it: 10 is below 25, which gives 24, and 20 is below 24,
    // which gives 23. The start has only the break at 10 before it.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishChar), QStringLiteral("23"));
    // Paragraphs count from 1 and belong to the lowered positions: 14 lies between the breaks at
    // 10 and 20, 23 after the last one.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartPara), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishPara), QStringLiteral("3"));
    // The type expected here is the 3 the code was added with, and the group is that of the
    // document.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Type), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Group), QString::number(group));
    // The area is 23 - 14 = 9. The positions as first stored would give 25 - 15 = 10, so the
    // lowering has to come before the area is worked out.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Area), QStringLiteral("9"));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Pos), QStringLiteral("23"));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Paragraph), QStringLiteral("3"));
    // The size is the length of the plain text with each break as one character, 10 + 1 + 9 + 1 +
    // 10, not the length of the RTF.
    EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Size), QStringLiteral("31"));
    for (const char* key : {"RichText", "CodingsParagraph3", "MemoParagraph", "CodingsType", "CodingsTxtGroup",
                            "MemosTxtGroup", "CodesVariableID", "CodingsCoverage"})
        EXPECT_FALSE(Key(key).isEmpty()) << key;
    // The keys the open runs later are not the text repairs'.
    EXPECT_EQ(Key("MemoSource"), QString());

    // A second pass finds every key done and changes nothing.
    steps.RunTextRepairs();
    // Lowering must not be repeated on its own result: 14 still has the break at 10 before it, so
    // another run would make it 13. Only the stored key prevents that.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
}

TEST_F(UpgradeStepsPartTest, TheMemoSourceFollowsTheProjectMemoItIsGivenAndCoverageItsLength)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 code = AddCode(QStringLiteral("C"));
    // The project memo and the free memo are added alike, without any link. Only the key handed to
    // UpgradeMemoSource tells them apart.
    const qint32 project = AddMemo({});
    const qint32 free = AddMemo({});
    // Both memos name the same document. Position -1 stands for the document as a whole, 4 for a
    // place in its text.
    const qint32 ofDocument = AddMemo({{MemoField::Document, document}, {MemoField::Pos, -1}});
    const qint32 inDocument = AddMemo({{MemoField::Document, document}, {MemoField::Pos, 4}});
    const qint32 ofGroup = AddMemo({{MemoField::GroupID, group}});
    const qint32 ofCode = AddMemo({{MemoField::Code, code}});
    // The step is forced because the new project already has its key; ForgetAll is not called in
    // this test.
    ASSERT_TRUE(steps.UpgradeMemoSource(true, project));
    const struct {
        qint32 memo;
        qint32 source;
    } cases[] = {{project, MemoSource::Project},       {free, MemoSource::None},
                 {ofDocument, MemoSource::Document},   {inDocument, MemoSource::DocumentPosition},
                 {ofGroup, MemoSource::DocumentGroup}, {ofCode, MemoSource::Code}};
    for (const auto& c : cases)
        EXPECT_EQ(Value(ObjectKind::Memos, c.memo, MemoField::Source), QString::number(c.source)) << c.memo;

    // Coverage is the share of the length; without a length it is 0 and
    // the area stays as stored.
    const qint32 coding = AddCoding(document, code, 10, 30, {{CodingField::IsText, 1}});
    // An area coding keeps its 77, although its positions would give 5 - 0 = 5.
    const qint32 area = AddCoding(document, code, 0, 5, {{CodingField::IsText, 0}, {CodingField::Area, 77}});
    // The share is measured against the length passed in: (30 - 10) * 100 / 80 = 25.
    ASSERT_TRUE(steps.UpdateCodingCoverage(document, 80));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Area), QStringLiteral("20"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Coverage).toDouble(), 25.0);
    EXPECT_EQ(Value(ObjectKind::Codings, area, CodingField::Area), QStringLiteral("77"));
    // The positions would give 20 again, so a 3 found after the next call shows that the area was
    // left alone.
    Set(ObjectKind::Codings, coding, CodingField::Area, 3);
    ASSERT_TRUE(steps.UpdateCodingCoverage(document, 0));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Area), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Coverage).toDouble(), 0.0);
}

TEST_F(UpgradeStepsPartTest, WithoutAnEngineAStepRunsOnTheTablesAndStoresNoKey)
{
    const qint32 document = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("D"));
    const qint32 memo = AddMemo({{MemoField::Document, document}});
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("MemosTxtGroup")));
    // Saving first makes sure that Options exists. The read at the end can then tell whether the
    // step without an engine left it in place.
    doc.SaveProjectSettings();
    QString options;
    ASSERT_TRUE(doc.ReadSetting(QStringLiteral("Options"), options));
    // Only this object goes without an engine. The project stays open, so Key and ReadSetting can
    // still look into its settings.
    UpgradeSteps detached(db(), [] { return nullptr; });
    EXPECT_TRUE(detached.UpgradeMemosTxtGroup(false));
    EXPECT_NE(Value(ObjectKind::Memos, memo, MemoField::GroupID), QStringLiteral("0"));
    EXPECT_EQ(Key("MemosTxtGroup"), QString());
    // The options step has no file to clean up.
    EXPECT_TRUE(detached.UpgradeCheckOptions());
    EXPECT_TRUE(doc.ReadSetting(QStringLiteral("Options"), options));
}

// The text repairs read most texts without the control; what they store must
// be what the control measures: lowered positions, paragraphs, sizes and
// coverage, on every RTF fixture and on texts put together at random (with
// tables and rare characters, which go to the control).
TEST_F(UpgradeStepsPartTest, TheTextRepairsStoreWhatTheControlMeasures)
{
    QList<QByteArray> texts;
    QDirIterator it(QStringLiteral(KORVAN_TEST_DATA_DIR), {QStringLiteral("*.rtf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        texts.append(testutil::ReadFile(it.next()));
    // Without this check a wrong data folder would go unnoticed, since the random texts alone
    // would keep the test running.
    ASSERT_GE(texts.size(), 19);
    static const char* const pieces[] = {
        "word ", "\\par ", "\\line ", "\\tab ", "{\\v h}", "{\\v hidden\\par}", "\\u8364?", "\\u55357\\u56832 ",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt l}}", "{\\pict\\pngblip 89}", "\\page ",
        "\\trowd\\cellx500 \\intbl a\\cell\\row ", "\\u13?", "\\par\\par ",
    };
    // The seed is fixed and the standard defines the sequence of mt19937, so each run builds the
    // same 60 texts and a failure can be repeated.
    std::mt19937 random(3301);
    for (int i = 0; i < 60; ++i) {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
        for (int p = 0, count = 4 + int(random() % 24u); p < count; ++p)
            rtf += pieces[random() % std::size(pieces)];
        texts.append(rtf + "}");
    }

    // Per text: the control's measure, and codings and memos at positions
    // over the whole text (as stored before the repair).
    struct Expected {
        qint32 document = 0;
        qint32 length = 0;
        ParagraphMap breaks;
        ParagraphMap ranges;
        QList<std::pair<qint32, qint32>> codings;  // key, stored start (finish: start + 7)
        QList<std::pair<qint32, qint32>> memos;    // key, stored position
    };
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 code = AddCode(QStringLiteral("C"));
    QList<Expected> expected;
    for (const QByteArray& rtf : std::as_const(texts)) {
        Expected e;
        // Length, breaks and ranges are taken from the control before the document is added, so
        // they owe nothing to the repair.
        auto edit = CreateHiddenRichEdit();
        edit->StreamInRtf(&rtf, false);
        e.length = edit->GetTextLength();
        e.breaks = GetParagraphBreaks(*edit);
        e.ranges = GetParagraphRanges(*edit);
        e.document = AddDocument(group, QStringLiteral("D"), rtf);
        const qint32 stored = e.length + qint32(e.breaks.size());  // breaks counted twice
        // The steps spread the positions from 0 to the end: 33 stored characters give a step of 3
        // and the starts 0, 3, up to 33. Below 9 the division yields 0, and without the minimum of
        // 1 the loop would not end. An empty text still gets position 0, and a finish may lie past
        // the end.
        for (qint32 start = 0; start <= stored; start += std::max<qint32>(1, stored / 9)) {
            e.codings.append({AddCoding(e.document, code, start, start + 7, {{CodingField::IsText, 1}}), start});
            e.memos.append({AddMemo({{MemoField::Document, e.document}, {MemoField::Pos, start}}), start});
        }
        expected.append(e);
    }
    ASSERT_TRUE(UpgradeSteps::ForgetAll(*doc.GetEngine()));
    steps.RunTextRepairs();

    // Undoes the double count of breaks. Each break is compared with the position as lowered so
    // far: with breaks at 10 and 20, 21 becomes 20 and stays there, where a comparison with the
    // first 21 would give 19. Stopping early relies on the breaks being in ascending order.
    const auto lowered = [](qint32 position, const ParagraphMap& breaks) {
        for (const qint32 b : breaks) {
            if (b >= position)
                break;
            --position;
        }
        return position;
    };
    for (qsizetype t = 0; t < expected.size(); ++t) {
        const Expected& e = expected.at(t);
        SCOPED_TRACE(texts.at(t).left(200).toStdString());
        EXPECT_EQ(Value(ObjectKind::Documents, e.document, DocumentField::Size), QString::number(e.length));
        for (const auto& [coding, start] : e.codings) {
            const qint32 first = lowered(start, e.breaks);
            const qint32 last = lowered(start + 7, e.breaks);
            EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QString::number(first));
            EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishChar), QString::number(last));
            const auto [firstParagraph, lastParagraph] = ParagraphsOfExtent(first, last, e.ranges);
            EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartPara), QString::number(firstParagraph));
            EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishPara), QString::number(lastParagraph));
            // An empty text has no length to divide by, so its coverage is not compared.
            if (e.length > 0) {
                const double share = (last - first) * 100.0 / e.length;
                // The tolerance grows with the share, since six digits leave fewer decimals to a
                // larger number; up to a share of 1 it stays at 1e-5.
                EXPECT_NEAR(Value(ObjectKind::Codings, coding, CodingField::Coverage).toDouble(), share,
                            1e-5 * std::max(1.0, share));  // shown with six digits
            }
        }
        for (const auto& [memo, position] : e.memos) {
            const qint32 pos = lowered(position, e.breaks);
            EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Pos), QString::number(pos));
            EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Paragraph),
                      QString::number(ParagraphOfPosition(pos, true, e.ranges)));
        }
        // Stops after the first text that fails, so that its trace is not buried under failures of
        // later ones.
        if (HasFailure())
            break;
    }
}
