#include "foundation/sharedtexts.h"
#include "ui/printengine.h"

#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/files/completesavefile.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int kPrintTitleText = SharedText::ProjectTitle;   ///< "%1" the project's name
constexpr int kPrintNotStartedText = 193412;   ///< "%1" the printer or file
constexpr int kPrintingPageText = 218176;     ///< "%1" the page
constexpr int kPreparingPrintText = 218177;
constexpr int kPrintingPageOfText = 219200;   ///< "%1" the page, "%2" the last page printed
constexpr int kPrintNotLaidOutText = 218100;   ///< "%1" the printer or file, "%2" the pages printed
constexpr int kPrintPageRefusedText = 218101;  ///< "%1" the printer or file, "%2" the pages printed
constexpr int kPrintNotFinishedText = 218102;  ///< "%1" the printer or file
constexpr int kPrintFileNotWrittenText = 218182;   ///< "%1" the file, "%2" the reason

PrintDialogRunner& InstalledRunner()
{
    static PrintDialogRunner runner;
    return runner;
}

bool PlatformPrintDialog(QPrinter& printer, QWidget* parent)
{
    // The job's title may hold any character ("Project: small"); the file
    // name proposed from it may not. The platform's dialog proposes its own
    // from the title too, so it sees the file name's form until it closes.
    const QString title = printer.docName();
    QString name = title.isEmpty() ? QStringLiteral("print") : title;
    SanitizeFileName(name);
    // Printing to a PDF file is always offered; without a printer it is
    // where the print goes unless the user chooses otherwise.
    if (QPrinterInfo::availablePrinters().isEmpty() && printer.outputFileName().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name + QStringLiteral(".pdf")));
    }
    printer.setDocName(name);
    QPrintDialog dialog(&printer, parent);
    // No selection: the engines print whole texts.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    printer.setDocName(title);
    return accepted;
}

