// Legacy project files: the name of the converted file, and an old project
// served by a fake Jet reader converted beside the old file, brought to the
// current schema and repaired once.

#include "docfixture.h"

#include "common/fakejetreader.h"
#include "document/storeaccess.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"

#include <QDir>

using namespace doctest;

namespace {

// Tests inject this fixed moment as the clock, so a time stamp in a file name has to read
// 20240309_071502, with the month, hour and minute padded to two digits.
const QDateTime kNow(QDate(2024, 3, 9), QTime(7, 15, 2));

/// A Jet reader serving every table of a project file as a project of
/// schema version 100813 held them: without the columns and field rows that
/// 100829 added, and without any repair key of the document.
testutil::FakeJetReader ServeAsOldProject(const QString& projectPath)
{
    testutil::JetServing serving;
    // Written as table, dot, column, because the lambda below joins its two arguments the same way
    // before it looks them up. The lambda holds its own copy of the list and so does not depend on
    // this local.
    const QStringList added = {QStringLiteral("Codings.IsText"), QStringLiteral("Codings.Area"),
                               QStringLiteral("Codings.Coverage"), QStringLiteral("Links.IsText")};
    serving.skipColumn = [added](const QString& table, const QString& column) {
        return added.contains(table + QLatin1Char('.') + column);
    };
    // The row comes by reference, so it can be altered in place, and returning false leaves it out
    // of what is served. The sys_Fields rows dropped here describe the columns skipped above; with
    // only one of the two removed, the old project would contradict itself.
    serving.editRow = [](const QString& table, QVariantList& row) {
        if (table == QLatin1String("sys_Fields"))
            return !((row[0].toInt() == ObjectKind::Codings && row[1].toInt() >= 19) ||
                     (row[0].toInt() == ObjectKind::Links && row[1].toInt() == 9));
        // Of the setup rows of the seed only DataType, MOD and DataEngine get through, the last
        // rewritten to the old version. Dropping every other key also removes the marks of repairs
        // already done, without which the conversion would have nothing to repair.
        if (table == QLatin1String("sys_Setup")) {
            const QString key = row[0].toString();
            if (key == QLatin1String("DataEngine"))
                row[1] = QStringLiteral("100813");
            else if (key != QLatin1String("DataType") && key != QLatin1String("MOD"))
                return false;
        }
        return true;
    };
    // The filter above drops any RichText row of the seed, so the old value 1 is put in
    // separately. The conversion test expects to find 2 there afterwards, the mark that the text
    // positions have been converted.
    serving.extraRows.insert(QStringLiteral("sys_Setup"), {{QStringLiteral("RichText"), QStringLiteral("1"), QVariant()}});
    // The reader has to go on serving without the file, as SetUp deletes the seed right after this
    // call.
    return testutil::ServeSqliteAsJet(projectPath, serving);
}

}  // namespace

TEST(ConvertedName, TakesTheExtensionsPlaceOrATimeStampWhenThatIsTaken)
{
    testutil::TempDir dir;
    // This one file occupies the name that both taken.kv3 and taken.kv4 would be converted to, so
    // both cases must fall back to the time stamp.
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("taken.kv4")), "x"));
    // The journal of a file that is gone: a new file there would read it.
    ASSERT_TRUE(testutil::WriteFile(dir.file(QStringLiteral("left.kv4-journal")), "x"));
    // The cases cover an extension in capitals, foreign database extensions, a name without an
    // extension, which gets one appended, and the two kinds of occupied target. Apart from
    // taken.kv4 none of the old files exists, so the result can depend only on the name, the
    // folder's content and the moment passed in.
    const struct {
        const char* old;
        const char* converted;
    } cases[] = {
        {"Study.KV3", "Study.kv4"},
        {"Study.k2k", "Study.kv4"},
        {"Study.kv2", "Study.kv4"},
        {"nwind.mdb", "nwind.kv4"},
        {"archive.accdb", "archive.kv4"},
        {"noextension", "noextension.kv4"},
        {"taken.kv3", "taken_20240309_071502.kv4"},
        {"taken.kv4", "taken_20240309_071502.kv4"},  // an old project that kept the current extension
        {"left.kv3", "left_20240309_071502.kv4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKorDoc::ConvertedProjectPath(dir.file(QLatin1String(c.old)), kNow),
                  dir.file(QLatin1String(c.converted)))
            << c.old;
}

