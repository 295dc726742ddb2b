// The frame's Add project command: prompt, question, merge, trees refilled;
// the open project itself refused with a message and nothing changed.

#include "app/appids.h"
#include "document/documentids.h"
#include "exchange/exchangeids.h"
#include "foundation/stringstore.h"
#include "mergefixture.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QFile>

#include <algorithm>

using namespace frametest;

namespace {

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AddProjectTest : public MergeFrameTest {
protected:
    /// A project with a group, a document in it and a code.
    QString MakeOtherProject()
    {
        // Built through a document object of its own, apart from the fixture's, so the frame has
        // not seen this project before the merge. The checks are EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        const QString path = MakeProject(QStringLiteral("Other.kv4"));
        CKorDoc maker;
        EXPECT_TRUE(maker.OpenProject(maker.OpenProjectFile(path, QStringLiteral("MAIN")), false));
        const qint32 group = maker.NewDocumentGroupNamed(QStringLiteral("Field notes"));
        EXPECT_TRUE(maker.NewDocument(group, QStringLiteral("Note 1"), "{\\rtf1\\ansi At the market.}", {}));
        EXPECT_TRUE(maker.NewCode({0, QStringLiteral("Places"), 0, {}, {}}));
        // Closed before the path is handed out, so the caller reads the finished file and the
        // merge finds it free.
        maker.CloseDatabase();
        return path;
    }
};

TEST_F(AddProjectTest, TheChosenProjectIsMergedAfterTheQuestion)
{
    const QString other = MakeOtherProject();
    // Kept to show at the end that merging reads the other project without writing to it.
    const QByteArray otherBytes = BytesOf(other);
    ShowFrame();
    const QString study = MakeProject(QStringLiteral("Study.kv4"));
    OpenThroughMenu(study);
    // Empties the log of the calls made while opening, so what is taken later belongs to the
    // merge.
    log.Take();

    // Path and answer are queued before the command, which asks for both while it runs.
    messages.files.append({other});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickMenuCommand(*frame, 0, CommandId::AddProject);

    EXPECT_EQ(messages.prompts.last().title, QStringLiteral("Add a project"));
    // The question, then what was added; no document had a name already.
    ASSERT_EQ(messages.texts.size(), 2) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(messages.texts.first(), LoadString(MergeText::ReplaceCodeMemosQuestion));
    // The open project was empty, so its row counts after the merge equal the numbers added and
    // can fill the last two places of the text.
    EXPECT_EQ(messages.texts.last(), LoadString(DocumentText::MergeAdded)
                                         .arg(1)
                                         .arg(1)
                                         .arg(db().GetRowCount(ObjectKind::Codings))
                                         .arg(db().GetRowCount(ObjectKind::Memos)));
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 1);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 1);
    // The trees were emptied and filled again with the merged objects.
    const std::vector<std::string> calls = log.Take();
    // The search for added objects starts at the reset, so an object reported before the trees
    // were emptied does not count.
    const auto reset = std::find(calls.begin(), calls.end(), "pane.ResetContent()");
    ASSERT_NE(reset, calls.end()) << testing::PrintToString(calls);
    EXPECT_NE(std::find_if(reset, calls.end(),
                           [](const std::string& call) { return call.find("pane.OnObjectAdded") == 0 ||
                                                                call.find("pane.OnObjectsAdded") == 0; }),
              calls.end())
        << testing::PrintToString(calls);
    EXPECT_EQ(BytesOf(other), otherBytes);
}

TEST_F(AddProjectTest, TheOpenProjectIsRefusedAndNothingChanges)
{
    ShowFrame();
    const QString study = MakeProject(QStringLiteral("Study.kv4"));
    OpenThroughMenu(study);
    // Gives the project one group; merged into itself it could end up with two.
    ASSERT_NE(document.NewDocumentGroupNamed(QStringLiteral("Own")), 0);
    messages.files.append({study});
    ClickMenuCommand(*frame, 0, CommandId::AddProject);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("cannot be merged into itself")))
        << messages.texts.first().toStdString();
    // The refusal has to come before the question about code memos, so no answer is queued.
    EXPECT_TRUE(messages.questions.isEmpty());
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);
}

}  // namespace
