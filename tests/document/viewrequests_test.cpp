// Requests of the views on rows and fields: single-field writes and their
// refusals, the list comparison, the field dictionary's edits with the
// variable lists, and one row with an area coding's picture.

#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/listnotifyinfo.h"
#include "foundation/imageexport.h"
#include "store/topicdatabase.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace doctest {
namespace {

// Sends requests to the open document by filling a notify structure, handing it to a handler and
// reading the outcome from the same structure. Each test starts with one group, the documents beta
// and Alpha, a code, and a coding of weight 50 in Alpha. The starting rows are added straight to
// the tables, while the changes under test go through the document. What was stored is then read
// back as text, in several tests only after Reopen, so that it comes from the saved project and
// not from memory.
class ViewRequestTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        group = AddGroup(QStringLiteral("G"));
        // beta is added before Alpha, so the order of creation is the reverse of the order by
        // name.
        docB = AddDocument(group, QStringLiteral("beta"));
        docA = AddDocument(group, QStringLiteral("Alpha"));
        code = AddCode(QStringLiteral("Code"));
        coding = AddCoding(docA, code, 0, 4, {{CodingField::Weight, 50}});
    }

    bool SetField(qint32 topic, qint32 key, qint32 field, const QString& text)
    {
        // A fresh structure for each write keeps the result of an earlier request from being taken
        // for this one.
        FieldValueNotifyInfo info;
        info.topic = topic;
        info.itemId = key;
        info.fieldId = field;
        info.text = text;
        doc.SetItemFieldValue(info);
        return info.result;
    }
    qint32 AddCategory(const QString& name)
    {
        return AddRow(db(), ObjectKind::DictionaryCategories, {{CategoryField::Name, name}});
    }
    // Adds the row directly and not through SetItemFieldValue, so the rules on equal texts checked
    // below play no part in the setup.
    qint32 AddEntry(qint32 category, const QString& text)
    {
        return AddRow(db(), ObjectKind::DictionaryEntries,
                      {{EntryField::Category, category}, {EntryField::Text, text}});
    }

    qint32 group = 0, docA = 0, docB = 0, code = 0, coding = 0;
};

TEST_F(ViewRequestTest, FieldWritesFromTextAreCheckedAndSurviveReopening)
{
    const qint32 category = AddCategory(QStringLiteral("Feelings"));
    const qint32 other = AddCategory(QStringLiteral("Places"));
    const qint32 entry = AddEntry(category, QStringLiteral("happy"));
    AddEntry(other, QStringLiteral("home"));
    // The cases run in this order on the same rows and build on each other. The weight goes from
    // 50 over 0 to 100, the value expected after reopening, and the last case leaves the text home
    // in the first category, which the checks after the loop need.
    const struct {
        qint32 topic, key, field;
        QString text;
        bool written;
    } cases[] = {
        {ObjectKind::Codings, coding, CodingField::Weight, QStringLiteral("101"), false},
        {ObjectKind::Codings, coding, CodingField::Weight, QStringLiteral("-1"), false},
        {ObjectKind::Codings, coding, CodingField::Weight, QStringLiteral("many"), false},
        {ObjectKind::Codings, coding, CodingField::Weight, QStringLiteral("0"), true},
        {ObjectKind::Codings, coding, CodingField::Weight, QStringLiteral("100"), true},
        {ObjectKind::Codings, coding, CodingField::Comment, QStringLiteral("It's \"quoted\""), true},
        // The key, references, counters and state have operations of their own.
        {ObjectKind::Codings, coding, 0, QStringLiteral("99"), false},
        {ObjectKind::Codings, coding, CodingField::Document, QString::number(docB), false},
        {ObjectKind::Documents, docA, DocumentField::Codes, QStringLiteral("7"), false},
        {ObjectKind::Documents, docA, DocumentField::State, QStringLiteral("4"), false},
        {ObjectKind::Codes, code, CodeField::Codes, QStringLiteral("7"), false},
        {ObjectKind::Documents, 999, DocumentField::Name, QStringLiteral("x"), false},
        // A category name any category has, even in other case or its own.
        {ObjectKind::DictionaryCategories, other, CategoryField::Name, QStringLiteral("FEELINGS"), false},
        {ObjectKind::DictionaryCategories, category, CategoryField::Name, QStringLiteral("feelings"), false},
        {ObjectKind::DictionaryCategories, other, CategoryField::Name, QStringLiteral("Towns"), true},
        // An entry text only its own category must not have.
        {ObjectKind::DictionaryEntries, entry, EntryField::Text, QStringLiteral("home"), true},
    };
    for (const auto& c : cases) {
        // Read anew for each case, because earlier cases may have changed the field. For the
        // missing document 999 the text for an absent row must come back both times.
        const QString before = ValueOf(db(), c.topic, c.key, c.field);
        EXPECT_EQ(SetField(c.topic, c.key, c.field, c.text), c.written) << c.text.toStdString();
        if (c.written)
            EXPECT_EQ(ValueOf(db(), c.topic, c.key, c.field), c.text) << c.text.toStdString();
        else
            EXPECT_EQ(ValueOf(db(), c.topic, c.key, c.field), before) << c.text.toStdString();
    }
    const qint32 second = AddEntry(category, QStringLiteral("sad"));
    // The first entry of this category became home in the loop, so the same text is refused here.
    // Home is accepted: entry texts differ by case, unlike category names.
    EXPECT_FALSE(SetField(ObjectKind::DictionaryEntries, second, EntryField::Text, QStringLiteral("home")));
    EXPECT_TRUE(SetField(ObjectKind::DictionaryEntries, second, EntryField::Text, QStringLiteral("Home")));

    Reopen();
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Weight), QStringLiteral("100"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Comment), QStringLiteral("It's \"quoted\""));
    // The refused 7 has left no trace. The 0 also shows that the coding added in SetUp did not
    // raise this counter.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, docA, DocumentField::Codes), QStringLiteral("0"));
}

