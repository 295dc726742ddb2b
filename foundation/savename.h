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

/// For a view that writes itself into a folder of the program's without a
/// prompt: the file it writes for `name` in `folder`. That is `name` where
/// no file is there or where the file there is one such a view wrote and
/// nobody has changed since; else the first numbered name beside it that
/// is, so that no file of the user's is replaced unasked.
QString OwnFileName(const QString& folder, const QString& name);
/// Remembers the file at `path`, as it is now, as one such a view wrote
/// (in the profile, so that the next start knows it too).
void RememberOwnFile(const QString& path);
