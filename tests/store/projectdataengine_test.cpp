// The project file: creation, opening, write-through of rows and values,
// setup keys, stored models, the field dictionary and compaction.

#include "projectfixture.h"

#include "common/testutil.h"
#include "foundation/stringstore.h"
#include "store/compressedblob.h"
#include "store/projectschema.h"
#include "store/storedmodel.h"
#include "store/tableowner.h"
#include "store/topictable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using projecttest::ExecOnFile;
using projecttest::Project;
using projecttest::QueryFile;
using projecttest::QueryValue;
using storetest::AddObject;
using storetest::TextOf;

namespace {

// Common ground for the tests below: a temporary folder, the path of a main project in it, the C
// locale and an open string table, from which the engine's messages come. The Add helpers go
// through the store's own row writing and return the new key, or 0 when the row was refused.
// FileRows reads the file through a connection of its own, so a test closes its project first and
// then sees what reached the disk, not what the store holds in memory.
class ProjectEngine : public ::testing::Test {
protected:
    // Runs before each test. The order matters for the locale: a default-constructed QLocale is
    // the current default, so it has to be taken before setDefault replaces it, or TearDown would
    // restore the C locale instead of the one found.
    void SetUp() override
    {
        // Must stay ahead of setDefault, see above.
        m_savedLocale = QLocale();
        // Numbers and dates are compared as literal text further down, such as "10" or "0", and
        // the default locale of the machine must not decide how they are written.
        QLocale::setDefault(QLocale::c());
        // Messages are loaded from this table, and several tests search them for a file name, a
        // table name or a prefix. Without it those checks would fail for a reason that has nothing
        // to do with the store.
        ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
        // The blank and the umlaut are deliberate input: every test that uses this path also sends
        // a name outside ASCII through creating, opening and the companion files.
        path = dir.file(QStringLiteral("Projekt Ä.kv4"));
    }
    // Also runs when a test body stopped at a failed ASSERT, so neither the open string table nor
    // the C locale leaks into the next test of the same process.
    void TearDown() override
    {
        g_pStringStore->Close();
        QLocale::setDefault(m_savedLocale);
    }

    // The pairs handed to AddObject are field id and text; for a document group, field 3 is the
    // name.
    qint32 AddGroup(Project& p, const QString& name)
    {
        return AddObject(p.db, ObjectKind::DocumentGroups, -1, {{3, name}});
    }
    // Field 2 is the key of the group the document belongs to, field 6 its name. The group must
    // exist already, which is why callers nest the calls or keep the group's key.
    qint32 AddDocument(Project& p, qint32 group, const QString& name)
    {
        return AddObject(p.db, ObjectKind::Documents, -1, {{2, QString::number(group)}, {6, name}});
    }
    // Field 5 is the name and field 2 the key of the parent code. The default parent 0 makes a
    // top-level code, since keys begin at 1.
    qint32 AddCode(Project& p, const QString& name, qint32 parent = 0)
    {
        return AddObject(p.db, ObjectKind::Codes, -1, {{5, name}, {2, QString::number(parent)}});
    }
    // Fields 3 and 4 tie the coding to its document and code, 5 and 6 are the start and finish
    // characters. Adding a coding this way does not raise the coding counters of the document or
    // the code: a test that checks counters has to set them itself, as the deletion tests do.
    qint32 AddCoding(Project& p, qint32 document, qint32 code, int start, int finish)
    {
        return AddObject(p.db, ObjectKind::Codings, -1,
                         {{3, QString::number(document)}, {4, QString::number(code)}, {5, QString::number(start)},
                          {6, QString::number(finish)}});
    }
    // Counts the rows on disk. The table name is put into the statement as text, because SQLite
    // cannot bind a name as a parameter, so pass only names written in the tests.
    int FileRows(const QString& table)
    {
        return QueryValue(path, QStringLiteral("SELECT count(*) FROM [%1];").arg(table)).toInt();
    }

    testutil::TempDir dir;
    QString path;

private:
    // The default locale found by SetUp, put back by TearDown.
    QLocale m_savedLocale;
};

// The raw UTF-16 code units in the machine's byte order, two bytes each and without a terminator:
// "EXTERN:scan.pdf" has 15 characters and gives 30 bytes. This is the form in which the tests
// store an external reference in a blob field.
QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

/// A text long enough to be stored compressed.
QByteArray LongRtf()
{
    // 7 bytes of opening, 100 times 23 bytes and the closing brace: 2308 bytes, so repetitive that
    // compression shortens them a great deal.
    return QByteArray("{\\rtf1 ") + QByteArray("Das Interview beginnt. ").repeated(100) + "}";
}

/// The stored form of a compressed value, cut short.
QByteArray DamagedFormOf(const QByteArray& value)
{
    // A copy, since CompressBlob works in place and the caller still needs the whole value to
    // compare with.
    QByteArray damaged = value;
    CompressBlob(damaged);
    // Losing the last 12 bytes makes the compressed data end too early, so decoding must fail
    // instead of giving a shorter text. The value has to be long: chop on an array of 12 bytes or
    // fewer would leave nothing, and an empty form is a valid empty blob.
    damaged.chop(12);
    return damaged;
}

/// Copies a file that a program holds open, with its log, as a stop of that
/// program leaves them.
bool CopyWithLog(const QString& from, const QString& to)
{
    // The index file is left out on purpose: SQLite rebuilds it from the log at the next open.
    // QFile::copy does not overwrite, so each call needs a target name not used before, and the
    // call fails when the source has no log, for instance because its program has closed it.
    return QFile::copy(from, to) && QFile::copy(from + QStringLiteral("-wal"), to + QStringLiteral("-wal"));
}

/// Overwrites in the main file every page but the first that the log holds
/// a newer copy of, as a stop in the middle of a checkpoint can leave it:
/// the file alone is damaged, the file read with its log is whole. The
/// number of pages overwritten.
int DamagePagesTheLogReplaces(const QString& file)
{
    // Sizes from SQLite's log format: a file header of 32 bytes, then frames that each have a
    // header of 24 bytes followed by one whole page.
    constexpr qsizetype kLogHeader = 32;
    constexpr qsizetype kFrameHeader = 24;
    const QByteArray log = testutil::ReadFile(file + QStringLiteral("-wal"));
    // Reads four bytes, highest first, as the log stores its numbers: 00 00 10 00 gives 4096. Each
    // byte passes through quint8 because char may be signed, and a byte of 0x80 or more would
    // otherwise fill the upper bits with ones. There is no range check here; the callers make sure
    // that at + 3 lies inside the log.
    const auto bigEndian = [&log](qsizetype at) {
        return quint32(quint8(log[at])) << 24 | quint32(quint8(log[at + 1])) << 16 |
               quint32(quint8(log[at + 2])) << 8 | quint32(quint8(log[at + 3]));
    };
    // A shorter log has no complete header, and reading the page size at byte 8 would run past its
    // end.
    if (log.size() < kLogHeader)
        return 0;
    // The page size stands at byte 8 of the log's header.
    const qsizetype pageSize = bigEndian(8);
    QFile main(file);
    // SQLite has no pages below 512 bytes, so a smaller number means this is no usable log; a size
    // of 0 would also make the frame loop meaningless. ReadWrite opens the file without emptying
    // it, which is needed because only single pages are replaced.
    if (pageSize < 512 || !main.open(QIODevice::ReadWrite))
        return 0;
    int damaged = 0;
    // Visits complete frames only; a frame cut off at the end is passed over. With pages of 4096
    // bytes a frame takes 4120, so the frames begin at 32, 4152, 8272 and so on.
    for (qsizetype frame = kLogHeader; frame + kFrameHeader + pageSize <= log.size();
         frame += kFrameHeader + pageSize) {
        // The first four bytes of a frame header are the number of the page that follows, counted
        // from 1.
        const qint64 page = bigEndian(frame);
        // Page 1 is spared because it holds the database header, and pages beyond the end of the
        // main file are spared because writing them would make it grow. Page n covers the bytes
        // from (n - 1) * pageSize up to n * pageSize. A page with several frames is counted once
        // for each of them, which is enough for a caller that only asks for more than zero.
        if (page > 1 && page * pageSize <= main.size() && main.seek((page - 1) * pageSize) &&
            main.write(QByteArray(pageSize, char(0xA5))) == pageSize)
            ++damaged;
    }
    return damaged;
}

}  // namespace

// Creates a project, closes it and then reads the file with plain SQL, so that the schema is
// judged by what is on disk. The second half covers the data type: what the constructor was given
// is written by Create, whereas Open takes over what the file says.
TEST_F(ProjectEngine, NewFileHoldsTheWholeSchemaAndNothingElse)
{
    {
        // The inner block closes the project before the file is looked at. While it is open, the
        // log lies beside the file and the folder listing below would show more than one name.
        Project p;
        ASSERT_TRUE(p.Create(path)) << p.engine.LastError().toStdString();
        EXPECT_EQ(p.engine.GetSchemaVersion(), QStringLiteral("100829"));
        // False gives the bare file name, true the whole path.
        EXPECT_EQ(p.engine.GetFileName(false), QStringLiteral("Projekt Ä.kv4"));
        EXPECT_EQ(p.engine.GetFileName(true), path);
        // The row layouts the schema gives.
        EXPECT_EQ(p.db.GetTable(ObjectKind::Documents)->GetRowSize(), 1636);
        EXPECT_EQ(p.db.GetTable(ObjectKind::Codings)->GetRowSize(), 600);
        EXPECT_EQ(p.db.GetTable(ObjectKind::Memos)->GetSortField(), QStringLiteral("ID"));
        // No code exists yet: asking for the display text of an absent key gives an empty text and
        // is no failure.
        EXPECT_EQ(p.db.FormatRowDisplay(ObjectKind::Codes, 1, false), QString());
        p.Close();
    }
    // One name in the folder, hidden files included, proves that closing took the log into the
    // file and removed both companions.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Projekt Ä.kv4")});
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table';")).toInt(), 16);
    EXPECT_EQ(FileRows(QStringLiteral("sys_Topics")), 11);
    EXPECT_EQ(FileRows(QStringLiteral("sys_Fields")), 119);
    // Rows in the order they were inserted, and nothing besides these three. The marks for the
    // highest keys, which also live in this table, are not there until they are needed.
    EXPECT_EQ(QueryFile(path, QStringLiteral("SELECT [Key],[Value] FROM [sys_Setup] ORDER BY rowid;")),
              (QList<QVariantList>{{QStringLiteral("DataEngine"), QStringLiteral("100829")},
                                   {QStringLiteral("DataType"), QStringLiteral("MAIN")},
                                   {QStringLiteral("MOD"), QStringLiteral("100829")}}));
    // Text and boolean fields are categorial, the others have no value.
    const struct {
        // Each case is a topic, a field id and the value expected in the Categorial column, where
        // an empty QVariant stands for NULL. NULL differs from 0 here: 0 is what a user's own
        // choice to switch the flag off leaves.
        qint32 topic, field;
        QVariant categorial;
    } cases[] = {{2, 3, 1}, {10, 19, 1}, {5, 14, 1}, {10, 0, QVariant()}, {5, 5, QVariant()}, {8, 10, QVariant()}};
    for (const auto& c : cases)
        EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Categorial] FROM [sys_Fields] WHERE [TopicID]=? AND [ID]=?;"),
                             {c.topic, c.field}),
                  c.categorial)
            << c.topic << "/" << c.field;
    // A new file has the current annotation from the start. The counterpart for a file with the
    // old one is the test that opens a file as earlier versions left it.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [AnnotationFormat] FROM [sys_Topics] WHERE [ID]=11;")).toString(),
              QString::fromLatin1(schema::kMemoAnnotation));

    ProjectDataEngine exchange(QStringLiteral("EXCHANGE"));
    ASSERT_TRUE(exchange.Create(dir.file(QStringLiteral("team.kex"))));
    EXPECT_EQ(exchange.GetDataType(), QStringLiteral("EXCHANGE"));
    // Closed before the reader opens it, because a project that is still held open is refused as
    // in use.
    exchange.Close();
    ProjectDataEngine reader;  // constructed as MAIN: the file's type wins
    ASSERT_TRUE(reader.Open(dir.file(QStringLiteral("team.kex"))));
    EXPECT_EQ(reader.GetDataType(), QStringLiteral("EXCHANGE"));
}

