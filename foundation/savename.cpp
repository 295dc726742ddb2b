#include "foundation/savename.h"

#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"

#include <QFileInfo>

bool MayWriteCompletedName(const QString& chosen, const QString& completed)
{
    return completed == chosen || MayReplaceFile(completed);
}

bool MayReplaceFile(const QString& path)
{
    const QFileInfo target(path);
    if (!target.exists() && !target.isSymLink())
        return true;
    return AskYesNo(LoadString(FoundationText::ReplaceExistingFile).arg(target.fileName()));
}
