// The one-time repairs: each from a project in the state it repairs, run by
// opening the project with the step's key removed; a project whose keys are
// all done opens unchanged; a step that cannot write leaves everything as
// it was and runs again at the next open. The mend of codings past their
// text's end, which runs at every open.

#include "docfixture.h"

#include "common/pdfbuilder.h"
#include "common/recordingwaithost.h"
#include "foundation/optionsrecord.h"
#include "foundation/richtexthelpers.h"
#include "foundation/tabledata.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"
#include "document/memosandlinks.h"
#include "document/upgradesteps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

using namespace doctest;

namespace {

// Fixture for the keyed repairs. It offers two views that the tests hold against each other: Key
// and Value ask the open project, while FileRows and StoppedRows read the database file by its
// path. The difference matters because a repair shows in the open project before it is written, so
// a value seen through Value says nothing yet about the file.
class UpgradeStepTest : public DocTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because NewProject works on what it prepares. The new
        // project starts with its steps done, so a test gets a repair only by removing a key.
        DocTest::SetUp();
        NewProject();
    }
    /// Closes the project with the step's key removed and opens it again,
    /// which runs the step.
    void ReopenWithout(const char* key)
    {
        // A failed assertion here leaves only this helper, not the test that called it. The key
        // must be gone before the reopen, since the steps are chosen while the project opens.
        ASSERT_TRUE(doc.DeleteSetting(QLatin1String(key)));
        Reopen();
    }
    QString Key(const char* key)
    {
        // Reading a key that was removed still counts as a success and leaves value empty. Tests
        // therefore compare with QString() to show that a key is not stored.
        QString value;
        EXPECT_TRUE(doc.ReadSetting(QLatin1String(key), value));
        return value;
    }
    // Asks for db() at each call, so it keeps working after a reopen.
    QString Value(qint32 topic, qint32 key, qint32 field) { return ValueOf(db(), topic, key, field); }
    /// Every row of the topic tables of the file, for comparisons.
    QStringList FileRows()
    {
        // The rows are ordered by ID so that two calls can be compared as lists. The settings
        // table is not among the tables, so a key that changed does not show here.
        QStringList rows;
        for (const char* table : {"Textgroups", "Texts", "Codewords", "Codings", "Memos", "Textlinks"})
            rows += QueryRows(path, QStringLiteral("SELECT * FROM [%1] ORDER BY [ID];").arg(QLatin1String(table)));
        return rows;
    }

    /// The file as a stop of the program now would leave it: a copy of it
    /// and its log, read on its own.
    QStringList StoppedRows(const QString& sql)
    {
        // The counter gives each copy a name of its own, stopped1, stopped2 and so on, because
        // QFile::copy refuses to overwrite an existing file.
        const QString copy = dir.file(QStringLiteral("stopped%1.kv4").arg(++m_stops));
        EXPECT_TRUE(QFile::copy(path, copy));
        const QString log = path + QStringLiteral("-wal");
        // Changes committed but not yet moved into the main file live in SQLite's write-ahead log.
        // The log's copy must carry the name of the copied database plus -wal, or SQLite would not
        // find it and the newest commits would be lacking.
        if (QFile::exists(log)) {
            EXPECT_TRUE(QFile::copy(log, copy + QStringLiteral("-wal")));
        }
        return QueryRows(copy, sql);
    }
    /// Runs the program's events until the stopped file gives the rows, or
    /// for five seconds.
    bool EventsBringToFile(const QString& sql, const QStringList& rows)
    {
        QElapsedTimer waited;
        // Each round handles the waiting events first and then copies the file anew, so the method
        // returns in the first round in which the rows match. Rows that never appear cost the full
        // five seconds and give false.
        waited.start();
        while (waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (StoppedRows(sql) == rows)
                return true;
        }
        return false;
    }
    /// Closes the project, takes every repair's key away and opens it again.
    void ReopenAsConverted()
    {
        frame.ExitCommand();
        {
            // The keys are removed through an engine of their own while the frame has the project
            // closed. The block ends that engine's life before the frame opens the same file.
            ProjectDataEngine engine;
            ASSERT_TRUE(engine.Open(path));
            ASSERT_TRUE(UpgradeSteps::ForgetAll(engine));
        }
        ASSERT_TRUE(frame.OpenCommand(path));
    }
    // Number of copies StoppedRows has made in this test.
    int m_stops = 0;

    // Paragraph breaks at 10 and 20; text length 31.
    const QByteArray threeParagraphs =
        RtfOf({QStringLiteral("aaaaaaaaaa"), QStringLiteral("bbbbbbbbb"), QStringLiteral("cccccccccc")});
};

}  // namespace

TEST_F(UpgradeStepTest, AProjectWithEveryStepDoneOpensWithoutChangingARow)
{
    // Data every step would change, if it ran.
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"), threeParagraphs);
    const qint32 code = AddCode(QStringLiteral("C"), 0, 5);
    AddRow(db(), ObjectKind::Codes, {{5, QStringLiteral("V")}, {CodeField::Variable, 7}});
    AddCoding(document, code, 15, 25, {{CodingField::IsText, 1}});
    AddMemo({{MemoField::Document, document}, {MemoField::Pos, 25}});
    frame.ExitCommand();
    // Taken after the close, when everything the setup added is in the file.
    const QStringList before = FileRows();
    // Without this check two empty lists, from a query that finds nothing, would compare as equal
    // and prove nothing.
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(frame.OpenCommand(path));
    // Closing also writes repairs that are still held, so a step that ran by mistake would show in
    // the rows read next.
    frame.ExitCommand();
    EXPECT_EQ(FileRows(), before);
}

