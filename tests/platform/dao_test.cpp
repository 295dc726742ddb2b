#include "common/childreport.h"
#include "common/eventwait.h"
#include "common/heldlocks.h"
#include "common/sqliteshell.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include "common/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include <gtest/gtest.h>

using dao::ColumnType;
using dao::Database;
using dao::Recordset;
using dao::Status;

namespace {

class DaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file(QStringLiteral("project.kv4"));
        ASSERT_TRUE(db.Create(path)) << db.LastError().toStdString();
        ASSERT_TRUE(db.CreateTable({QStringLiteral("Items"),
                                    {{QStringLiteral("ID"), ColumnType::Integer},
                                     {QStringLiteral("Name"), ColumnType::Text},
                                     {QStringLiteral("Weight"), ColumnType::Real},
                                     {QStringLiteral("Data"), ColumnType::Blob}},
                                    {{QStringLiteral("ID"), {QStringLiteral("ID")}}}}))
            << db.LastError().toStdString();
    }

    QVariant Scalar(const QString& sql, const QVariantList& values = {})
    {
        Recordset rs(db);
        EXPECT_TRUE(rs.Open(sql, values)) << db.LastError().toStdString();
        return rs.IsEOF() ? QVariant() : rs.GetValue(rs.GetFieldName(0));
    }

    QStringList FilesInDir() const { return QDir(dir.path()).entryList(QDir::Files); }

    testutil::TempDir dir;
    QString path;
    Database db;
};

constexpr char kChildFileVariable[] = "KORVAN_DAO_CHILD_FILE";

/// What another program gets that opens the file for writing as this one
/// does (the child test below): "OPENED", or "REFUSED <status> <why>".
QByteArray OpenFromAnotherProgram(const QString& file)
{
    QProcess child;
    StartChildTest(child, QStringLiteral("DaoChild.DISABLED_OpensTheFileForWriting"), {{kChildFileVariable, file}});
    if (!child.waitForFinished(testutil::kEventWaitMs) || child.exitCode() != 0) {
        ADD_FAILURE() << "the child failed: " << child.readAllStandardError().toStdString();
        return {};
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("CHILD "))
            return line.mid(6);
    }
    ADD_FAILURE() << "the child said nothing";
    return {};
}

QByteArray RefusedAsInUse()
{
    return "REFUSED " + QByteArray::number(int(Status::InUse)) + ' ';
}

/// The kinds ("READ", "WRITE") of the locks this process holds on the file.
QList<QByteArray> LockKindsHeld(const QString& file)
{
    QList<QByteArray> kinds;
    for (const testutil::HeldLock& lock : testutil::LocksHeld(file))
        kinds.append(lock.kind);
    return kinds;
}

/// Opens and closes a descriptor of each file, as any code of this process
/// may, a file dialog looking at a file's type among them.
void LookAt(const QStringList& files)
{
    for (const QString& file : files) {
        QFile look(file);
        EXPECT_TRUE(look.open(QIODevice::ReadOnly)) << file.toStdString();
    }
}

}  // namespace

TEST_F(DaoTest, OpenIsExclusiveUsesWalAndClosesIntoOneFile)
{
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA journal_mode;")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA synchronous;")).toInt(), 2);  // FULL
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(?);"), {7}));

    // A second connection of this program, and another program, are refused.
    Database second;
    EXPECT_FALSE(second.Open(path));
    EXPECT_EQ(second.LastStatus(), Status::InUse);
    EXPECT_TRUE(second.LastError().contains(QStringLiteral("in use"))) << second.LastError().toStdString();
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT count(*) FROM Items;")});
    ASSERT_TRUE(cli.waitForFinished(testutil::kEventWaitMs));
    EXPECT_NE(cli.exitCode(), 0);
    EXPECT_TRUE(cli.readAllStandardError().contains("locked"));

    db.Close();
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("project.kv4")});
    ASSERT_TRUE(second.Open(path)) << second.LastError().toStdString();
    Recordset rs(second);
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [ID] FROM [Items];")));
    EXPECT_EQ(rs.GetValue(QStringLiteral("id")).toLongLong(), 7);
}

// Run only as the child of the tests below: another program that opens the
// file for writing, says what it got, and closes it again.
TEST(DaoChild, DISABLED_OpensTheFileForWriting)
{
    const QString file = qEnvironmentVariable(kChildFileVariable);
    ASSERT_FALSE(file.isEmpty());
    Database other;
    if (other.Open(file))
        std::printf("CHILD OPENED\n");
    else
        std::printf("CHILD REFUSED %d %s\n", int(other.LastStatus()), qPrintable(other.LastError()));
    std::fflush(stdout);
    other.Close();
}

