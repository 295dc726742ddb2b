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

// ---- Files at names a command picks itself ----
//
// A command that names its file itself (the archive beside the project, the
// at-once views in the documents folder) replaces only the file it wrote
// there itself and nobody changed since; any other file of that name is the
// user's. What it wrote is kept in the profile, so that this holds across
// starts of the program.

/// Notes the file now at `path`, which the command has just written, as its
/// own: the file it is (device and inode), its size and modification time.
/// A link, or no file, is noted as nothing.
void NoteOwnFile(const QString& path);
/// Whether the file at `path` is one NoteOwnFile noted and is still as it
/// was then: not replaced, edited or touched since.
bool IsOwnUnchangedFile(const QString& path);
/// `path` where no file or link has that name or where it is the command's
/// own unchanged file; else the first numbered name beside it ("name(1).ext"
/// up to "name(999).ext") that is. Empty when none is.
QString OwnOrFreeName(const QString& path);
