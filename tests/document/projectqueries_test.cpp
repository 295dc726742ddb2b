// Questions on the code tree, activation, variable lists and whole-project
// services: statistics, exported code names and segment previews.

#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/projectqueries.h"
#include "foundation/optionsrecord.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/topicdatabase.h"

#include <QFile>

namespace doctest {
namespace {

// Asks questions of a project that holds one small code tree, built anew before each test: "
// Emotions " contains joy and anger, joy contains Bliss, and EMOTIONS is a second root. The tests
// add the groups, documents and codings they need, then compare the answers of the document and
// its query object. Activation is set by writing the state field of a row, and what depends on it
// is then asked through the document. Some answers are checked outside the document as well, in an
// exported file or a rich edit control.
class ProjectQueryTest : public DocTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before a project can be made, and the codes below need
        // the open project's tables.
        DocTest::SetUp();
        NewProject();
        root = AddCode(QStringLiteral(" Emotions "));
        child = AddCode(QStringLiteral("joy"), root);
        grandchild = AddCode(QStringLiteral("Bliss"), child);
        leaf = AddCode(QStringLiteral("anger"), root);
        // Differs from the first root only in case and in the blanks around the name, so a list of
        // distinct names has to treat the two as one.
        AddCode(QStringLiteral("EMOTIONS"));
    }

    qint32 root = 0, child = 0, grandchild = 0, leaf = 0;
};

TEST_F(ProjectQueryTest, TheCodeTreeAnswersAncestryDepthAndNames)
{
    // A code does not count as its own descendant, and a key that does not exist, such as 999
    // below, gives false instead of an error.
    EXPECT_FALSE(doc.GetQueries().IsCodeDescendant(root, root));
    EXPECT_TRUE(doc.GetQueries().IsCodeDescendant(root, grandchild));
    EXPECT_FALSE(doc.GetQueries().IsCodeDescendant(grandchild, root));
    EXPECT_FALSE(doc.GetQueries().IsCodeDescendant(root, 999));
    // The second argument is the depth to start from, so a leaf returns it unchanged and one level
    // below adds 1. For the root the shortest way counts: 1 through anger, not 2 through joy and
    // Bliss.
    EXPECT_EQ(doc.GetQueries().GetMinLeafDepth(leaf, 3), 3);
    EXPECT_EQ(doc.GetQueries().GetMinLeafDepth(child, 0), 1);
    EXPECT_EQ(doc.GetQueries().GetMinLeafDepth(root, 0), 1);  // anger is a leaf one below

    QStringList names;
    doc.GetQueries().ListCodeNames(names);
    // Names come trimmed and in lower case, parents before their children. Five codes give four
    // names, because EMOTIONS repeats the first.
    EXPECT_EQ(names, (QStringList{QStringLiteral("emotions"), QStringLiteral("joy"), QStringLiteral("bliss"),
                                  QStringLiteral("anger")}));
}

TEST_F(ProjectQueryTest, AnAliasEqualToTheCodesNameIsDropped)
{
    EXPECT_TRUE(doc.SetCodeAlias(child, QStringLiteral("Joy in the widest sense of the word, as the interviewees use it")));
    EXPECT_EQ(doc.GetCodeAlias(child), QStringLiteral("Joy in the widest sense of the word, as the interviewees use it"));
    // Giving the code its own name as alias succeeds, and the long text set before must no longer
    // be returned.
    EXPECT_TRUE(doc.SetCodeAlias(child, QStringLiteral("joy")));
    EXPECT_EQ(doc.GetCodeAlias(child), QStringLiteral("joy"));
}

TEST_F(ProjectQueryTest, ActivationOfMembersAndCodingsFollowsTheirObjects)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 set = AddRow(db(), ObjectKind::DocumentSets, {{3, QStringLiteral("S")}});
    const qint32 member = AddRow(db(), ObjectKind::DocumentSetMembers,
                                 {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, document}});
    const qint32 coding = AddCoding(document, child, 0, 3);
    // Both codings lie in the same activated document and differ only in their code, so the code
    // decides which of them counts as activated.
    const qint32 other = AddCoding(document, leaf, 0, 3);
    for (const auto& [topic, key] : {std::pair{ObjectKind::Documents, document}, std::pair{ObjectKind::Codes, child}}) {
        RowBuffer row;
        FieldValue state;
        ASSERT_TRUE(db().ReadRow(topic, key, row, false));
        // The two topics keep their state in different fields. The casts give both arms of the
        // choice one type.
        row.GetFieldValue(topic == ObjectKind::Documents ? qint32(DocumentField::State) : qint32(CodeField::State),
                          state);
        // The value is changed through state, so this has to come before WriteBack, which carries
        // the row to the table.
        state.SetInt(ObjectState::Activated);
        ASSERT_TRUE(row.WriteBack());
    }
    // The member's own row was not touched. Its activation is taken from the document it refers
    // to.
    EXPECT_TRUE(doc.IsActivated(ObjectKind::DocumentSetMembers, member));
    EXPECT_TRUE(doc.IsActivated(ObjectKind::Codings, coding));
    EXPECT_FALSE(doc.IsActivated(ObjectKind::Codings, other));
    EXPECT_EQ(doc.CountActivatedRelated(ObjectKind::Codings, ObjectKind::Documents, document), 1);
    // A code the retrieval function names counts as activated for it.
    doc.GetRetrievalSettings().retrievalFunction = 7;
    doc.GetRetrievalSettings().excludedCode = leaf;
    // The code itself is still not activated. The coding counts because the retrieval settings now
    // name its code.
    EXPECT_TRUE(doc.IsActivated(ObjectKind::Codings, other));
    EXPECT_FALSE(doc.IsActivated(ObjectKind::Memos, 1));
    EXPECT_EQ(doc.GetQueries().GetSetMemberDocument(member), document);
    EXPECT_EQ(doc.GetQueries().IntValue(ObjectKind::Documents, document, DocumentField::GroupID), group);
    EXPECT_EQ(doc.GetQueries().GetDocumentType(document), DocumentKind::RichText);
    // An unknown document gives -1, which cannot be mistaken for the type of the document asked
    // about above.
    EXPECT_EQ(doc.GetQueries().GetDocumentType(999), -1);
}

