// The items of every context menu in order, with their separators and the
// caption each command takes on the menu's node kind, and which ids of the
// object block the context commands answer on each node kind: both kept as
// a text file. The menus are composed from the commands' rows, so a row
// placed in the wrong group or order shows here first.
//
// To write the list anew: KORVAN_UPDATE_GOLDEN=1 test_app
//   --gtest_filter='ContextMenuList*', then review the change with git diff.

#include "app/contextcommands.h"
#include "app/contextmenus.h"
#include "framefixture.h"
#include "menunodes.h"
#include "foundation/commandids.h"
#include "foundation/commandtarget.h"
#include "store/storeids.h"

using namespace frametest;

namespace {

const QString kGoldenFile = QStringLiteral("app/context_menus.txt");

using ContextMenuList = FrameTest;

TEST_F(ContextMenuList, EveryMenuAndClaimIsAsTheKeptListSays)
{
    ShowFrame();
    QStringList lines;
    for (const MenuNode& node : kMenuNodes) {
        const int menu = ContextMenuFor(node.kind, node.item, 0, 0, true);
        lines.append(QStringLiteral("# menu %1 on kind %2 item %3").arg(menu).arg(node.kind).arg(node.item));
        // Each item: "-" for a separator, else the command and its caption
        // on the node kind (0: its own).
        for (const ContextMenuItem& item : ContextMenuItems(menu))
            lines.append(item.IsSeparator() ? QStringLiteral("-")
                                            : QStringLiteral("%1 %2").arg(item.command).arg(
                                                  ContextCommandTextOn(node.kind, item.command)));
        // The ids the context commands answer on this node kind.
        QList<int> ids;
        for (int id = ContextCommandRange::First; id <= ContextCommandRange::Last; ++id)
            ids.append(id);
        ids += {ID_TEXT_EXTLINK1, ID_TEXT_EXTLINK2, ID_TEXT_EXTLINK3};
        QStringList claimed;
        for (const int id : std::as_const(ids)) {
            ContextTarget& target = frame->Context().Target();
            target.Reset();
            target.kind = node.kind;
            target.item = node.item;
            CCmdUI ui;
            ui.id = id;
            if (frame->Context().OnUpdateCommand(ui))
                claimed.append(QString::number(id));
        }
        lines.append(QStringLiteral("claims ") + claimed.join(u' '));
    }
    frame->Context().Target().Reset();
    const QString actual = lines.join(u'\n') + u'\n';
    const QString path = testutil::DataPath(kGoldenFile);
    if (qEnvironmentVariableIsSet("KORVAN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(testutil::WriteFile(path, actual.toUtf8()));
        GTEST_SKIP() << "written " << path.toStdString();
    }
    const QString expected = QString::fromUtf8(testutil::ReadFile(path));
    ASSERT_FALSE(expected.isEmpty()) << "no list at " << path.toStdString();
    const QStringList want = expected.split(u'\n'), have = actual.split(u'\n');
    QStringList differences;
    QString heading;
    for (qsizetype i = 0; i < std::max(want.size(), have.size()); ++i) {
        if (want.value(i).startsWith(u'#'))
            heading = want.value(i);
        if (want.value(i) != have.value(i))
            differences.append(QStringLiteral("%1 line %2\n  kept: %3\n  now:  %4")
                                   .arg(heading)
                                   .arg(i + 1)
                                   .arg(want.value(i), have.value(i)));
    }
    EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 30).join(u'\n').toStdString();
}

}  // namespace
