#pragma once

// The new-code dialog's result stored as one change.

#include <QByteArray>
#include <QtGlobal>

class CKorDoc;
class CNewCodeDlg;

/// Runs the dialog until the user cancels it or the project takes the new
/// code under `parent` together with its memo; a refused change is told and
/// the dialog shows again with what was typed. `memoRtf` turns the dialog's
/// memo text into the rich text the memo stores. The new code's id, 0 when
/// cancelled or when the dialog was left without a name.
qint32 ExecNewCodeUntilStored(CNewCodeDlg& dialog, CKorDoc& document, qint32 parent,
                              QByteArray (*memoRtf)(const QString& text));