// Gives each test a document whose Jet opener serves an old project from memory, while the file on
// disk holds nothing but a Jet header. The keys of the seeded rows are kept, because the converted
// file must hold the same rows under the same keys.
class ConversionTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        doc.SetClock([] { return kNow; });
        // The old project, built as a current one and served with the
        // shape of 100813. Its positions count a paragraph break as two.
        const QString seedPath = dir.file(QStringLiteral("seed.kv4"));
        {
            // The seed document lives in its own block, so it is destroyed before its file is
            // served as an old project and then removed.
            CKorDoc seed;
            auto engine = seed.CreateProjectFile(seedPath, QStringLiteral("MAIN"));
            ASSERT_TRUE(engine && seed.OpenProject(std::move(engine), false));
            // Rows go straight into the database, past the document's own methods. Counters,
            // paragraph numbers and the groups of codings and memos therefore stay unset, which is
            // what the repairs are later expected to fill in.
            TopicDatabase& sdb = StoreAccess::Writable(seed);
            // The name has a letter outside ASCII, so the test also notices text damaged on its
            // way through the conversion.
            group = AddRow(sdb, ObjectKind::DocumentGroups, {{3, QStringLiteral("Gruppe Ü")}});
            document = AddRow(sdb, ObjectKind::Documents,
                              {{DocumentField::GroupID, group},
                               {DocumentField::Name, QStringLiteral("Interview")},
                               {DocumentField::Text, text}});
            // Only the code gets a type. The coding below is left without one, and the test
            // expects the repair to bring the 4 over to it.
            code = AddRow(sdb, ObjectKind::Codes, {{5, QStringLiteral("Thema")}, {CodeField::Type, 4}});
            // With each break counted as two, the a's take 0-9, the b's 12-20 and the c's 23-32.
            // So 15 is the fourth b and lies behind one break, while 25 is the third c and lies
            // behind two.
            coding = AddRow(sdb, ObjectKind::Codings,
                            {{CodingField::Document, document}, {CodingField::Code, code},
                             {CodingField::StartChar, 15}, {CodingField::FinishChar, 25}});
            memo = AddRow(sdb, ObjectKind::Memos, {{MemoField::Document, document}, {MemoField::Pos, 25}});
        }
        reader = ServeAsOldProject(seedPath);
        QFile::remove(seedPath);
        oldPath = dir.file(QStringLiteral("Studie 2009.kv3"));
        // The header is enough to have the file recognised as a Jet database; every row comes from
        // the reader.
        ASSERT_TRUE(testutil::WriteJetHeader(oldPath));
        // The reader is copied when a file is opened, not when the opener is set. A test can
        // therefore still change the member after SetUp, for instance to make a table fail, and
        // each open starts with a fresh copy.
        doc.SetJetOpener([this](const QString& opened, QString*) -> std::unique_ptr<JetReader> {
            EXPECT_EQ(opened, oldPath);
            return std::make_unique<testutil::FakeJetReader>(reader);
        });
    }

    // Three paragraphs of 10, 9 and 10 characters. The unequal lengths put the breaks at 10 and 20
    // when each counts once, and the test measures the same text again to work out the expected
    // size and coverage.
    const QByteArray text =
        RtfOf({QStringLiteral("aaaaaaaaaa"), QStringLiteral("bbbbbbbbb"), QStringLiteral("cccccccccc")});
    testutil::FakeJetReader reader;
    QString oldPath;
    qint32 group = 0, document = 0, code = 0, coding = 0, memo = 0;
};

TEST_F(ConversionTest, AnOldProjectIsConvertedBesideItUpgradedAndRepairedOnce)
{
    // Taken before the open, so the comparison further down proves that the conversion only reads
    // the old file.
    const QByteArray oldBytes = testutil::ReadFile(oldPath);
    ASSERT_TRUE(frame.OpenCommand(oldPath)) << messages.texts.join(QLatin1Char('\n')).toStdString();
    const QString converted = dir.file(QStringLiteral("Studie 2009.kv4"));
    EXPECT_EQ(doc.GetEngine()->GetPath(), converted);
    EXPECT_EQ(doc.GetEngine()->GetSchemaVersion(), QStringLiteral("100829"));
    EXPECT_EQ(doc.GetEngine()->GetOpenedVersion(), QStringLiteral("100813"));
    EXPECT_EQ(frame.windowTitle, converted + QStringLiteral(" - ") + LoadString(1));
    EXPECT_EQ(testutil::ReadFile(oldPath), oldBytes);

    // Paragraph breaks at 10 and 20 counted once: 15-25 becomes 14-23.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));
    // The finish lies behind two breaks and moves by two, the start behind one and moves by one; a
    // single shift for the whole coding would give a wrong length. The memo at 25 moves like the
    // finish.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::FinishChar), QStringLiteral("23"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Pos), QStringLiteral("23"));
    // The other repairs saw the converted positions.
    const auto edit = CreateHiddenRichEdit();
    // The length comes from a rich edit control loaded with the same text, so the expected size
    // and coverage follow the control's own way of counting instead of a number written down here.
    edit->StreamInRtf(&text, false);
    const qint32 length = edit->GetTextLength();
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::StartPara), QStringLiteral("2"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::FinishPara), QStringLiteral("3"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::IsText), QStringLiteral("1"));
    // The area is 23 - 14 = 9 characters. Taken from the old positions it would be 10, so this
    // value shows that the positions were converted first.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Area), QStringLiteral("9"));
    // Coverage is a percentage of the whole text, 9 * 100 / length; the tolerance allows for
    // rounding in the stored value.
    EXPECT_NEAR(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Coverage).toDouble(), 900.0 / length, 1e-3);
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Type), QStringLiteral("4"));
    // Neither the coding nor the memo was seeded with a group; both have to take it from their
    // document.
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::Group), QString::number(group));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Paragraph), QStringLiteral("3"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::GroupID), QString::number(group));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Memos, memo, MemoField::Source), QStringLiteral("1"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, DocumentField::Size), QString::number(length));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Documents, document, DocumentField::Codes), QStringLiteral("1"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("1"));
    EXPECT_EQ(ValueOf(db(), ObjectKind::DocumentGroups, group, 3), QStringLiteral("Gruppe Ü"));

    // Written to the file, with every guard key: a second open changes nothing.
    frame.ExitCommand();
    // Read directly from the closed file, so values that were only right in memory would show up
    // here.
    EXPECT_EQ(QueryRows(converted, QStringLiteral("SELECT [StartChar],[FinishChar],[IsText] FROM [Codings];")),
              QStringList{QStringLiteral("14|23|1")});
    // The key has gone from 1 to 2. Without that mark, the next open would convert again and take
    // the start from 14 to 13.
    EXPECT_EQ(QueryRows(converted, QStringLiteral("SELECT [Value] FROM [sys_Setup] WHERE [Key]='richtext';")),
              QStringList{QStringLiteral("2")});
    ASSERT_TRUE(frame.OpenCommand(converted));
    EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, coding, CodingField::StartChar), QStringLiteral("14"));

    // The old file again: its first copy exists, so the new one is stamped.
    frame.ExitCommand();
    ASSERT_TRUE(frame.OpenCommand(oldPath));
    // The clock still stands at the same moment, so the stamped name is known in advance. The
    // first copy is neither overwritten nor opened in place of a new conversion.
    EXPECT_EQ(doc.GetEngine()->GetPath(), dir.file(QStringLiteral("Studie 2009_20240309_071502.kv4")));
}