// Follows rows through both ways of writing, a Commit of the whole buffer and the immediate
// SetFieldText, then through Close and a fresh Open that rebuilds the store's memory from the file
// alone.
TEST_F(ProjectEngine, RowsAreWrittenThroughAndReadBackAfterReopening)
{
    // Declared outside the block so that the same rows can be looked up by key after the project
    // has been closed and opened again.
    qint32 group = 0, document = 0, code = 0, subcode = 0, coding = 0;
    const QByteArray text = QByteArray("{\\rtf1 ") + QByteArray(4000, 'x') + "}";
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        group = AddGroup(p, QStringLiteral("Interviews"));
        document = AddDocument(p, group, QStringLiteral("Anna's interview – ü"));
        code = AddCode(p, QStringLiteral("Emotions"));
        subcode = AddCode(p, QStringLiteral("Fear"), code);
        coding = AddCoding(p, document, subcode, 10, 42);
        ASSERT_TRUE(group && document && code && subcode && coding);

        RowBuffer row;
        // The last argument asks for blobs to be loaded as well; with false the blob field stays
        // without a value.
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, true));
        FieldValue value;
        // The FieldValue is bound to the field inside the row: setting it changes the row's
        // buffer, and nothing has to be put back before Commit. The next GetFieldValue binds the
        // same variable to another field.
        ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, value));
        value.SetBlob(text);
        ASSERT_TRUE(row.GetFieldValue(7, value));
        value.SetDate({45000.5, DateStatus::Valid});
        // WithBlobs is what lets the text reach the file. A commit with fewer options writes the
        // plain columns and leaves the stored blob alone.
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));

        // One field set from text goes to the file at once.
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Codings, coding, row, false));
        // No Commit follows, because SetFieldText writes by itself. The text carries both kinds of
        // quotes and an SQL statement: it must arrive as a value, and if it were pasted into the
        // statement, the Codings table would suffer.
        ASSERT_TRUE(row.SetFieldText(14, QStringLiteral("it's \"fine\"; DROP TABLE [Codings]; --")));
        row.Release();
        p.Close();
    }
    // With the log gone, the plain query below reads everything from the main file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [CommentL] FROM [Codings] WHERE [ID]=?;"), {coding}).toString(),
              QStringLiteral("it's \"fine\"; DROP TABLE [Codings]; --"));

    Project p;
    ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, document, 6), QStringLiteral("Anna's interview – ü"));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, 5), QStringLiteral("10"));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, 6), QStringLiteral("42"));
    // With true, the display text of a code is its path from the top: the parent's name, a
    // backslash and its own name.
    EXPECT_EQ(p.db.FormatRowDisplay(ObjectKind::Codes, subcode, true), QStringLiteral("Emotions\\Fear"));
    QList<qint32> codings;
    // Finds the coding through its document, which shows that the relation between the rows was
    // rebuilt at opening and not just the single fields.
    ASSERT_TRUE(p.db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings));
    EXPECT_EQ(codings, QList<qint32>{coding});

    RowBuffer row;
    FieldValue value;
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
    ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, value));
    EXPECT_EQ(value.GetBlob(), nullptr);  // loading never reads blobs
    ASSERT_TRUE(row.GetFieldValue(7, value));
    EXPECT_EQ(value.GetDate().value, 45000.5);
    // Reading the same row again, this time with blobs, fills the field that the read before left
    // empty.
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, true));
    ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, value));
    ASSERT_NE(value.GetBlob(), nullptr);
    EXPECT_EQ(*value.GetBlob(), text);
}

// Each case is a file that Open must turn down with its own kind of error, so that a program can
// say what is wrong: not there, not a project, an old format to convert, in use, or not readable
// at all. In every case the bytes stay as they were.
TEST_F(ProjectEngine, OpenRefusesWhatIsNotAProjectAndNeverCreates)
{
    // Kept open through the whole test: the case for the path itself expects InUse, and that holds
    // only while somebody has the project.
    Project holder;
    ASSERT_TRUE(holder.Create(path));

    const QString missing = dir.file(QStringLiteral("missing.kv4"));
    const QString textFile = dir.file(QStringLiteral("notes.kv4"));
    testutil::WriteFile(textFile, "just some notes, not a database");
    // A sound SQLite database without the project's tables. It must be told apart from the text
    // file by content, though both end as NotAProject.
    const QString otherDb = dir.file(QStringLiteral("other.kv4"));
    {
        dao::Database db;
        ASSERT_TRUE(db.Create(otherDb));
        ASSERT_TRUE(db.Execute(QStringLiteral("CREATE TABLE t(x);")));
    }
    // A database in the older Jet format, copied from the test data. It is recognised as something
    // that can be converted, so the error is not the one for foreign files.
    const QString jet = dir.file(QStringLiteral("old.kv3"));
    ASSERT_TRUE(QFile::copy(testutil::DataPath(QStringLiteral("jet/DateTestDatabase.mdb")), jet));

    // The last case is a folder: it exists, so NotFound would be wrong, but it cannot be read as a
    // file.
    const struct {
        QString path;
        EngineError error;
    } cases[] = {
        {missing, EngineError::NotFound},     {textFile, EngineError::NotAProject},
        {otherDb, EngineError::NotAProject},  {jet, EngineError::NeedsConversion},
        {path, EngineError::InUse},           {dir.path(), EngineError::Unreadable},
    };
    for (const auto& c : cases) {
        const QByteArray before = testutil::ReadFile(c.path);
        ProjectDataEngine engine;
        EXPECT_FALSE(engine.Open(c.path)) << c.path.toStdString();
        EXPECT_EQ(engine.LastErrorKind(), c.error) << c.path.toStdString();
        // The message has to name the file, as a user may have picked several.
        EXPECT_TRUE(engine.LastError().contains(QFileInfo(c.path).fileName())) << engine.LastError().toStdString();
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_EQ(testutil::ReadFile(c.path), before);
    }
    // SQLite makes a missing file when it is opened with its usual flags. Open must not, or a
    // mistyped name would leave an empty project behind.
    EXPECT_FALSE(QFile::exists(missing));

    // The project in use stays usable by its holder.
    EXPECT_TRUE(AddGroup(holder, QStringLiteral("still mine")));

    // Create refuses a name that is taken, whatever lies there: here it is a text file that would
    // be lost.
    ProjectDataEngine creator;
    EXPECT_FALSE(creator.Create(textFile));
    EXPECT_EQ(creator.LastErrorKind(), EngineError::Exists);
    EXPECT_EQ(testutil::ReadFile(textFile), QByteArray("just some notes, not a database"));
}

// Files written by other tools often use a rollback journal; a refused file
// must come out with every byte as it was and no log files beside it.
TEST_F(ProjectEngine, ARefusedFileKeepsEveryByteAndGetsNoCompanions)
{
    // Switches a closed file from the log to a rollback journal, which SQLite records in bytes 18
    // and 19 of the header. A later switch back to the log would therefore show as a changed byte.
    // The file must not be open elsewhere, since SQLite needs it alone for the change.
    const auto rollbackJournal = [](const QString& file) {
        return ExecOnFile(file, {QStringLiteral("PRAGMA journal_mode=DELETE;")});
    };
    const QString foreign = dir.file(QStringLiteral("foreign.kv4"));
    {
        dao::Database db;
        ASSERT_TRUE(db.Create(foreign));
        ASSERT_TRUE(db.Execute(QStringLiteral("CREATE TABLE t(x);")));
    }
    ASSERT_TRUE(rollbackJournal(foreign));
    // A complete project whose version is raised from 100829 to 999999, so that the refusal rests
    // on the version alone.
    const QString newer = dir.file(QStringLiteral("newer.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(newer));
        ASSERT_TRUE(AddGroup(p, QStringLiteral("a group")));
    }
    ASSERT_TRUE(ExecOnFile(newer, {QStringLiteral("UPDATE [sys_Setup] SET [Value]='999999' WHERE [Key]='DataEngine';")}));
    ASSERT_TRUE(rollbackJournal(newer));
    // A project cut short after its first page: the table list is there,
    // the tables are not.
    const QString damaged = dir.file(QStringLiteral("damaged.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(damaged));
    }
    // Done while the file is still whole. After the cut SQLite could no longer work on it.
    ASSERT_TRUE(rollbackJournal(damaged));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.resize(4096));
    }

    // Whole apart from one table's page, which the opening itself does not
    // read: the switch to the log must not come before the damage is found.
    const QString damagedRows = dir.file(QStringLiteral("damaged-rows.kv4"));
    {
        Project p;
        ASSERT_TRUE(p.Create(damagedRows));
        ASSERT_TRUE(AddGroup(p, QStringLiteral("a group")));
    }
    {
        // Page size and root page are asked for before the damage, while the file can still be
        // queried.
        const qint64 page = QueryValue(damagedRows, QStringLiteral("PRAGMA page_size;")).toLongLong();
        const qint64 root =
            QueryValue(damagedRows, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='Textgroups';"))
                .toLongLong();
        // Page 1 holds the header and the table list. If the query found no table it would give 0,
        // and the seek below would go to a negative offset.
        ASSERT_GT(root, 1);
        // Again before the damage. Changing the journal does not move pages, so the root page
        // found above stays right.
        ASSERT_TRUE(rollbackJournal(damagedRows));
        QFile file(damagedRows);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages count from 1: with pages of 4096 bytes, root page 5 would begin at byte 16384.
        ASSERT_TRUE(file.seek((root - 1) * page));
        // The first bytes of a table page say what kind of page it is, and 0x7F is no kind SQLite
        // knows. The rest of the page and the other pages stay as they were, so the damage shows
        // only when this table is read.
        ASSERT_EQ(file.write(QByteArray(64, char(0x7F))), 64);
    }

    const struct {
        QString path;
        EngineError error;
    } cases[] = {
        {foreign, EngineError::NotAProject},
        {newer, EngineError::CannotUpgrade},
        {damaged, EngineError::Unreadable},
        {damagedRows, EngineError::Unreadable},
    };
    for (const auto& c : cases) {
        const QByteArray before = testutil::ReadFile(c.path);
        // Byte 18 is 1 for a rollback journal and 2 for a log. Without this check the comparison
        // below could pass on a file that was in log mode from the start.
        ASSERT_EQ(before.at(18), 1) << "rollback journal expected";
        ProjectDataEngine engine;
        EXPECT_FALSE(engine.Open(c.path)) << c.path.toStdString();
        EXPECT_EQ(engine.LastErrorKind(), c.error) << c.path.toStdString() << ": " << engine.LastError().toStdString();
        EXPECT_FALSE(engine.IsOpen());
        // Close after a failed Open must be harmless, and it must happen before the bytes are
        // compared: a connection that was still open could change the file or leave companions
        // when it goes.
        engine.Close();
        EXPECT_EQ(testutil::ReadFile(c.path), before) << c.path.toStdString();
        EXPECT_FALSE(QFile::exists(c.path + QStringLiteral("-wal"))) << c.path.toStdString();
        EXPECT_FALSE(QFile::exists(c.path + QStringLiteral("-shm"))) << c.path.toStdString();
    }

    // A sound project in a rollback journal still opens and is written.
    {
        // The opposite case: without it an engine that refused every file with a rollback journal
        // would pass the loop above.
        Project p;
        ASSERT_TRUE(p.Create(path));
    }
    ASSERT_TRUE(rollbackJournal(path));
    Project p;
    ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
    EXPECT_TRUE(AddGroup(p, QStringLiteral("added")));
}

// A stop during a checkpoint leaves the main file incomplete and the log
// holding every committed change: such a project opens with all of them,
// and a foreign file in the same state is refused without a byte changed
// and without companions made beside it.
TEST_F(ProjectEngine, AProjectStoppedWithItsLogOpensWithEveryCommittedChange)
{
    {
        // Created and closed first, so that the main file is complete and the changes made after
        // the next Open are found in the log alone.
        Project p;
        ASSERT_TRUE(p.Create(path));
    }
    const QString crashed = dir.file(QStringLiteral("crashed.kv4"));
    qint32 group = 0;
    {
        Project live;
        ASSERT_TRUE(live.Open(path));
        // One setup value and one row: the two kinds of change that are looked for after the
        // crash.
        ASSERT_TRUE(live.engine.SetSetupValue(QStringLiteral("committed"), QStringLiteral("in the log")));
        group = AddGroup(live, QStringLiteral("logged group"));
        ASSERT_NE(group, 0);
        // Copied while the project is open. Closing it would take the log into the file, and there
        // would be nothing left to copy.
        ASSERT_TRUE(CopyWithLog(path, crashed));
    }
    // Must overwrite at least one page, or the crashed copy would be a sound file and its opening
    // would show nothing.
    ASSERT_GT(DamagePagesTheLogReplaces(crashed), 0);
    // SQLite itself, reading the log, finds the file whole (on a copy: the
    // check takes the log into the file).
    const QString view = dir.file(QStringLiteral("view.kv4"));
    ASSERT_TRUE(CopyWithLog(crashed, view));
    EXPECT_EQ(QueryFile(view, QStringLiteral("PRAGMA integrity_check;")),
              (QList<QVariantList>{{QStringLiteral("ok")}}));
    {
        // Opens with the damaged main file and no index file. Both changes can come only from the
        // log, whose pages replace the damaged ones.
        Project p;
        ASSERT_TRUE(p.Open(crashed)) << p.engine.LastError().toStdString();
        QString value;
        ASSERT_TRUE(p.engine.GetSetupValue(QStringLiteral("committed"), value));
        EXPECT_EQ(value, QStringLiteral("in the log"));
        EXPECT_EQ(TextOf(p.db, ObjectKind::DocumentGroups, group, 3), QStringLiteral("logged group"));
    }

    const QString foreign = dir.file(QStringLiteral("foreign.kv4"));
    const QString foreignCopy = dir.file(QStringLiteral("foreign copy.kv4"));
    {
        dao::Database db;
        ASSERT_TRUE(db.Create(foreign));
        ASSERT_TRUE(db.Execute(QStringLiteral("CREATE TABLE t(x);")));
        // Closing and opening again puts the table into the main file and leaves the inserts below
        // to a new log, the same state as for the project above.
        db.Close();
        ASSERT_TRUE(db.Open(foreign));
        // 50 rows of 200 characters, so that the log holds real content.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO t VALUES(?);"), {QString(200, QLatin1Char('x'))}));
        ASSERT_TRUE(CopyWithLog(foreign, foreignCopy));
    }
    // Taken after the copy and before the Open, as the state that the refused Open has to leave.
    const QByteArray main = testutil::ReadFile(foreignCopy);
    const QByteArray log = testutil::ReadFile(foreignCopy + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty());
    ProjectDataEngine engine;
    EXPECT_FALSE(engine.Open(foreignCopy));
    EXPECT_EQ(engine.LastErrorKind(), EngineError::NotAProject) << engine.LastError().toStdString();
    // Closed before the files are read again: a connection that is the last to close takes the log
    // into the file and deletes it, which is just what must not happen to a foreign file.
    engine.Close();
    EXPECT_EQ(testutil::ReadFile(foreignCopy), main);
    EXPECT_EQ(testutil::ReadFile(foreignCopy + QStringLiteral("-wal")), log);
    EXPECT_FALSE(QFile::exists(foreignCopy + QStringLiteral("-shm")));
}

// Setup keys and their values are any text a caller likes. The test writes, reads, overwrites and
// deletes keys, then counts the rows in the file, where a key treated as SQL or stored twice would
// show.
TEST_F(ProjectEngine, SetupKeysKeepEveryTextExactly)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    DataEngine& engine = p.engine;
    // A quote, letters outside ASCII, an SQL statement and brackets: each would break a statement
    // that was put together as text.
    const QStringList keys = {QStringLiteral("it's"), QStringLiteral("Größe"), QStringLiteral("日本語の鍵"),
                              QStringLiteral("x'; DELETE FROM [sys_Setup]; --"), QStringLiteral("[Key]")};
    for (const QString& key : keys) {
        // The value is built from its key, so a value returned for the wrong key cannot pass by
        // chance.
        const QString value = key + QStringLiteral(" = 'value' \"ÿ\" \n line two");
        ASSERT_TRUE(engine.SetSetupValue(key, value)) << key.toStdString();
        QString read;
        ASSERT_TRUE(engine.GetSetupValue(key, read));
        EXPECT_EQ(read, value);
    }
    // Keys compare without case, in every script: one row per key.
    ASSERT_TRUE(engine.SetSetupValue(QStringLiteral("GRÖSSE"), QStringLiteral("not the same key")));
    // SQLite's own comparison without case knows only ASCII letters and would keep ö and Ö apart.
    // One row for both spellings means that the engine folds them itself. The key with ß tried
    // before remains a different one.
    ASSERT_TRUE(engine.SetSetupValue(QStringLiteral("grösse"), QStringLiteral("first")));
    ASSERT_TRUE(engine.SetSetupValue(QStringLiteral("GRÖSSE"), QStringLiteral("second")));
    QString value;
    ASSERT_TRUE(engine.GetSetupValue(QStringLiteral("Grösse"), value));
    EXPECT_EQ(value, QStringLiteral("second"));
    // An absent key is no error: the call succeeds and empties the variable, which still held
    // "second".
    ASSERT_TRUE(engine.GetSetupValue(QStringLiteral("absent"), value));
    EXPECT_EQ(value, QString());

    // The data ends in a zero byte and 0xFF, given with an explicit length. Any treatment as a C
    // string or as text would shorten or change it.
    const QByteArray data = QByteArray("{\\rtf1 log}") + QByteArray(5000, 'l') + QByteArray("\0\x01\xFF", 3);
    ASSERT_TRUE(engine.SetSetupData(QStringLiteral("LOG"), data));
    // This key has a text already. Text and data are two columns of one row, and writing one must
    // leave the other.
    ASSERT_TRUE(engine.SetSetupData(QStringLiteral("it's"), QByteArray("x")));
    QByteArray read;
    // Written as LOG and read as log: data keys compare without case too.
    ASSERT_TRUE(engine.GetSetupData(QStringLiteral("log"), read));
    EXPECT_EQ(read, data);
    ASSERT_TRUE(engine.GetSetupValue(QStringLiteral("it's"), value));  // data leaves the text alone
    EXPECT_TRUE(value.startsWith(QStringLiteral("it's = ")));
    ASSERT_TRUE(engine.GetSetupData(QStringLiteral("absent"), read));
    EXPECT_TRUE(read.isEmpty());

    // Deletes the awkward keys one by one. If the statement hidden in one of them ran, the row
    // count below would be too small.
    for (const QString& key : keys)
        ASSERT_TRUE(engine.DeleteSetupKey(key));
    p.Close();
    EXPECT_EQ(FileRows(QStringLiteral("sys_Setup")), 3 + 1 + 1);  // DataEngine, DataType, MOD, Grösse, LOG
    // The row keeps the spelling of the key it was first written with.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM [sys_Setup] WHERE [Key]='LOG';")).toInt(), 1);
}

