// The XML project import on small exported projects: codes with paths,
// colours and dates, data sources by type and by place, quotations as
// codings at their positions, comments and memos, families as sets; files
// that are not well-formed or not exported projects import nothing, and
// neither file nor data source is ever written.

#include "common/cuttexts.h"
#include "exchange/exchangetesting.h"
#include "document/activation.h"
#include "document/docfixture.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "exchange/projectxml.h"
#include "exchange/xmlprojectimport.h"
#include "store/oledate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace doctest;
using namespace exchangetest;

// The parts of the project refer to each other by id: a primDoc's loc names a dataSource, an iLink
// joins an object to a quotation, and a family item names a code or document. Qref "Q1" and obj
// "M1" differ from their targets in letter case on purpose, so keep them. The raw string starts
// right after its opening bracket because an XML declaration must stand at the first byte of a
// file. A line break before it would make the whole sample ill-formed.
const char* const kProject = R"(<?xml version="1.0" encoding="utf-8"?>
<storedHU name="Study">
  <codes>
    <code id="co1" name="A\B" color="FF0000" au="ann" cDate="2021-03-04T05:06:07"><comment><p>Code note</p></comment></code>
    <code id="co2" name="Blue" color="0080FF" cDate="2021-03-04"/>
    <code id="co3" name="Dark" color="050000"/>
    <code name="No id"/>
  </codes>
  <dataSources>
    <dataSource id="ds1" loc="&lt;HUPATH&gt;\hello.rtf" mime="TEXT/RTF"/>
    <dataSource id="ds2" loc="&lt;HUPATH&gt;\plain.txt" mime="text/plain"/>
    <dataSource id="ds3" loc="&lt;HUPATH&gt;\..\outside.rtf" mime="text/rtf"/>
  </dataSources>
  <primDocs>
    <primDoc id="pd1" name="Hello doc" loc="ds1" au="bob" cDate="2020-01-02T03:04:05">
      <comment><p>see /quotations here</p></comment>
      <quotations>
        <q id="q1" name="orl" loc="2@2,4@2!" au="cy" cDate="2020-01-02T03:04:05"><comment><p>quote /comment</p></comment></q>
        <q id="q2" name="beyond" loc="1@1,50@2!"/>
        <q id="q4" name="Hello" loc="1@1,5@1!"/>
      </quotations>
    </primDoc>
    <primDoc id="pd2" name="Plain" loc="ds2"><quotations><q id="q3" loc="1@1,2@1!"/></quotations></primDoc>
    <primDoc id="pd3" name="Outside" loc="ds3"/>
  </primDocs>
  <families>
    <codeFamilies><codeFamily id="cf1" name="Colours"><item id="co2"/><item id="co3"/></codeFamily></codeFamilies>
    <primDocFamilies><primDocFamily id="df1" name="Docs"><item id="pd1"/></primDocFamily></primDocFamilies>
  </families>
  <links><objectSegmentLinks>
    <codings><iLink obj="co1" qRef="q1"/><iLink obj="co2" qRef="Q1"/><iLink obj="co1" qRef="q2"/><iLink obj="co1" qRef="q3"/></codings>
    <memoings><iLink obj="m1" qRef="q1"/><iLink obj="M1" qRef="q4"/></memoings>
  </objectSegmentLinks></links>
  <memos><memo id="m1" name="Memo one" au="dee" cDate="2019-05-06T07:08:09"><comment><p>line one</p><p>line two</p></comment></memo></memos>
</storedHU>
)";