// The step lowers a position by the number of paragraph breaks before it. With breaks at 10 and
// 20, position 15 has one before it and becomes 14, 25 has two and becomes 23, and 2, 5 and 8 have
// none and stay.
TEST_F(UpgradeStepTest, RichTextCountsEachParagraphBreakOnce)
{
    const qint32 text = AddDocument(0, QStringLiteral("T"), threeParagraphs);
    // Same bytes and same coding range as the rich text, so the kind of the document alone decides
    // that 15 stays 15.
    const qint32 pdf = AddDocument(0, QStringLiteral("P"), threeParagraphs, DocumentKind::Pdf);
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 coding = AddCoding(text, code, 15, 25);
    const qint32 early = AddCoding(text, code, 2, 8);
    const qint32 pdfCoding = AddCoding(pdf, code, 15, 25);
    const qint32 memo = AddMemo({{MemoField::Document, text}, {MemoField::Pos, 25}});
    const qint32 firstMemo = AddMemo({{MemoField::Document, text}, {MemoField::Pos, 5}});
    ReopenWithout("RichText");

    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishChar), QStringLiteral("23"));
    EXPECT_EQ(Value(ObjectKind::Codings, early, CodingField::StartChar), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codings, early, CodingField::FinishChar), QStringLiteral("8"));
    EXPECT_EQ(Value(ObjectKind::Codings, pdfCoding, CodingField::StartChar), QStringLiteral("15"));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Pos), QStringLiteral("23"));
    EXPECT_EQ(Value(ObjectKind::Memos, firstMemo, MemoField::Pos), QStringLiteral("5"));
    // This step stores 2 when done, where several others store OK.
    EXPECT_EQ(Key("RichText"), QStringLiteral("2"));

    // Forced, it runs whatever its key says and neither reads nor stores it.
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("RichText")));
    ASSERT_TRUE(doc.GetUpgradeSteps().UpgradeRichText(true));
    // The forced run starts from the lowered positions: 14 still has one break before it and
    // becomes 13, 23 still has two and becomes 21. Running twice thus shifts twice, which is why a
    // stored key has to guard the step.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("13"));
    EXPECT_EQ(Key("RichText"), QString());
    frame.ExitCommand();
    // The close has written the forced run as well, so the file agrees with memory.
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [StartChar],[FinishChar] FROM [Codings] WHERE [ID]=?;"), {coding}),
              QStringList{QStringLiteral("13|21")});
}

TEST_F(UpgradeStepTest, AFileWithItsKeysForgottenIsRepairedAgainWhileTheWaitWindowRepaints)
{
    const qint32 text = AddDocument(0, QStringLiteral("T"), threeParagraphs);
    const qint32 coding = AddCoding(text, AddCode(QStringLiteral("C")), 15, 25);
    // The project is closed before its keys are taken away, because ForgetAll works here on an
    // engine that opens the file itself.
    frame.ExitCommand();
    {
        ProjectDataEngine engine;
        ASSERT_TRUE(engine.Open(path));
        ASSERT_TRUE(UpgradeSteps::ForgetAll(engine));
    }
    // Nothing hands the host to ShowWaitWindow or OpenCommand, so it has to exist before both. Its
    // pumps count then tells whether the window got to repaint during the open.
    testutil::RecordingWaitHost host;
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("Opening")));
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_GT(host.pumps, 0);
    CloseWaitWindow();
    // One shift, 15 to 14, shows that the repaints during the open did not make the step run a
    // second time.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    EXPECT_EQ(Key("RichText"), QStringLiteral("2"));
    EXPECT_EQ(Key("MemoSource"), QStringLiteral("OK"));
}

// The step measures the document's text and derives the rest from it. The second paragraph holds
// positions 11 to 19 and the third 21 to 30, so memos at 15 and 25 get paragraphs 2 and 3.
// RichText keeps its key here, so the positions themselves do not move.
TEST_F(UpgradeStepTest, MemoParagraphsTakeTheirGroupAndParagraphAndDocumentsTheirSizeAndMemoCount)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"), threeParagraphs);
    const qint32 inSecond = AddMemo({{MemoField::Document, document}, {MemoField::Pos, 15}});
    // Group 99 is a wrong value on purpose: it must be replaced by the document's group, not
    // merely filled in when empty.
    const qint32 inThird = AddMemo({{MemoField::Document, document}, {MemoField::Pos, 25}, {MemoField::GroupID, 99}});
    ReopenWithout("MemoParagraph");

    EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Size), QStringLiteral("31"));
    EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Memos), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Memos, inSecond, MemoField::Paragraph), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Memos, inThird, MemoField::Paragraph), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Memos, inThird, MemoField::GroupID), QString::number(group));
    EXPECT_EQ(Key("MemoParagraph"), QStringLiteral("OK"));
}

// Two steps run in one open. The coding's type becomes its code's colour, 0 to 3, and the range 12
// to 25 gets the paragraphs 2 and 3 its two ends lie in.
TEST_F(UpgradeStepTest, CodingsTakeTheColourOfTheirCodeAndTheParagraphsOfTheirPositions)
{
    const qint32 document = AddDocument(0, QStringLiteral("D"), threeParagraphs);
    const qint32 code = AddCode(QStringLiteral("C"), 0, 3);
    const qint32 coding = AddCoding(document, code, 12, 25, {{CodingField::Type, 0}});
    // Only removed here; the reopen on the next line removes the second key and runs both steps.
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("CodingsType")));
    ReopenWithout("CodingsParagraph3");

    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Type), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartPara), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishPara), QStringLiteral("3"));
    EXPECT_EQ(Key("CodingsType"), QStringLiteral("OK"));
    EXPECT_EQ(Key("CodingsParagraph3"), QStringLiteral("OK"));
}

