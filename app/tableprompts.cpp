/*
 * Supplies what the table prompts have in common: a default file type taken from the options, a
 * filter for workbooks and text tables, and one call that fills a FilePrompt and returns the
 * chosen paths.
 */
#include "app/tableprompts.h"

#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "panes/listids.h"

namespace tableprompts {

QString DefaultWorkbookType()
{
    // Only the value 1 selects "xlsx"; any other value gives "xls".
    return g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

QString VariablesFilter()
{
    return QStringLiteral("%1 (*.xls *.xlsx);;%2 (*.txt *.csv)")
        .arg(LoadString(ListText::FilterExcel), LoadString(SharedText::FilterText));
}

QStringList AskFiles(FilePromptKind kind, int title, const QString& filter, const QString& suffix,
                     const QString& proposed)
{
    FilePrompt prompt;
    prompt.kind = kind;
    prompt.title = LoadString(title);
    prompt.filter = filter;
    prompt.defaultSuffix = suffix;
    prompt.path = proposed;
    return PromptForFiles(prompt);
}

}  // namespace tableprompts