// The assertion inside needs a function returning void, and when it fails it leaves this helper
// and not the calling test. The file is closed as the local QFile goes out of scope, so the bytes
// are on disk before an import opens the same path.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives each test a new project and a source folder on disk. The XML itself is left to the test,
// which writes its own content to the path in xml before importing it.
class XmlProjectTest : public DocTest {
protected:
    // The base set-up runs first because the project and the directory used here belong to it. The
    // file outside.rtf goes one level above the folder, which is where the sample's third data
    // source points with its "..", while the other two sources lie inside.
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        folder = dir.file(QStringLiteral("hu"));
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteFile(folder + QStringLiteral("/hello.rtf"), RtfOf({QStringLiteral("Hello"), QStringLiteral("World")}));
        WriteFile(folder + QStringLiteral("/plain.txt"), "plain text");
        WriteFile(dir.file(QStringLiteral("outside.rtf")), RtfOf({QStringLiteral("Secret")}));
        xml = folder + QStringLiteral("/Study.xml");
    }

    // Returns the date as a count of days, or -1 if the row or the field can't be read. The dates
    // compared in these tests lie in 2020 or later and are large positive numbers, so -1 fails
    // each comparison made with it.
    double DateOf(qint32 topic, qint32 key, qint32 field)
    {
        RowBuffer row;
        FieldValue value;
        if (!db().ReadRow(topic, key, row, false) || !row.GetFieldValue(field, value))
            return -1;
        return value.GetDate().value;
    }
    // Searches all codes for the full path, so a child is found by "A\B" and not by "B". The
    // result is 0 when no code has that path, which is why callers check for 0 before they rely on
    // the key.
    qint32 CodeByPath(const QString& codePath)
    {
        for (const qint32 code : KeysOf(db(), ObjectKind::Codes))
            if (CodePathIn(db(), code) == codePath)
                return code;
        return 0;
    }
    // The titles are sorted so that the comparison doesn't depend on the order in which the memos
    // were stored. Repeated titles stay in the list, which lets a test count several memos made
    // from one element.
    QStringList MemoTitles()
    {
        QStringList titles;
        for (const qint32 memo : KeysOf(db(), ObjectKind::Memos))
            titles.append(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Title));
        titles.sort();
        return titles;
    }

    // Stands for <HUPATH> in the data source locations; it is handed to the import as its third
    // argument.
    QString folder;
    // Set up as a path only: no file exists here until a test writes one.
    QString xml;
};

