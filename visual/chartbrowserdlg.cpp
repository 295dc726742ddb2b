/*
 * Shows one of six chart variants as a grid under a toolbar, with a slider that hides leading
 * columns. The id lists, rows and tables must be in place before OnInitDialog, which reads the
 * stored settings, sets up the slider and has LoadGrid fill m_data, the structure the grid works
 * on. Toolbar commands go through RunCommand, which either changes a display setting in place or
 * asks the owner for new figures through Send. The owner also supplies item names, to the grid and
 * to the exports alike. Settings are written back to the profile under a section for the variant.
 */
#include "foundation/sharedtexts.h"
#include "visual/chartbrowserdlg.h"

#include "document/listnotifyinfo.h"
#include "foundation/filehelpers.h"
#include "foundation/help.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "foundation/stringstore.h"
#include "foundation/uiservices.h"
#include "panes/listids.h"
#include "panes/objtreectrl.h"
#include "platform/profile/privateprofile.h"
#include "ui/commandtoolbar.h"
#include "ui/windowpicture.h"
#include "visual/chartoptiondlgs.h"
#include "visual/charttableexport.h"
#include "exchange/exchangeids.h"
#include "exchange/tableexports.h"
#include "foundation/options.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCommandTextFlag = 1;   // GetString maps a command id to its text id
constexpr int kMinColumnWidth = 20;
constexpr int kGridMargin = 7;

struct VariantInfo {
    const char* placement;
    int titleTextId;
    int helpTopic;
};

// Indexed by the variant number, which BarOf and Display use as well, so the order must not change
// on its own: a row put in the middle would give the later variants another title, help topic and
// placement name.
constexpr VariantInfo kVariants[] = {
    {"dlgCM", 1008, 1034}, {"dlgCO", 1009, 1036}, {"dlgSEQ", 548, 1040},
    {"dlgTCC", 553, 1037}, {"dlgCRT", 666, 1047}, {"dlgTYP", 102233, 1051},
};
constexpr int kVariantCount = int(std::size(kVariants));

// Help topics of the code matrix opened by the inter-coder command.
constexpr int kInterCoderHelpWithCounter = 1014;
constexpr int kInterCoderHelp = 1015;

using namespace ChartCommand;
using namespace SharedCommand;

// The toolbars by variant, 0 a separator.
const QList<int> kCodeMatrixBar = {OpenInExcel, SaveToFile, SavePng, SecondOutput, 0, HeaderNarrow, HeaderCaptions,
                                   HeaderFitted, 0, CalcWhole, CalcPerColumn, CalcPerRow, 0, Numbers, Circles,
                                   DocumentCounter, 0, Recompute, 0, Help, 0, Close};
const QList<int> kRelationsBar = {OpenInExcel, SaveToFile, SavePng, 0, HeaderNarrow, HeaderCaptions, HeaderFitted, 0,
                                  Numbers, Near, Circles, DocumentCounter, 0, NearOptions, 0, Recompute, 0, Help, 0,
                                  Close};
const QList<int> kSequenceBar = {OpenInExcel, SaveToFile, SavePng, 0, Recompute, 0, Help, 0, Close};
const QList<int> kCrosstabBar = {OpenInExcel, SaveToFile, SavePng, SecondOutput, 0, CrosstabDocumentCounter, 0,
                                 ValueAbsolute, ValueRowPercent, ValueColumnPercent, 0, Recompute, 0, Help, 0, Close};
const QList<int> kTypologyBar = {OpenInExcel, OpenAsHtml, SaveToFile, 0, Recompute, 0, Help, 0, Close};

// Variants 2 and 3 share a bar, and UpdateToolBar then hides two of its buttons. A number out of
// range gets the bar of variant 0, as HelpTopic falls back to that variant's topic.
const QList<int>& BarOf(int variant)
{
    switch (variant) {
    case 1: return kRelationsBar;
    case 2:
    case 3: return kSequenceBar;
    case 4: return kCrosstabBar;
    case 5: return kTypologyBar;
    default: return kCodeMatrixBar;
    }
}

// These are the commands whose check mark UpdateToolBar sets. A new checkable command has to be
// added in both places, or its button shows whatever the last click left.
bool IsCheckable(int id)
{
    switch (id) {
    case HeaderNarrow: case HeaderCaptions: case HeaderFitted: case CalcWhole: case CalcPerColumn: case CalcPerRow:
    case Numbers: case Circles: case DocumentCounter: case Near: case CrosstabDocumentCounter: case ValueAbsolute:
    case ValueRowPercent: case ValueColumnPercent:
        return true;
    default:
        return false;
    }
}