// Any code of this process may open and close descriptors of the file and
// its log (a file dialog looking at their type). Every other program must
// still be refused, reading or writing, and must not recover, copy and
// remove the log of the file's writer.
TEST_F(DaoTest, AnotherProgramIsRefusedAfterThisOneClosedADescriptorOfTheFile)
{
    const QString log = path + QStringLiteral("-wal");
    const struct {
        const char* name;
        bool reopen;  // the fixture's file is held as Create made it
    } cases[] = {{"created", false}, {"opened", true}};
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reopen) {
            db.Close();
            ASSERT_TRUE(db.Open(path)) << db.LastError().toStdString();
        }
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Name]) VALUES(?,?);"),
                               {++id, QStringLiteral("in the log")}));
        ASSERT_GT(QFileInfo(log).size(), 0);
        const QStringList files = FilesInDir();
        LookAt({path, log});
        EXPECT_TRUE(testutil::HoldsExclusively(path));
        const QByteArray fileBefore = testutil::ReadFile(path);
        const QByteArray logBefore = testutil::ReadFile(log);

        for (const testutil::ShellCase& shell : testutil::kShellCases) {
            const QByteArray said = testutil::AskTheSqliteShell(shell, path);
            EXPECT_TRUE(testutil::RefusedAsLocked(said)) << "the shell " << shell.name << ": " << said.toStdString();
        }
        const QByteArray other = OpenFromAnotherProgram(path);
        EXPECT_TRUE(other.startsWith(RefusedAsInUse())) << other.toStdString();
        EXPECT_TRUE(other.contains("is in use by another program")) << other.toStdString();
        Database second;
        EXPECT_FALSE(second.Open(path));
        EXPECT_EQ(second.LastStatus(), Status::InUse);

        EXPECT_EQ(FilesInDir(), files);
        EXPECT_TRUE(testutil::ReadFile(path) == fileBefore) << "the file changed";
        EXPECT_TRUE(testutil::ReadFile(log) == logBefore) << "the log changed";
        // The writer goes on.
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(?);"), {++id}))
            << db.LastError().toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), id);
    }
    db.Close();
    EXPECT_TRUE(testutil::LocksHeld(path).isEmpty());
    EXPECT_EQ(testutil::AskTheSqliteShell(testutil::kShellCases[0], path), "0 " + QByteArray::number(id) + '\n');
    EXPECT_EQ(testutil::AskTheSqliteShell(testutil::kShellCases[2], path), QByteArray("0 "));
    EXPECT_EQ(OpenFromAnotherProgram(path), QByteArray("OPENED"));
}

// Run only as the child of the test below: a writer that commits a row,
// looks at its file and log as a file dialog would, and commits one more
// row for each line its parent sends, saying "COMMITTED <rows>" after each
// commit; it waits to be killed.
TEST(DaoChild, DISABLED_CommitsUntilKilled)
{
    const QString file = qEnvironmentVariable(kChildFileVariable);
    ASSERT_FALSE(file.isEmpty());
    Database writer;
    ASSERT_TRUE(writer.Open(file)) << writer.LastError().toStdString();
    int rows = 0;
    const auto commit = [&] {
        ASSERT_TRUE(writer.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Name]) VALUES(?,?);"),
                                   {++rows, QStringLiteral("committed")}))
            << writer.LastError().toStdString();
        Report("COMMITTED %d", rows);
    };
    commit();
    LookAt({file, file + QStringLiteral("-wal")});
    Report("LOOKED 0");
    for (char line[16]; std::fgets(line, sizeof line, stdin);)
        commit();
}

// A crash after another program tried the file: every row the writer
// committed, before and after, is in the file when it opens again.
TEST_F(DaoTest, AWriterKilledAfterAnotherProgramTriedItsFileLosesNoCommit)
{
    db.Close();
    QProcess writer;
    StartChildTest(writer, QStringLiteral("DaoChild.DISABLED_CommitsUntilKilled"), {{kChildFileVariable, path}});
    ASSERT_TRUE(writer.waitForStarted());
    ChildLines lines;
    ASSERT_TRUE(WaitForLines(writer, lines, "LOOKED", 1)) << writer.readAllStandardError().toStdString();
    for (const testutil::ShellCase& shell : testutil::kShellCases) {
        const QByteArray said = testutil::AskTheSqliteShell(shell, path);
        EXPECT_TRUE(testutil::RefusedAsLocked(said)) << "the shell " << shell.name << ": " << said.toStdString();
    }
    writer.write("1\n2\n");
    ASSERT_TRUE(WaitForLines(writer, lines, "COMMITTED", 3)) << writer.readAllStandardError().toStdString();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(testutil::kEventWaitMs));

    ASSERT_TRUE(db.Open(path)) << db.LastError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items] WHERE [Name]='committed';")).toInt(), 3);
}

// A recordset still open when its database closes keeps the connection,
// and with it the file and its log, until it lets go: the file stays held
// as long.
TEST_F(DaoTest, ARecordsetOpenPastCloseKeepsTheFileHeldUntilItCloses)
{
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(1),(2);")));
    Recordset rs(db);
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [ID] FROM [Items];")));
    ASSERT_FALSE(rs.IsEOF());
    db.Close();
    {
        QFile look(path);
        ASSERT_TRUE(look.open(QIODevice::ReadOnly));
    }
    const QByteArray other = OpenFromAnotherProgram(path);
    EXPECT_TRUE(other.startsWith(RefusedAsInUse())) << other.toStdString();

    rs.Close();
    EXPECT_EQ(OpenFromAnotherProgram(path), QByteArray("OPENED"));
}

// A look at a file with a log holds SQLite's shared lock on it through a
// link. A writer of this program refused meanwhile opened and closed
// descriptors of the file: the look keeps its lock all the same.
TEST_F(DaoTest, AWriterRefusedWhileTheFileIsLookedAtLeavesTheLookItsLock)
{
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(1);")));
    // A file with a log that no one holds, as a crash leaves it.
    const QString left = dir.file(QStringLiteral("left.kv4"));
    ASSERT_TRUE(QFile::copy(path, left));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), left + QStringLiteral("-wal")));

    Database look;
    ASSERT_TRUE(look.OpenReadOnly(left)) << look.LastError().toStdString();
    QVariant count;
    ASSERT_TRUE(look.QueryValue(QStringLiteral("SELECT count(*) FROM [Items];"), {}, count));
    EXPECT_EQ(count.toInt(), 1);
    ASSERT_TRUE(LockKindsHeld(left).contains("READ"));

    Database writer;
    EXPECT_FALSE(writer.Open(left));
    EXPECT_EQ(writer.LastStatus(), Status::InUse);
    EXPECT_TRUE(LockKindsHeld(left).contains("READ")) << "the look lost its lock";

    look.Close();
    EXPECT_TRUE(LockKindsHeld(left).isEmpty());
    ASSERT_TRUE(writer.Open(left)) << writer.LastError().toStdString();
    ASSERT_TRUE(writer.QueryValue(QStringLiteral("SELECT count(*) FROM [Items];"), {}, count));
    EXPECT_EQ(count.toInt(), 1);
}

