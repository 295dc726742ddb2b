/*
 * Prints a text with its paragraph numbers and, on request, memo marks and coding bars in columns
 * to its left. Print fixes the columns first, because the width left for the text decides the page
 * breaks. PrintTextPages then calls back for the pages, handing over the text in stretches with a
 * layout of their own. On the first page of a stretch the numbers, memos and bars are sorted onto
 * its pages, and later pages only draw from those lists. The bars as drawn stay in m_printedBars
 * under their page number.
 */
#include "ui/codedtextprintengine.h"

#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/waitwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

/// Where a position's line stands: its page and, on that page, the top and
/// bottom of the line in layout pixels.
struct LinePlace {
    // Counts from 0 within the laid-out document, not within the whole print job.
    int page = 0;
    int top = 0;
    int bottom = 0;
    int baseline = 0;
};

// Lays a position onto pages by dividing its line's top by the page height, which must not be 0.
// With pages 1000 high, a line at 2300 that is 40 high gives page 2, top 300 and bottom 340. The
// position is clamped into the document. When no text line is found, the whole block's rectangle
// stands in and the baseline equals the top.
LinePlace PlaceOf(QTextDocument& document, int position)
{
    position = std::clamp(position, 0, std::max(0, document.characterCount() - 1));
    QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        block = document.lastBlock();
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    qreal top = blockRect.top();
    qreal bottom = blockRect.bottom();
    qreal ascent = 0;
    if (QTextLayout* layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(std::clamp(position - block.position(), 0,
                                                                      std::max(0, block.length() - 1)));
        if (line.isValid()) {
            top = blockRect.top() + line.y();
            bottom = top + line.height();
            ascent = line.ascent();
        }
    }
    const qreal height = document.pageSize().height();
    LinePlace place;
    place.page = std::max(0, int(top / height));
    place.top = int(top - place.page * height);
    place.bottom = int(bottom - place.page * height);
    place.baseline = int(top + ascent - place.page * height);
    return place;
}

QColor ToColour(COLORREF colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

}  // namespace

CCodedTextPrintEngine::CCodedTextPrintEngine(CodedTextPrintSource source, bool showCodes, QWidget* parent)
    : m_source(std::move(source)), m_showCodes(showCodes), m_parent(parent)
{
    if (!m_source.toDocument)
        m_source.toDocument = [](int position) { return position; };
}

int CCodedTextPrintEngine::NumberDigits(int paragraphCount)
{
    return int(QString::number(std::max(1, paragraphCount)).size());
}

// Moves labels apart vertically, then finds how far left each must start. With rows 20 high,
// labels at 100, 105 and 110 end up at 100, 120 and 140.
void CCodedTextPrintEngine::SeparateLabels(QList<Bar>& bars, int rowHeight)
{
    // Sorting pointers leaves the bars in their own order; the list must not grow or shrink while
    // they are in use. The stable sort keeps that order for labels at the same height.
    QList<Bar*> byLabel;
    for (Bar& bar : bars)
        byLabel.append(&bar);
    std::stable_sort(byLabel.begin(), byLabel.end(), [](const Bar* a, const Bar* b) { return a->labelY < b->labelY; });
    // Top down, each label keeps at least one row from the one above it;
    // a moved label pushes those below it along.
    for (int i = 1; i < byLabel.size(); ++i)
        byLabel[i]->labelY = std::max(byLabel[i]->labelY, byLabel[i - 1]->labelY + rowHeight);
    // Runs after the labels have their final heights. A label takes the outermost lane among the
    // bars that cross its row: if bars in lanes 1 and 3 pass beside it, labelLane is 3 and the
    // text starts left of both.
    for (Bar& bar : bars) {
        int lane = 1;
        for (const Bar& other : std::as_const(bars))
            if (other.top < bar.labelY + rowHeight && other.bottom > bar.labelY)
                lane = std::max(lane, other.lane);
        bar.labelLane = lane;
    }
}

