#pragma once

#include <QtGlobal>

class QLineEdit;

/// @short Lets `edit` hold at most `units` UTF-16 units, the size of the
/// field its text is written to, so that whatever it shows is kept whole.
///
/// Typed, pasted or set text stops at the limit; a character of two units
/// (outside the basic plane) that does not fit whole is left out, never
/// cut in half. Call it after giving the edit its own validator, which
/// still decides; a validator set later replaces the rule on halves.
void LimitLineEdit(QLineEdit* edit, qsizetype units);