// The descriptors SQLite's locks go through close with the connections
// of their file: none is left behind however the file was used.
TEST_F(DaoTest, NoDescriptorOutlivesTheConnectionsOfItsFile)
{
    const auto descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System); };
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(1);")));
    db.Close();
    const QStringList before = descriptors();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(db.Open(path)) << db.LastError().toStdString();
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(?);"), {round + 2}));
        // A look at the held file, and one at a copy with a log.
        Database look;
        EXPECT_FALSE(look.Open(path));
        const QString copy = dir.file(QStringLiteral("copy%1.kv4").arg(round));
        ASSERT_TRUE(QFile::copy(path, copy));
        ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        ASSERT_TRUE(look.OpenReadOnly(copy)) << look.LastError().toStdString();
        QVariant count;
        ASSERT_TRUE(look.QueryValue(QStringLiteral("SELECT count(*) FROM [Items];"), {}, count));
        EXPECT_EQ(count.toInt(), round + 2);
        look.Close();
        db.Close();
    }
    EXPECT_EQ(descriptors(), before);
}

TEST_F(DaoTest, ALongLogIsCopiedIntoTheFileWhileTheOwnerGoesOnWriting)
{
    // Commits of about 4 MB each pass the copy threshold every time; the
    // owner keeps reading and writing while the copies run beside it.
    const QByteArray blob(4000, 'k');
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(db.BeginTrans());
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Data]) VALUES(?,?);"),
                                   {round * 1000 + i, blob}))
                << db.LastError().toStdString();
        ASSERT_TRUE(db.CommitTrans()) << db.LastError().toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), (round + 1) * 1000);
    }
    db.WaitForCheckpoint();
    // The rows reached the file itself, not only its log.
    EXPECT_GT(QFileInfo(path).size(), qint64(40) * 1000 * 1000);
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check;")).toString(), QStringLiteral("ok"));

    // A rolled-back change after a copy leaves nothing behind.
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute(QStringLiteral("DELETE FROM [Items];")));
    ASSERT_TRUE(db.Rollback());
    db.Close();
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("project.kv4")});
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 12000);
}

TEST_F(DaoTest, OpenAndCreateReportWhatIsWrongWithThePath)
{
    Database other;
    EXPECT_FALSE(other.Create(path));
    EXPECT_EQ(other.LastStatus(), Status::Exists);

    EXPECT_FALSE(other.Open(dir.file(QStringLiteral("missing.kv4"))));
    EXPECT_EQ(other.LastStatus(), Status::NotFound);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.kv4"))));

    const QString text = dir.file(QStringLiteral("notes.kv4"));
    const QByteArray content = QByteArray("Standard Jet DB, or plain text, but not SQLite").repeated(100);
    ASSERT_TRUE(testutil::WriteFile(text, content));
    EXPECT_FALSE(other.Open(text));
    EXPECT_EQ(other.LastStatus(), Status::NotADatabase);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(testutil::ReadFile(text), content);
}

TEST_F(DaoTest, ValuesAreBoundAndReadBackExactly)
{
    const QString name = QStringLiteral("O'Brien; DROP TABLE [Items]; -- \u00e9\u4e2d\U0001F600");
    const QByteArray data("\0\1'\"\xff", 5);
    const double weight = 0.1 + 0.2;
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Name],[Weight],[Data]) VALUES(?,?,?,?);"),
                           {qint64(1) << 40, name, weight, data}));
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Name],[Data]) VALUES(?,?,?);"),
                           {2, QVariant(), QByteArray()}));
    EXPECT_EQ(db.GetRecordsAffected(), 1);

    Recordset rs(db);
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM [Items] WHERE [Name]=?;"), {name}));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetValue(QStringLiteral("ID")).toLongLong(), qint64(1) << 40);
    EXPECT_EQ(rs.GetValue(QStringLiteral("NAME")).toString(), name);
    EXPECT_EQ(rs.GetValue(QStringLiteral("Weight")).toDouble(), weight);
    EXPECT_EQ(rs.GetValue(QStringLiteral("Data")).toByteArray(), data);
    EXPECT_FALSE(rs.MoveNext());

    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [Name], [Data], typeof([Data]) AS t FROM [Items] WHERE [ID]=2;")));
    EXPECT_TRUE(rs.GetValue(QStringLiteral("Name")).isNull());
    EXPECT_EQ(rs.GetValue(QStringLiteral("t")).toString(), QStringLiteral("blob"));  // empty, not NULL
    QVariant value;
    EXPECT_FALSE(rs.GetValue(QStringLiteral("Nope"), value));
    EXPECT_TRUE(db.LastError().contains(QStringLiteral("Nope")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 2);
}