TEST_F(ProjectQueryTest, TheVariableListShowsEachFieldWithItsKindAndStoredVisibility)
{
    FieldDescriptor age;
    age.Name = QStringLiteral("Age");
    age.Type = FieldType::Integer;
    age.State = FieldState::UserVariable;
    // Adding the field also fills in its ID, which the profile key and the cells below rely on.
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, age));
    const qint32 fromCode = doc.GetCodeVariableField(QStringLiteral("joy"));
    // The profile path is global to the program, so it is swapped for a file in the test folder
    // and the old one is kept for putting back.
    const QString savedProfile = std::exchange(g_program.ProfilePath, dir.file(QStringLiteral("KORVAN10.ini")));
    PrivateProfile(g_program.ProfilePath)
        .WriteString(QStringLiteral("dlgObjList5"), QStringLiteral("Field%1").arg(age.ID), QStringLiteral("0,80,2,0"));

    const bool built = doc.BuildVariableList(false);
    // Restored before the assertion, because a failed ASSERT leaves the test at once and later
    // tests would go on with this test's profile.
    g_program.ProfilePath = savedProfile;
    ASSERT_TRUE(built);
    const auto cell = [&](qint32 field, qint32 column) {
        return ValueOf(db(), ObjectKind::DocumentVariables, field, column);
    };
    EXPECT_EQ(cell(age.ID, VariableListField::Kind), QString::number(VariableKind::User));
    // The profile entry for Age starts with 0 and the cell is empty. The variable made from the
    // code has no entry and gets "1", so shown is the default.
    EXPECT_EQ(cell(age.ID, VariableListField::Shown), QString());
    EXPECT_EQ(cell(age.ID, VariableListField::TypeName), CKorDoc::VariableTypeName(FieldType::Integer));
    EXPECT_EQ(cell(fromCode, VariableListField::Kind), QString::number(VariableKind::FromFrequencies));
    EXPECT_EQ(cell(fromCode, VariableListField::Shown), QStringLiteral("1"));
    EXPECT_EQ(cell(DocumentField::Name, VariableListField::Kind), QString::number(VariableKind::BuiltIn));
    // Building again replaces the rows.
    const qint32 rows = db().GetRowCount(ObjectKind::DocumentVariables);
    ASSERT_TRUE(doc.BuildVariableList(false));
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentVariables), rows);
}

TEST_F(ProjectQueryTest, StatisticsCountTheProjectWithoutTemporaryRows)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    AddCoding(document, child, 0, 3);
    AddCoding(document, 0, 0, 3);  // a temporary result row
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    ASSERT_TRUE(doc.WriteProjectStatistics(*edit));
    const QString text = edit->GetTextRange(0, edit->GetTextLength());
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\rProject statistics\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Codes: 5\r")));
    // The table holds two codings, but the one without a code is left out of the count. The codes
    // are the five made in SetUp.
    EXPECT_TRUE(text.contains(QStringLiteral("Coded segments: 1\r")));
    EXPECT_TRUE(text.contains(QStringLiteral("Documents: 1\r")));
}

TEST_F(ProjectQueryTest, ActivatedCodeNamesAreWrittenAsUtf16OrNotAtAll)
{
    RowBuffer row;
    FieldValue state;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, grandchild, row, false));
    row.GetFieldValue(CodeField::State, state);
    state.SetInt(ObjectState::Activated);
    ASSERT_TRUE(row.WriteBack());
    const QString target = dir.file(QStringLiteral("codes.txt"));
    ASSERT_TRUE(doc.ExportActivatedCodeNames(target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the two bytes FF FE, the mark for UTF-16 in little-endian order. The
    // conversion below skips them and halves the remaining byte count to get characters.
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
              QStringLiteral(" Emotions \\joy\\Bliss\r\n"));

    // Both calls fail, one for an empty name and one for a folder that does not exist, but
    // together they may give just one message.
    EXPECT_FALSE(doc.ExportActivatedCodeNames(QString()));
    EXPECT_FALSE(doc.ExportActivatedCodeNames(dir.file(QStringLiteral("missing/codes.txt"))));
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(ProjectQueryTest, APreviewShowsTheSegmentAndItsParagraph)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(
        group, QStringLiteral("D"), RtfOf({QStringLiteral("First"), QStringLiteral("Second paragraph here")}));
    const qint32 pdf = AddDocument(group, QStringLiteral("P"), QByteArray("%PDF"), DocumentKind::Pdf);
    QString text;
    // "First" takes positions 0 to 4 and its paragraph end position 5, so "Second" starts at 6.
    // The end, 12, is not included, which gives six characters.
    EXPECT_EQ(doc.GetSegmentPreview(document, 6, 12, text), 2);
    EXPECT_EQ(text, QStringLiteral("Second"));
    // The same string is passed again while it still holds "Second", so this also shows that a
    // document without rich text empties it. The answer is 1 here and 0 for a document that does
    // not exist.
    EXPECT_EQ(doc.GetSegmentPreview(pdf, 0, 3, text), 1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(doc.GetSegmentPreview(999, 0, 3, text), 0);
}

}  // namespace
}  // namespace doctest
