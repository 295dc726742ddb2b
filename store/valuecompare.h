#pragma once

// Comparisons that must mean the same wherever values are compared: dates
// as points in time, and a condition's text against a variable.

#include <QString>

class FieldView;

/// OLE days on one time line, for comparing and sorting: before day 0 the
/// day counts back but its time forward, so -1.75 (29.12.1899 18:00) lies
/// after -1.25 (06:00); on the line it is -0.25. Days from 0 on are kept.
double OleDaysOnTimeLine(double days);

/// What CompareWithConditionText answers where there is no order.
constexpr int kUnordered = 2;

/// -1, 0, 1 or kUnordered: the comparison every condition on a variable
/// makes (the activation, the crosstab, the quote matrix and the typology
/// table). As FieldView::CompareWithText, but a boolean reads the text's
/// leading integer, so "0" is false as the condition dialog writes it; a
/// date is unordered against an empty text or one that is no date (as an
/// older condition file may hold), neither equal to it nor before or after
/// it; blobs and memos compare equal.
int CompareWithConditionText(const FieldView& value, const QString& text);

/// Whether a value meets a condition on a variable: comparison 0 equal,
/// 1 not equal, 2 less, 3 greater; an unknown comparison always. A number
/// or date that holds no value equals only an empty text, differs from
/// every other, and is neither less nor greater than anything; a date that
/// holds one differs from an empty text and from a text that is no date.
bool MeetsConditionText(const FieldView& value, qint32 comparison, const QString& text);
