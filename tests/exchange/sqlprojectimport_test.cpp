// The ".nvp" import on databases of the foreign schema read through the
// SQLite ODBC driver: names, versions and colours, the tree of groups,
// codes and codings, raw deflate content, all or nothing on a failure,
// and the connection's errors and statements without a server.

#include "common/cuttexts.h"
#include "common/fakeoffice.h"
#include "common/nvpfixture.h"
#include "common/recordingwaithost.h"
#include "document/docfixture.h"
#include "document/documentfileimport.h"
#include "document/documentids.h"
#include "exchange/exchangetesting.h"
#include "exchange/sqlprojectimport.h"
#include "foundation/richtexthelpers.h"
#include "platform/office/officeconverter.h"
#include "platform/rtf/richeditctrlex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace doctest;
using namespace exchangetest;
using namespace nvptest;

class NvpTest : public DocTest {
protected:
    void SetUp() override
    {
        // The base comes first because NewProject and dir belong to it. A fatal failure here makes
        // googletest skip the test body, so a missing driver is reported once and not as a string
        // of failed imports.
        DocTest::SetUp();
        ASSERT_FALSE(SqliteDriver().isEmpty()) << "libsqliteodbc is missing";
        NewProject();
        nvp::SetSourceFileImport(ImportAsRtf);
        nvp::SetMemoConversion(MemosAsRtf);
        // Only the path is chosen here; a test's Fixture writes the database, and a test may point
        // source elsewhere before it does.
        source = dir.file(QStringLiteral("Study.nvp"));
    }
    void TearDown() override
    {
        nvp::SetSourceFileImport({});
        nvp::SetMemoConversion({});
        // A connector set by a test captures that test's locals by reference, and these are gone
        // once the body returns, so it has to be dropped before another test can call it.
        nvp::SetConnector({});
        DocTest::TearDown();
    }

    // Opens the database at source directly through the SQLite driver, which leaves out the
    // copying and attaching. EXPECT is used because ASSERT cannot stand in a function that returns
    // a value; on a failure the connection is still returned, with its diagnostics in the test's
    // output.
    std::unique_ptr<OdbcConnection> Connect()
    {
        auto connection = std::make_unique<OdbcConnection>();
        EXPECT_TRUE(connection->Open(SqliteConnectionString(source)))
            << nvp::FormatDiagnostics(QStringLiteral("open"), connection->Diagnostics(), {}).toStdString();
        return connection;
    }

    // Gathers one field from every row of a topic. Sorting takes key order out of the comparison,
    // so expected lists must be written in sorted order, and duplicates stay in the list.
    QStringList Names(qint32 topic, qint32 field)
    {
        QStringList names;
        for (const qint32 key : KeysOf(db(), topic))
            names.append(ValueOf(db(), topic, key, field));
        names.sort();
        return names;
    }

    // The all-or-nothing check: after a failed import no document, code, coding, memo or named
    // group may remain, including rows that earlier steps had already made.
    void ExpectEmptyProject()
    {
        for (const qint32 topic : {ObjectKind::Documents, ObjectKind::Codes, ObjectKind::Codings, ObjectKind::Memos})
            EXPECT_TRUE(KeysOf(db(), topic).isEmpty()) << topic;
        EXPECT_TRUE(Names(ObjectKind::DocumentGroups, GroupField::Name).isEmpty());
    }

    QString source;
};

