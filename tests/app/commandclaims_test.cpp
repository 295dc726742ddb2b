// Which handler answers each command, and the state it gives, as menus and
// toolbars ask the frame: every id of the command table, and every item of
// each context menu on its node kind, with no project and with one open.
// The table is kept as a text file; moving commands between the frame's
// handlers and its controllers must leave it as it is.
//
// To write the table anew: KORVAN_UPDATE_GOLDEN=1 test_app
//   --gtest_filter='CommandClaims*', then review the change with git diff.

#include "app/contextmenus.h"
#include "framefixture.h"
#include "menunodes.h"
#include "store/storeids.h"
#include "app/contextcommands.h"

#include <QSet>

using namespace frametest;

namespace {

const QString kGoldenFile = QStringLiteral("app/command_claims.txt");

class CommandClaimsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
    }
    /// One line: id, enabled, checked (or "-" when the command has no check
    /// mark) and the handler that answered.
    QString Line(int id)
    {
        const CCmdUI ui = frame->Commands().QueryState(id);
        const QString checked = ui.checkable ? QString::number(ui.checked) : QStringLiteral("-");
        return QStringLiteral("%1 %2 %3 %4").arg(id).arg(int(ui.enabled)).arg(checked, frame->CommandClaimant(id));
    }
    /// The table in the frame's current state, under a heading.
    QStringList Section(const QString& heading)
    {
        // The focused pane's view is left out: the table is the frame's own.
        frame->SetActiveView(nullptr);
        frame->SetActiveDocument(nullptr);
        QStringList lines{QStringLiteral("# %1: command table").arg(heading)};
        for (const int id : CommandTableIds())
            lines.append(Line(id));
        for (const MenuNode& node : kMenuNodes) {
            const int menu = ContextMenuFor(node.kind, node.item, 0, 0, true);
            lines.append(QStringLiteral("# %1: menu %2 on kind %3 item %4")
                             .arg(heading)
                             .arg(menu)
                             .arg(node.kind)
                             .arg(node.item));
            QSet<int> seen;
            for (const ContextMenuItem& item : ContextMenuItems(menu)) {
                if (item.IsSeparator() || seen.contains(item.command))
                    continue;
                seen.insert(item.command);
                ContextTarget& target = frame->Context().Target();
                target.Reset();
                target.kind = node.kind;
                target.item = node.item;
                lines.append(Line(item.command));
            }
        }
        frame->Context().Target().Reset();
        return lines;
    }
};

TEST_F(CommandClaimsTest, EveryCommandIsAnsweredAsTheKeptTableSays)
{
    QStringList lines = Section(QStringLiteral("no project"));
    OpenThroughMenu(MakeProject(QStringLiteral("Claims.kv4")));
    ASSERT_NE(frame->GetDocument(), nullptr);
    lines += Section(QStringLiteral("project open"));
    const QString actual = lines.join(u'\n') + u'\n';
    const QString path = testutil::DataPath(kGoldenFile);
    if (qEnvironmentVariableIsSet("KORVAN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(testutil::WriteFile(path, actual.toUtf8()));
        GTEST_SKIP() << "written " << path.toStdString();
    }
    const QStringList expected = QString::fromUtf8(testutil::ReadFile(path)).split(u'\n');
    ASSERT_GT(expected.size(), 1) << "no table at " << path.toStdString();
    // Line by line, so a failure names each command that changed.
    const QStringList got = actual.split(u'\n');
    QStringList differences;
    QString heading;
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const QString want = expected.value(i), have = got.value(i);
        if (want.startsWith(u'#'))
            heading = want;
        if (want != have)
            differences.append(QStringLiteral("%1\n  kept: %2\n  now:  %3").arg(heading, want, have));
    }
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " lines differ (id enabled checked handler):\n"
                                       << differences.mid(0, 40).join(u'\n').toStdString();
}

}  // namespace
