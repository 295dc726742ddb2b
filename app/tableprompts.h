#pragma once

#include <QString>
#include <QStringList>

enum class FilePromptKind;

/// The file prompts the table imports and exports share.
namespace tableprompts {

/// The workbook type of a new table: "xlsx" or "xls", as the option says.
QString DefaultWorkbookType();
/// A variables table's filter: workbooks first, then text tables.
QString VariablesFilter();
/// The file prompt titled by text `title`; the paths chosen, none when cancelled.
QStringList AskFiles(FilePromptKind kind, int title, const QString& filter, const QString& suffix,
                     const QString& proposed = QString());

}  // namespace tableprompts