TEST_F(UpgradeStepTest, ADocumentWhoseExternalFileIsMissingIsNotMeasured)
{
    // The stored reference (UTF-16 little endian) is no text of the document.
    const QString reference = QStringLiteral("EXTERN:missing/Interview.rtf");
    // The length is given in bytes, two for each UTF-16 unit, because the reference contains zero
    // bytes that would otherwise end the array early.
    const QByteArray stored(reinterpret_cast<const char*>(reference.utf16()), reference.size() * 2);
    const qint32 document = AddDocument(0, QStringLiteral("D"), stored);
    // The paragraphs are set beforehand to values a measuring step could not get from the
    // reference, so their survival shows that the row was left alone.
    const qint32 coding = AddCoding(document, AddCode(QStringLiteral("C")), 12, 25,
                                    {{CodingField::StartPara, 2}, {CodingField::FinishPara, 3}, {CodingField::IsText, 1}});
    const qint32 memo = AddMemo({{MemoField::Document, document}, {MemoField::Pos, 25}, {MemoField::Paragraph, 3}});
    // Together with the key removed by the reopen, these are four steps that depend on the
    // document's text, all run in the same open.
    for (const char* key : {"RichText", "MemoParagraph", "CodingsCoverage"})
        ASSERT_TRUE(doc.DeleteSetting(QLatin1String(key)));
    ReopenWithout("CodingsParagraph3");

    // Positions, paragraphs and size stay as stored. The area stays 0 although the range spans 13
    // positions, because there is no text length to measure a share against.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("12"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartPara), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishPara), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Area), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::Paragraph), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Size), QStringLiteral("0"));
    // The reference itself must survive, since it is all the project holds of the document's text.
    EXPECT_EQ(BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text), stored);
}

// The group of a coding or memo is taken from its document. Where there is no such document the
// group becomes 0, even if a plausible one was stored.
TEST_F(UpgradeStepTest, CodingsAndMemosTakeTheGroupOfTheirDocument)
{
    AllowInconsistentProject();  // the lost coding names no document, as in a damaged file
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 coding = AddCoding(document, code, 0, 1, {{CodingField::Group, 0}});
    // No document has the ID 4711, so the valid group stored here has nothing to back it and must
    // be cleared.
    const qint32 lost = AddCoding(4711, code, 0, 1, {{CodingField::Group, group}});
    const qint32 memo = AddMemo({{MemoField::Document, document}});
    // Attached to a code instead of a document, so its stored group is cleared too.
    const qint32 codeMemo = AddMemo({{MemoField::Code, code}, {MemoField::GroupID, group}});
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("CodingsTxtGroup")));
    ReopenWithout("MemosTxtGroup");

    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Group), QString::number(group));
    EXPECT_EQ(Value(ObjectKind::Codings, lost, CodingField::Group), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::Memos, memo, MemoField::GroupID), QString::number(group));
    EXPECT_EQ(Value(ObjectKind::Memos, codeMemo, MemoField::GroupID), QStringLiteral("0"));
}

// Variable IDs from 1 to 99999999 are raised by 100000000: 5 becomes 100000005. Zero stays, and so
// does anything already at 100000000 or above.
TEST_F(UpgradeStepTest, CodeVariablesMoveToTheUserFieldIds)
{
    // The cases sit on both sides of each limit: 99999999 is the last value to be raised and
    // 100000000 the first to be kept.
    const struct {
        qint32 before, after;
    } cases[] = {{5, 100000005}, {99999999, 199999999}, {0, 0}, {100000000, 100000000}, {100000007, 100000007}};
    QList<qint32> codes;
    for (const auto& c : cases)
        codes.append(AddRow(db(), ObjectKind::Codes, {{5, QStringLiteral("C")}, {CodeField::Variable, c.before}}));
    ReopenWithout("CodesVariableID");
    // The codes were added in the order of the cases, so one index serves both.
    for (qsizetype i = 0; i < codes.size(); ++i)
        EXPECT_EQ(Value(ObjectKind::Codes, codes[i], CodeField::Variable), QString::number(cases[i].after))
            << cases[i].before;
}