/// Button pictures drawn in strokes, the same on every machine.
QIcon ToolIcon(int id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(40, 40, 40);
    p.setPen(QPen(ink, 1));
    // The three header pictures fill the same width, from x = 2 to 12: six bars of 1 start at 2,
    // 4, 6, 8, 10 and 12, three bars of 3 at 2, 6 and 10, two bars of 5 at 2 and 8.
    const auto bars = [&p, &ink](int count, int width) {
        for (int i = 0; i < count; ++i)
            p.fillRect(2 + i * (width + 1), 3, width, 10, ink);
    };
    switch (id) {
    case OpenInExcel: p.drawRect(1, 1, 13, 13); p.drawLine(1, 5, 14, 5); p.drawLine(6, 1, 6, 14); break;
    case SaveToFile: p.drawRect(1, 1, 13, 13); p.drawLine(4, 5, 11, 5); p.drawLine(4, 8, 11, 8); p.drawLine(4, 11, 9, 11); break;
    case SavePng: p.drawRect(1, 2, 13, 11); p.drawPolyline(QPolygon({{2, 12}, {6, 7}, {9, 10}, {11, 8}, {13, 12}})); break;
    case SecondOutput: p.drawRect(2, 1, 11, 14); p.drawLine(4, 4, 11, 4); p.drawLine(4, 7, 11, 7); break;
    case HeaderNarrow: bars(6, 1); break;
    case HeaderCaptions: bars(3, 3); break;
    case HeaderFitted: bars(2, 5); break;
    case CalcWhole: p.drawRect(1, 1, 13, 13); p.fillRect(4, 4, 8, 8, ink); break;
    case CalcPerColumn: p.drawRect(1, 1, 13, 13); p.fillRect(6, 2, 4, 12, ink); break;
    case CalcPerRow: p.drawRect(1, 1, 13, 13); p.fillRect(2, 6, 12, 4, ink); break;
    case Numbers: p.drawLine(4, 3, 4, 13); p.drawLine(3, 4, 4, 3); p.drawLine(8, 4, 12, 4); p.drawLine(12, 4, 8, 13); break;
    case Circles: p.setRenderHint(QPainter::Antialiasing); p.setBrush(ink); p.drawEllipse(3, 3, 10, 10); break;
    case DocumentCounter: p.drawRect(3, 1, 10, 14); p.drawLine(5, 5, 11, 5); p.drawLine(5, 8, 11, 8); p.drawLine(5, 11, 9, 11); break;
    case Near: p.drawRect(1, 5, 5, 6); p.drawRect(10, 5, 5, 6); p.drawLine(6, 8, 10, 8); break;
    case NearOptions: p.drawRect(2, 2, 12, 12); p.drawLine(5, 6, 11, 6); p.drawLine(5, 10, 11, 10); break;
    case CrosstabDocumentCounter: p.drawRect(3, 1, 10, 14); p.fillRect(5, 4, 6, 3, ink); break;
    case ValueAbsolute: p.drawLine(5, 2, 5, 14); p.drawLine(10, 2, 10, 14); p.drawLine(2, 6, 13, 6); p.drawLine(2, 10, 13, 10); break;
    case ValueRowPercent: p.drawEllipse(2, 2, 3, 3); p.drawEllipse(10, 10, 3, 3); p.drawLine(12, 2, 3, 13); p.drawLine(1, 15, 14, 15); break;
    case ValueColumnPercent: p.drawEllipse(2, 2, 3, 3); p.drawEllipse(10, 10, 3, 3); p.drawLine(12, 2, 3, 13); p.drawLine(15, 1, 15, 14); break;
    case OpenAsHtml: p.drawLine(5, 3, 1, 8); p.drawLine(1, 8, 5, 13); p.drawLine(10, 3, 14, 8); p.drawLine(14, 8, 10, 13); break;
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: the arc starts
    // at 30 degrees and runs for 300, which leaves a gap of 60 at the right.
    case Recompute: p.drawArc(2, 2, 12, 12, 30 * 16, 300 * 16); p.drawLine(13, 3, 13, 7); p.drawLine(13, 7, 9, 7); break;
    case Help: p.drawArc(4, 2, 8, 7, -90 * 16, 270 * 16); p.drawLine(8, 9, 8, 11); p.drawPoint(8, 14); break;
    case Close: p.drawLine(4, 4, 12, 12); p.drawLine(12, 4, 4, 12); break;
    default: break;
    }
    return QIcon(pixmap);
}

}  // namespace

MatrixRow ToMatrixRow(const TreeRow& row)
{
    MatrixRow m;
    m.id = row.id;
    m.hasParent = row.parentId != 0;
    // Levels are counted from 0 in the matrix and from 1 in the tree row: 3 becomes 2, while 0 and
    // 1 both become 0.
    m.level = std::max(0, row.level - 1);
    m.expanded = row.expanded;
    m.hasChildren = row.hasChildren;
    m.lineAbove = row.hasPrevious;
    m.siblingFollows = row.hasNext;
    // One line flag is taken for each ancestor, but no more than the row carries: a row at matrix
    // level 2 with five flags uses the first two, and one with a single flag uses that one.
    const int ancestors = std::min<int>(m.level, int(row.lineFlags.size()));
    m.ancestorLines.reserve(ancestors);
    for (int a = 0; a < ancestors; ++a)
        m.ancestorLines.append(row.lineFlags[size_t(a)] != 0);
    return m;
}