TEST_F(XmlProjectTest, ReadsCodesDocumentsQuotationsMemosAndFamilies)
{
    WriteFile(xml, kProject);
    // Both files are read before the import starts, so the comparisons at the end of the test
    // would show a change made at any point during it.
    const QByteArray before = BytesOf(xml);
    const QByteArray source = BytesOf(folder + QStringLiteral("/hello.rtf"));
    // Taken before the import, as the lower bound for dates that the import fills in from the
    // clock.
    const double started = DateTimeNow().value;
    // The constructor does the whole import. Once the object exists the project has been changed
    // or left alone, and the object is asked only for the outcome.
    const CXmlProjectImport import(doc, xml, folder);
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();

    // Codes: the path makes B under A; colours read as RGB; small values
    // would be palette indexes; a 10-character date leaves the time of the
    // import.
    const qint32 b = CodeByPath(QStringLiteral("A\\B"));
    ASSERT_NE(b, 0);
    // Red is the lowest byte of the stored number, so FF0000 gives 255 and not 16711680.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, b, CodeField::Type), 255);
    EXPECT_DOUBLE_EQ(DateOf(ObjectKind::Codes, b, CodeField::Date),
                     OleDaysFromDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, b, CodeField::Author), QStringLiteral("ann"));
    const qint32 blue = CodeByPath(QStringLiteral("Blue"));
    // For 0080FF, red is 0, green is 128 * 256 = 32768 and blue is 255 * 65536 = 16711680,
    // together 16744448.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, blue, CodeField::Type), 16744448);
    // One second, 1 / 86400 of a day, is allowed below the starting time, so a date stored without
    // its fraction of a second still passes.
    EXPECT_GE(DateOf(ObjectKind::Codes, blue, CodeField::Date), started - 1.0 / 86400);
    // Taken as plain RGB, 050000 would be 5, a number small enough to be read as a palette index.
    // The stored value has to be 11 instead.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, CodeByPath(QStringLiteral("Dark")), CodeField::Type), 11);
    EXPECT_EQ(KeysOf(db(), ObjectKind::Codes).size(), 4);  // A, B, Blue, Dark; no code without id

    // Only the RTF source inside the folder became a document, renamed.
    const QList<qint32> documents = KeysOf(db(), ObjectKind::Documents);
    // This stops the test if the count is wrong, since the next line takes the first element and
    // the later checks all build on that document.
    ASSERT_EQ(documents.size(), 1);
    const qint32 hello = documents[0];
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, hello, DocumentField::Name), QStringLiteral("Hello doc"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, hello, DocumentField::Author), QStringLiteral("bob"));
    EXPECT_DOUBLE_EQ(DateOf(ObjectKind::Documents, hello, DocumentField::Date),
                     OleDaysFromDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));

    // "2@2,4@2!" on Hello CR World: "orl", 7 to 10, paragraph 2; coded by
    // both of its links (one written in other letter case); the range
    // beyond the text and the quotation of the plain source are skipped.
    QStringList codings;
    // Each coding becomes one line of text, so a single comparison covers code, range, paragraphs,
    // preview and author. The positions count from 0 and the end is exclusive: "Hello" takes 0 to
    // 4, the paragraph mark 5, and "World" starts at 6. Columns 2 to 4 of the second paragraph are
    // therefore 7 to 9, stored as 7 and 10. Four links in the sample leave two codings.
    for (const qint32 coding : KeysOf(db(), ObjectKind::Codings))
        codings.append(QStringLiteral("%1 %2-%3 p%4-%5 %6 %7")
                           .arg(CodePathIn(db(), db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code)))
                           .arg(db().GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar))
                           .arg(db().GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar))
                           .arg(db().GetIntValue(ObjectKind::Codings, coding, CodingField::StartPara))
                           .arg(db().GetIntValue(ObjectKind::Codings, coding, CodingField::FinishPara))
                           .arg(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Preview),
                                ValueOf(db(), ObjectKind::Codings, coding, CodingField::Author)));
    codings.sort();
    EXPECT_EQ(codings, QStringList({QStringLiteral("A\\B 7-10 p2-2 orl cy"), QStringLiteral("Blue 7-10 p2-2 orl cy")}));

    // Memos: the code's and the document's comments (told by tag, not by
    // the text inside), the quotation's, and the memo element's three:
    // two at its linked quotations and a free one.
    EXPECT_EQ(MemoTitles(), QStringList({QStringLiteral("A\\B"), QStringLiteral("Hello doc"),
                                         QStringLiteral("Memo one"), QStringLiteral("Memo one"),
                                         QStringLiteral("Memo one"), QStringLiteral("orl")}));
    // Starts as true so that the check below passes only if the call itself sets it to false,
    // meaning the memo was already there after the import.
    bool created = true;
    const qint32 codeMemo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, b, created);
    ASSERT_NE(codeMemo, 0);
    EXPECT_FALSE(created);
    // Only the first 9 characters, the length of "Code note", are compared, so whatever the
    // preview holds after the text doesn't matter.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, codeMemo, MemoField::Preview).left(9), QStringLiteral("Code note"));
    const qint32 documentMemo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, hello, created);
    ASSERT_NE(documentMemo, 0);
    EXPECT_TRUE(ValueOf(db(), ObjectKind::Memos, documentMemo, MemoField::Preview)
                    .startsWith(QStringLiteral("see /quotations")));
    // Collects the memos that sit at a position in the document. Quotation q4 starts at column 1
    // of paragraph 1, position 0, and q1 at position 7, where both its own comment and the linked
    // memo are placed. The code's memo, the document's memo and the free copy of "Memo one" must
    // not appear here.
    QStringList attached;
    for (const qint32 memo : KeysOf(db(), ObjectKind::Memos))
        if (db().GetIntValue(ObjectKind::Memos, memo, MemoField::Document) == hello &&
            db().GetIntValue(ObjectKind::Memos, memo, MemoField::Pos) >= 0)
            attached.append(QStringLiteral("%1@%2").arg(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Title))
                                .arg(db().GetIntValue(ObjectKind::Memos, memo, MemoField::Pos)));
    attached.sort();
    EXPECT_EQ(attached, QStringList({QStringLiteral("Memo one@0"), QStringLiteral("Memo one@7"), QStringLiteral("orl@7")}));

    // Families as sets, and nothing left activated.
    ASSERT_EQ(KeysOf(db(), ObjectKind::CodeSets).size(), 1);
    // Members are counted over all sets; with one set of each kind, the counts are those of the
    // family items: co2 and co3 for the codes, pd1 for the documents.
    EXPECT_EQ(KeysOf(db(), ObjectKind::CodeSetMembers).size(), 2);
    ASSERT_EQ(KeysOf(db(), ObjectKind::DocumentSets).size(), 1);
    EXPECT_EQ(KeysOf(db(), ObjectKind::DocumentSetMembers).size(), 1);
    EXPECT_FALSE(doc.GetActivation().IsDocumentActivated(hello));

    // The source outside the folder is named in the closing message.
    ASSERT_EQ(import.OutsideSources(), QStringList({QStringLiteral("<HUPATH>\\..\\outside.rtf")}));
    // The location listed above is the decoded attribute, with its backslashes and ".." kept as
    // written. The plain text source was passed over for its type and isn't in that list. The
    // check for an empty list has to come first, because last() needs at least one element.
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("outside.rtf")));
    ExpectCountersRecounted(db());
    EXPECT_EQ(BytesOf(xml), before);
    EXPECT_EQ(BytesOf(folder + QStringLiteral("/hello.rtf")), source);
}

