// Opening a foreign ".nvp" project through the frame's open command: a new
// project beside it, the password asked in a dialog, the import through a
// faked connection, and the user's file as it was.

#include "common/nvpfixture.h"
#include "exchange/sqlprojectimport.h"
#include "foundation/regvalue.h"
#include "framefixture.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

using namespace frametest;

namespace {

// Writes one value of the server settings to the registry store. It outlasts the test that set it,
// which is why TearDown writes each name again with an empty text.
void SetServerSetting(const char* name, const QString& value)
{
    CRegValue setting(QStringLiteral("Software\\Zepha\\KORVAN10\\SqlServer\\") + QLatin1String(name));
    setting.Set(value);
    setting.RegValueWrite();
}

// Undoes what the test changes outside its own project: the four server settings and the three
// import hooks, which are set through free functions and not on the frame.
class NvpOpenTest : public FrameTest {
protected:
    void TearDown() override
    {
        for (const char* name : {"Server", "Login", "LocalFolder", "ServerFolder"})
            SetServerSetting(name, QString());
        // The connector captures locals of the test by reference, so it must not stay installed
        // once the test body has ended.
        nvp::SetConnector({});
        nvp::SetSourceFileImport({});
        nvp::SetMemoConversion({});
        FrameTest::TearDown();
    }
};

TEST_F(NvpOpenTest, OpeningStudyNvpMakesStudyKv4AndImportsIntoIt)
{
    // SQLite behind ODBC plays the server, so nothing below can work without that driver.
    ASSERT_FALSE(nvptest::SqliteDriver().isEmpty()) << "libsqliteodbc is missing";
    const QString share = dir.file(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(share));
    SetServerSetting("Server", QStringLiteral("db.example"));
    SetServerSetting("Login", QStringLiteral("ann"));
    // LocalFolder and ServerFolder are one folder under two names, as this machine and as the
    // server sees it. The import copies the project there by the first name and must use the
    // second in its SQL, as the check for D:\share\Study shows.
    SetServerSetting("LocalFolder", share);
    SetServerSetting("ServerFolder", QStringLiteral("D:\\share"));
    const QString source = dir.file(QStringLiteral("Study.nvp"));
    {
        // Lives in a block of its own, so that the fixture is gone before the file's bytes are
        // read for the later comparison.
        nvptest::Fixture f(source);
        const QString folder = f.Item(QStringLiteral("Interviews"), 0);
        const QString s = f.Item(QStringLiteral("Bea"), 2);
        f.Content(s, nvptest::Deflate(QByteArrayLiteral("{\\rtf1\\ansi hello world\\par}")));
        f.Role(folder, s, 1);
        const QString n = f.Item(QStringLiteral("Trust"), 16, 0xFF336699u);
        f.Role(n, n, 2);
        f.Reference(n, s, 0, 5);
    }
    const QByteArray before = testutil::ReadFile(source);
    QStringList statements;
    QString connectionString;
    // Called by the import instead of connecting to a real server. By then the copy must already
    // lie in the share, where it is the first file, and the connection opens that copy and records
    // the statements sent.
    nvp::SetConnector([&](const QString& text, QList<OdbcDiagnostic>&) -> std::unique_ptr<OdbcConnection> {
        connectionString = text;
        auto connection = std::make_unique<nvptest::RecordingConnection>(statements);
        const QString copy = QDir(share).filePath(QDir(share).entryList(QDir::Files).value(0));
        EXPECT_TRUE(connection->Open(nvptest::SqliteConnectionString(copy)));
        return connection;
    });
    nvp::SetSourceFileImport(nvptest::ImportAsRtf);
    nvp::SetMemoConversion(nvptest::MemosAsRtf);

    ShowFrame();
    OpenThroughMenu(MakeProject(QStringLiteral("Open.kv4")));
    bool asked = false;
    WhenModalShows([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        asked = edit->echoMode() == QLineEdit::Password;
        // The semicolon is deliberate: it separates the entries of a connection string, so the
        // password has to arrive there in braces, as PWD={s;cret}.
        QTest::keyClicks(edit, QStringLiteral("s;cret"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Drops the messages from opening the first project, so the text found later belongs to the
    // import.
    messages.texts.clear();
    OpenThroughMenu(source);

    EXPECT_TRUE(asked);
    EXPECT_EQ(OpenPath(), dir.file(QStringLiteral("Study.kv4")));
    EXPECT_TRUE(connectionString.contains(QStringLiteral("PWD={s;cret};"))) << connectionString.toStdString();
    EXPECT_TRUE(connectionString.contains(QStringLiteral("UID={ann};")));
    ASSERT_FALSE(statements.isEmpty());
    EXPECT_TRUE(statements[0].startsWith(QStringLiteral("CREATE DATABASE [NV4Import] ON (FILENAME=N'D:\\share\\Study")))
        << statements[0].toStdString();
    // Detaching comes last, after all reading, and releases the copy that must be gone from the
    // share at the end.
    EXPECT_EQ(statements.last(), QStringLiteral("EXEC sp_detach_db 'NV4Import', 'false'"));
    EXPECT_TRUE(messages.texts.contains(QStringLiteral("The project was imported."))) << messages.texts.join(u'\n').toStdString();
    QList<qint32> codes, documents, codings;
    db().GetAllKeys(ObjectKind::Codes, codes);
    db().GetAllKeys(ObjectKind::Documents, documents);
    db().GetAllKeys(ObjectKind::Codings, codings);
    // One code from Trust, one document from Bea and one coding from the reference between them.
    // The folder Interviews must not count as a document.
    EXPECT_EQ(codes.size(), 1);
    EXPECT_EQ(documents.size(), 1);
    EXPECT_EQ(codings.size(), 1);
    EXPECT_EQ(testutil::ReadFile(source), before);
    EXPECT_TRUE(QDir(share).entryList(QDir::Files).isEmpty());
}

}  // namespace