// Returns false without a text, when no printer is chosen, or when PrintTextPages reports a
// negative count; m_pagesPrinted is then 0.
bool CCodedTextPrintEngine::Print()
{
    m_pagesPrinted = 0;
    if (!m_source.text)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter(printer, m_source.title, m_parent))
        return false;
    PrintPageFrame frame;
    frame.SetUp(printer);
    const int mm = frame.pixelsPerMm;

    // Columns from the left margin: codes, memos, paragraph numbers, text.
    const int digits = NumberDigits(int(m_source.paragraphStarts.size()));
    QFont numberFont = frame.headerFont;
    numberFont.setPointSizeF(frame.headerFont.pointSizeF() * 10 / 12);
    // Measured for the printer, since the columns and labels are laid out in its pixels and screen
    // metrics would give other widths.
    const QFontMetrics numberMetrics(numberFont, &printer);
    Columns columns;
    // Two and a half millimetres; multiplying before dividing keeps the half, so 24 pixels per
    // millimetre give 60.
    columns.laneWidth = mm * 5 / 2;
    columns.numberHeight = numberMetrics.height();
    const int top = frame.content.top();
    const int bottom = frame.content.bottom();
    int numbersLeft = frame.content.left();
    if (m_showCodes) {
        int widest = 0;
        for (const auto& coding : std::as_const(m_source.codings))
            widest = std::max(widest, numberMetrics.horizontalAdvance(coding.label));
        // The option counts tenths of the page width from 0, so a value of 2 allows three tenths.
        // This is an upper limit: the column gets narrower when the labels and lanes need less.
        const int share = (g_prnexpOptions.GetInt(PrnexpOption::CodeColumnWidth) + 1) * frame.page.width() / 10;
        // One lane more than the bars take: a label beside the outermost
        // bar keeps a lane's gap to it and is not cut.
        const int codesWidth = std::min(share, widest + (m_source.laneCount + 1) * columns.laneWidth);
        columns.codes = QRect(QPoint(frame.content.left(), top), QPoint(frame.content.left() + codesWidth, bottom));
        columns.memos = QRect(QPoint(columns.codes.right(), top), QPoint(columns.codes.right() + 5 * mm, bottom));
        numbersLeft = columns.codes.right() + 5 * mm + mm / 2;
    }
    // Two millimetres plus one and a half for each digit: three digits at 24 pixels per millimetre
    // make 48 + 108 = 156 pixels.
    columns.numbers = QRect(QPoint(numbersLeft, top), QPoint(numbersLeft + 2 * mm + 3 * mm * digits / 2, bottom));
    columns.text = QRect(QPoint(columns.numbers.right() + 2 * mm, top), QPoint(frame.content.right(), bottom));

    m_columns = columns;
    // Bars of an earlier run would otherwise remain under page numbers this run may not reach.
    m_printedBars.clear();

    // What stands on the pages of each stretch, found once per stretch.
    QList<QList<std::pair<int, LinePlace>>> numbersOnPage;
    QList<QList<LinePlace>> memosOnPage;
    QList<QList<Bar>> codingsOnPage;
    // 0 means that no stretch is placed yet, which relies on stretch numbers never being 0;
    // otherwise the first page would index empty lists.
    int placedStretch = 0;
    const auto placeStretch = [&](const PrintStretches& stretch) {
        const int pageCount = stretch.PageCount();
        numbersOnPage = QList<QList<std::pair<int, LinePlace>>>(pageCount);
        memosOnPage = QList<QList<LinePlace>>(pageCount);
        codingsOnPage = QList<QList<Bar>>(pageCount);
        const auto inStretch = [&](int position) { return position >= stretch.Start() && position < stretch.End(); };
        // The layout holds only its own stretch, so the start is taken off: in a stretch from
        // 5000, position 5300 is looked up as 300.
        const auto placeOf = [&](int position) { return PlaceOf(stretch.Layout(), position - stretch.Start()); };
        for (int n = 0; n < m_source.paragraphStarts.size(); ++n) {
            const int position = m_source.toDocument(m_source.paragraphStarts.at(n));
            if (!inStretch(position))
                continue;
            KeepWaitWindowPainted();
            const LinePlace place = placeOf(position);
            // The lists have one entry per page of the stretch, so a place beyond the last page is
            // dropped instead of indexed.
            if (place.page < pageCount)
                numbersOnPage[place.page].append({n + 1, place});
        }
        if (!m_showCodes)
            return;
        for (const int memo : std::as_const(m_source.memoPositions)) {
            const int position = m_source.toDocument(memo);
            if (!inStretch(position))
                continue;
            const LinePlace place = placeOf(position);
            if (place.page < pageCount)
                memosOnPage[place.page].append(place);
        }
        for (int i = 0; i < m_source.codings.size(); ++i) {
            const auto& coding = m_source.codings.at(i);
            const int start = m_source.toDocument(coding.start);
            // finish is exclusive, so the last character covered is one before it: 10 to 20 ends
            // at 19. An empty coding falls back to its start and still gets a bar.
            const int end = m_source.toDocument(std::max(coding.start, coding.finish - 1));
            if (start >= stretch.End() || end < stretch.Start())
                continue;
            KeepWaitWindowPainted();
            // A coding that began or goes on in another stretch runs the
            // text column's height on this one's pages.
            const bool startsHere = start >= stretch.Start();
            const bool endsHere = end < stretch.End();
            const LinePlace from = startsHere ? placeOf(start) : LinePlace();
            LinePlace to;
            to.page = pageCount - 1;
            if (endsHere)
                to = placeOf(end);
            for (int page = from.page; page <= std::min(to.page, pageCount - 1); ++page) {
                Bar bar;
                bar.index = i;
                // Lanes count from 1; lane 0 would put the bar on the column's right edge.
                bar.lane = std::max(1, coding.lane);
                bar.colour = coding.colour;
                // 2 marks the page where the coding starts, 4 the one where it ends. A coding over
                // three pages gets 2, 0 and 4, one within a single page gets 6. Without the flag,
                // that end of the bar runs to the edge of the text column.
                bar.flags = (startsHere && from.page == page ? 2 : 0) | (endsHere && to.page == page ? 4 : 0);
                bar.top = (bar.flags & 2) ? top + from.top : columns.text.top();
                bar.bottom = (bar.flags & 4) ? top + to.bottom : columns.text.bottom();
                // Centres the label's row on the bar: from 100 to 300 with a row of 40 it starts
                // at 180.
                bar.labelY = (bar.top + bar.bottom) / 2 - columns.numberHeight / 2;
                codingsOnPage[page].append(bar);
            }
        }
    };

    const QString date = PrintDateText();
    const int printed = PrintTextPages(printer, *m_source.text, QSizeF(columns.text.size()),
                                       [&](QPainter& painter, const PrintStretches& stretch, int index) {
        // Must come before any list is read, as the lists hold the pages of one stretch only.
        if (placedStretch != stretch.Number()) {
            placeStretch(stretch);
            placedStretch = stretch.Number();
        }
        // Counts from 0 across all stretches; the header prints it plus one, while m_printedBars
        // uses it as it is.
        const int pageNumber = stretch.FirstPage() + index;
        frame.DrawHeaderFooter(painter, m_source.title, date, pageNumber + 1);
        DrawDocumentPage(painter, stretch.Layout(), index, columns.text);

        painter.save();
        painter.setFont(numberFont);
        painter.fillRect(columns.numbers, QColor(210, 210, 210));
        painter.setPen(Qt::black);
        for (const auto& [n, place] : std::as_const(numbersOnPage[index])) {
            // On the baseline of the paragraph's first line, right-aligned
            // 1 mm inside the column.
            const QString number = QString::number(n);
            painter.drawText(QPoint(columns.numbers.right() - mm - numberMetrics.horizontalAdvance(number),
                                    top + place.baseline),
                             number);
        }
        if (m_showCodes) {
            painter.fillRect(columns.memos, QColor(235, 235, 235));
            painter.setPen(QPen(QColor(200, 200, 60), std::max(1, mm / 8)));
            painter.setBrush(QColor(255, 255, 160));
            for (const LinePlace& place : std::as_const(memosOnPage[index]))
                painter.drawRect(QRect(QPoint(columns.memos.left() + mm, top + place.top + mm / 2),
                                       QPoint(columns.memos.right() - mm, top + place.top + 4 * mm)));
            // A copy, so that the shifted labels go into what is drawn and recorded while the
            // placed bars stay as they were.
            QList<Bar> bars = codingsOnPage[index];
            SeparateLabels(bars, columns.numberHeight);
            for (const Bar& bar : std::as_const(bars)) {
                const QColor colour = ToColour(bar.colour);
                painter.setPen(QPen(colour, std::max(1, columns.laneWidth / 6)));
                painter.setBrush(Qt::NoBrush);
                // Lanes run leftwards from the column's right edge: with lanes 60 wide and the
                // edge at 1000, lane 2 stands at 880.
                const int x = columns.codes.right() - columns.laneWidth * bar.lane;
                const int r = 2 * columns.laneWidth / 7;
                const int middle = (bar.top + bar.bottom) / 2;
                painter.drawLine(x, bar.top, x, middle - r);
                painter.drawEllipse(QPoint(x, middle), r, r);
                painter.drawLine(x, middle + r, x, bar.bottom);
                // The short hooks appear only where the coding really starts or ends, so a bar end
                // without one shows that it goes on on another page.
                if (bar.flags & 2)
                    painter.drawLine(x, bar.top, x + r / 2, bar.top);
                if (bar.flags & 4)
                    painter.drawLine(x, bar.bottom, x + r / 2, bar.bottom);
                const QRect labelArea(QPoint(columns.codes.left(), bar.labelY),
                                      QPoint(columns.codes.right() - (bar.labelLane + 1) * columns.laneWidth,
                                             bar.labelY + columns.numberHeight));
                // Only the label is left out when the lanes use up the column; the bar itself is
                // already drawn.
                if (labelArea.width() <= 0)
                    continue;
                const QString label =
                    numberMetrics.elidedText(m_source.codings.at(bar.index).label, Qt::ElideRight, labelArea.width());
                QRect textArea = numberMetrics.boundingRect(labelArea, int(Qt::AlignRight | Qt::AlignTop), label);
                // White goes under the shortened text only and stays inside the label area, so the
                // bars to its right are not painted over.
                painter.fillRect(textArea.intersected(labelArea), Qt::white);
                painter.setPen(colour);
                painter.drawText(labelArea, int(Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine), label);
            }
            m_printedBars.insert(pageNumber, bars);
        }
        painter.restore();
    });
    m_pagesPrinted = std::max(0, printed);
    return printed >= 0;
}