TEST_F(ConversionTest, AFailedConversionLeavesNoFileAndThePreviousProjectOpen)
{
    NewProject();
    // The pointer is kept to compare identity: the same engine afterwards means that the running
    // project was not closed and opened again on the way.
    ProjectDataEngine* engine = doc.GetEngine();
    // The fault sits in one table of an otherwise readable project, so the conversion breaks off
    // after it has begun, not at the open.
    reader.FailReading(QStringLiteral("Codings"), 0, QStringLiteral("page 7 is damaged"));
    EXPECT_FALSE(frame.OpenCommand(oldPath));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("page 7 is damaged")));
    EXPECT_TRUE(messages.texts.first().contains(oldPath));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Studie 2009.kv4"))));
    // The pattern is wider than the expected name, so a stamped or half-written file left beside
    // the old one is noticed as well.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Studie*")}, QDir::Files),
              QStringList{QStringLiteral("Studie 2009.kv3")});
    EXPECT_EQ(doc.GetEngine(), engine);
    // The windows must not hear of a project change that did not take place.
    EXPECT_TRUE(log.Take().empty());

    // A file with a Jet header that no reader can open.
    doc.SetJetOpener({});
    // Emptied so that the count of one below belongs to this second attempt alone.
    messages.texts.clear();
    EXPECT_FALSE(frame.OpenCommand(oldPath));
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(doc.GetEngine(), engine);
}

// Without an injected reader the helper program reads the file; when it
// breaks down on a damaged file, only it goes down.
TEST_F(ConversionTest, AReaderThatBreaksDownRefusesTheFileAndKeepsTheProjectOpen)
{
    const ProgramPaths savedProgram = g_program;
    // The macro has to be a string literal, since the compiler joins it with the slash. The folder
    // is where the helper program is looked for.
    g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR "/");
    NewProject();
    ProjectDataEngine* engine = doc.GetEngine();
    doc.SetJetOpener({});
    // The hanging helper ends only through this limit, so a short one keeps the test quick.
    doc.SetLegacyConversionTimeout(1000);
    const QByteArray oldBytes = testutil::ReadFile(oldPath);
    for (const char* fault : {"crash", "hang", "garbage"}) {
        messages.texts.clear();
        // A child process inherits the environment, which is how the wanted fault reaches the
        // helper. The variable is set around this one open only, so no later helper process breaks
        // down as well.
        qputenv("KORVAN_JETREAD_FAULT", fault);
        EXPECT_FALSE(frame.OpenCommand(oldPath)) << fault;
        qunsetenv("KORVAN_JETREAD_FAULT");
        ASSERT_EQ(messages.texts.size(), 1) << fault;
        EXPECT_TRUE(messages.texts.first().contains(oldPath)) << messages.texts.first().toStdString();
        EXPECT_EQ(doc.GetEngine(), engine) << fault;
        EXPECT_EQ(testutil::ReadFile(oldPath), oldBytes);
        // The second pattern looks for the conversion's own work files or folders. Their names
        // begin with a dot, so they are listed only with the Hidden flag, and AllEntries takes in
        // folders too.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Studie*"), QStringLiteral(".convert*")},
                                             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Studie 2009.kv3")})
            << fault;
    }
    // The project is still usable.
    EXPECT_GT(AddRow(db(), ObjectKind::DocumentGroups, {{3, QStringLiteral("noch da")}}), 0);
    g_program = savedProgram;
}