// User variables with the ValueTable state live as text in sys_Values instead of in a column. The
// test writes numbers, dates and texts that way and expects the same values after reopening, the
// numbers to the last bit.
TEST_F(ProjectEngine, ValuesKeptInTheValueTableRoundTripExactly)
{
    FieldDescriptor real, date, text;
    qint32 document = 0;
    // Numbers that do not survive a short decimal form: 0.1 + 0.2 is 0.30000000000000004 and needs
    // 17 digits, and the others cover very small, negative and very large values.
    const double values[] = {0.1 + 0.2, 1e-300, -123456789.123456789, 6.02214076e23};
    // Three texts for four documents. QStringList::value gives an empty text beyond the end, so
    // the fourth document tests the empty one.
    const QStringList texts = {QStringLiteral("it's ünïcödé"), QStringLiteral("a'b''c"), QStringLiteral("日本")};
    QList<qint32> documents;
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        const qint32 group = AddGroup(p, QStringLiteral("g"));
        for (int i = 0; i < 4; ++i)
            documents.append(AddDocument(p, group, QStringLiteral("d%1").arg(i)));
        real.Name = QStringLiteral("Score");
        real.Type = FieldType::Real;
        real.State = FieldState::UserVariable | FieldState::ValueTable;
        // Copied before AddField has run, so the copies share the state but no id.
        date = real;
        date.Name = QStringLiteral("Seen");
        date.Type = FieldType::DateTime;
        text = real;
        text.Name = QStringLiteral("Remark");
        text.Type = FieldType::ShortText;
        // Pointers, because AddField fills in the ID of the descriptor it is given and the test
        // needs those ids in the originals.
        for (FieldDescriptor* field : {&real, &date, &text})
            ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, *field));
        for (int i = 0; i < 4; ++i) {
            RowBuffer row;
            FieldValue value;
            ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, documents[i], row, false));
            row.GetFieldValue(real.ID, value);
            value.SetReal(values[i]);
            row.GetFieldValue(date.ID, value);
            // A day with a fraction: for the first document 45123.5 plus 17 seconds, about
            // 45123.500197. A form that kept only minutes would lose the seconds.
            value.SetDate({45123.0 + i + 0.5 + 17.0 / 86400.0, DateStatus::Valid});  // seconds matter
            row.GetFieldValue(text.ID, value);
            value.SetText(texts.value(i));
            // Values in sys_Values are written only with this option.
            ASSERT_TRUE(row.Commit(RowBuffer::WithUserVariables));
        }
        document = documents[0];
        p.Close();
    }
    // Four documents by three fields; the empty text of the fourth document has a row too.
    EXPECT_EQ(FileRows(QStringLiteral("sys_Values")), 12);
    Project p;
    ASSERT_TRUE(p.Open(path));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, documents[i], text.ID), texts.value(i));
        RowBuffer row;
        FieldValue value;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, documents[i], row, false));
        row.GetFieldValue(real.ID, value);
        // Compared for equality, not nearness: the text form has to give back the same double.
        EXPECT_EQ(value.GetReal(), values[i]);
        row.GetFieldValue(date.ID, value);
        // Allows a billionth of a day, less than a tenth of a millisecond, so a lost second would
        // still fail.
        EXPECT_NEAR(value.GetDate().value, 45123.0 + i + 0.5 + 17.0 / 86400.0, 1e-9);
    }
    // Setting one value writes that one row.
    RowBuffer row;
    // Writes one field by itself, past the commit with all user variables used above.
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
    ASSERT_TRUE(row.SetFieldText(text.ID, QStringLiteral("changed")));
    p.Close();
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Value] FROM [sys_Values] WHERE [FieldID]=? AND [ObjectID]=?;"),
                         {text.ID, document})
                  .toString(),
              QStringLiteral("changed"));
}

// A variable's number or date that was never given, or given as an empty
// text, holds no value: NULL in the file (a column or sys_Values), missing
// in memory and after reopening; a 0 that was given stays 0.
TEST_F(ProjectEngine, VariablesWithoutAValueAreNullInTheFileAndMissingAfterReopening)
{
    // The first three variables are columns of the Texts table, the fourth is kept in sys_Values,
    // so both places are tested with the same steps. Real appears twice, once for each place.
    FieldDescriptor fields[4];
    const qint32 types[] = {FieldType::Integer, FieldType::Real, FieldType::DateTime, FieldType::Real};
    const char* names[] = {"Age", "Score", "Born", "Share"};
    // Four documents for four histories: made before the variables existed, made after them, given
    // a 0, and given a value that was then cleared. Only the third one has values at the end.
    qint32 before = 0, made = 0, zero = 0, cleared = 0;
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        const qint32 group = AddGroup(p, QStringLiteral("g"));
        before = AddDocument(p, group, QStringLiteral("before"));   // there before the variables
        for (int i = 0; i < 4; ++i) {
            fields[i].Name = QString::fromLatin1(names[i]);
            fields[i].Type = types[i];
            fields[i].State = FieldState::UserVariable | (i == 3 ? FieldState::ValueTable : 0);
            ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, fields[i]));
            // Read back from the dictionary, so that the steps below work with the descriptor as
            // the store keeps it, with the column name in Source.
            ASSERT_TRUE(p.db.GetFieldDescriptor(ObjectKind::Documents, fields[i].ID, fields[i]));
        }
        made = AddDocument(p, group, QStringLiteral("made"));   // made after them
        zero = AddDocument(p, group, QStringLiteral("zero"));
        cleared = AddDocument(p, group, QStringLiteral("cleared"));
        // Both documents get a value first, 0 or 7. Date fields get a real date in both, as
        // neither number is a date.
        for (const auto& [document, text] : {std::pair{zero, QStringLiteral("0")}, {cleared, QStringLiteral("7")}}) {
            RowBuffer row;
            ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
            for (const FieldDescriptor& field : fields) {
                FieldValue value;
                ASSERT_TRUE(row.GetFieldValue(field.ID, value));
                ASSERT_TRUE(value.Parse(field.Type == FieldType::DateTime ? QStringLiteral("2024-03-12") : text));
            }
            ASSERT_TRUE(row.Commit(RowBuffer::WithUserVariables));
        }
        // Clearing goes through SetFieldText with an empty text, the way a user empties a field.
        // It must end as no value and not as 0.
        RowBuffer row;   // typed empty: no value again
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, cleared, row, false));
        for (const FieldDescriptor& field : fields)
            ASSERT_TRUE(row.SetFieldText(field.ID, QString()));
        p.Close();
    }
    // Three of four documents have NULL in each column: before, made and cleared. The 0 that was
    // given is not counted.
    for (int i = 0; i < 3; ++i) {
        const QString sql = QStringLiteral("SELECT count(*) FROM [Texts] WHERE [%1] IS NULL;").arg(fields[i].Source);
        EXPECT_EQ(QueryValue(path, sql).toInt(), 3) << names[i];
    }
    // In sys_Values a missing value is a row with an empty text. All three documents have such a
    // row, also the one that was there before the variable was added.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM [sys_Values] WHERE [FieldID]=? AND [Value]='';"),
                         {fields[3].ID})
                  .toInt(),
              3);
    Project p;
    ASSERT_TRUE(p.Open(path));
    for (const qint32 document : {before, made, zero, cleared}) {
        RowBuffer row;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
        for (const FieldDescriptor& field : fields) {
            FieldValue value;
            ASSERT_TRUE(row.GetFieldValue(field.ID, value));
            // Holds for every variable in both places: missing in each document but the one that
            // was given 0.
            EXPECT_EQ(value.IsMissing(), document != zero) << field.Name.toStdString() << " " << document;
            // A missing number must also show as nothing. Formatting it as 0 would bring back the
            // mix-up that the NULL in the file avoids.
            if (document != zero) {
                EXPECT_EQ(value.Format(), QString()) << field.Name.toStdString();
            } else if (field.Type != FieldType::DateTime) {
                EXPECT_EQ(value.Format(), QStringLiteral("0")) << field.Name.toStdString();
            }
        }
    }
}

