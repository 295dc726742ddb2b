#pragma once

// A dialog whose input the project may refuse: told once per refusal, and
// the dialog shows again with what was typed.

#include "foundation/messageservice.h"
#include "foundation/stringstore.h"

#include <QDialog>

#include <functional>

/// Runs the dialog until the user cancels it or `store` takes what was
/// typed. A refused write is told with the text `messageId` and the dialog
/// shows again, its fields as the user left them. False when cancelled.
inline bool ExecUntilStored(QDialog& dialog, int messageId, const std::function<bool()>& store)
{
    while (dialog.exec() == QDialog::Accepted) {
        if (store())
            return true;
        ShowMessage(LoadString(messageId), MessageKind::Error);
    }
    return false;
}

/// A remembered dialog choice is a background write no one waits for: a
/// refused one only offers the defaults next time, and goes to the log.
inline void LogChoiceNotKept(bool written, const QString& key)
{
    if (!written)
        qCWarning(lcRefusedWrites) << "the dialog choice" << key << "was not kept: the project refused the write";
}