// Values given in place (read from packed rows) are stored exactly as the
// equal variants are, and refused where those are.
TEST_F(DaoTest, ValuesGivenInPlaceAreStoredAsTheirVariantsAre)
{
    using Kind = dao::BoundValue::Kind;
    const auto bound = [](Kind kind) {
        dao::BoundValue value;
        value.kind = kind;
        return value;
    };
    const std::u16string name = u"O'Brien \u00e9\u4e2d\U0001F600";
    const QByteArray data("\0\1\xff", 3);
    const QVariant blob(data);
    const QVariant empty{QByteArray()};
    const QString insert = QStringLiteral("INSERT INTO [Items]([ID],[Name],[Weight],[Data]) VALUES(?,?,?,?);");
    const struct {
        const char* name;
        std::array<dao::BoundValue, 4> values;
        QVariantList variants;
    } cases[] = {
        {"every kind",
         {[&] { auto v = bound(Kind::Integer); v.integer = qint64(1) << 40; return v; }(),
          [&] { auto v = bound(Kind::Text); v.text = name.data(); v.units = qsizetype(name.size()); return v; }(),
          [&] { auto v = bound(Kind::Real); v.real = 0.1 + 0.2; return v; }(),
          [&] { auto v = bound(Kind::Variant); v.variant = &blob; return v; }()},
         {qint64(1) << 40, QString::fromStdU16String(name), 0.1 + 0.2, data}},
        {"empty text and blob, no weight",
         {[&] { auto v = bound(Kind::Integer); v.integer = 2; return v; }(),
          [&] { auto v = bound(Kind::Text); v.text = name.data(); v.units = 0; return v; }(), bound(Kind::Null),
          [&] { auto v = bound(Kind::Variant); v.variant = &empty; return v; }()},
         {2, QString(), QVariant(), QByteArray()}},
    };
    const QString read =
        QStringLiteral("SELECT [ID], [Name], typeof([Name]), [Weight], typeof([Weight]), [Data], typeof([Data]) "
                       "FROM [Items] ORDER BY rowid DESC LIMIT 1;");
    const auto last = [&] {
        Recordset rs(db);
        EXPECT_TRUE(rs.Open(read));
        QStringList row;
        for (int column = 0; column < 7; ++column) {
            const QVariant value = rs.GetValue(column);
            row << (column == 5 ? QString::fromLatin1(value.toByteArray().toHex()) : value.toString());
        }
        return row;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.Execute(insert, c.variants)) << db.LastError().toStdString();
        const QStringList fromVariants = last();
        ASSERT_TRUE(db.Execute(insert, c.values.data(), qsizetype(c.values.size()))) << db.LastError().toStdString();
        EXPECT_EQ(db.GetRecordsAffected(), 1);
        EXPECT_EQ(last(), fromVariants);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items] WHERE [Name]='';")).toInt(), 2);

    // A number that is none, and a count the statement does not take.
    auto nan = cases[0].values;
    nan[2].real = std::nan("");
    EXPECT_FALSE(db.Execute(insert, nan.data(), qsizetype(nan.size())));
    EXPECT_TRUE(db.LastError().contains(QStringLiteral("Value 3"))) << db.LastError().toStdString();
    EXPECT_FALSE(db.Execute(insert, nan.data(), 3));
    EXPECT_FALSE(db.LastError().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 4);
}

TEST_F(DaoTest, StatementsThatCannotBeRunSafelyAreRefused)
{
    const struct {
        const char* sql;
        QVariantList values;
    } cases[] = {
        {"INSERT INTO [Items]([ID]) VALUES(1); DELETE FROM [Items];", {}},
        {"INSERT INTO [Items]([ID],[Name]) VALUES(?,?);", {1}},
        {"INSERT INTO [Items]([ID]) VALUES(?);", {1, 2}},
        {"INSERT INTO [Items]([ID]) VALUES(?);", {QVariant(QDate(2010, 3, 5))}},
        {"INSERT INTO [Items]([Weight]) VALUES(?);", {std::nan("")}},  // SQLite would store NULL
        {"INSERT INTO [Nowhere]([ID]) VALUES(1);", {}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(db.Execute(QString::fromLatin1(c.sql), c.values)) << c.sql;
        EXPECT_FALSE(db.LastError().isEmpty()) << c.sql;
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 0);

    Recordset rs(db);
    EXPECT_FALSE(rs.Open(QStringLiteral("SELECT 1; SELECT 2;")));
    EXPECT_FALSE(rs.OpenTable(QStringLiteral("It]ems")));
    EXPECT_FALSE(db.AddColumn(QStringLiteral("Items"), {QStringLiteral("a]b"), ColumnType::Text}));
}

TEST_F(DaoTest, TableDefinitionsDeclareTypesAndPerTableIndexes)
{
    ASSERT_TRUE(db.CreateTable({QStringLiteral("sys_Setup"),
                                {{QStringLiteral("Key"), ColumnType::Text, true},
                                 {QStringLiteral("Value"), ColumnType::Text}},
                                {{QStringLiteral("ID"), {QStringLiteral("Key")}}}}));
    EXPECT_EQ(db.GetTableNames(), (QStringList{QStringLiteral("Items"), QStringLiteral("sys_Setup")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Items';")).toString(),
              QStringLiteral("CREATE TABLE [Items]([ID] INTEGER, [Name] TEXT, [Weight] REAL, [Data] BLOB)"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                                    "('Items_ID','sys_Setup_ID');"))
                  .toInt(),
              2);

    // Keys compare ignoring case.
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [sys_Setup]([Key],[Value]) VALUES('DataType','MAIN');")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT [Value] FROM [sys_Setup] WHERE [Key]=?;"), {QStringLiteral("datatype")})
                  .toString(),
              QStringLiteral("MAIN"));

    // A table that fails half way is not left behind.
    EXPECT_FALSE(db.CreateTable({QStringLiteral("Broken"),
                                 {{QStringLiteral("ID"), ColumnType::Integer}},
                                 {{QStringLiteral("ID"), {QStringLiteral("Missing")}}}}));
    EXPECT_FALSE(db.GetTableNames().contains(QStringLiteral("Broken")));

    ASSERT_TRUE(db.AddColumn(QStringLiteral("Items"), {QStringLiteral("F100000001"), ColumnType::Integer}));
    EXPECT_EQ(db.GetColumnNames(QStringLiteral("Items")).last(), QStringLiteral("F100000001"));
    ASSERT_TRUE(db.DropColumn(QStringLiteral("Items"), QStringLiteral("F100000001")));
    EXPECT_EQ(db.GetColumnNames(QStringLiteral("Items")).size(), 4);
    EXPECT_FALSE(db.DropColumn(QStringLiteral("Items"), QStringLiteral("ID")));  // indexed
    EXPECT_TRUE(db.GetColumnNames(QStringLiteral("Nowhere")).isEmpty());
}

