// The views of the retrieved segments that write themselves into the
// documents folder without a prompt (File ▸ Export ▸ Retrieved segments as
// a table, … as a web page): a file of that name that the user keeps there
// stays as it is, and the view goes to the next free numbered name; the
// view's own file, unchanged since, is written over at the next run.

#include "app/framefixture.h"
#include "exchange/tableexports.h"
#include "foundation/options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr int kExportMenuText = 200006;
constexpr int kSegmentsHtml = 611;
constexpr int kSegmentsTable = 658;
constexpr int kCodingsTitle = 57723;

struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    bool operator==(const FileState& other) const { return bytes == other.bytes && inode == other.inode; }
};

FileState StateOf(const QString& path)
{
    FileState state;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        state.inode = info.st_ino;
    return state;
}

void PrintTo(const FileState& state, std::ostream* out)
{
    *out << state.bytes.size() << " bytes, inode " << state.inode;
}

struct ViewCase {
    const char* name;
    int command;
    const char* extension;
};

void PrintTo(const ViewCase& view, std::ostream* out)
{
    *out << view.name;
}

class AtOnceViews : public frametest::FrameTest, public ::testing::WithParamInterface<ViewCase> {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        TableExports::SetOpener([this](const QString& opened) { this->opened.append(opened); });
        g_program.DocumentsFolder = dir.file(QStringLiteral("Documents"));
        ASSERT_TRUE(QDir().mkpath(g_program.DocumentsFolder));
        g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("1"));
        document.SetExportService(&exports);
        const QString project = MakeProject(QStringLiteral("Study.kv4"));
        ShowFrame();
        OpenThroughMenu(project);
        ASSERT_EQ(OpenPath(), project) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();
    }
    void TearDown() override
    {
        TableExports::SetOpener({});
        FrameTest::TearDown();
    }
    void Run()
    {
        frametest::ClickSubmenuCommand(*frame, frametest::kFileMenu, LoadString(kExportMenuText), GetParam().command);
        QCoreApplication::processEvents();
    }
    QString InDocuments(const QString& name) const { return QDir(g_program.DocumentsFolder).filePath(name); }
    QString Named() const
    {
        return LoadString(kCodingsTitle) + u'.' + QString::fromLatin1(GetParam().extension);
    }
    /// The name beside it with the number given.
    QString Numbered(int n = 1) const
    {
        const QFileInfo named(InDocuments(Named()));
        return named.dir().filePath(QStringLiteral("%1(%2).%3").arg(named.completeBaseName()).arg(n).arg(named.suffix()));
    }

    TableExports exports;
    QStringList opened;
};

}  // namespace

// A file of the user's under the view's name is kept byte for byte; the view
// is written beside it at the first numbered name and opened there. Run
// again with nothing changed, the view writes over its own file, not the
// user's, and makes no further name.
TEST_P(AtOnceViews, PassByTheUsersFileAndWriteOverTheirOwn)
{
    const QString users = InDocuments(Named());
    {
        QFile file(users);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own work");
    }
    const FileState kept = StateOf(users);
    Run();
    EXPECT_EQ(messages.texts, QStringList());
    EXPECT_EQ(StateOf(users), kept);
    ASSERT_TRUE(QFileInfo::exists(Numbered())) << QDir(g_program.DocumentsFolder).entryList().join(u' ').toStdString();
    EXPECT_EQ(opened, QStringList{Numbered()});

    const qsizetype files = QDir(g_program.DocumentsFolder).entryList(QDir::Files).size();
    Run();
    EXPECT_EQ(messages.texts, QStringList());
    EXPECT_EQ(StateOf(users), kept);
    EXPECT_EQ(QDir(g_program.DocumentsFolder).entryList(QDir::Files).size(), files);
    EXPECT_EQ(opened, (QStringList{Numbered(), Numbered()}));

    // Its own file once the user changed it is the user's too.
    {
        QFile file(Numbered());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(" and more");
    }
    const FileState changed = StateOf(Numbered());
    Run();
    EXPECT_EQ(StateOf(Numbered()), changed);
    EXPECT_EQ(StateOf(users), kept);
    EXPECT_EQ(opened.value(2), Numbered(2));
}

// Where the name is free the view writes it, without a question, and its
// own file there is written over at the next run.
TEST_P(AtOnceViews, AFreeNameIsWrittenAndTheirOwnFileOverwritten)
{
    Run();
    Run();
    EXPECT_EQ(messages.texts, QStringList());
    EXPECT_EQ(opened, (QStringList{InDocuments(Named()), InDocuments(Named())}));
    EXPECT_EQ(QDir(g_program.DocumentsFolder).entryList(QDir::Files), QStringList{Named()});
}

INSTANTIATE_TEST_SUITE_P(RetrievedSegments, AtOnceViews,
                         ::testing::Values(ViewCase{"AsATable", kSegmentsTable, "xlsx"},
                                           ViewCase{"AsAWebPage", kSegmentsHtml, "htm"}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });
