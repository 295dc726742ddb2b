/*
 * Lets the user edit a copy of the browser's stripe options in a popup and hands it back only on
 * OK. The constructor builds the controls and copies the options; the caller then sets the point,
 * coders, colours and filter, which have to be in place before initialisation moves them into the
 * controls. Accepting reads the controls back into the same members, announces the colour filter
 * and applies both to the browser. Cancelling skips all of that, so the browser keeps what it had.
 */
#include "browser/displayoptionsdlg.h"
#include "browser/textcoderwindow.h"
#include "foundation/sharedtexts.h"

#include "ui/colourchecklist.h"
#include "foundation/help.h"
#include "panes/objcombobox.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;

namespace OptionsText {
constexpr int Ok = 100500;
constexpr int Cancel = 100501;
constexpr int ActivatedOnly = 100502;
constexpr int OneCoder = 100503;
constexpr int Titles = 100504;
constexpr int Authors = 100505;
constexpr int ColourAll = 102109;
constexpr int TickAll = SharedText::TickAll;
constexpr int UntickAll = SharedText::UntickAll;
}  // namespace OptionsText

}  // namespace

DisplayOptionsDlg221::DisplayOptionsDlg221(TextCoderWindow* browser, QWidget* parent)
    : CPlainDlgBase(kTemplateId, parent), m_browser(browser)
{
    // A popup closes itself at a click outside it, which then applies nothing.
    setWindowFlags(Qt::Popup);
    // Closing deletes the object, so it has to be created with new, and the caller must not touch
    // it after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a browser the options keep their defaults, and OK later has nothing to apply them
    // to.
    if (browser)
        m_options = browser->GetDisplayOptions();

    // The order of this table fixes the indexes of m_flags. Initialisation, accept and the coder
    // connection below use the same positions (3 is the one-coder flag), so a reordered or added
    // entry must be changed in all of them.
    const struct {
        int id;
        int textId;
        const char* fallback;
    } flags[] = {
        {kTitlesId, OptionsText::Titles, "Show code names"},
        {kAuthorsId, OptionsText::Authors, "Show authors"},
        {kActivatedOnlyId, OptionsText::ActivatedOnly, "Only activated codes"},
        {kOneCoderId, OptionsText::OneCoder, "Only codings of"},
        {kColourAllId, OptionsText::ColourAll, "Colour all coded text"},
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    for (int i = 0; i < 5; ++i) {
        m_flags[i] = new QCheckBox(TextKey(flags[i].textId, flags[i].fallback), this);
        SetControlId(m_flags[i], flags[i].id);
        layout->addWidget(m_flags[i]);
        // The combo is added right after its check box, so the coder's name appears directly
        // beneath the option it belongs to.
        if (flags[i].id == kOneCoderId) {
            m_coder = new CObjComboBox(this);
            SetControlId(m_coder, kCoderComboId);
            layout->addWidget(m_coder);
        }
    }
    m_list = new CColourTickList(this);
    SetControlId(m_list, kListId);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list, 1);

    auto* tickAll = MakeIconButton(this, kTickAllId, QStyle::SP_DialogApplyButton, OptionsText::TickAll);
    auto* untickAll = MakeIconButton(this, kUntickAllId, QStyle::SP_DialogResetButton, OptionsText::UntickAll);
    auto* help = MakeIconButton(this, kHelpId, QStyle::SP_DialogHelpButton, HelpButtonTip);
    auto* ok = new QPushButton(TextKey(OptionsText::Ok, "OK"), this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(TextKey(OptionsText::Cancel, "Cancel"), this);
    SetControlId(cancel, kCancelId);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tickAll);
    buttons->addWidget(untickAll);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(260, 330);

    connect(m_flags[3], &QCheckBox::toggled, m_coder, &QWidget::setEnabled);
    connect(tickAll, &QPushButton::clicked, this, [this] { m_list->TickAll(true); });
    connect(untickAll, &QPushButton::clicked, this, [this] { m_list->TickAll(false); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(int(HelpKind::Program), kHelpTopic); });
    connect(ok, &QPushButton::clicked, this, &DisplayOptionsDlg221::accept);
    connect(cancel, &QPushButton::clicked, this, &DisplayOptionsDlg221::reject);
}