enum Alignment { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

Qt::Alignment ToQt(int alignment)
{
    switch (alignment) {
    case AlignCentre: return Qt::AlignHCenter;
    case AlignRight: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

void DrawLine(QPainter& painter, const QRect& area, int alignment, const QString& text)
{
    if (!text.isEmpty())
        painter.drawText(area, int(ToQt(alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip), text);
}

QString PrinterPlace(const QPrinter& printer)
{
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

/// Where the pages of a print go. A printer takes them itself. A print
/// into a file is written beside it and put in its place only once whole:
/// the printer's own file writer neither reports a failed write nor
/// removes what it wrote, so a full disk left a cut file in the place of
/// an old one.
class PrintOutput {
public:
    explicit PrintOutput(QPrinter& printer) : m_printer(printer)
    {
        if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
            return;
        m_file = std::make_unique<CompleteSaveFile>(printer.outputFileName());
        if (!m_file->open(QIODevice::WriteOnly))
            return;
        m_writer = std::make_unique<QPdfWriter>(m_file.get());
        m_writer->setResolution(printer.resolution());
        m_writer->setPageLayout(printer.pageLayout());
        m_writer->setTitle(printer.docName());
        m_writer->setCreator(printer.creator());
        m_writer->setPdfVersion(QPagedPaintDevice::PdfVersion(printer.pdfVersion()));
    }

    /// Starts the job; false (and told) when it could not start.
    bool Begin(QPainter& painter)
    {
        QPaintDevice* device = m_writer ? static_cast<QPaintDevice*>(m_writer.get()) : &m_printer;
        if ((!m_file || m_writer) && painter.begin(device))
            return true;
        // A file refused before it was opened (a project in use, another
        // file's log) says why.
        const QString refused = m_file && m_file->TargetRefused() ? m_file->errorString() : QString();
        m_writer.reset();
        m_file.reset();
        if (!refused.isEmpty())
            ShowMessage(LoadString(kPrintFileNotWrittenText).arg(PrinterPlace(m_printer), refused), MessageKind::Error);
        else
            ShowMessage(LoadString(kPrintNotStartedText).arg(PrinterPlace(m_printer)), MessageKind::Error);
        return false;
    }
    bool NewPage() { return m_writer ? m_writer->newPage() : m_printer.newPage(); }
    /// Ends the job; false (and told) when it could not be finished. A
    /// file is then not put in place.
    bool End(QPainter& painter)
    {
        const bool ended = painter.end();
        if (!m_writer) {
            if (!ended)
                ShowMessage(LoadString(kPrintNotFinishedText).arg(PrinterPlace(m_printer)), MessageKind::Error);
            return ended;
        }
        m_writer.reset();
        if (ended && m_file->CommitComplete())
            return true;
        const QString reason = m_file->errorString();
        m_file.reset();
        ShowMessage(LoadString(kPrintFileNotWrittenText).arg(PrinterPlace(m_printer), reason), MessageKind::Error);
        return false;
    }
    /// Ends a job stopped on the way: what was printed stays, a file in its
    /// place when it could be written whole. The stop itself is told.
    void Stop(QPainter& painter)
    {
        painter.end();
        m_writer.reset();
        if (m_file && !m_file->CommitComplete())
            m_file.reset();
    }
    /// Ends a job the user cancelled: a file is not written (an old one
    /// stays as it was), a printer's job is aborted.
    void Cancel(QPainter& painter)
    {
        if (!m_writer)
            m_printer.abort();
        painter.end();
        m_writer.reset();
        m_file.reset();
    }

private:
    QPrinter& m_printer;
    std::unique_ptr<CompleteSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

PrintStretches::Limits& StretchLimits()
{
    static PrintStretches::Limits limits;
    return limits;
}

/// Keeps a stretch's layout from laying out on its own timer. That timer
/// runs whenever the wait window lets events through and then lays out up
/// to 200,000 characters at once, far longer than the window may go
/// unpainted; and where it stopped now and then moved a line to the next
/// page, so the pages hung on how often the window was painted. Held, the
/// layout goes on only where the print asks, always in the same steps.
class TimerHold : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Timer || QObject::eventFilter(watched, event);
    }
};

}  // namespace

PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner)
{
    return std::exchange(InstalledRunner(), std::move(runner));
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    const PrintDialogRunner& runner = InstalledRunner();
    return runner ? runner(printer, parent) : PlatformPrintDialog(printer, parent);
}

QString PrintTitle(const QString& projectPath)
{
    return LoadString(kPrintTitleText).arg(QFileInfo(projectPath).completeBaseName());
}

QString PrintDateText()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// ---- Page frame ------------------------------------------------------------------------

void PrintPageFrame::SetUp(QPrinter& printer)
{
    page = QRect(QPoint(0, 0), printer.pageLayout().fullRectPixels(printer.resolution()).size());
    pixelsPerMm = std::max(1, int(printer.logicalDpiX() * 0.03937));
    top = 15 * pixelsPerMm;
    right = 15 * pixelsPerMm;
    bottom = 25 * pixelsPerMm;
    left = 10 * pixelsPerMm;
    // The header's size from the line "00" takes in 10 points: 12 points
    // for each 3 mm of it, so its lines stand 3.6 mm high on any printer.
    QFont measure(QStringLiteral("Arial"));
    measure.setPointSizeF(10);
    const int sampleHeight =
        std::max(1, QFontMetrics(measure, &printer).size(Qt::TextSingleLine, QStringLiteral("00")).height());
    headerFont = QFont(QStringLiteral("Arial"));
    headerFont.setPointSizeF(std::max(1.0, 12.0 * 3 * pixelsPerMm / sampleHeight));
    content = page.adjusted(left, top, -right, -bottom);
}

PrintPageFrame::Places PrintPageFrame::PlacesFor(bool headerText, int headerAlignment, bool footerText,
                                                 int footerAlignment)
{
    Places places;
    if (headerText && headerAlignment == AlignLeft)
        places.title = AlignCentre;
    else if (headerText && headerAlignment == AlignRight)
        places.date = AlignCentre;
    if (footerText)
        places.number = footerAlignment == AlignRight ? AlignLeft : AlignRight;
    return places;
}

void PrintPageFrame::DrawHeaderFooter(QPainter& painter, const QString& title, const QString& date,
                                      int pageNumber) const
{
    const QString headerText = g_prnexpOptions.GetString(PrnexpOption::HeaderText);
    const int headerAlignment = g_prnexpOptions.GetInt(PrnexpOption::HeaderAlignment);
    const QString footerText = g_prnexpOptions.GetString(PrnexpOption::FooterText);
    const int footerAlignment = g_prnexpOptions.GetInt(PrnexpOption::FooterAlignment);
    const Places places = PlacesFor(!headerText.isEmpty(), headerAlignment, !footerText.isEmpty(), footerAlignment);
    painter.save();
    painter.setFont(headerFont);
    painter.setPen(Qt::black);
    if (top > 0) {
        QRect header(page.left() + left, page.top(), page.width() - left - right, top);
        header.setTop(header.top() + header.height() / 3);
        DrawLine(painter, header, places.title, title);
        DrawLine(painter, header, places.date, date);
        DrawLine(painter, header, headerAlignment, headerText);
    }
    if (bottom > 0) {
        QRect footer(page.left() + left, page.bottom() - bottom, page.width() - left - right, bottom);
        footer.setTop(footer.top() + footer.height() / 3);
        DrawLine(painter, footer, places.number, QString::number(pageNumber));
        DrawLine(painter, footer, footerAlignment, footerText);
    }
    painter.restore();
}

// ---- Laying a text out on pages ---------------------------------------------------

namespace {

/// The paragraph of the top level that runs onto a page from the one
/// before: a line of it above the page, one on it. Invalid when there is
/// none.
QTextBlock RunningOnto(QTextDocument& laidOut, qreal pageTop)
{
    const int hit = laidOut.documentLayout()->hitTest(QPointF(1, pageTop + 1), Qt::FuzzyHit);
    if (hit < 0)
        return {};
    const QTextBlock found = laidOut.findBlock(hit);
    for (const QTextBlock& block : {found, found.previous()}) {
        if (!block.isValid() || laidOut.frameAt(block.position()) != laidOut.rootFrame())
            continue;
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const qreal top = lines->position().y() + lines->lineAt(0).y();
        const QRectF box = lines->boundingRect().translated(lines->position());
        if (top < pageTop - 0.5 && box.bottom() > pageTop + 0.5)
            return block;
    }
    return {};
}

}  // namespace

void DrawDocumentPage(QPainter& painter, QTextDocument& laidOut, int index, const QRect& target)
{
    const qreal height = laidOut.pageSize().height();
    const qreal width = laidOut.pageSize().width();
    const qreal pageTop = index * height;
    // Half a pixel in from both page ends: a line moved onto the next page
    // starts exactly at this page's end, and would otherwise be drawn here
    // too (clipped from sight, but still in the printed file's text).
    const qreal from = pageTop + 0.5;
    const qreal to = pageTop + height - 0.5;
    painter.save();
    painter.setClipRect(target);
    painter.translate(target.left(), target.top() - pageTop);
    painter.setPen(Qt::black);
    // The layout draws a paragraph from the last of its lines wholly above
    // the clip: a paragraph that runs onto this page from the one before
    // had its line at that page's foot drawn here again, out of sight but
    // in the printed file's text (found and copied twice). Its lines on
    // this page are drawn one by one, the rest of the page below it.
    qreal restFrom = from;
    if (const QTextBlock runningOn = RunningOnto(laidOut, pageTop); runningOn.isValid()) {
        const QTextLayout* lines = runningOn.layout();
        const QRectF box = lines->boundingRect().translated(lines->position());
        if (const QBrush background = runningOn.blockFormat().background(); background.style() != Qt::NoBrush)
            painter.fillRect(box, background);
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal top = lines->position().y() + line.y();
            if (top >= pageTop - 0.5 && top < to)
                line.draw(&painter, lines->position());
        }
        restFrom = std::max(restFrom, box.bottom() + 0.5);
    }
    if (restFrom < to) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, restFrom, width, to - restFrom);
        context.palette.setColor(QPalette::Text, Qt::black);
        laidOut.documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

QPair<int, int> PrintedPageRange(const QPrinter& printer, int count)
{
    int first = 0;
    int last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, std::max(printer.toPage(), printer.fromPage()) - 1);
    }
    return {first, last};
}