// Names, titles and authors longer than their fields of 63 units are cut
// on a whole character; shorter ones are stored as they are.
TEST_F(XmlProjectTest, NamesTitlesAndAuthorsAreCutToTheirFieldsOnAWholeCharacter)
{
    const QList<testutil::CutCase> cases = testutil::CutCases(63);
    QString codes, sources, documents, memos;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString& text = cases[i].text;
        // The code's name is short and unique so that the code can be found by path, while the
        // author carries the text under test. The number is filled in before the text: arg()
        // replaces the lowest marker left in the string, so a percent sign in a text inserted
        // earlier could be taken for a marker.
        codes += QStringLiteral("<code id=\"co%1\" name=\"Code %1\" au=\"%2\"/>").arg(i).arg(text);
        // Every data source has its own id but names the same file, so one RTF file is enough to
        // get a document for each case.
        sources += QStringLiteral("<dataSource id=\"ds%1\" loc=\"&lt;HUPATH&gt;\\hello.rtf\" mime=\"text/rtf\"/>").arg(i);
        documents += QStringLiteral("<primDoc id=\"pd%1\" name=\"%2\" loc=\"ds%1\" au=\"%2\"/>").arg(i).arg(text);
        memos += QStringLiteral("<memo id=\"m%1\" name=\"%2\" au=\"%2\"><comment><p>memo</p></comment></memo>")
                     .arg(i)
                     .arg(text);
    }
    // The four strings go in through one arg() call, which fills all markers in a single pass and
    // doesn't search the inserted text for further ones. The bytes are UTF-8 to agree with the
    // declaration.
    WriteFile(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><storedHU name=\"Study\"><codes>%1</codes>"
                                  "<dataSources>%2</dataSources><primDocs>%3</primDocs><memos>%4</memos></storedHU>")
                       .arg(codes, sources, documents, memos)
                       .toUtf8());
    const CXmlProjectImport import(doc, xml, folder);
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();

    // Documents and memos are matched to their cases by index, as their names are the very texts
    // being cut. This relies on the keys being listed in the order of the elements in the XML. The
    // counts are checked first so that no index runs past the end.
    const QList<qint32> documentKeys = KeysOf(db(), ObjectKind::Documents);
    const QList<qint32> memoKeys = KeysOf(db(), ObjectKind::Memos);
    ASSERT_EQ(documentKeys.size(), cases.size());
    ASSERT_EQ(memoKeys.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString& kept = cases[i].kept;
        EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, CodeByPath(QStringLiteral("Code %1").arg(i)), CodeField::Author), kept);
        EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, documentKeys[i], DocumentField::Name), kept);
        EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, documentKeys[i], DocumentField::Author), kept);
        EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memoKeys[i], MemoField::Title), kept);
        EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memoKeys[i], MemoField::Author), kept);
    }
}

TEST_F(XmlProjectTest, ACommentNestedDeeplyIsReadWithoutExhaustingTheStack)
{
    // A reader that called itself for each nested element would need 30000 calls on the stack at
    // once for this comment.
    constexpr int kDepth = 30000;
    // Each opening tag has its closing tag, so the XML is well-formed and the import has to
    // succeed, not merely refuse the file without crashing.
    const QByteArray project = "<storedHU name=\"Deep\"><codes><code id=\"co1\" name=\"Deep\"><comment><p>" +
                               QByteArray("<i>").repeated(kDepth) + "deep" + QByteArray("</i>").repeated(kDepth) +
                               "</p></comment></code></codes></storedHU>";
    WriteFile(xml, project);
    const CXmlProjectImport import(doc, xml, folder);
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    const qint32 code = CodeByPath(QStringLiteral("Deep"));
    ASSERT_NE(code, 0);
    bool created = false;
    const qint32 memo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, code, created);
    ASSERT_NE(memo, 0);
    // The innermost text must come through as the start of the memo, which shows that the nested
    // elements were read to the bottom and not skipped.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Preview).left(4), QStringLiteral("deep"));
}

