#pragma once

// The PDF the viewer's benchmarks open: 300 A4 pages of 24 lines, about
// 1,500 characters a page, made once per program; and the wait for the
// pages the viewer's worker draws.

#include "browser/pdfviewerwnd.h"
#include "tests/common/pdfbuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QThread>

inline const QByteArray& ThreeHundredPagePdf()
{
    static const QByteArray bytes = [] {
        QList<std::function<void(QPainter&)>> pages;
        for (int page = 0; page < 300; ++page)
            pages.append([page](QPainter& painter) {
                painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
                for (int line = 0; line < 24; ++line)
                    painter.drawText(QPointF(40, 60 + 14 * line),
                                     QStringLiteral("Page %1 line %2: what the work and the changes meant to them.")
                                         .arg(page + 1)
                                         .arg(line + 1));
            });
        return testutil::MakePdf(QSizeF(595, 842), pages);
    }();
    return bytes;
}

/// Delivers the pages the viewer's worker draws until every page asked for
/// has arrived; false after five seconds.
inline bool WaitForPdfPages(const CPdfViewerWnd& viewer)
{
    QElapsedTimer limit;
    limit.start();
    while (viewer.RendersPending()) {
        if (limit.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (viewer.RendersPending())
            QThread::usleep(200);
    }
    return true;
}