TEST(NvpModel, NamesVersionsAndColours)
{
    // Each stored unit is the character plus 641: 706 gives 65 'A' and 739 gives 98 'b'. The zero
    // unit ends the name, so the 708 behind it, a 'C', is not read.
    EXPECT_EQ(nvp::DecodeItemName({706, 739, 0, 708}), QStringLiteral("Ab"));
    // A name of 300 units is cut to 256 characters.
    EXPECT_EQ(nvp::DecodeItemName(QList<char16_t>(300, char16_t(641 + 'x'))), QString(256, u'x'));
    EXPECT_EQ(nvp::DecodeItemName({}), QString());

    const struct {
        const char* version;
        // The number counts only when a dot follows it: "9.0.123" gives 9, but a bare "9" gives 0,
        // as do an empty text and one that does not start with a digit.
        int major;
    } versions[] = {{"9.0.123", 9}, {"8.5", 8}, {"9", 0}, {".5", 0}, {"", 0}, {"x.1", 0}};
    for (const auto& v : versions)
        EXPECT_EQ(nvp::MajorVersion(QLatin1String(v.version)), v.major) << v.version;

    // Red and blue change places: 33, 66, 99 in ARGB becomes 0x00996633, with blue in the high
    // byte. The alpha byte is dropped.
    EXPECT_EQ(nvp::ColorFromArgb(0xFF336699u), 0x00996633);
    EXPECT_EQ(nvp::ColorFromArgb(0xFF0A0000u), 11);  // red 10 would be a palette index
    // Black would come out as 0, which is also in the low range kept for palette indexes, so it
    // moves to 11, the same value that red 10 gets.
    EXPECT_EQ(nvp::ColorFromArgb(0xFF000000u), 11);
    // Zero alpha does not turn the colour into "none": pure blue still comes out as 0x00FF0000.
    EXPECT_EQ(nvp::ColorFromArgb(0x000000FFu), 0x00FF0000);
}

TEST(NvpModel, RawDeflateComesOutWholeOrFails)
{
    QString error;
    QByteArray out;
    ASSERT_TRUE(nvp::InflateRaw(Deflate("hello world"), out, error)) << error.toStdString();
    EXPECT_EQ(out, QByteArray("hello world"));

    // Far more than ten times its stored size.
    QByteArray large(3 << 20, 'a');
    // A changing letter every 4096 bytes makes a lost, repeated or misplaced block show up in the
    // comparison, while the data still packs to less than a tenth of its size.
    for (int i = 0; i < large.size(); i += 4096)
        large[i] = char('a' + i % 26);
    const QByteArray stored = Deflate(large);
    ASSERT_LT(stored.size() * 10, large.size());
    ASSERT_TRUE(nvp::InflateRaw(stored, out, error)) << error.toStdString();
    EXPECT_EQ(out, large);

    // The first half of a stream inflates to some valid bytes, yet the call must fail and leave
    // out empty, so that a caller cannot take a partial text for a whole one. out still holds the
    // large result from above, which shows that it gets cleared.
    EXPECT_FALSE(nvp::InflateRaw(stored.left(stored.size() / 2), out, error));
    EXPECT_TRUE(out.isEmpty());
    // The low bits of 0xff announce a final block of the reserved type 3, so the stream is invalid
    // from its first byte.
    EXPECT_FALSE(nvp::InflateRaw("\xff\xff\xff garbage", out, error));
    // The content is 3 MiB and the bound passed here is 1 MiB, so a sound stream fails on its size
    // alone.
    EXPECT_FALSE(nvp::InflateRaw(stored, out, error, 1 << 20));  // beyond the bound
}

