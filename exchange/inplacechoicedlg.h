#pragma once
// A dialog whose list rows are edited through one combo box placed over
// the row: the keys and focus rules both such dialogs share.

#include "ui/dlgbase.h"

class QComboBox;
class QEvent;
class QKeyEvent;

class CInPlaceChoiceDlg : public CResizableDlgBase {
public:
    using CResizableDlgBase::CResizableDlgBase;

protected:
    /// The box over the row, or null while none is shown.
    virtual QComboBox* ShownChoice() const = 0;
    /// Keeps the box's value for its row.
    virtual void TakeChoice() = 0;
    /// Removes the box.
    virtual void CloseChoice() = 0;

    /// Leaving the box: Tab and Backtab keep its value and move on (true:
    /// the event is used up); losing the focus elsewhere keeps the value and
    /// closes the box after the event.
    bool LeaveChoice(QEvent* event);
    /// Enter moves on to the next control instead of closing the dialog.
    void keyPressEvent(QKeyEvent* event) override;
};