bool ChoosePrinter(QPrinter& printer, const QString& title, QWidget* parent)
{
    // The page frame lays its margins out from the sheet's edges.
    printer.setFullPage(true);
    printer.setDocName(title);
    return RunPrintDialog(printer, parent);
}

PrintStretches::Limits PrintStretches::SetLimits(const Limits& limits)
{
    return std::exchange(StretchLimits(), limits);
}

PrintStretches::PrintStretches(const QTextDocument& source, QPrinter& printer, const QSizeF& pageSize)
    : m_source(source), m_printer(printer), m_pageSize(pageSize)
{
    for (auto it = source.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            m_items.append({frame->firstPosition() - 1, true});
        } else {
            m_items.append({it.currentBlock().position(), false});
            m_hasLists = m_hasLists || it.currentBlock().textList();
        }
    }
}

PrintStretches::~PrintStretches() = default;

std::unique_ptr<QTextDocument> PrintStretches::LayOut(int start, int end) const
{
    QTextCursor selection(const_cast<QTextDocument*>(&m_source));
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    auto layout = std::make_unique<QTextDocument>();
    layout->setDefaultFont(m_source.defaultFont());
    layout->setDefaultTextOption(m_source.defaultTextOption());
    layout->setDefaultStyleSheet(m_source.defaultStyleSheet());
    layout->setIndentWidth(m_source.indentWidth());
    layout->setUseDesignMetrics(m_source.useDesignMetrics());
    // A piece at a time, each ending before a paragraph, so that a shown
    // wait window keeps painting: the separator at a piece's end brings the
    // next paragraph's formats along, and the next piece's text goes into
    // it. A list could be split into two, so a text with lists goes whole.
    QTextCursor into(layout.get());
    const qsizetype piece = std::max(1, StretchLimits().piece);
    for (int from = start;;) {
        int to = end;
        if (!m_hasLists && end - from > piece) {
            // After a paragraph, before one: not next to a table.
            qsizetype seam = std::lower_bound(m_items.cbegin(), m_items.cend(), from + piece,
                                              [](const Item& item, qsizetype position) { return item.start < position; }) -
                             m_items.cbegin();
            while (seam < m_items.size() && (m_items.at(seam).frame || (seam > 0 && m_items.at(seam - 1).frame)))
                ++seam;
            if (seam < m_items.size() && m_items.at(seam).start < end)
                to = m_items.at(seam).start;
        }
        selection.setPosition(from);
        selection.setPosition(to, QTextCursor::KeepAnchor);
        into.movePosition(QTextCursor::End);
        into.insertFragment(QTextDocumentFragment(selection));
        if (to >= end)
            break;
        from = to;
        KeepWaitWindowPainted();
    }
    // A fragment carries no format for the paragraph it is pasted into,
    // nor the pictures, which the source keeps as its resources.
    const QTextBlock sourceFirst = m_source.findBlock(start);
    if (sourceFirst.isValid() && sourceFirst.position() == start) {
        QTextCursor head(layout->begin());
        head.setBlockFormat(sourceFirst.blockFormat());
        head.setBlockCharFormat(sourceFirst.charFormat());
    }
    for (QTextBlock block = layout->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant picture = m_source.resource(QTextDocument::ImageResource, name);
            if (picture.isValid())
                layout->addResource(QTextDocument::ImageResource, name, picture);
        }
    layout->documentLayout()->installEventFilter(new TimerHold(layout.get()));
    layout->documentLayout()->setPaintDevice(&m_printer);
    layout->setDocumentMargin(0);
    layout->setPageSize(m_pageSize);
    return layout;
}