// Area is the number of characters a coding spans, and coverage is that area as a percentage of
// the document's length. The length is found differently for rich text, PDF and table. Codings
// that span no text get 0 for both.
TEST_F(UpgradeStepTest, CoverageIsMeasuredPerKindOfDocument)
{
    const QByteArray pdf = testutil::MakePdf(QSizeF(300, 300), {testutil::TextLines({QStringLiteral("Hello PDF")})});
    const qint32 pdfLength = CountPdfCharacters(pdf);
    // The length is a divisor in the expected values below, so it must not be 0.
    ASSERT_GT(pdfLength, 0);
    CTableData table;
    // One row with two cells of 4 and 8 characters, which makes the table 12 characters long.
    ASSERT_TRUE(table.SetSize(1, 2));
    table.SetCell(0, 0, QStringLiteral("abcd"));
    table.SetCell(0, 1, QStringLiteral("efghijkl"));
    QByteArray tableBytes;
    ASSERT_TRUE(table.SaveToBytes(tableBytes));

    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 text = AddDocument(0, QStringLiteral("T"), threeParagraphs);
    const qint32 pdfDocument = AddDocument(0, QStringLiteral("P"), pdf, DocumentKind::Pdf);
    const qint32 tableDocument = AddDocument(0, QStringLiteral("X"), tableBytes, DocumentKind::Table);
    const qint32 picture =
        AddDocument(0, QStringLiteral("B"), QByteArray("\x89PNG not really", 15), DocumentKind::Picture);
    const FieldValues isText = {{CodingField::IsText, 1}};
    // Start lies behind finish on purpose: the area must still be 10, not -10.
    const qint32 onText = AddCoding(text, code, 20, 10, isText);
    // Marked as not being text, so its range of 0 to 30 must not be counted as characters.
    const qint32 area = AddCoding(text, code, 0, 30, {{CodingField::IsText, 0}});
    const qint32 onPdf = AddCoding(pdfDocument, code, 1, 4, isText);
    const qint32 onTable = AddCoding(tableDocument, code, 0, 3, isText);
    // Marked as text although a picture has none; the document's kind must win over the mark.
    const qint32 onPicture = AddCoding(picture, code, 0, 9, isText);
    ReopenWithout("CodingsCoverage");

    const struct {
        qint32 coding;
        const char* area;
        // Percentages worked out from the lengths: 10 of 31 characters is about 32.26, and 3 of
        // the table's 12 is 25.
        double coverage;
    } expected[] = {
        {onText, "10", 1000.0 / 31},
        {area, "0", 0},
        {onPdf, "3", 300.0 / pdfLength},
        {onTable, "3", 300.0 / 12},
        {onPicture, "0", 0},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(Value(ObjectKind::Codings, e.coding, CodingField::Area), QLatin1String(e.area)) << e.coding;
        // The stored number comes back as text, so it is compared with a tolerance instead of
        // exactly.
        EXPECT_NEAR(Value(ObjectKind::Codings, e.coding, CodingField::Coverage).toDouble(), e.coverage, 1e-3)
            << e.coding;
    }
    EXPECT_EQ(Key("CodingsCoverage"), QStringLiteral("OK"));
}

// The step removes the stored options from the file but leaves alone the values that the same open
// has already loaded. The next save writes them back.
TEST_F(UpgradeStepTest, CheckOptionsDropsTheStoredRetrievalSettingsUntilTheyAreSavedAgain)
{
    doc.GetRetrievalSettings().minCount = 5;
    doc.SaveProjectSettings();
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("CheckOptions")));
    frame.CloseProjectUI();
    doc.CloseDatabase();
    // A different value in memory, so that finding 5 after the open proves it was read from the
    // file and not simply left over.
    doc.GetRetrievalSettings().minCount = 2;
    ASSERT_TRUE(frame.OpenCommand(path));
    // Read before the step removed them: memory keeps them, the file not.
    EXPECT_EQ(doc.GetRetrievalSettings().minCount, 5);
    EXPECT_EQ(Key("Options"), QString());
    EXPECT_EQ(Key("CheckOptions"), QStringLiteral("OK"));
    doc.SaveProjectSettings();
    // The stored options begin with minCount, followed by a bar.
    EXPECT_TRUE(Key("Options").startsWith(QStringLiteral("5|")));
}

// Counts are computed from the coding rows, not corrected from the stored numbers. The document
// has three rows, but the one without a code does not count, so both document and code get 2.
TEST_F(UpgradeStepTest, CodingStatisticsAreCountedAgainLeavingOutTemporaryRows)
{
    const qint32 document = AddDocument(0, QStringLiteral("D"));
    const qint32 code = AddCode(QStringLiteral("C"));
    // Starts with a false count of 9 and has no codings. It must drop to 0, which a step visiting
    // only codes that have codings would miss.
    const qint32 idle = AddRow(db(), ObjectKind::Codes, {{5, QStringLiteral("idle")}, {CodeField::Codes, 9}});
    AddCoding(document, code, 0, 1);
    AddCoding(document, code, 2, 3);
    AddCoding(document, 0, 4, 5);  // a retrieval row, never a coding of anything
    ReopenWithout("CheckCodingStatistics");

    EXPECT_EQ(Value(ObjectKind::Documents, document, DocumentField::Codes), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codes, idle, CodeField::Codes), QStringLiteral("0"));
    EXPECT_EQ(Key("CheckCodingStatistics"), QStringLiteral("1"));
}