// Takes one variable kept in a column and one kept in sys_Values through adding, renaming,
// retyping and deleting. The project is closed before each look at the file and opened again after
// it, so every step is checked on disk and in the store that is loaded from it.
TEST_F(ProjectEngine, FieldDictionaryEditsReachTheFile)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("g"));
    const qint32 first = AddDocument(p, group, QStringLiteral("first"));
    const qint32 second = AddDocument(p, group, QStringLiteral("second"));

    FieldDescriptor column;
    column.Name = QStringLiteral("Age's group");
    column.Type = FieldType::ShortText;
    column.State = FieldState::UserVariable;
    // Documents that are there already receive this default: the first one still shows 12 below
    // without ever having been written.
    column.DefaultValue = QStringLiteral("12");
    ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, column));
    EXPECT_EQ(column.ID, FieldDescriptor::kFirstUserFieldId);
    // The column is named after the id, not after the variable's name, so renaming does not touch
    // the table.
    EXPECT_EQ(column.Source, QStringLiteral("F100000001"));
    // Copied after AddField, so it carries the id and column of the first variable. AddField must
    // give it an id of its own.
    FieldDescriptor kept = column;
    kept.Name = QStringLiteral("Region");
    kept.State = FieldState::UserVariable | FieldState::ValueTable;
    ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, kept));

    RowBuffer row;
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, second, row, false));
    // Only the second document is changed. That gives the retyping below one value that reads as a
    // number and one that does not.
    ASSERT_TRUE(row.SetFieldText(column.ID, QStringLiteral("abc")));
    row.Release();

    // Rename, default value, categorial flag (read as an integer).
    ASSERT_TRUE(p.db.SetFieldProperties(ObjectKind::Documents, column.ID, QStringLiteral("Alter 'Gruppe'"), 0));
    ASSERT_TRUE(p.db.SetFieldProperties(ObjectKind::Documents, column.ID, QStringLiteral("it's 7"), 1));
    // Columns in the order name, default value, categorial flag and type; the numbers given to
    // at() below refer to it. An empty list means that the dictionary has no such field.
    const auto fieldRow = [&](qint32 id) {
        return QueryFile(path, QStringLiteral("SELECT [Name],[DefaultValue],[Categorial],[Type] FROM [sys_Fields] "
                                              "WHERE [TopicID]=5 AND [ID]=?;"),
                         {id});
    };
    // The flag is stored as 0 or 1, whatever number was given: 5 becomes 1, and a text that is no
    // number counts as 0.
    for (const auto& [text, expected] : {std::pair{"0", 0}, {"abc", 0}, {"5", 1}}) {
        ASSERT_TRUE(p.db.SetFieldProperties(ObjectKind::Documents, column.ID, QString::fromLatin1(text), 2));
        p.Close();
        ASSERT_EQ(fieldRow(column.ID).size(), 1);
        EXPECT_EQ(fieldRow(column.ID).first().at(2).toInt(), expected) << text;
        ASSERT_TRUE(p.Open(path));
    }
    FieldDescriptor read;
    ASSERT_TRUE(p.db.GetFieldDescriptor(ObjectKind::Documents, column.ID, read));
    EXPECT_EQ(read.Name, QStringLiteral("Alter 'Gruppe'"));
    EXPECT_EQ(read.DefaultValue, QStringLiteral("it's 7"));

    // Retyping converts the stored values: what reads as a number stays.
    ASSERT_TRUE(p.db.ChangeFieldType(ObjectKind::Documents, column.ID, FieldType::Integer));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, first, column.ID), QStringLiteral("12"));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, second, column.ID), QStringLiteral("0"));
    ASSERT_TRUE(p.db.ChangeFieldType(ObjectKind::Documents, kept.ID, FieldType::Real));
    p.Close();
    // The column now holds an integer. A comparison of the formatted text alone would not notice
    // if the old text were still stored.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [F100000001] FROM [Texts] WHERE [ID]=?;"), {first}),
              QVariant(qint64(12)));
    EXPECT_EQ(FileRows(QStringLiteral("sys_Values")), 2);  // the default of both objects
    EXPECT_EQ(fieldRow(column.ID).first().at(3).toInt(), FieldType::Integer);
    EXPECT_EQ(fieldRow(column.ID).first().at(2).toInt(), 0);  // numbers are not categorial
    EXPECT_EQ(fieldRow(kept.ID).first().at(2).toInt(), 0);
    ASSERT_TRUE(p.Open(path));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, first, kept.ID), QStringLiteral("12"));

    // Deleting removes the column, the dictionary row and the kept values;
    // the id is never handed out again, also after reopening.
    ASSERT_TRUE(p.db.DeleteField(ObjectKind::Documents, kept.ID));
    ASSERT_TRUE(p.db.DeleteField(ObjectKind::Documents, column.ID));
    p.Close();
    // Column 1 of table_info is the column's name.
    for (const QVariantList& info : QueryFile(path, QStringLiteral("PRAGMA table_info([Texts]);")))
        EXPECT_NE(info.at(1).toString(), QStringLiteral("F100000001"));
    EXPECT_TRUE(fieldRow(column.ID).isEmpty());
    EXPECT_EQ(FileRows(QStringLiteral("sys_Values")), 0);
    ASSERT_TRUE(p.Open(path));
    FieldDescriptor again;
    again.Name = QStringLiteral("New");
    again.Type = FieldType::Integer;
    again.State = FieldState::UserVariable;
    ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, again));
    // The two deleted ids were the highest, so an id derived from the fields that are left would
    // repeat the first one. The store has to remember the highest id it ever gave out.
    EXPECT_EQ(again.ID, kept.ID + 1);
}

// A key that was used again could connect an old reference to a new record, so deleted keys at the
// top must stay used. The file remembers the highest key in sys_Setup.
TEST_F(ProjectEngine, KeysAreNeverHandedOutTwiceAcrossReopening)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    for (int i = 0; i < 3; ++i)
        AddCode(p, QStringLiteral("c%1").arg(i));
    QList<ObjectRef> removed, changed;
    // Keys 3 and 2 go, leaving 1 as the only row. The next key is still 4, from the mark; the
    // greatest row plus one would give 2.
    ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Codes, 3, removed, changed));
    ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Codes, 2, removed, changed));
    p.Close();
    ASSERT_TRUE(p.Open(path));
    EXPECT_EQ(AddCode(p, QStringLiteral("new")), 4);
    p.Close();
    // A file without the mark (every key deleted before it was kept by an
    // earlier version) starts above its rows.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("DELETE FROM [sys_Setup] WHERE [Key] LIKE 'HighKey%';")}));
    ASSERT_TRUE(p.Open(path));
    // Without the mark the rows decide: the file holds 1 and 4, so the next key is 5.
    EXPECT_EQ(AddCode(p, QStringLiteral("newer")), 5);
}

// Models are written and read whole, with their undo images. The test gives two models their ids,
// rewrites the first, reads both after reopening and deletes one.
TEST_F(ProjectEngine, StoredModelsAreWrittenListedReadAndDeleted)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    StoredModel first;
    first.Name = QStringLiteral("Map of 'fear'");
    first.Author = QStringLiteral("Zoë");
    first.Date = {45000.25, DateStatus::Valid};
    // 15 bytes with a zero byte in the middle; the length is given because a plain C string would
    // end at that byte.
    first.Comment = QByteArray("comment \0 bytes", 15);
    SerialBuffer image;
    // Room for the string in its serialised form and for the four bytes of the integer.
    ASSERT_TRUE(image.Reserve(SerialBuffer::SizeOfString(QStringLiteral("node")) + 4));
    image.WriteString(QStringLiteral("node"));
    image.WriteInt(42);
    first.Data = image;
    first.UndoSlots[0] = image;
    ASSERT_TRUE(p.db.WriteModel(first));
    // A model without an id gets the next one at its first write, and the caller's object receives
    // it.
    EXPECT_EQ(first.ID, 1);
    StoredModel second;
    second.Name = QStringLiteral("Second");
    second.Date = {0, DateStatus::Null};
    ASSERT_TRUE(p.db.WriteModel(second));
    EXPECT_EQ(second.ID, 2);
    first.Name = QStringLiteral("Renamed");
    // With the id set, the same call replaces the stored model: the list below shows two models,
    // not three.
    ASSERT_TRUE(p.db.WriteModel(first));
    EXPECT_EQ(first.ID, 1);

    p.Close();
    ASSERT_TRUE(p.Open(path));
    // Filled beforehand to show that ListModels appends and does not clear what the caller passes
    // in.
    QList<qint32> ids{99};
    QStringList names{QStringLiteral("kept")};
    ASSERT_TRUE(p.db.ListModels(ids, names));
    EXPECT_EQ(ids, (QList<qint32>{99, 1, 2}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("kept"), QStringLiteral("Renamed"), QStringLiteral("Second")}));

    StoredModel read;
    read.ID = 1;
    ASSERT_TRUE(p.db.ReadModel(read));
    EXPECT_EQ(read.Name, QStringLiteral("Renamed"));
    EXPECT_EQ(read.Author, QStringLiteral("Zoë"));
    EXPECT_TRUE(read.Date.IsValid());
    EXPECT_EQ(read.Date.value, 45000.25);
    EXPECT_EQ(read.Comment, first.Comment);
    EXPECT_EQ(read.Data.Data(), image.Data());
    QString node;
    qint32 number = 0;
    // Values come out of the buffer in the order they went in, first the string, then the integer.
    // The && keeps that order.
    EXPECT_TRUE(read.Data.ReadString(node) && read.Data.ReadInt(number));
    EXPECT_EQ(node, QStringLiteral("node"));
    EXPECT_EQ(number, 42);
    read.ID = 2;
    ASSERT_TRUE(p.db.ReadModel(read));
    // The date was written as Null, and must not come back as day 0.
    EXPECT_FALSE(read.Date.IsValid());

    StoredModel fresh;
    const QString defaultName = fresh.Name;
    EXPECT_TRUE(p.db.ReadModel(fresh));  // ID 0 reads nothing
    EXPECT_EQ(fresh.Name, defaultName);
    ASSERT_TRUE(p.db.DeleteModel(1));
    fresh.ID = 1;
    // Id 0 means a model that was never written and reads as success without a change, while an id
    // that has no row is a failure.
    EXPECT_FALSE(p.db.ReadModel(fresh));
    // Emptied first, because the list call appends.
    ids.clear();
    names.clear();
    ASSERT_TRUE(p.db.ListModels(ids, names));
    EXPECT_EQ(ids, QList<qint32>{2});
}