TEST_F(DaoTest, DynasetAddsEditsFindsAndDeletes)
{
    Recordset rs(db);
    ASSERT_TRUE(rs.OpenTable(QStringLiteral("Items")));
    EXPECT_TRUE(rs.IsEOF());
    for (int id = 1; id <= 3; ++id) {
        ASSERT_TRUE(rs.AddNew());
        ASSERT_TRUE(rs.SetValue(QStringLiteral("ID"), id));
        ASSERT_TRUE(rs.SetValue(QStringLiteral("Name"), QStringLiteral("item %1").arg(id)));
        ASSERT_TRUE(rs.Update()) << db.LastError().toStdString();
    }
    EXPECT_EQ(rs.GetRecordCount(), 3);

    ASSERT_TRUE(rs.FindFirst(QStringLiteral("ID"), 2));
    ASSERT_TRUE(rs.Edit());
    // The column's type converts a bound text; the set reads the stored value.
    ASSERT_TRUE(rs.SetValue(QStringLiteral("Weight"), QStringLiteral("2.5")));
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.GetValue(QStringLiteral("Weight")).typeId(), QMetaType::Double);
    EXPECT_EQ(rs.GetValue(QStringLiteral("Weight")).toDouble(), 2.5);

    ASSERT_TRUE(rs.FindFirst(QStringLiteral("name"), QStringLiteral("item 3")));
    ASSERT_TRUE(rs.Delete());
    EXPECT_FALSE(rs.FindFirst(QStringLiteral("ID"), 3));
    EXPECT_FALSE(rs.Edit());

    ASSERT_TRUE(rs.OpenTable(QStringLiteral("Items"), QStringLiteral("[ID]>?"), {0}, QStringLiteral("[ID]"),
                             {QStringLiteral("ID"), QStringLiteral("Weight")}));
    EXPECT_EQ(rs.GetFieldCount(), 2);
    EXPECT_EQ(rs.GetRecordCount(), 2);
    EXPECT_EQ(rs.GetValue(QStringLiteral("ID")).toInt(), 1);
    EXPECT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetValue(QStringLiteral("Weight")).toDouble(), 2.5);
    EXPECT_FALSE(rs.MoveNext());
}

TEST_F(DaoTest, EditingTheOrderColumnVisitsEveryRowOnce)
{
    for (int id = 1; id <= 50; ++id)
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(?);"), {id}));
    Recordset rs(db);
    ASSERT_TRUE(rs.OpenTable(QStringLiteral("Items"), {}, {}, QStringLiteral("[ID] DESC"), {QStringLiteral("ID")}));
    int visited = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++visited) {
        ASSERT_TRUE(rs.Edit());
        ASSERT_TRUE(rs.SetValue(QStringLiteral("ID"), rs.GetValue(QStringLiteral("ID")).toInt() + 3));
        ASSERT_TRUE(rs.Update());
    }
    EXPECT_EQ(visited, 50);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT min([ID]) FROM [Items];")).toInt(), 4);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max([ID]) FROM [Items];")).toInt(), 53);
}

TEST_F(DaoTest, TransactionsNestAndRollBackPartly)
{
    auto count = [&] { return Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(); };
    auto insert = [&](int id) { return db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(?);"), {id}); };

    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(insert(1));
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(insert(2));
    EXPECT_EQ(db.GetTransDepth(), 2);
    ASSERT_TRUE(db.Rollback());  // only the inner insert goes
    EXPECT_EQ(count(), 1);
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(insert(3));
    ASSERT_TRUE(db.CommitTrans());
    ASSERT_TRUE(db.CommitTrans());
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(db.CommitTrans());

    {
        dao::Transaction transaction(db);
        ASSERT_TRUE(insert(4));
    }  // not committed: rolled back
    EXPECT_EQ(count(), 2);

    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(insert(5));
    db.Close();  // an open transaction does not reach the file
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(count(), 2);
}

// A file that cannot grow any more is reported as a full disk is, in the
// system's words rather than the database's general ones.
TEST_F(DaoTest, AFileThatCannotGrowIsReportedInTheSystemsWords)
{
    const qint64 pages = Scalar(QStringLiteral("PRAGMA page_count;")).toLongLong();
    ASSERT_GT(pages, 0);
    Scalar(QStringLiteral("PRAGMA max_page_count=%1;").arg(pages));
    EXPECT_FALSE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Data]) VALUES(?,?);"),
                            {1, QByteArray(1 << 20, 'x')}));
    EXPECT_EQ(db.LastError(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 0);
}