CChartBrowserDlg::CChartBrowserDlg(QWidget* parent, IChartBrowserOwner* owner, int variant)
    : CResizableDlgBase(kTemplateId, parent), m_owner(owner), m_variant(variant)
{
    // Closing deletes the window, so it has to be created with new and must not be touched by its
    // creator after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    if (variant >= 0 && variant < kVariantCount)
        m_strSection = QString::fromLatin1(kVariants[variant].placement);
    // The grid comes before BuildToolBar, which puts it into the layout. It stays empty until
    // OnInitDialog, so the owner can hand over the data in between.
    m_grid = new CObjListCtrl(this);
    SetControlId(m_grid, kGridId);
    m_grid->SetOwner(this);
    BuildToolBar();
    resize(640, 420);
}

CChartBrowserDlg::~CChartBrowserDlg()
{
    // The grid asks its owner while it goes; it must not reach this half-gone window.
    m_grid->SetOwner(nullptr);
    // The grid is a child widget and goes with the base class, after this body, so its column
    // widths can still be read here.
    SaveSettings();
}

// Gives ChartBrowser0, ChartBrowser1 and so on, so each variant keeps its own settings. The window
// placement goes by the names in kVariants instead.
QString CChartBrowserDlg::Section() const
{
    return QStringLiteral("ChartBrowser%1").arg(m_variant);
}

// The cast relies on MatrixDisplay having its values in the order of the variant numbers.
MatrixDisplay CChartBrowserDlg::Display() const
{
    if (m_variant < 0 || m_variant >= kVariantCount)
        return MatrixDisplay::CodesByDocuments;
    return MatrixDisplay(m_variant);
}

int CChartBrowserDlg::HeaderModeShown() const
{
    // The sequence and comparison views have no header buttons: their
    // columns stay narrow, as wide as the stored column width.
    if (m_variant == int(ChartVariant::Sequence) || m_variant == int(ChartVariant::Comparison))
        return 0;
    return std::clamp(m_headerMode, 0, 2);
}

int CChartBrowserDlg::HelpTopic() const
{
    // The inter-coder matrix is variant 0 with a flag, so it is asked for before the table lookup;
    // its topic also depends on whether documents are counted.
    if (m_variant == 0 && m_interCoder)
        return m_documentCounter ? kInterCoderHelpWithCounter : kInterCoderHelp;
    if (m_variant < 0 || m_variant >= kVariantCount)
        return kVariants[0].helpTopic;
    return kVariants[m_variant].helpTopic;
}

void CChartBrowserDlg::BuildToolBar()
{
    m_toolbar = new CommandToolBar(QString(), this);
    m_toolbar->setObjectName(QStringLiteral("ChartToolBar"));
    SetControlId(m_toolbar, kToolBarId);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const int id : BarOf(m_variant)) {
        if (id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        auto* action = new QAction(ToolIcon(id), QString(), m_toolbar);
        // OnInitDialog reads this id back to build the tooltips; the separators and the slider's
        // action carry none, read as 0, and are passed over there.
        action->setData(id);
        action->setCheckable(IsCheckable(id));
        // The signal is triggered and not toggled: it comes from a click but not from setChecked,
        // so setting the check marks cannot run a command again.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_toolbar->addAction(action);
    }
    // The slider stands after the buttons and takes the rest of the bar.
    m_slider = new QSlider(Qt::Horizontal, m_toolbar);
    SetControlId(m_slider, kSliderId);
    m_slider->setMinimumWidth(60);
    m_slider->setFixedHeight(19);
    m_slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action is kept because a widget in a QToolBar is hidden through its action; hiding the
    // slider itself would not do.
    m_sliderAction = m_toolbar->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &CChartBrowserDlg::SetSliderPosition);

    // Keys reach the window's commands wherever the focus is inside it.
    const auto shortcut = [this](int id, const char* keys) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, id] {
            // The keys are bound in all variants but act through the button: where the bar has no
            // such command, or it is disabled, nothing happens.
            if (QAction* button = m_toolbar->CommandAction(id); button && button->isEnabled())
                RunCommand(id);
        });
        addAction(action);
    };
    shortcut(SaveToFile, "Ctrl+E");
    shortcut(OpenAsHtml, "Ctrl+H");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kGridMargin, 0, kGridMargin, kGridMargin);
    layout->setSpacing(2);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid, 1);
}

