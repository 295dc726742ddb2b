#pragma once

#include <QString>

/// A save dialog asks before it replaces the file chosen; a name that the
/// caller completes afterwards (an extension added) may name another file.
/// True when `completed` may be written: it is the name chosen, no such file
/// exists, or the user agrees to replace it (without a message service: no).
bool MayWriteCompletedName(const QString& chosen, const QString& completed);
/// For a save prompt that asked nothing (FilePrompt::askBeforeReplacing):
/// true when `path`, the file that will be written, may be: no such file
/// exists, or the user agrees to replace it (without a message service: no).
bool MayReplaceFile(const QString& path);
