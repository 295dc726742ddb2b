#pragma once

// The document import of one file, as the import command runs it for the
// files the user chose: a file refused gives no document and changes
// nothing, and the file itself is only read.

#include "fuzz/common/fuzzharness.h"

#include "document/documentfileimport.h"

namespace fuzzing {

inline int ImportOneDocument(const char* target, const QString& name, const uint8_t* data, size_t size)
{
    Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(name, data, size);
    if (path.isEmpty())
        return 0;
    const ProjectSnapshot before = scratch.Snapshot();
    QStringList paths{path};
    QList<qint32> ids;
    DocumentFileImport(scratch.Doc()).Run(0, &paths, &ids, true);
    if (ids.value(0) == 0)
        CheckSameProject(target, before, scratch.Snapshot(), QStringLiteral("the import"));
    CheckCodingsInside(target, scratch.Doc());
    CheckUnchanged(target, path, data, size);
    return 0;
}

}  // namespace fuzzing