bool CChartBrowserDlg::OnInitDialog()
{
    // Tooltips: the command's text, then its key.
    for (QAction* action : m_toolbar->actions()) {
        const int id = action->data().toInt();
        if (id <= 0)
            continue;
        QString tip = g_pStringStore->GetString(id, kCommandTextFlag);
        tip.remove(u'&');
        const QString keys = g_pStringStore->GetShortcutText(id);
        if (!keys.isEmpty())
            tip += QStringLiteral("  ") + keys;
        action->setToolTip(tip);
        action->setText(tip);
    }
    QString title = m_variant >= 0 && m_variant < kVariantCount ? LoadString(kVariants[m_variant].titleTextId) : QString();
    if (m_variant == int(ChartVariant::Sequence))
        title += QStringLiteral(":  ") + m_documentName;
    else if (!m_titleSuffix.isEmpty())
        title += m_titleSuffix;
    m_strTitle = title;
    // The stored settings have to be read before LoadGrid, which applies the modes and the width
    // of the first column.
    LoadSettings();
    // A preset of 0 leaves the stored choice, 1 counts documents, and another value turns that
    // off. It must follow LoadSettings, which would overwrite it. SaveSettings later stores the
    // result as the variant's choice.
    if (m_documentCounterPreset != 0)
        m_documentCounter = m_documentCounterPreset == 1;
    const QSize designed = size();
    CResizableDlgBase::OnInitDialog();
    // Fitting the window to its layout leaves the grid a strip of a few
    // rows: without a saved placement it opens at its own size.
    if (!RestorePlacement())
        resize(designed);
    // With fewer than two data columns there is nothing to scroll past, so the slider goes.
    if (m_columnIds.size() < 2 && m_cellsPerRow < 2) {
        m_sliderAction->setVisible(false);
    } else {
        const int columns = int(std::max<qsizetype>(m_columnIds.size(), m_cellsPerRow));
        // The range ends one short of the column count: eight columns give 0 to 7, so that the
        // last one stays visible. Signals are blocked because the grid has no columns yet, and
        // SetSliderPosition works from the grid's column count.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, columns - 1);
        m_slider->setValue(0);
    }
    LoadGrid();
    // This follows LoadGrid because the header buttons are checked by the mode the grid reports.
    UpdateToolBar();
    return true;
}

void CChartBrowserDlg::LoadGrid()
{
    // The grid is handed a pointer to m_data, so the structure has to be a member that lives on
    // after this call. RunCommand relies on that when it switches values in place without loading
    // again. Starting from an empty one keeps parts of an earlier load from staying behind, since
    // each display fills just the parts it needs.
    m_data = MatrixData{};
    m_data.columnIds = m_columnIds;
    m_data.rows = m_rows;
    switch (Display()) {
    case MatrixDisplay::CodesByDocuments:
    case MatrixDisplay::CodesByCodes:
        // Two tables are held side by side, one of them counting documents, so the switch needs no
        // new computation by the owner.
        m_data.values = m_documentCounter ? m_tableC : m_tableB;
        m_data.sparseValues = m_documentCounter ? m_relationDocuments : m_relationCounts;
        break;
    case MatrixDisplay::CodeColours:
        m_data.values = m_tableB;
        break;
    case MatrixDisplay::DocumentStripes:
        m_data.values = m_tableB;
        m_data.rowIds = m_tableA;
        m_data.secondValues = m_tableD;
        break;
    case MatrixDisplay::Numbers:
        m_data.values = m_tableB;
        m_data.secondValues = m_tableD;
        m_data.cellsPerRow = m_cellsPerRow;
        m_data.columnCaptions = m_columnLabels;
        m_data.alternativeValues = m_crosstabDocumentCounter;
        break;
    case MatrixDisplay::Texts:
        m_data.cellsPerRow = m_cellsPerRow;
        m_data.columnCaptions = m_columnLabels;
        m_data.rowLabels = m_rowLabels;
        m_data.cellTexts = m_cellTexts;
        break;
    }
    // The header mode goes first while the grid is empty, so that the
    // captions are asked for once.
    const bool table = Display() == MatrixDisplay::Numbers || Display() == MatrixDisplay::Texts;
    const MatrixHeaderMode header = MatrixHeaderMode(HeaderModeShown());
    if (!table && !m_grid->Model()->Data())
        m_grid->SetHeaderMode(header);
    m_grid->Load(Display(), &m_data);
    // On a reload the grid already holds data, so the mode is compared after Load and set where it
    // still differs.
    if (!table && m_grid->HeaderMode() != header)
        m_grid->SetHeaderMode(header);
    m_grid->SetFixedSize(m_documentCounter);
    m_grid->SetShowNumbers(m_numbers);
    m_grid->SetCircles(m_circles);
    m_grid->SetScaling(MatrixScaling(std::clamp(m_calcMode, 0, 2)));
    m_grid->SetPercentage(MatrixPercentage(std::clamp(m_valueMode, 0, 2)));
    // The lower bound of 1 keeps a stored width of 0 from making the label column vanish.
    m_grid->horizontalHeader()->resizeSection(0, std::max(m_firstColumnWidth, 1));
    // Colour cells share one width: the first sets it for all.
    if (Display() == MatrixDisplay::CodeColours && m_grid->Model()->columnCount() > 1)
        m_grid->horizontalHeader()->resizeSection(1, m_columnWidth);
    // Loading may have changed the columns, so the hiding is applied afresh for the current
    // position.
    ApplySlider();
}

// Loads the tables into the grid again, keeping the slider's position. This is the call to make
// after the data members have been changed from outside.
void CChartBrowserDlg::Redraw()
{
    LoadGrid();
    m_grid->viewport()->update();
    update();
}

