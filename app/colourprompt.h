#pragma once

#include "foundation/colorhelpers.h"

#include <QList>

class QWidget;

/// The colour picker over the colours in use, starting at `colour`, which
/// takes the colour picked; false when cancelled.
bool PickColour(QWidget* parent, COLORREF& colour, const QList<COLORREF>& used);