// The source of a memo is derived from the fields that attach it, and its stored source is not
// trusted. For a document, position -1 means the document as a whole, and a position such as 7 a
// place within it.
TEST_F(UpgradeStepTest, MemoSourcesFollowWhatTheMemoIsAttachedTo)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"));
    const qint32 set = AddRow(db(), ObjectKind::DocumentSets, {{3, QStringLiteral("S")}});
    const qint32 code = AddCode(QStringLiteral("C"));
    // The first two cases have identical fields. Only the ProjectMemo setting, which names the
    // first memo's ID, tells them apart. The last case has a source but is attached to nothing, so
    // its 5 must become None.
    const struct {
        FieldValues fields;
        qint32 source;
    } cases[] = {
        {{{MemoField::Document, document}, {MemoField::Pos, -1}}, MemoSource::Project},  // the project memo
        {{{MemoField::Document, document}, {MemoField::Pos, -1}}, MemoSource::Document},
        {{{MemoField::Document, document}, {MemoField::Pos, 7}}, MemoSource::DocumentPosition},
        {{{MemoField::GroupID, group}}, MemoSource::DocumentGroup},
        {{{MemoField::SetID, set}}, MemoSource::DocumentSet},
        {{{MemoField::Code, code}}, MemoSource::Code},
        {{{MemoField::Source, 5}}, MemoSource::None},
    };
    QList<qint32> memos;
    for (const auto& c : cases)
        memos.append(AddMemo(c.fields));
    ASSERT_TRUE(doc.WriteSettingString(QStringLiteral("ProjectMemo"), QString::number(memos.first())));
    // Brings the setting just written into the open document before the project is closed again.
    doc.LoadProjectSettings();
    ReopenWithout("MemoSource");
    // Checked first, because the expected source of the first memo holds only if the reopened
    // project knows it as the project memo.
    ASSERT_EQ(doc.GetMemosAndLinks().ProjectMemo(), memos.first());
    for (qsizetype i = 0; i < memos.size(); ++i)
        EXPECT_EQ(Value(ObjectKind::Memos, memos[i], MemoField::Source), QString::number(cases[i].source)) << i;
}

TEST_F(UpgradeStepTest, AStepThatCannotWriteChangesNothingAndRunsAgainLater)
{
    const qint32 code = AddCode(QStringLiteral("C"), 0, 3);
    const qint32 document = AddDocument(0, QStringLiteral("D"));
    const qint32 first = AddCoding(document, code, 0, 1);
    const qint32 second = AddCoding(document, code, 2, 3);
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("CodingsType")));
    frame.ExitCommand();
    // The trigger refuses the second coding only. RAISE(ABORT) undoes just the statement that
    // failed, so a first coding left at 0 in the file shows that the whole transaction was rolled
    // back.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE ON [Codings] WHEN NEW.[ID]=%1 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                          .arg(second)}));
    ASSERT_TRUE(frame.OpenCommand(path));
    // The repair shows at once; writing it fails as a whole, and so does
    // every change after it, saying why.
    EXPECT_EQ(Value(ObjectKind::Codings, first, CodingField::Type), QStringLiteral("3"));
    // The write is forced here instead of waiting for the program's events, so its failure is seen
    // at a known point.
    EXPECT_FALSE(doc.GetUpgradeSteps().WriteHeldNow());
    // An ID of 0 means the row was not added. A later change may not reach the file ahead of
    // repairs that could not be written.
    EXPECT_EQ(AddCode(QStringLiteral("refused")), 0);
    frame.ExitCommand();
    // Neither coding has its colour in the file, the refused one and the permitted one alike.
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [Type] FROM [Codings] ORDER BY [ID];")),
              (QStringList{QStringLiteral("0"), QStringLiteral("0")}));

    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse];")}));
    // Nothing was stored, the step's key included, so this open runs the step again, now with
    // success.
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_EQ(Value(ObjectKind::Codings, first, CodingField::Type), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Codings, second, CodingField::Type), QStringLiteral("3"));
    EXPECT_EQ(Key("CodingsType"), QStringLiteral("OK"));
}

// Here the rows could be written and only the key is refused. Because this step is not repeatable
// without harm, rows and key must go into the file together or not at all.
TEST_F(UpgradeStepTest, AStepWhoseKeyCannotBeStoredIsUndoneSoItNeverRunsTwice)
{
    const qint32 document = AddDocument(0, QStringLiteral("T"), threeParagraphs);
    const qint32 coding = AddCoding(document, AddCode(QStringLiteral("C")), 15, 25);
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("RichText")));
    frame.ExitCommand();
    // The marker stands twice, and arg replaces both places, so one call fills in the trigger's
    // name and its event.
    const QString refuse = QStringLiteral("CREATE TRIGGER [refuse_%1] BEFORE %1 ON [sys_Setup] WHEN NEW.[Key]='RichText' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Both events are refused, so it does not matter whether the key is stored by an insert or by
    // an update.
    ASSERT_TRUE(ExecOnFile(path, {refuse.arg(QLatin1String("INSERT")), refuse.arg(QLatin1String("UPDATE"))}));
    ASSERT_TRUE(frame.OpenCommand(path));
    // Shifted without its key, the positions would shift again next time:
    // the rows are not written either.
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    EXPECT_FALSE(doc.GetUpgradeSteps().WriteHeldNow());
    frame.ExitCommand();
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [StartChar],[FinishChar] FROM [Codings];")),
              QStringList{QStringLiteral("15|25")});

    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse_INSERT];"),
                                  QStringLiteral("DROP TRIGGER [refuse_UPDATE];")}));
    ASSERT_TRUE(frame.OpenCommand(path));
    // A second open after the successful one. The start must still be 14; had the key not been
    // stored with the rows, this open would have lowered it to 13.
    Reopen();
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishChar), QStringLiteral("23"));
}

