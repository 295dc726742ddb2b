#pragma once

// Page texts of a PDF read by helper processes beside the calling thread.
//
// QtPdf reads text under one lock for the whole program, so threads read one
// page at a time; a dense document of some hundred pages takes seconds. The
// program starts itself in a hidden mode, once per core, each run reading the
// texts of a range of pages from the same bytes. Any worker that cannot be
// started, fails, crashes, runs past its time or answers badly has its pages
// read in this process instead: the texts are always those read here.

#include "platform/pdf/pdfmemorydocument.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <atomic>

/// One page's text as QtPdf reads it, the engine's count of its characters
/// and the rectangles QtPdf gives with it (points, y downwards).
struct PdfPageText {
    QString text;
    qint64 count = 0;
    QList<QRectF> boxes;
    bool operator==(const PdfPageText&) const = default;
};

/// The one call both paths read a page with. Without `withBoxes` the
/// rectangles are left out: QtPdf gives one per text object, which on a
/// page that places each glyph on its own is one per character.
PdfPageText ReadPdfPageText(PdfMemoryDocument& pdf, int page, bool withBoxes = true);

/// Call first in main(). Started as a worker, this reads the document from
/// standard input, writes the page texts to standard output and ends the
/// process (exit code 0; 2 for input it refuses). Otherwise it notes that
/// this program can serve as its own worker, keeps the memory the PDF
/// library frees (KeepPdfLibraryMemory) and returns.
void ServePdfTextWorkerIfAsked(int argc, char** argv);

/// How many workers to start beside the calling thread for a document of
/// that many pages: 0 for a short document, on one core, or in a program
/// that cannot serve as a worker.
int PdfTextWorkerCount(int pageCount);

/// The texts of all pages, one per page in order, read by `workers` helper
/// processes and this thread (0 workers: this thread only), with their
/// rectangles only when asked for. Returns how many pages came from workers.
/// While it reads, `pagesRead` (when given) counts the pages read so far,
/// workers' included, for a wait window on another thread; it ends at the
/// page count.
int ReadPdfPageTexts(PdfMemoryDocument& pdf, int workers, QList<PdfPageText>& texts, bool withBoxes = true,
                     std::atomic<int>* pagesRead = nullptr);

/// For tests: the program started as the worker (empty: this program) and
/// the least time a worker is given before it is stopped, in milliseconds.
void SetPdfTextWorkerProgram(const QString& program, int minimumTimeMs = 2000);