TEST(NvpModel, QuotingKeepsValuesAndPathsWhole)
{
    nvp::ServerSettings settings;
    // The semicolon would end the value and start a second Driver keyword if the server's name
    // were not put in braces.
    settings.server = QStringLiteral("db;Driver=evil");
    settings.login = QStringLiteral("ann");
    // Inside braces only the closing brace needs care and is doubled, so p;w}d' becomes {p;w}}d'}.
    // The semicolon and the apostrophe stay as they are.
    const QString text = nvp::ConnectionString(settings, QStringLiteral("p;w}d'"));
    EXPECT_TRUE(text.contains(QStringLiteral("Server={db;Driver=evil};"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PWD={p;w}}d'};"))) << text.toStdString();
    settings.instance = QStringLiteral("QSRNVIVO9");
    // The instance is joined to the server with a backslash before the braces go round, so both
    // lie within one value.
    EXPECT_TRUE(nvp::ConnectionString(settings, {}).contains(QStringLiteral("Server={db;Driver=evil\\QSRNVIVO9};")));
    // The path stands in an SQL literal, where the apostrophe is doubled and the semicolon needs
    // nothing; the rules differ from those of the connection string above.
    EXPECT_EQ(nvp::AttachStatement(QStringLiteral("C:\\it's; x.mdf")),
              QStringLiteral("CREATE DATABASE [NV4Import] ON (FILENAME=N'C:\\it''s; x.mdf') FOR ATTACH_REBUILD_LOG"));
}

TEST_F(NvpTest, FolderNodesAndReferencesBecomeGroupDocumentCodesAndCoding)
{
    {
        Fixture f(source);
        const QString folder = f.Item(QStringLiteral("F"), 0);
        const QString s = f.Item(QStringLiteral("S"), 2);
        f.Content(s, Deflate(RtfOf({QStringLiteral("hello world")})));
        // A role is given as parent, child and kind. Kind 1 puts the source in the folder.
        f.Role(folder, s, 1);
        const QString n = f.Item(QStringLiteral("N"), 16, 0xFF000080u);
        // A node related to itself with kind 2 is a top-level node; M below becomes its child
        // through kind 1.
        f.Role(n, n, 2);
        const QString m = f.Item(QStringLiteral("M"), 16, 0xFF336699u);
        f.Role(n, m, 1);
        f.Role(m, m, 0);  // a role of another kind makes no second child
        const QString old = f.Item(QStringLiteral("Old"), 15);  // not of a version-9 project
        f.Role(old, old, 2);
        const QString memo = f.Item(QStringLiteral("Note"), 3);
        f.Content(memo, Deflate(RtfOf({QStringLiteral("memo text")})));
        f.Role(s, memo, 1);
        f.Reference(m, s, 0, 5);
        f.Reference(m, s, 0, 5);  // the same passage again is kept once
        f.Reference(m, memo, 0, 3);  // a reference to a memo item is skipped
        const QString outside = f.Item(QStringLiteral("Loose"), 2);  // not in a folder
        f.Content(outside, Deflate(RtfOf({QStringLiteral("loose")})));
        // Loose is not imported as a document because no folder holds it, so this reference has no
        // target and must add no coding, nor may it fail the import.
        f.Reference(n, outside, 0, 2);
    }
    // Taken after the fixture's scope has ended, so the comparison at the end of the test covers
    // only what the import does to the file.
    const QByteArray before = BytesOf(source);
    const SqlProjectImporter import(doc, Connect());
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    EXPECT_EQ(import.ProjectVersion(), 9);

    EXPECT_EQ(Names(ObjectKind::DocumentGroups, GroupField::Name), QStringList{QStringLiteral("F")});
    const QList<qint32> documents = KeysOf(db(), ObjectKind::Documents);
    ASSERT_EQ(documents.size(), 1);
    const qint32 document = documents[0];
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, DocumentField::Author), QStringLiteral("Ann Analyst"));
    EXPECT_NE(db().GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID), 0);

    const QList<qint32> codes = KeysOf(db(), ObjectKind::Codes);
    ASSERT_EQ(codes.size(), 2);
    // Zero stands for "not found". The code is looked up by its full path, which also proves that
    // M hangs under N and not at the top.
    qint32 m = 0;
    for (const qint32 code : codes)
        if (CodePathIn(db(), code) == QStringLiteral("N\\M"))
            m = code;
    ASSERT_NE(m, 0);
    // The code's colour is kept in its Type field, already in the swapped byte order: 0xFF336699
    // is stored as 0x00996633.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, m, CodeField::Type), 0x00996633);

    const QList<qint32> codings = KeysOf(db(), ObjectKind::Codings);
    // Four references were written and one coding remains: the repeat, the one to the memo and the
    // one to the source outside a folder all drop out.
    ASSERT_EQ(codings.size(), 1);
    const qint32 coding = codings[0];
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code), m);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Document), document);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar), 0);
    // The finish is the position after the last character: 0 to 5 covers the five letters of
    // "hello", as the preview below confirms.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar), 5);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Codings, coding, CodingField::Page), 1);
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Preview), QStringLiteral("hello"));
    // The coded passage's own text is stored with the coding.
    RowBuffer codingRow;
    FieldValue segment;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, codingRow, true));
    ASSERT_TRUE(codingRow.GetFieldValue(CodingField::Text, segment));
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    // The stored segment is RTF, so a hidden edit control turns it into plain text. The trim
    // removes a paragraph end that may follow the passage.
    EXPECT_EQ(RtfPlainText(*edit, segment.GetBlob()).trimmed(), QStringLiteral("hello"));

    // The source's memo is attached to its document.
    const QList<qint32> memos = KeysOf(db(), ObjectKind::Memos);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, document, DocumentField::MemoID), memos[0]);
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memos[0], MemoField::Title), QStringLiteral("Note"));
    EXPECT_EQ(BytesOf(source), before);
}

