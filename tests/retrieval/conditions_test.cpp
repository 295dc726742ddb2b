// One condition on a document variable in every window that takes the
// condition dialog's rows: activation, crosstab, quote matrix and typology
// table, over the four documents of retrievalfixture.h. Expected sets are
// worked out by hand from the values below.

#include "retrievalfixture.h"

#include "common/variables.h"
#include "document/activation.h"
#include "document/activationcondition.h"
#include "document/analysistable.h"
#include "foundation/programpaths.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/rowbuffer.h"

#include <QDir>
#include <QFile>

#include <set>

namespace retrievaltest {
namespace {

using Keys = std::set<qint32>;

// Place: D1 Köln, D2 Köln, D3 Bonn, D4 none. Asked (boolean): D1 and D3.
class Conditions : public RetrievalTest {
protected:
    void SetUp() override
    {
        RetrievalTest::SetUp();
        g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
        g_program.SettingsFolder = dir.path() + u'/';
        place = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Ort"), FieldType::ShortText);
        asked = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Befragt"), FieldType::Boolean);
        ASSERT_TRUE(place && asked);
        const QList<std::tuple<qint32, QString, QString>> values = {{d1, QStringLiteral("Köln"), QStringLiteral("1")},
                                                                    {d2, QStringLiteral("Köln"), QStringLiteral("0")},
                                                                    {d3, QStringLiteral("Bonn"), QStringLiteral("1")},
                                                                    {d4, QString(), QString()}};
        // A code with one stored segment in each document, for the quote matrix.
        quoted = AddCode(QStringLiteral("Q"));
        for (const auto& [document, where, yes] : values) {
            RowBuffer row;
            ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
            ASSERT_TRUE(row.SetFieldText(place, where));
            ASSERT_TRUE(row.SetFieldText(asked, yes));
            AddCoding(document, quoted, 0, 1,
                      {{CodingField::StartPara, 1},
                       {CodingField::FinishPara, 1},
                       {CodingField::IsText, 1},
                       {CodingField::Text, doctest::RtfOf({QStringLiteral("quote-") + documentNames.value(document)})}});
        }
    }
    void TearDown() override
    {
        g_program = {};
        RetrievalTest::TearDown();
    }
    ActivationCondition Row(qint32 field, qint32 comparison, const QString& value, qint32 link = 0)
    {
        ActivationCondition row;
        row.fieldId = field;
        row.fieldName = field == place ? QStringLiteral("Ort") : QStringLiteral("Befragt");
        row.link = link;
        row.comparison = comparison;
        row.value = value;
        return row;
    }
    Keys ActivatedDocuments()
    {
        Keys on;
        for (const qint32 document : {d1, d2, d3, d4})
            if (doc.IsActivated(ObjectKind::Documents, document))
                on.insert(document);
        return on;
    }
    /// The documents whose segment the quote matrix shows under the condition.
    Keys QuotedDocuments(const ActivationCondition& condition)
    {
        QString written;
        EXPECT_TRUE(AnalysisTable::ExportQuoteMatrix(doc, {condition}, {quoted}, false, &written));
        QFile file(written);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
        const QByteArray rtf = file.readAll();
        file.close();
        QFile::remove(written);
        CRichEditCtrlEx reader;
        reader.StreamInRtf(&rtf, false);
        QString text;
        reader.GetText(&text, (reader.GetTextLength() + 1) * 2);
        Keys shown;
        for (const qint32 document : {d1, d2, d3, d4})
            if (text.contains(QStringLiteral("quote-") + documentNames.value(document)))
                shown.insert(document);
        return shown;
    }
    /// Documents the crosstab counts for the code with a segment in each.
    qint32 CrosstabDocuments(const ActivationCondition& condition)
    {
        QList<qint32> codings, documents;
        AnalysisTable::CollectAnalysisTableCodings(doc, {condition}, {quoted}, codings, documents, false);
        return documents.value(0, -1);
    }
    /// The typology column's document count under the condition.
    qint32 TypologyDocuments(const ActivationCondition& condition)
    {
        QList<TypologyColumn> columns = {
            {condition.fieldId, condition.fieldName, 0, condition.comparison, condition.value, -1}};
        QList<TypologyRow> rows(1);
        rows[0].fieldId = place;
        rows[0].category = QStringLiteral("Köln");
        QStringList cells;
        doc.GetRetrieval().FormatTypologyCells(doc, columns, rows, cells, false);
        return columns[0].documents;
    }

    /// The condition alone in each window: the documents the activation
    /// and the quote matrix show, the crosstab's count, and the typology
    /// table's count, which keeps a rule of its own.
    void ExpectMetInEveryWindow(const ActivationCondition& condition, const Keys& met, qint32 typology)
    {
        doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
        doc.GetActivation().ActivateByVariables({condition}, false);
        EXPECT_EQ(ActivatedDocuments(), met);
        EXPECT_EQ(CrosstabDocuments(condition), qint32(met.size()));
        EXPECT_EQ(QuotedDocuments(condition), met);
        EXPECT_EQ(TypologyDocuments(condition), typology);
    }

