/*
 * Finds buttons by the command id in their action's data and keeps the Close button at the far end
 * of the bar. The methods that remove, show, check or enable a command go through CommandAction
 * and do nothing when the id is not found. Placement happens in actionEvent as actions are added,
 * so callers need no extra call for it.
 */
#include "ui/commandtoolbar.h"

#include "foundation/commandids.h"

#include <QActionEvent>
#include <QLayout>
#include <QWidget>

CommandToolBar::CommandToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setMovable(false);
    // The tool bar's layout keeps its own margins: a blank of the indent's
    // width stands before the first button.
    m_indentBlank = new QWidget(this);
    m_indentAction = addWidget(m_indentBlank);
    SetIndent(m_indent);
}

void CommandToolBar::SetIndent(int pixels)
{
    m_indent = pixels;
    m_indentBlank->setFixedWidth(pixels);
    // A widget in a tool bar is shown and hidden through its action, not directly.
    m_indentAction->setVisible(pixels > 0);
}

QAction* CommandToolBar::CommandAction(int id) const
{
    for (QAction* action : actions()) {
        // Blanks and separators carry no id, and empty data reads as 0, so without these tests a
        // search for 0 could return one of them.
        if (action != m_spacer && action != m_indentAction && !action->isSeparator() && action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

void CommandToolBar::RemoveCommand(int id)
{
    if (QAction* action = CommandAction(id))
        removeAction(action);
}

void CommandToolBar::ShowCommand(int id, bool show)
{
    if (QAction* action = CommandAction(id))
        action->setVisible(show);
}

void CommandToolBar::CheckCommand(int id, bool check)
{
    if (QAction* action = CommandAction(id)) {
        action->setCheckable(true);
        action->setChecked(check);
    }
}

void CommandToolBar::EnableCommand(int id, bool enable)
{
    if (QAction* action = CommandAction(id))
        action->setEnabled(enable);
}

void CommandToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    // Placing an action raises ActionAdded again; m_placing keeps that nested event from starting
    // another move.
    if (event->type() != QEvent::ActionAdded || m_placing || event->action() == m_spacer ||
        event->action() == m_indentAction)
        return;
    QAction* pinned = CommandAction(SharedCommand::Close);
    if (!pinned)
        return;
    // An expanding blank right before the pinned button pushes it to the
    // end; buttons added later go before the blank.
    m_placing = true;
    if (!m_spacer) {
        auto* blank = new QWidget(this);
        blank->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_spacer = insertWidget(pinned, blank);
    } else if (event->action() != pinned) {
        // Removing and inserting moves the button: in A, blank, Close a new B first stands after
        // Close, and the result is A, B, blank, Close.
        QAction* added = event->action();
        removeAction(added);
        insertAction(m_spacer, added);
    }
    m_placing = false;
}