// CompactTo writes a second file and leaves the open project alone. It is tried on a free name, on
// names that are taken and inside a transaction, and the project is used again afterwards.
TEST_F(ProjectEngine, CompactionWritesANewFileOnly)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("kept in the copy"));
    const QString copy = dir.file(QStringLiteral("backup.kv4"));
    QString error;
    ASSERT_TRUE(p.engine.CompactTo(copy, error)) << error.toStdString();

    // Onto an existing file, or onto itself: refused, the project stays open.
    testutil::WriteFile(dir.file(QStringLiteral("taken.kv4")), "taken");
    // The project's own path counts as taken like any other: a copy onto itself would destroy its
    // source.
    for (const QString& target : {dir.file(QStringLiteral("taken.kv4")), path}) {
        error.clear();
        EXPECT_FALSE(p.engine.CompactTo(target, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(p.engine.LastErrorKind(), EngineError::Exists);
    }
    EXPECT_EQ(testutil::ReadFile(dir.file(QStringLiteral("taken.kv4"))), QByteArray("taken"));
    // Comes after the copy was made, so the backup must not contain it; the count of one group at
    // the end checks that.
    EXPECT_TRUE(AddGroup(p, QStringLiteral("after the copy")));
    p.db.BeginTransaction();
    // Refused while a transaction is open, when the copy could not tell committed changes from
    // pending ones.
    EXPECT_FALSE(p.engine.CompactTo(dir.file(QStringLiteral("inside.kv4")), error));
    p.db.RollbackTransaction();

    Project backup;
    ASSERT_TRUE(backup.Open(copy));
    EXPECT_EQ(TextOf(backup.db, ObjectKind::DocumentGroups, group, 3), QStringLiteral("kept in the copy"));
    EXPECT_EQ(backup.db.GetRowCount(ObjectKind::DocumentGroups), 1);
}

// Opening repairs what an older or incomplete file lacks. This test sets the limit: a value the
// user chose differs from the default too, but it must not be mended away.
TEST_F(ProjectEngine, OpeningKeepsTheUsersChoicesAndMendsOnlyWhatIsMissing)
{
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        FieldDescriptor variable;
        variable.Name = QStringLiteral("Region");
        variable.Type = FieldType::ShortText;
        variable.State = FieldState::UserVariable;
        ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, variable));
        // Text variables are categorial unless told otherwise. The user switches it off, which
        // leaves a 0 where a careless repair would put 1 again.
        ASSERT_TRUE(p.db.SetFieldProperties(ObjectKind::Documents, variable.ID, QStringLiteral("0"), 2));
        p.Close();
    }
    // A file as earlier versions left it: media file of type 3, no links
    // topic, the memo annotation naming the old field ids.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("UPDATE [sys_Fields] SET [Type]=3 WHERE [TopicID]=5 AND [ID]=14;"),
                                  QStringLiteral("DELETE FROM [sys_Topics] WHERE [ID]=12;"),
                                  QStringLiteral("UPDATE [sys_Topics] SET [AnnotationFormat]='%1' WHERE [ID]=11;")
                                      .arg(QLatin1String(schema::kOldMemoAnnotation)),
                                  QStringLiteral("DROP INDEX [sys_Values_Object];")}));
    // The repairs happen inside Open; no further call is needed, and they are looked for first in
    // the store, then in the file.
    Project p;
    ASSERT_TRUE(p.Open(path)) << p.engine.LastError().toStdString();
    FieldDescriptor media;
    ASSERT_TRUE(p.db.GetFieldDescriptor(ObjectKind::Documents, DocumentField::MediaFile, media));
    EXPECT_EQ(media.Type, FieldType::LongText);
    EXPECT_EQ(p.db.GetTable(ObjectKind::Links)->GetSource(), QStringLiteral("Links"));
    p.Close();
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Categorial] FROM [sys_Fields] WHERE [ID]=?;"),
                         {FieldDescriptor::kFirstUserFieldId}),
              QVariant(qint64(0)));
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [AnnotationFormat] FROM [sys_Topics] WHERE [ID]=11;")).toString(),
              QString::fromLatin1(schema::kMemoAnnotation));
    // The dropped index is back, exactly once.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='sys_Values_Object';"))
                  .toInt(),
              1);
}

// Reading must not turn a bad value into 0 or an empty text, since the next write would make the
// loss permanent. Each case spoils a copy of one good project, loads all topics and expects an
// error that names the place, with the file unchanged.
TEST_F(ProjectEngine, WhatCannotBeLoadedFailsTheLoadAndChangesNothing)
{
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        const qint32 document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("d"));
        AddCoding(p, document, AddCode(p, QStringLiteral("c")), 1, 5);
        p.Close();
    }
    // The third member can be left out and is then BadValue. Where is a piece that the message
    // must contain: a table, a variable's name or a phrase. The weight in the second case,
    // 4294967296, is 2 to the power of 32 and would become 0 if it were simply cut to 32 bits.
    const struct {
        const char* sql;
        const char* where;
        EngineError error = EngineError::BadValue;
    } cases[] = {
        {"UPDATE [Codings] SET [StartChar]='twelve';", "Codings"},
        {"UPDATE [Codings] SET [Weight]=4294967296;", "Codings"},
        {"UPDATE [Texts] SET [Date]='not a date';", "Texts"},
        {"UPDATE [Codewords] SET [Name]=x'00FF';", "Codewords"},
        // A value kept in sys_Values that does not read as its type.
        {"INSERT INTO [sys_Fields]([TopicID],[ID],[Name],[Source],[Type],[State]) VALUES(5,100000001,'Score',"
         "'F100000001',4,130); INSERT INTO [sys_Values] VALUES(5,100000001,1,'lots');",
         "Score"},
        // A dictionary whose field has a type this program does not know, or
        // names one field id twice: its values would silently go missing.
        {"UPDATE [sys_Fields] SET [Type]=12 WHERE [TopicID]=10 AND [ID]=14;", "unknown type 12"},
        {"UPDATE [sys_Fields] SET [ID]=5 WHERE [TopicID]=10 AND [ID]=6;", "Codings"},
        // A topic the file does not describe, or whose table is gone.
        {"DELETE FROM [sys_Topics] WHERE [ID]=10;", "sys_Topics has no row 10"},
        {"DROP TABLE [Codings];", "no such table", EngineError::Unreadable},
    };
    for (const auto& c : cases) {
        const QString copy = dir.file(QStringLiteral("case.kv4"));
        // QFile::copy fails when the target exists, and every round uses the same name.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        // ExecOnFile takes single statements, so the text is split at its semicolons. A semicolon
        // inside a value would split there as well, so keep new cases free of them.
        ASSERT_TRUE(ExecOnFile(copy, QString::fromLatin1(c.sql).split(u';', Qt::SkipEmptyParts)));
        const QByteArray before = testutil::ReadFile(copy);
        Project p;
        // Calls the engine itself and not the fixture's Open: here Open has to succeed and the
        // loading that follows has to fail, and the test needs to see the two apart.
        ASSERT_TRUE(p.engine.Open(copy));
        p.db.SetEngine(&p.engine);
        bool loaded = true;
        // Stops at the first topic that fails, because another load after it could replace the
        // error that is checked below.
        for (qint32 topic : kStoredTopics)
            loaded = loaded && p.engine.LoadTopic(*p.db.CreateTable(topic));
        EXPECT_FALSE(loaded) << c.sql;
        EXPECT_EQ(p.engine.LastErrorKind(), c.error) << c.sql;
        EXPECT_TRUE(p.engine.LastError().contains(QLatin1String(c.where))) << p.engine.LastError().toStdString();
        p.Close();
        EXPECT_EQ(testutil::ReadFile(copy), before) << c.sql;
    }
}

// A compressed value that cannot be decoded may be repaired one day, so it must neither read as an
// empty text nor be overwritten by one. The same damaged bytes are put into a document, a model
// and a setup key, and each way of reading is tried.
TEST_F(ProjectEngine, ADamagedBlobIsAnErrorAndStaysInTheFile)
{
    const QByteArray text = QByteArray("{\\rtf1 ") + QByteArray("Das Interview beginnt. ").repeated(100) + "}";
    QByteArray damaged = text;
    CompressBlob(damaged);
    damaged.chop(12);
    qint32 document = 0;
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("d"));
        StoredModel model;
        model.Name = QStringLiteral("m");
        ASSERT_TRUE(p.db.WriteModel(model));
        p.Close();
    }
    // The bytes are written with plain SQL, past the engine, which would store them as the content
    // of a new blob.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("UPDATE [Texts] SET [Text]=x'%1';").arg(QLatin1String(damaged.toHex())),
                                  QStringLiteral("UPDATE [sys_Models] SET [Data]=x'%1';").arg(QLatin1String(damaged.toHex())),
                                  QStringLiteral("INSERT INTO [sys_Setup]([Key],[Data]) VALUES('LOG',x'%1');")
                                      .arg(QLatin1String(damaged.toHex()))}));
    Project p;
    ASSERT_TRUE(p.Open(path));   // blobs are read on demand only
    // Only the file name is filled in. The second placeholder stays in the text, and the checks
    // compare the message up to that point.
    const QString expected = LoadString(StoreText::DamagedValue).arg(QFileInfo(path).fileName());
    // Expects the kind of error, the beginning of the message and the place it names. Call it
    // straight after the read in question, as it looks at the engine's last error.
    const auto expectDamage = [&](const char* where) {
        EXPECT_EQ(p.engine.LastErrorKind(), EngineError::BadValue) << where;
        EXPECT_TRUE(p.engine.LastError().startsWith(expected.left(expected.indexOf(QLatin1String("%2")))))
            << p.engine.LastError().toStdString();
        EXPECT_TRUE(p.engine.LastError().contains(QLatin1String(where))) << p.engine.LastError().toStdString();
    };

    // The document's text: not loaded (no empty text in its place), and a
    // commit with blobs leaves the stored bytes alone.
    RowBuffer row;
    FieldValue value;
    // The read as a whole succeeds, because the other fields are good. The damage shows in the
    // engine's error and in the blob that stays without a value.
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, true));
    expectDamage("Texts");
    ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, value));
    EXPECT_EQ(value.GetBlob(), nullptr);
    ASSERT_TRUE(row.SetFieldText(6, QStringLiteral("renamed")));
    ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables));

    // Starts with content, to show that a failed read does not leave the caller with old data.
    QByteArray data("stale");
    EXPECT_FALSE(p.engine.GetSetupData(QStringLiteral("LOG"), data));
    expectDamage("LOG");
    EXPECT_TRUE(data.isEmpty());

    StoredModel model;
    model.ID = 1;
    EXPECT_FALSE(p.db.ReadModel(model));
    expectDamage("sys_Models");
    p.Close();

    // Unchanged after a rename of the document and a commit that included blobs.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Text] FROM [Texts] WHERE [ID]=?;"), {document}).toByteArray(),
              damaged);
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Data] FROM [sys_Models];")).toByteArray(), damaged);
}

// Triggers in the file play a disk that refuses a write. After each refusal the store's memory has
// to show the old values again, or the program would go on with data that the file never received.
TEST_F(ProjectEngine, AFailedWriteChangesNeitherFileNorMemory)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("d"));
    const qint32 code = AddCode(p, QStringLiteral("c"));
    const qint32 coding = AddCoding(p, document, code, 1, 5);
    p.Close();
    // The triggers are set by SQL on the closed file and take effect when the project is opened
    // again: one refuses any change to a coding, the other the deletion of a code.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [Codings] BEGIN "
                                                 "SELECT RAISE(ABORT, 'disk says no'); END;"),
                                  QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON [Codewords] BEGIN "
                                                 "SELECT RAISE(ABORT, 'kept'); END;")}));
    ASSERT_TRUE(p.Open(path));
    RowBuffer row;
    FieldValue value;
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Codings, coding, row, false));
    row.GetFieldValue(5, value);
    value.SetInt(3);
    // The buffer holds 3 by now. Commit must write the file first and take the value into the
    // table's memory only after that.
    EXPECT_FALSE(row.Commit(RowBuffer::FieldsOnly));
    EXPECT_TRUE(p.engine.LastError().contains(QStringLiteral("disk says no")));
    row.Release();
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, 5), QStringLiteral("1"));
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Codings, coding, row, false));
    // The same rule for the way that writes a single field at once.
    EXPECT_FALSE(row.SetFieldText(6, QStringLiteral("9")));
    row.Release();
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, 6), QStringLiteral("5"));

    // A deletion that fails at its last step is undone as a whole: the
    // dependant coding and the counters its preparation lowered come back.
    QList<ObjectRef> removed, changed;
    // The coding goes first and the code last, where the trigger stops it. Both result lists must
    // stay empty, since a caller would remove the listed rows from its display.
    EXPECT_FALSE(p.db.DeleteRow(ObjectKind::Codes, code, removed, changed));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(p.db.GetRowCount(ObjectKind::Codings), 1);
    // The counters were 0 from the start, as adding a coding through the fixture does not raise
    // them.
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("0"));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, document, DocumentField::Codes), QStringLiteral("0"));
    p.Close();
    EXPECT_EQ(FileRows(QStringLiteral("Codewords")), 1);
    EXPECT_EQ(FileRows(QStringLiteral("Codings")), 1);
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Codes] FROM [Codewords];")).toInt(), 0);
}