qreal PrintStretches::LaidOutHeight(QTextDocument& layout)
{
    QAbstractTextDocumentLayout* laying = layout.documentLayout();
    // Laying out a long stretch takes seconds. The place of a block lays
    // the text out up to it: a few milliseconds a part, a shown wait
    // window keeps painting in between. Where the parts end moves no line:
    // the layout goes on in its own steps whatever place is asked for.
    if (GetWaitWindow()) {
        constexpr int kStepCharacters = 10'000;
        int next = kStepCharacters;
        for (QTextBlock block = layout.begin(); block.isValid(); block = block.next()) {
            if (block.position() < next)
                continue;
            laying->blockBoundingRect(block);
            KeepWaitWindowPainted();
            next = block.position() + kStepCharacters;
        }
    }
    return laying->documentSize().height();
}

QPair<qsizetype, int> PrintStretches::CutBefore(qsizetype first, qsizetype last) const
{
    // Before the first item that reaches a page, where that item is a
    // paragraph starting on the page; the last page first.
    const qreal pageHeight = m_pageSize.height();
    QList<QPair<qreal, qreal>> extents;   // top and bottom of each item of the layout
    QList<bool> frames;
    QAbstractTextDocumentLayout* layout = m_layout->documentLayout();
    for (auto it = m_layout->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF box = layout->frameBoundingRect(frame);
            extents.append({box.top(), box.bottom()});
        } else {
            // A paragraph's box stands where it began, before the page
            // end: its lines, pushed onto the next page, are offset in it.
            const qreal top = layout->blockBoundingRect(it.currentBlock()).top();
            const QRectF lines = it.currentBlock().layout()->boundingRect();
            extents.append({top + lines.top(), top + lines.bottom()});
        }
        frames.append(it.currentFrame() != nullptr);
    }
    for (int page = m_layout->pageCount() - 1; page >= 1; --page) {
        const qreal pageTop = page * pageHeight;
        qsizetype i = 0;
        while (i < extents.size() && extents.at(i).second <= pageTop + 0.5)
            ++i;
        if (i > 0 && i < extents.size() && first + i <= last && !frames.at(i) && extents.at(i).first >= pageTop - 0.5)
            return {i, page};
    }
    return {0, 0};
}