// The label column counts too: with eight data columns and the slider at 3, the result is 6.
int CChartBrowserDlg::VisibleColumns() const
{
    int shown = 0;
    for (int c = 0; c < m_grid->Model()->columnCount(); ++c)
        if (!m_grid->isColumnHidden(c))
            ++shown;
    return shown;
}

void CChartBrowserDlg::ApplySlider()
{
    // The first data columns hide; the label column never does.
    const int columns = m_grid->Model()->columnCount();
    // Painting is held back so that a long slider move, which may hide or show many columns, is
    // drawn once at the end.
    m_grid->setUpdatesEnabled(false);
    for (int c = 1; c < columns; ++c) {
        // The position is the number of data columns hidden: 0 hides none, 2 hides columns 1 and
        // 2. Columns already in the right state are skipped.
        const bool hide = c <= m_sliderPosition;
        if (m_grid->isColumnHidden(c) != hide)
            m_grid->setColumnHidden(c, hide);
    }
    m_grid->setUpdatesEnabled(true);
}

void CChartBrowserDlg::SetSliderPosition(int position)
{
    const int columns = std::max(0, m_grid->Model()->columnCount() - 1);
    // The highest position leaves the last data column in view: eight data columns allow 7, and
    // one or none allows 0.
    position = std::clamp(position, 0, std::max(0, columns - 1));
    if (m_slider->value() != position) {
        // When the call comes from code, the slider is moved along without its signal, which would
        // lead back into this method.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(position);
    }
    if (position == m_sliderPosition)
        return;
    m_sliderPosition = position;
    ApplySlider();
}

void CChartBrowserDlg::UpdateToolBar()
{
    // These two variants have the commands in their shared bar but do not show them.
    if (m_variant == 2 || m_variant == 3) {
        m_toolbar->ShowCommand(OpenInExcel, false);
        m_toolbar->ShowCommand(SaveToFile, false);
    }
    // The second outputs are the owner's.
    m_toolbar->EnableCommand(SecondOutput, m_owner && (m_variant == 0 || m_variant == 4));
    if (m_variant == 0 || m_variant == 1) {
        // The mode is taken from the grid and not from m_headerMode, so the buttons show what is
        // on screen.
        const int header = int(m_grid->HeaderMode());
        m_toolbar->CheckCommand(HeaderNarrow, header == 0);
        m_toolbar->CheckCommand(HeaderCaptions, header == 1);
        m_toolbar->CheckCommand(HeaderFitted, header == 2);
        m_toolbar->CheckCommand(Numbers, m_numbers);
        m_toolbar->CheckCommand(Near, m_near);
        m_toolbar->CheckCommand(Circles, m_circles);
        m_toolbar->CheckCommand(DocumentCounter, m_documentCounter);
    }
    if (m_variant == 0) {
        // The buttons of a set are not tied by an action group: a click on the one already checked
        // would uncheck it. Running this after each command puts the marks right again.
        m_toolbar->CheckCommand(CalcWhole, m_calcMode == 0);
        m_toolbar->CheckCommand(CalcPerColumn, m_calcMode == 1);
        m_toolbar->CheckCommand(CalcPerRow, m_calcMode == 2);
    }
    if (m_variant == 4) {
        m_toolbar->CheckCommand(ValueAbsolute, m_valueMode == 0);
        m_toolbar->CheckCommand(ValueRowPercent, m_valueMode == 1);
        m_toolbar->CheckCommand(ValueColumnPercent, m_valueMode == 2);
        m_toolbar->CheckCommand(CrosstabDocumentCounter, m_crosstabDocumentCounter);
    }
    m_toolbar->update();
}