// Repairs write a few fields of many rows: only those columns reach the
// file, memory takes the whole rows, and a refused write leaves memory as
// it was for every row of the batch.
TEST_F(ProjectEngine, ChosenFieldsOfManyRowsAreWrittenAloneAndAllOrNothing)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("d"));
    const qint32 code = AddCode(p, QStringLiteral("c"));
    const QList<qint32> codings = {AddCoding(p, document, code, 1, 5), AddCoding(p, document, code, 7, 9)};
    // A deque and not a list or vector: adding at its end does not move the elements already
    // there, and the pointers collected in edited must stay valid until the commit.
    std::deque<RowBuffer> rows;
    QList<RowBuffer*> edited;
    // Reads both codings afresh and changes two fields in each. Only StartPara is named in the
    // later call, so FinishChar shows the difference between what memory takes and what is
    // written. The buffers live in rows, which the next call clears.
    const auto edit = [&](qint32 startPara, qint32 finishChar) {
        rows.clear();
        edited.clear();
        for (const qint32 coding : codings) {
            RowBuffer& row = rows.emplace_back();
            FieldValue value;
            ASSERT_TRUE(p.db.ReadRow(ObjectKind::Codings, coding, row, false));
            ASSERT_TRUE(row.GetFieldValue(CodingField::StartPara, value));
            value.SetInt(startPara);
            // Left out of the fields written: memory only.
            ASSERT_TRUE(row.GetFieldValue(CodingField::FinishChar, value));
            value.SetInt(finishChar);
            edited.append(&row);
        }
    };
    edit(4, 40);
    // In memory FinishChar becomes 40 in both rows, while the file keeps 5 and 9, as the check
    // after Close shows.
    ASSERT_TRUE(p.db.GetTable(ObjectKind::Codings)->CommitFields({CodingField::StartPara}, edited));
    for (const qint32 coding : codings) {
        EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, CodingField::StartPara), QStringLiteral("4"));
        EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, CodingField::FinishChar), QStringLiteral("40"));
    }
    p.Close();
    EXPECT_EQ(QueryFile(path, QStringLiteral("SELECT [StartPara],[FinishChar] FROM [Codings] ORDER BY [ID];")),
              (QList<QVariantList>{{4, 5}, {4, 9}}));

    // The condition on StartChar 7 lets the first coding pass and refuses the second, so the first
    // row has already been written when the batch fails.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [Codings] WHEN "
                                                 "new.[StartPara]=8 AND old.[StartChar]=7 BEGIN "
                                                 "SELECT RAISE(ABORT, 'disk says no'); END;")}));
    ASSERT_TRUE(p.Open(path));
    edit(8, 80);
    {
        // Never committed, so leaving the block rolls it back, and the first row's 8 goes with it.
        StoreTransaction transaction(&p.db);
        ASSERT_TRUE(transaction.IsActive());
        EXPECT_FALSE(p.db.GetTable(ObjectKind::Codings)->CommitFields({CodingField::StartPara}, edited));
    }
    EXPECT_TRUE(p.engine.LastError().contains(QStringLiteral("disk says no")));
    for (const qint32 coding : codings)
        EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, coding, CodingField::StartPara), QStringLiteral("4"));
    // The buffers belong to rows of the open store, so they go before it is closed.
    rows.clear();
    p.Close();
    EXPECT_EQ(QueryFile(path, QStringLiteral("SELECT [StartPara] FROM [Codings] ORDER BY [ID];")),
              (QList<QVariantList>{{4}, {4}}));
}

// The record's columns and the user's values of one full write stand or
// fall together: a refused value undoes the columns written before it.
TEST_F(ProjectEngine, AFailedValueWriteUndoesTheRecordWrittenWithIt)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("before"));
    FieldDescriptor remark;
    remark.Name = QStringLiteral("Remark");
    remark.Type = FieldType::ShortText;
    remark.State = FieldState::UserVariable | FieldState::ValueTable;
    ASSERT_TRUE(p.db.AddField(ObjectKind::Documents, remark));
    p.Close();
    // Only sys_Values refuses, so the record's own columns in Texts can be written before the
    // failure comes.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [sys_Values] BEGIN "
                                                 "SELECT RAISE(ABORT, 'disk says no'); END;")}));
    ASSERT_TRUE(p.Open(path));
    RowBuffer row;
    FieldValue value;
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
    row.GetFieldValue(DocumentField::Name, value);
    value.SetText(QStringLiteral("after"));
    row.GetFieldValue(remark.ID, value);
    value.SetText(QStringLiteral("refused"));
    // One commit with two writes, of which the second fails. The name must go back to the old one
    // in memory and in the file.
    EXPECT_FALSE(row.Commit(RowBuffer::WithUserVariables));
    EXPECT_TRUE(p.engine.LastError().contains(QStringLiteral("disk says no")));
    row.Release();
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, document, DocumentField::Name), QStringLiteral("before"));
    p.Close();
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Name] FROM [Texts] WHERE [ID]=?;"), {document}).toString(),
              QStringLiteral("before"));

    // Without the values (not full) the same change is one write and lands.
    ASSERT_TRUE(p.Open(path));
    ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
    row.GetFieldValue(DocumentField::Name, value);
    value.SetText(QStringLiteral("after"));
    // FieldsOnly does not touch sys_Values, so the trigger never fires. This also shows that the
    // name itself was not what was refused above.
    EXPECT_TRUE(row.Commit(RowBuffer::FieldsOnly));
    row.Release();
    p.Close();
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Name] FROM [Texts] WHERE [ID]=?;"), {document}).toString(),
              QStringLiteral("after"));
    // The refused remark is still the empty one made together with the variable.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Value] FROM [sys_Values] WHERE [ObjectID]=?;"), {document})
                  .toString(),
              QString());
}

// A file the engine made, written as a new file (journal in memory, new
// rows inserted straight away): each row reaches it once, whatever was
// written again, deleted or rolled back on the way, and it closes as a
// project file with a log like any other.
TEST_F(ProjectEngine, ANewFileWrittenWithoutALogHoldsEachRowOnce)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("g"));
    // Allowed because this engine made the file itself. The group added before went through the
    // log, which has to be in the file and gone afterwards.
    ASSERT_TRUE(p.engine.WriteAsNewFile(true));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    // Changes some integer fields of one coding through read, set and commit. The options decide
    // whether the whole record is written again or only its fields, and the test needs both ways.
    const auto setInts = [&p](qint32 key, RowBuffer::CommitOptions options,
                              const QList<std::pair<qint32, qint32>>& values) {
        RowBuffer row;
        FieldValue value;
        if (!p.db.ReadRow(ObjectKind::Codings, key, row, false))
            return false;
        for (const auto& [field, number] : values) {
            if (!row.GetFieldValue(field, value))
                return false;
            value.SetInt(number);
        }
        return row.Commit(options);
    };
    qint32 kept = 0, later = 0;
    {
        // The work on the new file runs inside one transaction; the mode itself can only be
        // switched outside it.
        StoreTransaction transaction(&p.db);
        ASSERT_TRUE(transaction.IsActive());
        EXPECT_FALSE(p.engine.WriteAsNewFile(false));  // not inside a transaction
        const qint32 document = AddDocument(p, group, QStringLiteral("d"));
        const qint32 code = AddCode(p, QStringLiteral("c"));
        kept = AddCoding(p, document, code, 1, 5);
        const qint32 gone = AddCoding(p, document, code, 7, 9);
        ASSERT_TRUE(kept && gone);
        // Written again whole, then in part: the record is changed, not doubled.
        ASSERT_TRUE(setInts(kept, RowBuffer::WithUserVariables, {{CodingField::FinishChar, 6}}));
        ASSERT_TRUE(setInts(kept, RowBuffer::FieldsOnly, {{CodingField::StartPara, 3}}));
        QList<ObjectRef> removed, changed;
        // Deletes a row made in the same transaction, which must leave no trace in the file.
        ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Codings, gone, removed, changed));
        {
            // An inner level that is not committed. Leaving the block undoes its new coding and
            // the StartChar 2.
            StoreTransaction undone(&p.db);
            ASSERT_TRUE(undone.IsActive());
            ASSERT_TRUE(AddCoding(p, document, code, 20, 30));
            ASSERT_TRUE(setInts(kept, RowBuffer::FieldsOnly, {{CodingField::StartChar, 2}}));
        }
        later = AddCoding(p, document, code, 40, 50);
        ASSERT_TRUE(later);
        ASSERT_TRUE(transaction.Commit());
    }
    ASSERT_TRUE(p.engine.WriteAsNewFile(false));
    p.Close();
    // The kept row shows each step: StartChar is 1 because the 2 was rolled back, FinishChar is 6
    // from the full write and StartPara 3 from the partial one.
    EXPECT_EQ(QueryFile(path, QStringLiteral("SELECT [ID],[StartChar],[FinishChar],[StartPara] FROM [Codings] "
                                             "ORDER BY [ID];")),
              (QList<QVariantList>{{kept, 1, 6, 3}, {later, 40, 50, 0}}));
    EXPECT_EQ(FileRows(QStringLiteral("Texts")), 1);
    EXPECT_EQ(FileRows(QStringLiteral("Codewords")), 1);
    EXPECT_EQ(FileRows(QStringLiteral("Textgroups")), 1);
    // Bytes 18 and 19 of the header: 2 for a file kept with a log.
    const QByteArray header = testutil::ReadFile(path).left(20);
    ASSERT_EQ(header.size(), 20);
    EXPECT_EQ(header.mid(18, 2), QByteArray("\2\2", 2));

    // Only a file the engine made itself is written so.
    ASSERT_TRUE(p.Open(path));
    EXPECT_FALSE(p.engine.WriteAsNewFile(true));
}

// A document may hold a reference to a file instead of content. Reading gives the file's content,
// but what is written back has to remain the reference, or every commit would copy the file into
// the project.
TEST_F(ProjectEngine, ExternalContentIsReadButTheReferenceIsKept)
{
    // The folder in the reference does not exist here. The file of the same name lies beside the
    // project, and the engine has to find it there.
    const QString reference = QStringLiteral("EXTERN:C:\\Users\\ann\\Scan 1.pdf");
    testutil::WriteFile(dir.file(QStringLiteral("Scan 1.pdf")), "%PDF-1.4 content");
    qint32 document = 0;
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("scan"));
        RowBuffer row;
        FieldValue value;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
        row.GetFieldValue(DocumentField::Text, value);
        value.SetBlob(Utf16(reference));
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));

        // From here the value holds the content of the PDF, while the name reported is the one in
        // the reference.
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, true));
        row.GetFieldValue(DocumentField::Text, value);
        ASSERT_NE(value.GetBlob(), nullptr);
        EXPECT_EQ(*value.GetBlob(), QByteArray("%PDF-1.4 content"));
        EXPECT_EQ(p.engine.GetLastExternalName(), QStringLiteral("C:\\Users\\ann\\Scan 1.pdf"));
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));  // writes the reference, not the content

        RowBuffer copy;
        ASSERT_TRUE(p.db.DuplicateRow(ObjectKind::Documents, document, copy));
        ASSERT_TRUE(copy.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables));

        QList<ObjectRef> removed, changed;
        // The copy made just before got the next key, hence document + 1.
        ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Documents, document + 1, removed, changed));
        // The file's name comes back as the reference spells it, not as the place where the
        // content was found.
        EXPECT_EQ(p.db.TakeDeletedDocumentFiles(), QStringList{QStringLiteral("C:\\Users\\ann\\Scan 1.pdf")});
        p.Close();
    }
    QByteArray stored;
    // Decoded before the comparison, since the column holds the stored form of a blob.
    ASSERT_TRUE(DecompressBlob(
        QueryValue(path, QStringLiteral("SELECT [Text] FROM [Texts] WHERE [ID]=?;"), {document}).toByteArray(), stored));
    EXPECT_EQ(stored, Utf16(reference));
}