    qint32 place = 0;
    qint32 asked = 0;
    qint32 quoted = 0;
};

TEST_F(Conditions, OneRowSelectsTheSameDocumentsInEveryWindow)
{
    constexpr qint32 kMissingVariable = 9999;
    const Keys all = {d1, d2, d3, d4};
    const struct Case {
        const char* what;
        ActivationCondition condition;
        Keys met;              // activation, crosstab and quote matrix
        qint32 typology;       // documents of the typology column
    } cases[] = {
        // The dialog writes a boolean as "1" or "0"; "0" is false.
        {"asked = 0", Row(asked, 0, QStringLiteral("0")), {d2, d4}, 2},
        {"asked = 1", Row(asked, 0, QStringLiteral("1")), {d1, d3}, 2},
        {"asked <> 0", Row(asked, 1, QStringLiteral("0")), {d1, d3}, 2},
        {"asked <> 1", Row(asked, 1, QStringLiteral("1")), {d2, d4}, 2},
        {"asked < 1", Row(asked, 2, QStringLiteral("1")), {d2, d4}, 2},
        {"asked > 0", Row(asked, 3, QStringLiteral("0")), {d1, d3}, 2},
        {"place = Köln", Row(place, 0, QStringLiteral("Köln")), {d1, d2}, 2},
        // Each window keeps its own rule for an unknown operator and for a
        // variable the documents lack: met in the activation, crosstab and
        // quote matrix, matching nothing in the typology table.
        {"operator 7", Row(asked, 7, QStringLiteral("0")), all, 0},
        {"missing variable", Row(kMissingVariable, 0, QStringLiteral("0")), all, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectMetInEveryWindow(c.condition, c.met, c.typology);
    }
}

// A date variable against an empty text, a date and a text that is no
// date (as an older condition file may hold): an empty text is met by the
// missing date only, and nothing is equal to, before or after a text that
// names no date.
TEST_F(Conditions, ADateMeetsTheSameConditionsInEveryWindow)
{
    const qint32 born = testutil::AddVariable(db(), ObjectKind::Documents, QStringLiteral("Geboren"), FieldType::DateTime);
    ASSERT_TRUE(born);
    // D4 is never given a date.
    const QList<std::pair<qint32, QString>> dates = {{d1, QStringLiteral("2020-03-05")},
                                                      {d2, QStringLiteral("2021-07-01T14:30")},
                                                      {d3, QStringLiteral("1850-06-15")}};
    for (const auto& [document, date] : dates) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
        ASSERT_TRUE(row.SetFieldText(born, date));
    }
    const auto on = [&](qint32 comparison, const char* text) {
        return ActivationCondition{born, QStringLiteral("Geboren"), 0, comparison, QString::fromLatin1(text)};
    };
    const Keys all = {d1, d2, d3, d4};
    const Keys dated = {d1, d2, d3};
    const struct Case {
        const char* what;
        ActivationCondition condition;
        Keys met;
    } cases[] = {
        {"= empty", on(0, ""), {d4}},
        {"= blank", on(0, "  "), {d4}},
        {"<> empty", on(1, ""), dated},
        {"< empty", on(2, ""), {}},
        {"> empty", on(3, ""), {}},
        {"= a date", on(0, "2020-03-05"), {d1}},
        {"= the date and time", on(0, "2021-07-01T14:30"), {d2}},
        {"<> a date", on(1, "2020-03-05"), {d2, d3, d4}},
        {"< a date", on(2, "2021-01-01"), {d1, d3}},
        {"> a date", on(3, "2021-01-01"), {d2}},
        {"= no date", on(0, "soon"), {}},
        {"<> no date", on(1, "soon"), all},
        {"< no date", on(2, "soon"), {}},
        {"> no date", on(3, "soon"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectMetInEveryWindow(c.condition, c.met, qint32(c.met.size()));
    }
}

TEST_F(Conditions, ALinkOtherThanZeroJoinsByAnd)
{
    // Place = Köln {D1, D2}, then asked = 1 {D1, D3}.
    const struct {
        qint32 link;
        Keys activated;
    } cases[] = {{0, {d1, d2, d3}}, {1, {d1}}, {2, {d1}}, {-1, {d1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        doc.GetActivation().DeactivateAll(DeactivationOption::Documents | DeactivationOption::Codes);
        doc.GetActivation().ActivateByVariables({Row(place, 0, QStringLiteral("Köln")), Row(asked, 0, QStringLiteral("1"), c.link)},
                                false);
        EXPECT_EQ(ActivatedDocuments(), c.activated);
    }
}

TEST_F(Conditions, TypologySharesAreOfTheDocumentsOfTheColumn)
{
    // Columns: every document (place <> Paris), the asked ones, the ones in
    // Köln. An empty place and a false boolean are values too.
    QList<TypologyColumn> columns = {{place, QStringLiteral("Ort"), 0, 1, QStringLiteral("Paris"), -1},
                                     {asked, QStringLiteral("Befragt"), 0, 0, QStringLiteral("1"), -1},
                                     {place, QStringLiteral("Ort"), 0, 0, QStringLiteral("Köln"), -1}};
    QList<TypologyRow> rows(3);
    rows[0].fieldId = place;
    rows[0].category = QStringLiteral("Köln");
    rows[1].fieldId = place;
    rows[1].category = QStringLiteral("Bonn");
    rows[2].fieldId = asked;
    rows[2].category = QStringLiteral("1");
    QStringList cells;
    doc.GetRetrieval().FormatTypologyCells(doc, columns, rows, cells, false);
    EXPECT_EQ(columns[0].documents, 4);
    EXPECT_EQ(columns[1].documents, 2);
    EXPECT_EQ(columns[2].documents, 2);
    EXPECT_EQ(cells, (QStringList{QStringLiteral("2 (50.0)"), QStringLiteral("1 (50.0)"), QStringLiteral("2 (100.0)"),
                                  QStringLiteral("1 (25.0)"), QStringLiteral("1 (50.0)"), QStringLiteral("0"),
                                  QStringLiteral("2 (50.0)"), QStringLiteral("2 (100.0)"), QStringLiteral("1 (50.0)")}));
}

}  // namespace
}  // namespace retrievaltest