TEST_F(DaoTest, ATableStampChangesWheneverTheTablesRowsMayHaveChanged)
{
    const auto run = [&](const QString& sql) { ASSERT_TRUE(db.Execute(sql)) << db.LastError().toStdString(); };
    ASSERT_TRUE(db.CreateTable({QStringLiteral("Others"),
                                {{QStringLiteral("ID"), ColumnType::Integer}, {QStringLiteral("Name"), ColumnType::Text}},
                                {}}));
    run(QStringLiteral("INSERT INTO [Items]([ID],[Name],[Data]) VALUES(1,'a',x'01'),(2,'b',x'02');"));
    const QString items = QStringLiteral("Items");
    std::set<quint64> given;
    const auto stamp = [&] {
        const quint64 value = db.TableStamp(items);
        EXPECT_NE(value, 0u);
        given.insert(value);
        return value;
    };
    EXPECT_EQ(db.TableStamp(QStringLiteral("items")), stamp()) << "names compare as SQLite compares them";

    // before: run before the stamp is taken (a change the stamp may then
    // stand for); change: run after it.
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<void()> change;
        bool changes;
    } cases[] = {
        {"a query", {}, [&] { Scalar(QStringLiteral("SELECT count(*) FROM [Items];")); }, false},
        {"rows of another table", {},
         [&] {
             run(QStringLiteral("INSERT INTO [Others]([ID]) VALUES(1);"));
             run(QStringLiteral("UPDATE [Others] SET [Name]='x';"));
         },
         false},
        {"a transaction with savepoints on another table", {},
         [&] {
             ASSERT_TRUE(db.BeginTrans());
             ASSERT_TRUE(db.BeginTrans());
             run(QStringLiteral("INSERT INTO [Others]([ID]) VALUES(2);"));
             ASSERT_TRUE(db.CommitTrans());
             ASSERT_TRUE(db.CommitTrans());
         },
         false},
        {"an update that meets no row", {}, [&] { run(QStringLiteral("UPDATE [Items] SET [Name]='z' WHERE [ID]=9;")); },
         false},
        {"a row inserted", {}, [&] { run(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(3);")); }, true},
        {"a value updated", {}, [&] { run(QStringLiteral("UPDATE [Items] SET [Data]=x'03' WHERE [ID]=1;")); }, true},
        {"a row deleted", {}, [&] { run(QStringLiteral("DELETE FROM [Items] WHERE [ID]=3;")); }, true},
        {"a row replaced", {},
         [&] { run(QStringLiteral("INSERT OR REPLACE INTO [Items]([rowid],[ID],[Data]) VALUES(1,1,x'04');")); },
         true},
        {"a change rolled back",
         [&] {
             ASSERT_TRUE(db.BeginTrans());
             run(QStringLiteral("UPDATE [Items] SET [Data]=x'05' WHERE [ID]=1;"));
         },
         [&] { ASSERT_TRUE(db.Rollback()); }, true},
        {"a savepoint's change rolled back",
         [&] {
             ASSERT_TRUE(db.BeginTrans());
             ASSERT_TRUE(db.BeginTrans());
             run(QStringLiteral("UPDATE [Items] SET [Data]=x'06' WHERE [ID]=2;"));
         },
         [&] {
             ASSERT_TRUE(db.Rollback());
             ASSERT_TRUE(db.CommitTrans());
         },
         true},
        {"a savepoint of its own rolled back, in small letters after a comment",
         [&] {
             run(QStringLiteral("savepoint [own];"));
             run(QStringLiteral("UPDATE [Items] SET [Data]=x'07' WHERE [ID]=1;"));
         },
         [&] {
             run(QStringLiteral("/* take it back */ rollback to [own];"));
             run(QStringLiteral("release [own];"));
         },
         true},
        {"a column added", {},
         [&] { ASSERT_TRUE(db.AddColumn(items, {QStringLiteral("Extra"), ColumnType::Integer})); }, true},
        {"the table replaced by another", {},
         [&] {
             run(QStringLiteral("CREATE TABLE [Copy] AS SELECT * FROM [Items] WHERE [ID]=1;"));
             run(QStringLiteral("DROP TABLE [Items];"));
             run(QStringLiteral("ALTER TABLE [Copy] RENAME TO [Items];"));
         },
         true},
        {"every row deleted at once", {}, [&] { run(QStringLiteral("DELETE FROM [Items];")); }, true},
        {"the file closed and opened again", {},
         [&] {
             db.Close();
             EXPECT_EQ(db.TableStamp(items), 0u) << "closed";
             ASSERT_TRUE(db.Open(path));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        const quint64 was = stamp();
        c.change();
        const quint64 now = db.TableStamp(items);
        if (c.changes) {
            EXPECT_NE(now, was);
            EXPECT_FALSE(given.count(now)) << "a stamp is never given twice";
        } else {
            EXPECT_EQ(now, was);
        }
        given.insert(now);
    }
    // Another connection never gives a stamp this one gave.
    Database other;
    ASSERT_TRUE(other.Create(dir.file(QStringLiteral("other.kv4"))));
    ASSERT_TRUE(other.CreateTable({items, {{QStringLiteral("ID"), ColumnType::Integer}}, {}}));
    EXPECT_FALSE(given.count(other.TableStamp(items)));
}

// Inserts and updates written behind run on a thread of their own while
// the caller goes on: with copies of their values, in their order, before
// anything else reads or writes the file, and a table's stamp changes as
// each is queued. Any other statement runs in place.
TEST_F(DaoTest, WritesBehindReachTheFileBeforeAnythingElseUsesIt)
{
    using Kind = dao::BoundValue::Kind;
    const QString insert = QStringLiteral("INSERT INTO [Items]([ID],[Name],[Data]) VALUES(?,?,?);");
    const auto insertBehind = [&](int id) {
        // The caller's values are gone once the call returns.
        std::u16string name = u"item " + QString::number(id).toStdU16String();
        QVariant data(QByteArray(id % 7, char(id)));
        std::array<dao::BoundValue, 3> values;
        values[0].kind = Kind::Integer;
        values[0].integer = id;
        values[1].kind = Kind::Text;
        values[1].text = name.data();
        values[1].units = qsizetype(name.size());
        values[2].kind = Kind::Variant;
        values[2].variant = &data;
        const bool ok = db.ExecuteBehind(insert, values.data(), qsizetype(values.size()), QStringLiteral("Items"));
        name.assign(name.size(), u'x');
        data = QVariant();
        return ok;
    };
    EXPECT_FALSE(db.BeginWriteBehind()) << "only inside a transaction";
    EXPECT_TRUE(insertBehind(1)) << "written in place";
    EXPECT_EQ(db.GetRecordsAffected(), 1);

    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.BeginWriteBehind());
    quint64 stamp = db.TableStamp(QStringLiteral("Items"));
    for (int id = 2; id <= 1000; ++id) {
        ASSERT_TRUE(insertBehind(id)) << db.LastError().toStdString();
        const quint64 now = db.TableStamp(QStringLiteral("Items"));
        ASSERT_NE(now, stamp);
        stamp = now;
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 1000);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat([ID]) FROM (SELECT [ID] FROM [Items] ORDER BY rowid) "
                                    "WHERE [ID] BETWEEN 500 AND 502;"))
                  .toString(),
              QStringLiteral("500,501,502"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT [Name] || ':' || hex([Data]) FROM [Items] WHERE [ID]=?;"), {503})
                  .toString(),
              QStringLiteral("item 503:F7F7F7F7F7F7"));
    EXPECT_EQ(stamp, db.TableStamp(QStringLiteral("Items"))) << "reading changed nothing";
    for (int id = 1001; id <= 1500; ++id)
        ASSERT_TRUE(insertBehind(id));
    // An update goes behind too; a deletion runs in place, its count known
    // at once.
    dao::BoundValue weight;
    weight.kind = Kind::Real;
    weight.real = 0.5;
    EXPECT_TRUE(db.ExecuteBehind(QStringLiteral("UPDATE [Items] SET [Weight]=?;"), &weight, 1, QStringLiteral("Items")));
    EXPECT_NE(stamp, db.TableStamp(QStringLiteral("Items")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items] WHERE [Weight]=0.5;")).toInt(), 1500);
    dao::BoundValue above;
    above.kind = Kind::Integer;
    above.integer = 1400;
    EXPECT_TRUE(db.ExecuteBehind(QStringLiteral("DELETE FROM [Items] WHERE [ID]>?;"), &above, 1, QStringLiteral("Items")));
    EXPECT_EQ(db.GetRecordsAffected(), 100);
    ASSERT_TRUE(db.CommitTrans()) << db.LastError().toStdString();
    EXPECT_FALSE(db.IsWritingBehind());
    db.Close();
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 1400);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sum([ID]) FROM [Items];")).toLongLong(), 1400LL * 1401 / 2);
}

// A write behind that fails (an update fails that changes no record)
// fails the transaction level it was made in: every later statement of that level fails with its reason, a
// commit of an inner level fails and one of the outermost rolls the whole
// transaction back. Rolling the level back lets the rest go on, unless
// SQLite ended the whole transaction (a full disk), as it does for an
// insert in place; the file keeps only what was committed without it.
TEST_F(DaoTest, AFailedWriteBehindFailsItsLevelAndTheCommit)
{
    ASSERT_TRUE(db.CreateTable({QStringLiteral("Keys"),
                                {{QStringLiteral("ID"), ColumnType::Integer}, {QStringLiteral("Data"), ColumnType::Blob}},
                                {{QStringLiteral("ID"), {QStringLiteral("ID")}, true}}}));
    const QString insert = QStringLiteral("INSERT INTO [Keys]([ID],[Data]) VALUES(?,?);");
    const auto insertBehind = [&](int id, const QVariant& data = {}) {
        std::array<dao::BoundValue, 2> values;
        values[0].kind = dao::BoundValue::Kind::Integer;
        values[0].integer = id;
        values[1].kind = dao::BoundValue::Kind::Variant;
        values[1].variant = &data;
        return db.ExecuteBehind(insert, values.data(), 2, QStringLiteral("Keys"));
    };
    const auto keys = [&] {
        return Scalar(QStringLiteral("SELECT group_concat([ID]) FROM (SELECT [ID] FROM [Keys] ORDER BY [ID]);"))
            .toString();
    };
    ASSERT_TRUE(db.Execute(insert, {1, QVariant()}));
    const qint64 pages = Scalar(QStringLiteral("PRAGMA page_count;")).toLongLong();

    const struct {
        const char* name;
        std::function<bool()> bad;
        QString error;
        bool endsTransaction;
    } cases[] = {
        {"a key taken", [&] { return insertBehind(1); }, QStringLiteral("UNIQUE constraint failed: Keys.ID"), false},
        {"an update of a record not in the file",
         [&] {
             dao::BoundValue missing;
             missing.kind = dao::BoundValue::Kind::Integer;
             missing.integer = 1000;
             return db.ExecuteBehind(QStringLiteral("UPDATE [Keys] SET [Data]=NULL WHERE [ID]=?;"), &missing, 1,
                                     QStringLiteral("Keys"));
         },
         QStringLiteral("The record to write is not in the file."), false},
        {"a full disk",
         [&] {
             Scalar(QStringLiteral("PRAGMA max_page_count=%1;").arg(pages + 8));
             return insertBehind(99, QByteArray(1 << 20, 'x'));
         },
         QString::fromLocal8Bit(std::strerror(ENOSPC)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In an inner level: that level fails, the outer one commits.
        ASSERT_TRUE(db.BeginTrans());
        ASSERT_TRUE(db.Execute(insert, {2, QVariant()}));
        ASSERT_TRUE(db.BeginTrans());
        ASSERT_TRUE(db.BeginWriteBehind());
        ASSERT_TRUE(insertBehind(3));
        static_cast<void>(c.bad());  // true while it waits for its turn
        static_cast<void>(insertBehind(4));
        EXPECT_FALSE(db.Execute(QStringLiteral("SELECT 1;")));
        EXPECT_EQ(db.LastError(), c.error);
        EXPECT_FALSE(insertBehind(5));
        EXPECT_FALSE(db.CommitTrans());
        EXPECT_EQ(db.LastError(), c.error);
        ASSERT_TRUE(db.Rollback());
        EXPECT_FALSE(db.IsWritingBehind());
        if (c.endsTransaction) {
            EXPECT_EQ(db.GetTransDepth(), 0);
        } else {
            ASSERT_TRUE(db.Execute(insert, {6, QVariant()}));
            ASSERT_TRUE(db.CommitTrans()) << db.LastError().toStdString();
        }
        Scalar(QStringLiteral("PRAGMA max_page_count=1073741823;"));
        const QString kept = c.endsTransaction ? QStringLiteral("1") : QStringLiteral("1,2,6");
        EXPECT_EQ(keys(), kept);

        // In the outermost: its commit rolls it all back.
        ASSERT_TRUE(db.BeginTrans());
        ASSERT_TRUE(db.Execute(QStringLiteral("DELETE FROM [Keys] WHERE [ID]<>1;")));
        ASSERT_TRUE(db.BeginWriteBehind());
        ASSERT_TRUE(insertBehind(7));
        static_cast<void>(c.bad());
        EXPECT_FALSE(db.CommitTrans());
        EXPECT_EQ(db.LastError(), c.error);
        EXPECT_EQ(db.GetTransDepth(), 0);
        EXPECT_FALSE(db.IsWritingBehind());
        Scalar(QStringLiteral("PRAGMA max_page_count=1073741823;"));
        EXPECT_EQ(keys(), kept);
        ASSERT_TRUE(db.Execute(QStringLiteral("DELETE FROM [Keys] WHERE [ID]<>1;")));
    }
    db.Close();
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(keys(), QStringLiteral("1"));
}

// The log's writes are gathered into few large ones: when a commit
// returns, every frame of it is in the log on disk (a copy of the file and
// its log, as a crash leaves them, holds the rows), also when pages went to
// the log inside the transaction and were read back from it, and when a
// commit's frames are more than one gathering holds.
TEST_F(DaoTest, TheLogHoldsEveryCommittedFrameWhenTheCommitReturns)
{
    Scalar(QStringLiteral("PRAGMA cache_size=8;"));  // pages spill to the log mid-transaction
    const QString insert = QStringLiteral("INSERT INTO [Items]([ID],[Data]) VALUES(?,?);");
    const QString copyDir = dir.file(QStringLiteral("crash"));
    ASSERT_TRUE(QDir().mkpath(copyDir));
    int rows = 0;
    for (const int count : {1, 40, 700, 90}) {  // the third about 2 MB of frames
        SCOPED_TRACE(count);
        ASSERT_TRUE(db.BeginTrans());
        for (int i = 0; i < count; ++i, ++rows)
            ASSERT_TRUE(db.Execute(insert, {rows, QByteArray(3000, char('a' + rows % 26))}));
        // Pages written before, read and changed again.
        ASSERT_TRUE(db.Execute(QStringLiteral("UPDATE [Items] SET [Weight]=[ID] WHERE [ID]%3=0;")));
        ASSERT_TRUE(db.CommitTrans()) << db.LastError().toStdString();

        const QString copy = copyDir + QStringLiteral("/copy.kv4");
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        ASSERT_TRUE(QFile::copy(path, copy));
        if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
            ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        }
        Database crashed;
        ASSERT_TRUE(crashed.Open(copy)) << crashed.LastError().toStdString();
        QVariant value;
        ASSERT_TRUE(crashed.QueryValue(QStringLiteral("PRAGMA integrity_check;"), {}, value));
        EXPECT_EQ(value.toString(), QStringLiteral("ok"));
        QVariantList row;
        ASSERT_TRUE(crashed.QueryFirstRow(
            QStringLiteral("SELECT count(*), sum(length([Data])), count([Weight]), sum(unicode([Data])) FROM [Items];"),
            {}, row));
        qint64 letters = 0;
        for (int id = 0; id < rows; ++id)
            letters += 'a' + id % 26;
        EXPECT_EQ(row, (QVariantList{qint64(rows), qint64(rows) * 3000, qint64((rows + 2) / 3), letters}));
        crashed.Close();
    }
}

// A write to the log that the system refuses (here: beyond the largest
// file the process may write) fails the commit that gathered it; what was
// committed before stays, and the file goes on.
TEST_F(DaoTest, ALogWriteTheSystemRefusesFailsItsCommitAndKeepsTheRest)
{
    const QString insert = QStringLiteral("INSERT INTO [Items]([ID],[Data]) VALUES(?,?);");
    for (int id = 0; id < 10; ++id)
        ASSERT_TRUE(db.Execute(insert, {id, QByteArray(100, 'x')}));
    const qint64 largest = std::max(QFileInfo(path).size(), QFileInfo(path + QStringLiteral("-wal")).size());
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(largest + (256 << 10));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_TRUE(db.BeginTrans());
    bool inserted = true;
    for (int id = 10; id < 40 && inserted; ++id)
        inserted = db.Execute(insert, {id, QByteArray(100000, 'y')});
    const bool committed = inserted && db.CommitTrans();
    const QString error = db.LastError();
    if (db.GetTransDepth() > 0) {
        EXPECT_TRUE(db.Rollback());
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 10);
    ASSERT_TRUE(db.Execute(insert, {10, QByteArray(100, 'z')})) << db.LastError().toStdString();
    db.Close();
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check;")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM [Items];")).toInt(), 11);
}

