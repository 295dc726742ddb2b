// The study fixture's steps that reach the frame's controllers, out of the
// header so that a change to a controller rebuilds only its own tests.

#include "browser/studyframe.h"

#include "app/browsercodingcontroller.h"
#include "app/contextcommands.h"

namespace browsertest {

void StudyFrame::TearDown()
{
    if (frame && frame->BrowserCoding().CodeToolWindow())
        frame->BrowserCoding().CodeToolWindow()->close();
    FrameTest::TearDown();
}

bool StudyFrame::ClickContextCommand(int command)
{
    QMenu* menu = frame->Context().ShownMenu();
    if (!menu || !QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs))
        return false;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == command) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            // The command runs from the event loop once the menu is done.
            QCoreApplication::processEvents();
            return true;
        }
    return false;
}

}  // namespace browsertest