TEST_F(ViewRequestTest, RowsSortByWhatTheyShowAndTiesByKey)
{
    const qint32 codeZ = AddCode(QStringLiteral("zebra"));
    const qint32 codeA = AddCode(QStringLiteral("Ant"));
    // Codings of documents "beta", "Alpha", "beta" and codes zebra, Ant, Ant.
    const qint32 c1 = AddCoding(docB, codeZ, 0, 1);
    const qint32 c2 = AddCoding(docA, codeA, 0, 1);
    const qint32 c3 = AddCoding(docB, codeA, 0, 1);
    // Sorts keys as a view would, asking the document about two rows at a time. The key lists are
    // passed in an order other than the expected one, so a comparison that does nothing would be
    // noticed.
    const auto sorted = [&](qint32 field, QList<qint32> keys) {
        std::sort(keys.begin(), keys.end(), [&](qint32 a, qint32 b) {
            CompareRowsNotifyInfo info;
            info.topic = ObjectKind::Codings;
            info.fieldId = field;
            info.rowIdA = a;
            info.rowIdB = b;
            doc.HandleCompareRows(info);
            EXPECT_TRUE(info.handled);
            // std::sort needs a strict order, so equal rows must not count as smaller. It does not
            // keep the order of ties either; the results below are certain only because the
            // document settles ties by key.
            return info.comparison < 0;
        });
        return keys;
    };
    // Documents by short name without regard to case; equal names by key.
    EXPECT_EQ(sorted(CodingField::Document, {c3, c1, c2}), (QList<qint32>{c2, c1, c3}));
    // c2 and c3 share the code Ant and stand in key order. c1 has the smallest key but comes last,
    // because its code is zebra.
    EXPECT_EQ(sorted(CodingField::Code, {c1, c3, c2}), (QList<qint32>{c2, c3, c1}));
    // Rows that cannot be read sort last, among themselves by key.
    EXPECT_EQ(sorted(CodingField::StartChar, {998, c2, 997, c1}), (QList<qint32>{c1, c2, 997, 998}));
}

