// The ODBC layer on a SQLite database read through the SQLite ODBC driver:
// a statement prepared once and executed again with other parameters.

#include "platform/odbc/odbcconnection.h"

#include "common/nvpfixture.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

namespace {

class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(nvptest::SqliteDriver().isEmpty()) << "libsqliteodbc is missing";
        const QString path = dir.file(QStringLiteral("items.db"));
        {
            nvptest::Fixture f(path);
            for (const char* name : {"a", "b", "c"})
                ids.append(f.Item(QLatin1String(name), name[0] == 'b' ? 2 : 16));
        }
        ASSERT_TRUE(connection.Open(nvptest::SqliteConnectionString(path)));
    }

    /// The ids of every row, read through GetGuid.
    static QStringList Ids(OdbcStatement& rows)
    {
        QStringList read;
        QString id;
        while (rows.Fetch() && rows.GetGuid(0, id))
            read.append(id);
        EXPECT_FALSE(rows.Failed());
        return read;
    }

    testutil::TempDir dir;
    OdbcConnection connection;
    QStringList ids;
};

TEST_F(OdbcTest, APreparedStatementRunsAgainWithOtherParameters)
{
    const std::unique_ptr<OdbcStatement> rows =
        connection.Prepare(QStringLiteral("SELECT [Id] FROM [Item] WHERE [TypeId]=? ORDER BY [Name]"));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Execute({QStringLiteral("16")}));
    EXPECT_EQ(Ids(*rows), (QStringList{ids[0], ids[2]}));
    ASSERT_TRUE(rows->Execute({QStringLiteral("2")}));
    EXPECT_EQ(Ids(*rows), QStringList{ids[1]});
    // Run again before its rows were all read, it starts over.
    ASSERT_TRUE(rows->Execute({QStringLiteral("16")}));
    ASSERT_TRUE(rows->Fetch());
    ASSERT_TRUE(rows->Execute({QStringLiteral("16")}));
    EXPECT_EQ(Ids(*rows), (QStringList{ids[0], ids[2]}));
    ASSERT_TRUE(rows->Execute({QStringLiteral("99")}));
    EXPECT_TRUE(Ids(*rows).isEmpty());
}

TEST_F(OdbcTest, AFailedExecutionKeepsItsDiagnosticsAndTheNextOneClearsThem)
{
    const std::unique_ptr<OdbcStatement> rows = connection.Prepare(QStringLiteral("SELECT [Version] FROM [Project]"));
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(connection.Query(QStringLiteral("DROP TABLE [Project]")), nullptr);
    // The driver may tell at the execution or at the first row.
    if (rows->Execute())
        rows->Fetch();
    EXPECT_TRUE(rows->Failed());
    EXPECT_FALSE(rows->Diagnostics().isEmpty());
    ASSERT_NE(connection.Query(QStringLiteral("CREATE TABLE [Project]([Version] TEXT)")), nullptr);
    ASSERT_TRUE(rows->Execute());
    EXPECT_FALSE(rows->Fetch());
    EXPECT_FALSE(rows->Failed());
    EXPECT_TRUE(rows->Diagnostics().isEmpty());
    EXPECT_EQ(connection.Prepare(QStringLiteral("SELECT nothing FROM nowhere")), nullptr);
    EXPECT_FALSE(connection.Diagnostics().isEmpty());
}

}  // namespace
