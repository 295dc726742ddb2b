#pragma once

// One row of the tick-list dialog (typologytabledlg.h), shared with the
// headless code that fills the typology's rows and reads them back.

#include <QString>
#include <QtGlobal>

namespace typology {

/// One row of the tick list.
struct TickRow {
    qint32 id = 0;          ///< a variable's field id, or the caller's object id
    bool ticked = false;
    bool marked = false;    ///< stands for a whole variable: drawn dark red, ticked by button 5
    bool fixed = false;     ///< shown greyed; its tick cannot be changed
    QString text;
    QString value;          ///< the variable's value of a value row
};

}  // namespace typology