// Deleting a row touches others: counters go down, references to it are cleared and a link takes
// its partner along. DeleteRow reports these in two lists, and the comparisons include the order
// of the entries.
TEST_F(ProjectEngine, DeletionKeepsCountersAndOwnersInStep)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("g"));
    // Field 8 is the document's coding counter, like field 7 of the code below. Both are set to 2
    // though there is one coding, so the 1 expected later proves that the deletion subtracts one;
    // a recount would give 0.
    const qint32 document =
        AddObject(p.db, ObjectKind::Documents, -1, {{2, QString::number(group)}, {8, QStringLiteral("2")}});
    const qint32 code = AddObject(p.db, ObjectKind::Codes, -1, {{5, QStringLiteral("c")}, {7, QStringLiteral("2")}});
    const qint32 coding = AddCoding(p, document, code, 0, 4);
    const qint32 set = AddObject(p.db, ObjectKind::DocumentSets, -1, {{3, QStringLiteral("s")}});
    const qint32 member = AddObject(p.db, ObjectKind::DocumentSetMembers, -1,
                                    {{2, QString::number(set)}, {3, QString::number(document)}});
    const qint32 codeSet = AddObject(p.db, ObjectKind::CodeSets, -1, {{3, QStringLiteral("cs")}});
    const qint32 codeMember = AddObject(p.db, ObjectKind::CodeSetMembers, -1,
                                        {{2, QString::number(codeSet)}, {3, QString::number(code)}});
    const qint32 memo = AddObject(p.db, ObjectKind::Memos, -1, {{4, QString::number(code)}, {7, QStringLiteral("-1")}});
    {
        RowBuffer row;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Codes, code, row, false));
        // The memo names its code and the code names its memo. Deleting the memo must clear this
        // second reference.
        ASSERT_TRUE(row.SetFieldText(CodeField::MemoID, QString::number(memo)));
    }
    // The two links name each other. The first one cannot know its partner's key yet, so it is
    // completed once the second exists.
    const qint32 linkA = AddObject(p.db, ObjectKind::Links, -1, {{1, QString::number(document)}});
    const qint32 linkB =
        AddObject(p.db, ObjectKind::Links, -1, {{1, QString::number(document)}, {4, QString::number(linkA)}});
    {
        RowBuffer row;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Links, linkA, row, false));
        ASSERT_TRUE(row.SetFieldText(LinkField::LinkID, QString::number(linkB)));
    }

    QList<ObjectRef> removed, changed;
    ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Codings, coding, removed, changed));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("1"));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, document, DocumentField::Codes), QStringLiteral("1"));
    // The code's set members show its count, their set the sum.
    EXPECT_EQ(changed, (QList<ObjectRef>{{8, code}, {25, codeMember}, {24, codeSet}, {23, 0}, {5, document}, {2, group},
                                         {6, member}, {4, set}, {1, 0}, {3, 0}, {7, 0}}));

    // Emptied so that the next comparison sees the entries of one deletion only.
    changed.clear();
    ASSERT_TRUE(p.db.DeleteRow(ObjectKind::CodeSetMembers, codeMember, removed, changed));
    EXPECT_EQ(changed, (QList<ObjectRef>{{24, codeSet}, {23, 0}}));

    changed.clear();
    ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Memos, memo, removed, changed));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codes, code, CodeField::MemoID), QStringLiteral("0"));
    EXPECT_EQ(changed, (QList<ObjectRef>{{8, code}}));

    removed.clear();
    ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Links, linkA, removed, changed));
    // The list names the row that went along, not the one the caller asked to delete.
    EXPECT_EQ(removed, (QList<ObjectRef>{{12, linkB}}));
    EXPECT_EQ(p.db.GetRowCount(ObjectKind::Links), 0);
    p.Close();
    EXPECT_EQ(FileRows(QStringLiteral("Links")), 0);
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Codes] FROM [Codewords];")).toInt(), 1);
}

// Deletes codes with many codings while removals are collected into batches. Rows, counters and
// the highest key must come out as if each coding had been deleted by itself.
TEST_F(ProjectEngine, ABatchedDeletionRemovesEveryRowAndKeepsTheKeyMark)
{
    // Lists of every length the engine deletes by, and one row left.
    const int counts[] = {1, 9, 75, 600};
    qint32 last = 0;
    qint32 document = 0;
    qint32 kept = 0;
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        // Its coding counter as the codings below make it.
        document = AddObject(p.db, ObjectKind::Documents, -1,
                             {{2, QString::number(AddGroup(p, QStringLiteral("g")))}, {8, QStringLiteral("686")}});
        kept = AddCode(p, QStringLiteral("kept"));
        // The one coding that stays. The 685 others and this one make the 686 that the document's
        // counter was given.
        AddCoding(p, document, kept, 0, 1);
        for (const int count : counts) {
            const qint32 code = AddCode(p, QStringLiteral("c%1").arg(count));
            // After the loop, last is the key of the newest coding, which the deletion below
            // removes.
            for (int i = 0; i < count; ++i)
                last = AddCoding(p, document, code, i, i + 1);
            StoreTransaction transaction(&p.db);
            // Both calls come after the transaction has started and before the deletion whose
            // writes they collect.
            ASSERT_TRUE(p.db.HoldFieldWrites() && p.db.BatchRemovals());
            QList<ObjectRef> removed, changed;
            ASSERT_TRUE(p.db.DeleteRow(ObjectKind::Codes, code, removed, changed));
            // The codings that went along are listed, the code itself is not.
            EXPECT_EQ(removed.size(), count) << count;
            // Needed in every round, because a transaction that ends without it is rolled back.
            ASSERT_TRUE(transaction.Commit());
        }
        EXPECT_EQ(TextOf(p.db, ObjectKind::Documents, document, DocumentField::Codes), QStringLiteral("1"));
        p.Close();
    }
    EXPECT_EQ(FileRows(QStringLiteral("Codings")), 1);
    EXPECT_EQ(FileRows(QStringLiteral("Codewords")), 1);
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Codes] FROM [Texts];")).toInt(), 1);
    // The greatest key deleted is never handed out again.
    Project p;
    ASSERT_TRUE(p.Open(path));
    EXPECT_EQ(p.db.GetRowCount(ObjectKind::Codings), 1);
    // The largest key in the file is that of the first coding by now. Only the mark written by the
    // batch keeps the next key above the deleted ones.
    EXPECT_GT(AddCoding(p, document, kept, 0, 1), last);
    p.Close();
}

// The store looks rows up by their order in memory, so that order may not depend on how SQLite
// returns them.
TEST_F(ProjectEngine, RecordsLoadInTheOrderOfTheirTopic)
{
    {
        Project p;
        ASSERT_TRUE(p.Create(path));
        p.Close();
    }
    // Rows written out of key order, as another program may have left them.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("INSERT INTO [Codings]([ID],[StartChar]) VALUES(7,70),(3,30),(5,50);"),
                                  QStringLiteral("INSERT INTO [Texts]([ID],[Index],[Name]) VALUES(1,2,'b'),(2,0,'a2'),"
                                                 "(3,1,'c'),(4,0,'a1');")}));
    Project p;
    ASSERT_TRUE(p.Open(path));
    QList<qint32> keys;
    p.db.GetAllKeys(ObjectKind::Codings, keys);
    EXPECT_EQ(keys, (QList<qint32>{3, 5, 7}));  // by key
    // A lookup by key finds its own row, not the one that was first inserted at this place.
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, 5, 5), QStringLiteral("50"));
    p.db.GetAllKeys(ObjectKind::Documents, keys);
    // Documents 2 and 4 share the Index 0 and come by key, although their names would give the
    // opposite order.
    EXPECT_EQ(keys, (QList<qint32>{2, 4, 3, 1}));  // by Index, then key
    // The rows were inserted by SQL and left no mark, so the next key follows the greatest one
    // present, 7.
    EXPECT_EQ(AddObject(p.db, ObjectKind::Codings, -1, {}), 8);
}

// A reader can take a blob's stored bytes and decode them by itself, without loading the row. The
// test checks that this gives the same content, and that the decoder says no where only the row's
// reading can give it.
TEST_F(ProjectEngine, StoredBlobsDecodeAsReadingTheRowGivesThem)
{
    const QByteArray text = QByteArray("{\\rtf1 ") + QByteArray("Das Interview beginnt. ").repeated(100) + "}";
    QByteArray damaged = text;
    CompressBlob(damaged);
    damaged.chop(12);
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("g"));
    struct Case {
        const char* name;
        QByteArray value;
        bool decodes;   // else only reading the row gives the content
    };
    // One case for each form a blob can have in the file. The reference is not decoded because its
    // content lies in another file, which the decoder does not know.
    const Case cases[] = {
        {"compressed", text, true},
        {"short, stored raw", "{\\rtf1 kurz}", true},
        {"empty, stored as NULL", QByteArray(), true},
        {"external reference", Utf16(QStringLiteral("EXTERN:scan.pdf")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 document = AddDocument(p, group, QString::fromLatin1(c.name));
        RowBuffer row;
        FieldValue value;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, document, row, false));
        row.GetFieldValue(DocumentField::Text, value);
        value.SetBlob(c.value);
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));

        QByteArray stored;
        ASSERT_TRUE(p.db.ReadStoredBlob(ObjectKind::Documents, document, DocumentField::Text, stored));
        // Starts with other content, so an empty blob must really empty it.
        QByteArray decoded("stale");
        ASSERT_EQ(DecodeStoredBlob(stored, decoded), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(decoded, c.value);
        }
    }
    // A damaged form is left to the row's reading, which reports it.
    const qint32 document = AddDocument(p, group, QStringLiteral("damaged"));
    p.Close();
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("UPDATE [Texts] SET [Text]=x'%1' WHERE [ID]=%2;")
                                      .arg(QLatin1String(damaged.toHex()))
                                      .arg(document)}));
    Project reopened;
    ASSERT_TRUE(reopened.Open(path));
    QByteArray stored;
    // Getting the stored bytes succeeds even though they are damaged; only decoding them fails.
    ASSERT_TRUE(reopened.db.ReadStoredBlob(ObjectKind::Documents, document, DocumentField::Text, stored));
    EXPECT_EQ(stored, damaged);
    QByteArray decoded;
    EXPECT_FALSE(DecodeStoredBlob(stored, decoded));
    // Fields that are no blob, and absent rows, have no stored form.
    EXPECT_FALSE(reopened.db.ReadStoredBlob(ObjectKind::Documents, document, 6, stored));
    EXPECT_FALSE(reopened.db.ReadStoredBlob(ObjectKind::Documents, document + 100, DocumentField::Text, stored));
}

// Many records' stored forms in a few statements are those read one by one:
// across the statements' boundaries, with NULLs, repeated and absent keys.
TEST_F(ProjectEngine, StoredBlobsOfManyRecordsAreThoseReadOneByOne)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("g"));
    QList<qint32> documents;
    for (int i = 0; i < 150; ++i) {
        documents.append(AddDocument(p, group, QStringLiteral("d%1").arg(i)));
        // Every fifth document, 30 of 150, keeps no text at all.
        if (i % 5 == 0)
            continue;   // left NULL
        RowBuffer row;
        FieldValue field;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, documents.last(), row, false));
        // Two sizes in turn, so that raw and compressed forms are mixed: document 1 has 19 bytes,
        // document 3 has 309. The number at the end makes each text unique, so a mix-up of two
        // records would show.
        const QByteArray text = "{\\rtf1 " + QByteArray("Satz ").repeated(i % 3 ? 2 : 60) + QByteArray::number(i) + "}";
        ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, field) && field.SetBlob(text));
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    }
    QList<qint32> keys = documents;
    // The keys are not in ascending order, so the reader may not rely on sorted input.
    std::reverse(keys.begin(), keys.end());
    // One key that occurs a second time, far from its other place, and one that has no record.
    keys.insert(70, documents.at(3));
    keys.insert(10, documents.last() + 1000);
    TopicTable& table = *p.db.GetTable(ObjectKind::Documents);
    QHash<qint32, QByteArray> read;
    ASSERT_TRUE(p.engine.ReadStoredBlobsOf(table, keys, DocumentField::Text, [&](qint32 key, QByteArray&& stored) {
        // The callback may come twice for the repeated key, but then with the same bytes.
        EXPECT_FALSE(read.contains(key) && read.value(key) != stored) << key;
        read.insert(key, stored);
    }));
    // Equal to the number of documents: those without a text are reported too, and the absent key
    // is not.
    EXPECT_EQ(read.size(), documents.size());
    for (const qint32 key : std::as_const(documents)) {
        QByteArray single;
        ASSERT_TRUE(p.db.ReadStoredBlob(ObjectKind::Documents, key, DocumentField::Text, single));
        // The fallback text keeps a key that was never reported apart from one whose stored form
        // is empty.
        EXPECT_EQ(read.value(key, "absent"), single) << key;
    }
    // A field that is no blob has no stored form.
    EXPECT_FALSE(p.engine.ReadStoredBlobsOf(table, keys, 6, [](qint32, QByteArray&&) {}));
}