// Null when no control has the id, or when the control found is not a check box.
QCheckBox* DisplayOptionsDlg221::Flag(int id) const
{
    return qobject_cast<QCheckBox*>(FindControl(this, id));
}

// QRect's right() and bottom() are the last pixels inside, hence the + 1. For an area of 1920 by
// 1040 at (0, 0), a popup of 260 by 330 asked for at (1800, 900) would end at 2060 and 1230, past
// the limits 1915 and 1035, so it moves to (1655, 705).
QPoint DisplayOptionsDlg221::PlaceInside(QPoint point, QSize size, const QRect& area)
{
    int left = point.x();
    int top = point.y();
    if (left + size.width() > area.right() + 1 - kAreaMargin)
        left = area.right() + 1 - kAreaMargin - size.width();
    if (top + size.height() > area.bottom() + 1 - kAreaMargin)
        top = area.bottom() + 1 - kAreaMargin - size.height();
    // Tested after the right edge so that a popup too wide for the area keeps its left side in
    // view: a width of 2000 in that area first gives -85, then 5. A point exactly on the left edge
    // stays there without a margin.
    if (left < area.left())
        left = area.left() + kAreaMargin;
    if (top < area.top())
        top = area.top() + kAreaMargin;
    return {left, top};
}

bool DisplayOptionsDlg221::OnInitDialog()
{
    CPlainDlgBase::OnInitDialog();
    // Same order as the table in the constructor.
    const bool values[] = {m_options.titles, m_options.authors, m_options.activatedOnly, m_options.oneCoder,
                           m_options.colourAll};
    for (int i = 0; i < 5; ++i)
        m_flags[i]->setChecked(values[i]);
    m_list->SetColours(m_colors, m_filter);
    m_coder->ComboBoxReset();
    for (int i = 0; i < m_coders.size(); ++i)
        m_coder->InsertItem(-1, m_coders[i], quint32(i));
    // Names are compared without regard to case, and the last match wins. If the stored coder is
    // not in the list, -1 leaves no entry chosen.
    int current = -1;
    for (int i = 0; i < m_coder->count(); ++i)
        if (m_coder->ComboBoxItemText(i).compare(m_options.coder, Qt::CaseInsensitive) == 0)
            current = i;
    m_coder->setCurrentIndex(current);
    // Set directly because toggled is sent only on a change: a box that was unchecked and stays so
    // would leave the combo enabled.
    m_coder->setEnabled(m_options.oneCoder);

    // Placed by the size it will show with, not the size before its layout ran.
    adjustSize();
    PlaceOnScreen();
    return true;
}

void DisplayOptionsDlg221::showEvent(QShowEvent* event)
{
    CPlainDlgBase::showEvent(event);
    // Showing settles the layout once more and may still grow the popup by
    // a few pixels, which would push it past the work area's edge.
    PlaceOnScreen();
}

// Starts from the requested point each time, not from the current position, so repeated calls do
// not drift and a grown popup is fitted afresh. A point on no screen uses the primary one; with no
// screen at all the popup is not moved.
void DisplayOptionsDlg221::PlaceOnScreen()
{
    const QScreen* screen = QGuiApplication::screenAt(m_point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(PlaceInside(m_point, size(), screen->availableGeometry()));
}

bool DisplayOptionsDlg221::IsTicked(int row) const
{
    return m_list->IsTicked(row);
}

// Writes into the copy taken at construction, so an option without a control here goes back
// unchanged. The coder's name is stored even when the one-coder flag is off.
void DisplayOptionsDlg221::accept()
{
    m_options.titles = m_flags[0]->isChecked();
    m_options.authors = m_flags[1]->isChecked();
    m_options.activatedOnly = m_flags[2]->isChecked();
    m_options.oneCoder = m_flags[3]->isChecked();
    m_options.colourAll = m_flags[4]->isChecked();
    m_options.coder = m_coder->GetCurrentText();
    m_filter = m_list->TickedColours();
    emit codingColourFilterChanged(m_filter);
    // Tested after the signal because a receiver might have destroyed the browser; the QPointer is
    // null in that case.
    if (m_browser)
        m_browser->ApplyDisplayOptions(m_options, m_filter);
    // Comes last because it closes the popup, and closing leads to its deletion.
    CPlainDlgBase::accept();
}
