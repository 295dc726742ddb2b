// The program's file dialog, shown in the folder of the open project, opens
// and closes the project's file and its log to tell their type. The project
// stays held: another program is refused after the dialog as before it.

#include "common/eventwait.h"
#include "common/heldlocks.h"
#include "common/sqliteshell.h"
#include "common/testutil.h"
#include "platform/dao/database.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

/// Tells when a file is closed by a reader, in this process or any other.
class ReadersClosing {
public:
    explicit ReadersClosing(const QStringList& files) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        for (const QString& file : files)
            m_watches.insert(::inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_CLOSE_NOWRITE));
        EXPECT_FALSE(m_watches.contains(-1));
    }
    ~ReadersClosing() { ::close(m_fd); }
    ReadersClosing(const ReadersClosing&) = delete;
    ReadersClosing& operator=(const ReadersClosing&) = delete;

    int Descriptor() const { return m_fd; }
    /// Reads what came; true once every file was closed by a reader.
    bool AllClosed()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t size; (size = ::read(m_fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                m_closed.insert(event->wd);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_closed.contains(m_watches);
    }

private:
    int m_fd;
    QSet<int> m_watches;
    QSet<int> m_closed;
};

}  // namespace

TEST(FilePromptLocks, AProjectTheFileDialogLookedAtStaysHeldAgainstOtherPrograms)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("project.kv4"));
    const QString log = path + QStringLiteral("-wal");
    dao::Database db;
    ASSERT_TRUE(db.Create(path)) << db.LastError().toStdString();
    ASSERT_TRUE(db.CreateTable({QStringLiteral("Items"), {{QStringLiteral("ID"), dao::ColumnType::Integer}}, {}}))
        << db.LastError().toStdString();
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(1);")));
    ASSERT_GT(QFileInfo(log).size(), 0);
    const QByteArray fileBefore = testutil::ReadFile(path);
    const QByteArray logBefore = testutil::ReadFile(log);

    // The dialog is closed once it has read both files, or when it never
    // does (a hang).
    ReadersClosing closing({path, log});
    QSocketNotifier notifier(closing.Descriptor(), QSocketNotifier::Read);
    QTimer hang;
    hang.setSingleShot(true);
    bool lookedAt = false;
    const auto closeDialog = [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        if (!lookedAt && closing.AllClosed()) {
            lookedAt = true;
            closeDialog();
        }
    });
    QObject::connect(&hang, &QTimer::timeout, closeDialog);
    hang.start(testutil::kEventWaitMs);

    CMessageBoxService service;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFiles;
    prompt.path = dir.path();
    prompt.filter = QStringLiteral("All files (*)");
    EXPECT_TRUE(service.PromptFiles(prompt).isEmpty());
    ASSERT_TRUE(lookedAt) << "the dialog never read the project's files";

    EXPECT_TRUE(testutil::HoldsExclusively(path));
    for (const testutil::ShellCase& shell : testutil::kShellCases) {
        const QByteArray said = testutil::AskTheSqliteShell(shell, path);
        EXPECT_TRUE(testutil::RefusedAsLocked(said)) << "the shell " << shell.name << ": " << said.toStdString();
    }
    EXPECT_TRUE(testutil::ReadFile(path) == fileBefore) << "the file changed";
    EXPECT_TRUE(testutil::ReadFile(log) == logBefore) << "the log changed";
    ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO [Items]([ID]) VALUES(2);"))) << db.LastError().toStdString();
}