// What a copy between projects relies on: every stored form of a column in
// one pass, and a blob set by its stored form written exactly as it came,
// its value decoded only when read.
TEST_F(ProjectEngine, BlobsSetByTheirStoredFormAreWrittenAsTheyCame)
{
    const QByteArray text = LongRtf();
    const QByteArray damaged = DamagedFormOf(text);
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 group = AddGroup(p, QStringLiteral("g"));
    // The same four forms as above: compressed, short and raw, empty, and an external reference.
    const QList<QByteArray> values = {text, "{\\rtf1 kurz}", QByteArray(), Utf16(QStringLiteral("EXTERN:scan.pdf"))};
    QList<qint32> documents;
    for (const QByteArray& value : values) {
        documents.append(AddDocument(p, group, QStringLiteral("d%1").arg(documents.size())));
        RowBuffer row;
        FieldValue field;
        ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, documents.last(), row, false));
        ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, field) && field.SetBlob(value));
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    }
    QHash<qint32, QByteArray> read;
    ASSERT_TRUE(p.engine.ReadStoredBlobs(*p.db.GetTable(ObjectKind::Documents), DocumentField::Text,
                                         [&](qint32 key, const QByteArray* stored) {
                                             // The pointer is set for the empty text as well, so a
                                             // caller does not have to treat it differently.
                                             EXPECT_TRUE(stored);
                                             read.insert(key, stored ? *stored : QByteArray("none"));
                                             return true;
                                         }));
    EXPECT_EQ(read.size(), documents.size());
    EXPECT_FALSE(p.engine.ReadStoredBlobs(*p.db.GetTable(ObjectKind::Documents), 6,
                                          [](qint32, const QByteArray*) { return true; }));

    // Runs one step past the last document; that extra round uses the damaged form.
    for (qsizetype i = 0; i <= documents.size(); ++i) {
        // The last one: a damaged form, which reads as empty.
        const QByteArray stored = i < documents.size() ? read.value(documents.at(i)) : damaged;
        QByteArray expected = i < documents.size() ? values.at(i) : QByteArray();
        SCOPED_TRACE(i);
        if (i < documents.size()) {
            QByteArray single;
            ASSERT_TRUE(p.db.ReadStoredBlob(ObjectKind::Documents, documents.at(i), DocumentField::Text, single));
            EXPECT_EQ(single, stored);
        }
        // Once without looking at the value and once after reading it. Decoding must not replace
        // the stored bytes that the commit will write.
        for (const bool readFirst : {false, true}) {
            const qint32 copy = AddDocument(p, group, QStringLiteral("copy"));
            RowBuffer row;
            FieldValue field;
            ASSERT_TRUE(p.db.ReadRow(ObjectKind::Documents, copy, row, false));
            ASSERT_TRUE(row.GetFieldValue(DocumentField::Text, field) && field.SetStoredBlob(stored));
            if (readFirst) {
                ASSERT_TRUE(field.GetBlob());
                // For a reference this is the text of the reference, since the value was set here
                // and not read from a row. The damaged form reads as empty but is still written
                // back unchanged.
                EXPECT_EQ(*field.GetBlob(), expected);
            }
            ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
            QByteArray written;
            ASSERT_TRUE(p.db.ReadStoredBlob(ObjectKind::Documents, copy, DocumentField::Text, written));
            EXPECT_EQ(written, stored) << readFirst;
        }
    }
}

namespace {

/// Sets StartPara of the codings in one transaction of the store, through
/// the fields-only write a repair uses; false when it failed.
bool SetStartParas(Project& p, const QList<qint32>& codings, qint32 value)
{
    // As above, a deque keeps the collected pointers valid while more rows are added.
    std::deque<RowBuffer> rows;
    QList<RowBuffer*> edited;
    for (const qint32 coding : codings) {
        RowBuffer& row = rows.emplace_back();
        FieldValue field;
        if (!p.db.ReadRow(ObjectKind::Codings, coding, row, false) || !row.GetFieldValue(CodingField::StartPara, field)
            || !field.SetInt(value))
            return false;
        edited.append(&row);
    }
    // Opened after the rows have been read. When a later step fails, the function returns without
    // a commit and the transaction undoes itself. Inside another transaction it is an inner level,
    // and the outer one decides in the end.
    StoreTransaction transaction(&p.db);
    return transaction.IsActive() && p.db.GetTable(ObjectKind::Codings)->CommitFields({CodingField::StartPara}, edited)
           && transaction.Commit();
}

// An absent key counts as success and gives an empty text, so only a real read error fails the
// test here.
QString SetupOf(ProjectDataEngine& engine, const char* key)
{
    QString value;
    EXPECT_TRUE(engine.GetSetupValue(QLatin1String(key), value));
    return value;
}

}  // namespace

// Writes kept while holding reach the file only when written, all in one
// transaction: a level rolled back keeps nothing, setup values read as the
// file will hold them, other writes wait until the holding ends, and a
// stop before the last slice leaves the file as it was.
TEST_F(ProjectEngine, HeldWritesReachTheFileTogetherAndOnlyAsCommitted)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("d"));
    const qint32 code = AddCode(p, QStringLiteral("c"));
    QList<qint32> codings;
    // Enough rows that writing them takes more than one slice below.
    for (int i = 0; i < 300; ++i)
        codings.append(AddCoding(p, document, code, i, i + 1));
    // The key gets a text and data, so its deletion must hide both while it is still only held.
    ASSERT_TRUE(p.engine.SetSetupValue(QStringLiteral("Gone"), QStringLiteral("x")));
    ASSERT_TRUE(p.engine.SetSetupData(QStringLiteral("Gone"), "bytes"));

    ASSERT_TRUE(p.engine.HoldWrites());
    {
        StoreTransaction step(&p.db);
        // All codings but the first, 299 of them. The first is left to the inner level that is
        // rolled back.
        ASSERT_TRUE(SetStartParas(p, codings.mid(1), 4));
        ASSERT_TRUE(p.engine.SetSetupValue(QStringLiteral("Step"), QStringLiteral("OK")));
        // Spelled in lower case: held deletions find their key without regard to case, like those
        // written at once.
        ASSERT_TRUE(p.engine.DeleteSetupKey(QStringLiteral("gone")));
        {
            // An inner level rolled back keeps nothing of its rows or keys.
            StoreTransaction inner(&p.db);
            ASSERT_TRUE(SetStartParas(p, {codings.first()}, 9));
            ASSERT_TRUE(p.engine.SetSetupValue(QStringLiteral("Step"), QStringLiteral("undone")));
        }
        ASSERT_TRUE(step.Commit());
    }
    // Memory already shows the held values, while the file does not have them until they are
    // written.
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, codings.first(), CodingField::StartPara), QStringLiteral("0"));
    EXPECT_EQ(TextOf(p.db, ObjectKind::Codings, codings.last(), CodingField::StartPara), QStringLiteral("4"));
    EXPECT_EQ(SetupOf(p.engine, "step"), QStringLiteral("OK"));
    EXPECT_EQ(SetupOf(p.engine, "Gone"), QString());
    QByteArray data;
    ASSERT_TRUE(p.engine.GetSetupData(QStringLiteral("Gone"), data));
    EXPECT_TRUE(data.isEmpty());
    // Nothing else is written while holding.
    EXPECT_EQ(AddCode(p, QStringLiteral("refused")), 0);
    // Ends the collecting and writes nothing yet.
    p.engine.EndHolding();
    ASSERT_TRUE(p.engine.HasHeldWrites());

    // Shows what a stop at this moment would leave: the file and its log are copied and the copy
    // is queried. Each call needs a new name, since the copy does not overwrite, and the query may
    // take the copy's log into its file.
    const auto stopped = [&](const QString& name, const QString& sql) {
        const QString copy = dir.file(name);
        EXPECT_TRUE(CopyWithLog(path, copy));
        return QueryFile(copy, sql);
    };
    const QString paras = QStringLiteral("SELECT count(*) FROM [Codings] WHERE [StartPara]=4;");
    const QString keys = QStringLiteral("SELECT [Key],[Value] FROM [sys_Setup] WHERE [Key] IN ('Gone','Step');");
    // No coding has the 4 yet, and the old key is still there.
    EXPECT_EQ(stopped(QStringLiteral("before.kv4"), paras), (QList<QVariantList>{{0}}));
    EXPECT_EQ(stopped(QStringLiteral("before2.kv4"), keys), (QList<QVariantList>{{QStringLiteral("Gone"), QStringLiteral("x")}}));

    // In slices: a stop between them finds the file as it was.
    bool done = false;
    // The first slice leaves work over. What it wrote belongs to a transaction that is still open,
    // so the copy made next must not show it.
    ASSERT_TRUE(p.engine.WriteHeldPart(0, done));
    ASSERT_FALSE(done);
    EXPECT_EQ(stopped(QStringLiteral("between.kv4"), paras), (QList<QVariantList>{{0}}));
    int slices = 1;
    // The limit turns a writer that never finishes into a failed check instead of an endless loop.
    while (!done && slices < 10) {
        ASSERT_TRUE(p.engine.WriteHeldPart(0, done));
        ++slices;
    }
    EXPECT_TRUE(done);
    EXPECT_FALSE(p.engine.HasHeldWrites());
    // All 299 arrive together with the last slice, and the setup changes with them.
    EXPECT_EQ(stopped(QStringLiteral("after.kv4"), paras), (QList<QVariantList>{{299}}));
    EXPECT_EQ(stopped(QStringLiteral("after2.kv4"), keys), (QList<QVariantList>{{QStringLiteral("Step"), QStringLiteral("OK")}}));
    // The same kind of write that was refused during the holding is accepted again.
    EXPECT_NE(AddCode(p, QStringLiteral("later")), 0);
}

// Once the holding ends, a setting stored before the kept writes' transaction
// is open is in the file at once (and kept, so they end with it), and any
// other write writes them first. When they cannot be written, the file stays
// as it was and every later change is refused with the reason, until they
// can be.
TEST_F(ProjectEngine, WritesAfterHeldWritesComeAfterThemOrNotAtAll)
{
    Project p;
    ASSERT_TRUE(p.Create(path));
    const qint32 document = AddDocument(p, AddGroup(p, QStringLiteral("g")), QStringLiteral("d"));
    const qint32 code = AddCode(p, QStringLiteral("c"));
    const QList<qint32> codings = {AddCoding(p, document, code, 1, 5), AddCoding(p, document, code, 7, 9)};
    // Leaves the store with writes that are held but not yet written, the starting point of both
    // halves of the test.
    const auto hold = [&](qint32 startPara) {
        ASSERT_TRUE(p.engine.HoldWrites());
        ASSERT_TRUE(SetStartParas(p, codings, startPara));
        p.engine.EndHolding();
    };
    const QString paras = QStringLiteral("SELECT [StartPara] FROM [Codings] ORDER BY [ID];");

    hold(4);
    ASSERT_TRUE(p.engine.SetSetupValue(QStringLiteral("Later"), QStringLiteral("1")));
    // The setting did not make the engine write the held rows.
    EXPECT_TRUE(p.engine.HasHeldWrites());
    const QString stopped = dir.file(QStringLiteral("stopped.kv4"));
    ASSERT_TRUE(CopyWithLog(path, stopped));
    EXPECT_EQ(QueryValue(stopped, QStringLiteral("SELECT [Value] FROM [sys_Setup] WHERE [Key]='Later';")),
              QVariant(QStringLiteral("1")));
    // The stopped copy has the setting but not the paragraphs held before it.
    EXPECT_NE(QueryFile(stopped, paras), (QList<QVariantList>{{4}, {4}}));
    // Adding a row is not a setting, so the held writes have to go to the file ahead of it, and
    // none are left afterwards.
    const qint32 added = AddCode(p, QStringLiteral("added"));
    EXPECT_NE(added, 0);
    EXPECT_FALSE(p.engine.HasHeldWrites());
    p.Close();
    EXPECT_EQ(QueryFile(path, paras), (QList<QVariantList>{{4}, {4}}));
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT [Value] FROM [sys_Setup] WHERE [Key]='Later';")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM [Codewords] WHERE [ID]=?;"), {added}), QVariant(1));

    // Refuses the value 8 only. The 4 already in the file and writes to other tables are not
    // touched by it.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [Codings] WHEN "
                                                 "new.[StartPara]=8 BEGIN SELECT RAISE(ABORT, 'disk says no'); END;")}));
    ASSERT_TRUE(p.Open(path));
    hold(8);
    // The first attempt fails, and the writes stay held so that another attempt is possible.
    EXPECT_FALSE(p.engine.WriteHeld());
    EXPECT_TRUE(p.engine.LastError().contains(QStringLiteral("disk says no")));
    EXPECT_TRUE(p.engine.HasHeldWrites());
    // Before the failure a setting was let through. Now it is refused too, because it would stand
    // in the file without the changes made before it.
    EXPECT_FALSE(p.engine.SetSetupValue(QStringLiteral("After"), QStringLiteral("1")));
    // The new code would have to come after the held writes, which fail again, and so the message
    // is again the one from the trigger.
    EXPECT_EQ(AddCode(p, QStringLiteral("refused")), 0);
    EXPECT_TRUE(p.engine.LastError().contains(QStringLiteral("disk says no")));
    p.Close();
    // Closing does not bring the refused writes into the file by another way: the paragraphs are
    // those of the first half.
    EXPECT_EQ(QueryFile(path, paras), (QList<QVariantList>{{4}, {4}}));
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM [sys_Setup] WHERE [Key]='After';")), QVariant(0));
    // The first code and the one added in the first half; the refused one is missing.
    EXPECT_EQ(QueryValue(path, QStringLiteral("SELECT count(*) FROM [Codewords];")), QVariant(2));
}