// Many rows of several documents are written together: each as when it
// is repaired alone, in file and memory, and all or nothing.
TEST_F(UpgradeStepTest, ManyCodingsAndMemosAreRepairedTogetherAllOrNothing)
{
    // The ranges cover the ways two ends can lie around the breaks at 10 and 20: none before
    // either, one and two, none and one, none and two.
    const struct {
        qint32 start, finish, lowStart, lowFinish;
    } positions[] = {{2, 8, 2, 8}, {15, 25, 14, 23}, {8, 15, 8, 14}, {2, 25, 2, 23}};
    const qint32 code = AddCode(QStringLiteral("C"));
    QList<qint32> codings;
    QList<qint32> memos;
    for (int d = 0; d < 3; ++d) {
        const qint32 document = AddDocument(0, QStringLiteral("T%1").arg(d), threeParagraphs);
        // Forty is a multiple of four, so the running index over all 120 codings still finds its
        // range by index modulo 4.
        for (int i = 0; i < 40; ++i) {
            const auto& p = positions[i % 4];
            codings.append(AddCoding(document, code, p.start, p.finish));
            memos.append(AddMemo({{MemoField::Document, document}, {MemoField::Pos, 25}}));
        }
    }
    ASSERT_TRUE(doc.DeleteSetting(QStringLiteral("RichText")));
    frame.ExitCommand();
    const QStringList before = FileRows();
    // Row 101 belongs to the third document and has the range 15 to 25, which does shift, so its
    // update is really attempted. By then rows of other documents may be written, and they must be
    // undone as well.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE ON [Codings] WHEN NEW.[ID]=%1 "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                      .arg(codings[101])}));
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_FALSE(doc.GetUpgradeSteps().WriteHeldNow());
    frame.ExitCommand();
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse];")}));
    // Compares whole rows of all topic tables, so a memo that kept its new position would be
    // noticed too.
    EXPECT_EQ(FileRows(), before);

    ASSERT_TRUE(frame.OpenCommand(path));
    for (qsizetype i = 0; i < codings.size(); ++i) {
        const auto& p = positions[i % 4];
        EXPECT_EQ(Value(ObjectKind::Codings, codings[i], CodingField::StartChar), QString::number(p.lowStart)) << i;
        EXPECT_EQ(Value(ObjectKind::Codings, codings[i], CodingField::FinishChar), QString::number(p.lowFinish)) << i;
        EXPECT_EQ(Value(ObjectKind::Memos, memos[i], MemoField::Pos), QStringLiteral("23")) << i;
    }
    EXPECT_EQ(Key("RichText"), QStringLiteral("2"));
    frame.ExitCommand();
    QStringList lowered;
    // Built in the order the codings were added, which matches the query as long as their IDs rise
    // in that order.
    for (qsizetype i = 0; i < codings.size(); ++i)
        lowered.append(QStringLiteral("%1|%2").arg(positions[i % 4].lowStart).arg(positions[i % 4].lowFinish));
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT [StartChar],[FinishChar] FROM [Codings] ORDER BY [ID];")),
              lowered);
    // A single distinct value stands for all 120 memos: 25 has two breaks before it and becomes
    // 23.
    EXPECT_EQ(QueryRows(path, QStringLiteral("SELECT DISTINCT [Pos] FROM [Memos];")),
              QStringList{QStringLiteral("23")});
}

// The repairs of an open show at once and reach the file between the
// program's events, rows and keys in one transaction: a stop before then
// finds the file as it was, and a change made before then is written
// after them.
TEST_F(UpgradeStepTest, TheRepairsOfAnOpenReachTheFileTogetherAfterTheWindowShows)
{
    const qint32 text = AddDocument(0, QStringLiteral("T"), threeParagraphs);
    const qint32 coding = AddCoding(text, AddCode(QStringLiteral("C")), 15, 25);
    const QString positions = QStringLiteral("SELECT [StartChar],[FinishChar] FROM [Codings];");
    const QString richText = QStringLiteral("SELECT [Value] FROM [sys_Setup] WHERE [Key]='RichText';");
    ReopenAsConverted();
    EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    EXPECT_EQ(Key("RichText"), QStringLiteral("2"));
    // No events have run since the open, so the copy still holds the old range while the open
    // project already answers 14.
    EXPECT_EQ(StoppedRows(positions), QStringList{QStringLiteral("15|25")});
    // No row at all, since the key was taken away before the open and its new value is still held
    // back. A program stopped here would repair the file in full at its next open.
    EXPECT_EQ(StoppedRows(richText), QStringList());
    EXPECT_TRUE(EventsBringToFile(positions, {QStringLiteral("14|23")}));
    // The key arrived with the rows. Positions in the file without it would be lowered once more
    // at the next open.
    EXPECT_EQ(StoppedRows(richText), QStringList{QStringLiteral("2")});

    // With the keys gone once more the step starts from 14 and 23, giving 13 and 21. These new
    // numbers tell the second write apart from the first.
    ReopenAsConverted();
    const qint32 added = AddCode(QStringLiteral("added"));
    ASSERT_NE(added, 0);
    // No events were run here. Adding the code was enough to bring the held repairs into the file
    // first, followed by the code itself.
    EXPECT_EQ(StoppedRows(positions), QStringList{QStringLiteral("13|21")});
    EXPECT_EQ(StoppedRows(QStringLiteral("SELECT count(*) FROM [Codewords] WHERE [ID]=%1;").arg(added)),
              QStringList{QStringLiteral("1")});
    frame.ExitCommand();
    // Closing finds nothing left to write and does not shift the positions again.
    EXPECT_EQ(QueryRows(path, positions), QStringList{QStringLiteral("13|21")});
}

// ---- Codings past their text's end ------------------------------------------------