TEST_F(DaoTest, CompactionWritesANewFileOnly)
{
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Data]) VALUES(1, ?);"), {QByteArray(100000, 'x')}));
    ASSERT_TRUE(db.Execute(QStringLiteral("DELETE FROM [Items];")));
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID],[Name]) VALUES(2, 'kept');")));

    QString error;
    const QString existing = dir.file(QStringLiteral("existing.kv4"));
    ASSERT_TRUE(testutil::WriteFile(existing, "keep me"));
    EXPECT_FALSE(db.CompactTo(existing, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db.LastStatus(), Status::Exists);
    EXPECT_EQ(testutil::ReadFile(existing), QByteArray("keep me"));

    ASSERT_TRUE(db.BeginTrans());
    EXPECT_FALSE(db.CompactTo(dir.file(QStringLiteral("during.kv4")), error));
    ASSERT_TRUE(db.Rollback());

    const QString backup = dir.file(QStringLiteral("backup.kv4"));
    ASSERT_TRUE(db.CompactTo(backup, error)) << error.toStdString();
    EXPECT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(3);")));  // still open
    db.Close();
    QStringList files = FilesInDir();
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("backup.kv4"), QStringLiteral("existing.kv4"),
                                  QStringLiteral("project.kv4")}));
    EXPECT_LT(QFileInfo(backup).size(), 100000);

    Database copy;
    ASSERT_TRUE(copy.Open(backup)) << copy.LastError().toStdString();
    Recordset rs(copy);
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [Name] FROM [Items];")));
    EXPECT_EQ(rs.GetValue(QStringLiteral("Name")).toString(), QStringLiteral("kept"));
    EXPECT_FALSE(rs.MoveNext());
}
