#pragma once

// A 5 MB text of short paragraphs with 2,000 codings in four lanes, and a
// print into a PDF file, for the benchmarks of the coded-text print.

#include "ui/codedtextprintengine.h"
#include "ui/printengine.h"

#include <QPageSize>
#include <QPrinter>

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

/// Prints go into an A4 PDF file at path, with no dialog; the runner that
/// was set before comes back.
inline PrintDialogRunner PrintIntoPdf(const QString& path)
{
    return SetPrintDialogRunner([path](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
}

inline void FillLongCodedText(QTextDocument& text, CodedTextPrintSource& source)
{
    {
        QTextCursor cursor(&text);
        const QString line = QStringLiteral("The interview went on about the work, the town and the years before; ");
        qsizetype size = 0;
        for (int n = 1; size < 5 * 1024 * 1024; ++n) {
            if (n > 1)
                cursor.insertBlock();
            source.paragraphStarts.append(cursor.position());
            const QString paragraph = QStringLiteral("%1 ").arg(n) + line.repeated(4);
            cursor.insertText(paragraph);
            size += paragraph.size() + 1;
        }
    }
    const int length = text.characterCount() - 1;
    for (int i = 0; i < 2000; ++i) {
        const int start = int(qint64(length) * i / 2000);
        source.codings.append({start, std::min(length, start + 3000), 1 + i % 4, COLORREF(0xFF) << (8 * (i % 3)),
                               QStringLiteral("Code %1").arg(i % 40)});
    }
    source.laneCount = 4;
    source.text = &text;
    source.title = QStringLiteral("Long interview");
}