namespace {

// Adds rows whose stored Size and ranges may disagree with the text. No key is removed in these
// tests, so the changes seen after an open come from the mend and not from the keyed steps.
class CodingsPastTheEnd : public UpgradeStepTest {
protected:
    /// A document of the three paragraphs whose Size says size.
    qint32 AddSizedDocument(const QString& name, qint32 size, const QByteArray& rtf, qint32 kind = DocumentKind::RichText)
    {
        // Size is written as given and not measured, which lets a test store one that does not fit
        // the text.
        return AddRow(db(), ObjectKind::Documents,
                      {{DocumentField::Name, name}, {DocumentField::DocType, kind}, {DocumentField::Text, rtf},
                       {DocumentField::Size, size}});
    }
    /// A text coding with its area, as the browser stores one.
    qint32 AddTextCoding(qint32 document, qint32 code, qint32 start, qint32 finish)
    {
        // The area follows the range, so 21 to 32 stores 11. The preview "p" occurs nowhere in the
        // text and therefore marks a coding that was not mended.
        return AddCoding(document, code, start, finish,
                         {{CodingField::IsText, 1}, {CodingField::Area, finish - start}, {CodingField::Preview, QStringLiteral("p")}});
    }
    // The range as the open project has it, such as "21-31"; FileRanges gives the one in the file,
    // with a bar between the numbers.
    QString Range(qint32 coding)
    {
        return Value(ObjectKind::Codings, coding, CodingField::StartChar) + u'-' +
               Value(ObjectKind::Codings, coding, CodingField::FinishChar);
    }
    // The text of threeParagraphs with each break as one character, so an index into it is a
    // position in the document: index 21 is the first c.
    const QString kThreeParagraphs = QStringLiteral("aaaaaaaaaa\rbbbbbbbbb\rcccccccccc");

    QStringList FileRanges()
    {
        return QueryRows(path, QStringLiteral("SELECT [StartChar],[FinishChar] FROM [Codings] ORDER BY [ID];"));
    }
};

}  // namespace

// A file that an edit left with codings past the end of their rich text
// (the text is 31 positions long, its last paragraph 21..30): each is
// mended at the open, in memory and in the file, and keeps its code; one
// wholly past the end keeps the last character. Codings within the text,
// and codings of other kinds of document, stay as they are.
TEST_F(CodingsPastTheEnd, AreClampedToTheTextWhenTheProjectOpens)
{
    AllowInconsistentProject();  // the input of the repair
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 text = AddSizedDocument(QStringLiteral("T"), 31, threeParagraphs);
    const qint32 pdf = AddSizedDocument(QStringLiteral("P"), 31, threeParagraphs, DocumentKind::Pdf);
    const struct {
        const char* name;
        qint32 start, finish;
        qint32 mendedStart, mendedFinish;
        // The paragraph the mended coding starts in, or 0 for a coding that must not be touched.
        qint32 startPara;
    } cases[] = {
        {"within", 15, 25, 15, 25, 0},
        {"up to the end", 21, 31, 21, 31, 0},
        {"one past the end", 21, 32, 21, 31, 3},
        {"the whole text and one", 0, 32, 0, 31, 1},
        {"far past the end", 25, 400, 25, 31, 3},
        {"wholly past the end", 33, 40, 30, 31, 3},
    };
    QList<qint32> codings;
    for (const auto& c : cases)
        codings.append(AddTextCoding(text, code, c.start, c.finish));
    // Lies past the end as well, but in a PDF, where the mend does not apply.
    const qint32 onPdf = AddTextCoding(pdf, code, 21, 40);
    frame.ExitCommand();
    ASSERT_TRUE(frame.OpenCommand(path));

    QStringList inFile;
    for (qsizetype i = 0; i < codings.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const qint32 coding = codings[i];
        EXPECT_EQ(Range(coding), QStringLiteral("%1-%2").arg(c.mendedStart).arg(c.mendedFinish));
        EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Code), QString::number(code));
        inFile.append(QStringLiteral("%1|%2").arg(c.mendedStart).arg(c.mendedFinish));
        if (c.startPara == 0) {  // not mended: as stored
            // The preview would have been built anew from the text if the coding had been
            // rewritten, so a kept "p" shows that it was not.
            EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Preview), QStringLiteral("p"));
            continue;
        }
        // Its paragraphs, area, share, preview and segment are those of
        // the text it now holds.
        const qint32 area = c.mendedFinish - c.mendedStart;
        EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::StartPara), QString::number(c.startPara));
        EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::FinishPara), QStringLiteral("3"));
        // For the range 21 to 32 the stored area was 11; after the mend it is 10, and the coverage
        // is 10 of 31 characters.
        EXPECT_EQ(Value(ObjectKind::Codings, coding, CodingField::Area), QString::number(area));
        EXPECT_NEAR(Value(ObjectKind::Codings, coding, CodingField::Coverage).toDouble(), area * 100.0 / 31, 1e-3);
        // Only the first character is compared: a for a start at 0, c for one at 21, 25 or 30.
        EXPECT_TRUE(Value(ObjectKind::Codings, coding, CodingField::Preview).startsWith(kThreeParagraphs.mid(c.mendedStart, 1)));
        const QByteArray segment = BlobOf(db(), ObjectKind::Codings, coding, CodingField::Text);
        // The segment is stored as RTF. Loading it into a hidden control gives its plain text,
        // which must be exactly the characters of the mended range.
        const std::unique_ptr<CRichEditCtrlEx> shown = CreateHiddenRichEdit();
        shown->StreamInRtf(&segment, false);
        EXPECT_EQ(shown->TextMap().text(), kThreeParagraphs.mid(c.mendedStart, area));
    }
    EXPECT_EQ(Range(onPdf), QStringLiteral("21-40"));
    EXPECT_EQ(Value(ObjectKind::Documents, text, DocumentField::Size), QStringLiteral("31"));
    frame.ExitCommand();
    // The PDF coding was added last, so it comes last in the order by ID.
    inFile.append(QStringLiteral("21|40"));
    EXPECT_EQ(FileRanges(), inFile);
}

