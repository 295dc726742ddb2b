/*
 * Edits one cell's text in a line edit or combo laid over a list's viewport. InplaceTarget decides
 * the outcome: Return commits and keeps the editor open, Escape ends it without writing, and
 * losing the focus commits and closes. The text goes into the caller's string, which must outlive
 * the editing, and Notify turns the result into a changed or unchanged signal. Once m_done is set,
 * later commits and focus losses are ignored.
 */
#include "ui/inplaceedit.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

// ---------------------------------------------------------------- outcome

void InplaceTarget::SetTarget(QString* target, qint32* itemDataOut)
{
    m_target = target;
    m_itemDataOut = itemDataOut;
}

void InplaceTarget::report(int flag, bool close)
{
    const QString text = CurrentText();
    bool changed = false;
    // Comparing with the last committed text stops repeats. If the target is "ab" and "ab " is
    // committed, the target stays "ab" and still differs from the editor, but a second commit of
    // "ab " reports no change.
    if (m_target && text != *m_target && !(m_hasCommitted && text == m_committed)) {
        // Blanks typed around the text count as a change but are not kept.
        *m_target = text.trimmed();
        if (m_itemDataOut)
            *m_itemDataOut = CurrentItemData();
        m_committed = text;
        m_hasCommitted = true;
        changed = true;
    }
    Notify(changed, flag);
    if (close)
        CloseSoon();
}

void InplaceTarget::Commit(int flag)
{
    if (m_done)
        return;
    if (!m_target) {
        m_done = true;
        Notify(false, 0);
        CloseSoon();
        return;
    }
    // Flag 0 is final; any other flag saves and allows further commits. The mark is set before
    // reporting, so a focus loss caused by a signal's receiver cannot report again.
    if (flag == 0)
        m_done = true;
    report(flag, flag == 0);
}

void InplaceTarget::EndEdit()
{
    if (m_done)
        return;
    // Text written by an earlier Return stays in the target; only what was typed since is dropped.
    m_done = true;
    Notify(false, 0);
    CloseSoon();
}

void InplaceTarget::FocusLost()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_target) {
        Notify(false, 0);
        CloseSoon();
        return;
    }
    report(0, true);
}

bool HandleInplaceKey(InplaceTarget& editor, const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        editor.Commit(1);
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        editor.EndEdit();
        return true;
    }
    return false;
}

namespace {

/// Closes after the current event and deletes the editor.
template <typename Editor>
void closeSoon(Editor* editor)
{
    // The delay lets the running key or focus handler return before the editor goes away. With the
    // editor as context, the call is dropped if the editor is destroyed first.
    QTimer::singleShot(0, editor, [editor] {
        emit editor->closed();
        editor->hide();
        editor->deleteLater();
    });
}

}  // namespace

// ---------------------------------------------------------------- edit

CInplaceEdit::CInplaceEdit(QAbstractItemView* list, int minWidth)
    : QLineEdit(list->viewport()), m_list(list), m_minWidth(minWidth)
{
    setFont(list->font());
    // textEdited fires for the user's edits only, so the setText in SetTarget does not resize the
    // editor.
    connect(this, &QLineEdit::textEdited, this, &CInplaceEdit::grow);
}

void CInplaceEdit::SetTarget(QString* target, qint32* itemDataOut)
{
    InplaceTarget::SetTarget(target, itemDataOut);
    if (target) {
        setText(*target);
        selectAll();
    }
}

void CInplaceEdit::Notify(bool changedText, int flag)
{
    if (changedText)
        emit changed(flag);
    else
        emit unchanged(flag);
}

void CInplaceEdit::CloseSoon()
{
    closeSoon(this);
}

void CInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus with the popup reason, and editing goes on after it.
    if (event->reason() != Qt::PopupFocusReason)
        FocusLost();
}

void CInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (!HandleInplaceKey(*this, event))
        QLineEdit::keyPressEvent(event);
}

void CInplaceEdit::grow()
{
    const int w = width();
    const int h = height();
    const int t = m_list->fontMetrics().horizontalAdvance(text());
    // The height serves as padding. At 100 by 20, a text of 85 widens the editor to 120, while one
    // of 50 narrows it to 70 or the minimum width; between 60 and 80 nothing moves, which avoids
    // jitter.
    if (w - h < t)
        resize(w + h, h);
    else if (t < w - 2 * h)
        resize(std::max(h + t, m_minWidth), h);
}

// ---------------------------------------------------------------- combo

CInplaceCombo::CInplaceCombo(QAbstractItemView* list, int minWidth) : QComboBox(list->viewport())
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The completer an editable combo gets puts the rest of the first entry
    // that begins with the typed text over it (another row's value, with
    // what followed the caret) and takes Enter to accept that.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    setFont(list->font());
    setMinimumWidth(minWidth);
}

bool CInplaceCombo::eventFilter(QObject* watched, QEvent* event)
{
    // A key sent to the line edit itself commits or cancels as on the combo.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress
        && HandleInplaceKey(*this, static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void CInplaceCombo::SetTarget(QString* target, qint32* itemDataOut)
{
    InplaceTarget::SetTarget(target, itemDataOut);
    if (target) {
        setEditText(*target);
        lineEdit()->selectAll();
    }
}

qint32 CInplaceCombo::CurrentItemData() const
{
    // Gives 0 without a current entry, and also when the entry's data is not a number.
    return currentIndex() >= 0 ? itemData(currentIndex()).toInt() : 0;
}

void CInplaceCombo::Notify(bool changedText, int flag)
{
    if (changedText)
        emit changed(flag);
    else
        emit unchanged(flag);
}

void CInplaceCombo::CloseSoon()
{
    closeSoon(this);
}

void CInplaceCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the list moves the focus to the popup, not away from the cell.
    if (event->reason() != Qt::PopupFocusReason && !(view() && view()->isVisible()))
        FocusLost();
}

void CInplaceCombo::keyPressEvent(QKeyEvent* event)
{
    if (!HandleInplaceKey(*this, event))
        QComboBox::keyPressEvent(event);
}
