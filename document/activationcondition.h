#pragma once

#include <QString>

/// One condition of activation by variables.
struct ActivationCondition {
    qint32 fieldId = 0;
    QString fieldName;      ///< for the dialog that made it; not read here
    qint32 link = 0;        ///< joins it with the result so far: 0 or, any other and
    qint32 comparison = 0;  ///< 0 equal, 1 not equal, 2 less, 3 greater; others always met
    QString value;
};