// The text decides, not the stored Size: a coding past a Size behind its
// text but within the text stays, and one past the text is mended and its
// text's Size measured again; a text that cannot be read (an external file
// that is missing) or holds no character leaves its codings as they are.
TEST_F(CodingsPastTheEnd, OnlyTheTextThatCanBeReadDecides)
{
    AllowInconsistentProject();
    const qint32 code = AddCode(QStringLiteral("C"));
    const QString reference = QStringLiteral("EXTERN:missing/Interview.rtf");
    const QByteArray external(reinterpret_cast<const char*>(reference.utf16()), reference.size() * 2);
    const struct {
        const char* name;
        QByteArray rtf;
        qint32 size;
        // Every coding starts at 2; only its finish differs.
        qint32 finish;
        const char* mended;
        const char* sizeAfter;
    } cases[] = {
        {"within a text its Size is behind", threeParagraphs, 5, 20, "2-20", "5"},
        {"past a text its Size is behind", threeParagraphs, 5, 40, "2-31", "31"},
        {"a missing external file", external, 0, 40, "2-40", "0"},
        {"an empty text", RtfOf({QString()}), 0, 40, "2-40", "0"},
    };
    QList<qint32> documents;
    QList<qint32> codings;
    for (const auto& c : cases) {
        documents.append(AddSizedDocument(QLatin1String(c.name), c.size, c.rtf));
        codings.append(AddTextCoding(documents.last(), code, 2, c.finish));
    }
    frame.ExitCommand();
    ASSERT_TRUE(frame.OpenCommand(path));
    for (qsizetype i = 0; i < codings.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Range(codings[i]), QLatin1String(cases[i].mended));
        EXPECT_EQ(Value(ObjectKind::Documents, documents[i], DocumentField::Size), QLatin1String(cases[i].sizeAfter));
    }
    // The second case: 2 to 31 spans 29 characters, measured against the real length 31 and not
    // the stored 5.
    EXPECT_NEAR(Value(ObjectKind::Codings, codings[1], CodingField::Coverage).toDouble(), 29 * 100.0 / 31, 1e-3);
}

// Once mended, a project needs no mend and is not written at all: the
// next open and close leave the file byte for byte as it was. Codings of
// a PDF past its Size hold no positions of a text and never need one.
TEST_F(CodingsPastTheEnd, AMendedFileStaysByteForByteAtTheNextOpen)
{
    AllowInconsistentProject();
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 text = AddSizedDocument(QStringLiteral("T"), 31, threeParagraphs);
    AddTextCoding(text, code, 21, 32);
    AddTextCoding(text, code, 33, 40);
    // Size 0 makes the range 3 to 9 look past the end, yet the PDF must not cause a write at any
    // open.
    AddTextCoding(AddSizedDocument(QStringLiteral("P"), 0, QByteArray("%PDF"), DocumentKind::Pdf), code, 3, 9);
    // This open does the mending, and the close after it completes the file that is then compared.
    Reopen();
    frame.ExitCommand();
    ASSERT_EQ(FileRanges(), (QStringList{QStringLiteral("21|31"), QStringLiteral("30|31"), QStringLiteral("3|9")}));
    const auto bytes = [this] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray before = bytes();
    // With no log beside it, the main file holds everything, so comparing its bytes alone is
    // enough.
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    ASSERT_TRUE(frame.OpenCommand(path));
    frame.ExitCommand();
    // A log left behind would mean that the open or the close had written something.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    // Compared as a plain condition, so a failure does not print the contents of the file.
    EXPECT_TRUE(bytes() == before);
}

// The mend is one transaction: when the file refuses one of its writes,
// neither the file nor memory keeps any of it, and the next open that can
// write mends.
TEST_F(CodingsPastTheEnd, AMendTheFileRefusesChangesNothingAndRunsAgainAtTheNextOpen)
{
    AllowInconsistentProject();
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 text = AddSizedDocument(QStringLiteral("T"), 31, threeParagraphs);
    const qint32 first = AddTextCoding(text, code, 0, 32);
    const qint32 second = AddTextCoding(text, code, 21, 32);
    frame.ExitCommand();
    const QStringList before = FileRows();
    // Only the second coding is refused, so the first one's old range shows that the two are
    // mended together or not at all.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE ON [Codings] WHEN NEW.[ID]=%1 "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                      .arg(second)}));
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_EQ(Range(first), QStringLiteral("0-32"));
    EXPECT_EQ(Range(second), QStringLiteral("21-32"));
    frame.ExitCommand();
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DROP TRIGGER [refuse];")}));
    // Whole rows are compared, so an area, preview or Size that had been rewritten would show as
    // well.
    EXPECT_EQ(FileRows(), before);

    // The mend has no key to reset. It runs because the codings still lie past the end.
    ASSERT_TRUE(frame.OpenCommand(path));
    EXPECT_EQ(Range(first), QStringLiteral("0-31"));
    EXPECT_EQ(Range(second), QStringLiteral("21-31"));
    frame.ExitCommand();
    EXPECT_EQ(FileRanges(), (QStringList{QStringLiteral("0|31"), QStringLiteral("21|31")}));
}