TEST_F(NvpTest, TheVersionChoosesTheNodeQueriesAndColours)
{
    const struct {
        const char* version;
        const char* code;
        // The third case follows from the version rule: "9" without a dot has major version 0, so
        // it is read like an old project and finds "Old", not "New".
        qint32 color;
    } cases[] = {{"9.0.123", "New", 0x00996633}, {"8.5", "Old", 0}, {"9", "Old", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The path has to change before NewProject is called, so that each case starts with a
        // project file of its own and finds no codes of the case before.
        path = dir.file(QStringLiteral("v%1.kv4").arg(QLatin1String(c.version)));
        NewProject();
        {
            Fixture f(source, QLatin1String(c.version));
            const QString fresh = f.Item(QStringLiteral("New"), 16, 0xFF336699u);
            f.Role(fresh, fresh, 2);
            const QString old = f.Item(QStringLiteral("Old"), 15, 0xFF336699u);
            f.Role(old, old, 2);
            const QString folder = f.Item(QStringLiteral("F"), 0);
            // A free node hangs from a folder and not from itself. It is imported under each of
            // the three versions.
            const QString free = f.Item(QStringLiteral("Free"), 14, 0xFF336699u);
            f.Role(folder, free, 1);
        }
        const SqlProjectImporter import(doc, Connect());
        ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
        // The expected list is in sorted order, with "Free" ahead of both "New" and "Old". The
        // node of the other version's type must be absent.
        EXPECT_EQ(Names(ObjectKind::Codes, CodeField::Name),
                  (QStringList{QStringLiteral("Free"), QLatin1String(c.code)}));
        // All nodes were written with the same colour, but only the version 9 node keeps it. The
        // free node and those of older projects get 0.
        for (const qint32 code : KeysOf(db(), ObjectKind::Codes))
            EXPECT_EQ(db().GetIntValue(ObjectKind::Codes, code, CodeField::Type),
                      ValueOf(db(), ObjectKind::Codes, code, CodeField::Name) == u"Free" ? 0 : c.color);
    }
}

TEST_F(NvpTest, TheCodeTreeIsBuiltDepthFirstWithEachNodeOnceAndItsAuthor)
{
    {
        Fixture f(source);
        const QString n = f.Item(QStringLiteral("N"), 16);
        f.Role(n, n, 2);
        const QString m = f.Item(QStringLiteral("M"), 16);
        f.Role(n, m, 1);
        const QString k = f.Item(QStringLiteral("K"), 16);
        f.Role(m, k, 1);
        // Without a check for nodes already made, N, M and K would be followed round and round for
        // ever.
        f.Role(k, n, 1);  // a cycle back to the top: N is not made again
        const QString t = f.Item(QStringLiteral("T"), 16);
        f.Role(t, t, 2);
        const QString c = f.Item(QStringLiteral("C"), 16);
        f.Role(t, c, 1);
        // A user without a profile: an empty author.
        f.Exec(QStringLiteral("UPDATE Item SET CreatedBy='%1' WHERE Id='%2'").arg(NewId(), c).toUtf8().constData());
        const QString loose = f.Item(QStringLiteral("Loose"), 16);  // a child of no imported node
        const QString folder = f.Item(QStringLiteral("F"), 0);
        f.Role(folder, loose, 1);
    }
    const SqlProjectImporter import(doc, Connect());
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    // Each code's path with its author.
    QStringList codes;
    for (const qint32 code : KeysOf(db(), ObjectKind::Codes))
        codes.append(CodePathIn(db(), code) + u'=' + ValueOf(db(), ObjectKind::Codes, code, CodeField::Author));
    // The '=' sorts before the backslash, so a parent's line comes ahead of its children's: "N="
    // before "N\M=".
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("N=Ann Analyst"), QStringLiteral("N\\M=Ann Analyst"),
                                  QStringLiteral("N\\M\\K=Ann Analyst"), QStringLiteral("T=Ann Analyst"),
                                  QStringLiteral("T\\C=")}));
    // The top-level codes open in the order they were read, as the trees load them: by place
    // (field 1 of every placed topic), then key.
    QList<std::pair<qint32, qint32>> top;
    for (const qint32 code : KeysOf(db(), ObjectKind::Codes))
        if (db().GetIntValue(ObjectKind::Codes, code, CodeField::Parent) == 0)
            top.append({db().GetIntValue(ObjectKind::Codes, code, DocumentField::Index), code});
    std::sort(top.begin(), top.end());
    QStringList order;
    for (const auto& [place, code] : std::as_const(top))
        order.append(CodePathIn(db(), code));
    EXPECT_EQ(order, (QStringList{QStringLiteral("N"), QStringLiteral("T")}));
}