TEST_F(ViewRequestTest, UserFieldsKeepTheirVariableListsCurrent)
{
    // The list is built once, before the field exists. The row looked up below must therefore come
    // from HandleAddField, not from a later rebuild.
    ASSERT_TRUE(doc.BuildVariableList(false));
    AddFieldNotifyInfo add;
    add.topic = ObjectKind::Documents;
    add.field.Name = QStringLiteral("Age");
    add.field.Type = FieldType::Integer;
    add.field.State = FieldState::UserVariable;
    doc.HandleAddField(add);
    ASSERT_TRUE(add.result);
    // The handler writes the id it has given back into the request. The same number is the key of
    // the field's row in the variable list.
    const qint32 field = add.field.ID;
    EXPECT_GE(field, FieldDescriptor::kFirstUserFieldId);
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentVariables, field, VariableListField::Kind), QStringLiteral("0"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentVariables, field, VariableListField::VarType),
              QString::number(FieldType::Integer));

    AddFieldNotifyInfo onCodings;
    onCodings.topic = ObjectKind::Codings;
    onCodings.field.Name = QStringLiteral("Rater");
    onCodings.field.Type = FieldType::ShortText;
    // Counted after Age was added, so the comparison below concerns only the field on codings,
    // which must not get a row among the document variables.
    const qint32 rowsBefore = db().GetRowCount(ObjectKind::DocumentVariables);
    doc.HandleAddField(onCodings);
    EXPECT_TRUE(onCodings.result);
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentVariables), rowsBefore);

    // A new type reloads the documents; their activation stays.
    RowBuffer row;
    FieldValue state;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, docA, row, false));
    row.GetFieldValue(DocumentField::State, state);
    // The bit is added with OR so that other state bits of the document are kept.
    state.SetInt(state.GetInt() | ObjectState::Activated);
    ASSERT_TRUE(row.WriteBack());
    // The field goes from Integer to Real and then to Boolean, the one of the two that must be
    // marked as categorial. std::pair turns both literals into const char*; as arrays of different
    // length they would not fit into one list.
    for (const auto& [type, categorial] : {std::pair{FieldType::Real, ""}, std::pair{FieldType::Boolean, "1"}}) {
        FieldTypeNotifyInfo change;
        change.topic = ObjectKind::Documents;
        change.fieldId = field;
        change.newType = type;
        doc.HandleChangeFieldType(change);
        EXPECT_TRUE(change.result);
        EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentVariables, field, VariableListField::Categorial),
                  QLatin1String(categorial));
        EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentVariables, field, VariableListField::TypeName),
                  CKorDoc::VariableTypeName(type));
    }
    EXPECT_TRUE(doc.IsActivated(ObjectKind::Documents, docA));
    // The second document was not activated, which guards against a reload that simply activates
    // everything.
    EXPECT_FALSE(doc.IsActivated(ObjectKind::Documents, docB));

    DeleteFieldNotifyInfo remove;
    remove.topic = ObjectKind::Documents;
    remove.fieldId = field;
    doc.HandleDeleteField(remove);
    EXPECT_TRUE(remove.result);
    // ValueOf returns this text when the row does not exist, so the whole row has to go, not just
    // its contents.
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentVariables, field, VariableListField::Kind), QStringLiteral("<absent>"));
}

TEST_F(ViewRequestTest, DeletingAVariableMadeFromACodeLeavesTheCodeWithoutIt)
{
    const qint32 field = doc.GetCodeVariableField(QStringLiteral("Code"));
    ASSERT_NE(field, 0);
    // The name is matched without regard to case, so the second call returns the existing field
    // and does not make another.
    EXPECT_EQ(doc.GetCodeVariableField(QStringLiteral("CODE")), field);
    // The code's reference to the field is written here as a step of its own. It is what the
    // deletion has to set back to 0, or the code would point to a field that no longer exists.
    ASSERT_TRUE(SetField(ObjectKind::Codes, code, CodeField::Variable, QString::number(field)));

    DeleteFieldNotifyInfo remove;
    remove.topic = ObjectKind::Documents;
    remove.fieldId = field;
    doc.HandleDeleteField(remove);
    ASSERT_TRUE(remove.result);
    Reopen();
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, code, CodeField::Variable), QStringLiteral("0"));
    FieldDescriptor gone;
    EXPECT_FALSE(db().GetFieldDescriptor(ObjectKind::Documents, field, gone));
}