bool PrintStretches::Next()
{
    if (m_failed || m_next >= m_items.size())
        return false;
    const Limits& limits = StretchLimits();
    m_firstPage += m_pageCount;
    m_pageCount = 0;
    m_layout.reset();
    ++m_number;

    const qsizetype first = m_next;
    m_start = m_items.at(first).start;
    std::unique_ptr<QTextDocument> uncut;   // the last try that had no place to cut
    qsizetype uncutLast = 0;
    for (qint64 growth = 1;; growth *= 2) {
        // The items of the stretch; it ends before a paragraph, never
        // before a table, so that the next one starts as a text does.
        qsizetype last = first + 1;
        while (last < m_items.size()
               && ((last - first < growth * limits.items
                    && m_items.at(last).start - m_start < growth * limits.characters)
                   || m_items.at(last).frame))
            ++last;
        const bool final = last >= m_items.size();
        m_layout = LayOut(m_start, final ? std::max(m_start, m_source.characterCount() - 1) : m_items.at(last).start);
        const qreal height = LaidOutHeight(*m_layout);
        const int pages = m_layout->pageCount();
        if (!(height > 0) || height > limits.height || pages <= 0 || m_pageSize.height() <= 0) {
            if (!uncut) {
                m_layout.reset();
                m_failed = true;
                return false;
            }
            // Grown too far: the stretch before prints whole.
            m_layout = std::move(uncut);
            last = uncutLast;
        } else if (!final) {
            const auto [cut, page] = CutBefore(first, last);
            KeepWaitWindowPainted();
            if (cut > 0) {
                m_pageCount = page;
                m_next = first + cut;
                m_end = m_items.at(m_next).start;
                return true;
            }
            uncut = std::move(m_layout);
            uncutLast = last;
            continue;
        }
        m_pageCount = m_layout->pageCount();
        m_next = last;
        m_end = m_next < m_items.size() ? m_items.at(m_next).start : m_source.characterCount();
        return true;
    }
}

int PrintPages(QPrinter& printer, int count, const std::function<void(QPainter& painter, int index)>& drawPage)
{
    const auto [first, last] = PrintedPageRange(printer, count);
    return PrintPageSpan(printer, first, last, [&drawPage](QPainter& painter, int index) {
        drawPage(painter, index);
        return true;
    });
}