// Runs a command from a button, a shortcut or a caller by its id. An unknown id returns false and
// changes nothing; after the others the grid is repainted and the check marks are brought up to
// date.
bool CChartBrowserDlg::RunCommand(int id)
{
    switch (id) {
    case HeaderNarrow:
    case HeaderCaptions:
    case HeaderFitted:
        // The three ids must stay consecutive and in the order of the modes: HeaderCaptions gives
        // 1 and HeaderFitted 2. The same arithmetic serves the scaling and percentage commands
        // below.
        m_headerMode = id - HeaderNarrow;
        m_grid->SetHeaderMode(MatrixHeaderMode(m_headerMode));
        // Hidden columns are checked again here, so the slider's position holds whatever the new
        // mode did to the columns.
        ApplySlider();
        break;
    case CalcWhole:
    case CalcPerColumn:
    case CalcPerRow:
        m_calcMode = id - CalcWhole;
        m_grid->SetScaling(MatrixScaling(m_calcMode));
        break;
    case Numbers:
        m_numbers = !m_numbers;
        m_grid->SetShowNumbers(m_numbers);
        break;
    case Circles:
        m_circles = !m_circles;
        m_grid->SetCircles(m_circles);
        break;
    case DocumentCounter: {
        m_documentCounter = !m_documentCounter;
        // The grid reads the other table of the same shape: sums and
        // ranges once, rows, columns and widths kept.
        m_data.values = m_documentCounter ? m_tableC : m_tableB;
        m_data.sparseValues = m_documentCounter ? m_relationDocuments : m_relationCounts;
        m_grid->ValuesSwitched();
        m_grid->SetFixedSize(m_documentCounter);
        break;
    }
    case Near:
        m_near = !m_near;
        // The grid cannot work out the near counts itself, so the owner is asked for them.
        Send(0);
        break;
    case NearOptions: {
        CCOBrowserOptionsDlg options(this);
        options.m_nearDistance = m_nearDistance;
        if (options.exec() != QDialog::Accepted)
            break;
        // A new distance matters to the figures just while Near is on; with it off, the distance
        // is kept for later and the owner is not asked.
        const bool changed = options.m_nearDistance != m_nearDistance;
        m_nearDistance = options.m_nearDistance;
        if (changed && m_near)
            Send(0);
        break;
    }
    case CrosstabDocumentCounter:
        m_crosstabDocumentCounter = !m_crosstabDocumentCounter;
        // Both counts are in the data already, so the flag is switched in m_data and a repaint is
        // enough.
        m_data.alternativeValues = m_crosstabDocumentCounter;
        m_grid->viewport()->update();
        break;
    case ValueAbsolute:
    case ValueRowPercent:
    case ValueColumnPercent:
        m_valueMode = id - ValueAbsolute;
        m_grid->SetPercentage(MatrixPercentage(m_valueMode));
        break;
    case OpenAsHtml:
        if (m_variant == int(ChartVariant::Typology) && m_owner)
            m_owner->ChartExportTable(*this);
        break;
    case Recompute:
        Send(1);
        break;
    case SecondOutput:
        if (m_variant == 0 || m_variant == 4)
            Send(2);
        break;
    case SavePng:
        PromptPicture();
        break;
    case SaveToFile:
        OnExportTable();
        break;
    case OpenInExcel:
        ExportToDocumentsFolder();
        break;
    case Help:
        ShowHelpTopic(1, HelpTopic());
        break;
    case Close:
        // The close waits for the event loop, so the grid and toolbar lines after the switch still
        // run on a living window.
        QTimer::singleShot(0, this, &QWidget::close);
        break;
    default:
        return false;
    }
    m_grid->viewport()->update();
    UpdateToolBar();
    return true;
}

// Passes a request to the owner: 0 after a change to the near setting, 1 to recompute, 2 for the
// second output. Without an owner it does nothing.
void CChartBrowserDlg::Send(qint32 action)
{
    if (!m_owner)
        return;
    if (action == 1) {
        // Posted: the owner may replace this window while rebuilding it.
        IChartBrowserOwner* owner = m_owner;
        const int variant = m_variant;
        // The call holds the owner and the variant but not this window, which may be gone by the
        // time it runs. Tied to the parent, it is dropped if the parent is destroyed first;
        // without a parent the application stands in. The owner has to live until then.
        QObject* context = parentWidget() ? static_cast<QObject*>(parentWidget()) : qApp;
        QMetaObject::invokeMethod(context, [owner, variant] { owner->ChartRefresh(variant, 1); }, Qt::QueuedConnection);
        return;
    }
    // This call is direct, and RunCommand goes on to use the grid and the toolbar afterwards, so
    // the owner must not delete the window inside it.
    m_owner->ChartRefresh(m_variant, action);
}

void CChartBrowserDlg::PromptPicture()
{
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(SavePng);
    prompt.filter = QStringLiteral("PNG (*.png)");
    QString name = windowTitle() + QStringLiteral(".png");
    SanitizeFileName(name);
    prompt.path = name;
    prompt.defaultSuffix = QStringLiteral("png");
    const QStringList chosen = PromptForFiles(prompt);
    // An empty list means that no file was chosen, and nothing is written.
    if (chosen.isEmpty())
        return;
    SavePicture(chosen.first());
}

bool CChartBrowserDlg::SavePicture(const QString& path)
{
    // Repaints left over from the file dialog are done first. User input stays queued, so no
    // second command can start in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const WaitCursor wait;
    QString why;
    // The grid alone is grabbed, without the toolbar, and as it stands: scrolled-out rows and the
    // columns hidden by the slider are not in the picture.
    if (SaveWindowAsPng(m_grid, path, &why))
        return true;
    ShowMessage(JoinedReason(LoadString(207001).arg(path), why), MessageKind::Error);
    return false;
}