// A user's name longer than an author's field is cut on a whole
// character; a shorter one is kept as it is.
TEST_F(NvpTest, AuthorsAreCutToTheirFieldOnAWholeCharacter)
{
    // The cases are built for a limit of 63; each has the full text and the part expected to be
    // kept.
    const QList<testutil::CutCase> cases = testutil::CutCases(63);
    {
        Fixture f(source);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // The fixture records this user as the creator of the items made after it, so each
            // code gets the author of its own case.
            f.user = NewId();
            // The two-argument form of arg replaces both places in one pass, so a percent sign in
            // a user's name is not taken for a place marker. The name goes between plain
            // apostrophes, so a case text must not contain one.
            f.Exec(QStringLiteral("INSERT INTO UserProfile VALUES('%1','%2')").arg(f.user, cases[i].text).toUtf8().constData());
            const QString code = f.Item(QStringLiteral("C%1").arg(i), 16);
            f.Role(code, code, 2);
        }
    }
    const SqlProjectImporter import(doc, Connect());
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    QHash<QString, QString> authors;
    for (const qint32 code : KeysOf(db(), ObjectKind::Codes))
        authors.insert(CodePathIn(db(), code), ValueOf(db(), ObjectKind::Codes, code, CodeField::Author));
    // Equal sizes show that each case made a code with its own path; a missing one would otherwise
    // read as an empty author below.
    ASSERT_EQ(authors.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(authors.value(QStringLiteral("C%1").arg(i)), cases[i].kept) << cases[i].name;
}

TEST_F(NvpTest, AFolderWithBothKindsOfSourceIsOneGroupAndNamesStopAtAZeroUnit)
{
    {
        Fixture f(source);
        const QString folder = f.Item(QStringLiteral("F"), 0);
        // The raw units replace the name "F" and decode to "Ab", since reading stops at the zero.
        f.RawName(folder, {706, 739, 0, 708});
        // The two item types are both sources, and a folder holding both must not produce one
        // group for each type. The shared name must not merge the two documents or drop one.
        for (const int type : {2, 4}) {
            const QString s = f.Item(QStringLiteral("Same"), type);  // one name: two files all the same
            f.Content(s, Deflate(RtfOf({QStringLiteral("text %1").arg(type)})));
            f.Role(folder, s, 1);
        }
    }
    const SqlProjectImporter import(doc, Connect());
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    EXPECT_EQ(Names(ObjectKind::DocumentGroups, GroupField::Name), QStringList{QStringLiteral("Ab")});
    EXPECT_EQ(KeysOf(db(), ObjectKind::Documents).size(), 2);
}

