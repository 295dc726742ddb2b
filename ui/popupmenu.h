#pragma once

// Popup menus whose commands run only after the menu is done with the click.
// A command run inside the menu's own mouse handler may pump events (a wait
// window, a file prompt, a dialog, reading files with progress); the menu's
// deferred delete then frees it while that handler is still on the stack.
// Every popup either uses these or acts on what `QMenu::exec()` returned.

#include <QPoint>

#include <functional>

class QAction;
class QMenu;
class QObject;

/// Runs `command` when `action` is chosen: from the event loop, once the
/// menu's handling of the click has returned. Nothing runs once `context`
/// is gone. Pre: `action` and `context` are not null.
void ConnectPopupCommand(QAction* action, QObject* context, std::function<void()> command);

/// Shows `menu` at `point` without blocking and takes it over: once it has
/// closed, `closed` (when given) runs and the menu is deleted, both from the
/// event loop, never under a handler of the menu's own and only after a
/// command chosen from it has started.
/// Pre: `menu` is not null and is not shown.
void ShowPopupMenu(QMenu* menu, QPoint point, std::function<void()> closed = {});