void CChartBrowserDlg::LoadSettings()
{
    // Without a profile the members keep the values they have.
    if (g_program.ProfilePath.isEmpty())
        return;
    const PrivateProfile profile(g_program.ProfilePath);
    const QString section = Section();
    m_firstColumnWidth = profile.GetInt(section, QStringLiteral("FirstColWidth"), 200);
    // Modes are cast to enums later, so a stored number out of range is pulled in here: 7 becomes
    // 2 and -1 becomes 0.
    m_headerMode = std::clamp(profile.GetInt(section, QStringLiteral("Mode"), 1), 0, 2);
    m_calcMode = std::clamp(profile.GetInt(section, QStringLiteral("CalcMode"), 0), 0, 2);
    m_numbers = profile.GetInt(section, QStringLiteral("Numbers"), 0) != 0;
    m_circles = profile.GetInt(section, QStringLiteral("Circles"), 0) != 0;
    // The document counter applies to variants 0 and 1; the others start with it off, whatever
    // their section says.
    m_documentCounter = (m_variant == 0 || m_variant == 1)
                        && profile.GetInt(section, QStringLiteral("DocCounter"), 0) != 0;
    if (m_variant == int(ChartVariant::Sequence))
        m_columnWidth = std::max(kMinColumnWidth, profile.GetInt(section, QStringLiteral("ColWidth"), 20));
    if (m_variant == int(ChartVariant::Crosstab))
        m_crosstabDocumentCounter = profile.GetInt(section, QStringLiteral("CRTDocCount"), 0) != 0;
}

// Called from done, closeEvent and the destructor, so one closing may write the same values more
// than once. It reads widths and the header mode from the grid, which must still exist.
void CChartBrowserDlg::SaveSettings() const
{
    if (g_program.ProfilePath.isEmpty())
        return;
    PrivateProfile profile(g_program.ProfilePath);
    const QString section = Section();
    profile.WriteInt(section, QStringLiteral("FirstColWidth"), m_grid->columnWidth(0));
    profile.WriteInt(section, QStringLiteral("Mode"), int(m_grid->HeaderMode()));
    profile.WriteInt(section, QStringLiteral("CalcMode"), m_calcMode);
    profile.WriteInt(section, QStringLiteral("Numbers"), m_numbers ? 1 : 0);
    profile.WriteInt(section, QStringLiteral("Circles"), m_circles ? 1 : 0);
    profile.WriteInt(section, QStringLiteral("DocCounter"), m_documentCounter ? 1 : 0);
    if (m_variant == int(ChartVariant::CodeRelations)) {
        profile.WriteInt(section, QStringLiteral("Near"), m_near ? 1 : 0);
        profile.WriteInt(section, QStringLiteral("NearDistance"), m_nearDistance);
    }
    if (m_variant == int(ChartVariant::Sequence)) {
        // The columns share one width, so the first data column speaks for them. Without data
        // columns the width loaded earlier is written back, and less than 20 is not stored.
        const int width = m_grid->Model()->columnCount() > 1 ? m_grid->horizontalHeader()->sectionSize(1) : m_columnWidth;
        profile.WriteInt(section, QStringLiteral("ColWidth"), std::max(kMinColumnWidth, width));
    }
    if (m_variant == int(ChartVariant::Crosstab))
        profile.WriteInt(section, QStringLiteral("CRTDocCount"), m_crosstabDocumentCounter ? 1 : 0);
}

// QDialog::done sends no close event, so the settings are saved here as well as in closeEvent.
// deleteLater leaves the object alive until control is back in the event loop, and asking for it
// twice still deletes once.
void CChartBrowserDlg::done(int result)
{
    SaveSettings();
    CResizableDlgBase::done(result);
    deleteLater();
}

void CChartBrowserDlg::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    CResizableDlgBase::closeEvent(event);
}

// Forwards the grid's question to the owner, naming this window as the sender because one owner
// may serve several. Without an owner the structure comes back as it was, with whatever name it
// held.
void CChartBrowserDlg::OnItemInfo(ListNotifyInfo& info)
{
    if (!m_owner)
        return;
    info.sender = this;
    m_owner->ChartRequest(info);
}

void CChartBrowserDlg::OnFollowItem(IdListNotifyInfo& info)
{
    if (!m_owner)
        return;
    info.sender = this;
    m_owner->ChartRequest(info);
}

void CChartBrowserDlg::OnMatrixDoubleClick(MatrixDoubleClick kind, qint32 first, qint32 second)
{
    if (m_owner)
        m_owner->ChartDoubleClick(*this, kind, first, second);
}

