// Project files that another program holds open, chosen as the target of
// New project… and Save a copy… or as the project to add: each command is
// refused with the "in use" message before anything is written, and the
// holder's file, its log and its later commits stay whole. A file nobody
// holds is replaced whole, without the log and index of the file it
// replaces.

#include "app/appids.h"
#include "common/childreport.h"
#include "foundation/stringstore.h"
#include "mergefixture.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <iostream>
#include <string>

using namespace frametest;

namespace {

constexpr char kFileVariable[] = "KORVAN_HELD_TARGET";

/// Every file of a folder and its bytes, the program's profile left out.
QMap<QString, QByteArray> FilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != QLatin1String("KORVAN10.ini"))
            files.insert(name, testutil::ReadFile(dir.filePath(name)));
    }
    return files;
}

/// The names of the document groups of a project nobody holds.
QStringList GroupsOf(const QString& path)
{
    CKorDoc reader;
    std::unique_ptr<ProjectDataEngine> engine = reader.OpenProjectFile(path, QStringLiteral("MAIN"));
    if (!engine || !reader.OpenProject(std::move(engine), false)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    QStringList names;
    TopicDatabase& db = StoreAccess::Writable(reader);
    QList<qint32> groups;
    db.GetAllKeys(ObjectKind::DocumentGroups, groups);
    for (const qint32 group : std::as_const(groups))
        names.append(db.FormatRowDisplay(ObjectKind::DocumentGroups, group, false));
    reader.CloseDatabase();
    names.sort();
    return names;
}

/// Another start of the program, holding the project: it makes the group
/// "Before", then one group for each line it is sent.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        StartChildTest(m_child.Process(), QStringLiteral("HeldTargets.DISABLED_HoldsTheProject"),
                       {{kFileVariable, path}});
        EXPECT_TRUE(m_child.WaitFor("HELD", 1)) << m_child.Errors().toStdString();
    }
    void MakeGroup(const QByteArray& name) { EXPECT_TRUE(m_child.Ask(name, "DONE")) << m_child.Errors().toStdString(); }
    void Kill() { m_child.Kill(); }

private:
    TalkingChild m_child;
};

using HeldTargetTest = MergeFrameTest;

}  // namespace

// Run only as the child of the tests below.
TEST(HeldTargets, DISABLED_HoldsTheProject)
{
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    CKorDoc doc;
    ASSERT_TRUE(doc.OpenProject(doc.OpenProjectFile(qEnvironmentVariable(kFileVariable), QStringLiteral("MAIN")), false));
    ASSERT_GT(doc.NewDocumentGroupNamed(QStringLiteral("Before")), 0);
    Report("HELD 1");
    for (std::string line; std::getline(std::cin, line);) {
        ASSERT_GT(doc.NewDocumentGroupNamed(QString::fromStdString(line)), 0);
        Report("DONE %s", line.c_str());
    }
}

// Save a copy… and New project… replaced a project another program held
// and said they succeeded; the holder's work was then lost, or its log met
// the new file. Add project… merged a held project whose log was empty.
TEST_F(HeldTargetTest, ACommandOntoAProjectAnotherProgramHoldsIsRefusedAndTheHolderLosesNothing)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("Own")), 0);
    const QString held = MakeProject(QStringLiteral("Held.kv4"));
    Holder holder(held);
    const QString inUse = LoadString(StoreText::ProjectInUse).arg(QStringLiteral("Held.kv4"));
    const QMap<QString, QByteArray> before = FilesOf(dir.path());
    ASSERT_TRUE(before.contains(QStringLiteral("Held.kv4-wal")));
    for (const int command : {CommandId::NewProject, CommandId::BackupProject, CommandId::AddProject}) {
        SCOPED_TRACE(command);
        messages.texts.clear();
        messages.files.append({held});
        ClickMenuCommand(*frame, 0, command);
        EXPECT_EQ(messages.texts, QStringList{inUse});
        EXPECT_TRUE(messages.questions.isEmpty());
        EXPECT_EQ(OpenPath(), open);
        EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
        const QMap<QString, QByteArray> after = FilesOf(dir.path());
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_TRUE(after.value(QStringLiteral("Held.kv4")) == before.value(QStringLiteral("Held.kv4")));
        EXPECT_TRUE(after.value(QStringLiteral("Held.kv4-wal")) == before.value(QStringLiteral("Held.kv4-wal")));
    }
    holder.MakeGroup("After");
    holder.Kill();
    EXPECT_EQ(GroupsOf(held), (QStringList{QStringLiteral("After"), QStringLiteral("Before")}));
}

// A file nobody holds is replaced whole: the log a killed program left
// beside it, and an index, go with it, and the new file opens with its own
// rows, not the old file's log read into it.
TEST_F(HeldTargetTest, AReplacedProjectTakesItsLogAndIndexWithIt)
{
    ShowFrame();
    const QString open = MakeProject(QStringLiteral("Open.kv4"));
    OpenThroughMenu(open);
    ASSERT_GT(document.NewDocumentGroupNamed(QStringLiteral("Own")), 0);
    for (const int command : {CommandId::NewProject, CommandId::BackupProject}) {
        SCOPED_TRACE(command);
        const QString old = dir.file(QStringLiteral("Old%1.kv4").arg(command));
        {
            CKorDoc maker;
            ASSERT_NE(maker.CreateProjectFile(old, QStringLiteral("MAIN")), nullptr);
        }
        {
            Holder holder(old);
            holder.MakeGroup("Lost with the old file");
        }
        ASSERT_GT(QFileInfo(old + QStringLiteral("-wal")).size(), 0);
        ASSERT_TRUE(testutil::WriteFile(old + QStringLiteral("-shm"), QByteArray(32768, '\1')));
        messages.texts.clear();
        if (command == CommandId::BackupProject)
            messages.AddAnswers({MessageAnswer::No});  // the copy is not opened
        messages.files.append({old});
        ClickMenuCommand(*frame, 0, command);
        if (command == CommandId::NewProject) {
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
            EXPECT_EQ(OpenPath(), old);
            EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 0);
            OpenThroughMenu(open);
            ASSERT_EQ(OpenPath(), open);
            EXPECT_EQ(GroupsOf(old), QStringList());
        } else {
            EXPECT_EQ(OpenPath(), open);
            EXPECT_EQ(GroupsOf(old), QStringList{QStringLiteral("Own")});
        }
        EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("-shm")));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.replaced-*"), QStringLiteral("*.new-*")}),
                  QStringList());
    }
}