TEST_F(NvpTest, ACutStreamFailsTheImportNamingTheStepAndLeavesNothing)
{
    {
        Fixture f(source);
        const QString folder = f.Item(QStringLiteral("F"), 0);
        // A whole source next to the damaged one shows that the import does not keep what it could
        // read: Good must be gone as well.
        const QString good = f.Item(QStringLiteral("Good"), 2);
        f.Content(good, Deflate(RtfOf({QStringLiteral("fine")})));
        f.Role(folder, good, 1);
        const QByteArray whole = Deflate(RtfOf({QStringLiteral("cut off in the middle of it all")}));
        const QString cut = f.Item(QStringLiteral("Cut"), 2);
        // Eight bytes are missing from the end, so the stream starts well and fails only while it
        // is being inflated.
        f.Content(cut, whole.left(whole.size() - 8));
        f.Role(folder, cut, 1);
        const QString node = f.Item(QStringLiteral("N"), 16);
        f.Role(node, node, 2);
    }
    // Clearing the list first makes the count below cover the import alone: the failure must be
    // shown exactly once.
    messages.texts.clear();
    const SqlProjectImporter import(doc, Connect());
    EXPECT_FALSE(import.Succeeded());
    // The error has to name both the step and the item, so that a user with many sources can find
    // the damaged one.
    EXPECT_TRUE(import.Error().contains(QStringLiteral("ReadTextGroups"))) << import.Error().toStdString();
    EXPECT_TRUE(import.Error().contains(QStringLiteral("Cut"))) << import.Error().toStdString();
    ASSERT_EQ(messages.texts.size(), 1);
    ExpectEmptyProject();
}

TEST_F(NvpTest, AFailingQueryNamesItsStepInTheDiagnosticForm)
{
    {
        Fixture f(source);
        // The node written below can still be read before this query fails, so the empty project
        // at the end shows that finished steps are undone too.
        f.Exec("DROP TABLE NodeReference");  // the last step's query fails
        const QString node = f.Item(QStringLiteral("N"), 16);
        f.Role(node, node, 2);
    }
    const SqlProjectImporter import(doc, Connect());
    EXPECT_FALSE(import.Succeeded());
    // The diagnostic form is the step's name, a tab and a hexadecimal code; the failing
    // statement's text follows in the same message.
    EXPECT_TRUE(import.Error().contains(QStringLiteral("ReadCodings\t0x"))) << import.Error().toStdString();
    EXPECT_TRUE(import.Error().contains(QStringLiteral("FROM [NodeReference]"))) << import.Error().toStdString();
    ExpectEmptyProject();
}

// LibreOffice converts the memos in one run that tells nothing of itself:
// the line counts the seconds, and its Cancel stops LibreOffice with what it
// started, imports nothing and says so once.
TEST_F(NvpTest, TheMemoConversionCountsItsSecondsAndCancelImportsNothing)
{
    nvp::SetMemoConversion({});
    testutil::FakeOffice office;
    testutil::RecordingWaitHost waits;
    // The line's text with 0 files made of 1, without any seconds; it is the base that later lines
    // are compared with.
    const QString none = LoadString(ImportText::ConvertingWordFiles).arg(0).arg(1);
    // The user stops it once the line tells seconds with none made.
    QString moved;
    waits.onText = [&](const QString& line) {
        // A line that differs from the base but equals it once its time is removed has changed
        // only in its seconds. Cancelling on the first such line proves that the seconds appear
        // while the conversion is still running.
        if (moved.isEmpty() && line != none && testutil::Untimed(line) == none) {
            moved = line;
            waits.cancel = true;
        }
    };
    {
        Fixture f(source);
        const QString folder = f.Item(QStringLiteral("F"), 0);
        const QString s = f.Item(QStringLiteral("S"), 2);
        f.Content(s, Deflate(RtfOf({QStringLiteral("hello world")})));
        f.Role(folder, s, 1);
        const QString memo = f.Item(QStringLiteral("Note"), 3);
        f.Content(memo, Deflate("PK a Word memo"));
        f.Role(s, memo, 1);
    }
    messages.texts.clear();
    const SqlProjectImporter import(doc, Connect());
    EXPECT_FALSE(import.Succeeded());
    EXPECT_TRUE(waits.texts.contains(none)) << waits.texts.join(u'|').toStdString();
    EXPECT_FALSE(moved.isEmpty()) << waits.texts.join(u'|').toStdString();
    // Both the launcher and the process it started must have ended; stopping the launcher alone
    // could leave the child running.
    EXPECT_TRUE(testutil::FakeOffice::Ended(office.LauncherId()));
    EXPECT_TRUE(testutil::FakeOffice::Ended(office.ChildId()));
    EXPECT_EQ(import.Error(), LoadString(ImportText::ConversionCancelled));
    EXPECT_EQ(messages.texts, QStringList{LoadString(ImportText::ConversionCancelled)});
    // Each wait that was opened is closed again, on the cancelled path too.
    EXPECT_EQ(waits.opened, waits.closed);
    ExpectEmptyProject();
}

TEST_F(NvpTest, AWordDocumentArrivesWithItsText)
{
    // The skip comes before the hooks are changed and before any file is made.
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    nvp::SetSourceFileImport({});
    nvp::SetMemoConversion({});
    const QString rtf = dir.file(QStringLiteral("made.rtf"));
    ASSERT_TRUE(testutil::WriteFile(rtf, RtfOf({QStringLiteral("Interview with Bea")})));
    QString doc97, error;
    // The old Word file is made on the spot from known RTF. The same file then serves as source
    // and as memo, so one phrase checks both paths.
    ASSERT_EQ(ConvertWithOffice(rtf, QStringLiteral("doc:MS Word 97"), dir.path(), doc97, error),
              OfficeConvertResult::Converted)
        << error.toStdString();
    {
        Fixture f(source);
        const QString folder = f.Item(QStringLiteral("F"), 0);
        const QString s = f.Item(QStringLiteral("Bea"), 2);
        f.Content(s, Deflate(BytesOf(doc97)));
        f.Role(folder, s, 1);
        const QString memo = f.Item(QStringLiteral("About Bea"), 3);
        f.Content(memo, Deflate(BytesOf(doc97)));
        f.Role(s, memo, 1);
    }
    const SqlProjectImporter import(doc, Connect());
    ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    const QList<qint32> documents = KeysOf(db(), ObjectKind::Documents);
    ASSERT_EQ(documents.size(), 1);
    RowBuffer row;
    FieldValue text;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, documents[0], row, true));
    ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, text));
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    EXPECT_TRUE(RtfPlainText(*edit, text.GetBlob()).contains(QStringLiteral("Interview with Bea")));
    const QList<qint32> memos = KeysOf(db(), ObjectKind::Memos);
    ASSERT_EQ(memos.size(), 1);
    RowBuffer memo;
    FieldValue memoText;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, memos[0], memo, true));
    ASSERT_TRUE(memo.GetFieldValue(MemoField::Text, memoText));
    EXPECT_TRUE(RtfPlainText(*edit, memoText.GetBlob()).contains(QStringLiteral("Interview with Bea")));
}

// ---- connection ------------------------------------------------------------

class NvpServerTest : public NvpTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base's SetUp returns only from that function; the lines below
        // still run, and googletest then skips the test body.
        NvpTest::SetUp();
        local = dir.file(QStringLiteral("share"));
        ASSERT_TRUE(QDir().mkpath(local));
        settings.driver = TdsDriver();
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = 1;  // nothing listens there
        settings.login = QStringLiteral("ann");
        // The local and the server folder are two names for one share: the copy is written under
        // the first, and the server is told to attach it under the second.
        settings.localFolder = local;
        // The apostrophe, the semicolon and the letter outside ASCII are there to test the quoting
        // of the path in the attach statement.
        settings.serverFolder = QStringLiteral("/var/opt/mssql/it's; Ärger");
    }
    QString local;
    nvp::ServerSettings settings;
};