int PrintPageSpan(QPrinter& printer, int first, int last,
                  const std::function<bool(QPainter& painter, int index)>& drawPage)
{
    QPainter painter;
    PrintOutput output(printer);
    if (!output.Begin(painter))
        return -1;
    int printed = 0;
    const WaitWindowScope waiting(LoadString(kPreparingPrintText));
    const WaitCancelScope cancellable;
    const QString progress = LoadString(kPrintingPageOfText);
    for (int index = first; index <= last; ++index) {
        SetWaitText(progress.arg(index + 1).arg(last + 1));
        if (WaitCancelAsked()) {
            output.Cancel(painter);
            return -1;
        }
        if (index > first && !output.NewPage()) {
            output.Stop(painter);
            ShowMessage(LoadString(kPrintPageRefusedText).arg(PrinterPlace(printer), QString::number(printed)), MessageKind::Error);
            return -1;
        }
        if (!drawPage(painter, index)) {
            if (WaitCancelAsked()) {
                output.Cancel(painter);
                return -1;
            }
            output.Stop(painter);
            return -1;
        }
        ++printed;
    }
    if (WaitCancelAsked()) {
        output.Cancel(painter);
        return -1;
    }
    return output.End(painter) ? printed : -1;
}

int PrintTextPages(QPrinter& printer, const QTextDocument& text, const QSizeF& pageSize,
                   const std::function<void(QPainter& painter, const PrintStretches& stretch, int index)>& drawPage)
{
    QPainter painter;
    PrintOutput output(printer);
    if (!output.Begin(painter))
        return -1;
    int printed = 0;
    const auto [first, last] = PrintedPageRange(printer, std::numeric_limits<int>::max());
    const WaitWindowScope waiting(LoadString(kPreparingPrintText));
    const WaitCancelScope cancellable;
    const QString progress = LoadString(kPrintingPageText);
    const QString progressOf = LoadString(kPrintingPageOfText);
    PrintStretches stretches(text, printer, pageSize);
    while (stretches.FirstPage() + stretches.PageCount() <= last && stretches.Next()) {
        // The count of pages is known once the last stretch is laid out.
        const int lastPage = stretches.AtEnd() ? std::min(last, stretches.FirstPage() + stretches.PageCount() - 1) : -1;
        for (int index = 0; index < stretches.PageCount(); ++index) {
            const int page = stretches.FirstPage() + index;
            if (page < first || page > last)
                continue;
            SetWaitText(lastPage >= 0 ? progressOf.arg(page + 1).arg(lastPage + 1) : progress.arg(page + 1));
            if (WaitCancelAsked()) {
                output.Cancel(painter);
                return -1;
            }
            if (printed > 0 && !output.NewPage()) {
                output.Stop(painter);
                ShowMessage(LoadString(kPrintPageRefusedText).arg(PrinterPlace(printer), QString::number(printed)),
                            MessageKind::Error);
                return -1;
            }
            drawPage(painter, stretches, index);
            ++printed;
        }
    }
    if (WaitCancelAsked()) {
        output.Cancel(painter);
        return -1;
    }
    if (stretches.Failed()) {
        output.Stop(painter);
        ShowMessage(LoadString(kPrintNotLaidOutText).arg(PrinterPlace(printer), QString::number(printed)), MessageKind::Error);
        return -1;
    }
    return output.End(painter) ? printed : -1;
}

// ---- The engine ------------------------------------------------------------------------

CPrintEngine::CPrintEngine(QString title, QString dateText, QWidget* parent)
    : m_title(std::move(title)), m_dateText(std::move(dateText)), m_parent(parent)
{
    m_edit.LimitText(10'000'000);
}

CPrintEngine::~CPrintEngine() = default;

bool CPrintEngine::Print(CRichEditCtrlEx* source)
{
    m_pagesPrinted = 0;
    if (source) {
        QByteArray rtf;
        source->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
        m_edit.StreamInRtf(&rtf, false);
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter(printer, m_title, m_parent))
        return false;
    PrintPageFrame frame;
    frame.SetUp(printer);
    const int printed = PrintTextPages(printer, *m_edit.GetDocument(), QSizeF(frame.content.size()),
                                       [&](QPainter& painter, const PrintStretches& stretch, int index) {
                                           frame.DrawHeaderFooter(painter, m_title, m_dateText,
                                                                  stretch.FirstPage() + index + 1);
                                           DrawDocumentPage(painter, stretch.Layout(), index, frame.content);
                                       });
    m_pagesPrinted = std::max(0, printed);
    return printed >= 0;
}
