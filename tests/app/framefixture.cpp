// The fixture's steps that reach the frame's context commands and request
// router: kept out of the header so that a change to those controllers
// rebuilds only the tests that use them.

#include "app/framefixture.h"

#include "app/contextcommands.h"
#include "app/requestrouter.h"

namespace frametest {

QMenu* FrameTest::RightClick(qint32 kind, qint32 item, qint32 sender, QList<quint32> ids)
{
    if (QMenu* shown = frame->Context().ShownMenu())
        shown->close();
    QCoreApplication::processEvents();
    IdListNotifyInfo info(RequestCode::ContextMenu);
    info.kind = kind;
    info.itemId = item;
    info.ids = ids;
    info.point = frame->mapToGlobal(QPoint(200, 150));
    info.controlId = sender;
    EXPECT_TRUE(frame->Requests().Route(info));
    QMenu* menu = frame->Context().ShownMenu();
    if (menu) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
    }
    return menu;
}

}  // namespace frametest