TEST_F(XmlProjectTest, FilesThatAreNoExportedProjectImportNothing)
{
    const QByteArray whole(kProject);
    // The first three cases are the good sample with one thing spoiled. The first ends 8
    // characters after the opening quotations tag, when codes and data sources are already
    // complete, so an import that stored them while reading would leave codes behind. Replacing
    // storedHU changes the opening and the closing tag alike, so that file stays well-formed and
    // its root name is the reason to refuse it.
    const struct {
        const char* title;
        QByteArray bytes;
    } files[] = {
        {"cut short", whole.left(whole.indexOf("<quotations>") + 20)},
        {"a tag closed wrongly", QByteArray(whole).replace("</primDocs>", "</primDoc>")},
        {"another root", QByteArray(whole).replace("storedHU", "storedXY")},
        {"not XML at all", "{\\rtf1 Hello}"},
        {"empty", ""},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.title);
        WriteFile(xml, file.bytes);
        // Cleared for each file, so that the count of one below means one message for this import
        // and not a sum over the earlier ones.
        messages.texts.clear();
        const CXmlProjectImport import(doc, xml, folder);
        EXPECT_FALSE(import.Succeeded());
        EXPECT_FALSE(import.Error().isEmpty());
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("Study.xml")));
        for (const qint32 topic : {ObjectKind::Codes, ObjectKind::Documents, ObjectKind::Codings, ObjectKind::Memos,
                                   ObjectKind::CodeSets, ObjectKind::DocumentSets})
            EXPECT_TRUE(KeysOf(db(), topic).isEmpty()) << topic;
        EXPECT_EQ(BytesOf(xml), file.bytes);
    }
}

// The project XML this program writes is for programs outside it: its
// documents carry no variables, and the import reads only the other
// program's root. Read back, it is refused by name and nothing changes.
TEST_F(XmlProjectTest, TheProgramsOwnProjectXmlIsRefusedAndChangesNothing)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D1"), RtfOf({QStringLiteral("Hello")}));
    AddCode(QStringLiteral("A"));
    FieldDescriptor score;
    score.Name = QStringLiteral("Score");
    score.Type = FieldType::Real;
    score.State = FieldState::UserVariable;
    ASSERT_TRUE(db().AddField(ObjectKind::Documents, score));
    RowBuffer row;
    // The field's ID isn't set by this test but taken from the descriptor after AddField, so the
    // field has to be added before the value is stored. The row is read first, and if that fails
    // the value isn't set.
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false) && row.SetFieldText(score.ID, QStringLiteral("4.75")));

    const ProjectXml::Outcome out = ProjectXml::ExportProject(doc, dir.file(QStringLiteral("out")));
    ASSERT_TRUE(out.written) << out.problems.join(u'\n').toStdString();
    const QByteArray written = BytesOf(out.xmlPath);
    EXPECT_TRUE(written.contains("<KORVAN"));
    // The document itself must be in the file; otherwise the missing value checked next would
    // prove nothing about variables.
    EXPECT_TRUE(written.contains("name=\"D1\""));
    EXPECT_FALSE(written.contains("4.75"));   // no variables in it

    // This project already has a group, a document and a code, so the test compares numbers of
    // rows before and after, where the tests on an empty project can ask for no rows at all.
    const auto counts = [&] {
        QList<qsizetype> sizes;
        for (const qint32 topic : {ObjectKind::Codes, ObjectKind::Documents, ObjectKind::Codings, ObjectKind::Memos,
                                   ObjectKind::CodeSets, ObjectKind::DocumentSets, ObjectKind::DocumentGroups})
            sizes.append(KeysOf(db(), topic).size());
        return sizes;
    };
    const QList<qsizetype> before = counts();
    messages.texts.clear();
    const CXmlProjectImport import(doc, out.xmlPath, out.folder);
    EXPECT_FALSE(import.Succeeded());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QFileInfo(out.xmlPath).fileName())) << messages.texts[0].toStdString();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, score.ID), QStringLiteral("4.75"));
    EXPECT_EQ(BytesOf(out.xmlPath), written);
}

