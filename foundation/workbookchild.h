#pragma once

// Reading a workbook in a child process: a fault of the reading library
// (a read past a buffer, a loop without end, memory without bound) on a
// hostile file then costs the import, not the program.

#include "foundation/workbook.h"

#include <functional>

/// What the child may spend before it is stopped.
struct SheetReaderLimits {
    int timeoutMs = 2 * 60 * 1000;
    /// Address space the child may add to what it inherited; 0 for no
    /// limit. Not applied in a sanitizer build, whose shadow memory needs
    /// address space without bound.
    qint64 memoryBytes = 0;
};

using SheetReader = std::function<bool(WorkbookSheetContent& sheet, QString* error)>;

/// @short Runs `read` in a forked child and hands its sheet back.
///
/// The child runs only `read` and writes the sheet into a pipe; nothing it
/// does reaches this process but those bytes. False, with the reason in
/// `error` and `sheet` empty, when `read` failed, the child crashed, ran
/// out of memory or time (it is then killed), or its answer was not whole.
bool ReadSheetInChild(const SheetReader& read, WorkbookSheetContent& sheet, QString* error,
                      const SheetReaderLimits& limits);
