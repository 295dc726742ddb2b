#pragma once

// Printing: the print dialog the program asks through, the page frame every
// print-out shares (margins, header and footer), and the engine that prints
// a rich text under that frame.

#include "platform/rtf/richeditctrlex.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

/// Shows the print dialog for the printer; false when the user cancelled.
/// The default is the platform's print dialog; tests install one that
/// prints into a PDF file or cancels.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
/// Installs a runner (an empty one brings the default back) and answers
/// the one installed before.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);
/// Asks the installed runner.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

/// The title of the project's print-outs, made from the project file's path.
QString PrintTitle(const QString& projectPath);

/// The current date as the print headers show it (date only, the user's
/// locale).
QString PrintDateText();

/// @short The frame of a printed page: margins of 15 mm at the top and the
/// right, 25 mm at the bottom and 10 mm at the left, a header line with
/// the title and the date, a footer line with the page number; the user's
/// own header and footer texts come from the print options.
struct PrintPageFrame {
    QRect page;             ///< the whole page, device pixels
    QRect content;          ///< the page less the margins
    int pixelsPerMm = 1;
    int top = 0, bottom = 0, left = 0, right = 0;   ///< margins, device pixels
    QFont headerFont;

    /// Measures the printer's page and makes the header font.
    void SetUp(QPrinter& printer);
    /// Where the texts of header and footer stand (0 left, 1 centre, 2
    /// right), given whether the user's texts are set and their places:
    /// without them the title goes left, the date right and the page
    /// number in the centre; a user text moves the one it would cover.
    struct Places {
        int title = 0;
        int date = 2;
        int number = 1;
    };
    static Places PlacesFor(bool headerText, int headerAlignment, bool footerText, int footerAlignment);
    /// Header and footer of one page (1-based number).
    void DrawHeaderFooter(QPainter& painter, const QString& title, const QString& date, int pageNumber) const;
};

/// @short Prints a rich text: the engine holds its own hidden rich edit,
/// which the caller fills (or hands a control to copy from), and prints it
/// page by page under a header of title and date after the print dialog.
class CPrintEngine {
public:
    CPrintEngine(QString title, QString dateText, QWidget* parent = nullptr);
    ~CPrintEngine();
    CPrintEngine(const CPrintEngine&) = delete;
    CPrintEngine& operator=(const CPrintEngine&) = delete;

    /// The text to print.
    CRichEditCtrlEx& RichEdit() { return m_edit; }
    /// Copies the source's text into the engine's first (when given), then
    /// prints after the print dialog. False when the dialog was cancelled
    /// or the printer could not be started.
    bool Print(CRichEditCtrlEx* source = nullptr);
    /// The pages printed by the last Print.
    int PagesPrinted() const { return m_pagesPrinted; }

private:
    QString m_title;
    QString m_dateText;
    QWidget* m_parent;
    CRichEditCtrlEx m_edit;
    int m_pagesPrinted = 0;
};

/// @short A text laid out for the printer a stretch at a time. One layout of
/// a long text overflows the layout's coordinates after a few thousand
/// pages (and keeps every line of it at once), so stretches of bounded size
/// are laid out one after the other. A stretch gives up its last page: the
/// next stretch starts with the first paragraph that reaches that page, so
/// no half-filled page stands between two stretches.
class PrintStretches {
public:
    /// How large a stretch grows; tests make them small.
    struct Limits {
        int characters = 200'000;
        int items = 4'000;                ///< paragraphs and tables
        qreal height = 16'000'000;        ///< laid-out device pixels, well inside the layout's range
        int piece = 400'000;              ///< characters copied into a layout at a time
    };
    static Limits SetLimits(const Limits& limits);

    PrintStretches(const QTextDocument& source, QPrinter& printer, const QSizeF& pageSize);
    ~PrintStretches();
    PrintStretches(const PrintStretches&) = delete;
    PrintStretches& operator=(const PrintStretches&) = delete;