// A first import runs without a failure to count its writes. The import is then repeated on fresh
// copies of the same project, each time with a different write failing, and must leave none of its
// rows behind.
TEST_F(XmlProjectTest, AFailedWriteLeavesTheProjectAsItWas)
{
    WriteFile(xml, kProject);
    frame.ExitCommand();
    const QString pristine = dir.file(QStringLiteral("pristine.kv4"));
    ASSERT_TRUE(QFile::copy(path, pristine));
    // With 0 no write fails: the import below succeeds, and the engine is used just to count the
    // writes.
    testutil::FailingEngine* engine = OpenFailingCopy(doc, pristine, path, 0);
    ASSERT_NE(engine, nullptr);
    {
        const CXmlProjectImport import(doc, xml, folder);
        ASSERT_TRUE(import.Succeeded());
    }
    // Read into a variable now, because the loop reopens the project and points engine at another
    // object.
    const qint64 total = engine->writes;
    // Also keeps the places worked out below at 1 or more, as 0 would mean no failure and the
    // import would succeed. With 11 writes, a third is 3, a half is 5 and the last two are 10 and
    // 11.
    ASSERT_GT(total, 10);
    // A handful of places from the codes to the last memo.
    for (const qint64 failAt : {qint64(1), qint64(3), total / 3, total / 2, total - 1, total}) {
        SCOPED_TRACE(failAt);
        frame.ExitCommand();
        // Each round starts again from the untouched copy, so the writes follow the same course as
        // in the counting run and the number picks a place within it. When the last write fails,
        // everything written before it has to be undone.
        engine = OpenFailingCopy(doc, pristine, path, failAt);
        ASSERT_NE(engine, nullptr);
        const CXmlProjectImport import(doc, xml, folder);
        EXPECT_FALSE(import.Succeeded());
        // The copied project had no codes, documents or memos, so being as it was means that all
        // these tables are empty.
        for (const qint32 topic : {ObjectKind::Codes, ObjectKind::Documents, ObjectKind::Codings, ObjectKind::Memos,
                                   ObjectKind::CodeSets, ObjectKind::DocumentSets, ObjectKind::DocumentSetMembers})
            EXPECT_TRUE(KeysOf(db(), topic).isEmpty()) << topic;
    }
}

// These functions work on strings alone, so the test needs neither the fixture nor a project.
TEST(XmlProjectValues, ColoursDatesAndLocations)
{
    using namespace xmlproject;
    EXPECT_EQ(ParseColor(QStringLiteral("FF0000")), 255);
    EXPECT_EQ(ParseColor(QStringLiteral("0080FF")), 16744448);
    EXPECT_EQ(ParseColor(QStringLiteral("0080ff")), 16744448);
    // Too short, too long and not hexadecimal all give 0. "#FF000" has the right length of six, so
    // checking the length alone wouldn't refuse it.
    for (const char* bad : {"", "FF00", "FF00000", "GG0000", "#FF000"})
        EXPECT_EQ(ParseColor(QString::fromLatin1(bad)), 0) << bad;
    OleDate date;
    ASSERT_TRUE(ParseDate(QStringLiteral("2021-03-04T05:06:07"), date));
    EXPECT_DOUBLE_EQ(date.value, OleDaysFromDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    // A date without a time is refused here, which fits the import giving the code "Blue" the
    // current time. Month 13 and hour 25 have the right form but no valid value, and the last
    // string has its separators in the right places but letters for digits.
    for (const char* bad : {"2021-03-04", "2021-13-04T05:06:07", "2021-03-04T25:06:07", "abcd-ef-ghTij:kl:mn"})
        EXPECT_FALSE(ParseDate(QString::fromLatin1(bad), date)) << bad;
    qint32 a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(ParseLocation(QStringLiteral("2@2,4@2!"), a, b, c, d));
    EXPECT_EQ(QList<qint32>({a, b, c, d}), QList<qint32>({2, 2, 4, 2}));
    // Besides the empty string, these lack the closing exclamation mark, have a semicolon for the
    // comma, or have a letter where a number belongs.
    for (const char* bad : {"", "2@2,4@2", "2@2;4@2!", "x@2,4@2!"})
        EXPECT_FALSE(ParseLocation(QString::fromLatin1(bad), a, b, c, d)) << bad;
}

}  // namespace
