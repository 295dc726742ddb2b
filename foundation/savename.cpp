#include "foundation/savename.h"

#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"

#include <QFileInfo>

bool MayWriteCompletedName(const QString& chosen, const QString& completed)
{
    const QFileInfo target(completed);
    if (completed == chosen || !target.exists())
        return true;
    return AskYesNo(LoadString(FoundationText::ReplaceExistingFile).arg(target.fileName()));
}