    /// Lays the next stretch out; false at the end of the text or when the
    /// stretch could not be laid out (Failed).
    bool Next();
    bool Failed() const { return m_failed; }

    /// The stretch laid out last, its pages of the content's size.
    QTextDocument& Layout() const { return *m_layout; }
    /// Its pages to print (its first is page FirstPage of the whole print).
    int PageCount() const { return m_pageCount; }
    int FirstPage() const { return m_firstPage; }
    /// The source positions on its pages: from Start up to End; a position
    /// p of them is Start + p in Layout.
    int Start() const { return m_start; }
    int End() const { return m_end; }
    /// Counts up with every stretch laid out.
    int Number() const { return m_number; }
    /// True when the stretch laid out last ends the text.
    bool AtEnd() const { return m_next >= m_items.size(); }

private:
    struct Item {
        int start = 0;
        bool frame = false;
    };
    /// A copy of the source from `start` up to `end`, laid out in pages.
    std::unique_ptr<QTextDocument> LayOut(int start, int end) const;
    /// Where the layout of items `first` up to `last` gives its last pages
    /// to the next stretch: the item (counted from `first`) it starts with
    /// and the page it stood on; item 0 when there is no such place.
    QPair<qsizetype, int> CutBefore(qsizetype first, qsizetype last) const;
    const QTextDocument& m_source;
    QPrinter& m_printer;
    QSizeF m_pageSize;
    QList<Item> m_items;   ///< the source's paragraphs and tables at the top level
    bool m_hasLists = false;
    qsizetype m_next = 0;  ///< the item the next stretch starts with
    /// The height of the stretch's document, laid out whole.
    static qreal LaidOutHeight(QTextDocument& layout);

    std::unique_ptr<QTextDocument> m_layout;
    int m_pageCount = 0;
    int m_firstPage = 0;
    int m_start = 0;
    int m_end = 0;
    int m_number = 0;
    bool m_failed = false;
};
/// Draws page `index` (0-based) of a stretch's layout (PrintStretches) into
/// the rectangle.
void DrawDocumentPage(QPainter& painter, QTextDocument& laidOut, int index, const QRect& target);
/// The 0-based pages to print of `count` after the dialog's page range.
QPair<int, int> PrintedPageRange(const QPrinter& printer, int count);
/// Readies the printer for a job named `title` and asks the print dialog;
/// false when it was cancelled.
bool ChoosePrinter(QPrinter& printer, const QString& title, QWidget* parent);
/// Prints the pages of the dialog's range out of `count`, a new sheet
/// between two: `drawPage` draws the 0-based page. The pages printed, or
/// -1 when the printer could not be started or the print stopped (both
/// told to the user) or the user cancelled it (as PrintPageSpan).
int PrintPages(QPrinter& printer, int count, const std::function<void(QPainter& painter, int index)>& drawPage);
/// Prints the 0-based pages `first` up to `last`, a new sheet between two,
/// under the wait window, which counts them ("page N of M") and offers its
/// Cancel. `drawPage` draws a page; false when it could not, and then the
/// print stops there, what was printed stays and the caller tells why
/// (unless the user cancelled meanwhile). A cancelled print writes no file
/// (an old one stays as it was) and aborts a printer's job. The pages
/// printed, or -1 when the printer could not be started (told), a page was
/// refused (told) or not drawn, or the print was cancelled.
int PrintPageSpan(QPrinter& printer, int first, int last,
                  const std::function<bool(QPainter& painter, int index)>& drawPage);
/// Prints a text laid out a stretch at a time, the pages of the dialog's
/// range: `drawPage` draws the stretch's page (0-based within the stretch).
/// The pages printed, or -1 when the printer could not be started or the
/// print stopped (both told to the user) or the user cancelled it (no file
/// written, a printer's job aborted). The wait window counts the pages, of
/// their number once the last stretch is laid out.
int PrintTextPages(QPrinter& printer, const QTextDocument& text, const QSizeF& pageSize,
                   const std::function<void(QPainter& painter, const PrintStretches& stretch, int index)>& drawPage);
