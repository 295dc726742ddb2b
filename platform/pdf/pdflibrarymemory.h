#pragma once

#include <QtGlobal>

// The memory the PDF library frees, kept in the process rather than given
// back to the system at once.
//
// QtPdf's engine allocates from pools of its own. When the last block of a
// pool's span is freed, the span is handed back to the system
// (madvise MADV_DONTNEED) and the next block of that size faults new pages
// in. Reading the text of a page made by an office suite, whose lines are
// set with kerning, the engine copies a short string for every kerning step
// and frees it, and its string pool holds little else: hundreds of spans a
// page go back and come again. Each return flushes the address
// translations of every core the process runs on, which on a virtual
// machine costs more than reading the page itself (150 ms a page where
// 2 ms would do).
//
// Kept, a span handed back is zeroed instead, as the system would hand it
// out again, and stays in the process. Only the library's own calls are
// served so, and only for spans up to a few hundred kilobytes: anything
// larger, and every other caller, goes to the system as before. The
// program keeps from its start (ServePdfTextWorkerIfAsked), and so do the
// text workers it starts.

/// Turns keeping on or off for the whole process and returns the setting
/// before; off until the first call. Any thread.
bool KeepPdfLibraryMemory(bool keep = true);
bool IsPdfLibraryMemoryKept();

/// How many spans the library handed back were kept since the program
/// started.
qint64 PdfLibraryMemoryKept();