namespace {

// An option value of 1 selects xlsx; all others give xls.
QString DefaultWorkbookType()
{
    return g_qdaOptions.GetInt(QdaOption::ExcelFormat) == 1 ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

// Case does not matter, so TXT counts as text. Whatever is not txt or csv is treated as a workbook
// by the caller, an empty suffix included.
bool IsTextType(const QString& type)
{
    return type.compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0
        || type.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
}

constexpr int kTextFilterText = SharedText::FilterText;

}  // namespace

void CChartBrowserDlg::OnExportTable()
{
    const QString fallback = DefaultWorkbookType();
    QString stored = fallback;
    // The type used last is remembered for each variant; the first time, or without a profile, it
    // is the preferred workbook type.
    if (!g_program.ProfilePath.isEmpty())
        stored = PrivateProfile(g_program.ProfilePath).GetString(Section(), QStringLiteral("ExportFileType"), fallback);
    const QString excel = LoadString(ListText::FilterExcel)
        + (fallback == u"xlsx" ? QStringLiteral(" (*.xlsx *.xls)") : QStringLiteral(" (*.xls *.xlsx)"));
    const QString text = LoadString(kTextFilterText) + QStringLiteral(" (*.txt *.csv)");
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.title = LoadString(ListText::ExportTitle);
    // The filter matching the stored type goes first, so that the dialog opens with it: a stored
    // csv puts the text filter in front and proposes a name ending in .csv.
    prompt.filter = IsTextType(stored) ? text + QStringLiteral(";;") + excel : excel + QStringLiteral(";;") + text;
    QString name = windowTitle();
    SanitizeFileName(name);
    prompt.path = name + u'.' + stored;
    prompt.defaultSuffix = stored;
    const QStringList chosen = PromptForFiles(prompt);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.first();
    // The suffix of the chosen path decides the format, not the filter picked in the dialog. It is
    // stored before the export runs, so it is remembered even if the writing fails.
    const QString suffix = QFileInfo(path).suffix();
    if (!g_program.ProfilePath.isEmpty())
        PrivateProfile(g_program.ProfilePath).WriteString(Section(), QStringLiteral("ExportFileType"), suffix);
    if (!IsTextType(suffix)) {
        ExportExcel(path, windowTitle());
        return;
    }
    // Only text files have a choice of encoding, so the question comes after the workbook branch
    // has returned.
    const bool unicode = AskYesNo(LoadString(ListText::AskUnicode));
    ExportText(path, unicode);
}

// Exports without asking for a path. The name comes from the window title, so a second export of
// the same chart goes to the same path.
bool CChartBrowserDlg::ExportToDocumentsFolder()
{
    QString name = windowTitle();
    SanitizeFileName(name);
    return ExportExcel(QDir(g_program.DocumentsFolder).filePath(name + u'.' + DefaultWorkbookType()), windowTitle());
}

// Gathers what the writers need, so that they do not depend on the window or the grid. Both count
// tables go along with the flag that tells which one is meant.
ChartExportData CChartBrowserDlg::ExportData() const
{
    ChartExportData data;
    data.variant = m_variant;
    data.columnIds = m_columnIds;
    data.columnKind = m_grid->Model()->ColumnKind();
    // The rows loaded into the grid come first; the members stand in for them when m_data has
    // none, as before the first LoadGrid.
    data.rows = m_data.rows.isEmpty() ? m_rows : m_data.rows;
    data.tableB = m_tableB;
    data.tableC = m_tableC;
    data.relationCounts = m_relationCounts;
    data.relationDocuments = m_relationDocuments;
    data.tableD = m_tableD;
    data.documentCounter = m_documentCounter;
    data.valueMode = m_valueMode;
    data.crosstabDocumentCounter = m_crosstabDocumentCounter;
    data.columnLabels = m_columnLabels;
    data.rowLabels = m_rowLabels;
    data.cellTexts = m_cellTexts;
    return data;
}

// Asks for a name by the same request the grid uses, with the mask limited to the name. The result
// is empty when the owner does not fill it in.
QString CChartBrowserDlg::ExportName(qint32 kind, qint32 id)
{
    ListNotifyInfo info;
    info.topic = kind;
    info.itemId = id;
    info.mask = ListNotifyMask::Name;
    info.query = true;
    OnItemInfo(info);
    return info.name;
}

bool CChartBrowserDlg::ExportExcel(const QString& path, const QString& sheetName)
{
    // The names in the table come from the owner, so without one nothing is exported.
    if (!m_owner)
        return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const WaitCursor wait;
    QString saved;
    QString error;
    // The lookup captures this window and is meant for the duration of this call; it must not be
    // stored.
    const ChartNameLookup names = [this](qint32 kind, qint32 id) { return ExportName(kind, id); };
    const ExportOutcome outcome = RunExport(TableWriterText::ExportTableHeading, sheetName, path, [&] {
        return WriteChartWorkbook(ExportData(), names, path, sheetName, &saved, &error);
    });
    if (outcome == ExportOutcome::Cancelled)
        return false;
    // Cancelling passes without a message, as it was the user's wish. A failure is reported if the
    // writer gave a reason; both return false.
    if (outcome == ExportOutcome::Failed) {
        if (!error.isEmpty())
            ShowMessage(LoadString(ExportText::NotWritten).arg(QFileInfo(path).fileName(), error), MessageKind::Error);
        return false;
    }
    // The path reported by the writer is opened, not the one asked for, so the two may differ.
    TableExports::OpenResult(saved);
    return true;
}

bool CChartBrowserDlg::ExportText(const QString& path, bool unicode)
{
    if (!m_owner)
        return false;
    const WaitCursor wait;
    const ChartNameLookup names = [this](qint32 kind, qint32 id) { return ExportName(kind, id); };
    // The text is built completely before the file is written. A failed write returns false with
    // no message from this method, and the file is then not opened.
    if (!TableExports::WriteEncodedTabText(path, ChartTabText(ExportData(), names), unicode))
        return false;
    TableExports::OpenResult(path);
    return true;
}