TEST_F(ViewRequestTest, ARowComesWithItsDocumentKindAndAnAreaCodingWithItsPicture)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    // QBuffer writes straight into png, so the bytes are complete after save without a call to
    // close.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const qint32 picture = AddDocument(group, QStringLiteral("Photo"), png, DocumentKind::Picture);
    // For an area coding the start and finish are the vertical bounds, 5 to 25, and PosX1 and
    // PosX2 the horizontal ones, 10 to 30. The area lies inside the 40 by 30 image.
    const qint32 area = AddCoding(picture, code, 5, 25,
                                  {{CodingField::PosX1, 10}, {CodingField::PosX2, 30}, {CodingField::IsText, 0}});

    RecordNotifyInfo text;
    text.topic = ObjectKind::Codings;
    text.key = coding;
    text.readBlobs = true;
    doc.HandleGetRecord(text);
    EXPECT_TRUE(text.found);
    EXPECT_EQ(text.documentKind, DocumentKind::RichText);
    // Blobs were asked for here too, but the coding marks text, so there is no area to cut out.
    EXPECT_FALSE(text.imageMade);

    RecordNotifyInfo info;
    info.topic = ObjectKind::Codings;
    info.key = area;
    info.readBlobs = true;
    doc.HandleGetRecord(info);
    EXPECT_TRUE(info.found);
    EXPECT_EQ(info.documentKind, DocumentKind::Picture);
    ASSERT_TRUE(info.imageMade);
    const QImage made = QImage::fromData(info.image);
    // The picture is the coded part only: 30 - 10 wide and 25 - 5 high.
    EXPECT_EQ(made.size(), QSize(20, 20));

    RecordNotifyInfo missing;
    missing.topic = ObjectKind::Codings;
    missing.key = 999;
    doc.HandleGetRecord(missing);
    EXPECT_FALSE(missing.found);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST_F(ViewRequestTest, VariableValuesOfEveryTypeRoundTripAndMisfitsAreRefused)
{
    const struct {
        qint32 type;
        // An empty misfit means that none is tried for the type, as for ShortText and Boolean.
        QString value, misfit;
    } cases[] = {
        {FieldType::ShortText, QStringLiteral("Grüße, it's \"fine\""), QString()},
        {FieldType::Integer, QStringLiteral("-42"), QStringLiteral("forty")},
        {FieldType::Real, QStringLiteral("3.25"), QStringLiteral("pi")},
        {FieldType::DateTime, QStringLiteral("2024-02-29 13:45:10"), QStringLiteral("yesterday")},
        {FieldType::Boolean, QStringLiteral("1"), QString()},
    };
    QList<qint32> fields;
    for (const auto& c : cases) {
        AddFieldNotifyInfo add;
        add.topic = ObjectKind::Documents;
        // The type number makes each name unique, so the five fields can stand side by side on the
        // documents.
        add.field.Name = QStringLiteral("Var %1").arg(c.type);
        add.field.Type = c.type;
        add.field.State = FieldState::UserVariable;
        doc.HandleAddField(add);
        // Ending the test here keeps fields in step with cases; the loop after Reopen pairs them
        // by index.
        ASSERT_TRUE(add.result);
        fields.append(add.field.ID);
        // A new field may show a different text for each type, so the refusal is checked against
        // what it showed before the attempt.
        const QString empty = ValueOf(db(), ObjectKind::Documents, docA, add.field.ID);
        if (!c.misfit.isEmpty()) {
            EXPECT_FALSE(SetField(ObjectKind::Documents, docA, add.field.ID, c.misfit)) << c.type;
            EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, docA, add.field.ID), empty);
        }
        EXPECT_TRUE(SetField(ObjectKind::Documents, docA, add.field.ID, c.value)) << c.type;
    }
    Reopen();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        FieldDescriptor field;
        ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, fields[i], field));
        // The stored text may be written differently from the input, so both sides are compared in
        // the normal form for the type, which is read from the reopened field.
        EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, docA, fields[i]),
                  FieldValue::NormaliseText(field.Type, cases[i].value))
            << cases[i].type;
    }
}

}  // namespace
}  // namespace doctest