TEST_F(NvpServerTest, AConnectionThatFailsSaysSoOnceAndChangesNothing)
{
    ASSERT_FALSE(TdsDriver().isEmpty()) << "tdsodbc is missing";
    { Fixture f(source); }
    const QByteArray before = BytesOf(source);
    const struct {
        const char* name;
        QString driver;
        const char* says;
    } cases[] = {{"closed port", TdsDriver(), "Connect::1\t0x"}, {"unknown driver", QStringLiteral("NoSuchDriver"), "NoSuchDriver"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.driver = c.driver;
        messages.texts.clear();
        {
            // The importer lives in its own block, so the checks below see the state after its
            // destructor has run.
            const SqlProjectImporter import(doc, source, settings, QStringLiteral("secret"));
            EXPECT_FALSE(import.Succeeded());
        }
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts[0].contains(QLatin1String(c.says))) << messages.texts[0].toStdString();
        // The password is part of the connection string, so a message that quoted that string
        // would show it.
        EXPECT_FALSE(messages.texts[0].contains(QStringLiteral("secret")));
        EXPECT_EQ(BytesOf(source), before);
        // The copy made for the server must be removed from the share when the connection fails.
        EXPECT_TRUE(QDir(local).entryList(QDir::Files).isEmpty());
        ExpectEmptyProject();
    }
}

TEST_F(NvpServerTest, TheCopyIsAttachedByAQuotedPathAndDetachedAfterwards)
{
    source = dir.file(QStringLiteral("O'Brien; Ünal.nvp"));
    {
        Fixture f(source);
        const QString node = f.Item(QStringLiteral("N"), 16);
        f.Role(node, node, 2);
    }
    const QByteArray before = BytesOf(source);
    QStringList recorded;
    QString copy;
    nvp::SetConnector([&](const QString& text, QList<OdbcDiagnostic>&) -> std::unique_ptr<OdbcConnection> {
        EXPECT_TRUE(text.contains(QStringLiteral("PWD={pa;ss}")));
        // The copy has to be in the share before the connection is made. value(0) gives an empty
        // name when there is none, which the assertion after the import catches.
        copy = QDir(local).entryList(QDir::Files).value(0);
        // The connection notes its statements in recorded, which is declared outside the
        // importer's block and so can be read after the importer is gone.
        auto connection = std::make_unique<RecordingConnection>(recorded);
        // The SQLite driver reads no path with ";" in it: it gets a plain link to the copy.
        const QString link = dir.file(QStringLiteral("copy.db"));
        // The link lies in dir and not in the share, so it does not disturb the later check that
        // the share is empty.
        EXPECT_TRUE(QFile::link(QDir(local).filePath(copy), link));
        EXPECT_TRUE(connection->Open(SqliteConnectionString(link)));
        return connection;
    });
    {
        const SqlProjectImporter import(doc, source, settings, QStringLiteral("pa;ss"));
        ASSERT_TRUE(import.Succeeded()) << import.Error().toStdString();
    }
    EXPECT_EQ(Names(ObjectKind::Codes, CodeField::Name), QStringList{QStringLiteral("N")});
    ASSERT_FALSE(copy.isEmpty());
    const QString serverPath = settings.serverFolder + u'/' + copy;
    QString literal = serverPath;
    literal.replace(QStringLiteral("'"), QStringLiteral("''"));
    ASSERT_EQ(messages.texts.size(), 1);  // the closing message
    // Four statements in this order: attach, enter the database, leave it for master, detach.
    // Leaving comes first because a server does not detach a database that is still in use.
    ASSERT_EQ(recorded.size(), 4) << recorded.join(u'\n').toStdString();
    EXPECT_EQ(recorded[0], nvp::AttachStatement(serverPath));
    EXPECT_EQ(recorded.mid(1), (QStringList{QStringLiteral("USE [NV4Import]"), QStringLiteral("USE [master]"),
                                            QStringLiteral("EXEC sp_detach_db 'NV4Import', 'false'")}));
    EXPECT_TRUE(QDir(local).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(BytesOf(source), before);
    EXPECT_TRUE(copy.contains(QStringLiteral("Ünal"))) << copy.toStdString();
    // Builds the expected statement independently of the recorded one: the apostrophe in "it's"
    // must be doubled, while the semicolons and the umlauts pass unchanged.
    EXPECT_EQ(nvp::AttachStatement(serverPath),
              QStringLiteral("CREATE DATABASE [NV4Import] ON (FILENAME=N'%1') FOR ATTACH_REBUILD_LOG").arg(literal));
}

}  // namespace
