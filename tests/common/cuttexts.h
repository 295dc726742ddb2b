#pragma once

// Texts about as long as a field, for the tests that a text cut to its
// field ends on a whole character: a character outside the basic plane
// (two UTF-16 units) across the field's end, one that ends just there, and
// a short text holding one, each with what the field keeps of it.

#include <QList>
#include <QString>

namespace testutil {

struct CutCase {
    const char* name;
    QString text;  ///< as the user or the file gives it
    QString kept;  ///< what a field of the given units holds of it
};

/// The cases for a field of `units` UTF-16 units; every text starts with
/// `head` (a prefix the path adds itself), then letters.
inline QList<CutCase> CutCases(qsizetype units, const QString& head = QString())
{
    const QString wide = QStringLiteral("\U0001F600");
    const auto letters = [&head](qsizetype total) { return head + QString(total - head.size(), u'a'); };
    return {
        {"a character across the end is left out whole", letters(units - 1) + wide + u'z', letters(units - 1)},
        {"a character ending at the end is kept", letters(units - 2) + wide + u'z', letters(units - 2) + wide},
        {"a short text is kept as it is", head + wide + QStringLiteral(" b"), head + wide + QStringLiteral(" b")},
    };
}

}  // namespace testutil
